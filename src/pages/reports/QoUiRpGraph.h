// Graph windows and strip charts: the graph data record with its private style copy, the
// chart record built from the style's fetched data and handed to the chart module, the view
// (zoom stack, scroll bars, axis and point labels), the picking read-out, the menus and the
// remote graph-to-file entry. No Qt here: the shell's window draws the chart and calls in.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiWnd.h"
#include "render/chart/QoXrtChart.h"
#include "reports/QoRptStyle.h"

// Graph style kinds.
enum : int32_t {
  QO_UI_RP_TIME_XY = 1,
  QO_UI_RP_XY = 2,
  QO_UI_RP_INTERVAL = 3,
  QO_UI_RP_POLAR = 4,
  QO_UI_RP_POLAR90 = 5,
};

// A view of the zoom stack; the first entry holds the full extents.
struct QoTUiRpZoom {
  int32_t done = 0, keep = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, y2min = 0, y2max = 0;
  double last = 0;
};
// The rubber band of a zoom.
struct QoTUiRpZoomDrag {
  int32_t anchorX = 0, anchorY = 0, curX = 0, curY = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t dragging = 0, armed = 0;
};
// The time of one sample of the x element, with the texts placed at its point.
struct QoTUiRpPointTime {
  double time = 0;
  std::vector<QoWord> texts;
};

// A data set as the build fills it: series of x and y.
struct QoTUiRpSet {
  std::vector<std::vector<double>> x, y;
  size_t Count() const { return x.size(); }
};

struct QoTUiRpChart {
  XrtChart* chart = nullptr;  // set by the window
  QoTUiRpSet* set1 = nullptr;
  QoTUiRpSet* set2 = nullptr;
  QoTXrtDataSet* given1 = nullptr;  // the copies the chart holds
  QoTXrtDataSet* given2 = nullptr;
  QoTXrtSeriesStyle** styles1 = nullptr;  // null-terminated
  QoTXrtSeriesStyle** styles2 = nullptr;
  QoTXrtValueLabel** xLabels = nullptr;  // null-terminated
  int32_t rotation = 0;
  char* xTitle = nullptr;
  QoTXrtValueLabel** yLabels = nullptr;
  char* yTitle = nullptr;
  QoTXrtValueLabel** y2Labels = nullptr;
  char* y2Title = nullptr;
  char** header = nullptr;  // null-terminated
  int32_t legend = 1;
  char** labels1 = nullptr;  // one per series, null-terminated
  char** labels2 = nullptr;
  int32_t polar = 0, yLog = 0, y2Log = 0;
  double xGrid = 0, yGrid = 0, xTick = 0, yTick = 0;
  std::vector<QoTUiRpZoom> zoom;
  QoTUiRpZoomDrag* drag = nullptr;
  std::vector<double>* shown = nullptr;  // strip charts: the times shown
  std::vector<std::vector<QoTUiRpPointTime>> pointTimes;
  int32_t pointFrequency = 0;
  int32_t frozen = 0, rebuilding = 0;
  // strip charts
  double stripStart = 0;
  int32_t started = 0;
  int32_t grid1 = 0;  // polar: the series of set 1 that are grid lines, at the end
};

// A read-out field: changed flag and text.
struct QoTUiRpField {
  int32_t changed = 0;
  std::string text;
};
// A scroll bar on 0 to 100.
struct QoTUiRpScroll {
  int32_t line = 1, page = 100, max = 100, position = 0;
  int32_t enabled = 0, arrows = 0;
  int32_t updates = 0;  // how often it was set
};

struct QoTUiRpGraphData;
struct QoTUiRpDynGraph : QoTDynGraph {
  QoTUiRpGraphData* owner = nullptr;
};

struct QoTUiRpGraphData {
  void* window = nullptr;  // the CQoWnd
  QoWord objData = 0;
  QoTRptStyle* style = nullptr;  // a private copy, owned
  int32_t dynamic = 0;
  int32_t noData = 0;
  int32_t noDataSaid = 0;        // the last build told the user there is nothing to graph
  QoTUiWinMenu* menu = nullptr;  // owned
  QoTUiRpChart* chart = nullptr;
  QoTUiRpScroll hbar, vbar;
  std::string zoomInPicture, zoomOutPicture;  // paths of readable pictures, or ""
  std::string restoreCaption = "Restore";
  std::string captions[4];
  QoTUiRpField fields[5];  // cursor x, cursor y, nearest x, nearest y, nearest series
  QoTUiRpDynGraph dyn;
  int32_t selfReferred = 0;
};

// ---- the record's life cycle
// Builds the record for the window; objects: what the sections expand over.
void QoUiRpGraphInit(const char* path, QoTUiRpGraphData* rec, QoTList* objects);
// Rebuilds the chart: a graph converts its data again, fetching them anew with `refetch`;
// a strip chart fetches every time it shows again either way.
void QoUiRpGraphRefresh(QoTUiRpGraphData* rec, int32_t refetch);
void QoUiRpGraphFree(QoTUiRpGraphData* rec);
// One animation cycle of a strip chart at t.
void QoUiRpGraphCycle(QoTUiRpGraphData* rec, double t);

// ---- the chart record
QoTUiRpChart* QoUiRpBuildChart(QoTUiRpGraphData* rec);
void QoUiRpChartApply(const char* path, QoTUiRpChart* chart);
void QoUiRpChartFree(QoTUiRpChart* chart, int32_t full);
// The header's date: " 4 Dec 2026 03:56:49" (local time, English months).
std::string QoUiRpHeaderDate(std::time_t when);
// The clock of the header (tests set one; null: the system's).
void QoUiRpSetClock(std::time_t (*clock)());

// ---- the view
void QoUiRpZoomIn(QoTUiRpGraphData* rec);
void QoUiRpZoomOut(QoTUiRpGraphData* rec);
void QoUiRpZoomRestore(QoTUiRpGraphData* rec);
struct QoTUiRpMouse {
  int32_t kind;    // 1 press, 2 release, 3 move
  int32_t button;  // 1 left
  int32_t x, y;
};
void QoUiRpZoomMouse(XrtChart* chart, const QoTUiRpMouse& event, QoTUiRpGraphData* rec);
// A scroll action on a bar: the new position, or -1 when it does not move.
enum : int32_t {
  QO_UI_RP_LINE_BACK,
  QO_UI_RP_LINE_ON,
  QO_UI_RP_PAGE_BACK,
  QO_UI_RP_PAGE_ON,
  QO_UI_RP_THUMB_POSITION,
  QO_UI_RP_THUMB_TRACK,
  QO_UI_RP_TO_START,
  QO_UI_RP_TO_END,
  QO_UI_RP_END_SCROLL,
};
int32_t QoUiRpGraphScroll(const QoTUiRpScroll& bar, int32_t action, int32_t thumb);
void QoUiRpScrollX(QoTUiRpGraphData* rec);
void QoUiRpScrollY(QoTUiRpGraphData* rec);
void QoUiRpSetLimits(QoTUiRpGraphData* rec, double xmin, double xmax, double ymin, double ymax,
                     double y2min, double y2max, int32_t updateBars);
void QoUiRpFreezeLayout(QoTUiRpChart* chart);
void QoUiRpTimeLabels(QoTUiRpGraphData* rec);
void QoUiRpPointLabels(const char* path, QoTUiRpChart* chart, const QoTRptStyle* style);
void QoUiRpRemovePointLabels(QoTUiRpChart* chart);
void QoUiRpReapplyLabels(const char* path, QoTUiRpChart* chart, const QoTRptStyle* style);
// The value in the units of the set as a text (and as a number when `number` is given).
std::string QoUiRpValueText(double value, int32_t dimension, QoTList* units, double* number);
// The points of a series that get a time label at frequency f (from 0).
std::vector<int32_t> QoUiRpLabelPoints(int32_t count, int32_t frequency);

// ---- picking
void QoUiRpPick(XrtChart* chart, const QoTUiRpMouse& event, QoTUiRpGraphData* rec);
// A number as the read-out shows it.
std::string QoUiRpPickNumber(double v);
// Polar read-out: r and theta (degrees) of a chart point.
void QoUiRpPolarReadout(int32_t styleType, double x, double y, double* r, double* theta);

// ---- menus and commands
void QoUiRpGraphSave(void* record);
void QoUiRpGraphPrint(QoTUiRpGraphData* rec);
// The folder the picture dialogs start in.
const std::string& QoUiRpGraphPictureDir();
// The remote entry: the graph window opened and its picture written to the command's file.
QoWord CreateGraphIPC(const char* path, QoWord data, QoWord arg, QoErr& err);

// The window class of graphs and strip charts.
class CReportGraphData : public CQoWnd {
 public:
  CReportGraphData(const char* path, QoTUiWinRequest* request);
  ~CReportGraphData() override;
  QoTUiRpGraphData* Data() const;
  void FreeOrphan(QoWord pageRec) override;
  bool Print() override;
  // Makes the chart with its creation settings (the border, and the window colour of the
  // desktop as 0x00bbggrr) and applies the record to it.
  void CreateChart(int32_t windowColor = 0xf0f0f0);
  // A scroll action on a bar (thumb: where the user holds the thumb); scrolls the chart
  // when the bar moves.
  void Scroll(bool horizontal, int32_t action, int32_t thumb = 0);
  // Mouse in the chart (window pixels); zooms while armed, else picks.
  void Mouse(const QoTUiRpMouse& event);
};

// The handlers of "GraphCreateData" and "ReportDynGrph" for the Report extension.
const QoTMethod* QoUiRpGraphMethods(int32_t* count);
// Strip charts whose object refers to itself for them, by object (tests).
int32_t QoUiRpGraphSelfReferrals(QoWord objData);
void QoUiRpGraphResetForTest();
