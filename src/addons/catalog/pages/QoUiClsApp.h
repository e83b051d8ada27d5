// The close-approach tool of satellites, launch vehicles and missiles: the tool page "Close
// Approach" (the analysis interval, the range, Compute) and its sub-dialog "Close Approach
// Advanced" (the catalogue file, the filters and their pads, the launch window, the display
// switches). Their handlers sit on the ClsApp extension, so each gets the object's
// close-approach settings as its data.
#pragma once
#include <string>
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

// ---- the information boxes of these pages: the shell installs the real one; without it the
// lines are posted as an information message.
using QoTUiCaInfoFn = void (*)(const std::vector<std::string>& lines);
void QoUiCaSetInfo(QoTUiCaInfoFn fn);  // null: the default
void QoUiCaInfo(const std::vector<std::string>& lines);

// What the Advanced sub-dialog edits and Compute copies into the settings.
struct QoTUiCaShared {
  std::string database;
  double launchStart = 0, launchStop = 0;  // seconds after the start of the time period
  int32_t useApoPeri = 1, useOrbitPath = 1, useTime = 1;
  double apoPeriPad = 0, orbitPathPad = 0, timePad = 0;
  int32_t showLine = 1, animHighlight = 1, staticHighlight = 1;
};

struct QoTUiClsApp {
  QoTUiStatic startLabel;
  QoTUiEdit start;
  QoTUiStatic stopLabel;
  QoTUiEdit stop;
  QoTUiStatic rangeLabel;
  QoTUiEdit range;
  QoTUiButton advanced;
  QoTUiButton compute;
  std::string path;
  QoTVehicle* vehicle = nullptr;
  QoTCaSettings* settings = nullptr;
  QoTUiCaShared shared;
  double periodStart = 0, periodStop = 0;  // the vehicle's time period (0, 0 without one)
  int32_t hasPeriod = 0;
  int32_t dateUnit = 305, distUnit = 3;
  QoErr lastRun = 0;  // what the last Compute's run answered (-1: it did not start)
};

struct QoTUiClsApAdv {
  QoTUiStatic searchGroup, filterGroup, windowGroup, displayGroup;  // the group titles
  QoTUiStatic dbLabel;
  QoTUiEdit db;  // the file name of the collision database
  QoTUiFile browse;
  QoTUiStatic apoPeriLabel, orbitPathLabel, timeLabel;
  QoTUiEdit apoPeriPad, orbitPathPad, timePad;
  QoTUiStatic startLabel, stopLabel;
  QoTUiEdit start, stop;  // launch window as dates
  QoTUiCheck useApoPeri, useOrbitPath, useTime;
  QoTUiCheck showLine, animHighlight, staticHighlight;
  std::string directory;
  QoTUiClsApp* tool = nullptr;
  QoTUiMsgLines message;  // what verify answers
};

// The change callbacks, named for the tests.
int32_t QoUiClsAppStartCheck(void* block);
int32_t QoUiClsAppStopCheck(void* block);
int32_t QoUiClsAppRangeChanged(void* block);
// Compute: answers 1 when the run started.
int32_t QoUiClsAppCompute(void* block);
int32_t QoUiClsApAdvFilterSwitched(void* block);
int32_t QoUiClsApAdvFileChosen(void* block);

// The sub-dialog as the Advanced... button opens it: the shell installs a modal sheet of
// "ClsApAdv" on the object with the tool page's block as argument; without it nothing opens.
using QoTUiCaOpenAdvancedFn = void (*)(QoTUiClsApp* tool);
void QoUiCaSetOpenAdvanced(QoTUiCaOpenAdvancedFn fn);

// The page handlers of the ClsApp extension of Satellite, LaunchVehicle and Missile:
// UiInit-, UiLayout-, UiFree- and UiHelpClose Approach, then UiInit-, UiLayout-, UiApply-,
// UiVerify-, UiFree- and UiHelpClsApAdv.
const QoTMethod* QoUiClsAppMethods(int32_t* count);
