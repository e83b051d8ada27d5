// A one-thread HTTP/1.0 server on 127.0.0.1 (an ephemeral port) for the online client's
// tests: it answers a fixed number of requests with canned replies, records each request
// line, and never waits longer than its bound.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pyxtest {

class LoopbackHttp {
 public:
  // Each reply is sent whole after the request's blank line; an empty reply closes at once,
  // and `silent` accepts and then says nothing until the client goes.
  explicit LoopbackHttp(std::vector<std::string> replies, bool silent = false)
      : replies_(std::move(replies)), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0) {
      socklen_t len = sizeof a;
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
      port_ = ntohs(a.sin_port);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
  }
  // A port on which nothing listens (bound, then closed).
  static int DeadPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);  // any port the system gives
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
  }

 private:
  bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (size_t k = 0; k < replies_.size() && !stop_ && std::chrono::steady_clock::now() < end;) {
      if (!Readable(fd_, 20)) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string req;
      char buf[512];
      while (req.find("\r\n\r\n") == std::string::npos && !stop_ && Readable(c, 2000)) {
        const long n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, size_t(n));
      }
      {
        std::lock_guard<std::mutex> g(m_);
        requests_.push_back(req);
      }
      if (silent_) {
        // hold the connection until the client gives up, or the bound runs out
        while (!stop_ && std::chrono::steady_clock::now() < end) {
          if (Readable(c, 20) && ::recv(c, buf, sizeof buf, 0) <= 0) break;
        }
      } else {
        const std::string& r = replies_[k];
        size_t sent = 0;
        while (sent < r.size()) {
          const long n = ::send(c, r.data() + sent, r.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += size_t(n);
        }
      }
      ::close(c);
      ++k;
    }
  }
  std::vector<std::string> replies_;
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A reply with the client's three headers.
inline std::string HttpReply(const std::string& body, const std::string& dataType,
                             const std::string& status = "HTTP/1.0 200 OK") {
  return status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nData-Type: " + dataType + "\r\n\r\n" + body;
}

}  // namespace pyxtest
