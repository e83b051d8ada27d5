// The access commands every object with access constraints answers (ACCESS, AER, ALLACCESS,
// ACCESSGFX), the access listings of the Application's commands, and the Star's commands.
#pragma once
#include <cstddef>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "units/QoDbUnitsBlock.h"

// The argument of AllAccess: the answered list of access paths is the receiver's to fill.
struct QoTRmtAccessRequest {
  QoTList* result;
  int32_t one;
  int32_t elimDups;
  int32_t create;
};
// The argument of FormatAccess.
struct QoTRmtFormatRequest {
  QoTList* paths;
  const QoTUnitsRec* units;
};
// The argument of GetAccesses; a text left in `text` is the sender's to free. `failed` keeps
// the first error of an access whose intervals could not be written (posted with its cause).
struct QoTRmtListingRequest {
  char* text;
  int32_t word;
  QoErr failed;
  const QoTUnitsRec* units;
};
// An empty list of owned texts kept sorted by text (the listings' reply lists).
QoTList* QoRmtSortedTextList(QoErr& err);
// A method table and its entry count.
template <size_t N>
const QoTMethod* QoRmtMethodTable(const QoTMethod (&t)[N], int32_t* count) {
  if (count) *count = static_cast<int32_t>(N);
  return t;
}

// The AccessConstraints extension's RemoteMessage and FormatAccess, the Scenario's
// FormatAccess, the Access class's GetAccesses and the Star's RemoteMessage.
QoWord QoIvRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvRmtMsgFormatAccess(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvRmtMsgGetAccesses(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);

// What FormatAccess did since the last reset: the threads of the last listing written on the
// workers, and the accesses whose interval texts were written there and on the main thread.
struct QoTRmtFormatCounts {
  int32_t threads = 0;
  int64_t onWorkers = 0;
  int64_t onMain = 0;
};
QoTRmtFormatCounts& QoIvRmtMsgFormatCounts();

// "<count> " then " <start> <stop>" per interval and a line end; null without intervals, or
// with err the converter's code when it could not write a date (it posts why).
char* QoIvRmtMsgIntervalText(QoWord accessData, const QoTUnitsRec* units, QoErr& err);
// kind 100 intervals, 101 AER report.
char* QoIvRmtMsgAccessReply(const char* path, char* args, int32_t kind, const QoTUnitsRec* units,
                            QoErr& err);
// ALLACCESS [ELIMDUPS] and ACCESSGFX <line> <highlight> <intervals> of the object; they set
// the command's status and reply.
void QoIvRmtMsgAllAccess(const char* path, QoTRmtMsg* msg);
void QoIvRmtMsgAccessGfx(const char* path, QoTRmtMsg* msg);
// 1 when the word counts as true: a piece of "YESTRUEON", in any case.
int32_t QoIvRmtMsgTruth(const char* word);
// Whether the word reads as on or off: a piece of "YESTRUEON" or of "NOFALSEOFF", or 0.
bool QoIvRmtMsgTruthWord(const char* word);

const QoTMethod* QoIvRmtMsgConstraintMethods(int32_t* count);  // RemoteMessage, FormatAccess
const QoTMethod* QoIvRmtMsgScenarioMethods(int32_t* count);    // FormatAccess
const QoTMethod* QoIvRmtMsgAccessMethods(int32_t* count);      // GetAccesses
const QoTMethod* QoStRmtMsgMethods(int32_t* count);            // RemoteMessage
