// The vehicle file: LOAD, SAVE, LOADPP and LoadState of the vehicle classes, the generic
// Vehicle that turns a ".v" file into an object of a concrete class and the class suffixes;
// the load and save contexts that block readers and writers consult are in QoVeFileUtil.h.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/QoVehicle.h"

// SubObjects section handler of the vehicle readers; the handler data is the load request.
QoWord QoVeLoadSubObjects(FILE* stream, QoWord loadRequest, QoErr& err);

// ---- class suffixes
struct QoTVeSuffixTables {
  const char* const* classNames;  // null-ended
  const char* const* suffixes;    // null-ended, pairs with classNames
};
// mask 1 sets the class-name table, 2 the suffix table.
void QoVeSetSuffixTables(const QoTVeSuffixTables* tables, int32_t mask, QoErr& err);
// ".v" when the class is not in the tables or none was set.
const char* QoVeClassSuffix(const char* className);

// Reads the start-stop pairs of a display-time file into the list; answers how many.
int32_t QoVeReadDisplayTimes(FILE* stream, QoTList* list, const char* fileName);

// The concrete class a generic vehicle continues as, from its path.
const char* QoVeGenericClassOf(QoTVehicle* veh);

// ---- class handlers (object path, vehicle record, argument, &err)
QoWord QoVeLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLoadState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGenericLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGenericLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeClassType(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeFileLoadSuffixes(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeFileSaveSuffixes(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- method tables of the classes (their entry count in *count)
const QoTMethod* QoVeSatelliteMethods(int32_t* count);
const QoTMethod* QoVeAircraftMethods(int32_t* count);
const QoTMethod* QoVeShipMethods(int32_t* count);
const QoTMethod* QoVeGroundVehicleMethods(int32_t* count);
const QoTMethod* QoVeLaunchVehicleMethods(int32_t* count);
const QoTMethod* QoVeMissileMethods(int32_t* count);
const QoTMethod* QoVeGenericMethods(int32_t* count);
// Registers the Vehicle family's class names and suffixes (after the Vehicle class).
void QoVeRegisterFamily(QoErr& err);
