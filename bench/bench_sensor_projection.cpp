// Projection of a simple cone's outline onto the WGS84 Earth: wholly on the surface, across
// the limb (crossing searches and limb arcs), and onto a sphere.
#include <benchmark/benchmark.h>

#include <cmath>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoUtList.h"

namespace {

// Times QoAsProjPatProject for a cone seen from a fixed point. A Scene holds the body, the
// position, the rotation and the outline; the benchmarks keep theirs static, so setup stays out of
// the loop in Project. ConeFov and ConeInterp are the callbacks handed to the projection, and both
// work in the sensor's frame, where the boresight is +z.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The simple cone's test and rim interpolation, as its pattern type gives them.
double ConeFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  // Rounding can push the z of a unit vector just past 1, where acos would give NaN.
  const double c = v[2] > 1.0 ? 1.0 : (v[2] < -1.0 ? -1.0 : v[2]);
  // Positive inside the cone and zero on the rim: a direction 20 degrees off the boresight of a
  // 30-degree cone gives 10 degrees, in radians.
  return *static_cast<const double*>(data) - std::acos(c);
}
void ConeInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                QoErr& err) {
  err = 0;
  const auto* o = static_cast<const QoTSnOutline*>(outlines->entries[index]);
  const QoTSnOutlinePt& a = o->points[i];
  // The clock angle alone is interpolated; the cone angle comes from point i, as the points of one
  // circle share it.
  const double clock = a.clock + (o->points[j].clock - a.clock) * f;
  out[0] = a.sinCone * std::cos(clock);
  out[1] = a.sinCone * std::sin(clock);
  out[2] = a.cosCone;
}

struct Scene {
  QoTAsCentBody* cb = nullptr;
  QoTList* outlines = nullptr;
  double cone = 0;
  double pos[3] = {};
  double rot[9] = {};

  // A cone of the half angle from 700 km over 40N 100W, its boresight tilted off nadir
  // towards the east.
  Scene(int32_t points, double half, double tilt) {
    QoErr e = 0;
    cb = QoAsOblSphCreateBody("BenchEarth", nullptr, 3.986004418e14, 6378137.0, 1.0 / 298.257223563,
                              e);
    const double lla[3] = {40 * kDeg, -100 * kDeg, 700e3};
    QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, e);
    const double m = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
    const double r[3] = {pos[0] / m, pos[1] / m, pos[2] / m};
    const double east[3] = {-std::sin(lla[1]), std::cos(lla[1]), 0.0};
    double z[3], y[3];
    // r and east are perpendicular unit vectors, so z has unit length already. A tilt of 0 points
    // it at the body's centre.
    for (int i = 0; i < 3; ++i) z[i] = -std::cos(tilt) * r[i] + std::sin(tilt) * east[i];
    const double k = east[0] * z[0] + east[1] * z[1] + east[2] * z[2];
    // Removes from east its part along z. At a tilt of 55 degrees k is 0.82 and the rest is 0.57
    // long, hence the scaling below.
    double x[3] = {east[0] - k * z[0], east[1] - k * z[1], east[2] - k * z[2]};
    const double xm = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& v : x) v /= xm;
    y[0] = z[1] * x[2] - z[2] * x[1];
    y[1] = z[2] * x[0] - z[0] * x[2];
    y[2] = z[0] * x[1] - z[1] * x[0];
    // The axes are the columns, so rot times (0, 0, 1) gives the boresight in the body's frame.
    for (int i = 0; i < 3; ++i) rot[3 * i] = x[i], rot[3 * i + 1] = y[i], rot[3 * i + 2] = z[i];
    cone = half;
    // The point count is a shared setting, so it is changed just for this outline and then put
    // back.
    const int32_t saved = QoAsProjPatGetNumPts(e);
    QoAsProjPatSetNumPts(points, e);
    outlines = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, e);
    QoTSnOutline* o = QoSnOutlineNew(e);
    QoAsProjPatCircleOutline(half, o, e);
    QoUtListAddEntry(o, outlines, e);
    QoAsProjPatSetNumPts(saved, e);
  }
  ~Scene() {
    QoErr e;
    QoUtListDelete(outlines, e);
    QoAsCbFree(cb, e);
  }
};

void Project(benchmark::State& state, const Scene& s, int32_t sphereMode, double radius) {
  QoErr e = 0;
  long long pieces = 0;
  for (auto _ : state) {
    QoTList* result = nullptr;
    QoAsProjPatProject(s.cb, s.pos, s.rot, &s.cone, ConeFov, s.outlines, ConeInterp, sphereMode,
                       radius, 1, 1, 1, &result, e);
    // A new list comes back from each call and is freed inside the timed loop.
    pieces += result ? result->count : 0;
    QoUtListDelete(result, e);
  }
  benchmark::DoNotOptimize(pieces);
  state.SetItemsProcessed(state.iterations());
}

void BM_ProjectCone100OnEarth(benchmark::State& state) {
  static const Scene s(100, 30 * kDeg, 0.0);
  Project(state, s, 0, 0.0);
}
void BM_ProjectCone91OnEarth(benchmark::State& state) {
  static const Scene s(91, 30 * kDeg, 0.0);
  Project(state, s, 0, 0.0);
}
void BM_ProjectCone100AcrossLimb(benchmark::State& state) {
  // From 700 km the limb lies about 64 degrees off nadir. This cone spans 40 to 70 degrees, so its
  // outline crosses it.
  static const Scene s(100, 15 * kDeg, 55 * kDeg);
  Project(state, s, 0, 0.0);
}
void BM_ProjectCone100OnSphere(benchmark::State& state) {
  static const Scene s(100, 30 * kDeg, 0.0);
  // The sphere's radius of about 8378 km exceeds the satellite's distance of about 7070 km, so the
  // view is from inside and there is no limb.
  Project(state, s, 1, 6378137.0 + 2000e3);
}

}  // namespace

BENCHMARK(BM_ProjectCone100OnEarth);
BENCHMARK(BM_ProjectCone91OnEarth);
BENCHMARK(BM_ProjectCone100AcrossLimb);
BENCHMARK(BM_ProjectCone100OnSphere);
