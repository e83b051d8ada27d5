// What start-up registers, as tables: the classes of the class tree with their method
// tables and the extension and method tables added to them. Each table holds the rows
// whose classes and handlers are part of the build; a subsystem that lands adds its rows
// to its tables in QoPyxCatalog.cpp.
#pragma once
#include <span>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeRegistry.h"

// A method table and its entry count, answered by the subsystem that owns the handlers.
using QoTPyxMethodsFn = const QoTMethod* (*)(int32_t* count);

// One class of the class tree: the classes under whose objects its objects may live (in
// order; none for the root).
struct QoTPyxClassRow {
  const char* name;
  std::span<const char* const> parents;
};

// A class whose handlers are part of the build: its method table and what is registered
// right after its group is placed (the class families of Facility and Vehicle, the sensor
// registries of Sensor).
struct QoTPyxClassImpl {
  const char* name;
  QoTPyxMethodsFn methods;
  void (*after)(QoErr& err);
};

// A table added to a class: an extension table when `ext` is set and `addExt` is clear
// (QoUtAddClassExt), methods of an existing extension with `addExt` (QoUtAddExtMethods),
// or class methods when `ext` is null (QoUtAddClassMethods).
struct QoTPyxTableRow {
  const char* className;
  const char* ext;
  int32_t addExt;
  QoTPyxMethodsFn methods;
};

// A registration routine of another subsystem that adds its tables itself, and the
// extensions it is meant to leave on each class; each is checked on the classes present.
struct QoTPyxExtCheck {
  const char* className;
  const char* ext;
};
struct QoTPyxRegistrarRow {
  const char* what;
  void (*fn)(QoErr& err);
  std::span<const QoTPyxExtCheck> leaves;
};

// A propagator of the Application's propagator list; the functions are the propagator's.
struct QoTPyxPropagatorRow {
  const char* name;
  int32_t kind;  // 0 route, 1 launch trajectory, 2 orbit, 3 long-term orbit, 4 dead reckoning
  QoTVePropFns fns;
};

struct QoTPyxCatalog {
  std::span<const QoTPyxClassRow> classTree;   // every class, parents first
  std::span<const QoTPyxClassImpl> classes;    // the classes of this build
  std::span<const QoTPyxTableRow> extensions;  // common extension tables
  std::span<const QoTPyxRegistrarRow> extensionRegistrars;
  std::span<const QoTPyxTableRow> gfx;       // graphics method tables
  std::span<const QoTPyxTableRow> dis;       // DIS extension tables
  std::span<const QoTPyxTableRow> kelm;      // orbit-determination extension tables
  std::span<const QoTPyxTableRow> asyncIpc;  // asynchronous-command extension tables
  std::span<const QoTPyxTableRow> pages;     // page method tables of the property pages
  std::span<const QoTPyxPropagatorRow> propagators;
  std::span<const QoTPyxTableRow> propagatorEpochs;  // epoch tables of the vehicle classes
};

// The tables in force; tests may replace any of them.
QoTPyxCatalog& QoPyxCatalog();
// The tables of this build.
const QoTPyxCatalog& QoPyxBuiltInCatalog();

// Handles kept for each registered class.
struct QoTPyxClassHandles {
  QoTHandle def;
  QoTHandle group;
};
// The handles of a registered class, or none.
const QoTPyxClassHandles* QoPyxClassHandles(const char* className);

// ---- the registration routines of start-up (each logs what did not take)
// Registers the classes of the build in class-tree order; answers the number registered.
int32_t QoPyxRegisterClasses();
// Runs the registration routines and logs each extension they did not leave on a class
// of the build.
void QoPyxRunRegistrars(std::span<const QoTPyxRegistrarRow> rows);
// Adds the rows of a table; answers the number added. `what` names the table in the log.
int32_t QoPyxRegisterTables(std::span<const QoTPyxTableRow> rows, const char* what);
void QoPyxRegisterExtensions();
void QoPyxRegisterGfxTables();
void QoPyxRegisterDisExt(QoErr& err);
void QoPyxRegisterKelmExt();
void QoPyxRegisterAsyncIpc(QoErr& err);
// Adds the propagators to the Application's list and the epoch tables to the vehicles.
void QoPyxRegisterPropagators();
// The root group of the class tree: the Application class's group, or none.
QoTHandle QoPyxRootGroup();

// Forgets the class handles (the object services have stopped).
void QoPyxClassHandlesClear();
// Forgets the class handles and restores the built-in catalogue (tests).
void QoPyxRegisterResetForTest();
