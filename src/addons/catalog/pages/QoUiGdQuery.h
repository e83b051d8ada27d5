// The search pages of the catalogue databases ("Star Database", "Facility Database", "City
// Database", "Satellite Database"): the database file, one search row per field of the
// page's table, and "Perform Search..." that runs the search and opens the Query Open tool
// on the results. The Facility and City pages also take a box of two map picks as their
// latitude and longitude ranges.
#pragma once
#include <string>

#include "addons/catalog/pages/QoUiGdOpen.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"
#include "pages/QoUiWidgets.h"

constexpr int32_t QO_UI_GD_MAX_ROWS = 11;

// The widgets one search row may use.
struct QoTUiGdRowSlot {
  QoTUiCheck check;
  QoTUiEdit edit;
  QoTUiChoice choice;
  QoTUiStatic minLabel, maxLabel;
  QoTUiEdit minEdit, maxEdit;
};

struct QoTUiGdQuPageDef;

struct QoTUiGdQuPage {
  std::string path;  // the scenario
  const QoTUiGdQuPageDef* def = nullptr;
  QoTGdDatabase* db = nullptr;
  QoTUiStatic dbLabel;  // "Database:"
  QoTUiEdit fileText;   // the data file searched, as typed or chosen
  QoTUiFile file;       // its directory and name, and the browse button
  QoTUiGdRowSlot slots[QO_UI_GD_MAX_ROWS];
  QoTUiButton search;       // "Perform Search..."
  QoTUiButton online;       // "Online Update..." (Satellite)
  QoTList* rows = nullptr;  // QoTGdSearchRow
  QoTGdQueryResult query;
  // map picks (Facility, City)
  std::string mapCtrlName;
  QoTGxMapCallback pick{};
  int32_t picks = 0;
  double latA = 0, lonA = 0;
};

// "Perform Search...": 1 when records were found and the results sheet opens.
int32_t QoUiGdQuPerformSearch(void* block);
// A pick on a map window while the page holds the map (latitude and longitude in radians).
void QoUiGdQuPick(const QoTGxMapPoint* point, QoWord valueBlock);
// The data file the page searches: its directory joined with its name.
std::string QoUiGdQuDataFile(const QoTUiGdQuPage* b);

const QoTMethod* QoUiGdQueryMethods(int32_t* count);
