// Runge-Kutta-Fehlberg 7(8) with step control, landing exactly on each requested time, and
// the impact test that ends a decaying orbit.
#include <cmath>

#include "astro/propagators/QoAsPropProgress.h"
#include "astro/propagators/vorl/QoVorl.h"

namespace {

// Polar radius in metres and squared eccentricity of the ellipsoid; with kMargin they set the
// impact surface 10 km above it, about 6388 km from the centre at the equator.
constexpr double kPolar = 6356753.31513222;
constexpr double kE2 = 0.0066943786651039;
constexpr double kMargin = 10000.0;
constexpr double kRelTol = 1e-13;
constexpr double kAbsTol = 1e-10;

constexpr double kC[13] = {0,       2.0 / 27, 1.0 / 9, 1.0 / 6, 5.0 / 12, 0.5, 5.0 / 6,
                           1.0 / 6, 2.0 / 3,  1.0 / 3, 1,       0,        1};
// Row i holds the weights of stages 0 to i-1, and the entries left out are zero. QoVorlTableau
// hands the table out flat, so weight (i, j) sits at a[12 * i + j].
constexpr double kA[13][12] = {
    {},
    {2.0 / 27},
    {1.0 / 36, 1.0 / 12},
    {1.0 / 24, 0, 1.0 / 8},
    {5.0 / 12, 0, -25.0 / 16, 25.0 / 16},
    {1.0 / 20, 0, 0, 1.0 / 4, 1.0 / 5},
    {-25.0 / 108, 0, 0, 125.0 / 108, -65.0 / 27, 125.0 / 54},
    {31.0 / 300, 0, 0, 0, 61.0 / 225, -2.0 / 9, 13.0 / 900},
    {2, 0, 0, -53.0 / 6, 704.0 / 45, -107.0 / 9, 67.0 / 90, 3},
    {-91.0 / 108, 0, 0, 23.0 / 108, -976.0 / 135, 311.0 / 54, -19.0 / 60, 17.0 / 6, -1.0 / 12},
    {2383.0 / 4100, 0, 0, -341.0 / 164, 4496.0 / 1025, -301.0 / 82, 2133.0 / 4100, 45.0 / 82,
     45.0 / 164, 18.0 / 41},
    {3.0 / 205, 0, 0, 0, 0, -6.0 / 41, -3.0 / 205, -3.0 / 41, 3.0 / 41, 6.0 / 41, 0},
    {-1777.0 / 4100, 0, 0, -341.0 / 164, 4496.0 / 1025, -289.0 / 82, 2193.0 / 4100, 51.0 / 82,
     33.0 / 164, 12.0 / 41, 0, 1},
};
constexpr double kB[13] = {0,        0,         0,         0, 0,          34.0 / 105, 9.0 / 35,
                           9.0 / 35, 9.0 / 280, 9.0 / 280, 0, 41.0 / 840, 41.0 / 840};
// The two solutions of the pair differ by this weight on stages 0, 10, 11 and 12 alone, so the
// error estimate needs no second sum over the stages.
constexpr double kErr = 41.0 / 840;

QoTVorlInteg g_s{};
// Velocity and acceleration at the thirteen stages of the current step; a later stage reads the
// rows filled before it.
double g_kv[13][3], g_ka[13][3];
// Time is carried as the epoch plus the time since it: seconds since 1970 in a double
// resolve 1e-7 s, which at orbital speed is a millimetre per step.
double g_base = 0, g_tau = 0;

}  // namespace

void QoVorlTableau(const double** c, const double** a, const double** b) {
  if (c) *c = kC;
  if (a) *a = &kA[0][0];
  if (b) *b = kB;
}

const QoTVorlInteg& QoVorlIntegState() { return g_s; }

// Has to run before an integration, and again after an impact, failure or cancellation, since Run
// takes no step while the status is not QO_VORL_OK. The state is one per process, so one
// trajectory is carried at a time.
void QoVorlIntegInit(double epoch, const double* r, const double* v) {
  g_s = QoTVorlInteg{};
  g_s.t = epoch;
  g_base = epoch;
  g_tau = 0;
  for (int i = 0; i < 3; ++i) {
    g_s.r[i] = r[i];
    g_s.v[i] = v[i];
  }
  g_s.h = 8.0;
  g_s.status = QO_VORL_OK;
  g_s.maxGrowth = 0;
  g_s.steps = 0;
  for (int k = 0; k < 13; ++k)
    for (int i = 0; i < 3; ++i) g_kv[k][i] = g_ka[k][i] = 0;
}

int32_t QoVorlImpactCheck(const double* p) {
  const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  const double r = std::sqrt(r2);
  // Inside the polar radius counts as impact at once, which also keeps a zero position away from
  // the division by r2 below.
  if (r <= kPolar) return QO_VORL_IMPACT;
  const double c2 = (p[0] * p[0] + p[1] * p[1]) / r2;
  const double limit = kPolar / std::sqrt(1 - kE2 * c2) + kMargin;
  return r <= limit ? QO_VORL_IMPACT : QO_VORL_OK;
}

// Tries one step of s.h seconds. If the error is acceptable the state moves on; otherwise the
// state stays and a smaller s.h is left for the next call. The count in steps therefore includes
// rejected tries.
void QoVorlStep() {
  QoTVorlInteg& s = g_s;
  const double h = s.h;
  ++s.steps;
  for (int i = 0; i < 13; ++i) {
    double ri[3], vi[3];
    for (int c = 0; c < 3; ++c) {
      double sr = 0, sv = 0;
      for (int j = 0; j < i; ++j) {
        sr += kA[i][j] * g_kv[j][c];
        sv += kA[i][j] * g_ka[j][c];
      }
      ri[c] = s.r[c] + h * sr;
      vi[c] = s.v[c] + h * sv;
    }
    // The small offsets are summed before the large epoch is added. A failing force model ends the
    // step with position, velocity, time and step size untouched.
    const int32_t st = QoVorlAccel(g_base + (g_tau + kC[i] * h), ri, vi, g_ka[i]);
    if (st != QO_VORL_OK) {
      s.status = st;
      return;
    }
    for (int c = 0; c < 3; ++c) g_kv[i][c] = vi[c];
  }
  double rn[3], vn[3];
  // The floor keeps the division for the growth finite and limits it to about 38 times the old
  // step.
  double E = 1e-13;
  for (int c = 0; c < 3; ++c) {
    double sr = 0, sv = 0;
    for (int j = 0; j < 13; ++j) {
      sr += kB[j] * g_kv[j][c];
      sv += kB[j] * g_ka[j][c];
    }
    rn[c] = s.r[c] + h * sr;
    vn[c] = s.v[c] + h * sv;
    // Error in units of the tolerance, per component: at 7000 km the allowance is 7e-7 m plus the
    // absolute 1e-10 that keeps a component near zero from dividing by nothing.
    const double er = std::fabs(kErr * h * (g_kv[0][c] + g_kv[10][c] - g_kv[11][c] - g_kv[12][c])) /
                      (kRelTol * std::fabs(s.r[c]) + kAbsTol);
    const double ev = std::fabs(kErr * h * (g_ka[0][c] + g_ka[10][c] - g_ka[11][c] - g_ka[12][c])) /
                      (kRelTol * std::fabs(s.v[c]) + kAbsTol);
    E = std::fmax(E, std::fmax(er, ev));
  }
  if (E <= 1.0) {
    g_tau += h;
    s.t = g_base + g_tau;
    for (int c = 0; c < 3; ++c) {
      s.r[c] = rn[c];
      s.v[c] = vn[c];
    }
    s.status = QoVorlImpactCheck(rn);
  }
  // E = 1 gives 0.9 and E = 256 gives 0.45, so a rejected step shrinks; the step grows once E
  // falls below about 0.43.
  const double growth = 0.9 / std::pow(E, 0.125);
  if (growth > s.maxGrowth) s.maxGrowth = growth;
  s.h = h * growth;
}

namespace {

// One step; a step that reaches the target (tau, from the epoch) lands on it exactly.
void Land(double tauT, double T) {
  QoTVorlInteg& s = g_s;
  const double before = g_tau;
  // Decided before the step because QoVorlStep replaces s.h. An unchanged g_tau afterwards means
  // the step was rejected or failed, and then the target must not be claimed.
  const bool reaches = s.h > 0 ? before + s.h >= tauT : before + s.h <= tauT;
  QoVorlStep();
  if (reaches && g_tau != before && s.status != QO_VORL_CANCELLED) {
    g_tau = tauT;
    s.t = T;
  }
}

void Run(double* target, double* r, double* v, int32_t* status, double span, QoWord progress,
         bool report) {
  QoTVorlInteg& s = g_s;
  const double T = *target;
  const double tauT = T - g_base;
  const double t0 = s.t;
  // Percentage of the whole job, of which this leg is the first part: halfway through a 300 s leg
  // with a span of 700 s it reports 15. A nonzero answer from QoAsPropProgress cancels.
  auto tick = [&]() {
    if (!report) return true;
    const double whole = std::fabs(T - t0) + span;
    const double pct =
        whole > 0 ? std::trunc((std::fabs(T - t0) - std::fabs(T - s.t)) * 100.0 / whole) : 0.0;
    if (QoAsPropProgress(pct, progress)) {
      s.status = QO_VORL_CANCELLED;
      return false;
    }
    return true;
  };
  if (s.t == T) {
    // already there
  } else if (g_tau <= tauT) {
    s.h = std::fabs(s.h);
    while (g_tau < tauT && s.status == QO_VORL_OK) {
      // Shortens the last step to the remaining time. Run sets the sign of s.h again on entry, so
      // the direction may change between calls.
      if (g_tau + s.h > tauT) s.h = tauT - g_tau;
      if (!tick()) break;
      Land(tauT, T);
    }
  } else {
    s.h = -std::fabs(s.h);
    while (g_tau > tauT && s.status == QO_VORL_OK) {
      if (g_tau + s.h < tauT) s.h = tauT - g_tau;
      if (!tick()) break;
      Land(tauT, T);
    }
  }
  // When stopped early, the caller's target becomes the time that the returned position and
  // velocity belong to.
  if (s.status != QO_VORL_OK) *target = s.t;
  for (int c = 0; c < 3; ++c) {
    r[c] = s.r[c];
    v[c] = s.v[c];
  }
  *status = s.status;
}

}  // namespace

void QoVorlIntegrateTo(double* target, double* r, double* v, int32_t* status) {
  Run(target, r, v, status, 0, 0, false);
}

void QoVorlIntegrateToStart(double* target, double* r, double* v, int32_t* status, double span,
                            QoWord progress) {
  Run(target, r, v, status, span, progress, true);
}
