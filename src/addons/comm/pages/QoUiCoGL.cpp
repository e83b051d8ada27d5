/*
 * Edits a list of named gains and losses in dB, on one page shared by two classes. Init copies the
 * owner's list into display rows and a parallel array of values, the buttons work on these two
 * alone, and apply rewrites the owner's list from them. Row i and value i must describe the same
 * entry after each step, since the row keeps its value merely as rounded text. The total is summed
 * from the list on filling and then carried along by the button handlers.
 */
#include "addons/comm/pages/QoUiCoGL.h"

#include <cmath>
#include <cstddef>

#include "addons/comm/QoCommValues.h"
#include "addons/comm/pages/QoUiCommUtil.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

constexpr char kHelp[] = "Additional_Gains__Losses";
constexpr double kSmallest = 1e-6;

QoTUiCoGL* GL(void* block) { return static_cast<QoTUiCoGL*>(block); }

// The text is for display: 1.23456 is shown as 1.2346, while the values array keeps the full
// number.
QoTUiListItem Row(const std::string& name, double value) {
  QoTUiListItem r;
  r.columns = {name, qouicomm::Num("%.4f", value)};
  return r;
}

// Change and Remove work on the selection, so they are enabled only while a row is selected.
void Buttons(QoTUiCoGL* b) {
  const bool sel = qouicomm::FirstSelected(b->list) >= 0;
  qouicomm::On(b->change.state, sel);
  qouicomm::On(b->remove.state, sel);
}

void Total(QoTUiCoGL* b, double total) {
  b->total.value = total;
  b->total.state.refresh = 1;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Add(QO_UI_LIST_VIEW, offsetof(QoTUiCoGL, list));
    x.Labelled(offsetof(QoTUiCoGL, nameLabel), offsetof(QoTUiCoGL, name));
    x.Labelled(offsetof(QoTUiCoGL, valueLabel), offsetof(QoTUiCoGL, value));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiCoGL, add));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiCoGL, change));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiCoGL, remove));
    x.Labelled(offsetof(QoTUiCoGL, totalLabel), offsetof(QoTUiCoGL, total));
    return x.Layout(QO_UI_PAGE_STANDALONE);
  }();
  return l;
}

QoWord InitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  if (!path || !a) return err = 3, 0;
  auto* b = new QoTUiCoGL;
  // The argument is the address of the owner's list pointer, not the list, so that apply can
  // create a list where there is none.
  b->target = reinterpret_cast<QoTList**>(a->argument);
  b->list.columns = {{"Gains & Losses", 0, 24}, {"Value (dB)", 2, 12}};
  b->list.change = QoUiCoGLSelect;
  b->nameLabel.text = "Name:";
  b->valueLabel.text = "Value (dB):";
  b->totalLabel.text = "Total:";
  b->name.valueKind = QO_UI_EDIT_TEXT;
  b->name.name = "name";
  QoTList* units = QoUiObjUnitSet(path);
  double lo = 0, hi = 0;
  QoCommValueBounds(QO_CO_VAL_GAIN, lo, hi);
  QoUiObjField(b->value, "value", 6, units, 0.0, lo, hi, 4);
  // The sum may leave the range allowed for a single entry, so its bounds are practically open.
  QoUiObjField(b->total, "total", 6, units, 0.0, -1e300, 1e300, 4);
  b->total.editable = 0;
  b->add.label = "Add";
  b->change.label = "Change";
  b->remove.label = "Remove";
  b->add.change = QoUiCoGLAdd;
  b->change.change = QoUiCoGLChange;
  b->remove.change = QoUiCoGLRemove;
  // Comes after the fields are set up, because setting up the total puts it to 0. Without a target
  // or a list the page opens empty.
  QoUiCoGLFill(b, b->target ? *b->target : nullptr);
  return qouipage::Record(b);
}

QoWord ApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? GL(a->valueBlock) : nullptr;
  if (!b) return err = 3, 0;
  QoUiCoGLWrite(b, b->target, err);
  return 0;
}

}  // namespace

void QoUiCoGLFill(QoTUiCoGL* b, const QoTList* list) {
  if (!b) return;
  b->list.rows.clear();
  b->values.clear();
  for (int32_t i = 0; list && i < list->count; ++i) {
    const auto* g = static_cast<const QoTRfGainLoss*>(list->entries[i]);
    // A null entry is skipped for rows and values alike, which keeps their indices equal.
    if (!g) continue;
    b->list.rows.push_back(Row(g->description ? g->description : "", g->value));
    b->values.push_back(g->value);
  }
  qouicomm::Rebuilt(b->list);
  Total(b, QoUiCoGLTotal(list));
  Buttons(b);
}

int32_t QoUiCoGLSelect(void* block) {
  QoTUiCoGL* b = GL(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  if (i >= 0) {
    b->name.text = b->list.rows[size_t(i)].columns[0];
    // Taken from the values and not from the row's text, so that pressing Change without an edit
    // does not round the entry.
    b->value.value = b->values[size_t(i)];
    b->name.state.refresh = b->value.state.refresh = 1;
  }
  Buttons(b);
  return 0;
}

int32_t QoUiCoGLAdd(void* block) {
  QoTUiCoGL* b = GL(block);
  if (!b) return 0;
  if (b->name.text.empty()) {
    QoUiObjInfo({"Please specify", "a label"});
    return 0;
  }
  // Compares the magnitude, so a loss such as -3 passes while 0 or 0.0000005 is refused.
  if (std::fabs(b->value.value) < kSmallest) {
    QoUiObjInfo({"Please specify a", "non-zero value"});
    return 0;
  }
  b->list.rows.push_back(Row(b->name.text, b->value.value));
  b->values.push_back(b->value.value);
  Total(b, b->total.value + b->value.value);
  qouicomm::Rebuilt(b->list);
  Buttons(b);
  return 0;
}

int32_t QoUiCoGLChange(void* block) {
  QoTUiCoGL* b = GL(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  if (i < 0 || b->name.text.empty()) return 0;
  // Must come before the value is overwritten, as it takes the old one out: a total of 5 with 2
  // changed to 3 gives 6.
  Total(b, b->total.value + b->value.value - b->values[size_t(i)]);
  b->values[size_t(i)] = b->value.value;
  QoTUiListItem& r = b->list.rows[size_t(i)];
  // Replaces just the columns, so this assignment leaves the row's selected flag alone.
  r.columns = Row(b->name.text, b->value.value).columns;
  qouicomm::Rebuilt(b->list);
  return 0;
}

int32_t QoUiCoGLRemove(void* block) {
  QoTUiCoGL* b = GL(block);
  if (!b || b->list.rows.empty()) return 0;
  // A single row is removed whether or not it is selected, and the total is set to exactly 0,
  // without the rounding rest a subtraction could leave.
  if (b->list.rows.size() == 1) {
    b->list.rows.clear();
    b->values.clear();
    Total(b, 0.0);
  } else {
    double total = b->total.value;
    // Runs from the end so that an erase does not shift rows still to be visited: with rows 1 and
    // 3 selected, 3 goes first and 1 keeps its index.
    for (size_t i = b->list.rows.size(); i-- > 0;) {
      if (!b->list.rows[i].selected) continue;
      total -= b->values[i];
      b->list.rows.erase(b->list.rows.begin() + static_cast<std::ptrdiff_t>(i));
      b->values.erase(b->values.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Total(b, total);
  }
  // The old position may lie past the end of the shortened list.
  b->list.current = 0;
  qouicomm::Rebuilt(b->list);
  Buttons(b);
  return 0;
}

void QoUiCoGLWrite(const QoTUiCoGL* b, QoTList** target, QoErr& err) {
  err = 0;
  if (!b || !target) {
    err = 3;
    return;
  }
  if (!*target) {
    *target = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, err);
    if (err) return;
  } else {
    // An existing list is emptied and refilled in place, so the owner's pointer keeps its value.
    QoUtListClear(*target, err);
    err = 0;
  }
  for (size_t i = 0; i < b->list.rows.size(); ++i) {
    // A failure here or below ends the writing with err set; the entries added before it stay in
    // the list.
    auto* g = QoMMemNew<QoTRfGainLoss>(err);
    if (!g) return;
    g->description = QoUtFileNewText(b->list.rows[i].columns[0].c_str());
    g->value = b->values[i];
    QoUtListAddEntry(g, *target, err);
    if (err) {
      QoErr e = 0;
      // The entry did not get into the list, so it is freed here; the separate code keeps the
      // reason in err.
      QoRfGainLossFree(g, e);
      return;
    }
  }
}

// QoUiCoGLFill passes null when there is no list yet, so the helper has to accept it.
double QoUiCoGLTotal(const QoTList* list) { return qouicomm::GainLossTotal(list); }

namespace {
using CoGLRows = qouipage::PageRows<"CoGL">;
using RfGLRows = qouipage::PageRows<"RfGL">;
// Both classes get the same handlers. There is no Verify row; the name and value are checked when
// the user presses Add.
const QoTMethod kMethods[] = {
    CoGLRows::Layout<Layout>(),  CoGLRows::Init(InitH),   CoGLRows::Apply(ApplyH),
    CoGLRows::Free<QoTUiCoGL>(), CoGLRows::Help<kHelp>(), RfGLRows::Layout<Layout>(),
    RfGLRows::Init(InitH),       RfGLRows::Apply(ApplyH), RfGLRows::Free<QoTUiCoGL>(),
    RfGLRows::Help<kHelp>(),
};
}  // namespace

const QoTMethod* QoUiCoGLMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
