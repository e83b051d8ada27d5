// The Determine Orbit tool of the scenario: the satellites that take part in orbit
// determination, the ones chosen for the run, Perform OD, and the three result reports. Its
// handlers sit on the scenario's KELM extension, so each gets the scenario's KELM record.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoScOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiODTool {
  QoTUiStatic availableLabel, selectedLabel;
  QoTUiList available;  // one row per participating satellite, the name in column 1
  QoTUiList selected;   // the satellites to estimate
  QoTUiButton add, remove;
  QoTUiButton perform;
  QoTUiButton convSumm, estimates, residuals;  // report buttons
  std::string path;                            // the scenario's
  QoTODScenario* scenario = nullptr;
};

// A value block as the tool opens: both lists hold every participating satellite, the first
// row of each selected.
QoTUiODTool* QoUiODToolNew(const char* scenarioPath, QoTODScenario* scenario);

// The callbacks (value block).
int32_t QoUiODToolAdd(void* block);
int32_t QoUiODToolRemove(void* block);
// Perform OD on the selected satellites with a record that shows its messages.
int32_t QoUiODToolPerform(void* block);
// The report buttons: open a report window on the scenario from the style.
int32_t QoUiODToolConvSumm(void* block);
int32_t QoUiODToolEstimates(void* block);
int32_t QoUiODToolResiduals(void* block);
// The selected list's names in order.
std::vector<std::string> QoUiODToolSelection(const QoTUiODTool* t);

// What a report button does: the shell installs the opening of the window (path, style);
// without it the window request is handed to the panel manager.
using QoTUiODOpenReportFn = void (*)(const std::string& path, const std::string& style);
void QoUiODSetOpenReport(QoTUiODOpenReportFn fn);
// Opens a report window on the object from the style, as the report buttons of the tool and
// the pages do.
void QoUiODOpenReport(const std::string& path, const char* style);

// The tool's handlers: UiLayout-, UiInit-, UiApply-, UiFree-, UiHelpDetermine Orbit and
// UiDialogDetermine OrbitButtonMask.
const QoTMethod* QoUiODToolMethods(int32_t* count);
