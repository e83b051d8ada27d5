/*
 * Builds and runs a page that pairs one object with the others of its scenario. InitH walks the
 * object hierarchy once and stores the offered paths in `others`; each tree node carries its index
 * there, and Selected turns the chosen nodes back into paths for the actions. Accesses are not
 * kept in the block: QoUiAccessOf looks them up at each use, and QoUiAccessToolRefresh turns the
 * answers into highlights and button states. Compute and Remove change accesses and then refresh
 * the page themselves, while Report and Graph only open a window.
 */
#include "pages/objects/QoUiAccess.h"

#include <cstddef>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "reports/QoRptIpc.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using B = QoTUiAccessTool;
using qouipage::At;

constexpr char kHelp[] = "Access";
// The shipped styles the Report and Graph buttons open.
constexpr char kReportStyle[] = "Access";
constexpr char kGraphStyle[] = "AER";

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
// The command's answer is a word holding a char pointer that must be released here, so the text is
// copied into a string before the free. A failure gives "", which makes InitH leave the tree
// empty.
std::string RootOf(const std::string& path) {
  QoErr e = 0;
  char* r = reinterpret_cast<char*>(ExecFirst(path.c_str(), QO_UPLOCAL, "RootPath", 0, e));
  std::string root = r && !e ? r : "";
  if (r) QoMMemFree(r, e);
  return root;
}
// The object directly below the scenario that holds `path` (or is it).
std::string TopLevel(const std::string& path, const std::string& root) {
  // With root "/S/a" and path "/S/a/T/x/U/y" the first find stops at the slash after T, the second
  // at the one after x, and the result is "/S/a/T/x". A path with no such slash is returned whole.
  // The npos test matters because npos + 1 wraps to 0 and would restart the search at the front.
  if (path.size() <= root.size() + 1) return path;
  size_t at = path.find('/', root.size() + 1);  // after the class slot
  at = at == std::string::npos ? at : path.find('/', at + 1);
  return at == std::string::npos ? path : path.substr(0, at);
}
void Enable(QoTUiButton& b, bool on) {
  // Returning early when the state already fits raises the refresh flag only on a real change.
  if (b.state.disabled == (on ? 0 : 1)) return;
  b.state.disabled = on ? 0 : 1;
  b.state.refresh = 1;
}

// Depth-first below `at`: every access-capable object but those of the tool's own object;
// each object's nodes hang below it, whether it is offered or not.
void Scan(B* b, const std::string& at, const std::string& root, const std::string& own,
          std::vector<QoTUiObjTreeNode>& into, int depth) {
  // Caps the recursion: depths 0 to 32 are scanned and anything deeper is left out.
  if (depth > 32) return;
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(at.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    // Access objects join two others and are not partners themselves; skipping the class here also
    // keeps the walk from going below them.
    if (std::strcmp(classes[c], "Access") == 0) continue;
    const std::string slot = at + "/" + classes[c];
    int32_t ni = 0;
    QoErr ie = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ie);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      // Compares top-level objects, not paths: for a tool on "/S/a/T/x/U/y" the parent "/S/a/T/x"
      // and everything below it drop out too, since the recursion is skipped as well.
      if (TopLevel(p, root) == own) continue;
      QoErr ae = 0;
      const bool offered = QoIvIsAccessClass(classes[c], ae) == 1 && !ae;
      if (offered) {
        QoTUiObjTreeNode n;
        n.path = p;
        n.name = names[i];
        n.className = classes[c];
        QoErr de = 0;
        n.data = QoUtGetInstData(p.c_str(), de);
        // Taken before the push_back, so the index is that of the path added on the next line.
        n.user = static_cast<QoWord>(b->others.size());
        b->others.push_back(p);
        into.push_back(std::move(n));
        // The node is moved into the list first, so the recursion fills the stored node. Deeper
        // calls append to its children and not to `into`, which keeps the reference valid.
        Scan(b, p, root, own, into.back().children, depth + 1);
      } else {
        // An object that is not offered gets no node, and its descendants join the list of the
        // nearest offered ancestor, or the top of the tree.
        Scan(b, p, root, own, into, depth + 1);
      }
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

// The selected nodes' objects.
std::vector<std::string> Selected(B* b) {
  // The paths are copied out, so a caller can change accesses and refresh the tree while it goes
  // through them. A negative user word becomes a huge size_t and fails the range test.
  std::vector<std::string> out;
  for (QoTUiObjTreeNode* n : QoUiObjTreeGetSelected(b->tree.nodes))
    if (static_cast<size_t>(n->user) < b->others.size())
      out.push_back(b->others[static_cast<size_t>(n->user)]);
  return out;
}

int32_t SelectionChanged(void* block) {
  QoUiAccessToolRefresh(static_cast<B*>(block));
  return 0;
}

// Opens the access's window of the style (a report or a graph), saying when it cannot.
int32_t OpenWindow(B* b, bool graph) {
  if (!b) return 0;
  // Only the first selected object that has an access gets a window; the loop returns after that
  // one attempt, whether it worked or not.
  for (const std::string& other : Selected(b)) {
    const std::string access = QoUiAccessOf(b->path, other);
    if (access.empty()) continue;
    // Passed by address as the command's argument word, so the request has to live until ExecFirst
    // returns.
    QoTRptIpcRequest req{
        graph ? kGraphStyle : kReportStyle, nullptr, QO_RPT_IPC_DISPLAY, nullptr, nullptr, nullptr};
    QoErr e = 0;
    const QoWord shown =
        ExecFirst(access.c_str(), QO_LOCAL, graph ? "DisplayGraphIPC" : "DisplayRptIPC",
                  reinterpret_cast<QoWord>(&req), e);
    if (!shown || e)
      QoUiWndInfo({std::string("The ") + (graph ? "graph \"" : "report \"") + req.styleName +
                       "\" of the access",
                   "to " + NameOf(other) + " could not be opened."});
    return 0;
  }
  return 0;
}

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) return err = QO_ERR_NULL_ARG, 0;
  auto* b = new B;
  b->path = path;
  const std::string root = RootOf(b->path);
  b->caption.text = "Access for " + NameOf(b->path) + ":";
  b->tree.objTree = 1;
  b->tree.multiple = 1;
  b->tree.change = SelectionChanged;
  // Passing this object's top-level ancestor as `own` excludes its whole family from the tree.
  if (!root.empty()) Scan(b, root, root, TopLevel(b->path, root), b->tree.nodes, 0);
  struct Btn {
    QoTUiButton* button;
    const char* label;
    QoTUiChangeFn fn;
  };
  for (const Btn& x : {Btn{&b->compute, "Compute", QoUiAccessToolCompute},
                       Btn{&b->remove, "Remove", QoUiAccessToolRemove},
                       Btn{&b->report, "Report...", QoUiAccessToolReport},
                       Btn{&b->graph, "Graph...", QoUiAccessToolGraph}}) {
    x.button->label = x.label;
    x.button->change = x.fn;
    // All four start disabled; the refresh below then enables whatever the selection allows.
    x.button->state.disabled = 1;
  }
  QoUiAccessToolRefresh(b);
  return qouipage::Record(b);
}

// Compute, Remove and the windows act at once: OK and Apply have nothing left to carry out.
QoWord ApplyH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord MaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 12;  // Cancel and Help
}

const QoTUiLayout& Layout() {
  // Each row ties a control identifier to the offset of its widget in the block, so a widget moved
  // within the struct needs no change here.
  static const QoTUiLayout l = qouipage::StandaloneLayout({
      {QO_UI_STATIC, QO_UI_IV_CAPTION, 1, At(offsetof(B, caption)), ""},
      {QO_UI_TREE, QO_UI_IV_TREE, 1, At(offsetof(B, tree)), ""},
      {QO_UI_BUTTON, QO_UI_IV_COMPUTE, 1, At(offsetof(B, compute)), ""},
      {QO_UI_BUTTON, QO_UI_IV_REMOVE, 1, At(offsetof(B, remove)), ""},
      {QO_UI_BUTTON, QO_UI_IV_REPORT, 1, At(offsetof(B, report)), ""},
      {QO_UI_BUTTON, QO_UI_IV_GRAPH, 1, At(offsetof(B, graph)), ""},
  });
  return l;
}

using AccessRows = qouipage::PageRows<"Access">;
const QoTMethod kMethods[] = {
    AccessRows::Layout<Layout>(),
    AccessRows::Init(InitH),
    AccessRows::Apply(ApplyH),
    AccessRows::Free<B>(),
    {"UiHelpAccess", qouipage::HelpH<kHelp>, 1},
    {"UiDialogAccessButtonMask", MaskH, 0},
};

}  // namespace

std::string QoUiAccessOf(const std::string& from, const std::string& to) {
  char slot[1024] = "", name[1024] = "";
  // An access is stored under one order of the pair, so the second pass swaps the two paths. An
  // error in one order only moves on to the other.
  for (int k = 0; k < 2; ++k) {
    QoErr e = 0;
    QoIvAccessPath(k == 0 ? from.c_str() : to.c_str(), k == 0 ? to.c_str() : from.c_str(), slot,
                   sizeof slot, name, sizeof name, e);
    if (e) continue;
    std::string p = std::string(slot) + "/" + name;
    QoErr de = 0;
    // A path that can be formed does not prove that the access exists; it counts only when
    // instance data is found under it.
    if (QoUtGetInstData(p.c_str(), de) && !de) return p;
  }
  return "";
}

void QoUiAccessToolRefresh(QoTUiAccessTool* b) {
  if (!b) return;
  for (QoTUiObjTreeNode* n : QoUiObjTreeNodes(b->tree.nodes)) {
    const auto i = static_cast<size_t>(n->user);
    const int32_t has =
        i < b->others.size() && !QoUiAccessOf(b->path, b->others[i]).empty() ? 1 : 0;
    n->highlight = n->bold = has;
  }
  b->tree.state.refresh = 1;
  // Compute needs just a selection, since it can create an access. The other three need at least
  // one selected object that already has one; the rest of the selection may lack it.
  bool any = false, withAccess = false;
  for (const std::string& other : Selected(b)) {
    any = true;
    withAccess = withAccess || !QoUiAccessOf(b->path, other).empty();
  }
  Enable(b->compute, any);
  Enable(b->remove, withAccess);
  Enable(b->report, withAccess);
  Enable(b->graph, withAccess);
}

int32_t QoUiAccessToolCompute(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  QoErr be = 0;
  // Paired with SetNotBusy below: leaving this function between the two would keep the object
  // marked busy.
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetBusy", 0, be);
  std::vector<std::string> failed;
  const std::vector<std::string> others = Selected(b);
  // the percent-complete window: one step per access, its Cancel ends the run between two
  QoErr ps = 0;
  const QoWord pct = QoUtPctCmpltBegin("Computing Access...", 0, ps);
  for (size_t i = 0; i < others.size() && ps != QO_PCT_CANCELLED; ++i) {
    const std::string& other = others[i];
    // The percentage counts finished accesses: with four selected the steps show 0, 25, 50 and 75,
    // and 100 comes after the loop.
    QoUtPctCmpltUpdate(100.0 * static_cast<double>(i) / static_cast<double>(others.size()),
                       ("Access to " + NameOf(other)).c_str(), pct, ps);
    // The update can report the cancel through ps, so it is tested again here; otherwise one more
    // access would be computed after the user had cancelled.
    if (ps == QO_PCT_CANCELLED) break;
    const std::string access = QoUiAccessOf(b->path, other);
    QoErr e = 0;
    // An existing access is recomputed in place; only a pair without one goes through
    // QoIvGetAccess.
    if (!access.empty()) {
      ExecFirst(access.c_str(), QO_LOCAL, "Recompute", 0, e);
    } else {
      // in ordered stages, as the command connection computes an access
      QoTIvAccess* a = QoIvGetAccess(b->path.c_str(), other.c_str(), nullptr, 1, 0, 1, e);
      // The call can succeed while the access records a failed computation, so its status is taken
      // as the error.
      if (!e && a && a->lastStatus) e = a->lastStatus;
    }
    if (e) failed.push_back(NameOf(other) + " (error " + std::to_string(e) + ")");
  }
  if (ps != QO_PCT_CANCELLED) QoUtPctCmpltUpdate(100.0, "Done", pct, ps);
  QoUtPctCmpltEnd(pct);
  be = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, be);
  be = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UpdateGfx", 0, be);
  // Runs after a cancel too, so accesses finished before it are highlighted.
  QoUiAccessToolRefresh(b);
  if (!failed.empty()) {
    std::vector<std::string> lines{"The access of " + NameOf(b->path) +
                                   " could not be computed to:"};
    // The heading is line one, so at most four names follow: seven failures give four names and
    // "... and 3 more."
    for (size_t i = 0; i < failed.size() && lines.size() < 5; ++i) lines.push_back(failed[i]);
    if (failed.size() > 4)
      lines.push_back("... and " + std::to_string(failed.size() - 4) + " more.");
    QoUiWndInfo(lines);
  }
  return 0;
}

int32_t QoUiAccessToolRemove(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  for (const std::string& other : Selected(b)) {
    const std::string access = QoUiAccessOf(b->path, other);
    if (access.empty()) continue;
    QoErr e = 0;
    // The graphics go first, while the access object still exists to carry out the command.
    Exec(access.c_str(), QO_BOTTOMUP, "RemoveGfx", 0, nullptr, e);
    e = 0;
    QoUtUnloadInst(access.c_str(), e);
  }
  QoErr ge = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UpdateGfx", 0, ge);
  // The removed accesses are no longer found, so their highlights go and the buttons that need an
  // access are disabled.
  QoUiAccessToolRefresh(b);
  return 0;
}

int32_t QoUiAccessToolReport(void* block) { return OpenWindow(static_cast<B*>(block), false); }
int32_t QoUiAccessToolGraph(void* block) { return OpenWindow(static_cast<B*>(block), true); }

const QoTMethod* QoUiAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
