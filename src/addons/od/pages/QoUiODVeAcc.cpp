/*
 * Edits a satellite's list of acceleration entries on a page that works on its own copy. The
 * entries are read from the satellite when the block is made, one selected entry at a time is
 * edited through shared fields, and Apply writes the whole list back. The 1-based index current
 * ties fields to entries, with 0 for no selection. The fields are newer than the selected entry
 * until Store copies them, so Store has to run before current moves or the list is written. Verify
 * checks the times without storing anything.
 */
#include "addons/od/pages/QoUiODVeAcc.h"

#include <cstring>
#include <iterator>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoODErrors.h"
#include "addons/od/engine/QoODError.h"
#include "addons/od/pages/QoUiODPage.h"
#include "addons/od/pages/QoUiODTool.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using qouipage::At;
using qouipage::Record;

namespace {

// In seconds, so a new entry ends 4 hours after time zero.
constexpr double kAccDefaultStop = 14400;

// The entry the Add button makes and the fields show at opening.
QoTODAccel Fresh() {
  QoTODAccel a{};
  a.alongTrackId = 3;
  a.stop = kAccDefaultStop;
  return a;
}

// Values and sigmas are compared byte for byte, which suits finding an exact copy again but would
// tell 0.0 from -0.0.
bool Same(const QoTODAccel& a, const QoTODAccel& b) {
  return a.alongTrackId == b.alongTrackId && a.estimate == b.estimate && a.hasTimes == b.hasTimes &&
         a.start == b.start && a.stop == b.stop &&
         std::memcmp(a.values, b.values, sizeof a.values) == 0 &&
         std::memcmp(a.sigmas, b.sigmas, sizeof a.sigmas) == 0;
}

// The choice holds a position, while the entry needs the item's value: position 1 gives 4
// (In-plane). With no valid position the id falls back to 3, Alongtrack.
QoTODAccel Fields(const QoTUiODVeAcc* b) {
  QoTODAccel a{};
  const int32_t sel = b->alongTrack.selected;
  a.alongTrackId = sel >= 0 && sel < int32_t(b->alongTrack.items.size())
                       ? b->alongTrack.items[size_t(sel)].value
                       : 3;
  a.estimate = b->estimate.value ? 1 : 0;
  a.values[0] = b->radial.value;
  a.values[1] = b->along.value;
  a.values[2] = b->cross.value;
  for (int32_t i = 0; i < 3; ++i) a.sigmas[i] = b->sigmas[i].value;
  a.hasTimes = b->timeBounded.value ? 1 : 0;
  a.start = b->start.value;
  a.stop = b->stop.value;
  return a;
}

// The reverse of Fields. The estimate flag and the sigmas are loaded too although the page hides
// them, because the next Store rebuilds the entire entry from the widgets and would otherwise give
// it another entry's values.
void Show(QoTUiODVeAcc* b, const QoTODAccel& a) {
  if (!QoUiChoiceSetByValue(&b->alongTrack, a.alongTrackId)) b->alongTrack.selected = 0;
  b->estimate.value = a.estimate ? 1 : 0;
  b->radial.value = a.values[0];
  b->along.value = a.values[1];
  b->cross.value = a.values[2];
  for (int32_t i = 0; i < 3; ++i) b->sigmas[i].value = a.sigmas[i];
  b->timeBounded.value = a.hasTimes ? 1 : 0;
  b->start.value = a.start;
  b->stop.value = a.stop;
  for (QoTUiWidgetState* s :
       {&b->alongTrack.state, &b->estimate.state, &b->radial.state, &b->along.state,
        &b->cross.state, &b->timeBounded.state, &b->start.state, &b->stop.state})
    s->refresh = 1;
  for (QoTUiEdit& s : b->sigmas) s.state.refresh = 1;
}

// Every field, label and the Delete button on or off; the times follow time bounded.
void Enable(QoTUiODVeAcc* b, bool on) {
  for (QoTUiWidgetState* s : {&b->alongTrack.state, &b->timeBounded.state, &b->remove.state})
    QoUiODEnable(*s, on);
  for (QoTUiEdit* f : {&b->radial, &b->along, &b->cross}) QoUiODEnableEdit(*f, on);
  for (QoTUiStatic& s : b->labels) QoUiODEnable(s.state, on);
  QoUiODVeAccBounded(b);
  // Must follow the call above, which enables the times whenever the box is ticked; a disabled
  // page needs them off regardless.
  if (!on)
    for (QoTUiEdit* f : {&b->start, &b->stop}) QoUiODEnableEdit(*f, false);
}

// The selected row takes the fields.
void Store(QoTUiODVeAcc* b) {
  // With current at 0 the fields belong to no entry, so what they hold is dropped here. This is
  // what makes a call safe to repeat after a deletion or before any selection.
  if (b->current < 1 || size_t(b->current) > b->entries.size()) return;
  b->entries[size_t(b->current) - 1] = Fields(b);
  b->rows.rows[size_t(b->current) - 1].changed = 1;
}

// Builds the rows anew from entries and current, so both must be up to date first. The changed
// marks set by Store are lost with the old rows.
void Rows(QoTUiODVeAcc* b) {
  b->rows.rows.assign(b->entries.size(), QoTUiListItem{});
  QoUiODNumberRows(b->rows.rows);
  for (size_t i = 0; i < b->rows.rows.size(); ++i)
    b->rows.rows[i].selected = int32_t(i + 1) == b->current;
  b->rows.current = b->current;
  b->rows.rebuild = 1;
  b->rows.state.refresh = 1;
}

// Copies the entries by value, so edits on the page reach the satellite only through Apply. A
// satellite without a list gives an empty page.
void FromSatellite(QoTUiODVeAcc* b) {
  b->entries.clear();
  QoErr e = 0;
  QoTList* l = b->od ? b->od->accels : nullptr;
  for (int32_t i = 1, n = l ? QoUtListNumEntries(l, e) : 0; i <= n; ++i)
    if (auto* a = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(i, l, e)))
      b->entries.push_back(*a);
}

// Built once, on first use. Widgets are found by their byte offset in the block, and the second
// and third labels by stepping whole QoTUiStatic sizes from the first. The estimate box and the
// sigmas have no binding.
const QoTUiLayout& AccLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODVeAcc;
    x.bindings = {{QO_UI_LIST, 1, 1, At(offsetof(B, rows)), ""},
                  {QO_UI_BUTTON, 2, 1, At(offsetof(B, add)), ""},
                  {QO_UI_BUTTON, 3, 1, At(offsetof(B, remove)), ""},
                  // each field after the label that names it
                  {QO_UI_CHOICE, 4, 1, At(offsetof(B, alongTrack)), "Alongtrack/Inplane:"},
                  {QO_UI_STATIC, 5, 1, At(offsetof(B, labels)), ""},
                  {QO_UI_EDIT, 9, 1, At(offsetof(B, radial)), ""},
                  {QO_UI_EDIT, 10, 1, At(offsetof(B, along)), ""},
                  {QO_UI_STATIC, 6, 1, At(offsetof(B, labels) + sizeof(QoTUiStatic)), ""},
                  {QO_UI_EDIT, 11, 1, At(offsetof(B, cross)), ""},
                  {QO_UI_CHECK, 8, 1, At(offsetof(B, timeBounded)), "Time bounded"},
                  {QO_UI_EDIT, 12, 1, At(offsetof(B, start)), ""},
                  {QO_UI_STATIC, 7, 1, At(offsetof(B, labels) + 2 * sizeof(QoTUiStatic)), ""},
                  {QO_UI_EDIT, 13, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_BUTTON, 14, 1, At(offsetof(B, report)), ""}};
    return x;
  }();
  return l;
}

QoTODVehicle* Ve(QoWord data) { return reinterpret_cast<QoTODVehicle*>(data); }

QoWord AccInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Ve(data)) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  return Record(QoUiODVeAccNew(path, Ve(data)));
}
QoWord AccApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODVeAcc>(arg)) QoUiODVeAccApply(b);
  return 0;
}
// The result is a pointer to message lines passed as a word; 0 means there is nothing to report.
QoWord AccVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiODVeAcc>(arg);
  return b ? reinterpret_cast<QoWord>(QoUiODVeAccVerify(b)) : 0;
}

constexpr char kAccHelp[] = "<kelm>Setting_General_Accelerations";

using KelmAccelRows = qouipage::PageRows<"KelmAccel">;
const QoTMethod kAccMethods[] = {
    KelmAccelRows::Layout<AccLayout>(),  KelmAccelRows::Init(AccInit),
    KelmAccelRows::Apply(AccApply),      KelmAccelRows::Verify(AccVerify),
    KelmAccelRows::Free<QoTUiODVeAcc>(), KelmAccelRows::Help<kAccHelp>(),
};

const std::vector<std::string> kBadTimes = {"Invalid start/stop times",
                                            "Start time is greater than stop time"};

}  // namespace

QoTUiODVeAcc* QoUiODVeAccNew(const char* path, QoTODVehicle* od) {
  auto* b = new QoTUiODVeAcc;
  b->path = path ? path : "";
  b->od = od;
  QoTList* units = QoUiObjUnitSet(path);
  b->rows.change = QoUiODVeAccSelect;
  b->add.label = "Add";
  b->add.change = QoUiODVeAccAdd;
  b->remove.label = "Delete";
  b->remove.change = QoUiODVeAccDelete;
  b->report.label = "Report...";
  b->report.change = [](void* blk) {
    if (blk) QoUiODOpenReport(static_cast<QoTUiODVeAcc*>(blk)->path, "KELM Accel Inputs");
    return int32_t(0);
  };
  b->alongTrack.items = {{"Alongtrack", 3, 0}, {"In-plane", 4, 0}};
  b->labels[0].text = "Radial:";
  b->labels[1].text = "Crosstrack:";
  b->labels[2].text = "Stop Time:";
  b->timeBounded.label = "Time bounded";
  b->timeBounded.change = QoUiODVeAccBounded;
  // Accelerations may be negative, whereas the sigmas below start at 0.
  for (auto [f, name] : {std::pair{&b->radial, "Radial Acceleration"},
                         {&b->along, "Alongtrack/Inplane Acceleration"},
                         {&b->cross, "Crosstrack Acceleration"}})
    QoUiODField(*f, name, QO_OD_DIM_ACCEL, units, 0, -1e300, 1e300, 4, QO_UI_FMT_EXP);
  static const char* const kSigmaNames[3] = {"Radial Accel Sigma", "Alongtrack/Inplane Accel Sigma",
                                             "Crosstrack Accel Sigma"};
  for (int32_t i = 0; i < 3; ++i) {
    QoUiODField(b->sigmas[i], kSigmaNames[i], QO_OD_DIM_ACCEL, units, 0, 0, 1e300, 4,
                QO_UI_FMT_EXP);
    b->sigmas[i].state.shown = 0;
  }
  b->estimate.state.shown = 0;
  QoUiODDateField(b->start, "Start Time", units, 0);
  QoUiODDateField(b->stop, "Stop Time", units, kAccDefaultStop);
  b->stop.change = QoUiODVeAccStop;
  // The entries are loaded before Rows, which sizes the row list from them. Nothing is selected
  // yet, so the fields show a fresh entry that is not in the list.
  FromSatellite(b);
  b->current = 0;
  Rows(b);
  Show(b, Fresh());
  QoUiODVeAccBounded(b);
  return b;
}

int32_t QoUiODVeAccSelect(void* block) {
  auto* b = static_cast<QoTUiODVeAcc*>(block);
  if (!b) return 0;
  const int32_t row = b->rows.current;
  if (row < 1 || size_t(row) > b->entries.size()) return 0;
  // Saves the fields to the entry being left, so it has to come before current changes. Picking
  // the same row again stores and reloads the same values.
  Store(b);
  b->current = row;
  for (size_t i = 0; i < b->rows.rows.size(); ++i) b->rows.rows[i].selected = int32_t(i + 1) == row;
  Show(b, b->entries[size_t(row) - 1]);
  Enable(b, true);
  return 0;
}

int32_t QoUiODVeAccAdd(void* block) {
  auto* b = static_cast<QoTUiODVeAcc*>(block);
  if (!b) return 0;
  // Keeps the edits of the previously selected entry before the fields are refilled.
  Store(b);
  // the new entry holds what its fields show, the stop of 14400 s included
  b->entries.push_back(Fresh());
  b->current = int32_t(b->entries.size());
  Rows(b);
  Show(b, b->entries.back());
  Enable(b, true);
  return 0;
}

int32_t QoUiODVeAccDelete(void* block) {
  auto* b = static_cast<QoTUiODVeAcc*>(block);
  if (!b || b->current < 1 || size_t(b->current) > b->entries.size()) return 0;
  b->entries.erase(b->entries.begin() + (b->current - 1));
  // Deselecting keeps a later Store from writing the deleted entry's leftover fields over the one
  // that moved up: after deleting row 2 of 3, the old row 3 is row 2.
  b->current = 0;
  Rows(b);
  b->estimate.value = 0;
  b->timeBounded.value = 0;
  b->timeBounded.state.refresh = 1;
  Enable(b, false);
  return 0;
}

int32_t QoUiODVeAccBounded(void* block) {
  auto* b = static_cast<QoTUiODVeAcc*>(block);
  if (b)
    for (QoTUiEdit* f : {&b->start, &b->stop}) QoUiODEnableEdit(*f, b->timeBounded.value != 0);
  return 0;
}

// Warns as soon as the stop time is edited, without changing it. Equal times are accepted.
int32_t QoUiODVeAccStop(void* block) {
  auto* b = static_cast<QoTUiODVeAcc*>(block);
  if (b && b->timeBounded.value && b->stop.value < b->start.value) QoODShowMessage(kBadTimes);
  return 0;
}

// Returns null when the times are in order. Otherwise the lines belong to the block and last until
// the next call: a time-bounded entry with start 7200 and stop 3600 is reported, while the same
// times without the bound pass.
const QoTUiMsgLines* QoUiODVeAccVerify(QoTUiODVeAcc* b) {
  b->message = {};
  // only time-bounded entries have times to check, the one in the fields as well
  bool bad = false;
  if (b->entries.empty()) bad = b->timeBounded.value && b->stop.value < b->start.value;
  for (size_t i = 0; i < b->entries.size() && !bad; ++i) {
    // The selected entry is read from the fields, as its stored copy may be older.
    const QoTODAccel a = int32_t(i + 1) == b->current ? Fields(b) : b->entries[i];
    bad = a.hasTimes && a.stop < a.start;
  }
  if (bad) b->message.lines = kBadTimes;
  return bad ? &b->message : nullptr;
}

void QoUiODVeAccApply(QoTUiODVeAcc* b) {
  if (!b || !b->od) return;
  Store(b);
  const bool remember = b->current >= 1 && size_t(b->current) <= b->entries.size();
  // A copy, because entries is refilled below and the row number may no longer fit.
  const QoTODAccel kept = remember ? b->entries[size_t(b->current) - 1] : QoTODAccel{};
  QoErr e = 0;
  if (!b->od->accels)
    b->od->accels = QoUtListCreate(QoVeODAccelFree, QoVeODAccelCompare, 4, e);
  else
    QoUtListClear(b->od->accels, e);
  for (const QoTODAccel& x : b->entries) {
    // Each entry gets its own allocation, since the list is handed the pointer while the page
    // keeps separate copies.
    auto* a = QoMMemNew<QoTODAccel>(e);
    if (!a) continue;
    *a = x;
    QoUtListAddEntry(a, b->od->accels, e);
  }
  // the rows in the satellite's sorted order, the edited entry selected again
  FromSatellite(b);
  // The edited entry is found by content. Among duplicates the first match is taken, which shows
  // the same values; with no match nothing stays selected.
  b->current = 0;
  if (remember)
    for (size_t i = 0; i < b->entries.size(); ++i)
      if (Same(b->entries[i], kept)) {
        b->current = int32_t(i + 1);
        break;
      }
  Rows(b);
  if (b->current) {
    Show(b, b->entries[size_t(b->current) - 1]);
    Enable(b, true);
  }
}

const QoTMethod* QoUiODVeAccMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kAccMethods));
  return kAccMethods;
}
