// What every object that draws on the map does when one of its segments is picked: its
// segments' pick function sends the object "ObjectPicked", and the object's answer names it in
// the information line, selects it in the browser and, for a right click, opens its menu.
#pragma once
#include "core/QoTypes.h"
#include "graphics/QoGxSeg.h"

// The pick function of an object's segments (QoGxSegSetPickHandler): `data` is the object's
// instance data, sent "ObjectPicked" (Local) with the pick. Nothing for data of no object.
void QoGxPickToObject(QoTGxPickArg* arg, QoWord data);

// The common part of an object's "ObjectPicked": "UiSetInfoMsg" (UpLocal) with its name,
// "BrowserSelect" (Up) with its path and, when the pick's button is 3 (right), "ContextMenu"
// (Up) with the pick. 1 when it was a right click, which asks for nothing more.
int32_t QoGxShowPickedObject(const char* path, QoTGxPickArg* pick);
