// First-order secular J2 rates and periods of an orbit, their inversions, timing along the
// drifting orbit, and the sun-synchronous and repeat-ground-trace designs.
//
// Common arguments: a (m), e, i (rad), mu (m^3/s^2), J2 (positive), reference radius R (m).
// Errors: 1030 a below its limit, 1008 e outside 0 <= e < 1, 1032 period not positive,
// 1033 mean motion not positive, 1038 inclination outside 0 .. pi, 1041 fewer than one
// revolution, 1042 fewer revolutions than revolutions per day, 1043 no sun-synchronous
// solution, 1015 an iteration that did not settle. On an error the result is 0 unless said.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

double QoAsMeanMotionJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
double QoAsPerigeeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
double QoAsNodeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
double QoAsNodalMeanMotionJ2(double a, double e, double i, double mu, double j2, double R,
                             QoErr& err);
double QoAsAnomPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
// The nodal period.
double QoAsPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);

// The semi-major axis whose mean motion, nodal mean motion, anomalistic period or nodal
// period is the given one.
double QoAsSmaFromMeanMotionJ2(double n, double e, double i, double mu, double j2, double R,
                               QoErr& err);
double QoAsSmaFromNodalMeanMotionJ2(double n, double e, double i, double mu, double j2, double R,
                                    QoErr& err);
double QoAsSmaFromAnomPeriodJ2(double T, double e, double i, double mu, double j2, double R,
                               QoErr& err);
double QoAsSmaFromPeriodJ2(double T, double e, double i, double mu, double j2, double R,
                           QoErr& err);

// 2 pi / x.
double QoAsPeriodFromMeanMotion(double n, QoErr& err);
double QoAsPeriodFromNodalMeanMotion(double n, QoErr& err);
double QoAsMeanMotionFromPeriod(double T, QoErr& err);
double QoAsNodalMeanMotionFromPeriod(double T, QoErr& err);

// Timing; u an argument of latitude (taken into 0 .. 2 pi).
double QoAsMeanAnomFromTimeJ2(double t, double a, double e, double i, double mu, double j2,
                              double R, QoErr& err);
double QoAsTimeFromMeanAnomJ2(double x, double a, double e, double i, double mu, double j2,
                              double R, QoErr& err);
double QoAsMeanAnomOffsetJ2(double t, double u, double a, double e, double i, double mu, double j2,
                            double R, QoErr& err);
double QoAsPerigeeTimeJ2(double t, double u, double a, double e, double i, double mu, double j2,
                         double R, QoErr& err);
double QoAsTimeAtArgLatJ2(double x, double u, double a, double e, double i, double mu, double j2,
                          double R, QoErr& err);
double QoAsTimeAtArgLatIter(double t0, double u, double a, double e, double i, double mu, double j2,
                            double R, QoErr& err);

// The inclination giving the node rate `rate`.
double QoAsSunSyncIncl(double a, double e, double mu, double j2, double R, double rate, QoErr& err);
// a - R for the semi-major axis giving the node rate `rate` (still returned, with 1043, when
// a < R).
double QoAsSunSyncAlt(double i, double e, double mu, double j2, double R, double rate, QoErr& err);
// The semi-major axis of N revolutions in a whole number of nodal days; *revsPerDay is read
// and overwritten with the revolutions per day found. w: the body's rotation rate (rad/s).
double QoAsRepeatGroundTrackSma(int32_t revs, double e, double i, double* revsPerDay, double mu,
                                double j2, double R, double w, QoErr& err);

// Node longitude and right ascension of the ascending node, between the body's coordinate
// system (code, epoch) and its Fixed system at the epoch; mu, J2 and R come from the body.
// The right ascension whose Fixed image is the node longitude, plus the node's drift over dt.
double QoAsRaanForNodeLonJ2(QoTAsCentBody* cb, int32_t code, double epoch, double nodeLon,
                            double dt, double a, double e, double i, QoErr& err);
// The node longitude of the right ascension, less the node's drift over dt.
double QoAsNodeLonForRaanJ2(QoTAsCentBody* cb, int32_t code, double epoch, double raan, double dt,
                            double a, double e, double i, QoErr& err);
