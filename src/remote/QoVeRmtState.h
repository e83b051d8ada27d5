// The vehicle's state commands: an orbit from a Cartesian, equinoctial or classical state,
// an SGP4 orbit from a mean element set, an ephemeris or route file, and a new start for a
// great-arc route. Each builds the propagator's record, installs it on the path and
// propagates; a failure leaves the vehicle's path as it was.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "units/QoDbUnitsBlock.h"

// Element forms of the state commands.
enum : int32_t { QO_VE_RMT_CART = 1, QO_VE_RMT_EQUI = 5, QO_VE_RMT_CLASSICAL = 6 };

struct QoTVeRmtStateArg {
  int32_t form;  // QO_VE_RMT_CART, _EQUI or _CLASSICAL
  const QoTUnitsRec* units;
  char* args;
};

// Each answers the failure text (owned by the builder, overwritten by the next call; empty
// on success) and sets err to 0 on success, -1 on failure. The status of the command is set
// to success on entry; the caller turns it to failure and posts the text.
const char* QoVeRmtSetState(const char* path, QoTVeRmtStateArg* arg, QoErr& err);
const char* QoVeRmtSetStateMsgp4(const char* path, QoTRmtMsg* msg, const QoTUnitsRec* units,
                                 QoErr& err);
// mode 2 SETSTATEFILE, mode 0 SETSTATEGREATARC.
const char* QoVeRmtSetStateFile(const char* path, QoTRmtMsg* msg, int32_t mode, QoErr& err);
const char* QoVeRmtSetGreatArcStart(const char* path, QoTRmtMsg* msg, const QoTUnitsRec* units,
                                    QoErr& err);

// A date of the connection's format converted into format `to`; false when it does not
// convert. Dates counted from the epoch must be plain numbers.
bool QoVeRmtDateConvert(const char* date, const QoTUnitsRec* units, int32_t to, std::string& out);
bool QoVeRmtDateToEpSec(const char* date, const QoTUnitsRec* units, double& epSec);

// The scenario's analysis interval as the vehicle sees it (TimePeriod, Up); false when
// nobody answers.
bool QoVeRmtAnalysisInterval(const char* path, double& start, double& stop);
