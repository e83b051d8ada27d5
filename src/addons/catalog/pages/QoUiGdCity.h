// The city database's members of the catalogue query page: the cities found as a table of
// their fields, the class of the objects made from the selected rows, and a constellation to
// gather them in. Also the help keywords of the four database query pages.
#pragma once
#include <string>

#include "addons/catalog/QoGdErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiWidgets.h"

// The generic query page's value block as the database members see it.
struct QoTUiGdQueryBlock {
  std::string objectPath;  // the object whose database is searched
  std::string dbName;
  QoTList* results = nullptr;        // the result records (texts), not owned here
  QoTList* displayFields = nullptr;  // field names to show (texts); null: the search names none
  bool hasDisplaySpec = false;       // the search says which fields its results show
  QoTUiList rows;                    // the result table: columns and one row per record
  int32_t rowCount = 0;
  std::string rowCountText;
  std::string selectedText = "0";  // the number of selected rows
  QoWord databaseBlock = 0;        // what the database's UiInit answered
};

struct QoTUiGdCityPage {
  QoTUiStatic text1, text2, text3;
  QoTUiEdit constName;  // "ConstName"
  QoTUiCheck constellation;
  QoTUiStatic classLabel;  // "Creation Class"
  QoTUiChoice classes;
  QoTUiGdQueryBlock* query = nullptr;
  QoTGdDatabase* database = nullptr;  // GenDbGet "City"
};

const QoTMethod* QoUiGdCityMethods(int32_t* count);

// Builds the result table once: with results, no rows yet and the search's list of fields
// to show.
void QoUiGdCityBuildRows(QoTUiGdQueryBlock* q);
int32_t QoUiGdCityConstStep(void* block);
// The constellation name as the objects get it and as it is looked for: trailing blanks
// removed, made a valid object name.
std::string QoUiGdCityConstName(const std::string& typed);
