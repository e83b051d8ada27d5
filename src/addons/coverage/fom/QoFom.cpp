// The FigureOfMerit class: the type registry, NEW and UNLOAD, the type of an object, its
// hooks, and the satisfaction of the grid points.
#include "addons/coverage/fom/QoFom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "addons/coverage/fom/QoFmGfx.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoFom";
// The registry, in order of registration. It is created by the first QoFmRegisterType and is null
// before that and after QoFmFreeTypes, so each loop over it tests it first. Objects never point
// into it: they hold copies from QoFmTypeLookup.
QoTList* gTypes = nullptr;

// A null text matches nothing, not even another null.
bool SameNoCase(const char* a, const char* b) {
  if (!a || !b) return false;
  while (*a && *b)
    if (std::tolower(static_cast<unsigned char>(*a++)) !=
        std::tolower(static_cast<unsigned char>(*b++)))
      return false;
  // The loop also stops where the shorter text ends, so only texts that end together are equal:
  // "ab" against "abc" leaves the terminator against 'c' and gives false.
  return *a == *b;
}

// Gives the registry's own entry, the first whose name or label matches; callers outside the
// registry get a copy through QoFmTypeLookup instead.
QoTFmType* Find(const char* key) {
  for (int32_t i = 0; gTypes && key && i < gTypes->count; ++i) {
    auto* t = static_cast<QoTFmType*>(gTypes->entries[i]);
    if (SameNoCase(t->name, key) || SameNoCase(t->label, key)) return t;
  }
  return nullptr;
}

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// A hook "<type name><suffix>" sent in the direction; false when the object has none.
bool Hook(const char* path, const QoTFmDefinition* fm, const char* suffix, int32_t dir, QoWord arg,
          QoWord* out, QoErr& err) {
  // A missing handler is not an error: err stays 0 and *out is left untouched, so the caller's
  // preset value stands.
  err = 0;
  if (!fm->type || !fm->type->name || !*fm->type->name) return false;
  const std::string msg = std::string(fm->type->name) + suffix;
  QoErr e = 0;
  if (!QoUtHasHandler(path, dir, msg.c_str(), e)) return false;
  const QoWord r = ExecFirst(path, dir, msg.c_str(), arg, err);
  if (out) *out = r;
  return true;
}

// Drops the last two components, an object's class and name: "a/b/c" becomes "a/b", then "a". A
// text without a slash comes back unchanged, as rfind then gives npos.
std::string ParentPath(const char* path) {
  std::string p = path ? path : "";
  for (int k = 0; k < 2 && !p.empty(); ++k) p = p.substr(0, p.rfind('/'));
  return p;
}

QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoFmPrefsNew(err);
  QoErr e = 0;
  const std::string parent = ParentPath(path);
  auto* pd = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(parent.c_str(), e));
  // The bit is borrowed from the coverage definition, so every later way out must either keep it
  // in the object or send ReturnStatusBit.
  const auto bit = static_cast<uint32_t>(ExecFirst(path, QO_UP, "GetStatusBit", 0, e));
  if (!bit) {
    // a figure of merit without a bit of its own could mark nothing, silently
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, path,
                  "the coverage definition has no status bit left for another figure of merit");
    return err = QO_CV_ERR_ARG, 0;
  }
  auto* fm = QoMMemNew<QoTFmDefinition>(err);
  if (!fm) {
    ExecFirst(path, QO_UP, "ReturnStatusBit", static_cast<QoWord>(bit), e);
    return 0;
  }
  fm->parent = pd;
  fm->statusBit = bit;
  // Only the first type flagged as default is used. With none registered the object starts without
  // a type, which the other methods allow for.
  for (int32_t i = 0; gTypes && i < gTypes->count; ++i) {
    auto* t = static_cast<QoTFmType*>(gTypes->entries[i]);
    if (!t->isDefault) continue;
    // the object has no path yet while NEW runs: no referrer is registered here
    QoTFmType* copy = QoFmTypeLookup(t->label, e);
    // The type must be set before the count, because QoFmCountAssetReader reads it from the
    // object.
    fm->type = copy;
    QoFmCountAssetReader(fm, +1);
    if (copy && copy->newFn) fm->defn = copy->newFn(fm, e);
    break;
  }
  return reinterpret_cast<QoWord>(fm);
}

QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm) return 0;
  QoErr e = 0;
  // The type goes first: its removal still needs the parent, the definition record and the
  // graphics, all reached through fm. An object without a type is skipped because QoFmRemoveType
  // treats that as an argument error.
  if (fm->type) QoFmRemoveType(path, fm, e);
  e = 0;
  ExecFirst(path, QO_UP, "ReturnStatusBit", static_cast<QoWord>(fm->statusBit), e);
  QoFmGfxFree(fm->gfx, e);
  QoMMemFree(fm, e);
  return 0;
}

QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!path || !fm || !arg) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  Hook(path, fm, "REFNOTIFY", QO_LOCAL, arg, nullptr, err);
  return 0;
}

// A grid computed without which asset each access is of is computed again with it for a figure
// of merit that reads it.
void HoldAssetsFor(const char* path, QoTFmDefinition* fm) {
  // Nothing is done unless the type reads assets and the parent's grid was computed without them,
  // so calling this again after each load or type change costs little.
  if (!path || !fm || !fm->type || !QoCvTypeReadsAssets(fm->type->name) ||
      !QoCvGridWithoutAssets(fm->parent))
    return;
  QoErr e = 0;
  QoCvHoldAssetIntervals(ParentPath(path).c_str(), fm->parent, false, e);
}

QoWord LoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (fm) Hook(path, fm, "LoadPP", QO_LOCAL, 0, nullptr, err);
  HoldAssetsFor(path, fm);
  return 0;
}

// Carries the test through the single data pointer that the point walk hands to SatisfyOne.
struct WalkData {
  const QoTFmSatisfyTest* test;
  QoErr err;
};

void SatisfyOne(double t, void* item, void* data, QoErr& err) {
  auto* w = static_cast<WalkData*>(data);
  QoFmSatisfyPoint(t, static_cast<QoTCvPoint*>(item), w->test, nullptr, nullptr, err);
}

QoWord EvaluateSatisfaction(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* req = reinterpret_cast<QoTFmSatisfyRequest*>(arg);
  if (!req) return err = QO_CV_ERR_ARG, 0;
  if (!fm || !fm->type) return 0;
  const bool flag = fm->type->valueKind == 0;
  // A count or real type takes part only with a satisfaction rule switched on. Otherwise the
  // request is left as it came, without this object's bit.
  if (!flag && !(fm->applySatisfaction && fm->satisfactionType != 0)) return 0;
  // A flag type ignores the object's own rule and is tested as Exactly 1.0, so a point passes when
  // its value function returns 1.
  QoTFmSatisfyTest test{flag ? 3 : fm->satisfactionType,
                        flag ? 1.0 : fm->threshold,
                        nullptr,
                        nullptr,
                        req->displayMode,
                        fm->statusBit};
  double t = req->time;
  // Stays 0 when the type has no data hook, and the value function then receives a null data
  // pointer.
  QoWord typeData = 0;
  QoErr he = 0;
  Hook(path, fm, req->isStatic ? "StaticData" : "TimeDepData", QO_UPLOCAL,
       reinterpret_cast<QoWord>(&t), &typeData, he);
  test.data = reinterpret_cast<void*>(typeData);
  test.fn = req->isStatic ? fm->type->staticFn : fm->type->timeFn;
  if (!test.fn) return 0;
  WalkData w{&test, 0};
  QoCvWalkPoints(req->time, req->regions, req->level, SatisfyOne, &w, err);
  // Set once the walk has been made, whether or not any point passed; it tells the caller which
  // status bit to look at.
  req->resultBits |= fm->statusBit;
  return 0;
}

QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Static, since the caller receives the array's address; the null entry ends the list.
  static const char* const kSuffixes[] = {".fm", nullptr};
  return reinterpret_cast<QoWord>(kSuffixes);
}

QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// Why a report of the figure of merit would come out empty (see the coverage definition's).
QoWord ReportNotReady(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const auto* fm = reinterpret_cast<const QoTFmDefinition*>(data);
  const QoTCvDefinition* d = fm ? fm->parent : nullptr;
  // Regions alone are not enough: the grid must also have been computed to a level above 0. The
  // result is 0 when ready, else the text of the reason.
  const bool computed = d && d->grid.regions && d->grid.computedLevel > 0;
  return computed ? 0 : reinterpret_cast<QoWord>("coverage not computed");
}

constexpr QoTMethod kMethods[] = {
    {"NEW", New, 0},
    {"UNLOAD", Unload, 0},
    {"LOAD", QoFmLoad, 0},
    {"LOADPP", LoadPP, 0},
    {"SAVE", QoFmSave, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"REFNOTIFY", RefNotify, 0},
    {"EvaluateSatisfaction", EvaluateSatisfaction, 0},
    {"RemoteMessage", QoFmRemoteMessage, 0},
    {"ReportNotReady", ReportNotReady, 0},
    {"IsViewBase", Zero, 1},
    {"IsViewDest", Zero, 1},
};

}  // namespace

// Does nothing unless the type reads assets. Each +1 must be paired with a -1 made while the same
// type is still set, and the total is held at 0 or above.
void QoFmCountAssetReader(const QoTFmDefinition* fm, int32_t by) {
  if (fm && fm->parent && fm->type && QoCvTypeReadsAssets(fm->type->name))
    fm->parent->assetFoms = std::max(0, fm->parent->assetFoms + by);
}

bool QoFmSatisfied(int32_t type, double threshold, double v) {
  // Must come before the comparisons: the marker is about -1e31, so AtMost or Below with a
  // threshold of 5 would otherwise accept a point that has no value.
  if (v == QO_FM_NO_VALUE) return false;
  switch (type) {
    case 1:
      return v > threshold;
    case 2:
      return v >= threshold;
    case 3:
      return v == threshold;
    case 4:
      return v <= threshold;
    case 5:
      return v < threshold;
    default:
      return false;
  }
}

// Returns the value so that a caller can use it without a second evaluation. The status bit is
// only ever set here, never cleared, so marks from an earlier pass must be removed beforehand.
double QoFmSatisfyPoint(double t, QoTCvPoint* p, const QoTFmSatisfyTest* test, QoTCvWalkFn action,
                        void* actionData, QoErr& err) {
  err = 0;
  if (!p || !test) return err = QO_CV_ERR_ARG, QO_FM_NO_VALUE;
  bool satisfied = true;
  double v = QO_FM_NO_VALUE;
  // Type 0 means no rule: the point counts as satisfied, the value function is not called and
  // QO_FM_NO_VALUE is returned. QoFmSatisfied itself would answer false for type 0.
  if (test->type != 0) {
    v = test->fn ? test->fn(t, p, test->data, err) : QO_FM_NO_VALUE;
    satisfied = QoFmSatisfied(test->type, test->threshold, v);
  }
  if (test->displayMode >= 0 && test->displayMode <= 3) {
    if (satisfied) {
      p->status |= test->statusBit;
      if (action) action(t, p, actionData, err);
    }
  } else if (test->displayMode >= 4 && test->displayMode <= 6) {
    if (!satisfied && action) action(t, p, actionData, err);
  }
  return v;
}

void QoFmRegisterType(const char* name, int32_t kind, int32_t mask, int32_t dimension,
                      QoTFmNewFn newFn, QoTFmFreeFn freeFn, QoTFmCompareFn compare,
                      QoTFmFileFn load, QoTFmFileFn save, QoTFmValueFn staticFn,
                      QoTFmValueFn timeFn, const char* label, int32_t isDefault, QoErr& err) {
  err = 0;
  if (!name) return void(err = QO_CV_ERR_ARG);
  if (!gTypes) gTypes = QoUtListCreate(QoFmTypeFree, QoFmTypeCompare, QO_LIST_APPEND, err);
  // Registering a known name again, or one equal to another entry's label, overwrites that entry
  // in place, so its position in the list is kept. Copies already held by objects do not change.
  QoTFmType* t = Find(name);
  if (!t) {
    t = QoMMemNew<QoTFmType>(err);
    if (!t) return;
    t->name = QoDbNewText(name, err);
    QoUtListAddEntry(t, gTypes, err);
  }
  QoErr e = 0;
  QoMMemFree(t->label, e);
  t->label = QoDbNewText(label ? label : t->name, err);
  t->valueKind = kind;
  t->mask = mask;
  t->dimension = dimension;
  t->newFn = newFn;
  t->freeFn = freeFn;
  t->compareFn = compare;
  t->loadFn = load;
  t->saveFn = save;
  t->staticFn = staticFn;
  t->timeFn = timeFn;
  t->isDefault = isDefault;
}

// The caller owns the copy and releases it with QoFmTypeFree. An unknown key gives null with err
// 0, while a null key or an empty registry sets QO_CV_ERR_ARG.
QoTFmType* QoFmTypeLookup(const char* key, QoErr& err) {
  err = 0;
  if (!key || !gTypes) return err = QO_CV_ERR_ARG, nullptr;
  const QoTFmType* t = Find(key);
  if (!t) return nullptr;
  auto* c = QoMMemNew<QoTFmType>(err);
  if (!c) return nullptr;
  *c = *t;
  // The structure copy shares both texts with the registry; they are duplicated so that freeing
  // the copy does not free the registry's texts.
  c->name = QoDbNewText(t->name, err);
  c->label = QoDbNewText(t->label, err);
  return c;
}

void QoFmTypeFree(void* p, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTFmType*>(p);
  if (!t) return;
  QoMMemFree(t->name, err);
  QoMMemFree(t->label, err);
  QoMMemFree(t, err);
}

// Tells only equal (0) from different (1), without an order, so it serves for finding an entry but
// not for sorting.
int QoFmTypeCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTFmType*>(a);
  auto* y = static_cast<const QoTFmType*>(b);
  if (SameNoCase(x->name, y->name) || SameNoCase(x->label, y->label)) return 0;
  return 1;
}

// The labels come in registry order, so an index into this list is also an index into the registry
// while no type is added.
QoTList* QoFmTypeLabels(QoErr& err) {
  err = 0;
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; out && gTypes && i < gTypes->count; ++i)
    QoUtListAddEntry(QoDbNewText(static_cast<QoTFmType*>(gTypes->entries[i])->label, err), out,
                     err);
  return out;
}

QoTList* QoFmGetTypeList() { return gTypes; }

void QoFmFreeTypes() {
  QoErr e = 0;
  QoUtListDelete(gTypes, e);
  // Cleared so that lookups find no registry and a later registration starts a new one.
  gTypes = nullptr;
}

void QoFmRemoveType(const char* path, QoTFmDefinition* fm, QoErr& err) {
  err = 0;
  if (!fm || !fm->type) return void(err = QO_CV_ERR_ARG);
  // The order matters: the count and the RemoveGfx hook both read the type's name, and freeFn is
  // reached through the type, so the type is freed last.
  QoFmCountAssetReader(fm, -1);
  QoErr e = 0;
  if (fm->gfx && path) Hook(path, fm, "RemoveGfx", QO_LOCAL, 0, nullptr, e);
  if (fm->type->freeFn && fm->defn) fm->type->freeFn(fm->defn, e);
  fm->defn = nullptr;
  QoFmTypeFree(fm->type, e);
  fm->type = nullptr;
}

void QoFmSetType(const char* path, QoTFmDefinition* fm, const char* key, void* defn, QoErr& err) {
  err = 0;
  if (!key || !fm) return void(err = QO_CV_ERR_ARG);
  QoErr e = 0;
  // Looked up before anything is removed: an unknown key leaves the object with its present type.
  // The key is not read after this, so it may be the text of the type about to be freed.
  QoTFmType* t = QoFmTypeLookup(key, e);
  if (!t) return;
  if (fm->type) QoFmRemoveType(path, fm, e);
  fm->type = t;
  QoFmCountAssetReader(fm, +1);
  // A record passed in is taken over by the object and later released by the type's freeFn;
  // without one the type makes its own.
  fm->defn = defn ? defn : (t->newFn ? t->newFn(fm, e) : nullptr);
  if (fm->gfx && path) {
    Hook(path, fm, "InitGfx", QO_LOCAL, 0, nullptr, e);
    // the legends follow the new type's label and kind
    int32_t reset = 1;
    QoFmLegendTitles(path, fm, &reset, e);
  }
  // Without a path neither the referrer nor the parent's grid can be addressed; LOADPP repeats the
  // asset check once the object has been loaded.
  if (path) {
    const std::string parent = ParentPath(path);
    e = 0;
    QoUtAddReferrer(path, parent.c_str(), 0, e);
    HoldAssetsFor(path, fm);
  }
}

const QoTMethod* QoFmMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
