// The extensions that start-up adds to many classes: Desc (short and long description),
// LblNotes (texts beside the map label, set by remote commands), GenDb (the settings of the
// generic catalogue databases of the object's class) and DynData (the dynamic tables and
// graphs that show the object's values at the animation time).
//
// The animation clock, the generic-database registry, the remote command record and the
// report windows belong to subsystems that are built on top of this one; they reach these
// extensions through the small interfaces declared here.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "time/QoDbLoadOps.h"
#include "time/QoRmtMsg.h"

// ---- method tables (handlers of the usual form) ----
const QoTMethod* QoDbDescExtMethods(int32_t* count);
const QoTMethod* QoDbLblNotesExtMethods(int32_t* count);
const QoTMethod* QoGenDbExtMethods(int32_t* count);
const QoTMethod* QoDbDynDataExtMethods(int32_t* count);

// ---- Desc ----
struct QoTDescRec {
  char* shortText;  // owned, or null
  char* longText;   // owned, or null; CR LF line ends once read from a file
};

// ---- LblNotes ----
enum : int32_t {
  QO_NOTE_INTERVALS = 0,  // shown during its intervals
  QO_NOTE_ALWAYS = 1,
  QO_NOTE_NEVER = 2,
};

struct QoTLblNote {
  int32_t mode;
  int32_t suppressLabel;  // non-zero: the object's own label is hidden while the note shows
  char* text;             // owned, or null
  QoTList* intervals;     // QoTUtInterval sorted by start (epoch seconds), owned, or null
};

// The animation clock as these extensions see it.
struct QoTAnimClockFns {
  double (*time)();        // current animation time, epoch seconds
  int32_t (*timeJump)();   // non-zero right after the clock jumped
};
// Installs the clock (null goes back to a clock standing at 0 without jumps).
void QoDbExtSetAnimClock(const QoTAnimClockFns* fns);
double QoDbExtAnimTime();
int32_t QoDbExtAnimTimeJump();

// ---- GenDb ----
struct QoTGdLoadedFile {
  char* fileName;  // owned
};

// One generic database registration (texts owned by the registration).
struct QoTGdDatabase {
  char* className;
  char* typeName;
  char* defDbDir;
  char* defDb;
  int32_t useMyDb;
  char* myDb;
  int32_t maxMatches;
  int32_t loadedFile;          // flag
  QoTGdLoadedFile* loaded;     // created on demand
};

enum : QoErr { QO_ERR_GENDB = 5000 };

// The registry of generic databases (a list of QoTGdDatabase, not owned here); null
// when none is registered.
void QoGenDbSetRegistry(QoTList* registry);

// ---- DynData ----
// A dynamic graph as its window exposes it to the object it shows.
struct QoTDynGraph {
  // 1 with the last plotted time, 0 while the graph has no times.
  int32_t (*lastTime)(QoTDynGraph* graph, double* t);
  // Computes the graph's report at the single instant t, appends the values and redraws.
  void (*update)(QoTDynGraph* graph, double t, QoErr& err);
  // Rebuilds the graph from scratch.
  void (*rebuild)(QoTDynGraph* graph, QoErr& err);
};

// A dynamic table: computes its report at t, fills its cells and refreshes.
struct QoTDynTable {
  void (*update)(QoTDynTable* table, double t, QoErr& err);
};

struct QoTDynDataRec {
  QoTList* tables;  // QoTDynTable*, not owned, insertion order
  QoTList* graphs;  // QoTDynGraph*, not owned, insertion order
};

// The process-wide clock hook, suppress flag and registry back to their start (tests).
void QoDbCommonExtResetForTest();
