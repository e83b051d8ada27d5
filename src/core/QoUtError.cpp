/*
 * Carries two separate streams of reports: error posts, and user messages sent to numbered
 * handlers. An error post first gets its origin, the module it belongs to and whether it begins an
 * error, from what the same thread raised or posted before. It then goes into the thread's sink,
 * if it has one, or is delivered: to the tap, then to the callback or else the log stream. Origins
 * and sinks are per thread, while the output settings, the handler registry and the console state
 * are shared by the process, so sink posts reach the output only when replayed. User messages are
 * formatted, shown to their own tap and passed to one handler or to all of them.
 */
#include "core/QoUtError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PxConfig.h"

namespace {

// A callback takes precedence over the stream. ownsStream tells a log file opened here from a
// borrowed stderr.
struct ErrorOutput {
  bool on = false;
  QoTErrorCallback callback = nullptr;
  QoWord userData = 0;
  FILE* stream = nullptr;
  bool ownsStream = false;
  QoTErrorTap tap{};
} g_out;

// stderr is never closed here. Clearing both fields makes a second call do nothing.
void CloseStream() {
  if (g_out.ownsStream && g_out.stream) std::fclose(g_out.stream);
  g_out.stream = nullptr;
  g_out.ownsStream = false;
}

// Handler registry, ascending by id; made on first use with ids 0 and 1 on the console.
std::vector<QoTMsgHandler>* g_handlers = nullptr;

std::vector<QoTMsgHandler>& Handlers() {
  if (!g_handlers) {
    g_handlers = new std::vector<QoTMsgHandler>{{0, QoUtMsgConsole}, {1, QoUtMsgConsole}};
  }
  return *g_handlers;
}

// Gives the first entry whose id is not below the one sought, which may be the end or another id,
// so callers must compare ids. With ids 0 and 1 listed, 5 gives the end. The result is also the
// insertion point that keeps the order.
std::vector<QoTMsgHandler>::iterator FindHandler(int id) {
  auto& h = Handlers();
  return std::lower_bound(h.begin(), h.end(), id,
                          [](const QoTMsgHandler& e, int key) { return e.id < key; });
}

struct Console {
  std::string last;
  const char* prefix = "";
  bool suppressRepeats = true;
  int threshold = QO_MSG_INFO;
} g_console;

}  // namespace

void QoUtErrorSetOutput(uint32_t flags, const QoTErrorOutput* settings, QoErr& err) {
  err = 0;
  // Without the ON flag the other flags are ignored and the present output stays as it is.
  if (!(flags & QO_ERROUT_ON)) return;
  g_out.on = true;
  if ((flags & QO_ERROUT_LOG) && settings) {
    // The old log is closed before the new one is opened, so a failed open does not return to it:
    // the output falls back to stderr and err is set. A null logFile takes the same path without
    // the printed notice.
    CloseStream();
    int why = 0;
    FILE* f =
        settings->logFile ? pyx::platform::openWriteTarget(settings->logFile, "w", why) : nullptr;
    if (f) {
      g_out.stream = f;
      g_out.ownsStream = true;
    } else {
      err = QO_ERR_OPEN_FILE;
      g_out.stream = stderr;
      if (settings->logFile)
        std::fprintf(
            stderr,
            "PYX Error: the log file %s cannot be written: %s; errors go to the standard error\n",
            settings->logFile, pyx::platform::saveErrorText(why).c_str());
    }
  }
  if ((flags & QO_ERROUT_CALLBACK) && settings) g_out.callback = settings->callback;
  if ((flags & QO_ERROUT_USERDATA) && settings) g_out.userData = settings->userData;
  // Once switched on, the output has somewhere to go even when neither a log nor a callback was
  // given.
  if (!g_out.stream && !g_out.callback) g_out.stream = stderr;
}

QoTErrorTap QoUtErrorSetTap(QoTErrorTap tap) {
  QoTErrorTap old = g_out.tap;
  g_out.tap = tap;
  return old;
}

namespace {
// Declared ahead because the recorder's constructor needs it before the thread's origin is
// defined.
void Forget();
}  // namespace

QoUtErrorRecorder::QoUtErrorRecorder()
    : previous_(QoUtErrorSetTap({Take, reinterpret_cast<QoWord>(this)})) {
  // what is recorded begins here: an error before it is none of its errors' origin
  Forget();
}

// Recorders must end in the reverse order of their creation, since each one puts back the tap it
// found.
QoUtErrorRecorder::~QoUtErrorRecorder() { QoUtErrorSetTap(previous_); }

int32_t QoUtErrorRecorder::errors() const {
  return static_cast<int32_t>(
      std::count_if(posts_.begin(), posts_.end(), [](const Post& p) { return p.line >= 1; }));
}

int32_t QoUtErrorRecorder::Take(QoErr code, const char* text, int line, QoWord self) {
  auto* r = reinterpret_cast<QoUtErrorRecorder*>(self);
  // The origin can be read here because Deliver sets it before calling the tap.
  r->posts_.push_back({code, text ? text : "", line, QoUtErrorOrigin()});
  if (r->previous_.fn) r->previous_.fn(code, text, line, r->previous_.userData);
  return 0;
}

namespace {

thread_local std::vector<QoUtErrorRecorder::Post>* t_sink = nullptr;

// The error the posts of this thread are about: its module and code, and whether that was only
// noted by QoUtErrorRaise (so far unposted).
struct Origin {
  QoErrModule module = QoErrModule::Core;
  QoErr code = 0;
  bool active = false;
  bool noted = false;
};
thread_local Origin t_origin;

void Forget() { t_origin = Origin{}; }
// The origin of the post being handed out.
thread_local QoTErrorOrigin t_current{QoErrModule::Core, false};
// The reason the stream showed after the last first post, so a continuation saying the same
// is not printed twice.
std::string g_shownReason;

// The layers codes pass up through: the units framework and the core's files and sections.
bool PassesUp(QoErrModule poster, QoErr code) {
  // Units and Core pass up even codes they have a text for; another module does so only when the
  // catalogue has no entry of its own for the code.
  return poster == QoErrModule::Units || poster == QoErrModule::Core ||
         !QoUtErrorFind(poster, code);
}

// Where a post belongs, and the thread's error after it.
QoTErrorOrigin Place(QoErr code, const char* text, int line) {
  // Example: after QoUtErrorRaise(Units, 26), the first post of 26 from any source gives {Units,
  // true}. A further post of 26 from a core source gives {Units, false}. One from a Units source
  // begins a new error, because a module does not pass a code up to itself.
  if (line < 1) {
    // a continuation goes with the error of its code before it, else with the module its
    // text names (a path names none: the core's)
    if (t_origin.active && t_origin.code == code) return {t_origin.module, false};
    return {QoUtErrorModuleOf(text), false};
  }
  const QoErrModule poster = QoUtErrorModuleOf(text);
  if (t_origin.active && code != 0 && t_origin.code == code) {
    if (t_origin.noted) {
      // the raiser's module, now posted: the first post of the error
      t_origin.noted = false;
      return {t_origin.module, true};
    }
    if (poster != t_origin.module && PassesUp(poster, code)) return {t_origin.module, false};
  }
  // Code 0 still counts as beginning a post but leaves the origin inactive, so nothing later
  // attaches to it.
  t_origin = Origin{poster, code, code != 0, false};
  return {poster, true};
}

int32_t Deliver(QoErr code, const char* text, int line, QoTErrorOrigin origin) {
  // Must come first: the tap, the callback and QoUtErrorShow all read the origin from t_current.
  t_current = origin;
  if (g_out.tap.fn) g_out.tap.fn(code, text, line, g_out.tap.userData);
  if (!g_out.on) return 0;
  // With a callback set, the stream gets nothing and g_shownReason stays unchanged.
  if (g_out.callback) return g_out.callback(code, text, line, g_out.userData);
  if (!g_out.stream) return 0;
  QoUtErrorWrite(g_out.stream, code, text, line, g_shownReason);
  return 0;
}

}  // namespace

QoTErrorOrigin QoUtErrorOrigin() { return t_current; }

bool QoUtErrorShow(QoErr code, const char* text, int line, std::string& shown) {
  // A continuation is held back only when it equals a non-empty reason already shown; a null text
  // passes.
  if (line < 1) return shown.empty() || !text || shown != text;
  shown.clear();
  if (t_current.begins && code != 0) shown = QoUtErrorReason(t_current.module, code);
  return true;
}

void QoUtErrorWrite(FILE* stream, QoErr code, const char* text, int line, std::string& shown) {
  if (!stream || !QoUtErrorShow(code, text, line, shown)) return;
  if (line >= 1) {
    // The code is padded to eight digits, so 26 appears as 00000026.
    std::fprintf(stream, "%s Error: %08u %s: %d\n", "PYX", code, text ? text : "(null)", line);
    if (!shown.empty()) std::fprintf(stream, "    %s\n", shown.c_str());
  } else {
    std::fprintf(stream, "    %s\n", text ? text : "(null)");
  }
  std::fflush(stream);
}

QoErr QoUtErrorRaise(QoErrModule module, QoErr code) {
  // A raised code replaces whatever error the thread was on; 0 leaves that error in place, so
  // success codes can be passed through.
  if (code != 0) t_origin = Origin{module, code, true, true};
  return code;
}

bool QoUtErrorCurrentModule(QoErr code, QoErrModule& module) {
  if (code == 0 || !t_origin.active || t_origin.code != code) return false;
  module = t_origin.module;
  return true;
}

std::string QoUtErrorReason(QoErrModule module, QoErr code) {
  if (const char* t = QoUtErrorText(module, code)) return t;
  // The code is shown as signed, so 0xFFFFFFFF reads "error -1".
  return "error " + std::to_string(static_cast<long>(static_cast<int32_t>(code))) + " in " +
         QoUtErrorModuleName(module);
}

void QoUtErrorSetThreadSink(std::vector<QoUtErrorRecorder::Post>* sink) { t_sink = sink; }

// Posts go straight to Deliver with their recorded origin. Going through QoUtErrorPost would place
// them again by this thread's history, and could put them into this thread's own sink.
void QoUtErrorReplay(const std::vector<QoUtErrorRecorder::Post>& posts) {
  for (const QoUtErrorRecorder::Post& p : posts) {
    // the worker placed its posts; the thread that hands them on goes on from there
    if (p.line >= 1 && p.origin.begins)
      t_origin = Origin{p.origin.module, p.code, p.code != 0, false};
    Deliver(p.code, p.text.c_str(), p.line, p.origin);
  }
}

int32_t QoUtErrorPost(QoErr code, const char* text, int line, QoWord, QoErr& err) {
  // Posting itself reports no failure: err is cleared whatever the receivers answer.
  err = 0;
  // Placed before the sink is looked at, so that a kept post carries the origin judged on the
  // thread that made it.
  const QoTErrorOrigin origin = Place(code, text, line);
  if (t_sink) {
    t_sink->push_back({code, text ? text : "(null)", line, origin});
    return 0;
  }
  return Deliver(code, text, line, origin);
}

int32_t QoUtErrorPost(QoErr code, const char* text, int line, const char* subject,
                      const char* reason) {
  QoErr e;
  int32_t r = QoUtErrorPost(code, text, line, 0, e);
  if (subject && *subject) QoUtErrorPost(code, subject, 0, 0, e);
  if (reason && *reason) QoUtErrorPost(code, reason, 0, 0, e);
  return r;
}

const char* QoUtErrorText(QoErr code) { return QoUtErrorText(QoErrModule::Core, code); }

void QoUtErrorResetForTest() {
  // Must run before g_out is overwritten, or the pointer to an open log would be lost.
  CloseStream();
  g_out = ErrorOutput{};
  t_origin = Origin{};
  t_current = QoTErrorOrigin{QoErrModule::Core, false};
  g_shownReason.clear();
}

namespace {
QoTMsgTap& MsgTap() {
  static QoTMsgTap tap{};
  return tap;
}
}  // namespace

QoTMsgTap QoUtMsgSetTap(QoTMsgTap tap) {
  QoTMsgTap old = MsgTap();
  MsgTap() = tap;
  return old;
}

int32_t QoUtMsgPost(int severity, int flush, int id, QoErr code, const char* file, int line,
                    const char* format, ...) {
  // The text is formatted at whatever length it needs: a fixed buffer would cut
  // or overrun long object paths and file names.
  std::string text;
  const char* textPtr = nullptr;
  if (format) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
    va_copy(ap2, ap);
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    // n leaves out the terminator: 1023 characters fit in the buffer, 1024 need the second pass.
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
      text.assign(small, static_cast<size_t>(n));
    } else if (n > 0) {
      text.resize(static_cast<size_t>(n));
      // The extra byte in the size is the string's own terminator, which vsnprintf overwrites with
      // the same zero.
      std::vsnprintf(text.data(), text.size() + 1, format, ap2);
    }
    va_end(ap2);
    va_end(ap);
    textPtr = text.c_str();
  }
  // The tap sees the id as the caller gave it, -1 included, and is called even when no handler has
  // that id.
  if (MsgTap().fn) MsgTap().fn(severity, flush, id, code, file, line, textPtr);
  if (id == -1) {
    // Copy: a handler may change the registry while it runs.
    std::vector<QoTMsgHandler> all = Handlers();
    int32_t r = 0;
    // Each handler is given its own id instead of -1, and the last one's result is the answer.
    for (const auto& h : all) r = h.fn(severity, flush, h.id, code, file, line, textPtr);
    return r;
  }
  auto it = FindHandler(id);
  if (it == Handlers().end() || it->id != id) return 0;
  return it->fn(severity, flush, id, code, file, line, textPtr);
}

int32_t QoUtMsgSetHandler(int operation, int id, QoTMsgHandlerFn fn) {
  // A null function binds the console handler; removing an id takes operation 2.
  if (!fn) fn = QoUtMsgConsole;
  auto& h = Handlers();
  auto it = FindHandler(id);
  bool present = it != h.end() && it->id == id;
  switch (operation) {
    case 0:
      if (present)
        it->fn = fn;
      else
        h.insert(it, QoTMsgHandler{id, fn});
      return 0;
    case 1:
      if (present) return -1;
      h.insert(it, QoTMsgHandler{id, fn});
      return 0;
    case 2:
      if (present) h.erase(it);
      return 0;
    default:
      return -1;
  }
}

int32_t QoUtMsgConsole(int severity, int flush, int, QoErr code, const char* file, int line,
                       const char* text) {
  // A message below the threshold is dropped and answered with the threshold: by default
  // severities 0 and 1 print nothing and return 2.
  if (severity < g_console.threshold) return g_console.threshold;
  static const char kLetters[] = "DIIWE";
  // Severities outside 0 to 4 are clamped to the nearest letter, so 7 prints as E.
  char letter = kLetters[severity < 0 ? 0 : (severity > 4 ? 4 : severity)];
  std::string out;
  char head[64];
  if (!file || severity < QO_MSG_WARNING) {
    std::snprintf(head, sizeof head, "%c ", letter);
    out = head;
    out += text ? text : "";
  } else {
    const char* base = file;
    // Keeps what follows the last separator of either kind: "src/core/A.cpp" becomes "A.cpp".
    for (const char* p = file; *p; ++p)
      if (*p == '/' || *p == '\\') base = p + 1;
    std::snprintf(head, sizeof head, "%c ", letter);
    out = head;
    out += base;
    std::snprintf(head, sizeof head, "[%d] ", line);
    out += head;
    if (text) {
      out += text;
    } else {
      std::snprintf(head, sizeof head, "%s Error: %08u", "PYX", code);
      out += head;
    }
  }
  // A repeated line prints only a dot, and the prefix then ends the row of dots before the next
  // different line. The messages A, A, A, B print A, then "..", then B on a line of its own.
  if (out != g_console.last || !g_console.suppressRepeats) {
    std::fprintf(stderr, "%s%s\n", g_console.prefix, out.c_str());
    g_console.prefix = "";
  } else {
    std::fputs(".", stderr);
    g_console.prefix = "\n";
  }
  if (flush) std::fflush(stderr);
  g_console.last = std::move(out);
  return 0;
}

int QoUtMsgCmpId(const void* a, const void* b) {
  int32_t x = static_cast<const QoTMsgHandler*>(a)->id;
  int32_t y = static_cast<const QoTMsgHandler*>(b)->id;
  // Compared instead of subtracted, as a difference of two distant ids could overflow.
  return x > y ? 1 : (x < y ? -1 : 0);
}

void QoUtMsgResetForTest() {
  MsgTap() = QoTMsgTap{};
  // The next use of the registry builds it again with ids 0 and 1; references obtained from
  // Handlers() before this are no longer valid.
  delete g_handlers;
  g_handlers = nullptr;
  g_console = Console{};
}
