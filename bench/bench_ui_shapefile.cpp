// Reading a shapefile set of 100 000 points with their names: our reader beside shapelib's C
// API reading the same set (records, points and the name attribute of each); and importing
// 10 000 and 20 000 named records as targets.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtShapefile.h"
#include "math/QoUtShapefileRead.h"

namespace {

// One set of n points named P0, P1 ... written once by the set writer.
const std::string& SetOf(int32_t n) {
  static const std::string folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "pyxbenchXXXXXX").string();
    static std::string made = ::mkdtemp(t.data());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  static std::string made[2];
  std::string& path = made[n == 100000 ? 0 : 1];
  if (!path.empty()) return path;
  QoErr err = 0;
  QoTList* shapes = QoUtListCreate(
      [](void* e, QoErr& er) {
        auto* s = static_cast<QoTUtShape*>(e);
        QoUtListDelete(s->points, er);
        QoMMemFree(s, er);
      },
      nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; i < n; ++i) {
    auto* s = QoMMemNew<QoTUtShape>(err);
    std::memset(s->name, ' ', 16);
    const std::string name = "P" + std::to_string(i);
    std::memcpy(s->name, name.data(), name.size());
    s->points =
        QoUtListCreate([](void* e, QoErr& er) { QoMMemFree(e, er); }, nullptr, QO_LIST_APPEND, err);
    auto* p = QoMMemNew<QoTUtShapePoint>(err);
    p->lat = -60 + 120.0 * i / n, p->lon = -170 + 340.0 * ((i * 7919) % n) / n;
    QoUtListAddEntry(p, s->points, err);
    s->count = 1;
    s->xmin = s->xmax = p->lon, s->ymin = s->ymax = p->lat;
    QoUtListAddEntry(s, shapes, err);
  }
  int32_t status = -1;
  QoTUtShapefileCall call{QO_SHAPE_POINT, &status};
  path = folder + "/set" + std::to_string(n);
  QoUtShapefileWrite(shapes, path.c_str(), &call);
  QoUtListDelete(shapes, err);
  return path;
}

void OurReader(benchmark::State& state) {
  const std::string& base = SetOf(100000);
  for (auto _ : state) {
    QoTShapeStore store;
    std::vector<std::string> lines;
    bool ok = QoUtShapeReadSet(base + ".shp", base + ".shx", base + ".dbf", store, lines);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(store.records.back().points[0]);
  }
}
BENCHMARK(OurReader)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ShapelibReader(benchmark::State& state) {
  const std::string& base = SetOf(100000);
  for (auto _ : state) {
    SHPHandle shp = SHPOpen(base.c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    int n = 0, type = 0;
    SHPGetInfo(shp, &n, &type, nullptr, nullptr);
    double sum = 0;
    std::vector<std::string> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
      SHPObject* o = SHPReadObject(shp, i);
      sum += o->padfX[0] + o->padfY[0];
      SHPDestroyObject(o);
      names.emplace_back(DBFReadStringAttribute(dbf, i, 0));
    }
    DBFClose(dbf);
    SHPClose(shp);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(names.back());
  }
}
BENCHMARK(ShapelibReader)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
