// The orbit-determination pass: the run's satellites and stations, cntl and exec, the
// execution printout and its results, and the iteration's convergence.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/engine/QoODCards.h"
#include "addons/od/engine/QoODEngine.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"

namespace {

// Runs one orbit-determination pass on the scenario record, from object selection to the verdict
// on convergence. KELMXPPerformOD clears the old results, collects vehicles and stations into
// lists ordered by tracking ID, and has RunControlAndExec start the two engine programs, which
// exchange files in the scratch folder. The printout is read back into the same record,
// ApplyResults hands the solutions to the objects, and QoScODEvaluateConvergence compares the new
// RMS with the saved one. Failures travel in QoTODError, whose code decides whether the next step
// runs. The order matters because each step reads what the one before left in the record or the
// folder.
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Stores the lines as one error text, each ended by a newline, and shows them as a message only
// when the caller runs interactively.
void Lines(QoTODError* err, int32_t code, const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  QoODSetError(err, code, t);
  if (err->interactive) QoODShowMessage(lines);
}

// Copies the text with its ending zero into memory from QoMMemAlloc, for list entries that outlive
// the string. The result is null when the allocation fails.
char* Dup(const std::string& s) {
  QoErr e = 0;
  auto* p = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, e));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

template <class T>
T* Nth(QoTList* l, int32_t i) {
  return QoODNth<T>(l, i);
}
int32_t Count(QoTList* l) { return QoODCount(l); }

// Inserts by tracking ID; the entry with the same ID when there is one.
template <class T>
T* InsertSorted(QoTList*& l, QoTListFreeFn fn, T* entry) {
  QoErr e = 0;
  if (!l) l = QoUtListCreate(fn, QoUtListCmpPtr, 1, e);
  // The entry goes in front of the first larger ID, or at the end if there is none. With IDs 3 and
  // 7 present, 5 goes to position 2 and 9 to position 3. On an equal ID nothing is inserted, the
  // present entry is returned and the new one still belongs to the caller.
  int32_t at = Count(l) + 1;
  for (int32_t i = 1, n = Count(l); i <= n; ++i) {
    T* x = Nth<T>(l, i);
    if (x->trackingId == entry->trackingId) return x;
    if (entry->trackingId < x->trackingId) {
      at = i;
      break;
    }
  }
  QoUtListInsertEntry(entry, at, l, e);
  return nullptr;
}

// The pointer is cleared after the delete, so InsertSorted makes a new list on its next call and
// no one reads the old one.
void Empty(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

std::string Name(const char* path) { return QoODInstName(path); }

bool CollectVehicles(const std::string& sc, QoTODScenario* r, std::vector<std::string> names,
                     QoTODError* err) {
  // An empty selection means all satellites of the scenario. The names are copied before the array
  // and its strings are freed.
  if (names.empty()) {
    QoErr e = 0;
    int32_t n = 0;
    char** all = QoUtGetInstNames((sc + "/Satellite").c_str(), &n, e);
    for (int32_t i = 0; all && i < n; ++i) names.push_back(all[i] ? all[i] : "");
    if (all) {
      for (int32_t i = 0; i < n; ++i) QoMMemFree(all[i], e);
      QoMMemFree(all, e);
    }
  }
  Empty(r->runVehicles);
  // Trajectory units are given out from 21 in the order of the names, not of the IDs, and only to
  // vehicles that want an ephemeris. Nineteen of them fit into 21 to 39; the twentieth gets 40 and
  // the user is warned.
  int32_t unit = 21;
  for (const std::string& name : names) {
    const std::string path = sc + "/Satellite/" + name;
    QoErr e = 0;
    const QoWord valid = ExecFirst(path.c_str(), QO_LOCAL, "ValidKelmObj", 0, e);
    // An error here means the object could not be asked, and the whole run stops. An answer of 0
    // only leaves this vehicle out.
    if (e) {
      Lines(err, 3,
            {"Error: Invalid vehicle selection.",
             "Error: Check KELM Vehicle path. Check if vehicle is loaded."});
      return false;
    }
    if (!valid) continue;
    auto* v = static_cast<QoTODVehEntry*>(QoMMemAlloc(1, sizeof(QoTODVehEntry), e));
    if (!v) return Lines(err, QO_OD_NO_MEMORY, {"Error: Memory allocation failed"}), false;
    std::memset(v, 0, sizeof *v);
    v->trackingId = int32_t(ExecFirst(path.c_str(), QO_LOCAL, "TrackingDataID", 0, e));
    v->path = Dup(path + "/");
    // One vehicle asking for covariance turns it on for the whole run; KELMXPPerformOD clears the
    // flag before each collection.
    if (ExecFirst(path.c_str(), QO_LOCAL, "GetCovarFlag", 0, e)) r->covRequested = 1;
    const QoWord gen = ExecFirst(path.c_str(), QO_LOCAL, "GenEphemFlag", 0, e);
    if (const auto* iv = reinterpret_cast<const double*>(
            ExecFirst(path.c_str(), QO_LOCAL, "GetODInterval", 0, e)))
      v->odStart = iv[0], v->odStop = iv[1];
    // The list did not take the second entry, so it is freed here. The first one's name is read
    // from the list's entry for the message.
    if (QoTODVehEntry* dup = InsertSorted(r->runVehicles, QoScODVehEntryFree, v)) {
      const std::string first = Name(dup->path);
      QoScODVehEntryFree(v, e);
      Lines(
          err, -1,
          {"Error: Tracking data ID " + std::to_string(dup->trackingId) + " used for two vehicles",
           "1st vehicle: " + first, "2nd vehicle: " + name});
      return false;
    }
    if (gen) {
      v->trajUnit = unit++;
      if (v->trajUnit > 39)
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                    "Error: KELM will not automatically generate\nephemeris for the following "
                    "satellite:\n%s",
                    name.c_str());
    }
  }
  return true;
}

bool CollectStations(const std::string& sc, QoTODScenario* r, QoTODError* err) {
  Empty(r->runStations);
  QoErr e = 0;
  int32_t n = 0;
  char** all = QoUtGetInstNames((sc + "/Facility").c_str(), &n, e);
  bool ok = true;
  for (int32_t i = 0; all && i < n && ok; ++i) {
    const std::string path = sc + "/Facility/" + all[i];
    const auto id = int32_t(ExecFirst(path.c_str(), QO_LOCAL, "TrackingDataID", 0, e));
    // Facilities without a positive tracking ID take no part in the run and are passed over
    // without a message.
    if (id <= 0) continue;
    auto* s = static_cast<QoTODStaEntry*>(QoMMemAlloc(1, sizeof(QoTODStaEntry), e));
    if (!s) break;
    std::memset(s, 0, sizeof *s);
    s->trackingId = id;
    s->path = Dup(path + "/");
    if (QoTODStaEntry* dup = InsertSorted(r->runStations, QoScODStaEntryFree, s)) {
      const std::string first = Name(dup->path);
      QoScODStaEntryFree(s, e);
      Lines(err, -1,
            {"Error: Tracking data ID " + std::to_string(id) + " used for two facilities",
             "1st facility: " + first, std::string("2nd facility: ") + all[i]});
      // The loop ends through this flag and not by a return, because the names from
      // QoUtGetInstNames still have to be freed below.
      ok = false;
    }
  }
  for (int32_t i = 0; all && i < n; ++i) QoMMemFree(all[i], e);
  if (all) QoMMemFree(all, e);
  return ok;
}

void ApplyResults(QoTODScenario* sc, QoTODError* err) {
  QoErr e = 0;
  for (int32_t i = 1, n = Count(sc->runVehicles); i <= n; ++i) {
    QoTODVehEntry* v = Nth<QoTODVehEntry>(sc->runVehicles, i);
    if (!v->hasResults) continue;
    std::string path = v->path;
    // Entry paths are stored with a slash at the end, which is taken off again before the object
    // is called.
    path.pop_back();
    QoTODEstimateRec rec{};
    std::memcpy(rec.state, v->estimate, sizeof rec.state);
    rec.cd = v->estimate[6], rec.cdSigma = v->estimate[7], rec.cr = v->estimate[8],
    rec.crSigma = v->estimate[9];
    e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SetODState", reinterpret_cast<QoWord>(&rec), e);
    if (v->trajPos) {
      QoTODTrajectory t{v->trajStart, v->trajStop, v->trajCount,
                        v->trajTimes, v->trajPos,  v->trajVel};
      // The entry gives up its three arrays before they are handed over, so freeing the entry
      // later cannot release them a second time.
      v->trajTimes = v->trajPos = v->trajVel = nullptr;
      v->trajCount = 0;
      e = 0;
      ExecFirst(path.c_str(), QO_LOCAL, "SetODEphemeris", reinterpret_cast<QoWord>(&t), e);
    }
  }
  for (int32_t i = 1, n = Count(sc->runStations); i <= n; ++i) {
    QoTODStaEntry* s = Nth<QoTODStaEntry>(sc->runStations, i);
    if (!s->hasResults) continue;
    std::string path = s->path;
    path.pop_back();
    e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SetODPos", reinterpret_cast<QoWord>(s->lla), e);
    ExecFirst(path.c_str(), QO_LOCAL, "SetODPosSig", reinterpret_cast<QoWord>(s->sigmas), e);
  }
  if (e) QoODSetError(err, int32_t(e), "Error: the results could not all be handed to the objects");
}

void RunControlAndExec(QoTODScenario* sc, QoTODError* err) {
  const std::string S = QoScODScratchDir(sc);
  // The merged tracking data must be there before anything starts. Code 206 tells KELMXPPerformOD
  // that no pass took place.
  if (FILE* m = std::fopen(Join(S, "merged.df").c_str(), "rb")) {
    std::fclose(m);
  } else {
    return Lines(err, 206,
                 {"Error: Unable to open TDF file", "File: merged.df", "Path: " + S,
                  "Try re-running TDF in Tracking Data panel"});
  }
  // The engine steps report into their own error record, and each starts only while its code is
  // still 0, so the first failure is the one passed on.
  QoTODError local{};
  local.interactive = err->interactive;
  QoODWriteCntlFileList(S.c_str(), sc->fluxFile, sc->ephemFile, sc->geoFile,
                        "KELM_InputCards_CNTL.txt", "PC_RunFi.txt", &local);
  if (!local.code) QoODWriteExecFileList(S.c_str(), "PE_RunFi.txt", &local);
  if (!local.code) {
    int32_t ce = 0;
    KELMXPWriteControlCards(sc, &ce);
    if (ce)
      return QoODSetError(
          err, 202,
          "Error: Unable to create CNTL input file\n" + Join(S, "KELM_InputCards_CNTL.txt"));
    QoODRunCntl(S.c_str(), &local);
    // This stop code alone does not fail the pass; the check of the control printout that follows
    // decides.
    if (local.code == QO_OD_STOP16) local.code = 0;
  }
  if (!local.code) QoODCheckCntlPrintout(Join(S, "PC_RunFi.txt").c_str(), &local);
  if (!local.code) QoODRunExec(S.c_str(), &local);
  if (local.code) {
    QoODPresentError(&local);
    return QoODSetError(err, local.code, local.text);
  }
  const std::string run = Join(S, "PE_RunFi.txt");
  std::string text;
  if (FILE* f = std::fopen(run.c_str(), "rb")) {
    char b[65536];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) text.append(b, n);
    std::fclose(f);
  } else {
    return Lines(err, 302, {"Error: Unable to open EXEC run file", run});
  }
  int32_t normal = 0, re = 0;
  KELMXPReadPrintout(text, sc, &normal, &re);
  // The run counts only when the printout shows a normal end and no error; otherwise no result
  // reaches the objects.
  if (re || !normal)
    return Lines(err, -1, {"Error: There was a problem discovered", "in file " + run});
  int32_t code = 0;
  if (sc->covRequested) {
    KELMXPReadCovariance(sc, &code);
    if (code)
      return QoODSetError(err, code, "Error: the covariance file PE_SEMat.bin could not be used");
  }
  KELMXPReadTrajectories(sc, nullptr, &code);
  if (sc->estimateGM) {
    QoErr e = 0;
    // The loop does not stop at a match, so the last "Grav Parameter" estimate in the list sets
    // the value and its sigma.
    for (int32_t i = 1, n = Count(sc->estimates); i <= n; ++i) {
      auto* est = static_cast<QoTODEstimate*>(QoUtListGetNthEntry(i, sc->estimates, e));
      if (est->paramName == "Grav Parameter")
        sc->gm = est->finalValue, sc->gmSigma = est->finalSigma;
    }
  }
  ApplyResults(sc, err);
}

}  // namespace

void QoScODEvaluateConvergence(QoTODScenario* sc, int32_t passCode) {
  if (!sc) return;
  // The change is in percent of the new RMS. With a new RMS of 2.0 and an old one of 2.1 it is -5,
  // which meets a criterion of 10 but not one of 2. An RMS of 0 would divide by zero, so 1000
  // stands for no convergence under usual criteria.
  const double change = sc->wrms == 0.0 ? 1000.0 : (sc->wrms - sc->prevWrms) / sc->wrms * 100.0;
  // a pass that failed left the RMS as it was: that is no convergence
  sc->converged = passCode == 0 && sc->arcConvCrit >= std::fabs(change) ? 1 : 0;
  // Tells that the iteration limit is reached, whether or not the pass converged. The first global
  // iteration has its own limit: with arcMax1GlobalIter 10, the tenth arc pass sets it.
  sc->done = (sc->globalIter == 1 && sc->arcIter >= sc->arcMax1GlobalIter) ||
                     (sc->globalIter != 1 && sc->arcIter >= sc->arcMaxIter)
                 ? 1
                 : 0;
}

void KELMXPPerformOD(const char* scenarioPath, QoTODScenario* sc, int32_t count,
                     const char* const* names, QoTODError* err) {
  if (!err) return;
  err->code = 0;
  err->text[0] = 0;
  if (!sc || !scenarioPath)
    return QoODSetError(err, QO_OD_NULL_RECORD, "Error: no orbit-determination settings");
  // Results of the former pass go first, so a pass that fails later leaves no old results to be
  // reported as new.
  for (QoTList** l :
       {&sc->estimates, &sc->residualSumms, &sc->thirdResults, &sc->residuals, &sc->iterations})
    Empty(*l);
  sc->covRequested = 0;
  std::vector<std::string> chosen;
  for (int32_t i = 0; names && i < count; ++i) chosen.push_back(names[i] ? names[i] : "");
  if (!CollectVehicles(scenarioPath, sc, chosen, err)) return;
  if (!CollectStations(scenarioPath, sc, err)) return;
  // The pass is counted only after both collections succeed, so a wrong selection uses up no
  // iteration. The old RMS must be saved before the run, since reading the printout may replace
  // it.
  sc->arcIter += 1;
  sc->prevWrms = sc->wrms;
  sc->prevMeasure2 = sc->measure2;
  sc->globalIter = 1;
  RunControlAndExec(sc, err);
  // Without tracking data nothing ran, so converged and done keep their earlier values.
  if (err->code == 206) return;
  QoScODEvaluateConvergence(sc, err->code);
  // the pass that converged marks its summary so, when the printout said nothing of it: the
  // convergence report tells what the passes decided
  if (sc->converged && Count(sc->iterations) > 0) {
    bool said = false;
    for (int32_t i = 1, n = Count(sc->iterations); i <= n; ++i)
      said = said || Nth<QoTODConvIter>(sc->iterations, i)->converged;
    // The last record is marked only when none is marked yet. ConvergenceSumm looks for such a
    // record to write its title.
    if (!said) Nth<QoTODConvIter>(sc->iterations, Count(sc->iterations))->converged = 1;
  }
}
