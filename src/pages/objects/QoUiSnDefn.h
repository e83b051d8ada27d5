// The sensor's Definition and Pointing pages: a type combo box and one sub-panel per
// registered type, all bound on the one page and switched by their shown words. The sub-panel
// messages are the verb followed by the type's display name ("UiInitSimple Conic",
// "UiSetHalf Power", "UiUnsetFixed"); each receives the page's value block, whose `block`
// is the sub-panel block they work on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"
#include "pages/QoUiWidgets.h"
#include "pages/objects/QoUiOrient.h"

class CQoPropertyPage;

// An entry of a page-side type list.
struct QoTUiSnType {
  std::string typeName;
  std::string displayName;
  int32_t number = 0;  // pointing types: 1-based registration number
};

// What the Definition and Pointing pages share.
struct QoTUiSnTypePage {
  QoTUiChoice type;
  QoTSensor* sensor = nullptr;
  std::string path;
  std::vector<QoTUiSnType> list;
  int32_t current = -1;       // the entry whose sub-panel is shown
  std::vector<void*> blocks;  // one sub-panel block per entry
  void* block = nullptr;      // the block the sub-panel handlers work on
};
using QoTUiSnDefn = QoTUiSnTypePage;
using QoTUiSnPtg = QoTUiSnTypePage;

// The argument of "UiLayout<type>": the page and its value block.
struct QoTUiSnLayoutArg {
  CQoPropertyPage* page;
  QoTUiSnTypePage* block;
};

// ---- Definition sub-panels
struct QoTUiSnCone {
  QoTUiStatic group, label;
  QoTUiEdit cone;
};
struct QoTUiSnConic {
  QoTUiStatic halfGroup, clockGroup;
  QoTUiStatic innerLabel, outerLabel, minLabel, maxLabel;
  QoTUiEdit inner, outer, minClock, maxClock;
};
struct QoTUiSnHalfPwr {
  QoTUiStatic group;
  QoTUiStatic freqLabel, angleLabel, diamLabel;
  QoTUiStatic halfAngle;  // the computed half angle
  QoTUiEdit frequency, diameter;
  QoTSensor* sensor = nullptr;
  std::string path;
};
struct QoTUiSnRectPnl {
  QoTUiStatic group, vertLabel, horizLabel;
  QoTUiEdit vertical, horizontal;  // half angles
};
struct QoTUiSnSarPnl {
  QoTUiStatic elevGroup, exclGroup, sarGroup;
  QoTUiStatic minLabel, maxLabel, fwdLabel, aftLabel, altLabel;
  QoTUiEdit minElev, maxElev, fwdExcl, aftExcl, altitude;
};
struct QoTUiSnCustomPnl {
  QoTUiStatic group, label;
  QoTUiEdit file;  // the pattern file's name, "None" without one
  QoTUiFile browse;
  QoTUiButton tool;  // "Pattern Tool...", opens "PtrnTool"
  QoTSensor* sensor = nullptr;
  std::string path;
  std::string title;  // the tool's title while it is open
};

// ---- Pointing sub-panels (the editor first)
struct QoTUiSnFixedPnl {
  QoTUiOrient orient;
};
struct QoTUiSnTgtRow {
  std::string path;  // relative to the scenario root
  std::string name, className;
  QoWord data = 0;
  int32_t selected = 0;
};
struct QoTUiSnTargetedPnl {
  QoTUiOrient orient;
  QoTUiStatic typeLabel, assignedLabel, availableLabel;
  QoTUiList available;    // the tree, one flat level
  QoTUiList assigned;     // rows sorted by path
  QoTUiChoice boresight;  // "Tracking" 0, "Fixed" 1
  QoTUiButton add, remove;
  QoTUiButton times;                 // "TargetTimes...", opens "TgtTimes"
  std::vector<QoTUiSnTgtRow> nodes;  // what `available` shows
  std::string root;                  // the scenario root's path
  std::string path;
  QoTSensor* sensor = nullptr;
  std::string title;
};
struct QoTUiSnExternalPnl {
  QoTUiStatic label;
  QoTUiEdit file;  // "Pointing File"
  QoTUiFile browse;
  std::string path;
};
struct QoTUiSnSpinPnl {
  QoTUiOrient orient;
  QoTUiStatic axisGroup, scanGroup;
  QoTUiStatic coneLabel, rateLabel, offsetLabel, modeLabel, startLabel, stopLabel;
  QoTUiEdit cone, rate, offset, start, stop;
  QoTUiChoice mode;  // "Continuous" 0, "Unidirectional" 1, "Bidirectional" 2
};

// Start-up: appends {name, display name} of a registered pattern type or pointing method
// once; an unknown name adds nothing.
void QoUiSnRegPatternType(const char* typeName, QoErr& err);
void QoUiSnRegPointingType(const char* typeName, QoErr& err);
const std::vector<QoTUiSnType>& QoUiSnPatternTypes();
const std::vector<QoTUiSnType>& QoUiSnPointingTypes();
void QoUiSnTypesReset();

// The switch routine of both pages (the type choice's change callback).
int32_t QoUiSnTypeSwitch(void* block);
// The half angle label of the Half Power sub-panel for the half angle (radians).
std::string QoUiSnHalfAngleText(const char* path, double halfAngle);
// The Targeted sub-panel's tree: positioned objects and constellations below the root,
// without the sensor and its parent, in class order then object order.
std::vector<QoTUiSnTgtRow> QoUiSnTargetScan(const char* sensorPath);
int32_t QoUiSnTargetAdd(void* pageBlock);
int32_t QoUiSnTargetRemove(void* pageBlock);
int32_t QoUiSnBoresightType(void* pageBlock);

// PYX_GRIDAZEL is looked up until found once in the process; tests reset it.
bool QoUiSnGridAzEl();
void QoUiSnGridAzElReset();

// The tables of the Definition and Pointing pages and their sub-panels.
const QoTMethod* QoUiSnDefnMethods(int32_t* count);
const QoTMethod* QoUiSnPtgMethods(int32_t* count);
