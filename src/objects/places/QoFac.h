// Facilities and targets: one record and one set of handlers for both classes.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoPlaceErrors.h"

// Mask sources.
enum : int32_t { QO_FA_MASK_NONE = 0, QO_FA_MASK_TERRAIN = 1, QO_FA_MASK_FILE = 2 };

constexpr size_t QO_FA_MASK_NAME_SIZE = 1028;

// The graphics record, made by InitGfx and freed by RemoveGfx.
struct QoTFaGfx {
  int32_t show;
  int32_t inherit;
  int32_t showLabel;
  int32_t showMask;
  int32_t showInView;
  int32_t showMaskAsRange;
  QoTList* contours;  // body-fixed point arrays of the last drawing
  int32_t maskSteps;
  double maskTranslucency;
  double minDisplayAlt;
  double maxDisplayAlt;
  int32_t objectSeg;
  int32_t childrenSeg;
  int32_t animSeg;
  int32_t markerSeg;
  int32_t maskSeg;
  QoTDisplayIntvls display;
  // a pending blink: the timer, the inversions still to show and the show flag to restore
  int32_t blinkTimer;
  int32_t blinkSteps;
  int32_t blinkShow;
};

struct QoTFacility {
  double latitude;   // rad, planetodetic
  double longitude;  // rad
  double altitude;   // m
  double fixedPos[3];
  int32_t maskMode;
  char maskFile[QO_FA_MASK_NAME_SIZE];
  double heightAdjust;
  double maskHeightAdjust;
  QoTAzElMask* mask;
  double localFrame[9];  // fixed to north-east-down
  double invLocalFrame[9];
  double localQuat[4];     // scalar last
  double localTimeOffset;  // s
  QoTAsCentBody* centralBody;
  int32_t displayCoords;
  int32_t useTerrain;
  int32_t maskNeedsWriting;
  int32_t coarseMask;
  int32_t autoLocalTime;
  int32_t markerColor;
  int32_t lineStyle;
  int32_t markerStyle;
  int32_t fontStyle;
  int32_t labelColor;
  QoTFaGfx* gfx;
  int32_t* savedFlags;  // seven words: show, inherit, label, mask, in-view, as-range, displayed
  int32_t isTarget;     // which class the record belongs to
};

inline QoTFacility* QoFaRec(QoWord data) { return reinterpret_cast<QoTFacility*>(data); }

// Recomputes the fixed position, the local frames and quaternion on the record's own body
// and, with automatic local time, the offset.
void QoFaDerive(QoTFacility* fa, QoErr& err);
// The position step of SetPos: with use-terrain, the altitude from the body's terrain (55 and
// altitude 0 when none). Stores the position and derives the rest.
void QoFaSetPosition(QoTFacility* fa, double* lla, QoErr& err);

// ---- masks
void QoFaUpdateAzElMask(QoTFacility* fa, QoErr& err);
void QoFaLoadAzElMaskFile(QoTFacility* fa, const char* fileName, QoErr& err);
// Writes the terrain mask beside the object file (<object file without suffix>.aem).
void QoFaSaveAzElMaskFile(QoTFacility* fa, const char* objectFile, QoErr& err);
void QoFaFreeMask(QoTFacility* fa);
// A mask file that gave no mask leaves no "AzElMask" constraint that nothing could meet: the
// object's constraint is switched off and that is said, with the object and the file.
void QoFaDropUnreadMask(const char* path, QoTFacility* fa);

// ---- file suffixes
void QoFaSetFileSuffixes(const char* const* classes, const char* const* suffixes, int32_t flags,
                         QoErr& err);
const char* QoFaGetFileSuffix(const char* className);

// ---- method tables
const QoTMethod* QoFaFacilityMethods(int32_t* count);
const QoTMethod* QoFaTargetMethods(int32_t* count);
const QoTMethod* QoFaGfxMethods(int32_t* count);
const QoTMethod* QoFaAccessMethods(int32_t* count);
const QoTMethod* QoFaReportMethods(int32_t* count);
// The "Azimuth Elevation Mask" answer of a mask, the closing point of a full mask included;
// no group without a point. Sensors answer with it for their own masks.
QoWord QoFaAzElMaskRows(const QoTAzElMask* mask, QoWord arg, QoErr& err);
const QoTMethod* QoFaCoverageMethods(int32_t* count);
// The family of place classes, set when the Facility class is registered.
void QoFaRegisterFamily(QoErr& err);

// Handlers other modules of the folder list in their tables.
QoWord QoFaLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaAzElMaskMsg(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaLoadDbAzElMask(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaInviewGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFaInviewAnimateGfx(const char* path, QoWord data, QoWord arg, QoErr& err);

// Shared with the area targets: the display list replaced by a deep copy (null clears it),
// an unloaded object dropped from the display-time objects (true when it was there), and
// the answer of a place to a pick on the map.
void QoFaSetDisplayIntervals(QoTDisplayIntvls* display, const QoTList* src, QoErr& err);
bool QoFaForgetUnloaded(QoTDisplayIntvls* display, QoWord objData);
struct QoTGxPickArg;
QoWord QoFaObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err);

// Forgets the loader's and the blocks' process-wide state (tests).
void QoFaResetForTest();
