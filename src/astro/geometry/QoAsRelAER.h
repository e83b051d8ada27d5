// Relative azimuth, elevation and range of one object seen from another, sampled over
// time windows with the extremes and means of each window.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTAsRelAERExtremes {
  double maxAz[3], minAz[3], maxEl[3], minEl[3], maxRange[3], minRange[3];
  // times of the smallest azimuth, largest azimuth, smallest elevation, largest elevation,
  // smallest range, largest range
  double times[6];
  double means[3];
};

struct QoTAsRelAER {
  double* triples;  // count x {azimuth, elevation, range}; owned
  double* times;    // owned
  int32_t count;
  QoTAsRelAERExtremes extremes;
};

// Azimuth (0 .. 2 pi), elevation and range of the target in the frame whose rows are the
// axes of a north-east-down-like local frame (third axis down).
void QoAsAzElRange(const double* observer, const double* frame, const double* target,
                   double* triple, QoErr& err);
void QoAsRelAERRangeRate(const double* obsPos, const double* obsVel, const double* tgtPos,
                         const double* tgtVel, double* triple, QoErr& err);
void QoAsRelAERUpdateExtremes(const double* triple, double time, QoTAsRelAERExtremes* ext,
                              QoErr& err);
// Extremes preset before the first sample; the rate form presets the angle extremes to 0.
void QoAsRelAERInitExtremes(QoTAsRelAERExtremes* ext, int32_t rates);

// Observer without velocities: fixed at its first position, in the topocentric frame of
// its body there (body null: the default body). The result list (sorted,
// QoAsRelAERCompare, QoAsRelAERFree) is made when *result holds null.
void QoAsRelAERCompute(QoTList* windows, const double* obsPos, const double* obsVel,
                       const double* obsTimes, int32_t obsCount, const double* tgtPos,
                       const double* tgtTimes, int32_t tgtCount, QoTList** result,
                       QoTAsRelAERExtremes* ext, QoTAsCentBody* body, QoErr& err);
void QoAsRelAERCompute(QoTList* windows, const double* obsPos, const double* obsVel,
                       const double* obsTimes, int32_t obsCount, const double* tgtPos,
                       const double* tgtTimes, int32_t tgtCount, QoTList** result,
                       QoTAsRelAERExtremes* ext, QoErr& err);
// In the observer's body axes: its attitude quaternions (scalar last) interpolated by slerp
// between the table entries around each time; positions only. 1058 is posted for a time
// outside the attitude bracket, and the sweep goes on.
void QoAsRelAERBodyFixed(QoTList* windows, const double* obsPos, const double* obsQuats,
                         const double* obsTimes, int32_t obsCount, const double* tgtPos,
                         const double* tgtTimes, int32_t tgtCount, QoTList** result,
                         QoTAsRelAERExtremes* ext, QoErr& err);
// (0, 0, range rate) per sample; an object whose times are null is fixed at its first state.
void QoAsRelAERRate(QoTList* windows, const double* obsPos, const double* obsVel,
                    const double* obsTimes, int32_t obsCount, const double* tgtPos,
                    const double* tgtVel, const double* tgtTimes, int32_t tgtCount,
                    QoTList** result, QoTAsRelAERExtremes* ext, QoErr& err);
// Moves the records of part into result (made on first use) and deletes part's list.
QoTList* QoAsRelAERListAppend(QoTList* result, QoTList* part, QoErr& err);
int QoAsRelAERCompare(const void* a, const void* b);
void QoAsRelAERFree(void* record, QoErr& err);
