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
#include <string>
#include <vector>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/common/QoObjErrors.h"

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
  double (*time)();       // current animation time, epoch seconds
  int32_t (*timeJump)();  // non-zero right after the clock jumped
};
// Installs the clock (null goes back to a clock standing at 0 without jumps).
void QoDbExtSetAnimClock(const QoTAnimClockFns* fns);
double QoDbExtAnimTime();
int32_t QoDbExtAnimTimeJump();

// ---- GenDb ----
// The generic catalogue databases. The registry and the readers of their schema and data
// files live with the catalogue add-on; the records are declared here because the GenDb
// extension hands them out and keeps their user settings in the scenario file.
struct QoTGdSearch;

// One fixed-column field of a data file.
struct QoTGdField {
  std::string name;
  std::string description;
  int32_t offset = 0;     // first column of the value, from 0
  int32_t length = 0;     // characters
  int32_t dataType = 0;   // 0 real, 1 integer, 2 text, 6 unitless
  int32_t dimension = 0;  // 0 distance, 1 time, 3 angle, 19 latitude, 20 longitude, 6 none
  int32_t unit = 0;       // unit the file holds the value in; -1 unitless
  double realMin = 0, realMax = 0;
  int32_t intMin = 0, intMax = 0;
  std::string textMin, textMax;  // sexagesimal bounds only
  int32_t searchType = 0;        // 1 text row, 2 combo row, 3 range row
  int32_t searchable = 0;
  int32_t sortable = 0;
  int32_t display = 0;  // 0 default, 1 selectable, 2 not allowed
};

// One data file of a schema: the file <base><ext>, read in records of at most
// recordLength - 1 characters.
struct QoTGdFile {
  std::string ext;
  int32_t recordLength = 0;
  std::vector<QoTGdField> fields;  // schema order, names unique
};

// Search: (owner object path, database name, search, &err) -> list of record texts or null.
using QoTGdBrowseFn = QoTList* (*)(const char* ownerPath, const char* dbName, QoTGdSearch* search,
                                   QoErr& err);
// Object creation: (parent path, list of QoTGdSelection, options, &err) -> list of object data.
using QoTGdAddInstancesFn = QoTList* (*)(const char* parentPath, QoTList* selections, void* options,
                                         QoErr& err);
using QoTGdLoadFn = void* (*)(const char* file, int32_t kind, QoErr& err);
using QoTGdCrossRefFn = QoTList* (*)(const char* ownerPath, void* loadRecord, QoErr& err);
using QoTGdCreateFn = QoTList* (*)(const char* parentPath, void* loaded, void* options, QoErr& err);

// Update support of a database (element-set or site files).
struct QoTGdUpdate {
  char* fileName;  // the load file name, owned (QoMMem), or null
  char* fileExt;   // owned, e.g. ".tce"
  QoTGdLoadFn load;
  QoTGdCrossRefFn crossReference;
  QoTGdCreateFn create;
  QoWord spare[2];
};
using QoTGdLoadedFile = QoTGdUpdate;

// One registered database (texts owned by the registration, QoMMem).
struct QoTGdDatabase {
  char* className = nullptr;  // owner class
  char* typeName = nullptr;   // database name
  char* defDbDir = nullptr;   // directory of the data files
  char* defDb = nullptr;
  int32_t useMyDb = 0;
  char* myDb = nullptr;
  int32_t maxMatches = 0;
  int32_t loadedFile = 0;         // has update support
  QoTGdUpdate* loaded = nullptr;  // update support, created on demand
  // read from the schema
  std::string version;
  std::string mainFileExt;
  std::string comboFileExt;
  std::string keyFieldName;
  std::vector<QoTGdFile> files;  // DATABASEFILE blocks in schema order, extensions unique
  // given at registration
  QoTGdBrowseFn browse = nullptr;
  QoTGdAddInstancesFn addInstances = nullptr;
  std::vector<std::string> createdClasses;
};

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
