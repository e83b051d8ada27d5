// DynData extension: the dynamic tables and graphs that show an object's report values at
// the animation time.
#include <algorithm>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/common/QoDbCommonExt.h"

namespace {

QoTDynDataRec* Rec(QoWord data) { return reinterpret_cast<QoTDynDataRec*>(data); }

QoWord DynNew(const char*, QoWord, QoWord, QoErr& err) {
  auto* r = QoMMemNew<QoTDynDataRec>(err);
  if (!r) return 0;
  r->tables = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  r->graphs = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  return reinterpret_cast<QoWord>(r);
}

QoWord DynUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTDynDataRec* r = Rec(data)) {
    QoUtListDelete(r->tables, err);
    QoUtListDelete(r->graphs, err);
    QoMMemFree(r, err);
  }
  return 0;
}

QoWord DynInst(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

QoWord Add(QoTList* l, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (l && arg && !QoUtListGetEntry(reinterpret_cast<void*>(arg), l, err))
    QoUtListAddEntry(reinterpret_cast<void*>(arg), l, err);
  err = 0;
  return data;
}

QoWord Remove(QoTList* l, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (l && arg) QoUtListRemoveEntry(reinterpret_cast<void*>(arg), l, err);
  err = 0;
  return data;
}

QoWord AddTable(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Add(Rec(data) ? Rec(data)->tables : nullptr, data, arg, err);
}
QoWord RemTable(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Remove(Rec(data) ? Rec(data)->tables : nullptr, data, arg, err);
}
QoWord AddGraph(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Add(Rec(data) ? Rec(data)->graphs : nullptr, data, arg, err);
}
QoWord RemGraph(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Remove(Rec(data) ? Rec(data)->graphs : nullptr, data, arg, err);
}

// Calls fn on every window of the list as it stood when the walk began. A window's update
// may close windows (its own or others), which leave the list: the walk goes over a copy
// and passes over those no longer in the list, so none is skipped and none is called after
// it went.
template <class T, class Fn>
void ForEachWindow(QoTList* list, Fn fn) {
  const int32_t n = list ? list->count : 0;
  if (n == 0) return;
  constexpr int32_t kInline = 16;
  void* inlineCopy[kInline];
  std::vector<void*> heapCopy;
  void** copy = inlineCopy;
  if (n > kInline) {
    heapCopy.assign(list->entries, list->entries + n);
    copy = heapCopy.data();
  } else {
    std::copy(list->entries, list->entries + n, copy);
  }
  for (int32_t i = 0; i < n; ++i) {
    QoErr e = 0;
    if (!QoUtListGetEntry(copy[i], list, e)) continue;
    fn(static_cast<T*>(copy[i]));
  }
}

void UpdateTables(QoTDynDataRec* r, double t) {
  ForEachWindow<QoTDynTable>(r->tables, [t](QoTDynTable* tab) {
    QoErr e;
    if (tab->update) tab->update(tab, t, e);
  });
}

QoWord AnimCycle(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDynDataRec* r = Rec(data);
  if (!r || !arg) return 0;
  const double t = *reinterpret_cast<const double*>(arg);
  const bool jumped = QoDbExtAnimTimeJump() != 0;
  ForEachWindow<QoTDynGraph>(r->graphs, [t, jumped](QoTDynGraph* g) {
    double last = 0.0;
    const bool hasTimes = g->lastTime && g->lastTime(g, &last);
    // a graph only moves forward, unless the clock jumped
    if (!jumped && (!hasTimes || t < last)) return;
    QoErr e;
    if (g->update) g->update(g, t, e);
  });
  UpdateTables(r, t);
  return 0;
}

QoWord RefNotify(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDynDataRec* r = Rec(data);
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!r || !n || (n->event != QO_REF_DATA && n->event != QO_REF_CONSTRAINTS)) return data;
  ForEachWindow<QoTDynGraph>(r->graphs, [](QoTDynGraph* g) {
    QoErr e;
    if (g->rebuild) g->rebuild(g, e);
  });
  UpdateTables(r, QoDbExtAnimTime());
  return data;
}

const QoTMethod kMethods[] = {
    {"NEW", DynNew, 0},
    {"UNLOAD", DynUnload, 0},
    {"DynDataInst", DynInst, 0},
    {"DynDataDynTAddInst", AddTable, 0},
    {"DynDataDynTRemInst", RemTable, 0},
    {"DynDataDynGAddInst", AddGraph, 0},
    {"DynDataDynGRemInst", RemGraph, 0},
    {"AnimCycle", AnimCycle, 0},
    {"REFNOTIFY", RefNotify, 0},
};

}  // namespace

const QoTMethod* QoDbDynDataExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
