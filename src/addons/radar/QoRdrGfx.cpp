// The radar's graphics and the surveillance value getters. A radar draws only for a bistatic
// radar: the line from its transmitter while the transmitter sees it, and the transmitter's
// line to the target while an access animates.
#include "addons/radar/QoRdrGfx.h"

#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/access/QoIvGfx.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kSrc = "QoRdrGfx";
// 180 divided by pi, for turning latitudes and longitudes from radians into degrees.
constexpr double kRadToDeg = 57.29577951308232;

QoTRadar* Rec(QoWord d) { return reinterpret_cast<QoTRadar*>(d); }

// Creates the graphics record and its segments once; a second call finds the record and changes
// nothing. The radar's own segment hangs under the parent's, with one segment below it for child
// objects and one for the animated lines. The record is attached to the radar last, when all of it
// is set up.
QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  if (!r) return 0;
  if (r->gfx) return data;
  auto* g = QoMMemNew<QoTRdrGfx>(err);
  if (!g) return 0;
  g->showRdr = g->showXmtTgt = g->showXmtRdr = 1;
  g->lineWidth = g->xmtTgtWidth = g->xmtRdrWidth = 1.0;
  // One colour is drawn from the default sequence and shared by all three lines.
  g->lineColor = QoGxNextDefaultColor();
  g->lineStyle = 1;
  g->xmtTgtColor = g->xmtRdrColor = g->lineColor;
  g->xmtTgtStyle = g->xmtRdrStyle = 2;
  g->segment = QoGxSegNewId();
  g->childSegment = QoGxSegNewId();
  g->animSegment = QoGxSegNewId();
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  QoGxSetSegSharedMode(1);
  // If the parent's segment cannot be found, 0 is passed in its place.
  QoGxSegAddChild(e ? 0 : parent, static_cast<int32_t>(g->segment));
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(static_cast<int32_t>(g->segment), static_cast<int32_t>(g->childSegment));
  QoGxSegAddChild(static_cast<int32_t>(g->segment), static_cast<int32_t>(g->animSegment));
  // Both modes are global switches around the calls above, so they are put back to 0 before
  // anything else builds segments.
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  const QoTGxPickHandler h{QoGxPickToObject, data};
  QoGxSegSetPickHandler(static_cast<int32_t>(g->animSegment), &h);
  r->gfx = g;
  return data;
}

// Deletes the radar's segment and frees the record. Clearing the pointer makes the other methods
// see a radar without graphics and lets InitGfx build it anew.
QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  if (!r || !r->gfx) return data;
  QoGxSegDelete(static_cast<int32_t>(r->gfx->segment));
  QoMMemFree(r->gfx, err);
  r->gfx = nullptr;
  return data;
}

// Answers the same question that InitGfx puts to its own parent: children attach below
// childSegment, apart from the animated lines. Without graphics the answer is 0.
QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTRadar* r = Rec(data);
  return r && r->gfx ? r->gfx->childSegment : 0;
}

// Empties the animated segment alone and leaves the segments themselves in place. Four method
// names in the table below lead here.
QoWord ClearAnim(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTRadar* r = Rec(data);
  if (r && r->gfx) QoGxSegClear(static_cast<int32_t>(r->gfx->animSegment));
  return data;
}

QoWord ObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!arg) return 0;
  QoGxShowPickedObject(path, reinterpret_cast<QoTGxPickArg*>(arg));
  return data;
}

// Gives the line colour, or 0 when there are no graphics.
QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTRadar* r = Rec(data);
  return r && r->gfx ? static_cast<QoWord>(r->gfx->lineColor) : 0;
}

const QoTMethod kGfx[] = {
    {"InitGfx", InitGfx, 0},
    {"RemoveGfx", RemoveGfx, 0},
    {"ParentSeg", ParentSeg, 0},
    {"ClearGfx", ClearAnim, 0},
    {"ClearAnimGfx", ClearAnim, 0},
    {"UpdateProjGfx", ClearAnim, 0},
    {"RemoveAnimGfx", ClearAnim, 0},
    {"ObjectPicked", ObjectPicked, 0},
    {"Color", Color, 0},
};

// ---- the bistatic lines

bool IsCelestial(const char* path) {
  // A null path or a class that cannot be found counts as not celestial.
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return !e && cls && (std::strcmp(cls, "Planet") == 0 || std::strcmp(cls, "Star") == 0);
}

// An end of a line on the map body: where the end is, brought onto the map's body unless it
// is a planet or star (which say where they are on any body).
bool EndOnMap(const char* path, const QoTAnimCycleData* c, QoTAsCentBody* map, double out[3]) {
  QoErr e = 0;
  auto* body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  // An object that names no central body is taken to be on the map's body, so its position is used
  // without conversion.
  if (e || !body) body = map;
  e = 0;
  auto* p = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(c), e));
  // Without a position there is no end, and Line then draws nothing.
  if (e || !p) return false;
  bool celestial = IsCelestial(path);
  if (!celestial) {
    // An object whose parent is a planet or star is treated like the parent itself. The parent
    // path is freed here after the test.
    QoErr pe = 0;
    char* parent = QoUtGetParentPath(const_cast<char*>(path), pe);
    celestial = parent && IsCelestial(parent);
    QoMMemFree(parent, pe);
  }
  // Only an ordinary object on another body is converted, at the time of the animation step;
  // otherwise the position is copied as it is.
  if (body != map && !celestial) {
    e = 0;
    QoAsConvCrdCbToCb(c->time, body, 0, 0.0, p, nullptr, map, 0, 0.0, out, nullptr, e);
    return e == 0;
  }
  std::memcpy(out, p, 3 * sizeof(double));
  return true;
}

// An end whose body is unknown counts as being on the map, matching the choice made in EndOnMap.
bool OnMap(const char* path, QoTAsCentBody* map) {
  QoErr e = 0;
  auto* body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  return e || !body || body == map;
}

// The line between the two ends, as a two-point map line in the width, style and colour.
void Line(const char* a, const char* b, const QoTAnimCycleData* c, double width, int32_t style,
          int32_t color) {
  // Draws into whichever segment is open, so the caller has to have one open. Without a map body
  // in the cycle data the default central body is used.
  QoTAsCentBody* map = c->mapBody;
  if (!map) {
    QoErr e = 0;
    map = QoAsCbGetDefault(e);
  }
  // One end on the map's body is enough to draw the line; with both on other bodies it is left
  // out.
  if (!map || (!OnMap(a, map) && !OnMap(b, map))) return;
  // Holds both ends one after the other: a in elements 0 to 2, b in 3 to 5.
  double fixed[6];
  if (!EndOnMap(a, c, map, fixed) || !EndOnMap(b, c, map, fixed + 3)) return;
  // Kind 0 wants latitude and longitude, kind 1 the fixed positions, kind 2 both. Arrays that are
  // not wanted are passed as null below.
  const bool wantLLA = c->projKind == 0 || c->projKind == 2;
  const bool wantFixed = c->projKind == 1 || c->projKind == 2;
  double lat[2] = {}, lon[2] = {};
  if (wantLLA) {
    for (int k = 0; k < 2; ++k) {
      double lla[3] = {};
      QoErr e = 0;
      QoAsCb1PtCartToLLA(map, fixed + 3 * k, nullptr, lla, nullptr, e);
      // The conversion gives radians and the map line takes degrees: 0.5 becomes about 28.65.
      lat[k] = lla[0] * kRadToDeg;
      lon[k] = lla[1] * kRadToDeg;
    }
  }
  QoGxSetLineWidth(width);
  QoGxSetLineStyle(style);
  QoGxSetMarkerColor(color);
  QoGxAddMapLineElem(wantLLA ? lat : nullptr, wantLLA ? lon : nullptr, wantFixed ? fixed : nullptr,
                     2, wantFixed ? 1 : 0);
}

// ---- getters

const QoTRdrSrchTrkPerf* St(const QoTRdrState* s, QoErr& err) {
  // Sets err in both cases, so the getters built on it need no check of their own: they return 0.0
  // whenever the result is null.
  err = s && s->srchTrk ? QoErr{0} : QoErr{QO_RDR_ERR_NULL};
  return err ? nullptr : s->srchTrk;
}
const QoTRdrSarPerf* Sar(const QoTRdrState* s, QoErr& err) {
  err = s && s->sar ? QoErr{0} : QoErr{QO_RDR_ERR_NULL};
  return err ? nullptr : s->sar;
}

// Makes one getter per value. The expression is written in terms of p, the result record found by
// St, and is cast so that counts can be returned as double too.
#define QO_RDR_ST_GETTER(fn, expr)                                             \
  double fn(void*, const QoTRdrState* s, double, QoWord, QoWord, QoErr& err) { \
    const QoTRdrSrchTrkPerf* p = St(s, err);                                   \
    return p ? static_cast<double>(expr) : 0.0;                                \
  }
#define QO_RDR_SAR_GETTER(fn, expr)                                            \
  double fn(void*, const QoTRdrState* s, double, QoWord, QoWord, QoErr& err) { \
    const QoTRdrSarPerf* p = Sar(s, err);                                      \
    return p ? (expr) : 0.0;                                                   \
  }
QO_RDR_ST_GETTER(Snr1, p->snr1)
QO_RDR_ST_GETTER(IntSnr, p->integratedSnr)
QO_RDR_ST_GETTER(Pulses, p->pulsesIntegrated)
QO_RDR_ST_GETTER(IntTime, p->integrationTime)
QO_RDR_ST_GETTER(Dwell, p->dwellTime)
QO_RDR_SAR_GETTER(AzRes, p->azimuthResolution)
QO_RDR_SAR_GETTER(SarIntTime, p->integrationTime)
QO_RDR_SAR_GETTER(TimeRes, p->timeResolutionProd)
QO_RDR_SAR_GETTER(AreaRate, p->areaRate)
QO_RDR_SAR_GETTER(SarSnr, p->snr)
QO_RDR_SAR_GETTER(SarScr, p->scr)
QO_RDR_SAR_GETTER(SarPtcr, p->ptcr)
#undef QO_RDR_ST_GETTER
#undef QO_RDR_SAR_GETTER

double Closing(void*, const QoTRdrState* s, double, QoWord, QoWord, QoErr& err) {
  // Taken from the environment record, so it needs neither search/track nor SAR results.
  err = s && s->env ? QoErr{0} : QoErr{QO_RDR_ERR_NULL};
  return err ? 0.0 : s->env->closure;
}

// Pairs each value's name with its getter. The last number is 1 in the SAR rows and 0 in the
// others, so a new row has to go with its group.
const QoTRdrGetter kGetters[] = {
    {"SearchTrack SNR1", Snr1, 1, 0, 24, 0},
    {"SearchTrack Integrated SNR", IntSnr, 1, 0, 24, 0},
    {"SearchTrack Pulses Integrated", Pulses, 0, 1, 6, 0},
    {"SearchTrack Integration Time", IntTime, 0, 0, 23, 0},
    {"SearchTrack Dwell Time", Dwell, 0, 0, 23, 0},
    {"Closing Velocity", Closing, 1, 0, 26, 0},
    {"SAR Az Resolution", AzRes, 0, 0, 0, 1},
    {"SAR Integration Time", SarIntTime, 0, 0, 1, 1},
    {"SAR Time - Resolution", TimeRes, 0, 0, 27, 1},
    {"SAR Area Rate", AreaRate, 1, 0, 15, 1},
    {"SAR SNR", SarSnr, 1, 0, 24, 1},
    {"SAR SCR", SarScr, 1, 0, 24, 1},
    {"SAR PTCR", SarPtcr, 1, 0, 24, 1},
};

bool IsRadarClass(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return !e && cls && std::strcmp(cls, "Radar") == 0;
}

// The class is tested first because data is a radar record only when the path is a radar's. Any
// other object is asked through its own method instead, and an error there counts as not valid.
QoWord Valid(bool sar, const char* path, QoWord data) {
  if (IsRadarClass(path)) {
    const QoTRadar* r = Rec(data);
    if (!r) return 0;
    return sar ? (r->sar && r->sar->enabled ? 1 : 0)
               : (r->searchTrack && r->searchTrack->enabled ? 1 : 0);
  }
  QoErr e = 0;
  const QoWord w = ExecFirst(path, QO_LOCAL, sar ? "ValidSarTarget" : "ValidSrchTrkTarget", 0, e);
  return !e && w ? 1 : 0;
}

}  // namespace

// Hands out the static table itself, with its length taken from the array, so a new method needs
// only a new row.
const QoTMethod* QoRdrGfxMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kGfx));
  return kGfx;
}

// Redraws the line from the transmitter to this radar for one animation step. A radar without
// graphics is an error; having no line to draw is not, and returns data as usual.
QoWord QoRdrAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* c = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!r || !r->gfx) {
    err = QO_RDR_ERR_NULL;
    QoUtErrorPost(err, kSrc, __LINE__, path, "the radar has no graphics to animate");
    return 0;
  }
  QoTRdrGfx* g = r->gfx;
  // Cleared before the tests, so the old line disappears as soon as any condition for drawing it
  // no longer holds.
  QoGxSegClear(static_cast<int32_t>(g->animSegment));
  const QoTRdrSystem* s = r->system;
  if (!c || !s || s->monostatic || !s->bistaticXmtr || !g->showXmtRdr || !r->xmtAccess ||
      r->xmtAccess->count == 0)
    return data;
  QoErr e = 0;
  // xmtAccess holds the intervals in which the transmitter sees the radar; outside them the
  // segment stays empty.
  if (!QoUtIntervalListContains(c->time, r->xmtAccess, e) || e) return data;
  QoGxSetSegDynamicMode(1);
  QoGxSegOpen(static_cast<int32_t>(g->animSegment));
  Line(s->bistaticXmtr, path, c, g->xmtRdrWidth, g->xmtRdrStyle, g->xmtRdrColor);
  QoGxSegClose(static_cast<int32_t>(g->animSegment));
  QoGxSetSegDynamicMode(0);
  return data;
}

// Draws the line from the transmitter to the access's target. When there is nothing to draw it
// returns 0 with err still 0.
QoWord QoRdrInviewAnimGfxFrom(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* a = reinterpret_cast<const QoTIvInviewAnimData*>(arg);
  if (!r || !a || !r->gfx || !r->system || r->system->monostatic || !r->system->bistaticXmtr ||
      !r->gfx->showXmtTgt)
    return 0;
  QoErr e = 0;
  char* target = QoUtGetInstPath(a->partner, e);
  if (!target || e) return 0;
  // Line works from animation cycle data, so the access's time, body and projection are put into
  // that form; the other fields stay zero. projKind becomes 0 when the access gives latitude and
  // longitude, and 1 otherwise.
  QoTAnimCycleData c{};
  c.time = a->time;
  c.mapBody = a->mapBody;
  c.projKind = a->selfLLA ? 0 : 1;
  // into the segment the access has open
  Line(r->system->bistaticXmtr, target, &c, r->gfx->xmtTgtWidth, r->gfx->xmtTgtStyle,
       r->gfx->xmtTgtColor);
  // The target path was made for this call and is released once the line is drawn.
  QoMMemFree(target, e);
  return data;
}

// Works like QoRdrGfxMethods, for the table of value getters.
const QoTRdrGetter* QoRdrGetters(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kGetters));
  return kGetters;
}

// err stays 0 even when the object cannot answer; the result is then simply 0.
QoWord QoRdrSurvValidSrchTrk(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Valid(false, path, data);
}
QoWord QoRdrSurvValidSar(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Valid(true, path, data);
}
