// Sensor pattern outlines in the sensor frame (boresight +z, clock from +x towards +y), the
// builders of the conic family with their process-wide point count, the small pointing-angle
// helpers of the pages, and the projection of outlines onto the central body or a sphere.
#pragma once
#include "core/QoTypes.h"

// One point of an outline, with the sines and cosines it is used with.
struct QoTSnOutlinePt {
  double cone, clock;
  double sinCone, cosCone;
  double sinClock, cosClock;
};

// One closed boundary of a pattern; owns its point array (QoMMem).
struct QoTSnOutline {
  int32_t count;
  QoTSnOutlinePt* points;
};

// Fills a point from its cone and clock angles.
void QoAsProjPatSetPoint(double cone, double clock, QoTSnOutlinePt* pt);
// New empty outline (QoMMem); QoSnOutlineFree frees it with its points.
QoTSnOutline* QoSnOutlineNew(QoErr& err);
void QoSnOutlineFree(void* outline, QoErr& err);

// The outline point count every builder reads: 91 until changed; only 10 .. 10000 is kept.
void QoAsProjPatSetNumPts(int32_t n, QoErr& err);
int32_t QoAsProjPatGetNumPts(QoErr& err);

// Each frees the outline's old points, then fills a new array.
void QoAsProjPatCircleOutline(double cone, QoTSnOutline* out, QoErr& err);
void QoAsProjPatSectorOutline(double cone, double minClock, double maxClock, QoTSnOutline* out,
                              QoErr& err);
void QoAsProjPatAnnularSectorOutline(double inner, double outer, double minClock, double maxClock,
                                     QoTSnOutline* out, QoErr& err);
// Chooses circle, sector or annular sector for a cone pair and a clock range.
void QoAsProjPatConicOutline(double inner, double outer, double minClock, double maxClock,
                             QoTSnOutline* out, QoErr& err);
// Brings a clock range {minimum, maximum} into the form the builders walk, in place.
void QoAsProjPatNormClockRange(double* range, QoErr& err);

// Azimuth (in [0, 2 pi), or -9999999999.0 when the vector is too near the z axis) and angle from
// z of rotation x (to - from); either output may be null.
void QoAsProjPatVectorAzEl(const double* from, const double* to, const double* rotation,
                           double* azimuth, double* fromZ, QoErr& err);
// Azimuth and (non-positive) elevation of the grid point at angles a, b seen from distance d.
void QoAsProjPatXYToAzEl(double d, double a, double b, double* azimuth, double* elevation,
                         QoErr& err);

// ---- Projection of a pattern onto the central body or onto a sphere

struct QoTList;
struct QoTAsCentBody;

// The pattern type's operations as the projection calls them: the field-of-view test (above 0
// inside) and the boundary interpolation between outline points i and j at fraction f.
using QoTAsProjFovFn = double (*)(const void* data, const double* v, QoErr& err);
using QoTAsProjInterpFn = void (*)(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f,
                                   double* out, QoErr& err);

enum : int32_t {
  QO_AS_PROJ_FOOTPRINT = 0,  // closed, on the surface
  QO_AS_PROJ_LIMB = 1,       // a limb arc, or a whole limb ring (closed)
  QO_AS_PROJ_OFFBODY = 2,    // unit directions from the sensor, not positions
  QO_AS_PROJ_SPHERE = 4,     // on the projection sphere
};

// One piece of a projected pattern; owns its points (QoMMem, three doubles each).
struct QoTAsProjPolyline {
  int32_t count;
  int32_t kind;
  double* points;
};
// Free function of result lists: the points, then the record.
void QoAsProjPolylineFree(void* piece, QoErr& err);

// Projects the outlines (QoTSnOutline, sensor frame) from position pos; rot (row-major) maps
// sensor-frame vectors into pos's frame. With sphereMode the outlines are carried out to the
// sphere of the radius and the pattern data, test, interpolation and flags are not used.
// *result is a new list of QoTAsProjPolyline that the caller owns.
void QoAsProjPatProject(QoTAsCentBody* cb, const double* pos, const double* rot,
                        const void* patternData, QoTAsProjFovFn fov, QoTList* outlines,
                        QoTAsProjInterpFn interp, int32_t sphereMode, double radius, int32_t mayHit,
                        int32_t offBody, int32_t horizon, QoTList** result, QoErr& err);
// One closed kind-4 ring per outline; a point whose ray cannot reach the sphere is left out
// and splits its ring into open runs.
void QoAsProjPatProjectOnSphere(const double* pos, const double* rot, double radius,
                                QoTList* outlines, QoTList** result, QoErr& err);
// 1 when a pattern of the half angle about the boresight can reach the body.
int32_t QoAsProjPatMayHitBody(QoTAsCentBody* cb, const double* pos, const double* boresight,
                              double halfAngle, QoErr& err);
// The limb point nearest the directions (in the plane of pos and d2) and its angle from nadir.
double QoAsProjPatLimbPoint(QoTAsCentBody* cb, const double* pos, const double* d1,
                            const double* d2, double* limb, QoErr& err);
