/*
 * Provides two pages that edit how graph lines look: one lists the series of a scope and edits the
 * chosen one, the other edits a single style element. Both fill the same set of controls and
 * remember what was shown, and when storing they write back only the controls that differ from
 * that snapshot. The series page stores a row when the selection leaves it and again on apply,
 * then tells the scope's owner. Series hold colours as packed RGB values, while style elements
 * hold indexes into the colour table.
 */
#include "pages/reports/QoUiRpGAttr.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "reports/QoRptStyle.h"

namespace {

constexpr const char kAttrHelp[] = "Defining_Graph_Attributes";
constexpr const char kOptHelp[] = "Options_Button";

// Each pair is the name shown and the number stored in the style. The two differ from the position
// in the list, which starts at 0, so a selection must go through its item's value before it is
// stored.
const std::vector<std::pair<const char*, int32_t>> kLineStyles = {
    {"None", 1},       {"Solid", 2}, {"Long Dash", 3}, {"Dotted", 4},
    {"Short Dash", 5}, {"LSL", 6},   {"Dash Dot", 7}};
const std::vector<std::pair<const char*, int32_t>> kPointStyles = {
    {"None", 1},    {"Dot", 2},     {"Box", 3},        {"Triangle", 4},
    {"Diamond", 5}, {"Star", 6},    {"Vert. Line", 7}, {"Horiz. Line", 8},
    {"Cross", 9},   {"Circle", 10}, {"Square", 11}};

// Refills a choice and selects the item with the given value; a value that is not in the table
// selects the first item.
void Table(QoTUiChoice& c, const std::vector<std::pair<const char*, int32_t>>& items,
           int32_t value) {
  c.items.clear();
  c.selected = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    c.items.push_back({items[i].first, items[i].second, 0});
    if (items[i].second == value) c.selected = static_cast<int32_t>(i);
  }
  c.state.refresh = 1;
}
// Offers 1 up to last, so number v sits at position v - 1. A value of 12 against a limit of 10
// extends the list to 12 items and selects position 11. A value below 1 would select the first
// item.
void Numbers(QoTUiChoice& c, int32_t last, int32_t value) {
  c.items.clear();
  c.selected = 0;
  last = std::max(last, value);  // a wider line than the list offers is shown as it is
  for (int32_t v = 1; v <= last; ++v) {
    c.items.push_back({std::to_string(v), v, 0});
    if (v == value) c.selected = v - 1;
  }
  c.state.refresh = 1;
}
// The names of the colour table; a colour none of them names (index -1) is shown by its
// value after them, so that the choice shows what the line is drawn in.
void Colors(QoTUiChoice& c, const char* const* names, int32_t index, int32_t rgb = -1) {
  c.items.clear();
  for (int32_t i = 0; names && names[i]; ++i) c.items.push_back({names[i], i, 0});
  // With three names, index -1 and rgb 255, an item "#ff0000" is added at position 3 and selected;
  // red is the low byte. If no rgb is given, an index outside the table falls back to the first
  // name.
  if ((index < 0 || index >= static_cast<int32_t>(c.items.size())) && rgb >= 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb & 0xff, (rgb >> 8) & 0xff,
                  (rgb >> 16) & 0xff);
    index = static_cast<int32_t>(c.items.size());
    c.items.push_back({hex, index, 0});
  }
  c.selected = index >= 0 && index < static_cast<int32_t>(c.items.size()) ? index : 0;
  c.state.refresh = 1;
}
// Gives the stored number behind the selection, or 0 when the selection lies outside the list.
int32_t Value(const QoTUiChoice& c) {
  return c.selected >= 0 && c.selected < static_cast<int32_t>(c.items.size())
             ? c.items[static_cast<size_t>(c.selected)].value
             : 0;
}
// The pointer leads into the choice's own item, so it must be used before the list is refilled.
const char* ColorName(const QoTUiChoice& c) {
  return c.selected >= 0 && c.selected < static_cast<int32_t>(c.items.size())
             ? c.items[static_cast<size_t>(c.selected)].text.c_str()
             : "";
}

// Switches the seven editable controls together and asks for each to be redrawn. The two static
// labels are left alone.
template <class B>
void Enable(B& b, bool on) {
  for (QoTUiWidgetState* s :
       {&b.title.state, &b.lineColor.state, &b.lineStyle.state, &b.lineWidth.state,
        &b.pointColor.state, &b.pointStyle.state, &b.pointSize.state}) {
    s->disabled = on ? 0 : 1;
    s->refresh = 1;
  }
}

// Asks the object for the colour names. An error gives null, which the colour lists treat as an
// empty table.
const char* const* ColorTable(const char* path) {
  QoErr e = 0;
  auto* n =
      path ? reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e))
           : nullptr;
  return e ? nullptr : n;
}

// The chart's own values shown by the names the lists hold: pattern 0 is drawn solid, point
// style 0 draws no point, widths and sizes below one are one pixel. Colours are indexes into
// the table, -1 for a colour it does not name (shown by the rgb value given).
template <class B>
void Fields(B& b, const std::string& title, int32_t lineStyle, int32_t lineWidth,
            int32_t pointStyle, int32_t pointSize, int32_t lineColor, int32_t pointColor,
            int32_t lineRgb = -1, int32_t pointRgb = -1) {
  b.title.valueKind = QO_UI_EDIT_TEXT;
  b.title.label = "Title";
  b.title.name = "Title";
  b.title.text = title;
  b.title.state.refresh = 1;
  b.lineLabel.text = "Line";
  b.pointLabel.text = "Point";
  Table(b.lineStyle, kLineStyles, lineStyle == 0 ? 2 : lineStyle);
  Numbers(b.lineWidth, 4, std::max(lineWidth, 1));
  Table(b.pointStyle, kPointStyles, pointStyle == 0 ? 1 : pointStyle);
  Numbers(b.pointSize, 10, std::max(pointSize, 1));
  Colors(b.lineColor, b.colors, lineColor, lineRgb);
  Colors(b.pointColor, b.colors, pointColor, pointRgb);
  // The snapshot is taken last, from the selections the lists ended up with and not from the
  // arguments, because a list may have fallen back to another item. Storing compares against it.
  b.shown = {title,
             b.lineColor.selected,
             b.lineStyle.selected,
             b.lineWidth.selected,
             b.pointColor.selected,
             b.pointStyle.selected,
             b.pointSize.selected};
}

// The choices now, as the page shows them.
template <class B>
QoTUiRpShown ShownNow(const B& b) {
  return {b.title.text,          b.lineColor.selected,  b.lineStyle.selected, b.lineWidth.selected,
          b.pointColor.selected, b.pointStyle.selected, b.pointSize.selected};
}

// The controls of both pages, the attributes page's with its line list first.
template <class B>
QoTUiLayout PageLayout(int32_t flags) {
  QoTUiLayout x;
  x.flags = QO_UI_PAGE_STANDALONE | flags;
  using qouipage::At;
  x.bindings = {
      {QO_UI_EDIT, 2, 1, At(offsetof(B, title)), "Title"},
      {QO_UI_STATIC, 3, 1, At(offsetof(B, lineLabel)), ""},
      {QO_UI_CHOICE, 4, 1, At(offsetof(B, lineColor)), "Color"},
      {QO_UI_CHOICE, 5, 1, At(offsetof(B, lineStyle)), "Style"},
      {QO_UI_CHOICE, 6, 1, At(offsetof(B, lineWidth)), "Width"},
      {QO_UI_STATIC, 7, 1, At(offsetof(B, pointLabel)), ""},
      {QO_UI_CHOICE, 8, 1, At(offsetof(B, pointColor)), "Color"},
      {QO_UI_CHOICE, 9, 1, At(offsetof(B, pointStyle)), "Style"},
      {QO_UI_CHOICE, 10, 1, At(offsetof(B, pointSize)), "Size"},
  };
  return x;
}
// Puts the line list in front as control 1, the number the shared controls leave free by starting
// at 2. The layout is built on first use and kept, so the returned reference stays valid.
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x = PageLayout<QoTUiRpGraphAttrPage>(4);
    x.bindings.insert(x.bindings.begin(),
                      {QO_UI_LIST, 1, 1, qouipage::At(offsetof(QoTUiRpGraphAttrPage, lines)), ""});
    return x;
  }();
  return l;
}
const QoTUiLayout& OptLayout() {
  static const QoTUiLayout l = PageLayout<QoTUiRpGraphOptPage>(1);
  return l;
}

// ---- the attributes page
QoTUiRpAttrEntry* EntryOf(QoTUiRpGraphAttrPage& b, int32_t row) {
  if (!b.scope || row < 1) return nullptr;
  const size_t r = static_cast<size_t>(row - 1);
  if (r < b.scope->set1.size()) return &b.scope->set1[r];
  if (r - b.scope->set1.size() < b.scope->set2.size())
    return &b.scope->set2[r - b.scope->set1.size()];
  return nullptr;
}

// Only what the user changed since the row was shown (or last stored) is written: the
// series keeps the rest as it is drawn.
void Store(QoTUiRpGraphAttrPage& b, QoTUiRpAttrEntry& e) {
  // This is a reference to the page's snapshot, so the snapshot may be replaced only after the
  // last comparison. Replacing it then keeps a later store from writing the same changes again.
  const QoTUiRpShown& was = b.shown;
  if (b.title.text != was.title) e.label = b.title.text;
  if (b.lineStyle.selected != was.lineStyle) e.style.linePattern = Value(b.lineStyle);
  if (b.lineWidth.selected != was.lineWidth) e.style.lineWidth = Value(b.lineWidth);
  if (b.pointStyle.selected != was.pointStyle) e.style.pointStyle = Value(b.pointStyle);
  if (b.pointSize.selected != was.pointSize) e.style.pointSize = Value(b.pointSize);
  // Series colours are RGB values, so the chosen name is converted here, unlike on the options
  // page, which keeps the index.
  if (b.lineColor.selected != was.lineColor)
    e.style.lineColor = QoUiRpColorRgb(ColorName(b.lineColor));
  if (b.pointColor.selected != was.pointColor)
    e.style.pointColor = QoUiRpColorRgb(ColorName(b.pointColor));
  b.shown = ShownNow(b);
}

// The colour's place in the table, -1 when no name of it has the value.
int32_t ListedColor(const char* const* colors, int32_t rgb) {
  const int32_t i = QoUiRpColorIndexOfRgb(colors, rgb);
  return colors && colors[0] && QoUiRpColorRgb(colors[i]) == (rgb & 0xffffff) ? i : -1;
}

// Builds the series page on the scope passed as its argument. The page keeps a pointer to the
// scope and edits its entries directly, so the scope must outlive the page. Without a path or a
// scope it posts an error and creates nothing.
QoWord AttrInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* scope = a ? reinterpret_cast<QoTUiRpAttrScope*>(a->argument) : nullptr;
  if (!path || !scope) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, "QoUiRpGAttr", __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRpGraphAttrPage;
  b->scope = scope;
  b->colors = ColorTable(path);
  b->lines.columns = {{"", 0, 40}};
  // The rows must be added in the same order as the row lookup reads the sets, first set before
  // second, or edits would land on another series.
  for (const auto* list : {&scope->set1, &scope->set2})
    for (const QoTUiRpAttrEntry& e : *list) {
      QoTUiListItem row;
      row.columns = {e.label};
      b->lines.rows.push_back(std::move(row));
    }
  b->lines.change = QoUiRpGAttrSelect;
  // Neutral values fill the controls, which stay disabled until a row is selected.
  Fields(*b, "", 2, 1, 1, 1, 0, 0);
  Enable(*b, false);
  return qouipage::Record(b);
}

// Stores the row on show; rows visited before it were stored when the selection left them. The
// list text is rebuilt from the label, which may have just been edited. The changed flag is set
// even when no control was touched, and it is set before the callback so that the owner finds it.
QoWord AttrApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRpGraphAttrPage*>(a->valueBlock) : nullptr;
  if (!b || !b->scope) return 0;
  if (QoTUiRpAttrEntry* e = EntryOf(*b, b->shownRow)) {
    Store(*b, *e);
    b->lines.rows[static_cast<size_t>(b->shownRow - 1)].columns = {e->label};
    b->lines.rebuild = 1;
  }
  b->scope->changed = 1;
  if (b->scope->applied && b->scope->owner) b->scope->applied(b->scope->owner);
  return 0;
}

// ---- the options page
QoWord OptInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* el = a ? reinterpret_cast<QoTRptElement*>(a->argument) : nullptr;
  if (!path || !el) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, "QoUiRpGOpt", __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRpGraphOptPage;
  b->element = reinterpret_cast<QoWord>(el);
  b->colors = ColorTable(path);
  Fields(*b, el->Title ? el->Title : "", el->LineStyle, el->LineWidth, el->PointStyle,
         el->PointSize, el->LineColor, el->PointColor);
  // The independent variable has no line or point headings, so both labels are hidden for it.
  b->lineLabel.state.shown = b->pointLabel.state.shown = el->IsIndepVar ? 0 : 1;
  Enable(*b, true);
  return qouipage::Record(b);
}

// Writes the changed controls into the element. An index the table does not hold was shown as the
// first colour, and since the snapshot recorded that, the element keeps its own index until the
// user picks another colour.
QoWord OptApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRpGraphOptPage*>(a->valueBlock) : nullptr;
  auto* el = b ? reinterpret_cast<QoTRptElement*>(b->element) : nullptr;
  if (!el) return 0;
  const QoTUiRpShown& was = b->shown;
  if (b->title.text != was.title) {
    QoErr e = 0;
    // The element owns its title, so the old text is released and a new block, one byte larger
    // than the text for the terminator, comes from the same memory library. If the allocation
    // fails, the title is left null.
    QoMMemFree(el->Title, e);
    el->Title = static_cast<char*>(QoMMemAlloc(b->title.text.size() + 1, 1, e));
    if (el->Title) std::memcpy(el->Title, b->title.text.c_str(), b->title.text.size() + 1);
  }
  if (b->lineStyle.selected != was.lineStyle) el->LineStyle = Value(b->lineStyle);
  if (b->lineWidth.selected != was.lineWidth) el->LineWidth = Value(b->lineWidth);
  if (b->pointStyle.selected != was.pointStyle) el->PointStyle = Value(b->pointStyle);
  if (b->pointSize.selected != was.pointSize) el->PointSize = Value(b->pointSize);
  if (b->lineColor.selected != was.lineColor) el->LineColor = b->lineColor.selected;
  if (b->pointColor.selected != was.pointColor) el->PointColor = b->pointColor.selected;
  b->shown = ShownNow(*b);
  return 0;
}

using GraphDataEditAttributesRows = qouipage::PageRows<"GraphDataEditAttributes">;
using GraphStyleContentOptRows = qouipage::PageRows<"GraphStyleContentOpt">;
const QoTMethod kMethods[] = {
    GraphDataEditAttributesRows::Layout<AttrLayout>(),
    GraphDataEditAttributesRows::Init(AttrInitH),
    GraphDataEditAttributesRows::Apply(AttrApplyH),
    GraphDataEditAttributesRows::Free<QoTUiRpGraphAttrPage>(),
    GraphDataEditAttributesRows::Help<kAttrHelp>(),
    GraphStyleContentOptRows::Layout<OptLayout>(),
    GraphStyleContentOptRows::Init(OptInitH),
    GraphStyleContentOptRows::Apply(OptApplyH),
    GraphStyleContentOptRows::Free<QoTUiRpGraphOptPage>(),
    GraphStyleContentOptRows::Help<kOptHelp>(),
};

}  // namespace

// Packs the channels with red in the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 =
// 33023. Fractions are cut off.
int32_t QoUiRpColorRgb(const char* name) {
  float rgb[3] = {255, 255, 255};
  QoGxNamedColorRGB(name, rgb);
  return static_cast<int32_t>(rgb[0]) | (static_cast<int32_t>(rgb[1]) << 8) |
         (static_cast<int32_t>(rgb[2]) << 16);
}

// Finds a colour's position in the table in two steps: the value is turned into a name through the
// colour file, then that name is looked for without regard to case. Only when the colour file has
// no entries are the table's names converted and compared by value. No match gives 0, the same
// answer as the first entry, so callers who need to tell them apart must check the result.
int32_t QoUiRpColorIndexOfRgb(const char* const* colors, int32_t rgb) {
  const int32_t r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
  // the first line of the colour file with the value names it
  std::string name;
  for (const QoTGxNamedColor& c : QoGxNamedColors())
    if (c.red == r && c.green == g && c.blue == b) {
      name = c.name;
      break;
    }
  for (int32_t i = 0; colors && colors[i]; ++i) {
    if (!name.empty() ? strcasecmp(colors[i], name.c_str()) == 0
                      : QoGxNamedColors().empty() && QoUiRpColorRgb(colors[i]) == (rgb & 0xffffff))
      return i;
  }
  return 0;
}

// Moves the controls from one series to another when the list selection changes. If several rows
// are marked the last one wins, and if none is marked the list's current row is taken.
int32_t QoUiRpGAttrSelect(void* block) {
  auto* b = static_cast<QoTUiRpGraphAttrPage*>(block);
  if (!b) return 0;
  int32_t selected = 0;
  for (size_t i = 0; i < b->lines.rows.size(); ++i)
    if (b->lines.rows[i].selected) selected = static_cast<int32_t>(i) + 1;
  if (!selected && b->lines.current > 0) selected = b->lines.current;
  // Selecting the row already on show must change nothing; refilling the controls would discard
  // what has been typed but not yet stored.
  if (selected == b->shownRow) return 0;
  // the row left keeps what was typed
  if (QoTUiRpAttrEntry* e = EntryOf(*b, b->shownRow)) {
    Store(*b, *e);
    b->lines.rows[static_cast<size_t>(b->shownRow - 1)].columns = {e->label};
    b->lines.rebuild = 1;
    b->lines.state.refresh = 1;
  }
  b->shownRow = selected;
  QoTUiRpAttrEntry* e = EntryOf(*b, selected);
  if (!e) {
    Enable(*b, false);
    return 0;
  }
  // The RGB values go along with the indexes, so that a colour the table does not name is shown by
  // its value instead of as the first name.
  Fields(*b, e->label, e->style.linePattern, e->style.lineWidth, e->style.pointStyle,
         e->style.pointSize, ListedColor(b->colors, e->style.lineColor),
         ListedColor(b->colors, e->style.pointColor), e->style.lineColor, e->style.pointColor);
  Enable(*b, true);
  return 0;
}

const QoTMethod* QoUiRpGAttrMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
