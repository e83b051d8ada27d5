/*
 * Edits a vector of doubles behind a list view and writes it to the caller's list at apply. InitH
 * copies the caller's list into the values; each button handler finds the selected row, changes
 * the values and calls Rows, which builds the view again from them. The values are therefore the
 * data and the rows just their picture, and both must have the same length, since a row index is
 * used directly as a value index. Nothing reaches the caller's list before ApplyH.
 */
#include "addons/comm/pages/QoUiPolyEdit.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "core/QoMMem.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

constexpr char kHelp[] = "<comm>Transfer_Function_Coefficients";

QoTUiPolyEdit* PE(void* block) { return static_cast<QoTUiPolyEdit*>(block); }

// The rows again from the values, the selection kept, the order renumbered from 0.
void Rows(QoTUiPolyEdit* b, int32_t selected) {
  b->list.rows.clear();
  for (size_t i = 0; i < b->values.size(); ++i) {
    QoTUiListItem r;
    r.columns = {"", qouicomm::Num("%e", b->values[i])};
    char order[16];
    std::snprintf(order, sizeof order, "%d", static_cast<int>(i));
    r.columns[0] = order;
    r.selected = static_cast<int32_t>(i) == selected ? 1 : 0;
    b->list.rows.push_back(std::move(r));
  }
  // The view counts its current row from 1, with 0 for none: selected 2 becomes 3, and -1 becomes
  // 0.
  b->list.current = selected >= 0 ? selected + 1 : 0;
  qouicomm::Rebuilt(b->list);
  const int32_t n = static_cast<int32_t>(b->values.size());
  // With three values and row 0 selected, Change, Remove and Down are on and Up is off; without a
  // selection all four are off.
  const bool sel = selected >= 0 && selected < n;
  qouicomm::On(b->change.state, sel);
  qouicomm::On(b->remove.state, sel);
  qouicomm::On(b->up.state, sel && selected > 0);
  qouicomm::On(b->down.state, sel && selected < n - 1);
}

const QoTUiLayout& Layout() {
  // The bindings are offsets into the block, not addresses, so one static layout serves every open
  // editor.
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Add(QO_UI_LIST_VIEW, offsetof(QoTUiPolyEdit, list));
    x.Labelled(offsetof(QoTUiPolyEdit, label), offsetof(QoTUiPolyEdit, value));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiPolyEdit, add));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiPolyEdit, change));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiPolyEdit, remove));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiPolyEdit, up));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiPolyEdit, down));
    return x.Layout(QO_UI_PAGE_STANDALONE);
  }();
  return l;
}

QoWord InitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  // The comma operator sets err to 3 and returns 0.
  if (!path || !a) return err = 3, 0;
  auto* b = new QoTUiPolyEdit;
  b->target = reinterpret_cast<QoTList**>(a->argument);
  b->list.columns = {{"Order", 2, 6}, {"Coefficient", 2, 16}};
  b->list.change = QoUiPolyEditSelect;
  b->label.text = "Coefficient:";
  QoUiObjField(b->value, "Coefficient", 6, nullptr, 0.0, -1e300, 1e300, 6);
  b->value.style = QO_UI_FMT_EXP;
  b->add.label = "Add";
  b->change.label = "Change";
  b->remove.label = "Remove";
  b->up.label = "Up";
  b->down.label = "Down";
  b->add.change = QoUiPolyEditAdd;
  b->change.change = QoUiPolyEditChange;
  b->remove.change = QoUiPolyEditRemove;
  b->up.change = QoUiPolyEditUp;
  b->down.change = QoUiPolyEditDown;
  // A null target or a null list opens an empty editor.
  QoUiPolyEditFill(b, b->target ? *b->target : nullptr);
  return qouipage::Record(b);
}

QoWord ApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? PE(a->valueBlock) : nullptr;
  if (!b) return err = 3, 0;
  QoUiPolyEditWrite(b, b->target, err);
  return 0;
}

// Counterpart of the QoMMemAlloc in QoUiPolyEditWrite; the list created there frees its entries
// with it.
void FreeDouble(void* p, QoErr& err) { QoMMemFree(p, err); }

}  // namespace

void QoUiPolyEditFill(QoTUiPolyEdit* b, const QoTList* list) {
  if (!b) return;
  b->values = QoUiPolyToVector(list);
  Rows(b, -1);
}

int32_t QoUiPolyEditSelect(void* block) {
  QoTUiPolyEdit* b = PE(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  if (i >= 0) {
    b->value.value = b->values[size_t(i)];
    b->value.state.refresh = 1;
  }
  // Runs without a selection too, so that the row buttons go off.
  Rows(b, i);
  return 0;
}

int32_t QoUiPolyEditAdd(void* block) {
  QoTUiPolyEdit* b = PE(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  // The new value goes in after the selected row, or at the end when none is selected: with row 1
  // selected it becomes row 2. It is then selected itself, so repeated adds keep the order typed.
  const size_t at = i >= 0 ? size_t(i) + 1 : b->values.size();
  b->values.insert(b->values.begin() + static_cast<std::ptrdiff_t>(at), b->value.value);
  Rows(b, static_cast<int32_t>(at));
  return 0;
}

int32_t QoUiPolyEditChange(void* block) {
  QoTUiPolyEdit* b = PE(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  if (i < 0) return 0;
  b->values[size_t(i)] = b->value.value;
  Rows(b, i);
  return 0;
}

int32_t QoUiPolyEditRemove(void* block) {
  QoTUiPolyEdit* b = PE(block);
  if (!b || b->values.empty()) return 0;
  // A single remaining value is removed even when its row is not selected.
  if (b->values.size() == 1) {
    b->values.clear();
  } else {
    const int32_t i = qouicomm::FirstSelected(b->list);
    if (i < 0) return 0;
    b->values.erase(b->values.begin() + i);
  }
  Rows(b, -1);
  return 0;
}

namespace {
int32_t Move(void* block, int32_t by) {
  QoTUiPolyEdit* b = PE(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->list);
  const int32_t j = i + by;
  // Testing j alone is not enough: without a selection i is -1, and moving down gives j = 0, which
  // looks valid.
  if (i < 0 || j < 0 || j >= static_cast<int32_t>(b->values.size())) return 0;
  std::swap(b->values[size_t(i)], b->values[size_t(j)]);
  // The selection follows the moved value, so repeated presses carry it further.
  Rows(b, j);
  return 0;
}
}  // namespace

int32_t QoUiPolyEditUp(void* block) { return Move(block, -1); }
int32_t QoUiPolyEditDown(void* block) { return Move(block, 1); }

void QoUiPolyEditWrite(const QoTUiPolyEdit* b, QoTList** target, QoErr& err) {
  err = 0;
  if (!b || !target) {
    err = 3;
    return;
  }
  if (!*target) {
    *target = QoUtListCreate(FreeDouble, nullptr, QO_LIST_APPEND, err);
    if (err) return;
  } else {
    // The list is emptied in place, so other holders of the same list pointer still have a live
    // list. An error of the clearing is dropped.
    QoUtListClear(*target, err);
    err = 0;
  }
  for (double v : b->values) {
    auto* d = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
    if (!d) return;
    *d = v;
    QoUtListAddEntry(d, *target, err);
    if (err) {
      // An entry the list did not take is freed here, with its own error variable so that err
      // keeps the reason. Entries added before it stay in the list.
      QoErr e = 0;
      QoMMemFree(d, e);
      return;
    }
  }
}

QoTList* QoUiPolyFromArray(const double* coeff, int32_t n, QoErr& err) {
  QoTUiPolyEdit b;
  for (int32_t i = 0; coeff && i < n; ++i) b.values.push_back(coeff[i]);
  QoTList* out = nullptr;
  // As out starts null, a new list is made even for no coefficients. After an error it may hold
  // just the first of them.
  QoUiPolyEditWrite(&b, &out, err);
  return out;
}

std::vector<double> QoUiPolyToVector(const QoTList* list) {
  std::vector<double> v;
  // Null entries are skipped, so the vector can be shorter than the list's count.
  for (int32_t i = 0; list && i < list->count; ++i)
    if (const auto* d = static_cast<const double*>(list->entries[i])) v.push_back(*d);
  return v;
}

namespace {
using PolyEditRows = qouipage::PageRows<"PolyEdit">;
const QoTMethod kMethods[] = {
    PolyEditRows::Layout<Layout>(),      PolyEditRows::Init(InitH),   PolyEditRows::Apply(ApplyH),
    PolyEditRows::Free<QoTUiPolyEdit>(), PolyEditRows::Help<kHelp>(),
};
}  // namespace

const QoTMethod* QoUiPolyEditMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
