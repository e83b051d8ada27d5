// The globe views, ORTHOGRAPHIC and PERSPECTIVE: the view matrices from body-fixed and
// inertial positions to the screen plane, the test of points hidden behind the body, the
// inverse through a line of sight, and the horizon outline.
#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaProj.h"
#include "math/QoUtVector.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kD2R = kPi / 180.0, kR2D = 180.0 / kPi;

QoTAsCentBody* Body(const QoTGxProjection* p) {
  if (p && p->body) return p->body;
  QoErr e;
  return QoAsCbGetDefault(e);
}

bool IsGlobe(const QoTGxProjection* p) {
  return p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE;
}
bool Inertial(const QoTGxProjection* p) { return p->coordSys == QO_GX_CS_ECI || p->coordSys == 2; }

// Gauss-Jordan with partial pivoting; false for a singular matrix. (The view matrices mix
// scales of 1e-5 and 1e7, which a determinant test against the largest element refuses.)
bool Invert4(const double* m, double* out) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m[4 * i + j] : (j - 4 == i ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (std::fabs(a[piv][c]) < 1e-300) return false;
    if (piv != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[piv][j]);
    double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c && a[r][c] != 0.0) {
        double f = a[r][c];
        for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
      }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = a[i][4 + j];
  return true;
}

// (p, 1) through the matrix; false when the fourth component is not positive.
bool Screen(const double* m, const double* p, double* x, double* y) {
  double h[4];
  for (int i = 0; i < 4; ++i)
    h[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
  if (!(h[3] > 0)) {
    *x = *y = 0;
    return false;
  }
  *x = h[0] / h[3], *y = h[1] / h[3];
  return true;
}

bool Hidden(const QoTGxProjection* p, QoTAsCentBody* cb, const double* fixed) {
  const QoTGxGlobeView* g = p->globe;
  double nearT = 0, farT = 0;
  QoErr e = 0;
  if (p->code == QO_GX_PROJ_ORTHO) {
    int32_t hit = QoAsCbIntersect(cb, fixed, g->viewpoint, nullptr, nullptr, &nearT, &farT, e);
    return hit && (std::fabs(nearT) > 1e-5 || farT > 1e-5);
  }
  const double d[3] = {fixed[0] - g->viewpoint[0], fixed[1] - g->viewpoint[1],
                       fixed[2] - g->viewpoint[2]};
  int32_t hit = QoAsCbIntersect(cb, g->viewpoint, d, nullptr, nullptr, &nearT, &farT, e);
  return hit && nearT < 0.99999;
}

// The line of sight of one view, set up once for a run of screen points. Where the body is
// a plain sphere or oblate spheroid (its own shape functions in the intersection and
// latitude slots) the surface is met and its latitude found in closed form: z stretched by
// w = (a / b)^2 turns the spheroid into the sphere of radius a for the meeting, and the
// surface normal (x, y, w z) gives the latitude without the general search. Any other body
// goes through its function table.
struct Sight {
  const QoTGxProjection* p = nullptr;
  const QoTGxGlobeView* g = nullptr;
  QoTAsCentBody* cb = nullptr;
  bool perspective = false;
  bool closed = false;  // the closed forms apply
  bool sphere = false;
  bool ownLLA = false;  // the shape's own lat/lon/alt conversion, done here as it does it
  double w = 1, a2 = 0, a = 0, e2 = 0;
  // ORTHOGRAPHIC: the direction (stretched) and its square, the same for every point;
  // PERSPECTIVE: the viewpoint (stretched) and its C term
  double dir[3] = {}, dirW[3] = {}, A = 0, rA = 0;
  double vpW[3] = {}, C = 0;
};

bool SightSetUp(const QoTGxProjection* p, Sight& s) {
  if (!p || !IsGlobe(p) || !p->globe) return false;
  s.cb = Body(p);
  if (!s.cb || !s.cb->FuncTable) return false;
  s.p = p;
  s.g = p->globe;
  s.perspective = p->code == QO_GX_PROJ_PERSPECTIVE;
  const QoTAsCbAnyFn* slot = s.cb->FuncTable->slot;
  double a = 0, f = -1;
  if (slot[QO_AS_SLOT_INTERSECT] == QoAsCbAnyFn(SphIntersect) &&
      slot[QO_AS_SLOT_1PT_CART_TO_LLA] == QoAsCbAnyFn(Sph1PtCartToLLA)) {
    a = s.cb->RefDistance, f = 0, s.sphere = true;
    s.ownLLA = slot[QO_AS_SLOT_1PT_LLA_TO_CART] == QoAsCbAnyFn(Sph1PtLLAToCart);
  } else if (slot[QO_AS_SLOT_INTERSECT] == QoAsCbAnyFn(OblIntersect) &&
             slot[QO_AS_SLOT_1PT_CART_TO_LLA] == QoAsCbAnyFn(Obl1PtCartToLLA)) {
    // the spheroid's own reading of its axes
    a = s.cb->HasShapeParams ? s.cb->ShapeParams[0] : s.cb->RefDistance;
    f = s.cb->HasShapeParams ? s.cb->ShapeParams[2] : a > 0 ? 1 - s.cb->MinRadius / a : 0.0;
    s.ownLLA = slot[QO_AS_SLOT_1PT_LLA_TO_CART] == QoAsCbAnyFn(Obl1PtLLAToCart);
  }
  const double* v = s.g->viewpoint;
  for (int i = 0; i < 3; ++i) s.dir[i] = -v[i];
  s.closed = std::isfinite(a) && a > 0 && f >= 0 && f < 1;
  s.ownLLA = s.ownLLA && s.closed;
  if (!s.closed) return true;
  s.a = a, s.e2 = (2 - f) * f;
  s.w = s.sphere ? 1.0 : 1.0 / ((1 - f) * (1 - f));
  s.a2 = a * a;
  if (s.perspective) {
    s.vpW[0] = v[0], s.vpW[1] = v[1], s.vpW[2] = s.w * v[2];
    s.C = v[0] * v[0] + v[1] * v[1] + s.vpW[2] * v[2] - s.a2;
  } else {
    s.dirW[0] = s.dir[0], s.dirW[1] = s.dir[1], s.dirW[2] = s.w * s.dir[2];
    s.A = s.dir[0] * s.dir[0] + s.dir[1] * s.dir[1] + s.dirW[2] * s.dir[2];
    // a degenerate direction is the table's to refuse (and post)
    if (!(s.A >= 1e-18)) s.closed = false;
    s.rA = 1.0 / s.A;
  }
  return true;
}

// The visibility test of a body-fixed point as Hidden() makes it, in closed form where the
// body allows (the same rays, roots and thresholds).
bool SightHidden(const Sight& s, const double* pt) {
  if (!s.closed) return Hidden(s.p, s.cb, pt);
  double A, B, C;
  if (s.perspective) {
    // from the viewpoint towards the point: hidden when the body comes first
    const double d[3] = {pt[0] - s.g->viewpoint[0], pt[1] - s.g->viewpoint[1],
                         pt[2] - s.g->viewpoint[2]};
    A = d[0] * d[0] + d[1] * d[1] + s.w * d[2] * d[2];
    if (!(A >= 1e-18)) return Hidden(s.p, s.cb, pt);
    B = s.vpW[0] * d[0] + s.vpW[1] * d[1] + s.vpW[2] * d[2];
    C = s.C;
  } else {
    // from the point along the viewpoint vector: hidden when the body lies ahead
    A = s.A;
    B = -(pt[0] * s.dirW[0] + pt[1] * s.dirW[1] + pt[2] * s.dirW[2]);
    C = pt[0] * pt[0] + pt[1] * pt[1] + s.w * pt[2] * pt[2] - s.a2;
  }
  const double disc = B * B - A * C;
  if (disc < 0.0) return false;
  const double sq = std::sqrt(disc);
  const double t1 = (-B - sq) / A, t2 = (sq - B) / A;
  if (t1 < 0.0 && t2 < 0.0) return false;
  const bool second = std::fabs(t2) < std::fabs(t1);
  const double nearT = second ? t2 : t1, farT = second ? t1 : t2;
  if (s.perspective) return nearT < 0.99999;
  return std::fabs(nearT) > 1e-5 || farT > 1e-5;
}

// A surface point (lat, lon in rad) body-fixed: the sphere's and the spheroid's own
// conversions at altitude 0, the same operations in the same order; else the table's.
bool SightSurface(const Sight& s, double lat, double lon, double* pos) {
  if (!s.ownLLA) {
    const double lla[3] = {lat, lon, 0.0};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(s.cb, lla, nullptr, pos, nullptr, e);
    return !e;
  }
  const double sp = std::sin(lat), cp = std::cos(lat), sl = std::sin(lon), cl = std::cos(lon);
  if (s.sphere) {
    pos[0] = s.a * cp * cl, pos[1] = s.a * cp * sl, pos[2] = s.a * sp;
    return true;
  }
  const double N = s.a / std::sqrt(1 - s.e2 * sp * sp);
  const double rho = N * cp;
  pos[0] = rho * cl, pos[1] = rho * sl, pos[2] = N * (1 - s.e2) * sp;
  return true;
}

// The general path: the body's own intersection and conversion.
bool SightInverseByTable(const Sight& s, const double* from, const double* dir, double* lat,
                         double* lon) {
  double nearPt[3], farPt[3], nearT, farT;
  QoErr e = 0;
  if (!QoAsCbIntersect(s.cb, from, dir, nearPt, farPt, &nearT, &farT, e) || e) return false;
  double lla[3];
  QoAsCb1PtCartToLLA(s.cb, nearPt, nullptr, lla, nullptr, e);
  if (e) return false;
  *lat = lla[0] * kR2D, *lon = lla[1] * kR2D;
  return true;
}

// The surface point under a screen point (deg); false when the line of sight misses.
bool SightInverse(const Sight& s, double x, double y, double* lat, double* lon) {
  const double* M = s.g->Ainv;
  const double h3 = M[12] * x + M[13] * y + M[15];
  if (h3 == 0.0) return false;
  const double r3 = 1.0 / h3;
  const double q[3] = {(M[0] * x + M[1] * y + M[3]) * r3, (M[4] * x + M[5] * y + M[7]) * r3,
                       (M[8] * x + M[9] * y + M[11]) * r3};
  double from[3], dir[3];
  if (s.perspective) {
    std::memcpy(from, s.g->viewpoint, sizeof from);
    for (int i = 0; i < 3; ++i) dir[i] = q[i] - s.g->viewpoint[i];
  } else {
    std::memcpy(from, q, sizeof from);
    std::memcpy(dir, s.dir, sizeof dir);
  }
  double pt[3];
  if (s.closed) {
    // A t^2 + 2 B t + C = 0 on the stretched sphere; the root nearer zero, none when both
    // lie behind
    double A, rA, B, C;
    if (s.perspective) {
      A = dir[0] * dir[0] + dir[1] * dir[1] + s.w * dir[2] * dir[2];
      if (!(A >= 1e-18)) return SightInverseByTable(s, from, dir, lat, lon);
      rA = 1.0 / A;
      B = s.vpW[0] * dir[0] + s.vpW[1] * dir[1] + s.vpW[2] * dir[2];
      C = s.C;
    } else {
      A = s.A, rA = s.rA;
      B = from[0] * s.dirW[0] + from[1] * s.dirW[1] + from[2] * s.dirW[2];
      C = from[0] * from[0] + from[1] * from[1] + s.w * from[2] * from[2] - s.a2;
    }
    const double disc = B * B - A * C;
    if (!(disc >= 0.0)) return false;  // a miss, or a screen point that is not a number
    const double sq = std::sqrt(disc);
    const double t1 = (-B - sq) * rA, t2 = (sq - B) * rA;
    if (t1 < 0.0 && t2 < 0.0) return false;
    const double t = std::fabs(t2) < std::fabs(t1) ? t2 : t1;
    for (int i = 0; i < 3; ++i) pt[i] = from[i] + t * dir[i];
    // the latitude of the surface normal (x, y, w z), as one atan2 (no division, and sound
    // near the poles, where an arc sine of z / r is not); on the axis, the pole
    const double rho2 = pt[0] * pt[0] + pt[1] * pt[1], zw = s.w * pt[2];
    if (rho2 < (s.sphere ? 1e-16 * (rho2 + zw * zw) : 1e-16)) {
      *lat = pt[2] < 0 ? -90.0 : 90.0, *lon = 0.0;
      return true;
    }
    *lat = std::atan2(zw, std::sqrt(rho2)) * kR2D;
    *lon = std::atan2(pt[1], pt[0]) * kR2D;
    return true;
  }
  return SightInverseByTable(s, from, dir, lat, lon);
}

}  // namespace

void QoGxProjSetViewpoint(QoTGxProjection* p) {
  if (!p) return;
  QoTAsCentBody* cb = Body(p);
  if (!cb || !cb->FuncTable) return;
  const double lla[3] = {p->centerLat * kD2R, p->centerLon * kD2R, p->altitude};
  QoErr e = 0;
  QoAsCb1PtLLAToCart(cb, lla, nullptr, p->viewpoint, nullptr, e);
}

QoErr QoGxProjUpdateGlobeView(QoTGxProjection* p, double time, int32_t rebuild, int32_t parentSeg) {
  if (!p || !IsGlobe(p)) return QO_GX_ERR;
  QoTAsCentBody* cb = Body(p);
  if (!cb || !cb->FuncTable) return QO_GX_ERR;
  if (p->code == QO_GX_PROJ_PERSPECTIVE && !(p->altitude > 0 && p->fov > 0 && p->fov < kPi))
    return QO_GX_ERR;
  QoErr e = 0;
  if (!p->globe) {
    p->globe = QoMMemNew<QoTGxGlobeView>(e);
    if (!p->globe) return e ? e : QO_GX_ERR;
    p->globe->halfSize = 90.0;
    p->globe->orthoRadius = 20000000.0;
    if (parentSeg > 0 && QoGxDeviceGet()) {
      int32_t mode = QoGxGetSegDynamicMode();
      QoGxSetSegDynamicMode(1);
      p->globe->segId = QoGxSegNewId();
      QoGxSegFindOrCreate(p->globe->segId);
      QoGxSegAddChild(parentSeg, p->globe->segId);
      QoGxSetSegDynamicMode(mode);
    }
    rebuild = 1;
  }
  QoTGxGlobeView* g = p->globe;
  g->time = time;
  double F[9];
  QoAsCbFixedToInertial(cb, time, F, e);
  if (!e) QoAsCbInertialToFixed(cb, time, g->toFixed, e);
  if (!e && rebuild) QoAsCbInertialToFixed(cb, 0.0, g->epoch, e);
  if (e) return e;
  const bool inertial = Inertial(p);
  if (rebuild) QoGxProjSetViewpoint(p);
  if (inertial) {
    QoUtMatMult(g->epoch, F, g->frame, e);
    QoUtMatTransVecMult(p->viewpoint, g->frame, g->viewpoint, e);
  } else if (rebuild) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(g->frame, id, sizeof id);
    std::memcpy(g->viewpoint, p->viewpoint, sizeof g->viewpoint);
  }
  if (inertial || rebuild) {
    double lla[3];
    QoAsCb1PtCartToLLA(cb, g->viewpoint, nullptr, lla, nullptr, e);
    if (e) return e;
    g->vpLat = lla[0], g->vpLon = lla[1], g->vpAlt = lla[2];
    g->radius = QoAsCbRadiusDetic(cb, lla[0], lla[1], e);
    if (e || !(g->radius > 0)) return e ? e : QO_GX_ERR;
    g->distance = p->altitude + g->radius;
  }
  if (rebuild) {
    const double* v = p->viewpoint;
    double lv = std::atan2(v[1], v[0]), pv = std::atan2(v[2], std::hypot(v[0], v[1]));
    double east[3] = {-std::sin(lv), std::cos(lv), 0};
    double north[3] = {-std::cos(lv) * std::sin(pv), -std::sin(lv) * std::sin(pv), std::cos(pv)};
    double up[3] = {std::cos(lv) * std::cos(pv), std::sin(lv) * std::cos(pv), std::sin(pv)};
    for (int i = 0; i < 3; ++i)
      g->viewT[3 * i] = east[i], g->viewT[3 * i + 1] = north[i], g->viewT[3 * i + 2] = up[i];
    double P[16] = {};
    const double R = g->radius, h = p->altitude;
    double s = p->code == QO_GX_PROJ_PERSPECTIVE ? g->halfSize / (h * std::tan(p->fov / 2))
                                                 : 180.0 / g->orthoRadius;
    for (int i = 0; i < 3; ++i) P[i] = s * east[i], P[4 + i] = s * north[i], P[8 + i] = up[i];
    P[11] = -R;
    if (p->code == QO_GX_PROJ_PERSPECTIVE) {
      for (int i = 0; i < 3; ++i) P[12 + i] = -up[i] / h;
      P[15] = R / h + 1.0;
    } else {
      P[15] = 1.0;
    }
    if (inertial) {
      double E4[16];
      QoUtMatToMat4(g->epoch, E4, e);
      QoUtMat4Mult(P, E4, g->Q, e);
    } else {
      std::memcpy(g->Q, P, sizeof P);
    }
  }
  double R4[16];
  if (inertial) {
    QoUtMatToMat4(F, R4, e);
    QoUtMat4Mult(g->Q, R4, g->A, e);
    std::memcpy(g->B, g->Q, sizeof g->B);
  } else {
    std::memcpy(g->A, g->Q, sizeof g->A);
    QoUtMatToMat4(g->toFixed, R4, e);
    QoUtMat4Mult(g->Q, R4, g->B, e);
  }
  if (!Invert4(g->A, g->Ainv)) return QO_GX_ERR;
  return 0;
}

int32_t QoGxProjGlobePoint(const QoTGxProjection* p, int32_t check, const double* pt,
                           int32_t inertial, double* x, double* y) {
  double dx, dy;
  if (!x) x = &dx;
  if (!y) y = &dy;
  *x = *y = 0;
  if (!p || !pt || !IsGlobe(p) || !p->globe) return 0;
  const QoTGxGlobeView* g = p->globe;
  if (check) {
    QoTAsCentBody* cb = Body(p);
    if (!cb || !cb->FuncTable) return 0;
    double fixed[3];
    QoErr e = 0;
    if (inertial)
      QoUtMatVecMult(g->toFixed, pt, fixed, e);
    else
      std::memcpy(fixed, pt, sizeof fixed);
    if (Hidden(p, cb, fixed)) return 0;
  }
  return Screen(inertial ? g->B : g->A, pt, x, y) ? 1 : 0;
}

int32_t QoGxProjGlobePoints(const QoTGxProjection* p, const double* pts, int32_t n,
                            int32_t inertial, double* x, double* y) {
  if (!p || !pts || !x || !y || n <= 0) return 0;
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i) {
    double px, py;
    if (QoGxProjGlobePoint(p, 1, pts + 3 * i, inertial, &px, &py)) {
      x[out] = px, y[out] = py, ++out;
    } else if (out > 0 && x[out - 1] != QO_GX_BREAK) {
      x[out] = y[out] = QO_GX_BREAK, ++out;
    }
  }
  if (out > 0 && x[out - 1] == QO_GX_BREAK) --out;
  return out;
}

int32_t QoGxProjGlobeLatLon(const QoTGxProjection* p, double* lon, double* lat, int32_t n) {
  QoTAsCentBody* cb = Body(p);
  if (!p || !lon || !lat || n <= 0 || !cb || !cb->FuncTable) return 0;
  // without view data every point is hidden, as QoGxProjGlobePoint has it
  Sight s;
  const bool ready = SightSetUp(p, s);
  // in place: each output index is at most its input index
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i) {
    double px = 0, py = 0, fixed[3];
    bool seen = false;
    if (ready && (lon[i] != QO_GX_BREAK || lat[i] != QO_GX_BREAK)) {
      seen = SightSurface(s, lat[i] * kD2R, lon[i] * kD2R, fixed) && !SightHidden(s, fixed) &&
             Screen(s.g->A, fixed, &px, &py);
    }
    if (seen) {
      lon[out] = px, lat[out] = py, ++out;
    } else if (out > 0 && lon[out - 1] != QO_GX_BREAK) {
      lon[out] = lat[out] = QO_GX_BREAK, ++out;
    }
  }
  if (out > 0 && lon[out - 1] == QO_GX_BREAK) --out;
  return out;
}

int32_t QoGxProjGlobeInverse(const QoTGxProjection* p, double x, double y, double* lat,
                             double* lon) {
  Sight s;
  if (!SightSetUp(p, s)) return 0;
  return SightInverse(s, x, y, lat, lon) ? 1 : 0;
}

int32_t QoGxProjGlobeInverseXY(const QoTGxProjection* p, double* x, double* y, int32_t n) {
  if (!x || !y || n <= 0) return 0;
  Sight s;
  const bool ready = SightSetUp(p, s);
  int32_t missed = 0;
  for (int32_t i = 0; i < n; ++i) {
    double la, lo;
    if (ready && SightInverse(s, x[i], y[i], &la, &lo)) {
      x[i] = lo, y[i] = la;
    } else {
      x[i] = y[i] = 0;
      ++missed;
    }
  }
  return missed;
}

void QoGxProjGlobeOutline(const QoTGxProjection* p, std::vector<double>& x,
                          std::vector<double>& y) {
  x.clear(), y.clear();
  QoTAsCentBody* cb = Body(p);
  if (!p || !IsGlobe(p) || !p->globe || !cb || !cb->FuncTable) return;
  const QoTGxGlobeView* g = p->globe;
  double M[9];  // frame^T times the view axes
  double Ct[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Ct[3 * i + j] = g->frame[3 * j + i];
  QoErr me = 0;
  QoUtMatMult(Ct, g->viewT, M, me);
  x.assign(121, 0.0), y.assign(121, 0.0);
  double half = 0, lastX = 0, lastY = 0;
  for (int k = 0; k < 60; ++k) {
    double a = 3.0 * k * kD2R;
    const double v[3] = {std::cos(a), std::sin(a), 0.0};
    double d[3];
    QoUtMatVecMult(M, v, d, me);
    double t1[3], t2[3];
    QoErr e = 0;
    if (p->code == QO_GX_PROJ_ORTHO) {
      for (int s = 0; s < 2; ++s) {
        double u[3] = {s ? -d[0] : d[0], s ? -d[1] : d[1], s ? -d[2] : d[2]};
        double la = u[2] >= 1 ? kPi / 2 : u[2] <= -1 ? -kPi / 2 : std::asin(u[2]);
        double lo = u[0] == 0.0 && u[1] == 0.0 ? 0.0 : std::atan2(u[1], u[0]);
        double r = QoAsCbRadiusCentric(cb, la, lo, e);
        double* t = s ? t2 : t1;
        for (int i = 0; i < 3; ++i) t[i] = r * u[i];
      }
    } else {
      QoAsCbTangent(cb, g->viewpoint, d, t1, t2, e);
      if (e) {
        x.clear(), y.clear();
        return;
      }
    }
    double x1, y1, x2, y2;
    QoGxProjGlobePoint(p, 0, t1, 0, &x1, &y1);
    QoGxProjGlobePoint(p, 0, t2, 0, &x2, &y2);
    if (k == 0) {
      x[0] = x1, y[0] = y1, x[60] = x2, y[60] = y2;
      half = 0.5 * std::hypot(x2 - x1, y2 - y1);
      lastX = x1, lastY = y1;
      continue;
    }
    if (std::hypot(x1 - lastX, y1 - lastY) > half) std::swap(x1, x2), std::swap(y1, y2);
    x[size_t(k)] = x1, y[size_t(k)] = y1, x[size_t(60 + k)] = x2, y[size_t(60 + k)] = y2;
    lastX = x1, lastY = y1;
  }
  x[120] = x[0], y[120] = y[0];
}

void QoGxMaGlobeUpdate(QoTGxMapEntry* m, double time, QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->attr) return;
  QoTGxProjection* p = &m->gfx->attr->proj;
  if (!IsGlobe(p)) return;
  const bool eci = Inertial(p);
  const double t = eci ? time : 0.0;
  const bool created = !p->globe;
  if (m->window) QoGxSetCurrentWindow(m->window);
  if (created)
    err = QoGxProjUpdateGlobeView(p, t, 1, m->gfx->rootSeg);
  else if (p->globe->time != t)
    err = QoGxProjUpdateGlobeView(p, t, 0, 0);
  if (err || !p->globe || (!created && !eci)) return;
  if (p->globe->segId > 0) {
    QoGxSegClear(p->globe->segId);
    QoGxSegOpen(p->globe->segId);
    QoGxSetLineColor(m->gfx->attr->gridColor);
    QoGxMapsDrawOutline(p);
    QoGxSegClose(p->globe->segId);
  }
  if (m->window) QoGxWinSetForceRedraw(m->window, 1);
}
