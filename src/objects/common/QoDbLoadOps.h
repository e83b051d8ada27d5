// Blocks shared by many object files: the Epoch block, the DisplayIntvls block with the
// messages that turn an access-based display choice into times, and the interval-list file.
// The Units block is the units framework's (units/QoDbUnitsBlock.h).
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// ---- Epoch block ----
// The epoch text as written (a new text freed with QoMMemFree; empty without an Epoch line).
// 9000 for a null stream.
char* QoDbEpochLoad(FILE* stream, QoErr& err);
void QoDbEpochSave(FILE* stream, const char* epoch, QoErr& err);

// ---- Display intervals ----
enum : int32_t {
  QO_DISPLAY_INTERVAL = 0,
  QO_DISPLAY_ALWAYS_ON = 1,
  QO_DISPLAY_ALWAYS_OFF = 2,
  QO_DISPLAY_ACCESS = 3,
  QO_DISPLAY_CONSTRAINT = 4,
};

struct QoTDisplayIntvls {
  QoTList* intervals;  // QoTUtInterval sorted by start, or null
  int32_t word1;
  int32_t word2;
  int32_t displayType;
  int32_t gtDisplayType;
  // After reading: owned names relative to the scenario (Satellite/sat1); after
  // LoadPostDisplayTm: the objects' data records, not owned.
  QoTList* accessObjects;
  // Names read from the file whose objects were not found (owned), so that a save keeps
  // the user's list; fallback bit 1: the display type fell back from access to always on,
  // bit 2: the same for the ground track.
  QoTList* missingObjects;
  int32_t accessFallback;
};

// DisplayIntvls section handler; 9000 (posted) for a null argument.
void QoDbDisplayIntvlsLoad(FILE* stream, QoTDisplayIntvls* rec, QoErr& err);
// Writes the whole block; 3 (posted) for a null argument.
void QoDbDisplayIntvlsSave(FILE* stream, const QoTDisplayIntvls* rec, QoErr& err);
// Frees the record's lists (not the record).
void QoDbDisplayIntvlsFree(QoTDisplayIntvls* rec, QoErr& err);
// Methods of the classes that carry display intervals.
QoWord RecalcDisplayTm(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord LoadPostDisplayTm(const char* path, QoWord data, QoWord arg, QoErr& err);

// The argument of Access, laid out as the access extension reads it: the other object, the
// stage mode, whether an existing access may be reused, the temporary-access flag and the
// list of objects considered (or null).
struct QoTDbAccessRequest {
  const char* otherPath;
  int32_t stageMode;
  int32_t reuse;
  int32_t temporary;
  QoTList* considered;
};

// Reads interval lines into the list (created sorted by the caller) up to END Intervals or
// END IntervalList.
void QoDbIntervalListLoad(FILE* stream, QoTList* list, QoErr& err);
