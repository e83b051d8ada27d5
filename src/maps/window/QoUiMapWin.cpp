/*
 * Runs the frame side of the 2D map windows: it opens and closes them and turns mouse actions,
 * toolbar commands and scenario messages into changes of zoom, flags, panes and placement. A table
 * keyed by the map entry holds a state record for each window; its view is null for a map without
 * a frame, and work on the view is then skipped. Zoom changes edit the zoom box in the attributes,
 * set the world window, then reproject and repaint. The zoom and measure tools sit in that record
 * and receive their two points through the window's event slots, one at the press and one at the
 * release.
 */
#include "maps/window/QoUiMapWin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr const char* kFile = "QoUiMapWin";
// Degrees in one radian, 180 divided by pi; used in both directions.
constexpr double kR2D = 57.29577951308232;
constexpr int32_t kDistDim = 0, kLatDim = 19, kLonDim = 20;

// Null until an opener is set; QoUiMapWinOpenWindow then uses OpenHeadless.
QoTUiMapWinOpener g_opener = nullptr;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}
// Posts with code 0, so the text goes out as a plain message and not as an error.
void Say(const std::string& text) {
  QoErr e;
  QoUtErrorPost(0, text.c_str(), 0, 0, e);
}
template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

// The frame state of each open map window.
std::unordered_map<const QoTGxMapEntry*, QoTUiMapWnd*>& Frames() {
  // A local static is built on first use, so the table exists whenever another static object asks
  // for it during start-up.
  static std::unordered_map<const QoTGxMapEntry*, QoTUiMapWnd*> frames;
  return frames;
}
// Null both for a null entry and for one that is not in the table, so callers need a single test.
QoTUiMapWnd* Wnd(const QoTGxMapEntry* m) {
  if (!m) return nullptr;
  auto it = Frames().find(m);
  return it == Frames().end() ? nullptr : it->second;
}
CMapWndView* View(const QoTGxMapEntry* m) {
  QoTUiMapWnd* w = Wnd(m);
  return w ? w->view : nullptr;
}
std::string OwnerPath(const QoTGxMapEntry* m) {
  // The path given at the opening wins. Otherwise the owner is asked for its path, and that text
  // is copied and freed here; with neither the result is empty, which the callers take as nobody
  // to send messages to.
  if (QoTUiMapWnd* w = Wnd(m); w && !w->ownerPath.empty()) return w->ownerPath;
  if (!m || !m->owner) return "";
  QoErr e = 0;
  char* p = QoUtGetInstPath(m->owner, e);
  std::string s = p ? p : "";
  QoMMemFree(p, e);
  return s;
}
// Calls come in pairs around slow work; a return between them would leave the owner marked busy.
void Busy(const std::string& path, bool on) {
  if (path.empty()) return;
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}
// Needs complete attributes, which the callers check. The order changes from {south, west, north,
// east} to west, south, east, north.
void SetWorld(QoTGxMapEntry* m) {
  const double* z = m->gfx->attr->zoom;
  QoGxSetCurrentWindow(m->window);
  QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
}
void Reproject(QoTGxMapEntry* m) {
  QoErr e = 0;
  const std::string path = OwnerPath(m);
  MapUpdateProjGfx(path.c_str(), 0, W(m), e);
}
void Repaint(QoTGxMapEntry* m) {
  QoGxMapRedraw(m);
  if (CMapWndView* v = View(m)) v->Invalidate();
}
void Relayout(QoTGxMapEntry* m) {
  if (CMapWndView* v = View(m)) v->Relayout();
}
void Pane(QoTGxMapEntry* m, int32_t pane, const std::string& text) {
  if (CMapWndView* v = View(m)) v->SetPaneText(pane, text);
}
// Falls back to the default body when the map has none, so a null result means that even the
// default could not be had.
QoTAsCentBody* Body(const QoTGxMapEntry* m) {
  QoErr e = 0;
  QoTAsCentBody* b = m && m->gfx && m->gfx->attr ? m->gfx->attr->proj.body : nullptr;
  return b ? b : QoAsCbGetDefault(e);
}
// Null for an empty path or a failed message. The set belongs to whoever answered and is not freed
// here.
QoTList* UnitSet(const std::string& path, const char* message) {
  if (path.empty()) return nullptr;
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_UPLOCAL, message, 0, e));
  return e ? nullptr : set;
}
// A value of the internal unit of the dimension in the set's unit, and its abbreviation.
double InUnit(double value, int32_t dim, QoTList* set, std::string& abbrev) {
  QoErr e = 0;
  abbrev.clear();
  // Without a unit set the value is shown as it is, so a distance of 1500 reads 1500 m.
  if (!set) {
    abbrev = dim == kDistDim ? "m" : "";
    return value;
  }
  const int32_t unit = QoUtUnitsGetUnitInSet(dim, set, e);
  double out = value;
  // When the set has no unit for the dimension the conversion is skipped and out keeps the
  // unconverted value.
  if (!e) QoUtUnitsConvert(&value, QoUtUnitsGetInternalUnit(dim, e), &out, unit, e);
  e = 0;
  if (char* a = QoUtUnitsGetSetAbbrev(dim, set, e)) {
    abbrev = a;
    QoMMemFree(a, e);
  }
  return out;
}

// Ties both tools to the map and clears their first points. The event slots hold the addresses of
// these two members, so the record must stay in place while a tool is on.
void MakeToolsFor(QoTUiMapWnd* w) {
  w->zoom = QoTUiMapTool{w->entry, 0, {0, 0}, 0};
  w->measure = QoTUiMapTool{w->entry, 0, {0, 0}, 0};
}

// The window-less opening: a map with its drawing window and graphics, no frame widgets.
QoTGxMapEntry* OpenHeadless(const char* ownerPath, QoWord owner, QoWord, const char*, QoErr& err) {
  return QoWnMapWinOpen(ownerPath, owner, nullptr, 0, err);
}

// Clamps the point into the map's zoom bounds: {x lon, y lat}.
void Clamp(const QoTGxMapAttributes* a, const QoTGxMapPoint* p, double out[2]) {
  // Longitude is held between west and east and latitude between south and north. std::clamp
  // requires the lower bound not to exceed the upper, so the zoom box must be in order.
  out[0] = std::clamp(p->mapX, a->zoom[1], a->zoom[3]);
  out[1] = std::clamp(p->mapY, a->zoom[0], a->zoom[2]);
}

}  // namespace

QoTUiMapWnd* QoUiMapWnd(const QoTGxMapEntry* entry) { return Wnd(entry); }

void QoUiMapWndFree(QoTGxMapEntry* m) {
  auto it = Frames().find(m);
  if (it == Frames().end()) return;
  QoTUiMapWnd* w = it->second;
  // Taken out of the table before the message and Destroy: if either of them leads back here or
  // looks the map up, it finds nothing and the record is not deleted twice.
  Frames().erase(it);
  // the shell's record of the window goes with it (on a close and at an unload alike)
  if (w->view && !w->ownerPath.empty()) {
    QoErr e = 0;
    ExecFirst(w->ownerPath.c_str(), QO_UPLOCAL, "UiUnRegWin", W(m), e);
  }
  if (w->view) w->view->Destroy();
  delete w;
}

// ---- frame behaviour

std::vector<int32_t> QoUiMapWinToolButtons(const QoTGxMapDisplayFlags* f) {
  // A missing flag record counts as everything on. Zeros go between the groups; with just the
  // print button switched on the list is 0, 43015, 0, 43013, 43022, the last two being added
  // whatever the flags say.
  auto on = [&](int32_t i) { return !f || f->flag[i]; };
  std::vector<int32_t> ids;
  auto add = [&](std::initializer_list<int32_t> group) {
    for (int32_t id : group) ids.push_back(id);
  };
  if (on(QO_DSP_SHOWPRINTBUTTON)) add({0, 43015, 0});
  if (on(QO_DSP_SHOWANIMBUTTONS)) add({43001, 43002, 43003, 43004, 43005, 43006, 43007, 43008, 0});
  if (on(QO_DSP_SHOWANIMMODEBUTTONS)) add({32784, 32779, 32780, 0});
  if (on(QO_DSP_SHOWZOOMMSRBUTTONS)) add({43010, 43011, 0, 43012, 0});
  add({43013, 43022});
  return ids;
}

std::array<int32_t, 4> QoUiMapWinStatusEdges(int32_t width) {
  // The right edges of the four panes. A width of 1000 gives 110, 230, 710 and 1000; the limits
  // keep the second edge inside the window and the third from going below zero.
  return {110, std::min(230, width), std::max(0, width - 290), width};
}

// The scroll range counts whole degrees from the north or west edge, and the added half rounds to
// the nearest one. Latitudes 0 to 45 give page 46 and position 45. The whole map gives page 181 of
// 179, so no bar is needed.
QoTUiScrollInfo QoUiMapWinScrollInfo(const double z[4], bool vertical) {
  QoTUiScrollInfo s{};
  if (vertical) {
    s.max = 179;
    s.page = static_cast<int32_t>(z[2] - z[0] + 1.5);
    s.pos = static_cast<int32_t>(90.5 - z[2]);
    s.needed = s.page < 179;
  } else {
    s.max = 359;
    s.page = static_cast<int32_t>(z[3] - z[1] + 1.5);
    s.pos = static_cast<int32_t>(z[1] + 180.5);
    s.needed = s.page < 359;
  }
  return s;
}

void QoUiMapWinScroll(QoTGxMapEntry* m, bool vertical, int32_t action, int32_t pos) {
  if (!m || !m->gfx || !m->gfx->attr) return;
  double* z = m->gfx->attr->zoom;
  // While the bar moves only the world window and the layout follow; the costly reprojection waits
  // for this closing action.
  if (action == QO_UI_SB_END) {
    Reproject(m);
    Repaint(m);
    return;
  }
  // vertical: lo = south (z[0]), hi = north (z[2]); horizontal: west (z[1]), east (z[3])
  double& lo = vertical ? z[0] : z[1];
  double& hi = vertical ? z[2] : z[3];
  const double limit = vertical ? 90.0 : 180.0;
  const double extent = hi - lo;
  // A line step is a quarter of the visible extent but at most one degree: 0.5 for an extent of 2,
  // and 1 for an extent of 40.
  const double step = std::min(0.25 * extent, 1.0);
  // "up" moves north on the vertical bar and west on the horizontal one
  const double dir = vertical ? 1.0 : -1.0;
  double shift = 0.0;
  switch (action) {
    case QO_UI_SB_LINEUP:
    case QO_UI_SB_LINEDOWN: {
      const double d = (action == QO_UI_SB_LINEUP ? dir : -dir) * step;
      // A line step that would cross the edge of the world is dropped as a whole, while a page
      // step is shortened instead.
      if (hi + d <= limit && lo + d >= -limit) shift = d;
      break;
    }
    case QO_UI_SB_PAGEUP:
    case QO_UI_SB_PAGEDOWN: {
      double d = (action == QO_UI_SB_PAGEUP ? dir : -dir) * extent;
      // Trimmed to end exactly at the edge: latitudes 30 to 70 paged up ask for 40, reach 110, and
      // are cut to 20, giving 50 to 90.
      if (hi + d > limit) d = limit - hi;
      if (lo + d < -limit) d = -limit - lo;
      shift = d;
      break;
    }
    case QO_UI_SB_THUMB:
      // The reverse of the position in QoUiMapWinScrollInfo: position 30 puts the north edge at 60
      // on the vertical bar and the west edge at -150 on the horizontal one.
      shift = vertical ? (90.0 - pos) - hi : (pos - 180.0) - lo;
      break;
    default:
      return;
  }
  // Both edges take the same shift, so the extent, and with it the scale, is kept.
  lo += shift;
  hi += shift;
  SetWorld(m);
  Relayout(m);
}

// Serves as the handler of event slot 0, set in QoWnMapWinOpen with the entry as its data word.
// The units are asked for on every call, so a change of units shows at the next mouse move.
void QoWnMapWinShowLatLon(const QoTGxMapPoint* p, QoWord data) {
  auto* m = reinterpret_cast<QoTGxMapEntry*>(data);
  if (!p || !m || !m->gfx) return;
  QoTList* units = UnitSet(OwnerPath(m), "CurrUnits");
  QoErr e = 0;
  // Without a unit set the units are 140 and 143, which QoUiMapWinAngleText writes as decimal
  // degrees.
  const int32_t latUnit = units ? QoUtUnitsGetUnitInSet(kLatDim, units, e) : 140;
  e = 0;
  const int32_t lonUnit = units ? QoUtUnitsGetUnitInSet(kLonDim, units, e) : 143;
  Pane(m, 0, "Lat: " + QoUiMapWinAngleText(p->lat, latUnit, true));
  Pane(m, 1, "Lon: " + QoUiMapWinAngleText(p->lon, lonUnit, false));
}

std::string QoUiMapWinAngleText(double rad, int32_t unit, bool latitude) {
  char buf[QO_UT_TEXT_SIZE] = "";
  const int32_t deg = latitude ? 140 : 143, radian = latitude ? 141 : 144;
  const bool dms = latitude ? (unit == 142 || unit == 145) : (unit == 146 || unit == 147);
  // Degrees are worked out here without the unit tables: 0.5 rad reads 28.648.
  if (unit == deg) {
    std::snprintf(buf, sizeof buf, "%.3lf", rad * kR2D);
  } else if (unit == radian) {
    std::snprintf(buf, sizeof buf, "%.3lf", rad);
  } else {
    QoErr e = 0;
    const int32_t dim = latitude ? kLatDim : kLonDim;
    // sexagesimal texts carry the hemisphere instead of a sign
    const double v = dms ? std::fabs(rad) : rad;
    // Other units go through the text converter. For the sexagesimal ones it gets the size without
    // the sign, because the letter added below says which side it is: a negative latitude ends in
    // S, a negative longitude in W, and zero counts as N or E.
    QoUtUnitsConvertString(QoUtRealToString(v), QoUtUnitsGetInternalUnit(dim, e), buf, unit, e);
    std::string s = buf;
    if (dms) s += latitude ? (rad < 0 ? " S" : " N") : (rad < 0 ? " W" : " E");
    return s;
  }
  return buf;
}

void QoUiMapWinZoomBounds(const double b[4], double lat1, double lon1, double lat2, double lon2,
                          double out[4]) {
  // A box without height or width would divide the map to nothing, so it is opened by one degree,
  // northward or westward.
  if (lat1 == lat2) lat2 += 1.0;
  if (lon1 == lon2) lon2 -= 1.0;
  const double minLat = std::min(lat1, lat2), maxLat = std::max(lat1, lat2);
  const double minLon = std::min(lon1, lon2), maxLon = std::max(lon1, lon2);
  const double dlat = maxLat - minLat, dlon = maxLon - minLon;
  const double h = b[2] - b[0], w = b[3] - b[1];
  // The side that fills the larger share of the old bounds is kept, and the other is widened
  // around its middle until longitude spans twice the latitude. On the whole map, latitudes 10 to
  // 30 with longitudes 0 to 10 compare 10/360 with 20/180: latitude is kept and longitude becomes
  // -15 to 25.
  if (dlon / w < dlat / h) {
    out[0] = minLat, out[2] = maxLat;
    const double c = 0.5 * (minLon + maxLon);
    out[1] = c - dlat, out[3] = c + dlat;
    // A box hanging over the edge is slid back with its width unchanged: -195 to -155 becomes -180
    // to -140.
    if (out[1] < -180.0)
      out[3] += -180.0 - out[1], out[1] = -180.0;
    else if (out[3] > 180.0)
      out[1] -= out[3] - 180.0, out[3] = 180.0;
  } else {
    out[1] = minLon, out[3] = maxLon;
    // The wide case: latitudes 10 to 12 with longitudes 0 to 40 have their middle at 11, and a
    // quarter of 40 on either side gives 1 to 21, half the longitude span.
    const double c = 0.5 * (minLat + maxLat);
    out[0] = c - dlon / 4.0, out[2] = c + dlon / 4.0;
    if (out[0] < -90.0)
      out[2] += -90.0 - out[0], out[0] = -90.0;
    else if (out[2] > 90.0)
      out[0] -= out[2] - 90.0, out[2] = 90.0;
  }
}

namespace {

// One call of a two-point tool: the point clamped into the zoom bounds; true with the
// second point once both are there. A press and release at one place makes no pair: the
// tool forgets it and waits.
bool ToolPoint(QoTUiMapTool* t, const QoTGxMapPoint* p, double pt[2]) {
  QoTGxMapEntry* m = t ? t->entry : nullptr;
  if (!p || !m || !m->gfx || !m->gfx->attr) return false;
  Clamp(m->gfx->attr, p, pt);
  // The first call stores its point and reports no pair yet; the caller returns and the tool stays
  // armed.
  if (!t->have) {
    t->have = 1;
    t->first[0] = pt[0], t->first[1] = pt[1];
    return false;
  }
  // Cleared before the comparison, so the next call starts a new pair whether or not this one was
  // good.
  t->have = 0;
  return pt[0] != t->first[0] || pt[1] != t->first[1];
}

}  // namespace

void QoUiMapWinZoomBox(const QoTGxMapPoint* p, QoWord data) {
  auto* t = reinterpret_cast<QoTUiMapTool*>(data);
  double pt[2];
  if (!ToolPoint(t, p, pt)) return;
  QoTGxMapEntry* m = t->entry;
  QoTGxMapAttributes* a = m->gfx->attr;
  QoErr e = 0;
  if (!a->zoomHistory) a->zoomHistory = QoUtStackCreate(4 * sizeof(double), e);
  // The old box is saved before it is overwritten, for the zoom-back command to return to.
  if (a->zoomHistory) QoUtStackPush(a->zoomHistory, a->zoom, e);
  // The depth follows the stack; without a stack it is merely counted up.
  a->zoomDepth = a->zoomHistory ? static_cast<int32_t>(a->zoomHistory->count) : a->zoomDepth + 1;
  double z[4];
  // Tool points are {longitude, latitude} but the bounds take latitude first, hence the swapped
  // indexes. The result goes to a local array because the function still reads the old zoom while
  // it writes.
  QoUiMapWinZoomBounds(a->zoom, t->first[1], t->first[0], pt[1], pt[0], z);
  std::copy(z, z + 4, a->zoom);
  a->zoomed = 1;
  const std::string path = OwnerPath(m);
  Busy(path, true);
  SetWorld(m);
  QoGxWinSetForceRedraw(m->window, 1);
  Reproject(m);
  Repaint(m);
  Busy(path, false);
  // The tool works once: after a good box its handler is taken off, and the command has to arm it
  // again.
  QoGxWinRemoveEventHandler(m->window, 2);
  Relayout(m);
}

// Turns two map points into two lines of text and, where pointers are given, numbers. On failure
// the only line says the point is invalid and the outputs are left untouched.
bool QoUiMapWinMeasureText(const QoTGxMapEntry* m, const char* ownerPath, const double p1[2],
                           const double p2[2], std::vector<std::string>& lines, double* distance,
                           double* angle, double* bearing) {
  lines.clear();
  if (!m || !m->gfx || !m->gfx->attr) return false;
  const QoTGxProjection* proj = &m->gfx->attr->proj;
  double x[2] = {p1[0], p2[0]}, y[2] = {p1[1], p2[1]};
  // The arrays are changed in place: x goes from map x to longitude and y from map y to latitude,
  // both in degrees.
  bool valid = QoGxUnprojectXY(x, y, 2, proj) == 0;
  switch (proj->code) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
      // a point whose round trip lands elsewhere lies off the drawn map
      for (int32_t i = 0; valid && i < 2; ++i) {
        double lon = x[i], lat = y[i];
        int32_t n = 1;
        QoGxProjectLatLon(&lon, &lat, &n, proj);
        const double* px = i ? p2 : p1;
        // Each axis may differ by up to 0.1 from the point that was picked; a count other than 1
        // means the point could not be projected back at all.
        if (n != 1 || std::fabs(lon - px[0]) > 0.1 || std::fabs(lat - px[1]) > 0.1) valid = false;
      }
      break;
    }
    default:
      break;
  }
  if (!valid) {
    lines.push_back("Invalid point selected.\n");
    return false;
  }
  QoTAsCentBody* cb = Body(m);
  if (!cb) {
    lines.push_back("Invalid point selected.\n");
    return false;
  }
  const double lat1 = y[0] / kR2D, lon1 = x[0] / kR2D, lat2 = y[1] / kR2D, lon2 = x[1] / kR2D;
  QoErr e = 0;
  double lla1[3] = {lat1, lon1, 0}, lla2[3] = {lat2, lon2, 0}, zero[3] = {0, 0, 0};
  double r1[3] = {}, r2[3] = {}, v[3] = {};
  // Both points are taken at zero altitude and zero speed; the velocity result is not used.
  QoAsCb1PtLLAToCart(cb, lla1, zero, r1, v, e);
  QoAsCb1PtLLAToCart(cb, lla2, zero, r2, v, e);
  const double dist = QoAsCbDistanceDetic(cb, lat1, lon1, lat2, lon2, e);
  const double n1 = std::sqrt(r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2]);
  const double n2 = std::sqrt(r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2]);
  // The cosine of the angle between the two position vectors. Rounding can push it just past 1 for
  // points close together, and acos would then give no number, so it is clamped before use.
  const double dot = (r1[0] * r2[0] + r1[1] * r2[1] + r1[2] * r2[2]) / (n1 * n2);
  const double ang = std::acos(std::clamp(dot, -1.0, 1.0)) * kR2D;
  // the direction of the second point in the first one's east-north frame
  const double east[3] = {-std::sin(lon1), std::cos(lon1), 0.0};
  const double north[3] = {-std::sin(lat1) * std::cos(lon1), -std::sin(lat1) * std::sin(lon1),
                           std::cos(lat1)};
  // The straight line between the points, split below into its east and north parts. East comes
  // first in atan2, so the angle runs clockwise from north: a point due west gives -90, which
  // becomes 270 after adding 360 and taking the remainder.
  const double d[3] = {r2[0] - r1[0], r2[1] - r1[1], r2[2] - r1[2]};
  double brg = std::atan2(d[0] * east[0] + d[1] * east[1] + d[2] * east[2],
                          d[0] * north[0] + d[1] * north[1] + d[2] * north[2]) *
               kR2D;
  brg = std::fmod(brg + 360.0, 360.0);
  if (brg >= 360.0) brg -= 360.0;
  std::string abbrev;
  const double shown =
      InUnit(dist, kDistDim, UnitSet(ownerPath ? ownerPath : "", "CurrUnits"), abbrev);
  char buf[512];
  std::snprintf(buf, sizeof buf, "Distance from (%.3lf, %.3lf) to (%.3lf, %.3lf) = %lf %s%s", y[0],
                x[0], y[1], x[1], shown, abbrev.c_str(), "\n");
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf,
                "  with central angle = %.3lf Deg. and azimuthal bearing = %.3lf Deg.%s", ang, brg,
                "\n");
  lines.push_back(buf);
  // The number handed back is in the internal unit; only the text uses the current one.
  if (distance) *distance = dist;
  if (angle) *angle = ang;
  if (bearing) *bearing = brg;
  return true;
}

void QoUiMapWinMeasure(const QoTGxMapPoint* p, QoWord data) {
  auto* t = reinterpret_cast<QoTUiMapTool*>(data);
  double pt[2];
  if (!ToolPoint(t, p, pt)) return;
  QoTGxMapEntry* m = t->entry;
  const std::string path = OwnerPath(m);
  Busy(path, true);
  std::vector<std::string> lines;
  QoUiMapWinMeasureText(m, path.c_str(), t->first, pt, lines);
  // The lines are said even when the measurement failed, so an invalid point is reported too.
  for (const std::string& l : lines) Say(l);
  Busy(path, false);
  // Like the zoom box, the tool ends after one pair of distinct points.
  QoGxWinRemoveEventHandler(m->window, 3);
}

// ---- mouse dispatch

void QoUiMapWinPress(QoTGxMapEntry* m, double px, double py, int32_t button) {
  QoTUiMapWnd* w = Wnd(m);
  // While a slot 1 handler runs, further presses are ignored, so a handler that lets messages
  // through is not entered again.
  if (!w || w->inKind1 || !m->window) return;
  QoTGxWindow* win = m->window;
  QoGxSetCurrentWindow(win);
  QoTGxMapPoint pt;
  QoGxWinPixelToMap(win, px, py, button, &pt);
  double xy[2] = {px, py};
  CMapWndView* v = w->view;
  const QoTGxEventSlot* s = win->slots;
  // The first occupied slot takes the press, in the order 2, 3, 1, 4; picking happens only when
  // all four are empty. QoUiMapWinRelease tests in the same order, and the two must stay alike for
  // a band to be ended by the tool that began it.
  if (s[2].fn) {
    QoGxRubberBandStart(win, 1, w->band, xy);
    if (v) v->Band(1, 0, w->band);
    w->boxDrag = 1;
    s[2].fn(&pt, s[2].data);
  } else if (s[3].fn) {
    QoGxRubberBandStart(win, 0, w->band, xy);
    if (v) v->Band(0, 0, w->band);
    w->lineDrag = 1;
    s[3].fn(&pt, s[3].data);
  } else if (s[1].fn) {
    w->inKind1 = 1;
    s[1].fn(&pt, s[1].data);
    w->inKind1 = 0;
  } else if (s[4].fn) {
    QoGxRubberBandStart(win, 2, w->band, xy);
    if (v) v->Band(2, 0, w->band);
    w->boxDrag = 1;
    s[4].fn(&pt, s[4].data);
  } else if ((win->staticPicks && win->staticPicks->count) ||
             (win->dynamicPicks && win->dynamicPicks->count)) {
    // The pick square reaches 7 pixels to each side: a press at x 100 searches 93 to 107.
    win->pickRect[0] = static_cast<int32_t>(px) - 7,
    win->pickRect[1] = static_cast<int32_t>(py) - 7;
    win->pickRect[2] = static_cast<int32_t>(px) + 7,
    win->pickRect[3] = static_cast<int32_t>(py) + 7;
    int32_t count = 0;
    QoErr e = 0;
    QoWord* words = QoGxPick(&pt, &count, e);
    // A null answer stores an empty list, whatever the count says. The picked words are copied,
    // since the array is freed on the next line.
    w->lastPicks.assign(words, words + (words ? count : 0));
    QoMMemFree(words, e);
    // Keeps QoUiMapWinMove from updating the position panes until the button is released.
    w->pickDone = 1;
    if (v) v->RequestMessages();
  }
}

void QoUiMapWinMove(QoTGxMapEntry* m, double px, double py) {
  QoTUiMapWnd* w = Wnd(m);
  if (!w || w->inKind1 || !m->window) return;
  QoTGxWindow* win = m->window;
  QoGxSetCurrentWindow(win);
  QoTGxMapPoint pt;
  QoGxWinPixelToMap(win, px, py, 1, &pt);
  if (!w->pickDone && win->slots[0].fn) win->slots[0].fn(&pt, win->slots[0].data);
  double xy[2] = {px, py};
  int32_t mode = -1;
  // A band needs both the drag flag and its handler, so a tool removed in the middle of a drag
  // stops drawing at once. Box drags serve slots 2 and 4, which differ in the mode.
  if (w->boxDrag && win->slots[2].fn)
    mode = 1;
  else if (w->lineDrag && win->slots[3].fn)
    mode = 0;
  else if (w->boxDrag && win->slots[4].fn)
    mode = 2;
  if (mode < 0) return;
  QoGxRubberBandMove(win, mode, w->band, xy);
  if (w->view) w->view->Band(mode, 1, w->band);
}

void QoUiMapWinRelease(QoTGxMapEntry* m, double px, double py, int32_t button) {
  QoTUiMapWnd* w = Wnd(m);
  if (!w || !m->window) return;
  QoTGxWindow* win = m->window;
  QoGxSetCurrentWindow(win);
  QoTGxMapPoint pt;
  QoGxWinPixelToMap(win, px, py, button, &pt);
  double xy[2] = {px, py};
  // Ends a band: the last outline is finished, the drag flag cleared and the end point handed to
  // the slot's handler. For the two-point tools this is the second point, the press having given
  // the first.
  auto end = [&](int32_t mode, int32_t kind) {
    QoGxRubberBandEnd(win, mode, w->band, xy);
    if (w->view) w->view->Band(mode, 2, w->band);
    // the band's end (the 2:1 box keeps its ratio) is the point handed on
    QoGxWinPixelToMap(win, xy[0], xy[1], button, &pt);
    if (mode == 0)
      w->lineDrag = 0;
    else
      w->boxDrag = 0;
    // The slot is copied because the zoom and measure handlers remove themselves while they run.
    const QoTGxEventSlot s = win->slots[kind];
    if (s.fn) s.fn(&pt, s.data);
  };
  if (win->slots[2].fn)
    end(1, 2);
  else if (win->slots[3].fn)
    end(0, 3);
  else if (win->slots[1].fn) {
    QoGxWinRemoveEventHandler(win, 2);
    QoGxWinRemoveEventHandler(win, 3);
  } else if (win->slots[4].fn) {
    end(2, 4);
  }
  w->pickDone = 0;
}

// ---- commands

int32_t QoUiMapWinCommand(QoTGxMapEntry* m, int32_t id) {
  QoTUiMapWnd* w = Wnd(m);
  // Returns 1 for an id it knows, even if there was nothing to do, and 0 for any other, so the
  // caller can pass the command on.
  if (!m || !m->gfx) return 0;
  const std::string path = OwnerPath(m);
  QoErr e = 0;
  if (id >= 43001 && id <= 43008) {
    // The animation calls take no object, so the root is set from this map's owner before any of
    // them.
    QoUtAnimSetRootObject(m->owner);
    switch (id) {
      case 43001:
        QoUtAnimTimeStepDown();
        break;
      case 43002:
        // The single steps work only in state 2; in other states the button is accepted without
        // effect.
        if (QoUtAnimGetState() == 2) QoUtAnimStepBackward();
        break;
      case 43003:
        QoUtAnimPlayReverse();
        break;
      case 43004:
        QoUtAnimPause();
        break;
      case 43005:
        QoUtAnimReset();
        break;
      case 43006:
        QoUtAnimPlayForward();
        break;
      case 43007:
        if (QoUtAnimGetState() == 2) QoUtAnimStepForward();
        break;
      case 43008:
        QoUtAnimTimeStepUp();
        break;
    }
    QoUtAnimShowStepInfo();
    return 1;
  }
  if (id == 32784 || id == 32779 || id == 32780) {
    const char* msg = id == 32784   ? "UiAnimSetNormalMode"
                      : id == 32779 ? "UiAnimRealTime"
                                    : "UiAnimXRealTime";
    if (!path.empty()) ExecFirst(path.c_str(), QO_LOCAL, msg, 0, e);
    QoUtAnimShowStepInfo();
    return 1;
  }
  switch (id) {
    case 43010:  // zoom tool on
      if (!w) return 1;
      // Only one of the two tools is armed at a time, since slot 2 would take the presses from
      // slot 3. A first point left from an unfinished box is forgotten as well.
      QoGxWinRemoveEventHandler(m->window, 3);
      w->zoom.have = 0;
      QoGxWinSetEventHandler(m->window, 2, QoUiMapWinZoomBox, W(&w->zoom), 0);
      SetWorld(m);
      return 1;
    case 43011: {  // zoom back
      QoTGxMapAttributes* a = m->gfx->attr;
      // An empty history counts as handled and leaves the map as it is.
      if (!a->zoomHistory || a->zoomHistory->count == 0) return 1;
      double z[4];
      QoUtStackPop(a->zoomHistory, z, e);
      if (e) return 1;
      std::copy(z, z + 4, a->zoom);
      a->zoomDepth = static_cast<int32_t>(a->zoomHistory->count);
      // The map counts as zoomed until the last saved box has been taken back.
      a->zoomed = a->zoomDepth > 0;
      Busy(path, true);
      SetWorld(m);
      QoGxWinSetForceRedraw(m->window, 1);
      Reproject(m);
      Repaint(m);
      Relayout(m);
      Busy(path, false);
      return 1;
    }
    case 43012:  // measure tool on
      if (!w) return 1;
      QoGxWinRemoveEventHandler(m->window, 2);
      // Mirrors the zoom command: the other tool is switched off and any first point left over is
      // dropped before the handler is set.
      w->measure.have = 0;
      if (QoTAsCentBody* cb = Body(m)) w->measure.refDistance = QoAsCbGetRefDistance(cb, e);
      QoGxWinSetEventHandler(m->window, 3, QoUiMapWinMeasure, W(&w->measure), 0);
      if (w->view) w->view->RequestMessages();
      return 1;
    case 43013:
      QoUiMapWinFixAspect(m);
      return 1;
    case 43022:
      if (!path.empty()) ExecFirst(path.c_str(), QO_LOCAL, "UiDpyMapPropSheetFor", W(m), e);
      return 1;
    default:
      return 0;
  }
}

// ---- placement

QoTUiRect QoUiMapWinKeepOnScreen(QoTUiRect r, int32_t W, int32_t H) {
  int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width > W && width > 0) {
    // The product is formed in 64 bits, because height times screen width can exceed 32 bits for
    // odd stored sizes. A frame of 1600 by 900 on a screen 1200 wide becomes 1200 by 675, so its
    // proportions hold.
    height = static_cast<int32_t>(static_cast<int64_t>(height) * W / width);
    width = W;
    r.left = 0;
    r.right = W;
    r.bottom = r.top + height;
    if (height > H && height > 0) {
      width = static_cast<int32_t>(static_cast<int64_t>(width) * H / height);
      height = H;
      r.top = 0;
      r.bottom = H;
      r.right = r.left + width;
    }
  }
  // From here the frame is moved with its size kept: a top of -20 and a bottom of 300 become 0 and
  // 320.
  if (r.top < 0) r.bottom -= r.top, r.top = 0;
  if (r.bottom > H) r.top -= r.bottom - H, r.bottom = H;
  if (r.left < 0) r.right -= r.left, r.left = 0;
  if (r.right > W) r.left -= r.right - W, r.right = W;
  return r;
}

QoTUiRect QoUiMapWinDefaultPlace(int32_t t, int32_t b, int32_t W, int32_t H, int32_t) {
  // Two thirds of the screen wide and, at first, from the main window's bottom edge b down to the
  // screen's. On 1200 by 900 with the main window at 0 to 100 this gives 800 wide, 100 to 900
  // high.
  QoTUiRect r{0, 0, 2 * W / 3, 0};
  int32_t h = H - b, y = b;
  // Too little room below: the lower half of the screen is used instead.
  if (h < H / 2) {
    h = H / 2;
    y = H - H / 2;
  }
  // With the middle of the main window below the middle of the screen, the map goes to the top. A
  // main window from 500 to 900 on a height of 900 leaves 0 to 450.
  if (H / 2 < t + (b - t) / 2) y = 0;
  r.top = y;
  r.bottom = y + h;
  return r;
}

QoTUiRect QoUiMapWinDefaultLayout(int32_t cx, int32_t cy) {
  // A box of 2 to 1 at the lower left with a margin of 4: an area of 1200 by 900 gives left 4, top
  // 446, right 904, bottom 896, which is 900 by 450.
  return QoTUiRect{4, cy - (3 * cx) / 8 - 4, (3 * cx) / 4 + 4, cy - 4};
}

void QoUiMapWinGetPosition(QoTGxMapEntry* m) {
  if (!m || !m->window) return;
  QoTGxWindow* w = m->window;
  CMapWndView* v = View(m);
  // A map without a view stores an empty rectangle at 0.
  const QoTUiRect r = v ? v->FrameRect() : QoTUiRect{0, 0, 0, 0};
  w->frameTop = r.top, w->frameBottom = r.bottom, w->frameLeft = r.left, w->frameRight = r.right;
}

void QoUiMapWinSetPosition(QoTGxMapEntry* m) {
  CMapWndView* v = View(m);
  if (!v || !m->window) return;
  int32_t W = 0, H = 0;
  v->ScreenSize(W, H);
  const QoTGxWindow* w = m->window;
  // The stored rectangle may come from a larger screen, so it is fitted to this one first.
  v->MoveFrame(
      QoUiMapWinKeepOnScreen({w->frameLeft, w->frameTop, w->frameRight, w->frameBottom}, W, H));
}

void QoUiMapWinGeometry(QoTGxMapEntry* m, int32_t op, int32_t a, int32_t b, QoErr& err) {
  err = 0;
  CMapWndView* v = View(m);
  if (!v) {
    // Operation 4 reports -1 with or without a view; the others do nothing and report no error
    // when there is no view.
    if (op == 4) err = static_cast<QoErr>(-1);
    return;
  }
  int32_t W = 0, H = 0;
  v->ScreenSize(W, H);
  QoTUiRect r = v->FrameRect();
  switch (op) {
    case 0: {
      // The new size is shrunk in proportion until both sides fit: 2000 by 1000 on a screen of
      // 1600 by 900 becomes 1600 by 800. The top left corner stays unless a side had to be cut,
      // which moves that side to 0.
      int32_t width = a, height = b;
      if (width > W && width > 0) {
        height = static_cast<int32_t>(static_cast<int64_t>(height) * W / width);
        width = W;
        r.left = 0;
      }
      if (height > H && height > 0) {
        width = static_cast<int32_t>(static_cast<int64_t>(width) * H / height);
        height = H;
        r.top = 0;
      }
      r.right = r.left + width;
      r.bottom = r.top + height;
      v->MoveFrame(r);
      break;
    }
    case 1: {
      const int32_t width = r.right - r.left, height = r.bottom - r.top;
      // A coordinate off the screen is replaced by 0, each on its own, and the size is kept.
      const int32_t x = a < 0 || a > W ? 0 : a, y = b < 0 || b > H ? 0 : b;
      v->MoveFrame({x, y, x + width, y + height});
      break;
    }
    case 2:
      v->Minimise();
      break;
    case 3:
      v->Restore();
      break;
    case 4:
      err = static_cast<QoErr>(-1);
      break;
    default:
      break;
  }
}

void QoUiMapWinFixAspect(QoTGxMapEntry* m) {
  CMapWndView* v = View(m);
  if (!v) return;
  // the bars counted are those the Application's flags show
  bool tool = true, status = true;
  const std::string path = OwnerPath(m);
  if (!path.empty()) {
    QoErr e = 0;
    // The flags are asked of the parent, found by cutting the path at its last slash: /A/B gives
    // /A, and /A gives the root. If they cannot be had, both bars count as shown.
    std::string parent = path;
    const size_t slash = parent.find_last_of('/');
    parent = slash == std::string::npos || slash == 0 ? "/" : parent.substr(0, slash);
    auto* f = reinterpret_cast<const QoTGxMapDisplayFlags*>(
        ExecFirst(parent.c_str(), QO_UP, "GetDspFlgs", 0, e));
    if (!e && f) tool = f->flag[QO_DSP_SHOWTOOLBAR], status = f->flag[QO_DSP_SHOWSTATUSBAR];
  }
  int32_t ncw = 0, nch = 0, dw = 0, dh = 0, W = 0, H = 0;
  v->NonClientSize(tool, status, ncw, nch);
  v->DrawingSize(dw, dh);
  v->ScreenSize(W, H);
  QoTUiRect r = v->FrameRect();
  // The drawing area should be twice as wide as high: a drawing height of 400 with 20 for the
  // borders asks for a width of 820.
  int32_t width = ncw + 2 * dh, height = r.bottom - r.top;
  // Too wide for the screen, so the width is kept and the height is derived from it instead.
  if (width > W) {
    width = r.right - r.left;
    height = nch + dw / 2;
  }
  r.right = r.left + width;
  r.bottom = r.top + height;
  // Right and bottom are pulled in first, left and top last, so a frame larger than the screen
  // still has its top left corner on it.
  if (r.right > W) r.left -= r.right - W, r.right = W;
  if (r.bottom > H) r.top -= r.bottom - H, r.bottom = H;
  if (r.left < 0) r.right -= r.left, r.left = 0;
  if (r.top < 0) r.bottom -= r.top, r.top = 0;
  v->MoveFrame(r);
}

// ---- operations

void QoUiMapWinSetOpener(QoTUiMapWinOpener opener) { g_opener = opener; }

QoTGxMapEntry* QoWnMapWinOpen(const char* ownerPath, QoWord owner, CMapWndView* view, QoWord handle,
                              QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = QoGxMapNewEntry(owner, handle, err);
  if (!m) return nullptr;
  // the window's record goes with its map, whoever opened it (the headless opening too)
  QoGxMapSetFrameFree(QoUiMapWndFree);
  auto* w = new QoTUiMapWnd;
  w->entry = m;
  w->view = view;
  w->ownerPath = ownerPath ? ownerPath : "";
  MakeToolsFor(w);
  // Listed before the graphics are set up, because QoGxMapInitGfx sends bar messages whose
  // handlers look the window up in this table.
  Frames()[m] = w;
  QoGxSetCurrentWindow(m->window);
  QoGxWinSetEventHandler(m->window, 0, QoWnMapWinShowLatLon, W(m), 0);
  QoGxMapInitGfx(ownerPath, m, err);
  if (err) {
    // Frees the entry; the record just listed goes with it through the hook set above, so it is
    // not deleted here.
    QoGxMapFreeEntry(m);
    return nullptr;
  }
  if (view) {
    QoTGxMapSystem* sys = QoGxMapSystemFind();
    int32_t W = 0, H = 0, top = 0, bottom = 0;
    view->ScreenSize(W, H);
    view->MainWindowSpan(top, bottom);
    // a window whose layout comes later starts where a map block without one goes, on
    // the screen below the main window, so that its saved layout reads back to the same place
    view->MoveFrame(sys && !sys->suppressPlacement ? QoUiMapWinDefaultPlace(top, bottom, W, H, 0)
                                                   : QoUiMapWinDefaultLayout(W, H));
    for (int32_t i = 0; i < 4; ++i) view->SetPaneText(i, "");
    view->SetToolButtons(QoUiMapWinToolButtons(m->gfx->flags));
    view->Relayout();
  }
  // Comes after the frame is placed and laid out; a map without a view keeps the resolution it was
  // opened with.
  if (m->gfx->attr->swapResolution && view) QoGxMapPickResolution(m);
  return m;
}

void QoWnMapWinDestroy(QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_GX_ERR;
    QoErr e;
    QoUtErrorPost(err, "QoWn2DMapWnd", __LINE__, 0, e);
    return;
  }
  // The entry must already be out of the system's list when it is listed there; QoUiMapWinClose
  // detaches it first.
  QoGxMapFreeEntry(m);
}

QoTGxMapEntry* QoUiMapWinOpenWindow(const char* ownerPath, QoWord owner, QoWord param, QoErr& err) {
  const QoTGxMapSystem* sys = QoGxMapSystemFind();
  char title[64];
  // The number is one more than the maps now listed, so the fourth window opens as 2D Map View 4;
  // QoUiMapWinAdd replaces this title once the map is appended.
  std::snprintf(title, sizeof title, "%s %d", "2D Map View", sys ? sys->count + 1 : 1);
  QoTUiMapWinOpener open = g_opener ? g_opener : OpenHeadless;
  return open(ownerPath, owner, param, title, err);
}

QoTGxMapEntry* QoUiMapWinAdd(const char* ownerPath, QoWord owner, QoWord param, QoErr& err) {
  err = 0;
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  if (!ownerPath || !owner || !sys) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoErr e = 0;
  QoTGxMapEntry* m = QoUiMapWinOpenWindow(ownerPath, owner, param, e);
  if (!m) {
    // nothing is listed for a window that did not open
    err = QO_GX_ERR;
    Post(err, __LINE__);
    QoUtErrorPost(err, "The map window could not be opened", 0);
    return nullptr;
  }
  QoGxMapAppend(m, err);
  if (err) {
    // The map opened but could not be listed, so it is freed again and the error of the append is
    // passed on.
    QoGxMapFreeEntry(m);
    return nullptr;
  }
  QoUiMapWinSetTitle(m);
  return m;
}

int32_t QoUiMapWinRemoveEntry(QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  if (!sys) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return 0;
  }
  // The last map is not removed. A result other than 0 means that the entry was detached but still
  // exists, and the caller must destroy it.
  if (sys->count < 2) return 0;
  return QoGxMapDetach(m);
}

void QoUiMapWinClose(QoTGxMapEntry* m) {
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  if (!sys || !m) return;
  CMapWndView* v = View(m);
  if (sys->count < 2) {
    if (v)
      v->Info("A Scenario requires at least 1 map!");
    else
      Say("A Scenario requires at least 1 map!\n");
    return;
  }
  // Without a view there is nobody to ask, so the answer counts as yes.
  const int32_t answer = v ? v->Confirm({"Destroy Map Window!", "Are you sure?"}) : 1;
  QoErr e = 0;
  if (answer == 1 && QoUiMapWinRemoveEntry(m, e)) QoWnMapWinDestroy(m, e);
  // The closed window may have been the current one, so the first remaining map is made current.
  if (QoTGxMapEntry* first = QoGxMapFirst()) QoGxSetCurrentWindow(first->window);
  QoGxMapUpdateProjectionKind();
}

std::string QoGxMapViewName(const QoTGxMapEntry* m) {
  if (!m) return "";
  QoTAsCentBody* cb = Body(m);
  char buf[256];
  // The body's name and the map number, as in Earth View 2; Earth also stands in when the body has
  // no name.
  std::snprintf(buf, sizeof buf, "%s View %d", cb && cb->Name ? cb->Name : "Earth", m->mapNum);
  return buf;
}

void QoUiMapWinSetTitle(QoTGxMapEntry* m) {
  if (CMapWndView* v = View(m)) v->SetTitle("2D Map " + QoGxMapViewName(m));
}

void QoUiMapWinSetTimeText(QoTGxMapEntry* m, const char* time, const char* state) {
  // kept apart from the pane's words: a time typed into the pane starts from it
  if (QoTUiMapWnd* w = Wnd(m)) w->timeText = time ? time : "";
  std::string t = "Time: ";
  if (time) t += time;
  if (state) t += std::string(" ") + state;
  Pane(m, 3, t);
}

void QoUiMapWinSetInfoText(QoTGxMapEntry* m, const char* text) { Pane(m, 2, text ? text : ""); }

std::string QoUiMapWinScaleText(const QoTGxMapEntry* m, const char* ownerPath) {
  // Empty for a map that does not choose its resolution by scale, which clears the pane when
  // ScaleTextH writes it.
  if (!m || !m->gfx || !m->gfx->attr || !m->gfx->attr->swapResolution) return "";
  static const char* const kNames[] = {"Very Low", "Low",       "Medium",
                                       "High",     "Very High", "Super High"};
  const int32_t r = m->gfx->attr->resolution;
  std::string abbrev;
  const double v = InUnit(m->gfx->attr->lastScale, kDistDim,
                          UnitSet(ownerPath ? ownerPath : "", "CurrUnits"), abbrev);
  char buf[256];
  // Resolution 2 at 1500 metres reads as Medium, spaces, then 1500.000 m/pixel. A resolution
  // outside 0 to 5 is left without a name, so the table is not read past its ends.
  std::snprintf(buf, sizeof buf, "%s      %.3lf %s", r >= 0 && r <= 5 ? kNames[r] : "", v,
                abbrev.c_str());
  return std::string(buf) + "/pixel";
}

void QoUiMapWinSetAnimTime(QoTGxMapEntry* m, const char* text, QoErr& err) {
  err = 0;
  const std::string owner = OwnerPath(m);
  QoErr e = 0;
  const auto* units = owner.empty() ? nullptr
                                    : reinterpret_cast<const QoTUnitsRec*>(
                                          ExecFirst(owner.c_str(), QO_UPLOCAL, "Units", 0, e));
  // UTCG is assumed when the owner gives no units or no date unit.
  const int32_t unit = !e && units && units->dateUnit ? units->dateUnit : QO_DATE_UTCG;
  const std::string typed = text ? text : "";
  char seconds[QO_UT_TEXT_SIZE] = "";
  // a blank field is no time (the converters would read it as the epoch)
  if (typed.find_first_not_of(" \t") == std::string::npos)
    err = QO_GX_ERR;
  else
    QoUtDateConvert(typed.c_str(), unit, seconds, QO_DATE_EPSEC, err);
  double t = 0.0;
  // An empty result is treated as a failure even if the converter reported none.
  if (!err && !*seconds) err = QO_GX_ERR;
  // The text is turned into seconds from the epoch and checked against the limits in one step.
  // Until this succeeds nothing has been changed, so an error leaves the animation where it was.
  if (!err) QoUtVerifyReal(seconds, -9999999999.9, 9999999999.9, &t, err);
  if (err) {
    Post(err, __LINE__);
    const std::string why =
        "The time \"" + typed + "\" is not a time in " +
        (!e && units && units->dateAbbrev ? std::string(units->dateAbbrev)
                                          : "date unit " + std::to_string(unit)) +
        " within 9999999999.9 s of the epoch: the animation time is kept";
    QoUtErrorPost(err, why.c_str(), 0);
    return;
  }
  QoUtAnimSetTime(t);
  QoUtAnimCycle();
}

void QoUiMapWinSetToolBar(QoTGxMapEntry* m, int32_t on) {
  if (!m || !m->gfx || !m->gfx->flags) return;
  // Stores the value as given; the layout then reads the flag, so the flag must be set before it.
  m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR] = on;
  Relayout(m);
}

void QoUiMapWinToggleToolBar(QoTGxMapEntry* m) {
  if (!m || !m->gfx || !m->gfx->flags) return;
  QoUiMapWinSetToolBar(m, !m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR]);
}

void QoUiMapWinSetStatusBar(QoTGxMapEntry* m, int32_t on) {
  if (!m || !m->gfx || !m->gfx->flags) return;
  m->gfx->flags->flag[QO_DSP_SHOWSTATUSBAR] = on;
  Relayout(m);
}

void QoUiMapWinUpdateToolBar(QoTGxMapEntry* m) {
  CMapWndView* v = View(m);
  if (!v || !m->gfx) return;
  v->SetToolButtons(QoUiMapWinToolButtons(m->gfx->flags));
  v->Relayout();
}

std::string QoUiMapWinGridFilePath(const char* home) {
  if (!home) return "";
  namespace fs = std::filesystem;
  // Joined with forward slashes on any platform: a home of /opt gives
  // /opt/PyxData/CentralBodies/Earth/maps/RWDB2Panels.txt.
  return (fs::path(home) / "PyxData" / "CentralBodies" / "Earth" / "maps" / "RWDB2Panels.txt")
      .generic_string();
}

// ---- message handlers

namespace {

QoTGxMapEntry* E(QoWord w) { return reinterpret_cast<QoTGxMapEntry*>(w); }

// One handler per flag and value, chosen in the table below. The argument is the map entry, and a
// null or incomplete one is passed over without an error. Like the other handlers here it returns
// data unchanged.
template <int32_t Flag, int32_t On>
QoWord SetFlagH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = E(arg);
  if (m && m->gfx && m->gfx->flags) {
    m->gfx->flags->flag[Flag] = On;
    Relayout(m);
  }
  return data;
}

QoWord RelayoutH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  Relayout(E(arg));
  return data;
}

// Writes the same pane as the info messages do, so whichever came last is the one seen. The path
// is used to find the current units.
QoWord ScaleTextH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = E(arg);
  Pane(m, 2, QoUiMapWinScaleText(m, path));
  return data;
}

QoWord UpdateTbH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoUiMapWinUpdateToolBar(E(arg));
  return data;
}

QoWord ApplySheetH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The argument is a number here and not a pointer: 1 or more names one map, a negative number
  // means all of them, and 0 does nothing.
  const auto number = static_cast<int32_t>(arg);
  QoErr e = 0;
  if (number >= 1) {
    QoTGxMapEntry* m = QoGxMapFind(number, e);
    if (!m) return data;
    // The redraw is forced before the messages go out, and the projection is updated before the
    // graphics that are drawn with it.
    QoGxWinSetForceRedraw(m->window, 1);
    ExecFirst(path, QO_UPLOCAL, "MapUpdateProjGfx", W(m), e);
    ExecFirst(path, QO_UPLOCAL, "MapUpdateGfx", W(m), e);
  } else if (number < 0) {
    QoGxSetForceRedraw(1);
    ExecFirst(path, QO_UPLOCAL, "UpdateProjGfx", 0, e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  return data;
}

QoWord GetPosH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoUiMapWinGetPosition(E(arg));
  return data;
}
QoWord SetPosH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoUiMapWinSetPosition(E(arg));
  return data;
}

// {entry, operation, a, b}
struct QoTGeometryReq {
  // Senders fill a record of this same layout and pass its address, so the order and size of the
  // members belong to the message.
  QoTGxMapEntry* entry;
  int32_t op, a, b;
};
QoWord GeometryH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<const QoTGeometryReq*>(arg);
  if (g && g->entry) QoUiMapWinGeometry(g->entry, g->op, g->a, g->b, err);
  return data;
}

QoWord StepTextH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* text = reinterpret_cast<const char*>(arg);
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  // The text is only kept in each window's record; no pane is written here. Maps without a record
  // are passed over, and a null text clears the stored one.
  for (int32_t i = 0; sys && i < sys->count; ++i)
    if (QoTUiMapWnd* w = Wnd(sys->maps[i])) w->stepText = text ? text : "";
  return data;
}

QoWord InfoMsgH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* text = reinterpret_cast<const char*>(arg);
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  for (int32_t i = 0; sys && i < sys->count; ++i) QoUiMapWinSetInfoText(sys->maps[i], text);
  return data;
}

// The bars and the restore act on the scenario's first map window, as its menu entries do.
template <int32_t Flag>
QoWord ToggleH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = QoGxMapFirst();
  if (!m || !m->gfx || !m->gfx->flags) return data;
  m->gfx->flags->flag[Flag] = !m->gfx->flags->flag[Flag];
  Relayout(m);
  return data;
}
QoWord ToggleToolBarH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoUiMapWinToggleToolBar(QoGxMapFirst());
  return data;
}
// The argument points at the flag; none shows the bar.
template <int32_t Flag>
QoWord ShowFirstH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = QoGxMapFirst();
  if (!m || !m->gfx || !m->gfx->flags) return data;
  const auto* on = reinterpret_cast<const int32_t*>(arg);
  // Any value other than 0 is stored as 1, so the flag holds just 0 or 1.
  m->gfx->flags->flag[Flag] = on ? (*on ? 1 : 0) : 1;
  Relayout(m);
  return data;
}

QoWord RestoreMapH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (CMapWndView* v = View(QoGxMapFirst())) v->Restore();
  return data;
}

QoWord RenameH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  // With an entry only that window is renamed; a null argument renames all the listed maps.
  if (QoTGxMapEntry* m = E(arg)) {
    QoUiMapWinSetTitle(m);
    return data;
  }
  for (int32_t i = 0; sys && i < sys->count; ++i) QoUiMapWinSetTitle(sys->maps[i]);
  return data;
}

QoWord FixAspectH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoUiMapWinFixAspect(E(arg));
  return data;
}

// The names by which messages reach the handlers above. Those sent from QoGxMaWinGfx.cpp, such as
// Update2DMapTB and SetZoomLodInfoMsg, must keep their spelling and their argument, the map entry.
// The shorter TB and SB names for toggling and showing act on the first map instead.
const QoTMethod kScenario[] = {
    {"Show2DMapToolBar", SetFlagH<QO_DSP_SHOWTOOLBAR, 1>, 0},
    {"Hide2DMapToolBar", SetFlagH<QO_DSP_SHOWTOOLBAR, 0>, 0},
    {"Show2DMapStatusBar", SetFlagH<QO_DSP_SHOWSTATUSBAR, 1>, 0},
    {"Hide2DMapStatusBar", SetFlagH<QO_DSP_SHOWSTATUSBAR, 0>, 0},
    {"Show2DMapScrollBars", SetFlagH<QO_DSP_SHOWSCROLLBARS, 1>, 0},
    {"Hide2DMapScrollBars", SetFlagH<QO_DSP_SHOWSCROLLBARS, 0>, 0},
    {"UiMapScrollBarsMinMax", RelayoutH, 0},
    {"SetZoomLodInfoMsg", ScaleTextH, 0},
    {"Update2DMapTB", UpdateTbH, 0},
    {"UiApplySheetMapPropSheets", ApplySheetH, 0},
    {"UiGetMapWindowPosition", GetPosH, 0},
    {"UiSetMapWindowPosition", SetPosH, 0},
    {"Change2DWinGeometry", GeometryH, 0},
    {"UiSetAnimTimeStep", StepTextH, 0},
    {"UiSetInfoMsg", InfoMsgH, 0},
    {"Toggle2DMapTB", ToggleToolBarH, 0},
    {"Show2DMapTB", ShowFirstH<QO_DSP_SHOWTOOLBAR>, 0},
    {"Toggle2DMapSB", ToggleH<QO_DSP_SHOWSTATUSBAR>, 0},
    {"Show2DMapSB", ShowFirstH<QO_DSP_SHOWSTATUSBAR>, 0},
    {"RestoreMap", RestoreMapH, 0},
    {"UiRenameMapWindow", RenameH, 0},
    {"MapFixAspectRatio", FixAspectH, 0},
};

}  // namespace

const QoTMethod* QoUiMapWinScenarioMethods(int32_t* count) {
  // The count is optional. The table is static, so the pointer stays valid for the whole run.
  if (count) *count = static_cast<int32_t>(sizeof kScenario / sizeof kScenario[0]);
  return kScenario;
}
QoWord UiSetRWDB2GridFilePath(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* home = reinterpret_cast<const char*>(arg);
  // A null home folder leaves the grid file path as it was set before.
  if (!home) return data;
  QoGxMaSetGridFilePath(QoUiMapWinGridFilePath(home).c_str());
  return data;
}
