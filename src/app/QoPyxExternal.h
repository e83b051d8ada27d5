// External modules: shared libraries in the module folders that export one of the known
// entry points, registered in the Application's module list and reached by kind, index or
// name through the Application's module messages.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

enum : int32_t { QO_EXTMOD_TLE = 1, QO_EXTMOD_ATMOS = 2 };

struct QoTExtModule {
  int32_t kind;
  char* entryName;  // owned
  char* name;       // owned copy of what the entry point answered
  int32_t index;    // 1 for the first module registered in this run
  char* path;       // owned
  void* library;    // null once unloaded; loaded again on demand
};

// Finds, loads and registers the modules of the module folders (PYX_MODULES_PATH, else the
// Modules folder below the home folder) in the Application's module list.
void QoPyxLoadExtModules();

// Application handlers (object path, data, argument, err).
QoWord QoPyxHaveExtModule(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxGetExtModName(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxGetExtModType(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxExtModuleFind(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxExtModFunction(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxGetExtModLib(const char* path, QoWord data, QoWord arg, QoErr& err);
// The six entries for the Application's method table.
const QoTMethod* QoPyxExtModuleMethods(int32_t* count);
