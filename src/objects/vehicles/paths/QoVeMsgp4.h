// The SGP4 driver of the MSGP4 and ExternalMSGP4 rows: selecting the element sets that cover
// a span, where one set hands over to the next, running the model (or an external module's
// function) and joining the pieces into a body-fixed ephemeris; how a satellite takes new
// element sets, and the epoch and kind questions of the vehicle classes.
#pragma once
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeErrors.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

// Switch methods of an element set.
enum : int32_t {
  QO_VE_SWITCH_EPOCH = 0,
  QO_VE_SWITCH_MIDPOINT = 1,
  QO_VE_SWITCH_CLOSEST = 2,
  QO_VE_SWITCH_OWN_START = 3,
  QO_VE_SWITCH_SKIP = 4,
};

// The propagate function of both rows. 4000 without path, data or element sets, or for a
// span whose stop lies before its start (the old ephemeris stays); 1001 on a cancel; 1005
// when the model failed for a set (the points made are installed).
void QoVeMsgp4Propagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// First and last set (1-based) of the list that cover the interval (null: all).
void QoVeMsgp4Select(QoTList* sets, const QoTUtInterval* requested, int32_t* first, int32_t* last,
                     QoErr& err);
// Rewrites the start and stop texts of a list sorted by epoch where the sets hand over.
void QoVeMsgp4Chain(QoTList* sets, QoErr& err);
// Epoch seconds where set b takes over from a (b after a) by closest approach.
void QoVeMsgp4SwitchTime(const QoTMsgp4Elem* a, const QoTMsgp4Elem* b, double* time, QoErr& err);
// Squared distance (m^2) of the two predictions `offset` seconds after a's epoch.
double QoVeMsgp4SwitchDist2(double offset, void* searchData);
// Distance in metres of the two predictions at b's start time.
void QoVeMsgp4SwitchGap(const QoTMsgp4Elem* a, const QoTMsgp4Elem* b, double* distance, QoErr& err);
// Epoch seconds of a set's YYDDD epoch (0 for an epoch of 0).
double QoVeMsgp4EpochSec(const QoTMsgp4Elem* set, QoErr& err);
// The YYDDD epoch with a four-digit year (years below 50 are 20yy): the order of sets.
double QoVeMsgp4FullEpoch(double yyddd);

// List functions: by full epoch; deep copies; releases.
int QoVeMsgp4ElemCompare(const void* a, const void* b);
int QoVeMsgp4ElemCompare2(const void* a, const void* b);
void QoVeMsgp4ElemCopy(const void* record, void** copy, QoErr& err);
void* QoVeMsgp4ElemCopy2(const void* record, QoErr& err);
void QoVeMsgp4ElemFree(void* record, QoErr& err);
void QoVeFreeMsgp4Data(void* record, QoErr& err);

// A new record of a two-line set: parsed fields, catalogue number, a span of one
// revolution from the epoch and the lines; null (err set) when it does not parse.
QoTMsgp4Elem* QoVeMsgp4FromTle(const QoTTle* tle, QoErr& err);
// Catalogue number of a text as a set's columns 3-7 hold it (digits or Alpha-5); 0 when
// unreadable.
int32_t QoVeMsgp4CatalogOf(const char* text);

// ---- messages (object path, vehicle record, argument, &err)
QoWord QoVeSetMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeUpdateMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeIsMSGP4(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeIsExternalMSGP4(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeMsgp4Epoch(const char* path, QoWord data, QoWord arg, QoErr& err);
// Argument: a list of QoTTle. Builds the path's element sets from those of its catalogue
// number (the last MaxTLE of them) and propagates.
QoWord QoVeLoadExternMsgp4(const char* path, QoWord data, QoWord arg, QoErr& err);

// The four epoch messages of the six vehicle classes.
const QoTMethod* QoVeMsgp4EpochMethods(int32_t* count);
// SetMsgp4, UpdateMsgp4, IsMSGP4, IsExternalMSGP4 and LoadExternMsgp4 of Satellite.
const QoTMethod* QoVeMsgp4SatMethods(int32_t* count);
// Attaches the functions of the MSGP4 and ExternalMSGP4 rows and adds the messages above
// to the vehicle classes that are defined.
void QoVeRegisterMsgp4Rows(QoErr& err);

// What a vehicle's LOAD does for these rows once its file is read: an ExternalMSGP4 path
// registers with the scenario's element-set refresh (true: the refresh propagates it); an
// MSGP4 path whose block asked for it is propagated at once.
bool QoVeMsgp4LoadStep(const char* objectPath, QoTVehicle* veh, const char* dir);
// The automatic element-set load of a generic vehicle's LOAD and of LoadState, for an
// ExternalMSGP4 path: its sets are read from the element-set file its set names (joined to
// dir when it names no folder), those of its number kept (the last MaxTLE), and the path is
// propagated over the scenario interval. 4001 when that file cannot be read (nothing
// changes); a file without sets of its number is said and leaves no sets. stateOnly
// (LoadState) copies the time step but not the propagation module.
void QoVeMsgp4AutoLoad(const char* objectPath, QoTVehicle* veh, const char* dir, bool stateOnly,
                       QoErr& err);
