// The long-term orbit predictor's path: its element set and file block, the list functions
// of its propagator row, and the driver that runs the predictor over the path's sets.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtInterval.h"

struct QoTTolvikConfig {
  std::string StartTime, StopTime, EphemEpoch;  // UTCG texts, at most 30 characters
  double SemiMajorAxis = 0, AltitudeOfApogee = 0, AltitudeOfPerigee = 0, RadiusOfApogee = 0,
         RadiusOfPerigee = 0, PeriodOfOrbit = 0, MeanMotion = 0;
  double Inclination = 0, Eccentricity = 0, ArgOfPerigee = 0, LongAscenNode = 0, RightAscension = 0,
         TrueAnomaly = 0, MeanAnomaly = 0;  // angles in radians
  double TimePastAscenNode = 0, TimePastPerigee = 0;
  double TimeStep = 0;  // s
  double DragCoefficient = 0, SRPCoefficient = 0;
  double AtmosHeight = 0, MaxDragAltitude = 0, DensityFactor = 0, ReferenceDensity = 0,
         ReferenceHeight = 0, ScaleHeight = 0;
  double DragArea = 0, SRPArea = 0, Mass = 0;
  int32_t MaxDegree = 0, MaxOrder = 0;
  int32_t DensityModel = 0;  // 0 1976 standard atmosphere, 1 exponential
  int32_t UseDrag = 0, UseSRP = 0, UseSolarGravity = 0, UseLunarGravity = 0, UseOscAltitude = 0;
  int32_t SizeShapeType = 0, AscenNodeType = 0, AnomalyType = 0;
  int32_t DisplayCoordType = 0;
  std::string displayText;       // set by no keyword, not written
  double DisplayCoordEpoch = 0;  // epoch seconds, with HasDisplayCoordEpoch
  int32_t DisplayCoordSys = 0;
  int32_t HasDisplayCoordEpoch = 0;
};

// The block, from after its BEGIN line up to and including its END line; a null *record
// gets a new one. Fields without their keyword keep their values.
QoErr QoVeTolvikLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeTolvikSave(FILE* stream, const void* record, QoErr& err);
void QoVeFreeTolvikData(void* record, QoErr& err);
// By start time, as the analytic element sets.
int QoVeTolvikCompare(const void* a, const void* b);
void QoVeTolvikCopy(const void* record, void** copy, QoErr& err);
// Ends each set one time step (60 s when 0) before the next one starts.
void QoVeTolvikElemChain(QoTList* sets, QoErr& err);

// The repeat-track approximation of r revolutions per rotation of the central body: m
// revolutions in k rotations, k from maxDegree down to 1 (1 when maxDegree is below 1).
void QoVeTolvikResonance(double r, int32_t maxDegree, int32_t* m, int32_t* k);

// Propagate function of the TOLVIK row. 4014 (the orbit decayed) keeps what was computed;
// any other failure and a cancel (1001) keep the old ephemeris.
void QoVeTolvikPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);

// Attaches the row's load, save, propagate, free, compare and copy functions.
void QoVeRegisterTolvikRow(QoErr& err);
