// Start-up registration of the central bodies and the named central-body functions, and
// its teardown.
#pragma once
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoUtList.h"

// home: the installation home (null: the platform's); propagators: the Application's
// propagator list or null; defaultName: the Application's CentralBodyName or null.
void QoPyxInitCentralBodies(const char* home, QoTList* propagators, const char* defaultName);

// What the last QoPyxInitCentralBodies found, so start-up can say what is missing.
struct QoTPyxCbReport {
  std::string folderExpected;        // home, PyxData, CentralBodies
  std::string folder;                // the central-body folder read; empty when none
  std::vector<std::string> missing;  // "Earth/Earth.cb": a sub-folder without its file
  std::vector<std::string> unread;   // files of the folder whose reading posted errors
  int32_t otherErrors = 0;           // errors posted while reading that name no file
  std::string ephemeris;             // the planetary ephemeris file
  bool ephemerisFound = false;       // the file is there
  QoErr ephemerisError = 0;          // 0 when it is open
  std::string defaultAsked;          // the Application's default body, or empty
  std::string defaultBody;           // the default body in force, or empty
};
const QoTPyxCbReport& QoPyxInitCbReport();
void QoPyxFreeCentralBodies(QoErr& err);
// Registers the named central-body functions that exist in this build; pairs already
// registered stay as they are.
void QoPyxRegisterCbFuncs(QoErr& err);
// The name under which a function is registered, searched in the registry's order (slot,
// then name); null when it is not. slot receives the entry's slot.
const char* QoPyxCbFuncName(QoTAsCbAnyFn fn, int32_t* slot);
