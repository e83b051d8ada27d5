// The Access class: one object per computed pair under the scenario's "Access" slot.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvOps.h"

// NEW, UNLOAD, AccessTimes, FromPath, OrderReversed and ToPath of the class.
const QoTMethod* QoIvAccessMethods(int32_t* count);
