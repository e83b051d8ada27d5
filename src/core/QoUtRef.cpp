// Referrer lists: objects that depend on another register on it and hear REFNOTIFY
// with an event code when it changes, is renamed or is unloaded.
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"

namespace {

int CmpReferrer(const void* a, const void* b) {
  QoWord x = static_cast<const QoTReferrer*>(a)->referrerData;
  QoWord y = static_cast<const QoTReferrer*>(b)->referrerData;
  return x < y ? -1 : (x > y ? 1 : 0);
}

QoTReferrer* FindRecord(QoTInst* inst, QoWord referrerData) {
  if (!inst->referrers) return nullptr;
  QoTReferrer key{referrerData, 0};
  QoErr e;
  return static_cast<QoTReferrer*>(QoUtListGetEntry(&key, inst->referrers, e));
}

}  // namespace

void QoObjNotifyInst(QoTInst* inst, int32_t event) {
  if (!inst->referrers || inst->referrers->count == 0) return;
  // Handlers add and remove referrers and send nested notifications: walk a snapshot
  // and notify only the records still registered when their turn comes.
  std::vector<QoTReferrer> snapshot;
  snapshot.reserve(static_cast<size_t>(inst->referrers->count));
  for (int32_t i = 0; i < inst->referrers->count; ++i)
    snapshot.push_back(*static_cast<QoTReferrer*>(inst->referrers->entries[i]));
  QoObjPin(inst);  // the changed object outlives its own notification
  for (const QoTReferrer& r : snapshot) {
    QoTReferrer* live = FindRecord(inst, r.referrerData);
    if (!live) continue;
    QoTInst* referrer = QoObjInstOfData(r.referrerData);
    if (!referrer) continue;
    std::string path = QoObjInstPath(referrer);
    QoTRefNotify arg{event, live->refData, inst->data};
    QoErr e;
    ExecFirst(path.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&arg), e);
  }
  QoObjRelease(inst);
}

void QoObjPurgeReferrer(QoTInst* referrer) {
  QoTObjState& s = QoObjState();
  if (!referrer || !referrer->data || !s.objects) return;
  QoTReferrer key{referrer->data, 0};
  QoErr e;
  // the count says how many lists hold a record of it: the walk ends at the last one, so
  // unloading a catalogue of objects that each refer to the scenario is not quadratic
  for (int32_t i = 0; i < s.objects->count && referrer->refersTo > 0; ++i) {
    auto* inst = static_cast<QoTInst*>(s.objects->entries[i]);
    if (inst->referrers && QoUtListDeleteEntry(&key, inst->referrers, e)) --referrer->refersTo;
  }
  referrer->refersTo = 0;
}

void QoObjDropReferrers(QoTInst* target) {
  if (!target->referrers) return;
  // the objects registered on it no longer hold a record here
  for (int32_t i = 0; i < target->referrers->count; ++i) {
    QoTInst* referrer = QoObjInstOfData(
        static_cast<const QoTReferrer*>(target->referrers->entries[i])->referrerData);
    if (referrer && referrer->refersTo > 0) --referrer->refersTo;
  }
  QoErr e;
  QoUtListDelete(target->referrers, e);
  target->referrers = nullptr;
}

void QoUtAddReferrer(const char* referrerPath, const char* refPath, QoWord refData, QoErr& err) {
  QoTInst* referrer = QoObjResolveInst(referrerPath, err);
  if (err) return;
  QoTInst* target = QoObjResolveInst(refPath, err);
  if (err) return;
  if (FindRecord(target, referrer->data)) return;  // the first reference data stays
  if (!target->referrers) {
    target->referrers = QoUtListCreate(QoMMemFree, CmpReferrer, QO_LIST_SORTED, err);
    if (err) return;
  }
  auto* rec = QoMMemNew<QoTReferrer>(err);
  if (err) return;
  rec->referrerData = referrer->data;
  rec->refData = refData;
  QoUtListAddEntry(rec, target->referrers, err);
  ++referrer->refersTo;
}

void QoUtRemoveReferrer(const char* referrerPath, const char* refPath, QoErr& err) {
  QoTInst* referrer = QoObjResolveInst(referrerPath, err);
  if (err) return;
  QoTInst* target = QoObjResolveInst(refPath, err);
  if (err) return;
  if (!target->referrers) {
    err = QO_ERR_NO_PATH;
    return;
  }
  QoTReferrer key{referrer->data, 0};
  if (QoUtListDeleteEntry(&key, target->referrers, err) && referrer->refersTo > 0)
    --referrer->refersTo;
}

void QoUtRefNotify(const char* path, int32_t event, QoErr& err) {
  QoTInst* inst = QoObjResolveInst(path, err);
  if (err) return;
  QoObjNotifyInst(inst, event);
}
