// The object pages' heavy edits inside a started program: a boundary edit at 5 000 points
// (one inserted point and the live apply) beside the remote command's boundary of the same
// points; the pattern tool's preview after one edit at 2 000 points beside writing the file
// with fprintf and reading it back; and the projection page's and the Targeted sub-panel's
// trees over 10 000 objects beside a plain walk of their names and handlers.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "math/QoUtPolygon.h"
#include "objects/places/QoAt.h"
#include "objects/sensors/QoSnCustom.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiAt.h"
#include "pages/objects/QoUiSn.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiSnPatrn.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/B";
constexpr int kPoints = 5000, kObjects = 10000, kPatternPoints = 2000;
constexpr double kDeg = M_PI / 180.0;

struct World {
  std::string tmp, area, sensor;
  QoTUiAtDefn block;
  World() {
    char dir[] = "/tmp/pyxbenchXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "B", e);
    QoUtCreateInst((std::string(kScen) + "/AreaTarget").c_str(), "A", e);
    area = std::string(kScen) + "/AreaTarget/A";
    block.object = QoAtRec(QoUtGetInstData(area.c_str(), e));
    block.path = area;
    // a ring of points, as typed texts
    for (int i = 0; i < kPoints; ++i) {
      const double a = 2 * M_PI * i / kPoints;
      QoTUiListItem r;
      r.columns = {QoUiAtDefnLatText(&block, (10 + std::sin(a)) * kDeg),
                   QoUiAtDefnLonText(&block, (20 + std::cos(a)) * kDeg)};
      block.points.rows.push_back(r);
    }
    for (int i = 0; i < kObjects; ++i)
      QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), ("F" + std::to_string(i)).c_str(),
                     e);
    QoUtCreateInst((std::string(kScen) + "/Facility/F0/Sensor").c_str(), "S", e);
    sensor = std::string(kScen) + "/Facility/F0/Sensor/S";
  }
  // the pattern tool on the sensor, with a ring of points in azimuth and elevation
  QoTUiPageRec* tool = nullptr;
  QoTUiSnPatrn* Tool() {
    if (tool) return static_cast<QoTUiSnPatrn*>(tool->valueBlock);
    QoErr e = 0;
    tool = reinterpret_cast<QoTUiPageRec*>(
        ExecFirst(sensor.c_str(), QO_LOCAL, "UiInitPtrnTool", 0, e));
    if (!tool) return nullptr;
    auto* b = static_cast<QoTUiSnPatrn*>(tool->valueBlock);
    b->mode.selected = QO_UI_PTRN_AZEL;
    QoUiSnPtrnMode(b);
    for (int i = 0; i < kPatternPoints; ++i) {
      char az[32], el[32];
      std::snprintf(az, sizeof az, "%9.4lf", 360.0 * i / kPatternPoints);
      std::snprintf(el, sizeof el, "%10.4lf",
                    70.0 + 5.0 * std::sin(6 * 2 * M_PI * i / kPatternPoints));
      QoTUiListItem r;
      r.columns = {az, el};
      b->points.rows.push_back(r);
    }
    return b;
  }
  ~World() {
    QoErr e = 0;
    if (tool)
      ExecFirst(sensor.c_str(), QO_LOCAL, "UiFreePtrnTool", reinterpret_cast<QoWord>(tool), e);
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_BoundaryInsertAndApply5000(benchmark::State& state) {
  World& w = TheWorld();
  QoTUiAtDefn& b = w.block;
  for (auto& r : b.points.rows) r.selected = 0;
  b.points.rows[kPoints / 2].selected = 1;
  const std::string lat = QoUiAtDefnLatText(&b, 10.5 * kDeg),
                    lon = QoUiAtDefnLonText(&b, 20.5 * kDeg);
  for (auto _ : state) {
    QoUiAtDefnInsertPoint(&b, lat, lon);
    QoErr e = 0;
    benchmark::DoNotOptimize(QoUiAtDefnApply(w.area.c_str(), &b, e));
    state.PauseTiming();
    b.points.rows.erase(b.points.rows.begin() + kPoints / 2 + 1);
    b.points.rows[kPoints / 2].selected = 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BoundaryInsertAndApply5000)->Unit(benchmark::kMillisecond);

void FreePoint(void* p, QoErr& err) {
  err = 0;
  delete[] static_cast<double*>(p);
}

// The remote command's way: the points as a list to SetBoundary, then the area rebuilt.
void BM_SetBoundary5001(benchmark::State& state) {
  World& w = TheWorld();
  std::vector<double> pts;
  for (const QoTUiListItem& r : w.block.points.rows) {
    double lat = 0, lon = 0;
    QoUiAtDefnTextToLat(&w.block, r.columns[0], lat);
    QoUiAtDefnTextToLon(&w.block, r.columns[1], lon);
    pts.insert(pts.end(), {lat, lon, 0.0});
  }
  pts.insert(pts.end(), {10.5 * kDeg, 20.5 * kDeg, 0.0});
  for (auto _ : state) {
    QoErr e = 0;
    QoTList* list = QoUtListCreate(FreePoint, nullptr, QO_LIST_APPEND, e);
    for (size_t i = 0; i < pts.size(); i += 3)
      QoUtListAddEntry(new double[3]{pts[i], pts[i + 1], 0}, list, e);
    ExecFirst(w.area.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(list), e);
    ExecFirst(w.area.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, e);
    QoUtListDelete(list, e);
  }
}
BENCHMARK(BM_SetBoundary5001)->Unit(benchmark::kMillisecond);

// One edit of the pattern tool: the row changed, its marker, the preview file written beside
// and renamed over, read back into a new pattern and its outline built.
void BM_PatternToolEditPreview2000(benchmark::State& state) {
  QoTUiSnPatrn* b = TheWorld().Tool();
  if (!b) {
    state.SkipWithError("the pattern tool did not open");
    return;
  }
  for (auto& r : b->points.rows) r.selected = 0;
  b->points.rows[kPatternPoints / 2].selected = 1;
  double el = 71 * kDeg;
  for (auto _ : state) {
    el = el > 72 * kDeg ? 71 * kDeg : el + 1e-4;
    QoUiSnPtrnModify(b, M_PI, el);
  }
  const QoTSnCustom* d = nullptr;
  QoErr e = 0;
  if (auto* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(TheWorld().sensor.c_str(), e));
      sn && sn->pattern)
    d = static_cast<const QoTSnCustom*>(sn->pattern->data);
  state.counters["points"] = d ? d->count : 0;
}
BENCHMARK(BM_PatternToolEditPreview2000)->Unit(benchmark::kMillisecond);

// The plain way: the same points written in place with fprintf and read by the pattern reader.
void BM_PatternFprintfRead2000(benchmark::State& state) {
  World& w = TheWorld();
  const std::string f = w.tmp + "/plain.Pattern";
  std::vector<double> azEl;
  for (int i = 0; i < kPatternPoints; ++i)
    azEl.insert(azEl.end(), {360.0 * i / kPatternPoints,
                             70.0 + 5.0 * std::sin(6 * 2 * M_PI * i / kPatternPoints)});
  int32_t n = 0;
  for (auto _ : state) {
    FILE* out = std::fopen(f.c_str(), "wb");
    if (!out) break;
    std::fprintf(out, "pyx.v.3.0\n\nNumberPoints    %i\n\nAzElMaskData\n\n", kPatternPoints);
    for (size_t i = 0; i < azEl.size(); i += 2)
      std::fprintf(out, "%12.4f    %12.4f\n", azEl[i], azEl[i + 1]);
    std::fclose(out);
    QoTSnCustom d{};
    QoErr e = 0;
    QoSnCustomReadPattern(&d, f.c_str(), e);
    n = d.count;
    QoMMemFree(d.points, e);
    QoMMemFree(d.polar, e);
  }
  state.counters["points"] = n;
}
BENCHMARK(BM_PatternFprintfRead2000)->Unit(benchmark::kMillisecond);

// The preview's own file work without the scenario's redraw: the file written beside and
// renamed over, read back by the pattern reader and its outline built.
void BM_PatternFileRound2000(benchmark::State& state) {
  World& w = TheWorld();
  const std::string f = w.tmp + "/tool.Pattern";
  std::vector<double> azEl;
  for (int i = 0; i < kPatternPoints; ++i)
    azEl.insert(azEl.end(), {2 * M_PI * i / kPatternPoints,
                             (70.0 + 5.0 * std::sin(6 * 2 * M_PI * i / kPatternPoints)) * kDeg});
  QoErr e = 0;
  QoTList* outlines = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, e);
  int32_t n = 0;
  for (auto _ : state) {
    if (!QoUiSnPtrnWriteFile(f, azEl)) break;
    QoTSnCustom d{};
    QoSnCustomReadPattern(&d, f.c_str(), e);
    QoUtListClear(outlines, e);
    QoSnCustomOutline(&d, outlines, e);
    n = d.count;
    QoMMemFree(d.points, e);
    QoMMemFree(d.polar, e);
    QoUtPolygonFree(d.polygon, e);
  }
  QoUtListDelete(outlines, e);
  state.counters["points"] = n;
}
BENCHMARK(BM_PatternFileRound2000)->Unit(benchmark::kMillisecond);

// The Targeted sub-panel's tree: positioned objects below the root, in class order.
void BM_TargetedTree10000(benchmark::State& state) {
  World& w = TheWorld();
  size_t n = 0;
  for (auto _ : state) n = QoUiSnTargetScan(w.sensor.c_str()).size();
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_TargetedTree10000)->Unit(benchmark::kMillisecond);

void BM_ProjectionTree10000(benchmark::State& state) {
  World& w = TheWorld();
  size_t n = 0;
  for (auto _ : state) n = QoUiSensProjScan(w.sensor.c_str()).size();
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_ProjectionTree10000)->Unit(benchmark::kMillisecond);

// The same objects walked plainly: the slot's names and each object's handler.
void BM_PlainWalk10000(benchmark::State& state) {
  World& w = TheWorld();
  const std::string slot = std::string(kScen) + "/Facility";
  size_t n = 0;
  for (auto _ : state) {
    QoErr e = 0;
    int32_t count = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &count, e);
    n = 0;
    for (int32_t i = 0; i < count; ++i) {
      const std::string p = slot + "/" + names[i];
      n += QoUtHasHandler(p.c_str(), QO_LOCAL, "ECFPosition", e) == 1;
    }
    QoUtFreeNames(names, count);
  }
  state.counters["rows"] = static_cast<double>(n);
  (void)w;
}
BENCHMARK(BM_PlainWalk10000)->Unit(benchmark::kMillisecond);

}  // namespace
