#include "astro/geometry/QoAsEclipse.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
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
constexpr double kDefaultSunRadius = 696000000.0;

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

struct Search {
  const double* pos;
  const double* times;
  int32_t count;
  const double* sun;  // per time
  double sunRadius;
  QoTAsCentBody* body;
  int32_t sunHint = 0;
  const double origin[3] = {0, 0, 0};

  void PosAt(double t, int32_t i, double* out) const {
    if (i + 1 >= count || t <= times[i]) {
      std::memcpy(out, pos + 3 * i, sizeof(double) * 3);
      return;
    }
    QoErr e = 0;
    QoUtInterpLinearVec(t, times[i], pos + 3 * i, times[i + 1], pos + 3 * (i + 1), out, e);
  }
  int32_t StateAt(double t, int32_t i) {
    double p[3], s[3];
    PosAt(t, i, p);
    QoErr e = 0;
    if (count < 2) {
      std::memcpy(s, sun, sizeof s);
    } else {
      sunHint = QoAsPosVelInterp(t, times, sun, nullptr, count, sunHint, 5, s, nullptr, e);
    }
    e = 0;
    return QoAsCb1PtEclipse(body, p, s, sunRadius, origin, e);
  }
  // The change time between lo (state a) and hi (state b).
  double Bisect(double lo, double hi, int32_t b, int32_t i) {
    for (int k = 0; k < kBisections; ++k) {
      double mid = 0.5 * (lo + hi);
      if (StateAt(mid, i) == b) hi = mid;
      else lo = mid;
    }
    return hi;
  }
};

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
    int32_t idx = t == s.times[i] ? i : i - 1;
    open->stop = t;
    s.PosAt(t, i - 1, open->stopPos);
    open->stopIndex = idx;
    QoUtListAddEntry(open, list, e);
    open = static_cast<QoTAsEclipseRec*>(QoMMemAlloc(1, sizeof(QoTAsEclipseRec), e));
    start(open, to, t, i - 1, idx);
    cur = to;
  };
  for (int32_t i = 1; i < s.count && open; ++i) {
    const double t0 = s.times[i - 1], t1 = s.times[i];
    int32_t si = s.StateAt(t1, i);
    if (si == cur) continue;
    double dt = std::fabs(t1 - t0) / (kTrials + 1);
    int32_t mid = -1;
    double tm = 0;
    for (int k = 1; k <= kTrials; ++k) {
      double t = t0 + k * dt;
      int32_t st = s.StateAt(t, i - 1);
      if (st != cur && st != si) {
        mid = st;
        tm = t;
        break;
      }
    }
    if (mid < 0) {
      change(s.Bisect(t0, t1, si, i - 1), i, si);
    } else {
      change(s.Bisect(t0, tm, mid, i - 1), i, mid);
      change(s.Bisect(tm, t1, si, i - 1), i, si);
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
  Search s{pos, times, count, sun.data(), SunRadius(nullptr), body};
  Run(s, list, err);
}

}  // namespace

void QoAsEclipseForgetSun() { KeptSun() = nullptr; }

int QoAsEclipseCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTAsEclipseRec*>(pa);
  auto* b = static_cast<const QoTAsEclipseRec*>(pb);
  return a->start < b->start ? -1 : a->start > b->start ? 1 : 0;
}

void QoAsEclipseFree(void* rec, QoErr& err) {
  err = 0;
  QoMMemFree(rec, err);
}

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
  if (!related) return result;
  QoTList* sunlight = nullptr;
  double* inertial = nullptr;
  QoErr e2 = 0;
  for (int32_t n = 1; n <= QoUtListNumEntries(related, e2); ++n) {
    auto* body = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(n, related, e2));
    if (!body || (body->Name && std::strcmp(body->Name, "Sun") == 0)) continue;
    QoTList* recs = QoUtListCreate(QoUtListNoFree, QoAsEclipseCompare, QO_LIST_SORTED, e);
    std::vector<double> own;
    const double* bodyPos = positions;
    if (body != cb) {
      if (!inertial) QoAsCbFixedToInertialArray(cb, positions, nullptr, times, count, QO_AS_CRD_POS,
                                                &inertial, nullptr, e);
      double *helio = nullptr, *binert = nullptr, *bfixed = nullptr;
      QoAsCbToBaseFrameArray(cb, inertial, nullptr, times, count, QO_AS_CRD_POS, &helio, nullptr, e);
      if (!e) QoAsBaseFrameToCbArray(body, helio, nullptr, times, count, QO_AS_CRD_POS, &binert, nullptr, e);
      if (!e) QoAsCbInertialToFixedArray(body, binert, nullptr, times, count, QO_AS_CRD_POS, &bfixed, nullptr, e);
      if (!e) own.assign(bfixed, bfixed + 3 * static_cast<size_t>(count));
      QoErr f;
      QoMMemFree(helio, f);
      QoMMemFree(binert, f);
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
    if (!lit) lit = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, se);
    if (!sunlight) {
      sunlight = lit;
    } else {
      QoTList* both = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, se);
      QoUtIntervalListIntersect(sunlight, lit, both, se);
      QoUtListDelete(sunlight, se);
      QoUtListDelete(lit, se);
      sunlight = both;
    }
    QoUtListIterate(recs, se);
    while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(recs, se))) {
      if (r->state == QO_AS_SUNLIGHT) QoMMemFree(r, se);
      else QoUtListAddEntry(r, result, se);
    }
    QoUtListDelete(recs, se);
  }
  QoErr f;
  QoMMemFree(inertial, f);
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

double QoAsSolarIntensity(const double* pos, QoTAsCentBody* cb, double time, QoErr& err) {
  err = 0;
  if (!pos || !cb) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), 0.0;
  QoErr e = 0;
  const double rs = SunRadius(nullptr);
  double s[3];
  SunFixed(cb, time, s, err);
  if (err) return 0.0;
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
  double rb = QoAsCbRadiusCentric(cb, sph[0], sph[1], e);
  double ab = QoUtSafeAsin(rb / db, e);
  double sigma = QoUtSafeAcos(QoUtVecDot(toSun, toBody, e) / (ds * db), e);
  const double pi = 3.141592653589793;
  double As = pi * as * as, Ab = pi * ab * ab, covered;
  if (sigma <= 0) {
    covered = Ab;
  } else {
    double x = (sigma * sigma + as * as - ab * ab) / (2 * sigma);
    double h = std::fabs(QoUtSafeSqrt(as * as - x * x, e));
    double ts = 2 * QoUtSafeAsin(h / as, e), tb = 2 * QoUtSafeAsin(h / ab, e);
    double segS = as * as / 2 * (ts - std::sin(ts));
    if (x < 0) segS = As - segS;
    double segB = ab * ab / 2 * (tb - std::sin(tb));
    if (sigma <= x) segB = Ab - segB;
    covered = segS + segB;
  }
  return 100.0 - 100.0 * covered / As;
}
