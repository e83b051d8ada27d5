// The VehiclePath block of a vehicle file and its sub-blocks Interval, TLESelection and
// PassDefn; the propagator blocks inside it are read and written by their rows.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"

// Section handler of "VehiclePath"; the handler data is the vehicle record.
QoWord QoVeLoadVehiclePath(FILE* stream, QoWord vehicle, QoErr& err);
void QoVeSaveVehiclePath(FILE* stream, const char* objectPath, QoTVehicle* veh, QoErr& err);
void QoVeLoadInterval(FILE* stream, QoTUtInterval* interval, QoErr& err);
void QoVeSaveInterval(FILE* stream, const QoTUtInterval* interval, QoErr& err);
void QoVeLoadTleSelection(FILE* stream, QoTVeTleSelection* sel, QoErr& err);
void QoVeSaveTleSelection(FILE* stream, const char* objectPath, const QoTVehicle* veh, QoErr& err);
// New full name of an element-set file (QoMMem text), or null (4001 posted).
char* QoVeFindTleFile(const char* objectPath, const char* fileName, QoErr& err);
void QoVeLoadPassDefn(FILE* stream, QoTPassDefn* defn, QoErr& err);
void QoVeSavePassDefn(FILE* stream, const char* objectPath, const QoTPassDefn* defn, QoErr& err);
// A new zeroed pass definition.
QoTPassDefn* QoVePassDefnNew(QoErr& err);
