// The command handler of facilities and targets, and the colour, marker and constraint
// commands that area targets share with it.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

QoWord QoFaRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoFaRmtMsgMethods(int32_t* count);  // RemoteMessage

// The colour fields a SETCOLOR may set; a null field is not the object's.
struct QoTRmtPlaceColors {
  int32_t* marker;
  int32_t* label;
  int32_t* polygon;
};
// SETCOLOR <colour> [LABEL|MARKER|POLYGON]: a number is a colour index, a name goes through
// GetColorIndex. No target word sets every field the object has.
void QoRmtPlaceSetColor(const char* path, QoTRmtMsg* msg, const QoTRmtPlaceColors& colors);
// MARKER <style> | MARKER CUSTOM <file>: the built-in styles, or a bitmap file's style from
// the Application's marker list (added to it when new).
void QoRmtPlaceMarker(const char* path, QoTRmtMsg* msg, int32_t* markerStyle);
// SETCONSTRAINT <name> [values] through the setter the name routes to; area targets have no
// sun-constraint setter and route "GMT" to the basic one.
void QoRmtPlaceSetConstraint(const char* path, QoTRmtMsg* msg, int32_t area);
// Sends the constraint command to the named setter; redraws (with the children when `down`)
// when the setter reports no error, and fails with the setter's text when it does.
void QoRmtConstraintSend(const char* path, QoTRmtMsg* msg, const char* setter, bool down);
