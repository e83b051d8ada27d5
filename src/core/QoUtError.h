// Error posting and user messages.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtErrorCatalog.h"

// Callback that receives error posts: (code, text, line, user data) -> result.
using QoTErrorCallback = int32_t (*)(QoErr code, const char* text, int line, QoWord userData);

struct QoTErrorOutput {
  const char* logFile;        // written afresh with flag 2; refused when not a regular file
  QoTErrorCallback callback;  // taken with flag 4
  QoWord userData;            // taken with flag 8
};

enum : uint32_t {
  QO_ERROUT_ON = 1,
  QO_ERROUT_LOG = 2,
  QO_ERROUT_CALLBACK = 4,
  QO_ERROUT_USERDATA = 8,
};

void QoUtErrorSetOutput(uint32_t flags, const QoTErrorOutput* settings, QoErr& err);
// The module an error belongs to travels with its code. A post that begins an error names the
// module of its source (QoUtErrorModuleOf), or the one a routine noted with QoUtErrorRaise for
// a code it returned without posting; when the units or file layers, or a module with no
// meaning of its own for the code, post the same code again as it passes up, their post keeps
// the module of the first. Continuations belong to the error before them. Files and peers are
// given the bare code only.
struct QoTErrorOrigin {
  QoErrModule module;
  bool begins;  // a first post that begins an error; false for a continuation or a code passing up
};
// The origin of the post being handed out (for the tap, the callback and the output).
QoTErrorOrigin QoUtErrorOrigin();
// Notes that `code`, about to be returned unposted, was raised in `module`: the next first post
// of the same code names that module. Answers the code, so `err = QoUtErrorRaise(m, 26)`.
QoErr QoUtErrorRaise(QoErrModule module, QoErr code);
// The module of the error of `code` that this thread's posts are about (the last one begun,
// or noted with QoUtErrorRaise): false when its current error is of another code. A caller
// that keeps a code a routine returned learns there the module to read it in.
bool QoUtErrorCurrentModule(QoErr code, QoErrModule& module);
// What a reader is shown for a code raised in a module: the catalogue's text of it, else
// "error N in Module".
std::string QoUtErrorReason(QoErrModule module, QoErr code);

// For an output that writes the posts itself (the log, the message window): false for a
// continuation that says again the reason shown last; for a first post that begins an error,
// `shown` becomes the reason of its code, to be shown on the line under it (else it is emptied).
// `shown` is the output's own memory of that reason.
bool QoUtErrorShow(QoErr code, const char* text, int line, std::string& shown);
// Writes the post being handed out to a stream as the log does ("PYX Error: %08u text: line",
// the reason under it, a continuation indented), with QoUtErrorShow; flushes the stream.
void QoUtErrorWrite(FILE* stream, QoErr code, const char* text, int line, std::string& shown);

// A second receiver of every post, called before the output (also while the output is off),
// so a caller can learn what a routine posted; answers the tap it replaces, to be put back.
struct QoTErrorTap {
  QoTErrorCallback fn;
  QoWord userData;
};
QoTErrorTap QoUtErrorSetTap(QoTErrorTap tap);
// Keeps the posts made while it lives, handing each on to the tap it replaced. What it records
// begins anew: no post of it passes up an error posted or noted before it.
class QoUtErrorRecorder {
 public:
  struct Post {
    QoErr code;
    std::string text;
    int line;  // >= 1 for a first post, < 1 for a continuation
    QoTErrorOrigin origin;
  };
  QoUtErrorRecorder();
  ~QoUtErrorRecorder();
  QoUtErrorRecorder(const QoUtErrorRecorder&) = delete;
  QoUtErrorRecorder& operator=(const QoUtErrorRecorder&) = delete;
  const std::vector<Post>& posts() const { return posts_; }
  // The number of errors posted: first posts only.
  int32_t errors() const;

 private:
  static int32_t Take(QoErr code, const char* text, int line, QoWord self);
  std::vector<Post> posts_;
  QoTErrorTap previous_;
};
// Worker threads post nothing themselves: a thread given a sink keeps its posts there, and
// the main thread hands them on in its own order with QoUtErrorReplay. Null ends it.
void QoUtErrorSetThreadSink(std::vector<QoUtErrorRecorder::Post>* sink);
void QoUtErrorReplay(const std::vector<QoUtErrorRecorder::Post>& posts);

// Posts an error: line >= 1 is a first post naming the caller's source file (with its
// folders: __FILE__, or the source name the module's posts quote), line < 1 a continuation
// naming the offending file or object. The context is accepted and ignored.
int32_t QoUtErrorPost(QoErr code, const char* text, int line, QoWord context, QoErr& err);
// The same post, followed by a continuation naming the file or object concerned and one with
// the reason, each only when given (null or empty leaves it out), so that a reader sees what
// failed, where, and why: QoUtErrorPost(code, __FILE__, __LINE__, path, why).
int32_t QoUtErrorPost(QoErr code, const char* text, int line, const char* subject = nullptr,
                      const char* reason = nullptr);
// The reason of a code of the core that has a text of its own ("file not found" ...), else
// null; the reasons of the other modules' codes are QoUtErrorText(module, code).
const char* QoUtErrorText(QoErr code);

// Severity of user messages.
enum : int {
  QO_MSG_DEBUG = 0,
  QO_MSG_QUIET = 1,
  QO_MSG_INFO = 2,
  QO_MSG_WARNING = 3,
  QO_MSG_ERROR = 4,
};

using QoTMsgHandlerFn = int32_t (*)(int severity, int flush, int id, QoErr code, const char* file,
                                    int line, const char* text);

struct QoTMsgHandler {
  int32_t id;
  QoTMsgHandlerFn fn;
};

// Formats the text (printf rules, any length) and hands it to the handler with the
// given id, or to every handler in ascending id order when id is -1.
int32_t QoUtMsgPost(int severity, int flush, int id, QoErr code, const char* file, int line,
                    const char* format, ...) __attribute__((format(printf, 7, 8)));
// A receiver of every user message, whichever handler it is for, called before that
// handler, so a caller can learn what a routine told the user; answers the tap it replaces.
struct QoTMsgTap {
  QoTMsgHandlerFn fn;
};
QoTMsgTap QoUtMsgSetTap(QoTMsgTap tap);
// operation 0 bind, 1 add only when absent (-1 when present), 2 remove.
int32_t QoUtMsgSetHandler(int operation, int id, QoTMsgHandlerFn fn);
int32_t QoUtMsgConsole(int severity, int flush, int id, QoErr code, const char* file, int line,
                       const char* text);
int QoUtMsgCmpId(const void* a, const void* b);

// Returns the error output, the handler registry and the console to their start state (tests).
void QoUtErrorResetForTest();
void QoUtMsgResetForTest();
