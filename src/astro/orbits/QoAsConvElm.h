// Two-body element converters between Cartesian states and the classical,
// Delaunay and equinoctial sets, and the element-set dispatcher that moves a
// state between (type, coordinate system, epoch) triples of one body.
// Errors are posted under the source name "QoAsConvElm".
#pragma once
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoTypes.h"

// The periapsis radius, not the semimajor axis, keeps the set valid for every conic.
struct QoTAsClassical {
  double rp;    // periapsis radius, m
  double e;     // eccentricity
  double i;     // inclination
  double node;  // right ascension of the ascending node
  double w;     // argument of periapsis
  double nu;    // true anomaly
};

// Status of QoAsDelaunayToClassical when G exceeds L (-1).
constexpr QoErr QO_ORB_ERR_G_ABOVE_L = 0xFFFFFFFFu;

// Delaunay sets are {H, G, L, node, w, M}; equinoctial sets {a, h, k, p, q,
// lambda, I} with the retrograde factor I = +1 or -1.
void QoAsCartToClassical(const double* pos, const double* vel, double mu, QoTAsClassical* out,
                         QoErr& err);
void QoAsClassicalToCart(const QoTAsClassical* set, double mu, double* pos, double* vel,
                         double* acc, QoErr& err);
void QoAsCartToDelaunay(const double* pos, const double* vel, double mu, double* out, QoErr& err);
void QoAsDelaunayToCart(const double* set, double mu, double* pos, double* vel, QoErr& err);
void QoAsDelaunayToClassical(const double* set, double mu, QoTAsClassical* out, QoErr& err);
void QoAsClassicalToDelaunay(const QoTAsClassical* set, double mu, double* out, QoErr& err);
void QoAsCartToEquinoctial(const double* pos, const double* vel, double mu, double* out,
                           QoErr& err);
void QoAsEquinoctialToCart(const double* set, double mu, double* pos, double* vel, QoErr& err);
void QoAsEquinoctialToClassical(const double* set, QoTAsClassical* out, QoErr& err);
void QoAsClassicalToEquinoctial(const QoTAsClassical* set, double* out, QoErr& err);

// count states (three doubles each) into six doubles each; *out is allocated
// (QoMMemAlloc) when it holds null.
void QoAsCartToClassicalArray(const double* pos, const double* vel, double mu, int32_t count,
                              double** out, QoErr& err);
// flags 1 positions, 2 velocities, 4 accelerations; each requested array is
// allocated when its holder holds null.
void QoAsClassicalToCartArray(const double* sets, double mu, int32_t count, int32_t flags,
                              double** pos, double** vel, double** acc, QoErr& err);
