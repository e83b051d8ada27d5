// The SGP4 driver: where element sets hand over, which sets a span uses, the joined
// body-fixed ephemeris, failures and cancels, how a satellite takes element sets, and the
// scenario's element-set refresh at load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PctRecorder.h"
#include "VehicleTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

using vetest::VehicleTree;

std::string WithSumVeMsgp4(std::string line) {
  line.resize(68, ' ');
  return line + std::to_string(QoAsMSGP4CheckSum(line.c_str()));
}

// A near-Earth set of the published verification cases (catalogue 06251) with the epoch,
// catalogue number and mean anomaly given.
QoTTle Tle(const char* epoch, const char* cat = "06251", const char* manom = "221.1854",
           const char* node = "054.0425", const char* argp = "139.1568",
           const char* mm = "15.56387291") {
  std::string l1 = "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  398";
  std::string l2 = "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  677";
  l1.replace(2, 5, cat);
  l2.replace(2, 5, cat);
  l1.replace(18, 14, epoch);
  l2.replace(43, 8, manom);
  l2.replace(17, 8, node);
  l2.replace(34, 8, argp);
  l2.replace(52, 11, mm);
  QoTTle t{};
  t.name = cat;
  const std::string a = WithSumVeMsgp4(l1), b = WithSumVeMsgp4(l2);
  std::snprintf(t.line1, sizeof t.line1, "%s", a.c_str());
  std::snprintf(t.line2, sizeof t.line2, "%s", b.c_str());
  return t;
}

double Ep(const std::string& text) {
  QoErr e = 0;
  const double t = QoVeDateToEpSec(text, e);
  EXPECT_EQ(e, 0u) << text;
  return t;
}

double YyDddSec(const char* text) {
  QoErr e = 0;
  return QoUtDateYYDDDToEpSec(text, e);
}

class Msgp4 : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    // the scenario gets its element-set refresh before it is made again
    QoUtUnloadInst(vetest::kScen, err);
    int32_t n = 0;
    const QoTMethod* m = QoVeMsgp4ExtMethods(&n);
    QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef("Scenario")}, "Msgp4Ext", m, n, err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    ASSERT_EQ(err, 0u);
    sat_ = Make("Satellite", "sat1");
  }
  Msgp4() : VehicleTree({QoVeRegisterOrbitRows, QoVeRegisterMsgp4Rows}) {}
  void TearDown() override {
    QoAsMSGP4SetProgress(nullptr);
    VehicleTree::TearDown();
  }
  static QoErr Send(const std::string& path, const char* msg, QoWord arg,
                    QoWord* answer = nullptr) {
    QoErr err = 0;
    QoWord r = ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
    if (answer) *answer = r;
    return err;
  }
  std::string Sat() const { return PathOf("Satellite", "sat1"); }
  // Installs the sets as the satellite's list, in the order the list sorts them.
  void Give(std::initializer_list<QoTTle> tles, std::initializer_list<int32_t> methods = {}) {
    auto m = methods.begin();
    bool first = true;
    for (const QoTTle& t : tles) {
      ASSERT_EQ(Send(Sat(), first ? "SetMsgp4" : "UpdateMsgp4", reinterpret_cast<QoWord>(&t)), 0u);
      first = false;
    }
    for (QoTMsgp4Elem* s : Sets()) s->switchMethod = m != methods.end() ? *m++ : 0;
  }
  std::vector<QoTMsgp4Elem*> Sets() {
    std::vector<QoTMsgp4Elem*> out;
    QoErr e = 0;
    const int32_t n = sat_->path.elemSets ? QoUtListNumEntries(sat_->path.elemSets, e) : 0;
    for (int32_t k = 1; k <= n; ++k)
      out.push_back(static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(k, sat_->path.elemSets, e)));
    return out;
  }
  // The model's state of one set at an epoch second, turned Earth-fixed as the path holds it.
  static void Expected(const QoTTle& tle, double t, double r[3], double v[3]) {
    QoTTleElem el{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&tle, &el, err);
    const double epoch = el.epoch;
    el.epoch = t - epoch;
    el.second = t - epoch;
    el.third = 60;
    double tt = 0, p[3], w[3];
    int32_t n = 1;
    QoAsMSGP4StateAt(&el, &tt, p, w, &n, err);
    ASSERT_EQ(err, 0u);
    double *fp = nullptr, *fv = nullptr, *out = v;
    QoAsMeTeToFixedArray(p, epoch, &t, 1, QO_AS_METE_UT1, &fp, err);
    QoAsMeTeToFixedArray(w, epoch, &t, 1, QO_AS_METE_UT1, &fv, err);
    QoAsInertialRatesToFixedArray(fp, fv, nullptr, 1, QO_AS_CRD_VEL, &out, nullptr, err);
    for (int k = 0; k < 3; ++k) r[k] = fp[k];
    QoAsPseudoFixedToFixedStates(&t, 1, r, v, err);
    QoMMemFree(fp, err);
    QoMMemFree(fv, err);
  }
  // The satellite propagated over the spans [from, to] seconds after t0.
  void PropagateOver(double t0, std::initializer_list<std::pair<double, double>> spans,
                     QoErr& err) {
    QoTList* list = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, err);
    for (auto [from, to] : spans) {
      auto* iv = QoMMemNew<QoTUtInterval>(err);
      iv->start = t0 + from;
      iv->stop = t0 + to;
      QoUtListAddEntry(iv, list, err);
    }
    QoVePathPropagateSpans(&sat_->path, list, QO_VE_PATH_ORBIT, "MSGP4", err);
    QoUtListDelete(list, err);
  }
  QoTVehicle* sat_ = nullptr;
};

TEST_F(Msgp4, ChainSwitchesByEachMethod) {
  const double e1 = YyDddSec("06176.50000000"), e2 = YyDddSec("06177.50000000"),
               e3 = YyDddSec("06178.50000000");
  const struct {
    const char* what;
    int32_t m2, m3;
    double start2, stop1, start3, stop2;
  } cases[] = {
      {"epoch", 0, 0, e2, e2, e3, e3},
      {"midpoint: 12 hours after the first epoch", 1, 1, e1 + 43200, e1 + 43200, e2 + 43200,
       e2 + 43200},
      // the middle set is never used: the first hands over to the third at its epoch
      {"skipped in the middle", 4, 0, e2, e3, e3, e2},
  };
  for (const auto& c : cases) {
    Give({Tle("06176.50000000"), Tle("06177.50000000"), Tle("06178.50000000")}, {0, c.m2, c.m3});
    QoErr err = 0;
    QoVeMsgp4Chain(sat_->path.elemSets, err);
    ASSERT_EQ(err, 0u);
    std::vector<QoTMsgp4Elem*> s = Sets();
    ASSERT_EQ(s.size(), 3u) << c.what;
    EXPECT_NEAR(Ep(s[0]->startTime), e1, 1e-3) << c.what;
    EXPECT_NEAR(Ep(s[0]->stopTime), c.stop1, 1e-3) << c.what;
    EXPECT_NEAR(Ep(s[1]->startTime), c.start2, 1e-3) << c.what;
    EXPECT_NEAR(Ep(s[1]->stopTime), c.stop2, 1e-3) << c.what;
    EXPECT_NEAR(Ep(s[2]->startTime), c.start3, 1e-3) << c.what;
  }
}

TEST_F(Msgp4, SetsOrderByTheFullEpoch) {
  // 1999 before 2001, though 01xxx reads smaller than 99xxx
  Give({Tle("01010.00000000"), Tle("99350.00000000"), Tle("00100.00000000")});
  std::vector<QoTMsgp4Elem*> s = Sets();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[0]->epoch, 99350.0);
  EXPECT_DOUBLE_EQ(s[1]->epoch, 100.0);
  EXPECT_DOUBLE_EQ(s[2]->epoch, 1010.0);
}

TEST_F(Msgp4, TwoSetsJoinAtTheMidpointIntoABodyFixedEphemeris) {
  const QoTTle a = Tle("06176.50000000"), b = Tle("06177.50000000", "06251", "100.0000");
  Give({a, b}, {0, 1});
  const double e1 = YyDddSec("06176.50000000");
  QoTUtInterval req{e1, e1 + 86400, 0, nullptr};
  QoErr err = 0;
  QoVePathPropagate(&sat_->path, &req, QO_VE_PATH_ORBIT, "MSGP4", err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& eph = sat_->path.ephem;
  // 0 .. 43200 s less its last point from the first set, 43200 .. 86400 s from the second
  ASSERT_EQ(eph.count, 720 + 721);
  EXPECT_DOUBLE_EQ(eph.times[0], e1);
  EXPECT_NEAR(eph.times[720], e1 + 43200, 1e-6);
  EXPECT_NEAR(eph.times[eph.count - 1], e1 + 86400, 1e-6);
  for (int32_t i : {0, 719, 720, 1440}) {
    double r[3], v[3];
    Expected(i < 720 ? a : b, eph.times[i], r, v);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(eph.positions[3 * i + k], r[k], 1e-6) << i;
      EXPECT_NEAR(eph.velocities[3 * i + k], v[k], 1e-9) << i;
    }
  }
  // Earth-fixed: the velocity is the inertial one less the rotation, about 0.46 km/s here
  const double vr = std::hypot(eph.velocities[0], eph.velocities[1], eph.velocities[2]);
  EXPECT_LT(vr, 7.5e3);
  EXPECT_GT(vr, 6.9e3);
}

// A path made over spans holds the states of those spans alone, each the state a propagation
// over the whole day has at that time; between them it has none, and says so.
TEST_F(Msgp4, APathOverSpansHoldsTheirStatesAndNoneBetween) {
  const QoTTle a = Tle("06176.50000000");
  Give({a});
  const double e1 = YyDddSec("06176.50000000");
  QoErr err = 0;
  QoTUtInterval day{e1, e1 + 86400, 0, nullptr};
  QoVePathPropagate(&sat_->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
  ASSERT_EQ(err, 0u);
  const std::vector<double> wholeT(sat_->path.ephem.times,
                                   sat_->path.ephem.times + sat_->path.ephem.count);
  const std::vector<double> wholeP(sat_->path.ephem.positions,
                                   sat_->path.ephem.positions + 3 * wholeT.size());
  ASSERT_EQ(wholeT.size(), 1441u);
  // three spans on the day's grid, two of them overlapping (merged), given out of order
  PropagateOver(e1, {{49800.0, 51000.0}, {3600.0, 7200.0}, {6000.0, 9000.0}}, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& eph = sat_->path.ephem;
  // states of [3600, 9000] and [49800, 51000] only: 91 + 21, not the day's 1441
  ASSERT_EQ(eph.count, 91 + 21);
  ASSERT_NE(eph.held, nullptr);
  ASSERT_EQ(eph.held->count, 2);
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(eph.held->entries[0])->stop, e1 + 9000);
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(eph.held->entries[1])->start, e1 + 49800);
  for (int32_t i = 0; i < eph.count; ++i) {
    // the same grid point of the whole day's propagation, to the last bits of its time
    const size_t j = static_cast<size_t>(std::lround((eph.times[i] - e1) / 60.0));
    ASSERT_LT(j, wholeT.size());
    ASSERT_NEAR(eph.times[i], wholeT[j], 1e-6) << i;
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(eph.positions[3 * i + k], wholeP[3 * j + k], 1e-3) << i;
  }
  ASSERT_NE(eph.available, nullptr);
  EXPECT_DOUBLE_EQ(eph.available->start, e1 + 3600);
  EXPECT_DOUBLE_EQ(eph.available->stop, e1 + 51000);
  // available in each span, not between
  auto* avail = reinterpret_cast<QoTList*>(
      QoVeAvailableTimes(Sat().c_str(), reinterpret_cast<QoWord>(sat_), 0, err));
  ASSERT_NE(avail, nullptr);
  ASSERT_EQ(avail->count, 2);
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(avail->entries[1])->stop, e1 + 51000);
  QoUtListDelete(avail, err);
  double r[3] = {1, 2, 3}, v[3];
  QoVePathGetState(e1 + 30000, &sat_->path, r, v, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_VE_ERR_NO_POINTS));
  EXPECT_EQ(r[0], 1.0);
  QoVePathGetState(e1 + 50400, &sat_->path, r, v, err);
  EXPECT_EQ(err, 0u);
  // what is drawn stays within the spans
  for (int32_t i = 0; eph.displayIntervals && i < eph.displayIntervals->count; ++i) {
    auto* d = static_cast<QoTUtInterval*>(eph.displayIntervals->entries[i]);
    EXPECT_TRUE(QoVePathHolds(&sat_->path, d->start) && QoVePathHolds(&sat_->path, d->stop))
        << d->start - e1;
  }
  // a propagation over one interval makes the path whole again
  QoVePathPropagate(&sat_->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
  EXPECT_EQ(eph.held, nullptr);
  EXPECT_EQ(eph.count, 1441);
}

// The states a propagation over spans made, installed into another satellite of the same set
// (as a process of a spread run installs what another propagated): that path is what the
// propagation made it, its spans, available times and states alike, and nothing between.
TEST_F(Msgp4, StatesMadeOverSpansInstalledElsewhereMakeThePathThePropagationMakes) {
  const QoTTle a = Tle("06176.50000000");
  Give({a});
  const double e1 = YyDddSec("06176.50000000");
  QoErr err = 0;
  PropagateOver(e1, {{3600.0, 9000.0}, {49800.0, 51000.0}}, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& made = sat_->path.ephem;
  ASSERT_NE(made.held, nullptr);
  ASSERT_EQ(made.held->count, 2);

  QoTVehicle* other = Make("Satellite", "sat2");
  ASSERT_EQ(Send(PathOf("Satellite", "sat2"), "SetMsgp4", reinterpret_cast<QoWord>(&a)), 0u);
  const size_t n = static_cast<size_t>(made.count);
  auto copy = [&](const double* from, size_t count) {
    auto* x = static_cast<double*>(QoMMemAllocNoZero(count, sizeof(double), err));
    std::memcpy(x, from, count * sizeof(double));
    return x;
  };
  std::vector<QoTUtInterval> held;
  for (int32_t i = 0; i < made.held->count; ++i)
    held.push_back(*static_cast<QoTUtInterval*>(made.held->entries[i]));
  const QoTUtInterval hull{made.times[0], made.times[n - 1], 0, nullptr};
  QoVePathInstallSpans(&other->path, made.count, copy(made.times, n), copy(made.positions, 3 * n),
                       copy(made.velocities, 3 * n), held, hull, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& got = other->path.ephem;
  ASSERT_EQ(got.count, made.count);
  EXPECT_EQ(std::memcmp(got.times, made.times, n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(got.positions, made.positions, 3 * n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(got.velocities, made.velocities, 3 * n * sizeof(double)), 0);
  ASSERT_NE(got.held, nullptr);
  ASSERT_EQ(got.held->count, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(static_cast<QoTUtInterval*>(got.held->entries[i])->start, held[i].start) << i;
    EXPECT_EQ(static_cast<QoTUtInterval*>(got.held->entries[i])->stop, held[i].stop) << i;
  }
  ASSERT_NE(got.available, nullptr);
  EXPECT_EQ(got.available->start, made.available->start);
  EXPECT_EQ(got.available->stop, made.available->stop);
  double r[3] = {1, 2, 3}, v[3], r0[3], v0[3];
  QoVePathGetState(e1 + 30000, &other->path, r, v, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_VE_ERR_NO_POINTS));
  EXPECT_EQ(r[0], 1.0);
  QoVePathGetState(e1 + 50412.5, &other->path, r, v, err);
  ASSERT_EQ(err, 0u);
  QoVePathGetState(e1 + 50412.5, &sat_->path, r0, v0, err);
  ASSERT_EQ(err, 0u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r[k], r0[k]) << k;

  // states of a path that is no object's are refused and freed
  QoTVePath loose{};
  QoVePathInstallSpans(&loose, 1, copy(made.times, 1), copy(made.positions, 3), nullptr, {}, hull,
                       err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_VE_ERR_NULL));
  EXPECT_EQ(loose.ephem.count, 0);
}

TEST_F(Msgp4, ALoneSelectedSkippedSetIsStillPropagated) {
  Give({Tle("06176.50000000")}, {QO_VE_SWITCH_SKIP});
  const double e1 = YyDddSec("06176.50000000");
  QoTUtInterval req{e1, e1 + 600, 0, nullptr};
  QoErr err = 0;
  QoVeMsgp4Propagate(&sat_->path, &req, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(sat_->path.ephem.count, 11);
}

TEST_F(Msgp4, ASingleSetWithoutIntervalTakesThePathsAvailableInterval) {
  Give({Tle("06176.50000000")});
  const double e1 = YyDddSec("06176.50000000");
  QoErr err = 0;
  sat_->path.ephem.available = QoMMemNew<QoTUtInterval>(err);
  sat_->path.ephem.available->start = e1 - 300;
  sat_->path.ephem.available->stop = e1 + 300;
  QoVeMsgp4Propagate(&sat_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(sat_->path.ephem.count, 11);
  EXPECT_DOUBLE_EQ(sat_->path.ephem.times[0], e1 - 300);
}

TEST_F(Msgp4, ClosestApproachMatchesABruteForceScan) {
  // a later set of the same orbit a quarter of a day on, its angles moved by the J2 rates and
  // its along-track error crossing the first's half way (the predictions come within 0.4 km)
  const QoTTle a = Tle("06176.50000000"), b = Tle("06176.75000000", "06251", "181.8846", "052.9763",
                                                  "139.5594", "15.56287291");
  Give({a, b}, {0, QO_VE_SWITCH_CLOSEST});
  std::vector<QoTMsgp4Elem*> s = Sets();
  double t = 0;
  QoErr err = 0;
  QoVeMsgp4SwitchTime(s[0], s[1], &t, err);
  ASSERT_EQ(err, 0u);
  // brute force: both predictions each second over the span, then the best second refined
  QoTTleElem ea{}, eb{};
  QoAsMSGP4ParseTle(&a, &ea, err);
  QoAsMSGP4ParseTle(&b, &eb, err);
  auto dist2 = [&](double at) {
    double ra[3], rb[3], va[3], tt;
    int32_t n = 1;
    QoErr e = 0;
    QoTTleElem x = ea, y = eb;
    x.epoch = x.second = at - ea.epoch;
    y.epoch = y.second = at - eb.epoch;
    x.third = y.third = 1;
    QoAsMSGP4StateAt(&x, &tt, ra, va, &n, e);
    n = 1;
    QoAsMSGP4StateAt(&y, &tt, rb, va, &n, e);
    return std::pow(ra[0] - rb[0], 2) + std::pow(ra[1] - rb[1], 2) + std::pow(ra[2] - rb[2], 2);
  };
  double best = ea.epoch, bestD = dist2(best);
  for (double at = ea.epoch; at <= eb.epoch; at += 1.0)
    if (double d = dist2(at); d < bestD) best = at, bestD = d;
  double lo = best - 1, hi = best + 1;
  for (int i = 0; i < 80; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    (dist2(m1) < dist2(m2) ? hi : lo) = dist2(m1) < dist2(m2) ? m2 : m1;
  }
  // the distance is flat at its least (0.4 km apart, drifting by centimetres a second): the
  // last place of the positions moves its least by milliseconds, in both searches alike
  EXPECT_NEAR(t, (lo + hi) / 2, 1e-2);
  // what the time cannot say to the millisecond, the distance says to the tenth of a millimetre
  EXPECT_NEAR(std::sqrt(dist2(t)), std::sqrt(dist2((lo + hi) / 2)), 1e-4);
  // the chain puts the switch there, and the gap at the switch is the closest distance
  QoVeMsgp4Chain(sat_->path.elemSets, err);
  EXPECT_NEAR(Ep(s[1]->startTime), t, 1e-2);  // as the date text holds it
  double gap = 0;
  QoVeMsgp4SwitchGap(s[0], s[1], &gap, err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(gap, std::sqrt(dist2((lo + hi) / 2)), 1e-2);
}

// Where the closest approach cannot be found (the earlier set decays before the later one's
// epoch), the chain falls back to switching at the later set's epoch.
TEST_F(Msgp4, ClosestApproachThatCannotBeFoundSwitchesAtTheEpoch) {
  auto tle = [](const char* epoch) {
    std::string l1 = "1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  395";
    l1.replace(18, 14, epoch);
    QoTTle t{};
    std::snprintf(t.line1, sizeof t.line1, "%s", WithSumVeMsgp4(l1).c_str());
    std::snprintf(
        t.line2, sizeof t.line2, "%s",
        WithSumVeMsgp4("2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 9878")
            .c_str());
    return t;
  };
  Give({tle("06094.46235912"), tle("06096.46235912")}, {0, QO_VE_SWITCH_CLOSEST});
  std::vector<QoTMsgp4Elem*> s = Sets();
  ASSERT_EQ(s.size(), 2u);
  double t = -1;
  QoErr err = 0;
  QoVeMsgp4SwitchTime(s[0], s[1], &t, err);
  EXPECT_NE(err, 0u) << "the decayed set has no prediction to compare";
  QoVeMsgp4Chain(sat_->path.elemSets, err);
  ASSERT_EQ(err, 0u);
  const double e2 = YyDddSec("06096.46235912");
  EXPECT_NEAR(Ep(s[0]->stopTime), e2, 1e-2);  // as the date text holds it
  EXPECT_NEAR(Ep(s[1]->startTime), e2, 1e-2);
}

TEST_F(Msgp4, FailuresCancelsAndRefusals) {
  Give({Tle("06176.50000000")});
  const double e1 = YyDddSec("06176.50000000");
  QoTUtInterval ok{e1, e1 + 600, 0, nullptr};
  QoErr err = 0;
  QoVeMsgp4Propagate(&sat_->path, &ok, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(sat_->path.ephem.count, 11);
  // a stop before the start is refused; the old points stay
  QoTUtInterval back{e1 + 600, e1, 0, nullptr};
  const size_t before = pyxtest::Posts().size();
  QoVeMsgp4Propagate(&sat_->path, &back, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  EXPECT_GT(pyxtest::Posts().size(), before);
  EXPECT_EQ(sat_->path.ephem.count, 11);
  // a cancel from the display keeps them too, and is shown
  pcttest::Install(3);
  QoTUtInterval day{e1, e1 + 86400, 0, nullptr};
  QoVeMsgp4Propagate(&sat_->path, &day, err);
  EXPECT_EQ(err, QO_VE_ERR_CANCELLED);
  EXPECT_EQ(sat_->path.ephem.count, 11);
  ASSERT_FALSE(pcttest::Rec().titles.empty());
  EXPECT_EQ(pcttest::Rec().titles[0], "Processing Satellite sat1");
  EXPECT_NE(pcttest::Rec().updates[0].message.find("Performing MSGP4 Propagation..."),
            std::string::npos);
  // the model's own progress reaches the display: a whole day shows more than the driver's steps
  pcttest::Install(0);
  QoVeMsgp4Propagate(&sat_->path, &day, err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(pcttest::Rec().updates.size(), 8u);
  for (size_t i = 1; i < pcttest::Rec().updates.size(); ++i)
    EXPECT_GE(pcttest::Rec().updates[i].percent, pcttest::Rec().updates[i - 1].percent) << i;
  // no sets: 4000
  QoTVePath empty{};
  QoVeMsgp4Propagate(&empty, nullptr, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

TEST_F(Msgp4, ADecayedSetEndsWith1005AndKeepsThePointsMade) {
  QoTTle t{};
  const std::string l1 =
      WithSumVeMsgp4("1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  395");
  const std::string l2 =
      WithSumVeMsgp4("2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 9878");
  std::snprintf(t.line1, sizeof t.line1, "%s", l1.c_str());
  std::snprintf(t.line2, sizeof t.line2, "%s", l2.c_str());
  ASSERT_EQ(Send(Sat(), "SetMsgp4", reinterpret_cast<QoWord>(&t)), 0u);
  const double e = YyDddSec("06094.46235912");
  QoTUtInterval req{e, e + 86400, 0, nullptr};
  vetest::Messages().clear();
  QoErr err = 0;
  QoVeMsgp4Propagate(&sat_->path, &req, err);
  EXPECT_EQ(err, QO_VE_ERR_SGP4);
  EXPECT_GT(sat_->path.ephem.count, 1);
  EXPECT_LT(sat_->path.ephem.count, 1441);
  EXPECT_TRUE(pyxtest::Posted("MSGP4 has failed for /Application/PYX/Scenario/s1/Satellite/sat1"));
  EXPECT_TRUE(
      pyxtest::Posted("The most likely cause is orbit decay due to an out of date element set"));
  EXPECT_TRUE(pyxtest::Posted("The start time is 0.000000 days past the tle epoch"));
  EXPECT_TRUE(pyxtest::Posted("The stop time is 1.000000 days past the tle epoch"));
}

// A 2056 set (two-digit year 56) stays in 2056, and a set more than a year from the span it
// is propagated over is said to be so, naming the satellite, before or after.
TEST_F(Msgp4, ASetsEpochFarFromTheSpanIsSaid) {
  struct Case {
    const char* epoch;
    double startDays;  // the span's start from the set's epoch
    const char* said;  // nullptr: nothing said
  } cases[] = {
      {"56001.50000000", -0.5, nullptr},
      {"56001.50000000", -10957.0, "days after the interval"},
      {"26001.50000000", 180.0, nullptr},
      {"26001.50000000", -364.0, nullptr},
      {"26001.50000000", 367.0, "days before the interval"},
      {"57300.00000000", 400.0, "days before the interval"},
  };
  for (const Case& c : cases) {
    Give({Tle(c.epoch)});
    QoErr e = 0;
    const double start = QoVeMsgp4EpochSec(Sets()[0], e) + c.startDays * 86400.0;
    ASSERT_EQ(e, 0u);
    QoTUtInterval req{start, start + 3600.0, 0, nullptr};
    vetest::Messages().clear();
    QoErr err = 0;
    QoVeMsgp4Propagate(&sat_->path, &req, err);
    const bool far = vetest::Said("the element set 06251 of epoch");
    EXPECT_EQ(far, c.said != nullptr) << c.epoch << " " << c.startDays;
    if (c.said) {
      EXPECT_TRUE(vetest::Said(c.said)) << c.epoch;
      EXPECT_TRUE(vetest::Said("/Application/PYX/Scenario/s1/Satellite/sat1: the element set"))
          << c.epoch;
    } else {
      EXPECT_EQ(err, 0u) << c.epoch << " " << c.startDays;
      EXPECT_GT(sat_->path.ephem.count, 1) << c.epoch;
    }
  }
  // 2026 January 1 12h and thirty years on (seven leap days, 2028 to 2052)
  Give({Tle("56001.50000000")});
  QoErr e = 0;
  EXPECT_NEAR(QoVeMsgp4EpochSec(Sets()[0], e),
              Ep("1 Jan 2026 12:00:00.00") + (30 * 365 + 7) * 86400.0, 1e-3);
  EXPECT_DOUBLE_EQ(QoVeMsgp4FullEpoch(Sets()[0]->epoch), 2056001.5);
}

TEST_F(Msgp4, SetUpdateAndTheQuestions) {
  // 15 rev/day: one revolution is 5760 s
  QoTTle t = Tle("06176.50000000");
  std::string l2 = t.line2;
  l2.replace(52, 11, "15.00000000");
  std::snprintf(t.line2, sizeof t.line2, "%s", WithSumVeMsgp4(l2.substr(0, 68)).c_str());
  ASSERT_EQ(Send(Sat(), "SetMsgp4", reinterpret_cast<QoWord>(&t)), 0u);
  std::vector<QoTMsgp4Elem*> s = Sets();
  ASSERT_EQ(s.size(), 1u);
  const double e1 = YyDddSec("06176.50000000");
  EXPECT_NEAR(Ep(s[0]->startTime), e1, 1e-3);
  EXPECT_NEAR(Ep(s[0]->stopTime), e1 + 5760, 1e-3);
  EXPECT_EQ(s[0]->sscNumber, "06251");
  EXPECT_EQ(s[0]->line1, std::string(t.line1));
  // UpdateMsgp4 adds; SetMsgp4 replaces the list
  const QoTTle u = Tle("06177.50000000");
  ASSERT_EQ(Send(Sat(), "UpdateMsgp4", reinterpret_cast<QoWord>(&u)), 0u);
  EXPECT_EQ(Sets().size(), 2u);
  ASSERT_EQ(Send(Sat(), "SetMsgp4", reinterpret_cast<QoWord>(&u)), 0u);
  EXPECT_EQ(Sets().size(), 1u);
  // the epoch of the current set, also through GetEpoch
  QoWord a = 0;
  ASSERT_EQ(Send(Sat(), "MSGP4Epoch", 0, &a), 0u);
  EXPECT_NEAR(*reinterpret_cast<double*>(a), YyDddSec("06177.50000000"), 1e-3);
  ASSERT_EQ(Send(Sat(), "GetEpoch", 0, &a), 0u);
  EXPECT_NEAR(*reinterpret_cast<double*>(a), YyDddSec("06177.50000000"), 1e-3);
  const struct {
    const char* prop;
    int32_t msgp4, external;
  } cases[] = {{"MSGP4", 1, 0}, {"ExternalMSGP4", 0, 1}, {"J2Perturbation", 0, 0}};
  for (const auto& c : cases) {
    QoErr e = 0;
    QoMMemFree(sat_->path.propName, e);
    sat_->path.propName = QoDbNewText(c.prop, e);
    ASSERT_EQ(Send(Sat(), "IsMSGP4", 0, &a), 0u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(a), c.msgp4) << c.prop;
    ASSERT_EQ(Send(Sat(), "IsExternalMSGP4", 0, &a), 0u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(a), c.external) << c.prop;
  }
  // without data: 4000 posted, 0.0
  QoTVehicle bare{};
  QoErr e = 0;
  EXPECT_EQ(*reinterpret_cast<double*>(
                QoVeMsgp4Epoch(Sat().c_str(), reinterpret_cast<QoWord>(&bare), 0, e)),
            0.0);
  EXPECT_EQ(e, QO_VE_ERR_NULL);
}

std::string TleFileText(std::initializer_list<QoTTle> sets) {
  std::string s;
  for (const QoTTle& t : sets) s += std::string(t.line1) + "\r\n" + t.line2 + "\r\n";
  return s;
}

TEST_F(Msgp4, LoadExternKeepsTheLastMaxTleSetsOfItsSatellite) {
  vetest::Write(File("sets.tce"), TleFileText({Tle("06178.50000000"), Tle("06176.50000000"),
                                               Tle("06177.00000000", "11111"),
                                               Tle("06177.50000000"), Tle("06179.50000000")}));
  Give({Tle("06176.50000000")});
  QoErr err = 0;
  sat_->tleSel = QoMMemNew<QoTVeTleSelection>(err);
  sat_->tleSel->maxTle = 2;
  QoTList* list = nullptr;
  QoAsMSGP4ReadTleFile(File("sets.tce").c_str(), nullptr, &list, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(Send(Sat(), "LoadExternMsgp4", reinterpret_cast<QoWord>(list)), 0u);
  std::vector<QoTMsgp4Elem*> s = Sets();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_DOUBLE_EQ(s[0]->epoch, 6178.5);
  EXPECT_DOUBLE_EQ(s[1]->epoch, 6179.5);
  // and propagated over the scenario's interval
  EXPECT_GT(sat_->path.ephem.count, 0);
  // no set of its number: said, and the path keeps no sets
  QoTMsgp4Elem* cur = static_cast<QoTMsgp4Elem*>(sat_->path.propData);
  cur->sscNumber = "22222";
  vetest::Messages().clear();
  Send(Sat(), "LoadExternMsgp4", reinterpret_cast<QoWord>(list));
  EXPECT_TRUE(pyxtest::Posted("Auto Load TLE - No Element Sets Found "));
  EXPECT_TRUE(Sets().empty());
  QoUtListDelete(list, err);
}

TEST_F(Msgp4, TwoSatellitesOfOneFileShareOneSourceAndLoadAtLoadTime) {
  vetest::Write(File("sets.tce"),
                TleFileText({Tle("07182.40000000"), Tle("07182.45000000", "11111")}));
  auto sa = [&](const char* name, const char* ssc) {
    vetest::Write(File(std::string(name) + ".sa"),
                  std::string("pyx.v.4.0\n\nBEGIN Satellite\n\nName\t\t") + name +
                      "\n\nBEGIN VehiclePath\n\tCentralBody\t\tEarth\n\n    BEGIN ExternalMSGP4\n\n"
                      "    ExternalTLE         sets.tce\n    SSCNumber           " +
                      ssc +
                      "\n    TimeStep            60.000000\n\n    END ExternalMSGP4\n\nEND "
                      "VehiclePath\n\nEND "
                      "Satellite\n");
  };
  sa("sat1", "06251");
  sa("sat2", "11111");
  Make("Satellite", "sat2");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  ASSERT_EQ(Load("Satellite", "sat2"), 0u);
  // registered, not yet propagated
  EXPECT_EQ(sat_->path.ephem.count, 0);
  QoErr err = 0;
  // the extension's data: one file source with both satellites
  QoTMsgp4Ext probe;
  const std::string file = File("sets.tce");
  QoTMsgp4ExtInst a{QO_VE_MSGP4_SRC_FILE, file.c_str(), 1};
  QoTMsgp4ExtInst b{QO_VE_MSGP4_SRC_FILE, file.c_str(), 2};
  QoTMsgp4ExtInst online{QO_VE_MSGP4_SRC_ONLINE, nullptr, 3};
  for (const auto* i : {&a, &online, &b})
    QoVeAddMsgp4ExtInst(vetest::kScen, reinterpret_cast<QoWord>(&probe),
                        reinterpret_cast<QoWord>(i), err);
  ASSERT_EQ(probe.sources.size(), 2u);
  EXPECT_FALSE(probe.sources[0].named);  // the unnamed source first
  EXPECT_EQ(probe.sources[1].satellites.size(), 2u);
  // the scenario's refresh reads the file and propagates both over the scenario interval
  ASSERT_EQ(Send(vetest::kScen, "LoadMsgp4List", 0), 0u);
  QoTVehicle* sat2 = Rec(PathOf("Satellite", "sat2"));
  ASSERT_GT(sat_->path.ephem.count, 0);
  ASSERT_GT(sat2->path.ephem.count, 0);
  EXPECT_EQ(Sets().size(), 1u);
  EXPECT_STREQ(sat_->path.propName, "ExternalMSGP4");
  EXPECT_EQ(static_cast<QoTMsgp4Elem*>(sat_->path.propData)->external, 1);
  const double t0 = Ep(vetest::kEpoch);
  EXPECT_NEAR(sat_->path.ephem.times[0], t0, 1e-6);
  // the list is empty again: a second refresh does nothing
  const int32_t n = sat_->path.ephem.count;
  ASSERT_EQ(Send(vetest::kScen, "LoadMsgp4List", 0), 0u);
  EXPECT_EQ(sat_->path.ephem.count, n);
}

// A generic ".v" file of an ExternalMSGP4 path reads its sets straight from the element-set
// file at LOAD, as LoadState of a satellite does again; a missing file ends the LOAD with
// 4001, a file without its number is said.
TEST_F(Msgp4, GenericLoadAndLoadStateReadTheElementSetFile) {
  vetest::Write(File("sets.tce"),
                TleFileText({Tle("07182.40000000"), Tle("07182.45000000", "11111"),
                             Tle("07182.50000000"), Tle("07182.60000000")}));
  auto file = [&](const char* cls, const char* name, const char* tle) {
    return std::string("pyx.v.4.0\n\nBEGIN ") + cls + "\n\nName\t\t" + name +
           "\n\nBEGIN VehiclePath\n\tCentralBody\t\tEarth\n\n    BEGIN ExternalMSGP4\n\n"
           "    ExternalTLE         " +
           tle +
           "\n    SSCNumber           06251\n"
           "    TimeStep            120.000000\n\n    END ExternalMSGP4\n\nEND "
           "VehiclePath\n\nEND " +
           cls + "\n";
  };
  vetest::Write(File("veh1.v"), file("Vehicle", "veh1", "sets.tce"));
  QoTVehicle* g = Make("Vehicle", "veh1");
  EXPECT_EQ(Load("Vehicle", "veh1"), static_cast<QoErr>(QO_VE_ERR_GENERIC));
  QoErr err = 0;
  ASSERT_NE(g->path.elemSets, nullptr);
  EXPECT_EQ(QoUtListNumEntries(g->path.elemSets, err), 3);
  EXPECT_STREQ(g->path.propName, "ExternalMSGP4");
  auto* first = static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(1, g->path.elemSets, err));
  EXPECT_EQ(first->external, 1);
  EXPECT_EQ(first->timeStep, 120.0);
  EXPECT_EQ(first->sscNumber, "06251");
  // no such file: 4001 naming it, and no conversion
  vetest::Write(File("veh2.v"), file("Vehicle", "veh2", "gone.tce"));
  QoTVehicle* g2 = Make("Vehicle", "veh2");
  pyxtest::Posts().clear();
  EXPECT_EQ(Load("Vehicle", "veh2"), static_cast<QoErr>(QO_VE_ERR_FILE));
  EXPECT_TRUE(pyxtest::Posted("gone.tce"));
  EXPECT_EQ(g2->path.ephem.count, 0);

  // LoadState of a satellite: the last MaxTLE sets of its number
  vetest::Write(File("sat1.sa"), file("Satellite", "sat1", "sets.tce"));
  sat_->tleSel = QoMMemNew<QoTVeTleSelection>(err);
  sat_->tleSel->maxTle = 2;
  const std::string path = Sat();
  QoTLoadRequest req{path.c_str(), tmp_.path().c_str(), 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LoadState", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  std::vector<QoTMsgp4Elem*> s = Sets();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0]->epoch, 7182.5, 1e-9);
  EXPECT_NEAR(s[1]->epoch, 7182.6, 1e-9);
  EXPECT_GT(sat_->path.ephem.count, 0);
  // a file without sets of its number: said, without the trailing blank
  vetest::Write(File("sets.tce"), TleFileText({Tle("07182.45000000", "11111")}));
  pyxtest::Posts().clear();
  ExecFirst(path.c_str(), QO_LOCAL, "LoadState", reinterpret_cast<QoWord>(&req), err);
  EXPECT_TRUE(pyxtest::Posted("Auto Load TLE - No Element Sets Found"));
  EXPECT_FALSE(pyxtest::Posted("Auto Load TLE - No Element Sets Found "));
  EXPECT_TRUE(Sets().empty());
}

}  // namespace

namespace {

// SGP4 satellites at absolute UTC times: TEME states of python3-sgp4 and skyfield's ITRS
// states (no polar motion, UT1 of the shipped EOP.dat) with WGS 84 latitude, longitude and
// height, every 6 hours for 10 days (tests/data/vehicles/sgp4_fixed_reference.txt,
// tools/make_sgp4_fixed_reference.py). The epochs' eight decimals of a day fall between
// milliseconds, so the rows show an epoch read to the millisecond.
struct FixedRow {
  std::string utc;
  double teme[6], r[3], v[3], lat, lon, h, j2000[6];
};
struct FixedSet {
  std::string name;
  QoTTle tle{};
  std::vector<FixedRow> rows;
};
std::vector<FixedSet> LoadFixed() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<FixedSet> sets;
  FILE* f = std::fopen(PYX_TEST_DATA_DIR "/vehicles/sgp4_fixed_reference.txt", "r");
  if (!f) return sets;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    if (std::strncmp(line, "SET ", 4) == 0) {
      sets.emplace_back();
      sets.back().name = std::string(line + 4, std::strcspn(line + 4, "\n"));
      char l1[128] = {}, l2[128] = {};
      if (!std::fgets(l1, sizeof l1, f) || !std::fgets(l2, sizeof l2, f)) break;
      std::snprintf(sets.back().tle.line1, sizeof sets.back().tle.line1, "%.69s", l1);
      std::snprintf(sets.back().tle.line2, sizeof sets.back().tle.line2, "%.69s", l2);
      sets.back().tle.name = sets.back().name;
      continue;
    }
    FixedRow r{};
    int y = 0, mo = 0, d = 0, h = 0;
    double* t = r.teme;
    double* j = r.j2000;
    if (!sets.empty() &&
        std::sscanf(line,
                    "%d %d %d %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf "
                    "%lf %lf %lf %lf %lf %lf",
                    &y, &mo, &d, &h, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &r.r[0], &r.r[1],
                    &r.r[2], &r.v[0], &r.v[1], &r.v[2], &r.lat, &r.lon, &r.h, &j[0], &j[1], &j[2],
                    &j[3], &j[4], &j[5]) == 25 &&
        mo >= 1 && mo <= 12) {
      char text[64];
      std::snprintf(text, sizeof text, "%d %s %d %02d:00:00.00", d, kMonths[mo - 1], y, h);
      r.utc = text;
      sets.back().rows.push_back(r);
    }
  }
  std::fclose(f);
  return sets;
}

}  // namespace

TEST_F(Msgp4, TemeStatesAtAbsoluteTimesAgreeWithTheStandardToAMillimetre) {
  const std::vector<FixedSet> sets = LoadFixed();
  ASSERT_EQ(sets.size(), 5u);
  for (const FixedSet& s : sets) {
    ASSERT_EQ(s.rows.size(), 41u) << s.name;
    QoTTleElem e{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&s.tle, &e, err);
    ASSERT_EQ(err, 0u) << s.name;
    const double epoch = e.epoch;
    double dr = 0, dv = 0;
    for (const FixedRow& row : s.rows) {
      e.epoch = e.second = Ep(row.utc) - epoch;
      e.third = 60.0;
      double t = 0, r[3], v[3];
      int32_t n = 1;
      QoAsMSGP4Eval(&e, &t, r, v, &n, 0, err);
      ASSERT_EQ(err, 0u) << s.name << " at " << row.utc;
      ASSERT_EQ(n, 1);
      for (int k = 0; k < 3; ++k) {
        dr = std::max(dr, std::fabs(r[k] - row.teme[k] * 1000.0));
        dv = std::max(dv, std::fabs(v[k] - row.teme[3 + k] * 1000.0));
      }
    }
    EXPECT_LE(dr, 1e-3) << s.name;
    EXPECT_LE(dv, 1e-6) << s.name;
  }
}

// Earth-fixed states are those of the standard frame with its polar motion (skyfield's ITRS
// with the pole of the same Earth orientation file), and the same path's J2000 states are
// the model's TEME states turned by precession and nutation alone (ERFA), free of the pole:
// both to a decimetre, for near-Earth, deep-space and eccentric sets at several epochs.
TEST_F(Msgp4, EarthFixedAndJ2000StatesAgreeWithTheStandardFramesToADecimetre) {
  QoErr err = 0;
  QoAsReadEopFile(PYX_SOURCE_DATA_DIR "/PyxData/CentralBodies/Earth/EOP.dat", err);
  ASSERT_EQ(err, 0u);
  const std::vector<FixedSet> sets = LoadFixed();
  ASSERT_EQ(sets.size(), 5u);
  for (const FixedSet& s : sets) {
    ASSERT_EQ(s.rows.size(), 41u) << s.name;
    Give({s.tle});
    Sets()[0]->timeStep = 21600;
    const double start = Ep(s.rows.front().utc);
    QoTUtInterval req{start, Ep(s.rows.back().utc), 0, nullptr};
    QoVePathPropagate(&sat_->path, &req, QO_VE_PATH_ORBIT, "MSGP4", err);
    ASSERT_EQ(err, 0u) << s.name;
    const QoTVeEphem& eph = sat_->path.ephem;
    ASSERT_EQ(eph.count, 41) << s.name;
    // the way back to the model's frame (as close approach takes a primary's path): the pole,
    // then the mean sidereal angle, give python3-sgp4's TEME again
    std::vector<double> pef(eph.positions, eph.positions + 3 * eph.count);
    QoAsFixedToPseudoFixedPositions(eph.times, eph.count, pef.data(), err);
    ASSERT_EQ(err, 0u);
    double* mete = nullptr;
    QoAsFixedToMeTeArray(pef.data(), 0, eph.times, eph.count, QO_AS_METE_UT1, &mete, err);
    ASSERT_EQ(err, 0u);
    double dt = 0;
    for (int32_t i = 0; i < eph.count; ++i)
      for (int k = 0; k < 3; ++k)
        dt = std::max(dt, std::fabs(mete[3 * i + k] - s.rows[i].teme[k] * 1000.0));
    QoMMemFree(mete, err);
    EXPECT_LE(dt, 0.01) << s.name;
    double dr = 0, dv = 0, dg = 0, dh = 0, dj = 0, dvj = 0;
    for (int32_t i = 0; i < eph.count; ++i) {
      const FixedRow& row = s.rows[i];
      ASSERT_DOUBLE_EQ(eph.times[i], Ep(row.utc)) << s.name;
      double rj[3], vj[3];
      QoAsCbConvCoordSys(eph.cb, QO_AS_CS_FIXED, eph.times[i], eph.positions + 3 * i,
                         eph.velocities + 3 * i, QO_AS_CS_J2000, eph.times[i], rj, vj, err);
      ASSERT_EQ(err, 0u);
      for (int k = 0; k < 3; ++k) {
        dr = std::max(dr, std::fabs(eph.positions[3 * i + k] - row.r[k]));
        dv = std::max(dv, std::fabs(eph.velocities[3 * i + k] - row.v[k]));
        dj = std::max(dj, std::fabs(rj[k] - row.j2000[k]));
        dvj = std::max(dvj, std::fabs(vj[k] - row.j2000[3 + k]));
      }
      double lla[3];
      QoAsCb1PtCartToLLA(eph.cb, eph.positions + 3 * i, nullptr, lla, nullptr, err);
      ASSERT_EQ(err, 0u);
      const double rr = std::hypot(row.r[0], row.r[1], row.r[2]);
      const double dlon = std::remainder(lla[1] - row.lon * M_PI / 180.0, 2 * M_PI);
      dg = std::max({dg, std::fabs(lla[0] - row.lat * M_PI / 180.0) * rr,
                     std::fabs(dlon) * rr * std::cos(lla[0])});
      dh = std::max(dh, std::fabs(lla[2] - row.h));
    }
    EXPECT_LE(dr, 0.1) << s.name;
    EXPECT_LE(dv, 1e-3) << s.name;
    EXPECT_LE(dg, 0.1) << s.name;
    EXPECT_LE(dh, 0.1) << s.name;
    EXPECT_LE(dj, 0.1) << s.name;
    EXPECT_LE(dvj, 1e-4) << s.name;
    std::printf("%s: Earth-fixed %.4f m %.2e m/s, J2000 %.4f m %.2e m/s\n", s.name.c_str(), dr, dv,
                dj, dvj);
  }
  QoAsEopFree(err);
}
