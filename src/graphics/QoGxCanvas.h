// The drawing device: what painting draws on. A canvas is one off-screen layer of a
// drawing window (32-bit pixels) or a printer page; the renderer converts every element
// to pixels and hands the canvas integer points, so backends only rasterise.
//
// The backend that makes canvases is installed by the render library (QPainter on QImage,
// QPdfWriter pages) or by the recorder (QoGxRecord.h) for tests without Qt. Without one,
// painting walks the display list and draws nothing.
//
// Stand-ins for the Windows drawing layer, and why:
// - device contexts, pens, brushes: SetPen / SetFill on the canvas (one state per canvas,
//   as a device context has one selected pen and brush);
// - DIB sections of the palette: 32-bit layers; the 256-entry palette stays as data and
//   indexed bitmaps are expanded through their colour table when blitted;
// - alternate-fill polygons and clip regions: even-odd polygons and a polygon clip;
// - BitBlt between layers: CopyFrom; the inverting raster operation of the rubber band:
//   XorLine / XorRect;
// - the printer device context: a canvas of kind QO_GX_CANVAS_PRINTER.
#pragma once
#include <cstdint>
#include <vector>

#include "core/QoTypes.h"

enum : int32_t { QO_GX_CANVAS_DISPLAY = 0, QO_GX_CANVAS_PRINTER = 1 };

// Pen styles (as the line-style element gives them).
enum : int32_t {
  QO_GX_PEN_SOLID = 0,
  QO_GX_PEN_DASH = 1,
  QO_GX_PEN_DOT = 2,
  QO_GX_PEN_DASHDOT = 3,
  QO_GX_PEN_DASHDOTDOT = 4,
  QO_GX_PEN_NULL = 5,
};

// Brush kinds: solid, the six hatches of the fill styles 1..6, or none.
enum : int32_t {
  QO_GX_BRUSH_SOLID = 0,
  QO_GX_BRUSH_VERTICAL = 1,
  QO_GX_BRUSH_HORIZONTAL = 2,
  QO_GX_BRUSH_FDIAGONAL = 3,
  QO_GX_BRUSH_BDIAGONAL = 4,
  QO_GX_BRUSH_CROSS = 5,
  QO_GX_BRUSH_DIAGCROSS = 6,
  QO_GX_BRUSH_NONE = -1,
};

struct QoTGxPt {
  int32_t x, y;
};

// A bitmap: layers' pictures, background images and bitmap markers. Rows are kept top
// row first in memory; 8-bit bitmaps carry their colour table.
struct QoTGxBitmap {
  char* fileName;  // owned or null
  int32_t width, height;
  int32_t depth;              // 8, 24 or 32
  int32_t colorCount;         // entries of the colour table used
  uint32_t colors[256];       // 0x00rrggbb
  std::vector<uint8_t> bits;  // 8-bit: one index a pixel; else 0x00rrggbb words as 4 bytes
  int32_t kind;               // 1 static layer, 100 dynamic layer, 0 others
  double rolledLon;           // the centre longitude a world image was last rolled to
  int32_t changed;
  uint8_t Index(int32_t x, int32_t y) const { return bits[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t Rgb(int32_t x, int32_t y) const;  // of any depth
};

// Text metrics of a canvas's current font, in pixels.
struct QoTGxTextMetrics {
  int32_t height;  // line height
  int32_t externalLeading;
  int32_t maxCharWidth;
  int32_t aveCharWidth;
};

class QoGxCanvas {
 public:
  virtual ~QoGxCanvas() = default;
  virtual int32_t Kind() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Colour as 0x02bbggrr (the palette-relative form of the colour table).
  virtual void SetPen(uint32_t color, int32_t style, int32_t width) = 0;
  // Brush and the pen that outlines filled shapes (width 0: one pixel).
  virtual void SetFill(uint32_t color, int32_t brush, uint32_t penColor, int32_t penWidth) = 0;
  virtual void Polyline(const QoTGxPt* p, int32_t n) = 0;
  // Filled with the fill brush, even-odd, outlined with the fill pen.
  virtual void Polygon(const QoTGxPt* p, int32_t n) = 0;
  // Clips every later drawing to the even-odd polygon; n 0 removes the clip.
  virtual void ClipPolygon(const QoTGxPt* p, int32_t n) = 0;
  virtual void ClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        uint32_t color) = 0;
  // Text in the pen colour, transparent background, top-left aligned in the box; lines at
  // line feeds.
  virtual void Text(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text) = 0;
  // Font of the given pixel height and average width (printers); 0, 0 the default font.
  virtual void SetFont(int32_t height, int32_t aveWidth) = 0;
  virtual QoTGxTextMetrics Metrics() = 0;
  // Pixel size of a one-line text in the current font.
  virtual void TextExtent(const char* text, int32_t& width, int32_t& height) = 0;
  // Draws the source rectangle of the bitmap stretched into the destination rectangle;
  // pixels whose index (8-bit) or colour equals `transparent` are skipped (-1: none).
  virtual void Blit(const QoTGxBitmap& bm, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, int64_t transparent) = 0;
  // Copies the whole picture of another canvas of the same size.
  virtual void CopyFrom(QoGxCanvas& other) = 0;
  // Inverting line and rectangle outline: drawn twice they restore the picture.
  virtual void XorLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void XorRect(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // Red, green, blue bytes of one row; false when there are no pixels to read.
  virtual bool ReadRow(int32_t y, uint8_t* rgb) = 0;
  // Resolution in pixels per metre (images carry it into their headers).
  virtual int32_t PixelsPerMetreX() const { return 3780; }
  virtual int32_t PixelsPerMetreY() const { return 3780; }
};

// Makes a display layer of the size (null when it cannot).
using QoTGxCanvasFactory = QoGxCanvas* (*)(int32_t width, int32_t height);
void QoGxSetCanvasFactory(QoTGxCanvasFactory factory);
QoTGxCanvasFactory QoGxGetCanvasFactory();

// Bitmap records.
QoTGxBitmap* QoGxBitmapNew(int32_t width, int32_t height, int32_t depth);
void QoGxDibFree(QoTGxBitmap* bm);
// Draws the whole bitmap into the box, leaving the pixels of its top-left pixel's value out
// (the bitmap markers' transparent colour).
void QoGxBlitTransparent(QoGxCanvas& dest, const QoTGxBitmap& src, int32_t x, int32_t y,
                         int32_t width, int32_t height);
