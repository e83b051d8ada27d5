/*
 * Keeps a set of time intervals for each sensor and draws the ground strip swept in each into a
 * graphics segment of its own. The method table routes named calls here: the record is made first,
 * then its graphics part, and the show flag must be 1 before anything is drawn. A draw call checks
 * the parent vehicle, finds or adds the intervals asked for, and passes each to QoSnSwathDraw,
 * which computes outlines, cuts them into runs and answers pieces. The record keeps the pieces of
 * the interval drawn last, and the latitude and longitude lists are built from those.
 */
#include "objects/sensors/QoSnSwath.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/geometry/QoAsProjPatSwath.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSnSwath";
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// The post reports its own status into a separate variable, so err still holds the null-argument
// code afterwards.
void PostNull(int line, QoErr& err) {
  err = QO_SN_ERR_NULL;
  QoErr e = 0;
  QoUtErrorPost(QO_SN_ERR_NULL, kSource, line, 0, e);
}

QoTSnSwath* Rec(QoWord data) { return reinterpret_cast<QoTSnSwath*>(data); }

QoTSnSwathSeg* SegOf(const QoTUtInterval* iv) { return static_cast<QoTSnSwathSeg*>(iv->extra); }

// An argument is taken for an interval list only when it is one: the graphics messages of the
// browser carry a window record in the same place.
const QoTList* IntervalsArg(QoWord arg) {
  const auto* l = reinterpret_cast<const QoTList*>(arg);
  // Both a zero argument and a record without the list tag give null. A caller for which zero has
  // a meaning of its own, such as SetSwathGfxTimes, has to test the argument as well.
  return l && l->tag == QO_LIST_TAG ? l : nullptr;
}

void DeletePieces(QoTSnSwath* sw) {
  QoErr e = 0;
  if (sw->pieces) QoUtListDelete(sw->pieces, e);
  sw->pieces = nullptr;
}

// ---- drawing

bool IsVehicleClass(const char* name) {
  static const char* const kClasses[] = {"Satellite", "Missile",       "LaunchVehicle",
                                         "Aircraft",  "GroundVehicle", "Ship"};
  if (!name) return false;
  for (const char* c : kClasses)
    if (std::strcmp(c, name) == 0) return true;
  return false;
}

// Long-term paths keep no ordinary ephemeris to sweep a pattern along.
bool PathAllowsSwath(const QoTVehicle* veh) { return veh->path.kind != QO_VE_PATH_LONGTERM; }

// Takes ownership of lla whatever happens: it ends up in the piece or is freed here. A null lla
// from a conversion that gave nothing is still stored, and PieceRings skips such a piece.
void AddPiece(QoTList* pieces, double* lla, int32_t n, QoErr& err) {
  auto* p = QoMMemNew<QoTSnSwathPiece>(err);
  if (!p) {
    QoErr e = 0;
    QoMMemFree(lla, e);
    return;
  }
  p->count = n;
  p->lla = lla;
  QoErr e = 0;
  QoUtListAddEntry(p, pieces, e);
  if (e) QoSnSwathPieceFree(p, e);
}

// The caller owns the array returned. It is null when there are no points or the conversion filled
// nothing in.
double* ToLla(QoTAsCentBody* cb, const double* fixed, int32_t n) {
  double* lla = nullptr;
  QoErr e = 0;
  if (n > 0) QoAsCbCartToLLA(cb, fixed, nullptr, n, QO_AS_ARRAY_POS, &lla, nullptr, e);
  return lla;
}

// Draws one outline and adds its pieces: the whole outline when every point was found, else
// each of its runs.
void AddOutline(QoTAsCentBody* cb, const double* pts, int32_t n, bool closed, bool twoEdges,
                bool draw, QoTList* pieces, QoErr& err) {
  if (!pts || n <= 0) return;
  bool gaps = false;
  for (int32_t i = 0; i < n && !gaps; ++i) gaps = !QoAsProjPatSwathIsPoint(pts + 3 * i);
  // The runs are what is drawn. With no gaps the piece is still the whole outline, so a part
  // without caps is drawn as two separate edges yet listed as one ring.
  const auto runs = QoSnSwathRuns(pts, n, closed, twoEdges);
  const int32_t kind = QoGxMapGetProjectionKind();
  for (const std::vector<double>& run : runs) {
    const auto m = static_cast<int32_t>(run.size() / 3);
    double* lla = ToLla(cb, run.data(), m);
    if (draw) QoVeGfxAddPath(lla, run.data(), m, kind);
    // With gaps the piece takes over lla; without them lla served the drawing alone and is freed,
    // because the whole outline is converted once after the loop.
    if (gaps)
      AddPiece(pieces, lla, m, err);
    else {
      QoErr e = 0;
      QoMMemFree(lla, e);
    }
  }
  if (!gaps) AddPiece(pieces, ToLla(cb, pts, n), n, err);
}

void DrawOutline(double a, double b, int32_t startCap, int32_t stopCap, const QoTSnOutline* outline,
                 double limit, const double* bore, const double* x, const double* times,
                 const double* pos, const double* vel, int32_t count, QoTAsCentBody* cb, bool draw,
                 QoTList* pieces, QoErr& err) {
  double* pts = nullptr;
  int32_t n = 0;
  QoErr e = 0;
  QoAsProjPatSwath(a, b, startCap, stopCap, outline, limit, bore, x, pos, vel, times, count, &pts,
                   &n, e);
  // Only the first error is kept, so a later part of the same swath cannot hide it.
  if (e && !err) err = e;
  // Two caps make a closed ring and no caps make two separate edges. With just one cap both flags
  // are false and the outline is walked as a single open path.
  AddOutline(cb, pts, n, startCap && stopCap, !startCap && !stopCap, draw, pieces, err);
  // The outline can go now, since the runs and the converted pieces hold copies of its points.
  QoMMemFree(pts, e);
}

// The ephemeris of the sensor's parent when a swath may be drawn from it.
struct Parent {
  QoTSensor* sn = nullptr;
  QoTVehicle* veh = nullptr;
  const QoTSnOutline* outline = nullptr;
};

// False when the sensor cannot have a swath: not on a vehicle, pointing that moves, no
// sensor data.
bool SwathParent(const char* path, Parent& p) {
  QoErr e = 0;
  p.sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(path, e));
  if (e || !p.sn) return false;
  if (!IsVehicleClass(QoUtGetParentClassName(path, e)) || e) return false;
  const QoTSnPointing* pt = p.sn->orient.pointing;
  if (!pt || !pt->method || pt->method->flag != 0) return false;
  p.veh = reinterpret_cast<QoTVehicle*>(QoUtGetParentData(reinterpret_cast<QoWord>(p.sn), e));
  if (!p.veh) return false;
  // A sensor without outlines still passes, with outline left null. DrawInterval then empties the
  // segment and stops, so an old swath does not stay on the map.
  if (p.sn->outlines && p.sn->outlines->count > 0)
    p.outline = static_cast<const QoTSnOutline*>(p.sn->outlines->entries[0]);
  return true;
}

// Empties the interval's segment and, when shown, draws it again; the pieces become those of
// this interval.
void DrawInterval(QoTSnSwath* sw, const QoTUtInterval* iv, const Parent& p, const QoTList* period) {
  QoTSnSwathGfx* g = sw->gfx;
  const QoTSnSwathSeg* seg = SegOf(iv);
  if (!seg) return;
  // Shared mode is switched off again before QoSnSwathDraw is called, because that function
  // switches it on and off itself.
  QoGxSetSegSharedMode(1);
  // a clear of the swath segment takes its children with it
  QoGxSegAddChild(g->segment, seg->id);
  QoGxSegClear(seg->id);
  QoGxSetSegSharedMode(0);
  // The test comes after the clear, so a hidden interval is emptied rather than left as it was.
  // Any flag value other than 1 counts as hidden.
  if (g->show != 1 || !p.outline) return;
  DeletePieces(sw);
  const QoTVeEphem& eph = p.veh->path.ephem;
  QoErr e = 0;
  // Each interval drawn replaces the pieces of the one before, so after a loop over several
  // intervals those of the last one remain.
  sw->pieces =
      QoSnSwathDraw(iv->start, iv->stop, period, p.outline, QO_AS_SWATH_NO_LIMIT,
                    p.sn->orient.boresight, p.sn->orient.xAxis, eph.times, eph.positions,
                    eph.velocities, eph.count, seg->id, g->color, g->lineStyle, g->lineWidth, e);
  g->changed = 1;
}

// Times are compared exactly, with no tolerance. A caller has to hand back the same start and stop
// values that the list holds.
QoTUtInterval* FindSame(QoTList* list, double start, double stop) {
  for (int32_t i = 0; i < list->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(list->entries[i]);
    if (iv->start == start && iv->stop == stop) return iv;
  }
  return nullptr;
}

// ---- lat-lon lists

void FreePointList(void* list, QoErr& err) {
  if (list) QoUtListDelete(static_cast<QoTList*>(list), err);
}
QoTList* NewPointList(QoErr& err) { return QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err); }

// Stores a copy of the point, so that rings stay valid when PieceRings deletes the parts they were
// built from.
void AddPoint(QoTList* list, const double* p, QoErr& err) {
  auto* q = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  if (!q) return;
  q[0] = p[0], q[1] = p[1], q[2] = p[2];
  QoUtListAddEntry(q, list, err);
}

void Append(QoTList* ring, const QoTList* part, QoErr& err) {
  for (int32_t i = 0; i < part->count; ++i)
    AddPoint(ring, static_cast<const double*>(part->entries[i]), err);
}

// A piece split where it crosses the date line, then rejoined into closed rings: the first
// part with the last, the second with the one before the last, and so on.
void PieceRings(const QoTSnSwathPiece* piece, QoTList* out, QoErr& err) {
  if (!piece || piece->count <= 0 || !piece->lla) return;
  std::vector<QoTList*> parts;
  QoTList* cur = nullptr;
  int32_t prevQ = 0;
  for (int32_t i = 0; i < piece->count; ++i) {
    const double p[3] = {piece->lla[3 * i] * kDeg, piece->lla[3 * i + 1] * kDeg,
                         piece->lla[3 * i + 2]};
    const int32_t q = QoSnSwathLonQuadrant(p[1]);
    // Quadrants 2 and 3 meet at the date line. Going from 179 to -179 degrees changes 2 to 3 and
    // starts a new part, while going from 1 to -1 changes 1 to 4 and does not.
    if (cur && ((prevQ == 2 && q == 3) || (prevQ == 3 && q == 2))) {
      parts.push_back(cur);
      cur = nullptr;
    }
    if (!cur) cur = NewPointList(err);
    if (!cur) break;
    AddPoint(cur, p, err);
    prevQ = q;
  }
  if (cur) parts.push_back(cur);
  QoErr e = 0;
  // The two indexes move towards each other. Four parts give the pairs 0 with 3 and 1 with 2;
  // three parts give 0 with 2, and part 1 makes a ring alone.
  for (size_t i = 0, j = parts.size(); i < j; ++i) {
    --j;
    QoTList* ring = NewPointList(err);
    if (!ring) break;
    Append(ring, parts[i], err);
    if (j > i) Append(ring, parts[j], err);
    if (ring->count > 0) {
      const auto* f = static_cast<const double*>(ring->entries[0]);
      const auto* l = static_cast<const double*>(ring->entries[ring->count - 1]);
      // Closes the ring by repeating its first point unless latitude and longitude already agree;
      // altitude is not compared.
      if (f[0] != l[0] || f[1] != l[1]) AddPoint(ring, f, err);
    }
    QoUtListAddEntry(ring, out, e);
  }
  for (QoTList* part : parts) QoUtListDelete(part, e);
}

// ---- the extension's handlers

QoWord SwNew(const char* path, QoWord, QoWord, QoErr& err) {
  // Neither pointer of the new record is set here, though later handlers test both against null,
  // so the record depends on QoMMemNew handing out cleared memory.
  err = 0;
  if (!path) {
    QoErr e = 0;
    QoUtErrorPost(QO_SN_ERR_NULL, kSource, __LINE__, 0, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(QoMMemNew<QoTSnSwath>(err));
}

QoWord SetSwathGfxTimes(const char* path, QoWord data, QoWord arg, QoErr& err);

// Frees the record with its lists but deletes no graphics segments; that is the work of
// SwRemoveGfx.
QoWord SwUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!sw) return 0;
  DeletePieces(sw);
  QoErr e = 0;
  if (sw->gfx) {
    if (sw->gfx->intervals) QoUtListDelete(sw->gfx->intervals, e);
    QoMMemFree(sw->gfx, e);
  }
  QoMMemFree(sw, e);
  return 0;
}

QoWord SwathInst(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

// Moves the stored times along with the epoch, since intervals are later found by exact start and
// stop. It does not redraw, and the pieces stay as they are.
QoWord SwEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (sw && sw->gfx && sw->gfx->intervals && arg)
    QoUtListApply(sw->gfx->intervals, QoUtIntervalShift, arg, err);
  return 0;
}

QoWord SwathLatLonList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!sw || !sw->pieces || sw->pieces->count == 0) return 0;
  // The outer list frees its entries through FreePointList, so deleting the answer deletes the
  // rings too. No reference is kept here, and the caller owns it.
  QoTList* out = QoUtListCreate(FreePointList, nullptr, QO_LIST_APPEND, err);
  if (!out) return 0;
  for (int32_t i = 0; i < sw->pieces->count; ++i)
    PieceRings(static_cast<const QoTSnSwathPiece*>(sw->pieces->entries[i]), out, err);
  return reinterpret_cast<QoWord>(out);
}

QoWord SwInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!path || !sw) return PostNull(__LINE__, err), 0;
  // A second call changes nothing, so the existing segment and intervals survive.
  if (sw->gfx) return 0;
  QoErr e = 0;
  auto* g = QoMMemNew<QoTSnSwathGfx>(err);
  if (!g) return 0;
  g->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!g->intervals) {
    QoMMemFree(g, e);
    return 0;
  }
  const QoWord color = ExecFirst(path, QO_UPLOCAL, "Color", 0, e);
  // Falls back to colour 7 when no object up the path answers.
  g->color = e ? 7 : static_cast<int32_t>(color);
  e = 0;
  const QoWord parent = ExecFirst(path, QO_UPLOCAL, "ParentSeg", 0, e);
  g->segment = QoGxSegNewId();
  QoGxSetSegSharedMode(1);
  if (!e && parent)
    QoGxSegAddChild(static_cast<int32_t>(parent), g->segment);
  else
    QoGxSegFindOrCreate(g->segment);
  QoGxSetSegSharedMode(0);
  g->lineStyle = 0;
  g->lineWidth = 1.0;
  // Starts hidden: intervals can be registered by a draw call, but nothing appears until the show
  // flag is set to 1.
  g->show = 0;
  g->changed = 1;
  // Attached last, so a failure above leaves gfx null and the call can be repeated.
  sw->gfx = g;
  return 0;
}

QoWord SetSwathGfxTimes(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!path || !sw) return PostNull(__LINE__, err), 0;
  if (!sw->gfx || !sw->gfx->intervals) return 0;
  QoTList* list = sw->gfx->intervals;
  const QoTList* which = IntervalsArg(arg);
  // A zero argument means every interval, a list means its exact matches, and an argument that is
  // not a list is ignored rather than taken as zero.
  if (arg && !which) return 0;
  QoErr e = 0;
  QoGxSetSegSharedMode(1);
  // Runs from the end because entries are deleted by number, counted from 1. Dropping entry 2 of 3
  // leaves entry 1 in place for the next step.
  for (int32_t i = list->count; i >= 1; --i) {
    auto* iv = static_cast<QoTUtInterval*>(list->entries[i - 1]);
    bool drop = !which;
    for (int32_t k = 0; which && k < which->count && !drop; ++k) {
      const auto* w = static_cast<const QoTUtInterval*>(which->entries[k]);
      drop = w->start == iv->start && w->stop == iv->stop;
    }
    if (!drop) continue;
    // The segment goes first, while the interval that holds its id still exists.
    if (SegOf(iv)) QoGxSegDelete(SegOf(iv)->id);
    QoUtListDeleteNthEntry(i, list, e);
  }
  QoGxSetSegSharedMode(0);
  return 0;
}

QoWord SwRemoveGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!sw || !sw->gfx) return 0;
  QoGxSetSegSharedMode(1);
  QoGxSegDelete(sw->gfx->segment);
  QoGxSetSegSharedMode(0);
  // SetSwathGfxTimes refuses a null path, so an empty one stands in; otherwise the child segments
  // and intervals would not be removed. The pieces are untouched and can still be listed after
  // this call.
  SetSwathGfxTimes(path ? path : "", data, 0, err);
  QoErr e = 0;
  QoUtListDelete(sw->gfx->intervals, e);
  QoMMemFree(sw->gfx, e);
  sw->gfx = nullptr;
  return 0;
}

QoWord SwClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!sw || !sw->gfx) return 0;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(sw->gfx->segment);
  QoGxSetSegSharedMode(0);
  // The intervals stay registered, and DrawInterval attaches their segments again, but the flag
  // must be set back to 1 before they are redrawn.
  sw->gfx->show = 0;
  return 0;
}

QoWord SwDrawGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (!path || !sw) return PostNull(__LINE__, err), 0;
  QoTSnSwathGfx* g = sw->gfx;
  if (!g || !g->intervals) return 0;
  Parent p;
  if (!SwathParent(path, p)) return 0;
  const QoTVeEphem& eph = p.veh->path.ephem;
  // Without a usable ephemeris the swath is just marked hidden; the segment is not cleared here.
  if (eph.count <= 0 || !eph.times || !eph.positions || !eph.velocities) {
    g->show = 0;
    return 0;
  }
  if (!PathAllowsSwath(p.veh)) {
    if (g->show) SwClearGfx(path, data, 0, err);
    return 0;
  }
  QoErr e = 0;
  const QoWord period = ExecFirst(path, QO_UP, "DisplayPeriod", 0, e);
  // On an error or an answer that is not a list the period is null, and each interval is drawn as
  // one outline with both caps.
  const QoTList* periodList = e ? nullptr : IntervalsArg(period);
  const QoTList* asked = IntervalsArg(arg);
  // An argument that is not an interval list, such as a window record, means redrawing the
  // intervals already registered.
  if (!asked) {
    for (int32_t i = 0; i < g->intervals->count; ++i)
      DrawInterval(sw, static_cast<const QoTUtInterval*>(g->intervals->entries[i]), p, periodList);
    return 0;
  }
  for (int32_t k = 0; k < asked->count; ++k) {
    const auto* w = static_cast<const QoTUtInterval*>(asked->entries[k]);
    QoTUtInterval* iv = FindSame(g->intervals, w->start, w->stop);
    if (!iv) {
      iv = QoMMemNew<QoTUtInterval>(err);
      if (!iv) return 0;
      auto* seg = QoMMemNew<QoTSnSwathSeg>(err);
      if (!seg) {
        QoMMemFree(iv, e);
        return 0;
      }
      // Start and stop are filled in before the interval is added, because the list sorts on them.
      iv->start = w->start;
      iv->stop = w->stop;
      seg->id = QoGxSegNewId();
      iv->extra = seg;
      QoGxSetSegSharedMode(1);
      QoGxSegAddChild(g->segment, seg->id);
      QoGxSetSegSharedMode(0);
      QoUtListAddEntry(iv, g->intervals, e);
    }
    DrawInterval(sw, iv, p, periodList);
  }
  return 0;
}

// Stores the flag without drawing; the change shows at the next draw call.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnSwath* sw = Rec(data);
  if (sw && sw->gfx) sw->gfx->show = static_cast<int32_t>(arg);
  return 0;
}

// Some names share a handler. UpdateProjGfx is a full redraw because AddOutline reads the map
// projection at drawing time.
const QoTMethod kMethods[] = {
    {"NEW", SwNew, 0},
    {"UNLOAD", SwUnload, 0},
    {"SwathInst", SwathInst, 0},
    {"EpochUpdate", SwEpochUpdate, 0},
    {"SwathLatLonList", SwathLatLonList, 0},
    {"InitGfx", SwInitGfx, 0},
    {"RemoveGfx", SwRemoveGfx, 0},
    {"ClearGfx", SwClearGfx, 0},
    {"ClearSnSwathGfx", SwClearGfx, 0},
    {"DrawGfx", SwDrawGfx, 0},
    {"DrawSnSwathGfx", SwDrawGfx, 0},
    {"SetSwathGfxTimes", SetSwathGfxTimes, 0},
    {"UpdateProjGfx", SwDrawGfx, 0},
    {"SetShowFlag", SetShowFlag, 0},
    {"SetSnSwathShowFlag", SetShowFlag, 0},
};

}  // namespace

// Serves as the free function of the piece list and as clean-up in AddPiece, so it accepts null
// and frees the array before its record.
void QoSnSwathPieceFree(void* piece, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTSnSwathPiece*>(piece);
  if (!p) return;
  QoMMemFree(p->lla, err);
  QoMMemFree(p, err);
}

const QoTMethod* QoSnSwathMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}

std::vector<std::vector<double>> QoSnSwathRuns(const double* points, int32_t count, int32_t closed,
                                               int32_t twoEdges) {
  std::vector<std::vector<double>> runs;
  if (!points || count <= 0) return runs;
  std::vector<double> cur;
  auto flush = [&] {
    if (!cur.empty()) runs.push_back(std::move(cur));
    // A moved-from vector has no guaranteed content, so it is cleared before the next run collects
    // points.
    cur.clear();
  };
  auto walk = [&](int32_t from, int32_t n, int32_t wrap) {
    for (int32_t k = 0; k < n; ++k) {
      const double* p = points + 3 * ((from + k) % wrap);
      if (QoAsProjPatSwathIsPoint(p))
        cur.insert(cur.end(), p, p + 3);
      else
        flush();
    }
    // Ends the run with the walk, so that the two edges of an outline never join.
    flush();
  };
  if (twoEdges) {
    // The first half of the points is one edge and the rest the other: 10 points give 0 to 4 and 5
    // to 9, and an odd extra point goes to the second edge.
    const int32_t half = count / 2;
    walk(0, half, count);
    walk(half, count - half, count);
    return runs;
  }
  int32_t gap = -1;
  for (int32_t i = 0; i < count && gap < 0; ++i)
    if (!QoAsProjPatSwathIsPoint(points + 3 * i)) gap = i;
  if (closed && gap >= 0 && count > 1) {
    // the last point repeats the first: walk the ring once, starting behind the gap
    const int32_t ring = count - 1;
    // With 6 points the ring has 5. A gap at point 3 gives the order 3, 4, 0, 1, 2, so 4, 0, 1, 2
    // form one run across the start. The modulo turns a gap found at the repeated last point into
    // index 0.
    walk(gap % ring, ring, ring);
    return runs;
  }
  walk(0, count, count);
  return runs;
}

int32_t QoSnSwathLonQuadrant(double lonDeg) {
  // 190 becomes -170 and gives 3; -180 is moved to 180 and gives 2, as does 540.
  double l = std::fmod(lonDeg, 360.0);
  if (l > 180.0) l -= 360.0;
  if (l <= -180.0) l += 360.0;
  if (l <= -90.0) return 3;
  if (l <= 0.0) return 4;
  if (l <= 90.0) return 1;
  return 2;
}

QoTList* QoSnSwathDraw(double start, double stop, const QoTList* displayPeriod,
                       const QoTSnOutline* outline, double limit, const double* boresight,
                       const double* xAxis, const double* times, const double* positions,
                       const double* velocities, int32_t count, int32_t segment, int32_t color,
                       int32_t lineStyle, double lineWidth, QoErr& err) {
  err = 0;
  if (!outline || !boresight || !xAxis || !times || !positions || !velocities) {
    PostNull(__LINE__, err);
    return nullptr;
  }
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  if (!cb) {
    err = e;
    return nullptr;
  }
  if (limit == 0.0) limit = QO_AS_SWATH_NO_LIMIT;
  QoTList* pieces = QoUtListCreate(QoSnSwathPieceFree, nullptr, QO_LIST_APPEND, err);
  if (!pieces) return nullptr;
  // Without a segment the outlines are still computed and the pieces returned.
  const bool draw = segment != 0;
  if (draw) {
    QoGxSetSegSharedMode(1);
    QoGxSegOpen(segment);
    QoGxSetLineColor(color);
    QoGxSetLineStyle(lineStyle);
    QoGxSetLineWidth(lineWidth);
  }
  if (!displayPeriod) {
    DrawOutline(start, stop, 1, 1, outline, limit, boresight, xAxis, times, positions, velocities,
                count, cb, draw, pieces, err);
  } else {
    QoTList* one = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    QoTList* parts = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    if (auto* iv = one ? QoMMemNew<QoTUtInterval>(e) : nullptr) {
      iv->start = start;
      iv->stop = stop;
      QoUtListAddEntry(iv, one, e);
    }
    // Cuts the interval to the display period. If they do not overlap, parts stays empty and the
    // answer is a list without pieces.
    if (one && parts) QoUtIntervalListIntersect(one, displayPeriod, parts, e);
    for (int32_t i = 0; parts && i < parts->count; ++i) {
      const auto* iv = static_cast<const QoTUtInterval*>(parts->entries[i]);
      // For 0 to 100 with periods 20 to 60 and 80 to 120, the part 20 to 60 has no caps and is
      // drawn as two edges, while 80 to 100 keeps the stop cap alone and is one open path.
      DrawOutline(iv->start, iv->stop, iv->start == start, iv->stop == stop, outline, limit,
                  boresight, xAxis, times, positions, velocities, count, cb, draw, pieces, err);
    }
    if (one) QoUtListDelete(one, e);
    if (parts) QoUtListDelete(parts, e);
  }
  if (draw) {
    // Line style and width are put back to 0 and 1.0 while the segment is still open; the colour
    // is left as set.
    QoGxSetLineStyle(0);
    QoGxSetLineWidth(1.0);
    QoGxSegClose(segment);
    QoGxSetSegSharedMode(0);
  }
  return pieces;
}
