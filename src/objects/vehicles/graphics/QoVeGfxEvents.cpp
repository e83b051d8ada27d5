// Event lines: spans of a vehicle's flight that a driving program marks (EVENT CREATE),
// each drawn as a line beside the ground track at its own ground distance, and reported
// when picked.
#include <cmath>
#include <cstdio>
#include <vector>

#include "astro/geometry/QoAsEclipse.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Keeps a sorted list of time intervals on the vehicle, each owning an event record with its own
// graphics segment. A text command is parsed into such a pair, which is hung under the common
// events segment and then drawn by messages sent to the vehicle. Drawing cuts the matching piece
// out of the ephemeris and shifts it sideways by the event's ground distance. The interval pointer
// doubles as the pick data, so a picked line leads back to its times and its vehicle.
constexpr const char* kSrc = "QoVeGfxOps";

QoTVeEvent* EventOf(const QoTUtInterval* iv) {
  return iv ? static_cast<QoTVeEvent*>(iv->extra) : nullptr;
}

}  // namespace

// The list's deleter for one entry. The event hangs off the interval's extra pointer, so it and
// its segment must go before the interval that leads to them.
void QoVeEventFree(void* entry, QoErr& err) {
  err = 0;
  auto* iv = static_cast<QoTUtInterval*>(entry);
  if (!iv) return;
  if (QoTVeEvent* ev = EventOf(iv)) {
    if (ev->segment) QoGxSegDelete(ev->segment);
    QoMMemFree(ev, err);
  }
  QoMMemFree(iv, err);
}

void QoVeEventListNew(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) {
    QoErr e = 0;
    QoUtErrorPost(QO_VE_ERR_NULL, kSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return;
  }
  // Sorting by interval comparison means an event's place in the list follows its interval, not
  // the order of creation.
  veh->events = QoUtListCreate(QoVeEventFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

void QoVeEventListFree(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (veh && veh->events) QoUtListDelete(veh->events, err);
  if (veh) veh->events = nullptr;
}

void QoVeEventInitGfx(QoTVeGfx* g, int32_t parentSeg) {
  if (!g) return;
  g->seg[QO_VE_SEG_EVENTS].id = QoGxSegNewId();
  QoGxSetSegSharedMode(1);
  QoGxSegAddChild(parentSeg, g->seg[QO_VE_SEG_EVENTS].id);
  QoGxSetSegSharedMode(0);
}

void QoVeEventRemoveGfx(QoTVehicle* veh) {
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g) return;
  // Only the common parent goes here; the events' own segments are deleted with their list
  // entries.
  QoGxSegDelete(g->seg[QO_VE_SEG_EVENTS].id);
  g->seg[QO_VE_SEG_EVENTS].id = 0;
}

// Builds the line from one edge of a swath whose criterion is a ground distance. The other edge is
// computed by the same call and dropped. Fewer than two points make no line.
void QoVeEventDrawLine(double offset, QoTAsCentBody* cb, const double* pos, const double* vel,
                       int32_t count) {
  if (!cb || !pos || !vel || count < 2) return;
  std::vector<double> side(3 * count);
  QoErr e = 0;
  for (int32_t i = 0; i < count; ++i) {
    double left[3];
    QoAsSwathEdgePoints(cb, pos + 3 * i, vel + 3 * i, offset, 0.0, QO_AS_SWATH_DISTANCE, left,
                        &side[3 * i], e);
  }
  QoGxAddMapLineElem(nullptr, nullptr, side.data(), count, 0);
}

void QoVeEventDrawGfx(QoTVehicle* veh) {
  if (!veh || !veh->events) return;
  const QoTVeEphem& eph = veh->path.ephem;
  QoErr e = 0;
  std::vector<double> p, v;
  const int32_t n = QoUtListNumEntries(veh->events, e);
  // List positions count from 1, so the loop runs to n inclusive.
  for (int32_t k = 1; k <= n; ++k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, veh->events, e));
    QoTVeEvent* ev = EventOf(iv);
    if (!ev) continue;
    // Clearing comes before the ephemeris checks, so an event whose span can no longer be drawn
    // leaves no stale line behind.
    QoGxSegClear(ev->segment);
    if (eph.count <= 0 || !eph.positions || !eph.velocities) continue;
    if (!QoVeGfxPiece(eph.times, eph.positions, eph.velocities, eph.count, iv->start, iv->stop, p,
                      &v))
      continue;
    QoGxSegOpen(ev->segment);
    QoGxSetLineColor(ev->color);
    QoGxSetLineStyle(ev->lineStyle);
    QoGxSetLineWidth(ev->lineWidth);
    // The piece is a flat x, y, z array, so 12 numbers are 4 points.
    QoVeEventDrawLine(ev->offset, eph.cb, p.data(), v.data(), static_cast<int32_t>(p.size() / 3));
    QoGxSetLineWidth(1.0);
    QoGxSegClose(ev->segment);
  }
}

void QoVeEventPicked(QoTGxPickArg*, QoWord entry) {
  auto* iv = reinterpret_cast<const QoTUtInterval*>(entry);
  const QoTVeEvent* ev = EventOf(iv);
  if (!ev || !ev->vehicle) return;
  QoErr e = 0;
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(ev->vehicle), e);
  if (!path) return;
  // The error is reset so that the test two lines on judges only the units request. If that fails,
  // the dates are given in epoch seconds.
  e = 0;
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  const int32_t unit = !e && units ? units->dateUnit : QO_DATE_EPSEC;
  QoMMemFree(path, e);
  char dates[2][QO_UT_TEXT_SIZE];
  const double times[2] = {iv->start, iv->stop};
  for (int i = 0; i < 2; ++i) {
    char num[64];
    // Seventeen significant digits carry a double through text unchanged. The same text is the
    // fallback when the conversion leaves the date empty.
    std::snprintf(num, sizeof num, "%.17g", times[i]);
    dates[i][0] = '\0';
    QoErr ce = 0;
    QoUtDateConvert(num, QO_DATE_EPSEC, dates[i], unit, ce);
    if (!dates[i][0]) std::snprintf(dates[i], sizeof dates[i], "%s", num);
  }
  // The event is named by the identifier its EVENT command gave.
  char text[256];
  std::snprintf(text, sizeof text, "Event 0x%08x - Start = %s, Stop = %s%s",
                static_cast<uint32_t>(ev->identifier), dates[0], dates[1], "\r\n");
  QoUtErrorPost(0, text, 0, 1, e);
}

// Creates one event from eight blank-separated fields: action, identifier, start, stop, offset,
// colour, width and style. The action word is read but not compared here. Malformed values return
// false with err still 0, whereas null arguments set it.
bool QoVeEventCreate(const char* path, QoTVehicle* veh, const char* values, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!veh || !values || !veh->events) {
    QoErr e = 0;
    QoUtErrorPost(QO_VE_ERR_NULL, kSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return false;
  }
  char action[64];
  int id = 0, color = 0, style = 0;
  double start = 0, stop = 0, offset = 0, width = 0;
  // The comparisons are written negated so that a NaN is refused too. Start 100 with stop 100 is
  // also refused, as the span must have length.
  if (std::sscanf(values, "%63s %d %lf %lf %lf %d %lf %d", action, &id, &start, &stop, &offset,
                  &color, &width, &style) != 8 ||
      id == 0 || !(start < stop) || !(offset > 0))
    return false;
  auto* ev = QoMMemNew<QoTVeEvent>(err);
  auto* iv = ev ? QoMMemNew<QoTUtInterval>(err) : nullptr;
  if (!iv) {
    QoErr e = 0;
    // Reached when either allocation fails; the event may already exist and nothing else holds it
    // yet.
    QoMMemFree(ev, e);
    return false;
  }
  *ev = QoTVeEvent{id, offset, color, width, style, QoGxSegNewId(), veh};
  iv->start = start, iv->stop = stop, iv->extra = ev;
  // Without a graphics record there is no parent segment; the event is still stored.
  if (g) {
    QoGxSetSegSharedMode(1);
    QoGxSegAddChild(g->seg[QO_VE_SEG_EVENTS].id, ev->segment);
    QoGxSetSegSharedMode(0);
  }
  QoUtListAddEntry(iv, veh->events, err);
  // The interval itself is the pick data, which QoVeEventPicked casts back.
  const QoTGxPickHandler handler{QoVeEventPicked, reinterpret_cast<QoWord>(iv)};
  QoGxSegSetPickHandler(ev->segment, &handler);
  QoErr e = 0;
  if (path) {
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    // Reset so that a failed draw request does not carry over into the update request.
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  return true;
}

void QoVeEventDestroyAll(QoTVehicle* veh) {
  QoErr e = 0;
  if (veh && veh->events) QoUtListClear(veh->events, e);
}
