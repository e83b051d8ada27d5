// Marker styles of the Application's marker list: the built-in shapes and bitmap files
// that objects draw their positions with.
#pragma once
#include "core/QoTypes.h"

enum : int32_t { QO_GFX_MARKER_BUILTIN = 0, QO_GFX_MARKER_BITMAP = 1 };

struct QoTGfxMarkerStyle {
  int32_t id;
  int32_t kind;  // 0 built-in, 1 bitmap file
  char* name;    // owned
  QoWord displayDraw;
  QoWord reserved;
  QoWord printDraw;
};

// A new style with a copy of the name; free it with QoGfxMarkerStyleFree (a list's free
// function).
QoTGfxMarkerStyle* QoGfxMarkerStyleNew(int32_t id, int32_t kind, const char* name, QoWord displayDraw,
                                       QoWord reserved, QoWord printDraw);
void QoGfxMarkerStyleFree(void* style, QoErr& err);
