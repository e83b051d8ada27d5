// The radar's report data: the sample sets of one access (CalcAccessRadarData), the six
// access providers over them ("Radar Geometry", "Radar Antenna", "Radar Environment",
// "Radar RCS", "Radar SearchTrack", "Radar SAR"), the three properties providers of a radar
// ("System Properties", "SearchTrack Properties", "SAR Properties"), and the two waveform
// relations.
#pragma once
#include <cstdint>

#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// The argument of CalcAccessRadarData.
struct QoTRdrAccessDataReq {
  const char* target;  // the target's path
  QoTList* intervals;  // QoTUtInterval
  const double* step;  // s
};

// CalcAccessRadarData: a new list (owning nothing) of the target's sample sets, one per
// interval with at least one computed state, in interval order; null with 4008 (posted)
// when the radar holds no entry for the target.
QoWord QoRdrCalcAccessRadarData(const char* path, QoWord data, QoWord arg, QoErr& err);

// The six access providers (class Access) and the three properties providers (class Radar).
const QoTMethod* QoRdrAccessProviderMethods(int32_t* count);
const QoTMethod* QoRdrPropsProviderMethods(int32_t* count);

// The missing one of PRF and unambiguous velocity (or range); 4003 and 0 when both or
// neither are given.
double QoRdrPrfVelocityRelation(double wavelength, const double* prf, const double* velocity,
                                QoErr& err);
double QoRdrPrfRangeRelation(const double* prf, const double* range, QoErr& err);

// How many radar states the sample sets have computed since the last reset (for tests).
int64_t QoRdrSampledStateCount();
void QoRdrResetSampledStateCount();
