// The facility's KELM extension: the station's tracking ID, elevation cutoff, position
// estimate and sigmas, measurement biases and transponder delay; its block in the facility
// file, the station's cards, and the estimated position coming back.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/od/engine/QoODTypes.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTFacility;

struct QoTODBias {
  int32_t pass;
  int32_t measType;  // engine code; 0 for a time bias
  int32_t kind;      // 0 simple, 100 scale, 900 time
  int32_t passByPass;
  double value;  // internal units (radians for angle types, seconds for a time bias)
  double sigma;
  double start;  // epoch seconds
  double stop;
  int32_t window;  // 1: applies between start and stop only
};

struct QoTODFacility {
  double elCutoff;        // rad
  QoTFacility* facility;  // not owned
  int32_t trackingId;
  int32_t estimatePos;
  double posSigma[3];  // latitude, longitude (rad), altitude (m)
  QoTList* biases;     // QoTODBias, sorted
  int32_t useDelay;
  double delay;  // m
};

// The argument of BiasCards.
struct QoTODBiasCardRequest {
  FILE* stream;
  const QoTODCardDate* start;  // the default window
  const QoTODCardDate* stop;
};
// What GetFaODAPriSig reads of an estimate entry: its first two words.
struct QoTODBiasKey {
  int32_t passIndex;
  int32_t measType;
};

int QoFaODBiasCompare(const void* a, const void* b);
void QoFaODBiasFree(void* entry, QoErr& err);

// The block body (between BEGIN KELM and END KELM); version 20 and 21 files translate their
// measurement types. The path is the facility's (its position may be set from the block).
void QoFaODReadBlock(FILE* f, QoTODFacility* od, int32_t version, const char* path);
void QoFaODWriteBlock(FILE* f, const QoTODFacility* od);

// The 35 entries of the facility KELM table.
const QoTMethod* QoFaODMethods(int32_t* count);
