// The drawing of a vehicle's lighting: the sunlight, penumbra and umbra pieces of its
// ground track, and the shadow-boundary rings at the vehicle's distance from the centre.
#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsShadowBnd.h"
#include "core/QoMMem.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeEclipse.h"

namespace {

// Gives a vehicle five graphics segments for its lighting and fills them on demand. Three hold
// ground-track pieces, drawn from interval lists that are calculated when found empty; two hold
// shadow-boundary rings, sampled afresh for a given time and distance. Each segment is created
// once under its parent, then cleared and refilled, with a drawn flag kept beside its id.
// Redrawing the track pieces clears the rings as well, so rings have to be drawn after them.
constexpr int32_t kRing = 361;
// These values index the segment array and their order matters: setup puts indices below
// kSunPenLine under the children segment, and 3 and 4 under the animation segment.
enum : int32_t { kPenumbra = 0, kSunlight = 1, kUmbra = 2, kSunPenLine = 3, kPenUmbLine = 4 };

// Slot 0 is the segment id and slot 1 the drawn flag. The id survives, so the same segment can be
// filled again.
void ClearSeg(int32_t (&s)[2]) {
  if (s[0]) QoGxSegClear(s[0]);
  s[1] = 0;
}

}  // namespace

void QoVeEclipseInitGfx(QoTVehicle* veh, int32_t childrenSeg, int32_t animSeg) {
  QoTVeEclipse* ec = veh ? veh->eclipse : nullptr;
  if (!ec) return;
  QoGxSetSegSharedMode(1);
  for (int32_t i = 0; i < 5; ++i) {
    ec->segment[i][0] = QoGxSegNewId();
    ec->segment[i][1] = 0;
    // Switched on at index 3 and still on at index 4, so both ring segments are attached in
    // dynamic mode.
    if (i == kSunPenLine) QoGxSetSegDynamicMode(1);
    QoGxSegAddChild(i < kSunPenLine ? childrenSeg : animSeg, ec->segment[i][0]);
  }
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  ec->PenumbraLineWidth = ec->SunlightLineWidth = ec->UmbraLineWidth = 3.0;
  ec->PenumbraLineStyle = ec->SunlightLineStyle = ec->UmbraLineStyle = 0;
  ec->Penumbra = ec->Sunlight = ec->Umbra = ec->SunlightPenumbraLine = ec->PenumbraUmbraLine = 0;
  // The colours start from the ground track's at this moment, so that attribute must hold its
  // value before this call.
  ec->PenumbraColor = ec->SunlightColor = ec->UmbraColor = veh->attr.GroundTrackColor;
}

void QoVeEclipseRemoveGfx(QoTVehicle* veh) {
  if (!veh || !veh->eclipse) return;
  for (auto& s : veh->eclipse->segment) {
    if (s[0]) QoGxSegDelete(s[0]);
    // With the id at zero, a later clear or removal skips the slot.
    s[0] = s[1] = 0;
  }
}

void QoVeEclipseClearGfx(QoTVehicle* veh) {
  if (!veh || !veh->eclipse) return;
  for (auto& s : veh->eclipse->segment) ClearSeg(s);
}

void QoVeEclipseClearLines(QoTVehicle* veh) {
  if (!veh || !veh->eclipse) return;
  ClearSeg(veh->eclipse->segment[kSunPenLine]);
  ClearSeg(veh->eclipse->segment[kPenUmbLine]);
}

void QoVeEclipseDrawLines(QoTVehicle* veh, double distance, double time, int32_t viewKind,
                          QoErr& err) {
  err = 0;
  QoTVeEclipse* ec = veh ? veh->eclipse : nullptr;
  if (!ec) return;
  // Old rings go before the switches are tested, so turning both off still removes what was drawn.
  for (int32_t i : {kSunPenLine, kPenUmbLine})
    if (ec->segment[i][1]) ClearSeg(ec->segment[i]);
  if (!ec->SunlightPenumbraLine && !ec->PenumbraUmbraLine) return;
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  if (!cb) return;
  double* umbra = nullptr;
  double* penumbra = nullptr;
  int32_t status = 0;
  QoAsShadowBoundaryAt(cb, time, distance, kRing, &umbra, &penumbra, &status, err);
  QoGxSetSegDynamicMode(1);
  QoGxSetSegSharedMode(1);
  auto ring = [&](int32_t i, const double* pts, int32_t color, int32_t style, double width) {
    if (!pts) return;
    double* lla = nullptr;
    // View kind 1 passes only the Cartesian points and leaves lla null; other kinds get a
    // converted copy, freed once the path is added.
    if (viewKind != 1) QoAsCbCartToLLA(cb, pts, nullptr, kRing, 1, &lla, nullptr, e);
    QoGxSegOpen(ec->segment[i][0]);
    QoGxSetLineColor(color);
    QoGxSetLineStyle(style);
    QoGxSetLineWidth(width);
    QoVeGfxAddPath(lla, pts, kRing, viewKind);
    QoGxSetLineWidth(1.0);
    QoGxSegClose(ec->segment[i][0]);
    ec->segment[i][1] = 1;
    QoMMemFree(lla, e);
  };
  // Each ring borrows the settings of its brighter side: sunlight for this one, penumbra for the
  // next.
  if (ec->SunlightPenumbraLine)
    ring(kSunPenLine, penumbra, ec->SunlightColor, ec->SunlightLineStyle, ec->SunlightLineWidth);
  if (ec->PenumbraUmbraLine)
    ring(kPenUmbLine, umbra, ec->PenumbraColor, ec->PenumbraLineStyle, ec->PenumbraLineWidth);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  QoMMemFree(umbra, e);
  QoMMemFree(penumbra, e);
}

void QoVeEclipseDrawGfx(const char* path, QoTVehicle* veh) {
  QoTVeEclipse* ec = veh ? veh->eclipse : nullptr;
  if (!ec) return;
  QoTVeEphem& eph = veh->path.ephem;
  if (!eph.times || !eph.positions || !eph.velocities || eph.count <= 0) return;
  const int32_t kind = QoGxMapGetProjectionKind();
  QoVeEclipseClearGfx(veh);
  QoErr e = 0;
  QoErr status = 0;
  const bool any = ec->Penumbra || ec->Sunlight || ec->Umbra;
  auto empty = [&] {
    return !ec->lists[QO_VE_ECL_EVENTS] || QoUtListNumEntries(ec->lists[QO_VE_ECL_EVENTS], e) == 0;
  };
  if (empty()) {
    // The calculation is skipped while all three pieces are switched off. If it still yields no
    // events, the segments stay cleared.
    if (any) QoVeEclipseCalc(veh, status);
    if (empty()) return;
  }
  // The status is still 0 when the lists were already filled; only the calculation above can
  // change it. An ephemeris about a body other than the default one draws nothing.
  if (!QoVeEclipseDrawable(status) || eph.cb != QoAsCbGetDefault(e)) return;
  const struct {
    int32_t seg, on, list, color, style;
    double width;
  } kinds[] = {
      {kPenumbra, ec->Penumbra, QO_VE_ECL_PENUMBRA, ec->PenumbraColor, ec->PenumbraLineStyle,
       ec->PenumbraLineWidth},
      {kSunlight, ec->Sunlight, QO_VE_ECL_SUNLIGHT, ec->SunlightColor, ec->SunlightLineStyle,
       ec->SunlightLineWidth},
      {kUmbra, ec->Umbra, QO_VE_ECL_UMBRA, ec->UmbraColor, ec->UmbraLineStyle, ec->UmbraLineWidth}};
  (void)path;
  for (const auto& k : kinds) {
    if (!k.on || !ec->lists[k.list]) continue;
    QoGxSetSegSharedMode(1);
    QoGxSegOpen(ec->segment[k.seg][0]);
    QoGxSetLineColor(k.color);
    QoGxSetLineStyle(k.style);
    QoGxSetLineWidth(k.width);
    QoVeGndTrkDrawIntervals(veh, eph.cb, ec->lists[k.list], eph.displayIntervals, eph.positions,
                            QoVeGndTrkLlaToDraw(veh, kind), eph.times, eph.count, nullptr, kind,
                            k.color, k.style, k.width, e);
    QoGxSegClose(ec->segment[k.seg][0]);
    QoGxSetSegSharedMode(0);
    ec->segment[k.seg][1] = 1;
  }
}
