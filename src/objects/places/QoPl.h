// Planets and stars: solar-system bodies and fixed stars placed in a scenario through the
// common base frame of the central bodies.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsSunPrp.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoPlaceErrors.h"

// Ephemeris sources of a planet.
enum : int32_t { QO_PL_SRC_JPL = 0, QO_PL_SRC_ANALYTIC = 1, QO_PL_SRC_EXTERNAL = 2 };

constexpr double QO_ST_EPOCH_2000 = 2451545.0;
constexpr double QO_ST_EPOCH_1950 = 2433282.4234591;
constexpr double QO_ST_DISTANCE = 1e20;  // m: a star is a direction

struct QoTPlAnalyticEphem {
  QoTAsMeanElements* elements;  // owned; rates per day
  double epoch;                 // Julian date, 2451545.0
  int32_t coordSys;             // 8: J2000 ecliptic
};

struct QoTPlExtEphem {
  char* path;  // owned
  int32_t count;
  double* times;       // epoch seconds, ascending
  double* positions;   // count x 3, heliocentric J2000 axes, m
  double* velocities;  // count x 3, m/s
};

struct QoTPlGfx {
  int32_t show;
  int32_t inherit;
  int32_t showLabel;
  int32_t showPlanetPoint;
  int32_t showSubPlanetPoint;
  int32_t showSubPlanetLabel;
  int32_t segment;
  int16_t drawn;
};

struct QoTPlanet {
  int32_t source;
  int32_t jplNumber;  // -1: none
  QoTPlExtEphem* external;
  QoTPlAnalyticEphem* analytic;
  double gm;
  double radius;
  double magnitude;
  double magRefDistance;
  QoTPlGfx* gfx;
  int32_t markerColor;
  int32_t markerStyle;
  int32_t fontStyle;
};

struct QoTStGfx {
  int32_t show;
  int32_t inherit;
  int32_t showLabel;
  int32_t segment;
  int16_t drawn;
};

struct QoTStar {
  double epoch;     // Julian date of the catalogue (the year while the file is read)
  double ra;        // rad
  double dec;       // rad
  double pmRa;      // rad per Julian year, of the right ascension itself
  double pmDec;     // rad per Julian year
  double parallax;  // rad
  double magnitude;
  QoTStGfx* gfx;
  int32_t markerColor;
  int32_t polygonColor;
  int32_t lineStyle;
  int32_t markerStyle;
  int32_t fontStyle;
};

inline QoTPlanet* QoPlRec(QoWord data) { return reinterpret_cast<QoTPlanet*>(data); }
inline QoTStar* QoStRec(QoWord data) { return reinterpret_cast<QoTStar*>(data); }

// ---- planet states
// The planet in the common solar-system frame.
void QoPlBaseFrameState(double time, const QoTPlanet* pl, double* pos, double* vel, QoErr& err);
// Geometric state relative to the body, in its inertial axes.
void QoPlRelativeState(QoTAsCentBody* body, const QoTPlanet* pl, double time, double* pos,
                       double* vel, QoErr& err);
// Apparent state (light time and the observer's aberration); answers the light time (s).
double QoPlApparentState(QoTAsCentBody* body, const QoTPlanet* pl, double time, double* pos,
                         double* vel, QoErr& err);
QoTPlAnalyticEphem* QoPlBuildAnalyticEphem(int32_t jplNumber, QoErr& err);
void QoPlFreeAnalyticEphem(QoTPlAnalyticEphem* rec);
void QoPlFreeExtEphemArrays(QoTPlExtEphem* rec);
void QoPlFreeExtEphem(QoTPlExtEphem* rec);
// The LineOfSight evaluator of planets and stars: 1 clear, 0 through the observer's body.
struct QoTIvEvalArgs;
double QoPlLineOfSight(double time, QoTIvEvalArgs* args);
double QoStLineOfSight(double time, QoTIvEvalArgs* args);

// ---- star directions
// Unit vector of the star at the time in the common frame, with the parallax seen from the
// body (none when null).
void QoStDirection(const QoTStar* st, QoTAsCentBody* body, double time, double* unit, QoErr& err);

// ---- handlers shared between the planet's files
// CentralBody of planets and stars: the body registered as "Sun".
QoWord QoPlCentralBody(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPlLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPlSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPlLoadExtEph(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPlAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoPlInviewAnimateGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStInviewAnimateGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoStSave(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- method tables
const QoTMethod* QoPlMethods(int32_t* count);
const QoTMethod* QoPlAccessMethods(int32_t* count);
const QoTMethod* QoPlGfxMethods(int32_t* count);
const QoTMethod* QoPlRadarMethods(int32_t* count);
const QoTMethod* QoPlReportMethods(int32_t* count);
const QoTMethod* QoStMethods(int32_t* count);
const QoTMethod* QoStAccessMethods(int32_t* count);
const QoTMethod* QoStGfxMethods(int32_t* count);
const QoTMethod* QoStReportMethods(int32_t* count);

// Forgets the Sun record, the loaders' paths and the answer blocks (tests).
void QoPlResetForTest();
