// The radar's remote commands: SETCONSTRAINT, SETRDRDEFN, SETRDRSYSTEM, SETRDROPTIONS,
// SETRDRGAINLOSS, SETRDRSEARCHTRACK, SETRDRSAR, SETRDRGFX, the antenna sub-commands and
// RENAME. A command reads and checks every word before it changes anything, and the derived
// waveform values are derived again after each change.
#pragma once
#include "core/QoUtObject.h"

// RemoteMessage of the Radar class.
QoWord QoRdrRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
