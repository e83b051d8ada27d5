// The online client against a loopback server: the request bytes, replies that give data,
// every failure code, the bounded wait, cancelling, and the Online settings block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoUtOnline.h"
#include "support/PyxTestHttp.h"
#include "support/PyxTestPosts.h"

namespace {

using pyxtest::HttpReply;
using pyxtest::LoopbackHttp;

// Gives each test a fresh client with a user id, a version and a wait of 300 ms, short enough for
// the silent server test. The client's state is global, so it is reset before and after. The pairs
// list frees its pairs through QoUtOnlineFreePair.
class Online : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoUtOnlineResetForTest();
    QoErr err = 0;
    QoUtOnlineInit("PYX v4.0.5a", err);
    QoUtOnlineSetUserId("tester");
    QoUtOnlineSetTimeoutMs(300);
    pairs_ = QoUtListCreate(QoUtOnlineFreePair, nullptr, QO_LIST_APPEND, err);
  }
  void TearDown() override {
    QoErr err = 0;
    QoUtListDelete(pairs_, err);
    QoUtOnlineResetForTest();
    PostsTest::TearDown();
  }
  // The 7 is the handle passed on to the progress callbacks; only 99 makes StageUpdate cancel.
  QoTUtOnlineReply* Ask(int port, const char* type, QoErr& err) {
    return QoUtOnlineRequest("cgi-bin/x.pl", pairs_, type, 7, "127.0.0.1", port, err);
  }
  QoTList* pairs_ = nullptr;
};

TEST_F(Online, RequestTextByteForByte) {
  QoErr err = 0;
  // Even without pairs the query starts with the user and the version. Of "PYX v4.0.5a" only the
  // part after the space is sent.
  QoTUtOnlineConn direct{nullptr, 0, "server.example", 80};
  EXPECT_EQ(QoUtOnlineBuildRequest(&direct, "a/b.pl", pairs_, err),
            "GET /a/b.pl?UserId=tester&VersionId=v4.0.5a HTTP/1.0\r\n\r\n");
  QoUtOnlineAddPair(pairs_, "n", "x y", err);
  // Encoding & and = keeps the value from being read as a further pair: a&b=c becomes a%26b%3Dc.
  // Letters, digits and - . _ + pass unchanged.
  QoUtOnlineAddPair(pairs_, "v", "a&b=c", err);
  QoUtOnlineAddPair(pairs_, "plain", "AZaz09-._+", err);
  EXPECT_EQ(QoUtOnlineBuildRequest(&direct, "a/b.pl", pairs_, err),
            "GET /a/b.pl?UserId=tester&VersionId=v4.0.5a&n=x%20y&v=a%26b%3Dc&plain=AZaz09-._+ "
            "HTTP/1.0\r\n\r\n");
  QoTUtOnlineConn proxy{"proxy.example", 3128, "server.example", 8080};
  const std::string viaProxy = QoUtOnlineBuildRequest(&proxy, "a/b.pl", pairs_, err);
  // Through a proxy the request line carries the full address, since the proxy must learn the
  // server from it. Searching backwards from position 0 tests only the start of the text.
  EXPECT_EQ(viaProxy.rfind("GET http://server.example/a/b.pl?UserId=", 0), 0u) << viaProxy;
  EXPECT_EQ(QoUtOnlineEncode(" <>#%{}|\\^~[]`;/?:@=&"),
            "%20%3C%3E%23%25%7B%7D%7C%5C%5E%7E%5B%5D%60%3B%2F%3F%3A%40%3D%26");
  // A failed build returns empty text, so the caller has to look at err for the reason.
  EXPECT_EQ(QoUtOnlineBuildRequest(nullptr, "a", pairs_, err), "");
  EXPECT_EQ(err, QO_ONLINE_BUILD);
  QoTUtOnlineConn noHost{nullptr, 0, nullptr, 80};
  QoUtOnlineBuildRequest(&noHost, "a", pairs_, err);
  EXPECT_EQ(err, QO_ONLINE_NO_HOST);
}

TEST_F(Online, AReplyGivesItsBodyAndUseProxyWithoutHostGoesDirect) {
  LoopbackHttp server({HttpReply("1 line\n2 line\n", "Wanted")});
  // The flag alone must not send the request to a proxy; a direct connection shows as a path
  // without a host in the request checked below.
  QoUtOnlineSettings()->UseProxy = 1;  // without a proxy host
  QoErr err = 0;
  QoUtOnlineAddPair(pairs_, "SSC", "5", err);
  QoTUtOnlineReply* r = Ask(server.port(), "Wanted", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->data, nullptr);
  EXPECT_EQ(std::string(r->data), "1 line\n2 line\n");
  // Two lines of seven bytes each, line feeds included. The data also ends in a zero byte beyond
  // that count, or the string built above would run on.
  EXPECT_EQ(r->bytes, 14);
  QoUtOnlineFreeReply(r);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /cgi-bin/x.pl?UserId=tester&VersionId=v4.0.5a&SSC=5 HTTP/1.0\r\n\r\n");
}

// Each case pairs a raw reply with the code it must give and whether a message is posted. An empty
// reply is the quiet kind: it gives QO_ONLINE_NO_DATA with no message. The early close promises 50
// bytes and sends 3.
TEST_F(Online, FailuresGiveTheirCodes) {
  struct Case {
    const char* what;
    std::string reply;
    const char* expected;
    QoErr code;
    bool posted;
  };
  const Case cases[] = {
      {"wrong data type", HttpReply("x", "Other"), "Wanted", QO_ONLINE_READ, true},
      {"data type differs in case", HttpReply("x", "wanted"), "Wanted", QO_ONLINE_READ, true},
      {"no data type", "HTTP/1.0 200 OK\r\nContent-Type: t\r\nContent-Length: 1\r\n\r\nx", "Wanted",
       QO_ONLINE_READ, true},
      {"server error status", HttpReply("x", "Wanted", "HTTP/1.0 500 Server Error"), "Wanted",
       QO_ONLINE_READ, true},
      {"empty body", HttpReply("", "Wanted"), "Wanted", QO_ONLINE_NO_DATA, false},
      {"closed early",
       "HTTP/1.0 200 OK\r\nContent-Type: t\r\nContent-Length: 50\r\nData-Type: Wanted\r\n\r\nabc",
       "Wanted", QO_ONLINE_CLOSED, true},
      {"bare line feeds, no length", "HTTP/1.0 200 OK\nContent-Type: t\nData-Type: Wanted\n\nabc",
       "Wanted", QO_ONLINE_NO_DATA, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttp server({c.reply});
    // Cleared for each case, so a message from the case before can't pass for one of this case.
    pyxtest::Posts().clear();
    QoErr err = 0;
    QoTUtOnlineReply* r = Ask(server.port(), c.expected, err);
    EXPECT_EQ(err, c.code);
    // A failure may still return a reply object, but never with data in it, so callers must check
    // err or data and not the pointer alone.
    if (r) {
      EXPECT_EQ(r->data, nullptr);
    }
    QoUtOnlineFreeReply(r);
    EXPECT_EQ(!pyxtest::Posts().empty(), c.posted);
  }
  // nothing listening
  QoErr err = 0;
  EXPECT_EQ(Ask(LoopbackHttp::DeadPort(), "Wanted", err), nullptr);
  EXPECT_EQ(err, QO_ONLINE_CONNECT);
  EXPECT_TRUE(pyxtest::Posted("Error connecting to socket, closing socket"));
  // no path
  EXPECT_EQ(QoUtOnlineRequest(nullptr, pairs_, "W", 0, "127.0.0.1", 1, err), nullptr);
  EXPECT_EQ(err, QO_ONLINE_NO_PATH);
}

TEST_F(Online, ASilentServerEndsWithinTheBound) {
  // The server accepts a request but sends nothing back, so only the client's own time limit ends
  // the call.
  LoopbackHttp server({"unused"}, true);
  const auto t0 = std::chrono::steady_clock::now();
  QoErr err = 0;
  QoTUtOnlineReply* r = Ask(server.port(), "Wanted", err);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(err, QO_ONLINE_READ);
  QoUtOnlineFreeReply(r);
  // Far above the 300 ms set in the fixture, so a slow machine doesn't fail the test while an
  // endless wait does.
  EXPECT_LT(waited, std::chrono::seconds(5));
}

// The callbacks are plain functions and can't capture a local, so they record into this shared
// list, which the test clears for each run.
std::vector<std::string>& Stages() {
  static std::vector<std::string> s;
  return s;
}
void StageMessage(const char* text, QoWord handle, QoErr& status) {
  (void)handle;
  Stages().push_back(text);
  status = 0;
}
// Cancels from inside the progress report: handle 99 sets the status to cancelled, others to 0.
// The percentage is cut to a whole number for an exact compare.
void StageUpdate(double pct, const char* text, QoWord handle, QoErr& status) {
  Stages().push_back(std::to_string(int(pct)) + " " + text);
  status = handle == 99 ? QoErr{QO_ONLINE_CANCELLED} : QoErr{0};
}

// Both runs must show the five opening stages in the same order, as the cancel only comes with the
// first update after them. With 7 the last update is "100 Received 4 of 4 bytes."; with 99 the
// reply exists but has no data.
TEST_F(Online, StagesAreShownAndACancelWhileReceivingGivesNoData) {
  const QoTUtOnlineProgress progress{StageMessage, StageUpdate};
  QoUtOnlineSetProgress(&progress);
  for (QoWord handle : {QoWord(7), QoWord(99)}) {
    Stages().clear();
    LoopbackHttp server({HttpReply("abcd", "Wanted")});
    QoErr err = 0;
    QoTUtOnlineReply* r =
        QoUtOnlineRequest("p", pairs_, "Wanted", handle, "127.0.0.1", server.port(), err);
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> head = {"Attempting to connect to server...",
                                           "Connected to server...", "Sending Online Request...",
                                           "Processing Request...", "Receiving Requested Data..."};
    ASSERT_GE(Stages().size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(Stages().begin(), Stages().begin() + 5), head);
    if (handle == 99) {
      EXPECT_EQ(err, QO_ONLINE_CANCELLED);
      EXPECT_EQ(r->data, nullptr);
    } else {
      EXPECT_EQ(err, 0u);
      EXPECT_EQ(Stages().back(), "100 Received 4 of 4 bytes.");
    }
    QoUtOnlineFreeReply(r);
  }
}

TEST_F(Online, SettingsBlockReadsAndWrites) {
  // The order matters: the last case, "on", leaves AllowOnline set, and the saved text at the end
  // expects On.
  struct Case {
    const char* allow;
    int32_t value;
  };
  // whole yes-words only, as every other block reads its flags: pieces of them are no
  for (const Case& c :
       {Case{"Y", 1}, Case{"1", 1}, Case{"True", 1}, Case{"No", 0}, Case{"n", 0}, Case{"E", 0},
        Case{"S", 0}, Case{"ESTR", 0}, Case{"TRUEON", 0}, Case{"on", 1}}) {
    SCOPED_TRACE(c.allow);
    FILE* f = std::tmpfile();
    // The ServerPort 1 after END Online must not be read; if the load ran past the end line, the
    // port would be 1 and not 8080.
    std::fprintf(
        f,
        "    AllowOnline %s\n  Version 3\n  Server   host.example\n  ServerPort 8080\n"
        "  UseProxy Yes\n  HTTPProxyServer proxy.example\n  HTTPProxyPort 3128\nEND Online\n"
        "ServerPort 1\n",
        c.allow);
    std::rewind(f);
    QoErr err = 0;
    QoUtOnlineLoad(f, 0, err);
    std::fclose(f);
    const QoTUtOnline* s = QoUtOnlineSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AllowOnline, c.value);
    EXPECT_STREQ(s->Server, "host.example");
    EXPECT_EQ(s->ServerPort, 8080);
    EXPECT_EQ(s->UseProxy, 1);
    EXPECT_STREQ(s->HTTPProxyServer, "proxy.example");
    EXPECT_EQ(s->HTTPProxyPort, 3128);
  }
  // a port that is no port leaves the one read before
  for (const char* port : {"99999999999", "-1", "65536", "80x"}) {
    FILE* p = std::tmpfile();
    std::fprintf(p, "ServerPort %s\nHTTPProxyPort %s\nEND Online\n", port, port);
    std::rewind(p);
    QoErr err = 0;
    QoUtOnlineLoad(p, 0, err);
    std::fclose(p);
    EXPECT_EQ(QoUtOnlineSettings()->ServerPort, 8080) << port;
    EXPECT_EQ(QoUtOnlineSettings()->HTTPProxyPort, 3128) << port;
  }
  FILE* f = std::tmpfile();
  QoErr err = 0;
  QoUtOnlineSave(f, err);
  // Writing began at the start of the file, so the position now equals the length written. The
  // rewind is also required between writing and reading the same stream.
  std::string text(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  // The values come from the loads above. The Version line that was read is not written back.
  EXPECT_EQ(text,
            "\nBEGIN Online\n\n    AllowOnline               On\n    Server                    "
            "host.example\n"
            "    ServerPort                8080\n    UseProxy              On\n"
            "    HTTPProxyServer           proxy.example\n    HTTPProxyPort         3128\n\nEND "
            "Online\n");
  QoUtOnlineFree(err);
  EXPECT_EQ(err, 0u);
  // Freeing again finds no settings left and reports 3.
  QoUtOnlineFree(err);
  EXPECT_EQ(err, 3u);
}

}  // namespace
