// The KELM pages without Qt, driven through their page messages as the framework sends them:
// the scenario's forms, the facility's Position, Bias and Delay pages, and the satellite's
// sub-panel, Force Model, State, Ephemeris and Covariance pages; each page's values saved
// and read back through the extension blocks.
#include <cmath>
#include <deque>
#include <fstream>
#include <sstream>

#include "../../pages/PageKit.h"
#include "OdWorld.h"
#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoODRead.h"
#include "addons/od/pages/QoUiODFa.h"
#include "addons/od/pages/QoUiODPage.h"
#include "addons/od/pages/QoUiODSc.h"
#include "addons/od/pages/QoUiODScSgm.h"
#include "addons/od/pages/QoUiODTool.h"
#include "addons/od/pages/QoUiODTrk.h"
#include "addons/od/pages/QoUiODVe.h"
#include "addons/od/pages/QoUiODVeAcc.h"
#include "core/QoMMem.h"
#include "objects/places/QoFac.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "pages/objects/QoUiVeOrb.h"

namespace {

// Radians per degree. The pages hold their angles in radians.
constexpr double kOdPgDeg = M_PI / 180.0;

// Stands in for the dialogs: every question and message is recorded, and questions are answered
// from a queue that a test fills beforehand.
struct OdPgBoxes {
  std::vector<std::vector<std::string>> asked, shown;
  std::deque<bool> answers;  // OK when none is left
};
// The hooks are plain functions without a context pointer, so the record has to be reachable from
// a static object.
OdPgBoxes& OdPgTheBoxes() {
  static OdPgBoxes b;
  return b;
}
// Records the question before looking for an answer, so that a test can count questions even when
// it queued none. Queued answers are used up from the front.
bool OdPgConfirm(const std::vector<std::string>& lines) {
  OdPgTheBoxes().asked.push_back(lines);
  if (OdPgTheBoxes().answers.empty()) return true;
  const bool a = OdPgTheBoxes().answers.front();
  OdPgTheBoxes().answers.pop_front();
  return a;
}
void OdPgShow(const std::vector<std::string>& lines) { OdPgTheBoxes().shown.push_back(lines); }

class OdPages : public odtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    OdPgTheBoxes() = {};
    QoUiODSetConfirm(OdPgConfirm);
    QoODSetMessageBox(OdPgShow);
  }
  void TearDown() override {
    QoUiODSetConfirm(nullptr);
    QoODSetMessageBox(nullptr);
    World::TearDown();
  }
  // "UiInitKelm<page>" on the object, with the framework's argument record.
  static QoTUiPageRec* Open(const std::string& path, const std::string& page, QoWord argument = 0) {
    return pagekit::OpenPage(path, "UiInit" + page, argument);
  }
  static QoWord Send(const std::string& path, const std::string& verb, const std::string& page,
                     QoWord arg, QoErr* err = nullptr) {
    QoErr e = 0;
    const QoWord r = ExecFirst(path.c_str(), QO_LOCAL, ("Ui" + verb + page).c_str(), arg, e);
    if (err) *err = e;
    return r;
  }
  static int32_t Apply(const std::string& path, const std::string& page, QoTUiPageRec* rec) {
    return static_cast<int32_t>(Send(path, "Apply", page, reinterpret_cast<QoWord>(rec)));
  }
  static const QoTUiMsgLines* Verify(const std::string& path, const std::string& page,
                                     QoTUiPageRec* rec) {
    return reinterpret_cast<const QoTUiMsgLines*>(
        Send(path, "Verify", page, reinterpret_cast<QoWord>(rec)));
  }
  static void Close(const std::string& path, const std::string& page, QoTUiPageRec* rec) {
    Send(path, "Free", page, reinterpret_cast<QoWord>(rec));
  }
  template <class B>
  static B* Blk(QoTUiPageRec* rec) {
    return static_cast<B*>(rec->valueBlock);
  }
  // Saves the object's KELM block and reads it back into the object, its lists emptied
  // first as a freshly made record has none (a load adds to them).
  static void Reload(const std::string& path) {
    std::string block = Saved(path);
    const size_t begin = block.find("BEGIN KELM");
    if (begin != std::string::npos) block = block.substr(block.find('\n', begin) + 1);
    QoErr e = 0;
    QoTList* lists[] = {
        path == odtest::kSc ? Sc()->sigmas : nullptr, path == odtest::kSc ? Sc()->edits : nullptr,
        path.find("/Facility/") != std::string::npos ? Ext<QoTODFacility>(path)->biases : nullptr,
        path.find("/Satellite/") != std::string::npos ? Ext<QoTODVehicle>(path)->accels : nullptr};
    for (QoTList* l : lists)
      if (l) QoUtListClear(l, e);
    Load(path, block);
  }
  static QoTUnitsRec* Units() {
    QoErr e = 0;
    return reinterpret_cast<QoTUnitsRec*>(ExecFirst(odtest::kSc, QO_UPLOCAL, "Units", 0, e));
  }
};

// ---- the scenario's forms
TEST_F(OdPages, EstimationControlMessagesAndTheIterationControlKept) {
  QoTODScenario* sc = Sc();
  ASSERT_NE(sc, nullptr);
  // The page has no field for this choice in the test, so the value must come through Apply and
  // the file unchanged.
  sc->iterationCntl = 1;
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmEstimation Control");
  auto* b = Blk<QoTUiODScEdt>(rec);
  const std::string global =
      "Global \"Max. Number of Iterations\" must be greater than or equal to Global Min.";
  const std::string arc =
      "All Arc \"Max. Number of Iterations\" must be greater than or equal to Arc Min.";
  // Equal limits are accepted. Both arc maxima are held against the same arc minimum: a
  // first-iteration maximum of 4 under a minimum of 5 is enough for the arc line, and when both
  // maxima fail the line still comes once.
  const struct {
    int32_t gMin, gMax, aMin, aMax, aMax1;
    std::vector<std::string> lines;
  } cases[] = {
      {5, 3, 4, 9, 19, {global}},     {1, 3, 5, 4, 19, {arc}}, {1, 3, 5, 9, 4, {arc}},
      {5, 3, 5, 4, 4, {global, arc}}, {3, 3, 4, 4, 4, {}},
  };
  for (const auto& c : cases) {
    b->globalMin.value = c.gMin, b->globalMax.value = c.gMax;
    b->arcMin.value = c.aMin, b->arcMax.value = c.aMax, b->arcMax1.value = c.aMax1;
    const QoTUiMsgLines* m = Verify(odtest::kSc, "KelmEstimation Control", rec);
    // A null result counts as no lines, so accepted and refused cases go through one comparison.
    EXPECT_EQ(m ? m->lines : std::vector<std::string>{}, c.lines)
        << c.gMin << " " << c.gMax << " " << c.aMax;
  }
  // The block still holds the last case, the valid one with limits 3, 3, 4, 4, 4, and that is what
  // gets stored.
  EXPECT_EQ(Apply(odtest::kSc, "KelmEstimation Control", rec), 0);
  EXPECT_EQ(sc->globalMaxIter, 3);
  EXPECT_EQ(sc->arcMax1GlobalIter, 4);
  EXPECT_EQ(sc->iterationCntl, 1);  // Automatic stays Automatic
  Close(odtest::kSc, "KelmEstimation Control", rec);
  Reload(odtest::kSc);
  EXPECT_EQ(Sc()->arcMaxIter, 4);
  EXPECT_EQ(Sc()->iterationCntl, 1);
}

TEST_F(OdPages, IntegrationControlWritesTheReferenceDateOnlyAtApply) {
  QoTODScenario* sc = Sc();
  // Without a stored date the page has to fall back to the scenario epoch, shown as 0 seconds.
  QoODFreeText(sc->refDate);
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmIntegration Control");
  EXPECT_EQ(Blk<QoTUiODScInt>(rec)->refDate.value, 0.0);  // the scenario epoch
  Close(odtest::kSc, "KelmIntegration Control", rec);
  EXPECT_EQ(sc->refDate, nullptr);  // a cancelled sheet leaves none
  rec = Open(odtest::kSc, "KelmIntegration Control");
  Blk<QoTUiODScInt>(rec)->refDate.value = 3600;
  // From here on the scenario has a reference date, an hour after its epoch.
  Apply(odtest::kSc, "KelmIntegration Control", rec);
  Close(odtest::kSc, "KelmIntegration Control", rec);
  ASSERT_NE(sc->refDate, nullptr);
  double at = 0;
  // The date is stored as text, so it is turned back into seconds for the comparison.
  ASSERT_TRUE(QoODUtcgToEpSec(sc->refDate, at));
  EXPECT_NEAR(at, 3600, 1e-6);
  Reload(odtest::kSc);
  ASSERT_TRUE(QoODUtcgToEpSec(Sc()->refDate, at));
  EXPECT_NEAR(at, 3600, 1e-3);
}

TEST_F(OdPages, ForceModelsTakeTheOrderAboveTheDegreeAndTheBodiesInTheirSwitches) {
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmForce Models");
  auto* b = Blk<QoTUiODScFrc>(rec);
  // The sigma can be edited only while the GM is being estimated.
  EXPECT_EQ(b->gmSigma.state.disabled, 1);
  b->estimateGM.value = 1;
  // Setting a value in the block runs nothing by itself. The handler has to be called as the
  // framework would call it after a click.
  QoUiODScFrcEstimateGM(b);
  EXPECT_EQ(b->gmSigma.state.disabled, 0);
  b->gmSigma.value = 1e9;
  b->maxDegree.value = 8;
  // An order above the degree is neither refused nor cut down to 8.
  b->maxOrder.value = 20;
  for (int32_t i = 0; i < 10; ++i) b->bodies[i].value = 0;
  // The page and the scenario number the bodies differently: Mercury is 2 on the page and 4 in
  // thirdBody, Pluto 9 and 5. Switching on just these two shows up a mapping that copies by index.
  b->bodies[2].value = 1;  // Mercury
  b->bodies[9].value = 1;  // Pluto
  Apply(odtest::kSc, "KelmForce Models", rec);
  Close(odtest::kSc, "KelmForce Models", rec);
  Reload(odtest::kSc);
  QoTODScenario* sc = Sc();
  EXPECT_EQ(sc->maxDegree, 8);
  EXPECT_EQ(sc->maxOrder, 20);
  EXPECT_EQ(sc->estimateGM, 1);
  EXPECT_NEAR(sc->gmSigma, 1e9, 1);
  // Sun, Moon, Mars, Venus, Mercury, Pluto, Uranus, Saturn, Jupiter, Neptune
  const int32_t want[10] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sc->thirdBody[i], want[i]) << i;
}

TEST_F(OdPages, DatabaseDefaultsRefusalAndDirectories) {
  QoTODScenario* sc = Sc();
  QoODSetText(sc->kelmDir, root + "/kelm");
  QoODSetText(sc->scratchDir, root + "/scratch");
  // With no names stored, the page must propose its defaults under the env_data folder of the KELM
  // directory.
  for (char** f : {&sc->fluxFile, &sc->ephemFile, &sc->geoFile}) QoODFreeText(*f);
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmDatabase");
  auto* b = Blk<QoTUiODScDb>(rec);
  // The field shows the bare file name, and the folder is kept in the picker beside it.
  EXPECT_EQ(b->flux.text, "tables.dat");
  EXPECT_EQ(b->jpl.text, "ephem.dat");
  EXPECT_EQ(b->geo.text, "gemt1.gco");
  EXPECT_EQ(b->fluxPick.directory, root + "/kelm/env_data");
  EXPECT_EQ(Verify(odtest::kSc, "KelmDatabase", rec), nullptr);
  // a change of the clean-up switch alone keeps both directories
  b->cleanup.value = 0;
  Apply(odtest::kSc, "KelmDatabase", rec);
  EXPECT_STREQ(sc->kelmDir, (root + "/kelm").c_str());
  EXPECT_STREQ(sc->scratchDir, (root + "/scratch").c_str());
  // Apply joins the folder and the shown name, so the stored path is complete even though nobody
  // typed it.
  EXPECT_STREQ(sc->geoFile, (root + "/kelm/env_data/gemt1.gco").c_str());
  EXPECT_EQ(sc->cleanup, 0);
  // One empty name among the three is enough for the refusal.
  b->jpl.text.clear();
  const QoTUiMsgLines* m = Verify(odtest::kSc, "KelmDatabase", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"All Database Files must be specified."}));
  // a directory chosen in the picker replaces the stored one
  b->scratchPick.directory = root + "/other";
  // The handler takes over the folder set in the picker, so the picker has to be changed first.
  QoUiODScDbDirChosen(b);
  // A name typed without a folder is stored under env_data, as the check after the reload shows.
  b->jpl.text = "de405.dat";
  Apply(odtest::kSc, "KelmDatabase", rec);
  Close(odtest::kSc, "KelmDatabase", rec);
  EXPECT_STREQ(sc->scratchDir, (root + "/other").c_str());
  Reload(odtest::kSc);
  EXPECT_STREQ(Sc()->ephemFile, (root + "/kelm/env_data/de405.dat").c_str());
  EXPECT_EQ(Sc()->cleanup, 0);
}

TEST_F(OdPages, AllocationFieldsRangeAndApply) {
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmOptimAlloc");
  auto* b = Blk<QoTUiODScOpt>(rec);
  // The fields follow the order of the saved block: index 0 is TDMaxObs with 1000, 1 is TDMaxPB
  // with 168 and 7 is BDMaxDR.
  EXPECT_EQ(b->fields[0].value, 1000);
  // A refused entry returns its message lines and leaves the old value in the field. That is why
  // 168 is still there after Apply.
  EXPECT_FALSE(QoUiEditParse(b->fields[1], "100000").empty());
  EXPECT_EQ(b->fields[1].value, 168);
  EXPECT_TRUE(QoUiEditParse(b->fields[7], "7").empty());
  // This page is applied with a record that points at its value block, not with the page record
  // that the Apply helper sends.
  QoTUiStandaloneArg arg{0, 0, b};
  Send(odtest::kSc, "Apply", "KelmOptimAlloc", reinterpret_cast<QoWord>(&arg));
  Close(odtest::kSc, "KelmOptimAlloc", rec);
  Reload(odtest::kSc);
  EXPECT_EQ(Sc()->bdMaxDR, 7);
  EXPECT_EQ(Sc()->tdMaxPB, 168);
}

// ---- the facility's pages
struct OdPgRefRow {
  std::string system;
  double a, b, c, lat, lon, alt, x, y, z;
};
// Reads one row per line in the order of the struct and skips blank lines and those starting with
// a hash. Angles are in degrees and lengths in kilometres. A missing file gives no rows, which the
// caller has to check, or its loop would pass without testing anything.
std::vector<OdPgRefRow> OdPgReference() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/setposition_reference.txt");
  std::vector<OdPgRefRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    OdPgRefRow r;
    s >> r.system >> r.a >> r.b >> r.c >> r.lat >> r.lon >> r.alt >> r.x >> r.y >> r.z;
    rows.push_back(r);
  }
  return rows;
}

TEST_F(OdPages, PositionFormsAgainstTheReferenceAndBack) {
  const std::string f = Make("Facility", "f1");
  auto* od = Ext<QoTODFacility>(f);
  // The page works on the facility behind the extension, so both have to exist.
  ASSERT_TRUE(od && od->facility);
  const std::vector<OdPgRefRow> rows = OdPgReference();
  ASSERT_FALSE(rows.empty());
  for (const OdPgRefRow& r : rows) {
    double lla[3] = {r.lat * kOdPgDeg, r.lon * kOdPgDeg, r.alt * 1000};
    QoErr e = 0;
    // Each row starts with terrain off and the same display form, so that the altitude is the
    // row's own and nothing is left over from the row before.
    od->facility->useTerrain = 0;
    od->facility->displayCoords = 0;
    QoFaSetPosition(od->facility, lla, e);
    QoTUiPageRec* rec = Open(f, "KelmPosition");
    auto* b = Blk<QoTUiODFaPos>(rec);
    // Cartesian shows the reference's body-fixed position
    b->pos.system.selected = QO_FAPOS_CARTESIAN;
    // The selected system is changed first and the handler then converts the three coordinates to
    // it. Zero means that the change was accepted.
    EXPECT_EQ(QoUiODFaPosType(b), 0);
    EXPECT_NEAR(b->pos.coord1.value, r.x * 1000, 1e-3) << r.system;
    EXPECT_NEAR(b->pos.coord2.value, r.y * 1000, 1e-3) << r.system;
    EXPECT_NEAR(b->pos.coord3.value, r.z * 1000, 1e-3) << r.system;
    // through every other form and back to Geodetic
    for (int32_t sys :
         {QO_FAPOS_SPHERICAL, QO_FAPOS_CYLINDRICAL, QO_FAPOS_GEOCENTRIC, QO_FAPOS_GEODETIC}) {
      // Each form is computed from the one before, so an error in any of the four conversions
      // would still be there in the last comparison.
      b->pos.system.selected = sys;
      EXPECT_EQ(QoUiODFaPosType(b), 0) << sys;
    }
    EXPECT_NEAR(b->pos.coord1.value, r.lat * kOdPgDeg, 1e-9) << r.system;
    // Compared modulo a full turn: 190 degrees and -170 degrees are the same longitude.
    EXPECT_NEAR(std::remainder(b->pos.coord2.value - r.lon * kOdPgDeg, 2 * M_PI), 0, 1e-9)
        << r.system;
    EXPECT_NEAR(b->pos.coord3.value, r.alt * 1000, 1e-3) << r.system;
    Close(f, "KelmPosition", rec);
  }
}

TEST_F(OdPages, PositionRefusalsStationDataAndMasks) {
  const std::string f = Make("Facility", "f1");
  auto* od = Ext<QoTODFacility>(f);
  ASSERT_TRUE(od && od->facility);
  double lla[3] = {10 * kOdPgDeg, 20 * kOdPgDeg, 100};
  QoErr e = 0;
  // A valid position at 100 m, against which the refused entries below are checked.
  QoFaSetPosition(od->facility, lla, e);
  QoTUiPageRec* rec = Open(f, "KelmPosition");
  auto* b = Blk<QoTUiODFaPos>(rec);
  // Cartesian zeros and a 1 m cylinder: refused at the type change with the three lines
  const struct {
    int32_t system;
    double c1, c2, c3;
    const char* first;
  } bad[] = {{QO_FAPOS_CARTESIAN, 0, 0, 0, "The input cartesian coordinates result"},
             {QO_FAPOS_CYLINDRICAL, 1, 0, 0, "The input cylindrical coordinates result"}};
  for (const auto& c : bad) {
    b->pos.system.selected = c.system;
    // The form is switched while the coordinates are still valid and the bad ones are typed
    // afterwards. Otherwise this switch would convert them.
    QoUiODFaPosType(b);
    b->pos.coord1.value = c.c1, b->pos.coord2.value = c.c2, b->pos.coord3.value = c.c3;
    OdPgTheBoxes().shown.clear();
    b->pos.system.selected = QO_FAPOS_GEODETIC;
    // The result 1 is a refusal, and the selection jumps back to the form in which the bad values
    // were typed.
    EXPECT_EQ(QoUiODFaPosType(b), 1);
    EXPECT_EQ(b->pos.system.selected, c.system);
    ASSERT_EQ(OdPgTheBoxes().shown.size(), 1u);
    ASSERT_EQ(OdPgTheBoxes().shown[0].size(), 3u);
    EXPECT_EQ(OdPgTheBoxes().shown[0][0], c.first);
    EXPECT_EQ(OdPgTheBoxes().shown[0][1].rfind("in an invalid altitude of", 0), 0u);
    // and at Apply: the no-position altitude is never stored
    b->pos.coord1.value = c.c1, b->pos.coord2.value = c.c2, b->pos.coord3.value = c.c3;
    OdPgTheBoxes().shown.clear();
    // The refusal shows its box once and gives no update bits, and the facility stays at 100 m.
    EXPECT_EQ(Apply(f, "KelmPosition", rec), 0);
    EXPECT_EQ(OdPgTheBoxes().shown.size(), 1u);
    EXPECT_NEAR(od->facility->altitude, 100, 1e-6);
  }
  b->pos.system.selected = QO_FAPOS_GEODETIC;
  // The same switch was refused inside the loop. It works now because the refused Apply no longer
  // left the bad coordinates in the fields.
  EXPECT_EQ(QoUiODFaPosType(b), 0);
  b->pos.coord1.value = 10 * kOdPgDeg, b->pos.coord2.value = 20 * kOdPgDeg,
  b->pos.coord3.value = 100;
  // an apply without a coordinate change stores the station data with mask 0
  b->trackingId.value = 4242;
  b->elevation.value = 5 * kOdPgDeg;
  b->estimate.value = 1;
  // Turns the sigma fields on to match the tick.
  QoUiODFaPosEstimate(b);
  b->sigmaLat.value = 1e-6, b->sigmaLon.value = 2e-6, b->sigmaAlt.value = 3;
  // The coordinates are the stored ones, so nothing on the map has to be redrawn although the
  // tracking ID and the other station data are written.
  EXPECT_EQ(Apply(f, "KelmPosition", rec), 0);
  EXPECT_EQ(od->trackingId, 4242);
  // unticking the estimate keeps the sigmas
  b->estimate.value = 0;
  QoUiODFaPosEstimate(b);
  EXPECT_EQ(b->sigmaAlt.state.disabled, 1);
  EXPECT_EQ(b->sigmaAlt.value, 3);
  // a moved position: REFNOTIFY 2 with the three redraw bits
  b->pos.coord3.value = 250;
  // Here the altitude differs from the stored 100 m, so the update bits come back.
  EXPECT_EQ(Apply(f, "KelmPosition", rec),
            QoUiUpdRefNotify(2) | QoUiUpdGfx | QoUiUpdDrawGfx | QoUiUpdDrawGfxDown);
  EXPECT_NEAR(od->facility->altitude, 250, 1e-6);
  EXPECT_EQ(od->estimatePos, 0);
  EXPECT_NEAR(od->posSigma[2], 3, 1e-9);  // kept while not estimated
  // Ticked again before saving, so that the file is written with the estimate on and the reload
  // can check the flag together with the sigmas.
  b->estimate.value = 1;
  QoUiODFaPosEstimate(b);
  EXPECT_EQ(Apply(f, "KelmPosition", rec), 0);
  Close(f, "KelmPosition", rec);
  Reload(f);
  // Fetched again after the load instead of relying on the earlier pointer.
  od = Ext<QoTODFacility>(f);
  EXPECT_EQ(od->trackingId, 4242);
  EXPECT_EQ(od->estimatePos, 1);
  EXPECT_NEAR(od->posSigma[0], 1e-6, 1e-10);
  EXPECT_NEAR(od->posSigma[2], 3, 1e-9);
  EXPECT_NEAR(od->elCutoff, 5 * kOdPgDeg, 1e-9);
}

TEST_F(OdPages, BiasRowsDefaultsOrderAndUnknownCodes) {
  const std::string f = Make("Facility", "f1");
  auto* od = Ext<QoTODFacility>(f);
  QoTUiPageRec* rec = Open(f, "KelmBias");
  auto* b = Blk<QoTUiODFaBia>(rec);
  // With no row there is nothing to edit, and the fields are off.
  EXPECT_EQ(b->value.state.disabled, 1);
  QoUiODFaBiaAdd(b);
  // Row labels are the position counted from 1, as text.
  EXPECT_EQ(b->biases.rows.back().columns[0], "1");
  // Right Ascension, Simple Meas, 0.1 degree and pass by pass
  EXPECT_EQ(b->measType.items[size_t(b->measType.selected)].value, 13);
  EXPECT_EQ(b->kind.items[size_t(b->kind.selected)].value, 0);
  EXPECT_NEAR(b->sigma.value, 0.1 * kOdPgDeg, 1e-15);
  EXPECT_EQ(b->passByPass.value, 1);
  EXPECT_EQ(b->sigma.dimension, 3);
  // a relay type forces Simple Meas and clears pass by pass
  QoUiChoiceSetByValue(&b->measType, 57);
  // One handler serves the measurement type and the kind, and it sets the other fields to suit the
  // new pair.
  QoUiODFaBiaChoice(b);
  EXPECT_EQ(b->kind.state.disabled, 1);
  EXPECT_EQ(b->passByPass.value, 0);
  // Simple Time, added last, stores code 0 and comes first after Apply, still selected
  QoUiODFaBiaAdd(b);
  // The second of two added rows is number 3, and it is the one being edited from here on.
  QoUiODFaBiaAdd(b);
  EXPECT_EQ(b->biases.rows.back().columns[0], "3");
  // Kind 900 is Simple Time, which has no measurement type. Its type choice is therefore turned
  // off and code 0 is stored.
  QoUiChoiceSetByValue(&b->kind, 900);
  QoUiODFaBiaChoice(b);
  EXPECT_EQ(b->measType.state.disabled, 1);
  EXPECT_EQ(b->sigma.value, 1.0);
  b->value.value = 0.002;
  // Writes the rows to the facility sorted by code. The edited third row has code 0 and moves to
  // the front, and the selection follows it there.
  QoUiODFaBiaApply(b);
  QoErr e0 = 0;
  ASSERT_EQ(QoUtListNumEntries(od->biases, e0), 3);
  QoErr e = 0;
  auto* first = static_cast<QoTODBias*>(QoUtListGetNthEntry(1, od->biases, e));
  EXPECT_EQ(first->kind, 900);
  EXPECT_EQ(first->measType, 0);
  EXPECT_EQ(b->current, 1);
  EXPECT_EQ(b->biases.rows[0].selected, 1);
  // The fields still show the row that was being edited, recognised by its value, and not the one
  // that used to be first.
  EXPECT_EQ(b->value.value, 0.002);
  // deleting the middle row relabels; deleting every row disables every field
  b->biases.current = 2;
  // A click is played in two steps: the current row is set and then the handler loads that row
  // into the fields. Delete acts on the row selected this way.
  QoUiODFaBiaSelect(b);
  QoUiODFaBiaDelete(b);
  ASSERT_EQ(b->biases.rows.size(), 2u);
  EXPECT_EQ(b->biases.rows[1].columns[0], "2");
  // The first row twice, because after one deletion the remaining row has moved up to 1.
  for (int32_t row : {1, 1}) {
    b->biases.current = row;
    QoUiODFaBiaSelect(b);
    QoUiODFaBiaDelete(b);
  }
  EXPECT_TRUE(b->biases.rows.empty());
  EXPECT_EQ(b->value.state.disabled, 1);
  EXPECT_EQ(b->measType.state.disabled, 1);
  QoUiODFaBiaApply(b);
  // No entries, but the list itself is still there: the next entry is added to it below.
  EXPECT_EQ(QoUtListNumEntries(od->biases, e0), 0);
  Close(f, "KelmBias", rec);

  // a code outside the 20 items is shown as it is and kept by a later edit
  auto* m = QoMMemNew<QoTODBias>(e);
  // Code 77 is put straight into the stored list, since the page's choice could not produce it.
  m->measType = 77;
  m->sigma = 5;
  QoUtListAddEntry(m, od->biases, e);
  rec = Open(f, "KelmBias");
  b = Blk<QoTUiODFaBia>(rec);
  b->biases.current = 1;
  QoUiODFaBiaSelect(b);
  EXPECT_EQ(b->measType.items[size_t(b->measType.selected)].text, "Unknown (77)");
  b->sigma.value = 6;
  // Stores the changed sigma. The code must come from the entry and not from an item of the fixed
  // list, or 77 would be lost.
  QoUiODFaBiaApply(b);
  Close(f, "KelmBias", rec);
  Reload(f);
  od = Ext<QoTODFacility>(f);
  ASSERT_EQ(QoUtListNumEntries(od->biases, e), 1);
  m = static_cast<QoTODBias*>(QoUtListGetNthEntry(1, od->biases, e));
  EXPECT_EQ(m->measType, 77);
  EXPECT_EQ(m->sigma, 6);
}

TEST_F(OdPages, DelayInTimeAndFeetOnFacilityAndSatellite) {
  const std::string f = Make("Facility", "f1"), s = Make("Satellite", "s1");
  const double c = 299792458.0;
  for (const std::string& path : {f, s}) {
    const double thirty = 30;
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SetDelay", reinterpret_cast<QoWord>(&thirty), e);
    ExecFirst(path.c_str(), QO_LOCAL, "SetDelayFlag", 1, e);
    Units()->distUnit = 4;
    QoTUiPageRec* rec = Open(path, "KelmDelay");
    auto* b = Blk<QoTUiODDly>(rec);
    EXPECT_EQ(b->delay.fixedUnit, 3) << path;
    b->mode.value = 1;
    QoUiODDlyMode(b);
    EXPECT_NEAR(b->delay.value, 30 / c, 1e-20);
    EXPECT_EQ(QoUiEditFormat(b->delay).substr(0, 7), "1.00069") << QoUiEditFormat(b->delay);
    b->mode.value = 0;
    QoUiODDlyMode(b);
    EXPECT_NEAR(b->delay.value, 30, 1e-9);
    // the flag cleared still writes the delay
    b->use.value = 0;
    QoUiODDlyUse(b);
    EXPECT_EQ(b->delay.state.disabled, 1);
    b->delay.value = 45;
    Apply(path, "KelmDelay", rec);
    Close(path, "KelmDelay", rec);
    EXPECT_EQ(*reinterpret_cast<const double*>(ExecFirst(path.c_str(), QO_LOCAL, "GetDelay", 0, e)),
              45);
    EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "GetDelayFlag", 0, e), 0);
    // a Feet scenario shows feet and an unchanged apply stores the metres
    Units()->distUnit = 0;
    const double stored = 30;
    ExecFirst(path.c_str(), QO_LOCAL, "SetDelay", reinterpret_cast<QoWord>(&stored), e);
    rec = Open(path, "KelmDelay");
    b = Blk<QoTUiODDly>(rec);
    EXPECT_EQ(b->delay.fixedUnit, 0);
    EXPECT_NEAR(std::stod(QoUiEditFormat(b->delay)), 98.425, 1e-3) << QoUiEditFormat(b->delay);
    Apply(path, "KelmDelay", rec);
    Close(path, "KelmDelay", rec);
    Units()->distUnit = 4;
    Reload(path);
    EXPECT_EQ(*reinterpret_cast<const double*>(ExecFirst(path.c_str(), QO_LOCAL, "GetDelay", 0, e)),
              30)
        << path;
  }
  EXPECT_EQ(pagekit::Help(f, "UiHelpKelmDelay"), "<kelm>Defining_the_Transponder_Delay");
  EXPECT_EQ(pagekit::Help(s, "UiHelpKelmDelay"),
            "<kelm>Defining_the_Satellite_s_Transponder_Delay");
}

// ---- the satellite's pages
class OdVePages : public OdPages {
 protected:
  std::string sat;
  QoTODVehicle* od = nullptr;
  // Gives the satellite a complete state: 7000 km from the centre on the x axis, 7.5 km/s along y,
  // 2 m^2 and 1000 kg. The epoch equals the start, so the question about steps does not come up
  // unless a test moves the epoch.
  void SetUp() override {
    OdPages::SetUp();
    sat = Make("Satellite", "s1");
    od = Ext<QoTODVehicle>(sat);
    ASSERT_TRUE(od && od->vehicle);
    QoODSetText(od->state.epoch, odtest::kEpoch);
    QoODSetText(od->state.start, odtest::kEpoch);
    QoODSetText(od->state.stop, "2 Jul 2007 12:00:00.00");
    od->state.step = 60;
    od->state.x = 7000e3, od->state.vy = 7.5e3;
    od->state.area = 2, od->state.mass = 1000, od->state.cd = 2.2, od->state.cr = 1.3;
    od->state.useDrag = od->state.useSRP = 1;
    od->state.maxDegree = 8;
    QoErr e = 0;
    // Made only when the satellite has none. The mass agrees with the one in the state.
    if (!od->vehicle->massProps) od->vehicle->massProps = QoMMemNew<QoTVeMassProps>(e);
    od->vehicle->massProps->mass = 1000;
  }
  // The satellite's Orbit page block the sub-panel is sent, and the record it keeps there.
  QoTUiVeOrb orb;
  // The same page block goes with every sub-panel message of a test, so what Init leaves in it is
  // there for Set, Apply and Free.
  QoWord Orb() { return reinterpret_cast<QoWord>(&orb); }
  // Null both before Init, when there is no form, and after Free, when the form has lost its
  // record.
  QoTUiODOrbPage* KelmOf() {
    return orb.form ? static_cast<QoTUiODOrbPage*>(orb.form->propRecord) : nullptr;
  }
  // The sub-panel made and set on the orbit page, the satellite on KELM or not.
  QoTUiODOrbPage* SubPanel(bool onKelm) {
    QoErr e = 0;
    // The propagator gets a duplicate of the state, so its element and the one in the extension
    // can change independently.
    if (onKelm) QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
    orb.path = sat;
    orb.isCurrent = onKelm;
    orb.step.value = 60;
    orb.stop.value = 86400;
    // Init has to come before Set: it builds the form and the sub-panel's record, which Set then
    // fills and shows.
    Send(sat, "Init", "Kelm", Orb(), &e);
    EXPECT_EQ(e, 0u);
    Send(sat, "Set", "Kelm", Orb());
    return KelmOf();
  }
  QoTUiODOrbPage* KelmPage() { return SubPanel(true); }
  // What the orbit page does when it closes: the sub-panel's free, then the form's.
  void FreeSubPanel() {
    // Two owners in a fixed order: Free releases the sub-panel's record and clears it from the
    // form, then the form itself is freed. Clearing the pointer lets a test open another sub-panel
    // with the same block.
    Send(sat, "Free", "Kelm", Orb());
    EXPECT_EQ(KelmOf(), nullptr);
    QoUiVeOrbStateFormFree(orb.form);
    orb.form = nullptr;
  }
};

TEST_F(OdVePages, SubPanelApplyVerifyAndTheStepWarning) {
  QoTUiODOrbPage* page = KelmPage();
  ASSERT_TRUE(page->form && page->form->frc);
  EXPECT_EQ(page->form->frc->maxDegree, 8);
  // The ratio is area over mass, here 2 / 1000 = 0.002.
  EXPECT_NEAR(page->form->frc->ratio, page->form->frc->area / page->form->frc->mass, 1e-15);
  // without ephemeris the unchanged element is returned; with it, nothing
  auto applied = [&] {
    // Apply returns either a new element that belongs to the caller or null when nothing has
    // changed. The test needs only the answer and deletes the element at once.
    auto* n = reinterpret_cast<QoTODState*>(Send(sat, "Apply", "Kelm", Orb()));
    const bool got = n != nullptr;
    QoErr e = 0;
    if (n) QoVeODStateDelete(n, e);
    return got;
  };
  EXPECT_TRUE(applied());
  QoTVePath& p = od->vehicle->path;
  QoErr e = 0;
  // One point at time 0 is enough for the path to count as having an ephemeris. The arrays hold
  // one time and three components each for position and velocity.
  auto* t = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  auto* x = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
  auto* v = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
  t[0] = 0, x[0] = 7000e3, x[1] = x[2] = 0, v[0] = v[2] = 0, v[1] = 7.5e3;
  QoVePathInstallEphem(&p, 1, t, x, v, e);
  // the current element becomes the one the page describes
  QoTODState* same = QoUiODKelmElement(page);
  // The contents of the current element are freed before the copy replaces them, while the
  // structure stays in place because the path points at it. The temporary element is deleted
  // afterwards.
  QoVeODStateFree(static_cast<QoTODState*>(p.propData));
  QoVeODStateCopy(same, static_cast<QoTODState*>(p.propData));
  QoVeODStateDelete(same, e);
  // Emptied so that the next checks see just the messages of the Apply that follows.
  odtest::Messages().clear();
  EXPECT_FALSE(applied());
  EXPECT_FALSE(Said("Orbit determination engine"));
  // One changed coefficient is enough to make the element differ from the current one, since
  // radiation pressure is in use.
  page->form->frc->cp = 1.9;  // radiation pressure on: a new element
  EXPECT_TRUE(applied());
  EXPECT_TRUE(Said("Orbit determination engine"));
  // the mass and the database files
  page->form->frc->mass = 0.0005;
  const QoTUiMsgLines* m =
      reinterpret_cast<const QoTUiMsgLines*>(Send(sat, "Verify", "Kelm", Orb()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"Satellite mass is not valid"}));
  page->form->frc->mass = 1000;
  QoTODScenario* sc = Sc();
  // In the order in which the check goes through the files.
  const struct {
    char** file;
    const char* first;
  } files[] = {{&sc->fluxFile, "The Flux, Polar Motion, and UT1 File is not valid:"},
               {&sc->ephemFile, "The JPL Planetary Ephemeris File is not valid:"},
               {&sc->geoFile, "The Geopotential Model File is not valid:"}};
  for (const auto& fl : files) QoODSetText(*fl.file, root + "/missing");
  // a hyperbolic state passes the orbit check; the first unusable file is named
  page->form->state.vy = 20e3;
  // At 7000 km the escape speed is about 10.7 km/s, so 20 km/s is well beyond it. Each round
  // expects the first file that is still missing and then provides it, which moves the check on to
  // the next.
  for (const auto& fl : files) {
    m = reinterpret_cast<const QoTUiMsgLines*>(Send(sat, "Verify", "Kelm", Orb()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lines, (std::vector<std::string>{
                            fl.first, "See the Scenario-KELM Properties-Database tab."}));
    const std::string ok = root + "/ok.dat";
    apptest::WriteFile(ok, "x");
    QoODSetText(*fl.file, ok);
  }
  EXPECT_EQ(Send(sat, "Verify", "Kelm", Orb()), 0u);
  // the step warning: 9000 steps before the start against a span of 899 and 900 steps
  const struct {
    // Both lengths count in steps of 60 s, so 9000 steps put the epoch 540000 s before the start.
    // The case with 8000.5 steps asks nothing, although its span is by far the shortest.
    double epochSteps, spanSteps;
    bool asks;
  } steps[] = {{9000, 899, true}, {9000, 900, false}, {8000.5, 10, false}};
  for (const auto& c : steps) {
    orb.step.value = 60;  // the orbit page's times, which the sub-panel reads
    orb.start.value = 0;
    orb.stop.value = c.spanSteps * 60;
    QoODSetText(page->form->state.epoch, QoODEpSecToUtcg(-c.epochSteps * 60));
    OdPgTheBoxes().asked.clear();
    // Cancel is queued for the question. If it is asked, Apply must return nothing, and if it is
    // not, the answer stays unused and an element comes back.
    OdPgTheBoxes().answers = {false};
    const bool got = applied();
    EXPECT_EQ(OdPgTheBoxes().asked.size(), c.asks ? 1u : 0u) << c.epochSteps << " " << c.spanSteps;
    EXPECT_EQ(got, !c.asks);
  }
  FreeSubPanel();
}

// The Orbit page's shared rows show the element's state in its display system, and what is
// typed there goes into the new element (in the body's Fixed system).
TEST_F(OdVePages, OrbitPageRowsShowAndTakeTheElementState) {
  // The element belongs to the caller, who has to delete it.
  auto applyNew = [&]() -> QoTODState* {
    return reinterpret_cast<QoTODState*>(Send(sat, "Apply", "Kelm", Orb()));
  };
  // The choice stores an index into its items. The code of the system is the value of that item.
  auto chosen = [](const QoTUiChoice& c) { return c.items.at(size_t(c.selected)).value; };
  QoErr e = 0;
  for (const int32_t system : {0, 1}) {  // Fixed, J2000
    od->state.displaySys.code = system;
    od->state.displayElemType = 0;
    // Leaves the position on the x axis and the velocity on the y axis of the Fixed system, so
    // that the expected rows are known.
    od->state.y = od->state.z = od->state.vx = od->state.vz = 0;
    KelmPage();
    ASSERT_NE(orb.form, nullptr);
    QoTUiOrbStateForm& f = *orb.form;
    EXPECT_EQ(chosen(f.coordSystem), system);
    double epoch = 0;
    ASSERT_TRUE(QoODUtcgToEpSec(odtest::kEpoch, epoch));
    EXPECT_NEAR(f.epoch.value, epoch, 1e-6);
    // The length is the same in both systems, so this check needs no rotation.
    const double r = std::sqrt(f.row[0].value * f.row[0].value + f.row[1].value * f.row[1].value +
                               f.row[2].value * f.row[2].value);
    EXPECT_NEAR(r, 7000e3, 1e-3);
    if (system == 0) {
      EXPECT_NEAR(f.row[0].value, 7000e3, 1e-6);
      EXPECT_NEAR(f.row[4].value, 7.5e3, 1e-9);
    } else {
      EXPECT_GT(std::fabs(f.row[1].value), 1e3) << "the J2000 rows are the Fixed state turned";
    }
    // a typed height of 100 km more along the same direction reaches the element
    for (int32_t i = 0; i < 3; ++i) f.row[i].value *= 7100.0 / 7000.0;
    // All three components were scaled alike, so the direction is unchanged in either system. In
    // the Fixed system the result must lie on the x axis again, at 7100 km.
    QoTODState* n = applyNew();
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(std::sqrt(n->x * n->x + n->y * n->y + n->z * n->z), 7100e3, 1e-3);
    EXPECT_NEAR(n->x, 7100e3, 1e-3) << "the element is in the Fixed system";
    EXPECT_NEAR(n->y, 0, 1e-3);
    // The element is stored in the Fixed system but remembers the system in which it is displayed.
    EXPECT_EQ(n->displaySys.code, system);
    QoVeODStateDelete(n, e);
    // Freed inside the loop, because the next round builds a new form in the same block.
    FreeSubPanel();
  }
}

TEST_F(OdVePages, SubPanelOfANewKelmSatelliteStartsFromDefaults) {
  QoTUiODOrbPage* page = SubPanel(false);  // the satellite is not on KELM
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->form->frc, nullptr);
  // A mass of 0.0005 is refused elsewhere in these tests, so the default has to be large enough to
  // be accepted.
  EXPECT_GE(page->form->frc->mass, 0.001);
  EXPECT_EQ(page->form->frc->area, 1.0);
  // The name of the page that the sub-panel's extra button opens. The force model test opens it by
  // the same name.
  EXPECT_EQ(page->form->extra.page, "KELM Force Model");
  // Leaving the propagator drops the force model but not the record, which is still there to be
  // freed.
  Send(sat, "Unset", "Kelm", Orb());
  EXPECT_EQ(page->form->frc, nullptr);
  FreeSubPanel();
}

TEST_F(OdVePages, ForceModelPageComputedQuantityAndEstimates) {
  QoTUiODOrbPage* page = KelmPage();
  // The sub-panel is passed as the argument because this page edits the sub-panel's force model
  // and not the satellite's.
  QoTUiPageRec* rec = Open(sat, "Kelm Force Model", reinterpret_cast<QoWord>(page));
  auto* b = Blk<QoTUiODVeFrc>(rec);
  // Of area, mass and ratio one is always derived from the other two: 0 is the area, 1 the mass
  // and 2 the ratio. The derived one has its keep box turned off.
  EXPECT_EQ(b->computed, 1);  // mass at opening
  EXPECT_EQ(b->keepMass.state.disabled, 1);
  b->area.value = 4;
  QoUiODVeFrcValue(b);
  // With the ratio at 0.002 an area of 4 gives a mass of 2000.
  EXPECT_NEAR(b->mass.value, 4 / b->ratio.value, 1e-9);
  // each quantity recomputed from the other two
  const struct {
    // A pointer to the box, so that one loop can clear each of the three in turn.
    QoTUiCheck QoTUiODVeFrc::*box;
    int32_t computed;
  } picks[] = {
      {&QoTUiODVeFrc::keepArea, 0}, {&QoTUiODVeFrc::keepRatio, 2}, {&QoTUiODVeFrc::keepMass, 1}};
  for (const auto& pk : picks) {
    (b->*pk.box).value = 0;
    // Clearing a keep box makes that quantity the derived one.
    QoUiODVeFrcKeep(b);
    EXPECT_EQ(b->computed, pk.computed);
    // Changes an input so that there is something to recompute. When the mass itself is derived it
    // is left alone.
    b->mass.value += pk.computed == 1 ? 0 : 10;
    QoUiODVeFrcValue(b);
    // The tolerance is relative, as the area changes from case to case.
    EXPECT_NEAR(b->area.value, b->ratio.value * b->mass.value, 1e-9 * b->area.value);
  }
  // estimate Cd over sigma 0 proposes 0.5; a sigma typed back to 0 stores estimate off
  b->cdSigma.value = 0;
  b->estCd.value = 1;
  // Estimating with a sigma of 0 would hold the coefficient fixed, so ticking the box proposes a
  // usable value.
  QoUiODVeFrcEstCd(b);
  EXPECT_EQ(b->cdSigma.value, 0.5);
  b->useDrag.value = 0;
  // Without drag there is nothing to estimate, and the sigma is turned off. Drag is switched on
  // again below, so that the stored result depends on the sigma alone.
  QoUiODVeFrcDrag(b);
  EXPECT_EQ(b->cdSigma.state.disabled, 1);
  b->useDrag.value = 1;
  QoUiODVeFrcDrag(b);
  b->cdSigma.value = 0;
  QoTUiStandaloneArg arg{0, 0, b};
  // Applied through the block, as a page opened on its own. The result goes into the sub-panel's
  // force model and reaches the satellite only when the orbit page is applied.
  Send(sat, "Apply", "Kelm Force Model", reinterpret_cast<QoWord>(&arg));
  EXPECT_EQ(page->form->frc->estCd, 0);
  Close(sat, "Kelm Force Model", rec);
  FreeSubPanel();
}

TEST_F(OdVePages, StateEphemerisAndCovariancePages) {
  od->trackingId = 5000001;
  QoTUiPageRec* rec = Open(sat, "KelmState");
  auto* b = Blk<QoTUiODVeSta>(rec);
  // Tries both edges: 5000000 and 9999999 are accepted and 4999999 is not. The last entry stays in
  // the field, which is why Apply stores 5000000.
  EXPECT_FALSE(QoUiEditParse(b->trackingId, "4999999").empty());
  EXPECT_TRUE(QoUiEditParse(b->trackingId, "9999999").empty());
  EXPECT_TRUE(QoUiEditParse(b->trackingId, "5000000").empty());
  b->start.value = 100, b->stop.value = 7300;
  // The page carries a force model of its own in its orbit form. Its drag estimate is expected in
  // the satellite's estDrag and dragSigma.
  b->orbit.form->frc->estCd = 1, b->orbit.form->frc->cdSigma = 0.3;
  // another propagator: the question, and on Cancel the fields stay written, the propagator too
  QoErr pe = 0;
  QoVePathSetProp(&od->vehicle->path, 2, "TwoBody", nullptr, 0, pe);
  ASSERT_NE(od->vehicle->path.propName, nullptr);
  // Copied into a string, because the path's own text may be replaced by Apply.
  const std::string before = od->vehicle->path.propName;
  ASSERT_NE(before, "KELM");
  // Cancel, for the question whether to change the propagator.
  OdPgTheBoxes().answers = {false};
  Apply(sat, "KelmState", rec);
  ASSERT_EQ(OdPgTheBoxes().asked.size(), 1u);
  EXPECT_EQ(OdPgTheBoxes().asked[0][1], "change the propagator from " + before + " to KELM");
  EXPECT_EQ(od->trackingId, 5000000);
  // Cancelling concerns the propagator only. The page's own fields have been written by then.
  EXPECT_EQ(od->odStop, 7300);
  EXPECT_EQ(od->estDrag, 1);
  EXPECT_EQ(std::string(od->vehicle->path.propName), before);
  Close(sat, "KelmState", rec);
  // the Ephemeris page switches to KELM without asking
  rec = Open(sat, "KelmEphemeris");
  auto* eb = Blk<QoTUiODVeEph>(rec);
  eb->generate.value = 1;
  eb->step.value = 30;
  // Still holds the question of the State page, so it is emptied before the next Apply.
  OdPgTheBoxes().asked.clear();
  Apply(sat, "KelmEphemeris", rec);
  Close(sat, "KelmEphemeris", rec);
  EXPECT_TRUE(OdPgTheBoxes().asked.empty());
  EXPECT_STREQ(od->vehicle->path.propName, "KELM");
  // Covariance: "Set to A Priori" greyed without an a priori state, the defaults 1e14
  rec = Open(sat, "KelmCovariance");
  auto* cb = Blk<QoTUiODVeCov>(rec);
  // A satellite without an a priori state has nothing to copy from, while the defaults can be set
  // at any time.
  EXPECT_EQ(cb->apriori.state.disabled, 1);
  EXPECT_EQ(cb->defaults.state.disabled, 0);
  // The entries are the upper triangle row by row. The first row takes 0 to 5, so 6 is the first
  // diagonal element of the second row and a variance, while 1 is a covariance.
  EXPECT_EQ(cb->entries[6].label, "Variance");
  EXPECT_EQ(cb->entries[1].label, "Covariance");
  QoUiODVeCovDefaults(cb);
  // Called although its button is off, to show that the handler itself refuses with a message and
  // leaves the defaults in place.
  QoUiODVeCovApriori(cb);
  ASSERT_EQ(OdPgTheBoxes().shown.size(), 1u);
  EXPECT_EQ(OdPgTheBoxes().shown[0],
            (std::vector<std::string>{"There are no a priori", "covariance values!"}));
  cb->entries[1].value = 5;
  Apply(sat, "KelmCovariance", rec);
  Close(sat, "KelmCovariance", rec);
  QoErr e = 0;
  // No page record at all gives error 4000 instead of a crash.
  Send(sat, "Apply", "KelmCovariance", 0, &e);
  EXPECT_EQ(e, 4000u);
  Reload(sat);
  od = Ext<QoTODVehicle>(sat);
  EXPECT_EQ(od->trackingId, 5000000);
  EXPECT_EQ(od->genEphem, 1);
  // The step typed on the Ephemeris page ends up in the satellite's state.
  EXPECT_EQ(od->state.step, 30);
  EXPECT_EQ(od->estDrag, 1);
  EXPECT_NEAR(od->dragSigma, 0.3, 1e-12);
  EXPECT_NEAR(od->cov[0], 1e14, 1e2);
  EXPECT_NEAR(od->cov[1], 5, 1e-9);
  EXPECT_NEAR(od->cov[20], 1e14, 1e2);
}

// Squared and per-time quantities shown in the scenario's units and typed back in them:
// the covariance in km-based units, the force model's area in square metres or square feet.
TEST_F(OdVePages, CovarianceAndAreaInTheShownUnits) {
  QoTUiPageRec* rec = Open(sat, "KelmCovariance");
  auto* cb = Blk<QoTUiODVeCov>(rec);
  ASSERT_NE(cb->units, nullptr);
  const struct {
    // The internal values are in metres and the shown ones in kilometres, so squared quantities
    // differ by a factor of 1e6: 4e6 m^2 shows as 4.
    int32_t entry;    // upper-triangle index: 0 X-X, 3 X-VX, 18 VX-VX
    double internal;  // m^2, m^2/s, m^2/s^2
    double shown;     // km^2, km^2/s, km^2/s^2
  } rows[] = {{0, 4e6, 4.0}, {3, 2.5e6, 2.5}, {18, 9e6, 9.0}};
  for (const auto& r : rows) {
    QoTUiEdit& f = cb->entries[r.entry];
    f.value = r.internal;
    EXPECT_NEAR(std::stod(QoUiEditFormat(f)), r.shown, 1e-9 * r.shown)
        << f.name << ": " << QoUiEditFormat(f);
    // The way back uses the same factor: a typed 7 is stored as 7e6.
    EXPECT_TRUE(QoUiEditParse(f, "7").empty()) << f.name;
    EXPECT_NEAR(f.value, 7e6, 1e-3) << f.name;
  }
  // a variance below its lower bound is refused in the shown unit
  const std::vector<std::string> refusal = QoUiEditParse(cb->entries[0], "-1");
  // Two lines, of which the first names the field. The refused -1 leaves 7e6 in place, and Apply
  // stores that.
  ASSERT_EQ(refusal.size(), 2u);
  EXPECT_EQ(refusal[0], "Variance X:");
  Apply(sat, "KelmCovariance", rec);
  Close(sat, "KelmCovariance", rec);
  EXPECT_NEAR(od->cov[0], 7e6, 1e-3);
  EXPECT_NEAR(od->cov[18], 7e6, 1e-3);
  // an acceleration in km/s^2
  rec = Open(sat, "KelmAccel");
  auto* ab = Blk<QoTUiODVeAcc>(rec);
  // An acceleration is not squared, so the factor is 1000: 3e-9 m/s^2 shows as 3e-12 km/s^2.
  ab->radial.value = 3e-9;
  EXPECT_NEAR(std::stod(QoUiEditFormat(ab->radial)), 3e-12, 1e-18) << QoUiEditFormat(ab->radial);
  EXPECT_TRUE(QoUiEditParse(ab->radial, "2e-12").empty());
  EXPECT_NEAR(ab->radial.value, 2e-9, 1e-15);
  Close(sat, "KelmAccel", rec);

  // the area: square metres with kilometres, square feet with feet
  for (const int32_t dist : {4, 0}) {
    // Changed before the sub-panel and the page are made, so that both open in this unit.
    Units()->distUnit = dist;
    QoTUiODOrbPage* page = KelmPage();
    QoTUiPageRec* fr = Open(sat, "Kelm Force Model", reinterpret_cast<QoWord>(page));
    auto* b = Blk<QoTUiODVeFrc>(fr);
    b->area.value = 2.0;
    // A foot is 0.3048 m, so 2 m^2 is about 21.528 square feet.
    const double shown = dist == 0 ? 2.0 / (0.3048 * 0.3048) : 2.0;
    EXPECT_NEAR(std::stod(QoUiEditFormat(b->area)), shown, 1e-5) << QoUiEditFormat(b->area);
    EXPECT_TRUE(QoUiEditParse(b->area, "10.763910").empty());
    // 10.763910 square feet make 1 m^2. In a kilometre scenario the same entry is already in
    // square metres and stays as typed.
    EXPECT_NEAR(b->area.value, dist == 0 ? 1.0 : 10.76391, 1e-6);
    Close(sat, "Kelm Force Model", fr);
    FreeSubPanel();
  }
  // Restores the shared unit that the last round left at feet.
  Units()->distUnit = 4;
}

TEST_F(OdVePages, AccelRowsDefaultsVerifyAndTheSortedApply) {
  // two entries read from the satellite's file, estimated with their sigmas
  QoErr e = 0;
  // The list gets the comparison that orders the entries.
  od->accels = QoUtListCreate(QoVeODAccelFree, QoVeODAccelCompare, 4, e);
  // The later start is added first, so that the order seen afterwards is due to sorting and not to
  // insertion.
  for (double start : {7200.0, 3600.0}) {
    auto* a = QoMMemNew<QoTODAccel>(e);
    *a = QoTODAccel{1, {1e-9, 2e-9, 3e-9}, {1e-10, 2e-10, 3e-10}, 4, 1, start, start + 600};
    QoUtListAddEntry(a, od->accels, e);
  }
  // Sends the entries through the saved text, so that their flags and sigmas really come from a
  // file.
  Reload(sat);
  QoTUiPageRec* rec = Open(sat, "KelmAccel");
  auto* b = Blk<QoTUiODVeAcc>(rec);
  ASSERT_EQ(b->rows.rows.size(), 2u);
  // No row is selected when the page opens, so its fields are off.
  EXPECT_EQ(b->start.state.disabled, 1);
  EXPECT_EQ(b->stop.value, 14400);
  // an added entry holds the defaults its fields show
  QoUiODVeAccAdd(b);
  ASSERT_EQ(b->rows.rows.size(), 3u);
  EXPECT_EQ(b->rows.rows[2].columns[0], "3");
  EXPECT_EQ(b->entries[2].stop, 14400);
  EXPECT_EQ(b->entries[2].alongTrackId, 3);
  // A new entry is unbounded, although its stop already holds the 14400 that the field shows.
  EXPECT_EQ(b->entries[2].hasTimes, 0);
  // the verify checks only time-bounded entries, the edited one by its fields
  const std::vector<std::string> bad = {"Invalid start/stop times",
                                        "Start time is greater than stop time"};
  // A window of 500 to 100 is refused only when the entry is bounded by time. Without the bound
  // the same numbers are ignored.
  const struct {
    int32_t bounded;
    double start, stop;
    bool refused;
  } cases[] = {{0, 500, 100, false}, {1, 500, 100, true}, {1, 100, 500, false}};
  for (const auto& c : cases) {
    b->timeBounded.value = c.bounded;
    // Switches the start and stop fields on or off to match the tick.
    QoUiODVeAccBounded(b);
    EXPECT_EQ(b->start.state.disabled, c.bounded ? 0 : 1);
    b->start.value = c.start, b->stop.value = c.stop;
    OdPgTheBoxes().shown.clear();
    // Leaving the stop field shows the refusal in a box at once, and Verify below gives the same
    // lines again without one.
    QoUiODVeAccStop(b);
    EXPECT_EQ(OdPgTheBoxes().shown.size(), c.refused ? 1u : 0u);
    const QoTUiMsgLines* m = QoUiODVeAccVerify(b);
    EXPECT_EQ(m ? m->lines : std::vector<std::string>{},
              c.refused ? bad : std::vector<std::string>{})
        << c.bounded;
  }
  // another row's reversed window is refused too
  b->entries[0].stop = b->entries[0].start - 1;
  // Refused although the row being edited is in order, so the check covers all rows and not just
  // the shown one.
  EXPECT_NE(QoUiODVeAccVerify(b), nullptr);
  // Put right again, because the page is about to be applied.
  b->entries[0].stop = b->entries[0].start + 600;
  // the edited third row: a window at 0 s sorts before the two read from the file
  b->radial.value = 5e-9;
  b->timeBounded.value = 1;
  b->start.value = 0, b->stop.value = 60;
  // Takes the fields into the edited entry, sorts the entries by start and writes them to the
  // satellite.
  Apply(sat, "KelmAccel", rec);
  ASSERT_EQ(QoUtListNumEntries(od->accels, e), 3);
  const double starts[3] = {0, 3600, 7200};
  for (int32_t i = 0; i < 3; ++i) {
    auto* a = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(i + 1, od->accels, e));
    EXPECT_EQ(a->start, starts[i]) << i;
    // The page's own entries are sorted like the stored list, so a row number means the same entry
    // in both.
    EXPECT_EQ(b->entries[size_t(i)].start, starts[i]) << i;
  }
  // The edited entry was row 3 and is now first, and the selection went with it.
  EXPECT_EQ(b->current, 1);
  EXPECT_EQ(b->rows.rows[0].selected, 1);
  EXPECT_EQ(b->radial.value, 5e-9);
  // deleting the middle row relabels; with no row selected every field is off
  b->rows.current = 2;
  QoUiODVeAccSelect(b);
  // Removes the entry starting at 3600, which leaves those at 0 and 7200.
  QoUiODVeAccDelete(b);
  ASSERT_EQ(b->rows.rows.size(), 2u);
  EXPECT_EQ(b->rows.rows[1].columns[0], "2");
  // After a deletion no row is selected here, so the fields go off. The observation rows differ in
  // this and select a neighbour.
  EXPECT_EQ(b->radial.state.disabled, 1);
  EXPECT_EQ(b->remove.state.disabled, 1);
  // selecting and applying again keeps the file's estimate flags and sigmas
  for (int32_t pass = 0; pass < 2; ++pass) {
    // Selecting loads the entry into the fields and Apply writes it back. The page does not show
    // the estimate flag or sigmas being changed, so they must come through both rounds untouched.
    b->rows.current = 2;
    QoUiODVeAccSelect(b);
    Apply(sat, "KelmAccel", rec);
  }
  Close(sat, "KelmAccel", rec);
  Reload(sat);
  od = Ext<QoTODVehicle>(sat);
  ASSERT_EQ(QoUtListNumEntries(od->accels, e), 2);
  // The second entry is the one that began in the file with a start of 7200.
  auto* last = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(2, od->accels, e));
  EXPECT_EQ(last->estimate, 1);
  EXPECT_EQ(last->alongTrackId, 4);
  EXPECT_NEAR(last->sigmas[2], 3e-10, 1e-22);
  EXPECT_NEAR(last->start, 7200, 1e-3);
  auto* first = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(1, od->accels, e));
  EXPECT_NEAR(first->values[0], 5e-9, 1e-21);
  // The entry added on the page was never marked as estimated, unlike those from the file.
  EXPECT_EQ(first->estimate, 0);
}

TEST_F(OdPages, ObservationSigmaAndEditRows) {
  const std::string s1 = Make("Satellite", "s1"), s2 = Make("Satellite", "s2"),
                    f1 = Make("Facility", "f1");
  // A non-zero tracking ID is what gets an object listed on the page.
  Ext<QoTODVehicle>(s1)->trackingId = 5000001;
  Ext<QoTODVehicle>(s2)->trackingId = 0;  // no tracking data: not listed
  Ext<QoTODFacility>(f1)->trackingId = 7;
  QoTUiPageRec* rec = Open(odtest::kSc, "KelmObservation Sigmas");
  auto* b = Blk<QoTUiODScRows>(rec);
  // "ALL" takes the first row and s1 the second. The facilities are listed the same way.
  ASSERT_EQ(b->vehicles.rows.size(), 2u);
  EXPECT_EQ(b->vehicles.rows[1].columns[0], "s1");
  EXPECT_EQ(b->facilities.rows.size(), 2u);
  // Without a row the value fields are off, but "ALL" is already selected in the list of vehicles.
  EXPECT_EQ(b->value1.state.disabled, 1);
  EXPECT_EQ(b->vehicles.rows[0].selected, 1);
  // a new row: Cartesian X-Position for ALL and ALL in the small-distance unit
  for (int32_t i = 0; i < 3; ++i) QoUiODScRowsAdd(b);
  EXPECT_EQ(b->rows.rows[2].columns[0], "3");
  EXPECT_EQ(b->measType.items[size_t(b->measType.selected)].text, "Cartesian X-Position");
  EXPECT_EQ(b->value1.dimension, QO_OD_DIM_SMALL_DISTANCE);
  EXPECT_EQ(b->value1.state.disabled, 0);
  // the unit by the type: an angle switches both fields, the value stays in radians
  // (a velocity type in metres per second in a kilometre scenario: 1.5 m/s shows 1.5)
  const struct {
    // Both value fields follow the dimension of the type. 1.5 rad must show as about 85.94
    // degrees, while a velocity and a plain number show 1.5 as it is.
    int32_t code, dim;
    double shownOfOneAndHalf;  // 0: not checked
  } units[] = {{13, QO_OD_DIM_ANGLE, 1.5 * 180 / M_PI},
               {4, QO_OD_DIM_VELOCITY, 1.5},
               {52, QO_OD_DIM_DOPPLER, 0},
               {8, QO_OD_DIM_NONE, 1.5}};
  for (const auto& u : units) {
    QoUiChoiceSetByValue(&b->measType, u.code);
    // Changes the dimension of the fields, not their contents.
    QoUiODScRowsMeasType(b);
    EXPECT_EQ(b->value1.dimension, u.dim) << u.code;
    EXPECT_EQ(b->value2.dimension, u.dim) << u.code;
    b->value2.value = 1.5;
    if (u.shownOfOneAndHalf != 0) {
      EXPECT_NEAR(std::stod(QoUiEditFormat(b->value2)), u.shownOfOneAndHalf, 1e-5)
          << u.code << ": " << QoUiEditFormat(b->value2);
    }
  }
  QoUiChoiceSetByValue(&b->measType, 13);
  QoUiODScRowsMeasType(b);
  b->value1.value = 1e-4, b->value2.value = 3e-4;
  // Moves the fields into the row's entry. Without this the values would be lost when another row
  // is selected.
  QoUiODScRowsValue(b);
  b->vehicles.current = 2;
  // Row 2 of the vehicles is s1, as "ALL" is row 1.
  QoUiODScRowsVehicle(b);
  // the middle row deleted: the last is relabelled "2" and shown
  b->rows.current = 2;
  // Leaves the third row for the second. What was entered for the third must now live in its
  // entry.
  QoUiODScRowsSelect(b);
  QoUiODScRowsDelete(b);
  ASSERT_EQ(b->rows.rows.size(), 2u);
  EXPECT_EQ(b->rows.rows[1].columns[0], "2");
  EXPECT_EQ(b->current, 2);
  EXPECT_EQ(b->rows.rows[1].selected, 1);
  // The values of the former third row, which moved up into the deleted row's place.
  EXPECT_EQ(b->value1.value, 1e-4);
  EXPECT_EQ(b->vehicles.rows[1].selected, 1);
  Apply(odtest::kSc, "KelmObservation Sigmas", rec);
  Close(odtest::kSc, "KelmObservation Sigmas", rec);
  Reload(odtest::kSc);
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(Sc()->sigmas, e), 2);
  auto* sg = static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(2, Sc()->sigmas, e));
  EXPECT_EQ(sg->measType, 13);
  EXPECT_STREQ(sg->vehicle, "s1");
  // The choice of every facility is stored as the text "ALL" and not as a null name.
  EXPECT_STREQ(sg->facility, "ALL");
  EXPECT_NEAR(sg->normalEq, 1e-4, 1e-12);
  EXPECT_NEAR(sg->dataEdit, 3e-4, 1e-12);

  // a stored name no longer in the scenario is kept, shown as missing, until another is picked
  QoODSetText(sg->vehicle, "gone");
  rec = Open(odtest::kSc, "KelmObservation Sigmas");
  b = Blk<QoTUiODScRows>(rec);
  b->rows.current = 2;
  QoUiODScRowsSelect(b);
  // Entries count from 0 and the current row from 1, so this is the selected row. Zero stands for
  // no listed vehicle, since "ALL" is 1.
  EXPECT_EQ(b->entries[1].vehicle, 0);
  EXPECT_EQ(b->vehicles.rows[1].selected, 0);
  EXPECT_NE(b->missing.text.find("gone"), std::string::npos);
  Apply(odtest::kSc, "KelmObservation Sigmas", rec);
  // Looked up again, because Apply may have rebuilt the list since the last lookup.
  sg = static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(2, Sc()->sigmas, e));
  EXPECT_STREQ(sg->vehicle, "gone");
  b->vehicles.current = 1;
  QoUiODScRowsVehicle(b);
  // Picking a listed vehicle, here "ALL", replaces the missing name and removes the notice.
  EXPECT_TRUE(b->missing.text.empty());
  // every row deleted: all off, "ALL" selected, no list kept
  for (int32_t i = 0; i < 2; ++i) QoUiODScRowsDelete(b);
  // Two deletions are enough without selecting in between, since each one leaves a remaining row
  // selected.
  EXPECT_TRUE(b->rows.rows.empty());
  for (const QoTUiWidgetState* st : {&b->value1.state, &b->measType.state, &b->vehicles.state,
                                     &b->remove.state, &b->report.state})
    EXPECT_EQ(st->disabled, 1);
  EXPECT_EQ(b->facilities.rows[0].selected, 1);
  // With no rows left the scenario's list becomes null, unlike the facility's biases, which keep
  // an empty list.
  Apply(odtest::kSc, "KelmObservation Sigmas", rec);
  Close(odtest::kSc, "KelmObservation Sigmas", rec);
  EXPECT_EQ(Sc()->sigmas, nullptr);

  // Edit Tracking Data, opened by the Tracking Data page's button: all types over 14400 s
  QoTUiODTrk* trk = QoUiODTrkNew(odtest::kSc, Sc());
  ASSERT_NE(trk, nullptr);
  // The button carries the page name under which the page is opened below.
  EXPECT_EQ(trk->editTrk.page, "KelmEdit Trk Data");
  QoUiODTrkFree(trk);
  rec = Open(odtest::kSc, "KelmEdit Trk Data");
  b = Blk<QoTUiODScRows>(rec);
  EXPECT_EQ(b->measType.items.size(), 37u);
  // The default window ends at 14400 s, four hours after the scenario epoch.
  EXPECT_EQ(b->value2.value, 14400);
  QoUiODScRowsAdd(b);
  EXPECT_EQ(b->measType.items[size_t(b->measType.selected)].text, "ALL");
  b->facilities.current = 2;
  // Row 2 of the facilities is f1, behind "ALL".
  QoUiODScRowsFacility(b);
  b->value1.value = 9000;  // a start after the stop is taken as entered
  QoUiODScRowsValue(b);
  QoTUiStandaloneArg arg{0, 0, b};
  // Opened by a button, this page is applied through its value block and not through the page
  // record.
  Send(odtest::kSc, "Apply", "KelmEdit Trk Data", reinterpret_cast<QoWord>(&arg));
  Close(odtest::kSc, "KelmEdit Trk Data", rec);
  Reload(odtest::kSc);
  ASSERT_EQ(QoUtListNumEntries(Sc()->edits, e), 1);
  auto* ed = static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(1, Sc()->edits, e));
  // Type 0 is the one shown as "ALL".
  EXPECT_EQ(ed->measType, 0);
  EXPECT_STREQ(ed->facility, "f1");
  EXPECT_NEAR(ed->start, 9000, 1e-3);
  EXPECT_NEAR(ed->stop, 14400, 1e-3);
}

// Adds up the sizes of the five method tables. Adding or removing a message in any of them changes
// the sum, so the number here has to be changed with it.
TEST_F(OdPages, KelmTablesHoldTheirEntries) {
  int32_t core = 0, tool = 0, trk = 0, forms = 0, rows = 0;
  QoScODMethods(&core);
  QoUiODToolMethods(&tool);
  QoUiODTrkMethods(&trk);
  QoUiODScMethods(&forms);
  QoUiODScRowsMethods(&rows);
  EXPECT_EQ(core + tool + trk + forms + rows, 68);
  // every page message reaches a handler of the scenario's table
  QoErr e = 0;
  for (const char* m :
       {"UiHelpKelmObservation Sigmas", "UiHelpKelmEdit Trk Data", "UiHelpKelmDatabase"}) {
    e = 0;
    // A help message answers with the address of its topic, so a zero would mean that no handler
    // was reached.
    EXPECT_NE(ExecFirst(odtest::kSc, QO_LOCAL, m, 0, e), 0u) << m;
  }
}

}  // namespace
