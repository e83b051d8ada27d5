// Linked into every harness: the fuzzer and its sanitizers own the fatal signals, so that a
// crash inside the program's code is reported by them and its input kept as a reproducer.
// The program's own handler (which ends with its exit status) stays out of harness builds.
#include "platform/PxTemp.h"

#if defined(__SANITIZE_ADDRESS__)
#define PYX_FUZZ_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PYX_FUZZ_HOST_ASAN 1
#endif
#endif

#ifdef PYX_FUZZ_HOST_ASAN
// ASAN_OPTIONS from the environment still come on top of these.
extern "C" const char* __asan_default_options() { return "allow_user_segv_handler=0"; }
#endif

namespace {
const bool kHostOwnsSignals = [] {
  pyx::platform::keepHostFatalSignalHandlers();
  return true;
}();
}  // namespace
