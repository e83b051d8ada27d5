// The Units and ReportUnits extensions: each object that carries one holds the registered
// dimensions and its current unit set. Display code asks "CurrUnits" up the tree, so the
// scenario's units govern everything below it and the Application's are the fallback.
#include "app/QoUnits.h"

#include "app/QoPyx.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoUnits";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

struct Inst {
  QoTList* dims;  // shallow: the registry's records
  QoTList* curr;  // owned entries
};

Inst* I(QoWord data) { return reinterpret_cast<Inst*>(data); }
QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }

QoTList* Shallow(const QoTList* l) {
  QoErr e;
  return l ? QoUtListCopyShallow(l, e) : nullptr;
}
QoTList* Deep(const QoTList* l) {
  QoErr e;
  return l ? QoUtListCopyDeep(l, QoUtUnitsSetEntryCopy, e) : nullptr;
}

Inst* NewInst(QoErr& err) { return QoMMemNew<Inst>(err); }

// Sets the set's entry of a dimension to a unit, with the registry's own abbreviation, so
// the entry never points at a text its caller may free.
void SetEntry(QoTList* set, int32_t dim, int32_t unit) {
  QoErr e;
  QoTUtUnitSetEntry* entry = QoUtUnitsSetFindEntry(dim, set, e);
  if (!entry || e) return;
  QoTUtUnitSetEntry probe{dim, unit, nullptr};
  const char* abbrev = QoUtUnitsGetAbbrev(&probe, e);
  if (e) return;  // a unit the registry does not know is not applied
  entry->unitId = unit;
  entry->abbrev = abbrev;
}

// The record's five units into the set (distance, time, date format, angle, mass).
void Apply(QoTList* set, const QoTUnitsRec* r) {
  SetEntry(set, 0, r->distUnit);
  SetEntry(set, 1, r->timeUnit);
  SetEntry(set, 2, r->dateUnit);
  SetEntry(set, 3, r->angleUnit);
  SetEntry(set, 8, r->massUnit);
}

QoWord AppNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Inst* in = NewInst(err);
  if (!in) return 0;
  QoErr e;
  in->dims = Shallow(QoUtUnitsGetRegistry());
  in->curr = QoUtUnitsGetRegistry() ? QoUtUnitsCreateDefaultSet(e) : nullptr;
  // the Application's start-up defaults, handed over once
  if (QoTList* defaults = QoPyxTakeDefaultUnitSet()) {
    if (in->curr)
      for (int32_t i = 0; i < defaults->count; ++i) {
        auto* d = static_cast<QoTUtUnitSetEntry*>(defaults->entries[i]);
        SetEntry(in->curr, d->dimId, d->unitId);
      }
    QoUtListDelete(defaults, e);
  }
  if (in->curr) ExecFirst(path, QO_LOCAL, "SetUnits", W(in->curr), e);
  return W(in);
}

QoWord UnitsUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Inst* in = I(data);
  if (!in) return 0;
  if (in->dims) QoUtListDeleteShallow(in->dims, err);
  if (in->curr) QoUtListDelete(in->curr, err);
  QoMMemFree(in, err);
  return 0;
}

QoWord Dimensions(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return I(data) ? W(I(data)->dims) : 0;
}

QoWord CurrUnits(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return I(data) ? W(I(data)->curr) : 0;
}

QoWord CurrUnitsSet(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTUnitsRec*>(arg);
  if (!I(data) || !r || !I(data)->curr) {
    err = QO_ERR_UNITS_EXT;
    Post(err, __LINE__);
    return data;
  }
  Apply(I(data)->curr, r);
  return data;
}

QoWord ScNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Inst* in = NewInst(err);
  if (!in) return 0;
  QoErr e;
  in->dims = Shallow(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "Dimensions", 0, e)));
  in->curr = Deep(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "CurrUnits", 0, e)));
  auto* own = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_LOCAL, "Units", 0, e));
  if (own && !e && in->curr) Apply(in->curr, own);
  return W(in);
}

QoWord ScLoadExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  Inst* in = I(data);
  if (!ctx || !ctx->stream || !in || !in->dims || !in->curr) {
    err = QO_ERR_UNITS_EXT;
    Post(err, __LINE__);
    return 0;
  }
  QoDbUnitsLoad(ctx->stream, in->curr, err);
  QoErr e;
  ExecFirst(path, QO_UPLOCAL, "SetUnits", W(in->curr), e);
  return data;
}

QoWord SaveExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  Inst* in = I(data);
  // A save before the post-load step (the first auto-save runs while the scenario finishes
  // loading) writes the units that step would take: the scenario's.
  if (path && in && !in->curr && in->dims) {
    QoErr e;
    in->curr = Deep(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e)));
  }
  if (!ctx || !ctx->stream || !in || !in->curr) {
    err = QO_ERR_UNITS_EXT;
    if (!ctx || !ctx->word5) Post(err, __LINE__);
    return data;
  }
  QoDbUnitsSave(ctx->stream, in->curr, err);
  return data;
}

QoWord RpNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Inst* in = NewInst(err);
  if (!in) return 0;
  QoErr e;
  in->dims = Shallow(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "Dimensions", 0, e)));
  return W(in);
}

// After a new scenario is made or one is read: the report units start as the scenario's.
QoWord RpPostLoad(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Inst* in = I(data);
  if (!path || !in || !in->dims) {
    err = QO_ERR_UNITS_EXT;
    Post(err, __LINE__);
    return data;
  }
  if (!in->curr) {
    QoErr e;
    in->curr = Deep(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e)));
  }
  return data;
}

QoWord RpLoadExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  Inst* in = I(data);
  if (!path || !ctx || !ctx->stream || !in || !in->dims) {
    err = QO_ERR_UNITS_EXT;
    Post(err, __LINE__);
    return 0;
  }
  QoErr e;
  QoTList* curr = Deep(reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e)));
  if (!curr) {
    err = QO_ERR_UNITS_EXT;
    Post(err, __LINE__);
    return 0;
  }
  if (in->curr) QoUtListDelete(in->curr, e);
  in->curr = curr;
  QoDbUnitsLoad(ctx->stream, in->curr, err);
  return data;
}

const QoTMethod kAppUnits[] = {
    {"NEW", AppNew, 0},          {"UNLOAD", UnitsUnload, 0},        {"Dimensions", Dimensions, 0},
    {"CurrUnits", CurrUnits, 0}, {"CurrUnitsSet", CurrUnitsSet, 0},
};

const QoTMethod kScUnits[] = {
    {"NEW", ScNew, 0},
    {"UNLOAD", UnitsUnload, 0},
    {"LoadUnitsExt", ScLoadExt, 0},
    {"SaveUnitsExt", SaveExt, 0},
    {"Dimensions", Dimensions, 0},
    {"CurrUnits", CurrUnits, 0},
    {"CurrUnitsSet", CurrUnitsSet, 0},
};

const QoTMethod kScReportUnits[] = {
    {"NEW", RpNew, 0},
    {"NEWPP", RpPostLoad, 0},
    {"UNLOAD", UnitsUnload, 0},
    {"LoadReportUnitsExt", RpLoadExt, 0},
    {"LOADPP", RpPostLoad, 0},
    {"SaveReportUnitsExt", SaveExt, 0},
    {"ReportDimensions", Dimensions, 0},
    {"ReportCurrUnits", CurrUnits, 0},
    {"ReportCurrUnitsSet", CurrUnitsSet, 0},
};

void AddExt(const char* cls, const char* name, const QoTMethod* t, int32_t n, QoErr& err) {
  QoTHandle h{QO_HANDLE_CLASS, QoUtGetClassDef(cls)};
  QoErr e;
  QoUtAddClassExt(h, name, t, n, e);
  if (e) err = e;
}

}  // namespace

void QoPyxRegisterUnitsExts(QoErr& err) {
  err = 0;
  AddExt("Application", "Units", kAppUnits, 5, err);
  AddExt("Scenario", "Units", kScUnits, 7, err);
  AddExt("Scenario", "ReportUnits", kScReportUnits, 9, err);
}
