// The readers of the terrain formats, with the shapes the format registry calls
// (QoTDbDtedReadHeaderFn, QoTDbDtedReadDataFn). Extents and spacings are radians,
// a request is {south, west, north, east}.
#pragma once
#include "astro/terrain/QoDbDted.h"

// A DMED file naming the area, its posts in DTED cells under the "DTED" folder beside it.
void QoDbDtedNimaReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedNimaReadGrid(const char* path, const double* request, QoErr& err);

// A USGS DEM of one degree (arc-second coordinates); a null request reads the whole file.
void QoDbDtedDtemReadHeader(const char* path, double* bounds, double* spacing, QoErr& err);
QoTDbDtedGrid* QoDbDtedDtemReadGrid(const char* path, const double* request, QoErr& err);

// Installs every reader built here in the registry (formats registered before).
void QoDbDtedInstallReaders(QoErr& err);
