// Graph pictures and strip-chart cycles. A Time XY series of 100 000 points drawn to a
// 1024 by 768 PNG (tools/bench_ui_chart_peer.py times matplotlib's Agg on the same series
// and size, on the same machine), the same drawn without the PNG encoding, and a strip
// chart's cycle at 1 000 and 10 000 shown points: the sample of the cycle handed over as
// the report passes leave it, the chart rebuilt, applied and painted offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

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

// ---- a strip chart of two elements
char* Text(const char* s) {
  QoErr e = 0;
  auto* t = static_cast<char*>(QoMMemAlloc(std::strlen(s) + 1, 1, e));
  std::strcpy(t, s);
  return t;
}
QoTRptElement* Element(const char* title) {
  QoErr e = 0;
  QoTRptElement* el = QoRptElementNewEmpty(e);
  el->Name = Text(title);
  el->Title = Text(title);
  el->UnitType = 6;
  el->Data = QoUtListCreate(QoRptElemDataFree, nullptr, QO_LIST_APPEND, e);
  auto* d = QoMMemNew<QoTRptElemData>(e);
  d->count = 1;
  d->values = QoMMemAlloc(1, sizeof(double), e);
  d->converted = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  d->indepValues = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  QoUtListAddEntry(d, el->Data, e);
  return el;
}
QoTRptLine* Line(std::vector<QoTRptElement*> els) {
  QoErr e = 0;
  QoTRptLine* l = QoRptLineNew(e);
  l->Elements = QoRptElementListNew(e);
  for (QoTRptElement* el : els) QoUtListAddEntry(el, l->Elements, e);
  return l;
}
// The block as the passes fill it at [t, t].
void Sample(QoTRptElement* el, double t, double v) {
  auto* d = static_cast<QoTRptElemData*>(el->Data->entries[0]);
  static_cast<double*>(d->values)[0] = d->converted[0] = v;
  d->indepValues[0] = t;
}

struct Strip {
  QoTUiRpGraphData rec;
  QoTRptElement *time, *x, *y;
  QImage img{kW, kH, QImage::Format_RGB32};
  double t = 457000000.0;
  Strip() {
    QoErr e = 0;
    QoTRptStyle* s = QoRptStyleNew(e);
    s->Name = Text("Position Strip");
    s->StyleType = QO_UI_RP_TIME_XY;
    s->NumAnnotations = 5;
    s->ViewableDuration = 1e9;  // every point in view
    s->Sections = QoRptSectionListNew(e);
    QoTRptSection* sec = QoRptSectionNew(e);
    sec->Name = Text("Section 1");
    sec->Lines = QoRptLineListNew(e);
    time = Element("Time");
    x = Element("x");
    y = Element("y");
    QoUtListAddEntry(Line({time}), sec->Lines, e);
    QoUtListAddEntry(Line({x, y}), sec->Lines, e);
    QoUtListAddEntry(sec, s->Sections, e);
    rec.style = s;
    rec.dynamic = 1;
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
    Sample(time, t, t);
    Sample(x, t, 7000 * std::sin(t / 860));
    Sample(y, t, 7000 * std::cos(t / 860));
    QoUiRpBuildChart(&rec);
    if (!rec.chart->chart) {
      rec.chart->chart = XrtCreate();
      QoTXrtLayout L;
      L.width = kW;
      L.height = kH;
      XrtSetLayout(rec.chart->chart, L);
    }
    QoUiRpChartApply("", rec.chart);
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
}
BENCHMARK(BM_StripCycle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
