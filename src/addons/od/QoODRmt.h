// The KELM remote commands of satellites, facilities and the scenario. Every word of a
// command is checked first; only a command that is right as a whole changes anything.
#pragma once
#include "core/QoTypes.h"

QoWord QoVeODRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaODRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
