// A tree for the vehicle harnesses: a stand-in Application that answers what vehicles ask
// (database folder, epoch, units, the propagator rows), the real Scenario, Satellite and
// Aircraft classes, on the built-in Earth.
#pragma once
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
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
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeRocket.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "support/PyxTestClasses.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnitsCatalog.h"

namespace pyxfuzz::vehicles {

// Class and instance names alternate in this path. Install makes exactly these two instances, PYX
// and then s1, so a name changed here must change there too, and the harnesses append "/Satellite"
// or "/Aircraft" to it.
inline constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// What the vehicles ask of the Application.
struct App {
  // Set by each Install to the folder the harness passes, and answered for both Database and
  // Msgp4DB.
  std::string database;
  std::string epoch = "1 Jul 2007 12:00:00.000";
  QoTUnitsRec units{};
  QoTList* rows = nullptr;
};
// One App serves the whole process and outlives every tree, so the addresses the handlers below
// give out stay good from Install to Remove.
inline App& TheApp() {
  static App a;
  return a;
}
// Hands out the string's own buffer, not a copy: assigning to the string can leave an earlier
// answer dangling, which is why Install sets the folder before it makes any object.
inline QoWord Text(const std::string& s) { return reinterpret_cast<QoWord>(s.c_str()); }
inline QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp());
}
inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
inline QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, Text(TheApp().database);
}
inline QoWord Epoch(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, Text(TheApp().epoch);
}
inline QoWord Units(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&TheApp().units);
}
// Null before the first Install and after Remove.
inline QoWord Rows(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(TheApp().rows);
}

// Run at both ends, by Install and by Remove, so that one input starts without the module state of
// the last.
inline void Reset() {
  QoScResetForTest();
  QoScFileResetForTest();
  QoScAnimResetForTest();
  QoUtDateResetForTest();
  QoUtDateTextResetForTest();
  QoDbSubObjResetForTest();
  QoVePropagatorRowsResetForTest();
  pyxfuzz::ResetAstro();
}

inline void Install(const std::string& dir) {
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
  // The list borrows its entries: they are the addresses of the registered rows themselves. So it
  // is filled after the last registration, and Remove drops it before Reset clears the rows.
  a.rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  for (const QoTPropagator& r : QoVePropagatorRows())
    QoUtListAddEntry(const_cast<QoTPropagator*>(&r), a.rows, err);
  QoVeRegisterFamily(err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {
      {"NEW", AppNew, 0},  {"UNLOAD", Zero, 0}, {"Database", Database, 0}, {"Msgp4DB", Database, 0},
      {"Epoch", Epoch, 0}, {"Units", Units, 0}, {"Propagators", Rows, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  static const QoTMethod gfx[] = {
      {"ClearAnimGfx", Zero, 0}, {"DrawGfx", Zero, 0}, {"RecalcDisplayTm", Zero, 0}};
  // The count written to n must equal the number of entries in gfx, three here; a handler added to
  // the table needs it raised. Satellite and Aircraft share this table after their own methods.
  const pyxtest::MethodTable drawing = [](int32_t* n) { return *n = 3, gfx; };
  // From here an error skips the remaining definitions and ends in the Fault below.
  if (!err) pyxtest::DefineClassTables("Scenario", {QoScenMethods}, err);
  if (!err) pyxtest::DefineClassTables("Satellite", {QoVeSatelliteMethods, drawing}, err);
  if (!err) pyxtest::DefineClassTables("Aircraft", {QoVeAircraftMethods, drawing}, err);
  if (err) pyxfuzz::Fault("the vehicle classes cannot be defined");
  // One list per level, from the top down: Satellite and Aircraft are siblings under Scenario.
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite", "Aircraft"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  if (err) pyxfuzz::Fault("the vehicle tree cannot be made");
}

// Pairs with Install, which allocates the units and the list anew each time. The objects go first,
// while the units and rows they can ask for still exist.
inline void Remove() {
  QoErr err;
  QoUtObjectShutdown(err);
  App& a = TheApp();
  if (a.rows) QoUtListDeleteShallow(a.rows, err);
  // The App lives on, so without this Propagators would answer with a deleted list.
  a.rows = nullptr;
  QoDbUnitsRecFree(&a.units, err);
  Reset();
}

}  // namespace pyxfuzz::vehicles
