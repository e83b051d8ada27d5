// Background images and image inlays of the maps: the process-wide image cache, in which
// every picture has one record shared by all maps and is loaded once while any map uses it;
// the position files (".pos") that hold a picture's extent; finding the pictures a scenario
// names; and putting a map's images and their outlines into the display list.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxMapWin.h"

// ---- the cache
// The cache, made on first use (it owns its records); null only when it cannot be made.
QoTList* QoGxMaImageCache();
QoTList* QoGxMaImageCacheIfAny();
void QoGxMaImageCacheDelete();
// The cached record of that file name (exact bytes), or null. Makes nothing.
QoTGxImage* QoGxMaImageCached(const char* fileName);

// 1 when both are the same picture with the same type, bounds and loaded values.
int32_t QoGxMaImageSame(const QoTGxImage* a, const QoTGxImage* b);

// A new cached record, or null without a cache or when the picture is not a readable
// regular file (for a tiled name x.img_C_R the file x.img is tested). The extent comes from
// the picture's position file, else from the template when its extent was given, else the
// whole world.
QoTGxImage* QoGxMaImageCreateCached(const char* fileName, int32_t type, const QoTGxImage* tmpl);
// The same with the extent given; for a tiled image (type 6) the tile data, when given, is
// the record's own (freed with it).
QoTGxImage* QoGxMaImageAddCached(const char* fileName, int32_t type, double south, double west,
                                 double north, double east, QoTGxBitmap* tiles);
// The cached record of that name, else a new one (of the template's type, type 0 without).
QoTGxImage* QoGxMaImageFind(const char* fileName, const QoTGxImage* tmpl);

// One user more: the pixels are loaded when the first user comes (once, whatever the type).
void QoGxMaImageAddRef(QoTGxImage* image);
QoTGxImage* QoGxMaImageUseByName(const char* fileName);
// One user less: the pixels are freed when the last one leaves.
void QoGxMaImageRelease(QoTGxImage* image);
void QoGxMaImageReleaseByName(const char* fileName);
void QoGxMaImagesRelease(QoTList* images);
// Takes an unused record (no users) out of the cache and frees it.
void QoGxMaImageUncache(QoTGxImage* image);
// Adds the records of one list to another without copying them.
void QoGxMaImageListCopyInto(QoTList* source, QoTList* destination, QoErr& err);

// ---- position files: south west north east (degrees)
// The position file of a picture: the name with `ext` replaced by ".pos" when it ends with
// it (compared without case), else with ".pos" appended.
std::string QoGxMaImagePosPath(const char* fileName, const char* ext);
// 10000 when the file cannot be opened or holds fewer than four numbers.
void QoGxMaImageReadPos(const char* fileName, const char* ext, double* south, double* west,
                        double* north, double* east, QoErr& err);
// Written through a new file renamed over the old one.
void QoGxMaImageWritePos(const char* fileName, const char* ext, double south, double west,
                         double north, double east, QoErr& err);
// Brings the picture's position file in step with the record when saving a scenario: 0 when
// the file holds the extent (already, or written now), 1 when the scenario must keep the
// extent itself. Nothing is ever written below the installation's data folder (PYX_HOME),
// beside a relative name or beside a picture that is not there.
int32_t QoGxMaImageSyncPos(QoTGxImage* image);

// The real path of a file or folder (the path itself when it cannot be resolved), and
// whether a real path lies below a folder (at a folder boundary).
std::string QoGxMaRealPath(const std::string& path);
bool QoGxMaPathBelow(const std::string& realPath, const std::string& folder);

// ---- finding the pictures
// The default body's picture folder ("Pixmaps" or "Images") below the home folder:
// "PyxData/CentralBodies/<body>/<folder>".
std::string QoGxMaImageSubDir(const char* folder);
// A cached record for every bitmap of the default body's Pixmaps folder below home.
void QoGxMaImagePreloadPixmaps(const char* home, QoErr& err);
// The path of the background picture that the scenario names (a new text; the given one is
// freed), recorded in the pixmap name list; null when it is not found (said so).
char* QoGxMaResolveBackgroundImage(const char* scenarioPath, char* name, QoTList* pixmapNames,
                                   QoErr& err);
// A new list (not owning) of the cached records of the inlays that are found; each found
// inlay's name becomes the path found. Inlays not found are left out (said so).
QoTList* QoGxMaResolveImageInlays(const char* scenarioPath, QoTList* inlays, QoErr& err);

// ---- drawing
// One image list element of the inlays and, last, the background picture into the segment.
void QoGxMakeMapsDrawImages(const QoTGxMapAttributes* attr, int32_t segId, QoErr& err);
void QoGxMakeMapsDrawImageList(QoTList* images, int32_t segId, QoErr& err);
// A closed latitude/longitude box (a point every 45 degrees along each edge) with, when the
// label flag is set, the file part of the name at its centre.
void QoGxAddLatLonBox(const char* name, double south, double west, double north, double east,
                      int32_t label, int32_t color, int32_t style, double width, int32_t placement,
                      const QoTGxProjection* proj, QoErr& err);
// The segment cleared and filled with one box per image of the list.
void QoGxDrawImageOutlines(int32_t segId, QoTList* images, int32_t color, int32_t style,
                           double width, int32_t label, int32_t placement,
                           const QoTGxProjection* proj, QoErr& err);

// Image elements draw from the cache's pixels.
void QoGxMaImageInstall();
