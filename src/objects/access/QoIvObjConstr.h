// The AccessConstraints extension's tables in their registration order, its block of the
// object file, and the equipment's view of its list while it schedules.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// The two variants: plain and equipment (sensors, receivers, transmitters); the radar's is
// the plain one with its own list filters (addons/radar). The remote command entries are
// added to them by the remote command registration.
const QoTMethod* QoIvObjConstrMethods(int32_t* count);
const QoTMethod* QoIvObjConstrEquipmentMethods(int32_t* count);

QoWord QoIvSaveAccessConstraintsExt(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvLoadAccessConstraintsExt(const char* path, QoWord data, QoWord arg, QoErr& err);

// 1 when the entry holds a value that did not read on load (kept as its text, failing
// closed until it reads).
int32_t QoIvObjConstraintPending(const void* entry);
// Frees the equipment's filtered lists (tests and teardown).
void QoIvObjConstrReset();
