// The chart record built from graph styles whose data are already fetched, handed to a chart
// that records every call; the view's zoom stack, scroll bars and labels; the read-out.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "pages/QoUiPageFramework.h"
#include "pages/reports/QoUiRpGAttr.h"
#include "pages/reports/QoUiRpGraph.h"
#include "render/QoXrtQtDraw.h"
#include "render/chart/QoXrtChart.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtInterval.h"

namespace {

// Copies the string with its terminator into QoMMem memory, hence size() + 1. The records built
// below take these copies over, so callers don't free them.
char* Text(const std::string& s) {
  QoErr e = 0;
  auto* t = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, e));
  std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// One data block: values (shown and internal alike), its label, the sample times.
struct B {
  // Label and times are optional, so a bare list of numbers converts to a block. That is what lets
  // the tests write nested braces such as {{{0, 1}}} for an element with one block of two samples.
  B(std::vector<double> values, std::string l = "", std::vector<double> t = {})
      : v(std::move(values)), label(std::move(l)), times(std::move(t)) {}
  std::vector<double> v;
  std::string label;
  std::vector<double> times;
};

// Builds an element the way a finished fetch would leave it, with one data entry per block in the
// order given. An empty block list gives an element whose data list exists but holds nothing,
// which the tests use as a gap.
QoTRptElement* El(const std::string& title, const std::vector<B>& blocks, int32_t dataType = 0) {
  QoErr e = 0;
  QoTRptElement* el = QoRptElementNewEmpty(e);
  el->Name = Text(title);
  el->Title = Text(title);
  el->DataType = dataType;
  el->UnitType = 6;
  el->Data = QoUtListCreate(QoRptElemDataFree, nullptr, QO_LIST_APPEND, e);
  for (const B& b : blocks) {
    auto* d = QoMMemNew<QoTRptElemData>(e);
    d->count = static_cast<int32_t>(b.v.size());
    // The label is set only when one is given, so the build can tell a labelled block from an
    // unlabelled one.
    if (!b.label.empty()) d->label = Text(b.label);
    // Room for at least one value is allocated, so a block without samples still gets real arrays
    // while its count stays 0.
    const size_t n = std::max<size_t>(1, b.v.size());
    auto* v = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    d->converted = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    d->indepValues = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    for (size_t i = 0; i < b.v.size(); ++i) {
      v[i] = d->converted[i] = b.v[i];
      // Sample times come from the block's own list as far as it reaches. Past its end the sample
      // value itself stands in, so the x elements of most tests need no separate times.
      d->indepValues[i] = i < b.times.size() ? b.times[i] : b.v[i];
    }
    d->values = v;
    QoUtListAddEntry(d, el->Data, e);
  }
  return el;
}

// The line takes over the elements in the order given, and that order later decides the order of
// the series. The title is left unset when it is empty.
QoTRptLine* Line(const std::string& title, const std::vector<QoTRptElement*>& els) {
  QoErr e = 0;
  QoTRptLine* l = QoRptLineNew(e);
  if (!title.empty()) l->Title = Text(title);
  l->Elements = QoRptElementListNew(e);
  for (QoTRptElement* el : els) QoUtListAddEntry(el, l->Elements, e);
  return l;
}

// Lays a section out as the build reads it: the first line holds the single x element, the second
// line the elements drawn against it. The line titles become the axis titles, so yTitle is what
// ends up beside the axis.
QoTRptSection* Section(const std::string& name, QoTRptElement* x,
                       const std::vector<QoTRptElement*>& ys, const std::string& yTitle = "Y") {
  QoErr e = 0;
  QoTRptSection* s = QoRptSectionNew(e);
  s->Name = Text(name);
  s->Lines = QoRptLineListNew(e);
  QoUtListAddEntry(Line("X", {x}), s->Lines, e);
  QoUtListAddEntry(Line(yTitle, ys), s->Lines, e);
  return s;
}

// Wraps the sections in a style of the given chart type. The style owns them and everything below
// them, so one QoRptStyleFree releases the whole tree.
QoTRptStyle* Style(int32_t type, const std::vector<QoTRptSection*>& sections) {
  QoErr e = 0;
  QoTRptStyle* s = QoRptStyleNew(e);
  s->Name = Text("Test Graph");
  s->StyleType = type;
  s->Sections = QoRptSectionListNew(e);
  for (QoTRptSection* sec : sections) QoUtListAddEntry(sec, s->Sections, e);
  return s;
}

// A graph data record over the style, built.
struct Graph {
  // The record owns the style passed to the constructor. A test that needs header fields such as
  // ticks or annotations must set them before it constructs the Graph, because the build runs
  // there.
  QoTUiRpGraphData rec;
  explicit Graph(QoTRptStyle* style, int32_t dynamic = 0) {
    rec.style = style;
    rec.dynamic = dynamic;
    QoUiRpBuildChart(&rec);
  }
  // The chart goes first, then the arrays of the build, then the record that held them.
  // QoUiRpChartFree empties the record without deleting it, so drag, shown and the record itself
  // are deleted here. The style and the menu, which the chart record does not own, come last.
  ~Graph() {
    QoErr e = 0;
    if (rec.chart) {
      if (rec.chart->chart) XrtDestroy(rec.chart->chart);
      QoUiRpChartFree(rec.chart, 1);
      delete rec.chart->drag;
      delete rec.chart->shown;
      delete rec.chart;
    }
    QoRptStyleFree(rec.style, e);
    delete rec.menu;
  }
  QoTUiRpChart& C() { return *rec.chart; }
  // Returns one series as x, y pairs, so a whole curve can be compared in one expectation. Set 2
  // is not tested for null here; a caller has to know that the second axis has data.
  std::vector<std::pair<double, double>> Points(int set, size_t series) {
    QoTUiRpSet* s = set == 2 ? rec.chart->set2 : rec.chart->set1;
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < s->x[series].size(); ++i)
      out.emplace_back(s->x[series][i], s->y[series][i]);
    return out;
  }
  // A chart on a 400 by 300 window, with the record applied.
  XrtChart* Attach() {
    // The handle is kept in the record, where the destructor finds it, so call this once per
    // Graph. Tests that map points to pixels or read chart properties need it before they do so.
    rec.chart->chart = XrtCreate();
    // The plot area is 300 by 200 pixels inside the window, so with data from 0 to 10 one pixel is
    // about 0.033 units across and 0.05 units up. The tolerances of the zoom test depend on this.
    QoTXrtLayout L;
    L.width = 400;
    L.height = 300;
    L.left = 50;
    L.top = 20;
    L.plotWidth = 300;
    L.plotHeight = 200;
    XrtSetLayout(rec.chart->chart, L);
    QoUiRpChartApply("", rec.chart);
    return rec.chart->chart;
  }
};

using P = std::vector<std::pair<double, double>>;

// Each block builds a small graph of its own and checks one rule of the build. The expected
// extents are read from zoom[0], the view of the whole data.
TEST(RpGraphBuild, SectionsGoToTheirAxesStepsAndExtents) {
  {
    // only "Section 2": its elements are drawn on the y axis
    Graph g(Style(QO_UI_RP_XY, {Section("Section 2", El("t", {{{0, 1}}}), {El("a", {{{3, 4}}})})}));
    // This must hold before Points reads series 0, so it is an ASSERT and ends the test on
    // failure.
    ASSERT_EQ(g.C().set1->Count(), 1u);
    EXPECT_EQ(g.C().set2, nullptr);
    EXPECT_EQ(g.Points(1, 0), (P{{0, 3}, {1, 4}}));
  }
  {
    // any other name is ignored
    Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 1}}}), {El("a", {{{3, 4}}})}),
                                Section("Section 3", El("t", {{{0, 1}}}),
                                        {El("b", {{{9, 9}}}), El("c", {{{9, 9}}})})}));
    // Section 3 carries two elements with the value 9, so drawing it would show up both as extra
    // series and as a ymax of 9 in place of 4.
    EXPECT_EQ(g.C().set1->Count(), 1u);
    EXPECT_EQ(g.C().set2, nullptr);
    EXPECT_EQ(g.C().zoom[0].ymax, 4);
  }
  {
    // a step element: the previous value up to each change
    Graph g(Style(QO_UI_RP_XY,
                  {Section("Section 1", El("t", {{{0, 1, 2}}}), {El("s", {{{1, 1, 2}}}, 1)})}));
    // The samples are 1, 1, 2 at times 0, 1, 2. Nothing is added at time 1, as the value stays the
    // same; at time 2 the old value is repeated first, giving (2, 1) and then (2, 2), a vertical
    // edge.
    EXPECT_EQ(g.Points(1, 0), (P{{0, 1}, {1, 1}, {2, 1}, {2, 2}}));
  }
  {
    // equal samples open up by half a unit
    Graph g(Style(QO_UI_RP_XY,
                  {Section("Section 1", El("t", {{{0, 1, 2}}}), {El("a", {{{5, 5, 5}}})})}));
    // All samples are 5, which would give an axis of no height. Half a unit on each side makes it
    // 4.5 to 5.5.
    EXPECT_EQ(g.C().zoom[0].ymin, 4.5);
    EXPECT_EQ(g.C().zoom[0].ymax, 5.5);
  }
  {
    // an element without data keeps its place as one gap; gaps never set the extents
    Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 1}}}),
                                        {El("a", {{{3, 4}}}), El("gap", {})})}));
    ASSERT_EQ(g.C().set1->Count(), 2u);
    // The gap is a single hole at the first x value. It keeps the series numbering in step with
    // the elements, while ymin and ymax still come from 3 and 4 alone.
    EXPECT_EQ(g.Points(1, 1), (P{{0, XRT_HOLE}}));
    EXPECT_EQ(g.C().zoom[0].ymin, 3);
    EXPECT_EQ(g.C().zoom[0].ymax, 4);
    EXPECT_EQ(g.rec.noData, 0);
  }
  {
    // nothing but gaps: 0 to 1, and nothing to graph
    Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 1}}}), {El("gap", {})})}));
    EXPECT_EQ(g.C().zoom[0].ymin, 0);
    EXPECT_EQ(g.C().zoom[0].ymax, 1);
    EXPECT_EQ(g.rec.noData, 1);
  }
}

TEST(RpGraphBuild, TicksGridsAndTimeLabelsFollowTheHeader) {
  QoTRptStyle* st =
      Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 1100}}}), {El("a", {{{0, 22}}})})});
  // The header asks for counts, not spacings. A count of n marks leaves n - 1 steps over the
  // range, so 12 ticks over 1100 are 100 apart.
  st->Ticks = 1;
  st->NumTick = 12;
  st->GridLines = 1;
  st->NumGridX = 12;
  st->NumGridY = 3;
  st->NumAnnotations = 5;
  Graph g(st);
  // With x from 0 to 1100 and y from 0 to 22: 1100 / 11 = 100 and 22 / 11 = 2 for the ticks, 1100
  // / 11 = 100 and 22 / 2 = 11 for the grids.
  EXPECT_DOUBLE_EQ(g.C().xTick, 100);
  EXPECT_DOUBLE_EQ(g.C().yTick, 2);
  EXPECT_DOUBLE_EQ(g.C().xGrid, 100);
  EXPECT_DOUBLE_EQ(g.C().yGrid, 11);
  // five labels over a view of 0 to 400
  g.C().zoom.push_back({1, 0, 0, 400, 0, 22, 0, 1, 0});
  // Labels are spread over the view on top of the zoom stack, not over the full data: 400 / (5 -
  // 1) = 100 apart. The label list ends with a null pointer, which the loop relies on.
  QoUiRpTimeLabels(&g.rec);
  std::vector<double> at;
  for (QoTXrtValueLabel** p = g.C().xLabels; p && *p; ++p) at.push_back((*p)->value);
  EXPECT_EQ(at, (std::vector<double>{0, 100, 200, 300, 400}));
  EXPECT_STREQ(g.C().xLabels[1]->text, "100.0000");
  // A single label has no step to be spaced by, so it goes to the right end of the view, at 400,
  // and the terminator follows at once.
  g.rec.style->NumAnnotations = 1;
  QoUiRpTimeLabels(&g.rec);
  ASSERT_NE(g.C().xLabels[0], nullptr);
  EXPECT_EQ(g.C().xLabels[0]->value, 400);
  EXPECT_EQ(g.C().xLabels[1], nullptr);
  // the first, every tenth after a label, and the last
  EXPECT_EQ(QoUiRpLabelPoints(25, 10), (std::vector<int32_t>{0, 10, 20, 24}));
  // A frequency of 0 gives no labels at all, not even the first and the last point.
  EXPECT_EQ(QoUiRpLabelPoints(25, 0), std::vector<int32_t>{});
}

TEST(RpGraphBuild, PolarChartsPlaceSamplesRingsAndLabels) {
  {
    // Polar90: elevation 90 at the centre, elevation 0 at radius 90 straight up (azimuth 0)
    Graph g(Style(QO_UI_RP_POLAR90,
                  {Section("Section 1", El("el", {{{90, 0}}}), {El("az", {{{0, 0}}})})}));
    // The first element gives the elevation and the second the azimuth. The radius is 90 less the
    // elevation, so 90 maps to radius 0 and 0 maps to radius 90.
    const P p = g.Points(1, 0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].first, 0, 1e-9);
    EXPECT_NEAR(p[0].second, 0, 1e-9);
    EXPECT_NEAR(p[1].first, 0, 1e-9);
    EXPECT_NEAR(p[1].second, 90, 1e-9);
    EXPECT_EQ(g.C().polar, 1);
  }
  // The radii 500 and 10 include one far outside the fixed range of 90, to show further down that
  // polar extents ignore the data. Four annotations give three rings, 90 / 3 = 30 apart.
  QoTRptStyle* st =
      Style(QO_UI_RP_POLAR, {Section("Section 1", El("r", {{{500, 10}}}), {El("th", {{{0, 1}}})})});
  st->NumAnnotations = 4;
  Graph g(st);
  // two diagonals, then rings of 30, 60 and 90, each of 361 points
  ASSERT_EQ(g.C().set1->Count(), 1u + 2u + 3u);
  for (size_t k = 0; k < 3; ++k) {
    // The data series comes first and the two diagonals next, so the rings start at index 3.
    const auto& x = g.C().set1->x[3 + k];
    const auto& y = g.C().set1->y[3 + k];
    ASSERT_EQ(x.size(), 361u);
    // The distance from the centre is the ring's radius whatever the angle of the chosen point, so
    // one point is enough to tell 30, 60 and 90 apart.
    EXPECT_NEAR(std::hypot(x[45], y[45]), 30.0 * (k + 1), 1e-9);
  }
  std::vector<double> at;
  for (QoTXrtValueLabel** p = g.C().xLabels; p && *p; ++p) at.push_back((*p)->value);
  EXPECT_EQ(at, (std::vector<double>{-90, 0, 30, 60, 90}));
  // At the outer end of an axis the label shows the angle instead of the radius. In a plain polar
  // chart angles run counter-clockwise from the right, so the left end at -90 reads 180.
  EXPECT_STREQ(g.C().xLabels[0]->text, "180.0");
  EXPECT_STREQ(g.C().yLabels[1]->text, "270.0");
  // the data never widen the fixed extents
  EXPECT_EQ(g.C().zoom[0].xmin, -90);
  EXPECT_EQ(g.C().zoom[0].xmax, 90);
  EXPECT_EQ(g.C().zoom[0].ymax, 90);
}

// Paints a real image and looks for ring-coloured pixels at the expected radii, which catches a
// ring that is right in the data but scaled wrongly when drawn.
TEST(RpGraphBuild, PolarRingsArePaintedAtTheirRadii) {
  QoXrtQtInstall();
  QoTRptStyle* st =
      Style(QO_UI_RP_POLAR, {Section("Section 1", El("r", {{{45}}}), {El("th", {{{0}}})})});
  st->NumAnnotations = 4;
  Graph g(st);
  XrtChart* chart = g.Attach();
  QImage img(500, 500, QImage::Format_RGB32);
  {
    QPainter p(&img);
    QoXrtQtPaint(chart, p, img.rect(), true);
  }
  double cx = 0, cy = 0, ex = 0;
  // The centre and the point at radius 90 are mapped to pixels after the paint, and their distance
  // gives the scale for placing the samples below.
  XrtUnmap(chart, 1, 0, 0, &cx, &cy);
  XrtUnmap(chart, 1, 90, 0, &ex, nullptr);
  const double pixelsPer = (ex - cx) / 90;
  // a square plot: as many pixels up as across
  double uy = 0;
  XrtUnmap(chart, 1, 0, 90, nullptr, &uy);
  // Pixel rows count downwards, so the point above the centre has the smaller row and the
  // difference is taken as cy - uy. The tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(cy - uy, ex - cx, 1.5);
  for (double radius : {30.0, 60.0, 80.0}) {
    int gray = 0;
    const int samples = 72;
    for (int k = 0; k < samples; ++k) {
      // Samples sit 5 degrees apart, starting at 2.5, so none falls on a multiple of 45 degrees,
      // where the axes and diagonals run and could be mistaken for a ring.
      const double a = (k + 0.5) * 2 * M_PI / samples;
      // the ring drawn at 80 would be a fault: it is none of 30, 60 and 90
      const QPoint at(int(std::lround(cx + std::cos(a) * radius * pixelsPer)),
                      int(std::lround(cy - std::sin(a) * radius * pixelsPer)));
      // A sample counts as hit when any pixel in the 3 by 3 square around it has the ring colour,
      // as rounding can put the point next to a thin line. The mask drops the alpha byte, which
      // RGB32 images fill.
      bool hit = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          hit = hit || (img.pixel(at + QPoint(dx, dy)) & 0xffffff) == 0xd3d3d3u;
      gray += hit;
    }
    // Of 72 samples, more than 24 must hit on a real ring, and fewer than 9 at radius 80. The wide
    // margin between the limits keeps the check independent of small drawing differences.
    if (radius == 80)
      EXPECT_LT(gray, samples / 8) << radius;
    else
      EXPECT_GT(gray, samples / 3) << radius;
  }
}

// Pairs the starts and stops block by block. Intervals of one block share a row, and rows are
// numbered from 1 in block order.
TEST(RpGraphBuild, IntervalRowsFollowTheirBlocksAndSection2RowsComeAfter) {
  auto blocks = [](double base) {
    return std::vector<B>{
        {{base, base + 10}, "sat1", {}}, {{base + 1}, "sat2", {}}, {{base + 2}, "sat3", {}}};
  };
  auto stops = [](double base) {
    // Each stop lies 5 after its start, so sat1 runs from 0 to 5 and from 10 to 15, and the other
    // two have one interval each.
    return std::vector<B>{
        {{base + 5, base + 15}, "sat1", {}}, {{base + 6}, "sat2", {}}, {{base + 7}, "sat3", {}}};
  };
  QoErr e = 0;
  QoTRptSection* s1 =
      Section("Section 1", El("t", {{{0}}}), {El("Start", blocks(0)), El("Stop", stops(0))});
  // The section's own interval, 0 to 100, sets the x range. No bar on the y axis ends later than
  // 15, so the extents checked below can only come from this list.
  s1->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 0;
  iv->stop = 100;
  QoUtListAddEntry(iv, s1->Intervals, e);
  QoTRptSection* s2 = Section("Section 2", El("t", {{{0}}}),
                              {El("Start", {{{50}, "", {}}}), El("Stop", {{{60}, "", {}}})});
  Graph g(Style(QO_UI_RP_INTERVAL, {s1, s2}));
  // the first block's two intervals and one of each other block
  ASSERT_EQ(g.C().set1->Count(), 4u);
  // Each bar is a series of two points at the height of its row: both sat1 bars lie at 1, then
  // sat2 at 2 and sat3 at 3.
  EXPECT_EQ(g.Points(1, 0), (P{{0, 1}, {5, 1}}));
  EXPECT_EQ(g.Points(1, 1), (P{{10, 1}, {15, 1}}));
  EXPECT_EQ(g.Points(1, 2), (P{{1, 2}, {6, 2}}));
  EXPECT_EQ(g.Points(1, 3), (P{{2, 3}, {7, 3}}));
  // Labels are held per bar, not per row, so index 2 is the third bar, which is the first one of
  // sat2.
  EXPECT_STREQ(g.C().yLabels[2]->text, "sat2");
  EXPECT_EQ(g.C().zoom[0].ymax, 3);
  EXPECT_EQ(g.C().zoom[0].xmin, 0);
  EXPECT_EQ(g.C().zoom[0].xmax, 100);
  // a Section 2 row is numbered on after the last row of the y axis
  ASSERT_NE(g.C().set2, nullptr);
  // The y axis has three rows, so this one becomes row 3 + 1 = 4.
  EXPECT_EQ(g.Points(2, 0), (P{{50, 4}, {60, 4}}));
  EXPECT_STREQ(g.C().y2Labels[0]->text, "Start");
}

std::time_t FixedClock() { return 1796356609; }  // 4 Dec 2026 03:56:49 UTC

TEST(RpGraphBuild, HeaderTitlesAndTheOrderOfTheChartCalls) {
  // The header shows local time, so the zone is fixed too; tzset makes the C library take up the
  // changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  QoUiRpSetClock(FixedClock);
  // The day is padded to two places with a space. That is why the full header below has two spaces
  // after its hyphen.
  EXPECT_EQ(QoUiRpHeaderDate(FixedClock()), " 4 Dec 2026 03:56:49");
  QoTRptStyle* st =
      Style(QO_UI_RP_XY,
            {Section("Section 1", El("t", {{{0, 1}}}), {El("a", {{{3, 4}, "blk", {}}})}, "Height"),
             Section("Section 2", El("t", {{{0, 1}}}), {El("b", {{{7, 8}}})}, "Speed")});
  st->Title = Text("My Title");
  st->Date = 1;
  Graph g(st);
  ASSERT_NE(g.C().header, nullptr);
  EXPECT_STREQ(g.C().header[0], "My Title -  4 Dec 2026 03:56:49");
  EXPECT_STREQ(g.C().yTitle, "Height");
  EXPECT_STREQ(g.C().y2Title, "Speed");
  EXPECT_STREQ(g.C().xTitle, "X");
  // A labelled block adds its label to the element title, joined by a hyphen.
  EXPECT_STREQ(g.C().labels1[0], "a - blk");
  // Recording starts before Attach, so the calls that apply the record to the chart are caught,
  // and stops before the queries that follow.
  XrtRecord(true);
  g.Attach();
  // Only the first argument of each call is kept, which reduces every XrtSetValues call to one id
  // and makes the order easy to compare.
  std::vector<int32_t> first;
  for (const QoTXrtCall& c : XrtRecorded())
    if (c.name == "XrtSetValues") first.push_back(c.args.at(0).id);
  XrtRecord(false);
  EXPECT_EQ(first,
            (std::vector<int32_t>{XRT_X_TITLE, XRT_Y_TITLE, XRT_Y2_TITLE, XRT_HEADER, XRT_LABELS1,
                                  XRT_LABELS2, XRT_Y_LOG, XRT_X_TICK, XRT_X_GRID, XRT_DATA1,
                                  XRT_DATA2, XRT_X_ANNO, XRT_STYLES1, XRT_STYLES2}));
  // the chart holds a copy, not the build's own arrays
  auto* held = reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(g.C().chart, XRT_DATA1));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->count, 1);
  EXPECT_EQ(held->series[0].y[1], 4);
  EXPECT_EQ(XrtPropertyDouble(g.C().chart, XRT_Y_MAX, 0), 4);
  // Takes the fixed clock out again, so that it does not reach tests running later in the same
  // process.
  QoUiRpSetClock(nullptr);
}

// The bottom entry of the zoom stack is the full extents and the last one is the current view. The
// steps build on each other, so each part must leave the stack as the next expects it.
TEST(RpGraphView, ZoomStackBandsAndScrollBars) {
  Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 10}}}), {El("a", {{{0, 10}}})})}));
  XrtChart* chart = g.Attach();
  // A reference to the stack itself, not to an entry, so it stays valid while views are pushed and
  // popped.
  auto& z = g.C().zoom;
  // zoom out with the full extents alone does nothing
  QoUiRpZoomOut(&g.rec);
  EXPECT_EQ(z.size(), 1u);
  // a band of no width is dropped and ends the zoom mode
  double px = 0, py = 0, qx = 0, qy = 0;
  // The two corners of the band, (2, 2) and (6, 8) in data units, turned into pixels because the
  // mouse handler receives pixels.
  XrtUnmap(chart, 1, 2, 2, &px, &py);
  XrtUnmap(chart, 1, 6, 8, &qx, &qy);
  QoUiRpZoomIn(&g.rec);
  QoUiRpZoomMouse(chart, {1, 1, int(px), int(py)}, &g.rec);
  QoUiRpZoomMouse(chart, {2, 1, int(px), int(py)}, &g.rec);
  EXPECT_EQ(z.size(), 1u);
  // The mode is used up even by a dropped band, so QoUiRpZoomIn has to be called again before the
  // next one.
  EXPECT_EQ(g.C().drag->armed, 0);
  // a real band becomes the view
  QoUiRpZoomIn(&g.rec);
  QoUiRpZoomMouse(chart, {1, 1, int(px), int(py)}, &g.rec);
  QoUiRpZoomMouse(chart, {3, 1, int(qx), int(qy)}, &g.rec);
  QoUiRpZoomMouse(chart, {2, 1, int(qx), int(qy)}, &g.rec);
  ASSERT_EQ(z.size(), 2u);
  // Cutting the pixel positions to whole numbers shifts a corner by less than a pixel, at most
  // about 0.05 units, so 0.1 is enough.
  EXPECT_NEAR(z[1].xmin, 2, 0.1);
  EXPECT_NEAR(z[1].xmax, 6, 0.1);
  EXPECT_NEAR(z[1].ymax, 8, 0.1);
  // The stack and the chart must agree: a new view is also written to the axis limits.
  EXPECT_NEAR(XrtPropertyDouble(chart, XRT_X_MAX, 0), z[1].xmax, 1e-12);
  QoUiRpZoomRestore(&g.rec);
  EXPECT_EQ(z.size(), 1u);
  // a kept view (a strip chart's window) survives zoom out and Restore
  z.push_back({1, 1, 5, 10, 0, 10, 0, 1, 0});
  // The second field of the pushed view marks it as kept. Both calls must stop at it instead of
  // going down to the full extents.
  QoUiRpZoomOut(&g.rec);
  QoUiRpZoomRestore(&g.rec);
  EXPECT_EQ(z.size(), 2u);
  // The kept view has to go by hand, as neither call removes it.
  z.pop_back();
  // the bars of a view a quarter as wide as the whole, from halfway along
  struct Case {
    // The view's limits, then the page, position and line step expected of each bar, in percent of
    // the full 0 to 10. For 5 to 7.5 the page is 25, the position 50 and the line step a quarter
    // of the page, 6. A width of 0.05 gives page 0, but the line step never drops below 1 here.
    // The vertical bar counts from the top, so 6 to 8 is at 20.
    double xmin, xmax, ymin, ymax;
    int32_t hpage, hpos, hline, vpage, vpos, vline;
  } cases[] = {
      {5, 7.5, 0, 10, 25, 50, 6, 100, 0, 25},
      {0, 10, 0, 10, 100, 0, 25, 100, 0, 25},
      {2, 2.05, 6, 8, 0, 20, 1, 20, 20, 5},
  };
  for (const Case& c : cases) {
    QoUiRpSetLimits(&g.rec, c.xmin, c.xmax, c.ymin, c.ymax, 0, 1, 1);
    EXPECT_EQ(g.rec.hbar.page, c.hpage) << c.xmin;
    EXPECT_EQ(g.rec.hbar.position, c.hpos) << c.xmin;
    EXPECT_EQ(g.rec.hbar.line, c.hline) << c.xmin;
    EXPECT_EQ(g.rec.vbar.page, c.vpage) << c.xmin;
    EXPECT_EQ(g.rec.vbar.position, c.vpos) << c.xmin;
    EXPECT_EQ(g.rec.vbar.line, c.vline) << c.xmin;
  }
  // scrolling keeps a view narrower than one unit as it is
  z.push_back({1, 0, 2, 2.5, 6, 6.25, 0, 1, 0});
  g.rec.hbar.position = 50;
  QoUiRpScrollX(&g.rec);
  // Position 50 of a range of 10 puts xmin at 5, and the width of 0.5 carries over to xmax.
  EXPECT_DOUBLE_EQ(z.back().xmin, 5);
  EXPECT_DOUBLE_EQ(z.back().xmax, 5.5);
  g.rec.vbar.position = 10;
  QoUiRpScrollY(&g.rec);
  // The vertical position is measured down from the top: 10 percent of 10 is 1, so ymax is 10 - 1
  // = 9 and the height of 0.25 puts ymin at 8.75.
  EXPECT_DOUBLE_EQ(z.back().ymax, 9);
  EXPECT_DOUBLE_EQ(z.back().ymin, 8.75);
  EXPECT_DOUBLE_EQ(XrtPropertyDouble(chart, XRT_X_MIN, 0), 5);
}

// The function returns the new position, or -1 when the chart need not move.
TEST(RpGraphView, ScrollActionsFollowTheBarsSteps) {
  QoTUiRpScroll bar;
  // The furthest position is max - page + 1 = 99 - 25 + 1 = 75. So a line step on from 72 stops at
  // 75 instead of 78, and one from 75 gives -1. A thumb position moves one line step towards the
  // thumb, from 50 to 44 for 40, while tracking takes the thumb's own place once it is a full step
  // away.
  bar.max = 99;
  bar.page = 25;
  bar.line = 6;
  struct Case {
    int32_t position, action, thumb, expected;
  } cases[] = {
      {50, QO_UI_RP_LINE_BACK, 0, 44},
      {3, QO_UI_RP_LINE_BACK, 0, 0},
      {0, QO_UI_RP_LINE_BACK, 0, -1},
      {50, QO_UI_RP_LINE_ON, 0, 56},
      {72, QO_UI_RP_LINE_ON, 0, 75},
      {75, QO_UI_RP_LINE_ON, 0, -1},
      {50, QO_UI_RP_PAGE_BACK, 0, 25},
      {50, QO_UI_RP_PAGE_ON, 0, 75},
      {50, QO_UI_RP_THUMB_POSITION, 40, 44},
      {50, QO_UI_RP_THUMB_POSITION, 50, -1},
      {50, QO_UI_RP_THUMB_POSITION, 60, 56},
      {50, QO_UI_RP_THUMB_TRACK, 55, -1},  // less than a line step: the chart stays
      {50, QO_UI_RP_THUMB_TRACK, 56, 56},
      {50, QO_UI_RP_THUMB_TRACK, 44, 44},
      {50, QO_UI_RP_TO_START, 0, 0},
      {10, QO_UI_RP_TO_END, 0, 75},
      {50, QO_UI_RP_END_SCROLL, 0, -1},
  };
  for (const Case& c : cases) {
    bar.position = c.position;
    EXPECT_EQ(QoUiRpGraphScroll(bar, c.action, c.thumb), c.expected)
        << c.position << " " << c.action << " " << c.thumb;
  }
}

TEST(RpGraphPick, ReadOutNumbersPolarAnglesAndSeriesLabels) {
  // The number of decimals falls as the magnitude grows: six for 9999.9, four for 12000, two for
  // 20 million. The sign plays no part, as -12000 shows.
  struct N {
    double v;
    const char* text;
  } numbers[] = {{12000, "12000.0000"},
                 {100, "100.000000"},
                 {2e7, "20000000.00"},
                 {9999.9, "9999.900000"},
                 {-12000, "-12000.0000"}};
  for (const N& n : numbers) EXPECT_EQ(QoUiRpPickNumber(n.v), n.text);
  // Polar90 turns the radius back into an elevation, 90 - 30 = 60, and counts angles clockwise
  // from the top. The plain polar chart keeps the radius and counts counter-clockwise from the
  // right, with results from 0 up, so (30, -30) gives 315 and not -45.
  struct A {
    int32_t type;
    double x, y, r, theta;
  } angles[] = {
      {QO_UI_RP_POLAR90, 0, 30, 60, 0},     // above the centre
      {QO_UI_RP_POLAR90, -30, 0, 60, 270},  // left of it
      {QO_UI_RP_POLAR, 30, -30, std::hypot(30, 30), 315},
      {QO_UI_RP_POLAR, -30, 0, 30, 180},
  };
  for (const A& a : angles) {
    double r = 0, th = 0;
    QoUiRpPolarReadout(a.type, a.x, a.y, &r, &th);
    EXPECT_NEAR(r, a.r, 1e-9) << a.x << "," << a.y;
    EXPECT_NEAR(th, a.theta, 1e-9) << a.x << "," << a.y;
  }
  // a series without a label of its own shows the one before it; the time of the point
  Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("t", {{{0, 10}, "", {100, 200}}}),
                                      {El("a", {{{0, 1}}}), El("b", {{{5, 6}}})})}));
  // The label is swapped before Attach hands the labels to the chart. It is made with new[] like
  // the one it replaces, because the record frees it later.
  delete[] g.C().labels1[1];
  g.C().labels1[1] = new char[1]{0};
  XrtChart* chart = g.Attach();
  double px = 0, py = 0;
  // The point (10, 6) is the last sample of series b, so finding "a" in the label field shows that
  // the earlier series' label was used.
  XrtUnmap(chart, 1, 10, 6, &px, &py);
  QoUiRpPick(chart, {1, 1, int(px), int(py)}, &g.rec);
  EXPECT_EQ(g.rec.fields[4].text, "a");
  EXPECT_EQ(g.rec.fields[2].text, "10.000000");
  EXPECT_EQ(g.rec.fields[3].text, "6.000000");
  EXPECT_EQ(g.rec.fields[4].changed, 1);
  auto** foot = reinterpret_cast<char**>(XrtProperty(chart, XRT_FOOTER));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(std::string(foot[0]).rfind("Time of nearest point is ", 0), 0u);
  EXPECT_EQ(XrtProperty(chart, XRT_FOOTER_ADJUST), 10);
  // nothing to graph: a press changes no field
  for (QoTUiRpField& f : g.rec.fields) f = {};
  // The fields were cleared just before, so a changed flag found below can only come from this
  // second press.
  g.rec.noData = 1;
  QoUiRpPick(chart, {1, 1, int(px), int(py)}, &g.rec);
  for (const QoTUiRpField& f : g.rec.fields) EXPECT_EQ(f.changed, 0);
}

}  // namespace

namespace {

// Looks a handler up by name, as the page framework's tables are keyed. Callers here invoke the
// result straight away, so the name must be in the table.
QoTHandlerFn Handler(const QoTMethod* table, int32_t n, const char* name) {
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) return table[i].handler;
  return nullptr;
}

// Follows the attributes from the menu through the page to the chart. The scope holds the edited
// copy per row, the page edits the scope, and Apply carries it to the bars.
TEST(RpGraphAttributes, IntervalRowsAreOneEntryEachAndRestyleTheirBarsTogether) {
  // three blocks of four intervals: twelve bars in three rows
  auto four = [](double base) {
    return std::vector<double>{base, base + 10, base + 20, base + 30};
  };
  std::vector<B> starts{{four(0), "sat1"}, {four(1), "sat2"}, {four(2), "sat3"}};
  std::vector<B> stops{{four(5), "sat1"}, {four(6), "sat2"}, {four(7), "sat3"}};
  Graph g(Style(QO_UI_RP_INTERVAL, {Section("Section 1", El("t", {{{0}}}),
                                            {El("Start", starts), El("Stop", stops)})}));
  ASSERT_EQ(g.C().set1->Count(), 12u);
  int32_t n = 0;
  const QoTMethod* graph = QoUiRpGraphMethods(&n);
  QoErr e = 0;
  // Stored in the record so that the edit handler finds the menu there and the Graph destructor
  // deletes it.
  g.rec.menu = reinterpret_cast<QoTUiWinMenu*>(
      Handler(graph, n, "UiInitMenuBarGraphCreateData")("", 0, 0, e));
  ASSERT_NE(g.rec.menu, nullptr);
  QoTUiWinMenuArg arg{0, 0, &g.rec};
  ASSERT_NE(Handler(graph, n, "UiMenuGraphCreateDataEditAttributes")(
                "", 0, reinterpret_cast<QoWord>(&arg), e),
            0);
  QoTUiSubDialog* sub = g.rec.menu->items.back().sub.get();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->title, "Attributes:  Graph Test Graph");
  // The dialog passes the scope on as a plain word, and the page's init handler gets the same
  // pointer. The scope must therefore outlive the page.
  auto* scope = reinterpret_cast<QoTUiRpAttrScope*>(sub->argument);
  ASSERT_NE(scope, nullptr);
  ASSERT_EQ(scope->set1.size(), 3u);
  EXPECT_EQ(scope->set1[1].label, "sat2");
  // the page: row 2 gets long dashes and width 3, then row 3 is selected without apply
  int32_t na = 0;
  const QoTMethod* pages = QoUiRpGAttrMethods(&na);
  QoTUiInitArg init{0, reinterpret_cast<QoWord>(scope), 0, nullptr, nullptr, 0};
  auto* rec = reinterpret_cast<QoTUiPageRec*>(Handler(pages, na, "UiInitGraphDataEditAttributes")(
      "", 0, reinterpret_cast<QoWord>(&init), e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiRpGraphAttrPage*>(rec->valueBlock);
  ASSERT_EQ(b->lines.rows.size(), 3u);
  // With no row selected there is nothing to rename, so the title field starts disabled.
  EXPECT_EQ(b->title.state.disabled, 1);
  // Sets the flag a click would set and then reports the selection. QoUiRpGAttrSelect loads the
  // row's values into the fields.
  b->lines.rows[1].selected = 1;
  QoUiRpGAttrSelect(b);
  EXPECT_EQ(b->title.text, "sat2");
  EXPECT_EQ(b->title.state.disabled, 0);
  b->title.text = "Second";
  b->lineStyle.selected = 2;  // "Long Dash"
  b->lineWidth.selected = 2;  // "3"
  b->lines.rows[1].selected = 0;
  b->lines.rows[2].selected = 1;
  // Moving the selection stores the pending edits into the row just left, here row 2, before row 3
  // is loaded. That is why the scope holds them although Apply has not run.
  QoUiRpGAttrSelect(b);
  EXPECT_EQ(scope->set1[1].label, "Second");
  // List entries count from 0 and line patterns from 1, so entry 2 is pattern 3.
  EXPECT_EQ(scope->set1[1].style.linePattern, 3);
  EXPECT_EQ(b->lines.rows[1].columns[0], "Second");
  QoTUiStandaloneArg apply{0, 0, b};
  // Apply, with the page still open: the four bars of row 2 take the style and the label
  // at once, the others keep theirs
  auto restyled = [&] {
    for (int32_t i = 0; i < 12; ++i) {
      // Four bars per row put row 2 at bars 4 to 7. Comparing with this flag checks both
      // directions: these bars must have the new style and the others must not.
      const bool second = i >= 4 && i < 8;
      EXPECT_EQ(g.C().styles1[i]->linePattern == 3 && g.C().styles1[i]->lineWidth == 3, second)
          << i;
      EXPECT_STREQ(g.C().yLabels[i]->text, second ? "Second" : i < 4 ? "sat1" : "sat3") << i;
    }
  };
  Handler(pages, na, "UiApplyGraphDataEditAttributes")("", 0, reinterpret_cast<QoWord>(&apply), e);
  restyled();
  EXPECT_EQ(scope->changed, 0);  // handed to the chart
  Handler(pages, na, "UiFreeGraphDataEditAttributes")("", 0, reinterpret_cast<QoWord>(rec), e);
  // closing changes nothing more, and the scope no longer reaches the window
  sub->close(&g.rec);
  restyled();
  EXPECT_EQ(scope->changed, 0);
  EXPECT_EQ(scope->owner, nullptr);
}

TEST(RpGraphAttributes, ColoursByTheirNamesAndTheOptionsPageWritesTheElement) {
  const char* names[] = {"white", "black", "red", nullptr};
  // Red sits in the lowest byte, so 0x0000ff is red. The name list ends with a null pointer.
  EXPECT_EQ(QoUiRpColorIndexOfRgb(names, 0x0000ff), 2);
  EXPECT_EQ(QoUiRpColorIndexOfRgb(names, 0x563412), 0);  // no colour has it: the first name
  EXPECT_EQ(QoUiRpColorRgb("red"), 0x0000ff);
  QoTRptElement* el = El("Range", {});
  el->LineStyle = 4;
  el->LineWidth = 2;
  el->PointStyle = 9;
  el->PointSize = 7;
  int32_t na = 0;
  const QoTMethod* pages = QoUiRpGAttrMethods(&na);
  QoTUiInitArg init{0, reinterpret_cast<QoWord>(el), 0, nullptr, nullptr, 0};
  QoErr e = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(
      Handler(pages, na, "UiInitGraphStyleContentOpt")("", 0, reinterpret_cast<QoWord>(&init), e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiRpGraphOptPage*>(rec->valueBlock);
  EXPECT_EQ(b->title.text, "Range");
  // The page selects the entry whose meaning matches the stored number, so the text is checked
  // rather than the index.
  EXPECT_EQ(b->lineStyle.items[static_cast<size_t>(b->lineStyle.selected)].text, "Dotted");
  EXPECT_EQ(b->pointStyle.items[static_cast<size_t>(b->pointStyle.selected)].text, "Cross");
  EXPECT_EQ(b->pointSize.items[static_cast<size_t>(b->pointSize.selected)].value, 7);
  EXPECT_EQ(b->lineLabel.state.shown, 1);
  b->title.text = "Range Rate";
  b->lineStyle.selected = 6;   // "Dash Dot"
  b->lineWidth.selected = 3;   // "4"
  b->pointStyle.selected = 9;  // "Circle"
  b->pointSize.selected = 0;   // "1"
  // The test supplies its own colour lists, so the values written back do not depend on which
  // colours the page loaded.
  b->lineColor.items = {{"white", 0, 0}, {"black", 1, 0}, {"red", 2, 0}};
  b->lineColor.selected = 2;
  b->pointColor.items = b->lineColor.items;
  b->pointColor.selected = 1;
  QoTUiStandaloneArg apply{0, 0, b};
  Handler(pages, na, "UiApplyGraphStyleContentOpt")("", 0, reinterpret_cast<QoWord>(&apply), e);
  EXPECT_STREQ(el->Title, "Range Rate");
  // Selected entries are stored one higher than their index: 6 becomes 7, 3 becomes 4, 9 becomes
  // 10 and 0 becomes 1.
  EXPECT_EQ(el->LineStyle, 7);
  EXPECT_EQ(el->LineWidth, 4);
  EXPECT_EQ(el->PointStyle, 10);
  EXPECT_EQ(el->PointSize, 1);
  EXPECT_EQ(el->LineColor, 2);
  EXPECT_EQ(el->PointColor, 1);
  // The page goes before the element it was opened on. The element belongs to no style here, so
  // the test frees it.
  Handler(pages, na, "UiFreeGraphStyleContentOpt")("", 0, reinterpret_cast<QoWord>(rec), e);
  QoRptElementFree(el, e);
}

}  // namespace

namespace {

// Time labels along an XY graph's series, placed through the chart's texts.
TEST(RpGraphView, PointLabelsSitAtTheFirstEveryTenthAndTheLastPoint) {
  std::vector<double> xs, ys, times;
  for (int i = 0; i < 25; ++i) {
    xs.push_back(i);
    ys.push_back(2.0 * i);
    times.push_back(1000.0 + i);
  }
  QoTRptStyle* st =
      Style(QO_UI_RP_XY, {Section("Section 1", El("r", {{xs, "", times}}), {El("a", {{ys}})})});
  QoErr e = 0;
  // The frequency is held through a pointer, allocated with QoMMem like the rest of the style's
  // data.
  st->PointLabelFrequency = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), e));
  *st->PointLabelFrequency = 10;
  Graph g(st);
  ASSERT_EQ(g.C().pointTimes.size(), 1u);
  XrtChart* chart = g.Attach();
  // Runs after Attach because the labels are texts of the chart, each tied to a series and a
  // point.
  QoUiRpPointLabels("", g.rec.chart, g.rec.style);
  std::vector<int32_t> at;
  for (const QoTXrtText& t : XrtTexts(chart)) {
    EXPECT_EQ(t.desc.dataSet, 1);
    EXPECT_EQ(t.desc.series, 0);
    EXPECT_EQ(t.desc.attach, 0x100);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_FALSE(t.lines[0].empty());
    at.push_back(t.desc.point);
  }
  EXPECT_EQ(at, (std::vector<int32_t>{0, 10, 20, 24}));
  // The record remembers the texts placed at each point, which is how the removal below finds them
  // again.
  EXPECT_EQ(g.C().pointTimes[0][10].texts.size(), 1u);
  // the chart paints again only once they are all placed
  EXPECT_EQ(XrtProperty(chart, XRT_REPAINT), 1);
  QoUiRpRemovePointLabels(g.rec.chart);
  EXPECT_TRUE(XrtTexts(chart).empty());
  EXPECT_TRUE(g.C().pointTimes[0][10].texts.empty());
}

TEST(RpGraphPick, ADraggedBandLeavesTheTimeOfTheNearestPointAlone) {
  Graph g(Style(QO_UI_RP_XY, {Section("Section 1", El("r", {{{0, 10}, "", {100, 200}}}),
                                      {El("a", {{{0, 1}}})})}));
  XrtChart* chart = g.Attach();
  double px = 0, py = 0, qx = 0, qy = 0;
  // The pixels of both ends of the series, whose times of 100 and 200 give different footers.
  XrtUnmap(chart, 1, 0, 0, &px, &py);
  XrtUnmap(chart, 1, 10, 1, &qx, &qy);
  QoUiRpPick(chart, {1, 1, int(px), int(py)}, &g.rec);
  auto** foot = reinterpret_cast<char**>(XrtProperty(chart, XRT_FOOTER));
  ASSERT_NE(foot, nullptr);
  // Copied as a string, because a later pick may replace the footer the pointer leads to.
  const std::string first = foot[0];
  // Puts the graph in the middle of a band without going through the mouse handler. The Graph
  // destructor deletes the object.
  g.C().drag = new QoTUiRpZoomDrag;
  g.C().drag->dragging = 1;
  QoUiRpPick(chart, {3, 1, int(qx), int(qy)}, &g.rec);
  EXPECT_EQ(std::string(reinterpret_cast<char**>(XrtProperty(chart, XRT_FOOTER))[0]), first);
  // the read-out still follows the mouse
  EXPECT_EQ(g.rec.fields[2].text, "10.000000");
  g.C().drag->dragging = 0;
  // The same event with the flag cleared does change the footer, so it was the dragging that held
  // it back before.
  QoUiRpPick(chart, {3, 1, int(qx), int(qy)}, &g.rec);
  EXPECT_NE(std::string(reinterpret_cast<char**>(XrtProperty(chart, XRT_FOOTER))[0]), first);
}

// Polar charts lack the "Units..." entry; the rest of the menu is the same for all four types.
TEST(RpGraphMenus, PolarGraphsKeepTheFirstThreeFileItemsAndTheirAttributes) {
  struct Case {
    int32_t type;
    std::vector<std::string> labels;
  } cases[] = {
      {QO_UI_RP_TIME_XY, {"Save As...", "Print", "Refresh", "Units...", "Attributes"}},
      {QO_UI_RP_INTERVAL, {"Save As...", "Print", "Refresh", "Units...", "Attributes"}},
      {QO_UI_RP_POLAR, {"Save As...", "Print", "Refresh", "Attributes"}},
      {QO_UI_RP_POLAR90, {"Save As...", "Print", "Refresh", "Attributes"}},
  };
  for (const Case& c : cases) {
    QoErr e = 0;
    QoTRptStyle* st = QoRptStyleNew(e);
    st->StyleType = c.type;
    int32_t n = 0;
    const QoTMethod* graph = QoUiRpGraphMethods(&n);
    // No graph is built here: the handler gets the style directly and needs only its type to
    // choose the entries.
    auto* m = reinterpret_cast<QoTUiWinMenu*>(
        Handler(graph, n, "UiInitMenuBarGraphCreateData")("", reinterpret_cast<QoWord>(st), 0, e));
    ASSERT_NE(m, nullptr);
    std::vector<std::string> labels;
    for (const QoTUiWinMenuItem& it : m->items) labels.push_back(it.label);
    EXPECT_EQ(labels, c.labels) << c.type;
    EXPECT_EQ(m->items.back().menu, "Edit");
    EXPECT_EQ(m->items.back().sub->page, "GraphDataEditAttributes");
    EXPECT_EQ(m->items[0].file->filters, (std::vector<std::string>{".png", ".bmp", ".pdf", ".*"}));
    // No Graph owns this menu, so it is deleted here, along with the style that was made for the
    // case.
    delete m;
    QoRptStyleFree(st, e);
  }
}

}  // namespace
