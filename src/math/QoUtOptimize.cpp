#include "math/QoUtOptimize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/QoUtError.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"

namespace {

inline bool IsMin(int32_t mode) { return mode == QO_OPT_MINIMUM; }

inline int32_t ClampOrder(int32_t order, int32_t n) { return std::clamp(order, 1, n - 1); }

// Common argument checks; posts and answers the code, or 0.
QoErr CheckSamples(const double* x, const double* y, int32_t n) {
  if (!x || !y) {
    QoUtErrorPost(QO_ERR_NULL_ARG, __FILE__, __LINE__);
    return QO_ERR_NULL_ARG;
  }
  if (n < 2) {
    QoUtErrorPost(QO_ERR_WINDOW, __FILE__, __LINE__);
    return QO_ERR_WINDOW;
  }
  return 0;
}

// Lagrange value of the samples at t over the order + 1 samples around i.
double SampleValue(const double* x, const double* y, int32_t n, int32_t i, int32_t order,
                   double t) {
  int32_t s = std::clamp(i - (order + 1) / 2, 0, n - 1 - order);
  double out = 0.0;
  QoErr e = 0;
  QoUtInterpLagrange(t, x + s, y + s, order, 1, 1, &out, e);
  return out;
}

// Parabola through three points: value A t^2 + B t + C.
void Parabola(double a, double fa, double b, double fb, double c, double fc, double& A, double& B,
              double& C) {
  double d1 = b - a, d2 = c - a;
  A = ((fc - fa) * d1 - d2 * (fb - fa)) / (d2 * d2 * d1 - d2 * d1 * d1);
  B = ((fb - fa) - (b * b - a * a) * A) / d1;
  C = fa - A * a * a - B * a;
}

// Abscissae and values of a refinement's window: inline up to the orders the searches use,
// on the heap beyond them.
struct Window {
  static constexpr int32_t kInline = 8;
  double inlineX[kInline], inlineY[kInline];
  std::vector<double> heap;
  double* x;
  double* y;
  explicit Window(int32_t size) {
    if (size <= kInline) {
      x = inlineX;
      y = inlineY;
    } else {
      heap.resize(2 * static_cast<size_t>(size));
      x = heap.data();
      y = heap.data() + size;
    }
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

// The places for the best point and enough samples for an extremum search; posts and answers
// the code, or 0.
QoErr CheckBest(const double* bestX, const double* bestY, int64_t n) {
  const QoErr code = !bestX || !bestY ? QO_ERR_NULL_OUT : n < 2 ? QO_ERR_WINDOW : 0;
  if (code) QoUtErrorPost(code, __FILE__, __LINE__);
  return code;
}

}  // namespace

double QoUtOptimizeRefineExtremum(const double* x, const double* y, int32_t n, int32_t i,
                                  int32_t mode, QoTUtScalarFn fn, void* userData, int32_t order,
                                  double tol, double* xOut, QoErr& err) {
  if (QoErr e = CheckSamples(x, y, n)) {
    err = e;
    return 0.0;
  }
  if (!xOut) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  if (i >= n - 1 || i < 1) return 0.0;
  order = ClampOrder(order, n);
  const bool minimum = IsMin(mode);
  double x0 = x[i - 1];
  double a = 0.0, b = x[i] - x0, c = x[i + 1] - x0;
  double fa = y[i - 1], fb = y[i], fc = y[i + 1];
  double v = b, f = fb;
  int evals = 0;
  while (c - a > tol && evals < 50) {
    double A, B, C;
    Parabola(a, fa, b, fb, c, fc, A, B, C);
    if (A != 0.0) v = -B / (2.0 * A);
    double q = (A * v + B) * v + C;
    if (v < a || v > c || !std::isfinite(v)) {
      // the vertex left the bracket: answer the middle point with its own value
      v = b;
      f = fb;
      break;
    }
    f = fn ? fn(x0 + v, userData) : SampleValue(x, y, n, i, order, x0 + v);
    ++evals;
    bool better = minimum ? f <= fb : f >= fb;
    if (v >= b) {
      if (better) {
        a = b;
        fa = fb;
        b = v;
        fb = f;
      } else {
        c = v;
        fc = f;
      }
    } else {
      if (better) {
        c = b;
        fc = fb;
        b = v;
        fb = f;
      } else {
        a = v;
        fa = f;
      }
    }
    double d = std::fabs(f) <= 1e-8 ? 1e-7 : f;
    if (std::fabs((q - f) / d) <= 1e-8) break;
  }
  *xOut = x0 + v;
  return f;
}

double QoUtOptimizeRefineCrossing(const double* x, const double* y, int32_t n, int32_t i,
                                  QoTUtScalarFn fn, void* userData, int32_t order,
                                  const double* threshold, double xTol, double yTol, QoErr& err) {
  if (!x || !y || !threshold || (xTol <= 0.0 && yTol <= 0.0)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  if (QoErr e = CheckSamples(x, y, n)) {
    err = e;
    return 0.0;
  }
  if (i < 0 || i > n - 2) {
    err = QO_ERR_WINDOW;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0.0;
  }
  order = ClampOrder(order, n);
  const double thr = *threshold;
  double lo = x[i], hi = x[i + 1], flo = y[i], fhi = y[i + 1];
  const bool falling = y[i] > thr;
  int32_t s = std::clamp(i - order / 2, 0, n - 1 - order);
  for (int32_t k = s; k < s + order; ++k)
    if (y[k] == y[k + 1]) {
      order = 1;
      s = i;
      break;
    }
  // the window of samples the estimate interpolates, order + 1 of them: on the stack for the
  // orders the searches use, so that a crossing allocates nothing
  Window w(order + 1);
  double* wx = w.x;
  double* wy = w.y;
  std::copy(x + s, x + s + order + 1, wx);
  std::copy(y + s, y + s + order + 1, wy);
  auto toBracket = [&]() {
    order = 1;
    wx[0] = lo, wx[1] = hi;
    wy[0] = flo, wy[1] = fhi;
  };
  double e = (lo + hi) / 2.0;
  for (int iter = 1; iter <= 50; ++iter) {
    if (order >= 2) {
      QoErr le = 0;
      // the samples' values are the nodes: never the same twice, nothing to keep
      QoUtInterpLagrangeOnce(thr, wy, wx, order, &e, le);
    } else if (!fn && fhi != flo) {
      // without a function to call, the line through the bracket is the best estimate
      e = lo + (thr - flo) * (hi - lo) / (fhi - flo);
      if (!(e >= lo && e <= hi)) e = (lo + hi) / 2.0;  // threshold not bracketed
    } else {
      e = (lo + hi) / 2.0;
    }
    if (!(e >= lo && e <= hi)) {
      toBracket();
      continue;
    }
    if (!fn) break;
    int32_t p = 0;
    if (order >= 2) {
      int32_t flag = 0;
      QoErr te = 0;
      p = QoUtTableSearch(e, wx, order + 1, &flag, te);
      if (p >= order) p = order - 1;
    }
    // An estimate that stops moving has settled only where its value lies on the threshold
    // (to the time tolerance, at the bracket's slope): interpolation through samples on both
    // sides of an extremum can settle well off the crossing, and the bracket then finishes.
    auto settled = [&](double fv) {
      return hi - lo <= xTol || std::fabs(fv - thr) * (hi - lo) <= xTol * std::fabs(fhi - flo);
    };
    if (e == wx[p] || e == wx[p + 1]) {
      if (order < 2 || settled(e == wx[p] ? wy[p] : wy[p + 1])) break;
      toBracket();
      continue;
    }
    bool strict = falling ? (wy[p] > thr && thr > wy[p + 1]) : (wy[p] < thr && thr < wy[p + 1]);
    if (std::fabs(wx[p + 1] - wx[p]) < xTol && strict) break;
    double f = fn(e, userData);
    if (f == wy[p] || f == wy[p + 1]) {
      if (order < 2 || settled(f)) break;
      toBracket();
      continue;
    }
    bool startSide = falling ? f > thr : f < thr;
    if (order == 1) {
      if (startSide) {
        lo = e;
        flo = f;
      } else {
        hi = e;
        fhi = f;
      }
      wx[0] = lo, wx[1] = hi;
      wy[0] = flo, wy[1] = fhi;
    } else if (startSide) {
      // the first sample leaves, the estimate goes in after sample p
      std::copy(wx + 1, wx + p + 1, wx);
      std::copy(wy + 1, wy + p + 1, wy);
      wx[p] = e;
      wy[p] = f;
      lo = e;
      flo = f;
    } else {
      // the last sample leaves, the estimate goes in before sample p + 1
      std::copy_backward(wx + p + 1, wx + order, wx + order + 1);
      std::copy_backward(wy + p + 1, wy + order, wy + order + 1);
      wx[p + 1] = e;
      wy[p + 1] = f;
      hi = e;
      fhi = f;
    }
    if (iter == 25 && order >= 2) toBracket();
    if (yTol > 0.0) {
      double d = std::fabs(f) > yTol ? f : 1e-14 / yTol;
      if (std::fabs((f - thr) / d) <= yTol) break;
    }
  }
  return e;
}

int32_t QoUtOptimizeFindCrossings(const double* x, const double* y, int32_t n, int32_t first,
                                  int32_t last, int32_t maxResults, QoTUtScalarFn fn,
                                  void* userData, int32_t order, const double* threshold,
                                  double xTol, double yTol, int32_t* count, double* crossings,
                                  int32_t* directions, QoErr& err) {
  err = 0;
  if (!x || !y || !threshold || (xTol <= 0.0 && yTol <= 0.0)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (!crossings || !directions || !count) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  *count = 0;
  if (n < 2 || first < 0 || first > n - 2) {
    err = QO_ERR_WINDOW;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  order = ClampOrder(order, n);
  const double thr = *threshold;
  // never more results than the caller has room for
  auto record = [&](double at, int32_t dir) {
    if (*count >= maxResults) return;
    crossings[*count] = at;
    directions[*count] = dir;
    ++*count;
  };
  if (y[first] == thr) {
    record(x[first], y[first + 1] <= thr ? -1 : 1);
    if (n < 3 || last - first == 1) return 1;
    first += 1;
  }
  bool above = y[first] > thr;
  int slope = 0;
  int32_t i = first;
  while (true) {
    if (i > last || *count >= maxResults) return 1;
    enum { kNone, kCross, kDip, kBump } found = kNone;
    for (; i < n; ++i) {
      if (above ? y[i] <= thr : y[i] >= thr) {
        found = kCross;
        break;
      }
      int prev = slope;
      if (i < n - 1) slope = (y[i + 1] <= y[i]) ? -1 : 1;
      if (above && prev == -1 && slope == 1) {
        found = kDip;
        break;
      }
      if (!above && prev == 1 && slope == -1) {
        found = kBump;
        break;
      }
    }
    if (found == kNone) return 1;
    if (found == kCross) {
      QoErr e = 0;
      double at =
          QoUtOptimizeRefineCrossing(x, y, n, i - 1, fn, userData, order, threshold, xTol, yTol, e);
      int32_t dir = above ? -1 : 1;
      record(at, dir);
      if (y[i] != thr) {
        above = !above;
        continue;  // at the same sample, on the other side
      }
      // A sample on the threshold: pass over the run of such samples so the same
      // bracket is not met again; a return to the side we came from is a touch,
      // recorded as the opposite crossing at the run's last sample.
      while (i < n - 1 && y[i + 1] == thr) ++i;
      if (i == n - 1) return 1;
      bool nextAbove = y[i + 1] > thr;
      if (nextAbove == above) record(x[i], -dir);
      above = nextAbove;
      ++i;
      continue;
    }
    // A local extremum that may pass through the threshold between samples.
    const bool dip = found == kDip;
    double m = 0.0;
    QoErr e = 0;
    double f = QoUtOptimizeRefineExtremum(x, y, n, i, dip ? QO_OPT_MINIMUM : QO_OPT_MAXIMUM, fn,
                                          userData, order, xTol, &m, e);
    if (e == 0 && (dip ? f < thr : f > thr)) {
      int32_t s = std::max(0, i - 1);
      if (i + 2 > n) s = n - 3;
      s = std::max(0, s);
      int32_t flag = 0;
      int32_t k = QoUtTableSearch(m, x + s, 3, &flag, e);
      if (k < 3 && m == x[s + k]) k -= 1;
      k = std::clamp(k, 0, 1);
      double wx[3] = {x[s + k], m, x[s + k + 1]};
      double wy[3] = {y[s + k], f, y[s + k + 1]};
      double c1 =
          QoUtOptimizeRefineCrossing(wx, wy, 3, 0, fn, userData, 1, threshold, xTol, yTol, e);
      double c2 =
          QoUtOptimizeRefineCrossing(wx, wy, 3, 1, fn, userData, 1, threshold, xTol, yTol, e);
      record(c1, dip ? -1 : 1);
      record(c2, dip ? 1 : -1);
    }
    ++i;
  }
}

int32_t QoUtOptimizeLocalSearch(const double* x, const double* y, int32_t n, int32_t mode,
                                QoTUtScalarFn fn, void* userData, int32_t order,
                                const double* threshold, double* belowStart, double* belowStop,
                                double* bestX, double* bestY, QoErr& err) {
  if (!x || !y) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (!bestX || !bestY || (threshold && (!belowStart || !belowStop))) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (n < 2) {
    err = QO_ERR_WINDOW;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  order = ClampOrder(order, n);
  const bool minimum = IsMin(mode);
  int32_t i = 0;
  if (minimum) {
    while (i < n - 1 && y[i] <= y[i + 1]) ++i;
  } else {
    while (i < n - 1 && y[i + 1] <= y[i]) ++i;
  }
  const int32_t r = i;
  if (minimum) {
    while (i < n - 1 && y[i + 1] < y[i]) ++i;
  } else {
    while (i < n - 1 && y[i] < y[i + 1]) ++i;
  }
  int32_t next;
  if (i < n - 1) {
    QoErr e = 0;
    double m = x[i];
    double v = QoUtOptimizeRefineExtremum(x, y, n, i, mode, fn, userData, order, 0.005, &m, e);
    *bestX = m;
    *bestY = v;
    if (m <= x[0]) {
      next = 0;
    } else {
      next = n - 1;
      for (int32_t k = 1; k < n; ++k)
        if (x[k] >= m) {
          next = k;
          break;
        }
    }
  } else {
    bool lastBest = minimum ? y[n - 1] <= y[0] : y[0] <= y[n - 1];
    *bestX = lastBest ? x[n - 1] : x[0];
    *bestY = lastBest ? y[n - 1] : y[0];
    next = n - 1;
  }
  if (!minimum || !threshold) return next;

  const double thr = *threshold;
  *belowStart = *belowStop = x[n - 1];
  if (!(*bestY < thr)) return next;
  std::vector<double> wx(order + 2), wy(order + 2);
  const double bx = *bestX, by = *bestY;
  // Builds the work window from sample s: order + 1 samples, or with the best
  // point inserted after sample s + p; answers its length.
  auto window = [&](int32_t s, int32_t p, bool insert) {
    if (!insert) {
      std::copy(x + s, x + s + order + 1, wx.begin());
      std::copy(y + s, y + s + order + 1, wy.begin());
      return order + 1;
    }
    int32_t k = 0;
    for (int32_t q = s; q <= s + p; ++q, ++k) {
      wx[k] = x[q];
      wy[k] = y[q];
    }
    wx[k] = bx;
    wy[k] = by;
    ++k;
    for (int32_t q = s + p + 1; q <= s + order; ++q, ++k) {
      wx[k] = x[q];
      wy[k] = y[q];
    }
    return order + 2;
  };
  auto cross = [&](int32_t len, int32_t from, int32_t to, double* out) {
    int32_t cnt = 0, dir = 0;
    double at = 0.0;
    QoErr e = 0;
    QoUtOptimizeFindCrossings(wx.data(), wy.data(), len, from, to, 1, fn, userData, order,
                              threshold, 0.0, 1e-8, &cnt, &at, &dir, e);
    if (cnt > 0) *out = at;
  };

  // Falling side: where the function goes below the threshold.
  int32_t s = 0, p = 0;
  if (y[r] < thr || bx == x[0]) {
    *belowStart = x[0];
  } else {
    int32_t j = 0;
    while (j < n - 1 && x[j] < bx && y[j] > thr) ++j;
    s = std::max(0, j - order);
    int32_t flag = 0;
    QoErr e = 0;
    p = QoUtTableSearch(bx, x + s, order + 1, &flag, e);
    if (flag || y[s + order] <= thr) {
      cross(window(s, p, false), 0, order + 1, belowStart);
    } else {
      cross(window(s, p, true), 0, p + 1, belowStart);
    }
  }

  // Rising side: where it comes back above.
  int32_t j = std::min(s + p + 1, n - 1);
  while (x[j] < x[n - 1] && y[j] < thr) ++j;
  if (x[j] == x[n - 1] && y[j] < thr) {
    *belowStop = x[n - 1];
  } else {
    j = std::max(0, j - 1);
    if (j + order > n - 1) j = n - 1 - order;
    int32_t flag = 0;
    QoErr e = 0;
    int32_t q = QoUtTableSearch(bx, x + j, order + 1, &flag, e);
    if (flag || y[j] <= thr) {
      cross(window(j, q, false), 0, order + 1, belowStop);
    } else {
      cross(window(j, q, true), q + 1, order + 1, belowStop);
    }
  }
  return next;
}

void QoUtOptimizeFindExtremum(const double* x, const double* y, int32_t n, int32_t mode,
                              QoTUtScalarFn fn, void* userData, int32_t order, double* bestX,
                              double* bestY, QoErr& err) {
  err = 0;
  if (!x || !y) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if ((err = CheckBest(bestX, bestY, n))) return;
  if (fn) {
    QoUtExtremumStream stream(mode, fn, userData);
    stream.Add(x, y, n);
    stream.Finish(bestX, bestY, err);
    return;
  }
  *bestX = x[0];
  *bestY = y[0];
  int32_t start = 0;
  do {
    double bx = 0.0, by = 0.0;
    err = 0;
    int32_t step = QoUtOptimizeLocalSearch(x + start, y + start, n - start, mode, fn, userData,
                                           order, nullptr, nullptr, nullptr, &bx, &by, err);
    if (err) break;
    if ((mode == QO_OPT_MINIMUM && by < *bestY) || (mode == QO_OPT_MAXIMUM && by > *bestY)) {
      *bestX = bx;
      *bestY = by;
    }
    // a search that did not move on (its extremum refined onto its first sample) has
    // nothing left to find: the next would be the same search
    if (step == 0) break;
    start += step;
  } while (start < n - 1);
}

void QoUtExtremumStream::Add(const double* x, const double* y, int32_t n) {
  if (!x || !y || n < 1) return;
  if (total_ == 0) {
    x0_ = x[0];
    y0_ = y[0];
  }
  x_.insert(x_.end(), x, x + n);
  y_.insert(y_.end(), y, y + n);
  total_ += n;
  Scan();
}

// The scans of QoUtOptimizeLocalSearch one after the other, taken as far as the samples added
// allow. A search that ends at an extremum at i starts the next at the first sample at or
// after its refined point, sample i or i + 1 (the refinement stays between i - 1 and i + 1);
// from either the next scan passes the same samples, so the scan goes on from i before the
// point is refined.
void QoUtExtremumStream::Scan() {
  const bool minimum = mode_ == QO_OPT_MINIMUM;
  auto X = [&](int64_t k) { return x_[static_cast<size_t>(k - base_)]; };
  auto Y = [&](int64_t k) { return y_[static_cast<size_t>(k - base_)]; };
  for (;;) {
    if (phase_ == 0) {
      if (minimum) {
        while (i_ < total_ - 1 && Y(i_) <= Y(i_ + 1)) ++i_;
      } else {
        while (i_ < total_ - 1 && Y(i_ + 1) <= Y(i_)) ++i_;
      }
      if (i_ >= total_ - 1) break;
      phase_ = 1;
    }
    if (minimum) {
      while (i_ < total_ - 1 && Y(i_ + 1) < Y(i_)) ++i_;
    } else {
      while (i_ < total_ - 1 && Y(i_) < Y(i_ + 1)) ++i_;
    }
    if (i_ >= total_ - 1) break;
    found_.push_back({{X(i_ - 1), X(i_), X(i_ + 1)}, {Y(i_ - 1), Y(i_), Y(i_ + 1)}, i_});
    phase_ = 0;
  }
  // the scan's sample and the one before it are all it, or a later extremum, needs again
  const int64_t keep = std::max(base_, i_ - 1);
  const int64_t drop = keep - base_;
  if (drop > 0 && (drop >= 4096 || 2 * drop >= static_cast<int64_t>(x_.size()))) {
    x_.erase(x_.begin(), x_.begin() + drop);
    y_.erase(y_.begin(), y_.begin() + drop);
    base_ = keep;
  }
}

void QoUtExtremumStream::Finish(double* bestX, double* bestY, QoErr& err) {
  if ((err = CheckBest(bestX, bestY, total_))) return;
  const bool minimum = mode_ == QO_OPT_MINIMUM;
  double bx = x0_, by = y0_;
  auto take = [&](double x, double y) {
    if (minimum ? y < by : y > by) bx = x, by = y;
  };
  // the searches' refinements in order; sx, sy the first sample of the search under way
  double sx = x0_, sy = y0_;
  bool atLast = false;  // a search would start at the last sample: there is none
  for (const Found& f : found_) {
    double m = f.x[1];
    QoErr e = 0;
    const double v = QoUtOptimizeRefineExtremum(f.x, f.y, 3, 1, mode_, fn_, user_, 1, 0.005, &m, e);
    take(m, v);
    // a search that did not move on, or whose next would find this extremum again
    if (m <= sx || m <= f.x[0]) {
      *bestX = bx;
      *bestY = by;
      return;
    }
    const bool pastMiddle = m > f.x[1];
    sx = pastMiddle ? f.x[2] : f.x[1];
    sy = pastMiddle ? f.y[2] : f.y[1];
    atLast = pastMiddle && f.at + 2 == total_;
  }
  if (!atLast) {
    // no extremum in what is left after the last search's start: its better end
    const double lx = x_.back(), ly = y_.back();
    const bool lastBest = minimum ? ly <= sy : sy <= ly;
    take(lastBest ? lx : sx, lastBest ? ly : sy);
  }
  *bestX = bx;
  *bestY = by;
}

double QoUtWrapRangeMargin(double a, double b, double c, double d, double v) {
  double P = b - a;
  double h = P / 2.0;
  double m = (c + d) / 2.0;
  if (P > 0.0 && (v > m + h || v < m - h)) {
    v -= P * std::floor((v - (m - h)) / P);  // the while-loops' result, in one step
  }
  double e = std::fabs(v - m);
  if (P > 0.0 && e > h) e = P - e;
  return (d - c) / 2.0 - e;
}
