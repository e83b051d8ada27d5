// A time-sampled report of four columns (time and three values of one provider) at 10 000
// and 100 000 rows: the four passes that fetch, fill and convert the data, the text layout,
// and the delimited export to a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BenchRptWorld.h"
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

using namespace benchrpt;
using namespace benchrpt::sat;

// Builds a report style by hand and runs it through the stages of the report engine. NewStyle
// makes a tree of section, line and elements whose strings are heap copies from Text, and the
// benchmarks release it through QoRptStyleFree alone. Passes puts data into that tree; layout and
// export need it filled, so they call Passes once before their loops and reuse the result, while
// the pass benchmark repeats it as the timed work.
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
  // The list is given QoUtIntervalFree, so the interval added below is released with it.
  sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 0;
  // Both ends are sampled: 10000 rows give a stop of 9999, and steps of 1 s from 0 to 9999 make
  // 10000 samples.
  iv->stop = static_cast<double>(rows - 1);
  QoUtListAddEntry(iv, sec->Intervals, e);
  // The field is a pointer, so the step needs its own allocation.
  sec->Granularity = QoMMemNew<double>(e);
  *sec->Granularity = 1.0;
  QoUtListAddEntry(sec, s->Sections, e);
  QoTRptLine* line = QoRptLineNew(e);
  line->Name = Text("Line");
  line->Elements = QoRptElementListNew(e);
  // The line joins the section before it has elements; its element list already exists, and the
  // loop below fills it.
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
    // True for "Time" alone; x, y and z are values against it and name it through IndepVarName.
    el->IsIndepVar = std::strcmp(name, "Time") == 0;
    el->IndepVarName = Text("Time");
    el->Object = w.sat_;
    QoUtListAddEntry(el, line->Elements, e);
  }
  return s;
}

// Runs the stages in order, skipping the rest once one sets err. The request list carries the work
// from processing through the service calls to filling; converting needs the style alone, so the
// list is deleted before it.
bool Passes(QoTRptStyle* s) {
  QoErr err = 0;
  QoTList* req = QoRptProcessElements(s, static_cast<QoWord>(-1), err);
  if (!err) QoRptCallServices(req, err);
  if (!err) QoRptFillElements(s, req, static_cast<QoWord>(-1), err);
  // A separate error variable keeps the deletion from overwriting a failure held in err.
  QoErr e = 0;
  if (req) QoUtListDelete(req, e);
  if (!err) QoRptConvertElements(s, static_cast<QoWord>(-1), err);
  return err == 0;
}

void BM_ReportPasses(benchmark::State& state) {
  QoTRptStyle* s = NewStyle(state.range(0));
  // The style is not rebuilt between iterations, so from the second one on the passes work on
  // elements that have been through them before.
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
    // The length is taken inside the timed loop, so one scan of the text is part of the result.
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
    // The result is a word that carries a string pointer, which the caller must free.
    auto* name =
        reinterpret_cast<char*>(QoRptOutput(kSat, s, QO_RPT_OUT_EXPORT, 0, file.c_str(), 0, &err));
    if (!name || err) state.SkipWithError("export failed");
    QoMMemFree(name, err);
  }
  QoErr e = 0;
  QoRptStyleFree(s, e);
  // Taken once from the file as the last iteration left it, so it is the size of one export, not a
  // sum.
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReportPasses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportCsvExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
