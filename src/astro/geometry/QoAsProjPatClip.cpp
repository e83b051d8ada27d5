// Assembly of a body projection's pieces: whole outlines, closed footprints made of the
// on-body runs joined by limb arcs, and the off-body chains of arcs and direction runs.
#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "astro/geometry/QoAsProjPatWork.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

namespace {

// Turns the crossings and limb arcs held in a QoTAsProjWork into polylines and hands them to a
// result list. QoAsProjPatAssemble drives the work: outlines without an open crossing are drawn on
// their own, then each crossing is tried as the start of a footprint walk and, if off-body pieces
// are wanted, of a chain walk. Both walks alternate between a limb arc and a stretch of outline,
// and recognise the next crossing by its pair of neighbour indices. The marks fpUsed and chainUsed
// are separate, so one crossing can serve both kinds of walk; they persist in the work record,
// which therefore serves one assembly.
constexpr const char* kSource = "QoAsProjPat";

QoTAsProjPolyline* Piece(int32_t kind, const std::vector<double>& xyz, QoErr& err) {
  return QoAsProjPolylineNew(kind, static_cast<int32_t>(xyz.size() / 3), xyz.data(), err);
}

void Push(std::vector<double>& xyz, const double* p) { xyz.insert(xyz.end(), p, p + 3); }

void PushLineOfSight(std::vector<double>& xyz, const double* pos, const double* p) {
  double u[3] = {p[0] - pos[0], p[1] - pos[1], p[2] - pos[2]};
  const double m = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // A point that coincides with pos has no direction; it stays a zero vector instead of being
  // divided by zero.
  if (m > 0.0) u[0] /= m, u[1] /= m, u[2] /= m;
  Push(xyz, u);
}

bool ValidCrossing(const QoTAsProjWork& w, int32_t c) {
  return c >= 0 && c < static_cast<int32_t>(w.crossings.size());
}

// The crossing at the other end of c's limb arc, or -1 when c bounds no arc.
int32_t OtherEnd(const QoTAsProjWork& w, int32_t c) {
  const QoTAsProjCrossing& x = w.crossings[c];
  if (x.arc < 0 || x.arc >= static_cast<int32_t>(w.arcs.size())) return -1;
  const QoTAsProjLimbArc& a = w.arcs[x.arc];
  // An arc stores both its crossing indices, so the flag on c tells which of the two is the far
  // one.
  const int32_t y = x.arcStart ? a.end : a.start;
  return ValidCrossing(w, y) ? y : -1;
}

// Points on crossing y's outline, or 0 when its outline or the neighbour index is not there.
int32_t OutlinePoints(const QoTAsProjWork& w, const QoTAsProjCrossing& y, int32_t index) {
  if (y.outline < 0 || y.outline >= static_cast<int32_t>(w.pts.size())) return 0;
  const int32_t n = static_cast<int32_t>(w.pts[y.outline].size());
  return index >= 0 && index < n ? n : 0;
}

// The walk's step along crossing y's outline that leaves its off-body neighbour behind.
int32_t OnBodyStep(const QoTAsProjCrossing& y, int32_t n) {
  // Neighbours are adjacent on a ring, so the wrap needs its own test. With n = 10, off 4 and on 5
  // give 1, off 9 and on 0 also give 1, while off 0 and on 9 give -1.
  return y.onIndex == y.offIndex + 1 || (y.onIndex == 0 && y.offIndex == n - 1) ? 1 : -1;
}

// Crossings that do not pair up along the outlines and the arcs cannot close a walk: the
// piece is left out, and said once per projection.
void PostUnpaired(QoTAsProjWork& w, int line) {
  if (w.unpairedPosted) return;
  w.unpairedPosted = true;
  QoUtErrorPost(QO_ERR_BAD_COUNT, kSource, line, nullptr,
                "crossings of a projected outline over the limb do not pair up; "
                "that piece of the pattern is not drawn");
}

// Appends outline points from j in steps of s up to the first crossing whose on-body and
// off-body neighbours are the last point and the next one (onSide: the walk runs over the
// on-body points, else over the off-body ones); -1 when none is met within the outline.
int32_t WalkRun(const QoTAsProjWork& w, int32_t outline, int32_t j, int32_t s, bool onSide,
                std::vector<double>& xyz) {
  const QoTAsProjPtList& pts = w.pts[outline];
  const int32_t n = static_cast<int32_t>(pts.size());
  // At most n points are taken, one full turn of the outline, so a missing crossing cannot keep
  // the walk going.
  for (int32_t k = 0; k < n; ++k) {
    Push(xyz, pts[j].v);
    // Adding n keeps the remainder from going negative on a backward step: with n = 10, j = 0 and
    // s = -1 this gives 9.
    const int32_t jn = (j + s + n) % n;
    // The on-body index comes first in the lookup. An on-body walk leaves the body between j and
    // jn, so j is the on-body one; an off-body walk enters it there, so the two swap.
    const int32_t z = onSide ? QoAsProjPatFindCrossingAt(w, outline, j, jn)
                             : QoAsProjPatFindCrossingAt(w, outline, jn, j);
    if (z >= 0) return z;
    j = jn;
  }
  return -1;
}

}  // namespace

int32_t QoAsProjPatFindCrossingAt(const QoTAsProjWork& w, int32_t outline, int32_t onIndex,
                                  int32_t offIndex) {
  const int32_t c = static_cast<int32_t>(w.crossings.size());
  for (int32_t i = 0; i < c; ++i) {
    const QoTAsProjCrossing& x = w.crossings[i];
    if (x.outline == outline && x.onIndex == onIndex && x.offIndex == offIndex) return i;
  }
  return -1;
}

void QoAsProjPatWholeOutline(QoTAsCentBody* cb, const double* pos, const double* rot,
                             int32_t offBody, const QoTAsProjPtList& pts, const void* data,
                             QoTAsProjFovFn fov, QoTAsProjPolyline** first,
                             QoTAsProjPolyline** second, QoErr& err) {
  err = 0;
  *first = nullptr;
  *second = nullptr;
  const int32_t n = static_cast<int32_t>(pts.size());
  if (n == 0) return;
  std::vector<double> xyz;
  // Room for the n points and the repeated first one that closes the ring.
  xyz.reserve(static_cast<size_t>(n + 1) * 3);
  // The first point's status stands for the whole outline, which holds only while no crossing
  // separates on-body from off-body points.
  if (pts[0].status == QO_AS_PROJ_ON_BODY) {
    for (const QoTAsProjPt& p : pts) Push(xyz, p.v);
    Push(xyz, pts[0].v);
    *first = Piece(QO_AS_PROJ_FOOTPRINT, xyz, err);
    return;
  }
  const double rr = pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2];
  QoErr e = 0;
  // The factor asks for a small clearance above the local surface before a limb is sought: a
  // radius of 10,000,000 needs about 0.001 more. Comparing squares below spares a square root.
  const double lr = 1.0000000001 * QoAsCbLclRadAtPos(cb, pos, e);
  if (!e && rr > lr * lr) {
    // The body seen whole inside the pattern: its limb as a ring.
    const int32_t in = QoAsProjPatLimbInFov(cb, pos, rot, pts[0].v, data, fov, e);
    if (e && !err) err = e;
    if (in) {
      double limb[3];
      // One limb point per outline point, each taken with that point's own vector, so the ring has
      // as many points as the outline before it is closed.
      for (const QoTAsProjPt& p : pts) {
        QoAsProjPatLimbPoint(cb, pos, p.v, p.v, limb, e);
        if (e && !err) err = e;
        Push(xyz, limb);
      }
      xyz.insert(xyz.end(), xyz.begin(), xyz.begin() + 3);
      // The piece reports into its own variable, so that an earlier error in err is kept.
      QoErr pe = 0;
      *second = Piece(QO_AS_PROJ_LIMB, xyz, pe);
      if (pe && !err) err = pe;
    }
  }
  if (offBody) {
    xyz.clear();
    for (const QoTAsProjPt& p : pts) Push(xyz, p.v);
    Push(xyz, pts[0].v);
    QoErr pe = 0;
    *first = Piece(QO_AS_PROJ_OFFBODY, xyz, pe);
    if (pe && !err) err = pe;
  }
}

// Goes from crossing x over its limb arc to y, then along y's outline over on-body points to the
// next crossing z, and repeats from z until it is back at c. With two crossings joined by one arc,
// a single round closes the piece. Crossings passed stay marked even when the walk fails, so a
// later call does not start from them again.
int32_t QoAsProjPatClosedFootprint(QoTAsProjWork& w, int32_t c, QoTAsProjPolyline** piece,
                                   QoErr& err) {
  err = 0;
  *piece = nullptr;
  if (!ValidCrossing(w, c) || w.crossings[c].fpUsed) return 0;
  w.crossings[c].fpUsed = 1;
  const int32_t numCrossings = static_cast<int32_t>(w.crossings.size());
  std::vector<double> xyz;
  int32_t x = c;
  // A closing walk passes each crossing once and each outline point at most once per run.
  for (int32_t steps = 0; steps < numCrossings; ++steps) {
    const int32_t y = OtherEnd(w, x);
    if (y < 0) break;
    const QoTAsProjCrossing& cx = w.crossings[x];
    const QoTAsProjLimbArc& arc = w.arcs[cx.arc];
    // Arc points are stored from start to end, so a walk that enters at the end crossing must copy
    // them backwards to keep the outline continuous.
    if (cx.arcStart) {
      for (int32_t i = 0; i < arc.count; ++i) Push(xyz, &arc.points[3 * static_cast<size_t>(i)]);
    } else {
      for (int32_t i = arc.count - 1; i >= 0; --i)
        Push(xyz, &arc.points[3 * static_cast<size_t>(i)]);
    }
    QoTAsProjCrossing& cy = w.crossings[y];
    cy.fpUsed = 1;
    const int32_t n = OutlinePoints(w, cy, cy.onIndex);
    if (!n) break;
    const int32_t s = OnBodyStep(cy, n);
    const int32_t z = WalkRun(w, cy.outline, cy.onIndex, s, true, xyz);
    if (z < 0) break;
    if (z == c) {
      Push(xyz, w.crossings[c].point);
      *piece = Piece(QO_AS_PROJ_FOOTPRINT, xyz, err);
      // The walk did close here, so a piece that could not be made is reported through err and not
      // posted as unpaired.
      return *piece ? 1 : 0;
    }
    w.crossings[z].fpUsed = 1;
    x = z;
  }
  PostUnpaired(w, __LINE__);
  return 0;
}

// The caller must pass a valid y, since it is used as an index unchecked. On failure run may
// already hold points and has to be discarded.
int32_t QoAsProjPatOffBodyRun(const double* pos, QoTAsProjWork& w, int32_t y,
                              std::vector<double>& run) {
  QoTAsProjCrossing& cy = w.crossings[y];
  cy.chainUsed = 1;
  const int32_t n = OutlinePoints(w, cy, cy.offIndex);
  if (!n) return -1;
  // The opposite of the footprint's step: it moves away from the on-body neighbour.
  const int32_t s = -OnBodyStep(cy, n);
  // Crossing points lie on the surface, so both ends of the run are turned into unit directions
  // from pos; the outline points between them are copied as they stand.
  PushLineOfSight(run, pos, cy.point);
  const int32_t z = WalkRun(w, cy.outline, cy.offIndex, s, false, run);
  if (z < 0) {
    PostUnpaired(w, __LINE__);
    return -1;
  }
  PushLineOfSight(run, pos, w.crossings[z].point);
  return z;
}

// Yields the limb arc at c and the off-body run that starts from the arc's other end. The crossing
// where the run stops goes to next, still unmarked, so that the caller can continue from it. On
// success the caller owns both pieces; next is written only then.
int32_t QoAsProjPatOffBodyChain(const double* pos, QoTAsProjWork& w, int32_t c,
                                QoTAsProjPolyline** arcPiece, QoTAsProjPolyline** runPiece,
                                int32_t* next, QoErr& err) {
  err = 0;
  *arcPiece = nullptr;
  *runPiece = nullptr;
  if (!ValidCrossing(w, c) || w.crossings[c].chainUsed) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  w.crossings[c].chainUsed = 1;
  const int32_t y = OtherEnd(w, c);
  if (y < 0) {
    PostUnpaired(w, __LINE__);
    return 0;
  }
  std::vector<double> run;
  // The run is walked before any piece is allocated, so a walk that fails leaves nothing to free.
  const int32_t z = QoAsProjPatOffBodyRun(pos, w, y, run);
  if (z < 0) return 0;
  const QoTAsProjLimbArc& arc = w.arcs[w.crossings[c].arc];
  *arcPiece = QoAsProjPolylineNew(QO_AS_PROJ_LIMB, arc.count, arc.points.data(), err);
  if (!*arcPiece) return 0;
  *runPiece = Piece(QO_AS_PROJ_OFFBODY, run, err);
  // The two pieces are delivered together or not at all, so the arc is released when its run
  // cannot be made.
  if (!*runPiece) {
    QoErr e;
    QoAsProjPolylineFree(*arcPiece, e);
    *arcPiece = nullptr;
    return 0;
  }
  *next = z;
  return 1;
}

void QoAsProjPatAssemble(QoTAsCentBody* cb, const double* pos, const double* rot, int32_t offBody,
                         QoTAsProjWork& w, const void* data, QoTAsProjFovFn fov, QoTList* result,
                         QoErr& err) {
  err = 0;
  const int32_t numOutlines = static_cast<int32_t>(w.pts.size());
  for (int32_t o = 0; o < numOutlines; ++o) {
    bool crossed = false;
    // An outline with a crossing not yet used is left to the walks below, which draw it in parts.
    for (const QoTAsProjCrossing& x : w.crossings)
      if (x.outline == o && !x.fpUsed) crossed = true;
    if (crossed) continue;
    QoTAsProjPolyline *first = nullptr, *second = nullptr;
    QoErr e = 0;
    QoAsProjPatWholeOutline(cb, pos, rot, offBody, w.pts[o], data, fov, &first, &second, e);
    // The first error is kept and the remaining pieces are still assembled.
    if (e && !err) err = e;
    QoAsProjPatAppend(result, first, err);
    QoAsProjPatAppend(result, second, err);
  }
  const int32_t numCrossings = static_cast<int32_t>(w.crossings.size());
  for (int32_t c = 0; c < numCrossings; ++c) {
    QoTAsProjPolyline* piece = nullptr;
    QoErr e = 0;
    // Every crossing is offered as a start; one already taken up by an earlier footprint returns 0
    // at once, so no footprint appears twice.
    if (QoAsProjPatClosedFootprint(w, c, &piece, e)) QoAsProjPatAppend(result, piece, err);
    if (e && !err) err = e;
    if (!offBody) continue;
    int32_t x = c;
    // Follows the chain from crossing to crossing until it returns to c or the next one is already
    // chained. Each successful round marks its crossing, so the loop ends after at most
    // numCrossings rounds. The -1 for a chained crossing is an ordinary way out and stays in e.
    for (;;) {
      QoTAsProjPolyline *arc = nullptr, *run = nullptr;
      int32_t next = -1;
      if (!QoAsProjPatOffBodyChain(pos, w, x, &arc, &run, &next, e)) break;
      QoAsProjPatAppend(result, arc, err);
      QoAsProjPatAppend(result, run, err);
      x = next;
      if (x == c) break;
    }
  }
}
