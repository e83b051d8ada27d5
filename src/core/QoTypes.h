// Basic types shared by every routine of the core.
#pragma once
#include <cstddef>
#include <cstdint>

// Error code written through the last parameter of nearly every routine; 0 is success.
using QoErr = uint32_t;

// A word that may carry a pointer: handler results and arguments, user data,
// list entries and referrer data are all pointer-sized.
using QoWord = intptr_t;
using QoUWord = uintptr_t;

#include "core/QoUtErrors.h"

// Error codes of the core.
enum : QoErr {
  QO_ERR_NONE = 0,
};
