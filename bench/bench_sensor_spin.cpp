// A sensor's attitude table over a day on a satellite whose attitude table holds a sample a
// minute: the sampler of a sensor at the default spin (12 degrees a second about the
// parent's +z, a 20-degree cone; target: under 50 ms a day), and a fixed sensor, whose table
// is its parent's turned by one constant rotation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnSpin.h"
#include "time/QoUtInterval.h"

namespace {

// Times the DynStateData request of a spinning and a fixed sensor on one satellite. World defines
// the classes, creates the instances, fills the table in TheParent and gives one sensor the
// spinning method. SatStates answers for the satellite with pointers straight into that table, so
// it has to be filled before the first request and must not be resized afterwards. World is static
// in DynStateDataDay, so both benchmarks use the same tree and data.
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";
constexpr const char* kFixedSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/fixed";
constexpr double kDay = 86400.0;

// Flat arrays with one, three, four and three numbers per sample: sample 2 is t[2], p[6] to p[8],
// q[8] to q[11] and w[6] to w[8].
struct Parent {
  std::vector<double> t, p, q, w;
};
Parent& TheParent() {
  static Parent p;
  return p;
}

// Stands in as NEW for the plain classes and the satellite; the address of a static gives them a
// nonzero result without any real instance data.
QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// A circular orbit's body axes turning once a revolution about their y axis.
QoWord SatStates(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Parent& s = TheParent();
  // The descriptor is new on each call, while its arrays belong to TheParent. Positions and
  // attitudes share one time array, so the two counts are equal.
  auto* d = QoMMemNew<QoTIvDynStateData>(err);
  d->posTimes = d->attTimes = s.t.data();
  d->positions = s.p.data();
  d->attitudes = s.q.data();
  d->angVels = s.w.data();
  d->posCount = d->attCount = static_cast<int32_t>(s.t.size());
  QoErr e;
  d->centralBody = QoAsCbGetDefault(e);
  d->order = 7;
  d->hasAttitude = 1;
  return reinterpret_cast<QoWord>(d);
}

struct World {
  World() {
    QoErr err = 0;
    // The Earth is made first, as SatStates later asks for the default central body.
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    QoUtObjectInit(err);
    static const QoTMethod plain[] = {{"NEW", Word, 0}, {"UNLOAD", Zero, 0}};
    static const QoTMethod sat[] = {
        {"NEW", Word, 0}, {"UNLOAD", Zero, 0}, {"DynStateData", SatStates, 0}};
    QoUtDefineClass("Application", plain, 2, err);
    QoUtDefineClass("Scenario", plain, 2, err);
    QoUtDefineClass("Satellite", sat, 3, err);
    int32_t n = 0;
    const QoTMethod* m = QoSnMethods(&n);
    QoUtDefineClass("Sensor", m, n, err);
    QoSnRegisterFamily(err);
    m = QoSnAccessMethods(&n);
    QoUtAddClassMethods("Sensor", m, n, err);
    QoTHandle top = QoUtCreateGroup(1, err);
    // A group is opened after each class, so the next class lands one level deeper: Application,
    // Scenario, Satellite, Sensor.
    for (const char* c : {"Application", "Scenario", "Satellite", "Sensor"}) {
      QoUtAddToGroup(QoUtCreateClass(c, err), err);
      QoUtCreateGroup(1, err);
    }
    for (int i = 0; i < 8; ++i) QoUtPopGroup(err);
    QoUtBuildClassTree(top, err);
    // Instances are made from the top down, since each path names a parent that must already
    // exist.
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite/sat1/Sensor", "sn1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite/sat1/Sensor", "fixed", err);
    if (err) std::abort();
    Parent& s = TheParent();
    const double omega = 2 * 3.14159265358979323846 / 5700.0, rho = 6878137.0;
    // The end is included, and steps of 60 are exact in a double, so the table has 86400 / 60 + 1
    // = 1441 samples.
    for (double t = 0; t <= kDay; t += 60) {
      const double c = std::cos(omega * t), si = std::sin(omega * t);
      s.t.push_back(t);
      s.p.insert(s.p.end(), {rho * c, rho * si, 0});
      // Half the turn angle, as a quaternion needs, with the scalar last. The minus sign agrees
      // with the rate of -omega about y below. After one revolution, at 5700 s, h is -pi and the
      // quaternion is (0, 0, 0, -1): the starting attitude with its sign flipped, reached without
      // a jump.
      const double h = -omega * t / 2;
      s.q.insert(s.q.end(), {0, std::sin(h), 0, std::cos(h)});
      s.w.insert(s.w.end(), {0, -omega, 0});
    }
    void* data = nullptr;
    auto* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
    QoSnPtSpinningNew(kSn, sn, &data, err);
    // The request lends the method and its data for the call; both are freed here once it returns.
    QoTSnPointing want{QoSnFindPointingMethod("Spinning", err), data};
    ExecFirst(kSn, QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), err);
    QoSnPointingMethodFree(want.method, err);
    QoSnPtSpinningFree(data, err);
    // A failed setup stops the program, as the spinning benchmark would otherwise time a sensor
    // that does not spin.
    if (err) std::abort();
  }
};

// The sensor's table over one day: its samples reported per run.
void DynStateDataDay(benchmark::State& state, const char* sensor) {
  static World world;
  QoErr err = 0;
  // The list is given QoUtIntervalFree, so deleting it at the end also releases the one window.
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* w = QoMMemNew<QoTUtInterval>(err);
  w->start = 0;
  w->stop = kDay;
  QoUtListAddEntry(w, windows, err);
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, windows, 0, 0, 0.0};
  int64_t samples = 0;
  for (auto _ : state) {
    // The answer is a pointer carried in a word, and the caller frees it; that release is part of
    // the timed work.
    auto* d = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(sensor, QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
    if (!d || err) {
      state.SkipWithError("the sensor's DynStateData failed");
      // Leaves by break rather than return, so the window list is still deleted below.
      break;
    }
    // Copied out before the data is freed, for the counter after the loop.
    samples = d->attCount;
    QoIvStateDataFree(d, err);
  }
  state.counters["samples"] = static_cast<double>(samples);
  QoUtListDelete(windows, err);
}

void BM_SpinningDynStateDataDay(benchmark::State& state) { DynStateDataDay(state, kSn); }
BENCHMARK(BM_SpinningDynStateDataDay)->Unit(benchmark::kMillisecond);

void BM_FixedDynStateDataDay(benchmark::State& state) { DynStateDataDay(state, kFixedSn); }
BENCHMARK(BM_FixedDynStateDataDay)->Unit(benchmark::kMillisecond);

}  // namespace
