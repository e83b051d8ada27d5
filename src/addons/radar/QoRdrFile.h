// The radar file (".rd") and its RadarAntenna block.
#pragma once
#include <cstdio>

#include "addons/radar/QoRdr.h"
#include "core/QoDbSubObj.h"

// What the section readers need: the record, the radar's path (data-file searches, the
// antenna's parent) and the folder of the file.
struct QoTRdrFileCtx {
  QoTRadar* radar;
  const char* path;
  const char* dir;
  const char* file = nullptr;  // named in refusals
  bool refused = false;        // a value was refused (posted, the value left as it was)
};

// Called after "BEGIN RadarAntenna": the holder's antenna becomes the block's, or null when
// the block names no type or an unknown one ("Unknown Antenna Type: " is posted).
void QoRdrAntennaLoad(FILE* stream, QoTAntFileCtx* holder, QoErr& err);
void QoRdrAntennaSave(FILE* stream, QoTAntFileCtx* holder, QoErr& err);
// The sections under "BEGIN Radar" up to its END (the stream just past the version line or
// anywhere before BEGIN Radar). Without a request the Extensions and SubObjects blocks are
// passed over.
void QoRdrReadSections(FILE* stream, QoTRdrFileCtx* ctx, const QoTLoadRequest* req, QoErr& err);
// The whole file from the version line on.
void QoRdrWriteSections(FILE* stream, const char* path, const char* name, QoTRadar* radar,
                        const QoTDbSaveRequest* req, QoErr& err);
