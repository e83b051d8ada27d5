// Background images and the bitmap files behind them: the image record that image elements
// draw, the Windows bitmap loader, and the pixel loader by image type.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxCanvas.h"
#include "graphics/QoGxSeg.h"

enum : int32_t {
  QO_GX_IMAGE_BMP = 0,
  QO_GX_IMAGE_XPM = 3,
  QO_GX_IMAGE_RPF_RGB = 4,
  QO_GX_IMAGE_RPF_INDEXED = 5,
  QO_GX_IMAGE_TILED = 6,
};

// A picture with its latitude/longitude extent (degrees).
struct QoTGxImage {
  char* fileName;    // owned
  char* storedName;  // owned or null
  int32_t type;
  int32_t extentGiven;
  double south, north, west, east;
  int32_t users;
  double latSpan, lonSpan;
  int32_t bitsPerPixel, cornerPixel, width, height;
  QoTGxBitmap* pixels;  // owned, or null until loaded
  // Tiled images (type 6) may be given their tile data when they are made: kept apart from
  // the loaded bitmap, so that loading the bitmap never replaces it. Owned or null.
  QoTGxBitmap* tiles;
};

QoTGxImage* QoGxMaImageNew(const char* fileName, int32_t type, double south, double west,
                           double north, double east);
void QoGxMaImageFree(void* image, QoErr& err);

// ---- Windows bitmap files
// The bitmap of a Windows bitmap file (8, 24 or 32 bits, uncompressed), or null with a
// message naming the file.
QoTGxBitmap* QoGxBitmapLoad(const char* fileName, QoWord reserved1, QoWord reserved2);
// The same from bytes in memory (the fuzz harness); `name` is used in the messages.
QoTGxBitmap* QoGxBitmapParse(const uint8_t* data, size_t size, const char* name);
// An 8-bit bitmap, else null with "Not a 256 color bimap - please fix"; with `remap` its
// pixels are mapped to the nearest colours of the device palette.
QoTGxBitmap* QoGxBitmapLoad256(const char* fileName, int32_t remap);
// Shows "Cannot find background image & Colormap" and makes the 10 x 10 placeholder named
// "Default" the current window's palette bitmap; answers it.
QoTGxBitmap* QoGxDefaultBackground(const char* fileName);

// Loads the image's pixels by its type (0 bitmap file; 4, 5, 6 through the raster readers
// the map data installs). 0, or the reader's error.
QoErr QoGxImageLoadPixels(QoTGxImage* image);
// Reads the indexed pixels (rows top first, `width` x `height` bytes) and colour table of an
// image of types 4, 5, 6; 0 or an error.
using QoTGxRasterLoader = QoErr (*)(const QoTGxImage* image, QoTGxBitmap* out);
void QoGxSetRasterLoader(QoTGxRasterLoader loader);
// The pixels already loaded for a picture of that file name (the maps' image cache, where
// every picture is loaded once for all maps), or null. Image elements draw their copies
// from them rather than loading the picture again.
using QoTGxPixelSource = const QoTGxBitmap* (*)(const char* fileName);
void QoGxSetPixelSource(QoTGxPixelSource source);
const QoTGxBitmap* QoGxPixelSourceFind(const char* fileName);

// ---- image elements
struct QoTGxImageRec {  // GIMG
  uint32_t code;
  QoTGxImage* image;   // owned
  QoTGxBitmap* cache;  // the resampled picture of the viewport, owned
  int32_t cacheWidth, cacheHeight;
  double cacheView[4];  // world window it was made for
};
struct QoTGxImageListRec {  // GIML
  uint32_t code;
  QoTList* images;  // QoTGxImage, owned
  QoTGxBitmap* cache;
  int32_t cacheWidth, cacheHeight;
  double cacheView[4];
};
QoTGxElement* QoGxAddImageElem(QoTGxImage* image);
QoTGxElement* QoGxAddImageListElem(QoTList* images);
// Loads the bitmap file (else the placeholder), makes sure the layers exist and adds an
// image of the whole world; 10000 for a null name.
QoTGxElement* QoGxAddImage(const char* fileName, QoWord v1, QoWord v2, QoErr& err);
// An image list element holding copies of the records of the list (their extents and
// values; pixels are loaded when drawn). Nothing for an empty list.
QoTGxElement* QoGxAddImageList(QoTList* images, QoErr& err);
// Rebuilds the element's cached picture for the viewport and map bounds (world window)
// and the window's projection.
void QoGxImageResample(QoTGxImage* image, QoTGxBitmap* out, const double bounds[4],
                       const void* projection, int32_t eqcyl, double centreLon);
