// The chart record from a graph style's fetched data, and handing it to the chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "pages/reports/QoUiRpGraph.h"
#include "pages/reports/QoUiRpReport.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoReportOps.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// Source of the time in a graph header. While it is null, HeaderLine falls back to std::time, so
// the header carries the current time.
std::time_t (*g_clock)() = nullptr;

// The copy is made with new[] and includes the terminator, because FreeText, FreeStrings and
// FreeLabels release such texts with delete[]. The caller owns it.
char* Dup(const std::string& s) {
  char* d = new char[s.size() + 1];
  std::memcpy(d, s.c_str(), s.size() + 1);
  return d;
}
void FreeText(char*& t) {
  delete[] t;
  t = nullptr;
}
// The array carries no count: the walk ends at the null entry that NullTerminated puts last. A
// null array is accepted, and the pointer is nulled so that a second call does nothing.
void FreeStrings(char**& a) {
  for (char** p = a; p && *p; ++p) delete[] * p;
  delete[] a;
  a = nullptr;
}
// An entry owns its text, so the text goes before the entry and the entries go before the array.
void FreeLabels(QoTXrtValueLabel**& a) {
  for (QoTXrtValueLabel** p = a; p && *p; ++p) {
    delete[](*p)->text;
    delete *p;
  }
  delete[] a;
  a = nullptr;
}
void FreeStyles(QoTXrtSeriesStyle**& a) {
  for (QoTXrtSeriesStyle** p = a; p && *p; ++p) delete *p;
  delete[] a;
  a = nullptr;
}
// A data set is walked by its count, unlike the null-terminated arrays above, so count must match
// the series that were allocated.
void FreeGiven(QoTXrtDataSet*& d) {
  if (d) {
    for (int32_t s = 0; s < d->count; ++s) {
      delete[] d->series[s].x;
      delete[] d->series[s].y;
    }
    delete[] d->series;
    delete d;
  }
  d = nullptr;
}
// Deep copy of a set in the form the chart takes. The chart reads the copy while the next build
// replaces or moves the set's own vectors, so the two must not share storage. FreeGiven releases
// it.
QoTXrtDataSet* Given(const QoTUiRpSet* set) {
  auto* d = new QoTXrtDataSet{2, 0, XRT_HOLE, static_cast<int32_t>(set->Count()), nullptr};
  // At least one entry is allocated, here and for the x and y arrays below, so an empty set or
  // series still gives a pointer that is not null.
  d->series = new QoTXrtSeries[set->Count() ? set->Count() : 1];
  for (size_t s = 0; s < set->Count(); ++s) {
    // Where x and y differ in length the shorter one counts, so 5 x values with 4 y values give 4
    // points.
    const size_t n = std::min(set->x[s].size(), set->y[s].size());
    d->series[s] = {static_cast<int32_t>(n), new double[n ? n : 1], new double[n ? n : 1]};
    std::copy(set->x[s].begin(), set->x[s].begin() + static_cast<std::ptrdiff_t>(n),
              d->series[s].x);
    std::copy(set->y[s].begin(), set->y[s].begin() + static_cast<std::ptrdiff_t>(n),
              d->series[s].y);
  }
  return d;
}

// The index here starts at 0, while LineOf and ElemOf count from 1 and Block again from 0. Sec
// checks no bounds, so callers stay below the list's count.
QoTRptSection* Sec(QoTList* l, int32_t i) { return static_cast<QoTRptSection*>(l->entries[i]); }
// Answers null for a missing section, a missing list or a number out of range, which lets calls be
// nested as in ElemOf(LineOf(s, 2), 1) with one test at the end.
QoTRptLine* LineOf(QoTRptSection* s, int32_t n) {
  return s && s->Lines && n >= 1 && n <= s->Lines->count
             ? static_cast<QoTRptLine*>(s->Lines->entries[n - 1])
             : nullptr;
}
QoTRptElement* ElemOf(QoTRptLine* l, int32_t k) {
  return l && l->Elements && k >= 1 && k <= l->Elements->count
             ? static_cast<QoTRptElement*>(l->Elements->entries[k - 1])
             : nullptr;
}
int32_t Blocks(const QoTRptElement* el) { return el && el->Data ? el->Data->count : 0; }
QoTRptElemData* Block(const QoTRptElement* el, int32_t b) {
  return el && el->Data && b >= 0 && b < el->Data->count
             ? static_cast<QoTRptElemData*>(el->Data->entries[b])
             : nullptr;
}
// The value as the user sees it: the converted one when the block has been converted, else the raw
// one, and 0 without either. The index is not checked against the block's count.
double Shown(const QoTRptElemData* d, int32_t j) {
  if (d->converted) return d->converted[j];
  return d->values ? static_cast<const double*>(d->values)[j] : 0.0;
}
// The raw value, before any unit conversion. The polar graphs take their angle from here because
// cos and sin need radians.
double Internal(const QoTRptElemData* d, int32_t j) {
  return d->values ? static_cast<const double*>(d->values)[j] : 0.0;
}

std::string PathOf(QoWord objData) { return QoUiRpObjectPath(objData); }

// The x element: element 1 of line 1 (of line 2 for Interval graphs) of the section.
QoTRptElement* XElement(QoTRptSection* s, int32_t styleType) {
  return ElemOf(LineOf(s, styleType == QO_UI_RP_INTERVAL ? 2 : 1), 1);
}

// One series per element of line 2 and data block of the section's x element, in the order
// of the sections, elements and blocks: f(element, x block, element's block).
template <class F>
void EachSeries(const std::vector<QoTRptSection*>& list, int32_t type, F f) {
  for (QoTRptSection* sec : list) {
    QoTRptElement* xe = XElement(sec, type);
    QoTRptLine* l2 = LineOf(sec, 2);
    for (int32_t k = 1; k <= l2->Elements->count; ++k) {
      const QoTRptElement* el = ElemOf(l2, k);
      // An x element without data still yields one call per element, with a null x block, so an
      // element without data keeps its series, style and label.
      for (int32_t b = 0; b < std::max(1, Blocks(xe)); ++b) f(el, Block(xe, b), Block(el, b));
    }
  }
}

// The unit set in force for the object, or null when the path is empty or the message fails.
// Abbrev then has no set to fall back on and answers an empty text.
QoTList* CurrentUnits(const std::string& path) {
  QoErr e = 0;
  auto* u = path.empty() ? nullptr
                         : reinterpret_cast<QoTList*>(
                               ExecFirst(path.c_str(), QO_UPLOCAL, "ReportCurrUnits", 0, e));
  return e ? nullptr : u;
}
// The element's own unit set goes before the current one. A failed lookup gives an empty text, and
// the titles and labels then leave out the brackets.
std::string Abbrev(const QoTRptElement* el, QoTList* current) {
  QoTList* set = el->Units ? el->Units : current;
  if (!set) return "";
  QoErr e = 0;
  QoTUtUnitSetEntry* u = QoUtUnitsSetFindEntry(el->UnitType, set, e);
  if (!u || e) return "";
  const char* a = QoUtUnitsGetAbbrev(u, e);
  return a && !e ? a : "";
}

// An element's colour index as RGB 0x00bbggrr.
int32_t ColorOf(const char* const* names, int32_t index) {
  // The name table has no count and ends at a null entry. With 3 names the indexes 0 to 2 are
  // valid; others, or a null table, give 0, which is black.
  int32_t n = 0;
  while (names && names[n]) ++n;
  if (index < 0 || index >= n) return 0;
  float rgb[3];
  QoGxNamedColorRGB(names[index], rgb);
  // Red goes into the lowest byte: 255, 128, 0 becomes 0x0080ff.
  return static_cast<int32_t>(rgb[0]) | (static_cast<int32_t>(rgb[1]) << 8) |
         (static_cast<int32_t>(rgb[2]) << 16);
}
int32_t Named(const char* name) {
  float rgb[3] = {0, 0, 0};
  QoGxNamedColorRGB(name, rgb);
  if (std::strcmp(name, "Black") == 0 && rgb[0] == 255 && rgb[1] == 255)
    return 0;  // no colour file read
  if (std::strcmp(name, "LightGray") == 0 && rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255)
    return 0xd3d3d3;
  return static_cast<int32_t>(rgb[0]) | (static_cast<int32_t>(rgb[1]) << 8) |
         (static_cast<int32_t>(rgb[2]) << 16);
}
// The style is allocated here and passes to the array that styleAndLabel builds, where FreeStyles
// deletes it.
QoTXrtSeriesStyle* StyleOfElement(const QoTRptElement* el, const char* const* names) {
  return new QoTXrtSeriesStyle{el->LineStyle,
                               2,
                               ColorOf(names, el->LineColor),
                               el->LineWidth,
                               el->PointStyle,
                               ColorOf(names, el->PointColor),
                               el->PointSize,
                               0,
                               0};
}

// One series of the build with what styles and labels it from.
struct Made {
  // Null for the time marker and the grid lines, which have no element behind them; special must
  // be tested before this is used.
  const QoTRptElement* element;
  // Borrowed from the element's data list, and null when the element has no such block.
  const QoTRptElemData* block;
  int32_t special;  // 1 time marker, 2 polar grid
};

// Allocates one slot more than the vector holds and ends it with null, the form the Free functions
// walk. The entries are not copied, so the array takes them over from the vector. An empty vector
// gives an array with just the null.
template <class T>
T** NullTerminated(const std::vector<T*>& v) {
  T** a = new T*[v.size() + 1];
  std::copy(v.begin(), v.end(), a);
  a[v.size()] = nullptr;
  return a;
}

// Lowest and highest y over all series, with holes left out: 5, hole, 3 gives 3 to 5. When there
// is no value at all it answers false and leaves lo and hi as they were.
bool ValueOf(const QoTUiRpSet& s, double hole, double& lo, double& hi) {
  bool any = false;
  for (size_t k = 0; k < s.Count(); ++k)
    for (double v : s.y[k]) {
      if (v == hole) continue;
      if (!any) lo = hi = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      any = true;
    }
  return any;
}

// The table that the elements' colour indexes refer to. On an empty path or an error it is null,
// and ColorOf then answers 0 for every index.
const char* const* ColorNames(const std::string& path) {
  QoErr e = 0;
  auto* n = path.empty() ? nullptr
                         : reinterpret_cast<const char* const*>(
                               ExecFirst(path.c_str(), QO_UPLOCAL, "ColorNames", 0, e));
  return e ? nullptr : n;
}

// Class and instance name joined by a hyphen, as in "Satellite-Sat1". The class name is copied
// before the second lookup runs. A lookup that fails leaves its part empty, but the hyphen stays.
std::string ObjectText(const std::string& p) {
  QoErr e = 0;
  const char* cls = QoUtGetClassName(p.c_str(), e);
  const std::string c = cls && !e ? cls : "";
  e = 0;
  const char* name = QoUtGetInstName(p.c_str(), e);
  return c + "-" + (name && !e ? name : "");
}

// Builds up to three parts: the objects, then the title after a colon, then the date after a dash.
// An empty result means that the chart gets no header.
std::string HeaderLine(QoTUiRpGraphData* rec, const std::string& path) {
  QoTRptStyle* st = rec->style;
  // A strip chart has no date in its header, whatever the style says.
  const bool date = st->Date && !rec->dynamic;
  if (!st->ShowName && !(st->Title && *st->Title) && !date) return "";
  std::string text;
  text.reserve(1024);
  if (st->ShowName) {
    std::vector<std::string> objects;
    for (int32_t s = 0; st->Sections && s < st->Sections->count; ++s) {
      QoTRptSection* sec = Sec(st->Sections, s);
      for (int32_t l = 0; sec->Lines && l < sec->Lines->count; ++l) {
        auto* line = static_cast<QoTRptLine*>(sec->Lines->entries[l]);
        for (int32_t k = 0; line->Elements && k < line->Elements->count; ++k) {
          const std::string p =
              PathOf(static_cast<QoTRptElement*>(line->Elements->entries[k])->Object);
          // Each object is named once, in the order in which the elements first mention it, even
          // when many elements draw on it.
          if (!p.empty() && std::find(objects.begin(), objects.end(), p) == objects.end())
            objects.push_back(p);
        }
      }
    }
    // Without an object on any element, the graph's own object stands in, so objects[0] below
    // exists.
    if (objects.empty()) objects.push_back(path);
    // an access is named by its two ends in the order it shows them, as its reports are
    text = QoRptAccessNameLine(path.c_str(), objects);
    if (text.empty()) {
      // the class names are copied: the lookup answers in one buffer of its own
      bool mixed = false;
      auto classOf = [](const std::string& o) {
        QoErr ce = 0;
        const char* c = QoUtGetClassName(o.c_str(), ce);
        return std::string(c && !ce ? c : "");
      };
      const std::string firstClass = classOf(objects[0]);
      for (const std::string& o : objects)
        if (classOf(o) != firstClass) mixed = true;
      // Objects of different classes are not listed one by one: the root object's name replaces
      // them. If the root cannot be had, the full list stays.
      if (mixed) {
        QoErr e = 0;
        if (auto* root =
                reinterpret_cast<char*>(ExecFirst(path.c_str(), QO_UPLOCAL, "RootPath", 0, e))) {
          objects = {root};
          // The answered path belongs to this caller and is freed after objects has taken its own
          // copy.
          QoMMemFree(root, e);
        }
      }
      for (size_t i = 0; i < objects.size(); ++i) text += (i ? ", " : "") + ObjectText(objects[i]);
    }
  }
  if (st->Title && *st->Title) {
    if (!text.empty()) text += ":  ";
    text += st->Title;
  }
  if (date) {
    if (!text.empty()) text += " - ";
    text += QoUiRpHeaderDate(g_clock ? g_clock() : std::time(nullptr));
  }
  return text;
}

// How a strip chart's cycle left its view.
enum StripView { kStripKept, kStripWhole, kStripSliding };

// The strip chart's marker and the samples of one cycle.
StripView StripCycle(QoTUiRpGraphData* rec, QoTUiRpChart* c, const std::vector<Made>& made1,
                     const std::vector<Made>& made2, QoTUiRpSet& s1, QoTUiRpSet& s2, double t,
                     double x) {
  QoTRptStyle* st = rec->style;
  // A time jump makes the history useless: the start time is set anew here, and walk then cuts
  // each series down to the current sample.
  const int32_t jump = QoDbExtAnimTimeJump();
  if (!c->started || jump) {
    c->stripStart = t;
    c->started = 1;
  }
  QoTUiRpZoom& full = c->zoom[0];
  // The left edge is the start time, or the cycle time when the animation has run back before the
  // start.
  full.xmin = t <= c->stripStart ? t : c->stripStart;
  // With a start of 0 and a span of 600, t = 200 shows 0 to 600. At t = 700 the full view is 0 to
  // 700 and the window shows 100 to 700.
  const double span = st->ViewableDuration > 0 ? st->ViewableDuration : 600.0;
  bool slide = false, whole = false;
  if (t - full.xmin < span) {
    full.xmax = full.xmin + span;
    if (c->zoom.size() > 1) {
      // The time fits into the full view again, so the sliding window is dropped. The caller is
      // told, because the limits must then be set back to the full view.
      c->zoom.pop_back();
      whole = true;
    }
  } else {
    full.xmax = t;
    slide = true;
  }
  const double last = c->shown->empty() ? -1e300 : c->shown->back();
  int32_t gained = 0, lost = 0, replaced = 0;
  auto walk = [&](QoTUiRpSet& s, const std::vector<Made>& made, bool isFirstSet) {
    for (size_t k = 0; k < made.size() && k < s.Count(); ++k) {
      // The marker has no samples of its own; its two points are set at the end of the cycle.
      if (made[k].special) continue;
      const QoTRptElemData* d = made[k].block;
      // An element without data in this cycle gets a hole, which keeps its series as long as the
      // others.
      const double y = d && d->count > 0 ? Shown(d, 0) : XRT_HOLE;
      auto& xs = s.x[k];
      auto& ys = s.y[k];
      // One series speaks for all when shown is updated, so a time enters the list once per cycle
      // and not once per series. With two data series and the marker, made has 3 entries and k = 1
      // is the tracked one.
      const bool tracked = isFirstSet && k + 2 == made.size();  // the series before the marker
      if (xs.empty()) {
        xs.push_back(x);
        ys.push_back(y);
        if (tracked) gained = 1;
        continue;
      }
      if (jump) {
        xs.assign(1, x);
        ys.assign(1, y);
        if (tracked) replaced = 1;
        continue;
      }
      // When t equals the last time neither branch runs, so a paused animation adds no second
      // sample for the same time.
      if (t > last) {
        xs.push_back(x);
        ys.push_back(y);
        if (tracked) gained = 1;
      } else if (t < last) {
        // back in time: the later points go
        size_t n = c->shown->size();
        // With times 10, 20, 30 and t = 15, the samples of 30 and 20 go and 15 is appended,
        // leaving 10, 15. The loop keeps one sample, which the test below then judges.
        while (xs.size() > 1 && n > 0 && (*c->shown)[n - 1] > t) {
          xs.pop_back();
          ys.pop_back();
          --n;
          if (tracked) ++lost;
        }
        // The last sample left is also later than t, so it is overwritten instead of being
        // followed by an earlier one: times 10, 20, 30 with t = 5 end as 5 alone.
        if (xs.size() == 1 && n > 0 && (*c->shown)[n - 1] > t) {
          xs[0] = x;
          ys[0] = y;
          if (tracked) replaced = 1;
        } else {
          xs.push_back(x);
          ys.push_back(y);
          if (tracked) gained = 1;
        }
      }
      if (y != XRT_HOLE) {
        // the y range only widens
        double& lo = isFirstSet ? full.ymin : full.y2min;
        double& hi = isFirstSet ? full.ymax : full.y2max;
        // The range 0 to 1 with no times recorded stands for "no value yet". The first value takes
        // its place; otherwise 0 and 1 would stay inside the range for good.
        if (lo == 0 && hi == 1 && c->shown->empty()) lo = hi = y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
    }
  };
  walk(s1, made1, true);
  walk(s2, made2, false);
  // Shown must stay parallel to the samples of the series, because the next step back in time
  // reads it with the same index. That is why the changes are applied here, after both sets have
  // been walked.
  if (replaced) {
    c->shown->assign(1, t);
  } else {
    // Later times are dropped before the new one is appended; the other way round, the new time
    // would be the first to go.
    for (int32_t i = 0; i < lost && !c->shown->empty(); ++i) c->shown->pop_back();
    if (gained) c->shown->push_back(t);
  }
  if (slide) {
    // The reference full points into this vector, so the push must not reallocate it. StripCycle
    // relies on the room that the build reserved beforehand.
    if (c->zoom.size() < 2) c->zoom.push_back(full);
    QoTUiRpZoom& win = c->zoom[1];
    win = full;
    // The mark saves the window from the next build, which removes the trailing views that do not
    // have it.
    win.keep = 1;
    win.done = 1;
    win.xmin = t - span;
  }
  // the marker: a black upright line at the cycle time
  if (!s1.x.empty()) {
    // The marker is the last series of the first set, and two points with the same x make the
    // upright line. It is set after the walk, so it spans the y range as widened in this cycle.
    s1.x.back() = {t, t};
    s1.y.back() = {full.ymin, full.ymax};
  }
  return slide ? kStripSliding : whole ? kStripWhole : kStripKept;
}

}  // namespace

// Passing null brings back the system time.
void QoUiRpSetClock(std::time_t (*clock)()) { g_clock = clock; }

// Local time as day, month name, year and time of day. A day below 10 is padded with a blank, not
// a zero, so the text keeps its width.
std::string QoUiRpHeaderDate(std::time_t when) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[32];
  // The month counts from 0 and the year from 1900 in std::tm, hence the direct table index and
  // the added 1900.
  std::snprintf(buf, sizeof buf, "%2d %s %04d %02d:%02d:%02d", tm.tm_mday, kMonths[tm.tm_mon % 12],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Releases what the chart record holds, but not the record itself. Without full, the sets, header,
// titles and x labels go, while the data copies, styles, series labels and y labels stay. Pointers
// are nulled, so the call can be repeated and the record filled again.
void QoUiRpChartFree(QoTUiRpChart* c, int32_t full) {
  if (!c) return;
  delete c->set1;
  c->set1 = nullptr;
  delete c->set2;
  c->set2 = nullptr;
  FreeStrings(c->header);
  FreeText(c->xTitle);
  FreeText(c->yTitle);
  FreeText(c->y2Title);
  FreeLabels(c->xLabels);
  if (!full) return;
  FreeGiven(c->given1);
  FreeGiven(c->given2);
  FreeStyles(c->styles1);
  FreeStyles(c->styles2);
  FreeStrings(c->labels1);
  FreeStrings(c->labels2);
  FreeLabels(c->yLabels);
  FreeLabels(c->y2Labels);
}

// Makes or renews the chart record from the fetched data. The first call creates it and later
// calls reuse it, keeping the zoom views marked to be kept and a strip chart's history. The steps
// depend on their order: the series give the extents, and the extents give ticks, grids and
// limits. The record stays with rec; null is answered just when there is no style.
QoTUiRpChart* QoUiRpBuildChart(QoTUiRpGraphData* rec) {
  if (!rec || !rec->style) return nullptr;
  QoTRptStyle* st = rec->style;
  const std::string path = PathOf(rec->objData);
  const int32_t type = st->StyleType;
  QoErr e = 0;
  // 1-2: the sections that have something on their line 2, by axis
  rec->noData = rec->dynamic ? 0 : 1;
  std::vector<QoTRptSection*> ys, y2s;
  for (int32_t s = st->Sections ? st->Sections->count : 0; s >= 1; --s) {
    QoTRptSection* sec = Sec(st->Sections, s - 1);
    QoTRptLine* l2 = LineOf(sec, 2);
    if (!l2 || !l2->Elements || l2->Elements->count == 0) {
      QoUtListDeleteNthEntry(s, st->Sections, e);
      continue;
    }
  }
  for (int32_t s = 0; st->Sections && s < st->Sections->count; ++s) {
    QoTRptSection* sec = Sec(st->Sections, s);
    QoTRptLine* l2 = LineOf(sec, 2);
    // One block with a sample is enough to clear the flag, and the search then stops. A strip
    // chart starts with the flag cleared, as its data comes cycle by cycle.
    if (rec->noData)
      for (int32_t k = 1; k <= l2->Elements->count && rec->noData; ++k) {
        const QoTRptElement* el = ElemOf(l2, k);
        for (int32_t b = 0; b < Blocks(el); ++b)
          if (Block(el, b)->count > 0) rec->noData = 0;
      }
    // The section's name decides its axis. A section with another name is put on neither.
    if (sec->Name && std::strcmp(sec->Name, "Section 1") == 0)
      ys.push_back(sec);
    else if (sec->Name && std::strcmp(sec->Name, "Section 2") == 0)
      y2s.push_back(sec);
  }
  // With sections for the second axis alone, they move to the first, so a second set is built just
  // when both axes are in use.
  if (ys.empty() && !y2s.empty()) std::swap(ys, y2s);
  // 4: nothing to graph
  if (rec->noData && !QoUiRpRemoteDisplay()) {
    QoErr ie = 0;
    // While a command is in progress for the object no message box is opened, and noDataSaid stays
    // 0 to record that the user was not told.
    const QoWord busy =
        path.empty() ? 0 : ExecFirst(path.c_str(), QO_UPLOCAL, "IPCCmdInProgress", 0, ie);
    if (!busy) QoUiWndInfo({"No graphable data", "is available."});
    rec->noDataSaid = busy ? 0 : 1;
  } else {
    rec->noDataSaid = 0;
  }
  // 5: first build
  QoTUiRpChart* c = rec->chart;
  const bool first = !c;
  if (first) {
    c = rec->chart = new QoTUiRpChart;
    // These settings are taken from the style on the first build only, so a later build keeps the
    // values the record has by then.
    c->yLog = st->YLog10;
    c->y2Log = st->Y2Log10;
    c->rotation = st->AnnotationRotation;
    c->legend = 1;
    if (rec->dynamic)
      c->shown = new std::vector<double>;
    else if (st->PointLabelFrequency)
      c->pointFrequency = *st->PointLabelFrequency;
  }
  // The old sets are kept until the series are built, because a strip chart moves its history out
  // of them. They are deleted after that step.
  QoTUiRpSet* previous1 = c->set1;
  QoTUiRpSet* previous2 = c->set2;
  c->set1 = new QoTUiRpSet;
  c->set2 = y2s.empty() ? nullptr : new QoTUiRpSet;
  // 6: header
  FreeStrings(c->header);
  const std::string head = HeaderLine(rec, path);
  if (!head.empty()) c->header = NullTerminated(std::vector<char*>{Dup(head)});
  // 7: axis titles
  QoTList* current = CurrentUnits(path);
  FreeText(c->xTitle);
  FreeText(c->yTitle);
  FreeText(c->y2Title);
  if (!ys.empty() && LineOf(ys[0], 2)->Title) c->yTitle = Dup(LineOf(ys[0], 2)->Title);
  if (!y2s.empty() && LineOf(y2s[0], 2)->Title) c->y2Title = Dup(LineOf(y2s[0], 2)->Title);
  // a y axis is titled with the units of what it plots, as the x axis is ("Altitude (km)")
  auto withUnits = [&](const std::vector<QoTRptSection*>& secs, char*& title) {
    std::vector<std::string> units;
    for (QoTRptSection* sec : secs) {
      QoTRptLine* l2 = LineOf(sec, 2);
      for (int32_t k = 1; l2 && l2->Elements && k <= l2->Elements->count; ++k) {
        const std::string abbr = Abbrev(ElemOf(l2, k), current);
        // Each unit is named once, in the order of the elements, so three elements in km add a
        // single "km".
        if (!abbr.empty() && std::find(units.begin(), units.end(), abbr) == units.end())
          units.push_back(abbr);
      }
    }
    std::string t = title ? title : "";
    // A title that already has a bracket is taken to name its units and stays as it is. Interval
    // graphs have row names on the y axis, so no units are added there.
    if (units.empty() || t.find('(') != std::string::npos || type == QO_UI_RP_INTERVAL) return;
    std::string joined;
    for (const std::string& u : units) joined += (joined.empty() ? "" : ", ") + u;
    // "Altitude" with km and deg becomes "Altitude (km, deg)"; with no title the bracket stands
    // alone.
    t = t.empty() ? "(" + joined + ")" : t + " (" + joined + ")";
    FreeText(title);
    title = Dup(t);
  };
  withUnits(ys, c->yTitle);
  withUnits(y2s, c->y2Title);
  QoTRptSection* s1 = st->Sections && st->Sections->count ? Sec(st->Sections, 0) : nullptr;
  if (QoTRptElement* xe = XElement(s1, type)) {
    const std::string abbr = Abbrev(xe, current);
    const char* lt = LineOf(s1, 1) ? LineOf(s1, 1)->Title : nullptr;
    std::string t;
    if (lt && *lt && !abbr.empty())
      t = std::string(lt) + " (" + abbr + ")";
    else if (!abbr.empty())
      t = "(" + abbr + ")";
    else if (lt)
      t = lt;
    if (!t.empty()) c->xTitle = Dup(t);
  }
  // 8: the zoom list's base entry
  if (c->zoom.empty())
    c->zoom.push_back(QoTUiRpZoom{1, 0, 0, 1, 0, 1, 0, 1, 0});
  else
    while (c->zoom.size() > 1 && !c->zoom.back().keep) c->zoom.pop_back();
  // room for the strip chart's window: the references below stay valid through the build
  c->zoom.reserve(c->zoom.size() + 2);
  // The base entry holds the extents of everything plotted; entries after it are views into it,
  // and the last one is what QoUiRpChartApply sends to the chart.
  QoTUiRpZoom& full = c->zoom[0];
  // 9: point times
  if (!rec->dynamic && type != QO_UI_RP_TIME_XY && type != QO_UI_RP_INTERVAL) {
    // One list per x block with the time of each sample, or 0 where the block has no times.
    c->pointTimes.clear();
    if (QoTRptElement* xe = XElement(s1, type))
      for (int32_t b = 0; b < Blocks(xe); ++b) {
        const QoTRptElemData* d = Block(xe, b);
        std::vector<QoTUiRpPointTime> times(static_cast<size_t>(std::max(0, d->count)));
        for (int32_t j = 0; j < d->count; ++j)
          times[static_cast<size_t>(j)].time = d->indepValues ? d->indepValues[j] : 0;
        c->pointTimes.push_back(std::move(times));
      }
  }
  // 10: series
  std::vector<Made> made1, made2;
  std::vector<QoTXrtValueLabel*> yl, y2l;
  const char* const* names = ColorNames(path);
  // Must be in the same order as the special entries of made1, since styleAndLabel hands them out
  // one after the other.
  std::vector<QoTXrtSeriesStyle*> extraStyles1;  // styles of the marker and grid series
  bool haveX = false;
  // These limits stay when no x value is seen at all.
  double xmin = 0, xmax = 1;
  auto seeX = [&](double v) {
    if (!haveX) xmin = xmax = v;
    xmin = std::min(xmin, v);
    xmax = std::max(xmax, v);
    haveX = true;
  };
  if (type == QO_UI_RP_INTERVAL) {
    int32_t lastRow = 0, pairsBefore = 0;
    // Elements are read in pairs, one with the starts and the next with the stops. An interval
    // becomes a flat line of two points on its row.
    auto rows = [&](const std::vector<QoTRptSection*>& list, QoTUiRpSet& set,
                    std::vector<Made>& made, std::vector<QoTXrtValueLabel*>& labels) {
      bool firstBlock = true;
      for (QoTRptSection* sec : list) {
        QoTRptLine* l2 = LineOf(sec, 2);
        int32_t pair = 0;
        // An element left over without a partner is not drawn.
        for (int32_t k = 1; k + 1 <= l2->Elements->count; k += 2) {
          ++pair;
          const QoTRptElement* a = ElemOf(l2, k);
          const QoTRptElement* b = ElemOf(l2, k + 1);
          for (int32_t blk = 0; blk < Blocks(a); ++blk) {
            const QoTRptElemData* da = Block(a, blk);
            const QoTRptElemData* db = Block(b, blk);
            const bool labelled = da->label && *da->label;
            int32_t row = 0;
            // An unlabelled block goes on the row of its pair, so all its blocks share one row. A
            // labelled block gets the row after the last one used, except for the first block: one
            // pair with three labelled blocks fills rows 1, 2 and 3.
            if (!labelled || firstBlock)
              row = pairsBefore + pair;
            else
              row = lastRow + 1;
            firstBlock = false;
            lastRow = row;
            for (int32_t i = 0; db && i < std::min(da->count, db->count); ++i) {
              // Every interval is a series of its own, so no line is drawn across the gap between
              // two of them.
              set.x.push_back({Shown(da, i), Shown(db, i)});
              set.y.push_back({double(row), double(row)});
              made.push_back({a, da, 0});
              labels.push_back(new QoTXrtValueLabel{
                  double(row), Dup(labelled ? da->label : (a->Title ? a->Title : ""))});
            }
          }
        }
        pairsBefore += pair;
      }
    };
    rows(ys, *c->set1, made1, yl);
    const int32_t rows1 = lastRow;
    // Rows count from 1, so a range from 0 leaves free space below the first row.
    full.ymin = 0;
    full.ymax = rows1;
    if (c->set2) {
      pairsBefore = rows1;  // on after the rows of the y axis
      rows(y2s, *c->set2, made2, y2l);
      full.y2min = 0;
      full.y2max = lastRow;
    }
    // x: the interval list's extent, else the object's time period
    if (s1 && s1->Intervals && s1->Intervals->count) {
      for (int32_t i = 0; i < s1->Intervals->count; ++i) {
        auto* iv = static_cast<QoTUtInterval*>(s1->Intervals->entries[i]);
        seeX(iv->start);
        seeX(iv->stop);
      }
    } else {
      QoErr pe = 0;
      auto* span = path.empty() ? nullptr
                                : reinterpret_cast<QoTUtInterval*>(
                                      ExecFirst(path.c_str(), QO_UPLOCAL, "TimePeriod", 0, pe));
      if (span && !pe) {
        seeX(span->start);
        seeX(span->stop);
      }
    }
    full.xmin = xmin;
    full.xmax = xmax;
    FreeLabels(c->yLabels);
    FreeLabels(c->y2Labels);
    c->yLabels = NullTerminated(yl);
    if (c->set2) c->y2Labels = NullTerminated(y2l);
  } else if (type == QO_UI_RP_POLAR || type == QO_UI_RP_POLAR90) {
    c->polar = 1;
    // The point lies at angle th * dir + th0 and radius r * dir + r0. The first kind uses both as
    // they are. The second turns the angle clockwise from the top and puts 90 at the centre: r =
    // 30 with th = pi / 2 gives angle 0 and radius 60, the point (60, 0).
    const double dir = type == QO_UI_RP_POLAR ? 1 : -1, th0 = type == QO_UI_RP_POLAR ? 0 : M_PI / 2,
                 r0 = type == QO_UI_RP_POLAR ? 0 : 90;
    auto fill = [&](const std::vector<QoTRptSection*>& list, QoTUiRpSet& set,
                    std::vector<Made>& made) {
      EachSeries(list, type,
                 [&](const QoTRptElement* el, const QoTRptElemData* dx, const QoTRptElemData* dy) {
                   std::vector<double> px, py;
                   const int32_t n = dx && dy ? std::min(dx->count, dy->count) : 0;
                   for (int32_t j = 0; j < n; ++j) {
                     const double r = Shown(dx, j), th = Internal(dy, j);
                     px.push_back(std::cos(th * dir + th0) * (r * dir + r0));
                     py.push_back(std::sin(th * dir + th0) * (r * dir + r0));
                   }
                   // A series without samples gets a single hole, so it keeps its place without
                   // drawing anything.
                   if (px.empty()) {
                     px.push_back(0);
                     py.push_back(XRT_HOLE);
                   }
                   set.x.push_back(std::move(px));
                   set.y.push_back(std::move(py));
                   made.push_back({el, dy, 0});
                 });
    };
    fill(ys, *c->set1, made1);
    if (c->set2) fill(y2s, *c->set2, made2);
    // The range is fixed and not taken from the data, so the grid and the labels below always fit
    // the same circle.
    full.xmin = full.ymin = full.y2min = -90;
    full.xmax = full.ymax = full.y2max = 90;
    const double R = full.xmax;
    const int32_t gray = Named("LightGray");
    // Adds a grid line as one more series behind the data, with its Made entry and its style. The
    // three lists must grow together.
    auto grid = [&](std::vector<double> x, std::vector<double> y) {
      c->set1->x.push_back(std::move(x));
      c->set1->y.push_back(std::move(y));
      made1.push_back({nullptr, nullptr, 2});
      extraStyles1.push_back(new QoTXrtSeriesStyle{5, 2, gray, 1, 1, gray, 0, 0, 0});
    };
    const double d45 = std::cos(M_PI / 4);
    // The two diagonals end on the outer circle, since R * cos(45 degrees) is both the x and the y
    // of that point.
    grid({-R * d45, R * d45}, {-R * d45, R * d45});
    grid({-R * d45, R * d45}, {R * d45, -R * d45});
    const int32_t n = st->NumAnnotations;
    // The centre counts as one annotation, so n = 4 gives three circles with radii 30, 60 and 90.
    // Below 2 there are none, which also keeps the divisor from becoming 0.
    for (int32_t k = 1; n >= 2 && k <= n - 1; ++k) {
      const double rad = R * k / (n - 1);
      // 361 points, because the one at 360 degrees repeats the first and closes the circle.
      std::vector<double> x(361), y(361);
      for (int32_t a = 0; a <= 360; ++a) {
        x[static_cast<size_t>(a)] = rad * std::cos(a * M_PI / 180);
        y[static_cast<size_t>(a)] = rad * std::sin(a * M_PI / 180);
      }
      grid(std::move(x), std::move(y));
    }
    c->grid1 = static_cast<int32_t>(extraStyles1.size());
    // value labels: cut one digit after the decimal point
    auto text = [](double v) {
      std::string t = QoUtRealToString(v);
      const size_t dot = t.find('.');
      // The text is cut, not rounded: "37.58" becomes "37.5". A text with no more than one decimal
      // stays as it is.
      if (dot != std::string::npos && t.size() > dot + 2) t.resize(dot + 2);
      return t;
    };
    FreeLabels(c->yLabels);
    // These name the angles at the top and the bottom: 90 and 270 for the first kind, 0 and 180
    // for the second.
    c->yLabels = NullTerminated(
        std::vector<QoTXrtValueLabel*>{new QoTXrtValueLabel{90, Dup(text(90 - r0))},
                                       new QoTXrtValueLabel{-90, Dup(text(270 - r0))}});
    // The leftmost label is an angle too, 180 or 270. The ones from the centre to the right are
    // radii.
    std::vector<QoTXrtValueLabel*> xl{new QoTXrtValueLabel{-90, Dup(text(r0 + 180))}};
    if (n >= 1) xl.push_back(new QoTXrtValueLabel{0, Dup(text(r0))});
    for (int32_t k = 1; n >= 2 && k <= n - 1; ++k) {
      const double rad = R * k / (n - 1);
      // With n = 4 the circles read 30, 60, 90 for the first kind and 60, 30, 0 for the second,
      // whose values fall towards the edge.
      xl.push_back(new QoTXrtValueLabel{rad, Dup(text(dir * rad + r0))});
    }
    FreeLabels(c->xLabels);
    c->xLabels = NullTerminated(xl);
  } else if (!rec->dynamic || first || !previous1) {
    // Time XY and XY; a strip chart's first build fills its series likewise
    auto fill = [&](const std::vector<QoTRptSection*>& list, QoTUiRpSet& set,
                    std::vector<Made>& made) {
      EachSeries(list, type,
                 [&](const QoTRptElement* el, const QoTRptElemData* dx, const QoTRptElemData* dy) {
                   std::vector<double> px, py;
                   const int32_t n = dx && dy ? std::min(dx->count, dy->count) : 0;
                   // A stepped series can need two points per sample, hence the doubled reserve.
                   px.reserve(static_cast<size_t>(n) * (el->DataType == 1 ? 2 : 1));
                   py.reserve(px.capacity());
                   for (int32_t j = 0; j < n; ++j) {
                     const double x = Shown(dx, j), y = Shown(dy, j);
                     // steps: the previous value up to the new sample
                     if (el->DataType == 1 && j > 0 && y != py.back()) {
                       // Samples (0, 5) and (10, 7) become (0, 5), (10, 5), (10, 7). A sample that
                       // repeats the value needs no corner and adds one point.
                       px.push_back(x);
                       py.push_back(py.back());
                     }
                     px.push_back(x);
                     py.push_back(y);
                   }
                   if (rec->dynamic && !px.empty()) {
                     // a strip chart shows one sample per cycle
                     px.erase(px.begin() + 1, px.end());
                     py.erase(py.begin() + 1, py.end());
                   }
                   if (px.empty()) {
                     // The placeholder sits at the first x of the block, so that where possible it
                     // does not stretch the x extent, which is taken from these points next.
                     px.push_back(dx && dx->count ? Shown(dx, 0) : 0);
                     py.push_back(XRT_HOLE);
                   }
                   for (double v : px) seeX(v);
                   set.x.push_back(std::move(px));
                   set.y.push_back(std::move(py));
                   made.push_back({el, dy, 0});
                 });
    };
    fill(ys, *c->set1, made1);
    if (c->set2) fill(y2s, *c->set2, made2);
    // gap series take no part in the extents: 0 to 1 only when nothing has a value
    double lo = 0, hi = 1;
    if (!ValueOf(*c->set1, XRT_HOLE, lo, hi)) lo = 0, hi = 1;
    double lo2 = 0, hi2 = 1;
    if (!c->set2 || !ValueOf(*c->set2, XRT_HOLE, lo2, hi2)) lo2 = 0, hi2 = 1;
    // A strip chart takes just its y range from here; its x limits follow the cycle time and are
    // set by StripCycle.
    if (!rec->dynamic) {
      full.xmin = xmin;
      full.xmax = xmax;
      full.ymin = lo;
      full.ymax = hi;
      full.y2min = lo2;
      full.y2max = hi2;
    } else {
      full.ymin = lo;
      full.ymax = hi;
      full.y2min = lo2;
      full.y2max = hi2;
    }
    if (rec->dynamic) {
      // The marker's series has to be the last of the first set, because StripCycle finds it there
      // and picks the series before it as the tracked one.
      c->set1->x.push_back({});
      c->set1->y.push_back({});
      made1.push_back({nullptr, nullptr, 1});
      c->shown->clear();
      c->started = 0;
      // The samples served to find the y range. They are cleared again because StripCycle adds
      // this cycle's sample itself and would otherwise count it twice.
      for (size_t k = 0; k < made1.size(); ++k)
        if (!made1[k].special) {
          c->set1->x[k].clear();
          c->set1->y[k].clear();
        }
      for (size_t k = 0; c->set2 && k < made2.size(); ++k) {
        c->set2->x[k].clear();
        c->set2->y[k].clear();
      }
    }
  }
  StripView stripView = kStripKept;
  if (rec->dynamic && type != QO_UI_RP_INTERVAL && !c->polar) {
    // carry the series over from the last cycle and add this one
    if (previous1 && !first) {
      // The Made entries point at element data, so they are collected anew every cycle, in the
      // order used when the sets were filled: the data series first, then the marker.
      made1.clear();
      made2.clear();
      EachSeries(ys, type,
                 [&](const QoTRptElement* el, const QoTRptElemData*, const QoTRptElemData* dy) {
                   made1.push_back({el, dy, 0});
                 });
      made1.push_back({nullptr, nullptr, 1});
      EachSeries(y2s, type,
                 [&](const QoTRptElement* el, const QoTRptElemData*, const QoTRptElemData* dy) {
                   made2.push_back({el, dy, 0});
                 });
      // the last cycle's series move over: they go with the old sets below
      *c->set1 = std::move(*previous1);
      if (c->set2 && previous2) *c->set2 = std::move(*previous2);
      // The sets need one entry for each Made entry, since StripCycle uses one index for both and
      // writes the marker into the last.
      c->set1->x.resize(made1.size());
      c->set1->y.resize(made1.size());
      if (c->set2) {
        c->set2->x.resize(made2.size());
        c->set2->y.resize(made2.size());
      }
    }
    QoTRptElement* xe = XElement(s1, type);
    const QoTRptElemData* dx = Block(xe, 0);
    const double now = QoDbExtAnimTime();
    // Two forms of the same moment: t orders the samples and places the window, x is the shown
    // value that gets plotted. With no x data, both fall back to the animation time.
    const double t =
        dx && dx->count ? (dx->indepValues ? dx->indepValues[0] : Internal(dx, 0)) : now;
    const double x = dx && dx->count ? Shown(dx, 0) : now;
    // An empty set stands in for a missing second axis, so the second walk has nothing to do.
    QoTUiRpSet none;
    stripView = StripCycle(rec, c, made1, made2, *c->set1, c->set2 ? *c->set2 : none, t, x);
    extraStyles1.push_back(
        new QoTXrtSeriesStyle{2, 2, Named("Black"), 1, 1, Named("Black"), 0, 0, 0});
  }
  delete previous1;
  delete previous2;
  // 11: styles and labels
  auto styleAndLabel = [&](const std::vector<Made>& made, QoTXrtSeriesStyle**& styles,
                           char**& labels, const std::vector<QoTXrtSeriesStyle*>& extra) {
    FreeStyles(styles);
    FreeStrings(labels);
    std::vector<QoTXrtSeriesStyle*> sv;
    std::vector<char*> lv;
    size_t nextExtra = 0;
    for (const Made& m : made) {
      if (m.special) {
        // The extra styles pass into the array here and are freed with it. A special series beyond
        // their number gets a plain one.
        sv.push_back(nextExtra < extra.size() ? extra[nextExtra++]
                                              : new QoTXrtSeriesStyle{0, 2, 0, 1, 1, 0, 0, 0, 0});
        lv.push_back(Dup(""));
        continue;
      }
      QoTXrtSeriesStyle* s = StyleOfElement(m.element, names);
      if (type == QO_UI_RP_INTERVAL) s->pointColor = s->lineColor;
      sv.push_back(s);
      // Up to three parts make the label, such as "Range (km) - North" for title, unit and block
      // label.
      std::string label = m.element->Title ? m.element->Title : "";
      const std::string abbr = Abbrev(m.element, current);
      if (!abbr.empty()) label += " (" + abbr + ")";
      if (m.block && m.block->label && *m.block->label)
        label += " - " + std::string(m.block->label);
      // Interval graphs get empty series labels, because their names already stand beside the
      // rows.
      lv.push_back(Dup(type == QO_UI_RP_INTERVAL ? "" : label));
    }
    styles = NullTerminated(sv);
    labels = NullTerminated(lv);
  };
  styleAndLabel(made1, c->styles1, c->labels1, extraStyles1);
  if (c->set2) styleAndLabel(made2, c->styles2, c->labels2, {});
  // 12: limits, ticks and grids
  if (full.ymin == full.ymax) full.ymin -= 0.5, full.ymax += 0.5;
  // Equal limits would leave an axis without extent, so a constant value of 5 is shown from 4.5 to
  // 5.5.
  if (full.y2min == full.y2max) full.y2min -= 0.5, full.y2max += 0.5;
  if (full.xmin == full.xmax) full.xmin -= 0.5, full.xmax += 0.5;
  c->xTick = c->yTick = c->xGrid = c->yGrid = 0;
  if (st->Ticks && st->NumTick > 1) {
    // Five ticks have four gaps between them, so a range of 0 to 100 gives a spacing of 25. The
    // test for more than one tick prevents a division by 0.
    c->xTick = (full.xmax - full.xmin) / (st->NumTick - 1);
    c->yTick = (full.ymax - full.ymin) / (st->NumTick - 1);
  }
  if (st->GridLines) {
    if (st->NumGridX > 1) c->xGrid = (full.xmax - full.xmin) / (st->NumGridX - 1);
    if (st->NumGridY > 1) c->yGrid = (full.ymax - full.ymin) / (st->NumGridY - 1);
  }
  // StripCycle copied the y range into the window before equal limits were spread above, so it is
  // copied again. The window's own x limits stay.
  if (c->zoom.size() > 1 && rec->dynamic) {
    c->zoom[1].ymin = full.ymin;
    c->zoom[1].ymax = full.ymax;
    c->zoom[1].y2min = full.y2min;
    c->zoom[1].y2max = full.y2max;
  }
  // 13: the x value labels of the shown view
  if (!c->polar && st->NumAnnotations > 0) QoUiRpTimeLabels(rec);
  // a strip chart's window: the bars follow it once it slides
  if (stripView == kStripSliding) {
    const QoTUiRpZoom& w = c->zoom[1];
    QoUiRpSetLimits(rec, w.xmin, w.xmax, w.ymin, w.ymax, w.y2min, w.y2max, 1);
  } else if (stripView == kStripWhole) {
    QoUiRpSetLimits(rec, full.xmin, full.xmax, full.ymin, full.ymax, full.y2min, full.y2max, 0);
  }
  return c;
}

// Hands the record to the chart. It does nothing until the chart exists, and expects
// QoUiRpBuildChart to have filled the record.
void QoUiRpChartApply(const char* path, QoTUiRpChart* c) {
  if (!c || !c->chart) return;
  XrtChart* x = c->chart;
  const bool strip = c->shown != nullptr;
  // Once a strip chart has two samples and is not being rebuilt, a cycle sends just the y grid,
  // the data and the view, and leaves titles, header, legend and ticks alone. The record has shown
  // only for strip charts, so it serves as the test.
  const bool light = strip && !c->rebuilding && c->shown->size() >= 2;
  if (light) {
    XrtSetValues(x, XRT_Y_GRID, c->yGrid, 0);
    QoUiRpFreezeLayout(c);
  } else {
    // Parts that are null are not sent.
    if (c->xTitle) XrtSetValues(x, XRT_X_TITLE, c->xTitle, 0);
    if (c->yTitle) XrtSetValues(x, XRT_Y_TITLE, c->yTitle, 0);
    if (c->y2Title) XrtSetValues(x, XRT_Y2_TITLE, c->y2Title, 0);
    if (c->polar) XrtSetValues(x, XRT_TYPE, 1, XRT_TYPE2, 1, 0);
    if (c->yLabels) XrtSetValues(x, XRT_Y_ANNO, 2, XRT_Y_VALUE_LABELS, c->yLabels, 0);
    if (c->y2Labels) XrtSetValues(x, XRT_Y2_ANNO, 2, XRT_Y2_VALUE_LABELS, c->y2Labels, 0);
    if (c->header) XrtSetValues(x, XRT_HEADER, c->header, 0);
    if (c->legend) {
      if (c->labels1) XrtSetValues(x, XRT_LABELS1, c->labels1, XRT_LEGEND, 0x21, 0);
      if (c->labels2) XrtSetValues(x, XRT_LABELS2, c->labels2, XRT_LEGEND, 0x21, 0);
    }
    XrtSetValues(x, XRT_Y_LOG, c->yLog, XRT_Y2_LOG, c->y2Log, 0);
    XrtSetValues(x, XRT_X_TICK, c->xTick, 0);
    XrtSetValues(x, XRT_X_GRID, c->xGrid, XRT_Y_GRID, c->yGrid, 0);
  }
  // 4: the data, as copies the chart holds until the next
  QoTXrtDataSet* old1 = c->given1;
  c->given1 = c->set1 ? Given(c->set1) : nullptr;
  // The chart goes on using the copy it was given, so the old one is freed after the new one is
  // set and not before.
  XrtSetValues(x, XRT_DATA1, c->given1, 0);
  FreeGiven(old1);
  if (c->set2) {
    QoTXrtDataSet* old2 = c->given2;
    c->given2 = Given(c->set2);
    XrtSetValues(x, XRT_DATA2, c->given2, XRT_Y2_SHOW, 1, XRT_Y2_DATA_SET, 1, 0);
    FreeGiven(old2);
  }
  // 5: labels of the view and its limits
  const QoTUiRpZoom& z = c->zoom.empty() ? QoTUiRpZoom{} : c->zoom.back();
  // The limits are those of the last zoom entry: the full view, a zoomed one or the sliding
  // window.
  XrtSetValues(x, XRT_X_ANNO, 2, XRT_X_VALUE_LABELS, c->xLabels, XRT_X_ANNO_ROTATION, c->rotation,
               XRT_X_MIN, z.xmin, XRT_X_MAX, z.xmax, XRT_Y_MIN, z.ymin, XRT_Y_MAX, z.ymax,
               XRT_Y2_MIN, z.y2min, XRT_Y2_MAX, z.y2max, 0);
  // 6: styles
  if (!(strip && c->shown->size() > 1)) {
    if (c->styles1) XrtSetValues(x, XRT_STYLES1, c->styles1, 0);
    if (c->styles2) XrtSetValues(x, XRT_STYLES2, c->styles2, 0);
  }
  (void)path;
}
