// Map line files (".map", text or binary, per layer and resolution folder) and the drawing of
// a map window's shown layers, with the numbered files of the finest level chosen through
// the panel grid file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"

constexpr int32_t QO_GX_MAP_RECORD_MAX = 250;
constexpr int32_t QO_GX_MAP_FILES = 727;

struct QoTGxMapRecord {
  int32_t count;
  float points[2 * QO_GX_MAP_RECORD_MAX];  // latitude, longitude pairs (deg)
};

// Reads the records of a map line file held in memory, handing each to `fn`. Records of more
// points than a record holds, or negative counts, end the file (posted once, naming it);
// answers the number of records read.
using QoTGxMapRecordFn = void (*)(const QoTGxMapRecord* rec, void* data);
int32_t QoGxMapsParseLineFile(const uint8_t* bytes, size_t size, const char* name,
                              QoTGxMapRecordFn fn, void* data);
// One file, each record drawn into the open segment; "build_map: can't open %s!  Continuing.\n"
// when it does not open.
void QoGxMapsReadLineFile(const char* layer, const char* res, const char* file, const char* path,
                          const QoTGxProjection* proj);
void QoGxMapsDrawRecord(const QoTGxMapRecord* rec, const QoTGxProjection* proj);
// The file names of a resolution folder; null when none (for "shigh" the list of needed
// numbered files present, possibly empty).
QoTList* QoGxMapsListResFiles(const char* folder, const char* res, QoErr& err);
// The folder of a layer's files at a resolution below one root of the map directory
// ("binary/lendian" or "ascii").
std::string QoGxMapsLayerDir(const char* mapDir, const char* root, const char* layer,
                             const char* res);
// The folder used and its files: binary first, then text.
QoTList* QoGxMapsListLayerFiles(const char* mapDir, const char* layer, const char* res,
                                std::string& folder);
// For a globe view: the view data made when missing (its segment below the map segment) and
// the globe's outline drawn into its segment; for a flat map that segment is cleared.
void QoGxMapsDrawGlobe(QoTGxMapAttributes* attr, int32_t mapSeg);
// Draws the shown layers at the attributes' resolution, stepping down where no shown layer
// has files; 10000 for a missing argument.
void QoGxMakeMapsDrawLayers(const char* mapDir, QoTGxMapAttributes* attr, int32_t mapSeg,
                            QoErr& err);

// The panel grid file of the finest level.
void QoGxMaSetGridFilePath(const char* path);
const char* QoGxMaGridFilePath(QoErr& err);
void QoGxMaGridCreate(QoErr& err);
// -2 for no path or a file that does not open.
void QoGxMaGridRead(QoErr& err);
const std::vector<int32_t>& QoGxMaGridCell(int32_t cell);
int32_t QoGxMaGridLoaded();
// The needed-file flags for the window's view at resolution 5.
void QoGxMaMarkVisibleFiles(const double zoom[4], const QoTGxProjection* proj, int32_t resolution,
                            QoErr& err);
int32_t QoGxMaFileNeeded(int32_t number);
void QoGxMaLinesResetForTest();
