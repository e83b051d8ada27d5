// The Query Open tool: the records a database search or an element-set load produced, the
// counts of what is found and selected, and the result panel of the query's database that
// offers the creation options and makes the objects from the selected rows.
//
// The frame's value block starts with the query block that every panel reads. Before the
// frame sends a message to a panel it sets the block's `databaseBlock` to that panel's own
// value block (the panel's UiInit sets it itself), so each panel finds its block there.
#pragma once
#include <string>
#include <vector>

#include "addons/catalog/QoGdUtils.h"
#include "addons/catalog/pages/QoUiGdCity.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

// What a file load hands to the tool (kinds 2 and 3).
struct QoTGdFileLoad {
  std::string file;
  QoTList* loaded = nullptr;  // QoTTle (satellites) or QoTGdFacSite (facility sites); not owned
  QoTList* defaultFields = nullptr;  // kind 3: the display fields (texts); not owned
  QoTList* opened = nullptr;  // kind 3: the opened database files (QoTGdFileRecords); not owned
};

// What the tool and the result panels say when the database names no fields to show its
// records in.
constexpr char kQoUiGdNoDisplayFields[] = "No display fields are set for the results";

enum : int32_t { QO_GD_KIND_SEARCH = 1, QO_GD_KIND_FILE = 2, QO_GD_KIND_MATCHED = 3 };

// The query the tool is opened on.
struct QoTGdQueryResult {
  std::string dbName;
  int32_t kind = 0;               // 0 or 1 search, 2 file read alone, 3 file matched
  QoTList* results = nullptr;     // record texts (not owned by the list)
  QoTGdSearch* search = nullptr;  // owned; freed by the tool when it closes
  QoTGdFileLoad* fileLoad = nullptr;
};

// A registered result panel as the tool keeps it.
struct QoTUiGdPanel {
  std::string page;      // "GdSatDb"
  std::string database;  // "Satellite"
  int32_t flag = 0;      // 1: the panel has its own Select All
  QoWord block = 0;      // its value block while the tool is open
};
// Where the tool finds the registered panels (start-up hands it the registry's list).
using QoTUiGdPanelsFn = std::vector<QoTUiGdPanel> (*)();
void QoUiGdOpenSetPanels(QoTUiGdPanelsFn fn);

constexpr int32_t QO_UI_GD_MAX_COLUMNS = 35;

struct QoTUiGdOpen : QoTUiGdQueryBlock {
  QoTGdQueryResult* query = nullptr;
  QoTUiStatic title1, title2;
  QoTUiStatic matchesLabel, uniqueLabel, selectedLabel;
  QoTUiStatic matches, unique, selected;
  QoTUiButton selectAll, deselectAll;
  std::vector<QoTUiGdPanel> panels;
  int32_t active = -1;  // index into panels
  int32_t selectedCount = 0;
  std::vector<char> wasSelected;  // the selection at the last count
};

// The argument of a panel's UiLayout: the page to bind on and the frame.
struct QoTUiGdLayoutArg {
  CQoPropertyPage* page;
  QoTUiGdQueryBlock* frame;
};

// Sends the panel's message ("UiInit%s" ...) to the scenario with the frame set for it.
QoWord QoUiGdOpenSend(QoTUiGdOpen* f, size_t panel, const char* verb, QoWord arg, QoErr& err);
// Counts after a selection change, Select All or Deselect All (the warnings of the satellite
// rows included), and enables the buttons.
void QoUiGdOpenCount(QoTUiGdOpen* f);
// The rows filled generically from the search's display fields.
void QoUiGdOpenFillRows(QoTUiGdOpen* f);
int32_t QoUiGdOpenSelectAll(void* block);
int32_t QoUiGdOpenDeselectAll(void* block);

// The number of rows a result list of n records shows under the database's record limit.
int32_t QoUiGdShownRows(int32_t n, const QoTGdDatabase* db);
// The fields of the names found in the main data file; each missing one posted (5004).
std::vector<const QoTGdField*> QoUiGdDisplayFields(const QoTGdDatabase* db, const QoTList* names);

const QoTMethod* QoUiGdOpenMethods(int32_t* count);
