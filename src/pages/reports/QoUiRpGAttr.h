// How graph lines are drawn: the attributes page of an open graph window
// ("GraphDataEditAttributes": its series listed, the selected one edited) and the options
// page of one element of a graph style ("GraphStyleContentOpt").
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "render/chart/QoXrtChart.h"

// The choices as a page showed them: what the user left as it was is written back as it was.
struct QoTUiRpShown {
  std::string title;
  int32_t lineColor = -1, lineStyle = -1, lineWidth = -1, pointColor = -1, pointStyle = -1,
          pointSize = -1;
};

// What the attributes page edits: one entry per listed series of each data set.
struct QoTUiRpAttrEntry {
  std::string label;
  QoTXrtSeriesStyle style{};
};
struct QoTUiRpAttrScope {
  int32_t changed = 0;
  std::vector<QoTUiRpAttrEntry> set1, set2;
  // The graph window that opened the page: its apply hands the entries back at once, so
  // that Apply redraws the chart while the page stays open.
  void* owner = nullptr;
  void (*applied)(void* owner) = nullptr;
};

struct QoTUiRpGraphAttrPage {
  QoTUiRpAttrScope* scope = nullptr;    // not owned
  const char* const* colors = nullptr;  // the colour-name table
  QoTUiList lines;
  QoTUiEdit title;
  QoTUiStatic lineLabel;
  QoTUiChoice lineColor, lineStyle, lineWidth;
  QoTUiStatic pointLabel;
  QoTUiChoice pointColor, pointStyle, pointSize;
  int32_t shownRow = 0;  // 1-based row whose entry the fields show, 0 none
  QoTUiRpShown shown;    // the fields as the row was shown
};

struct QoTUiRpGraphOptPage {
  QoWord element = 0;  // the QoTRptElement edited
  const char* const* colors = nullptr;
  QoTUiEdit title;
  QoTUiStatic lineLabel;
  QoTUiChoice lineColor, lineStyle, lineWidth;
  QoTUiStatic pointLabel;
  QoTUiChoice pointColor, pointStyle, pointSize;
  QoTUiRpShown shown;
};

// The selection callback of the line list: the row left keeps its edits, the new one shows.
int32_t QoUiRpGAttrSelect(void* block);
// The position in the colour-name table of the name the colour file gives an RGB value
// (0x00bbggrr); 0 when no line of the file has it.
int32_t QoUiRpColorIndexOfRgb(const char* const* colors, int32_t rgb);
// A colour name's RGB value (0x00bbggrr).
int32_t QoUiRpColorRgb(const char* name);

// UiLayout, UiInit, UiApply, UiFree and UiHelp of both pages.
const QoTMethod* QoUiRpGAttrMethods(int32_t* count);
