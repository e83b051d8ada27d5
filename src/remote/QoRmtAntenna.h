// The antenna sub-commands that transmitters, receivers and radars hand on: SETANTENNA,
// SETANTORIENT and SETCOMMGFX. The object answers GetAntennaData (its antenna slot),
// CurrUnits (its unit set) and, for the map graphics, GetAntGfx.
#pragma once
#include "core/QoRmtMsg.h"

// Each sets the command's status: success on entry, failure on any error; none posts.
void QoRmtAntennaDefine(const char* path, QoTRmtMsg* msg);
void QoRmtAntennaOrientation(const char* path, QoTRmtMsg* msg);
void QoRmtAntennaGraphics(const char* path, QoTRmtMsg* msg);
