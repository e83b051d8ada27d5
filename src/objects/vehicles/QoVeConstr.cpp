/*
 * Computes vehicle constraint values for the access search and registers the constraint types for
 * six vehicle classes. Evaluators read the vehicle's state from the cache in their arguments and
 * return a plain value or a margin. An exclusion zone is built from its box, with corners for the
 * evaluator and a densified outline around its centre; text loading and the SetExclZoneConstraint
 * message both go through that builder. QoVeRegisterConstraints walks kRows for each class and
 * hands evaluators and value hooks to the registry.
 */
#include "objects/vehicles/QoVeConstr.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/vehicles/QoVehicle.h"

namespace {

constexpr char kSource[] = "QoVeConstrnt";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDeg = 0.017453292519943295;
constexpr double kHuge = 5.519370365123705e23;

// Null when the arguments or their own entry are missing, so evaluators can test one pointer and
// return 0.
const QoTIvStateCache* Own(const QoTIvEvalArgs* a) {
  return a && a->own ? &a->own->cache : nullptr;
}

const QoTIvMinMax* Limits(const QoTIvEvalArgs* a) {
  return a ? static_cast<const QoTIvMinMax*>(a->value) : nullptr;
}

// The plain value in value mode, else its margin inside the limits on a circle of `period`.
double WrapMargin(const QoTIvEvalArgs* a, double value, double period) {
  // Value mode lifts a negative value by one period: -21600 s on a day of 86400 s reads 64800 s.
  // Margin mode passes the value unfolded and needs limits; without them it returns 0.
  if (a->raw) return value < 0 ? value + period : value;
  const QoTIvMinMax* m = Limits(a);
  if (!m) return 0.0;
  return QoUtWrapRangeMargin(0.0, period, m->min, m->max, value);
}

bool Lla(const QoTIvStateCache* c, double lla[3]) {
  if (!c || !c->centralBody) return false;
  QoErr e = 0;
  QoAsCb1PtCartToLLA(c->centralBody, c->position, nullptr, lla, nullptr, e);
  return e == 0;
}

}  // namespace

// ---- evaluators

double QoVeApparentTimeEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c || !c->centralBody) return 0.0;
  QoErr e = 0;
  double sun[3], sunF[3];
  QoAsCbSunPos(c->centralBody, t, sun, nullptr, e);
  QoAsCbInertialToFixed1Pt(c->centralBody, sun, nullptr, t, sunF, nullptr, e);
  const double lon = std::atan2(c->position[1], c->position[0]);
  const double lonSun = std::atan2(sunF[1], sunF[0]);
  // Both longitudes lie within half a turn of zero, so one correction is enough. Directly under
  // the Sun deg is 180, which gives 43200 s, noon. At 90 degrees further east it is 270, wrapped
  // to -90 and so to -21600 s, which value mode shows as 64800 s, 18 hours.
  double deg = 180.0 + (lon - lonSun) / kDeg;
  if (deg > 180.0)
    deg -= 360.0;
  else if (deg < -180.0)
    deg += 360.0;
  return WrapMargin(a, deg * 240.0, 86400.0);
}

// The angle in radians of relPosition above the plane at right angles to the position vector: 90
// degrees when the two are parallel, 0 when perpendicular. It is geocentric, as the ellipsoid's
// normal plays no part.
double QoVeElevationEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c) return 0.0;
  const double* r = c->position;
  const double* p = c->relPosition;
  const double nr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double np = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  if (nr <= 0 || np <= 0) return 0.0;
  double cosA = (r[0] * p[0] + r[1] * p[1] + r[2] * p[2]) / (nr * np);
  cosA = std::max(-1.0, std::min(1.0, cosA));
  return kPi / 2 - std::acos(cosA);
}

// Returns the plain angle in radians whatever the mode, unlike the WrapMargin evaluators; a failed
// conversion reads as 0.
double QoVeLatitudeEval(double, QoTIvEvalArgs* a) {
  double lla[3];
  return Lla(Own(a), lla) ? lla[0] : 0.0;
}

double QoVeAltitudeEval(double, QoTIvEvalArgs* a) {
  double lla[3];
  return Lla(Own(a), lla) ? lla[2] : 0.0;
}

double QoVeLocalTimeEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = Own(a);
  if (!c) return 0.0;
  QoErr e = 0;
  return WrapMargin(a, QoAsLocalTimeOfDay(t, c->position, 0, e), 86400.0);
}

// Positive outside the box and negative inside, in radians of latitude or longitude; altitude
// plays no part.
double QoVeExclZoneEval(double, QoTIvEvalArgs* a) {
  auto* z = a ? static_cast<const QoTVeExclZone*>(a->value) : nullptr;
  const QoTIvStateCache* c = Own(a);
  if (!z || !c) return 0.0;
  QoErr e = 0;
  double lla[3];
  QoAsCb1PtCartToLLA(z->cb ? z->cb : c->centralBody, c->position, nullptr, lla, nullptr, e);
  const double minLat = z->corners[0][0], minLon = z->corners[0][1];
  const double maxLat = z->corners[2][0], maxLon = z->corners[2][1];
  auto margin = [&](double lon) {
    const double m[4] = {lla[0] - minLat, maxLat - lla[0], maxLon - lon, lon - minLon};
    // Outside, the smallest single violation counts; inside, minus the distance to the nearest
    // side. For a box of 0 to 20 degrees both ways, latitude 25 and longitude 10 give the radians
    // of +5 degrees, latitude 5 and longitude 10 those of -5.
    double worst = kHuge;
    bool outside = false;
    for (double x : m)
      if (x < 0) {
        outside = true;
        if (-x < worst) worst = -x;
      }
    if (outside) return worst;
    return -std::min(std::min(std::fabs(m[0]), std::fabs(m[1])),
                     std::min(std::fabs(m[2]), std::fabs(m[3])));
  };
  // the longitude on the box's own turn, so that a box across 180 degrees holds what lies
  // in it; the turn before it measures a violation west of the box
  double lon = std::fmod(lla[1] - minLon, kTwoPi);
  if (lon < 0) lon += kTwoPi;
  lon += minLon;
  // For a box from 0 to 20 degrees, -5 becomes 355, which is 335 too far east, while the turn
  // before gives the nearer 5 degrees west. Inside the box one turn is negative and wins.
  return std::min(margin(lon), margin(lon - kTwoPi));
}

// ---- the zone record

QoTVeExclZone* QoVeExclZoneBuild(double minLat, double minLon, double maxLat, double maxLon,
                                 QoTAsCentBody* cb, QoErr& err) {
  // Stores the corners, walks the edges to make the outline, then expresses it as polar angle and
  // azimuth about its mean direction. The caller owns the result and releases it with
  // QoVeExclZoneFree.
  err = 0;
  if (!cb) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return nullptr;
  }
  auto* z = new (std::nothrow) QoTVeExclZone();
  if (!z) return err = 13, nullptr;
  z->cb = cb;
  // The first corner is repeated at the end so that edge k runs from ring[k] to ring[k + 1] with
  // no wrap-around.
  const double ring[5][2] = {
      {minLat, minLon}, {minLat, maxLon}, {maxLat, maxLon}, {maxLat, minLon}, {minLat, minLon}};
  for (int i = 0; i < 5; ++i)
    z->corners[i][0] = ring[i][0], z->corners[i][1] = ring[i][1], z->corners[i][2] = 0;
  std::vector<double> pts;
  auto cart = [&](double lat, double lon, double* out) {
    const double lla[3] = {lat, lon, 0.0};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, out, nullptr, e);
  };
  for (int k = 0; k < 4; ++k) {
    double p0[3], p1[3];
    cart(ring[k][0], ring[k][1], p0);
    cart(ring[k + 1][0], ring[k + 1][1], p1);
    const double n0 = std::sqrt(p0[0] * p0[0] + p0[1] * p0[1] + p0[2] * p0[2]);
    const double n1 = std::sqrt(p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2]);
    const double cosA = (p0[0] * p1[0] + p0[1] * p1[1] + p0[2] * p1[2]) / (n0 * n1);
    // The factor turns radians into counts of two degrees, so ends 25 degrees apart as seen from
    // the body's centre get 12 points between them, making 13 segments.
    const int n =
        static_cast<int>(std::acos(std::max(-1.0, std::min(1.0, cosA))) * 28.64788975654116);
    // Only the starting corner is stored, since the next edge stores the shared one; the outline
    // therefore has no closing duplicate.
    pts.insert(pts.end(), p0, p0 + 3);
    for (int j = 1; j <= n; ++j) {
      const double f = static_cast<double>(j) / (n + 1);
      double p[3];
      // Interpolating latitude and longitude keeps the points on the box's edges; a straight
      // Cartesian line between the ends would leave the parallels.
      cart(ring[k][0] + f * (ring[k + 1][0] - ring[k][0]),
           ring[k][1] + f * (ring[k + 1][1] - ring[k][1]), p);
      pts.insert(pts.end(), p, p + 3);
    }
  }
  const size_t n = pts.size() / 3;
  double mean[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) mean[k] += pts[3 * i + k];
  const double nm = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
  for (double& x : mean) x /= nm;
  const double al = std::atan2(mean[1], mean[0]),
               th = std::acos(std::max(-1.0, std::min(1.0, mean[2])));
  // The rows are the southward, eastward and outward unit vectors at the centre, so the centre
  // itself maps to (0, 0, 1).
  const double R[9] = {std::cos(th) * std::cos(al),
                       std::cos(th) * std::sin(al),
                       -std::sin(th),
                       -std::sin(al),
                       std::cos(al),
                       0.0,
                       std::sin(th) * std::cos(al),
                       std::sin(th) * std::sin(al),
                       std::cos(th)};
  std::memcpy(z->rotation, R, sizeof R);
  std::vector<double> pol(n), az(n);
  size_t first = 0;
  for (size_t i = 0; i < n; ++i) {
    const double* p = &pts[3 * i];
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = R[3 * k] * p[0] + R[3 * k + 1] * p[1] + R[3 * k + 2] * p[2];
    const double nq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    pol[i] = std::acos(std::max(-1.0, std::min(1.0, q[2] / nq)));
    az[i] = std::atan2(q[1], q[0]);
    if (az[i] < 0) az[i] += kTwoPi;
    if (az[i] < az[first]) first = i;
  }
  // The ring is turned, not sorted: it starts at the smallest azimuth and keeps the outline's
  // order, with the arrays filled in step.
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (first + k) % n;
    z->polar.push_back(pol[i]);
    z->azimuth.push_back(az[i]);
    z->sinPolar.push_back(std::sin(pol[i]));
    z->cosPolar.push_back(std::cos(pol[i]));
    z->sinAz.push_back(std::sin(az[i]));
    z->cosAz.push_back(std::cos(az[i]));
    // planar takes two numbers a point, so it is twice as long as the others: a flat map with the
    // polar angle as radius.
    z->planar.push_back(pol[i] * std::cos(az[i]));
    z->planar.push_back(pol[i] * std::sin(az[i]));
  }
  return z;
}

void* QoVeExclZoneRead(const QoTDbExtLoadRequest* ctx, QoErr& err) {
  err = 0;
  if (!ctx || !ctx->stream) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return nullptr;
  }
  const char* keys[4] = {"MINLAT", "MINLON", "MAXLAT", "MAXLON"};
  double v[4] = {0, 0, 0, 0};
  // The four lines must come in the order of keys, since line i is searched for keys[i] only. A
  // line without its key or number leaves that bound at 0.
  for (int i = 0; i < 4; ++i) {
    std::string line = QoUtStrReadLine(ctx->stream);
    const std::string up = QoDbUpper(line);
    // The key is found in the upper-case copy, so its case is free, and the number is read from
    // the same offset in the original line.
    const size_t at = up.find(keys[i]);
    if (at != std::string::npos)
      std::sscanf(line.c_str() + at + std::strlen(keys[i]), "%le", &v[i]);
  }
  const std::string last = QoUtStrReadLine(ctx->stream);
  std::string bodyName;
  const size_t at = last.find("CentralBody");
  if (at != std::string::npos) {
    std::istringstream s(last.substr(at + 11));
    s >> bodyName;
  }
  QoErr e = 0;
  QoTAsCentBody* cb = bodyName.empty() ? nullptr : QoAsCbFind(bodyName.c_str(), e);
  if (!cb) {
    // without a registered body the zone is built on the default one, and the user is told
    QoErr pe;
    QoUtErrorPost(QO_VE_ERR_NO_BODY, kSource, __LINE__, 0, pe);
    QoUtErrorPost(QO_VE_ERR_NO_BODY,
                  ("ExclusionZone central body \"" + bodyName +
                   "\" is not registered; the default body is used")
                      .c_str(),
                  0, 0, pe);
    e = 0;
    cb = QoAsDefaultBody(e);
  }
  return QoVeExclZoneBuild(v[0] * kDeg, v[1] * kDeg, v[2] * kDeg, v[3] * kDeg, cb, err);
}

char* QoVeExclZonePrint(void* value, const QoTDbExtSaveRequest*, QoErr& err) {
  err = 0;
  auto* z = static_cast<const QoTVeExclZone*>(value);
  if (!z) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return nullptr;
  }
  char buf[512];
  // Writes one item a line in the order QoVeExclZoneRead expects, in degrees. Corners 0 and 2 hold
  // the minima and maxima of the box.
  std::snprintf(buf, sizeof buf, "%s %16.10le%s %16.10le%s %16.10le%s %16.10le%s %s", "MinLat ",
                z->corners[0][0] / kDeg, "\n\t\t\t\t\t\tMinLon ", z->corners[0][1] / kDeg,
                "\n\t\t\t\t\t\tMaxLat ", z->corners[2][0] / kDeg, "\n\t\t\t\t\t\tMaxLon ",
                z->corners[2][1] / kDeg, "\n\t\t\t\t\t\tCentralBody ",
                z->cb && z->cb->Name ? z->cb->Name : "Earth");
  return QoDbNewText(buf, err);
}

// Copying the struct duplicates the outline vectors but shares the central body pointer, so a zone
// never owns its body.
void QoVeExclZoneCopy(const void* source, void** dest, QoErr& err) {
  err = 0;
  if (!source || !dest) {
    err = QO_VE_ERR_NULL;
    return;
  }
  *dest = new (std::nothrow) QoTVeExclZone(*static_cast<const QoTVeExclZone*>(source));
  if (!*dest) err = 13;
}

void QoVeExclZoneFree(void* value, QoErr& err) {
  err = 0;
  delete static_cast<QoTVeExclZone*>(value);
}

// ---- SetExclZoneConstraint

QoErr QoVeExclZoneArgs(const char* text, int32_t* on, double box[4]) {
  std::istringstream s(text ? text : "");
  std::vector<std::string> w;
  for (std::string x; s >> x;) w.push_back(x);
  // The first word is skipped unread; the zone's own words start at the second.
  if (w.size() < 2) return QO_VE_ERR_ZONE_ARGS;
  const std::string second = QoDbUpper(w[1]);
  if (second == "ON" || second == "OFF") {
    *on = second == "ON";
    // ON without numbers stands for a box from 0 to 20 degrees both ways; for OFF the caller
    // ignores the box.
    box[0] = 0, box[1] = 0, box[2] = 20 * kDeg, box[3] = 20 * kDeg;
    return 0;
  }
  if (w.size() < 5) return QO_VE_ERR_ZONE_ARGS;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    const double d = std::strtod(w[1 + i].c_str(), &end);
    if (!end || *end) return QO_VE_ERR_ZONE_ARGS;
    box[i] = d * kDeg;
  }
  // Equal bounds pass. A box across the 180 degree meridian has to be written with its maximum
  // past 180, as 170 to 190; 170 to -170 is refused.
  if (box[2] < box[0] || box[3] < box[1]) return QO_VE_ERR_ZONE_BOX;
  *on = 1;
  return 0;
}

QoWord QoVeSetExclZoneConstraint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) return err = QO_VE_ERR_NULL, QO_VE_ERR_NULL;
  QoErr e = 0;
  auto* names = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetAvailConstraints", 0, e));
  bool available = false;
  const int32_t n = names ? QoUtListNumEntries(names, e) : 0;
  // the list holds the constraint types themselves, and is the caller's
  for (int32_t i = 1; i <= n && !available; ++i) {
    auto* t = static_cast<const QoTIvConstraintType*>(QoUtListGetNthEntry(i, names, e));
    available = t && t->name && std::strcmp(t->name, "ExclusionZone") == 0;
  }
  if (names) QoUtListDelete(names, e);
  // An object that doesn't offer ExclusionZone gets -1 with no error posted, before its words are
  // even looked at.
  if (!available) return err = 0xFFFFFFFFu, static_cast<QoWord>(-1);
  int32_t on = 0;
  double box[4];
  const char* words = reinterpret_cast<const char*>(arg);
  const QoErr code = QoVeExclZoneArgs(words, &on, box);
  if (code) {
    // the vehicle, and the words refused with what the zone takes
    const std::string why =
        std::string(code == QO_VE_ERR_ZONE_BOX
                        ? "the maximum latitude or longitude is below the minimum in '"
                        : "the zone takes ON, OFF or four numbers (minimum latitude and "
                          "longitude, maximum latitude and longitude, in degrees), not '") +
        (words ? words + std::strspn(words, " \t") : "") + "'";
    QoUtErrorPost(code, kSource, __LINE__, path, why.c_str());
    return err = code, code;
  }
  // The receiver gets this struct by address as a bare word, so the order and types of its fields
  // are part of the message.
  struct Request {
    const char* name;
    void* value;
    QoWord zero;
  };
  if (on) {
    auto* cb = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
    // With no answer from CentralBody the ephemeris body is taken; if that is null too,
    // QoVeExclZoneBuild posts the error and nothing is set.
    if (!cb) cb = veh->path.ephem.cb;
    QoTVeExclZone* z = QoVeExclZoneBuild(box[0], box[1], box[2], box[3], cb, err);
    if (!z) return err;
    Request r{"ExclusionZone", z, 0};
    ExecFirst(path, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&r), err);
    // The zone goes as soon as the message returns, so a receiver that keeps it must hold its own
    // copy. QoVeExclZoneFree zeroes the code it is given; passing err would lose the outcome of
    // SetConstraint.
    QoErr fe = 0;
    QoVeExclZoneFree(z, fe);
  } else {
    Request r{"ExclusionZone", nullptr, 0};
    ExecFirst(path, QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&r), err);
  }
  return err;
}

// ---- registration

namespace {

enum : uint32_t { kAll = 1, kFlying = 2, kSpace = 4 };

// One constraint type with its registration arguments. Exactly one of eval and interval is set.
struct Row {
  const char* name;
  uint32_t classes;
  QoTIvSampledFn eval;
  QoTIvIntervalFn interval;
  // kind goes with what the evaluator returns: among those defined here, 2 marks the ones that can
  // return a margin and 3 the ones that give the plain value in both modes. The interval rows have
  // 0.
  int32_t kind, dimension, priority;
  double step;
  int32_t flags[4];
  bool localFrame;      // with the other object's local matrix prepared
  QoTIvValueForms own;  // the type's own value forms; all null: the catalogue's
  char set;             // the classes of the other objects it applies to
};

// A null reader is the signal to take all four forms from the catalogue, so a row with forms of
// its own must supply a reader.
constexpr QoTIvValueForms kShared{nullptr, nullptr, nullptr, nullptr};
// For values held as a single integer, copied by QoIvCopyInt; no release function is given.
constexpr QoTIvValueForms kChoice(QoTIvReadFn r, QoTIvPrintFn p) {
  return {r, p, QoIvCopyInt, nullptr};
}

// The vehicles' own types, in registration order; the shared ones are the access module's.
const Row kRows[] = {
    {"LineOfSight",
     kAll,
     QoVeLineOfSightEval,
     nullptr,
     1,
     0,
     3,
     0.17,
     {0, 1, 0, 1},
     false,
     kShared,
     'D'},
    {"AngularRate",
     kAll,
     QoVeAngularRateEval,
     nullptr,
     3,
     7,
     2,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'A'},
    {"ApparentTime",
     kAll,
     QoVeApparentTimeEval,
     nullptr,
     2,
     1,
     0,
     0.34,
     {1, 0, 0, 0},
     false,
     kShared,
     'B'},
    {"AzimuthAngle",
     kAll,
     QoVeAzimuthEval,
     nullptr,
     2,
     3,
     3,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'A'},
    {"ElevationAngle",
     kAll,
     QoVeElevationEval,
     nullptr,
     3,
     3,
     3,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'A'},
    {"Latitude", kAll, QoVeLatitudeEval, nullptr, 3, 3, 3, 0.34, {1, 0, 0, 1}, false, kShared, 'B'},
    {"Lighting", kAll, nullptr, QoVeLightingEval, 0, 0, 0, 0.34, {1, 0, 0, 0}, false, kShared, 'B'},
    {"LocalTime",
     kAll,
     QoVeLocalTimeEval,
     nullptr,
     2,
     1,
     2,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'B'},
    {"LunarElevationAngle",
     kAll,
     QoVeLunarElevationEval,
     nullptr,
     3,
     3,
     4,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'B'},
    {"SunElevationAngle",
     kAll,
     QoVeSunElevationEval,
     nullptr,
     3,
     3,
     4,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'B'},
    {"SunGroundElevAngle",
     kAll,
     QoVeSunGroundElevEval,
     nullptr,
     3,
     3,
     4,
     0.34,
     {1, 0, 0, 1},
     true,
     kShared,
     'I'},
    {"TimeSlipRange",
     kAll,
     QoVeTimeSlipRangeEval,
     nullptr,
     2,
     0,
     8,
     0.34,
     {0, 0, 0, 1},
     false,
     {QoVeTimeSlipRead, QoVeTimeSlipPrint, QoVeTimeSlipCopy, nullptr},
     'A'},
    {"CrossRange",
     kAll,
     QoVeCrossRangeEval,
     nullptr,
     3,
     0,
     4,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'C'},
    {"InTrackRange",
     kAll,
     QoVeInTrackRangeEval,
     nullptr,
     3,
     0,
     5,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'C'},
    {"SquintAngle",
     kAll,
     QoVeSquintEval,
     nullptr,
     3,
     3,
     4,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'C'},
    {"Altitude",
     kFlying,
     QoVeAltitudeEval,
     nullptr,
     3,
     0,
     3,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'B'},
    {"Background",
     kSpace,
     QoVeBackgroundEval,
     nullptr,
     1,
     0,
     4,
     0.17,
     {1, 0, 0, 1},
     false,
     kChoice(QoVeBackgroundRead, QoVeBackgroundPrint),
     'F'},
    {"BetaAngle",
     kSpace,
     QoVeBetaAngleEval,
     nullptr,
     3,
     3,
     3,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'B'},
    {"ExclusionZone",
     kFlying,
     QoVeExclZoneEval,
     nullptr,
     2,
     0,
     5,
     0.34,
     {1, 0, 0, 1},
     false,
     {QoVeExclZoneRead, QoVeExclZonePrint, QoVeExclZoneCopy, QoVeExclZoneFree},
     'B'},
    {"GrazingAngle",
     kFlying,
     QoVeGrazingAngleEval,
     nullptr,
     3,
     3,
     5,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'G'},
    {"GrazingAlt",
     kFlying,
     QoVeGrazingAltEval,
     nullptr,
     3,
     0,
     5,
     0.34,
     {1, 0, 0, 1},
     false,
     kShared,
     'G'},
    {"GroundElevAngle",
     kFlying,
     QoVeGroundElevEval,
     nullptr,
     3,
     3,
     4,
     0.34,
     {1, 0, 0, 1},
     true,
     kShared,
     'I'},
    {"GroundTrack",
     kSpace,
     nullptr,
     QoVeGroundTrackEval,
     0,
     5,
     2,
     0.34,
     {1, 0, 0, 0},
     false,
     kChoice(QoVeGroundTrackRead, QoVeGroundTrackPrint),
     'B'},
};

// Each group includes the one before, and an unlisted name gets everything. From kRows that gives
// 15 types for ships and ground vehicles, 20 for aircraft and 23 for the rest; ExclusionZone is
// not among the 15.
uint32_t ClassBits(const char* cls) {
  const std::string c = cls;
  if (c == "Ship" || c == "GroundVehicle") return kAll;
  if (c == "Aircraft") return kAll | kFlying;
  return kAll | kFlying | kSpace;
}

}  // namespace

void QoVeRegisterConstraints(QoTIvClassSetFn sets, QoErr& err) {
  err = 0;
  static const char* const kClasses[] = {"Aircraft", "GroundVehicle", "LaunchVehicle",
                                         "Missile",  "Satellite",     "Ship"};
  for (const char* cls : kClasses) {
    const uint32_t bits = ClassBits(cls);
    for (const Row& r : kRows) {
      if (!(r.classes & bits)) continue;
      QoTIvEvaluator ev{};
      if (r.eval)
        ev.sampled = r.eval;
      else
        ev.interval = r.interval;
      // Each row has its own code, so one failure doesn't stop the rest; err keeps the first.
      QoErr e = 0;
      const QoTIvValueForms f = r.own.reader ? r.own : QoIvCatalogueForms(cls, r.name);
      // Prepare and cleanup are passed together or not at all, so a prepared matrix has its
      // release. Without sets, the class set is null.
      QoIvRegisterConstraintType(
          r.name, cls, ev, r.kind, r.dimension, r.localFrame ? QoVeLocalFramePrepare : nullptr,
          r.localFrame ? QoVeLocalFrameCleanup : nullptr, f.reader, f.printer, f.copy, f.free,
          r.priority, r.step, r.flags[0], r.flags[1], nullptr, static_cast<uint32_t>(r.flags[3]),
          sets ? sets(r.set) : nullptr, e);
      if (e && !err) err = e;
    }
  }
}

const QoTMethod* QoVeConstrMethods(int32_t* count) {
  static const QoTMethod kTable[] = {{"SetExclZoneConstraint", QoVeSetExclZoneConstraint, 0}};
  // The count is fixed at 1; a further row in kTable has to raise it.
  if (count) *count = 1;
  return kTable;
}
