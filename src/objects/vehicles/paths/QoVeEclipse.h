// A vehicle's eclipse record: the sunlight, penumbra and umbra intervals of its path, worked
// out on demand from the ephemeris, the settings that draw them, and the Eclipse block.
#pragma once
#include <cstdio>
#include <vector>

#include "core/QoTypes.h"
#include "objects/vehicles/QoVehicle.h"

// Where the record keeps its lists (QoTVeEclipse::lists).
enum : int32_t {
  QO_VE_ECL_SUNLIGHT = 0,  // QoTUtInterval, extra: the occulting body's name
  QO_VE_ECL_UMBRA = 1,
  QO_VE_ECL_PENUMBRA = 2,
  QO_VE_ECL_EVENTS = 3,  // QoTAsEclipseRec of every lighting interval
};

void QoVeEclipseNew(QoTVehicle* veh, QoErr& err);
void QoVeEclipseFree(QoTVehicle* veh, QoErr& err);
// Empties the lists (the next reader computes them afresh); settings stay. 4000 posted for
// a null vehicle.
void QoVeEclipseClear(QoTVehicle* veh, QoErr& err);
// Moves every time of the lists by the offset.
void QoVeEclipseShift(QoTVehicle* veh, double offset);
// The samples of a sparse route (fewer points than one per 300 s): 1 + floor(span / 300)
// times and their states, lifted to 1.00001 times the surface radius where lower. False
// for other paths, which are searched as they are.
bool QoVeEclipseRouteSamples(QoTVePath* path, std::vector<double>& times,
                             std::vector<double>& positions);
// Recomputes the lists from the path. 4000 (posted) for a null record, 4000 (not posted)
// without ephemeris; 1028 when the path never enters umbra (the other lists are set).
void QoVeEclipseCalc(QoTVehicle* veh, QoErr& err);
// Whether the lighting pieces may be drawn after the computation the drawing ran: a path
// that never enters umbra still has its sunlight and penumbra pieces.
inline bool QoVeEclipseDrawable(QoErr calcStatus) { return calcStatus == 0 || calcStatus == 1028; }

// The Eclipse block: section handler (data: the vehicle record) and writer.
QoWord QoVeEclipseLoadBlock(FILE* stream, QoWord veh, QoErr& err);
void QoVeEclipseSave(FILE* stream, const QoTVehicle* veh, QoErr& err);

// ---- class handlers (object path, vehicle record, argument, &err)
QoWord QoVeCalcEclipse(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeEclipseInst(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeGetEclipseInfo(const char* path, QoWord data, QoWord arg, QoErr& err);
