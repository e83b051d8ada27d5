// The terrain harnesses' common step: a grid read from the input, then heights asked in it.
#pragma once

#include <string>

#include "FuzzSupport.h"
#include "astro/terrain/QoDbDtedReaders.h"

namespace pyxfuzz {

using TerrainReadGrid = QoTDbDtedGrid* (*)(const char* path, const double* request, QoErr& err);

// Reads the grid of a request (radians: south, west, north, east; null for the whole file) and
// asks a height inside its first cell, at the request's middle and at its south-west corner.
inline void QueryTerrain(TerrainReadGrid read, const std::string& path, const double* req) {
  QoErr err;
  QoTDbDtedGrid* g = read(path.c_str(), req, err);
  if (!g) return;
  if (g->nLat < 1 || g->nLon < 1 || !g->posts) Fault("a grid without posts");
  QoDbDtedGridHeight(g, g->originLat + g->dLat / 3, g->originLon + g->dLon / 2, err);
  if (req) {
    QoDbDtedGridHeight(g, (req[0] + req[2]) / 2, (req[1] + req[3]) / 2, err);
    QoDbDtedGridHeight(g, req[0], req[1], err);
  }
  QoDbDtedGridVoidToZero(g);
  QoDbDtedGridFree(g, err);
}

}  // namespace pyxfuzz
