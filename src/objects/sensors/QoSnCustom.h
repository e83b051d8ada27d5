// The custom pattern: a boundary read from a pattern file, tested as a polygon in the plane
// of cone-scaled clock directions.
#pragma once
#include "objects/sensors/QoSn.h"

struct QoTUtPolygon;

struct QoTSnCustom {
  char* fileName;    // full path of the file read, or null
  double halfAngle;  // the in-view half angle, radians
  int32_t count;     // points
  QoTSnOutlinePt* points;
  double* polar;          // count pairs {cone cos clock, cone sin clock}
  QoTUtPolygon* polygon;  // built with the outline
};

// Reads the pattern file into the data: its points, polar points and, when a row's cone is
// above 0, the in-view half angle. Nothing changes when the file cannot be read: 7002
// (posted with the file name). A file that stops before its announced rows keeps the rows
// it holds, with a warning.
void QoSnCustomReadPattern(QoTSnCustom* data, const char* fileName, QoErr& err);
// The readable file the name stands for, looked for in the database folder, beside the
// sensor's file (baseDir) and in <home>/PyxData/Patterns; a new text (QoMMemFree), or null
// with 7002 posted saying so.
char* QoSnCustomFindFile(const char* sensorPath, const char* name, const char* baseDir, QoErr& err);

double QoSnCustomFov(const void* data, const double* v, QoErr& err);
void QoSnCustomOutline(void* data, QoTList* outlines, QoErr& err);

void QoSnRegisterCustom(QoErr& err);
