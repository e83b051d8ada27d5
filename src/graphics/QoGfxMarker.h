// Marker styles of the Application's marker list: the built-in shapes and bitmap files
// that objects draw their positions with, the process-wide style table and the highlight
// frames.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxCanvas.h"

enum : int32_t { QO_GFX_MARKER_BUILTIN = 0, QO_GFX_MARKER_BITMAP = 1 };

// Draws a built-in shape: (size, x, y in world units).
using QoTGfxMarkerDrawFn = void (*)(double size, double x, double y);

struct QoTGfxMarkerStyle {
  int32_t id;
  int32_t kind;         // 0 built-in, 1 bitmap file (2 is drawn like 1)
  char* name;           // owned: the style name or the bitmap's path
  QoTGxBitmap* bitmap;  // owned, loaded on first use
  int32_t depth, height, width;
  QoWord displayDraw;  // QoTGfxMarkerDrawFn or 0
  QoWord reserved;
  QoWord printDraw;  // QoTGfxMarkerDrawFn or 0
};

// A new style with a copy of the name; free it with QoGfxMarkerStyleFree (a list's free
// function).
QoTGfxMarkerStyle* QoGfxMarkerStyleNew(int32_t id, int32_t kind, const char* name,
                                       QoWord displayDraw, QoWord reserved, QoWord printDraw);
// 3 for a null style.
void QoGfxMarkerStyleFree(void* style, QoErr& err);
// Fills the table (made when *table is null) with the six built-in styles, one bitmap style
// per file beginning with "m" of each directory (sorted), then "None"; installs it for
// drawing. The caller owns the table it passed in; a table made here for drawing alone is
// the device's.
void QoGfxMarkerTableInit(const char* const* dirs, QoTList** table);
QoTGfxMarkerStyle* QoGfxMarkerStyleFind(int32_t id, QoTList* table);
// The table markers are drawn from (null before any init).
QoTList* QoGfxMarkerTable();
// Frees the drawing table when the device made it, else only forgets it.
void QoGfxMarkerTableFree();
// Forgets the table when it is the one installed (its owner is about to delete it).
void QoGfxMarkerTableForget(QoTList* table);
void QoGfxMarkerBitmapLoad(QoTGfxMarkerStyle* style);
void QoGxDrawMarker(double x, double y, int32_t styleId);
// Printer drawing of a marker (built-in shapes at size 5, bitmaps enlarged).
void QoGxPrintMarker(double x, double y, int32_t styleId, int32_t bandWidth);
// Highlight frame around the pixel point: value 2 round, any other square.
void QoGxHighlightFrame(int32_t width, int32_t height, int32_t px, int32_t py, int32_t value);
