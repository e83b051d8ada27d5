// Field-of-view tests of the analytic pattern types, and the sensor's FieldOfView evaluator
// with its body rotation.
#include <benchmark/benchmark.h>

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvOps.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

// Times field-of-view functions on a fixed set of 256 unit directions. The pattern benchmarks fill
// a shape, derive what it needs and pass it to Run, which cycles through the directions. FovValue
// goes one level higher: it sets up an object state and evaluator arguments, and changes only the
// relative position and time on each pass.
constexpr double kPi = 3.14159265358979323846;

// 256 directions spread over the forward hemisphere.
struct Dirs {
  double v[256][3];
  Dirs() {
    for (int i = 0; i < 256; ++i) {
      // The low four bits of i choose the angle from the z axis, 0 to about 84.4 degrees, and the
      // high four the angle around it. For i = 37 these are 5 and 2, giving 28.1 and 45 degrees.
      // Every multiple of 16 gives the axis itself.
      const double c = (i % 16) * kPi / 32.0, k = (i / 16) * kPi / 8.0;
      v[i][0] = std::sin(c) * std::cos(k);
      v[i][1] = std::sin(c) * std::sin(k);
      v[i][2] = std::cos(c);
    }
  }
};
const Dirs kDirs;

template <class Fn>
void Run(benchmark::State& state, const void* data, Fn fn) {
  QoErr e = 0;
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    // The mask wraps the index at 256, and summing the results keeps the calls from being
    // optimised away.
    sum += fn(data, kDirs.v[i & 255], e);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void BM_FovSimpleCone(benchmark::State& s) {
  QoTSnSimpleCone d{0.4};
  Run(s, &d, QoSnSimpleConeFov);
}
void BM_FovConicRing(benchmark::State& s) {
  QoTSnConic d{0.1, 0.6, 0, 2 * kPi, 0, 0};
  QoSnConicDerive(&d);
  Run(s, &d, QoSnConicFov);
}
void BM_FovConicClockRange(benchmark::State& s) {
  // The clock range starts at 6.0 and ends at 0.5 rad, so it passes through zero, unlike the full
  // turn of the ring case.
  QoTSnConic d{0.1, 0.6, 6.0, 0.5, 0, 0};
  QoSnConicDerive(&d);
  Run(s, &d, QoSnConicFov);
}
void BM_FovRectangular(benchmark::State& s) {
  QoTSnRect d{0.5, 0.8, 0};
  QoErr e;
  QoSnRectHalfAngle(&d, e);
  Run(s, &d, QoSnRectFov);
}

// The FieldOfView evaluator; with an inertial attitude it turns the body's rotation in first.
void FovValue(benchmark::State& state, bool inertial) {
  QoErr e = 0;
  QoSnRegisterSimpleCone(e);
  QoTSnPattern p{QoSnFindPatternType("SimpleCone", e), nullptr};
  p.type->newData(nullptr, nullptr, &p.data, e);
  QoTSnFovData fov{1, &p};
  QoTIvObjState own{};
  // The last component makes the quaternion a unit one: 0.01 + 0.04 + 0.09 = 0.14, leaving
  // sqrt(0.86), about 0.927.
  const double q[4] = {0.1, -0.2, 0.3, std::sqrt(1 - 0.14)};
  for (int i = 0; i < 4; ++i) own.cache.attitude[i] = q[i];
  own.cache.attFrame = inertial ? 0 : 1;
  if (inertial) own.cache.centralBody = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  own.cache.range = 1.0e6;
  QoTIvEvalArgs args{};
  args.own = &own;
  args.prepared = &fov;
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    const double* d = kDirs.v[i++ & 255];
    // Scaling a unit direction by 1.0e6 keeps the vector's length equal to the range set above.
    for (int k = 0; k < 3; ++k) own.cache.relPosition[k] = d[k] * 1.0e6;
    // The index has already been advanced, so times start at 60 s, climb to 61380 s and then wrap
    // to 0.
    sum += QoSnFovValue(60.0 * (i & 1023), &args);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  QoSnPatternTypeFree(p.type, e);
  QoMMemFree(p.data, e);
  QoSnPatternTypesFree(e);
}
void BM_FovValueFixedFrame(benchmark::State& s) { FovValue(s, false); }
void BM_FovValueInertial(benchmark::State& s) { FovValue(s, true); }

}  // namespace

BENCHMARK(BM_FovSimpleCone);
BENCHMARK(BM_FovConicRing);
BENCHMARK(BM_FovConicClockRange);
BENCHMARK(BM_FovRectangular);
BENCHMARK(BM_FovValueFixedFrame);
BENCHMARK(BM_FovValueInertial);
