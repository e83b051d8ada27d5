// Sun, Moon and shadow providers of the vehicles: the Sun's azimuth, elevation and range
// from the vehicle, the Sun and Moon vectors, the shadow point, the solar intensity, the beta
// angle and the apparent solar time.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsRelAER.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "astro/orbits/QoAsConvElm.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;

// Half a turn in radians, the limit for body-fixed azimuths.
constexpr double kPi = 3.141592653589793238462643383279;
// Values for the third field of the element tables. Latitude and longitude have their own, apart
// from the general angle.
enum : int32_t { kDist = 0, kTime = 2, kAngle = 3, kPlain = 6, kLat = 19, kLon = 20 };

QoWord NoGroupDescribe(const ElemDef* defs, size_t n, QoErr& err) {
  return reinterpret_cast<QoWord>(qorp::Describe(defs, n, nullptr, 0, err));
}

// Gives the Sun's position in the central body's Fixed system, where vehicle states are also held,
// so that ShadowAt can subtract the two directly.
bool SunFixed(const Frame& f, double t, double s[3]) {
  double si[3];
  QoErr e = 0;
  QoAsCbSunPos(f.cb, t, si, nullptr, e);
  if (e) return false;
  QoAsCbInertialToFixed1Pt(f.cb, si, nullptr, t, s, nullptr, e);
  return e == 0;
}

// ---- Lighting AER
constexpr ElemDef kSolarAer[] = {{"Time", 1, kTime, 0},
                                 {"Azimuth", 0, kAngle, 0},
                                 {"Elevation", 0, kAngle, 7},
                                 {"Range", 0, kDist, 7}};
// These names are offered in the description and compared again in SolarAER, so a change here must
// be made there too.
constexpr const char* kAerGroups[] = {"ECIVVLH", "ECFVVLH", "BodyFixed"};

// SolarAER returns before sampling on kUnknown, so SolarAerAt never sees it and can treat its last
// branch as the body case.
enum AerGroup { kEci, kEcf, kBody, kUnknown };

// Computes one sample. The vehicle position, the Sun position and the axes matrix must all refer
// to the same system: Fixed for ECFVVLH, inertial for the other two groups.
bool SolarAerAt(const Frame& f, double t, double* v, void* user) {
  const auto group = *static_cast<const AerGroup*>(user);
  double rf[3], vf[3], si[3];
  if (!qovr::State(f.veh, t, rf, vf)) return false;
  QoErr e = 0;
  QoAsCbSunPos(f.cb, t, si, nullptr, e);
  if (e) return false;
  double m[9], out[3];
  if (group == kEcf) {
    double sf[3];
    QoAsCbInertialToFixed1Pt(f.cb, si, nullptr, t, sf, nullptr, e);
    // Each step runs only if the one before succeeded; a failure falls through to the check at the
    // end, and out is not read.
    if (!e) QoAsInertialToLvlhMtx(rf, vf, m, e);
    if (!e) QoAsAzElRange(rf, m, sf, out, e);
  } else {
    double ri[3], vi[3];
    // The inertial velocity includes the rotation of the central body, so the axes built from it
    // differ from those of ECFVVLH.
    QoAsCbFixedToInertial1Pt(f.cb, rf, vf, t, ri, vi, e);
    if (e) return false;
    if (group == kEci) {
      QoAsInertialToLvlhMtx(ri, vi, m, e);
    } else {
      QoTAsQuat q{};
      // The attitude is requested with the Fixed state, although the resulting matrix is applied
      // to the inertial vectors below.
      QoVeAttitudeAt(f.veh, t, rf, vf, &q, e);
      if (!e) QoAsQuatToMtx(&q, m, e);
    }
    if (!e) QoAsAzElRange(ri, m, si, out, e);
    // Only body azimuths are brought into the range from -pi to pi: 3.5 becomes -2.78319. The
    // 1e-10 margin keeps rounding from turning a value just past pi into one near -pi; inside the
    // margin it is set to the limit instead.
    if (!e && group == kBody) {
      while (out[0] < -kPi - 1e-10) out[0] += 2 * kPi;
      if (out[0] < -kPi) out[0] = -kPi;
      while (out[0] > kPi + 1e-10) out[0] -= 2 * kPi;
      if (out[0] > kPi) out[0] = kPi;
      out[1] = -out[1];  // positive toward the body's +z axis
    }
  }
  if (e) return false;
  // Follows the order of kSolarAer, leaving v[0] for the time.
  v[1] = out[0], v[2] = out[1], v[3] = out[2];
  return true;
}

// Maps the requested group name to a frame once, before sampling, and passes it to SolarAerAt as
// user data.
QoWord SolarAER(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) {
    return reinterpret_cast<QoWord>(
        qorp::Describe(kSolarAer, std::size(kSolarAer), kAerGroups, std::size(kAerGroups), err));
  }
  Frame f;
  if (!qovr::OpenPath("SolarAER", path, data, arg, f)) return 0;
  // A request without a group is treated as ECIVVLH.
  AerGroup g = !rq->group || qorp::Is(rq->group, "ECIVVLH") ? kEci
               : qorp::Is(rq->group, "ECFVVLH")             ? kEcf
               : qorp::Is(rq->group, "BodyFixed")           ? kBody
                                                            : kUnknown;
  // a group it does not know has no values to report
  if (g == kUnknown) return 0;
  return qovr::SampledOverSpan(f, kSolarAer, std::size(kSolarAer), SolarAerAt, &g, nullptr, err);
}

// ---- Sun and Moon vectors
constexpr ElemDef kVec[] = {
    {"Time", 1, kTime, 0}, {"x", 0, kDist, 0}, {"y", 0, kDist, 0}, {"z", 0, kDist, 0}};

// Tells VecAt which body to point at.
struct VecUser {
  QoTAsCentBody* moon;  // null: the Sun
};

// Subtracts the vehicle from the target in the Fixed system, then converts the difference to the
// requested coordinates. The result therefore starts at the vehicle, not at the center of the
// central body.
bool VecAt(const Frame& f, double t, double* v, void* user) {
  const auto* u = static_cast<const VecUser*>(user);
  double rf[3], vf[3], bi[3], bf[3];
  if (!qovr::State(f.veh, t, rf, vf)) return false;
  QoErr e = 0;
  if (u->moon)
    QoAsCbToCbPos(f.cb, u->moon, t, bi, nullptr, e);
  else
    QoAsCbSunPos(f.cb, t, bi, nullptr, e);
  if (e) return false;
  QoAsCbInertialToFixed1Pt(f.cb, bi, nullptr, t, bf, nullptr, e);
  if (e) return false;
  const double d[3] = {bf[0] - rf[0], bf[1] - rf[1], bf[2] - rf[2]};
  // Convert takes a velocity as well; only the position part of its output is used here, so zeros
  // are passed.
  const double zero[3] = {0, 0, 0};
  double out[7];
  if (!qovr::Convert(f, t, d, zero, out)) return false;
  v[1] = out[0], v[2] = out[1], v[3] = out[2];
  return true;
}

// Shared body of SunVec and MoonVec. The description needs the vehicle as well, so data is read
// before the wantData check, and service is the name passed on to Open.
QoWord BodyVec(const char* service, bool moon, const char* path, QoWord data, QoWord arg,
               QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData) return qovr::Describe(veh, QO_AS_ELM_CARTESIAN, kVec, std::size(kVec), err);
  Frame f;
  if (!qovr::Open(service, path, data, arg, QO_AS_ELM_CARTESIAN, f)) return 0;
  VecUser u{nullptr};
  if (moon) {
    QoErr e = 0;
    u.moon = QoAsCbFind("Moon", e);
    // Must stop here: a null moon would make VecAt report the Sun under the Moon's name.
    if (!u.moon) return 0;
  }
  return qovr::SampledOverSpan(f, kVec, std::size(kVec), VecAt, &u, nullptr, err);
}

QoWord SunVec(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BodyVec("SunVec", false, path, data, arg, err);
}
QoWord MoonVec(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BodyVec("MoonVec", true, path, data, arg, err);
}

// ---- shadow point
constexpr ElemDef kShadow[] = {
    {"Time", 1, kTime, 0}, {"Lat", 0, kLat, 0}, {"Lon", 0, kLon, 0}, {"Alt", 0, kDist, 0}};

// Follows the line from the Sun through the vehicle and takes the nearer point where it meets the
// central body as the shadow.
bool ShadowAt(const Frame& f, double t, double* v, void*) {
  double rf[3], vf[3], sf[3];
  if (!qovr::State(f.veh, t, rf, vf) || !SunFixed(f, t, sf)) return false;
  // Points from the Sun to the vehicle, so the line from rf carries on away from the Sun.
  const double d[3] = {rf[0] - sf[0], rf[1] - sf[1], rf[2] - sf[2]};
  double nearPt[3], farPt[3], tn = 0, tf = 0;
  QoErr e = 0;
  // An error counts as a miss, so the row is still filled with the marked subpoint rather than
  // dropped.
  const bool hits = QoAsCbIntersect(f.cb, rf, d, nearPt, farPt, &tn, &tf, e) == 1 && !e;
  double out[7];
  if (hits) {
    const double zero[3] = {0, 0, 0};
    if (!qovr::Convert(f, t, nearPt, zero, out)) return false;
  } else {
    if (!qovr::Convert(f, t, rf, vf, out)) return false;
    // Overwrites the altitude after the conversion, so latitude and longitude stay those of the
    // vehicle while -100.0 shows that no shadow was found.
    out[2] = -100.0;  // no shadow point: the subpoint, marked
  }
  v[1] = out[0], v[2] = out[1], v[3] = out[2];
  return true;
}

QoWord ShadowVec(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData)
    return qovr::Describe(veh, QO_AS_ELM_GEODETIC, kShadow, std::size(kShadow), err);
  Frame f;
  if (!qovr::Open("ShadowVec", path, data, arg, QO_AS_ELM_GEODETIC, f)) return 0;
  // Must come after Open, which fills f, and before sampling, because ShadowAt passes f on to
  // Convert.
  f.ofDate = 1;
  return qovr::SampledOverSpan(f, kShadow, std::size(kShadow), ShadowAt, nullptr, nullptr, err);
}

// ---- solar intensity
constexpr ElemDef kIntensity[] = {{"Time", 1, kTime, 0}, {"Intensity", 0, kPlain, 0}};

// Settles full sunlight and umbra from the stored intervals, and computes a value only for the
// remaining times. Sunlight is tested first, so a time in both lists gives 100. A list that is
// missing is passed over.
bool IntensityAt(const Frame& f, double t, double* v, void* user) {
  const auto* ec = static_cast<const QoTVeEclipse*>(user);
  QoErr e = 0;
  if (ec->lists[QO_VE_ECL_SUNLIGHT] &&
      QoUtIntervalListContains(t, ec->lists[QO_VE_ECL_SUNLIGHT], e)) {
    v[1] = 100.0;
    return true;
  }
  if (ec->lists[QO_VE_ECL_UMBRA] && QoUtIntervalListContains(t, ec->lists[QO_VE_ECL_UMBRA], e)) {
    v[1] = 0.0;
    return true;
  }
  return qovr::PenumbraIntensity(f, ec, t, &v[1]);
}

QoWord SolarIntensity(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return NoGroupDescribe(kIntensity, std::size(kIntensity), err);
  Frame f;
  if (!qovr::OpenPath("SolarIntensity", path, data, arg, f)) return 0;
  // Long-term paths are refused before the eclipse record is requested, which could start a
  // computation.
  if (f.veh->path.kind == QO_VE_PATH_LONGTERM) return 0;
  QoTVeEclipse* ec = qovr::EclipseRecord(path);
  if (!ec) return 0;
  // cut to the ephemeris span: report times stay inside the table
  return qovr::SampledOverSpan(f, kIntensity, std::size(kIntensity), IntensityAt, ec, nullptr, err);
}

// ---- beta angle, apparent solar time
constexpr ElemDef kBeta[] = {{"Time", 1, kTime, 0}, {"Beta Angle", 0, kAngle, 7}};

// The angle is computed from the inertial position and velocity, so each sampled Fixed state is
// converted first. A failed step returns false for that time.
QoWord BetaAngle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return NoGroupDescribe(kBeta, std::size(kBeta), err);
  Frame f;
  if (!qovr::OpenPath("BetaAngle", path, data, arg, f)) return 0;
  return qovr::SampledOverSpan(
      f, kBeta, std::size(kBeta),
      [](const Frame& fr, double t, double* v, void*) {
        double rf[3], vf[3], ri[3], vi[3];
        if (!qovr::State(fr.veh, t, rf, vf)) return false;
        QoErr e = 0;
        QoAsCbFixedToInertial1Pt(fr.cb, rf, vf, t, ri, vi, e);
        if (e) return false;
        v[1] = QoAsBetaAngle(fr.cb, ri, vi, t, e);
        return e == 0;
      },
      nullptr, nullptr, err);
}

// The second column is text, but sampling yields numbers: the first lambda in ApparentSolar gives
// a number and the second turns it into the reported text.
constexpr ElemDef kApparent[] = {{"Time", 1, kTime, 0},
                                 {"Apparent Time", 0, kPlain, 0, nullptr, QO_RP_TEXT}};

QoWord ApparentSolar(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return NoGroupDescribe(kApparent, std::size(kApparent), err);
  Frame f;
  if (!qovr::OpenPath("ApparentSolar", path, data, arg, f)) return 0;
  return qovr::SampledOverSpan(
      f, kApparent, std::size(kApparent),
      [](const Frame& fr, double t, double* v, void*) {
        double rf[3], vf[3];
        if (!qovr::State(fr.veh, t, rf, vf)) return false;
        QoErr e = 0;
        v[1] = QoAsApparentSolarTime(fr.cb, t, rf, e);
        return e == 0;
      },
      nullptr,
      [](double seconds) -> const char* {
        // One buffer serves all calls, so the returned text lasts only until the next call and
        // must be copied before then.
        static char out[64];
        // A time without a value gives an empty text instead of a converted "nan".
        if (std::isnan(seconds)) return "";
        char in[64];
        // The converter reads its input as text, so 43200.5 is passed as "43200.500000".
        std::snprintf(in, sizeof in, "%lf", seconds);
        QoErr e = 0;
        // Cleared so that a conversion that writes nothing gives an empty text, not the one from
        // the previous call.
        out[0] = '\0';
        QoUtUnitsConvertString(in, 170, out, 171, e);
        return out;
      },
      err);
}

}  // namespace

namespace qovr {

namespace {
// Returns the first interval containing t, both ends included: for 0 to 10 and 10 to 20, a time of
// 10 gives the first. The pointer belongs to the list and must not be freed.
const QoTUtInterval* Holding(QoTList* list, double t) {
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, list, e));
    if (iv && iv->start <= t && t <= iv->stop) return iv;
  }
  return nullptr;
}

}  // namespace

// Gets the eclipse record, computing it on first need. The result may be null, or may still lack
// lists if the computation failed, so callers check both.
QoTVeEclipse* EclipseRecord(const char* path) {
  QoErr e = 0;
  auto* ec = reinterpret_cast<QoTVeEclipse*>(ExecFirst(path, QO_UPLOCAL, "EclipseInst", 0, e));
  // A record without an events list has not been computed yet.
  if (ec && !ec->lists[QO_VE_ECL_EVENTS]) {
    e = 0;
    ExecFirst(path, QO_LOCAL, "CalcEclipse", 0, e);
    e = 0;
    // Looked up again so that the record returned is the one in place after the computation.
    ec = reinterpret_cast<QoTVeEclipse*>(ExecFirst(path, QO_UPLOCAL, "EclipseInst", 0, e));
  }
  return ec;
}

// Computes the intensity against the body that causes the penumbra, which may not be the central
// body. The interval around t names that body.
bool PenumbraIntensity(const Frame& f, const QoTVeEclipse* ec, double t, double* out) {
  double rf[3], vf[3];
  if (!State(f.veh, t, rf, vf)) return false;
  const QoTUtInterval* pen =
      ec->lists[QO_VE_ECL_PENUMBRA] ? Holding(ec->lists[QO_VE_ECL_PENUMBRA], t) : nullptr;
  // The interval's extra field is read as the occulting body's name. Without an interval or a
  // name, the central body is used.
  const char* occulter = pen ? static_cast<const char*>(pen->extra) : nullptr;
  QoTAsCentBody* body = f.cb;
  double pos[3] = {rf[0], rf[1], rf[2]};
  QoErr e = 0;
  if (occulter && f.cb->Name && std::strcmp(occulter, f.cb->Name) != 0) {
    QoTAsCentBody* other = QoAsCbFind(occulter, e);
    // If the named body is not found, the calculation stays with the central body and the
    // unchanged position.
    if (other) {
      // carried into the occulting body's Fixed system
      double ri[3], base[3], oi[3];
      // Clears what the lookup may have left, since the steps below run only while e is 0.
      e = 0;
      // The position goes from Fixed to inertial at the central body, through the base frame, to
      // inertial and then Fixed at the other body. The order matters because each step takes the
      // output of the one before.
      QoAsCbFixedToInertial1Pt(f.cb, rf, nullptr, t, ri, nullptr, e);
      if (!e) QoAsCbToBaseFrame(f.cb, ri, nullptr, t, base, nullptr, e);
      if (!e) QoAsBaseFrameToCb(other, base, nullptr, t, oi, nullptr, e);
      if (!e) QoAsCbInertialToFixed1Pt(other, oi, nullptr, t, pos, nullptr, e);
      if (e) return false;
      // Switched only once pos is complete, so that body and position always belong together.
      body = other;
    }
  }
  e = 0;
  *out = QoAsSolarIntensity(pos, body, t, e);
  return e == 0;
}

}  // namespace qovr

const QoTMethod* QoVeRptSunMethods(int32_t* count);
const QoTMethod* QoVeRptSunMethods(int32_t* count) {
  // These are the names by which the providers are called. The array is static, so the pointer
  // outlives the call.
  static const QoTMethod m[] = {
      {"BetaAngle", BetaAngle, 0},
      {"SolarAER", SolarAER, 0},
      {"SunVec", SunVec, 0},
      {"ShadowVec", ShadowVec, 0},
      {"MoonVec", MoonVec, 0},
      {"SolarIntensity", SolarIntensity, 0},
      {"ApparentSolar", ApparentSolar, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
