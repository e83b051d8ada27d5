/*
 * Lets the user build a graph style by moving data elements from a provider tree onto an x, a y
 * and a y2 axis, and backs both the graph and the strip chart content pages. Init makes a working
 * copy of the style, and the callbacks edit that copy together with the lists that mirror it. The
 * graph type steers the rest: it decides which tree nodes show, which buttons open and whether y
 * rows stand for pairs of elements. Verify checks the axes against the type, Apply copies the
 * result into the style, and Free releases the copy.
 */
#include "pages/reports/QoUiRpGDef.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpReport.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr const char* kSource = "QoUiRpGDef";
// kReportsOnly and kMarkOff share a value but are tested on different fields: the first on a
// provider's flags, the second on the last member of a described element.
constexpr uint32_t kOneService = 0x200, kReportsOnly = 0x10, kMarkOff = 0x10;
// The Polar and Polar90 bits of kTypes taken together, so that both can be stripped from a mask in
// one step.
constexpr uint32_t kPolarBits = 8 | 16;
constexpr const char kGraphHelp[] = "Graph_Type_Options";
constexpr const char kStripHelp[] = "Strip_Chart_Properties";

using qouipage::At;

struct TypeItem {
  const char* text;
  int32_t value;
  uint32_t bit;
};
// InitH turns a stored style type into an index with st - 1, so the rows must stay in the numeric
// order of the QO_UI_GRAPH values. The bits are matched against the node masks that SetMasks
// computes.
constexpr TypeItem kTypes[] = {{"Time XY", QO_UI_GRAPH_TIMEXY, 1},
                               {"XY", QO_UI_GRAPH_XY, 2},
                               {"Interval", QO_UI_GRAPH_INTERVAL, 4},
                               {"Polar", QO_UI_GRAPH_POLAR, 8},
                               {"Polar90", QO_UI_GRAPH_POLAR90, 16}};
constexpr const char* kSelectType = "Select Type";

// One scope serves every opening of the units dialog and outlives the page; QoUiRpGDefResetForTest
// is what drops it.
std::unique_ptr<QoTUiRptUnitScope>& GraphScope() {
  static std::unique_ptr<QoTUiRptUnitScope> scope;
  return scope;
}
QoTUiRptUnitScope* Scope() {
  auto& s = GraphScope();
  if (!s) {
    QoErr e = 0;
    s = std::make_unique<QoTUiRptUnitScope>();
    // QoUtListNoFree keeps the lists from owning their entries: the elements belong to the lines
    // of the working copy.
    s->elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    s->dimensions = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    s->fromStylePage = 1;
  }
  return s.get();
}

std::string Text(const char* t) { return t ? t : ""; }

void Enable(QoTUiWidgetState& s, bool on) {
  // A refresh is requested on a real change of state, and one requested earlier is left standing.
  if (s.disabled != (on ? 0 : 1)) s.refresh = 1;
  s.disabled = on ? 0 : 1;
}

bool IsPolar(int32_t t) { return t == QO_UI_GRAPH_POLAR || t == QO_UI_GRAPH_POLAR90; }
bool HasLog(int32_t t) { return t == QO_UI_GRAPH_TIMEXY || t == QO_UI_GRAPH_XY; }
// Gives 0 for "Select Type". ShowNodes reads that as no filter, while Collect then accepts
// nothing.
uint32_t BitOf(int32_t t) {
  for (const TypeItem& i : kTypes)
    if (i.value == t) return i.bit;
  return 0;
}

// ---- the working copy's places
QoTRptSection* Sec(QoTRptStyle* w, int32_t s) {
  // Sections and lines are numbered from 1 throughout this page, while QoUiRpAt counts from 0.
  return QoUiRpAt<QoTRptSection>(w ? w->Sections : nullptr, s - 1);
}
QoTRptLine* Line(QoTRptStyle* w, int32_t s, int32_t l) {
  QoTRptSection* sec = Sec(w, s);
  return sec ? QoUiRpAt<QoTRptLine>(sec->Lines, l - 1) : nullptr;
}
// The line of an axis: 0 x, 1 y, 2 y2.
QoTRptLine* AxisLine(QoTUiRpGDef* b, int32_t axis) {
  return axis == 0 ? Line(b->work, 1, 1) : axis == 1 ? Line(b->work, 1, 2) : Line(b->work, 2, 2);
}
QoTRptSection* AxisSection(QoTUiRpGDef* b, int32_t axis) { return Sec(b->work, axis == 2 ? 2 : 1); }
QoTUiList& AxisList(QoTUiRpGDef* b, int32_t axis) {
  return axis == 0 ? b->xList : axis == 1 ? b->yList : b->y2List;
}
QoTUiButton& AxisRemove(QoTUiRpGDef* b, int32_t axis) {
  return axis == 0 ? b->xRemove : axis == 1 ? b->yRemove : b->y2Remove;
}

void EnsureParts(QoTRptStyle* w) {
  QoErr e = 0;
  if (!w->Sections) w->Sections = QoRptSectionListNew(e);
  while (w->Sections && w->Sections->count < 2) {
    QoTRptSection* s = QoRptSectionNew(e);
    if (!s) return;
    QoUiRpSetText(s->Name, "Section " + std::to_string(w->Sections->count + 1));
    QoUtListAddEntry(s, w->Sections, e);
  }
  for (int32_t si = 1; si <= 2; ++si) {
    QoTRptSection* s = Sec(w, si);
    if (!s) return;
    if (!s->Lines) s->Lines = QoRptLineListNew(e);
    while (s->Lines && s->Lines->count < 2) {
      QoTRptLine* l = QoRptLineNew(e);
      if (!l) return;
      QoUiRpSetText(l->Name, "Line " + std::to_string(s->Lines->count + 1));
      QoUtListAddEntry(l, s->Lines, e);
    }
  }
}

// Reads the type from the choice on the page, not from the working copy, whose StyleType keeps its
// old value while "Select Type" is chosen.
int32_t Type(const QoTUiRpGDef* b) {
  const int32_t i = b->type.selected;
  return i >= 0 && i < static_cast<int32_t>(b->type.items.size())
             ? b->type.items[static_cast<size_t>(i)].value
             : QO_UI_GRAPH_SELECT;
}

// An axis row's text: the element's name, on Interval y axes the pair's first name cut at its
// last "-".
std::string RowText(const QoTRptElement* el, bool pair) {
  // For a pair, "A-B-Start" becomes "A-B"; a name without a dash is shown whole.
  std::string n = Text(el->Name);
  if (pair) {
    const size_t dash = n.rfind('-');
    if (dash != std::string::npos) n.resize(dash);
  }
  return n;
}

// On an Interval graph a y or y2 row stands for two neighbouring elements, start and stop. Code
// that turns rows into element indices must ask this first.
bool Paired(const QoTUiRpGDef* b, int32_t axis) {
  return axis != 0 && Type(b) == QO_UI_GRAPH_INTERVAL;
}

// Rebuilds the rows from the working copy, so it has to follow each change to a line's elements.
// With six elements on a paired axis the rows come from elements 0, 2 and 4. The selected argument
// counts from 1; 0 or a number past the end leaves no row selected.
void FillList(QoTUiRpGDef* b, int32_t axis, int32_t selected) {
  QoTUiList& list = AxisList(b, axis);
  list.rows.clear();
  list.current = 0;
  list.rebuild = 1;
  list.state.refresh = 1;
  QoTRptLine* ln = AxisLine(b, axis);
  const bool pair = Paired(b, axis);
  const int32_t n = QoUiRpCount(ln ? ln->Elements : nullptr);
  for (int32_t k = 0; k < n; k += pair ? 2 : 1) {
    QoTUiListItem it;
    it.columns.push_back(RowText(QoUiRpAt<QoTRptElement>(ln->Elements, k), pair));
    list.rows.push_back(std::move(it));
    if (axis == 0) break;  // one independent variable
  }
  if (selected >= 1 && selected <= static_cast<int32_t>(list.rows.size())) {
    list.rows[static_cast<size_t>(selected - 1)].selected = 1;
    list.current = selected;
  }
}

int32_t SelectedRow(const QoTUiList& l) {
  // Goes by the flags on the rows, not by list.current, and counts from 1 so that 0 can mean none.
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (l.rows[i].selected) return static_cast<int32_t>(i) + 1;
  return 0;
}

// The first element a row of an axis stands for.
QoTRptElement* RowElement(QoTUiRpGDef* b, int32_t axis, int32_t row) {
  QoTRptLine* ln = AxisLine(b, axis);
  if (!ln || row < 1) return nullptr;
  // On a paired axis row 3 gives index 4, the start element of the third pair; elsewhere it gives
  // index 2.
  const int32_t k = Paired(b, axis) ? 2 * (row - 1) : row - 1;
  return QoUiRpAt<QoTRptElement>(ln->Elements, k);
}

// The axis with a selected row, y first, then x, then y2; -1 none.
int32_t SelectedAxis(const QoTUiRpGDef* b) {
  // ListStates clears the other two lists when one is selected, so the order matters just when
  // several lists hold a selection.
  if (SelectedRow(b->yList)) return 1;
  if (SelectedRow(b->xList)) return 0;
  if (SelectedRow(b->y2List)) return 2;
  return -1;
}

int32_t Count(QoTUiRpGDef* b, int32_t axis) {
  QoTRptLine* l = AxisLine(b, axis);
  return QoUiRpCount(l ? l->Elements : nullptr);
}

// A section left without elements takes elements of any class and provider again.
void ClassIfEmpty(QoTUiRpGDef* b, int32_t axis) {
  QoTRptSection* s = AxisSection(b, axis);
  if (!s) return;
  // Section 1 is shared by x and y, so removing x keeps its class as long as y still has elements.
  // Emptying y releases the section even if x remains.
  const int32_t n =
      axis == 2
          ? Count(b, 2) + QoUiRpCount(Line(b->work, 2, 1) ? Line(b->work, 2, 1)->Elements : nullptr)
          : Count(b, 0) + Count(b, 1);
  // the y axes follow their own line: section 2's x copy is rewritten at apply
  if (n == 0 || (axis != 0 && Count(b, axis) == 0)) {
    // Clearing the mask also lifts the one-service restriction that OtherService reads from it.
    s->PropMask = 0;
    QoUiRpSetText(s->ClassName, "", true);
  }
}

// Unlike Remove, this drops the axis title too. The pointer is set to null before ClassIfEmpty
// counts the elements, and Append makes a new list when something is added later.
void ClearAxis(QoTUiRpGDef* b, int32_t axis) {
  QoErr e = 0;
  if (QoTRptLine* ln = AxisLine(b, axis)) {
    QoUtListDelete(ln->Elements, e);
    ln->Elements = nullptr;
    QoUiRpSetText(ln->Title, "", true);
  }
  ClassIfEmpty(b, axis);
  FillList(b, axis, 0);
}

// ---- the tree's masks
uint32_t ProviderMask(uint32_t flags) {
  // A time-sampled provider gets 1 | 2 | 24 = 27, a time-independent one 26, and one with
  // intervals alone 4. The polar bits are provisional here: ElementMask and SetMasks take them
  // away where no angle is found.
  uint32_t m = 0;
  if (flags & QO_RP_TIME_SAMPLED) m |= 1;
  if (flags & (QO_RP_TIME_INDEPENDENT | QO_RP_TIME_SAMPLED)) m |= 2 | kPolarBits;
  if (flags & QO_RP_INTERVALS) m |= 4;
  return m;
}
bool AngleLike(int32_t unitType) { return unitType == 3 || unitType == 19 || unitType == 20; }

// The mask of one of a provider's elements.
uint32_t ElementMask(const QoTUiRpTree& t, int32_t provider, int32_t element) {
  const QoTRpDataElem* d = QoUiRpTreeElem(t, provider, element);
  // A mask of 0 fits no graph type, so a marked element is neither shown in the tree nor collected
  // with its parent.
  if (!d || (d->last & kMarkOff)) return 0;
  const uint32_t m = ProviderMask(t.providers[static_cast<size_t>(provider)].provider.flags);
  // Under a sampled provider an angle keeps 27, while another element drops to 27 & ~24 = 3, that
  // is Time XY and XY.
  return AngleLike(d->unitType) ? m : m & ~kPolarBits;
}

// Nodes of kind 2 are elements and get their own mask. Other nodes get their provider's mask, with
// the polar bits kept if at least one of its elements has them, so that a branch without angles
// disappears for polar types. The masks do not depend on the chosen type, so InitH computes them
// once.
void SetMasks(QoTUiRpTree& t) {
  for (QoTUiRpTreeNode& n : t.nodes) {
    if (n.kind == 2) {
      n.mask = ElementMask(t, n.provider, n.element);
      continue;
    }
    uint32_t m = ProviderMask(t.providers[static_cast<size_t>(n.provider)].provider.flags);
    const QoTRpDataResult* a = t.providers[static_cast<size_t>(n.provider)].described;
    bool angle = false;
    for (int32_t k = 0; k < QoUiRpCount(a->list) && !angle; ++k)
      angle = (ElementMask(t, n.provider, k) & kPolarBits) != 0;
    if (!angle) m &= ~kPolarBits;
    n.mask = m;
  }
}

void ShowNodes(QoTUiRpGDef* b, int32_t type) {
  // Without a type the bit is 0, and the nodes that fit at least one type are shown. Selections
  // are dropped because a node may be hidden by the change.
  const uint32_t bit = BitOf(type);
  for (QoTUiRpTreeNode& n : b->tree.nodes) {
    n.shown = bit ? (n.mask & bit) != 0 : n.mask != 0;
    n.selected = 0;
  }
  QoUiRpTreeRows(b->tree);
}

// The selected tree nodes.
std::vector<const QoTUiRpTreeNode*> SelectedNodes(const QoTUiRpGDef* b) {
  // Returns pointers into the node vector, in tree order, so they must not be kept across a
  // rebuild of the tree.
  std::vector<const QoTUiRpTreeNode*> out;
  for (const QoTUiRpTreeNode& n : b->tree.nodes)
    if (n.selected && n.shown) out.push_back(&n);
  return out;
}

std::string ClassOfProvider(const QoTUiRpGDef* b, int32_t provider) {
  return QoUiRpClassOf(b->tree.providers[static_cast<size_t>(provider)].objectPath.c_str());
}

// ---- the button states
bool XAddAllowed(const QoTUiRpGDef* b) {
  // Time XY gets its x from AddTimeX and Interval takes none, so x can be added by hand just for
  // XY and the polar types, and one element at most.
  const int32_t t = Type(b);
  if (t != QO_UI_GRAPH_XY && !IsPolar(t)) return false;
  // The cast is there because AxisLine takes a non-const block; the line is merely read.
  QoTRptLine* x = AxisLine(const_cast<QoTUiRpGDef*>(b), 0);
  if (QoUiRpCount(x ? x->Elements : nullptr) > 0) return false;
  const auto sel = SelectedNodes(b);
  return !sel.empty() && sel.front()->kind == 2;
}

// Whether the axis's section may take elements of the node's provider.
bool AxisTakes(QoTUiRpGDef* b, int32_t axis, const QoTUiRpTreeNode& n) {
  const QoTUiRpTreeProvider& p = b->tree.providers[static_cast<size_t>(n.provider)];
  QoTRptSection* s = AxisSection(b, axis);
  if (!s) return false;
  // A provider without a class name fits every section, and a section without a class accepts
  // every provider.
  return p.className.empty() || !s->ClassName || ClassOfProvider(b, n.provider) == s->ClassName;
}
// Whether a one-service section holds another service than the node's.
bool OtherService(QoTUiRpGDef* b, int32_t axis, const QoTUiRpTreeNode& n) {
  QoTRptSection* s = AxisSection(b, axis);
  QoTRptLine* ln = AxisLine(b, axis);
  // PropMask was copied from a provider's flags when elements were added, so the bit says that
  // provider allows one service per section. An empty line has no service to clash with.
  if (!s || !(s->PropMask & kOneService) || QoUiRpCount(ln ? ln->Elements : nullptr) == 0)
    return false;
  const QoTRptElement* first = QoUiRpAt<QoTRptElement>(ln->Elements, 0);
  // A first element that names no service counts as a different one.
  return !first->Service ||
         b->tree.providers[static_cast<size_t>(n.provider)].service != first->Service;
}

void TreeStates(QoTUiRpGDef* b) {
  const auto sel = SelectedNodes(b);
  const int32_t t = Type(b);
  bool y = false, y2 = false;
  if (!sel.empty() && t != QO_UI_GRAPH_SELECT) {
    // The first selected node decides for the whole selection. AddY later checks the classes of
    // everything that was picked.
    const QoTUiRpTreeNode& n = *sel.front();
    y = AxisTakes(b, 1, n);
    y2 = !IsPolar(t) && AxisTakes(b, 2, n);
    // A service clash on either y axis closes both Add buttons, not just the one for that axis.
    if (OtherService(b, 1, n) || OtherService(b, 2, n)) y = y2 = false;
  }
  Enable(b->yAdd.state, y);
  Enable(b->y2Add.state, y2);
  // a double click adds to y as the button would
  b->providerTree.doubleClick = y ? QoUiRpGDefYAdd : nullptr;
  Enable(b->xAdd.state, XAddAllowed(b));
}

// The axis argument is the list the user just used. Clearing the rows of the other two keeps the
// selection on one axis, which Units and Options rely on to find their element.
void ListStates(QoTUiRpGDef* b, int32_t axis) {
  const int32_t t = Type(b);
  for (int32_t a = 0; a < 3; ++a) {
    if (a != axis) {
      QoTUiList& l = AxisList(b, a);
      for (QoTUiListItem& r : l.rows) r.selected = 0;
      l.current = 0;
      l.state.refresh = 1;
    }
    // The x of a Time XY graph is set by the page itself and cannot be removed; Remove repeats
    // that test.
    const bool on = a == axis && SelectedRow(AxisList(b, a)) > 0 &&
                    !(a == 0 && t == QO_UI_GRAPH_TIMEXY) && !(a == 2 && IsPolar(t));
    Enable(AxisRemove(b, a).state, on);
  }
  const bool any = axis >= 0 && SelectedRow(AxisList(b, axis)) > 0;
  // Interval pairs on y and y2 have no units dialog, and the x element has no drawing options.
  Enable(b->unitsButton.state, any && !(axis != 0 && t == QO_UI_GRAPH_INTERVAL));
  Enable(b->optionsButton.state, any && axis != 0);
}

void Labels(QoTUiRpGDef* b, int32_t t) {
  // On a polar plot the x line carries the radius and the y line the angle.
  b->xLabel.text = IsPolar(t) ? "r" : "x";
  b->yLabel.text = IsPolar(t) ? "Theta" : "y";
  b->y2Label.text = "y2";
  b->xLabel.state.refresh = b->yLabel.state.refresh = b->y2Label.state.refresh = 1;
}

// The y2 axis has no place on a polar plot: its controls are closed there.
void Y2Controls(QoTUiRpGDef* b, bool on) {
  for (QoTUiWidgetState* s : {&b->y2Label.state, &b->y2Title.state, &b->y2List.state,
                              &b->y2Remove.state, &b->y2Add.state, &b->y2Log.state})
    Enable(*s, on);
}

void LogChecks(QoTUiRpGDef* b, int32_t t) {
  // "Select Type" keeps the checks open and their values intact. Types without a log scale have
  // the values cleared as well, so that ApplyH cannot store a log flag left from an earlier type.
  const bool on = HasLog(t) || t == QO_UI_GRAPH_SELECT;
  Enable(b->yLog.state, on);
  Enable(b->y2Log.state, on && !IsPolar(t));
  if (!on) {
    b->yLog.value = b->y2Log.value = 0;
    b->yLog.state.refresh = b->y2Log.state.refresh = 1;
  }
}

// ---- adding
std::vector<QoTRptElement*> Collect(QoTUiRpGDef* b, std::vector<int32_t>& providers) {
  // Fills providers in step with the result, so providers[i] is the source of out[i]; an element
  // that could not be made is left out of both. The caller owns the elements until it hands them
  // to Append or FreeAll.
  std::vector<QoTRptElement*> out;
  const uint32_t bit = BitOf(Type(b));
  for (const QoTUiRpPicked& p : QoUiRpTreePicked(b->tree)) {
    // what the type cannot draw is not offered, nor taken with a parent node
    if (!(ElementMask(b->tree, p.provider, p.element) & bit)) continue;
    if (QoTRptElement* el = QoUiRpTreeNewElement(b->tree, p.provider, p.group, p.element)) {
      out.push_back(el);
      providers.push_back(p.provider);
    }
  }
  return out;
}

// For elements that were made but not put on a line; once appended they go with the line's list.
void FreeAll(std::vector<QoTRptElement*>& els) {
  QoErr e = 0;
  for (QoTRptElement* el : els) QoRptElementFree(el, e);
  els.clear();
}

void Append(QoTRptLine* ln, QoTRptElement* el) {
  QoErr e = 0;
  // The list is made on first use, since ClearAxis and Remove leave a null pointer on an emptied
  // line.
  if (!ln->Elements) ln->Elements = QoRptElementListNew(e);
  if (ln->Elements) QoUtListAddEntry(el, ln->Elements, e);
}

void AddX(QoTUiRpGDef* b) {
  QoTRptLine* ln = AxisLine(b, 0);
  const auto sel = SelectedNodes(b);
  if (!ln || sel.empty()) return;
  // The Add button looks at the first selected node, so a selection of several can get this far
  // and is answered with a message.
  if (sel.size() > 1) {
    QoUiWndInfo({"There can only be one", "independent variable!"});
    return;
  }
  const QoTUiRpTreeNode& n = *sel.front();
  if (n.kind != 2 || QoUiRpCount(ln->Elements) > 0) return;
  QoTRptElement* el = QoUiRpTreeNewElement(b->tree, n.provider, n.group, n.element);
  if (!el) return;
  el->IsIndepVar = 1;
  Append(ln, el);
  QoTRptSection* s = Sec(b->work, 1);
  const QoTUiRpTreeProvider& p = b->tree.providers[static_cast<size_t>(n.provider)];
  // x and y share section 1. Once y has elements, their provider has set the mask, and x must not
  // overwrite it.
  if (s && QoUiRpCount(Line(b->work, 1, 2) ? Line(b->work, 1, 2)->Elements : nullptr) == 0) {
    s->PropMask = p.provider.flags & ~kReportsOnly;
    if (!s->ClassName) QoUiRpSetText(s->ClassName, ClassOfProvider(b, n.provider), true);
  }
  b->xTitle.text = Text(el->Title);
  b->xTitle.state.refresh = 1;
  // The new row is selected at once, so that the ListStates call after it can open Remove and
  // Units for it.
  FillList(b, 0, 1);
  ListStates(b, 0);
  TreeStates(b);
}

void AddY(QoTUiRpGDef* b, int32_t axis) {
  // Brings the node flags up to date with the tree widget before Collect reads them.
  QoUiRpTreeReadSelection(b->tree);
  QoTRptLine* ln = AxisLine(b, axis);
  QoTRptSection* sec = AxisSection(b, axis);
  if (!ln || !sec) return;
  QoUiRpSetBusy(b->path.c_str(), true);
  std::vector<int32_t> providers;
  std::vector<QoTRptElement*> els = Collect(b, providers);
  std::vector<std::string> classes;
  for (int32_t p : providers) {
    // The classes are kept in the order first seen, so classes.front() belongs to the same
    // provider as providers.front().
    const std::string c = ClassOfProvider(b, p);
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) classes.push_back(c);
  }
  if (classes.size() > 1) {
    QoUiWndInfo({"There can only be data", "from one class per axis."});
    // Nothing was appended yet, so a refused pick leaves the axis as it was.
    FreeAll(els);
  } else if (!els.empty()) {
    const QoTUiRpTreeProvider& first = b->tree.providers[static_cast<size_t>(providers.front())];
    sec->PropMask = first.provider.flags & ~kReportsOnly;
    if (!sec->ClassName) QoUiRpSetText(sec->ClassName, classes.front(), true);
    const bool interval = Type(b) == QO_UI_GRAPH_INTERVAL;
    if (interval) {
      // start and stop of one kind of interval go together; an odd one out has no partner
      if (els.size() % 2) {
        QoErr e = 0;
        QoRptElementFree(els.back(), e);
        els.pop_back();
      }
      // Elements i and i + 1 form one row. With five picked, the last was freed above and two
      // pairs remain. Just the first of a pair gets drawing attributes, and it is also the one
      // RowElement hands to the options page.
      for (size_t i = 0; i + 1 < els.size(); i += 2) {
        QoTRptElement* el = els[i];
        el->NameInTitle = 1;
        el->LineStyle = 2;
        el->LineWidth = 2;
        // One call feeds both fields, so the line and points of an interval match; the other graph
        // types below draw two colours per element.
        el->LineColor = el->PointColor = QoGxNextDefaultColor();
        el->PointStyle = 7;
        el->PointSize = 10;
        const QoTUiRpTreeProvider& p = b->tree.providers[static_cast<size_t>(providers[i])];
        const std::string group = Text(el->Type);
        // The title falls back to the provider's service name when the element carries no group in
        // Type.
        QoUiRpSetText(el->Title, group.empty() ? p.service : group);
      }
    } else {
      for (QoTRptElement* el : els) {
        el->NameInTitle = 1;
        el->LineStyle = 2;
        el->LineWidth = 2;
        el->LineColor = QoGxNextDefaultColor();
        el->PointColor = QoGxNextDefaultColor();
        el->PointStyle = 1;
        el->PointSize = 4;
        el->IsIndepVar = 0;
      }
    }
    for (QoTRptElement* el : els) Append(ln, el);
    // The number of rows is known only after the refill, because pairs share a row, so the last
    // row is selected afterwards.
    FillList(b, axis, 0);
    QoTUiList& list = AxisList(b, axis);
    if (!list.rows.empty()) {
      list.rows.back().selected = 1;
      list.current = static_cast<int32_t>(list.rows.size());
    }
    ListStates(b, axis);
    TreeStates(b);
  }
  QoUiRpSetBusy(b->path.c_str(), false);
}

void Remove(QoTUiRpGDef* b, int32_t axis) {
  const int32_t row = SelectedRow(AxisList(b, axis));
  QoTRptLine* ln = AxisLine(b, axis);
  if (!row || !ln || (axis == 0 && Type(b) == QO_UI_GRAPH_TIMEXY)) return;
  QoErr e = 0;
  // On an Interval y axis row 2 starts at index 2 and takes two elements, so indices 2 and 3 go.
  // For x the whole line is emptied.
  const int32_t first = Paired(b, axis) ? 2 * (row - 1) : row - 1;
  const int32_t n = axis == 0 ? QoUiRpCount(ln->Elements) : Paired(b, axis) ? 2 : 1;
  // The list closes up after each removal, so the same position is removed again instead of moving
  // on.
  for (int32_t i = 0; i < n && first < QoUiRpCount(ln->Elements); ++i)
    QoRptElementFree(QoUtListRemoveNthEntry(first + 1, ln->Elements, e), e);
  if (QoUiRpCount(ln->Elements) == 0) {
    // The line goes back to having no list, and its section may then accept another class. The
    // axis title stays.
    QoUtListDelete(ln->Elements, e);
    ln->Elements = nullptr;
    ClassIfEmpty(b, axis);
  }
  FillList(b, axis, 0);
  // The refilled list has no selected row, so the buttons that act on a row are closed.
  for (int32_t a = 0; a < 3; ++a) Enable(AxisRemove(b, a).state, false);
  Enable(b->unitsButton.state, false);
  Enable(b->optionsButton.state, false);
  TreeStates(b);
}

// The "Time" element of the tree (depth first), as x.
void AddTimeX(QoTUiRpGDef* b) {
  // The Time node becomes the sole selection, so that the TreeStates call that follows judges the
  // Add buttons by it.
  for (QoTUiRpTreeNode& n : b->tree.nodes) n.selected = 0;
  for (QoTUiRpTreeNode& n : b->tree.nodes)
    if (n.kind == 2 && n.shown && n.text == "Time") {
      n.selected = 1;
      QoUiRpTreeRows(b->tree);
      QoTRptLine* ln = AxisLine(b, 0);
      // An x element that is already there is kept.
      if (!ln || QoUiRpCount(ln->Elements) > 0) return;
      QoTRptElement* el = QoUiRpTreeNewElement(b->tree, n.provider, n.group, n.element);
      if (!el) return;
      el->IsIndepVar = 1;
      Append(ln, el);
      b->xTitle.text = Text(el->Title);
      b->xTitle.state.refresh = 1;
      FillList(b, 0, 0);
      return;
    }
}

// Tests the Time XY bit of the mask instead of the shown flag, so the answer does not depend on
// the current filter.
bool HasTimeNode(const QoTUiRpGDef* b) {
  for (const QoTUiRpTreeNode& n : b->tree.nodes)
    if (n.kind == 2 && (n.mask & 1) && n.text == "Time") return true;
  return false;
}

void DropSelectItem(QoTUiRpGDef* b) {
  auto& it = b->type.items;
  // The placeholder is appended after the fixed types, so cutting the list to their number leaves
  // the other indices valid.
  if (it.size() > std::size(kTypes)) it.resize(std::size(kTypes));
  b->type.state.refresh = 1;
}

// Runs on opening and on each change of type. A prevType of -1 means opening: the axes and titles
// loaded from the style are kept. Later changes clear all three axes, because elements chosen for
// one type may not suit the next.
void TypeChange(QoTUiRpGDef* b) {
  const int32_t idx = b->type.selected;
  if (idx == b->prevType) return;
  const int32_t t = Type(b);
  // "Select Type" stands for no type yet: the style keeps the one it has
  if (t != QO_UI_GRAPH_SELECT) b->work->StyleType = t;
  if (t == QO_UI_GRAPH_SELECT) Enable(b->providerTree.state, false);
  if (b->prevType != -1) {
    if (t != QO_UI_GRAPH_SELECT) {
      DropSelectItem(b);
      Enable(b->providerTree.state, true);
    }
    Labels(b, t);
    for (int32_t a = 0; a < 3; ++a) ClearAxis(b, a);
    // An Interval graph takes no x element, so its x axis is given a fixed title.
    b->xTitle.text = t == QO_UI_GRAPH_INTERVAL ? "Time" : "";
    b->yTitle.text.clear();
    b->y2Title.text.clear();
    b->xTitle.state.refresh = b->yTitle.state.refresh = b->y2Title.state.refresh = 1;
    for (QoTUiButton* x : {&b->xAdd, &b->xRemove, &b->yAdd, &b->yRemove, &b->y2Add, &b->y2Remove})
      Enable(x->state, false);
    Y2Controls(b, !IsPolar(t));
  }
  // Has to follow Y2Controls, which opens the y2 log check for every non-polar type; for Interval
  // it is closed again here.
  LogChecks(b, t);
  // Has to come before AddTimeX, which looks for the Time node among the shown ones.
  ShowNodes(b, t);
  if (b->prevType != -1) {
    if (t == QO_UI_GRAPH_TIMEXY) {
      AddTimeX(b);
    } else {
      Enable(b->unitsButton.state, false);
      Enable(b->optionsButton.state, false);
    }
  }
  b->prevType = b->type.selected;
  // On opening, the block that handles y2 was skipped, so a stored polar style has its y2 controls
  // closed here.
  if (IsPolar(t)) Y2Controls(b, false);
  TreeStates(b);
  if (t == QO_UI_GRAPH_SELECT) Enable(b->xAdd.state, false);
}

QoTUiRpGDef* BlockOf(QoWord arg) { return qouipage::Block<QoTUiRpGDef>(arg); }

// ---- the page's messages
QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err, int32_t strip) {
  // Builds the page's block in dependent steps: working copy, tree and masks, type, axes, buttons,
  // then TypeChange to set the states. A missing path or style is reported as an error and no
  // block is made.
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRpGDef;
  QoErr e = 0;
  b->path = path;
  b->object = QoUtGetInstData(path, e);
  b->style = style;
  // Edits go to this copy, so leaving the page without applying leaves the style untouched. If no
  // copy can be made, the page starts from an empty style.
  b->work = QoRptStyleCopy(style, e);
  if (!b->work) b->work = QoRptStyleNew(e);
  b->stripMode = strip;
  if (a && a->selection) b->objects = *a->selection;
  // Without a selection the page works on the one object it was opened for.
  if (b->objects.empty()) b->objects.push_back(path);
  // The axis functions expect two sections of two lines, which a new or older style may lack.
  EnsureParts(b->work);
  // the tree
  b->tree.list = &b->providerTree;
  b->providerTree.multiple = 1;
  b->providerTree.change = QoUiRpGDefTreeSelected;
  // provider nodes name their class once the objects are of several classes
  std::vector<std::string> classes;
  for (const std::string& o : b->objects)
    if (const std::string c = QoUiRpClassOf(o.c_str());
        std::find(classes.begin(), classes.end(), c) == classes.end())
      classes.push_back(c);
  QoUiRpTreeBuild(b->tree, b->objects, classes.size() > 1,
                  [](const QoTRpDataProvider& p) { return !(p.flags & kReportsOnly); });
  // Must precede TypeChange, whose ShowNodes call filters by these masks.
  SetMasks(b->tree);
  // the type
  for (const TypeItem& i : kTypes) b->type.items.push_back({i.text, i.value, 0});
  b->type.change = QoUiRpGDefType;
  const int32_t st = b->work->StyleType;
  const bool known = st >= QO_UI_GRAPH_TIMEXY && st <= QO_UI_GRAPH_POLAR90;
  // A stored type outside the known range gets the extra "Select Type" entry, index 5 after the
  // five fixed ones, and its StyleType stays as it is until a real type is chosen.
  b->type.selected = known ? st - 1 : 0;
  if (!known) {
    b->type.items.push_back({kSelectType, QO_UI_GRAPH_SELECT, 0});
    b->type.selected = static_cast<int32_t>(b->type.items.size()) - 1;
  }
  // A strip chart that already is a Time XY graph keeps that type.
  if (strip && st == QO_UI_GRAPH_TIMEXY) Enable(b->type.state, false);
  // the axes
  b->xTitle.valueKind = b->yTitle.valueKind = b->y2Title.valueKind = QO_UI_EDIT_TEXT;
  b->xTitle.name = "x title";
  b->yTitle.name = "y title";
  b->y2Title.name = "y2 title";
  if (QoTRptLine* l = AxisLine(b, 0)) b->xTitle.text = Text(l->Title);
  if (QoTRptLine* l = AxisLine(b, 1)) b->yTitle.text = Text(l->Title);
  if (QoTRptLine* l = AxisLine(b, 2)) b->y2Title.text = Text(l->Title);
  b->xList.change = QoUiRpGDefXSelected;
  b->yList.change = QoUiRpGDefYSelected;
  b->y2List.change = QoUiRpGDefY2Selected;
  struct Bt {
    QoTUiButton* b;
    const char* label;
    QoTUiChangeFn fn;
  };
  for (const Bt& x :
       {Bt{&b->xRemove, "Remove", QoUiRpGDefXRemove}, Bt{&b->xAdd, "Add", QoUiRpGDefXAdd},
        Bt{&b->yRemove, "Remove", QoUiRpGDefYRemove}, Bt{&b->yAdd, "Add", QoUiRpGDefYAdd},
        Bt{&b->y2Remove, "Remove", QoUiRpGDefY2Remove}, Bt{&b->y2Add, "Add", QoUiRpGDefY2Add}}) {
    x.b->label = x.label;
    x.b->change = x.fn;
    // The buttons start closed; TreeStates and ListStates open them once a selection allows it.
    x.b->state.disabled = 1;
  }
  b->yLog.label = "Log Scale";
  b->y2Log.label = "Log Scale";
  b->yLog.value = b->work->YLog10;
  b->y2Log.value = b->work->Y2Log10;
  b->unitsButton.label = "Units...";
  b->unitsButton.page = "ReportStyleContentUnit";
  b->unitsButton.before = QoUiRpGDefUnits;
  b->unitsButton.after = QoUiRpGDefDialogClosed;
  b->unitsButton.state.disabled = 1;
  b->optionsButton.label = "Options...";
  b->optionsButton.page = "GraphStyleContentOpt";
  b->optionsButton.before = QoUiRpGDefOptions;
  b->optionsButton.after = QoUiRpGDefDialogClosed;
  b->optionsButton.state.disabled = 1;
  const int32_t t = Type(b);
  Labels(b, t);
  for (int32_t ax = 0; ax < 3; ++ax) FillList(b, ax, 0);
  // Needs the type selected and the lists filled, since it takes the present contents as the
  // starting state.
  TypeChange(b);
  // A Time XY style stored without an x element gets the tree's Time element. If the tree offers
  // none, the page falls back to "Select Type".
  if (t == QO_UI_GRAPH_TIMEXY &&
      QoUiRpCount(AxisLine(b, 0) ? AxisLine(b, 0)->Elements : nullptr) == 0) {
    if (HasTimeNode(b)) {
      AddTimeX(b);
      TreeStates(b);
    } else {
      b->type.items.push_back({kSelectType, QO_UI_GRAPH_SELECT, 0});
      b->type.selected = static_cast<int32_t>(b->type.items.size()) - 1;
      // Makes the second call count as an opening too, so the y elements loaded from the style are
      // not cleared.
      b->prevType = -1;
      TypeChange(b);
    }
  }
  return qouipage::Record(b);
}
QoWord InitGraphH(const char* p, QoWord d, QoWord a, QoErr& e) { return InitH(p, d, a, e, 0); }
QoWord InitStripH(const char* p, QoWord d, QoWord a, QoErr& e) { return InitH(p, d, a, e, 1); }

// VerifyH returns the address of this object, so it has to outlive the call; the next failed check
// overwrites it.
QoTUiMsgLines g_verifyMsg;

QoWord VerifyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGDef* b = BlockOf(arg);
  if (!b) return 0;
  const int32_t t = Type(b);
  // y and y2 count together: elements on y2 alone are enough.
  const bool ys = Count(b, 1) + Count(b, 2) > 0;
  std::vector<std::string> why;
  if ((t == QO_UI_GRAPH_TIMEXY || t == QO_UI_GRAPH_INTERVAL) && !ys)
    why = {"There must be at least one", "Y/Y2 element in the style."};
  else if (t == QO_UI_GRAPH_XY && (!Count(b, 0) || !ys))
    why = {"There must be one X element and at", "least one Y/Y2 element in the style."};
  else if (IsPolar(t) && (!Count(b, 0) || !ys))
    why = {"There must be one r element and at", "least one Theta element in the style."};
  // The general save check runs once the axes satisfy the type, so the user sees one reason at a
  // time.
  if (why.empty()) why = QoUiRpStyleSaveCheck(path, b->work, b->stripMode);
  if (why.empty()) return 0;
  g_verifyMsg.kind = 0;
  g_verifyMsg.lines = why;
  return reinterpret_cast<QoWord>(&g_verifyMsg);
}

// Completes the working copy from the fields, then has QoUiRpApplyStyle carry it over. The page
// keeps its own copy and can be applied again.
QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpGDef* b = BlockOf(arg);
  if (!b) return 0;
  QoTRptStyle* w = b->work;
  EnsureParts(w);
  QoErr e = 0;
  if (QoTRptLine* l = AxisLine(b, 0)) QoUiRpSetText(l->Title, b->xTitle.text, true);
  if (QoTRptLine* l = AxisLine(b, 1)) QoUiRpSetText(l->Title, b->yTitle.text, true);
  if (QoTRptLine* l = AxisLine(b, 2)) QoUiRpSetText(l->Title, b->y2Title.text, true);
  // section 2 draws its y2 elements against a copy of the x element
  if (QoTRptLine* s2x = Line(w, 2, 1)) {
    // The copy from an earlier apply is dropped first, so repeated applies do not pile up x
    // elements and a removed x does not linger.
    QoUtListDelete(s2x->Elements, e);
    s2x->Elements = nullptr;
    QoUiRpSetText(s2x->Title, "", true);
    QoTRptLine* x = AxisLine(b, 0);
    if (Count(b, 2) > 0 && x) {
      QoUiRpSetText(s2x->Title, Text(x->Title), true);
      if (QoUiRpCount(x->Elements) > 0)
        if (QoTRptElement* c = QoRptElementCopy(QoUiRpAt<QoTRptElement>(x->Elements, 0), e))
          Append(s2x, c);
    }
  }
  w->YLog10 = b->yLog.value;
  w->Y2Log10 = b->y2Log.value;
  // The callback writes to the style it is handed, not to b->style, so that QoUiRpApplyStyle
  // decides which object receives the changes.
  QoUiRpApplyStyle(path, b->style, w, b->stripMode, [w](QoTRptStyle* style) {
    QoErr ce = 0;
    style->StyleType = w->StyleType;
    style->YLog10 = w->YLog10;
    style->Y2Log10 = w->Y2Log10;
    // The old sections are replaced by deep copies. Sharing them would leave the style pointing at
    // memory that FreeH releases with the working copy.
    QoUtListDelete(style->Sections, ce);
    style->Sections = QoRptSectionListNew(ce);
    for (int32_t s = 1; s <= QoUiRpCount(w->Sections); ++s)
      if (QoTRptSection* c = QoRptSectionCopy(Sec(w, s), ce))
        QoUtListAddEntry(c, style->Sections, ce);
  });
  return 0;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTUiRpGDef* b = BlockOf(arg)) {
    QoErr e = 0;
    // The tree and the working copy are released while the block still exists; FreeRecord then
    // ends the block itself. The style that was passed in belongs to the caller and is left alone.
    QoUiRpTreeFree(b->tree);
    QoRptStyleFree(b->work, e);
    b->work = nullptr;
  }
  qouipage::FreeRecord<QoTUiRpGDef>(arg);
  return 0;
}

const QoTUiLayout& GDefLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD | 1;
    using B = QoTUiRpGDef;
    // The page items are bound to block fields by offset, so a field's kind here must match its
    // type in QoTUiRpGDef.
    x.bindings = {
        {QO_UI_CHOICE, 1, 1, At(offsetof(B, type)), "Type"},
        {QO_UI_TREE, 2, 1, At(offsetof(B, providerTree)), ""},
        {QO_UI_STATIC, 3, 1, At(offsetof(B, xLabel)), ""},
        {QO_UI_EDIT, 4, 1, At(offsetof(B, xTitle)), "Title"},
        {QO_UI_LIST, 5, 1, At(offsetof(B, xList)), ""},
        {QO_UI_BUTTON, 6, 1, At(offsetof(B, xRemove)), ""},
        {QO_UI_BUTTON, 7, 1, At(offsetof(B, xAdd)), ""},
        {QO_UI_STATIC, 8, 1, At(offsetof(B, yLabel)), ""},
        {QO_UI_EDIT, 9, 1, At(offsetof(B, yTitle)), "Title"},
        {QO_UI_LIST, 10, 1, At(offsetof(B, yList)), ""},
        {QO_UI_BUTTON, 11, 1, At(offsetof(B, yRemove)), ""},
        {QO_UI_BUTTON, 12, 1, At(offsetof(B, yAdd)), ""},
        {QO_UI_CHECK, 13, 1, At(offsetof(B, yLog)), "Log Scale"},
        {QO_UI_STATIC, 14, 1, At(offsetof(B, y2Label)), ""},
        {QO_UI_EDIT, 15, 1, At(offsetof(B, y2Title)), "Title"},
        {QO_UI_LIST, 16, 1, At(offsetof(B, y2List)), ""},
        {QO_UI_BUTTON, 17, 1, At(offsetof(B, y2Remove)), ""},
        {QO_UI_BUTTON, 18, 1, At(offsetof(B, y2Add)), ""},
        {QO_UI_CHECK, 19, 1, At(offsetof(B, y2Log)), "Log Scale"},
        {QO_UI_DIALOG_BUTTON, 20, 1, At(offsetof(B, unitsButton)), ""},
        {QO_UI_DIALOG_BUTTON, 21, 1, At(offsetof(B, optionsButton)), ""},
    };
    return x;
  }();
  return l;
}

using GraphStyleContentRows = qouipage::PageRows<"Graph StyleContent">;
using StripChartStyleContentRows = qouipage::PageRows<"Strip Chart StyleContent">;
// Both pages share their handlers; just Init, which sets the strip mode, and the help topic
// differ.
const QoTMethod kMethods[] = {
    GraphStyleContentRows::Layout<GDefLayout>(), StripChartStyleContentRows::Layout<GDefLayout>(),
    GraphStyleContentRows::Init(InitGraphH),     StripChartStyleContentRows::Init(InitStripH),
    GraphStyleContentRows::Verify(VerifyH),      StripChartStyleContentRows::Verify(VerifyH),
    GraphStyleContentRows::Apply(ApplyH),        StripChartStyleContentRows::Apply(ApplyH),
    GraphStyleContentRows::Free(FreeH),          StripChartStyleContentRows::Free(FreeH),
    GraphStyleContentRows::Help<kGraphHelp>(),   StripChartStyleContentRows::Help<kStripHelp>(),
};

}  // namespace

int32_t QoUiRpGDefTypeValue(const QoTUiRpGDef* b) { return b ? Type(b) : QO_UI_GRAPH_SELECT; }

// A value that is not in the list leaves the selection alone, and TypeChange then finds nothing to
// do. This happens for "Select Type" once a real type has removed that entry.
void QoUiRpGDefSetType(QoTUiRpGDef* b, int32_t value) {
  if (!b) return;
  for (size_t i = 0; i < b->type.items.size(); ++i)
    if (b->type.items[i].value == value) b->type.selected = static_cast<int32_t>(i);
  TypeChange(b);
}

int32_t QoUiRpGDefType(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) TypeChange(b);
  return 0;
}

int32_t QoUiRpGDefTreeSelected(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (!b) return 0;
  // TreeStates judges by the node flags, so the widget's selection has to be read into them first.
  QoUiRpTreeReadSelection(b->tree);
  TreeStates(b);
  return 0;
}

int32_t QoUiRpGDefXSelected(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) ListStates(b, 0);
  return 0;
}
int32_t QoUiRpGDefYSelected(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) ListStates(b, 1);
  return 0;
}
int32_t QoUiRpGDefY2Selected(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) ListStates(b, 2);
  return 0;
}

int32_t QoUiRpGDefXAdd(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (!b) return 0;
  QoUiRpTreeReadSelection(b->tree);
  const int32_t t = Type(b);
  // Checks the type again itself; AddX then repeats the tests on the selected node and the
  // existing x element.
  if (t == QO_UI_GRAPH_XY || IsPolar(t)) AddX(b);
  return 0;
}
// Serves the Add button and also the tree's double click, which TreeStates attaches while adding
// to y is allowed.
int32_t QoUiRpGDefYAdd(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (b && Type(b) != QO_UI_GRAPH_SELECT) AddY(b, 1);
  return 0;
}
int32_t QoUiRpGDefY2Add(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (b && Type(b) != QO_UI_GRAPH_SELECT && !IsPolar(Type(b))) AddY(b, 2);
  return 0;
}
int32_t QoUiRpGDefXRemove(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) Remove(b, 0);
  return 0;
}
int32_t QoUiRpGDefYRemove(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) Remove(b, 1);
  return 0;
}
int32_t QoUiRpGDefY2Remove(void* block) {
  if (auto* b = static_cast<QoTUiRpGDef*>(block)) Remove(b, 2);
  return 0;
}

// Prepares the units dialog and returns 1 when its argument is set. It returns 0 when no row is
// selected or when a message has explained why the element has no units to choose.
int32_t QoUiRpGDefUnits(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (!b) return 0;
  const int32_t axis = SelectedAxis(b);
  if (axis < 0) return 0;
  const int32_t row = SelectedRow(AxisList(b, axis));
  QoTRptElement* el = RowElement(b, axis, row);
  if (!el) return 0;
  if (IsPolar(Type(b))) {
    QoUiWndInfo({Text(el->Name) + " unit type is", "fixed to degrees for this graph type."});
    return 0;
  }
  QoTUiRptUnitScope* scope = Scope();
  if (!QoUiRpFillStyleScope(scope, {el}, b->work->StyleType)) {
    QoErr le = 0;
    // The scope is shared between openings, so entries from the failed attempt must not stay in
    // it.
    QoUtListReset(scope->elements, le);
    QoUtListReset(scope->dimensions, le);
    QoUiWndInfo({Text(el->Name), "is unitless."});
    return 0;
  }
  b->unitsButton.argument = reinterpret_cast<QoWord>(scope);
  // The busy state is left on deliberately at return; QoUiRpGDefDialogClosed ends it.
  QoUiRpSetBusy(b->path.c_str(), true);
  b->unitsButton.title =
      "Units:  " + AxisList(b, axis).rows[static_cast<size_t>(row - 1)].columns[0];
  return 1;
}

int32_t QoUiRpGDefOptions(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (!b) return 0;
  const int32_t axis = SelectedAxis(b);
  if (axis < 0) return 0;
  const int32_t row = SelectedRow(AxisList(b, axis));
  QoTRptElement* el = RowElement(b, axis, row);
  if (!el) return 0;
  // The dialog gets the element of the working copy itself, so its changes reach the style when
  // this page is applied. For an interval pair this is the first element.
  b->optionsButton.argument = reinterpret_cast<QoWord>(el);
  QoUiRpSetBusy(b->path.c_str(), true);
  b->optionsButton.title =
      "Options:  " + AxisList(b, axis).rows[static_cast<size_t>(row - 1)].columns[0];
  return 1;
}

int32_t QoUiRpGDefDialogClosed(void* block) {
  auto* b = static_cast<QoTUiRpGDef*>(block);
  if (!b) return 0;
  // the wait cursor of the open callback ends with the dialog
  QoUiRpSetBusy(b->path.c_str(), false);
  // Both buttons share this callback, so both titles are cleared whichever dialog was open.
  b->unitsButton.title.clear();
  b->optionsButton.title.clear();
  return 0;
}

const QoTMethod* QoUiRpGDefMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

void QoUiRpGDefResetForTest() {
  auto& s = GraphScope();
  if (s) {
    QoErr e = 0;
    // The lists are reached through the scope, so they are deleted before it; the next Scope call
    // builds a new one.
    QoUtListDelete(s->elements, e);
    QoUtListDelete(s->dimensions, e);
  }
  s.reset();
}
