// The online satellite database update against the loopback server: the request lines byte
// for byte, gzip bundles made here split into the directory, and what every server answer
// leaves in the directory and in the status.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "GdOnlineServe.h"
#include "addons/catalog/QoGdOnline.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoUtPctCmplt.h"
#include "support/PyxTestHttp.h"

namespace {

using pyxtest::HttpReply;
using pyxtest::LoopbackHttp;

// Builds the text of a .gd status file. The tests use it twice, as content packed into a bundle
// and as the text expected in the directory after the split.
std::string GdOnlStatus(const char* date) {
  return std::string("BEGIN DatabaseUpdate\n    LASTUPDATE ") + date + "\nEND DatabaseUpdate\n";
}

// Boots a world with the Satellite database and drives updates against a loopback server. A test
// queues the server's replies, points the client at its port, calls Run, and then compares the
// returned status, the requests the server saw and the files in dir.
class GdOnline : public cattest::World {
 protected:
  std::string dir;
  QoTGdDatabase* db = nullptr;

  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
    // A fatal assertion leaves just the function it stands in, so a failed boot would otherwise
    // carry on here and look up a database in a world that is not there.
    if (HasFatalFailure()) return;
    db = Db("Satellite");
    ASSERT_NE(db, nullptr);
    dir = dbDir + "/Satellite";
    QoUtOnlineSetUserId("tester");
    // The limit is in milliseconds: a reply that stays out holds a test for about two seconds
    // instead of hanging it.
    QoUtOnlineSetTimeoutMs(2000);
  }
  void TearDown() override {
    // The bundle bound and the progress display are set through free functions and not held in the
    // fixture, so they would leak into the next test. Resetting them here also covers a test that
    // left early on a failed assertion.
    QoGdOnlineSetBundleLimitForTest(0);
    QoUtPctCmpltResetForTest();
    World::TearDown();
  }
  // Builds a request for the sets, runs one update and frees the request again. Building must give
  // status 0, so the value returned is the update's own. The 0 passed before the request is the
  // progress handle; the cancel test passes a real one and therefore does not use this helper.
  QoErr Run(int32_t mode, const std::vector<std::string>& sets, const char* archive = nullptr) {
    QoErr err = 0;
    QoTGdOnlineRequest* r = QoGdOnlineRequestNew(sets, dir.c_str(), archive, err);
    EXPECT_EQ(err, 0u);
    QoGdOnlineUpdate(mode, db, 0, r, err);
    QoGdOnlineRequestFree(r);
    return err;
  }
  std::string In(const std::string& name) const { return apptest::ReadFile(dir + "/" + name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : cattest::fs::directory_iterator(dir))
      n.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before being
    // compared with a literal list.
    std::sort(n.begin(), n.end());
    return n;
  }
};

// Two sets are updated in one run and give one request each, in the order asked. The second half
// shows that the date in the new status file feeds the next request.
TEST_F(GdOnline, UpdateRequestLinesAndBundlesSplitIntoTheDirectory) {
  const std::string sd = "25544ISS (ZARYA)      new record\n";
  // A line of '#' and a file name opens a file in the bundle, and the lines up to the next such
  // line are its content. The name lines here end in "\n", in "\r\n" and, in the second bundle, in
  // two blanks and "\n"; all must give the same clean name.
  const std::string b1 = "#pyxAllTLE.sd\n" + sd + "#pyxAllTLE.gd\r\n" + GdOnlStatus("2026-12-17");
  const std::string b2 = "#pyxSatDb.sd\nAAA\nBBB\n#pyxSatDb.gd  \n" + GdOnlStatus("2026-12-16");
  LoopbackHttp server({HttpReply(gdonl::Gzip(b1), "PyxOnlineDbUpdate"),
                       HttpReply(gdonl::Gzip(b2), "PyxOnlineDbUpdate")});
  gdonl::UseServer(server.port());
  EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE", "pyxSatDb"}), 0u);
  const auto req = server.requests();
  ASSERT_EQ(req.size(), 2u);
  // The value of VersionId is not compared: the request is checked from its start up to
  // "VersionId=" and again from "&DbVersion" to its end.
  const std::string head = "GET /cgi-bin/QoOnlineSatDb403.pl?UserId=tester&VersionId=";
  // The two sets differ in LastUpdate: the first asks from a date, the second asks for FullUpdate.
  // The blank line that closes the request is part of the comparison.
  const std::string tails[] = {
      "&DbVersion=1.0&RequestType=UpdateSpecific&LastUpdate=2006-06-26&Database=pyxAllTLE "
      "HTTP/1.0\r\n\r\n",
      "&DbVersion=1.0&RequestType=UpdateSpecific&LastUpdate=FullUpdate&Database=pyxSatDb "
      "HTTP/1.0\r\n\r\n"};
  for (size_t k = 0; k < 2; ++k) {
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the request begins with head.
    EXPECT_EQ(req[k].rfind(head, 0), 0u) << req[k];
    // The sizes are unsigned: for a request shorter than its tail the subtraction below would wrap
    // to a huge offset and substr would throw.
    ASSERT_GE(req[k].size(), tails[k].size());
    EXPECT_EQ(req[k].substr(req[k].size() - tails[k].size()), tails[k]) << req[k];
  }
  EXPECT_EQ(In("pyxAllTLE.sd"), sd);
  EXPECT_EQ(In("pyxAllTLE.gd"), GdOnlStatus("2026-12-17"));
  EXPECT_EQ(In("pyxSatDb.sd"), "AAA\nBBB\n");
  EXPECT_EQ(In("pyxSatDb.gd"), GdOnlStatus("2026-12-16"));
  // the bundles are gone, no temporary stays, the other files are untouched
  EXPECT_EQ(Names(), (std::vector<std::string>{"pyxAllTLE.gd", "pyxAllTLE.sd", "pyxAllTLE.sdc",
                                               "pyxAllTLE.sde", "pyxAllTLE.sdn", "pyxAllTLE.tce",
                                               "pyxSatDb.gd", "pyxSatDb.sd"}));
  // the next update asks from the date the bundle wrote
  LoopbackHttp again({HttpReply("", "PyxOnlineDbUpdate")});
  gdonl::UseServer(again.port());
  // An empty body with the right data type means that the set has nothing new, which is reported
  // as a status of its own and not as 0. The request has still been sent, as the next check shows.
  EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE"}), QoErr{QO_ONLINE_NO_DATA});
  ASSERT_EQ(again.requests().size(), 1u);
  EXPECT_NE(again.requests()[0].find("&LastUpdate=2026-12-17&"), std::string::npos);
}

// Both replies carry the same bundle and differ in the data type alone, so the second status can
// come from nothing else.
TEST_F(GdOnline, ArchiveRequestTakesItsScriptTypeAndDate) {
  const std::string b = "#pyxSatDb.sd\nOLD\n";
  LoopbackHttp server({HttpReply(gdonl::Gzip(b), "PyxOnlineDbArchive"),
                       HttpReply(gdonl::Gzip(b), "PyxOnlineDbUpdate")});
  gdonl::UseServer(server.port());
  EXPECT_EQ(Run(QO_GD_ONLINE_ARCHIVE, {"pyxSatDb"}, "20011231.000000"), 0u);
  // an archive answer must carry the archive's data type
  EXPECT_EQ(Run(QO_GD_ONLINE_ARCHIVE, {"pyxSatDb"}, "20011231.000000"), QoErr{QO_ONLINE_READ});
  const auto req = server.requests();
  ASSERT_EQ(req.size(), 2u);
  const std::string tail =
      "&DbVersion=1.0&RequestType=ArchiveSpecific&ArchiveDate=20011231.000000&Database=pyxSatDb "
      "HTTP/1.0\r\n\r\n";
  EXPECT_EQ(req[0].rfind("GET /cgi-bin/QoOnlineSatDbArch403.pl?UserId=tester&VersionId=", 0), 0u)
      << req[0];
  EXPECT_EQ(req[0].substr(req[0].size() - tail.size()), tail) << req[0];
  // Holds the content of the first, accepted answer; the refused one has not disturbed it.
  EXPECT_EQ(In("pyxSatDb.sd"), "OLD\n");
}

// One row of the table below: what the server answers, and the status, request count and files
// that must follow.
struct GdOnlOutcome {
  const char* what;
  std::vector<std::string> replies;  // one per set asked (pyxAllTLE, then pyxSatDb)
  QoErr err;
  // Tells whether the run went on after the first set: 1 where it ended there, 2 where the second
  // set was asked as well.
  size_t requests;
  const char* allTleSd;  // pyxAllTLE.sd afterwards; null: as shipped
  const char* satDbSd;   // pyxSatDb.sd afterwards; null: absent
};

// Runs the table against one database. A wrong data type or a body cut short ends the run after
// one request. An empty answer or a bad bundle lets the next set go ahead, and a bad bundle's
// status remains the result even when the next set succeeds or has nothing new.
TEST_F(GdOnline, EveryServerAnswerAsStatusAndFiles) {
  // Read before the first case runs, since the loop both restores the file from this text and
  // compares with it.
  const std::string shipped = In("pyxAllTLE.sd");
  // Wraps a body in a reply with the data type an update expects, so that these rows test the body
  // and not the header.
  const auto up = [](const std::string& body) { return HttpReply(body, "PyxOnlineDbUpdate"); };
  const std::string good2 = up(gdonl::Gzip("#pyxSatDb.sd\nFRESH\n"));
  const GdOnlOutcome cases[] = {
      {"every set current", {up(""), up("")}, QO_ONLINE_NO_DATA, 2, nullptr, nullptr},
      {"a current set does not end the run", {up(""), good2}, 0, 2, nullptr, "FRESH\n"},
      {"wrong data type ends the run",
       {HttpReply("x", "Other"), good2},
       QO_ONLINE_READ,
       1,
       nullptr,
       nullptr},
      {"body cut short",
       {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\nData-Type: "
        "PyxOnlineDbUpdate\r\n\r\nshort",
        good2},
       QO_ONLINE_CLOSED,
       1,
       nullptr,
       nullptr},
      {"not a gzip stream: 73, the next set still goes",
       {up("plain text"), good2},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       "FRESH\n"},
      {"a later failure is the status",
       {up(gdonl::Gzip("#pyxAllTLE.sd\nNEW\n")), up("junk")},
       QO_GD_ONLINE_BUNDLE,
       2,
       "NEW\n",
       nullptr},
      {"no name line first",
       {up(gdonl::Gzip("data\n#pyxAllTLE.sd\nX\n")), up("")},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       nullptr},
      {"a name outside the directory",
       {up(gdonl::Gzip("#x./../../f\nX\n")), up("")},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       nullptr},
      {"an extension the database has no file of",
       {up(gdonl::Gzip("#pyxAllTLE.sh\nX\n")), up("")},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       nullptr},
      {"a name without extension",
       {up(gdonl::Gzip("#pyxAllTLE\nX\n")), up("")},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       nullptr},
      // the first file split well, the second is refused: the set is left as it was
      {"a half-good bundle writes nothing",
       {up(gdonl::Gzip("#pyxAllTLE.sd\nNEW\n#pyxAllTLE/x.gd\nY\n")), up("")},
       QO_GD_ONLINE_BUNDLE,
       2,
       nullptr,
       nullptr},
  };
  for (const GdOnlOutcome& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts both data files back to their starting state, so that the rows do not depend on their
    // order. The status files need no such reset, because no accepted bundle in the table contains
    // one.
    apptest::WriteFile(dir + "/pyxAllTLE.sd", shipped);
    cattest::fs::remove(dir + "/pyxSatDb.sd");
    LoopbackHttp server(c.replies);
    gdonl::UseServer(server.port());
    EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE", "pyxSatDb"}), c.err);
    EXPECT_EQ(server.requests().size(), c.requests);
    EXPECT_EQ(In("pyxAllTLE.sd"), c.allTleSd ? c.allTleSd : shipped);
    EXPECT_EQ(cattest::fs::exists(dir + "/pyxSatDb.sd"), c.satDbSd != nullptr);
    if (c.satDbSd) {
      EXPECT_EQ(In("pyxSatDb.sd"), c.satDbSd);
    }
    // Holds for good and bad rows alike: no saved copy, no unpacked bundle and no compressed
    // bundle may stay in the directory.
    for (const std::string& n : Names()) {
      EXPECT_EQ(n.find("pyxsave"), std::string::npos) << n;
      EXPECT_NE(n, "pyxAllTLE") << "bundle left";
      EXPECT_NE(n, "pyxAllTLE.gz");
    }
    // Where the name "x./../../f" would lead if it were joined to the directory: the first ".."
    // cancels "x.", the second leaves Satellite, and f lands in the database root.
    EXPECT_FALSE(cattest::fs::exists(dbDir + "/f"));
    EXPECT_FALSE(cattest::fs::exists(dir + "/pyxAllTLE./../../f"));
  }
}

// The line is read in two pieces, 1023 letters and then "#pyxAllTLE.gd\n". If the second piece
// counted as a name line, the .sd file would lose its end and the .gd file would be replaced; the
// last two checks cover one of these each.
TEST_F(GdOnline, ALongLinesPieceIsNeverAFileName) {
  // the reader takes 1023 characters at a time: the rest of this line begins with '#'
  const std::string line = std::string(1023, 'a') + "#pyxAllTLE.gd\n";
  LoopbackHttp server({HttpReply(gdonl::Gzip("#pyxAllTLE.sd\n" + line), "PyxOnlineDbUpdate")});
  gdonl::UseServer(server.port());
  const std::string status = In("pyxAllTLE.gd");
  EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE"}), 0u);
  EXPECT_EQ(In("pyxAllTLE.sd"), line);
  EXPECT_EQ(In("pyxAllTLE.gd"), status);
}

// Three separate parts: a port with no listener, a bundle over the size bound, and calls with an
// argument missing.
TEST_F(GdOnline, NoServerBoundAndBadArguments) {
  gdonl::UseServer(LoopbackHttp::DeadPort());
  EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE", "pyxSatDb"}), QoErr{QO_ONLINE_CONNECT});

  // a bundle that uncompresses past the bound is refused whole
  const std::string shipped = In("pyxAllTLE.sd");
  // The bundle unpacks to 14 bytes of name line, 2000 letters and a line end, 2015 in all and so
  // over the bound of 1000. The shipped file must stay as it was, and no unpacked bundle may be
  // left beside it.
  QoGdOnlineSetBundleLimitForTest(1000);
  LoopbackHttp big({HttpReply(gdonl::Gzip("#pyxAllTLE.sd\n" + std::string(2000, 'z') + "\n"),
                              "PyxOnlineDbUpdate")});
  gdonl::UseServer(big.port());
  EXPECT_EQ(Run(QO_GD_ONLINE_UPDATE, {"pyxAllTLE"}), QoErr{QO_GD_ONLINE_BUNDLE});
  EXPECT_EQ(In("pyxAllTLE.sd"), shipped);
  EXPECT_FALSE(cattest::fs::exists(dir + "/pyxAllTLE"));

  QoErr err = 0;
  // This one request serves the calls with a null database and with an empty version, so it is
  // freed only after both.
  QoTGdOnlineRequest* r = QoGdOnlineRequestNew({"pyxAllTLE"}, dir.c_str(), nullptr, err);
  QoGdOnlineUpdate(QO_GD_ONLINE_UPDATE, nullptr, 0, r, err);
  EXPECT_EQ(err, QoErr{QO_GD_ERR});
  QoGdOnlineUpdate(QO_GD_ONLINE_UPDATE, db, 0, nullptr, err);
  EXPECT_EQ(err, QoErr{QO_GD_ERR});
  // Kept and put back after the call, so that db is whole again for the split below.
  const std::string version = db->version;
  db->version.clear();  // a schema without VERSION
  QoGdOnlineUpdate(QO_GD_ONLINE_UPDATE, db, 0, r, err);
  EXPECT_EQ(err, QoErr{QO_GD_ERR});
  db->version = version;
  QoGdOnlineRequestFree(r);
  QoGdOnlineSplitBundle(nullptr, dir.c_str(), db, err);
  EXPECT_EQ(err, QoErr{QO_GD_ERR});
}

// A display whose Cancel the user pressed at once.
int32_t GdOnlCancelAtOnce(double, const char*, int32_t) { return 1; }
// The view takes three functions. The display draws nothing, so its begin and end are empty and
// just the middle one, which reports Cancel, has an effect.
void GdOnlBegin(const char*, int32_t) {}
void GdOnlEnd(int32_t) {}

// The view is set before the progress begins, and the handle from that begin goes into the update,
// which is how the update learns of the Cancel. The status must say cancelled, and the server must
// not have seen a request for either set.
TEST_F(GdOnline, CancelBeforeTheRequestSendsNothing) {
  LoopbackHttp server({HttpReply("", "PyxOnlineDbUpdate")});
  gdonl::UseServer(server.port());
  const QoTPctView view{GdOnlBegin, GdOnlCancelAtOnce, GdOnlEnd};
  QoUtPctCmpltSetView(&view);
  QoErr st = 0;
  const QoWord h = QoUtPctCmpltBegin("Online Database Update...", 0, st);
  QoErr err = 0;
  QoTGdOnlineRequest* r =
      QoGdOnlineRequestNew({"pyxAllTLE", "pyxSatDb"}, dir.c_str(), nullptr, err);
  QoGdOnlineUpdate(QO_GD_ONLINE_UPDATE, db, h, r, err);
  QoGdOnlineRequestFree(r);
  QoUtPctCmpltEnd(h);
  EXPECT_EQ(err, QoErr{QO_PCT_CANCELLED});
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
