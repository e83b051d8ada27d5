// The chart module behind graph windows: a chart takes its data sets, styles, labels, titles
// and limits as numbered properties (the Xrt calls), maps mouse points to data, picks the
// nearest point and draws itself. The property store, the mapping and the picking live here
// without Qt; the drawing (window, picture file, any painter device) is installed by the
// render library. Every call can be recorded, so tests see what a caller handed over and in
// which order.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/QoTypes.h"

// ---- data layouts
struct QoTXrtSeries {
  int32_t count;
  double* x;
  double* y;
};
struct QoTXrtDataSet {
  int32_t kind;  // 2: general
  int32_t unused;
  double hole;  // a y equal to it is a gap
  int32_t count;
  QoTXrtSeries* series;
};
static_assert(sizeof(QoTXrtDataSet) == 32, "the general data layout");
inline constexpr double XRT_HOLE = 1e308;

// Colours are RGB words 0x00bbggrr.
struct QoTXrtSeriesStyle {
  int32_t linePattern;  // 1 none, 2 solid, 3 long dash, 4 dotted, 5 short dash, 6 long-short-long,
                        // 7 dash-dot (0 solid)
  int32_t fillPattern;
  int32_t lineColor;
  int32_t lineWidth;
  int32_t pointStyle;  // 0 or 1 none, 2 dot, 3 box, 4 triangle, 5 diamond, 6 star, 7 upright line,
                       // 8 level line, 9 cross, 10 circle, 11 square
  int32_t pointColor;
  int32_t pointSize;
  int32_t w7, w8;
};
static_assert(sizeof(QoTXrtSeriesStyle) == 36, "the series style record");

struct QoTXrtValueLabel {
  double value;
  char* text;
};
static_assert(sizeof(QoTXrtValueLabel) == 16, "the value label record");

// A text placed at a data point: {2, data set, series, point, -, -, texts, ...}.
struct QoTXrtTextDesc {
  int32_t kind, dataSet, series, point;
  int32_t w4, w5;
  char** texts;  // null-terminated
  int32_t attach, offset, border, anchor, fore, back, w14, w15, w16;
};

// A mouse or key action of the chart: {event, modifiers, action, -, next}.
struct QoTXrtAction {
  int32_t event, modifiers, action, unused;
  QoTXrtAction* next;
};
enum : int32_t { XRT_EVENT_BUTTON1 = 1, XRT_EVENT_BUTTON2 = 2, XRT_EVENT_KEY = 3 };
enum : int32_t {
  XRT_ACTION_NONE = 0,
  XRT_ACTION_ZOOM = 1,
  XRT_ACTION_TRANSLATE = 2,
  XRT_ACTION_RESET = 3
};

struct QoTXrtMapResult {
  double x, y;
};
struct QoTXrtPickResult {
  int32_t dataSet;   // 1 or 2
  int32_t series;    // from 0
  int32_t point;     // from 0, -1 when there is none
  int32_t distance;  // pixels
};
inline constexpr int32_t XRT_REGION_IN_PLOT = -100;
inline constexpr int32_t XRT_REGION_OUTSIDE = -101;

// ---- property ids
enum : int32_t {
  XRT_REPAINT = 0x111,  // 0 while bulk changes run, 1 draws them
  XRT_Y_LOG = 0x10b,
  XRT_Y2_LOG = 0x10c,
  XRT_Y2_DATA_SET = 0x104,  // 1: data set 2 goes on the y2 axis
  XRT_BACKGROUND = 0x200,
  XRT_DATA1 = 0x300,
  XRT_DATA2 = 0x301,
  XRT_STYLES1 = 0x500,
  XRT_STYLES2 = 0x501,
  XRT_BORDER = 0x608,
  XRT_X_TICK = 0x709,
  XRT_X_GRID = 0x711,
  XRT_Y_GRID = 0x712,
  XRT_X_MAX = 0x713,
  XRT_Y_MAX = 0x714,
  XRT_Y2_MAX = 0x715,
  XRT_X_MIN = 0x716,
  XRT_Y_MIN = 0x717,
  XRT_Y2_MIN = 0x718,
  XRT_FONT_HEADER = 0x800,
  XRT_FONT_FOOTER = 0x801,
  XRT_FONT_LEGEND = 0x802,
  XRT_FONT_AXIS = 0x803,
  XRT_FOOTER_ADJUST = 0xb04,
  XRT_LAYOUT_WIDTH = 0xb09,
  XRT_LAYOUT_HEIGHT = 0xb0a,
  XRT_X_TITLE = 0xc00,
  XRT_Y_TITLE = 0xc01,
  XRT_Y2_TITLE = 0xc02,
  XRT_LABELS1 = 0xd00,
  XRT_LABELS2 = 0xd01,
  XRT_HEADER = 0xd04,
  XRT_FOOTER = 0xd05,
  XRT_X_VALUE_LABELS = 0xf00,
  XRT_Y_VALUE_LABELS = 0xf01,
  XRT_Y2_VALUE_LABELS = 0xf02,
  XRT_LEGEND = 0x4200,
  XRT_X_ANNO = 0x4300,  // 2: the axis shows its value labels
  XRT_Y_ANNO = 0x4301,
  XRT_Y2_ANNO = 0x4302,
  XRT_TYPE = 0x4b00,  // 2 plot, 1 polar
  XRT_TYPE2 = 0x4b01,
  XRT_X_ANNO_ROTATION = 0x4f03,
  XRT_Y2_SHOW = 0x5101,
};
// The ids whose values are doubles.
bool XrtIsDoubleProperty(int32_t id);

// One (id, value) of a call.
struct QoTXrtArg {
  int32_t id;
  QoWord word;
  double number;
  bool operator==(const QoTXrtArg& o) const {
    return id == o.id && word == o.word && number == o.number;
  }
};

// ---- the chart
struct XrtChart;
XrtChart* XrtCreate();
void XrtDestroy(XrtChart* chart);
// The chart draws into the window (the shell's widget); null detaches it.
void XrtAttachWindow(XrtChart* chart, void* window);
void* XrtWindow(const XrtChart* chart);

int32_t XrtSetValuesV(XrtChart* chart, const QoTXrtArg* args, int32_t n);
// (id, value) pairs ended by 0; doubles pass as doubles, everything else as words. The chart
// keeps copies of the titles, text lists, value labels and series styles it is given; data
// sets it only points to, and they stay the caller's until it hands the next.
template <class... A>
int32_t XrtSetValues(XrtChart* chart, A... a);
// (id, address) pairs ended by 0: a double* for the double ids, else a QoWord* or int32_t*.
struct QoTXrtOut {
  int32_t id;
  void* address;
  int32_t size;  // 4 or 8 for words, 0 for doubles
};
int32_t XrtGetValuesV(XrtChart* chart, const QoTXrtOut* outs, int32_t n);
template <class... A>
int32_t XrtGetValues(XrtChart* chart, A... a);

// Font texts "face,size" of the ids 0x800 to 0x803; the text got is the caller's to free.
int32_t XrtSetPropString(XrtChart* chart, int32_t id, const char* text);
int32_t XrtGetPropString(XrtChart* chart, int32_t id, char** text);
void XrtFreePropString(char* text);

QoTXrtAction* XrtGetActionList(XrtChart* chart);
int32_t XrtSetAction(XrtChart* chart, int32_t event, int32_t modifiers, int32_t action,
                     int32_t zero);

// Pixel to data coordinates of data set 1 or 2; XRT_REGION_IN_PLOT inside the plot.
int32_t XrtMap(XrtChart* chart, int32_t dataSet, int32_t x, int32_t y, QoTXrtMapResult* result);
// The data point nearest the pixel in data set 1, 2 or 3 (both); XRT_REGION_IN_PLOT inside.
int32_t XrtPick(XrtChart* chart, int32_t dataSets, int32_t x, int32_t y, QoTXrtPickResult* result,
                int32_t focus);
// Data to pixel, for the drawing and tests.
bool XrtUnmap(const XrtChart* chart, int32_t dataSet, double x, double y, double* px, double* py);

QoWord XrtTextCreate(XrtChart* chart, const QoTXrtTextDesc* desc);
void XrtTextDestroy(XrtChart* chart, QoWord handle);

// Draws on a painter (a QPainter*) at (x, y) `width` pixels wide; the height follows the
// chart's shape. 1 when drawn.
int32_t XrtDrawToDC(XrtChart* chart, void* painter, int32_t a, int32_t b, int32_t x, int32_t y,
                    int32_t width, int32_t c);
// Writes the picture: PNG for ".png", PDF for ".pdf", else BMP; 0 on failure.
int32_t XrtDrawToFile(XrtChart* chart, const char* path, int32_t format);
// A printed page: a PDF document of one page of the size (inches) at the resolution, the
// chart drawn on it through XrtDrawToDC across the page's width; 0 on failure.
int32_t XrtPrintPage(XrtChart* chart, const char* path, double widthInches, double heightInches,
                     int32_t dpi);

// ---- what the drawing sees
QoWord XrtProperty(const XrtChart* chart, int32_t id, QoWord fallback = 0);
double XrtPropertyDouble(const XrtChart* chart, int32_t id, double fallback);
bool XrtHasProperty(const XrtChart* chart, int32_t id);
std::string XrtFontText(const XrtChart* chart, int32_t id);
struct QoTXrtText {
  QoWord handle;
  QoTXrtTextDesc desc;
  std::vector<std::string> lines;
};
const std::vector<QoTXrtText>& XrtTexts(const XrtChart* chart);
// The plot rectangle and the size of the last layout (the drawing sets them).
struct QoTXrtLayout {
  int32_t width = 640, height = 480;
  int32_t left = 60, top = 30, plotWidth = 520, plotHeight = 400;
};
const QoTXrtLayout& XrtLayout(const XrtChart* chart);
void XrtSetLayout(XrtChart* chart, const QoTXrtLayout& layout);
// The limits shown: the properties when set, else the data's extents.
struct QoTXrtLimits {
  double xmin, xmax, ymin, ymax, y2min, y2max;
};
QoTXrtLimits XrtShownLimits(const XrtChart* chart);
// Repaints pending for the attached window: counts the 0x111 = 1 and other changes.
int32_t XrtRepaints(const XrtChart* chart);

// ---- the drawing backend (the render library installs it)
struct QoTXrtBackend {
  int32_t (*drawToFile)(XrtChart* chart, const char* path, int32_t format);
  int32_t (*drawToDC)(XrtChart* chart, void* painter, int32_t x, int32_t y, int32_t width);
  void (*repaint)(void* window);
  int32_t (*printPage)(XrtChart* chart, const char* path, double widthInches, double heightInches,
                       int32_t dpi);
};
void XrtSetBackend(const QoTXrtBackend* backend);

// ---- the recording sink
struct QoTXrtCall {
  std::string name;  // "XrtSetValues", "XrtTextCreate", ...
  std::vector<QoTXrtArg> args;
};
// Records every call of every chart from now on (or stops and clears).
void XrtRecord(bool on);
const std::vector<QoTXrtCall>& XrtRecorded();
void XrtRecordClear();

// ---- templates
namespace xrtdetail {
template <class T>
QoWord Word(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<QoWord>(v);
  else if constexpr (std::is_enum_v<T>)
    return static_cast<QoWord>(v);
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<QoWord>(v);
  else
    return static_cast<QoWord>(v);
}
template <class T>
double Number(T v) {
  if constexpr (std::is_pointer_v<T>)
    return 0.0;
  else
    return static_cast<double>(v);
}
inline void Pack(std::vector<QoTXrtArg>&) {}
template <class I>
void Pack(std::vector<QoTXrtArg>&, I) {}  // the closing 0
template <class I, class V, class... R>
void Pack(std::vector<QoTXrtArg>& out, I id, V value, R... rest) {
  const int32_t i = static_cast<int32_t>(id);
  if (XrtIsDoubleProperty(i))
    out.push_back({i, 0, Number(value)});
  else
    out.push_back({i, Word(value), 0.0});
  Pack(out, rest...);
}
inline void PackOut(std::vector<QoTXrtOut>&) {}
template <class I>
void PackOut(std::vector<QoTXrtOut>&, I) {}
template <class I, class P, class... R>
void PackOut(std::vector<QoTXrtOut>& out, I id, P* address, R... rest) {
  out.push_back({static_cast<int32_t>(id), static_cast<void*>(address),
                 std::is_same_v<P, double> ? 0 : static_cast<int32_t>(sizeof(P))});
  PackOut(out, rest...);
}
}  // namespace xrtdetail

template <class... A>
int32_t XrtSetValues(XrtChart* chart, A... a) {
  std::vector<QoTXrtArg> args;
  args.reserve(sizeof...(A) / 2);
  xrtdetail::Pack(args, a...);
  return XrtSetValuesV(chart, args.data(), static_cast<int32_t>(args.size()));
}
template <class... A>
int32_t XrtGetValues(XrtChart* chart, A... a) {
  std::vector<QoTXrtOut> outs;
  xrtdetail::PackOut(outs, a...);
  return XrtGetValuesV(chart, outs.data(), static_cast<int32_t>(outs.size()));
}
