// J2 and J4 propagation: Keplerian motion of classical elements whose mean anomaly, node and
// argument of periapsis move at the secular rates of the central body's oblateness (first
// order in J2, or second order in J2 and first in J4). States are in the frame of the input
// elements; accelerations, on request, are those of the matching zonal field.
//
// Tables are requested and owned as for the two-body propagation (QoAsTwoBody.h). Errors:
// 1000 missing input or a count below 1; 1001 nothing requested or a cancel (nothing
// returned); 1008 an eccentricity outside [0, 1) (nothing returned).
#pragma once
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoTypes.h"

// The secular rates {Mdot, Omegadot, omegadot} (rad/s) of the elements.
void QoAsJ2Rates(const QoTAsClassical& el, double mu, double J2, double R, double* rates);
void QoAsJ4Rates(const QoTAsClassical& el, double mu, double J2, double J4, double R,
                 double* rates);

// progress: the handle of the percent-complete display (see QoAsPropProgress.h), -1 for none.
void QoAsJ2Ephem(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                 double J2, double R, double** positions, double** velocities,
                 double** accelerations, QoWord progress, QoErr& err);
void QoAsJ4Ephem(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                 double J2, double J4, double R, double** positions, double** velocities,
                 double** accelerations, QoWord progress, QoErr& err);
void QoAsJ4Prop(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                double J2, double J4, double R, double** positions, double** velocities,
                double** accelerations, QoErr& err);
