/*
 * Keeps the life cycle and the readers of an access object behind one method table. New makes the
 * record whose address later comes back as `data` to the other handlers, which answer 0 when it is
 * null. Unload undoes the links to both ends and then frees the record.
 */
#include "objects/access/QoIvAccess.h"

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace {

QoWord New(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTIvAccess*>(QoMMemAlloc(1, sizeof(QoTIvAccess), err));
  if (!r) return 0;
  r->typeWord = QO_IV_ACCESS_TAG;
  r->stageMode = 1;
  r->updateOnReference = 1;
  return reinterpret_cast<QoWord>(r);
}

QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTIvAccess*>(data);
  if (!r) return 0;
  QoErr e = 0;
  // The ends' paths are found through the record, so this loop must run before the record is
  // freed. Failures stay in `e`, so the unload itself still reports success.
  for (QoWord end : {r->fromData, r->toData}) {
    if (!end) continue;
    e = 0;
    char* p = QoUtGetInstPath(end, e);
    if (p) QoUtRemoveReferrer(path, p, e);
    QoMMemFree(p, e);
  }
  QoIvAccessFree(r, e);
  return 0;
}

QoWord AccessTimes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTIvAccess*>(data);
  // Hands out the record's own pointer, not a copy.
  return r ? reinterpret_cast<QoWord>(r->intervals) : 0;
}

QoWord FromPath(const char*, QoWord data, QoWord, QoErr& err) {
  auto* r = reinterpret_cast<QoTIvAccess*>(data);
  err = 0;
  // The path is a fresh allocation that the caller releases with QoMMemFree.
  return r ? reinterpret_cast<QoWord>(QoUtGetInstPath(r->fromData, err)) : 0;
}

QoWord ToPath(const char*, QoWord data, QoWord, QoErr& err) {
  auto* r = reinterpret_cast<QoTIvAccess*>(data);
  err = 0;
  return r ? reinterpret_cast<QoWord>(QoUtGetInstPath(r->toData, err)) : 0;
}

QoWord OrderReversed(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTIvAccess*>(data);
  return r ? r->uiOrderReversed : 0;
}

const QoTMethod kMethods[] = {
    {"NEW", New, 0},
    {"UNLOAD", Unload, 0},
    {"AccessTimes", AccessTimes, 0},
    {"FromPath", FromPath, 0},
    {"OrderReversed", OrderReversed, 0},
    {"ToPath", ToPath, 0},
};

}  // namespace

const QoTMethod* QoIvAccessMethods(int32_t* count) {
  // The count follows the table's size, so a new row needs no other change here.
  if (count) *count = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}
