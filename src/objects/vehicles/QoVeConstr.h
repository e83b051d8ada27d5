// The constraint types the vehicles evaluate themselves: ApparentTime, ElevationAngle,
// Latitude, Altitude, LocalTime and ExclusionZone, the exclusion-zone record with its text
// form, and the SetExclZoneConstraint message.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "objects/access/QoIvState.h"

struct QoTAsCentBody;

enum : QoErr {
  QO_VE_ERR_ZONE_ARGS = 15002,  // a word missing from the zone command
  QO_VE_ERR_ZONE_BOX = 15003,   // an inverted box
};

// A latitude-longitude box on a body: its corners and the densified outline seen from the
// zone's centre.
struct QoTVeExclZone {
  std::string name;
  double corners[5][3];  // lat, lon (rad), alt: (MinLat, MinLon) (MinLat, MaxLon) (MaxLat,
                         // MaxLon) (MaxLat, MinLon) (MinLat, MinLon)
  double rotation[9];    // rows: to the frame whose pole is the zone's centre
  std::vector<double> polar, azimuth, sinPolar, cosPolar, sinAz, cosAz, planar;
  QoTAsCentBody* cb = nullptr;
  int32_t count() const { return static_cast<int32_t>(polar.size()); }
};

// Builds a zone from the box (radians) on the body; null with 4000 without a body.
QoTVeExclZone* QoVeExclZoneBuild(double minLat, double minLon, double maxLat, double maxLon,
                                 QoTAsCentBody* cb, QoErr& err);

// Evaluators (time, frame) -> double.
double QoVeApparentTimeEval(double time, QoTIvEvalArgs* args);
double QoVeElevationEval(double time, QoTIvEvalArgs* args);
double QoVeLatitudeEval(double time, QoTIvEvalArgs* args);
double QoVeAltitudeEval(double time, QoTIvEvalArgs* args);
double QoVeLocalTimeEval(double time, QoTIvEvalArgs* args);
double QoVeExclZoneEval(double time, QoTIvEvalArgs* args);

// The ExclusionZone value hooks.
struct QoTDbExtLoadRequest;
struct QoTDbExtSaveRequest;
void* QoVeExclZoneRead(const QoTDbExtLoadRequest* context, QoErr& err);
char* QoVeExclZonePrint(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
void QoVeExclZoneCopy(const void* source, void** dest, QoErr& err);
void QoVeExclZoneFree(void* value, QoErr& err);

// The words of a SetExclZoneConstraint argument: *on 1 with the box (radians) or 0 for off;
// 15002 for a missing word, 15003 for an inverted box.
QoErr QoVeExclZoneArgs(const char* text, int32_t* on, double box[4]);
// SetExclZoneConstraint (object path, vehicle, argument text, &err) -> the status.
QoWord QoVeSetExclZoneConstraint(const char* path, QoWord data, QoWord arg, QoErr& err);

// Registers the vehicles' own constraint types for the six classes that this build has.
void QoVeRegisterConstraints(QoErr& err);
