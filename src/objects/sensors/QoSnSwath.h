// The sensor's swath extension "Swath": the strip of the central body its pattern sweeps
// while its vehicle moves, drawn on the maps for chosen intervals, with the latitude and
// longitude lists of the last drawing.
#pragma once
#include <vector>

#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"

struct QoTUtInterval;

// What the extra word of each swath interval points at.
struct QoTSnSwathSeg {
  int32_t id;  // the child segment holding that interval's swath
};

struct QoTSnSwathGfx {
  int32_t segment;
  int16_t changed;
  int32_t color;
  int32_t lineStyle;
  QoTList* intervals;  // QoTUtInterval by start, extra QoTSnSwathSeg
  double lineWidth;
  int32_t show;
};

// One drawn run of outline points: latitude, longitude (radians) and altitude (m) triples.
struct QoTSnSwathPiece {
  int32_t count;
  double* lla;  // owned
};

struct QoTSnSwath {
  QoTSnSwathGfx* gfx;  // owned, null until InitGfx
  QoTList* pieces;     // QoTSnSwathPiece of the last drawing, owned
};

void QoSnSwathPieceFree(void* piece, QoErr& err);

// The extension table, 15 entries.
const QoTMethod* QoSnSwathMethods(int32_t* count);

// Draws the swath of [start, stop] into the child segment (nothing drawn with segment 0) and
// answers its pieces, a new list. Without a display period one outline with both caps; with
// one, an outline for each part of the interval inside it, capped only where it keeps the
// interval's own start or stop. An outline is drawn as map paths that end where no surface
// point was found, so such a point is never drawn; the pieces end there as well. A limit
// angle of 0 means no limit.
QoTList* QoSnSwathDraw(double start, double stop, const QoTList* displayPeriod,
                       const QoTSnOutline* outline, double limit, const double* boresight,
                       const double* xAxis, const double* times, const double* positions,
                       const double* velocities, int32_t count, int32_t segment, int32_t color,
                       int32_t lineStyle, double lineWidth, QoErr& err);

// The paths of one swath outline: split at every point for which none was found, and an
// outline without caps into its two edges. A closed outline with such points is walked round
// from the first of them, so that its pieces join across its start.
std::vector<std::vector<double>> QoSnSwathRuns(const double* points, int32_t count, int32_t closed,
                                               int32_t twoEdges);

// 3 for (-180, -90], 4 for (-90, 0], 1 for (0, 90], 2 for (90, 180] degrees, after moving the
// longitude into (-180, 180].
int32_t QoSnSwathLonQuadrant(double lonDeg);
