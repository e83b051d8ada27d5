// The sensor's pages: the az-el mask with what a failure says, the resolution thresholds and
// the detector pitch's microns, the Basic sheet's apply, the projection page's tree, track
// and references, IPCSensorProjection's bounds and the attributes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ObjPagesWorld.h"
#include "core/QoDbSubObj.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnFile.h"
#include "pages/objects/QoUiSn.h"
#include "units/QoUtUnits.h"

namespace {

using namespace objpages;

// A function-local static built on first use, so every instantiation of Record appends to the same
// list, in call order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> c;
  return c;
}
// The name is a template argument because a method entry holds only a plain function pointer; each
// instantiation is a separate function that logs its own name.
template <const char* N>
QoWord Record(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  Calls().push_back(N);
  return 0;
}
// Named arrays with static storage, since a string literal cannot be a template argument.
constexpr char kBusy[] = "SetBusy", kNotBusy[] = "SetNotBusy";

class SnPages : public World {
 protected:
  std::string sn;
  void SetUp() override {
    World::SetUp();
    sn = Make(kSat1 + "/Sensor/Sn1");
    // The log outlives each test's fixture, so it is emptied here to keep one test's calls out of
    // the next.
    Calls().clear();
  }
  // Looks the object up again on every call instead of keeping a pointer; an empty path means the
  // fixture's own sensor.
  QoTSensor* S(const std::string& p = "") {
    return reinterpret_cast<QoTSensor*>(Data(p.empty() ? sn : p));
  }
  std::string Good() {
    std::string f = root + "/plain.aem";
    apptest::WriteFile(f,
                       "NUMPOINTS 3\nBEGIN AzElMaskData\n0 5\n120 10\n240 15\nEND AzElMaskData\n");
    return f;
  }
  // Plays the user choosing a mask file and applying. The apply is expected to answer 0x2000B even
  // when the file is missing or is no mask, so callers tell success from failure by the sensor's
  // mask and the message boxes.
  void Mask(const std::string& file) {
    QoTUiPageRec* rec = Init(sn, "BasicAzElMask");
    auto* b = Block<QoTUiSnAzEl>(rec);
    b->source.selected = 1;
    // Assigning the field runs no handler, so the change callback is called by hand, here and
    // after the browse fields.
    b->source.change(b);
    b->browse.directory = std::filesystem::path(file).parent_path().string();
    b->browse.file = std::filesystem::path(file).filename().string();
    b->browse.change(b);
    EXPECT_EQ(Apply(sn, "BasicAzElMask", rec), 0x2000B);
    Free(sn, "BasicAzElMask", rec);
  }
};

TEST_F(SnPages, MaskNoneRemovesAndAFileThatCannotBeReadSaysSo) {
  // None on a sensor without a mask: nothing
  QoTUiPageRec* rec = Init(sn, "BasicAzElMask");
  auto* b = Block<QoTUiSnAzEl>(rec);
  EXPECT_EQ(b->file.text, "None");
  EXPECT_EQ(b->axis.selected, 2);  // +/- Z
  EXPECT_EQ(b->offset.state.shown, 0);
  EXPECT_EQ(b->browse.state.disabled, 1);
  EXPECT_EQ(Apply(sn, "BasicAzElMask", rec), 0);
  EXPECT_EQ(S()->mask, nullptr);
  Free(sn, "BasicAzElMask", rec);
  // a readable file masks it
  Mask(Good());
  ASSERT_NE(S()->mask, nullptr);
  ASSERT_NE(S()->mask->data, nullptr);
  EXPECT_EQ(S()->mask->use, 2);
  // reopened on its file; None removes the mask
  rec = Init(sn, "BasicAzElMask");
  b = Block<QoTUiSnAzEl>(rec);
  EXPECT_EQ(b->source.selected, 1);
  EXPECT_EQ(b->file.text, "plain.aem");
  EXPECT_EQ(b->browse.state.disabled, 0);
  // The source's change handler is not called this time, so the apply has to remove the mask from
  // the selection alone.
  b->source.selected = 0;
  EXPECT_EQ(Apply(sn, "BasicAzElMask", rec), 0x2000B);
  EXPECT_EQ(S()->mask, nullptr);
  Free(sn, "BasicAzElMask", rec);
  // a vanished file and no file chosen: the same box, the constraint and the mask gone
  const std::string gone = root + "/gone.aem";
  // "/None" splits into directory "/" and file "None", the text the page shows while no file is
  // chosen.
  for (const std::string& file : {gone, std::string("/None")}) {
    SCOPED_TRACE(file);
    boxes.clear();
    QoErr e = 0;
    // Put back on each pass, because the previous pass ended with the constraint removed; without
    // it the last check of the loop would prove nothing.
    QoUiObjSetConstraint(sn.c_str(), "SnAzElMask", nullptr, e);
    ASSERT_NE(Entry(sn, "SnAzElMask"), nullptr);
    Mask(file);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<std::string>{"No mask file has been specified.",
                                                  "Az-El mask constraint will be removed"}));
    EXPECT_EQ(S()->mask, nullptr);
    EXPECT_EQ(Entry(sn, "SnAzElMask"), nullptr);
  }
  // a file that opens but is no mask: said with its name
  apptest::WriteFile(root + "/junk.aem", "nothing of a mask here\n");
  boxes.clear();
  Mask(root + "/junk.aem");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0][0], "Unable to read mask file: " + root + "/junk.aem");
  EXPECT_EQ(S()->mask, nullptr);
}

TEST_F(SnPages, ResolutionThresholdsAndTheDetectorPitchInMicrons) {
  // The reference is held across all the applies below, so it relies on the sensor's data staying
  // where it is.
  QoTSnOptics& o = S()->optics;
  o.focalLength = 0.5;
  o.detectorPitch = 1e-5;
  // Each delta lies on one side of a threshold: a focal length moved by 2e-6 answers 0x20003, one
  // moved by 5e-7 only 2. The small edit is still stored, as the comparison after the apply
  // checks.
  struct Case {
    double QoTSnOptics::*field;
    double delta;
    int32_t mask;
  } cases[] = {
      {&QoTSnOptics::focalLength, 2e-6, 0x20003},   {&QoTSnOptics::focalLength, 5e-7, 2},
      {&QoTSnOptics::detectorPitch, 2e-8, 0x20003}, {&QoTSnOptics::detectorPitch, 5e-9, 2},
      {&QoTSnOptics::iqConstant, 2e-8, 0x20003},    {&QoTSnOptics::gsdCoef, 5e-9, 2},
  };
  // Each case opens the page on what the earlier ones stored: the focal length goes from 0.5 to
  // 0.500002, then to 0.5000025.
  for (const Case& c : cases) {
    QoTUiPageRec* rec = Init(sn, "BasicResolution");
    auto* b = Block<QoTUiSnRsln>(rec);
    EXPECT_EQ(Apply(sn, "BasicResolution", rec), 2) << "no edit";
    // Pairs the stored field with its edit on the page. Whatever is not one of the first three
    // falls through to gsdCoef, so a new field in the table needs its own branch here.
    QoTUiEdit* f = c.field == &QoTSnOptics::focalLength     ? &b->focalLength
                   : c.field == &QoTSnOptics::detectorPitch ? &b->detectorPitch
                   : c.field == &QoTSnOptics::iqConstant    ? &b->iqConstant
                                                            : &b->gsdCoef;
    f->value += c.delta;
    EXPECT_EQ(Apply(sn, "BasicResolution", rec), c.mask) << f->name << " + " << c.delta;
    EXPECT_DOUBLE_EQ(o.*c.field, f->value);
    Free(sn, "BasicResolution", rec);
  }
  // the pitch in microns whatever the small-distance unit; the focal length in the user's
  QoTList* set = QoUiObjUnitSet(sn.c_str());
  QoErr e = 0;
  // The former unit is remembered so that the last line of the test can restore it.
  const int32_t was = QoUtUnitsGetUnitInSet(18, set, e);
  QoUtUnitsSetUnitInSet(set, 18, 22, e);  // millimetres
  QoTUiPageRec* rec = Init(sn, "BasicResolution");
  auto* b = Block<QoTUiSnRsln>(rec);
  // After the cases above the pitch is 1.0025e-5, so 10.025 is expected; had it followed the
  // millimetre setting it would read 0.010025. The focal length does follow it, at 500.0025.
  EXPECT_NEAR(std::stod(QoUiEditFormat(b->detectorPitch)), o.detectorPitch * 1e6, 1e-6);
  EXPECT_NEAR(std::stod(QoUiEditFormat(b->focalLength)), o.focalLength * 1e3, 1e-6);
  EXPECT_EQ(b->iqConstant.state.shown, 0);  // without PYX_IQ_COEFF
  EXPECT_EQ(b->iqEq1[0].state.shown, 0);
  Free(sn, "BasicResolution", rec);
  QoUtUnitsSetUnitInSet(set, 18, was, e);
}

TEST_F(SnPages, TheBasicSheetApplyIsBusyAroundItsWork) {
  // Static, so the table stays valid for as long as the class may refer to it.
  static const QoTMethod rec[] = {{"SetBusy", Record<kBusy>, 0},
                                  {"SetNotBusy", Record<kNotBusy>, 0}};
  QoErr e = 0;
  // The recorders go on the Satellite class although the apply is sent to the sensor: the busy
  // calls are expected on the parent. The count must match the table's two entries.
  QoUtAddClassMethods("Satellite", rec, 2, e);
  ASSERT_EQ(e, 0u);
  Calls().clear();
  EXPECT_EQ(ExecFirst(sn.c_str(), QO_LOCAL, "UiApplySheetBasic", 0x2000B, e), 0);
  EXPECT_EQ(e, 0u);
  // Comparing the whole list fixes the order and also that each call is made once.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetBusy", "SetNotBusy"}));
}

TEST_F(SnPages, ProjectionTreeTrackAndReferences) {
  const std::string onFac = Make(kCanberra + "/Sensor/SnF");
  QoTUiPageRec* rec = Init(onFac, "GraphicsProjection");
  auto* f = Block<QoTUiSensProj>(rec);
  // a sensor of a place on the ground: no track, no altitudes
  EXPECT_EQ(f->track.value, 0);
  EXPECT_EQ(f->track.state.disabled, 1);
  EXPECT_EQ(f->minAltitude.editable, 0);
  EXPECT_EQ(f->steps.editable, 0);
  Free(onFac, "GraphicsProjection", rec);

  rec = Init(sn, "GraphicsProjection");
  auto* b = Block<QoTUiSensProj>(rec);
  std::vector<std::string> paths;
  for (const QoTUiSensProjRow& r : b->rows) paths.push_back(r.path);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kSat1), 0);  // neither the parent
  EXPECT_EQ(std::count(paths.begin(), paths.end(), sn), 0);     // nor the sensor
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kCanberra), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), onFac),
            0);  // Canberra stands for what it carries
  // The tree's rows and the block's rows run in parallel, and pick and the index of Canberra below
  // both depend on that.
  ASSERT_EQ(b->tree.rows.size(), b->rows.size());
  b->track.value = 1;
  b->track.change(b);
  EXPECT_EQ(b->tree.state.disabled, 0);
  EXPECT_EQ(b->minAltitude.editable, 0);
  // Selects the one row with this path and clears the others before calling the handler, as a
  // single-selection click would.
  auto pick = [&](const std::string& path) {
    for (size_t i = 0; i < b->rows.size(); ++i) b->tree.rows[i].selected = b->rows[i].path == path;
    b->tree.change(b);
  };
  pick(kCanberra);
  const size_t can = std::find(paths.begin(), paths.end(), kCanberra) - paths.begin();
  // The star marks the tracked object's row; it is gone again once Kourou is picked.
  EXPECT_EQ(b->tree.rows[can].columns[0], "*Canberra");
  EXPECT_EQ(Apply(sn, "GraphicsProjection", rec), 0x20007);
  // kept as the sensor's file keeps it: below the scenario, which is what its loader reads
  ASSERT_NE(S()->display.trackPath, nullptr);
  EXPECT_EQ(std::string(S()->display.trackPath), "Facility/Canberra");
  EXPECT_EQ(S()->display.trackData, Data(kCanberra));
  {
    // a restart: the loader's post-processing finds the object again, and the track stays on
    S()->display.trackData = 0;
    QoErr le = 0;
    ExecFirst(sn.c_str(), QO_LOCAL, "LOADPP", 0, le);
    EXPECT_EQ(S()->display.trackAtAlt, 1);
    ASSERT_NE(S()->display.trackPath, nullptr);
    EXPECT_EQ(S()->display.trackData, Data(kCanberra));
  }
  // another object: the first is dropped, the second referred to
  const std::string kourou = P("Facility/Kourou");
  pick(kourou);
  EXPECT_EQ(b->tree.rows[can].columns[0], "Canberra");
  Apply(sn, "GraphicsProjection", rec);
  EXPECT_EQ(std::string(S()->display.trackPath), "Facility/Kourou");
  Free(sn, "GraphicsProjection", rec);
  // reopened on the tracked object; its unload reaches the sensor as a referrer
  rec = Init(sn, "GraphicsProjection");
  b = Block<QoTUiSensProj>(rec);
  int checked = 0;
  // A row counts only if it is checked, selected and Kourou's, so a total of 1 means the page
  // reopened on the tracked object.
  for (const QoTUiSensProjRow& r : b->rows) checked += r.checked && r.selected && r.path == kourou;
  EXPECT_EQ(checked, 1);
  Free(sn, "GraphicsProjection", rec);
  QoErr e = 0;
  QoUtUnloadInst(kourou.c_str(), e);
  // Path and handle must both go, or the sensor would keep referring to an object that has been
  // unloaded.
  EXPECT_EQ(S()->display.trackPath, nullptr);
  EXPECT_EQ(S()->display.trackData, 0);
}

TEST_F(SnPages, ProjectionCommandBoundsAsATable) {
  QoTUnitsRec km{};
  km.distUnit = 4;
  // Altitudes are in kilometres, and a zero "given" flag marks the value after it as not supplied.
  // The rows sit on both sides of the limits: -1 passes and -1.001 fails, 1e7 passes and 1e7 +
  // 0.001 fails, 200 steps pass and 201 fail.
  struct Case {
    int32_t minGiven;
    double minA;
    int32_t maxGiven;
    double maxA;
    int32_t stepsGiven, steps;
    bool ok;
  } cases[] = {
      {0, 0, 0, 0, 1, 201, false},         {1, -1.001, 0, 0, 0, 0, false},  // -1001 m
      {0, 0, 1, 1e7 + 0.001, 0, 0, false}, {0, 0, 0, 0, 1, -1, false},
      {1, -1, 1, 1e7, 1, 200, true},       {1, 300, 1, 900, 1, 4, true},
  };
  for (const Case& c : cases) {
    // A copy taken before the request, to show that a refused one changes neither the minimum
    // altitude nor the pattern count.
    QoTSnDisplay before = S()->display;
    QoTUiSensProjRequest r{&km, 2, c.minGiven, c.minA, c.maxGiven, c.maxA, c.stepsGiven, c.steps};
    QoErr e = 0;
    const QoWord answer =
        ExecFirst(sn.c_str(), QO_LOCAL, "IPCSensorProjection", reinterpret_cast<QoWord>(&r), e);
    if (!c.ok) {
      EXPECT_EQ(e, static_cast<QoErr>(-1)) << c.steps << " " << c.minA << " " << c.maxA;
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(S()->display.minAlt, before.minAlt);
      EXPECT_EQ(S()->display.numPatterns, before.numPatterns);
      continue;
    }
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(answer, Data(sn));
    // The request is in kilometres and the sensor stores metres, so 300 becomes 300000.
    EXPECT_DOUBLE_EQ(S()->display.minAlt, c.minA * 1000);
    EXPECT_DOUBLE_EQ(S()->display.maxAlt, c.maxA * 1000);
    EXPECT_EQ(S()->display.numPatterns, c.steps);
  }
  // the Display block keeps what was applied
  QoTDbSaveRequest save{sn.c_str(), root.c_str(), 0, 0, 1, 0};
  QoErr e = 0;
  ExecFirst(sn.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), e);
  ASSERT_EQ(e, 0u);
  std::ifstream in(root + "/Sn1.sn");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::map<std::string, double> got;
  for (std::string line; std::getline(text, line);) {
    std::istringstream w(line);
    std::string key;
    double v = 0;
    // Lines without a number as their second word are skipped. A key missing from the file reads
    // as 0 from the map and fails the comparisons below.
    if (w >> key >> v) got[key] = v;
  }
  EXPECT_DOUBLE_EQ(got["MinDisplayAltitude"], 300000);
  EXPECT_DOUBLE_EQ(got["MaxDisplayAltitude"], 900000);
  EXPECT_DOUBLE_EQ(got["NumberOfPatterns"], 4);
}

TEST_F(SnPages, AttributesStoreColourStyleAndWidth) {
  QoTUiPageRec* rec = Init(sn, "GraphicsAttributes");
  auto* b = Block<QoTUiAttrSen>(rec);
  b->color.selected = 2;
  // This is a position in the list, not a width: position 3 is stored as 4.0.
  b->lineWidth.selected = 3;
  // The style is chosen by its value instead of its position; the assertion stops the test if the
  // list does not offer it.
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->lineStyle, 3));
  EXPECT_EQ(Apply(sn, "GraphicsAttributes", rec), 0x1001B);
  EXPECT_EQ(S()->attr.color, 2);
  EXPECT_EQ(S()->attr.lineStyle, 3);
  EXPECT_DOUBLE_EQ(S()->attr.lineWidth, 4.0);
  Free(sn, "GraphicsAttributes", rec);
  QoErr e = 0;
  // An apply without a page record must answer 0 and report error 7000.
  EXPECT_EQ(Apply(sn, "GraphicsProjection", nullptr, &e), 0);
  EXPECT_EQ(e, 7000u);
}

}  // namespace
