// The availability pages of a constellation: Link Availability sets the rule of each link
// between two members, Resource Availability each member's own rule and its default link
// rules. Both edit a copy of the matrix, shared by the two pages of one sheet, and write it
// back on apply.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addons/chains/pages/QoUiChPages.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeAccData.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"

namespace {

using B = QoTUiChAvail;
using qouipage::At;

// Edits the availability rules of a constellation on a copy of its square matrix, where cell (i,
// j) holds the link from member i to member j and cell (j, j) the rule of member j itself. Init
// takes the copy from the sibling page when that has one, or makes it from GetAvailMtx, and
// records the members it was opened with. Change handlers turn the selected rows into cell
// positions and edit those cells at once in the shared copy. Verify compares the recorded members
// with the present ones, and Apply gives the constellation a fresh copy of the edited matrix.
constexpr char kLinkPage[] = "Link Availability";
constexpr char kResourcePage[] = "Resource Availability";
constexpr char kNotEqual[] = "Not Equal";

QoTChAvailCell** Cells(const B* b) { return b->matrix ? b->matrix->cells : nullptr; }
// Gives 0 when there are no cells, so loops bounded by it never touch a missing matrix.
int32_t Size(const B* b) { return b->matrix && b->matrix->cells ? b->matrix->size : 0; }

const QoTUiLayout& LinkLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {{QO_UI_CHECK, 7352, 1, At(offsetof(B, useRules)), "Use Availability Rules"},
                  {QO_UI_CHECK, 7344, 1, At(offsetof(B, reciprocal)), "Rules Are Reciprocal"},
                  {QO_UI_LIST_VIEW, 7361, 1, At(offsetof(B, from)), ""},
                  {QO_UI_LIST_VIEW, 7347, 1, At(offsetof(B, cells)), ""},
                  {QO_UI_STATIC, 7351, 1, At(offsetof(B, typeCaption)), ""},
                  {QO_UI_CHOICE, 7350, 1, At(offsetof(B, type)), ""},
                  {QO_UI_DIALOG_BUTTON, 7349, 1, At(offsetof(B, details)), ""}};
    return x;
  }();
  return l;
}

// Control 7352 is the incoming default choice here but the Use Availability Rules check on the
// link page, so the bindings of the two pages cannot be merged into one layout.
const QoTUiLayout& ResourceLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {{QO_UI_LIST_VIEW, 7347, 1, At(offsetof(B, cells)), ""},
                  {QO_UI_STATIC, 7366, 1, At(offsetof(B, typeCaption)), ""},
                  {QO_UI_CHOICE, 7350, 1, At(offsetof(B, type)), ""},
                  {QO_UI_DIALOG_BUTTON, 7349, 1, At(offsetof(B, details)), ""},
                  {QO_UI_STATIC, 7367, 1, At(offsetof(B, inCaption)), ""},
                  {QO_UI_CHOICE, 7352, 1, At(offsetof(B, defaultIn)), ""},
                  {QO_UI_STATIC, 7368, 1, At(offsetof(B, outCaption)), ""},
                  {QO_UI_CHOICE, 7353, 1, At(offsetof(B, defaultOut)), ""}};
    return x;
  }();
  return l;
}

const char* NameOf(const QoTChAvailType* t) { return t && t->name ? t->name : ""; }

// The choice of the registry's types whose mask has the bit; item values their index.
void TypeChoice(const B* b, QoTUiChoice& c, int32_t bit) {
  c.items.clear();
  c.temporary = false;
  // The item value is the index in b->types, not the position in the choice: if types 0 and 2 have
  // the bit, the items at positions 0 and 1 carry the values 0 and 2.
  for (size_t i = 0; i < b->types.size(); ++i)
    if (b->types[i]->mask & bit)
      c.items.push_back({NameOf(b->types[i]), static_cast<int32_t>(i), 0});
  c.selected = 0;
  c.state.refresh = 1;
}

int32_t IndexOf(const B* b, const QoTChAvailType* t) {
  for (size_t i = 0; i < b->types.size(); ++i)
    if (b->types[i] == t) return static_cast<int32_t>(i);
  return -1;
}

// Shows the type in the choice: "Not Equal" (a temporary last item) for null.
void ShowType(const B* b, QoTUiChoice& c, const QoTChAvailType* t, bool differ) {
  // The temporary item was added last, so pop_back removes exactly that one; leaving it would pile
  // up a further entry with each mixed selection.
  if (c.temporary) {
    c.items.pop_back();
    c.temporary = false;
  }
  // The flag decides, not a null type: a null type without differ ends in the branch below and
  // shows the first item when no value matches.
  if (differ) {
    c.items.push_back({kNotEqual, -1, 0});
    c.temporary = true;
    c.selected = static_cast<int32_t>(c.items.size()) - 1;
  } else if (!QoUiChoiceSetByValue(&c, IndexOf(b, t))) {
    c.selected = 0;
  }
  c.state.refresh = 1;
}

const QoTChAvailType* Chosen(const B* b, const QoTUiChoice& c) {
  if (c.selected < 0 || c.selected >= static_cast<int32_t>(c.items.size())) return nullptr;
  // Goes from position to item value to type, and the -1 of "Not Equal" comes out as null, which
  // callers take as no choice.
  const int32_t v = c.items[static_cast<size_t>(c.selected)].value;
  return v >= 0 && static_cast<size_t>(v) < b->types.size() ? b->types[static_cast<size_t>(v)]
                                                            : nullptr;
}

int32_t FromNode(const B* b) {
  if (b->page != QO_UI_CH_AVAIL_LINKS) return -1;
  // The first selected row wins; otherwise the 1-based current row is used, so current 3 gives
  // node 2.
  for (size_t i = 0; i < b->from.rows.size(); ++i)
    if (b->from.rows[i].selected) return static_cast<int32_t>(i);
  return b->from.current >= 1 ? b->from.current - 1 : -1;
}

QoTUiListItem Row(const std::string& rel, const QoTChAvailType* t, int32_t node) {
  QoTUiListItem it;
  it.columns = {rel, NameOf(t)};
  // The node index travels with the row because positions differ once the from resource is left
  // out: with three members and from node 1, the rows at 0 and 1 stand for nodes 0 and 2.
  it.user = node;
  return it;
}

// The cells list: the links out of the selected from resource, or every node.
void CellRows(B* b) {
  b->cells.rows.clear();
  QoTChAvailCell** m = Cells(b);
  const int32_t n = Size(b);
  const int32_t f = FromNode(b);
  // Bounded by both the matrix and the name list, since a matrix taken from the sibling page may
  // have been made for a member list of another length.
  for (int32_t j = 0; m && j < n && static_cast<size_t>(j) < b->rels.size(); ++j) {
    if (b->page == QO_UI_CH_AVAIL_LINKS) {
      if (f < 0 || j == f) continue;
      b->cells.rows.push_back(Row(b->rels[static_cast<size_t>(j)], m[f][j].type, j));
    } else {
      b->cells.rows.push_back(Row(b->rels[static_cast<size_t>(j)], m[j][j].type, j));
    }
  }
  // Rebuilding drops the former selection, so the first row is selected to give the type choice a
  // cell to show.
  if (!b->cells.rows.empty()) b->cells.rows.front().selected = 1;
  b->cells.rebuild = 1;
  b->cells.state.refresh = 1;
}

void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

QoWord Init(const char* path, QoWord data, QoWord arg, int32_t page, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  if (!path || !ch || ch->kind != 1) return err = QO_CH_ERR_TAG, 0;
  auto* b = new B;
  b->page = page;
  b->path = path;
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  b->className = cls ? cls : "Constellation";
  // the other availability page of this sheet may hold the copy already
  if (const auto* a = reinterpret_cast<const QoTUiInitArg*>(arg); a && a->page) {
    const char* other = page == QO_UI_CH_AVAIL_LINKS ? kResourcePage : kLinkPage;
    // Sharing the pointer lets both pages edit the same cells, so applying either one writes the
    // edits of both; the matrix lives until the last block holding it is gone.
    if (CQoPropertyPage* sib = QoUiFindSiblingPage(other, static_cast<CQoPropertyPage*>(a->page)))
      if (auto* ob = static_cast<B*>(sib->ValueBlock())) b->matrix = ob->matrix;
  }
  if (!b->matrix) {
    b->matrix = std::make_shared<QoTUiChMatrix>();
    auto** m = reinterpret_cast<QoTChAvailCell**>(ExecFirst(path, QO_LOCAL, "GetAvailMtx", 0, e));
    // The copy keeps edits away from the constellation until Apply. If GetAvailMtx gives nothing,
    // the holder stays without cells and the list of cells is empty.
    if (m && !e) b->matrix->Reset(QoChAvailMatrixCopy(m, ch->matrixSize, e), ch->matrixSize);
  }
  const std::string root = QoChRootPath(path);
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const QoTChMember* mb = QoChMemberAt(ch, i);
    // The data words are kept in member order for Verify, and rels uses the same index as the
    // matrix rows.
    b->snapshot.push_back(mb->data);
    b->rels.push_back(QoChMemberRelPath(mb));
  }
  e = 0;
  if (QoTList* types = QoChGetAvailTypes(e)) {
    // Choice items refer to this vector by index, so it has to be filled before TypeChoice runs
    // and must keep its order while the block lives.
    for (int32_t i = 0; i < types->count; ++i)
      b->types.push_back(static_cast<const QoTChAvailType*>(types->entries[i]));
    QoUtListDelete(types, e);
  }
  b->cells.multiple = 1;
  b->cells.change = QoUiChAvailCellsChanged;
  b->typeCaption.text = page == QO_UI_CH_AVAIL_LINKS ? "Link Method:" : "Resource Method:";
  TypeChoice(b, b->type, page == QO_UI_CH_AVAIL_LINKS ? QO_CH_AVAIL_LINK : QO_CH_AVAIL_NODE);
  b->type.change = QoUiChAvailTypeChanged;
  b->details.label = "Details...";
  // The button holds the block's address, so the block must not move after this.
  b->details.argument = reinterpret_cast<QoWord>(b);
  b->details.title = "Details";
  if (page == QO_UI_CH_AVAIL_LINKS) {
    b->useRules.label = "Use Availability Rules";
    b->useRules.value = 1;
    b->useRules.change = QoUiChAvailUseRules;
    b->reciprocal.label = "Rules Are Reciprocal";
    b->reciprocal.value = 1;
    b->from.columns = {{"From Resource", 0, 30}};
    b->from.change = QoUiChAvailFromChanged;
    for (size_t i = 0; i < b->rels.size(); ++i) {
      QoTUiListItem it;
      it.columns = {b->rels[i]};
      it.user = static_cast<QoWord>(i);
      b->from.rows.push_back(std::move(it));
    }
    // The first from resource is selected before CellRows runs below, which would otherwise find
    // no from node and leave the list empty.
    if (!b->from.rows.empty()) {
      b->from.rows.front().selected = 1;
      b->from.current = 1;
    }
    b->cells.columns = {{"To Resource", 0, 30}, {"Method", 0, 16}};
  } else {
    b->cells.columns = {{"Resource", 0, 30}, {"Method", 0, 16}};
    b->inCaption.text = "Default Incoming Link Method:";
    b->outCaption.text = "Default Outgoing Link Method:";
    TypeChoice(b, b->defaultIn, QO_CH_AVAIL_DEFAULT_LINK);
    TypeChoice(b, b->defaultOut, QO_CH_AVAIL_DEFAULT_LINK);
    b->defaultIn.change = QoUiChAvailDefaultInChanged;
    b->defaultOut.change = QoUiChAvailDefaultOutChanged;
  }
  CellRows(b);
  // Has to follow CellRows, because it reads the selected rows to set the type choice and the
  // Details button.
  QoUiChAvailCellsChanged(b);
  return qouipage::Record(b);
}

QoWord InitLink(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Init(path, data, arg, QO_UI_CH_AVAIL_LINKS, err);
}
QoWord InitResource(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Init(path, data, arg, QO_UI_CH_AVAIL_RESOURCES, err);
}

QoWord Verify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  auto* b = qouipage::Block<B>(arg);
  if (!path || !ch || !b) return 0;
  // The lengths are compared first, which keeps the loop's index inside the snapshot. Order
  // matters too: members A, B that have become B, A count as altered.
  bool same = static_cast<size_t>(QoChMemberCount(ch)) == b->snapshot.size();
  for (int32_t i = 1; same && i <= QoChMemberCount(ch); ++i)
    same = QoChMemberAt(ch, i)->data == b->snapshot[static_cast<size_t>(i - 1)];
  if (same) return 0;
  b->message.kind = 2;
  b->message.lines = {"Unable to apply the constraints.  The",
                      b->className + " definition has been altered."};
  // The message is part of the block, so the caller gets a pointer that is valid as long as the
  // block; 0 means that Apply may go on.
  return reinterpret_cast<QoWord>(&b->message);
}

QoWord Apply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  auto* b = qouipage::Block<B>(arg);
  if (!path || !ch || !b) return err = QO_CH_ERR_NULL, 0;
  // The old matrix and cost results go even if the edited copy does not fit, in which case no new
  // matrix is put in.
  QoChFreeMatrix(ch);
  QoChFreeCostResults(ch);
  const int32_t n = QoChMemberCount(ch);
  // a copy made for another member list does not fit this one (the verify refuses it)
  if (Cells(b) && Size(b) == n && n > 0) {
    // Copied rather than handed over, since the blocks go on using their shared matrix. If the
    // copy fails the size becomes 0, keeping size and rows in step.
    ch->matrix = QoChAvailMatrixCopy(Cells(b), n, err);
    ch->matrixSize = ch->matrix ? n : 0;
  }
  QoErr e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  return QoUiUpdRefNotify(QO_REF_DATA);
}

// Frees the type data of a cell and its computed list, and gives it the type with new data.
void Retype(QoTChAvailCell& c, const QoTChAvailType* t, QoErr& err) {
  QoErr e = 0;
  if (c.intervals) QoUtListDelete(c.intervals, e);
  c.intervals = nullptr;
  // The data must be freed through the old type, so this comes before c.type is replaced. The
  // default link rules of the cell are left as they are.
  if (c.data && c.type && c.type->free) c.type->free(c.data, e);
  c.data = nullptr;
  c.type = t;
  if (t && t->create) c.data = t->create(0, err);
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> QoUiChAvailSelected(const QoTUiChAvail* b) {
  std::vector<std::pair<int32_t, int32_t>> out;
  if (!b) return out;
  const int32_t n = Size(b);
  const int32_t f = FromNode(b);
  for (const QoTUiListItem& r : b->cells.rows) {
    if (!r.selected) continue;
    // Reads the node from the row, not from its position. On the link page a selected node 2 with
    // from node 0 gives (0, 2); on the resource page it gives (2, 2).
    const auto j = static_cast<int32_t>(r.user);
    if (j < 0 || j >= n) continue;
    if (b->page == QO_UI_CH_AVAIL_LINKS) {
      if (f >= 0 && f < n && f != j) out.emplace_back(f, j);
    } else {
      out.emplace_back(j, j);
    }
  }
  return out;
}

void QoUiChAvailReciprocate(QoTChAvailCell** m, int32_t i, int32_t j, QoErr& err) {
  err = 0;
  // A cell on the diagonal is a member's own rule and has no reverse.
  if (!m || i == j) return;
  QoChAvailCellCopy(&m[i][j], &m[j][i], err);
  QoTChAvailCell& r = m[j][i];
  // the reverse link's from object is the other end: its settings come from the other half
  if (r.type && r.data && std::strcmp(NameOf(r.type), "Lat Bounds") == 0) {
    QoErr e = 0;
    QoTVeLatBounds* swapped =
        QoVeLatBoundsCopy(static_cast<const QoTVeLatBounds*>(m[i][j].data), 1, err);
    // If the swapped copy cannot be made, the reverse cell keeps the plain copy made above, so it
    // still owns valid data.
    if (!swapped) return;
    if (r.type->free) r.type->free(r.data, e);
    r.data = swapped;
  }
}

int32_t QoUiChAvailUseRules(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  const bool on = b->useRules.value != 0;
  // The useRules check itself is not in this list, so the rules can be turned on again.
  for (QoTUiWidgetState* s :
       {&b->from.state, &b->cells.state, &b->type.state, &b->reciprocal.state})
    Enable(*s, on);
  // Turning the rules off disables Details outright; turning them on leaves it to the selection,
  // as not every type has a details panel.
  if (!on)
    Enable(b->details.state, false);
  else
    QoUiChAvailCellsChanged(b);
  return 0;
}

int32_t QoUiChAvailFromChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  CellRows(b);
  return QoUiChAvailCellsChanged(b);
}

int32_t QoUiChAvailCellsChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  QoTChAvailCell** m = Cells(b);
  const auto sel = QoUiChAvailSelected(b);
  const QoTChAvailType* t = nullptr;
  bool differ = false;
  // Comparing each cell with the first is enough to find a mixed selection. Types are compared by
  // pointer, so cells agree when they refer to the same registry entry.
  for (size_t k = 0; m && k < sel.size(); ++k) {
    const QoTChAvailType* c = m[sel[k].first][sel[k].second].type;
    if (k == 0)
      t = c;
    else if (c != t)
      differ = true;
  }
  ShowType(b, b->type, t, differ);
  bool details = false;
  if (t && !differ && !sel.empty() && (b->page != QO_UI_CH_AVAIL_LINKS || b->useRules.value)) {
    // The type's name leads to its panel: "Lat Bounds" gives the panel "Lat BoundsDetails", and
    // Details is enabled when a handler called "UiInitLat BoundsDetails" exists for the object. A
    // new type therefore needs a handler named after it to get a details panel.
    const std::string panel = std::string(NameOf(t)) + "Details";
    QoErr e = 0;
    details = QoUtHasHandler(b->path.c_str(), QO_LOCAL, ("UiInit" + panel).c_str(), e) == 1;
    b->details.page = details ? panel : "";
  }
  Enable(b->details.state, details);
  if (b->page == QO_UI_CH_AVAIL_RESOURCES && m && !sel.empty()) {
    // With several resources selected the defaults shown are those of the first, without a "Not
    // Equal" mark, though a new choice is written to all of them.
    const QoTChAvailCell& d = m[sel.front().first][sel.front().first];
    ShowType(b, b->defaultIn, d.defaultIn, false);
    ShowType(b, b->defaultOut, d.defaultOut, false);
  }
  Enable(b->defaultIn.state, !sel.empty());
  Enable(b->defaultOut.state, !sel.empty());
  return 0;
}

int32_t QoUiChAvailTypeChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  QoTChAvailCell** m = Cells(b);
  const QoTChAvailType* t = Chosen(b, b->type);
  if (!m || !t) return 0;  // "Not Equal" changes nothing
  for (const auto& [i, j] : QoUiChAvailSelected(b)) {
    QoTChAvailCell& c = m[i][j];
    // Cells that already have the type are left alone, so choosing it again does not throw away
    // their details settings.
    if (c.type != t) {
      QoErr e = 0;
      Retype(c, t, e);
    }
    // Done even when the type was unchanged, so the reverse link also takes over the present
    // settings of this one. Pairs from the link page are never on the diagonal.
    if (b->page == QO_UI_CH_AVAIL_LINKS && b->reciprocal.value) {
      QoErr e = 0;
      QoUiChAvailReciprocate(m, i, j, e);
    }
  }
  // The text is changed in place instead of through CellRows, which would reset the selection to
  // the first row.
  for (QoTUiListItem& r : b->cells.rows)
    if (r.selected && r.columns.size() > 1) r.columns[1] = NameOf(t);
  b->cells.rebuild = 1;
  b->cells.state.refresh = 1;
  // Needed after the edit to drop a "Not Equal" item and to set Details for the new type.
  return QoUiChAvailCellsChanged(b);
}

namespace {
int32_t SetDefault(B* b, bool incoming) {
  if (!b || b->page != QO_UI_CH_AVAIL_RESOURCES) return 0;
  QoTChAvailCell** m = Cells(b);
  const QoTChAvailType* t = Chosen(b, incoming ? b->defaultIn : b->defaultOut);
  if (!m || !t) return 0;
  // On the resource page both indexes are equal, so the defaults are kept in the member's diagonal
  // cell. Just the type pointer is stored; no rule data is made and existing link cells do not
  // change.
  for (const auto& [i, j] : QoUiChAvailSelected(b))
    (incoming ? m[i][j].defaultIn : m[i][j].defaultOut) = t;
  return 0;
}
}  // namespace

int32_t QoUiChAvailDefaultInChanged(void* block) {
  return SetDefault(static_cast<B*>(block), true);
}
int32_t QoUiChAvailDefaultOutChanged(void* block) {
  return SetDefault(static_cast<B*>(block), false);
}

const std::vector<QoTMethod>& QoUiChAvailRows() {
  using ConstraintsLinkAvailabilityRows = qouipage::PageRows<"ConstraintsLink Availability">;
  using ConstraintsResourceAvailabilityRows =
      qouipage::PageRows<"ConstraintsResource Availability">;
  // Both pages use the same Apply, Verify and Free, since they share one block type and one
  // matrix; layout and Init differ.
  static const std::vector<QoTMethod> rows = {
      ConstraintsLinkAvailabilityRows::Layout<LinkLayout>(),
      ConstraintsResourceAvailabilityRows::Layout<ResourceLayout>(),
      ConstraintsLinkAvailabilityRows::Init(InitLink),
      ConstraintsResourceAvailabilityRows::Init(InitResource),
      ConstraintsLinkAvailabilityRows::Apply(Apply),
      ConstraintsResourceAvailabilityRows::Apply(Apply),
      ConstraintsLinkAvailabilityRows::Free<B>(),
      ConstraintsResourceAvailabilityRows::Free<B>(),
      ConstraintsLinkAvailabilityRows::Verify(Verify),
      ConstraintsResourceAvailabilityRows::Verify(Verify),
  };
  return rows;
}
