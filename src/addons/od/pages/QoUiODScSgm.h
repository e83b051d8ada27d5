// The two row pages of the scenario's KELM settings: Observation Sigmas (a page of the KELM
// tab) and Edit Tracking Data (the Tracking Data page's sub-page). Each row holds a
// measurement type, a vehicle, a facility and two values; Apply replaces the scenario's
// ObsSigmas or TrkDataEdit list.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoScOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_UI_OD_SIGMAS = 0, QO_UI_OD_EDITS = 1 };

struct QoTUiODRowEntry {
  double value1 = 0, value2 = 0;  // internal units: sigmas, or start and stop in epoch seconds
  int32_t measType = 0;
  int32_t vehicle = 1, facility = 1;  // 1-based rows of the two lists; 0: the kept name below
  std::string missingVehicle, missingFacility;  // a stored name no longer in the scenario
};

struct QoTUiODScRows {
  int32_t kind = QO_UI_OD_SIGMAS;
  QoTUiList rows;        // "1", "2", ...
  QoTUiList vehicles;    // "ALL", then the satellites with a tracking ID
  QoTUiList facilities;  // "ALL", then the facilities with a tracking ID
  QoTUiChoice measType;
  QoTUiButton add, remove, report;
  QoTUiEdit value1, value2;
  QoTUiStatic missing;  // names the stored objects the scenario no longer holds
  std::vector<QoTUiODRowEntry> entries;
  int32_t current = 0;  // 1-based row shown; 0 none
  int32_t distUnit = 3;
  QoTList* units = nullptr;       // the scenario's, not owned
  QoTList* speedUnits = nullptr;  // owned: metres or feet per second, for velocity sigmas
  std::string path;
  QoTODScenario* sc = nullptr;
  QoTUiODScRows() = default;
  QoTUiODScRows(const QoTUiODScRows&) = delete;
  QoTUiODScRows& operator=(const QoTUiODScRows&) = delete;
  ~QoTUiODScRows();
};
QoTUiODScRows* QoUiODScRowsNew(const char* path, QoTODScenario* sc, int32_t kind);
int32_t QoUiODScRowsSelect(void* block);    // rows.current became the row shown
int32_t QoUiODScRowsVehicle(void* block);   // vehicles.current picked
int32_t QoUiODScRowsFacility(void* block);  // facilities.current picked
int32_t QoUiODScRowsMeasType(void* block);  // the choice changed
int32_t QoUiODScRowsValue(void* block);     // either value field changed
int32_t QoUiODScRowsAdd(void* block);
int32_t QoUiODScRowsDelete(void* block);
void QoUiODScRowsApply(const QoTUiODScRows* b);

// The handlers of both pages on the scenario's KELM extension.
const QoTMethod* QoUiODScRowsMethods(int32_t* count);
