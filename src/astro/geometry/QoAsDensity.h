// Mass density of the upper atmosphere for the drag models: an exponential model, the 1976
// standard atmosphere above 86 km, Jacchia 1971 and Jacchia-Roberts. Results in kg/m^3
// unless stated; out-of-range altitudes give 1063 (above) or 1064 (below) and 0, unposted.
#pragma once
#include <cstdint>

#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

// refDensity exp((refAltitude - altitude) / scaleHeight), in the units of refDensity; a scale
// height of exactly 0 counts as 1e-5.
double QoAsDensityExponential(double refDensity, double refAltitude, double scaleHeight,
                              double altitude, QoErr& err);

// Linear interpolation in the 429-entry 1976 table, 86-1000 km (altitude in metres).
double QoAsDensity1976(double altitude, QoErr& err);

// position: only its direction is used (z along the rotation axis); sunUnit: unit vector;
// dayNumber - 1 counts as the days elapsed in the year. 100-2500 km.
double QoAsDensityJacchia71(const double* position, double altitude, const double* sunUnit,
                            int32_t dayNumber, int32_t f107, double kp, QoErr& err);

// Base density (g/cm^3) at h km for an exospheric temperature; 0 above 2500 km.
double QoAsJacchia71BaseDensity(double h, double temperature);

// sun: any length; time in days (days since 1970 January 1.0). Above 2500 km 0. The only
// error is the root finder's iteration limit (1015, result 0).
double QoAsDensityJacchiaRoberts(const double* position, double altitude, const double* sun,
                                 double time, double f107, double kp, QoErr& err);

// Local temperature (K) at h km; leaves the exospheric and inflection temperatures, the
// profile term and (at or below 125 km) the roots of the temperature quartic in the module
// state read by the layer routines. err: 1015 when the roots do not converge.
double QoAsJacchiaRobertsTemperature(const double* position, const double* sun, double kp,
                                     double nightTemperature, double h, double sunDeclination,
                                     double latitude, QoErr& err);
double QoAsJacchiaRobertsDensity90To100(double h, double temperature);
double QoAsJacchiaRobertsDensity100To125(double h, double temperature);
double QoAsJacchiaRobertsDensityAbove125(double h, double temperature, double temperature500,
                                         double sunDeclination, double latitude);
double QoAsJacchiaRobertsCorrection(double h, double time, double latitude, double kp);

// The layer integrals from the state of the last temperature call: from 90 km of
// M(z) / ((Ra + z)^2 Pi(z)) (withMass) or from 100 km of 1 / ((Ra + z)^2 Pi(z)), Pi being
// the temperature quartic made monic (-Q / 0.8); closed form by partial fractions.
double QoAsJacchiaRobertsLayerIntegral(double h, bool withMass);

// Complex Newton iteration from each starting value (re, im pairs in roots, overwritten by
// the roots) on the polynomial coef[0] + coef[1] x + ... (count coefficients). Stops after
// a fixed number of steps: 1015, with the last iterate left in place.
void QoAsPolyComplexRoots(const double* coef, int32_t count, double* roots, int32_t rootCount,
                          QoErr& err);
// coef divided by (x - root): quotient (count - 1 coefficients, lowest power first).
void QoAsPolyDeflate(const double* coef, int32_t count, double root, double* quotient);
