/*
 * Runs the text window that shows a report style evaluated over a set of objects, and holds the
 * start-up, busy-mark and unit-scope helpers that other report windows can share. InitH puts a
 * private copy of the style in a record, groups its elements into service requests, expands its
 * sections over the objects and builds the text. The menu handlers and dialog callbacks then work
 * on that record until FreeH or FreeOrphan releases it. The last chosen directory and the unit
 * scope belong to the process, not to a window, so one window's choice shows up in the next.
 * QoUiRpRegister hangs the handlers on the classes and can be run again without adding them twice.
 */
#include "pages/reports/QoUiRpReport.h"

#include <cstring>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpContent.h"
#include "pages/reports/QoUiRpDynText.h"
#include "pages/reports/QoUiRpGAttr.h"
#include "pages/reports/QoUiRpGDef.h"
#include "pages/reports/QoUiRpGraph.h"
#include "pages/reports/QoUiRpPreTle.h"
#include "pages/reports/QoUiRpTimePeriod.h"
#include "pages/reports/QoUiRpTool.h"
#include "pages/reports/QoUiRpUtil.h"
#include "pages/reports/QoUiRptExpSu.h"
#include "pages/reports/QoUiUnits.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"

namespace {

constexpr const char* kSource = "QoUiRpReport";
// Seeded by the first InitMenuH, replaced by Chosen after a complete file choice, and copied into
// a dialog by StartDirH just before it opens.
std::string g_lastDir;
// Holds element pointers into the style of whichever window last ran UnitsH, so its contents mean
// something only while that style lives.
std::unique_ptr<QoTUiRptUnitScope> g_scope;

// Copies into QoMMem memory, because the record's text is released with QoMMemFree and not with
// delete. The extra byte carries the terminating null; the result is null when the allocation
// fails.
char* Dup(const std::string& s) {
  QoErr e = 0;
  auto* d = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, e));
  if (d) std::memcpy(d, s.c_str(), s.size() + 1);
  return d;
}

std::string PathOf(QoWord objData) { return QoUiRpObjectPath(objData); }
void Busy(const std::string& path, bool on) { QoUiRpBusy(path, on); }

// Visits the elements in list order. A null style, or a missing list at one of the levels, counts
// as empty, so callers need no checks of their own.
template <class F>
void EachElement(QoTRptStyle* style, F f) {
  for (int32_t s = 0; style && style->Sections && s < style->Sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(style->Sections->entries[s]);
    for (int32_t l = 0; sec->Lines && l < sec->Lines->count; ++l) {
      auto* line = static_cast<QoTRptLine*>(sec->Lines->entries[l]);
      for (int32_t k = 0; line->Elements && k < line->Elements->count; ++k)
        f(static_cast<QoTRptElement*>(line->Elements->entries[k]));
    }
  }
}

// Two null names match each other, a null and a text do not; strcmp is reached only when both are
// present.
bool Same(const char* a, const char* b) { return a && b ? std::strcmp(a, b) == 0 : a == b; }

}  // namespace

// One request per service over the style's elements, each with the elements' keys; the
// pre-service hooks may answer data for them; what none answered goes again.
void QoUiRpPrepareRequests(const std::string& path, QoTRptStyle* style) {
  QoErr e = 0;
  QoTList* requests = nullptr;
  EachElement(style, [&](QoTRptElement* el) {
    // This return and the ones below leave only the lambda, so the walk goes on with the next
    // element.
    if (!el->Service) return;
    QoTRpSvcRequest* req = nullptr;
    // The first element of a service makes its request and later ones join it: elements of
    // services A, B and A give two requests, the first with the keys of elements one and three.
    for (int32_t i = 0; requests && i < requests->count && !req; ++i) {
      auto* r = static_cast<QoTRpSvcRequest*>(requests->entries[i]);
      if (Same(r->service, el->Service)) req = r;
    }
    // Made only when an element names a service, so a style with no such element reaches the check
    // after the walk with a null list.
    if (!requests)
      requests = QoUtListCreate(QoRpSvcRequestFree, QoRpSvcRequestCompare, QO_LIST_APPEND, e);
    if (!requests) return;
    if (!req) {
      req = QoMMemNew<QoTRpSvcRequest>(e);
      if (!req) return;
      req->service = Dup(el->Service);
      req->elements = QoUtListCreate(QoRpSvcElemFree, QoRpSvcElemCompare, QO_LIST_APPEND, e);
      QoUtListAddEntry(req, requests, e);
    }
    // A group and element pair already in the request is not added again; the same value used in
    // two lines is asked for once.
    for (int32_t i = 0; req->elements && i < req->elements->count; ++i) {
      auto* k = static_cast<QoTRpSvcElem*>(req->elements->entries[i]);
      if (Same(k->group, el->Type) && Same(k->element, el->Element)) return;
    }
    if (auto* key = QoMMemNew<QoTRpSvcElem>(e)) {
      // The key points at the element's own strings, unlike the service name above, which is a
      // copy. The element's strings must therefore stay in place as long as the request uses them.
      key->group = el->Type;
      key->element = el->Element;
      QoUtListAddEntry(key, req->elements, e);
    }
  });
  // Without a request the hooks are not run and the style's ServiceRequests stay as they were.
  if (!requests) return;
  QoRpDataPreGetServices(path.c_str(), requests, e);
  bool linked = false;
  // Walks from the end because a deletion moves the later entries down. Positions count from 1, so
  // position i is entries[i - 1]: with three requests i runs 3, 2, 1, and deleting number 2 leaves
  // number 1 where it was.
  for (int32_t i = requests->count; i >= 1; --i) {
    auto* r = static_cast<QoTRpSvcRequest*>(requests->entries[i - 1]);
    // Instances on the request itself are enough to keep it and to have its data linked; its
    // elements need no look.
    if (r->instances >= 1) {
      linked = true;
      continue;
    }
    for (int32_t k = 0; r->elements && k < r->elements->count; ++k)
      if (static_cast<QoTRpSvcElem*>(r->elements->entries[k])->count > 0) {
        linked = true;
        break;
      }
    // Without instances a request stays only if it carries data.
    if (!r->data) QoUtListDeleteNthEntry(i, requests, e);
  }
  // The old list goes only after the new one is complete. From here the style owns the new list;
  // an empty one is deleted, so ServiceRequests is null rather than a list with no entries.
  if (style->ServiceRequests) QoUtListDelete(style->ServiceRequests, e);
  style->ServiceRequests = nullptr;
  if (!requests->count) {
    QoUtListDelete(requests, e);
    return;
  }
  style->ServiceRequests = requests;
  // Linking runs only when a hook left instances or a counted element behind, since otherwise
  // there is nothing to tie to the elements.
  if (linked) QoRptLinkServiceData(style, e);
}

namespace {

// The text of a build: the report, "Data Unavailable" when it has none, nothing when the
// user cancelled it.
char* BuildText(const std::string& path, QoTUiRpReportData* rec, int32_t recompute) {
  QoErr err = 0;
  // recompute is 1 for a new window and for the Refresh item, and 0 after a change of units.
  char* t = QoRptBuildReport(path.c_str(), rec->style, recompute, rec->linesPerPage, err);
  if (t) {
    char* mine = Dup(t);
    QoErr e = 0;
    QoMMemFree(t, e);
    return mine;
  }
  return err == QO_RPT_ERR_CANCELLED ? nullptr : Dup("Data Unavailable");
}

// Undoes InitH for both FreeH and FreeOrphan. The text comes from QoMMemAlloc and goes back
// through QoMMemFree, while the settings, the menu and the record are C++ objects and are deleted.
// The window pointer is not owned and is left alone.
void FreeRecord(QoTUiRpReportData* rec) {
  if (!rec) return;
  QoErr e = 0;
  if (rec->style) QoRptStyleFree(rec->style, e);
  QoMMemFree(rec->text.text, e);
  delete rec->text.settings;
  delete rec->menu;
  delete rec;
}

// The menu handlers get a QoTUiWinMenuArg as their argument, not the record itself. A null
// argument gives a null record, which each handler has to check or pass to code that does.
QoTUiRpReportData* RecordOf(QoWord menuArg) {
  auto* a = reinterpret_cast<QoTUiWinMenuArg*>(menuArg);
  return a ? static_cast<QoTUiRpReportData*>(a->record) : nullptr;
}

// Searches by the item's internal name, not by its label. The names used in this file must match
// those InitMenuH gives, because a name that is not found makes the callers do nothing without a
// message.
QoTUiWinMenuItem* ItemNamed(QoTUiRpReportData* rec, const char* name) {
  if (!rec || !rec->menu) return nullptr;
  for (QoTUiWinMenuItem& it : rec->menu->items)
    if (it.name == name) return &it;
  return nullptr;
}

// The file a dialog chose: the directory becomes the last report directory.
std::string Chosen(QoTUiRpReportData* rec, const char* item) {
  QoTUiWinMenuItem* it = ItemNamed(rec, item);
  // Half a choice counts as none: the callers take the empty path as a cancel, and g_lastDir keeps
  // its value.
  if (!it || !it->file || it->file->directory.empty() || it->file->file.empty()) return "";
  g_lastDir = it->file->directory;
  std::string p = it->file->directory;
  // Adds a separator only where one is missing: "/tmp/out" and "/tmp/out/" with "a.csv" both give
  // "/tmp/out/a.csv". The check above makes sure the directory is not empty, which back() needs.
  if (p.back() != '/' && p.back() != '\\') p += '/';
  return p + it->file->file;
}

// Serves both export items: item names the dialog to read the file from, mode tells QoRptOutput
// which kind of export to write.
void Export(void* record, const char* item, int32_t mode) {
  auto* rec = static_cast<QoTUiRpReportData*>(record);
  const std::string file = Chosen(rec, item);
  // A null record ends here too, because ItemNamed finds nothing for it, so rec is not read below.
  if (file.empty()) return;
  const std::string path = PathOf(rec->objData);
  QoErr err = 0;
  // The word returned is the name of the file really written, to be freed here, or null on
  // failure.
  auto* written = reinterpret_cast<char*>(
      QoRptOutput(path.c_str(), rec->style, mode, rec->linesPerPage, file.c_str(), 0, &err));
  if (!written) {
    QoUiWndInfo({"The report could", "not be exported!"});
    return;
  }
  // Copied before the free, since both the comparison and the message still need the name.
  const std::string got = written;
  QoErr e = 0;
  QoMMemFree(written, e);
  if (got != file) {
    // the temporary file holds the user's report: it stays when the program ends
    QoUtTempFileForget(got.c_str(), e);
    QoUiWndInfo({"The report could not be exported to " + file + ".",
                 "It was exported to " + got + " instead!"});
  }
}

// ---- handlers
QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* rec = new QoTUiRpReportData{};
  QoTList* objects = nullptr;
  // A failed start has set none of the record's fields, so deleting the bare record is enough.
  if (!QoUiRpRecordStart(path, data, arg, err, rec->objData, rec->menu, rec->style, objects)) {
    delete rec;
    return 0;
  }
  QoErr e = 0;
  // Only a starting value: LinesPerPage hands out a pointer to this field, and later builds,
  // exports and prints read it again.
  rec->linesPerPage = 65;
  const std::string self = path;
  // A missing or nameless style does not fail the window; it opens with this message as its text.
  if (!rec->style || !rec->style->Name) {
    rec->text.text = Dup("Selected style DOES NOT EXIST within the file system!");
  } else {
    // The order matters. Old element data goes first, the requests are gathered from the style as
    // it was copied, before the sections are expanded over the objects, and the build comes last
    // because it works on the result of both.
    QoRptClearElementData(rec->style, e);
    QoUiRpPrepareRequests(self, rec->style);
    QoRptExpandSections(rec->style, objects, e);
    rec->text.text = BuildText(self, rec, 1);
  }
  rec->text.settings = QoUiDisplaySettingsOf(path, rec->style);
  // The page record carries the report record as its value block, the place where FreeH and
  // FreeOrphan look for it.
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, rec, 0, 0, 0});
}

QoWord FreeH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* pr = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!pr) return 0;
  // A null path only skips the busy mark; the record is released either way.
  if (path) Busy(path, true);
  FreeRecord(static_cast<QoTUiRpReportData*>(pr->valueBlock));
  delete pr;
  if (path) Busy(path, false);
  return 0;
}

QoTUiWinMenuItem Item(const char* label, const char* name, char letter, int32_t id, int32_t kind) {
  QoTUiWinMenuItem it;
  it.label = label;
  it.name = name;
  it.letter = letter;
  it.id = id;
  it.kind = kind;
  return it;
}

QoTUiWinMenuItem FileItem(const char* label, const char* name, char letter, int32_t id,
                          std::vector<std::string> filters, QoTUiWndCallback cb) {
  QoTUiWinMenuItem it = Item(label, name, letter, id, QO_UI_ACT_FILE);
  it.file = std::make_unique<QoTUiFileDialog>();
  it.file->filters = std::move(filters);
  it.file->description = "Files";
  // Only the directory at the time the menu is made; StartDirH brings it up to date before the
  // dialog opens.
  it.file->directory = g_lastDir;
  it.file->callback = cb;
  return it;
}

QoTUiWinMenuItem DialogItem(const char* label, const char* name, char letter, int32_t id,
                            const char* page, QoWord objData, QoTUiWndCallback close) {
  QoTUiWinMenuItem it = Item(label, name, letter, id, QO_UI_ACT_SUBDIALOG);
  it.sub = std::make_unique<QoTUiSubDialog>();
  it.sub->page = page;
  it.sub->objData = objData;
  it.sub->close = close;
  return it;
}

QoWord InitMenuH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Has to come before the file items, because FileItem copies g_lastDir into each dialog. Once it
  // has a value, later menus keep it.
  if (g_lastDir.empty()) g_lastDir = QoRptGetDatabaseDir();
  QoErr e = 0;
  const QoWord self = path ? QoUtGetInstData(path, e) : 0;
  auto* m = new QoTUiWinMenu;
  m->title = "File";
  m->items.push_back(FileItem("Save As...", "SaveAs", 'S', 0, {".*"}, QoUiRpReportSaveAs));
  m->items.push_back(FileItem("Export...", "Export", 'E', 1, {".csv", ".*"}, QoUiRpReportExport));
  m->items.push_back(FileItem("Export Complete...", "ExportComplete", 0, 2, {".csv", ".*"},
                              QoUiRpReportExportComplete));
  m->items.push_back(DialogItem("Export Setup...", "ExportSetup", 0, 3, "ReportStyleExportSetup",
                                self, QoUiRpReportExportSetupApplied));
  // Takes the print command's id where the others are numbered by position: 0, 1, 2 and 3 come
  // before it, 5 and 6 after it, and 4 is not used.
  m->items.push_back(Item("Print", "Print", 'P', QO_UI_CMD_PRINT, QO_UI_ACT_NONE));
  m->items.push_back(Item("Refresh", "Refresh", 'R', 5, QO_UI_ACT_NONE));
  m->items.push_back(DialogItem("Units...", "Units", 'U', 6, "ReportStyleContentUnit", self,
                                QoUiRpReportUnitsApplied));
  return reinterpret_cast<QoWord>(m);
}

QoWord PrintH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpReportData* rec = RecordOf(arg);
  if (!path || !rec) return 0;
  Busy(path, true);
  QoErr e = 0;
  // No file name is passed for a print. err stays 0 whatever happens; the output's own result is
  // the word returned.
  QoWord file = QoRptOutput(path, rec->style, QO_RPT_OUT_PRINT, rec->linesPerPage, nullptr, 0, &e);
  Busy(path, false);
  return file;
}

QoWord RefreshH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpReportData* rec = RecordOf(arg);
  if (!rec) return 0;
  QoUiRpReportRefresh(rec, 1);
  return reinterpret_cast<QoWord>(rec->style);
}

QoWord UnitsH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpReportData* rec = RecordOf(arg);
  if (!path || !rec) return 0;
  Busy(path, true);
  QoTUiWinMenuItem* it = ItemNamed(rec, "Units");
  // Runs before the dialog opens, so that it finds this window's elements. With false the elements
  // of all sections are offered. If the item is missing, the scope is filled but no dialog is set
  // up.
  QoUiRpFillUnitScope(g_scope, path, rec->style, false, it ? it->sub.get() : nullptr);
  Busy(path, false);
  return reinterpret_cast<QoWord>(rec->style);
}

// Sent before the file dialogs: each opens in the directory chosen last in any report window.
template <const char* N>
QoWord StartDirH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpReportData* rec = RecordOf(arg);
  if (QoTUiWinMenuItem* it = ItemNamed(rec, N); it && it->file) it->file->directory = g_lastDir;
  return rec ? reinterpret_cast<QoWord>(rec->style) : 0;
}
// Arrays with names of their own, because a string literal cannot be a template argument. Each
// text must equal the item name in InitMenuH, or StartDirH finds no dialog to set.
constexpr char kSaveAs[] = "SaveAs", kExport[] = "Export", kExportComplete[] = "ExportComplete";

QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Report_Tool");
}

using ReportCreateDataRows = qouipage::PageRows<"ReportCreateData">;
// The two remote entries must stay the last rows, because QoUiRpRegister leaves them off by count.
// A new window handler goes above them.
const QoTMethod kMethods[] = {
    ReportCreateDataRows::Layout(QoUiRpLayoutH<CReportData>),
    ReportCreateDataRows::Init(InitH),
    ReportCreateDataRows::Free(FreeH),
    ReportCreateDataRows::Row<"InitMenu">(InitMenuH),
    {"UiMenuReportCreateDataPrint", PrintH, 0},
    {"UiMenuReportCreateDataRefresh", RefreshH, 0},
    {"UiMenuReportCreateDataUnits", UnitsH, 0},
    ReportCreateDataRows::Help(HelpH),
    {"UiMenuReportCreateDataSaveAs", StartDirH<kSaveAs>, 0},
    {"UiMenuReportCreateDataExport", StartDirH<kExport>, 0},
    {"UiMenuReportCreateDataExportComplete", StartDirH<kExportComplete>, 0},
    {"DisplayRptIPC", DisplayRptIPC, 0},
    {"DisplayGraphIPC", DisplayGraphIPC, 0},
};

}  // namespace

// ---- the window class
CReportData::CReportData(const char* path, QoTUiWinRequest* request)
    : CQoWnd(path, request, {true, false}) {}
// Close is called here and not left to the base class, because once the base destructor runs,
// virtual calls no longer reach this class's overrides.
CReportData::~CReportData() { Close(); }
// Null while the window has no record, so callers must test it; LinesPerPage follows the same
// rule.
QoTUiTextPart* CReportData::TextPart() const {
  auto* rec = static_cast<QoTUiRpReportData*>(Record());
  return rec ? &rec->text : nullptr;
}
int32_t* CReportData::LinesPerPage() const {
  auto* rec = static_cast<QoTUiRpReportData*>(Record());
  return rec ? &rec->linesPerPage : nullptr;
}
// Releases the same things as FreeH, but has no object path and so sets no busy mark.
void CReportData::FreeOrphan(QoWord pageRec) {
  auto* pr = reinterpret_cast<QoTUiPageRec*>(pageRec);
  if (!pr) return;
  FreeRecord(static_cast<QoTUiRpReportData*>(pr->valueBlock));
  delete pr;
}

std::string QoUiRpObjectPath(QoWord objData) {
  QoErr e = 0;
  char* p = objData ? QoUtGetInstPath(objData, e) : nullptr;
  // An error counts like a missing path even if a pointer came back. The text is copied before the
  // path is freed.
  std::string s = p && !e ? p : "";
  QoMMemFree(p, e);
  return s;
}

void QoUiRpBusy(const std::string& path, bool on) {
  QoErr e = 0;
  // The object may be gone, and then its path is empty and nothing is marked. The error is
  // dropped, so a class that cannot take the mark does not stop the work.
  if (!path.empty()) ExecFirst(path.c_str(), QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}

bool QoUiRpRecordStart(const char* path, QoWord style, QoWord arg, QoErr& err, QoWord& objData,
                       QoTUiWinMenu*& menu, QoTRptStyle*& copy, QoTList*& objects) {
  err = 0;
  // The argument is an array of words: word 1 is the menu, word 3 the object list, word 5 the
  // expansion list. The output parameters are not touched when this check fails, which InitH
  // relies on.
  auto* block = reinterpret_cast<const QoWord*>(arg);
  if (!path || !block) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return false;
  }
  QoErr e = 0;
  objData = QoUtGetInstData(path, e);
  menu = reinterpret_cast<QoTUiWinMenu*>(block[1]);
  auto* s = reinterpret_cast<QoTRptStyle*>(style);
  // The window works on a copy, so computed data and unit changes do not reach the style passed
  // in. With no style a new one is made.
  copy = s ? QoRptStyleCopy(s, e) : QoRptStyleNew(e);
  // The list stays the caller's; a nonzero word 5 wins even when word 3 is set as well.
  objects = reinterpret_cast<QoTList*>(block[5] ? block[5] : block[3]);
  return true;
}

QoWord QoUiRpLayoutWindow(const char* path, QoWord arg, QoErr& err,
                          CQoWnd* (*make)(const char*, QoTUiWinRequest*)) {
  err = 0;
  auto* req = reinterpret_cast<QoTUiWinRequest*>(arg);
  if (!path || !req) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  CQoWnd* w = make(path, req);
  // A window that cannot start is deleted and 0 is returned with err still 0, so callers must test
  // the word and not only the error.
  if (!w->InitWnd()) {
    delete w;
    return 0;
  }
  Busy(path, false);
  return reinterpret_cast<QoWord>(w);
}

void QoUiRpFillUnitScope(std::unique_ptr<QoTUiRptUnitScope>& scope, const char* path,
                         QoTRptStyle* style, bool timeVaryingOnly, QoTUiSubDialog* dialog) {
  QoErr e = 0;
  // The dimensions are fetched once and kept; later calls empty only the element list. Both lists
  // are made with QoUtListNoFree, so emptying or deleting them leaves the style's elements and the
  // dimensions alive.
  if (!scope) {
    scope = std::make_unique<QoTUiRptUnitScope>();
    scope->elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    scope->dimensions = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    auto* dims = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportDimensions", 0, e));
    for (int32_t i = 0; dims && !e && i < dims->count; ++i)
      QoUtListAddEntry(dims->entries[i], scope->dimensions, e);
  } else {
    QoUtListReset(scope->elements, e);
  }
  // Cleared at each filling, so that QoUiRpReportUnitsApplied sees only changes made after it.
  scope->changed = 0;
  for (int32_t s = 0; style && style->Sections && s < style->Sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(style->Sections->entries[s]);
    if (timeVaryingOnly && !(sec->PropMask & QO_RP_TIME_SAMPLED)) continue;
    for (int32_t l = 0; sec->Lines && l < sec->Lines->count; ++l) {
      auto* line = static_cast<QoTRptLine*>(sec->Lines->entries[l]);
      for (int32_t k = 0; line->Elements && k < line->Elements->count; ++k)
        QoUtListAddEntry(line->Elements->entries[k], scope->elements, e);
    }
  }
  scope->styleType = style ? style->StyleType : 0;
  scope->fromStylePage = 0;
  if (dialog) {
    // The dialog gets a plain pointer while the unique_ptr keeps ownership; the scope must not be
    // freed while the dialog is open.
    dialog->argument = reinterpret_cast<QoWord>(scope.get());
    dialog->title = std::string("Units:  Report ") + (style && style->Name ? style->Name : "");
    // The fixed part has 15 characters, so a style name longer than 1008 is cut at its end.
    if (dialog->title.size() > 1023) dialog->title.resize(1023);
  }
}

// The scope has no destructor of its own for its lists, so they are deleted by hand before the
// scope goes.
void QoUiRpFreeUnitScope(std::unique_ptr<QoTUiRptUnitScope>& scope) {
  if (scope) {
    QoErr e = 0;
    QoUtListDelete(scope->elements, e);
    QoUtListDelete(scope->dimensions, e);
  }
  scope.reset();
}

const std::string& QoUiRpLastReportDir() { return g_lastDir; }
QoTUiRptUnitScope* QoUiRpReportUnitScope() { return g_scope.get(); }

void QoUiRpReportRefresh(QoTUiRpReportData* rec, int32_t recompute) {
  if (!rec) return;
  const std::string path = PathOf(rec->objData);
  // With the object gone there is nothing to evaluate, and the window keeps the text it has.
  if (path.empty()) return;
  Busy(path, true);
  QoErr e = 0;
  QoRptStyleClearData(rec->style, recompute ? 1 : 0, e);
  QoMMemFree(rec->text.text, e);
  // Cleared together with the free, so that nothing reached during the build can see the old
  // pointer.
  rec->text.text = nullptr;
  // With recompute 0 the element data is kept and the text is built again from it, which is enough
  // after a change of units.
  if (recompute) QoRptClearElementData(rec->style, e);
  rec->text.text = BuildText(path, rec, recompute);
  // Set even when a cancelled build has left the text null, so the window follows the record.
  rec->text.refresh = 1;
  Busy(path, false);
}

void QoUiRpReportSaveAs(void* record) {
  auto* rec = static_cast<QoTUiRpReportData*>(record);
  const std::string file = Chosen(rec, "SaveAs");
  if (file.empty()) return;
  const std::string path = PathOf(rec->objData);
  QoErr err = 0;
  auto* written = reinterpret_cast<char*>(QoRptOutput(path.c_str(), rec->style, QO_RPT_OUT_SAVE,
                                                      rec->linesPerPage, file.c_str(), 0, &err));
  if (!written) {
    QoUiWndInfo({"The report could", "not be saved!"});
    return;
  }
  QoErr e = 0;
  // The returned name served only to show that the save succeeded.
  QoMMemFree(written, e);
}

void QoUiRpReportExport(void* record) { Export(record, "Export", QO_RPT_OUT_EXPORT); }
void QoUiRpReportExportComplete(void* record) {
  Export(record, "ExportComplete", QO_RPT_OUT_LAYOUT);
}

void QoUiRpReportUnitsApplied(void* record) {
  auto* rec = static_cast<QoTUiRpReportData*>(record);
  if (!rec) return;
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "Units"); it && it->sub) it->sub->title.clear();
  // The window is rebuilt only when the dialog changed a unit. The flag is cleared afterwards, so
  // closing the dialog again without a change does not build the text a second time.
  if (g_scope && g_scope->changed) {
    QoUiRpReportRefresh(rec, 0);
    g_scope->changed = 0;
  }
  QoUiUpdateWin(rec->window);
}

// Unlike the units callback this one does not rebuild the text; it clears the dialog's title and
// updates the window.
void QoUiRpReportExportSetupApplied(void* record) {
  auto* rec = static_cast<QoTUiRpReportData*>(record);
  if (!rec) return;
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "ExportSetup"); it && it->sub) it->sub->title.clear();
  QoUiUpdateWin(rec->window);
}

const QoTMethod* QoUiRpReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

namespace {
// The comparison is exact. The probes are in upper case although the tables here are written in
// mixed case, so this depends on the method table keeping its names in upper case.
bool TableHas(const QoTMethodTable& t, const char* upperName) {
  for (int32_t m = 0; t.methods && m < t.methods->count; ++m)
    if (std::strcmp(static_cast<QoTMethodEntry*>(t.methods->entries[m])->name, upperName) == 0)
      return true;
  return false;
}
}  // namespace

void QoUiRpRegister(QoErr& err) {
  err = 0;
  QoRptSetWindowEntries(DisplayRptIPC, DisplayGraphIPC);
  QoRptSetGraphFileEntry(CreateGraphIPC);
  int32_t n = 0;
  const QoTMethod* table = QoUiRpReportMethods(&n);
  // the window handlers only: the remote entries go through the extension's own table
  const int32_t windowHandlers = n - 2;
  int32_t nc = 0;
  QoErr ce = 0;
  const char** cls = QoUtGetClassDefNames(&nc, ce);
  for (int32_t i = 0; i < nc; ++i) {
    QoErr he = 0;
    if (QoUtClassHasExt(cls[i], "Report", he) != 1) continue;
    QoTClassDef* d = QoUtGetClassDef(cls[i]);
    // Looks for this window's own UiInit in the class's Report extension. If it is there, an
    // earlier call has been through, and the class is left alone.
    bool have = false;
    if (d && d->exts)
      for (int32_t k = 0; k < d->exts->count && !have; ++k) {
        auto* x = static_cast<QoTClassExt*>(d->exts->entries[k]);
        have = x->name && std::strcmp(x->name, "Report") == 0 &&
               TableHas(x->table, "UIINITREPORTCREATEDATA");
      }
    if (have) continue;
    // he runs through the whole chain: after the first failure the remaining tables of this class
    // are skipped, while other classes are still tried. err ends up with the error of the last
    // class that failed.
    QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", table, windowHandlers, he);
    // Each table function overwrites ne, so every add has to come before the next table is
    // fetched.
    int32_t ne = 0;
    const QoTMethod* exp = QoUiRptExpSuMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", exp, ne, he);
    const QoTMethod* dyn = QoUiRpDynTextMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", dyn, ne, he);
    const QoTMethod* graph = QoUiRpGraphMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", graph, ne, he);
    const QoTMethod* attr = QoUiRpGAttrMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", attr, ne, he);
    const QoTMethod* units = QoUiUnitsStyleMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", units, ne, he);
    const QoTMethod* content = QoUiRpContentMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", content, ne, he);
    const QoTMethod* graphContent = QoUiRpGDefMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", graphContent, ne, he);
    const QoTMethod* pages = QoUiRpStylePageMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", pages, ne, he);
    const QoTMethod* periods = QoUiRpTimePeriodMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", periods, ne, he);
    const QoTMethod* tools = QoUiRpToolMethods(&ne);
    if (!he) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Report", tools, ne, he);
    if (he) err = he;
  }
  // The class names are used up to the end of the loop, so the array goes only now.
  QoMMemFree(cls, ce);
  // the criteria dialog of the scenario's out-of-date element sets, and its Units page
  struct ScenarioPages {
    const char* probe;
    const QoTMethod* (*methods)(int32_t*);
  };
  for (const ScenarioPages& p : {ScenarioPages{"UIINITPREOLDTLE", QoUiRpPreTleMethods},
                                 ScenarioPages{"UIINITBASICUNITS", QoUiUnitsScenarioMethods}}) {
    QoTClassDef* sc = QoUtGetClassDef("Scenario");
    // These pages are methods of the class itself, not of its Report extension. As above, a probe
    // already in the table means they were added before, and a missing Scenario class is no error.
    if (!sc || TableHas(sc->table, p.probe)) continue;
    int32_t n = 0;
    const QoTMethod* table = p.methods(&n);
    QoErr pe = 0;
    QoUtAddClassMethods("Scenario", table, n, pe);
    if (pe) err = pe;
  }
}

void QoUiRpReportResetForTest() {
  QoUiRpDynTextResetForTest();
  QoUiRpGraphResetForTest();
  g_lastDir.clear();
  QoUiRpFreeUnitScope(g_scope);
  QoUiRpStyleResetForTest();
  QoUiRpGDefResetForTest();
}
