/*
 * Lets the user build a target schedule from the times at which a sensor's or vehicle's targets
 * are in view. TgtInit fetches the object's lists and turns their intervals into rows that name a
 * target by its index in the block. The buttons and the filter change those rows, and Fill then
 * rebuilds the visible lists from them, so a list position is also a row index. TgtApply turns the
 * schedule rows back into an interval list and sends it to the object.
 */
#include "pages/objects/QoUiTgtTimes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtInterval.h"

namespace {

constexpr int32_t kDate = 2;

// The head that the sensor's and the vehicle's target entries share.
struct TargetHead {
  char* path;
  QoWord data;
};

// The lists GetTargetTimesData answers: a sensor's record holds two 32-bit words before its
// lists, a vehicle's two pointer-sized ones.
struct Times {
  int32_t use = 0;
  QoTList* inviews = nullptr;
  QoTList* schedule = nullptr;
  QoTList* assigned = nullptr;
};
// Compares the second last component: in ".../Sensor/Sen1" it is "Sensor". A path with a single
// slash works too, because c is then npos and c + 1 wraps to 0.
bool IsSensor(const std::string& path) {
  const size_t s = path.rfind('/');
  if (s == std::string::npos || s == 0) return false;
  const size_t c = path.rfind('/', s - 1);
  return path.compare(c + 1, s - c - 1, "Sensor") == 0;
}
bool Fetch(const char* path, Times& t) {
  QoErr e = 0;
  void* rec = reinterpret_cast<void*>(ExecFirst(path, QO_LOCAL, "GetTargetTimesData", 0, e));
  if (e || !rec) return false;
  // The object's class decides how the record is read. With 64-bit pointers a sensor's lists begin
  // at byte 8 and a vehicle's at byte 16, so the wrong struct would take other data for list
  // pointers.
  if (IsSensor(path)) {
    struct Sn {
      int32_t valid, use;
      QoTList *inviews, *schedule, *assigned;
    };
    auto* r = static_cast<Sn*>(rec);
    t = {r->use, r->inviews, r->schedule, r->assigned};
  } else {
    struct Ve {
      intptr_t reserved, use;
      QoTList *inviews, *schedule, *assigned;
    };
    auto* r = static_cast<Ve*>(rec);
    t = {static_cast<int32_t>(r->use), r->inviews, r->schedule, r->assigned};
  }
  // Frees just the outer record. The list pointers copied into t are still read by TgtInit
  // afterwards.
  QoMMemFree(rec, e);
  return true;
}

// Finds the assigned target that an interval refers to. The same entry, the same data or the same
// path will do, since the interval may point to a different entry for the same target. Returns -1
// for a null or unknown reference.
int32_t IndexOf(const QoTUiGnTgtTm* b, const void* extra) {
  if (!extra) return -1;
  const auto* h = static_cast<const TargetHead*>(extra);
  for (size_t i = 0; i < b->targets.size(); ++i) {
    const auto* t = static_cast<const TargetHead*>(b->targets[i]);
    if (t == h || (h->data && t->data == h->data) ||
        (h->path && t->path && std::strcmp(h->path, t->path) == 0))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Needs b->targets to be filled first. An interval whose target is not among the assigned ones is
// dropped, so every row's index is valid for targets and names.
std::vector<QoTUiTgtTimesRow> Rows(const QoTUiGnTgtTm* b, const QoTList* l) {
  std::vector<QoTUiTgtTimesRow> out;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    const int32_t k = IndexOf(b, iv->extra);
    if (k >= 0) out.push_back({iv->start, iv->stop, k});
  }
  return out;
}

std::string TimeText(const QoTUiGnTgtTm* b, double t) {
  // Formatting a copy of the start field gives the lists the same unit and precision as the edit
  // fields, without disturbing what the user typed.
  QoTUiEdit f = b->start;
  f.value = t;
  return QoUiEditFormat(f);
}

void Fill(const QoTUiGnTgtTm* b, QoTUiList& list, const std::vector<QoTUiTgtTimesRow>& rows) {
  std::vector<int32_t> selected;
  // Selection is carried over by position. That is right as long as the rows stay the same, so
  // callers that add, remove or reorder rows clear list.rows first. Otherwise the mark on row 2
  // would pass to whatever row is now second.
  for (const QoTUiListItem& r : list.rows) selected.push_back(r.selected);
  list.rows.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    QoTUiListItem it;
    it.columns = {b->names[static_cast<size_t>(rows[i].target)], TimeText(b, rows[i].start),
                  TimeText(b, rows[i].stop)};
    it.selected = i < selected.size() ? selected[i] : 0;
    list.rows.push_back(std::move(it));
  }
  list.rebuild = 1;
  list.state.refresh = 1;
}

const QoTUiLayout& TgtLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder b;
    b.Add(QO_UI_LIST_VIEW, offsetof(QoTUiGnTgtTm, inviews));
    b.Add(QO_UI_CHECK, offsetof(QoTUiGnTgtTm, useSchedule), "Use Schedule");
    b.Add(QO_UI_BUTTON, offsetof(QoTUiGnTgtTm, add));
    b.Add(QO_UI_BUTTON, offsetof(QoTUiGnTgtTm, modify));
    b.Add(QO_UI_BUTTON, offsetof(QoTUiGnTgtTm, remove));
    b.Add(QO_UI_EDIT, offsetof(QoTUiGnTgtTm, start));
    b.Add(QO_UI_EDIT, offsetof(QoTUiGnTgtTm, stop));
    b.Add(QO_UI_CHOICE, offsetof(QoTUiGnTgtTm, target));
    b.Add(QO_UI_CHOICE, offsetof(QoTUiGnTgtTm, showTarget));
    b.Add(QO_UI_LIST_VIEW, offsetof(QoTUiGnTgtTm, schedule));
    return b.Layout(0x8004);
  }();
  return l;
}

QoWord TgtInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  Times t;
  if (!Fetch(path, t)) {
    QoUiObjInfo({"Sensor has no Targets OR", "Targeting has not been Applied"});
    return 0;
  }
  auto* b = new QoTUiGnTgtTm;
  b->units = QoUiObjUnitSet(path);
  // targets and names grow together, so one index serves both. An entry without a path gets its
  // name from the instance path of its data, and that string has to be freed here.
  for (int32_t i = 0; t.assigned && i < t.assigned->count; ++i) {
    b->targets.push_back(t.assigned->entries[i]);
    const auto* h = static_cast<const TargetHead*>(t.assigned->entries[i]);
    std::string name = h->path ? h->path : "";
    if (name.empty() && h->data) {
      QoErr pe = 0;
      if (char* full = QoUtGetInstPath(h->data, pe)) {
        name = full;
        QoMMemFree(full, pe);
      }
    }
    b->names.push_back(QoUiObjNameOf(name));
  }
  QoUiObjField(b->start, "Start Time", kDate, b->units, 0, -9999999999.0, 9999999999.0, 3);
  QoUiObjField(b->stop, "Stop Time", kDate, b->units, 0, -9999999999.0, 9999999999.0, 3);
  b->start.tag = QO_UI_TAG_START;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  // Must follow the loop above, because the rows look up their targets in b->targets.
  b->allInviews = Rows(b, t.inviews);
  b->scheduleRows = Rows(b, t.schedule);
  b->useSchedule.value = t.use ? 1 : 0;
  b->add.label = "Add";
  b->modify.label = "Modify";
  b->remove.label = "Remove";
  b->add.change = QoUiTgtTimesAdd;
  b->modify.change = QoUiTgtTimesModify;
  b->remove.change = QoUiTgtTimesRemove;
  QoUiChoiceInit(&b->target, b->names, 0);
  // The extra first item shifts this choice by one against names, which QoUiTgtTimesFilter takes
  // back.
  std::vector<std::string> shown{"All Targets"};
  shown.insert(shown.end(), b->names.begin(), b->names.end());
  QoUiChoiceInit(&b->showTarget, shown, 0);
  b->showTarget.change = QoUiTgtTimesFilter;
  for (QoTUiList* l : {&b->inviews, &b->schedule}) {
    l->columns = {{"Target", 0, 16}, {"Start", 0, 24}, {"Stop", 0, 24}};
    l->multiple = 1;
  }
  b->inviews.change = QoUiTgtTimesPickInview;
  b->schedule.change = QoUiTgtTimesPickSchedule;
  if (!b->allInviews.empty()) {
    b->start.value = b->allInviews[0].start;
    b->stop.value = b->allInviews[0].stop;
  }
  // Fills both lists for the first time. It relies on names and on the start field, whose format
  // the row texts use.
  QoUiTgtTimesFilter(b);
  return qouipage::Record(b);
}

QoWord TgtApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiGnTgtTm*>(a->valueBlock) : nullptr;
  if (!path || !b) return err = QoUiObjNullError(path), 0;
  QoErr e = 0;
  // the intervals name the object's own assigned entries; the object copies what it keeps
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (const QoTUiTgtTimesRow& r : b->scheduleRows) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv || !list) break;
    iv->start = r.start;
    iv->stop = r.stop;
    iv->extra = nullptr;
    // The target is attached after the insertion, so extra is null while the list places the
    // interval.
    QoUtListAddEntry(iv, list, e);
    iv->extra = b->targets[static_cast<size_t>(r.target)];
  }
  // Of the commands sent here, this is the one whose error is reported through err. Errors from
  // the following ones are dropped.
  ExecFirst(path, QO_LOCAL, "SetTgtSchedule", reinterpret_cast<QoWord>(list), err);
  QoErr ue = 0;
  ExecFirst(path, QO_LOCAL, "SetUseSchedule", static_cast<QoWord>(b->useSchedule.value ? 1 : 0),
            ue);
  // the entries are borrowed: the list frees only the intervals
  for (int32_t i = 0; list && i < list->count; ++i)
    static_cast<QoTUtInterval*>(list->entries[i])->extra = nullptr;
  if (list) QoUtListDelete(list, e);
  QoErr ge = 0;
  ExecFirst(path, QO_UP, "UpdateGfx", 0, ge);
  return 0;
}

constexpr char kHelpTgt[] = "Target_Schedule";

using TgtTimesRows = qouipage::PageRows<"TgtTimes">;
const QoTMethod kMethods[] = {
    TgtTimesRows::Layout<TgtLayout>(), TgtTimesRows::Init(TgtInit),
    TgtTimesRows::Apply(TgtApply),     TgtTimesRows::Free<QoTUiGnTgtTm>(),
    TgtTimesRows::Help<kHelpTgt>(),
};

// The clamp keeps the index inside targets: with three targets a selection of 5 becomes 2, and -1
// becomes 0. With no targets it would still give 0, so callers test for an empty list first.
QoTUiTgtTimesRow Typed(const QoTUiGnTgtTm* b) {
  return {
      b->start.value, b->stop.value,
      std::clamp(b->target.selected, 0, std::max(0, static_cast<int32_t>(b->targets.size()) - 1))};
}

// Stable, so among rows with the same start a newly added one comes after those already there.
void Sort(std::vector<QoTUiTgtTimesRow>& rows) {
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const QoTUiTgtTimesRow& x, const QoTUiTgtTimesRow& y) { return x.start < y.start; });
}

void Load(QoTUiGnTgtTm* b, const QoTUiTgtTimesRow& r) {
  b->start.value = r.start;
  b->stop.value = r.stop;
  b->target.selected = r.target;
  b->start.state.refresh = b->stop.state.refresh = b->target.state.refresh = 1;
}

}  // namespace

void QoUiTgtTimesShow(QoTUiGnTgtTm* b) {
  if (!b) return;
  Fill(b, b->inviews, b->inviewRows);
  Fill(b, b->schedule, b->scheduleRows);
}

int32_t QoUiTgtTimesFilter(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b) return 0;
  // With "All Targets" at position 0, selecting item 2 gives 1, the second target.
  const int32_t which = b->showTarget.selected - 1;  // -1: every target
  b->inviewRows.clear();
  for (const QoTUiTgtTimesRow& r : b->allInviews)
    if (which < 0 || r.target == which) b->inviewRows.push_back(r);
  // The filtered rows may differ from those shown, so old selections are discarded. The schedule
  // is unchanged and keeps its own.
  b->inviews.rows.clear();
  QoUiTgtTimesShow(b);
  return 0;
}

int32_t QoUiTgtTimesAdd(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b || b->targets.empty()) return 0;
  if (b->stop.value < b->start.value) {
    QoUiObjInfo({"The stop time must not be before the start time."});
    return 0;
  }
  // Equal start and stop times are accepted. Only a stop before the start is turned away above.
  b->scheduleRows.push_back(Typed(b));
  Sort(b->scheduleRows);
  b->schedule.rows.clear();
  QoUiTgtTimesShow(b);
  return 0;
}

int32_t QoUiTgtTimesModify(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b || b->targets.empty()) return 0;
  if (b->stop.value < b->start.value) {
    QoUiObjInfo({"The stop time must not be before the start time."});
    return 0;
  }
  // Replaces the first selected row and leaves any further selected ones alone. After the sort the
  // index i may belong to another row, which is why the routine returns at once. With nothing
  // selected the typed values are added as a new row.
  for (size_t i = 0; i < b->schedule.rows.size() && i < b->scheduleRows.size(); ++i)
    if (b->schedule.rows[i].selected) {
      b->scheduleRows[i] = Typed(b);
      Sort(b->scheduleRows);
      b->schedule.rows.clear();
      QoUiTgtTimesShow(b);
      return 0;
    }
  return QoUiTgtTimesAdd(b);
}

int32_t QoUiTgtTimesRemove(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b) return 0;
  std::vector<QoTUiTgtTimesRow> kept;
  // Drops every selected row in one pass. A row without a counterpart in the visible list counts
  // as unselected and is kept.
  for (size_t i = 0; i < b->scheduleRows.size(); ++i)
    if (i >= b->schedule.rows.size() || !b->schedule.rows[i].selected)
      kept.push_back(b->scheduleRows[i]);
  b->scheduleRows = std::move(kept);
  b->schedule.rows.clear();
  QoUiTgtTimesShow(b);
  return 0;
}

int32_t QoUiTgtTimesPickInview(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b) return 0;
  // The list allows several selections, and the first one is loaded into the edit fields.
  // inviewRows is used rather than allInviews because it matches the filtered list position by
  // position.
  for (size_t i = 0; i < b->inviews.rows.size() && i < b->inviewRows.size(); ++i)
    if (b->inviews.rows[i].selected) return Load(b, b->inviewRows[i]), 0;
  return 0;
}

int32_t QoUiTgtTimesPickSchedule(void* block) {
  auto* b = static_cast<QoTUiGnTgtTm*>(block);
  if (!b) return 0;
  // Picking a scheduled row loads it for editing, so that Modify can then write the changed values
  // back to that row.
  for (size_t i = 0; i < b->schedule.rows.size() && i < b->scheduleRows.size(); ++i)
    if (b->schedule.rows[i].selected) return Load(b, b->scheduleRows[i]), 0;
  return 0;
}

const QoTMethod* QoUiTgtTimesMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
