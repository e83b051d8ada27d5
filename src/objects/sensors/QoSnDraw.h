// Drawing a sensor's projected pattern: the sensor's rotation at one instant, the footprint on
// the central body, the rings on the projection spheres, the pieces kept for the
// latitude/longitude list, and the point where the boresight meets the body.
#pragma once
#include "core/QoTypes.h"
#include "objects/sensors/QoSn.h"

struct QoTList;

// The parent's state at the instant drawn. frame 0: quat turns the body's inertial axes into
// the parent's body axes; frame 1: it turns the body-fixed axes into them. pos is body-fixed.
struct QoTSnProjState {
  double time;
  double pos[3];
  int32_t frame;
  QoTAsQuat quat;
  QoTAsCentBody* cb;
};

// Remembers a piece for the latitude/longitude list (the points change owner).
void QoSnKeepProjPiece(QoTSensor* sensor, int32_t kind, int32_t count, double* points, QoErr& err);
// Adds body-fixed points as a map path to the open segment: as latitudes and longitudes for
// the flat maps, as positions for the globe views, as the open maps need.
void QoSnDrawProjPiece(QoTAsCentBody* cb, const double* points, int32_t count, QoWord reserved,
                       QoErr& err);
// Draws the surface, limb and sphere pieces of the list (QoTAsProjPolyline) in the sensor's
// attributes; with keep, remembers every piece. The list is deleted.
void QoSnDrawProjPieces(QoTSensor* sensor, QoTList* pieces, int32_t keep, QoErr& err);

// The footprint on the central body at the state's instant, in a new segment of its own
// under the animation segment, entered in the persistence list. Afterwards the state holds the
// parent's body-fixed quaternion (frame 1), and the sensor's direction and up vector are
// those of the instant.
void QoSnProjectOnBody(QoTSensor* sensor, QoTSnProjState* state, QoWord reserved, QoErr& err);
// The rings on the spheres of the projection radii: with perInstant in new segments as above
// (the direction and up vector updated), else in the static segment.
void QoSnProjectAtRadii(QoTSensor* sensor, QoTSnProjState* state, int32_t perInstant, QoErr& err);
// The rings of a sensor whose pointing is fixed, on a parent that does not move, on the
// default central body: drawn once into the static segment.
void QoSnProjectStatic(const char* path, QoTSensor* sensor, QoWord reserved, QoErr& err);

// Sensor methods. GetBoreOnCb (argument: the time) answers a static body-fixed point where the
// boresight meets the body, or 0. PatternLatLonList answers a new list of point lists
// ({latitude deg, longitude deg, altitude} each) of the kept surface and limb pieces, or 0.
QoWord QoSnGetBoreOnCb(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnPatternLatLonList(const char* path, QoWord sensor, QoWord arg, QoErr& err);
