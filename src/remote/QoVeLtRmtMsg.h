// The LIFETIME and SETLIFETIME commands of a satellite's Lifetime extension.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTVeLifetime;
struct QoTUnitsRec;

// Handler (satellite path, Lifetime record, QoTRmtMsg, &err).
QoWord QoVeLtRmtMsg(const char* path, QoWord data, QoWord arg, QoErr& err);
// The reply of a lifetime estimate: theory 1 the full theory, 0 the SGP4 closed form.
// A new text (QoMMemAlloc) the caller frees; null when no estimate could be made.
char* QoVeLtReportText(const char* path, QoTVeLifetime* lt, int32_t theory,
                       const QoTUnitsRec* units);

// The sentence that says a lifetime of so many seconds in days or years.
std::string QoVeLtLifeSentence(double seconds);

// RemoteMessage of the Lifetime extension.
const QoTMethod* QoVeLtRmtMsgMethods(int32_t* count);
