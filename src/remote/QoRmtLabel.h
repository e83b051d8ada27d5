// The small commands the class handlers share: LABEL in its variants, and SUBOBJUNLOAD
// (RENAME is in QoRmtRename.h). The vehicle handlers use them too.
#pragma once
#include "core/QoTypes.h"
#include "time/QoRmtMsg.h"

// LABEL ON|OFF|TOGGLE. Each sets the command's status; an unknown word posts
// "Unrecognized parameter: %s for LABEL". A label already in the asked state sends nothing.
// The scenario: exact words, the display flags sent to every object below it.
void QoScRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
// The planet and the area target take the words by their beginnings (ONWARD is ON).
void QoPlRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
void QoAtRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
// Facilities and targets: exact words.
void QoFaRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);

// SUBOBJUNLOAD: removes every object below the named one except its accesses; always
// succeeds (objects that cannot be found or unloaded are passed over).
void QoRmtSubObjUnload(const char* path, QoTRmtMsg* msg);
