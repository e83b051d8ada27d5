// Small self-contained image readers and writers: raw PGM/PPM (read and write, with
// rescaling to powers of two), XPM text images, Windows bitmaps, Sun raster, TIFF and SGI
// files, written field by field; and the image conversion settings of the map system.
//
// Every writer writes a new file beside the target and renames it over the target when
// closed, so a failed write leaves no partial file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// ---- PxM
int32_t QoGxImageReadPxM(const char* path, int32_t bytesPerPixel, int32_t mode, int32_t square,
                         int32_t* width, int32_t* height, int32_t* fileWidth, int32_t* fileHeight,
                         uint8_t** pixels);
// The same from bytes in memory (`name` is used in the messages).
int32_t QoGxImageParsePxM(const uint8_t* data, size_t size, const char* name, int32_t bytesPerPixel,
                          int32_t mode, int32_t square, int32_t* width, int32_t* height,
                          int32_t* fileWidth, int32_t* fileHeight, uint8_t** pixels);
int32_t QoGxImageReadPxMHeader(const char* path, int32_t* width, int32_t* height);
int32_t QoGxImageWritePPM(const char* path, int32_t width, int32_t height, int32_t bytesPerPixel,
                          const uint8_t* pixels);
int32_t QoGx3dScaleImage(int32_t bytesPerPixel, int32_t srcWidth, int32_t srcHeight,
                         const uint8_t* src, int32_t width, int32_t height, uint8_t** pixels);
void QoGxPowerOfTwoSize(int32_t width, int32_t height, int32_t* width2, int32_t* height2,
                        int32_t square);
// Largest side the PxM reader accepts.
constexpr int32_t QO_GX_PXM_MAX_SIDE = 32768;

// ---- XPM
void QoGxWriteXpm(const uint8_t* rgb, int32_t width, int32_t height, const char* path,
                  int32_t* status);

// ---- row writers: Windows bitmap, Sun raster, TIFF, SGI
struct QoTGxImageOut;
QoTGxImageOut* QoGxBmpOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth);
int32_t QoGxBmpWriteRow(QoTGxImageOut* w, const uint8_t* rgb);
int32_t QoGxBmpClose(QoTGxImageOut* w);
int32_t QoGxWriteBmp(const char* path, int32_t width, int32_t height, int32_t depth,
                     const uint8_t* pixels);
QoTGxImageOut* QoGxRasOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth);
int32_t QoGxRasWriteRow(QoTGxImageOut* w, const uint8_t* rgb);
int32_t QoGxRasClose(QoTGxImageOut* w);
// Resolutions in pixels per millimetre; the colour map is not used (24-bit files).
QoTGxImageOut* QoGxTifOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth, double xres, double yres, const void* colorMap);
int32_t QoGxTifWriteRow(QoTGxImageOut* w, const uint8_t* rgb);
int32_t QoGxTifClose(QoTGxImageOut* w);
// Uncompressed SGI image (the ".rgb" frame format); rows given top first.
QoTGxImageOut* QoGxSgiOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth);
int32_t QoGxSgiWriteRow(QoTGxImageOut* w, const uint8_t* rgb);
int32_t QoGxSgiClose(QoTGxImageOut* w);
// A writer of already encoded bytes (PNG from the drawing device).
QoTGxImageOut* QoGxRawOpen(const char* path);
int32_t QoGxRawWrite(QoTGxImageOut* w, const void* bytes, size_t size);
int32_t QoGxRawClose(QoTGxImageOut* w);
// The errno of the writer's first failure (0 when none).
int QoGxImageWriterErrno(const QoTGxImageOut* w);
// Drops a writer without keeping the file.
void QoGxImageWriterAbandon(QoTGxImageOut* w);
// Tests: the next writes fail with the errno once `afterBytes` bytes have been written
// (errno 0 turns the fault off).
void QoGxImageSetWriteFault(int errnoValue, size_t afterBytes);

// ---- image conversion settings
struct QoTGxImageSize {
  int32_t width, height;
};
struct QoTGxImageConv {
  char* inputDir;   // owned or null
  char* outputDir;  // owned or null
  QoTList* sizes;   // QoTGxImageSize, owned
};
QoTGxImageConv* QoGxImageConvNew();
void QoGxImageConvFree(QoTGxImageConv* conv, QoErr& err);
void QoGxImageConvLoad(FILE* f, QoTGxImageConv* conv, QoErr& err);
void QoGxImageConvSave(FILE* f, const QoTGxImageConv* conv, QoErr& err);
QoTGxImageSize* QoGxImageSizeCopy(const QoTGxImageSize* size, QoErr& err);
