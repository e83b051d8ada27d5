/*
 * Hooks the remote command handlers into the class system: it hands out the Application's method
 * table, builds the AsyncIPC extension rows, and adds method tables to classes that are already
 * registered. Presence is tested in two ways: QoPyxRemoteAsyncRows looks names up in the class
 * list it is given, while QoPyxRegisterRemote asks for class handles. The latter must therefore
 * run after the classes and their extensions exist, or it finds nothing to extend.
 */
#include "app/QoPyxRegRemote.h"

#include <cstring>
#include <string>

#include "app/QoPyxInit.h"
#include "core/QoUtObject.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoApRmtMsgCmds.h"
#include "remote/QoApRmtPrefs.h"
#include "remote/QoAtRmtMsg.h"
#include "remote/QoFaRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoPlRmtMsg.h"
#include "remote/QoRmtAsync.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoScRmtMsg.h"
#include "remote/QoSnRmtMsg.h"
#include "remote/QoVeLtRmtMsg.h"
#include "remote/QoVeRmtMsg.h"

namespace {

const QoTMethod kApp[] = {
    {"RemoteMessage", QoApRmtMsgAppRemoteMessage, 0},
    {"RMHInit", QoApRmtMsgRMHInit, 0},
    {"RMHCheck", QoApRmtMsgRMHCheck, 0},
    {"RMHClean", QoApRmtMsgRMHClean, 0},
    {"GetRMHPageValues", QoApRmtPrefsGet, 0},
    {"RMHPageApply", QoApRmtPrefsApply, 0},
    {"IPCAsyncWrite", QoApRmtMsgAsyncWrite, 0},
    {"IPCCmdInProgress", QoApRmtMsgInProgress, 0},
    {"AddBranchToString", QoApRmtMsgAddBranchToString, 0},
};

bool InBuild(std::span<const QoTPyxClassImpl> classes, const char* cls) {
  for (const QoTPyxClassImpl& c : classes)
    if (std::strcmp(c.name, cls) == 0) return true;
  return false;
}

// Which setters each class answers.
struct SetterRow {
  const char* cls;
  QoTPyxMethodsFn methods;
};
// One table serves a whole kind: the six vehicle classes share one, as do Facility and Target,
// Planet and Star, and the three radio classes Radar, Receiver and Transmitter.
const SetterRow kSetters[] = {
    {"Aircraft", QoRmtCnstrVehicleMethods},
    {"AreaTarget", QoRmtCnstrAreaMethods},
    {"Facility", QoRmtCnstrPlaceMethods},
    {"GroundVehicle", QoRmtCnstrVehicleMethods},
    {"LaunchVehicle", QoRmtCnstrVehicleMethods},
    {"Missile", QoRmtCnstrVehicleMethods},
    {"Planet", QoRmtCnstrBscMethods},
    {"Radar", QoRmtCnstrRadioMethods},
    {"Receiver", QoRmtCnstrRadioMethods},
    {"Satellite", QoRmtCnstrVehicleMethods},
    {"Sensor", QoRmtCnstrSensorMethods},
    {"Ship", QoRmtCnstrVehicleMethods},
    {"Star", QoRmtCnstrBscMethods},
    {"Target", QoRmtCnstrPlaceMethods},
    {"Transmitter", QoRmtCnstrRadioMethods},
};
// Only candidates: QoPyxRegisterRemote takes a name from here when the class also carries the
// AccessConstraints extension.
constexpr const char* kAccessClasses[] = {
    "AreaTarget", "Constellation", "Facility", "Planet",        "Sensor",        "Star",
    "Target",     "Satellite",     "Missile",  "MissileSystem", "LaunchVehicle", "Aircraft",
    "Ship",       "GroundVehicle", "Radar",    "Receiver",      "Transmitter"};
constexpr const char* kAsyncClasses[] = {"Scenario",
                                         "Satellite",
                                         "Missile",
                                         "LaunchVehicle",
                                         "Aircraft",
                                         "Ship",
                                         "GroundVehicle",
                                         "AreaTarget",
                                         "Facility",
                                         "Sensor",
                                         "Star",
                                         "Target",
                                         "Planet",
                                         "Chain",
                                         "Constellation",
                                         "Receiver",
                                         "Transmitter",
                                         "FigureOfMerit",
                                         "CoverageDefinition",
                                         "Radar"};

// With a null ext the table goes to the class by name; otherwise it goes to the named extension
// through the class's definition handle, and a class without a handle is passed over with no
// error.
void Add(const char* cls, const char* ext, QoTPyxMethodsFn fn, QoErr& err) {
  int32_t n = 0;
  const QoTMethod* t = fn(&n);
  QoErr e = 0;
  std::string what = std::string("remote commands ") + (ext ? ext : "methods") + " of " + cls;
  if (ext) {
    const QoTPyxClassHandles* h = QoPyxClassHandles(cls);
    if (!h) return;
    QoUtAddExtMethods(h->def, ext, t, n, e);
  } else {
    QoUtAddClassMethods(cls, t, n, e);
  }
  // The check stands first so that it runs for every result; with !err in front, short-circuiting
  // would skip it after the first failure. err keeps the first error, and later tables are still
  // added.
  if (QoPyxRegCheck(e, what) && !err) err = e;
}

}  // namespace

const QoTMethod* QoPyxRemoteAppMethods(int32_t* count) {
  // A null count is allowed; otherwise it receives 9, the size of the table.
  if (count) *count = static_cast<int32_t>(std::size(kApp));
  return kApp;
}

std::vector<QoTPyxTableRow> QoPyxRemoteAsyncRows(std::span<const QoTPyxClassImpl> classes) {
  // Application goes in without a look at classes, so an empty list still gives one row. For a
  // list of Ship and Satellite the result is Application, Satellite, Ship: the order comes from
  // kAsyncClasses, not from the caller.
  std::vector<QoTPyxTableRow> r = {{"Application", "AsyncIPC", 0, QoRmtAsyncAppMethods}};
  for (const char* c : kAsyncClasses)
    if (InBuild(classes, c)) r.push_back({c, "AsyncIPC", 0, QoRmtAsyncObjMethods});
  return r;
}

void QoPyxRegisterRemote(QoErr& err) {
  err = 0;
  QoApRmtMsgSetNameCheck(QoUiIsValidName);
  // Add does not look for the class when ext is null, so each call without an extension is guarded
  // here.
  for (const SetterRow& s : kSetters)
    if (QoPyxClassHandles(s.cls)) Add(s.cls, nullptr, s.methods, err);
  for (const char* c : kAccessClasses) {
    QoErr e = 0;
    if (QoPyxClassHandles(c) && QoUtClassHasExt(c, "AccessConstraints", e) == 1)
      Add(c, "AccessConstraints", QoIvRmtMsgConstraintMethods, err);
  }
  // A class may get several tables in turn: Scenario gets this one and QoScRmtMsgMethods below,
  // and Star gets its setters in the first loop and its own commands here.
  if (QoPyxClassHandles("Scenario")) Add("Scenario", nullptr, QoIvRmtMsgScenarioMethods, err);
  if (QoPyxClassHandles("Access")) Add("Access", nullptr, QoIvRmtMsgAccessMethods, err);
  if (QoPyxClassHandles("Star")) Add("Star", nullptr, QoStRmtMsgMethods, err);
  if (QoPyxClassHandles("Scenario")) Add("Scenario", nullptr, QoScRmtMsgMethods, err);
  if (QoPyxClassHandles("Facility")) Add("Facility", nullptr, QoFaRmtMsgMethods, err);
  if (QoPyxClassHandles("Target")) Add("Target", nullptr, QoFaRmtMsgMethods, err);
  if (QoPyxClassHandles("AreaTarget")) Add("AreaTarget", nullptr, QoAtRmtMsgMethods, err);
  if (QoPyxClassHandles("Planet")) Add("Planet", nullptr, QoPlRmtMsgMethods, err);
  for (const char* c :
       {"Aircraft", "GroundVehicle", "LaunchVehicle", "Missile", "Satellite", "Ship"})
    if (QoPyxClassHandles(c)) Add(c, nullptr, QoVeRmtMsgMethods, err);
  if (QoPyxClassHandles("Sensor")) Add("Sensor", nullptr, QoSnRmtMsgMethods, err);
  {
    QoErr e = 0;
    // The commands go on the extension, not on the class, so a Satellite without Lifetime gets
    // none of them.
    if (QoPyxClassHandles("Satellite") && QoUtClassHasExt("Satellite", "Lifetime", e) == 1)
      Add("Satellite", "Lifetime", QoVeLtRmtMsgMethods, err);
  }
}
