/*
 * Draws an XrtChart with QPainter and hands the chart code a table of four backend functions for
 * files, device contexts, repaints and printed pages. The drawing itself goes through Paint, which
 * reads the chart's properties, takes room for titles, legend and labels from the edges of the
 * rectangle, and gives what is left to the plot. The helpers before it turn properties into fonts,
 * ticks, pens and legend entries. Files and pages are built in memory and written by SavePicture,
 * so a drawing that fails never touches the target. QoXrtQtInstall has to run before the chart
 * code can reach these functions.
 */
#include "render/QoXrtQtDraw.h"

#include <unistd.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPointer>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/QoUtError.h"
#include "platform/PxConfig.h"
#include "render/QoGxQtCanvas.h"
#include "render/chart/QoXrtChart.h"

namespace {

namespace fs = std::filesystem;

// The lowest byte is red and the third is blue, so 0x0000ff gives red and 0xff0000 gives blue.
QColor Rgb(int32_t c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// "face,size" into a font; a face that is not installed is matched by fontconfig.
QFont FontOf(const XrtChart* c, int32_t id, double scale) {
  const std::string t = XrtFontText(c, id);
  // The last comma is the separator, so a face name may itself contain commas.
  const size_t comma = t.rfind(',');
  QFont f(QString::fromStdString(comma == std::string::npos ? t : t.substr(0, comma)));
  double size = 10;
  if (comma != std::string::npos) {
    try {
      size = std::stod(t.substr(comma + 1));
    } catch (...) {
      size = 10;
    }
  }
  // Written as a negated test so that a NaN size is caught too; zero, negative, NaN and sizes over
  // 200 all fall back to 10.
  if (!(size > 0) || size > 200) size = 10;
  // Points become pixels at 96 to the inch: size 10 gives 13 pixels at scale 1 and 27 at scale 2.
  // The pixel size is never below 1, because Qt refuses a size of zero.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 96.0 / 72.0 * scale))));
  return f;
}

// The property holds the data set's address as a number; 0 comes back as null, so callers must
// test the result. Any n other than 2 means the first set.
const QoTXrtDataSet* SetOf(const XrtChart* c, int32_t n) {
  return reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(c, n == 2 ? XRT_DATA2 : XRT_DATA1, 0));
}
char** Strings(const XrtChart* c, int32_t id) {
  return reinterpret_cast<char**>(XrtProperty(c, id, 0));
}
// The label list counts only while the axis' annotation property is 2; otherwise null is returned
// and AxisTicks works out its own ticks.
QoTXrtValueLabel** Labels(const XrtChart* c, int32_t anno, int32_t id) {
  if (XrtProperty(c, anno, 0) != 2) return nullptr;
  return reinterpret_cast<QoTXrtValueLabel**>(XrtProperty(c, id, 0));
}
// The style list ends with a null pointer and may be shorter than the data set. Walking it from
// the start, instead of indexing, keeps a high series number from reading past the end; such a
// series gets null and the default colours.
const QoTXrtSeriesStyle* StyleOf(const XrtChart* c, int32_t set, int32_t series) {
  auto** a = reinterpret_cast<QoTXrtSeriesStyle**>(
      XrtProperty(c, set == 2 ? XRT_STYLES2 : XRT_STYLES1, 0));
  for (int32_t i = 0; a && a[i]; ++i)
    if (i == series) return a[i];
  return nullptr;
}

// Round steps for numeric axes: about n labels over the range.
double NiceStep(double range, int n) {
  if (!(range > 0) || n < 1) return 1;
  const double raw = range / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}

QString Number(double v) {
  // Adding up steps leaves tiny remainders around zero, which would otherwise be printed as
  // something like 1e-17.
  if (std::fabs(v) < 1e-12) v = 0;
  return QString::number(v, 'g', 8);
}

struct Tick {
  double value;
  QString text;
};

// Ticks come from one of three sources, tried in order: the chart's own labels, whole decades for
// a log axis, or even steps. The chart's labels are not checked against lo and hi here; Paint
// leaves out those that fall outside. A log axis whose lower limit is not positive gets even
// steps.
std::vector<Tick> AxisTicks(const XrtChart* c, QoTXrtValueLabel** labels, double lo, double hi,
                            bool log, double step) {
  std::vector<Tick> out;
  if (labels) {
    for (int32_t i = 0; labels[i]; ++i)
      out.push_back({labels[i]->value, QString::fromUtf8(labels[i]->text ? labels[i]->text : "")});
    return out;
  }
  (void)c;
  if (log && lo > 0) {
    // Starts at the decade at or below lo and skips it if it lies outside: 5 to 2000 gives 10, 100
    // and 1000. The small factors keep a decade that rounding has put just past a limit, and the
    // cap of 40 ends the loop for extreme limits.
    for (double p = std::pow(10.0, std::floor(std::log10(lo)));
         p <= hi * 1.0000001 && out.size() < 40; p *= 10)
      if (p >= lo * 0.9999999) out.push_back({p, Number(p)});
    return out;
  }
  // A missing step, or one that would make more than 60 intervals, is replaced by a round one for
  // about six labels.
  if (!(step > 0) || (hi - lo) / step > 60) step = NiceStep(hi - lo, 6);
  // The first tick is the first multiple of step inside the range: lo = 3 with step 5 starts at 5.
  // The 1e-9 keeps a lo that is a multiple apart from rounding from being skipped.
  const double first = std::ceil(lo / step - 1e-9) * step;
  for (double v = first; v <= hi + step * 1e-9 && out.size() < 200; v += step)
    out.push_back({v, Number(v)});
  return out;
}

// The line patterns of the series styles.
QPen PatternPen(QPen pen, int32_t p) {
  switch (p) {
    case 1:
      pen.setStyle(Qt::NoPen);
      break;
    case 3:
      pen.setDashPattern({8, 4});
      break;
    case 4:
      pen.setStyle(Qt::DotLine);
      break;
    case 5:
      pen.setDashPattern({4, 4});
      break;
    case 6:
      pen.setDashPattern({8, 3, 3, 3, 8, 6});
      break;
    case 7:
      pen.setStyle(Qt::DashDotLine);
      break;
    default:
      pen.setStyle(Qt::SolidLine);
      break;
  }
  return pen;
}

// A few colours for series that come without a style.
const int32_t kDefaults[] = {0x0000ff, 0x00a000, 0xff0000, 0x00a0a0, 0xa000a0, 0xa0a000};

// Draws with the pen and brush the caller has set. The size is the distance from the centre to the
// edge, except for style 2, where it is the diameter: size 4 gives a circle 4 across but a square
// 8 across.
void Marker(QPainter& p, QPointF at, int32_t style, double size) {
  if (style <= 1 || size <= 0) return;
  const double r = size;
  const double x = at.x(), y = at.y();
  switch (style) {
    case 2:
      p.drawEllipse(at, r / 2, r / 2);
      break;
    case 3:
      p.drawRect(QRectF(x - r, y - r, 2 * r, 2 * r));
      break;
    case 4: {
      const QPointF t[3] = {{x, y - r}, {x - r, y + r}, {x + r, y + r}};
      p.drawPolygon(t, 3);
      break;
    }
    case 5: {
      const QPointF d[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      p.drawPolygon(d, 4);
      break;
    }
    case 6:
      p.drawLine(QPointF(x - r, y), QPointF(x + r, y));
      p.drawLine(QPointF(x, y - r), QPointF(x, y + r));
      p.drawLine(QPointF(x - r, y - r), QPointF(x + r, y + r));
      p.drawLine(QPointF(x - r, y + r), QPointF(x + r, y - r));
      break;
    case 7:
      p.drawLine(QPointF(x, y - r), QPointF(x, y + r));
      break;
    case 8:
      p.drawLine(QPointF(x - r, y), QPointF(x + r, y));
      break;
    case 9:
      p.drawLine(QPointF(x - r, y - r), QPointF(x + r, y + r));
      p.drawLine(QPointF(x - r, y + r), QPointF(x + r, y - r));
      break;
    case 10:
      // The brush stays cleared after the call. That does no harm in DrawSeries, which sets it
      // anew for each series, and one series uses one style.
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, r, r);
      break;
    default:
      p.drawRect(QRectF(x - r, y - r, 2 * r, 2 * r));
      break;
  }
}

// Draws each series as a line broken at holes, then its markers on top. sx, ox, sy and oy are the
// factors Paint worked out; with log set, sy and oy count in decades, so y goes through log10
// first.
void DrawSeries(QPainter& p, XrtChart* c, int32_t set, const QRect& plot, double sx, double ox,
                double sy, double oy, bool log, double lo, double scale) {
  const QoTXrtDataSet* d = SetOf(c, set);
  if (!d || !d->series) return;
  std::vector<QPointF> run;
  for (int32_t s = 0; s < d->count; ++s) {
    const QoTXrtSeries& se = d->series[s];
    if (!se.x || !se.y || se.count <= 0) continue;
    const QoTXrtSeriesStyle* st = StyleOf(c, set, s);
    const QColor line = Rgb(st ? st->lineColor : kDefaults[s % 6]);
    const QColor point = Rgb(st ? st->pointColor : kDefaults[s % 6]);
    QPen pen(line);
    // The style's width is kept between 1 and 20 before scaling, and a scale below 1 does not thin
    // the line.
    pen.setWidthF(std::max(1, st ? std::min(st->lineWidth, 20) : 1) * (scale > 1 ? scale : 1));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(PatternPen(pen, st ? st->linePattern : 0));
    p.setBrush(Qt::NoBrush);
    auto at = [&](int32_t i) {
      double y = se.y[i];
      // Zero and negative values have no logarithm, so they are put one decade below the lower
      // limit, where the clip hides them: with lo = 1 they land at -1 decades.
      if (log) y = y > 0 ? std::log10(y) : std::log10(lo) - 1;
      return QPointF(ox + se.x[i] * sx, oy - y * sy);
    };
    const int32_t pattern = st ? st->linePattern : 0;
    run.clear();
    // A lone point between two holes would vanish as a polyline, so it is drawn as a single point.
    auto flush = [&] {
      if (run.size() > 1)
        p.drawPolyline(run.data(), static_cast<int>(run.size()));
      else if (run.size() == 1)
        p.drawPoint(run[0]);
      run.clear();
    };
    // Runs of points on one pixel column make one vertical stroke: of a run only its first
    // point, its highest and lowest in the order met, and its last are drawn, which covers
    // the same pixels. Dashed lines keep every point, so that their dashes do not move.
    const bool columns = pattern == 0 || pattern == 2;
    int32_t first = -1, low = -1, high = -1, last = -1;
    double column = 0, lowY = 0, highY = 0;
    // Hands the finished column to the run in index order without repeats. If points 10 to 14
    // share a column with the extremes at 11 and 13, then 10, 11, 13 and 14 are kept; a column
    // with one point adds it once, as all four indices are equal. With first at -1 there is
    // nothing waiting.
    auto closeColumn = [&] {
      if (first < 0) return;
      const int32_t order[4] = {first, std::min(low, high), std::max(low, high), last};
      int32_t drawn = -1;
      for (int32_t k : order)
        if (k > drawn) {
          run.push_back(at(k));
          drawn = k;
        }
      first = -1;
    };
    // With pattern 1 the loop does not run at all, so only the markers are drawn.
    for (int32_t i = 0; pattern != 1 && i < se.count; ++i) {
      // A hole or a value that is not finite ends the line. The waiting column must be closed
      // before the flush, or its points would be joined to the piece after the gap.
      if (se.y[i] == d->hole || !std::isfinite(se.y[i]) || !std::isfinite(se.x[i])) {
        closeColumn();
        flush();
        continue;
      }
      if (!columns) {
        run.push_back(at(i));
        continue;
      }
      const QPointF q = at(i);
      const double col = std::floor(q.x());
      if (first >= 0 && col == column) {
        // These compare pixel positions, which grow downwards, so low is the point highest on the
        // picture.
        if (q.y() < lowY) lowY = q.y(), low = i;
        if (q.y() > highY) highY = q.y(), high = i;
        last = i;
        continue;
      }
      // The old column has to be closed before its four indices are overwritten by the new point.
      closeColumn();
      first = low = high = last = i;
      column = col;
      lowY = highY = q.y();
    }
    closeColumn();
    flush();
    if (st && st->pointStyle > 1 && st->pointSize > 0) {
      // A solid brush in the point colour fills the closed markers; the line part above left the
      // brush empty.
      p.setPen(QPen(point));
      p.setBrush(point);
      for (int32_t i = 0; i < se.count; ++i)
        if (se.y[i] != d->hole) Marker(p, at(i), st->pointStyle, st->pointSize * scale);
    }
  }
  (void)plot;
}

// The legend's entries: the labelled series, one entry a series (the pieces of one series,
// such as an access's passes, share its label).
struct LegendEntry {
  QString text;
  // Null for a series without a style; index then picks the same default colour that DrawSeries
  // uses.
  const QoTXrtSeriesStyle* style;
  int32_t index;
};
// Empty when the legend property is off. Each label list ends at its first null entry, while an
// empty string only skips its series. A text seen before is left out, also across the two sets, so
// the first series with it gives the line sample.
std::vector<LegendEntry> Legend(const XrtChart* c) {
  std::vector<LegendEntry> entries;
  if (!XrtProperty(c, XRT_LEGEND, 0)) return entries;
  for (int32_t set = 1; set <= 2; ++set) {
    char** labels = Strings(c, set == 2 ? XRT_LABELS2 : XRT_LABELS1);
    const QoTXrtDataSet* d = SetOf(c, set);
    for (int32_t s = 0; labels && d && s < d->count && labels[s]; ++s) {
      if (!*labels[s]) continue;
      const QString text = QString::fromUtf8(labels[s]);
      if (std::any_of(entries.begin(), entries.end(),
                      [&](const LegendEntry& e) { return e.text == text; }))
        continue;
      entries.push_back({text, StyleOf(c, set, s), s});
    }
  }
  return entries;
}

// scale: device pixels per screen pixel (printer pages have more).
void Paint(XrtChart* c, QPainter& p, const QRect& rect, bool window, double scale = 1.0) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const QColor back = Rgb(static_cast<int32_t>(XrtProperty(c, XRT_BACKGROUND, 0xffffff)));
  p.fillRect(rect, back);
  const QColor ink(0, 0, 0);
  const QFont header = FontOf(c, XRT_FONT_HEADER, scale),
              footer = FontOf(c, XRT_FONT_FOOTER, scale),
              legend = FontOf(c, XRT_FONT_LEGEND, scale), axis = FontOf(c, XRT_FONT_AXIS, scale);
  const QFontMetrics fm(footer), lm(legend), am(axis);
  const bool polar = XrtProperty(c, XRT_TYPE, 2) == 1;
  const QoTXrtDataSet* d2 = SetOf(c, 2);
  const bool y2 = d2 && d2->count > 0 && XrtProperty(c, XRT_Y2_SHOW, 0);
  const QoTXrtLimits l = XrtShownLimits(c);

  int top = rect.top() + 6, bottom = rect.bottom() - 6, left = rect.left() + 6,
      right = rect.right() - 6;
  // header
  std::vector<QString> headLines;
  for (char** h = Strings(c, XRT_HEADER); h && *h; ++h) headLines.push_back(QString::fromUtf8(*h));
  p.setPen(ink);
  p.setFont(header);
  for (const QString& h : headLines) {
    // a title wider than the picture wraps at its blanks; a word still too wide is drawn smaller
    const int room = std::max(1, rect.width() - 12);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QFont f = header;
    // The box is made very tall so that only the width limits the wrapping and the returned height
    // is the true one.
    QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, room, 1 << 20), flags, h);
    while (need.width() > room && f.pixelSize() > 6) {
      // Each round takes off at least one pixel, as the division rounds down: 20, 18, 16, 14, 12,
      // 10, 9, 8, 7, 6. The loop therefore ends, at 6 at the latest.
      f.setPixelSize(std::max(6, f.pixelSize() * 9 / 10));
      need = QFontMetrics(f).boundingRect(QRect(0, 0, room, 1 << 20), flags, h);
    }
    p.setFont(f);
    const int height = std::max(need.height(), QFontMetrics(f).height());
    p.drawText(QRect(rect.left() + 6, top, room, height), flags, h);
    top += height;
  }
  if (!headLines.empty()) top += 4;
  // footer: the picked point's time
  std::vector<QString> footLines;
  for (char** f = Strings(c, XRT_FOOTER); f && *f; ++f) footLines.push_back(QString::fromUtf8(*f));
  p.setFont(footer);
  // Lines are placed from the bottom upwards, so they are taken in reverse to read in their own
  // order.
  for (auto it = footLines.rbegin(); it != footLines.rend(); ++it) {
    bottom -= fm.height();
    p.drawText(QRect(rect.left(), bottom, rect.width(), fm.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, *it);
  }
  // legend: the labelled series, at the right
  const std::vector<LegendEntry> entries = Legend(c);
  int legendWidth = 0;
  // The 34 covers the 30 pixels that the line sample and its gap take below, plus a little air.
  // The legend gets at most a third of the picture; longer texts are shortened when drawn.
  for (const LegendEntry& e : entries)
    legendWidth = std::max(legendWidth, lm.horizontalAdvance(e.text) + 34);
  legendWidth = std::min(legendWidth, rect.width() / 3);
  if (legendWidth) right -= legendWidth + 6;

  // axes room
  const bool logY = XrtProperty(c, XRT_Y_LOG, 0) != 0, logY2 = XrtProperty(c, XRT_Y2_LOG, 0) != 0;
  const std::vector<Tick> yt = AxisTicks(c, Labels(c, XRT_Y_ANNO, XRT_Y_VALUE_LABELS), l.ymin,
                                         l.ymax, logY, XrtPropertyDouble(c, XRT_Y_GRID, 0));
  const std::vector<Tick> y2t =
      y2 ? AxisTicks(c, Labels(c, XRT_Y2_ANNO, XRT_Y2_VALUE_LABELS), l.y2min, l.y2max, logY2, 0)
         : std::vector<Tick>{};
  const std::vector<Tick> xt = AxisTicks(c, Labels(c, XRT_X_ANNO, XRT_X_VALUE_LABELS), l.xmin,
                                         l.xmax, false, XrtPropertyDouble(c, XRT_X_TICK, 0));
  int yw = 0, y2w = 0;
  for (const Tick& t : yt) yw = std::max(yw, am.horizontalAdvance(t.text));
  for (const Tick& t : y2t) y2w = std::max(y2w, am.horizontalAdvance(t.text));
  const int rotation = static_cast<int>(XrtProperty(c, XRT_X_ANNO_ROTATION, 0));
  int xh = am.height();
  // Turned labels need as much height as the longest text is wide.
  if (rotation == 90 || rotation == 270) {
    xh = 0;
    for (const Tick& t : xt) xh = std::max(xh, am.horizontalAdvance(t.text));
  }
  const char* xTitle = reinterpret_cast<const char*>(XrtProperty(c, XRT_X_TITLE, 0));
  const char* yTitle = reinterpret_cast<const char*>(XrtProperty(c, XRT_Y_TITLE, 0));
  const char* y2Title = reinterpret_cast<const char*>(XrtProperty(c, XRT_Y2_TITLE, 0));
  left += yw + 8 + (yTitle && *yTitle ? am.height() + 4 : 0);
  if (y2) right -= y2w + 8 + (y2Title && *y2Title ? am.height() + 4 : 0);
  // the x labels centred on the axis' ends stay inside the picture
  if (rotation != 90 && rotation != 270 && !xt.empty()) {
    left = std::max(left, rect.left() + 2 + am.horizontalAdvance(xt.front().text) / 2);
    right = std::min(right, rect.right() - 2 - am.horizontalAdvance(xt.back().text) / 2);
  }
  bottom -= xh + 8 + (xTitle && *xTitle ? am.height() + 4 : 0);
  top += am.height() / 2;
  // At least 10 pixels each way, so the factors below stay positive however small the picture is.
  QRect plot(left, top, std::max(10, right - left), std::max(10, bottom - top));
  if (polar) {
    // A polar chart gets the largest square that fits, centred in the free area.
    const int side = std::min(plot.width(), plot.height());
    plot = QRect(plot.left() + (plot.width() - side) / 2, plot.top() + (plot.height() - side) / 2,
                 side, side);
  }
  // Only window drawings record the layout; files and prints pass false and so leave the window's
  // measures alone. Positions are relative to rect, and the plot sizes are one less than the pixel
  // counts, matching pw and ph below.
  if (window) {
    QoTXrtLayout L;
    L.width = rect.width();
    L.height = rect.height();
    L.left = plot.left() - rect.left();
    L.top = plot.top() - rect.top();
    L.plotWidth = plot.width() - 1;
    L.plotHeight = plot.height() - 1;
    XrtSetLayout(c, L);
  }
  // data to pixels: x' = ox + x * sx, y' = oy - y * sy (log axes in decades)
  const double pw = plot.width() - 1, ph = plot.height() - 1;
  // With plot.left() 50, pw 100 and x from 10 to 20, sx is 10 and ox is -50, so x = 15 lands on
  // pixel 100, the middle.
  const double sx = pw / (l.xmax - l.xmin), ox = plot.left() - l.xmin * sx;
  // With log and limits 1 to 1000 over 300 pixels, sy is 100 per decade, so the value 10 lies 100
  // pixels above the bottom.
  auto yScale = [&](double lo, double hi, bool log, double& sy, double& oy) {
    if (log && lo > 0 && hi > 0) {
      lo = std::log10(lo);
      hi = std::log10(hi);
    }
    sy = ph / (hi - lo);
    oy = plot.top() + ph + lo * sy;
  };
  double sy = 1, oy = 0, sy2 = 1, oy2 = 0;
  yScale(l.ymin, l.ymax, logY, sy, oy);
  yScale(l.y2min, l.y2max, logY2, sy2, oy2);
  auto ypix = [&](double v, bool log, double s, double o) {
    return o - (log && v > 0 ? std::log10(v) : v) * s;
  };

  // grids
  QPen grid(QColor(192, 192, 192));
  grid.setStyle(Qt::DotLine);
  p.setPen(grid);
  const double gx = XrtPropertyDouble(c, XRT_X_GRID, 0), gy = XrtPropertyDouble(c, XRT_Y_GRID, 0);
  // Lines that would fall on the frame are left out, and a grid of 500 or more intervals is not
  // drawn at all.
  if (gx > 0 && (l.xmax - l.xmin) / gx < 500)
    for (double v = l.xmin + gx; v < l.xmax - gx * 1e-9; v += gx) {
      const double x = std::round(ox + v * sx);
      p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.top() + ph));
    }
  if (gy > 0 && (l.ymax - l.ymin) / gy < 500)
    for (double v = l.ymin + gy; v < l.ymax - gy * 1e-9; v += gy) {
      const double y = std::round(ypix(v, logY, sy, oy));
      p.drawLine(QPointF(plot.left(), y), QPointF(plot.left() + pw, y));
    }

  // series, inside the plot
  p.save();
  // Keeps lines, markers and point texts inside the plot. The clip must be lifted by the restore
  // below before the ticks and labels, which lie outside it.
  p.setClipRect(plot);
  DrawSeries(p, c, 1, plot, sx, ox, sy, oy, logY, l.ymin, scale);
  // The second set uses its own axis only while that axis is shown; otherwise it shares the first
  // one.
  if (d2)
    DrawSeries(p, c, 2, plot, sx, ox, y2 ? sy2 : sy, y2 ? oy2 : oy, y2 ? logY2 : logY,
               y2 ? l.y2min : l.ymin, scale);
  // texts at points
  p.setFont(axis);
  for (const QoTXrtText& t : XrtTexts(c)) {
    const QoTXrtDataSet* d = SetOf(c, t.desc.dataSet);
    // A text may name a series or point that the data no longer has, so both indices are checked
    // before use, and a text on a hole is skipped.
    if (!d || !d->series || t.desc.series < 0 || t.desc.series >= d->count) continue;
    const QoTXrtSeries& se = d->series[t.desc.series];
    if (t.desc.point < 0 || t.desc.point >= se.count || se.y[t.desc.point] == d->hole) continue;
    const bool second = t.desc.dataSet == 2 && y2;
    const QPointF at(ox + se.x[t.desc.point] * sx, ypix(se.y[t.desc.point], second ? logY2 : logY,
                                                        second ? sy2 : sy, second ? oy2 : oy));
    p.setPen(ink);
    // The last line's baseline ends 4 pixels above the point: two lines of height 12 at y = 100
    // get baselines 84 and 96.
    double y = at.y() - 4 - am.height() * static_cast<double>(t.lines.size());
    for (const std::string& line : t.lines) {
      y += am.height();
      p.drawText(QPointF(at.x() + 4, y), QString::fromStdString(line));
    }
  }
  p.restore();

  // frame, ticks and labels
  p.setPen(QPen(ink, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(plot.left(), plot.top(), pw, ph));
  p.setFont(axis);
  // as many x labels as their widths allow: a label that would run into the one before it, or
  // past the picture's edge, is left out with its tick
  double lastRight = -1e18;
  const int gap = am.horizontalAdvance(QStringLiteral("  "));
  for (const Tick& t : xt) {
    if (t.value < l.xmin - 1e-9 * (l.xmax - l.xmin) || t.value > l.xmax + 1e-9 * (l.xmax - l.xmin))
      continue;
    const double x = std::round(ox + t.value * sx);
    const bool upright = rotation == 90 || rotation == 270;
    const double half = upright ? am.height() / 2.0 : am.horizontalAdvance(t.text) / 2.0;
    // With a gap of 6 and labels 40 wide at 100, 130 and 160, the first ends at 120, the second
    // would start at 110 and is dropped, and the third starts at 140 and is drawn. A dropped label
    // does not move lastRight.
    if (x - half < lastRight + gap || x - half < rect.left() || x + half > rect.right() + 1)
      continue;
    lastRight = x + half;
    p.drawLine(QPointF(x, plot.top() + ph), QPointF(x, plot.top() + ph + 4));
    if (rotation == 90 || rotation == 270) {
      p.save();
      p.translate(x + am.ascent() / 2.0, plot.top() + ph + 6);
      p.rotate(90);
      p.drawText(QPointF(0, 0), t.text);
      p.restore();
    } else {
      const int w = am.horizontalAdvance(t.text);
      p.drawText(QPointF(x - w / 2.0, plot.top() + ph + 6 + am.ascent()), t.text);
    }
  }
  for (const Tick& t : yt) {
    const double y = std::round(ypix(t.value, logY, sy, oy));
    // One pixel of slack keeps ticks on the plot's ends that rounding has moved just outside.
    if (y < plot.top() - 1 || y > plot.top() + ph + 1) continue;
    p.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
    p.drawText(QPointF(plot.left() - 6 - am.horizontalAdvance(t.text), y + am.ascent() / 2.0 - 1),
               t.text);
  }
  for (const Tick& t : y2t) {
    const double y = std::round(ypix(t.value, logY2, sy2, oy2));
    if (y < plot.top() - 1 || y > plot.top() + ph + 1) continue;
    p.drawLine(QPointF(plot.left() + pw, y), QPointF(plot.left() + pw + 4, y));
    p.drawText(QPointF(plot.left() + pw + 6, y + am.ascent() / 2.0 - 1), t.text);
  }
  if (xTitle && *xTitle)
    p.drawText(QRect(plot.left(), plot.top() + plot.height() + xh + 8, plot.width(), am.height()),
               Qt::AlignHCenter, QString::fromUtf8(xTitle));
  if (yTitle && *yTitle) {
    p.save();
    // The origin is moved first and turned afterwards, so that the text's middle lies at the
    // plot's middle height and it reads upwards.
    p.translate(plot.left() - yw - 10 - am.descent(), plot.center().y());
    p.rotate(-90);
    const QString t = QString::fromUtf8(yTitle);
    p.drawText(QPointF(-am.horizontalAdvance(t) / 2.0, 0), t);
    p.restore();
  }
  if (y2 && y2Title && *y2Title) {
    p.save();
    p.translate(plot.left() + pw + y2w + 10 + am.ascent(), plot.center().y());
    p.rotate(90);
    const QString t = QString::fromUtf8(y2Title);
    p.drawText(QPointF(-am.horizontalAdvance(t) / 2.0, 0), t);
    p.restore();
  }
  // legend
  if (!entries.empty()) {
    p.setFont(legend);
    const int lx = rect.right() - 6 - legendWidth;
    int ly = plot.top();
    for (const LegendEntry& e : entries) {
      // Entries that would run past the bottom of the picture are left out.
      if (ly + lm.height() > rect.bottom()) break;
      QPen pen(Rgb(e.style ? e.style->lineColor : kDefaults[e.index % 6]));
      pen.setWidth(std::max(1, e.style ? std::min(e.style->lineWidth, 6) : 1));
      p.setPen(PatternPen(pen, e.style ? e.style->linePattern : 0));
      const int my = ly + lm.height() / 2;
      p.drawLine(lx, my, lx + 24, my);
      p.setPen(ink);
      p.drawText(QRect(lx + 30, ly, legendWidth - 30, lm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 lm.elidedText(e.text, Qt::ElideRight, legendWidth - 30));
      ly += lm.height();
    }
  }
  p.restore();
}

// The file picture takes the size of the chart's layout, held between 16 and 8192 each way so that
// a layout of zero still gives a picture and a huge one does not exhaust memory.
QSize PictureSize(const XrtChart* c) {
  const QoTXrtLayout& L = XrtLayout(c);
  const int w = std::clamp(L.width, 16, 8192), h = std::clamp(L.height, 16, 8192);
  return {w, h};
}

// The text is lowered but ext is not, so ext must be given in lower case; ".PNG" then matches
// ".png".
bool EndsWith(std::string s, const char* ext) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const size_t n = std::strlen(ext);
  return s.size() >= n && s.compare(s.size() - n, n, ext) == 0;
}

// Written beside the target under a new name, then renamed over it: a failed picture never
// leaves a cut-off file where the old one stood. Folders and other non-files are refused.
// The bytes of a picture through the one checked save; a failure is posted with the file
// and the reason.
bool SavePicture(const std::string& target, const QByteArray& bytes) {
  // The view carries its own length, so zero bytes inside the picture do not cut it short.
  const int e = pyx::platform::saveFileAtomically(
      target, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (e) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(e), "QoXrtQtDraw", __LINE__,
                "The picture %s cannot be written: %s; the old file is kept", target.c_str(),
                pyx::platform::saveErrorText(e).c_str());
  }
  return e == 0;
}

// The picture is made in memory and saved through the one checked save: a full disk or a
// failed write leaves the old file whole and fails the call.
int32_t DrawToFile(XrtChart* c, const char* path, int32_t) {
  const std::string target = path;
  std::error_code ec;
  if (pyx::platform::checkWriteTarget(target) != 0) return 0;
  const fs::path parent = fs::path(target).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) return 0;
  const QSize size = PictureSize(c);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return 0;
  bool ok = false;
  if (EndsWith(target, ".pdf")) {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 96 dots to the inch one page unit is one pixel, so Paint can use the same rectangle as
    // for an image: 960 by 480 pixels make a page of 720 by 360 points.
    pdf.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / 96.0, size.height() * 72.0 / 96.0),
                              QPageSize::Point));
    QPainter p;
    if (p.begin(&pdf)) {
      Paint(c, p, QRect(0, 0, size.width(), size.height()), false);
      // Ending the painter finishes the PDF, so it has to happen before the bytes are used.
      ok = p.end();
    }
  } else {
    // A new QImage holds undefined pixels; Paint covers them by filling the whole rectangle first.
    QImage img(size, QImage::Format_RGB32);
    if (!img.isNull()) {
      QPainter p(&img);
      Paint(c, p, QRect(0, 0, size.width(), size.height()), false);
      p.end();
      // Every ending other than .pdf and .png is written as BMP.
      ok = img.save(&buffer, EndsWith(target, ".png") ? "PNG" : "BMP");
    }
  }
  buffer.close();
  return ok && SavePicture(target, bytes) ? 1 : 0;
}

// Draws on the caller's active painter and leaves it active. The height follows the picture's
// proportions: a width of 600 for an 800 by 400 picture gives 300. A device of 600 dots per inch
// gives scale 6.25, and below 96 the scale stays 1.
int32_t DrawToDC(XrtChart* c, void* painter, int32_t x, int32_t y, int32_t width) {
  auto* p = static_cast<QPainter*>(painter);
  if (!p->isActive()) return 0;
  const QSize s = PictureSize(c);
  const int h = std::max(1, static_cast<int>(std::lround(double(width) * s.height() / s.width())));
  const double scale = p->device() ? std::max(1.0, p->device()->logicalDpiX() / 96.0) : 1.0;
  Paint(c, *p, QRect(x, y, width, h), false, scale);
  return 1;
}

// The pointer is read back as a QObject, so it must have been stored as one. The call returns
// before anything is repainted.
void Repaint(void* window) {
  // a QWidget: its update slot, queued by the event loop
  if (auto* o = static_cast<QObject*>(window))
    QMetaObject::invokeMethod(o, "update", Qt::QueuedConnection);
}

// The page is made in memory and saved as pictures are.
int32_t PrintPage(XrtChart* c, const char* path, double w, double h, int32_t dpi) {
  const std::string target = path;
  if (pyx::platform::checkWriteTarget(target) != 0) return 0;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return 0;
  bool ok = false;
  {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(dpi);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Inch));
    pdf.setTitle("(XrtGraph)");
    QPainter p;
    if (p.begin(&pdf)) {
      // The width is the page's full width in device pixels.
      ok = XrtDrawToDC(c, &p, 2, 2, 0, 0, pdf.width(), 1) == 1;
      // end() stands first so that it runs even when the drawing failed; either failure makes the
      // result 0.
      ok = p.end() && ok;
    }
  }
  buffer.close();
  return ok && SavePicture(target, bytes) ? 1 : 0;
}

// The entries are matched by position, so their order must follow the struct's. The table is
// static because the chart code is given its address.
const QoTXrtBackend kBackend{DrawToFile, DrawToDC, Repaint, PrintPage};

}  // namespace

// QoGxQtInstall comes first because it makes sure the QGuiApplication exists, which Qt needs
// before fonts can be used.
void QoXrtQtInstall() {
  QoGxQtInstall();
  XrtSetBackend(&kBackend);
}

// Paints at scale 1; pass window as true only for the on-screen view, as that overwrites the
// chart's layout. A null chart draws nothing.
void QoXrtQtPaint(XrtChart* chart, QPainter& painter, const QRect& rect, bool window) {
  if (chart) Paint(chart, painter, rect, window);
}

// Gives the full texts in drawing order, before any shortening or cutting off for lack of room; a
// null chart gives an empty list.
std::vector<std::string> QoXrtQtLegend(const XrtChart* chart) {
  std::vector<std::string> out;
  if (chart)
    for (const LegendEntry& e : Legend(chart)) out.push_back(e.text.toStdString());
  return out;
}
