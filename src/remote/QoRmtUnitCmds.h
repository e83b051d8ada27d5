// The scenario's unit commands: SETGUIUNITS and SETREPORTUNITS set the unit of one dimension
// in the scenario's current or report unit set, SHOWUNITS lists a set or the connection's
// own units.
#pragma once
#include <cstdint>

#include "core/QoRmtMsg.h"

// mode 0 SETGUIUNITS, 1 SETREPORTUNITS. Sets the command's status.
void QoRmtSetUnits(const char* path, QoTRmtMsg* msg, int32_t mode);
void QoRmtShowUnits(const char* path, QoTRmtMsg* msg);
// The unit id a keyword names within a dimension keyword's row, or -1; the dimension id
// through `dimId` (-1 for an unknown dimension keyword). Both keywords upper-case.
int32_t QoRmtUnitKeyword(const char* dimension, const char* unit, int32_t* dimId);
