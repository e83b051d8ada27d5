// The vehicle's animation step: the marker and label at the time, the moving lead and
// trail, the animated contours, the last animation data, the display commands, and the
// cycle passed on to the children; with the satellite's horizon and boresight.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDeg = 180.0 / M_PI;
constexpr double kClockStep = 0.10471975511965977;  // 6 degrees
// Longer names are cut to this many characters. AnimLabel's working buffer holds 16 more, enough
// for the dash and the longest int32_t number (11 characters).
constexpr size_t kLabelSize = 512;                  // an object name and the element-set number

// The words of the cycle record the vehicle fills for its children.
struct AnimWords {
  // Laid over the reserved words of the cycle record with memcpy, so the order and the sizes of
  // the fields are the layout the children read. The assertion below stops the build if the struct
  // outgrows the space it is copied into.
  double position[3];
  double velocity[3];
  QoWord word;
  double quat[4];
};
static_assert(sizeof(AnimWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

QoTVehicle* Veh(QoWord data) { return reinterpret_cast<QoTVehicle*>(data); }

// Decides whether the animation step draws at all: a vehicle without a central body, or with one
// that is not the default, takes the branch at the end of QoVeAnimCycle instead.
bool OnDefaultBody(const QoTVehicle* veh) {
  QoErr e = 0;
  return veh->path.ephem.cb && veh->path.ephem.cb == QoAsCbGetDefault(e);
}

// Both ends count as inside, and a missing window contains no time, so callers need no null test
// of their own.
bool Inside(double t, const QoTUtInterval* w) { return w && t >= w->start && t <= w->stop; }

// Takes the pointer by reference and nulls it, so the record keeps no dangling window and there is
// no cached one left for the next QoVeLeadTrailWindow call to hold on to.
void Forget(QoTUtInterval*& w) {
  QoErr e = 0;
  QoMMemFree(w, e);
  w = nullptr;
}

void Clear(QoTVeGfxSeg& s) {
  QoGxSegClear(s.id);
  s.drawn = 0;
}

// Tells the children that this step has no valid state for them. The record is copied first, so
// the caller's own words and segment stay as they were, and an error from the children is dropped.
void SendZero(const char* path, const char* msg, const QoTAnimCycleData* in) {
  QoTAnimCycleData rec = *in;
  std::memset(rec.reserved, 0, sizeof(AnimWords));
  rec.objectSeg = 0;
  QoErr e = 0;
  Exec(path, QO_DOWN, msg, reinterpret_cast<QoWord>(&rec), nullptr, e);
}

// A lead/trail piece: body-fixed points and their times.
struct Piece {
  std::vector<double> pos;
  std::vector<double> times;
};

// The pieces of the window within the display intervals.
void Pieces(QoTVehicle* veh, const QoTUtInterval* w, std::vector<Piece>& out) {
  // Cuts the window against each display interval. With a window of 100 to 400 and intervals 0 to
  // 150, 200 to 300 and 500 to 600, the pieces are 100 to 150 and 200 to 300; the third gives a =
  // 500 and b = 400 and is passed over. Without display intervals the whole window is one
  // candidate piece.
  out.clear();
  const QoTVeEphem& eph = veh->path.ephem;
  // A span that yields fewer than two points adds no piece, so the output can be empty even for a
  // valid window.
  auto add = [&](double a, double b) {
    Piece p;
    if (QoVeGfxPiece(eph.times, eph.positions, eph.velocities, eph.count, a, b, p.pos, nullptr,
                     &p.times))
      out.push_back(std::move(p));
  };
  QoErr e = 0;
  if (!eph.displayIntervals) return add(w->start, w->stop);
  const int32_t n = QoUtListNumEntries(eph.displayIntervals, e);
  for (int32_t k = 1; k <= n; ++k) {
    // List positions run from 1 to n, not from 0.
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(k, eph.displayIntervals, e));
    if (!iv) continue;
    const double a = std::max(iv->start, w->start), b = std::min(iv->stop, w->stop);
    if (a <= b) add(a, b);
  }
}

// Ground pieces go in as map paths; orbit pieces as 3-D orbit lines, carried to the inertial
// frame for an orbit path.
void DrawPieces(QoTVehicle* veh, QoTVeGfxSeg& seg, bool moving, const std::vector<Piece>& pieces,
                int32_t viewKind, bool orbitLines) {
  // Clearing comes before the test for empty pieces, so a window that yields nothing still removes
  // the lines of the previous one and leaves the segment marked as not drawn.
  Clear(seg);
  if (pieces.empty()) return;
  QoErr e = 0;
  // The dynamic and shared modes are settings of the graphics layer, not of this segment: they are
  // set before the segment is opened and must go back to 0 after it is closed, or later segments
  // would inherit them.
  if (moving) QoGxSetSegDynamicMode(1);
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(seg.id);
  QoGxSetLineColor(veh->attr.GroundTrackColor);
  QoGxSetLineStyle(veh->attr.LineStyle);
  QoGxSetLineWidth(veh->attr.LineWidth);
  for (const Piece& p : pieces) {
    const int32_t n = static_cast<int32_t>(p.pos.size() / 3);
    if (n < 2) continue;
    if (orbitLines) {
      const int32_t frame = veh->path.kind == QO_VE_PATH_ORBIT ? 3 : 0;
      QoGxAddOrbitLine(veh->path.ephem.cb, p.pos.data(), p.times.data(), n, frame, 1, 200);
      continue;
    }
    // Stays null for the globe alone, where the path is taken from the body-fixed points.
    // Otherwise the conversion fills a new array for each piece, which has to be freed before the
    // next one.
    double* lla = nullptr;
    if (viewKind != 1)
      QoAsCbCartToLLA(veh->path.ephem.cb, p.pos.data(), nullptr, n, 1, &lla, nullptr, e);
    QoVeGfxAddPath(lla, p.pos.data(), n, viewKind);
    QoMMemFree(lla, e);
  }
  QoGxSegClose(seg.id);
  seg.drawn = 1;
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
}

// Compares only the value that a type uses: the time for the time type, the fraction for the four
// pass types from FRACPASS to FULLPASS, nothing more for the rest. Two FULLPASS settings with
// fraction 1 match even if their unused times differ.
bool SamePair(const QoTVeLeadTrail& lt) {
  auto same = [](int32_t ta, double fa, double tia, int32_t tb, double fb, double tib) {
    if (ta != tb) return false;
    if (ta == QO_VE_LT_TIME) return tia == tib;
    if (ta >= QO_VE_LT_FRACPASS && ta <= QO_VE_LT_FULLPASS) return fa == fb;
    return true;
  };
  return same(lt.GtLeadingType, lt.GtLeadingFrac, lt.GtLeadingTime, lt.OrbitLeadingType,
              lt.OrbitLeadingFrac, lt.OrbitLeadingTime) &&
         same(lt.GtTrailingType, lt.GtTrailingFrac, lt.GtTrailingTime, lt.OrbitTrailingType,
              lt.OrbitTrailingFrac, lt.OrbitTrailingTime);
}

// Redraws lines only in a step where QoVeLeadTrailWindow reports a new window; otherwise the
// segments keep what they hold. The caller must have checked that the vehicle has samples and that
// a window is shown.
void LeadTrailDraw(QoTVehicle* veh, QoTVeGfx* g, double t, int32_t viewKind) {
  QoTVeLeadTrail& lt = g->leadTrail;
  QoErr e = 0;
  std::vector<Piece> gt, orbit;
  bool gtMade = false;
  if (g->ShowGndTrack) {
    const int32_t fresh = QoVeLeadTrailWindow(&veh->path, lt.GtTrailingType, lt.GtLeadingType,
                                              lt.gtDur, t, &lt.gtWindow, e);
    if (fresh && lt.gtWindow && lt.gtWindow->start <= lt.gtWindow->stop) {
      Pieces(veh, lt.gtWindow, gt);
      gtMade = true;
      // A track that moves with time has its own segment, drawn in dynamic mode; one that stands
      // still goes into the ordinary ground-track segment and replaces its contents.
      const bool moving = QoVeLeadTrailMoves(&lt);
      DrawPieces(veh, g->seg[moving ? QO_VE_SEG_GT_LT : QO_VE_SEG_GNDTRACK], moving, gt, viewKind,
                 false);
    }
  }
  if (g->ShowOrbit && (viewKind == 1 || viewKind == 2)) {
    const int32_t fresh = QoVeLeadTrailWindow(&veh->path, lt.OrbitTrailingType, lt.OrbitLeadingType,
                                              lt.orbitDur, t, &lt.orbitWindow, e);
    if (fresh && lt.orbitWindow && lt.orbitWindow->start <= lt.orbitWindow->stop) {
      // Equal lead and trail settings give the same span, so the pieces just interpolated for the
      // ground track are reused. This holds only if they were made in this very step: when the
      // ground window was still cached, gt is empty and the orbit pieces must be built.
      if (gtMade && SamePair(lt))
        orbit = gt;
      else
        Pieces(veh, lt.orbitWindow, orbit);
      DrawPieces(veh, g->seg[QO_VE_SEG_ORBIT_LT], true, orbit, 1, true);
    }
  }
}

// An object's name is the last part of its path (names hold no separator): read off the
// text, with no look-up of the path in every frame.
const char* BaseName(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int32_t QoVeElsetNumber(const QoTVehicle* veh, double t) {
  const QoTList* sets = veh ? veh->path.elemSets : nullptr;
  QoErr e = 0;
  const int32_t n = sets ? QoUtListNumEntries(sets, e) : 0;
  // The answer when no set matches in the loop: the last set that is not skipped, or 1 when there
  // is none or the vehicle is null.
  int32_t last = 1;
  for (int32_t k = 1; k <= n; ++k) {
    auto* s = static_cast<const QoTMsgp4Elem*>(QoUtListGetNthEntry(k, sets, e));
    if (!s || s->switchMethod == 4) continue;
    last = k;
    char a[QO_UT_TEXT_SIZE] = "", b[QO_UT_TEXT_SIZE] = "";
    QoErr ce = 0;
    QoUtDateConvert(s->startTime.c_str(), QO_DATE_UTCG, a, QO_DATE_EPSEC, ce);
    ce = 0;
    QoUtDateConvert(s->stopTime.c_str(), QO_DATE_UTCG, b, QO_DATE_EPSEC, ce);
    const double start = std::atof(a), stop = std::atof(b);
    // A set holds from its start up to, but not including, its stop. In a gap, or before the first
    // set, the next one is taken; after the end, the last. With set 1 from 0 to 100, set 2 skipped
    // and set 3 from 150 to 300, t = 50 gives 1, t = 120 gives 3 because 150 > 120, and t = 400
    // gives 3 because k equals n.
    if ((t >= start && t < stop) || start > t || (k == n && t >= stop)) return k;
  }
  return last;
}

namespace {

// The label into the caller's buffer, so that the animation step needs no heap: the name,
// or "%s-%d" with the element set's number, cut to the buffer as snprintf cuts it (a call
// to the formatter for each object and frame cost more than the rest of the label).
void AnimLabel(const char* path, const QoTVehicle* veh, double t, char* out, size_t size) {
  // The vehicle must not be null, since its propagator name is read without a test. The number is
  // added only for the two MSGP4 propagators, and only when ShowElsetNum is set.
  if (size == 0) return;
  const QoTVeGfx* g = QoVeGfxOf(veh);
  const char* prop = veh->path.propName;
  char text[kLabelSize + 16];
  const char* name = BaseName(path);
  size_t n = std::min(std::strlen(name), kLabelSize);
  std::copy_n(name, n, text);
  if (g && g->ShowElsetNum && prop &&
      (std::strcmp(prop, "MSGP4") == 0 || std::strcmp(prop, "ExternalMSGP4") == 0)) {
    // The name has at most kLabelSize characters here, so the dash and the number fit in text. The
    // result may still be longer than the caller's buffer and is cut to size - 1 below, to leave
    // room for the terminator.
    text[n++] = '-';
    n = static_cast<size_t>(
        std::to_chars(text + n, text + sizeof text, QoVeElsetNumber(veh, t)).ptr - text);
  }
  n = std::min(n, size - 1);
  std::copy_n(text, n, out);
  out[n] = '\0';
}

}  // namespace

// Works from the time, position and velocity stored in the last animation data, so those must be
// filled before lastAttDue is raised. Once the flag is down, further calls return at once until
// the next step raises it again.
void QoVeLastAttitude(QoTVehicle* veh) {
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g || !g->lastAttDue) return;
  QoTAsQuat q{0, 0, 0, 1};
  QoErr e = 0;
  QoVeAttitudeAt(veh, g->last.time, g->last.pos, g->last.vel, &q, e);
  g->last.att[0] = q.q1, g->last.att[1] = q.q2, g->last.att[2] = q.q3, g->last.att[3] = q.q4;
  g->lastAttDue = 0;
}

std::string QoVeAnimLabel(const char* path, const QoTVehicle* veh, double t) {
  char label[kLabelSize];
  AnimLabel(path, veh, t, label, sizeof label);
  return label;
}

// Draws one closed ring per level, at the elevation of that level, for the position and velocity
// given. The projection kind is asked of the map here, not taken from a cycle record, so this can
// also be called outside an animation step.
void QoVeContoursDraw(QoTVehicle* veh, const double* pos, const double* vel, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g || !pos || !vel) return;
  QoTAsCentBody* cb = veh->path.ephem.cb;
  QoTVeGfxSeg& seg = g->seg[QO_VE_SEG_CONTOURS];
  Clear(seg);
  QoErr e = 0;
  const int32_t n = g->contours ? QoUtListNumEntries(g->contours, e) : 0;
  QoGxSetSegDynamicMode(1);
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(seg.id);
  const int32_t kind = QoGxMapGetProjectionKind();
  for (int32_t k = 1; k <= n; ++k) {
    auto* lv = static_cast<QoTVeContourLevel*>(QoUtListGetNthEntry(k, g->contours, e));
    if (!lv) continue;
    // Allocated on the first draw of the level and then overwritten in every later one. The level
    // owns it; it must not be freed here.
    if (!lv->ring) lv->ring = static_cast<double*>(QoMMemAlloc(61 * 3, sizeof(double), e));
    if (!lv->ring) continue;
    QoVeHorizonRing(cb, pos, vel, lv->value, lv->ring, e);
    QoGxSetLineStyle(lv->lineStyle);
    QoGxSetLineColor(lv->color);
    QoGxSetLineWidth(lv->lineWidth);
    double* lla = nullptr;
    if (kind != 1) QoAsCbCartToLLA(cb, lv->ring, nullptr, 61, 1, &lla, nullptr, e);
    QoVeGfxAddPath(lla, lv->ring, 61, kind);
    if (lv->numbered) {
      char text[32];
      // The level is held in radians and shown in degrees: 0.1745329 becomes "10.000".
      std::snprintf(text, sizeof text, "%.3lf", lv->value * kDeg);
      double p[3];
      // The label sits on the first ring point. That point is converted separately because lla is
      // null when the map is a globe only.
      QoAsCb1PtCartToLLA(cb, lv->ring, nullptr, p, nullptr, e);
      QoTGxLatLon ll{p[0], p[1], 0, 0};
      QoGxAddMapLabel(cb, &ll, lv->ring, 0, 0, text, veh->attr.FontStyle);
    }
    QoMMemFree(lla, e);
  }
  QoGxSetLineWidth(1.0);
  QoGxSegClose(seg.id);
  seg.drawn = 1;
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
}

void QoVeHorizonRing(QoTAsCentBody* cb, const double* pos, const double* vel, double elevation,
                     double* ring, QoErr& err) {
  err = 0;
  // Each clock angle fills two places. For i = 5 the angle is 30 degrees and the points go to
  // places 5 and 35. The 30 angles cover only half a turn, 0 to 174 degrees; the points of the
  // other side complete it, which is why they are stored after the first 30 rather than in
  // between.
  for (int32_t i = 0; i < 30; ++i)
    QoAsSwathEdgePoints(cb, pos, vel, elevation, i * kClockStep, 1, ring + 3 * i,
                        ring + 3 * (30 + i), err);
  // Place 60 repeats place 0 to close the line, so the caller's buffer needs 61 points, or 183
  // doubles.
  std::memcpy(ring + 3 * 60, ring, 3 * sizeof(double));
}

// Runs one animation step. It takes the state at the time, then either cleans up when the vehicle
// has none to show, or applies the display commands, draws, stores the last data and passes the
// record to the children. Without samples, without graphics or on a long-term path nothing
// happens, not even below the vehicle.
QoWord QoVeAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  auto* rec = reinterpret_cast<QoTAnimCycleData*>(arg);
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!path || !veh || !rec || !g || veh->path.ephem.count <= 0 ||
      veh->path.kind == QO_VE_PATH_LONGTERM)
    return 0;
  const double t = rec->time;
  QoTVeEphem& eph = veh->path.ephem;
  QoTVeLeadTrail& lt = g->leadTrail;
  // Cleared, its elements kept for this step's marker and label: a warm step allocates nothing.
  QoGxSegRecycle(g->seg[QO_VE_SEG_MARKER].id);
  g->seg[QO_VE_SEG_MARKER].drawn = 0;
  QoErr e = 0;
  double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  QoErr se = 0;
  QoVePathGetState(t, &veh->path, pos, vel, se);
  bool drawn;
  // Inside a display interval a usable state is enough. Outside, the vehicle is drawn only beyond
  // the ends of the table, and only if the state came without any error. With samples from 0 to
  // 1000 and intervals 0 to 300 and 600 to 1000, t = 450 lies in a gap and is not drawn.
  if (!eph.displayIntervals || QoUtIntervalListContains(t, eph.displayIntervals, e))
    drawn = QoVeStateOk(se);
  else
    drawn = (t < eph.times[0] || t > eph.times[eph.count - 1]) && se == 0;
  if (!drawn) {
    if (lt.gtWindow || lt.orbitWindow) {
      // Before or after the path there is nothing to keep, so both windows are dropped with their
      // lines. The tests that follow then find null windows and only clear again.
      if (se == QO_VE_ERR_BEFORE || se == QO_VE_ERR_AFTER) {
        for (int32_t s : {QO_VE_SEG_CONTOURS, QO_VE_SEG_ORBIT_LT, QO_VE_SEG_GT_LT})
          Clear(g->seg[s]);
        QoVeEclipseClearLines(veh);
        Forget(lt.gtWindow);
        Forget(lt.orbitWindow);
      }
      const bool gtOne =
          lt.GtLeadingType == QO_VE_LT_ONEPASS && lt.GtTrailingType == QO_VE_LT_ONEPASS;
      // A one-pass track that still contains the time stays on the map through a gap. The window
      // is dropped only when the time has left it, not whenever the lines are cleared.
      if (!(gtOne && Inside(t, lt.gtWindow))) {
        Clear(g->seg[QO_VE_SEG_GT_LT]);
        if (lt.gtWindow && !Inside(t, lt.gtWindow)) Forget(lt.gtWindow);
      }
      const bool orOne =
          lt.OrbitLeadingType == QO_VE_LT_ONEPASS && lt.OrbitTrailingType == QO_VE_LT_ONEPASS;
      const bool orAll =
          lt.OrbitLeadingType == QO_VE_LT_ALLDATA && lt.OrbitTrailingType == QO_VE_LT_ALLDATA;
      // As for the ground track, but an orbit shown for all data is kept as well, since it does
      // not depend on the time.
      if (!orAll && !(orOne && Inside(t, lt.orbitWindow))) {
        Clear(g->seg[QO_VE_SEG_ORBIT_LT]);
        if (lt.orbitWindow && !Inside(t, lt.orbitWindow)) Forget(lt.orbitWindow);
      }
      QoVeEclipseClearLines(veh);
    }
    SendZero(path, "RemoveAnimGfx", rec);
    err = se;
    return 0;
  }
  // The display commands switch the ground track and the object by the display list.
  if (g->displayList) {
    const bool in = QoUtIntervalListContains(t, g->displayList, e) != 0;
    // A message goes out only when the list and the current flag disagree, so a steady state costs
    // no messages in each frame. Command values other than 0 and 3 leave the flag out of the
    // list's control.
    if ((g->gtDspCmd == 0 || g->gtDspCmd == 3) && in != (g->gtOn != 0)) {
      int32_t v = in ? 1 : 0;
      ExecFirst(path, QO_LOCAL, "SetGTGfx", reinterpret_cast<QoWord>(&v), e);
    }
    if ((g->dspCmd == 0 || g->dspCmd == 3) && in != (g->shownInAnim != 0)) {
      const char* msg = in ? "ShowGfx" : "HideGfx";
      e = 0;
      Exec(path, QO_LOCAL, msg, 0, nullptr, e);
      // The vehicle itself is switched first, then everything below it. Both come before
      // shownInAnim is tested, so a change made by the message counts in this same step.
      e = 0;
      Exec(path, QO_DOWN, msg, 0, nullptr, e);
    }
  }
  const int32_t kind = rec->projKind;
  if (OnDefaultBody(veh) && g->shownInAnim) {
    // With no window open the drawing is skipped, but the last data is still stored and the
    // children still get their cycle.
    if (QoGfxAnyWindowShown()) {
      LeadTrailDraw(veh, g, t, kind);
      QoVeEclipseDrawLines(veh, std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]), t,
                           kind, e);
      if (g->shown) {
        QoTAsCentBody* cb = eph.cb;
        double lla[3];
        QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
        QoTGxLatLon ll{lla[0], lla[1], 0, 0};
        QoGxSetSegDynamicMode(1);
        QoGxSetSegSharedMode(1);
        const int32_t id = g->seg[QO_VE_SEG_MARKER].id;
        QoGxSegOpen(id);
        QoGxSetMarkerColor(veh->attr.MarkerColor);
        QoGxSetLineStyle(0);
        QoGxAddMapMarker(cb, &ll, pos, 0, kind == 1 ? 1 : 0, veh->attr.MarkerStyle);
        char label[kLabelSize];
        const bool onGlobe = (kind == 1 || kind == 2) && g->ShowOrbit;
        if (g->ShowLabel) AnimLabel(path, veh, t, label, sizeof label);
        if (g->ShowLabel) {
          QoGxSetTextColor(veh->attr.LabelColor);
          e = 0;
          // The text belongs to this function once returned and is freed after its label is added.
          // An error counts as having no notes.
          auto* notes =
              reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "RetrieveLblNotes", 0, e));
          if (e) notes = nullptr;
          bool withName = true;
          if (notes) {
            e = 0;
            const QoWord suppress = ExecFirst(path, QO_LOCAL, "SuppressLblWNotes", 0, e);
            // The name is left out only on a clear yes; if the question itself fails, it is shown.
            withName = e || !suppress;
          }
          if (withName)
            QoGxAddMapLabel(cb, &ll, pos, 0, kind == 1 ? 1 : 0, label, veh->attr.FontStyle);
          if (notes) {
            QoGxAddMapLabel(cb, &ll, pos, 0, kind == 1 ? 1 : 0, notes, veh->attr.FontStyle);
            QoErr fe = 0;
            QoMMemFree(const_cast<char*>(notes), fe);  // the notes' text is new each time
          }
        }
        if (onGlobe) {
          QoGxAddMapMarkerGlobe(cb, nullptr, pos, 0, veh->attr.MarkerStyle);
          if (g->ShowLabel) {
            // Only the presence of the variable counts, not its value. Without it the globe label
            // is the plain name, even when the map label carries the element-set number.
            const char* globe = std::getenv("PYX_DISPLAY_TLE_SET") ? label : BaseName(path);
            QoGxAddMapLabelGlobeEx(cb, nullptr, pos, 0, globe, veh->attr.FontStyle);
          }
        }
        QoGxSegClose(id);
        QoGxSetSegDynamicMode(0);
        QoGxSetSegSharedMode(0);
      }
    }
    g->last.time = t;
    std::memcpy(g->last.pos, pos, sizeof pos);
    std::memcpy(g->last.vel, vel, sizeof vel);
    g->last.viewKind = kind;
    // The attitude is for the objects below (sensors point by it) and whoever asks for the
    // last data later; a vehicle with nothing below it, whose attitude needs no step left
    // out, leaves it to the asker.
    QoErr ce = 0;
    // If the question about children fails, the vehicle is treated as having some, so that they
    // are not left without a cycle.
    const bool below = QoUtHasChildInsts(data, ce) || ce;
    // Raised before the call on the next line, which would otherwise return at once with the
    // attitude of an earlier step. If that call is not made, the flag stays up for whoever asks
    // later.
    g->lastAttDue = 1;
    if (below || QoVeAttitudeHasHistory(veh)) QoVeLastAttitude(veh);
    if (g->ShowContours && g->contours && QoUtListNumEntries(g->contours, e) > 0)
      QoVeContoursDraw(veh, pos, vel, e);
    if (!below) {
      // A time before or after the path is not reported as an error here, because the vehicle was
      // accepted for drawing with that state; other codes go back to the caller.
      err = se == QO_VE_ERR_BEFORE || se == QO_VE_ERR_AFTER ? 0 : se;
      return 0;
    }
    // The children get a changed copy: this vehicle's state and attitude, its body, and its
    // animation segment as the parent. The caller's record is left alone, since it may serve other
    // objects. The attitude is current because a vehicle with children has just had it worked out
    // above.
    QoTAnimCycleData down = *rec;
    AnimWords w{};
    std::memcpy(w.position, pos, sizeof pos);
    std::memcpy(w.velocity, vel, sizeof vel);
    std::memcpy(w.quat, g->last.att, sizeof w.quat);
    std::memcpy(down.reserved, &w, sizeof w);
    down.mapBody = eph.cb;
    down.objectSeg = g->seg[QO_VE_SEG_ANIM].id;
    e = 0;
    Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&down), nullptr, e);
    err = se == QO_VE_ERR_BEFORE || se == QO_VE_ERR_AFTER ? 0 : se;
    return 0;
  }
  // Reached when the vehicle is hidden in animation or is not on the default body. With the ground
  // track switched on, its lines go on being updated without a marker, and the children get no
  // message.
  if (g->gtOn) {
    if (QoGfxAnyWindowShown()) LeadTrailDraw(veh, g, t, kind);
    return 0;
  }
  const bool gtAll = lt.GtLeadingType == QO_VE_LT_ALLDATA && lt.GtTrailingType == QO_VE_LT_ALLDATA;
  const bool gtOne = lt.GtLeadingType == QO_VE_LT_ONEPASS && lt.GtTrailingType == QO_VE_LT_ONEPASS;
  // A route keeps its lines only when the ground track shows all data, and then both segments
  // stay. Other paths lose the orbit lines in any case and keep the ground track only for a
  // one-pass window that contains the time.
  if (veh->path.kind == QO_VE_PATH_ROUTE) {
    if (!gtAll) Clear(g->seg[QO_VE_SEG_GT_LT]), Clear(g->seg[QO_VE_SEG_ORBIT_LT]);
  } else {
    Clear(g->seg[QO_VE_SEG_ORBIT_LT]);
    if (!(gtOne && Inside(t, lt.gtWindow))) Clear(g->seg[QO_VE_SEG_GT_LT]);
  }
  SendZero(path, "AnimCycleInvalid", rec);
  return 0;
}

QoWord QoVeProjectHorizon(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  auto* t = reinterpret_cast<const double*>(arg);
  // The argument is the address of the time, in the same scale as the ephemeris.
  if (!g || !t) return 0;
  double pos[3], vel[3], ring[183];
  QoErr se = 0;
  QoVePathGetState(*t, &veh->path, pos, vel, se);
  // Returns before the segment is cleared, so a time without a usable state leaves the previous
  // horizon in place.
  if (!QoVeStateOk(se)) return err = se, 0;
  // Elevation 0 makes the ring the edge of the area that can see the vehicle.
  QoVeHorizonRing(veh->path.ephem.cb, pos, vel, 0.0, ring, err);
  QoTVeGfxSeg& seg = g->seg[QO_VE_SEG_HORIZON];
  Clear(seg);
  const int32_t kind = QoGxMapGetProjectionKind();
  QoErr e = 0;
  double* lla = nullptr;
  if (kind != 1) QoAsCbCartToLLA(veh->path.ephem.cb, ring, nullptr, 61, 1, &lla, nullptr, e);
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(seg.id);
  QoGxSetLineStyle(veh->attr.LineStyle);
  QoGxSetLineColor(veh->attr.MarkerColor + 1);
  QoGxSetLineWidth(veh->attr.LineWidth);
  QoVeGfxAddPath(lla, ring, 61, kind);
  QoGxSegClose(seg.id);
  QoGxSetSegSharedMode(0);
  QoMMemFree(lla, e);
  seg.drawn = 1;
  return 0;
}

void QoVeContoursClear(QoTVehicle* veh) {
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (g && !g->ShowContours) Clear(g->seg[QO_VE_SEG_CONTOURS]);
}

QoWord QoVeRemoveHorizon(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) Clear(g->seg[QO_VE_SEG_HORIZON]);
  return 0;
}

QoWord QoVeProjectBoresight(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVehicle* veh = Veh(data);
  QoTVeGfx* g = QoVeGfxOf(veh);
  // Here the argument is a body-fixed point, not a time: three coordinates, converted for the flat
  // map and also passed on as they are.
  auto* p = reinterpret_cast<const double*>(arg);
  if (!g || !p) return 0;
  QoTVeGfxSeg& seg = g->seg[QO_VE_SEG_BORESIGHT];
  // Clearing first keeps the markers of an earlier boresight point from piling up with the new
  // pair.
  Clear(seg);
  QoErr e = 0;
  double lla[3];
  QoAsCb1PtCartToLLA(veh->path.ephem.cb, p, nullptr, lla, nullptr, e);
  QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(seg.id);
  QoGxSetMarkerColor(veh->attr.MarkerColor + 1);
  QoGxAddMapMarker(veh->path.ephem.cb, &ll, p, 0, 0, 5);
  QoGxAddMapMarker(veh->path.ephem.cb, &ll, p, 0, 0, 1);
  QoGxSegClose(seg.id);
  QoGxSetSegSharedMode(0);
  seg.drawn = 1;
  return 0;
}

QoWord QoVeRemoveBoresight(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = QoVeGfxOf(Veh(data))) Clear(g->seg[QO_VE_SEG_BORESIGHT]);
  return 0;
}
