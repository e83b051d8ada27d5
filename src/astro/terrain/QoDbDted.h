// Terrain: the registry of elevation-file formats, the process-wide list of
// terrain source files of the central body, the choice of the source covering
// a point or region, and the terrain height at a planetodetic point. The
// format readers themselves come from the map-data services, which install
// them with QoDbDtedSetReaders.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoDbDtedErrors.h"
#include "core/QoUtList.h"

// An elevation tile: 16-bit height posts by rows of latitude from the south-west post.
struct QoTDbDtedGrid {
  double originLat;  // rad, south-west post
  double originLon;  // rad
  int32_t nLat;      // posts along latitude (rows)
  int32_t nLon;      // posts along longitude (columns)
  double dLat;       // post spacing, rad
  double dLon;
  int16_t* posts;  // nLat x nLon, row by row; owned
};

// Reader and height errors.
// Posts below this are void; readers store them as kQoDtedVoid.
constexpr int16_t kQoDtedVoidBelow = -12000;
constexpr int16_t kQoDtedVoid = -32767;

// Height by bilinear interpolation of the four posts around the point, the point shifted
// 0.0001 steps south-west so that a post's own position reads that post. Void posts take no
// part (the others' weights are renormalised); all four void gives 80000004 and 0. A point
// more than 0.0002 steps outside the tile gives 80000003 and 0, a malformed tile 1000.
double QoDbDtedGridHeight(const QoTDbDtedGrid* tile, double lat, double lon, QoErr& err);
// Sets every void post to 0 m (terrain masks search the posts as if voids were sea level).
void QoDbDtedGridVoidToZero(QoTDbDtedGrid* tile);
// A new tile with zeroed posts (QoMMemAlloc); null for counts below 1.
QoTDbDtedGrid* QoDbDtedGridCreate(int32_t nLat, int32_t nLon, QoErr& err);
void QoDbDtedGridFree(QoTDbDtedGrid* tile, QoErr& err);

using QoTDbDtedReadHeaderFn = void (*)(const char* path, double* bounds, double* resolution,
                                       QoErr& err);
using QoTDbDtedReadDataFn = QoTDbDtedGrid* (*)(const char* path, const double* region, QoErr& err);

// A format's shortcut for one point: true with the height and the interpolation's error
// where the data reader would give a tile for the point, false with the reader's error
// where it gives none. It answers exactly as the data reader's tile of the point does.
using QoTDbDtedPointHeightFn = bool (*)(const char* path, double lat, double lon, double* height,
                                        QoErr& err);

struct QoTDbDtedFormat {
  int32_t code;
  char shortName[5];
  char longName[41];
  char fileName[9];
  char extension[5];
  QoTDbDtedReadHeaderFn readHeader;
  QoTDbDtedReadDataFn readData;
};

struct QoTDbDtedSource {
  char* path;        // owned
  double bounds[4];  // south lat, west lon, north lat, east lon (rad)
  double resolution;
  int32_t code;
  QoTDbDtedFormat* format;
};

// Format codes; 6 stands for an unregistered format.
enum : int32_t {
  QO_DTED_MUSE = 1,
  QO_DTED_NIMA = 2,
  QO_DTED_QRV = 3,
  QO_DTED_DEM = 4,
  QO_DTED_NONE = 6,
};

void QoDbDtedRegisterFormats(QoErr& err);
// Installs the readers of a registered format (1000 for an unknown code).
void QoDbDtedSetReaders(int32_t code, QoTDbDtedReadHeaderFn header, QoTDbDtedReadDataFn data,
                        QoErr& err);
// Installs a format's point shortcut (1000 for an unknown code); setting the format's
// readers again removes it, so that a point is always answered as the installed reader would.
void QoDbDtedSetPointReader(int32_t code, QoTDbDtedPointHeightFn point, QoErr& err);
// Counts every change of the formats' readers or of the source list: readers that keep
// what they decoded drop it when the count moves.
uint64_t QoDbDtedSourcesGeneration();
void QoDbDtedFreeAll(QoTAsCentBody* cb, QoErr& err);
void QoDbDtedAddSource(QoTAsCentBody* cb, int32_t code, const char* path, QoErr& err);
// Taken out of the list and handed over, not freed (free with QoDbDtedSourceFree).
QoTDbDtedSource* QoDbDtedRemoveSource(QoTAsCentBody* cb, const char* path, QoErr& err);
void QoDbDtedSourceFree(void* source, QoErr& err);
int32_t QoDbDtedFormatCode(QoTAsCentBody* cb, const char* shortName, QoErr& err);
// A new 16-byte text (QoMMemFree) with the short name.
char* QoDbDtedFormatName(int32_t code, QoErr& err);
QoTList* QoDbDtedGetFormats(QoTAsCentBody* cb, QoErr& err);
QoTList* QoDbDtedGetSources(QoTAsCentBody* cb, QoErr& err);
QoTDbDtedFormat* QoDbDtedFindFormat(QoTAsCentBody* cb, int32_t code, QoErr& err);
// region = {latitude 1, longitude 1, latitude 2, longitude 2}; longitudes normalised in place.
QoTDbDtedSource* QoDbDtedFindSource(QoTAsCentBody* cb, double* region, QoErr& err);
QoTDbDtedGrid* QoDbDtedGetTile(QoTAsCentBody* cb, double* region, QoErr& err);
void QoAsCbTerrainHeight(QoTAsCentBody* cb, double* lla, QoErr& err);
int QoDbDtedCompareSources(const void* a, const void* b);
double QoDbDtedNormalizeLon(double lon);
