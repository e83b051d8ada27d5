// Path operations: setting a path's propagator, adding element sets, running the
// propagator through its row, and the state of the path at a time; the class handlers
// that move or expose the path as a whole.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"

// The Application's propagator list as the object at `objectPath` is answered it
// (`Propagators`, UpLocal); null when none answers.
QoTList* QoVePropagatorList(const char* objectPath);

// Replaces the propagator of a path. With rebuild set and a row found, the element-set
// list is made again holding one copy of the data.
void QoVePathSetProp(QoTVePath* path, QoVePathKind kind, const char* name, void* data,
                     int32_t rebuild, QoErr& err);
// Replaces the current element set and appends a copy of it to the list; 4010 (nothing
// changes) when the kind, or the name while one is set, differs from the path's.
void QoVePathAddElemSet(QoTVePath* path, QoVePathKind kind, const char* name, void* data,
                        QoErr& err);
// Runs the named propagator over the requested interval (null: the element sets' spans),
// then sets the available interval and pass numbers, clears eclipses, recomputes passes
// and notifies the referrers with event 2. A name without row, or a row without propagate
// function, does nothing with err 0. A failure (1001 for a cancel) stops after the run.
void QoVePathPropagate(QoTVePath* path, const QoTUtInterval* requested, QoVePathKind kind,
                       const char* name, QoErr& err);
// The same over several spans (sorted and merged here), each propagated on its own and their
// states kept in one table: the path then holds states only within them (`ephem.held`), its
// available interval from the first to the last. One span or none is QoVePathPropagate.
void QoVePathPropagateSpans(QoTVePath* path, const QoTList* spans, QoVePathKind kind,
                            const char* name, QoErr& err);
// Installs the states such a propagation made (by this process or another: the arrays of
// `count` points, owned afterwards; `held` the spans they cover, `hull` the spans asked for, from
// the first to the last) as it installs them: the path then is what the propagation made it.
// 4000 when the path is no object's (the arrays are freed).
void QoVePathInstallSpans(QoTVePath* path, int32_t count, double* times, double* positions,
                          double* velocities, const std::vector<QoTUtInterval>& held,
                          const QoTUtInterval& hull, QoErr& err);
// Whether the path has a state at the time as far as its spans go (true without spans).
bool QoVePathHolds(const QoTVePath* path, double time);
// State at a time in the central body's fixed frame; 4000 without points, 4008 between the
// spans of a path made over several (outputs untouched); 1021/1022 outside the ephemeris count as
// success (QoVeStateOk).
void QoVePathGetState(double time, QoTVePath* path, double pos[3], double vel[3], QoErr& err);
// The same with the acceleration (acc may be null).
void QoVePathGetStateAcc(double time, QoTVePath* path, double pos[3], double vel[3], double acc[3],
                         QoErr& err);
// Installs new ephemeris arrays of `count` points (owned afterwards), releasing the old
// ones, and resets the access search and cached indices. For propagate functions.
void QoVePathInstallEphem(QoTVePath* path, int32_t count, double* times, double* positions,
                          double* velocities, QoErr& err);
// The object path of the vehicle owning a path record (new text the caller frees), or null.
char* QoVePathObjectPath(const QoTVePath* path, QoErr& err);

// One line on the path of a vehicle object: its propagator, points, span and state at the
// start; empty for an object that is not a vehicle.
std::string QoVeDescribePath(const char* objectPath);

// ---- class handlers (object path, vehicle record, argument, &err)
QoWord QoVeIntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeEpochUpdate(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeStateData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeStateInterval(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeHasEphemeris(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeTimePeriod(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeStepSize(const char* path, QoWord data, QoWord arg, QoErr& err);
