// Cartesian <-> geodetic conversion on the WGS84 spheroid through the body's
// point slots, side by side with GeographicLib's Geocentric on the same points:
// near the surface (-500 m to 10 km, where facilities, targets and terrain are)
// and in space (200 km to 40 000 km, where vehicles are). Each side's worst
// round trip Cartesian -> geodetic -> Cartesian over its points is shown in metres.
#include <GeographicLib/Geocentric.hpp>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsOblSph.h"
#include "bench_peer.h"

namespace {

// Compares the project's geodetic conversions with GeographicLib's on identical points, in both
// directions. MakeSet draws the geodetic points and has GeographicLib turn them into Cartesian
// ones; Set keeps the two sets for the whole run, and the benchmark argument selects one, 0 for
// surface and 1 for space. Each project benchmark has a peer that goes through the same TimeItems
// call, and the table at the end ties them together by name. The Cartesian-to-geodetic benchmarks
// also report a round-trip error, worked out after TimeItems returns.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr int kPoints = 4096;
constexpr double kDeg = M_PI / 180;

// The three arrays run in parallel, with point i at 3 * i. The angles are kept in radians for the
// project's slots and in degrees for GeographicLib, so no unit conversion falls inside the timed
// calls.
struct Points {
  std::vector<double> xyz, llaRad, llaDeg;
};

const GeographicLib::Geocentric& Peer();

Points MakeSet(int which) {
  const GeographicLib::Geocentric& g = Peer();
  // Each set has its own fixed seed, 7 or 8, so its points repeat from run to run.
  std::mt19937_64 rng(7 + which);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  std::uniform_real_distribution<double> alt(which == 0 ? -500 : 2e5, which == 0 ? 1e4 : 4e7);
  Points p;
  for (int i = 0; i < kPoints; ++i) {
    double la = lat(rng), lo = lon(rng), h = alt(rng), x = 0, y = 0, z = 0;
    g.Forward(la, lo, h, x, y, z);
    p.xyz.insert(p.xyz.end(), {x, y, z});
    p.llaDeg.insert(p.llaDeg.end(), {la, lo, h});
    p.llaRad.insert(p.llaRad.end(), {la * kDeg, lo * kDeg, h});
  }
  return p;
}

const Points& Set(int which) {
  // The first call builds both sets, whichever one is asked for.
  static const Points sets[2] = {MakeSet(0), MakeSet(1)};
  return sets[which];
}

QoTAsCentBody* Earth() {
  // Made once and shared by the benchmarks, so none of them may free it.
  static QoTAsCentBody* cb = [] {
    QoErr e;
    return QoAsOblSphCreateBody("Earth", nullptr, 3.986004418e14, kA, kF, e);
  }();
  return cb;
}

// Worst component error, in metres, of `trip` (Cartesian -> geodetic -> Cartesian).
template <class Trip>
double RoundTrip(const Points& p, Trip trip) {
  double worst = 0;
  for (int i = 0; i < kPoints; ++i) {
    double back[3];
    trip(&p.xyz[3 * i], back);
    // The error is the largest single component, not the distance: offsets of 1, 2 and 3 nm count
    // as 3 nm.
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(back[k] - p.xyz[3 * i + k]));
  }
  return worst;
}

const GeographicLib::Geocentric& Peer() { return GeographicLib::Geocentric::WGS84(); }

void BM_CartToGeodetic(benchmark::State& state) {
  const Points& p = Set(static_cast<int>(state.range(0)));
  QoTAsCentBody* cb = Earth();
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    QoErr err;
    double lla[3];
    QoAsCb1PtCartToLLA(cb, &p.xyz[3 * i], nullptr, lla, nullptr, err);
    // Returning a sum of outputs gives the timing helper a value that depends on the conversion.
    return lla[0] + lla[2];
  });
  state.counters["roundtrip_m"] = RoundTrip(p, [&](const double* xyz, double* back) {
    QoErr err;
    double lla[3];
    QoAsCb1PtCartToLLA(cb, xyz, nullptr, lla, nullptr, err);
    QoAsCb1PtLLAToCart(cb, lla, nullptr, back, nullptr, err);
  });
}

void BM_CartToGeodeticPeer(benchmark::State& state) {
  const Points& p = Set(static_cast<int>(state.range(0)));
  const GeographicLib::Geocentric& g = Peer();
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    double la = 0, lo = 0, h = 0;
    g.Reverse(p.xyz[3 * i], p.xyz[3 * i + 1], p.xyz[3 * i + 2], la, lo, h);
    return la + h;
  });
  state.counters["roundtrip_m"] = RoundTrip(p, [&](const double* xyz, double* back) {
    double la = 0, lo = 0, h = 0;
    // Reverse gives degrees and Forward takes them, so the angles pass straight through.
    g.Reverse(xyz[0], xyz[1], xyz[2], la, lo, h);
    g.Forward(la, lo, h, back[0], back[1], back[2]);
  });
}

void BM_GeodeticToCart(benchmark::State& state) {
  const Points& p = Set(static_cast<int>(state.range(0)));
  QoTAsCentBody* cb = Earth();
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    QoErr err;
    double xyz[3];
    QoAsCb1PtLLAToCart(cb, &p.llaRad[3 * i], nullptr, xyz, nullptr, err);
    return xyz[0] + xyz[2];
  });
}

void BM_GeodeticToCartPeer(benchmark::State& state) {
  const Points& p = Set(static_cast<int>(state.range(0)));
  const GeographicLib::Geocentric& g = Peer();
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    double x = 0, y = 0, z = 0;
    g.Forward(p.llaDeg[3 * i], p.llaDeg[3 * i + 1], p.llaDeg[3 * i + 2], x, y, z);
    return x + z;
  });
}

BENCHMARK(BM_CartToGeodetic)->Arg(0)->Arg(1);
BENCHMARK(BM_CartToGeodeticPeer)->Arg(0)->Arg(1);
BENCHMARK(BM_GeodeticToCart)->Arg(0)->Arg(1);
BENCHMARK(BM_GeodeticToCartPeer)->Arg(0)->Arg(1);

// The initialisers run during static initialisation, and the AddPair calls are what matters, as
// the array itself is not read. Each name must match a registered benchmark, the function name
// plus its argument: Arg(1) on BM_GeodeticToCart gives BM_GeodeticToCart/1. Renaming a benchmark
// or changing its arguments means changing the strings here too.
[[maybe_unused]] const bool kPairs[] = {
    pyx_bench::AddPair("Cartesian -> geodetic, surface", "BM_CartToGeodetic/0", "GeographicLib",
                       "BM_CartToGeodeticPeer/0"),
    pyx_bench::AddPair("Cartesian -> geodetic, space", "BM_CartToGeodetic/1", "GeographicLib",
                       "BM_CartToGeodeticPeer/1"),
    pyx_bench::AddPair("geodetic -> Cartesian, surface", "BM_GeodeticToCart/0", "GeographicLib",
                       "BM_GeodeticToCartPeer/0"),
    pyx_bench::AddPair("geodetic -> Cartesian, space", "BM_GeodeticToCart/1", "GeographicLib",
                       "BM_GeodeticToCartPeer/1"),
};

}  // namespace
