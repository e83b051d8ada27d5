// Start-up registration of the central bodies and the named central-body functions, and
// its teardown.
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoUtList.h"

// home: the installation home (null: the platform's); propagators: the Application's
// propagator list or null; defaultName: the Application's CentralBodyName or null.
void QoPyxInitCentralBodies(const char* home, QoTList* propagators, const char* defaultName);
void QoPyxFreeCentralBodies(QoErr& err);
// Registers the named central-body functions that exist in this build; pairs already
// registered stay as they are.
void QoPyxRegisterCbFuncs(QoErr& err);
// The name under which a function is registered, searched in the registry's order (slot,
// then name); null when it is not. slot receives the entry's slot.
const char* QoPyxCbFuncName(QoTAsCbAnyFn fn, int32_t* slot);
