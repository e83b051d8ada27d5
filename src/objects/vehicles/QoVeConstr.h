// The constraint types the vehicles evaluate themselves, the value records of the vehicle
// constraints (exclusion zone, time-slip range, background, ground track) with their text
// forms, and the SetExclZoneConstraint message.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeErrors.h"

struct QoTAsCentBody;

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
// The message table of the six vehicle classes that holds it.
const QoTMethod* QoVeConstrMethods(int32_t* count);

// The time-slip range record: a window about the evaluated time, the threshold, and what
// value mode found (times relative to the evaluated time).
struct QoTVeTimeSlip {
  double startOffset, stopOffset;  // s
  double threshold;                // m
  double extremumTime, crossBefore, crossAfter;
  int32_t findMode;  // 1 FindMinimum, 0 FindMaximum
  int32_t testMode;  // 1 TestMinimum, 0 TestMaximum
};

// Further sampled evaluators (time, frame) -> double.
double QoVeLineOfSightEval(double time, QoTIvEvalArgs* args);
double QoVeAngularRateEval(double time, QoTIvEvalArgs* args);
double QoVeAzimuthEval(double time, QoTIvEvalArgs* args);
double QoVeLunarElevationEval(double time, QoTIvEvalArgs* args);
double QoVeSunElevationEval(double time, QoTIvEvalArgs* args);
double QoVeSunGroundElevEval(double time, QoTIvEvalArgs* args);
double QoVeGroundElevEval(double time, QoTIvEvalArgs* args);
double QoVeBetaAngleEval(double time, QoTIvEvalArgs* args);
double QoVeGrazingAngleEval(double time, QoTIvEvalArgs* args);
double QoVeGrazingAltEval(double time, QoTIvEvalArgs* args);
double QoVeBackgroundEval(double time, QoTIvEvalArgs* args);
double QoVeCrossRangeEval(double time, QoTIvEvalArgs* args);
double QoVeInTrackRangeEval(double time, QoTIvEvalArgs* args);
double QoVeSquintEval(double time, QoTIvEvalArgs* args);
double QoVeTimeSlipRangeEval(double time, QoTIvEvalArgs* args);
// Interval evaluators (object path, considered intervals, frame, result) -> 0.
double QoVeLightingEval(const char* path, QoTList* considered, QoTIvEvalArgs* args,
                        QoTList* result);
double QoVeGroundTrackEval(const char* path, QoTList* considered, QoTIvEvalArgs* args,
                           QoTList* result);

// The ground geometry of another object's ground point relative to a vehicle's ground
// track, from the vehicle's position and velocity and the line of sight (one frame):
// {down-track ground range, slant range, ground range, cross-track ground range, squint}.
void QoVeTargetingGeometry(QoTAsCentBody* cb, const double* pos, const double* vel,
                           const double* los, double out[5], QoErr& err);
// The times the time-slip search samples over [start, stop].
void QoVeTimeSlipSamples(double start, double stop, std::vector<double>& times);

// Prepare and cleanup of the ground elevations: a copy of the other object's body-fixed to
// local matrix.
void* QoVeLocalFramePrepare(QoWord ownData, QoWord otherData, QoErr& err);
void QoVeLocalFrameCleanup(void* prepared, QoErr& err);

// The value hooks of Background, GroundTrack and TimeSlipRange (a freed record is released
// with the memory wrappers).
void* QoVeBackgroundRead(const QoTDbExtLoadRequest* context, QoErr& err);
char* QoVeBackgroundPrint(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
void* QoVeGroundTrackRead(const QoTDbExtLoadRequest* context, QoErr& err);
char* QoVeGroundTrackPrint(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
void* QoVeTimeSlipRead(const QoTDbExtLoadRequest* context, QoErr& err);
char* QoVeTimeSlipPrint(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
void QoVeTimeSlipCopy(const void* source, void** dest, QoErr& err);

// Registers the vehicles' own constraint types for the six vehicle classes, each applying to
// the other objects of its class set.
void QoVeRegisterConstraints(QoTIvClassSetFn sets, QoErr& err);
