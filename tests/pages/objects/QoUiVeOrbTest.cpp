// The satellite's Orbit page: the chosen sub-panel's element installed on the path and
// propagated, a state that is no orbit refused and the satellite left alone; the orbit-state
// form's classical rows against a skyfield table.
#include <fstream>
#include <sstream>

#include "ObjPagesWorld.h"
#include "app/QoUiRegistry.h"
#include "astro/orbits/QoAsConvElm.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "pages/objects/QoUiVeOrb.h"

namespace {

class VeOrbPage : public objpages::World {
 protected:
  QoTVehicle* Sat() { return reinterpret_cast<QoTVehicle*>(Data(objpages::kSat1)); }
  static int32_t IndexOf(const QoTUiVeOrb* p, const std::string& name) {
    for (size_t i = 0; i < p->entries.size(); ++i)
      if (p->entries[i].name == name) return static_cast<int32_t>(i);
    return -1;
  }
  // The user picks that propagator: its form is the page's current one.
  static QoTUiOrbStateForm* Pick(QoTUiVeOrb* p, const std::string& name) {
    p->propagator.selected = IndexOf(p, name);
    QoUiVeOrbSwitch(p);
    return p->form;
  }
  // Sat1's Basic Orbit page (rec, p) on the TwoBody form, its state typed as Cartesian zeros:
  // no orbit.
  void ZeroCartesianState(QoTUiPageRec*& rec, QoTUiVeOrb*& p) {
    rec = Init(objpages::kSat1, "BasicOrbit");
    p = Block<QoTUiVeOrb>(rec);
    ASSERT_NE(p, nullptr);
    QoTUiOrbStateForm* f = Pick(p, "TwoBody");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QoUiChoiceSetByValue(&f->elementType, QO_AS_ELM_CARTESIAN));
    for (QoTUiEdit& r : f->row) r.value = 0;
  }
};

TEST_F(VeOrbPage, TheChosenSubPanelsElementIsInstalledAndPropagatedAndShownAgain) {
  QoTVehicle* v = Sat();
  ASSERT_NE(v, nullptr);
  ASSERT_STREQ(v->path.propName, "J2Perturbation");
  const auto* j2 = static_cast<const QoTVeOrbitElem*>(v->path.propData);
  const double rp = j2->perigeeRad, ecc = j2->eccentricity, inc = j2->inclination;
  ASSERT_NE(j2->timeStep, 30.0);

  QoTUiPageRec* rec = Init(objpages::kSat1, "BasicOrbit");
  auto* p = Block<QoTUiVeOrb>(rec);
  ASSERT_NE(p, nullptr);
  // the registered panels of the class, in registration order, the vehicle's own selected
  const std::vector<QoTUiPropagatorPanel>* reg = QoUiGetPropagators("Satellite");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(p->entries.size(), reg->size());
  for (size_t i = 0; i < reg->size(); ++i) EXPECT_EQ(p->entries[i].name, (*reg)[i].name);
  EXPECT_EQ(p->propagator.selected, IndexOf(p, "J2Perturbation"));

  // TwoBody, chosen: its form starts from the satellite's present orbit, in classical rows
  QoTUiOrbStateForm* f = Pick(p, "TwoBody");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->shown && f->rowsShown) << "the chosen sub-panel shows";
  ASSERT_GT(f->mu, 0);
  EXPECT_EQ(f->rowLabel[1].text, "Eccentricity");
  EXPECT_NEAR(f->row[1].value, ecc, 1e-9);
  EXPECT_NEAR(f->row[2].value, inc, 1e-9);
  EXPECT_NEAR(f->row[0].value, rp / (1 - ecc), 1e-3);
  const QoTUiOrbStateForm* kelm = p->forms[static_cast<size_t>(IndexOf(p, "KELM"))];
  if (kelm) {
    EXPECT_FALSE(kelm->shown) << "the other sub-panels are hidden";
  }
  // a wider orbit and the page's step go into the element the sub-panel answers
  f->row[0].value = 7.5e6;
  p->step.value = 30.0;
  EXPECT_EQ(Verify(objpages::kSat1, "BasicOrbit", rec), nullptr);
  EXPECT_NE(Apply(objpages::kSat1, "BasicOrbit", rec), 0);
  Free(objpages::kSat1, "BasicOrbit", rec);

  // read back: the path holds TwoBody's element and its new ephemeris
  ASSERT_STREQ(v->path.propName, "TwoBody");
  const auto* tb = static_cast<const QoTVeOrbitElem*>(v->path.propData);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(tb->timeStep, 30.0);
  EXPECT_NEAR(tb->semiMajorAxis, 7.5e6, 1e-3);
  EXPECT_NEAR(tb->perigeeRad, 7.5e6 * (1 - ecc), 1e-3);
  EXPECT_NEAR(tb->inclination, inc, 1e-9);
  ASSERT_GT(v->path.ephem.count, 2);
  EXPECT_NEAR(v->path.ephem.times[1] - v->path.ephem.times[0], 30.0, 1e-9);

  // the page opened again: TwoBody is now the vehicle's own, set at once, showing its element
  rec = Init(objpages::kSat1, "BasicOrbit");
  p = Block<QoTUiVeOrb>(rec);
  EXPECT_EQ(p->propagator.selected, IndexOf(p, "TwoBody"));
  EXPECT_EQ(p->step.value, 30.0);
  f = p->forms[static_cast<size_t>(IndexOf(p, "TwoBody"))];
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->shown);
  EXPECT_NEAR(f->row[0].value, 7.5e6, 1e-3);
  Free(objpages::kSat1, "BasicOrbit", rec);
}

// Another coordinate system chosen: the rows show the same orbit in it, and the element
// applied from them is the orbit the satellite had.
TEST_F(VeOrbPage, ASystemSwitchShowsTheSameOrbitInTheNewSystem) {
  QoTVehicle* v = Sat();
  ASSERT_NE(v, nullptr);
  const auto* j2 = static_cast<const QoTVeOrbitElem*>(v->path.propData);
  const double rp = j2->perigeeRad, ecc = j2->eccentricity, inc = j2->inclination, node = j2->raan;
  QoTUiPageRec* rec = Init(objpages::kSat1, "BasicOrbit");
  auto* p = Block<QoTUiVeOrb>(rec);
  ASSERT_NE(p, nullptr);
  QoTUiOrbStateForm* f = Pick(p, "J2Perturbation");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->coordSystem.change, nullptr);
  ASSERT_TRUE(QoUiChoiceSetByValue(&f->coordSystem, 0)) << "the body-fixed system is offered";
  f->coordSystem.change(p);
  EXPECT_GT(std::fabs(f->row[3].value - node), 1e-3) << "the node is another in the rotating frame";
  EXPECT_EQ(Verify(objpages::kSat1, "BasicOrbit", rec), nullptr);
  EXPECT_NE(Apply(objpages::kSat1, "BasicOrbit", rec), 0);
  Free(objpages::kSat1, "BasicOrbit", rec);
  const auto* now = static_cast<const QoTVeOrbitElem*>(v->path.propData);
  ASSERT_NE(now, nullptr);
  EXPECT_NEAR(now->perigeeRad, rp, 1e-3);
  EXPECT_NEAR(now->eccentricity, ecc, 1e-9);
  EXPECT_NEAR(now->inclination, inc, 1e-9);
  EXPECT_NEAR(now->raan, node, 1e-9);
  EXPECT_EQ(now->displayCoordSys, 0) << "shown in the system chosen";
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

// A state that is no orbit is refused by the verify, and an apply of it answers nothing:
// the satellite stays as it was.
TEST_F(VeOrbPage, AStateThatIsNoOrbitLeavesTheSatelliteAsItWas) {
  QoTVehicle* v = Sat();
  ASSERT_NE(v, nullptr);
  void* formerData = v->path.propData;
  const int32_t formerCount = v->path.ephem.count;
  const double formerFirst = formerCount ? v->path.ephem.times[0] : 0;
  QoTUiPageRec* rec = nullptr;
  QoTUiVeOrb* p = nullptr;
  ASSERT_NO_FATAL_FAILURE(ZeroCartesianState(rec, p));
  const QoTUiMsgLines* m = Verify(objpages::kSat1, "BasicOrbit", rec);
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->lines.empty());
  EXPECT_EQ(m->lines[0], "The orbit state is not valid:");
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
  QoTUiPageRec* rec = nullptr;
  QoTUiVeOrb* p = nullptr;
  // a state the sub-panel refuses: its refusal shows only once the page's own fields are valid
  ASSERT_NO_FATAL_FAILURE(ZeroCartesianState(rec, p));
  struct Case {
    double start, stop, step;
    const char* line;
  };
  const Case cases[] = {
      {100, 50, 60, "Stop time must not be before start time"},
      {0, 100, 0, "Step size must be greater than zero"},
      {0, 100, -1, "Step size must be greater than zero"},
      {100, 100, 60, "The orbit state is not valid:"},
  };
  for (const Case& c : cases) {
    p->start.value = c.start;
    p->stop.value = c.stop;
    p->step.value = c.step;
    const QoTUiMsgLines* m = Verify(objpages::kSat1, "BasicOrbit", rec);
    ASSERT_NE(m, nullptr) << c.line;
    ASSERT_FALSE(m->lines.empty());
    EXPECT_EQ(m->lines[0], c.line);
  }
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
