// Chains and constellations: the record both classes share, its members and strands, the
// method tables, and the helpers the chain modules share.
//
// A chain is an ordered list of members (objects and constellations); the access intervals
// between consecutive members combine into strands, each one path through concrete objects
// with the times in which the whole path is available. A constellation is an unordered set
// of objects with a set condition that a chain applies where the constellation stands.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/chains/QoChErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

enum : uint32_t {
  QO_CH_TAG = 0x01000001u,
  QO_CH_MEMBER_TAG = 0x01000002u,
  QO_CH_STRAND_TAG = 0x01000003u,
};

// Set operators; none-of is exactly 0.
enum : int32_t {
  QO_CH_OP_ANY = 0,
  QO_CH_OP_ALL = 1,
  QO_CH_OP_ATLEAST = 2,
  QO_CH_OP_EXACTLY = 3,
  QO_CH_OP_PASSTHRU = 4,
};

struct QoTChGfx;
struct QoTChAvailCell;

struct QoTChMember {
  uint32_t tag;   // QO_CH_MEMBER_TAG
  char* relPath;  // owned; null once resolved (also kept for a member never found)
  QoWord data;    // the object's data record, 0 until resolved
};

struct QoTChStrand {
  uint32_t tag;         // QO_CH_STRAND_TAG
  QoTChMember* member;  // the member it stands for; null in complete strands
  char* name;           // owned
  QoTList* intervals;   // step strands: link lists; complete: strand intervals; object: its times
  QoTList* second;      // step strands: cumulative intervals; complete: object names; else null
};

struct QoTChain {
  uint32_t tag;            // QO_CH_TAG
  QoTList* members;        // owned QoTChMember, member order
  int32_t kind;            // 0 chain, 1 constellation
  int32_t setOperator;     // QO_CH_OP_*
  int32_t order;           // the N of the operator, 1
  int32_t computed;        // 1 after a successful computation
  int32_t autoCompute;     // 0 on request, 1 whenever needed, 2 interval update under way
  QoTList* stepLists;      // one list of step strands per member
  QoTList* strands;        // complete strands
  QoTList* objectStrands;  // one per concrete object met in a complete strand
  QoTList* timeOrdered;    // every strand interval by start; borrows the elements
  QoTList* complete;       // the complete intervals
  double* minAngle;        // owned, radians; null when off
  double* maxAngle;        // owned, radians; null when off
  int32_t staticColor;
  int32_t animationColor;
  double animationLineWidth;  // 1.0
  double staticLineWidth;     // 3.0
  QoTChGfx* gfx;              // chains only, made by InitGfx
  int32_t matrixSize;
  QoTChAvailCell** matrix;  // matrixSize rows of matrixSize cells, or null
  QoTList* costCalc;        // cost-calculation intervals, or null
  QoTList* costStrands;     // cost strand intervals (extra: list of node data), or null
};

// The argument of the IPC handlers (AddObjectToChainIPC, RemChainObjectIPC, CnSetOpIPC): the
// command's argument text in the third word.
struct QoTChIpcArg {
  QoWord word0;
  QoWord word1;
  const char* text;
};

// The argument of ObjIntervalConstraint.
struct QoTChObjTime {
  double time;
  const char* relPath;
};

// ---- records
void QoChMemberFree(void* member, QoErr& err);
int QoChMemberCompare(const void* a, const void* b);
QoTChStrand* QoChStrandNew(QoTChMember* member, const std::string& name, QoErr& err);
void QoChStrandFree(void* strand, QoErr& err);
int QoChStrandCompareName(const void* a, const void* b);
int QoChStrandCompareMember(const void* a, const void* b);
// The record behind a data word, or null when it is none (no tag).
QoTChain* QoChRec(QoWord data);
int32_t QoChMemberCount(const QoTChain* ch);
QoTChMember* QoChMemberAt(const QoTChain* ch, int32_t index1);

// ---- paths
// The member object's full path, empty when it is not loaded.
std::string QoChMemberPath(const QoTChMember* m);
// The member object's path below the scenario (Satellite/sat1); empty when not loaded.
std::string QoChMemberRelPath(const QoTChMember* m);
// The same as a new text (null when not loaded), as other modules take it.
char* QoChMemberRelPathText(const QoTChMember* m, QoErr& err);
// The scenario's path asked Up from the object, empty without one.
std::string QoChRootPath(const char* path);
bool QoChSamePlatform(const char* relA, const char* relB);
bool QoChIsMultiObj(const std::string& path);
// Full paths of the objects of a strand name: the first word and every second after it,
// each below the chain's parent.
void QoChStrandObjectPaths(const char* chainPath, const char* strandName, QoTList* out, QoErr& err);
// New list (not owning) of member references with every multi-object member replaced by
// its own flattened members; members without an object are left out.
QoTList* QoChFlattenMembers(const QoTChain* ch, QoErr& err);
// New list of the full paths (owned texts) of data records.
QoTList* QoChPathsOfData(const QoTList* data, QoErr& err);

// ---- shared steps
// Recompute and redraw after an edit (chains only).
void QoChRecompute(const char* path, QoTChain* ch);
// One member-change routine: appends or removes members and keeps a constellation's matrix
// the size of its member list. Removal positions are 0-based in the list before removing.
void QoChMembersAppended(QoTChain* ch, int32_t added);
void QoChMembersRemove(QoTChain* ch, std::vector<int32_t> positions0);
// Interval list as text: "%d " and each interval's start and stop in the date unit.
char* QoChIntervalsText(const QoTList* list, int32_t dateUnit, QoErr& err);
// Frees every result of a computation (steps, strands, object strands, time-ordered list).
void QoChEmptyResults(QoTChain* ch);

// ---- the environment switch of the availability matrix
// True when CHAINS30 is set in the environment the chain modules read.
bool QoChChains30();
// Tests replace the environment the switch reads (null: the process's), and reset it.
using QoTChGetEnvFn = const char* (*)(const char* name);
void QoChSetGetEnvForTest(QoTChGetEnvFn fn);

// ---- computation
QoWord QoChComputeChain(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChPctCmpltComputeChain(const char* path, QoWord data, QoWord arg, QoErr& err);
// Combines the inputs of one member one call at a time (index 1-based of count).
void QoChCombineCondition(int32_t op, int32_t n, const QoTList* input, QoTList* acc, int32_t index,
                          int32_t count, double t0, double t1, QoErr& err);
// Composes the chain again from the links its last computation left in the step lists (the
// cumulative lists, complete intervals and strands), asking no object: what a computation
// does once it has the accesses. False after a cancel (1001) or without step lists.
bool QoChComposeChain(const char* path, QoTChain* ch, QoErr& err);
bool QoChComposeSteps(const char* path, QoTChain* ch, double t0, double t1, QoErr& err);
// The step counter shared by the computations (0 between them).
int32_t QoChProgressCounter();

// ---- file (.c, .cn)
QoWord QoChLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChLoadPP(const char* path, QoWord data, QoWord arg, QoErr& err);
// The Definition block reader and writer (section handler form and stream form).
QoWord QoChDefinitionRead(FILE* stream, QoWord data, QoErr& err);
void QoChDefinitionWrite(FILE* stream, const QoTChain* ch, QoErr& err);
// Forgets the warned-about unresolved members (tests).
void QoChFileResetForTest();

// ---- remote commands
QoWord QoChRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCnRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- method tables
const QoTMethod* QoChChainMethods(int32_t* count);
const QoTMethod* QoChConstellationMethods(int32_t* count);
// The Constellation's access table (InvalidAccessObject).
const QoTMethod* QoChConstellationAccessMethods(int32_t* count);
// Graphics tables of both classes and the scenario extension ChGfxExt.
const QoTMethod* QoChChainGfxMethods(int32_t* count);
const QoTMethod* QoChConstellationGfxMethods(int32_t* count);
const QoTMethod* QoChGfxExtMethods(int32_t* count);
const QoTMethod* QoChGfxExtGfxMethods(int32_t* count);
