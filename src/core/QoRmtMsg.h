// The remote command record as command handlers see it: the argument of the objects'
// RemoteMessage methods. It sits with the object system so that every library with handlers
// can reach it.
#pragma once
#include <cstddef>
#include <string>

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

// Reply lines a handler gives one at a time (a long report spooled to a temporary file)
// rather than as a list held whole; the count and the longest line are known before the first.
class QoTRmtReplyLines {
 public:
  virtual ~QoTRmtReplyLines() = default;
  virtual int32_t Count() const = 0;
  virtual size_t Longest() const = 0;
  // The next line into `line`; false after the last, or when the lines can no longer be read.
  virtual bool Next(std::string& line) = 0;
  // Whether every line was read back whole.
  virtual bool Intact() const = 0;
};

// The fields of a remote command that object handlers use.
struct QoTRmtMsg {
  char* command;               // upper-cased in place by the handler
  char* args;                  // the argument text
  QoTRmtStatus status;         // preset to 14010 by the connection layer
  char* reply;                 // new text (QoMMemAlloc) the connection layer sends and frees
  int32_t redraw;              // the connection asks for graphics updates after commands
  const QoTUnitsRec* units;    // the connection's units; its date format converts dates
  QoTList* replies = nullptr;  // texts a handler answers as the reply list, owned; or null
  QoTRmtReplyLines* replyLines = nullptr;  // or the reply list read a line at a time, owned
  const char* identifier = nullptr;        // six-digit command number or the braced name
  QoTRmtConnection* connection = nullptr;  // the connection the command came on
};
