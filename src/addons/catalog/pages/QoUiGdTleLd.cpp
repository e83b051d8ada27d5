/*
 * Loads a two-line element set file through the chosen database's own loader, optionally matches
 * it against a database file, and hands the outcome to the results page. The init handler makes
 * one block that holds all the page's state and runs the type callback, which fetches the database
 * and refills both file fields. The browse callbacks copy a picked file into the text fields, and
 * opening reads those fields. The query in the block owns the loaded lists, while the result and
 * file load records borrow them, so these pointers last until the next open or the freeing of the
 * page.
 */
#include "addons/catalog/pages/QoUiGdTleLd.h"

#include <cstddef>

#include "addons/catalog/QoGdUtils.h"
#include "addons/catalog/pages/QoUiGdToolPage.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWnd.h"

namespace {

using qouipage::At;
using B = QoTUiGdTleLd;
constexpr char kTleLdHelp[] = "Loading_Two_Line_Element_Sets_TLEs";
constexpr char kTleLdSource[] = "QoUiGdTleLd";
// The order matches the items of the type choice, and the same texts serve as database names in
// the GenDbGet request and the query.
const char* const kTleLdTypes[] = {"Satellite", "Facility"};

// An empty path or a directory fails the test, even if the directory can be read.
bool TleLdReadable(const std::string& p) {
  int32_t kind = 0;
  return !p.empty() && QoUtFileIsReadable(p.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
}

// Adds a slash just when one is needed: "/tle" and "/tle/" both give "/tle/a.tce" for the name
// "a.tce".
std::string TleLdJoin(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' || dir.back() == '\\' ? dir + name : dir + "/" + name;
}

// An error or a null answer gives an empty directory, which TleLdJoin turns into a bare file name.
std::string TleLdAppDir(const char* path, const char* message) {
  QoErr e = 0;
  auto* d = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, message, 0, e));
  return d && !e ? d : "";
}

// The file fields from the chosen database's defaults.
void TleLdDefaults(B* b) {
  const bool sat = b->type.selected == 0;
  const std::string dir = TleLdAppDir(b->path.c_str(), sat ? "Msgp4DB" : "FacTLEDB");
  b->browse.directory = dir;
  b->browse.file = sat ? "interest.tce" : "afgs.aft";
  // This runs again at each change of type, so the old extensions must go first or they would pile
  // up.
  b->browse.extensions.clear();
  if (b->db && b->db->loaded && b->db->loaded->fileExt)
    b->browse.extensions.emplace_back(b->db->loaded->fileExt);
  b->file.text = TleLdJoin(dir, b->browse.file);
  b->file.state.refresh = 1;
  b->dbBrowse.directory = b->db && b->db->defDbDir ? b->db->defDbDir : "";
  b->dbBrowse.file = b->db && b->db->defDb ? b->db->defDb : "";
  b->dbBrowse.extensions.clear();
  if (b->db && !b->db->mainFileExt.empty()) b->dbBrowse.extensions.push_back(b->db->mainFileExt);
  // Without a default file name the field is left empty instead of showing a bare directory.
  b->dbFile.text =
      b->dbBrowse.file.empty() ? "" : TleLdJoin(b->dbBrowse.directory, b->dbBrowse.file);
  b->dbFile.state.refresh = 1;
  // the facility database has nothing to match site files against
  if (!sat) b->crossRef.value = 0;
  // The tick and the enabled state are settled before QoUiGdTleLdCross, which reads both to set
  // the database fields.
  qogdtool::Enable(b->crossRef.state, sat);
  QoUiGdTleLdCross(b);
}

const QoTUiLayout& TleLdLayout() {
  // Built once and shared by later calls. The widgets are found by their offsets in B, so the
  // layout fits no other block type.
  static const QoTUiLayout l = qouipage::StandaloneLayout(
      {{QO_UI_STATIC, 1, 1, At(offsetof(B, typeLabel)), ""},
       {QO_UI_CHOICE, 2, 1, At(offsetof(B, type)), ""},
       {QO_UI_STATIC, 3, 1, At(offsetof(B, fileLabel)), ""},
       {QO_UI_EDIT, 4, 1, At(offsetof(B, file)), ""},
       {QO_UI_FILE, 5, 1, At(offsetof(B, browse)), ""},
       {QO_UI_CHECK, 6, 1, At(offsetof(B, crossRef)), "Cross Refence Database"},
       {QO_UI_EDIT, 7, 1, At(offsetof(B, dbFile)), ""},
       {QO_UI_FILE, 8, 1, At(offsetof(B, dbBrowse)), ""},
       {QO_UI_DIALOG_BUTTON, 9, 1, At(offsetof(B, open)), ""}});
  return l;
}

QoWord TleLdInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // The record made at the end takes this block, and TleLdFreeH releases it.
  auto* b = new B;
  b->path = path;
  b->typeLabel.text = "Type:";
  QoUiChoiceInit(&b->type, {kTleLdTypes[0], kTleLdTypes[1]}, 0);
  b->type.change = QoUiGdTleLdType;
  b->fileLabel.text = "Two Line Element Set File:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->file.name = b->file.label = "Two Line Element Set File";
  b->browse.label = "...";
  b->browse.title = "Load File";
  b->browse.change = QoUiGdTleLdBrowse;
  b->crossRef.label = "Cross Refence Database";
  b->crossRef.change = QoUiGdTleLdCross;
  b->dbFile.valueKind = QO_UI_EDIT_TEXT;
  b->dbFile.name = b->dbFile.label = "Cross Refence Database";
  b->dbBrowse.label = "...";
  b->dbBrowse.title = "Cross Refence Database";
  b->dbBrowse.change = QoUiGdTleLdDbBrowse;
  b->open.label = "Open...";
  b->open.page = "GdQueryOpen";
  b->open.title = "TLE Load Results";
  // The results page is given the address of a member of this block. QoUiGdTleLdOpen fills it in,
  // so the block must outlive the use of it.
  b->open.argument = reinterpret_cast<QoWord>(&b->result);
  b->open.before = QoUiGdTleLdOpen;
  // Comes last because it needs the path and the type choice set above; it fills the file fields
  // and sets which widgets are enabled.
  QoUiGdTleLdType(b);
  return qouipage::Record(b);
}

QoWord TleLdFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The lists are reached through the block, so they are released before the record goes.
  if (B* b = qouipage::Block<B>(arg)) QoUiGdTleLoadClear(&b->query);
  qouipage::FreeRecord<B>(arg);
  return 0;
}

}  // namespace

void QoUiGdTleLoadClear(QoTUiGdTleLoad* q) {
  if (!q) return;
  QoErr e = 0;
  // The results list goes without its records, and ahead of the lists in the load record.
  QoUtListDeleteShallow(q->results, e);
  q->results = nullptr;
  QoUtListDelete(q->load.opened, e);
  QoUtListDelete(q->load.sets, e);
  QoUtListDelete(q->load.defaultFields, e);
  // A fresh record leaves no pointers to the deleted lists, so the query can be filled or cleared
  // again.
  q->load = QoTGdSatLoadRecord{};
  q->elementFile.clear();
  q->kind = QO_UI_TLE_LOAD_FILE;
}

int32_t QoUiGdTleLdType(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Any selection but 1 counts as Satellite, which keeps the index inside the two names.
  const int32_t i = b->type.selected == 1 ? 1 : 0;
  QoErr e = 0;
  b->db = reinterpret_cast<QoTGdDatabase*>(ExecFirst(b->path.c_str(), QO_UPLOCAL, "GenDbGet",
                                                     reinterpret_cast<QoWord>(kTleLdTypes[i]), e));
  // A failed request counts as no database; the defaults and the open step both test for null.
  if (e) b->db = nullptr;
  b->query.dbName = kTleLdTypes[i];
  TleLdDefaults(b);
  return 1;
}

int32_t QoUiGdTleLdCross(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // A tick on a disabled box does not count, and QoUiGdTleLdOpen applies the same test.
  const bool on = b->crossRef.value != 0 && !b->crossRef.state.disabled;
  qogdtool::Enable(b->dbFile.state, on);
  qogdtool::Enable(b->dbBrowse.state, on);
  b->crossRef.state.refresh = 1;
  return 1;
}

int32_t QoUiGdTleLdBrowse(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Replaces what was typed. A path typed afterwards wins, because opening reads this text and not
  // the browse widget.
  b->file.text = TleLdJoin(b->browse.directory, b->browse.file);
  b->file.state.refresh = 1;
  return 1;
}

int32_t QoUiGdTleLdDbBrowse(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  b->dbFile.text = TleLdJoin(b->dbBrowse.directory, b->dbBrowse.file);
  b->dbFile.state.refresh = 1;
  return 1;
}

int32_t QoUiGdTleLdOpen(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  QoTUiGdTleLoad& q = b->query;
  // Frees the lists of the previous load before their pointers are overwritten.
  QoUiGdTleLoadClear(&q);
  q.dbName = kTleLdTypes[b->type.selected == 1 ? 1 : 0];
  // Each return from here on goes through this, so the busy state set above is ended on failure as
  // well; the answer is passed through unchanged.
  const auto done = [&](int32_t answer) {
    QoErr ne = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, ne);
    return answer;
  };
  const std::string file = b->file.text;
  if (!TleLdReadable(file)) {
    QoUiWndInfo({file + " file", "cannot be found or is not readable!"});
    return done(0);
  }
  // The database must supply a load function. A missing crossReference function is no error and
  // just turns matching off below.
  if (!b->db || !b->db->loaded || !b->db->loaded->load) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, QO_GD_ERR, kTleLdSource, __LINE__,
                "%s cannot be loaded: the %s database is not registered with element-set support",
                file.c_str(), q.dbName.c_str());
    return done(0);
  }
  q.kind = QO_UI_TLE_LOAD_FILE;
  const bool matching =
      b->crossRef.value != 0 && !b->crossRef.state.disabled && b->db->loaded->crossReference;
  if (matching) {
    // If the database file cannot be read, the user is told and the load goes on unmatched, since
    // the kind is still QO_UI_TLE_LOAD_FILE.
    if (TleLdReadable(b->dbFile.text)) {
      q.kind = QO_UI_TLE_LOAD_MATCHED;
      q.load.dbFile = b->dbFile.text;
    } else {
      QoUiWndInfo({b->dbFile.text + " database", "cannot be found or is not readable!"});
    }
  }
  q.elementFile = file;
  QoErr le = 0;
  q.load.sets = static_cast<QoTList*>(b->db->loaded->load(file.c_str(), q.kind, le));
  // Matching works on the load record, so the sets and the database file name have to be in it by
  // now.
  if (q.kind == QO_UI_TLE_LOAD_MATCHED && q.load.sets) {
    QoErr xe = 0;
    q.results = b->db->loaded->crossReference(b->path.c_str(), &q.load, xe);
    q.load.defaultFields = QoGdDefaultFieldNames(b->path.c_str(), q.dbName.c_str(), xe);
  }
  // An empty list counts as nothing loaded, just like a null one.
  const bool loaded = q.load.sets && q.load.sets->count > 0;
  // the tool's view of the load: the file's sets, for kind 3 the matched records, the
  // database files they came from and the display fields
  b->fileLoad = QoTGdFileLoad{q.elementFile, q.load.sets, q.load.defaultFields, q.load.opened};
  // The result is filled even when nothing was loaded, which replaces the pointers to the lists
  // freed at the start. These are borrowed from the query and must not be freed through the
  // result.
  b->result.dbName = q.dbName;
  b->result.kind = q.kind;
  b->result.results = q.results;
  b->result.search = nullptr;
  b->result.fileLoad = &b->fileLoad;
  // The loader's error is just reported here: sets that did arrive still count as a successful
  // load.
  if (!loaded)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, le, kTleLdSource, __LINE__, "Nothing was loaded from %s",
                file.c_str());
  return done(loaded ? 1 : 0);
}

// The table is static, so callers must not free it; count may be null.
const QoTMethod* QoUiGdTleLdMethods(int32_t* count) {
  using LoadTLERows = qouipage::PageRows<"Load TLE">;
  static const QoTMethod m[] = {
      LoadTLERows::Init(TleLdInitH),          LoadTLERows::Layout<TleLdLayout>(),
      LoadTLERows::Apply(qogdtool::NoApplyH), LoadTLERows::Free(TleLdFreeH),
      LoadTLERows::Help<kTleLdHelp>(),
  };
  if (count) *count = static_cast<int32_t>(sizeof m / sizeof m[0]);
  return m;
}
