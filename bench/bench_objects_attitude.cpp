// A vehicle's attitude at a time, one sample per call: an untargeted law, and targeting with
// its slews between two targets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

// Times a vehicle's state lookup and attitude evaluation together, first with the attitude law
// alone and then with a schedule of target intervals laid over it. TheWorld builds a small object
// tree once, whose target instances answer with fixed positions from gTarget. NewVehicle fills a
// synthetic ephemeris and sets the law, and Sample steps the time along it, passing each state on
// to the attitude call. All setup happens before the timed loop.
double gTarget[2][6] = {{7.0e6, 3.0e6, 1.0e6, 0, 0, 0}, {6.5e6, -2.0e6, 2.5e6, 0, 0, 0}};

// The instance data is a pointer to a row of gTarget, and the counter alternates the rows: the
// first instance made gets row 0, the second row 1. The rows are static storage, so unloading has
// nothing to free.
QoWord TgtNew(const char*, QoWord, QoWord, QoErr& err) {
  static int n = 0;
  err = 0;
  return reinterpret_cast<QoWord>(gTarget[n++ % 2]);
}
QoWord TgtUnload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord TgtEcf(const char*, QoWord data, QoWord, QoErr& err) { return err = 0, data; }

// A circular orbit sampled every 10 s for a day, in the fixed frame.
QoTVehicle* NewVehicle(QoTAsCentBody* cb) {
  QoErr e = 0;
  auto* v = QoMMemNew<QoTVehicle>(e);
  v->path.ephem.cb = cb;
  v->attitude.blocking = 20;
  // 86400 s / 10 s gives 8640 steps, plus one so that both ends of the day are sampled.
  const int n = 8641;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  const double r = 7.0e6, rate = std::sqrt(3.986004418e14 / (r * r * r)), inc = 0.9;
  for (int i = 0; i < n; ++i) {
    t[i] = 10.0 * i;
    const double u = rate * t[i];
    p[3 * i] = r * std::cos(u);
    p[3 * i + 1] = r * std::sin(u) * std::cos(inc);
    p[3 * i + 2] = r * std::sin(u) * std::sin(inc);
    w[3 * i] = -r * rate * std::sin(u);
    w[3 * i + 1] = r * rate * std::cos(u) * std::cos(inc);
    w[3 * i + 2] = r * rate * std::cos(u) * std::sin(inc);
  }
  QoVePathInstallEphem(&v->path, n, t, p, w, e);
  auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
  az->cosAz = 1;
  v->attitude.type = ECIVVLH;
  v->attitude.params = az;
  return v;
}

void Sample(benchmark::State& state, QoTVehicle* v) {
  double t = 0;
  // Kept outside the loop, so each call receives the quaternion left by the one before.
  QoTAsQuat q{0, 0, 0, 1};
  for (auto _ : state) {
    double r[3], w[3];
    QoErr e = 0;
    QoVePathGetState(t, &v->path, r, w, e);
    QoVeAttitudeAt(v, t, r, w, &q, e);
    benchmark::DoNotOptimize(q);
    t += 7.0;
    // Wraps before the last sample at 86400 s, so the lookup stays within the ephemeris.
    if (t > 86000) t = 0;
  }
}

struct World {
  QoTAsCentBody* cb = nullptr;
  World() {
    QoErr e = 0;
    cb = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    QoUtObjectInit(e);
    // The application instance carries no data, so the handler that just returns 0 serves for NEW
    // as well.
    static const QoTMethod app[] = {{"NEW", TgtUnload, 0}, {"UNLOAD", TgtUnload, 0}};
    static const QoTMethod tgt[] = {
        {"NEW", TgtNew, 0}, {"UNLOAD", TgtUnload, 0}, {"ECFPosition", TgtEcf, 0}};
    QoUtDefineClass("Application", app, 2, e);
    QoUtDefineClass("Tgt", tgt, 3, e);
    QoTHandle top = QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Application", e), e);
    QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Tgt", e), e);
    QoUtPopGroup(e);
    QoUtPopGroup(e);
    // The tree is built from the finished groups, and the instances follow parent first, since
    // each path names its parent.
    QoUtBuildClassTree(top, e);
    QoUtCreateInst("/Application", "PYX", e);
    QoUtCreateInst("/Application/PYX/Tgt", "t1", e);
    QoUtCreateInst("/Application/PYX/Tgt", "t2", e);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_AttitudeAtUntargeted(benchmark::State& state) {
  QoTVehicle* v = NewVehicle(TheWorld().cb);
  Sample(state, v);
}
BENCHMARK(BM_AttitudeAtUntargeted);

// Half of each 1000 s cycle on a target, with slews in the gaps between them.
void BM_AttitudeAtTargeted(benchmark::State& state) {
  QoTVehicle* v = NewVehicle(TheWorld().cb);
  QoErr e = 0;
  QoTVeTargeting* tg = QoVeTargetingNew(e);
  tg->assignedTargets = QoUtListCreate(QoVeTargetRefFree, nullptr, QO_LIST_APPEND, e);
  tg->targetIntervals = QoUtListCreate(QoVeTgtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  QoTVeTargetRef* refs[2];
  for (int k = 0; k < 2; ++k) {
    refs[k] = QoMMemNew<QoTVeTargetRef>(e);
    refs[k]->instance = reinterpret_cast<void*>(
        QoUtGetInstData(k ? "/Application/PYX/Tgt/t2" : "/Application/PYX/Tgt/t1", e));
    QoUtListAddEntry(refs[k], tg->assignedTargets, e);
  }
  // Interval i runs from 1000 i + 100 to 1000 i + 600, so the last one is 85100 to 85600. Targets
  // alternate, so each 500 s gap leads from one target to the other.
  for (int i = 0; i < 86; ++i) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    iv->start = 1000.0 * i + 100;
    iv->stop = iv->start + 500;
    // Borrowed: 43 intervals share each reference, which sits in assignedTargets, the list created
    // with the function that frees references.
    iv->extra = refs[i % 2];
    QoUtListAddEntry(iv, tg->targetIntervals, e);
  }
  v->attitude.targeting = tg;
  Sample(state, v);
}
BENCHMARK(BM_AttitudeAtTargeted);

}  // namespace
