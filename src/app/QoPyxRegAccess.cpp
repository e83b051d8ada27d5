/*
 * Connects access computation to the rest of the program at start-up. One step registers the
 * constraint types, common ones first and then those of vehicles, sensors, links and radar, and
 * answers a note comparing the result with the catalogue. Another step collects method table rows
 * for the classes present in the build, registers them together and installs the access hooks of
 * the scenario file and the reports. The class sets used come from QoPyxRegisterConstraints, which
 * must have run before. QoPyxFreeAccess resets the lists and takes the hooks out again.
 */
#include "app/QoPyxRegAccess.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "addons/comm/QoRcCnstr.h"
#include "addons/radar/QoRdrCnst.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxRegPlaces.h"
#include "app/QoPyxRegSensors.h"
#include "app/QoPyxRegister.h"
#include "objects/access/QoIvAccFile.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvGfx.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/scenario/QoScFile.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeConstr.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptIpc.h"

namespace {

// The classes that carry the extension; the equipment among them takes its own variant.
struct ExtRow {
  const char* cls;
  bool equipment;
};
constexpr ExtRow kExtClasses[] = {
    {"AreaTarget", false}, {"Constellation", false}, {"Facility", false},      {"Planet", false},
    {"Sensor", true},      {"Star", false},          {"Target", false},        {"Satellite", false},
    {"Missile", false},    {"MissileSystem", false}, {"LaunchVehicle", false}, {"Aircraft", false},
    {"Ship", false},       {"GroundVehicle", false}, {"Radar", false},         {"Receiver", true},
    {"Transmitter", true},
};

// The vehicles answer the access search with their path's states.
constexpr const char* kVehicleClasses[] = {"Aircraft", "GroundVehicle", "LaunchVehicle",
                                           "Missile",  "Satellite",     "Ship"};

// Tells whether the build's class catalogue holds the class, by exact name. It is also handed to
// the common registration as its class filter.
bool HasImpl(const char* cls) {
  for (const QoTPyxClassImpl& c : QoPyxCatalog().classes)
    if (std::strcmp(c.name, cls) == 0) return true;
  return false;
}

// What of the catalogue is registered, and what is not, class by class.
std::string CatalogueNote(int32_t common) {
  // The mere presence of the variable counts, even with an empty value. The same flag goes to the
  // name lists and to the total, so both describe the same catalogue.
  const bool iq = std::getenv("PYX_IQ_COEFF") != nullptr;
  int32_t registered = 0;
  std::string missing;
  for (const std::string& cls : QoIvCatalogueClasses()) {
    const std::vector<std::string> names = QoIvCatalogueNames(cls.c_str(), iq);
    QoTList* types = QoIvConstraintTypesOf(cls.c_str());
    int32_t absent = 0;
    // Each catalogue name is looked up on its own, because a registered type need not be in the
    // catalogue and comparing the two counts could hide a gap. With 2 of 30 names not found, the
    // note gets "Radar 2 of 30".
    for (const std::string& n : names)
      if (!QoIvFindConstraintType(cls.c_str(), n.c_str())) ++absent;
    // Counts what the class has registered, whether catalogued or not; a class without a list adds
    // nothing.
    registered += types ? types->count : 0;
    if (absent == 0) continue;
    missing += (missing.empty() ? "" : ", ") + cls + " " + std::to_string(absent) + " of " +
               std::to_string(names.size());
  }
  std::string note = std::to_string(registered) +
                     " constraint types registered for the access-capable classes (" +
                     std::to_string(common) + " with the common evaluators) of the catalogue's " +
                     std::to_string(QoIvCatalogueCount(iq));
  if (missing.empty()) return note + "; every type of the catalogue is registered";
  return note + "; not registered in this build yet: " + missing;
}

}  // namespace

std::string QoPyxRegisterAccessConstraints(QoErr& err) {
  err = 0;
  QoErr e = 0;
  // The class sets are reached through QoPyxConstraintClassSet, which gives null lists until the
  // places' registration has built them. The returned number goes into the note. A failure here or
  // in a later step does not stop the steps after it, and err keeps the first code.
  const int32_t common = QoIvRegisterCommonTypes(QoPyxConstraintClassSet, HasImpl, e);
  if (e) err = e;
  // The classes' own types come after the common ones.
  if (QoErr ve = 0; QoVeRegisterConstraints(QoPyxConstraintClassSet, ve), ve && !err) err = ve;
  if (QoErr se = 0; QoPyxRegisterSensorConstraints(se), se && !err) err = se;
  if (QoErr ce = 0; QoRcRegisterLinkConstraints(QoPyxConstraintClassSet, ce), ce && !err) err = ce;
  // Radar types are registered just where the build has the Radar class, so a build without it
  // reports no error for them.
  if (HasImpl("Radar"))
    if (QoErr re = 0; QoRdrRegisterCatalogue(QoPyxConstraintClassSet, re), re && !err) err = re;
  return CatalogueNote(common);
}

void QoPyxRegisterAccessExts(QoErr& err) {
  err = 0;
  std::vector<QoTPyxTableRow> rows;
  for (const ExtRow& r : kExtClasses) {
    // Only the classes of this build: a class without its own table has no objects.
    if (!HasImpl(r.cls) || !QoPyxClassHandles(r.cls)) continue;
    // Equipment is tested first in the choice below, then Radar, and the remaining classes share
    // the general methods. A class marked as equipment would thus get the equipment table even if
    // it were the radar.
    const bool radar = std::strcmp(r.cls, "Radar") == 0;
    rows.push_back({r.cls, "AccessConstraints", 0,
                    r.equipment ? QoIvObjConstrEquipmentMethods
                    : radar     ? QoRdrObjConstrMethods
                                : QoIvObjConstrMethods});
    rows.push_back({r.cls, "AccessConstraints", 1, QoIvRemoveAllAccessMethods});
  }
  if (QoPyxClassHandles("Access")) {
    rows.push_back({"Access", nullptr, 0, QoIvAccFileMethods});
    rows.push_back({"Access", nullptr, 0, QoIvAnimMethods});
  }
  if (QoPyxClassHandles("Scenario"))
    rows.push_back({"Scenario", nullptr, 0, QoIvRemoveAllAccessMethods});
  for (const char* cls : kVehicleClasses)
    if (HasImpl(cls) && QoPyxClassHandles(cls))
      rows.push_back({cls, nullptr, 0, QoVeAccessStateMethods});
  for (const char* cls : kVehicleClasses)
    if (HasImpl(cls) && QoPyxClassHandles(cls))
      rows.push_back({cls, nullptr, 0, QoVeConstrMethods});
  if (QoPyxClassHandles("Scenario"))
    rows.push_back({"Scenario", nullptr, 0, QoIvScenarioAccessMethods});
  // The failure list is shared with earlier registrations, so its size is noted first. If it held
  // 2 entries and now holds 4, entry 2 is the first new one and gives err its code; old failures
  // are not reported again.
  const size_t before = QoPyxRegFailures().size();
  QoPyxRegisterTables(rows, "access");
  if (QoPyxRegFailures().size() > before) err = QoPyxRegFailures()[before].code;
  // The shared list of access-capable classes is built from the extensions just added.
  QoIvExtReset();
  // the scenario's access file, and the report commands over object paths
  QoScSetAccessLoader(QoIvAccessFileLoad);
  QoRptSetAccessFinder(QoIvAccessFinder);
  QoRptSetAccessLabeler(QoIvAccessLabeler);
}

// Undoes QoPyxRegisterAccessExts: the shared lists are reset and the three hooks set back to null,
// so that scenario loading and reports no longer call into access.
void QoPyxFreeAccess(QoErr& err) {
  err = 0;
  QoIvExtReset();
  QoIvObjConstrReset();
  QoScSetAccessLoader(nullptr);
  QoRptSetAccessFinder(nullptr);
  QoRptSetAccessLabeler(nullptr);
}
