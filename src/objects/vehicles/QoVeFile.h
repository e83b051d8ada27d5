// The vehicle file: LOAD, SAVE, LOADPP and LoadState of the vehicle classes, the generic
// Vehicle that turns a ".v" file into an object of a concrete class, the class suffixes,
// and the load and save contexts that block readers and writers consult.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"

// What the reader of a vehicle file keeps while it reads (the next load replaces it).
struct QoTVeLoadContext {
  std::string objectPath;
  std::string dir;      // folder of the file being read
  int32_t version = 0;  // 20, 21, 30 or 40
};
// What the writer keeps while it writes.
struct QoTVeSaveContext {
  std::string objectPath;
  int32_t reducedSave = 0;
  int32_t noColors = 0;  // the save request's no-colours flag
};
const QoTVeLoadContext& QoVeLoadContext();
void QoVeSetLoadContext(const char* objectPath, const char* dir, int32_t version);
const QoTVeSaveContext& QoVeSaveContext();
void QoVeSetSaveContext(const char* objectPath, int32_t reducedSave);
void QoVeSetSaveNoColors(int32_t noColors);

// A data-file name written in a vehicle file, as a path to open: a plain name or a
// relative name (either separator) is taken in the folder of the vehicle file being read;
// an absolute one is used as it is. Separators come out as '/'.
std::string QoVeResolveFileName(const char* name);
// A whole word that is a finite number (no trailing characters).
bool QoVeParseNumber(const std::string& word, double& value);
// Cuts a text read from a file to `limit` characters, posting a warning naming the field
// when it was longer. Answers whether it was cut.
bool QoVeCutText(std::string& text, size_t limit, const char* field);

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
