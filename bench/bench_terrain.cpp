// Terrain heights from a DTED level-1 cell (the GDAL-written test cell N45 E010): random
// point queries through the terrain registry beside GDAL reading the same 2 x 2 posts and
// interpolating them the same way, and a terrain mask over the cell read from its file
// beside the same mask on posts held in memory.
#include <gdal.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoAsDted.h"
#include "astro/terrain/QoDbDted.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "bench_peer.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;
constexpr int kPoints = 100000;

// The cell unpacked once into a DMED set under /tmp; removed at exit.
struct Cell {
  std::filesystem::path dir;
  std::string dmed, dt1;
  Cell() {
    dir = std::filesystem::temp_directory_path() / ("pyx_bench_dted_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "DTED" / "E010");
    dmed = (dir / "DMED").string();
    dt1 = (dir / "DTED" / "E010" / "N45.DT1").string();
    std::ofstream(dmed) << "N45E010N45E010 LEVEL1\n";
    const std::string gz =
        std::string(PYX_BENCH_SOURCE_DIR) + "/../tests/data/terrain/levels/N45.DT1.gz";
    gzFile in = gzopen(gz.c_str(), "rb");
    std::ofstream out(dt1, std::ios::binary);
    std::vector<char> buf(1 << 16);
    for (int got; in && (got = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0;)
      out.write(buf.data(), got);
    if (in) gzclose(in);
  }
  ~Cell() { std::filesystem::remove_all(dir); }
};
const Cell& TheCell() {
  static Cell c;
  return c;
}

struct Points {
  std::vector<double> lat, lon;  // degrees inside the cell
  Points() {
    std::mt19937_64 rnd(110);
    std::uniform_real_distribution<double> u(0.0005, 0.9995);
    for (int i = 0; i < kPoints; ++i) {
      lat.push_back(45 + u(rnd));
      lon.push_back(10 + u(rnd));
    }
  }
};
const Points& ThePoints() {
  static Points p;
  return p;
}

void Registry() {
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, TheCell().dmed.c_str(), err);
}

void BM_HeightsThroughTheRegistry(benchmark::State& state) {
  Registry();
  const Points& p = ThePoints();
  // as a place asks for its height: the central body's terrain service
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    QoErr err;
    double lla[3] = {p.lat[i] * kDeg, p.lon[i] * kDeg, 0};
    QoAsCbTerrainHeight(nullptr, lla, err);
    return lla[2];
  });
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
}
BENCHMARK(BM_HeightsThroughTheRegistry)->Unit(benchmark::kMillisecond);

// The way the masks use the terrain: one tile of the whole cell per pass (its read timed
// with the queries), then every query interpolates in it.
void BM_HeightsInOneTile(benchmark::State& state) {
  Registry();
  const Points& p = ThePoints();
  QoTDbDtedGrid* g = nullptr;
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    QoErr err;
    if (i == 0) {
      QoDbDtedGridFree(g, err);
      double region[4] = {45 * kDeg, 10 * kDeg, 46 * kDeg, 11 * kDeg};
      g = QoDbDtedGetTile(nullptr, region, err);
    }
    return g ? QoDbDtedGridHeight(g, p.lat[i] * kDeg, p.lon[i] * kDeg, err) : 0;
  });
  QoErr err;
  QoDbDtedGridFree(g, err);
  QoDbDtedFreeAll(nullptr, err);
}
BENCHMARK(BM_HeightsInOneTile)->Unit(benchmark::kMillisecond);

// GDAL: the dataset opened once, a 2 x 2 window per query, the same shifted bilinear step.
void BM_HeightsThroughGdal(benchmark::State& state) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpen(TheCell().dt1.c_str(), GA_ReadOnly);
  if (!ds) return state.SkipWithError("GDAL cannot open the cell");
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  double gt[6];
  GDALGetGeoTransform(ds, gt);
  const int nx = GDALGetRasterXSize(ds), ny = GDALGetRasterYSize(ds);
  const double lat0 = gt[3] + gt[5] * (ny - 0.5), lon0 = gt[0] + gt[1] * 0.5;  // post centres
  const double dlat = -gt[5], dlon = gt[1];
  const Points& p = ThePoints();
  pyx_bench::TimeItems(state, kPoints, [&](int i) {
    const double u = (p.lat[i] - lat0) / dlat - 0.0001, v = (p.lon[i] - lon0) / dlon - 0.0001;
    const int r = static_cast<int>(u), c = static_cast<int>(v);
    const double fu = u - r, fv = v - c;
    int16_t w[4];  // north row first
    if (GDALRasterIO(band, GF_Read, c, ny - 2 - r, 2, 2, w, 2, 2, GDT_Int16, 0, 0) != CE_None)
      return 0.0;
    return (1 - fu) * ((1 - fv) * w[2] + fv * w[3]) + fu * ((1 - fv) * w[0] + fv * w[1]);
  });
  (void)nx;
  GDALClose(ds);
}
BENCHMARK(BM_HeightsThroughGdal)->Unit(benchmark::kMillisecond);

// The mask of a site in the middle of the cell, its tile read from the file.
QoTAsCentBody* Ball() {
  QoErr err;
  QoTAsCentBody* cb =
      QoAsCbCreate("Ball", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  QoAsCbInstallDefaultFuncs(cb, err);
  cb->Gm = 3.986004418e14;
  cb->RefDistance = cb->MinRadius = 6378137.0;
  return cb;
}

void Mask(benchmark::State& state) {
  QoTAsCentBody* cb = Ball();
  QoErr err;
  for (auto _ : state) {
    double site[3] = {45.5 * kDeg, 10.5 * kDeg, 0};
    QoTAsDtedMask* m = QoAsDtedComputeMask(cb, site, 2.0, 1, 0, err);
    if (!m) return state.SkipWithError("no mask");
    benchmark::DoNotOptimize(m->maxRange);
    QoAsDtedFreeMask(m, err);
  }
  state.SetItemsProcessed(state.iterations());
  QoDbDtedFreeAll(nullptr, err);
  QoAsCbFree(cb, err);
}

void BM_MaskFromTheFile(benchmark::State& state) {
  Registry();
  Mask(state);
}
BENCHMARK(BM_MaskFromTheFile)->Unit(benchmark::kMillisecond);

// The same request answered from a grid read once and kept: each mask gets a copy.
QoTDbDtedGrid*& Held() {
  static QoTDbDtedGrid* g = nullptr;
  return g;
}
QoTDbDtedGrid* HeldReader(const char*, const double*, QoErr& err) {
  const QoTDbDtedGrid* h = Held();
  QoTDbDtedGrid* g = QoDbDtedGridCreate(h->nLat, h->nLon, err);
  if (!g) return nullptr;
  g->originLat = h->originLat, g->originLon = h->originLon;
  g->dLat = h->dLat, g->dLon = h->dLon;
  std::memcpy(g->posts, h->posts, sizeof(int16_t) * static_cast<size_t>(h->nLat) * h->nLon);
  return g;
}

void BM_MaskFromPostsInMemory(benchmark::State& state) {
  QoErr err;
  if (!Held()) {
    // the region the mask asks for, read as the file reader answers it
    const double half = 1.2 * kDeg, lat = 45.5 * kDeg, lon = 10.5 * kDeg;
    const double halfLon = half / std::cos(lat);
    const double req[4] = {lat - half, lon - halfLon, lat + half, lon + halfLon};
    Held() = QoDbDtedNimaReadGrid(TheCell().dmed.c_str(), req, err);
    if (!Held()) return state.SkipWithError("cannot read the cell");
  }
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedSetReaders(QO_DTED_NIMA, QoDbDtedNimaReadHeader, HeldReader, err);
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, TheCell().dmed.c_str(), err);
  Mask(state);
}
BENCHMARK(BM_MaskFromPostsInMemory)->Unit(benchmark::kMillisecond);

const bool kPairs = pyx_bench::AddPair("height query, level-1 cell", "BM_HeightsThroughTheRegistry",
                                       "GDALRasterIO 2x2", "BM_HeightsThroughGdal") &&
                    pyx_bench::AddPair("height, one tile of the cell", "BM_HeightsInOneTile",
                                       "GDALRasterIO 2x2", "BM_HeightsThroughGdal") &&
                    pyx_bench::AddPair("terrain mask, 361 az x 1.2 deg", "BM_MaskFromTheFile",
                                       "posts in memory", "BM_MaskFromPostsInMemory");

}  // namespace
