// A vehicle's attitude: the records of its attitude definition (law parameters, table of
// attitude points from a file, targeting, integrated-attitude settings), the attitude at a
// time, the Attitude and MassProperties blocks, attitude and torque files, and the
// targeting services of satellites.
#pragma once
#include <cstdint>
#include <cstdio>

#include "astro/bodies/QoAsQuat.h"
#include "core/QoDbSubObj.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"

// The attitude laws; the enumerators are the block keywords.
enum QoVeAttType : int32_t {
  ECFVVLH = 0,
  ECIVVLH = 1,
  RELSUNLH = 2,
  YPRFIXEDECI = 3,
  PRFIXEDECIYAWNADIR = 4,
  SPINNING = 5,
  MISSILE = 6,
  SUNPOINTING = 7,
  NADIRSPINNING = 8,
  NADIRNORMAL = 9,
  AIRCRAFT = 10,
  SUNPOINTINGECLPNORMAL = 11,
  SUNPOINTINGCBIZ = 12,
  SUNPOINTINGOCCULNORMAL = 13,
  SUNVECTORSPINNING = 14,
  DEADRECKONATT = 15,
  SUNPOINTZORBIT = 16,
};

// SPINNING, NADIRSPINNING and SUNVECTORSPINNING.
struct QoTVeSpinParams {
  double roll, pitch;  // rad, SPINNING only
  double spinRate;     // rad/s
  double offset;       // rad, spin angle at the epoch
  double epoch;        // epoch seconds
  double spinAxis[3];  // third row of baseMatrix
  double baseMatrix[9];
  QoTAsQuat baseQuat;
  int32_t uiSequence;   // kept for the pages
  int32_t uiCoordType;  // kept for the pages
};

// YPRFIXEDECI and PRFIXEDECIYAWNADIR.
struct QoTVeFixedEciParams {
  double pitch, roll, yaw;  // rad
  double bodyZ[3];          // third row of fixedMatrix
  double fixedMatrix[9];
  QoTAsQuat fixedQuat;
  int32_t uiSequence;
  int32_t uiCoordType;
};

// Attitude points read from an attitude file.
struct QoTVeAttTable {
  int32_t use;       // 1: the table takes part in the attitude
  int32_t hold;      // nonzero: the table result is final even outside its span
  double* times;     // owned, ascending epoch seconds
  QoTAsQuat* quats;  // owned
  int32_t count;
  int32_t capacity;   // a multiple of the blocking factor
  int32_t addTo;      // 1: applied on top of the law instead of replacing it
  int32_t receiving;  // 1 while remote attitude points arrive
};

struct QoTVeAttDataFile {
  char* fileName;   // owned: the full path found
  char* directory;  // owned: only between a DIRECTORY and a FILENAME line
  int32_t format;
  char* epochText;     // owned, at most 30 characters
  double epochOffset;  // the epoch text as epoch seconds minus the scenario epoch
  int32_t numPts;
  int32_t inSaveDir;
  int32_t exportOnSave;
};

struct QoTVeTargetRef {
  char* path;           // owned or null
  void* instance;       // the target's object record or null
  int32_t stateWarned;  // a missing target state was reported once
};

// The layout of QoTUtInterval; extra is the owned QoTVeTargetRef.
using QoTVeSchedEntry = QoTUtInterval;

struct QoTVeTargeting {
  int32_t targetingOn;
  double maxSlewRate;        // rad/s
  double minSlewRate;        // rad/s
  double freeSlewDuration;   // s
  QoTList* targetIntervals;  // QoTUtInterval by start; extra: a ref of assignedTargets
  double slewStart, slewStop;
  double slewRate;
  double slewAxis[3];
  QoTAsQuat slewStartQuat;
  QoTList* assignedTargets;  // QoTVeTargetRef, insertion order
  QoTList* schedule;         // QoTVeSchedEntry by start
  int32_t useSchedule;
};

struct QoTVeAttInteg {
  double attitudeEpoch, startTime, stopTime;  // epoch seconds
  double stepSize;
  double quat[4];  // x, y, z, s
  double omega[3];
  char* torqueFile;  // owned full path
};

struct QoTVeTorqueTable {
  int32_t count;
  double* times;    // owned
  double* torques;  // owned, 3 per point, body axes
};

// ---- three angles to a quaternion: q = qx(a) (x) qy(b) (x) qz(c); the matrix and its third
// row when asked.
void QoVeEuler123ToQuat(double a, double b, double c, QoTAsQuat* q, double* matrix, double* zRow,
                        QoErr& err);

// ---- attitude at a time: the quaternion from the central body's inertial axes to the body
// axes (scalar last), from the fixed-frame position and velocity at the time. err is 0.
void QoVeAttitudeAt(QoTVehicle* veh, double time, const double pos[3], const double vel[3],
                    QoTAsQuat* q, QoErr& err);
// Whether the attitude at a time depends on the times asked before it (targeting plans its
// slews from the intervals it meets), so that a caller may not leave a time out.
bool QoVeAttitudeHasHistory(const QoTVehicle* veh);
// Forgets the process-wide switches read from the environment (QRV_MAX_ATT,
// ATTITUDEEXTRAP) so that the next evaluation reads them again.
void QoVeAttResetSwitches();

// ---- file blocks
QoWord QoVeLoadAttitude(FILE* stream, QoWord vehicle, QoErr& err);
QoWord QoVeLoadMassProps(FILE* stream, QoWord vehicle, QoErr& err);
void QoVeSaveAttitude(FILE* stream, const char* path, QoTVehicle* veh, const QoTDbSaveRequest* req,
                      QoErr& err);
void QoVeSaveMassProps(FILE* stream, QoTVehicle* veh, QoErr& err);
// The vehicle file's hooks: the two section handlers, both blocks in file order, the
// attitude-file step of LOAD and the target resolution of LOADPP.
void QoVeAttAddSections(QoTList* sectionTable, QoTVehicle* veh, QoErr& err);
void QoVeAttSaveBlocks(FILE* stream, const char* path, QoTVehicle* veh, const QoTDbSaveRequest* req,
                       QoErr& err);
void QoVeAttLoadFileStep(const char* path, QoTVehicle* veh, const char* dir);
void QoVeAttLoadPP(const char* path, QoTVehicle* veh);

// ---- attitude and torque files
void QoVeLoadAttitudeFile(const char* fileName, const char* path, QoTVehicle* veh,
                          int32_t* numPoints, QoErr& err);
void QoVeSaveAttitudeFile(const char* fileName, const char* epochText, const QoTVeAttTable* table,
                          QoErr& err);
void QoVeSaveAttDataFile(FILE* stream, const char* path, QoTVehicle* veh,
                         const QoTDbSaveRequest* req, QoErr& err);
void QoVeLoadTorqueFile(const char* fileName, QoTVeTorqueTable* table, QoErr& err);
void QoVeTorqueTableFree(QoTVeTorqueTable* table);

// ---- the parts of the attitude definition other than the law parameters
void QoVeAttTableFree(QoTVeAttTable* table);
void QoVeAttDataFileFree(QoTVeAttDataFile* df);
void QoVeTargetingFree(QoTVeTargeting* tg);
void QoVeAttIntegFree(QoTVeAttInteg* integ);
// Releases the table, data-file, targeting and integration records and nulls them.
void QoVeAttFreeParts(QoTVehicle* veh);
// Frees the law's parameter record unless it belongs to the path (dead reckoning).
void QoVeAttParamsFree(QoTVehicle* veh);
// A targeting record with its defaults and empty lists; null when memory fails.
QoTVeTargeting* QoVeTargetingNew(QoErr& err);

// ---- targeting
QoWord QoVeInqAttitude(const char* path, QoWord vehicle, QoWord arg, QoErr& err);
QoWord QoVeAssignTarget(const char* path, QoWord vehicle, QoWord ref, QoErr& err);
QoWord QoVeRemoveTarget(const char* path, QoWord vehicle, QoWord ref, QoErr& err);
// 1 when the target answered its fixed-frame state, else 0 with both set to zero.
int32_t QoVeTargetEcfState(const char* targetPath, double time, double pos[3], double vel[3],
                           QoErr& err);

struct QoTVeTgtSearch {
  int32_t out;
  double time;
  QoTUtInterval* found;
  QoTUtInterval* previous;
};
// One step of the walk over a sorted interval list: 1 to go on, 0 to stop.
int32_t QoVeTgtIntervalSearch(QoTUtInterval* interval, QoTVeTgtSearch* state,
                              int32_t* previousTaken, QoErr& err);
void QoVeTgtIntervalFree(void* interval, QoErr& err);
void QoVeSchedEntryFree(void* entry, QoErr& err);
void QoVeTargetRefFree(void* ref, QoErr& err);
// Equal references: same instance when both are set, else same path when both are set.
int QoVeTargetRefCompare(const void* a, const void* b);
