/*
 * Supplies the behaviour a central body has before a shape or model replaces it: conversions,
 * line-of-sight tests, rotation, surface geometry and gravity coefficients. Most of the geometry
 * calls back through the QoAsCb... functions with the body as argument, so a generic routine picks
 * up that body's own radius, normal or conversion. The array forms repeat the one-point forms, and
 * the surface distances and normals for one kind of latitude are built on those for the other.
 * Errors come back through err, and many are also posted with their source line. Apart from the
 * fixed tables, the state kept between calls is the two gravity factor caches and the parent
 * pointer stored in a body.
 */
#include "astro/bodies/QoAsCBFunc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsShapeVec.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTriEllps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInteg.h"
#include "math/QoUtVector.h"

namespace {

using qo_as_vec::Coincident;
using qo_as_vec::Cross;
using qo_as_vec::Dot;
using qo_as_vec::Mag;

constexpr const char* kSource = "QoAsCBFunc";

// The status of the posting call goes to a local, so the code the caller is about to return in its
// own err is not overwritten.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// In a 3x3 matrix stored as nine consecutive values the diagonal sits at indices 0, 4 and 8, the
// multiples of 4.
void Identity(double* m) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}
void UnitVector(double lat, double lon, double* u) {
  u[0] = std::cos(lat) * std::cos(lon);
  u[1] = std::cos(lat) * std::sin(lon);
  u[2] = std::sin(lat);
}

// Slot numbers are the contract here: each function is cast to one common pointer type, so a
// function put in the wrong slot still compiles. The shape-dependent slots 25, 27, 28 and 35 start
// with the sphere versions.
QoTAsCbFuncTable MakeDefaultTable() {
  QoTAsCbFuncTable t{};
  t.slot[0] = QoAsCbAnyFn(CbInitStub);
  t.slot[1] = QoAsCbAnyFn(CbFreeStub);
  t.slot[2] = QoAsCbAnyFn(CbLoadStub);
  t.slot[3] = QoAsCbAnyFn(CbSaveStub);
  t.slot[4] = QoAsCbAnyFn(CbCopyStub);
  t.slot[5] = QoAsCbAnyFn(CbSetStub);
  t.slot[6] = QoAsCbAnyFn(Def1PtCartToLLA);
  t.slot[7] = QoAsCbAnyFn(QoAs1PtCartToLLASurface);
  t.slot[8] = QoAsCbAnyFn(QoAs1PtEclipse);
  t.slot[9] = QoAsCbAnyFn(Def1PtLLAToCart);
  t.slot[10] = QoAsCbAnyFn(Def1PtLLAToLLR);
  t.slot[11] = QoAsCbAnyFn(Def1PtLLRToLLA);
  t.slot[12] = QoAsCbAnyFn(QoAsCbDefAngularAccel);
  t.slot[13] = QoAsCbAnyFn(QoAsCbDefAngularVel);
  t.slot[14] = QoAsCbAnyFn(CartToLLA);
  t.slot[15] = QoAsCbAnyFn(CartToLLASurface);
  t.slot[16] = QoAsCbAnyFn(QoAsCbDefEphemeris);
  t.slot[17] = QoAsCbAnyFn(Xform);
  t.slot[18] = QoAsCbAnyFn(SurfaceDistanceC);
  t.slot[19] = QoAsCbAnyFn(SurfaceDistanceD);
  t.slot[20] = QoAsCbAnyFn(QoAsCbDefFixedToInertial);
  t.slot[21] = QoAsCbAnyFn(GravCoef);
  t.slot[22] = QoAsCbAnyFn(GrazingAlt);
  t.slot[23] = QoAsCbAnyFn(GrazingAng);
  t.slot[24] = QoAsCbAnyFn(QoAsCbDefInertialToFixed);
  t.slot[25] = QoAsCbAnyFn(SphIntersect);
  t.slot[26] = QoAsCbAnyFn(LLAToCart);
  t.slot[27] = QoAsCbAnyFn(SphRadius);
  t.slot[28] = QoAsCbAnyFn(SphRadius);
  t.slot[29] = QoAsCbAnyFn(AsCbChangeRad);
  t.slot[30] = QoAsCbAnyFn(QoAs1PtObstruct);
  t.slot[31] = QoAsCbAnyFn(ParentRelEph);
  t.slot[32] = QoAsCbAnyFn(Stub);
  t.slot[33] = QoAsCbAnyFn(SurfaceNormalC);
  t.slot[34] = QoAsCbAnyFn(SurfaceNormalD);
  t.slot[35] = QoAsCbAnyFn(SphTangent);
  return t;
}

}  // namespace

// The table is built on the first call and shared by reference afterwards, so a body that needs
// different entries must change a copy.
const QoTAsCbFuncTable& QoAsCbDefaultFuncTable() {
  static const QoTAsCbFuncTable table = MakeDefaultTable();
  return table;
}

// Each slot number must agree with the position of the same function in MakeDefaultTable. The
// order of the entries is free, because every entry carries its own number.
void QoAsCbRegisterGenericFuncs(QoErr& err) {
  static const QoTAsNamedSlot entries[] = {
      {6, "Def1PtCartToLLA", QoAsCbAnyFn(Def1PtCartToLLA)},
      {7, "1PtCartToLLASurface", QoAsCbAnyFn(QoAs1PtCartToLLASurface)},
      {29, "AsCbChangeRad", QoAsCbAnyFn(AsCbChangeRad)},
      {8, "1PtEclipse", QoAsCbAnyFn(QoAs1PtEclipse)},
      {9, "Def1PtLLAToCart", QoAsCbAnyFn(Def1PtLLAToCart)},
      {10, "Def1PtLLAToLLR", QoAsCbAnyFn(Def1PtLLAToLLR)},
      {11, "Def1PtLLRToLLA", QoAsCbAnyFn(Def1PtLLRToLLA)},
      {30, "1PtObstruct", QoAsCbAnyFn(QoAs1PtObstruct)},
      {14, "CartToLLA", QoAsCbAnyFn(CartToLLA)},
      {15, "CartToLLASurface", QoAsCbAnyFn(CartToLLASurface)},
      {21, "GravCoef", QoAsCbAnyFn(GravCoef)},
      {22, "GrazingAlt", QoAsCbAnyFn(GrazingAlt)},
      {23, "GrazingAng", QoAsCbAnyFn(GrazingAng)},
      {26, "LLAToCart", QoAsCbAnyFn(LLAToCart)},
      {31, "ParentRelEph", QoAsCbAnyFn(ParentRelEph)},
      {18, "SurfaceDistanceC", QoAsCbAnyFn(SurfaceDistanceC)},
      {19, "SurfaceDistanceD", QoAsCbAnyFn(SurfaceDistanceD)},
      {33, "SurfaceNormalC", QoAsCbAnyFn(SurfaceNormalC)},
      {34, "SurfaceNormalD", QoAsCbAnyFn(SurfaceNormalD)},
      {17, "Xform", QoAsCbAnyFn(Xform)},
  };
  QoAsCbRegisterNamedSlots(entries, std::size(entries), err);
}

// Only the outcome of the generic registration reaches err; the three shape registrations report
// into a local that is dropped.
void QoAsCbRegisterShapeFuncs(QoErr& err) {
  QoAsCbRegisterGenericFuncs(err);
  QoErr e;
  QoAsSphereRegisterFuncs(e);
  QoAsOblSphRegisterFuncs(e);
  QoAsTriEllpsRegisterFuncs(e);
}

// Stubs

void CbInitStub(QoTAsCentBody*, QoErr& err) { err = 0, fputs("CbInitStub called\n", stdout); }
// Like the other stubs here that take err, this one reports success, so a body whose slot was
// never replaced goes through the operation without an error and leaves only the printed line.
void CbFreeStub(QoTAsCentBody*, QoErr& err) { err = 0, fputs("CbFreeStub called\n", stdout); }
void CbLoadStub(QoTAsCentBody*, FILE*, const char*, QoErr& err) {
  err = 0, fputs("CbLoadStub called\n", stdout);
}
void CbSaveStub(QoTAsCentBody*, FILE*, QoErr& err) {
  err = 0, fputs("CbSaveStub called\n", stdout);
}
void CbCopyStub(const QoTAsCentBody*, QoTAsCentBody*, QoErr& err) {
  err = 0, fputs("CbCopyStub called\n", stdout);
}
void CbSetStub(QoTAsCentBody*, QoErr& err) { err = 0, fputs("CbSetStub called\n", stdout); }
int32_t Stub() {
  fputs("Stub called\n", stdout);
  return 0;
}

// Conversions

void Def1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err) {
  // The spherical latitude and longitude are used directly, and the altitude is the distance from
  // the centre less the surface radius in that direction. With a radius of 6378 and a distance of
  // 7000 the altitude is 622.
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!lla && !rates) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  double sph[3];
  // Rates can only be derived from a velocity, so without one the rates output is withheld from
  // the conversion and stays unwritten.
  QoAsCartToSpherical(pos, vel, sph, vel ? rates : nullptr, err);
  if (err) return;
  double r = QoAsCbRadiusDetic(cb, sph[0], sph[1], err);
  if (lla) {
    lla[0] = sph[0];
    lla[1] = sph[1];
    lla[2] = sph[2] - r;
  }
}

// Runs the body's full conversion without rates; the third value returned is still the altitude of
// the given point, not zero.
void QoAs1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err) {
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, err);
}

void Def1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err) {
  err = 0;
  if (!lla) return void(err = QO_AS_ERR_NULL_ARG);
  if (!pos && !vel) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // This reverses Def1PtCartToLLA: the surface radius at the given latitude and longitude is added
  // to the altitude to get the distance from the centre.
  double r = QoAsCbRadiusDetic(cb, lla[0], lla[1], err);
  if (err) return;
  double sph[3] = {lla[0], lla[1], r + lla[2]};
  bool withRates = rates && vel;
  // Reached with only vel requested and no rates to derive it from: there is nothing to compute,
  // so the call ends without an error and vel is untouched.
  if (!pos && !withRates) return;
  QoAsSphericalToCart(sph, withRates ? rates : nullptr, pos, withRates ? vel : nullptr, err);
}

void Def1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err) {
  err = 0;
  if (!lla) return void(err = QO_AS_ERR_NULL_ARG);
  if (!llr && !llrRates) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // Rates are carried through both steps only when they are both supplied and wanted; otherwise v
  // is never filled and must not be read.
  bool withRates = rates && llrRates;
  double p[3], v[3];
  // The way through Cartesian coordinates uses the body's own conversion, so on a flattened body
  // the latitude really changes between the two systems instead of being copied.
  QoAsCb1PtLLAToCart(cb, lla, withRates ? rates : nullptr, p, withRates ? v : nullptr, err);
  if (err) return;
  double sph[3];
  QoAsCartToSpherical(p, withRates ? v : nullptr, sph, withRates ? llrRates : nullptr, err);
  // The result is copied only after success, so a failed conversion leaves llr as it was.
  if (!err && llr) memcpy(llr, sph, sizeof sph);
}

void Def1PtLLRToLLA(QoTAsCentBody* cb, const double* llr, const double* rates, double* lla,
                    double* llaRates, QoErr& err) {
  err = 0;
  if (!llr) return void(err = QO_AS_ERR_NULL_ARG);
  if (!lla && !llaRates) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  bool withRates = rates && llaRates;
  double p[3], v[3];
  QoAsSphericalToCart(llr, withRates ? rates : nullptr, p, withRates ? v : nullptr, err);
  if (err) return;
  double out[3];
  // The reverse path of Def1PtLLAToLLR: the spherical step is the same for any shape, and the
  // body's own conversion then supplies latitude and altitude for its surface.
  QoAsCb1PtCartToLLA(cb, p, withRates ? v : nullptr, out, withRates ? llaRates : nullptr, err);
  if (!err && lla) memcpy(lla, out, sizeof out);
}

namespace {

// An array form over the body's one-point conversion; stops at the first point that fails.
void EachPoint(QoTAsCb1PtConvertFn one, QoTAsCentBody* cb, const double* in, const double* inRates,
               int32_t count, int32_t flags, double** out, double** outRates, int line,
               QoErr& err) {
  // The flags decide which outputs are produced. The caller passes its own line number so that a
  // posted error points to the public function and not to this helper.
  bool wantPos = flags & QO_AS_ARRAY_POS, wantRates = flags & QO_AS_ARRAY_RATES;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, line);
    return;
  }
  if (!QoAsArrayStart(in, inRates, count, flags, out, outRates, kSource, line, err)) return;
  for (int32_t i = 0; i < count; ++i) {
    // The one-point conversion gets a local position output even when only rates are wanted, so it
    // always has somewhere to write. Points are packed as triples, so point i starts at element 3
    // * i.
    double o[3];
    one(cb, in + 3 * i, wantRates ? inRates + 3 * i : nullptr, o,
        wantRates ? *outRates + 3 * i : nullptr, err);
    // Points converted before the failure keep their results; those after it are not written.
    if (err) return;
    if (wantPos) memcpy(*out + 3 * i, o, sizeof o);
  }
}

}  // namespace

void CartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
               int32_t flags, double** lla, double** rates, QoErr& err) {
  EachPoint(QoAsCb1PtCartToLLA, cb, pos, vel, count, flags, lla, rates, __LINE__, err);
}

void CartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                      QoErr& err) {
  CartToLLA(cb, pos, nullptr, count, QO_AS_ARRAY_POS, lla, nullptr, err);
}

void LLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
               int32_t flags, double** pos, double** vel, QoErr& err) {
  EachPoint(QoAsCb1PtLLAToCart, cb, lla, rates, count, flags, pos, vel, __LINE__, err);
}

// Shadow and line of sight

int32_t QoAs1PtEclipse(QoTAsCentBody* cb, const double* P, const double* S, double rs,
                       const double* C, QoErr& err) {
  err = 0;
  if (!cb || !P || !S || !C) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  // u runs from the point to the source and d is its length, so s is the sine of the source's
  // angular radius. A source of radius 1 at distance 100 gives s = 0.01.
  double u[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
  double d = Mag(u), s = rs / d;
  double a[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
  double r = Mag(a);
  double h = r / cb->RefDistance - 1;
  double v;
  QoErr e;
  double lat = 0, lon = 0, Rl = cb->RefDistance;
  bool onSurface = false;
  // The reference radius serves as a cheap first test. Only a point at or below it needs the local
  // surface radius, after which h is measured again against that radius.
  if (h <= 1e-6) {
    lat = QoUtSafeAsin(r > 0 ? a[2] / r : 0.0, e);
    lon = QoUtSafeAtan2(a[1], a[0], e);
    Rl = QoAsCbRadiusCentric(cb, lat, lon, e);
    h = r / Rl - 1;
    onSurface = h <= 1e-6;
  }
  if (onSurface) {
    double n[3];
    QoAsCbSurfNormCentric(cb, lat, lon, n, e);
    // The dot product with the unit normal gives the sine of the source's elevation. Slightly
    // above the surface the horizon dips by acos(Rl / r), so that angle is added; within 1e-10 the
    // dip is ignored.
    double el = Dot(n, u) / d;
    v = h <= 1e-10 ? el : std::sin(std::asin(el) + QoUtSafeAcos(Rl / r, e));
  } else {
    v = std::sin(GrazingAng(cb, a, u, e));
  }
  // v is the sine of the angle of the source's centre above the limb. Returns 0 when the whole
  // disc clears the limb, 2 when the limb cuts the disc and 1 when it is wholly hidden. With s =
  // 0.01, v = 0.02 gives 0, 0.005 gives 2 and -0.02 gives 1.
  if (v >= s) return 0;
  if (v >= -s) return 2;
  return 1;
}

// Returns 1 for a clear view and 0 for a blocked one, or one rejected by the background test. A
// null end point also returns 1, so err must be checked first.
int32_t QoAs1PtObstruct(QoTAsCentBody* cb, const double* A, const double* B, int32_t bg,
                        int32_t space, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 1;
  }
  double D[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  double tn = 0, tf = 0;
  int32_t met = QoAsCbIntersect(cb, A, D, nullptr, nullptr, &tn, &tf, err);
  // With no intersection only space lies behind the target. That fails a test asking for the body
  // as background and satisfies the others; the line below is the opposite case.
  if (!met) return (bg && !space) ? 0 : 1;
  if (bg && space) return 0;
  // tn and tf are fractions of the way from A to B. The last test amounts to tn + tf > 2, meaning
  // the middle of the chord lies beyond B: 0.9 and 1.3 count as clear although B is just inside,
  // while 0.5 and 0.8 are blocked.
  if (tn > 1 || (tn > 0 && tf < 0) || tf - 1 > 1 - tn) return 1;
  return 0;
}

// Returns the angle at A between the line to B and the nearer tangent to the body, positive when
// the line passes clear. From distance 2 to a sphere of radius 1 the tangent is 30 degrees off the
// centre direction, so a line at right angles gives 60 and one through the centre gives -30.
double GrazingAng(QoTAsCentBody* cb, const double* A, const double* B, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  // Coincident points and an observer at the centre define no direction, so they take the extreme
  // values pi and -pi before any division by a length.
  if (Coincident(A, B)) return M_PI;
  if (std::fabs(A[0]) < 1e-8 && std::fabs(A[1]) < 1e-8 && std::fabs(A[2]) < 1e-8) return -M_PI;
  double L[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  double mA[3] = {-A[0], -A[1], -A[2]};
  double lm = Mag(L), am = Mag(A);
  QoErr e;
  double k = QoUtSafeAcos(Dot(L, mA) / (lm * am), e);
  double h[3];
  Cross(L, mA, h);
  double hm = Mag(h);
  if (hm < 1e-13 * lm * am) {
    // Looking along the radius: any plane through the centre and A will do.
    double t[3] = {1, 0, 0};
    // The helper axis must not be parallel to A or the cross product would vanish, so y replaces x
    // when x is the largest component of A.
    if (std::fabs(A[0]) > std::fabs(A[1]) && std::fabs(A[0]) > std::fabs(A[2])) t[0] = 0, t[1] = 1;
    Cross(A, t, h);
    hm = Mag(h);
  }
  for (double& x : h) x /= hm;
  double T1[3], T2[3];
  QoAsCbTangent(cb, A, h, T1, T2, err);
  // Without tangent points the whole half circle is subtracted, which makes the result zero or
  // negative; err stays set.
  if (err) return k - M_PI;
  double d1[3] = {T1[0] - A[0], T1[1] - A[1], T1[2] - A[2]};
  double d2[3] = {T2[0] - A[0], T2[1] - A[1], T2[2] - A[2]};
  // Both tangents lie in the plane of the line. The one with the larger projection on L makes the
  // smaller angle with it, so it is the limb the line passes closest to.
  const double* dt = Dot(d1, L) / Mag(d1) >= Dot(d2, L) / Mag(d2) ? d1 : d2;
  double tm = Mag(dt);
  // A tangent point that falls on A means A is on the surface, where the horizon is taken at right
  // angles to the centre direction.
  if (tm < 1e-12) return k - M_PI / 2;
  return k - QoUtSafeAcos(Dot(dt, mA) / (tm * am), e);
}

double GrazingAlt(QoTAsCentBody* cb, const double* A, const double* B, double* point, int32_t* flag,
                  QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  // With both ends at one place there is no line to search, and dm in QoAsGrazingAltSearch would
  // be zero, so the altitude of A itself is the answer.
  if (Coincident(A, B)) {
    double lla[3];
    QoAsCb1PtCartToLLA(cb, A, nullptr, lla, nullptr, err);
    if (flag) *flag = 1;
    if (point) memcpy(point, A, 3 * sizeof(double));
    return lla[2];
  }
  return QoAsGrazingAltSearch(cb, A, B, point, flag, 0.01, QoAsCb1PtCartToLLA, err);
}

double QoAsGrazingAltSearch(QoTAsCentBody* cb, const double* A, const double* B, double* point,
                            int32_t* flag, double tol, QoTAsCb1PtCartToLLAFn toLLA, QoErr& err) {
  double lla[3];
  // The search starts from the end nearer the centre and d points towards the farther one, so the
  // result does not depend on which end was passed as A.
  const double* L = Mag(B) < Mag(A) ? B : A;
  const double* H = L == A ? B : A;
  double d[3] = {H[0] - L[0], H[1] - L[1], H[2] - L[2]};
  double dm = Mag(d);
  for (double& x : d) x /= dm;
  double t = Dot(L, d);
  // A positive t means the distance from the centre grows from L onward, so L is the lowest point.
  // Flag 0 marks this case and 1 a low point searched for along the line.
  if (t > 0) {
    toLLA(cb, L, nullptr, lla, nullptr, err);
    if (flag) *flag = 0;
    if (point) memcpy(point, L, 3 * sizeof(double));
    return lla[2];
  }
  if (flag) *flag = 1;
  double P[3], P0 = 0, t0 = t, Ea = 0;
  for (int pass = 0; pass < 5; ++pass) {
    // With the first t this is the foot of the perpendicular from the centre. Because L is no
    // farther out than H, it lies at most half way along the segment.
    for (int i = 0; i < 3; ++i) P[i] = L[i] - t * d[i];
    toLLA(cb, P, nullptr, lla, nullptr, err);
    double n[3];
    QoAsCbSurfNormDetic(cb, lla[0], lla[1], n, err);
    QoErr e;
    // The slope of the line against the local surface is zero at the point sought. On a sphere the
    // first pass already meets this; a flattened body needs correction.
    double el = M_PI / 2 - QoUtVecAngle(n, d, e);
    if (pass == 0) P0 = Mag(P), t0 = t;
    if (std::fabs(el) <= tol) break;
    // The summed slopes are treated as an angle at the centre, measured from the first foot. A
    // positive slope means the line is already climbing, so a larger t moves P back towards L: a
    // slope of 0.02 with P0 = 7000 moves it by about 140.
    Ea += el;
    t = std::tan(Ea) * P0 + t0;
  }
  // The altitude of the last point visited, which the loop above left in lla.
  if (point) memcpy(point, P, sizeof P);
  return lla[2];
}

// Rotation and motion

void QoAsCbDefAngularAccel(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  if (out) out[0] = out[1] = out[2] = 0.0;
}

void QoAsCbDefAngularVel(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  if (out) out[0] = out[1] = out[2] = 0.0;
}

void QoAsCbDefEphemeris(QoTAsCentBody*, double, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // A body without an ephemeris of its own has no known position.
  pos[0] = pos[1] = pos[2] = 0.0;
  // The outputs are zeroed even though the call fails, so a caller that reads them anyway finds
  // zeros and not leftover values.
  if (vel) vel[0] = vel[1] = vel[2] = 0.0;
  err = QO_AS_ERR_CB_NO_EPHEM;
  Post(err, __LINE__);
}

void QoAsCbDefFixedToInertial(QoTAsCentBody*, double, double* m, QoErr& err) {
  err = 0;
  if (m) Identity(m);
}

void QoAsCbDefInertialToFixed(QoTAsCentBody*, double, double* m, QoErr& err) {
  err = 0;
  if (m) Identity(m);
}

// Code 0 is the body-fixed system and 1 the inertial one. The status of the rotation calls stays
// in a local, so err reports only a null matrix or an unknown pair of codes.
int32_t Xform(QoTAsCentBody* cb, int32_t from, double fromTime, int32_t to, double toTime,
              double* m, double* w, int32_t* flag, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  int32_t result = 0;
  double zero[3] = {0, 0, 0};
  QoErr e;
  if (from == 0 && to == 0) {
    Identity(m);
    if (w) memcpy(w, zero, sizeof zero);
  } else if (from == 0 && to == 1) {
    QoAsCbFixedToInertial(cb, fromTime, m, e);
    if (w) QoAsCbAngularVel(cb, fromTime, w, e);
  } else if (from == 1 && to == 0) {
    QoAsCbInertialToFixed(cb, fromTime, m, e);
    if (w) QoAsCbAngularVel(cb, toTime, w, e);
  } else if (from == 1 && to == 1) {
    Identity(m);
    if (w) memcpy(w, zero, sizeof zero);
    result = 1;
  } else {
    // No rotation is known between these systems; never hand back stale contents.
    Identity(m);
    if (w) memcpy(w, zero, sizeof zero);
    result = to;
    err = QO_AS_ERR_CB_COORD_SYS;
    Post(err, __LINE__);
  }
  if (flag) *flag = result;
  return result;
}

void ParentRelEph(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!cb || !pos) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  // The parent is looked up by name on first need and kept in the body, so later calls skip the
  // search; a failed lookup is tried again next time.
  if (!cb->Parent && cb->ParentName) {
    QoErr e;
    cb->Parent = QoAsCbFind(cb->ParentName, e);
  }
  QoTAsCentBody* parent = cb->Parent;
  if (!parent) {
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  double p[3], v[3], pp[3], pv[3];
  QoAsCbEphemeris(cb, time, p, vel ? v : nullptr, err);
  if (err) return;
  QoAsCbEphemeris(parent, time, pp, vel ? pv : nullptr, err);
  if (err) return;
  double dp[3] = {p[0] - pp[0], p[1] - pp[1], p[2] - pp[2]};
  // Both ephemerides must share the same axes for the difference to make sense. Position and
  // velocity then go through the same matrix, with no term for a turning frame.
  QoUtMatTransVecMult(dp, parent->BaseTransform, pos, err);
  if (vel) {
    double dv[3] = {v[0] - pv[0], v[1] - pv[1], v[2] - pv[2]};
    QoUtMatTransVecMult(dv, parent->BaseTransform, vel, err);
  }
}

// Surface

void SurfaceNormalD(QoTAsCentBody*, double lat, double lon, double* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // Detic latitude and longitude are by definition the direction of the surface normal, so neither
  // the body nor its radius is needed.
  UnitVector(lat, lon, out);
}

void SurfaceNormalC(QoTAsCentBody* cb, double lat, double lon, double* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // A centric latitude is not the direction of the normal on a flattened body. The point is first
  // placed on the surface and converted to detic angles, which SurfaceNormalD can use.
  double r = QoAsCbRadiusCentric(cb, lat, lon, err);
  double llr[3] = {lat, lon, r}, lla[3];
  QoAsCb1PtLLRToLLA(cb, llr, nullptr, lla, nullptr, err);
  if (err) return;
  SurfaceNormalD(cb, lla[0], lla[1], out, err);
}

namespace {
struct ArcData {
  QoTAsCentBody* cb;
  double u1[3];
  double h[3];
};

// Integrand for SurfaceDistanceC: turns the start direction by x about the arc's axis h and
// returns the surface radius there. h must have unit length for the half-angle quaternion to be a
// pure rotation.
double RadiusAlongArc(double x, void* data) {
  auto* ad = static_cast<ArcData*>(data);
  double s = std::sin(x / 2);
  QoTAsQuat q{ad->h[0] * s, ad->h[1] * s, ad->h[2] * s, std::cos(x / 2)};
  double m[9], u[3];
  QoErr e;
  QoAsQuatToMtx(&q, m, e);
  QoUtMatTransVecMult(ad->u1, m, u, e);
  double rho = std::sqrt(u[0] * u[0] + u[1] * u[1]);
  double lat = std::atan2(u[2], rho), lon = std::atan2(u[1], u[0]);
  return QoAsCbRadiusCentric(ad->cb, lat, lon, e);
}
}  // namespace

double SurfaceDistanceC(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                        QoErr& err) {
  err = 0;
  // Identical input leaves at once, before the cross product degenerates.
  if (lat1 == lat2 && lon1 == lon2) return 0.0;
  ArcData ad{};
  ad.cb = cb;
  double u2[3];
  UnitVector(lat1, lon1, ad.u1);
  UnitVector(lat2, lon2, u2);
  QoErr e;
  double theta = QoUtSafeAcos(Dot(ad.u1, u2), e);
  Cross(ad.u1, u2, ad.h);
  double hm = Mag(ad.h);
  if (hm < 1e-15) {
    // The same place, or two antipodes: any great circle through them.
    if (theta < 1e-12) return 0.0;
    double t[3] = {0, 0, 1};
    // The z axis would be nearly parallel to a start direction close to a pole, so x is used there
    // to keep the cross product well away from zero.
    if (std::fabs(ad.u1[2]) > 0.9) t[0] = 1, t[2] = 0;
    Cross(ad.u1, t, ad.h);
    hm = Mag(ad.h);
  }
  for (double& x : ad.h) x /= hm;
  // Length is the integral of the radius over the central angle. On a sphere of radius 6378 a
  // quarter circle gives 6378 * pi / 2, about 10018.5.
  return QoUtIntegGaussLegendre(RadiusAlongArc, 0.0, theta, &ad, e);
}

double SurfaceDistanceD(QoTAsCentBody* cb, double lat1, double lon1, double lat2, double lon2,
                        QoErr& err) {
  err = 0;
  // Zero altitude puts both points on the surface, so after conversion their centric angles
  // describe the same places for SurfaceDistanceC.
  double d1[3] = {lat1, lon1, 0}, d2[3] = {lat2, lon2, 0}, c1[3], c2[3];
  QoAsCb1PtLLAToLLR(cb, d1, nullptr, c1, nullptr, err);
  if (err) return 0.0;
  QoAsCb1PtLLAToLLR(cb, d2, nullptr, c2, nullptr, err);
  if (err) return 0.0;
  return SurfaceDistanceC(cb, c1[0], c1[1], c2[0], c2[1], err);
}

void AsCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // The check comes before any field changes, so a refused change leaves the body as it was.
  // Otherwise the three values move by the same amount and their differences are kept.
  if (cb->RefDistance + change <= 0) {
    err = QO_AS_ERR_REFUSED;
    return;
  }
  cb->RefDistance += change;
  cb->MinRadius += change;
  cb->MaxAltitude += change;
}

// Gravity

namespace {
// Remembers the last factor for one pair of degree and order. The initial -1 matches no valid
// pair, so the first request always computes.
struct NormCache {
  int32_t n = -1, m = -1;
  double value = 1.0;
};

double NormFactor(int32_t n, int32_t m, NormCache& cache) {
  if (cache.n == n && cache.m == m) return cache.value;
  double ratio = 1.0;  // (n - m)! / (n + m)!
  // Dividing by only the factors that do not cancel avoids large factorials. For n = 2, m = 2 the
  // ratio is 1 / 24 and the factor sqrt(10 / 24), about 0.645; for m = 0 the loop is empty and the
  // factor is sqrt(2n + 1).
  for (int32_t k = n - m + 1; k <= n + m; ++k) ratio /= k;
  cache.n = n, cache.m = m;
  cache.value = std::sqrt((m == 0 ? 1.0 : 2.0) * (2 * n + 1) * ratio);
  return cache.value;
}
}  // namespace

double QoAsGravCoefNormalize(double coef, int32_t n, int32_t m, QoErr& err) {
  err = 0;
  if (n < 0 || m < 0 || m > n) {
    err = QO_AS_ERR_NO_GRAV_COEF;
    return coef;
  }
  NormCache cache;
  return coef / NormFactor(n, m, cache);
}

double GravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                QoErr& err) {
  static NormCache toNormalized, toUnnormalized;
  err = 0;
  const QoTAsGravModel* g = cb ? cb->GravModel : nullptr;
  bool found = false;
  double value = 0.0;
  if (g && n >= 0 && m >= 0) {
    if (m == 0 && n <= g->zonalDegree && g->zonals) {
      // Zonals are stored with the opposite sign to the C coefficients and are indexed directly by
      // degree.
      value = -g->zonals[n];
      found = true;
    } else if (m >= 1 && n >= 1 && n <= g->tesseralDegree && m <= g->order && m <= n) {
      const double* arr = kind == 0 ? g->C : g->S;
      if (arr) {
        // The arrays hold the rows n = 1, 2, ... one after another without the m = 0 terms: (1,1)
        // is at 0, (2,1) at 1, (2,2) at 2 and (3,1) at 3.
        value = arr[m + n * (n - 1) / 2 - 1];
        found = true;
      }
    }
  }
  if (!found) {
    // The central term is 1 by definition, so it is answered even for a body without a gravity
    // model.
    if (n == 0 && m == 0) return 1.0;
    err = QO_AS_ERR_NO_GRAV_COEF;
    return 0.0;
  }
  // Conversion happens only when the stored form differs from the requested one; dividing by the
  // factor normalises and multiplying undoes it.
  if (normalized && !g->normalized)
    value /= NormFactor(n, m, toNormalized);
  else if (!normalized && g->normalized)
    value *= NormFactor(n, m, toUnnormalized);
  return value;
}
