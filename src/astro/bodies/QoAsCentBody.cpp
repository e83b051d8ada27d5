/*
 * Keeps the name-sorted registry of central bodies and manages the life of body records together
 * with the coordinate systems and gravity models they own. A body is created, then registered,
 * which hands it to the registry; QoAsCbLinkBodies then connects parents, children and related
 * bodies by name, and has to run again after bodies are added or replaced for those links to
 * follow. Lookups and the default body go through the same file-level pointers, which replacement,
 * freeing and shut-down keep in step. Links between bodies are plain references, while texts,
 * coordinate systems, function tables and gravity models belong to one record and are duplicated
 * on copy.
 */
#include "astro/bodies/QoAsCentBody.h"

#include <strings.h>

#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr const char* kSource = "QoAsCentBody";

// Null until the first registration. The list owns its bodies and is ordered by Name, so the name
// of a registered body must not be changed in place; QoAsCbRename takes the body out first.
QoTList* gRegistry = nullptr;
// Bodies taken out of the registry by a later registration of the same name. They
// stay allocated until shut-down, because callers keep plain references to bodies.
QoTList* gRetired = nullptr;
// A reference without ownership. Null means that QoAsCbGetDefault has to find or make an Earth at
// its next call.
QoTAsCentBody* gDefault = nullptr;
// Also not owned: it follows a replacement in Repoint and is cleared when its body is freed.
QoTAsCentBody* gXformBody = nullptr;
// Null selects QoAsCbMakeWgs84Earth.
QoTAsCbEarthMaker gEarthMaker = nullptr;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

void PostMore(QoErr code, const char* text) {
  QoErr e;
  QoUtErrorPost(code, text, 0, 0, e);
}

// Case is ignored, so "sun" finds "Sun" and the two count as one name in the registry. A body
// without a name sorts before the named ones, and two such bodies compare equal.
int CmpBodyName(const void* a, const void* b) {
  const char* na = static_cast<const QoTAsCentBody*>(a)->Name;
  const char* nb = static_cast<const QoTAsCentBody*>(b)->Name;
  if (!na || !nb) return (na ? 1 : 0) - (nb ? 1 : 0);
  return strcasecmp(na, nb);
}

// A null source gives null with err 0, as does no failure at all, so a caller that must notice a
// failed allocation has to test the source as well, as QoAsCbCreate does.
char* DupString(const char* s, QoErr& err) {
  err = 0;
  if (!s) return nullptr;
  size_t n = strlen(s);
  char* out = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
  if (out) memcpy(out, s, n + 1);
  return out;
}

// Takes the pointer by reference so that the field itself becomes null and a second call finds
// nothing left to free.
void FreeString(char*& s) {
  QoErr e;
  QoMMemFree(s, e);
  s = nullptr;
}

// Searches with a temporary record in which only Name is set, which is all CmpBodyName reads; the
// cast is needed because the field is not const. A null name gives null, so an unnamed body cannot
// be found this way.
QoTAsCentBody* FindRegistered(const char* name) {
  if (!gRegistry || !name) return nullptr;
  QoTAsCentBody key{};
  key.Name = const_cast<char*>(name);
  QoErr e;
  return static_cast<QoTAsCentBody*>(QoUtListGetEntry(&key, gRegistry, e));
}

// For lists that merely refer to bodies owned elsewhere: entries are not freed with the list, are
// compared by address and keep the order in which they were added.
QoTList* ShallowList(QoErr& err) {
  return QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
}

// Every reference the registry keeps to a body that is being replaced moves to its
// successor, so that lookups through the tree reach the registered record.
void Repoint(const QoTAsCentBody* old, QoTAsCentBody* successor) {
  if (gDefault == old) gDefault = successor;
  if (gXformBody == old) gXformBody = successor;
  QoErr e;
  int32_t n = QoUtListNumEntries(gRegistry, e);
  // List entries are numbered from 1, here and in the loops below. Only Parent is moved; the
  // children and related lists are rebuilt by QoAsCbLinkBodies.
  for (int32_t i = 1; i <= n; ++i) {
    auto* b = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, gRegistry, e));
    if (b && b->Parent == old) b->Parent = successor;
  }
}

}  // namespace

// Returns an unregistered body that the caller owns until it is registered. An init that reports
// an error still yields the body, so both the result and err need checking.
QoTAsCentBody* QoAsCbCreate(const char* name, QoTAsCbInitFn init, QoTAsCbLoadFn load,
                            QoTAsCbSaveFn save, QoTAsCbFreeFn free, QoTAsCbCopyFn copy,
                            QoTAsCbSetFn set, QoErr& err) {
  err = 0;
  QoErr e;
  auto* cb = QoMMemNew<QoTAsCentBody>(e);
  if (!cb) {
    err = QO_AS_ERR_REFUSED;
    return nullptr;
  }
  cb->Name = DupString(name, e);
  // A null name is allowed, so only a given name without a copy counts as a failure.
  if (name && !cb->Name) {
    QoMMemFree(cb, e);
    err = QO_AS_ERR_REFUSED;
    return nullptr;
  }
  cb->CbInit = init;
  cb->CbLoad = load;
  cb->CbSave = save;
  cb->CbFree = free;
  cb->CbCopy = copy;
  cb->CbSet = set;
  cb->ReadOnly = 1;
  // Runs last, so that init sees the name and the hooks in place and can change any field set
  // above.
  if (init) init(cb, err);
  return cb;
}

// On success the registry owns the body and frees it at shut-down. A body of the same name,
// ignoring case, is moved to the retired list and replaced.
void QoAsCbRegister(QoTAsCentBody* body, QoErr& err) {
  err = 0;
  if (!body) {
    err = QO_AS_ERR_NOT_REGISTERED;
    Post(err, __LINE__);
    PostMore(err, "Nothing to Register");
    return;
  }
  if (!gRegistry) {
    gRegistry = QoUtListCreate(QoAsCbFree, CmpBodyName, QO_LIST_SORTED, err);
    if (!gRegistry) return;
  } else {
    QoTAsCentBody* old = FindRegistered(body->Name);
    // Without this return, registering the same record twice would retire the very body being
    // registered.
    if (old == body) return;
    if (old) {
      // The old record leaves the registry before the new one enters, so that a lookup by name has
      // one answer. The retired list compares addresses, so several retired bodies may share a
      // name.
      QoUtListRemoveEntry(old, gRegistry, err);
      if (!gRetired) gRetired = QoUtListCreate(QoAsCbFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
      if (gRetired) QoUtListAddEntry(old, gRetired, err);
      // Codes from the removal and the retiring are dropped; err then reports only whether the new
      // body was added.
      err = 0;
      QoUtListAddEntry(body, gRegistry, err);
      Repoint(old, body);
      return;
    }
  }
  QoUtListAddEntry(body, gRegistry, err);
}

// Only a null name is posted. An absent registry or an unknown name is just returned as a code,
// because callers such as QoAsCbSetDefault decide for themselves whether a miss is an error.
QoTAsCentBody* QoAsCbFind(const char* name, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  if (!gRegistry) {
    err = QO_AS_ERR_NO_REGISTRY;
    return nullptr;
  }
  QoTAsCentBody* cb = FindRegistered(name);
  if (!cb) err = QO_AS_ERR_NOT_REGISTERED;
  return cb;
}

// The caller receives the array and the copied names and has to free both. The entry of a body
// without a name is null.
char** QoAsCbGetNames(int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!gRegistry) {
    err = QO_AS_ERR_NO_REGISTRY;
    Post(err, __LINE__);
    return nullptr;
  }
  QoErr e;
  int32_t n = QoUtListNumEntries(gRegistry, e);
  // The extra slot keeps the requested size above zero for an empty registry. It is not filled
  // here, so the count is what marks the end.
  auto** names = static_cast<char**>(QoMMemAlloc(static_cast<size_t>(n) + 1, sizeof(char*), err));
  if (!names) return nullptr;
  for (int32_t i = 1; i <= n; ++i) {
    auto* cb = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, gRegistry, e));
    names[i - 1] = DupString(cb->Name, e);
  }
  if (count) *count = n;
  return names;
}

void QoAsCbSetDefault(const char* name, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbFind(name, err);
  if (!cb) {
    // QoAsCbFind has already posted the null name, so posting it here would report it twice. The
    // earlier default stays in force after a failed lookup.
    if (err != QO_AS_ERR_NULL_ARG) Post(err, __LINE__);
    return;
  }
  gDefault = cb;
  // Called after gDefault is set, so a hook that asks for the default gets the new body. An error
  // from the hook reaches the caller, but the default remains changed.
  if (cb->CbSet) cb->CbSet(cb, err);
}

QoTAsCentBody* QoAsCbMakeWgs84Earth(QoErr& err) {
  err = 0;
  // Gm is in cubic metres per second squared and the radius in metres. The flattening puts the
  // polar radius at 6378137 * (1 - 1/298.257223563), about 6356752.3 m.
  QoTAsCentBody* cb =
      QoAsOblSphCreateBody("Earth", "Sun", 3.986004418e14, 6378137.0, 1.0 / 298.257223563, err);
  if (!cb) return nullptr;
  QoErr e;
  cb->ShortDescription = DupString("Earth", e);
  cb->Type = DupString("Planet", e);
  cb->Prefix = DupString("Planet", e);
  cb->ReadOnly = 1;
  return cb;
}

// Has an effect only when QoAsCbGetDefault later finds neither a default nor a registered Earth.
// Passing null brings back the built-in Earth.
void QoAsCbSetEarthMaker(QoTAsCbEarthMaker maker) { gEarthMaker = maker; }

// Prefers the current default, then a registered "Earth", and only then makes and registers one.
// The result belongs to the registry, so the caller must not free it.
QoTAsCentBody* QoAsCbGetDefault(QoErr& err) {
  err = 0;
  if (gDefault) return gDefault;
  QoTAsCentBody* earth = FindRegistered("Earth");
  if (!earth) {
    earth = (gEarthMaker ? gEarthMaker : QoAsCbMakeWgs84Earth)(err);
    if (!earth) return nullptr;
    QoAsCbRegister(earth, err);
    if (err) {
      QoErr e;
      // A failed registration leaves the new body without an owner, so it is released here.
      QoAsCbFree(earth, e);
      return nullptr;
    }
  }
  // Set before the hook runs, so a hook that calls this function again returns at once with the
  // same body.
  gDefault = earth;
  if (earth->CbSet) earth->CbSet(earth, err);
  return earth;
}

void QoAsCbRename(QoTAsCentBody* body, const char* name, QoErr& err) {
  err = 0;
  if (!body || !name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // The copy is made before anything changes: a failed allocation leaves the body as it was, and
  // name may even point into the body's present name.
  char* copy = DupString(name, err);
  if (!copy) return;
  // Compares addresses, because an unregistered body can share its name with a registered one that
  // must stay where it is.
  bool registered = FindRegistered(body->Name) == body;
  // The list is ordered by name, so the body is taken out under the old name and added again under
  // the new one. Changing the name in place would break the order that lookups rely on.
  if (registered) QoUtListRemoveEntry(body, gRegistry, err);
  FreeString(body->Name);
  body->Name = copy;
  if (registered) QoUtListAddEntry(body, gRegistry, err);
}

// Has the signature of a list's free function, so the registry and the retired list release their
// bodies through it. A body that is still in one of those lists must not be passed directly, or
// the list would free it again.
void QoAsCbFree(void* entry, QoErr& err) {
  err = 0;
  auto* cb = static_cast<QoTAsCentBody*>(entry);
  if (!cb) return;
  QoErr e;
  if (cb->Name) {
    FreeString(cb->Name);
    FreeString(cb->ShortDescription);
    FreeString(cb->Description);
    FreeString(cb->Type);
    QoAsCbFuncTableFree(cb->FuncTable, e);
    cb->FuncTable = nullptr;
    // Path generators, children and related bodies are only referred to, so just the list goes;
    // the coordinate systems belong to the body and are freed with theirs.
    QoUtListDeleteShallow(cb->PathGenerators, e);
    QoUtListDelete(cb->CoordSystems, e);
    QoUtListDeleteShallow(cb->Children, e);
    FreeString(cb->Prefix);
    FreeString(cb->ParentName);
    QoUtListDeleteShallow(cb->RelatedBodies, e);
    QoUtListDeleteShallow(cb->RelatedBodiesSelf, e);
    QoAsGravModelFree(cb->GravModel, e);
    cb->GravModel = nullptr;
    // The hook releases BodyData. It runs while the record still exists but after the texts are
    // gone, so it finds Name null.
    if (cb->BodyData && cb->CbFree) cb->CbFree(cb, e);
  }
  if (gDefault == cb) gDefault = nullptr;
  if (gXformBody == cb) gXformBody = nullptr;
  // Comes before the release, while the address still belongs to this record and cannot yet have
  // been given to another.
  QoAsCbForgetParentRot(cb);
  QoMMemFree(cb, e);
}

// Gives a writable, unregistered body owned by the caller. Numbers, matrices and hooks come from
// the plain assignment; what the record owns is duplicated afterwards.
QoTAsCentBody* QoAsCbCopy(const QoTAsCentBody* src, QoErr& err) {
  err = 0;
  if (!src) return nullptr;
  auto* cb = QoMMemNew<QoTAsCentBody>(err);
  if (!cb) return nullptr;
  *cb = *src;
  QoErr e;
  // After the assignment both records hold the same pointers. Each owned one must be replaced
  // below, or freeing the two bodies would release the same memory twice.
  cb->Name = nullptr;
  if (src->Name) {
    size_t n = strlen(src->Name);
    // Eight characters of prefix, the name and the terminator: "Mars" needs 4 + 9 = 13 bytes for
    // "Copy of Mars".
    cb->Name = static_cast<char*>(QoMMemAlloc(n + 9, 1, e));
    if (cb->Name) {
      memcpy(cb->Name, "Copy of ", 8);
      memcpy(cb->Name + 8, src->Name, n + 1);
    }
  }
  cb->ShortDescription = DupString(src->ShortDescription, e);
  cb->Description = DupString(src->Description, e);
  cb->Type = DupString(src->Type, e);
  cb->Prefix = DupString(src->Prefix, e);
  cb->ParentName = DupString(src->ParentName, e);
  cb->ReadOnly = 0;
  cb->FuncTable = src->FuncTable ? QoAsCbFuncTableCopy(src->FuncTable, e) : nullptr;
  cb->CoordSystems = nullptr;
  if (src->CoordSystems) {
    // The coordinate systems need copies of their own because QoAsCbFree deletes them with the
    // body. The lambda only adapts QoAsCoordSysDup to the untyped signature of the list.
    cb->CoordSystems = QoUtListCopyDeep(
        src->CoordSystems,
        [](const void* entry, QoErr& ce) -> void* {
          return QoAsCoordSysDup(static_cast<const QoTAsCoordSys*>(entry), ce);
        },
        e);
  }
  // These lists get new nodes but refer to the same entries, matching the shallow deletion in
  // QoAsCbFree.
  cb->PathGenerators = src->PathGenerators ? QoUtListCopyShallow(src->PathGenerators, e) : nullptr;
  cb->Children = src->Children ? QoUtListCopyShallow(src->Children, e) : nullptr;
  cb->RelatedBodies = src->RelatedBodies ? QoUtListCopyShallow(src->RelatedBodies, e) : nullptr;
  cb->RelatedBodiesSelf =
      src->RelatedBodiesSelf ? QoUtListCopyShallow(src->RelatedBodiesSelf, e) : nullptr;
  cb->GravModel = QoAsGravModelCopy(src->GravModel, e);
  // The parent is looked up again by name rather than shared: the copy outlives
  // whatever the source's reference pointed at when it was made.
  cb->Parent = cb->ParentName ? FindRegistered(cb->ParentName) : nullptr;
  // Cleared before the hook is tried, so without a copy hook the new body has no data, and
  // QoAsCbFree then skips its free hook.
  cb->BodyData = nullptr;
  if (src->BodyData && src->CbCopy) src->CbCopy(src, cb, err);
  return cb;
}

// True is reported as -1, so test the value against 0 and not against 1. With a null argument
// nothing is written.
void QoAsCbIsReadOnly(const QoTAsCentBody* body, int32_t* value, QoErr& err) {
  err = 0;
  if (!body || !value) return;
  *value = body->ReadOnly ? -1 : 0;
}

// Lists the body itself if asked, its children, then its parent and siblings, or just the Sun when
// that is the parent and the body is left out. With the Moon as its only child, Earth gives Earth
// and Moon with includeSelf, and Moon and Sun without. The caller owns the list but not the bodies
// in it.
QoTList* QoAsCbGetRelatedBodies(QoTAsCentBody* body, int32_t includeSelf, QoErr& err) {
  err = 0;
  if (!body) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTList* list = ShallowList(err);
  if (!list) return nullptr;
  QoErr e;
  bool isSun = body->Name && strcasecmp(body->Name, "Sun") == 0;
  // The Sun with itself included gives an empty list; without itself it gives its children.
  if (isSun && includeSelf) return list;
  if (includeSelf) QoUtListAddEntry(body, list, e);
  int32_t n = QoUtListNumEntries(body->Children, e);
  for (int32_t i = 1; i <= n; ++i)
    QoUtListAddEntry(QoUtListGetNthEntry(i, body->Children, e), list, e);
  if (body->Parent && body->Parent->Name) {
    if (strcasecmp(body->Parent->Name, "Sun") != 0) {
      // The parent is fetched again by name, so its children are read from the registered record
      // even if the reference points to another one.
      QoTAsCentBody* p = FindRegistered(body->Parent->Name);
      if (p) {
        QoUtListAddEntry(p, list, e);
        int32_t m = QoUtListNumEntries(p->Children, e);
        for (int32_t i = 1; i <= m; ++i) {
          auto* c = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, p->Children, e));
          // Leaves the body out of its own siblings. The test is by name, so it also holds when
          // the parent lists another record of that name.
          if (c && c->Name && body->Name && strcmp(c->Name, body->Name) != 0)
            QoUtListAddEntry(c, list, e);
        }
      }
    } else if (!includeSelf) {
      QoTAsCentBody* sun = FindRegistered("Sun");
      if (sun) QoUtListAddEntry(sun, list, e);
    }
  }
  return list;
}

void QoAsCbRefreshRelated(QoTAsCentBody* body, QoErr& err) {
  err = 0;
  if (!body) return;
  // QoAsCbGetRelatedBodies does not read these two fields, so they may hold deleted lists until
  // they are assigned below.
  QoUtListDeleteShallow(body->RelatedBodies, err);
  QoUtListDeleteShallow(body->RelatedBodiesSelf, err);
  body->RelatedBodies = QoAsCbGetRelatedBodies(body, 0, err);
  body->RelatedBodiesSelf = QoAsCbGetRelatedBodies(body, 1, err);
}

// Rebuilds the links in two passes over the registry: first parents and children, then the related
// lists that depend on them. With n bodies the first pass compares n * n pairs of names.
void QoAsCbLinkBodies(QoErr& err) {
  err = 0;
  if (!gRegistry) return;
  QoErr e;
  QoTList* outer = QoUtListCopyShallow(gRegistry, e);
  int32_t n = QoUtListNumEntries(outer, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* b = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, outer, e));
    // A parent name that is not registered clears the reference; a body without a parent name
    // keeps the reference it has.
    if (b->ParentName) b->Parent = FindRegistered(b->ParentName);
    QoTList* children = ShallowList(e);
    for (int32_t j = 1; j <= n; ++j) {
      auto* c = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(j, outer, e));
      // The spelling must match exactly here, whereas the parent lookup above ignores case.
      if (c->ParentName && b->Name && strcmp(c->ParentName, b->Name) == 0)
        QoUtListAddEntry(c, children, e);
    }
    QoUtListDeleteShallow(b->Children, e);
    b->Children = children;
  }
  // Related lists read the children of other bodies, so they follow once every
  // children list is rebuilt.
  for (int32_t i = 1; i <= n; ++i) {
    QoAsCbRefreshRelated(static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, outer, e)), e);
  }
  QoUtListDeleteShallow(outer, e);
}

// Adds the offset to each coordinate system that has an epoch, for registered bodies only; retired
// bodies and unregistered copies keep theirs. Calls add up, so shifting back takes the negative
// offset.
void QoAsCbShiftEpochs(double offset, QoErr& err) {
  err = 0;
  if (!gRegistry) {
    err = QO_AS_ERR_NO_REGISTRY;
    return;
  }
  QoErr e;
  int32_t n = QoUtListNumEntries(gRegistry, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* b = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, gRegistry, e));
    int32_t m = QoUtListNumEntries(b->CoordSystems, e);
    for (int32_t j = 1; j <= m; ++j) {
      auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(j, b->CoordSystems, e));
      if (cs && cs->hasEpoch) cs->epoch += offset;
    }
  }
}

void QoAsCoordSysCopy(const QoTAsCoordSys* src, QoTAsCoordSys* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  if (src == dst) return;
  QoErr e;
  // The target's old name is freed, so dst must be an initialised record whose name is null or its
  // own. Copying first keeps the source text readable until the copy exists.
  char* name = DupString(src->name, e);
  FreeString(dst->name);
  dst->name = name;
  dst->epoch = src->epoch;
  dst->inertial = src->inertial;
  dst->code = src->code;
  dst->epochSettable = src->epochSettable;
  dst->hasEpoch = src->hasEpoch;
}

QoTAsCoordSys* QoAsCoordSysDup(const QoTAsCoordSys* entry, QoErr& err) {
  err = 0;
  if (!entry) return nullptr;
  auto* cs = QoMMemNew<QoTAsCoordSys>(err);
  if (!cs) return nullptr;
  QoAsCoordSysCopy(entry, cs, err);
  return cs;
}

void QoAsCoordSysFree(void* entry, QoErr& err) {
  err = 0;
  auto* cs = static_cast<QoTAsCoordSys*>(entry);
  if (!cs) return;
  FreeString(cs->name);
  QoMMemFree(cs, err);
}

// Subtracting two comparisons gives -1, 0 or 1, for example 0 - 1 = -1 for codes 3 and 7, and
// cannot overflow as the difference of two extreme codes could.
int QoAsCoordSysCmpCode(const void* a, const void* b) {
  int32_t ca = static_cast<const QoTAsCoordSys*>(a)->code;
  int32_t cb = static_cast<const QoTAsCoordSys*>(b)->code;
  return (ca > cb) - (ca < cb);
}

QoTAsCentBody* QoAsCbGetXformBody() { return gXformBody; }
void QoAsCbSetXformBody(QoTAsCentBody* body) { gXformBody = body; }
// Hands out the live list, not a copy; it is null before the first registration and after
// shut-down.
QoTList* QoAsCbGetRegistry() { return gRegistry; }

void QoAsCbFreeRegistry(QoErr& err) {
  err = 0;
  QoErr e;
  QoTList* reg = gRegistry;
  QoTList* retired = gRetired;
  // The pointers are cleared before the lists are deleted, so a free hook that looks up a name
  // finds no registry instead of one that is half gone. A later registration starts a new list.
  gRegistry = nullptr;
  gRetired = nullptr;
  QoUtListDelete(reg, e);
  QoUtListDelete(retired, e);
  // Nothing may reach a freed body through these afterwards.
  gDefault = nullptr;
  gXformBody = nullptr;
}

// Accessors

const char* QoAsCbGetName(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->Name; }
// These accessors read the body directly, so it must not be null. Returned texts, lists and models
// still belong to the body and last no longer than its own fields do.
const char* QoAsCbGetShortDescription(const QoTAsCentBody* b, QoErr& err) {
  return err = 0, b->ShortDescription;
}
const char* QoAsCbGetDescription(const QoTAsCentBody* b, QoErr& err) {
  return err = 0, b->Description;
}
const char* QoAsCbGetType(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->Type; }
double QoAsCbGetGm(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->Gm; }
double QoAsCbGetRefDistance(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->RefDistance; }
double QoAsCbGetMinRadius(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->MinRadius; }
int32_t QoAsCbGetShapeCode(const QoTAsCentBody* b, QoErr& err) { return err = 0, b->ShapeCode; }

double QoAsCbGetFlattening(const QoTAsCentBody* b, QoErr& err) {
  err = 0;
  // Shapes other than the oblate one, or without parameters, count as unflattened.
  if (b->ShapeCode != QO_AS_SHAPE_OBLATE || !b->HasShapeParams) return 0.0;
  double f = b->ShapeParams[2];
  if (f < 0.0 || f > 0.99999999) {
    // The value outside the range is still returned, so the caller must test err before using it.
    err = QO_AS_ERR_BAD_FLATTENING;
    Post(err, __LINE__);
  }
  return f;
}

QoTAsGravModel* QoAsCbGetGravModel(const QoTAsCentBody* b, QoErr& err) {
  return err = 0, b->GravModel;
}
QoTList* QoAsCbGetCoordSysList(const QoTAsCentBody* b, QoErr& err) {
  return err = 0, b->CoordSystems;
}
void QoAsCbGetBaseTransform(const QoTAsCentBody* b, double* out, QoErr& err) {
  QoUtMatCopy(b->BaseTransform, out, err);
}
void QoAsCbGetParentTransform(const QoTAsCentBody* b, double* out, QoErr& err) {
  QoUtMatCopy(b->ParentTransform, out, err);
}
void QoAsCbSetBaseTransform(QoTAsCentBody* b, const double* m, QoErr& err) {
  QoUtMatCopy(m, b->BaseTransform, err);
  // What is kept for this body under the old matrix is dropped after the change, which a direct
  // write to BaseTransform would miss.
  QoAsCbForgetParentRot(b);
}
void QoAsCbSetParentTransform(QoTAsCentBody* b, const double* m, QoErr& err) {
  QoUtMatCopy(m, b->ParentTransform, err);
}
void QoAsCbSetGm(QoTAsCentBody* b, double v, QoErr& err) { err = 0, b->Gm = v; }
void QoAsCbSetRefDistance(QoTAsCentBody* b, double v, QoErr& err) { err = 0, b->RefDistance = v; }
void QoAsCbSetMinRadius(QoTAsCentBody* b, double v, QoErr& err) { err = 0, b->MinRadius = v; }

void QoAsCbSetGravModel(QoTAsCentBody* b, QoTAsGravModel* model, QoErr& err) {
  err = 0;
  // The body takes ownership of the model. Without this test, setting the model it already has
  // would free it and then store the dead pointer. Null removes the model.
  if (b->GravModel == model) return;
  QoAsGravModelFree(b->GravModel, err);
  b->GravModel = model;
}

void QoAsCbSetCoordSysList(QoTAsCentBody* b, QoTList* list, QoErr& err) {
  err = 0;
  // The same ownership rule as for the gravity model: the old list goes with its entries, unless
  // it is the one being set.
  if (b->CoordSystems == list) return;
  QoUtListDelete(b->CoordSystems, err);
  b->CoordSystems = list;
}

// Gravity-field model

void QoAsGravModelFree(void* entry, QoErr& err) {
  err = 0;
  auto* g = static_cast<QoTAsGravModel*>(entry);
  if (!g) return;
  QoErr e;
  QoMMemFree(g->name, e);
  QoMMemFree(g->zonals, e);
  QoMMemFree(g->C, e);
  QoMMemFree(g->S, e);
  QoMMemFree(g, e);
}

namespace {
double* CopyDoubles(const double* src, int64_t n, QoErr& err) {
  err = 0;
  if (!src || n <= 0) return nullptr;
  auto* out = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), sizeof(double), err));
  if (out) memcpy(out, src, static_cast<size_t>(n) * sizeof(double));
  return out;
}
}  // namespace

QoTAsGravModel* QoAsGravModelCopy(const QoTAsGravModel* g, QoErr& err) {
  err = 0;
  if (!g) return nullptr;
  auto* c = QoMMemNew<QoTAsGravModel>(err);
  if (!c) return nullptr;
  *c = *g;
  QoErr e;
  // The assignment shared the name and the three arrays with the source, so each gets a copy of
  // its own here, as QoAsGravModelFree releases them for each model.
  c->name = DupString(g->name, e);
  int64_t d = g->tesseralDegree;
  // Counts a packed triangle: row n has n entries and the last row stops at the order. Degree 4
  // with order 2 gives 6 + 2 = 8, that is 1 + 2 + 3 + 2. The 64-bit degree keeps the product from
  // overflowing.
  int64_t nTess = d * (d - 1) / 2 + g->order;
  // One more than the degree, because the index runs from 0: degree 4 has 5 values.
  c->zonals = CopyDoubles(g->zonals, static_cast<int64_t>(g->zonalDegree) + 1, e);
  c->C = CopyDoubles(g->C, nTess, e);
  c->S = CopyDoubles(g->S, nTess, e);
  return c;
}

// Bodies are released before the function registry, since freeing a body also frees its function
// table. Clearing the maker brings back the built-in Earth.
void QoAsCbResetForTest() {
  QoErr e;
  QoAsCbFreeRegistry(e);
  QoAsCbFreeFuncRegistry(e);
  gEarthMaker = nullptr;
  QoAsCbForgetParentRot(nullptr);
}
