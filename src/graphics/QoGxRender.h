// The renderer: painting a window's display list into its two cached layers, the drawing
// attribute state, the plain element types, the rubber band and text extents.
//
// Painting: the static layer is rebuilt only when a static segment changed or a redraw is
// forced; every paint copies it into the dynamic layer and draws the dynamic segments over
// the copy. All primitives convert their points into one shared buffer.
#pragma once
#include <cstdint>

#include "graphics/QoGxDevice.h"

// Installs the renderer table of the device (types 0..25).
void QoGxRenderInstall();
// The renderers of the map elements (types 11..15), kept across devices: the map library
// installs them, every device made afterwards draws with them.
void QoGxSetMapRenderer(int32_t type, QoTGxRenderFn fn);
void QoGxRenderFreeBuffers();
void QoGxPaletteInit(uint32_t palette[256]);

// Paints the window from the root segment.
void QoGxPaint(QoTGxWindow* window, int32_t rootId);
// 1 when a paint would draw: there is a canvas to draw onto, or renderers that need none.
// 0 in a run with no display that has saved no picture yet.
int32_t QoGxCanPaint();
// Presents the dynamic layer on the screen (installed by the shell); nothing without one.
using QoTGxPresentFn = void (*)(QoTGxWindow* window, QoGxCanvas* layer);
void QoGxSetPresent(QoTGxPresentFn fn);
void QoGxDrawElement(QoTGxSegment* seg, QoTGxElement* elem, QoTGxWindow* window);

// ---- attribute state
struct QoTGxAttributes {
  int32_t color;      // -1 after a reset
  int32_t lineWidth;  // pixels
  int32_t lineStyle;
  int32_t fillStyle;  // -1 after a reset
  int32_t font;       // -1 after a reset
};
void QoGxResetAttributes();
const QoTGxAttributes& QoGxAttributes();
void QoGxApplyPen(int32_t style, int32_t width, int32_t colorIndex);
void QoGxApplyFillStyle(int32_t style);
void QoGxThinSolidPen();
// The colour index drawn with after the pen's wrap rule (1 for two-colour tables, else 0).
int32_t QoGxPenColorIndex(int32_t index);

// ---- layers
// (Re)makes the palette bitmap and the two layers at the client size; sets force-redraw.
void QoGxLayersMake(QoTGxWindow* window);
// Fills the target's whole picture with the colour of the index.
void QoGxSetBackground(int32_t colorIndex);
// The canvas being drawn into, made when missing (null without a backend).
QoGxCanvas* QoGxTarget();

// ---- primitives (on the current window's target)
void QoGxDrawPolyline(const QoTGxPolyRec* rec);
void QoGxDrawPolygon(const QoTGxPolyRec* rec);
void QoGxDrawText(const QoTGxTextRec* rec);
// World or pixel point to the target's pixels; pixel points on printers are scaled from
// the window to the page.
QoTGxPt QoGxToPixel(double x, double y, int32_t pixel);
// Draws pixel points as polyline runs broken where a point lies 8192 or more pixels out.
void QoGxDrawPixelRuns(const QoTGxPt* pts, int32_t n);
// The shared point buffer (31998 points).
QoTGxPt* QoGxPointBuffer();

// Pixel size of a text in the display's font; 0, 0 on failure.
void QoGxWin32TextExtent(const char* text, QoWord reserved, int32_t* width, int32_t* height);

// ---- rubber band (modes 0 line, 1 box of 2:1, 2 free box); state: start x, y, end x, y,
// box left, top, width, height
void QoGxRubberBandStart(QoTGxWindow* window, int32_t mode, int32_t state[8], double point[2]);
void QoGxRubberBandMove(QoTGxWindow* window, int32_t mode, int32_t state[8], double point[2]);
void QoGxRubberBandEnd(QoTGxWindow* window, int32_t mode, int32_t state[8], double point[2]);
