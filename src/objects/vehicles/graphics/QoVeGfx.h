// Vehicle graphics: the graphics record and its segments, the lead/trail settings and
// windows, the ground track, the display-flag messages, picks, and the graphics blocks of
// the vehicle file (Attributes, Graphics with LeadTrailData and AnimContours, Swath).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtInterval.h"

// Segments of the record, in this order.
enum : int32_t {
  QO_VE_SEG_ROOT = 0,
  QO_VE_SEG_CHILDREN,
  QO_VE_SEG_ANIM,
  QO_VE_SEG_MARKER,
  QO_VE_SEG_PASSLABELS,
  QO_VE_SEG_GNDTRACK,
  QO_VE_SEG_SWATH,
  QO_VE_SEG_TURNMARKERS,
  QO_VE_SEG_CONTOURS,
  QO_VE_SEG_HORIZON,
  QO_VE_SEG_BORESIGHT,
  QO_VE_SEG_ORBIT_LT,
  QO_VE_SEG_GT_LT,
  QO_VE_SEG_EVENTS,
  QO_VE_SEG_COUNT,
};

// Lead/trail types.
enum : int32_t {
  QO_VE_LT_TIME = 0,
  QO_VE_LT_FRACPASS = 1,
  QO_VE_LT_QUARTERPASS = 2,
  QO_VE_LT_HALFPASS = 3,
  QO_VE_LT_FULLPASS = 4,
  QO_VE_LT_ALLDATA = 5,
  QO_VE_LT_NOPASS = 6,
  QO_VE_LT_ONEPASS = 7,
};

// Swath criteria and representations.
enum : int32_t { QO_VE_SWATH_ELEV = 1, QO_VE_SWATH_HALFANGLE = 2, QO_VE_SWATH_DISTANCE = 3 };
enum : int32_t { QO_VE_NOSWATH = 0, QO_VE_EDGESWATH = 1, QO_VE_FILLEDSWATH = 2 };

struct QoTVeGfxSeg {
  int32_t id;
  int16_t drawn;
};

struct QoTVeLeadTrail {
  int32_t GtLeadingType;
  double GtLeadingFrac, GtLeadingTime;
  int32_t GtTrailingType;
  double GtTrailingFrac, GtTrailingTime;
  int32_t OrbitLeadingType;
  double OrbitLeadingFrac, OrbitLeadingTime;
  int32_t OrbitTrailingType;
  double OrbitTrailingFrac, OrbitTrailingTime;
  double period;
  double gtDur[2];             // trail, lead (s)
  double orbitDur[2];          // trail, lead (s)
  QoTUtInterval* gtWindow;     // owned or null
  QoTUtInterval* orbitWindow;  // owned or null
};

struct QoTVeContourLevel {
  double value;  // elevation, rad
  int32_t color;
  int32_t lineStyle;
  double lineWidth;
  int32_t numbered;
  double* ring;  // owned, 61 body-fixed points of the last cycle, or null
};

struct QoTVeAnimData {
  double time;
  double att[4];
  double pos[3];
  double vel[3];
  int32_t viewKind;  // 0 flat, 1 globe, 2 both
};

struct QoTVeGfx {
  int32_t shown;
  int32_t Inherit;
  int32_t ShowGndTrack;
  int32_t ShowPassLabel;
  int32_t ShowTurnMarkers;
  int32_t ShowOrbit;
  int32_t swathShown;
  int32_t ShowLabel;
  int32_t ShowElsetNum;
  int32_t further[2];
  QoTVeGfxSeg seg[QO_VE_SEG_COUNT];
  QoTVeAnimData last;
  // last.att not yet worked out for last.time: the cycle leaves it to the first asker when
  // no object below the vehicle takes it
  int32_t lastAttDue;
  QoTVeLeadTrail leadTrail;
  int32_t ShowContours;
  QoTList* contours;     // QoTVeContourLevel, file order
  QoTList* displayList;  // QoTUtInterval from the display commands, or null
  int32_t shownInAnim;
  int32_t gtOn;
  int32_t dspCmd;
  int32_t gtDspCmd;
  QoTList* spare;
  int32_t inviewHighlight;
  // blinking on the event loop
  uint32_t blinkTimer;
  int32_t blinkSteps;  // ticks still to come
  int32_t blinkSaved;  // ShowGndTrack before the blink
  // Latitude, longitude and altitude of the ephemeris samples, kept between draws so a
  // path that grows point by point converts only its new points. Owned, or null.
  struct QoTVeGtLla* gtLla;
};

// The saved flags: the master flag and the ten after it, ShowContours, the in-view
// highlight and the shown-in-animation flag.
struct QoTVeGfxFlags {
  int32_t flags[11];
  int32_t ShowContours;
  int32_t inviewHighlight;
  int32_t shownInAnim;
};

inline QoTVeGfx* QoVeGfxOf(const QoTVehicle* veh) {
  return veh ? static_cast<QoTVeGfx*>(veh->gfx) : nullptr;
}

// ---- lead and trail
// The default record new vehicles copy; made by the first InitGfx (class type 0, 1 or 2).
const QoTVeLeadTrail* QoVeDefaultLeadTrail();
void QoVeMakeDefaultLeadTrail(int32_t classType);
// The default marker style of new vehicles (4 until a page changes it).
int32_t QoVeDefaultMarkerStyle();
void QoVeSetDefaultMarkerStyle(int32_t style);
void QoVeGfxResetForTest();
// Fills the ground-track and orbit durations from the types, the period and the path kind.
void QoVeLeadTrailDurations(QoTVeLeadTrail* lt, QoVePathKind kind);
// The window of one pair of types at time t: 1 when set anew, 0 when the cached one holds.
int32_t QoVeLeadTrailWindow(QoTVePath* path, int32_t trailType, int32_t leadType,
                            const double dur[2], double t, QoTUtInterval** window, QoErr& err);
// Whether the ground-track lead/trail moves with time.
bool QoVeLeadTrailMoves(const QoTVeLeadTrail* lt);

// ---- drawing
// Chunks of the ground-track walk: [first, last] point indices, consecutive chunks sharing
// one point. Answers the chunk count written (at most `max`).
int32_t QoVeGndTrkChunks(int32_t count, int32_t (*chunks)[2], int32_t max);
// Draws the ground-track pieces of the intervals (within the display list) into the segment
// (slot may be null: the open segment). See the ground track, lighting and in-view drawing.
// `lla`, when given with `pos`, holds the samples' converted points, so only interpolated
// piece ends are converted here.
void QoVeGndTrkDrawIntervals(QoTVehicle* veh, QoTAsCentBody* cb, QoTList* intervals,
                             QoTList* display, const double* pos, const double* lla,
                             const double* times, int32_t count, QoTVeGfxSeg* slot,
                             int32_t viewKind, int32_t color, int32_t style, double width,
                             QoErr& err);
// The piece of a sampled path over [start, stop]: the samples inside, with the ends
// interpolated (cubic, from the table) where they fall between samples, with their times when
// asked. False when fewer than two points result. `samples`, when given, tells which points are
// samples: [first, last] of the table, after an interpolated start point when `startInterpolated`,
// before an interpolated stop point when `stopInterpolated`.
struct QoTVePieceSamples {
  int32_t first, last;
  bool startInterpolated, stopInterpolated;
};
bool QoVeGfxPiece(const double* times, const double* pos, const double* vel, int32_t count,
                  double start, double stop, std::vector<double>& outPos,
                  std::vector<double>* outVel, std::vector<double>* outTimes = nullptr,
                  QoTVePieceSamples* samples = nullptr);
// The latitude, longitude and altitude (rad, body units) of every sample of the vehicle's
// ephemeris, from its graphics record's cache: only samples that are new or changed since
// the last call are converted. Null without graphics or samples.
const double* QoVeGndTrkLla(QoTVehicle* veh);
// That table as a ground track of the view kind draws from it now: null for the globe alone,
// and while nothing can paint (the map converts the body-fixed points when it first paints).
const double* QoVeGndTrkLlaToDraw(QoTVehicle* veh, int32_t viewKind);
// Appends a map line: latitude-longitude-altitude points (rad) for flat views (kinds 0 and
// 2), body-fixed points for globe views (1 and 2). Nothing for fewer than two points.
void QoVeGfxAddPath(const double* lla, const double* fixed, int32_t n, int32_t viewKind);
void QoVeGndTrkDraw(const char* path, QoTVehicle* veh, const QoTVeAnimData* anim, QoErr& err);

// ---- swath
// Draws one piece into the open segment: edge points at the value by the type, as edge
// lines, and for FilledSwath a cross line at every point. 4000 posted without positions.
void QoVeDrawSwath(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                   double value, int32_t type, int32_t representation, QoErr& err);
// Redraws the swath segment over the display intervals (nothing, or a cleared segment, when
// the swath is not shown).
void QoVeSwathDraw(QoTVehicle* veh, QoErr& err);
QoWord QoVeDrawSwathMsg(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- animation
// The number, from 1 in list order, of the element set in use at t (skip sets keep their
// place in the numbering).
int32_t QoVeElsetNumber(const QoTVehicle* veh, double t);
// The marker label at t: the name, or "name-n" with the element-set number when asked.
std::string QoVeAnimLabel(const char* path, const QoTVehicle* veh, double t);
// Works out the attitude of the last animation data when the cycle left it to be asked for.
void QoVeLastAttitude(QoTVehicle* veh);
// The ring of 61 ground points at the elevation around the vehicle: the left points of 30
// clock angles 6 degrees apart, the right points in the same order, the first again.
void QoVeHorizonRing(QoTAsCentBody* cb, const double* pos, const double* vel, double elevation,
                     double* ring, QoErr& err);
void QoVeContoursDraw(QoTVehicle* veh, const double* pos, const double* vel, QoErr& err);
// Clears the contour segment when ShowContours is off.
void QoVeContoursClear(QoTVehicle* veh);
QoWord QoVeAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeProjectHorizon(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeRemoveHorizon(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeProjectBoresight(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeRemoveBoresight(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- lighting
// The five lighting segments: the penumbra, sunlight and umbra pieces under the children's
// parent, the two boundary lines (dynamic) under the animation parent; with the defaults.
void QoVeEclipseInitGfx(QoTVehicle* veh, int32_t childrenSeg, int32_t animSeg);
void QoVeEclipseRemoveGfx(QoTVehicle* veh);
void QoVeEclipseClearGfx(QoTVehicle* veh);
void QoVeEclipseClearLines(QoTVehicle* veh);
// The umbra and penumbra boundaries (361 points each) at the distance from the centre.
void QoVeEclipseDrawLines(QoTVehicle* veh, double distance, double time, int32_t viewKind,
                          QoErr& err);
// The lighting pieces of the ground track (computing the lighting when it is missing).
void QoVeEclipseDrawGfx(const char* path, QoTVehicle* veh);

// ---- event lines
struct QoTVeEvent {
  int32_t identifier;  // the number its EVENT command gave
  double offset;       // ground distance from the track, m, above 0
  int32_t color;
  double lineWidth;
  int32_t lineStyle;
  int32_t segment;
  QoTVehicle* vehicle;  // the owner
};
// The vehicle's event list: QoTUtInterval entries by start, extra the event.
void QoVeEventListNew(QoTVehicle* veh, QoErr& err);
void QoVeEventListFree(QoTVehicle* veh, QoErr& err);
void QoVeEventFree(void* entry, QoErr& err);
void QoVeEventInitGfx(QoTVeGfx* g, int32_t parentSeg);
void QoVeEventRemoveGfx(QoTVehicle* veh);
void QoVeEventDrawGfx(QoTVehicle* veh);
void QoVeEventDrawLine(double offset, QoTAsCentBody* cb, const double* pos, const double* vel,
                       int32_t count);
void QoVeEventPicked(struct QoTGxPickArg* arg, QoWord entry);
// The values of EVENT CREATE, "%s %d %lf %lf %lf %d %lf %d" (action, identifier, start,
// stop, ground offset, colour, line width, line style): false, adding nothing, unless all
// eight are read, the identifier is not 0, start is before stop and the offset above 0.
bool QoVeEventCreate(const char* path, QoTVehicle* veh, const char* values, QoErr& err);
// EVENT DESTROYALL.
void QoVeEventDestroyAll(QoTVehicle* veh);

// ---- graphics blocks of the vehicle file
void QoVeAttrLoad(FILE* f, QoTVeAttr* attr, QoErr& err);
void QoVeAttrSave(FILE* f, const QoTVeAttr* attr, QoErr& err);
void QoVeGfxLoad(FILE* f, QoTVeGfx* gfx, QoErr& err);
void QoVeGfxSave(FILE* f, const QoTVeGfx* gfx, QoErr& err);
void QoVeLeadTrailLoad(FILE* f, QoTVeLeadTrail* lt, QoErr& err);
void QoVeLeadTrailSave(FILE* f, const QoTVeLeadTrail* lt, QoErr& err);
void QoVeContoursLoad(FILE* f, QoTVeGfx* gfx, QoErr& err);
void QoVeSwathLoad(FILE* f, QoTVeSwath* swath, QoErr& err);
void QoVeSwathSave(FILE* f, const QoTVeSwath* swath, QoErr& err);
// Section handlers of the vehicle reader (data: the vehicle record). Without a graphics
// record the Graphics block is passed over.
QoWord QoVeAttrLoadBlock(FILE* f, QoWord veh, QoErr& err);
QoWord QoVeGfxLoadBlock(FILE* f, QoWord veh, QoErr& err);
QoWord QoVeSwathLoadBlock(FILE* f, QoWord veh, QoErr& err);
// The writers SAVE calls, in their order: Swath, Attributes, Graphics (with a record).
void QoVeGfxSaveBlocks(FILE* f, const QoTVehicle* veh, QoErr& err);
QoTList* QoVeContourListNew(QoErr& err);

// ---- class handlers (object path, vehicle record, argument, &err)
QoWord QoVeInitGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeRemoveGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeDrawGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeClearAnimGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeClearGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeBlinkGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSetGTGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLastAnimData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err);
// Aircraft, ground vehicles and ships: the marker segment holds one marker at the body-fixed
// position (the argument).
QoWord QoVeWaypointMarker(const char* path, QoWord data, QoWord arg, QoErr& err);
// The access graphics of the vehicle's end: a highlighted marker at the position the cycle
// record carries; the ground track over the intervals (the argument), into the open segment.
QoWord QoVeInviewAnimateGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeInviewGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
void QoVeGfxPicked(struct QoTGxPickArg* arg, QoWord data);

// The graphics tables: the 26 entries the six classes share, and the generic Vehicle's two.
const QoTMethod* QoVeGfxMethods(int32_t* count);
const QoTMethod* QoVeGenericGfxMethods(int32_t* count);

// ---- display list and display commands of the graphics record; without one the getters
// answer 0 and the setters change nothing. GetDisplayData answers the address of the list
// field, SetDisplayList keeps a copy of the given intervals (none for null), the command
// setters take the word itself as the argument.
QoWord QoVeGetDisplayData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetDisplayList(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSetDisplayList(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetDisplayCmd(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSetDisplayCmd(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetGTDspCmd(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeSetGTDspCmd(const char* path, QoWord data, QoWord arg, QoErr& err);
