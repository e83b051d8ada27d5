// The graph window's view: zoom stack, rubber band, scroll bars, the x axis labels of the
// shown view, the time labels along series, and the picking read-out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "pages/reports/QoUiRpGraph.h"
#include "pages/reports/QoUiRpReport.h"
#include "units/QoUtUnits.h"

namespace {

// The dimension of dates (epoch seconds inside, a date text shown).
constexpr int32_t kDateDim = 2;
// The end of a drag, shared by all graph windows.
double g_dragX = 0, g_dragY = 0, g_dragY2 = 0;
// The time-of-point text handed to the chart, shared by all graph windows.
char* g_timeText[2] = {nullptr, nullptr};

// The copy comes from new[] and includes the closing null ("12.5" takes 5 bytes), so whoever
// replaces or drops such a text must use delete[].
char* Dup(const std::string& s) {
  char* d = new char[s.size() + 1];
  std::memcpy(d, s.c_str(), s.size() + 1);
  return d;
}

QoTRptElement* XElementOf(const QoTRptStyle* st) {
  if (!st || !st->Sections || !st->Sections->count) return nullptr;
  auto* s = static_cast<QoTRptSection*>(st->Sections->entries[0]);
  const int32_t line = st->StyleType == QO_UI_RP_INTERVAL ? 2 : 1;
  if (!s->Lines || s->Lines->count < line) return nullptr;
  auto* l = static_cast<QoTRptLine*>(s->Lines->entries[line - 1]);
  return l->Elements && l->Elements->count ? static_cast<QoTRptElement*>(l->Elements->entries[0])
                                           : nullptr;
}

// Null stands for both an empty object path and a failed call, so callers need only one test. None
// of the callers here deletes the list.
QoTList* CurrentUnits(QoWord objData) {
  const std::string path = QoUiRpObjectPath(objData);
  QoErr e = 0;
  auto* u = path.empty() ? nullptr
                         : reinterpret_cast<QoTList*>(
                               ExecFirst(path.c_str(), QO_UPLOCAL, "ReportCurrUnits", 0, e));
  return e ? nullptr : u;
}

// Without a units registry, or when the lookup fails, the kind is 0, which QoUiRpValueText prints
// as a plain unconverted number.
int32_t KindOf(int32_t dim) {
  QoErr e = 0;
  const int32_t k = QoUtUnitsGetRegistry() ? QoUtUnitsGetDimensionKind(dim, e) : 0;
  return e ? 0 : k;
}

// The labels are computed from the top of the zoom stack, not from z, so z has to be that top
// entry. They are handed over before QoUiRpSetLimits, whose call asks for the repaint.
void ShowView(QoTUiRpGraphData* rec, const QoTUiRpZoom& z) {
  QoUiRpTimeLabels(rec);
  QoTUiRpChart* c = rec->chart;
  if (c && c->chart && c->xLabels)
    XrtSetValues(c->chart, XRT_X_ANNO, 2, XRT_X_VALUE_LABELS, c->xLabels, 0);
  QoUiRpSetLimits(rec, z.xmin, z.xmax, z.ymin, z.ymax, z.y2min, z.y2max, 1);
}

// The bar is enabled or disabled again only when the page size changes or on its first update.
// With a max of 99, a page of 25 enables it and a page of 100, the full view, disables it.
void SetBar(QoTUiRpScroll& bar, int32_t line, int32_t page, int32_t position) {
  const bool pageChanged = bar.page != page;
  bar.line = line;
  bar.page = page;
  bar.position = position;
  ++bar.updates;
  if (pageChanged || bar.updates == 1) {
    bar.enabled = page < bar.max ? 1 : 0;
    bar.arrows = 0;
  }
}

}  // namespace

// The kind of the dimension picks the conversion from internal units to those of the given set.
// When a unit is missing (from or to is -1) the value is shown in internal units. The optional
// number receives the converted value, except for kind 3, where it stays the internal one.
std::string QoUiRpValueText(double value, int32_t dim, QoTList* units, double* number) {
  QoErr e = 0;
  const int32_t kind = KindOf(dim);
  const int32_t from = kind ? QoUtUnitsGetInternalUnit(dim, e) : -1;
  const int32_t to = units && kind ? QoUtUnitsGetUnitInSet(dim, units, e) : -1;
  double out = value;
  std::string text;
  // Errors of the two unit lookups are dropped here; from here on the tests of from and to decide
  // whether to convert.
  e = 0;
  switch (kind) {
    // This kind is converted between whole unit sets rather than two single units, so a temporary
    // internal set is made and deleted again. If none can be made, out still holds the unconverted
    // value.
    case 1: {
      QoTList* internal = QoUtUnitsCreateInternalSet(e);
      if (internal && units) QoUtUnitsConvertDerived(dim, internal, &value, units, &out, e);
      if (internal) QoUtListDelete(internal, e);
      text = QoUtRealToString(out);
      break;
    }
    case 2:
      if (from >= 0 && to >= 0) QoUtUnitsConvert(&value, from, &out, to, e);
      text = QoUtRealToString(out);
      break;
    // Converted as text and cut to three decimals: a text ending in 30.123456 then ends in 30.123.
    // The search runs from the end, so earlier dots in a date do no harm.
    case 3: {
      char in[64], buf[300] = "";
      std::snprintf(in, sizeof in, "%.12f", value);
      if (from >= 0 && to >= 0)
        QoUtUnitsConvertString(in, from, buf, to, e);
      else
        std::snprintf(buf, sizeof buf, "%s", in);
      text = buf;
      const size_t dot = text.rfind('.');
      if (dot != std::string::npos && text.size() > dot + 4) text.resize(dot + 4);
      out = value;
      break;
    }
    case 4: {
      char in[64], buf[300] = "";
      std::snprintf(in, sizeof in, "%.12f", value);
      if (from >= 0 && to >= 0)
        out = QoUtUnitsConvertText(in, from, buf, to, e), text = buf;
      else
        text = in;
      // The number is read back from the final text, so it is 0 when that text does not begin with
      // a number.
      out = std::atof(text.c_str());
      break;
    }
    default:
      text = QoUtRealToString(value);
  }
  if (number) *number = out;
  return text;
}

// Replaces the x axis labels with NumAnnotations labels spread evenly over the top zoom view: 5
// labels on a view of 0 to 100 stand at 0, 25, 50, 75 and 100. Polar charts and a count of 0 or
// less return before anything is freed, so their labels stay as they are.
void QoUiRpTimeLabels(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || !rec->style || c->polar) return;
  const int32_t n = rec->style->NumAnnotations;
  if (n <= 0) return;
  if (c->xLabels)
    for (QoTXrtValueLabel** p = c->xLabels; *p; ++p) {
      delete[](*p)->text;
      delete *p;
    }
  delete[] c->xLabels;
  // The extra entry is zeroed by the trailing parentheses and ends the list; the freeing loop
  // above stops at that null.
  c->xLabels = new QoTXrtValueLabel*[static_cast<size_t>(n) + 1]();
  const QoTUiRpZoom& z = c->zoom.empty() ? QoTUiRpZoom{} : c->zoom.back();
  QoTRptElement* xe = XElementOf(rec->style);
  // The x element's own units win; the object's current units are the fallback.
  QoTList* units = xe && xe->Units ? xe->Units : CurrentUnits(rec->objData);
  const int32_t dim = xe ? xe->UnitType : -1;
  const bool date = xe && KindOf(dim) == 3;
  for (int32_t i = 0; i < n; ++i) {
    // A single label goes to the right edge, which also avoids dividing by n - 1 = 0.
    const double v = n == 1 ? z.xmax : z.xmin + i * (z.xmax - z.xmin) / (n - 1);
    std::string t;
    if (date) {
      t = QoUiRpValueText(v, dim, units, nullptr);
    } else {
      t = QoUtRealToString(v);
      const size_t dot = t.find('.');
      // At most four decimals are kept, so 3.1415926 becomes 3.1415.
      if (dot != std::string::npos && t.size() > dot + 5) t.resize(dot + 5);
    }
    c->xLabels[i] = new QoTXrtValueLabel{v, Dup(t)};
  }
}

// Reads the present layout size and sets the same numbers back as explicit values. The frozen flag
// makes this happen once; later calls return at once.
void QoUiRpFreezeLayout(QoTUiRpChart* c) {
  if (!c || !c->chart || c->frozen) return;
  QoWord w = 0, h = 0;
  XrtGetValues(c->chart, XRT_LAYOUT_HEIGHT, &h, XRT_LAYOUT_WIDTH, &w, 0);
  XrtSetValues(c->chart, XRT_LAYOUT_HEIGHT, h, XRT_LAYOUT_WIDTH, w, 0);
  c->frozen = 1;
}

// Scroll bar values are whole percentages of the full view, zoom[0]. With a full x range of 0 to
// 200 and a view of 50 to 100, the page is 25, the position 25 and the line step 25 / 4 = 6. With
// update 0 only the chart's limits change and the bars keep their state, as scrolling needs.
void QoUiRpSetLimits(QoTUiRpGraphData* rec, double xmin, double xmax, double ymin, double ymax,
                     double y2min, double y2max, int32_t update) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || c->zoom.empty()) return;
  const QoTUiRpZoom& f = c->zoom[0];
  const double fw = f.xmax - f.xmin, fh = f.ymax - f.ymin;
  // A full view of zero width counts as wholly shown, page 100 at position 0, instead of dividing
  // by zero.
  const int32_t hpage = fw != 0 ? std::abs(static_cast<int32_t>((xmax - xmin) / fw * 100)) : 100;
  const int32_t hpos = fw != 0 ? std::abs(static_cast<int32_t>((xmin - f.xmin) / fw * 100)) : 0;
  const int32_t hline = hpage / 4 ? hpage / 4 : 1;
  if (update) SetBar(rec->hbar, hline, hpage, hpos);
  const int32_t vpage = fh != 0 ? std::abs(static_cast<int32_t>((ymax - ymin) / fh * 100)) : 100;
  // Vertical positions count from the top: with a full range of 0 to 8 and a view of 2 to 4, the
  // position is (8 - 4) / 8 = 50.
  const int32_t vpos = fh != 0 ? std::abs(static_cast<int32_t>((f.ymax - ymax) / fh * 100)) : 0;
  const int32_t vline = vpage ? vpage / 4 : hline;
  if (update) SetBar(rec->vbar, vline, vpage, vpos);
  if (c->chart)
    XrtSetValues(c->chart, XRT_X_MIN, xmin, XRT_X_MAX, xmax, XRT_Y_MIN, ymin, XRT_Y_MAX, ymax,
                 XRT_Y2_MIN, y2min, XRT_Y2_MAX, y2max, XRT_REPAINT, 1, 0);
}

// Only arms the rubber band; CReportGraphData::Mouse passes events to QoUiRpZoomMouse once armed
// is set. The drag state is made on first use and deleted with the graph record.
void QoUiRpZoomIn(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c) return;
  if (!c->drag) c->drag = new QoTUiRpZoomDrag;
  c->drag->armed = 1;
}

// The bottom entry, the full view, is never popped, because the scroll bar percentages are
// measured against it. A view marked keep stops the step back as well.
void QoUiRpZoomOut(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || c->zoom.size() <= 1 || c->zoom.back().keep) return;
  c->zoom.pop_back();
  ShowView(rec, c->zoom.back());
}

// Pops down to the full view or the nearest view marked keep, then redraws even if nothing was
// popped.
void QoUiRpZoomRestore(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || c->zoom.empty()) return;
  while (c->zoom.size() > 1 && !c->zoom.back().keep) c->zoom.pop_back();
  ShowView(rec, c->zoom.back());
}

// Event kind 1 is the press that starts a band, kind 3 a move and kind 2 the release that turns
// the band into a view. The band lives on the zoom stack from the press on, with its done flag
// unset until the release.
void QoUiRpZoomMouse(XrtChart* chart, const QoTUiRpMouse& ev, QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || !chart || ev.kind < 1 || ev.kind > 3) return;
  if (!c->drag) c->drag = new QoTUiRpZoomDrag;
  QoTUiRpZoomDrag& d = *c->drag;
  QoTXrtMapResult m1{}, m2{};
  const bool inside = XrtMap(chart, 1, ev.x, ev.y, &m1) == XRT_REGION_IN_PLOT;
  XrtMap(chart, 2, ev.x, ev.y, &m2);
  // A new band may start only on a finished view; an unfinished top entry means a band is already
  // under way.
  const bool lastDone = !c->zoom.empty() && c->zoom.back().done;
  if (inside && ev.kind == 1 && ev.button == 1 && lastDone) {
    QoTUiRpZoom z;
    z.xmin = z.xmax = m1.x;
    z.ymin = z.ymax = m1.y;
    z.y2min = z.y2max = m2.y;
    c->zoom.push_back(z);
    // The drag end starts at the press point, so a click without a move gives an empty band that
    // the release drops.
    g_dragX = m1.x;
    g_dragY = m1.y;
    g_dragY2 = m2.y;
    d.dragging = 1;
    d.anchorX = d.curX = d.left = ev.x;
    d.anchorY = d.curY = d.top = ev.y;
    d.width = d.height = 1;
    return;
  }
  if (ev.kind == 2 && ev.button == 1 && !c->zoom.empty() && !c->zoom.back().done &&
      c->zoom.size() > 1) {
    // The end point is the last move seen inside the plot, not the place of the release, so
    // letting go outside still gives a valid band. The swaps allow any direction: a drag from x 8
    // to x 3 becomes 3 to 8.
    QoTUiRpZoom& z = c->zoom.back();
    z.xmax = g_dragX;
    z.ymax = g_dragY;
    z.y2max = g_dragY2;
    if (z.xmin > z.xmax) std::swap(z.xmin, z.xmax);
    if (z.ymin > z.ymax) std::swap(z.ymin, z.ymax);
    if (z.y2min > z.y2max) std::swap(z.y2min, z.y2max);
    // Zero height counts only when both the y and the y2 range are flat. After the pop the
    // reference z is dead and must not be used.
    if (z.xmin == z.xmax || (z.ymin == z.ymax && z.y2min == z.y2max)) {
      c->zoom.pop_back();  // a band without width or height
    } else {
      z.done = 1;
      if (c->xLabels && rec->style && rec->style->NumAnnotations > 0) QoUiRpFreezeLayout(c);
      ShowView(rec, z);
    }
    // One arming serves one band: the next one needs QoUiRpZoomIn again.
    d.armed = d.dragging = 0;
    d.width = d.height = 0;
    d.curX = ev.x;
    d.curY = ev.y;
    return;
  }
  if (ev.kind == 3 && inside && d.dragging) {
    g_dragX = m1.x;
    g_dragY = m1.y;
    g_dragY2 = m2.y;
    d.curX = ev.x;
    d.curY = ev.y;
    d.left = std::min(d.anchorX, d.curX);
    d.width = std::abs(d.anchorX - d.curX);
    d.top = std::min(d.anchorY, d.curY);
    d.height = std::abs(d.anchorY - d.curY);
    return;
  }
  if (ev.kind == 1 && ev.button == 1 && !inside) d.dragging = 1;
}

// Moves the top view in place without adding a zoom step. With a full range of 0 to 200, position
// 25 and a view 50 wide, the view becomes 50 to 100. The labels are rebuilt after the move because
// they are spaced over the top view.
void QoUiRpScrollX(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || c->zoom.empty()) return;
  const QoTUiRpZoom& f = c->zoom[0];
  QoTUiRpZoom& z = c->zoom.back();
  // the view keeps its exact width
  const double width = z.xmax - z.xmin;
  z.xmin = f.xmin + rec->hbar.position * 0.01 * (f.xmax - f.xmin);
  z.xmax = z.xmin + width;
  QoUiRpTimeLabels(rec);
  if (c->chart && c->xLabels)
    XrtSetValues(c->chart, XRT_X_ANNO, 2, XRT_X_VALUE_LABELS, c->xLabels, 0);
  QoUiRpSetLimits(rec, z.xmin, z.xmax, z.ymin, z.ymax, z.y2min, z.y2max, 0);
}

// Works down from the top edge: on a full range of 0 to 200, position 25 puts ymax at 150. The y2
// axis moves by the same fraction of its own range, which keeps both axes in step.
void QoUiRpScrollY(QoTUiRpGraphData* rec) {
  QoTUiRpChart* c = rec ? rec->chart : nullptr;
  if (!c || c->zoom.empty()) return;
  const QoTUiRpZoom& f = c->zoom[0];
  QoTUiRpZoom& z = c->zoom.back();
  const double height = z.ymax - z.ymin, height2 = z.y2max - z.y2min;
  const double frac = rec->vbar.position * 0.01;
  z.ymax = f.ymax - (f.ymax - f.ymin) * frac;
  z.ymin = z.ymax - height;
  z.y2max = f.y2max - (f.y2max - f.y2min) * frac;
  z.y2min = z.y2max - height2;
  QoUiRpSetLimits(rec, z.xmin, z.xmax, z.ymin, z.ymax, z.y2min, z.y2max, 0);
}

// Picks the first point, the last one and those at least |f| apart: count 10 with f 4 gives 0, 4,
// 8 and 9. A frequency of 0 gives no labels.
std::vector<int32_t> QoUiRpLabelPoints(int32_t count, int32_t f) {
  std::vector<int32_t> out;
  if (count <= 0 || f == 0) return out;
  int32_t last = -1;
  for (int32_t i = 0; i < count; ++i)
    if (i == 0 || i - last >= std::abs(f) || i == count - 1) {
      out.push_back(i);
      last = i;
    }
  return out;
}

// Adds text objects without looking for earlier ones, so QoUiRpRemovePointLabels has to run before
// a repeat call or the labels double. Repaint is off while the texts are made.
void QoUiRpPointLabels(const char* path, QoTUiRpChart* c, const QoTRptStyle* st) {
  if (!c || !c->chart || c->pointTimes.empty() || c->pointFrequency == 0) return;
  XrtSetValues(c->chart, XRT_REPAINT, 0, 0);
  QoErr e = 0;
  auto* units =
      path ? reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportCurrUnits", 0, e))
           : nullptr;
  if (e) units = nullptr;
  const int32_t lists = static_cast<int32_t>(c->pointTimes.size());
  const int32_t dateDim = kDateDim;
  auto label = [&](int32_t set, const QoTXrtDataSet* d, int32_t series,
                   std::vector<QoTUiRpPointTime>& times) {
    if (!d || series >= d->count) return;
    // Series and time list can differ in length; the shorter one bounds the indexes.
    const int32_t n =
        std::min<int32_t>(d->series[series].count, static_cast<int32_t>(times.size()));
    for (int32_t p : QoUiRpLabelPoints(n, c->pointFrequency)) {
      const std::string t =
          QoUiRpValueText(times[static_cast<size_t>(p)].time, dateDim, units, nullptr);
      char* text[2] = {Dup(t), nullptr};
      QoTXrtTextDesc desc{2, set, series, p, 0, 0, text, 0x100, 10, 1, 3, -1, -1, 0, 0, 0};
      // The handle is stored with its point, which is how QoUiRpRemovePointLabels finds the text
      // again.
      times[static_cast<size_t>(p)].texts.push_back(XrtTextCreate(c->chart, &desc));
      delete[] text[0];
    }
  };
  // The last grid1 series of the first data set carry no time labels. One list with 3 series and a
  // grid1 of 1 labels series 0 and 1.
  const int32_t seriesPerList1 = c->given1 ? (c->given1->count - c->grid1) / lists : 0;
  const int32_t seriesPerList2 = c->given2 ? c->given2->count / lists : 0;
  for (int32_t b = 0; b < lists; ++b) {
    // With several time lists only the first series of each is labelled: 3 lists and 6 series give
    // series 0, 1 and 2. The second data set is labelled only when there is a single list.
    const int32_t k1 = lists == 1 ? seriesPerList1 : std::min(1, seriesPerList1);
    for (int32_t k = 0; k < k1; ++k)
      label(1, c->given1, k * lists + b, c->pointTimes[static_cast<size_t>(b)]);
    const int32_t k2 = lists == 1 ? seriesPerList2 : 0;
    for (int32_t k = 0; k < k2; ++k)
      label(2, c->given2, k * lists + b, c->pointTimes[static_cast<size_t>(b)]);
  }
  (void)st;
  XrtSetValues(c->chart, XRT_REPAINT, 1, 0);
}

// Repaint is left off on return, so the caller has to turn it on when its own changes are
// complete.
void QoUiRpRemovePointLabels(QoTUiRpChart* c) {
  if (!c || !c->chart) return;
  XrtSetValues(c->chart, XRT_REPAINT, 0, 0);
  for (auto& list : c->pointTimes)
    for (QoTUiRpPointTime& p : list) {
      for (QoWord h : p.texts) XrtTextDestroy(c->chart, h);
      p.texts.clear();
    }
}

// Hands the label and style arrays to the chart again after their contents changed. A data set
// with a legend uses series labels, otherwise the value labels of its axis.
void QoUiRpReapplyLabels(const char* path, QoTUiRpChart* c, const QoTRptStyle* st) {
  if (!c || !c->chart) return;
  QoUiRpRemovePointLabels(c);
  if (c->legend && c->labels1)
    XrtSetValues(c->chart, XRT_LABELS1, c->labels1, XRT_LEGEND, 0x21, 0);
  else if (c->yLabels)
    XrtSetValues(c->chart, XRT_Y_ANNO, 2, XRT_Y_VALUE_LABELS, c->yLabels, 0);
  if (c->legend && c->labels2)
    XrtSetValues(c->chart, XRT_LABELS2, c->labels2, XRT_LEGEND, 0x21, 0);
  else if (c->y2Labels)
    XrtSetValues(c->chart, XRT_Y2_ANNO, 2, XRT_Y2_VALUE_LABELS, c->y2Labels, 0);
  if (c->styles1) XrtSetValues(c->chart, XRT_STYLES1, c->styles1, 0);
  if (c->styles2) XrtSetValues(c->chart, XRT_STYLES2, c->styles2, 0);
  QoUiRpPointLabels(path, c, st);
  // Needed even after QoUiRpPointLabels, which returns early without touching repaint when there
  // are no point times.
  XrtSetValues(c->chart, XRT_REPAINT, 1, 0);
}

// ---- picking
std::string QoUiRpPickNumber(double v) {
  char buf[64];
  // Larger values get fewer decimals: 12345678.9 gives 12345678.90, 12345.678 gives 12345.6780 and
  // 12.5 gives 12.500000.
  if (v > 9999999.9 || v < -9999999.9)
    std::snprintf(buf, sizeof buf, "%.2f", v);
  else if (v > 9999.9 || v < -9999.9)
    std::snprintf(buf, sizeof buf, "%.4f", v);
  else
    std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// Turns chart coordinates into radius and angle in degrees. The arcsine covers only -90 to 90, so
// the sign of x, and of y for plain polar graphs, selects the correction for the other quadrants.
void QoUiRpPolarReadout(int32_t type, double x, double y, double* rOut, double* thOut) {
  const double r = std::sqrt(x * x + y * y);
  // Rounding can push y / r slightly past 1, where asin gives no number; the clamp prevents that.
  double th = r > 0 ? std::asin(std::clamp(y / r, -1.0, 1.0)) * 57.29577951308232 : 0;
  if (type == QO_UI_RP_POLAR90) {
    // Here the angle runs clockwise from the top: (0, 1) reads 0, (1, 0) reads 90 and (-1, 0)
    // reads 270.
    th = x < 0 ? th + 270 : 90 - th;
  } else {
    if (x <= 0)
      th = 180 - th;
    else if (y < 0)
      th += 360;
  }
  // The radius is turned inside out for this type: the centre reads 90 and a drawn radius of 90
  // reads 0.
  if (rOut) *rOut = type == QO_UI_RP_POLAR90 ? 90 - r : r;
  if (thOut) *thOut = th;
}

// Fills fields 0 and 1 with the cursor position, 2 and 3 with the nearest data point and 4 with
// its series name. Outside the plot nothing changes, so the last read-out stays.
void QoUiRpPick(XrtChart* chart, const QoTUiRpMouse& ev, QoTUiRpGraphData* rec) {
  if (!rec || !chart || rec->noData || !rec->chart) return;
  QoTUiRpChart* c = rec->chart;
  QoTXrtPickResult pick{};
  if (XrtPick(chart, 3, ev.x, ev.y, &pick, 3) != XRT_REGION_IN_PLOT) return;
  QoTXrtMapResult m{};
  XrtMap(chart, pick.dataSet, ev.x, ev.y, &m);
  QoTRptElement* xe = XElementOf(rec->style);
  const int32_t xdim = xe ? xe->UnitType : -1;
  const bool date = xe && KindOf(xdim) == 3;
  QoTList* units = xe && xe->Units ? xe->Units : (date ? CurrentUnits(rec->objData) : nullptr);
  const int32_t type = rec->style ? rec->style->StyleType : 0;
  auto texts = [&](double x, double y, QoTUiRpField& fx, QoTUiRpField& fy) {
    if (c->polar) {
      double r = 0, th = 0;
      QoUiRpPolarReadout(type, x, y, &r, &th);
      x = r;
      y = th;
    }
    fx.text = date && !c->polar ? QoUiRpValueText(x, xdim, units, nullptr) : QoUiRpPickNumber(x);
    fy.text = QoUiRpPickNumber(y);
    fx.changed = fy.changed = 1;
  };
  texts(m.x, m.y, rec->fields[0], rec->fields[1]);
  const QoTXrtDataSet* d = pick.dataSet == 2 ? c->given2 : c->given1;
  // The indexes are checked against the data this record gave the chart; if they do not fit, the
  // point fields keep their former text.
  if (pick.point >= 0 && d && pick.series < d->count && pick.point < d->series[pick.series].count) {
    const double nx = d->series[pick.series].x[pick.point],
                 ny = d->series[pick.series].y[pick.point];
    const bool dragging = c->drag && c->drag->dragging;
    if (!c->pointTimes.empty() && !dragging) {
      // Series are laid out in rounds over the time lists, as in QoUiRpPointLabels: with 3 lists,
      // series 4 uses list 1.
      const size_t list = static_cast<size_t>(pick.series) % c->pointTimes.size();
      if (static_cast<size_t>(pick.point) < c->pointTimes[list].size()) {
        QoTList* cu = CurrentUnits(rec->objData);
        const std::string t = QoUiRpValueText(
            c->pointTimes[list][static_cast<size_t>(pick.point)].time, kDateDim, cu, nullptr);
        char buf[512];
        std::snprintf(buf, sizeof buf, "Time of nearest point is %s", t.c_str());
        delete[] g_timeText[0];
        g_timeText[0] = Dup(buf);
        XrtSetValues(chart, XRT_FOOTER, g_timeText, XRT_FOOTER_ADJUST, 10, 0);
      }
    }
    texts(nx, ny, rec->fields[2], rec->fields[3]);
    std::string series;
    // Interval graphs name a series by the value label whose value equals the point's y.
    if (type == QO_UI_RP_INTERVAL) {
      QoTXrtValueLabel** labels = pick.dataSet == 2 ? c->y2Labels : c->yLabels;
      for (QoTXrtValueLabel** p = labels; p && *p; ++p)
        if ((*p)->value == ny) {
          series = (*p)->text ? (*p)->text : "";
          break;
        }
    } else {
      char** labels = pick.dataSet == 2 ? c->labels2 : c->labels1;
      int32_t n = 0;
      while (labels && labels[n]) ++n;
      // A series without a label takes the nearest label before it: with "A", "" and "B", series 1
      // reads "A".
      for (int32_t i = std::min(pick.series, n - 1); i >= 0; --i)
        if (labels[i] && *labels[i]) {
          series = labels[i];
          break;
        }
    }
    rec->fields[4].text = series;
    rec->fields[4].changed = 1;
  }
}
