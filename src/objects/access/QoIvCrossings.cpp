#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/QoUtError.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvLists.h"

namespace {

constexpr char kSource[] = "QoIv";
constexpr double kBooleanWidth = 0.01;
constexpr double kTimeTol = 0.005;
constexpr double kValueTol = 1e-8;
constexpr int32_t kWindow = 3;
constexpr int32_t kFirstCapacity = 10000;
// Refinement iterates the light time to this (s): the grid's 0.01 s would shift a LEO
// crossing by milliseconds.
constexpr double kRefineLightTol = 1e-7;

struct Buffers {
  std::vector<double> times[2];
  std::vector<int32_t> dirs[2];
};
// A search runs on one thread from start to end: its buffers, evaluator and status are that
// thread's own, so coverage workers may search side by side.
Buffers& Buf() {
  thread_local Buffers b;
  return b;
}

QoTIvSampledFn& Current() {
  thread_local QoTIvSampledFn fn = nullptr;
  return fn;
}
QoErr& EvalStatus() {
  thread_local QoErr e = 0;
  return e;
}

// The finder stops within its 0.005 s time tolerance; a few regula falsi steps (Illinois)
// in a bracket of that width take the crossing to a microsecond.
constexpr double kPolishHalfWidth = 0.005;
constexpr double kPolishTol = 1e-6;
constexpr double kSettledHalfWidth = 0.25 * kPolishTol;

double Polish(double t, double lo, double hi, QoTUtScalarFn fn, void* args, double thr) {
  // Most crossings leave the finder already settled far inside the polish tolerance: where the
  // value changes sign across a bracket of a fraction of that tolerance about it, it stands.
  {
    const double a = std::max(lo, t - kSettledHalfWidth), b = std::min(hi, t + kSettledHalfWidth);
    if (b > a) {
      const double fa = fn(a, args) - thr, fb = fn(b, args) - thr;
      if (fa * fb < 0) return t;
    }
  }
  double a = std::max(lo, t - kPolishHalfWidth), b = std::min(hi, t + kPolishHalfWidth);
  if (!(b > a)) return t;
  double fa = fn(a, args) - thr, fb = fn(b, args) - thr;
  if (!(fa * fb < 0)) return t;  // no sign change near it (a touch, or NaN): keep it
  // regula falsi with the Illinois weighting of an end that stays twice, on the bracket kept
  // in order (a below b) so that both its ends close in
  int side = 0;
  double c = t;
  double va = fa, vb = fb;  // the ends' own values, beside their weights
  for (int i = 0; i < 30 && b - a > kPolishTol; ++i) {
    c = b - fb * (b - a) / (fb - fa);
    // a line whose root rounds onto an end at its own value (not a weight) has found that
    // end: halving the bracket from there would only walk back to it
    if (c >= b && fb == vb) return b;
    if (c <= a && fa == va) return a;
    if (!(c > a && c < b)) c = 0.5 * (a + b);
    const double fc = fn(c, args) - thr;
    if (!(fc == fc)) return t;
    if (fc == 0) return c;
    if (fc * fb > 0) {
      b = c, fb = vb = fc;
      if (side == 1) fa *= 0.5;
      side = 1;
    } else {
      a = c, fa = va = fc;
      if (side == -1) fb *= 0.5;
      side = -1;
    }
  }
  return c;
}

// Every crossing of the threshold over the samples into buffer k, growing it until the
// finder reports fewer crossings than it had room for.
int32_t Crossings(int k, const double* t, const double* v, int32_t n, QoTUtScalarFn fn, void* args,
                  double threshold, QoErr& err) {
  Buffers& b = Buf();
  if (b.times[k].empty()) {
    b.times[k].resize(kFirstCapacity);
    b.dirs[k].resize(kFirstCapacity);
  }
  for (;;) {
    int32_t count = 0;
    const int32_t cap = static_cast<int32_t>(b.times[k].size());
    QoErr e = 0;
    QoUtOptimizeFindCrossings(t, v, n, 0, n - 1, cap, fn, args, kWindow, &threshold, kTimeTol,
                              kValueTol, &count, b.times[k].data(), b.dirs[k].data(), e);
    if (EvalStatus()) return err = EvalStatus(), 0;
    if (e) return err = e, 0;
    if (count < cap) {
      for (int32_t i = 0; i < count && !EvalStatus(); ++i)
        b.times[k][i] = Polish(b.times[k][i], t[0], t[n - 1], fn, args, threshold);
      if (EvalStatus()) return err = EvalStatus(), 0;
      return count;
    }
    b.times[k].resize(2 * cap);
    b.dirs[k].resize(2 * cap);
  }
}

bool CheckArgs(const double* t, const double* v, int32_t n, QoTIvSampledFn fn, QoTIvEvalArgs* a,
               QoErr& err) {
  err = 0;
  EvalStatus() = 0;
  if (!t || !v || n < 1 || !fn || !a) {
    err = QO_IV_ERR_NULL_ARG;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return false;
  }
  return true;
}

QoTList* Fail(QoTList* list, QoErr code, QoErr& err) {
  QoErr e;
  QoUtListDelete(list, e);
  err = code;
  return nullptr;
}

}  // namespace

QoErr QoIvEvalStatus() { return EvalStatus(); }

int32_t QoIvCrossingCapacity() { return static_cast<int32_t>(Buf().times[0].size()); }

double QoIvEvalAtTime(double time, void* p) {
  auto* a = static_cast<QoTIvEvalArgs*>(p);
  if (EvalStatus()) return std::numeric_limits<double>::quiet_NaN();
  QoErr e = 0;
  QoIvRelativeStateTol(time, a->own->stateData, a->other->stateData, a->fromFlag, &a->own->cache,
                       &a->other->cache, kRefineLightTol, e);
  if (e) {
    // the caches are stale: no value may be taken from them
    EvalStatus() = QO_IV_ERR_TABLE_SHORT;
    return std::numeric_limits<double>::quiet_NaN();
  }
  return Current() ? Current()(time, a) : 0.0;
}

QoTList* QoIvBooleanCrossings(const double* t, const double* v, int32_t n, QoTIvSampledFn fn,
                              QoTIvEvalArgs* a, QoErr& err) {
  if (!CheckArgs(t, v, n, fn, a, err)) return nullptr;
  Current() = fn;
  QoTList* out = QoIvNewIntervals(err);
  if (!out) return nullptr;
  double open = 0.0;
  bool inside = v[0] != 0.0;
  if (inside) open = t[0];
  for (int32_t i = 1; i < n; ++i) {
    const bool falling = v[i - 1] == 1.0 && v[i] == 0.0;
    const bool rising = v[i - 1] == 0.0 && v[i] == 1.0;
    if (!falling && !rising) continue;
    double lo = t[i - 1], hi = t[i];
    while (hi - lo > kBooleanWidth) {
      const double mid = 0.5 * (lo + hi);
      const double f = QoIvEvalAtTime(mid, a);
      if (EvalStatus()) return Fail(out, EvalStatus(), err);
      if (falling ? f != 0.0 : f == 0.0)
        lo = mid;
      else
        hi = mid;
    }
    const double at = 0.5 * (lo + hi);
    if (falling) {
      if (inside) QoIvAddInterval(out, open, at, err);
      inside = false;
    } else {
      open = at;
      inside = true;
    }
  }
  if (inside && v[n - 1] != 0.0) QoIvAddInterval(out, open, t[n - 1], err);
  return out;
}

QoTList* QoIvSignCrossings(const double* t, const double* v, int32_t n, QoTIvSampledFn fn,
                           QoTIvEvalArgs* a, QoErr& err) {
  return QoIvSignCrossingsBy(t, v, n, fn, a, QoIvEvalAtTime, a, err);
}

bool QoIvSignSpans(const double* t, const double* v, int32_t n, QoTIvSampledFn fn, QoTIvEvalArgs* a,
                   QoTUtScalarFn at, void* atData, std::vector<std::pair<double, double>>& spans,
                   QoErr& err) {
  spans.clear();
  if (!CheckArgs(t, v, n, fn, a, err)) return false;
  Current() = fn;
  bool inside = v[0] >= 0.0;
  double open = t[0];
  if (n >= 2) {
    const int32_t count =
        Crossings(0, t, v, n, at ? at : QoIvEvalAtTime, at ? atData : a, 0.0, err);
    // and again after the refinement, whose evaluations may have run a search into the same spans
    spans.clear();
    if (err) return false;
    const Buffers& b = Buf();
    for (int32_t i = 0; i < count; ++i) {
      if (inside) {
        if (b.dirs[0][i] < 0) {
          spans.emplace_back(open, b.times[0][i]);
          inside = false;
        }
      } else {
        open = b.times[0][i];
        inside = true;
      }
    }
  }
  if (inside) spans.emplace_back(open, t[n - 1]);
  return true;
}

QoTList* QoIvSignCrossingsBy(const double* t, const double* v, int32_t n, QoTIvSampledFn fn,
                             QoTIvEvalArgs* a, QoTUtScalarFn at, void* atData, QoErr& err) {
  // the spans of the last search, kept for the next
  thread_local std::vector<std::pair<double, double>> spans;
  if (!QoIvSignSpans(t, v, n, fn, a, at, atData, spans, err)) return nullptr;
  QoTList* out = QoIvNewIntervals(err);
  if (!out) return nullptr;
  for (const auto& [start, stop] : spans) QoIvAddInterval(out, start, stop, err);
  return out;
}

QoTList* QoIvMinMaxCrossings(const double* t, const double* v, int32_t n, QoTIvSampledFn fn,
                             QoTIvEvalArgs* a, QoErr& err) {
  if (!CheckArgs(t, v, n, fn, a, err)) return nullptr;
  Current() = fn;
  QoTList* out = QoIvNewIntervals(err);
  if (!out) return nullptr;
  const auto* lim = static_cast<const QoTIvMinMax*>(a->value);
  const bool useMin = lim && lim->useMin, useMax = lim && lim->useMax;
  bool inside = true;
  double open = t[0];
  if (useMin && v[0] <= lim->min)
    inside = false;
  else if (useMax && v[0] >= lim->max)
    inside = false;
  if (n >= 2) {
    int32_t nMin = 0, nMax = 0;
    // the maximum's crossings go to buffer 1, so both lists live at once
    if (useMin) nMin = Crossings(0, t, v, n, QoIvEvalAtTime, a, lim->min, err);
    if (!err && useMax) nMax = Crossings(1, t, v, n, QoIvEvalAtTime, a, lim->max, err);
    if (err) return Fail(out, err, err);
    const Buffers& b = Buf();
    const double past = t[n - 1] + 1.0;
    // a crossing counts only in the direction that enters or leaves: a first sample on a
    // limit that then goes the wrong way is reported as a crossing, and must not open
    enum {
      kInside,
      kBelow,
      kAbove
    } where = inside                         ? kInside
              : (useMin && v[0] <= lim->min) ? kBelow
                                             : kAbove;
    int32_t i = 0, j = 0;
    while (i < nMin || j < nMax) {
      const double tMin = i < nMin ? b.times[0][i] : past;
      const double tMax = j < nMax ? b.times[1][j] : past;
      const bool isMax = tMax <= tMin;
      const double at = isMax ? tMax : tMin;
      const int32_t dir = isMax ? b.dirs[1][j++] : b.dirs[0][i++];
      if (where == kInside) {
        if (isMax ? dir > 0 : dir < 0) {
          QoIvAddInterval(out, open, at, err);
          where = isMax ? kAbove : kBelow;
        }
      } else if ((where == kBelow && !isMax && dir > 0) || (where == kAbove && isMax && dir < 0)) {
        open = at;
        where = kInside;
      }
    }
    inside = where == kInside;
  }
  if (inside) QoIvAddInterval(out, open, t[n - 1], err);
  return out;
}
