// Contour levels of figure-of-merit values: their bands, the colour ramp over the preference
// colours, and the layout of a legend into an annotation set.
#pragma once
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFom.h"

struct QoTFmContourLevel {
  double lower, upper;                  // the band [lower, upper)
  int32_t fill, drawColor, drawMarker;  // the layer's draw context for the level
  double value;
  int32_t color;
  int32_t markerStyle;
};

// Bands from the list's order: lower = value, upper = the next level's value, the last
// HUGE_VAL; every level draws with the layer's contour marker style and fill flag.
void QoFmContourLevelsPrepare(QoTList* levels, int32_t contourMarker, int32_t fill, QoErr& err);
QoTList* QoFmNewContourList(QoErr& err);
QoTFmContourLevel* QoFmAddContourLevel(QoTList* levels, double value, int32_t color, int32_t marker,
                                       QoErr& err);
// The 0-based position of the level whose band holds the value, or -1 (below the first
// level, or the missing value).
int32_t QoFmContourBand(const QoTList* levels, double value);

// The next colour index of the contour ramp; restart set starts a ramp of n levels.
int32_t QoFmNextContourColor(int32_t* restart, int32_t n, QoErr& err);
void QoFmContourColorResetForTest();

// What a legend is laid out into: filled and outlined rectangles, boxes and texts, in
// window pixels (y downwards).
struct QoTFmAnnotItem {
  int32_t kind;  // 0 text, 1 filled polygon, 2 outline
  std::vector<double> x, y;
  std::string text;
  int32_t color;
};
struct QoTFmAnnotSet {
  std::vector<QoTFmAnnotItem> items;
};

struct QoTFmLegend {
  int32_t drawOnMap;
  int32_t segment;  // under the figure of merit's top segment
  double x, y;
  int32_t orientation;  // 0 VertMinToMax, 1 VertMaxToMin, 2 HorizMinToMax, 3 HorizMaxToMin
  int32_t maxPerCol, maxPerRow;
  double colorWidth, colorHeight;
  std::string title;
  int32_t discrete;
  std::string format;
  QoTFmAnnotSet annot;
};

// The defaults of a new legend.
QoTFmLegend QoFmLegendDefaults();
// Width and height of a text in pixels; replaceable until the maps measure texts.
using QoTFmMeasureFn = void (*)(const char* text, double* width, double* height);
void QoFmSetTextMeasure(QoTFmMeasureFn fn);
void QoFmLegendLayout(QoTFmLegend* legend, const QoTList* levels, QoErr& err);

// A label format as a file gives it: one conversion %[.N](f|e|E|g), N at most 99, amid plain
// text ("%%" is plain); anything else is refused and answers "%.0f".
bool QoFmFormatIsSafe(const std::string& format);
std::string QoFmCheckedFormat(const std::string& format, const char* where);
