// The city database query callbacks.
#include "addons/catalog/pages/QoUiGdCity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdUtils.h"
#include "addons/catalog/pages/QoUiGdOpen.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"

namespace {

// Gives a catalogue query page its city controls and turns the selected rows into objects. Init
// allocates the page and stores its address in the query's databaseBlock, through which Select,
// Update, Verify and Apply find it again. Update follows the number of selected rows, Verify
// checks the constellation name, and Apply packs the chosen records into requests for the
// database's addInstances. Apply finds a record by its row's position, so the table must keep the
// order of the result list.
constexpr char kGdCityHelp[] = "City_Database_Search_Results";
constexpr char kGdSatHelp[] = "Querying_the_Satellite_Database";
constexpr char kGdCityDbHelp[] = "Querying_the_City_Database";
constexpr char kGdFacHelp[] = "Querying_the_Facility_Database";
constexpr char kGdStarHelp[] = "Querying_the_Star_Database";

// The cast is unchecked, so databaseBlock must hold the city page when a message arrives;
// QoUiGdOpenSend sets it before each message other than UiInit. A null query or a zero block gives
// null, which the callers test.
QoTUiGdCityPage* GdCityOf(QoWord query) {
  auto* q = reinterpret_cast<QoTUiGdQueryBlock*>(query);
  return q ? reinterpret_cast<QoTUiGdCityPage*>(q->databaseBlock) : nullptr;
}

// Trailing blanks off; a value of blanks becomes empty.
std::string GdCityCell(const std::string& text) {
  // The index of the last non-blank plus one is the length to keep: "Rome  " gives 3, so four
  // characters stay.
  const size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Refresh is raised only on a real change, so repeated updates with the same selection do not ask
// for a redraw.
void GdCitySetState(QoTUiWidgetState& s, bool on) {
  const int32_t disabled = on ? 0 : 1;
  if (s.disabled == disabled) return;
  s.disabled = disabled;
  s.refresh = 1;
}

// The argument is the query block itself. If the database lookup fails the page is still made,
// with an empty class list, and Apply reports the missing database later.
QoWord GdCityInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<QoTUiGdQueryBlock*>(arg);
  auto* b = new QoTUiGdCityPage;
  b->query = q;
  for (QoTUiStatic* s : {&b->text1, &b->text2, &b->text3}) s->state.shown = 0;
  b->constName.name = b->constName.label = "ConstName";
  b->constName.valueKind = QO_UI_EDIT_TEXT;
  b->constName.state.disabled = 1;
  b->constName.editable = 0;
  b->constellation.change = QoUiGdCityConstStep;
  b->classLabel.text = "Creation Class";
  QoErr e = 0;
  // Asks for "City" by name, not for the query's dbName, because the frame initialises its panels
  // whichever database was searched.
  b->database = reinterpret_cast<QoTGdDatabase*>(
      ExecFirst(path, QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>("City"), e));
  if (e) b->database = nullptr;
  QoUiChoiceInit(&b->classes,
                 b->database ? b->database->createdClasses : std::vector<std::string>{}, 0);
  b->classes.state.disabled = 1;
  if (q) {
    // The address is stored here as well as returned, since the handlers read it from the query.
    // Rows are built only for a city search; filling them now also keeps the frame's own
    // QoUiGdOpenFillRows from running.
    q->databaseBlock = reinterpret_cast<QoWord>(b);
    if (q->dbName == "City") QoUiGdCityBuildRows(q);
  }
  return reinterpret_cast<QoWord>(b);
}

// Makes the controls visible but leaves their disabled flags alone; those follow the selection in
// GdCityUpdateH.
QoWord GdCitySelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTUiGdCityPage* b = GdCityOf(arg))
    for (QoTUiWidgetState* s :
         {&b->text1.state, &b->text2.state, &b->text3.state, &b->constName.state,
          &b->constellation.state, &b->classLabel.state, &b->classes.state}) {
      s->shown = 1;
      s->refresh = 1;
    }
  return 0;
}

QoWord GdCityUpdateH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<QoTUiGdQueryBlock*>(arg);
  QoTUiGdCityPage* b = GdCityOf(arg);
  if (!q || !b) return 0;
  // The count arrives as text, and atoi turns an empty or non-numeric text into 0, which disables
  // the controls.
  const bool some = std::atoi(q->selectedText.c_str()) >= 1;
  GdCitySetState(b->classLabel.state, some);
  GdCitySetState(b->classes.state, some);
  GdCitySetState(b->constellation.state, some);
  // The name needs both a selected row and the constellation box ticked. With 2 rows selected and
  // the box clear, the class can be chosen but the name stays disabled.
  GdCitySetState(b->constName.state, some && b->constellation.value);
  b->constName.editable = some && b->constellation.value;
  return 0;
}

// Answers 0 when nothing stands in the way, otherwise the address of the message record. That
// record is static because the caller reads it after this function has returned.
QoWord GdCityVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static QoTUiMsgLines stay{120, {}};
  auto* q = reinterpret_cast<QoTUiGdQueryBlock*>(arg);
  QoTUiGdCityPage* b = GdCityOf(arg);
  if (!q || !b || !b->constellation.value) return 0;
  if (b->constName.text.empty()) {
    QoUiWndInfo({"Must specify Constellation Name."});
    return reinterpret_cast<QoWord>(&stay);
  }
  const std::string name = QoUiGdCityConstName(b->constName.text);
  const std::string existing = q->objectPath + "/Constellation/" + name;
  QoErr e = 0;
  // Called for its error alone: no error means an object already exists at that path, and the user
  // must agree to add to it. Answering no keeps the page as a missing name does.
  QoUtGetInstData(existing.c_str(), e);
  if (!e && !QoUiWndAskYesNo({name + " Constellation already exists.",
                              "Add vehicles to existing constellation?"}))
    return reinterpret_cast<QoWord>(&stay);
  return 0;
}

QoWord GdCityApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<QoTUiGdQueryBlock*>(arg);
  QoTUiGdCityPage* b = GdCityOf(arg);
  if (!q || !b) return 0;
  const char* path = q->objectPath.c_str();
  QoErr be = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, be);
  QoTGdPlaceOptions spec;
  // The selection can lie outside the list, for instance when no database supplied classes;
  // className then keeps its default.
  const int32_t c = b->classes.selected;
  if (c >= 0 && c < static_cast<int32_t>(b->classes.items.size()))
    spec.className = b->classes.items[static_cast<size_t>(c)].text;
  spec.constellation = b->constellation.value;
  // the name the verify looked for is the name the objects get
  if (spec.constellation) spec.constellationName = QoUiGdCityConstName(b->constName.text);
  const int32_t wanted = std::atoi(q->selectedText.c_str());
  QoErr le = 0;
  // The list is given QoGdSelectionFree at creation, so the selections allocated in the loop
  // belong to it and go with the QoUtListDelete below.
  QoTList* requests = QoUtListCreate(QoGdSelectionFree, nullptr, QO_LIST_APPEND, le);
  int32_t found = 0;
  const std::string ext = b->database ? b->database->mainFileExt : "";
  for (size_t i = 0; requests && found < wanted && i < q->rows.rows.size(); ++i) {
    if (!q->rows.rows[i].selected) continue;
    // Counted before the record is looked up, so a selected row without a record still uses up one
    // of the wanted number and the scan can stop after the last selected row.
    ++found;
    // Rows count from 0 and list entries from 1, so row 0 is entry 1. This holds because the table
    // has one row per record in list order.
    const int32_t at = static_cast<int32_t>(i) + 1;
    auto* rec =
        q->results ? static_cast<const char*>(QoUtListGetNthEntry(at, q->results, le)) : nullptr;
    if (!rec) continue;
    auto* sel = new QoTGdSelection;
    sel->records.push_back({ext, rec});
    QoUtListAddEntry(sel, requests, le);
  }
  if (b->database && b->database->addInstances && requests) {
    QoTList* made = b->database->addInstances(path, requests, &spec, err);
    QoErr de = 0;
    if (made) QoUtListDeleteShallow(made, de);
  } else if (found > 0) {
    // Reached with selected rows when the database is absent or cannot add instances; with nothing
    // selected the page applies silently.
    err = QO_ERR_GENDB;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, "QoUiGdCity.cpp", __LINE__,
                "City database not registered for %s", path);
  }
  if (requests) QoUtListDelete(requests, le);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, be);
  return 0;
}

// Here the argument is the page, not the query. The query must still exist, because its
// databaseBlock is cleared if it points to this page; the frame therefore sends UiFree before
// deleting its own block.
QoWord GdCityFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = reinterpret_cast<QoTUiGdCityPage*>(arg);
  if (b && b->query && b->query->databaseBlock == arg) b->query->databaseBlock = 0;
  delete b;
  return 0;
}

using GdCityDbRows = qouipage::PageRows<"GdCityDb">;
// The last four rows spell out their message names because they answer for pages other than
// GdCityDb.
const QoTMethod kGdCityMethods[] = {
    GdCityDbRows::Init(GdCityInitH),
    GdCityDbRows::Row<"Select">(GdCitySelectH),
    GdCityDbRows::Row<"Update">(GdCityUpdateH),
    GdCityDbRows::Verify(GdCityVerifyH),
    GdCityDbRows::Apply(GdCityApplyH),
    GdCityDbRows::Free(GdCityFreeH),
    GdCityDbRows::Help<kGdCityHelp>(),
    {"UiHelpSatellite Database", qouipage::HelpH<kGdSatHelp>, 0},
    {"UiHelpCity Database", qouipage::HelpH<kGdCityDbHelp>, 0},
    {"UiHelpFacility Database", qouipage::HelpH<kGdFacHelp>, 0},
    {"UiHelpStar Database", qouipage::HelpH<kGdStarHelp>, 0},
};

}  // namespace

const QoTMethod* QoUiGdCityMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGdCityMethods));
  return kGdCityMethods;
}

std::string QoUiGdCityConstName(const std::string& typed) {
  // QoUtFixObjectName edits a character buffer in place, hence the terminated copy; the result is
  // read back up to its first null character.
  std::string name = GdCityCell(typed);
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  QoUtFixObjectName(buf.data());
  return buf.data();
}

// Runs when the constellation box changes, so the name field reacts at once instead of waiting for
// the next selection change.
int32_t QoUiGdCityConstStep(void* block) {
  auto* b = static_cast<QoTUiGdCityPage*>(block);
  const bool on = b->constellation.value != 0;
  b->constName.state.disabled = !on;
  b->constName.editable = on;
  b->constName.state.refresh = 1;
  return 0;
}

void QoUiGdCityBuildRows(QoTUiGdQueryBlock* q) {
  // Existing rows end the call, so a second call cannot append the records again. A query without
  // a display spec ends silently, whereas one with a spec but no field list tells the user.
  if (!q || !q->results || q->results->count == 0 || !q->rows.rows.empty() || !q->hasDisplaySpec)
    return;
  if (!q->displayFields) {
    QoUiWndInfo({kQoUiGdNoDisplayFields});
    return;
  }
  QoErr e = 0;
  auto* db = reinterpret_cast<QoTGdDatabase*>(ExecFirst(
      q->objectPath.c_str(), QO_LOCAL, "GenDbGet", reinterpret_cast<QoWord>(q->dbName.c_str()), e));
  if (!db || e) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, QO_ERR_GENDB, "QoUiGdCity.cpp", __LINE__,
                "%s database not registered", q->dbName.c_str());
    return;
  }
  const QoTGdFile* file = QoGdSchemaFile(db, db->mainFileExt);
  std::vector<const QoTGdField*> fields;
  for (int32_t i = 1; i <= q->displayFields->count; ++i) {
    auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, q->displayFields, e));
    const QoTGdField* f = file && name ? QoGdFileField(file, name) : nullptr;
    if (!f) {
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, QO_UI_GD_ERR_FIELD, "QoUiGdCity.cpp", __LINE__,
                  "Unable to display field - %s.", name ? name : "");
      // An unknown field costs its column but not the table. Titles and cells both come from the
      // fields vector, so they stay aligned.
      continue;
    }
    fields.push_back(f);
  }
  q->rows.columns.clear();
  for (size_t c = 0; c < fields.size(); ++c) {
    // the place's coordinates are labelled by what the schema says the field holds, wherever
    // the schema's display list puts them
    const int32_t dim = fields[c]->dimension;
    const char* title = dim == 19   ? "Latitude (deg)"
                        : dim == 20 ? "Longitude (deg)"
                                    : fields[c]->name.c_str();
    // The format goes by position among the fields found, so when one is skipped the later ones
    // move up.
    q->rows.columns.push_back({title, c < 3 ? 0 : 2, c < 3 ? 22 : 14});
  }
  const int32_t n = q->results->count;
  // up to the record limit the search page's warning names
  const int32_t take = db->maxMatches > 0 ? std::min(n, db->maxMatches) : n;
  for (int32_t i = 1; i <= take; ++i) {
    auto* rec = static_cast<const char*>(QoUtListGetNthEntry(i, q->results, e));
    QoTUiListItem row;
    for (const QoTGdField* f : fields) {
      // A null record is read as empty text and still gets a row, which keeps row i on record i +
      // 1 for Apply.
      std::string cell = GdCityCell(QoGdFieldText(rec ? rec : "", *f));
      // Fields of data type 0 are shown with four decimals, "41.9" as "41.9000". An empty cell
      // stays empty, as atof would make it "0.0000".
      if (f->dataType == 0 && !cell.empty()) {
        char num[64];
        std::snprintf(num, sizeof num, "%.4f", std::atof(cell.c_str()));
        cell = num;
      }
      row.columns.push_back(cell);
    }
    q->rows.rows.push_back(std::move(row));
  }
  q->rowCount = static_cast<int32_t>(q->rows.rows.size());
  q->rowCountText = std::to_string(q->rowCount);
  q->rows.rebuild = 1;
  q->rows.state.refresh = 1;
}
