// Coverage definitions: a grid of points over a central body, the assets whose access to
// the points is computed, the coverage interval, the registries filled at start-up, and
// the records the figures of merit, reports and graphics read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "addons/coverage/QoCvErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "math/QoUtPolygon.h"
#include "time/QoUtInterval.h"

struct QoTAsCentBody;

// State flags of a definition.
enum : uint32_t {
  QO_CV_NOTHING = 1,
  QO_CV_ASSETS_CHANGED = 2,
  QO_CV_INTERVAL_GREW = 4,
  QO_CV_PTDEFN_CHANGED = 8,
  QO_CV_CANCELLED = 16,
  QO_CV_UP_TO_DATE = 32,
  QO_CV_FULL = 64,
  QO_CV_RUNNING = 128,
};

// Asset status bits.
enum : uint32_t {
  QO_CV_ASSET_ACTIVE = 1,
  QO_CV_ASSET_UNLISTED = 4,
  QO_CV_ASSET_DEACTIVATE = 8,
  QO_CV_ASSET_ACTIVATE = 16,
  QO_CV_ASSET_NEEDS = 32,
  QO_CV_ASSET_COMPUTABLE = 64,
};

// Item flags.
enum : uint32_t { QO_CV_ACTIVE = 1, QO_CV_COMPUTABLE = 2, QO_CV_CUSTOM = 8 };

struct QoTCvDefinition;
struct QoTCvRegion;

struct QoTCvTimePeriod {
  double start, stop;
  char* startText;  // owned or null: the text the file gave, written back unchanged
  char* stopText;
};

// What a grid class's load and save callbacks receive.
struct QoTCvGcFileArg {
  QoTCvDefinition* def;
  const char* path;  // the definition's object path
  const char* dir;   // folder of the definition's file
};

using QoTCvGcNewFn = void* (*)(QoTCvDefinition* def, QoErr& err);
using QoTCvGcFreeFn = void (*)(void* rec, QoErr& err);
using QoTCvGcDiffersFn = int32_t (*)(const void* a, const void* b, QoErr& err);
using QoTCvGcCopyFn = void* (*)(const void* rec, QoErr& err);
using QoTCvGcGenerateFn = void (*)(QoTCvDefinition* def, int32_t levels, QoErr& err);
using QoTCvGcFileFn = void (*)(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);

struct QoTCvGridClass {
  char* name;
  char* label;
  QoTCvGcNewFn newFn;
  QoTCvGcFreeFn freeFn;
  QoTCvGcDiffersFn differsFn;
  QoTCvGcCopyFn copyFn;
  QoTCvGcGenerateFn generateFn;
  QoTCvGcFileFn loadFn;
  QoTCvGcFileFn saveFn;
};

struct QoTCvAssetClass {
  char* name;
};

struct QoTCvPtDefnClass {
  char* name;
  int32_t seedRequired;
  int32_t secondFlag;
};

struct QoTCvPoint {
  double latitude, longitude;
  double halfHeight, halfWidth;
  double area;
  uint32_t flags;
  uint32_t status;  // one bit per figure of merit
  // The point's accesses, in one of two forms (never both): `accesses` while they are made or
  // changed (QoTUtInterval, extra = the asset's object; sorted by start), or at rest the
  // compact store's bytes (QoCvSealPoint). Read them through QoCvPointAccesses.
  QoTList* accesses;
  uint8_t* store;  // owned, storeSize bytes, or null
  uint32_t storeSize;
  uint64_t storeSerial;  // names this store among every store made in the process (0: none)
};

struct QoTCvLevel {
  int32_t number;
  double latStep, lonStep;
  int32_t kind;    // 1 points, 0 sub-regions
  QoTList* items;  // QoTCvPoint sorted by latitude then longitude, or QoTCvRegion
};

struct QoTCvRegion {
  char* name;
  QoTList* levels;  // QoTCvLevel by number
  int32_t cornerCount;
  double* corners;  // {latitude, longitude} pairs
  double pointHeight;
  double centreLat, centreLon, centreHeight;
  double minLat, minLon, maxLat, maxLon;
  QoTUtPolygon* polygon;
  double frame[9];  // custom regions: north, east-ish, radial rows at the centre
  double area;
  uint32_t flags;
  int32_t id;
  QoTList* accesses;
  QoTList* pointAccesses;
};

struct QoTCvGrid {
  QoTAsCentBody* body;
  QoTCvGridClass* gridClass;  // private copy
  int32_t levelCount;
  int32_t builtLevel;
  int32_t computedLevel;
  double refCos;
  double latRes, lonRes;
  double regionLatSize, regionLonSize;
  double totalArea;
  double workTotal;
  QoTList* regions;
  QoTList* displayRegions;  // the region list itself unless the class makes its own
};

struct QoTCvAsset {
  char* pathText;
  char* currentPath;
  QoWord object;
  uint32_t status;
  QoTList* subAssets;
  QoTList* availability;  // not owning its entries
  QoTList* parked;
  QoTList* pointCache;
  QoTList* regionCache;
};

struct QoTCvGfx;

struct QoTCvDefinition {
  QoTAsCentBody* body;
  void* gridClassRec;
  QoTCvGrid grid;
  char* ptDefnClass;
  int32_t seedFlag;
  QoWord seed;
  char* seedPath;
  QoTList* assets;
  QoTList* further[2];
  QoTCvTimePeriod* interval;
  double* intervalOverride;  // {start, stop}
  int32_t useScenarioInterval;
  uint32_t statusBits;
  QoTCvGfx* gfx;
  int32_t color;
  int32_t markerStyle;
  int32_t progressColor;
  int32_t satisfactionColor;
  char* tempPointPath;
  char* tempAreaPath;
  uint32_t state;
  QoTCvRegion* selectedRegion;
  QoTCvPoint* selectedPoint;
  int32_t updateMode;  // 0 manual, 1 automatic, 2/3 inside an interval update, 4 unloading
  // Which asset each access is of, kept at the points only while something reads it: the
  // figures of merit of the definition that do (QoFmSetType counts them), whether a report or
  // change asked for them, and whether the computation left the points their step functions
  // alone (set by a full one).
  int32_t assetFoms;
  int32_t assetsWanted;
  int32_t stepsOnly;
};

// The graphics record of a coverage definition: the flags the file keeps and the segments.
struct QoTCvGfx {
  int32_t show, showRegions, showPoints, fillCells, showProgress, showAnimation;
  int32_t rootSeg, visibilityArg, childSeg, animSeg, staticSeg, progressSeg, selectSeg;
};

// The drawing context handed to the point and region drawers.
struct QoTCvDrawCtx {
  int32_t fillCells;
  int32_t color;
  int32_t markerStyle;
  int32_t resolution;
  int32_t projectionKind;
  void* labels;  // std::vector of the labels collected, or null
  QoTAsCentBody* body;
};
void QoCvDrawPoint(const QoTCvPoint* p, const QoTCvDrawCtx* ctx, QoErr& err);
void QoCvDrawRegion(const QoTCvRegion* r, const QoTCvDrawCtx* ctx, QoErr& err);
// The outlines of the regions down to the definition's built level, then their labels, in
// the definition's colour, into the open segment.
void QoCvDrawRegionsAndLabels(QoTCvDefinition* d, QoTList* regions, QoErr& err);
// The graphics methods of CoverageDefinition (InitGfx, DrawGfx, ProgressGraphics, the picks
// and their texts ...).
const QoTMethod* QoCvGfxMethods(int32_t* count);
void QoCvGfxFree(QoTCvGfx* g);

struct QoTCvPrefs {
  char* ptDefnClass;
  double latRes, lonRes;
  double regionLatSpan, regionLonSpan;
  int32_t autoRecompute;
  int32_t fillPoints, showPoints, showRegions, showProgress;
};

struct QoTFmContourColor {
  int32_t index;
  char* name;
};

struct QoTFmPrefs {
  int32_t fillStatic, fillAnim, shareContours, colorsUnresolved;
  QoTList* contourColors;  // QoTFmContourColor, insertion order
  char* defaultType;
};

// ---- registries (QoCov.cpp)
void QoCvRegisterAssetClass(const char* name, QoErr& err);
void QoCvRegisterPtDefnClass(const char* name, int32_t seedRequired, int32_t secondFlag,
                             QoErr& err);
void QoCvRegisterGridClass(const char* name, QoTCvGcNewFn newFn, QoTCvGcGenerateFn gen,
                           QoTCvGcFreeFn freeFn, QoTCvGcDiffersFn differs, QoTCvGcCopyFn copy,
                           QoTCvGcFileFn load, QoTCvGcFileFn save, const char* label, QoErr& err);
int32_t QoCvIsAssetClass(const char* name);
int32_t QoCvPtDefnSeedRequired(const char* name, QoErr& err);
QoTList* QoCvGetAssetClassList(QoErr& err);
QoTList* QoCvGetPtDefnClassList(QoErr& err);
QoTList* QoCvGetGridClassList(QoErr& err);
QoTCvGridClass* QoCvCopyGridClass(const char* key, QoErr& err);
void QoCvFreeGridClassCopy(QoTCvGridClass* copy, QoErr& err);
QoTCvGridClass* QoCvDefaultGridClass(QoErr& err);
// Registers the classes, the grid classes and the point-definition classes start-up
// registers; answers a note of what was registered.
std::string QoCvRegisterAll(QoErr& err);
// Frees every registry (teardown and tests).
void QoCvFreeRegistries();

// ---- the definition (QoCov.cpp)
const QoTMethod* QoCvMethods(int32_t* count);
int32_t QoCvSetPtDefnClass(const char* path, QoTCvDefinition* def, const char* name, QoErr& err);
int32_t QoCvSetSeed(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
int32_t QoCvSetCoverageInterval(const char* path, QoTCvDefinition* def,
                                const QoTCvTimePeriod* interval, QoErr& err);
uint32_t QoCvGetStatusBit(QoTCvDefinition* def);
uint32_t QoCvReturnStatusBit(QoTCvDefinition* def, uint32_t bit);
QoTCvTimePeriod* QoCvNewTimePeriod(double start, double stop, const char* startText,
                                   const char* stopText, QoErr& err);
void QoCvFreeTimePeriod(QoTCvTimePeriod* p, QoErr& err);
void QoCvEnsureGfx(QoTCvDefinition* def, QoErr& err);
// The root path of the object's scenario ("" when none answers).
std::string QoCvRootPath(const char* path);

// ---- the grid (QoCvGrid.cpp)
using QoTCvWalkFn = void (*)(double time, void* item, void* data, QoErr& err);

// Builds the grid of the definition's class and resolution. A grid that would hold more
// points than QoCvMaxGridPoints is refused (31008, posted) before anything is freed: the
// grid that was there stays.
void QoCvBuildGrid(const char* path, QoTCvDefinition* def, QoErr& err);
// The most points one grid may hold: every point costs its record, its list entry and its
// accesses, and the grid must fit in half of this computer's memory.
int64_t QoCvMaxGridPoints();
// About how many points a grid of the definition's class (or of the class record given)
// holds at the resolution (radians): the area it spans over the resolution squared. 0 when
// the class spans nothing known yet.
double QoCvEstimateGridPoints(const QoTCvDefinition* def, const QoTCvGridClass* cls,
                              const void* classRec, double latRes, double lonRes);
// Empty when such a grid fits; else why not, naming the count and the limit.
std::string QoCvGridSizeRefusal(const QoTCvDefinition* def, const QoTCvGridClass* cls,
                                const void* classRec, double latRes, double lonRes);
void QoCvFreeGrid(const char* path, QoTCvDefinition* def, QoErr& err);
void QoCvRefineGrid(const char* path, QoTCvDefinition* def, QoErr& err);
void QoCvRefineLevel(QoTCvDefinition* def, int32_t level, QoErr& err);
QoTList* QoCvLevelItems(const QoTCvRegion* region, int32_t level, int32_t* kind, QoErr& err);
void QoCvClearAccesses(const char* path, QoTCvDefinition* def, int32_t firstLevel, QoErr& err);
void QoCvComputeAreas(QoTCvDefinition* def, int32_t level, QoErr& err);
double QoCvCellArea(QoTAsCentBody* body, const QoTCvPoint* p, QoErr& err);

void QoCvWalkPoints(double t, QoTList* regions, int32_t deepest, QoTCvWalkFn fn, void* data,
                    QoErr& err);
void QoCvWalkRegionPoints(double t, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn, void* data,
                          QoErr& err);
void QoCvWalkRegions(double t, QoTList* regions, int32_t deepest, QoTCvWalkFn fn, void* data,
                     QoErr& err);
void QoCvWalkPointsAt(double t, int32_t mode, QoTList* regions, int32_t deepest, QoTCvWalkFn fn,
                      void* data, QoErr& err);
void QoCvWalkRegionPointsAt(double t, int32_t mode, QoTCvRegion* r, int32_t deepest, QoTCvWalkFn fn,
                            void* data, QoErr& err);
void QoCvWalkRegionsAt(double t, int32_t mode, QoTList* regions, int32_t deepest, QoTCvWalkFn fn,
                       void* data, QoErr& err);
// The mode test of the "At" walks on one access list (null: never visited).
bool QoCvPassesMode(const QoTList* accesses, double t, int32_t mode);

// The boundary an area target is given to stand for the region: a list of {latitude, longitude,
// height} (owned, of the region's point height). An area target joins its corners by great
// circles, which cut into a cell along the parallel nearer the equator, and is seen by a narrow
// sensor only where a sample of its edges or a ray of the pattern falls in it. A grid cell's
// edges are therefore given in pieces of at most 2 degrees, those along a parallel set out just
// enough that each passes outside it, so that the target holds every point of its cell and is
// seen whenever one of them is.
QoTList* QoCvRegionBoundary(const QoTCvRegion* r, QoErr& err);
// The definition's temporary area target set on the region (its centre, then its boundary),
// and the temporary point object set on a grid point at the region's point height; each
// answers the temporary object's path.
const char* QoCvPlaceAreaTarget(const QoTCvDefinition* d, const QoTCvRegion* r);
const char* QoCvPlacePointObject(const QoTCvDefinition* d, const QoTCvPoint* p, double height);
int32_t QoCvPointInRegion(const QoTCvPoint* p, const QoTCvRegion* r, QoErr& err);
int32_t QoCvLocationInRegion(double lat, double lon, const QoTCvRegion* r);
void QoCvRegionsAt(QoTList* regions, const double* latLon, QoTList** result, QoErr& err);
// The entry of the list that its compare function matches with a key record holding key[0]
// and key[1] as its third and fourth words (an asset record's object and status); when found
// and fn is given, fn is called on it with the time and the data. Null when none matches;
// 31001 for a null key or list.
void* QoCvApplyToEntry(const QoWord* key, QoTList* list, double t, QoTCvWalkFn fn, void* data,
                       QoErr& err);
QoTList* QoCvNewRegionList(QoErr& err);
QoTCvRegion* QoCvNewRegion(QoErr& err);
void QoCvFreeRegion(void* region, QoErr& err);
int QoCvCompareRegion(const void* a, const void* b);
int QoCvComparePoint(const void* a, const void* b);
QoTCvPoint* QoCvNewPoint(double lat, double lon, double halfHeight, double halfWidth, QoErr& err);
void QoCvFreePoint(void* p, QoErr& err);

// Size helpers. QoCvChooseLevels refuses (31001) a resolution that is not a finite number
// above 0, and a region size that is not finite and positive.
void QoCvChooseLevels(double resolution, double factor, double* size, int32_t* levels, QoErr& err);
void QoCvLatBandEdges(double low, double high, double step, double** edges, int32_t* count,
                      QoErr& err);
void QoCvLonCellEdges(double lat, double lon0, double lon1, double refCos, double lonSize,
                      double** edges, int32_t* count, QoErr& err);
double QoCvCosLat(double lat);
void QoCvAddChildPoints(QoTAsCentBody* body, double lat, double lon, double d, double e,
                        QoTList* points, int32_t withCentre, QoErr& err);
// Longitude conventions of the grid classes.
double QoCvReduce2Pi(double lon);
double QoCvWrapPi(double lon);

// Walk callbacks.
void QoCvCountPoint(double, void* item, void* data, QoErr& err);
void QoCvCountRegion(double, void* item, void* data, QoErr& err);
void QoCvSumPointArea(double, void* item, void* data, QoErr& err);
void QoCvCountActivePoint(double, void* item, void* data, QoErr& err);
// Appends each point walked to the std::vector<QoTCvPoint*> `data`, in the walk's order.
void QoCvCollectPoint(double, void* item, void* data, QoErr& err);
struct QoTCvNearest {
  QoTAsCentBody* body;
  double least;
  double latitude, longitude;
  QoTCvPoint* nearest;
};
void QoCvNearestPoint(double, void* item, void* data, QoErr& err);
struct QoTCvAreaSeen {
  QoWord asset;
  int32_t kind;
  double sum;
};
void QoCvSumAreaSeenByAsset(double t, void* item, void* data, QoErr& err);
struct QoTCvDurStats {
  std::vector<double>* durations;  // appended in walk order (the reader sorts), or null
  uint32_t which;
  int32_t count;
  double minimum, maximum, sum, sumSquares;
  double emptyGap;
  double window[2];
};
void QoCvGapStats(double, void* item, void* data, QoErr& err);
void QoCvDurationStats(double, void* item, void* data, QoErr& err);
void QoCvMarkPointStatus(double, void* item, void* data, QoErr& err);
struct QoTCvIfStatus {
  uint32_t value;
  QoTCvWalkFn fn;
  void* data;
};
void QoCvIfPointStatus(double t, void* item, void* data, QoErr& err);
struct QoTCvIfSeen {
  double span[2];
  QoTCvWalkFn fn;
  void* data;
};
void QoCvIfPointSeenIn(double t, void* item, void* data, QoErr& err);

// The map projection the membership tests use (equidistant cylindrical, code 1): projects
// count points (degrees) in place. Replaceable until the map projections are in the build.
using QoTCvProjectFn = void (*)(double* lons, double* lats, int32_t count, double centreLat,
                                double centreLon, double refDistance);
void QoCvSetProjection(QoTCvProjectFn fn);
void QoCvProject(double* lons, double* lats, int32_t count, double centreLat, double centreLon,
                 double refDistance);

// ---- grid access data (QoCvAccess.cpp)
QoTList* QoCvNewAccessList(QoErr& err);
void QoCvAddAccess(QoTList** list, double start, double stop, QoWord asset, QoErr& err);
void QoCvAccessFree(void* element, QoErr& err);
// Lays the elements of an owning access list out in one run, in list order, for the walks
// of the figures of merit; the computation does it for each point it searched. Order,
// fields and ownership are unchanged, and each element is still freed on its own
// (QoCvAccessFree); the list's slots are cut to its entries. Views and empty lists are left
// alone; a run that cannot be had leaves the list as it was.
void QoCvPackAccesses(QoTList* list, QoErr& err);
// An owning access list of `count` zeroed elements already laid out in one run, as
// QoCvPackAccesses leaves a list, for a reader to fill in place. Null (err set) without memory.
QoTList* QoCvNewPackedAccessList(int32_t count, QoErr& err);
// The elements the packed runs hold now, and the slots of the blocks they are cut from, used or
// not (tests).
int64_t QoCvPackedCount();
int64_t QoCvPackedSlots();
void QoCvGroupAccessesByAsset(QoTList* assets, QoTList* accesses, QoErr& err);
void QoCvMergeAccessesPerAsset(double, void* item, void* data, QoErr& err);        // points
void QoCvMergeRegionAccessesPerAsset(double, void* item, void* data, QoErr& err);  // regions
void QoCvDeleteAssetAccesses(double, void* item, void* data, QoErr& err);
void QoCvDeleteRegionAssetAccesses(double, void* item, void* data, QoErr& err);
void QoCvParkAccesses(double, void* item, void* data, QoErr& err);
void QoCvParkRegionAccesses(double, void* item, void* data, QoErr& err);
void QoCvRestoreAccesses(double, void* item, void* data, QoErr& err);
void QoCvRestoreRegionAccesses(double, void* item, void* data, QoErr& err);
void QoCvTrimAccesses(double, void* item, void* data, QoErr& err);
void QoCvTrimRegionAccesses(double, void* item, void* data, QoErr& err);
void QoCvTrimParked(QoTList* assets, const double* span, QoErr& err);
void QoCvCopyPointAccesses(double, void* item, void* data, QoErr& err);
void QoCvRegionPointAccesses(double, void* item, void* data, QoErr& err);
// The same access operations over every region and point of the grid up to a level.
void QoCvGridApply(QoTCvDefinition* def, int32_t deepest, QoTCvWalkFn pointFn, QoTCvWalkFn regionFn,
                   void* data, QoErr& err);

struct QoTCvAccessEvent {
  int32_t kind;  // 0 first entry, 1 start, 2 stop
  int32_t count;
  int32_t owner;
  double time;
};
int32_t QoCvCountAt(double t, const QoTList* list, QoErr& err);
QoTList* QoCvMakeEvents(const QoTList* list, const double* window, QoErr& err);
int32_t QoCvMaxCount(const QoTList* list, double t, const double* window, QoErr& err);
int32_t QoCvMinCount(const QoTList* list, const double* window, double t, QoErr& err);
double QoCvAverageCount(const QoTList* list, const double* window, double t, QoErr& err);

constexpr double QO_CV_BIN_MARK = -123456789.98765433;
struct QoTCvBin {
  int32_t index;
  double value;
  double lower, upper;
};
int QoCvCompareBins(const void* a, const void* b);

// ---- assets (QoCvAsset.cpp)
QoTCvAsset* QoCvNewAsset(QoWord object, const char* pathText, uint32_t status, QoErr& err);
void QoCvFreeAsset(void* asset, QoErr& err);
int QoCvCompareAsset(const void* a, const void* b);
QoTList* QoCvNewAssetList(QoErr& err);
QoTCvAsset* QoCvFindAsset(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
void QoCvAddAsset(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
// Why the object cannot be an asset of the definition (it is the definition itself, or of a
// class that is no registered asset class), or empty when it can.
std::string QoCvAssetRefusal(const QoTCvDefinition* def, QoWord object);
void QoCvRemoveAsset(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
void QoCvDropAssetAccesses(const char* path, QoTCvDefinition* def, QoTCvAsset* asset, QoErr& err);
void QoCvActivateAsset(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
void QoCvDeactivateAsset(const char* path, QoTCvDefinition* def, QoWord object, QoErr& err);
void QoCvParkAssetAccesses(QoTCvDefinition* def, QoTCvAsset* asset, QoErr& err);
void QoCvRestoreAssetAccesses(QoTCvDefinition* def, QoTCvAsset* asset, QoErr& err);
int32_t QoCvApplyAssetList(const char* path, QoTCvDefinition* def, QoTList* list, QoErr& err);
QoWord QoCvGetAssets(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCvGetAssetList(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- computation (QoCvCompute.cpp)
struct QoTCvComputeRequest {
  const char* targetPath;
  int32_t flags;
  int32_t secondFlag;
  int32_t noReference;
  QoTList* availability;
  int32_t targetKind;  // 0 area target, 1 point object
  QoTList* constraintCache;
  QoTList* subAssets;
};
struct QoTCvComputeRange {
  int32_t firstLevel, lastLevel;
  const double* span;  // {start, stop} or null
};
struct QoTCvProgressRecord {
  int32_t kind;  // 0 regions, 1 points
  int32_t level;
  QoTCvRegion* region;
  QoTList* points;
};
// One search of an asset made of members (chains, constellations), as the asset's
// "CoverageSearches" answers them in the order its ComputeCoverage runs them: the object
// searched, the times it is searched over, the entry whose constraint caches the search
// keeps, and whether the intervals found carry the object (a member) or the asset.
struct QoTCvMemberSearch {
  QoWord object;
  QoTList* restriction;  // owned; null: the object's own available times
  QoTCvAsset* entry;     // a sub-asset entry, or null: the asset's own caches
  int32_t member;        // 1: intervals carry the object; 0: the asset
};
void QoCvFreeMemberSearch(void* search, QoErr& err);
void QoCvComputeAccesses(const char* path, QoTCvDefinition* def, const QoTCvComputeRange* range,
                         QoErr& err);
void QoCvComputeLevel(const char* path, QoTCvDefinition* def, uint32_t required, const double* span,
                      QoWord progress, QoErr& err);
void QoCvMakeTempObjects(const char* path, QoTCvDefinition* def, int32_t withArea, QoErr& err);
void QoCvRemoveTempObjects(const char* path, QoTCvDefinition* def, QoErr& err);
void QoCvUpdateAfterChange(const char* path, QoTCvDefinition* def, const QoTCvComputeRange* range,
                           QoErr& err);
double& QoCvPercentComplete();
// The threads a computation searches grid points on, the calling one among them; 0 (the
// default) takes PYX_JOBS when it is a whole number of at least one, else the processors
// this process may run on. Results are the same for any number: each point's search is
// done whole by one thread, the answers taken in order.
void QoCvSetThreadCount(int32_t n);
// What the passes did with the selected assets, counted over the process (tests reset it):
// assets searched on the main road, assets whose searches ran on the workers, and of those the
// members' lanes; and the searches of one point and one lane made on the lane's samples over
// the interval (the point's line of sight its one constraint); and the points whose worker
// answers were taken into their lists on the workers, and of those the points that had no list
// before and were stored from what their worker took, never made a list on the main thread;
// and of the samples of the point lanes' screens inside their windows, those copied from the
// samples kept for the interval and those interpolated from the tables; and the searches of a
// region and a lane whose crossings were refined by the quick interpolation of the asset.
struct QoTCvLaneCount {
  int64_t mainRoad, worker, member, sampled, taken, stored;
  int64_t copied, interpolated, quickRegions;
};
QoTCvLaneCount& QoCvLaneCounts();
// The most samples of an object's interval kept for its lanes' screens to copy (0: none, every
// screen interpolates from the tables; negative: the computation's own, a day's), for tests.
void QoCvSetKeptSamplesForTest(double most);
// Whether the regions' searches may refine their crossings by the quick interpolation (else
// each goes the access search's own road), for tests.
void QoCvSetQuickRegionsForTest(bool on);
// The memory a computation of the definition needs, about, from its size: the points of its
// deepest level, the objects searched (a member of a chain or constellation is one) and the
// days of its interval. What the searches keep for each object over the interval grows with
// objects × days, the points' accesses with points × objects × days.
struct QoTCvMemoryEstimate {
  double points, objects, days;
  double bytes;    // the estimate
  double machine;  // this computer's memory
  double perPad;   // what it gives a point's accesses to an object over a day
};
QoTCvMemoryEstimate QoCvEstimateMemory(const QoTCvDefinition* def);
// Empty when the computation fits in this computer's memory; else why not, with the estimate,
// the sizes it comes from and the computer's memory.
std::string QoCvMemoryRefusal(const QoTCvDefinition* def);
// Stands in for this computer's memory (bytes; 0: the computer's own), for tests.
void QoCvSetMachineMemoryForTest(double bytes);
// The bytes the points' accesses hold now: each point's list, its slots and its intervals, or
// its store's bytes.
int64_t QoCvStoreBytes(const QoTCvDefinition* def);
int32_t QoCvThreadCount();

// ---- the compact store of a point's accesses (QoCvStore.cpp)
// One point's accesses as bytes, for sending between processes and for sizing. The union of
// its assets' intervals is kept as a step function: every distinct time at which an access
// starts or stops, with the number of accesses open just after it, which is all that coverage
// time, revisit, gaps, the number of assets and N-asset coverage read. Each asset's intervals
// follow only where asked (perAsset): the number of accesses, access duration, dilution of
// precision, the point and region access reports, coverage by asset and area seen by asset
// read which intervals were whose. Integers are unsigned LEB128 varints (seven bits a byte,
// low bits first); a time is its double's 64 bits as a number that rises with it (a negative
// time's bits inverted, a positive one's sign bit set), so that times go through exactly.
//   flags         one byte: 1 the intervals follow, 2 each interval has a kind byte (some
//                 interval is not closed), 4 the point has a list (null and empty differ)
//   T             the number of transitions
//   T x {dt, n}   in rising time: the time's number minus the previous one's (the first's
//                 minus 0; never 0 after the first), the number of accesses open after it
//   A             the number of intervals (flag 1)
//   A x {ds, dl, o[, kind]}  in the list's order: the start's transition index minus the
//                 previous interval's, zigzag (0 -> 0, -1 -> 1, 1 -> 2, ...); the stop's
//                 index minus the start's; the object's index in the definition's objects
//                 (QoCvStoreObjects); the kind byte (flag 2)
// A block of points is the number of points, then each point's length in bytes and its bytes.
struct QoTCvStep {
  double time;
  int32_t count;  // open after time
};
// A whole number in 7 bits a byte, low bits first, the high bit on every byte but the last (the
// exact form's numbers, and what processes send of Percent Coverage's runs).
void QoCvPutCount(std::vector<uint8_t>& out, uint64_t v);
// Reads one at `at` (moved past it); false for bytes cut short and for bytes no writer makes (a
// last byte of 0 after the first, bits beyond the 64th).
bool QoCvGetCount(const uint8_t*& at, const uint8_t* end, uint64_t& v);
// The objects an access may belong to, in the definition's order: each asset, then its members.
std::vector<QoWord> QoCvStoreObjects(const QoTCvDefinition* def);
// Appends the point's store; false with the reason for an access without times or of an object
// not among the objects (nothing of the point appended then is to be used).
bool QoCvEncodeAccesses(const QoTList* accesses, const std::vector<QoWord>& objects, bool perAsset,
                        std::vector<uint8_t>& out, std::string& why);
// Reads the point's store at pos (moved past it): the step function alone, or the list
// of accesses as it was written (null for a point that had none). False with the reason for
// bytes cut short or out of order, and for a store written without its intervals.
bool QoCvDecodeSteps(const uint8_t* bytes, size_t size, size_t& pos, std::vector<QoTCvStep>& steps,
                     std::string& why);
bool QoCvDecodeAccesses(const uint8_t* bytes, size_t size, size_t& pos,
                        const std::vector<QoWord>& objects, QoTList** accesses, std::string& why);
// ---- a point's accesses at rest
// Every computed point keeps its accesses in the compact store with each asset's intervals,
// the objects named by their place in a table of the process (objects are added, never
// removed, so a store reads back the words it was written with). At rest the times are whole
// microseconds (flag 8), but for each asset's first start and last stop, kept exactly: they hold
// the ends of the interval the accesses were cut to (a time of the same microsecond as one of
// those is taken as it); two times of the same microsecond are one transition. After the flags,
// but for a point of no access, a stream of bits (low bits first): the number of transitions,
// the first one's microseconds from 0 (zigzag) and each other's after the one before, the
// transitions kept exactly (their number, each one's index after the one before and its number's
// difference from its microsecond's, zigzag), no counts (its intervals give them), and the
// intervals: their number, the width of an object's index, the starts' indices after the one
// before (zigzag), the stops' after their starts, each one's object (and kind, 2 bits). Counts
// and single numbers are written as their width in 7 bits and their bits; each run of numbers
// Rice coded with a parameter of its own (6 bits) that makes it shortest. A point whose times no
// such count holds (not finite, or 2^53 microseconds or more from 0) is kept exactly. Readers take
// the point's list through QoCvPointAccesses, which answers the point's own list while it has one,
// else its store decoded into a list of the calling thread: the list stays until the thread has
// decoded kCvDecodedKept other points or the point is changed, and is only read (never kept,
// changed or freed). Null for a point that has no list.
// A point may instead be held at rest as its step function alone (flag 16, never with 1 or 2):
// after the transitions and the times kept exactly, the number of intervals, the transitions
// that start or stop more than one access, or start and stop one (their number, indices and the
// two numbers), and for each other transition with accesses open before it a bit, 1 for a stop
// (one with none open starts one). Read back, it gives closed intervals of no object (null extra)
// whose starts and stops are those written, each stop closing the access open longest, in the
// order of their starts: the same number in view at every time, the same union, gaps and
// revisits. That is all a definition reads unless a figure of merit or report needs which asset
// an access is of, or how the accesses pair up (the number of accesses, their durations,
// dilution of precision, the point and region access reports, coverage by asset; see
// QoCvHoldAssetIntervals). A list with an interval that is not closed keeps its intervals.
constexpr int32_t kCvDecodedKept = 8;
const QoTList* QoCvPointAccesses(const QoTCvPoint* p);
// Puts the point's list into the store and frees the list (with each asset's intervals, or the
// step function alone when `perAsset` is false). A list the store cannot hold (an access without
// times) stays a list, laid out in one run (QoCvPackAccesses); false then.
bool QoCvSealPoint(QoTCvPoint* p, bool perAsset = true);
// Whether the point's accesses say which asset each is of: a list, no store, or a store with the
// intervals.
bool QoCvStoreHoldsAssets(const QoTCvPoint* p);
// The two halves of QoCvSealPoint: the point's store encoded from its list (any thread, the
// list left as it is; false when it cannot be), and the store put in place of the list (the
// thread that owns the lists). `perAsset`: with each asset's intervals.
bool QoCvSealEncode(const QoTCvPoint* p, std::vector<uint8_t>& bytes, bool perAsset = true);
bool QoCvSealInstall(QoTCvPoint* p, const std::vector<uint8_t>& bytes, bool written);
// The indices the stores at rest name the objects by, in the order given, each object taken
// into the table when it has none; false when the table is full. Processes of one run that
// answer the same indices read each other's stores as their own.
bool QoCvRestObjectIndices(const std::vector<QoWord>& objects, std::vector<uint64_t>& indices);
// The point's store at rest (null when it holds a list or nothing), and a store written so by
// another process of the run (see QoCvRestObjectIndices) put in place of the point's accesses
// (the thread that owns the lists; false without memory, the point left as it was).
const uint8_t* QoCvRestStore(const QoTCvPoint* p, size_t& size);
bool QoCvInstallRestStore(QoTCvPoint* p, const uint8_t* bytes, size_t size);
// The same for a point that has no list yet: the store encoded from the list its accesses were
// taken into (any thread), and put in place for the point (the thread that owns the points;
// false, nothing changed, without memory or bytes).
bool QoCvSealEncodeList(const QoTList* accesses, std::vector<uint8_t>& bytes);
bool QoCvSealEncodeList(const QoTList* accesses, std::vector<uint8_t>& bytes, bool perAsset);
bool QoCvSealInstallNew(QoTCvPoint* p, const std::vector<uint8_t>& bytes);
// Gives the point its list back from the store, to be changed (the store is freed); the
// point's list (null for a point that has none). `sealed` (optional) tells whether it was.
QoTList** QoCvOpenPoint(QoTCvPoint* p, bool* sealed = nullptr);
// Frees the point's accesses in either form.
void QoCvClearPoint(QoTCvPoint* p);
// Seals every point of the grid that holds a list (after changes made to the lists), the
// stores encoded on the workers when given.
class PxWorkers;
void QoCvSealGrid(const QoTCvDefinition* def, PxWorkers* workers = nullptr);
// The bytes the stores of the grid's points hold, and their number.
int64_t QoCvRestStoreBytes(const QoTCvDefinition* def, int64_t* points = nullptr);

// Whether a computation of the definition keeps each asset's intervals at its points: a figure
// of merit reads them, a report or change asked for them, or an asset left out is to be parked.
bool QoCvKeepsAssetIntervals(const QoTCvDefinition* def);
// Whether the definition's points are computed and hold their step functions alone.
bool QoCvGridWithoutAssets(const QoTCvDefinition* def);
// Before a change that needs which asset each access is of (dropping, parking, restoring an
// asset's): a grid holding step functions alone has its accesses cleared and is to be computed
// again (true then; the change has nothing to do). The caller runs the update once the change
// is made (QoCvUpdateAfterChange, or the end of an interval update): in automatic update it
// computes the grid, in manual update the grid waits for a computation.
bool QoCvStaleWithoutAssets(QoTCvDefinition* def);
// Gives a computed grid that holds step functions alone each asset's intervals again, by
// computing it anew with them (at once, as the computation does); `wanted` keeps them for the
// definition's later computations. False with the computation's error.
bool QoCvHoldAssetIntervals(const char* path, QoTCvDefinition* def, bool wanted, QoErr& err);
// The figures of merit types that read which asset each access is of or how they pair up.
bool QoCvTypeReadsAssets(const char* typeName);

// A block of points written and read back, the points' lists replaced only when the whole
// block reads.
bool QoCvEncodePointBlock(const std::vector<const QoTCvPoint*>& points,
                          const std::vector<QoWord>& objects, bool perAsset,
                          std::vector<uint8_t>& out, std::string& why);
bool QoCvDecodePointBlock(const std::vector<uint8_t>& block, const std::vector<QoTCvPoint*>& points,
                          const std::vector<QoWord>& objects, std::string& why);
// The bytes the grid's points would hold in the compact store; -1 when
// an access cannot be written.
int64_t QoCvCompactStoreBytes(const QoTCvDefinition* def, bool perAsset);
// ---- coverage spread over the processes of one run (QoCvSpread.cpp)
// At a level: the regions to search (at level 0 the regions themselves, above it those with
// points), their expected work and this process's block of them. Alone every region is
// searched here.
struct QoTCvSpreadPlan {
  bool spread = false;
  std::vector<int32_t> regions;  // indices into the grid's regions, in order
  std::vector<double> cost;      // one a region: its points (and its own part) times its windows
                                 // (empty at level 0: the regions are shared out evenly)
  size_t begin = 0, end = 0;     // this process's block of `regions`
  // Whether this process searches the region's points at the level.
  bool Searches(int32_t region) const;
};
QoTCvSpreadPlan QoCvSpreadPlan(const QoTCvDefinition* def, int32_t level);
// At level 0: a list viewing this process's block of the regions (deleted shallow), or null
// when the process searches them all.
QoTList* QoCvSpreadRegionView(const QoTCvDefinition* def, const QoTCvSpreadPlan& plan, QoErr& err);
// After the level's search (`result` its outcome here): the processes agree that every
// block was searched and give each other their regions' or points' accesses (the compact
// store of each, packed on the computation's threads), so that every process holds
// the level whole. Answers the level's outcome: `result`, or an error when any process failed
// (said, naming which).
QoErr QoCvSpreadExchange(const char* path, const QoTCvDefinition* def, int32_t level,
                         const QoTCvSpreadPlan& plan, QoErr result);
// For tests: a process's block of the exchange as it packs it (the regions' access `lists`,
// then the `points`; with `stores` the points as their stores at rest), and a block read into
// such items as the other processes read it, each item replaced only when the whole block reads.
bool QoCvSpreadPackForTest(const std::vector<QoTList**>& lists,
                           const std::vector<QoTCvPoint*>& points, bool stores,
                           const std::vector<QoWord>& objects, std::vector<uint8_t>& out,
                           std::string& why);
bool QoCvSpreadReadForTest(const uint8_t* bytes, size_t size, const std::vector<QoTList**>& lists,
                           const std::vector<QoTCvPoint*>& points,
                           const std::vector<QoWord>& objects, std::string& why);
// Work on the items of a list every process holds alike (a grid's points in a walk's order),
// shared out among the processes of a spread run: each works out its block of the items
// (`work(begin, end)`, on the threads it likes, keeping what it finds) and packs it
// (`pack(begin, end, out)`); once they agree, each reads the others' blocks (`unpack(begin, end,
// bytes, size, why)`, false when they do not read). The blocks follow `cost` (one an item; empty:
// equal counts). Alone, for a list too short to share, or once the processes have stopped,
// `work` runs over every item here; so it does over a block that does not read (said). `where`
// names the step, alike in every process. Answers the number of processes that shared the work.
struct QoTCvSpreadWork {
  std::function<void(size_t begin, size_t end)> work;
  std::function<void(size_t begin, size_t end, std::vector<uint8_t>& out)> pack;
  std::function<bool(size_t begin, size_t end, const uint8_t* bytes, size_t size, std::string& why)>
      unpack;
};
int QoCvSpreadItems(const std::string& where, size_t count, const std::vector<double>& cost,
                    const QoTCvSpreadWork& w);
// Whether QoCvSpreadItems would share a list of `count` items out among processes.
bool QoCvSpreadShares(size_t count);
// The same for work that fills one record of plain bytes an item: `work(begin, end)` fills
// records[begin, end), and the others' records are copied into place.
template <class T>
int QoCvSpreadRecords(const std::string& where, std::vector<T>& records,
                      const std::vector<double>& cost,
                      const std::function<void(size_t begin, size_t end)>& work) {
  static_assert(std::is_trivially_copyable_v<T>, "a record goes as its bytes");
  QoTCvSpreadWork w;
  w.work = work;
  w.pack = [&records](size_t begin, size_t end, std::vector<uint8_t>& out) {
    const auto* from = reinterpret_cast<const uint8_t*>(records.data() + begin);
    out.assign(from, from + (end - begin) * sizeof(T));
  };
  w.unpack = [&records](size_t begin, size_t end, const uint8_t* bytes, size_t size,
                        std::string& why) {
    if (size != (end - begin) * sizeof(T)) {
      why = std::to_string(size) + " bytes where " + std::to_string(end - begin) + " records of " +
            std::to_string(sizeof(T)) + " were expected";
      return false;
    }
    if (size) std::memcpy(static_cast<void*>(records.data() + begin), bytes, size);
    return true;
  };
  return QoCvSpreadItems(where, records.size(), cost, w);
}
// The work a point's accesses make for a reader: one, and one for each byte of its store (or
// of its list's accesses).
double QoCvPointWork(const QoTCvPoint* p);
// The state a computation starts from: the changes that make it a full one give state 1.
uint32_t QoCvAdjustState(uint32_t state);
QoWord QoCvComputeCoverage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCvMovablePath(const char* path, QoWord data, QoWord arg, QoErr& err);
// The extension tables coverage adds to other classes.
const QoTMethod* QoCvAssetMethods(int32_t* count);    // Sensor, Receiver, Transmitter, Radar
const QoTMethod* QoCvVehicleMethods(int32_t* count);  // Satellite, Aircraft, Missile, LaunchVehicle
const QoTMethod* QoCvMovableMethods(
    int32_t* count);  // Facility, Target (beside QoFaCoverageMethods)
// Marks a temporary object as the computation's own, so that leftovers are told apart
// from a user's object of such a name.
bool QoCvIsTempObject(QoWord data);
// Unloads every temporary object of an earlier run that is still under the root path.
void QoCvRemoveLeftovers(const std::string& root);

// ---- file (QoCvFile.cpp)
QoWord QoCvLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCvLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCvSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCvLoadSuffixes(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- preferences (QoCvPrefs.cpp)
QoTCvPrefs* QoCvPrefsNew(QoErr& err);
QoTCvPrefs* QoCvPrefs();
QoTFmPrefs* QoFmPrefsNew(QoErr& err);
QoTFmPrefs* QoFmPrefs();
void QoFmPrefsResolveColors(const char* path, QoErr& err);
QoWord LoadCoverageDefinitionPrefs(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord LoadFigureOfMeritPrefs(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoCvAppPrefsMethods(int32_t* count);
void QoCvPrefsResetForTest();

// ---- grid classes (QoCvGridClass.cpp, QoCvCustGrid.cpp)
struct QoTCvLatBounds {
  double minLat, maxLat;
};
struct QoTCvLonLine {
  double minLat, maxLat, lon;
};
struct QoTCvCustTarget {
  char* path;
  QoWord object;
};
struct QoTCvCustGrid {
  QoTList* regionFiles;  // char*, sorted
  QoTList* targets;      // QoTCvCustTarget
  QoTList* regions;      // QoTCvRegion
  double minLat, minLon, maxLat, maxLon;
  int32_t pending;
  QoTCvDefinition* def;
};
void QoCvRegisterGridClasses(QoErr& err);
void* QoCvLatBoundsNew(QoTCvDefinition* def, QoErr& err);
void QoCvLatBoundsGenerate(QoTCvDefinition* def, int32_t levels, QoErr& err);
void QoCvLatBoundsFree(void* rec, QoErr& err);
int32_t QoCvLatBoundsDiffers(const void* a, const void* b, QoErr& err);
void* QoCvLatBoundsCopy(const void* rec, QoErr& err);
void QoCvLatBoundsLoad(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
void QoCvLatBoundsSave(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
void* QoCvLonLineNew(QoTCvDefinition* def, QoErr& err);
void QoCvLonLineGenerate(QoTCvDefinition* def, int32_t levels, QoErr& err);
void QoCvLonLineFree(void* rec, QoErr& err);
int32_t QoCvLonLineDiffers(const void* a, const void* b, QoErr& err);
void* QoCvLonLineCopy(const void* rec, QoErr& err);
void QoCvLonLineLoad(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
void QoCvLonLineSave(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
void* QoCvCustGridNew(QoTCvDefinition* def, QoErr& err);
void QoCvCustGridGenerate(QoTCvDefinition* def, int32_t levels, QoErr& err);
void QoCvCustGridFree(void* rec, QoErr& err);
int32_t QoCvCustGridDiffers(const void* a, const void* b, QoErr& err);
void* QoCvCustGridCopy(const void* rec, QoErr& err);
void QoCvCustGridLoad(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
void QoCvCustGridSave(FILE* f, const QoTCvGcFileArg* arg, QoErr& err);
// Entries of a custom grid's record: a region file (a copy of the name) and an area target.
void QoCvCustGridAddRegionFile(QoTCvCustGrid* g, const char* file, QoErr& err);
void QoCvCustGridAddTarget(QoTCvCustGrid* g, QoWord object, QoErr& err);
// Reads one region file into regions (QoTCvRegion, flags 8); *nextId counts the
// identifiers over all files. 9001 file, 9002 version, 9003 a line or count refused.
void QoCvReadRegionFile(const char* file, QoTList* regions, int32_t* nextId, QoErr& err);
// Gives a custom region its centre, planar polygon and local frame.
void QoCvCustRegionFinish(QoTCvRegion* r, QoErr& err);
// "<what>: %.4f (<abbreviation>)" of an angle in the angle unit of the object's current units.
std::string QoCvAngleText(const char* path, const char* what, double rad);
// The report texts "<label>GenInfo" of the grid classes (Global, Latitude Bounds, Longitude
// Line, Custom Regions, in that order).
const QoTMethod* QoCvGridClassInfoMethods(int32_t* count);
// The CoverageDefinition hooks of CustomRegions.
const QoTMethod* QoCvCustGridHooks(int32_t* count);
// Layout of a definition's regions over the given latitude range with a temporary class
// (Global when the latitudes reach within 0.1 rad of both poles); no refinement.
void QoCvLayoutCells(QoTCvDefinition* def, double minLat, double maxLat, QoErr& err);
