// The propagator rows: which functions read, write, run, compare, copy and free the
// element sets of each named propagator. The Application keeps the rows in its list
// (answered to `Propagators`); start-up hands the same list to every central body as its
// path generators. Drivers attach their functions to a row by name before start-up adds
// the rows to the Application's list.
#pragma once
#include <cstdio>
#include <span>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeErrors.h"
#include "time/QoUtInterval.h"

struct QoTVePath;

// Reads one propagator block, from just after its BEGIN line up to and including its END
// line. A null *data gets a new zeroed record; an existing one is filled in place.
// Answers the error code it also leaves in err.
using QoTPropLoadFn = QoErr (*)(FILE* stream, void** data, QoErr& err);
// Writes the keyword lines of one element set (never its own BEGIN and END lines).
using QoTPropSaveFn = QoErr (*)(FILE* stream, const void* data, QoErr& err);
// Fills the path's ephemeris over the requested interval, or over the spans its element
// sets carry when there is none; 1001 when the user cancelled (old ephemeris kept).
using QoTPropPropagateFn = void (*)(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
// Releases an element set with everything it owns (a list free function).
using QoTPropFreeFn = QoTListFreeFn;
// Orders two element sets (a list compare function).
using QoTPropCompareFn = QoTListCmpFn;
// A new deep copy of an element set in *copy.
using QoTPropCopyFn = void (*)(const void* data, void** copy, QoErr& err);

// Path kinds, equal to the kind of the row that fills the path.
enum : int32_t {
  QO_VE_PATH_ROUTE = 0,
  QO_VE_PATH_LAUNCH = 1,
  QO_VE_PATH_ORBIT = 2,
  QO_VE_PATH_LONGTERM = 3,
  QO_VE_PATH_DEADRECKON = 4,
};

// One row of the Application's propagator list. Any function may be null.
struct QoTPropagator {
  const char* name;  // owned by the registering code, compared exactly
  int32_t kind;
  QoTPropLoadFn load;
  QoTPropSaveFn save;
  QoTPropPropagateFn propagate;
  QoTPropFreeFn free;
  QoTPropCompareFn compare;
  QoTPropCopyFn copy;
};

// The functions of a row, as a driver attaches them.
struct QoTVePropFns {
  QoTPropLoadFn load;
  QoTPropSaveFn save;
  QoTPropPropagateFn propagate;
  QoTPropFreeFn free;
  QoTPropCompareFn compare;
  QoTPropCopyFn copy;
};

// Attaches the functions to the row {name, kind}: a row of the built-in table takes them
// (the name must match exactly, the kind must be the row's: else 4010); an unknown name
// adds a row (the name text must outlive the process). Call before start-up registers the
// rows; a later call changes what the next start-up registers.
void QoVeRegisterPropagator(const char* name, int32_t kind, const QoTVePropFns& fns, QoErr& err);
// The rows start-up adds to the Application's list, in registration order: GreatArc,
// TwoBody, J2Perturbation, J4Perturbation, MSGP4, KELM, KelmPropagator, ExternalMSGP4,
// VORL, TOLVIK, Rocket, SimpleAscent, PyxExternal, ExternalArc, DeadReckon, UnknownProp,
// then any added by QoVeRegisterPropagator.
std::span<const QoTPropagator> QoVePropagatorRows();
// Drops every attached function and added row (tests).
void QoVePropagatorRowsResetForTest();

// The row {name, kind} of a propagator list (the Application's, or a central body's path
// generators), the name compared exactly; null when the list or the row is missing.
const QoTPropagator* QoVeFindPropagator(const QoTList* rows, const char* name, int32_t kind);
// The first row of that name whatever its kind, or null.
const QoTPropagator* QoVeFindPropagatorByName(const QoTList* rows, const char* name);
// The registry name of a block name as the VehiclePath reader accepts it: the other
// spelling of VORL, TOLVIK and KelmPropagator ("Vorl", "Tolvik", "KELMPropagator") gives
// the row's name; any other name is answered as it is.
const char* QoVeRowNameOfBlock(const char* blockName);
