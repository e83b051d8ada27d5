// Start-up rows of the vehicles: the class rows of the six vehicle classes, the generic
// Vehicle and MissileSystem, and the propagator rows with the drivers' functions.
#pragma once
#include <span>

#include "app/QoPyxRegister.h"
#include "core/QoTypes.h"

// The vehicle classes' rows of the class catalogue (Vehicle sets the family after its
// group is placed).
std::span<const QoTPyxClassImpl> QoPyxVehicleClassRows();
// Attaches the drivers' functions to the propagator rows and adds every row to the
// Application's list; each row that does not take is logged.
void QoPyxRegisterVehiclePropagators();
// The method table of MissileSystem.
const QoTMethod* QoPyxMissileSystemMethods(int32_t* count);
