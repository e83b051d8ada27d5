// The pages of the report style sheet: the Content page of report styles and dynamic
// displays (a tree of the data providers beside the style's outline rows) with its options
// dialog, the Output page (text size, colours, post-processing scripts) and the Header and
// Layout page of reports, graphs and strip charts.
//
// Each page edits a working copy of the object's style; its apply writes only its own part
// into the style and saves the whole file (QoUiRpApplyStyle).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "pages/reports/QoUiRpStyle.h"
#include "reports/QoRptStyle.h"

// ---- the Content page
struct QoTUiRpContent {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;  // not owned
  QoTRptStyle* work = nullptr;   // owned
  int32_t mode = 0;              // 0 report, 1 dynamic display
  std::vector<std::string> objects;
  std::string path;
  QoTUiList providerTree;
  QoTUiRpTree tree;
  QoTUiStatic contentLabel;
  QoTUiList contentList;
  QoTUiButton upButton, removeButton, addButton, downButton;
  QoTUiButton newSectionButton, newLineButton;
  QoTUiButton unitsButton, optionsButton;  // their titles are the sub-dialog titles
};

// The controls' steps (each answers 0, the open callbacks 1 to open).
int32_t QoUiRpContentTreeSelected(void* block);
int32_t QoUiRpContentSelected(void* block);
int32_t QoUiRpContentAdd(void* block);
int32_t QoUiRpContentRemove(void* block);
int32_t QoUiRpContentMoveUp(void* block);
int32_t QoUiRpContentMoveDown(void* block);
int32_t QoUiRpContentNewSection(void* block);
int32_t QoUiRpContentNewLine(void* block);
int32_t QoUiRpContentUnits(void* block);
int32_t QoUiRpContentOptions(void* block);
int32_t QoUiRpContentDialogClosed(void* block);
// The content list's selected position (s, l, e), 1-based with 0 below the row's level.
void QoUiRpContentPosition(const QoTUiRpContent* b, int32_t& s, int32_t& l, int32_t& e);
// Selects the content row (1-based, 0 none) and refreshes the button states.
void QoUiRpContentSelect(QoTUiRpContent* b, int32_t row);

// ---- the options dialog of a section or element
struct QoTUiRptOpt {
  QoTUiRpContent* content = nullptr;
  int32_t section = 0, line = 0, element = 0;  // what it edits
  QoTUiEdit title;
  QoTUiStatic stepLabel;
  QoTUiEdit step;
  QoTUiStatic formatGroup;
  QoTUiChoice formatKind;
  QoTUiEdit digits;
  QoTUiStatic notationLabel;
  QoTUiChoice notation;
  QoTUiStatic summaryLabel;
  QoTUiCheck sumMax, sumMin, sumMean, sumTotal, sumStdDev, sumPctOf, sumPctNot;
  QoTUiCheck summaryOnly, sumGlobal, useEphemeris, showIntervals, nameInTitle;
  QoTUiChoice expandMethod;
};
int32_t QoUiRptOptUseEphemeris(void* block);
int32_t QoUiRptOptExpandMethod(void* block);

// ---- the Output page
struct QoTUiRpDpy {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;
  QoTRptStyle* work = nullptr;
  std::string path;
  int32_t dynamic = 0;
  QoTUiEdit textSize;
  QoTUiCheck defaultColors;
  QoTUiStatic fgLabel;
  QoTUiChoice fgColor;
  QoTUiStatic bgLabel;
  QoTUiChoice bgColor;
  QoTUiStatic ppLabel;
  QoTUiStatic destLabel;
  QoTUiChoice destination;
  QoTUiCheck useScript;
  QoTUiStatic scriptLabel;
  QoTUiEdit scriptName;
  QoTUiFile scriptButton;
  int32_t shownDestination = 0;
};
int32_t QoUiRpDpyDefaultColors(void* block);
int32_t QoUiRpDpyDestination(void* block);
int32_t QoUiRpDpyUseScript(void* block);
int32_t QoUiRpDpyScriptChosen(void* block);

// ---- the Header and Layout page
struct QoTUiRptHdr {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;
  QoTRptStyle* work = nullptr;
  std::string path;
  int32_t mode = 0;  // 1 strip chart
  QoTUiStatic headerGroup;
  QoTUiCheck showDate, showName, showDescShort, showDescLong;
  QoTUiStatic layoutGroup, ticksGroup;
  QoTUiCheck ticks;
  QoTUiStatic numTickLabel;
  QoTUiEdit numTick;
  QoTUiStatic gridGroup;
  QoTUiCheck grid;
  QoTUiStatic numGridXLabel;
  QoTUiEdit numGridX;
  QoTUiStatic numGridYLabel;
  QoTUiEdit numGridY;
  QoTUiStatic numAnnotLabel;
  QoTUiEdit numAnnotations;
  QoTUiStatic rotationLabel;
  QoTUiChoice rotation;
  QoTUiStatic durationLabel;
  QoTUiEdit duration;
  QoTUiEdit title;
  QoTUiStatic pointLabelGroup;
  QoTUiCheck usePointLabels;
  QoTUiStatic freqLabel;
  QoTUiEdit frequency;
};
int32_t QoUiRptHdrTicks(void* block);
int32_t QoUiRptHdrGrid(void* block);
int32_t QoUiRptHdrPointLabels(void* block);

// The handlers of the Content pages and the options dialog, the Output pages and the Header
// and Layout pages, for the Report extension.
const QoTMethod* QoUiRpContentMethods(int32_t* count);
const QoTMethod* QoUiRpStylePageMethods(int32_t* count);
