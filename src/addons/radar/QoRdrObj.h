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

// The last state of one level computed for a target, kept so that the constraints of one
// sample share one state (and its blocks are reused at the next sample).
struct QoTRdrMemo {
  double time;
  int32_t valid;
  QoErr err;  // what the computation answered at that time
  QoTRdrState state;
};

// An entry of the radar's target list.
struct QoTRdrTarget {
  QoWord target;                    // the target's data record; the key
  QoTList* samples;                 // QoTRdrSampleSet
  QoTIvDynStateData* radarTables;   // owned
  QoTIvDynStateData* targetTables;  // owned
  QoTIvDynStateData* xmtTables;     // owned, null for a monostatic radar
  QoTRdrLinkCtx* link;              // owned
  QoTRdrMemo memo[9];               // by level
  void* valueMemo;                  // owned (one block): the constraints' values by sample time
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
// Leaves bistatic: the reference to the transmitter dropped, its path and pointer cleared.
void QoRdrSetMonostatic(const char* path, QoTRadar* radar);
// Makes the radar the receiver of the radar at xmtPath (a reference registered on it).
void QoRdrSetTransmitter(const char* path, QoTRadar* radar, const char* xmtPath, QoTRadar* xmt);
// Drops every target entry and its reference (their tables belong to an old transmitter).
void QoRdrDropTargets(const char* path, QoTRadar* radar);
QoTList* QoRdrXmtAccessTimes(const char* path, QoTRadar* radar, int32_t force, QoErr& err);
int32_t QoRdrSarCapable(const char* radarPath, const char* targetPath, QoErr& err);

QoTRdrTarget* QoRdrTargetNew(const char* radarPath, const QoTRadar* radar, const char* targetPath,
                             QoWord times, QoErr& err);
void QoRdrTargetFree(QoTRdrTarget* target, QoErr& err);
// The radar's entry for a target's data record, or null.
QoTRdrTarget* QoRdrFindTarget(const QoTRadar* radar, QoWord target);
// The entry's state at a time and level, computed once for that time: a kept state of the
// same time whose level holds every block of the one asked for serves it. Owned by the
// entry (valid until the next call for the entry); null with the error when the state
// cannot be computed.
const QoTRdrState* QoRdrTargetState(const QoTRadar* radar, QoTRdrTarget* target, double time,
                                    int32_t level, QoErr& err);
// Forgets the kept states and values of every target (the radar or its transmitter changed).
void QoRdrForgetStates(QoTRadar* radar);
int32_t QoRdrAddTarget(QoTRadar* radar, QoTRdrTarget* target, QoErr& err);
int QoRdrSampleCompare(const void* a, const void* b);
void QoRdrSampleFree(void* set, QoErr& err);
void QoRdrInvalidateSamples(const char* path, QoTRadar* radar, QoWord keep, QoErr& err);
