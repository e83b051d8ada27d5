// The readers of the terrain formats, with the shapes the format registry calls
// (QoTDbDtedReadHeaderFn, QoTDbDtedReadDataFn). Extents and spacings are radians,
// a request is {south, west, north, east}.
#pragma once
#include "astro/terrain/QoDbDted.h"

// A DMED file naming the area, its posts in DTED cells under the "DTED" folder beside it.
void QoDbDtedNimaReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedNimaReadGrid(const char* path, const double* request, QoErr& err);
// The height at a point as QoDbDtedNimaReadGrid's tile of the point gives it, from cells
// decoded once and kept (QoTDbDtedPointHeightFn).
bool QoDbDtedNimaPointHeight(const char* path, double lat, double lon, double* height, QoErr& err);

// A USGS DEM of one degree (arc-second coordinates); a null request reads the whole file.
void QoDbDtedDtemReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedDtemReadGrid(const char* path, const double* request, QoErr& err);

// A MUSE raster file; a null request reads the whole file.
void QoDbDtedMrasReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedMrasReadGrid(const char* path, const double* request, QoErr& err);

// World terrain: a header file and the gzip tiles in the folder named as it without extension.
void QoDbDtedMtopReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedMtopReadGrid(const char* path, const double* request, QoErr& err);

// Installs the readers of formats 1, 2 and 4 in the registry (formats registered before).
void QoDbDtedInstallReaders(QoErr& err);
// The world-terrain readers (format 3) are installed only on request.
void QoDbDtedInstallWorldTerrain(QoErr& err);
