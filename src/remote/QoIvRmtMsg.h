// The access commands every object with access constraints answers (ACCESS, AER, ALLACCESS,
// ACCESSGFX), the access listings of the Application's commands, and the Star's commands.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "time/QoDbLoadOps.h"
#include "time/QoRmtMsg.h"

// The AccessConstraints extension's RemoteMessage and FormatAccess, the Scenario's
// FormatAccess, the Access class's GetAccesses and the Star's RemoteMessage.
QoWord QoIvRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvRmtMsgFormatAccess(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvRmtMsgGetAccesses(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);

// "<count> " then " <start> <stop>" per interval and a line end; null without intervals.
char* QoIvRmtMsgIntervalText(QoWord accessData, const QoTUnitsRec* units, QoErr& err);
// kind 100 intervals, 101 AER report.
char* QoIvRmtMsgAccessReply(const char* path, char* args, int32_t kind, const QoTUnitsRec* units,
                            QoErr& err);
// 1 when the word counts as true: a piece of "YESTRUEON", in any case.
int32_t QoIvRmtMsgTruth(const char* word);

const QoTMethod* QoIvRmtMsgConstraintMethods(int32_t* count);  // RemoteMessage, FormatAccess
const QoTMethod* QoIvRmtMsgScenarioMethods(int32_t* count);    // FormatAccess
const QoTMethod* QoIvRmtMsgAccessMethods(int32_t* count);      // GetAccesses
const QoTMethod* QoStRmtMsgMethods(int32_t* count);            // RemoteMessage
