// The built-in Earth: its record, coordinate systems, body functions, EARTH block and the
// slot functions of its rotation, ephemeris and gravity field.
#include "astro/bodies/QoAsCbEarth.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/bodies/QoAsSunPrp.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsCbEarth";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

void AddCoordSys(QoTAsCentBody* cb, const char* name, int32_t code, int32_t inertial,
                 int32_t settable, int32_t hasEpoch, double epoch) {
  QoErr e;
  auto* cs = QoMMemNew<QoTAsCoordSys>(e);
  if (!cs) return;
  cs->name = QoAsCbDup(name);
  cs->code = code;
  cs->inertial = inertial;
  cs->epochSettable = settable;
  cs->hasEpoch = hasEpoch;
  cs->epoch = epoch;
  QoUtListAddEntry(cs, cb->CoordSystems, e);
}

QoTAsEarthConst* Consts(const QoTAsCentBody* cb) {
  return static_cast<QoTAsEarthConst*>(cb ? cb->BodyData : nullptr);
}

// A prefix test: the file's word may run on past the key, as ENDING does for END, but a shorter
// word such as EN fails.
bool Begins(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

// The low-precision Sun, seen from the Earth (m). The formula gives it in the axes of date;
// it stands in for the ephemeris file, so it is turned into the file's J2000 axes.
void AnalyticSunFromEarth(double time, double* pos) { QoAsSunLowPrecisionJ2000(time, pos); }

// The ephemeris file answers first. When it fails or does not cover the date, the position comes
// from the analytic Sun instead, measured from the Sun whatever centre was asked for, with zero
// velocity and err still 0.
void EphemerisOf(int target, int centre, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  double jed = QoUtDateEpSecToJED(time, nullptr, e);
  int32_t inside = 0;
  QoAsJplGetPosVel(jed, target, centre, pos, vel, &inside, e);
  if (!e && inside) return;
  double sun[3];
  AnalyticSunFromEarth(time, sun);
  for (int i = 0; i < 3; ++i) pos[i] = -sun[i];
  if (vel) vel[0] = vel[1] = vel[2] = 0;
}

// The product a b applies b first and then a, so the conversions below read from right to left.
void Mult(const double* a, const double* b, double* out) {
  QoErr e;
  QoUtMatMult(a, b, out, e);
}
void Mult3(const double* a, const double* b, const double* c, double* out) {
  double t[9];
  Mult(b, c, t);
  Mult(a, t, out);
}
// For a rotation the transpose is the inverse; Et, Pt, Qt, Fmt, Ftt and St rely on this to run a
// conversion backwards.
void Trans(const double* a, double* out) {
  QoErr e;
  QoUtMatTranspose(a, out, e);
}

// The building blocks of the Earth's conversions.
void E(double x, double* m) {
  // E takes J2000 axes to the Earth-fixed axes at time x, and Et goes back.
  QoErr e;
  QoAsEarthInertialToFixedMtx(x, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
}
void Et(double x, double* m) {
  double t[9];
  E(x, t);
  Trans(t, m);
}
void P(double x, double* m) {
  QoErr e;
  QoAsPrecessionMtx(x, m, e);
}
void Pt(double x, double* m) {
  double t[9];
  P(x, t);
  Trans(t, m);
}
void Q(double x, double* m) {
  QoErr e;
  QoAsJ2000ToTrueOfDateMtx(x, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
}
void Qt(double x, double* m) {
  double t[9];
  Q(x, t);
  Trans(t, m);
}
// The first argument is the time of the fixed axes, the second the epoch of the mean axes; Ft and
// S keep the same order. Swapping them still compiles, as both are doubles.
void Fm(double a, double b, double* m) {
  QoErr e;
  QoAsMeanOfEpochToFixedMtx(a, b, QO_AS_NUT80_TERMS, m, nullptr, nullptr, e);
}
void Fmt(double a, double b, double* m) {
  double t[9];
  Fm(a, b, t);
  Trans(t, m);
}
void Ft(double a, double b, double* m) {
  QoErr e;
  QoAsTrueOfEpochToFixedMtx(a, b, QO_AS_NUT80_TERMS, m, nullptr, nullptr, e);
}
void Ftt(double a, double b, double* m) {
  double t[9];
  Ft(a, b, t);
  Trans(t, m);
}
void B(double* m) {
  QoErr e;
  QoAsJ2000ToB1950Mtx(m, e);
}
void Bt(double* m) {
  QoErr e;
  QoAsB1950ToJ2000Mtx(m, e);
}
void S(double a, double b, double* m) {
  QoErr e;
  QoAsMeTeToEarthFixedMtx(a, b, m, e);
}
void St(double a, double b, double* m) {
  double t[9];
  S(a, b, t);
  Trans(t, m);
}
void Rz(double a, double* m) {
  QoErr e;
  QoUtMatRotZ(a, m, e);
}
void Ident(double* m) {
  QoErr e;
  QoUtMatIdentity(m, e);
}

// 0 fixed, 1 J2000, 2 mean, 3 true, 4 B1950, 5 MeTe, 6 alignment; -1 unknown.
int Group(int32_t code) {
  // Date, epoch and plain variants share a group because the epoch itself arrives as ef or et.
  // Code 8 falls to the default, so the Earth refuses the J2000 ecliptic.
  switch (code) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
    case 3:
    case 10:
      return 2;
    case 4:
    case 5:
    case 11:
      return 3;
    case 6:
      return 4;
    case 7:
      return 5;
    case 12:
      return 6;
    default:
      return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------- creation

QoTAsCentBody* QoAsCbEarth(QoErr& err) {
  err = 0;
  QoErr e;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  if (earth) return earth;
  // With no folder given, the Earth folder under the default one is read. A file that cannot be
  // read does not reach err here, since the built-in body is still returned.
  earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  if (!earth) err = e ? e : QO_AS_ERR_NOT_REGISTERED;
  return earth;
}

// Builds the Earth in steps that depend on their order: create, register, set the constants, read
// the file over them, then link parent and children.
QoTAsCentBody* QoAsCbCreateEarth(const char* folder, int32_t constType, QoErr& err) {
  err = 0;
  QoErr e;
  QoTAsCentBody* cb =
      QoAsCbCreate("Earth", EarthInit, EarthLoad, EarthSave, EarthFree, EarthCopy, EarthSet, e);
  if (!cb) {
    err = e;
    return nullptr;
  }
  // Registration must come before the file is read: QoAsCbReadStream looks the Name up and,
  // finding this body, fills it in place. Unregistered, it would build a second body and leave
  // this one without the file's values.
  QoAsCbRegister(cb, e);
  if (e) {
    QoAsCbFree(cb, e);
    err = QO_AS_ERR_NOT_REGISTERED;
    return nullptr;
  }
  // Set before the read, so that a ConstantType line in the file has the last word.
  QoAsSetEarthConstType(constType, e);
  char* top = folder ? QoAsCbDup(folder) : QoAsCbGetFolder(nullptr, e);
  if (top) {
    std::string sub = top;
    if (!folder) sub += "/Earth";
    QoErr re = 0;
    QoTAsCentBody* read = QoAsCbReadFile(sub.c_str(), "Earth", nullptr, re);
    QoAsCbRegister(read, e);
    // A failed read is reported, but the body stands with the values it has by then and is still
    // returned.
    err = re;
    QoMMemFree(top, e);
  }
  if (!cb->ParentName) cb->ParentName = QoAsCbDup("Sun");
  QoTAsCentBody* parent = QoAsCbFind(cb->ParentName, e);
  // A parent that is not registered is replaced by the Sun, whatever name the file gave.
  if (!parent) parent = QoAsSunCreate(nullptr, e);
  cb->Parent = parent;
  QoTAsCentBody* moon = QoAsCbFind("Moon", e);
  if (!moon) moon = QoAsMoonCreate(nullptr, e);
  if (moon) {
    // The old list goes without its bodies, and the new one frees nothing: the Earth refers to the
    // Moon and does not own it.
    QoUtListDeleteShallow(cb->Children, e);
    cb->Children = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
    QoUtListAddEntry(moon, cb->Children, e);
  }
  if (parent) QoAsCbRefreshRelated(cb, e);
  return cb;
}

// Reads the file again into the registered Earth, which keeps its address as long as the file
// names it.
QoTAsCentBody* QoAsCbReloadEarth(const char* earthFolder, QoErr& err) {
  err = 0;
  QoErr e;
  std::string sub;
  if (earthFolder) {
    sub = earthFolder;
  } else {
    char* top = QoAsCbGetFolder(nullptr, e);
    if (!top) {
      err = e;
      return QoAsCbFind("Earth", e);
    }
    sub = std::string(top) + "/Earth";
    QoMMemFree(top, e);
  }
  QoTAsCentBody* read = QoAsCbReadFile(sub.c_str(), "Earth", nullptr, err);
  if (read) QoAsCbRegister(read, e);
  return read;
}

// Gives the body a complete built-in state, so that no file is needed; a file read later only
// overrides parts of it.
void EarthInit(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  cb->Gm = 3.986004418e14;
  cb->RefDistance = 6378137.0;
  cb->MinRadius = 6356752.31424;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = 6378137.0;
  cb->ShapeParams[1] = 6356752.31424;
  // The flattening agrees with the two radii: (6378137 - 6356752.31424) / 6378137 = 0.0033528107.
  // A change to one needs a change to the others.
  cb->ShapeParams[2] = 0.00335281066475;
  cb->ShapeCode = QO_AS_SHAPE_OBLATE;
  QoAsOblSphBind(cb, e);
  if (e) err = e;
  struct {
    int32_t slot;
    const char* name;
    QoTAsCbAnyFn fn;
  } const funcs[] = {
      {13, "EarthAngularVel", QoAsCbAnyFn(EarthAngularVel)},
      {12, "EarthAngularAcc", QoAsCbAnyFn(EarthAngularAcc)},
      {21, "EarthGravCoef", QoAsCbAnyFn(EarthGravCoef)},
      {16, "EarthEphemeris", QoAsCbAnyFn(EarthEphemeris)},
      {31, "EarthFromSunEphemeris", QoAsCbAnyFn(EarthFromSunEphemeris)},
      {20, "EarthFixedToInertial", QoAsCbAnyFn(EarthFixedToInertial)},
      {24, "EarthInertialToFixed", QoAsCbAnyFn(EarthInertialToFixed)},
      {17, "EarthCoordXforms", QoAsCbAnyFn(EarthCoordXforms)},
  };
  // Each function is registered under its name before it is bound, since binding goes by name. The
  // bind reuses e, so only its own failure reaches err.
  for (const auto& f : funcs) {
    QoAsCbRegisterFunc(f.slot, f.name, f.fn, e);
    QoAsCbBindFunc(cb, f.slot, f.name, e);
    if (e) err = e;
  }
  QoAsCbSetText(cb->Prefix, "Geo");
  QoAsCbSetText(cb->ParentName, "Sun");
  QoAsCbSetText(cb->Description, "The Home Planet");
  QoAsCbSetText(cb->ShortDescription, "The Home Planet");
  QoAsCbSetText(cb->Type, "Planet");
  QoUtMatIdentity(cb->ParentTransform, e);
  QoUtMatIdentity(cb->BaseTransform, e);
  QoUtListDelete(cb->CoordSystems, e);
  cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, e);
  double j2000 = QoUtDateJEDToEpSec(2451545.0, e);
  double b1950 = QoUtDateJDToEpSec(2433282.4234591, e);
  // The numbers are code, inertial, epoch settable, has epoch, and epoch. Codes 10 and 11, which
  // EarthCoordXforms also takes, are not offered in this list.
  AddCoordSys(cb, "Fixed", 0, 0, 0, 0, 0);
  AddCoordSys(cb, "J2000", 1, 1, 0, 1, j2000);
  AddCoordSys(cb, "MeanOfDate", 2, 1, 0, 0, 0);
  AddCoordSys(cb, "MeanOfEpoch", 3, 1, 1, 0, 0);
  AddCoordSys(cb, "TrueOfDate", 4, 1, 0, 0, 0);
  AddCoordSys(cb, "TrueOfEpoch", 5, 1, 1, 0, 0);
  AddCoordSys(cb, "B1950", 6, 1, 0, 1, b1950);
  AddCoordSys(cb, "MeanEquinoxTrueEquator", 7, 1, 1, 0, 0);
  AddCoordSys(cb, "AlignmentAtEpoch", 12, 1, 1, 0, 0);
  auto* k = QoMMemNew<QoTAsEarthConst>(e);
  // If the allocation fails, BodyData is null and EarthAngularVel falls back to QoAsEarth.rotRate.
  if (k) *k = {7.2921151467e-5, 3600.0, QO_AS_CONST_WGS84};
  cb->BodyData = k;
  QoAsGravModelFree(cb->GravModel, e);
  auto* g = QoMMemNew<QoTAsGravModel>(e);
  if (g) {
    g->name = QoAsCbDup(cb->Name);
    g->zonalDegree = 4;
    g->GM = cb->Gm;
    g->RefDistance = cb->RefDistance;
    g->zonals = static_cast<double*>(QoMMemAlloc(5, sizeof(double), e));
    if (g->zonals) {
      // Index n holds Jn, the negative of the coefficient Cn0, so J2 is positive here while
      // EarthGravCoef falls back to a negative value.
      const double j[5] = {1.0, 0.0, 1.08263e-3, 0.0, -1.61e-6};
      std::memcpy(g->zonals, j, sizeof j);
    }
  }
  cb->GravModel = g;
  cb->ReadOnly = 1;
}

// Reads keyword and value pairs up to END Earth, called by the file reader at BEGIN Earth.
// Keywords match by prefix, and unknown words are skipped one at a time.
void EarthLoad(QoTAsCentBody* cb, FILE* f, const char*, QoErr& err) {
  err = 0;
  if (!cb || !f) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  QoTAsEarthConst* k = Consts(cb);
  double* sp = cb->HasShapeParams ? cb->ShapeParams : nullptr;
  // The AstroDefinition block may have changed the radii, while its Shape line leaves existing
  // shape parameters alone. Copying the radii here brings the two together before this block's own
  // values come.
  if (sp && cb->RefDistance > 0 && cb->MinRadius > 0) {
    sp[0] = cb->RefDistance;
    sp[1] = cb->MinRadius;
    sp[2] = (cb->RefDistance - cb->MinRadius) / cb->RefDistance;
  }
  std::string w;
  // A word that cannot start a number, such as abc, stays in the stream and is read as the next
  // keyword.
  auto number = [&](double* v) { return std::fscanf(f, "%lf", v) == 1; };
  while (QoAsCbReadWord(f, w)) {
    if (w[0] == '#') {
      QoAsCbSkipLine(f);
      continue;
    }
    std::string u = QoAsCbUpper(w);
    double v = 0;
    if (Begins(u, "END")) {
      std::string next;
      if (!QoAsCbReadWord(f, next)) break;
      if (Begins(QoAsCbUpper(next), "EARTH")) return;
    } else if (Begins(u, "EQUATORIALRADIUS")) {
      if (!number(&v)) continue;
      cb->RefDistance = v;
      if (sp) sp[0] = v;
    } else if (Begins(u, "POLARRADIUS")) {
      if (!number(&v)) continue;
      cb->MinRadius = v;
      if (sp) sp[1] = v;
    } else if (Begins(u, "FLATTENINGFACTOR")) {
      if (!number(&v) || !sp) continue;
      sp[2] = v;
      // Uses the equatorial radius read so far, so EquatorialRadius must stand before
      // FlatteningFactor: 6378137 with 0.00335281066475 gives a polar radius of 6356752.31.
      sp[1] = (1 - v) * sp[0];
      cb->MinRadius = sp[1];
    } else if (Begins(u, "GRAVCOEFF")) {
      if (!number(&v)) continue;
      cb->Gm = v;
      if (cb->GravModel) cb->GravModel->GM = v;
    } else if (Begins(u, "J2HARMONIC") || Begins(u, "J4HARMONIC")) {
      int n = u[1] - '0';
      if (!number(&v)) continue;
      QoTAsGravModel* g = cb->GravModel;
      // A GravityModel file may have put a smaller model here, so the index is checked. The value
      // is stored as J, without the sign change a coefficient row gets.
      if (g && g->zonals && g->zonalDegree >= n) g->zonals[n] = v;
    } else if (Begins(u, "SPEEDOFLIGHT")) {
      if (number(&v)) QoAsSetSpeedOfLight(v, e);
    } else if (Begins(u, "ROTATIONRATE")) {
      if (number(&v) && k) k->rotRate = v;
    } else if (Begins(u, "NUTATIONUPDATEINTERVAL")) {
      if (number(&v)) QoAsSetEarthNutInterval(v, err);
    } else if (Begins(u, "APPLYPOLEWANDER")) {
      std::string a;
      if (!QoAsCbReadWord(f, a)) break;
      a = QoAsCbUpper(a);
      if (Begins(a, "YES") || Begins(a, "TRUE") || Begins(a, "ON"))
        QoAsSetEarthPoleWander(1, e);
      else if (Begins(a, "NO") || Begins(a, "FALSE") || Begins(a, "OFF"))
        QoAsSetEarthPoleWander(0, e);
    } else if (Begins(u, "CONSTANTTYPE")) {
      std::string a;
      if (!QoAsCbReadWord(f, a)) break;
      a = QoAsCbUpper(a);
      int32_t type = a == "WGS84" ? 3 : a == "WGS72" ? 2 : a == "IAU64" ? 4 : a == "IAU76" ? 5 : 0;
      QoTAsConst c;
      if (!QoAsStandardEarthConst(type, &c)) continue;
      cb->Gm = c.gm;
      cb->RefDistance = c.eqRadius;
      cb->MinRadius = (1 - c.flattening) * c.eqRadius;
      if (cb->GravModel) {
        cb->GravModel->GM = c.gm;
        if (cb->GravModel->zonals && cb->GravModel->zonalDegree >= 4) {
          cb->GravModel->zonals[2] = c.j2;
          cb->GravModel->zonals[4] = c.j4;
        }
      }
      if (sp) {
        sp[0] = cb->RefDistance;
        sp[1] = cb->MinRadius;
        sp[2] = c.flattening;
      }
      if (k) k->rotRate = c.rotRate;
      QoAsSetEarthConstType(type, err);
    }
  }
}

void EarthSave(QoTAsCentBody*, FILE*, QoErr& err) { err = 0; }

void EarthFree(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!cb) return;
  QoErr e;
  QoMMemFree(cb->BodyData, e);
  cb->BodyData = nullptr;
  cb->HasShapeParams = 0;
  QoAsGravModelFree(cb->GravModel, e);
  cb->GravModel = nullptr;
}

// The copy gets its own constants block, because EarthFree frees BodyData for each body. A block
// already held by dst is not freed.
void EarthCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  const QoTAsEarthConst* k = Consts(src);
  QoTAsEarthConst* copy = nullptr;
  if (k) {
    copy = QoMMemNew<QoTAsEarthConst>(e);
    if (copy) *copy = *k;
  }
  dst->BodyData = copy;
  if (src->ShapeCode == QO_AS_SHAPE_OBLATE || src->ShapeCode == QO_AS_SHAPE_TRIAXIAL) {
    dst->HasShapeParams = src->HasShapeParams;
    std::memcpy(dst->ShapeParams, src->ShapeParams, sizeof dst->ShapeParams);
  }
}

void EarthSet(QoTAsCentBody*, QoErr& err) { err = 0; }

// ---------------------------------------------------------------- slot functions

void EarthAngularVel(QoTAsCentBody* cb, double, double* out, QoErr& err) {
  err = 0;
  const QoTAsEarthConst* k = Consts(cb);
  out[0] = out[1] = 0;
  out[2] = k ? k->rotRate : QoAsEarth.rotRate;
}

void EarthAngularAcc(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  out[0] = out[1] = out[2] = 0;
}

double EarthGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                     QoErr& err) {
  double v = GravCoef(cb, kind, n, m, normalized, err);
  // Only a missing coefficient has a fallback; any other result, good or failed, goes back as it
  // is.
  if (err != QO_AS_ERR_NO_GRAV_COEF) return v;
  if (m == 0 && (n == 2 || n == 4)) {
    err = 0;
    v = n == 2 ? -1.08263e-3 : 1.61e-6;
    // Normalizing divides a zonal term by sqrt(2n + 1): for n = 2, -1.08263e-3 / sqrt(5) =
    // -4.8417e-4.
    return normalized == 1 ? v / std::sqrt(2.0 * n + 1) : v;
  }
  return 0.0;
}

void EarthEphemeris(QoTAsCentBody*, double time, double* pos, double* vel, QoErr& err) {
  EphemerisOf(QO_JPL_EARTH, QO_JPL_SSB, time, pos, vel, err);
}

void EarthFromSunEphemeris(QoTAsCentBody*, double time, double* pos, double* vel, QoErr& err) {
  EphemerisOf(QO_JPL_EARTH, QO_JPL_SUN, time, pos, vel, err);
}

void EarthFixedToInertial(QoTAsCentBody*, double time, double* m, QoErr& err) {
  QoAsEarthFixedToInertialMtx(time, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, err);
}

void EarthInertialToFixed(QoTAsCentBody*, double time, double* m, QoErr& err) {
  QoAsEarthInertialToFixedMtx(time, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, err);
}

// M turns vectors in the from axes at ef into the to axes at et. Where no direct matrix exists,
// the route goes through J2000 or through the fixed axes.
int32_t EarthCoordXforms(QoTAsCentBody*, int32_t from, double ef, int32_t to, double et, double* M,
                         double* w, int32_t* frame, QoErr& err) {
  err = 0;
  if (!M) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  int gf = Group(from), gt = Group(to);
  if (gf < 0 || gt < 0) {
    err = QO_AS_ERR_COORD_SYS;
    Post(err, __LINE__);
    if (w) w[0] = w[1] = w[2] = 0;
    return 0;
  }
  const double w0 = QoAsEarth.rotRate;
  double a[9], b[9], c[9];
  // Seven groups make 49 cases, row by source and column by target: J2000 (1) to true (3) is 1 * 7
  // + 3 = 10, answered by Q(et).
  switch (gf * 7 + gt) {
    // from Fixed
    case 0:
      Ident(M);
      break;
    case 1:
      Et(ef, M);
      break;
    case 2:
      Fmt(ef, et, M);
      break;
    case 3:
      Ftt(ef, et, M);
      break;
    case 4:
      B(a);
      Et(ef, b);
      Mult(a, b, M);
      break;
    case 5:
      St(ef, et, M);
      break;
    // fixed at ef into the axes aligned with the fixed frame at et
    case 6:
      // Only the spin between the two times counts here: 60 s at 7.2921151467e-5 rad/s turn the
      // axes by 0.0043753 rad.
      Rz(w0 * (et - ef), M);
      break;
    // from J2000
    case 7:
      E(et, M);
      break;
    case 8:
      Ident(M);
      break;
    case 9:
      P(et, M);
      break;
    case 10:
      Q(et, M);
      break;
    case 11:
      B(M);
      break;
    case 12:
      St(et, et, a);
      E(et, b);
      Mult(a, b, M);
      break;
    case 13:
      // The aligned axes are the fixed axes frozen at et, so the matrix is the same as for Fixed.
      E(et, M);
      break;
    // from the mean group
    case 14:
      Fm(et, ef, M);
      break;
    case 15:
      Pt(ef, M);
      break;
    case 16:
      // Equal epochs give an exact identity, free of the rounding a product of two matrices would
      // leave.
      if (et == ef)
        Ident(M);
      else {
        P(et, a);
        Pt(ef, b);
        Mult(a, b, M);
      }
      break;
    case 17:
      // Back to J2000 from the epoch ef, then forward to et; the other cases that pair two epochs
      // through Pt or Qt go the same way.
      Q(et, a);
      Pt(ef, b);
      Mult(a, b, M);
      break;
    case 18:
      B(a);
      Pt(ef, b);
      Mult(a, b, M);
      break;
    case 19:
      St(et, et, a);
      Fm(et, ef, b);
      Mult(a, b, M);
      break;
    case 20:
      Fm(et, ef, M);
      break;
    // from the true group
    case 21:
      Ft(et, ef, M);
      break;
    case 22:
      Qt(ef, M);
      break;
    case 23:
      P(et, a);
      Qt(ef, b);
      Mult(a, b, M);
      break;
    case 24:
      if (et == ef)
        Ident(M);
      else {
        Q(et, a);
        Qt(ef, b);
        Mult(a, b, M);
      }
      break;
    case 25:
      B(a);
      Qt(ef, b);
      Mult(a, b, M);
      break;
    case 26:
      St(et, et, a);
      Ft(et, ef, b);
      Mult(a, b, M);
      break;
    case 27:
      Ft(et, ef, M);
      break;
    // from B1950
    case 28:
      E(et, a);
      Bt(b);
      Mult(a, b, M);
      break;
    case 29:
      Bt(M);
      break;
    case 30:
      P(et, a);
      Bt(b);
      Mult(a, b, M);
      break;
    case 31:
      Q(et, a);
      Bt(b);
      Mult(a, b, M);
      break;
    case 32:
      Ident(M);
      break;
    case 33:
      St(et, et, a);
      E(et, b);
      Bt(c);
      Mult3(a, b, c, M);
      break;
    case 34:
      E(et, a);
      Bt(b);
      Mult(a, b, M);
      break;
    // from the mean equinox and true equator
    case 35:
      S(et, ef, M);
      break;
    case 36:
      Et(ef, a);
      S(ef, ef, b);
      Mult(a, b, M);
      break;
    case 37:
      Fmt(ef, et, a);
      S(ef, ef, b);
      Mult(a, b, M);
      break;
    case 38:
      Ftt(ef, et, a);
      S(ef, ef, b);
      Mult(a, b, M);
      break;
    case 39:
      B(a);
      Et(ef, b);
      S(ef, ef, c);
      Mult3(a, b, c, M);
      break;
    case 40:
      if (et == ef)
        Ident(M);
      else {
        St(ef, et, a);
        S(ef, ef, b);
        Mult(a, b, M);
      }
      break;
    case 41:
      Rz(w0 * (et - ef), a);
      S(ef, ef, b);
      Mult(a, b, M);
      break;
    // from the alignment at epoch
    case 42:
      // The axes aligned at ef equal the fixed axes at ef, which is why cases 43 to 46 repeat
      // cases 1 to 4.
      Rz(w0 * (et - ef), M);
      break;
    case 43:
      Et(ef, M);
      break;
    case 44:
      Fmt(ef, et, M);
      break;
    case 45:
      Ftt(ef, et, M);
      break;
    case 46:
      B(a);
      Et(ef, b);
      Mult(a, b, M);
      break;
    case 47:
      St(et, et, a);
      Rz(w0 * (et - ef), b);
      Mult(a, b, M);
      break;
    case 48:
      if (et == ef)
        Ident(M);
      else {
        // Goes through J2000, so precession and nutation between the two epochs are included as
        // well as the spin.
        E(et, a);
        Et(ef, b);
        Mult(a, b, M);
      }
      break;
  }
  int32_t k = from;
  // True when exactly one side is Fixed. Alignment at epoch counts as inertial, since its axes are
  // frozen.
  bool oneFixed = (from == 0) != (to == 0);
  if (w) {
    w[0] = w[1] = 0;
    w[2] = oneFixed ? w0 : 0;
  }
  // w is given in the fixed axes, which code 0 tells the caller; otherwise the from code is
  // returned.
  if (oneFixed) k = 0;
  if (frame) *frame = k;
  return k;
}
