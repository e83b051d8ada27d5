// Output processing of a published vehicle: on each animation cycle an Entity State is sent
// at the first cycle, on the heartbeat and when the dead-reckoned state drifts beyond the
// distance threshold; a vehicle that loses its state or unloads sends one deactivation.
#pragma once
#include "addons/dis/QoDISVehicle.h"
#include "core/QoTypes.h"

struct QoTVehicle;

// One animation cycle at epoch seconds t: 0, or the failing step's status.
int32_t QoDISVehicleOutput(const char* path, QoTDISVehicle* v, double t);
// At the vehicle's unload: the last PDU, marked deactivated, when it ever sent.
void QoDISShutdown(const char* path, QoTDISVehicle* v);
// The element set at t from the path's state (pos, vel) and attitude.
void QoDISMakeElementSet(QoTVehicle* veh, double t, const double pos[3], const double vel[3],
                         QoTDeadReckonSeg* dr, QoErr& err);
void QoDISCopyElementSet(const QoTDeadReckonSeg* dr, QoTDISEState* s);
// Fills the vehicle's PDU record from its Entity State and sends it: 0 or -1.
int32_t QoDISSendEState(const char* path, QoTDISVehicle* v, double t);
