// The scenario's "Load TLE" tool: reads an element-set file of satellites or a site file of
// facilities, for satellites optionally matched against the satellite database, and opens the
// Query Open tool ("GdQueryOpen", titled "TLE Load Results") on what it read.
#pragma once
#include <string>

#include "addons/catalog/QoGdSatDb.h"
#include "addons/catalog/pages/QoUiGdOpen.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiWidgets.h"

enum : int32_t {
  QO_UI_TLE_LOAD_FILE = 2,     // the file read alone
  QO_UI_TLE_LOAD_MATCHED = 3,  // the file matched against the database
};

// What "Open..." hands to the Query Open tool: the database, the kind, the matched records
// (kind 3), no search, and the load record (the loaded data, the database file and the
// default display fields of kind 3).
struct QoTUiGdTleLoad {
  std::string dbName;
  int32_t kind = QO_UI_TLE_LOAD_FILE;
  QoTList* results = nullptr;  // record texts owned by load.opened
  QoTGdSearch* search = nullptr;
  std::string elementFile;
  QoTGdSatLoadRecord load;  // sets: what the database's load function answered
};
// Frees what the last load kept.
void QoUiGdTleLoadClear(QoTUiGdTleLoad* q);

struct QoTUiGdTleLd {
  QoTUiStatic typeLabel;  // "Type:"
  QoTUiChoice type;       // "Satellite", "Facility"
  QoTUiStatic fileLabel;  // "Two Line Element Set File:"
  QoTUiEdit file;         // the element-set file's path
  QoTUiFile browse;
  QoTUiCheck crossRef;  // "Cross Refence Database"
  QoTUiEdit dbFile;     // the database file's path
  QoTUiFile dbBrowse;
  QoTUiButton open;  // "Open...": the Query Open tool on `result`
  std::string path;  // the scenario
  QoTGdDatabase* db = nullptr;
  QoTUiGdTleLoad query;
  // what the Query Open tool is opened on: points into `query`
  QoTGdQueryResult result;
  QoTGdFileLoad fileLoad;
};

// The callbacks, named for the tests. QoUiGdTleLdOpen answers 1 when the results sheet opens.
int32_t QoUiGdTleLdType(void* block);
int32_t QoUiGdTleLdCross(void* block);
int32_t QoUiGdTleLdBrowse(void* block);
int32_t QoUiGdTleLdDbBrowse(void* block);
int32_t QoUiGdTleLdOpen(void* block);

// UiInit, UiLayout, UiApply, UiFree and UiHelp of "Load TLE" (a page of its own).
const QoTMethod* QoUiGdTleLdMethods(int32_t* count);
