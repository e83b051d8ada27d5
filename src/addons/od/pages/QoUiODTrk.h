// The Tracking Data page of the scenario's KELM tab: the tracking-data files with their
// formats, the minimum time between passes, Run TDF, the Edit Tracking Data sub-page and
// the tracking-data summary report. A run changes the record at once; closing the sheet
// without Apply puts the files, the summary and the minimum time back.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoScODTrkRun.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiODTrk {
  QoTUiList files;  // list view: "Type" (the format's 21-character name), "File" (the path)
  QoTUiChoice format;
  QoTUiFile addFile;
  QoTUiButton remove;
  QoTUiStatic minTimeLabel;
  QoTUiEdit minTime;  // seconds
  QoTUiButton editTrk, report, runTdf;
  std::string path;
  QoTODScenario* scenario = nullptr;
  QoTODTrkSnapshot snapshot;
};

QoTUiODTrk* QoUiODTrkNew(const char* scenarioPath, QoTODScenario* scenario);
// The rows as the record will take them.
QoTODTrkRows QoUiODTrkRows(const QoTUiODTrk* p);

// The callbacks (value block). Add file runs after the picker closed with its directory and
// file set; Remove deletes the selected rows; Format sets the chosen format on the selected
// rows; Select shows the current row's format in the choice.
int32_t QoUiODTrkAddFile(void* block);
int32_t QoUiODTrkRemove(void* block);
int32_t QoUiODTrkFormat(void* block);
int32_t QoUiODTrkSelect(void* block);
int32_t QoUiODTrkRunTdf(void* block);
// Apply and Free as the sheet calls them.
void QoUiODTrkApply(QoTUiODTrk* p);
void QoUiODTrkFree(QoTUiODTrk* p);

// The page's handlers: UiLayout-, UiInit-, UiApply-, UiFree- and UiHelpKelmTracking Data.
const QoTMethod* QoUiODTrkMethods(int32_t* count);
