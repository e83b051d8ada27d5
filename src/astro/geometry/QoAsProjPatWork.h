// Working records of one body projection: the projected points of every outline, the
// crossings of the outlines over the limb and the limb arcs between them, with the steps that
// make them and the assembly of the drawn pieces from them.
#pragma once
#include <vector>

#include "astro/geometry/QoAsProjPat.h"

// Status of a projected point.
enum : int32_t {
  QO_AS_PROJ_ON_BODY = 0,    // v is the surface point
  QO_AS_PROJ_MISSES = 2,     // v is the unit direction
  QO_AS_PROJ_ON_SPHERE = 4,  // v is on the projection sphere
};

struct QoTAsProjPt {
  double v[3];
  int32_t status;
};
using QoTAsProjPtList = std::vector<QoTAsProjPt>;

struct QoTAsProjCrossing {
  double point[3];   // on the surface
  int32_t outline;   // index in the outline list
  int32_t arc;       // limb arc it bounds, -1 none
  int32_t arcStart;  // 1 the arc starts here, 0 it ends here
  int32_t onIndex;   // adjacent outline point that meets the body
  int32_t fpUsed;
  int32_t offIndex;  // adjacent outline point that misses it
  int32_t chainUsed;
};

struct QoTAsProjLimbArc {
  std::vector<double> points;  // three doubles a point, start crossing's point first
  int32_t count;
  int32_t start, end;  // crossing indices
};

struct QoTAsProjWork {
  std::vector<QoTAsProjPtList> pts;  // one per outline, in outline order
  std::vector<QoTAsProjCrossing> crossings;
  std::vector<QoTAsProjLimbArc> arcs;
  bool unpairedPosted = false;  // one post per projection for crossings that do not pair up
};

// Status 0 with the near surface point, or 2 with the direction itself.
int32_t QoAsProjPatIntersectPoint(QoTAsCentBody* cb, const double* pos, const double* dir,
                                  double* out, QoErr& err);
// Rows c, b, r: r the radial unit of pos, c the horizontal towards q, b = r x q normalised.
void QoAsProjPatLimbFrame(const double* pos, const double* q, double* frame);
// The surface point just on the body side of the limb in the vertical plane of d.
void QoAsProjPatLimbPointInPlane(QoTAsCentBody* cb, const double* pos, const double* d, double* out,
                                 QoErr& err);
// 1 when the limb point in the vertical plane of d (fixed frame) is inside the pattern.
int32_t QoAsProjPatLimbInFov(QoTAsCentBody* cb, const double* pos, const double* rot,
                             const double* d, const void* data, QoTAsProjFovFn fov, QoErr& err);
// The crossing between adjacent points a and b of an outline (their statuses differ).
void QoAsProjPatCrossing(QoTAsCentBody* cb, const double* pos, const double* rot, QoTList* outlines,
                         QoTAsProjInterpFn interp, int32_t outline, int32_t a, int32_t b,
                         const QoTAsProjPt& pa, const QoTAsProjPt& pb, QoTAsProjCrossing* out,
                         QoErr& err);
// Builds the limb arcs inside the pattern over alternate gaps between the crossings.
void QoAsProjPatHorizonArcs(QoTAsCentBody* cb, const double* pos, const double* rot,
                            const void* data, QoTAsProjFovFn fov, QoTAsProjWork& w, QoErr& err);

// Assembly of the pieces, appended to the result list.
void QoAsProjPatAssemble(QoTAsCentBody* cb, const double* pos, const double* rot, int32_t offBody,
                         QoTAsProjWork& w, const void* data, QoTAsProjFovFn fov, QoTList* result,
                         QoErr& err);
void QoAsProjPatWholeOutline(QoTAsCentBody* cb, const double* pos, const double* rot,
                             int32_t offBody, const QoTAsProjPtList& pts, const void* data,
                             QoTAsProjFovFn fov, QoTAsProjPolyline** first,
                             QoTAsProjPolyline** second, QoErr& err);
// 1 and a closed kind-0 piece, or 0 when the crossing is already part of a footprint or its
// walk does not close (then the piece is left out and posted once per projection).
int32_t QoAsProjPatClosedFootprint(QoTAsProjWork& w, int32_t c, QoTAsProjPolyline** piece,
                                   QoErr& err);
// 1 with a kind-1 arc and a kind-2 run, or 0 with err -1 when the crossing is already chained.
int32_t QoAsProjPatOffBodyChain(const double* pos, QoTAsProjWork& w, int32_t c,
                                QoTAsProjPolyline** arc, QoTAsProjPolyline** run, int32_t* next,
                                QoErr& err);
// The run of unit directions from crossing y (marked chained) over its outline's off-body
// points to the next crossing, appended to run; that crossing, or -1 when the walk does not
// close.
int32_t QoAsProjPatOffBodyRun(const double* pos, QoTAsProjWork& w, int32_t y,
                              std::vector<double>& run);
// The first crossing in list order on the outline with those on-body and off-body indices.
int32_t QoAsProjPatFindCrossingAt(const QoTAsProjWork& w, int32_t outline, int32_t onIndex,
                                  int32_t offIndex);
// Appends a piece to a result list; a piece the list cannot take is freed.
void QoAsProjPatAppend(QoTList* list, QoTAsProjPolyline* piece, QoErr& err);
// A new piece of count points copied from xyz (may be null: zeroed points).
QoTAsProjPolyline* QoAsProjPolylineNew(int32_t kind, int32_t count, const double* xyz, QoErr& err);
