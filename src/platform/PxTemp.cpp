/*
 * Keeps the names of temporary files in a fixed table, from which they are unlinked at normal exit
 * or by a handler for fatal signals. makeTempFile ties this together: it installs the handler,
 * creates the file and records its name, and the first name recorded registers the exit clean-up.
 * The table has no lock, so calls that change it must not overlap.
 */
#include "platform/PxTemp.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define PYX_HAVE_SANITIZER_TRACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PYX_HAVE_SANITIZER_TRACE 1
#endif
#endif
#ifdef PYX_HAVE_SANITIZER_TRACE
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace pyx::platform {

namespace {

// The signal handler may only touch memory laid out before it runs, so the names live in
// a fixed table rather than in a list.
constexpr int kSlots = 256;
char g_names[kSlots][PATH_MAX];
// A slot counts only while its flag is set. The type can be written in one step, so a handler that
// interrupts an update sees either the old or the new value.
volatile sig_atomic_t g_used[kSlots];
bool g_atexit = false;
bool g_handler = false;
bool g_hostHandlers = false;
constexpr int kFatalSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
// Previous actions, index for index with kFatalSignals; a signal added there needs a place here
// and in the loops that count to 4.
struct sigaction g_before[4];

void say(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    // write may take only part of the text, so the loop goes on with the rest; an error ends it
    // quietly.
    const ssize_t w = ::write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (invalid memory access)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    default:
      return "a fatal signal";
  }
}

// Only async-signal-safe calls: unlink, write, and the stack walk loaded before any fault.
void onFatal(int sig) {
  // The files go first, so that they are removed even if the stack walk below faults again.
  for (int i = 0; i < kSlots; ++i)
    if (g_used[i]) ::unlink(g_names[i]);
  say("Pyx stopped on ");
  say(signalName(sig));
  say("; its temporary files were removed. Call stack:\n");
#ifdef PYX_HAVE_SANITIZER_TRACE
  __sanitizer_print_stack_trace();
#else
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
  ::_exit(129);
}

void atExit() { removeTempFiles(); }

}  // namespace

std::string tempDir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::string(t) : std::string("/tmp");
}

void rememberTempFile(std::string_view path) {
  // PATH_MAX counts the terminator, so a path of exactly that length no longer fits.
  if (path.empty() || path.size() >= PATH_MAX) return;
  if (!g_atexit) {
    std::atexit(atExit);
    g_atexit = true;
  }
  for (int i = 0; i < kSlots; ++i) {
    // A name already held is not stored twice.
    if (g_used[i] && std::string_view(g_names[i]) == path) return;
  }
  // With all 256 slots taken, the name is not recorded.
  for (int i = 0; i < kSlots; ++i) {
    if (!g_used[i]) {
      std::memcpy(g_names[i], path.data(), path.size());
      g_names[i][path.size()] = '\0';
      g_used[i] = 1;  // only after the name is complete
      return;
    }
  }
}

void forgetTempFile(std::string_view path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] && std::string_view(g_names[i]) == path) g_used[i] = 0;
  }
}

void removeTempFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) {
      ::unlink(g_names[i]);
      g_used[i] = 0;
    }
  }
}

int rememberedTempFileCount() {
  int n = 0;
  for (int i = 0; i < kSlots; ++i) n += g_used[i] ? 1 : 0;
  return n;
}

int makeTempFile(const std::string& dir, std::string& path) {
  installFatalSignalHandler();
  std::string tmpl = dir;
  if (tmpl.empty()) tmpl = ".";
  if (tmpl.back() != '/') tmpl += '/';
  // mkstemp replaces the last six X in place, so the first three characters stay "PYX".
  tmpl += "PYXXXXXXX";
  int fd = ::mkstemp(tmpl.data());
  // On failure `path` is unchanged and nothing is remembered.
  if (fd < 0) return errno;
  ::close(fd);
  path = tmpl;
  rememberTempFile(path);
  return 0;
}

void installFatalSignalHandler() {
  // Installing twice would save our own handler as the previous one, and
  // keepHostFatalSignalHandlers could no longer restore the host's.
  if (g_handler || g_hostHandlers) return;
  g_handler = true;
  // The first stack walk loads its unwinder, which must not happen inside the handler.
  void* frame[1];
  (void)::backtrace(frame, 1);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onFatal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 4; ++i) ::sigaction(kFatalSignals[i], &sa, &g_before[i]);
}

void keepHostFatalSignalHandlers() {
  // Set even when no handler is installed yet, so that a later makeTempFile leaves the host's
  // signals alone.
  g_hostHandlers = true;
  if (!g_handler) return;
  for (int i = 0; i < 4; ++i) ::sigaction(kFatalSignals[i], &g_before[i], nullptr);
  g_handler = false;
}

}  // namespace pyx::platform
