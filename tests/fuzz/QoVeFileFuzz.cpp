// Vehicle files: the input is read as a satellite's .sa file and as an aircraft's .ac file
// (the orbit and the route readers, with the propagation a load runs), each object is saved
// to another folder, and the saved file is read back by a second object of its class.
#include <filesystem>
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "time/QoDbLoadOps.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeDeadReckon.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeGtArc.h"
#include "objects/vehicles/QoVeOrbOps.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVeRocket.h"
#include "objects/vehicles/QoVeTolvik.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "time/QoUtUnitsCatalog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// What the vehicles ask of the Application.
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
QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) { return err = 0, reinterpret_cast<QoWord>(&TheApp()); }
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord Database(const char*, QoWord, QoWord, QoErr& err) { return err = 0, Text(TheApp().database); }
QoWord Epoch(const char*, QoWord, QoWord, QoErr& err) { return err = 0, Text(TheApp().epoch); }
QoWord Units(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().units);
}
QoWord Rows(const char*, QoWord, QoWord, QoErr& err) { return err = 0, reinterpret_cast<QoWord>(TheApp().rows); }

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

void Install(const std::string& dir) {
  Reset();
  QoErr err;
  App& a = TheApp();
  a.database = dir;
  QoDbUnitsCopy(&a.units, nullptr, err);
  QoPyxInitUnits(err);
  QoUtDateSetLocalZone("Z", 0, err);
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoVeRegisterOrbitRows(err);
  QoVeRegisterGtArcRow(err);
  QoVeRegisterDeadReckonRow(err);
  QoVeRegisterLaunchRows(err);
  QoVeRegisterTolvikRow(err);
  a.rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  for (const QoTPropagator& r : QoVePropagatorRows()) QoUtListAddEntry(const_cast<QoTPropagator*>(&r), a.rows, err);
  QoVeRegisterFamily(err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", AppNew, 0},        {"UNLOAD", Zero, 0}, {"Database", Database, 0},
                                  {"Msgp4DB", Database, 0},  {"Epoch", Epoch, 0}, {"Units", Units, 0},
                                  {"Propagators", Rows, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  int32_t n = 0;
  const QoTMethod* m = QoScenMethods(&n);
  QoUtDefineClass("Scenario", m, n, err);
  static const QoTMethod gfx[] = {{"ClearAnimGfx", Zero, 0}, {"DrawGfx", Zero, 0}, {"RecalcDisplayTm", Zero, 0}};
  m = QoVeSatelliteMethods(&n);
  QoUtDefineClass("Satellite", m, n, err);
  QoUtAddClassMethods("Satellite", gfx, 3, err);
  m = QoVeAircraftMethods(&n);
  QoUtDefineClass("Aircraft", m, n, err);
  QoUtAddClassMethods("Aircraft", gfx, 3, err);
  if (err) pyxfuzz::Fault("the vehicle classes cannot be defined");
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite", "Aircraft"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  if (err) pyxfuzz::Fault("the vehicle tree cannot be made");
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

QoErr Load(const std::string& slot, const char* name, const std::string& dir) {
  QoErr err;
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) return err;
  const std::string p = slot + "/" + name;
  QoTDbLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  QoErr e;
  ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, e);
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string& in = dirs.in;
  const std::string& out = dirs.out;
  std::error_code ec;
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(in + "/sv.sa", text);
  pyxfuzz::WriteFile(in + "/ac.ac", text);
  Install(in);
  const struct {
    const char* cls;
    const char* name;
    const char* back;
    const char* suffix;
  } vehicles[] = {{"Satellite", "sv", "sv2", ".sa"}, {"Aircraft", "ac", "ac2", ".ac"}};
  for (const auto& v : vehicles) {
    const std::string slot = std::string(kScen) + "/" + v.cls;
    if (Load(slot, v.name, in) != 0) continue;
    if (pyxfuzz::SaveObject(slot + "/" + v.name, out) != 0) continue;
    fs::rename(out + "/" + v.name + v.suffix, out + "/" + v.back + v.suffix, ec);
    if (!ec) Load(slot, v.back, out);
  }
  Remove();
  QoUtErrorResetForTest();
  return 0;
}
