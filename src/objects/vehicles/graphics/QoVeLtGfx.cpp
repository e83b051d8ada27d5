// The last orbit before decay on the map: the graphics of a satellite's Lifetime extension.
#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVeLifetime";
// Spacing passed to QoUtIntervalSampleTimes, in the unit of the record's times; a period of 5400
// is cut into about 90 steps.
constexpr double kSampleStep = 60.0;
constexpr int32_t kFallbackColor = 7;

QoTVeLifetime* Rec(QoWord data) { return reinterpret_cast<QoTVeLifetime*>(data); }

// The arrays and count go together: with count back at 0, nothing that reads the record takes
// freed points for a drawn orbit.
void FreeArrays(QoTVeLtGfx* g) {
  QoErr e = 0;
  QoMMemFree(g->times, e);
  QoMMemFree(g->positions, e);
  QoMMemFree(g->lla, e);
  g->times = g->positions = g->lla = nullptr;
  g->count = 0;
}

// A failed lookup is no error here. The code is reset and the default body stands in, as it does
// for a vehicle whose ephemeris names no body.
QoTAsCentBody* BodyOf(const char* path) {
  QoErr e = 0;
  auto* veh = path ? reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e)) : nullptr;
  e = 0;
  return veh && veh->path.ephem.cb ? veh->path.ephem.cb : QoAsCbGetDefault(e);
}

}  // namespace

// Releases memory and leaves the map segments alone, so their ids must be used before this call;
// QoVeLifetimeRemoveGfx deletes them first.
void QoVeLtGfxFree(QoTVeLifetime* lt) {
  if (!lt || !lt->gfx) return;
  FreeArrays(lt->gfx);
  QoErr e = 0;
  QoMMemFree(lt->gfx, e);
  lt->gfx = nullptr;
}

// Turns the instance data registered with the pick handler back into an object path and sends that
// object "ObjectPicked", with the pick argument as the message's argument. The path string belongs
// to this function and is freed once the message returns.
void QoVeLtPickCb(QoTGxPickArg* arg, QoWord satData) {
  QoErr e = 0;
  char* path = QoUtGetInstPath(satData, e);
  if (!path) return;
  e = 0;
  Exec(path, QO_LOCAL, "ObjectPicked", reinterpret_cast<QoWord>(arg), nullptr, e);
  QoMMemFree(path, e);
}

QoWord QoVeLifetimeInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (!lt || !path) {
    QoErr e = 0;
    QoUtErrorPost(QO_VE_ERR_NULL, kSource, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return data;
  }
  // a second InitGfx would orphan the segments of the first
  if (lt->gfx) return data;
  lt->gfx = QoMMemNew<QoTVeLtGfx>(err);
  if (!lt->gfx) return data;
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  QoTVeLtGfx* g = lt->gfx;
  g->topSeg = QoGxSegNewId();
  g->pathSeg = QoGxSegNewId();
  // Shared mode is switched on just for the two adds; a return placed between these calls would
  // leave it on for whatever is drawn next.
  QoGxSetSegSharedMode(1);
  QoGxSegAddChild(parent, g->topSeg);
  QoGxSegAddChild(g->topSeg, g->pathSeg);
  QoGxSetSegSharedMode(0);
  g->show = 1;
  e = 0;
  // The handler gets the object's instance data, not this lifetime record, because QoVeLtPickCb
  // asks for a path from it.
  const QoTGxPickHandler pick{QoVeLtPickCb, QoUtGetInstData(path, e)};
  QoGxSegSetPickHandler(g->pathSeg, &pick);
  return data;
}

QoWord QoVeLifetimeRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (!lt || !lt->gfx) return data;
  // The id is read from the record that the next call frees, so this order must stay.
  QoGxSegDelete(lt->gfx->topSeg);
  QoVeLtGfxFree(lt);
  return data;
}

QoWord QoVeLifetimeClearLtGraphics(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (lt && lt->gfx) QoGxSegClear(lt->gfx->pathSeg);
  return data;
}

// Takes the last history record as an orbit, samples one revolution around its time, and carries
// the points from inertial to body-fixed to latitude, longitude and altitude before drawing them.
QoWord QoVeLifetimeDrawLtGraphics(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (!lt || !lt->gfx || lt->computed != 1) return data;
  QoTVeLtGfx* g = lt->gfx;
  // Cleared ahead of the checks below, so a draw that gives up leaves an empty segment instead of
  // an outdated orbit.
  QoGxSegClear(g->pathSeg);
  QoErr e = 0;
  const int32_t n = lt->history ? QoUtListNumEntries(lt->history, e) : 0;
  auto* last =
      n > 0 ? static_cast<const QoTVeLtRecord*>(QoUtListGetNthEntry(n, lt->history, e)) : nullptr;
  if (!last) return data;
  QoTAsCentBody* cb = BodyOf(path);
  if (!cb) return data;
  const double mu = cb->Gm;
  QoTAsClassical c{
      QoAsSmaToRp(last->sma, last->ecc, e), last->ecc, last->inc, last->node, last->argPer, 0.0};
  const double period = QoAsSmaToPeriod(last->sma, mu, err);
  if (err) return data;
  // From here until count is set near the end, the record says 0 points, even if a failing step
  // leaves some arrays filled.
  FreeArrays(g);
  QoTUtInterval span{};
  // One full period centred on the record: time 10000 and period 5400 give 7300 to 12700.
  span.start = last->time - period / 2.0;
  span.stop = last->time + period / 2.0;
  int32_t count = 0;
  g->times = QoUtIntervalSampleTimes(&span, kSampleStep, &count, err);
  if (err || !g->times || count < 2) return data;
  double r[3], v[3];
  QoAsClassicalToCart(&c, mu, r, v, nullptr, err);
  if (err) return data;
  // A temporary of this function, freed on the failing path and after the conversion; the arrays
  // in g stay with the record.
  double* inertial = nullptr;
  QoAsTwoBodyEphem(r, v, last->time, g->times, count, mu, &inertial, nullptr, nullptr, -1, err);
  if (err || !inertial) {
    QoMMemFree(inertial, e);
    return data;
  }
  QoAsCbInertialToFixedArray(cb, inertial, nullptr, g->times, count, QO_AS_CRD_POS, &g->positions,
                             nullptr, err);
  QoMMemFree(inertial, e);
  if (err || !g->positions) return data;
  QoAsCbCartToLLA(cb, g->positions, nullptr, count, 1, &g->lla, nullptr, err);
  if (err || !g->lla) return data;
  g->count = count;
  e = 0;
  const auto style = static_cast<int32_t>(ExecFirst(path, QO_LOCAL, "Line", 0, e));
  // Separate codes let each setting fall back by itself: style 0 without an answer to "Line",
  // kFallbackColor without one to "Color".
  QoErr ce = 0;
  auto color = static_cast<int32_t>(ExecFirst(path, QO_LOCAL, "Color", 0, ce));
  if (ce) color = kFallbackColor;
  QoGxSegOpen(g->pathSeg);
  QoGxSetLineStyle(e ? 0 : style);
  QoGxSetLineColor(color);
  QoGxSetLineWidth(3.0);
  QoVeGfxAddPath(g->lla, g->positions, count, QoGxMapGetProjectionKind());
  QoGxSetLineWidth(1.0);
  QoGxSegClose(g->pathSeg);
  return data;
}

QoWord QoVeLifetimeObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!arg || !path) return 0;
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  e = 0;
  Exec(path, QO_UPLOCAL, "UiSetInfoMsg", reinterpret_cast<QoWord>(name), nullptr, e);
  return data;
}
