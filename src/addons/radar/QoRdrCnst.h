// The radar access constraints: their registry of availability tests, their catalogue
// entries, their evaluation from the radar state, the radar's own answers to the access
// framework's list messages, and the remote setters of their limits.
#pragma once
#include <cstdint>

#include "addons/radar/QoRdr.h"
#include "addons/radar/QoRdrErrors.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// Nonzero when the constraint is available for the radar; null: always.
using QoTRdrAvailFn = int32_t (*)(const QoTRadar* radar);

struct QoTRdrCnst {
  char* name;  // owned
  QoTRdrAvailFn available;
};

// Adds an entry to the registry (sorted by name, made on first use).
void QoRdrRegisterConstraint(const char* name, QoTRdrAvailFn test, QoErr& err);
// The 26 availability tests, in their order.
void QoRdrRegisterConstraints(QoErr& err);
// The 26 catalogue entries of the class Radar; sets gives the catalogue's class lists
// ('E' the main list, 'I' facilities and targets).
void QoRdrRegisterCatalogue(QoTList* (*sets)(char), QoErr& err);
// Empties and deletes the registry (the catalogue entries go with the catalogue).
void QoRdrFreeConstraints(QoErr& err);
// The registry entry of that name, or null.
const QoTRdrCnst* QoRdrFindConstraint(const char* name);
// 1 when the radar offers the constraint (not registered: 1).
int32_t QoRdrConstraintAvailable(const QoTRadar* radar, const char* name);

// The radar's AccessConstraints extension: the plain table with the radar's own
// Constraints and GetAvailConstraints.
const QoTMethod* QoRdrObjConstrMethods(int32_t* count);
// Radar class methods: RemRadarConstraints, AddRadarConstraints and the three setters.
const QoTMethod* QoRdrCnstMethods(int32_t* count);
// ValidRadarAccessObj of the target classes: vehicles answer search/track, places search/
// track or SAR, the others 0.
const QoTMethod* QoRdrValidVehicleMethods(int32_t* count);
const QoTMethod* QoRdrValidPlaceMethods(int32_t* count);
const QoTMethod* QoRdrValidOtherMethods(int32_t* count);

// The value one constraint takes at a time (the sampled constraints), for reports and tests.
double QoRdrCnstValue(const char* name, double time, QoTIvEvalArgs* args);
// The interval constraints, by name: the output list gets what the constraint allows.
// The prepared record of the interval constraints ({radar, target and their paths}).
void* QoRdrCnstPrepare(QoWord radarData, QoWord targetData, QoErr& err);
void QoRdrCnstCleanup(void* prepared, QoErr& err);
double QoRdrCnstIntervals(const char* name, const char* path, QoTList* considered,
                          QoTIvEvalArgs* args, QoTList* result);
