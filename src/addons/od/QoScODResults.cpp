// The trajectory and covariance files of a run, handed to the run's satellites.
#include <cstdio>
#include <string>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/engine/QoODCovariance.h"
#include "addons/od/engine/QoODEngine.h"
#include "addons/od/engine/QoODTrajectory.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Reads the binary files in a run's scratch directory and hands their contents to the run's
// satellites. Trajectories are read per satellite, and a missing or unreadable file costs only
// that satellite its ephemeris, with a warning. The covariance comes from one file for all
// satellites: its parameter codes are first matched to satellites and arcs, and only then is each
// satellite's part passed to its object.
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Leaves null pointers and a zero count, so it can run both before a read and after a failed one.
void FreeTrajectory(QoTODVehEntry* v) {
  QoErr e = 0;
  for (double** a : {&v->trajTimes, &v->trajPos, &v->trajVel})
    if (*a) QoMMemFree(*a, e), *a = nullptr;
  v->trajCount = 0;
}

}  // namespace

void KELMXPReadTrajectories(QoTODScenario* sc, const char* scenarioPath, int32_t* error) {
  if (error) *error = 0;
  if (!sc || !sc->runVehicles) return;
  const std::string dir = QoScODScratchDir(sc);
  QoErr e = 0;
  for (int32_t i = 1, n = QoUtListNumEntries(sc->runVehicles, e); i <= n; ++i) {
    auto* v = static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(i, sc->runVehicles, e));
    // Only units above 20 are read; unit 41, for example, comes from PE_Trj41.bin.
    if (!v || v->trajUnit <= 20) continue;
    // The old ephemeris goes before the file is opened, so a failed read cannot leave stale data
    // behind.
    FreeTrajectory(v);
    char name[32];
    std::snprintf(name, sizeof name, "PE_Trj%d.bin", v->trajUnit);
    const std::string path = Join(dir, name);
    std::string who = std::to_string(v->trackingId);
    if (scenarioPath) {
      QoErr ne = 0;
      auto* nm = reinterpret_cast<const char*>(ExecFirst(
          scenarioPath, QO_LOCAL, "VehNameByID", reinterpret_cast<QoWord>(&v->trackingId), ne));
      if (nm && *nm) who = nm;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Error: File %s not opened\nEphemeris not read for satellite:\n%s", path.c_str(),
                  who.c_str());
      continue;
    }
    int32_t err = 0, count = 0;
    std::string why;
    QoODReadTrajectory(f, v->trackingId, &count, &v->trajTimes, &v->trajPos, &v->trajVel, &err,
                       &why);
    std::fclose(f);
    if (err) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Error: File %s not read (%s)\nEphemeris not read for satellite:\n%s",
                  path.c_str(), why.c_str(), who.c_str());
      // Drops whatever the reader had filled in before it failed.
      FreeTrajectory(v);
      continue;
    }
    v->trajCount = count;
    // Start and stop are the first and last entries, so they rely on the times being in order.
    v->trajStart = count ? v->trajTimes[0] : 0;
    v->trajStop = count ? v->trajTimes[count - 1] : 0;
  }
}

void KELMXPReadCovariance(QoTODScenario* sc, int32_t* error) {
  if (error) *error = 0;
  if (!sc || !sc->covRequested) return;
  QoTODCovMatrix m;
  std::string why;
  const std::string path = Join(QoScODScratchDir(sc), "PE_SEMat.bin");
  const int32_t rc = QoODReadCovarianceFile(path, m, &why);
  if (rc) {
    if (error) *error = rc;
    // Code 305 is passed back without a message; the other codes are also reported.
    if (rc != 305)
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
                  "Error: File %s not read (%s); no covariance applied", path.c_str(), why.c_str());
    return;
  }
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(sc->runVehicles, e);
  auto entry = [&](int32_t i) {
    return static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(i, sc->runVehicles, e));
  };
  // the arc numbers of the satellites, then every arc parameter must belong to one
  for (double code : m.codes) {
    const QoTODParamCode p = QoODDecodeParamCode(code);
    if (p.kind != 0) continue;
    for (int32_t i = 1; i <= n; ++i)
      if (entry(i)->trackingId == p.trackingId) entry(i)->arc = p.arc;
  }
  for (double code : m.codes) {
    const QoTODParamCode p = QoODDecodeParamCode(code);
    if (p.kind != 1) continue;
    bool found = false;
    for (int32_t i = 1; i <= n && !found; ++i) found = entry(i)->arc == p.arc;
    // An arc parameter without a satellite stops here, before a covariance has been handed to any
    // satellite.
    if (!found) {
      if (error) *error = 310;
      return;
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    double c[21];
    if (!QoODSatelliteCovariance(m, entry(i)->trackingId, c)) {
      // One satellite without a covariance sets -1, but the remaining ones are still served.
      if (error) *error = -1;
      continue;
    }
    QoErr se = 0;
    if (entry(i)->path)
      ExecFirst(entry(i)->path, QO_LOCAL, "SetCovariance", reinterpret_cast<QoWord>(c), se);
  }
}
