/*
 * Holds the class rows of the vehicles and brings their propagators into the Application's list.
 * Registration has two passes: the drivers first attach their functions to the shared propagator
 * rows, then those rows are read and added one by one. A failure in either pass is posted as a
 * warning and the pass goes on.
 */
#include "app/QoPyxRegVehicles.h"

#include <string>
#include <vector>

#include "addons/od/QoVeOD.h"
#include "app/QoPyx.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/vehicles/QoMsSystem.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVeSvc.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeRocket.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"

namespace {

// Constant-initialised: the class catalogue reads it during static initialisation.
constexpr QoTPyxClassImpl kRows[] = {
    {"Aircraft", QoVeAircraftMethods, QoVeSvcAddAircraft},
    {"GroundVehicle", QoVeGroundVehicleMethods, QoVeSvcAddGroundVehicle},
    {"LaunchVehicle", QoVeLaunchVehicleMethods, QoVeSvcAddLaunchVehicle},
    {"Satellite", QoVeSatelliteMethods, QoVeSvcAddSatellite},
    {"Ship", QoVeShipMethods, QoVeSvcAddShip},
    {"Vehicle", QoVeGenericMethods, QoVeSvcAddVehicle},
    {"MissileSystem", QoPyxMissileSystemMethods, nullptr},
    {"Missile", QoVeMissileMethods, QoVeSvcAddMissile},
};

// The drivers that attach their functions to the rows, in this order.
struct Driver {
  // Used only in the warning text, to say which driver failed.
  const char* what;
  void (*attach)(QoErr& err);
};
constexpr Driver kDrivers[] = {
    {"analytic", QoVeRegisterOrbitRows},        {"SGP4", QoVeRegisterMsgp4Rows},
    {"great-arc", QoVeRegisterGtArcRow},        {"dead-reckoning", QoVeRegisterDeadReckonRow},
    {"launch", QoVeRegisterLaunchRows},         {"long-term", QoVeRegisterTolvikRow},
    {"high-precision", QoVeRegisterVorlRow},    {"external-ephemeris", QoVeRegisterExtEphemRows},
    {"orbit-determination", QoVeODRegisterRows}};

}  // namespace

// Forwards to the missile system's own table, so that the row above can use a function declared in
// this module's header.
const QoTMethod* QoPyxMissileSystemMethods(int32_t* count) { return QoMSSystemMethods(count); }

// The order of these rows does not decide the order of registration: QoPyxRegisterClasses walks
// the class tree and finds each row by name.
std::span<const QoTPyxClassImpl> QoPyxVehicleClassRows() { return kRows; }

void QoPyxRegisterVehiclePropagators() {
  for (const Driver& d : kDrivers) {
    if (!d.attach) continue;
    // A fresh error for each driver keeps one failure from being reported again for the next.
    QoErr err = 0;
    d.attach(err);
    if (err)
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, err, __FILE__, __LINE__,
                  "The %s propagators did not attach their functions (error %u).", d.what, err);
  }
  // This must follow the loop above, since the function pointers are taken from the rows here; a
  // driver that attached later would not be seen by this pass.
  for (const QoTPropagator& r : QoVePropagatorRows()) {
    QoErr err = 0;
    QoPyxAddPropagator(r.name, r.kind, r.load, r.save, r.propagate, r.free, r.compare, r.copy, err);
    if (err)
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, err, __FILE__, __LINE__,
                  "Propagator %s was not registered (error %u).", r.name, err);
  }
}
