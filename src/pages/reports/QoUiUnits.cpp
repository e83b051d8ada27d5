/*
 * Lets display units be picked dimension by dimension, through two pages that share one block
 * type, one layout builder and the same callbacks. Start-up fills the dimension list from a unit
 * set and selects the first row; the selection callback then lists that dimension's units and
 * shows the parameter field of the current one. Picks are kept in the block as unit positions and
 * typed parameters as a pending list, and both reach the unit sets and the unit system only on
 * apply. Entries and list rows are built in step, so one row number indexes both.
 */
#include "pages/reports/QoUiUnits.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"

namespace {

constexpr const char kHelp[] = "Setting_Units_of_Measure";

// Keeps two layouts, chosen by whether flags is zero, and fills each the first time it is asked
// for. Only one non-zero value of flags can be served this way, since a second one would get the
// layout already built.
const QoTUiLayout& MakeLayout(int32_t flags) {
  static QoTUiLayout layouts[2];
  QoTUiLayout& x = layouts[flags ? 1 : 0];
  if (x.bindings.empty()) {
    using qouipage::At;
    x.flags = flags;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiUnitsPage, useDefault)), ""},
        {QO_UI_CHECK, 2, 1, At(offsetof(QoTUiUnitsPage, makeDefault)), ""},
        {QO_UI_LIST_VIEW, 3, 1, At(offsetof(QoTUiUnitsPage, dims)), ""},
        {QO_UI_LIST, 4, 1, At(offsetof(QoTUiUnitsPage, units)), ""},
        {QO_UI_STATIC, 5, 1, At(offsetof(QoTUiUnitsPage, unitsLabel)), ""},
        {QO_UI_STATIC, 6, 1, At(offsetof(QoTUiUnitsPage, changeLabel)), ""},
        {QO_UI_EDIT, 7, 1, At(offsetof(QoTUiUnitsPage, param)), ""},
        {QO_UI_STATIC, 8, 1, At(offsetof(QoTUiUnitsPage, paramLabel)), ""},
    };
  }
  return x;
}
const QoTUiLayout& ScenarioLayout() { return MakeLayout(0); }
const QoTUiLayout& StyleLayout() { return MakeLayout(QO_UI_PAGE_STANDALONE); }

// Positions count from 1, so that 0 can mean "not found": with three units, 1 to 3 give entries 0
// to 2, while 0 and 4 give null. Callers rely on the null to skip or report an entry without a
// unit.
QoTUtUnit* UnitAt(const QoTUtDimension* dim, int32_t position) {
  if (!dim || !dim->units || position < 1 || position > dim->units->count) return nullptr;
  return static_cast<QoTUtUnit*>(dim->units->entries[position - 1]);
}

// The inverse of UnitAt: an id that the dimension does not have, or a dimension without units,
// gives 0.
int32_t PositionOf(const QoTUtDimension* dim, int32_t unitId) {
  for (int32_t i = 0; dim && dim->units && i < dim->units->count; ++i)
    if (static_cast<const QoTUtUnit*>(dim->units->entries[i])->id == unitId) return i + 1;
  return 0;
}

// QoUiUnitsUnitSelected cuts the abbreviation back out of this text by its brackets, so the two
// have to change together, and a long name must hold no "(" of its own.
std::string UnitText(const QoTUtUnit* u) {
  if (!u) return "";
  return std::string(u->longName ? u->longName : "") + " (" + (u->abbrev ? u->abbrev : "") + ")";
}

// Offered in the unit list: shown in lists and writable, with both names; a graph style
// offers only the units a graph can plot. Units written by a text converter (the date
// forms) have no number format of their own and count as writable.
bool Offered(const QoTUiUnitsPage& b, const QoTUtUnit* u) {
  if (!u->listed || !(u->format || u->text) || !u->abbrev || !u->longName) return false;
  return !(b.style && b.scope && b.scope->styleType != 0 && !u->report);
}

// The scenario's page takes any dimension; a style's page without a scope, or with a scope that
// has no dimensions, takes none and so shows an empty list. The ids are compared as well because
// the scope may hold another object for the same dimension.
bool InScope(const QoTUiUnitsPage& b, const QoTUtDimension* dim) {
  if (!b.style) return true;
  if (!b.scope || !b.scope->dimensions) return false;
  for (int32_t i = 0; i < b.scope->dimensions->count; ++i) {
    auto* d = static_cast<const QoTUtDimension*>(b.scope->dimensions->entries[i]);
    if (d == dim || (d && dim && d->id == dim->id)) return true;
  }
  return false;
}

// The answer of the message is read as a list pointer. An error becomes null, which the callers
// treat as "no list".
QoTList* Ask(const std::string& path, int32_t dir, const char* msg) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), dir, msg, 0, e));
  return e ? nullptr : l;
}

// The pointer goes into the params vector, so it holds only until the next push_back;
// HoldParameter takes it anew after adding.
QoTUiUnitsParam* Pending(QoTUiUnitsPage& b, int32_t dimId, int32_t unitId) {
  for (auto& p : b.params)
    if (p.dimId == dimId && p.unitId == unitId) return &p;
  return nullptr;
}

// Null while either id is -1, as before the first selection or when the chosen dimension has no
// known unit. HoldParameter and ShowParameter then have no parameter to work on.
QoTUtUnit* Current(const QoTUiUnitsPage& b) {
  if (b.dimId < 0 || b.unitId < 0) return nullptr;
  QoErr e = 0;
  QoTUtDimension* dim = QoUtUnitsFindDimension(b.dimId, e);
  return e ? nullptr : QoUtUnitsFindUnit(b.unitId, dim, e);
}

// The field's value of the current unit, kept for apply.
void HoldParameter(QoTUiUnitsPage& b) {
  QoTUtUnit* u = Current(b);
  // A negative paramKind marks a unit that takes no parameter, so the field's leftover content is
  // not held for it.
  if (!u || u->paramKind < 0) return;
  QoTUiUnitsParam* p = Pending(b, b.dimId, b.unitId);
  if (!p) {
    b.params.push_back({b.dimId, b.unitId, 0, ""});
    p = &b.params.back();
  }
  p->value = b.param.value;
  p->text = b.param.text;
}

// The parameter label and field for the current unit: its held value, else the unit's.
void ShowParameter(QoTUiUnitsPage& b) {
  QoTUtUnit* u = Current(b);
  const bool has = u && u->paramKind >= 0;
  b.paramLabel.state.shown = b.param.state.shown = has ? 1 : 0;
  b.paramLabel.state.refresh = b.param.state.refresh = 1;
  if (!has) return;
  b.paramLabel.text = u->paramLabel ? u->paramLabel : "";
  b.param.valueKind = u->paramKind;
  // The held value goes before the unit's own, because the unit system does not learn what was
  // typed until apply; otherwise coming back to a unit would show the old value.
  if (const QoTUiUnitsParam* p = Pending(b, b.dimId, b.unitId)) {
    b.param.value = p->value;
    b.param.text = p->text;
  } else {
    b.param.value = u->paramValue;
    b.param.text = u->paramText ? u->paramText : "";
  }
  // This word becomes the field's content, so the next HoldParameter stores it just as if it had
  // been typed.
  if (u->paramKind == QO_UI_EDIT_TEXT && b.param.text.empty()) b.param.text = "NOW";
}

// Gives a row counted from 0. A row marked as selected wins; without one the list's 1-based
// current is used, so 3 gives row 2 and 0 gives -1 for nothing selected.
int32_t SelectedRow(const QoTUiList& l) {
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (l.rows[i].selected) return static_cast<int32_t>(i);
  return l.current >= 1 ? l.current - 1 : -1;
}

// The rows and entries from the unit set, for the listed dimensions of the list.
void Fill(QoTUiUnitsPage& b, const QoTList* dims, QoTList* set) {
  b.entries.clear();
  b.dims.rows.clear();
  b.shown = set;
  for (int32_t i = 0; dims && i < dims->count; ++i) {
    auto* dim = static_cast<QoTUtDimension*>(dims->entries[i]);
    // ApplyStyleH walks the dimensions with these same two tests to find its entries again; a
    // change here must be made there too. QoUiUnitsListed also makes sure that the name copied
    // below is not null.
    if (!QoUiUnitsListed(dim) || !InScope(b, dim)) continue;
    QoErr e = 0;
    // Without a set the id is -1, and a failed lookup gives position 0. Such a dimension still
    // gets its row, with an empty value column when no unit is found.
    const int32_t id = set ? QoUtUnitsGetUnitInSet(dim->id, set, e) : -1;
    const int32_t pos = e ? 0 : PositionOf(dim, id);
    b.entries.push_back({dim->name, dim, pos});
    QoTUiListItem row;
    row.columns = {dim->name, UnitText(UnitAt(dim, pos))};
    b.dims.rows.push_back(std::move(row));
  }
  b.dims.rebuild = 1;
  b.dims.state.refresh = 1;
}

// Setting the selection in the block does not run the callback, so it is called here; it fills the
// unit list and sets the current ids. An empty dimension list leaves the page without a current
// unit.
void SelectFirst(QoTUiUnitsPage& b) {
  if (b.dims.rows.empty()) return;
  for (auto& r : b.dims.rows) r.selected = 0;
  b.dims.rows[0].selected = 1;
  b.dims.current = 1;
  QoUiUnitsDimSelected(&b);
}

void Init(QoTUiUnitsPage& b) {
  b.dims.columns = {{"Name", 0, 21}, {"Value", 0, 30}};
  b.dims.change = QoUiUnitsDimSelected;
  b.units.change = QoUiUnitsUnitSelected;
  b.unitsLabel.text = "Units";
  b.changeLabel.text = "Change Unit Value";
  b.param.dimension = 6;
  b.param.name = "Unit Value";
  b.param.minimum = -HUGE_VAL;
  b.param.maximum = HUGE_VAL;
  b.param.state.shown = b.paramLabel.state.shown = 0;
  b.useDefault.change = QoUiUnitsUseDefault;
}

QoWord InitScenarioH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiUnitsPage;
  b->path = path ? path : "";
  Init(*b);
  // The scenario has no default to fall back on or to make, so both boxes are hidden. Style stays
  // 0 and scope null, which lets InScope pass the listed dimensions.
  b->useDefault.state.shown = b->makeDefault.state.shown = 0;
  Fill(*b, Ask(b->path, QO_UPLOCAL, "Dimensions"), Ask(b->path, QO_UPLOCAL, "CurrUnits"));
  SelectFirst(*b);
  return qouipage::Record(b);
}

QoWord InitStyleH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* b = new QoTUiUnitsPage;
  b->path = path ? path : "";
  b->style = 1;
  // Scope and style must be in place before Fill, which reads them through InScope, and before
  // SelectFirst, whose callback reads them through Offered.
  b->scope = a ? reinterpret_cast<QoTUiRptUnitScope*>(a->argument) : nullptr;
  Init(*b);
  const bool graph = b->scope && b->scope->styleType != 0;
  b->useDefault.label = graph ? "Use Default Graph Units" : "Use Default Report Units";
  b->makeDefault.label = graph ? "Make Default Graph Units" : "Make Default Report Units";
  QoTList* report = Ask(b->path, QO_UPLOCAL, "ReportCurrUnits");
  QoTList* set = report;
  // Opened from elsewhere than a style page, the box starts off and the units can be changed at
  // once, though the values shown are the default report units.
  if (!b->scope || !b->scope->fromStylePage) {
    b->useDefault.value = 0;
  } else {
    // its own units only when the scope is one element that has them
    QoTRptElement* only = nullptr;
    if (b->scope->elements && b->scope->elements->count == 1)
      only = static_cast<QoTRptElement*>(b->scope->elements->entries[0]);
    const bool own = only && !only->UseScenUnits && only->Units;
    // With two elements in the scope there is no single set to show, so the box starts on and the
    // default report units are listed, even if one of the two has units of its own.
    b->useDefault.value = own ? 0 : 1;
    if (own) set = only->Units;
  }
  b->makeDefault.state.disabled = b->units.state.disabled = b->useDefault.value ? 1 : 0;
  Fill(*b, Ask(b->path, QO_UPLOCAL, "ReportDimensions"), set);
  SelectFirst(*b);
  return qouipage::Record(b);
}

// Sets the entries' units into the set; a unit that cannot be set is named and the others
// still are. Answers whether all were set.
bool SetAll(const QoTUiUnitsPage& b, QoTList* set, const char* what) {
  bool ok = true;
  for (const QoTUiUnitsDimEntry& en : b.entries) {
    QoTUtUnit* u = UnitAt(en.dim, en.position);
    // An entry at position 0 has no unit to set; it gets the conversion error here and is reported
    // like a failed call.
    QoErr e = u ? QoErr{0} : static_cast<QoErr>(QO_ERR_UNITS_CONV);
    if (u) QoUtUnitsSetUnitInSet(set, en.dim->id, u->id, e);
    if (e) {
      ok = false;
      const std::string why = "the unit of " + en.name + " could not be set in the " + what;
      QoUtErrorPost(e, "QoUiUnits", __LINE__, b.path.c_str(), why.c_str());
    }
  }
  return ok;
}

// The held parameters into the unit system.
void StoreParameters(QoTUiUnitsPage& b) {
  // The field on screen is normally held when the selection moves; the last one typed has seen no
  // such move, so it is held here before the list is written.
  HoldParameter(b);
  for (const QoTUiUnitsParam& p : b.params) {
    QoErr e = 0;
    QoTUtUnit* u = QoUtUnitsFindUnit(p.unitId, QoUtUnitsFindDimension(p.dimId, e), e);
    if (!u || e) continue;
    if (u->paramKind == QO_UI_EDIT_TEXT)
      QoUtUnitsSetParameterText(p.dimId, p.unitId, p.text.c_str(), e);
    else
      QoUtUnitsSetParameter(p.dimId, p.unitId, &p.value, e);
  }
  // Once written, the held values are dropped, and ShowParameter goes back to the unit's own
  // values.
  b.params.clear();
}

// The parameters go in first, then the entries are set into the current set, which is handed over
// with SetUnits; the panels are told last, so that they find the new units. Errors of these
// messages stay in the local e, and the panels are told even when no set was found.
QoWord ApplyScenarioH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiUnitsPage>(arg);
  if (!b || !path) return 0;
  StoreParameters(*b);
  QoTList* set = Ask(path, QO_LOCAL, "CurrUnits");
  if (set) SetAll(*b, set, "scenario's units");
  QoErr e = 0;
  if (set) ExecFirst(path, QO_UPLOCAL, "SetUnits", reinterpret_cast<QoWord>(set), e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UiUpdatePnls", 0, e);
  return 0;
}

QoWord ApplyStyleH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiUnitsPage*>(a->valueBlock) : nullptr;
  if (!b || !path) return 0;
  StoreParameters(*b);
  // The picks go into the default report set first; the loop below then makes the elements follow
  // that default, so they need no copy of it.
  if (b->makeDefault.value)
    if (QoTList* report = Ask(path, QO_UPLOCAL, "ReportCurrUnits"))
      SetAll(*b, report, "default report units");
  QoTList* dims = Ask(path, QO_UPLOCAL, "ReportDimensions");
  for (int32_t i = 0; b->scope && b->scope->elements && i < b->scope->elements->count; ++i) {
    auto* el = static_cast<QoTRptElement*>(b->scope->elements->entries[i]);
    QoErr e = 0;
    if (b->useDefault.value || b->makeDefault.value) {
      el->UseScenUnits = 1;
      if (el->Units) QoUtListDelete(el->Units, e);
      // Cleared after the delete, since a later apply or start-up tests this pointer to see
      // whether the element has its own set.
      el->Units = nullptr;
      continue;
    }
    el->UseScenUnits = 0;
    // A set the element already has is kept and changed in place; only an element without one gets
    // a new set.
    if (!el->Units) el->Units = QoUtUnitsCreateInternalSet(e);
    if (!el->Units) continue;
    // Counts through the entries, moving on only for a dimension that Fill would have listed. With
    // dimensions A, B and C where B is derived, A takes entry 0 and C takes entry 1.
    size_t next = 0;
    for (int32_t d = 0; dims && d < dims->count && next < b->entries.size(); ++d) {
      auto* dim = static_cast<QoTUtDimension*>(dims->entries[d]);
      if (!QoUiUnitsListed(dim) || !InScope(*b, dim)) continue;
      const QoTUiUnitsDimEntry& en = b->entries[next++];
      // An entry at position 0 is passed over, so the element's set keeps what it had for that
      // dimension.
      if (QoTUtUnit* u = UnitAt(en.dim, en.position))
        QoUtUnitsSetUnitInSet(el->Units, en.dim->id, u->id, e);
    }
  }
  // Raised on any apply with a scope, even when the units picked are the same as before.
  if (b->scope) b->scope->changed = 1;
  return 0;
}

using BasicUnitsRows = qouipage::PageRows<"BasicUnits">;
const QoTMethod kScenario[] = {
    BasicUnitsRows::Layout<ScenarioLayout>(),
    BasicUnitsRows::Init(InitScenarioH),
    BasicUnitsRows::Apply(ApplyScenarioH),
    BasicUnitsRows::Free<QoTUiUnitsPage>(),
    BasicUnitsRows::Help<kHelp>(),
};

using ReportStyleContentUnitRows = qouipage::PageRows<"ReportStyleContentUnit">;
const QoTMethod kStyle[] = {
    ReportStyleContentUnitRows::Layout<StyleLayout>(),
    ReportStyleContentUnitRows::Init(InitStyleH),
    ReportStyleContentUnitRows::Apply(ApplyStyleH),
    ReportStyleContentUnitRows::Free<QoTUiUnitsPage>(),
};

}  // namespace

// A null dimension or one without a name is refused as well, and the name is tested before strcmp
// reads it.
bool QoUiUnitsListed(const QoTUtDimension* dim) {
  return dim && !dim->derivedFlag && !dim->derived && dim->name &&
         std::strcmp(dim->name, "DurationUnit") != 0;
}

int32_t QoUiUnitsDimSelected(void* block) {
  auto* b = static_cast<QoTUiUnitsPage*>(block);
  const int32_t row = b ? SelectedRow(b->dims) : -1;
  if (row < 0 || row >= static_cast<int32_t>(b->entries.size())) return 0;
  // Must run before dimId and unitId move on: it files the field's content under the old pair, and
  // later it would be stored for the wrong unit.
  HoldParameter(*b);
  const QoTUiUnitsDimEntry& en = b->entries[static_cast<size_t>(row)];
  b->offered.clear();
  b->units.rows.clear();
  b->units.current = 0;
  QoTUtUnit* chosen = UnitAt(en.dim, en.position);
  for (int32_t i = 0; en.dim->units && i < en.dim->units->count; ++i) {
    auto* u = static_cast<QoTUtUnit*>(en.dim->units->entries[i]);
    if (!Offered(*b, u)) continue;
    b->offered.push_back(u);
    QoTUiListItem item;
    item.columns = {UnitText(u)};
    b->units.rows.push_back(std::move(item));
    // Taken right after the push, the size is the 1-based row: 2 when the chosen unit is the
    // second one offered. It stays 0, nothing selected, when the chosen unit is not among those
    // offered.
    if (u == chosen) b->units.current = static_cast<int32_t>(b->offered.size());
  }
  b->units.state.refresh = 1;
  b->dimId = en.dim->id;
  // With -1 there is no current unit, and ShowParameter hides the parameter field.
  b->unitId = chosen ? chosen->id : -1;
  ShowParameter(*b);
  return 0;
}

// Writes the picked unit's text into the dimension's row, then turns that text back into a unit
// position for apply. It does nothing unless both lists have a valid selection.
int32_t QoUiUnitsUnitSelected(void* block) {
  auto* b = static_cast<QoTUiUnitsPage*>(block);
  const int32_t row = b ? SelectedRow(b->dims) : -1;
  const int32_t pick = b ? SelectedRow(b->units) : -1;
  if (row < 0 || row >= static_cast<int32_t>(b->entries.size()) || pick < 0 ||
      pick >= static_cast<int32_t>(b->units.rows.size()))
    return 0;
  const std::string text = b->units.rows[static_cast<size_t>(pick)].columns.front();
  QoTUiListItem& dimRow = b->dims.rows[static_cast<size_t>(row)];
  dimRow.columns.resize(2);
  dimRow.columns[1] = text;
  b->dims.rebuild = b->dims.state.refresh = 1;
  // The field still belongs to the unit being left, so it is held before the ids change.
  HoldParameter(*b);
  QoTUiUnitsDimEntry& en = b->entries[static_cast<size_t>(row)];
  // Takes what lies between the first "(" and the last ")": in "Meters (m)" these are at 7 and 9,
  // which leaves one character, "m". Using the last ")" keeps brackets inside an abbreviation
  // whole.
  const size_t open = text.find('('), close = text.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    QoErr e = 0;
    const int32_t id =
        QoUtUnitsFindByAbbrev(en.dim, text.substr(open + 1, close - open - 1).c_str(), e);
    // an abbreviation not found leaves the entry as it was
    if (!e && PositionOf(en.dim, id) > 0) en.position = PositionOf(en.dim, id);
  }
  QoTUtUnit* u = UnitAt(en.dim, en.position);
  b->dimId = en.dim->id;
  b->unitId = u ? u->id : -1;
  ShowParameter(*b);
  return 0;
}

// Switching the box on throws the picks away and lists the default report units again; switching
// it off only frees the controls and keeps the entries as the starting point.
int32_t QoUiUnitsUseDefault(void* block) {
  auto* b = static_cast<QoTUiUnitsPage*>(block);
  if (!b) return 0;
  const bool on = b->useDefault.value != 0;
  b->makeDefault.state.disabled = b->units.state.disabled = on ? 1 : 0;
  b->makeDefault.state.refresh = b->units.state.refresh = 1;
  if (!on) return 0;
  // Read before Fill, which clears the rows and their selection with them; the same row is
  // selected again afterwards if it still exists.
  const int32_t row = SelectedRow(b->dims);
  HoldParameter(*b);
  Fill(*b, Ask(b->path, QO_UPLOCAL, "ReportDimensions"),
       Ask(b->path, QO_UPLOCAL, "ReportCurrUnits"));
  if (row >= 0 && row < static_cast<int32_t>(b->dims.rows.size())) {
    b->dims.rows[static_cast<size_t>(row)].selected = 1;
    b->dims.current = row + 1;
    QoUiUnitsDimSelected(b);
  } else {
    SelectFirst(*b);
  }
  return 0;
}

const QoTMethod* QoUiUnitsScenarioMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kScenario));
  return kScenario;
}

const QoTMethod* QoUiUnitsStyleMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kStyle));
  return kStyle;
}
