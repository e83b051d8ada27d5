// Passes, display periods and pass numbers of vehicle paths, and the vehicles' eclipse
// record with its block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "VehicleTestTree.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "objects/access/QoIvRptUtil.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePathBlock.h"

namespace vetest {
namespace {

// Lengths are in metres and times in seconds throughout, so kMu is in m^3/s^2; kDeg turns degrees
// into radians.
constexpr double kPi = 3.141592653589793, kDeg = kPi / 180;
constexpr double kMu = 3.986004418e14;

// Gives the tests a satellite named sat without an ephemeris. Install supplies one,
// QoVePathCalcPasses then fills the pass list, and Pass, Passes and Display read the results back.
class PassVehTest : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    sat = Make("Satellite", "sat");
    ASSERT_NE(sat, nullptr);
  }
  // A body-fixed ephemeris of an orbit under the J2 rates, installed in the path.
  void Install(QoTVehicle* v, double rp, double e, double incl, double span, double step,
               QoVePathKind kind = QO_VE_PATH_ORBIT) {
    std::vector<double> t;
    // The small tolerance keeps the end point when span is a multiple of step: 600 by 60 gives 11
    // samples, 0 to 600. Otherwise the last sample falls short of span: eight periods, about 46628
    // s, by 60 end at 46620.
    for (double x = 0; x <= span + 1e-9; x += step) t.push_back(x);
    const int32_t n = static_cast<int32_t>(t.size());
    // The size is given as perigee radius, so the semi-major axis is rp / (1 - e); the three fixed
    // angles place the start of the ephemeris away from a node.
    QoTAsClassical el{rp, e, incl, 0.3, 0.2, 0.1};
    double *p = nullptr, *vel = nullptr;
    QoErr err = 0;
    QoAsJ2Ephem(&el, 0.0, t.data(), n, kMu, 1.0826e-3, 6378137.0, &p, &vel, nullptr, -1, err);
    ASSERT_EQ(err, 0u);
    // These three arrays are handed to the path by QoVePathInstallEphem and must not be freed
    // here, unlike the inertial p and vel.
    auto* tt = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* fp = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* fv = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    for (int32_t i = 0; i < n; ++i) {
      tt[i] = t[i];
      // Each sample is turned at its own time, because the fixed frame rotates with the Earth
      // between samples.
      QoAsCbInertialToFixed1Pt(v->path.ephem.cb, p + 3 * i, vel + 3 * i, t[i], fp + 3 * i,
                               fv + 3 * i, err);
    }
    QoMMemFree(p, err);
    QoMMemFree(vel, err);
    v->path.kind = kind;
    QoVePathInstallEphem(&v->path, n, tt, fp, fv, err);
    ASSERT_EQ(err, 0u);
  }
  // Reads the periods through the vehicle's DisplayPeriod command, as other objects would. A null
  // list comes back as an empty vector, and the list itself is not released here.
  std::vector<std::pair<double, double>> Display(QoTVehicle* v) {
    QoErr err = 0;
    auto* l = reinterpret_cast<QoTList*>(
        ExecFirst(PathOf("Satellite", "sat").c_str(), QO_LOCAL, "DisplayPeriod", 0, err));
    (void)v;
    std::vector<std::pair<double, double>> out;
    if (!l) return out;
    QoUtListIterate(l, err);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(l, err)))
      out.emplace_back(iv->start, iv->stop);
    return out;
  }
  // Passes are counted from 1 by position in the list, which differs from passNumber once
  // firstPass is not 1. The pass record hangs on the interval's extra pointer. The pass definition
  // must exist, so call this after the passes are computed.
  const QoTAsPass* Pass(int32_t n) {
    QoErr e;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, sat->path.passDefn->passList, e));
    return iv ? static_cast<const QoTAsPass*>(iv->extra) : nullptr;
  }
  // Gives 0 when there is no definition or no list, so it can also be asked after a failed
  // computation.
  int32_t Passes() {
    QoErr e;
    return sat->path.passDefn && sat->path.passDefn->passList
               ? QoUtListNumEntries(sat->path.passDefn->passList, e)
               : 0;
  }
  QoTVehicle* sat = nullptr;
};

TEST_F(PassVehTest, NewPassDefinitionDefaults) {
  Install(sat, 7000e3, 0.001, 50 * kDeg, 600, 60);
  QoErr err = 0;
  QoVePassDefnInit(&sat->path, err);
  const QoTPassDefn* d = sat->path.passDefn;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->firstPass, 1);
  EXPECT_EQ(d->breakNode, 1);
  EXPECT_EQ(d->coordSystem, 1);
  EXPECT_EQ(d->latitude, 0.0);
  EXPECT_EQ(d->maintainPassNum, 0);
  EXPECT_EQ(d->displayScheme, 0);
  EXPECT_EQ(d->displayFlag, 0);
  EXPECT_EQ(d->rangeFirstPass, 1);
  // The largest 32-bit integer stands for an open end, so the default range of 1 to this value
  // leaves out no pass.
  EXPECT_EQ(d->rangeLastPass, 2147483647);
  EXPECT_EQ(d->searchKind, 1);
  // a route path gets none
  QoTVehicle* ship = Make("Ship", "boat");
  QoVePassDefnInit(&ship->path, err);
  EXPECT_EQ(ship->path.passDefn, nullptr);
}

TEST_F(PassVehTest, DisplaySchemesOverTheComputedPasses) {
  // Kepler's period 2 pi sqrt(a^3 / mu), about 5828.5 s for a semi-major axis of 7000 km.
  const double period = 2 * kPi * std::sqrt(std::pow(7000e3, 3) / kMu);
  // A perigee of 7000 km times 0.999 with an eccentricity of 0.001 gives a semi-major axis of 7000
  // km, the one the period was computed from.
  Install(sat, 7000e3 * 0.999, 0.001, 50 * kDeg, 8 * period, 60);
  QoErr err = 0;
  QoVePathCalcPasses(&sat->path, err);
  ASSERT_EQ(err, 0u);
  // A lower bound and not an exact count, because the incomplete passes at the ends of the
  // ephemeris are in the list too.
  ASSERT_GE(Passes(), 8);
  const double first = sat->path.ephem.times[0],
               last = sat->path.ephem.times[sat->path.ephem.count - 1];
  using Spans = std::vector<std::pair<double, double>>;
  EXPECT_EQ(Display(sat), (Spans{{first, last}}));
  QoTPassDefn* d = sat->path.passDefn;
  // Scheme 2 shows the passes of the range, both ends included: 3 to 5 give three spans.
  // Neighbouring passes stay separate spans although they touch.
  d->displayScheme = 2;
  d->rangeFirstPass = 3;
  d->rangeLastPass = 5;
  // The display periods are kept, not worked out when asked, so a changed definition shows up
  // after this call.
  QoVePassDisplayUpdate(&sat->path, err);
  EXPECT_EQ(Display(sat), (Spans{{Pass(3)->start->time, Pass(3)->end->time},
                                 {Pass(4)->start->time, Pass(4)->end->time},
                                 {Pass(5)->start->time, Pass(5)->end->time}}));
  // This flag hides the path whatever the scheme: the range of 3 to 5 is still set, yet no span is
  // left.
  d->displayFlag = 3;
  QoVePassDisplayUpdate(&sat->path, err);
  EXPECT_TRUE(Display(sat).empty());
  // by period: the union of the Periods list; without one the whole span
  d->displayFlag = 0;
  d->displayScheme = 1;
  QoVePassDisplayUpdate(&sat->path, err);
  EXPECT_EQ(Display(sat), (Spans{{first, last}}));
  // The list sorts its intervals and owns them through QoUtIntervalFree, so the entries must come
  // from the QoM allocator and are not freed by the test.
  d->periodList = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // The first two overlap and merge into 1000 to 3000; the third stands apart and stays 9000 to
  // 9500.
  for (auto [a, b] :
       {std::pair{1000.0, 2000.0}, std::pair{1500.0, 3000.0}, std::pair{9000.0, 9500.0}}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a;
    iv->stop = b;
    QoUtListAddEntry(iv, d->periodList, err);
  }
  QoVePassDisplayUpdate(&sat->path, err);
  EXPECT_EQ(Display(sat), (Spans{{1000, 3000}, {9000, 9500}}));
}

TEST_F(PassVehTest, EpochShiftMovesPassesWithoutANewSearch) {
  const double period = 2 * kPi * std::sqrt(std::pow(7000e3, 3) / kMu);
  Install(sat, 7000e3, 0.001, 50 * kDeg, 3 * period, 60);
  QoErr err = 0;
  QoVePathCalcPasses(&sat->path, err);
  const QoTAsPass* p2 = Pass(2);
  // The times are copied before the shift, because p2 points at the live record that EpochUpdate
  // changes in place.
  const double s = p2->start->time, e = p2->end->time;
  const double node = p2->descNode->time;
  double shift = 3600;
  ExecFirst(PathOf("Satellite", "sat").c_str(), QO_LOCAL, "EpochUpdate",
            reinterpret_cast<QoWord>(&shift), err);
  ASSERT_EQ(err, 0u);
  // An unchanged address shows that the records were moved in time; a new search would have built
  // other ones.
  EXPECT_EQ(Pass(2), p2);  // the same records
  EXPECT_DOUBLE_EQ(p2->start->time, s + 3600);
  EXPECT_DOUBLE_EQ(p2->end->time, e + 3600);
  EXPECT_DOUBLE_EQ(p2->descNode->time, node + 3600);
  // The display periods have to move along with the ephemeris and the passes, or the drawn span
  // would miss the path by an hour.
  EXPECT_DOUBLE_EQ(Display(sat).front().first, sat->path.ephem.times[0]);
}

TEST_F(PassVehTest, HyperbolaGivesNoPassesAnd1008) {
  Install(sat, 7000e3, 0.001, 50 * kDeg, 600, 60);
  // Escape speed is about 1.414 times circular speed, so a factor of 1.6 turns the nearly circular
  // orbit into a hyperbola, which has no period and no repeating nodes. The positions stay as they
  // are.
  for (int32_t i = 0; i < 3 * sat->path.ephem.count; ++i) sat->path.ephem.velocities[i] *= 1.6;
  QoErr err = 0;
  QoVePathCalcPasses(&sat->path, err);
  EXPECT_EQ(err, 1008u);
  EXPECT_EQ(Passes(), 0);
}

TEST_F(PassVehTest, PassNumbersAndDecimalsOnRealPasses) {
  const double period = 2 * kPi * std::sqrt(std::pow(7000e3, 3) / kMu);
  Install(sat, 7000e3, 0.0005, 50 * kDeg, 6 * period, 30);
  QoErr err = 0;
  sat->path.passDefn = nullptr;
  // The first computation creates the definition, which is what lets firstPass be set on the next
  // line; the second one numbers the passes anew from 10.
  QoVePathCalcPasses(&sat->path, err);
  sat->path.passDefn->firstPass = 10;
  QoVePathCalcPasses(&sat->path, err);
  ASSERT_GE(Passes(), 6);
  const std::string path = PathOf("Satellite", "sat");
  auto number = [&](double t, QoErr& e) {
    return static_cast<int32_t>(
        ExecFirst(path.c_str(), QO_LOCAL, "DeterminePassNumber", reinterpret_cast<QoWord>(&t), e));
  };
  const QoTAsPass* p3 = Pass(3);
  QoErr e = 0;
  // The third pass counted from 10 is number 12.
  EXPECT_EQ(number(0.5 * (p3->start->time + p3->end->time), e), 12);
  EXPECT_EQ(e, 0u);
  // the first pass starts after the ephemeris start; the second is the first complete one
  const QoTAsPass* p2 = Pass(2);
  // A tenth of a pass before the second one is still inside the incomplete first pass, number 10.
  EXPECT_EQ(number(p2->start->time - 0.1 * p2->duration, e), 10);
  // before the ephemeris: extrapolated from the first complete pass
  EXPECT_EQ(number(p2->start->time - 1.1 * p2->duration, e), 9);
  // The number is usable although an error is set: 4012 marks it as extrapolated. Going back 1.1
  // passes from the start of number 11 crosses 10 and lands in 9.
  EXPECT_EQ(e, 4012u);
  const QoTAsPass* last = Pass(Passes());
  // 2.5 durations after the start of the last pass, two whole passes have gone by, so the number
  // grows by 2.
  EXPECT_EQ(number(last->start->time + 2.5 * p2->duration, e), last->passNumber + 2);
  EXPECT_EQ(e, 4012u);
  // the fraction of the pass by mean anomaly from its start
  auto decimal = [&](double t) {
    QoErr de = 0;
    // The command returns the address of a double as a word, not the value itself.
    return *reinterpret_cast<double*>(
        ExecFirst(path.c_str(), QO_LOCAL, "PassDecimal", reinterpret_cast<QoWord>(&t), de));
  };
  // One second into the pass keeps clear of the boundary with pass 11 and adds about 1/5830, or
  // 0.0002, well inside the tolerance.
  EXPECT_NEAR(decimal(p3->start->time + 1.0), 12.0, 1e-3);
  // Mean anomaly grows evenly with time, so half the duration gives 12.5 and a quarter 12.25.
  EXPECT_NEAR(decimal(p3->start->time + 0.5 * p3->duration), 12.5, 2e-3);
  EXPECT_NEAR(decimal(p3->start->time + 0.25 * p3->duration), 12.25, 2e-3);
}

// The pass columns of the access reports on a real satellite: numbers where the passes
// give one (extrapolated too), "N/A" where the numbering fails.
TEST_F(PassVehTest, ReportPassTextOfARealSatellite) {
  const double period = 2 * kPi * std::sqrt(std::pow(7000e3, 3) / kMu);
  Install(sat, 7000e3, 0.0005, 50 * kDeg, 6 * period, 30);
  QoErr err = 0;
  QoVePathCalcPasses(&sat->path, err);
  ASSERT_GE(Passes(), 6);
  const QoTAsPass* p3 = Pass(3);
  const QoTAsPass* p2 = Pass(2);
  const std::string path = PathOf("Satellite", "sat");
  EXPECT_EQ(qoivrpt::PassText(path.c_str(), 0.5 * (p3->start->time + p3->end->time)),
            std::to_string(p3->passNumber));
  // With the default firstPass of 1 the second pass is number 2, so the text here is "0". Zero is
  // a real pass number and must not be taken for a missing one.
  EXPECT_EQ(qoivrpt::PassText(path.c_str(), p2->start->time - 1.1 * p2->duration),
            std::to_string(p2->passNumber - 2));
  // no ephemeris: the vehicle answers -1 with 4003
  Make("Satellite", "bare");
  const std::string bare = PathOf("Satellite", "bare");
  QoErr e = 0;
  double t = 100;
  EXPECT_EQ(static_cast<int32_t>(ExecFirst(bare.c_str(), QO_LOCAL, "DeterminePassNumber",
                                           reinterpret_cast<QoWord>(&t), e)),
            -1);
  EXPECT_EQ(e, 4003u);
  // The report has to go by the error and not print the -1; the extrapolation code 4012 above
  // still gave a number.
  EXPECT_EQ(qoivrpt::PassText(bare.c_str(), t), "N/A");
}

TEST_F(PassVehTest, DisplayPeriodOfPathsWithoutPasses) {
  QoTVehicle* gv = Make("GroundVehicle", "rover");
  QoErr err = 0;
  const std::string gp = PathOf("GroundVehicle", "rover");
  // Without an ephemeris there is no span to show, so the command answers 0 with 4008.
  EXPECT_EQ(ExecFirst(gp.c_str(), QO_LOCAL, "DisplayPeriod", 0, err), 0);
  EXPECT_EQ(err, 4008u);
  // The shape of the path does not matter here. Its kind does: a route gets no pass definition, so
  // the whole ephemeris, 0 to 600, is one display period.
  Install(gv, 7000e3, 0.001, 50 * kDeg, 600, 60, QO_VE_PATH_ROUTE);
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(gp.c_str(), QO_LOCAL, "DisplayPeriod", 0, err));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(QoUtListNumEntries(l, err), 1);
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, l, err));
  EXPECT_EQ(iv->start, 0);
  EXPECT_EQ(iv->stop, 600);
}

// ---- eclipses

class EclipseVehTest : public PassVehTest {
 protected:
  void SetUp() override {
    PassVehTest::SetUp();
    SunWithoutMoon();
  }
  // The Sun data set up for these tests are dropped before the tree is torn down, so later tests
  // do not meet them.
  void TearDown() override {
    QoAsEclipseForgetSun();
    PassVehTest::TearDown();
  }
  // Fetches the record as it stands, without computing. GetEclipseInfo, in contrast, fills the
  // lists when asked for the first time.
  QoTVeEclipse* Inst(const std::string& p) {
    QoErr err = 0;
    return reinterpret_cast<QoTVeEclipse*>(ExecFirst(p.c_str(), QO_LOCAL, "EclipseInst", 0, err));
  }
};

// Points behind the Earth at a distance from its centre, moving off the shadow axis from d0
// to d1 metres: the Sun's direction in the fixed frame is followed at every sample.
void InstallBehind(QoTVehicle* v, double dist, double d0, double d1, double span, double step) {
  QoErr err = 0;
  // Both ends are sampled: 600 s by 10 s gives 61 points.
  const int32_t n = static_cast<int32_t>(span / step) + 1;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  auto* vel = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  QoTAsCentBody* cb = v->path.ephem.cb;
  for (int32_t i = 0; i < n; ++i) {
    t[i] = i * step;
    double s[3], sf[3];
    QoAsCbSunPos(cb, t[i], s, nullptr, err);
    // The Sun is turned into the fixed frame at the sample's own time, since the ephemeris is
    // body-fixed and the shadow axis sweeps round in that frame.
    QoAsCbInertialToFixed1Pt(cb, s, nullptr, t[i], sf, nullptr, err);
    const double m = std::sqrt(sf[0] * sf[0] + sf[1] * sf[1] + sf[2] * sf[2]);
    for (double& c : sf) c /= m;
    // Swapping x and y with one sign changed gives a vector at right angles to the Sun direction:
    // sy*sx - sx*sy = 0. Its length would be zero only with the Sun over a pole, which does not
    // happen for the Earth.
    double e[3] = {sf[1], -sf[0], 0};
    const double me = std::hypot(e[0], e[1]);
    for (double& c : e) c /= me;
    // The offset grows linearly: from 0 to 8000 km in 600 s it is 4000 km at 300 s.
    const double d = d0 + (d1 - d0) * t[i] / span;
    for (int c = 0; c < 3; ++c) p[3 * i + c] = -sf[c] * dist + e[c] * d;
  }
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&v->path, n, t, p, vel, err);
}

TEST_F(EclipseVehTest, CalcEclipseFillsTheListsAndPropagationEmptiesThem) {
  // from the shadow axis 7000 km behind the Earth out into sunlight
  InstallBehind(sat, 7000e3, 0, 8000e3, 600, 10);
  const std::string p = PathOf("Satellite", "sat");
  QoErr err = 0;
  QoTVeEclipse* ec =
      reinterpret_cast<QoTVeEclipse*>(ExecFirst(p.c_str(), QO_LOCAL, "GetEclipseInfo", 0, err));
  ASSERT_NE(ec, nullptr);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(ec->lists[QO_VE_ECL_EVENTS], nullptr);
  // the Moon, a related body too, is far off the line to the Sun: only the Earth shadows
  for (int k : {QO_VE_ECL_SUNLIGHT, QO_VE_ECL_UMBRA, QO_VE_ECL_PENUMBRA}) {
    ASSERT_NE(ec->lists[k], nullptr) << k;
    EXPECT_EQ(QoUtListNumEntries(ec->lists[k], err), 1) << k;
  }
  auto* u = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ec->lists[QO_VE_ECL_UMBRA], err));
  auto* pe =
      static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ec->lists[QO_VE_ECL_PENUMBRA], err));
  auto* su =
      static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ec->lists[QO_VE_ECL_SUNLIGHT], err));
  EXPECT_STREQ(static_cast<const char*>(u->extra), "Earth");
  EXPECT_EQ(u->start, 0);
  // The ends are compared exactly: the pieces must share one boundary time, so that umbra,
  // penumbra and sunlight cover 0 to 600 without gap or overlap.
  EXPECT_EQ(u->stop, pe->start);
  EXPECT_EQ(pe->stop, su->start);
  EXPECT_EQ(su->stop, 600);
  // a propagation empties the record until the next computation
  QoVeEclipseClear(sat, err);
  // The record itself stays after the clearing; the event list in it becomes null and not an empty
  // list.
  EXPECT_EQ(Inst(p)->lists[QO_VE_ECL_EVENTS], nullptr);
  // On success the command answers with the vehicle itself, on failure with 0.
  EXPECT_EQ(ExecFirst(p.c_str(), QO_LOCAL, "CalcEclipse", 0, err), reinterpret_cast<QoWord>(sat));
  EXPECT_NE(Inst(p)->lists[QO_VE_ECL_EVENTS], nullptr);
  // without ephemeris: no result
  QoTVehicle* other = Make("Satellite", "empty");
  EXPECT_EQ(ExecFirst(PathOf("Satellite", "empty").c_str(), QO_LOCAL, "CalcEclipse", 0, err), 0);
  EXPECT_EQ(err, 4000u);
  (void)other;
}

TEST_F(EclipseVehTest, NoUmbraIsASoftResultWithSunlightAndPenumbraSet) {
  // beyond the apex of the umbra (some 1.4e6 km) and off its axis: penumbra, never umbra
  InstallBehind(sat, 2e9, 1e7, 3e7, 600, 10);
  QoErr err = 0;
  QoVeEclipseCalc(sat, err);
  QoTVeEclipse* ec = sat->eclipse;
  // 1028 reports the missing umbra, yet the other lists are filled. Code that gives up on a
  // nonzero error would lose them, which is why QoVeEclipseDrawable judges the code.
  EXPECT_EQ(err, 1028u);
  EXPECT_EQ(ec->lists[QO_VE_ECL_UMBRA], nullptr);
  EXPECT_NE(ec->lists[QO_VE_ECL_SUNLIGHT], nullptr);
  EXPECT_NE(ec->lists[QO_VE_ECL_PENUMBRA], nullptr);
  // the drawing goes on with the sunlight and penumbra pieces
  EXPECT_TRUE(QoVeEclipseDrawable(err));
  // A real failure leaves nothing to draw, so it must not be let through along with 1028.
  EXPECT_FALSE(QoVeEclipseDrawable(QO_VE_ERR_NULL));
}

TEST_F(EclipseVehTest, SparseRoutesAreResampledAndLifted) {
  struct Case {
    double span;
    int32_t points;
    // 3600 s are split into 12 steps of 300 s, giving 13 points. 3700 s also give 12 steps,
    // stretched to 308.33 s so that the last one ends on the span. The 250 s route already has a
    // point about every 42 s and keeps its 7.
    int32_t expected;
  } cases[] = {{3600, 7, 13}, {3700, 7, 13}, {250, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    QoTVehicle* gv = Make("GroundVehicle", "gv" + std::to_string(static_cast<int>(c.span)));
    QoErr err = 0;
    const int32_t n = c.points;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* v = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    // resting on the equator, 6378137 m from the centre
    for (int32_t i = 0; i < n; ++i) {
      t[i] = c.span * i / (n - 1);
      // Only x is written, so the check of the radius further down relies on QoMMemAlloc returning
      // zeroed memory for y and z.
      p[3 * i] = 6378137.0;
    }
    gv->path.kind = QO_VE_PATH_ROUTE;
    QoVePathInstallEphem(&gv->path, n, t, p, v, err);
    std::vector<double> rt, rp;
    const bool resampled = QoVeEclipseRouteSamples(&gv->path, rt, rp);
    EXPECT_EQ(resampled, c.expected != c.points);
    // A route that is dense enough leaves the function with false, and there are no new samples to
    // check.
    if (!resampled) continue;
    ASSERT_EQ(rt.size(), static_cast<size_t>(c.expected));
    EXPECT_NEAR(rt[1] - rt[0], c.span / (c.expected - 1), 1e-9);
    // Exact on purpose: the last sample must be the end of the route and not a sum of steps close
    // to it.
    EXPECT_EQ(rt.back(), c.span);
    // The factor 1.00001 lifts the points by about 64 m above the equatorial radius.
    for (size_t i = 0; i < rt.size(); ++i)
      EXPECT_NEAR(std::hypot(rp[3 * i], rp[3 * i + 1], rp[3 * i + 2]), 6378137.0 * 1.00001, 1e-3);
    // so the search does not find it inside its own body
    QoVeEclipseCalc(gv, err);
    QoErr se = 0;
    QoUtListIterate(gv->eclipse->lists[QO_VE_ECL_EVENTS], se);
    while (auto* r = static_cast<QoTAsEclipseRec*>(
               QoUtListNextEntry(gv->eclipse->lists[QO_VE_ECL_EVENTS], se)))
      EXPECT_NE(r->state, QO_AS_UMBRA);
  }
}

TEST_F(EclipseVehTest, BlockReadsClampsAndWritesBack) {
  // The text starts after the BEGIN line, where the loader takes over. "show", "TRUE" and "On"
  // count as on, but "yes" does not, so Umbra ends up off. The Unknown line must be skipped
  // without losing the key after it.
  Write(File("ecl.txt"),
        "Sunlight show\n SunlightColor -3\n SunlightLineStyle 2\n SunlightLineWidth 3\n"
        " Penumbra TRUE\n PenumbraLineWidth 0\n Umbra yes\n UmbraLineWidth 9\n UmbraColor 7\n"
        " Unknown 12\n PenumbraUmbraLine On\nEND Eclipse\n");
  FILE* f = std::fopen(File("ecl.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  QoErr err = 0;
  QoVeEclipseLoadBlock(f, reinterpret_cast<QoWord>(sat), err);
  std::fclose(f);
  const QoTVeEclipse* ec = sat->eclipse;
  EXPECT_EQ(ec->Sunlight, 1);
  EXPECT_EQ(ec->Penumbra, 1);
  EXPECT_EQ(ec->Umbra, 0);
  // No key in the text names this field; the loader sets it on its own.
  EXPECT_EQ(ec->lightingOn, 1);
  // Values out of range are moved to the nearest limit and not refused: colour -3 becomes 0, width
  // 0 becomes 1 and width 9 becomes 5.
  EXPECT_EQ(ec->SunlightColor, 0);
  EXPECT_EQ(ec->SunlightLineStyle, 2);
  EXPECT_EQ(ec->PenumbraLineWidth, 1.0);
  EXPECT_EQ(ec->UmbraLineWidth, 5.0);
  EXPECT_EQ(ec->UmbraColor, 7);
  EXPECT_EQ(ec->PenumbraUmbraLine, 1);
  FILE* o = std::fopen(File("out.txt").c_str(), "wb");
  QoVeEclipseSave(o, sat, err);
  std::fclose(o);
  // The clamped values are written, not those that were read, and keys absent from the input
  // appear with their defaults, so a saved block is complete.
  EXPECT_EQ(Slurp(File("out.txt")),
            "\nBEGIN Eclipse\n\n"
            "    Sunlight                On\n"
            "    SunlightColor           0\n"
            "    SunlightLineStyle       2\n"
            "    SunlightLineWidth       3\n\n"
            "    Penumbra                On\n"
            "    PenumbraColor           0\n"
            "    PenumbraLineStyle       0\n"
            "    PenumbraLineWidth       1\n\n"
            "    Umbra                   Off\n"
            "    UmbraColor              7\n"
            "    UmbraLineStyle          0\n"
            "    UmbraLineWidth          5\n\n"
            "    SunlightPenumbraLine    Off\n"
            "    PenumbraUmbraLine       On\n"
            "\nEND Eclipse\n");
  // the vehicle file carries the block
  ASSERT_EQ(Save("Satellite", "sat"), 0u);
  const std::string text = Slurp(File("sat.sa"));
  EXPECT_NE(text.find("BEGIN Eclipse"), std::string::npos);
}

}  // namespace
}  // namespace vetest
