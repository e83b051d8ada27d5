// Lambert's problem around a point mass: the Keplerian arc joining two inertial positions,
// for a given flight time (Battin's method with his continued fractions xi and K), the
// minimum-energy arc or the minimum-eccentricity (fundamental) arc. Errors are posted under
// the source name "QoAsLambert".
#pragma once
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

enum : int32_t {
  QO_AS_LAMBERT_GIVEN_TIME = 0,
  QO_AS_LAMBERT_MIN_ENERGY = 1,
  QO_AS_LAMBERT_MIN_ECC = 2,
};

// r1, r2 in metres, mu in m^3/s^2. The velocity at r1 goes to velocity[3]; in modes 1 and 2
// the flight time is written to *flightTime, in mode 0 it is read from there. Answers the
// iterations used (1 in modes 1 and 2), 0 on error. 1001 for a null velocity or time
// address; 1000 for a missing position, a mu or (mode 0) a flight time that is not
// positive; 1016 for a position shorter than 1e-8 m; 1040 (velocity untouched) when r1 and
// r2 are opposite or in one direction; 1015 when the given-time iteration did not settle
// (the velocity of its last pass is written).
int32_t QoAsLambert(const double* r1, const double* r2, double mu, int32_t mode, int32_t longWay,
                    double* flightTime, double* velocity, QoErr& err);

// Battin's continued fractions, to the depth their 1e-10 change test asks for.
double QoAsLambertXi(double x, QoErr& err);
double QoAsLambertK(double u, QoErr& err);
// The same to a fixed depth.
double QoAsLambertXiN(double x, int32_t levels, QoErr& err);
double QoAsLambertKN(double u, int32_t levels, QoErr& err);
