// Map attributes in the scenario file (the MapAttributes and Maps sections), the map layer
// records, and the choice of the map-line resolution from the window's scale.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"

struct QoTGxMapLayer {
  char* fileName;     // owned or null
  char* displayName;  // owned or null
  int32_t segId;
  int16_t made;
  int32_t shown;
  int32_t color;
  QoTList* children;  // QoTGxMapLayer, owned, or null
};

QoTList* QoGxMapLayerListNew(QoErr& err);
void QoGxMapLayerFree(void* layer, QoErr& err);
QoTList* QoGxMapLayerListCopy(const QoTList* layers);
int QoGxMapLayerCompare(const void* a, const void* b);

// The MapAttributes section, positioned after its BEGIN line; 10000 for a missing file or record.
void QoGxMapAttrLoad(FILE* f, QoTGxMapAttributes* attr, QoErr& err);
void QoGxMapAttrSave(FILE* f, const QoTGxMapAttributes* attr, QoErr& err);
// The Maps section: which layers are shown and in which colour (names quoted when written).
void QoGxMapsLoad(FILE* f, QoTList** layers, QoErr& err);
void QoGxMapsSave(FILE* f, const QoTList* layers, QoErr& err);
// The saved layer list applied to the available layers: a new list.
QoTList* QoGxMaResolveMapList(const QoTList* saved, const QoTList* available, QoErr& err);

// The names of the resolutions (0..5) as the Resolution line writes them, and the folder
// names of the map line files ("vlow" ... "shigh"). Other values: the word is null; the
// folder name is "vlow" with err 10002.
const char* QoGxMaResolutionWord(int32_t resolution);
const char* QoGxMaResolutionName(int32_t resolution, QoErr& err);
// The ground distance of one pixel near the window centre (m); 10000 when no test point can
// be turned into latitude and longitude.
double QoGxMapPixelDistance(const QoTGxMapGfx* gfx, QoErr& err);
// The resolution for the window's scale; 1 when it changed. `scale` < 0 measures the window.
int32_t QoGxMapPickResolution(QoTGxMapEntry* entry, double scale = -1.0);
// Installs the layer list's copy and free for the map attributes.
void QoGxMaAttrInstall();

// ---- what the maps can show
// The layers of the map directory's layer root (binary/lendian, else ascii), each with the
// layers of the same folder under the high-resolution directory as children ("layer/child"),
// display names from their ".name" (else "name") files; added to the list.
void QoGxMapsScanMapDirs(const char* mapDir, const char* hiResDir, QoTList* layers, QoErr& err);
// The bitmap files of Home/PyxData/CentralBodies/<body>/Pixmaps (or Images) in sorted order,
// their paths appended to the name list; a missing folder adds nothing.
void QoGxMapsScanPixmaps(const char* home, QoTList* names, QoErr& err);
void QoGxMapsScanImages(const char* home, QoTList* names, QoErr& err);
// The picture folders of the body (null: the default body, "Earth" without one).
void QoGxMapsPictureDir(const char* home, const char* body, const char* folder, char* out,
                        size_t size);
void QoGxMapsPixmapDir(const char* home, const char* body, char* out, size_t size);
void QoGxMapsImageDir(const char* home, const char* body, char* out, size_t size);
// Appends a copy of the path when the file reads and is not listed yet; 1 when added.
int32_t QoGxMapsAddImageFile(const char* path, int32_t type, QoTList* names);
// The Application's default record: the defaults, owning its inlays.
QoTGxMapAttributes* QoGxMaAttrNewDefault(QoErr& err);
// The layers found in both directories with the record's saved choice applied.
void QoGxMaLayersBuild(QoTGxMapAttributes* attr, const char* mapDir, const char* hiResDir,
                       QoErr& err);
// Both picture folders of the default body into the record's name lists.
void QoGxMaLoadCbImages(const char* home, QoTGxMapAttributes* attr, QoErr& err);
