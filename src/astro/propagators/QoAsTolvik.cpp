// The long-term predictor's entry, its rate function and the conversion of the mean state
// into each osculating sample.
#include "astro/propagators/QoAsTolvik.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsPropErrors.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "time/QoUtDate.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Turns a GM in km^3/s^2 into km^3/day^2, because the integration runs in kilometres and days.
constexpr double kDay2 = 7464960000.0;  // 86400^2

void Post(QoErr code, int line) {
  QoErr e = 0;
  QoUtErrorPost(code, "QoAsTolvik", line, 0, e);
}

// The highest degree of a non-zero coefficient of the body's field: the model's degrees, and
// the second and fourth zonal terms a body answers without a model.
int32_t FieldDegree(const QoTAsCentBody* cb) {
  int32_t d = 4;
  if (cb && cb->GravModel)
    d = std::max({d, cb->GravModel->zonalDegree, cb->GravModel->tesseralDegree});
  return d;
}

}  // namespace

// Tables already on the run are refilled, not resized, so they must have been made for at least
// this degree and order.
void QoAsTolvikGravitySetup(QoTAsCentBody* cb, QoTTolvikRun* run, QoErr& err) {
  err = 0;
  // a degree or order above the field's adds only zero terms: the tables stop at the field's
  run->FieldDegree = FieldDegree(cb);
  const int32_t N = std::min(run->MaxDegree > 0 ? run->MaxDegree : 0, run->FieldDegree);
  const int32_t M = std::min(run->MaxOrder > 0 ? run->MaxOrder : 0, run->FieldDegree);
  const int32_t D = N > M ? N : M;
  QoErr e = 0;
  if (!run->Zonal) {
    // The three extra entries keep indices 0 to 2 valid even when N is 0.
    run->Zonal = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(N) + 3, sizeof(double), err));
    if (err) return;
  }
  if (M > 0 && D >= 1) {
    // One entry for each pair 1 <= m <= n <= D. For D = 4 that is 10, and the last index used
    // below is 3 * 4 / 2 + 4 - 1 = 9.
    const size_t pairs = static_cast<size_t>(D) * (D + 1) / 2;
    if (!run->TessAmplitude)
      run->TessAmplitude = static_cast<double*>(QoMMemAlloc(pairs, sizeof(double), err));
    if (!run->TessPhase)
      run->TessPhase = static_cast<double*>(QoMMemAlloc(pairs, sizeof(double), err));
    if (err) return;
  }
  // The table holds J(n) = -C(n,0), indexed by the degree itself; entries 0 and 1 are not filled
  // here.
  for (int32_t n = 2; n <= N; ++n) run->Zonal[n] = -QoAsCbGravCoef(cb, 0, n, 0, 0, e);
  if (M > 0) {
    for (int32_t n = 2; n <= D; ++n) {
      for (int32_t m = 1; m <= n; ++m) {
        const double C = QoAsCbGravCoef(cb, 0, n, m, 0, e);
        const double S = QoAsCbGravCoef(cb, 1, n, m, 0, e);
        const int32_t idx = (n - 1) * n / 2 + m - 1;
        run->TessAmplitude[idx] = std::sqrt(C * C + S * S);
        // Rewrites C cos(m x) + S sin(m x) as A cos(m (x - phase)), hence the division by m. With
        // C = 0, S = 1 and m = 2 the amplitude is 1 and the phase is pi/4.
        run->TessPhase[idx] = (C == 0.0 && S == 0.0) ? 0.0 : std::atan2(S, C) / m;
      }
    }
  }
  // The mean-to-osculating conversion needs J2 even when the run's own degree is below 2, so it is
  // then read from the body.
  run->J2 = N >= 2 ? run->Zonal[2] : -QoAsCbGravCoef(cb, 0, 2, 0, 0, e);
}

// Sums the partial derivatives of the disturbing function over all enabled sources, then turns
// them into element rates per day. The equations divide by sin(i) and by n a^2 eta, so the state
// needs an inclination away from 0 and pi and h^2 + k^2 below 1. A non-zero answer from drag or
// solar pressure is passed straight back.
int32_t QoAsTolvikRates(void* ctx, double t, const double* y, double* rates) {
  auto* run = static_cast<QoTTolvikRun*>(ctx);
  ++run->RateCalls;
  double P[6] = {0, 0, 0, 0, 0, 0};
  if (run->MaxDegree > 0 || run->MaxOrder > 0) QoAsTolvikGeopotential(run, y, P);
  double sun[6] = {0, 0, 0, 0, 0, 0}, moon[6] = {0, 0, 0, 0, 0, 0};
  if (run->UseSunGravity == 1 || run->UseMoonGravity == 1 || run->UseSrp == 1) {
    // Solar pressure alone also brings the code here, because its rates further down take the
    // Sun's elements.
    QoAsTolvikSunMoonElements(run->UseSunGravity, run->UseMoonGravity, run->UseSrp,
                              run->MovingThirdBodies, t, run->ElementEpochDate, run->SunElements,
                              run->MoonElements, sun, moon);
    double Q[6];
    if (run->UseSunGravity > 0) {
      QoAsTolvikThirdBody(run, run->SunDegreeLimit, run->SunIndexLimits, run->NK, run->SunGm, y,
                          sun, Q);
      for (int i = 0; i < 6; ++i) P[i] += Q[i];
    }
    if (run->UseMoonGravity > 0) {
      QoAsTolvikThirdBody(run, run->MoonDegreeLimit, run->MoonIndexLimits, run->NK, run->MoonGm, y,
                          moon, Q);
      for (int i = 0; i < 6; ++i) P[i] += Q[i];
    }
  }
  const double a = y[QO_TOLVIK_A], h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double si = std::sin(y[QO_TOLVIK_I]), ci = std::cos(y[QO_TOLVIK_I]);
  const double cot = ci / si;
  const double rho = run->Rho;
  const double n = std::sqrt(run->Gm / (a * a * a));
  const double eta = std::sqrt(1.0 - h * h - k * k);
  const double B = n * a * a * eta;
  const double na2 = n * a * a;
  // The partials follow the order of the state: a, h, i, k, node, phi.
  const double Pa = P[0], Ph = P[1], Pi = P[2], Pk = P[3], PO = P[4], Pphi = P[5];
  rates[0] = 2.0 / (n * a * rho) * Pphi;
  rates[1] = Pk * eta / na2 - cot * k / B * Pi - eta * h / (na2 * rho) * Pphi / (1.0 + eta);
  rates[2] = (Ph * k - Pk * h + Pphi / rho) * cot / B - (PO + Pphi) / (si * B);
  rates[3] = cot * h / B * Pi - Ph * eta / na2 - eta * k / (na2 * rho) * Pphi / (1.0 + eta);
  rates[4] = Pi / (si * B);
  // Without perturbations phi moves at n / rho minus the body's rotation. With NP = 14 and NQ = 1,
  // an orbit making exactly 14 revolutions per rotation keeps phi still, which is what makes it a
  // slow variable near resonance.
  rates[5] = n / rho - run->RotationRate +
             ((Pk * k + Ph * h) * eta / (1.0 + eta) - 2.0 * a * Pa + (rho - ci) / (si * eta) * Pi) /
                 (na2 * rho);
  double extra[6];
  if (run->DragMode > 0) {
    if (int32_t code = QoAsTolvikDragRates(run, y, extra)) return code;
    for (int i = 0; i < 6; ++i) rates[i] += extra[i];
  }
  if (run->UseSrp > 0) {
    if (int32_t code = QoAsTolvikSrpRates(run, y, sun, extra)) return code;
    for (int i = 0; i < 6; ++i) rates[i] += extra[i];
  }
  return 0;
}

int32_t QoAsTolvikAutoTruncation(double tol, double e, int32_t N, int32_t M, int32_t NP, int32_t NQ,
                                 int32_t* iqmax, int32_t* nk) {
  // NP divides D below, so zero has to be refused first.
  if (NP == 0) return -1;
  const int32_t D = N > M ? N : M;
  // The division is meant in integers: D = 20, NP = 14 and NQ = 1 give 20 + 1 * 1 = 21 as the
  // ceiling for iq.
  const int32_t Q = D + (D / NP) * NQ;
  // Solves e^x = tol: for e = 0.1 and tol = 1e-7, x is 7. The 1e-16 keeps the logarithm finite for
  // a circular orbit. A rounded 0 is stored as 1, since the propagator reads 0 as not chosen yet.
  double x = std::log10(tol) / std::log10(e + 1e-16);
  int32_t iq = QoAsTolvikRound(&x);
  if (iq > Q) iq = Q;
  const double beta = e / (1.0 + std::sqrt(1.0 - e * e));
  x = 0.5 * std::log10(tol) / std::log10(beta + 1e-16);
  int32_t n = QoAsTolvikRound(&x);
  *iqmax = iq == 0 ? 1 : iq;
  *nk = n == 0 ? 1 : n;
  return 0;
}

// Both semi-major axes must share a unit, and the satellite's must be the smaller. Terms shrink as
// r^l, so the degree comes from r^X = tol: r = 0.11 and tol = 1e-7 give X = 7.3 and L = 9.
int32_t QoAsTolvikThirdBodyTruncation(double tol, const double* sat, const double* body, double eb,
                                      int32_t* degreeLimit, int32_t* limits) {
  const double r = sat[0] / body[0];
  const double X = std::log10(tol) / std::log10(r);
  const int32_t L = static_cast<int32_t>(std::trunc(X)) + 2;
  *degreeLimit = L;
  // Indices below reach L - 2, so this test holds limits to nine entries. At tol = 1e-7 it turns
  // away ratios from about 0.167 up.
  if (L > 10) return QO_TOLVIK_THIRD_BODY_LIMIT;
  const double le = std::log10(eb + 1e-16);
  const int32_t n2 = static_cast<int32_t>(std::trunc(std::log10(tol) / le));
  const double P = std::pow(eb, n2);
  limits[0] = n2;
  // Each higher degree is already smaller by r, so it needs fewer powers of eb. With eb = 0.0549,
  // r = 0.11 and tol = 1e-7, the limits start 5, 4, 3.
  for (int32_t l = 3; l <= L; ++l)
    limits[l - 2] =
        static_cast<int32_t>(std::trunc(std::log10(P * std::pow(1.0 / r, l - 2) + 1e-16) / le));
  return 0;
}

int32_t QoAsTolvikOutputState(QoTAsCentBody* cb, QoTTolvikRun* run, double time, const double* y,
                              double* pos, double* vel) {
  const double h = y[QO_TOLVIK_H], k = y[QO_TOLVIK_K];
  const double e = std::sqrt(h * h + k * k);
  // h is e sin(w) and k is e cos(w); a circular orbit has no periapsis, so w is set to 0 and M
  // carries the whole angle.
  const double w = e == 0.0 ? 0.0 : std::atan2(h, k);
  QoErr err = 0;
  const double jd = QoUtDateEpSecToJD(time, err);
  const double theta = run->GreenwichAngle + run->RotationRate * (jd - run->StartDate);
  // Inverts the phi built in QoAsTolvikPropagate. With rho = 2, phi = 0.85, node = 0.3, theta =
  // 0.2 and w = 0.5, M is 2 * 0.75 - 0.5 = 1. The outer fmod brings a negative remainder into 0 to
  // 2 pi.
  const double M = std::fmod(
      std::fmod(run->Rho * (y[QO_TOLVIK_PHI] - y[QO_TOLVIK_NODE] + theta) - w, kTwoPi) + kTwoPi,
      kTwoPi);
  double mean[6] = {y[QO_TOLVIK_A], e, y[QO_TOLVIK_I], y[QO_TOLVIK_NODE], w, M};
  double osc[6];
  if (int32_t code = QoAsTolvikMeanOsc(1, &run->Gm, &run->EqRadius, &run->J2, mean, osc))
    return code;
  double cl[6];
  // The integration works in kilometres while the element conversion takes metres, and its
  // classical set wants periapsis radius and true anomaly in place of semi-major axis and mean
  // anomaly.
  cl[0] = QoAsSmaToRp(osc[0] * 1000.0, osc[1], err);
  cl[1] = osc[1];
  cl[2] = osc[2];
  cl[3] = osc[3];
  cl[4] = osc[4];
  cl[5] = QoAsMeanToTrueAnom(osc[5], osc[1], err);
  const double epoch = QoUtDateJDToEpSec(run->ElementEpochDate, err);
  double out[6];
  err = 0;
  QoAsConvElm(cb, QO_AS_ELM_CLASSICAL, 3, epoch, cl, QO_AS_ELM_CARTESIAN, 0, time, out, err);
  if (err) return static_cast<int32_t>(err);
  for (int i = 0; i < 3; ++i) {
    pos[i] = out[i];
    vel[i] = out[3 + i];
  }
  return 0;
}

// On success the caller receives new position and velocity blocks of three doubles per sample.
// StartDate must be the Julian date of the first time, since samples are placed by their distance
// from it. The times block may be reallocated, so it must come from the same allocator.
void QoAsTolvikPropagate(QoTAsCentBody* cb, QoTTolvikRun* run, const double* elements,
                         double** times, int32_t* count, double** pos, double** vel,
                         QoWord progress, QoErr& err) {
  err = 0;
  if (!cb || !run || !elements || !times || !*times || !count || *count < 1) {
    Post(err = QO_AS_ERR_PROP_NULL, __LINE__);
    return;
  }
  if (!pos || !vel) {
    Post(err = 1001, __LINE__);
    return;
  }
  if (QoAsPropProgress(2.0, progress)) {
    err = QO_AS_ERR_CANCELLED;
    return;
  }
  const int32_t n = *count;
  double* P =
      static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(n) * 3, sizeof(double), err));
  double* V =
      P ? static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(n) * 3, sizeof(double), err))
        : nullptr;
  QoErr fe = 0;
  // Every exit through here frees both blocks and leaves *pos and *vel untouched. A cancel is
  // returned but not posted as an error.
  auto fail = [&](QoErr code, int line) {
    QoMMemFree(P, fe);
    QoMMemFree(V, fe);
    if (code != QO_AS_ERR_CANCELLED) Post(code, line);
    err = code;
  };
  if (!P || !V) return fail(err ? err : QO_ERR_NO_MEMORY, __LINE__);
  run->AllOrders = 0;
  QoAsTolvikGravitySetup(cb, run, err);
  if (err) return fail(err, __LINE__);
  QoErr e = 0;
  run->Gm = QoAsCbGetGm(cb, e) * 1e-9;
  // The run's own fields are rescaled in place here and below, so each call needs a run freshly
  // filled in metres and seconds; a second pass over the same values would scale them twice.
  run->EqRadius *= 0.001;
  run->AtmosRadius *= 0.001;
  const double polar = QoAsCbGetMinRadius(cb, e) * 0.001;
  run->EllipsoidEcc2 = 1.0 - (polar / run->EqRadius) * (polar / run->EqRadius);
  const double* t = *times;
  {
    double utc = 0.0;
    // 2433282.5 is the start of 1950. Taking off dAT + 32.184 seconds moves the ephemeris date
    // back to UTC before the rotation angle in degrees is formed.
    const double jed = QoUtDateEpSecToJED(t[0], &utc, e);
    const double dAT = QoUtDateGetDeltaAT(utc, e);
    double pm =
        (100.0755426042 + 360.98564734584 * ((jed - 2433282.5) - (dAT + 32.184) / 86400.0)) * kPi /
        180.0;
    pm = std::fmod(pm, kTwoPi);
    if (pm < 0.0) pm += kTwoPi;
    run->GreenwichAngle = pm;
  }
  QoErr fe2 = 0;
  QoTAsCentBody* sunBody = QoAsCbFind("Sun", fe2);
  // The fallback values are in km^3/s^2 like the scaled body values, so the change to days below
  // applies to either.
  run->SunGm = sunBody ? QoAsCbGetGm(sunBody, fe2) * 1e-9 : 132712440000.0;
  fe2 = 0;
  QoTAsCentBody* moonBody = QoAsCbFind("Moon", fe2);
  run->MoonGm = moonBody ? QoAsCbGetGm(moonBody, fe2) * 1e-9 : 4902.79;
  run->Gm *= kDay2;
  run->SunGm *= kDay2;
  run->MoonGm *= kDay2;
  run->RotationRate *= 86400.0;
  run->DragArea *= 1e-6;
  run->SrpArea *= 1e-6;
  run->SrpFactor *= kDay2;
  run->DragIntervals = run->SrpIntervals = 4;
  run->RatesDiagnostics = 0;
  // Zero marks both limits as open, so the automatic choice below always fills them from this
  // run's eccentricity.
  run->IQMax = run->NK = 0;

  double set[6] = {elements[0] * 0.001, elements[1], elements[2],
                   elements[3],         elements[4], elements[5]};
  if (run->OsculatingInput == 1) {
    double mean[6];
    // Mode 2 goes from osculating to mean, the reverse of the mode 1 used for each sample. It
    // needs J2 from the gravity setup and lengths already in kilometres.
    if (int32_t code = QoAsTolvikMeanOsc(2, &run->Gm, &run->EqRadius, &run->J2, set, mean))
      return fail(static_cast<QoErr>(code), __LINE__);
    for (int i = 0; i < 6; ++i) set[i] = mean[i];
  }
  if (run->NP == 0) return fail(static_cast<QoErr>(-1), __LINE__);
  run->Rho = static_cast<double>(run->NP) / run->NQ;
  // The set belongs to its epoch; the angle phi is referred to the Greenwich angle there.
  const double tEpoch = run->ElementEpochDate != 0.0 ? run->ElementEpochDate : run->StartDate;
  // GreenwichAngle belongs to StartDate, so it is carried to the element epoch: an epoch half a
  // day earlier takes off half a day's rotation.
  const double thetaEpoch = run->GreenwichAngle + run->RotationRate * (tEpoch - run->StartDate);
  double y[6] = {set[0], set[1] * std::sin(set[4]),
                 set[2], set[1] * std::cos(set[4]),
                 set[3], (set[5] + set[4]) / run->Rho + set[3] - thetaEpoch};
  run->MovingThirdBodies = 1;
  // Must come before the truncation calls, which read the semi-major axis and eccentricity of each
  // body from these arrays.
  QoAsTolvikSunMoonEpoch(run, run->SunElements, run->MoonElements);
  if (run->IQMax == 0 || run->NK == 0) {
    if (QoAsTolvikAutoTruncation(1e-7, set[1], run->MaxDegree, run->MaxOrder, run->NP, run->NQ,
                                 &run->IQMax, &run->NK) != 0)
      return fail(static_cast<QoErr>(-1), __LINE__);
  }
  // A non-zero degree limit counts as the caller's choice, and its index limits must then be
  // filled in as well.
  if (run->UseSunGravity && run->SunDegreeLimit == 0) {
    if (int32_t code =
            QoAsTolvikThirdBodyTruncation(1e-7, set, run->SunElements, run->SunElements[1],
                                          &run->SunDegreeLimit, run->SunIndexLimits))
      return fail(static_cast<QoErr>(code), __LINE__);
  }
  if (run->UseMoonGravity && run->MoonDegreeLimit == 0) {
    if (int32_t code =
            QoAsTolvikThirdBodyTruncation(1e-7, set, run->MoonElements, run->MoonElements[1],
                                          &run->MoonDegreeLimit, run->MoonIndexLimits))
      return fail(static_cast<QoErr>(code), __LINE__);
  }
  if (!run->FactTable) run->FactTable = QoAsTolvikFactTable(170);
  if (!run->FactTable) return fail(QO_ERR_NO_MEMORY, __LINE__);

  std::vector<double> work(QoAsTolvikWorkSize(6), 0.0);
  int32_t iwork[5] = {0, 0, 0, 0, 0};
  double rel = 1e-7, abs = 1e-7;
  // The flag, the work arrays and the tolerances are handed on from call to call; after each one a
  // flag of 2 is required to go on.
  int32_t flag = 1;
  double tNow = tEpoch;
  if (tEpoch != run->StartDate) {
    // bring the mean elements from their epoch to the first sample
    if (int32_t code = QoAsTolvikIntegrate(QoAsTolvikRates, run, 6, y, &tNow, run->StartDate, &rel,
                                           &abs, &flag, work.data(), iwork))
      return fail(static_cast<QoErr>(code), __LINE__);
    if (flag != 2) return fail(static_cast<QoErr>(-1), __LINE__);
  }
  if (int32_t code = QoAsTolvikOutputState(cb, run, t[0], y, P, V))
    return fail(static_cast<QoErr>(code), __LINE__);
  int32_t rateCode = 0;
  int32_t made = n;
  for (int32_t i = 1; i < n; ++i) {
    // Subtracting in seconds before dividing keeps the small step exact: 43200 seconds after the
    // first time is StartDate + 0.5.
    const double tout = run->StartDate + (t[i] - t[0]) / 86400.0;
    rateCode = QoAsTolvikIntegrate(QoAsTolvikRates, run, 6, y, &tNow, tout, &rel, &abs, &flag,
                                   work.data(), iwork);
    if (flag != 2) return fail(static_cast<QoErr>(-1), __LINE__);
    // Runs from 2 towards 100: i = 50 of n = 100 shows 51. The 64-bit product avoids overflow,
    // which 32 bits would reach near 22 million samples.
    if (QoAsPropProgress(static_cast<double>((98 * static_cast<int64_t>(i)) / n + 2), progress))
      return fail(QO_AS_ERR_CANCELLED, __LINE__);
    // A failing force model ends the run but keeps what came before: a failure at i = 5 leaves
    // samples 0 to 4.
    if (rateCode != 0) {
      made = i;
      break;
    }
    if (int32_t code = QoAsTolvikOutputState(cb, run, t[i], y, P + 3 * i, V + 3 * i))
      return fail(static_cast<QoErr>(code), __LINE__);
  }
  if (rateCode != 0) {
    *count = made;
    // The first sample is already stored, so made is at least 1 and the size is never zero. If a
    // shrink gives null, the larger block stays in use.
    const size_t bytes = static_cast<size_t>(made) * 3 * sizeof(double);
    QoErr re = 0;
    if (double* np = static_cast<double*>(QoMMemRealloc(P, bytes, re))) P = np;
    if (double* nv = static_cast<double*>(QoMMemRealloc(V, bytes, re))) V = nv;
    if (double* nt = static_cast<double*>(
            QoMMemRealloc(*times, static_cast<size_t>(made) * sizeof(double), re)))
      *times = nt;
    // The caller gets an error together with usable, shortened tables, and still has to free them.
    err = static_cast<QoErr>(rateCode);
  }
  *pos = P;
  *vel = V;
}
