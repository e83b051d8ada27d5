// A tree for the place harnesses: stand-ins for the Application and the scenario answer
// what a facility or target asks up the tree, under them the real Facility and Target
// classes with their graphics, access, report and coverage tables, on the built-in Earth.
#pragma once
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestClasses.h"

namespace pyxfuzz {

constexpr const char* kFacSlot = "/Application/PYX/Scenario/s1/Facility";
constexpr const char* kTgtSlot = "/Application/PYX/Scenario/s1/Target";

inline std::string& PlacesHome() {
  static std::string home;
  return home;
}

namespace places {
inline QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
inline QoWord Home(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(PlacesHome().c_str());
}
inline QoWord Flags(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t flags[28] = {1};
  return err = 0, reinterpret_cast<QoWord>(flags);
}
inline QoWord NoAnswer(const char*, QoWord, QoWord, QoErr& err) {
  return err = QO_ERR_NO_HANDLER, 0;
}
struct Rec {
  int32_t unused;
};
inline constexpr auto RecNew = pyxtest::RecordNew<Rec>;
inline constexpr auto RecUnload = pyxtest::RecordUnload;
}  // namespace places

inline void ResetPlaces() {
  QoErr e;
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoFaResetForTest();
  QoFaConstraintResetForTest();
  QoAtResetForTest();
  QoAsEclipseForgetSun();
  QoDbDtedFreeAll(nullptr, e);
  QoDbSubObjResetForTest();
  ResetAstro();
  pyx::ResetEventLoopForTest();
}

// The tree with the scenario s1; `home` answers the Application's Home and Database. With
// `areaTargets` the AreaTarget class is the real one, else a stand-in that reads nothing.
inline void InstallPlaces(const std::string& home, bool areaTargets = false) {
  using namespace places;
  PlacesHome() = home;
  ResetPlaces();
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", Word, 0},           {"UNLOAD", Zero, 0},
                                  {"Home", Home, 0},          {"Database", Home, 0},
                                  {"BrowserSelect", Zero, 0}, {"ContextMenu", Zero, 0},
                                  {"UiSetInfoMsg", Zero, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  static const QoTMethod scen[] = {
      {"NEW", Word, 0},         {"UNLOAD", Zero, 0},           {"ParentSeg", Zero, 0},
      {"GetDspFlgs", Flags, 0}, {"LastAnimTime", NoAnswer, 0}, {"UpdateGfx", Zero, 0}};
  QoUtDefineClass("Scenario", scen, sizeof scen / sizeof scen[0], err);
  const pyxtest::MethodTable placeTables[] = {QoFaFacilityMethods, QoFaTargetMethods};
  const char* places[] = {"Facility", "Target"};
  for (int k = 0; k < 2 && !err; ++k)
    pyxtest::DefineClassTables(
        places[k],
        {placeTables[k], QoFaGfxMethods, QoFaAccessMethods, QoFaReportMethods, QoFaCoverageMethods},
        err);
  // a polygon target becomes an area target
  static const QoTMethod at[] = {{"NEW", RecNew, 0}, {"UNLOAD", RecUnload, 0}};
  if (!err && areaTargets)
    pyxtest::DefineClassTables("AreaTarget", {QoAtMethods, QoAtGfxMethods}, err);
  else if (!err)
    QoUtDefineClass("AreaTarget", at, 2, err);
  if (err) Fault("the place classes cannot be defined");
  InstallClassTree({{"Application"}, {"Scenario"}, {"Facility", "Target", "AreaTarget"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoFaRegisterFamily(err);
  if (err) Fault("the place tree cannot be made");
}

// What one input's objects leave behind, cleared once they are unloaded: their graphics,
// the place modules' caches, terrain, kept sub-objects, timers and the path cache. The tree,
// its classes and the Earth stay for the next input.
inline void ForgetPlaceInputs() {
  QoErr e;
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoFaResetForTest();
  QoFaConstraintResetForTest();
  QoAtResetForTest();
  QoDbDtedFreeAll(nullptr, e);
  QoDbSubObjResetForTest();
  pyx::ResetEventLoopForTest();
  QoUtClearPathCache();
}

inline void RemovePlaces() {
  QoErr err;
  QoUtObjectShutdown(err);
  ResetPlaces();
}

inline QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
  return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
}

}  // namespace pyxfuzz
