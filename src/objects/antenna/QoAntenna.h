// Antennas of transmitters, receivers and radars: the registry of antenna model types, the
// antenna record with its orientation, the parameter records of the built-in models, and
// the parts of the antenna graphics record that commands set (contour levels, display grid,
// boresight marker).
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsQuat.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Families of model types: the use bits of a type.
enum : int32_t { QO_ANT_COMM = 1, QO_ANT_RADAR = 2 };
enum : QoErr { QO_ANT_ERR_NULL = 2, QO_ANT_ERR_NONE = 3, QO_ANT_ERR_UNKNOWN = 4, QO_ANT_ERR_EMPTY = 5 };

using QoTAntDataNewFn = void* (*)(QoErr& err);
using QoTAntDataFreeFn = void (*)(void* data, QoErr& err);
using QoTAntDataCopyFn = void* (*)(const void* data, QoErr& err);

struct QoTAntennaType {
  char* name;       // owned, compared case-sensitively
  char* pageLabel;  // owned
  QoTAntDataNewFn newData;
  QoTAntDataFreeFn freeData;  // null: the data is one block
  QoTAntDataCopyFn copyData;
  int32_t coordCode;  // 0 polar, 1 rectangular, 2 special
  int32_t azPoints;
  double minAz, maxAz;  // rad
  int32_t elPoints;
  double minEl, maxEl;  // rad
  int32_t useBits;
};

struct QoTAntOrientation {
  int32_t kind;       // 0 az-el, 1 quaternion, 2 Euler angles, 3 yaw-pitch-roll
  int32_t sequence;   // 323 by default
  double matrix[9];   // parent body -> antenna, row-major
  double transpose[9];
  QoTAsQuat quat;         // scalar last
  QoTAsQuat parentOffset;
};

struct QoTAntenna {
  QoTAntennaType* type;  // own copy; null while being built
  void* data;            // the type's parameters, owned
  QoTAntOrientation orientation;
};

// Gaussian, Parabolic and SquareHorn.
struct QoTAntApertureData {
  double efficiency;  // 0.55
  double dimension;   // m, 1.0
};
struct QoTAntRectData {
  double mainLobeGain, sideLobeGain;  // dB
  double azAngle, elAngle;            // rad, full widths
};
struct QoTAntPencilData {
  double mainLobeGain, sideLobeGain;  // dB
  double beamwidth;                   // rad
  int32_t offNormal;
  double maxAngle;  // rad
};
// External and Intelsat: a pattern file and the table it gives.
struct QoTAntFileData {
  char* fileName;  // owned, full path
  int32_t coordCode;
  int32_t rows, cols;  // I first angles, J second angles
  double* first;       // owned, I values
  double* second;      // owned, J values
  double* table;       // owned, I x J gains in dB, rows by first angle
};

// ---- registry: the seven built-in types are registered on first use
QoTList* QoAntennaTypeList(int32_t mask);  // copies; the list frees them
QoTAntennaType* QoAntennaTypeCopy(const QoTAntennaType* entry, QoErr& err);
void QoAntennaTypeFree(void* entry, QoErr& err);
void QoAntennaFreeTypes(QoErr& err);

// ---- antennas
// The finished antenna of one under construction: its type copy, its data copied (the
// type's defaults when it has none) and its orientation.
QoTAntenna* QoAntennaCopy(const QoTAntenna* antenna, QoErr& err);
void QoAntennaFree(QoTAntenna* antenna, QoErr& err);
// The parent's "LocalOffset" quaternion (identity without one), kind 0, sequence 323.
void QoAntennaInitOrientation(const char* path, QoTAntOrientation* o, QoErr& err);
// Matrix and transpose from the quaternion.
void QoAntennaUpdateOrientation(QoTAntOrientation* o, QoErr& err);
// Reads the pattern file named in the data into its table.
void QoAntennaReadExternal(QoTAntFileData* data, QoErr& err);
void QoAntennaReadIntelsat(QoTAntFileData* data, QoErr& err);

// ---- graphics record
struct QoTAntContourLevel {
  double value;
  int32_t color;
  int32_t lineStyle;  // 0 solid ... 5 dash-dot-dot
  double lineWidth;
  int32_t shown;
};
struct QoTAntContourType {
  int32_t kind;     // 0 gain, 1 EIRP, 2 flux density, 3 received isotropic power
  QoTList* levels;  // owned QoTAntContourLevel, ascending by value
};
struct QoTAntPatGrid {
  int32_t azCount, elCount;
  double minAz, maxAz, minEl, maxEl;  // rad
  double* gain;    // owned computed data, azCount x elCount, or null
  double* offset;  // owned computed data, or null
  double* az;      // owned computed data, or null
  double* el;      // owned computed data, or null
  double peak;
};
struct QoTAntGfx {
  int32_t showContours;
  int32_t contourKind;
  QoTList* contourTypes;  // owned QoTAntContourType, or null
  int32_t relative;
  double frequency;  // Hz
  QoTAntPatGrid* grid;  // owned, or null
  int32_t showBoresight;
  int32_t boresightMarker;
  int32_t boresightColor;
};

QoTAntContourType* QoAntennaContourTypeNew(int32_t kind, QoErr& err);
void QoAntennaContourTypeFree(void* type, QoErr& err);
// Discards the computed data of the grid (its counts and limits stay).
void QoAntennaPatternReset(QoTAntPatGrid* grid, QoErr& err);
// The grid takes the counts and limits of the antenna's model.
void QoAntennaPatternDefaultGrid(const QoTAntenna* antenna, QoTAntGfx* gfx, QoErr& err);
// Frees the record's lists and grid, and the record.
void QoAntennaGfxFree(QoTAntGfx* gfx, QoErr& err);
