/*
 * Models a planet from a few constants: a pole that drifts linearly, a steady spin and a position
 * from the planetary ephemeris. Initialising a body stores the elements in its BodyData, binds the
 * shared Simple functions and derives a constant base transform; loading a body file can replace
 * elements and rebuilds that transform. Rotation queries go from time to pole matrix to spin, and
 * both stages keep their last result in a file-wide cache, which must be dropped when elements
 * change or are freed. Creation registers a planet, reads its file and links it under the Sun.
 */
#include "astro/geometry/QoAsSmplPlnt.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsTriEllps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsSmplPlnt";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kTwoPi = 2 * kPi;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

// The last pole matrix and the last inertial-to-fixed matrix, each with its key.
struct Cache {
  const QoTAsCentBody* body = nullptr;
  double key = 0;
  double m[9] = {};
};
Cache gPole, gRot;

// The caches know a body only by its address, so this has to run when its elements change and
// before it is freed. Otherwise a new body at the same address could receive the old matrices.
void Forget(const QoTAsCentBody* cb) {
  if (gPole.body == cb) gPole = Cache{};
  if (gRot.body == cb) gRot = Cache{};
}

QoTAsSmplRotation* Rot(const QoTAsCentBody* cb) {
  return static_cast<QoTAsSmplRotation*>(cb ? cb->BodyData : nullptr);
}

// Columns n, y, p of the pole (alpha, delta) laid into m (row order).
void PoleFrame(double alpha, double delta, double* n, double* y, double* p) {
  // n lies where the body's equator crosses the reference xy plane, 90 degrees on from the pole's
  // right ascension. With alpha 0 and delta 90 degrees, n is (0, 1, 0), p is (0, 0, 1) and y is
  // (-1, 0, 0).
  n[0] = std::cos(alpha + kPi / 2);
  n[1] = std::sin(alpha + kPi / 2);
  n[2] = 0;
  p[0] = std::cos(delta) * std::cos(alpha);
  p[1] = std::cos(delta) * std::sin(alpha);
  p[2] = std::sin(delta);
  QoErr e;
  QoUtVecCross(p, n, y, e);
}

// Stores the axes at the elements' epoch as columns, so the matrix takes the body's Inertial axes
// to J2000. The drift rates play no part here; they enter in QoAsSmplPlntPoleMatrix.
void SetBase(QoTAsCentBody* cb) {
  const QoTAsSmplRotation* r = Rot(cb);
  if (!r) return;
  double n[3], y[3], p[3];
  PoleFrame(r->ra, r->dec, n, y, p);
  for (int i = 0; i < 3; ++i) {
    cb->BaseTransform[3 * i + 0] = n[i];
    cb->BaseTransform[3 * i + 1] = y[i];
    cb->BaseTransform[3 * i + 2] = p[i];
  }
  std::memcpy(cb->ParentTransform, cb->BaseTransform, sizeof cb->ParentTransform);
  Forget(cb);
}

void AddCoordSys(QoTAsCentBody* cb, const char* name, int32_t code, int32_t inertial,
                 double epoch) {
  QoErr e;
  auto* cs = QoMMemNew<QoTAsCoordSys>(e);
  if (!cs) return;
  cs->name = QoAsCbDup(name);
  cs->code = code;
  cs->inertial = inertial;
  cs->hasEpoch = inertial;
  cs->epoch = epoch;
  QoUtListAddEntry(cs, cb->CoordSystems, e);
}

// Zonal array {1, 0, J2, 0, J4}: J0 .. J4.
QoTAsGravModel* NewGravModel(double gm, QoErr& err) {
  auto* g = QoMMemNew<QoTAsGravModel>(err);
  if (!g) return nullptr;
  // Degree 4 goes with the five entries below. PlanetLoad tests the degree before it writes a
  // zonal, so the two must change together.
  g->zonalDegree = 4;
  g->GM = gm;
  g->zonals = static_cast<double*>(QoMMemAlloc(5, sizeof(double), err));
  if (!g->zonals) {
    QoMMemFree(g, err);
    return nullptr;
  }
  const double j[5] = {1.0, 0, 0, 0, 0};
  std::memcpy(g->zonals, j, sizeof j);
  return g;
}

const QoTAsNamedSlot kSimple[] = {
    {13, "SimpleAngularVel", QoAsCbAnyFn(SimpleAngularVel)},
    {12, "SimpleAngularAcc", QoAsCbAnyFn(SimpleAngularAcc)},
    {16, "SimpleEphemeris", QoAsCbAnyFn(SimpleEphemeris)},
    {31, "SimpleFromSunEphemeris", QoAsCbAnyFn(SimpleFromSunEphemeris)},
    {20, "SimpleFixedToInertial", QoAsCbAnyFn(SimpleFixedToInertial)},
    {24, "SimpleInertialToFixed", QoAsCbAnyFn(SimpleInertialToFixed)},
    {17, "SimpleCoordXforms", QoAsCbAnyFn(SimpleCoordXforms)},
};

struct Planet {
  const char* desc;
  int32_t index;
  double gm, j2, j4;
  int32_t shape;
  double eq, polar;
  double ra, raRate, dec, decRate, offset, rate;  // degrees, per century, per day
};

// Turns the row's degrees into radians and its daily spin into rad/s: for Mars, 350.891983 degrees
// a day becomes about 7.088e-5 rad/s. The drift rates stay per century.
void InitPlanet(QoTAsCentBody* cb, const Planet& p, QoErr& err) {
  QoAsSmplPlntInit(cb, p.index, p.desc, p.desc, p.gm, p.j2, p.j4, p.shape, p.eq, p.eq, p.polar,
                   p.ra * kDeg, p.dec * kDeg, p.raRate * kDeg, p.decRate * kDeg, p.offset * kDeg,
                   p.rate * kDeg / 86400.0, err);
}

// Serves both ephemeris functions, which differ in the centre they pass; line is the caller's, so
// a posted error points there. When the lookup fails, pos and, if given, vel are zero and err is
// set.
void State(QoTAsCentBody* cb, double time, int32_t centre, double* pos, double* vel, int line,
           QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, line);
    return;
  }
  auto zero = [&] {
    pos[0] = pos[1] = pos[2] = 0;
    if (vel) vel[0] = vel[1] = vel[2] = 0;
  };
  const QoTAsSmplRotation* r = Rot(cb);
  if (!r || r->ephIndex == -1) {
    // no body on the ephemeris file: there is no state to give
    zero();
    err = QO_AS_ERR_NULL_ARG;
    Post(err, line);
    return;
  }
  QoErr e;
  double jed = QoUtDateEpSecToJED(time, nullptr, e);
  int32_t inside = 0;
  QoAsJplGetPosVel(jed, r->ephIndex, centre, pos, vel, &inside, err);
  // A state counts only with no error and inside set. Otherwise whatever the call wrote is
  // cleared, and an error code is supplied if there is none, so that zeros are not taken for a
  // position.
  if (!err && inside) return;
  zero();
  if (!err) err = QO_AS_ERR_NULL_ARG;
  Post(err, line);
}

}  // namespace

// Can run again on a body that already holds data: the coordinate list, rotation record and
// gravity model are freed before new ones go in. Those pointers must therefore be null or owned by
// the body on entry.
void QoAsSmplPlntInit(QoTAsCentBody* cb, int32_t ephIndex, const char* description,
                      const char* shortDescription, double gm, double j2, double j4,
                      int32_t shapeCode, double eqRadius, double c, double polarRadius,
                      double poleRa, double poleDec, double raRate, double decRate, double offset,
                      double rate, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  cb->Gm = gm;
  cb->RefDistance = eqRadius;
  cb->ShapeCode = shapeCode;
  if (shapeCode == QO_AS_SHAPE_OBLATE) {
    cb->MinRadius = polarRadius;
    cb->HasShapeParams = 1;
    cb->ShapeParams[0] = eqRadius;
    cb->ShapeParams[1] = polarRadius;
    // The flattening: radii of 3397000 and 3375000 give 22000 / 3397000, about 0.00648.
    cb->ShapeParams[2] = 1 - polarRadius / eqRadius;
    QoAsOblSphBind(cb, e);
  } else if (shapeCode == QO_AS_SHAPE_TRIAXIAL) {
    cb->MinRadius = polarRadius;
    cb->HasShapeParams = 1;
    cb->ShapeParams[0] = eqRadius;
    cb->ShapeParams[1] = polarRadius;
    cb->ShapeParams[2] = c;
    QoAsTriEllpsBind(cb, e);
  } else {
    cb->MinRadius = eqRadius;
    cb->HasShapeParams = 0;
    QoAsSphereBind(cb, e);
  }
  if (e) err = e;
  for (const QoTAsNamedSlot& s : kSimple) {
    QoErr re;
    QoAsCbRegisterFunc(s.slot, s.name, s.fn, re);
    QoAsCbBindFunc(cb, s.slot, s.name, e);
    if (e) err = e;
  }
  QoAsCbSetText(cb->ParentName, "Sun");
  QoAsCbSetText(cb->Description, description);
  QoAsCbSetText(cb->ShortDescription, shortDescription);
  QoAsCbSetText(cb->Type, "Planet");
  QoAsCbSetText(cb->Prefix, "Planeto");
  QoUtListDelete(cb->CoordSystems, e);
  cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, e);
  double j2000 = QoUtDateJEDToEpSec(2451545.0, e);
  // These codes are the three that SimpleCoordXforms accepts; a system added here needs a branch
  // there.
  AddCoordSys(cb, "Fixed", 0, 0, 0);
  AddCoordSys(cb, "Inertial", 1, 1, j2000);
  AddCoordSys(cb, "J2000", 21, 1, j2000);
  QoMMemFree(cb->BodyData, e);
  auto* r = QoMMemNew<QoTAsSmplRotation>(e);
  cb->BodyData = r;
  if (r) *r = {2451545.0, offset, rate, poleRa, poleDec, raRate, decRate, ephIndex};
  // Has to follow the assignment of BodyData, because the pole is read from there. It also drops
  // matrices cached for the old record.
  SetBase(cb);
  QoAsGravModelFree(cb->GravModel, e);
  cb->GravModel = NewGravModel(gm, e);
  if (cb->GravModel) {
    cb->GravModel->zonals[2] = j2;
    cb->GravModel->zonals[4] = j4;
  }
}

// Gives the matrix from the body's Inertial axes to the equator and node of date: BaseTransform
// goes to J2000, and A goes from there to the drifted axes. At the epoch A is the transpose of
// BaseTransform, so the product is the identity.
void QoAsSmplPlntPoleMatrix(QoTAsCentBody* cb, double jed, double* out, double* primeMeridian,
                            QoErr& err) {
  err = 0;
  if (primeMeridian) *primeMeridian = 0;
  const QoTAsSmplRotation* r = Rot(cb);
  if (!r || !out) {
    err = r ? QO_AS_ERR_NULL_OUT : QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (gPole.body == cb && gPole.key == jed) {
    std::memcpy(out, gPole.m, sizeof gPole.m);
    return;
  }
  // Julian centuries from the epoch. For Mars, T = 1 moves the pole from 317.681 to 317.573
  // degrees in right ascension and from 52.886 to 52.825 in declination.
  double T = (jed - r->epoch) / 36525.0;
  double n[3], y[3], p[3], A[9];
  PoleFrame(r->ra + r->raRate * T, r->dec + r->decRate * T, n, y, p);
  for (int j = 0; j < 3; ++j) {
    A[j] = n[j];
    A[3 + j] = y[j];
    A[6 + j] = p[j];
  }
  QoErr e;
  QoUtMatMult(A, cb->BaseTransform, out, e);
  gPole.body = cb;
  gPole.key = jed;
  std::memcpy(gPole.m, out, sizeof gPole.m);
}

// Applies the pole matrix first, then the spin angle W about the pole. A body without a rotation
// record leaves m unwritten with err 0, so the caller can't learn of it from err.
void SimpleInertialToFixed(QoTAsCentBody* cb, double time, double* m, QoErr& err) {
  err = 0;
  const QoTAsSmplRotation* r = Rot(cb);
  if (!r || !m) return;
  if (gRot.body == cb && gRot.key == time) {
    std::memcpy(m, gRot.m, sizeof gRot.m);
    return;
  }
  QoErr e;
  double jed = QoUtDateEpSecToJED(time, nullptr, e);
  double P[9], pm = 0;
  QoAsSmplPlntPoleMatrix(cb, jed, P, &pm, e);
  double d = jed - r->epoch;
  // The offset is the prime meridian at the epoch: W = W0 + W' d.
  double W = r->offset + pm;
  // fmod drops whole turns and keeps the sign, so a backward spin works too. For Mars ten days
  // after the epoch, 3508.92 degrees leaves 268.92; with the offset of 176.729, W is about 445.65,
  // and the rotation needs no further reduction.
  if (r->rate != 0) W += std::fmod(d * r->rate * 86400.0, kTwoPi);
  double Rz[9];
  QoUtMatRotZ(W, Rz, e);
  QoUtMatMult(Rz, P, m, e);
  gRot.body = cb;
  gRot.key = time;
  std::memcpy(gRot.m, m, sizeof gRot.m);
}

void SimpleFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err) {
  err = 0;
  if (!Rot(cb) || !m) return;
  SimpleInertialToFixed(cb, time, m, err);
  QoErr e;
  // The inverse of a rotation is its transpose. It is taken in the caller's copy, so gRot keeps
  // the inertial-to-fixed matrix.
  QoUtMatTransposeInPlace(m, e);
}

// The spin in the fixed frame, where it lies along z; the slow drift of the pole is left out.
void SimpleAngularVel(QoTAsCentBody* cb, double, double* out, QoErr& err) {
  err = 0;
  if (!out) return;
  const QoTAsSmplRotation* r = Rot(cb);
  out[0] = out[1] = 0;
  out[2] = r ? r->rate : 0;
}

void SimpleAngularAcc(QoTAsCentBody*, double, double* out, QoErr& err) {
  err = 0;
  if (out) out[0] = out[1] = out[2] = 0;
}

void SimpleEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err) {
  State(cb, time, QO_JPL_SSB, pos, vel, __LINE__, err);
}

void SimpleFromSunEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err) {
  State(cb, time, QO_JPL_SUN, pos, vel, __LINE__, err);
}

// Builds the pairs from two pieces: the rotation between fixed and Inertial, which depends on
// time, and the constant BaseTransform between 1 and 21. The time used is that of the fixed side:
// t1 when leaving it, t2 when reaching it.
int32_t SimpleCoordXforms(QoTAsCentBody* cb, int32_t from, double t1, int32_t to, double t2,
                          double* M, double* w, int32_t* code, QoErr& err) {
  err = 0;
  if (!M) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  auto known = [](int32_t c) { return c == 0 || c == 1 || c == 21; };
  QoErr e;
  double W[3] = {0, 0, 0};
  int32_t k;
  if (!known(from) || !known(to)) {
    err = QO_AS_ERR_COORD_SYS;
    k = QO_AS_ERR_COORD_SYS;
  } else if (from == to) {
    QoUtMatIdentity(M, e);
    k = from;
  } else if (from == 0) {
    double F[9];
    SimpleFixedToInertial(cb, t1, F, e);
    if (to == 1)
      QoUtMatCopy(F, M, e);
    else
      QoUtMatMult(cb->BaseTransform, F, M, e);
    SimpleAngularVel(cb, t1, W, e);
    k = 0;
  } else if (to == 0) {
    double I[9];
    SimpleInertialToFixed(cb, t2, I, e);
    if (from == 1) {
      QoUtMatCopy(I, M, e);
    } else {
      double Bt[9];
      QoUtMatTranspose(cb->BaseTransform, Bt, e);
      // The right-hand matrix acts first: J2000 to Inertial, then Inertial to fixed.
      QoUtMatMult(I, Bt, M, e);
    }
    SimpleAngularVel(cb, t2, W, e);
    k = 0;
  } else if (from == 1) {
    QoUtMatCopy(cb->BaseTransform, M, e);
    k = 1;
  } else {
    QoUtMatTranspose(cb->BaseTransform, M, e);
    k = 21;
  }
  if (w) std::memcpy(w, W, sizeof W);
  if (code) *code = k;
  return k;
}

// Reads keywords with their numbers up to the END that names this body. Values are converted to
// the record's units, and an element whose keyword does not occur keeps its present value.
void PlanetLoad(QoTAsCentBody* cb, FILE* f, const char*, QoErr& err) {
  err = 0;
  if (!cb || !f) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoTAsSmplRotation* r = Rot(cb);
  std::string name = QoAsCbUpper(cb->Name ? cb->Name : "");
  struct Key {
    const char* word;
    double* field;
    double scale;
    int zonal;
  };
  double unused = 0;
  double* none = &unused;
  // Words are matched as prefixes and the first hit wins, so each DOT word must stand before its
  // shorter form. Otherwise SPINAXISRADOT would be taken as SPINAXISRA and overwrite the right
  // ascension with its rate.
  const Key keys[] = {
      {"ROTATIONOFFSET", r ? &r->offset : none, kDeg, 0},
      {"ROTATIONRATE", r ? &r->rate : none, kDeg / 86400.0, 0},
      {"ROTATIONEPOCH", r ? &r->epoch : none, 1.0, 0},
      {"SPINAXISDECLINATIONDOT", r ? &r->decRate : none, kDeg, 0},
      {"SPINAXISRADOT", r ? &r->raRate : none, kDeg, 0},
      {"SPINAXISDECLINATION", r ? &r->dec : none, kDeg, 0},
      {"SPINAXISRA", r ? &r->ra : none, kDeg, 0},
      {"ZONALJ2", none, 1.0, 2},
      {"ZONALJ4", none, 1.0, 4},
  };
  std::string w;
  while (QoAsCbReadWord(f, w)) {
    if (w[0] == '#') {
      QoAsCbSkipLine(f);
      continue;
    }
    std::string u = QoAsCbUpper(w);
    if (u == "END") {
      std::string b;
      if (!QoAsCbReadWord(f, b)) break;
      // Only the beginning of the word is compared, and an END for another name does not stop the
      // reading. If the body has no name, an END followed by any word does.
      if (QoAsCbUpper(b).compare(0, name.size(), name) == 0) break;
      continue;
    }
    for (const Key& k : keys) {
      if (u.compare(0, std::strlen(k.word), k.word) != 0) continue;
      double v = 0;
      // With no number after the keyword the field keeps its value, and reading goes on with the
      // next word.
      if (std::fscanf(f, "%lf", &v) != 1) break;
      if (k.zonal) {
        if (!cb->GravModel) {
          QoErr e;
          cb->GravModel = NewGravModel(cb->Gm, e);
        }
        if (cb->GravModel && cb->GravModel->zonals && cb->GravModel->zonalDegree >= k.zonal)
          cb->GravModel->zonals[k.zonal] = v;
      } else {
        *k.field = v * k.scale;
      }
      break;
    }
  }
  SetBase(cb);
  // New elements must not be answered from matrices of the old ones.
  Forget(cb);
}

void PlanetSave(QoTAsCentBody*, FILE*, QoErr& err) { err = 0; }

void PlanetFree(QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!cb) return;
  QoErr e;
  Forget(cb);
  QoMMemFree(cb->BodyData, e);
  cb->BodyData = nullptr;
  cb->HasShapeParams = 0;
  QoAsGravModelFree(cb->GravModel, e);
  cb->GravModel = nullptr;
}

// Gives dst a rotation record of its own. PlanetFree frees BodyData for the body it is given, so a
// shared pointer would be freed twice.
void PlanetCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  Forget(src);
  Forget(dst);
  const QoTAsSmplRotation* r = Rot(src);
  QoTAsSmplRotation* copy = nullptr;
  if (r) {
    copy = QoMMemNew<QoTAsSmplRotation>(e);
    if (copy) *copy = *r;
  }
  dst->BodyData = copy;
  if (src->ShapeCode == QO_AS_SHAPE_OBLATE || src->ShapeCode == QO_AS_SHAPE_TRIAXIAL) {
    dst->HasShapeParams = src->HasShapeParams;
    std::memcpy(dst->ShapeParams, src->ShapeParams, sizeof dst->ShapeParams);
  }
}

void PlanetSet(QoTAsCentBody*, QoErr& err) { err = 0; }

// Variadic, so that a row's commas pass through into one initialiser. The values must follow the
// field order of Planet, where each pole angle is followed by its rate.
#define QO_AS_PLANET_INIT(fn, ...)         \
  void fn(QoTAsCentBody* cb, QoErr& err) { \
    static const Planet p = {__VA_ARGS__}; \
    InitPlanet(cb, p, err);                \
  }

QO_AS_PLANET_INIT(MercuryInit, "The Winged Messenger", 0, 2.203208e13, 0, 0, 0, 2439700, 2439700,
                  281.01, -0.003, 61.45, -0.005, 329.71, 6.1385025)
QO_AS_PLANET_INIT(VenusInit, "The Bringer of Peace", 1, 3.248588e14, 2.7e-5, 0, 0, 6051900, 6051900,
                  272.69, 0, 67.17, 0, 160.39, 1.4813291)
QO_AS_PLANET_INIT(MarsInit, "The Bringer Of War", 3, 4.28282868534e13, 0.0019628, 0, 1, 3397000,
                  3375000, 317.681, -0.108, 52.886, -0.061, 176.729, 350.891983)
QO_AS_PLANET_INIT(JupiterInit, "The Bringer of Jollity", 4, 1.26712e17, 0.01475, -0.00058, 1,
                  71492000, 66854000, 268.05, -0.009, 64.49, 0.003, 284.95, 870.536)
QO_AS_PLANET_INIT(SaturnInit, "The Bringer of Old Age", 5, 3.7934e16, 0.01645, -0.001, 1, 60268000,
                  54364000, 40.58, -0.036, 83.54, -0.004, 38.9, 810.7939024)
QO_AS_PLANET_INIT(UranusInit, "The Magician", 6, 5.8032e15, 0.012, 0.012, 1, 25559000, 24973000,
                  257.43, 0, -15.1, 0, 203.81, -501.1600928)
QO_AS_PLANET_INIT(NeptuneInit, "The Mystic", 7, 6.8713e15, 0.004, 0.004, 1, 25269000, 24800000,
                  298.72, 0, 42.63, 0, 313.66, 483.7625981)
QO_AS_PLANET_INIT(PlutoInit, "The Bringer of Mickey", 8, 1.009076e12, 0, 0, 0, 1162000, 1162000,
                  311.63, 0, 4.18, 0, 252.66, 56.364)

#undef QO_AS_PLANET_INIT

void QoAsSmplEarthInit(QoTAsCentBody* cb, QoErr& err) {
  // The pole of date moves at -0.641 degrees per century in right ascension and -0.557 in
  // declination.
  QoAsSmplPlntInit(cb, QO_JPL_EARTH, "Earth", "Earth", 3.986004418e14, 0, 0, QO_AS_SHAPE_SPHERE,
                   6378137.0, 6378137.0, 6378137.0, 0.0, kPi / 2, -0.011187560505283653,
                   -0.009721483933608416, 3.318918105592417, 7.2921151467e-5, err);
}

// The name is matched without regard to case, and the table's spelling is used from then on for
// the registry and the sub-folder. Earth takes its own path, which does not use folder.
QoTAsCentBody* QoAsSmplPlntCreate(const char* folder, const char* name, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  if (strcasecmp(name, "Earth") == 0) return QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  const struct {
    const char* name;
    QoTAsCbInitFn init;
  } planets[] = {{"Mercury", MercuryInit}, {"Venus", VenusInit},   {"Mars", MarsInit},
                 {"Jupiter", JupiterInit}, {"Saturn", SaturnInit}, {"Uranus", UranusInit},
                 {"Neptune", NeptuneInit}, {"Pluto", PlutoInit}};
  QoTAsCbInitFn init = nullptr;
  const char* canonical = nullptr;
  for (const auto& p : planets) {
    if (strcasecmp(name, p.name) == 0) {
      init = p.init;
      canonical = p.name;
    }
  }
  if (!init) {
    err = QO_AS_ERR_NOT_REGISTERED;
    Post(err, __LINE__);
    return nullptr;
  }
  QoErr e = 0;
  QoTAsCentBody* cb =
      QoAsCbCreate(canonical, init, PlanetLoad, PlanetSave, PlanetFree, PlanetCopy, PlanetSet, err);
  if (!cb) return nullptr;
  QoAsCbRegister(cb, err);
  if (err) return nullptr;
  char* top = folder ? nullptr : QoAsCbGetFolder(nullptr, e);
  if (const char* base = folder ? folder : top) {
    const std::string sub = std::string(base) + "/" + canonical;
    QoErr re = 0;
    // A failed read ends in re and is dropped, so the planet can still be returned with its
    // built-in constants.
    QoTAsCentBody* read = QoAsCbReadFile(sub.c_str(), canonical, nullptr, re);
    if (read && read != cb) QoAsCbRegister(read, e);
  }
  QoMMemFree(top, e);
  // Looked up by name, because registering the body read from the file may have changed which body
  // the registry holds.
  QoTAsCentBody* body = QoAsCbFind(canonical, e);
  if (!body) body = cb;
  QoAsCbSetText(body->ParentName, "Sun");
  QoTAsCentBody* sun = QoAsCbFind("Sun", e);
  if (!sun) sun = QoAsSunCreate(folder, e);
  body->Parent = sun;
  if (sun) {
    // The list does not own its bodies, and the search before adding keeps a repeated call from
    // listing the same body twice.
    if (!sun->Children)
      sun->Children = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
    if (sun->Children && !QoUtListFindEntry(body, sun->Children, nullptr, e))
      QoUtListAddEntry(body, sun->Children, e);
  }
  QoAsCbRefreshRelated(body, e);
  return body;
}

void QoAsSmplPlntRegister(QoErr& err) {
  err = 0;
  const QoTAsNamedSlot rows[] = {
      {0, "MercuryInit", QoAsCbAnyFn(MercuryInit)},
      {0, "VenusInit", QoAsCbAnyFn(VenusInit)},
      {0, "MarsInit", QoAsCbAnyFn(MarsInit)},
      {0, "JupiterInit", QoAsCbAnyFn(JupiterInit)},
      {0, "SaturnInit", QoAsCbAnyFn(SaturnInit)},
      {0, "UranusInit", QoAsCbAnyFn(UranusInit)},
      {0, "NeptuneInit", QoAsCbAnyFn(NeptuneInit)},
      {0, "PlutoInit", QoAsCbAnyFn(PlutoInit)},
      {1, "PlanetFree", QoAsCbAnyFn(PlanetFree)},
      {2, "PlanetLoad", QoAsCbAnyFn(PlanetLoad)},
      {3, "PlanetSave", QoAsCbAnyFn(PlanetSave)},
      {4, "PlanetCopy", QoAsCbAnyFn(PlanetCopy)},
      {5, "PlanetSet", QoAsCbAnyFn(PlanetSet)},
      {31, "SimpleFromSunEph", QoAsCbAnyFn(SimpleFromSunEphemeris)},
  };
  QoAsCbRegisterNamedSlots(rows, std::size(rows), err);
  QoErr e;
  // The result goes to e so that an error from the first table is not lost; err reports the first
  // of the two.
  QoAsCbRegisterNamedSlots(kSimple, std::size(kSimple), e);
  if (e && !err) err = e;
}

void QoAsSmplPlntResetForTest() {
  gPole = Cache{};
  gRot = Cache{};
}
