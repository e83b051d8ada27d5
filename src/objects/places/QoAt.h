// Area targets: a region of a central body's surface bounded by a closed ring of points,
// with the area definition (densified ring, centroid, contour) that access and sensors use.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "math/QoUtPolygon.h"
#include "objects/access/QoIvState.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoPlaceErrors.h"

struct QoTAtAttributes {
  int32_t markerColor;
  int32_t polygonColor;
  int32_t lineStyle;
  int32_t markerStyle;
  int32_t fontStyle;
  double lineWidth;
  int32_t labelColor;
};

struct QoTAtGfx {
  int32_t show;
  int32_t inherit;
  int32_t showLabel;
  int32_t showBoundary;
  int32_t filled;
  int32_t topSeg;
  int32_t childSeg;
  int32_t animSeg;
  int32_t markerSeg;
  int32_t boundarySeg;
  int32_t spare;
  QoTDisplayIntvls display;  // word1 is the shown-by-interval flag
};

struct QoTAtBoundaryView {
  double* points;
  int32_t count;
};

struct QoTAtAreaDefn {
  double step;
  double centroid[3];
  double* densePoints;
  double centroidLla[3];
  double* denseLla;
  double* planePoints;  // {north, east}, dense count + 1
  double centroidMatrix[9];
  double centroidQuat[4];
  int32_t denseCount;
  double firstAzimuth;
  double maxAngle;
  double minAngle;
  int32_t clockwise;
  int32_t centroidInside;
  QoTUtPolygon contour;
  QoTAtBoundaryView view;
};

struct QoTAreaTarget {
  double latitude;
  double longitude;
  double altitude;
  double fixedPos[3];
  double localFrame[9];
  double invLocalFrame[9];
  double localQuat[4];
  double localTimeOffset;
  int32_t autoLocalTime;
  QoTAsCentBody* centralBody;
  int32_t pointCount;
  double* points;       // {lat, lon, alt} per point, the last repeating the first
  double* fixedPoints;  // 3 per point
  double maxAngle;
  int32_t autoCentroid;
  int32_t displayCoords;
  int32_t areaType;  // 0 Pattern, 1 Ellipse
  double semiMajor;
  double semiMinor;
  double bearing;
  QoTAtAttributes attr;
  QoTAtGfx* gfx;
  QoTAtAreaDefn* defn;
  int32_t* savedFlags;
};

// What an area target's constraint preparation keeps for one access computation.
struct QoTAtConstraintData {
  double centroidRadius;
  double* normals;
  // Runs of consecutive boundary points, kQoAtCapStride doubles each: the unit centre of the
  // run's normals, the cosine and sine of the cap about it that holds them all, the least
  // normal·point, the largest point radius and the widest chord from the centre. A run whose bound
  // cannot beat the best so far is not evaluated. Null: every point is evaluated.
  double* caps;
  int32_t capCount;
};

// Boundary points in a run and doubles per run in QoTAtConstraintData::caps.
constexpr int32_t kQoAtCapRun = 16;
constexpr int32_t kQoAtCapStride = 8;

// The argument of the boundary-point messages.
struct QoTAtBoundaryPtRequest {
  const char* other;
  QoWord unused;
  double* step;
};

// The part of a sensor's access-init record that an area target fills.
struct QoTAtSnAccessInit {
  double matrix[9];
  QoTUtPolygon* contour;
  QoTAtBoundaryView* boundary;
  double* normals;  // owned by the sensor
  double maxAngle;
  double cosMaxAngle;
  double zero;
};

inline QoTAreaTarget* QoAtRec(QoWord data) { return reinterpret_cast<QoTAreaTarget*>(data); }

// Sets latitude, longitude and altitude and the fixed position, frames and local time.
void QoAtSetPosition(QoTAreaTarget* at, const double* lla, QoErr& err);
// Replaces the ring (at least 3 points, closed when the last differs from the first).
void QoAtSetBoundary(QoTAreaTarget* at, const double* lla, int32_t count, QoErr& err);
void QoAtBuildAreaDefinition(QoTAreaTarget* at, QoErr& err);
// The ellipse's ring about the fixed-frame centre in angular steps (radians): the record's
// fixed-frame and geodetic points; they stay as they were when it cannot be made.
void QoAtBuildEllipse(QoTAreaTarget* at, double step, QoErr& err);
// New array of the surface normals at the dense points, or null.
double* QoAtBoundaryNormals(const QoTAreaTarget* at, QoErr& err);
void QoAtFreeDefinition(QoTAreaTarget* at);
// The densification step in radians: PYX_AREATARGET_STEP in degrees when it is a usable
// positive number, else the built-in step (err says why the setting was refused).
double QoAtStepFromSetting(const char* text, QoErr& err);

// mode 0 horizon, 1 elevation; at least 0 means access.
double QoAtBoundaryElevation(const QoTAreaTarget* at, const QoTAtConstraintData* prep,
                             const double* r, double limit, int32_t mode);
// The same, adding to evaluated the boundary points whose height was computed.
double QoAtBoundaryElevationCounted(const QoTAreaTarget* at, const QoTAtConstraintData* prep,
                                    const double* r, double limit, int32_t mode,
                                    int64_t* evaluated);
void* QoAtConstraintPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void QoAtConstraintCleanup(void* prepared, QoErr& err);
double QoAtLineOfSight(double time, QoTIvEvalArgs* args);
double QoAtElevationAngle(double time, QoTIvEvalArgs* args);

// Name of the temporary target the boundary-point messages place at each vertex.
extern const char* const kQoAtBoundaryPointName;

const QoTMethod* QoAtMethods(int32_t* count);
const QoTMethod* QoAtAccessMethods(int32_t* count);
const QoTMethod* QoAtGfxMethods(int32_t* count);

QoWord QoAtLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAtRemoveGfx(const char* path, QoWord data, QoWord arg, QoErr& err);

// Forgets the step and the other process-wide state (tests).
void QoAtResetForTest();
