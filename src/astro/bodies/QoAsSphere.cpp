/*
 * Supplies the shape functions of a spherical central body, and the general steps that install any
 * shape's functions. Binding prepares the body's function table, registers the named functions and
 * then binds each slot by name. Conversions go through spherical coordinates, where altitude is
 * the radius less RefDistance. Shadow and line of sight are worked out in shared routines that
 * take the radius or a small set of shape callbacks. The radius is read from the body at each
 * call, so a new RefDistance counts without binding again.
 */
#include "astro/bodies/QoAsSphere.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsShapeVec.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"

namespace {

using qo_as_vec::Angle;
using qo_as_vec::Coincident;
using qo_as_vec::Cross;
using qo_as_vec::Dot;
using qo_as_vec::Mag;
using qo_as_vec::Sub;

constexpr const char* kSource = "QoAsSphere";

// The shared routines pass the source name of the shape that called them, so that errors are
// posted under that shape.
void Post(const char* source, QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
}
void Post(QoErr code, int line) { Post(kSource, code, line); }

// Ties a slot number to a name and function. A function may serve two slots, as SphRadius does for
// 27 and 28 and SphSurfDist for 18 and 19.
const QoTAsNamedSlot kNames[] = {
    {6, "Sph1PtCartToLLA", QoAsCbAnyFn(Sph1PtCartToLLA)},
    {7, "Sph1PtCartToLLASurface", QoAsCbAnyFn(Sph1PtCartToLLASurface)},
    {9, "Sph1PtLLAToCart", QoAsCbAnyFn(Sph1PtLLAToCart)},
    {10, "Sph1PtLLAToLLR", QoAsCbAnyFn(Sph1PtLLAToLLR)},
    {11, "Sph1PtLLRToLLA", QoAsCbAnyFn(Sph1PtLLRToLLA)},
    {14, "SphCartToLLA", QoAsCbAnyFn(SphCartToLLA)},
    {15, "SphCartToLLASurface", QoAsCbAnyFn(SphCartToLLASurface)},
    {26, "SphLLAToCart", QoAsCbAnyFn(SphLLAToCart)},
    {27, "SphRadius", QoAsCbAnyFn(SphRadius)},
    {28, "SphRadius", QoAsCbAnyFn(SphRadius)},
    {35, "SphTangent", QoAsCbAnyFn(SphTangent)},
    {30, "SphObstruct", QoAsCbAnyFn(SphObstruct)},
    {25, "SphIntersect", QoAsCbAnyFn(SphIntersect)},
    {23, "SphGrazingAng", QoAsCbAnyFn(SphGrazingAng)},
    {22, "SphGrazingAlt", QoAsCbAnyFn(SphGrazingAlt)},
    {8, "SphEclipse", QoAsCbAnyFn(SphEclipse)},
    {18, "SphSurfDist", QoAsCbAnyFn(SphSurfDist)},
    {19, "SphSurfDist", QoAsCbAnyFn(SphSurfDist)},
    {29, "SphCbChangeRad", QoAsCbAnyFn(SphCbChangeRad)},
};

// Must list the same slots as kNames: one without an entry there would be bound with a null name.
const int32_t kBindOrder[] = {6,  7,  8,  9,  10, 11, 14, 15, 18, 19,
                              22, 23, 25, 26, 28, 27, 30, 35, 29};

}  // namespace

// Makes the names known without touching a body; binding is a separate step.
void QoAsSphereRegisterFuncs(QoErr& err) {
  QoAsCbRegisterNamedSlots(kNames, std::size(kNames), err);
}

void QoAsCbPrepareShapeTable(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  // A body without a table gets the whole default set; one that has a table only has its shape
  // functions reset before the new ones go in. cb must not be null here.
  if (!cb->FuncTable)
    QoAsCbInstallDefaultFuncs(cb, err);
  else
    QoAsCbResetShapeFuncs(cb, err);
}

void QoAsCbBindShape(QoTAsCentBody* cb, int32_t shape, const QoTAsNamedSlot* names, size_t nNames,
                     const int32_t* order, size_t nOrder, const char* source, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(source, err, __LINE__);
    return;
  }
  QoAsCbPrepareShapeTable(cb, err);
  // A body without a name stops here, with its table prepared but neither shape code nor functions
  // of this shape set.
  if (err || !cb->Name) return;
  cb->ShapeCode = shape;
  QoErr e;
  QoAsCbRegisterNamedSlots(names, nNames, e);
  for (size_t i = 0; i < nOrder; ++i) {
    const char* name = nullptr;
    // The search ends at the first entry for the slot, and binding goes by its name rather than
    // its pointer.
    for (size_t j = 0; j < nNames && !name; ++j)
      if (names[j].slot == order[i]) name = names[j].name;
    QoAsCbBindFunc(cb, order[i], name, err);
  }
}

// Common start of the shape constructors: creates the body and fills what does not depend on
// shape. source and line are the caller's, so a missing name is posted at the place of that call.
QoTAsCentBody* QoAsCbNewShapeBody(const char* name, const char* parentName, double gm,
                                  const char* source, int line, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(source, err, line);
    return nullptr;
  }
  QoTAsCentBody* cb = QoAsCbCreate(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  if (!cb) return nullptr;
  cb->ReadOnly = 0;
  QoErr e;
  if (parentName) {
    size_t n = strlen(parentName);
    // The body gets its own copy, terminator included, so the caller's string need not outlive the
    // call. Parent is looked up by name even if this allocation fails.
    cb->ParentName = static_cast<char*>(QoMMemAlloc(n + 1, 1, e));
    if (cb->ParentName) memcpy(cb->ParentName, parentName, n + 1);
    cb->Parent = QoAsCbFind(parentName, e);
  }
  cb->Gm = gm;
  // Both transforms start as no rotation.
  QoUtMatIdentity(cb->ParentTransform, e);
  QoUtMatIdentity(cb->BaseTransform, e);
  return cb;
}

void QoAsSphereBind(QoTAsCentBody* cb, QoErr& err) {
  QoAsCbBindShape(cb, QO_AS_SHAPE_SPHERE, kNames, std::size(kNames), kBindOrder,
                  std::size(kBindOrder), kSource, err);
}

QoTAsCentBody* QoAsSphereCreateBody(const char* name, const char* parentName, double gm,
                                    double radius, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbNewShapeBody(name, parentName, gm, kSource, __LINE__, err);
  if (!cb) return nullptr;
  // A sphere has one radius, so the reference and least distances are equal.
  cb->RefDistance = radius;
  cb->MinRadius = radius;
  cb->ShapeCode = QO_AS_SHAPE_SPHERE;
  QoAsSphereBind(cb, err);
  // Once created, the body is returned whatever binding left in err, so the caller must look at
  // both.
  return cb;
}

// Conversions

void Sph1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err) {
  double sph[3];
  QoAsCartToSpherical(pos, vel, sph, rates, err);
  // lla may be null when only the rates are wanted. The rates need no change: altitude and radius
  // differ by a constant, so their rates are the same.
  if (err || !lla) return;
  lla[0] = sph[0];
  lla[1] = sph[1];
  lla[2] = sph[2] - cb->RefDistance;
}

void Sph1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err) {
  Sph1PtCartToLLA(cb, pos, nullptr, lla, nullptr, err);
}

void Sph1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err) {
  err = 0;
  if (!lla) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // Altitude becomes distance from the centre: 400000 m over a radius of 6378137 m gives 6778137
  // m. The sum goes to a local copy because lla is the caller's.
  double sph[3] = {lla[0], lla[1], lla[2] + cb->RefDistance};
  QoAsSphericalToCart(sph, rates, pos, vel, err);
}

void Sph1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err) {
  err = 0;
  if (!lla || !llr) return void(err = lla ? QO_AS_ERR_NULL_OUT : QO_AS_ERR_NULL_ARG);
  llr[0] = lla[0], llr[1] = lla[1], llr[2] = lla[2] + cb->RefDistance;
  // The rate of altitude equals the rate of radius, so the three rates are copied as they are, and
  // only when both arrays are given.
  if (rates && llrRates) memcpy(llrRates, rates, 3 * sizeof(double));
}

void Sph1PtLLRToLLA(QoTAsCentBody* cb, const double* llr, const double* rates, double* lla,
                    double* llaRates, QoErr& err) {
  err = 0;
  if (!llr || !lla) return void(err = llr ? QO_AS_ERR_NULL_OUT : QO_AS_ERR_NULL_ARG);
  lla[0] = llr[0], lla[1] = llr[1], lla[2] = llr[2] - cb->RefDistance;
  if (rates && llaRates) memcpy(llaRates, rates, 3 * sizeof(double));
}

void SphCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                  int32_t flags, double** lla, double** rates, QoErr& err) {
  bool wantPos = flags & QO_AS_ARRAY_POS;
  err = QoAsArrayArgsError(pos, vel, flags, lla, rates);
  if (err) {
    Post(err, __LINE__);
    return;
  }
  double* sph = nullptr;
  // The scratch array is asked for only when positions are wanted; otherwise sph stays null and
  // just the rates are made.
  QoAsCartToSphericalArray(pos, vel, count, flags, wantPos ? &sph : nullptr, rates, err);
  if (!err && wantPos && QoAsEnsureTriples(lla, count, err)) {
    for (int32_t i = 0; i < count; ++i) {
      (*lla)[3 * i] = sph[3 * i];
      (*lla)[3 * i + 1] = sph[3 * i + 1];
      (*lla)[3 * i + 2] = sph[3 * i + 2] - cb->RefDistance;
    }
  }
  QoErr e;
  // Reached after failures of the conversion too, so the scratch array does not leak. Using e
  // keeps the error already in err.
  QoMMemFree(sph, e);
}

void SphCartToLLASurface(QoTAsCentBody*, const double* pos, int32_t count, double** lla,
                         QoErr& err) {
  QoAsCartToSphericalArray(pos, nullptr, count, QO_AS_ARRAY_POS, lla, nullptr, err);
  if (err) return;
  // The direction is kept and the altitude set to zero, which drops the point radially onto the
  // sphere.
  for (int32_t i = 0; i < count; ++i) (*lla)[3 * i + 2] = 0.0;
}

void SphLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
                  int32_t flags, double** pos, double** vel, QoErr& err) {
  err = 0;
  bool wantPos = flags & QO_AS_ARRAY_POS, wantVel = flags & QO_AS_ARRAY_RATES;
  if ((wantPos && !pos) || (wantVel && !vel))
    err = QO_AS_ERR_NULL_ARG;
  else if (!lla || (wantVel && !rates))
    err = QO_AS_ERR_NULL_OUT;
  else if (!wantPos && !wantVel)
    err = QO_AS_ERR_NOTHING_ASKED;
  if (err) {
    Post(err, __LINE__);
    return;
  }
  double* sph = nullptr;
  // sph starts null and is filled here with room for count triples; it is freed below once
  // converted.
  if (!QoAsEnsureTriples(&sph, count, err)) return;
  // Filled even when only velocities are wanted, since turning spherical rates into a velocity
  // needs the position.
  for (int32_t i = 0; i < count; ++i) {
    sph[3 * i] = lla[3 * i];
    sph[3 * i + 1] = lla[3 * i + 1];
    sph[3 * i + 2] = lla[3 * i + 2] + cb->RefDistance;
  }
  QoAsSphericalToCartArray(sph, rates, count, flags, pos, vel, err);
  QoErr e;
  QoMMemFree(sph, e);
}

double SphRadius(QoTAsCentBody* cb, double, double, QoErr& err) {
  err = 0;
  return cb->RefDistance;
}

double SphSurfDist(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                   QoErr& err) {
  err = 0;
  // The dot product of the two unit directions, angles in radians, is the cosine of the central
  // angle. From (0, 0) to (0, pi / 2) it is 0, so the distance is radius * pi / 2. Rounding can
  // push it just past 1 for equal points, hence the guarded acos.
  double c = std::cos(lat1) * std::cos(lon1) * std::cos(lat2) * std::cos(lon2) +
             std::cos(lat1) * std::sin(lon1) * std::cos(lat2) * std::sin(lon2) +
             std::sin(lat1) * std::sin(lat2);
  QoErr e;
  return cb->RefDistance * QoUtSafeAcos(c, e);
}

int32_t SphIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err) {
  return QoUtSphGeomLineIntersect(point, dir, cb->RefDistance, nearPt, farPt, nearT, farT, err);
}

int32_t SphTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err) {
  QoErr e;
  QoUtSphGeomTangent(point, normal, cb->RefDistance, t1, t2, e);
  // The geometry's code 5 for no tangent becomes this module's error in err, while the return
  // value stays the raw code, 0 on success.
  err = e == 5 ? QO_AS_ERR_NO_TANGENT : e;
  return static_cast<int32_t>(e);
}

void SphCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err) {
  AsCbChangeRad(cb, change, err);
}

// Shadow

int32_t QoAsSphereShadow(const double* P, const double* S, double rs, const double* C, double R,
                         const char* source, QoErr& err) {
  // Returns 0 for full light, 1 for full shadow, 2 for partial shadow and 3 for a ring, as seen
  // from P, with a source of radius rs at S and a body of radius R at C. It compares the two disks
  // by their angular radii and separation.
  err = 0;
  if (!P || !S || !C) {
    err = QO_AS_ERR_NULL_ARG;
    Post(source, err, __LINE__);
    return 0;
  }
  double cp[3], sp[3], sc[3];
  Sub(C, P, cp);
  Sub(S, P, sp);
  Sub(S, C, sc);
  double dcp = Mag(cp), dsp = Mag(sp);
  // The small allowance lets a point on the surface pass in spite of rounding. Within the body the
  // answer is shadow, within the source light, both along with an error.
  if (dcp < R - 1e-5) return err = QO_AS_ERR_INSIDE, 1;
  if (dsp < rs) return err = QO_AS_ERR_INSIDE, 0;
  QoErr e;
  double tb = QoUtSafeAsin(R / dcp, e), ts = QoUtSafeAsin(rs / dsp, e);
  double dsep = Angle(cp, sp);
  // The disks cross when their separation lies between the difference and the sum of their angular
  // radii. Below the difference one covers the other; above the sum they are apart.
  bool partial = ts + tb > dsep && dsep > std::fabs(tb - ts);
  // A source no larger than the body casts a shadow that never narrows to a point, so this case
  // must leave before the division by rs - R.
  if (rs <= R) {
    if (partial) return 2;
    if (tb - ts > dsep) return 1;
    return 0;
  }
  double dSC = Mag(sc);
  // Distance of the umbra's apex from the source, by similar triangles. For rs = 696000 km, R =
  // 6378 km and 149.6 million km between them, the apex lies about 1.38 million km behind the
  // body.
  double Lx = R * dSC / (rs - R) + dSC;
  if (partial) return 2;
  if (dsp < Lx && tb - ts > dsep) return 1;
  // Beyond the apex of the umbra the body sits inside the source's disk: a ring
  // of the source stays visible.
  if (dsp > Lx && dsep < ts - tb) return 3;
  return 0;
}

int32_t SphEclipse(QoTAsCentBody* cb, const double* P, const double* S, double rs, const double* C,
                   QoErr& err) {
  return QoAsSphereShadow(P, S, rs, C, cb->RefDistance, kSource, err);
}

// Line of sight

int32_t QoAsShapeObstruct(const QoTAsObstructShape& sh, const double* A, const double* B,
                          int32_t bg, int32_t space, const char* source, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(source, err, __LINE__);
    return 0;
  }
  // The result is 1 when B is visible from A and 0 when not. bg adds a demand on what lies behind
  // B: both asks for space there, groundOnly for the body itself.
  bool both = bg && space;
  bool groundOnly = bg && !space;
  int32_t result = 0;
  double g = Angle(A, B), am = Mag(A), bm = Mag(B);
  double N[3];
  Cross(A, B, N);
  double nm = Mag(N);
  if (nm < 1e-12 && sh.R > 1e-12) {
    // On one line with the centre there is no plane of tangents: follow the ray from A
    // through B. It is blocked when the body lies between them; beyond B it decides
    // the background.
    double D[3];
    Sub(B, A, D);
    // Two points in the same place see each other, and D would give no direction.
    if (Mag(D) < 1e-5) return 1;
    QoErr e;
    double lla[3];
    sh.cartToLLA(sh.cb, A, nullptr, lla, nullptr, e);
    if (lla[2] <= 0.1) return Dot(D, A) > 0 ? 1 : 0;  // on the surface: up or down
    double tn = 0, tf = 0;
    // D spans A to B, so t = 1 is B itself. With radius 1 and A = (3, 0, 0): B = (-3, 0, 0) gives
    // tn = 1/3, blocked; B = (2, 0, 0) gives tn = 2, clear with the body behind it.
    const int32_t met = sh.intersect(sh, A, D, &tn, &tf, e);
    const bool ahead = met && (tn > 0 || tf > 0);
    if (ahead && tn <= 1) return 0;
    const bool beyond = ahead;  // the body is met past B
    if (!bg) return 1;
    return space ? (beyond ? 0 : 1) : (beyond ? 1 : 0);
  }
  // Set to zero so that both hold defined values even if the tangent call writes nothing.
  double T1[3] = {0, 0, 0}, T2[3] = {0, 0, 0};
  QoErr te;
  sh.tangent(sh, A, N, T1, T2, te);
  // Angle at the centre from A to its horizon, used only when A is the farther point. For a sphere
  // of radius 1 and A at distance 2 it is 60 degrees.
  double w = am > bm ? Angle(T1, A) : 0.0;
  double BA[3], AB[3], mA[3] = {-A[0], -A[1], -A[2]};
  Sub(B, A, BA);
  Sub(A, B, AB);
  QoErr e;
  // B is lower than A and inside A's horizon, so the body does not hide it and only the background
  // is open. Seen from A, the body's edge lies pi / 2 - w from the centre, 30 degrees in the
  // example above: within that the background is ground, outside it space.
  if (g <= w && bm < am) {
    double k = Angle(BA, mA);
    if (k <= M_PI / 2 - w) return both ? 0 : 1;
    return groundOnly ? 0 : 1;
  }
  if (nm >= 1e-5) {
    double lla[3];
    sh.cartToLLA(sh.cb, A, nullptr, lla, nullptr, e);
    // A at or near the surface has no useful tangents, so the horizon decides: B must stand above
    // the plane normal to the surface at A.
    if (lla[2] <= 0.1) {
      double n[3];
      SurfaceNormalD(sh.cb, lla[0], lla[1], n, e);
      return QoAsElevationAngle(B, A, n, e) <= 0 ? 0 : 1;
    }
    double u1[3], u2[3], c[3];
    Sub(T1, A, u1);
    Sub(T2, A, u2);
    Cross(u1, u2, c);
    // e1 points along the first tangent and e2 towards the second, in the plane of A, B and the
    // centre. This needs two tangents that are not parallel.
    if (Mag(c) >= 1e-5) {
      double s = Angle(u1, u2);
      double u1m = Mag(u1), cm = Mag(c);
      double e1[3] = {u1[0] / u1m, u1[1] / u1m, u1[2] / u1m};
      double e3[3] = {c[0] / cm, c[1] / cm, c[2] / cm};
      double e2[3];
      Cross(e3, e1, e2);
      double a = std::atan2(Dot(BA, e2), Dot(BA, e1));
      // Between the tangents the line of sight points at the body, so B is either in front of it
      // or behind it. Asking for a space background fails in both cases.
      if (a > 0 && a < s) {
        if (Mag(AB) >= 1e-5 || both) {
          double tn = 0, tf = 0;
          // Looks back from B towards A: meeting the body ahead means it stands between them.
          int32_t met = sh.intersect(sh, B, AB, &tn, &tf, e);
          result = (both || (met && (tn > 0 || tf > 0))) ? 0 : 1;
        } else {
          result = 1;
        }
      } else {
        // The line passes beside the body, so B is visible with space behind it, which fails only
        // when ground is demanded.
        result = groundOnly ? 0 : 1;
      }
    } else {
      double n[3];
      SurfaceNormalD(sh.cb, lla[0], lla[1], n, e);
      if (QoAsElevationAngle(B, A, n, e) < 0)
        result = 0;
      else
        result = groundOnly ? 0 : 1;
    }
    return result;
  }
  // Left for points almost, but not exactly, in line with the centre, where the cross product is
  // too small for a plane.
  if (Mag(AB) < 1e-5) return 1;
  double tn = 0, tf = 0;
  int32_t met = sh.intersect(sh, B, AB, &tn, &tf, e);
  if ((!met || (tn <= 0 && tf <= 0)) && !both) result = 1;
  // The ray from B runs on past A, so a hit need not lie between them. With radius 1, A at 2 and B
  // at 3 on one side, it is met at t = 2, beyond A at t = 1; the last return makes that visible.
  if (g >= M_PI / 2 || result == 1 || bm < am || groundOnly) return result;
  return 1;
}

int32_t SphObstruct(QoTAsCentBody* cb, const double* A, const double* B, int32_t bg, int32_t space,
                    QoErr& err) {
  // Built afresh for each call with the current radius. The lambdas capture nothing and read the
  // radius from the structure they are handed; the intersection asks for parameters only, no
  // points.
  QoTAsObstructShape sh{};
  sh.cb = cb;
  sh.R = cb->RefDistance;
  sh.tangent = [](const QoTAsObstructShape& s, const double* p, const double* n, double* t1,
                  double* t2, QoErr& e) { QoUtSphGeomTangent(p, n, s.R, t1, t2, e); };
  sh.intersect = [](const QoTAsObstructShape& s, const double* p, const double* d, double* tn,
                    double* tf, QoErr& e) {
    return QoUtSphGeomLineIntersect(p, d, s.R, nullptr, nullptr, tn, tf, e);
  };
  sh.cartToLLA = Sph1PtCartToLLA;
  return QoAsShapeObstruct(sh, A, B, bg, space, kSource, err);
}

// Grazing

double SphGrazingAng(QoTAsCentBody* cb, const double* A, const double* B, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  // Both special cases come before the division by am and the angle, which need a direction and a
  // nonzero distance: equal points give pi, A at the centre gives -pi.
  if (Coincident(A, B)) return M_PI;
  double am = Mag(A);
  if (std::fabs(A[0]) < 1e-8 && std::fabs(A[1]) < 1e-8 && std::fabs(A[2]) < 1e-8) return -M_PI;
  double BA[3], mA[3] = {-A[0], -A[1], -A[2]};
  Sub(B, A, BA);
  double k = Angle(mA, BA);
  double q = cb->RefDistance / am;
  if (q >= 0.99999999) return k - M_PI;
  // Angle at A between B and the edge of the sphere, positive when the line clears it. With radius
  // 1 and A at distance 2 the edge is 30 degrees from the centre, so B at 90 degrees gives 60.
  return k - std::asin(q);
}

double SphGrazingAlt(QoTAsCentBody* cb, const double* A, const double* B, double* point,
                     int32_t* flag, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  // Equal points define no line and would make dm zero, so A itself serves as the closest point.
  if (Coincident(A, B)) {
    if (flag) *flag = 1;
    if (point) memcpy(point, A, 3 * sizeof(double));
    return Mag(A) - cb->RefDistance;
  }
  double d[3];
  Sub(B, A, d);
  double dm = Mag(d);
  for (double& x : d) x /= dm;
  // Projection on the unit direction; taking it off A leaves the foot of the perpendicular from
  // the centre. A = (4, 3, 0), B = (0, 3, 0) gives d = (-1, 0, 0), t = -4 and the point (0, 3, 0).
  double t = Dot(A, d);
  double p[3] = {A[0] - t * d[0], A[1] - t * d[1], A[2] - t * d[2]};
  // 1 when the closest point is at A or ahead of it towards B, 0 when it is behind. The line is
  // not cut off at B, so the point may lie past it.
  if (flag) *flag = t <= 0 ? 1 : 0;
  if (point) memcpy(point, p, sizeof p);
  return Mag(p) - cb->RefDistance;
}
