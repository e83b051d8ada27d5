// The vehicle record shared by the six vehicle classes and the generic Vehicle: its path
// (which propagator fills it, with which element sets, and the ephemeris it made), and the
// parts that the vehicle's other services keep. Made by NEW, released by UNLOAD.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeErrors.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "time/QoUtInterval.h"

struct QoTAsCentBody;

// Error codes of the vehicles.
enum : QoErr {
  // 4010 QO_VE_ERR_ROW_KIND: QoVeRegistry.h
};

// True for the codes a state lookup answers on success (1021 and 1022 are soft).
inline bool QoVeStateOk(QoErr e) { return e == 0 || e == QO_VE_ERR_BEFORE || e == QO_VE_ERR_AFTER; }

using QoVePathKind = int32_t;  // QO_VE_PATH_ROUTE ... QO_VE_PATH_DEADRECKON

// The ephemeris of a path: what a propagator installs. Positions and velocities hold three
// doubles per point, metres and metres per second in the central body's fixed frame.
struct QoTVeEphem {
  QoTUtInterval* available;  // owned; span over which the path has states
  int32_t count;
  int32_t cachedIndex;        // the index the last lookup found
  int32_t accessIndex;        // reset to 0 by every propagator installing an ephemeris
  double refTime;             // epoch seconds; moved only by EpochUpdate
  QoTAsCentBody* cb;          // not owned
  double* times;              // owned, ascending epoch seconds
  double* positions;          // owned, 3 per point
  double* velocities;         // owned, 3 per point
  QoTList* displayIntervals;  // owned QoTUtInterval
  int32_t capacity;           // points the arrays hold (ephemeris-file readers)
  int32_t blocking;           // growth step of the arrays, 20
  int32_t fileEphem;          // 1 when an ephemeris-file reader made the points
  // Moved on by whatever replaces the points or changes one in place (not by a point added
  // at the end): while it stays, the first points are what they were. No two states of any
  // ephemeris share a value, so one put back keeps its own.
  uint64_t revision;
  // Owned QoTUtInterval, sorted and apart: the spans the points cover when the path was made
  // over several (a close approach's windows), or null when they run from the first to the
  // last. Between two spans the path has no state; every new ephemeris clears it.
  QoTList* held;
};

// Marks the ephemeris' points as changed (a new revision) for what keeps results made from them.
void QoVeEphemRevised(QoTVeEphem* ephem);

// The pass definition of an orbit path.
struct QoTPassDefn {
  int32_t breakNode;    // 1 ascending, 0 descending
  int32_t coordSystem;  // 1 inertial, 0 fixed
  double latitude;      // break latitude, radians
  int32_t displayFlag;  // 0 both, 1 ascending, 2 descending, 3 neither
  int32_t firstPass;
  int32_t maintainPassNum;  // keep numbering over re-propagations
  int32_t rangeFirstPass;
  int32_t rangeLastPass;
  int32_t displayScheme;  // 0 all ephemeris, 1 by period, 2 by pass
  int32_t searchKind;     // 2: the second search method
  double periodStart;     // display period, epoch seconds
  double periodStop;
  QoTList* passList;       // owned QoTUtInterval, extra: the pass record
  QoTList* periodList;     // owned QoTUtInterval by start
  QoTList* displayRanges;  // owned QoTUtInterval
};

// The path head of the vehicle record; every path operation takes its address.
struct QoTVePath {
  QoVePathKind kind;
  char* propName;              // owned; null without a propagator
  void* propData;              // owned current element set, released by propDataFree
  QoTPropFreeFn propDataFree;  // the deleter chosen when propData was installed
  QoTList* elemSets;           // owned copies, sorted by the row's compare
  int32_t elemIndex;           // 1-based position of the copy added last
  QoTVeEphem ephem;
  QoTPassDefn* passDefn;  // owned; orbit paths
};

// Azimuth parameters of the aircraft attitude (type 10).
struct QoTVeAzimuthParams {
  double azimuth;
  double cosAz;
  double sinAz;
};

// Attitude codes the record's own services use.
enum : int32_t {
  QO_VE_ATT_SPACECRAFT = 0,
  QO_VE_ATT_MISSILE = 6,
  QO_VE_ATT_AIRCRAFT = 10,
  QO_VE_ATT_DEADRECKON = 15,
};

// The attitude definition; its parts other than the type and the parameter block belong
// to the attitude services, which release them through their own free functions.
struct QoTVeAttitude {
  int32_t type;
  void* params;      // owned, except with type 15 (the path's DeadReckon data)
  void* table;       // attitude table
  void* dataFile;    // attitude data-file description
  void* targeting;   // targeting record
  void* integrated;  // integrated attitude
  int32_t blocking;  // attitude-file blocking factor, 20
};

// The swath settings (drawn by the vehicle graphics); all zero at creation.
struct QoTVeSwath {
  int32_t type;            // 1 elevation angle, 2 half angle, 3 distance; 0 none
  int32_t representation;  // 0 NoSwath, 1 EdgeSwath, 2 FilledSwath
  int32_t pointCount;      // points of the last piece drawn
  double elevAngle;        // rad
  double halfAngle;        // rad
  double distance;         // m
};

struct QoTVeAttr {
  int32_t MarkerColor;
  int32_t GroundTrackColor;
  int32_t SwathColor;
  int32_t LineStyle;
  int32_t MarkerStyle;
  int32_t FontStyle;
  double LineWidth;
  int32_t LabelColor;
};

// The four interval lists of lighting (sunlight, umbra, penumbra, all events).
struct QoTVeEclipse {
  QoTList* lists[4];
  int32_t computed;
  // drawing settings: segments (id, drawn flag) of the penumbra, sunlight and umbra pieces
  // and of the sunlight-penumbra and penumbra-umbra boundary lines
  int32_t segment[5][2];
  int32_t PenumbraColor, PenumbraLineStyle;
  int32_t SunlightColor, SunlightLineStyle;
  int32_t UmbraColor, UmbraLineStyle;
  double PenumbraLineWidth, SunlightLineWidth, UmbraLineWidth;
  int32_t lightingOn;
  int32_t Penumbra, Sunlight, Umbra, SunlightPenumbraLine, PenumbraUmbraLine;
};

struct QoTVeMassProps {
  double time;
  double mass;
  double inertia[9];
};

// The element-set file selection of an SGP4 path.
struct QoTVeTleSelection {
  int32_t fileSel;
  char* fileName;  // owned, full path
  int32_t selType;
  int32_t maxTle;
  int32_t applyToAll;
  int32_t switchMethod;
  double onlineStart;
  double onlineStop;
  int32_t onlineMaxDays;
};

struct QoTVeOrbWiz {
  void* block;   // owned design parameters of the kind
  int32_t kind;  // 0 SunSynchronous, 1 Geostationary, 2 Molniya, 3 GroundTrace, 6 Circular
  double start;  // epoch seconds
  double stop;
  double step;  // seconds
};

struct QoTVehicle;
// A satellite's part in a Walker constellation: a seed keeps its copies, a copy its seed.
struct QoTVeWalker {
  QoTList* list;       // the seed's copies (not owned); null on a copy
  QoTVehicle* seed;    // not owned; null on a seed
  int32_t seedMarker;  // 1 on a seed once its run has finished
  int32_t colorByPlane;
  int32_t planes;        // P on a seed, plane number from 1 on a copy
  int32_t satsPerPlane;  // S on a seed, satellite number from 1 on a copy
  int32_t phasing;       // F
  double nodeValue;      // radians
  double phaseValue;     // radians
  int32_t mode;
};

struct QoTVehicle {
  QoTVePath path;  // head: the record's address is the path's
  QoTVeAttitude attitude;
  QoTVeSwath swath;
  QoTVeAttr attr;
  void* gfx;                  // graphics record, released by RemoveGfx
  QoTVeEclipse* eclipse;      // owned
  QoTVeWalker* walker;        // owned
  QoTVeMassProps* massProps;  // owned
  QoTVeTleSelection* tleSel;  // owned
  QoTVeOrbWiz* orbWiz;        // owned
  void* savedGfxFlags;        // released by RestoreGfxFlags or RemoveGfx
  QoTList* events;            // owned QoTUtInterval
  int32_t geosync;            // 1: the period lies within 1800 s of a sidereal day
};

inline QoTVehicle* QoVeOfPath(QoTVePath* path) { return reinterpret_cast<QoTVehicle*>(path); }

// ---- life cycle: handlers (object path, record, argument, &err)
QoWord QoVeNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeDelState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeDelAttitude(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeRemoveVehicle(const char* path, QoWord data, QoWord arg, QoErr& err);
// REFNOTIFY: a referenced object that changed asks for the display times again, and a
// target that moved, went or changed its constraints for the target intervals.
QoWord QoVeRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- releases
void QoVePathFreeEphem(QoTVeEphem* ephem, QoErr& err);
void QoVeAttitudeFree(QoTVehicle* veh, int32_t withParams, QoErr& err);
// Releases the propagator data through its own deleter and the element-set list, then the
// name. The row, when the body's path generators have it, is not needed to do so.
void QoVePathFreeProp(QoTVehicle* veh, QoErr& err);
void QoVePassDefnFree(QoTVehicle* veh, QoErr& err);
void QoVeFreeWalkerData(QoTVehicle* veh, QoErr& err);
void QoVeTleSelectionFree(QoTVeTleSelection* sel);
void QoVeAttrInit(QoTVeAttr* attr);

// The ClassType of a class name: 0 Satellite, 1 Missile and LaunchVehicle, 2 Aircraft, Ship
// and GroundVehicle; -1 for any other.
int32_t QoVeClassTypeOf(const char* className);
