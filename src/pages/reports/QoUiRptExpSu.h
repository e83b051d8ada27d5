// The export set-up page ("ReportStyleExportSetup"): the export options file rptrc read into
// the page's controls and written again on apply, with the report engine's own reader.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "reports/QoReportOps.h"

struct QoTUiRptExpSu {
  QoTUiCheck showStartStop;
  QoTUiRadio quotes;  // 0 Char, 1 All, 2 None
  QoTUiCheck headerInQuotes;
  QoTUiCheck keepReportLines;
  QoTUiRadio headers;     // 0 All, 1 One, 2 None
  QoTUiChoice delimiter;  // the five words and "User Defined"
  QoTUiEdit userDelimiter;
  QoTUiStatic hidden;
  void* page = nullptr;
  QoTUiStatic delimiterLabel;
  QoTRptExportOptions read;  // as read at the start: its number formats are written back
};

// The delimiter's change callback: the user's text is editable only for "User Defined".
int32_t QoUiRptExpSuDelimiter(void* block);
// The options the page's controls say, with the formats it read.
QoTRptExportOptions QoUiRptExpSuOptions(const QoTUiRptExpSu& page);

// UiLayout, UiInit, UiApply, UiFree and UiHelp of "ReportStyleExportSetup".
const QoTMethod* QoUiRptExpSuMethods(int32_t* count);
