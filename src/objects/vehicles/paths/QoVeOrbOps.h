// The analytic propagation drivers (TwoBody, J2Perturbation, J4Perturbation) with the
// progress protocol every propagation driver shares, and the messages that answer a
// vehicle's orbital period and the epoch of its current element set.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"

// Opens the percent-complete display titled "Processing <class> <name>" and shows message at
// 0 percent; state 1001 when the display is cancelled already (then closed at once).
void QoVePropProgressBegin(QoTVePath* path, const char* message, QoWord* handle, QoErr* state);
// Shows "<class> <name>: <message>" at percent; state 1001 once the user cancelled.
void QoVePropProgressUpdate(QoTVePath* path, double percent, const char* message, QoWord handle,
                            QoErr* state);
// The text QoVePropProgressUpdate shows for message, for callers that show one text many times.
std::string QoVePropProgressText(QoTVePath* path, const char* message);
void QoVePropProgressEnd(QoWord handle);

// One element set's or segment's propagated points, owned until joined or released.
struct QoTVePropRun {
  double* times = nullptr;
  double* pos = nullptr;
  double* vel = nullptr;
  int32_t count = 0;
};
void QoVePropRunsRelease(std::vector<QoTVePropRun>& runs);
// Copies the runs one after the other into the joined arrays (room for all their points),
// then releases them.
void QoVePropRunsJoin(std::vector<QoTVePropRun>& runs, double* times, double* pos, double* vel);
// The path's available span as date texts, for a cancelled run to give back to the record it
// was working on; false when there is none or it cannot be written.
bool QoVePropAvailableDates(const QoTVePath* path, std::string& start, std::string& stop);

// Propagate functions of the three analytic rows. The ephemeris is replaced only at the end:
// a failure or a cancel (1001) leaves the old one.
void QoVeTwoBodyPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
void QoVeJ2Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
void QoVeJ4Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);

// ---- messages of the vehicle classes (object path, vehicle record, argument, &err); each
// answers the address of a double
QoWord QoVePeriod(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetCrdSysEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeOrbitElemEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeOrbitElemCrdSysEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);

// The epoch messages added to the six vehicle classes: Period, GetEpoch, GetCrdSysEpoch,
// TwoBodyEpoch, J2PerturbationEpoch, J4PerturbationEpoch and their CrdSysEpoch variants,
// KelmCrdSysEpoch. Entry count in *count.
const QoTMethod* QoVeOrbEpochMethods(int32_t* count);
// Attaches the load, save, propagate, free, compare and copy functions of the TwoBody,
// J2Perturbation, J4Perturbation, MSGP4, ExternalMSGP4, PyxExternal, ExternalArc and DeadReckon
// rows,
// and adds the epoch messages to the six vehicle classes that are defined.
void QoVeRegisterOrbitRows(QoErr& err);
