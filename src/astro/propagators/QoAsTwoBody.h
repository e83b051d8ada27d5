// Two-body propagation: one Cartesian state under a point mass carried to every time of a
// table by Lagrange's f and g coefficients, Kepler's equation solved by Newton's method in the
// difference of the anomaly from the initial one. Conics of every kind are handled, and
// straight-line motion through the centre (a state without angular momentum) by the radial
// form of the universal Kepler equation.
//
// Each requested table (the address of a pointer, or null) receives a new array of count rows
// of three doubles (QoMMemAllocNoZero, the caller's to free with QoMMemFree). Errors: 1000
// missing input or a count below 1; 1001 nothing requested or a cancel in the progress
// display (nothing returned); 1016 an initial position shorter than 1e-8; 1015 when Newton's
// method did not settle for some time (its last iterate is used, the run goes on).
#pragma once
#include "core/QoTypes.h"

inline constexpr int32_t QO_AS_TWOBODY_MAX_ITER = 1000;

// progress: the handle of the percent-complete display (see QoAsPropProgress.h), -1 for none.
void QoAsTwoBodyEphem(const double* R, const double* V, double t0, const double* times,
                      int32_t count, double mu, double** positions, double** velocities,
                      double** accelerations, QoWord progress, QoErr& err);
void QoAsTwoBodyProp(const double* R, const double* V, double t0, const double* times,
                     int32_t count, double mu, double** positions, double** velocities,
                     double** accelerations, QoErr& err);
