/*
 * Builds 3x3 rotation matrices, stored row by row in nine doubles, and one elevation angle. The
 * North-East-Down and local-vertical builders write the frame's axes as rows, so the matrix takes
 * a body-fixed or inertial vector into the local frame. The perifocal builder works the other way,
 * from perifocal to inertial, and the reverse functions give the transpose. The rotation between
 * two bodies is kept in a one-entry cache shared by the whole file.
 */
#include "astro/bodies/QoAsTfmMtx.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr const char* kSource = "QoAsTfmMtx";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

struct RotCache {
  const QoTAsCentBody* a = nullptr;
  const QoTAsCentBody* b = nullptr;
  double m[9] = {};
};
RotCache gCache;

// Rows x, y, z of the local-vertical frame; false (identity written) when degenerate.
bool Lvlh(const double* r, const double* v, double* x, double* y, double* z, double* m,
          QoErr& err) {
  err = 0;
  if (!r || !v) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return false;
  }
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return false;
  }
  QoErr e;
  double rm = QoUtVecMag(r, e), vm = QoUtVecMag(v, e);
  if (rm < 1e-8)
    err = QO_AS_ERR_SHORT_POS;
  else if (vm < 1e-8)
    err = QO_AS_ERR_SHORT_VEL;
  else {
    // Parallel or opposite vectors span no orbit plane, so the cross product below would have no
    // direction to normalise.
    double ang = QoUtVecAngle(r, v, e);
    if (ang < 1e-8 || ang > M_PI - 1e-8) err = QO_AS_ERR_POS_VEL_PARALLEL;
  }
  if (err) {
    QoUtMatIdentity(m, e);
    return false;
  }
  // z points down to the centre and y against the orbit normal. With r = (1,0,0) and v = (0,1,0),
  // z = (-1,0,0), y = (0,0,-1) and x = (0,1,0), along the motion. x needs no scaling because y and
  // z are perpendicular unit vectors.
  for (int i = 0; i < 3; ++i) z[i] = -r[i] / rm;
  QoUtVecCross(z, v, y, e);
  QoUtVecNormalize(y, e);
  QoUtVecCross(y, z, x, e);
  return true;
}

}  // namespace

void QoAsCbLclTopoMtx(QoTAsCentBody* cb, double lat, double lon, double* m, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  double n[3], D[3], E[3], N[3];
  QoErr e;
  QoAsCbSurfNormDetic(cb, lat, lon, n, e);
  for (int i = 0; i < 3; ++i) D[i] = -n[i];
  const double zAxis[3] = {0, 0, 1};
  QoUtVecCross(D, zAxis, E, err);
  if (err) return;
  double len = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
  // At a pole, down is parallel to the z axis and east is undefined, so +y is taken as east. North
  // is then -x at the north pole and +x at the south pole, which keeps N = E x D.
  if (len <= 1e-12) {
    E[0] = 0, E[1] = 1, E[2] = 0;
    N[0] = D[2] <= 0 ? -1 : 1, N[1] = 0, N[2] = 0;
  } else {
    for (double& x : E) x /= len;
    QoUtVecCross(E, D, N, err);
    if (err) return;
  }
  memcpy(m, N, sizeof N);
  memcpy(m + 3, E, sizeof E);
  memcpy(m + 6, D, sizeof D);
}

void QoAsCbTopoToFixedMtx(QoTAsCentBody* cb, double lat, double lon, double* m, QoErr& err) {
  QoAsCbLclTopoMtx(cb, lat, lon, m, err);
  if (!err) QoUtMatTransposeInPlace(m, err);
}

void QoAsInertialToLvlhMtx(const double* pos, const double* vel, double* m, QoErr& err) {
  double x[3], y[3], z[3];
  if (!Lvlh(pos, vel, x, y, z, m, err)) return;
  memcpy(m, x, sizeof x);
  memcpy(m + 3, y, sizeof y);
  memcpy(m + 6, z, sizeof z);
}

void QoAsLvlhToInertialMtx(const double* pos, const double* vel, double* m, QoErr& err) {
  double x[3], y[3], z[3];
  if (!Lvlh(pos, vel, x, y, z, m, err)) return;
  for (int i = 0; i < 3; ++i) {
    m[3 * i] = x[i];
    m[3 * i + 1] = y[i];
    m[3 * i + 2] = z[i];
  }
}

void QoAsPerifocalMtx(double w, double i, double O, double* m, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  double cO = std::cos(O), sO = std::sin(O), ci = std::cos(i), si = std::sin(i);
  double cw = std::cos(w), sw = std::sin(w);
  // The product of turns by O about z, i about x and w about z, in radians. The first column is
  // the periapsis direction and the third the orbit normal.
  m[0] = cO * cw - sO * sw * ci;
  m[1] = -cO * sw - sO * cw * ci;
  m[2] = sO * si;
  m[3] = sO * cw + cO * sw * ci;
  m[4] = -sO * sw + cO * cw * ci;
  m[5] = -cO * si;
  m[6] = sw * si;
  m[7] = cw * si;
  m[8] = ci;
}

void QoAsInertialToPerifocalMtx(double w, double i, double O, double* m, QoErr& err) {
  QoAsPerifocalMtx(w, i, O, m, err);
  if (!err) QoUtMatTransposeInPlace(m, err);
}

void QoAsCbCacheParentRot(const QoTAsCentBody* a, const QoTAsCentBody* b, double* m, QoErr& err) {
  err = 0;
  if (!a || !b) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // The pair is matched by address and order, so asking for (b, a) after (a, b) computes anew.
  if (gCache.a == a && gCache.b == b) {
    memcpy(m, gCache.m, sizeof gCache.m);
    return;
  }
  double bt[9];
  QoUtMatTranspose(b->BaseTransform, bt, err);
  QoUtMatMult(bt, a->BaseTransform, gCache.m, err);
  gCache.a = a;
  gCache.b = b;
  memcpy(m, gCache.m, sizeof gCache.m);
}

void QoAsCbForgetParentRot(const QoTAsCentBody* body) {
  if (!body || gCache.a == body || gCache.b == body) gCache = RotCache{};
}

double QoAsElevationAngle(const double* a, const double* b, const double* dir, QoErr& err) {
  err = 0;
  if (!a || !b || !dir) return err = QO_ERR_NULL_ARG, 0.0;
  double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  // An angle of 60 degrees between dir and the line from b to a gives an elevation of 30 degrees;
  // beyond 90 degrees it turns negative.
  return M_PI / 2 - QoUtVecAngle(dir, d, err);
}
