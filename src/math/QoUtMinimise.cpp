/*
 * Walks downhill from x along the negative gradient until the gradient's length falls to gradTol,
 * the iteration limit is reached or a step fails. QoUtMinimise evaluates the start, then
 * QoUtMinimiseDescend alternates gradients with line searches that move x in place. Evaluation
 * counts add up on the way, and a negative count carries a failure back. The line search first
 * brackets a minimum, then narrows the bracket a, b, c around its lowest point b.
 */
#include "math/QoUtMinimise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/QoUtInterp.h"

namespace {

// Module-wide line-search state: dimension, trial point and evaluation counter.
struct LineState {
  int32_t n = 0;
  std::vector<double> trial;
  int32_t evals = 0;
} g_line;

// Refinement passes before the line search settles for its best point.
constexpr int kMaxRefine = 200;

}  // namespace

void QoUtMinimiseResetForTest() {
  g_line.n = 0;
  g_line.trial.clear();
  g_line.trial.shrink_to_fit();
  g_line.evals = 0;
}

int32_t QoUtMinimiseGradient(QoTUtObjectiveFn f, double* x, void* userData, double, int32_t n,
                             double* g) {
  for (int32_t i = 0; i < n; ++i) {
    double xi = x[i];
    // The step scales with the coordinate: 1000 gives h = 0.001, while zero takes 1e-6 so that the
    // division below holds. A negative coordinate makes h negative, which flips both differences
    // and leaves the quotient's sign right.
    double h = std::fabs(xi) < 1e-12 ? 1e-6 : 1e-6 * xi;
    x[i] = xi + h;
    double fp = f(x, userData);
    x[i] = xi - h;
    double fm = f(x, userData);
    x[i] = xi;
    g[i] = (fp - fm) / (2.0 * h);
  }
  return 2 * n;
}

int32_t QoUtMinimiseLineSearch(const double* x, void* userData, int32_t n, const double* d,
                               double fx, QoTUtObjectiveFn f, double tol, double* step,
                               double* newPoint, double* newValue) {
  g_line.n = n;
  g_line.trial.assign(static_cast<size_t>(n), 0.0);
  g_line.evals = 0;
  auto F = [&](double t) {
    for (int32_t i = 0; i < n; ++i) g_line.trial[i] = x[i] + t * d[i];
    ++g_line.evals;
    return f(g_line.trial.data(), userData);
  };
  auto finish = [&](double t, double ft) {
    if (step) *step = t;
    if (newValue) *newValue = ft;
    // the point of the answered step, which need not be the last one tried
    if (newPoint)
      for (int32_t i = 0; i < n; ++i) newPoint[i] = x[i] + t * d[i];
    int32_t count = g_line.evals;
    g_line.trial.clear();
    return count;
  };
  // Leaves step, newPoint and newValue unwritten, so a caller moving x in place keeps its old
  // point.
  auto fail = [&](int32_t code) {
    g_line.trial.clear();
    return code;
  };

  double a = 0.0, fa = fx, b = 1.0, c = 1.0;
  double fb = F(b), fc = fb;
  bool shrunk = false;
  // The step was too long: cut b to a fifth and keep the last higher point as c, so 1, 0.2, 0.04
  // ends with b = 0.04 and c = 0.2.
  while (fb > fa) {
    if (b <= 1e-12) break;
    shrunk = true;
    c = b;
    fc = fb;
    b *= 0.2;
    if (b <= 1e-12) return fail(-1);
    fb = F(b);
  }
  if (!shrunk) {
    while (true) {
      // F is no higher at b, so reach further: from a = 0, b = 1 the trials are 5, 21, 85, as long
      // as F keeps falling.
      c = a + 5.0 * (b - a);
      if (c >= 1e12) return fail(-2);
      fc = F(c);
      if (fc < fb) {
        a = b;
        fa = fb;
        b = c;
        fb = fc;
        continue;
      }
      if (fc == fb) {  // a flat stretch: find where it starts
        while (c - a > tol) {
          double m = 0.5 * (a + c);
          double fm = F(m);
          if (fm == fc) {
            c = m;
          } else {
            a = m;
          }
        }
        return finish(c, fc);
      }
      break;
    }
  }

  for (int pass = 0; pass < kMaxRefine; ++pass) {
    double r = (b - a) / (c - a), k = 2.0;
    // A middle point close to one end makes a poor parabola, so the far end is pulled in: a = 0, b
    // = 0.2, c = 10 gives r = 0.02 and moves c to 0.4.
    while (r < 0.05) {
      c = a + (b - a) * k;
      fc = F(c);
      if (fc >= fb) {
        r = 1.05;
      } else {
        k *= 2.0;
        a = b;
        fa = fb;
        b = c;
        fb = fc;
      }
    }
    while (r > 0.95) {
      a = c - (c - b) * k;
      fa = F(a);
      if (fa > fb) {
        r = -0.05;
      } else {
        k *= 2.0;
        c = b;
        fc = fb;
        b = a;
        fb = fa;
      }
    }
    // Parabola At^2 + Bt + C through the three points: values 4, 1, 4 at 0, 1, 4 give A = 1, B =
    // -4, C = 4, hence t = 2 and a predicted q = 0.
    double d1 = b - a, d2 = c - a;
    double A = ((fc - fa) * d1 - d2 * (fb - fa)) / (d2 * d2 * d1 - d2 * d1 * d1);
    double B = ((fb - fa) - (b * b - a * a) * A) / d1;
    double C = fa - A * a * a - B * a;
    double t, q;
    if (A > 0.0 && std::isfinite(A)) {
      t = -B / (2.0 * A);
      q = (A * t + B) * t + C;
    } else {
      // no usable parabola: a golden-section point in the larger part
      t = (c - b > b - a) ? b + 0.381966 * (c - b) : b - 0.381966 * (b - a);
      // NaN makes the agreement test below false, as there is no prediction to compare.
      q = std::nan("");
    }
    if (!(t > a && t < c)) {
      t = (c - b > b - a) ? b + 0.381966 * (c - b) : b - 0.381966 * (b - a);
      q = std::nan("");
    }
    double ft = F(t);
    // Near zero a relative test breaks down; this divisor turns it into an absolute one, |ft - q|
    // < 1e-15.
    double D = std::fabs(ft) <= tol ? 1e-15 / tol : std::fabs(ft);
    if (std::fabs(ft - q) / D < tol) return finish(t, ft);
    if (c - a < tol) return ft < fb ? finish(t, ft) : finish(b, fb);
    if (t >= b) {
      if (ft >= fb) {
        c = t;
        fc = ft;
      } else {
        a = b;
        fa = fb;
        b = t;
        fb = ft;
      }
    } else {
      if (ft >= fb) {
        a = t;
        fa = ft;
      } else {
        c = b;
        fc = fb;
        b = t;
        fb = ft;
      }
    }
  }
  return finish(b, fb);
}

int32_t QoUtMinimiseDescend(QoTUtObjectiveFn f, QoTUtGradientFn grad, double* x, void* userData,
                            int32_t n, double gradTol, double lineTol, double fx,
                            int32_t maxIterations, double* finalValue, int32_t* iterations) {
  if (!grad) grad = QoUtMinimiseGradient;
  std::vector<double> g(static_cast<size_t>(n)), d(static_cast<size_t>(n));
  int32_t iter = 0;
  int32_t count = grad(f, x, userData, fx, n, g.data());
  auto norm = [&]() {
    double s = 0.0;
    for (double v : g) s += v * v;
    return std::sqrt(s);
  };
  while (count >= 0 && norm() > gradTol && iter < maxIterations) {
    for (int32_t i = 0; i < n; ++i) d[i] = -g[i];
    double t = 0.0, fnew = fx;
    int32_t ls = QoUtMinimiseLineSearch(x, userData, n, d.data(), fx, f, lineTol, &t, x, &fnew);
    if (ls < 0) {
      count = ls;
      break;
    }
    fx = fnew;
    ++iter;
    int32_t gc = grad(f, x, userData, fx, n, g.data());
    if (gc < 0) {
      count = gc;
      break;
    }
    count += ls + gc;
  }
  if (finalValue) *finalValue = fx;
  if (iterations) *iterations = iter;
  return count;
}

int32_t QoUtMinimise(QoTUtObjectiveFn f, QoTUtGradientFn grad, double* x, void* userData, int32_t n,
                     double gradTol, double lineTol, int32_t evaluateOnly, int32_t maxIterations,
                     double* finalValue, int32_t* iterations) {
  if (!f || !x || n < 1) return -1;
  double fx = f(x, userData);
  if (iterations) *iterations = 0;
  if (finalValue) *finalValue = fx;
  if (evaluateOnly) return 1;
  // The 1 is the evaluation above; it also turns the line search's -1 and -2 into 0 and -1, both
  // answered as -1.
  int32_t total = QoUtMinimiseDescend(f, grad, x, userData, n, gradTol, lineTol, fx, maxIterations,
                                      finalValue, iterations) +
                  1;
  return total <= 0 ? -1 : total;
}

double QoUtTableFunctionValue(const double* x, void* table) {
  const auto* t = static_cast<const QoTUtTableFunction*>(table);
  if (!x || !t || !t->values || t->count < 1) return 0.0;
  if (*x < t->xmin || t->count == 1 || !t->abscissae) return t->values[0] * t->scale;
  if (*x > t->xmax) return t->values[t->count - 1] * t->scale;
  int32_t order = std::clamp(t->order, 0, t->count - 1);
  int32_t h = (order + 1) / 2;
  int32_t i = std::min(h, t->count - 1);
  while (i < t->count - 1 && t->abscissae[i] < *x) ++i;
  // Centres the samples on x: order 3 gives h = 2, so i = 5 uses samples 3 to 6. Near the ends the
  // clamp keeps all order + 1 samples inside the table.
  int32_t start = std::clamp(i - h, 0, t->count - 1 - order);
  double out = 0.0;
  QoErr e = 0;
  QoUtInterpLagrange(*x, t->abscissae + start, t->values + start, order, 1, 1, &out, e);
  return out * t->scale;
}
