// The radar cross-section extension (RCS) of the objects a radar looks at, and its files
// (".rcs"): a constant value or a table over the aspect angles of the look direction in the
// target's body axes, a fixed value beyond a bistatic angle, and a clutter coefficient.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/radar/QoRdr.h"
#include "addons/radar/QoRdrRcsErrors.h"
#include "core/QoUtObject.h"

// A two-dimensional table: row i belongs to rho[i] (radians, ascending, distinct), column j
// to theta[j] (radians, ascending, distinct); matrix[i * nTheta + j] in dBsm.
struct QoTRdrRcsGrid {
  double* matrix;
  double* rho;
  double* theta;
  int32_t nRho, nTheta;
};

// A one-dimensional table over rho (radians, ascending: sorted on reading), in dBsm.
struct QoTRdrRcsCurve {
  double* values;
  double* rho;
  int32_t count;
};

struct QoTRdrRcsTable {
  char* fileName;  // owned: the full path as found
  int32_t rhoFromZ;
  int32_t isSymmetric;
  QoTRdrRcsGrid* grid;    // owned, when not symmetric
  QoTRdrRcsCurve* curve;  // owned, when symmetric
};

struct QoTRdrRcsExt {
  int32_t inherited;  // 0 for the scenario, 1 for the others
  int32_t useConstant;
  double constantValue;   // dBsm
  QoTRdrRcsTable* table;  // owned, or null
  int32_t bistaticLimited;
  double bistatLimitValue;  // dBsm
  double bistatLimitAngle;  // rad, 0 .. pi
  double clutterCoef;       // dB
};

struct QoTRdrRcsAspect {
  int32_t rhoFromZ;
  double rho;    // 0 .. pi
  double theta;  // -pi .. pi
  double value;  // dBsm
};

// The extension's table (12 entries; the page callbacks answer nothing until the page lands).
const QoTMethod* QoRdrRcsMethods(int32_t* count);
// The classes that carry it.
extern const char* const QoRdrRcsClasses[9];

// Reads an RCS file: null with 3 (no name), 5002, 5003 or 9, each posted naming the file.
QoTRdrRcsTable* QoRdrRcsReadFile(const char* fileName, QoErr& err);
// The same from an open stream; name is what the table keeps.
QoTRdrRcsTable* QoRdrRcsReadStream(FILE* stream, const char* name, QoErr& err);
QoTRdrRcsTable* QoRdrRcsCopyTable(const QoTRdrRcsTable* table, QoErr& err);
void QoRdrRcsFreeTable(QoTRdrRcsTable* table, QoErr& err);
// Copies every field and deep-copies the table; a null destination is made. Null source: 4000.
QoTRdrRcsExt* QoRdrRcsSet(const QoTRdrRcsExt* source, QoTRdrRcsExt* dest, QoErr& err);
void QoRdrRcsFree(QoTRdrRcsExt* record, QoErr& err);

void QoRdrRcsAspectAngles(const QoTRdrRcsTable* table, const double v[3], QoTRdrRcsAspect* out,
                          QoErr& err);
void QoRdrRcsTableValue(const QoTRdrRcsTable* table, QoTRdrRcsAspect* aspect, QoErr& err);
// The answer of ComputeRCS for the object at path with that record, into the caller's
// result (inheritance followed); 4000 without a geometry block or record.
void QoRdrRcsCompute(const char* path, const QoTRdrRcsExt* record, const QoTRdrRcsRequest* req,
                     QoTRdrRcsResult* out, QoErr& err);

// The argument of "ComputeRCSInto", the allocation-free form the radar state uses.
struct QoTRdrRcsInto {
  const QoTRdrRcsRequest* request;
  QoTRdrRcsResult* result;
};

// The extension block's reader and writer (the stream just past "BEGIN RCS").
void QoRdrRcsReadBlock(FILE* stream, const char* path, const char* dir, int32_t isScenario,
                       QoTRdrRcsExt* rec, QoErr& err);
void QoRdrRcsWriteBlock(FILE* stream, const char* path, QoTRdrRcsExt* rec, QoErr& err);
