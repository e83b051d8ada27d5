// The graph data record of graph windows and strip charts, their menus and commands, and
// the remote graph-to-file entry.
#include "pages/reports/QoUiRpGraph.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObjectState.h"
#include "core/QoUtPrinterInfo.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpGAttr.h"
#include "pages/reports/QoUiRpReport.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kSource = "QoUiRpGDataI";
// The graph CreateGraphIPC has just opened, set by Init while g_remoteArmed is on. FreeRecordOnly
// clears it if that very record is freed, so the pointer cannot outlive the graph.
QoTUiRpGraphData* g_remoteGraph = nullptr;
// the graph's init found nothing to graph and said so: its layout opens no window
bool g_declined = false;
bool g_remoteArmed = false;
// The folder last used for saving, shared by all graph windows and first filled from the database
// directory when a menu is built.
std::string g_pictureDir;
// One units scope serves all graph windows. UnitsH fills it when the dialog opens and UnitsClosed
// reads its changed flag.
std::unique_ptr<QoTUiRptUnitScope> g_scope;
// One attributes scope serves all graph windows; its owner says whose chart the entries belong to
// and is reset when that record is freed.
std::unique_ptr<QoTUiRpAttrScope> g_attr;
// Open strip charts of an object that refers to itself for them, and whether that referral
// is theirs (a satellite already refers to itself for its lifetime: that one stays).
struct SelfRef {
  int32_t count = 0;
  bool ours = false;
};
// Keyed by the object's data, so all strip charts of one object share an entry.
std::map<QoWord, SelfRef> g_selfRefs;

// Looks through the instance's referrers for its own data. An unresolved path or a missing list
// counts as no self-referral.
bool RefersToItself(const char* path) {
  QoErr e = 0;
  QoTInst* inst = QoObjResolveInst(path, e);
  for (int32_t i = 0; inst && !e && inst->referrers && i < inst->referrers->count; ++i)
    if (static_cast<QoTReferrer*>(inst->referrers->entries[i])->referrerData == inst->data)
      return true;
  return false;
}

std::string PathOf(QoWord objData) { return QoUiRpObjectPath(objData); }
void Busy(const std::string& path, bool on) { QoUiRpBusy(path, on); }

// A null style or a style without a section list simply runs no turn, so callers need no test of
// their own.
template <class F>
void EachSection(QoTRptStyle* st, F f) {
  for (int32_t s = 0; st && st->Sections && s < st->Sections->count; ++s)
    f(static_cast<QoTRptSection*>(st->Sections->entries[s]));
}

// Narrows the first interval of each section to the single instant t, creating the list and the
// interval where they are missing. Strip charts use this to obtain one sample per pass; further
// intervals in the list are not touched.
void FirstIntervalAt(QoTRptStyle* st, double t) {
  QoErr e = 0;
  EachSection(st, [&](QoTRptSection* sec) {
    if (!sec->Intervals)
      sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    if (!sec->Intervals) return;
    if (!sec->Intervals->count)
      if (auto* iv = QoMMemNew<QoTUtInterval>(e)) QoUtListAddEntry(iv, sec->Intervals, e);
    // Counted again because creating the interval may have failed, which leaves the list empty.
    if (sec->Intervals->count) {
      auto* iv = static_cast<QoTUtInterval*>(sec->Intervals->entries[0]);
      iv->start = iv->stop = t;
    }
  });
}

// The report passes; errors are carried and the remaining steps still run.
void Passes(QoTRptStyle* st, bool fetch) {
  QoErr e = 0;
  // Without fetch only the conversion below runs, which is enough when the values are still held
  // and just the units changed.
  if (fetch) {
    QoTList* requests = QoRptProcessElements(st, static_cast<QoWord>(-1), e);
    // Each step gets its own error variable, so a failure in one is not handed on to the next.
    QoErr ce = 0;
    QoRptCallServices(requests, ce);
    QoErr fe = 0;
    QoRptFillElements(st, requests, static_cast<QoWord>(-1), fe);
    QoErr de = 0;
    // The request list may go only now, since QoRptFillElements has just read the results from it.
    if (requests) QoUtListDelete(requests, de);
  }
  QoErr ve = 0;
  QoRptConvertElements(st, static_cast<QoWord>(-1), ve);
}

// Tries the Home folder, then its PyxData folder, then PyxData/Pixmaps, and answers the first
// readable match. An empty string means no picture was found or Home could not be read.
std::string Picture(const std::string& path, const char* name) {
  QoErr e = 0;
  auto* home =
      path.empty()
          ? nullptr
          : reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_UPLOCAL, "Home", 0, e));
  if (!home || e) return "";
  for (const char* sub : {"", "/PyxData", "/PyxData/Pixmaps"}) {
    std::string p = std::string(home) + sub + "/" + name;
    int32_t kind = 0;
    if (QoUtFileIsReadable(p.c_str(), &kind) == 1 && kind == 1) return p;
  }
  return "";
}

// Prepares what surrounds the chart: zoom pictures, read-out captions and empty read-out fields.
// It reads the style but not the chart, so QoUiRpGraphInit can call it even when no chart was
// built.
void Controls(QoTUiRpGraphData* rec) {
  const std::string path = PathOf(rec->objData);
  rec->zoomInPicture = Picture(path, "zoomin.bmp");
  rec->zoomOutPicture = Picture(path, "zoomout.bmp");
  const int32_t type = rec->style ? rec->style->StyleType : 0;
  bool y2 = false;
  EachSection(rec->style, [&](QoTRptSection* sec) {
    // The y2 section is found by its name, not by its place in the list, and counts only if its
    // second line holds an element.
    if (sec->Name && std::strcmp(sec->Name, "Section 2") == 0 && sec->Lines &&
        sec->Lines->count >= 2) {
      auto* l2 = static_cast<QoTRptLine*>(sec->Lines->entries[1]);
      if (l2->Elements && l2->Elements->count) y2 = true;
    }
  });
  const char* ycap = y2 ? "Y/Y2:" : "Y:";
  if (type == QO_UI_RP_POLAR || type == QO_UI_RP_POLAR90) {
    // Captions 0 and 1 belong to the cursor, 2 and 3 to the nearest point, the same order in which
    // QoUiRpPick fills the fields.
    rec->captions[0] = rec->captions[2] = "r:";
    rec->captions[1] = rec->captions[3] = "Theta:";
  } else {
    rec->captions[0] = rec->captions[2] = "X:";
    rec->captions[1] = rec->captions[3] = ycap;
  }
  for (QoTUiRpField& f : rec->fields) f = {};
}

// The strip chart's calls from the object's dynamic data.
int32_t DynLast(QoTDynGraph* g, double* t) {
  // The cast relies on dyn being the record's own QoTUiRpDynGraph, whose owner Init sets before
  // the object learns of it.
  auto* rec = static_cast<QoTUiRpDynGraph*>(g)->owner;
  // Answers 0 while no sample is shown, and then leaves t untouched.
  if (!rec || !rec->chart || !rec->chart->shown || rec->chart->shown->empty()) return 0;
  if (t) *t = rec->chart->shown->back();
  return 1;
}
void DynUpdate(QoTDynGraph* g, double t, QoErr& err) {
  err = 0;
  QoUiRpGraphCycle(static_cast<QoTUiRpDynGraph*>(g)->owner, t);
}
void DynRebuild(QoTDynGraph* g, QoErr& err) {
  err = 0;
  // A rebuild asks for a full refetch, so the samples of all shown times are read again.
  QoUiRpGraphRefresh(static_cast<QoTUiRpDynGraph*>(g)->owner, 1);
}

// True when the object answers FromPath, ToPath or ObjectPaths. Init gives such objects no
// self-referral. The answers are only probed and are freed here.
bool IsAccessLike(const char* path) {
  bool any = false;
  for (const char* m : {"FromPath", "ToPath"}) {
    QoErr e = 0;
    auto* p = reinterpret_cast<char*>(ExecFirst(path, QO_LOCAL, m, 0, e));
    if (p && !e) any = true;
    if (p) QoMMemFree(p, e);
  }
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ObjectPaths", 0, e));
  if (l && !e) any = true;
  if (l) QoUtListDelete(l, e);
  return any;
}

QoTUiRpGraphData* RecordOf(QoWord menuArg) {
  auto* a = reinterpret_cast<QoTUiWinMenuArg*>(menuArg);
  return a ? static_cast<QoTUiRpGraphData*>(a->record) : nullptr;
}
// The pointer leads into the menu's item vector, so it holds only as long as no item is added or
// removed. Null covers a missing record, menu or name.
QoTUiWinMenuItem* ItemNamed(QoTUiRpGraphData* rec, const char* name) {
  if (!rec || !rec->menu) return nullptr;
  for (QoTUiWinMenuItem& it : rec->menu->items)
    if (it.name == name) return &it;
  return nullptr;
}

// Takes the strip chart out of the object's dynamic data, so it has to run before the record is
// freed: the object was given a pointer into it. Then the object's count drops by one: with three
// charts open it goes 3, 2, 1, 0, and only the last step can remove the referral.
void Unregister(const std::string& path, QoTUiRpGraphData* rec) {
  QoErr e = 0;
  if (!path.empty())
    ExecFirst(path.c_str(), QO_UPLOCAL, "DynDataDynGRemInst",
              reinterpret_cast<QoWord>(static_cast<QoTDynGraph*>(&rec->dyn)), e);
  if (!rec->selfReferred) return;
  // Cleared at once so that a repeated call cannot count the same chart down twice.
  rec->selfReferred = 0;
  auto it = g_selfRefs.find(rec->objData);
  if (it == g_selfRefs.end()) return;
  // the object stops referring to itself with its last strip chart
  if (--it->second.count <= 0) {
    // Copied before the erase, which makes the iterator invalid.
    const bool ours = it->second.ours;
    g_selfRefs.erase(it);
    QoErr re = 0;
    if (ours && !path.empty()) QoUtRemoveReferrer(path.c_str(), path.c_str(), re);
  }
}

// Frees the style, chart, menu and record, and clears the shared pointers that lead to them. It
// does not unregister a strip chart from its object; FreeH does that first.
void FreeRecordOnly(QoTUiRpGraphData* rec) {
  if (!rec) return;
  QoErr e = 0;
  if (rec->style) QoRptStyleFree(rec->style, e);
  if (QoTUiRpChart* c = rec->chart) {
    delete c->drag;
    delete c->shown;
    // Runs while the chart handle still exists; XrtDestroy follows, and the structure holding the
    // handle goes last.
    QoUiRpChartFree(c, 1);
    if (c->chart) XrtDestroy(c->chart);
    delete c;
  }
  delete rec->menu;
  if (g_remoteGraph == rec) g_remoteGraph = nullptr;
  // The attributes page may still be open for this graph; without an owner and callback it can no
  // longer reach the freed record.
  if (g_attr && g_attr->owner == rec) {
    g_attr->owner = nullptr;
    g_attr->applied = nullptr;
  }
  delete rec;
}

// ---- handlers
QoWord Init(const char* path, QoWord data, QoWord arg, QoErr& err, int32_t dynamic) {
  auto* rec = new QoTUiRpGraphData;
  QoTList* objects = nullptr;
  // On failure nothing but the bare record has to be deleted here, and the error is left in err
  // for the caller.
  if (!QoUiRpRecordStart(path, data, arg, err, rec->objData, rec->menu, rec->style, objects)) {
    delete rec;
    return 0;
  }
  rec->dynamic = dynamic;
  // The callbacks and the owner are set before DynDataDynGAddInst below hands the structure to the
  // object, which may use them from then on.
  rec->dyn.lastTime = DynLast;
  rec->dyn.update = DynUpdate;
  rec->dyn.rebuild = DynRebuild;
  rec->dyn.owner = rec;
  QoUiRpGraphInit(path, rec, objects);
  // a graph with nothing to show is the message alone, not an empty window
  if (!dynamic && rec->noDataSaid) {
    rec->menu = nullptr;  // still the window's
    FreeRecordOnly(rec);
    // Tells LayoutH that the zero result is a decision, not an error.
    g_declined = true;
    return 0;
  }
  // Remembered only during a remote request, which needs the record to save its picture.
  if (!dynamic && g_remoteArmed) g_remoteGraph = rec;
  if (dynamic) {
    QoErr de = 0;
    ExecFirst(path, QO_UPLOCAL, "DynDataDynGAddInst",
              reinterpret_cast<QoWord>(static_cast<QoTDynGraph*>(&rec->dyn)), de);
    // its own change notices reach its dynamic data: one referral per object, however many
    // strip charts it has open
    if (!IsAccessLike(path)) {
      // Set for each counted chart, whether or not the referral had to be added, so that
      // Unregister lowers the count exactly once per chart.
      rec->selfReferred = 1;
      SelfRef& ref = g_selfRefs[rec->objData];
      // Only the first chart of an object looks for a referral and adds one. The entry is marked
      // as ours only if adding succeeded, so one that was already there is never removed by
      // Unregister.
      if (ref.count++ == 0 && !RefersToItself(path)) {
        QoErr re = 0;
        QoUtAddReferrer(path, path, 0, re);
        ref.ours = re == 0;
      }
    }
  }
  // The page record carries the graph record as its value block; FreeH takes both apart again.
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, rec, 0, 0, 0});
}
QoWord InitGraphH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Init(path, data, arg, err, 0);
}
QoWord InitStripH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Init(path, data, arg, err, 1);
}

QoWord FreeH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* pr = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!pr) return 0;
  auto* rec = static_cast<QoTUiRpGraphData*>(pr->valueBlock);
  const std::string p = path ? path : "";
  Busy(p, true);
  // Goes before FreeRecordOnly, because it needs the record's dyn structure, object data and
  // selfReferred flag.
  if (rec && rec->dynamic) Unregister(p, rec);
  FreeRecordOnly(rec);
  delete pr;
  Busy(p, false);
  return 0;
}

void UnitsClosed(void* record) {
  auto* rec = static_cast<QoTUiRpGraphData*>(record);
  if (!rec) return;
  // Polar graphs have no Units item, so the lookup can answer null.
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "FileUnits"); it && it->sub) it->sub->title.clear();
  if (g_scope && g_scope->changed) {
    // New units need no new data, so refetch is 0; strip charts fetch again all the same, as
    // QoUiRpGraphRefresh explains.
    QoUiRpGraphRefresh(rec, 0);
    g_scope->changed = 0;
  }
  QoUiUpdateWin(rec->window);
}

// The series as the attributes page lists them: those with labels, or for bars that share a
// row's value label, one entry per run of the same label.
template <class F>
void EachEntry(QoTUiRpChart* c, int32_t set, F f) {
  char** labels = set == 2 ? c->labels2 : c->labels1;
  QoTXrtSeriesStyle** styles = set == 2 ? c->styles2 : c->styles1;
  QoTXrtValueLabel** values = set == 2 ? c->y2Labels : c->yLabels;
  if (!styles) return;
  // The null-terminated style list sets the number of series; the labels and values are read no
  // further than that.
  const int32_t n = [&] {
    int32_t k = 0;
    while (styles[k]) ++k;
    return k;
  }();
  bool anyLabel = false;
  for (int32_t i = 0; labels && i < n && labels[i]; ++i) anyLabel = anyLabel || *labels[i];
  if (labels && anyLabel) {
    // Each series with a label is an entry of its own; those with an empty label are left out.
    for (int32_t i = 0; i < n && labels[i]; ++i)
      if (*labels[i]) f(std::vector<int32_t>{i}, std::string(labels[i]));
    return;
  }
  if (!values) return;
  std::vector<int32_t> group;
  std::string last;
  // Neighbouring series with the same text form one entry: "A", "A", "B" gives {0, 1} for "A" and
  // {2} for "B". An equal text further on, after another one, starts a new entry.
  for (int32_t i = 0; i < n && values[i]; ++i) {
    const std::string t = values[i]->text ? values[i]->text : "";
    if (!group.empty() && t == last) {
      group.push_back(i);
      continue;
    }
    if (!group.empty()) f(group, last);
    group = {i};
    last = t;
  }
  // The last run has no following label to close it, so it is reported here.
  if (!group.empty()) f(group, last);
}

void ApplyAttributes(void* record);

// Copies the labels and styles of the chart into the shared scope before the dialog opens. The
// page edits these copies, and ApplyAttributes writes them back, so a page that is cancelled
// leaves the chart alone.
QoWord AttributesH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGraphData* rec = RecordOf(arg);
  if (!path || !rec || !rec->chart) return 0;
  Busy(path, true);
  if (!g_attr) g_attr = std::make_unique<QoTUiRpAttrScope>();
  g_attr->set1.clear();
  g_attr->set2.clear();
  g_attr->changed = 0;
  QoTUiRpChart* c = rec->chart;
  for (int32_t set = 1; set <= 2; ++set) {
    QoTXrtSeriesStyle** styles = set == 2 ? c->styles2 : c->styles1;
    auto& list = set == 2 ? g_attr->set2 : g_attr->set1;
    EachEntry(c, set, [&](const std::vector<int32_t>& series, const std::string& label) {
      // A group is represented by the style of its first series; applying it later gives that
      // style to the whole group.
      list.push_back({label, *styles[series[0]]});
    });
  }
  // The owner and callback let the page apply changes while it is still open.
  g_attr->owner = rec;
  g_attr->applied = ApplyAttributes;
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "EditAttributes"); it && it->sub) {
    it->sub->argument = reinterpret_cast<QoWord>(g_attr.get());
    it->sub->title = std::string("Attributes:  Graph ") +
                     (rec->style && rec->style->Name ? rec->style->Name : "");
    if (it->sub->title.size() > 1023) it->sub->title.resize(1023);
  }
  Busy(path, false);
  return reinterpret_cast<QoWord>(rec->style);
}

// The page applied (its Apply, or OK): each entry's label and style go back to its series
// (all bars of a row), and the chart is drawn again.
void ApplyAttributes(void* record) {
  auto* rec = static_cast<QoTUiRpGraphData*>(record);
  if (!rec) return;
  QoTUiRpChart* c = rec->chart;
  // Without a change nothing is written, so closing the page after an Apply costs no second
  // redraw.
  if (!g_attr || !g_attr->changed || !c) return;
  for (int32_t set = 1; set <= 2; ++set) {
    QoTXrtSeriesStyle** styles = set == 2 ? c->styles2 : c->styles1;
    char** labels = set == 2 ? c->labels2 : c->labels1;
    QoTXrtValueLabel** values = set == 2 ? c->y2Labels : c->yLabels;
    auto& list = set == 2 ? g_attr->set2 : g_attr->set1;
    size_t k = 0;
    std::vector<std::pair<std::vector<int32_t>, bool>> groups;
    // EachEntry has to give the same entries in the same order as in AttributesH, since the list
    // is matched to the groups by position. All groups are collected before any label is
    // rewritten.
    EachEntry(c, set, [&](const std::vector<int32_t>& series, const std::string&) {
      groups.push_back({series, true});
    });
    for (const auto& [series, unused] : groups) {
      // Stops if the chart now has more groups than the page listed; the remaining series keep
      // their look.
      if (k >= list.size()) break;
      const QoTUiRpAttrEntry& e = list[k++];
      for (int32_t i : series) {
        *styles[i] = e.style;
        const bool labelled = labels && labels[i] && *labels[i];
        // A reference to the pointer itself, so the new text lands either in the series label or
        // in the axis value label, whichever the group came from. Each bar of a row gets its own
        // copy, because each label is deleted separately.
        char*& text = labelled ? labels[i] : values[i]->text;
        delete[] text;
        text = new char[e.label.size() + 1];
        std::memcpy(text, e.label.c_str(), e.label.size() + 1);
      }
    }
  }
  // Cleared so that AttributesApplied, which calls this function again on closing, does not repeat
  // the work.
  g_attr->changed = 0;
  const std::string path = PathOf(rec->objData);
  QoUiRpReapplyLabels(path.c_str(), c, rec->style);
  QoUiUpdateWin(rec->window);
}

// The page closed: whatever OK left is applied; the page no longer reaches the window.
void AttributesApplied(void* record) {
  auto* rec = static_cast<QoTUiRpGraphData*>(record);
  if (!rec) return;
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "EditAttributes"); it && it->sub)
    it->sub->title.clear();
  // Has to come before the owner is cleared. The owner test that follows leaves the scope alone if
  // it now serves another window.
  ApplyAttributes(rec);
  if (g_attr && g_attr->owner == rec) {
    g_attr->owner = nullptr;
    g_attr->applied = nullptr;
  }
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

// Builds the File and Edit items for both graph windows and strip charts. Item names are keys:
// ItemNamed searches for them, and the rows in kMethods are the page name followed by the item
// name, so a renamed item has to change in all these places.
QoWord InitMenuBarH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (g_pictureDir.empty()) g_pictureDir = QoRptGetDatabaseDir();
  QoErr e = 0;
  const QoWord self = path ? QoUtGetInstData(path, e) : 0;
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  const int32_t type = style ? style->StyleType : 0;
  auto* m = new QoTUiWinMenu;
  m->title = "File";
  QoTUiWinMenuItem save = Item("Save As...", "FileSaveAs", 'S', 0, QO_UI_ACT_FILE);
  save.file = std::make_unique<QoTUiFileDialog>();
  save.file->filters = {".png", ".bmp", ".pdf", ".*"};
  save.file->description = "Files";
  save.file->directory = g_pictureDir;
  // The dialog only fills in folder and file; this callback does the saving.
  save.file->callback = QoUiRpGraphSave;
  m->items.push_back(std::move(save));
  m->items.push_back(Item("Print", "FilePrint", 'P', QO_UI_CMD_PRINT, QO_UI_ACT_NONE));
  m->items.push_back(Item("Refresh", "FileRefresh", 'R', 2, QO_UI_ACT_NONE));
  // polar graphs keep the first three File items; their Edit menu stays
  if (type != QO_UI_RP_POLAR && type != QO_UI_RP_POLAR90) {
    QoTUiWinMenuItem units = Item("Units...", "FileUnits", 'U', 3, QO_UI_ACT_SUBDIALOG);
    units.sub = std::make_unique<QoTUiSubDialog>();
    units.sub->page = "ReportStyleContentUnit";
    units.sub->objData = self;
    // The changed units take effect on closing, through UnitsClosed.
    units.sub->close = UnitsClosed;
    m->items.push_back(std::move(units));
  }
  QoTUiWinMenuItem attributes = Item("Attributes", "EditAttributes", 'A', 4, QO_UI_ACT_SUBDIALOG);
  attributes.menu = "Edit";
  attributes.sub = std::make_unique<QoTUiSubDialog>();
  attributes.sub->page = "GraphDataEditAttributes";
  attributes.sub->objData = self;
  // Runs on closing and also detaches the page from the window.
  attributes.sub->close = AttributesApplied;
  m->items.push_back(std::move(attributes));
  return reinterpret_cast<QoWord>(m);
}

QoWord RefreshH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGraphData* rec = RecordOf(arg);
  if (!rec) return 0;
  QoUiRpGraphRefresh(rec, 1);
  return reinterpret_cast<QoWord>(rec->style);
}

QoWord UnitsH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGraphData* rec = RecordOf(arg);
  if (!path || !rec) return 0;
  Busy(path, true);
  QoTUiWinMenuItem* it = ItemNamed(rec, "FileUnits");
  // The scope is filled before the dialog opens; the sub-dialog is null if the menu has no Units
  // item.
  QoUiRpFillUnitScope(g_scope, path, rec->style, false, it ? it->sub.get() : nullptr);
  if (it && it->sub)
    it->sub->title =
        std::string("Units:  Graph ") + (rec->style && rec->style->Name ? rec->style->Name : "");
  Busy(path, false);
  return reinterpret_cast<QoWord>(rec->style);
}

QoWord SaveAsH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGraphData* rec = RecordOf(arg);
  // The folder is set on each opening, so a folder chosen in one graph window is offered in the
  // others too.
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "FileSaveAs"); it && it->file)
    it->file->directory = g_pictureDir;
  return rec ? reinterpret_cast<QoWord>(rec->style) : 0;
}

QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Graph_Tool");
}
// the strip chart has its own topic
QoWord StripHelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Strip_Charts");
}

// The window with its chart, whether or not a screen shows it.
QoWord LayoutH(const char* path, QoWord, QoWord arg, QoErr& err) {
  // Cleared before the window is laid out, so a flag left by an earlier graph cannot be mistaken
  // for this one.
  g_declined = false;
  // The factory passed here always makes a CReportGraphData, which is what the cast below relies
  // on.
  const QoWord w = QoUiRpLayoutWindow(
      path, arg, err,
      [](const char* p, QoTUiWinRequest* r) -> CQoWnd* { return new CReportGraphData(p, r); });
  if (w)
    static_cast<CReportGraphData*>(reinterpret_cast<CQoWnd*>(w))->CreateChart();
  else if (g_declined && !err) {
    // Gives a declined graph its own error code, so that it can be told from a failure; an error
    // already set is kept.
    err = QO_UI_WND_DECLINED;
    Busy(path ? path : "", false);
  }
  g_declined = false;
  return w;
}

using GraphCreateDataRows = qouipage::PageRows<"GraphCreateData">;
using ReportDynGrphRows = qouipage::PageRows<"ReportDynGrph">;
// Graph windows and strip charts share their handlers except for Init, which passes the dynamic
// flag, and Help, which names the topic.
const QoTMethod kMethods[] = {
    GraphCreateDataRows::Layout(LayoutH),
    GraphCreateDataRows::Init(InitGraphH),
    GraphCreateDataRows::Free(FreeH),
    GraphCreateDataRows::Row<"InitMenuBar">(InitMenuBarH),
    {"UiMenuGraphCreateDataFileRefresh", RefreshH, 0},
    {"UiMenuGraphCreateDataFileUnits", UnitsH, 0},
    {"UiMenuGraphCreateDataFileSaveAs", SaveAsH, 0},
    {"UiMenuGraphCreateDataEditAttributes", AttributesH, 0},
    GraphCreateDataRows::Help(HelpH),
    ReportDynGrphRows::Layout(LayoutH),
    ReportDynGrphRows::Init(InitStripH),
    ReportDynGrphRows::Free(FreeH),
    ReportDynGrphRows::Row<"InitMenuBar">(InitMenuBarH),
    {"UiMenuReportDynGrphFileRefresh", RefreshH, 0},
    {"UiMenuReportDynGrphFileUnits", UnitsH, 0},
    {"UiMenuReportDynGrphFileSaveAs", SaveAsH, 0},
    {"UiMenuReportDynGrphEditAttributes", AttributesH, 0},
    ReportDynGrphRows::Help(StripHelpH),
};

}  // namespace

// Runs the whole path from style to chart: old element data is cleared, requests are prepared,
// sections are expanded over the objects, values are fetched and converted, and the chart is
// built. A missing style gives a message instead, but Controls still runs.
void QoUiRpGraphInit(const char* path, QoTUiRpGraphData* rec, QoTList* objects) {
  if (!rec) return;
  const std::string self = path ? path : "";
  if (!rec->style || !rec->style->Name) {
    QoUiWndInfo({"The selected style DOES NOT", "EXIST within the file system!"});
  } else {
    QoErr e = 0;
    QoRptClearElementData(rec->style, e);
    QoUiRpPrepareRequests(self, rec->style);
    // A strip chart begins with one sample at the current animation time; the interval has to be
    // set before the passes that read it.
    if (rec->dynamic) FirstIntervalAt(rec->style, QoDbExtAnimTime());
    QoRptExpandSections(rec->style, objects, e);
    Passes(rec->style, true);
    QoUiRpBuildChart(rec);
  }
  Controls(rec);
}

// Brings an existing graph up to date. With refetch 0 an ordinary graph is only converted and
// rebuilt; a strip chart replays its shown times one by one.
void QoUiRpGraphRefresh(QoTUiRpGraphData* rec, int32_t refetch) {
  if (!rec || !rec->style) return;
  const std::string path = PathOf(rec->objData);
  Busy(path, true);
  QoErr e = 0;
  QoRptStyleClearData(rec->style, refetch ? 1 : 0, e);
  QoTUiRpChart* c = rec->chart;
  // The text handles are kept in the point times, so the texts are destroyed before that data is
  // freed or cleared.
  if (c) QoUiRpRemovePointLabels(c);
  if (c) QoUiRpChartFree(c, 0);
  if (rec->dynamic && c && c->shown) {
    // A copy, because the list is emptied next and the loop below still needs the times.
    const std::vector<double> times = *c->shown;
    c->shown->clear();
    c->zoom.clear();
    c->started = 0;
    // the style copy holds the last cycle's samples only: every shown time is fetched
    // again, also when only the units changed, or the strip would keep one point
    for (double t : times) {
      // Each turn yields one sample: shown times of 10, 20 and 30 give three fetches, each
      // followed by a build.
      FirstIntervalAt(rec->style, t);
      QoRptStyleClearData(rec->style, 1, e);
      Passes(rec->style, true);
      QoUiRpBuildChart(rec);
      // Set after the first build, so the later builds of this replay see it; it is cleared once
      // the chart is complete.
      c->rebuilding = 1;
    }
  } else {
    if (c) c->pointTimes.clear();
    Passes(rec->style, refetch != 0);
    QoUiRpBuildChart(rec);
  }
  if (rec->chart) {
    // The chart gets its data first, then the time labels that are attached to its points.
    QoUiRpChartApply(path.c_str(), rec->chart);
    QoUiRpPointLabels(path.c_str(), rec->chart, rec->style);
    rec->chart->rebuilding = 0;
  }
  Busy(path, false);
  QoUiUpdateWin(rec->window);
}

// Adds one sample at time t to a strip chart: old data is cleared, the interval set, the values
// fetched and the chart rebuilt. Other graphs are left alone.
void QoUiRpGraphCycle(QoTUiRpGraphData* rec, double t) {
  if (!rec || !rec->style || !rec->dynamic) return;
  QoTUiRpChart* c = rec->chart;
  const bool jump = QoDbExtAnimTimeJump() != 0;
  // Times not later than the last one shown are ignored: after 30, a call with 30 or 25 does
  // nothing and 31 adds a sample. An animation time jump lets earlier times through.
  if (c && c->shown && !c->shown->empty() && t <= c->shown->back() && !jump) return;
  QoErr e = 0;
  QoRptStyleClearData(rec->style, 1, e);
  FirstIntervalAt(rec->style, t);
  Passes(rec->style, true);
  QoUiRpBuildChart(rec);
  // Read from the record again, since c was taken before the build.
  if (rec->chart) QoUiRpChartApply(PathOf(rec->objData).c_str(), rec->chart);
  QoUiUpdateWin(rec->window);
}

void QoUiRpGraphFree(QoTUiRpGraphData* rec) { FreeRecordOnly(rec); }

const std::string& QoUiRpGraphPictureDir() { return g_pictureDir; }

// Success is reported through the file name: it is emptied when the picture cannot be written and
// kept otherwise. CreateGraphIPC depends on this.
void QoUiRpGraphSave(void* record) {
  auto* rec = static_cast<QoTUiRpGraphData*>(record);
  QoTUiWinMenuItem* it = ItemNamed(rec, "FileSaveAs");
  if (!it || !it->file || it->file->directory.empty() || it->file->file.empty()) return;
  g_pictureDir = it->file->directory;
  // Trailing slashes are stripped before one is added: the folder "out/" with "plot.png" gives
  // "out/plot.png", and the root "/" gives "/plot.png".
  std::string p = it->file->directory;
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  p += "/" + it->file->file;
  if (!rec->chart || !rec->chart->chart || !XrtDrawToFile(rec->chart->chart, p.c_str(), 1)) {
    if (!QoUiRpRemoteDisplay())
      QoUiWndInfo({"The output file, " + p + ",", "could not be opened!"});
    it->file->file.clear();
    return;
  }
}

// Opens the graph through DisplayGraphIPC, takes the record that Init left in g_remoteGraph and
// saves it as the Save As dialog would. The answer is data on success and 0 with err set
// otherwise.
QoWord CreateGraphIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTRptIpcRequest*>(arg);
  if (!path || !data || !req || !req->styleName || !req->fileName) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  // opened as the remote display opens it: no boxes while the command runs, a missing style
  // is the command's failure
  QoTRptIpcRequest display = *req;
  // Only the copy is changed, so the caller's request keeps its mode and the file name needed
  // below.
  display.mode = QO_RPT_IPC_DISPLAY;
  display.fileName = nullptr;
  // Armed just for the display call, and the old pointer is cleared first, so a record found
  // afterwards comes from this request.
  g_remoteArmed = true;
  g_remoteGraph = nullptr;
  QoErr de = 0;
  const QoWord shown = DisplayGraphIPC(path, data, reinterpret_cast<QoWord>(&display), de);
  QoTUiRpGraphData* rec = g_remoteGraph;
  g_remoteArmed = false;
  g_remoteGraph = nullptr;
  // Both are tested: the display can fail outright, or answer without a graph record having been
  // made.
  if (!shown || !rec) {
    err = de ? de : QO_RPT_ERR_NOT_FOUND;
    const std::string why =
        std::string("graph style \"") + req->styleName +
        "\" could not be located, has no contents or its window could not be opened";
    // the report library's code, read in its words
    if (!de) QoUtErrorRaise(QoErrModule::Reports, err);
    QoUtErrorPost(err, kSource, __LINE__, path, why.c_str());
    return 0;
  }
  // the picture goes where the peer says
  const std::string file = req->fileName;
  // Splits at the last slash of either kind: "out/plot.png" gives "out/" and "plot.png", while a
  // bare name goes to "./". A path ending in a slash has no base name and is reported as not
  // saved.
  const size_t slash = file.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "./" : file.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  bool saved = false;
  if (QoTUiWinMenuItem* it = ItemNamed(rec, "FileSaveAs"); it && it->file && !base.empty()) {
    it->file->directory = folder;
    it->file->file = base;
    // The remote flag keeps QoUiRpGraphSave from showing a message box; the former value is put
    // back afterwards.
    const int32_t was = QoUiRpRemoteDisplay();
    QoUiRpSetRemoteDisplay(1);
    QoUiRpGraphSave(rec);
    QoUiRpSetRemoteDisplay(was);
    saved = !it->file->file.empty();
  }
  if (!saved) {
    err = QoUtErrorRaise(QoErrModule::Reports, QO_RPT_ERR_OPEN);
    QoUtErrorPost(err, kSource, __LINE__, req->fileName,
                  "the graph picture could not be written there (a folder, not a plain file, "
                  "or not writable)");
    return 0;
  }
  return data;
}

void QoUiRpGraphPrint(QoTUiRpGraphData* rec) {
  if (!rec || !rec->chart || !rec->chart->chart) return;
  const std::string path = PathOf(rec->objData);
  Busy(path, true);
  QoErr e = 0;
  auto* info = path.empty() ? nullptr
                            : reinterpret_cast<QoTPrintSettings*>(
                                  ExecFirst(path.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
  // A failed PrintInfo call leaves no printer, and the defaults apply: 8.5 by 11.0 turned to
  // landscape, so 11.0 wide and 8.5 high.
  const QoTPrinterInfo* printer = info && !e ? info->graphics : nullptr;
  // the page of the graphics printer record, landscape unless it says portrait
  double w = printer && printer->pageWidth > 0 ? printer->pageWidth : 8.5;
  double h = printer && printer->pageHeight > 0 ? printer->pageHeight : 11.0;
  // Swapped only when the width is the smaller side, so a page already given as landscape is not
  // turned back.
  if ((!printer || printer->orientation == QO_PRINT_LANDSCAPE) && w < h) std::swap(w, h);
  const bool toFile = printer && printer->outputDevice == QO_PRINT_TO_FILE && printer->fileName &&
                      *printer->fileName;
  std::string file;
  if (toFile) {
    file = printer->fileName;
  } else {
    // a file of the run's temporary files (they go at the end of the run)
    QoErr te = 0;
    if (const char* tmp = QoUtTempFileName(te)) file = tmp;
  }
  // An empty name means no temporary file could be had; nothing is drawn then and the message
  // below appears.
  bool ok = !file.empty() && XrtPrintPage(rec->chart->chart, file.c_str(), w, h, 150) == 1;
  if (ok && !toFile) {
    QoErr pe = 0;
    // Only a temporary file is passed on for printing; when the printer record prints to a file,
    // the drawn file is already the result.
    ExecFirst(path.c_str(), QO_UPLOCAL, "PrintGraphFile", reinterpret_cast<QoWord>(file.c_str()),
              pe);
    ok = pe == 0;
  }
  Busy(path, false);
  if (!ok) QoUiWndInfo({"The graph could", "not be printed!"});
}

// ---- the window class
CReportGraphData::CReportGraphData(const char* path, QoTUiWinRequest* request)
    : CQoWnd(path, request, {false, false}) {}
CReportGraphData::~CReportGraphData() {
  // the view lets go of the chart while this is still a graph window
  view_.reset();
  // The record can outlive this window object, so its pointer back is cleared before closing.
  if (QoTUiRpGraphData* rec = Data()) rec->window = nullptr;
  Close();
}
QoTUiRpGraphData* CReportGraphData::Data() const {
  return static_cast<QoTUiRpGraphData*>(Record());
}
// No object path comes with this call, so unlike FreeH it does not unregister through the object
// and only drops the records and the self-referral entry.
void CReportGraphData::FreeOrphan(QoWord pageRec) {
  auto* pr = reinterpret_cast<QoTUiPageRec*>(pageRec);
  if (!pr) return;
  auto* rec = static_cast<QoTUiRpGraphData*>(pr->valueBlock);
  if (rec && rec->selfReferred) g_selfRefs.erase(rec->objData);
  FreeRecordOnly(rec);
  delete pr;
}
bool CReportGraphData::Print() {
  QoUiRpGraphPrint(Data());
  return true;
}

// Creates the chart once per record and then loads the data that Init prepared. A second call
// finds the chart and returns, leaving zoom and scroll bars as they are.
void CReportGraphData::CreateChart(int32_t windowColor) {
  QoTUiRpGraphData* rec = Data();
  if (!rec) return;
  if (!rec->chart) rec->chart = new QoTUiRpChart;
  QoTUiRpChart* c = rec->chart;
  if (c->chart) return;
  {
    c->chart = XrtCreate();
    for (QoTXrtAction* a = XrtGetActionList(c->chart); a; a = a->next)
      XrtSetAction(c->chart, a->event, a->modifiers, a->action, 0);
    XrtSetValues(c->chart, XRT_TYPE, 2, 0);
    // the face of the header's font at size 8, for all four texts
    char* font = nullptr;
    if (XrtGetPropString(c->chart, XRT_FONT_HEADER, &font) && font) {
      // Copied before the property string is freed. Only the part up to the first comma is kept,
      // so "Arial,12" becomes "Arial,8"; a string without a comma leaves the fonts unchanged.
      std::string f = font;
      XrtFreePropString(font);
      const size_t comma = f.find(',');
      if (comma != std::string::npos)
        for (int32_t id = XRT_FONT_HEADER; id <= XRT_FONT_AXIS; ++id)
          XrtSetPropString(c->chart, id, (f.substr(0, comma + 1) + "8").c_str());
    }
    XrtSetValues(c->chart, XRT_BORDER, 6, XRT_BACKGROUND, windowColor, 0);
    // Guarantees one entry on the zoom stack when no data has set a view, since zoom.back() is
    // read below and QoUiRpSetLimits needs zoom[0].
    if (c->zoom.empty()) c->zoom.push_back(QoTUiRpZoom{1, 0, 0, 1, 0, 1, 0, 1, 0});
  }
  const std::string path = PathOf(rec->objData);
  QoUiRpChartApply(path.c_str(), c);
  QoUiRpPointLabels(path.c_str(), c, rec->style);
  // scroll bars on 0 to 99, a page of 99, arrows off, until a zoom sets them
  rec->hbar = {0, 99, 99, 0, 0, 0, 0};
  rec->vbar = {0, 99, 99, 0, 0, 0, 0};
  const QoTUiRpZoom& z = c->zoom.back();
  // Update is 0 so that the scroll bar values set just above are kept.
  QoUiRpSetLimits(rec, z.xmin, z.xmax, z.ymin, z.ymax, z.y2min, z.y2max, 0);
}

void CReportGraphData::Scroll(bool horizontal, int32_t action, int32_t thumb) {
  QoTUiRpGraphData* rec = Data();
  if (!rec) return;
  QoTUiRpScroll& bar = horizontal ? rec->hbar : rec->vbar;
  // The answer is -1 when the action moves nothing; the same position is also ignored, which saves
  // a redraw.
  const int32_t p = QoUiRpGraphScroll(bar, action, thumb);
  if (p < 0 || p == bar.position) return;
  // Stored first, because QoUiRpScrollX and QoUiRpScrollY compute the view from the bar's
  // position.
  bar.position = p;
  if (horizontal)
    QoUiRpScrollX(rec);
  else
    QoUiRpScrollY(rec);
}

// Works out the new position without changing the bar. The last position is max - page + 1: with a
// max of 99 and a page of 25 it is 75, so a line step of 6 from 70 stops at 75. Stepping back from
// 4 by 6 stops at 0.
int32_t QoUiRpGraphScroll(const QoTUiRpScroll& bar, int32_t action, int32_t thumb) {
  const int32_t lo = 0, hi = bar.max, pos = bar.position;
  auto back = [&](int32_t step) { return pos > lo ? std::max(lo, pos - step) : -1; };
  auto on = [&](int32_t step) {
    return pos + bar.page < hi + 1 ? std::min(pos + step, hi - bar.page + 1) : -1;
  };
  switch (action) {
    case QO_UI_RP_LINE_BACK:
      return back(bar.line);
    case QO_UI_RP_LINE_ON:
      return on(bar.line);
    case QO_UI_RP_PAGE_BACK:
      return back(bar.page);
    case QO_UI_RP_PAGE_ON:
      return on(bar.page);
    case QO_UI_RP_THUMB_POSITION:
      // A released thumb moves the view one line step towards it, not all the way to it.
      return thumb < pos ? back(bar.line) : thumb > pos ? on(bar.line) : -1;
    // a thumb held less than one line step away stays where it is
    case QO_UI_RP_THUMB_TRACK:
      return std::abs(thumb - pos) >= std::max(1, bar.line) ? thumb : -1;
    case QO_UI_RP_TO_START:
      return lo;
    case QO_UI_RP_TO_END:
      return hi - bar.page + 1;
    default:
      return -1;
  }
}

// Zooming comes before picking, so the dragging flag that QoUiRpPick tests already reflects this
// event.
void CReportGraphData::Mouse(const QoTUiRpMouse& ev) {
  QoTUiRpGraphData* rec = Data();
  if (!rec || !rec->chart || !rec->chart->chart) return;
  XrtChart* chart = rec->chart->chart;
  // a rubber band while zoom is armed; the read-out follows the press and a held drag
  // either way (the time of the nearest point is left alone while a band is dragged)
  if (rec->chart->drag && (rec->chart->drag->armed || rec->chart->drag->dragging))
    QoUiRpZoomMouse(chart, ev, rec);
  const QoTXrtLayout& frame = XrtLayout(chart);
  const bool inFrame = ev.x >= 0 && ev.y >= 0 && ev.x < frame.width && ev.y < frame.height;
  // Only a press or a move with button 1 held inside the chart frame updates the read-out.
  if (inFrame && ev.button == 1 && (ev.kind == 1 || ev.kind == 3)) QoUiRpPick(chart, ev, rec);
}

const QoTMethod* QoUiRpGraphMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Counts the open strip charts recorded for the object; an object without an entry answers 0.
int32_t QoUiRpGraphSelfReferrals(QoWord objData) {
  auto it = g_selfRefs.find(objData);
  return it == g_selfRefs.end() ? 0 : it->second.count;
}

// Forgets the shared state only: referrals already added to objects are not removed, and open
// graph records are not freed.
void QoUiRpGraphResetForTest() {
  g_selfRefs.clear();
  g_pictureDir.clear();
  g_remoteArmed = false;
  g_remoteGraph = nullptr;
  QoUiRpFreeUnitScope(g_scope);
  g_attr.reset();
  QoUiRpSetClock(nullptr);
}
