// The program's command line: "-p PORT" sets the remote command port; "--run FILE" runs a
// command file and exits; "--help" and
// "--version" answer and end the run; other options beginning with "--" are errors; other
// words are passed over.
#pragma once
#include <cstdint>
#include <string>

struct QoTPyxCmdLine {
  enum Action { kRun, kHelp, kVersion, kError } action = kRun;
  int32_t port = 0;     // 0: none given
  std::string runFile;  // --run FILE: run a command file and exit
  std::string error;    // with kError: one line saying what is wrong
};

QoTPyxCmdLine QoPyxParseCmdLine(int argc, const char* const* argv);
// The text of --help, ending with a line end.
std::string QoPyxUsage();
// The hint printed under a command-line error.
constexpr const char* QO_PYX_USAGE_HINT = "Try 'pyx --help' for more information.";
