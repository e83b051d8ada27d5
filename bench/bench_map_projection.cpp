// The map projections: 10^6 points per code, forward and inverse, beside PROJ's
// proj_trans_generic on the same points (the spherical forms, scaled as the maps scale
// them; the globe views on a sphere, ours with the test for points past the limb, and
// inverted on both sides at the visible points only); cutting
// a 10^5-point track at the seam; filling a 1000-point area across the seam; reading and
// drawing the high coastlines.
#include <proj.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/bodies/QoAsSphere.h"
#include "bench_peer.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"

namespace {

constexpr int kN = 1000000;

struct Points {
  std::vector<double> lat, lon;
  Points() : lat(kN), lon(kN) {
    uint32_t s = 7;
    for (int i = 0; i < kN; ++i) {
      s = s * 1664525u + 1013904223u;
      lat[size_t(i)] = -80.0 + 160.0 * (s >> 8) / double(1 << 24);
      s = s * 1664525u + 1013904223u;
      lon[size_t(i)] = -179.0 + 358.0 * (s >> 8) / double(1 << 24);
    }
  }
};
const Points& P() {
  static Points p;
  return p;
}

struct Code {
  int32_t code;
  const char* proj;
};
// the codes whose x and y share one radius in PROJ's terms (one transformation)
const Code kCodes[] = {
    {QO_GX_PROJ_EQCYL, "+proj=eqc +R=57.29577951308232"},
    {QO_GX_PROJ_SINUSOIDAL, "+proj=sinu +R=57.29577951308232"},
    {QO_GX_PROJ_AITOFF, "+proj=hammer +R=57.29577951308232"},
    {QO_GX_PROJ_AZEQ, "+proj=aeqd +R=28 +lat_0=30 +lon_0=10"},
    {QO_GX_PROJ_STEREO, "+proj=stere +R=44.5 +lat_0=30 +lon_0=10"},
    {QO_GX_PROJ_MOLLWEIDE, "+proj=moll +R=57.29577951308232"},
    {QO_GX_PROJ_MERCATOR, "+proj=merc +R=57.29577951308232"},
    {QO_GX_PROJ_MILLER, "+proj=mill +R=57.29577951308232"},
    {QO_GX_PROJ_ORTHO, "+proj=ortho +R=6378137 +lat_0=30 +lon_0=10"},
    {QO_GX_PROJ_PERSPECTIVE, "+proj=nsper +R=6378137 +h=35786000 +lat_0=30 +lon_0=10"}};

QoTAsCentBody* Sphere() {
  static QoTAsCentBody* cb = [] {
    QoErr e;
    return QoAsSphereCreateBody("BenchSphere", nullptr, 3.986e14, 6378137.0, e);
  }();
  return cb;
}

// The globe views keep their view data for the run of the program.
QoTGxProjection Proj(int32_t code) {
  QoTGxProjection p{};
  p.code = code;
  if (code == QO_GX_PROJ_AZEQ || code == QO_GX_PROJ_STEREO || code == QO_GX_PROJ_ORTHO ||
      code == QO_GX_PROJ_PERSPECTIVE)
    p.centerLat = 30, p.centerLon = 10;
  if (code == QO_GX_PROJ_ORTHO || code == QO_GX_PROJ_PERSPECTIVE) {
    p.body = Sphere();
    p.altitude = 35786000;
    p.fov = 20 * M_PI / 180;
    QoGxProjUpdateGlobeView(&p, 0, 1, 0);
  }
  return p;
}

void BM_Forward(benchmark::State& state) {
  QoTGxProjection p = Proj(int32_t(state.range(0)));
  std::vector<double> x(kN), y(kN);
  long long allocs = 0;
  for (auto _ : state) {
    x = P().lon, y = P().lat;
    const long long before = pyx_bench::Allocs();
    int32_t n = kN;
    QoGxProjectLatLon(x.data(), y.data(), &n, &p);
    benchmark::DoNotOptimize(x.data());
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, kN);
}

void BM_Inverse(benchmark::State& state) {
  QoTGxProjection p = Proj(int32_t(state.range(0)));
  std::vector<double> fx = P().lon, fy = P().lat, x(kN), y(kN);
  int32_t n = kN;
  QoGxProjectLatLon(fx.data(), fy.data(), &n, &p);
  if (p.code == QO_GX_PROJ_ORTHO || p.code == QO_GX_PROJ_PERSPECTIVE) {
    // the visible points, without the breaks
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
      if (fx[size_t(i)] != QO_GX_BREAK)
        fx[size_t(m)] = fx[size_t(i)], fy[size_t(m)] = fy[size_t(i)], ++m;
    n = m;
  }
  long long allocs = 0;
  for (auto _ : state) {
    x = fx, y = fy;
    const long long before = pyx_bench::Allocs();
    QoGxUnprojectXY(x.data(), y.data(), n, &p);
    benchmark::DoNotOptimize(x.data());
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, n);
}

void PeerRun(benchmark::State& state, PJ_DIRECTION dir) {
  const Code* c = nullptr;
  for (const Code& k : kCodes)
    if (k.code == state.range(0)) c = &k;
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create(ctx, c->proj);
  std::vector<double> x(kN), y(kN), fx(kN), fy(kN);
  for (int i = 0; i < kN; ++i)
    fx[size_t(i)] = P().lon[size_t(i)] * M_PI / 180,
    fy[size_t(i)] = P().lat[size_t(i)] * M_PI / 180;
  size_t n = kN;
  if (dir == PJ_INV) {
    proj_trans_generic(pj, PJ_FWD, fx.data(), sizeof(double), kN, fy.data(), sizeof(double), kN,
                       nullptr, 0, 0, nullptr, 0, 0);
    // the globe views: the visible points only, as on our side (PROJ marks the others
    // HUGE_VAL, which its inverse would refuse at once)
    size_t m = 0;
    for (size_t i = 0; i < n; ++i)
      if (fx[i] != HUGE_VAL) fx[m] = fx[i], fy[m] = fy[i], ++m;
    fx.resize(m), fy.resize(m), n = m;
  }
  long long allocs = 0;
  for (auto _ : state) {
    x = fx, y = fy;
    const long long before = pyx_bench::Allocs();
    proj_trans_generic(pj, dir, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr,
                       0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
    allocs += pyx_bench::Allocs() - before;
  }
  proj_destroy(pj);
  proj_context_destroy(ctx);
  pyx_bench::Finish(state, allocs, static_cast<long long>(n));
}
void BM_ProjForward(benchmark::State& state) { PeerRun(state, PJ_FWD); }
void BM_ProjInverse(benchmark::State& state) { PeerRun(state, PJ_INV); }

void BM_CutTrack(benchmark::State& state) {
  // a ground track: 10^5 points going round the Earth a few times
  const int n = 100000;
  std::vector<double> lat(n), lon(n);
  for (int i = 0; i < n; ++i) {
    double t = i * 0.01;
    lat[size_t(i)] = 51.6 * std::sin(t);
    lon[size_t(i)] = std::fmod(t * 57.29577951308232 * 0.94 + 180.0, 360.0) - 180.0;
  }
  QoTGxProjection p = Proj(QO_GX_PROJ_EQCYL);
  long long pieces = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    QoGxProjSplitPolyline(
        lat.data(), lon.data(), n, 0, 0, &p,
        [](const double*, const double*, int32_t, void* d) { ++*static_cast<long long*>(d); },
        &pieces);
    allocs += pyx_bench::Allocs() - before;
  }
  benchmark::DoNotOptimize(pieces);
  pyx_bench::Finish(state, allocs, n);
}

void BM_FillArea(benchmark::State& state) {
  // a 1000-point ring across the seam on a map centred on 0 (drawn into no canvas: the
  // geometry alone)
  const int n = 1000;
  std::vector<double> lat(n), lon(n);
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    lat[size_t(i)] = 20 + 15 * std::sin(a);
    lon[size_t(i)] = std::fmod(180 + 25 * std::cos(a) + 540.0, 360.0) - 180.0;
  }
  QoGxDeviceInit(1);
  QoTGxProjection p = Proj(QO_GX_PROJ_MOLLWEIDE);
  const double ref[2] = {20, 180};
  long long allocs = 0;
  QoGxMapAreaFill(lon.data(), lat.data(), n, ref, &p, 0);  // warms the scratch
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    QoGxMapAreaFill(lon.data(), lat.data(), n, ref, &p, 0);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, n);
}

// Every file of the high coastlines (made at set-up from GSHHG's h resolution) read and drawn
// into one segment on an equidistant cylindrical map, as a map window draws the layer.
void BM_ReadHighCoastlines(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(PYX_BENCH_SOURCE_DIR) /
                       "../data/PyxData/CentralBodies/Earth/maps/binary/lendian/"
                       "RWDB2_Coastlines/high";
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".map") files.push_back(e.path().string());
  if (files.empty()) {
    state.SkipWithError("no high coastlines (made by scripts/deps.sh)");
    return;
  }
  QoGxDeviceInit(1);
  QoTGxProjection p = Proj(QO_GX_PROJ_EQCYL);
  const int32_t seg = QoGxSegNewId();
  long long points = 0;
  for (const std::string& f : files)
    points += static_cast<long long>(fs::file_size(f)) / 8;  // about: counts are 4 bytes a record
  for (auto _ : state) {
    QoGxSegClear(seg);
    QoGxSegOpen(seg);
    for (const std::string& f : files)
      QoGxMapsReadLineFile("RWDB2_Coastlines", "high", nullptr, f.c_str(), &p);
    QoGxSegClose(seg);
  }
  QoGxSegClear(seg);
  state.counters["points"] = double(points);
  state.SetItemsProcessed(state.iterations() * points);
}

void Codes(benchmark::internal::Benchmark* b) {
  for (const Code& c : kCodes) b->Arg(c.code);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Forward)->Apply(Codes);
BENCHMARK(BM_ProjForward)->Apply(Codes);
BENCHMARK(BM_Inverse)->Apply(Codes);
BENCHMARK(BM_ProjInverse)->Apply(Codes);
BENCHMARK(BM_CutTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadHighCoastlines)->Unit(benchmark::kMillisecond);

const bool kPairs = [] {
  static std::vector<std::string> names;
  for (const Code& c : kCodes)
    for (const char* dir : {"Forward", "Inverse"}) {
      names.push_back(std::string(dir) + " code " + std::to_string(c.code));
      names.push_back(std::string("BM_") + dir + "/" + std::to_string(c.code));
      names.push_back(std::string("BM_Proj") + dir + "/" + std::to_string(c.code));
    }
  for (size_t i = 0; i < names.size(); i += 3)
    pyx_bench::AddPair(names[i].c_str(), names[i + 1].c_str(), "PROJ proj_trans_generic",
                       names[i + 2].c_str());
  return true;
}();

}  // namespace
