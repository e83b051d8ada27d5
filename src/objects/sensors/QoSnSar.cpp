/*
 * Turns two ground elevation limits, two exclusion cones and an altitude into a sensor pattern: a
 * ring of nadir angles with a cut ahead and one behind. QoSnSARGeometry derives the ring's edges
 * and the clock ranges of the cuts; the margin test, the outline and the interpolation read those
 * results, so it must run again after an input changes, as it does at the end of loading. The
 * outer curve is added to the outline list before the inner circle, an order the interpolation
 * relies on. Angles are radians here and degrees in the saved block.
 */
#include "objects/sensors/QoSnSar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "math/QoUtVector.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSnSAR";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;
// The body a sensor without a central body is taken over.
constexpr double kEarthRadius = 6378137.0;

// acos that stays defined for ratios a damaged file can push past 1.
double Acos(double x) {
  QoErr e = 0;
  return QoUtSafeAcos(x, e);
}

// The altitude at the start of the parent's first available interval, when the parent
// answers a position then.
bool StartAltitude(const char* path, QoTSensor* sn, double& altitude) {
  if (!path || !sn || !sn->cb) return false;
  QoErr e = 0;
  double t = 0.0;
  auto* times = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "AvailableTimes", 0, e));
  if (!e && times) {
    if (times->count > 0 && times->entries[0])
      t = static_cast<const QoTUtInterval*>(times->entries[0])->start;
    QoErr d = 0;
    QoUtListDelete(times, d);
  }
  e = 0;
  const auto* pos = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
  if (e || !pos) return false;
  double lla[3] = {0, 0, 0};
  QoAsCb1PtCartToLLA(sn->cb, pos, nullptr, lla, nullptr, e);
  if (e || !std::isfinite(lla[2])) return false;
  altitude = lla[2];
  return true;
}

// A failed lookup leaves the 770 km altitude or the Earth radius in place. The radius must be set
// before the geometry, which divides by it.
void SarNew(const char* path, QoTSensor* sn, void** data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnSar>(err);
  *data = d;
  if (!d) return;
  d->minElev = 12.0 * kDeg;
  d->maxElev = 70.0 * kDeg;
  d->fwdExcl = 30.0 * kDeg;
  d->aftExcl = 30.0 * kDeg;
  d->altitude = 770000.0;
  QoErr e = 0;
  d->radius = sn && sn->cb ? QoAsCbGetRefDistance(sn->cb, e) : kEarthRadius;
  if (e || !(d->radius > 0.0)) d->radius = kEarthRadius;
  StartAltitude(path, sn, d->altitude);
  QoSnSARGeometry(d, err);
}

// Returns 0 for a match and 1 otherwise; two null records match. Only the five saved inputs count,
// to within 1e-8 radians or metres.
int32_t SarCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnSar*>(a);
  auto* y = static_cast<const QoTSnSar*>(b);
  return std::fabs(x->minElev - y->minElev) > 1e-8 || std::fabs(x->maxElev - y->maxElev) > 1e-8 ||
         std::fabs(x->fwdExcl - y->fwdExcl) > 1e-8 || std::fabs(x->aftExcl - y->aftExcl) > 1e-8 ||
         std::fabs(x->altitude - y->altitude) > 1e-8;
}

double SarHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnSar*>(data)->outer : 0.0;
}

void SarSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnSar* d = QoSnCtxPatternData<QoTSnSar>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "        MinElevAngle           %16.12le\n", d->minElev / kDeg);
  std::fprintf(f, "        MaxElevAngle           %16.12le\n", d->maxElev / kDeg);
  std::fprintf(f, "        FwdExclAngle           %16.12le\n", d->fwdExcl / kDeg);
  std::fprintf(f, "        AftExclAngle           %16.12le\n", d->aftExcl / kDeg);
  std::fprintf(f, "        Altitude               %16.12le\n", d->altitude);
}

void SarLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnSar* d = QoSnCtxPatternData<QoTSnSar>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w, u;
  // Keywords may come in any order, and a missing one leaves the record's value as it was, so the
  // geometry waits until the whole block is read.
  while (QoSnBlockWord(f, "SAR", w, u)) {
    if (QoSnStarts(u, "MINELEVANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->minElev);
    else if (QoSnStarts(u, "MAXELEVANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->maxElev);
    else if (QoSnStarts(u, "FWDEXCLANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->fwdExcl);
    else if (QoSnStarts(u, "AFTEXCLANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->aftExcl);
    else if (QoSnStarts(u, "ALTITUDE")) {
      double v;
      // an altitude at or below the body's centre has no band
      if (std::fscanf(f, "%lf", &v) == 1 && std::isfinite(v) && v > -d->radius) d->altitude = v;
    }
  }
  QoSnSARGeometry(d, err);
}

// Number of steps of a run over a clock span: one per 4 degrees, at least 4; 0 for a span
// that gives no step at all (the run is left out).
int32_t RunSteps(double span) {
  // A 25 degree span gives floor(6.25) = 6 steps, a 9 degree span gives 2, raised to 4, and a 3
  // degree span gives 0. The cap keeps the cast within int32_t.
  const double steps = std::floor(span / kDeg / 4.0);
  if (!std::isfinite(steps) || steps <= 0.0) return 0;
  return std::max(4, static_cast<int32_t>(std::min(steps, 100000.0)));
}

// A point of an exclusion edge: the cone of half angle x about +x (forward) or -x (aft) at
// edge parameter t. Its first value is the exclusion angle, as the interpolation expects.
void EdgePoint(double x, double t, bool aft, QoTSnOutlinePt* p) {
  const double cc = std::cos(t) * std::sin(x);
  const double cone = Acos(cc);
  const double sc = std::sin(cone);
  double sk, ck;
  if (sc > 0.0) {
    sk = std::sin(t) * std::sin(x) / sc;
    ck = std::cos(x) / sc;
  } else {
    // on the boresight the clock is free; keep the run's side
    sk = 0.0;
    ck = 1.0;
  }
  // The aft cone is the forward one after half a turn about z, which flips x and y. Its clocks
  // then move to 0 to 2 pi so that the run around pi has no jump: -179 degrees becomes 181.
  if (aft) sk = -sk, ck = -ck;
  double k = std::atan2(sk, ck);
  if (aft && k < 0.0) k += kTwoPi;
  p->cone = x;
  p->clock = k;
  p->sinCone = sc;
  p->cosCone = std::cos(cone);
  p->sinClock = sk;
  p->cosClock = ck;
}

// A failed outline is freed under a separate error code, so err keeps the first cause.
void AddCircle(QoTList* outlines, double cone, QoErr& err) {
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  QoAsProjPatConicOutline(0.0, cone, 0.0, kTwoPi, o, err);
  if (err) {
    QoErr e;
    QoSnOutlineFree(o, e);
    return;
  }
  QoUtListAddEntry(o, outlines, err);
}

const QoTSnOutline* OutlineAt(QoTList* outlines, int32_t index) {
  if (!outlines || index < 0 || index >= outlines->count) return nullptr;
  return static_cast<const QoTSnOutline*>(outlines->entries[index]);
}

void PlainInterp(const QoTSnOutline* o, int32_t i, int32_t j, double f, double* out) {
  const QoTSnOutlinePt& a = o->points[i];
  const double clock = a.clock + (o->points[j].clock - a.clock) * f;
  out[0] = a.sinCone * std::cos(clock);
  out[1] = a.sinCone * std::sin(clock);
  out[2] = a.cosCone;
}

}  // namespace

void QoSnSARGeometry(QoTSnSar* d, QoErr& err) {
  err = 0;
  if (!d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  double q = d->altitude / d->radius + 1.0;
  // a sensor at the body's centre sees every elevation at the nadir
  if (!(q > 1e-12)) q = 1e-12;
  // This reduces to sin(nadir angle) = cos(elevation) / q, with q the sensor's distance from the
  // body's centre in radii. The default altitude over the Earth radius gives q = 1.1207, so 12
  // degrees of elevation becomes outer = 60.8 degrees and 70 becomes inner = 17.8.
  d->outer = (kPi / 2.0 - d->minElev) - (Acos(std::cos(d->minElev) / q) - d->minElev);
  d->inner = (kPi / 2.0 - d->maxElev) - (Acos(std::cos(d->maxElev) / q) - d->maxElev);
  const double so = std::sin(d->outer), co = std::cos(d->outer);

  // The exclusion cone comes no closer to the nadir than 90 degrees minus its half angle. If that
  // is outer or more, r is at least 1, nothing is cut and the range collapses to one value, which
  // the strict tests in QoSnSarFov cannot match. With 30 degrees and outer = 60.8, r = 0.992 and
  // the cut spans clocks of -7.1 to 7.1 degrees and edge parameters of -12.5 to 12.5.
  double r = std::cos(d->fwdExcl) / so;
  if (r >= 1.0 || !std::isfinite(r)) {
    d->fwdClock[0] = d->fwdClock[1] = 0.0;
    d->fwdEdge[0] = d->fwdEdge[1] = 0.0;
  } else {
    const double f = Acos(r);
    const double g = Acos(co / std::sin(d->fwdExcl));
    d->fwdClock[0] = -f, d->fwdClock[1] = f;
    d->fwdEdge[0] = -g, d->fwdEdge[1] = g;
  }
  // Equal exclusions give the same cut moved by pi. With no cut this yields exactly kPi, the value
  // QoSnSarOutline compares with.
  if (d->aftExcl == d->fwdExcl) {
    d->aftClock[0] = d->fwdClock[0] + kPi;
    d->aftClock[1] = d->fwdClock[1] + kPi;
    d->aftEdge[0] = d->fwdEdge[0], d->aftEdge[1] = d->fwdEdge[1];
    return;
  }
  r = std::cos(d->aftExcl) / so;
  if (r < 1.0 && std::isfinite(r)) {
    const double a = Acos(r);
    const double h = Acos(co / std::sin(d->aftExcl));
    d->aftClock[0] = kPi - a, d->aftClock[1] = kPi + a;
    d->aftEdge[0] = -h, d->aftEdge[1] = h;
  } else {
    d->aftClock[0] = d->aftClock[1] = kPi;
    d->aftEdge[0] = d->aftEdge[1] = 0.0;
  }
}

// Signed angular margin of the unit vector v, negative outside the pattern. Up to inner it is
// measured to the inner edge, beyond that to the outer curve, even where the inner edge is nearer.
// With the default angles, 50 degrees off nadir leaves 60.8 - 50 = 10.8 degrees at the side but 60
// - 50 = 10 straight ahead, where the exclusion edge lies at 90 - 30 = 60.
double QoSnSarFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTSnSar*>(data);
  const double a = Acos(v[2]);
  if (!(a - d->inner > 0.0)) return a - d->inner;
  double k = std::atan2(v[1], v[0]);
  if (k > d->fwdClock[0] && k < d->fwdClock[1])
    return Acos(std::sin(d->fwdExcl) * std::cos(std::atan2(v[1], v[2]))) - a;
  // The aft range is centred on pi, so the clock must leave atan2's range of -pi to pi for 0 to 2
  // pi; the forward range, centred on 0, is tested before that.
  k = std::fmod(k, kTwoPi);
  if (k < 0.0) k += kTwoPi;
  if (k > d->aftClock[0] && k < d->aftClock[1])
    return Acos(std::sin(d->aftExcl) * std::cos(std::atan2(v[1], v[2]))) - a;
  return d->outer - a;
}

void QoSnSarOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnSar*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Exact comparison works because QoSnSARGeometry assigns these very values when a side has no
  // cut.
  if (d->fwdClock[0] == 0.0 && d->aftClock[0] == kPi) {
    AddCircle(outlines, d->outer, err);
    if (err) return;
  } else {
    const double s1 = d->aftClock[0] - d->fwdClock[1];
    const double s2 = d->fwdEdge[1] - d->fwdEdge[0];
    const double s3 = d->aftEdge[1] - d->aftEdge[0];
    // the cone runs always have their ends, whatever their span
    const int32_t n1 = std::max(4, RunSteps(s1));
    const int32_t n2 = RunSteps(s2), n3 = RunSteps(s3);
    // The corners belong to the cone runs, so an edge run of n steps adds only n - 1 points. The
    // count must match what the four loops below write. The default angles give 41 steps for 165.7
    // degrees and 6 for 25, so 2 * 42 + 5 + 5 = 94 points.
    const int32_t n = 2 * (n1 + 1) + (n2 > 0 ? n2 - 1 : 0) + (n3 > 0 ? n3 - 1 : 0);
    QoTSnOutline* o = QoSnOutlineNew(err);
    if (!o) return;
    o->points = static_cast<QoTSnOutlinePt*>(
        QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTSnOutlinePt), err));
    if (!o->points) {
      QoErr e;
      QoSnOutlineFree(o, e);
      return;
    }
    o->count = n;
    QoTSnOutlinePt* p = o->points;
    int32_t m = 0;
    // The loops go once around the band: the +y side from front to back, the aft edge, the -y side
    // from back to front, the forward edge.
    for (int32_t k = 0; k <= n1; ++k)
      QoAsProjPatSetPoint(d->outer, d->fwdClock[1] + k * s1 / n1, &p[m++]);
    for (int32_t k = 1; k < n3; ++k)
      EdgePoint(d->aftExcl, d->aftEdge[0] + k * s3 / n3, true, &p[m++]);
    for (int32_t k = 0; k <= n1; ++k)
      QoAsProjPatSetPoint(d->outer, d->aftClock[1] + k * s1 / n1, &p[m++]);
    for (int32_t k = 1; k < n2; ++k)
      EdgePoint(d->fwdExcl, d->fwdEdge[0] + k * s2 / n2, false, &p[m++]);
    QoUtListAddEntry(o, outlines, err);
    if (err) return;
  }
  if (d->inner > 0.0) AddCircle(outlines, d->inner, err);
}

void QoSnSarInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                   QoErr& err) {
  err = 0;
  const QoTSnOutline* o = OutlineAt(outlines, index);
  if (!o || i < 0 || j < 0 || i >= o->count || j >= o->count) {
    err = -1;
    return;
  }
  const QoTSnOutlinePt& a = o->points[i];
  const QoTSnOutlinePt& b = o->points[j];
  // Two points at the same true nadir angle are joined along a circle about the boresight; the
  // others are joined along an exclusion edge.
  if (index > 0 || a.cosCone == b.cosCone) {
    PlainInterp(o, i, j, f, out);
    return;
  }
  double diff = b.clock - a.clock;
  // Takes the short way round: from 352.9 to -4.8 degrees the difference of -357.7 becomes 2.3.
  if (diff > kPi)
    diff -= kTwoPi;
  else if (diff < -kPi)
    diff += kTwoPi;
  const double t = a.clock + diff * f;
  // Between a cone run and an edge run the edge's angle holds: point j's when j starts an edge.
  double e = a.cone;
  if (a.cone != b.cone && j + 1 < o->count && o->points[j + 1].cone == b.cone &&
      o->points[j + 1].cosCone != b.cosCone)
    e = b.cone;
  const double se = std::sin(e), ce = std::cos(e);
  // On the edge cone x is cos(e), so at clock t y is tan(t) * cos(e), and w is y as a share of
  // sin(e). z then completes the unit vector.
  double w = std::tan(t) * ce / se;
  // rounding at the corners puts w just past 1, and the square root would give no direction
  w = std::isnan(w) ? 0.0 : std::clamp(w, -1.0, 1.0);
  out[0] = ce;
  out[1] = w * se;
  out[2] = std::sqrt(1.0 - w * w) * se;
  // The formulas describe the forward cone; a point i on the back half means the aft cone, with x
  // and y flipped.
  if (a.cosClock <= 0.0) out[0] = -out[0], out[1] = -out[1];
}

void QoSnRegisterSAR(QoErr& err) {
  QoSnAddPatternType("SAR", 1, QoSnSarOutline, QoSnSarFov, SarHalf, QoSnSarInterp, SarSave, SarLoad,
                     QoSnPlainFree, SarNew, QoSnPlainCopy<QoTSnSar>, SarCompare, "SAR", err);
}
