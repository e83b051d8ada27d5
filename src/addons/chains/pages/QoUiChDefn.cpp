// The Definition page of chains and constellations: the scenario's objects as a tree, the
// members as a list, and the buttons that move objects between them and reorder a chain.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/pages/QoUiChPages.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiObjUtil.h"

const char* const kQoUiChIconAdd = "ChAdd303.png";
const char* const kQoUiChIconRemove = "ChRemove304.png";
const char* const kQoUiChIconUp = "ChUp302.png";
const char* const kQoUiChIconDown = "ChDown301.png";

// Takes ownership of `m` and frees the matrix held before, using the size it was stored with. `n`
// must therefore be the real size of `m`. A null `m` leaves the holder empty with size 0, whatever
// `n` says. Never pass the matrix already held, since it is freed first.
void QoTUiChMatrix::Reset(QoTChAvailCell** m, int32_t n) {
  QoErr e = 0;
  if (cells) QoChAvailMatrixFree(cells, size, e);
  cells = m;
  size = m ? n : 0;
}

namespace qouich {

QoTChain* Rec(QoWord data) { return QoChRec(data); }

// Strips the root and the slash after it; anything not strictly below the root gives an empty
// string. With root "A/B", "A/B/C/D" gives "C/D". "A/BC/D" shares the prefix but has no slash at
// that place, so it gives nothing, and neither does "A/B/".
std::string Relative(const std::string& full, const std::string& root) {
  if (root.empty() || full.size() <= root.size() + 1 || full.compare(0, root.size(), root) != 0 ||
      full[root.size()] != '/')
    return {};
  return full.substr(root.size() + 1);
}

// The follow-up to a changed member list. The computed flag goes first, then the object's
// references are added again, then dependents are told, and the recompute comes last. Errors from
// the first two calls are dropped, and `e` is reset between them so that one does not carry into
// the other.
void Changed(const char* path, QoTChain* ch) {
  QoErr e = 0;
  ch->computed = 0;
  ExecFirst(path, QO_LOCAL, "AddRefs", 0, e);
  e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  QoChRecompute(path, ch);
}

// Brackets the update between SetBusy and SetNotBusy. `err` is not tested in between, so the busy
// state is ended even when the update failed. The caller sees the update's error, while errors of
// the two bracketing calls go to the local `e`. `arg` carries the update mask as an integer.
QoWord ApplySheet(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path) return err = QO_ERR_NULL_ARG, 0;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoUiApplyUpdateMask(path, static_cast<int32_t>(arg), err);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

}  // namespace qouich

namespace {

using B = QoTUiChDefn;
using qouipage::At;

// An empty path or a failed class lookup counts as "not a constellation".
bool IsConstellation(const std::string& path) {
  QoErr e = 0;
  const char* cls = path.empty() ? nullptr : QoUtGetClassName(path.c_str(), e);
  return cls && !e && std::strcmp(cls, "Constellation") == 0;
}

// What the tree offers: objects that may take part in access, and constellations.
bool Offered(const std::string& path) {
  // Constellations are accepted before the AccessAllowed question is put to the object. For the
  // others, an error in that call counts as a refusal.
  if (IsConstellation(path)) return true;
  QoErr e = 0;
  return ExecFirst(path.c_str(), QO_LOCAL, "AccessAllowed", 0, e) != 0 && e == 0;
}

// Depth-first below `at`: the offered objects, each at its depth below the scenario; the
// page's own object is left out (a constellation cannot hold itself).
void Scan(B* b, const std::string& at, int32_t level, int depth) {
  // Bounds the recursion, whatever the shape of the object hierarchy.
  if (depth > 32) return;
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(at.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    const std::string slot = at + "/" + classes[c];
    int32_t ni = 0;
    QoErr ce = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      // Skipping here also skips the recursion, so objects below the page's own object are not
      // listed either.
      if (p == b->path) continue;
      const bool offered = Offered(p);
      if (offered) {
        QoTUiChNode n;
        n.path = p;
        n.rel = qouich::Relative(p, b->root);
        QoErr de = 0;
        // The instance data is remembered beside the path, so that NodeState can later tell a
        // renamed object from a removed one.
        n.data = QoUtGetInstData(p.c_str(), de);
        n.level = level;
        b->nodes.push_back(std::move(n));
      }
      Scan(b, p, offered ? level + 1 : level, depth + 1);
    }
    // The name array belongs to this loop and is freed per class; the class array is freed after
    // the loop. Both may be null, which the loop conditions allow for.
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

// The tree's nodes from the scan: each node under the last node one level above it.
void TreeRows(B* b) {
  b->tree.objTree = 1;
  b->tree.rows.clear();
  b->tree.nodes.clear();
  std::vector<std::vector<QoTUiObjTreeNode>*> at{&b->tree.nodes};  // the child list of each level
  for (size_t i = 0; i < b->nodes.size(); ++i) {
    const QoTUiChNode& n = b->nodes[i];
    QoTUiObjTreeNode t;
    const size_t slash = n.rel.rfind('/');
    t.name = slash == std::string::npos ? n.rel : n.rel.substr(slash + 1);
    QoErr ce = 0;
    const char* cls = QoUtGetClassName(n.path.c_str(), ce);
    t.className = cls && !ce ? cls : "";
    t.path = n.path;
    t.data = n.data;
    // The index into `nodes` is the link back that NodeOf follows, so `nodes` must not be
    // reordered or shortened while this tree is in use.
    t.user = static_cast<QoWord>(i);
    // A level deeper than the lists now open is pulled up to the deepest open one, and a negative
    // level becomes 0, so the index below stays in range.
    const size_t level = std::min(static_cast<size_t>(std::max(n.level, 0)), at.size() - 1);
    // Deeper lists have to be dropped before the push. Adding to this list may move its nodes in
    // memory, which would leave pointers to their child lists dangling; after the resize no such
    // pointer remains in `at`.
    at.resize(level + 1);
    at[level]->push_back(std::move(t));
    at.push_back(&at[level]->back().children);
  }
  b->tree.rebuild = 1;
  b->tree.state.refresh = 1;
}

QoTUiListItem MemberRow(const std::string& rel) {
  QoTUiListItem it;
  it.columns.push_back(rel);
  return it;
}

// Rows are matched by their first column, the path relative to the root, so that column is the key
// of the member list and must keep exactly that text.
bool Listed(const B* b, const std::string& rel) {
  for (const QoTUiListItem& r : b->members.rows)
    if (!r.columns.empty() && r.columns.front() == rel) return true;
  return false;
}

void Enable(QoTUiButton& btn, bool on) {
  btn.state.disabled = on ? 0 : 1;
  btn.state.refresh = 1;
}

// The cast to an unsigned type turns a negative index into a huge one, so a single comparison
// rejects bad values on both sides.
const QoTUiChNode* NodeOf(const B* b, const QoTUiObjTreeNode& node) {
  const auto i = static_cast<size_t>(node.user);
  return i < b->nodes.size() ? &b->nodes[i] : nullptr;
}

// 0 the node's object is where the tree saw it; 1 removed; 2 renamed.
int32_t NodeState(const QoTUiChNode& n) {
  QoErr e = 0;
  const QoWord now = QoUtGetInstData(n.path.c_str(), e);
  // The path must still lead to the same instance data. A new object that has taken over the old
  // path does not count as the same one.
  if (now && !e && now == n.data) return 0;
  e = 0;
  // With the path no longer leading to this data, the data itself is asked for its path. An answer
  // means the object lives under another name; no answer, or no data to ask with, means it is
  // gone. The returned string is freed here, as its text is not needed.
  char* p = n.data ? QoUtGetInstPath(n.data, e) : nullptr;
  if (!p) return 1;
  QoMMemFree(p, e);
  return 2;
}

// Remove works on several rows at once, while double click and the Up and Down buttons need
// exactly one selected row, and moving also needs a second row to move past. The move buttons are
// left alone for a constellation, where Init hides them.
void MemberButtons(B* b) {
  int32_t selected = 0;
  for (const QoTUiListItem& r : b->members.rows) selected += r.selected ? 1 : 0;
  Enable(b->remove, selected > 0);
  b->removeOnDoubleClick = selected == 1 ? 1 : 0;
  if (b->ordered) {
    Enable(b->up, selected == 1 && b->members.rows.size() > 1);
    Enable(b->down, selected == 1 && b->members.rows.size() > 1);
  }
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {{QO_UI_TREE, QO_UI_CH_TREE, 1, At(offsetof(B, tree)), ""},
                  {QO_UI_STATIC, QO_UI_CH_CAPTION, 1, At(offsetof(B, caption)), ""},
                  {QO_UI_LIST, QO_UI_CH_MEMBERS, 1, At(offsetof(B, members)), ""},
                  {QO_UI_BUTTON, QO_UI_CH_ADD, 1, At(offsetof(B, add)), ""},
                  {QO_UI_BUTTON, QO_UI_CH_REMOVE, 1, At(offsetof(B, remove)), ""},
                  {QO_UI_BUTTON, QO_UI_CH_UP, 1, At(offsetof(B, up)), ""},
                  {QO_UI_BUTTON, QO_UI_CH_DOWN, 1, At(offsetof(B, down)), ""}};
    return x;
  }();
  return l;
}

QoWord Init(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  if (!path || !ch) return err = QO_CH_ERR_TAG, 0;
  auto* b = new B;
  b->path = path;
  b->ordered = ch->kind == 0 ? 1 : 0;
  b->root = QoChRootPath(path);
  // A constellation keeps a matrix with one row and column per member. The page edits its own
  // copy, so adding and removing objects leaves the record untouched until Apply. If the copy
  // fails, Reset stores an empty holder and the page works without a matrix.
  if (!b->ordered) {
    QoErr me = 0;
    auto** m = reinterpret_cast<QoTChAvailCell**>(ExecFirst(path, QO_LOCAL, "GetAvailMtx", 0, me));
    if (m && !me) b->matrix.Reset(QoChAvailMatrixCopy(m, ch->matrixSize, me), ch->matrixSize);
  }
  b->tree.multiple = 1;
  b->tree.change = QoUiChDefnTreeChanged;
  b->tree.doubleClick = QoUiChDefnTreeDoubleClick;
  if (!b->root.empty()) Scan(b, b->root, 0, 0);
  if (!b->nodes.empty()) b->nodes.front().expanded = 1;
  TreeRows(b);
  b->caption.text = b->ordered ? "Chain Objects" : "Constellation Objects";
  b->members.multiple = 1;
  b->members.change = QoUiChDefnListChanged;
  b->members.doubleClick = QoUiChDefnListDoubleClick;
  // Members are numbered from 1. One without a relative path gets no row, so the counts then
  // differ and the next Apply rewrites the list without it.
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string rel = QoChMemberRelPath(QoChMemberAt(ch, i));
    if (!rel.empty()) b->members.rows.push_back(MemberRow(rel));
  }
  const std::pair<QoTUiButton*, const char*> buttons[] = {{&b->add, kQoUiChIconAdd},
                                                          {&b->remove, kQoUiChIconRemove},
                                                          {&b->up, kQoUiChIconUp},
                                                          {&b->down, kQoUiChIconDown}};
  for (auto [btn, icon] : buttons) {
    // The label of these four buttons carries the name of the icon file.
    btn->label = icon;
    btn->state.disabled = 1;
  }
  b->add.change = QoUiChDefnAdd;
  b->remove.change = QoUiChDefnRemove;
  b->up.change = QoUiChDefnUp;
  b->down.change = QoUiChDefnDown;
  // Order has meaning in a chain alone, so a constellation gets no Up and Down buttons.
  if (!b->ordered) b->up.state.shown = b->down.state.shown = 0;
  QoUiChDefnTreeChanged(b);
  return qouipage::Record(b);
}

// The rows differ from the members: another count, a member that is no row (for a chain:
// not the row at its own place), or a row that is no member.
bool Differs(const QoTChain* ch, const B* b) {
  // A chain compares place by place, a constellation as a set. Members A, B against rows B, A
  // differ for a chain and match for a constellation.
  const int32_t n = QoChMemberCount(ch);
  if (static_cast<size_t>(n) != b->members.rows.size()) return true;
  std::vector<std::string> rels;
  for (int32_t i = 1; i <= n; ++i) rels.push_back(QoChMemberRelPath(QoChMemberAt(ch, i)));
  for (int32_t i = 0; i < n; ++i) {
    const std::string& rel = rels[static_cast<size_t>(i)];
    if (rel.empty()) return true;
    if (b->ordered) {
      const QoTUiListItem& row = b->members.rows[static_cast<size_t>(i)];
      if (row.columns.empty() || row.columns.front() != rel) return true;
    } else if (!Listed(b, rel)) {
      return true;
    }
  }
  // The reverse check is needed because equal counts do not prove equal sets. Members A, A against
  // rows A, B pass the loop above, and only B, which is no member, shows the difference.
  for (const QoTUiListItem& r : b->members.rows)
    if (r.columns.empty() || std::find(rels.begin(), rels.end(), r.columns.front()) == rels.end())
      return true;
  return false;
}

// Rebuilds the member list from the rows, looking each object up again by its path. The old matrix
// and cost results are then freed, and the page's matrix is copied in if it still fits. Changed
// runs last, once the record is whole again.
QoWord Apply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  auto* b = qouipage::Block<B>(arg);
  if (!path || !ch || !b) return err = QO_CH_ERR_NULL, 0;
  // Nothing is freed or recomputed when the rows still match the members.
  if (!Differs(ch, b)) return 0;
  QoErr e = 0;
  QoUtListClear(ch->members, e);
  // rows whose object is gone by now are left out, and their nodes with them
  std::vector<int32_t> gone;
  for (size_t i = 0; i < b->members.rows.size(); ++i) {
    const QoTUiListItem& r = b->members.rows[i];
    QoErr pe = 0;
    char* full = r.columns.empty() || b->root.empty()
                     ? nullptr
                     : QoUtPathToFull(r.columns.front().c_str(), b->root.c_str(), pe);
    // The row holds text alone, so the lookup decides whether the object still exists. Zero covers
    // a missing object, an empty row and a missing root.
    const QoWord obj = full ? QoUtGetInstData(full, pe) : 0;
    if (full) QoMMemFree(full, e);
    if (!obj) {
      gone.push_back(static_cast<int32_t>(i));
      QoUiObjInfo({"The object " + (r.columns.empty() ? std::string() : r.columns.front()) +
                       " no longer exists;",
                   "it is not a member of " + std::string(path) + "."});
      continue;
    }
    auto* m = QoMMemNew<QoTChMember>(err);
    if (!m) break;
    m->tag = QO_CH_MEMBER_TAG;
    m->data = obj;
    QoUtListAddEntry(m, ch->members, err);
    if (err) {
      // The list did not take the entry, so the member would have no owner and is freed here.
      // Leaving the loop keeps the members added so far, and the caller sees the error.
      QoMMemFree(m, e);
      break;
    }
  }
  QoChFreeMatrix(ch);
  QoChFreeCostResults(ch);
  if (b->matrix.cells) {
    QoTChAvailCell** m = b->matrix.cells;
    int32_t size = b->matrix.size;
    QoTChAvailCell** less = nullptr;
    // Positions in `gone` are row numbers, which match matrix positions only while both have the
    // same size. With four rows, a matrix of size 4 and row 2 gone, `less` has size 3 and fits the
    // three members left.
    if (!gone.empty() && size == static_cast<int32_t>(b->members.rows.size())) {
      less = QoChAvailMatrixRemove(m, size, gone, e);
      m = less;
      size -= static_cast<int32_t>(gone.size());
    }
    const int32_t n = QoChMemberCount(ch);
    // only a copy that has a node for every member fits the new member list
    if (m && size == n && n > 0) {
      // The record gets a copy of its own, so the page keeps its matrix and can apply again. If
      // the copy fails, the size is set to 0 along with the null matrix.
      ch->matrix = QoChAvailMatrixCopy(m, n, e);
      ch->matrixSize = ch->matrix ? n : 0;
    }
    if (less) QoChAvailMatrixFree(less, size, e);
  }
  qouich::Changed(path, ch);
  return 0;
}

constexpr char kHelpChain[] = "Definition_Properties_of_Chains";
constexpr char kHelpConstellation[] = "Constellation_Properties";
constexpr char kHelpFileChain[] = "QoChain.hlp";

}  // namespace

// Add is possible when at least one live node is selected and none of the selected ones is listed
// yet; one listed node is enough to block the whole selection.
int32_t QoUiChDefnTreeChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  bool any = false, listed = false;
  for (const QoTUiObjTreeNode* t : QoUiObjTreeGetSelected(b->tree.nodes)) {
    const QoTUiChNode* n = NodeOf(b, *t);
    if (!n) continue;
    // A stale node ends the handler with a message, and the Add button keeps the state it had.
    if (const int32_t s = NodeState(*n)) {
      QoUiObjInfo({s == 1 ? "The instance of this object has been removed. Cancel the"
                          : "The instance of this object has been renamed. Cancel the",
                   "constellation definition property sheet and display a new one."});
      return 0;
    }
    any = true;
    listed |= Listed(b, n->rel);
  }
  const bool can = any && !listed;
  Enable(b->add, can);
  b->addOnDoubleClick = can ? 1 : 0;
  return 0;
}

// The double click has no button state to stop it, so it checks the flag that TreeChanged sets
// together with the Add button.
int32_t QoUiChDefnTreeDoubleClick(void* block) {
  auto* b = static_cast<B*>(block);
  return b && b->addOnDoubleClick ? QoUiChDefnAdd(b) : 0;
}

int32_t QoUiChDefnListChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (b) MemberButtons(b);
  return 0;
}

int32_t QoUiChDefnListDoubleClick(void* block) {
  auto* b = static_cast<B*>(block);
  return b && b->removeOnDoubleClick ? QoUiChDefnRemove(b) : 0;
}

int32_t QoUiChDefnAdd(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Old selections are cleared so that the new rows end up as the selected ones.
  for (QoTUiListItem& r : b->members.rows) r.selected = 0;
  std::vector<int32_t> added;  // 0-based positions of the new rows
  // the tree's nodes in order, children after their node
  for (QoTUiObjTreeNode* t : QoUiObjTreeGetSelected(b->tree.nodes)) {
    const QoTUiChNode* n = NodeOf(b, *t);
    if (!n || NodeState(*n) != 0) continue;
    std::vector<std::string> texts;
    if (!b->ordered && IsConstellation(n->path)) {
      // a constellation in a constellation stands for its members
      QoErr e = 0;
      // The reply is a list of relative path strings that is deleted here after use, so the texts
      // are copied into std::string first.
      auto* loaded =
          reinterpret_cast<QoTList*>(ExecFirst(n->path.c_str(), QO_LOCAL, "Loaded", 0, e));
      for (int32_t k = 0; loaded && k < loaded->count; ++k) {
        const std::string rel = static_cast<const char*>(loaded->entries[k]);
        // its own members that are constellations are listed by it with theirs
        if (!IsConstellation(b->root + "/" + rel)) texts.push_back(rel);
      }
      if (loaded) QoUtListDelete(loaded, e);
    } else {
      texts.push_back(n->rel);
    }
    for (const std::string& t : texts) {
      // Rows are added at once, so this test also catches an object that comes up twice within one
      // Add, for example as a member of two selected constellations.
      if (t.empty() || Listed(b, t)) continue;
      QoTUiListItem row = MemberRow(t);
      row.selected = 1;
      // The position is taken before the push, when the row count equals the index the new row
      // will get. With two rows present, two additions give 2 and 3.
      added.push_back(static_cast<int32_t>(b->members.rows.size()));
      b->members.rows.push_back(std::move(row));
    }
    if (!b->ordered) t->selected = 0;
  }
  b->tree.state.refresh = 1;
  b->members.rebuild = 1;
  b->members.state.refresh = 1;
  // The matrix must grow by the same positions as the rows, or its indices would no longer match
  // them. Reset frees the old matrix and records the new size; if growing failed, the page goes on
  // with no matrix.
  if (!added.empty() && b->matrix.cells) {
    QoErr e = 0;
    QoTChAvailCell** grown =
        QoChAvailMatrixGrow(b->matrix.cells, b->matrix.size, nullptr, added, e);
    b->matrix.Reset(grown, static_cast<int32_t>(b->members.rows.size()));
  }
  Enable(b->remove, !b->members.rows.empty());
  if (b->ordered) {
    const bool several = b->members.rows.size() > 1;
    Enable(b->up, several);
    Enable(b->down, several);
    // A chain keeps its tree selection, so the Add state is worked out again and now finds the
    // added nodes listed. A constellation has cleared the nodes it handled and simply switches Add
    // off.
    QoUiChDefnTreeChanged(b);
  } else {
    Enable(b->add, false);
    b->addOnDoubleClick = 0;
  }
  return 0;
}

int32_t QoUiChDefnRemove(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // The old count and the removed positions refer to the list before the change, which is also how
  // the matrix is still laid out. With five rows and rows 1 and 3 selected, the matrix goes from
  // size 5 to 3.
  const auto before = static_cast<int32_t>(b->members.rows.size());
  std::vector<int32_t> removed;
  std::vector<QoTUiListItem> kept;
  for (size_t i = 0; i < b->members.rows.size(); ++i) {
    if (b->members.rows[i].selected)
      removed.push_back(static_cast<int32_t>(i));
    else
      kept.push_back(std::move(b->members.rows[i]));
  }
  b->members.rows = std::move(kept);
  b->members.rebuild = 1;
  b->members.state.refresh = 1;
  Enable(b->remove, false);
  b->removeOnDoubleClick = 0;
  if (b->members.rows.size() < 2) {
    Enable(b->up, false);
    Enable(b->down, false);
  }
  // Gives the tree a selection if it has none, so that the call below has a node to judge the Add
  // button by.
  if (QoUiObjTreeGetSelected(b->tree.nodes).empty() && !b->tree.nodes.empty()) {
    b->tree.nodes.front().selected = 1;
    b->tree.state.refresh = 1;
  }
  // An object just taken off the list may be addable again, so the Add state is worked out anew.
  QoUiChDefnTreeChanged(b);
  // A matrix of another size than the old row count cannot be indexed by row numbers and is left
  // as it is.
  if (!removed.empty() && b->matrix.cells && b->matrix.size == before) {
    QoErr e = 0;
    QoTChAvailCell** less = QoChAvailMatrixRemove(b->matrix.cells, b->matrix.size, removed, e);
    b->matrix.Reset(less, before - static_cast<int32_t>(removed.size()));
  }
  return 0;
}

namespace {
// The first selected row moves one place by `step`; past either end it goes round.
int32_t Move(B* b, int step) {
  // The row is taken out first, so the insert positions refer to the shortened list. Up on B in A,
  // B, C gives B, A, C, and Up on A gives B, C, A. Down on B gives A, C, B. Down on C finds i + 1
  // = 3 above the remaining size of 2, so C goes to the front. The row keeps its selection and can
  // be moved again.
  auto& rows = b->members.rows;
  const auto it = std::find_if(rows.begin(), rows.end(),
                               [](const QoTUiListItem& r) { return r.selected != 0; });
  if (it == rows.end() || rows.size() < 2) return 0;
  const auto i = static_cast<size_t>(it - rows.begin());
  QoTUiListItem row = std::move(rows[i]);
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
  if (step < 0) {
    if (i == 0)
      rows.push_back(std::move(row));
    else
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i - 1), std::move(row));
  } else {
    if (i + 1 > rows.size())
      rows.insert(rows.begin(), std::move(row));
    else
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(row));
  }
  b->members.rebuild = 1;
  b->members.state.refresh = 1;
  return 0;
}
}  // namespace

int32_t QoUiChDefnUp(void* block) { return block ? Move(static_cast<B*>(block), -1) : 0; }
int32_t QoUiChDefnDown(void* block) { return block ? Move(static_cast<B*>(block), 1) : 0; }

// The two tables differ in their help entries alone; the handlers read the kind from the record.
// As function statics they outlive each caller's reference.
const std::vector<QoTMethod>& QoUiChDefnRows(bool chain) {
  using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
  static const std::vector<QoTMethod> chainRows = {
      BasicDefinitionRows::Layout<Layout>(),
      BasicDefinitionRows::Init(Init),
      BasicDefinitionRows::Apply(Apply),
      BasicDefinitionRows::Free<B>(),
      {"UiApplySheetBasic", qouich::ApplySheet, 0},
      {"UiHelpBasic", qouipage::HelpH<kHelpChain>, 0},
      {"HELPFILE", qouipage::HelpH<kHelpFileChain>, 0},
  };
  using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
  static const std::vector<QoTMethod> constRows = {
      BasicDefinitionRows::Layout<Layout>(),
      BasicDefinitionRows::Init(Init),
      BasicDefinitionRows::Apply(Apply),
      BasicDefinitionRows::Free<B>(),
      {"UiApplySheetBasic", qouich::ApplySheet, 0},
      {"UiHelpBasic", qouipage::HelpH<kHelpConstellation>, 0},
      {"HELPFILE", qouipage::HelpH<kHelpConstellation>, 0},
  };
  return chain ? chainRows : constRows;
}
