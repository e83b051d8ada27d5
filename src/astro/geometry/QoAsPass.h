// Passes of an orbiting vehicle's ephemeris: where each pass breaks, its nodes, latitude
// extremes and apsides, and the stretches of the passes a display shows.
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoUtList.h"

// Status of one event of a pass.
enum : int32_t {
  QO_AS_PASS_FOUND = 0,
  QO_AS_PASS_NOT_IN_PASS = 1,
  QO_AS_PASS_NOT_APPLICABLE = 2,
};

struct QoTAsPassEvent {
  double fixedPos[3];
  double fixedVel[3];
  double inertialPos[3];
  double inertialVel[3];
  double time;
  double rightAscension;  // -pi .. pi
  double longitude;       // -pi .. pi
  double radius;
  int32_t status;
};

struct QoTAsPass {
  int32_t passNumber;
  double duration;
  int32_t startAtCrossing;  // the pass begins on a break crossing
  int32_t hasNext;          // the end crossing was found
  QoTAsPassEvent* start;
  QoTAsPassEvent* end;
  QoTAsPassEvent* ascNode;
  QoTAsPassEvent* descNode;
  QoTAsPassEvent* maxLat;
  QoTAsPassEvent* minLat;
  QoTAsPassEvent* apoapsis;
  QoTAsPassEvent* periapsis;
};

// Where passes break, as a vehicle's pass definition holds it.
struct QoTAsPassBreak {
  int32_t breakKind;  // 2: at right ascension zero; otherwise at the break latitude
  int32_t firstPass;
  double latitude;      // radians
  int32_t breakSense;   // 1 ascending, 0 descending
  int32_t coordSystem;  // 1 inertial, 0 body-fixed
};

// Which stretches are shown.
struct QoTAsPassDisplay {
  int32_t scheme;    // 0 all ephemeris, 1 by period, 2 by pass range
  int32_t nodeFlag;  // 0 both halves, 1 ascending, 2 descending, 3 neither
  int32_t rangeFirstPass;
  int32_t rangeLastPass;
  double periodStart;
  double periodStop;
};

// The pass list (interval elements, extra: the pass record) of a body-fixed ephemeris.
// 1000 missing input, 1001 no list holder, 1008 a first state that is not elliptic.
void QoAsPassCompute(QoTAsCentBody* cb, const QoTAsPassBreak* defn, const double* positions,
                     const double* velocities, const double* times, int32_t count, int32_t order,
                     QoTList** listOut, QoErr& err);
void QoAsPassBuildLat(QoTAsCentBody* cb, const QoTAsPassEvent* start, int32_t startAtCrossing,
                      int32_t fixedFrame, double latitude, int32_t breakSense, int32_t passNumber,
                      const double* positions, const double* velocities, const double* times,
                      int32_t count, int32_t order, QoTAsPass* pass, QoErr& err);
void QoAsPassBuildEquatorial(QoTAsCentBody* cb, const QoTAsPassEvent* start,
                             int32_t startAtCrossing, int32_t passNumber, const double* positions,
                             const double* velocities, const double* times, int32_t count,
                             int32_t order, QoTAsPass* pass, QoErr& err);
void QoAsPassFindLatCrossing(QoTAsCentBody* cb, const double* positions, const double* velocities,
                             const double* times, int32_t count, int32_t order, double startTime,
                             const QoTAsClassical* elements, int32_t startAtCrossing,
                             double latitude, int32_t fixedFrame, int32_t breakSense,
                             QoTAsPassEvent* event, int32_t* found, QoErr& err);
void QoAsPassFindRaCrossing(QoTAsCentBody* cb, const double* positions, const double* velocities,
                            const double* times, int32_t count, int32_t order, double startTime,
                            int32_t startAtCrossing, int32_t increasing, QoTAsPassEvent* event,
                            int32_t* found, QoErr& err);
void QoAsPassFindNode(QoTAsCentBody* cb, const double* positions, const double* velocities,
                      const double* times, int32_t count, int32_t order, double rangeStart,
                      double rangeEnd, int32_t ascending, QoTAsPassEvent* event, int32_t* found,
                      QoErr& err);
void QoAsPassFindMaxLat(QoTAsCentBody* cb, const double* positions, const double* velocities,
                        const double* times, int32_t count, int32_t order, double rangeStart,
                        double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err);
void QoAsPassFindMinLat(QoTAsCentBody* cb, const double* positions, const double* velocities,
                        const double* times, int32_t count, int32_t order, double rangeStart,
                        double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err);
void QoAsPassFindApoapsis(QoTAsCentBody* cb, const double* positions, const double* velocities,
                          const double* times, int32_t count, int32_t order, double rangeStart,
                          double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err);
void QoAsPassFindPeriapsis(QoTAsCentBody* cb, const double* positions, const double* velocities,
                           const double* times, int32_t count, int32_t order, double rangeStart,
                           double rangeEnd, QoTAsPassEvent* event, int32_t* found, QoErr& err);
// Narrows a window holding a near-repeat (consecutive values within 1e-10) to the one pair
// that brackets the target, order 1.
void QoAsPassNarrowWindow(double target, const double* values, int32_t* first, int32_t* order);
void QoAsPassFillEvent(QoTAsCentBody* cb, double time, const double* fixedPos,
                       const double* fixedVel, QoTAsPassEvent* event, QoErr& err);
void QoAsPassListShiftTimes(QoTList* passes, double offset, QoErr& err);
int QoAsPassCompare(const void* a, const void* b);
void QoAsPassFree(void* element, QoErr& err);
// 0 circular, 1 elliptic (negative values too), 2 parabolic, 3 hyperbolic.
int32_t QoAsConicType(double e, QoErr& err);

// Display intervals of a pass list. Schemes 0 and 2 append to the output; scheme 1
// replaces it (left alone when no pass gives an interval). 1000 missing settings or
// passes, 1001 missing output.
void QoAsPassDisplayIntervals(const QoTAsPassDisplay* settings, const QoTList* passes, QoTList* out,
                              QoErr& err);
