// The high-precision propagator's path: its segment record and file block, the list
// functions of its propagator row, the run over the path's segments and its epoch messages.
#pragma once
#include <cstdio>
#include <string>

#include "astro/propagators/vorl/QoVorlErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtInterval.h"

struct QoTVorlConfig {
  std::string StartTime, StopTime, EphemEpoch;  // UTCG texts, at most 30 characters
  double TimeStep = 0;
  double X = 0, Y = 0, Z = 0, VX = 0, VY = 0, VZ = 0;  // J2000, m and m/s, at EphemEpoch
  double AreaMassRatio = 0, SrpAMRatio = 0;            // m^2/kg
  double DragCoefficient = 2.0, SRPCoefficient = 2.0, Kp = 3.0;
  int32_t UseSRP = 1, UseDrag = 1, UseSolarGravity = 1, UseLunarGravity = 1;
  int32_t MaxDegree = 21, MaxOrder = 21;
  int32_t F107 = 150;
  std::string GravityFile;  // empty: the default field
  std::string FluxApFile;   // empty: none
  int32_t AtmDensityModel =
      2;  // 0 1976, 2 Harris-Priester, 3 Jacchia 1971, 4 Jacchia-Roberts, 5 module
  int32_t DisplayCoordType = 0;
  std::string spare;  // copied with the record, not read or written
  double DisplayCoordEpoch = 0;
  int32_t DisplayCoordSys = 1;
  int32_t HasDisplayCoordEpoch = 0;
  int32_t SizeShapeType = 0, AscenNodeType = 0, AnomalyType = 0;
  QoWord ExternalModule = 0;
  std::string ExternalModuleName;  // the AtmDensityModel word that named the module
};

// The block from after its BEGIN line up to and including its END line; a null *record
// gets a new one with the defaults.
QoErr QoVeVorlLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeVorlSave(FILE* stream, const void* record, QoErr& err);
void QoVeVorlFree(void* record, QoErr& err);
// By the start times' epoch seconds; unreadable times go last.
int QoVeVorlCompare(const void* a, const void* b);
void QoVeVorlCopy(const void* record, void** copy, QoErr& err);

// Ends each segment one time step before the next one starts; a segment followed by one
// that starts no later shrinks to its stop time.
void QoVeVorlTrimSegments(QoTList* segments, QoErr& err);

// Run flags.
enum : int32_t { QO_VORL_RUN_POS = 1, QO_VORL_RUN_VEL = 2, QO_VORL_RUN_TIMES = 4 };

// One segment over count grid points: new arrays of count x 3 doubles (the caller frees
// them with QoMMemFree). objectPath: the vehicle, for the external density module.
void QoVorlRun(const QoTVorlConfig* record, int32_t count, int32_t flags, double** positions,
               double** velocities, const double* times, QoWord progress, const char* objectPath,
               QoErr& err);

// What stopped the last run that ended on the Earth (1067): its time as a UTCG text and its
// height above the ellipsoid, in a sentence; valid right after that run.
std::string QoVeVorlImpactText();

// Propagate function of the VORL row. A failure or a cancel (1001) keeps the old ephemeris;
// a second run while one is under way is refused with 12203.
void QoVeVorlPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);

// Handler of VorlEpoch and VorlCrdSysEpoch: the address of a double holding the current
// segment's EphemEpoch in epoch seconds (0 without segments).
QoWord QoVeVorlEpoch(const char* obj, QoWord data, QoWord arg, QoErr& err);

// Attaches the row's functions and adds the two epoch messages to the vehicle classes.
void QoVeRegisterVorlRow(QoErr& err);
