// What the figure-of-merit providers share.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmStats.h"
#include "addons/coverage/reports/QoFmRpt.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "reports/QoRpDataBuild.h"

namespace qofmrpt {

namespace {

// Serves the figure-of-merit providers with their common steps: answering a description request,
// refusing data when the grid or a value function is lacking, fetching the type's data through its
// named handlers, and walking the grid for satisfied area or for sorted point values. A provider
// calls Start first and goes on only when it answers true; Rule, StaticData and TimeData then
// supply what SatisfiedArea and PointValues need. A valueKind of 1 makes the value columns
// integer; another kind, or no type, makes them real.
int32_t TypedData(const QoTFmDefinition* fm) {
  return fm && fm->type && fm->type->valueKind == 1 ? QO_RP_INTEGER : QO_RP_REAL;
}
int32_t TypedUnit(const QoTFmDefinition* fm) {
  return fm && fm->type ? fm->type->dimension : qoivrpt::kNone;
}

QoWord TypeHook(const char* path, const QoTFmDefinition* fm, const char* suffix, double* t) {
  if (!fm || !fm->type || !fm->type->name) return 0;
  const std::string message = std::string(fm->type->name) + suffix;
  QoErr e = 0;
  // A type without this handler is an ordinary case, so it is tested first and gives 0 without
  // sending the message.
  if (QoUtHasHandler(path, QO_LOCAL, message.c_str(), e) != 1) return 0;
  e = 0;
  const QoWord data = ExecFirst(path, QO_LOCAL, message.c_str(), reinterpret_cast<QoWord>(t), e);
  return e ? 0 : data;
}

struct Satisfied {
  const QoTFmSatisfyTest* test;
  double area;
};
void SatisfyAndSum(double t, void* item, void* data, QoErr& err) {
  auto* s = static_cast<Satisfied*>(data);
  QoFmSatisfyPoint(t, static_cast<QoTCvPoint*>(item), s->test, QoCvSumPointArea, &s->area, err);
}

}  // namespace

double SatisfiedArea(const QoTCvDefinition* d, double t, const QoTFmSatisfyTest& test) {
  Satisfied s{&test, 0.0};
  QoErr e = 0;
  // Without a function the area is 0 and no point is visited. A walk error stays local, and the
  // area summed so far is returned.
  if (test.fn) QoCvWalkPoints(t, d->grid.regions, d->grid.computedLevel, SatisfyAndSum, &s, e);
  return s.area;
}

bool Start(const char* path, QoTFmDefinition* fm, QoWord arg, const qoivrpt::Def* defs, Needs needs,
           const QoTRpDataRequest*& rq, QoWord& out, QoErr& err) {
  err = 0;
  out = 0;
  rq = qorp::Req(arg);
  if (!rq || !fm) return false;
  if (!rq->wantData) {
    // the type's data settles its kind (a count per day is real)
    StaticData(path, fm);
    std::vector<qoivrpt::Def> d;
    // The tables are shared by types of different kinds, so each entry is copied before its kTyped
    // marks are replaced.
    for (const qoivrpt::Def* p = defs; p->name; ++p) {
      qoivrpt::Def x = *p;
      if (x.dataType == kTyped) x.dataType = TypedData(fm);
      if (x.unit == kTyped) x.unit = TypedUnit(fm);
      d.push_back(x);
    }
    out = qoivrpt::Describe(d.data(), d.size(), {}, err);
    return false;
  }
  // Descriptions were answered above, so a report can be described before its grid is computed.
  if (!fm->parent || !qocvrpt::Computed(fm->parent)) return false;
  if (needs == kStatic && (!fm->type || !fm->type->staticFn)) return false;
  if (needs == kTimeDependent && (!fm->type || !fm->type->timeFn)) return false;
  return true;
}

qocvrpt::Column ValueColumn(const char* name, const QoTFmDefinition* fm) {
  qocvrpt::Column c{name, TypedData(fm)};
  c.overrideType = c.dataType;
  c.overrideUnit = TypedUnit(fm);
  return c;
}

QoWord StaticData(const char* path, const QoTFmDefinition* fm, double t) {
  return TypeHook(path, fm, "StaticData", &t);
}
QoWord TimeData(const char* path, const QoTFmDefinition* fm, double t) {
  return TypeHook(path, fm, "TimeDepData", &t);
}

bool Rule(const QoTFmDefinition* fm, QoTFmSatisfyTest& test) {
  if (!fm->type) return false;
  const bool flag = fm->type->valueKind == 0;
  if (!flag && fm->satisfactionType == 0) return false;
  // A flag type ignores the figure of merit's own rule and takes type 3 with threshold 1.0. fn and
  // data are left for the caller to set.
  test.type = flag ? 3 : fm->satisfactionType;
  test.threshold = flag ? 1.0 : fm->threshold;
  test.displayMode = 1;
  test.statusBit = fm->statusBit;
  return true;
}

QoWord PointValues(const QoTFmDefinition* fm, const QoTRpDataRequest* rq, double t, QoTFmValueFn fn,
                   void* data, const char* title, QoErr& err) {
  const QoTCvDefinition* d = fm->parent;
  QoErr e = 0;
  // appended in walk order, then ordered once
  QoTList* list = QoUtListCreate(QoFmLatLonFree, QoFmLatLonCompare, QO_LIST_APPEND, err);
  if (!list) return 0;
  QoTFmCollect collect{fn, data, list};
  QoCvWalkPoints(t, d->grid.regions, d->grid.computedLevel, QoFmCollectValue, &collect, err);
  auto** first = reinterpret_cast<QoTFmPointValue**>(list->entries);
  // Stable sorting keeps points that compare equal in the order of the walk.
  std::stable_sort(first, first + list->count,
                   [](const QoTFmPointValue* a, const QoTFmPointValue* b) {
                     return QoFmLatLonCompare(a, b) < 0;
                   });
  std::vector<qocvrpt::Column> c = {
      {"Latitude"}, {"Longitude"}, {"Altitude"}, ValueColumn("FOM Value", fm)};
  for (auto& col : c) col.values.reserve(list->count);
  for (int32_t i = 0; i < list->count; ++i) {
    c[0].values.push_back(first[i]->point->latitude);
    c[1].values.push_back(first[i]->point->longitude);
    c[2].values.push_back(0.0);
    c[3].values.push_back(first[i]->value);
  }
  // The count is saved because it is needed after the list and its entries are gone; the columns
  // already hold copies of the numbers.
  const int32_t n = list->count;
  QoUtListDelete(list, e);
  if (title) {
    QoTList* rows = nullptr;
    QoTList* pieces = qocvrpt::OnePiece(0, 0, &rows, err);
    if (!pieces) return 0;
    qocvrpt::EmitRows(rows, rq->elements, n, c, err);
    return qocvrpt::TitledSet(title, pieces, err);
  }
  QoTRpDataBuilder b(err);
  qocvrpt::EmitRows(b.Piece(0, 0), rq->elements, n, c, err);
  return b.Done();
}

}  // namespace qofmrpt
