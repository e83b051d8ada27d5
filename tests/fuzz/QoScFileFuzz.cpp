// Scenario files: the input is read as the scenario's .sc file by the real Scenario class
// under a stand-in Application (its blocks, the children its SubObjects block names, the
// post-load pass), saved to another folder and read back from there.
#include <filesystem>
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "support/PyxTestClasses.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnitsCatalog.h"

namespace fs = std::filesystem;

namespace {

// Load creates this instance and the input function unloads it, so both name it by the same path.
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// The one record behind the Application instance: AppNew gives its address as the instance data,
// and the handlers below answer with pointers into it. It is static, so those pointers stay good
// for as long as the field they point to is left alone.
struct App {
  std::string database;
  std::string epoch = "1 Jul 2007 12:00:00.000";
  QoTUnitsRec units{};
  QoTScSavePrefs prefs{};
  QoTGxMapAttributes map{};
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
// Refuses the question by error code instead of answering zero, so the caller sees a method that
// gave no answer and not a null result.
QoWord NoAnswer(const char*, QoWord, QoWord, QoErr& err) { return err = QO_ERR_NO_HANDLER, 0; }
QoWord AppDatabase(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, Text(TheApp().database);
}
QoWord AppEpoch(const char*, QoWord, QoWord, QoErr& err) { return err = 0, Text(TheApp().epoch); }
QoWord AppUnits(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().units);
}
QoWord AppCb(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>("Earth");
}
// Answers both GetAutoSave and GetSavePrefs, so the two share one record and a change made through
// either is seen by the other.
QoWord AppPrefs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().prefs);
}
QoWord AppMap(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().map);
}

// A child that keeps one time in its own file.
struct Sat {
  double t;
};
// The file is named after the instance, not its class: sat1 loaded from the in folder reads
// in/sat1.sa.
std::string SatFile(const char* dir, const char* path) {
  QoErr e;
  return std::string(dir) + "/" + QoUtGetInstName(path, e) + ".sa";
}
constexpr auto SatNew = pyxtest::RecordNew<Sat>;
constexpr auto SatUnload = pyxtest::RecordUnload;
// Error 16 covers both a file that cannot be opened and one that does not begin with "Time" and a
// number. In either case t keeps the value it had, and the record is still returned.
QoWord SatLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  FILE* f = std::fopen(SatFile(req->dir, path).c_str(), "r");
  err = f && std::fscanf(f, "Time %lf", &reinterpret_cast<Sat*>(data)->t) == 1 ? 0 : 16;
  if (f) std::fclose(f);
  return data;
}
// Seventeen significant digits are enough for a double to read back to the same value through
// SatLoad.
QoWord SatSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  const double t = reinterpret_cast<Sat*>(data)->t;
  QoDbSaveFile(
      SatFile(req->dir, path).c_str(), [&](FILE* f, QoErr&) { std::fprintf(f, "Time %.17g\n", t); },
      err);
  return 0;
}
// The argument points to a shift that is added to the stored time: 60 with a shift of 3600 becomes
// 3660.
QoWord SatEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  reinterpret_cast<Sat*>(data)->t += *reinterpret_cast<const double*>(arg);
  return err = 0, 0;
}
QoWord SatAnimCycle(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }

// Called at both ends of a round, before Install builds anything and after Remove has shut the
// objects down, so that module state does not pass from one round to the next.
void ResetServices() {
  QoErr e;
  QoGxMapSystemFree(e);
  QoGxDeviceFree(e);
  QoGxMapSetImageWriter(nullptr);
  QoScResetForTest();
  QoScFileResetForTest();
  QoScAnimResetForTest();
  QoUtPctCmpltResetForTest();
  QoUtAnimResetForTest();
  QoUtDateTextResetForTest();
  QoDbDtedFreeAll(nullptr, e);
  QoDbSubObjResetForTest();
  pyxfuzz::ResetAstro();
}

void Install(const std::string& database) {
  QoErr err;
  ResetServices();
  // Assignment keeps the record's address but overwrites its pointers without freeing them, so
  // Remove must have released units and prefs first.
  TheApp() = App{};
  TheApp().database = database;
  QoDbUnitsCopy(&TheApp().units, nullptr, err);
  QoUtDateSetLocalZone("Z", 0, err);
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", AppNew, 0},           {"UNLOAD", Zero, 0},
                                  {"Database", AppDatabase, 0}, {"Msgp4DB", AppDatabase, 0},
                                  {"Epoch", AppEpoch, 0},       {"Units", AppUnits, 0},
                                  {"AnimAttr", NoAnswer, 0},    {"CentralBodyName", AppCb, 0},
                                  {"GetAutoSave", AppPrefs, 0}, {"GetSavePrefs", AppPrefs, 0},
                                  {"AutoSaveInit", Zero, 0},    {"IsCST", NoAnswer, 0},
                                  {"MapAttr", AppMap, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  if (!err)
    pyxtest::DefineClassTables("Scenario", {QoScenMethods, QoScGfxMethods, QoScMapCtrlMethods},
                               err);
  static const QoTMethod sat[] = {
      {"NEW", SatNew, 0},   {"UNLOAD", SatUnload, 0},           {"LOAD", SatLoad, 0},
      {"SAVE", SatSave, 0}, {"EpochUpdate", SatEpochUpdate, 0}, {"AnimCycle", SatAnimCycle, 0}};
  QoUtDefineClass("Satellite", sat, sizeof sat / sizeof sat[0], err);
  if (err) pyxfuzz::Fault("the scenario classes cannot be defined");
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite"}});
  // Only the Application is made here. The scenario is left to Load, which needs its path to be
  // free.
  QoUtCreateInst("/Application", "PYX", err);
}

// The objects go first, while the record their handlers answer from is still whole; its units and
// preference strings are freed after that. App has no destructor to free those strings, and
// clearing prefs keeps no freed pointer behind.
void Remove() {
  QoErr err;
  QoUtObjectShutdown(err);
  ResetServices();
  QoDbUnitsRecFree(&TheApp().units, err);
  QoMMemFree(TheApp().prefs.dir, err);
  QoMMemFree(TheApp().prefs.dirInUse, err);
  TheApp().prefs = {};
}

// Loads s1 from the folder as the Application's scenario load does.
QoErr Load(const std::string& dir, bool gfx) {
  QoErr err = 0, e;
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  if (err) return err;
  if (gfx) ExecFirst(kScen, QO_LOCAL, "InitGfx", 0, e);
  QoTLoadRequest req{kScen, dir.c_str(), 0, 0};
  ExecFirst(kScen, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  // The post-load pass goes to the objects below the scenario first and then to the scenario
  // itself. It runs even when LOAD failed, and its errors go to e, so the caller gets the result
  // of LOAD alone.
  Exec(kScen, QO_DOWN, "LoadPP", 0, nullptr, e);
  ExecFirst(kScen, QO_LOCAL, "LoadPP", 0, e);
  return err;
}

QoErr Save(const std::string& dir) {
  QoErr err = 0;
  QoTDbSaveRequest req{kScen, dir.c_str(), 0, 0, 0, 0};
  ExecFirst(kScen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The units are set up once per process, outside Install, which runs twice for each input.
  static const bool once = [] {
    QoErr err;
    QoPyxInitUnits(err);
    return true;
  }();
  (void)once;
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::Scratch() + "/in";
  const std::string out = pyxfuzz::Scratch() + "/out";
  std::error_code ec;
  // Both folders are emptied so that a child file left by an earlier input cannot be found by this
  // one.
  fs::remove_all(in, ec);
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  pyxfuzz::WriteFile(in + "/s1.sc", pyxfuzz::Bytes(data, size));
  // The one child file on offer: an input that names a Satellite sat1 gets a time of 60, while a
  // Satellite of another name has no file and SatLoad refuses it.
  pyxfuzz::WriteFile(in + "/sat1.sa", "Time 60\n");
  // Each input is run without graphics and then with InitGfx sent before LOAD, each time in a
  // newly installed tree. The out folder is not emptied in between, so the second save goes over
  // the first.
  for (bool gfx : {false, true}) {
    Install(in);
    if (Load(in, gfx) == 0 && Save(out) == 0) {
      QoErr e;
      // The loaded scenario must go before the saved copy is read, because Load creates s1 again
      // under the same path. The result of that second load is not checked or compared; the
      // reading itself is the exercise.
      QoUtUnloadInst(kScen, e);
      Load(out, gfx);
    }
    // Reached whether or not the load or save succeeded, so every Install is matched by a Remove.
    Remove();
  }
  QoUtErrorResetForTest();
  return 0;
}
