// The Position page of facilities and targets on the started program's Earth: the five
// systems against the independent table of tests/data/remote/setposition_reference.txt
// (tools/make_remote_place_reference.py, pyproj on WGS84), and the page's edge cases.
#include <QLineEdit>
#include <QMouseEvent>
#include <cmath>
#include <fstream>
#include <sstream>

#include "../app/StartUpReset.h"
#include "../shell/QtPageShots.h"
#include "PageKit.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "objects/places/QoFac.h"
#include "pages/QoUiFaPos.h"
#include "pages/QoUiPageFramework.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQtSheet.h"

namespace {

// Degrees to radians: the reference table and the test cases are written in degrees, while the
// page's fields and the facility record hold radians.
constexpr double kDeg = M_PI / 180.0;
constexpr const char* kCanberra = "/Application/PYX/Scenario/Default/Facility/Canberra";
constexpr const char* kTarget = "/Application/PYX/Scenario/Default/Target/Greenwich";

// Each test gets a newly started program with the default scenario. The helpers drive the page
// through the messages the framework sends, and the tests then compare the page's value block with
// the live facility record.
class FaPos : public apptest::AppWorld {
 protected:
  // The order matters: the scenario files must lie in the install folder before the program starts
  // and opens them, and the page's methods are added once the scenario stands.
  void SetUp() override {
    AppWorld::SetUp();
    pagekit::CopyDefaultScenario(install);
    apptest::WriteDefaultScenarioPrefs(install);
    QoPyxInitResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    QoErr err = 0;
    QoPyxStartScenario(err);
    ASSERT_EQ(err, 0u);
    int32_t n = 0;
    // One method table goes to both classes, so every helper works on a target as well when given
    // its path.
    const QoTMethod* t = QoUiFaPosMethods(&n);
    QoUtAddClassMethods("Facility", t, n, err);
    QoUtAddClassMethods("Target", t, n, err);
  }
  // The program is stopped before the base class takes down the world it runs in.
  void TearDown() override {
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
  // The live record, not a copy: a test writes to it before Init and reads from it after Apply.
  QoTFacility* Fa(const char* path = kCanberra) {
    QoErr e = 0;
    return QoFaRec(QoUtGetInstData(path, e));
  }
  // The page's value block for the object, as the framework makes it.
  QoTUiPageRec* Init(const char* path = kCanberra) {
    QoErr e = 0;
    QoTUiPageRec* rec = pagekit::InitPage(path, "UiInitBasicPosition", 0, e);
    EXPECT_EQ(e, 0u);
    return rec;
  }
  // The path must be that of the object whose Init made the record.
  void Free(QoTUiPageRec* rec, const char* path = kCanberra) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "UiFreeBasicPosition", reinterpret_cast<QoWord>(rec), e);
  }
  static QoTUiFaPos* B(QoTUiPageRec* rec) { return static_cast<QoTUiFaPos*>(rec->valueBlock); }
  // Changing the system converts the three fields from the previous system to the new one, so a
  // test chooses first and types its values afterwards. The result, 1 for a refused change, is
  // dropped here; a test that needs it calls QoUiFaPosSetSystem itself.
  static void Choose(QoTUiFaPos* b, int32_t system) {
    b->system.selected = system;
    QoUiFaPosSetSystem(b);
  }
  // Returns the mask of what changed, 0 when nothing that counts did.
  int32_t Apply(QoTUiPageRec* rec, const char* path = kCanberra) {
    QoErr e = 0;
    return static_cast<int32_t>(
        ExecFirst(path, QO_LOCAL, "UiApplyBasicPosition", reinterpret_cast<QoWord>(rec), e));
  }
  // The difference is brought into -pi to pi, so that equal directions written a turn apart agree:
  // 359 and -1 degrees give 0, not 360.
  static double AngleDiff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }
};

// One line of the table: a, b and c are the coordinates in the row's own system, followed by the
// same place as geodetic and as Cartesian. Angles are in degrees and lengths in kilometres.
struct Row {
  std::string system;
  double a, b, c, lat, lon, alt, x, y, z;
};
// A file that can't be opened gives an empty list, not an error; the caller has to check the
// count.
std::vector<Row> Reference() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/setposition_reference.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Row r;
    s >> r.system >> r.a >> r.b >> r.c >> r.lat >> r.lon >> r.alt >> r.x >> r.y >> r.z;
    rows.push_back(r);
  }
  return rows;
}

TEST_F(FaPos, EveryReferencePositionShowsInAllFiveSystemsAndBack) {
  const std::vector<Row> rows = Reference();
  // Without this check an absent table would let the loop run zero times and the test pass.
  ASSERT_EQ(rows.size(), 10u);
  for (const Row& r : rows) {
    QoTFacility* fa = Fa();
    // Latitude, longitude and altitude in radians and metres, converted from the table's degrees
    // and kilometres.
    double lla[3] = {r.lat * kDeg, r.lon * kDeg, r.alt * 1000};
    fa->useTerrain = 0;
    QoErr err = 0;
    QoFaSetPosition(fa, lla, err);
    // The page is opened after the record has been moved, because its fields are filled from the
    // record at that moment.
    QoTUiPageRec* rec = Init();
    QoTUiFaPos* b = B(rec);
    // the typed values of the row, in its own system
    const int32_t sys = r.system == "GEODETIC"      ? 0
                        : r.system == "SPHERICAL"   ? 1
                        : r.system == "CARTESIAN"   ? 2
                        : r.system == "CYLINDRICAL" ? 3
                                                    : 4;
    Choose(b, sys);
    // Cartesian has no angles and cylindrical has one, in the second field, between two lengths.
    // The other three systems have angles in the first two fields. The third field is a length in
    // all five, so a cylindrical row of 6000, 30, 100 becomes 6000000 m, 30 degrees in radians and
    // 100000 m.
    const bool angles1 = sys != 2 && sys != 3, angles2 = sys != 2;
    const double want[3] = {angles1 ? r.a * kDeg : r.a * 1000, angles2 ? r.b * kDeg : r.b * 1000,
                            r.c * 1000};
    const double got[3] = {b->coord1.value, b->coord2.value, b->coord3.value};
    for (int i = 0; i < 3; ++i) {
      const bool angle = (i == 0 && angles1) || (i == 1 && angles2);
      if (angle)
        EXPECT_NEAR(AngleDiff(got[i], want[i]), 0, 1e-9) << r.system << " field " << i;
      else
        EXPECT_NEAR(got[i], want[i], 1e-3) << r.system << " field " << i;
    }
    // Cartesian for every row
    Choose(b, QO_FAPOS_CARTESIAN);
    EXPECT_NEAR(b->coord1.value, r.x * 1000, 1e-3) << r.system;
    EXPECT_NEAR(b->coord2.value, r.y * 1000, 1e-3) << r.system;
    EXPECT_NEAR(b->coord3.value, r.z * 1000, 1e-3) << r.system;
    // and back: the typed values in the row's system give the reference's geodetic position
    Choose(b, sys);
    // The table's values replace the converted ones, so that the way back starts from the
    // reference and not from the page's own earlier result.
    b->coord1.value = want[0];
    b->coord2.value = want[1];
    b->coord3.value = want[2];
    Choose(b, QO_FAPOS_GEODETIC);
    EXPECT_NEAR(b->coord1.value, r.lat * kDeg, 1e-9) << r.system;
    EXPECT_NEAR(AngleDiff(b->coord2.value, r.lon * kDeg), 0, 1e-9) << r.system;
    EXPECT_NEAR(b->coord3.value, r.alt * 1000, 1e-3) << r.system;
    Free(rec);
  }
}

TEST_F(FaPos, InvalidAltitudesAreRefusedWithTheThreeLines) {
  QoTUiPageRec* rec = Init();
  QoTUiFaPos* b = B(rec);
  // The limits are -1 km and 1e7 km. At latitude -35.4 degrees the ellipsoid's radius is about
  // 6370961 m, so a spherical radius of 6363000 m lies near -8 km and is refused. A Cartesian x of
  // 6378237 m is 100 m above the equator and is accepted.
  struct Case {
    int32_t system;
    double c1, c2, c3;
    const char* first;  // empty: accepted
  } cases[] = {
      {QO_FAPOS_CARTESIAN, 0, 0, 0, "The input cartesian coordinates result"},
      {QO_FAPOS_CARTESIAN, 0.05, 0.05, 0.05,
       "The input cartesian coordinates result"},  // within 0.1 m
      {QO_FAPOS_CYLINDRICAL, 0.05, 0, 0, "The input cylindrical coordinates result"},
      {QO_FAPOS_SPHERICAL, -35.4 * kDeg, 149 * kDeg, 6371000.0 - 8000.0,
       "The input spherical coordinates result"},
      {QO_FAPOS_SPHERICAL, 0, 0, 6378137.0 + 2e10,
       "The input spherical coordinates result"},  // above 1e10 m
      {QO_FAPOS_CARTESIAN, 6378137.0 + 100, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // One value block serves all the cases. The system is chosen before the values are typed,
    // since choosing it afterwards would convert them.
    Choose(b, c.system);
    b->coord1.value = c.c1;
    b->coord2.value = c.c2;
    b->coord3.value = c.c3;
    QoErr e = 0;
    // The answer is null when the values are accepted, otherwise the lines to show the user.
    auto* m = reinterpret_cast<const QoTUiMsgLines*>(
        ExecFirst(kCanberra, QO_LOCAL, "UiVerifyBasicPosition", reinterpret_cast<QoWord>(rec), e));
    if (!*c.first) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr) << c.first;
    ASSERT_EQ(m->lines.size(), 3u);
    EXPECT_EQ(m->lines[0], c.first);
    // A test of the beginning alone, because the computed altitude follows in the same line.
    EXPECT_EQ(m->lines[1].rfind("in an invalid altitude of ", 0), 0u);
    EXPECT_EQ(m->lines[2], "Valid Altitude Range is -1 to 1e+07");  // in km
    // a refused change of system keeps the choice where it was
    b->coord1.value = c.c1;
    b->coord2.value = c.c2;
    b->coord3.value = c.c3;
    // The invalid values have just been typed again, so the change is tried from them whatever the
    // verify left in the fields.
    b->system.selected = QO_FAPOS_GEODETIC;
    EXPECT_EQ(QoUiFaPosSetSystem(b), 1);
    // Both the choice and the remembered previous system must stay: the fields still hold
    // coordinates of that system, and a wrong one would make the next conversion misread them.
    EXPECT_EQ(b->system.selected, c.system);
    EXPECT_EQ(b->prevSystem, c.system);
  }
  Free(rec);
}

TEST_F(FaPos, ApplyChangesOnlyWhatChangedAndRedraws) {
  QoTFacility* fa = Fa();
  fa->useTerrain = 0;
  QoTUiPageRec* rec = Init();
  QoTUiFaPos* b = B(rec);
  // nothing changed: 0, yet the chosen system is stored
  fa->displayCoords = QO_FAPOS_CYLINDRICAL;
  // The record was set to cylindrical after the page was opened, so the geodetic found below must
  // have been stored since then.
  Choose(b, QO_FAPOS_GEODETIC);
  EXPECT_EQ(Apply(rec), 0);
  EXPECT_EQ(fa->displayCoords, QO_FAPOS_GEODETIC);
  // terrain off alone: 0
  b->useTerrain.value = 0;
  // Terrain was already off in the record when the page opened, so this is no change.
  EXPECT_EQ(Apply(rec), 0);
  // a new latitude: 0x2001B and the record follows
  Choose(b, QO_FAPOS_GEODETIC);
  // Canberra lies near latitude -35, so this is a real move.
  b->coord1.value = -30.0 * kDeg;
  EXPECT_EQ(Apply(rec), 0x2001B);
  EXPECT_NEAR(fa->latitude, -30.0 * kDeg, 1e-12);
  Free(rec);
}

// The list outlives a single test, so a test clears it before it listens.
std::vector<std::string>& FaPosTold() {
  static std::vector<std::string> told;
  return told;
}
// A null text is kept as an empty string, so that the message still counts.
int32_t FaPosTell(int, int, int, QoErr, const char*, int, const char* text) {
  FaPosTold().push_back(text ? text : "");
  return 0;
}

TEST_F(FaPos, WithoutATerrainHeightTheTypedAltitudeIsKept) {
  QoTFacility* fa = Fa();
  fa->useTerrain = 0;
  QoTUiPageRec* rec = Init();
  QoTUiFaPos* b = B(rec);
  Choose(b, QO_FAPOS_GEODETIC);
  b->useTerrain.value = 1;  // the test installation has no terrain
  b->coord3.value = 512.0;
  FaPosTold().clear();
  // The tap is in place for the Apply alone, so other messages are not counted. It is put back
  // before the checks, because a failing ASSERT leaves the test at once and would otherwise leave
  // the tap installed.
  const QoTMsgTap was = QoUtMsgSetTap({FaPosTell});
  const int32_t mask = Apply(rec);
  QoUtMsgSetTap(was);
  EXPECT_EQ(mask, 0x2001B);
  // the user is told which place has no terrain height and what its altitude stays
  ASSERT_EQ(FaPosTold().size(), 1u);
  EXPECT_NE(FaPosTold()[0].find("No terrain height is known at " + std::string(kCanberra)),
            std::string::npos)
      << FaPosTold()[0];
  EXPECT_NE(FaPosTold()[0].find("512 m as typed"), std::string::npos) << FaPosTold()[0];
  EXPECT_DOUBLE_EQ(fa->altitude, 512.0);
  // The wish for terrain is stored even though no height was found.
  EXPECT_EQ(fa->useTerrain, 1);
  EXPECT_DOUBLE_EQ(b->coord3.value, 512.0);
  Free(rec);
}

TEST_F(FaPos, AutomaticOffsetIsWholeHoursOfTheLongitude) {
  // One hour for every 15 degrees, rounded to the nearest: 100 / 15 = 6.67 gives 7, 7 / 15 = 0.47
  // gives 0 and 8 / 15 = 0.53 gives 1. West is negative.
  struct Case {
    double lon;
    double hours;
  } cases[] = {{100, 7}, {-100, -7}, {7, 0}, {8, 1}};
  for (const Case& c : cases) {
    QoTFacility* fa = Fa();
    double lla[3] = {0, c.lon * kDeg, 0};
    fa->useTerrain = 0;
    // Set before Init, which computes the offset and locks its field.
    fa->autoLocalTime = 1;
    QoErr err = 0;
    QoFaSetPosition(fa, lla, err);
    QoTUiPageRec* rec = Init();
    EXPECT_DOUBLE_EQ(B(rec)->offset.value, c.hours * 3600) << c.lon;
    EXPECT_EQ(B(rec)->offset.editable, 0);
    // Compares the leading characters, two where there is a minus sign, and ignores whatever
    // follows the hours. The fixed "-7" serves the one negative case.
    EXPECT_EQ(QoUiEditFormat(B(rec)->offset).substr(0, c.hours < 0 ? 2 : 1),
              c.hours < 0 ? "-7" : std::to_string(static_cast<int>(c.hours)));
    Free(rec);
  }
}

TEST_F(FaPos, AMapPickKeepsAltitudeAndCaptionsAndMovesThePlaceAtOnce) {
  QoTFacility* fa = Fa();
  fa->useTerrain = 0;
  const double alt = fa->altitude;
  QoTUiPageRec* rec = Init();
  QoTUiFaPos* b = B(rec);
  Choose(b, QO_FAPOS_GEODETIC);
  // A marker: it would be overwritten if the pick rebuilt the captions.
  b->caption1.text = "kept";
  QoUiFaPosMapPick(b, 10 * kDeg, 20 * kDeg);
  EXPECT_NEAR(fa->latitude, 10 * kDeg, 1e-12);
  EXPECT_NEAR(fa->longitude, 20 * kDeg, 1e-12);
  EXPECT_DOUBLE_EQ(fa->altitude, alt);
  EXPECT_EQ(b->caption1.text, "kept");
  EXPECT_NEAR(b->coord1.value, 10 * kDeg, 1e-12);
  // picked on a map window: while the page is in front, the scenario's maps call it back
  QoErr err = 0;
  auto* maps =
      reinterpret_cast<QoTGxMapSystem*>(ExecFirst(kCanberra, QO_UPLOCAL, "MapInfo", 0, err));
  // Checked from left to right, so that the first map is not touched when there is none.
  ASSERT_TRUE(maps && maps->count > 0 && maps->maps[0]->window)
      << "the default scenario has no map window";
  QoTGxWindow* win = maps->maps[0]->window;
  // Bringing the tab to the front puts the page's pick into slot 1 of the map window; the deselect
  // below empties it again.
  ExecFirst(kCanberra, QO_LOCAL, "UiTabSelectBasicPosition", reinterpret_cast<QoWord>(rec), err);
  ASSERT_NE(win->slots[1].fn, nullptr);
  QoTGxMapPoint pt{};
  pt.lat = -12 * kDeg;
  pt.lon = 130 * kDeg;
  pt.button = 1;
  // Calls the slot as the window would on a click, with the data stored beside the function.
  win->slots[1].fn(&pt, win->slots[1].data);
  EXPECT_NEAR(fa->latitude, -12 * kDeg, 1e-12);
  EXPECT_NEAR(fa->longitude, 130 * kDeg, 1e-12);
  EXPECT_DOUBLE_EQ(fa->altitude, alt);
  EXPECT_NEAR(b->coord2.value, 130 * kDeg, 1e-12);
  ExecFirst(kCanberra, QO_LOCAL, "UiTabDeselectBasicPosition", reinterpret_cast<QoWord>(rec), err);
  // The slot must be empty before the record is freed, since the pick writes to the page's fields.
  EXPECT_EQ(win->slots[1].fn, nullptr);
  Free(rec);
  // the target's page is the same page
  QoTUiPageRec* t = Init(kTarget);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(B(t)->system.items.size(), 5u);
  Free(t, kTarget);
}

// A click on a real map window while the Position page is in front of its sheet: the page's
// pick (armed by its tab select through the scenario's map control) moves the place at once,
// keeps its altitude, and the sheet's latitude field shows the picked latitude; once the
// sheet has gone, clicks move nothing.
void FaPosClick(QWidget* w, QPoint at) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent ev(t, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   t == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                   Qt::NoModifier);
    // sendEvent returns after the widget has handled the event, so the caller can check the result
    // straight away.
    QApplication::sendEvent(w, &ev);
  }
}

TEST_F(FaPos, AClickOnAQtMapWindowPicksThroughThePageInFront) {
  // Qt needs its application object before the first widget is made.
  qtshots::QtApp("test_pages");
  QoGxQtInstall();
  QoUiQtMapInstall();
  QoErr err = 0;
  QoTGxMapEntry* m = QoUiQtMapOpen("/Application/PYX/Scenario/Default");
  ASSERT_NE(m, nullptr);
  // The map joins the scenario's maps before the sheet opens, so that the page finds it when it
  // arms its pick.
  QoGxMapAppend(m, err);
  ASSERT_EQ(err, 0u);
  CQtMapFrame* frame = QoUiQtMapFrame(m);
  ASSERT_NE(frame, nullptr);
  frame->resize(760, 460);
  // Lets the new size take effect before the window's scales are read.
  QApplication::processEvents();
  // Reads scale and offset at each call, so it follows the window's present size. Cutting to whole
  // pixels loses up to one pixel, about 0.47 degree if 760 pixels span 360 degrees, hence the half
  // degree allowed below.
  const auto pixel = [m](double lonDeg, double latDeg) {
    const QoTGxWindow* w = m->window;
    return QPoint(static_cast<int>(lonDeg * w->xScale + w->xOffset),
                  static_cast<int>(latDeg * w->yScale + w->yOffset));
  };
  QoTFacility* fa = Fa();
  fa->useTerrain = 0;
  // Set before the sheet opens, so that it shows a latitude field to search for.
  fa->displayCoords = QO_FAPOS_GEODETIC;
  const double alt = fa->altitude;
  QDialog* sheet = QoUiQtOpenPages({kCanberra}, "Basic", {{"Basic", "Position", 0, 0}}, 300, 200,
                                   "Canberra - Basic Properties", false, nullptr);
  ASSERT_NE(sheet, nullptr);
  QApplication::processEvents();
  // the field that shows Canberra's latitude
  QLineEdit* latitude = nullptr;
  // The field is found by its text, as the value of Canberra's latitude.
  for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
    if (e->text().startsWith("-35.")) latitude = e;
  ASSERT_NE(latitude, nullptr);
  FaPosClick(frame->drawing, pixel(130, -12));
  EXPECT_NEAR(fa->latitude / kDeg, -12, 0.5);
  EXPECT_NEAR(fa->longitude / kDeg, 130, 0.5);
  EXPECT_DOUBLE_EQ(fa->altitude, alt);
  // Any latitude within half a degree of -12 begins with "-1".
  EXPECT_TRUE(latitude->text().startsWith("-1")) << latitude->text().toStdString();
  EXPECT_FALSE(latitude->text().startsWith("-35.")) << latitude->text().toStdString();
  // the sheet closes: its pick is released with it
  delete sheet;
  QApplication::processEvents();
  // Read after the sheet has closed, so the comparison covers the click alone. The click aims at
  // latitude 40, far enough away that a pick still armed would show.
  const double lat = fa->latitude;
  FaPosClick(frame->drawing, pixel(20, 40));
  EXPECT_DOUBLE_EQ(fa->latitude, lat);
  // Undoes the append and then the map install, in the reverse of the order they were made.
  QoGxMapRemove(m, err);
  QoUiQtMapUninstall();
  QApplication::processEvents();
}

}  // namespace
