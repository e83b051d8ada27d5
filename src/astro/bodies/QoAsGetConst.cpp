// Getters of the built-in Earth's constants.
#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoUtError.h"

namespace {

constexpr const char* kSrc = "QoAsGetConst";

// The post reports its own status into a local, so err keeps the code the getter is raising.
void Post(QoErr code, int line, QoErr& err) {
  err = code;
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

// BodyData is untyped and the cast is unchecked, so pass only the built-in Earth, whose data is
// this record.
const QoTAsEarthConst* Consts(const QoTAsCentBody* cb) {
  return static_cast<const QoTAsEarthConst*>(cb ? cb->BodyData : nullptr);
}

// The zonals array is indexed by degree, so entry 2 is J2. A model that is absent or stops below
// degree n gives 0.0 with no error raised here.
double Zonal(const QoTAsCentBody* cb, int n) {
  const QoTAsGravModel* g = cb ? cb->GravModel : nullptr;
  return g && g->zonals && g->zonalDegree >= n ? g->zonals[n] : 0.0;
}

// One shared record, overwritten by each QoAsGetEarthConst call.
QoTAsConst g_const;

}  // namespace

int32_t QoAsGetEarthConstType(QoErr& err) {
  const QoTAsEarthConst* k = Consts(QoAsCbEarth(err));
  int32_t t = k ? k->constType : 0;
  // A missing body or record gives type 0, which falls outside 1 to 5 and is reported here too.
  // The bad value is still returned, so callers must look at err.
  if (t < 1 || t > 5) Post(QO_AS_ERR_CONST_TYPE, __LINE__, err);
  return t;
}

double QoAsGetEarthRadius(QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  double v = cb ? cb->RefDistance : 0;
  if (v < 1e-8) Post(QO_AS_ERR_EQ_RADIUS, __LINE__, err);
  return v;
}

double QoAsGetEarthPolarRadius(QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  double v = cb ? cb->MinRadius : 0;
  if (v < 1e-8) Post(QO_AS_ERR_POLAR_RADIUS, __LINE__, err);
  return v;
}

double QoAsGetEarthFlattening(QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  // Without shape parameters the flattening is 0, a sphere, which passes the range check below.
  double v = cb && cb->HasShapeParams ? cb->ShapeParams[2] : 0;
  if (v < 0 || v > 0.99999999) Post(QO_AS_ERR_BAD_FLATTENING, __LINE__, err);
  return v;
}

double QoAsGetEarthGm(QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  double v = cb ? cb->Gm : 0;
  if (v < 1e-8) Post(QO_AS_ERR_GM, __LINE__, err);
  return v;
}

double QoAsGetEarthJ2(QoErr& err) { return Zonal(QoAsCbEarth(err), 2); }
double QoAsGetEarthJ4(QoErr& err) { return Zonal(QoAsCbEarth(err), 4); }

double QoAsGetEarthRotRate(QoErr& err) {
  const QoTAsEarthConst* k = Consts(QoAsCbEarth(err));
  return k ? k->rotRate : 0;
}

double QoAsGetEarthNutInterval(QoErr& err) {
  const QoTAsEarthConst* k = Consts(QoAsCbEarth(err));
  return k ? k->nutInterval : 0;
}

QoTAsConst* QoAsGetEarthConst(QoTAsConst* rec, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbEarth(err);
  const QoTAsEarthConst* k = Consts(cb);
  // Cleared first so that values from an earlier call cannot survive when the body or its
  // constants are missing.
  g_const = QoTAsConst{};
  if (cb) {
    g_const.eqRadius = cb->RefDistance;
    g_const.polarRadius = cb->MinRadius;
    g_const.flattening = cb->HasShapeParams ? cb->ShapeParams[2] : 0;
    g_const.gm = cb->Gm;
    g_const.j2 = Zonal(cb, 2);
    g_const.j4 = Zonal(cb, 4);
  }
  if (k) {
    g_const.rotRate = k->rotRate;
    g_const.constType = k->constType;
  }
  if (rec) *rec = g_const;
  // The pointer is to the shared record and its contents change with the next call; pass rec to
  // keep a copy.
  return &g_const;
}

double QoAsGetSunRadius(QoErr& err) {
  err = 0;
  // Lookup failures go to a local, so err stays 0 and a result of 0 is the only sign that no Sun
  // was found.
  QoErr e;
  QoTAsCentBody* sun = QoAsCbFind("Sun", e);
  if (sun) return sun->RefDistance;
  QoTAsCentBody* earth = QoAsCbEarth(e);
  // With no body named Sun, Earth's parent stands in for it.
  return earth && earth->Parent ? earth->Parent->RefDistance : 0;
}
