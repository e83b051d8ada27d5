// The Query Open tool's frame: the result rows, the counts and the selection buttons.
#include "addons/catalog/pages/QoUiGdOpen.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "addons/catalog/pages/QoUiGdRows.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"

namespace {

// Shows the results of a database query and passes the work on them to the panel of the database
// searched. Init creates the shared block, lets the panels initialise, picks the active one and
// fills the table if no panel did. Selection changes go through QoUiGdOpenCount, which refreshes
// counts and buttons and then notifies the active panel; verify and apply are forwarded to that
// panel too. Panel messages pass through QoUiGdOpenSend, which first points databaseBlock at the
// receiving panel's block.
constexpr char kGdOpenHelp[] = "Interpreting_Database_Search_Results";
constexpr char kGdOpenNotAvailable[] = "Not Available";
// Read once per page, during its init, so installing another function does not alter pages already
// open.
QoTUiGdPanelsFn gGdOpenPanels = nullptr;

// Uses an error variable of its own, so a failed busy message never replaces the error a handler
// is about to return.
void GdOpenBusy(const std::string& path, const char* message) {
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, message, 0, e);
}

void GdOpenSetEnabled(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

// The epoch column of the satellite rows, when the panel made one.
int32_t GdOpenEpochColumn(const QoTUiGdOpen* f) {
  // The title must match exactly. The answer -1 makes QoUiGdOpenCount skip its checks on satellite
  // rows.
  for (size_t c = 0; c < f->rows.columns.size(); ++c)
    if (f->rows.columns[c].title == "TLE Epoch") return static_cast<int32_t>(c);
  return -1;
}

// The order matters: panels initialise first, the active one is selected next, the frame fills the
// table only if it is still empty, and the count comes last because it reads the finished rows.
QoWord GdOpenInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* init = reinterpret_cast<QoTUiInitArg*>(arg);
  auto* query = init ? reinterpret_cast<QoTGdQueryResult*>(init->argument) : nullptr;
  GdOpenBusy(path, "SetBusy");
  auto* f = new QoTUiGdOpen;
  f->objectPath = path;
  f->query = query;
  f->dbName = query ? query->dbName : "";
  f->results = query ? query->results : nullptr;
  // A matched query with a file load shows the fields of that load; otherwise the search names
  // them. With neither, the list stays null and the user is told when rows are to be filled.
  if (query && query->kind == QO_GD_KIND_MATCHED && query->fileLoad)
    f->displayFields = query->fileLoad->defaultFields;
  else if (query && query->search)
    f->displayFields = query->search->defaultFields;
  // Set even without a field list, so a panel's row builder reports the missing list instead of
  // returning silently.
  f->hasDisplaySpec = true;
  for (QoTUiStatic* s : {&f->title1, &f->title2}) s->text.clear();
  f->matchesLabel.text = "Matches Found :";
  f->uniqueLabel.text = "Unique :";
  f->selectedLabel.text = "Selected :";
  f->rows.multiple = 1;
  f->rows.change = [](void* b) -> int32_t {
    QoUiGdOpenCount(static_cast<QoTUiGdOpen*>(b));
    return 0;
  };
  f->selectAll.label = "Select All";
  f->selectAll.change = QoUiGdOpenSelectAll;
  f->deselectAll.label = "Deselect All";
  f->deselectAll.change = QoUiGdOpenDeselectAll;
  // Stays empty until a table is built, and QoUiGdOpenCount hides the Unique pair while it is.
  f->rowCountText.clear();
  if (gGdOpenPanels) f->panels = gGdOpenPanels();
  for (size_t i = 0; i < f->panels.size(); ++i) {
    QoErr e = 0;
    // Cleared for each panel, since a panel may store its block here instead of returning it;
    // otherwise a panel that does neither would inherit the previous panel's block.
    f->databaseBlock = 0;
    const QoWord block = QoUiGdOpenSend(
        f, i, "UiInit", reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), e);
    f->panels[i].block = block ? block : f->databaseBlock;
    // A panel without a handler answers 0 and no error, so the block is tested too. If several
    // panels name the same database, the last one becomes active.
    if (f->panels[i].database == f->dbName && !e && f->panels[i].block)
      f->active = static_cast<int32_t>(i);
  }
  if (f->active >= 0) {
    QoErr e = 0;
    QoUiGdOpenSend(f, static_cast<size_t>(f->active), "UiSelect",
                   reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), e);
  }
  // A panel may already have built its own table during UiInit, as the city panel does, and that
  // one is kept.
  if (f->results && f->results->count > 0 && f->rows.rows.empty()) QoUiGdOpenFillRows(f);
  QoUiGdOpenCount(f);
  GdOpenBusy(path, "SetNotBusy");
  return qouipage::Record(f);
}

// The frame's own controls; every panel then binds its widgets on the same page. The frame
// binds by address as the panels do (its block extends the query block the panels read).
void GdOpenDialogInit(CQoPropertyPage* page, const char* path, void* valueBlock) {
  (void)path;
  // A null page skips the frame's bindings, but the panels still get their UiLayout, with that
  // null page in the argument.
  auto* f = static_cast<QoTUiGdOpen*>(valueBlock);
  if (!f) return;
  if (page) {
    page->Bind(QO_UI_STATIC, &f->title1);
    page->Bind(QO_UI_STATIC, &f->title2);
    page->Bind(QO_UI_STATIC, &f->matchesLabel);
    page->Bind(QO_UI_STATIC_VALUE, &f->matches);
    page->Bind(QO_UI_STATIC, &f->uniqueLabel);
    page->Bind(QO_UI_STATIC_VALUE, &f->unique);
    page->Bind(QO_UI_STATIC, &f->selectedLabel);
    page->Bind(QO_UI_STATIC_VALUE, &f->selected);
    page->Bind(QO_UI_LIST_VIEW, &f->rows);
    page->Bind(QO_UI_BUTTON, &f->selectAll);
    page->Bind(QO_UI_BUTTON, &f->deselectAll);
  }
  QoTUiGdLayoutArg arg{page, f};
  for (size_t i = 0; i < f->panels.size(); ++i) {
    QoErr e = 0;
    QoUiGdOpenSend(f, i, "UiLayout", reinterpret_cast<QoWord>(&arg), e);
  }
  // Each send in the loop left databaseBlock on the panel it addressed, so it is put back to the
  // active panel's block, or to 0 without one.
  f->databaseBlock = f->active >= 0 ? f->panels[static_cast<size_t>(f->active)].block : 0;
}

// Built on the first call and kept in static storage, so the returned reference stays valid.
const QoTUiLayout& GdOpenLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | QO_UI_PAGE_ONE_RECORD;
    x.width = 480;
    x.height = 330;
    x.dialogInit = GdOpenDialogInit;
    // the tool is known by its results' title ("Satellite Database Search Results", "TLE Load
    // Results")
    x.titledTab = 1;
    return x;
  }();
  return l;
}

QoWord GdOpenVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = qouipage::Block<QoTUiGdOpen>(arg);
  // Without an active panel there is nobody to object, and the answer is 0.
  if (!f || f->active < 0) return 0;
  return QoUiGdOpenSend(f, static_cast<size_t>(f->active), "UiVerify",
                        reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), err);
}

// The framework hands a stand-alone page's apply its value block in an argument record.
QoWord GdOpenApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* sa = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* f = sa ? static_cast<QoTUiGdOpen*>(sa->valueBlock) : nullptr;
  if (!f) return 0;
  GdOpenBusy(path, "SetBusy");
  // selectedCount dates from the last QoUiGdOpenCount, so code that changes the selection must
  // call that before an apply. With nothing selected the panel is not asked and err stays 0.
  if (f->selectedCount > 0 && f->active >= 0)
    QoUiGdOpenSend(f, static_cast<size_t>(f->active), "UiApply",
                   reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), err);
  GdOpenBusy(path, "SetNotBusy");
  return 0;
}

// Panels are freed while the frame's block still exists, because a panel may write to it on the
// way out; the city panel clears databaseBlock. The block and the page record are deleted last.
QoWord GdOpenFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* f = rec ? static_cast<QoTUiGdOpen*>(rec->valueBlock) : nullptr;
  if (f) {
    f->rows.rows.clear();
    // The query outlives this page, so its search pointer is cleared after the free. The display
    // fields may have come from that search and must not be used after this point.
    if (f->query && f->query->search) {
      QoUiGdSearchFree(f->query->search);
      f->query->search = nullptr;
    }
    for (size_t i = 0; i < f->panels.size(); ++i) {
      if (!f->panels[i].block) continue;
      QoErr e = 0;
      // UiFree carries the panel's own block, unlike the other verbs, which carry the query block
      // or the layout argument.
      QoUiGdOpenSend(f, i, "UiFree", f->panels[i].block, e);
      f->panels[i].block = 0;
    }
  }
  delete f;
  delete rec;
  return 0;
}

using GdQueryOpenRows = qouipage::PageRows<"GdQueryOpen">;
const QoTMethod kGdOpenMethods[] = {
    GdQueryOpenRows::Layout<GdOpenLayout>(), GdQueryOpenRows::Init(GdOpenInitH),
    GdQueryOpenRows::Verify(GdOpenVerifyH),  GdQueryOpenRows::Apply(GdOpenApplyH),
    GdQueryOpenRows::Free(GdOpenFreeH),      GdQueryOpenRows::Help<kGdOpenHelp>(),
};

}  // namespace

void QoUiGdOpenSetPanels(QoTUiGdPanelsFn fn) { gGdOpenPanels = fn; }

const QoTMethod* QoUiGdOpenMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGdOpenMethods));
  return kGdOpenMethods;
}

// Joins verb and page name into the message, for example "UiInit" and "GdCityDb" into
// "UiInitGdCityDb". A panel without a handler for it gives 0 with no error, so panels need not
// implement each verb.
QoWord QoUiGdOpenSend(QoTUiGdOpen* f, size_t panel, const char* verb, QoWord arg, QoErr& err) {
  err = 0;
  if (!f || panel >= f->panels.size()) return 0;
  const std::string message = std::string(verb) + f->panels[panel].page;
  // UiInit is left out because the panel may write its new block to databaseBlock then, and
  // GdOpenInitH reads it afterwards.
  if (std::string(verb) != "UiInit") f->databaseBlock = f->panels[panel].block;
  QoErr he = 0;
  if (!QoUtHasHandler(f->objectPath.c_str(), QO_LOCAL, message.c_str(), he)) return 0;
  return ExecFirst(f->objectPath.c_str(), QO_LOCAL, message.c_str(), arg, err);
}

// For 500 records, a limit of 200 gives 200, while a limit of 0 or no database gives 500. A
// negative count gives 0.
int32_t QoUiGdShownRows(int32_t n, const QoTGdDatabase* db) {
  if (n < 0) return 0;
  const int32_t limit = db && db->maxMatches > 0 ? db->maxMatches : n;
  return std::min(n, limit);
}

std::vector<const QoTGdField*> QoUiGdDisplayFields(const QoTGdDatabase* db, const QoTList* names) {
  std::vector<const QoTGdField*> out;
  if (!db || !names) return out;
  const QoTGdFile* file = QoGdSchemaFile(db, db->mainFileExt);
  for (int32_t i = 0; i < names->count; ++i) {
    auto* name = static_cast<const char*>(names->entries[i]);
    const QoTGdField* field = file && name ? QoGdFileField(file, name) : nullptr;
    if (!field) {
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, QO_UI_GD_ERR_FIELD, "QoUiGdOpen.cpp", __LINE__,
                  "Unable to display field - %s.", name ? name : "");
      continue;
    }
    // Fields beyond the column limit are dropped without a message, while unknown names are still
    // reported, even past the limit.
    if (out.size() < static_cast<size_t>(QO_UI_GD_MAX_COLUMNS)) out.push_back(field);
  }
  return out;
}

// An early return leaves rowCountText untouched, so after a failed first fill the Unique count
// stays hidden.
void QoUiGdOpenFillRows(QoTUiGdOpen* f) {
  if (!f || !f->results) return;
  if (!f->displayFields || f->displayFields->count == 0) {
    QoUiWndInfo({kQoUiGdNoDisplayFields});
    return;
  }
  QoErr e = 0;
  const QoTGdDatabase* db = QoGdGetDatabase(f->objectPath.c_str(), f->dbName.c_str(), e);
  if (!db) return;
  const std::vector<const QoTGdField*> fields = QoUiGdDisplayFields(db, f->displayFields);
  f->rows.columns.clear();
  // Four more than the field's length: a field of 20 gets 24.
  for (const QoTGdField* fd : fields) f->rows.columns.push_back({fd->name, 0, fd->length + 4});
  const int32_t take = QoUiGdShownRows(f->results->count, db);
  f->rows.rows.resize(static_cast<size_t>(take));
  for (int32_t i = 0; i < take; ++i) {
    const std::string rec = static_cast<const char*>(f->results->entries[i]);
    QoTUiListItem& row = f->rows.rows[static_cast<size_t>(i)];
    // The resize keeps rows that were already there, so their old cells are removed before new
    // ones are added.
    row.columns.clear();
    for (const QoTGdField* fd : fields) row.columns.push_back(QoGdFieldText(rec, *fd));
  }
  f->rowCount = take;
  f->rowCountText = std::to_string(take);
  f->rows.rebuild = 1;
  f->rows.state.refresh = 1;
}

// Recomputes whatever depends on the selection, so code that changes selected flags must call it
// afterwards. It compares with wasSelected, the state at the previous call, to find the rows that
// are newly selected.
void QoUiGdOpenCount(QoTUiGdOpen* f) {
  if (!f) return;
  std::vector<QoTUiListItem>& rows = f->rows.rows;
  // Rows added since the last call start as not selected.
  f->wasSelected.resize(rows.size(), 0);
  int32_t selected = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Marks newly selected rows only: 0 to 1 gives 1, while 1 to 1 and 1 to 0 give 0.
    rows[i].changed = rows[i].selected && !f->wasSelected[i] ? 1 : 0;
    if (rows[i].selected) ++selected;
  }
  // the satellite rows: a number selected twice, or a row without an element set
  const int32_t epoch = f->dbName == "Satellite" ? GdOpenEpochColumn(f) : -1;
  if (epoch >= 0) {
    bool noTle = false, twice = false;
    const QoTUiListItem* last = nullptr;
    for (QoTUiListItem& r : rows) {
      if (!r.selected || static_cast<size_t>(epoch) >= r.columns.size()) continue;
      const bool missing = r.columns[static_cast<size_t>(epoch)] == kGdOpenNotAvailable;
      if (missing) {
        // Warns only for a row just selected, so older selections do not repeat the message.
        // Skipping on keeps rows without an epoch out of the duplicate test.
        if (r.changed) noTle = true;
        continue;
      }
      // Compares the first cell with that of the previous selected row that has an epoch. Selected
      // numbers 100, 100, 200 count as a duplicate if either 100 is new; equal numbers with
      // another such row between them do not.
      if (last && !r.columns.empty() && !last->columns.empty() &&
          r.columns[0] == last->columns[0] && (r.changed || last->changed))
        twice = true;
      last = &r;
    }
    // At most one message per call, and the duplicate takes precedence.
    if (twice)
      QoUiWndInfo({"An entry with this SSC", "is already selected."});
    else if (noTle)
      QoUiWndInfo({"The TLE for this SSC is", "Not Available."});
  }
  // Must follow the checks above: saved earlier, the new state would make no row look newly
  // selected.
  for (size_t i = 0; i < rows.size(); ++i) f->wasSelected[i] = rows[i].selected ? 1 : 0;
  f->selectedCount = selected;
  // With 5 rows and 2 selected both buttons work; with no rows both are disabled, as 0 is neither
  // below 0 nor above it.
  GdOpenSetEnabled(f->selectAll.state, selected < static_cast<int32_t>(rows.size()));
  GdOpenSetEnabled(f->deselectAll.state, selected > 0);
  f->matches.text = std::to_string(rows.size());
  f->unique.text = f->rowCountText;
  f->selectedText = std::to_string(selected);
  f->selected.text = f->selectedText;
  const int32_t showUnique = f->rowCountText.empty() ? 0 : 1;
  f->uniqueLabel.state.shown = f->unique.state.shown = showUnique;
  for (QoTUiWidgetState* s :
       {&f->matches.state, &f->unique.state, &f->selected.state, &f->uniqueLabel.state})
    s->refresh = 1;
  f->rows.state.refresh = 1;
  // Sent last because the panel reads selectedText, which has just been rewritten.
  if (f->active >= 0) {
    QoErr e = 0;
    QoUiGdOpenSend(f, static_cast<size_t>(f->active), "UiUpdate",
                   reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), e);
  }
}

int32_t QoUiGdOpenSelectAll(void* block) {
  auto* f = static_cast<QoTUiGdOpen*>(block);
  if (!f) return 0;
  GdOpenBusy(f->objectPath, "SetBusy");
  // A panel with its flag set chooses the rows itself; otherwise the frame marks them all. Either
  // way the count runs afterwards.
  if (f->active >= 0 && f->panels[static_cast<size_t>(f->active)].flag) {
    QoErr e = 0;
    QoUiGdOpenSend(f, static_cast<size_t>(f->active), "UiSelectAll",
                   reinterpret_cast<QoWord>(static_cast<QoTUiGdQueryBlock*>(f)), e);
  } else {
    for (QoTUiListItem& r : f->rows.rows) r.selected = 1;
  }
  QoUiGdOpenCount(f);
  GdOpenBusy(f->objectPath, "SetNotBusy");
  return 0;
}

int32_t QoUiGdOpenDeselectAll(void* block) {
  auto* f = static_cast<QoTUiGdOpen*>(block);
  if (!f) return 0;
  // The panel's flag is not consulted here; the active panel learns of the cleared selection
  // through the UiUpdate that the count sends.
  for (QoTUiListItem& r : f->rows.rows) r.selected = 0;
  QoUiGdOpenCount(f);
  return 0;
}
