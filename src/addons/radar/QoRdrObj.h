// The Radar class: its method tables, life cycle, targets and transmitter access.
#pragma once
#include <cstdint>

#include "addons/radar/QoRdr.h"
#include "core/QoUtObject.h"

// One computed set of states of a target (filled by the radar access data provider).
struct QoTRdrSampleSet {
  int32_t count;
  double start, stop;
  int32_t kind;
  void* extra;
  double step;
  QoTRdrState* states;  // count
  double* times;        // count
  int32_t srchTrk, sar, monostatic;
  int32_t owned;  // 1: freed with the list
};

// An entry of the radar's target list.
struct QoTRdrTarget {
  QoWord target;     // the target's data record; the key
  QoTList* samples;  // QoTRdrSampleSet
  QoTIvDynStateData* radarTables;   // owned
  QoTIvDynStateData* targetTables;  // owned
  QoTIvDynStateData* xmtTables;     // owned, null for a monostatic radar
};

const QoTMethod* QoRdrMethods(int32_t* count);
// InvalidAccessObject (flag 1).
const QoTMethod* QoRdrAccessMethods(int32_t* count);
// The radar-target tables: ValidSarPlatform, ValidSarTarget and ValidSrchTrkTarget with
// their constant answers, and GetRadarTarget. Vehicles that fly (Aircraft, LaunchVehicle,
// Missile, Satellite) carry SAR; Facility and Target are SAR targets; GroundVehicle and
// Ship search/track targets only; the Scenario answers ValidSarTarget; AreaTarget, Planet
// and Star carry only GetRadarTarget.
const QoTMethod* QoRdrVehicleTargetMethods(int32_t* count);
const QoTMethod* QoRdrPlaceTargetMethods(int32_t* count);
const QoTMethod* QoRdrSurfaceTargetMethods(int32_t* count);
const QoTMethod* QoRdrScenarioTargetMethods(int32_t* count);
const QoTMethod* QoRdrOtherTargetMethods(int32_t* count);

QoTRadar* QoRdrNew(const char* path, QoErr& err);
void QoRdrFree(QoTRadar* radar, QoErr& err);
// The post-load steps: the transmitter resolved (another loaded Radar, else monostatic with
// 4007 posted), the gain table and flag made to agree, both derivations, SAR switched off
// where the parent cannot carry it, the transmitter access refreshed.
void QoRdrResolveTransmitter(const char* path, QoTRadar* radar, QoErr& err);
void QoRdrRefNotify(const char* path, QoTRadar* radar, int32_t event, QoWord changed, QoErr& err);
QoTList* QoRdrXmtAccessTimes(const char* path, QoTRadar* radar, int32_t force, QoErr& err);
int32_t QoRdrSarCapable(const char* radarPath, const char* targetPath, QoErr& err);

QoTRdrTarget* QoRdrTargetNew(const char* radarPath, const QoTRadar* radar, const char* targetPath, QoWord times,
                             QoErr& err);
void QoRdrTargetFree(QoTRdrTarget* target, QoErr& err);
int32_t QoRdrAddTarget(QoTRadar* radar, QoTRdrTarget* target, QoErr& err);
int QoRdrSampleCompare(const void* a, const void* b);
void QoRdrSampleFree(void* set, QoErr& err);
void QoRdrInvalidateSamples(const char* path, QoTRadar* radar, QoWord keep, QoErr& err);
