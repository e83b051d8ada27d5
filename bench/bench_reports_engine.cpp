// A time-sampled report of four columns (time and three values of one provider) at 10 000
// and 100 000 rows: the four passes that fetch, fill and convert the data, the text layout,
// and the delimited export to a file.
#include <benchmark/benchmark.h>

#include "BenchRptWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtInterval.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSat = "/Application/PYX/Scenario/Scn/TestSat/Sat";
using namespace benchrpt;
QoWord RootPathH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>("/Application/PYX/Scenario/Scn");
}

void PieceFree(void* p, QoErr& err) { QoUtIntervalFreeWithList(p, err); }

// "Pos": Time, x = sin t, y = cos t, z = t / 2 at the request's sample times.
QoWord Pos(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataAnswer>(e);
  if (!r->wantData) {
    a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, e);
    for (const char* n : {"Time", "x", "y", "z"})
      QoUtListAddEntry(QoRpDataElemNew(n, std::strcmp(n, "Time") == 0, n, QO_RP_REAL, 6, 0, e), a->list, e);
    return reinterpret_cast<QoWord>(a);
  }
  a->list = QoUtListCreate(PieceFree, nullptr, QO_LIST_APPEND, e);
  const double step = r->step ? *r->step : 1.0;
  for (int32_t i = 0; r->intervals && i < r->intervals->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(r->intervals->entries[i]);
    const auto n = static_cast<int32_t>(std::floor((iv->stop - iv->start) / step + 1e-9)) + 1;
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    for (int32_t k = 0; k < r->elements->count; ++k) {
      const char* name = static_cast<const char*>(r->elements->entries[k]);
      QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_REAL, n, e);
      auto* v = static_cast<double*>(row->values);
      for (int32_t j = 0; j < n; ++j) {
        const double t = iv->start + j * step;
        v[j] = name[0] == 'T' ? t : name[0] == 'x' ? std::sin(t) : name[0] == 'y' ? std::cos(t) : t / 2;
      }
      QoUtListAddEntry(row, rows, e);
    }
    auto* piece = QoMMemNew<QoTUtInterval>(e);
    piece->start = iv->start;
    piece->stop = iv->stop;
    piece->extra = rows;
    QoUtListAddEntry(piece, a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

struct World {
  World() {
    char tmpl[] = "/tmp/pyxbenchXXXXXX";
    root = ::mkdtemp(tmpl);
    g_home = root + "/install";
    g_user = root + "/user";
    fs::create_directories(g_home + "/PyxData/Styles");
    fs::create_directories(g_user + "/Styles");
    QoErr err = 0;
    QoUtObjectInit(err);
    static const QoTMethod app[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Home", HomeH, 0},
                                    {"PyxDir", PyxDirH, 0}};
    QoTHandle appDef = QoUtDefineClass("Application", app, 4, err);
    int32_t n = 0;
    const QoTMethod* m = QoRpRegistryMethods(&n);
    QoUtAddClassExt(appDef, "Registry", m, n, err);
    static const QoTMethod scn[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"RootPath", RootPathH, 0}};
    QoUtDefineClass("Scenario", scn, 3, err);
    static const QoTMethod sat[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Pos", Pos, 0}};
    QoTHandle satDef = QoUtDefineClass("TestSat", sat, 3, err);
    m = QoRptReportMethods(&n);
    QoUtAddClassExt(satDef, "Report", m, n, err);
    QoTHandle top = QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Application", err), err);
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("TestSat", err), err);
    QoUtPopGroup(err);
    QoUtPopGroup(err);
    QoUtPopGroup(err);
    QoUtBuildClassTree(top, err);
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "Scn", err);
    QoUtCreateInst("/Application/PYX/Scenario/Scn/TestSat", "Sat", err);
    QoRpDataRegAddService("TestSat", "Pos", "Pos", QO_RP_TIME_SAMPLED, err);
    sat_ = QoUtGetInstData(kSat, err);
    if (!sat_) std::abort();
  }
  ~World() {
    QoErr err = 0;
    QoUtObjectShutdown(err);
    fs::remove_all(root);
  }
  std::string root;
  QoWord sat_ = 0;
};

World& TheWorld() {
  static World w;
  return w;
}

char* Text(const char* s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}

// One section over [0, rows - 1] at 1 s, one line of the four columns.
QoTRptStyle* NewStyle(int64_t rows) {
  World& w = TheWorld();
  QoErr e = 0;
  QoTRptStyle* s = QoRptStyleNew(e);
  s->Name = Text("Bench");
  s->Sections = QoRptSectionListNew(e);
  QoTRptSection* sec = QoRptSectionNew(e);
  sec->Name = Text("Positions");
  sec->ClassName = Text("TestSat");
  sec->PropMask = QO_RP_TIME_SAMPLED;
  sec->Lines = QoRptLineListNew(e);
  sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 0;
  iv->stop = static_cast<double>(rows - 1);
  QoUtListAddEntry(iv, sec->Intervals, e);
  sec->Granularity = QoMMemNew<double>(e);
  *sec->Granularity = 1.0;
  QoUtListAddEntry(sec, s->Sections, e);
  QoTRptLine* line = QoRptLineNew(e);
  line->Name = Text("Line");
  line->Elements = QoRptElementListNew(e);
  QoUtListAddEntry(line, sec->Lines, e);
  for (const char* name : {"Time", "x", "y", "z"}) {
    QoTRptElement* el = QoRptElementNewEmpty(e);
    el->Name = Text(name);
    el->Service = Text("Pos");
    el->Element = Text(name);
    el->Title = Text(name);
    el->DataType = QO_RP_REAL;
    el->UnitType = 6;
    el->UseScenUnits = 1;
    el->Format = Text("%.6f");
    el->IsIndepVar = std::strcmp(name, "Time") == 0;
    el->IndepVarName = Text("Time");
    el->Object = w.sat_;
    QoUtListAddEntry(el, line->Elements, e);
  }
  return s;
}

bool Passes(QoTRptStyle* s) {
  QoErr err = 0;
  QoTList* req = QoRptProcessElements(s, static_cast<QoWord>(-1), err);
  if (!err) QoRptCallServices(req, err);
  if (!err) QoRptFillElements(s, req, static_cast<QoWord>(-1), err);
  QoErr e = 0;
  if (req) QoUtListDelete(req, e);
  if (!err) QoRptConvertElements(s, static_cast<QoWord>(-1), err);
  return err == 0;
}

void BM_ReportPasses(benchmark::State& state) {
  QoTRptStyle* s = NewStyle(state.range(0));
  for (auto _ : state)
    if (!Passes(s)) state.SkipWithError("passes failed");
  QoErr e = 0;
  QoRptStyleFree(s, e);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReportLayout(benchmark::State& state) {
  QoTRptStyle* s = NewStyle(state.range(0));
  if (!Passes(s)) state.SkipWithError("passes failed");
  size_t bytes = 0;
  for (auto _ : state) {
    QoErr err = 0;
    char* text = QoRptBuildReport(kSat, s, 0, 0, err);
    if (!text || err) state.SkipWithError("layout failed");
    bytes = text ? std::strlen(text) : 0;
    QoMMemFree(text, err);
  }
  QoErr e = 0;
  QoRptStyleFree(s, e);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReportCsvExport(benchmark::State& state) {
  QoTRptStyle* s = NewStyle(state.range(0));
  if (!Passes(s)) state.SkipWithError("passes failed");
  const std::string file = TheWorld().root + "/bench.csv";
  for (auto _ : state) {
    QoErr err = 0;
    auto* name = reinterpret_cast<char*>(QoRptOutput(kSat, s, QO_RPT_OUT_EXPORT, 0, file.c_str(), 0, &err));
    if (!name || err) state.SkipWithError("export failed");
    QoMMemFree(name, err);
  }
  QoErr e = 0;
  QoRptStyleFree(s, e);
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReportPasses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportCsvExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
