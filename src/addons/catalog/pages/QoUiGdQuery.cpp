// The search pages of the catalogue databases.
#include "addons/catalog/pages/QoUiGdQuery.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "addons/catalog/pages/QoUiGdRows.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiObjUtil.h"
#include "platform/PxPath.h"

// Drives the search pages of the satellite, city, facility and star databases from one constant
// definition per page. Init finds the database, builds the search rows from its schema and records
// a heap page that the widget handlers and the map callback then share. Choosing or typing a file
// reloads the combo lists. The search button first runs the search, which leaves its criteria and
// matches in the page's query, the block the results dialog receives as its argument. On pages
// that name a map control, two picks fill the latitude and longitude ranges. Free releases the map
// before the page memory goes.
struct QoTUiGdQuRowDef {
  int32_t kind;  // 1 text, 2 combo, 3 range
  const char* field;
  const char* label;  // null: the field name
};

// One page as data. The index of an entry in rows is also the index of its widget slot in the page
// and in the layout, so a reordering here moves all three together. Only the first rowCount
// entries are read, so the count must follow whenever a row is added or removed.
struct QoTUiGdQuPageDef {
  const char* page;
  const char* dbName;
  int32_t kind;  // the query kind the page sets
  const char* resultsTitle;
  const char* notReadable;  // the second line of the unreadable-file box
  const char* mapCtrl;      // null: no map picks
  // Decides both whether the update button is bound in the layout and whether it is shown.
  bool online;
  QoTUiGdQuRowDef rows[QO_UI_GD_MAX_ROWS];
  int32_t rowCount;
};

namespace {

// Added on each side when two picks share a coordinate, so the resulting range is 2 degrees wide.
// In radians, like the pick coordinates.
constexpr double kGdQuPickPad = 0.017453292519943295;  // 1 degree

const QoTUiGdQuPageDef kGdQuStar = {"Star Database",
                                    "Star",
                                    0,
                                    "Star Database Search Results",
                                    "Please select another database.",
                                    nullptr,
                                    false,
                                    {{1, "Harvard Revised Number", nullptr},
                                     {1, "Henry Draper Number", nullptr},
                                     {1, "SAO Catalog Number", nullptr},
                                     {1, "5th Fundamental Catalog", nullptr},
                                     {1, "Common Name", nullptr},
                                     {2, "Constellation", nullptr},
                                     {3, "Visual Magnitude", nullptr},
                                     {3, "Right Ascension (J2000)", "Right Ascension"},
                                     {3, "Declination (J2000)", "Declination"}},
                                    9};
// The longitude row is captioned "Longitude" but its field is "East Longitude"; the map picks look
// the row up by field name, so the caption can change freely and the field name cannot.
const QoTUiGdQuPageDef kGdQuFacility = {"Facility Database",
                                        "Facility",
                                        1,
                                        "Facility Database Search Results",
                                        "Please select another database.",
                                        "FacDatabaseSelect",
                                        false,
                                        {{1, "Site Name", nullptr},
                                         {2, "Network", nullptr},
                                         {3, "Latitude", nullptr},
                                         {3, "East Longitude", "Longitude"},
                                         {3, "Altitude", nullptr}},
                                        5};
const QoTUiGdQuPageDef kGdQuCity = {"City Database",
                                    "City",
                                    0,
                                    "City Database Search Results",
                                    "Please select another database.",
                                    "CityDatabaseSelect",
                                    false,
                                    {{1, "City Name", nullptr},
                                     {1, "Province", nullptr},
                                     {2, "Country", nullptr},
                                     {2, "Type", nullptr},
                                     {3, "Latitude", nullptr},
                                     {3, "Longitude", nullptr}},
                                    6};
const QoTUiGdQuPageDef kGdQuSatellite = {"Satellite Database",
                                         "Satellite",
                                         1,
                                         "Satellite Database Search Results",
                                         "Please select another.",
                                         nullptr,
                                         true,
                                         {{1, "SSC Number", nullptr},
                                          {1, "Common Name", nullptr},
                                          {1, "Official Name", nullptr},
                                          {1, "International Number", nullptr},
                                          {2, "Owner", nullptr},
                                          {2, "Mission", nullptr},
                                          {2, "Status", nullptr},
                                          {3, "Apogee", nullptr},
                                          {3, "Perigee", nullptr},
                                          {3, "Period", nullptr},
                                          {3, "Inclination", nullptr}},
                                         11};

// The error is dropped on purpose of the call being cosmetic: a search goes on whether or not the
// busy state could be set.
void GdQuBusy(const std::string& path, const char* message) {
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, message, 0, e);
}

QoTUiGdQuPage* GdQuOf(void* block) { return static_cast<QoTUiGdQuPage*>(block); }

// One handler serves the check boxes of all slots: it receives the page, not the widget, so the
// whole row list is passed on.
int32_t GdQuCheckStep(void* block) {
  if (QoTUiGdQuPage* b = GdQuOf(block)) QoUiGdRowCheckChanged(b->rows);
  return 0;
}
int32_t GdQuMinStep(void* block) {
  if (QoTUiGdQuPage* b = GdQuOf(block)) QoUiGdRangeMinChanged(b->rows);
  return 0;
}
int32_t GdQuMaxStep(void* block) {
  if (QoTUiGdQuPage* b = GdQuOf(block)) QoUiGdRangeMaxChanged(b->rows);
  return 0;
}
// Another database file: its combo lists.
int32_t GdQuFileChosen(void* block) {
  // Reached from the file picker, from a typed path and after an online update, which is why it
  // rereads the lists even if the path is the same as before.
  QoTUiGdQuPage* b = GdQuOf(block);
  if (!b) return 0;
  // The picker's directory and name are the master copy; the text field is rewritten from them so
  // that the two agree.
  b->fileText.text = QoUiGdQuDataFile(b);
  b->fileText.state.refresh = 1;
  QoErr e = 0;
  QoUiGdComboRowsReload(b->db, b->file.directory.c_str(), b->file.file.c_str(), b->rows, e);
  return 0;
}

// A typed path: its directory and name, then the combo lists of that file.
int32_t GdQuFileTyped(void* block) {
  QoTUiGdQuPage* b = GdQuOf(block);
  if (!b) return 0;
  const std::string& t = b->fileText.text;
  // Either kind of slash ends the directory: "data/sat/x.db" gives "data/sat" and "x.db". With no
  // slash the directory is empty and the whole text is the name. Both parts are copied out before
  // GdQuFileChosen rewrites the text that t refers to.
  const size_t cut = t.find_last_of("/\\");
  b->file.directory = cut == std::string::npos ? "" : t.substr(0, cut);
  b->file.file = cut == std::string::npos ? t : t.substr(cut + 1);
  return GdQuFileChosen(block);
}

// Deletes the list shallowly, leaving its entries alone, and nulls the pointer so that a second
// call, from a new search or from Free, does nothing.
void GdQuDropResults(QoTUiGdQuPage* b) {
  QoErr e = 0;
  if (b->query.results) QoUtListDeleteShallow(b->query.results, e);
  b->query.results = nullptr;
}

// Creates the row list and fills one slot per definition row. A slot whose row cannot be made
// stays hidden but keeps its place, so later slots still match the layout's bindings.
void GdQuSetupRows(QoTUiGdQuPage* b) {
  QoErr e = 0;
  b->rows = QoUiGdRowListCreate(e);
  const QoTUiGdQuPageDef* d = b->def;
  for (int32_t i = 0; i < QO_UI_GD_MAX_ROWS; ++i) {
    QoTUiGdRowSlot& s = b->slots[i];
    // Every widget starts hidden, including those of unused slots and those belonging to another
    // kind of row.
    for (QoTUiWidgetState* w : {&s.check.state, &s.edit.state, &s.choice.state, &s.minLabel.state,
                                &s.maxLabel.state, &s.minEdit.state, &s.maxEdit.state})
      w->shown = 0;
    if (i >= d->rowCount) continue;
    const QoTUiGdQuRowDef& r = d->rows[i];
    // The star database's common names are described by its ".bn" schema file, not by the main
    // one, so this single field is looked up there.
    const bool names = b->db->typeName && std::string(b->db->typeName) == "Star" &&
                       std::string(r.field) == "Common Name";
    const QoTGdField* f =
        QoGdFileField(QoGdSchemaFile(b->db, names ? ".bn" : b->db->mainFileExt), r.field);
    if (!f) continue;  // a field the schema lacks has no row
    // The row builders report through the list: an unchanged count means no row was added, and the
    // slot then gets no label or handlers.
    const int32_t before = b->rows ? b->rows->count : 0;
    if (r.kind == QO_GD_ROW_TEXT)
      QoUiGdTextRow(f, &s.check, &s.edit, b->rows, e);
    else if (r.kind == QO_GD_ROW_COMBO)
      QoUiGdComboRow(b->db, f, &s.check, &s.choice, b->rows, e);
    else
      QoUiGdRangeRow(f, &s.check, &s.minLabel, &s.maxLabel, &s.minEdit, &s.maxEdit, b->rows, e);
    if (!b->rows || b->rows->count == before) continue;
    if (r.label) s.check.label = r.label;
    // Set for each kind of row without a test; the layout binds the min and max edits for range
    // rows only.
    s.check.change = GdQuCheckStep;
    s.minEdit.change = GdQuMinStep;
    s.maxEdit.change = GdQuMaxStep;
  }
}

// Returns the recorded page, or 0 after a message box when the database is missing or has no
// files. The order matters: the file fields come before the text built from them, and the rows
// before the loop that assigns units.
QoWord GdQuInit(const char* path, const QoTUiGdQuPageDef* def) {
  QoErr e = 0;
  auto* db = reinterpret_cast<QoTGdDatabase*>(
      ExecFirst(path, QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>(def->dbName), e));
  if (e || !db || db->files.empty()) {
    QoUiWndInfo({std::string(def->dbName) + " Database is not Registered.",
                 "Most likely cause: database files not installed."});
    return 0;
  }
  auto* b = new QoTUiGdQuPage;
  b->path = path;
  b->def = def;
  b->db = db;
  b->dbLabel.text = "Database:";
  b->file.label = "...";
  b->file.title = "Database";
  b->file.mode = 1;
  b->file.extensions = {db->mainFileExt};
  // Starts on the database's default file; a missing default directory or name becomes an empty
  // string.
  b->file.directory = db->defDbDir ? db->defDbDir : "";
  b->file.file = db->defDb ? db->defDb : "";
  b->file.change = GdQuFileChosen;
  b->fileText.name = b->fileText.label = "Database";
  b->fileText.valueKind = QO_UI_EDIT_TEXT;
  b->fileText.text = QoUiGdQuDataFile(b);
  b->fileText.change = GdQuFileTyped;
  GdQuSetupRows(b);
  // range fields show the user's units
  QoTList* units = QoUiObjUnitSet(path);
  // Runs after GdQuSetupRows because it tests the value kind and dimension of the finished edits.
  // Dimension 6, the plain numbers, gets no unit set. The inner e is an edit and hides the error
  // code of the same name.
  for (QoTUiGdRowSlot& s : b->slots)
    for (QoTUiEdit* e : {&s.minEdit, &s.maxEdit})
      if (e->valueKind == QO_UI_EDIT_REAL && e->dimension != 6) e->units = units;
  b->search.label = "Perform Search...";
  b->search.page = "GdQueryOpen";
  b->search.title = def->resultsTitle;
  // The dialog gets the address of the page's own query, so the page must stay where it is while
  // the dialog can use it.
  b->search.argument = reinterpret_cast<QoWord>(&b->query);
  // Answers 1 only when there are matches to show.
  b->search.before = QoUiGdQuPerformSearch;
  b->online.label = "Online Update...";
  b->online.page = "GdUpdate";
  b->online.title = "Online Satellite Database Update";
  // An update may have changed the file's contents, so its combo lists are read again.
  b->online.after = GdQuFileChosen;
  b->online.state.shown = def->online ? 1 : 0;
  b->query.dbName = def->dbName;
  b->query.kind = def->kind;
  // The callback keeps a raw pointer to the characters of mapCtrlName, so that string must not
  // change afterwards. The page's address travels with it and comes back as the valueBlock of
  // QoUiGdQuPick. Without a map control the name stays empty, which GdQuMap takes as nothing to
  // do.
  if (def->mapCtrl) {
    b->mapCtrlName = def->mapCtrl;
    b->pick =
        QoTGxMapCallback{b->mapCtrlName.data(), 0, 4, QoUiGdQuPick, reinterpret_cast<QoWord>(b)};
  }
  return qouipage::Record(b);
}

// Binds a definition at compile time, giving each page a plain function for the method table. The
// error stays 0 even when the page cannot be made; the 0 result tells that.
template <const QoTUiGdQuPageDef* D>
QoWord GdQuInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return GdQuInit(path, D);
}

// Sends the same pick record for taking and for releasing the map, and does nothing for a null
// page or one without a map control.
void GdQuMap(QoTUiGdQuPage* b, const char* message) {
  if (!b || b->mapCtrlName.empty()) return;
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, message, reinterpret_cast<QoWord>(&b->pick), e);
}

QoWord GdQuTabSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  GdQuMap(qouipage::Block<QoTUiGdQuPage>(arg), "SetMapCtrl");
  return 0;
}
QoWord GdQuTabDeselectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  GdQuMap(qouipage::Block<QoTUiGdQuPage>(arg), "ReleaseMapCtrl");
  return 0;
}

QoWord GdQuFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiGdQuPage>(arg);
  if (b) {
    // Comes first, while the chosen file and the row list are still intact.
    QoUiGdConfirmDefault(b->file.directory.c_str(), b->file.file.c_str(), b->db);
    // Must precede FreeRecord, since the pick record lies inside the page and carries its address.
    GdQuMap(b, "ReleaseMapCtrl");
    QoErr e = 0;
    // The rows are deleted with their list, unlike the results, whose list is dropped shallowly.
    if (b->rows) QoUtListDelete(b->rows, e);
    QoUiGdSearchFree(b->query.search);
    b->query.search = nullptr;
    GdQuDropResults(b);
  }
  qouipage::FreeRecord<QoTUiGdQuPage>(arg);
  return 0;
}

// Appends the bindings of one slot and advances id past them: two for a text or combo row, five
// for a range row. The kind must be the one GdQuSetupRows used, or the bound widgets would be the
// ones left hidden.
void GdQuBindSlot(QoTUiBindingList& out, int32_t& id, size_t slot, int32_t kind,
                  const char* caption) {
  using qouipage::At;
  // Byte offset of the slot within the page: slot 2 lies two slot sizes after the start of the
  // array.
  const size_t base = offsetof(QoTUiGdQuPage, slots) + slot * sizeof(QoTUiGdRowSlot);
  out.push_back({QO_UI_CHECK, id++, 1, At(base + offsetof(QoTUiGdRowSlot, check)), caption});
  if (kind == QO_GD_ROW_TEXT) {
    out.push_back({QO_UI_EDIT, id++, 1, At(base + offsetof(QoTUiGdRowSlot, edit)), ""});
  } else if (kind == QO_GD_ROW_COMBO) {
    out.push_back({QO_UI_CHOICE, id++, 1, At(base + offsetof(QoTUiGdRowSlot, choice)), ""});
  } else {
    out.push_back({QO_UI_STATIC, id++, 1, At(base + offsetof(QoTUiGdRowSlot, minLabel)), ""});
    out.push_back({QO_UI_EDIT, id++, 1, At(base + offsetof(QoTUiGdRowSlot, minEdit)), ""});
    out.push_back({QO_UI_STATIC, id++, 1, At(base + offsetof(QoTUiGdRowSlot, maxLabel)), ""});
    out.push_back({QO_UI_EDIT, id++, 1, At(base + offsetof(QoTUiGdRowSlot, maxEdit)), ""});
  }
}

template <const QoTUiGdQuPageDef* D>
const QoTUiLayout& GdQuLayout() {
  // Built once per page, on the first call, and kept for the life of the program, so the returned
  // reference stays valid.
  static const QoTUiLayout l = [] {
    using qouipage::At;
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | QO_UI_PAGE_ONE_RECORD;
    x.width = 420;
    // 22 units per row over a base of 60: the 5 facility rows give 170, the 11 satellite rows 302.
    x.height = 60 + 22 * D->rowCount;
    int32_t id = 1;
    x.bindings.push_back({QO_UI_STATIC, id++, 1, At(offsetof(QoTUiGdQuPage, dbLabel)), ""});
    x.bindings.push_back({QO_UI_TEXT, id++, 1, At(offsetof(QoTUiGdQuPage, fileText)), ""});
    x.bindings.push_back({QO_UI_FILE, id++, 1, At(offsetof(QoTUiGdQuPage, file)), ""});
    // Binds each defined row, even one whose field the schema turns out to lack, because the
    // layout is made without a database. For the facility page the ids run 4-5, 6-7, 8-12, 13-17
    // and 18-22, which leaves 23 for the search button.
    for (int32_t i = 0; i < D->rowCount; ++i)
      GdQuBindSlot(x.bindings, id, static_cast<size_t>(i), D->rows[i].kind,
                   D->rows[i].label ? D->rows[i].label : D->rows[i].field);
    x.bindings.push_back({QO_UI_DIALOG_BUTTON, id++, 1, At(offsetof(QoTUiGdQuPage, search)), ""});
    if (D->online)
      x.bindings.push_back({QO_UI_DIALOG_BUTTON, id++, 1, At(offsetof(QoTUiGdQuPage, online)), ""});
    return x;
  }();
  return l;
}

using CityDatabaseRows = qouipage::PageRows<"City Database">;
using FacilityDatabaseRows = qouipage::PageRows<"Facility Database">;
using SatelliteDatabaseRows = qouipage::PageRows<"Satellite Database">;
using StarDatabaseRows = qouipage::PageRows<"Star Database">;
// Only the city and facility pages answer the tab messages, as only their definitions name a map
// control.
const QoTMethod kGdQueryMethods[] = {
    SatelliteDatabaseRows::Init(GdQuInitH<&kGdQuSatellite>),
    SatelliteDatabaseRows::Free(GdQuFreeH),
    SatelliteDatabaseRows::Layout<GdQuLayout<&kGdQuSatellite>>(),
    CityDatabaseRows::Init(GdQuInitH<&kGdQuCity>),
    CityDatabaseRows::Free(GdQuFreeH),
    CityDatabaseRows::Layout<GdQuLayout<&kGdQuCity>>(),
    CityDatabaseRows::Row<"TabSelect">(GdQuTabSelectH),
    CityDatabaseRows::Row<"TabDeselect">(GdQuTabDeselectH),
    FacilityDatabaseRows::Init(GdQuInitH<&kGdQuFacility>),
    FacilityDatabaseRows::Free(GdQuFreeH),
    FacilityDatabaseRows::Layout<GdQuLayout<&kGdQuFacility>>(),
    FacilityDatabaseRows::Row<"TabSelect">(GdQuTabSelectH),
    FacilityDatabaseRows::Row<"TabDeselect">(GdQuTabDeselectH),
    StarDatabaseRows::Init(GdQuInitH<&kGdQuStar>),
    StarDatabaseRows::Free(GdQuFreeH),
    StarDatabaseRows::Layout<GdQuLayout<&kGdQuStar>>(),
};

// Finds a range row by field name; null when the schema gave the page no such row, which
// GdQuSetRange accepts.
QoTGdSearchRow* GdQuRangeRow(QoTUiGdQuPage* b, const char* field) {
  for (int32_t i = 0; b->rows && i < b->rows->count; ++i) {
    auto* r = static_cast<QoTGdSearchRow*>(b->rows->entries[i]);
    if (r->searchType == QO_GD_ROW_RANGE && r->fieldName == field) return r;
  }
  return nullptr;
}

// A range row's Min and Max from a pick pair, in the row's internal unit (radians for
// angle dimensions, degrees for plain numbers).
void GdQuSetRange(QoTGdSearchRow* r, double lo, double hi) {
  if (!r) return;
  // Picks arrive in radians. For dimension 6 a latitude of 0.7854 is stored as 45; for an angle
  // dimension it is stored unchanged.
  const double k = r->minEdit->dimension == 6 ? 57.29577951308232 : 1.0;
  r->minEdit->value = lo * k;
  r->maxEdit->value = hi * k;
  r->minEdit->state.refresh = r->maxEdit->state.refresh = 1;
}

}  // namespace

const QoTMethod* QoUiGdQueryMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGdQueryMethods));
  return kGdQueryMethods;
}

std::string QoUiGdQuDataFile(const QoTUiGdQuPage* b) {
  return QoUiGdJoinDir(b->file.directory, b->file.file);
}

// Checks the file, builds the search, runs it and leaves the outcome in the page's query. Once the
// busy state is set there is no early return, so each path reaches the SetNotBusy at the end.
int32_t QoUiGdQuPerformSearch(void* block) {
  QoTUiGdQuPage* b = GdQuOf(block);
  if (!b || !b->db) return 0;
  GdQuBusy(b->path, "SetBusy");
  int32_t answer = 0;
  const std::string file = QoUiGdQuDataFile(b);
  std::error_code ec;
  // Opening the file is only a test of readability. The regular-file check keeps directories out,
  // and the error code form keeps it from throwing. After the close, probe serves only as a yes or
  // no.
  FILE* probe =
      std::filesystem::is_regular_file(file, ec) ? pyx::platform::openFile(file, "rb") : nullptr;
  if (probe) std::fclose(probe);
  QoErr e = 0;
  QoTGdSearch* search = nullptr;
  if (!probe) {
    QoUiWndInfo({"Database is not readable.", b->def->notReadable});
  } else if (!(search =
                   QoUiGdBuildSearch(b->path.c_str(), b->def->dbName, file.c_str(), b->rows, e))) {
    QoUiWndInfo({"Query is invalid."});
  } else {
    // From here the new search replaces the old one. An unreadable file or invalid query never
    // gets this far, so the previous criteria and results then stay in place.
    b->query.kind = b->def->kind;
    GdQuDropResults(b);
    QoUiGdSearchFree(b->query.search);
    b->query.search = search;
    QoErr se = 0;
    QoTList* found = QoGdSearch(b->path.c_str(), b->def->dbName, search, se);
    if (!found || found->count == 0 || se) {
      // An empty list, or one returned along with an error, is still ours to delete.
      if (found) QoUtListDeleteShallow(found, e);
      if (b->db->useMyDb && b->db->myDb && *b->db->myDb)
        QoUiWndInfo(
            {"No Matches Found For Query", "in " + file, std::string("or ") + b->db->myDb + "."});
      else
        QoUiWndInfo({"No Matches Found For Query", "in " + file + "."});
      // The query already holds this search, so its pointer is cleared too; otherwise the next
      // search or Free would release it twice.
      QoUiGdSearchFree(search);
      b->query.search = nullptr;
    } else {
      b->query.results = found;
      // A limit of 0 or less gives no notice. The list is not shortened here: with 1200 matches
      // and a limit of 500 the user is told of both numbers, and the query still holds all 1200.
      const int32_t limit = b->db->maxMatches;
      if (limit > 0 && found->count > limit) {
        char l1[128], l2[128];
        std::snprintf(l1, sizeof l1, "%d matches found, max allowed is %d.", found->count, limit);
        std::snprintf(l2, sizeof l2, "Displaying first %d, consider refining search criteria.",
                      limit);
        QoUiWndInfo({l1, l2});
      }
      answer = 1;
    }
  }
  GdQuBusy(b->path, "SetNotBusy");
  return answer;
}

// Two picks make opposite corners of a box, in either order. The first is only remembered; the
// second sets both ranges and refreshes the page.
void QoUiGdQuPick(const QoTGxMapPoint* point, QoWord valueBlock) {
  auto* b = reinterpret_cast<QoTUiGdQuPage*>(valueBlock);
  if (!b || !point) return;
  if (b->picks == 0) {
    b->latA = point->lat;
    b->lonA = point->lon;
    b->picks = 1;
    return;
  }
  double latA = b->latA, lonA = b->lonA, latB = point->lat, lonB = point->lon;
  // Equal coordinates would give a range of no width, so it is widened both ways: two picks at
  // latitude 0.5 give about 0.4825 to 0.5175.
  if (latA == latB) latA -= kGdQuPickPad, latB += kGdQuPickPad;
  if (lonA == lonB) lonA -= kGdQuPickPad, lonB += kGdQuPickPad;
  GdQuSetRange(GdQuRangeRow(b, "Latitude"), std::min(latA, latB), std::max(latA, latB));
  // The facility schema calls this field by another name; the page is recognised by the address of
  // its definition.
  GdQuSetRange(GdQuRangeRow(b, b->def == &kGdQuFacility ? "East Longitude" : "Longitude"),
               std::min(lonA, lonB), std::max(lonA, lonB));
  // The next pick starts a new box.
  b->picks = 0;
  QoUiUpdatePageOf(b);
}
