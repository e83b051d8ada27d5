// Constraint Data: the value each chosen constraint measures, sampled over the access
// windows the way the access search measures it, without the limits.
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Reports what each requested constraint measures along the access windows. The description offers
// Time, the pair's constraints under a "From" or "To" prefix, and the pass numbers. For data, each
// requested name is first resolved into a column; only then is it known which states each object
// must deliver, so the state tables are fetched afterwards. Sampling then computes the relative
// state at each time and lets the constraint evaluators read it from two shared object states. The
// tables are freed last, because those states point into them.
constexpr Def kTime = {"Time", "Time", 1, 0, QO_RP_REAL, kDate, 0};
constexpr Def kFromPass = {
    "From Precision Pass Number", "From Precision Pass", 0, 0, QO_RP_REAL, kNone, 0};
constexpr Def kToPass = {
    "To Precision Pass Number", "To Precision Pass", 0, 0, QO_RP_REAL, kNone, 0};

// Constraints of other kinds are left out of the description and refused when requested by name.
bool Valued(int32_t kind) { return kind == QO_IV_KIND_SIGN || kind == QO_IV_KIND_MINMAX; }

// The caller releases the returned list with DropList; null means the object gave no answer.
QoTList* Available(const std::string& path, const std::string& other) {
  QoErr e = 0;
  return reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "GetAvailConstraints",
                                              reinterpret_cast<QoWord>(other.c_str()), e));
}

// The prefix becomes part of the column name. QoIvInviewConstraints cuts it off again by length,
// so "FromGrazingAlt" is looked up as "GrazingAlt".
void Offer(QoTList* elems, QoTList* types, const char* prefix, QoErr& err) {
  for (int32_t i = 0; types && i < types->count; ++i) {
    auto* t = static_cast<const QoTIvConstraintType*>(types->entries[i]);
    if (!Valued(t->kind) || !t->name) continue;
    const Def d{nullptr, nullptr, 0, 7, QO_RP_REAL, t->dimension, 0};
    AddElem(elems, d, std::string(prefix) + t->name, err);
  }
}

// The entries belong to the registry; only the list goes.
void DropList(QoTList* l) {
  QoErr e = 0;
  if (l) QoUtListDeleteShallow(l, e);
}

// Borrows the table's arrays, so the table must outlive the use of the state. With a null table
// only the object data and the cleared cache are set and the rest stays zero.
void FillState(QoTIvObjState& s, QoWord data, QoTIvDynStateData* t) {
  std::memset(&s, 0, sizeof s);
  s.data = data;
  s.stateData = t;
  QoErr e = 0;
  QoIvStateCacheClear(&s.cache, e);
  if (!t) return;
  s.gridTimes = t->posTimes;
  s.positions = t->positions;
  s.velocities = t->velocities;
  s.angVels = t->angVels;
  s.attitudes = t->attitudes;
  s.centralBody = t->centralBody;
  s.frame = t->frame;
  s.gridCount = t->posCount;
  s.attFrame = t->hasAttitude ? 1 : 0;
}

// Null when the object's Constraints list has no entry of that name; the column is then evaluated
// with a null value.
const QoTIvObjConstraint* Entry(const std::string& path, const char* name) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "Constraints", 0, e));
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(l->entries[i]);
    if (Is(c->name, name)) return c;
  }
  return nullptr;
}

// One requested column. Its record owns the copied name and the result of prepare, both released
// at the end of the request; own, other and value are borrowed.
struct Column {
  const char* name;  // the request's
  QoTIvConstraint rec{};
  bool skip = false;
  int32_t pass = 0;  // 1 from object's precision pass, 2 to object's
};

}  // namespace

QoWord QoIvInviewConstraints(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  const Pair pair = ResolvePair(acc, nullptr);
  if (!rq->wantData) {
    QoWord a = Describe(&kTime, 1, {}, err);
    if (!a) return 0;
    // The description starts with Time alone and its list then grows in place, since the
    // constraint columns depend on the pair. An unresolved pair offers just Time and the two pass
    // numbers.
    QoTList* elems = reinterpret_cast<QoTRpDataResult*>(a)->list;
    QoTList* ft = pair.ok ? Available(pair.from, pair.to) : nullptr;
    Offer(elems, ft, "From", err);
    DropList(ft);
    AddElem(elems, kFromPass, kFromPass.name, err);
    QoTList* tt = pair.ok ? Available(pair.to, pair.from) : nullptr;
    Offer(elems, tt, "To", err);
    DropList(tt);
    AddElem(elems, kToPass, kToPass.name, err);
    return a;
  }
  QoTList* times = AccessTimes(path, QO_LOCAL);
  if (!times || !pair.ok || !rq->intervals || !rq->elements) return Message("No Access Found", err);
  QoErr e = 0;
  // Without a step in the request: the access's own step, then a minute.
  double step = 60.0;
  if (rq->step) {
    step = *rq->step;
  } else if (auto* s = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "StepSize", 0, e))) {
    step = *s;
    // The step comes back as an allocated value that this caller has to free.
    QoMMemFree(s, e);
  }
  // Written as a negation so that NaN falls back to a minute too, as zero and negative steps do.
  if (!(step > 0)) step = 60.0;
  QoTRpDataBuilder d(err);
  if (!d.answer) return 0;
  QoTList* pieces = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, pieces, e);

  QoTIvObjState first{}, second{};
  // Index 0 is the from object, 1 the to object. Both start with position and velocity, and each
  // constraint adds its needs on its own object's side.
  uint32_t bits[2] = {QO_IV_STATE_POS | QO_IV_STATE_VEL, QO_IV_STATE_POS | QO_IV_STATE_VEL};
  std::vector<Column> cols(static_cast<size_t>(rq->elements->count));
  for (int32_t j = 0; j < rq->elements->count; ++j) {
    Column& c = cols[j];
    c.name = static_cast<const char*>(rq->elements->entries[j]);
    const char* name = c.name ? c.name : "";
    // "Time" starts with neither prefix. "To Precision Pass Number" does start with "To", so it is
    // first looked up as a constraint and reaches the pass branch below when none is found.
    const bool to = std::strncmp(name, "To", 2) == 0,
               from = !to && std::strncmp(name, "From", 4) == 0;
    const QoTIvConstraintType* t = nullptr;
    const std::string& own = to ? pair.to : pair.from;
    const std::string& other = to ? pair.from : pair.to;
    const char* cname = to ? name + 2 : name + 4;
    if (to || from) {
      QoErr ce = 0;
      t = reinterpret_cast<const QoTIvConstraintType*>(
          ExecFirst(own.c_str(), QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(cname), ce));
      ce = 0;
      // A type that fails one of these tests is dropped, and its name is then handled like one
      // that is no constraint.
      if (t && (!Valued(t->kind) || !t->evaluator.sampled ||
                !QoIvConstraintApplies(other.c_str(), t, ce)))
        t = nullptr;
    }
    QoTIvConstraint& r = c.rec;
    r.scratch = 1;
    if (t) {
      r.name = QoDbNewText(t->name, e);
      r.kind = t->kind;
      r.statesNeeded = t->statesNeeded;
      r.priority = t->priority;
      r.step = t->step;
      r.evaluator = t->evaluator;
      r.prepare = t->prepare;
      r.cleanup = t->cleanup;
      // For a "To" column the roles swap: the second state is the constraint's own and the first
      // is the other. Both states are still empty here; they are filled in place later, so these
      // pointers stay good.
      r.own = to ? &second : &first;
      r.other = to ? &first : &second;
      r.ownData = to ? pair.toData : pair.fromData;
      r.otherData = to ? pair.fromData : pair.toData;
      r.fromFlag = to ? 0 : 1;
      if (const QoTIvObjConstraint* entry = Entry(own, cname)) r.value = entry->value;
      bits[to ? 1 : 0] |= t->statesNeeded;
      if (t->prepare) {
        QoErr pe = 0;
        r.prepared = t->prepare(r.ownData, r.otherData, pe);
        if (pe) err = pe;
      }
    } else {
      r.name = QoDbNewText(name, e);
      QoErr he = 0;
      if (Is(name, "Time")) {
      } else if (Is(name, "From Precision Pass Number") &&
                 QoUtHasHandler(pair.from.c_str(), QO_UPLOCAL, "PassDecimal", he)) {
        c.pass = 1;
      } else if (Is(name, "To Precision Pass Number") &&
                 QoUtHasHandler(pair.to.c_str(), QO_UPLOCAL, "PassDecimal", he)) {
        c.pass = 2;
      } else {
        // A skipped column gets no row in the answer, not a row of zeros.
        c.skip = true;
      }
    }
  }

  QoTIvDynStateData *fromTables = nullptr, *toTables = nullptr;
  if (pieces && pieces->count > 0) {
    QoTIvDynStateReq req2{static_cast<int32_t>(bits[1]), pieces, 0, 0, 0.0};
    QoErr se = 0;
    toTables = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(
        pair.to.c_str(), QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req2), se));
    if (se) err = se;
    QoTIvDynStateReq req1{static_cast<int32_t>(bits[0]), pieces, 0, 0, 0.0};
    se = 0;
    fromTables = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(
        pair.from.c_str(), QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req1), se));
    if (se) err = se;
  }
  // Has to come before the carried caches are set up, because FillState wipes the cache of the
  // state it is given.
  FillState(first, pair.fromData, fromTables);
  FillState(second, pair.toData, toTables);
  // each sample's light-time search starts from the sample before's, in a slice as in the whole
  const CarriedCaches carried(Format("InviewConstraints\n%s\n%s", path, rq->group ? rq->group : ""),
                              &first.cache, &second.cache);

  // When either table is missing, the pieces are still opened but get no columns.
  bool failed = !fromTables || !toTables;
  for (int32_t p = 0; pieces && p < pieces->count; ++p) {
    auto* iv = static_cast<QoTUtInterval*>(pieces->entries[p]);
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    if (failed) continue;
    int32_t n = 0;
    QoErr te = 0;
    // the piece's first and last samples: those of the whole sampling, wherever a slice cuts it
    const double firstAt = iv->start, lastAt = iv->stop;
    double* t = QoUtIntervalSampleTimes(iv, step, &n, te);
    if (!t) continue;
    std::vector<double*> v(cols.size(), nullptr);
    for (size_t j = 0; j < cols.size(); ++j)
      if (!cols[j].skip) v[j] = RealRow(rows, cols[j].name, n, err);
    for (int32_t k = 0; k < n; ++k) {
      // A light time of -1.0 drops the value carried from the sample before. With a piece from 0
      // to 600 s, the samples at 0 and 600 start their search afresh, and those between continue
      // from their predecessor.
      if (t[k] == firstAt || t[k] == lastAt) first.cache.lightTime = second.cache.lightTime = -1.0;
      QoErr re = 0;
      // Fills both caches for this time. The evaluators reach them through own and other, so this
      // must precede the column loop.
      QoIvRelativeStateTol(t[k], fromTables, toTables, 1, &first.cache, &second.cache,
                           kLightTimeTol, re);
      if (re) err = re;
      for (size_t j = 0; j < cols.size(); ++j) {
        if (!v[j]) continue;
        const Column& c = cols[j];
        if (Is(c.name, "Time"))
          v[j][k] = t[k];
        else if (c.pass)
          PassDecimal((c.pass == 1 ? pair.from : pair.to).c_str(), t[k], &v[j][k]);
        else if (c.rec.evaluator.sampled) {
          QoTIvEvalArgs a{
              c.rec.own, c.rec.other, c.rec.ownData, c.rec.otherData, c.rec.value, c.rec.prepared,
              0,         1,           c.rec.fromFlag};
          v[j][k] = c.rec.evaluator.sampled(t[k], &a);
        }
      }
    }
    QoMMemFree(t, te);
  }
  // Prepared data is released only where the constraint type supplies a cleanup function.
  for (Column& c : cols) {
    if (c.rec.prepared && c.rec.cleanup) c.rec.cleanup(c.rec.prepared, e);
    QoMMemFree(c.rec.name, e);
  }
  if (fromTables) QoIvStateDataFree(fromTables, e);
  if (toTables) QoIvStateDataFree(toTables, e);
  DeleteList(pieces);
  // Requested intervals that miss the access times give an answer without pieces here, not the "No
  // Access Found" text.
  return reinterpret_cast<QoWord>(d.answer);
}
