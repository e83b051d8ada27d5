// Printing a window's segment tree onto a printer page, and saving a window's picture as an
// image file.
#pragma once
#include "graphics/QoGxDevice.h"

struct QoTGxPrintJob {
  int32_t left, top, right, bottom;  // the band of the page used for the map
  QoGxCanvas* printer;               // the caller's page
  int32_t ppiY, ppiX;                // printer pixels per inch
};

// Begin (flag 1) makes the printer the drawing target, computes the band and sets the
// viewport to it; end (flag 0) puts the window back. A job without a printer does nothing.
void QoGxPrintBegin(int32_t flag, QoTGxPrintJob* job);
void QoGxPrintEnd(int32_t flag, QoTGxPrintJob* job);
// Walk callback of printing (data: the print job).
void QoGxPrintElement(QoTGxSegment* seg, QoTGxElement* elem, QoWord job);
// Prints the window's tree from the root segment: band filled with the map background,
// every segment (static and dynamic) drawn, highlighting left out.
void QoGxPrintWindow(QoTGxWindow* window, int32_t rootId, QoTGxPrintJob* job);

// Image formats of saved pictures.
enum : int32_t {
  QO_GX_SAVE_BMP = 0,
  QO_GX_SAVE_RAS = 1,
  QO_GX_SAVE_SGI = 2,
  QO_GX_SAVE_TIF = 3,
  QO_GX_SAVE_PNG = 4,
  QO_GX_SAVE_PDF = 8  // (past the frame recorder's formats)
};
// Writes the current window's last painted picture: 0 Windows bitmap, 1 Sun raster, 2 SGI,
// 3 TIFF, 4 PNG, 8 a one-page PDF of the picture. 10003 for another format, 10004 when the
// disk is full, 10005 for any other failure; a failed save leaves no file behind.
void QoGxSaveWindowImage(int32_t format, const char* path, QoErr& err);
// Encodes rows of red, green, blue bytes as PNG (installed by the drawing device); true
// with the encoded bytes.
using QoTGxPngEncoder = bool (*)(const uint8_t* rgb, int32_t width, int32_t height,
                                 std::vector<uint8_t>& out);
void QoGxSetPngEncoder(QoTGxPngEncoder fn);
// Encodes the rows the same way as a one-page PDF of the picture's size (installed by the
// drawing device).
void QoGxSetPdfEncoder(QoTGxPngEncoder fn);
// The map window's image writer (for QoGxMapSetImageWriter).
QoErr QoGxMapImageWriter(const char* path, QoTGxMapEntry* entry, int32_t format);
