// The Surveillance page of radars and of the objects radars observe: surveillance on or off,
// the criterion, the objects to rank (or all), the criterion's details and the report.
#include <cstddef>
#include <cstring>

#include "addons/od/pages/QoUiODTool.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

constexpr const char* kSrc = "QoUiRdrSurvI";
// Null until an opener is registered; the report button then falls back to QoUiODOpenReport.
QoTUiRdrReportFn g_report = nullptr;

QoTUiRdrSurvPage* B(void* v) { return static_cast<QoTUiRdrSurvPage*>(v); }

// An empty string stands for "no criterion", both for an empty choice and for an index out of
// range. Callers test for it.
std::string Selected(const QoTUiRdrSurvPage* b) {
  const int32_t i = QoUiChoiceGetIndex0(&b->criteria);
  return i >= 0 && i < static_cast<int32_t>(b->criteria.items.size()) ? b->criteria.items[i].text
                                                                      : "";
}

// Asks whether a handler exists without running it. A failed query counts as no.
bool Answers(const std::string& path, const std::string& message) {
  QoErr e = 0;
  return QoUtHasHandler(path.c_str(), QO_UPLOCAL, message.c_str(), e) == 1;
}

// Argument of the SurvTreeValidObj message. The pointers borrow from the page and from TreeCtx, so
// they hold for the duration of the call.
struct TreeArg {
  const char* editing;
  const char* criterion;
};

// Takes over the answer: it reads the integer and then frees it, so the word must not be used
// afterwards. A null answer means no.
bool TreeAnswer(QoWord w) {
  auto* v = reinterpret_cast<int32_t*>(w);
  const bool yes = v && *v != 0;
  QoErr e = 0;
  QoMMemFree(v, e);
  return yes;
}

// Passed through the tree builder as its untyped context. It owns the criterion name, which keeps
// the pointer in TreeArg valid during the whole walk.
struct TreeCtx {
  QoTUiRdrSurvPage* b;
  std::string criterion;
};

// The object answers for itself first. An error there is treated like a no, and the objects below
// it are asked next.
bool TreeFilter(const std::string& p, void* ctx) {
  auto* c = static_cast<TreeCtx*>(ctx);
  TreeArg arg{c->b->path.c_str(), c->criterion.c_str()};
  QoErr e = 0;
  const QoWord w =
      ExecFirst(p.c_str(), QO_LOCAL, "SurvTreeValidObj", reinterpret_cast<QoWord>(&arg), e);
  if (!e && TreeAnswer(w)) return true;
  // kept as well when something below it answers yes (a facility carrying a radar answers no
  // for itself, and its radar would be out of reach)
  e = 0;
  // Collects the answers from below, one entry for each. Without a list nothing can be asked, and
  // the object is left out.
  QoTList* l = QoUtListCreate(nullptr, QoUtListCmpPtr, QO_LIST_APPEND, e);
  if (!l) return false;
  Exec(p.c_str(), QO_DOWN, "SurvTreeValidObj", reinterpret_cast<QoWord>(&arg), l, e);
  bool any = false;
  for (int32_t i = 0; i < l->count; ++i) any = any || *static_cast<int32_t*>(l->entries[i]) != 0;
  QoUtListDelete(l, e);
  return any;
}

// An object kept merely for what lies below it is marked unusable here, so it shows in the tree
// but its tick is refused by QoUiRdrTreeTicked.
void TreeNode(QoTUiRdrNode& n, void* ctx) {
  auto* c = static_cast<TreeCtx*>(ctx);
  n.usable = QoRdrSurvValidPair(c->b->path.c_str(), n.path.c_str(), c->criterion.c_str()) ? 1 : 0;
}

// Objects are compared by instance data, not by path text, which is what keeps one object from
// being listed twice.
bool Listed(const QoTUiRdrSurvPage* b, QoWord data) {
  for (const QoTUiListItem& r : b->chosen.rows)
    if (r.user == data) return true;
  return false;
}

// Falls back to the full path when the conversion fails, so the row still names its object.
std::string Relative(const std::string& full, const std::string& root) {
  QoErr e = 0;
  char* r = QoUtPathToRelative(full.c_str(), root.c_str(), e);
  std::string out = r && !e ? r : full;
  QoMMemFree(r, e);
  return out;
}

// A double click removes the row only when it is the one selected.
int32_t RemoveOne(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  int32_t selected = 0;
  for (const QoTUiListItem& r : b->chosen.rows) selected += r.selected ? 1 : 0;
  return selected == 1 ? QoUiRdrSurvRemove(b) : 0;
}

void Fill(QoTUiRdrSurvPage* b) {
  const QoTRdrSurvExt* x = b->ext;
  std::vector<std::string> names;
  int32_t current = 0;
  const QoTList* reg = QoRdrSurvCriteria();
  for (int32_t i = 0; reg && i < reg->count; ++i) {
    auto* c = static_cast<const QoTRdrSurvCriterion*>(reg->entries[i]);
    // A criterion is offered after two tests: the object has a handler for the message named after
    // it, and that handler answers nonzero.
    const std::string m = std::string("SurvListValidObj") + c->name;
    if (!Answers(b->path, m)) continue;
    QoErr e = 0;
    const QoWord ok = ExecFirst(b->path.c_str(), QO_LOCAL, m.c_str(), 0, e);
    if (e || !ok) continue;
    // The index counts offered criteria, not registered ones. With A, B and C registered, B
    // refused and C stored, current becomes 1. A stored criterion that is not offered leaves it at
    // 0.
    if (x->criterion && strcasecmp(x->criterion->name, c->name) == 0)
      current = static_cast<int32_t>(names.size());
    names.emplace_back(c->name);
  }
  QoUiChoiceInit(&b->criteria, names, current);
  b->criteria.change = QoUiRdrSurvCriterionH;
  b->criteriaLabel.text = "Criteria:";
  b->enabled.value = x->enabled;
  b->enabled.label = "Enable";
  b->enabled.change = QoUiRdrSurvEnableH;
  b->useAll.value = x->useAll;
  b->useAll.label = "Use All";
  b->useAll.change = QoUiRdrSurvUseAllH;
  b->details.label = "Details...";
  b->details.page.clear();
  b->tree.list.change = QoUiRdrSurvTreeSelect;
  b->tree.list.doubleClick = QoUiRdrSurvAdd;
  b->chosen.multiple = 1;
  b->chosen.change = QoUiRdrSurvListSelect;
  b->chosen.doubleClick = RemoveOne;
  b->add.change = QoUiRdrSurvAdd;
  b->add.label = "Add";
  b->remove.change = QoUiRdrSurvRemove;
  b->remove.label = "Remove";
  b->report.label = "Report...";
  b->report.change = QoUiRdrSurvReport;
  // The order matters: the criterion handler builds the tree and the list and enables widgets on
  // the way, so the enable handler must come last to switch them off again when surveillance is
  // off.
  if (!names.empty()) QoUiRdrSurvCriterionH(b);
  QoUiRdrSurvEnableH(b);
}

const QoTUiLayout& SurvLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8002;
    using T = QoTUiRdrSurvPage;
    auto& v = x.bindings;
    Bind(v, QO_UI_CHECK, 21601, offsetof(T, enabled), "Enable");
    Bind(v, QO_UI_STATIC, 21602, offsetof(T, criteriaLabel));
    Bind(v, QO_UI_CHOICE, 21603, offsetof(T, criteria));
    Bind(v, QO_UI_DIALOG_BUTTON, 21604, offsetof(T, details));
    Bind(v, QO_UI_CHECK, 21610, offsetof(T, useAll), "Use All");
    // The bound widget is the list inside the tree, hence the sum of two offsets.
    Bind(v, QO_UI_TREE, 21608, offsetof(T, tree) + offsetof(QoTUiRdrTree, list));
    Bind(v, QO_UI_BUTTON, 21606, offsetof(T, add));
    Bind(v, QO_UI_BUTTON, 21607, offsetof(T, remove));
    Bind(v, QO_UI_LIST, 21609, offsetof(T, chosen));
    Bind(v, QO_UI_BUTTON, 21605, offsetof(T, report));
    return x;
  }();
  return l;
}

QoWord SurvInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* ext = reinterpret_cast<QoTRdrSurvExt*>(data);
  if (!path || !ext) return 0;
  auto* b = new QoTUiRdrSurvPage;
  // The page holds the object's own record, not a copy. The handlers just read it, and changes
  // wait in the widgets until QoUiRdrSurvWrite.
  b->ext = ext;
  b->path = path;
  QoErr e = 0;
  b->object = QoUtGetInstData(path, e);
  // If no root is found the path is left empty, and the tree builder then makes an empty tree.
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  b->rootPath = root && !e ? root : "";
  QoMMemFree(root, e);
  Fill(b);
  return qouipage::Record(b);
}

QoWord SurvApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // a page of its own: the framework hands the value block in its own record
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? B(a->valueBlock) : nullptr;
  // With no criteria on offer nothing is written, so a page that could not be used does not wipe
  // the stored settings.
  if (b && !b->criteria.items.empty()) QoUiRdrSurvWrite(b, err);
  return 0;
}

constexpr char kHelp[] = "<radar>Surveillance";

using SurveillanceRows = qouipage::PageRows<"Surveillance">;
const QoTMethod kRows[] = {
    SurveillanceRows::Init(SurvInit),
    SurveillanceRows::Apply(SurvApply),
    SurveillanceRows::Free<QoTUiRdrSurvPage>(),
    SurveillanceRows::Layout<SurvLayout>(),
    SurveillanceRows::Help<kHelp>(),
};

}  // namespace

const QoTMethod* QoUiRdrSurvPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRows));
  return kRows;
}

void QoUiRdrSetReportOpener(QoTUiRdrReportFn fn) { g_report = fn; }

// Rebuilds everything that depends on the criterion. The chosen list is read again from the
// record, so objects added but not yet written are lost when the criterion changes.
int32_t QoUiRdrSurvCriterionH(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  const std::string name = Selected(b);
  const bool details = !name.empty() && Answers(b->path, "UiInitDetails" + name);
  Show(b->details.state, details);
  // An empty page name goes with the hidden button when the criterion has no details.
  b->details.page = details ? "Details" + name : "";
  TreeCtx ctx{b, name};
  QoUiRdrTreeBuild(b->tree, b->rootPath, TreeFilter, TreeNode, &ctx);
  Enable(b->add.state, !b->tree.nodes.empty());
  b->chosen.rows.clear();
  // Stored paths are relative to the root and are made full first. An entry is skipped if its path
  // does not convert, it does not suit the criterion, it has no instance data or it is already
  // listed.
  for (int32_t i = 0; b->ext->objects && i < b->ext->objects->count; ++i) {
    auto* rel = static_cast<const char*>(b->ext->objects->entries[i]);
    QoErr e = 0;
    char* full = QoUtPathToFull(rel, b->rootPath.c_str(), e);
    const std::string p = full && !e ? full : "";
    QoMMemFree(full, e);
    if (p.empty() || !QoRdrSurvValidPair(b->path.c_str(), p.c_str(), name.c_str())) continue;
    const QoWord d = QoUtGetInstData(p.c_str(), e);
    if (!d || e || Listed(b, d)) continue;
    QoTUiListItem row;
    row.columns = {Relative(p, b->rootPath)};
    row.user = d;
    b->chosen.rows.push_back(std::move(row));
  }
  b->chosen.state.refresh = 1;
  Enable(b->remove.state, !b->chosen.rows.empty());
  // Use All has the last word over the button states set above.
  return QoUiRdrSurvUseAllH(b);
}

// Add is refused as soon as one ticked object is already in the list, even if others are new.
int32_t QoUiRdrSurvTreeSelect(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  const std::vector<size_t> ticked = QoUiRdrTreeTicked(b->tree);
  bool listed = false;
  for (size_t i : ticked) listed = listed || Listed(b, b->tree.nodes[i].data);
  Enable(b->add.state, !listed && !b->tree.nodes.empty());
  return 0;
}

int32_t QoUiRdrSurvAdd(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  for (size_t i : QoUiRdrTreeTicked(b->tree)) {
    QoTUiRdrNode& n = b->tree.nodes[i];
    // Duplicates are passed over but still lose their tick.
    if (!Listed(b, n.data)) {
      QoTUiListItem row;
      row.columns = {Relative(n.path, b->rootPath)};
      row.user = n.data;
      b->chosen.rows.push_back(std::move(row));
    }
    n.ticked = 0;
  }
  // Copies the cleared ticks to the rows. Without it the next QoUiRdrTreeTicked would read the old
  // selection back into the nodes.
  QoUiRdrTreeShow(b->tree);
  b->chosen.state.refresh = 1;
  Enable(b->remove.state, !b->chosen.rows.empty() && !b->useAll.value);
  return 0;
}

int32_t QoUiRdrSurvListSelect(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  bool any = false;
  for (const QoTUiListItem& r : b->chosen.rows) any = any || r.selected;
  Enable(b->remove.state, any);
  return 0;
}

int32_t QoUiRdrSurvRemove(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  std::vector<QoTUiListItem> kept;
  for (QoTUiListItem& r : b->chosen.rows)
    if (!r.selected) kept.push_back(std::move(r));
  b->chosen.rows = std::move(kept);
  // Selecting the first remaining row lets the user press Remove again at once; with no rows left
  // the button goes off.
  if (!b->chosen.rows.empty())
    b->chosen.rows.front().selected = 1;
  else
    Enable(b->remove.state, false);
  b->chosen.state.refresh = 1;
  bool ticked = false;
  for (const QoTUiRdrNode& n : b->tree.nodes) ticked = ticked || n.ticked;
  if (!ticked && !b->tree.nodes.empty() && b->tree.nodes.front().usable) {
    // The row must follow the node through QoUiRdrTreeShow, because QoUiRdrSurvTreeSelect below
    // reads ticks from the rows and would undo this one.
    b->tree.nodes.front().ticked = 1;
    QoUiRdrTreeShow(b->tree);
  }
  // Add is judged again, since a ticked object may just have left the list.
  return QoUiRdrSurvTreeSelect(b);
}

// Ranking all objects makes picking pointless, so the tree, list and buttons go off. Locking keeps
// the nodes' ticks for when the box is cleared.
int32_t QoUiRdrSurvUseAllH(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  const bool pick = !b->useAll.value;
  Enable(b->tree.list.state, pick);
  QoUiRdrTreeLock(b->tree, pick ? 0 : 1);
  Enable(b->chosen.state, pick);
  Enable(b->remove.state, pick && !b->chosen.rows.empty());
  Enable(b->add.state, pick && !b->tree.nodes.empty());
  return 0;
}

int32_t QoUiRdrSurvEnableH(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  // Without criteria the page cannot work: the check box loses its handler, the choice and details
  // are hidden and the user is told.
  if (b->criteria.items.empty()) {
    Enable(b->enabled.state, false);
    b->enabled.change = nullptr;
    Show(b->criteria.state, false);
    Show(b->details.state, false);
    for (QoTUiWidgetState* s : {&b->useAll.state, &b->tree.list.state, &b->chosen.state,
                                &b->add.state, &b->remove.state, &b->report.state})
      Enable(*s, false);
    QoUiObjInfo({"No Criteria Available!", "Are all radar modes disabled?"});
    return 0;
  }
  const bool on = b->enabled.value != 0;
  for (QoTUiWidgetState* s :
       {&b->criteriaLabel.state, &b->criteria.state, &b->details.state, &b->report.state})
    Enable(*s, on);
  // The picking widgets depend on Use All as well, so that handler settles them.
  if (on) return QoUiRdrSurvUseAllH(b);
  for (QoTUiWidgetState* s :
       {&b->useAll.state, &b->tree.list.state, &b->chosen.state, &b->add.state, &b->remove.state})
    Enable(*s, false);
  QoUiRdrTreeLock(b->tree, 1);
  return 0;
}

// Moves the page into the record, which it asks the object for again. A failure there returns
// before SetBusy is sent, so busy and not busy stay paired.
void QoUiRdrSurvWrite(QoTUiRdrSurvPage* b, QoErr& err) {
  err = 0;
  if (!b) return;
  QoErr e = 0;
  auto* x = reinterpret_cast<QoTRdrSurvExt*>(
      ExecFirst(b->path.c_str(), QO_LOCAL, "GetSurvCriteria", 0, e));
  if (!x || e) {
    err = QO_RDR_ERR_NULL;
    PostPending(err, kSrc, 171, b->path);
    return;
  }
  ExecFirst(b->path.c_str(), QO_UP, "SetBusy", 0, e);
  const std::string name = Selected(b);
  QoRdrSurvSetCriterion(x, name.empty() ? nullptr : name.c_str(), b->object, err);
  x->enabled = b->enabled.value;
  x->useAll = b->useAll.value;
  // The old list is dropped in any case. A new one is built from the rows unless Use All is set,
  // and holds the relative paths that QoUiRdrSurvCriterionH turns back into full ones.
  if (x->objects) QoUtListDelete(x->objects, e);
  x->objects = nullptr;
  if (!x->useAll) {
    x->objects = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    for (const QoTUiListItem& r : b->chosen.rows)
      if (x->objects && !r.columns.empty())
        QoUtListAddEntry(QoUtFileNewText(r.columns.front().c_str()), x->objects, e);
  }
  x->listResolved = 1;
  e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "SetNotBusy", 0, e);
}

int32_t QoUiRdrSurvReport(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  QoErr err = 0;
  // The page is written without waiting for Apply, so the settings on screen are stored before the
  // report opens.
  QoUiRdrSurvWrite(b, err);
  if (g_report)
    g_report(b->path, "Surveillance");
  else
    QoUiODOpenReport(b->path, "Surveillance");
  return 0;
}
