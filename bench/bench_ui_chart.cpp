// Graph pictures and strip-chart cycles. A Time XY series of 100 000 points drawn to a
// 1024 by 768 PNG (tools/bench_ui_chart_peer.py times matplotlib's Agg on the same series
// and size, on the same machine), the same drawn without the PNG encoding, and a strip
// chart's cycle at 1 000 and 10 000 shown points: the report passes at [t, t] against a
// provider, the chart rebuilt, applied and painted offscreen. Then the graph window itself
// (offscreen) over a report of 100 000 and 1 000 000 points: a press and release in the
// plot through the chart's mouse handler (the nearest point read out), and a zoom band
// (Zoom In, press, drag, release), beside the floor of one plain pass for the nearest
// point over the same arrays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRptWorld.h"
#include "core/QoMMem.h"
#include "pages/QoUiPageFramework.h"
#include "pages/reports/QoUiRpGraph.h"
#include "render/QoXrtQtDraw.h"
#include "render/chart/QoXrtChart.h"
#include "reports/QoRptStyle.h"
#include "shell/QoUiQtGraph.h"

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
    XrtSetValues(chart, XRT_DATA1, &set, XRT_STYLES1, styles, XRT_HEADER, header, XRT_X_TITLE,
                 xTitle, XRT_Y_TITLE, title, XRT_LABELS1, labels, XRT_LEGEND, 0x21, XRT_X_MIN,
                 s.x.front(), XRT_X_MAX, s.x.back(), XRT_Y_MIN, -7000.0, XRT_Y_MAX, 7000.0, 0);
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
QoTRptLine* Line(const std::vector<QoTRptElement*>& els) {
  QoErr e = 0;
  QoTRptLine* l = QoRptLineNew(e);
  l->Elements = QoRptElementListNew(e);
  for (QoTRptElement* el : els) QoUtListAddEntry(el, l->Elements, e);
  return l;
}

// A Time XY style of the satellite's x and y at the step, one section.
QoTRptStyle* XyStyle(const char* name, double step) {
  benchrpt::sat::World& w = benchrpt::sat::TheWorld();
  QoErr e = 0;
  QoTRptStyle* s = QoRptStyleNew(e);
  s->Name = Text(name);
  s->StyleType = QO_UI_RP_TIME_XY;
  s->Sections = QoRptSectionListNew(e);
  QoTRptSection* sec = QoRptSectionNew(e);
  sec->Name = Text("Section 1");
  sec->ClassName = Text("TestSat");
  sec->PropMask = QO_RP_TIME_SAMPLED;
  sec->Granularity = QoMMemNew<double>(e);
  *sec->Granularity = step;
  sec->Lines = QoRptLineListNew(e);
  QoUtListAddEntry(Line({Element("Time", w.sat_)}), sec->Lines, e);
  QoUtListAddEntry(Line({Element("x", w.sat_), Element("y", w.sat_)}), sec->Lines, e);
  QoUtListAddEntry(sec, s->Sections, e);
  return s;
}

// Each cycle is the animation's: the style's data cleared, the section's interval set to
// [t, t], the report passes run against the provider, the chart rebuilt and applied, then
// painted offscreen.
struct Strip {
  QoTUiRpGraphData rec;
  QImage img{kW, kH, QImage::Format_RGB32};
  double t = 457000000.0;
  Strip() {
    QoTRptStyle* s = XyStyle("Position Strip", 60.0);
    s->NumAnnotations = 5;
    s->ViewableDuration = 1e9;  // every point in view
    rec.style = s;
    rec.dynamic = 1;
    rec.objData = benchrpt::sat::TheWorld().sat_;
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
  if (s.rec.chart->set1->x[0].size() != s.rec.chart->shown->size() ||
      s.rec.chart->set1->y[0].back() == XRT_HOLE)
    state.SkipWithError("the strip chart did not take the provider's samples");
}
// a fixed count of timed cycles, so that the shown points stay near the argument
BENCHMARK(BM_StripCycle)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);

// ---- the graph window over a report of n points
QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_ui_chart";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

int32_t g_graphPoints = 100000;

// The style of a Time XY graph of x and y at 1 s over [t0, t0 + n - 1].
QoTRptStyle* GraphStyle(int32_t n) {
  QoTRptStyle* s = XyStyle("Position Graph", 1.0);
  auto* sec = static_cast<QoTRptSection*>(s->Sections->entries[0]);
  QoErr e = 0;
  sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 457000000.0;
  iv->stop = iv->start + (n - 1);
  QoUtListAddEntry(iv, sec->Intervals, e);
  return s;
}

QoWord InitGraphWin(const char* path, QoWord data, QoWord, QoErr& e) {
  e = 0;
  auto* rec = new QoTUiRpGraphData;
  rec->objData = data;
  rec->style = GraphStyle(g_graphPoints);
  QoUiRpGraphInit(path, rec, nullptr);
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, rec, 0, 0, 0});
}
QoWord FreeGraphWin(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  auto* r = reinterpret_cast<QoTUiPageRec*>(arg);
  if (r) QoUiRpGraphFree(static_cast<QoTUiRpGraphData*>(r->valueBlock));
  delete r;
  return 0;
}
const QoTMethod kGraphWin[] = {{"UiInitBenchGraph", InitGraphWin, 0},
                               {"UiFreeBenchGraph", FreeGraphWin, 0}};
[[maybe_unused]] const bool kGraphWinHandlers =
    (benchrpt::sat::g_satExtra = kGraphWin, benchrpt::sat::g_satExtraCount = 2, true);

struct GraphHost : CQoWndHost {
  CQoWndView* MakeView(CQoWnd* w) override { return QoUiQtMakeGraphView(w, true); }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog&, void*) override {}
  void Info(const std::vector<std::string>&) override {}
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
};

// The window, shown and painted once so that the chart has its layout.
struct GraphWindow {
  std::unique_ptr<CReportGraphData> w;
  QWidget* chart = nullptr;
  XrtChart* xrt = nullptr;
  explicit GraphWindow(int32_t n) {
    Qt();
    Install();
    benchrpt::sat::TheWorld();
    static GraphHost host;
    QoUiSetWndHost(&host);
    g_graphPoints = n;
    auto* req = new QoTUiWinRequest;
    req->type = "BenchGraph";
    req->title = "Graph:  bench";
    w = std::make_unique<CReportGraphData>(benchrpt::sat::kSat, req);
    if (!w->InitWnd() || !w->View()) return;
    chart = QoUiQtGraphChart(w->View());
    QoUiQtGraphWindow(w->View())->resize(1024, 768);
    QApplication::processEvents();
    benchmark::DoNotOptimize(chart->grab());
    if (w->Data() && w->Data()->chart) xrt = w->Data()->chart->chart;
  }
  ~GraphWindow() {
    w.reset();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int32_t Points() const {
    auto* d = xrt ? reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(xrt, XRT_DATA1)) : nullptr;
    int32_t n = 0;
    for (int32_t s = 0; d && s < d->count; ++s) n += d->series[s].count;
    return n;
  }
  void Mouse(QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), chart->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(chart, &e);
  }
  // the k-th of a spread of places in the plot
  QPoint At(int64_t k) const {
    const QoTXrtLayout& L = XrtLayout(xrt);
    return {L.left + 3 + static_cast<int>((k * 97) % std::max(1, L.plotWidth - 6)),
            L.top + 3 + static_cast<int>((k * 61) % std::max(1, L.plotHeight - 6))};
  }
};

void BM_GraphWindowPress(benchmark::State& state) {
  GraphWindow g(static_cast<int32_t>(state.range(0)));
  if (!g.xrt || g.Points() < state.range(0))
    return state.SkipWithError("the graph window has not its points");
  int64_t k = 0;
  for (auto _ : state) {
    const QPoint at = g.At(k++);
    g.Mouse(QEvent::MouseButtonPress, at);
    g.Mouse(QEvent::MouseButtonRelease, at);
  }
  if (g.w->Data()->fields[2].text.empty())
    state.SkipWithError("the press read out no nearest point");
  state.counters["points"] = g.Points();
}
BENCHMARK(BM_GraphWindowPress)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Zoom In, a band from one place to another, released; the zoom undone untimed.
void BM_GraphWindowZoomBand(benchmark::State& state) {
  GraphWindow g(static_cast<int32_t>(state.range(0)));
  if (!g.xrt || g.Points() < state.range(0))
    return state.SkipWithError("the graph window has not its points");
  auto* zoomIn = qobject_cast<QPushButton*>(QoUiQtGraphButton(g.w->View(), 0));
  auto* restore = qobject_cast<QPushButton*>(QoUiQtGraphButton(g.w->View(), 2));
  const QoTXrtLayout L = XrtLayout(g.xrt);
  const QPoint from(L.left + L.plotWidth / 4, L.top + 5),
      to(L.left + 3 * L.plotWidth / 4, L.top + L.plotHeight - 5);
  for (auto _ : state) {
    zoomIn->click();
    g.Mouse(QEvent::MouseButtonPress, from);
    g.Mouse(QEvent::MouseMove, (from + to) / 2);
    g.Mouse(QEvent::MouseMove, to);
    g.Mouse(QEvent::MouseButtonRelease, to);
    state.PauseTiming();
    if (g.w->Data()->chart->zoom.size() != 2u) return state.SkipWithError("the band did not zoom");
    restore->click();
    state.ResumeTiming();
  }
  state.counters["points"] = g.Points();
}
BENCHMARK(BM_GraphWindowZoomBand)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor: the nearest point by one plain pass over the window's own arrays, its limits known.
void BM_NearestPointFloor(benchmark::State& state) {
  GraphWindow g(static_cast<int32_t>(state.range(0)));
  if (!g.xrt) return state.SkipWithError("no graph window");
  const QoTXrtLayout L = XrtLayout(g.xrt);
  const QoTXrtLimits l = XrtShownLimits(g.xrt);
  auto* d = reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(g.xrt, XRT_DATA1));
  int64_t k = 0;
  for (auto _ : state) {
    const QPoint at = g.At(k++);
    double best = 1e300;
    int32_t found = -1;
    for (int32_t s = 0; s < d->count; ++s)
      for (int32_t i = 0; i < d->series[s].count; ++i) {
        const double px = L.left + (d->series[s].x[i] - l.xmin) / (l.xmax - l.xmin) * L.plotWidth;
        const double py =
            L.top + L.plotHeight - (d->series[s].y[i] - l.ymin) / (l.ymax - l.ymin) * L.plotHeight;
        const double dist = std::hypot(px - at.x(), py - at.y());
        if (dist < best) best = dist, found = i;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NearestPointFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
