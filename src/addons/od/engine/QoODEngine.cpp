/*
 * Runs the engine's programs one step at a time and turns what they print into error codes. A step
 * captures its program's output, joins the captures into a shell output file and passes the exit
 * code to the scan, which trades it for a more exact error when it knows a message in that file.
 * The control printout is checked by a separate call that looks for a normal ending or a known
 * complaint. Files made on the way are noted per folder in one process-wide table, which the
 * clean-up reads and then clears for that folder.
 */
#include "addons/od/engine/QoODEngine.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "core/QoUtDir.h"
#include "core/QoUtFile.h"
#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxConfig.h"
#include "platform/PxProcess.h"

namespace {

constexpr const char* kRegKey = "SOFTWARE\\QRV\\PYX\\4.0";

// Folder to file names. The folder text is the key exactly as given, so the clean-up has to be
// called with the same spelling that was used when the files were noted.
std::map<std::string, std::set<std::string>>& Made() {
  static std::map<std::string, std::set<std::string>> m;
  return m;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Words separated by white space, and the rest of the current line.
bool Word(FILE* f, std::string& w) {
  w.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do {
    w += static_cast<char>(c);
  } while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
  // The separator goes back so that a following RestOfLine stops at the end of this line; if a
  // line feed were swallowed here, the next line would be lost.
  if (c != EOF) std::ungetc(c, f);
  return true;
}
std::string RestOfLine(FILE* f) {
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') s += static_cast<char>(c);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}
// Reads on across line ends. The result always has n entries, empty where the file ran out, so
// callers can index it without checking its size.
std::vector<std::string> Words(FILE* f, int n) {
  std::vector<std::string> v(static_cast<size_t>(n));
  for (std::string& w : v) Word(f, w);
  return v;
}
// The same fixed-size result, but taken from one line only, so a short line cannot pull in words
// of the next.
std::vector<std::string> WordsOf(const std::string& line, int n) {
  std::istringstream in(line);
  std::vector<std::string> v(static_cast<size_t>(n));
  for (std::string& w : v) in >> w;
  return v;
}

// What differs between the steps: the program's name, its two capture files, the joined file that
// stays, and the kind by which the scan finds that joined file again.
struct Step {
  const char* program;
  const char* out;
  const char* err;
  const char* shell;
  int32_t kind;
  const char* what;  // in the failure messages
};
const Step kTdf{"tdf",          "TDFstdout", "TDFstderr", "KELM_TDF_shell_output.txt",
                QO_OD_STEP_TDF, "TDF"};
const Step kMerge{"merge_df",       "MRGstdout", "MRGstderr", "KELM_MRG_shell_output.txt",
                  QO_OD_STEP_MERGE, "Merge"};
const Step kCntl{"cntl",          "CNTLstdout", "CNTLstderr", "PC_shell_output.txt",
                 QO_OD_STEP_CNTL, "CNTL"};
const Step kExec{"exec",          "EXECstdout", "EXECstderr", "PE_shell_output.txt",
                 QO_OD_STEP_EXEC, "EXEC"};

int OpenFresh(const std::string& path) {
  // a fresh file for every step: an older run's tail must not reach the scan; a link, FIFO or
  // device of that name is neither followed nor waited on
  if (pyx::platform::checkWriteTarget(path) != 0) return -1;
  // O_CLOEXEC keeps these descriptors out of the programs started later, and mode 0600 keeps a
  // newly created file private to the user.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The err->code field carries the program's exit code into the scan and the step's result out of
// it. The capture files are removed at the end even when joining them failed.
void RunStep(const Step& s, const char* scratchDir, QoTODError* err) {
  if (!err) return;
  err->code = 0;
  err->text[0] = 0;
  const std::string dir = scratchDir ? scratchDir : "";
  const std::string outPath = Join(dir, s.out), errPath = Join(dir, s.err);
  const std::string shellPath = Join(dir, s.shell);
  const std::string createMsg = std::string("Error: Cannot create ") + s.what + " shell file";
  int outFd = OpenFresh(outPath);
  // Noted as soon as it exists, so that the clean-up still finds it when a later part of the step
  // returns early.
  if (outFd >= 0) QoODNoteScratchFile(dir, s.out);
  // The second file is not tried when the first failed, which lets the message below name the one
  // that could not be made.
  int errFd = outFd >= 0 ? OpenFresh(errPath) : -1;
  if (errFd >= 0) QoODNoteScratchFile(dir, s.err);
  if (outFd < 0 || errFd < 0) {
    if (outFd >= 0) ::close(outFd);
    QoODSetError(err, QO_OD_CREATE_FILE,
                 createMsg + "\nFile: " + (outFd < 0 ? s.out : s.err) + "\nPath: " + dir);
    return;
  }
  const std::string program = Join(QoODEngineDir(), std::string("bin/") + s.program);
  int32_t code = 0;
  // The runner sends both output streams to outFd, so the error capture stays empty; it is still
  // created because the join below takes two inputs.
  QoODRunProgram(program.c_str(), dir.c_str(), outFd, errFd, &code);
  err->code = code;
  ::close(outFd);
  ::close(errFd);
  // Opened only to make sure that the target can be created fresh; it is closed again before the
  // join writes to it by path.
  int shellFd = OpenFresh(shellPath);
  if (shellFd < 0) {
    QoODSetError(err, QO_OD_CREATE_FILE, createMsg + "\nFile: " + s.shell + "\nPath: " + dir);
  } else {
    ::close(shellFd);
    QoODNoteScratchFile(dir, s.shell);
    QoErr ce = 0;
    QoUtFileConcat(outPath.c_str(), errPath.c_str(), shellPath.c_str(), ce);
    if (ce) {
      QoODSetError(err, QO_OD_CAT_FILES,
                   std::string("Error: Cannot cat ") + s.what + " shell files\nFile 1: " + outPath +
                       "\nFile 2: " + errPath + "\nOutput: " + shellPath);
    } else if (err->code != QO_OD_CANCELLED) {
      // Skipped for a cancelled run, because the scan resets the code and would report the cancel
      // as a program that terminated.
      QoODScanShellOutput(dir.c_str(), s.kind, err);
    }
  }
  // Both removals are tried before either result is looked at, so one failure does not leave the
  // other file behind. A failure here replaces whatever error the step had set.
  const bool gone1 = ::unlink(outPath.c_str()) == 0, gone2 = ::unlink(errPath.c_str()) == 0;
  if (!gone1 || !gone2)
    QoODSetError(err, QO_OD_REMOVE_FILES,
                 std::string("Error: Cannot remove ") + s.what +
                     " shell files\nFile 1: " + outPath + "\nFile 2: " + errPath);
}

// The 508 text for a program the shell did not find.
void NotFound(const std::string& a, QoTODError* err) {
  for (const char* name : {"cntl", "tdf", "exec", "merge_df"}) {
    // Text before the name is taken as the directory: "/opt/x/bin/cntl" gives executable cntl and
    // directory "/opt/x/bin/". A bare "cntl:" gives an empty directory.
    const size_t at = a.find(name);
    if (at == std::string::npos) continue;
    QoODSetError(err, QO_OD_NOT_FOUND,
                 std::string("Error trying to find TRAKOR executable\nExecutable: ") + name +
                     "\nDirectory: " + a.substr(0, at) +
                     "\nVerify that KelmDir is set correctly\non the Scenario KELM-Database tab");
    return;
  }
  QoODSetError(err, QO_OD_NOT_FOUND,
               "Error trying to find TRAKOR executable\nExecutable: " + a +
                   "\nVerify that KelmDir is set correctly\non the Scenario "
                   "KELM-Database tab");
}

}  // namespace

std::string QoODEngineDir() {
  const char* v = QoUtRegGetString(QO_REG_CURRENT_USER, kRegKey, "KelmDir");
  std::string dir = v ? v : "";
  if (dir.empty()) {
    v = QoUtRegGetString(QO_REG_LOCAL_MACHINE, kRegKey, "KelmDir");
    dir = v ? v : "";
  }
  if (!dir.empty()) return dir;
  char exe[PATH_MAX] = {0};
  // readlink adds no terminator, so the string is built from the returned length. A program at
  // /opt/x/prog yields /opt/x/odengine; if the link cannot be read the result is "./odengine".
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/odengine";
}

void QoODRunProgram(const char* program, const char* workDir, int outFd, int, int32_t* code) {
  int32_t c = 0;
  QoErr status = 0;
  const QoWord bar = QoUtPctCmpltBegin("Running the orbit-determination engine", 0, status);
  int ticks = 0;
  auto poll = [&] {
    QoErr st = 0;
    // the programs say nothing of their progress: the bar moves to show the wait goes on
    QoUtPctCmpltUpdate(static_cast<double>((ticks++ / 10) % 100), program, bar, st);
    return st == QO_PCT_CANCELLED;
  };
  // A cancel reported while the bar was being opened is turned into a cancelled result without
  // starting the program.
  const pyx::platform::CapturedRun r =
      status == QO_PCT_CANCELLED
          ? pyx::platform::CapturedRun{0, -1, 0, true}
          : pyx::platform::runCaptured(program ? program : "", workDir ? workDir : "", outFd, poll);
  QoUtPctCmpltEnd(bar);
  if (r.cancelled) {
    c = QO_OD_CANCELLED;
  } else if (r.startError) {
    std::fprintf(stderr, "Create process failed: %s: %s\n", program ? program : "",
                 std::strerror(r.startError));
    // said in the captured output as a shell would have said it, so that the scan names the
    // program and its folder
    if (r.startError == ENOENT && outFd >= 0) {
      const std::string said = std::string(program ? program : "") + " not found\n";
      // A failed write loses only the message: the start error still becomes a non-zero code,
      // which the scan reports as a terminated program.
      if (::write(outFd, said.data(), said.size()) < 0) {
      }
    }
    c = r.startError == EMFILE || r.startError == ENFILE ? -1 : r.startError;
  } else if (r.signal) {
    // The shell's convention for a program ended by a signal, so signal 9 gives 137.
    c = 128 + r.signal;
  } else {
    c = r.exitStatus;
  }
  if (code) *code = c;
}

void QoODRunTdf(const char* scratchDir, QoTODError* err) { RunStep(kTdf, scratchDir, err); }
void QoODRunMerge(const char* scratchDir, QoTODError* err) { RunStep(kMerge, scratchDir, err); }
void QoODRunCntl(const char* scratchDir, QoTODError* err) { RunStep(kCntl, scratchDir, err); }
void QoODRunExec(const char* scratchDir, QoTODError* err) { RunStep(kExec, scratchDir, err); }

const char* QoODShellOutputName(int32_t kind) {
  switch (kind) {
    case QO_OD_STEP_TDF:
      return kTdf.shell;
    case QO_OD_STEP_CNTL:
      return kCntl.shell;
    case QO_OD_STEP_EXEC:
      return kExec.shell;
    case QO_OD_STEP_MERGE:
      return kMerge.shell;
    default:
      return "";
  }
}

// Looks for the first known message and stops there. A match sets an error even when the program's
// exit code was 0; an unknown kind leaves err untouched.
void QoODScanShellOutput(const char* scratchDir, int32_t kind, QoTODError* err) {
  if (!err) return;
  const char* name = QoODShellOutputName(kind);
  if (!*name) return;
  const std::string path = Join(scratchDir ? scratchDir : "", name);
  // The exit code is put aside because err->code serves as the "nothing found yet" test of the
  // loop.
  const int32_t entry = err->code;
  err->code = 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // nothing to scan is no error, but a program that failed stays failed
    if (entry) QoODSetError(err, QO_OD_TERMINATED, path);
    return;
  }
  std::string w;
  bool stop = false;
  while (!stop && err->code == 0 && Word(f, w)) {
    if (w == "sh:") {
      // For "sh: cntl: not found" the three words are "cntl:", "not" and "found".
      std::vector<std::string> v = Words(f, 3);
      if (Upper(v[1]) == "NOT" && Upper(v[2]) == "FOUND") {
        NotFound(v[0], err);
        stop = true;
      } else {
        RestOfLine(f);
      }
    } else if (w == "**********") {
      std::vector<std::string> fe = Words(f, 2);
      if (fe[0] != "FATAL" || fe[1] != "ERROR") continue;
      // The first call ends the banner's own line and the second passes over the line after it;
      // the words that tell the cause are read from there on.
      RestOfLine(f);
      RestOfLine(f);
      std::vector<std::string> v = Words(f, 3);
      bool known = false;
      if (v[1] == "Environment" && v[2] == "variable") {
        std::vector<std::string> e = Words(f, 8);
        if (e[0] == "ORKA_POD_BIN" && e[1] == "must") {
          QoODSetError(err, QO_OD_ENV_NOT_DIR, e[7]);
          known = true;
        } else if (e[0] == "ORKA_POD_BIN" && e[1] == "does") {
          QoODSetError(err, QO_OD_ENV_UNSET, "");
          known = true;
        }
      } else if (v[1] == "Cannot" && v[2] == "find") {
        std::vector<std::string> e = Words(f, 4);
        QoODSetError(err, QO_OD_NO_EXECUTABLE, e[0] + "\n" + e[3]);
        known = true;
      }
      // A fatal banner with an unfamiliar cause still counts as a failure, and the user is pointed
      // to the file.
      if (!known) QoODSetError(err, QO_OD_TERMINATED, path);
      stop = true;
    } else if (w == "STOP") {
      std::string n;
      Word(f, n);
      // Only the number 16 is an error; after another number the scan goes on.
      if (n == "16") {
        QoODSetError(err, QO_OD_STOP16, "");
        stop = true;
      }
    } else if (w == "open:") {
      // This exact word has to be tested before the looser search for "open" below, which would
      // match it too.
      RestOfLine(f);
      std::vector<std::string> v = Words(f, 5);
      if (v[0] == "logical" && v[1] == "unit") {
        QoODSetError(err, QO_OD_OPEN_INPUT, v[4]);
        stop = true;
      } else {
        RestOfLine(f);
      }
    } else if (w.find("open") != std::string::npos) {
      std::vector<std::string> v = WordsOf(RestOfLine(f), 5);
      if (v[0] == "No" && v[1] == "such" && v[2] == "file") {
        // Drops the five characters of "open(" and cuts at the closing bracket: "open(fort.12):"
        // gives "fort.12".
        std::string t = w.size() > 5 ? w.substr(5) : "";
        t = t.substr(0, t.find(')'));
        QoODSetError(err, QO_OD_OPEN_INPUT, t);
        stop = true;
      }
    } else if (w == "FILE:") {
      const std::vector<std::string> v = WordsOf(RestOfLine(f), 1);
      if (!v[0].empty()) {
        QoODSetError(err, QO_OD_OPEN_INPUT, v[0]);
        stop = true;
      }
    } else if (w == "__rgrow:") {
      RestOfLine(f);
      std::vector<std::string> v = Words(f, 5);
      if (v[0] == "logical" && v[1] == "unit") {
        QoODSetError(err, QO_OD_RGROW, v[4]);
        stop = true;
      }
    } else {
      // An unmatched word takes the rest of its line with it, so a keyword further along that line
      // is not tested. This is also where the runner's own "... not found" line is recognised.
      std::vector<std::string> v = WordsOf(RestOfLine(f), 2);
      if (Upper(v[0]) == "NOT" && Upper(v[1]) == "FOUND") {
        NotFound(w, err);
        stop = true;
      }
    }
  }
  std::fclose(f);
  // No known message, but the program failed: the error names the file to read. With an exit code
  // of 0 the result stays 0.
  if (entry && err->code == 0) QoODSetError(err, QO_OD_TERMINATED, path);
}

// Success needs the words NORMAL TERMINATION; reaching the end of the file without them is an
// error of its own. The first known complaint ends the search.
void QoODCheckCntlPrintout(const char* printoutPath, QoTODError* err) {
  if (!err) return;
  err->code = 0;
  const std::string path = printoutPath ? printoutPath : "";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    QoODSetError(err, QO_OD_NO_PRINTOUT, path);
    return;
  }
  // Compares the coming words one by one and stops at the first that differs. Words read by then
  // are not put back; the loop drops the remainder of the line anyway.
  auto next = [&](std::initializer_list<const char*> words) {
    std::string w;
    for (const char* want : words)
      if (!Word(f, w) || w != want) return false;
    return true;
  };
  bool normal = false;
  std::string w;
  while (err->code == 0 && !normal && Word(f, w)) {
    if (w == "0") {
      if (next({"NOMINAL", "ORBIT"})) {
        // the nominal-orbit banner and the block below it are passed over
        char a[256], b[256], c[256];
        int d;
        // The widths of 255 leave room for the terminator in each 256-byte buffer. The values read
        // are not used; reading them only moves the file position.
        if (std::fscanf(f, "%255s%255s%255s%d", a, b, c, &d) == 4) {
          RestOfLine(f);
          for (int i = 0; i < 4; ++i) RestOfLine(f);
          int x, y, z;
          if (std::fscanf(f, "%d%d%d", &x, &y, &z) != 3) {
          }
        }
      }
    } else if (w == "NO") {
      if (next({"OBSERVATIONS", "FOUND"}))
        QoODSetError(err, QO_OD_NO_OBS,
                     "Error: No observations were found to\nprocess for this orbit determination");
    } else if (w == "EXECUTION") {
      if (next({"TERMINATING", "IN", "TDIF"}))
        QoODSetError(
            err, QO_OD_FLUX_SPAN,
            "Error: Flux, polar motion, and UT1 data\ndoes not cover sufficient time span");
    } else if (w == "REQUESTED") {
      if (next({"DATE"}))
        QoODSetError(err, QO_OD_EPH_BEFORE,
                     "Error: Requested date occurs prior to\nthe start of the JPL ephemeris file");
    } else if (w == "UNEXPECTED") {
      if (next({"END", "OF", "FILE", "ENCOUNTERED", "WHILE", "READING", "EPHEMERIS"}))
        QoODSetError(err, QO_OD_EPH_AFTER,
                     "Error: Requested date occurs after\nthe end of the JPL ephemeris file");
    } else if (w == "BINARY") {
      std::vector<std::string> v = Words(f, 3);
      if (v[1] == "PASS" && v[2] == "DIRECTORY") QoODSetError(err, QO_OD_ALLOC_SIZES, "");
    } else if (w == "NORMAL") {
      if (next({"TERMINATION"})) normal = true;
    }
    if (!normal && err->code == 0) RestOfLine(f);
  }
  std::fclose(f);
  if (err->code == 0 && !normal) QoODSetError(err, QO_OD_NO_NORMAL_END, path);
}

void QoODNoteScratchFile(const std::string& dir, const std::string& name) {
  // A name with a slash could point outside the folder, so it is not remembered and the clean-up
  // will not touch it.
  if (name.empty() || name.find('/') != std::string::npos) return;
  Made()[dir].insert(name);
}

void QoODCleanScratch(const char* scratchDir) {
  if (!scratchDir) return;
  auto it = Made().find(scratchDir);
  if (it == Made().end()) return;
  for (const std::string& name : it->second) {
    const std::string p = Join(scratchDir, name);
    struct stat st;
    // only plain files: a link put in the folder's place is never followed nor removed
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p.c_str());
  }
  // The whole entry goes, including names whose file was left alone or could not be removed, so a
  // second call does nothing.
  Made().erase(it);
}

void QoODScratchResetForTest() { Made().clear(); }
