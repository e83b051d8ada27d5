// The asset list of a coverage definition: entries and sub-assets of chains and
// constellations, activation with parked accesses, and applying an edited list.
#include <cstring>
#include <string>

#include "addons/coverage/QoCov.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Edits the asset entries of a coverage definition, which sit in d->assets and, for the members of
// an entry, in its subAssets. A change has to keep three things in step: an entry's status bits,
// the referrer link between definition and object, and the accesses already stored in the grid.
// Adding marks entries for computation, removing drops their accesses, and deactivating parks
// accesses with the entry so that activating puts them back without a search. QoCvApplyAssetList
// does all of this for a whole edited list. Adding and applying end in QoCvUpdateAfterChange; the
// single remove, activate and deactivate calls do not.
QoTCvDefinition* Def(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

// Gives an empty string for a null handle or a failed lookup, which the callers here take to mean
// that the object is not loaded.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

void Refer(const char* defPath, QoWord object) {
  const std::string p = PathOf(object);
  QoErr e = 0;
  if (!p.empty() && defPath) QoUtAddReferrer(defPath, p.c_str(), 0, e);
}

void Unrefer(const char* defPath, QoWord object) {
  const std::string p = PathOf(object);
  QoErr e = 0;
  if (!p.empty() && defPath) QoUtRemoveReferrer(defPath, p.c_str(), e);
}

// Matches by object handle in this one list, without descending into sub-assets. A null list finds
// nothing.
QoTCvAsset* FindIn(QoTList* list, QoWord object) {
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(list->entries[i]);
    if (a->object == object) return a;
  }
  return nullptr;
}

// The list that holds the entry (the asset list or a sub-asset list).
QoTList* Holder(QoTCvDefinition* d, QoTCvAsset* entry) {
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    if (a == entry) return d->assets;
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
      if (a->subAssets->entries[k] == entry) return a->subAssets;
  }
  return nullptr;
}

// Matches by entry address, not by object. The delete call counts from one, so index 0 is passed
// as 1.
void RemoveEntry(QoTList* list, QoTCvAsset* entry) {
  for (int32_t i = 0; list && i < list->count; ++i)
    if (list->entries[i] == entry) {
      QoErr e = 0;
      QoUtListDeleteNthEntry(i + 1, list, e);
      return;
    }
}

void DropOwn(QoTCvDefinition* d, QoTCvAsset* a) {
  // points that do not say whose their accesses are are computed anew
  if (QoCvStaleWithoutAssets(d)) return;
  QoErr e = 0;
  QoCvGridApply(d, d->grid.levelCount, QoCvDeleteAssetAccesses, QoCvDeleteRegionAssetAccesses, a,
                e);
}

// When results exist, a later computation searches only entries carrying QO_CV_ASSET_NEEDS, so a
// new entry needs both bits. In state QO_CV_NOTHING the computation is a full one that selects
// entries without looking at that bit, and nothing is marked.
void NewEntryStatus(QoTCvDefinition* d, QoTCvAsset* a) {
  if (d->state != QO_CV_NOTHING) {
    d->state |= QO_CV_ASSETS_CHANGED;
    a->status |= QO_CV_ASSET_NEEDS;
  }
}

// Takes the asset's accesses out of the grid; RestoreOne looks for them in a->parked. The pending
// flag is cleared even when no level is computed and there is nothing to move, since the request
// is then settled too.
void ParkOne(QoTCvDefinition* d, QoTCvAsset* a) {
  QoErr e = 0;
  if (d->grid.computedLevel != -1 && !QoCvStaleWithoutAssets(d))
    QoCvGridApply(d, d->grid.levelCount, QoCvParkAccesses, QoCvParkRegionAccesses, a, e);
  a->status &= ~QO_CV_ASSET_DEACTIVATE;
}

// Answers whether anything was parked, so that callers merge only after accesses really went back
// into the grid.
bool RestoreOne(QoTCvDefinition* d, QoTCvAsset* a) {
  QoErr e = 0;
  const bool had = a->parked && a->parked->count > 0;
  if (had)
    QoCvGridApply(d, d->grid.levelCount, QoCvRestoreAccesses, QoCvRestoreRegionAccesses, a, e);
  a->status &= ~QO_CV_ASSET_ACTIVATE;
  return had;
}

void MergeFor(QoTCvDefinition* d, QoTCvAsset* a) {
  if (QoCvStaleWithoutAssets(d)) return;
  QoErr e = 0;
  // The merge callbacks take a list of assets, so this one is wrapped in a list of its own. With
  // QoUtListNoFree, deleting that list leaves the asset alive.
  QoTList* one = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(a, one, e);
  QoCvGridApply(d, d->grid.builtLevel, QoCvMergeAccessesPerAsset, QoCvMergeRegionAccessesPerAsset,
                one, e);
  QoUtListDelete(one, e);
}

}  // namespace

QoTCvAsset* QoCvNewAsset(QoWord object, const char* pathText, uint32_t status, QoErr& err) {
  auto* a = QoMMemNew<QoTCvAsset>(err);
  if (!a) return nullptr;
  a->object = object;
  a->status = status;
  if (pathText) a->pathText = QoDbNewText(pathText, err);
  return a;
}

// Frees the members as well, since subAssets is a list made with this same function as its free
// routine. Referrer links are not undone here, so removal must call Unrefer while the entry still
// exists.
void QoCvFreeAsset(void* p, QoErr& err) {
  auto* a = static_cast<QoTCvAsset*>(p);
  if (!a) return;
  QoMMemFree(a->pathText, err);
  QoMMemFree(a->currentPath, err);
  QoUtListDelete(a->subAssets, err);
  QoUtListDelete(a->parked, err);
  QoUtListDelete(a->pointCache, err);
  QoUtListDelete(a->regionCache, err);
  QoUtListDelete(a->availability, err);
  QoMMemFree(a, err);
}

// Compares instead of subtracting, because the difference of two pointer-sized handles need not
// fit an int.
int QoCvCompareAsset(const void* a, const void* b) {
  const QoWord x = static_cast<const QoTCvAsset*>(a)->object,
               y = static_cast<const QoTCvAsset*>(b)->object;
  return x == y ? 0 : (x < y ? -1 : 1);
}

QoTList* QoCvNewAssetList(QoErr& err) {
  return QoUtListCreate(QoCvFreeAsset, QoCvCompareAsset, QO_LIST_APPEND, err);
}

// Top-level entries are tried first, so an object listed both on its own and as a member of a
// chain resolves to its own entry.
QoTCvAsset* QoCvFindAsset(const char*, QoTCvDefinition* d, QoWord object, QoErr& err) {
  err = 0;
  if (!d || !object) return err = QO_CV_ERR_ARG, nullptr;
  if (QoTCvAsset* a = FindIn(d->assets, object)) return a;
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i)
    if (QoTCvAsset* s = FindIn(static_cast<QoTCvAsset*>(d->assets->entries[i])->subAssets, object))
      return s;
  return err = QO_CV_ERR_ASSET, nullptr;
}

// An empty string means the object is accepted; otherwise the text is the reason to show.
std::string QoCvAssetRefusal(const QoTCvDefinition* d, QoWord object) {
  if (object == reinterpret_cast<QoWord>(d))
    return "the coverage definition cannot be its own asset";
  const std::string p = PathOf(object);
  if (p.empty()) return "the object is not loaded";
  QoErr e = 0;
  const char* cls = QoUtGetClassName(p.c_str(), e);
  // The message ends its first part in "is a", so the fallback starts with "n" to read "is an
  // object of no class".
  if (!cls || e || !QoCvIsAssetClass(cls))
    return p + " is a" +
           (cls && !e ? std::string(" ") + cls : std::string("n object of no class")) +
           ", which is no asset class of coverage";
  return "";
}

void QoCvAddAsset(const char* path, QoTCvDefinition* d, QoWord object, QoErr& err) {
  err = 0;
  if (!d || !object) return void(err = QO_CV_ERR_ARG);
  QoErr e = 0;
  // An object already present, even as a member of another entry, is left as it is and is no
  // error: the lookup's result goes to the local e, not to err.
  if (QoCvFindAsset(path, d, object, e)) return;
  const std::string p = PathOf(object);
  if (p.empty()) return void(err = QO_CV_ERR_ASSET);
  Refer(path, object);
  QoTCvAsset* a = QoCvNewAsset(object, nullptr, QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, err);
  if (!a) return;
  NewEntryStatus(d, a);
  e = 0;
  auto* children =
      reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_LOCAL, "CoverageChildren", 0, e));
  // Even an empty answer gives the entry a non-null subAssets, which marks it as made of members:
  // QoCvGetAssets then lists its members and never the object itself.
  if (children && !e) {
    a->subAssets = QoCvNewAssetList(err);
    for (int32_t i = 0; i < children->count; ++i) {
      const QoWord c = reinterpret_cast<QoWord>(children->entries[i]);
      QoTCvAsset* s = QoCvNewAsset(c, nullptr, QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, err);
      if (!s) break;
      if (d->state != QO_CV_NOTHING) s->status |= QO_CV_ASSET_NEEDS;
      Refer(path, c);
      QoUtListAddEntry(s, a->subAssets, err);
    }
  }
  // The elements are object handles, not memory of this list, so only the list goes.
  if (children) QoUtListDeleteShallow(children, e);
  if (!d->assets) d->assets = QoCvNewAssetList(err);
  QoUtListAddEntry(a, d->assets, err);
  // Must come after the entry is in d->assets: with updateMode 1 a definition that was up to date
  // is recomputed inside this call.
  QoCvUpdateAfterChange(path, d, nullptr, err);
}

// Clears both places where accesses can be, the grid and the parked list, for the entry and its
// members. The entries themselves stay.
void QoCvDropAssetAccesses(const char*, QoTCvDefinition* d, QoTCvAsset* a, QoErr& err) {
  err = 0;
  if (!d || !a) return void(err = QO_CV_ERR_ARG);
  DropOwn(d, a);
  for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
    auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
    DropOwn(d, s);
    QoUtListDelete(s->parked, err);
    s->parked = nullptr;
  }
  QoUtListDelete(a->parked, err);
  // Reset because QoCvFreeAsset deletes this list again when the entry goes.
  a->parked = nullptr;
}

void QoCvRemoveAsset(const char* path, QoTCvDefinition* d, QoWord object, QoErr& err) {
  err = 0;
  QoTCvAsset* a = QoCvFindAsset(path, d, object, err);
  if (!a) return;
  QoErr e = 0;
  // Members go first, each from the front of the shrinking list, with its accesses and referrer
  // dropped while the entry can still be read.
  while (a->subAssets && a->subAssets->count > 0) {
    auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[0]);
    QoCvDropAssetAccesses(path, d, s, e);
    Unrefer(path, s->object);
    QoUtListDeleteNthEntry(1, a->subAssets, e);
  }
  QoCvDropAssetAccesses(path, d, a, e);
  Unrefer(path, a->object);
  // The object may have resolved to a member, so the list that holds it is looked up. The entry
  // must not be used after this.
  RemoveEntry(Holder(d, a), a);
}

// Inactive members are passed over, as theirs are parked already. The active bits are left to the
// caller.
void QoCvParkAssetAccesses(QoTCvDefinition* d, QoTCvAsset* a, QoErr& err) {
  err = 0;
  if (!d || !a) return void(err = QO_CV_ERR_ARG);
  ParkOne(d, a);
  for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
    auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
    if (s->status & QO_CV_ASSET_ACTIVE) ParkOne(d, s);
  }
}

// A member switched off on its own stays parked. If a chain has S1 active and S2 inactive,
// deactivating the chain parks its own accesses and S1's, and activating it brings back just
// those.
void QoCvRestoreAssetAccesses(QoTCvDefinition* d, QoTCvAsset* a, QoErr& err) {
  err = 0;
  if (!d || !a) return void(err = QO_CV_ERR_ARG);
  if (RestoreOne(d, a)) MergeFor(d, a);
  for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
    auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
    if ((s->status & QO_CV_ASSET_ACTIVE) && RestoreOne(d, s)) MergeFor(d, s);
  }
}

void QoCvActivateAsset(const char* path, QoTCvDefinition* d, QoWord object, QoErr& err) {
  QoTCvAsset* a = QoCvFindAsset(path, d, object, err);
  // Only a real change of state goes further, so nothing is restored twice.
  if (!a || (a->status & QO_CV_ASSET_ACTIVE)) return;
  QoCvRestoreAssetAccesses(d, a, err);
  a->status |= QO_CV_ASSET_ACTIVE;
}

void QoCvDeactivateAsset(const char* path, QoTCvDefinition* d, QoWord object, QoErr& err) {
  QoTCvAsset* a = QoCvFindAsset(path, d, object, err);
  if (!a || !(a->status & QO_CV_ASSET_ACTIVE)) return;
  QoCvParkAssetAccesses(d, a, err);
  a->status &= ~QO_CV_ASSET_ACTIVE;
}

// Works by mark and sweep: every present entry is marked unlisted, the edited list clears marks
// and records wanted changes as flags, and the last loop carries them out on the grid. The given
// list is only read. Returns 1 if something changed, else 0.
int32_t QoCvApplyAssetList(const char* path, QoTCvDefinition* d, QoTList* list, QoErr& err) {
  err = 0;
  if (!d) return err = QO_CV_ERR_ARG, 0;
  bool changed = false;
  if (!d->assets) {
    d->assets = QoCvNewAssetList(err);
  } else {
    for (int32_t i = 0; i < d->assets->count; ++i) {
      auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
      a->status |= QO_CV_ASSET_UNLISTED;
      for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
        static_cast<QoTCvAsset*>(a->subAssets->entries[k])->status |= QO_CV_ASSET_UNLISTED;
    }
  }
  // Sets the active bit at once but leaves the grid work to the sweep. An entry active here and
  // inactive in the edit loses QO_CV_ASSET_ACTIVE and gains QO_CV_ASSET_DEACTIVATE.
  auto activity = [&](QoTCvAsset* e, QoTCvAsset* a) {
    a->status &= ~QO_CV_ASSET_UNLISTED;
    if (!(e->status & QO_CV_ASSET_ACTIVE) && (a->status & QO_CV_ASSET_ACTIVE)) {
      a->status |= QO_CV_ASSET_DEACTIVATE;
      a->status &= ~QO_CV_ASSET_ACTIVE;
      changed = true;
    } else if ((e->status & QO_CV_ASSET_ACTIVE) && !(a->status & QO_CV_ASSET_ACTIVE)) {
      a->status |= QO_CV_ASSET_ACTIVATE | QO_CV_ASSET_ACTIVE;
      changed = true;
    }
  };
  auto makeSub = [&](QoTCvAsset* parent, QoTCvAsset* es) {
    QoTCvAsset* s = QoCvNewAsset(es->object, nullptr,
                                 (es->status & QO_CV_ASSET_ACTIVE) | QO_CV_ASSET_COMPUTABLE, err);
    if (!s) return;
    if (d->state != QO_CV_NOTHING) s->status |= QO_CV_ASSET_NEEDS;
    if (!parent->subAssets) parent->subAssets = QoCvNewAssetList(err);
    QoUtListAddEntry(s, parent->subAssets, err);
    Refer(path, s->object);
    changed = true;
  };
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* e = static_cast<QoTCvAsset*>(list->entries[i]);
    // An entry whose object is not loaded is passed over, so the definition's own entry for it
    // keeps its unlisted mark.
    if (!e->object || PathOf(e->object).empty()) continue;
    QoTCvAsset* a = FindIn(d->assets, e->object);
    if (!a) {
      a = QoCvNewAsset(e->object, nullptr, QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, err);
      if (!a) return 0;
      if (!(e->status & QO_CV_ASSET_ACTIVE)) a->status &= ~QO_CV_ASSET_ACTIVE;
      QoUtListAddEntry(a, d->assets, err);
      Refer(path, a->object);
      NewEntryStatus(d, a);
      changed = true;
      // Members come from the edited list itself, with their activity, not from CoverageChildren
      // as in QoCvAddAsset.
      for (int32_t k = 0; e->subAssets && k < e->subAssets->count; ++k)
        makeSub(a, static_cast<QoTCvAsset*>(e->subAssets->entries[k]));
      continue;
    }
    // Members missing from the edit keep their mark and are swept out, which is all of them when
    // the edited entry has no subAssets.
    if (a->subAssets && e->subAssets) {
      for (int32_t k = 0; k < e->subAssets->count; ++k) {
        auto* es = static_cast<QoTCvAsset*>(e->subAssets->entries[k]);
        QoTCvAsset* as = FindIn(a->subAssets, es->object);
        if (!as) {
          makeSub(a, es);
          continue;
        }
        activity(es, as);
      }
    }
    activity(e, a);
  }
  QoErr e = 0;
  // The index moves on only past entries that stay. Removing index 1 of three brings the third
  // entry to index 1, which must be looked at next.
  for (int32_t i = 0; i < d->assets->count;) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    if (a->status & QO_CV_ASSET_UNLISTED) {
      QoCvRemoveAsset(path, d, a->object, e);
      changed = true;
      continue;
    }
    if (a->status & QO_CV_ASSET_DEACTIVATE) {
      QoCvParkAssetAccesses(d, a, e);
      changed = true;
    } else if (a->status & QO_CV_ASSET_ACTIVATE) {
      QoCvRestoreAssetAccesses(d, a, e);
      changed = true;
    }
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count;) {
      auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
      if (s->status & QO_CV_ASSET_UNLISTED) {
        QoCvDropAssetAccesses(path, d, s, e);
        Unrefer(path, s->object);
        QoUtListDeleteNthEntry(k + 1, a->subAssets, e);
        changed = true;
        continue;
      }
      // A member just switched off has lost its active bit, so QoCvParkAssetAccesses above passed
      // it over and it is parked here. One restored along with its asset had its activate flag
      // cleared by RestoreOne and is not restored again.
      if (s->status & QO_CV_ASSET_DEACTIVATE) {
        ParkOne(d, s);
        changed = true;
      } else if (s->status & QO_CV_ASSET_ACTIVATE) {
        if (RestoreOne(d, s)) MergeFor(d, s);
        changed = true;
      }
      ++k;
    }
    ++i;
  }
  // Called even when nothing changed; it returns at once if the state is exactly QO_CV_UP_TO_DATE.
  QoCvUpdateAfterChange(path, d, nullptr, err);
  return changed ? 1 : 0;
}

// Returns a new list of object handles that does not own them, or 0 when there are no assets. An
// entry with subAssets contributes its members in its own place.
QoWord QoCvGetAssets(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->assets || d->assets->count == 0) return 0;
  const std::string root = QoCvRootPath(path);
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!out) return 0;
  for (int32_t i = 0; i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    // An entry known only by its path is looked up on demand and the handle kept in the entry. A
    // failed lookup leaves 0, so the next call tries again and this one leaves the entry out.
    if (!a->object && a->pathText) {
      QoErr e = 0;
      char* full = QoUtPathToFull(a->pathText, root.empty() ? nullptr : root.c_str(), e);
      QoErr ge = 0;
      if (full) a->object = QoUtGetInstData(full, ge);
      if (ge) a->object = 0;
      QoMMemFree(full, e);
    }
    if (a->subAssets) {
      for (int32_t k = 0; k < a->subAssets->count; ++k)
        QoUtListAddEntry(
            reinterpret_cast<void*>(static_cast<QoTCvAsset*>(a->subAssets->entries[k])->object),
            out, err);
    } else if (a->object) {
      QoUtListAddEntry(reinterpret_cast<void*>(a->object), out, err);
    }
  }
  return reinterpret_cast<QoWord>(out);
}

// Returns a separate list owning its entries, with object, path and status copied but no caches,
// parked accesses or availability. Changing it does not touch the definition.
QoWord QoCvGetAssetList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->assets || d->assets->count == 0) return 0;
  QoTList* out = QoCvNewAssetList(err);
  for (int32_t i = 0; out && i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    QoTCvAsset* c = QoCvNewAsset(a->object, a->pathText, a->status, err);
    if (!c) break;
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
      auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
      // Made at the first member, so an empty subAssets list comes out as null in the copy.
      if (!c->subAssets) c->subAssets = QoCvNewAssetList(err);
      QoUtListAddEntry(QoCvNewAsset(s->object, s->pathText, s->status, err), c->subAssets, err);
    }
    QoUtListAddEntry(c, out, err);
  }
  return reinterpret_cast<QoWord>(out);
}
