/*
 * Cuts a sampled body-fixed trajectory into successive passes and locates the notable events
 * inside each one. QoAsPassCompute drives the work: a builder copies the start event, finds the
 * next latitude or right-ascension break as the end, then searches between the two for nodes,
 * latitude extremes and apsides. Each search looks for a sign change of some scalar between
 * samples, and Refine turns that bracket into a time and a full event. The end of one pass becomes
 * the start of the next, so passes must be built in order. The remaining functions shift, compare,
 * free and display the resulting list, whose intervals carry their pass in the extra field.
 */
#include "astro/geometry/QoAsPass.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoMMem.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kPi = 3.141592653589793238462643;
// Radians. Below this inclination passes are broken by right ascension, and latitude extremes and
// nodes are marked not applicable.
constexpr double kEquatorialIncl = 0.0001;
// Below this eccentricity the apsides are marked not applicable, because the radial rate stays
// near zero all round the orbit and its sign changes no longer single out a point.
constexpr double kCircularEcc = 1e-8;

// The caller's ephemeris, with the interpolation hint kept between lookups.
struct Ephem {
  QoTAsCentBody* cb;
  const double* pos;
  const double* vel;
  const double* times;
  int32_t count;
  int32_t order;
  // Handed to each interpolation and replaced by what it returns, so lookups that move forward in
  // time resume near the last one. Refine sets it to the crossing's sample before its own lookup.
  int32_t hint = 0;

  void StateAt(double t, double* p, double* v) {
    QoErr e = 0;
    hint = QoAsPosVelInterp(t, times, pos, vel, count, hint, order, p, v, e);
  }
  int32_t IndexOf(double t) const {
    int32_t oor = 0;
    QoErr e = 0;
    return QoUtTableSearch(t, times, count, &oor, e);
  }
};

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Angle above the xy plane in radians, from the direction of p alone with no ellipsoid. Within
// 1e-12 of the z axis the sign of z decides, and a zero vector gives +pi/2.
double GeocentricLat(const double* p) {
  const double rho = std::hypot(p[0], p[1]);
  if (rho <= 1e-12) return p[2] >= 0 ? kPi / 2 : -kPi / 2;
  return std::atan2(p[2], rho);
}

// True when the step from a to b reaches or leaves zero going upward: (-2, 3), (-2, 0) and (0, 3)
// count, (0, 0) does not. Samples -2, 0, 3 therefore match twice in a row, and a search that stops
// at the first match takes the earlier pair. Falling is the mirror image.
bool Rising(double a, double b) {
  return a <= 0 && (a * b < 0 || (a == 0 && b > 0) || (a < 0 && b == 0));
}
bool Falling(double a, double b) {
  return a >= 0 && (a * b < 0 || (a == 0 && b < 0) || (a > 0 && b == 0));
}
bool Crosses(bool rising, double a, double b) { return rising ? Rising(a, b) : Falling(a, b); }

void Inertial(QoTAsCentBody* cb, double t, const double* pf, const double* vf, double* pi,
              double* vi) {
  QoErr e = 0;
  QoAsCbFixedToInertial1Pt(cb, pf, vf, t, pi, vi, e);
}

QoTAsPassEvent* NewEvent(QoErr& err) { return QoMMemNew<QoTAsPassEvent>(err); }

// The status is forced to found because the source may carry none: QoAsPassFillEvent does not set
// it, and the first start event in QoAsPassCompute is filled by that function alone.
void CopyEvent(const QoTAsPassEvent* from, QoTAsPassEvent* to) {
  std::memcpy(to, from, sizeof(QoTAsPassEvent));
  to->status = QO_AS_PASS_FOUND;
}

bool Elements(QoTAsCentBody* cb, const double* pi, const double* vi, QoTAsClassical* el,
              QoErr& err) {
  QoErr e = 0;
  const double gm = QoAsCbGetGm(cb, e);
  QoAsCartToClassical(pi, vi, gm, el, err);
  return !err;
}

// Crossing time of a function over samples c-2 .. c+2 (clamped), by inverse interpolation of
// the window's times over its values. fallbackRising: 0 none, 1 rising, 2 falling. Fills the
// event at that time.
template <class G>
void Refine(Ephem& E, int32_t c, G&& value, int32_t fallback, bool zeroFirst, double target,
            QoTAsPassEvent* event, QoErr& err) {
  // Five points at most, matching the arrays below. An ephemeris of three samples lowers the order
  // to 2, so the window never asks for more samples than exist.
  int32_t order = 4;
  if (order > E.count - 1) order = E.count - 1;
  QoErr e = 0;
  int32_t w = QoUtInterpWindowStart(E.times, c, E.count, 1, &order, nullptr, e);
  double vals[5], ts[5];
  for (int32_t j = 0; j <= order; ++j) {
    // Samples are stored as value minus target, so the crossing being sought is the zero of vals.
    ts[j] = E.times[w + j];
    vals[j] = value(w + j) - target;
    // The caller has decided that the trajectory starts on the crossing although the first value
    // lies slightly past it. Only the sample at index 0 of the ephemeris is replaced, and only
    // when the window reaches back to it.
    if (zeroFirst && w + j == 0) vals[j] = 0.0;
  }
  int32_t first = 0, ord = order;
  // Values serve as abscissas below, so two nearly equal neighbours would put a tiny difference in
  // a denominator. The window then shrinks to one bracketing pair.
  QoAsPassNarrowWindow(0.0, vals, &first, &ord);
  double tc = ts[first];
  if (ord >= 1) {
    e = 0;
    // Times are interpolated as a function of value and read at value zero. With the pair -2 at 10
    // s and 1 at 40 s the result is 30 s. If the interpolation fails or is not finite, the first
    // time of the narrowed window stands.
    QoUtInterpLagrange(0.0, vals + first, ts + first, ord, 1, 1, &tc, e);
    if (e || !std::isfinite(tc)) tc = ts[first];
  }
  // A higher-order fit of time over value can swing outside the window when the values are not
  // monotonic. The first pair with the wanted sense is then solved linearly: -1 at 60 s and 3 at
  // 120 s give 75 s. If no pair qualifies, the window's first time is used.
  if (fallback && (tc < ts[0] || tc > ts[order])) {
    bool rising = fallback == 1;
    tc = ts[0];
    for (int32_t j = 0; j < order; ++j) {
      const double a = vals[j], b = vals[j + 1];
      if (rising ? (a <= 0 && 0 <= b) : (a >= 0 && 0 >= b)) {
        // Under the test above a equals b only when both are zero, so taking the left time there
        // avoids dividing by zero.
        tc = a == b ? ts[j] : ts[j] + (ts[j + 1] - ts[j]) * (0 - a) / (b - a);
        break;
      }
    }
  }
  double p[3], v[3];
  E.hint = c;
  E.StateAt(tc, p, v);
  QoAsPassFillEvent(E.cb, tc, p, v, event, err);
}

// One search over [rangeStart, rangeEnd]: the value of a state, its crossing sense, the start
// adjustment, and, for the apsides, which crossing wins.
enum class Pick { First, LargestRadius, SmallestRadius };

// Scans the samples after rangeStart up to rangeEnd for a crossing in the given sense, then tries
// the partial step from the last sample to rangeEnd. On success event is filled and *found is 1.
// Without a crossing *found stays 0 and event is untouched, which is not an error.
template <class V, class A>
void RangeSearch(Ephem& E, double rangeStart, double rangeEnd, bool rising, V&& valueOf, A&& adjust,
                 Pick pick, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  *found = 0;
  const int32_t k = E.IndexOf(rangeStart);
  if (k >= E.count - 1) return;
  double p[3], v[3];
  E.StateAt(rangeStart, p, v);
  // Adjust applies to the starting value alone. It snaps a value just past the crossing back to
  // zero, so that an event sitting on rangeStart still counts despite rounding.
  double prev = adjust(valueOf(rangeStart, p, v), p, v);
  auto sample = [&](int32_t i) { return valueOf(E.times[i], E.pos + 3 * i, E.vel + 3 * i); };
  int32_t best = -1;
  // Starting from the losing infinity lets the first crossing win whatever its radius. Ties go to
  // the later crossing because the comparisons include equality.
  double bestRadius = pick == Pick::LargestRadius ? -std::numeric_limits<double>::infinity()
                                                  : std::numeric_limits<double>::infinity();
  int32_t last = k;
  for (int32_t i = k + 1; i < E.count && E.times[i] <= rangeEnd; ++i) {
    const double cur = sample(i);
    if (Crosses(rising, prev, cur)) {
      if (pick == Pick::First) {
        // The index kept is the sample before the crossing, which is where Refine places its
        // window.
        best = i - 1;
        break;
      }
      const double r = Norm(E.pos + 3 * i);
      if ((pick == Pick::LargestRadius && r >= bestRadius) ||
          (pick == Pick::SmallestRadius && r <= bestRadius)) {
        bestRadius = r;
        best = i - 1;
      }
    }
    prev = cur;
    last = i;
  }
  // The end state is interpolated only when rangeEnd lies within the samples' span, and only when
  // the scan found nothing, so this step never competes with a crossing already chosen.
  if (best < 0 && rangeEnd >= E.times[0] && rangeEnd <= E.times[E.count - 1]) {
    double pe[3], ve[3];
    E.StateAt(rangeEnd, pe, ve);
    if (Crosses(rising, prev, valueOf(rangeEnd, pe, ve))) {
      best = E.IndexOf(rangeEnd);
      if (best >= E.count - 1) best = E.count - 2;
      if (best < last) best = last;
    }
  }
  if (best < 0) return;
  // Raising best to last can give the final sample, for instance when rangeEnd is the last sample
  // time. A crossing needs a sample on both sides, hence the second clamp.
  if (best > E.count - 2) best = E.count - 2;
  Refine(E, best, sample, 0, false, 0.0, event, err);
  if (!err) *found = 1;
}

// Frees the eight events and then the record that points to them, an order that matters because
// the pointers are read from the record. p must not be null.
void FreePass(QoTAsPass* p) {
  QoErr e;
  for (QoTAsPassEvent* ev :
       {p->start, p->end, p->ascNode, p->descNode, p->maxLat, p->minLat, p->apoapsis, p->periapsis})
    QoMMemFree(ev, e);
  QoMMemFree(p, e);
}

// Takes the pointer by reference and clears it, so a later FreePass on the same record does not
// free the event a second time.
void FreeEvent(QoTAsPassEvent*& ev) {
  QoErr e;
  QoMMemFree(ev, e);
  ev = nullptr;
}

// Allocates the events a pass record still lacks.
bool AllocEvents(QoTAsPass* pass, QoErr& err) {
  // Slots already filled are kept, so a record can be supplied with its events in place. On
  // failure the events made so far stay attached to the pass, and whoever owns the pass releases
  // them.
  for (QoTAsPassEvent** slot : {&pass->start, &pass->end, &pass->ascNode, &pass->descNode,
                                &pass->maxLat, &pass->minLat, &pass->apoapsis, &pass->periapsis}) {
    if (!*slot) *slot = NewEvent(err);
    if (err) return false;
  }
  return true;
}

// Latitude extremes and nodes of a pass, and its apsides.
void PassEvents(Ephem& E, QoTAsPass* pass, bool copyAscNode, bool copyDescNode, bool extremes,
                QoErr& err) {
  // Start and end times bound every search below, so both events must be filled before this is
  // called.
  const double s = pass->start->time, t = pass->end->time;
  int32_t found = 0;
  // Runs one finder over the pass. Once err is set the remaining calls do nothing, and a search
  // that finds nothing marks its event as not in the pass instead of failing.
  auto find = [&](auto fn, QoTAsPassEvent* ev) {
    if (err) return;
    fn(E.cb, E.pos, E.vel, E.times, E.count, E.order, s, t, ev, &found, err);
    if (!err && !found) ev->status = QO_AS_PASS_NOT_IN_PASS;
  };
  if (extremes) {
    find(QoAsPassFindMaxLat, pass->maxLat);
    find(QoAsPassFindMinLat, pass->minLat);
    for (int asc = 1; asc >= 0 && !err; --asc) {
      QoTAsPassEvent* ev = asc ? pass->ascNode : pass->descNode;
      // When the pass begins on this very node, the start event is copied instead of searching for
      // it again at the edge of the range.
      if (asc ? copyAscNode : copyDescNode) {
        CopyEvent(pass->start, ev);
        continue;
      }
      QoAsPassFindNode(E.cb, E.pos, E.vel, E.times, E.count, E.order, s, t, asc, ev, &found, err);
      if (!err && !found) ev->status = QO_AS_PASS_NOT_IN_PASS;
    }
  } else {
    for (QoTAsPassEvent* ev : {pass->maxLat, pass->minLat, pass->ascNode, pass->descNode})
      ev->status = QO_AS_PASS_NOT_APPLICABLE;
  }
  if (err) return;
  // circular or not: from the sample at or before the pass start
  const int32_t k = E.IndexOf(s);
  double pi[3], vi[3];
  Inertial(E.cb, E.times[k], E.pos + 3 * k, E.vel + 3 * k, pi, vi);
  QoTAsClassical el{};
  QoErr ee = 0;
  Elements(E.cb, pi, vi, &el, ee);
  // If the elements could not be computed, the orbit is treated like a circular one and the
  // apsides are marked not applicable. That failure stays local and does not reach err.
  if (!ee && el.e >= kCircularEcc) {
    find(QoAsPassFindPeriapsis, pass->periapsis);
    find(QoAsPassFindApoapsis, pass->apoapsis);
  } else {
    pass->periapsis->status = QO_AS_PASS_NOT_APPLICABLE;
    pass->apoapsis->status = QO_AS_PASS_NOT_APPLICABLE;
  }
}

// The first steps every pass builder shares: events allocated, the start copied.
bool StartPass(const QoTAsPassEvent* start, int32_t startAtCrossing, int32_t passNumber,
               const double* positions, const double* velocities, const double* times,
               QoTAsPass* pass, QoErr& err) {
  err = 0;
  if (!start || !positions || !velocities || !times) {
    err = QO_AS_ERR_NULL_ARG;
    return false;
  }
  if (!pass) {
    err = QO_AS_ERR_NULL_OUT;
    return false;
  }
  if (!AllocEvents(pass, err)) return false;
  // A copy, not a shared pointer: the source is usually the previous pass's end event, and each
  // pass frees its own events.
  CopyEvent(start, pass->start);
  pass->passNumber = passNumber;
  pass->startAtCrossing = startAtCrossing;
  return true;
}

}  // namespace

// Derives one event from a body-fixed state: longitude from the fixed position, right ascension
// from the inertial one, both in radians within -pi to pi. The status is left alone, so callers
// set it where it matters.
void QoAsPassFillEvent(QoTAsCentBody* cb, double time, const double* fixedPos,
                       const double* fixedVel, QoTAsPassEvent* event, QoErr& err) {
  err = 0;
  if (!event || !fixedPos || !fixedVel || !cb) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  event->time = time;
  std::memcpy(event->fixedPos, fixedPos, sizeof event->fixedPos);
  std::memcpy(event->fixedVel, fixedVel, sizeof event->fixedVel);
  event->longitude = std::atan2(fixedPos[1], fixedPos[0]);
  QoAsCbFixedToInertial1Pt(cb, fixedPos, fixedVel, time, event->inertialPos, event->inertialVel,
                           err);
  event->rightAscension = std::atan2(event->inertialPos[1], event->inertialPos[0]);
  event->radius = Norm(fixedPos);
}

// Leaves the window as it is unless some neighbouring values differ by less than 1e-10, in which
// case it shrinks to a single pair. For target 0 and values 5, 5, 2, -1, -3 the first value lies
// above, the first one at or below zero is index 3, and the result is first 2, order 1. If no
// value gets past the target, the last pair is kept.
void QoAsPassNarrowWindow(double target, const double* values, int32_t* first, int32_t* order) {
  if (!values || !first || !order || *order < 1) return;
  const int32_t f = *first, n = *order;
  bool flat = false;
  for (int32_t j = f; j < f + n; ++j)
    if (std::fabs(values[j + 1] - values[j]) < 1e-10) flat = true;
  if (!flat) return;
  // the pair ends at the first value past the target, seen from the first value's side
  const bool below = target <= values[f];
  int32_t end = f + n;
  for (int32_t j = f + 1; j <= f + n; ++j) {
    if (below ? values[j] <= target : values[j] >= target) {
      end = j;
      break;
    }
  }
  *first = end - 1;
  *order = 1;
}

// Finds the first sign change of inertial z in the range, upward for an ascending node and
// downward for a descending one.
void QoAsPassFindNode(QoTAsCentBody* cb, const double* positions, const double* velocities,
                      const double* times, int32_t count, int32_t order, double rangeStart,
                      double rangeEnd, int32_t ascending, QoTAsPassEvent* event, int32_t* found,
                      QoErr& err) {
  err = 0;
  if (!cb || !positions || !velocities || !times || !event || !found) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  Ephem E{cb, positions, velocities, times, count, order};
  auto z = [&](double t, const double* p, const double* v) {
    double pi[3], vi[3];
    Inertial(cb, t, p, v, pi, vi);
    return pi[2];
  };
  auto adjust = [&](double val, const double* p, const double* v) {
    (void)v;
    const double r = Norm(p);
    // z / r is the sine of the latitude. A start of z = 0.0005 at r = 7000000 gives about 7e-11,
    // under the limit, so it counts as lying on the node. Values on the near side need no help,
    // since the crossing still lies ahead of them.
    if (ascending ? (val > 0 && val / r < 1e-10) : (val < 0 && -val / r < 1e-10)) return 0.0;
    return val;
  };
  RangeSearch(E, rangeStart, rangeEnd, ascending != 0, z, adjust, Pick::First, event, found, err);
}

namespace {
// A latitude extreme is where inertial z velocity passes through zero: falling at the northernmost
// point, rising at the southernmost. That is why the rising argument below is the negation of
// north.
void LatExtreme(QoTAsCentBody* cb, const double* positions, const double* velocities,
                const double* times, int32_t count, int32_t order, double rangeStart,
                double rangeEnd, bool north, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  err = 0;
  if (!cb || !positions || !velocities || !times || !event || !found) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  Ephem E{cb, positions, velocities, times, count, order};
  // The extremes of the inertial latitude, as the nodes are inertial: the body-fixed z axis
  // (the pole of date) lies far enough off the inertial one to move them by seconds.
  auto vz = [&](double t, const double* p, const double* v) {
    double pi[3], vi[3];
    Inertial(cb, t, p, v, pi, vi);
    return vi[2];
  };
  auto adjust = [&](double val, const double*, const double* v) {
    const double s = Norm(v);
    if (north ? (val < 0 && -val / s < 1e-10) : (val > 0 && val / s < 1e-10)) return 0.0;
    return val;
  };
  RangeSearch(E, rangeStart, rangeEnd, !north, vz, adjust, Pick::First, event, found, err);
}

// Watches the sign of position dot velocity, which rises through zero at periapsis and falls
// through zero at apoapsis. The body's rotation adds only velocity perpendicular to the position,
// so the body-fixed state serves without conversion. If the range holds several crossings, the
// largest or smallest radius wins.
void Apsis(QoTAsCentBody* cb, const double* positions, const double* velocities,
           const double* times, int32_t count, int32_t order, double rangeStart, double rangeEnd,
           bool apo, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  err = 0;
  if (!cb || !positions || !velocities || !times || !event || !found) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  Ephem E{cb, positions, velocities, times, count, order};
  auto rv = [](double, const double* p, const double* v) {
    return p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
  };
  auto adjust = [](double val, const double* p, const double*) {
    // The quotient is the radial speed. Unlike the node and latitude searches, this snaps values
    // on either side of zero.
    return std::fabs(val) / Norm(p) < 1e-6 ? 0.0 : val;
  };
  RangeSearch(E, rangeStart, rangeEnd, !apo, rv, adjust,
              apo ? Pick::LargestRadius : Pick::SmallestRadius, event, found, err);
}
}  // namespace

void QoAsPassFindMaxLat(QoTAsCentBody* cb, const double* positions, const double* velocities,
                        const double* times, int32_t count, int32_t order, double rangeStart,
                        double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  LatExtreme(cb, positions, velocities, times, count, order, rangeStart, rangeEnd, true, event,
             found, err);
}
void QoAsPassFindMinLat(QoTAsCentBody* cb, const double* positions, const double* velocities,
                        const double* times, int32_t count, int32_t order, double rangeStart,
                        double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  LatExtreme(cb, positions, velocities, times, count, order, rangeStart, rangeEnd, false, event,
             found, err);
}
void QoAsPassFindApoapsis(QoTAsCentBody* cb, const double* positions, const double* velocities,
                          const double* times, int32_t count, int32_t order, double rangeStart,
                          double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  Apsis(cb, positions, velocities, times, count, order, rangeStart, rangeEnd, true, event, found,
        err);
}
void QoAsPassFindPeriapsis(QoTAsCentBody* cb, const double* positions, const double* velocities,
                           const double* times, int32_t count, int32_t order, double rangeStart,
                           double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  Apsis(cb, positions, velocities, times, count, order, rangeStart, rangeEnd, false, event, found,
        err);
}

namespace {

// The break-crossing search shared by the latitude and right-ascension breaks: the scan from
// the start time, the refinement, the last-sample answer and the 10 s retry.
template <class G>
void BreakSearch(Ephem& E, double startTime, int32_t startAtCrossing, bool rising, bool angle,
                 G&& g, bool latFallback, QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  double start = startTime;
  // Each retry moves the start on by 10 s. The bound ends the loop even if every attempt lands on
  // a crossing that has to be passed over.
  for (int guard = 0; guard < 1000; ++guard) {
    *found = 0;
    const int32_t k = E.IndexOf(start);
    bool firstSampleRule = false;
    int32_t c = -1;
    if (k < E.count - 1) {
      double p[3], v[3];
      E.StateAt(start, p, v);
      double prev = g(start, p, v);
      const bool farSide = rising ? prev > 0 : prev < 0;
      // Two opposite corrections for a start within 1e-6 of the break. If the pass did not start
      // on a crossing, a value just past it becomes zero so the crossing is counted. If it did, a
      // value just short of it is pushed to the far side: a rising start at -3e-8 becomes 1e-6,
      // otherwise the next sample would report the same break again.
      if (!startAtCrossing) {
        if (farSide && std::fabs(prev) < 1e-6) {
          prev = 0.0;
          firstSampleRule = true;
        }
      } else if (rising && prev > -1e-6 && prev < 0) {
        prev = 1e-6;
      } else if (!rising && prev > 0 && prev < 1e-6) {
        prev = -1e-6;
      }
      for (int32_t i = k + 1; i < E.count; ++i) {
        double cur = g(E.times[i], E.pos + 3 * i, E.vel + 3 * i);
        double a = prev;
        // Removes the jump at +-pi before testing. From 3.1 to -3.1 the earlier value becomes
        // about -3.18, both are negative, and no false crossing of zero is seen. Only the copy is
        // shifted; prev keeps the raw angle.
        if (angle && std::fabs(cur - a) > kPi) a += a > 0 ? -2 * kPi : 2 * kPi;
        if (Crosses(rising, a, cur)) {
          c = i - 1;
          break;
        }
        prev = cur;
      }
    }
    if (c >= 0) {
      auto sample = [&](int32_t i) { return g(E.times[i], E.pos + 3 * i, E.vel + 3 * i); };
      // The linear fallback and the zeroed first sample are used for latitude breaks only. The
      // second carries the start correction above into the refinement, which reads the raw samples
      // afresh.
      Refine(E, c, sample, latFallback ? (rising ? 1 : 2) : 0, latFallback && firstSampleRule, 0.0,
             event, err);
      if (err) return;
      *found = 1;
    } else {
      // With no further break the pass runs to the last sample, and *found stays 0 to tell the
      // builder that nothing follows.
      const int32_t last = E.count - 1;
      QoAsPassFillEvent(E.cb, E.times[last], E.pos + 3 * last, E.vel + 3 * last, event, err);
      if (err) return;
      if (E.times[last] < start) start = E.times[last] - 100.0;
    }
    // A hit within one second of the start is taken to be the crossing the pass began on, and
    // interpolation can also place a hit before the start. Both are skipped by searching again
    // from a later time.
    const bool retry =
        (startAtCrossing && *found && std::fabs(event->time - start) < 1.0) || event->time < start;
    if (!retry || !*found) return;
    start += 10.0;
  }
}

}  // namespace

// Finds the end of a pass broken at a latitude. If the orbit reaches that latitude, the crossing
// in the sense of breakSense is sought; if not, the northernmost or southernmost point stands in
// for it and breakSense plays no part. With no event left, event holds the last sample and *found
// is 0.
void QoAsPassFindLatCrossing(QoTAsCentBody* cb, const double* positions, const double* velocities,
                             const double* times, int32_t count, int32_t order, double startTime,
                             const QoTAsClassical* elements, int32_t startAtCrossing,
                             double latitude, int32_t fixedFrame, int32_t breakSense,
                             QoTAsPassEvent* event, int32_t* found, QoErr& err) {
  err = 0;
  if (!cb || !positions || !velocities || !times || !elements || !event || !found) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  *found = 0;
  Ephem E{cb, positions, velocities, times, count, order};
  double incl = elements->i;
  // The highest latitude reached is the inclination folded into 0 to 90 degrees: an orbit at 98
  // degrees reaches 82, so a break at 85 falls back to the extreme.
  if (incl > kPi / 2) incl = kPi - incl;
  // The fixed-frame function compares latitudes directly, while the inertial one compares z / r,
  // which is a sine. The target has to be in the same form.
  const double target = fixedFrame ? latitude : std::sin(latitude);
  if (std::fabs(latitude) >= incl) {
    // the break is the latitude extreme; one found at the start itself is passed over
    double start = startTime;
    for (int guard = 0; guard < 1000 && !err; ++guard) {
      *found = 0;
      if (target > 0)
        QoAsPassFindMaxLat(cb, positions, velocities, times, count, order, start, times[count - 1],
                           event, found, err);
      else if (target < 0)
        QoAsPassFindMinLat(cb, positions, velocities, times, count, order, start, times[count - 1],
                           event, found, err);
      if (err) return;
      if (!*found) break;
      // Same rule as in BreakSearch: an extreme on the starting break, or one placed before the
      // start, is passed over in steps of 10 s.
      const bool retry =
          (startAtCrossing && std::fabs(event->time - start) < 1.0) || event->time < start;
      if (!retry) return;
      start += 10.0;
    }
    if (!err && !*found) {
      const int32_t last = count - 1;
      QoAsPassFillEvent(cb, times[last], positions + 3 * last, velocities + 3 * last, event, err);
    }
    return;
  }
  auto g = [&](double t, const double* p, const double* v) {
    if (!fixedFrame) {
      double pi[3], vi[3];
      Inertial(cb, t, p, v, pi, vi);
      return pi[2] / Norm(pi) - target;
    }
    // At latitude zero the sign of z already tells the side of the equator, so the conversion to
    // latitude, longitude and altitude is skipped.
    if (latitude == 0.0) return p[2] / Norm(p);
    double lla[3];
    QoErr e = 0;
    QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, e);
    return lla[0] - target;
  };
  BreakSearch(E, startTime, startAtCrossing, breakSense != 0, false, g, true, event, found, err);
}

// Finds where inertial right ascension passes through zero, growing or shrinking as increasing
// says. The angle comes from atan2 and jumps at +-pi, hence the angle handling requested from
// BreakSearch.
void QoAsPassFindRaCrossing(QoTAsCentBody* cb, const double* positions, const double* velocities,
                            const double* times, int32_t count, int32_t order, double startTime,
                            int32_t startAtCrossing, int32_t increasing, QoTAsPassEvent* event,
                            int32_t* found, QoErr& err) {
  err = 0;
  if (!cb || !positions || !velocities || !times || !event || !found) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  Ephem E{cb, positions, velocities, times, count, order};
  auto ra = [&](double t, const double* p, const double* v) {
    double pi[3], vi[3];
    Inertial(cb, t, p, v, pi, vi);
    return std::atan2(pi[1], pi[0]);
  };
  BreakSearch(E, startTime, startAtCrossing, increasing != 0, true, ra, false, event, found, err);
}

// Order matters: the elements come from the start event, the end search needs them, and the inner
// events need both ends. The pass stays with the caller on failure, possibly partly filled.
void QoAsPassBuildLat(QoTAsCentBody* cb, const QoTAsPassEvent* start, int32_t startAtCrossing,
                      int32_t fixedFrame, double latitude, int32_t breakSense, int32_t passNumber,
                      const double* positions, const double* velocities, const double* times,
                      int32_t count, int32_t order, QoTAsPass* pass, QoErr& err) {
  if (!StartPass(start, startAtCrossing, passNumber, positions, velocities, times, pass, err))
    return;
  QoTAsClassical el{};
  if (!Elements(cb, start->inertialPos, start->inertialVel, &el, err)) return;
  int32_t found = 0;
  QoAsPassFindLatCrossing(cb, positions, velocities, times, count, order, start->time, &el,
                          startAtCrossing, latitude, fixedFrame, breakSense, pass->end, &found,
                          err);
  if (err) return FreeEvent(pass->end);
  // Set even when the end is merely the last sample; hasNext is what separates a real break from
  // the end of the data.
  pass->end->status = QO_AS_PASS_FOUND;
  pass->hasNext = found;
  pass->duration = pass->end->time - pass->start->time;
  Ephem E{cb, positions, velocities, times, count, order};
  // A break at the inertial equator is itself a node, so a pass starting on it already has that
  // node: ascending for a rising break, descending for a falling one.
  const bool copyNode = !fixedFrame && latitude == 0.0 && startAtCrossing;
  PassEvents(E, pass, copyNode && breakSense, copyNode && !breakSense, true, err);
}

void QoAsPassBuildEquatorial(QoTAsCentBody* cb, const QoTAsPassEvent* start,
                             int32_t startAtCrossing, int32_t passNumber, const double* positions,
                             const double* velocities, const double* times, int32_t count,
                             int32_t order, QoTAsPass* pass, QoErr& err) {
  if (!StartPass(start, startAtCrossing, passNumber, positions, velocities, times, pass, err))
    return;
  QoTAsClassical el{};
  if (!Elements(cb, start->inertialPos, start->inertialVel, &el, err)) return;
  int32_t found = 0;
  // Right ascension grows for inclinations up to 90 degrees and shrinks beyond, so the inclination
  // chooses the sense of the break.
  QoAsPassFindRaCrossing(cb, positions, velocities, times, count, order, start->time,
                         startAtCrossing, el.i <= kPi / 2, pass->end, &found, err);
  if (err) return FreeEvent(pass->end);
  pass->end->status = QO_AS_PASS_FOUND;
  pass->hasNext = found;
  pass->duration = pass->end->time - pass->start->time;
  Ephem E{cb, positions, velocities, times, count, order};
  // Passes can be broken by right ascension on an inclined orbit too, and there the latitude
  // extremes and nodes are still worth searching for.
  PassEvents(E, pass, false, false, el.i >= kEquatorialIncl, err);
}

// Builds passes from the first sample until the data runs out, numbering them from firstPass.
// *listOut is set once the list exists, so an error during a later pass leaves the caller holding
// the passes already added. Earlier errors leave *listOut unchanged.
void QoAsPassCompute(QoTAsCentBody* cb, const QoTAsPassBreak* defn, const double* positions,
                     const double* velocities, const double* times, int32_t count, int32_t order,
                     QoTList** listOut, QoErr& err) {
  err = 0;
  if (!cb || !defn || !positions || !velocities || !times || count < 1) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  if (!listOut) {
    err = QO_AS_ERR_NULL_OUT;
    return;
  }
  const int32_t fixedFrame = defn->coordSystem == 0 ? 1 : 0;
  QoTAsPassEvent first{};
  QoAsPassFillEvent(cb, times[0], positions, velocities, &first, err);
  if (err) return;
  QoTAsClassical el{};
  if (!Elements(cb, first.inertialPos, first.inertialVel, &el, err)) return;
  if (el.e < 0 || el.e >= 1) {
    err = QO_ORB_ERR_ECC;
    return;
  }
  QoTList* list = QoUtListCreate(QoAsPassFree, QoAsPassCompare, QO_LIST_APPEND, err);
  if (err) return;
  *listOut = list;
  const bool equatorial = defn->breakKind == 2 || el.i < kEquatorialIncl;
  int32_t startAtCrossing = 0;
  if (!equatorial) {
    const double lat = GeocentricLat(fixedFrame ? first.fixedPos : first.inertialPos);
    // Tells the first pass whether its start already lies on the break, within 1e-8 rad, so that
    // the search for its end does not return the start itself.
    startAtCrossing = std::fabs(lat - defn->latitude) <= 1e-8 ? 1 : 0;
  }
  int32_t number = defn->firstPass;
  const QoTAsPassEvent* start = &first;
  // a pass ends at a crossing later than its start, so there are at most as many as samples
  for (int32_t guard = 0; guard <= count; ++guard) {
    auto* pass = QoMMemNew<QoTAsPass>(err);
    if (err) return;
    if (equatorial)
      QoAsPassBuildEquatorial(cb, start, startAtCrossing, number, positions, velocities, times,
                              count, order, pass, err);
    else
      QoAsPassBuildLat(cb, start, startAtCrossing, fixedFrame, defn->latitude, defn->breakSense,
                       number, positions, velocities, times, count, order, pass, err);
    // No interval is made for a pass that failed. The pass is not in the list at that point, so it
    // must be freed here.
    auto* iv = err ? nullptr : QoMMemNew<QoTUtInterval>(err);
    if (!iv) {
      FreePass(pass);
      return;
    }
    iv->start = pass->start->time;
    iv->stop = pass->end->time;
    iv->kind = QO_INTERVAL_CLOSED;
    iv->extra = pass;
    QoUtListAddEntry(iv, list, err);
    // Stops at the end of the data, and also when a pass has no positive length, since the next
    // one would start at the same place.
    if (err || !pass->hasNext || pass->end->time <= pass->start->time) return;
    // Points into a pass now held by the list. The next builder copies it before use, so the two
    // passes stay independent.
    start = pass->end;
    startAtCrossing = 1;
    ++number;
  }
}

// Moves the interval bounds and every event time by offset, including events that were not found.
// Durations need no change, and positions and angles are not recomputed. A null list is accepted
// and does nothing.
void QoAsPassListShiftTimes(QoTList* passes, double offset, QoErr& err) {
  err = 0;
  if (!passes) return;
  QoErr e = 0;
  QoUtListIterate(passes, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(passes, e))) {
    iv->start += offset;
    iv->stop += offset;
    auto* p = static_cast<QoTAsPass*>(iv->extra);
    if (!p) continue;
    for (QoTAsPassEvent* ev : {p->start, p->end, p->ascNode, p->descNode, p->maxLat, p->minLat,
                               p->apoapsis, p->periapsis})
      if (ev) ev->time += offset;
  }
}

// Orders list entries by pass number. If either entry lacks a pass the result is 1 whichever way
// round they are given, so such entries have no consistent order.
int QoAsPassCompare(const void* a, const void* b) {
  auto* pa =
      a ? static_cast<const QoTAsPass*>(static_cast<const QoTUtInterval*>(a)->extra) : nullptr;
  auto* pb =
      b ? static_cast<const QoTAsPass*>(static_cast<const QoTUtInterval*>(b)->extra) : nullptr;
  if (!pa || !pb) return 1;
  return pa->passNumber - pb->passNumber;
}

// Release function for the pass list: the pass hanging from extra goes first, then the interval
// that points to it.
void QoAsPassFree(void* element, QoErr& err) {
  err = 0;
  auto* iv = static_cast<QoTUtInterval*>(element);
  if (!iv) return;
  QoErr e;
  if (auto* p = static_cast<QoTAsPass*>(iv->extra)) FreePass(p);
  QoMMemFree(iv, e);
}

// 0 circular, 1 elliptic, 2 parabolic, 3 hyperbolic. The comparisons are exact, so an eccentricity
// of 1e-15 is already elliptic.
int32_t QoAsConicType(double e, QoErr& err) {
  err = 0;
  if (e == 0.0) return 0;
  if (e < 1.0) return 1;
  if (e == 1.0) return 2;
  return 3;
}

// ---- display intervals

namespace {

void AddInterval(QoTList* out, double a, double b, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return;
  iv->start = a;
  iv->stop = b;
  iv->kind = QO_INTERVAL_CLOSED;
  QoUtListAddEntry(iv, out, err);
}

// The intervals of one pass for a node flag.
void PassPieces(const QoTAsPass* p, int32_t flag, QoTList* out, QoErr& err) {
  // Flag 0 gives the whole pass, 1 the ascending part and any other value the descending part.
  // Take a pass from 0 to 100 and ask for ascending: southernmost at 25 and northernmost at 75
  // give 25 to 75. With the two swapped, the pass starts and ends climbing and gives 0 to 25 and
  // 75 to 100.
  if (!p || !p->start || !p->end) return;
  const double S = p->start->time, E = p->end->time;
  const bool hasN = p->maxLat && p->maxLat->status == QO_AS_PASS_FOUND;
  const bool hasM = p->minLat && p->minLat->status == QO_AS_PASS_FOUND;
  const double N = hasN ? p->maxLat->time : 0, M = hasM ? p->minLat->time : 0;
  const double vz = p->end->inertialVel[2];
  if (flag == 0) return AddInterval(out, S, E, err);
  const bool asc = flag == 1;
  // ascending: from the southernmost to the northernmost point; descending mirrors it
  const bool hasLo = asc ? hasM : hasN, hasHi = asc ? hasN : hasM;
  const double lo = asc ? M : N, hi = asc ? N : M;
  if (hasLo && hasHi) {
    if (hi >= lo) return AddInterval(out, lo, hi, err);
    AddInterval(out, S, hi, err);
    if (!err) AddInterval(out, lo, E, err);
    return;
  }
  // With one extreme in the pass, the wanted part runs from the start to it or from it to the end.
  if (hasHi) return AddInterval(out, S, hi, err);
  if (hasLo) return AddInterval(out, lo, E, err);
  // Without an extreme the direction never turns, so the z velocity at the end speaks for the
  // whole pass, which is taken entirely or not at all.
  if (asc ? vz >= 0 : vz <= 0) AddInterval(out, S, E, err);
}

const QoTAsPass* PassOf(const QoTUtInterval* iv) {
  return iv ? static_cast<const QoTAsPass*>(iv->extra) : nullptr;
}

}  // namespace

// Scheme 0 covers all passes, 2 a range of pass numbers including both ends, and 1 a time period.
// Node flag 3 or an empty list adds nothing and is no error.
void QoAsPassDisplayIntervals(const QoTAsPassDisplay* settings, const QoTList* passes, QoTList* out,
                              QoErr& err) {
  err = 0;
  if (!settings || !passes) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    return;
  }
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(passes, e);
  if (settings->nodeFlag == 3 || n == 0) return;
  auto* firstIv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(1, passes, e));
  auto* lastIv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(n, passes, e));
  const int32_t scheme = settings->scheme;
  // Whole passes follow one another without gaps, so a single interval from the first start to the
  // last end replaces one interval per pass.
  if (scheme == 0 && settings->nodeFlag == 0) {
    const QoTAsPass* a = PassOf(firstIv);
    const QoTAsPass* b = PassOf(lastIv);
    if (a && b && a->start && b->end) AddInterval(out, a->start->time, b->end->time, err);
    return;
  }
  if (scheme == 0 || scheme == 2) {
    int32_t lo = settings->rangeFirstPass, hi = settings->rangeLastPass;
    if (scheme == 0) {
      const QoTAsPass* a = PassOf(firstIv);
      const QoTAsPass* b = PassOf(lastIv);
      if (!a || !b) return;
      // Taking the limits from the first and last entries lets both schemes share the loop below.
      // It relies on the list being in ascending pass order.
      lo = a->passNumber;
      hi = b->passNumber;
    }
    for (int32_t i = 1; i <= n && !err; ++i) {
      const QoTAsPass* p =
          PassOf(static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, passes, e)));
      if (p && p->passNumber >= lo && p->passNumber <= hi)
        PassPieces(p, settings->nodeFlag, out, err);
    }
    return;
  }
  if (scheme != 1) return;
  // Pieces are collected in a temporary sorted list, because the intersection with the period
  // works on whole lists.
  QoTList* tmp = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (err) return;
  for (int32_t i = 1; i <= n && !err; ++i)
    PassPieces(PassOf(static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, passes, e))),
               settings->nodeFlag, tmp, err);
  if (!err && QoUtListNumEntries(tmp, e) > 0) {
    QoTList* period = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    if (period) {
      AddInterval(period, settings->periodStart, settings->periodStop, err);
      // Only this scheme empties out first, and only when there are pieces to intersect; the other
      // schemes add to whatever out already holds.
      QoUtListClear(out, e);
      if (!err) QoUtIntervalListIntersect(period, tmp, out, err);
      QoUtListDelete(period, e);
    }
  }
  // Reached on errors in the steps above as well, so the temporary list and its intervals are
  // released either way.
  QoUtListDelete(tmp, e);
}
