// The orbit-determination run that the Determine Orbit tool and PERFORMOD start: the
// database-file checks, the engine's banner, one pass or repeated passes until the stop
// flags (bounded by the iteration limits, with a progress display whose Cancel stops
// between passes), and what the user is told.
#include "addons/od/QoScODRun.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/engine/QoODTypes.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/common/QoUtPctCmplt.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"

namespace {

// Runs orbit determination for a list of satellites and reports the outcome. QoScODPerformODIPC
// parses the command text into an optional time interval and satellite names, then calls
// QoODPerformOD, which checks the database files and calls KELMXPPerformOD once or repeatedly. The
// passes share the scenario record: its converged and done flags end the repetition, and its
// iteration fields feed the messages. Problems found here are shown as messages in interactive use
// and returned as code and text in QoTODError otherwise.
void Busy(const char* path, const char* message) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, message, 0, e);
}

std::vector<std::string> Lines(std::initializer_list<std::string> l) { return l; }

}  // namespace

// For a capacity above 4 the result and its terminator fit, which QoODReportLines relies on when
// it copies. Two lines of 8 characters make a text of 19; at capacity 16 the room is 12, the last
// line feed within it is at 9, and 10 characters plus the dots are returned.
std::string QoODComposeText(const std::vector<std::string>& lines, size_t capacity) {
  std::string t = "\n";
  for (const std::string& l : lines) t += l + "\n";
  if (t.size() < capacity) return t;
  // the whole lines that fit, then "..."
  const size_t room = capacity > 4 ? capacity - 4 : 0;
  const size_t cut = t.rfind('\n', room > 0 ? room - 1 : 0);
  return t.substr(0, cut == std::string::npos ? 0 : cut + 1) + "...";
}

// In interactive use the message is only shown, and the code is left as it was.
void QoODReportLines(QoTODError* result, int32_t code, const std::vector<std::string>& lines) {
  if (!result) return;
  if (result->interactive) {
    QoODShowMessage(lines);
    return;
  }
  result->code = code;
  const std::string t = QoODComposeText(lines, sizeof result->text);
  std::memcpy(result->text, t.c_str(), t.size() + 1);
}

const char* QoODEngineBanner() {
  return "Orbit determination engine of this build: tdf and merge_df (tracking-data formatting), "
         "cntl and exec "
         "(control and estimation)";
}

void QoODPostBanner() {
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "%s", QoODEngineBanner());
}

// Stops at the first file that is not named or not readable, and writes lines only then. fluxOnly
// ends the check after the flux file, so that entry must stay first.
bool QoODCheckDatabaseFiles(const QoTODScenario* sc, bool fluxOnly,
                            std::vector<std::string>& lines) {
  struct File {
    const char* path;
    const char* name;
  } files[] = {{sc->fluxFile, "The Flux, Polar Motion, and UT1 File"},
               {sc->ephemFile, "The JPL Planetary Ephemeris File"},
               {sc->geoFile, "The Geopotential Model File"}};
  for (const File& f : files) {
    int32_t kind = 0;
    if (!f.path || !*f.path) {
      lines = {std::string(f.name) + " has not been specified:",
               "See the Scenario-KELM Properties-Database tab."};
      return false;
    }
    if (!QoUtFileIsReadable(f.path, &kind)) {
      lines = {std::string(f.name) + " is not valid:", f.path,
               "See the Scenario-KELM Properties-Database tab."};
      return false;
    }
    if (fluxOnly) break;
  }
  return true;
}

// Multiplies in 64 bits so that large limits cannot overflow: 50000 x 50000 is brought down to
// 1000000. A zero limit is raised to 1, so at least one pass is allowed.
int32_t QoODRunLimit(const QoTODScenario* sc) {
  const int64_t n = int64_t(sc->globalMaxIter) * int64_t(sc->arcMax1GlobalIter);
  return int32_t(std::clamp<int64_t>(n, 1, 1000000));
}

void QoODPerformOD(const char* scenarioPath, QoTODScenario* sc,
                   const std::vector<std::string>& names, QoTODError* result) {
  if (!result) return;
  if (!sc || !scenarioPath)
    return QoODSetError(result, QO_OD_NULL_RECORD, "Error: no orbit-determination settings");
  std::vector<std::string> lines;
  if (!QoODCheckDatabaseFiles(sc, false, lines)) return QoODReportLines(result, 2, lines);
  // Without a selection a non-interactive call returns with no code set; QoScODPerformODIPC
  // rejects that case itself beforehand.
  if (names.empty()) {
    if (result->interactive)
      QoODShowMessage(Lines(
          {"Error: No vehicle(s) selected", "Select vehicle(s) from available vehicle list"}));
    return;
  }
  QoODPostBanner();
  sc->wrms = 0, sc->measure2 = 0;
  // Cleared before the first pass, because the loop below tests both flags before it runs
  // anything.
  sc->converged = sc->done = 0;
  sc->arcIter = 0, sc->globalIter = 0;
  std::vector<const char*> ptrs;
  for (const std::string& n : names) ptrs.push_back(n.c_str());
  auto pass = [&] {
    Busy(scenarioPath, "SetBusy");
    KELMXPPerformOD(scenarioPath, sc, int32_t(ptrs.size()), ptrs.data(), result);
    Busy(scenarioPath, "SetNotBusy");
  };
  if (sc->iterationCntl != 1 || !sc->repeatRuns) {
    pass();
    if (result->code == 0 && result->interactive && sc->messages)
      QoODShowMessage(
          Lines({"OD completed successfully!", "Press report buttons to view results"}));
    return;
  }
  const int32_t limit = QoODRunLimit(sc);
  QoErr status = 0;
  const QoWord pct = QoUtPctCmpltBegin("Orbit determination", 0, status);
  int32_t runs = 0;
  while (!sc->converged && !sc->done && status != QO_PCT_CANCELLED) {
    // Tested before the pass, so a run that converges on the last permitted pass ends without this
    // warning.
    if (runs >= limit) {
      QoUtMsgPost(
          QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
          "The orbit determination stopped after %d runs: the iteration limits (GlobalMaxIter %d x "
          "ArcMax1globalIter %d) allow no more",
          runs, sc->globalMaxIter, sc->arcMax1GlobalIter);
      break;
    }
    pass();
    ++runs;
    if (result->code != 0) break;
    if (result->interactive) {
      // Relative to the current value, so an improvement is negative: 0.8 after 1.0 gives -25
      // percent. The zero test avoids a division by zero.
      const double change = sc->wrms == 0.0 ? 0.0 : (sc->wrms - sc->prevWrms) / sc->wrms * 100.0;
      QoODShowMessage({"OD completed successfully!", "Press report buttons to view results",
                       qood::Printf("Current iteration: %d", sc->arcIter),
                       qood::Printf("Current weighted RMS: %8.4lf", sc->wrms),
                       qood::Printf("Previous weighted RMS: %8.4lf", sc->prevWrms),
                       qood::Printf("Convergence percentage: %6.2lf", change)});
    }
    // A Cancel reported in status here takes effect at the loop test, after the pass has finished.
    QoUtPctCmpltUpdate(100.0 * runs / limit,
                       qood::Printf("Orbit determination run %d", runs).c_str(), pct, status);
  }
  if (status == QO_PCT_CANCELLED)
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__,
                "The orbit determination was cancelled after %d runs", runs);
  // Reached from every way out of the loop, so the progress display is closed each time.
  QoUtPctCmpltEnd(pct);
}

// A satellite takes part if its tracking id is nonzero. The names are copied before the array is
// freed.
std::vector<std::string> QoODParticipatingSatellites(const char* scenarioPath) {
  std::vector<std::string> out;
  if (!scenarioPath) return out;
  QoErr e = 0;
  int32_t n = 0;
  char** all = QoUtGetInstNames((std::string(scenarioPath) + "/Satellite").c_str(), &n, e);
  for (int32_t i = 0; all && i < n; ++i)
    if (all[i] && QoODGetSatTrackingId(scenarioPath, all[i]) != 0) out.push_back(all[i]);
  if (all) QoUtFreeNames(all, n);
  return out;
}

namespace {

// Skips blanks; the text between the next pair of double quotes, or false.
bool Quoted(const char*& p, std::string& out) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '"') return false;
  const char* end = std::strchr(p + 1, '"');
  if (!end) return false;
  out.assign(p + 1, end);
  p = end + 1;
  return true;
}

// Converts from the date unit the message carries, or from UTCG if it has none, to epoch seconds.
// Gives false if the conversion fails or its text does not start with a number.
bool EpSec(const std::string& text, const QoTRmtMsg* m, double& out) {
  char buf[128] = {0};
  QoErr e = 0;
  const int32_t unit = m && m->units && m->units->dateUnit ? m->units->dateUnit : QO_DATE_UTCG;
  QoUtDateConvert(text.c_str(), unit, buf, QO_DATE_EPSEC, e);
  if (e || !*buf) return false;
  char* end = nullptr;
  out = std::strtod(buf, &end);
  return end != buf;
}

}  // namespace

// Accepts an optional command word, an optional pair of quoted times and optional satellite names,
// in that order. The answer record must outlive the call, since its address is returned; err
// repeats its code.
QoWord QoScODPerformODIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTODScenario*>(data);
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTODError& result = *QoScODIpcAnswer(sc, "PERFORMOD");
  result.interactive = 0;
  if (!sc) {
    err = QoErr(result.code);
    return reinterpret_cast<QoWord>(&result);
  }
  std::string text = m && m->args ? m->args : "";
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == 'P' || *p == 'p') {
    const char* w = p;
    while (*w && *w != ' ' && *w != '\t') ++w;
    // The whole word has to match, so a satellite whose name merely starts with P is kept as a
    // name.
    if (QoODUpper(std::string(p, w)) == "PERFORMOD") {
      p = w;
      while (*p == ' ' || *p == '\t') ++p;
    }
  }
  bool times = false, failed = false;
  double interval[2] = {0, 0};
  if (*p == '"') {
    std::string start, stop;
    if (!Quoted(p, start) || !Quoted(p, stop)) {
      QoODReportLines(&result, -1,
                      {"Error: PERFORMOD needs a start and a stop time in double quotes"});
      failed = true;
    } else if (!EpSec(start, m, interval[0]) || !EpSec(stop, m, interval[1])) {
      QoODReportLines(
          &result, -1,
          {"Error: Invalid orbit determination interval: \"" + start + "\" \"" + stop + "\""});
      failed = true;
    } else if (interval[1] <= interval[0]) {
      // Equal times are refused too, as they leave no interval.
      QoODReportLines(&result, -1,
                      {"Error: The orbit determination stop time \"" + stop +
                       "\" is not after its start \"" + start + "\""});
      failed = true;
    } else {
      times = true;
    }
  }
  std::vector<std::string> names;
  for (const char* w = p; *w;) {
    while (*w == ' ' || *w == '\t') ++w;
    const char* e = w;
    while (*e && *e != ' ' && *e != '\t') ++e;
    if (e > w) names.emplace_back(w, e);
    w = e;
  }
  std::vector<std::string> selected = QoODParticipatingSatellites(path);
  if (!names.empty()) {
    selected.clear();
    for (const std::string& n : names) {
      // One name without a tracking id empties the whole selection, so the command fails rather
      // than running with the rest.
      if (QoODGetSatTrackingId(path, n.c_str()) == 0) {
        selected.clear();
        if (!failed) result.code = -1;
        break;
      }
      selected.push_back(n);
    }
  }
  // Skipped after an earlier failure, so that its text is not overwritten.
  if (!failed && selected.empty()) {
    result.code = -1;
    std::snprintf(result.text, sizeof result.text, "\nError: No KELM satellites selected\n");
    failed = true;
  }
  if (m && failed) m->status = QO_RMT_FAIL;
  // The interval is handed over only once all arguments have been accepted, so a refused command
  // changes no satellite's interval.
  if (!failed && times)
    for (const std::string& n : selected) {
      QoErr e = 0;
      ExecFirst((std::string(path) + "/Satellite/" + n).c_str(), QO_LOCAL, "SetODInterval",
                reinterpret_cast<QoWord>(interval), e);
    }
  if (!failed && result.code == 0) QoODPerformOD(path, sc, selected, &result);
  err = QoErr(result.code);
  return reinterpret_cast<QoWord>(&result);
}
