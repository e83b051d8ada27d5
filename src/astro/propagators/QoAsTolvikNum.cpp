/*
 * Integrates first-order differential equations with an Adams predictor-corrector of varying order
 * and step, and supplies root search, quadrature and anomaly conversion. QoAsTolvikIntegrate
 * limits y[2] and hands over to QoAsTolvikOde, which repeats Step until x reaches or passes tout
 * and then interpolates in the difference table. Table, step size and flags stay in the caller's
 * work and iwork between calls, so a continued run needs the same arrays back unchanged. g_noRound
 * and g_zero are shared by all callers, so runs of the same tool must not overlap. Conversions
 * from mean anomaly go through QoAsTolvikKepler.
 */
#include "astro/propagators/QoAsTolvikNum.h"

#include <algorithm>
#include <cmath>

#include "core/QoMMem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Two and four times 2.2e-16, the relative spacing of doubles. A step below kFourU |x| is treated
// as too small to advance x.
constexpr double kTwoU = 4.4e-16;
constexpr double kFourU = 8.8e-16;
constexpr int kMaxSteps = 300;

// kTwo[k] is 2^(k+1), indexed by the order k itself, whereas kGStar is indexed by the order minus
// one.
const double kTwo[13] = {2.0,   4.0,   8.0,    16.0,   32.0,   64.0,  128.0,
                         256.0, 512.0, 1024.0, 2048.0, 4096.0, 8192.0};
const double kGStar[13] = {0.500,   0.0833,  0.0417,  0.0264,  0.0188,  0.0143, 0.0114,
                           0.00936, 0.00789, 0.00679, 0.00592, 0.00524, 0.00468};

// The no-rounding switch lives here while the driver runs.
bool g_noRound = false;

// Work-area layout (0-based offsets of the method's scalars and arrays).
enum : int {
  // The distance to the next offset is the array's length: 12 for alpha, 13 for sig and g, which
  // are also used at order + 1.
  kAlpha = 0,
  kBeta = 12,
  kSig = 24,
  kV = 37,
  kW = 49,
  kG = 61,
  kPhase = 74,
  kPsi = 75,
  kX = 87,
  kH = 88,
  kHold = 89,
  kStart = 90,
  kTold = 91,
  kDelSgn = 92,
  // From here on come yy, wt, p, yp and ypout with neqn values each, then phi with 16 neqn, which
  // makes the 21 neqn of QoAsTolvikWorkSize.
  kYy = 100
};
// Integer work: 0 ns, 1 no-rounding switch, 2 k, 3 kold, 4 isnold.

struct StepArgs {
  QoTTolvikRateFn f;
  void* ctx;
  int neqn;
  double* phi;  // neqn x 16, column i at phi + i neqn (0-based columns)
  double* p;
  double* yp;
  double* psi;
  double* alpha;
  double* beta;
  double* sig;
  double* v;
  double* w;
  double* g;
};

inline double& Phi(const StepArgs& a, int l, int i) { return a.phi[(i - 1) * a.neqn + l]; }

// One step of the Adams method (1-based orders and columns as in the published method).
int32_t Step(StepArgs& a, double& x, double* y, double& h, double& eps, const double* wt,
             bool& start, double& hold, int& k, int& kold, bool& crash, bool& phase1, int& ns) {
  // Tries one step and retries inside until it is accepted. A return of 0 with crash set means
  // that no step was taken and that h or eps has been raised to a value worth trying again; a
  // nonzero return comes from the rate function.
  const int neqn = a.neqn;
  double* psi = a.psi - 1;  // 1-based views
  double* alpha = a.alpha - 1;
  double* beta = a.beta - 1;
  double* sig = a.sig - 1;
  double* v = a.v - 1;
  double* w = a.w - 1;
  double* g = a.g - 1;
  double* p = a.p;
  double* yp = a.yp;

  crash = true;
  if (std::fabs(h) < kFourU * std::fabs(x)) {
    h = std::copysign(kFourU * std::fabs(x), h);
    return 0;
  }
  const double p5eps = 0.5 * eps;
  double round = 0.0;
  // Estimates the rounding error of y in units of the weights. If half the tolerance lies below it
  // the request cannot be met, so eps is raised just enough for the next call to pass this test.
  for (int l = 0; l < neqn; ++l) round += (y[l] / wt[l]) * (y[l] / wt[l]);
  round = kTwoU * std::sqrt(round);
  if (p5eps < round) {
    eps = 2.0 * round * (1.0 + kFourU);
    return 0;
  }
  crash = false;
  g[1] = 1.0;
  g[2] = 0.5;
  sig[1] = 1.0;
  if (start) {
    if (int32_t code = a.f(a.ctx, x, y, yp)) return code;
    double sum = 0.0;
    for (int l = 0; l < neqn; ++l) {
      // A run starts at order 1: column 1 holds the derivative and the next difference is zero.
      Phi(a, l, 1) = yp[l];
      Phi(a, l, 2) = 0.0;
      sum += (yp[l] / wt[l]) * (yp[l] / wt[l]);
    }
    sum = std::sqrt(sum);
    double absh = std::fabs(h);
    // Limits the first step so that 16 sum h^2 does not exceed eps. With sum = 1 and eps = 1e-6
    // the step becomes 0.00025, and 16 h^2 is exactly 1e-6.
    if (eps < 16.0 * sum * h * h) absh = 0.25 * std::sqrt(eps / sum);
    h = std::copysign(std::max(absh, kFourU * std::fabs(x)), h);
    // A previous step of zero differs from any real h, so block 1 resets ns and computes fresh
    // coefficients.
    hold = 0.0;
    k = 1;
    kold = 0;
    start = false;
    phase1 = true;
    g_noRound = true;
    // Close to the rounding limit the additions to y are compensated: columns 15 and 16 of phi
    // carry the part lost in the corrector and in the predictor.
    if (p5eps <= 100.0 * round) {
      g_noRound = false;
      for (int l = 0; l < neqn; ++l) Phi(a, l, 15) = 0.0;
    }
  }
  int ifail = 0;
  for (;;) {
    // block 1: coefficients of this step
    const int kp1 = k + 1, kp2 = k + 2, km1 = k - 1, km2 = k - 2;
    // ns counts the steps taken with the present size, up to kold + 1. Coefficients with an index
    // below ns no longer change, so only the rest are recomputed, and none when k < ns.
    if (h != hold) ns = 0;
    if (ns <= kold) ns = ns + 1;
    const int nsp1 = ns + 1;
    if (k >= ns) {
      beta[ns] = 1.0;
      alpha[ns] = 1.0 / ns;
      double temp1 = h * ns;
      sig[nsp1] = 1.0;
      // psi[i] becomes the sum of the last i step sizes. For h = 0.1 after a step of 0.2 at order
      // 2: psi[1] = 0.1, beta[2] = 0.1 / 0.2 = 0.5, temp1 = 0.3, alpha[2] = 1/3 and psi[2] = 0.3.
      // The old psi[i - 1] must be read before it is overwritten.
      for (int i = nsp1; i <= k; ++i) {
        const double temp2 = psi[i - 1];
        psi[i - 1] = temp1;
        beta[i] = beta[i - 1] * psi[i - 1] / temp2;
        temp1 = temp2 + h;
        alpha[i] = h / temp1;
        sig[i + 1] = i * alpha[i] * sig[i];
      }
      psi[k] = temp1;
      if (ns <= 1) {
        for (int iq = 1; iq <= k; ++iq) {
          v[iq] = 1.0 / (iq * (iq + 1));
          w[iq] = v[iq];
        }
      } else {
        // After a raise in order v has no entry k yet. It gets its starting value, and the entries
        // below it are brought up to the present ns.
        if (k > kold) {
          v[k] = 1.0 / (k * kp1);
          const int nsm2 = ns - 2;
          for (int j = 1; j <= nsm2; ++j) {
            const int i = k - j;
            v[i] = v[i] - alpha[j + 1] * v[i + 1];
          }
        }
        const int limit1 = kp1 - ns;
        const double temp5 = alpha[ns];
        for (int iq = 1; iq <= limit1; ++iq) {
          v[iq] = v[iq] - temp5 * v[iq + 1];
          w[iq] = v[iq];
        }
        g[nsp1] = w[1];
      }
      // Each sweep shortens w by one entry and leaves the next integration coefficient in w[1].
      for (int i = ns + 2; i <= kp1; ++i) {
        const int limit2 = kp2 - i;
        const double temp6 = alpha[i - 1];
        for (int iq = 1; iq <= limit2; ++iq) w[iq] = w[iq] - temp6 * w[iq + 1];
        g[i] = w[1];
      }
    }
    // block 2: predict, evaluate, estimate the local errors
    for (int i = nsp1; i <= k; ++i)
      for (int l = 0; l < neqn; ++l) Phi(a, l, i) *= beta[i];
    // The old column k + 1 is kept in k + 2 for the error estimate at order k + 1, and k + 1 is
    // cleared so that the running sums below start from zero.
    for (int l = 0; l < neqn; ++l) {
      Phi(a, l, kp2) = Phi(a, l, kp1);
      Phi(a, l, kp1) = 0.0;
      p[l] = 0.0;
    }
    // Must run from column k down to 1, since each column adds the already updated one above it.
    // Afterwards column 1 holds the predicted derivative, which the error estimates compare with
    // the evaluated one.
    for (int j = 1; j <= k; ++j) {
      const int i = kp1 - j;
      for (int l = 0; l < neqn; ++l) {
        p[l] += g[i] * Phi(a, l, i);
        Phi(a, l, i) += Phi(a, l, i + 1);
      }
    }
    if (!g_noRound) {
      for (int l = 0; l < neqn; ++l) {
        const double tau = h * p[l] - Phi(a, l, 15);
        p[l] = y[l] + tau;
        Phi(a, l, 16) = (p[l] - y[l]) - tau;
      }
    } else {
      for (int l = 0; l < neqn; ++l) p[l] = y[l] + h * p[l];
    }
    const double xold = x;
    x = x + h;
    const double absh = std::fabs(h);
    if (int32_t code = a.f(a.ctx, x, p, yp)) return code;
    double erkm2 = 0.0, erkm1 = 0.0, erk = 0.0;
    for (int l = 0; l < neqn; ++l) {
      const double temp3 = 1.0 / wt[l];
      const double temp4 = yp[l] - Phi(a, l, 1);
      // The sums for orders k - 2 and k - 1 exist only from k = 3 and k = 2 on; the same tests
      // guard their scaling and use below.
      if (km2 > 0) erkm2 += ((Phi(a, l, km1) + temp4) * temp3) * ((Phi(a, l, km1) + temp4) * temp3);
      if (km2 >= 0) erkm1 += ((Phi(a, l, k) + temp4) * temp3) * ((Phi(a, l, k) + temp4) * temp3);
      erk += (temp4 * temp3) * (temp4 * temp3);
    }
    if (km2 > 0) erkm2 = absh * sig[km1] * kGStar[km2 - 1] * std::sqrt(erkm2);
    if (km2 >= 0) erkm1 = absh * sig[k] * kGStar[km1 - 1] * std::sqrt(erkm1);
    const double temp5 = absh * std::sqrt(erk);
    // err decides whether the step is accepted, while erk and its lower-order companions steer the
    // order and the next step size.
    const double err = temp5 * (g[k] - g[kp1]);
    erk = temp5 * sig[kp1] * kGStar[k - 1];
    int knew = k;
    // The order drops when both lower estimates are no larger than erk. At k = 2 there is only one
    // of them, and it must be at most half of erk.
    if (km2 > 0) {
      if (std::max(erkm1, erkm2) <= erk) knew = km1;
    } else if (km2 == 0) {
      if (erkm1 <= 0.5 * erk) knew = km1;
    }
    if (err > eps) {
      // block 3: failed step; restore and retry smaller
      phase1 = false;
      x = xold;
      // Undoes the sums and the beta scaling of block 2. Going upwards matters here, because
      // column i + 1 must still hold its summed value when column i is restored.
      for (int i = 1; i <= k; ++i) {
        const double temp1 = 1.0 / beta[i];
        for (int l = 0; l < neqn; ++l) Phi(a, l, i) = temp1 * (Phi(a, l, i) - Phi(a, l, i + 1));
      }
      for (int i = 2; i <= k; ++i) psi[i - 1] = psi[i] - h;
      ++ifail;
      // The step is halved on the first three failures. Later ones may cut it further, by
      // sqrt(p5eps / erk), and from the third failure on the order is 1.
      double temp2 = 0.5;
      if (ifail > 3 && p5eps < 0.25 * erk) temp2 = std::sqrt(p5eps / erk);
      if (ifail >= 3) knew = 1;
      h = temp2 * h;
      k = knew;
      ns = 0;
      if (std::fabs(h) < kFourU * std::fabs(x)) {
        crash = true;
        h = std::copysign(kFourU * std::fabs(x), h);
        eps = eps + eps;
        return 0;
      }
      continue;
    }
    // block 4: successful step; correct, evaluate, choose order and step
    kold = k;
    hold = h;
    const double temp1 = h * g[kp1];
    if (!g_noRound) {
      for (int l = 0; l < neqn; ++l) {
        const double temp3 = y[l];
        const double rho = temp1 * (yp[l] - Phi(a, l, 1)) - Phi(a, l, 16);
        y[l] = p[l] + rho;
        Phi(a, l, 15) = (y[l] - p[l]) - rho;
        p[l] = temp3;
      }
    } else {
      for (int l = 0; l < neqn; ++l) {
        const double temp3 = y[l];
        y[l] = p[l] + temp1 * (yp[l] - Phi(a, l, 1));
        p[l] = temp3;
      }
    }
    // Second evaluation of the step, at the corrected y, so that the difference table is built on
    // the accepted solution.
    if (int32_t code = a.f(a.ctx, x, y, yp)) return code;
    for (int l = 0; l < neqn; ++l) {
      Phi(a, l, kp1) = yp[l] - Phi(a, l, 1);
      Phi(a, l, kp2) = Phi(a, l, kp1) - Phi(a, l, kp2);
    }
    // Adding the new difference to every column turns the predicted table into that of the new
    // point; column 1 is now yp.
    for (int i = 1; i <= k; ++i)
      for (int l = 0; l < neqn; ++l) Phi(a, l, i) += Phi(a, l, kp1);
    double erkp1 = 0.0;
    // During the starting phase each accepted step raises the order and doubles h. It ends at
    // order 12, when a lower order looks better, or after a failed step.
    if (knew == km1 || k == 12) phase1 = false;
    bool raise = false, lower = false;
    if (phase1) {
      raise = true;
    } else if (knew == km1) {
      lower = true;
    } else if (kp1 <= ns) {
      // The estimate for order k + 1 is formed only when enough steps of equal size lie behind,
      // which is what kp1 <= ns tests.
      for (int l = 0; l < neqn; ++l) erkp1 += (Phi(a, l, kp2) / wt[l]) * (Phi(a, l, kp2) / wt[l]);
      erkp1 = absh * kGStar[kp1 - 1] * std::sqrt(erkp1);
      if (k <= 1) {
        raise = erkp1 < 0.5 * erk;
      } else if (erkm1 <= std::min(erk, erkp1)) {
        lower = true;
      } else if (!(erkp1 >= erk || k == 12)) {
        raise = true;
      }
    }
    if (raise) {
      k = kp1;
      erk = erkp1;
    } else if (lower) {
      k = km1;
      erk = erkm1;
    }
    // Doubles h if the error predicted for the doubled step, erk 2^(k+1), still fits within half
    // the tolerance, keeps h if erk itself fits, and otherwise shrinks it by a factor between 0.5
    // and 0.9. With k = 2 and p5eps = 5e-7, erk = 5e-8 doubles the step, while erk = 1e-6 gives
    // 0.5^(1/3) = 0.79.
    double hnew = h + h;
    if (!phase1 && p5eps < erk * kTwo[k]) {
      hnew = h;
      if (p5eps < erk) {
        const double r = std::pow(p5eps / erk, 1.0 / (k + 1));
        hnew = absh * std::max(0.5, std::min(0.9, r));
        hnew = std::copysign(std::max(hnew, kFourU * std::fabs(x)), h);
      }
    }
    h = hnew;
    return 0;
  }
}

}  // namespace

// Evaluates the polynomial behind the last step at xout, using kold + 1 columns, and neither calls
// the rate function nor changes the table. At xout = x, hi is 0 and rho vanishes beyond its first
// entry, so yout is y and ypout is column 1.
void QoAsTolvikOdeInterp(double x, const double* y, double xout, double* yout, double* ypout,
                         int32_t neqn, int32_t kold, const double* phi, const double* psi) {
  double g[14], w[14], rho[14];
  g[1] = 1.0;
  rho[1] = 1.0;
  const double hi = xout - x;
  const int ki = kold + 1;
  const int kip1 = ki + 1;
  for (int i = 1; i <= ki; ++i) w[i] = 1.0 / i;
  double term = 0.0;
  for (int j = 2; j <= ki; ++j) {
    const double psijm1 = psi[j - 2];
    const double gamma = (hi + term) / psijm1;
    const double eta = hi / psijm1;
    const int limit1 = kip1 - j;
    for (int i = 1; i <= limit1; ++i) w[i] = gamma * w[i] - eta * w[i + 1];
    g[j] = w[1];
    rho[j] = gamma * rho[j - 1];
    term = psijm1;
  }
  for (int l = 0; l < neqn; ++l) {
    ypout[l] = 0.0;
    yout[l] = 0.0;
  }
  // Starts with the highest differences, which are usually the smallest, so that less of them is
  // lost in the sum.
  for (int j = 1; j <= ki; ++j) {
    const int i = kip1 - j;
    for (int l = 0; l < neqn; ++l) {
      yout[l] += g[i] * phi[(i - 1) * neqn + l];
      ypout[l] += rho[i] * phi[(i - 1) * neqn + l];
    }
  }
  for (int l = 0; l < neqn; ++l) yout[l] = y[l] + hi * yout[l];
}

int32_t QoAsTolvikOde(QoTTolvikRateFn f, void* context, int32_t neqn, double* y, double* t,
                      double tout, double* relerr, double* abserr, int32_t* flag, double* work,
                      int32_t* iwork) {
  const int32_t entryFlag = *flag;
  if (neqn < 1 || *t == tout || *relerr < 0.0 || *abserr < 0.0) {
    *flag = 6;
    return 0;
  }
  double eps = std::max(*relerr, *abserr);
  if (eps <= 0.0 || *flag == 0) {
    *flag = 6;
    return 0;
  }
  double& x = work[kX];
  double& h = work[kH];
  double& hold = work[kHold];
  double& told = work[kTold];
  double& delsgn = work[kDelSgn];
  const int isn = *flag < 0 ? -1 : 1;
  int iflag = std::abs(*flag);
  // A continued call must begin exactly where the last one stopped and bring back a flag from 2 to
  // 5 in size; anything else is invalid input.
  if (iflag != 1 && (*t != told || iflag < 2 || iflag > 5)) {
    *flag = 6;
    return 0;
  }
  double* yy = work + kYy;
  double* wt = yy + neqn;
  StepArgs a{f,         context,     neqn,          nullptr,      nullptr,
             nullptr,   work + kPsi, work + kAlpha, work + kBeta, work + kSig,
             work + kV, work + kW,   work + kG};
  a.p = wt + neqn;
  a.yp = a.p + neqn;
  double* ypout = a.yp + neqn;
  a.phi = ypout + neqn;
  int& ns = iwork[0];
  int& k = iwork[2];
  int& kold = iwork[3];
  int& isnold = iwork[4];
  bool start = work[kStart] > 0.0;
  bool phase1 = work[kPhase] > 0.0;
  // The switch is shared by all runs, so a continued run reloads its own setting from iwork.
  if (iflag != 1) g_noRound = iwork[1] != -1;
  // Runs on every normal return, including those with flags 3 to 5, so that the next call can
  // resume.
  auto save = [&] {
    work[kStart] = start ? 1.0 : -1.0;
    work[kPhase] = phase1 ? 1.0 : -1.0;
    iwork[1] = g_noRound ? 1 : -1;
  };

  const double del = tout - *t;
  const double absdel = std::fabs(del);
  // With a positive flag the steps may run past tout, up to ten intervals from t: for t = 0 and
  // tout = 1 the rate function may be called up to 10. It must be defined there, or the flag must
  // be negative.
  const double tend = isn < 0 ? tout : *t + 10.0 * del;
  int nostep = 0, kle4 = 0;
  bool stiff = false;
  // The two tolerances become one eps and a set of weights. For relerr = 1e-6 and abserr = 1e-9,
  // eps is 1e-6, releps is 1 and abseps is 0.001.
  const double releps = *relerr / eps;
  const double abseps = *abserr / eps;
  // The run starts afresh on a first call, after a call that had to stop exactly at tout, or when
  // the direction reverses. Only here is y read; a plain continuation goes on from yy, so changes
  // the caller makes to y in between have no effect.
  if (iflag == 1 || isnold < 0 || delsgn * del <= 0.0) {
    start = true;
    x = *t;
    for (int l = 0; l < neqn; ++l) yy[l] = y[l];
    delsgn = del < 0.0 ? -1.0 : 1.0;
    h = std::copysign(std::max(std::fabs(tout - x), kFourU * std::fabs(x)), tout - x);
  }
  for (;;) {
    // x has reached or passed tout. The answer is interpolated while x and yy stay ahead in work,
    // so a next tout inside the same step costs no evaluation.
    if (std::fabs(x - *t) >= absdel) {
      QoAsTolvikOdeInterp(x, yy, tout, y, ypout, neqn, kold, a.phi, a.psi);
      *flag = 2;
      *t = tout;
      told = *t;
      isnold = isn;
      save();
      return 0;
    }
    // What is left is too short for Step to accept, so one Euler step closes the gap to tout.
    if (isn < 0 && std::fabs(tout - x) < kFourU * std::fabs(x)) {
      h = tout - x;
      if (int32_t code = f(context, x, yy, a.yp)) {
        *flag = entryFlag;
        return code;
      }
      for (int l = 0; l < neqn; ++l) y[l] = yy[l] + h * a.yp[l];
      *flag = 2;
      *t = tout;
      told = *t;
      isnold = isn;
      save();
      return 0;
    }
    if (nostep >= kMaxSteps) {
      *flag = isn * (stiff ? 5 : 4);
      for (int l = 0; l < neqn; ++l) y[l] = yy[l];
      *t = x;
      told = *t;
      isnold = 1;
      save();
      return 0;
    }
    h = std::copysign(std::min(std::fabs(h), std::fabs(tend - x)), h);
    // Step divides by these weights, so with abserr = 0 no component may be zero.
    for (int l = 0; l < neqn; ++l) wt[l] = releps * std::fabs(yy[l]) + abseps;
    bool crash = false;
    if (int32_t code = Step(a, x, yy, h, eps, wt, start, hold, k, kold, crash, phase1, ns)) {
      *flag = entryFlag;
      return code;
    }
    // Hands the raised tolerances back in the original proportion. Calling again with the returned
    // flag continues with them.
    if (crash) {
      *flag = isn * 3;
      *relerr = eps * releps;
      *abserr = eps * abseps;
      for (int l = 0; l < neqn; ++l) y[l] = yy[l];
      *t = x;
      told = *t;
      isnold = 1;
      save();
      return 0;
    }
    ++nostep;
    // Counts consecutive steps of order 4 or less. Fifty in a row mark the problem as stiff, which
    // shows only if the step limit is reached.
    ++kle4;
    if (kold > 4) kle4 = 0;
    if (kle4 >= 50) stiff = true;
  }
}

// The inclination is limited once per call, before the driver runs, and not during the steps.
int32_t QoAsTolvikIntegrate(QoTTolvikRateFn f, void* context, int32_t neqn, double* y, double* t,
                            double tout, double* relerr, double* abserr, int32_t* flag,
                            double* work, int32_t* iwork) {
  constexpr double kMinIncl = 1.7453292519943297e-07;
  if (neqn >= 3) y[2] = std::min(std::max(y[2], kMinIncl), kPi - kMinIncl);
  return QoAsTolvikOde(f, context, neqn, y, t, tout, relerr, abserr, flag, work, iwork);
}

// Splits the range into count panels and sums all integrands at the same points. A count below 1
// or nv outside 1 to 16 returns 0 with the results at zero. If the integrand fails, the results
// hold an unscaled partial sum.
int32_t QoAsTolvikGaussLegendre(double lower, double upper, int32_t count, int32_t nv,
                                QoTTolvikIntegrandFn integrand, void* context, double* results) {
  static const double kNode[4] = {0.18343464249565, 0.525532409916329, 0.796666477413627,
                                  0.960289856497536};
  static const double kWeight[4] = {0.362683783378362, 0.313706645877887, 0.222381034453375,
                                    0.101228536290376};
  double values[16];
  for (int32_t j = 0; j < nv; ++j) results[j] = 0.0;
  if (count < 1 || nv < 1 || nv > 16) return 0;
  const double h = (upper - lower) / count;
  for (int32_t s = 0; s < count; ++s) {
    const double x0 = lower + s * h;
    for (int n = 0; n < 4; ++n) {
      // The nodes lie symmetrically about the panel centre, so each tabulated one serves twice:
      // over [0, 2] with one panel the first pair is 1.1834 and 0.8166.
      for (double side : {1.0 + kNode[n], 1.0 - kNode[n]}) {
        if (int32_t code = integrand(context, x0 + side * h / 2.0, values)) return code;
        for (int32_t j = 0; j < nv; ++j) results[j] += kWeight[n] * values[j];
      }
    }
  }
  for (int32_t j = 0; j < nv; ++j) results[j] *= h / 2.0;
  return 0;
}

namespace {
// Everything the search remembers between calls; b and c themselves stay with the caller. The
// previous iterate is a, and fx is the larger end value at the start.
struct ZeroState {
  double a = 0, fa = 0, fb = 0, fc = 0, re = 0, ae = 0, fx = 0, width = 0;
  int count = 0, steps = 0;
};
ZeroState g_zero;
}  // namespace

int32_t QoAsTolvikZero(double* x, double fx, double* b, double* c, double relerr, double abserr,
                       int32_t* status) {
  ZeroState& z = g_zero;
  double& B = *b;
  double& Cc = *c;
  auto sameSign = [](double u, double v) { return (u > 0.0) == (v > 0.0); };
  // The first three calls follow a fixed order: a status of 0 or more asks for f at c, -1 stores
  // it and asks for f at b, -2 stores that and begins the search. From then on each call with -3
  // brings f at the new b.
  if (*status >= 0) {
    z.re = relerr > 2.2e-16 ? relerr : 2.2e-16;
    z.ae = abserr > 0.0 ? abserr : 0.0;
    z.steps = 0;
    z.width = std::fabs(B - Cc);
    z.a = Cc;
    *x = Cc;
    *status = -1;
    return 0;
  }
  if (*status == -1) {
    z.fc = fx;
    *x = B;
    *status = -2;
    return 0;
  }
  if (*status == -2) {
    z.fb = fx;
    z.count = 2;
    z.fx = std::max(std::fabs(z.fc), std::fabs(z.fb));
    z.fa = z.fc;
  } else {
    z.fb = fx;
    if (z.fb == 0.0) {
      *status = 2;
      return 0;
    }
    ++z.count;
    // If the new b has the sign of c, the previous iterate takes the place of c, which keeps a
    // sign change bracketed once there is one.
    if (sameSign(z.fb, z.fc)) {
      Cc = z.a;
      z.fc = z.fa;
    }
  }
  // Swaps the ends so that b has the smaller function value and remains the best estimate.
  if (std::fabs(z.fc) < std::fabs(z.fb)) {
    z.a = B;
    z.fa = z.fb;
    B = Cc;
    z.fb = z.fc;
    Cc = z.a;
    z.fc = z.fa;
  }
  // m is half the bracket with its sign, pointing from b to c; the search ends when it is within
  // the tolerance.
  const double m = (Cc - B) / 2.0;
  const double tol = z.re * std::fabs(B) + z.ae;
  if (std::fabs(m) <= tol) {
    if (z.fb == 0.0)
      *status = 2;
    else if (!sameSign(z.fb, z.fc))
      *status = std::fabs(z.fb) <= z.fx ? 1 : 3;
    else
      *status = 4;
    return 0;
  }
  if (z.count > 499) {
    *status = 5;
    return 0;
  }
  double s = (B - z.a) * z.fb;
  double q = z.fa - z.fb;
  // s is kept non-negative and q carries the sign, so the secant step s / q can be tested by
  // products and is divided only once it is accepted.
  if (s < 0.0) {
    s = -s;
    q = -q;
  }
  z.a = B;
  z.fa = z.fb;
  ++z.steps;
  bool bisect = false;
  // After a few steps the bracket must have shrunk eightfold against the stored width; until it
  // has, every further step bisects.
  if (z.steps >= 4) {
    if (8.0 * std::fabs(m) < z.width) {
      z.steps = 0;
      z.width = std::fabs(m);
    } else {
      bisect = true;
    }
  }
  if (bisect) {
    B = (B + Cc) / 2.0;
  } else if (s <= std::fabs(q) * tol) {
    B += std::copysign(tol, m);
  } else if (s < m * q) {
    // The secant step is taken only if it stays short of the midpoint. For x^2 - 2 with b = 1 and
    // c = 2: s = 1, q = 3 and m = 0.5, so s < 1.5 and b moves to 1.3333.
    B += s / q;
  } else {
    B = (B + Cc) / 2.0;
  }
  *x = B;
  *status = -3;
  return 0;
}

int32_t QoAsTolvikKepler(double* M, double e, double* E, double* sinE, double* cosE) {
  constexpr double kLimit = 3.141592653689793;  // pi + 1e-10
  double m = *M;
  while (m < -kLimit) m += 2.0 * kPi;
  // An angle within 1e-10 beyond pi is set to pi rather than wrapped, which would flip its sign.
  if (m < -kPi) m = -kPi;
  while (m > kLimit) m -= 2.0 * kPi;
  if (m > kPi) m = kPi;
  *M = m;
  // The equation is solved for |M| and the sign restored at the end, since E is an odd function of
  // M.
  const double x = std::fabs(m);
  const double sx = std::sin(x);
  double ecc = x + e * sx / (1.0 - std::sin(x + e) + sx);
  double s = std::sin(ecc), c = std::cos(ecc);
  for (int pass = 0; pass < 10; ++pass) {
    const double f = e * s + x - ecc;
    const double fp = 1.0 - e * c;
    // A Newton step with a second-order term in the denominator, which speeds up convergence.
    const double d = f / (fp + e * s * f / (2.0 * fp));
    ecc += d;
    if (std::fabs(d) < 1e-8) {
      const double s1 = s + d * c;  // first-order rotation
      c = c - d * s;
      s = s1;
      if (m <= 0.0) {
        ecc = -ecc;
        s = -s;
      }
      *E = ecc;
      *sinE = s;
      *cosE = c;
      return 0;
    }
    if (std::fabs(d) <= 1e-5) {
      // small corrections rotate sin E and cos E without a trigonometric call
      const double cd = 1.0 - d * d / 2.0;
      const double s1 = s * cd + d * c;
      c = c * cd - d * s;
      s = s1;
    } else {
      s = std::sin(ecc);
      c = std::cos(ecc);
    }
  }
  *E = m <= 0.0 ? -ecc : ecc;
  *sinE = m <= 0.0 ? -s : s;
  *cosE = c;
  // The last iterate has been written even though it did not converge.
  return -1;
}

// Converts through E: codes 1 and 2 solve Kepler's equation for it, 3 and 4 take the angle as E, 5
// and 6 get it from nu. Results formed with atan lose whole revolutions, so callers must reduce M
// likewise before taking differences. For code 4, e = 0.5 and E = 90 degrees give nu = 2
// atan(sqrt(3)) = 120 degrees.
int32_t QoAsTolvikConvAnomaly(int32_t code, double angle, double e, double* result) {
  if (!(e < 1.0)) return -1;
  double E = angle;
  if (code == 1 || code == 2) {
    double m = angle, s, c;
    // a Kepler solve that did not converge leaves no anomaly to speak of
    if (QoAsTolvikKepler(&m, e, &E, &s, &c) != 0) return -1;
    if (code == 1) {
      *result = E;
      return 0;
    }
  }
  if (code == 5 || code == 6)
    E = 2.0 * std::atan(std::sqrt((1.0 - e) / (1.0 + e)) * std::tan(angle / 2.0));
  switch (code) {
    case 2:
    case 4:
      *result = 2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(E / 2.0));
      return 0;
    case 3:
    case 5:
      *result = E - e * std::sin(E);
      return 0;
    case 6:
      *result = E;
      return 0;
    default:
      return -1;
  }
}

double QoAsTolvikAngle2Pi(double x) {
  if (x >= 0.0 && x < 2.0 * kPi) return x;
  // fmod keeps the sign of x, hence the shift for negative input: -0.5 becomes 5.783.
  double r = std::fmod(x, 2.0 * kPi);
  if (r < 0.0) r += 2.0 * kPi;
  return r;
}

int32_t QoAsTolvikRound(const double* x) {
  if (*x == 0.0) return 0;
  // Adding the half on the side of the sign makes -2.5 become -3 and 2.4 become 2.
  return static_cast<int32_t>(*x > 0.0 ? std::trunc(*x + 0.5) : std::trunc(*x - 0.5));
}

int32_t QoAsTolvikISign(int32_t a, int32_t b) {
  const int32_t m = a < 0 ? -a : a;
  return b < 0 ? -m : m;
}

double* QoAsTolvikFactTable(int32_t n) {
  // A negative n also gives null. Beyond n = 170 the entries exceed the range of a double and
  // become infinite.
  if (n < 0) return nullptr;
  QoErr err = 0;
  auto* t =
      static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(n) + 1, sizeof(double), err));
  if (!t || err) return nullptr;
  t[0] = 1.0;
  for (int32_t j = 1; j <= n; ++j) t[j] = j * t[j - 1];
  return t;
}

// For k = 2 and n = 5 the result is 3 * 4 * 5 = 60 and k becomes 5. If k is already n or more, the
// product is 1 and k stays as it is.
double QoAsTolvikFactRatio(int32_t n, int32_t* k) {
  double r = 1.0;
  for (int32_t j = *k + 1; j <= n; ++j) r *= j;
  if (*k < n) *k = n;
  return r;
}
