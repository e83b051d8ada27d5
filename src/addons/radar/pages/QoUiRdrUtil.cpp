/*
 * Shared helpers for the radar pages: they fill edits and messages, take paths apart and maintain
 * a tree of objects shown as an indented list. The tree keeps its state twice, in nodes and in
 * list rows that match them by index. Building walks the object hierarchy into nodes and then
 * makes the rows; reading ticks goes the other way, from rows to nodes, and redraws. Code that
 * changes a node's tick must therefore show the tree before ticks are read again.
 */
#include "addons/radar/pages/QoUiRdrUtil.h"

#include <cstring>

#include "addons/radar/pages/QoUiRdr.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "units/QoUtUnits.h"

namespace qouirdr {

// Leaves editable and the change handler as they were; callers set those.
void Field(QoTUiEdit& e, const char* label, int32_t dim, QoTList* units, double value, double lo,
           double hi) {
  e.name = label;
  e.label = label;
  e.valueKind = QO_UI_EDIT_REAL;
  e.dimension = dim;
  e.units = units;
  e.value = value;
  e.minimum = lo;
  e.maximum = hi;
  e.style = QO_UI_FMT_FIXED;
  e.significant = 1;
  e.state.refresh = 1;
}

void IntField(QoTUiEdit& e, const char* label, double value, double lo, double hi) {
  Field(e, label, kNone, nullptr, value, lo, hi);
  // Must follow Field, which makes the edit a real one.
  e.valueKind = QO_UI_EDIT_INT;
  e.precision = 0;
}

std::string UnitAbbrev(int32_t dim, QoTList* units) {
  if (dim == kNone || !units) return "";
  QoErr e = 0;
  char* a = QoUtUnitsGetSetAbbrev(dim, units, e);
  std::string out = a && !e ? a : "";
  if (a) QoMMemFree(a, e);
  return out;
}

// Returns the caller's own object, so the pointer lasts as long as that object.
QoTUiMsgLines* Message(QoTUiMsgLines& m, std::initializer_list<const char*> lines) {
  m.kind = 0;
  m.lines.assign(lines.begin(), lines.end());
  return &m;
}

void SplitPath(const std::string& full, std::string& dir, std::string& base) {
  // Splits at the last separator of either kind: "/a/b.txt" gives "/a" and "b.txt".
  const size_t s = full.find_last_of("/\\");
  if (s == std::string::npos) {
    dir.clear();
    base = full;
  } else {
    dir = full.substr(0, s);
    base = full.substr(s + 1);
  }
}

std::string ChosenPath(const QoTUiFile& f) {
  if (f.file.empty()) return "";
  // a chooser may hand a full path as the name
  if (f.file.find_first_of("/\\") != std::string::npos || f.directory.empty()) return f.file;
  std::string p = f.directory;
  if (p.back() != '/' && p.back() != '\\') p += '/';
  return p + f.file;
}

// The context, if any, is posted as a second entry under the same code.
void PostPending(QoErr code, const char* source, int32_t line, const std::string& context) {
  QoErr e = 0;
  QoUtErrorPost(code, source, line, 0, e);
  if (!context.empty()) QoUtErrorPost(code, context.c_str(), 0, 0, e);
}

}  // namespace qouirdr

// ---- the object tree
namespace {

void Walk(QoTUiRdrTree& t, const std::string& at, int32_t level, QoTUiRdrTreeFilter filter,
          QoTUiRdrTreeNodeFn node, void* ctx) {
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
      // A rejected object takes its whole subtree with it, so a filter must accept the parents of
      // anything it wants shown.
      if (filter && !filter(p, ctx)) continue;
      QoTUiRdrNode n;
      n.path = p;
      QoErr de = 0;
      n.data = QoUtGetInstData(p.c_str(), de);
      n.level = level;
      if (node) node(n, ctx);
      // Parents go in before their children, which gives the rows their order.
      t.nodes.push_back(std::move(n));
      Walk(t, p, level + 1, filter, node, ctx);
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

}  // namespace

void QoUiRdrTreeShow(QoTUiRdrTree& t) {
  t.list.rows.clear();
  t.list.multiple = 1;
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    const QoTUiRdrNode& n = t.nodes[i];
    const size_t s = n.path.find_last_of('/');
    QoTUiListItem row;
    // Two spaces per level, then the last part of the path.
    row.columns = {std::string(2 * n.level, ' ') +
                   (n.path.c_str() + (s == std::string::npos ? 0 : s + 1))};
    row.selected = n.ticked;
    row.user = static_cast<QoWord>(i);
    t.list.rows.push_back(std::move(row));
  }
  t.list.rebuild = 1;
  t.list.state.refresh = 1;
}

void QoUiRdrTreeBuild(QoTUiRdrTree& t, const std::string& root, QoTUiRdrTreeFilter filter,
                      QoTUiRdrTreeNodeFn node, void* ctx) {
  t.nodes.clear();
  if (!root.empty()) Walk(t, root, 0, filter, node, ctx);
  QoUiRdrTreeShow(t);
}

void QoUiRdrTreeLock(QoTUiRdrTree& t, int32_t lock) {
  for (QoTUiRdrNode& n : t.nodes) n.locked = lock;
  t.list.state.refresh = 1;
}

// Locked nodes keep their tick whatever the rows say.
std::vector<size_t> QoUiRdrTreeTicked(QoTUiRdrTree& t) {
  std::vector<size_t> out;
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    QoTUiRdrNode& n = t.nodes[i];
    if (!n.locked && i < t.list.rows.size()) n.ticked = t.list.rows[i].selected && n.usable ? 1 : 0;
    if (n.ticked) out.push_back(i);
  }
  // Redrawing removes the selection from rows whose node is not usable.
  QoUiRdrTreeShow(t);
  return out;
}
