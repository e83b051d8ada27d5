// The element-set tools of the scenario, headless: Update TLE lists only the SGP4 satellites,
// follows the selected rows' methods and hands its requests to the scenario, whose file and
// online refresh change the satellites' element sets; Load TLE reads a file alone or matched
// against the satellite database, and never matches site files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../CatalogWorld.h"
#include "GdInfoHost.h"
#include "addons/catalog/pages/QoUiGdTleLd.h"
#include "addons/catalog/pages/QoUiVeTleUpd.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtOnline.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOnline.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWnd.h"
#include "support/PyxTestHttp.h"

namespace {

using pyxtest::HttpReply;
using pyxtest::LoopbackHttp;

// The line is cut or padded to 68 columns, then the computed check digit is appended as column 69.
// A text that already carries a 69th character therefore loses it, and a short one still gets its
// digit in the right column.
std::string TlePgWithSum(std::string line) {
  line.resize(68, ' ');
  return line + std::to_string(QoAsMSGP4CheckSum(line.c_str()));
}
// Catalogue number 6251 and 5 of the shipped element sets, at another epoch.
std::string TlePgLine1(int number, const char* epoch) {
  // A number other than 6251 gets the lines of satellite 5, here and in the second line, so both
  // lines of a set agree.
  std::string l = number == 6251
                      ? "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  398"
                      : "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  475";
  // The epoch fills 14 characters from index 18, as in "06177.50000000". A text of another length
  // would shift the columns behind it. The replacement comes before the check sum because the
  // epoch's digits count in it.
  l.replace(18, 14, epoch);
  return TlePgWithSum(l);
}
// The second line holds no epoch, so the same text serves for a satellite's first set and for its
// newer one.
std::string TlePgLine2(int number) {
  return TlePgWithSum(
      number == 6251 ? "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  677"
                     : "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413666");
}

// Fixture with a booted scenario, the satellite and facility databases and a host that records
// message boxes. No window exists, so its helpers write widget values directly and then call the
// page's callback, as a click would. A test makes its satellites before it opens the page, because
// the page's rows reflect the scenario at that moment.
class TlePages : public cattest::World {
 protected:
  gdui::InfoHost host;

  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite", "Facility"});
    Boot();
    // A fatal assertion inside a called helper leaves just that helper, so the failure has to be
    // looked up here before going on.
    if (HasFatalFailure()) return;
    QoUiSetWndHost(&host);
  }
  void TearDown() override {
    // The host is a member of the fixture, so its address is withdrawn before the fixture is
    // destroyed.
    QoUiSetWndHost(nullptr);
    // The server and folder are set through free functions and would outlast this fixture, so they
    // are set again after each test, even one that never changed them.
    QoVeOnlineSetServerForTest(nullptr, 1000);
    QoVeOnlineSetFolderForTest("");
    World::TearDown();
  }
  static std::string Sat(const char* name) {
    return std::string(cattest::kSc) + "/Satellite/" + name;
  }
  // The instance is looked up by path at each call, so a test need not keep a pointer over an
  // unload. The error is dropped, and callers judge by the pointer.
  static QoTVehicle* Veh(const char* name) {
    QoErr e = 0;
    return reinterpret_cast<QoTVehicle*>(QoUtGetInstData(Sat(name).c_str(), e));
  }
  // Makes a satellite and gives it an element set through the SetMsgp4 message. With number 0 it
  // stops after the creation, which yields a satellite that the Update TLE page must leave out.
  static void MakeSat(const char* name, int number) {
    QoErr err = 0;
    QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), name, err);
    ASSERT_EQ(err, 0u);
    if (!number) return;
    QoTTle t{};
    t.name = number == 6251 ? "06251" : "00005";
    std::snprintf(t.line1, sizeof t.line1, "%s",
                  TlePgLine1(number, number == 6251 ? "06176.82412014" : "00179.78495062").c_str());
    std::snprintf(t.line2, sizeof t.line2, "%s", TlePgLine2(number).c_str());
    // The message argument is a plain word, so the set travels as the address of the local t.
    ExecFirst(Sat(name).c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(&t), err);
    ASSERT_EQ(err, 0u);
  }
  // Reads back the first line of the set the satellite now holds, or an empty string without a
  // vehicle or propagator data. The cast from propData is unchecked, so ask only for satellites
  // that were given a set.
  static std::string Line1Of(const char* name) {
    QoTVehicle* v = Veh(name);
    auto* rec = v ? static_cast<const QoTMsgp4Elem*>(v->path.propData) : nullptr;
    return rec ? rec->line1 : "";
  }
  // The caller names the block type B that belongs to the page, and nothing checks the match. A
  // failure is recorded with EXPECT since ASSERT cannot be used in a function that returns a
  // value, so callers test the pointer themselves.
  template <class B>
  static B* OpenPage(const char* page, QoTUiPageRec*& rec) {
    QoErr e = 0;
    rec = pagekit::InitPage(cattest::kSc, std::string("UiInit") + page, 0, e);
    EXPECT_EQ(e, 0u) << page;
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  // The page name must be the one given to OpenPage, because it completes the name of the message:
  // "UiInitLoad TLE" opens and "UiFreeLoad TLE" frees.
  static void ClosePage(const char* page, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(cattest::kSc, QO_LOCAL, (std::string("UiFree") + page).c_str(),
              reinterpret_cast<QoWord>(rec), e);
    EXPECT_EQ(e, 0u);
  }
  // Replaces the whole selection rather than adding to it. The flags alone do nothing, and the
  // select callback brings the method list and buttons in line with them.
  static void Pick(QoTUiVeTleUpd* b, const std::vector<size_t>& rows) {
    for (auto& r : b->satellites.rows) r.selected = 0;
    for (size_t i : rows) b->satellites.rows[i].selected = 1;
    QoUiVeTleUpdSelect(b);
  }
  // Applies to the rows picked last, so Pick has to come first.
  static void Choose(QoTUiVeTleUpd* b, int32_t method) {
    b->method.selected = method;
    QoUiVeTleUpdMethod(b);
  }
};

TEST_F(TlePages, UpdateTleWithoutSgp4SatellitesSaysSo) {
  MakeSat("plain", 0);
  QoTUiPageRec* rec = nullptr;
  auto* b = OpenPage<QoTUiVeTleUpd>("Update TLE", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->satellites.rows.empty());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0],
            (std::vector<std::string>{"This scenario contains", "no MSGP4 satellites."}));
  EXPECT_EQ(b->update.state.disabled, 1);
  ClosePage("Update TLE", rec);
}

// One update run serves two satellites from different sources: iss from a file and vanguard from
// the loopback server. The new epochs differ from the old ones, 06177.5 against 06176.82 and
// 00180.5 against 00179.78, so a changed first line proves the refresh.
TEST_F(TlePages, UpdateTleFromFileAndOnlineChangesTheElementSets) {
  MakeSat("iss", 6251);
  MakeSat("plain", 0);
  MakeSat("vanguard", 5);
  const std::string dir = install + "/sets";
  cattest::fs::create_directories(dir);
  const std::string fileSet = TlePgLine1(6251, "06177.50000000");
  cattest::Write(dir + "/new.tce", fileSet + "\n" + TlePgLine2(6251) + "\n");
  const std::string onlineSet = TlePgLine1(5, "00180.50000000");
  // One reply is queued, for the single request that the final update should send.
  LoopbackHttp server({HttpReply(onlineSet + "\n" + TlePgLine2(5) + "\n", "PyxOnlineTleUpdate")});
  QoVeOnlineSetServerForTest("127.0.0.1", server.port());
  QoVeOnlineSetFolderForTest(install + "/online");
  QoUtOnlineSettings()->AllowOnline = 1;
  const std::string before6251 = Line1Of("iss"), before5 = Line1Of("vanguard");

  QoTUiPageRec* rec = nullptr;
  auto* b = OpenPage<QoTUiVeTleUpd>("Update TLE", rec);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->satellites.rows.size(), 2u);  // the SGP4 satellites only, in the scenario's order
  EXPECT_EQ(b->satellites.rows[0].columns, (std::vector<std::string>{"iss", "Don't Update"}));
  EXPECT_EQ(b->satellites.rows[1].columns[0], "vanguard");
  EXPECT_TRUE(host.boxes.empty());
  // the default file: the database's default with the update extension
  EXPECT_EQ(b->fileName.text, dbDir + "/Satellite/pyxAllTLE.tce");
  EXPECT_EQ(b->method.state.disabled, 1);
  EXPECT_EQ(b->update.state.disabled, 1);

  Pick(b, {0});
  EXPECT_EQ(b->method.state.disabled, 0);
  // A selected row is not enough for Update, as its method is still "Don't Update".
  EXPECT_EQ(b->update.state.disabled, 1);
  b->fileName.text = dir + "/new.tce";
  Choose(b, QO_UI_TLE_FILE);
  EXPECT_EQ(b->update.state.disabled, 0);
  EXPECT_EQ(b->fileName.state.disabled, 0);
  EXPECT_EQ(b->satellites.rows[0].columns[1], "From File");
  // Each row keeps its own method, so moving to the second row shows its untouched state and not
  // the first row's file choice.
  Pick(b, {1});
  EXPECT_EQ(b->method.selected, QO_UI_TLE_DONT);
  EXPECT_EQ(b->fileName.state.disabled, 1);
  Choose(b, QO_UI_TLE_ONLINE);
  // mixed rows show "Not Equal", which changes nothing when chosen
  Pick(b, {0, 1});
  // The fourth item exists just while the selected rows differ, and it is gone once both have been
  // set to Online.
  ASSERT_EQ(b->method.items.size(), 4u);
  EXPECT_EQ(b->method.items[3].text, "Not Equal");
  EXPECT_EQ(b->method.selected, QO_UI_TLE_NOT_EQUAL);
  Choose(b, QO_UI_TLE_NOT_EQUAL);
  EXPECT_EQ(b->rows[0].method, QO_UI_TLE_FILE);
  EXPECT_EQ(b->rows[1].method, QO_UI_TLE_ONLINE);
  // Online for both, then the first back to its file
  Choose(b, QO_UI_TLE_ONLINE);
  EXPECT_EQ(b->method.items.size(), 3u);
  EXPECT_EQ(b->rows[0].request.kind, 1);
  EXPECT_EQ(b->rows[1].request.kind, 1);
  Pick(b, {0});
  Choose(b, QO_UI_TLE_FILE);
  // The file name typed earlier survives the visit to the other row and the detour through Online.
  EXPECT_EQ(b->rows[0].request.file, dir + "/new.tce");
  EXPECT_EQ(b->rows[0].request.satellite, reinterpret_cast<QoWord>(Veh("iss")));

  // a satellite removed while the tool is open is passed over, and the user told
  MakeSat("gone", 6251);
  QoTUiPageRec* rec2 = nullptr;
  auto* b2 = OpenPage<QoTUiVeTleUpd>("Update TLE", rec2);
  ASSERT_NE(b2, nullptr);
  ASSERT_EQ(b2->satellites.rows.size(), 3u);
  // The row is found by name, so the test does not depend on where the new satellite is listed.
  size_t goneRow = 0;
  while (goneRow < b2->rows.size() && b2->rows[goneRow].name != "gone") ++goneRow;
  ASSERT_LT(goneRow, b2->rows.size());
  Pick(b2, {goneRow});
  Choose(b2, QO_UI_TLE_ONLINE);
  QoErr ue = 0;
  // The unload falls between choosing the method and updating, so the row's request now refers to
  // a satellite that is gone.
  QoUtUnloadInst(Sat("gone").c_str(), ue);
  ASSERT_EQ(ue, 0u);
  QoUiVeTleUpdUpdate(b2);
  EXPECT_TRUE(cattest::Told("gone were not updated"));
  // The removed satellite caused no request, which also leaves the server's one reply for the
  // update below.
  EXPECT_TRUE(server.requests().empty());
  ClosePage("Update TLE", rec2);

  QoUiVeTleUpdUpdate(b);
  // A single request for two satellites: iss took its set from the file, and the request names
  // number 5.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].find("SSC=5 HTTP/1.0"), std::string::npos) << server.requests()[0];
  EXPECT_NE(Line1Of("iss"), before6251);
  EXPECT_EQ(Line1Of("iss"), fileSet);
  EXPECT_NE(Line1Of("vanguard"), before5);
  EXPECT_EQ(Line1Of("vanguard"), onlineSet);
  ClosePage("Update TLE", rec);
}

TEST_F(TlePages, LoadTleKindsAndWarnings) {
  QoTUiPageRec* rec = nullptr;
  auto* b = OpenPage<QoTUiGdTleLd>("Load TLE", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->crossRef.value, 0);
  EXPECT_EQ(b->crossRef.state.disabled, 0);
  EXPECT_EQ(b->dbFile.state.disabled, 1);
  EXPECT_EQ(b->browse.file, "interest.tce");
  EXPECT_EQ(b->open.page, "GdQueryOpen");
  EXPECT_EQ(b->open.title, "TLE Load Results");
  // The argument is the address of a member of this page's block, so it is valid only while that
  // block exists.
  EXPECT_EQ(b->open.argument, reinterpret_cast<QoWord>(&b->result));
  const std::string tce = dbDir + "/Satellite/pyxAllTLE.tce";
  const std::string sd = dbDir + "/Satellite/pyxAllTLE.sd";
  EXPECT_EQ(b->dbFile.text, sd);

  // a missing element-set file: told, nothing opens
  b->file.text = install + "/none.tce";
  // The result 0 means that no results page opens, and 1 further down means that one does.
  EXPECT_EQ(QoUiGdTleLdOpen(b), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], (std::vector<std::string>{install + "/none.tce file",
                                                     "cannot be found or is not readable!"}));

  // Kind 2 is a file read alone and kind 3 one matched against the database. The last case asks
  // for a match with a missing database: the user is warned, yet the file still opens as kind 2.
  struct Case {
    bool cross;
    std::string db;
    int32_t kind;
    bool warned;
  };
  for (const Case& c : {Case{false, sd, 2, false}, Case{true, sd, 3, false},
                        Case{true, install + "/none.sd", 2, true}}) {
    SCOPED_TRACE(c.db + (c.cross ? " matched" : " alone"));
    // Boxes pile up in the host, so they are cleared to let the count below belong to this case.
    host.boxes.clear();
    b->file.text = tce;
    b->crossRef.value = c.cross;
    QoUiGdTleLdCross(b);
    EXPECT_EQ(b->dbFile.state.disabled, c.cross ? 0 : 1);
    b->dbFile.text = c.db;
    ASSERT_EQ(QoUiGdTleLdOpen(b), 1);
    EXPECT_EQ(b->query.dbName, "Satellite");
    EXPECT_EQ(b->query.kind, c.kind);
    EXPECT_EQ(b->query.elementFile, tce);
    ASSERT_NE(b->query.load.sets, nullptr);
    EXPECT_EQ(b->query.load.sets->count, 33);
    const auto* first = static_cast<const QoTTle*>(b->query.load.sets->entries[0]);
    // a file read alone names its sets "tle-" and the number
    if (c.kind == 2) {
      EXPECT_EQ(first->name.rfind("tle-", 0), 0u) << first->name;
    }
    EXPECT_EQ(host.boxes.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(host.boxes[0], (std::vector<std::string>{c.db + " database",
                                                         "cannot be found or is not readable!"}));
    }
    if (c.kind == 3) {
      // Of the 33 sets read, 32 give a record. Results are text records that begin with the
      // five-digit catalogue number.
      ASSERT_NE(b->query.results, nullptr);
      // every shipped set has its record but 33334's, refused for an apogee no column holds
      EXPECT_EQ(b->query.results->count, 32);
      EXPECT_EQ(std::string(static_cast<const char*>(b->query.results->entries[0])).substr(0, 5),
                "00005");
      ASSERT_NE(b->query.load.defaultFields, nullptr);
      EXPECT_GT(b->query.load.defaultFields->count, 0);
      EXPECT_EQ(b->query.load.dbFile, sd);
    } else {
      // The last case runs after the matched one on the same block, so null here also shows that
      // the earlier results do not linger.
      EXPECT_EQ(b->query.results, nullptr);
    }
  }

  // a site file is never matched
  b->type.selected = 1;
  QoUiGdTleLdType(b);
  EXPECT_EQ(b->browse.file, "afgs.aft");
  EXPECT_EQ(b->crossRef.value, 0);
  EXPECT_EQ(b->crossRef.state.disabled, 1);
  EXPECT_EQ(b->dbFile.state.disabled, 1);
  b->crossRef.value = 1;  // even when the box was ticked before
  b->file.text = cattest::TestData() + "/catalog/sites.aft";
  b->dbFile.text = sd;
  ASSERT_EQ(QoUiGdTleLdOpen(b), 1);
  EXPECT_EQ(b->query.dbName, "Facility");
  EXPECT_EQ(b->query.kind, 2);
  EXPECT_EQ(b->query.results, nullptr);
  ASSERT_NE(b->query.load.sets, nullptr);
  EXPECT_GT(b->query.load.sets->count, 0);
  ClosePage("Load TLE", rec);
}

}  // namespace
