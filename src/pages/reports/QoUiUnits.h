// The units page: display units chosen dimension by dimension, for the scenario (its "Units"
// page on the Basic tab) or for the elements of a report or graph style (the stand-alone
// "ReportStyleContentUnit" dialog that style pages and report windows open with a
// QoTUiRptUnitScope).
//
// A parameter typed for a unit (the offset of a Julian date, a mission start) is held in the
// page until apply, so that Cancel leaves the unit system as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "pages/reports/QoUiRpReport.h"
#include "units/QoUtUnits.h"

struct QoTUiUnitsDimEntry {
  std::string name;
  QoTUtDimension* dim = nullptr;
  int32_t position = 0;  // 1-based in the dimension's full unit list, 0 when not found
};

// A typed parameter waiting for apply.
struct QoTUiUnitsParam {
  int32_t dimId = -1, unitId = -1;
  double value = 0;
  std::string text;
};

struct QoTUiUnitsPage {
  QoTUiCheck useDefault, makeDefault;
  QoTUiList dims;   // list view: Name, Value
  QoTUiList units;  // list box of the selected dimension's offered units
  QoTUiStatic unitsLabel, changeLabel;
  QoTUiEdit param;
  QoTUiStatic paramLabel;
  QoTList* shown = nullptr;  // the unit set shown (not owned)
  std::vector<QoTUiUnitsDimEntry> entries;
  std::vector<QoTUtUnit*> offered;  // the unit list's units, row by row
  int32_t dimId = -1, unitId = -1;  // the current unit, whose parameter the field shows
  std::vector<QoTUiUnitsParam> params;
  QoTUiRptUnitScope* scope = nullptr;
  int32_t style = 0;  // 1: a style's units, 0: the scenario's
  std::string path;
};

// The steps the controls call (each answers 0).
int32_t QoUiUnitsDimSelected(void* block);
int32_t QoUiUnitsUnitSelected(void* block);
int32_t QoUiUnitsUseDefault(void* block);

// Whether a dimension is listed on the page (not derived, not DurationUnit).
bool QoUiUnitsListed(const QoTUtDimension* dim);

// UiLayout, UiInit, UiApply, UiFree and UiHelp of "BasicUnits", for the Scenario class.
const QoTMethod* QoUiUnitsScenarioMethods(int32_t* count);
// UiLayout, UiInit, UiApply and UiFree of "ReportStyleContentUnit", for the Report extension.
const QoTMethod* QoUiUnitsStyleMethods(int32_t* count);
