// Vehicle graphics: the graphics record and its segment tree, the static drawing (ground
// track, pass labels, turn markers), the lead/trail windows, the display-flag messages,
// blinking on the event loop, and picks on the ground track.
#include "objects/vehicles/graphics/QoVeGfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtScalar.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kSrc = "QoVeGfxOps";
constexpr double kDeg = 180.0 / M_PI;
// Serves as an unbounded time. Added to or taken from an animation time it swamps that time, so t
// - 1e20 and t + 1e20 reach past the samples on either side. The pair start 1e20, stop -1e20 is
// the empty window, because its stop lies before its start.
constexpr double kHuge = 1e20;
constexpr uint32_t kBlinkPeriodMs = 1000;
// Points in a full chunk of the ground track. QoVeGndTrkChunks writes the step between chunks as
// the literal 239, one less than this, so the two have to change together.
constexpr int32_t kChunk = 240;
constexpr double kPassLabelWest = 8.726646e-05;  // 0.005 degrees

// One set serves the whole process. Until made is set, QoVeDefaultLeadTrail returns null, while
// the marker style can be read from the start.
struct Defaults {
  bool made = false;
  QoTVeLeadTrail lt{};
  int32_t markerStyle = 4;
};
Defaults& Def() {
  static Defaults d;
  return d;
}

// Handlers return this call's result directly, so a null argument gives both the code in err and a
// returned 0. The error of the posting itself goes to a separate variable and cannot overwrite
// that code.
QoWord PostNull(int line, QoErr& err) {
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_NULL, kSrc, line, 0, e);
  err = QO_VE_ERR_NULL;
  return 0;
}

QoTVehicle* Veh(QoWord data) { return reinterpret_cast<QoTVehicle*>(data); }

// The ground track, the pass labels and the in-view intervals are drawn only when this holds. A
// path with no body set gives false.
bool OnDefaultBody(const QoTVehicle* veh) {
  QoErr e = 0;
  return veh->path.ephem.cb && veh->path.ephem.cb == QoAsCbGetDefault(e);
}

void ClearSeg(QoTVeGfxSeg& s) {
  QoGxSegClear(s.id);
  s.drawn = 0;
}

// Setting the pointers to null matters as much as the freeing: for the all-data and no-pass
// settings QoVeLeadTrailWindow keeps an existing window without looking at its bounds, so one left
// from older settings would stay in force.
void ForgetWindows(QoTVeLeadTrail& lt) {
  QoErr e = 0;
  QoMMemFree(lt.gtWindow, e);
  QoMMemFree(lt.orbitWindow, e);
  lt.gtWindow = lt.orbitWindow = nullptr;
}

void ClearAnim(QoTVeGfx* g) {
  for (int32_t s : {QO_VE_SEG_MARKER, QO_VE_SEG_CONTOURS, QO_VE_SEG_ORBIT_LT, QO_VE_SEG_GT_LT})
    ClearSeg(g->seg[s]);
  ForgetWindows(g->leadTrail);
}

// The lead/trail windows go too, through ClearAnim, so a window needed for the next drawing has to
// be computed after this call, as QoVeGndTrkDraw does.
void ClearAll(QoTVehicle* veh, QoTVeGfx* g) {
  ClearAnim(g);
  for (int32_t s :
       {QO_VE_SEG_GNDTRACK, QO_VE_SEG_PASSLABELS, QO_VE_SEG_SWATH, QO_VE_SEG_TURNMARKERS})
    ClearSeg(g->seg[s]);
  QoVeEclipseClearGfx(veh);
}

// Gives seconds to one side of the current time. With a period of 6000 and a fraction of 1.0 an
// orbit gets 3000 to each side and other paths 6000. The quarter, half and full types also read
// the stored fraction; nothing here derives it from the type. Types not listed, such as no pass,
// give 0.
double Duration(int32_t type, double frac, double time, double period, bool orbit) {
  switch (type) {
    case QO_VE_LT_TIME:
      return time;
    case QO_VE_LT_FRACPASS:
    case QO_VE_LT_QUARTERPASS:
    case QO_VE_LT_HALFPASS:
    case QO_VE_LT_FULLPASS:
      return orbit ? frac * period * 0.5 : frac * period;
    case QO_VE_LT_ALLDATA:
    case QO_VE_LT_ONEPASS:
      return kHuge;
    default:
      return 0.0;
  }
}

// The pass interval holding t, computing the passes when the path has none.
const QoTUtInterval* CurrentPass(QoTVePath* path, double t) {
  if (!path->passDefn) return nullptr;
  QoErr e = 0;
  if (!path->passDefn->passList || QoUtListNumEntries(path->passDefn->passList, e) == 0)
    QoVePathCalcPasses(path, e);
  // Checked again because the calculation above may have left the path without a list. A null
  // result, here or from the search, means that no pass holds t.
  if (!path->passDefn->passList) return nullptr;
  e = 0;
  return QoUtIntervalListFind(t, path->passDefn->passList, nullptr, e);
}

// Reuses the interval if there is one. If the allocation fails the window stays null, which the
// drawing code takes as no limit at all, not as an empty window.
void SetWindow(QoTUtInterval** w, double start, double stop) {
  QoErr e = 0;
  if (!*w) *w = QoMMemNew<QoTUtInterval>(e);
  if (!*w) return;
  (*w)->start = start;
  (*w)->stop = stop;
}

// The list is made with QoUtIntervalFree as its free routine, so the intervals put in by
// AddInterval belong to it and callers delete just the list.
QoTList* NewIntervalList(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
void AddInterval(QoTList* l, double a, double b) {
  QoErr e = 0;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (!iv) return;
  iv->start = a, iv->stop = b;
  QoUtListAddEntry(iv, l, e);
}

// The force flag is set before the message goes up, so that the update it starts already finds the
// flag set.
void Redraw(const char* path) {
  QoErr e = 0;
  QoGxSetForceRedraw(1);
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
}

// A timer id of 0 means that no blink is running, which is what QoVeBlinkGfx tests. Without a
// timer this just resets the two fields.
void StopBlink(QoTVeGfx* g) {
  if (g->blinkTimer) pyx::CurrentEventLoop().RemoveTimer(g->blinkTimer);
  g->blinkTimer = 0;
  g->blinkSteps = 0;
}

}  // namespace

// Adds one line in the form the view needs. Kind 0 gets latitudes and longitudes, kind 2 gets
// those and the body-fixed points, and kind 1 gets the body-fixed points alone. When lla is null,
// every kind falls back to the body-fixed points, and with neither table nothing is added. A
// single point makes no line.
void QoVeGfxAddPath(const double* lla, const double* fixed, int32_t n, int32_t viewKind) {
  if (n < 2) return;
  if (viewKind != 1 && lla) {
    // the degrees go straight into the arrays the map line keeps
    QoErr e = 0;
    const size_t m = static_cast<size_t>(n);
    auto* lat = static_cast<double*>(QoMMemAllocNoZero(m, sizeof(double), e));
    auto* lon = lat ? static_cast<double*>(QoMMemAllocNoZero(m, sizeof(double), e)) : nullptr;
    double* fx = lon && viewKind == 2 && fixed
                     ? static_cast<double*>(QoMMemAllocNoZero(3 * m, sizeof(double), e))
                     : nullptr;
    // The arrays are needed together, so if one allocation fails the others are released and no
    // line is added. On success they are handed to the map line and must not be freed here.
    if (!lat || !lon || (viewKind == 2 && fixed && !fx)) {
      for (double* a : {lat, lon, fx}) QoMMemFree(a, e);
      return;
    }
    // The input holds triples of latitude, longitude and altitude in radians. They are split into
    // two separate arrays in degrees, and the altitude is dropped.
    for (size_t i = 0; i < m; ++i) lat[i] = lla[3 * i] * kDeg, lon[i] = lla[3 * i + 1] * kDeg;
    if (fx) std::memcpy(fx, fixed, 3 * m * sizeof(double));
    QoGxAppendMapLine(QoGxMapLineElemNew(n, fx, lat, lon, nullptr, 0));
  } else if (fixed) {
    QoGxAddMapLineElem(nullptr, nullptr, fixed, n, 0);
  }
}

// Cuts the part from start to stop out of a sample table, adding interpolated points where the
// ends fall between samples. For times 0, 10, 20, 30 with start 5 and stop 25 the result holds 5,
// 10, 20, 25, and samples reports first 1, last 2 and both ends interpolated. The output vectors
// are emptied first, so callers can reuse them. It returns false when fewer than two points
// result.
bool QoVeGfxPiece(const double* times, const double* pos, const double* vel, int32_t count,
                  double start, double stop, std::vector<double>& outPos,
                  std::vector<double>* outVel, std::vector<double>* outTimes,
                  QoTVePieceSamples* samples) {
  outPos.clear();
  if (outVel) outVel->clear();
  if (outTimes) outTimes->clear();
  // Rejects an empty table, a span wholly before or after the samples, and a reversed span such as
  // the empty lead/trail window. The searches below then have an end inside the table to look for.
  if (count <= 0 || start > times[count - 1] || stop < times[0] || stop < start) return false;
  QoErr e = 0;
  int32_t oor = 0;
  auto push = [&](double t, const double* p, const double* v) {
    outPos.insert(outPos.end(), p, p + 3);
    if (outVel) outVel->insert(outVel->end(), v, v + 3);
    if (outTimes) outTimes->push_back(t);
  };
  // The ends come from the same table as the samples (cubic), so a piece never mixes frames
  // or theories with the path's own state query.
  int32_t cached = 0;
  auto interpolated = [&](double t) {
    double p[3], v[3] = {0, 0, 0};
    QoErr se = 0;
    cached = QoAsPosVelInterp(t, times, pos, vel, count, cached, 3, p, outVel ? v : nullptr, se);
    if (cached < 0) cached = 0;
    push(t, p, v);
  };
  int32_t i = start <= times[0] ? 0 : QoUtTableSearch(start, times, count, &oor, e);
  if (i < 0) i = 0;
  int32_t first = i;
  // A start that falls exactly on a sample is taken from the table, not interpolated, so that the
  // point does not appear twice.
  const bool startInterpolated = start > times[0] && times[i] != start;
  if (startInterpolated) {
    interpolated(start);
    first = i + 1;
  }
  const int32_t j =
      stop >= times[count - 1] ? count - 1 : QoUtTableSearch(stop, times, count, &oor, e);
  // With both ends between the same two samples there is nothing to copy: for samples at 10 and 20
  // and a span from 12 to 18, first is 2 and j is 1, and the piece is the two interpolated ends.
  if (first <= j) {  // the samples between, as one block each
    const size_t n = static_cast<size_t>(j - first + 1);
    outPos.reserve(3 * (n + 2));
    outPos.insert(outPos.end(), pos + 3 * first, pos + 3 * (j + 1));
    if (outVel) {
      if (vel)
        outVel->insert(outVel->end(), vel + 3 * first, vel + 3 * (j + 1));
      else
        outVel->resize(outVel->size() + 3 * n, 0.0);
    }
    if (outTimes) outTimes->insert(outTimes->end(), times + first, times + j + 1);
  }
  // A stop at or beyond the last sample adds no point, since the table ends there and the piece is
  // not extrapolated.
  const bool stopInterpolated = times[j] < stop && j < count - 1;
  if (stopInterpolated) interpolated(stop);
  if (samples) *samples = {first, j, startInterpolated, stopInterpolated};
  return outPos.size() >= 6;
}

// ---- defaults

const QoTVeLeadTrail* QoVeDefaultLeadTrail() { return Def().made ? &Def().lt : nullptr; }

// Fills the shared defaults. Each vehicle copies them in QoVeInitGfx, so a later call changes what
// new vehicles get and leaves existing ones as they are.
void QoVeMakeDefaultLeadTrail(int32_t classType) {
  QoTVeLeadTrail& lt = Def().lt;
  lt = QoTVeLeadTrail{};
  lt.GtLeadingType = QO_VE_LT_ALLDATA, lt.GtLeadingFrac = 1.0, lt.GtLeadingTime = 2400;
  lt.GtTrailingType = QO_VE_LT_ALLDATA, lt.GtTrailingFrac = 1.0, lt.GtTrailingTime = 1200;
  lt.OrbitLeadingType = QO_VE_LT_ONEPASS, lt.OrbitLeadingFrac = 1.0, lt.OrbitLeadingTime = 2400;
  lt.OrbitTrailingType = QO_VE_LT_ONEPASS, lt.OrbitTrailingFrac = 1.0, lt.OrbitTrailingTime = 1200;
  // Class types 1 and 2 override all four directions with one type, but the fractions and times
  // set above remain.
  if (classType == 1 || classType == 2) {
    const int32_t t = classType == 1 ? QO_VE_LT_FULLPASS : QO_VE_LT_ALLDATA;
    lt.GtLeadingType = lt.GtTrailingType = lt.OrbitLeadingType = lt.OrbitTrailingType = t;
  }
  Def().made = true;
}

int32_t QoVeDefaultMarkerStyle() { return Def().markerStyle; }
void QoVeSetDefaultMarkerStyle(int32_t style) { Def().markerStyle = style; }
void QoVeGfxResetForTest() { Def() = Defaults{}; }

// ---- lead and trail

void QoVeLeadTrailDurations(QoTVeLeadTrail* lt, QoVePathKind kind) {
  if (!lt) return;
  const bool orbit = kind == QO_VE_PATH_ORBIT;
  const double p = lt->period;
  // Index 0 is the trailing side and index 1 the leading side, the order QoVeLeadTrailWindow
  // expects in dur. The period has to be set before this call, because the fractional types
  // multiply by it.
  lt->gtDur[0] = Duration(lt->GtTrailingType, lt->GtTrailingFrac, lt->GtTrailingTime, p, orbit);
  lt->gtDur[1] = Duration(lt->GtLeadingType, lt->GtLeadingFrac, lt->GtLeadingTime, p, orbit);
  lt->orbitDur[0] =
      Duration(lt->OrbitTrailingType, lt->OrbitTrailingFrac, lt->OrbitTrailingTime, p, orbit);
  lt->orbitDur[1] =
      Duration(lt->OrbitLeadingType, lt->OrbitLeadingFrac, lt->OrbitLeadingTime, p, orbit);
}

// Tells whether the drawn part of the track depends on the current time. All data on both sides or
// nothing on both sides does not; each other pairing does, including all data on one side with
// nothing on the other, where one end sits at t.
bool QoVeLeadTrailMoves(const QoTVeLeadTrail* lt) {
  const int32_t a = lt->GtLeadingType, b = lt->GtTrailingType;
  return !((a == QO_VE_LT_ALLDATA && b == QO_VE_LT_ALLDATA) ||
           (a == QO_VE_LT_NOPASS && b == QO_VE_LT_NOPASS));
}

// Updates the window and returns 1 when it was set, 0 when the existing one still holds. Trailing
// time is dur[0] and leading time dur[1]: with 1200 and 2400 at t = 5000 the window runs from 3800
// to 7400. The caller owns *w and must drop it when the lead or trail types change.
int32_t QoVeLeadTrailWindow(QoTVePath* path, int32_t trail, int32_t lead, const double dur[2],
                            double t, QoTUtInterval** w, QoErr& err) {
  err = 0;
  if (!w || !dur) return PostNull(__LINE__, err), 0;
  if (trail == QO_VE_LT_NOPASS && lead == QO_VE_LT_NOPASS) {
    // This window does not depend on t, so an existing one is kept as it stands and its bounds are
    // not checked.
    if (*w) return 0;
    SetWindow(w, kHuge, -kHuge);
    return 1;
  }
  if (trail == QO_VE_LT_ALLDATA && lead == QO_VE_LT_ALLDATA) {
    if (*w) return 0;
    SetWindow(w, -kHuge, kHuge);
    return 1;
  }
  // Neither side follows a pass, so the durations are enough and the passes are not looked up. All
  // data on one side works through its huge duration: trailing all data with no leading part gives
  // t - 1e20 to t.
  if (trail != QO_VE_LT_ONEPASS && lead != QO_VE_LT_ONEPASS) {
    SetWindow(w, t - dur[0], t + dur[1]);
    return 1;
  }
  // While t stays inside the pass already held, the window is unchanged and the pass search is
  // skipped. This needs both sides to follow the pass, as otherwise one end moves with t.
  if (trail == QO_VE_LT_ONEPASS && lead == QO_VE_LT_ONEPASS && *w && t >= (*w)->start &&
      t <= (*w)->stop)
    return 0;
  const QoTUtInterval* pass = path ? CurrentPass(path, t) : nullptr;
  // With no pass at this time the window becomes empty, even if the other side has a plain
  // duration.
  if (!pass) {
    SetWindow(w, kHuge, -kHuge);
    return 1;
  }
  SetWindow(w, trail == QO_VE_LT_ONEPASS ? pass->start : t - dur[0],
            lead == QO_VE_LT_ONEPASS ? pass->stop : t + dur[1]);
  return 1;
}

// ---- ground track

struct QoTVeGtLla {
  const QoTAsCentBody* cb = nullptr;
  double shape[7] = {};   // what the body's conversion reads of its shape
  uint64_t revision = 0;  // of the ephemeris the points were converted from
  size_t count = 0;       // points held
  size_t room = 0;
  std::unique_ptr<double[]> lla;  // filled, never zeroed
};

namespace {

// Flattens the shape values into plain doubles, so that two shapes can be compared with one
// memcmp. The order and the number of entries have to match the shape array in QoTVeGtLla.
void ShapeKey(const QoTAsCentBody* cb, double (&key)[7]) {
  key[0] = cb->ShapeCode, key[1] = cb->HasShapeParams;
  key[2] = cb->ShapeParams[0], key[3] = cb->ShapeParams[1], key[4] = cb->ShapeParams[2];
  key[5] = cb->RefDistance, key[6] = cb->MinRadius;
}

}  // namespace

// Returns the latitude, longitude and altitude of each ephemeris point, converting just those not
// yet held. With 1000 points held and 1200 in the ephemeris, the last 200 are converted. The table
// belongs to the graphics record, so the caller must not free it, and the pointer may go stale at
// the next call, when a longer ephemeris replaces the table.
const double* QoVeGndTrkLla(QoTVehicle* veh) {
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g) return nullptr;
  const QoTVeEphem& eph = veh->path.ephem;
  if (!eph.cb || eph.count <= 0 || !eph.positions) return nullptr;
  if (!g->gtLla) g->gtLla = new QoTVeGtLla;
  QoTVeGtLla& c = *g->gtLla;
  const size_t n = static_cast<size_t>(eph.count);
  // Points stay valid while the body, its shape and the ephemeris' revision are unchanged;
  // points added at the end since are converted alone.
  double shape[7];
  ShapeKey(eph.cb, shape);
  size_t keep = 0;
  // The revision has to stay the same when points are merely appended and change when existing
  // points do, or old conversions would be kept for moved points. The smaller of the two counts
  // covers an ephemeris that has become shorter.
  if (c.cb == eph.cb && c.count > 0 && c.revision == eph.revision &&
      std::memcmp(c.shape, shape, sizeof shape) == 0)
    keep = std::min(n, c.count);
  c.cb = eph.cb;
  std::memcpy(c.shape, shape, sizeof shape);
  c.revision = eph.revision;
  // The kept points are copied before the old table is replaced, since assigning the new one frees
  // it.
  if (n > c.room) {
    auto lla = std::make_unique_for_overwrite<double[]>(3 * n);
    if (keep > 0) std::memcpy(lla.get(), c.lla.get(), 3 * keep * sizeof(double));
    c.lla = std::move(lla);
    c.room = n;
  }
  c.count = n;
  if (keep < n) {
    // straight into the kept table: the conversion fills a table it is given
    double* out = c.lla.get() + 3 * keep;
    QoErr e = 0;
    QoAsCbCartToLLA(eph.cb, eph.positions + 3 * keep, nullptr, static_cast<int32_t>(n - keep), 1,
                    &out, nullptr, e);
  }
  return c.lla.get();
}

// A null result is normal here: it makes the drawing pass on body-fixed points, either because the
// view takes nothing else or because nothing can be painted yet.
const double* QoVeGndTrkLlaToDraw(QoTVehicle* veh, int32_t viewKind) {
  return viewKind == 1 || !QoGxCanPaint() ? nullptr : QoVeGndTrkLla(veh);
}

// Splits the points into index ranges that share their end points, so the line has no gaps between
// chunks. For 480 points the ranges are 0 to 239, 239 to 478 and 478 to 479. At most max ranges
// are written, and the return value is the number written.
int32_t QoVeGndTrkChunks(int32_t count, int32_t (*chunks)[2], int32_t max) {
  int32_t n = 0;
  const int32_t full = count / kChunk;
  for (int32_t k = 0; k < full && n < max; ++k, ++n)
    chunks[n][0] = 239 * k, chunks[n][1] = 239 * k + 239;
  // The rest is measured from the last shared point. For exactly 240 points the first range
  // already ends at 239, the last index, and no further range is made.
  if (n < max && 239 * full < count - 1) chunks[n][0] = 239 * full, chunks[n][1] = count - 1, ++n;
  return n;
}

// Draws the parts of the given points that lie in both interval lists; a null list sets no limit.
// With a slot, the segment is opened, given the colour, style and width, and closed again. Without
// one, the lines go into whatever segment the caller has open and those three arguments are
// ignored. Both lists stay the caller's.
void QoVeGndTrkDrawIntervals(QoTVehicle* veh, QoTAsCentBody* cb, QoTList* intervals,
                             QoTList* display, const double* pos, const double* lla,
                             const double* times, int32_t count, QoTVeGfxSeg* slot,
                             int32_t viewKind, int32_t color, int32_t style, double width,
                             QoErr& err) {
  err = 0;
  if ((!pos && !lla) || !times || count <= 0 || !cb) return (void)PostNull(__LINE__, err);
  QoErr e = 0;
  std::vector<double> fixedOwn;
  // When the caller has just latitudes and longitudes, the body-fixed points are made here,
  // because the cutting and interpolation below work on those.
  if (!pos) {
    fixedOwn.resize(3 * count);
    for (int32_t i = 0; i < count; ++i)
      QoAsCb1PtLLAToCart(cb, lla + 3 * i, nullptr, &fixedOwn[3 * i], nullptr, e);
    pos = fixedOwn.data();
  }
  // Holds a list made here and stays null when a caller's list is used directly, so that the
  // deletion at the end touches nothing that belongs to the caller.
  QoTList* own = nullptr;
  QoTList* draw = nullptr;
  if (intervals && display) {
    own = NewIntervalList(e);
    QoUtIntervalListIntersect(intervals, display, own, e);
    draw = own;
  } else if (intervals || display) {
    draw = intervals ? intervals : display;
  } else {
    own = NewIntervalList(e);
    AddInterval(own, times[0], times[count - 1]);
    draw = own;
  }
  if (slot) {
    QoGxSegOpen(slot->id);
    QoGxSetLineColor(color);
    QoGxSetLineStyle(style);
    QoGxSetLineWidth(width);
  }
  // With nothing to paint on, flat views get the body-fixed points alone: the map converts
  // them when it first paints, so a run without a display converts none.
  const bool wantLla = (viewKind == 0 || viewKind == 2) && QoGxCanPaint();
  std::vector<double> pf, pieceLla;
  const int32_t n = QoUtListNumEntries(draw, e);
  // List entries are counted from 1, so the loop runs up to and including n.
  for (int32_t k = 1; k <= n; ++k) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(k, draw, e));
    if (!iv || iv->start > times[count - 1] || iv->stop < times[0] || iv->stop < iv->start)
      continue;
    // a piece over every sample is the tables as they are, with no copy of either
    if (iv->start <= times[0] && iv->stop >= times[count - 1] && count >= 2 && (!wantLla || lla)) {
      QoVeGfxAddPath(wantLla ? lla : nullptr, pos, count, viewKind);
      continue;
    }
    QoTVePieceSamples samples{};
    QoVeGfxPiece(times, pos, nullptr, count, iv->start, iv->stop, pf, nullptr, nullptr, &samples);
    const int32_t m = static_cast<int32_t>(pf.size() / 3);
    // An interval that meets the samples in a single point leaves no line to draw.
    if (m < 2) continue;
    double* llaOut = nullptr;
    if (wantLla && lla) {
      // The samples' points are known: convert the interpolated ends only.
      pieceLla.resize(3 * static_cast<size_t>(m));
      // With an interpolated start, slot 0 belongs to that point and the copied samples begin at
      // slot 1; without one they begin at slot 0. In the 5, 10, 20, 25 case two known points are
      // copied to slots 1 and 2, and slots 0 and 3 are converted.
      const int32_t s0 = samples.startInterpolated ? 1 : 0;
      const int32_t ns = samples.last - samples.first + 1;
      if (ns > 0) std::memcpy(&pieceLla[3 * s0], lla + 3 * samples.first, 3 * ns * sizeof(double));
      for (int32_t end :
           {samples.startInterpolated ? 0 : -1, samples.stopInterpolated ? m - 1 : -1}) {
        if (end < 0) continue;
        // Starting from a null pointer lets the conversion supply the table, which is copied from
        // and then freed here. QoVeGndTrkLla uses the other form and hands over a table to be
        // filled.
        double* one = nullptr;
        QoAsCbCartToLLA(cb, &pf[3 * end], nullptr, 1, 1, &one, nullptr, e);
        if (one) std::memcpy(&pieceLla[3 * end], one, 3 * sizeof(double));
        QoMMemFree(one, e);
      }
      QoVeGfxAddPath(pieceLla.data(), pf.data(), m, viewKind);
      continue;
    }
    if (wantLla) QoAsCbCartToLLA(cb, pf.data(), nullptr, m, 1, &llaOut, nullptr, e);
    QoVeGfxAddPath(llaOut, pf.data(), m, viewKind);
    QoMMemFree(llaOut, e);
  }
  if (slot) {
    QoGxSegClose(slot->id);
    slot->drawn = 1;
  }
  // Done with or without a slot, so a caller drawing into its own open segment has width 1.0
  // afterwards.
  QoGxSetLineWidth(1.0);
  if (own) QoUtListDelete(own, e);
}

// Clears the vehicle's drawing and hands the segment a function that draws the track. Any window
// that varies with time puts the track in the animated segment, which QoVeClearAnimGfx also
// clears; a fixed one goes in the static segment. An empty ephemeris gives an error and leaves the
// present drawing alone.
void QoVeGndTrkDraw(const char* path, QoTVehicle* veh, const QoTVeAnimData* anim, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!veh || !g || !anim) return (void)PostNull(__LINE__, err);
  const QoTVeEphem& eph = veh->path.ephem;
  if (eph.count <= 0 || !eph.positions) {
    err = QO_VE_ERR_NO_PASSES;
    return;
  }
  QoErr e = 0;
  (void)path;
  // Clearing both possible track segments, and not just the one chosen below, keeps an old track
  // from staying on when the lead/trail setting changes from moving to fixed.
  ClearAll(veh, g);
  const bool moves = QoVeLeadTrailMoves(&g->leadTrail);
  QoTVeGfxSeg* slot = &g->seg[moves ? QO_VE_SEG_GT_LT : QO_VE_SEG_GNDTRACK];
  QoGxSetSegSharedMode(1);
  if (moves) QoGxSetSegDynamicMode(1);
  if (g->ShowGndTrack && OnDefaultBody(veh)) {
    QoVeLeadTrailWindow(&veh->path, g->leadTrail.GtTrailingType, g->leadTrail.GtLeadingType,
                        g->leadTrail.gtDur, anim->time, &g->leadTrail.gtWindow, e);
    const QoTUtInterval* w = g->leadTrail.gtWindow;
    // the lines are made from the tables as they stand now, or, where nothing paints until a
    // picture is made, when one is: the window and the attributes are those of this drawing
    const bool windowed = w != nullptr;
    // The window is copied by value because the one in the record is freed by the next clear,
    // which may come before or after the lines are made. The vehicle is captured as a pointer, so
    // its ephemeris is read when the function runs, and the counts and tables are checked again
    // there.
    const QoTUtInterval window = w ? *w : QoTUtInterval{};
    const int32_t viewKind = anim->viewKind, color = veh->attr.GroundTrackColor,
                  style = veh->attr.LineStyle;
    const double width = veh->attr.LineWidth;
    slot->drawn = 1;  // cleared, a waiting fill goes with the segment
    QoGxSegFill(slot->id, [=]() {
      const QoTVeEphem& now = veh->path.ephem;
      if (now.count <= 0 || !now.positions || !now.times) return;
      QoErr fe = 0;
      // The function can run later, under some other dynamic mode, so it notes the mode in force
      // and puts it back at its end.
      const bool dynamic = QoGxGetSegDynamicMode() != 0;
      QoGxSetSegSharedMode(1);
      if (moves) QoGxSetSegDynamicMode(1);
      const double* lla = QoVeGndTrkLlaToDraw(veh, viewKind);
      std::vector<int32_t[2]> chunks((now.count + kChunk - 1) / kChunk + 1);
      const int32_t nc =
          QoVeGndTrkChunks(now.count, chunks.data(), static_cast<int32_t>(chunks.size()));
      for (int32_t c = 0; c < nc; ++c) {
        const int32_t a = chunks[c][0], b = chunks[c][1];
        // Narrows the chunk's own time span to the window. For a chunk from 1000 to 2000 and a
        // window from 1500 to 4000 the span is 1500 to 2000. The empty window gives a stop before
        // the start for each chunk, so all are skipped.
        const double t0 = std::max(now.times[a], windowed ? window.start : -kHuge);
        const double t1 = std::min(now.times[b], windowed ? window.stop : kHuge);
        if (t1 < t0) continue;
        QoTList* span = NewIntervalList(fe);
        AddInterval(span, t0, t1);
        // The position, latitude/longitude and time tables are all shifted to the chunk's first
        // point, and have to be shifted together, because the callee indexes them in step from 0.
        QoVeGndTrkDrawIntervals(veh, now.cb, span, now.displayIntervals, now.positions + 3 * a,
                                lla ? lla + 3 * a : nullptr, now.times + a, b - a + 1, slot,
                                viewKind, color, style, width, fe);
        QoUtListDelete(span, fe);
      }
      QoGxSetSegDynamicMode(dynamic ? 1 : 0);
    });
  }
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
}

namespace {

// Has to run after QoVeGndTrkDraw, whose window it uses to choose the passes. The old labels are
// cleared before the conditions are tested, so switching off the labels or the track removes them.
void PassLabels(QoTVehicle* veh, QoTVeGfx* g) {
  QoTVeGfxSeg& s = g->seg[QO_VE_SEG_PASSLABELS];
  ClearSeg(s);
  QoTVePath* path = &veh->path;
  if (!g->ShowPassLabel || !g->ShowGndTrack || !OnDefaultBody(veh) || path->ephem.count <= 0 ||
      !path->passDefn)
    return;
  QoErr e = 0;
  if (!path->passDefn->passList || QoUtListNumEntries(path->passDefn->passList, e) == 0)
    QoVePathCalcPasses(path, e);
  if (!path->passDefn->passList) return;
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(s.id);
  QoGxSetTextColor(veh->attr.GroundTrackColor);
  const QoTUtInterval* w = g->leadTrail.gtWindow;
  const int32_t n = QoUtListNumEntries(path->passDefn->passList, e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* iv =
        static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(k, path->passDefn->passList, e));
    auto* pass = iv ? static_cast<const QoTAsPass*>(iv->extra) : nullptr;
    if (!pass || pass->passNumber <= 0 || !pass->start) continue;
    double a = iv->start, b = iv->stop;
    // The clipped times decide whether the pass is labelled, not where. A pass from 100 to 200
    // with a window from 150 to 400 still gets its label, placed at the start of the pass.
    if (w) a = std::max(a, w->start), b = std::min(b, w->stop);
    if (b < a) continue;
    if (QoTList* d = path->ephem.displayIntervals) {
      QoTUtInterval probe{a, b, 0, nullptr};
      if (!QoUtIntervalListOverlaps(&probe, d, e)) continue;
    }
    double lla[3];
    QoAsCb1PtCartToLLA(path->ephem.cb, pass->start->fixedPos, nullptr, lla, nullptr, e);
    // The shift is made in longitude and the point converted back, so that the two positions given
    // to the label agree.
    lla[1] -= kPassLabelWest;
    double fixed[3];
    QoAsCb1PtLLAToCart(path->ephem.cb, lla, nullptr, fixed, nullptr, e);
    char text[16];
    std::snprintf(text, sizeof text, "%d", pass->passNumber);
    QoTGxLatLon ll{lla[0], lla[1], 0, 0};
    QoGxAddMapLabel(path->ephem.cb, &ll, fixed, 0, 0, text, veh->attr.FontStyle);
  }
  QoGxSegClose(s.id);
  QoGxSetSegSharedMode(0);
  s.drawn = 1;
}

void TurnMarkers(QoTVehicle* veh, QoTVeGfx* g) {
  QoTVeGfxSeg& s = g->seg[QO_VE_SEG_TURNMARKERS];
  if (s.drawn) ClearSeg(s);
  // The cast is valid only for a route whose propagation data is a QoTVeArc. QoVeDrawGfx checks
  // the path kind and the propagator name before calling.
  const auto* route = static_cast<const QoTVeArc*>(veh->path.propData);
  if (!route || !g->ShowTurnMarkers || route->waypoints.empty()) return;
  QoErr e = 0;
  const int32_t kind = QoGxMapGetProjectionKind();
  QoTAsCentBody* cb = veh->path.ephem.cb;
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(s.id);
  QoGxSetMarkerColor(veh->attr.SwathColor);
  auto mark = [&](const QoTVeWaypoint* w, int32_t style) {
    const double lla[3] = {w->lat, w->lon, w->alt};
    double fixed[3];
    QoAsCb1PtLLAToCart(cb, lla, nullptr, fixed, nullptr, e);
    QoTGxLatLon ll{w->lat, w->lon, 0, 0};
    QoGxAddMapMarker(cb, &ll, kind == 1 || kind == 2 ? fixed : nullptr, 0, kind == 1 ? 1 : 0,
                     style);
  };
  for (const QoTVeWaypoint& w : route->waypoints) {
    // The turn points are drawn only as a complete set of three; a waypoint without a full turn
    // gets just its own marker.
    if (w.turnEntry && w.turnCentre && w.turnExit) {
      mark(w.turnEntry, 4);
      mark(w.turnCentre, 0);
      mark(w.turnExit, 4);
    }
    mark(&w, 3);
  }
  QoGxSegClose(s.id);
  QoGxSetSegSharedMode(0);
  s.drawn = 1;
}

}  // namespace

// ---- class handlers

QoWord QoVeInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  if (!path || !veh) return PostNull(__LINE__, err);
  // A second call leaves existing graphics alone, so segments are not created or attached twice.
  if (veh->gfx) return data;
  QoErr e = 0;
  // The first vehicle to get graphics settles the shared lead/trail defaults through its class
  // type. If the class type cannot be had, 0 is used, which keeps the general settings.
  if (!Def().made) {
    auto* ct = reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "ClassType", 0, e));
    QoVeMakeDefaultLeadTrail(!e && ct ? *ct : 0);
  }
  e = 0;
  const int32_t parentSeg = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  if (e) flags = nullptr;
  auto* g = QoMMemNew<QoTVeGfx>(err);
  if (!g) return 0;
  g->shown = 1;
  g->inviewHighlight = 1;
  g->leadTrail = Def().lt;
  // The structure copy also copies the window pointers. Each record frees its own windows, so two
  // records must not hold the same one.
  g->leadTrail.gtWindow = g->leadTrail.orbitWindow = nullptr;
  if (flags) {
    g->ShowLabel = flags[0];
    g->ShowGndTrack = flags[1];
    g->ShowPassLabel = flags[2];
    g->ShowTurnMarkers = flags[5];
    g->ShowOrbit = flags[6];
  }
  g->Inherit = g->swathShown = g->further[0] = g->further[1] = 1;
  for (int32_t i = 0; i < QO_VE_SEG_EVENTS; ++i) g->seg[i].id = QoGxSegNewId();
  g->contours = QoVeContourListNew(e);
  veh->gfx = g;
  if (!veh->savedGfxFlags) veh->savedGfxFlags = QoMMemNew<QoTVeGfxFlags>(e);
  // Sent once both the graphics record and the saved flags are in place, because the handler
  // returns without saving if either is missing or if shown is not 1.
  ExecFirst(path, QO_LOCAL, "SaveGfxFlags", 0, e);

  auto id = [g](int32_t s) { return g->seg[s].id; };
  QoGxSetSegSharedMode(1);
  QoGxSegAddChild(parentSeg, id(QO_VE_SEG_ROOT));
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_CHILDREN));
  // The dynamic mode is switched on just while the animated segment and its children are attached,
  // and off for the static ones. The segments that change with time therefore sit under one
  // parent, apart from the track, labels, swath and turn markers.
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_ANIM));
  QoGxSegAddChild(id(QO_VE_SEG_ANIM), id(QO_VE_SEG_MARKER));
  QoGxSetSegDynamicMode(0);
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_PASSLABELS));
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_GNDTRACK));
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_SWATH));
  QoGxSegAddChild(id(QO_VE_SEG_ROOT), id(QO_VE_SEG_TURNMARKERS));
  QoGxSetSegDynamicMode(1);
  for (int32_t s : {QO_VE_SEG_CONTOURS, QO_VE_SEG_HORIZON, QO_VE_SEG_BORESIGHT, QO_VE_SEG_ORBIT_LT,
                    QO_VE_SEG_GT_LT})
    QoGxSegAddChild(id(QO_VE_SEG_ANIM), id(s));
  QoGxSetSegDynamicMode(0);
  const QoTGxPickHandler handler{QoVeGfxPicked, data};
  for (int32_t s : {QO_VE_SEG_MARKER, QO_VE_SEG_GNDTRACK, QO_VE_SEG_CONTOURS, QO_VE_SEG_HORIZON,
                    QO_VE_SEG_BORESIGHT, QO_VE_SEG_GT_LT})
    QoGxSegSetPickHandler(id(s), &handler);
  QoGxSetSegSharedMode(0);
  QoVeEclipseInitGfx(veh, id(QO_VE_SEG_CHILDREN), id(QO_VE_SEG_ANIM));
  g->shownInAnim = g->gtOn = g->dspCmd = g->gtDspCmd = 1;
  QoVeEventInitGfx(g, id(QO_VE_SEG_ROOT));
  return data;
}

// Releases the graphics and leaves the vehicle with a null pointer, so a repeated call does
// nothing. The blink timer is stopped first, before the record its ticks work on goes away.
QoWord QoVeRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g) return data;
  QoErr e = 0;
  StopBlink(g);
  QoVeEclipseRemoveGfx(veh);
  QoMMemFree(veh->savedGfxFlags, e);
  veh->savedGfxFlags = nullptr;
  // The segments go while the record still exists: the function that fills the track segment holds
  // a pointer to a slot inside the record.
  QoGxSegDelete(g->seg[QO_VE_SEG_ROOT].id);
  QoVeEventRemoveGfx(veh);
  if (g->contours) QoUtListDelete(g->contours, e);
  ForgetWindows(g->leadTrail);
  if (g->displayList) QoUtListDelete(g->displayList, e);
  if (g->spare) QoUtListDelete(g->spare, e);
  // This table was made with new in QoVeGndTrkLla, so it is released with delete and not with
  // QoMMemFree like its neighbours.
  delete g->gtLla;
  QoMMemFree(g, e);
  veh->gfx = nullptr;
  return data;
}

QoWord QoVeClearAnimGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) ClearAnim(g);
  return data;
}

QoWord QoVeClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) ClearAll(Veh(data), g);
  return data;
}

// Redraws the static graphics for the present time and projection. The order counts: the period
// gives the durations, the durations give the window, and the window drawn with the track then
// selects the pass labels.
QoWord QoVeDrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!path || !g) return PostNull(__LINE__, err);
  QoErr e = 0;
  // A path of this kind gets no static drawing. What it and its children showed before is cleared
  // instead.
  if (veh->path.kind == QO_VE_PATH_LONGTERM) {
    Exec(path, QO_LOCAL, "ClearGfx", 0, nullptr, e);
    e = 0;
    ExecFirst(path, QO_DOWN, "ClearGfx", 0, e);
    return data;
  }
  ForgetWindows(g->leadTrail);
  e = 0;
  auto* period = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "Period", 0, e));
  // Without a period the value is 0, which makes the fractional durations 0 as well, while
  // durations given as times still work.
  g->leadTrail.period = !e && period ? *period : 0.0;
  QoVeLeadTrailDurations(&g->leadTrail, veh->path.kind);
  // Works on a copy of the last animation data with a fresh time and projection; the stored record
  // is not changed.
  QoTVeAnimData anim = g->last;
  anim.time = QoUtAnimGetTime();
  anim.viewKind = QoGxMapGetProjectionKind();
  e = 0;
  QoVeGndTrkDraw(path, veh, &anim, e);
  if (veh->path.kind == QO_VE_PATH_ROUTE && veh->path.propName &&
      std::strcmp(veh->path.propName, "PyxExternal") != 0)
    TurnMarkers(veh, g);
  e = 0;
  QoVeSwathDraw(veh, e);
  if (veh->eclipse && (veh->eclipse->Penumbra || veh->eclipse->Sunlight || veh->eclipse->Umbra)) {
    QoErr ce = 0;
    QoVeEclipseCalc(veh, ce);
  }
  QoVeEclipseDrawGfx(path, veh);
  PassLabels(veh, g);
  QoVeEventDrawGfx(veh);
  return data;
}

QoWord QoVeColor(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Veh(data) ? Veh(data)->attr.GroundTrackColor : 0;
}
QoWord QoVeLine(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Veh(data) ? Veh(data)->attr.LineStyle : 0;
}
// Gives the segment under which objects below the vehicle attach their own graphics, just as
// QoVeInitGfx asks its own parent for one. The result is 0 when there are no graphics.
QoWord QoVeParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  return g ? g->seg[QO_VE_SEG_CHILDREN].id : 0;
}
// Returns the address of the vehicle's own attributes, not a copy, so it lasts no longer than the
// vehicle and shows later changes.
QoWord QoVeAttributes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Veh(data) ? reinterpret_cast<QoWord>(&Veh(data)->attr) : 0;
}
// Takes over the colours and styles listed here; the line width and font style in the given record
// are not used. Nothing is redrawn, so the new values show at the next drawing.
QoWord QoVeSetAttr(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  auto* a = reinterpret_cast<const QoTVeAttr*>(arg);
  if (!veh || !a) return PostNull(__LINE__, err);
  veh->attr.MarkerColor = a->MarkerColor;
  veh->attr.GroundTrackColor = a->GroundTrackColor;
  veh->attr.SwathColor = a->SwathColor;
  veh->attr.LineStyle = a->LineStyle;
  veh->attr.MarkerStyle = a->MarkerStyle;
  veh->attr.LabelColor = a->LabelColor;
  return data;
}
QoWord QoVeSetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  if (!g) return PostNull(__LINE__, err);
  const int32_t v = static_cast<int32_t>(arg);
  g->shown = g->swathShown = g->further[0] = g->further[1] = v;
  return data;
}
QoWord QoVeShowGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) g->shownInAnim = 1;
  QoGxSetForceRedraw(1);
  return data;
}
// Hides the vehicle and its children from animation and clears what the animation drew. The static
// segments are not cleared here.
QoWord QoVeHideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) g->shownInAnim = 0;
  QoGxSetForceRedraw(1);
  QoErr e = 0;
  Exec(path, QO_DOWN, "HideGfx", 0, nullptr, e);
  e = 0;
  Exec(path, QO_LOCAL, "ClearAnimGfx", 0, nullptr, e);
  e = 0;
  Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  return data;
}

namespace {

// Fixes the order of the eleven flags in the saved array, so saving, restoring and hiding all go
// through it. The index must be from 0 to 10, as it is not checked. A changed order would put
// flags saved earlier back into the wrong fields.
int32_t* FlagAt(QoTVeGfx* g, int32_t i) {
  int32_t* f[11] = {&g->shown,           &g->Inherit,    &g->ShowGndTrack, &g->ShowPassLabel,
                    &g->ShowTurnMarkers, &g->ShowOrbit,  &g->swathShown,   &g->ShowLabel,
                    &g->ShowElsetNum,    &g->further[0], &g->further[1]};
  return f[i];
}

void BlinkTick(const std::string& path, QoWord data) {
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g) return;
  QoErr e = 0;
  if (--g->blinkSteps <= 0) StopBlink(g);
  // Odd ticks left to come: the track is hidden now.
  g->ShowGndTrack = g->blinkSteps % 2 == 1 ? !g->blinkSaved : g->blinkSaved;
  QoVeDrawGfx(path.c_str(), data, 0, e);
  Redraw(path.c_str());
}

}  // namespace

// Starts the blinking and returns at once; the timer does the rest through BlinkTick. A null
// argument means one blink, and a count of zero or less does nothing.
QoWord QoVeBlinkGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!path || !g) return PostNull(__LINE__, err);
  if (veh->path.ephem.count <= 0) {
    err = QO_VE_ERR_NO_PASSES;
    return data;
  }
  auto* countp = reinterpret_cast<const int32_t*>(arg);
  const int32_t count = countp ? *countp : 1;
  if (count <= 0) return data;
  // If a blink is already running, the track flag may be in its flipped state. It is put back
  // before it is saved below, or the flipped value would be taken for the user's setting.
  if (g->blinkTimer) {
    g->ShowGndTrack = g->blinkSaved;
    StopBlink(g);
  }
  // Each blink hides, then shows again, a second apart; the loop keeps running between.
  g->blinkSaved = g->ShowGndTrack;
  // The first flip happens here, so an odd number of ticks remains and the last one restores the
  // flag. For a count of 2 there are 3 ticks: after them 2, 1 and 0 steps are left, giving shown,
  // hidden, shown.
  g->blinkSteps = 2 * count - 1;
  g->ShowGndTrack = !g->blinkSaved;
  QoErr e = 0;
  QoVeDrawGfx(path, data, 0, e);
  Redraw(path);
  const std::string p = path;
  g->blinkTimer = pyx::CurrentEventLoop().AddTimer(kBlinkPeriodMs,
                                                   [p, data](pyx::TimerId) { BlinkTick(p, data); });
  return data;
}

QoWord QoVeLastAnimData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  auto* out = reinterpret_cast<QoTVeAnimData*>(arg);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g || !out) return PostNull(__LINE__, err);
  QoVeLastAttitude(veh);
  *out = g->last;
  return data;
}

// Saves only while shown is 1. After QoVeHideAllGfx has zeroed the flags, a second save is
// therefore ignored and the earlier values survive.
QoWord QoVeSaveGfxFlags(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  auto* s = veh ? static_cast<QoTVeGfxFlags*>(veh->savedGfxFlags) : nullptr;
  if (!g || !s || g->shown != 1) return data;
  for (int32_t i = 0; i < 11; ++i) s->flags[i] = *FlagAt(g, i);
  s->ShowContours = g->ShowContours;
  s->inviewHighlight = g->inviewHighlight;
  s->shownInAnim = g->shownInAnim;
  return data;
}
// Sets shown to 1 whatever was stored, which lets the next save go through again.
QoWord QoVeRestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  auto* s = veh ? static_cast<QoTVeGfxFlags*>(veh->savedGfxFlags) : nullptr;
  if (!g || !s) return data;
  for (int32_t i = 0; i < 11; ++i) *FlagAt(g, i) = s->flags[i];
  g->shown = 1;
  g->ShowContours = s->ShowContours;
  g->inviewHighlight = s->inviewHighlight;
  g->shownInAnim = s->shownInAnim;
  QoErr e = 0;
  QoUtRefNotify(path, 1, e);
  return data;
}
// Zeroes the flags without keeping them. To bring the old state back, QoVeSaveGfxFlags must have
// run before this.
QoWord QoVeHideAllGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  if (!g) return data;
  for (int32_t i = 0; i < 11; ++i) *FlagAt(g, i) = 0;
  g->ShowContours = g->inviewHighlight = g->shownInAnim = 0;
  QoErr e = 0;
  QoUtRefNotify(path, 1, e);
  return data;
}

// Switches the ground track and the orbit together. When switching off, the animated segments are
// cleared on the vehicle and its children first; then both are drawn again under the new flags.
QoWord QoVeSetGTGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  auto* v = reinterpret_cast<const int32_t*>(arg);
  if (!g || !v) return PostNull(__LINE__, err);
  g->gtOn = g->ShowGndTrack = g->ShowOrbit = *v;
  QoErr e = 0;
  if (*v == 0) {
    Exec(path, QO_LOCAL, "ClearAnimGfx", 0, nullptr, e);
    e = 0;
    Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  }
  e = 0;
  Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  Redraw(path);
  return data;
}

// ---- picks

void QoVeGfxPicked(QoTGxPickArg* arg, QoWord data) { QoGxPickToObject(arg, data); }

namespace {

struct PickResult {
  double time;
  int32_t pass;
  int32_t dir;
  double lat, lon;  // rad
};

// Gives the cosine of the angle between p and u if u has length 1; otherwise the result is scaled
// by the length of u and the caller has to divide it out. A zero p gives -1, the value for the
// opposite direction, so it cannot pass for a match.
double CosTo(const double* p, const double* u) {
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return r > 0 ? (p[0] * u[0] + p[1] * u[1] + p[2] * u[2]) / r : -1.0;
}

// The cosine between the picked direction and the vehicle's, its position interpolated in the
// ephemeris with the fit's order.
struct CosFit {
  const QoTVeEphem* eph;
  const double* u;
  int32_t order;
  int32_t index;
};
double CosAt(double t, void* data) {
  auto* f = static_cast<CosFit*>(data);
  double p[3];
  QoErr e = 0;
  // The index found is kept and given back as the starting point of the next call, which suits the
  // closely spaced times tried during the refinement.
  f->index = QoAsPosVelInterp(t, f->eph->times, f->eph->positions, nullptr, f->eph->count, f->index,
                              f->order, p, nullptr, e);
  return CosTo(p, f->u);
}

// The first time, within the display intervals, at which the vehicle's direction comes
// within the tolerance of the picked direction.
bool PickSearch(QoTVehicle* veh, const double* pick, double tol, PickResult& out) {
  const QoTVeEphem& eph = veh->path.ephem;
  const int32_t n = eph.count;
  if (n <= 0 || !eph.positions) return false;
  const double r = std::sqrt(pick[0] * pick[0] + pick[1] * pick[1] + pick[2] * pick[2]);
  if (r <= 0) return false;
  const double u[3] = {pick[0] / r, pick[1] / r, pick[2] * 1.0 / r};
  // Cosines fall as angles grow, so a larger value means nearer. For a tolerance of 0.01 rad the
  // coarse limit is cos 0.08, about 0.9968, and the fine one cos 0.01, about 0.99995. A sample
  // above the fine limit is a hit at once; one between the two is a candidate for refinement. The
  // cap at pi keeps the coarse cosine from rising again for large tolerances.
  const double coarse = std::cos(std::min(M_PI, 8 * tol)), fine = std::cos(tol);
  QoErr e = 0;
  auto shown = [&](double t) {
    return !eph.displayIntervals || QoUtIntervalListContains(t, eph.displayIntervals, e);
  };
  for (int32_t i = 0; i < n; ++i) {
    const double c = CosTo(eph.positions + 3 * i, u);
    if (c <= coarse || !shown(eph.times[i])) continue;
    double t = eph.times[i];
    bool ok = c > fine;
    if (!ok) {
      // The value -2 lies below any cosine and fills in for a missing neighbour. The first and
      // last samples are then skipped anyway, because the refinement needs a sample on both sides.
      const double cl = i > 0 ? CosTo(eph.positions + 3 * (i - 1), u) : -2;
      const double cr = i + 1 < n ? CosTo(eph.positions + 3 * (i + 1), u) : -2;
      if (c < cl || c < cr || i == 0 || i + 1 == n) continue;  // not a local maximum
      // Refined between the neighbours by successive parabolas through the interpolated
      // ephemeris: straight lines between the points of a route or of several element
      // sets, whose samples need not lie on one smooth curve.
      QoErr ne = 0;
      const int32_t sets = veh->path.elemSets ? QoUtListNumEntries(veh->path.elemSets, ne) : 0;
      CosFit fit{&eph, u, veh->path.kind == QO_VE_PATH_ROUTE || sets > 1 ? 1 : 5, i};
      const double x3[3] = {eph.times[i - 1], t, eph.times[i + 1]}, y3[3] = {cl, c, cr};
      QoErr fe = 0;
      double best = t;
      const double f = QoUtOptimizeRefineExtremum(x3, y3, 3, 1, QO_OPT_MAXIMUM, CosAt, &fit,
                                                  fit.order, 1e-3, &best, fe);
      // A refinement that fails drops just this candidate, and the search goes on with later
      // samples.
      if (fe) continue;
      t = best;
      ok = f > fine;
    }
    if (!ok) continue;
    double p[3], v[3];
    QoErr se = 0;
    QoVePathGetState(t, &veh->path, p, v, se);
    double lla[3];
    QoAsCb1PtCartToLLA(eph.cb, p, nullptr, lla, nullptr, se);
    out.time = t;
    out.lat = lla[0], out.lon = lla[1];
    // Taken from the sign of the z velocity: 0 is northward, 1 southward and 3 neither.
    // QoVeObjectPicked words its message by the first two and treats the rest as having no
    // direction.
    out.dir = v[2] > 0 ? 0 : v[2] < 0 ? 1 : 3;
    // Pass 1 is reported when there is no pass list or the time lies in none of its intervals. The
    // passes are not calculated here.
    out.pass = 1;
    if (veh->path.passDefn && veh->path.passDefn->passList) {
      if (const QoTUtInterval* iv =
              QoUtIntervalListFind(t, veh->path.passDefn->passList, nullptr, se))
        if (auto* ps = static_cast<const QoTAsPass*>(iv->extra)) out.pass = ps->passNumber;
    }
    // The search stops at the first hit in time order, even if a later crossing comes closer to
    // the picked point.
    return true;
  }
  return false;
}

}  // namespace

// Turns a pick on the map into a message giving when and where the vehicle crosses that point. If
// the pick has already been shown by QoGxShowPickedObject, or no crossing lies within the
// tolerance, it returns without a message.
QoWord QoVeObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  auto* pick = reinterpret_cast<QoTGxPickArg*>(arg);
  if (!path || !veh || !pick) return PostNull(__LINE__, err);
  if (QoGxShowPickedObject(path, pick)) return data;
  QoErr e = 0;
  QoTAsCentBody* cb = veh->path.ephem.cb;
  if (!cb) return data;
  const double lla[3] = {pick->point.lat, pick->point.lon, 0.0};
  double here[3];
  QoAsCb1PtLLAToCart(cb, lla, nullptr, here, nullptr, e);
  // The tolerance: the angle, seen from the body's centre, between the pick and the map
  // point two units below it. Flat maps are equidistant cylindrical: x is the longitude
  // and y the latitude, in degrees.
  const double lla2[3] = {(pick->point.mapY - 2.0) / kDeg, pick->point.mapX / kDeg, 0.0};
  double there[3];
  QoAsCb1PtLLAToCart(cb, lla2, nullptr, there, nullptr, e);
  const double rt = std::sqrt(there[0] * there[0] + there[1] * there[1] + there[2] * there[2]);
  // The second vector is not of unit length, so CosTo's result is divided by its length. The clamp
  // is needed because rounding can push the quotient just past 1, where acos has no value.
  const double tol = rt > 0 ? std::acos(std::clamp(CosTo(here, there) / rt, -1.0, 1.0)) : 0.0;
  PickResult res{};
  if (!PickSearch(veh, here, tol, res)) return data;
  const char* own = QoUtGetInstName(path, e);
  const std::string name = own ? own : "";
  char tbuf[64], text[QO_UT_TEXT_SIZE];
  // Seventeen significant digits carry a double through text without loss, so the date conversion
  // starts from the exact time found.
  std::snprintf(tbuf, sizeof tbuf, "%.17g", res.time);
  text[0] = '\0';
  e = 0;
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  QoErr ce = 0;
  QoUtDateConvert(tbuf, QO_DATE_EPSEC, text, !e && units ? units->dateUnit : QO_DATE_EPSEC, ce);
  // If the conversion leaves no text, the message falls back to the plain number of seconds.
  if (!text[0]) std::snprintf(text, sizeof text, "%s", tbuf);
  const double la = res.lat * kDeg, lo = res.lon * kDeg;
  char msg[512];
  if (veh->path.kind == QO_VE_PATH_ROUTE) {
    const char* fmt = res.dir == 0   ? "%s crosses (%.3f, %.3f) northbound at %s%s"
                      : res.dir == 1 ? "%s crosses (%.3f, %.3f) southbound at %s%s"
                                     : "%s crosses (%.3f, %.3f) at %s%s";
    std::snprintf(msg, sizeof msg, fmt, name.c_str(), la, lo, text, "\r\n");
  } else if (veh->path.kind == QO_VE_PATH_ORBIT) {
    const char* fmt = res.dir == 0   ? "%s crosses (%.3f, %.3f) ascending on Pass %d at %s%s"
                      : res.dir == 1 ? "%s crosses (%.3f, %.3f) descending on Pass %d at %s%s"
                                     : "%s crosses (%.3f, %.3f) on Pass %d at %s%s";
    std::snprintf(msg, sizeof msg, fmt, name.c_str(), la, lo, res.pass, text, "\r\n");
  } else {
    std::snprintf(msg, sizeof msg, "%s crosses (%.3f, %.3f) at %s%s", name.c_str(), la, lo, text,
                  "\r\n");
  }
  QoUtErrorPost(0, msg, 0, 0, e);
  return data;
}

QoWord QoVeIsView(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// Applies flags handed down from above, but only while the vehicle still inherits them. The array
// needs at least seven entries; index 4 is not read.
QoWord QoVeSetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  auto* f = reinterpret_cast<const int32_t*>(arg);
  if (!g || !f || g->Inherit != 1) return data;
  g->ShowLabel = f[0], g->ShowGndTrack = f[1], g->ShowPassLabel = f[2];
  g->ShowTurnMarkers = f[5], g->ShowOrbit = f[6], g->ShowElsetNum = f[3];
  return data;
}

QoWord QoVeSetLabelFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(Veh(data));
  auto* v = reinterpret_cast<const int32_t*>(arg);
  if (!g || !v) return data;
  g->ShowLabel = *v;
  // Setting the label directly ends the inheritance, so a later QoVeSetDspFlgs no longer changes
  // any of this vehicle's flags.
  g->Inherit = 0;
  return data;
}

// ---- the marker of a route's waypoint, and the in-view graphics of access

QoWord QoVeWaypointMarker(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  auto* pos = reinterpret_cast<const double*>(arg);
  if (!veh || !pos) return PostNull(__LINE__, err);
  QoTVeGfx* g = QoVeGfxOf(veh);
  QoTAsCentBody* cb = veh->path.ephem.cb;
  if (!g || !cb) return data;
  QoTVeGfxSeg& s = g->seg[QO_VE_SEG_MARKER];
  // The marker drawn before is removed first, so just one marker is shown at a time.
  ClearSeg(s);
  const int32_t kind = QoGxMapGetProjectionKind();
  double lla[3];
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  const QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(s.id);
  QoGxSetMarkerColor(veh->attr.MarkerColor);
  // Kind 0 gets the latitude and longitude alone, kind 1 the body-fixed position alone, and other
  // kinds both, as with the lines in QoVeGfxAddPath.
  QoGxAddMapMarker(cb, kind != 1 ? &ll : nullptr, kind != 0 ? pos : nullptr, 0, 0,
                   veh->attr.MarkerStyle);
  QoGxSegClose(s.id);
  QoGxSetSegSharedMode(0);
  s.drawn = 1;
  return data;
}

QoWord QoVeInviewAnimateGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  auto* rec = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!g || !rec || !g->inviewHighlight) return 0;
  // the access hands the position in the first words of the record
  double pos[3];
  std::memcpy(pos, rec->reserved, sizeof pos);
  // The body named in the record comes before the vehicle's own, so the marker suits the map being
  // drawn.
  QoTAsCentBody* cb = rec->mapBody ? rec->mapBody : veh->path.ephem.cb;
  if (!cb) return 0;
  double lla[3];
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  const QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  const int32_t kind = rec->projKind;
  // The highlight is switched on for these markers alone and off again at once, so that drawing
  // which follows is not highlighted.
  QoGxSetHighlight(1);
  QoGxAddMapMarker(cb, &ll, pos, 0, kind == 1 ? 1 : 0, veh->attr.MarkerStyle);
  if (kind == 1 || kind == 2) QoGxAddMapMarkerGlobe(cb, nullptr, pos, 0, veh->attr.MarkerStyle);
  QoGxSetHighlight(0);
  return 0;
}

QoWord QoVeInviewGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  auto* intervals = reinterpret_cast<QoTList*>(arg);
  if (!g || !intervals || !g->inviewHighlight || !g->ShowGndTrack || !OnDefaultBody(veh)) return 0;
  const QoTVeEphem& eph = veh->path.ephem;
  if (eph.count <= 0 || !eph.positions) return 0;
  // into the segment the access has open, in the colour and width it set
  const int32_t kind = QoGxMapGetProjectionKind();
  // The null slot keeps the callee from opening a segment, and so the colour, style and width
  // given here have no effect.
  QoVeGndTrkDrawIntervals(veh, eph.cb, intervals, eph.displayIntervals, eph.positions,
                          QoVeGndTrkLlaToDraw(veh, kind), eph.times, eph.count, nullptr, kind, 0, 0,
                          3.0, err);
  return 0;
}

// ---- tables

namespace {

// Ties message names to the handlers. A change of projection runs the same handler as a full
// drawing, which reads the projection afresh each time, and one handler answers 0 to both view
// queries.
constexpr QoTMethod kGfx[] = {
    {"InitGfx", QoVeInitGfx, 0},
    {"RemoveGfx", QoVeRemoveGfx, 0},
    {"DrawGfx", QoVeDrawGfx, 0},
    {"UpdateProjGfx", QoVeDrawGfx, 0},
    {"ClearAnimGfx", QoVeClearAnimGfx, 0},
    {"ClearGfx", QoVeClearGfx, 0},
    {"Color", QoVeColor, 0},
    {"Line", QoVeLine, 0},
    {"ParentSeg", QoVeParentSeg, 0},
    {"Attributes", QoVeAttributes, 0},
    {"SetAttr", QoVeSetAttr, 0},
    {"SetShowFlag", QoVeSetShowFlag, 0},
    {"ShowGfx", QoVeShowGfx, 0},
    {"HideGfx", QoVeHideGfx, 0},
    {"BlinkGfx", QoVeBlinkGfx, 0},
    {"LastAnimData", QoVeLastAnimData, 0},
    {"ObjectPicked", QoVeObjectPicked, 0},
    {"SaveGfxFlags", QoVeSaveGfxFlags, 0},
    {"RestoreGfxFlags", QoVeRestoreGfxFlags, 0},
    {"HideAllGfx", QoVeHideAllGfx, 0},
    {"DisplayPeriod", QoVeDisplayPeriod, 0},
    {"DrawSwath", QoVeDrawSwathMsg, 0},
    {"SetDspFlgs", QoVeSetDspFlgs, 0},
    {"SetLabelFlag", QoVeSetLabelFlag, 0},
    {"IsViewBase", QoVeIsView, 0},
    {"IsViewDest", QoVeIsView, 0},
};
constexpr QoTMethod kGeneric[] = {{"InitGfx", QoVeInitGfx, 0}, {"RemoveGfx", QoVeRemoveGfx, 0}};

}  // namespace

// The table is static, so the caller must not free it. The count is optional.
const QoTMethod* QoVeGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfx));
  return kGfx;
}
const QoTMethod* QoVeGenericGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGeneric));
  return kGeneric;
}
