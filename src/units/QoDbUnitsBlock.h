// The Units block of the scenario and object files in its two forms: the keyword form (a
// QoTUnitsRec, the five unit choices of a scenario or a remote connection) and the line form
// (a unit set of the units framework).
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Five unit choices and their abbreviations (owned texts).
struct QoTUnitsRec {
  int32_t distUnit;   // 0 ft, 1 sm, 2 nm, 3 m, 4 km
  int32_t timeUnit;   // 40 sec, 41 min, 42 hr, 43 day
  int32_t dateUnit;   // 300, 304, 305, 306, 307
  int32_t angleUnit;  // 60 deg, 61 rad
  int32_t massUnit;   // 80 kg, 81 lb
  char* distAbbrev;
  char* timeAbbrev;
  char* dateAbbrev;
  char* angleAbbrev;
  char* massAbbrev;
};

// Copies the source's ids and new copies of its texts, or the defaults without a source.
// The destination's old texts are not freed. 9000 (posted) for a null destination.
void QoDbUnitsCopy(QoTUnitsRec* dst, const QoTUnitsRec* src, QoErr& err);
void QoDbUnitsRecFree(QoTUnitsRec* rec, QoErr& err);
// Keyword form. A value that names no unit leaves the field as it was and warns.
void QoDbUnitsRecLoad(FILE* stream, QoTUnitsRec* rec, QoErr& err);
// Line form: dimension and unit keyword per line, into a unit set of the units framework.
void QoDbUnitsLoad(FILE* stream, QoTList* set, QoErr& err);
// Writes the lines of the line form (not BEGIN and END). 3 (posted) for a null argument.
void QoDbUnitsSave(FILE* stream, QoTList* set, QoErr& err);
