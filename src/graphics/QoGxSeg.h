// The retained display list: a tree of segments, each an ordered list of drawing elements.
// Objects never draw directly: they take segment ids, hang their segments below the
// segment their parent answers for ParentSeg, and clear, open and fill them; painting
// walks the tree and hands every element to the device's renderer table.
//
// Every operation acts on the device's current window (QoGxDevice.h).
#pragma once
#include <cstdint>
#include <functional>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxErrors.h"

struct QoTAsCentBody;
struct QoTGxPickGroup;

constexpr uint32_t QO_GX_SEG_TAG = 0x444C5347;   // 'DLSG'
constexpr uint32_t QO_GX_LIST_TAG = 0x444C4758;  // 'DLGX'
constexpr uint32_t QO_GX_ELEM_TAG = 0x444C4745;  // 'DLGE'

// Four-character codes of the element data records, first character most significant.
constexpr uint32_t QoGxCode(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// Element types, in the order of the renderer table.
enum : int32_t {
  QO_GX_GGRP = 0,
  QO_GX_GIMG = 1,
  QO_GX_GIML = 2,
  QO_GX_GMRK = 3,
  QO_GX_GORB = 4,  // a 3-D orbit line: not drawn on the flat maps, kept for the globe views
  QO_GX_GPLN = 5,
  QO_GX_GPLG = 6,
  QO_GX_GPGN = 7,
  QO_GX_GRGN = 8,
  QO_GX_GTXT = 9,
  QO_GX_GTXL = 10,
  QO_GX_GMMK = 11,
  QO_GX_GMLN = 12,
  QO_GX_GMLG = 13,
  QO_GX_GMPG = 14,
  QO_GX_GMRE = 15,
  QO_GX_GCOL = 16,
  QO_GX_GLNW = 18,
  QO_GX_GLNS = 19,
  QO_GX_GFIS = 20,
  QO_GX_GFONT = 22,
  QO_GX_GHLS = 23,
  QO_GX_GSBL = 25,
  QO_GX_ELEM_TYPES = 26,
};

// Largest piece of a polyline element; longer lines are split, pieces sharing an end.
constexpr int32_t QO_GX_MAX_POLY_POINTS = 31998;

struct QoTGxElement {
  uint32_t tag;
  int32_t type;
  void* data;  // begins with its four-character code
  QoTGxElement* next;
};

struct QoTGxElemList {
  uint32_t tag;
  QoTGxElement* first;
  QoTGxElement* last;
};

// What a click on the map says (filled by the map window).
struct QoTGxMapPoint {
  double mapX, mapY;
  double pixelX, pixelY;
  double lat, lon;  // rad
  QoWord reserved[2];
  int32_t button;  // 1 left, 3 right
  const void* projection;
};

// Handed to a pick function; the function may replace `word`, which is collected.
struct QoTGxPickArg {
  QoWord word;  // the segment id on entry
  QoTGxMapPoint point;
};
using QoTGxPickFn = void (*)(QoTGxPickArg* arg, QoWord data);
struct QoTGxPickHandler {
  QoTGxPickFn fn;
  QoWord data;
};

// What a renderer leaves for picking: the pixel box and, for lines, the pixel points.
struct QoTGxPickRecord {
  int32_t xmin, ymin, xmax, ymax;
  int32_t count;
  int32_t* points;  // 2 * count values (x, y), owned, or null
};

struct QoTGxSegment {
  uint32_t tag;
  int32_t id;
  int32_t isStatic;  // 1: drawn into the cached static layer
  int32_t shared;    // 1: in the device's shared list, shown in every window
  int32_t modified;
  int32_t visible;
  QoTGxPickFn pickFn;
  QoWord pickData;
  QoTList* pickList;           // QoTGxPickRecord of the last paint
  QoTGxPickGroup* pickGroups;  // the windows' pick groups of this segment, chained
  QoTGxSegment* parent;
  QoTGxSegment* next;
  QoTGxSegment* firstChild;
  QoTGxElemList* elements;
  // Elements of a recycled segment, kept as storage that the next fill rewrites in place;
  // never drawn.
  QoTGxElement* spare;
  // The other ends of the child list, so that appending and unlinking take constant time
  // with thousands of sibling segments.
  QoTGxSegment* prev;
  QoTGxSegment* lastChild;
};

// ---- element data records
struct QoTGxMarkerRec {  // GMRK
  uint32_t code;
  int32_t style;  // negative: highlighted
  double x, y;
};
struct QoTGxPolyRec {  // GPLN, GPGN
  uint32_t code;
  int32_t count;
  float xmin, xmax, ymin, ymax;
  double* x;
  double* y;
  int32_t pixel;  // 0 world, 1 window pixels
};
struct QoTGxPolyline {  // an entry of a polyline list
  double* x;
  double* y;
  int32_t count;
};
struct QoTGxPolyListRec {  // GPLG
  uint32_t code;
  QoTList* lines;  // QoTGxPolyline, owned
};
struct QoTGxTextRec {  // GTXT
  uint32_t code;
  int32_t placement;
  double x, y;
  char* text;
  int32_t pixel;
};
struct QoTGxTextEntry {
  double x, y;
  char* text;
  QoWord reserved;
};
struct QoTGxTextListRec {  // GTXL
  uint32_t code;
  int32_t font;
  QoTGxTextEntry* entries;  // owned, texts owned
  int32_t count;
};
// A latitude/longitude pair as the map builders take it (radians), with the two words
// that callers keep after it.
struct QoTGxLatLon {
  double lat, lon;
  QoWord w1, w2;
};
struct QoTGxMapMarkerRec {  // GMMK
  uint32_t code;
  int32_t style;  // negative when highlighted, -1 highlighted with style 0
  int32_t hasPos;
  double pos[3];  // body-fixed, m
  int32_t hasLatLon;
  double lat, lon;  // deg
  QoWord w1, w2;
  QoWord frame;
  int32_t globeOnly;
};
struct QoTGxMapTextRec {  // GMRE
  uint32_t code;
  char* text;
  int32_t placement;
  int32_t hasPos;
  double pos[3];
  int32_t hasLatLon;
  double lat, lon;
  QoWord w1, w2;
  QoWord frame;
  int32_t globeOnly;
};
struct QoTGxMapPolygonRec {  // GMPG
  uint32_t code;
  QoWord value;
  float xmin, xmax, ymin, ymax;
  int32_t count;
  double* first;
  double* second;
  double* third;  // the arrays are owned
  int32_t hasPos;
  double pos[3];
  int32_t hasLatLon;
  double lat, lon;  // deg
  QoWord last;
};
// A map line: points as latitudes and longitudes (deg) with altitudes (m), or as body-fixed
// positions; the renderer fills what is missing once and keeps it.
struct QoTGxMapLineRec {  // GMLN
  uint32_t code;
  int32_t count;
  double* lat;    // owned or null
  double* lon;    // owned or null
  double* fixed;  // 3 * count, owned or null
  int32_t fixedFlag;
  QoWord value1, value2;
  QoWord last;
  float xmin, xmax, ymin, ymax;  // of the last drawing; +1e9, -1e9, +1e9, -1e9 when new
  double* alt;                   // owned or null
  int32_t style;
  int32_t spare;
};
struct QoTGxMapLineGroupRec {  // GMLG
  uint32_t code;
  QoTList* lines;  // QoTGxMapLineRec, owned
};
// An orbit line of the globe views: points with their times, in the body's inertial frame
// when it was made with frame code 1 or 3, else body-fixed as given.
struct QoTGxOrbitLineRec {  // GORB
  uint32_t code;
  int32_t count;
  double* points;    // 3 * count, owned
  double* times;     // count, owned
  int32_t frame;     // the frame code it was made with
  int32_t inertial;  // 1 when the points were carried to the inertial frame
  int32_t flags;
  int32_t limit;
};
struct QoTGxIntRec {  // GCOL, GLNS, GFIS, GHLS
  uint32_t code;
  int32_t value;
};
struct QoTGxFloatRec {  // GLNW
  uint32_t code;
  float value;
};

// ---- ids and creation modes
int32_t QoGxSegNewId();
void QoGxSetSegDynamicMode(int32_t flag);
int32_t QoGxGetSegDynamicMode();
void QoGxSetSegSharedMode(int32_t flag);
int32_t QoGxGetSegSharedMode();
// The device's shared root segment, made on first use.
int32_t QoGxSharedRootSegId();

// ---- segments
struct QoTGxWindow;
QoTGxSegment* QoGxSegFind(QoTGxWindow* window, int32_t id);
QoTGxSegment* QoGxSegFindOrCreate(int32_t id);
QoTGxSegment* QoGxSegOpen(int32_t id);
QoTGxSegment* QoGxSegClose(int32_t id);
void QoGxSegClear(int32_t id);
// Clears the segment as QoGxSegClear does, but keeps its elements as storage: the next fill
// of the segment rewrites them in place while it adds elements of the same kinds in the same
// order (colours, styles, widths, highlights, markers, map markers, map labels), so an animation
// step that redraws the same shape allocates nothing. QoGxSegClose frees what was not rewritten.
void QoGxSegRecycle(int32_t id);
void QoGxSegDelete(int32_t id);
void QoGxSegAddChild(int32_t parentId, int32_t childId);
void QoGxSegSetVisible(int32_t id, int32_t flag);
void QoGxSegSetModified(int32_t id, int32_t flag);
void QoGxSegSetPickHandler(int32_t id, const QoTGxPickHandler* handler);
// Walk modes.
enum : int32_t { QO_GX_WALK_ALL = 0, QO_GX_WALK_STATIC = 1, QO_GX_WALK_DYNAMIC = 2 };
using QoTGxWalkFn = void (*)(QoTGxSegment* seg, QoTGxElement* elem, QoWord data);
void QoGxSegWalk(QoTGxSegment* seg, int32_t mode, QoTGxWalkFn fn, QoWord data);
// Walks the root (not its siblings) and what hangs below it as QO_GX_WALK_DYNAMIC does, from
// the list of its visible dynamic segments the current window keeps while the tree keeps its
// shape: an animation step looks at what moves, not at every track.
void QoGxSegWalkDynamic(QoTGxSegment* root, QoTGxWalkFn fn, QoWord data);
// 1 when the window must rebuild its static layer for this tree.
int32_t QoGxSegNeedsRedraw(QoTGxSegment* seg, int32_t withSiblings);
void QoGxSegClearModified(QoTGxSegment* seg);
// Counts the changes of static segments (any window's): unchanged, no static layer can need
// rebuilding that did not before.
uint64_t QoGxSegStaticMarks();
// Paints the current window from the segment (the static layer only when needed).
void QoGxSegRedraw(int32_t id);
// Asks the pick functions of the segments hit near the point. Answers a new array of the
// collected words (QoMMemFree), or null when nothing was hit.
QoWord* QoGxPick(const QoTGxMapPoint* point, int32_t* count, QoErr& err);
// Renderers call this for what they drew of a pickable segment.
void QoGxAddPickRecord(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                       const int32_t* points, int32_t count);
// The segment the walk is drawing, or null.
QoTGxSegment* QoGxSegDrawing();

// ---- fills that wait for a paint
// Where nothing paints until a picture is made (a run without windows), the elements of a
// shared static segment may wait to be made until a paint or a print first walks the tree:
// QoGxSegFill(id, fill) then keeps `fill`, which opens the segment and adds its elements as any
// builder does, and runs it then, after the segment's fills given before. While fills do not
// wait (the default) it runs at once. Waiting fills run first when their segment is next
// opened; clearing, recycling or deleting the segment (or freeing the device) drops them.
void QoGxSetSegFillsWait(int32_t flag);
int32_t QoGxSegFillsWait();
void QoGxSegFill(int32_t id, std::function<void()> fill);
// Runs the waiting fills in the order they were given (the paints, prints and walks do this
// first); the current window's open segment and modes are what they were.
void QoGxSegRunWaitingFills();
// The segments whose fills wait.
int32_t QoGxSegWaitingFills();
// Drops every waiting fill unrun.
void QoGxSegDropWaitingFills();

// ---- builders: each appends to the open segment and answers the new element (null
// without an open segment)
QoTGxElement* QoGxAddPolyline(const double* x, const double* y, int32_t count);
QoTGxElement* QoGxAddPixelPolyline(const double* x, const double* y, int32_t count);
QoTGxElement* QoGxAddPolylineList(QoTList* lines);
void QoGxPolylineListAdd(const double* x, const double* y, int32_t count, QoTList* lines);
QoTList* QoGxPolylineListNew(QoErr& err);
QoTGxElement* QoGxAddPolygon(const double* x, const double* y, int32_t count);
QoTGxElement* QoGxAddPixelPolygon(const double* x, const double* y, int32_t count);
QoTGxElement* QoGxAddMarker(double x, double y, int32_t style);
QoTGxElement* QoGxAddText(double x, double y, const char* text);
QoTGxElement* QoGxAddTextEx(double x, double y, const char* text, int32_t placement);
QoTGxElement* QoGxAddPixelText(double x, double y, const char* text);
QoTGxElement* QoGxAddPixelTextEx(double x, double y, const char* text, int32_t placement);
// Copies the entries and their texts.
QoTGxElement* QoGxAddTextList(const QoTGxTextEntry* entries, int32_t count, int32_t font);
QoTGxElement* QoGxAddMapMarker(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                               QoWord frame, int32_t usePos, int32_t style);
QoTGxElement* QoGxAddMapMarkerGlobe(QoTAsCentBody* body, const QoTGxLatLon* latLon,
                                    const double* pos, QoWord frame, int32_t style);
QoTGxElement* QoGxAddMapLabel(QoTAsCentBody* body, const QoTGxLatLon* latLon, const double* pos,
                              QoWord frame, int32_t usePos, const char* text, int32_t placement);
QoTGxElement* QoGxAddMapLabelGlobeEx(QoTAsCentBody* body, const QoTGxLatLon* latLon,
                                     const double* pos, QoWord frame, const char* text,
                                     int32_t placement);
// Takes over the arrays (QoMMemAlloc'ed).
QoTGxElement* QoGxAddMapPolygonElem(double* first, double* second, double* third, int32_t count,
                                    QoWord value, const QoTGxLatLon* latLon, const double* pos,
                                    QoWord last);
// Copies the points: lat/lon in degrees, or body-fixed positions (3 per point).
QoTGxElement* QoGxAddMapLineElem(const double* lat, const double* lon, const double* fixed,
                                 int32_t count, int32_t flags);
QoTGxElement* QoGxAddMapLineSegElem(const double* fixed, int32_t count, QoWord value1,
                                    QoWord value2, QoWord last);
// A new map line record that takes over the arrays (QoMMemAlloc'ed, any may be null); null
// when it cannot be made (the arrays are then freed).
QoTGxMapLineRec* QoGxMapLineElemNew(int32_t count, double* fixed, double* lat, double* lon,
                                    double* alt, int32_t style);
// Frees a map line record with its arrays; 10000 (posted) for anything else.
void QoGxMapLineElemFree(void* rec, QoErr& err);
// Appends the record (taken over) to the open segment.
QoTGxElement* QoGxAppendMapLine(QoTGxMapLineRec* rec);
// Takes over the list of QoTGxMapLineRec.
QoTGxElement* QoGxAddMapLineGroupElem(QoTList* lines);
// A 3-D orbit line from body-fixed points and their times (copied). Frame code 3 or 1 carries
// each point to the body's inertial frame at its time; 0 keeps the points as they are.
// Nothing for fewer than 2 points, without times, or without a body for frame codes 1 and 3.
QoTGxElement* QoGxAddOrbitLine(QoTAsCentBody* body, const double* fixed, const double* times,
                               int32_t count, int32_t frame, int32_t flags, int32_t limit);

// ---- attribute setters
QoTGxElement* QoGxSetLineColor(int32_t index);
QoTGxElement* QoGxSetMarkerColor(int32_t index);
QoTGxElement* QoGxSetFillColor(int32_t index);
QoTGxElement* QoGxSetTextColor(int32_t index);
QoTGxElement* QoGxSetLineStyle(int32_t index);
QoTGxElement* QoGxSetLineWidth(double width);
QoTGxElement* QoGxSetFillStyle(int32_t index);
QoTGxElement* QoGxSetHighlight(int32_t flag);

// Joins the polylines of the list whose ends meet within the tolerance; the list is
// replaced by a new one. 10000 for a null list.
void QoGxPolylinesJoin(QoTList** lines, double tolerance, QoErr& err);

// ---- default colour cycle: 1, 2, ..., n, 1, ...
int32_t QoGxNextDefaultColor();
int32_t QoGxGetDefaultColorCount();
// The colour table setter calls this with its size minus one.
void QoGxSetDefaultColorCount(int32_t n);

// The element list's free function and the record frees (the device frees its lists).
void QoGxElemFree(QoTGxElement* elem);
void QoGxSegFreeRecord(QoTGxSegment* seg);
void QoGxPickGroupFree(void* group, QoErr& err);
// A new pick group (zeroed), from those freed before when there are any.
QoTGxPickGroup* QoGxPickGroupNew();
// Frees the pick records and groups kept for reuse (the device's end).
void QoGxPickSparesFree();

// The id counter and the colour cycle back to their start (tests).
void QoGxSegResetForTest();
