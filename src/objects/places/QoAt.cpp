// The area target object: its record, its single position with a local frame, its ring of
// boundary points and the area definition built from the ring.
#include "objects/places/QoAt.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsEllipse.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPlaceDisplay.h"
#include "time/QoUtInterval.h"

namespace {

// Keeps an area target's position, boundary ring and derived area definition, and answers messages
// about them. QoAtSetBoundary or QoAtBuildEllipse stores the ring both as latitude, longitude,
// altitude and as fixed coordinates; QoAtBuildAreaDefinition then samples it densely and derives
// the centroid, angles, contour and orientation. Storing a ring doesn't itself rebuild the
// definition, so the build has to follow. Several handlers answer through one shared block, others
// with addresses inside the record, so their answers last until the next such call or change.
constexpr char kSource[] = "QoAt";
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Three degrees in radians.
constexpr double kDefaultStep = 0.052359877;
// Steps outside this range (degrees) would give no spacing at all or a ring of millions
// of points; such a setting is refused.
constexpr double kMinStepDeg = 0.001;
constexpr double kMaxStepDeg = 90.0;

// Negative means not read yet. The first build fills it, and all area targets then share the
// value.
double gStep = -1.0;

// Holds the values that handlers answer by address. There is one block for all objects, so a
// second call of the same message overwrites the first answer; callers must copy what they keep
// and must not free it.
struct Answers {
  double maxAngle;
  double localTime;
  double ecf[9];
  double eci[6];
  double cbi[9];
  int32_t shapeType = 5;
};
Answers gAns;

// The null entry ends the array.
const char* const kSuffixes[] = {".at", nullptr};

QoWord Fail(QoErr code, QoErr& err) {
  err = code;
  return 0;
}

// One turn is enough, because atan2 gives values from minus pi to pi: minus 90 degrees becomes
// 270.
double FoldAzimuth(double a) {
  if (a < 0) a += kTwoPi;
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

// Azimuth from the centroid (through its north-east-down matrix) of a fixed point.
double AzimuthOf(const QoTAtAreaDefn* d, const double* p) {
  double diff[3] = {p[0] - d->centroid[0], p[1] - d->centroid[1], p[2] - d->centroid[2]};
  double local[3];
  QoErr e = 0;
  QoUtMatVecMult(d->centroidMatrix, diff, local, e);
  const double h = std::sqrt(local[0] * local[0] + local[1] * local[1]);
  // local[0] points north and local[1] east, so the azimuth is 0 to the north and 90 degrees to
  // the east. A point practically above or below the centroid has no direction and gets 0.
  return FoldAzimuth(h >= 1e-8 ? std::atan2(local[1], local[0]) : 0.0);
}

// Empties the definition but keeps its block, so at->defn and the addresses of its view and
// contour stay the same across a rebuild.
void ClearDefinition(QoTAtAreaDefn* d) {
  QoErr e;
  QoMMemFree(d->densePoints, e);
  QoMMemFree(d->denseLla, e);
  QoMMemFree(d->planePoints, e);
  d->densePoints = d->denseLla = d->planePoints = nullptr;
  QoUtPolygonFreeRing(&d->contour, e);
  d->contour = QoTUtPolygon{};
  d->denseCount = 0;
  // The view points at densePoints, which have just been freed, so it has to be cleared with them.
  d->view = QoTAtBoundaryView{};
}

// The samples of one edge at the step (a quarter of the edge when it is short), its end
// point left out so that consecutive edges do not repeat their shared vertex.
void SampleEdge(QoTAreaTarget* at, int32_t i, double step, std::vector<double>& out, QoErr& err) {
  // Edge i runs from vertex i - 1 to vertex i, so i starts at 1.
  const double* a = at->points + 3 * (i - 1);
  const double* b = at->points + 3 * i;
  QoErr e = 0;
  const double angle = QoUtVecAngle(at->fixedPoints + 3 * (i - 1), at->fixedPoints + 3 * i, e);
  // With a step of 3 degrees, an edge of 4 degrees is below 6 and is sampled every 1 degree, while
  // an edge of 10 degrees is sampled every 3.
  double spacing = angle < 2 * step ? angle * 0.25 : step;
  double* samples = nullptr;
  int32_t n = 0;
  QoAsArcSample(at->centralBody, a, b, spacing, &samples, &n, 0, e);
  if (e) err = e;
  if (samples && n > 0) {
    // A lone sample is kept, so that a very short edge still adds a point.
    const int32_t keep = n >= 2 ? n - 1 : 1;
    out.insert(out.end(), samples, samples + 3 * keep);
  }
  QoMMemFree(samples, e);
}

}  // namespace

const char* const kQoAtBoundaryPointName = "bPoint";

// Turns a setting in degrees into radians. No setting gives the default without an error; a
// refused one gives the default with an error, so the result can be used either way.
double QoAtStepFromSetting(const char* text, QoErr& err) {
  err = 0;
  if (!text) return kDefaultStep;
  // strtod sets errno on a range error but doesn't clear it, so an old value would otherwise look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const double deg = std::strtod(text, &end);
  while (end && *end && std::strchr(" \t\r\n", *end)) ++end;
  // Refuses a text without a number, with anything but blanks after it, or with a value out of
  // range. "3 " passes, "3x" doesn't.
  if (end == text || (end && *end) || errno == ERANGE || !std::isfinite(deg) || deg < kMinStepDeg ||
      deg > kMaxStepDeg) {
    err = QO_AT_ERR_NULL;
    return kDefaultStep;
  }
  return deg * kDegToRad;
}

// Takes latitude and longitude in radians and keeps the fixed position, local frame, inverse frame
// and quaternion in step with them. Writing the latitude or longitude directly would leave those
// behind.
void QoAtSetPosition(QoTAreaTarget* at, const double* lla, QoErr& err) {
  err = 0;
  if (!at) return void(err = QO_AT_ERR_NO_DATA);
  if (!lla) return void(err = QO_AT_ERR_NULL);
  at->latitude = lla[0];
  at->longitude = lla[1];
  at->altitude = lla[2];
  // The conversion below needs a body, so a record without one gets the default.
  if (!at->centralBody) at->centralBody = QoAsCbGetDefault(err);
  QoAsCb1PtLLAToCart(at->centralBody, lla, nullptr, at->fixedPos, nullptr, err);
  QoErr e = 0;
  QoAsTopoMtxDefault(at->latitude, at->longitude, at->localFrame, e);
  QoUtMatTranspose(at->localFrame, at->invLocalFrame, e);
  QoTAsQuat q;
  QoAsMtxToQuat(at->localFrame, &q, e);
  std::memcpy(at->localQuat, &q, sizeof q);
  // Without autoLocalTime, an offset given through SetLocalTimeOffset survives a move.
  if (at->autoLocalTime) at->localTimeOffset = QoAsLocalTimeOffset(at->fixedPos, 1, e);
}

// Stores a closed ring, one whose last vertex repeats the first; the rest of the code counts on
// that. At least three points are needed.
void QoAtSetBoundary(QoTAreaTarget* at, const double* lla, int32_t count, QoErr& err) {
  err = 0;
  if (!at || !lla || count < 3) return void(err = QO_AT_ERR_NULL);
  // The comparison is exact: ends that differ by rounding count as open, and a closing vertex is
  // added.
  const bool closed = lla[0] == lla[3 * (count - 1)] && lla[1] == lla[3 * (count - 1) + 1] &&
                      lla[2] == lla[3 * (count - 1) + 2];
  // Three open vertices give n = 4, and a ring of four that is already closed stays at 4.
  const int32_t n = closed ? count : count + 1;
  // Both arrays are made before the old ones are freed, so a failed allocation leaves the earlier
  // ring in place.
  auto* pts = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
  auto* fixed = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
  if (!pts || !fixed) {
    QoErr e;
    QoMMemFree(pts, e);
    QoMMemFree(fixed, e);
    return;
  }
  std::memcpy(pts, lla, 3 * sizeof(double) * count);
  if (!closed) std::memcpy(pts + 3 * count, lla, 3 * sizeof(double));
  QoErr e;
  QoMMemFree(at->points, e);
  QoMMemFree(at->fixedPoints, e);
  at->points = pts;
  at->fixedPoints = fixed;
  at->pointCount = n;
  if (!at->centralBody) at->centralBody = QoAsCbGetDefault(e);
  QoAsCbLLAToCart(at->centralBody, pts, nullptr, n, 1, &fixed, nullptr, err);
  at->areaType = 0;
}

// Makes the ring from the axes and bearing around the current fixed position, so the position has
// to be set first. On a failure the earlier ring is kept.
void QoAtBuildEllipse(QoTAreaTarget* at, double step, QoErr& err) {
  err = 0;
  if (!at) return;
  double* ring = nullptr;
  int32_t count = 0;
  QoAsEllipseBoundary(at->centralBody, at->fixedPos, at->semiMajor, at->semiMinor, at->bearing,
                      step, &ring, &count, err);
  if (err || !ring || count <= 0) {
    QoErr e;
    if (ring) QoMMemFree(ring, e);
    return;
  }
  auto* lla =
      static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(count), sizeof(double), err));
  if (err || !lla) {
    QoErr e;
    QoMMemFree(ring, e);
    return;
  }
  // Stops at the first point that can't be converted; the new ring is then dropped as a whole.
  for (int32_t k = 0; k < count && !err; ++k)
    QoAsCb1PtCartToLLA(at->centralBody, ring + 3 * k, nullptr, lla + 3 * k, nullptr, err);
  QoErr e;
  if (err) {
    QoMMemFree(ring, e);
    QoMMemFree(lla, e);
    return;
  }
  QoMMemFree(at->fixedPoints, e);
  QoMMemFree(at->points, e);
  // The record takes over both arrays, so they aren't freed here.
  at->fixedPoints = ring;
  at->points = lla;
  at->pointCount = count;
}

void QoAtFreeDefinition(QoTAreaTarget* at) {
  if (!at || !at->defn) return;
  ClearDefinition(at->defn);
  QoErr e;
  QoMMemFree(at->defn, e);
  // Cleared because the handlers test defn to tell whether there is a definition.
  at->defn = nullptr;
}

// Derives everything in the definition from the ring held in the record, and has to be called
// again after the ring changes. It goes from dense samples to the centroid, then to angles and
// plane points around the centroid, and last to the contour and orientation, each stage using the
// one before.
void QoAtBuildAreaDefinition(QoTAreaTarget* at, QoErr& err) {
  err = 0;
  if (!at) return;
  if (!at->defn) {
    at->defn = QoMMemNew<QoTAtAreaDefn>(err);
    if (!at->defn) return;
  }
  QoTAtAreaDefn* d = at->defn;
  // Cleared first, so that an early return leaves no samples of an earlier ring behind.
  ClearDefinition(d);
  if (gStep < 0) {
    QoErr se = 0;
    const char* setting = std::getenv("PYX_AREATARGET_STEP");
    // gStep is set even when the setting is refused, so the environment is read once and the
    // complaint is posted once.
    gStep = QoAtStepFromSetting(setting, se);
    if (se) {
      const std::string why = std::string("PYX_AREATARGET_STEP \"") + setting +
                              "\" is not a step of 0.001 to 90 degrees; the built-in 3 degrees "
                              "is used";
      QoUtErrorPost(se, kSource, __LINE__, "PYX_AREATARGET_STEP", why.c_str());
    }
  }
  d->step = gStep;
  const int32_t n = at->pointCount;
  // The count includes the repeated closing vertex, so a triangle has 4. One to three points
  // enclose no area, and their figures are set to zero.
  if (n >= 1 && n <= 3) {
    at->maxAngle = 0;
    std::memset(d->centroid, 0, sizeof d->centroid);
    std::memset(d->centroidLla, 0, sizeof d->centroidLla);
    d->firstAzimuth = d->maxAngle = d->minAngle = 0;
    d->clockwise = d->centroidInside = 0;
  }
  if (n < 4 || !at->points || !at->fixedPoints) return;

  std::vector<double> dense;
  // n points make n - 1 edges. As each edge leaves out its end point, the dense ring holds every
  // corner once and isn't closed.
  for (int32_t i = 1; i < n; ++i) SampleEdge(at, i, d->step, dense, err);
  const int32_t m = static_cast<int32_t>(dense.size() / 3);
  QoErr e = 0;
  if (m > 0) {
    d->densePoints = static_cast<double*>(QoMMemAlloc(dense.size(), sizeof(double), e));
    d->denseLla = static_cast<double*>(QoMMemAlloc(dense.size(), sizeof(double), e));
    // Has room for one more pair than there are samples, because the plane ring may be closed
    // below by repeating its first point.
    d->planePoints =
        static_cast<double*>(QoMMemAlloc(2 * static_cast<size_t>(m) + 2, sizeof(double), e));
    if (e) {
      ClearDefinition(d);
      err = e;
      return;
    }
    std::memcpy(d->densePoints, dense.data(), dense.size() * sizeof(double));
    d->denseCount = m;
    QoAsCbCartToLLA(at->centralBody, d->densePoints, nullptr, m, 1, &d->denseLla, nullptr, e);
    // The first error is kept and the build goes on with what it has.
    if (e && !err) err = e;
  }

  // The centroid: the mean of the distinct vertices, put down on the surface.
  double sum[3] = {0, 0, 0};
  // Starts at 1 because the first and last vertices are the same; counting both would pull the
  // centroid towards that corner. A triangle adds vertices 1 to 3 and divides by 3.
  for (int32_t i = 1; i < n; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += at->fixedPoints[3 * i + k];
  for (double& s : sum) s *= 1.0 / (n - 1);
  double lla[3];
  e = 0;
  QoAsCb1PtCartToLLA(at->centralBody, sum, nullptr, lla, nullptr, e);
  // The mean of points on a curved surface lies below it, so the height is dropped and the point
  // converted back at altitude 0.
  lla[2] = 0;
  QoAsCb1PtLLAToCart(at->centralBody, lla, nullptr, d->centroid, nullptr, e);
  std::memcpy(d->centroidLla, lla, sizeof lla);
  QoAsTopoMtxDefault(lla[0], lla[1], d->centroidMatrix, e);
  QoTAsQuat q;
  QoAsMtxToQuat(d->centroidMatrix, &q, e);
  std::memcpy(d->centroidQuat, &q, sizeof q);
  // With autoCentroid the position follows the ring, so a build overwrites a position set earlier.
  if (at->autoCentroid) {
    at->latitude = lla[0];
    at->longitude = lla[1];
    at->altitude = 0;
    std::memcpy(at->fixedPos, d->centroid, sizeof d->centroid);
  }

  // Polar records and plane points of the dense ring about the centroid.
  std::vector<QoTUtBoundaryPoint> polar(static_cast<size_t>(m) + 1);
  // The extremes start beyond any real angle, so the first sample replaces both.
  d->maxAngle = -1e8;
  d->minAngle = 1e8;
  for (int32_t i = 0; i < m; ++i) {
    const double* p = d->densePoints + 3 * i;
    e = 0;
    const double angle = QoUtVecAngle(d->centroid, p, e);
    d->maxAngle = std::max(d->maxAngle, angle);
    d->minAngle = std::min(d->minAngle, angle);
    const double az = AzimuthOf(d, p);
    polar[i] = QoTUtBoundaryPoint{
        angle, {az * kRadToDeg, std::sin(angle), std::cos(angle)}, std::sin(az), std::cos(az)};
    // The plane point lies at the angular distance from the centroid, in the direction of the
    // azimuth: 0.1 radians due east gives 0 and 0.1. The centroid itself is the origin.
    d->planePoints[2 * i] = angle * std::cos(az);
    d->planePoints[2 * i + 1] = angle * std::sin(az);
  }
  int32_t ring = m;
  // The contour needs a closed ring, so the first point is repeated unless the last already equals
  // it. With 120 samples ring becomes 121, while denseCount stays 120.
  if (m > 0 && !(polar[m - 1].r == polar[0].r && polar[m - 1].spare[0] == polar[0].spare[0])) {
    polar[m] = polar[0];
    d->planePoints[2 * m] = d->planePoints[0];
    d->planePoints[2 * m + 1] = d->planePoints[1];
    ring = m + 1;
  }
  // Without samples the starting extremes would otherwise remain as the answer.
  if (m == 0) d->maxAngle = d->minAngle = 0;
  at->maxAngle = d->maxAngle;
  if (m > 0) {
    QoTUtPointList list{ring, polar.data()};
    e = 0;
    QoUtPolygonBuild(&list, &d->contour, e);
    if (e && !err) err = e;
    // The origin stands for the centroid, so this tells whether the centroid lies inside the ring,
    // which a strongly curved ring may leave outside.
    const double origin[2] = {0, 0};
    d->centroidInside = QoUtPolygonContains(&d->contour, origin);
  }

  // Orientation from the first two vertices as seen from the centroid.
  const double a0 = AzimuthOf(d, at->fixedPoints);
  const double a1 = AzimuthOf(d, at->fixedPoints + 3);
  d->firstAzimuth = a0;
  const double diff = a0 - a1;
  // Azimuth grows clockwise, so a second vertex with the larger azimuth means clockwise, unless
  // north lies between. From 10 to 50 degrees diff is -40, clockwise; from 350 to 10 it is 340,
  // above 180 and clockwise too; from 50 to 10 it is 40, counterclockwise.
  d->clockwise = diff > M_PI || (diff <= 0 && -diff <= M_PI);
  // The view borrows densePoints rather than copying them, so it holds until the next build.
  d->view = QoTAtBoundaryView{d->densePoints, d->denseCount};
}

// Gives one normal for each dense point, in the same order, in a new array that the caller frees.
// Without a built definition the answer is null and err stays zero.
double* QoAtBoundaryNormals(const QoTAreaTarget* at, QoErr& err) {
  err = 0;
  if (!at || !at->defn || at->defn->denseCount < 1) return nullptr;
  const QoTAtAreaDefn* d = at->defn;
  auto* out = static_cast<double*>(
      QoMMemAlloc(3 * static_cast<size_t>(d->denseCount), sizeof(double), err));
  if (!out) return nullptr;
  for (int32_t i = 0; i < d->denseCount; ++i) {
    QoErr e = 0;
    QoAsCbSurfNormDetic(at->centralBody, d->denseLla[3 * i], d->denseLla[3 * i + 1], out + 3 * i,
                        e);
  }
  return out;
}

void QoAtAccessResetForTest();

void QoAtResetForTest() {
  // Makes the next build read the step setting again.
  gStep = -1.0;
  QoAtAccessResetForTest();
}

namespace {

QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(kSuffixes);
}

// Makes a record that is usable at once, with a body, a position and a frame, but without a ring
// or definition.
QoWord AtNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* at = QoMMemNew<QoTAreaTarget>(err);
  if (!at) return 0;
  at->attr.markerColor = QoGxNextDefaultColor();
  at->attr.polygonColor = at->attr.labelColor = at->attr.markerColor;
  at->attr.markerStyle = 1;
  at->attr.lineWidth = 1.0;
  QoErr e = 0;
  at->centralBody = QoAsCbGetDefault(e);
  // Set before QoAtSetPosition below, which works out the local time offset just when this flag is
  // on.
  at->autoLocalTime = 1;
  at->autoCentroid = 1;
  at->semiMajor = 300000.0;
  at->semiMinor = 150000.0;
  const double zero[3] = {0, 0, 0};
  QoAtSetPosition(at, zero, e);
  return reinterpret_cast<QoWord>(at);
}

QoWord AtUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!path || !at) {
    QoErr e;
    QoUtErrorPost(QO_AT_ERR_NULL, kSource, __LINE__, 0, e);
    return Fail(QO_AT_ERR_NULL, err);
  }
  QoErr e = 0;
  // Graphics still up go with the object.
  if (at->gfx) QoAtRemoveGfx(path, data, 0, e);
  QoMMemFree(at->points, e);
  QoMMemFree(at->fixedPoints, e);
  QoAtFreeDefinition(at);
  QoMMemFree(at->savedFlags, e);
  QoMMemFree(at, e);
  return 0;
}

QoWord LoadPP(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Reaches LoadPostDisplayTm through the method table, which resolves the access objects read as
  // names.
  ExecFirst(path, QO_LOCAL, "LoadPostDisplayTm", 0, err);
  return 0;
}

// Declared ahead for RefNotify; the definition stands with the display handlers below.
QoTDisplayIntvls* Display(QoWord data);

QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* note = reinterpret_cast<QoTRefNotify*>(arg);
  if (!note) {
    QoErr e;
    QoUtErrorPost(QO_AT_ERR_NULL, kSource, __LINE__, 0, e);
    return Fail(QO_AT_ERR_NULL, err);
  }
  return qoplace::RecalcOnRefNotify(path, Display(data), *note, err);
}

// Answers an address inside the definition, not a copy, so the points change with the next build.
// Without a definition the answer is 0 and no error.
QoWord Boundary(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  return at && at->defn ? reinterpret_cast<QoWord>(&at->defn->view) : 0;
}

// Copies each dense point into a block of its own as latitude, longitude in radians and altitude,
// so the answer outlives a rebuild. If an allocation fails, the list built so far is answered.
QoWord GetBoundary(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at || !at->pointCount || !at->points || !at->defn) return Fail(QO_AT_ERR_NULL, err);
  QoTList* list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!list) return 0;
  for (int32_t i = 0; i < at->defn->denseCount; ++i) {
    auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
    if (!p) break;
    std::memcpy(p, at->defn->denseLla + 3 * i, 3 * sizeof(double));
    QoUtListAddEntry(p, list, err);
  }
  return reinterpret_cast<QoWord>(list);
}

QoWord GetBoundaryNormals(const char*, QoWord data, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoAtBoundaryNormals(QoAtRec(data), err));
}

// The contour stays owned by the definition, and callers must not free it.
QoWord GetContour(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  return at && at->defn ? reinterpret_cast<QoWord>(&at->defn->contour) : 0;
}

QoWord GetMaxAngle(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  // Without a definition the angle is 0 and no error is set.
  gAns.maxAngle = at && at->defn ? at->defn->maxAngle : 0.0;
  return reinterpret_cast<QoWord>(&gAns.maxAngle);
}

QoWord LocalTimeOffset(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return Fail(QO_AT_ERR_NULL, err);
  gAns.localTime = at->localTimeOffset;
  return reinterpret_cast<QoWord>(&gAns.localTime);
}

QoWord Position(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!data) return Fail(QO_AT_ERR_NO_DATA, err);
  // Answers the record itself, so changes made to it later show through the pointer.
  return data;
}

QoWord ECFPosition(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return Fail(QO_AT_ERR_NULL, err);
  // A target at rest in the fixed frame has no velocity or acceleration there, so the six values
  // after the position stay zero. This lets the same handler serve CBFPosVelAcc in the table.
  std::memset(gAns.ecf, 0, sizeof gAns.ecf);
  std::memcpy(gAns.ecf, at->fixedPos, sizeof at->fixedPos);
  return reinterpret_cast<QoWord>(gAns.ecf);
}

QoWord ECIPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at || !arg) return Fail(QO_AT_ERR_NULL, err);
  const double zero[3] = {0, 0, 0};
  // arg points at the time. The zero velocity is that of the fixed frame; the inertial one,
  // written behind the position, comes from the body's rotation.
  QoAsCbFixedToInertial1Pt(at->centralBody, at->fixedPos, zero,
                           *reinterpret_cast<const double*>(arg), gAns.eci, gAns.eci + 3, err);
  return reinterpret_cast<QoWord>(gAns.eci);
}

QoWord CBIPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at || !arg) return Fail(QO_AT_ERR_NULL, err);
  const double zero[3] = {0, 0, 0};
  // Uses a block apart from ECIPosition's, so the two answers can be held at the same time.
  QoAsCbFixedToInertialAcc(at->centralBody, at->fixedPos, zero, zero,
                           *reinterpret_cast<const double*>(arg), gAns.cbi, gAns.cbi + 3,
                           gAns.cbi + 6, err);
  return reinterpret_cast<QoWord>(gAns.cbi);
}

QoWord CBFToLocal(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return 0;
  // Once there is a definition the frame at the centroid is answered, before that the one at the
  // position. Either way it is an address inside the record's data.
  return reinterpret_cast<QoWord>(at->defn ? at->defn->centroidMatrix : at->localFrame);
}

QoWord CentralBody(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  return at ? reinterpret_cast<QoWord>(at->centralBody) : 0;
}

QoWord SetPos(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return Fail(QO_AT_ERR_NO_DATA, err);
  if (!arg) return Fail(QO_AT_ERR_NULL, err);
  QoErr e = 0;
  QoAtSetPosition(at, reinterpret_cast<const double*>(arg), e);
  // The notice goes out even when the position reported an error, and an error of the notice takes
  // precedence over it.
  QoUtRefNotify(path, QO_REF_DATA, err);
  if (!err) err = e;
  return 0;
}

QoWord SetBoundary(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!at || !list) return Fail(QO_AT_ERR_NULL, err);
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  if (n < 3) return Fail(QO_AT_ERR_NULL, err);
  std::vector<double> pts;
  pts.reserve(3 * static_cast<size_t>(n));
  QoUtListIterate(list, e);
  // The loop stops at a null entry, so the number of points passed on is taken from what was
  // collected and not from n; QoAtSetBoundary then checks it again.
  while (auto* p = static_cast<const double*>(QoUtListNextEntry(list, e)))
    pts.insert(pts.end(), p, p + 3);
  QoAtSetBoundary(at, pts.data(), static_cast<int32_t>(pts.size() / 3), err);
  if (err) return 0;
  // Sent once the new ring is in place, so those notified see it; a refused ring sends nothing.
  QoUtRefNotify(path, QO_REF_DATA, err);
  return 0;
}

QoWord BuildAreaDefinition(const char*, QoWord data, QoWord, QoErr& err) {
  QoAtBuildAreaDefinition(QoAtRec(data), err);
  return 0;
}

QoWord SetLocalTimeOffset(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at || !arg) return Fail(QO_AT_ERR_NULL, err);
  // With autoLocalTime on, the next QoAtSetPosition replaces this value.
  at->localTimeOffset = *reinterpret_cast<const double*>(arg);
  return 0;
}

void FreeInnerList(void* p, QoErr& err) { QoUtListDelete(static_cast<QoTList*>(p), err); }
void FreeBlock(void* p, QoErr& err) { QoMMemFree(p, err); }

// Answers the ring as given, not the dense samples, in degrees and with the closing vertex
// repeated. The points sit in a list inside a list: deleting the outer one frees the inner one,
// which frees the points, so the caller has a single list to delete.
QoWord LatLonPoints(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return Fail(QO_AT_ERR_NULL, err);
  QoTList* outer = QoUtListCreate(FreeInnerList, nullptr, QO_LIST_APPEND, err);
  if (!outer) return 0;
  QoTList* inner = nullptr;
  if (at->pointCount > 0 && at->points) {
    inner = QoUtListCreate(FreeBlock, nullptr, QO_LIST_APPEND, err);
    for (int32_t i = 0; inner && i < at->pointCount; ++i) {
      auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
      if (!p) break;
      p[0] = at->points[3 * i] * kRadToDeg;
      p[1] = at->points[3 * i + 1] * kRadToDeg;
      // The altitude isn't an angle and is passed on unchanged.
      p[2] = at->points[3 * i + 2];
      QoUtListAddEntry(p, inner, err);
    }
  }
  QoUtListAddEntry(inner, outer, err);
  return reinterpret_cast<QoWord>(outer);
}

QoWord GetShapeType(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&gAns.shapeType);
}

// The display record lives inside the graphics, so an object without graphics has none. The shared
// handlers below take this function as their way to the record.
QoTDisplayIntvls* Display(QoWord data) {
  QoTAreaTarget* at = QoAtRec(data);
  return at && at->gfx ? &at->gfx->display : nullptr;
}
constexpr auto GetDisplayList = qoplace::GetDisplayList<Display>;
constexpr auto SetDisplayList = qoplace::SetDisplayList<Display>;
constexpr auto GetDisplayCmd = qoplace::GetDisplayCmd<Display>;
constexpr auto SetDisplayCmd = qoplace::SetDisplayCmd<Display>;
constexpr auto GetDisplayData = qoplace::GetDisplayData<Display>;

}  // namespace

// Defined with the access handlers.
QoWord QoAtBoundaryPtAccess(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtBoundaryPtInter(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtBoundaryPtTgtData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtBoundaryPtMinRange(const char* path, QoWord data, QoWord arg, QoErr& err);

namespace {

// The names are what ExecFirst is called with, so they must match the callers' spelling. A handler
// may stand under several names, as ECFPosition and GetShapeType do.
constexpr QoTMethod kMethods[] = {
    {"AnimCycle", QoAtAnimCycle, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"NEW", AtNew, 0},
    {"LOAD", QoAtLoad, 0},
    {"SAVE", QoAtSave, 0},
    {"UNLOAD", AtUnload, 0},
    {"LOADPP", LoadPP, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"PosIsStatic", QoUtAnswerZero, 0},
    {"ProjToGround", QoUtAnswerOne, 0},
    {"Boundary", Boundary, 0},
    {"GetBoundary", GetBoundary, 0},
    {"GetBoundaryNormals", GetBoundaryNormals, 0},
    {"BoundaryPtAccess", QoAtBoundaryPtAccess, 0},
    {"BoundaryPtInter", QoAtBoundaryPtInter, 0},
    {"BoundaryPtTgtData", QoAtBoundaryPtTgtData, 0},
    {"BoundaryPtMinRange", QoAtBoundaryPtMinRange, 0},
    {"GetContour", GetContour, 0},
    {"GetMaxAngle", GetMaxAngle, 0},
    {"LocalTimeOffset", LocalTimeOffset, 0},
    {"Position", Position, 0},
    {"ECFPosition", ECFPosition, 0},
    {"ECIPosition", ECIPosition, 0},
    {"CBFPosVelAcc", ECFPosition, 0},
    {"CBIPosVelAcc", CBIPosVelAcc, 0},
    {"CBFToLocal", CBFToLocal, 0},
    {"CentralBody", CentralBody, 0},
    {"SetPos", SetPos, 0},
    {"SetBoundary", SetBoundary, 0},
    {"BuildAreaDefinition", BuildAreaDefinition, 0},
    {"SetLocalTimeOffset", SetLocalTimeOffset, 0},
    {"LatLonPoints", LatLonPoints, 0},
    {"GetDisplayList", GetDisplayList, 0},
    {"SetDisplayList", SetDisplayList, 0},
    {"GetDisplayCmd", GetDisplayCmd, 0},
    {"SetDisplayCmd", SetDisplayCmd, 0},
    {"GetDisplayData", GetDisplayData, 0},
    {"RecalcDisplayTm", RecalcDisplayTm, 0},
    {"LoadPostDisplayTm", LoadPostDisplayTm, 0},
    {"GetShapeType", GetShapeType, 0},
    {"Receiver", GetShapeType, 0},
    {"Transmitter", GetShapeType, 0},
};

}  // namespace

const QoTMethod* QoAtMethods(int32_t* count) {
  // A caller that doesn't need the size may pass null.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
