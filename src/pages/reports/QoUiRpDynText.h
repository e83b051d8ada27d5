// The dynamic display: one line per element of a style's time-varying sections, a label and
// the element's value at the animation time, kept current by the object's dynamic data on
// every animation cycle and change notice. The window's rows and scroll rules live here; the
// shell paints them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiWnd.h"
#include "reports/QoRptStyle.h"

// What the dynamic data calls at every cycle, with the record it is for.
struct QoTUiRpDynTextData;
struct QoTUiRpDynTable : QoTDynTable {
  QoTUiRpDynTextData* owner = nullptr;
};

// The record (the page record's value block).
struct QoTUiRpDynTextData {
  void* window;  // the CQoWnd, null once it is gone
  QoWord objData;
  QoTRptStyle* style;  // a private copy, owned
  QoTUiWinMenu* menu;  // owned
  // the lines: column 1 the label, column 2 the value
  std::vector<std::pair<std::string, std::string>> rows;
  int32_t widestLabel = 0;                   // characters
  int32_t valueWidth = 25;                   // characters
  QoTUiDisplaySettings* settings = nullptr;  // owned, or null
  QoTUiRpDynTable table;
  int32_t updates = 0;  // evaluations so far
};

// Evaluates the record's rows at time t (seconds from the epoch) and refreshes its window.
void QoUiRpDynTextUpdate(QoTUiRpDynTextData* rec, double t);
// The labels again, from the elements' units (after a units change).
void QoUiRpDynTextLabels(QoTUiRpDynTextData* rec);

// The scroll state of the window: first visible line, visible lines, lines.
struct QoTUiDynScroll {
  int32_t first = 0, visible = 0, lines = 0;
};
enum : int32_t {
  QO_UI_SCROLL_LINE_UP,
  QO_UI_SCROLL_LINE_DOWN,
  QO_UI_SCROLL_PAGE_UP,
  QO_UI_SCROLL_PAGE_DOWN,
  QO_UI_SCROLL_THUMB,  // moves by `delta` lines
  QO_UI_SCROLL_TOP,
  QO_UI_SCROLL_BOTTOM,
  QO_UI_SCROLL_END,  // thumb position and end of scroll: nothing
};
// One scroll action; answers whether the first line changed.
bool QoUiDynScrollDo(QoTUiDynScroll& s, int32_t action, int32_t delta = 0);
// After a move or resize: the lines that fit the client, the last page kept full.
void QoUiDynScrollResize(QoTUiDynScroll& s, int32_t clientHeight, int32_t lineHeight);

// The window: its rows come from the record.
class CQoUiRpDynT : public CQoWnd {
 public:
  CQoUiRpDynT(const char* path, QoTUiWinRequest* request);
  ~CQoUiRpDynT() override;
  QoTUiRpDynTextData* Data() const;
  void FreeOrphan(QoWord pageRec) override;
  QoTUiDynScroll scroll;
  int32_t caption = 1;  // 0 in the compact form
  // The double click: compact form and back.
  void ToggleCompact() { caption = caption ? 0 : 1; }
};

// The handlers of "ReportDynText" for the Report extension.
const QoTMethod* QoUiRpDynTextMethods(int32_t* count);
// Displays whose object refers to itself for them, by object (tests).
int32_t QoUiRpDynTextSelfReferrals(QoWord objData);
void QoUiRpDynTextResetForTest();
