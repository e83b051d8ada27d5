// The satellite's Orbit page: the sub-panel messages in their order with the page's value
// block, the apply's answer installed on the path and propagated, an answer of none leaving
// the satellite alone; the orbit-state form's classical rows against a skyfield table.
#include <fstream>
#include <sstream>

#include "ObjPagesWorld.h"
#include "app/QoUiRegistry.h"
#include "astro/orbits/QoAsConvElm.h"
#include "objects/vehicles/QoVeOrbitElem.h"
#include "objects/vehicles/QoVehicle.h"
#include "ui/pages/objects/QoUiVeOrb.h"

namespace {

// What the test sub-panel saw: the message, the sub-panel's entry and whether the
// vehicle's propagator was its own.
struct VeOrbSeen {
  std::string msg;
  std::string entry;
  int32_t flags = -1;
  int32_t isCurrent = -1;
  bool hasForm = false;
};
std::vector<VeOrbSeen>& VeOrbCalls() {
  static std::vector<VeOrbSeen> c;
  return c;
}
bool& VeOrbApplyAnswers() {
  static bool a = true;
  return a;
}
template <const char* N>
QoWord VeOrbRecord(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  VeOrbCalls().push_back({N, p && p->entry ? p->entry->name : "", p && p->entry ? p->entry->flags : -1,
                          p ? p->isCurrent : -1, p && p->form});
  return 0;
}
QoWord VeOrbProbeInit(const char* path, QoWord d, QoWord arg, QoErr& e) {
  static constexpr char kN[] = "UiInit";
  VeOrbRecord<kN>(path, d, arg, e);
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  p->form = QoUiVeOrbStateFormInit(path, p->units, e);
  return reinterpret_cast<QoWord>(p->form);
}
QoWord VeOrbProbeVerify(const char* path, QoWord d, QoWord arg, QoErr& e) {
  static constexpr char kN[] = "UiVerify";
  return VeOrbRecord<kN>(path, d, arg, e);
}
// A copy of the satellite's element with the page's step: installed, TwoBody propagates it.
QoWord VeOrbProbeApply(const char* path, QoWord data, QoWord arg, QoErr& e) {
  static constexpr char kN[] = "UiApply";
  VeOrbRecord<kN>(path, data, arg, e);
  if (!VeOrbApplyAnswers()) return 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  void* copy = nullptr;
  QoVeOrbitElemCopy(p->vehicle->path.propData, &copy, e);
  static_cast<QoTVeOrbitElem*>(copy)->timeStep = p->step.value;
  return reinterpret_cast<QoWord>(copy);
}
QoWord VeOrbProbeFree(const char* path, QoWord d, QoWord arg, QoErr& e) {
  static constexpr char kN[] = "UiFree";
  VeOrbRecord<kN>(path, d, arg, e);
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  QoUiVeOrbStateFormFree(p->form);
  p->form = nullptr;
  return 0;
}
constexpr char kVeOrbSet[] = "UiSet", kVeOrbUnset[] = "UiUnset";

class VeOrbPage : public objpages::World {
 protected:
  void SetUp() override {
    World::SetUp();
    static const QoTMethod kProbe[] = {
        {"UiInitTwoBody", VeOrbProbeInit, 0},         {"UiSetTwoBody", VeOrbRecord<kVeOrbSet>, 0},
        {"UiUnsetTwoBody", VeOrbRecord<kVeOrbUnset>, 0}, {"UiVerifyTwoBody", VeOrbProbeVerify, 0},
        {"UiApplyTwoBody", VeOrbProbeApply, 0},       {"UiFreeTwoBody", VeOrbProbeFree, 0},
    };
    QoErr err = 0;
    QoUtAddClassMethods("Satellite", kProbe, static_cast<int32_t>(std::size(kProbe)), err);
    ASSERT_EQ(err, 0u);
    VeOrbCalls().clear();
    VeOrbApplyAnswers() = true;
  }
  QoTVehicle* Sat() { return reinterpret_cast<QoTVehicle*>(Data(objpages::kSat1)); }
  static int32_t IndexOf(const QoTUiVeOrb* p, const std::string& name) {
    for (size_t i = 0; i < p->entries.size(); ++i)
      if (p->entries[i].name == name) return static_cast<int32_t>(i);
    return -1;
  }
};

TEST_F(VeOrbPage, SubPanelMessagesInOrderAndTheApplyAnswerInstalledAndPropagated) {
  QoTVehicle* v = Sat();
  ASSERT_NE(v, nullptr);
  ASSERT_STREQ(v->path.propName, "J2Perturbation");
  const double formerStep = static_cast<QoTVeOrbitElem*>(v->path.propData)->timeStep;
  ASSERT_NE(formerStep, 30.0);

  QoTUiPageRec* rec = Init(objpages::kSat1, "BasicOrbit");
  auto* p = Block<QoTUiVeOrb>(rec);
  ASSERT_NE(p, nullptr);
  // the registered panels of the class, in registration order, the vehicle's own selected
  const std::vector<QoTUiPropagatorPanel>* reg = QoUiGetPropagators("Satellite");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(p->entries.size(), reg->size());
  for (size_t i = 0; i < reg->size(); ++i) EXPECT_EQ(p->entries[i].name, (*reg)[i].name);
  EXPECT_EQ(p->propagator.selected, IndexOf(p, "J2Perturbation"));
  ASSERT_EQ(VeOrbCalls().size(), 1u);  // TwoBody is not the vehicle's: only its UiInit so far
  EXPECT_EQ(VeOrbCalls()[0].msg, "UiInit");
  EXPECT_EQ(VeOrbCalls()[0].isCurrent, 0);

  // the user picks TwoBody; the page's step goes into the element the sub-panel answers
  p->propagator.selected = IndexOf(p, "TwoBody");
  QoUiVeOrbSwitch(p);
  p->step.value = 30.0;
  EXPECT_EQ(Verify(objpages::kSat1, "BasicOrbit", rec), nullptr);
  EXPECT_NE(Apply(objpages::kSat1, "BasicOrbit", rec), 0);
  Free(objpages::kSat1, "BasicOrbit", rec);

  std::vector<std::string> order;
  for (const VeOrbSeen& s : VeOrbCalls()) {
    order.push_back(s.msg);
    EXPECT_EQ(s.entry, "TwoBody") << s.msg;
    EXPECT_EQ(s.flags, 7) << s.msg;  // TwoBody takes every orbit kind
  }
  EXPECT_EQ(order, (std::vector<std::string>{"UiInit", "UiSet", "UiVerify", "UiApply", "UiFree"}));
  EXPECT_TRUE(VeOrbCalls()[1].hasForm);  // UiSet finds the form its UiInit made

  // read back: the path holds the answer as TwoBody's element and its new ephemeris
  ASSERT_STREQ(v->path.propName, "TwoBody");
  ASSERT_NE(v->path.propData, nullptr);
  EXPECT_EQ(static_cast<QoTVeOrbitElem*>(v->path.propData)->timeStep, 30.0);
  ASSERT_GT(v->path.ephem.count, 2);
  EXPECT_NEAR(v->path.ephem.times[1] - v->path.ephem.times[0], 30.0, 1e-9);

  // the page opened again: TwoBody is now the vehicle's own and is set at once
  VeOrbCalls().clear();
  rec = Init(objpages::kSat1, "BasicOrbit");
  p = Block<QoTUiVeOrb>(rec);
  EXPECT_EQ(p->propagator.selected, IndexOf(p, "TwoBody"));
  Free(objpages::kSat1, "BasicOrbit", rec);
  order.clear();
  for (const VeOrbSeen& s : VeOrbCalls()) order.push_back(s.msg + (s.isCurrent == 1 ? " own" : ""));
  EXPECT_EQ(order, (std::vector<std::string>{"UiInit own", "UiSet own", "UiFree own"}));
}

TEST_F(VeOrbPage, ThroughTheFrameworkTheSharedFormIsLaidOutForEachSubPanelThatMadeOne) {
  CQoPropertyPage page({"Basic", "Orbit", 0, 0}, {objpages::kSat1}, nullptr);
  ASSERT_TRUE(page.Layout());
  ASSERT_TRUE(page.Attach());
  auto* p = static_cast<QoTUiVeOrb*>(page.ValueBlock());
  ASSERT_NE(p, nullptr);
  const QoTUiOrbStateForm* form = p->forms[static_cast<size_t>(IndexOf(p, "TwoBody"))];
  ASSERT_NE(form, nullptr);
  const auto& bindings = page.Bindings();
  ASSERT_GE(bindings.size(), 2u);
  EXPECT_EQ(bindings[1].Kind(), QO_UI_CHOICE);
  EXPECT_EQ(bindings[1].desc, &p->propagator);
  // each sub-panel that made a form (TwoBody's here, and KELM's of the satellite's
  // orbit-determination pages) has its group bound once; TwoBody's rows are bound once
  int32_t made = 0;
  for (const QoTUiOrbStateForm* f : p->forms) made += f != nullptr;
  int32_t groups = 0, rows = 0;
  for (const QoTUiWidget& w : bindings) {
    if (w.Kind() == QO_UI_GROUP && w.caption == "Orbit State") ++groups;
    for (const QoTUiEdit& r : form->row)
      if (w.desc == &r) ++rows;
  }
  EXPECT_GE(made, 1);
  EXPECT_EQ(groups, made);
  EXPECT_EQ(rows, QO_UI_ORB_ROWS);
  page.Free();
}

TEST_F(VeOrbPage, AnApplyAnsweringNothingLeavesTheSatelliteAsItWas) {
  QoTVehicle* v = Sat();
  ASSERT_NE(v, nullptr);
  void* formerData = v->path.propData;
  const int32_t formerCount = v->path.ephem.count;
  const double formerFirst = formerCount ? v->path.ephem.times[0] : 0;
  VeOrbApplyAnswers() = false;
  QoTUiPageRec* rec = Init(objpages::kSat1, "BasicOrbit");
  auto* p = Block<QoTUiVeOrb>(rec);
  ASSERT_NE(p, nullptr);
  p->propagator.selected = IndexOf(p, "TwoBody");
  QoUiVeOrbSwitch(p);
  EXPECT_EQ(Apply(objpages::kSat1, "BasicOrbit", rec), 0);
  Free(objpages::kSat1, "BasicOrbit", rec);
  EXPECT_STREQ(v->path.propName, "J2Perturbation");
  EXPECT_EQ(v->path.propData, formerData);
  EXPECT_EQ(v->path.ephem.count, formerCount);
  if (formerCount) {
    EXPECT_EQ(v->path.ephem.times[0], formerFirst);
  }
}

TEST_F(VeOrbPage, PageVerifyRefusesTimesOutOfOrderBeforeAskingTheSubPanel) {
  QoTUiPageRec* rec = Init(objpages::kSat1, "BasicOrbit");
  auto* p = Block<QoTUiVeOrb>(rec);
  ASSERT_NE(p, nullptr);
  p->propagator.selected = IndexOf(p, "TwoBody");
  QoUiVeOrbSwitch(p);
  VeOrbCalls().clear();
  struct Case {
    double start, stop, step;
    const char* line;  // null: valid
  };
  const Case cases[] = {
      {100, 50, 60, "Stop time must not be before start time"},
      {0, 100, 0, "Step size must be greater than zero"},
      {0, 100, -1, "Step size must be greater than zero"},
      {100, 100, 60, nullptr},
  };
  for (const Case& c : cases) {
    p->start.value = c.start;
    p->stop.value = c.stop;
    p->step.value = c.step;
    const QoTUiMsgLines* m = Verify(objpages::kSat1, "BasicOrbit", rec);
    if (!c.line) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr) << c.line;
    ASSERT_EQ(m->lines.size(), 1u);
    EXPECT_EQ(m->lines[0], c.line);
  }
  ASSERT_EQ(VeOrbCalls().size(), 1u);  // only the valid case reached the sub-panel
  EXPECT_EQ(VeOrbCalls()[0].msg, "UiVerify");
  Free(objpages::kSat1, "BasicOrbit", rec);
}

double VeOrbWrap(double a) {
  const double t = 2 * M_PI;
  return std::fmod(std::fmod(a, t) + t, t);
}

TEST_F(VeOrbPage, ClassicalRowsOfTheFormAgainstSkyfield) {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro2/skyfield_classical.txt");
  ASSERT_TRUE(in.good());
  QoErr err = 0;
  QoTUiOrbStateForm* f = QoUiVeOrbStateFormInit(objpages::kSat1.c_str(), nullptr, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(f, nullptr);
  EXPECT_GT(f->mu, 3.9e14);  // the satellite's central body
  const int32_t classical = 1;
  ASSERT_EQ(f->elementType.items[classical].value, QO_AS_ELM_CLASSICAL);
  std::string line;
  int32_t rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double mu, st[6], rp, e, inc, node, w, nu;
    s >> mu;
    for (double& x : st) s >> x;
    s >> rp >> e >> inc >> node >> w >> nu;
    ASSERT_TRUE(s) << line;
    ++rows;
    f->mu = mu;
    // typed as Cartesian rows, then shown as classical ones
    f->elementType.selected = 0;
    for (int32_t r = 0; r < 6; ++r) f->state[r] = 0;
    QoUiOrbStateFormRefresh(f, err);
    for (int32_t r = 0; r < 6; ++r) f->row[r].value = st[r];
    f->elementType.selected = classical;
    QoUiOrbStateFormTypeSwitch(f);
    const double scale = std::abs(rp);
    EXPECT_EQ(f->rowLabel[0].text, "Semi-major Axis") << line;
    EXPECT_NEAR(f->row[0].value, rp / (1 - e), 1e-9 * std::abs(rp / (1 - e))) << line;
    EXPECT_NEAR(f->row[1].value, e, 1e-9) << line;
    EXPECT_NEAR(f->row[2].value, inc, 1e-9) << line;
    EXPECT_NEAR(f->row[3].value, VeOrbWrap(node), 1e-9) << line;
    EXPECT_NEAR(f->row[4].value, VeOrbWrap(w), 1e-9) << line;
    EXPECT_NEAR(std::remainder(f->row[5].value - nu, 2 * M_PI), 0, 1e-9) << line;
    EXPECT_EQ(f->rowLabel[5].text, "True Anomaly");
    // and back: the classical rows give the table's state
    f->elementType.selected = 0;
    QoUiOrbStateFormTypeSwitch(f);
    for (int32_t r = 0; r < 3; ++r) EXPECT_NEAR(f->row[r].value, st[r], 1e-9 * scale) << line;
    const double speed = std::sqrt(st[3] * st[3] + st[4] * st[4] + st[5] * st[5]);
    for (int32_t r = 3; r < 6; ++r) EXPECT_NEAR(f->row[r].value, st[r], 1e-9 * speed) << line;
  }
  EXPECT_GT(rows, 20);

  // shown and hidden: the rows apart from the rest of the form
  QoUiVeOrbStateFormShow(f, 1);
  EXPECT_EQ(f->epoch.state.shown, 1);
  EXPECT_EQ(f->row[0].state.shown, 0);
  EXPECT_EQ(f->extra.state.shown, 0);  // no button without a label
  QoUiOrbStateFormShowRows(f, 1);
  EXPECT_EQ(f->row[5].state.shown, 1);
  QoUiOrbStateFormShowRows(f, 0);
  QoUiVeOrbStateFormShow(f, 0);
  EXPECT_EQ(f->row[5].state.shown, 0);
  EXPECT_EQ(f->coordSystem.state.shown, 0);
  QoUiVeOrbStateFormFree(f);
}

}  // namespace
