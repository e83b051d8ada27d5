// The remote command record as command handlers see it. It sits here, beside the units
// record it carries, so that every library with handlers can reach it.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "time/QoDbLoadOps.h"

// Remote command status words.
enum : int32_t { QO_RMT_FAIL = 14010, QO_RMT_OK = 14011 };

struct QoTRmtConnection;

// The fields of a remote command that object handlers use.
struct QoTRmtMsg {
  char* command;             // upper-cased in place by the handler
  char* args;                // the argument text
  int32_t status;            // preset to 14010 by the connection layer
  char* reply;               // new text (QoMMemAlloc) the connection layer sends and frees
  int32_t redraw;            // the connection asks for graphics updates after commands
  const QoTUnitsRec* units;  // the connection's units; its date format converts dates
  QoTList* replies = nullptr;  // texts a handler answers as the reply list, owned; or null
  const char* identifier = nullptr;          // six-digit command number or the braced name
  QoTRmtConnection* connection = nullptr;    // the connection the command came on
};
