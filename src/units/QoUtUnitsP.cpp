// Unit sets: which unit an object or a report shows for every dimension, and the
// abbreviations composed for derived dimensions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "units/QoUtUnits.h"

namespace {

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoUtUnitsP", line, 0, e);
}

// Builds one entry for each registered dimension, sorted by id so that QoUtUnitsSetFindEntry can
// look it up by key. An empty registry is an error, not an empty set. The abbreviation is the
// unit's own pointer, not a copy.
QoTList* CreateSet(bool internal, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const QoTList* dims = QoUtUnitsGetRegistry();
  if (!dims || dims->count == 0) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTList* set = QoUtListCreateSized(dims->count, nullptr, QoUtUnitsCompareId, QO_LIST_SORTED, err);
  if (!set) return nullptr;
  for (int32_t i = 0; i < dims->count && !err; ++i) {
    auto* d = static_cast<const QoTUtDimension*>(dims->entries[i]);
    auto* entry = QoMMemNew<QoTUtUnitSetEntry>(err);
    if (!entry) break;
    const QoTUtUnit* u = internal ? d->internal : d->defaultUnit;
    entry->dimId = d->id;
    // A dimension without such a unit still gets an entry, with unit -1.
    entry->unitId = u ? u->id : -1;
    entry->abbrev = u ? u->abbrev : nullptr;
    QoUtListAddEntry(entry, set, err);
  }
  // A partly filled set is never returned. Deletion reports into e, so the first error survives in
  // err.
  if (err) {
    QoUtListDelete(set, e);
    return nullptr;
  }
  return set;
}

char* NewText(const std::string& s, QoErr& err) {
  auto* t = static_cast<char*>(QoMMemAlloc(1, s.size() + 1, err));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

}  // namespace

// Copies member by member, so both entries point at the same abbreviation text.
void* QoUtUnitsSetEntryCopy(const void* entry, QoErr& err) {
  err = 0;
  auto* c = QoMMemNew<QoTUtUnitSetEntry>(err);
  if (c) *c = *static_cast<const QoTUtUnitSetEntry*>(entry);
  return c;
}

QoTList* QoUtUnitsCreateInternalSet(QoErr& err) { return CreateSet(true, err); }
QoTList* QoUtUnitsCreateDefaultSet(QoErr& err) { return CreateSet(false, err); }

// A dimension missing from the set gives null with err 0, because the lookup's code stays in e;
// the callers turn that into QO_ERR_UNITS_NO_ENTRY. The result is the set's own entry, which
// QoUtUnitsSetUnitInSet writes through.
QoTUtUnitSetEntry* QoUtUnitsSetFindEntry(int32_t dimId, QoTList* set, QoErr& err) {
  err = 0;
  if (!set) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  QoErr e;
  return static_cast<QoTUtUnitSetEntry*>(QoUtListGetEntry(&dimId, set, e));
}

// -1 with err 0 means the entry exists but holds no unit, so check err to tell the cases apart.
int32_t QoUtUnitsGetUnitInSet(int32_t dimId, QoTList* set, QoErr& err) {
  QoTUtUnitSetEntry* entry = QoUtUnitsSetFindEntry(dimId, set, err);
  if (err) return -1;
  if (!entry) {
    err = QO_ERR_UNITS_NO_ENTRY;
    return -1;
  }
  return entry->unitId;
}

void QoUtUnitsSetUnitInSet(QoTList* set, int32_t dimId, int32_t unitId, QoErr& err) {
  QoTUtUnitSetEntry* entry = QoUtUnitsSetFindEntry(dimId, set, err);
  if (err) return;
  if (!entry) {
    err = QO_ERR_UNITS_NO_ENTRY;
    return;
  }
  entry->unitId = unitId;
}

// The caller frees the result with QoMMemFree. A derived dimension is composed by recursion over
// its components: exponents 3 and -2 on km and sec give "km^3/sec^2". The reserved dimension gives
// null without an error.
char* QoUtUnitsGetSetAbbrev(int32_t dimId, QoTList* set, QoErr& err) {
  err = 0;
  if (!set) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  if (dimId == QO_DIM_RESERVED) return nullptr;
  QoTUtDimension* d = QoUtUnitsFindDimension(dimId, err);
  if (!d) {
    Post(err, __LINE__);
    return nullptr;
  }
  if (!d->derived) {
    QoTUtUnitSetEntry* entry = QoUtUnitsSetFindEntry(dimId, set, err);
    if (!entry) {
      err = QO_ERR_UNITS_NO_ENTRY;
      return nullptr;
    }
    const char* a = QoUtUnitsGetAbbrev(entry, err);
    return a ? NewText(a, err) : nullptr;
  }
  std::string num, den;
  QoTList* comps = d->derived->components;
  for (int32_t i = 0; comps && i < comps->count; ++i) {
    auto* c = static_cast<const QoTUtDimComponent*>(comps->entries[i]);
    // A component's failure stays in its own code and leaves its text empty; the composition goes
    // on.
    QoErr e = 0;
    char* sub = QoUtUnitsGetSetAbbrev(c->dim->id, set, e);
    std::string s = sub ? sub : "";
    QoMMemFree(sub, e);
    double ex = c->exponent;
    char power[24] = "";
    // An exponent of 1 or -1 prints no power; -2 prints "^2", since the sign only picks the side
    // of the slash.
    if (std::fabs(ex) > 1.9) std::snprintf(power, sizeof power, "^%ld", std::lround(std::fabs(ex)));
    std::string& side = ex > 0 ? num : den;
    side.append(s).append(power);
  }
  return NewText(den.empty() ? num : num + "/" + den, err);
}
