/*
 * Gives the rest of the program a few process services, most of them thin steps over the platform
 * layer, with results that are either plain numbers or freshly allocated text. The word list and
 * the system version live in file-level variables: both ways of filling the list end in Keep,
 * which replaces the old list, and the version is asked for once and then remembered. Running a
 * command turns a start failure into a launcher code, posts it and hands it back in err.
 */
#include "core/QoUtil.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxClock.h"
#include "platform/PxDirs.h"
#include "platform/PxProcess.h"

namespace px = pyx::platform;

namespace {

char** g_words = nullptr;
int32_t g_count = 0;
bool g_versionAsked = false;
int g_major = 0, g_minor = 0;

char* NewText(const char* s) { return QoUtFileNewText(s); }

// Replaces the stored list with copies of the words. The old list goes first, so a failed
// allocation leaves no list at all, and the words passed in must not point into the old one.
int32_t Keep(const std::vector<const char*>& words) {
  QoUtArgListFree();
  QoErr err;
  char** arr = static_cast<char**>(QoMMemAlloc(words.size() + 1, sizeof(char*), err));
  if (!arr) return static_cast<int32_t>(err);
  for (size_t i = 0; i < words.size(); ++i) {
    arr[i] = NewText(words[i]);
    if (!arr[i]) {
      // Only the first i copies exist at this point. The globals are still null and zero, so
      // undoing these leaves a consistent empty state.
      for (size_t k = 0; k < i; ++k) QoMMemFree(arr[k], err);
      QoMMemFree(arr, err);
      return QO_ERR_NO_MEMORY;
    }
  }
  g_words = arr;
  g_count = static_cast<int32_t>(words.size());
  return 0;
}

// The launcher codes of the start failures and their texts.
int32_t LaunchCode(int e, const std::vector<std::string>& argv) {
  switch (e) {
    case ENOMEM:
    case EAGAIN:
      return 0;
    case ENOTDIR:
      return 3;
    case ENOEXEC:
    case EACCES:
    case EISDIR:
      return 11;
    case ENOENT: {
      // a folder of the program's path that is missing is a path not found
      if (!argv.empty()) {
        const std::string& prog = argv[0];
        // With "/opt/x/run", a missing "/opt/x" gives 3 and a missing "run" inside it gives 2. A
        // bare "run" or "/run" has no folder to test and gives 2.
        size_t slash = prog.rfind('/');
        struct stat st;
        if (slash != std::string::npos && slash > 0 &&
            ::stat(prog.substr(0, slash).c_str(), &st) != 0)
          return 3;
      }
      return 2;
    }
    default:
      return e;
  }
}

const char* LaunchText(int32_t code) {
  switch (code) {
    case 0:
      return "The system is out of memory or resources";
    case 2:
      return "The specified file was not found";
    case 3:
      return "The specified path was not found";
    case 11:
      return "Bad Command";
    default:
      return "Know ERROR";
  }
}

void AskVersion() {
  if (g_versionAsked) return;
  px::osVersion(g_major, g_minor);
  g_versionAsked = true;
}

}  // namespace

int32_t QoUtArgListFromArgv(int32_t argc, const char* const* argv) {
  // The program's name is skipped, so at least one more argument is needed. A null among the words
  // also gives -1, and the list is kept as it was.
  if (argc < 2 || !argv) return -1;
  std::vector<const char*> words(argv + 1, argv + argc);
  for (const char* w : words)
    if (!w) return -1;
  return Keep(words);
}

int32_t QoUtArgListFromCmdLine(char* cmdLine) {
  if (!cmdLine || !*cmdLine) return -1;
  std::vector<const char*> words;
  char* save = nullptr;
  // strtok_r writes terminators into the caller's text and treats a run of separators as one, so
  // "a  b" gives two words. Quotes have no special meaning here, unlike in QoUtRunCommand.
  for (char* w = strtok_r(cmdLine, " \r\n", &save); w; w = strtok_r(nullptr, " \r\n", &save))
    words.push_back(w);
  return Keep(words);
}

char** QoUtArgListGet() { return g_words; }

int32_t QoUtArgListCount() { return g_count; }

void QoUtArgListFree() {
  if (!g_words) return;
  QoErr e;
  for (int32_t i = 0; i < g_count; ++i) QoMMemFree(g_words[i], e);
  QoMMemFree(g_words, e);
  g_words = nullptr;
  g_count = 0;
}

void QoUtRunCommand(const char* cmdLine, QoErr& err) {
  err = 0;
  std::vector<std::string> argv = px::splitCommandLine(cmdLine ? cmdLine : "");
  // A null or blank command gives no words and is reported as a program that was not found, code
  // 2.
  int e = argv.empty() ? ENOENT : px::launcher().start(argv);
  if (e == 0) return;
  int32_t code = LaunchCode(e, argv);
  QoErr pe;
  // The posts report into their own variable, so a failing post cannot replace the start error
  // returned in err.
  QoUtErrorPost(static_cast<QoErr>(code), LaunchText(code), 0, 0, pe);
  QoUtErrorPost(0, cmdLine ? cmdLine : "", 0, 0, pe);
  // Code 0 would read as success to the caller, so it is exchanged for the memory error.
  err = code == 0 ? QoErr{QO_ERR_NO_MEMORY} : static_cast<QoErr>(code);
}

char* QoUtGetHomeDir(const char* objectPath, QoErr& err) {
  err = 0;
  const char* path = objectPath ? objectPath : "/Application/PYX";
  auto* home = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, err));
  // always a copy: the answer belongs to the object that gave it
  if (home) return NewText(home);
  std::string fallback =
      QoUtRegGetString(QO_REG_LOCAL_MACHINE, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME");
  // The platform folder is used only when the registry text is empty. An error from the send stays
  // in err even though a fallback is returned.
  if (fallback.empty()) fallback = px::homeDir();
  return NewText(fallback.c_str());
}

int32_t QoUtOsMajorVersion() {
  AskVersion();
  return g_major;
}

int32_t QoUtOsMinorVersion() {
  AskVersion();
  return g_minor;
}

double QoUtTickSeconds() { return static_cast<double>(px::monotonicMillis()) * 0.001; }

// Needs room in dst for the whole text and its terminator. The length is unchanged and each
// character is read before it is written, so src and dst may be the same buffer. An '@' already in
// the text becomes a blank on the way back: "a@b c" turns into "a@b@c" and then "a b c".
void QoUtStrBlanksToAt(const char* src, char* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) return;
  size_t i = 0;
  for (; src[i]; ++i) dst[i] = src[i] == ' ' ? '@' : src[i];
  dst[i] = '\0';
}

void QoUtStrAtToBlanks(const char* src, char* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) return;
  size_t i = 0;
  for (; src[i]; ++i) dst[i] = src[i] == '@' ? ' ' : src[i];
  dst[i] = '\0';
}

double QoUtElevWeightedRange(const double* u, const double* p1, const double* p2, double scale,
                             QoErr& err) {
  err = 0;
  if (!u || !p1 || !p2) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return 1.0e10;
  }
  double d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  double md = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double mu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // the angle between u and d as the vector library measures it (6 for a null vector)
  double a = 0.0;
  if (md < 1e-12 || mu < 1e-12) {
    // The angle stays 0 here, so the elevation is 90 degrees and the result is simply the distance
    // times scale, with err set.
    err = QO_ERR_NULL_VECTOR;
  } else {
    double c = (u[0] * d[0] + u[1] * d[1] + u[2] * d[2]) / (md * mu);
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives no number,
    // hence the clamp.
    a = std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c);
  }
  double e = M_PI / 2 - a;
  if (!(e > 0.0)) return 1.0e10;
  // At a distance of 10, scale 1 and an elevation of 30 degrees the sine is 0.5, giving 10 / 0.707
  // = 14.14; straight along u it stays 10.
  return md * scale / std::sqrt(std::sin(e));
}

void QoUtilResetForTest() {
  QoUtArgListFree();
  g_versionAsked = false;
  g_major = g_minor = 0;
}
