// The Online Database Update page, headless: its widgets follow the request kind and the set
// choice, "Go Online" sends nothing while online operations are off or the directory cannot
// be written, asks every set or the chosen one, and tells each outcome in its own words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../CatalogWorld.h"
#include "../GdOnlineServe.h"
#include "GdInfoHost.h"
#include "addons/catalog/QoGdOnline.h"
#include "addons/catalog/pages/QoUiGdUpdt.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWnd.h"
#include "support/PyxTestHttp.h"
#include "time/QoUtDateText.h"

namespace {

using pyxtest::HttpReply;
using pyxtest::LoopbackHttp;

// Fixture that opens the update page once for each test, with boxes recorded by the host. Tests
// set widget values and call the callbacks themselves, then look at the boxes and at the requests
// that reached a loopback server.
class UpdtPage : public cattest::World {
 protected:
  gdui::InfoHost host;
  // Stays null when SetUp stops early. TearDown runs even then, and it frees the page only if
  // there is one.
  QoTUiPageRec* rec = nullptr;
  QoTUiGdUpdt* b = nullptr;

  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
    if (HasFatalFailure()) return;
    QoUiSetWndHost(&host);
    // Two seconds bound the wait for a server that does not answer, so a failing test ends soon.
    QoUtOnlineSetTimeoutMs(2000);
    QoErr e = 0;
    rec = pagekit::InitPage(cattest::kSc, "UiInitGdUpdate", 0, e);
    ASSERT_EQ(e, 0u);
    ASSERT_NE(rec, nullptr);
    b = static_cast<QoTUiGdUpdt*>(rec->valueBlock);
  }
  void TearDown() override {
    QoErr e = 0;
    // The page is freed while the scenario that handles the message and the box host are still in
    // place, hence before the two steps below.
    if (rec) ExecFirst(cattest::kSc, QO_LOCAL, "UiFreeGdUpdate", reinterpret_cast<QoWord>(rec), e);
    QoUiSetWndHost(nullptr);
    World::TearDown();
  }
};

// The date widgets depend on the request kind and the set list on the set kind. Each pair is
// checked before and after its value changes, with the callback called by hand.
TEST_F(UpdtPage, WidgetsFollowTheKinds) {
  EXPECT_EQ(b->directory.text, dbDir + "/Satellite");
  EXPECT_EQ(b->dbSet.items.size(), 6u);
  EXPECT_EQ(b->dbSet.items[0].text, "pyxSatDb");
  EXPECT_EQ(b->dbSet.items[5].text, "pyxSatDbAll");
  EXPECT_EQ(b->dbSet.state.disabled, 1);
  EXPECT_EQ(b->archiveDate.state.disabled, 1);
  EXPECT_EQ(b->dateLabel.state.disabled, 1);
  EXPECT_EQ(b->archiveDate.maximum, 9999999999.0);
  b->requestKind.value = 1;
  QoUiGdUpdtKindChanged(b);
  EXPECT_EQ(b->archiveDate.state.disabled, 0);
  EXPECT_EQ(b->dateLabel.state.disabled, 0);
  b->setKind.value = 1;
  QoUiGdUpdtSetKindChanged(b);
  EXPECT_EQ(b->dbSet.state.disabled, 0);
  // a file is no directory to write to
  b->directory.text = dbDir + "/Satellite/pyxAllTLE.sd";
  QoUiGdUpdtDirChanged(b);
  // Exactly one box also shows that the two earlier callbacks said nothing.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], (std::vector<std::string>{"Unable to write to specified",
                                                     " directory. Please update."}));
  QoErr e = 0;
  char out[QO_UT_TEXT_SIZE];
  QoUtDateConvert("31 Dec 2001 18:30:00.00", QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
  ASSERT_EQ(e, 0u);
  // The time of day is dropped, not rounded: 18:30 is about 0.77 of a day, and rounding to the
  // nearest day would have given 20020101.
  EXPECT_EQ(QoUiGdUpdtArchiveText(std::atof(out), e), "20011231.000000");
}

TEST_F(UpdtPage, NothingIsSentWhileOnlineIsOffOrTheDirectoryCannotBeWritten) {
  // A working server stands ready, so an empty request list means the page held back and not that
  // the connection failed.
  LoopbackHttp server({HttpReply("", "PyxOnlineDbUpdate")});
  // The second argument switches online operations, off for the first attempt and on for the other
  // two, which must then fail on the directory alone.
  gdonl::UseServer(server.port(), false);
  QoUiGdUpdtGoOnline(b);
  gdonl::UseServer(server.port(), true);
  b->directory.text = dbDir + "/Satellite/pyxAllTLE.sd";
  QoUiGdUpdtGoOnline(b);
  b->directory.text.clear();
  QoUiGdUpdtGoOnline(b);
  EXPECT_TRUE(server.requests().empty());
  // One box for each attempt, in order: online switched off, a file given as the directory, and an
  // empty directory.
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[0].size(), 5u);
  EXPECT_EQ(host.boxes[0][0], "Online Operations are currently disabled.");
  EXPECT_EQ(host.boxes[1], (std::vector<std::string>{"Unable to write to database directory.",
                                                     dbDir + "/Satellite/pyxAllTLE.sd"}));
  EXPECT_EQ(host.boxes[2], (std::vector<std::string>{"No database folder is given"}));
}

// One run of the page: the widgets' choices, what the server answers and the lines of the box that
// must follow.
struct UpdtPgOutcome {
  bool archive;
  bool allSets;
  std::string reply;  // for each set asked
  std::vector<std::string> box;
};

TEST_F(UpdtPage, EveryOutcomeBox) {
  // The second argument is the data type the reply declares. It has to fit the request kind, and
  // the "Else" case shows that a wrong one is told as a read error.
  const auto up = [](const std::string& body, const char* type = "PyxOnlineDbUpdate") {
    return HttpReply(body, type);
  };
  const std::string proxy1 = "Please check the Proxy Settings on the Online Tab";
  const std::string proxy2 = "under PYX - Basic Properties, and try again.";
  // An empty body means "already current" for an update but "not available" for an archive. The
  // plain-text reply announces 50 bytes and sends one, which the page must tell as a closed
  // connection. In the good replies the line after "#" names the file and the rest is its content.
  const UpdtPgOutcome cases[] = {
      {false, false, up(gdonl::Gzip("#pyxAllTLE.sdc\nX\n")), {"Database(s) now current."}},
      {true,
       false,
       up(gdonl::Gzip("#pyxAllTLE.sdc\nX\n"), "PyxOnlineDbArchive"),
       {"Archived Database download complete."}},
      {false, true, up(""), {"Database(s) is/are already current."}},
      {true, false, up("", "PyxOnlineDbArchive"), {"Requested Archive Not Available."}},
      {false, false, up("x", "Else"), {"Error reading from socket.", proxy1, proxy2}},
      {false,
       false,
       "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 50\r\nData-Type: "
       "PyxOnlineDbUpdate\r\n\r\nx",
       {"Connection closed by remote host."}},
      {false,
       false,
       up("not gzip"),
       {"Error uncompressing database.", "Database was not updated."}},
      {true,
       false,
       up("not gzip", "PyxOnlineDbArchive"),
       {"Error uncompressing database.", "Database was not updated."}},
  };
  char epText[QO_UT_TEXT_SIZE];
  QoErr de = 0;
  QoUtDateConvert("31 Dec 2001 06:00:00.00", QO_DATE_UTCG, epText, QO_DATE_EPSEC, de);
  ASSERT_EQ(de, 0u);
  for (const UpdtPgOutcome& c : cases) {
    SCOPED_TRACE(c.box[0]);
    host.boxes.clear();
    const size_t asks = c.allSets ? 6 : 1;
    // Each case has its own server holding one copy of the reply for each expected request, so the
    // port must be set anew every time.
    LoopbackHttp server(std::vector<std::string>(asks, c.reply));
    gdonl::UseServer(server.port(), true);
    b->requestKind.value = c.archive ? 1 : 0;
    // The numbering is the reverse of the flag: 0 asks for all sets and 1 for the one chosen in
    // the list.
    b->setKind.value = c.allSets ? 0 : 1;
    b->dbSet.selected = 4;  // pyxAllTLE
    b->archiveDate.value = std::atof(epText);
    QoUiGdUpdtGoOnline(b);
    // Six replies still end in a single box, so a run over all sets reports one joint outcome.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], c.box);
    const auto req = server.requests();
    ASSERT_EQ(req.size(), asks);
    // The requests follow the order of the set names. The " HTTP" behind the name matters, because
    // "pyxSatDb" alone would also match "pyxSatDbAll".
    if (c.allSets)
      for (size_t k = 0; k < asks; ++k)
        EXPECT_NE(req[k].find("&Database=" + QoUiGdUpdtSets()[k] + " HTTP"), std::string::npos)
            << req[k];
    else
      EXPECT_NE(req[0].find("&Database=pyxAllTLE HTTP"), std::string::npos) << req[0];
    // The archive date was 06:00 on 31 December 2001 and is sent as the bare day with zeros behind
    // the point.
    if (c.archive) {
      EXPECT_NE(req[0].find("&RequestType=ArchiveSpecific&ArchiveDate=20011231.000000&Database="),
                std::string::npos)
          << req[0];
    }
  }
  // The good replies came first, so this also proves that the later ones which could not be
  // unpacked left the file as it was.
  EXPECT_EQ(apptest::ReadFile(dbDir + "/Satellite/pyxAllTLE.sdc"), "X\n");
  // no server at all
  host.boxes.clear();
  // Nothing listens on this port, so the failure comes from connecting and not from reading, and
  // the first line of the box differs accordingly.
  gdonl::UseServer(LoopbackHttp::DeadPort(), true);
  b->requestKind.value = 0;
  QoUiGdUpdtGoOnline(b);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0],
            (std::vector<std::string>{"Error connecting to server.", proxy1, proxy2}));
}

// A display whose Cancel the user pressed at once.
int32_t UpdtPgCancel(double, const char*, int32_t) { return 1; }
// The view needs a begin and an end function too. They do nothing, since only the answer of the
// middle one matters here.
void UpdtPgBegin(const char*, int32_t) {}
void UpdtPgEnd(int32_t) {}

// The progress view answers 1 at its first call, which the page must take as a cancel before it
// contacts the server. Both request kinds are tried, as each has its own wording.
TEST_F(UpdtPage, CancelledRunsSaySo) {
  const QoTPctView view{UpdtPgBegin, UpdtPgCancel, UpdtPgEnd};
  for (int archive : {0, 1}) {
    host.boxes.clear();
    LoopbackHttp server({HttpReply("", "PyxOnlineDbUpdate")});
    gdonl::UseServer(server.port(), true);
    QoUtPctCmpltSetView(&view);
    b->requestKind.value = archive;
    QoUiGdUpdtGoOnline(b);
    // The view is a local of this test, so it is taken out before the checks. Left in place, it
    // would also cancel later runs.
    QoUtPctCmpltResetForTest();
    EXPECT_TRUE(server.requests().empty());
    // A cancelled run leaves its own status, 1001, and that shows it was not taken for a
    // connection failure.
    EXPECT_EQ(b->lastStatus, 1001u);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0][0],
              archive ? "Archive download cancelled." : "Database update cancelled.");
  }
}

}  // namespace
