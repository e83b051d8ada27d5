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

// Error codes of the core.
enum : QoErr {
  QO_ERR_NONE = 0,
  QO_ERR_NULL_ARG = 3,
  QO_ERR_NULL_OUT = 4,
  QO_ERR_STACK_MEM = 9,
  QO_ERR_STACK_NULL = 11,
  QO_ERR_STACK_EMPTY = 12,
  QO_ERR_NO_MEMORY = 13,
  QO_ERR_OPEN_FILE = 16,
  QO_ERR_BAD_COUNT = 20,
  QO_ERR_NOT_LIST = 10001,
};
