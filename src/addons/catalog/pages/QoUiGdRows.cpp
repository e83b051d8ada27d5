// The search rows of the catalogue query pages.
#include "addons/catalog/pages/QoUiGdRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiWnd.h"
#include "platform/PxPath.h"
#include "units/QoUtUnits.h"

namespace {

// The combo file section that the parser is told to read for field values.
constexpr char kGdComboSection[] = "GdComboSearchList";
constexpr char kGdStatusField[] = "Status";

// Types 0 and 6 both hold doubles, so both get real edit fields and real queries.
bool GdRowIsReal(int32_t dataType) { return dataType == 0 || dataType == 6; }

void GdRowRefresh(QoTUiWidgetState& s) { s.refresh = 1; }

// Takes the row over: with no list to hold it, the row is deleted here and the error is set, so
// callers must not use it after this call.
void GdRowAppend(QoTGdSearchRow* row, QoTList* rows, QoErr& err) {
  if (!rows) {
    err = QO_GD_ERR;
    delete row;
    return;
  }
  QoUtListAddEntry(row, rows, err);
}

// The box starts unticked, which agrees with the disabled value fields of a new row.
void GdRowCheckInit(QoTUiCheck* check, const QoTGdField* field) {
  check->state = QoTUiWidgetState{};
  check->value = 0;
  check->label = field->name;
}

// A value field of a row: shown, disabled and editable until its check box is ticked.
void GdRowEditInit(QoTUiEdit* e, int32_t kind, int32_t dimension) {
  e->state = QoTUiWidgetState{};
  e->state.disabled = 1;
  e->editable = 1;
  e->valueKind = kind;
  e->dimension = dimension;
  e->text.clear();
  e->value = 0;
  // These bounds act as no limit at all; a range row with numeric limits replaces them.
  e->minimum = -1e300;
  e->maximum = 1e300;
}

// Refills the row's choice and selects the first item again. The row's choice and check pointers
// must be set beforehand, and any reset of their widget states must already be done, because this
// sets their shown flags.
void GdRowSetChoice(QoTGdSearchRow* row, const std::vector<std::string>& entries) {
  QoTUiChoice* c = row->choice;
  c->items.clear();
  // Status has two fixed values and ignores the entries passed in.
  if (row->fieldName == kGdStatusField) {
    c->items.push_back({"Active", 0, 0});
    c->items.push_back({"Inactive", 1, 0});
  } else {
    for (size_t i = 0; i < entries.size(); ++i)
      c->items.push_back({entries[i], static_cast<int32_t>(i), 0});
  }
  c->selected = 0;
  // An empty list hides the choice and its check box together. The row itself stays in the list,
  // so a later reload that finds entries can show both again.
  const int32_t shown = c->items.empty() ? 0 : 1;
  c->state.shown = shown;
  GdRowRefresh(c->state);
  if (row->check) {
    row->check->state.shown = shown;
    GdRowRefresh(row->check->state);
  }
}

// The number a sexagesimal bound means in the internal unit: its text (or the real bound)
// converted as text and read as a decimal number.
double GdRowTextBound(const std::string& text, double real, int32_t unit, int32_t internal) {
  std::string in = text;
  if (in.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12f", real);
    in = buf;
  }
  // The buffer starts as empty text, which atof reads as 0, so a conversion that writes nothing
  // gives a bound of 0.
  char out[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtUnitsConvertText(in.c_str(), unit, out, internal, e);
  return std::atof(out);
}

double GdRowNumBound(double v, int32_t unit, int32_t internal) {
  // A negative unit means there is nothing to convert from.
  if (unit < 0 || unit == internal) return v;
  double out = v;
  QoErr e = 0;
  QoUtUnitsConvert(&v, unit, &out, internal, e);
  // A failed conversion falls back to the number as it was given.
  return e ? v : out;
}

QoTGdSearchRow* GdRowAt(QoTList* rows, int32_t i) {
  return static_cast<QoTGdSearchRow*>(rows->entries[i]);
}

// Blanks go from both ends, line ends from the tail. For a text of just "\r\n", a is 0 and b is
// npos, so the length b - a + 1 wraps to 0 and the result is empty.
std::string GdRowTrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

void QoUiGdRowFree(void* row, QoErr& err) {
  err = 0;
  delete static_cast<QoTGdSearchRow*>(row);
}

// A null row sorts before a real one and two nulls are equal; otherwise the field names decide.
int QoUiGdRowCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTGdSearchRow*>(a);
  auto* y = static_cast<const QoTGdSearchRow*>(b);
  if (!x || !y) return x ? 1 : y ? -1 : 0;
  return x->fieldName.compare(y->fieldName);
}

// The list frees its rows through QoUiGdRowFree, but the widgets they point at stay with the page.
// Append mode keeps the rows in the order they were set up.
QoTList* QoUiGdRowListCreate(QoErr& err) {
  return QoUtListCreate(QoUiGdRowFree, QoUiGdRowCompare, QO_LIST_APPEND, err);
}

std::string QoUiGdJoinDir(const std::string& directory, const std::string& name) {
  std::string dir = directory;
  std::error_code ec;
  // The directory may really be a data file path. If "/db/main.x" is an existing file, joining it
  // with "b.x" gives "/db/b.x". The error code form keeps a failed lookup from throwing, and the
  // text then counts as a directory.
  if (!dir.empty() && std::filesystem::is_regular_file(dir, ec)) {
    const size_t cut = dir.find_last_of("/\\");
    dir = cut == std::string::npos ? "" : dir.substr(0, cut);
  }
  if (dir.empty()) return name;
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name;
}

// With a main extension ".m" and a combo extension ".c", "/db/sat.m" becomes "/db/sat.c".
// Everything after the cut is dropped too, and a path without the main extension just gets the
// combo extension added.
std::string QoUiGdComboPath(const QoTGdDatabase* db, const std::string& dataPath) {
  std::string base = dataPath;
  if (!db->mainFileExt.empty()) {
    const size_t at = base.find(db->mainFileExt);
    if (at != std::string::npos) base.erase(at);
  }
  return base + db->comboFileExt;
}

// Adds to the entries already there, so a second file can be merged into the first one's list. The
// entries must be empty or sorted on the way in, since the insertion uses a binary search. A file
// that opens but lacks the field still gives true.
bool QoUiGdReadComboFile(const std::string& path, const std::string& field,
                         std::vector<std::string>& entries) {
  FILE* f = pyx::platform::openFile(path, "rb");
  if (!f) return false;
  // The parser callback gets the address of this block, so it has to live until the parse is over.
  QoTGdLineBlock block{field, {}};
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (table) {
    QoDbParserAddKeyword(table, field.c_str(), QoGdReadLineBlock, reinterpret_cast<QoWord>(&block),
                         e);
    // The parse result is kept apart and not passed on; the lines gathered up to an error are
    // still used below.
    QoErr pe = 0;
    QoDbParserParse(f, table, kGdComboSection, pe);
    QoDbParserDelete(table, e);
  }
  std::fclose(f);
  for (const std::string& line : block.lines) {
    // a word that begins with '#' ends what the line gives
    std::string text = line;
    // Steps from word to word, so "A#1 x #note" is cut to "A#1 x " while the '#' inside the first
    // word stays.
    for (size_t i = 0; i < text.size();) {
      i = text.find_first_not_of(" \t", i);
      if (i == std::string::npos) break;
      if (text[i] == '#') {
        text.erase(i);
        break;
      }
      i = text.find_first_of(" \t", i);
    }
    text = GdRowTrim(text);
    // the first word joined by one blank to the rest of the line
    const size_t sp = text.find_first_of(" \t");
    // "US   Air  Force" becomes "US Air  Force": just the gap after the first word is reduced to
    // one blank.
    const std::string entry =
        sp == std::string::npos ? text : text.substr(0, sp) + " " + GdRowTrim(text.substr(sp));
    if (entry.empty()) continue;
    // lower_bound finds the sorted place, and an equal entry already there means a repeat that is
    // skipped.
    auto at = std::lower_bound(entries.begin(), entries.end(), entry);
    if (at == entries.end() || *at != entry) entries.insert(at, entry);
  }
  return true;
}

void QoUiGdTextRow(const QoTGdField* field, QoTUiCheck* check, QoTUiEdit* edit, QoTList* rows,
                   QoErr& err) {
  err = 0;
  if (!field || !check || !edit) {
    err = QO_GD_ERR;
    return;
  }
  GdRowCheckInit(check, field);
  // Dimension 6 is the one the range rows leave unconverted, and they give it to their text fields
  // as well.
  GdRowEditInit(edit, QO_UI_EDIT_TEXT, 6);
  edit->name = edit->label = field->name;
  auto* row = new QoTGdSearchRow;
  row->searchType = QO_GD_ROW_TEXT;
  row->fieldName = field->name;
  row->dataType = field->dataType;
  // The row borrows the page's widgets, so they must outlive the row list.
  row->check = check;
  row->edit = edit;
  GdRowAppend(row, rows, err);
}

void QoUiGdComboRow(const QoTGdDatabase* db, const QoTGdField* field, QoTUiCheck* check,
                    QoTUiChoice* choice, QoTList* rows, QoErr& err) {
  err = 0;
  if (!db || !field || !check || !choice) {
    err = QO_GD_ERR;
    return;
  }
  std::vector<std::string> entries;
  // Status needs no combo file, so its row is made even for a database without one.
  if (field->name != kGdStatusField) {
    const std::string main =
        db->comboFileExt.empty()
            ? std::string()
            : QoUiGdComboPath(
                  db, QoUiGdJoinDir(db->defDbDir ? db->defDbDir : "", db->defDb ? db->defDb : ""));
    if (main.empty() || !QoUiGdReadComboFile(main, field->name, entries)) {
      // The user is told and no row is made, yet err stays 0; the check box and choice are left
      // untouched.
      QoUiWndInfo({"Field - " + field->name, "cannot be initialized."});
      return;
    }
    // The user's own database adds its values to the main ones. If its combo file cannot be
    // opened, a message appears and the row is still built from the main file.
    if (db->useMyDb && db->myDb && *db->myDb) {
      if (!QoUiGdReadComboFile(QoUiGdComboPath(db, db->myDb), field->name, entries))
        QoUiWndInfo({"Field - " + field->name, "No entries in "});
    }
  }
  GdRowCheckInit(check, field);
  choice->state = QoTUiWidgetState{};
  choice->state.disabled = 1;
  auto* row = new QoTGdSearchRow;
  row->searchType = QO_GD_ROW_COMBO;
  row->fieldName = field->name;
  row->dataType = field->dataType;
  row->check = check;
  row->choice = choice;
  // Comes after the state resets above, which would otherwise overwrite the shown flags set here.
  GdRowSetChoice(row, entries);
  GdRowAppend(row, rows, err);
}

void QoUiGdRangeRow(const QoTGdField* field, QoTUiCheck* check, QoTUiStatic* minLabel,
                    QoTUiStatic* maxLabel, QoTUiEdit* minEdit, QoTUiEdit* maxEdit, QoTList* rows,
                    QoErr& err) {
  err = 0;
  if (!field || !check || !minEdit || !maxEdit) {
    err = QO_GD_ERR;
    return;
  }
  GdRowCheckInit(check, field);
  // The two labels are optional, unlike the check box and the edit fields.
  if (minLabel) minLabel->text = "Min:", minLabel->state = QoTUiWidgetState{};
  if (maxLabel) maxLabel->text = "Max:", maxLabel->state = QoTUiWidgetState{};
  const bool real = GdRowIsReal(field->dataType);
  const int32_t kind = real                   ? QO_UI_EDIT_REAL
                       : field->dataType == 1 ? QO_UI_EDIT_INT
                                              : QO_UI_EDIT_TEXT;
  const int32_t dim = real ? field->dimension : 6;
  GdRowEditInit(minEdit, kind, dim);
  GdRowEditInit(maxEdit, kind, dim);
  minEdit->name = minEdit->label = "Min";
  maxEdit->name = maxEdit->label = "Max";
  bool limits = true;
  double lo = 0, hi = 0;
  if (real) {
    QoErr e = 0;
    // Dimension 6 has no internal unit to look up, so -1 stands in for it.
    const int32_t internal =
        field->dimension == 6 ? -1 : QoUtUnitsGetInternalUnit(field->dimension, e);
    if (field->dimension == 6 || field->unit < 0 || e) {
      // Without a dimension, a unit or a known internal unit, the field's limits are used as they
      // are.
      lo = field->realMin, hi = field->realMax;
    } else if (QoUtUnitsGetDimensionKind(field->dimension, e) == QO_DIM_ANGLE) {
      // Angle limits may be written in sexagesimal form, so they are converted as text rather than
      // as plain numbers.
      lo = GdRowTextBound(field->textMin, field->realMin, field->unit, internal);
      hi = GdRowTextBound(field->textMax, field->realMax, field->unit, internal);
    } else {
      lo = GdRowNumBound(field->realMin, field->unit, internal);
      hi = GdRowNumBound(field->realMax, field->unit, internal);
    }
  } else if (field->dataType == 1) {
    lo = field->intMin, hi = field->intMax;
  } else {
    // A text range has no numeric limits: its fields keep the wide bounds and the value 0 from
    // GdRowEditInit.
    limits = false;
  }
  if (limits) {
    // Both fields accept the whole range at first and start at its two ends, so a row that is
    // ticked but not edited searches the field's full range.
    for (QoTUiEdit* e : {minEdit, maxEdit}) e->minimum = lo, e->maximum = hi;
    minEdit->value = lo;
    maxEdit->value = hi;
  }
  auto* row = new QoTGdSearchRow;
  row->searchType = QO_GD_ROW_RANGE;
  row->fieldName = field->name;
  row->dataType = field->dataType;
  row->unit = field->unit;
  row->check = check;
  row->minLabel = minLabel;
  row->maxLabel = maxLabel;
  row->minEdit = minEdit;
  row->maxEdit = maxEdit;
  GdRowAppend(row, rows, err);
}

// Goes over all the rows instead of one changed row, which makes it fit to call after any tick. A
// null list does nothing.
void QoUiGdRowCheckChanged(QoTList* rows) {
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    QoTGdSearchRow* r = GdRowAt(rows, i);
    const int32_t on = r->check && r->check->value ? 1 : 0;
    auto set = [on](QoTUiWidgetState& s) {
      s.disabled = on ? 0 : 1;
      s.refresh = 1;
    };
    if (r->edit) set(r->edit->state), r->edit->editable = 1;
    if (r->choice) set(r->choice->state);
    if (r->minEdit) set(r->minEdit->state), r->minEdit->editable = 1;
    if (r->maxEdit) set(r->maxEdit->state), r->maxEdit->editable = 1;
  }
}

// Keeps Max from going below Min by making the entered Min the lower limit of the Max field. An
// integer row drops the fraction first: a Min of 5.9 gives a limit of 5.
void QoUiGdRangeMinChanged(QoTList* rows) {
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    QoTGdSearchRow* r = GdRowAt(rows, i);
    // The type test comes first because just the range rows are sure to have both edit fields.
    if (r->searchType != QO_GD_ROW_RANGE || !r->check || !r->check->value) continue;
    if (r->maxEdit->valueKind == QO_UI_EDIT_TEXT) continue;
    r->maxEdit->minimum =
        r->minEdit->valueKind == QO_UI_EDIT_INT ? std::trunc(r->minEdit->value) : r->minEdit->value;
  }
}

// The mirror of QoUiGdRangeMinChanged: a Max of 200 becomes the upper limit of the Min field.
void QoUiGdRangeMaxChanged(QoTList* rows) {
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    QoTGdSearchRow* r = GdRowAt(rows, i);
    if (r->searchType != QO_GD_ROW_RANGE || !r->check || !r->check->value) continue;
    if (r->minEdit->valueKind == QO_UI_EDIT_TEXT) continue;
    r->minEdit->maximum =
        r->maxEdit->valueKind == QO_UI_EDIT_INT ? std::trunc(r->maxEdit->value) : r->maxEdit->value;
  }
}

void QoUiGdComboRowsReload(const QoTGdDatabase* db, const char* dataFilePath, const char* fileName,
                           QoTList* rows, QoErr& err) {
  err = 0;
  if (!db || db->comboFileExt.empty() || !rows) return;
  const std::string main = QoUiGdComboPath(
      db, QoUiGdJoinDir(dataFilePath ? dataFilePath : "", fileName ? fileName : ""));
  {
    // Opened once as a test, so a missing file gives one message instead of one per row, and the
    // rows keep their present lists.
    FILE* f = pyx::platform::openFile(main, "rb");
    if (!f) {
      QoUiWndInfo({"Combo searches cannot", "be initialized."});
      return;
    }
    std::fclose(f);
  }
  bool ownReadable = false;
  std::string own;
  // The user's own combo file is tested once too; if it cannot be opened, the rows are reloaded
  // from the main file alone.
  if (db->useMyDb && db->myDb && *db->myDb) {
    own = QoUiGdComboPath(db, db->myDb);
    FILE* f = pyx::platform::openFile(own, "rb");
    ownReadable = f != nullptr;
    if (f)
      std::fclose(f);
    else
      QoUiWndInfo({"No combo search entries", "in auxiliary database."});
  }
  for (int32_t i = 0; i < rows->count; ++i) {
    QoTGdSearchRow* r = GdRowAt(rows, i);
    if (r->searchType != QO_GD_ROW_COMBO || !r->choice) continue;
    // Each row starts with an empty vector, as the sorted merge of the two files requires.
    std::vector<std::string> entries;
    if (r->fieldName != kGdStatusField) {
      QoUiGdReadComboFile(main, r->fieldName, entries);
      if (ownReadable) QoUiGdReadComboFile(own, r->fieldName, entries);
    }
    GdRowSetChoice(r, entries);
  }
}

// The caller owns the result and releases it with QoUiGdSearchFree. err is set for a missing name
// or list; a null result with err 0 means that nothing was ticked or a value could not be used.
QoTGdSearch* QoUiGdBuildSearch(const char* ownerPath, const char* dbName, const char* dataFile,
                               QoTList* rows, QoErr& err) {
  err = 0;
  if (!dbName || !rows) {
    err = QO_GD_ERR;
    return nullptr;
  }
  auto* s = new QoTGdSearch;
  s->dbName = dbName;
  s->dataFile = dataFile ? dataFile : "";
  bool any = false, usable = true;
  // The first unusable value ends the loop, since one bad row drops the whole search.
  for (int32_t i = 0; usable && i < rows->count; ++i) {
    QoTGdSearchRow* r = GdRowAt(rows, i);
    if (!r->check || !r->check->value) continue;
    const char* name = r->fieldName.c_str();
    QoErr e = 0;
    if (r->searchType == QO_GD_ROW_TEXT) {
      // Trimming serves just to detect a blank value; the query gets the text as typed.
      if (GdRowTrim(r->edit->text).empty())
        usable = false;
      else
        QoGdAddQuery(s, 0, name, 2, 0, r->edit->text.c_str(), nullptr, e);
    } else if (r->searchType == QO_GD_ROW_COMBO) {
      // The selection can lie outside the list, for example when the list is empty.
      const int32_t at = r->choice->selected;
      if (at < 0 || at >= static_cast<int32_t>(r->choice->items.size()))
        usable = false;
      else
        QoGdAddQuery(s, 0, name, 2, 0, r->choice->items[static_cast<size_t>(at)].text.c_str(),
                     nullptr, e);
    } else if (r->searchType == QO_GD_ROW_RANGE) {
      if (GdRowIsReal(r->dataType)) {
        const double lo = r->minEdit->value, hi = r->maxEdit->value;
        // After the name come the value type (0 real, 1 integer, 2 text) and then 1 for a pair of
        // bounds or 0 for a single value.
        QoGdAddQuery(s, 0, name, 0, 1, &lo, &hi, e);
      } else if (r->dataType == 1) {
        // The cast drops the fraction, in step with the truncation in the Min and Max callbacks.
        const int32_t lo = static_cast<int32_t>(r->minEdit->value),
                      hi = static_cast<int32_t>(r->maxEdit->value);
        QoGdAddQuery(s, 0, name, 1, 1, &lo, &hi, e);
      } else {
        QoGdAddQuery(s, 0, name, 2, 1, r->minEdit->text.c_str(), r->maxEdit->text.c_str(), e);
      }
    } else {
      // A row of another type adds no query and does not count as ticked.
      continue;
    }
    if (e) usable = false;
    any = true;
  }
  if (!any || !usable) {
    QoUiGdSearchFree(s);
    return nullptr;
  }
  QoErr e = 0;
  // An error here is not passed on; the search is returned with whatever default fields came back.
  s->defaultFields = QoGdDefaultFieldNames(ownerPath, dbName, e);
  return s;
}

// The contents are cleared before the record itself is deleted; null is accepted.
void QoUiGdSearchFree(QoTGdSearch* search) {
  if (!search) return;
  QoGdSearchClear(search);
  delete search;
}

void QoUiGdConfirmDefault(const char* directory, const char* fileName, QoTGdDatabase* db) {
  if (!db || !db->defDbDir || !db->defDb || !directory || !fileName) return;
  // The paths are compared as plain text, so two spellings of the same file count as different and
  // bring up the question.
  const std::string given = std::string(directory) + "/" + fileName;
  const std::string current = std::string(db->defDbDir) + "/" + db->defDb;
  if (given == current) return;
  if (!QoUiWndAskYesNo(
          {"The specified database", "does not match the default.", "Update the default?"}))
    return;
  QoErr e = 0;
  // Both copies are made before the old texts are freed, so a failed allocation leaves the present
  // default in place.
  char* dir = QoDbNewText(directory, e);
  char* name = QoDbNewText(fileName, e);
  if (!dir || !name) {
    QoMMemFree(dir, e);
    QoMMemFree(name, e);
    return;
  }
  QoMMemFree(db->defDbDir, e);
  QoMMemFree(db->defDb, e);
  // The new texts now belong to the database record, which held the freed ones.
  db->defDbDir = dir;
  db->defDb = name;
}
