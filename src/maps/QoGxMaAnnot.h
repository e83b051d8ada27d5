// Map annotations: the texts, lines and areas a map window draws over its map, placed by
// latitude/longitude, by map coordinates or by window pixels; the MapAnnotations section of
// the scenario file and the annotation files it may name; drawing a set into a segment.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"

// Coordinate kinds of the items.
enum : int32_t { QO_ANNOT_LATLON = 0, QO_ANNOT_XY = 1, QO_ANNOT_PIXEL = 2 };

struct QoTGxMaAnnotSet {
  char* fileName;  // the annotation file as the File line names it, owned or null
  char* filePath;  // where it was read from, owned or null
  QoTList* texts;  // QoTGxMaAnnotItem, insertion order
  void* spare;     // always null
  QoTList* lines;
  QoTList* areas;
};

using QoTGxMaAnnotDrawFn = void (*)(void* item, const QoTGxProjection* proj, QoErr& err);
using QoTGxMaAnnotFreeFn = void (*)(void* item, QoErr& err);
struct QoTGxMaAnnotItem {
  void* item;
  QoTGxMaAnnotDrawFn draw;
  QoTGxMaAnnotFreeFn free;
};

// Kind 0 keeps radians; the file holds degrees.
struct QoTGxMaTextAnnot {
  int32_t kind;
  double first, second;  // longitude or x, latitude or y
  char* text;            // owned; may hold line feeds
  int32_t font;
  int32_t color;
};
struct QoTGxMaLineAnnot {
  int32_t kind;
  double* first;   // owned
  double* second;  // owned
  int32_t count;
  double width;
  int32_t color;
};
struct QoTGxMaAreaAnnot {
  int32_t kind;
  double* first;
  double* second;
  int32_t count;
  int32_t flag;
  double width;
  int32_t color;
};

QoTGxMaAnnotSet* QoGxMaAnnotCreate(QoErr& err);
void QoGxMaAnnotFree(QoTGxMaAnnotSet* set, QoErr& err);
// Empties the three lists, keeping the set and its file name.
void QoGxMaAnnotClear(QoTGxMaAnnotSet* set, QoErr& err);
// Wrappers of new items (texts and arrays copied), for the caller to append to the set's
// lists; null for a missing text or array.
QoTGxMaAnnotItem* QoGxMaAnnotTextNew(const char* text, double first, double second, int32_t kind,
                                     int32_t font, int32_t color, QoErr& err);
QoTGxMaAnnotItem* QoGxMaAnnotPolylineNew(const double* first, const double* second, int32_t count,
                                         int32_t kind, double width, int32_t color, QoErr& err);
QoTGxMaAnnotItem* QoGxMaAnnotAreaNew(const double* first, const double* second, int32_t count,
                                     int32_t kind, int32_t flag, double width, int32_t color,
                                     QoErr& err);
// Clears the segment and draws the areas, the lines and then the texts into it.
void QoGxMaAnnotDraw(QoTGxMaAnnotSet* set, int32_t segId, const QoTGxProjection* proj, QoErr& err);

// Reads a MapAnnotations section (after its BEGIN line) or an annotation file into the set.
// File lines are followed (relative names from the folder of the file that names them),
// each file once and not deeper than a few levels. 10000 for a missing file or set.
void QoGxMaAnnotLoad(FILE* stream, QoTGxMaAnnotSet* set, QoErr& err);
// Writes the MapAnnotations section. A set read from an annotation file writes its texts
// there again when that file lies beside the scenario (`saveDir`) or in the user's data
// folder, through a new file renamed over the old one; any other file is left alone and the
// texts go into the scenario, which is said. 10000 for a missing file or set.
void QoGxMaAnnotSave(FILE* stream, QoTGxMaAnnotSet* set, const char* saveDir, QoErr& err);
