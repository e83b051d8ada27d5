// The KELM propagator: the path's state record and its block in the satellite file, the
// propagation through the engine, the trimming of the engine's table to the asked stop,
// SetState, and the KELM form of the vehicle state command.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "objects/vehicles/paths/QoVePath.h"

QoErr QoVeODPropLoad(FILE* f, void** data, QoErr& err);
QoErr QoVeODPropSave(FILE* f, const void* data, QoErr& err);
void QoVeODPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err);
void QoVeODPropFree(void* data, QoErr& err);
int QoVeODPropCompare(const void* a, const void* b);
void QoVeODPropCopy(const void* data, void** copy, QoErr& err);

// The end the engine is asked for: the stop itself when the steps reach it, else two steps
// past the last step inside (trim set to true).
double QoVeODPropEnd(double start, double stop, double step, bool* trim);
// Cuts a table that runs past `stop` back to end exactly at it (the last kept point
// interpolated, order 7); 4000 when the table does not reach past it (it stays whole).
void QoVeODTrimEphemeris(double stop, int32_t* count, double* times, double* pos, double* vel,
                         QoErr& err);

// Handlers of the satellite's extension (path, record, argument, &err).
QoWord QoVeODSetState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODSetStateKelm(const char* path, QoWord data, QoWord arg, QoErr& err);

// The argument of SetStateKelm, as the vehicle state command hands it.
struct QoTUnitsRec;
struct QoTODStateCommand {
  int32_t form;  // 1 Cartesian, 5 equinoctial, 6 classical
  const QoTUnitsRec* units;
  char* text;
};
