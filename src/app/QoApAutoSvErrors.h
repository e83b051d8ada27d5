// The error codes of auto-save and recovery.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_AUTOSAVE(X) \
  X(QO_ERR_AUTOSAVE_OFF, 14000, "auto-save is off") \
  X(QO_ERR_AUTOSAVE_NO_PATH, 14001, "the auto-save has no object path or no settings") \
  X(QO_ERR_AUTOSAVE_NO_DIR, 14003, "there is no usable auto-save folder") \
  X(QO_ERR_AUTOSAVE_DECLINED, 14004, "the user declined the recovery")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_AUTOSAVE)
