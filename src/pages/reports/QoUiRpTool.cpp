/*
 * Runs four style tools, for reports, dynamic displays, graphs and strip charts, through one set
 * of callbacks that differ only by a row of kKinds. Init fills the list of styles, and the
 * selection step copies the chosen name to the edit and enables the buttons. The object's single
 * style structure is the shared workspace: callbacks load a style file into it, change or save it,
 * and most clear it again, so a loaded style must be checked by name before use. After the files
 * or the excludes change, Fill rebuilds the list and the selection step must follow. Opening a
 * window first loads and checks the style, then hands a request to the panel manager.
 */
#include "pages/reports/QoUiRpTool.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpStyle.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using qouipage::At;

constexpr const char* kSource = "QoUiRpTool";

// The index is the tool number, so the order has to match the QO_UI_RP_TOOL constants given to
// InitT. The names must equal those of the PageRows types below.
const QoTUiRpToolKind kKinds[] = {
    {"Pyx Report Tool", 0, 0, "Report", QO_UI_RP_REPORT, ".rst", "Report_Tool", "Report Style",
     "Report:  %s - %s"},
    {"Pyx Dynamic Display Tool", 0, 1, "Display", QO_UI_RP_DYNTEXT, ".rst",
     "Dynamic_Display_Reports", "Dynamic Display", "Dynamic Display:  %s - %s"},
    {"Pyx Graph Tool", 1, 0, "Graph", QO_UI_RP_GRAPH, ".rsg", "Graph_Tool", "Graph Style",
     "Graph:  %s - %s"},
    {"Pyx Strip Chart Tool", 1, 1, "Strip Chart", QO_UI_RP_STRIPCHART, ".rsg", "Strip_Charts",
     "Strip Chart Style", "Strip Chart:  %s - %s"},
};

std::string Text(const char* t) { return t ? t : ""; }
void Busy(const QoTUiRpToolData* b, bool on) { QoUiRpSetBusy(b->path.c_str(), on); }
void Enable(QoTUiWidgetState& s, bool on) {
  // An unchanged state returns early, which avoids a needless redraw.
  if (s.disabled == (on ? 0 : 1)) return;
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

std::string ClassName(const QoTUiRpToolData* b) { return QoUiRpClassOf(b->path.c_str()); }

// The user's style folder of the class (made when missing); "" when it cannot be made.
std::string UserDir(const QoTUiRpToolData* b) {
  // The second argument of QoRptMakeStyleDir is 1 here and 0 in SystemDir: only the user's folder
  // may be created.
  QoErr e = 0;
  char* d = QoRptMakeStyleDir(ClassName(b).c_str(), 1, e);
  std::string dir = d && !e ? d : "";
  QoMMemFree(d, e);
  return dir;
}
// The installation's style folder of the class (read only).
std::string SystemDir(const QoTUiRpToolData* b) {
  QoErr e = 0;
  char* d = QoRptMakeStyleDir(ClassName(b).c_str(), 0, e);
  std::string dir = d ? d : "";
  QoMMemFree(d, e);
  return dir;
}

// The styles offered to the object's class for the tool (a list the caller deletes).
QoTList* ListStyles(const QoTUiRpToolData* b) {
  QoErr e = 0;
  return QoRptListStyles(b->object, b->kind, b->dynamic, e);
}
}  // namespace

// Tells an unknown tool from an empty one: -1 when no tool has the name, 0 when the object is
// missing or offers no styles. Case does not matter in the tool name.
int32_t QoUiRpToolStyleCount(const char* path, const std::string& tool) {
  for (const QoTUiRpToolKind& k : kKinds) {
    if (strcasecmp(k.name, tool.c_str()) != 0) continue;
    QoErr e = 0;
    const QoWord object = path ? QoUtGetInstData(path, e) : 0;
    if (!object || e) return 0;
    QoTList* list = QoRptListStyles(object, k.styleKind, k.dynamic, e);
    const int32_t n = list ? list->count : 0;
    if (list) QoUtListDelete(list, e);
    return n;
  }
  return -1;
}

namespace {

// A new reference to the listed style of that name, or null.
QoTRptStyleRef* FindListed(const QoTUiRpToolData* b, const std::string& name) {
  // The listed references go away with the list, so the match is duplicated before the list is
  // deleted. The caller frees the result.
  QoErr e = 0;
  QoTRptStyleRef* found = nullptr;
  if (QoTList* list = ListStyles(b)) {
    for (int32_t i = 0; i < list->count && !found; ++i) {
      auto* r = static_cast<const QoTRptStyleRef*>(list->entries[i]);
      if (r->Name && name == r->Name) found = QoRptStyleRefNew(r->Directory, r->Name, r->Suffix, e);
    }
    QoUtListDelete(list, e);
  }
  return found;
}
bool IsListed(const QoTUiRpToolData* b, const std::string& name) {
  QoTRptStyleRef* r = FindListed(b, name);
  QoErr e = 0;
  if (r) QoRptStyleRefFree(r, e);
  return r != nullptr;
}

// Fills the style list, selecting the row of `select`.
void Fill(QoTUiRpToolData* b, const std::string& select) {
  // Leaves the name edit and the buttons untouched; callers run QoUiRpToolSelected afterwards to
  // update them.
  QoTUiList& l = b->styleList;
  l.rows.clear();
  l.current = 0;
  l.rebuild = 1;
  l.state.refresh = 1;
  QoErr e = 0;
  if (QoTList* list = ListStyles(b)) {
    for (int32_t i = 0; i < list->count; ++i) {
      auto* r = static_cast<const QoTRptStyleRef*>(list->entries[i]);
      if (r->Name) l.rows.push_back({{r->Name}, 0, 0, 0});
    }
    QoUtListDelete(list, e);
  }
  // Plain string order puts capitals before small letters, so "Zeta" comes ahead of "alpha".
  std::sort(l.rows.begin(), l.rows.end(), [](const QoTUiListItem& x, const QoTUiListItem& y) {
    return x.columns[0] < y.columns[0];
  });
  // Selection follows the sort because current is a position in the sorted rows. A name that is
  // not found leaves nothing selected.
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (!select.empty() && l.rows[i].columns[0] == select) {
      l.rows[i].selected = 1;
      l.current = static_cast<int32_t>(i) + 1;
    }
}

std::string SelectedName(const QoTUiRpToolData* b) {
  for (const QoTUiListItem& r : b->styleList.rows)
    if (r.selected) return r.columns.empty() ? "" : r.columns[0];
  return {};
}

void ClearStyle(QoTUiRpToolData* b) {
  QoErr e = 0;
  QoRptStyleClear(b->style, e);
  // Set again after clearing, because LoadSelected compares it with the tool's kind.
  b->style->StyleType = b->kind;
}

// Loads the selected style into the object's style unless it holds it already; answers its
// name ("" when none is selected).
std::string LoadSelected(QoTUiRpToolData* b) {
  std::string name = SelectedName(b);
  if (name.empty()) return name;
  // A report and a graph style may share a name, so the name alone does not prove the right one is
  // loaded. Only zero against nonzero counts, as the two report tools use kind 0 and the two graph
  // tools kind 1.
  const bool sameKind = (b->style->StyleType == 0) == (b->kind == 0);
  if (b->style->Name && name == b->style->Name && sameKind) return name;
  if (QoTRptStyleRef* ref = FindListed(b, name)) {
    QoErr e = 0;
    // The outcome is not passed on: the selected name is returned even if loading failed. Callers
    // must compare it with b->style->Name before using the style.
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(ref), e);
    QoRptStyleRefFree(ref, e);
  }
  return name;
}

// Saves the object's style under the reference; false when the file could not be written.
bool Save(QoTUiRpToolData* b, QoTRptStyleRef* ref) {
  // Callers set the style's Name to the reference's name first, so the file and its content agree.
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_LOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), e);
  return e == 0;
}
void TellNotSaved(const QoTRptStyleRef* ref) {
  QoUiWndInfo({"The style \"" + Text(ref->Name) + "\" could not be saved",
               "in " + Text(ref->Directory) + "."});
}

// A reference in the user's folder of the class under a name free there.
QoTRptStyleRef* NewRef(QoTUiRpToolData* b, const std::string& name) {
  const std::string dir = UserDir(b);
  if (dir.empty()) {
    QoUiWndInfo({"The style \"" + name + "\" could not be saved:",
                 "the user's style folder could not be made."});
    return nullptr;
  }
  QoErr e = 0;
  QoTRptStyleRef* ref = QoRptStyleRefNew(dir.c_str(), name.c_str(), kKinds[b->tool].suffix, e);
  // May change the name in the reference, so callers must read ref->Name afterwards and not the
  // name they asked for.
  if (ref) QoRptUniqueStyleName(ref, e);
  return ref;
}

void Refresh(QoTUiWidgetState& s) { s.refresh = 1; }

// The post-processor scripts a style runs, in destination order.
std::vector<QoTRptPostProc*> Scripts(QoTRptStyle* s) {
  // The pointers lead into the style's own list and are good only until the style is cleared or
  // another is loaded.
  std::vector<QoTRptPostProc*> out;
  for (int32_t i = 0; s && i < QoUiRpCount(s->PostProcessors); ++i) {
    auto* p = QoUiRpAt<QoTRptPostProc>(s->PostProcessors, i);
    if (p->Use && p->ScriptName && *p->ScriptName) out.push_back(p);
  }
  return out;
}

QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err, int32_t tool) {
  err = 0;
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  const QoTUiRpToolKind& k = kKinds[tool];
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* b = new QoTUiRpToolData;
  b->style = style;
  b->tool = tool;
  b->kind = k.styleKind;
  b->dynamic = k.dynamic;
  b->path = path;
  QoErr e = 0;
  b->object = QoUtGetInstData(path, e);
  if (a && a->selection) b->selection = *a->selection;
  // Without a selection, the window is opened for the page's own object.
  b->objects = b->selection.empty() ? std::vector<std::string>{path} : b->selection;
  // Whatever the object's style held before is dropped, so the first action on a row reads its
  // file.
  ClearStyle(b);

  b->styleList.columns = {{"", 0, 30}};
  b->styleList.change = QoUiRpToolSelected;
  b->styleList.doubleClick = QoUiRpToolOpenWindow;
  b->styleName.valueKind = QO_UI_EDIT_TEXT;
  b->styleName.name = "styleName";
  b->styleName.change = QoUiRpToolRename;
  b->styleName.state.disabled = 1;
  b->addButton.label = "Add...";
  b->addButton.extensions = {k.suffix};
  b->addButton.title = "Styles";
  b->addButton.change = QoUiRpToolAdd;
  // start where styles are: the installation's folder of the class, the user's, the installation
  for (const std::string& dir : {SystemDir(b), UserDir(b), Text(QoRptGetInstallDir())}) {
    int32_t kind = 0;
    if (!dir.empty() && QoUtFileIsReadable(dir.c_str(), &kind) == 1) {
      b->addButton.directory = dir;
      break;
    }
  }
  struct Btn {
    QoTUiButton* b;
    const char* label;
    QoTUiChangeFn fn;
    bool enabled;
  };
  // Only New starts enabled; the others act on a selected style and wait for the selection step.
  for (const Btn& x : {Btn{&b->newButton, "New", QoUiRpToolNew, true},
                       Btn{&b->copyButton, "Make Copy", QoUiRpToolCopy, false},
                       Btn{&b->removeButton, "Remove", QoUiRpToolRemove, false},
                       Btn{&b->propertiesButton, "Properties...", QoUiRpToolProperties, false},
                       Btn{&b->changeButton, "Change", QoUiRpToolRename, false}}) {
    x.b->label = x.label;
    x.b->change = x.fn;
    x.b->state.disabled = x.enabled ? 0 : 1;
  }
  b->text.text = "Styles:";
  b->kindLabel.text = k.kindLabel;
  b->timePeriodButton.label = "Time Period...";
  b->timePeriodButton.page = "ReportCreateCustom";
  // The time period page prefers this argument over its own data, so it edits the very style that
  // the check below has loaded.
  b->timePeriodButton.argument = reinterpret_cast<QoWord>(style);
  // Loads the style before the dialog opens. It answers 1 to go ahead and 0 after telling the user
  // why not.
  b->timePeriodButton.before = QoUiRpToolTimePeriodCheck;
  b->timePeriodButton.state.shown = k.dynamic ? 0 : 1;
  b->timePeriodButton.state.disabled = 1;
  b->windowButton.label = k.dynamic ? "Open..." : "Create...";
  b->windowButton.change = QoUiRpToolOpenWindow;
  b->windowButton.state.disabled = 1;

  Fill(b, "");
  if (b->styleList.rows.empty()) {
    // Lifted while the message waits for the user, and set again afterwards.
    Busy(b, false);
    QoUiWndInfo({"WARNING!", "There are no styles!"});
    Busy(b, true);
  }
  QoUiRpToolSelected(b);
  return qouipage::Record(b);
}
// The method table takes plain functions without a tool argument, so each tool gets its own
// instance with the number built in.
template <int32_t T>
QoWord InitT(const char* p, QoWord d, QoWord a, QoErr& e) {
  return InitH(p, d, a, e, T);
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Only the page block goes. The style came in as the page's data and stays with the object.
  qouipage::FreeRecord<QoTUiRpToolData>(arg);
  return 0;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 2;
    using B = QoTUiRpToolData;
    // Each entry ties a control number to a widget by its offset in the tool block. The placement
    // list below refers to the same numbers, so a new control needs an entry in both.
    x.bindings = {
        {QO_UI_LIST, 1, 1, At(offsetof(B, styleList)), ""},
        {QO_UI_BUTTON, 2, 1, At(offsetof(B, windowButton)), ""},
        {QO_UI_DIALOG_BUTTON, 3, 1, At(offsetof(B, timePeriodButton)), ""},
        {QO_UI_BUTTON, 4, 1, At(offsetof(B, propertiesButton)), ""},
        {QO_UI_FILE, 5, 1, At(offsetof(B, addButton)), ""},
        {QO_UI_BUTTON, 6, 1, At(offsetof(B, newButton)), ""},
        {QO_UI_BUTTON, 7, 1, At(offsetof(B, removeButton)), ""},
        {QO_UI_BUTTON, 8, 1, At(offsetof(B, copyButton)), ""},
        {QO_UI_EDIT, 9, 1, At(offsetof(B, styleName)), "Name:"},
        {QO_UI_BUTTON, 10, 1, At(offsetof(B, changeButton)), ""},
        {QO_UI_STATIC, 11, 1, At(offsetof(B, kindLabel)), ""},
        {QO_UI_STATIC, 12, 1, At(offsetof(B, text)), ""},
    };
    // shown as a person reads them: the list under its caption, the selected style's name with
    // its Change button, the buttons that manage the styles, then the window the kind label
    // names with its time period
    x.placement = {12, 1, 9, 10, 6, 8, 7, 4, 5, 11, 2, 3};
    return x;
  }();
  return l;
}

using PyxDynamicDisplayToolRows = qouipage::PageRows<"Pyx Dynamic Display Tool">;
using PyxGraphToolRows = qouipage::PageRows<"Pyx Graph Tool">;
using PyxReportToolRows = qouipage::PageRows<"Pyx Report Tool">;
using PyxStripChartToolRows = qouipage::PageRows<"Pyx Strip Chart Tool">;
// The four pages share the layout and the free handler; only the init handlers tell them apart.
const QoTMethod kMethods[] = {
    PyxReportToolRows::Layout<Layout>(),
    PyxDynamicDisplayToolRows::Layout<Layout>(),
    PyxGraphToolRows::Layout<Layout>(),
    PyxStripChartToolRows::Layout<Layout>(),
    PyxReportToolRows::Init(InitT<QO_UI_RP_TOOL_REPORT>),
    PyxDynamicDisplayToolRows::Init(InitT<QO_UI_RP_TOOL_DYNAMIC>),
    PyxGraphToolRows::Init(InitT<QO_UI_RP_TOOL_GRAPH>),
    PyxStripChartToolRows::Init(InitT<QO_UI_RP_TOOL_STRIP>),
    PyxReportToolRows::Free(FreeH),
    PyxDynamicDisplayToolRows::Free(FreeH),
    PyxGraphToolRows::Free(FreeH),
    PyxStripChartToolRows::Free(FreeH),
};

}  // namespace

const QoTUiRpToolKind& QoUiRpToolKindOf(int32_t tool) {
  // An out-of-range number falls back to the report tool, so the reference is always valid.
  return kKinds[tool >= 0 && tool < 4 ? tool : 0];
}

// Reads the marked row and does not load the style, which keeps browsing the list cheap. New and
// Add are missing from the set below because they work without a selection.
int32_t QoUiRpToolSelected(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  const std::string name = SelectedName(b);
  const bool on = !name.empty();
  b->styleName.text = name;
  Refresh(b->styleName.state);
  for (QoTUiWidgetState* s :
       {&b->styleName.state, &b->changeButton.state, &b->removeButton.state, &b->copyButton.state,
        &b->propertiesButton.state, &b->timePeriodButton.state, &b->windowButton.state})
    Enable(*s, on);
  return 0;
}

// An empty or unlisted name clears the selection, and the step at the end then disables the
// buttons.
void QoUiRpToolSelect(QoTUiRpToolData* b, const std::string& name) {
  if (!b) return;
  b->styleList.current = 0;
  for (size_t i = 0; i < b->styleList.rows.size(); ++i) {
    const bool on = !name.empty() && b->styleList.rows[i].columns[0] == name;
    b->styleList.rows[i].selected = on ? 1 : 0;
    if (on) b->styleList.current = static_cast<int32_t>(i) + 1;
  }
  QoUiRpToolSelected(b);
}

int32_t QoUiRpToolRename(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  const std::string name = b->styleName.text;
  if (!QoRptStyleNameValid(name.c_str())) {
    QoUiWndInfo({"Invalid character in Name", "Only Alphanumerics, space, and dash allowed"});
    // Puts the selected style's name back into the edit in place of the refused text.
    QoUiRpToolSelected(b);
    return 0;
  }
  Busy(b, true);
  const std::string old = SelectedName(b);
  // Nothing selected, an unchanged name and a style no longer listed all end as a null reference,
  // which restores the edit and leaves the files alone.
  QoTRptStyleRef* ref = old.empty() || old == name ? nullptr : FindListed(b, old);
  if (!ref) {
    QoUiRpToolSelected(b);
    Busy(b, false);
    return 0;
  }
  QoErr e = 0;
  // Reads the file without the shortcut of LoadSelected, so the new file is written from what is
  // on disk.
  ExecFirst(b->path.c_str(), QO_LOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(ref), e);
  const bool loaded = e == 0;
  // the old file goes only once the new one is written: a failed save keeps the style
  QoTRptStyleRef* oldRef = QoRptStyleRefNew(ref->Directory, ref->Name, ref->Suffix, e);
  // A style in a folder that can be written stays there. Any other moves to the user's folder,
  // because the installation's files are not changed.
  const std::string dir =
      ref->Directory && QoUiRpWritableStyleDir(ref->Directory) ? ref->Directory : UserDir(b);
  QoTRptStyleRef* to =
      dir.empty() ? nullptr : QoRptStyleRefNew(dir.c_str(), name.c_str(), ref->Suffix, e);
  QoRptStyleRefFree(ref, e);
  std::string saved;
  if (to && loaded) {
    // A taken name is altered rather than overwritten, so the result can differ from what was
    // typed. All later steps use to->Name.
    QoRptUniqueStyleName(to, e);
    // The new name may have been hidden by an earlier Remove, and the renamed style would then be
    // missing from the list.
    QoRptRemoveExclude(b->object, b->kind, to->Name, e);
    QoUiRpSetText(b->style->Name, Text(to->Name));
    if (Save(b, to)) {
      saved = Text(to->Name);
      // Discards the result of the earlier steps, so deleting the file starts without an error.
      e = 0;
      QoRptDeleteStyleFile(oldRef, e);
      // a file that could not be deleted (the installation's) is hidden instead
      if (IsListed(b, old)) QoRptWriteExcludes(b->object, b->kind, old.c_str(), e);
    } else {
      TellNotSaved(to);
    }
  } else if (!loaded) {
    QoUiWndInfo({"The style \"" + old + "\"", "could not be read; it was not renamed."});
  }
  if (to) QoRptStyleRefFree(to, e);
  QoRptStyleRefFree(oldRef, e);
  // An empty saved name means the rename failed, and the old row is selected again.
  Fill(b, saved.empty() ? old : saved);
  ClearStyle(b);
  Busy(b, false);
  QoUiRpToolSelected(b);
  return 0;
}

int32_t QoUiRpToolAdd(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  const std::string suffix = kKinds[b->tool].suffix;
  std::string file = b->addButton.file;
  const size_t slash = file.find_last_of('/');
  if (slash != std::string::npos) file = file.substr(slash + 1);
  // Cuts at the first place the suffix occurs: "/styles/My_Orbit.rst" has become "My_Orbit.rst" by
  // now and leaves "My_Orbit", which is then converted to a display name.
  if (const size_t at = file.find(suffix); at != std::string::npos) file.resize(at);
  char* display = nullptr;
  QoRptStyleNameConvert(file.c_str(), &display, 0);
  const std::string name = display ? display : file;
  QoErr e = 0;
  QoMMemFree(display, e);
  const std::string chosenDir = b->addButton.directory;
  QoTRptStyleRef* ref = QoRptStyleRefNew(chosenDir.c_str(), name.c_str(), suffix.c_str(), e);
  ExecFirst(b->path.c_str(), QO_LOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(ref), e);
  // A load that reports no error but leaves the style without a name counts as unreadable too.
  if (e || !b->style->Name) {
    QoUiWndInfo({"The style file \"" + QoRptStylePath(ref) + "\"", "could not be read."});
    QoRptStyleRefFree(ref, e);
    ClearStyle(b);
    return 0;
  }
  QoRptStyleRefFree(ref, e);
  // programs the style would run after every save and export: the user decides
  bool cleared = false;
  if (std::vector<QoTRptPostProc*> scripts = Scripts(b->style); !scripts.empty()) {
    std::vector<std::string> lines{"The style \"" + name +
                                   "\" runs these programs after it is saved or exported:"};
    // One line is already there, so the limit of five leaves room for four programs. With six,
    // four are named and the next line says "... and 2 more."
    for (size_t i = 0; i < scripts.size() && lines.size() < 5; ++i)
      lines.push_back(scripts[i]->ScriptName);
    if (scripts.size() > 4)
      lines.push_back("... and " + std::to_string(scripts.size() - 4) + " more.");
    lines.push_back("Keep them?  (No: the style keeps their names but does not run them.)");
    if (!QoUiRpAsk(lines)) {
      // Changes only the style in memory. The cleared flag makes sure it is saved below, even when
      // the file already lies in a listed folder.
      for (QoTRptPostProc* p : scripts) p->Use = 0;
      cleared = true;
    }
  }
  const std::string user = UserDir(b);
  const bool inUser = !user.empty() && chosenDir == user;
  const bool inSystem = chosenDir == SystemDir(b);
  std::string listed = name;
  bool ok = true;
  // A style from either listed folder is offered where it lies and needs no copy. One whose
  // programs were turned off is saved anew, as the file on disk still runs them.
  if (!(inUser || inSystem) || cleared) {
    // a copy in the user's folder: a new name there unless it replaces its own file
    QoTRptStyleRef* to =
        user.empty() ? nullptr : QoRptStyleRefNew(user.c_str(), name.c_str(), suffix.c_str(), e);
    // A file from the user's folder is saved over itself. From elsewhere, a name already taken
    // gets a free one, so adding a style does not overwrite another.
    if (to && !inUser) QoRptUniqueStyleName(to, e);
    if (to) {
      QoUiRpSetText(b->style->Name, Text(to->Name));
      ok = Save(b, to);
      if (!ok) TellNotSaved(to);
      listed = Text(to->Name);
      QoRptStyleRefFree(to, e);
    } else {
      ok = false;
      QoUiWndInfo({"The style \"" + name + "\" could not be saved:",
                   "the user's style folder could not be made."});
    }
  }
  // Adding a style that was removed earlier brings it back, as its name leaves the excludes.
  if (ok) QoRptRemoveExclude(b->object, b->kind, listed.c_str(), e);
  Fill(b, ok ? listed : "");
  QoUiRpToolSelected(b);
  ClearStyle(b);
  return 0;
}

int32_t QoUiRpToolNew(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  Busy(b, true);
  ClearStyle(b);
  QoErr e = 0;
  // NewRef has told the user if the folder could not be made; the list then stays as it was.
  if (QoTRptStyleRef* ref = NewRef(b, "NewStyle")) {
    QoTRptStyle* s = b->style;
    // Taken from the reference, because a second new style cannot be called "NewStyle" again and
    // gets a free name.
    QoUiRpSetText(s->Name, Text(ref->Name));
    s->StyleType = b->kind;
    s->Date = 1;
    s->ShowName = 1;
    s->DescShort = s->DescLong = 0;
    s->YLog10 = s->Y2Log10 = 0;
    s->Ticks = 0;
    s->NumTick = 12;
    s->GridLines = 0;
    s->NumGridX = s->NumGridY = 12;
    s->NumAnnotations = 3;
    s->ViewableDuration = 3600.0;
    s->AnnotationRotation = 1;
    const bool ok = Save(b, ref);
    if (!ok) TellNotSaved(ref);
    // After a failed save the earlier selection is kept. SelectedName returns its own string
    // before Fill empties the rows, so the name survives the rebuild.
    Fill(b, ok ? Text(ref->Name) : SelectedName(b));
    QoRptStyleRefFree(ref, e);
  }
  QoUiRpToolSelected(b);
  ClearStyle(b);
  Busy(b, false);
  return 0;
}

int32_t QoUiRpToolCopy(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  Busy(b, true);
  const std::string name = LoadSelected(b);
  // Goes on only if the selected style really was loaded; otherwise a leftover style would be
  // saved under the copy's name.
  if (!name.empty() && b->style->Name && name == b->style->Name) {
    QoErr e = 0;
    // A copy of "Orbit" asks for "Orbit1", and NewRef picks another name if that is taken.
    if (QoTRptStyleRef* ref = NewRef(b, name + "1")) {
      QoUiRpSetText(b->style->Name, Text(ref->Name));
      const bool ok = Save(b, ref);
      if (!ok) TellNotSaved(ref);
      Fill(b, ok ? Text(ref->Name) : name);
      QoRptStyleRefFree(ref, e);
    }
    QoUiRpToolSelected(b);
    // The style in memory now carries the copy's name, so it is dropped and the next action reads
    // a file.
    ClearStyle(b);
  }
  Busy(b, false);
  return 0;
}

int32_t QoUiRpToolRemove(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  Busy(b, true);
  const std::string name = SelectedName(b);
  QoErr e = 0;
  // hidden through the user's excludes file; the file itself stays
  if (!name.empty()) QoRptWriteExcludes(b->object, b->kind, name.c_str(), e);
  // Nothing is selected afterwards, so the selection step disables the buttons that need a style.
  Fill(b, "");
  QoUiRpToolSelected(b);
  Busy(b, false);
  return 0;
}

int32_t QoUiRpToolProperties(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  const std::string name = LoadSelected(b);
  // Catches both a failed load and an empty selection, since LoadSelected gives back the selected
  // name either way.
  if (!b->style->Name || name != b->style->Name) {
    QoUiWndInfo({"The style \"" + name + "\"", "could not be located!"});
    return 0;
  }
  const QoTUiRpToolKind& k = kKinds[b->tool];
  const std::string title = std::string(k.sheet) + " Properties - " + name;
  QoErr e = 0;
  const std::vector<std::string>& listed = b->selection.empty() ? b->objects : b->selection;
  // The entries point at strings held by the page block, hence a list that does not free them. It
  // is deleted once the sheet returns.
  QoTList* paths = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const std::string& p : listed)
    if (paths) QoUtListAddEntry(const_cast<char*>(p.c_str()), paths, e);
  // an access's style is edited on the sheet of that access alone
  const char* access = !listed.empty() && QoUiRpClassOf(listed.front().c_str()) == "Access"
                           ? listed.front().c_str()
                           : nullptr;
  // The request only borrows the title, the path list and the access path, so these must stay
  // alive until the call below is done.
  QoTUiSheetRequest req{"Report", k.sheet, nullptr, title.c_str(), 0, paths, access, 0};
  Busy(b, true);
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UiDpyPropSheet", reinterpret_cast<QoWord>(&req), e);
  Busy(b, false);
  QoUtListDelete(paths, e);
  return 0;
}

int32_t QoUiRpToolTimePeriodCheck(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  Busy(b, true);
  const std::string name = LoadSelected(b);
  // The busy state ends before the message appears, and the 0 keeps the dialog from opening.
  auto refuse = [b](const std::vector<std::string>& lines) {
    Busy(b, false);
    QoUiWndInfo(lines);
    return 0;
  };
  if (!b->style->Name || name != b->style->Name)
    return refuse({"The report style \"" + name + "\"", "could not be located!"});
  // One section with either time bit is enough, since the page can edit intervals without a step.
  bool timed = false;
  for (int32_t s = 0; s < QoUiRpCount(b->style->Sections); ++s)
    timed = timed || (QoUiRpAt<QoTRptSection>(b->style->Sections, s)->PropMask &
                      (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS));
  if (!timed) return refuse({"The style " + name + " has no", "time dependencies!"});
  QoErr e = 0;
  // Asked only to learn whether the object has a period. The answer is freed at once, and the
  // dialog's init asks again for the values.
  auto* period =
      reinterpret_cast<double*>(ExecFirst(b->path.c_str(), QO_UPLOCAL, "TimePeriod", 0, e));
  if (!period || e) {
    const char* n = QoUtGetInstName(b->path.c_str(), e);
    return refuse({"Data unavailable", "for " + Text(n) + "!"});
  }
  QoMMemFree(period, e);
  // Set last, once the name is known to be a loaded style.
  b->timePeriodButton.title =
      (b->kind == 0 ? "Report Time Periods - " : "Graph Time Periods - ") + name;
  Busy(b, false);
  return 1;
}

int32_t QoUiRpToolWindowCheck(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b) return 0;
  const std::string name = SelectedName(b);
  QoErr e = 0;
  // an access is titled by its two objects, in the order it shows them
  const std::string n = QoUiRpWindowObjectName(b->path.c_str());
  QoTUiWinRequest probe;
  // finds and loads the style, refuses a missing or empty one, and titles the request
  if (!QoUiRpCreateByStyle(b->path.c_str(), name.c_str(), &probe, n.c_str(), b->kind, b->dynamic,
                           e))
    return 0;
  // only the title is kept: the window gets the tool's own object list
  const std::string title = probe.title;
  // The probe came back with an object list of its own, which is released here. The pointer is
  // cleared so it cannot be used or freed again.
  QoUtListDelete(probe.objects, e);
  probe.objects = nullptr;
  // A dynamic display needs at least one sampled section. One with intervals only is refused here,
  // although it would pass the time period check.
  if (b->tool == QO_UI_RP_TOOL_DYNAMIC) {
    bool varying = false;
    for (int32_t s = 0; s < QoUiRpCount(b->style->Sections); ++s)
      varying = varying ||
                (QoUiRpAt<QoTRptSection>(b->style->Sections, s)->PropMask & QO_RP_TIME_SAMPLED);
    if (!varying) {
      QoUiRpSetBusy(b->path.c_str(), false);
      QoUiWndInfo({"The style \"" + name + "\" has", "no time varying elements!"});
      return 0;
    }
  }
  // Written only when every check has passed; QoUiRpToolOpenWindow takes its title from here.
  b->windowTitle = title;
  return 1;
}

int32_t QoUiRpToolOpenWindow(void* block) {
  auto* b = static_cast<QoTUiRpToolData*>(block);
  if (!b || QoUiRpToolWindowCheck(b) != 1) return 0;
  const QoTUiRpToolKind& k = kKinds[b->tool];
  // On the heap because the panel manager may keep it after this call.
  auto* request = new QoTUiWinRequest;
  request->type = k.windowType;
  for (int32_t& w : request->enable) w = 1;
  request->flag = 1;
  request->objData = b->object;
  request->title = b->windowTitle;
  QoErr e = 0;
  request->objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const std::string& p : b->objects) {
    QoErr de = 0;
    const QoWord d = QoUtGetInstData(p.c_str(), de);
    // An object without instance data is left out, and the window opens for the rest. The list
    // does not own the data it points to.
    if (d && !de && request->objects)
      QoUtListAddEntry(reinterpret_cast<void*>(d), request->objects, e);
  }
  // Counts the terminator, so the copied panel name stays a complete string. It is a separate
  // allocation because the panel manager may take it over.
  const size_t len = std::strlen(k.windowType) + 1;
  auto* panel = static_cast<char*>(QoMMemAlloc(len, 1, e));
  if (panel) std::memcpy(panel, k.windowType, len);
  QoTUiPanelMgrArg pm{request, panel};
  QoErr pe = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), pe);
  // what the panel manager did not take is ours
  if (pm.request) QoUiWinRequestFree(pm.request);
  if (pm.name) QoMMemFree(pm.name, e);
  return 0;
}

const QoTMethod* QoUiRpToolMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
