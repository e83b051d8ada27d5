// The texture converter: a square RGB image of a geographic area becomes one texture file for
// globe display (a quad tree of 256-pixel tiles below a block of the top tile's mipmaps, in a
// raw PPM), and GeoTIFF images are read with the geographic corners of their pixels.
#pragma once
#include <cstdint>

constexpr int32_t QO_GX_TX_ERR = 28;

// Writes the texture of `pixels` (width x height x channels bytes, rows from the top) to
// `path`: ".txb" bordered tiles of 258 pixels, ".txm" plain tiles of 256. The image must be
// square RGB, its side a power of two of at least 256; `line` is -1; `mark` 0 to 4 picks the
// mark stamped into the mipmap block. The extent is south, west, north, east (deg). The file
// is written beside the old one and renamed over it. 1 on success, else 0 with 28 posted
// along the failing steps.
int32_t QoGx3dProcessTxFile(const char* path, int32_t width, int32_t height, int32_t channels,
                            const uint8_t* pixels, int32_t filter, int32_t line, double south,
                            double west, double north, double east, int32_t mark);
// The tile count of an image side (1 + the quad-tree nodes), 0 for a side that gives none.
int32_t QoGx3dTileCount(int32_t width);
// The 8-byte mark of a mark argument, or null outside 0 to 4.
const uint8_t* QoGx3dTxMark(int32_t mark);

struct QoTGx3dGeoCorner {
  double i, j;      // raster column and row
  double lat, lon;  // rad
};

struct QoTGx3dGeoImage {
  int32_t width, height;
  int32_t channels;  // 3 RGB, 1 grey
  int32_t tiePointCount;
  QoTGx3dGeoCorner* corners;
  uint8_t* pixels;  // width x height x channels, rows from the top; null for a header read
};

// 8-bit RGB or grey GeoTIFFs in strips, chunky, of a UTM projected system or a geographic
// one; null for anything else or a file that does not read.
QoTGx3dGeoImage* QoGx3dReadGeoTiff(const char* path);
QoTGx3dGeoImage* QoGx3dReadGeoTiffHeader(const char* path);
// Any TIFF libtiff decodes, as 8-bit RGB without corners (the images placed by a ".pos"
// file); with `headerOnly` the size alone. Null for a file that does not read.
QoTGx3dGeoImage* QoGx3dReadTiffRgb(const char* path, int32_t headerOnly);
void QoGx3dGeoImageFree(QoTGx3dGeoImage* image);
// Frees the corners and the record; the pixels are the caller's.
void QoGx3dGeoImageRelease(QoTGx3dGeoImage* image);

// Model positions of a projected system's tie points (raster I, J, K, model X, Y, Z each) to
// corner records; one tie point at raster (0, 0) becomes the image's four corners. Null when
// the system is not in the code tables or not a UTM zone. The count is updated.
QoTGx3dGeoCorner* QoGx3dTiePointsToLatLon(int32_t pcsCode, int32_t* tieCount,
                                          const double* tiePoints, int32_t width, int32_t height,
                                          double scaleX, double scaleY);
