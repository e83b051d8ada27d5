// What the report benchmarks' small object trees share: records of one word, and the
// installation (Home) and user (PyxDir) folders the Application answers; and one tree of a
// satellite whose "Pos" provider answers Time, x, y and z at any sample times.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "reports/QoRptIpc.h"
#include "time/QoUtInterval.h"

namespace benchrpt {

// World fills both before it creates any object. The handlers hand out pointers into these
// strings, so changing one later may leave earlier answers dangling.
inline std::string g_home, g_user;

inline QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
inline QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
inline QoWord HomeH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_home.c_str());
}
inline QoWord PyxDirH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_user.c_str());
}

// The satellite's tree (bench_reports_engine, bench_ui_chart).
namespace sat {

inline constexpr const char* kSat = "/Application/PYX/Scenario/Scn/TestSat/Sat";
inline QoWord RootPathH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>("/Application/PYX/Scenario/Scn");
}

inline void PieceFree(void* p, QoErr& err) { QoUtIntervalFreeWithList(p, err); }

// "Pos": Time, x = sin t, y = cos t, z = t / 2 at the request's sample times.
inline QoWord Pos(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  // A request without wantData gets the column descriptions alone, and returns before intervals,
  // step or elements are read.
  if (!r->wantData) {
    a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, e);
    for (const char* n : {"Time", "x", "y", "z"})
      QoUtListAddEntry(QoRpDataElemNew(n, std::strcmp(n, "Time") == 0, n, QO_RP_REAL, 6, 0, e),
                       a->list, e);
    return reinterpret_cast<QoWord>(a);
  }
  // The data answer nests three deep: one piece per requested interval, in its extra a list of
  // rows, and in each row the n values of one element.
  a->list = QoUtListCreate(PieceFree, nullptr, QO_LIST_APPEND, e);
  const double step = r->step ? *r->step : 1.0;
  for (int32_t i = 0; r->intervals && i < r->intervals->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(r->intervals->entries[i]);
    // Both ends count, hence the + 1. The 1e-9 keeps a last sample that rounding would lose: 0.3 /
    // 0.1 comes out just under 3, and floor alone would give 3 samples instead of 4. From 0 to 10
    // with a step of 3 the times are 0, 3, 6 and 9, so stop itself is not sampled.
    const auto n = static_cast<int32_t>(std::floor((iv->stop - iv->start) / step + 1e-9)) + 1;
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    for (int32_t k = 0; k < r->elements->count; ++k) {
      const char* name = static_cast<const char*>(r->elements->entries[k]);
      QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_REAL, n, e);
      auto* v = static_cast<double*>(row->values);
      for (int32_t j = 0; j < n; ++j) {
        // Each time is computed from start, so rounding errors do not add up over a long interval.
        const double t = iv->start + j * step;
        // The first letter alone decides, and a name starting with none of T, x or y gets t / 2.
        v[j] = name[0] == 'T'   ? t
               : name[0] == 'x' ? std::sin(t)
               : name[0] == 'y' ? std::cos(t)
                                : t / 2;
      }
      QoUtListAddEntry(row, rows, e);
    }
    auto* piece = QoMMemNew<QoTUtInterval>(e);
    piece->start = iv->start;
    piece->stop = iv->stop;
    piece->extra = rows;
    QoUtListAddEntry(piece, a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

// More handlers of the satellite's class, for a program that needs them; set before the
// world is first made.
inline const QoTMethod* g_satExtra = nullptr;
// Length of the g_satExtra table; not read while that pointer is null.
inline int32_t g_satExtraCount = 0;

struct World {
  World() {
    char tmpl[] = "/tmp/pyxbenchXXXXXX";
    root = ::mkdtemp(tmpl);
    g_home = root + "/install";
    g_user = root + "/user";
    std::filesystem::create_directories(g_home + "/PyxData/Styles");
    std::filesystem::create_directories(g_user + "/Styles");
    QoErr err = 0;
    QoUtObjectInit(err);
    static const QoTMethod app[] = {
        {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Home", HomeH, 0}, {"PyxDir", PyxDirH, 0}};
    QoTHandle appDef = QoUtDefineClass("Application", app, 4, err);
    int32_t n = 0;
    const QoTMethod* m = QoRpRegistryMethods(&n);
    QoUtAddClassExt(appDef, "Registry", m, n, err);
    static const QoTMethod scn[] = {
        {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"RootPath", RootPathH, 0}};
    QoUtDefineClass("Scenario", scn, 3, err);
    static const QoTMethod sat[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Pos", Pos, 0}};
    QoTHandle satDef = QoUtDefineClass("TestSat", sat, 3, err);
    m = QoRptReportMethods(&n);
    QoUtAddClassExt(satDef, "Report", m, n, err);
    if (g_satExtra) QoUtAddClassExt(satDef, "Bench", g_satExtra, g_satExtraCount, err);
    // Each group is opened while the one before is still open, which puts Scenario under
    // Application and TestSat under Scenario, as the paths below need. The three pops match the
    // three groups.
    QoTHandle top = QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Application", err), err);
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Scenario", err), err);
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("TestSat", err), err);
    QoUtPopGroup(err);
    QoUtPopGroup(err);
    QoUtPopGroup(err);
    QoUtBuildClassTree(top, err);
    // Parents come first, since each path names an instance made by the line before.
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "Scn", err);
    QoUtCreateInst("/Application/PYX/Scenario/Scn/TestSat", "Sat", err);
    QoRpDataRegAddService("TestSat", "Pos", "Pos", QO_RP_TIME_SAMPLED, err);
    // Zero means the satellite was not made or has no data, so the program stops here rather than
    // measure an empty tree.
    sat_ = QoUtGetInstData(kSat, err);
    if (!sat_) std::abort();
  }
  ~World() {
    QoErr err = 0;
    // The objects go first, while the folders they were given still exist.
    QoUtObjectShutdown(err);
    std::filesystem::remove_all(root);
  }
  std::string root;
  QoWord sat_ = 0;
};

// Built on the first call and kept until exit, so one tree serves the whole program and g_satExtra
// is read just that once.
inline World& TheWorld() {
  static World w;
  return w;
}

}  // namespace sat

}  // namespace benchrpt
