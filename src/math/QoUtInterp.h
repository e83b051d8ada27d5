// Interpolation: two- and three-point forms for scalars and vectors, Lagrange
// interpolation with derivatives, window placement, angles, triangles and
// rectangles. The Lagrange routines keep their weights in static storage and
// are not re-entrant.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtMathErrors.h"

void QoUtInterpLinear(double x, double x1, double y1, double x2, double y2, double* out,
                      QoErr& err);
void QoUtInterpLinear2(double x, double x1, const double* f1, double x2, const double* f2,
                       double* out, QoErr& err);
void QoUtInterpLinearVec(double x, double x1, const double* f1, double x2, const double* f2,
                         double* out, QoErr& err);
void QoUtInterpLinearN(double x, double x1, const double* f1, double x2, const double* f2,
                       int32_t n, double* out, QoErr& err);
void QoUtInterpQuadratic(double x, double x1, double y1, double x2, double y2, double x3, double y3,
                         double* out, QoErr& err);
void QoUtInterpQuadratic2(double x, double x1, const double* f1, double x2, const double* f2,
                          double x3, const double* f3, double* out, QoErr& err);
void QoUtInterpQuadraticVec(double x, double x1, const double* f1, double x2, const double* f2,
                            double x3, const double* f3, double* out, QoErr& err);
void QoUtInterpQuadraticN(double x, double x1, const double* f1, double x2, const double* f2,
                          double x3, const double* f3, int32_t n, double* out, QoErr& err);

// values are sample-major: the m components of sample j at values[j*m ..].
// With compute cleared the weights of the previous call are reused.
// Coincident abscissae share their weight (error 29), so each group of equal
// abscissae acts as one node carrying the mean of its values.
// Weights met again by this thread's Lagrange interpolation (the same place between nodes of
// the same spacing), copied rather than computed; and a reset of what it keeps, for tests.
int64_t QoUtInterpWeightsReused();
void QoUtInterpResetForTest();
void QoUtInterpLagrange(double x, const double* abscissae, const double* values, int32_t order,
                        int32_t m, int32_t compute, double* out, QoErr& err);
// The values QoUtInterpLagrange gives (rows of three, weights computed) at each of m points
// over one window of nodes, for `count` tables sample-major like its values: out[t][3 k ..]
// at xs[k], bit for bit, the window's nodes looked at once and each point's weights kept as it
// keeps them. False, nothing written, for nodes that coincide or more than eight of them: the
// caller then interpolates point by point. The weights of the last QoUtInterpLagrange call are
// left as they were.
bool QoUtInterpLagrangeRows3(const double* xs, int32_t m, const double* abscissae, int32_t order,
                             const double* const* tables, double* const* outs, int32_t count);
// The value QoUtInterpLagrange gives (one component, weights computed) for nodes met once, as
// an inverse interpolation's values are: the weights neither looked up nor kept, and the
// weights of the last call left as they were.
void QoUtInterpLagrangeOnce(double x, const double* abscissae, const double* values, int32_t order,
                            double* out, QoErr& err);
void QoUtInterpLagrangeDeriv(double x, const double* abscissae, const double* values, int32_t order,
                             int32_t m, int32_t compute, double* out, double* d1, double* d2,
                             QoErr& err);
// First sample of an (order + 1)-sample window around sample i of n.
int32_t QoUtInterpWindowStart(const double* samples, int32_t i, int32_t n, int32_t stride,
                              int32_t* order, double* dest, QoErr& err);
// Interpolation along the shorter arc between two angles in (-pi, pi].
double QoUtInterpAngle(double a1, double a2, double t, QoErr& err);
// Linear interpolation over a triangle (the plane through the three points).
void QoUtInterpTriangle(const double* p, const double* p1, double f1, const double* p2, double f2,
                        const double* p3, double f3, double* out, QoErr& err);
// Bilinear interpolation over a rectangle (or parallelogram) c1, c2 (along the
// first side), c3 (opposite c1), c4 (along the second side).
void QoUtInterpRectangle(const double* p, const double* c1, double f1, const double* c2, double f2,
                         const double* c3, double f3, const double* c4, double f4, double* out,
                         QoErr& err);
