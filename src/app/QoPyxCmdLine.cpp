/*
 * Turns argv into one QoTPyxCmdLine in a single pass from left to right. The first error, --help
 * or --version met ends the pass, so a bad word after --help is not reported. Errors are built as
 * a fresh result that carries none of the options read before them. Whether a stray word clashes
 * with --run is judged after the pass, since either may come first.
 */
#include "app/QoPyxCmdLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/QoPyx.h"

namespace {

// A whole decimal number within the port range, or 0.
int32_t Port(const char* text) {
  if (!text || !*text) return 0;
  // strtol alone would also take " 5001", "+5001" or "5001x"; with digits only, the whole word is
  // the number. Leading zeros pass, so "05001" gives 5001.
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  // strtol sets errno on overflow but does not clear it on success, so a stale value would refuse
  // a good port.
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  if (errno || v < QO_APP_PORT_MIN || v > QO_APP_PORT_MAX) return 0;
  return static_cast<int32_t>(v);
}

QoTPyxCmdLine Error(std::string text) {
  QoTPyxCmdLine c;
  c.action = QoTPyxCmdLine::kError;
  c.error = std::move(text);
  return c;
}

}  // namespace

QoTPyxCmdLine QoPyxParseCmdLine(int argc, const char* const* argv) {
  QoTPyxCmdLine c;
  bool options = true;  // until "--"
  std::string extra;    // the first word that is no option
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i] ? argv[i] : "";
    if (!options) {
      // After "--" even "--run" lands here as a plain word.
      if (extra.empty()) extra = a;
      continue;
    }
    if (std::strcmp(a, "--") == 0) {
      options = false;
    } else if (std::strcmp(a, "--help") == 0) {
      c.action = QoTPyxCmdLine::kHelp;
      return c;
    } else if (std::strcmp(a, "--version") == 0) {
      c.action = QoTPyxCmdLine::kVersion;
      return c;
    } else if (std::strcmp(a, "--run") == 0) {
      // The next word is the file whatever it looks like: "--run --help" names a file "--help". An
      // empty name is refused because an empty runFile means that no --run was given.
      if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1])
        return Error("pyx: option '--run' needs a command file");
      if (!c.runFile.empty())
        return Error("pyx: option '--run' is given twice ('" + c.runFile + "' and '" + argv[i + 1] +
                     "'); run one command file at a time");
      c.runFile = argv[++i];
    } else if (std::strncmp(a, "--", 2) == 0) {
      return Error(std::string("pyx: unrecognized option '") + a + "'");
    } else if (std::strcmp(a, "-p") == 0) {
      if (i + 1 >= argc) return Error("pyx: option '-p' needs a port number");
      // The condition moves i on before argv[i] is read, so both name the value word. A null
      // becomes "", which Port turns into 0. When -p is repeated, the last port stands.
      const char* v = argv[++i] ? argv[i] : "";
      c.port = Port(v);
      if (!c.port)
        return Error(std::string("pyx: the port of '-p' must be a number from ") +
                     std::to_string(QO_APP_PORT_MIN) + " to " + std::to_string(QO_APP_PORT_MAX) +
                     ", not '" + v + "'");
    } else if (extra.empty()) {
      // Words with one dash other than "-p" also come here, such as "-x" or "-p5001", which sets
      // no port.
      extra = a;
    }
    // any other word is passed over, except beside a command file: there it would be lost
  }
  if (!c.runFile.empty() && !extra.empty())
    return Error("pyx: '" + extra + "' is not an option; '--run' takes one command file (" +
                 c.runFile + ")");
  return c;
}

std::string QoPyxUsage() {
  return "Usage: pyx [-p PORT] [--run FILE]\n"
         "Runs the start-up of the Pyx workbench, reporting each step on standard error.\n"
         "While the remote command interface is on (Ipc settings AllowConnect and\n"
         "MaxConnections), it then serves remote commands until QUITPYX, SIGINT or SIGTERM;\n"
         "otherwise it stops again.\n"
         "\n"
         "  -p PORT     take remote commands on TCP port PORT (5000 to 32000) for this run,\n"
         "              whatever the preferences file says (nothing is saved); the listener\n"
         "              binds the Ipc ListenAddress (127.0.0.1 unless the settings name\n"
         "              another); exits 1 when it cannot listen\n"
         "  --run FILE  run the command file FILE line by line (replies also go to FILE.out),\n"
         "              print each reply and exit: 0 when every command succeeded, 1 when one\n"
         "              failed, 2 when FILE cannot be read; no scenario is recovered or loaded\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Each step ends done, done with warnings (something stands in for what is missing),\n"
         "FAILED, not built yet, skipped (its condition does not hold) or not run.\n"
         "\n"
         "Environment: PYX_HOME names the installation's data folder; the per-user files go to\n"
         "$XDG_DATA_HOME/pyx (default ~/.local/share/pyx), the user settings to\n"
         "$XDG_CONFIG_HOME/pyx (default ~/.config/pyx).\n"
         "\n"
         "Exit status: 0 when no step failed, 1 when one did, 2 for a bad command line.\n";
}
