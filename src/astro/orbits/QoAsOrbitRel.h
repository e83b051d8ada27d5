// Two-body relations of an elliptic orbit: size and shape parameters, anomalies,
// times since periapsis and past the ascending node, latitude crossings, the
// repeating-orbit semimajor axis and Kepler's equation in equinoctial form.
// Stateless apart from the prograde-only switch of the equinoctial elements.
// Errors are status codes in the out-parameter; nothing is posted.
#pragma once
#include "astro/orbits/QoAsOrbitErrors.h"
#include "core/QoTypes.h"

// Newton steps allowed to the Kepler solvers before they give up with 1015.
constexpr int QO_ORB_KEPLER_MAX_STEPS = 100;

double QoAsHaToRa(double ha, double R, QoErr& err);
double QoAsHaToMeanMotion(double ha, double e, double R, double mu, QoErr& err);
double QoAsHaToHp(double ha, double e, double R, QoErr& err);
double QoAsHaToRp(double ha, double e, double R, QoErr& err);
double QoAsHaToPeriod(double ha, double e, double R, double mu, QoErr& err);
double QoAsHaToSma(double ha, double e, double R, QoErr& err);
double QoAsRaToHa(double ra, double R, QoErr& err);
double QoAsRaToMeanMotion(double ra, double e, double mu, QoErr& err);
double QoAsRaToHp(double ra, double e, double R, QoErr& err);
double QoAsRaToRp(double ra, double e, QoErr& err);
double QoAsRaToPeriod(double ra, double e, double mu, QoErr& err);
double QoAsRaToSma(double ra, double e, QoErr& err);
double QoAsHpToHa(double hp, double e, double R, QoErr& err);
double QoAsHpToRa(double hp, double e, double R, QoErr& err);
double QoAsHpToMeanMotion(double hp, double e, double R, double mu, QoErr& err);
double QoAsHpToRp(double hp, double R, QoErr& err);
double QoAsHpToPeriod(double hp, double e, double R, double mu, QoErr& err);
double QoAsHpToSma(double hp, double e, double R, QoErr& err);
double QoAsRpToHa(double rp, double e, double R, QoErr& err);
double QoAsRpToRa(double rp, double e, QoErr& err);
double QoAsRpToMeanMotion(double rp, double e, double mu, QoErr& err);
double QoAsRpToHp(double rp, double R, QoErr& err);
double QoAsRpToPeriod(double rp, double e, double mu, QoErr& err);
double QoAsRpToSma(double rp, double e, QoErr& err);
double QoAsSmaToHa(double a, double e, double R, QoErr& err);
double QoAsSmaToRa(double a, double e, QoErr& err);
double QoAsSmaToMeanMotion(double a, double mu, QoErr& err);
double QoAsSmaToHp(double a, double e, double R, QoErr& err);
double QoAsSmaToRp(double a, double e, QoErr& err);
double QoAsSmaToPeriod(double a, double mu, QoErr& err);
double QoAsSmaToSemiMinor(double a, double e, QoErr& err);
double QoAsSemiMinorToSma(double b, double e, QoErr& err);
double QoAsMeanMotionToHa(double n, double e, double R, double mu, QoErr& err);
double QoAsMeanMotionToRa(double n, double e, double mu, QoErr& err);
double QoAsMeanMotionToHp(double n, double e, double R, double mu, QoErr& err);
double QoAsMeanMotionToRp(double n, double e, double mu, QoErr& err);
double QoAsMeanMotionToPeriod(double n, QoErr& err);
double QoAsMeanMotionToSma(double n, double mu, QoErr& err);
double QoAsPeriodToHa(double T, double e, double R, double mu, QoErr& err);
double QoAsPeriodToRa(double T, double e, double mu, QoErr& err);
double QoAsPeriodToMeanMotion(double T, QoErr& err);
double QoAsPeriodToHp(double T, double e, double R, double mu, QoErr& err);
double QoAsPeriodToRp(double T, double e, double mu, QoErr& err);
double QoAsPeriodToSma(double T, double mu, QoErr& err);
double QoAsRaRpToEcc(double rp, double ra, QoErr& err);

// Anomalies keep the whole revolutions of their input.
double QoAsEccToMeanAnom(double E, double e, QoErr& err);
double QoAsEccToTrueAnom(double E, double e, QoErr& err);
double QoAsTrueToEccAnom(double nu, double e, QoErr& err);
double QoAsTrueToMeanAnom(double nu, double e, QoErr& err);
// Newton's method on Kepler's equation; 1015 (answering the last iterate) when
// QO_ORB_KEPLER_MAX_STEPS steps do not settle or the input is not finite.
double QoAsMeanToEccAnom(double M, double e, QoErr& err);
double QoAsMeanToTrueAnom(double M, double e, QoErr& err);

double QoAsMeanAnomToTimeSincePeriapsis(double M, double a, double mu, QoErr& err);
double QoAsEccAnomToTimeSincePeriapsis(double E, double a, double e, double mu, QoErr& err);
double QoAsTimeSincePeriapsis(double nu, double a, double e, double mu, QoErr& err);
double QoAsTimePastAN(double nu, double w, double a, double e, double mu, QoErr& err);
double QoAsEccAnomToTimePastAN(double E, double w, double a, double e, double mu, QoErr& err);
double QoAsMeanAnomToTimePastAN(double M, double w, double a, double e, double mu, QoErr& err);
double QoAsTimeSincePeriapsisToMeanAnom(double tp, double a, double mu, QoErr& err);
double QoAsTimeSincePeriapsisToEccAnom(double tp, double a, double e, double mu, QoErr& err);
double QoAsTimeSincePeriapsisToTrueAnom(double tp, double a, double e, double mu, QoErr& err);
double QoAsTimeSincePeriapsisToTimePastAN(double tp, double w, double a, double e, double mu,
                                          QoErr& err);
double QoAsTimePastANToTimeSincePeriapsis(double tan, double w, double a, double e, double mu,
                                          QoErr& err);
double QoAsTimePastANToEccAnom(double tan, double w, double a, double e, double mu, QoErr& err);
double QoAsTimePastANToMeanAnom(double tan, double w, double a, double e, double mu, QoErr& err);
double QoAsTimePastANToTrueAnom(double tan, double w, double a, double e, double mu, QoErr& err);

// Solves F + h cos F - k sin F = lambda. h^2 + k^2 >= 1, a non-finite input or
// a run of QO_ORB_KEPLER_MAX_STEPS steps without settling gives 1015.
double QoAsEquinoctialKepler(double lambda, double h, double k, QoErr& err);

// Semimajor axis of an orbit of *revs revolutions (whole part, plus 1/k for
// k > 1) per unit of time; *revs is written back.
double QoAsRepeatOrbitSma(int32_t k, double* revs, double unitRate, double mu, QoErr& err);

// True anomalies at which the orbit reaches a latitude. err is written only on
// failure (1038 inclination outside [0, pi], 1001 nothing asked, 1002 no crossing).
void QoAsLatitudeCrossings(double lat, double e, double incl, double w, double* nuAsc,
                           double* nuDesc, int32_t* flag, QoErr& err);

void QoAsSetEquinoctialPrograde(int32_t on);
int32_t QoAsGetEquinoctialPrograde();
