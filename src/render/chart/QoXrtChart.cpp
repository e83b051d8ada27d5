/*
 * Stores each chart's settings as numbered properties and derives from them, together with the
 * caller's data sets, the axis limits, the pixel-to-data mapping and the nearest-point search.
 * Values enter through XrtSetValuesV, which copies pointed-to texts, labels and styles before
 * storing them and then requests a repaint; readers fetch them through XrtProperty and its
 * siblings. Limits are worked out afresh on each request, while pixel positions rest on the layout
 * last handed to XrtSetLayout, so mapping fits the picture only once the drawing has set it.
 * Painting itself goes through one backend table shared by all charts, so XrtSetBackend must run
 * before draws or repaints have an effect.
 */
#include "render/chart/QoXrtChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// All pointers are null until XrtSetBackend fills them, so callers here test the one they need
// first.
QoTXrtBackend g_backend{};
bool g_recording = false;
std::vector<QoTXrtCall> g_calls;

void Record(const char* name, std::vector<QoTXrtArg> args) {
  if (g_recording) g_calls.push_back({name, std::move(args)});
}

}  // namespace

// What the chart keeps of the texts, labels and styles it is handed: its own copies, so
// that the caller may free or rebuild its arrays between two calls.
struct QoTXrtOwned {
  // The pointer vectors below point into the value vectors beside them, so texts, labels and
  // styles must not grow once their pointers are taken.
  std::vector<std::string> texts;
  std::vector<char*> textPtrs;
  std::vector<QoTXrtValueLabel> labels;
  std::vector<QoTXrtValueLabel*> labelPtrs;
  std::vector<QoTXrtSeriesStyle> styles;
  std::vector<QoTXrtSeriesStyle*> stylePtrs;
};

// One chart's whole state. The data sets and the window are only pointed to, so deleting the chart
// leaves both alone.
struct XrtChart {
  // An entry is never removed once set, so XrtHasProperty stays true for an id even after it is
  // given 0.
  std::unordered_map<int32_t, QoTXrtArg> props;
  std::unordered_map<int32_t, QoTXrtOwned> owned;
  // Indexed by id minus XRT_FONT_HEADER: header, footer, legend, axis.
  std::string fonts[4] = {"Helvetica,12", "Helvetica,10", "Helvetica,10", "Helvetica,10"};
  void* window = nullptr;
  std::vector<QoTXrtText> texts;
  QoWord nextText = 1;
  // For a key event the modifiers field holds the character, here 'r'.
  QoTXrtAction actions[3] = {{XRT_EVENT_BUTTON1, 0, XRT_ACTION_ZOOM, 0, nullptr},
                             {XRT_EVENT_BUTTON2, 0, XRT_ACTION_TRANSLATE, 0, nullptr},
                             {XRT_EVENT_KEY, 'r', XRT_ACTION_RESET, 0, nullptr}};
  QoTXrtLayout layout;
  int32_t repaints = 0;
  // The links point into this very object, so a copied chart would walk the original's actions.
  // Charts are therefore made on the heap and passed by pointer.
  XrtChart() {
    actions[0].next = &actions[1];
    actions[1].next = &actions[2];
  }
};

// Decides which field of QoTXrtArg carries a value: number for these ids, word for the others. A
// new double property has to be listed here, or the packing in XrtSetValues would cut 2.5 down to
// the word 2.
bool XrtIsDoubleProperty(int32_t id) {
  switch (id) {
    case XRT_X_TICK:
    case XRT_X_GRID:
    case XRT_Y_GRID:
    case XRT_X_MIN:
    case XRT_X_MAX:
    case XRT_Y_MIN:
    case XRT_Y_MAX:
    case XRT_Y2_MIN:
    case XRT_Y2_MAX:
      return true;
    default:
      return false;
  }
}

XrtChart* XrtCreate() {
  Record("XrtCreate", {});
  auto* c = new XrtChart;
  // a plot until told otherwise, on a white ground
  c->props[XRT_TYPE] = {XRT_TYPE, 2, 0};
  c->props[XRT_BACKGROUND] = {XRT_BACKGROUND, 0xffffff, 0};
  c->props[XRT_REPAINT] = {XRT_REPAINT, 1, 0};
  return c;
}

void XrtDestroy(XrtChart* chart) {
  Record("XrtDestroy", {});
  delete chart;
}

void XrtAttachWindow(XrtChart* chart, void* window) {
  if (!chart) return;
  Record("XrtAttachWindow", {{0, reinterpret_cast<QoWord>(window), 0}});
  chart->window = window;
}
void* XrtWindow(const XrtChart* chart) { return chart ? chart->window : nullptr; }

namespace {

enum Kind { kPlain, kText, kTexts, kLabels, kStyles };
// Tells which ids carry a pointer whose target must be copied, and in what shape. Data set ids
// fall to kPlain, so just their pointer is stored; a new text or list property needs a case here,
// or the chart would hold on to the caller's memory.
Kind KindOf(int32_t id) {
  switch (id) {
    case XRT_X_TITLE:
    case XRT_Y_TITLE:
    case XRT_Y2_TITLE:
      return kText;
    case XRT_LABELS1:
    case XRT_LABELS2:
    case XRT_HEADER:
    case XRT_FOOTER:
      return kTexts;
    case XRT_X_VALUE_LABELS:
    case XRT_Y_VALUE_LABELS:
    case XRT_Y2_VALUE_LABELS:
      return kLabels;
    case XRT_STYLES1:
    case XRT_STYLES2:
      return kStyles;
    default:
      return kPlain;
  }
}

// The word the chart holds for a value: the value itself, or its own copy of what it points to.
QoWord Keep(XrtChart* c, const QoTXrtArg& a) {
  const Kind kind = KindOf(a.id);
  if (kind == kPlain || a.word == 0) {
    // A null value drops the old copy; the property itself stays present with the word 0.
    if (kind != kPlain) c->owned.erase(a.id);
    return a.word;
  }
  // Built aside while the previous copy is still alive, so a caller may hand back the pointer it
  // got from XrtGetValues for the same id.
  QoTXrtOwned o;
  switch (kind) {
    case kText:
      o.texts.emplace_back(reinterpret_cast<const char*>(a.word));
      o.textPtrs.push_back(o.texts.back().data());
      break;
    case kTexts:
      for (char** p = reinterpret_cast<char**>(a.word); *p; ++p) o.texts.emplace_back(*p);
      // Pointers are taken in a second pass, because growing the vector moves the strings, and a
      // short string keeps its characters inside the object.
      for (std::string& t : o.texts) o.textPtrs.push_back(t.data());
      o.textPtrs.push_back(nullptr);
      break;
    case kLabels:
      for (QoTXrtValueLabel** p = reinterpret_cast<QoTXrtValueLabel**>(a.word); *p; ++p)
        o.texts.emplace_back((*p)->text ? (*p)->text : "");
      {
        // The texts are complete by now, so k can pair each label with its string and the pointer
        // stays good. A null text was stored as an empty string, which keeps the two lists in
        // step.
        size_t k = 0;
        for (QoTXrtValueLabel** p = reinterpret_cast<QoTXrtValueLabel**>(a.word); *p; ++p, ++k)
          o.labels.push_back({(*p)->value, o.texts[k].data()});
      }
      for (QoTXrtValueLabel& l : o.labels) o.labelPtrs.push_back(&l);
      o.labelPtrs.push_back(nullptr);
      break;
    case kStyles:
      for (QoTXrtSeriesStyle** p = reinterpret_cast<QoTXrtSeriesStyle**>(a.word); *p; ++p)
        o.styles.push_back(**p);
      for (QoTXrtSeriesStyle& st : o.styles) o.stylePtrs.push_back(&st);
      o.stylePtrs.push_back(nullptr);
      break;
    default:
      break;
  }
  // Moving hands over the vectors' buffers, so the pointers taken above still hold; a copy would
  // leave them aimed at the local object. This also frees the previous copy, which ends any
  // pointer given out for it earlier.
  QoTXrtOwned& kept = c->owned[a.id] = std::move(o);
  switch (kind) {
    case kText:
      return reinterpret_cast<QoWord>(kept.textPtrs[0]);
    case kTexts:
      return reinterpret_cast<QoWord>(kept.textPtrs.data());
    case kLabels:
      return reinterpret_cast<QoWord>(kept.labelPtrs.data());
    default:
      return reinterpret_cast<QoWord>(kept.stylePtrs.data());
  }
}

// While XRT_REPAINT is 0 nothing is counted or painted. Setting it back to 1 passes through here
// as well, so a batch of 0, three changes and 1 adds one repaint, not five.
void Changed(XrtChart* c) {
  if (XrtProperty(c, XRT_REPAINT, 1) == 0) return;  // held until the batch ends
  ++c->repaints;
  if (c->window && g_backend.repaint) g_backend.repaint(c->window);
}
}  // namespace

int32_t XrtSetValuesV(XrtChart* chart, const QoTXrtArg* args, int32_t n) {
  if (!chart || (n > 0 && !args)) return 0;
  // Taken before Keep runs, so recorded pointers are the caller's own and not the chart's copies.
  // Compare them as values; their targets may be gone later.
  Record("XrtSetValues", std::vector<QoTXrtArg>(args, args + n));
  // Arguments apply in order, so the last one wins when an id occurs twice. The single Changed
  // after the loop sees the final XRT_REPAINT.
  for (int32_t i = 0; i < n; ++i)
    chart->props[args[i].id] = {args[i].id, Keep(chart, args[i]), args[i].number};
  Changed(chart);
  return 1;
}

int32_t XrtGetValuesV(XrtChart* chart, const QoTXrtOut* outs, int32_t n) {
  if (!chart || (n > 0 && !outs)) return 0;
  std::vector<QoTXrtArg> rec;
  for (int32_t i = 0; i < n; ++i) {
    const QoTXrtOut& o = outs[i];
    if (!o.address) continue;
    if (XrtIsDoubleProperty(o.id)) {
      double v = XrtPropertyDouble(chart, o.id, 0.0);
      // A limit nobody set is answered with the one in effect. The six ids run without a gap from
      // XRT_X_MAX to XRT_Y2_MIN and the table follows their order: XRT_X_MIN is 0x716 - 0x713 = 3,
      // which is l.xmin.
      if (o.id >= XRT_X_MAX && o.id <= XRT_Y2_MIN && !XrtHasProperty(chart, o.id)) {
        const QoTXrtLimits l = XrtShownLimits(chart);
        const double by[] = {l.xmax, l.ymax, l.y2max, l.xmin, l.ymin, l.y2min};
        v = by[o.id - XRT_X_MAX];
      }
      *static_cast<double*>(o.address) = v;
      rec.push_back({o.id, 0, v});
      continue;
    }
    QoWord v = XrtProperty(chart, o.id, 0);
    // Without a set value, the size of the plot rectangle from the last layout answers.
    if (o.id == XRT_LAYOUT_WIDTH && !XrtHasProperty(chart, o.id)) v = chart->layout.plotWidth;
    if (o.id == XRT_LAYOUT_HEIGHT && !XrtHasProperty(chart, o.id)) v = chart->layout.plotHeight;
    // Size 4 narrows the value to 32 bits; with another size the address must have room for a
    // whole QoWord.
    if (o.size == 4)
      *static_cast<int32_t*>(o.address) = static_cast<int32_t>(v);
    else
      *static_cast<QoWord*>(o.address) = v;
    rec.push_back({o.id, v, 0});
  }
  Record("XrtGetValues", std::move(rec));
  return 1;
}

int32_t XrtSetPropString(XrtChart* chart, int32_t id, const char* text) {
  if (!chart || !text || id < XRT_FONT_HEADER || id > XRT_FONT_AXIS) return 0;
  Record("XrtSetPropString", {{id, 0, 0}});
  chart->fonts[id - XRT_FONT_HEADER] = text;
  Changed(chart);
  return 1;
}

int32_t XrtGetPropString(XrtChart* chart, int32_t id, char** text) {
  if (!chart || !text || id < XRT_FONT_HEADER || id > XRT_FONT_AXIS) return 0;
  const std::string& s = chart->fonts[id - XRT_FONT_HEADER];
  *text = new char[s.size() + 1];
  // The extra byte carries the closing null. The buffer comes from new[], so it has to go back
  // through XrtFreePropString.
  std::memcpy(*text, s.c_str(), s.size() + 1);
  return 1;
}
void XrtFreePropString(char* text) { delete[] text; }

QoTXrtAction* XrtGetActionList(XrtChart* chart) { return chart ? &chart->actions[0] : nullptr; }

// Rebinds an event and modifier pair already in the list. It adds no entry, so an unknown pair
// gives 0 and changes nothing.
int32_t XrtSetAction(XrtChart* chart, int32_t event, int32_t modifiers, int32_t action, int32_t) {
  if (!chart) return 0;
  Record("XrtSetAction", {{event, modifiers, static_cast<double>(action)}});
  for (QoTXrtAction* a = &chart->actions[0]; a; a = a->next)
    if (a->event == event && a->modifiers == modifiers) {
      a->action = action;
      return 1;
    }
  return 0;
}

// The fallback serves ids that were never set; a property set to 0 returns 0.
QoWord XrtProperty(const XrtChart* chart, int32_t id, QoWord fallback) {
  if (!chart) return fallback;
  auto it = chart->props.find(id);
  return it == chart->props.end() ? fallback : it->second.word;
}
double XrtPropertyDouble(const XrtChart* chart, int32_t id, double fallback) {
  if (!chart) return fallback;
  auto it = chart->props.find(id);
  return it == chart->props.end() ? fallback : it->second.number;
}
bool XrtHasProperty(const XrtChart* chart, int32_t id) {
  return chart && chart->props.count(id) > 0;
}
std::string XrtFontText(const XrtChart* chart, int32_t id) {
  if (!chart || id < XRT_FONT_HEADER || id > XRT_FONT_AXIS) return "";
  return chart->fonts[id - XRT_FONT_HEADER];
}
const std::vector<QoTXrtText>& XrtTexts(const XrtChart* chart) {
  // A reference is returned, so the empty list for a null chart has to outlive the call.
  static const std::vector<QoTXrtText> none;
  return chart ? chart->texts : none;
}
const QoTXrtLayout& XrtLayout(const XrtChart* chart) {
  static const QoTXrtLayout standard;
  return chart ? chart->layout : standard;
}
// Sets the rectangle XrtMap, XrtPick and XrtUnmap work with. It does not go through Changed, so a
// drawing can call it while painting without asking for another repaint.
void XrtSetLayout(XrtChart* chart, const QoTXrtLayout& layout) {
  if (chart) chart->layout = layout;
}
int32_t XrtRepaints(const XrtChart* chart) { return chart ? chart->repaints : 0; }

namespace {

// Any number other than 2 means data set 1. The caller's structure is read anew each time, so it
// must stay alive as long as the property points to it.
const QoTXrtDataSet* Set(const XrtChart* c, int32_t n) {
  return reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(c, n == 2 ? XRT_DATA2 : XRT_DATA1, 0));
}

// The extents of a data set's values that are not gaps; false when it has none.
bool Extents(const QoTXrtDataSet* d, double& xmin, double& xmax, double& ymin, double& ymax) {
  bool any = false;
  for (int32_t s = 0; d && d->series && s < d->count; ++s) {
    const QoTXrtSeries& se = d->series[s];
    for (int32_t i = 0; i < se.count && se.x && se.y; ++i) {
      // A gap is skipped whole: its x does not stretch the x range either. The comparison is
      // exact, so a gap must hold the very value of hole.
      if (se.y[i] == d->hole) continue;
      if (!any) {
        xmin = xmax = se.x[i];
        ymin = ymax = se.y[i];
        any = true;
        continue;
      }
      xmin = std::min(xmin, se.x[i]);
      xmax = std::max(xmax, se.x[i]);
      ymin = std::min(ymin, se.y[i]);
      ymax = std::max(ymax, se.y[i]);
    }
  }
  // With no point found the four outputs are untouched, which lets the caller's defaults stand.
  return any;
}

double Value(const XrtChart* c, int32_t id, double data) {
  return XrtHasProperty(c, id) ? XrtPropertyDouble(c, id, data) : data;
}

}  // namespace

// Both data sets share the x axis, while the second set's y values feed the y2 limits alone.
// Without data or properties each axis runs from 0 to 1.
QoTXrtLimits XrtShownLimits(const XrtChart* c) {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1, a = 0, b = 0, y20 = 0, y21 = 1;
  // the data's extents are a pass over every point: skipped when the limits all stand set
  bool all = true;
  for (int32_t id : {XRT_X_MIN, XRT_X_MAX, XRT_Y_MIN, XRT_Y_MAX, XRT_Y2_MIN, XRT_Y2_MAX})
    all = all && XrtHasProperty(c, id);
  if (!all) Extents(Set(c, 1), x0, x1, y0, y1);
  if (!all && Extents(Set(c, 2), a, b, y20, y21)) {
    // When set 1 has no series, x0 and x1 are still the defaults and must not be merged. Set 2
    // running from 100 to 200 then shows 100 to 200 rather than 0 to 200.
    if (!Set(c, 1) || !Set(c, 1)->count) {
      x0 = a;
      x1 = b;
    } else {
      x0 = std::min(x0, a);
      x1 = std::max(x1, b);
    }
  }
  QoTXrtLimits l{Value(c, XRT_X_MIN, x0), Value(c, XRT_X_MAX, x1),   Value(c, XRT_Y_MIN, y0),
                 Value(c, XRT_Y_MAX, y1), Value(c, XRT_Y2_MIN, y20), Value(c, XRT_Y2_MAX, y21)};
  // Fraction divides by hi - lo, so an empty or reversed range becomes one of width 1: 5 to 5
  // turns into 4.5 to 5.5, and 10 to 3 into 9.5 to 10.5.
  auto widen = [](double& lo, double& hi) {
    if (!(hi > lo)) {
      lo -= 0.5;
      hi = lo + 1.0;
    }
  };
  widen(l.xmin, l.xmax);
  widen(l.ymin, l.ymax);
  widen(l.y2min, l.y2max);
  return l;
}

namespace {

bool LogAxis(const XrtChart* c, int32_t set) {
  return XrtProperty(c, set == 2 ? XRT_Y2_LOG : XRT_Y_LOG, 0) != 0;
}

// The fraction of the way from lo to hi, in log space on a log axis.
double Fraction(double v, double lo, double hi, bool log) {
  if (log && lo > 0 && hi > 0 && v > 0)
    return (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
  return (v - lo) / (hi - lo);
}
// The inverse of Fraction: a third of the way from 1 to 1000 on a log axis gives back 10.
double FromFraction(double f, double lo, double hi, bool log) {
  if (log && lo > 0 && hi > 0)
    return std::pow(10.0, std::log10(lo) + f * (std::log10(hi) - std::log10(lo)));
  return lo + f * (hi - lo);
}

}  // namespace

namespace {

// Data to pixel against limits worked out once, so a pass over the points costs one pass.
struct Unmapper {
  const QoTXrtLayout& L;
  double xmin, xmax, lo, hi;
  // Must stay declared after lo and hi: members are initialised in declaration order, and this
  // one's initialiser reads both.
  bool log;
  double logLo = 0, logSpan = 0;  // the same logarithms Fraction takes, taken once
  Unmapper(const XrtChart* c, const QoTXrtLimits& l, int32_t set)
      : L(c->layout),
        xmin(l.xmin),
        xmax(l.xmax),
        lo(set == 2 ? l.y2min : l.ymin),
        hi(set == 2 ? l.y2max : l.ymax),
        log(LogAxis(c, set) && lo > 0 && hi > 0) {
    if (log) {
      logLo = std::log10(lo);
      logSpan = std::log10(hi) - std::log10(lo);
    }
  }
  double Px(double x) const { return L.left + Fraction(x, xmin, xmax, false) * L.plotWidth; }
  // Pixel rows grow downwards, so the fraction is taken off the bottom edge. In the default layout
  // 0 lands on 430, 0.25 on 330 and 1 on 30.
  double Py(double y) const {
    const double f = log && y > 0 ? (std::log10(y) - logLo) / logSpan : Fraction(y, lo, hi, false);
    return L.top + L.plotHeight - f * L.plotHeight;
  }
};

}  // namespace

// Either output may be null. Nothing is clipped, so a point beyond the limits gets a pixel outside
// the plot.
bool XrtUnmap(const XrtChart* c, int32_t set, double x, double y, double* px, double* py) {
  if (!c) return false;
  const Unmapper u(c, XrtShownLimits(c), set);
  if (px) *px = u.Px(x);
  if (py) *py = u.Py(y);
  return true;
}

int32_t XrtMap(XrtChart* c, int32_t set, int32_t x, int32_t y, QoTXrtMapResult* result) {
  if (!c || !result) return XRT_REGION_OUTSIDE;
  const QoTXrtLayout& L = c->layout;
  const QoTXrtLimits l = XrtShownLimits(c);
  const double lo = set == 2 ? l.y2min : l.ymin, hi = set == 2 ? l.y2max : l.ymax;
  // In the default layout x = 320 gives (320 - 60) / 520 = 0.5, the middle of the x range, and y =
  // 130 gives (430 - 130) / 400 = 0.75. A plot without width or height yields 0, the low limit.
  const double fx = L.plotWidth > 0 ? double(x - L.left) / L.plotWidth : 0;
  const double fy = L.plotHeight > 0 ? double(L.top + L.plotHeight - y) / L.plotHeight : 0;
  result->x = FromFraction(fx, l.xmin, l.xmax, false);
  result->y = FromFraction(fy, lo, hi, LogAxis(c, set));
  // The result is filled in either way, extrapolated for a pixel outside. All four edges count as
  // inside.
  const bool inside =
      x >= L.left && x <= L.left + L.plotWidth && y >= L.top && y <= L.top + L.plotHeight;
  return inside ? XRT_REGION_IN_PLOT : XRT_REGION_OUTSIDE;
}

int32_t XrtPick(XrtChart* c, int32_t sets, int32_t x, int32_t y, QoTXrtPickResult* result,
                int32_t) {
  if (!c || !result) return XRT_REGION_OUTSIDE;
  *result = {1, 0, -1, 0};
  double best = std::numeric_limits<double>::infinity(), bestSquare = best;
  const QoTXrtLimits limits = XrtShownLimits(c);
  for (int32_t n = 1; n <= 2; ++n) {
    // The set numbers double as bits, so 3 searches both sets.
    if (!(sets & n)) continue;
    const QoTXrtDataSet* d = Set(c, n);
    const Unmapper u(c, limits, n);
    for (int32_t s = 0; d && d->series && s < d->count; ++s) {
      const QoTXrtSeries& se = d->series[s];
      for (int32_t i = 0; i < se.count && se.x && se.y; ++i) {
        if (se.y[i] == d->hole) continue;
        const double dx = u.Px(se.x[i]) - x, dy = u.Py(se.y[i]) - y;
        // the square tells a point plainly farther without the dearer hypot; the margin
        // covers both roundings, so the choice stays the hypot's
        if (dx * dx + dy * dy > bestSquare) continue;
        const double dist = std::hypot(dx, dy);
        // A tie keeps the earlier find: data set 1 before 2, then the lower series, then the lower
        // point. The stored distance drops its fraction, so 4.9 pixels reads as 4.
        if (dist < best) {
          best = dist;
          bestSquare = dist * dist * (1 + 1e-9);
          *result = {n, s, i, static_cast<int32_t>(dist)};
        }
      }
    }
  }
  const QoTXrtLayout& L = c->layout;
  const bool inside =
      x >= L.left && x <= L.left + L.plotWidth && y >= L.top && y <= L.top + L.plotHeight;
  // The region tells where the mouse pixel lies, not whether a point was found; that shows in
  // point, which stays -1 when there was none.
  return inside ? XRT_REGION_IN_PLOT : XRT_REGION_OUTSIDE;
}

QoWord XrtTextCreate(XrtChart* c, const QoTXrtTextDesc* desc) {
  if (!c || !desc) return 0;
  QoTXrtText t;
  // Handles count up from 1 and are not reused, which leaves 0 free to report failure.
  t.handle = c->nextText++;
  t.desc = *desc;
  for (char** p = desc->texts; p && *p; ++p) t.lines.emplace_back(*p);
  t.desc.texts = nullptr;  // the caller keeps its texts
  Record("XrtTextCreate", {{desc->dataSet, desc->series, static_cast<double>(desc->point)}});
  c->texts.push_back(std::move(t));
  Changed(c);
  return c->texts.back().handle;
}

void XrtTextDestroy(XrtChart* c, QoWord handle) {
  if (!c) return;
  Record("XrtTextDestroy", {{0, handle, 0}});
  c->texts.erase(std::remove_if(c->texts.begin(), c->texts.end(),
                                [&](const QoTXrtText& t) { return t.handle == handle; }),
                 c->texts.end());
}

int32_t XrtDrawToDC(XrtChart* c, void* painter, int32_t, int32_t, int32_t x, int32_t y,
                    int32_t width, int32_t) {
  // A refused call returns before Record, so it leaves no trace in the recording.
  if (!c || !painter || width <= 0 || !g_backend.drawToDC) return 0;
  Record("XrtDrawToDC", {{0, x, static_cast<double>(width)}});
  return g_backend.drawToDC(c, painter, x, y, width);
}

int32_t XrtDrawToFile(XrtChart* c, const char* path, int32_t format) {
  if (!c || !path || !*path) return 0;
  Record("XrtDrawToFile", {{format, 0, 0}});
  return g_backend.drawToFile ? g_backend.drawToFile(c, path, format) : 0;
}

int32_t XrtPrintPage(XrtChart* c, const char* path, double w, double h, int32_t dpi) {
  // Writing !(w > 0) instead of w <= 0 turns away NaN as well.
  if (!c || !path || !*path || !(w > 0) || !(h > 0) || dpi <= 0 || !g_backend.printPage) return 0;
  return g_backend.printPage(c, path, w, h, dpi);
}

// The table is copied, so the caller's structure may go away afterwards. Null clears every entry:
// draws then return 0 and repaints are merely counted.
void XrtSetBackend(const QoTXrtBackend* backend) {
  g_backend = backend ? *backend : QoTXrtBackend{};
}

// Stopping discards what was recorded, so read XrtRecorded before switching off. Switching on
// again while recording keeps the earlier calls.
void XrtRecord(bool on) {
  g_recording = on;
  if (!on) g_calls.clear();
}
const std::vector<QoTXrtCall>& XrtRecorded() { return g_calls; }
void XrtRecordClear() { g_calls.clear(); }
