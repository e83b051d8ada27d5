/*
 * Turns contour levels into value bands, finds the band of a value, steps through a colour ramp
 * and lays out a legend as polygons and texts. Levels are appended to a list first;
 * QoFmContourLevelsPrepare then sets the band limits, which both the band lookup and the legend
 * layout read, so it has to run before them. The ramp position and the text measure function are
 * state shared by the whole process, so colours depend on the order of calls.
 */
#include "addons/coverage/fom/QoFmContour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

void FreeLevel(void* p, QoErr& err) { QoMMemFree(p, err); }
int CompareLevel(const void* a, const void* b) {
  return static_cast<const QoTFmContourLevel*>(a)->value <
                 static_cast<const QoTFmContourLevel*>(b)->value
             ? -1
             : 0;
}

// Takes 7 pixels per character and a height of 13, so "100" measures 21 by 13; a null text has
// width 0.
void DefaultMeasure(const char* text, double* w, double* h) {
  *w = 7.0 * (text ? std::strlen(text) : 0);
  *h = 13.0;
}
QoTFmMeasureFn gMeasure = DefaultMeasure;

// State kept between calls of QoFmNextContourColor: p is the 1-based position in the preference
// colours, a the same position before rounding, so that rounding errors do not add up along the
// ramp.
struct Ramp {
  int32_t colors = -1;  // counted at the first call
  int32_t levels = 0;
  int32_t p = 0;
  double a = 1.0;
};
Ramp& R() {
  static Ramp r;
  return r;
}

const QoTFmContourLevel* Level(const QoTList* l, int32_t i) {
  return static_cast<const QoTFmContourLevel*>(l->entries[i]);
}

}  // namespace

QoTList* QoFmNewContourList(QoErr& err) {
  return QoUtListCreate(FreeLevel, CompareLevel, QO_LIST_APPEND, err);
}

// The list frees the level through FreeLevel. The band limits and draw fields stay unset until
// QoFmContourLevelsPrepare.
QoTFmContourLevel* QoFmAddContourLevel(QoTList* levels, double value, int32_t color, int32_t marker,
                                       QoErr& err) {
  auto* l = QoMMemNew<QoTFmContourLevel>(err);
  if (!l) return nullptr;
  l->value = value;
  l->color = color;
  l->markerStyle = marker;
  QoUtListAddEntry(l, levels, err);
  return l;
}

// Values 10, 20, 30 give [10, 20), [20, 30) and [30, HUGE_VAL). The list is not sorted here: a
// falling pair such as 20, 10 leaves the first level with lower above upper, a band that
// QoFmContourBand skips.
void QoFmContourLevelsPrepare(QoTList* levels, int32_t contourMarker, int32_t fill, QoErr& err) {
  err = 0;
  for (int32_t i = 0; levels && i < levels->count; ++i) {
    auto* l = static_cast<QoTFmContourLevel*>(levels->entries[i]);
    l->fill = fill;
    l->drawColor = l->color;
    l->drawMarker = contourMarker;
    l->lower = l->value;
    l->upper = HUGE_VAL;
    if (i > 0) static_cast<QoTFmContourLevel*>(levels->entries[i - 1])->upper = l->value;
  }
}

int32_t QoFmContourBand(const QoTList* levels, double value) {
  if (!levels || value == QO_FM_NO_VALUE) return -1;
  // the bands of the list's order, searched as the bin list of the grid's band compare does
  std::vector<QoTCvBin> bins;
  bins.reserve(levels->count);
  for (int32_t i = 0; i < levels->count; ++i)
    bins.push_back({i, QO_CV_BIN_MARK, Level(levels, i)->lower, Level(levels, i)->upper});
  // Sorts copies, so the list keeps its order; the index stored in a bin leads back to the list
  // position, and stability keeps bins that compare equal in list order.
  std::stable_sort(bins.begin(), bins.end(), [](const QoTCvBin& a, const QoTCvBin& b) {
    return QoCvCompareBins(&a, &b) < 0;
  });
  const QoTCvBin probe{0, value, 0, 0};
  for (const QoTCvBin& b : bins)
    if (b.lower < b.upper && QoCvCompareBins(&probe, &b) == 0) return b.index;
  return -1;
}

void QoFmContourColorResetForTest() { R() = Ramp{}; }

int32_t QoFmNextContourColor(int32_t* restart, int32_t n, QoErr& err) {
  err = 0;
  Ramp& r = R();
  QoTFmPrefs* prefs = QoFmPrefsNew(err);
  const QoTList* list = prefs ? prefs->contourColors : nullptr;
  if (r.colors < 0) r.colors = list ? list->count : 0;
  const int32_t C = r.colors;
  // Starting at the last colour makes the wrap in the branches below give colour 1 first. The flag
  // is cleared so that the next call continues the ramp.
  if (restart && *restart) {
    r.levels = n;
    r.p = C;
    *restart = 0;
  }
  const int32_t N = r.levels;
  if (N >= C) {
    r.p = r.p + 1 > C ? 1 : r.p + 1;
  } else if (N == 1) {
    r.p = C / 2;
  } else if (N == 2) {
    r.p = r.p != C ? C : 1;
  } else if (N == C - 1) {
    // With one level fewer than colours, the ramp steps by one and leaves out the middle: 10
    // colours and 9 levels give 1, 2, 3, 4, 6 and on to 10.
    r.p = r.p + 1 > C ? 1 : r.p + 1;
    if (r.p == C / 2) r.p = C / 2 + 1;
  } else if (r.p == C) {
    r.p = 1;
    r.a = 1.0;
  } else {
    // Spreads the levels evenly from the first colour to the last: 10 colours and 4 levels step by
    // 3 and give 1, 4, 7, 10.
    r.a += static_cast<double>(C - 1) / (N - 1);
    r.p = static_cast<int32_t>(std::lround(r.a));
  }
  // The colour count is cached but the list is fetched anew, so the position is checked against
  // the current list; 2 is the fallback index.
  if (!list || r.p < 1 || r.p > list->count) return 2;
  return static_cast<const QoTFmContourColor*>(list->entries[r.p - 1])->index;
}

QoTFmLegend QoFmLegendDefaults() {
  QoTFmLegend l{};
  l.x = l.y = 5.0;
  l.orientation = 2;
  l.maxPerCol = 10;
  l.maxPerRow = 20;
  l.colorWidth = l.colorHeight = 30.0;
  l.discrete = 1;
  l.format = "%.0f";
  return l;
}

void QoFmSetTextMeasure(QoTFmMeasureFn fn) { gMeasure = fn ? fn : DefaultMeasure; }

// The text goes to snprintf with a single double, so a second conversion or one such as %s would
// read an argument that is not there. Flags and widths are refused too: "%.1f km" passes, "%5.1f"
// does not.
bool QoFmFormatIsSafe(const std::string& f) {
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t k = i + 1;
    if (k < f.size() && f[k] == '.') {
      ++k;
      size_t digits = 0;
      // Reads up to three digits so that "%.100f" is seen as too long and refused.
      while (k < f.size() && std::isdigit(static_cast<unsigned char>(f[k])) && digits < 3)
        ++k, ++digits;
      if (digits == 0 || digits > 2) return false;
    }
    if (k >= f.size() || std::strchr("feEg", f[k]) == nullptr) return false;
    ++conversions;
    i = k;
  }
  return conversions == 1;
}

std::string QoFmCheckedFormat(const std::string& f, const char* where) {
  if (QoFmFormatIsSafe(f)) return f;
  const std::string why =
      "the legend format \"" + f +
      "\" is refused: it must hold one conversion %f, %e, %E or %g (with at most .99); "
      "\"%.0f\" is used";
  QoUtErrorPost(QO_CV_ERR_ARG, "QoFmGfx", __LINE__, where, why.c_str());
  return "%.0f";
}

namespace {

std::string Label(const std::string& format, double v) {
  char buf[256];
  // The format is a plain field of the legend and may not have passed QoFmCheckedFormat, so it is
  // tested again. Longer output is cut to the buffer by snprintf.
  const std::string f = QoFmFormatIsSafe(format) ? format : "%.0f";
  std::snprintf(buf, sizeof buf, f.c_str(), v);
  return buf;
}

void Add(QoTFmAnnotSet& s, int32_t kind, std::vector<double> x, std::vector<double> y,
         const std::string& text, int32_t color) {
  s.items.push_back({kind, std::move(x), std::move(y), text, color});
}

}  // namespace

void QoFmLegendLayout(QoTFmLegend* L, const QoTList* levels, QoErr& err) {
  err = 0;
  if (!L) return void(err = QO_CV_ERR_ARG);
  if (!levels || levels->count == 0) return;
  QoTFmAnnotSet& s = L->annot;
  s.items.clear();
  // Items 0 and 1 are the background and the frame. They come first but get their corners at the
  // end, when the extent is known.
  Add(s, 1, {}, {}, "", 0);
  Add(s, 2, {}, {}, "", 1);
  double tw = 0, th = 0;
  // 0 stands for no title, as that index belongs to the background.
  size_t titleItem = 0;
  if (!L->title.empty()) {
    gMeasure(L->title.c_str(), &tw, &th);
    titleItem = s.items.size();
    Add(s, 0, {0}, {0}, L->title, 1);
  }
  const bool vertical = L->orientation == 0 || L->orientation == 1;
  const bool reverse = L->orientation == 1 || L->orientation == 3;
  const bool minToMax = !reverse;
  const int32_t per = vertical ? L->maxPerCol : L->maxPerRow;
  const double X = L->x, Y = L->y, cw = L->colorWidth, ch = L->colorHeight;
  double x0 = X + 5, x1 = x0 + cw, y0 = Y + th + 10, y1 = y0 + ch;
  double maxX = std::max(0.0, x1), maxY = std::max(0.0, y1);
  const int32_t n = levels->count;
  for (int32_t i = 0; i < n;) {
    const QoTFmContourLevel* lv = Level(levels, reverse ? n - 1 - i : i);
    Add(s, 1, {x0, x1, x1, x0, x0}, {y0, y0, y1, y1, y0}, "", lv->color);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
    auto label = [&](const std::string& text, double x, double y, double lw) {
      Add(s, 0, {x}, {y}, text, 1);
      maxX = std::max(maxX, x + lw);
      maxY = std::max(maxY, y);
    };
    // A continuous legend labels the borders between colours, so each column or row needs one
    // label more than it has boxes. Levels 10, 20, 30 read 10, 20, 30, + when rising and +, 30,
    // 20, 10 when falling; "+" replaces the open upper limit.
    if (!L->discrete && per > 0 && i % per == 0) {
      const std::string t =
          minToMax ? Label(L->format, lv->lower) : (i == 0 ? "+" : Label(L->format, lv->upper));
      double lw = 0, lh = 0;
      gMeasure(t.c_str(), &lw, &lh);
      if (vertical)
        label(t, x1 + 5, y0 + lh / 2, lw);
      else
        label(t, x0, y1 + lh + 5, lw);
    }
    {
      std::string t;
      if (L->discrete) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(lv->lower));
        t = buf;
      } else if (minToMax) {
        t = i == n - 1 ? "+" : Label(L->format, lv->upper);
      } else {
        t = Label(L->format, lv->lower);
      }
      double lw = 0, lh = 0;
      gMeasure(t.c_str(), &lw, &lh);
      if (vertical)
        label(t, x1 + 5, L->discrete ? y1 - ch / 2 + lh / 2 : y1 + lh / 2, lw);
      else
        label(t, L->discrete ? x1 - cw / 2 - lw / 2 : x1, y1 + lh + 5, lw);
    }
    if (vertical) {
      y0 += ch;
      y1 += ch;
    } else {
      x0 += cw;
      x1 += cw;
    }
    ++i;
    // Starts a new column or row 20 pixels past the furthest label or box so far. The test i < n
    // keeps a full last one from adding an empty successor that would widen the frame.
    if (per > 0 && i % per == 0 && i < n) {
      if (vertical) {
        x0 = maxX + 20;
        y0 = Y + th + 10;
        x1 = x0 + cw;
        y1 = y0 + ch;
        maxX = x1;
      } else {
        y0 = maxY + 20;
        x0 = X + 5;
        y1 = y0 + ch;
        x1 = x0 + cw;
        maxY = y1;
      }
    }
  }
  // A title wider than the boxes widens the frame to hold it.
  if (tw > std::trunc(maxX - X)) maxX = X + tw + 2;
  const double right = maxX + 5, bottom = maxY + 5;
  if (titleItem) {
    s.items[titleItem].x = {(X + right) / 2 - tw / 2};
    s.items[titleItem].y = {Y + th + 2};
  }
  for (size_t k : {size_t{0}, size_t{1}}) {
    s.items[k].x = {X, right, right, X, X};
    s.items[k].y = {Y, Y, bottom, bottom, Y};
  }
}
