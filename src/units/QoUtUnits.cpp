// Registry of dimensions and units, look-ups and the conversions of numbers and texts.
#include "units/QoUtUnits.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"

namespace {

// The registry owns its dimensions, each dimension owns its units, and the index below only
// borrows the unit pointers. Both start null, are made by the first registration and are dropped
// together by QoUtUnitsFreeAll, so a unit or dimension pointer handed out by a look-up dies with
// the registry.
QoTList* g_dims = nullptr;  // QoTUtDimension sorted by id
// Unit id -> unit, so that a conversion never walks the dimensions. Holds the unit of the
// lowest dimension id when an id is (wrongly) registered in two dimensions, which is the
// one a walk of the registry would find first.
std::unordered_map<int32_t, QoTUtUnit*>* g_unitIndex = nullptr;

// Creates the map on first use, which only registration asks for. Look-ups go through IndexedUnit,
// which leaves a null map null.
std::unordered_map<int32_t, QoTUtUnit*>& Index() {
  if (!g_unitIndex) g_unitIndex = new std::unordered_map<int32_t, QoTUtUnit*>();
  return *g_unitIndex;
}

// Stored as the result of a failed numeric conversion, so that it cannot pass for a real value
// such as 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Posts with an error variable of its own, so that posting never overwrites the code the caller is
// about to return.
void Post(QoErr code, const char* file, int line) {
  QoErr e;
  QoUtErrorPost(code, file, line, 0, e);
}
// A macro because __LINE__ has to expand where the error is raised; inside Post it would give the
// same line for every error.
#define UNITS_POST(code) Post((code), "QoUtUnits", __LINE__)

QoTUtUnit* IndexedUnit(int32_t unitId) {
  if (!g_unitIndex) return nullptr;
  auto it = g_unitIndex->find(unitId);
  return it == g_unitIndex->end() ? nullptr : it->second;
}

// The unit with the id in the given dimension, by the index when it agrees, else by the
// dimension's own sorted list.
QoTUtUnit* UnitIn(int32_t unitId, const QoTUtDimension* dim) {
  // The index knows one unit per id. When the id is registered in two dimensions and the index
  // holds the other one's unit, the dimension's own list has to decide.
  QoTUtUnit* u = IndexedUnit(unitId);
  if (u && u->dimId == dim->id) return u;
  if (!dim->units) return nullptr;
  QoErr e;
  return static_cast<QoTUtUnit*>(QoUtListGetEntry(&unitId, dim->units, e));
}

// A derived dimension is built from components and has no unit list, so the functions that need a
// unit test this before they look for one.
bool IsDerived(const QoTUtDimension* d) { return d->derivedFlag == 1 || d->derived != nullptr; }

// Looks up both units of a conversion: u1's dimension, and u2 in that same dimension.
QoErr FindPair(int32_t u1, int32_t u2, QoTUtDimension*& dim, QoTUtUnit*& a, QoTUtUnit*& b) {
  // The first unit alone fixes the dimension; a second unit that exists only in another dimension
  // gives QO_ERR_UNITS_CONV. An unknown unit is not posted here: the converters post the code they
  // get back, and QoUtUnitsBaseWriter stays silent.
  QoErr err = 0;
  dim = QoUtUnitsFindDimensionOfUnit(u1, err);
  if (!dim) return err ? err : QO_ERR_UNITS_NO_DIM;
  a = UnitIn(u1, dim);
  b = UnitIn(u2, dim);
  if (!a || !b) return QO_ERR_UNITS_CONV;
  return 0;
}

// Value to base: factor, or numeric to-base converter. Answers the local factor.
double ToBase(const QoTUtUnit* u, double v, double& base, QoErr& err) {
  // A numeric converter takes precedence: when the unit has one, its toBase and fromBase factors
  // are not read.
  if (!u->num) {
    base = v * u->toBase;
    return u->toBase;
  }
  if (!u->num->toBase) {
    err = QO_ERR_UNITS_CONV;
    base = 0.0;
    return 1.0;
  }
  // The converter gets its own error variable and only a failure is passed on, so a converter that
  // resets its error to 0 cannot wipe out one already in err.
  QoErr e = 0;
  double f = u->num->toBase(&v, &base, e);
  if (e) err = e;
  return f;
}

// Base to value; answers the local factor, or 0 with err when the converter is missing.
bool FromBase(const QoTUtUnit* u, double base, double& out, double& f, QoErr& err) {
  if (!u->num) {
    out = base * u->fromBase;
    f = u->fromBase;
    return true;
  }
  if (!u->num->fromBase) {
    err = QO_ERR_UNITS_CONV;
    return false;
  }
  QoErr e = 0;
  // The converter writes to a local, so out keeps its old value when the conversion fails.
  double v = 0.0;
  f = u->num->fromBase(&base, &v, e);
  if (e) {
    err = e;
    return false;
  }
  out = v;
  return true;
}

void SetEmpty(char* out) {
  if (out) out[0] = '\0';
}

}  // namespace

// Compares the int32 at the start of both blocks, which lets a list be searched with the bare
// address of an id. A record kept in such a list must therefore begin with its id. The values are
// compared, not subtracted, because a difference such as -2147483648 - 1 would overflow.
int QoUtIntCompare(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int QoUtUnitsCompareId(const void* a, const void* b) { return QoUtIntCompare(a, b); }

void QoUtUnitsUnitFree(void* p, QoErr& err) {
  err = 0;
  auto* u = static_cast<QoTUtUnit*>(p);
  if (!u) return;
  // Frees just the parts a unit owns. Abbreviation, long name and format are pointers handed in at
  // registration and are left alone.
  QoMMemFree(u->keyword, err);
  QoMMemFree(u->num, err);
  QoMMemFree(u->text, err);
  QoMMemFree(u->paramLabel, err);
  QoMMemFree(u->paramText, err);
  QoMMemFree(u, err);
}

void QoUtUnitsDimensionFree(void* p, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTUtDimension*>(p);
  if (!d) return;
  // The index entries have to go before the list is deleted, since this loop still reads the
  // units' ids and a left-over entry would point at freed memory.
  if (d->units) {
    if (g_unitIndex) {
      for (int32_t i = 0; i < d->units->count; ++i) {
        auto* u = static_cast<QoTUtUnit*>(d->units->entries[i]);
        auto it = g_unitIndex->find(u->id);
        // The pointer is compared as well as the id: a unit of a copied dimension, or one whose id
        // is indexed for another dimension, must not remove the registered unit's entry.
        if (it != g_unitIndex->end() && it->second == u) g_unitIndex->erase(it);
      }
    }
    QoUtListDelete(d->units, err);
  }
  if (d->derived) {
    QoUtListDelete(d->derived->components, err);
    QoMMemFree(d->derived, err);
  }
  QoMMemFree(d, err);
}

namespace {

// A new block holding a copy of bytes (null stays null).
template <class T>
T* DupRecord(const T* src, QoErr& err) {
  // An error already set gives null at once. A run of these calls can therefore share one err and
  // be checked once at the end.
  if (!src || err) return nullptr;
  T* c = QoMMemNew<T>(err);
  if (c) *c = *src;
  return c;
}

char* DupText(const char* src, QoErr& err) {
  if (!src || err) return nullptr;
  size_t n = std::strlen(src) + 1;
  auto* c = static_cast<char*>(QoMMemAlloc(1, n, err));
  if (c) std::memcpy(c, src, n);
  return c;
}

// A shallow copy: the component's dim still points at the same dimension as the original, which
// the component does not own.
void* ComponentCopy(const void* p, QoErr& err) {
  err = 0;
  return DupRecord(static_cast<const QoTUtDimComponent*>(p), err);
}

}  // namespace

// The copies own their own keyword, converter pairs, label and parameter text, so that
// the matching free callbacks release a copy without touching the original; the texts
// that no unit owns (abbreviation, long name, format) stay shared.
void* QoUtUnitsUnitCopy(const void* p, QoErr& err) {
  err = 0;
  const auto* src = static_cast<const QoTUtUnit*>(p);
  if (!src) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  auto* u = DupRecord(src, err);
  if (!u) return nullptr;
  // The record was copied whole, so at this point these five fields still point into the source.
  // Each one is overwritten, with null once an error is set, before the error check; otherwise
  // freeing the failed copy would release the source's blocks.
  u->keyword = DupText(src->keyword, err);
  u->num = DupRecord(src->num, err);
  u->text = DupRecord(src->text, err);
  u->paramLabel = DupText(src->paramLabel, err);
  u->paramText = DupText(src->paramText, err);
  if (err) {
    QoErr e;
    QoUtUnitsUnitFree(u, e);
    return nullptr;
  }
  return u;
}

void* QoUtUnitsDimensionCopy(const void* p, QoErr& err) {
  err = 0;
  const auto* src = static_cast<const QoTUtDimension*>(p);
  if (!src) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  auto* d = DupRecord(src, err);
  if (!d) return nullptr;
  // Cleared at once for the same reason: these pointers still belong to the source, and the error
  // path below deletes whatever lists the copy holds.
  d->units = nullptr;
  d->derived = nullptr;
  d->internal = nullptr;
  d->defaultUnit = nullptr;
  if (src->units) {
    d->units = QoUtListCopyDeep(src->units, QoUtUnitsUnitCopy, err);
    // the copy's internal and default units are its own records of the same ids
    for (int32_t i = 0; d->units && i < d->units->count; ++i) {
      auto* u = static_cast<QoTUtUnit*>(d->units->entries[i]);
      if (src->internal && u->id == src->internal->id) d->internal = u;
      if (src->defaultUnit && u->id == src->defaultUnit->id) d->defaultUnit = u;
    }
  }
  if (!err && src->derived) {
    d->derived = DupRecord(src->derived, err);
    if (d->derived) {
      // Detached before the deep copy, so that a failure there does not leave the copy owning the
      // source's component list.
      d->derived->components = nullptr;
      if (src->derived->components)
        d->derived->components = QoUtListCopyDeep(src->derived->components, ComponentCopy, err);
    }
  }
  if (err) {
    QoErr e;
    // a copy that is not registered: its units were never indexed
    QoUtUnitsDimensionFree(d, e);
    return nullptr;
  }
  return d;
}

// ---- registration ----

void QoUtUnitsAddDimension(int32_t dimId, const char* name, int32_t kind, const char* derivedFormat,
                           QoTUtComponentBuilder builder, QoErr& err) {
  // The first registration also creates the registry. An id already present is refused with
  // QO_ERR_UNITS_DIM_TAKEN and the existing dimension stays as it was.
  err = 0;
  if (!g_dims) {
    g_dims = QoUtListCreate(QoUtUnitsDimensionFree, QoUtIntCompare, QO_LIST_SORTED, err);
    if (!g_dims) return;
  }
  if (QoUtListGetEntry(&dimId, g_dims, err)) {
    err = QO_ERR_UNITS_DIM_TAKEN;
    UNITS_POST(err);
    return;
  }
  auto* d = QoMMemNew<QoTUtDimension>(err);
  if (!d) return;
  d->id = dimId;
  // The name, like the derived format below, is kept as a pointer and not copied, so the caller's
  // text must live as long as the dimension.
  d->name = name;
  d->kind = kind;
  // A builder makes the dimension derived: it gets components and a format but no unit list, and
  // QoUtUnitsAddUnit refuses it from then on. Without a builder it gets an empty unit list and no
  // components.
  if (builder) {
    QoErr e = 0;
    QoTList* comps = builder(e);
    d->derived = QoMMemNew<QoTUtDerived>(err);
    if (!d->derived) {
      QoUtListDelete(comps, e);
      QoMMemFree(d, e);
      return;
    }
    d->derived->components = comps;
    d->derived->format = derivedFormat;
    d->derivedFlag = 1;
  } else {
    d->units = QoUtListCreate(QoUtUnitsUnitFree, QoUtIntCompare, QO_LIST_SORTED, err);
    if (!d->units) {
      QoErr e;
      QoMMemFree(d, e);
      return;
    }
  }
  QoUtListAddEntry(d, g_dims, err);
}

QoTList* QoUtUnitsAddComponent(QoTList* list, int32_t dimId, double exponent, QoErr& err) {
  err = 0;
  // Passing null starts a new list, so a builder can chain calls by handing each result to the
  // next. The list comes back even when a component could not be added, and err tells of that.
  if (!list) list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!list) return nullptr;
  auto* c = QoMMemNew<QoTUtDimComponent>(err);
  if (!c) return list;
  QoErr e = 0;
  // The component holds a pointer to the registered dimension, so that dimension must be
  // registered before any derived one that uses it.
  c->dim = QoUtUnitsFindDimension(dimId, e);
  c->exponent = exponent;
  if (!c->dim) {
    err = e;
    QoMMemFree(c, e);
    return list;
  }
  QoUtListAddEntry(c, list, err);
  return list;
}

void QoUtUnitsAddUnit(int32_t dimId, int32_t unitId, const char* abbrev, const char* longName,
                      const char* format, double toBase, double fromBase, QoTUtNumConvFn numToBase,
                      QoTUtNumConvFn numFromBase, QoTUtTextToBaseFn textToBase,
                      QoTUtBaseToTextFn baseToText, int32_t paramKind, const char* paramLabel,
                      int32_t internal, int32_t isDefault, int32_t listed, int32_t report,
                      QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTUtDimension* d =
      g_dims ? static_cast<QoTUtDimension*>(QoUtListGetEntry(&dimId, g_dims, e)) : nullptr;
  // Units go only into a dimension that is registered and not derived, so dimensions have to be
  // added before their units.
  if (!d || IsDerived(d) || !d->units) {
    err = QO_ERR_UNITS_BAD_DIM;
    UNITS_POST(err);
    return;
  }
  if (QoUtListGetEntry(&unitId, d->units, e)) {
    err = QO_ERR_UNITS_UNIT_TAKEN;
    UNITS_POST(err);
    return;
  }
  auto* u = QoMMemNew<QoTUtUnit>(err);
  if (!u) return;
  u->id = unitId;
  u->dimId = dimId;
  // These three texts are borrowed and must outlive the unit, while the keyword made from the long
  // name below is the unit's own.
  u->abbrev = abbrev;
  u->longName = longName;
  u->format = format;
  u->toBase = toBase;
  u->fromBase = fromBase;
  u->paramKind = paramKind;
  u->listed = listed;
  u->report = report;
  // Once one allocation fails, ok skips those that follow, and a single exit frees the half-built
  // unit.
  bool ok = true;
  if (longName) {
    u->keyword = QoUtStrRemoveBlanks(longName, err);
    ok = u->keyword != nullptr;
  }
  // The pair hangs on its to-base half: a from-base converter given alone is not stored, and the
  // unit then works by its factors. The text pair below follows the same rule.
  if (ok && numToBase) {
    u->num = QoMMemNew<QoTUtNumConv>(err);
    if ((ok = u->num != nullptr)) *u->num = {numToBase, numFromBase};
  }
  if (ok && textToBase) {
    u->text = QoMMemNew<QoTUtTextConv>(err);
    if ((ok = u->text != nullptr)) *u->text = {textToBase, baseToText};
  }
  if (ok && paramKind != -1 && paramLabel) {
    u->paramLabel = DupText(paramLabel, err);
    ok = u->paramLabel != nullptr;
  }
  if (!ok) {
    QoUtUnitsUnitFree(u, e);
    err = QO_ERR_NO_MEMORY;
    return;
  }
  QoUtListAddEntry(u, d->units, err);
  if (err) {
    QoUtUnitsUnitFree(u, e);
    return;
  }
  // Indexed only after the list has accepted the unit, so the index never names a unit that was
  // freed on failure. The lowest dimension wins whatever the order: an id added in dimension 7 and
  // then in 3 is moved to 3, and adding it in 9 later changes nothing.
  auto& idx = Index();
  auto it = idx.find(unitId);
  if (it == idx.end() || it->second->dimId > dimId) idx[unitId] = u;
  // A later unit registered with the flag replaces the earlier one as the dimension's internal or
  // default unit.
  if (internal) d->internal = u;
  if (isDefault) d->defaultUnit = u;
}

namespace {

QoTUtUnit* ParameterUnit(int32_t dimId, int32_t unitId, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTUtDimension* d = QoUtUnitsFindDimension(dimId, e);
  QoTUtUnit* u = d ? UnitIn(unitId, d) : nullptr;
  if (!u) err = QO_ERR_UNITS_CONV;
  return u;
}

}  // namespace

QoTUtUnit* QoUtUnitsSetParameter(int32_t dimId, int32_t unitId, const double* value, QoErr& err) {
  // This changes the registered unit itself, so the value holds for every later user of that unit.
  // A null value changes nothing and just answers the unit.
  QoTUtUnit* u = ParameterUnit(dimId, unitId, err);
  if (u && value) u->paramValue = *value;
  return u;
}

QoTUtUnit* QoUtUnitsSetParameterText(int32_t dimId, int32_t unitId, const char* text, QoErr& err) {
  QoTUtUnit* u = ParameterUnit(dimId, unitId, err);
  if (!u) return nullptr;
  // The copy is made before the old text is freed, so a failed allocation keeps the old text, and
  // the unit's own current text may be passed in. A null text clears the parameter.
  char* copy = DupText(text, err);
  if (text && !copy) return nullptr;
  QoErr e;
  QoMMemFree(u->paramText, e);
  u->paramText = copy;
  return u;
}

void QoUtUnitsFreeAll(QoErr& err) {
  err = 0;
  // The index must still be valid here, because freeing each dimension removes its units from it.
  // Both pointers end up null, so registration can start afresh.
  if (g_dims) QoUtListDelete(g_dims, err);
  g_dims = nullptr;
  delete g_unitIndex;
  g_unitIndex = nullptr;
}

void QoUtUnitsResetForTest() {
  QoErr e;
  QoUtUnitsFreeAll(e);
}

// ---- look-ups ----

const QoTList* QoUtUnitsGetRegistry() { return g_dims; }

QoTUtDimension* QoUtUnitsFindDimension(int32_t dimId, QoErr& err) {
  err = 0;
  QoTUtDimension* d =
      g_dims ? static_cast<QoTUtDimension*>(QoUtListGetEntry(&dimId, g_dims, err)) : nullptr;
  if (!d) err = QO_ERR_UNITS_NO_DIM;
  return d;
}

QoTUtDimension* QoUtUnitsFindDimensionOfUnit(int32_t unitId, QoErr& err) {
  err = 0;
  // An empty registry is a set-up error and is posted. An unknown unit id is an ordinary answer
  // and only sets err.
  if (!g_dims || g_dims->count == 0) {
    err = QO_ERR_NULL_ARG;
    UNITS_POST(err);
    return nullptr;
  }
  if (QoTUtUnit* u = IndexedUnit(unitId)) {
    QoErr e;
    return static_cast<QoTUtDimension*>(QoUtListGetEntry(&u->dimId, g_dims, e));
  }
  err = QO_ERR_UNITS_NO_DIM;
  return nullptr;
}

QoTUtUnit* QoUtUnitsFindUnit(int32_t unitId, const QoTUtDimension* dim, QoErr& err) {
  err = 0;
  if (!dim) {
    err = QO_ERR_NULL_ARG;
    UNITS_POST(err);
    return nullptr;
  }
  QoTUtUnit* u = UnitIn(unitId, dim);
  if (!u) err = QO_ERR_UNITS_NO_UNIT;
  return u;
}

int32_t QoUtUnitsGetDimensionKind(int32_t dimId, QoErr& err) {
  err = 0;
  // The reserved id answers "none" without an error, unlike an id that was never registered.
  if (dimId == QO_DIM_RESERVED) return QO_DIM_NONE;
  QoErr e;
  QoTUtDimension* d = QoUtUnitsFindDimension(dimId, e);
  if (!d) {
    err = QO_ERR_NULL_ARG;
    UNITS_POST(err);
    return QO_DIM_NONE;
  }
  return d->kind;
}

const char* QoUtUnitsGetDimensionName(const QoTUtUnitSetEntry* entry, QoErr& err) {
  err = 0;
  if (!entry) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTUtDimension* d = QoUtUnitsFindDimension(entry->dimId, err);
  return d ? d->name : nullptr;
}

int32_t QoUtUnitsGetInternalUnit(int32_t dimId, QoErr& err) {
  err = 0;
  QoTUtDimension* d = QoUtUnitsFindDimension(dimId, err);
  if (d && IsDerived(d))
    err = QO_ERR_UNITS_DERIVED;
  else if (d && !d->internal)
    err = QO_ERR_UNITS_NO_UNIT;
  if (err) {
    UNITS_POST(err);
    return -1;
  }
  return d->internal->id;
}

namespace {

// The unit that an entry {dimension id, unit id} names; null with 10004 or 10007.
QoTUtUnit* EntryUnit(const QoTUtUnitSetEntry* entry, QoTUtDimension** dimOut, QoErr& err) {
  err = 0;
  if (!entry) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTUtDimension* d = QoUtUnitsFindDimension(entry->dimId, err);
  // The dimension is handed out before the checks that may fail, which is how QoUtUnitsGetFormat
  // still gets a derived dimension when no unit is found.
  if (dimOut) *dimOut = d;
  if (!d) return nullptr;
  if (IsDerived(d)) {
    err = QO_ERR_UNITS_DERIVED;
    return nullptr;
  }
  QoTUtUnit* u = UnitIn(entry->unitId, d);
  if (!u) err = QO_ERR_UNITS_NO_UNIT;
  return u;
}

// Differs from QoUtUnitsGetAbbrev in its errors: a unit without an abbreviation sets
// QO_ERR_UNITS_NO_ABBREV, and a derived dimension keeps its own code.
const char* AbbrevIn(int32_t dimId, int32_t unitId, QoErr& err) {
  QoTUtUnitSetEntry key{dimId, unitId, nullptr};
  QoTUtUnit* u = EntryUnit(&key, nullptr, err);
  if (!u) return nullptr;
  if (!u->abbrev) err = QO_ERR_UNITS_NO_ABBREV;
  return u->abbrev;
}

}  // namespace

const char* QoUtUnitsGetAbbrev(const QoTUtUnitSetEntry* entry, QoErr& err) {
  QoTUtUnit* u = EntryUnit(entry, nullptr, err);
  if (!u && err == QO_ERR_UNITS_DERIVED) err = QO_ERR_UNITS_NO_UNIT;
  return u ? u->abbrev : nullptr;
}

const char* QoUtUnitsGetKeyword(const QoTUtUnitSetEntry* entry, QoErr& err) {
  QoTUtUnit* u = EntryUnit(entry, nullptr, err);
  return u ? u->keyword : nullptr;
}

const char* QoUtUnitsGetFormat(const QoTUtUnitSetEntry* entry, QoErr& err) {
  QoTUtDimension* d = nullptr;
  QoTUtUnit* u = EntryUnit(entry, &d, err);
  // A derived dimension has a format of its own and needs no unit, so the error from the unit
  // look-up is withdrawn.
  if (d && IsDerived(d)) {
    err = 0;
    return d->derived ? d->derived->format : nullptr;
  }
  return u ? u->format : nullptr;
}

// These four fix the dimension by its id and take only the unit: 0 distance, 1 time, 8 mass, 3
// angle. A unit id from another dimension gives null with err set.
const char* QoUtUnitsGetDistanceAbbrev(int32_t unitId, QoErr& err) {
  return AbbrevIn(0, unitId, err);
}
const char* QoUtUnitsGetTimeAbbrev(int32_t unitId, QoErr& err) { return AbbrevIn(1, unitId, err); }
const char* QoUtUnitsGetMassAbbrev(int32_t unitId, QoErr& err) { return AbbrevIn(8, unitId, err); }
const char* QoUtUnitsGetAngleAbbrev(int32_t unitId, QoErr& err) { return AbbrevIn(3, unitId, err); }

int32_t QoUtUnitsMatchHourAlias(int32_t unitId, const char* upperText) {
  // The text must already be in upper case, since the comparison is exact.
  if (unitId != 42 || !upperText) return 0;
  return std::strcmp(upperText, "HOUR") == 0 || std::strcmp(upperText, "HOURS") == 0;
}

int32_t QoUtUnitsFindByAbbrev(const QoTUtDimension* dim, const char* text, QoErr& err) {
  err = 0;
  auto upper19 = [](const char* s) {
    std::string r;
    for (size_t i = 0; s[i] && i < 19; ++i)
      r += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    return r;
  };
  // Case is ignored and only the first 19 characters count. A plural s is accepted, so "kms" finds
  // a unit abbreviated "km", and "hours" finds unit 42 whatever its abbreviation is. The first
  // match in list order is returned.
  if (dim && dim->units && text) {
    std::string key = upper19(text);
    for (int32_t i = 0; i < dim->units->count; ++i) {
      auto* u = static_cast<const QoTUtUnit*>(dim->units->entries[i]);
      if (!u->abbrev) continue;
      std::string a = upper19(u->abbrev);
      if (a == key || QoUtUnitsMatchHourAlias(u->id, key.c_str()) || a + "S" == key) return u->id;
    }
  }
  err = QO_ERR_UNITS_CONV;
  return -1;
}

// ---- conversions ----

double QoUtUnitsConvert(const double* in, int32_t fromUnit, double* out, int32_t toUnit,
                        QoErr& err) {
  err = 0;
  if (!g_dims || g_dims->count == 0) {
    err = QO_ERR_NULL_ARG;
    UNITS_POST(err);
    if (out) *out = kNaN;
    return 1.0;
  }
  if (!in || !out) {
    err = QO_ERR_NULL_ARG;
    UNITS_POST(err);
    if (out) *out = kNaN;
    return 1.0;
  }
  QoTUtUnit* a = IndexedUnit(fromUnit);
  // The same unit gives back the value bit for bit, with no rounding on a trip through the base.
  // An unknown unit does not get this far, even when both ids are equal.
  if (fromUnit == toUnit && a) {
    *out = *in;
    return 1.0;
  }
  QoTUtUnit* b = nullptr;
  if (a) {
    b = IndexedUnit(toUnit);
    // The index may hold the target id for another dimension. The source decides, so the id is
    // looked up again in the source's dimension, and null there means the two units do not belong
    // together.
    if (b && b->dimId != a->dimId) {
      QoErr e;
      b = UnitIn(toUnit, QoUtUnitsFindDimension(a->dimId, e));
    }
  }
  if (!a || !b) {
    err = QO_ERR_UNITS_CONV;
    UNITS_POST(err);
    *out = kNaN;
    return 1.0;
  }
  double base = 0.0;
  // Value to base, then base to value, and the answer is the product of both factors. With a
  // to-base factor of 1000 and a from-base factor of 0.01, 2 becomes 2000 and then 20, and the
  // function returns 10. If the first step fails the second still runs, but the result is stored
  // as NaN.
  double f1 = ToBase(a, *in, base, err);
  double v = 0.0, f2 = 1.0;
  if (!FromBase(b, base, v, f2, err)) {
    *out = kNaN;
    return f1;
  }
  *out = err ? kNaN : v;
  return f2 * f1;
}

double QoUtUnitsConvertString(const char* in, int32_t fromUnit, char* out, int32_t toUnit,
                              QoErr& err) {
  err = 0;
  QoTUtDimension* d = nullptr;
  QoTUtUnit *a = nullptr, *b = nullptr;
  if (!in || !out)
    err = QO_ERR_NULL_ARG;
  else
    err = FindPair(fromUnit, toUnit, d, a, b);
  if (!err) {
    // No text pair on one of the units means it cannot be converted as text at all; a pair with
    // its needed half missing is told apart by its own code.
    if (!a->text || !b->text)
      err = QO_ERR_UNITS_CONV;
    else if (!a->text->toBase || !b->text->fromBase)
      err = QO_ERR_UNITS_NO_TEXTCONV;
  }
  if (!err) {
    double* base = a->text->toBase(in, err);
    if (!err && base) {
      // The reader answers a pointer to storage this function does not own. The value is copied
      // out, and the writer gets the copy's address.
      double v = *base;
      b->text->fromBase(&v, out, err);
    } else if (!err) {
      err = QO_ERR_UNITS_CONV;
    }
  }
  if (err) {
    // a reader that failed leaves no value: write no date beside the error
    UNITS_POST(err);
    SetEmpty(out);
  }
  return 1.0;
}

double QoUtUnitsConvertBase(double base, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err) {
  // The value is already in base units. fromUnit only picks the dimension and must have a text
  // reader, as in QoUtUnitsConvertString.
  err = 0;
  QoTUtDimension* d = nullptr;
  QoTUtUnit *a = nullptr, *b = nullptr;
  if (!out)
    err = QO_ERR_NULL_ARG;
  else
    err = FindPair(fromUnit, toUnit, d, a, b);
  if (!err) {
    if (!a->text || !b->text)
      err = QO_ERR_UNITS_CONV;
    else if (!a->text->toBase || !b->text->fromBase)
      err = QO_ERR_UNITS_NO_TEXTCONV;
  }
  if (!err) b->text->fromBase(&base, out, err);
  if (err) {
    UNITS_POST(err);
    if (out) SetEmpty(out);
  }
  return 1.0;
}

QoTUtBaseToTextFn QoUtUnitsBaseWriter(int32_t fromUnit, int32_t toUnit) {
  QoTUtDimension* d = nullptr;
  QoTUtUnit *a = nullptr, *b = nullptr;
  // Lets a caller that writes many values look the writer up once and call it directly. Null comes
  // back for the pairs QoUtUnitsConvertBase refuses, with nothing posted.
  if (FindPair(fromUnit, toUnit, d, a, b) || !a->text || !b->text || !a->text->toBase)
    return nullptr;
  return b->text->fromBase;
}

double QoUtUnitsConvertText(const char* in, int32_t fromUnit, char* out, int32_t toUnit,
                            QoErr& err) {
  err = 0;
  QoTUtDimension* d = nullptr;
  QoTUtUnit *a = nullptr, *b = nullptr;
  if (!in || !out)
    err = QO_ERR_NULL_ARG;
  else
    err = FindPair(fromUnit, toUnit, d, a, b);
  if (err) {
    UNITS_POST(err);
    SetEmpty(out);
    return 1.0;
  }
  // Each side is judged alone, and only the half that this direction needs has to be there. A side
  // that goes through text counts as 1.0 in the returned factor.
  bool textIn = a->text && a->text->toBase;
  bool textOut = b->text && b->text->fromBase;
  if (textIn && textOut) return QoUtUnitsConvertString(in, fromUnit, out, toUnit, err);
  // One side is numeric. A side with a text reader or writer uses it, so that a
  // sexagesimal text converts to degrees (its factors are 0 and a number would give 0).
  double base = 0.0, f1 = 1.0;
  if (textIn) {
    double* p = a->text->toBase(in, err);
    if (p && !err) base = *p;
  } else {
    f1 = ToBase(a, std::atof(in), base, err);
  }
  double f2 = 1.0;
  if (!err) {
    if (textOut) {
      b->text->fromBase(&base, out, err);
    } else {
      double v = 0.0;
      if (FromBase(b, base, v, f2, err) && !err) QoUtUnitsWriteFixed(v, 12, out);
    }
  }
  if (err) {
    UNITS_POST(err);
    SetEmpty(out);
  }
  return f1 * f2;
}

// ---- number-to-text helpers ----

void QoUtUnitsWriteFixed(double value, int precision, char* out) {
  // One character is held back for the terminator, which QoUtFixedChars does not write. The buffer
  // must hold QO_UT_TEXT_SIZE characters.
  if (char* end = precision >= 0 ? QoUtFixedChars(out, out + QO_UT_TEXT_SIZE - 1, value, precision)
                                 : nullptr) {
    *end = 0;
    return;
  }
  // Reached when the fixed text does not fit or the precision is negative. A text that snprintf
  // had to cut short would read as a different number, so it is rewritten in exponent form.
  int n = std::snprintf(out, QO_UT_TEXT_SIZE, "%.*f", precision, value);
  if (n < 0 || n >= QO_UT_TEXT_SIZE) std::snprintf(out, QO_UT_TEXT_SIZE, "%.*e", precision, value);
}

namespace {

// The text of n / 10^precision, its digits written from the end back from `end` in pairs:
// the decimals, the point, the whole digits (at least one), the sign. Its first character.
char* FixedDigits(char* end, uint64_t n, int precision, bool negative) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // For n = 12345 and precision 3 this writes "45", then "3", the point and "12", which gives
  // "12.345". For n = 5 and precision 2 the decimals are "05" and the whole part is the single
  // digit 0, which gives "0.05".
  char* o = end;
  int d = precision;
  for (; d >= 2; d -= 2) {
    o -= 2;
    std::memcpy(o, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (d) {
    *--o = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  if (precision) *--o = '.';
  while (n >= 100) {
    o -= 2;
    std::memcpy(o, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    o -= 2;
    std::memcpy(o, kPairs + 2 * n, 2);
  } else {
    *--o = static_cast<char>('0' + n);
  }
  if (negative) *--o = '-';
  return o;
}

}  // namespace

char* QoUtFixedChars(char* first, char* last, double value, int precision) {
  static constexpr uint64_t kPow10[20] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};
  // Three ways are tried in turn: doubles, exact 128-bit integers, then std::to_chars. The text
  // goes to [first, last) without a terminator; the answer is its end, or null when it does not
  // fit.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // The sign is read from the bit, so negative zero and small negatives that round to zero keep
  // their minus, as with printf: -0.001 at two decimals gives "-0.00".
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  // the text from the end of a buffer of its own, copied where it fits
  char text[48];
  char* const end = text + sizeof text;
  auto put = [&](const char* from) -> char* {
    const auto size = static_cast<size_t>(end - from);
    if (size > static_cast<size_t>(last - first)) return nullptr;
    std::memcpy(first, from, size);
    return first + size;
  };
  if (precision >= 0 && precision <= 15 && biased != 0x7ff) {
    // |value| x 10^precision in doubles (the power is exact), off the exact product by at most
    // half its last place: rounded to the integer the exact product rounds to wherever it lies
    // further than a whole last place from a half (the 128-bit way below takes the others)
    const double y = std::fabs(value) * static_cast<double>(kPow10[precision]);
    if (y < 4503599627370496.0) {  // 2^52: its fraction is exact
      const auto whole = static_cast<uint64_t>(y);
      const double fraction = y - static_cast<double>(whole);
      const double margin = y * (1.0 / 4503599627370496.0);
      // 2.675 at two decimals shows the need for the margin: the product rounds to exactly 267.5,
      // though the stored value lies just below 2.675. The distance from a half is 0, so it goes
      // on to the exact way, which gives 267 and "2.67".
      if (std::fabs(fraction - 0.5) > margin)
        return put(FixedDigits(end, whole + (fraction > 0.5 ? 1 : 0), precision, negative));
    }
  }
  uint64_t mantissa = bits & ((1ULL << 52) - 1);
  // A subnormal has no hidden leading bit and shares the exponent of the smallest normal numbers,
  // hence the fixed 1074. A negative shift means a value of 2^53 or more, which is left to
  // std::to_chars.
  const int shift = biased == 0 ? 1074 : 1075 - biased;  // value = mantissa / 2^shift
  if (biased != 0) mantissa |= 1ULL << 52;
  if (precision >= 0 && precision <= 19 && biased != 0x7ff && shift >= 0) {
    // value x 10^precision exactly (under 2^117), then rounded to an integer half to even
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow10[precision];
    unsigned __int128 q = 0;
    if (shift == 0) {
      q = scaled;
    } else if (shift < 128) {
      q = scaled >> shift;
      const unsigned __int128 rest = scaled - (q << shift);
      const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
      // An exact tie goes to the even neighbour: 0.125 at two decimals is 12.5 hundredths, q is 12
      // and stays, giving "0.12", while 0.375 goes from 37 to 38 and gives "0.38".
      if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }  // else under a quarter of the last place: 0
    // FixedDigits takes 64 bits. 1e6 at 15 decimals would need 10^21, which is more than that, so
    // it falls through.
    if ((q >> 64) == 0) return put(FixedDigits(end, static_cast<uint64_t>(q), precision, negative));
  }
  // Takes what is left: infinities, NaN, values too large for the integer way and more than 19
  // decimals.
  const std::to_chars_result r =
      std::to_chars(first, last, value, std::chars_format::fixed, precision);
  return r.ec == std::errc() ? r.ptr : nullptr;
}

QoTUtTextToBaseFn QoUtUnitsTextReader(int32_t unitId) {
  // Null stands both for an unknown unit and for one that has no text form.
  QoTUtUnit* u = IndexedUnit(unitId);
  return u && u->text ? u->text->toBase : nullptr;
}

const char* QoUtRealToString(double value) {
  // The buffer is shared by all calls, so the text lasts only until the next one; a caller that
  // needs two results must copy the first. The two functions below work the same way.
  static char buf[400];  // "%.12f" of the largest double fits
  std::snprintf(buf, sizeof buf, "%.12f", value);
  return buf;
}

const char* QoUtIntToString(int32_t value) {
  static char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return buf;
}

const char* QoUtRealToIntString(double value) {
  static char buf[400];
  // Cuts toward zero: 2.9 gives "2" and -2.9 gives "-2". In the int32 range the cast also turns
  // -0.4 into "0" rather than "-0". Larger values and NaN fail the range test and are printed as
  // doubles, since casting them would be undefined.
  double t = std::trunc(value);
  if (t >= -2147483648.0 && t <= 2147483647.0)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(t));
  else
    std::snprintf(buf, sizeof buf, "%.0f", t);
  return buf;
}

int32_t QoUtIsBigEndian() { return 0; }
