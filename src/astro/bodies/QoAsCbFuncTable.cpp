/*
 * Keeps a shared, sorted list of functions keyed by slot and name, and fills the per-body tables
 * from it. Registration has to come first: binding looks the pair up and leaves the body as it was
 * when nothing is found. A found function goes into the body's own table or, for the six body
 * callbacks, into members of the body itself. The first registration creates the list and
 * QoAsCbFreeFuncRegistry drops it. Shape slots can be set back to the defaults while the other
 * slots keep what was bound.
 */
#include "astro/bodies/QoAsCbFuncTable.h"

#include <strings.h>

#include <cstring>

#include "astro/bodies/QoAsCBFunc.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr const char* kSource = "QoAsCentBody";

// Null until the first registration and again after QoAsCbFreeFuncRegistry. While it is null,
// look-ups find nothing, the count is 0 and binding fails with QO_AS_ERR_NO_FUNC_REGISTRY.
QoTList* gFuncs = nullptr;

// The index is the slot number, so the order must match the QO_AS_SLOT_ values: entry 6 belongs to
// slot 6, entry 35 to the tangent.
const char* const kSlotNames[QO_AS_CB_NUM_SLOTS] = {
    "FuncCbInit",          "FuncCbFree",          "FuncCbLoad",          "FuncCbSave",
    "FuncCbCopy",          "FuncCbSet",           "Func1PtCartToLLA",    "Func1PtCartToLLASurface",
    "Func1PtEclipse",      "Func1PtLLAToCart",    "Func1PtLLAToLLR",     "Func1PtLLRToLLA",
    "FuncAngularAccel",    "FuncAngularVel",      "FuncCartToLLA",       "FuncCartToLLASurface",
    "FuncEphemeris",       "FuncCoordXForm",      "FuncDistanceCentric", "FuncDistanceDetic",
    "FuncFixedToInertial", "FuncGravCoef",        "FuncGrazeAlt",        "FuncGrazeAng",
    "FuncInertialToFixed", "FuncIntersect",       "FuncLLAToCart",       "FuncRadiusCentric",
    "FuncRadiusDetic",     "FuncCBChangeRad",     "FuncObstruct",        "FuncRelEphemeris",
    "FuncSetGravCoef",     "FuncSurfNormCentric", "FuncSurfNormDetic",   "FuncTangent",
};

// The slots a shape replaces; the others belong to the body's rotation, motion
// and gravity and survive a change of shape.
constexpr int32_t kShapeSlots[] = {6,  7,  8,  9,  10, 11, 14, 15, 18, 19, 22,
                                   23, 25, 26, 27, 28, 29, 30, 33, 34, 35};

// The result of posting goes into a local, so it cannot replace the code the caller is about to
// return.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// Slot first, then name without regard to case. One name under two slots makes two entries; two
// spellings differing only in case under one slot count as the same entry.
int CmpNamedFunc(const void* a, const void* b) {
  auto* fa = static_cast<const QoTAsNamedFunc*>(a);
  auto* fb = static_cast<const QoTAsNamedFunc*>(b);
  if (fa->slot != fb->slot) return fa->slot < fb->slot ? -1 : 1;
  return strcasecmp(fa->name, fb->name);
}

bool MakeKey(int32_t slot, const char* name, QoTAsNamedFunc& key) {
  size_t n = strlen(name);
  // The terminating zero must fit too: 119 characters pass, 120 are refused rather than cut short.
  if (n >= sizeof key.name) return false;
  key.slot = slot;
  memcpy(key.name, name, n + 1);
  key.fn = nullptr;
  return true;
}

// Steps 1 to 3 of binding: the registered function, or null after the posts.
QoTAsCbAnyFn LookUpForBinding(const QoTAsCentBody* cb, int32_t slot, const char* name, QoErr& err) {
  err = 0;
  if (!cb || !name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  // Tells "nothing has been registered yet" apart from "this name is not registered".
  if (!gFuncs) {
    err = QO_AS_ERR_NO_FUNC_REGISTRY;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTAsCbAnyFn fn = QoAsCbFindFunc(slot, name);
  if (!fn) {
    err = QO_AS_ERR_FUNC_NOT_REGISTERED;
    Post(err, __LINE__);
    QoErr e;
    // The second post carries the missing name where the source normally stands, so the log shows
    // which function was asked for.
    QoUtErrorPost(err, name, 0, 0, e);
  }
  return fn;
}

}  // namespace

const char* QoAsCbSlotName(int32_t slot) {
  return slot >= 0 && slot < QO_AS_CB_NUM_SLOTS ? kSlotNames[slot] : nullptr;
}

// A pair registered twice is refused without a post, because repeated set-up of bodies does this
// as a matter of course.
void QoAsCbRegisterFunc(int32_t slot, const char* name, QoTAsCbAnyFn fn, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // Slots outside the table could never be bound; names longer than the entry's
  // buffer could never be found again.
  QoTAsNamedFunc key;
  if (slot < 0 || slot >= QO_AS_CB_NUM_SLOTS || !MakeKey(slot, name, key)) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!gFuncs) {
    gFuncs = QoUtListCreate(nullptr, CmpNamedFunc, QO_LIST_SORTED, err);
    if (!gFuncs) return;
  }
  QoErr e;
  // Searched before anything is allocated, so a refused duplicate leaves nothing to free.
  if (QoUtListGetEntry(&key, gFuncs, e)) {
    err = QO_AS_ERR_ALREADY_REGISTERED;
    return;
  }
  auto* entry = QoMMemNew<QoTAsNamedFunc>(err);
  if (!entry) return;
  *entry = key;
  // The key was built with a null function, so this must follow the copy and come before the entry
  // joins the list.
  entry->fn = fn;
  QoUtListAddEntry(entry, gFuncs, err);
}

void QoAsCbRegisterNamedSlots(const QoTAsNamedSlot* names, size_t count, QoErr& err) {
  err = 0;
  for (size_t i = 0; i < count; ++i) {
    QoErr e;
    QoAsCbRegisterFunc(names[i].slot, names[i].name, names[i].fn, e);
    // One bad triple does not stop the rest; err ends up with the last real error.
    if (e && e != QO_AS_ERR_ALREADY_REGISTERED) err = e;
  }
}

// The slot needs no range check: registration admits only 0 to 35, so any other number finds
// nothing.
QoTAsCbAnyFn QoAsCbFindFunc(int32_t slot, const char* name) {
  QoTAsNamedFunc key;
  if (!gFuncs || !name || !MakeKey(slot, name, key)) return nullptr;
  QoErr e;
  auto* entry = static_cast<QoTAsNamedFunc*>(QoUtListGetEntry(&key, gFuncs, e));
  return entry ? entry->fn : nullptr;
}

int32_t QoAsCbFuncCount() {
  QoErr e;
  return gFuncs ? QoUtListNumEntries(gFuncs, e) : 0;
}

const QoTAsNamedFunc* QoAsCbFuncAt(int32_t i) {
  QoErr e;
  if (!gFuncs || i < 0 || i >= QoUtListNumEntries(gFuncs, e)) return nullptr;
  // The list counts from 1: i = 0 asks for entry 1, and i = count - 1 for entry count.
  return static_cast<const QoTAsNamedFunc*>(QoUtListGetNthEntry(i + 1, gFuncs, e));
}

void QoAsCbBindFunc(QoTAsCentBody* cb, int32_t slot, const char* name, QoErr& err) {
  QoTAsCbAnyFn fn = LookUpForBinding(cb, slot, name, err);
  // A non-null fn already proves that cb is not null. A body without a table is passed over with
  // err still 0.
  if (fn && cb->FuncTable && slot >= 0 && slot < QO_AS_CB_NUM_SLOTS) cb->FuncTable->slot[slot] = fn;
}

void QoAsCbBindBodyFunc(QoTAsCentBody* cb, int32_t kind, const char* name, QoErr& err) {
  QoTAsCbAnyFn fn = LookUpForBinding(cb, kind, name, err);
  if (!fn) return;
  // Each callback is cast back to the type of its own member; a function found under another kind
  // changes nothing.
  switch (kind) {
    case QO_AS_SLOT_CB_INIT:
      cb->CbInit = reinterpret_cast<QoTAsCbInitFn>(fn);
      break;
    case QO_AS_SLOT_CB_FREE:
      cb->CbFree = reinterpret_cast<QoTAsCbFreeFn>(fn);
      break;
    case QO_AS_SLOT_CB_LOAD:
      cb->CbLoad = reinterpret_cast<QoTAsCbLoadFn>(fn);
      break;
    case QO_AS_SLOT_CB_SAVE:
      cb->CbSave = reinterpret_cast<QoTAsCbSaveFn>(fn);
      break;
    case QO_AS_SLOT_CB_COPY:
      cb->CbCopy = reinterpret_cast<QoTAsCbCopyFn>(fn);
      break;
    case QO_AS_SLOT_CB_SET:
      cb->CbSet = reinterpret_cast<QoTAsCbSetFn>(fn);
      break;
    default:
      break;
  }
}

QoTAsCbFuncTable* QoAsCbFuncTableCreate(QoErr& err) { return QoMMemNew<QoTAsCbFuncTable>(err); }

QoTAsCbFuncTable* QoAsCbFuncTableCopy(const QoTAsCbFuncTable* table, QoErr& err) {
  err = 0;
  if (!table) return nullptr;
  QoTAsCbFuncTable* copy = QoAsCbFuncTableCreate(err);
  if (copy) *copy = *table;
  return copy;
}

void QoAsCbFuncTableFree(QoTAsCbFuncTable* table, QoErr& err) { QoMMemFree(table, err); }

void QoAsCbInstallDefaultFuncs(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  // The new table exists before the old one is freed, so a failed allocation leaves the body with
  // a working table.
  QoTAsCbFuncTable* table = QoAsCbFuncTableCopy(&QoAsCbDefaultFuncTable(), err);
  if (!table) return;
  QoErr e;
  QoAsCbFuncTableFree(cb->FuncTable, e);
  cb->FuncTable = table;
}

void QoAsCbResetShapeFuncs(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!cb || !cb->FuncTable) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  const QoTAsCbFuncTable& def = QoAsCbDefaultFuncTable();
  // Touches 21 of the 36 slots. An ephemeris bound to slot 16 stays, while an eclipse function
  // bound to slot 8 gives way to the default.
  for (int32_t s : kShapeSlots) cb->FuncTable->slot[s] = def.slot[s];
}

void QoAsCbFreeFuncRegistry(QoErr& err) {
  err = 0;
  QoTList* funcs = gFuncs;
  // Cleared before the delete, so look-ups see no registry rather than a dying one, and a later
  // registration starts a new list. Bodies already bound keep working, since their tables hold the
  // function pointers and not the entries.
  gFuncs = nullptr;
  QoUtListDelete(funcs, err);
}

int32_t QoAsCbCoordXForm(QoTAsCentBody* cb, int32_t fromCode, double fromTime, int32_t toCode,
                         double toTime, double* matrix, double* angVel, int32_t* flag, QoErr& err) {
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  // Has to happen before the slot call, and is why this dispatcher is not a plain inline forward
  // like the others.
  QoAsCbSetXformBody(cb);
  return QoAsCbSlot<QoTAsCbCoordXFormFn>(cb, 17)(cb, fromCode, fromTime, toCode, toTime, matrix,
                                                 angVel, flag, err);
}
