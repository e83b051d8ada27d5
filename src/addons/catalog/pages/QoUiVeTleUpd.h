// The scenario's "Update TLE" tool: its satellites propagated with SGP4 from element sets,
// each with the way its element sets are to be refreshed (not, from a file, or online);
// "Update" hands the requests to the scenario, which reads or fetches the sets and loads them.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

enum : int32_t {
  QO_UI_TLE_DONT = 0,
  QO_UI_TLE_FILE = 1,
  QO_UI_TLE_ONLINE = 2,
  QO_UI_TLE_NOT_EQUAL = 3,
};

// A row's update request.
struct QoTVeTleUpdReq {
  int32_t kind = 0;  // 0 from the file, 1 online
  std::string file;  // from a file only
  QoWord satellite = 0;
};

struct QoTUiVeTleUpdRow {
  std::string name;
  QoWord satellite = 0;
  int32_t method = QO_UI_TLE_DONT;
  QoTVeTleUpdReq request;  // meaningful unless the method is "Don't Update"
};

struct QoTUiVeTleUpd {
  QoTUiList satellites;  // "Satellite", "Status"; one row per entry of rows
  QoTUiChoice method;
  QoTUiStatic fileLabel;  // "TLE File"
  QoTUiEdit fileName;     // "File Name": directory joined with the name
  QoTUiFile browse;
  QoTUiButton update;
  std::string path;  // the scenario
  std::vector<QoTUiVeTleUpdRow> rows;
};

// The callbacks, named for the tests.
int32_t QoUiVeTleUpdSelect(void* block);
int32_t QoUiVeTleUpdMethod(void* block);
int32_t QoUiVeTleUpdFile(void* block);
int32_t QoUiVeTleUpdBrowse(void* block);
int32_t QoUiVeTleUpdUpdate(void* block);

// UiInit, UiLayout, UiApply, UiFree and UiHelp of "Update TLE" (a page of its own).
const QoTMethod* QoUiVeTleUpdMethods(int32_t* count);
// The button masks of the Update TLE and Load TLE tool sheets (Cancel and Help), which the
// shell asks of the scenario's class.
const QoTMethod* QoUiGdTleMaskMethods(int32_t* count);
