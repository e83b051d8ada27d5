// The built-in Moon and Sun: spheres whose orientation and position come from the
// planetary ephemeris file.
#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsCbMoonSun";

// Shared by all Moon and Sun bodies. The body pointers are only borrowed, so nothing here frees
// them.
struct State {
  // The body SunInit ran on last; SunFree clears it only when that very body goes.
  QoTAsCentBody* sun = nullptr;
  // Looked up once, when MoonEphemeris first has to do without the file.
  QoTAsCentBody* moonEarth = nullptr;
  // Set after ecliptic is first computed; the matrix is for a fixed epoch and never needs
  // renewing.
  bool eclipticReady = false;
  double ecliptic[9] = {};
  // Gives the Moon's position relative to the Earth, for times the ephemeris file cannot serve.
  QoTAsMoonPosFn moonFallback = nullptr;
};
State g;

// Converts epoch seconds to the Julian ephemeris date that the JPL reader takes.
double Jed(double time) {
  QoErr e;
  return QoUtDateEpSecToJED(time, nullptr, e);
}

// Libration angles (phi, theta, psi) and their rates; false when the file has none.
bool Librations(double time, double* ang, double* rate) {
  int32_t inside = 0;
  QoErr e;
  QoAsJplGetPosVel(Jed(time), QO_JPL_LIBRATIONS, 0, ang, rate, &inside, e);
  // A time outside the file is not necessarily an error, so both signs are tested.
  return !e && inside;
}

bool CheckBody(const QoTAsCentBody* cb, int line, QoErr& err) {
  err = 0;
  if (cb) return true;
  err = QO_AS_ERR_NULL_ARG;
  QoErr e;
  QoUtErrorPost(err, kSrc, line, 0, e);
  return false;
}

// Uses one radius for both the reference distance and the minimum radius. The sphere's functions
// are bound here, before the callers bind their own, so the body's own function wins where both
// set a slot.
void CommonSphere(QoTAsCentBody* cb, double gm, double r, const char* desc, const char* type,
                  const char* prefix, QoErr& err) {
  QoErr e;
  cb->Gm = gm;
  cb->RefDistance = r;
  cb->MinRadius = r;
  cb->ShapeCode = QO_AS_SHAPE_SPHERE;
  QoAsSphereBind(cb, err);
  QoAsCbSetText(cb->ShortDescription, desc);
  QoAsCbSetText(cb->Description, desc);
  QoAsCbSetText(cb->Type, type);
  QoAsCbSetText(cb->Prefix, prefix);
  QoUtMatIdentity(cb->ParentTransform, e);
  QoUtMatIdentity(cb->BaseTransform, e);
}

// The registration result is overwritten on purpose by the bind: a second Moon or Sun finds its
// names already registered, and binding then uses the first entry. err is written only on failure,
// so a later success does not wipe an earlier error.
void Bind(QoTAsCentBody* cb, int32_t slot, const char* name, QoTAsCbAnyFn fn, QoErr& err) {
  QoErr e;
  QoAsCbRegisterFunc(slot, name, fn, e);
  QoAsCbBindFunc(cb, slot, name, e);
  if (e) err = e;
}

// Reads the body's own file from its sub-folder of the central-body folder.
void ReadOwnFile(const char* folder, const char* name) {
  // A missing or unreadable file is not reported to the caller. With folder "/data/bodies" and
  // name "Moon" the file is sought in "/data/bodies/Moon".
  QoErr e;
  char* top = folder ? nullptr : QoAsCbGetFolder(nullptr, e);
  const char* base = folder ? folder : top;
  if (base) {
    std::string sub = std::string(base) + "/" + name;
    QoErr re;
    QoTAsCentBody* read = QoAsCbReadFile(sub.c_str(), name, nullptr, re);
    if (read) QoAsCbRegister(read, e);
  }
  // top is set only when the path was fetched here, so the caller's folder text is never freed.
  QoMMemFree(top, e);
}

}  // namespace

// Null switches the fallback off.
void QoAsCbSetMoonFallback(QoTAsMoonPosFn fn) { g.moonFallback = fn; }
QoTAsCentBody* QoAsCbProcessSun() { return g.sun; }

// err is set only when the body itself cannot be made. Trouble with the file or the parent is not
// reported, so a Moon may come back with a null Parent.
QoTAsCentBody* QoAsMoonCreate(const char* folder, QoErr& err) {
  err = 0;
  QoErr e;
  QoTAsCentBody* cb =
      QoAsCbCreate("Moon", MoonInit, MoonLoad, MoonSave, MoonFree, MoonCopy, MoonSet, e);
  if (!cb) {
    err = e;
    return nullptr;
  }
  QoAsCbRegister(cb, e);
  ReadOwnFile(folder, "Moon");
  if (!cb->ParentName) cb->ParentName = QoAsCbDup("Earth");
  QoTAsCentBody* parent = QoAsCbFind(cb->ParentName, e);
  // When the named parent is not registered, a built-in Earth with the WGS84 constants stands in.
  if (!parent) parent = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  cb->Parent = parent;
  if (parent) QoAsCbRefreshRelated(cb, e);
  return cb;
}

QoTAsCentBody* QoAsSunCreate(const char* folder, QoErr& err) {
  err = 0;
  QoErr e;
  QoTAsCentBody* cb = QoAsCbCreate("Sun", SunInit, SunLoad, SunSave, SunFree, SunCopy, SunSet, e);
  if (!cb) {
    err = e;
    return nullptr;
  }
  QoAsCbRegister(cb, e);
  ReadOwnFile(folder, "Sun");
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  if (!earth) earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  // Without an Earth the Sun is still returned, with its child list as it was.
  if (!earth) return cb;
  // The old list goes without its entries, and the new one never frees what it holds: the Sun only
  // refers to its children and does not own them.
  QoUtListDeleteShallow(cb->Children, e);
  cb->Children = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
  QoUtListAddEntry(earth, cb->Children, e);
  return cb;
}

void MoonInit(QoTAsCentBody* cb, QoErr& err) {
  if (!CheckBody(cb, __LINE__, err)) return;
  // Gm is in m^3/s^2 and the radius in metres.
  CommonSphere(cb, 4.90280295e12, 1738200.0, "Blue Moon", "Natural Satellite", "Luni", err);
  QoAsCbSetText(cb->ParentName, "Earth");
  // None of the seven slots bound here is a shape slot, so the Moon keeps them through
  // QoAsCbResetShapeFuncs.
  Bind(cb, 12, "MoonAngularAcc", QoAsCbAnyFn(MoonAngularAcc), err);
  Bind(cb, 13, "MoonAngularVel", QoAsCbAnyFn(MoonAngularVel), err);
  Bind(cb, 16, "MoonEphemeris", QoAsCbAnyFn(MoonEphemeris), err);
  Bind(cb, 20, "MoonFixedToInertial", QoAsCbAnyFn(MoonFixedToInertial), err);
  Bind(cb, 21, "MoonGravCoef", QoAsCbAnyFn(MoonGravCoef), err);
  Bind(cb, 24, "MoonInertialToFixed", QoAsCbAnyFn(MoonInertialToFixed), err);
  Bind(cb, 31, "MoonFromEarthEphemeris", QoAsCbAnyFn(MoonFromEarthEphemeris), err);
}

void SunInit(QoTAsCentBody* cb, QoErr& err) {
  if (!CheckBody(cb, __LINE__, err)) return;
  CommonSphere(cb, 1.327122e20, 6.96e8, "Sol", "Sun", "Helio", err);
  QoErr e;
  // The list from the common set-up is replaced, because SunCoordXforms understands only codes 0,
  // 1 and 8. A system added here needs a branch there too.
  QoUtListDelete(cb->CoordSystems, e);
  cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, e);
  const struct {
    const char* name;
    int32_t code, inertial;
  } systems[] = {{"Fixed", 0, 0}, {"J2000", 1, 1}, {"J2000_Ecliptic", 8, 1}};
  for (const auto& s : systems) {
    auto* cs = QoMMemNew<QoTAsCoordSys>(e);
    if (!cs) continue;
    cs->name = QoAsCbDup(s.name);
    cs->code = s.code;
    cs->inertial = s.inertial;
    QoUtListAddEntry(cs, cb->CoordSystems, e);
  }
  // Slot 8 is a shape slot, so this must follow the sphere's binding in CommonSphere, and
  // QoAsCbResetShapeFuncs would undo it.
  Bind(cb, 8, "SunEclipse", QoAsCbAnyFn(SunEclipse), err);
  Bind(cb, 12, "SunAngularAcc", QoAsCbAnyFn(SunAngularAcc), err);
  Bind(cb, 13, "SunAngularVel", QoAsCbAnyFn(SunAngularVel), err);
  Bind(cb, 16, "SunEphemeris", QoAsCbAnyFn(SunEphemeris), err);
  Bind(cb, 17, "SunCoordXforms", QoAsCbAnyFn(SunCoordXforms), err);
  Bind(cb, 20, "SunFixedToInertial", QoAsCbAnyFn(SunFixedToInertial), err);
  Bind(cb, 24, "SunInertialToFixed", QoAsCbAnyFn(SunInertialToFixed), err);
  g.sun = cb;
}

// The Moon keeps nothing of its own in the body, so its load, save, free, copy and set callbacks
// only report success.
void MoonLoad(QoTAsCentBody*, FILE*, const char*, QoErr& err) { err = 0; }
void MoonSave(QoTAsCentBody*, FILE*, QoErr& err) { err = 0; }
void MoonFree(QoTAsCentBody*, QoErr& err) { err = 0; }
void MoonCopy(const QoTAsCentBody*, QoTAsCentBody*, QoErr& err) { err = 0; }
void MoonSet(QoTAsCentBody*, QoErr& err) { err = 0; }
void SunLoad(QoTAsCentBody*, FILE*, const char*, QoErr& err) { err = 0; }
void SunSave(QoTAsCentBody*, FILE*, QoErr& err) { err = 0; }
void SunFree(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (cb == g.sun) g.sun = nullptr;
}
void SunCopy(const QoTAsCentBody*, QoTAsCentBody*, QoErr& err) { err = 0; }
void SunSet(QoTAsCentBody*, QoErr& err) { err = 0; }

void MoonAngularVel(QoTAsCentBody*, double time, double* out, QoErr& err) {
  err = 0;
  double a[3], r[3];
  if (!Librations(time, a, r)) {
    // Outside the file the Moon is taken as not rotating, matching the identity matrix of
    // MoonInertialToFixed; err stays 0.
    out[0] = out[1] = out[2] = 0;
    return;
  }
  // Body-fixed rates from the 3-1-3 Euler angles a = (phi, theta, psi) and their rates r. With
  // theta and psi zero this gives (r[1], 0, r[0] + r[2]): the two z rotations add up and the tilt
  // acts about x.
  out[0] = r[0] * std::sin(a[1]) * std::sin(a[2]) + r[1] * std::cos(a[2]);
  out[1] = r[0] * std::sin(a[1]) * std::cos(a[2]) - r[1] * std::sin(a[2]);
  out[2] = r[0] * std::cos(a[1]) + r[2];
}

void MoonAngularAcc(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  out[0] = out[1] = out[2] = 0;
}

void MoonInertialToFixed(QoTAsCentBody*, double time, double* m, QoErr& err) {
  err = 0;
  double a[3], r[3];
  if (!Librations(time, a, r)) {
    QoUtMatIdentity(m, err);
    return;
  }
  // 313 is the axis order z, x, z for phi, theta and psi. MoonAngularVel relies on the same order,
  // so the two must change together.
  QoAsEulerRotMtx(a, 313, m, err);
}

void MoonFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err) {
  MoonInertialToFixed(cb, time, m, err);
  QoErr e;
  // The transpose of a rotation is its inverse, and the identity fallback stays the identity.
  QoUtMatTransposeInPlace(m, e);
}

double MoonGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                    QoErr& err) {
  double v = GravCoef(cb, kind, n, m, normalized, err);
  // The body's own coefficients win. The built-in ones step in only when GravCoef reports none and
  // returned zero, and only for order 0 of degree 2 or 4.
  if (err != QO_AS_ERR_NO_GRAV_COEF || v != 0.0 || m != 0 || (n != 2 && n != 4)) return v;
  err = 0;
  // normalised values; N(n, 0) = sqrt(2n + 1)
  v = n == 2 ? -9.1225352820883e-05 : 3.1111290768396e-06;
  // For degree 2 the factor is sqrt(5), about 2.23607, so the unnormalised value is about
  // -2.0399e-04.
  return normalized == 1 ? v : v * std::sqrt(2.0 * n + 1);
}

void MoonEphemeris(QoTAsCentBody*, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  int32_t inside = 0;
  QoErr e;
  // Relative to the solar system barycentre, unlike MoonFromEarthEphemeris.
  QoAsJplGetPosVel(Jed(time), QO_JPL_MOON, QO_JPL_SSB, pos, vel, &inside, e);
  if (!e && inside) return;
  if (!g.moonEarth) g.moonEarth = QoAsCbFind("Earth", e);
  if (g.moonEarth) {
    EarthEphemeris(g.moonEarth, time, pos, vel, e);
  } else {
    pos[0] = pos[1] = pos[2] = 0;
    if (vel) vel[0] = vel[1] = vel[2] = 0;
  }
  // pos must already hold the Earth's position, or zero without an Earth, because the fallback
  // gives an offset from the Earth that is added to it.
  if (g.moonFallback) {
    double m[3];
    g.moonFallback(time, m, e);
    for (int i = 0; i < 3; ++i) pos[i] += m[i];
  }
}

void MoonFromEarthEphemeris(QoTAsCentBody*, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  int32_t inside = 0;
  QoErr e;
  QoAsJplGetPosVel(Jed(time), QO_JPL_MOON, QO_JPL_EARTH, pos, vel, &inside, e);
  if (!e && inside) return;
  // Zeroed first, so that without a fallback the result is a defined zero. The fallback supplies
  // no velocity, so vel becomes zero either way.
  pos[0] = pos[1] = pos[2] = 0;
  if (g.moonFallback) g.moonFallback(time, pos, e);
  if (vel) vel[0] = vel[1] = vel[2] = 0;
}

void SunAngularVel(QoTAsCentBody*, double, double* out, QoErr& err) {
  // The Sun is modelled as not rotating: its fixed and inertial axes coincide, so rate,
  // acceleration and both rotation matrices are constant.
  err = 0;
  out[0] = out[1] = out[2] = 0;
}
void SunAngularAcc(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  out[0] = out[1] = out[2] = 0;
}
double SunGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                   QoErr& err) {
  return GravCoef(cb, kind, n, m, normalized, err);
}
void SunFixedToInertial(QoTAsCentBody*, double, double* m, QoErr& err) { QoUtMatIdentity(m, err); }
void SunInertialToFixed(QoTAsCentBody*, double, double* m, QoErr& err) { QoUtMatIdentity(m, err); }

void SunEphemeris(QoTAsCentBody*, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  // Read into locals because either output may be null. Outside the file both outputs become zero
  // and err stays 0.
  double p[3], v[3];
  int32_t inside = 0;
  QoErr e;
  QoAsJplGetPosVel(Jed(time), QO_JPL_SUN, QO_JPL_SSB, p, v, &inside, e);
  bool ok = !e && inside;
  for (int i = 0; i < 3; ++i) {
    if (pos) pos[i] = ok ? p[i] : 0;
    if (vel) vel[i] = ok ? v[i] : 0;
  }
}

int32_t SunEclipse(QoTAsCentBody*, const double*, const double*, double, const double*,
                   QoErr& err) {
  err = 0;
  return 0;
}

int32_t SunCoordXforms(QoTAsCentBody* cb, int32_t from, double fromEpoch, int32_t to,
                       double toEpoch, double* M, double* w, int32_t* frame, QoErr& err) {
  err = 0;
  if (!M) {
    err = QO_AS_ERR_NULL_OUT;
    QoErr e;
    QoUtErrorPost(err, kSrc, __LINE__, 0, e);
    return 0;
  }
  QoErr e;
  if (!g.eclipticReady) {
    // Built once, on first use, for Julian date 2451545.0, the J2000 epoch. It turns ecliptic
    // vectors into equatorial ones.
    QoAsMeanEclipticToEquatorMtx(QoUtDateJEDToEpSec(2451545.0, e), g.ecliptic, e);
    g.eclipticReady = true;
  }
  // Zero for every pair of systems, since none of the three rotates relative to another.
  if (w) w[0] = w[1] = w[2] = 0;
  double F[9], I[9], Et[9];
  SunFixedToInertial(cb, fromEpoch, F, e);
  SunInertialToFixed(cb, toEpoch, I, e);
  // The opposite direction, equator to ecliptic.
  QoUtMatTranspose(g.ecliptic, Et, e);
  int32_t k;
  // 0 is Fixed, 1 is J2000 and 8 is J2000_Ecliptic, as listed in SunInit.
  auto ok = [](int32_t c) { return c == 0 || c == 1 || c == 8; };
  if (!ok(from) || !ok(to)) {
    // M is left unwritten, and the error code also becomes the return value and *frame.
    err = QO_AS_ERR_COORD_SYS;
    k = QO_AS_ERR_COORD_SYS;
  } else if (from == to) {
    QoUtMatIdentity(M, e);
    k = from;
  } else if (from == 0) {
    if (to == 1)
      QoUtMatCopy(F, M, e);
    else
      QoUtMatMult(Et, F, M, e);
    // The code returned is 0 whenever one side is Fixed, and otherwise the code of the source
    // system: 1 to 8 gives 1, and 8 to 1 gives 8.
    k = 0;
  } else if (from == 1) {
    if (to == 0)
      QoUtMatCopy(I, M, e);
    else
      QoUtMatCopy(Et, M, e);
    k = to == 0 ? 0 : 1;
  } else {
    // The product applies from right to left: ecliptic to equator first, then inertial to fixed.
    if (to == 0)
      QoUtMatMult(I, g.ecliptic, M, e);
    else
      QoUtMatCopy(g.ecliptic, M, e);
    k = to == 0 ? 0 : 8;
  }
  if (frame) *frame = k;
  return k;
}

// Needed whenever the bodies are deleted: MoonEphemeris would otherwise go on using the Earth it
// has kept. The fallback and the ecliptic matrix stay, as they refer to no body.
void QoAsCbForgetBuiltins() {
  g.sun = nullptr;
  g.moonEarth = nullptr;
}

// Also drops the fallback function and the ecliptic matrix, which is computed again when next
// needed.
void QoAsCbBuiltinResetForTest() { g = State{}; }
