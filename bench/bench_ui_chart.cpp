// Graph pictures and strip-chart cycles. A Time XY series of 100 000 points drawn to a
// 1024 by 768 PNG (tools/bench_ui_chart_peer.py times matplotlib's Agg on the same series
// and size, on the same machine), the same drawn without the PNG encoding, and a strip
// chart's cycle at 1 000 and 10 000 shown points: the report passes at [t, t] against a
// provider, the chart rebuilt, applied and painted offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchRptWorld.h"
#include "core/QoMMem.h"
#include "reports/QoRptStyle.h"
#include "render/QoXrtQtDraw.h"
#include "ui/pages/reports/QoUiRpGraph.h"
#include "ui/pages/reports/QoXrtChart.h"

namespace {

constexpr int kW = 1024, kH = 768;

void Install() {
  static bool done = false;
  if (done) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QoXrtQtInstall();
  done = true;
}

// The peer script's series: epoch seconds at 1 s, a sine of one orbit.
struct Series {
  std::vector<double> x, y;
  explicit Series(int n) : x(static_cast<size_t>(n)), y(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      x[static_cast<size_t>(i)] = 457000000.0 + i;
      y[static_cast<size_t>(i)] = 7000.0 * std::sin(i * 2.0 * M_PI / 5400.0);
    }
  }
};

struct TimeXy {
  Series s;
  QoTXrtSeries series;
  QoTXrtDataSet set;
  QoTXrtSeriesStyle style{2, 2, 0x0000ff, 1, 1, 0x0000ff, 0, 0, 0};
  QoTXrtSeriesStyle* styles[2] = {&style, nullptr};
  char title[9] = "Position", xTitle[5] = "Time", head[25] = "Satellite-sat:  Position", x[2] = "x";
  char* header[2] = {head, nullptr};
  char* labels[2] = {x, nullptr};
  XrtChart* chart;
  explicit TimeXy(int n) : s(n) {
    series = {n, s.x.data(), s.y.data()};
    set = {2, 0, XRT_HOLE, 1, &series};
    chart = XrtCreate();
    XrtSetValues(chart, XRT_DATA1, &set, XRT_STYLES1, styles, XRT_HEADER, header, XRT_X_TITLE, xTitle, XRT_Y_TITLE, title,
                 XRT_LABELS1, labels, XRT_LEGEND, 0x21, XRT_X_MIN, s.x.front(), XRT_X_MAX, s.x.back(), XRT_Y_MIN, -7000.0,
                 XRT_Y_MAX, 7000.0, 0);
    QoTXrtLayout L;
    L.width = kW;
    L.height = kH;
    XrtSetLayout(chart, L);
  }
  ~TimeXy() { XrtDestroy(chart); }
};

void BM_TimeXyPng(benchmark::State& state) {
  Install();
  TimeXy g(static_cast<int>(state.range(0)));
  const std::string file = "/tmp/bench_ui_chart_" + std::to_string(getpid()) + ".png";
  for (auto _ : state) benchmark::DoNotOptimize(XrtDrawToFile(g.chart, file.c_str(), 1));
  unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimeXyPng)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TimeXyPaint(benchmark::State& state) {
  Install();
  TimeXy g(static_cast<int>(state.range(0)));
  QImage img(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    QoXrtQtPaint(g.chart, p, img.rect(), true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimeXyPaint)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- a strip chart of two elements of the satellite's "Pos" provider
char* Text(const char* s) {
  QoErr e = 0;
  auto* t = static_cast<char*>(QoMMemAlloc(std::strlen(s) + 1, 1, e));
  std::strcpy(t, s);
  return t;
}
QoTRptElement* Element(const char* name, QoWord object) {
  QoErr e = 0;
  QoTRptElement* el = QoRptElementNewEmpty(e);
  el->Name = Text(name);
  el->Title = Text(name);
  el->Service = Text("Pos");
  el->Element = Text(name);
  el->DataType = QO_RP_REAL;
  el->UnitType = 6;
  el->UseScenUnits = 1;
  el->Format = Text("%.6f");
  el->IsIndepVar = std::strcmp(name, "Time") == 0;
  el->IndepVarName = Text("Time");
  el->Object = object;
  return el;
}
QoTRptLine* Line(std::vector<QoTRptElement*> els) {
  QoErr e = 0;
  QoTRptLine* l = QoRptLineNew(e);
  l->Elements = QoRptElementListNew(e);
  for (QoTRptElement* el : els) QoUtListAddEntry(el, l->Elements, e);
  return l;
}

// Each cycle is the animation's: the style's data cleared, the section's interval set to
// [t, t], the report passes run against the provider, the chart rebuilt and applied, then
// painted offscreen.
struct Strip {
  QoTUiRpGraphData rec;
  QImage img{kW, kH, QImage::Format_RGB32};
  double t = 457000000.0;
  Strip() {
    benchrpt::sat::World& w = benchrpt::sat::TheWorld();
    QoErr e = 0;
    QoTRptStyle* s = QoRptStyleNew(e);
    s->Name = Text("Position Strip");
    s->StyleType = QO_UI_RP_TIME_XY;
    s->NumAnnotations = 5;
    s->ViewableDuration = 1e9;  // every point in view
    s->Sections = QoRptSectionListNew(e);
    QoTRptSection* sec = QoRptSectionNew(e);
    sec->Name = Text("Section 1");
    sec->ClassName = Text("TestSat");
    sec->PropMask = QO_RP_TIME_SAMPLED;
    sec->Granularity = QoMMemNew<double>(e);
    *sec->Granularity = 60.0;
    sec->Lines = QoRptLineListNew(e);
    QoUtListAddEntry(Line({Element("Time", w.sat_)}), sec->Lines, e);
    QoUtListAddEntry(Line({Element("x", w.sat_), Element("y", w.sat_)}), sec->Lines, e);
    QoUtListAddEntry(sec, s->Sections, e);
    rec.style = s;
    rec.dynamic = 1;
    rec.objData = w.sat_;
  }
  ~Strip() {
    QoErr e = 0;
    if (rec.chart) {
      XrtDestroy(rec.chart->chart);
      QoUiRpChartFree(rec.chart, 1);
      delete rec.chart->drag;
      delete rec.chart->shown;
      delete rec.chart;
    }
    QoRptStyleFree(rec.style, e);
  }
  void Cycle(bool paint) {
    t += 60;
    QoUiRpGraphCycle(&rec, t);
    if (!rec.chart->chart) {
      rec.chart->chart = XrtCreate();
      QoTXrtLayout L;
      L.width = kW;
      L.height = kH;
      XrtSetLayout(rec.chart->chart, L);
    }
    if (paint) {
      QPainter p(&img);
      QoXrtQtPaint(rec.chart->chart, p, img.rect(), true);
    }
  }
};

void BM_StripCycle(benchmark::State& state) {
  Install();
  Strip s;
  for (int64_t i = 0; i < state.range(0); ++i) s.Cycle(false);
  for (auto _ : state) s.Cycle(true);
  state.counters["shown"] = static_cast<double>(s.rec.chart->shown->size());
  // the provider answered every cycle: the series hold one point per cycle
  if (s.rec.chart->set1->x[0].size() != s.rec.chart->shown->size() || s.rec.chart->set1->y[0].back() == XRT_HOLE)
    state.SkipWithError("the strip chart did not take the provider's samples");
}
// a fixed count of timed cycles, so that the shown points stay near the argument
BENCHMARK(BM_StripCycle)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
