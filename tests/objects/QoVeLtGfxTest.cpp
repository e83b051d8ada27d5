// The Lifetime extension on a propagated satellite: the estimate from a J2 and an SGP4 path,
// the flags that decide when it runs again, and the last orbit on the display list.
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "VehicleTestTree.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestSegments.h"

namespace {

using namespace vetest;
constexpr double kDegVeLtGfx = M_PI / 180.0;
constexpr double kMu = 3.986004418e14;

struct LtWorld {
  int32_t parentSeg = 0;
  bool colorFails = false;
  std::vector<std::string> info;
  int updates = 0;
};
LtWorld& W() {
  static LtWorld w;
  return w;
}
QoWord WParentSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W().parentSeg; }
QoWord WInfo(const char*, QoWord, QoWord a, QoErr& err) {
  err = 0;
  W().info.push_back(a ? reinterpret_cast<const char*>(a) : "");
  return 0;
}
QoWord WUpdate(const char*, QoWord, QoWord, QoErr& err) { return err = 0, ++W().updates, 0; }
// An external SGP4 module: a circular equatorial (or polar) orbit of 7000 km at every time asked.
int g_moduleCalls = 0;
bool g_modulePolar = false;
void ModuleStateAt(const QoTTleElem*, double* times, double* pos, double* vel, int32_t* count,
                   QoErr& err) {
  err = 0;
  ++g_moduleCalls;
  const double r = 7.0e6, v = std::sqrt(3.98600799644e14 / r);
  for (int32_t i = 0; i < *count; ++i) {
    times[i] = 0;
    pos[3 * i] = r, pos[3 * i + 1] = 0, pos[3 * i + 2] = 0;
    vel[3 * i] = 0, vel[3 * i + 1] = g_modulePolar ? 0 : v, vel[3 * i + 2] = g_modulePolar ? v : 0;
  }
}
QoWord WModule(const char*, QoWord, QoWord index, QoErr& err) {
  err = 0;
  return index == 1 ? reinterpret_cast<QoWord>(&ModuleStateAt) : 0;
}
// the satellite's own graphics answers, as its graphics table gives them
QoWord SatLine(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 2; }
QoWord SatColor(const char*, QoWord, QoWord, QoErr& err) {
  if (W().colorFails) return err = 42, 0;
  return err = 0, 5;
}

using vetest::WithSum;

class LtSat : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    W() = LtWorld{};
    QoErr err = 0;
    int32_t n = 0;
    const QoTMethod* m = QoVeLifetimeMethods(&n);
    QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef("Satellite")}, "Lifetime", m, n,
                    err);
    ASSERT_EQ(err, 0u);
    static const QoTMethod sat[] = {{"Line", SatLine, 0}, {"Color", SatColor, 0}};
    QoUtAddClassMethods("Satellite", sat, 2, err);
    static const QoTMethod app[] = {{"ParentSeg", WParentSeg, 0},
                                    {"UiSetInfoMsg", WInfo, 0},
                                    {"UpdateGfx", WUpdate, 0},
                                    {"ExtModFunction", WModule, 0}};
    QoUtAddClassMethods("Application", app, 4, err);
    QoGxSegResetForTest();
    QoGxDeviceInit(1);
    QoGxSetCurrentWindow(QoGxWinNew(1));
    W().parentSeg = QoGxSegNewId();
    // constant flux from January 2007, eleven years and more
    std::ofstream f(File("flux.dat"));
    f << "2007 1 2019 12 0 0 156\n";
    for (int k = 0; k < 156; ++k)
      f << 2007 + k / 12 << " " << k % 12 + 1 << " 225.0 150.0 30.0 15.0\n";
  }
  LtSat() : VehicleTree({QoVeRegisterOrbitRows, QoVeRegisterMsgp4Rows}) {}
  static std::string Sat(const std::string& name) { return PathOf("Satellite", name); }
  // The extension's record: its handlers answer it, and clearing an empty drawing changes nothing.
  static QoTVeLifetime* Lt(const std::string& name) {
    QoErr e = 0;
    return reinterpret_cast<QoTVeLifetime*>(
        ExecFirst(Sat(name).c_str(), QO_LOCAL, "ClearLtGraphics", 0, e));
  }
  void UseFlux(QoTVeLifetime* lt) {
    const std::string name = File("flux.dat");
    QoErr e = 0;
    lt->fluxFile = static_cast<char*>(QoMMemAlloc(name.size() + 1, 1, e));
    std::memcpy(lt->fluxFile, name.c_str(), name.size() + 1);
  }
  // A J2 satellite on a low near-circular orbit, propagated over ten minutes.
  QoTVehicle* J2Sat(const std::string& name, double perigeeAlt, double incDeg = 51.6) {
    return J2Satellite(name, 6378137.0 + perigeeAlt, 0.001, incDeg * kDegVeLtGfx);
  }
  // An SGP4 satellite from one element set, propagated over ten minutes.
  QoTVehicle* Iss() {
    QoTVehicle* v = Make("Satellite", "iss");
    QoTTle t{};
    t.name = "25544";
    const std::string a =
        WithSum("1 25544U 98067A   07182.50000000  .00020000  00000-0  14000-3 0  990");
    const std::string b =
        WithSum("2 25544  51.6400 100.0000 0005000  90.0000 270.0000 15.72000000 1000");
    std::snprintf(t.line1, sizeof t.line1, "%s", a.c_str());
    std::snprintf(t.line2, sizeof t.line2, "%s", b.c_str());
    QoErr err = 0;
    ExecFirst(Sat("iss").c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(&t), err);
    EXPECT_EQ(err, 0u);
    double span[2] = {0, 600};
    ExecFirst(Sat("iss").c_str(), QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(span), err);
    EXPECT_EQ(err, 0u);
    EXPECT_GT(v->path.ephem.count, 0);
    return v;
  }
  static QoErr Compute(const std::string& name) {
    QoErr err = 0;
    ExecFirst(Sat(name).c_str(), QO_UPLOCAL, "ComputeLt", 0, err);
    return err;
  }
  static std::vector<QoTGxElement*> Elements(int32_t seg) { return pyxtest::SegmentElements(seg); }
};

TEST_F(LtSat, J2PathGivesTheElementsAtItsEpochAndDecays) {
  QoTVehicle* v = J2Sat("sat", 200000.0);
  QoTVeLifetime* lt = Lt("sat");
  ASSERT_NE(lt, nullptr);
  UseFlux(lt);
  ASSERT_EQ(Compute("sat"), 0u);
  ASSERT_EQ(lt->status, 0);
  EXPECT_EQ(lt->computed, 1);
  EXPECT_EQ(lt->stale, 0);
  // a rotation from J2000 to true of date keeps the shape of the orbit
  const double rp = 6578137.0, e = 0.001;
  EXPECT_NEAR(lt->semiParameter, rp * (1.0 + e), 1e-6);
  EXPECT_NEAR(lt->eccentricity, e, 1e-12);
  EXPECT_NEAR(lt->inclination, 51.6 * kDegVeLtGfx, 0.3 * kDegVeLtGfx);
  EXPECT_EQ(lt->year, 2007);
  EXPECT_EQ(lt->month, 7);
  EXPECT_EQ(lt->day, 1);
  EXPECT_EQ(lt->hour, 12);
  EXPECT_EQ(lt->minute, 0);
  EXPECT_NEAR(lt->second, 0.0, 1e-6);
  char epsec[64];
  QoErr de = 0;
  QoUtDateConvert(vetest::kEpoch, QO_DATE_UTCG, epsec, QO_DATE_EPSEC, de);
  EXPECT_NEAR(lt->initialTime, std::atof(epsec), 1e-6);
  // a few days at 200 km with 13.65 m^2 per 1000 kg
  EXPECT_GT(lt->lifetime, 0.5 * 86400.0);
  EXPECT_LT(lt->lifetime, 30.0 * 86400.0);
  EXPECT_DOUBLE_EQ(lt->decayEpoch, lt->initialTime + lt->lifetime);
  ASSERT_NE(lt->history, nullptr);
  QoErr le = 0;
  const int32_t n = QoUtListNumEntries(lt->history, le);
  ASSERT_GT(n, 1);
  auto* last = static_cast<QoTVeLtRecord*>(QoUtListGetNthEntry(n, lt->history, le));
  EXPECT_EQ(last->orbit, lt->decayOrbit);
  // unchanged: the second request keeps the very same results
  QoTList* before = lt->history;
  ASSERT_EQ(Compute("sat"), 0u);
  EXPECT_EQ(lt->history, before);
  // a new path marks them stale, through the satellite's own change notice
  QoErr err = 0;
  ExecFirst(Sat("sat").c_str(), QO_LOCAL, "IntervalUpdate", 0, err);
  EXPECT_EQ(lt->computed, 0);
  EXPECT_EQ(lt->stale, 1);
  (void)v;
}

TEST_F(LtSat, Sgp4PathTakesTheStateAtTheSetsEpoch) {
  QoTVehicle* v = Iss();
  QoTVeLifetime* lt = Lt("iss");
  UseFlux(lt);
  ASSERT_EQ(Compute("iss"), 0u);
  ASSERT_EQ(lt->status, 0);
  EXPECT_EQ(lt->year, 2007);
  EXPECT_EQ(lt->month, 7);
  EXPECT_EQ(lt->day, 1);
  EXPECT_EQ(lt->hour, 12);
  // osculating against mean: the semi-major axis from the mean motion within 20 km
  const double n = 15.72 * 2 * M_PI / 86400.0;
  const double aMean = std::cbrt(3.98600799644e14 / (n * n));
  const double aOsc = lt->semiParameter / (1.0 - lt->eccentricity * lt->eccentricity);
  EXPECT_NEAR(aOsc, aMean, 20000.0);
  EXPECT_NEAR(lt->inclination, 51.64 * kDegVeLtGfx, 0.05 * kDegVeLtGfx);
  EXPECT_GT(lt->lifetime, 10.0 * 86400.0);
  // beside it, the closed form of the same set
  double life = 0, decay = 0;
  int32_t st = -1;
  QoVeLtSgp4Estimate(Sat("iss").c_str(), &life, &decay, &st);
  EXPECT_EQ(st, 0);
  EXPECT_GT(life, 0.0);
  EXPECT_NEAR(decay, lt->initialTime + life, 1e-3);
  (void)v;
}

TEST_F(LtSat, Sgp4SetOfAnExternalModuleTakesTheModulesState) {
  QoTVehicle* v = Iss();
  QoErr e = 0;
  auto* set =
      static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(v->path.elemIndex, v->path.elemSets, e));
  ASSERT_NE(set, nullptr);
  set->module = 1;
  QoTVeLifetime* lt = Lt("iss");
  UseFlux(lt);
  lt->orbitLimit = 5;
  g_moduleCalls = 0;
  g_modulePolar = false;
  ASSERT_EQ(Compute("iss"), 0u);
  EXPECT_EQ(g_moduleCalls, 1);
  EXPECT_NEAR(lt->semiParameter, 7.0e6, 1e-3);
  EXPECT_NEAR(lt->eccentricity, 0.0, 1e-12);
  EXPECT_NEAR(lt->inclination, 0.0, 1e-12);
  EXPECT_EQ(lt->status, 2);  // 5 orbits at 620 km do not decay
  // a polar state: the estimate runs just below pi/2, which the theory cannot take
  g_modulePolar = true;
  lt->stale = 1;  // as a change notice leaves it
  ASSERT_EQ(Compute("iss"), 0u);
  EXPECT_EQ(lt->inclination, 1.5707963267948966 - 1.7454e-6);
  g_modulePolar = false;
}

TEST_F(LtSat, PropagatorOutsideTheEstimateIsRefusedWithMinusOne) {
  QoTVehicle* v = Make("Satellite", "other");
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_ORBIT, "TestProp", NewSet(0, 600, 60, 1.0), 1, err);
  ASSERT_EQ(err, 0u);
  ExecFirst(Sat("other").c_str(), QO_LOCAL, "IntervalUpdate", 0, err);
  QoTVeLifetime* lt = Lt("other");
  UseFlux(lt);
  EXPECT_EQ(Compute("other"), static_cast<QoErr>(-1));
  EXPECT_EQ(lt->computed, 0);
  EXPECT_EQ(lt->stale, 1);
}

TEST_F(LtSat, LastOrbitIsOneOrbitCentredOnTheDecayRecordAtTripleWidth) {
  J2Sat("sat", 200000.0);
  QoTVeLifetime* lt = Lt("sat");
  UseFlux(lt);
  QoErr err = 0;
  const std::string p = Sat("sat");
  ExecFirst(p.c_str(), QO_LOCAL, "InitGfx", 0, err);
  ASSERT_NE(lt->gfx, nullptr);
  QoTVeLtGfx* g = lt->gfx;
  EXPECT_EQ(g->show, 1);
  QoTGxWindow* win = QoGxCurrentWindow();
  ASSERT_NE(QoGxSegFind(win, g->topSeg), nullptr);
  EXPECT_EQ(QoGxSegFind(win, g->topSeg)->parent, QoGxSegFind(win, W().parentSeg));
  EXPECT_EQ(QoGxSegFind(win, g->pathSeg)->parent, QoGxSegFind(win, g->topSeg));
  EXPECT_EQ(QoGxSegFind(win, g->pathSeg)->shared, 1);
  // nothing to draw before a result
  ExecFirst(p.c_str(), QO_LOCAL, "DrawLtGraphics", 0, err);
  EXPECT_TRUE(Elements(g->pathSeg).empty());
  ASSERT_EQ(Compute("sat"), 0u);
  ASSERT_EQ(lt->status, 0);
  ExecFirst(p.c_str(), QO_LOCAL, "DrawLtGraphics", 0, err);
  EXPECT_EQ(err, 0u);
  const std::vector<QoTGxElement*> el = Elements(g->pathSeg);
  ASSERT_EQ(el.size(), 5u);
  auto intOf = [](QoTGxElement* e) { return static_cast<QoTGxIntRec*>(e->data)->value; };
  EXPECT_EQ(el[0]->type, QO_GX_GLNS);
  EXPECT_EQ(intOf(el[0]), 2);
  EXPECT_EQ(el[1]->type, QO_GX_GCOL);
  EXPECT_EQ(intOf(el[1]), 5);
  ASSERT_EQ(el[2]->type, QO_GX_GLNW);
  EXPECT_EQ(static_cast<QoTGxFloatRec*>(el[2]->data)->value, 3.0);
  ASSERT_EQ(el[3]->type, QO_GX_GMLN);
  ASSERT_EQ(el[4]->type, QO_GX_GLNW);
  EXPECT_EQ(static_cast<QoTGxFloatRec*>(el[4]->data)->value, 1.0);
  // one period about the last record, every 60 s
  QoErr le = 0;
  auto* last = static_cast<QoTVeLtRecord*>(
      QoUtListGetNthEntry(QoUtListNumEntries(lt->history, le), lt->history, le));
  const double period = 2 * M_PI * std::sqrt(std::pow(last->sma, 3) / kMu);
  ASSERT_GT(g->count, 2);
  EXPECT_NEAR(g->times[0], last->time - period / 2, 1e-3);
  EXPECT_GT(g->times[g->count - 1], last->time + period / 2 - 60.0 - 1e-6);
  EXPECT_LE(g->times[g->count - 1], last->time + period / 2 + 1e-3);
  EXPECT_EQ(static_cast<QoTGxMapLineRec*>(el[3]->data)->count, g->count);
  // at the record's own time the orbit is at its perigee
  int32_t mid = 0;
  for (int32_t k = 0; k < g->count; ++k)
    if (std::fabs(g->times[k] - last->time) < std::fabs(g->times[mid] - last->time)) mid = k;
  const double* x = g->positions + 3 * mid;
  const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  const double rp = last->sma * (1.0 - last->ecc);
  const double dt = std::fabs(g->times[mid] - last->time);
  EXPECT_NEAR(r, rp, 1.0 + dt * dt * 0.01);
  // the satellite's colour is not answered: colour 7
  W().colorFails = true;
  ExecFirst(p.c_str(), QO_LOCAL, "DrawLtGraphics", 0, err);
  ASSERT_EQ(Elements(g->pathSeg).size(), 5u);
  EXPECT_EQ(intOf(Elements(g->pathSeg)[1]), 7);
  // a new path clears the drawing with the results
  ExecFirst(p.c_str(), QO_LOCAL, "IntervalUpdate", 0, err);
  EXPECT_TRUE(Elements(g->pathSeg).empty());
  // the block says whether it shows
  g->show = 0;
  // picking the line names the satellite
  QoTGxSegment* seg = QoGxSegFind(win, g->pathSeg);
  ASSERT_NE(seg->pickFn, nullptr);
  QoTGxPickArg pick{};
  pick.word = static_cast<QoWord>(g->pathSeg);
  seg->pickFn(&pick, seg->pickData);
  ASSERT_FALSE(W().info.empty());
  EXPECT_EQ(W().info.back(), "sat");
  W().info.clear();
  EXPECT_EQ(QoVeLifetimeObjectPicked(p.c_str(), reinterpret_cast<QoWord>(lt), 0, err), 0);
  EXPECT_TRUE(W().info.empty());
  // removed: the segments and the record go
  const int32_t top = g->topSeg, path = g->pathSeg;
  ExecFirst(p.c_str(), QO_LOCAL, "RemoveGfx", 0, err);
  EXPECT_EQ(lt->gfx, nullptr);
  EXPECT_EQ(QoGxSegFind(win, top), nullptr);
  EXPECT_EQ(QoGxSegFind(win, path), nullptr);
  ExecFirst(p.c_str(), QO_LOCAL, "ClearLtGraphics", 0, err);
  ExecFirst(p.c_str(), QO_LOCAL, "DrawLtGraphics", 0, err);
  EXPECT_EQ(err, 0u);
}

// A satellite unloaded without a RemoveGfx before (a scenario's unload sends none) takes the
// lifetime graphics' segments with it: none stays behind in the display list.
TEST_F(LtSat, UnloadTakesTheSegmentsOfTheLifetimeGraphics) {
  J2Sat("sat", 200000.0);
  QoTVeLifetime* lt = Lt("sat");
  QoErr err = 0;
  const std::string p = Sat("sat");
  ExecFirst(p.c_str(), QO_LOCAL, "InitGfx", 0, err);
  ASSERT_NE(lt->gfx, nullptr);
  const int32_t top = lt->gfx->topSeg, path = lt->gfx->pathSeg;
  QoTGxWindow* win = QoGxCurrentWindow();
  ASSERT_NE(QoGxSegFind(win, top), nullptr);
  const size_t before = QoGxDeviceGet()->shared.size();
  QoUtUnloadInst(p.c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoGxSegFind(win, top), nullptr);
  EXPECT_EQ(QoGxSegFind(win, path), nullptr);
  EXPECT_LE(QoGxDeviceGet()->shared.size() + 2, before);
}

}  // namespace
