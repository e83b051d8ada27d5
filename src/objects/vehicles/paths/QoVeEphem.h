// Points of a path from tables: the Ephemeris block of the vehicle file with its binary
// point file, the PyxPL and RuvovEzav ephemeris files, the export of a path into a PyxPL
// file, the available times access asks for, and dead-reckoning states received from
// outside.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoDbSubObj.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"

struct QoTDeadReckonSeg;

// The capacity of a path's arrays for `count` points: (count / blocking + 1) x blocking.
int32_t QoVeEphemCapacity(int32_t count, int32_t blocking);

// Section handler of "Ephemeris" (handler data: the load request); the vehicle is the one
// of the load context.
QoWord QoVeLoadEphemBlock(FILE* stream, QoWord loadRequest, QoErr& err);
// Writes the Ephemeris block, and the binary point file beside it when the Application's
// save preferences ask for binary files. `dir` is the folder the vehicle file goes into.
void QoVeSaveEphemBlock(FILE* stream, QoTVePath* path, QoTVehicle* veh, const char* objectPath,
                        const char* dir, QoErr& err);
// Whether SAVE writes the Ephemeris block for this request and path.
bool QoVeEphemBlockWanted(const char* objectPath, const QoTVehicle* veh,
                          const QoTDbSaveRequest* req);

// Writes every point of the path into a stand-alone PyxPL file (new file renamed over the
// old one); a name without folder goes into the database folder.
void QoVeWriteEphemFile(const char* objectPath, QoTVehicle* veh, const char* fileName, QoErr& err);

// Appends one dead-reckoning state received from outside and propagates the path over the
// states it holds.
void QoVeDeadReckonAddState(QoTVehicle* veh, const QoTDeadReckonSeg* state, QoErr& err);
// Gives the path the DeadReckon propagator with no states yet, keeping at most maxStates
// (the default when below 1).
void QoVeSetDeadReckon(QoTVehicle* veh, int32_t maxStates, QoErr& err);

// Propagate function of the PyxExternal and ExternalArc rows: the record names the format
// and file, read by the vehicle's "Load<format>Ephem" handler. The interval is ignored.
void QoVeExtEphemPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// Attaches it to the two rows.
void QoVeRegisterExtEphemRows(QoErr& err);

// ---- class handlers (object path, vehicle record, argument, &err)
// argument QoTVeEphemFileArg {folder, file name}
QoWord QoVeLoadPyxPLEphem(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLoadRuvovEzavEphem(const char* path, QoWord data, QoWord arg, QoErr& err);
// A new interval list the caller owns; null with 4008 for a path without points.
QoWord QoVeAvailableTimes(const char* path, QoWord data, QoWord arg, QoErr& err);

// Opens the file an argument names (a relative name in its folder), for the readers of
// ephemeris files; null with 4001 posted, naming it, when it is not a readable regular file.
struct QoTVeEphemFileArg;
FILE* QoVeOpenEphemFile(const QoTVeEphemFileArg* arg, std::string& file, QoErr& err);
