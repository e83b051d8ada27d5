#include "math/QoUtCompress.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "platform/PxConfig.h"

namespace {

constexpr size_t kBlock = 4096;

// Posts 71 with the line, then the message naming the file as a continuation.
void Fail(int line, const char* what, const std::string& file, QoErr& err) {
  err = QO_ERR_COMPRESS;
  QoErr e;
  QoUtErrorPost(err, "QoUtCompress", line, 0, e);
  std::string msg = std::string(what) + " : " + file;
  QoUtErrorPost(err, msg.c_str(), 0, 0, e);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A fresh file beside target that is renamed over it once complete, so that a failure
// never leaves a cut file under the target's name.
struct TempBeside {
  std::string path;
  FILE* f = nullptr;
  explicit TempBeside(const std::string& target) {
    std::vector<char> tmpl(target.begin(), target.end());
    const char suffix[] = ".PYXtmpXXXXXX";
    tmpl.insert(tmpl.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return;
    path = tmpl.data();
    // the finished file gets the permissions a plain create would have given it
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    f = fdopen(fd, "wb");
    if (!f) {
      close(fd);
      std::remove(path.c_str());
      path.clear();
    }
  }
  void Discard() {
    if (f) std::fclose(f);
    f = nullptr;
    if (!path.empty()) std::remove(path.c_str());
    path.clear();
  }
};

}  // namespace

void QoUtCompressFile(const char* name, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  std::string plain = name, gz = plain + ".gz";
  FILE* in = std::fopen(plain.c_str(), "rb");
  if (!in) return Fail(__LINE__, "Can't open file", plain, err);
  TempBeside tmp(gz);
  gzFile out = tmp.f ? gzdopen(dup(fileno(tmp.f)), "wb") : nullptr;
  if (!out) {
    std::fclose(in);
    tmp.Discard();
    return Fail(__LINE__, "Can't open file", gz, err);
  }
  std::vector<char> buf(kBlock);
  for (;;) {
    size_t n = std::fread(buf.data(), 1, kBlock, in);
    if (n == 0 && std::ferror(in)) {
      Fail(__LINE__, "Error reading file", plain, err);
      break;
    }
    if (n == 0) break;
    if (gzwrite(out, buf.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
      Fail(__LINE__, "Error writing file", gz, err);
      break;
    }
  }
  if (std::fclose(in) != 0) Fail(__LINE__, "Error closing file", plain, err);
  if (gzclose(out) != Z_OK) Fail(__LINE__, "Error closing file", gz, err);
  if (!err && std::fclose(tmp.f) != 0)
    Fail(__LINE__, "Error closing file", gz, err);
  else if (err)
    std::fclose(tmp.f);
  tmp.f = nullptr;
  // a link, FIFO or device under the target's name is refused, not replaced
  if (!err && pyx::platform::replaceWriteTarget(tmp.path, gz) != 0)
    Fail(__LINE__, "Error writing file", gz, err);
  if (err) {
    tmp.Discard();
    return;
  }
  std::remove(plain.c_str());
}

void QoUtUncompressFile(const char* name, QoErr& err) { QoUtUncompressFileMax(name, 0, err); }

void QoUtUncompressFileMax(const char* name, uint64_t maxBytes, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  // Only a trailing ".gz" marks the compressed name: "x.gz.dat" is a plain name whose
  // stream is "x.gz.dat.gz", never a stream to be restored over an unrelated "x".
  std::string gz, plain = name;
  if (EndsWith(plain, ".gz")) {
    gz = plain;
    plain.resize(plain.size() - 3);
  } else {
    gz = plain + ".gz";
  }
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) return Fail(__LINE__, "Can't open file", gz, err);
  TempBeside tmp(plain);
  if (!tmp.f) {
    gzclose(in);
    return Fail(__LINE__, "Can't open file", plain, err);
  }
  std::vector<char> buf(kBlock);
  int n;
  uint64_t total = 0;
  while ((n = gzread(in, buf.data(), static_cast<unsigned>(kBlock))) > 0) {
    total += static_cast<uint64_t>(n);
    if (maxBytes && total > maxBytes) {
      Fail(__LINE__, ("Uncompressed size over " + std::to_string(maxBytes) + " bytes").c_str(), gz,
           err);
      break;
    }
    if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), tmp.f) != static_cast<size_t>(n)) {
      Fail(__LINE__, "Error writing file", plain, err);
      break;
    }
  }
  // A damaged or cut stream is a failure too: the plain file must not become its prefix.
  int zerr = Z_OK;
  gzerror(in, &zerr);
  if (!err && (n < 0 || zerr != Z_OK)) Fail(__LINE__, "Error reading file", gz, err);
  if (std::fclose(tmp.f) != 0 && !err) Fail(__LINE__, "Error closing file", plain, err);
  tmp.f = nullptr;
  if (gzclose(in) != Z_OK && !err) Fail(__LINE__, "Error reading file", gz, err);
  if (!err && pyx::platform::replaceWriteTarget(tmp.path, plain) != 0)
    Fail(__LINE__, "Error writing file", plain, err);
  if (err) {
    tmp.Discard();
    return;
  }
  std::remove(gz.c_str());
}
