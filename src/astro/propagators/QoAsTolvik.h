// The long-term orbit predictor: six mean elements integrated under the orbit-averaged
// zonal and resonant tesseral geopotential, Sun and Moon, drag and radiation pressure, with
// each sample turned back into an osculating state. Not re-entrant (integrator and zero
// finder scratch, Jacchia-Roberts state): one run at a time.
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/propagators/QoAsTolvikNum.h"
#include "astro/propagators/QoAsTolvikRun.h"
#include "core/QoTypes.h"

// ---- averaged equations of motion and geopotential ----

// n! from the run's table (any run or table may be null) and the binomial a over b (0
// outside 0 <= b <= a).
double QoAsTolvikFactorial(const QoTTolvikRun* run, int32_t n);
double QoAsTolvikBinomial(const QoTTolvikRun* run, int32_t a, int32_t b);

// The integrator's rate function (context: the run record; t: Julian date).
int32_t QoAsTolvikRates(void* run, double t, const double* y, double* rates);
// Partials (d/da, d/dh, d/di, d/dk, d/dOmega, d/dphi) of the averaged geopotential.
void QoAsTolvikGeopotential(QoTTolvikRun* run, const double* y, double* partials);
// Re z^N, Im z^N and their h-derivatives for z = k + i h, N = |n|.
int32_t QoAsTolvikEccPowers(QoTTolvikRun* run, int32_t n, double h, double k, double* out);
// (T, dT/dh, dT/dk, dT/dpsi) of one term.
void QoAsTolvikTrigTerm(int32_t n, int32_t m, int32_t q, double sinPsi, double cosPsi,
                        const double* eccPowers, double* term);
// Kaula's inclination function and its derivative.
int32_t QoAsTolvikInclFunc(QoTTolvikRun* run, int32_t n, int32_t m, int32_t p, double sinI,
                           double cosI, double* F, double* dF);
// Kaula's eccentricity function over e^|q| and (1/e) of its e-derivative.
int32_t QoAsTolvikEccFunc(QoTTolvikRun* run, int32_t n, int32_t p, int32_t q, int32_t nk, double e,
                          double* G, double* dG);

// ---- Sun and Moon ----

int32_t QoAsTolvikSunMoonEpoch(QoTTolvikRun* run, double* sun, double* moon);
int32_t QoAsTolvikSunMoonElements(int32_t sunGravity, int32_t moonGravity, int32_t srp,
                                  int32_t moving, double t, double elementEpoch,
                                  const double* sunStart, const double* moonStart, double* sun,
                                  double* moon);
void QoAsTolvikThirdBody(QoTTolvikRun* run, int32_t degreeLimit, const int32_t* indexLimits,
                         int32_t nk, double gm, const double* y, const double* body,
                         double* partials);
int32_t QoAsTolvikEccFuncZero(QoTTolvikRun* run, int32_t l, int32_t p, int32_t nk, double e,
                              double* H, double* dH);

// ---- mean and osculating elements ----

// direction 2: osculating to mean (set in is the working estimate); else mean to osculating.
// Sets are {a (km), e, i, Omega, omega, M}; mu in km^3/day^2.
int32_t QoAsTolvikMeanOsc(int32_t direction, const double* mu, const double* re, const double* j2,
                          double* in, double* out);
int32_t QoAsTolvikJ2ShortPeriod(const double* re, const double* mu, const double* j2,
                                const double* mean, double* osc);
// A fixed-frame state (m, m/s) at stateTime into mean elements {a (m), e, i, Omega, omega, M}
// in the mean-of-epoch frame of frameEpoch.
void QoAsTolvikMeanElements(QoTAsCentBody* cb, const double* pos, const double* vel,
                            double frameEpoch, double stateTime, double* mean, QoErr& err);

// ---- drag and solar radiation pressure ----

// Orbit-averaged rates; 4014 when the orbit reaches the atmosphere radius.
int32_t QoAsTolvikDragRates(QoTTolvikRun* run, const double* y, double* rates);
int32_t QoAsTolvikDragIntegrand(void* run, double u, double* values);
int32_t QoAsTolvikSrpRates(QoTTolvikRun* run, const double* y, const double* sun, double* rates);
int32_t QoAsTolvikSrpIntegrand(void* run, double u, double* values);
// The arc of the cylindrical shadow: shadow 1 with the entry (first) and exit (second)
// arguments of latitude, or 0. 4014 when the orbit reaches the radius R.
int32_t QoAsTolvikShadowArc(QoTTolvikRun* run, double sunRa, double sunDec, const double* y,
                            double e, double i, double node, double w, double R, double* first,
                            double* second, int32_t* shadow);
int32_t QoAsTolvikShadowRadius(double u, double p, double e, double w, double R, double* rootFactor,
                               double* radius);
double QoAsTolvikShadowFunc(double u, double A, double B, double C);

// ---- the entry ----

// Fills the zonal and tesseral tables (when still null) and J2 from the body's field.
void QoAsTolvikGravitySetup(QoTAsCentBody* cb, QoTTolvikRun* run, QoErr& err);
// elements: osculating {a m, e, i, Omega, omega, M} at the element epoch (field 3). On
// success *pos and *vel hold new tables (count rows of 3, fixed frame) that the caller
// owns; a run ended by a rate-function code (4014: decayed) keeps the samples made, lowers
// *count and shrinks the three tables, so *times may move. progress: the display handle.
void QoAsTolvikPropagate(QoTAsCentBody* cb, QoTTolvikRun* run, const double* elements,
                         double** times, int32_t* count, double** pos, double** vel,
                         QoWord progress, QoErr& err);
int32_t QoAsTolvikOutputState(QoTAsCentBody* cb, QoTTolvikRun* run, double time, const double* y,
                              double* pos, double* vel);
int32_t QoAsTolvikAutoTruncation(double tol, double e, int32_t N, int32_t M, int32_t NP, int32_t NQ,
                                 int32_t* iqmax, int32_t* nk);
int32_t QoAsTolvikThirdBodyTruncation(double tol, const double* sat, const double* body,
                                      double bodyEcc, int32_t* degreeLimit, int32_t* limits);
