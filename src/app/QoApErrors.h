// The error codes of the Application object and its preferences.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_APP(X) \
  X(QO_APP_ERR_STARTUP, 1, "the start-up data is not found, or the menu item is of no known kind") \
  X(QO_APP_ERR_TIME_TEXT, 28, "the time text holds no number") \
  X(QO_APP_ERR_NO_VEHICLE, 4000, "an end of the pair is missing or is no vehicle") \
  X(QO_APP_ERR_NO_PREFS_FILE, 7000, "there is no preferences file to read the sensor settings from") \
  X(QO_ERR_APP_NO_RECORD, 13000, "the Application has no record or no propagator list") \
  X(QO_ERR_APP_NULL_ARG, 13001, "a required argument is missing or out of range") \
  X(QO_ERR_APP_NO_HIRES, 13003, "high-resolution maps are not available") \
  X(QO_ERR_APP_DUP_PROP, 13004, "a propagator of that name is already registered") \
  X(QO_ERR_APP_NO_PATH, 14000, "the Application's folder is not set yet") \
  X(QO_ERR_APP_PATH_ARG, 14001, "a required path or argument is missing") \
  X(QO_ERR_APP_PREFS_FILE, 14003, "the preferences file cannot be opened, read or written") \
  X(QO_APP_ERR_MENU_REFUSED, -1, "the menu command is refused")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_APP)
