// The Application object: the root of the object tree ("/Application/PYX") and the holder of
// the settings that hold for the whole run (folders, print commands, colours, auto-save and
// remote-command settings, defaults for new scenarios, the propagator registry). Objects
// reach it by sending messages up their parent chain; a few functions are called directly.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoDbSubObj.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "remote/QoRmtSettings.h"
#include "time/QoUtAnim.h"
#include "units/QoDbUnitsBlock.h"

// Error codes of the Application.
enum : QoErr {
  QO_ERR_APP_NO_RECORD = 13000,  // no Application record, or no propagator list
  QO_ERR_APP_NULL_ARG = 13001,
  QO_ERR_APP_NO_HIRES = 13003,    // high-resolution maps not available
  QO_ERR_APP_DUP_PROP = 13004,    // propagator name taken
  QO_ERR_APP_NO_PATH = 14000,     // Application path not set yet
  QO_ERR_APP_PATH_ARG = 14001,    // null argument to the path functions, or to LOAD
  QO_ERR_APP_PREFS_FILE = 14003,  // preferences file cannot be opened, read or written
};

constexpr const char* QO_APP_CLASS_PATH = "/Application";
constexpr const char* QO_APP_NAME = "PYX";
constexpr const char* QO_APP_PATH = "/Application/PYX";
constexpr const char* QO_APP_REG_KEY = "SOFTWARE\\QRV\\PYX\\4.0";
constexpr const char* QO_APP_VERSION_TEXT = "PYX v4.0.5a";
constexpr const char* QO_APP_DEFAULT_EPOCH = "1 January 1992 00:00:00.0";
constexpr int QO_APP_DSP_FLAGS = 28;

// Auto-save preferences.
struct QoTAutoSavePrefs {
  double period;   // seconds
  char* dir;       // the Directory setting, owned
  char* dirInUse;  // owned or null; set by the auto-save
  int32_t autoSave;
  int32_t recover;
  int32_t saveEphemeris;
  int32_t saveBinary;
  int32_t saveAccesses;
};

// The settings of the remote command interface (QoTRmhInfo) live with the interface.

// Browser attributes.
struct QoTBrowserAttr {
  int32_t oneWinPerInst;
  char* dblClickPage;  // owned
  int32_t maxLastLoaded;
  int32_t advancedMenuItems;
  char* onlineManExe;  // owned or null
  char* disableColor;  // owned
  int32_t changeDatabase;
  int32_t showWizAtStartUp;
  int32_t showWizAtScClose;
  int32_t wizardPageFlag;  // not carried by the preferences file
  char browserColor[32];   // the browser's background colour name ("Blue")
};

// An external application {name, command}.
struct QoTExtApp {
  char* name;
  char* command;
};

// The Application record; one per process.
struct QoTPyxApp {
  char* path;
  char* home;
  char* mapDir;
  char* database;
  char* msgp4Dir;
  char* facTleDir;
  QoTPrintSettings* printInfo;
  char* printCmd;
  char* gfxPrintCmd;
  char* defaultScenario;
  char* centralBody;
  int32_t monochrome;
  char** colorNames;  // null-ended
  QoTList* fontList;
  QoTList* markerList;
  QoTAutoSavePrefs autoSave;
  QoTRmhInfo rmh;
  QoTUnitsRec units;
  char* epoch;
  QoTAnimAttr anim;
  void* mapAttr;
  QoTList* extApps;      // QoTExtApp by name, then command
  QoTList* propagators;  // QoTPropagator by name
  int32_t dspFlags[QO_APP_DSP_FLAGS];
  int32_t prefsRead;
  QoTBrowserAttr browser;
  char* userDir;
  void* online;
  int32_t hiResMapLoc;  // 0 none, 1 data folder, 2 optical disc, 3 network
  char* hiResMapDir;
  char* dataDir;
  QoTList* extModules;
};

// ---- the record and the class
// The process-wide record, or null.
QoTPyxApp* QoPyxGetApp();
// What the last NEW could not do, one line each: a user folder it could not create, a
// preferences file it could not read to its end. Each was posted as it happened.
const std::vector<std::string>& QoPyxNewProblems();
// The command line's port: remote commands come over a TCP listener on that port, whatever
// the preferences file says. 13000 without the record, 13001 for a port outside the range.
// The command line's "-p": a TCP listener on that port with connections allowed for this run
// (at least one); the preferences' own values are what a save of the preferences writes.
void QoPyxSetCommandPort(int32_t port, QoErr& err);
// The Ipc values the preferences file holds, when "-p" stands in for them in this run; null
// otherwise.
struct QoTPyxIpcFileValues {
  int32_t allowConnect, maxConnections, connectType;
  std::string socketName;
};
const QoTPyxIpcFileValues* QoPyxIpcFileValues();
// The Application's method table, in its order.
const QoTMethod* QoPyxAppMethods(int32_t* count);
const QoTMethod* QoPyxAppGfxMethods(int32_t* count);
const QoTMethod* QoPyxAppUiMethods(int32_t* count);
// Handlers reached directly.
QoWord QoPyxNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPyxSave(const char* path, QoWord data, QoWord arg, QoErr& err);

// Registry helpers (the config store under QO_APP_REG_KEY). A helper frees the field's old
// text and leaves it empty (null) when the value is missing; answers 0, or ENOENT.
int32_t QoPyxRegGetHome(char** field);
int32_t QoPyxRegGetHiResMapLoc(int32_t* field);
int32_t QoPyxRegGetHiResMapDB(char** field);
int32_t QoPyxRegGetDatabase(char** field);
int32_t QoPyxRegGetMsgp4(char** field);
int32_t QoPyxRegGetFacTle(char** field);
int32_t QoPyxRegSetDatabase(const char* text);

// Per-class copies of the report styles of the Vehicle folder.
void QoPyxMakeVehicleStyles(const char* userDir);

// The default unit set that NEW made for the Application's Units extension, which takes it.
QoTList* QoPyxTakeDefaultUnitSet();

// ---- path, timers, commands, propagators, exit
void QoAppGetPath(char** out, QoErr& err);
void QoAppSetPath(const char* path, QoErr& err);
// 1 when the object with this record is in the link list.
int32_t QoAppHasLinkOf(QoWord data);
// The Application's REFNOTIFY: an unloaded object leaves the link list and the clipboard.
QoWord QoAppRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAppGetWinInfo();
uint32_t QoAppSetTimer(uint32_t periodMs, void (*proc)(uint32_t id), QoWord ignored, QoErr& err);
int32_t QoAppKillTimer(uint32_t id, QoErr& err);
QoWord QoAppSystem(QoWord ignored, const char* cmdLine);
void QoPyxAddPropagator(const char* name, int32_t kind, QoTPropLoadFn load, QoTPropSaveFn save,
                        QoTPropPropagateFn propagate, QoTPropFreeFn free, QoTPropCompareFn compare,
                        QoTPropCopyFn copy, QoErr& err);
void QoPyxAppExit(const char* appPath, QoErr& err);
// 1 once MapDir fell back from the high-resolution maps to the normal ones.
int32_t QoPyxHiResFallback();

// Empties the process-wide state of the Application (tests).
void QoPyxResetForTest();
void QoAppResetForTest();
