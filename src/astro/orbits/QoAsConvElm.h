// Two-body element converters between Cartesian states and the classical,
// Delaunay and equinoctial sets, and the element-set dispatcher that moves a
// state between (type, coordinate system, epoch) triples of one body.
// Errors are posted under the source name "QoAsConvElm".
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsOrbitErrors.h"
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

// ---- Element sets and their conversion between (type, system, epoch) ----

// Element-set codes; every set is six doubles but the equinoctial one (seven).
enum : int32_t {
  QO_AS_ELM_CARTESIAN = 0,
  QO_AS_ELM_LLR = 1,  // latitude, longitude, radius and their rates
  QO_AS_ELM_GEODETIC = 2,
  QO_AS_ELM_SPHERICAL = 3,
  QO_AS_ELM_CLASSICAL = 4,
  QO_AS_ELM_DELAUNAY = 5,
  QO_AS_ELM_EQUINOCTIAL = 6,
  QO_AS_ELM_MIXED_SPHERICAL = 7,
};

// Names shown to users ("Cartesian" ...); null for type 1 and unknown codes.
const char* QoAsElmTypeName(int32_t type);

void QoAsConvElm(QoTAsCentBody* cb, int32_t fromType, int32_t fromCode, double fromEpoch,
                 const double* in, int32_t toType, int32_t toCode, double toEpoch, double* out,
                 QoErr& err);
void QoAsConvElmType(int32_t fromType, const double* in, QoTAsCentBody* cb, double epoch,
                     int32_t toType, double* out, QoErr& err);
int32_t QoAsCoordSysTypeOk(QoTAsCentBody* cb, int32_t type, int32_t code, QoErr& err);
// A new sorted list of copies of the body's systems that offer the type; the
// caller deletes it (QoUtListDelete frees the copies).
QoTList* QoAsCoordSysListForType(QoTAsCentBody* cb, int32_t type, QoErr& err);
// Spherical elements {right ascension, declination, radius, flight-path angle,
// azimuth, speed}.
void QoAsCartToSphericalElm(const double* pos, const double* vel, double* out, QoErr& err);
void QoAsSphericalElmToCart(const double* set, double* pos, double* vel, QoErr& err);
// Mixed spherical {body-fixed longitude, planetodetic latitude, altitude,
// flight-path angle, azimuth, speed} of an inertial state at a time.
void QoAsCartToMixedSpherical(const double* pos, const double* vel, double time, QoTAsCentBody* cb,
                              double* out, QoErr& err);
void QoAsMixedSphericalToCart(const double* set, double time, QoTAsCentBody* cb, double* pos,
                              double* vel, QoErr& err);
