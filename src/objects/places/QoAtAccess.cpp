// Access to an area target: the per-vertex results through a temporary target placed at
// each boundary point, the whole-area line-of-sight and elevation evaluators on the
// densified boundary, the state tables and the sensors' area preparation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoAt.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Chooses what BoundaryPoints collects at a vertex. kInter keeps one list of times common to the
// vertices; the other three append elements that carry three extra doubles.
enum Mode : int32_t { kAccess = 0, kInter = 1, kTgtData = 2, kMinRange = 3 };

// Looked up by QoAtConstraintPrepare and kept for the process. QoAtLineOfSight compares body
// pointers with it, so a preparation has to come before the evaluation.
QoTAsCentBody* gEarth = nullptr;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }

// The copy includes the terminating zero and belongs to the caller, who frees it with QoMMemFree.
// Null, with err set by the allocator, when there is no memory.
char* CopyText(const std::string& s, QoErr& err) {
  auto* out = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, err));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// A name for the temporary target that no object of the class holds right now, so that
// a user's own target of the usual name is neither refused nor unloaded.
std::string FreeTargetName(const std::string& classPath) {
  std::string name = kQoAtBoundaryPointName;
  for (int32_t i = 1; i < 10000; ++i) {
    QoErr e = 0;
    const std::string p = classPath + "/" + name;
    // A name counts as free when the lookup gives no data and also an error. The plain name is
    // tried first, then the name with ~1, ~2 and so on up to ~9998; after that the empty string
    // tells the caller to give up.
    if (!QoUtGetInstData(p.c_str(), e) && e) return name;
    name = std::string(kQoAtBoundaryPointName) + "~" + std::to_string(i);
  }
  return {};
}

// Appends one interval with three doubles hung on it. What the fields mean depends on the mode:
// for kAccess they are the access start, stop and kind with latitude, longitude and vertex number,
// while kTgtData and kMinRange keep a time in start. When either allocation fails, both blocks are
// released and the list stays as it was.
bool AddElement(QoTList* out, double start, double stop, int32_t kind, double a, double b, double c,
                QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  auto* extra = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  if (!iv || !extra) {
    QoErr e;
    QoMMemFree(iv, e);
    QoMMemFree(extra, e);
    return false;
  }
  *iv = QoTUtInterval{start, stop, kind, extra};
  extra[0] = a;
  extra[1] = b;
  extra[2] = c;
  QoUtListAddEntry(iv, out, err);
  return true;
}

// Times from start to stop at the step: start, start + step ... and stop itself unless the
// span is an exact multiple of the step (then the last grid time is stop already).
std::vector<double> SampleTimes(double start, double stop, double step) {
  std::vector<double> t;
  // The tests are negated so that a NaN step or time also ends here, with just the two ends as
  // samples.
  if (!(step > 0) || !(stop >= start)) return {start, stop};
  // From 0 to 10 at step 4, d is 2.5 and k is 2, so count is 4: 0, 4, 8, 10. At step 5, d is
  // exactly 2 and count is 3: 0, 5, 10. The loop writes one time fewer than count, and stop is
  // then stored itself, so rounding gathered in x cannot shift the last sample.
  const double d = (stop - start) / step;
  const double k = std::floor(d);
  const auto count = static_cast<size_t>(k) + (d == k ? 1 : 2);
  t.reserve(count);
  double x = start;
  for (size_t i = 0; i + 1 < count; ++i, x += step) t.push_back(x);
  t.push_back(stop);
  return t;
}

// The range between the other object and the temporary target over the access times.
struct RangeEval {
  QoTIvDynStateData* from = nullptr;
  QoTIvDynStateData* to = nullptr;
};

// Asks the object at path for its position and velocity table over the intervals. The caller frees
// the table; one that comes with an error is freed here and null is answered.
QoTIvDynStateData* States(const char* path, QoTList* intervals) {
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL, intervals, 0, 0, 0.0};
  QoErr e = 0;
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
  if (e && t) {
    QoIvStateDataFree(t, e);
    return nullptr;
  }
  return t;
}

// The function handed to the optimizer, with user pointing to a RangeEval. The caches start empty
// on each call, so the times may be asked for in whatever order the optimizer likes.
double RangeAt(double t, void* user) {
  auto* r = static_cast<RangeEval*>(user);
  QoTIvStateCache a{}, b{};
  QoErr e = 0;
  QoIvRelativeState(t, r->from, r->to, 1, &a, &b, e);
  return a.range;
}

// For each access interval, samples the range at the step and lets the optimizer refine the least
// one. The element holds the time of closest approach in start, and in its extras the interval's
// number from 1, the range and the vertex number. Nothing is added when either state table is
// missing.
void MinRanges(const char* other, const char* target, QoTList* times, double step, int32_t vertex,
               QoTList* out, QoErr& err) {
  RangeEval ev{States(other, times), States(target, times)};
  QoErr e = 0;
  if (ev.from && ev.to) {
    int32_t k = 0;
    QoUtListIterate(times, e);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(times, e))) {
      ++k;
      std::vector<double> x = SampleTimes(iv->start, iv->stop, step);
      std::vector<double> y(x.size());
      for (size_t j = 0; j < x.size(); ++j) y[j] = RangeAt(x[j], &ev);
      double bestT = iv->start, bestR = 0;
      QoErr oe = 0;
      QoUtOptimizeFindExtremum(x.data(), y.data(), static_cast<int32_t>(x.size()), QO_OPT_MINIMUM,
                               RangeAt, &ev, 4, &bestT, &bestR, oe);
      AddElement(out, bestT, 0.0, 0, k, bestR, vertex, err);
    }
  }
  QoIvStateDataFree(ev.from, e);
  QoIvStateDataFree(ev.to, e);
}

// One entry of the targeting answer of the other object.
struct TargetingSet {
  double* records;  // 5 doubles a sample
  double* times;
  int32_t count;
};

// Travels by address as the message's argument word, so the order and types of its fields must
// stay what the handler of CalcAccessTargetingData reads.
struct TargetingArg {
  const char* target;
  QoTList* times;
  double* step;
};

// Creates a temporary target, gives it the area target's constraints, moves it from vertex to
// vertex and asks the other object for access to it each time. The caller owns the returned list.
// A request that names no other object gives 0 without an error.
QoWord BoundaryPoints(const char* path, QoWord data, QoWord arg, int32_t mode, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* req = reinterpret_cast<const QoTAtBoundaryPtRequest*>(arg);
  if (!req || !req->other) return 0;
  if (!at) return err = QO_AT_ERR_NULL, 0;
  QoErr e = 0;
  auto* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  // Copied into a string because the answered text is freed on the next line.
  const std::string rootPath = root && !e ? root : "";
  QoMMemFree(root, e);
  if (rootPath.empty()) return err = static_cast<QoErr>(-1), 0;
  const std::string classPath = rootPath + "/Target";
  const std::string name = FreeTargetName(classPath);
  if (name.empty()) return err = static_cast<QoErr>(-1), 0;
  QoUtCreateInst(classPath.c_str(), name.c_str(), e);
  if (e) return err = static_cast<QoErr>(-1), 0;
  // The temporary target exists from here on, so there is no early return below: the code has to
  // reach the unload at the end.
  const std::string tp = classPath + "/" + name;
  const char* tpath = tp.c_str();
  // e is cleared before each message, so that a failure in one is not taken for a failure in the
  // next. The errors of these two setup messages do not stop the work.
  e = 0;
  ExecFirst(tpath, QO_LOCAL, "InitGfx", 0, e);
  e = 0;
  ExecFirst(tpath, QO_LOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(tpath), e);

  // The area target's constraints hold for every vertex.
  e = 0;
  auto* constraints = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  if (constraints && !e) {
    QoUtListIterate(constraints, e);
    while (auto* c = static_cast<QoTIvObjConstraint*>(QoUtListNextEntry(constraints, e))) {
      QoErr ce = 0;
      // The name goes out as a copy that is freed right after the message, while settings points
      // at the area target's own constraint value.
      struct {
        char* name;
        void* settings;
        QoWord zero;
      } set{CopyText(c->name ? c->name : "", ce), c->value, 0};
      ExecFirst(tpath, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&set), ce);
      QoMMemFree(set.name, ce);
    }
  }

  QoErr le = 0;
  // One request serves the whole ring: the path stays the same and only the position of the target
  // behind it changes. It must therefore outlive the loop.
  char* requestPath = CopyText(tp, le);
  QoTDbAccessRequest access{requestPath, 1, 0, 1, nullptr};
  // The intersection mode needs a sorted list with a comparison, as its times are merged with
  // other lists. The other modes append, which keeps the elements in vertex order.
  QoTList* result = mode == kInter
                        ? QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, le)
                        : QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, le);
  if (le) err = le;
  // The last point repeats the first and is left out. A ring of four corners has pointCount 5, so
  // i runs from 0 to 3 and the vertices are numbered 1 to 4.
  for (int32_t i = 0; result && at->points && i + 1 < at->pointCount; ++i) {
    double lla[3];
    // The message gets a copy, so whatever its handler does with the argument cannot change the
    // ring.
    std::memcpy(lla, at->points + 3 * i, sizeof lla);
    e = 0;
    ExecFirst(tpath, QO_UPLOCAL, "SetPos", reinterpret_cast<QoWord>(lla), e);
    e = 0;
    // Asked again after each SetPos, since the times of the previous vertex say nothing about this
    // one.
    auto* accessPath = reinterpret_cast<char*>(
        ExecFirst(req->other, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&access), e));
    if (!accessPath) continue;
    e = 0;
    auto* times = reinterpret_cast<QoTList*>(ExecFirst(accessPath, QO_LOCAL, "AccessTimes", 0, e));
    const double vertex = i + 1;
    if (mode == kAccess && times) {
      QoUtListIterate(times, e);
      while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(times, e)))
        AddElement(result, iv->start, iv->stop, iv->kind, lla[0], lla[1], vertex, err);
    } else if (mode == kInter) {
      // The first vertex seeds the result through a union with the empty list, and later ones cut
      // it down. With access over 0 to 100 at vertex 1 and 50 to 150 at vertex 2, the times 50 to
      // 100 remain.
      QoErr se = 0;
      if (i == 0 && times)
        QoUtIntervalListUnion(result, times, result, se);
      else if (times)
        QoUtIntervalListIntersect(result, times, result, se);
      else
        QoUtListClear(result, se);  // a vertex without access leaves no common time
      if (se) err = se;
    } else if (mode == kTgtData && times) {
      TargetingArg targ{tpath, times, req->step};
      QoErr te = 0;
      auto* sets = reinterpret_cast<QoTList*>(ExecFirst(
          req->other, QO_UPLOCAL, "CalcAccessTargetingData", reinterpret_cast<QoWord>(&targ), te));
      if (sets) {
        int32_t k = 0;
        QoUtListIterate(sets, te);
        while (auto* s = static_cast<TargetingSet*>(QoUtListNextEntry(sets, te))) {
          ++k;
          // Records are five doubles wide: for j = 2 the values come from records[13] and
          // records[10]. The sample's time goes into start, and the number of its set, counted
          // from 1, into stop.
          for (int32_t j = 0; s->records && s->times && j < s->count; ++j)
            AddElement(result, s->times[j], k, 0, s->records[5 * j + 3], s->records[5 * j], vertex,
                       err);
        }
        QoUtListDelete(sets, te);
      }
    } else if (mode == kMinRange && times) {
      // A request without a step is sampled at 60.0.
      MinRanges(req->other, tpath, times, req->step ? *req->step : 60.0,
                static_cast<int32_t>(vertex), result, err);
    }
    QoMMemFree(accessPath, e);
  }
  e = 0;
  // The graphics are removed while the instance can still answer at its path, so this comes before
  // the unload.
  ExecFirst(tpath, QO_LOCAL, "RemoveGfx", 0, e);
  e = 0;
  QoUtUnloadInst(tpath, e);
  QoMMemFree(requestPath, e);
  // An empty list is deleted and answered as 0, so a caller that gets a list can count on at least
  // one entry.
  if (result && QoUtListNumEntries(result, e) > 0) return reinterpret_cast<QoWord>(result);
  QoUtListDelete(result, e);
  return 0;
}

// Describes the area target as one fixed point: the centroid when there is a ring with a
// definition, else the object's own position. An attitude is added only when the request's flags
// ask for it.
QoWord DynStateData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return err = QO_AT_ERR_NULL, 0;
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  auto* t = QoMMemNew<QoTIvDynStateData>(err);
  if (!t) return 0;
  // Lent, not owned: the table lives no longer than the object.
  t->positions = at->pointCount > 0 && at->defn ? at->defn->centroid : at->fixedPos;
  t->centralBody = at->centralBody;
  t->posCount = 1;
  if (req && (req->flags & QO_IV_STATE_ATT)) {
    QoErr e = 0;
    t->angVels = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
    t->attitudes = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
    t->attTimes = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
    // Ownership is set before the error check, so that freeing the table also takes back those
    // arrays that were allocated.
    t->ownsAngVels = t->ownsAttitudes = t->ownsAttTimes = 1;
    if (e) {
      QoIvStateDataFree(t, e);
      return err = QO_ERR_NO_MEMORY, 0;
    }
    QoTAsQuat q;
    QoAsMtxToQuat(at->defn ? at->defn->centroidMatrix : at->localFrame, &q, e);
    // Relies on QoTAsQuat being no larger than the four doubles allocated for attitudes.
    std::memcpy(t->attitudes, &q, sizeof q);
    t->hasAttitude = 1;
    t->attCount = 1;
  }
  return reinterpret_cast<QoWord>(t);
}

// Fills the sensor's record. contour and boundary point into the area definition and are good only
// as long as that definition lives, whereas normals is a new array that the sensor must free.
// Without a definition the record gets the local frame, null pointers and a zero angle, whose
// cosine is 1.
QoWord AtToSnAccessInit(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* rec = reinterpret_cast<QoTAtSnAccessInit*>(arg);
  if (!at || !rec) return err = QO_AT_ERR_NULL, 0;
  const QoTAtAreaDefn* d = at->defn;
  std::memcpy(rec->matrix, d ? d->centroidMatrix : at->localFrame, sizeof rec->matrix);
  rec->contour = d ? &at->defn->contour : nullptr;
  rec->boundary = d ? &at->defn->view : nullptr;
  rec->normals = QoAtBoundaryNormals(at, err);
  rec->maxAngle = d ? d->maxAngle : 0.0;
  rec->cosMaxAngle = std::cos(rec->maxAngle);
  rec->zero = 0.0;
  return 0;
}

// Handlers are found by these strings, so a changed name must change in the senders too.
constexpr QoTMethod kAccessMethods[] = {
    {"DynStateData", DynStateData, 0},
    {"AtToSnAccessInit", AtToSnAccessInit, 0},
};

}  // namespace

// This entry and the three after it differ only in the mode they pass to BoundaryPoints.
QoWord QoAtBoundaryPtAccess(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BoundaryPoints(path, data, arg, kAccess, err);
}
QoWord QoAtBoundaryPtInter(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BoundaryPoints(path, data, arg, kInter, err);
}
QoWord QoAtBoundaryPtTgtData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BoundaryPoints(path, data, arg, kTgtData, err);
}
QoWord QoAtBoundaryPtMinRange(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BoundaryPoints(path, data, arg, kMinRange, err);
}

namespace {

// The caps of the runs of boundary points: see QoTAtConstraintData.
double* BoundaryCaps(const double* pts, const double* nrm, int32_t count, int32_t* runs,
                     QoErr& err) {
  *runs = 0;
  if (!pts || !nrm || count < 1) return nullptr;
  // Rounded up, so the last run may be short: 50 points make 4 runs, the last with 2 points.
  const int32_t n = (count + kQoAtCapRun - 1) / kQoAtCapRun;
  auto* caps = static_cast<double*>(QoMMemAlloc(
      static_cast<size_t>(kQoAtCapStride) * static_cast<size_t>(n), sizeof(double), err));
  // runs is still 0 here, so the evaluator finds no matching caps and scans the points one by one.
  if (!caps) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t lo = k * kQoAtCapRun, hi = std::min(count, lo + kQoAtCapRun);
    double* c = caps + static_cast<ptrdiff_t>(kQoAtCapStride) * k;
    double sum[3] = {0, 0, 0};
    for (int32_t i = lo; i < hi; ++i)
      for (int j = 0; j < 3; ++j) sum[j] += nrm[3 * i + j];
    const double len = Norm(sum);
    // The centre is the mean direction of the normals. If they cancel out, the first normal stands
    // in, so that the centre remains a unit vector.
    for (int j = 0; j < 3; ++j) c[j] = len > 0 ? sum[j] / len : nrm[3 * lo + j];
    double chord = 0, leastLift = std::numeric_limits<double>::infinity(), reach = 0;
    for (int32_t i = lo; i < hi; ++i) {
      const double* m = nrm + 3 * i;
      const double dm[3] = {m[0] - c[0], m[1] - c[1], m[2] - c[2]};
      chord = std::max(chord, Norm(dm));
      leastLift = std::min(leastLift, Dot(m, pts + 3 * i));
      reach = std::max(reach, Norm(pts + 3 * i));
    }
    // the cap's angular radius from its widest chord, rounded outward
    chord = std::min(2.0, chord * (1 + 1e-12) + 1e-15);
    // For unit vectors an angle a apart the chord is 2 sin(a/2), which gives cos a = 1 - chord²/2
    // and sin a = chord·sqrt(1 - chord²/4). A chord of 1 gives 0.5 and 0.866, an angle of 60
    // degrees.
    c[3] = std::max(-1.0, 1 - 0.5 * chord * chord);
    c[4] = std::min(1.0, chord * std::sqrt(std::max(0.0, 1 - 0.25 * chord * chord)) * (1 + 1e-12));
    // A height is n·r - n·p, so taking off the least n·p of the run keeps the bounds on the high
    // side.
    c[5] = leastLift;
    c[6] = reach;
    c[7] = chord;
  }
  *runs = n;
  return caps;
}

// The most any point of a run can stand above its horizon plane seen from r (|r| = rn),
// with a margin for rounding well above it, less the run's least normal·point: loose, the
// cap's centre's projection of r plus the widest chord at rn; tight, the greatest projection
// of r on a unit vector within the cap, rn cos(max(0, a - radius)) for r at angle a from the
// cap's centre.
double LooseCapBound(const double* c, const double* r, double rn) {
  // Holds because n·r = c·r + (n - c)·r, and the second part cannot exceed the chord times rn.
  // With c·r = 5000, chord 0.1, rn = 7000 and least lift 6300 the bound is -600 plus the margin.
  return Dot(c, r) + c[7] * rn - c[5] + 1e-8 * (rn + c[6]);
}

double TightCapBound(const double* c, const double* r, double rn) {
  const double along = Dot(c, r);
  const double margin = 1e-8 * (rn + c[6]);
  // Some direction in the cap may point straight along r, so the projection can reach the full rn.
  if (along >= rn * c[3]) return rn - c[5] + margin;  // r within the cap
  // The cross product of centre and r has length rn sin a, which turns the return value into rn
  // cos(a - radius) without an inverse cosine. With rn = 10, a = 90 and a radius of 30 degrees it
  // gives 0 + 10·0.5 = 5, the same as 10 cos 60.
  const double x[3] = {c[1] * r[2] - c[2] * r[1], c[2] * r[0] - c[0] * r[2],
                       c[0] * r[1] - c[1] * r[0]};
  return along * c[3] + Norm(x) * c[4] - c[5] + margin;
}

// The first boundary point of the greatest height n·(r - p) above its horizon plane, and
// that height in best. The run of the greatest loose bound is evaluated first, then each
// other run whose bounds are not below the best so far, in order. Every point skipped stands
// strictly lower than the best, so the point found and its height are those of evaluating
// them all.
int32_t CappedHighest(const double* pts, const double* nrm, int32_t count,
                      const QoTAtConstraintData* prep, const double* r, double rn, double& best,
                      int64_t* evaluated) {
  // Enough for 1024 boundary points. Runs beyond that have their loose bound computed a second
  // time, which changes the cost but not the result.
  constexpr int32_t kKept = 64;  // loose bounds of the first runs kept between the two sweeps
  double kept[kKept];
  auto cap = [&](int32_t k) { return prep->caps + static_cast<ptrdiff_t>(kQoAtCapStride) * k; };
  int32_t out = -1;
  auto run = [&](int32_t k) {
    const int32_t lo = k * kQoAtCapRun, hi = std::min(count, lo + kQoAtCapRun);
    for (int32_t i = lo; i < hi; ++i) {
      const double* p = pts + 3 * i;
      const double* n = nrm + 3 * i;
      const double h = n[0] * (r[0] - p[0]) + n[1] * (r[1] - p[1]) + n[2] * (r[2] - p[2]);
      // Runs are not visited in index order, so a tie goes to the lower index. That is the same
      // point the plain scan picks, as it replaces its best only on a greater height.
      if (h > best || (h == best && i < out)) best = h, out = i;
    }
    if (evaluated) *evaluated += hi - lo;
  };
  int32_t first = 0;
  double top = -std::numeric_limits<double>::infinity();
  for (int32_t k = 0; k < prep->capCount; ++k) {
    const double b = LooseCapBound(cap(k), r, rn);
    if (k < kKept) kept[k] = b;
    if (b > top) top = b, first = k;
  }
  // Starting with the most promising run raises best early, and more of the later runs can then be
  // skipped.
  run(first);
  for (int32_t k = 0; k < prep->capCount; ++k) {
    if (k == first) continue;
    const double loose = k < kKept ? kept[k] : LooseCapBound(cap(k), r, rn);
    // The comparisons are strict because a run whose bound equals best may hold a tie at a lower
    // index. The cheap bound is tested first, so the tight one is computed only when needed.
    if (loose < best || TightCapBound(cap(k), r, rn) < best) continue;
    run(k);
  }
  return out;
}

}  // namespace

double QoAtBoundaryElevation(const QoTAreaTarget* at, const QoTAtConstraintData* prep,
                             const double* r, double limit, int32_t mode) {
  return QoAtBoundaryElevationCounted(at, prep, r, limit, mode, nullptr);
}

// Works from cheap to costly. Horizon mode first tries to settle the matter from the central angle
// alone; then both modes test whether r lies over the area, and only after that are boundary
// points scanned. limit is subtracted on each path. evaluated may be null and is added to, not
// reset.
double QoAtBoundaryElevationCounted(const QoTAreaTarget* at, const QoTAtConstraintData* prep,
                                    const double* r, double limit, int32_t mode,
                                    int64_t* evaluated) {
  const bool elevation = mode == 1;
  const QoTAtAreaDefn* d = at ? at->defn : nullptr;
  // Without a usable definition or preparation the answer is the floor value of the mode, less the
  // limit.
  if (!d || d->denseCount < 4 || !prep || !r) return elevation ? -kHalfPi - limit : -1.0 - limit;
  QoErr e = 0;
  const double rn = Norm(r);
  double best = elevation ? -kHalfPi : -std::numeric_limits<double>::infinity();
  // The angle at the body's centre between the area's centroid and r.
  const double theta = prep->centroidRadius > 0 && rn > 0
                           ? QoUtSafeAcos(Dot(d->centroid, r) / (prep->centroidRadius * rn), e)
                           : 0.0;
  const QoTAsCentBody* cb = at->centralBody;
  double h2 = 0;
  if (!elevation && cb && rn > 0) {
    // The angle from the point below r to its horizon on a sphere of MinRadius. With rn twice
    // MinRadius it is 90 - 30 = 60 degrees; an area with maxAngle 10 then makes d1 70, and beyond
    // 77 degrees there is no access. The answer keeps falling as theta grows.
    const double h1 = kHalfPi - QoUtSafeAsin(cb->MinRadius / rn, e);
    const double d1 = d->maxAngle + h1;
    if (theta > 1.1 * d1) return (-1.0 - theta + 1.1 * d1) - limit;
    // The opposite shortcut: well within reach of the area's nearest edge there is access,
    // provided that the centroid lies inside the ring. The factors 1.1 and 0.9 leave the band
    // between to the full test.
    h2 = kHalfPi - QoUtSafeAsin(cb->RefDistance / rn, e);
    const double d2 = d->minAngle + h2;
    if (theta <= 0.9 * d2 && d->centroidInside) return (1.0 + 0.9 * d2 - theta) - limit;
  }
  double diff[3] = {r[0] - d->centroid[0], r[1] - d->centroid[1], r[2] - d->centroid[2]};
  double local[3];
  QoUtMatVecMult(d->centroidMatrix, diff, local, e);
  const double s = std::sqrt(local[0] * local[0] + local[1] * local[1]);
  double uv[2], c;
  // Lays r on the contour's plane at distance theta from the centroid, keeping its direction. A
  // local offset of (3, 4) with theta 0.5 has s = 5 and gives uv = (0.4, 0.3). Over the centroid
  // itself there is no direction and s would divide by almost zero, so a fixed axis is used.
  if (s > 1e-8) {
    uv[0] = theta * local[1] / s;
    uv[1] = theta * local[0] / s;
    c = theta / s;
  } else {
    uv[0] = 0;
    uv[1] = theta;
    c = theta;
  }
  if (QoUtPolygonContains(&d->contour, uv)) {
    if (!elevation) return c + 1.0 - 0.9 * (d->minAngle + h2) - limit;
    // Over the area the answer starts from a right angle, the most an arcsine can give, and grows
    // with the squared distance to the nearest edge: q = 0.01 adds 1. planePoints is {north,
    // east}, hence uv[1] before uv[0], and its one extra point serves as the end of the last edge.
    double q = std::numeric_limits<double>::infinity();
    const double* pp = d->planePoints;
    for (int32_t i = 0; pp && i < d->denseCount; ++i)
      q = std::min(q, QoUtPointSegmentDistSq(uv[1], uv[0], pp[2 * i], pp[2 * i + 1], pp[2 * i + 2],
                                             pp[2 * i + 3]));
    return kHalfPi + 100.0 * q - limit;
  }
  const double* pts = d->densePoints;
  const double* nrm = prep->normals;
  // The caps bound heights that are not divided by the distance, so they cannot rule out points
  // here and the whole boundary is scanned. best holds a sine until the end: the arcsine is
  // increasing, so one call on the greatest sine is enough.
  if (elevation) {
    for (int32_t i = 0; nrm && i < d->denseCount; ++i) {
      const double* p = pts + 3 * i;
      const double dv[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
      const double len = Norm(dv);
      if (len > 0) best = std::max(best, Dot(nrm + 3 * i, dv) / len);
    }
    if (evaluated && nrm) *evaluated += d->denseCount;
    return QoUtSafeAsin(best, e) - limit;
  }
  // the boundary point the satellite stands farthest out from: its distance is needed only there
  int32_t out = -1;
  const int32_t runs = (d->denseCount + kQoAtCapRun - 1) / kQoAtCapRun;
  // The caps are used only when their number fits the present dense ring; otherwise the plain scan
  // below does the work.
  if (nrm && prep->caps && prep->capCount == runs) {
    out = CappedHighest(pts, nrm, d->denseCount, prep, r, rn, best, evaluated);
  } else {
    for (int32_t i = 0; nrm && i < d->denseCount; ++i) {
      const double* p = pts + 3 * i;
      const double* n = nrm + 3 * i;
      const double h = n[0] * (r[0] - p[0]) + n[1] * (r[1] - p[1]) + n[2] * (r[2] - p[2]);
      if (h > best) best = h, out = i;
    }
    if (evaluated && nrm) *evaluated += d->denseCount;
  }
  if (out < 0) return -1.0 - limit;
  const double* p = pts + 3 * out;
  const double bestD[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  const double len = Norm(bestD);
  // Height over distance is the sine of the elevation at that point: 500 over 1000 gives 0.5. Its
  // sign is that of the greatest height, so it is negative just when r is below the horizon plane
  // of each scanned point.
  return (len > 0 ? best / len : 0.0) - limit;
}

// Does the work that does not depend on time once, ahead of the evaluations. The result is handed
// to the evaluators as prepared and must be released with QoAtConstraintCleanup.
void* QoAtConstraintPrepare(QoWord ownData, QoWord, QoErr& err) {
  err = 0;
  const QoTAreaTarget* at = QoAtRec(ownData);
  auto* p = QoMMemNew<QoTAtConstraintData>(err);
  if (!p) return nullptr;
  if (at && at->defn && at->pointCount >= 1) {
    p->centroidRadius = Norm(at->defn->centroid);
    p->normals = QoAtBoundaryNormals(at, err);
    if (p->normals) {
      QoErr ce = 0;  // without the caps every point is evaluated
      p->caps =
          BoundaryCaps(at->defn->densePoints, p->normals, at->defn->denseCount, &p->capCount, ce);
    }
  }
  // A body that was not found is looked for again at the next preparation.
  if (!gEarth) {
    QoErr e = 0;
    gEarth = QoAsCbFind("Earth", e);
  }
  return p;
}

void QoAtConstraintCleanup(void* prepared, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTAtConstraintData*>(prepared);
  if (!p) return;
  // The arrays go before p, as their pointers are stored in it. A null prepared has already
  // returned.
  QoMMemFree(p->normals, err);
  QoMMemFree(p->caps, err);
  QoMMemFree(p, err);
}

namespace {

// The cache holds the other object relative to this one, while the boundary is measured from the
// body's centre. An own x of 6400 and a relative x of 600 give 7000.
void OtherPosition(const QoTIvEvalArgs* a, double* r) {
  const QoTIvStateCache& c = a->own->cache;
  for (int k = 0; k < 3; ++k) r[k] = c.position[k] + c.relPosition[k];
}

}  // namespace

double QoAtLineOfSight(double, QoTIvEvalArgs* a) {
  double r[3];
  OtherPosition(a, r);
  const auto* at = QoAtRec(a->ownData);
  const auto* prep = static_cast<const QoTAtConstraintData*>(a->prepared);
  if (a->own->cache.centralBody == gEarth) return QoAtBoundaryElevation(at, prep, r, 0.0, 0);
  return QoAtBoundaryElevation(at, prep, r, 0.0, 1) >= 0 ? 1.0 : 0.0;
}

double QoAtElevationAngle(double, QoTIvEvalArgs* a) {
  double r[3];
  OtherPosition(a, r);
  const auto* limits = static_cast<const QoTIvMinMax*>(a->value);
  // A raw request gets the elevation itself. Otherwise the minimum is taken off, so that 0 or more
  // means the limit is met: 0.30 against a minimum of 0.17 gives 0.13.
  const double limit = a->raw || !limits ? 0.0 : limits->min;
  return QoAtBoundaryElevation(QoAtRec(a->ownData),
                               static_cast<const QoTAtConstraintData*>(a->prepared), r, limit, 1);
}

// The next preparation then looks the body up afresh.
void QoAtAccessResetForTest() { gEarth = nullptr; }

const QoTMethod* QoAtAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAccessMethods));
  return kAccessMethods;
}
