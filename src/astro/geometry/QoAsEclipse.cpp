/*
 * Lighting of a point or ephemeris by the Sun behind one or more bodies, and ground swath edges.
 * The history search classifies the object at each sample, scans steps where the state changes or
 * a shadow edge is near, and bisects the change times into consecutive records. QoAsEclipseCompute
 * runs that search once per related body in the body's own fixed frame, keeps the shadow records
 * and intersects the sunlit intervals. The Sun found by name is kept between calls until
 * QoAsEclipseForgetSun clears it.
 */
#include "astro/geometry/QoAsEclipse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoAsEclipse";
constexpr int32_t kTrials = 25;
constexpr int32_t kBisections = 15;
constexpr int32_t kInterpOrder = 5;
constexpr double kDefaultSunRadius = 696000000.0;

// Returned by reference so that the lookup can fill the pointer and QoAsEclipseForgetSun can clear
// it. A failed lookup leaves it null and is tried again on the next call.
QoTAsCentBody*& KeptSun() {
  static QoTAsCentBody* sun = nullptr;
  return sun;
}

// The Sun looked up once; its radius, or the default without a registered Sun.
double SunRadius(QoTAsCentBody** sunOut) {
  QoTAsCentBody*& sun = KeptSun();
  if (!sun) {
    QoErr e = 0;
    sun = QoAsCbFind("Sun", e);
    if (e) sun = nullptr;
  }
  if (sunOut) *sunOut = sun;
  return sun ? sun->RefDistance : kDefaultSunRadius;
}

// The posting has its own error variable, so err ends as the given code whatever the posting
// reports.
void Post(QoErr code, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  err = code;
}

// Sun position relative to the body in the body's fixed frame.
void SunFixed(QoTAsCentBody* cb, double t, double* out, QoErr& err) {
  double s[3];
  QoAsCbSunPos(cb, t, s, nullptr, err);
  if (err) return;
  QoAsCbInertialToFixed1Pt(cb, s, nullptr, t, out, nullptr, err);
}

// A Sun or centre table of fewer than two entries is one fixed position; longer ones are
// interpolated at order 5.
struct Track {
  const double* pos;
  const double* times;
  int32_t count;
  // The index returned by one interpolation starts the next one, which suits times that move
  // little between calls.
  int32_t hint = 0;
  void At(double t, double* out) {
    if (count < 2) {
      std::memcpy(out, pos, sizeof(double) * 3);
      return;
    }
    QoErr e = 0;
    hint = QoAsPosVelInterp(t, times, pos, nullptr, count, hint, kInterpOrder, out, nullptr, e);
  }
};

// Borrows the caller's arrays for the duration of one search. In its methods i names the left
// sample of the step that holds t, except in Margin and Sweep, where it is the sample itself or
// the right end.
struct Search {
  const double* pos;
  const double* times;
  int32_t count;
  Track sun;
  double sunRadius;
  Track centre;
  QoTAsCentBody* body;

  // Between samples the object's position is interpolated as the path's is, at the order of
  // the Sun's: the chord between two samples lies inside the orbit (4 km in low orbit at a
  // minute's step), which moves a shadow's edges by seconds.
  void PosAt(double t, int32_t i, double* out) const {
    // Times at or outside the ends of the step return the sample itself, so a record that starts
    // or stops on a sample has exactly its position. The first test also protects the last sample,
    // which has no right neighbour.
    if (i + 1 >= count || t <= times[i]) {
      std::memcpy(out, pos + 3 * i, sizeof(double) * 3);
      return;
    }
    if (t >= times[i + 1]) {
      std::memcpy(out, pos + 3 * (i + 1), sizeof(double) * 3);
      return;
    }
    QoErr e = 0;
    if (count < 3)
      QoUtInterpLinearVec(t, times[i], pos + 3 * i, times[i + 1], pos + 3 * (i + 1), out, e);
    else
      QoAsPosVelInterp(t, times, pos, nullptr, count, i, kInterpOrder, out, nullptr, e);
  }
  int32_t StateAt(double t, int32_t i) {
    double p[3], s[3], c[3];
    PosAt(t, i, p);
    sun.At(t, s);
    centre.At(t, c);
    QoErr e = 0;
    return QoAsCb1PtEclipse(body, p, s, sunRadius, c, e);
  }
  // Angle by which the object misses the nearer shadow cone edge at sample i: the
  // separation of the two discs against the sum and difference of their radii.
  double Margin(int32_t i) {
    const double* p = pos + 3 * i;
    double s[3], c[3];
    sun.At(times[i], s);
    centre.At(times[i], c);
    const double toSun[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
    const double toBody[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    QoErr e = 0;
    const double ds = QoUtVecMag(toSun, e), db = QoUtVecMag(toBody, e);
    // A zero margin for a degenerate distance counts as touching an edge, so the step is scanned
    // if the object sweeps any angle.
    if (ds <= 0 || db <= 0) return 0.0;
    const double as = QoUtSafeAsin(sunRadius / ds, e);
    const double ab = QoUtSafeAsin(body->RefDistance / db, e);
    const double sep = QoUtSafeAcos(QoUtVecDot(toSun, toBody, e) / (ds * db), e);
    // The discs touch from outside at ab + as, the penumbra's edge, and from inside at |ab - as|,
    // the edge of umbra or antumbra. With ab = 1.100, as = 0.005 and a separation of 1.200 the
    // distances are 0.095 and 0.105, so the margin is 0.095.
    return std::min(std::fabs(sep - (ab + as)), std::fabs(sep - std::fabs(ab - as)));
  }
  // Angle the object sweeps about the body's centre between two samples.
  double Sweep(int32_t i) {
    // Both ends are measured from the centre's position at the later sample.
    double c[3];
    centre.At(times[i], c);
    const double* a = pos + 3 * (i - 1);
    const double* b = pos + 3 * i;
    const double u[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const double v[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    QoErr e = 0;
    const double nu = QoUtVecMag(u, e), nv = QoUtVecMag(v, e);
    if (nu <= 0 || nv <= 0) return 0.0;
    return QoUtSafeAcos(QoUtVecDot(u, v, e) / (nu * nv), e);
  }
  // The change time between lo (state a) and hi (state b).
  double Bisect(double lo, double hi, int32_t b, int32_t i) {
    // Fifteen halvings cut the bracket to 1/32768 of its length, about 0.002 s for a 60 s step.
    // Any state other than b moves lo, and hi is returned, so the reported time lies on the side
    // of the new state.
    for (int k = 0; k < kBisections; ++k) {
      double mid = 0.5 * (lo + hi);
      if (StateAt(mid, i) == b)
        hi = mid;
      else
        lo = mid;
    }
    return hi;
  }
};

// Keeps one open record at a time: a change closes it, hands it to the list and opens the next at
// the same instant, so the records cover the span without gaps. The last one is closed at the
// final sample; a single sample gives one record of zero length.
void Run(Search& s, QoTList* list, QoErr& err) {
  auto* open = static_cast<QoTAsEclipseRec*>(QoMMemAlloc(1, sizeof(QoTAsEclipseRec), err));
  if (err) return;
  QoErr e = 0;
  int32_t cur = s.StateAt(s.times[0], 0);
  auto start = [&](QoTAsEclipseRec* r, int32_t state, double t, int32_t i, int32_t idx) {
    r->state = state;
    r->body = s.body->Name;
    r->start = t;
    s.PosAt(t, i, r->startPos);
    r->startIndex = idx;
  };
  start(open, cur, s.times[0], 0, 0);
  auto change = [&](double t, int32_t i, int32_t to) {
    // The index is the last sample not after the change: i only when the change falls exactly on
    // sample i, otherwise i - 1.
    int32_t idx = t == s.times[i] ? i : i - 1;
    open->stop = t;
    s.PosAt(t, i - 1, open->stopPos);
    open->stopIndex = idx;
    QoUtListAddEntry(open, list, e);
    // A failed allocation leaves open null, which ends the loop and is reported as out of memory
    // after it.
    open = static_cast<QoTAsEclipseRec*>(QoMMemAlloc(1, sizeof(QoTAsEclipseRec), e));
    if (open) start(open, to, t, i - 1, idx);
    cur = to;
  };
  double prevMargin = s.Margin(0);
  for (int32_t i = 1; i < s.count && open; ++i) {
    const double t0 = s.times[i - 1], t1 = s.times[i];
    int32_t si = s.StateAt(t1, i);
    const double margin = s.Margin(i);
    // A shadow entered and left within one step shows the same state at both ends: the
    // step is scanned too when the object came near enough to a cone to reach it.
    const bool grazing = si == cur && prevMargin < s.Sweep(i) && margin < s.Sweep(i);
    prevMargin = margin;
    if (si == cur && !grazing) continue;
    // The 25 trials divide the step into 26 parts, 2.3 s each for a 60 s step. A third state
    // lasting longer than one part is certain to meet a trial.
    double dt = std::fabs(t1 - t0) / (kTrials + 1);
    int32_t mid = -1;
    double tm = 0;
    for (int k = 1; k <= kTrials; ++k) {
      double t = t0 + k * dt;
      int32_t st = s.StateAt(t, i - 1);
      // Looks for a state that differs from both ends, typically penumbra between sunlight and
      // umbra. In a grazing step the ends agree, so any other state qualifies.
      if (st != cur && st != si) {
        mid = st;
        tm = t;
        break;
      }
    }
    if (si == cur && mid < 0) continue;
    if (mid < 0) {
      change(s.Bisect(t0, t1, si, i - 1), i, si);
    } else {
      // Two changes share the step. If penumbra lasts from 20 s to 30 s of a 60 s step, trial 9 at
      // 20.8 s finds it; the first bisection searches 0 to 20.8 s, the second 20.8 to 60 s.
      change(s.Bisect(t0, tm, mid, i - 1), i, mid);
      if (open) change(s.Bisect(tm, t1, si, i - 1), i, si);
    }
  }
  if (!open) return void(err = QO_ERR_NO_MEMORY);
  open->stop = s.times[s.count - 1];
  std::memcpy(open->stopPos, s.pos + 3 * (s.count - 1), sizeof(double) * 3);
  open->stopIndex = s.count - 1;
  QoUtListAddEntry(open, list, e);
}

// The records of one shadowing body, positions in its own fixed frame.
void EclipseBody(const double* pos, const double* times, int32_t count, QoTAsCentBody* body,
                 QoTList* list, QoErr& err) {
  std::vector<double> sun(3 * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SunFixed(body, times[i], &sun[3 * i], err);
    if (err) return;
  }
  // In the body's own frame its centre is the origin, passed as a table of one entry; the times
  // given with it are then not read.
  const double origin[3] = {0, 0, 0};
  QoAsEclipseSearch(pos, times, count, sun.data(), times, count, SunRadius(nullptr), origin, times,
                    1, body, &list, err);
}

}  // namespace

void QoAsEclipseForgetSun() { KeptSun() = nullptr; }

void QoAsEclipseSearch(const double* positions, const double* times, int32_t count,
                       const double* sunPos, const double* sunTimes, int32_t sunCount,
                       double sunRadius, const double* centrePos, const double* centreTimes,
                       int32_t centreCount, QoTAsCentBody* body, QoTList** list, QoErr& err) {
  err = 0;
  // The time tables must be given even for a single fixed position, though it does not use them.
  if (!positions || !times || !sunPos || !sunTimes || !centrePos || !centreTimes || !body ||
      count < 1)
    return Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
  if (!list) return Post(QO_AS_ERR_NULL_OUT, __LINE__, err);
  if (!*list) {
    *list = QoUtListCreate(QoAsEclipseFree, QoAsEclipseCompare, QO_LIST_SORTED, err);
    if (err) return;
  }
  Search s{positions, times,
           count,     Track{sunPos, sunTimes, sunCount},
           sunRadius, Track{centrePos, centreTimes, centreCount},
           body};
  Run(s, *list, err);
}

// Records with equal start compare as equal whatever their state or body.
int QoAsEclipseCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTAsEclipseRec*>(pa);
  auto* b = static_cast<const QoTAsEclipseRec*>(pb);
  return a->start < b->start ? -1 : a->start > b->start ? 1 : 0;
}

void QoAsEclipseFree(void* rec, QoErr& err) {
  err = 0;
  // The body name is borrowed, so only the record itself is released.
  QoMMemFree(rec, err);
}

namespace {

// Whether the body stands apart from the central body at the time: two bodies that overlap
// mean an ephemeris that answered nothing.
bool Placed(QoTAsCentBody* cb, QoTAsCentBody* body, double t) {
  double r[3];
  QoErr e = 0;
  QoAsCbToCbGeomPos(cb, body, t, r, nullptr, e);
  if (e) return false;
  const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // An infinite distance would pass the comparison, hence the separate test for finiteness.
  return std::isfinite(d) && d > cb->RefDistance + body->RefDistance;
}

}  // namespace

// Shadow records of different bodies may overlap in time, each with the name of its own body,
// while sunlight means lit with respect to every body searched and carries the central body's
// name. A body that fails sets err and the others are still processed, so a list can come back
// together with an error.
QoTList* QoAsEclipseCompute(const double* times, const double* positions, int32_t count,
                            QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!times || !positions || !cb || count < 1) {
    Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
    return nullptr;
  }
  QoTList* result = QoUtListCreate(QoAsEclipseFree, QoAsEclipseCompare, QO_LIST_SORTED, err);
  if (err) return nullptr;
  QoErr e = 0;
  // the body's own list of related bodies, itself included
  QoTList* related = cb->RelatedBodiesSelf;
  if (!related) {
    // nothing can shadow the object: sunlight over the whole span
    auto* r = static_cast<QoTAsEclipseRec*>(QoMMemAlloc(1, sizeof(QoTAsEclipseRec), err));
    if (!r) return result;
    r->state = QO_AS_SUNLIGHT;
    r->body = cb->Name;
    r->start = times[0];
    r->stop = times[count - 1];
    std::memcpy(r->startPos, positions, sizeof r->startPos);
    std::memcpy(r->stopPos, positions + 3 * (count - 1), sizeof r->stopPos);
    r->stopIndex = count - 1;
    QoUtListAddEntry(r, result, e);
    return result;
  }
  QoTList* sunlight = nullptr;
  double* inertial = nullptr;
  QoErr e2 = 0;
  for (int32_t n = 1; n <= QoUtListNumEntries(related, e2); ++n) {
    auto* body = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(n, related, e2));
    if (!body || (body->Name && std::strcmp(body->Name, "Sun") == 0)) continue;
    if (body != cb && !Placed(cb, body, times[0])) {
      // A body whose ephemeris gave no position stands at the central body's centre: it
      // would cast a shadow it does not cast.
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                  "Eclipses: %s has no position relative to %s; its shadow is left out",
                  body->Name ? body->Name : "a related body", cb->Name ? cb->Name : "the body");
      continue;
    }
    // This list does not free its records: the shadow records move on to result, which owns them,
    // and the sunlight ones are released by hand below.
    QoTList* recs = QoUtListCreate(QoUtListNoFree, QoAsEclipseCompare, QO_LIST_SORTED, e);
    std::vector<double> own;
    const double* bodyPos = positions;
    if (body != cb) {
      // The inertial positions do not depend on the other body, so they are made at the first need
      // and reused until the loop ends.
      if (!inertial)
        QoAsCbFixedToInertialArray(cb, positions, nullptr, times, count, QO_AS_CRD_POS, &inertial,
                                   nullptr, e);
      // moved to the other body's centre and axes: its inertial frame, then its fixed frame
      std::vector<double> binert(3 * static_cast<size_t>(count));
      for (int32_t i = 0; i < count && !e; ++i)
        QoAsCbToCbState(cb, body, times[i], inertial + 3 * i, nullptr, &binert[3 * i], nullptr, e);
      double* bfixed = nullptr;
      if (!e)
        QoAsCbInertialToFixedArray(body, binert.data(), nullptr, times, count, QO_AS_CRD_POS,
                                   &bfixed, nullptr, e);
      // The array is copied so that it can be freed at once, before the error test, on success and
      // failure alike.
      if (!e) own.assign(bfixed, bfixed + 3 * static_cast<size_t>(count));
      QoErr f;
      QoMMemFree(bfixed, f);
      if (e) {
        err = e;
        QoUtListDelete(recs, f);
        continue;
      }
      bodyPos = own.data();
    }
    EclipseBody(bodyPos, times, count, body, recs, e);
    if (e) err = e;
    QoTList* lit = nullptr;
    QoErr se = 0;
    QoAsEclipseSelect(recs, QO_AS_SUNLIGHT, &lit, se);
    // A body that leaves no sunlight must contribute an empty list: the intersection then becomes
    // empty too, while a null would look like no body searched yet.
    if (!lit) lit = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, se);
    if (!sunlight) {
      sunlight = lit;
    } else {
      QoTList* both = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, se);
      // Lit intervals 0 to 40 and 60 to 100 for one body, 0 to 70 and 80 to 100 for the next,
      // leave 0 to 40, 60 to 70 and 80 to 100.
      QoUtIntervalListIntersect(sunlight, lit, both, se);
      QoUtListDelete(sunlight, se);
      QoUtListDelete(lit, se);
      sunlight = both;
    }
    QoUtListIterate(recs, se);
    while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(recs, se))) {
      if (r->state == QO_AS_SUNLIGHT)
        QoMMemFree(r, se);
      else
        QoUtListAddEntry(r, result, se);
    }
    QoUtListDelete(recs, se);
  }
  QoErr f;
  QoMMemFree(inertial, f);
  // Null here means that no body got as far as a search, and no sunlight is claimed.
  if (sunlight) {
    QoUtListIterate(sunlight, f);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(sunlight, f))) {
      auto* r = static_cast<QoTAsEclipseRec*>(QoMMemAlloc(1, sizeof(QoTAsEclipseRec), f));
      if (!r) break;
      r->state = QO_AS_SUNLIGHT;
      r->body = cb->Name;
      r->start = iv->start;
      r->stop = iv->stop;
      QoUtListAddEntry(r, result, f);
    }
    QoUtListDelete(sunlight, f);
  }
  return result;
}

void QoAsEclipseSelect(QoTList* eclipses, int32_t state, QoTList** out, QoErr& err) {
  err = 0;
  if (!eclipses) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
  if (!out) return Post(QO_AS_ERR_NULL_OUT, __LINE__, err);
  *out = nullptr;
  QoErr e = 0;
  QoUtListIterate(eclipses, e);
  while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(eclipses, e))) {
    if (r->state != state) continue;
    // The list is made at the first match, so a null *out at the end tells that the state never
    // occurred.
    if (!*out) *out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
    if (!iv) return void(err = QO_ERR_NO_MEMORY);
    iv->start = r->start;
    iv->stop = r->stop;
    iv->kind = QO_INTERVAL_CLOSED;
    iv->extra = r->body ? QoDbNewText(r->body, e) : nullptr;
    QoUtListAddEntry(iv, *out, e);
  }
  if (!*out) err = QO_AS_ERR_NO_STATE;
}

// An error returns 0, which is also the code for sunlight, so err must be read before the result.
// Unlike the intensity functions this one needs a registered Sun; the default radius alone is not
// accepted.
int32_t QoAsLightingState(const double* pos, QoTAsCentBody* cb, double time, QoErr& err) {
  err = 0;
  if (!pos || !cb) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), 0;
  QoTAsCentBody* sun = nullptr;
  double radius = SunRadius(&sun);
  if (!sun) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), 0;
  double s[3];
  SunFixed(cb, time, s, err);
  if (err) return 0;
  const double origin[3] = {0, 0, 0};
  return QoAsCb1PtEclipse(cb, pos, s, radius, origin, err);
}

// An error returns 0.0, the same value as full umbra, so err has to be checked first.
double QoAsSolarIntensity(const double* pos, QoTAsCentBody* cb, double time, QoErr& err) {
  err = 0;
  if (!pos || !cb) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), 0.0;
  QoErr e = 0;
  const double rs = QoAsGetSunRadius(e);
  double s[3];
  SunFixed(cb, time, s, err);
  if (err) return 0.0;
  return QoAsSolarIntensityFrom(pos, s, rs, cb, err);
}

// Penumbra and antumbra are worked out as the overlap of two flat discs, with angular radii as and
// ab and centres sigma apart. The covered area is the sum of the two circle segments on either
// side of their common chord.
double QoAsSolarIntensityFrom(const double* pos, const double* s, double rs, QoTAsCentBody* cb,
                              QoErr& err) {
  err = 0;
  if (!pos || !s || !cb) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), 0.0;
  QoErr e = 0;
  const double origin[3] = {0, 0, 0};
  int32_t state = QoAsCb1PtEclipse(cb, pos, s, rs, origin, err);
  if (state == QO_AS_UMBRA) return 0.0;
  if (state == QO_AS_SUNLIGHT) return 100.0;
  double toSun[3] = {s[0] - pos[0], s[1] - pos[1], s[2] - pos[2]};
  double toBody[3] = {-pos[0], -pos[1], -pos[2]};
  double ds = QoUtVecMag(toSun, e), db = QoUtVecMag(toBody, e);
  double as = QoUtSafeAsin(rs / ds, e);
  double sph[3];
  QoAsCartToSpherical(pos, nullptr, sph, nullptr, e);
  // The body's disc takes the radius in the direction of the point, so flattening affects the
  // covered area; the state above comes from its own test.
  double rb = QoAsCbRadiusCentric(cb, sph[0], sph[1], e);
  double ab = QoUtSafeAsin(rb / db, e);
  double sigma = QoUtSafeAcos(QoUtVecDot(toSun, toBody, e) / (ds * db), e);
  const double pi = 3.141592653589793;
  double As = pi * as * as, Ab = pi * ab * ab, covered;
  // Concentric discs have no chord, and x below would divide by zero; the body's whole disc is
  // covered area.
  if (sigma <= 0) {
    covered = Ab;
  } else {
    // x is the distance from the Sun's centre to the chord and h half the chord. With as = ab =
    // sigma = 0.005, x = 0.0025, h = 0.00433, both central angles are 2.094, and 39.1 percent is
    // covered, leaving 60.9.
    double x = (sigma * sigma + as * as - ab * ab) / (2 * sigma);
    double h = std::fabs(QoUtSafeSqrt(as * as - x * x, e));
    double ts = 2 * QoUtSafeAsin(h / as, e), tb = 2 * QoUtSafeAsin(h / ab, e);
    double segS = as * as / 2 * (ts - std::sin(ts));
    // The arcsine gives angles up to a half circle only. When the chord lies beyond a disc's
    // centre, the larger part is wanted: x < 0 for the Sun, x >= sigma for the body.
    if (x < 0) segS = As - segS;
    double segB = ab * ab / 2 * (tb - std::sin(tb));
    if (sigma <= x) segB = Ab - segB;
    covered = segS + segB;
  }
  return 100.0 - 100.0 * covered / As;
}

void QoAsSwathEdgePoints(QoTAsCentBody* cb, const double* pos, const double* refDir, double target,
                         double clock, int32_t mode, double* left, double* right, QoErr& err) {
  err = 0;
  if (!cb || !pos || !refDir || !left || !right) return;
  QoErr e = 0;
  double lla[3];
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  if (lla[2] < 0.1) {
    std::memcpy(left, pos, sizeof(double) * 3);
    std::memcpy(right, pos, sizeof(double) * 3);
    return;
  }
  const double ground[3] = {lla[0], lla[1], 0.0};
  double sub[3], llr[3], subNormal[3];
  QoAsCb1PtLLAToCart(cb, ground, nullptr, sub, nullptr, e);
  QoAsCb1PtLLAToLLR(cb, ground, nullptr, llr, nullptr, e);
  SurfaceNormalC(cb, llr[0], llr[1], subNormal, e);
  double n[3] = {sub[0], sub[1], sub[2]};
  QoUtVecNormalize(n, e);
  double v[3] = {refDir[0], refDir[1], refDir[2]};
  QoUtVecNormalize(v, e);
  double c[3], c2[3], d[3];
  QoUtVecCross(n, v, c, e);
  QoUtVecNormalize(c, e);
  QoUtVecCross(c, n, c2, e);
  // c points left of the track and c2 forward along the ground, so only the part of refDir across
  // n matters. A positive clock angle turns the direction anticlockwise seen from above: at 90
  // degrees d points backwards.
  for (int k = 0; k < 3; ++k) d[k] = c[k] * std::cos(clock) - c2[k] * std::sin(clock);
  for (int side = 1; side >= -1; side -= 2) {
    double* out = side > 0 ? left : right;
    // Newton steps on the central angle theta from the sub-vehicle point, with slopes from the
    // last two evaluations. The starting values belong to theta = 0: the vehicle overhead at
    // elevation pi/2, with off-nadir angle and distance zero. The first step must exceed the 1e-6
    // tolerance or the loop would not run.
    double theta = 0.0, step = 2e-6, prevE = 3.141592653589793 / 2, prevA = 0.0, prevG = 0.0;
    std::memcpy(out, sub, sizeof(double) * 3);
    for (int it = 0; it < 100 && std::fabs(step) >= 1e-6; ++it) {
      // Keeps the point on its own side of the track by stopping at the sub-vehicle point.
      if (theta + step < 0) step = -theta;
      theta += step;
      double P[3];
      for (int k = 0; k < 3; ++k) P[k] = n[k] * std::cos(theta) + side * d[k] * std::sin(theta);
      const double lat = std::asin(std::max(-1.0, std::min(1.0, P[2]))),
                   lon = std::atan2(P[1], P[0]);
      const double sph[3] = {lat, lon, QoAsCbRadiusCentric(cb, lat, lon, e)};
      QoAsSphericalToCart(sph, nullptr, out, nullptr, e);
      double normal[3];
      SurfaceNormalC(cb, lat, lon, normal, e);
      const double el = QoAsElevationAngle(pos, out, normal, e);
      const double de = (el - prevE) / step;
      double f = 0, df = de;
      if (mode == QO_AS_SWATH_ELEVATION) {
        f = target - el;
      } else if (mode == QO_AS_SWATH_OFF_NADIR) {
        double u[3] = {pos[0] - out[0], pos[1] - out[1], pos[2] - out[2]};
        QoUtVecNormalize(u, e);
        // The angle between the vertical at the sub-vehicle point and the line from ground to
        // vehicle equals the off-nadir angle at the vehicle.
        const double a = QoUtSafeAcos(QoUtVecDot(subNormal, u, e), e);
        f = target - a;
        df = (a - prevA) / step;
        prevA = a;
      } else {
        const double g = QoAsCbDistanceCentric(cb, llr[0], llr[1], lat, lon, e);
        f = target - g;
        df = (g - prevG) / step;
        prevG = g;
      }
      step = df != 0 ? f / df : 0.0;
      // never past the horizon
      if (de != 0 && -el / de < step) step = -el / de;
      prevE = el;
    }
  }
}
