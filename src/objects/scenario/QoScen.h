// The Scenario class: the root of every analysis under the Application. It owns the time
// frame of the tree (the epoch, zero of all epoch seconds, and the analysis interval), its
// copy of the animation settings, the units, the central body and the map graphics.
// Objects reach these by messages sent Up (Epoch, GetInterval, AnimAttr, Units, RootPath,
// MapInfo ...); the scenario tells them of changes by Down broadcasts (EpochUpdate,
// PreIntervalUpdate, IntervalUpdate, PostIntervalUpdate, AnimCycle).
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "objects/scenario/QoScErrors.h"
#include "time/QoUtAnim.h"
#include "units/QoDbUnitsBlock.h"

// The analysis interval, epoch seconds; a text is kept when the time was given as a date.
struct QoTScInterval {
  double start;
  double stop;
  char* startText;  // owned or null
  char* stopText;   // owned or null
};

struct QoTScEarthSnapshot;

struct QoTScenario {
  char* database;  // owned copies of the parent's answers at creation
  char* msgp4Db;
  char* epoch;  // Gregorian UTC text
  QoTScInterval interval;
  int32_t astroConstants;     // 1 once an AstroConstants block changed the Earth
  QoTGxMapSystem* mapSystem;  // not owned; set by InitGfx
  QoTAnimAttr anim;           // its texts owned by the record
  int32_t needSave;
  void (*cycleHook)(QoWord arg);
  QoWord cycleHookArg;
  // What the last animation cycle was for (cycled 1 once one ran), and, while a sender of
  // the cycle sets it (QoScAnimCycleChanged), the one object whose graphics changed since.
  struct {
    int32_t cycled;
    double time;
    int32_t projKind, objectSeg;
    const void* mapBody;
    const void* projection;
  } lastCycle;
  const char* cycleChanged;         // borrowed for the one cycle
  QoTScEarthSnapshot* earthBefore;  // the Earth as it was before the AstroConstants block
  char* fileDir;  // folder the scenario file was read from (owned), beside which its
                  // access file lies
};

// The argument of AnimCycle Down: one record per cycle.
struct QoTAnimCycleData {
  double time;
  QoWord reserved[22];
  QoTAsCentBody* mapBody;
  int32_t objectSeg;
  QoTGxProjection* projection;
  int32_t timeJump;
  int32_t projKind;
  QoWord reserved2;
};

// ---- method tables: the class, the map graphics table and the map-control table
const QoTMethod* QoScenMethods(int32_t* count);
const QoTMethod* QoScGfxMethods(int32_t* count);
const QoTMethod* QoScMapCtrlMethods(int32_t* count);

// ---- class handlers
QoWord QoScNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSetEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSetInterval(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScIntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScQuickSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScInitGfx(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- the module state of the one scenario
QoTUnitsRec* QoScUnits();
// Set by the Interval block when a date text, or a stop before the start, was read.
int32_t QoScIntervalTextFlag();

// ---- blocks of the scenario file
// A date that is none in the Epoch or Interval block is said with its file, line and keyword
// and fails the load (err 9003); the value stays as it was.
QoWord QoScEpochLoad(FILE* stream, QoWord scenario, QoErr& err);
QoWord QoScIntervalLoad(FILE* stream, QoWord interval, QoErr& err);
QoWord QoScAnimationLoad(FILE* stream, QoWord scenario, QoErr& err);
QoWord QoScCentralBodyLoad(FILE* stream, QoWord loadArgs, QoErr& err);
QoWord QoScAstroConstantsLoad(FILE* stream, QoWord scenario, QoErr& err);
void QoScIntervalSave(FILE* stream, const QoTScenario* sc, QoErr& err);
void QoScAnimationSave(FILE* stream, const QoTScenario* sc, QoErr& err);
void QoScCentralBodySave(FILE* stream, const QoTScenario* sc, int32_t shortSave, QoErr& err);
// Gives the Earth back the values it had before the scenario's AstroConstants block.
void QoScRestoreEarth(QoTScenario* sc);
void QoScFreeEarthSnapshot(QoTScenario* sc);

// Text helpers of the scenario modules.
char* QoScCopyText(const char* text);
void QoScSetText(char*& field, const char* text);
// Epoch seconds of a Gregorian UTC text (0 with the error on failure).
double QoScDateSeconds(const char* text, QoErr& err);
// Says once a run when the scenario's interval reaches past the Earth orientation data.
void QoScSayEopSpan(const char* path, const QoTScInterval& interval);

// Forgets the module state (tests).
void QoScResetForTest();
