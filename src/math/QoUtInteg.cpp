/*
 * Integrates numerically in two ways: a fixed ten-point quadrature of a scalar function, and an
 * adaptive Runge-Kutta solution of a system of differential equations. The driver of the latter
 * checks its arguments, allocates its buffers, runs silently from t0 to t1, then stores rows from
 * t1 to t2. It repeats single steps that either advance time and state or merely propose a smaller
 * step. Time may run backwards in either phase.
 */
#include "math/QoUtInteg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Fehlberg's 7(8) pair: nodes, stage coefficients and eighth-order weights.
constexpr double kC[13] = {0.0,       2.0 / 27.0, 1.0 / 9.0, 1.0 / 6.0, 5.0 / 12.0, 0.5, 5.0 / 6.0,
                           1.0 / 6.0, 2.0 / 3.0,  1.0 / 3.0, 1.0,       0.0,        1.0};

// Row s weights the stages before it, and entries left out are zero. Each row adds up to its node
// in kC, for example 1/36 + 1/12 = 1/9 in row 2.
constexpr double kB[13][12] = {
    {},
    {2.0 / 27.0},
    {1.0 / 36.0, 1.0 / 12.0},
    {1.0 / 24.0, 0.0, 1.0 / 8.0},
    {5.0 / 12.0, 0.0, -25.0 / 16.0, 25.0 / 16.0},
    {1.0 / 20.0, 0.0, 0.0, 1.0 / 4.0, 1.0 / 5.0},
    {-25.0 / 108.0, 0.0, 0.0, 125.0 / 108.0, -65.0 / 27.0, 125.0 / 54.0},
    {31.0 / 300.0, 0.0, 0.0, 0.0, 61.0 / 225.0, -2.0 / 9.0, 13.0 / 900.0},
    {2.0, 0.0, 0.0, -53.0 / 6.0, 704.0 / 45.0, -107.0 / 9.0, 67.0 / 90.0, 3.0},
    {-91.0 / 108.0, 0.0, 0.0, 23.0 / 108.0, -976.0 / 135.0, 311.0 / 54.0, -19.0 / 60.0, 17.0 / 6.0,
     -1.0 / 12.0},
    {2383.0 / 4100.0, 0.0, 0.0, -341.0 / 164.0, 4496.0 / 1025.0, -301.0 / 82.0, 2133.0 / 4100.0,
     45.0 / 82.0, 45.0 / 164.0, 18.0 / 41.0},
    {3.0 / 205.0, 0.0, 0.0, 0.0, 0.0, -6.0 / 41.0, -3.0 / 205.0, -3.0 / 41.0, 3.0 / 41.0,
     6.0 / 41.0, 0.0},
    {-1777.0 / 4100.0, 0.0, 0.0, -341.0 / 164.0, 4496.0 / 1025.0, -289.0 / 82.0, 2193.0 / 4100.0,
     51.0 / 82.0, 33.0 / 164.0, 12.0 / 41.0, 0.0, 1.0},
};

// Stages 0 and 10 have no weight here; the seventh-order formula uses them in place of 11 and 12,
// which is where the error estimate comes from.
constexpr double kW8[13] = {0.0,          0.0,          0.0,         0.0,         0.0,
                            34.0 / 105.0, 9.0 / 35.0,   9.0 / 35.0,  9.0 / 280.0, 9.0 / 280.0,
                            0.0,          41.0 / 840.0, 41.0 / 840.0};

// Copies a block of doubles into a new, larger allocation.
double* Grow(double* old, size_t used, size_t capacity, QoErr& err) {
  // On failure the old block stays allocated and valid; on success it is gone, so the caller must
  // take the new pointer at once.
  auto* p = static_cast<double*>(QoMMemAlloc(capacity, sizeof(double), err));
  if (!p) return nullptr;
  if (old) {
    std::memcpy(p, old, used * sizeof(double));
    QoErr e = 0;
    QoMMemFree(old, e);
  }
  return p;
}

// Moves t exactly onto the end of a step that was cut to reach it.
inline bool Reached(double t, double target, double dir) { return (target - t) * dir <= 0.0; }

}  // namespace

double QoUtIntegGaussLegendre(QoTUtScalarFn f, double a, double b, void* userData, QoErr& err) {
  err = 0;
  // nodes and weights to full double precision: ten-digit ones leave 1e-10 of the integral
  static const double x[5] = {0.14887433898163121088, 0.43339539412924719080,
                              0.67940956829902440623, 0.86506336668898451073,
                              0.97390652851717172008};
  static const double w[5] = {0.29552422471475287017, 0.26926671930999635509,
                              0.21908636251598204400, 0.14945134915058059315,
                              0.066671344308688137594};
  // A null function gives 0 with err clear.
  if (!f) return 0.0;
  double m = 0.5 * (a + b), r = 0.5 * (b - a), s = 0.0;
  // The rule is symmetric, so five stored nodes serve ten evaluations, one on each side of the
  // midpoint. With b below a, r is negative and the result changes sign.
  for (int j = 0; j < 5; ++j) s += w[j] * (f(m + r * x[j], userData) + f(m - r * x[j], userData));
  return s * r;
}

// Tries one step of size *h. work must hold at least 15 arrays of n doubles: 13 stages, the trial
// state and the candidate. t and y change only when the step is accepted, whereas *h is replaced
// either way.
void QoUtIntegRKF78Step(double* t, double* y, double* h, int32_t n, QoTUtDerivFn f, void* userData,
                        double tol, double* const* work) {
  double* const* k = work;
  double* trial = work[13];
  double* cand = work[14];
  const double hh = *h;
  for (int s = 0; s < 13; ++s) {
    for (int32_t i = 0; i < n; ++i) {
      double acc = 0.0;
      for (int j = 0; j < s; ++j) acc += kB[s][j] * k[j][i];
      trial[i] = y[i] + hh * acc;
    }
    f(*t + kC[s] * hh, trial, userData, k[s]);
  }
  // Starting at tol rather than 0 keeps the division below finite and bounds the growth: with tol
  // 1e-10 a step grows at most about 12 times.
  double r = tol;
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    double acc = 0.0;
    for (int j = 0; j < 13; ++j) acc += kW8[j] * k[j][i];
    cand[i] = y[i] + hh * acc;
    double e = std::fabs(41.0 / 840.0 * hh * (k[0][i] + k[10][i] - k[11][i] - k[12][i]));
    // The tolerance is relative for components of size 1 and up, and gets a floor below that: y =
    // 2 allows 2 tol, y = 0.5 allows 1.5 tol, y = 0 allows tol.
    double scale = tol * std::fabs(y[i]);
    if (scale < tol) scale += tol;
    double q = e / scale;
    if (!std::isfinite(q) || !std::isfinite(cand[i])) finite = false;
    if (q > r) r = q;
  }
  // The NaN step tells the driver to stop; t and y keep their last good values.
  if (!finite) {
    *h = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  // r is the worst error over its allowance. The next step is 0.7 hh at r = 1 and 0.35 hh at r =
  // 256, since the eighth root of 256 is 2.
  if (r <= 1.0) {
    *t += hh;
    std::memcpy(y, cand, sizeof(double) * n);
  }
  *h = 0.7 * hh / std::pow(r, 0.125);
}

// Returns the number of rows; row i is times[i] with n doubles from states[i * n]. The caller owns
// both arrays, also after a failure part way, when they hold the rows stored so far.
int32_t QoUtIntegRKF78(double t0, const double* y0, int32_t n, QoTUtDerivFn f, void* userData,
                       QoTUtIntegOutFn callback, int32_t k, double tol, double t1, double t2,
                       double h, double** times, double** states, QoErr& err) {
  err = 0;
  if (!y0 || !f) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (!times || !states) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  // A nonzero h must point from t1 towards t2; h = 0 selects a row for each accepted step instead
  // of a fixed grid.
  if (h * (t2 - t1) < 0.0 || !(tol > 0.0) || !std::isfinite(h) || !std::isfinite(t0) ||
      !std::isfinite(t1) || !std::isfinite(t2)) {
    err = QO_ERR_DOMAIN;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (n < 1) {
    err = QO_ERR_BAD_COUNT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (k < 1) k = 1;
  const size_t nn = static_cast<size_t>(n);

  // Output grid of the fixed-step mode, counted in whole steps; a grid time
  // that passes t2 by rounding only is taken as t2.
  int64_t gridLast = 0;
  if (h != 0.0) {
    double q = (t2 - t1) / h;
    // Keeps the row count within int32_t; the negated test also catches a quotient that
    // overflowed.
    if (!(q < 2.0e9)) {
      err = QO_ERR_BAD_COUNT;
      QoUtErrorPost(err, __FILE__, __LINE__);
      return 0;
    }
    // The floor can fall one short: 0.3 / 0.1 is just under 3 and gives 2, and the loops after it
    // correct that to 3 within the slack.
    gridLast = static_cast<int64_t>(std::floor(q));
    const double slack = 1e-9 * std::fabs(h);
    const double dir2 = h > 0 ? 1.0 : -1.0;
    while (((t1 + (gridLast + 1) * h) - t2) * dir2 <= slack) ++gridLast;
    while (gridLast > 0 && ((t1 + gridLast * h) - t2) * dir2 > slack) --gridLast;
  }
  // Returning t2 itself for the last point lets the exact comparisons on t end the output loop
  // there.
  auto gridTime = [&](int64_t i) {
    if (i == gridLast && std::fabs(t1 + i * h - t2) <= 1e-9 * std::fabs(h)) return t2;
    return t1 + i * h;
  };

  // The fixed grid needs gridLast points plus the row at t1, so its arrays do not have to grow.
  size_t capacity = h != 0.0 ? static_cast<size_t>(gridLast + 1) : 512;
  double* work[QO_RKF78_WORK_ARRAYS] = {};
  double* y = nullptr;
  double* ts = nullptr;
  double* ys = nullptr;
  int32_t count = 0;
  int64_t attempts = 0;

  // Common exit once allocation has begun: frees the scratch arrays and hands over the state
  // array, which may have moved while growing.
  auto release = [&]() {
    QoErr e = 0;
    for (auto*& w : work) {
      QoMMemFree(w, e);
      w = nullptr;
    }
    QoMMemFree(y, e);
    y = nullptr;
    *states = ys;
    return count;
  };
  *times = nullptr;
  *states = nullptr;
  for (auto*& w : work) {
    w = static_cast<double*>(QoMMemAlloc(nn, sizeof(double), err));
    if (!w) return release();
  }
  y = static_cast<double*>(QoMMemAlloc(nn, sizeof(double), err));
  ts = Grow(nullptr, 0, capacity, err);
  ys = ts ? Grow(nullptr, 0, capacity * nn, err) : nullptr;
  *times = ts;
  if (!y || !ts || !ys) {
    QoUtErrorPost(err, __FILE__, __LINE__);
    return release();
  }
  std::memcpy(y, y0, nn * sizeof(double));

  double t = t0;
  // One attempted step toward target; false when the integration must stop.
  double step = 0.0;
  auto attempt = [&](double target) {
    double dir = target >= t ? 1.0 : -1.0;
    bool cut = false;
    double proposed = step;
    // Cuts a step that would pass the target or points away from it: at t = 900 with step 300 and
    // target 1000 it becomes 100.
    if ((t + step - target) * dir >= 0.0 || step * dir <= 0.0) {
      step = target - t;
      cut = true;
    }
    double before = t;
    QoUtIntegRKF78Step(&t, y, &step, n, f, userData, tol, work);
    ++attempts;
    // A changed t means the step was accepted; a rejected one leaves the smaller proposal for the
    // next attempt.
    if (cut && t != before) {
      t = target;  // land exactly on the point the step was cut for
      // a short closing step says nothing about the step the solution allows
      if (std::isfinite(step) && std::fabs(proposed) > std::fabs(step) && proposed * dir > 0.0)
        step = proposed;
    }
    // a step that no longer moves the time, a non-finite estimate or a spent budget
    bool stuck = !std::isfinite(step) ||
                 std::fabs(step) <= 4.0 * std::numeric_limits<double>::epsilon() *
                                        std::max(std::fabs(t), std::fabs(target)) ||
                 attempts > QO_RKF78_MAX_STEPS;
    // Having arrived counts before being stuck, as a tiny closing step may leave a tiny proposal.
    // The budget counts rejected attempts too and runs on across both phases.
    if (stuck && !Reached(t, target, dir)) {
      err = QO_ERR_NO_CONVERGE;
      QoUtErrorPost(err, __FILE__, __LINE__);
      return false;
    }
    return true;
  };
  auto store = [&](double at) {
    if (static_cast<size_t>(count) == capacity) {
      size_t bigger = capacity + 1024;
      double* nt = Grow(ts, capacity, bigger, err);
      double* ny = nt ? Grow(ys, capacity * nn, bigger * nn, err) : nullptr;
      // Taken even if the states could not grow, because Grow has already freed the old times.
      if (nt) ts = nt;
      *times = ts;
      if (!ny) {
        QoUtErrorPost(err, __FILE__, __LINE__);
        return false;
      }
      ys = ny;
      capacity = bigger;
    }
    ts[count] = at;
    std::memcpy(ys + static_cast<size_t>(count) * nn, y, nn * sizeof(double));
    ++count;
    return true;
  };

  // Phase 1: to t1 without output.
  step = t1 >= t0 ? 300.0 : -300.0;
  // Exact comparison works because attempt lands on its target exactly; with t0 equal to t1 no
  // step is made.
  while (t != t1) {
    if (!attempt(t1)) return release();
  }
  // Row 0 is the state at t1; it is not counted in appended, so the callback does not see it.
  if (!store(t1)) return release();

  step = t2 >= t1 ? 300.0 : -300.0;
  int32_t appended = 0;
  if (h == 0.0) {
    while (t != t2) {
      double before = t;
      if (!attempt(t2)) return release();
      // A rejected step adds no row.
      if (t == before) continue;
      if (!store(t)) return release();
      ++appended;
      // With k = 3 the callback sees the 3rd, 6th and later appended rows in turn; a nonzero
      // answer ends the run with err clear and the rows kept.
      if (callback && appended % k == 0 && callback(t, y, userData)) return release();
    }
  } else {
    int64_t next = 1;
    while (t != t2) {
      // After the last grid time the run still goes on to t2, without a row: from 0 to 1 with h =
      // 0.3 the rows are 0, 0.3, 0.6 and 0.9.
      double target = next <= gridLast ? gridTime(next) : t2;
      if (!attempt(target)) return release();
      // Accepted steps that stop short of the grid time are not stored.
      if (next <= gridLast && t == target) {
        if (!store(t)) return release();
        ++next;
        ++appended;
        if (callback && appended % k == 0 && callback(t, y, userData)) return release();
      }
    }
  }
  return release();
}
