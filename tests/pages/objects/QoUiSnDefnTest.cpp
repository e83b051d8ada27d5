// The sensor's Definition and Pointing pages with their type sub-panels, and the orientation
// editor against scipy's Rotation.
#include <cstdlib>
#include <filesystem>

#include "ObjPagesWorld.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"
#include "objects/vehicles/QoVehicle.h"
#include "pages/objects/QoUiOrient.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiSnSwath.h"
#include "pages/objects/QoUiTgtTimes.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using objpages::kDeg;

// One row of the reference table. form, sequence and handedness go to QoUiOrientInit, values are
// the four entries in the units the fields use, reference is a quaternion with its scalar part
// last, and m is the expected matrix in the order QoUiOrientGetMatrix writes it.
struct DefnOrientRow {
  int form, sequence, handedness;
  double values[4];
  double reference[4];
  double m[9];
};
// The rows are pulled in as text, so each entry of the included file has to be an initialiser that
// fits the struct above.
const DefnOrientRow kDefnOrientRows[] = {
#include "QoUiOrientReference.inc"
};

// The editor with the row's reference, the relative attitude the identity, in the row's form.
void DefnOrientFill(QoTUiOrient& o, const DefnOrientRow& r) {
  const QoTAsQuat ref{r.reference[0], r.reference[1], r.reference[2], r.reference[3]};
  // The same quaternion serves as reference and as starting attitude, which makes the relative
  // part the identity. The fields are written after this call so that setting up the editor cannot
  // overwrite them.
  QoUiOrientInit(&o, r.form, r.sequence, r.handedness, &ref, &ref);
  for (int i = 0; i < 4; ++i) o.fields[i].value = r.values[i];
}

// Compares the matrix that includes the reference, which is what flag 0 asks for. A caller that
// has just typed into the fields need not commit them first, as the first check on each table row
// shows.
void DefnExpectMatrix(QoTUiOrient& o, const double* want, double tol) {
  double m[9];
  QoUiOrientGetMatrix(&o, 0, m);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], want[i], tol) << i;
}

// Each row is checked three ways: as typed, after a tour through the other forms, and rebuilt from
// the relative quaternion. The bound stays at 1e-12 along the tour, so rounding must not pile up
// from switch to switch.
TEST(UiOrientEditor, EveryFormAgainstTheRotationTableAndSwitchesKeepTheMatrix) {
  for (const DefnOrientRow& r : kDefnOrientRows) {
    SCOPED_TRACE("form " + std::to_string(r.form) + " seq " + std::to_string(r.sequence) +
                 " hand " + std::to_string(r.handedness));
    QoTUiOrient o;
    DefnOrientFill(o, r);
    EXPECT_EQ(o.form, r.form);
    EXPECT_EQ(QoUiOrientSequence(&o), r.sequence);
    DefnExpectMatrix(o, r.m, 1e-12);
    // every switch and back keeps the attitude (Az-El holds no turn about the boresight: it
    // is taken only by attitudes made in it)
    const std::vector<int> forms =
        r.form == 0 ? std::vector<int>{1, 2, 3, 0, 3, 2, 1, 0} : std::vector<int>{1, 2, 3, r.form};
    for (int f : forms) {
      // The choice is written first and QoUiOrientSetMethod then carries the attitude over. form
      // follows only if the switch is accepted, which is why it is checked each time.
      o.method.selected = f;
      QoUiOrientSetMethod(&o);
      EXPECT_EQ(o.form, f);
      DefnExpectMatrix(o, r.m, 1e-12);
    }
    // the relative attitude is the matrix without the reference
    QoTAsQuat rel;
    QoUiOrientGetQuat(&o, 1, &rel);
    QoTAsQuat abs;
    QoErr e = 0;
    const QoTAsQuat ref{r.reference[0], r.reference[1], r.reference[2], r.reference[3]};
    // The relative quaternion comes first and the reference second. Quaternion products do not
    // commute, so swapped operands would give another attitude and miss the table's matrix.
    QoAsQuatMult(&rel, &ref, &abs, e);
    double m[9];
    QoAsQuatToMtx(&abs, m, e);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], r.m[i], 1e-12);
  }
}

TEST(UiOrientEditor, QuaternionLengthHandednessSequenceChangeAndWhatShowsPerForm) {
  QoTUiOrient o;
  QoUiOrientInit(&o, QO_UI_ORIENT_QUAT, 0, 1, nullptr, nullptr);
  // 1.005 is taken as the identity
  o.fields[0].value = o.fields[1].value = o.fields[2].value = 0;
  o.fields[3].value = 1.005;
  // Commit answers 0 for an accepted entry and scales it to length 1, so 1.005 becomes 1. The
  // limit lies somewhere between this length and the 1.02 refused further down.
  EXPECT_EQ(QoUiOrientCommit(&o), 0);
  EXPECT_NEAR(o.quat.q4, 1.0, 1e-15);
  // a previous attitude, then 1.02: refused, said by verify, the attitude kept
  o.fields[0].value = 0.6;
  o.fields[3].value = 0.8;
  EXPECT_EQ(QoUiOrientCommit(&o), 0);
  o.fields[0].value = 0;
  o.fields[3].value = 1.02;
  QoTUiMsgLines msg;
  // True means that there is something to say; the first line has to quote the offending length.
  EXPECT_TRUE(QoUiOrientVerify(&o, msg));
  ASSERT_FALSE(msg.lines.empty());
  EXPECT_NE(msg.lines[0].find("1.02"), std::string::npos);
  o.method.selected = QO_UI_ORIENT_EULER;
  QoUiOrientSetMethod(&o);  // the switch refuses as well and stays on the quaternion
  EXPECT_EQ(o.form, QO_UI_ORIENT_QUAT);
  EXPECT_EQ(o.method.selected, QO_UI_ORIENT_QUAT);
  EXPECT_NEAR(o.quat.q1, 0.6, 1e-15);
  EXPECT_NEAR(o.quat.q4, 0.8, 1e-15);
  QoTAsQuat q;
  // The getter too answers the last accepted attitude and not the refused entry.
  QoUiOrientGetQuat(&o, 0, &q);
  EXPECT_NEAR(q.q1, 0.6, 1e-15);

  // handedness 0: 30 deg is a rotation of -30 deg and shows 30 again; -30 comes back as 330
  for (auto [typed, shown] : {std::pair{30.0, 30.0}, std::pair{-30.0, 330.0}}) {
    QoTUiOrient h;
    QoUiOrientInit(&h, QO_UI_ORIENT_AZEL, 323, 0, nullptr, nullptr);
    h.fields[0].value = typed * kDeg;
    h.fields[1].value = 50 * kDeg;
    h.method.selected = QO_UI_ORIENT_EULER;
    QoUiOrientSetMethod(&h);
    // The choice box is shared: under Az-El it offers what happens about the boresight, under
    // Euler the sequences. The index is therefore set only after the switch to Euler.
    h.sequence.selected = 11;  // 323
    QoUiOrientSetSequence(&h);
    // The sign flips on the way in and again on the way back. A typed -30 reads +30 here, and
    // turned round again it is -30, which the azimuth field shows as 330.
    EXPECT_NEAR(h.fields[0].value, -typed * kDeg, 1e-12);
    h.method.selected = QO_UI_ORIENT_AZEL;
    QoUiOrientSetMethod(&h);
    EXPECT_NEAR(h.fields[0].value, shown * kDeg, 1e-12);
    EXPECT_NEAR(h.fields[1].value, 50 * kDeg, 1e-12);
  }

  // 313 to 321: other numbers, the same attitude
  QoTUiOrient s;
  // Null is passed for the reference and the starting attitude. Without a reference, the relative
  // matrix taken below and the full one compared at the end are the same.
  QoUiOrientInit(&s, QO_UI_ORIENT_EULER, 313, 1, nullptr, nullptr);
  s.fields[0].value = 20 * kDeg, s.fields[1].value = 35 * kDeg, s.fields[2].value = -50 * kDeg;
  double before[9];
  QoUiOrientGetMatrix(&s, 1, before);
  s.sequence.selected = 10;  // 321
  QoUiOrientSetSequence(&s);
  EXPECT_EQ(QoUiOrientSequence(&s), 321);
  // Shows that the angles were worked out anew for 321. If the change of sequence did nothing, the
  // matrix check after it would pass all the same.
  EXPECT_GT(std::fabs(s.fields[0].value - 20 * kDeg), 1e-3);
  DefnExpectMatrix(s, before, 1e-12);

  // what each form shows
  struct Shown {
    int form;
    int field3, field4, choice;
    const char* label4;
  } shownRows[] = {{0, 0, 0, 1, "About Boresight:"},
                   {1, 1, 1, 0, "qs:"},
                   {2, 1, 0, 1, "Sequence:"},
                   {3, 1, 0, 1, "Sequence:"}};
  for (const Shown& w : shownRows) {
    QoTUiOrient v;
    QoUiOrientInit(&v, w.form, 0, 1, nullptr, nullptr);
    EXPECT_EQ(v.fields[2].state.shown, w.field3) << w.form;
    EXPECT_EQ(v.fields[3].state.shown, w.field4) << w.form;
    EXPECT_EQ(v.sequence.state.shown, w.choice) << w.form;
    EXPECT_EQ(v.labels[3].text, w.label4) << w.form;
  }
  QoTUiOrient none;
  QoUiOrientInit(&none, QO_UI_ORIENT_EULER, 999, 1, nullptr, nullptr);
  EXPECT_EQ(QoUiOrientSequence(&none), 313);  // an unknown sequence falls back to 313
}

// Each test gets a new sensor on the first satellite. The helpers set a pattern past the page,
// pick a type by its displayed name and reach the block of a sub-panel.
class SnDefnPages : public objpages::World {
 protected:
  std::string sn;
  void SetUp() override {
    World::SetUp();
    sn = Make(objpages::kSat1 + "/Sensor/SnD");
  }
  void TearDown() override {
    // The environment and the remembered reading of it both outlive a test. Unless the two are
    // cleared here, a test run after the grid one would still work with the grid on.
    unsetenv("PYX_GRIDAZEL");
    QoUiSnGridAzElReset();
    World::TearDown();
  }
  // An empty path means the fixture's own sensor.
  QoTSensor* S(const std::string& p = "") {
    return reinterpret_cast<QoTSensor*>(Data(p.empty() ? sn : p));
  }
  // Gives a sensor a pattern without going through the page: the type makes its default data, fill
  // edits them, and SetPatternType receives both. T has to be the data type that belongs to the
  // named pattern, since the void pointer is cast without a check.
  template <class T, class F>
  void Pattern(const char* type, F fill, const std::string& path = "") {
    const std::string p = path.empty() ? sn : path;
    QoErr e = 0;
    QoTSnPatternType* t = QoSnFindPatternType(type, e);
    ASSERT_NE(t, nullptr);
    void* d = nullptr;
    t->newData(p.c_str(), S(p), &d, e);
    fill(*static_cast<T*>(d));
    QoTSnPattern want{t, d};
    ExecFirst(p.c_str(), QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), e);
    // The data go before the type, because freeData is reached through the type.
    t->freeData(d, e);
    QoSnPatternTypeFree(t, e);
  }
  // Points into the pattern the sensor has at the moment, so the name is to be compared at once
  // and not held across an Apply.
  const char* TypeName() { return S()->pattern->type->name; }
  // Answers -1 for a name that is not listed. Choose and Sub use the answer as it comes, so they
  // may be given only names the list holds.
  static int Index(QoTUiSnTypePage* p, const std::string& display) {
    for (size_t i = 0; i < p->list.size(); ++i)
      if (p->list[i].displayName == display) return static_cast<int>(i);
    return -1;
  }
  static void Choose(QoTUiSnTypePage* p, const std::string& display) {
    p->type.selected = Index(p, display);
    p->type.change(p);
  }
  // blocks runs parallel to list, so the block of a type that is not selected can be reached too.
  // B has to be that sub-panel's own block type, as the cast does not check it.
  template <class B>
  static B* Sub(QoTUiSnTypePage* p, const std::string& display) {
    return static_cast<B*>(p->blocks[static_cast<size_t>(Index(p, display))]);
  }
  // Writes a pattern file whose points lie 120 deg apart in azimuth, all at elevation 80. Three
  // points give 0, 120 and 240; a fourth would already stand at 360.
  std::string PatternFile(const std::string& name, int points) {
    std::string t =
        "pyx.v.3.0\n\nNumberPoints    " + std::to_string(points) + "\n\nAzElMaskData\n\n";
    for (int i = 0; i < points; ++i) t += std::to_string(i * 120) + ".0    80.0\n";
    std::string f = root + "/" + name;
    apptest::WriteFile(f, t);
    return f;
  }
};

TEST_F(SnDefnPages, TheTypeListTheBindingsAndOneSubPanelShown) {
  std::vector<std::string> names;
  for (const QoTUiSnType& t : QoUiSnPatternTypes()) names.push_back(t.displayName);
  EXPECT_EQ(names, (std::vector<std::string>{"Complex Conic", "Custom", "Half Power", "Rectangular",
                                             "SAR", "Simple Conic"}));
  QoErr e = 0;
  // A name with no pattern type behind it is passed over: the error stays 0 and the list keeps its
  // six entries.
  QoUiSnRegPatternType("NoSuchPattern", e);
  QoUiSnRegPatternType("simplecone", e);  // a second registration by another spelling adds nothing
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUiSnPatternTypes().size(), 6u);
  std::vector<std::string> ptg;
  for (const QoTUiSnType& t : QoUiSnPointingTypes())
    ptg.push_back(t.displayName + ":" + std::to_string(t.number));
  // Schedule is not among the offered types, which is why a sensor that has it needs another type
  // to open on.
  EXPECT_EQ(ptg, (std::vector<std::string>{"Fixed:1", "Targeted:2", "External:3", "Spinning:4"}));

  // through the framework: every sub-panel bound on the page, the combo first
  CQoPropertyPage page({"Basic", "Definition", 0, 0}, {sn}, nullptr);
  ASSERT_TRUE(page.Layout());
  ASSERT_TRUE(page.Attach());
  const auto& bindings = page.Bindings();
  ASSERT_GT(bindings.size(), 30u);
  EXPECT_EQ(bindings[0].Kind(), QO_UI_CHOICE);
  std::vector<int32_t> ids;
  for (const QoTUiWidget& w : bindings) ids.push_back(w.id);
  // adjacent_find compares neighbours only, so the identifiers are sorted first to bring equal
  // ones together.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());  // no identifier twice
  auto* p = static_cast<QoTUiSnTypePage*>(page.ValueBlock());
  // one sub-panel shown: the sensor's own type
  const std::string own = p->list[static_cast<size_t>(p->type.selected)].typeName;
  EXPECT_EQ(own, TypeName());
  int groupsShown = 0;
  for (const QoTUiWidget& w : bindings)
    if (w.Kind() == QO_UI_GROUP && QoUiWidgetStateOf(w)->shown) ++groupsShown;
  // The number of group boxes depends on the type: two for Conical, three for SAR, one for the
  // others. Asking the sensor's own type keeps the check valid whichever type a new sensor starts
  // with.
  EXPECT_EQ(groupsShown, own == "Conical" || own == "SAR" ? (own == "SAR" ? 3 : 2) : 1);
  Choose(p, "Half Power");
  std::vector<std::string> shown;
  for (const QoTUiWidget& w : bindings)
    if (w.Kind() == QO_UI_GROUP && QoUiWidgetStateOf(w)->shown) shown.push_back(w.caption);
  EXPECT_EQ(shown, (std::vector<std::string>{"Half Power"}));
  for (const QoTUiWidget& w : bindings)
    if (w.Kind() == QO_UI_STATIC && QoUiWidgetStateOf(w)->shown) {
      // The static texts have to go with their sub-panel. Checking the group boxes alone would not
      // notice a label left standing on the page.
      EXPECT_NE(static_cast<QoTUiStatic*>(w.desc)->text, "Cone Angle:");
    }
  page.Free();
}

// The cases follow one sensor from Rectangular to Simple Conic to Half Power, so their order
// matters. From the Complex Conic case on, pages are freed without Apply and the sensor stays on
// Half Power.
TEST_F(SnDefnPages, TheSubPanelsCasesAsATable) {
  // Rectangular: half angles shown, the same full angles stored again
  Pattern<QoTSnRect>("Rectangular", [](QoTSnRect& r) {
    r.upDown = 40 * kDeg;
    r.sideToSide = 60 * kDeg;
  });
  QoTUiPageRec* rec = Init(sn, "BasicDefinition");
  auto* p = Block<QoTUiSnTypePage>(rec);
  EXPECT_EQ(p->type.items[static_cast<size_t>(p->type.selected)].text, "Rectangular");
  auto* r = Sub<QoTUiSnRectPnl>(p, "Rectangular");
  // upDown is shown as the vertical angle and sideToSide as the horizontal one: 40 and 60 deg in
  // the record are 20 and 30 on the page.
  EXPECT_NEAR(r->vertical.value, 20 * kDeg, 1e-15);
  EXPECT_NEAR(r->horizontal.value, 30 * kDeg, 1e-15);
  EXPECT_EQ(r->vertical.state.shown, 1);
  EXPECT_EQ(Sub<QoTUiSnCone>(p, "Simple Conic")->cone.state.shown, 0);
  // Halving and doubling are exact in binary floating point, so the angles written back equal the
  // old ones to the last bit and the page reports no change.
  EXPECT_EQ(Apply(sn, "BasicDefinition", rec), 0);  // nothing changed
  auto* rd = static_cast<QoTSnRect*>(S()->pattern->data);
  EXPECT_NEAR(rd->upDown, 40 * kDeg, 1e-15);
  EXPECT_NEAR(rd->sideToSide, 60 * kDeg, 1e-15);
  r->vertical.value = 10 * kDeg;
  EXPECT_EQ(Apply(sn, "BasicDefinition", rec), 0x2000B);
  // The data are reached through the sensor again and not through rd, because the Apply in between
  // may have put other data in their place.
  EXPECT_NEAR(static_cast<QoTSnRect*>(S()->pattern->data)->upDown, 20 * kDeg, 1e-15);
  Free(sn, "BasicDefinition", rec);

  // Half Power on a Simple Conic sensor: the type's defaults, the sensor unchanged until Apply
  Pattern<QoTSnSimpleCone>("SimpleCone", [](QoTSnSimpleCone& c) { c.cone = 12 * kDeg; });
  rec = Init(sn, "BasicDefinition");
  p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Half Power");
  auto* hp = Sub<QoTUiSnHalfPwr>(p, "Half Power");
  EXPECT_EQ(hp->frequency.value, 14.5);
  EXPECT_EQ(hp->diameter.value, 1.0);
  EXPECT_EQ(hp->group.state.shown, 1);
  // The half angle in degrees is 10.5 / (frequency * diameter): with the defaults 14.5 and 1 that
  // is about 0.724, and the diameter of 2 set below halves it to about 0.362.
  EXPECT_EQ(hp->halfAngle.text, QoUiSnHalfAngleText(sn.c_str(), 10.5 / 14.5 * kDeg));
  EXPECT_STREQ(TypeName(), "SimpleCone");
  hp->diameter.value = 2;
  // Callbacks of a sub-panel's fields are given the block of the whole page and not that of the
  // sub-panel.
  hp->diameter.change(p);
  EXPECT_EQ(hp->halfAngle.text, QoUiSnHalfAngleText(sn.c_str(), 10.5 / 29.0 * kDeg));
  EXPECT_EQ(Apply(sn, "BasicDefinition", rec), 0x2000B);
  EXPECT_STREQ(TypeName(), "HalfPower");
  EXPECT_NEAR(static_cast<QoTSnHalfPower*>(S()->pattern->data)->halfAngle, 10.5 / 29.0 * kDeg,
              1e-15);
  Free(sn, "BasicDefinition", rec);

  // Complex Conic: the inner angle becomes the outer field's lower bound
  rec = Init(sn, "BasicDefinition");
  p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Complex Conic");
  auto* cc = Sub<QoTUiSnConic>(p, "Complex Conic");
  cc->inner.value = 20 * kDeg;
  cc->inner.change(p);
  EXPECT_EQ(cc->outer.minimum, 20 * kDeg);
  // The outer field changed without being touched by the user, so the mark to refresh it is raised
  // along with the new bound.
  EXPECT_EQ(cc->outer.state.refresh, 1);
  Free(sn, "BasicDefinition", rec);

  // every verify message
  struct VerifyCase {
    const char* type;
    void (*edit)(QoTUiSnTypePage*);
    std::vector<std::string> lines;
  } cases[] = {
      {"Complex Conic",
       [](QoTUiSnTypePage* q) {
         auto* c = Sub<QoTUiSnConic>(q, "Complex Conic");
         c->inner.value = c->outer.value;
       },
       {"Inner cone angle must be less than outer cone angle"}},
      {"Complex Conic",
       [](QoTUiSnTypePage* q) {
         // Equal values are the edge of the rule: less means strictly less for the clock angles,
         // as it does for the cone angles. The SAR row tests the same edge, since 70 deg is its
         // default maximum.
         auto* c = Sub<QoTUiSnConic>(q, "Complex Conic");
         c->minClock.value = c->maxClock.value = 10 * kDeg;
       },
       {"Min clock angle must be less than max clock angle"}},
      {"Half Power",
       [](QoTUiSnTypePage* q) { Sub<QoTUiSnHalfPwr>(q, "Half Power")->frequency.value = 0; },
       {"Please specify a frequency for the sensor"}},
      {"Half Power",
       [](QoTUiSnTypePage* q) { Sub<QoTUiSnHalfPwr>(q, "Half Power")->diameter.value = 0; },
       {"Please specify a diameter for the sensor"}},
      {"SAR",
       [](QoTUiSnTypePage* q) { Sub<QoTUiSnSarPnl>(q, "SAR")->minElev.value = 70 * kDeg; },
       {"Minimum elevation angle must be less", "than maximum elevation angle"}},
      {"Custom", [](QoTUiSnTypePage*) {}, {"Missing pattern file for custom sensor definition"}},
      {"Rectangular", [](QoTUiSnTypePage*) {}, {}},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.type);
    // A new page for each case, so that one edit cannot reach into the next.
    rec = Init(sn, "BasicDefinition");
    p = Block<QoTUiSnTypePage>(rec);
    Choose(p, c.type);
    c.edit(p);
    const QoTUiMsgLines* m = Verify(sn, "BasicDefinition", rec);
    if (c.lines.empty()) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->lines, c.lines);
    }
    Free(sn, "BasicDefinition", rec);
  }
  // the SAR defaults
  rec = Init(sn, "BasicDefinition");
  p = Block<QoTUiSnTypePage>(rec);
  // The sensor is on Half Power, so this block holds the type's defaults although its panel has
  // not been chosen.
  auto* sar = Sub<QoTUiSnSarPnl>(p, "SAR");
  EXPECT_NEAR(sar->minElev.value, 12 * kDeg, 1e-12);
  EXPECT_NEAR(sar->maxElev.value, 70 * kDeg, 1e-12);
  EXPECT_NEAR(sar->fwdExcl.value, 30 * kDeg, 1e-12);
  EXPECT_EQ(Sub<QoTUiSnCustomPnl>(p, "Custom")->file.text, "None");
  Free(sn, "BasicDefinition", rec);
}

TEST_F(SnDefnPages, CustomReadsItsFileFirstAndThePatternToolButton) {
  // Starts from a known pattern that is not Custom, so that a refused file can be seen to leave it
  // in place.
  Pattern<QoTSnSimpleCone>("SimpleCone", [](QoTSnSimpleCone& c) { c.cone = 12 * kDeg; });
  QoTUiPageRec* rec = Init(sn, "BasicDefinition");
  auto* p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Custom");
  auto* c = Sub<QoTUiSnCustomPnl>(p, "Custom");
  EXPECT_EQ(c->tool.state.shown, 1);  // a satellite moves
  // a file that cannot be read: refused with the reader's failure, the pattern kept
  boxes.clear();
  // Stands in for the file dialog: the button gets the full path and the field is left with the
  // bare name.
  QoUiFileChosen(c->browse, {root + "/nowhere.Pattern"}, p);
  EXPECT_EQ(c->file.text, "nowhere.Pattern");
  QoErr e = 0;
  EXPECT_EQ(Apply(sn, "BasicDefinition", rec, &e), 0);
  EXPECT_NE(e, 0u);
  EXPECT_STREQ(TypeName(), "SimpleCone");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0][0].find(root + "/nowhere.Pattern"), std::string::npos);
  // a readable one becomes the pattern with its points
  const std::string f = PatternFile("three.Pattern", 3);
  // The same open page is used again, so a refused file does not stand in the way of the next
  // choice.
  QoUiFileChosen(c->browse, {f}, p);
  EXPECT_EQ(Apply(sn, "BasicDefinition", rec, &e), 0x2000B);
  EXPECT_EQ(e, 0u);
  ASSERT_STREQ(TypeName(), "Custom");
  // The data are a void pointer whose layout goes with the type, so this cast rests on the type
  // name asserted just above.
  auto* d = static_cast<QoTSnCustom*>(S()->pattern->data);
  EXPECT_EQ(std::string(d->fileName), f);
  EXPECT_EQ(d->count, 3);
  Free(sn, "BasicDefinition", rec);
  // reopened on its file
  rec = Init(sn, "BasicDefinition");
  p = Block<QoTUiSnTypePage>(rec);
  c = Sub<QoTUiSnCustomPnl>(p, "Custom");
  EXPECT_EQ(c->file.text, "three.Pattern");
  EXPECT_EQ(c->browse.directory, root);
  // before is asked ahead of the opening: 1 lets the tool open, and 0, as for the vehicles below,
  // keeps it shut after a box has said why.
  EXPECT_EQ(c->tool.before(p), 1);  // Sat1 has a state: the tool opens with its title
  EXPECT_EQ(c->tool.title, "Pattern Tool - SnD");
  Free(sn, "BasicDefinition", rec);

  // a sensor on a facility: no pattern tool; vehicles without a state: the two boxes
  const std::string onFac = Make(objpages::kCanberra + "/Sensor/SnF");
  rec = Init(onFac, "BasicDefinition");
  p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Custom");
  EXPECT_EQ(Sub<QoTUiSnCustomPnl>(p, "Custom")->tool.state.shown, 0);
  Free(onFac, "BasicDefinition", rec);
  struct Box {
    std::string parent;
    const char* line;
  } noState[] = {
      {objpages::P("Satellite/Fresh"), "Warning! The satellite must be propagated"},
      {objpages::P("Aircraft/Plane"), "Warning! A path for the vehicle must be generated"}};
  for (const Box& bx : noState) {
    SCOPED_TRACE(bx.parent);
    // The vehicle is made and left alone, neither propagated nor given a path, so it has no state.
    // The first line of the box differs with its class.
    Make(bx.parent);
    const std::string s = Make(bx.parent + "/Sensor/S");
    rec = Init(s, "BasicDefinition");
    p = Block<QoTUiSnTypePage>(rec);
    Choose(p, "Custom");
    boxes.clear();
    EXPECT_EQ(Sub<QoTUiSnCustomPnl>(p, "Custom")->tool.before(p), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<std::string>{bx.line, "before using the Pattern Tool! "}));
    Free(s, "BasicDefinition", rec);
  }
}

// The label is checked in three settings: a unit written with colons, the unit the set had before,
// and no object at all.
TEST_F(SnDefnPages, HalfAngleLabelFormats) {
  QoTList* set = QoUiObjUnitSet(sn.c_str());
  ASSERT_NE(set, nullptr);
  QoErr e = 0;
  // The former unit is remembered and put back before the second half, whose expected text is
  // written in it.
  const int32_t was = QoUtUnitsGetUnitInSet(3, set, e);
  QoUtUnitsSetUnitInSet(set, 3, 64, e);  // Deg:Min:Sec
  char dms[128] = "";
  // The expected digits come from the unit library itself, so this check is about how the label is
  // put together and not about the conversion.
  QoUtUnitsConvertText("0.5", QoUtUnitsGetInternalUnit(3, e), dms, 64, e);
  EXPECT_EQ(QoUiSnHalfAngleText(sn.c_str(), 0.5),
            std::string(dms) + " (" + QoUtUnitsGetAngleAbbrev(64, e) + ")");
  EXPECT_NE(std::string(dms).find(':'), std::string::npos);
  QoUtUnitsSetUnitInSet(set, 3, was, e);
  char buf[64];
  // 0.5 / kDeg is about 28.6479, so this half of the test relies on the former unit being degrees.
  std::snprintf(buf, sizeof buf, "%.4lf (%s)", 0.5 / kDeg, QoUtUnitsGetAngleAbbrev(was, e));
  EXPECT_EQ(QoUiSnHalfAngleText(sn.c_str(), 0.5), buf);
  // Without a path there is no unit set to ask, and the label falls back to radians.
  EXPECT_EQ(QoUiSnHalfAngleText(nullptr, 0.5), "0.5000 (rad)");
}

TEST_F(SnDefnPages, PointingCasesAsATable) {
  // a Schedule sensor opens on Fixed, and Apply puts Fixed pointing in its place
  QoErr e = 0;
  QoTSnPointingMethod* sched = QoSnFindPointingMethod("Schedule", e);
  ASSERT_NE(sched, nullptr);
  void* sd = nullptr;
  sched->newData(sn.c_str(), S(), &sd, e);
  QoTSnPointing want{sched, sd};
  ExecFirst(sn.c_str(), QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), e);
  sched->freeData(sd, e);
  QoSnPointingMethodFree(sched, e);
  // Guards the premise: if the sensor had not taken Schedule, opening on Fixed would prove
  // nothing.
  ASSERT_STREQ(S()->orient.pointing->method->name, "Schedule");
  QoTUiPageRec* rec = Init(sn, "BasicPointing");
  auto* p = Block<QoTUiSnTypePage>(rec);
  EXPECT_EQ(p->type.selected, 0);
  EXPECT_EQ(p->type.items[0].text, "Fixed");
  auto* fx = Sub<QoTUiSnFixedPnl>(p, "Fixed");
  // The blocks of all types exist side by side, so what tells them apart is the shown flag of
  // their widgets: on for the chosen panel, off for Spinning.
  EXPECT_EQ(fx->orient.method.state.shown, 1);
  EXPECT_EQ(Sub<QoTUiSnSpinPnl>(p, "Spinning")->cone.state.shown, 0);
  // The form is switched before the angles are typed, because the first two fields mean azimuth
  // and elevation only once the editor is in Az-El.
  fx->orient.method.selected = QO_UI_ORIENT_AZEL;
  QoUiOrientSetMethod(&fx->orient);
  fx->orient.fields[0].value = 40 * kDeg;
  fx->orient.fields[1].value = 60 * kDeg;
  EXPECT_EQ(Apply(sn, "BasicPointing", rec), 0x2000B);
  ASSERT_STREQ(S()->orient.pointing->method->name, "Fixed");
  auto* fd = static_cast<QoTSnPtFixed*>(S()->orient.pointing->data);
  // Form 0 is Az-El, so the record remembers how the attitude was entered as well as the attitude.
  EXPECT_EQ(fd->entryForm, 0);
  EXPECT_NEAR(S()->orient.o.elevation, 60 * kDeg, 1e-12);
  EXPECT_NEAR(S()->orient.o.azimuth, 40 * kDeg, 1e-12);
  // an off-length quaternion is said by verify and not applied
  fx->orient.method.selected = QO_UI_ORIENT_QUAT;
  QoUiOrientSetMethod(&fx->orient);
  fx->orient.fields[3].value = 0.5;
  const QoTUiMsgLines* m = Verify(sn, "BasicPointing", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->lines.empty());
  Free(sn, "BasicPointing", rec);

  // Spinning: equal start and stop refused in every mode; 60 rev/min stored as 2 pi rad/s
  for (int mode = 0; mode < 3; ++mode) {
    rec = Init(sn, "BasicPointing");
    p = Block<QoTUiSnTypePage>(rec);
    Choose(p, "Spinning");
    auto* sp = Sub<QoTUiSnSpinPnl>(p, "Spinning");
    sp->mode.selected = mode;
    sp->mode.change(p);
    // In mode 0 the start field is disabled, yet Verify goes on comparing the two angles: values
    // behind disabled fields still count.
    EXPECT_EQ(sp->start.state.disabled, mode == 0 ? 1 : 0);
    sp->start.value = sp->stop.value = 10 * kDeg;
    m = Verify(sn, "BasicPointing", rec);
    ASSERT_NE(m, nullptr) << mode;
    EXPECT_EQ(m->lines, std::vector<std::string>{"Start angle must be less than stop angle"});
    Free(sn, "BasicPointing", rec);
  }
  rec = Init(sn, "BasicPointing");
  p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Spinning");
  auto* sp = Sub<QoTUiSnSpinPnl>(p, "Spinning");
  EXPECT_NEAR(sp->rate.value, 2.0, 1e-12);  // the default 2 rev/min
  // The factor is 2 pi / 60, so the default of 2 rev/min would be stored as about 0.2094 rad/s.
  sp->rate.value = 60;
  // The page was opened afresh after the loop, so start and stop are at their own values again and
  // pass.
  EXPECT_EQ(Verify(sn, "BasicPointing", rec), nullptr);
  EXPECT_EQ(Apply(sn, "BasicPointing", rec), 0x2000B);
  ASSERT_STREQ(S()->orient.pointing->method->name, "Spinning");
  EXPECT_NEAR(static_cast<QoTSnPtSpinning*>(S()->orient.pointing->data)->spinRate, 2 * M_PI, 1e-12);
  EXPECT_EQ(static_cast<QoTSnPtSpinning*>(S()->orient.pointing->data)->axis.entryForm, 0);
  Free(sn, "BasicPointing", rec);
}

// Two pages in turn on one sensor. The first assigns targets and applies tracking; then a schedule
// is written into the record by hand, and the second removes one target and applies a fixed
// boresight. The second half depends on the three rows the first one left.
TEST_F(SnDefnPages, TargetedTreeAssignTrackingAndTheKeptSchedule) {
  Make(objpages::P("Constellation/Ground"));
  QoErr e = 0;
  QoTList* members = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(reinterpret_cast<void*>(Data(objpages::kCanberra)), members, e);
  QoUtListAddEntry(reinterpret_cast<void*>(Data(objpages::kGreenwich)), members, e);
  ExecFirst(objpages::P("Constellation/Ground").c_str(), QO_LOCAL, "AddInstsToConst",
            reinterpret_cast<QoWord>(members), e);
  members->count = 0;  // the records are the objects' own
  QoUtListDelete(members, e);

  QoTUiPageRec* rec = Init(sn, "BasicPointing");
  auto* p = Block<QoTUiSnTypePage>(rec);
  Choose(p, "Targeted");
  auto* t = Sub<QoTUiSnTargetedPnl>(p, "Targeted");
  // nodes is flat, one entry for each object offered, so counting a path tells whether it is
  // absent, there once or doubled.
  std::vector<std::string> offered;
  for (const QoTUiSnTgtRow& n : t->nodes) offered.push_back(n.path);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), objpages::kSat1), 0);  // the parent never
  EXPECT_EQ(std::count(offered.begin(), offered.end(), sn), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), objpages::kCanberra), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), objpages::P("Constellation/Ground")), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), objpages::P("Satellite/Cbers2")), 1);
  EXPECT_EQ(t->times.state.disabled, 1);  // nothing assigned yet
  // the "TargetTimes..." button before targeting is applied
  boxes.clear();
  EXPECT_EQ(t->times.before(p), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::vector<std::string>{"Sensor has no Targets OR",
                                                "Targeting has not been Applied"}));
  // the constellation and Canberra again: Canberra once, members sorted
  auto select = [&](std::initializer_list<std::string> paths) {
    // The rows of the available list run parallel to nodes, so a node's path decides about the row
    // with the same index. Rows not named are switched off, or the selection of the call before
    // would be added again.
    for (size_t i = 0; i < t->nodes.size(); ++i)
      t->available.rows[i].selected =
          std::find(paths.begin(), paths.end(), t->nodes[i].path) != paths.end();
  };
  select({objpages::P("Constellation/Ground"), objpages::kCanberra});
  // A constellation is assigned as its members and not as a row of its own. It brings Canberra and
  // Greenwich here, so Canberra arrives twice and is kept once.
  t->add.change(p);
  select({objpages::P("Satellite/Cbers2")});
  t->add.change(p);
  std::vector<std::string> rows;
  for (const QoTUiListItem& r : t->assigned.rows) rows.push_back(r.columns[0]);
  EXPECT_EQ(rows, (std::vector<std::string>{"Facility/Canberra", "Satellite/Cbers2",
                                            "Target/Greenwich"}));
  EXPECT_EQ(t->times.state.disabled, 0);
  // tracking: only the boresight mode; Rotate stored with form 0
  EXPECT_EQ(t->boresight.selected, 0);
  EXPECT_EQ(t->orient.form, QO_UI_ORIENT_AZEL);
  EXPECT_EQ(t->orient.fields[0].state.disabled, 1);
  EXPECT_EQ(t->orient.sequence.state.disabled, 0);
  t->orient.sequence.selected = 0;  // Hold
  t->orient.sequence.change(p);
  EXPECT_EQ(Apply(sn, "BasicPointing", rec), 0x2000B);
  ASSERT_STREQ(S()->orient.pointing->method->name, "Targeted");
  auto* td = static_cast<QoTSnPtTargeted*>(S()->orient.pointing->data);
  EXPECT_EQ(td->mode, QO_SN_TGT_TRACKING);
  EXPECT_EQ(td->fixed.entryForm, 0);
  // Choice 0 is stored as sequence 213, and the page opened next has to turn 213 back into choice
  // 0.
  EXPECT_EQ(td->fixed.sequence, 213);
  ASSERT_NE(td->assigned, nullptr);
  EXPECT_EQ(td->assigned->count, 3);
  // The call that was refused with a box above now answers 1, since the sensor holds applied
  // targets.
  EXPECT_EQ(t->times.before(p), 1);
  EXPECT_EQ(t->times.title, "Target Schedule - SnD");
  Free(sn, "BasicPointing", rec);

  // a schedule on every target; one target removed keeps the intervals of the others
  td = static_cast<QoTSnPtTargeted*>(S()->orient.pointing->data);
  // Apply may or may not have left a schedule. If one is made here, it gets the function that
  // frees target intervals, so that the entries added below belong to the list.
  if (!td->schedule) td->schedule = QoSnNewTargetIntervalList(QoSnTargetIntervalFree, e);
  // The same order as the assigned rows, so that interval i goes with row i. Canberra gets 0 to
  // 50, Cbers2 100 to 150 and Greenwich 200 to 250.
  const QoWord dataOf[] = {Data(objpages::kCanberra), Data(objpages::P("Satellite/Cbers2")),
                           Data(objpages::kGreenwich)};
  for (int i = 0; i < 3; ++i) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    iv->start = 100.0 * i;
    iv->stop = 100.0 * i + 50;
    iv->extra = QoSnNewTarget(nullptr, dataOf[i], e);
    QoUtListAddEntry(iv, td->schedule, e);
  }
  rec = Init(sn, "BasicPointing");
  p = Block<QoTUiSnTypePage>(rec);
  EXPECT_EQ(p->type.items[static_cast<size_t>(p->type.selected)].text, "Targeted");
  t = Sub<QoTUiSnTargetedPnl>(p, "Targeted");
  ASSERT_EQ(t->assigned.rows.size(), 3u);
  EXPECT_EQ(t->orient.sequence.selected, 0);  // Hold again
  t->assigned.rows[1].selected = 1;           // Satellite/Cbers2
  t->remove.change(p);
  ASSERT_EQ(t->assigned.rows.size(), 2u);
  // Fixed boresight: the editor's attitude is stored
  t->boresight.selected = 1;
  t->boresight.change(p);
  EXPECT_EQ(t->orient.fields[0].state.disabled, 0);
  EXPECT_EQ(Apply(sn, "BasicPointing", rec), 0x2000B);
  // Read from the sensor again, since the data held before this Apply may have been replaced by
  // it.
  td = static_cast<QoTSnPtTargeted*>(S()->orient.pointing->data);
  EXPECT_EQ(td->mode, QO_SN_TGT_FIXED);
  ASSERT_NE(td->schedule, nullptr);
  std::vector<double> starts;
  for (int32_t i = 0; i < td->schedule->count; ++i)
    starts.push_back(static_cast<QoTUtInterval*>(td->schedule->entries[i])->start);
  // 0 and 200 are the starts for Canberra and Greenwich; the interval at 100 went with Cbers2.
  EXPECT_EQ(starts, (std::vector<double>{0, 200}));
  Free(sn, "BasicPointing", rec);
}

TEST_F(SnDefnPages, GridAzElAdjustsTheSensorRecordOnlyWhenSet) {
  // The round without the variable comes first, because once it is set it stays set until
  // TearDown.
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid);
    if (grid) setenv("PYX_GRIDAZEL", "1", 1);
    // The setting is remembered after it has been read, so the reset has to come after setenv and
    // before the page is used.
    QoUiSnGridAzElReset();
    QoTUiPageRec* rec = Init(sn, "BasicPointing");
    auto* p = Block<QoTUiSnTypePage>(rec);
    auto* fx = Sub<QoTUiSnFixedPnl>(p, "Fixed");
    fx->orient.method.selected = QO_UI_ORIENT_AZEL;
    QoUiOrientSetMethod(&fx->orient);
    fx->orient.fields[0].value = 10 * kDeg;
    // The elevation differs between the rounds, so that the second Apply has something new to
    // store.
    fx->orient.fields[1].value = (grid ? 80 : 70) * kDeg;
    // No component of a unit vector can be 7, so the value works as a marker: it is still there if
    // the up vector was not written.
    S()->orient.upVector[0] = 7;
    // the grid conversion of the sensor's stored angles as they were
    double gaz = 0, gel = 0;
    QoErr ge = 0;
    // Taken before Apply, which replaces the stored angles this conversion starts from.
    QoAsProjPatXYToAzEl(3.5786e7, S()->orient.o.azimuth, S()->orient.o.elevation, &gaz, &gel, ge);
    Apply(sn, "BasicPointing", rec);
    Free(sn, "BasicPointing", rec);
    const QoTSnOrientation& o = S()->orient;
    if (!grid) {
      EXPECT_EQ(o.upVector[0], 7);  // nothing of the sensor record beyond the pointing
      continue;
    }
    const double el = gel;
    const double* w = o.direction;
    // The cross product of the direction w with the vector (-sin el, 0, cos el). A length near
    // zero means that the two are parallel, in which case they cannot fix an orientation together.
    const double c[3] = {w[1] * std::cos(el), -w[2] * std::sin(el) - w[0] * std::cos(el),
                         w[1] * std::sin(el)};
    if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) < 1e-5) {
      EXPECT_EQ(o.upVector[2], 1.0);  // parallel to the first vector: the z axis instead
      continue;
    }
    EXPECT_NEAR(o.upVector[0], -std::sin(el), 1e-15);
    EXPECT_EQ(o.upVector[1], 0.0);
    // The z part is compared by size alone, so either sign passes.
    EXPECT_NEAR(std::fabs(o.upVector[2]), std::cos(el), 1e-15);
  }
}

}  // namespace

namespace {

class SnSwathTool : public objpages::World {};

// The refusals come first and the page that opens last, all on the same satellite. Each row
// therefore has to hand the satellite back as it found it.
TEST_F(SnSwathTool, RefusalsAsATableAndEqualTimesDrawNothing) {
  const std::string onSat = Make(objpages::kSat1 + "/Sensor/SwS");
  const std::string onFac = Make(objpages::kCanberra + "/Sensor/SwF");
  auto* sn = reinterpret_cast<QoTSensor*>(Data(onSat));
  auto* veh = reinterpret_cast<QoTVehicle*>(Data(objpages::kSat1));
  ASSERT_NEAR(sn->orient.o.elevation, M_PI / 2, 1e-10);  // a new sensor looks down
  // Each row aims at one refusal: a parent that does not move, a boresight 1 deg away from
  // straight down, and an attitude type that swaths do not accept.
  struct Refusal {
    const char* what;
    std::string path;
    double elevation;
    int32_t attitude;
    std::vector<std::string> box;
  } cases[] = {
      {"facility", onFac, M_PI / 2, 0, {"Swaths cannot be generated for non-vehicle sensors"}},
      {"89 deg",
       onSat,
       89 * kDeg,
       0,
       {"Swaths Can Only be Generated for Sensors", "    with Fixed, Nadir-Pointing Orientation!"}},
      {"attitude",
       onSat,
       M_PI / 2,
       6,
       {"Sensor Swaths Can Only Be Generated For Vehicles", "with Default ECF Velocity Attitude!"}},
  };
  const int32_t attitude = veh->attitude.type;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const double ae[2] = {0, c.elevation};
    QoErr e = 0;
    QoSnSetAzEl(reinterpret_cast<QoTSensor*>(Data(c.path)), ae, e);
    // In the facility row this still writes to the satellite. That is not the sensor's parent
    // there, so it has no bearing on the refusal.
    veh->attitude.type = c.attitude;
    boxes.clear();
    // A refusal answers with a null record, which is why these rounds have no Free.
    EXPECT_EQ(Init(c.path, "Swath", &e), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.box);
    veh->attitude.type = attitude;
  }
  const double down[2] = {0, M_PI / 2};
  QoErr e = 0;
  // Points the sensor straight down again, so that the page can open whichever row of the table
  // ran last.
  QoSnSetAzEl(sn, down, e);
  e = 0;
  ExecFirst(onSat.c_str(), QO_LOCAL, "InitGfx", 0, e);  // the swath record comes with the graphics
  QoTUiPageRec* rec = Init(onSat, "Swath");
  ASSERT_NE(rec, nullptr);
  auto* b = Block<QoTUiSnSwath>(rec);
  EXPECT_EQ(b->start.state.disabled, 1);  // not shown yet: nothing to set
  b->show.value = 1;
  b->show.change(b);
  EXPECT_EQ(b->start.state.disabled, 0);
  // a start after the stop is refused; equal times pass and draw nothing
  b->start.value = b->stop.value + 10;
  const QoTUiMsgLines* m = Verify(onSat, "Swath", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"Sensor swath error. The stop time",
                                                "must be greater than the start time."}));
  b->start.value = b->stop.value;
  EXPECT_EQ(Verify(onSat, "Swath", rec), nullptr);
  // For the tool pages Apply is not given the page record but the address of this small argument,
  // which carries the block. The cast only fits it to the helper's parameter.
  QoTUiStandaloneArg arg{0, 0, b};
  EXPECT_EQ(Apply(onSat, "Swath", reinterpret_cast<QoTUiPageRec*>(&arg)), 0);
  ASSERT_NE(b->swath, nullptr);
  EXPECT_EQ(b->swath->show, 1);
  // The show flag is stored although nothing is drawn. A null list and an empty one both count as
  // no intervals.
  EXPECT_TRUE(!b->swath->intervals || b->swath->intervals->count == 0);
  Free(onSat, "Swath", rec);
}

}  // namespace

namespace {

class SnTgtTimesTool : public objpages::World {};

// The schedule tool works on targets the sensor already has, so the test goes through the Pointing
// page first. It then edits the schedule with Add, Modify and Remove and follows the result from
// the tool's rows into the sensor's interval list.
TEST_F(SnTgtTimesTool, BindingOrderScheduleRowsAndTheApplyReachTheSensor) {
  const std::string sn = Make(objpages::kSat1 + "/Sensor/SnT");
  // targeting applied through the Pointing page on two targets
  QoTUiPageRec* rec = Init(sn, "BasicPointing");
  auto* p = Block<QoTUiSnTypePage>(rec);
  for (size_t i = 0; i < p->list.size(); ++i)
    if (p->list[i].displayName == "Targeted") p->type.selected = static_cast<int32_t>(i);
  p->type.change(p);
  // block belongs to the type chosen at the moment, so this cast holds only after the callback
  // above has run for Targeted.
  auto* t = static_cast<QoTUiSnTargetedPnl*>(p->block);
  for (size_t i = 0; i < t->nodes.size(); ++i)
    t->available.rows[i].selected =
        t->nodes[i].path == objpages::kCanberra || t->nodes[i].path == objpages::kGreenwich;
  t->add.change(p);
  // Has to succeed before going on: the tool is opened on the sensor's stored targets, and there
  // are none before this.
  ASSERT_EQ(Apply(sn, "BasicPointing", rec), 0x2000B);
  Free(sn, "BasicPointing", rec);

  QoErr e = 0;
  // The sensor answers the command with the address of the layout packed in a word; the test only
  // reads it.
  auto* layout = reinterpret_cast<const QoTUiLayout*>(
      ExecFirst(sn.c_str(), QO_LOCAL, "UiLayoutTgtTimes", 0, e));
  ASSERT_NE(layout, nullptr);
  std::vector<int32_t> kinds;
  for (const QoTUiWidget& w : layout->bindings) kinds.push_back(w.Kind());
  EXPECT_EQ(kinds, (std::vector<int32_t>{QO_UI_LIST_VIEW, QO_UI_CHECK, QO_UI_BUTTON, QO_UI_BUTTON,
                                         QO_UI_BUTTON, QO_UI_EDIT, QO_UI_EDIT, QO_UI_CHOICE,
                                         QO_UI_CHOICE, QO_UI_LIST_VIEW}));
  rec = Init(sn, "TgtTimes");
  ASSERT_NE(rec, nullptr);
  auto* b = Block<QoTUiGnTgtTm>(rec);
  ASSERT_EQ(b->names.size(), 2u);
  EXPECT_EQ(b->target.items.size(), 2u);
  EXPECT_EQ(b->showTarget.items[0].text, "All Targets");
  // two rows, added out of order: kept by start; one modified, one removed
  auto add = [&](double s, double st, int32_t target) {
    // The entry fields are the input of the Add button. target is an index into the assigned
    // targets, so 0 and 1 are the two there are.
    b->start.value = s;
    b->stop.value = st;
    b->target.selected = target;
    b->add.change(b);
  };
  add(500, 600, 1);
  add(100, 200, 0);
  add(300, 400, 1);
  // Starts of 500, 100 and 300 come to lie as 100, 300 and 500, and the indexes used from here on
  // count in that order.
  ASSERT_EQ(b->scheduleRows.size(), 3u);
  EXPECT_EQ(b->scheduleRows[0].start, 100);
  EXPECT_EQ(b->schedule.rows[0].columns[0], b->names[0]);
  b->schedule.rows[2].selected = 1;  // 500..600
  // Selecting a row loads its times into the entry fields. Modify later writes the fields back
  // into the row that is still selected.
  b->schedule.change(b);
  EXPECT_EQ(b->start.value, 500);
  b->start.value = 700;
  b->stop.value = 800;
  b->modify.change(b);
  // 700 is still the latest start, so the changed row keeps its place at index 2.
  EXPECT_EQ(b->scheduleRows[2].start, 700);
  // The changed row is still selected, and Remove would take it along with the one meant, so all
  // selections are cleared first.
  for (QoTUiListItem& r : b->schedule.rows) r.selected = 0;
  b->schedule.rows[1].selected = 1;  // 300..400
  b->remove.change(b);
  ASSERT_EQ(b->scheduleRows.size(), 2u);
  b->useSchedule.value = 1;
  QoTUiStandaloneArg arg{0, 0, b};
  Apply(sn, "TgtTimes", reinterpret_cast<QoTUiPageRec*>(&arg));
  // Which of the two targets stands at index 1 is left open; the test only notes it and later
  // expects the same one on the sensor. It is read before Free, while the block is still there.
  const QoWord second = static_cast<QoTSnTarget*>(b->targets[1])->targetData;
  EXPECT_TRUE(second == Data(objpages::kGreenwich) || second == Data(objpages::kCanberra));
  Free(sn, "TgtTimes", rec);
  auto* td =
      static_cast<QoTSnPtTargeted*>(reinterpret_cast<QoTSensor*>(Data(sn))->orient.pointing->data);
  EXPECT_EQ(td->useSchedule, 1);
  ASSERT_NE(td->schedule, nullptr);
  ASSERT_EQ(td->schedule->count, 2);
  // What remains is 100 to 200 for target 0 and 700 to 800 for target 1, so entry 1 is the row
  // that was modified.
  auto* last = static_cast<QoTUtInterval*>(td->schedule->entries[1]);
  EXPECT_EQ(last->start, 700);
  EXPECT_EQ(last->stop, 800);
  EXPECT_EQ(static_cast<QoTSnTarget*>(last->extra)->targetData, second);
}

}  // namespace
