// The remote command record as command handlers see it: the argument of the objects'
// RemoteMessage methods. It sits with the object system so that every library with handlers
// can reach it.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Remote command status words.
enum : int32_t { QO_RMT_FAIL = 14010, QO_RMT_OK = 14011 };

struct QoTRmtConnection;
struct QoTUnitsRec;  // units/QoDbUnitsBlock.h

// A command's status word. It also remembers whether a handler set it: a command that no
// handler took (an unknown command word) leaves it as handed over, so that the connection
// layer can say so.
class QoTRmtStatus {
 public:
  constexpr QoTRmtStatus(int32_t value = QO_RMT_FAIL) : value_(value) {}
  QoTRmtStatus& operator=(int32_t value) {
    value_ = value;
    set_ = true;
    return *this;
  }
  constexpr operator int32_t() const { return value_; }
  // True once a handler has written the status.
  bool Set() const { return set_; }

 private:
  int32_t value_;
  bool set_ = false;
};

// The fields of a remote command that object handlers use.
struct QoTRmtMsg {
  char* command;                     // upper-cased in place by the handler
  char* args;                        // the argument text
  QoTRmtStatus status;               // preset to 14010 by the connection layer
  char* reply;                       // new text (QoMMemAlloc) the connection layer sends and frees
  int32_t redraw;                    // the connection asks for graphics updates after commands
  const QoTUnitsRec* units;          // the connection's units; its date format converts dates
  QoTList* replies = nullptr;        // texts a handler answers as the reply list, owned; or null
  const char* identifier = nullptr;  // six-digit command number or the braced name
  QoTRmtConnection* connection = nullptr;  // the connection the command came on
};
