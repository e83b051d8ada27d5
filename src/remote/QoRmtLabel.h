// The small commands the class handlers share: LABEL in its variants, and SUBOBJUNLOAD
// (RENAME is in QoRmtRename.h). The vehicle handlers use them too.
#pragma once
#include <string>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"

// The word upper-cased.
std::string QoRmtUpper(std::string word);
// A finite number that fills the whole word.
bool QoRmtNumber(const std::string& word, double& value);
// A count read from a command: a whole number from lo to hi that fills the word. Otherwise
// false, and the refusal is posted naming the command, what the count counts and its range.
bool QoRmtCount(const std::string& word, long lo, long hi, const char* command, const char* what,
                long& value);
// Posts the text of a failed command by its error: 15003 "Invalid value: %s for %s", 15001
// "Unrecognized parameter: ...", 15002 "Missing parameter: ...", any other
// "Error Processing: ..."; the first %s is the argument text, the second the command's name.
void QoRmtPostArgError(QoErr code, const char* args, const char* command);

// LABEL ON|OFF|TOGGLE. Each sets the command's status; an unknown word posts
// "Unrecognized parameter: %s for LABEL". A label already in the asked state sends nothing.
// The scenario: exact words, the display flags sent to every object below it.
void QoScRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
// The planet and the area target take the words by their beginnings (ONWARD is ON).
void QoPlRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
void QoAtRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
// Facilities and targets: exact words.
void QoFaRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);
// Vehicles: exact words, the flag of the vehicle's own graphics (never the scenario's).
void QoVeRmtLabel(const char* path, QoWord data, QoTRmtMsg* msg);

// SUBOBJUNLOAD: removes every object below the named one except its accesses; always
// succeeds (objects that cannot be found or unloaded are passed over).
void QoRmtSubObjUnload(const char* path, QoTRmtMsg* msg);
