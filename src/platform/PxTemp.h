// Temporary files: created atomically, remembered, and removed at exit and when the
// program dies of an arithmetic fault or an invalid memory access.
#pragma once
#include <string>
#include <string_view>

namespace pyx::platform {

// TMPDIR when set and not empty, else /tmp.
std::string tempDir();
// Creates a new empty file "<dir>/PYXxxxxxx" (mode 0600) and remembers it; 0 with its path,
// or an errno.
int makeTempFile(const std::string& dir, std::string& path);
// Remembers or forgets a name for the clean-up at exit and on fatal signals.
void rememberTempFile(std::string_view path);
void forgetTempFile(std::string_view path);
// Removes every remembered file now and forgets them.
void removeTempFiles();
// Number of names held for the signal handler (tests).
int rememberedTempFileCount();
// SIGFPE, SIGSEGV, SIGBUS and SIGILL: unlink the remembered files, name the signal and
// print the call stack on stderr, then _exit(129).
// Installed by the first makeTempFile; safe to call again.
void installFatalSignalHandler();
// For a host that owns these signals itself (a fuzzing or replay harness, whose sanitizer
// reports the fault and keeps the input): puts back what was there before our handler and
// makes installFatalSignalHandler do nothing from now on.
void keepHostFatalSignalHandlers();

}  // namespace pyx::platform
