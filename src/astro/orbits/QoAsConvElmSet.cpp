// The element-set dispatcher; posts under the converters' source name.
#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsConvElmP.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

using qo_elm::kPi;
using qo_elm::kTwoPi;
using qo_elm::Post;
using qo_elm::Reduce2Pi;

int SetSize(int32_t type) { return type == QO_AS_ELM_EQUINOCTIAL ? 7 : 6; }

// Linear search by code; list positions start at 1. The result still belongs to the body's list,
// and a missing list or an unknown code gives null.
const QoTAsCoordSys* FindSystem(const QoTAsCentBody* cb, int32_t code) {
  QoErr e = 0;
  const QoTList* list = cb->CoordSystems;
  const int32_t n = list ? QoUtListNumEntries(list, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* s = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(i, list, e));
    if (s && s->code == code) return s;
  }
  return nullptr;
}

// Inertial systems offer everything but geodetic sets, which need the rotating body. The type is
// not range-checked here.
bool Offered(const QoTAsCoordSys& s, int32_t type) {
  return s.inertial
             ? type != QO_AS_ELM_GEODETIC
             : (type == QO_AS_ELM_CARTESIAN || type == QO_AS_ELM_LLR || type == QO_AS_ELM_GEODETIC);
}

// Flight-path angle and azimuth of a state; polar when the test says so. A state
// at rest (any fixed place) or at the centre has neither: both are 0.
void PathAngles(const double* r, const double* v, bool polar, double* fpa, double* az, QoErr& err) {
  QoErr e = 0;
  double rm = QoUtVecMag(r, e), vm = QoUtVecMag(v, e);
  // Negated so that a NaN product also ends here, before the division by rm * vm.
  if (!(rm * vm > 0.0)) {
    *fpa = *az = 0.0;
    return;
  }
  *fpa = kPi / 2 - QoUtSafeAcos(QoUtVecDot(r, v, e) / (rm * vm), err);
  double h[3];
  QoUtVecCross(r, v, h, e);
  // The arguments are the east and north parts of v over a common positive factor: east is h_z /
  // rho and north is (y h_x - x h_y) / (rho r), with rho the distance from the z axis. At the pole
  // rho vanishes, so fixed axes are used instead: north is -x and east is +y.
  double a = polar ? std::atan2(v[1], -v[0]) : std::atan2(rm * h[2], r[1] * h[0] - r[0] * h[1]);
  *az = Reduce2Pi(a);
}

// V (sin g u + cos g cos A N + cos g sin A E)
void VelocityFrom(const double* u, const double* N, const double* E, double g, double A, double V,
                  double* vel) {
  // u, N and E must be orthogonal unit vectors for vel to have the length V. With g = 0 and A =
  // pi/2 the velocity is V along E.
  for (int k = 0; k < 3; ++k)
    vel[k] = V * (std::sin(g) * u[k] + std::cos(g) * std::cos(A) * N[k] +
                  std::cos(g) * std::sin(A) * E[k]);
}

// Cartesian (pos, vel) from a set of any type; false when the type has no way there.
bool ToCart(int32_t type, const double* in, QoTAsCentBody* cb, double epoch, double mu, double* pos,
            double* vel, QoErr& err) {
  // Splits the six values into a position half and a velocity half where the set has one. mu
  // matters just to the classical, Delaunay and equinoctial sets, and epoch just to the mixed
  // spherical one, whose longitude turns with the body. Failures of the converters arrive in err
  // while the return value stays true.
  switch (type) {
    case QO_AS_ELM_CARTESIAN:
      std::memcpy(pos, in, 3 * sizeof(double));
      std::memcpy(vel, in + 3, 3 * sizeof(double));
      return true;
    case QO_AS_ELM_LLR:
      QoAsSphericalToCart(in, in + 3, pos, vel, err);
      return true;
    case QO_AS_ELM_GEODETIC:
      QoAsCb1PtLLAToCart(cb, in, in + 3, pos, vel, err);
      return true;
    case QO_AS_ELM_SPHERICAL:
      QoAsSphericalElmToCart(in, pos, vel, err);
      return true;
    case QO_AS_ELM_CLASSICAL:
      QoAsClassicalToCart(reinterpret_cast<const QoTAsClassical*>(in), mu, pos, vel, nullptr, err);
      return true;
    case QO_AS_ELM_DELAUNAY:
      QoAsDelaunayToCart(in, mu, pos, vel, err);
      return true;
    case QO_AS_ELM_EQUINOCTIAL:
      QoAsEquinoctialToCart(in, mu, pos, vel, err);
      return true;
    case QO_AS_ELM_MIXED_SPHERICAL:
      QoAsMixedSphericalToCart(in, epoch, cb, pos, vel, err);
      return true;
  }
  return false;
}

// Mirror of ToCart; a type added to one switch needs its counterpart in the other, or
// QoAsConvElmType leaves out unwritten without an error.
bool FromCart(int32_t type, const double* pos, const double* vel, QoTAsCentBody* cb, double epoch,
              double mu, double* out, QoErr& err) {
  switch (type) {
    case QO_AS_ELM_CARTESIAN:
      std::memcpy(out, pos, 3 * sizeof(double));
      std::memcpy(out + 3, vel, 3 * sizeof(double));
      return true;
    case QO_AS_ELM_LLR:
      QoAsCartToSpherical(pos, vel, out, out + 3, err);
      return true;
    case QO_AS_ELM_GEODETIC:
      QoAsCb1PtCartToLLA(cb, pos, vel, out, out + 3, err);
      return true;
    case QO_AS_ELM_SPHERICAL:
      QoAsCartToSphericalElm(pos, vel, out, err);
      return true;
    case QO_AS_ELM_CLASSICAL:
      QoAsCartToClassical(pos, vel, mu, reinterpret_cast<QoTAsClassical*>(out), err);
      return true;
    case QO_AS_ELM_DELAUNAY:
      QoAsCartToDelaunay(pos, vel, mu, out, err);
      return true;
    case QO_AS_ELM_EQUINOCTIAL:
      QoAsCartToEquinoctial(pos, vel, mu, out, err);
      return true;
    case QO_AS_ELM_MIXED_SPHERICAL:
      QoAsCartToMixedSpherical(pos, vel, epoch, cb, out, err);
      return true;
  }
  return false;
}

}  // namespace

const char* QoAsElmTypeName(int32_t type) {
  // Indexed by the element-set code, so the order must follow the enum; the null entry keeps the
  // later names in place.
  static const char* const kNames[] = {"Cartesian",   nullptr,          "Geodetic",
                                       "Spherical",   "Classical",      "Delaunay Variables",
                                       "Equinoctial", "Mixed Spherical"};
  return type >= 0 && type <= 7 ? kNames[type] : nullptr;
}

// Returns 1 when a set of this type may be given in the system. A null body or an unknown code
// gives 0 with err still 0, so callers must test the result.
int32_t QoAsCoordSysTypeOk(QoTAsCentBody* cb, int32_t type, int32_t code, QoErr& err) {
  err = 0;
  if (!cb) return 0;
  const QoTAsCoordSys* s = FindSystem(cb, code);
  if (!s) return 0;
  if (s->inertial) return type != QO_AS_ELM_GEODETIC ? 1 : 0;
  return (type >= 0 && type <= 3) ? 1 : 0;
}

QoTList* QoAsCoordSysListForType(QoTAsCentBody* cb, int32_t type, QoErr& err) {
  err = 0;
  if (!cb) {
    Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
    return nullptr;
  }
  // The list gets the free function for its entries, which is why copies go in: the body's own
  // systems must outlive the deletion of this list.
  QoTList* out = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, err);
  if (!out) return nullptr;
  QoErr e = 0;
  const int32_t n = cb->CoordSystems ? QoUtListNumEntries(cb->CoordSystems, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* s = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(i, cb->CoordSystems, e));
    if (!s || !Offered(*s, type)) continue;
    QoTAsCoordSys* copy = QoAsCoordSysDup(s, err);
    // A failed copy is left out and the loop goes on, so the returned list can be short while err
    // is set.
    if (copy) QoUtListAddEntry(copy, out, err);
  }
  return out;
}

void QoAsConvElmType(int32_t fromType, const double* in, QoTAsCentBody* cb, double epoch,
                     int32_t toType, double* out, QoErr& err) {
  err = 0;
  if (!in || !cb) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  const bool known = fromType >= 0 && fromType <= 7 && toType >= 0 && toType <= 7;
  // a planetodetic state carries no orbit, and nothing turns into one but a position
  const bool refused = !known ||
                       (fromType == QO_AS_ELM_GEODETIC && toType >= QO_AS_ELM_CLASSICAL) ||
                       (fromType >= QO_AS_ELM_CLASSICAL && toType == QO_AS_ELM_GEODETIC);
  // The refusal is handed back in err without being posted, unlike the argument errors above.
  if (refused) {
    err = QO_ORB_ERR_NOT_CONVERTED;
    return;
  }
  if (fromType == toType) {
    // memmove allows in and out to be the same array.
    std::memmove(out, in, SetSize(fromType) * sizeof(double));
    return;
  }
  QoErr e = 0;
  const double mu = QoAsCbGetGm(cb, e);
  // the direct pairs besides those through Cartesian coordinates
  if (fromType == QO_AS_ELM_CLASSICAL && toType == QO_AS_ELM_EQUINOCTIAL)
    return QoAsClassicalToEquinoctial(reinterpret_cast<const QoTAsClassical*>(in), out, err);
  if (fromType == QO_AS_ELM_DELAUNAY && toType == QO_AS_ELM_CLASSICAL)
    return QoAsDelaunayToClassical(in, mu, reinterpret_cast<QoTAsClassical*>(out), err);
  if (fromType == QO_AS_ELM_EQUINOCTIAL && toType == QO_AS_ELM_CLASSICAL)
    return QoAsEquinoctialToClassical(in, reinterpret_cast<QoTAsClassical*>(out), err);
  // Goes by way of the classical set; the middle step must succeed first, because c would
  // otherwise hold nothing usable.
  if (fromType == QO_AS_ELM_EQUINOCTIAL && toType == QO_AS_ELM_DELAUNAY) {
    QoTAsClassical c;
    QoAsEquinoctialToClassical(in, &c, err);
    if (err) return;
    return QoAsClassicalToDelaunay(&c, mu, out, err);
  }
  double pos[3], vel[3];
  // The results of ToCart and FromCart can be ignored because the range check above admits just
  // the codes both switches handle. The local pos and vel also separate reading in from writing
  // out.
  ToCart(fromType, in, cb, epoch, mu, pos, vel, err);
  if (err) return;
  FromCart(toType, pos, vel, cb, epoch, mu, out, err);
}

void QoAsConvElm(QoTAsCentBody* cb, int32_t fromType, int32_t fromCode, double fromEpoch,
                 const double* in, int32_t toType, int32_t toCode, double toEpoch, double* out,
                 QoErr& err) {
  err = 0;
  if (!cb || !in) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  QoErr e = 0;
  // Both ends are tested before any work. A classical set in an inertial system can still become a
  // geodetic one in a fixed system, because the change of system below passes through Cartesian
  // coordinates.
  if (!QoAsCoordSysTypeOk(cb, fromType, fromCode, e) || !QoAsCoordSysTypeOk(cb, toType, toCode, e))
    return Post(err = QO_ORB_ERR_TYPE_IN_SYSTEM, __LINE__);
  // state and type describe what the last step starts from: the caller's set, or cart once the
  // state has been moved.
  const double* state = in;
  int32_t type = fromType;
  double cart[6];
  // A change of epoch alone also needs the move, since a system may differ from itself at another
  // time. With both equal, the set goes straight to the last step and keeps the direct
  // conversions.
  if (fromCode != toCode || fromEpoch != toEpoch) {
    QoAsConvElmType(fromType, in, cb, fromEpoch, QO_AS_ELM_CARTESIAN, cart, err);
    if (err) return;
    // cart is source and target at once, so the call has to work in place.
    QoAsCbConvCoordSys(cb, fromCode, fromEpoch, cart, cart + 3, toCode, toEpoch, cart, cart + 3,
                       err);
    if (err) return;
    state = cart;
    type = QO_AS_ELM_CARTESIAN;
  }
  // toEpoch is right on both paths: the state has been moved to it, or the two epochs were equal
  // from the start.
  QoAsConvElmType(type, state, cb, toEpoch, toType, out, err);
}

void QoAsCartToSphericalElm(const double* pos, const double* vel, double* out, QoErr& err) {
  err = 0;
  if (!pos || !vel) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  QoErr e = 0;
  const double r = QoUtVecMag(pos, e);
  out[2] = r;
  out[5] = QoUtVecMag(vel, e);
  // At the centre there is no direction; the declination is set to 0 to avoid dividing by zero.
  const double dec = r > 0.0 ? QoUtSafeAsin(pos[2] / r, err) : 0.0;
  out[1] = dec;
  out[0] = Reduce2Pi(std::atan2(pos[1], pos[0]));
  QoErr e2 = 0;
  // The polar limit of 1e-10 rad matches the one in QoAsSphericalElmToCart, so both directions
  // switch to the fixed axes together. e2 keeps an earlier error in err from being overwritten.
  PathAngles(pos, vel, std::fabs(kPi / 2 - std::fabs(dec)) <= 1e-10, &out[3], &out[4], e2);
  if (!err) err = e2;
}

void QoAsSphericalElmToCart(const double* set, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!set) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!pos || !vel) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  const double a = set[0], d = set[1], R = set[2];
  const double cd = std::cos(d), sd = std::sin(d), ca = std::cos(a), sa = std::sin(a);
  // Unit vectors up, north and east at the given right ascension and declination; N and E are the
  // directions in which d and a grow.
  const double u[3] = {cd * ca, cd * sa, sd};
  double N[3] = {-sd * ca, -sd * sa, cd}, E[3] = {-sa, ca, 0.0};
  if (std::fabs(kPi / 2 - std::fabs(d)) <= 1e-10) {
    // Must agree with the polar case of PathAngles. A velocity (0, V, 0) over the pole has azimuth
    // atan2(V, 0) = pi/2 there, and E = (0, 1, 0) gives it back here.
    N[0] = -1.0, N[1] = 0.0, N[2] = 0.0;
    E[0] = 0.0, E[1] = 1.0, E[2] = 0.0;
  }
  for (int k = 0; k < 3; ++k) pos[k] = R * u[k];
  VelocityFrom(u, N, E, set[3], set[4], set[5], vel);
}

void QoAsCartToMixedSpherical(const double* pos, const double* vel, double time, QoTAsCentBody* cb,
                              double* out, QoErr& err) {
  err = 0;
  if (!pos || !vel || !cb) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  QoErr e = 0;
  // Speed, flight-path angle and azimuth come from the inertial state; just the place is turned
  // into the body-fixed frame, hence the null velocities below.
  out[5] = QoUtVecMag(vel, e);
  double f[3], lla[3];
  QoAsCbInertialToFixed1Pt(cb, pos, nullptr, time, f, nullptr, err);
  if (err) return;
  QoAsCb1PtCartToLLA(cb, f, nullptr, lla, nullptr, err);
  if (err) return;
  // The geodetic call gives latitude first, while this set starts with the longitude.
  out[0] = lla[1];
  out[1] = lla[0];
  out[2] = lla[2];
  const double r = QoUtVecMag(pos, e);
  PathAngles(pos, vel, 1.0 - std::fabs(pos[2]) / r <= 1e-10, &out[3], &out[4], err);
}

void QoAsMixedSphericalToCart(const double* set, double time, QoTAsCentBody* cb, double* pos,
                              double* vel, QoErr& err) {
  err = 0;
  if (!set || !cb) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!pos || !vel) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  // Swaps longitude and latitude back into the order the geodetic call takes.
  const double lla[3] = {set[1], set[0], set[2]};
  double f[3];
  QoAsCb1PtLLAToCart(cb, lla, nullptr, f, nullptr, err);
  if (err) return;
  // The position must be inertial before the axes are built, since the angles and the speed of the
  // set refer to the inertial frame.
  QoAsCbFixedToInertial1Pt(cb, f, nullptr, time, pos, nullptr, err);
  if (err) return;
  QoErr e = 0;
  const double r = QoUtVecMag(pos, e);
  double u[3] = {pos[0] / r, pos[1] / r, pos[2] / r};
  double N[3] = {-1.0, 0.0, 0.0}, E[3] = {0.0, 1.0, 0.0};
  if (std::fabs(kPi / 2 - std::fabs(set[1])) > 1e-10) {
    const double z[3] = {0.0, 0.0, 1.0};
    // East is z x r and north is r x E, so E has to be ready first. Near the pole z and r are
    // almost parallel and the first product loses its direction, which is why the fixed axes
    // remain there.
    QoUtVecUnitCross(z, pos, E, e);
    QoUtVecUnitCross(pos, E, N, e);
  }
  VelocityFrom(u, N, E, set[3], set[4], set[5], vel);
}
