// Setters that keep the current Earth values and the built-in Earth in step.
#include <cmath>
#include <cstdlib>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtError.h"

namespace {

constexpr const char* kSrc = "QoAsSetConst";

// The status of posting goes to a local e, so it cannot replace the error the setter returns.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

// -1 means not asked yet; after that 0 or 1.
int g_oldWgs84 = -1;  // the environment answer, read once

// Null when there is no body or it has no data block. The setters then change QoAsEarth and leave
// out the body's copy.
QoTAsEarthConst* Consts(QoTAsCentBody* cb) {
  return static_cast<QoTAsEarthConst*>(cb ? cb->BodyData : nullptr);
}

// Gives the array only when the model reaches degree n, so that the caller may index it by degree:
// z[2] for J2, z[4] for J4.
double* Zonals(QoTAsCentBody* cb, int n) {
  QoTAsGravModel* g = cb ? cb->GravModel : nullptr;
  return g && g->zonals && g->zonalDegree >= n ? g->zonals : nullptr;
}

}  // namespace

// Fills c for the four built-in sets and returns false, with c untouched, for any other code. The
// second value in each list is a placeholder for the polar radius, derived at the end: for WGS84,
// (1 - 0.00335281066475) * 6378137 is about 6356752.314 m.
bool QoAsStandardEarthConst(int32_t type, QoTAsConst* c) {
  // The presence of the variable decides, not its value. A change of the environment after the
  // first call has no effect until the reset below.
  if (g_oldWgs84 < 0) g_oldWgs84 = std::getenv("QRV_USE_OLD_WGS84") ? 1 : 0;
  switch (type) {
    case QO_AS_CONST_WGS72:
      *c = {6378135.0,     0,         0.003352779454167505, 398600800000000.0,
            0.00108261579, -1.61e-06, 7.292115147e-05,      type};
      break;
    case QO_AS_CONST_WGS84:
      *c = {6378137.0,        0,
            0.00335281066475, g_oldWgs84 ? 398600500000000.0 : 398600441800000.0,
            0.00108263,       -1.61e-06,
            7.2921151467e-05, type};
      break;
    case QO_AS_CONST_IAU64:
      *c = {6378160.0,  0,         0.00335289186924, 398603000000000.0,
            0.00108263, -1.61e-06, 7.2921151467e-05, type};
      break;
    case QO_AS_CONST_IAU76:
      *c = {6378140.0,  0,         0.0033528131779,  398600500000000.0,
            0.00108263, -1.61e-06, 7.2921151467e-05, type};
      break;
    default:
      return false;
  }
  c->polarRadius = (1 - c->flattening) * c->eqRadius;
  return true;
}

void QoAsSetEarthEqRadius(double r, QoErr& err) {
  err = 0;
  // Written as a negated comparison so that NaN, which fails every comparison, is refused as well;
  // infinity needs the second test.
  if (!(r >= 1e-10) || !std::isfinite(r)) {
    err = QO_AS_ERR_EQ_RADIUS;
    Post(err, __LINE__);
    return;
  }
  QoTAsCentBody* cb = QoAsCbEarth(err);
  // A new radius keeps the shape: the flattening comes from the body when it has shape parameters,
  // else from the current values, and the polar radius follows from it.
  double f = cb && cb->HasShapeParams ? cb->ShapeParams[2] : QoAsEarth.flattening;
  QoAsEarth.eqRadius = r;
  QoAsEarth.flattening = f;
  QoAsEarth.polarRadius = (1 - f) * r;
  // Without a built-in Earth body the current values are still updated.
  if (!cb) return;
  cb->RefDistance = r;
  cb->MinRadius = (1 - f) * r;
  if (cb->HasShapeParams) {
    cb->ShapeParams[0] = r;
    cb->ShapeParams[1] = cb->MinRadius;
  }
}

void QoAsSetEarthFlattening(double f, QoErr& err) {
  err = 0;
  // The upper limit keeps the polar radius above zero. 0, a sphere, is allowed, and NaN fails the
  // test.
  if (!(f >= 0 && f <= 0.9999999999)) {
    err = QO_AS_ERR_BAD_FLATTENING;
    Post(err, __LINE__);
    return;
  }
  QoTAsCentBody* cb = QoAsCbEarth(err);
  // The body's radius wins over the current one, so both end up with the same ellipsoid.
  double r = cb ? cb->RefDistance : QoAsEarth.eqRadius;
  QoAsEarth.eqRadius = r;
  QoAsEarth.flattening = f;
  QoAsEarth.polarRadius = (1 - f) * r;
  if (!cb) return;
  cb->MinRadius = (1 - f) * r;
  if (cb->HasShapeParams) {
    cb->ShapeParams[1] = cb->MinRadius;
    cb->ShapeParams[2] = f;
  }
}

// The value lives in three places, the current values, the body and its gravity model, and they
// must change together.
void QoAsSetEarthGm(double gm, QoErr& err) {
  err = 0;
  if (!(gm >= 1e-10) || !std::isfinite(gm)) {
    err = QO_AS_ERR_GM;
    Post(err, __LINE__);
    return;
  }
  QoTAsCentBody* cb = QoAsCbEarth(err);
  QoAsEarth.gm = gm;
  if (!cb) return;
  cb->Gm = gm;
  if (cb->GravModel) cb->GravModel->GM = gm;
}

void QoAsSetEarthJ2(double j2, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  QoAsEarth.j2 = j2;
  if (double* z = Zonals(cb, 2)) z[2] = j2;
}

void QoAsSetEarthJ4(double j4, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  QoAsEarth.j4 = j4;
  if (double* z = Zonals(cb, 4)) z[4] = j4;
}

void QoAsSetEarthRotRate(double w, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  QoAsEarth.rotRate = w;
  // The day follows from the rate: 7.2921151467e-05 rad/s gives about 86164.1 s. Both are stored
  // before the orientation change is announced.
  QoAsEarth.siderealDay = 2 * M_PI / w;
  QoAsEarthOrientChanged();
  if (QoTAsEarthConst* k = Consts(cb)) k->rotRate = w;
}

void QoAsSetEarthConstTypeCode(int32_t type, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  QoAsEarth.constType = type;
  if (QoTAsEarthConst* k = Consts(cb)) k->constType = type;
}

void QoAsSetEarthNutInterval(double seconds, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  // The current values hold this interval in days, the body's block in seconds: 43200 becomes 0.5
  // in the first.
  QoAsEarth.nutInterval = seconds / 86400.0;
  QoAsEarthOrientChanged();
  if (QoTAsEarthConst* k = Consts(cb)) k->nutInterval = seconds;
}

namespace {
// Applies a set through the setters in the order that leaves a consistent ellipsoid;
// the first refusal, if any.
QoErr Apply(const QoTAsConst& c) {
  QoErr first = 0, e;
  // Radius goes before flattening: the radius setter keeps the old flattening, and the flattening
  // setter then rebuilds the polar radius from the new radius. A refusal does not stop the rest;
  // the first one is remembered.
  QoAsSetEarthEqRadius(c.eqRadius, e);
  if (e && !first) first = e;
  QoAsSetEarthFlattening(c.flattening, e);
  if (e && !first) first = e;
  QoAsSetEarthGm(c.gm, e);
  if (e && !first) first = e;
  QoAsSetEarthJ2(c.j2, e);
  QoAsSetEarthJ4(c.j4, e);
  QoAsSetEarthRotRate(c.rotRate, e);
  QoAsSetEarthConstTypeCode(c.constType, e);
  return first;
}
}  // namespace

void QoAsSetEarthConstType(int32_t type, QoErr& err) {
  err = 0;
  QoTAsConst c;
  if (!QoAsStandardEarthConst(type, &c)) {
    err = QO_AS_ERR_CONST_TYPE;
    Post(err, __LINE__);
    return;
  }
  Apply(c);
}

void QoAsSetEarthConst(QoTAsConst* rec, QoErr& err) {
  err = 0;
  if (!rec) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (rec->constType < 1 || rec->constType > 5) {
    err = QO_AS_ERR_CONST_TYPE;
    Post(err, __LINE__);
    return;
  }
  // Works on a copy because a built-in type replaces the caller's numbers with the table's. With
  // the user type the caller's own numbers go to the setters.
  QoTAsConst c = *rec;
  if (rec->constType != QO_AS_CONST_USER) QoAsStandardEarthConst(rec->constType, &c);
  // a refused value is reported, not passed off as accepted
  err = Apply(c);
  QoErr e;
  // The record is refilled from the values now in force, so after a refusal the caller can see
  // what was kept.
  QoAsGetEarthConst(rec, e);
}

void QoAsSetConstResetForTest() { g_oldWgs84 = -1; }
