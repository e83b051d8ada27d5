// The search rows of the catalogue query pages: one row per searchable field of the main
// data file, a check box that switches it on and a text field, a list of known values read
// from the database's combo file, or a pair of Min and Max fields. The rows keep their
// widgets consistent while the user edits and turn the ticked ones into a search.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "addons/catalog/QoGdUtils.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_GD_ROW_TEXT = 1, QO_GD_ROW_COMBO = 2, QO_GD_ROW_RANGE = 3 };

// One search row. The widgets belong to the page's value block; the row points at them.
struct QoTGdSearchRow {
  int32_t searchType = 0;  // the field's search type: 1 text, 2 combo, 3 range
  std::string fieldName;
  int32_t dataType = 2;  // the field's data type (0 real, 1 integer, 2 text, 6 unitless)
  int32_t unit = -1;     // the unit the field is kept in (range rows)
  QoTUiCheck* check = nullptr;
  QoTUiEdit* edit = nullptr;      // text rows
  QoTUiChoice* choice = nullptr;  // combo rows
  QoTUiStatic* minLabel = nullptr;
  QoTUiStatic* maxLabel = nullptr;
  QoTUiEdit* minEdit = nullptr;  // range rows
  QoTUiEdit* maxEdit = nullptr;
};

// List callbacks of the row list (a QoTList of QoTGdSearchRow, compared by field name).
void QoUiGdRowFree(void* row, QoErr& err);
int QoUiGdRowCompare(const void* a, const void* b);
QoTList* QoUiGdRowListCreate(QoErr& err);

// Row set-up: the widgets get their starting state and the row is appended to `rows`.
void QoUiGdTextRow(const QoTGdField* field, QoTUiCheck* check, QoTUiEdit* edit, QoTList* rows,
                   QoErr& err);
// Reads the field's values from the database's combo file (and the user's own database's);
// the boxes say which file could not be read. No row when the main combo file is missing.
void QoUiGdComboRow(const QoTGdDatabase* db, const QoTGdField* field, QoTUiCheck* check,
                    QoTUiChoice* choice, QoTList* rows, QoErr& err);
void QoUiGdRangeRow(const QoTGdField* field, QoTUiCheck* check, QoTUiStatic* minLabel,
                    QoTUiStatic* maxLabel, QoTUiEdit* minEdit, QoTUiEdit* maxEdit, QoTList* rows,
                    QoErr& err);

// Change callbacks; the page calls them with its row list.
void QoUiGdRowCheckChanged(QoTList* rows);
void QoUiGdRangeMinChanged(QoTList* rows);
void QoUiGdRangeMaxChanged(QoTList* rows);

// Reloads every combo row's list from the combo file of another data file.
void QoUiGdComboRowsReload(const QoTGdDatabase* db, const char* dataFilePath, const char* fileName,
                           QoTList* rows, QoErr& err);

// A new search of the ticked rows, with the database's default display fields; null when no
// row is ticked or a ticked row's value cannot be used.
QoTGdSearch* QoUiGdBuildSearch(const char* ownerPath, const char* dbName, const char* dataFile,
                               QoTList* rows, QoErr& err);
// Frees a search made by QoUiGdBuildSearch.
void QoUiGdSearchFree(QoTGdSearch* search);

// Asks whether directory/file should become the database's default when it differs.
void QoUiGdConfirmDefault(const char* directory, const char* fileName, QoTGdDatabase* db);

// The sorted entries, without repeats, of the field's block of one combo file; false when
// the file cannot be opened.
bool QoUiGdReadComboFile(const std::string& path, const std::string& field,
                         std::vector<std::string>& entries);
// <base of path><combo extension>: the path cut at the first main-extension, or whole.
std::string QoUiGdComboPath(const QoTGdDatabase* db, const std::string& dataPath);
// directory (its file part cut when it names an existing file) joined with name.
std::string QoUiGdJoinDir(const std::string& directory, const std::string& name);
