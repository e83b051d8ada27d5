// Report styles: the input is read as a user's satellite style file (.rst) and the report
// is built from it over a satellite with an hour of ephemeris, through the providers the
// satellite registers, as the report window and the REPORT command build it; then it is
// read as a graph style (.rsg). The tree, the Earth and the providers are made once; each
// input gets a new satellite, so that nothing a report left on it meets the next input.
#include <cmath>
#include <cstdlib>
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "app/QoPyxRegReports.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "support/PyxTestClasses.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sv";

// What the satellite and the report engine ask of the Application.
struct App {
  std::string database;
  std::string epoch = "1 Jul 2007 12:00:00.000";
  QoTUnitsRec units{};
  QoTList* rows = nullptr;
};
App& TheApp() {
  static App a;
  return a;
}
QoWord Text(const std::string& s) { return reinterpret_cast<QoWord>(s.c_str()); }
QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp());
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, Text(TheApp().database);
}
QoWord Epoch(const char*, QoWord, QoWord, QoErr& err) { return err = 0, Text(TheApp().epoch); }
QoWord Units(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().units);
}
QoWord Rows(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(TheApp().rows);
}

void Reset() {
  QoScResetForTest();
  QoScFileResetForTest();
  QoScAnimResetForTest();
  QoUtDateResetForTest();
  QoUtDateTextResetForTest();
  QoDbSubObjResetForTest();
  QoVePropagatorRowsResetForTest();
  pyxfuzz::ResetAstro();
}

// A circular orbit of an hour at one point a minute, in the Earth-fixed axes.
void InstallOrbit(QoTVehicle* v) {
  constexpr int32_t n = 61;
  QoErr err = 0;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  if (!t || !p || !w) pyxfuzz::Fault("no memory for the orbit");
  const double a = 7000e3, rate = std::sqrt(3.986004418e14 / (a * a * a)), inc = 0.9;
  for (int32_t i = 0; i < n; ++i) {
    const double u = rate * 60.0 * i;
    t[i] = 60.0 * i;
    p[3 * i] = a * std::cos(u);
    p[3 * i + 1] = a * std::sin(u) * std::cos(inc);
    p[3 * i + 2] = a * std::sin(u) * std::sin(inc);
    w[3 * i] = -a * rate * std::sin(u);
    w[3 * i + 1] = a * rate * std::cos(u) * std::cos(inc);
    w[3 * i + 2] = a * rate * std::cos(u) * std::sin(inc);
  }
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&v->path, n, t, p, w, err);
  if (err) pyxfuzz::Fault("the orbit cannot be installed");
}

void Install(const std::string& dir) {
  Reset();
  QoErr err;
  App& a = TheApp();
  a.database = dir;
  QoDbUnitsCopy(&a.units, nullptr, err);
  QoPyxInitUnits(err);
  QoUtDateSetLocalZone("Z", 0, err);
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  a.rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoVeRegisterFamily(err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {
      {"NEW", AppNew, 0},  {"UNLOAD", Zero, 0}, {"Database", Database, 0}, {"Msgp4DB", Database, 0},
      {"Epoch", Epoch, 0}, {"Units", Units, 0}, {"Propagators", Rows, 0}};
  const QoTHandle appDef = QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  // the program's registry of data providers: a style reaches the services it offers only
  int32_t n = 0;
  const QoTMethod* reg = QoRpRegistryMethods(&n);
  QoUtAddClassExt(appDef, "Registry", reg, n, err);
  static const QoTMethod gfx[] = {
      {"ClearAnimGfx", Zero, 0}, {"DrawGfx", Zero, 0}, {"RecalcDisplayTm", Zero, 0}};
  if (!err) pyxtest::DefineClassTables("Scenario", {QoScenMethods}, err);
  if (!err)
    pyxtest::DefineClassTables(
        "Satellite",
        {QoVeSatelliteMethods, [](int32_t* k) { return *k = 3, gfx; }, QoVeRptSatelliteMethods},
        err);
  if (err) pyxfuzz::Fault("the satellite class cannot be defined");
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sv", err);
  if (err) pyxfuzz::Fault("the satellite cannot be made");
  QoErr e = 0;  // the classes this host leaves out are refused their tables: no fault here
  QoPyxRegisterDataProviders(e);
  InstallOrbit(reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat, err)));
}

void Remove() {
  QoErr err;
  QoUtObjectShutdown(err);
  App& a = TheApp();
  if (a.rows) QoUtListDeleteShallow(a.rows, err);
  a.rows = nullptr;
  QoDbUnitsRecFree(&a.units, err);
  Reset();
}

// The tree, made at the first input and taken down at exit.
void InstallOnce(const std::string& dir) {
  static const bool installed = [&] {
    Install(dir);
    std::atexit(Remove);
    return true;
  }();
  (void)installed;
}

// The satellite as Install made it, for the next input.
void RenewSatellite() {
  QoErr err;
  QoUtUnloadInst(kSat, err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sv", err);
  if (err) pyxfuzz::Fault("the satellite cannot be made again");
  InstallOrbit(reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat, err)));
  QoUtClearPathCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  pyxfuzz::WriteFile(dirs.in + "/Input.rst", pyxfuzz::Bytes(data, size));
  InstallOnce(dirs.in);
  QoErr err = 0;
  QoTRptStyleRef* ref = QoRptStyleRefNew(dirs.in.c_str(), "Input", ".rst", err);
  QoTRptStyle* style = QoRptStyleNew(err);
  if (ref && style && QoRptLoadStyle(kSat, style, ref, err) && !err) {
    QoErr e = 0;
    // the satellite takes the style's sections, as the report command places its objects
    QoTList* objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(kSat, e)), objects, e);
    QoRptClearElementData(style, e);
    QoRptExpandSections(style, objects, e);
    QoUtListDeleteShallow(objects, e);
    char* report = QoRptBuildReport(kSat, style, 1, 0, e);
    QoMMemFree(report, e);
  }
  QoErr e = 0;
  if (style) QoRptStyleFree(style, e);
  if (ref) QoRptStyleRefFree(ref, e);
  // the same text as a graph style (.rsg), read by the same reader for the graph windows
  pyxfuzz::WriteFile(dirs.in + "/Input.rsg", pyxfuzz::Bytes(data, size));
  err = 0;
  QoTRptStyleRef* gref = QoRptStyleRefNew(dirs.in.c_str(), "Input", ".rsg", err);
  QoTRptStyle* graph = QoRptStyleNew(err);
  if (gref && graph) QoRptLoadStyle(kSat, graph, gref, err);
  if (graph) QoRptStyleFree(graph, e);
  if (gref) QoRptStyleRefFree(gref, e);
  RenewSatellite();
  QoUtErrorResetForTest();
  return 0;
}
