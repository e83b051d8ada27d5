// Antennas of transmitters, receivers and radars: the registry of antenna model types, the
// antenna record with its orientation, the Antenna block of the owners' files, the gain of an
// antenna in a direction, the parameter records of the built-in models, and the parts of the
// antenna graphics record that commands set (contour levels, display grid, boresight marker).
//
// Units inside: radians, metres, Hz; gains in dB (dBi). The antenna frame has its boresight
// along +z. A model answers -1e6 dB for a direction outside it.
//
// Interface for the radar and the RF code: build an antenna with QoAntennaGetType, the type's
// newData and QoAntennaInitOrientation (or read it with QoAntennaLoad); turn a direction of
// the parent body frame into the antenna frame with QoAntennaBodyToAnt; ask QoAntennaGain or
// QoAntennaMeanGain with a QoTAntGainQuery; free it with QoAntennaFree. Gains allocate nothing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "astro/bodies/QoAsQuat.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntErrors.h"

// Families of model types: the use bits of a type.
enum : int32_t { QO_ANT_COMM = 1, QO_ANT_RADAR = 2 };
enum : int32_t { QO_ANT_POLAR = 0, QO_ANT_RECTANGULAR = 1, QO_ANT_SPECIAL = 2 };
constexpr double QO_ANT_NO_GAIN = -1e6;

struct QoTAntenna;

// What a caller asks the antenna. Directions are in the antenna frame and need not be unit.
struct QoTAntGainQuery {
  double time;       // epoch seconds (callers pass the animation time)
  double frequency;  // Hz
  double direction[3];
  double direction2[3];  // the beam pointing direction, for types that use one
  int32_t useSecond;     // 1: direction2 is converted separately, else direction serves both
};

// What a type's gain callback receives: the pattern angles of both directions.
struct QoTAntPatQuery {
  void* data;  // the antenna's type data
  double time;
  double frequency;
  double a0, a1;  // pair 1: first and second angle (phi and theta for polar types)
  double b0, b1;  // pair 2
  double sinA1;   // sin of the second angle when haveSin is set (saves the aperture types a sine)
  int32_t haveSin;
};

// {antenna (in/out), path of the object that owns it}. The path finds the parent and the
// data files.
struct QoTAntFileCtx {
  QoTAntenna* antenna;
  const char* path;
  bool refused = false;  // a value of the block was refused (posted); the load of the owner fails
};

using QoTAntDataNewFn = void* (*)(QoErr& err);
using QoTAntDataFreeFn = void (*)(void* data, QoErr& err);
using QoTAntDataCopyFn = void* (*)(const void* data, QoErr& err);
// 1 when equal.
using QoTAntDataCompareFn = int32_t (*)(const void* a, const void* b, QoErr& err);
using QoTAntGainFn = double (*)(const QoTAntPatQuery* q, QoErr& err);
// vector (x, y, z) -> (first angle, second angle, range), and back.
using QoTAntVecFn = void (*)(const void* data, const double* in, double* out, QoErr& err);
// Writes the type's sub-block at the end of the stream.
using QoTAntSaveFn = void (*)(FILE* stream, QoTAntFileCtx* ctx, QoErr& err);
// A section handler: reads the type's sub-block into ctx->antenna's data (data is the
// QoTAntFileCtx). A loader that cannot finish frees the antenna and sets ctx->antenna null.
using QoTAntLoadFn = QoWord (*)(FILE* stream, QoWord ctx, QoErr& err);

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
  QoTAntGainFn gain;
  QoTAntVecFn vecToAngles;  // null: the coordinate code decides
  QoTAntVecFn anglesToVec;
  QoTAntSaveFn save;
  QoTAntLoadFn load;
  QoTAntDataCompareFn compare;
  int32_t thetaOnly;  // a polar type whose gain reads only the second angle (no phi to compute)
};

struct QoTAntOrientation {
  int32_t kind;      // 0 az-el, 1 quaternion, 2 Euler angles, 3 yaw-pitch-roll
  int32_t sequence;  // 323 by default
  double matrix[9];  // parent body -> antenna, row-major
  double transpose[9];
  QoTAsQuat quat;  // scalar last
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
// Why an aperture's efficiency or dimension cannot be held (above 0 and at most 1; above 0
// m), naming the value as `field` and the number, or empty. The commands, the antenna blocks
// of the files and the pages refuse alike.
std::string QoAntennaApertureRefusal(bool efficiency, const std::string& field, double value);
// The range of a pattern's main and side lobe gains, dB: beyond any real antenna, and small
// enough that the link budget stays finite.
constexpr double QO_ANT_GAIN_LIMIT = 300.0;
// Why a lobe gain cannot be held (-300 to 300 dB), or empty; commands, files and pages alike.
std::string QoAntennaGainRefusal(const std::string& field, double value);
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
// External and Intelsat: a pattern file and the table it gives. A symmetric External
// pattern is one row: second = its theta values, table = their gains.
struct QoTAntFileData {
  char* fileName;  // owned, full path
  int32_t coordCode;
  int32_t rows, cols;  // I first angles, J second angles
  double* first;       // owned, I values (radians; degrees for Intelsat)
  double* second;      // owned, J values
  double* table;       // owned, I x J gains in dB, rows by first angle
  int32_t symmetric;
};

// ---- registry (start-up registers the built-in types; teardown frees them)
// Adds a type, or overwrites the callbacks, numbers, limits, page label and use bits of the
// one of that name in place. Limits are given in degrees.
void QoAntennaRegisterType(const char* name, QoTAntGainFn gain, QoTAntVecFn vecToAngles,
                           QoTAntVecFn anglesToVec, QoTAntDataNewFn newData,
                           QoTAntDataFreeFn freeData, QoTAntSaveFn save, QoTAntLoadFn load,
                           QoTAntDataCopyFn copy, QoTAntDataCompareFn compare, int32_t coordCode,
                           int32_t azPoints, double minAzDeg, double maxAzDeg, int32_t elPoints,
                           double minElDeg, double maxElDeg, const char* pageLabel, int32_t useBits,
                           QoErr& err);
// PencilBeam, RectangularPattern, Gaussian, Parabolic, SquareHorn, Intelsat, External.
void QoAntennaRegisterBuiltinTypes(QoErr& err);
void QoAntennaFreeTypes(QoErr& err);
// A new copy of the entry: err 5 (posted) without any type, 4 (posted) for an unknown name.
QoTAntennaType* QoAntennaGetType(const char* name, QoErr& err);
// Copies (registration order) of the types sharing a bit with the mask; null when empty.
QoTList* QoAntennaGetTypeList(int32_t mask);
QoTList* QoAntennaTypeList(int32_t mask);  // the same
QoTAntennaType* QoAntennaTypeCopy(const QoTAntennaType* entry, QoErr& err);
void QoAntennaTypeFree(void* entry, QoErr& err);
// "Polar", "Rectangular", "Special", else "NoCoordSysName"; a new text (QoMMemFree).
char* QoAntennaGetCoordSysName(int32_t code);

// ---- antennas
// A new antenna of the named type with its defaults and the parent's orientation.
QoTAntenna* QoAntennaNew(const char* typeName, const char* ownerPath, QoErr& err);
// Type copy, data through the type's copy (the type's defaults when the source has none),
// orientation copied whole. File types copy their tables; the file is not read again.
QoTAntenna* QoAntennaCopy(const QoTAntenna* antenna, QoErr& err);
void QoAntennaFree(QoTAntenna* antenna, QoErr& err);
// 1 for the same type name and equal parameters; the orientation takes no part.
int32_t QoAntennaCompare(const QoTAntenna* a, const QoTAntenna* b, QoErr& err);
// The parent's "LocalOffset" quaternion (identity without one), kind 0, sequence 323.
void QoAntennaInitOrientation(const char* path, QoTAntOrientation* o, QoErr& err);
// Matrix and transpose from the quaternion.
void QoAntennaUpdateMatrices(QoTAntOrientation* o, QoErr& err);
void QoAntennaUpdateOrientation(QoTAntOrientation* o, QoErr& err);  // the same

// The Antenna block of a transmitter or receiver file: called after "BEGIN Antenna". The
// context's antenna is replaced by the block's (freed first), or null when the block gives
// none (no or unknown type, or a pattern file that cannot be read).
QoWord QoAntennaLoad(FILE* stream, QoWord ctx, QoErr& err);
void QoAntennaSave(FILE* stream, QoTAntFileCtx* ctx, QoErr& err);
// The Boresight sub-block; data of the loader is the orientation.
QoWord QoAntennaLoadBoresight(FILE* stream, QoWord orientation, QoErr& err);
void QoAntennaSaveBoresight(FILE* stream, const QoTAntOrientation* o, QoErr& err);

// out = matrix x v.
void QoAntennaBodyToAnt(const QoTAntenna* a, const double* v, double* out, QoErr& err);
void QoAntennaVecToAngles(const QoTAntenna* a, const double* v, double* out, QoErr& err);
void QoAntennaAnglesToVec(const QoTAntenna* a, const double* in, double* out, QoErr& err);
double QoAntennaGain(const QoTAntenna* a, const QoTAntGainQuery* q, QoErr& err);
// (1 / 4 pi) x the integral of the linear gain over the cone of the half angle about the
// direction (antenna frame); 10 x 10 Gauss-Legendre points.
double QoAntennaMeanGain(const QoTAntenna* a, const QoTAntGainQuery* q, const double* direction,
                         double halfAngle, QoErr& err);

// ---- the radar's state tables
// DynStateData of the Radar class: makes the radar a referrer of its parent, asks for the
// attitude at 0.00873 rad when the request wants attitude, and forwards to the parent.
const QoTMethod* QoAntennaRadarMethods(int32_t* count);

// ---- the models' own services
// Reads the pattern file named in the data into its table; on failure the data has no table.
void QoAntennaReadExternal(QoTAntFileData* data, QoErr& err);
void QoAntennaReadIntelsat(QoTAntFileData* data, QoErr& err);
double QoAntennaGaussianGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaParabolicGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaSquareHornGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaRectGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaPencilGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaExternalGain(const QoTAntPatQuery* q, QoErr& err);
double QoAntennaIntelsatGain(const QoTAntPatQuery* q, QoErr& err);

// ---- graphics record
struct QoTAntContourLevel {
  double value;
  int32_t color;
  int32_t lineStyle;  // 0 solid ... 5 dash-dot-dot
  double lineWidth;
  int32_t shown;
  QoTList* lines;  // owned QoTAntContourLine in pattern angles, or null until computed
};
// One contour line of a level: points in pattern angles.
struct QoTAntContourLine {
  double* second;  // owned, n values
  double* first;   // owned, n values
  int32_t n;
};
struct QoTAntContourType {
  int32_t kind;     // 0 gain, 1 EIRP, 2 flux density, 3 received isotropic power
  QoTList* levels;  // owned QoTAntContourLevel, ascending by value
};
struct QoTAntPatGrid {
  int32_t azCount, elCount;
  double minAz, maxAz, minEl, maxEl;  // rad
  double* gain;                       // owned computed data, azCount x elCount, or null
  double* offset;                     // owned computed data, or null
  double* az;                         // owned computed data, or null
  double* el;                         // owned computed data, or null
  double peak;
};
// A contour line carried onto the central body: one piece between horizon points.
struct QoTAntProjLine {
  int32_t n;
  double* points;  // owned, 3 n values, body-fixed (m)
  int32_t labelled;
  double value;
  int32_t color;
  int32_t lineStyle;
  double lineWidth;
};
struct QoTAsCentBody;
struct QoTAntGfx {
  int32_t showContours;
  int32_t contourKind;
  QoTList* contourTypes;  // owned QoTAntContourType, or null
  int32_t relative;
  double frequency;     // Hz
  QoTAntPatGrid* grid;  // owned, or null
  int32_t showBoresight;
  int32_t boresightMarker;
  int32_t boresightColor;
  // the map side, kept by the transmitter's and receiver's graphics handlers
  int32_t topSeg, childrenSeg, contourSeg, spareSeg;
  int32_t projected;
  QoTList* projLines;  // owned QoTAntProjLine ascending by value, or null
  int32_t hasBoresight;
  double boresight[3];    // body-fixed ground point of the boresight when hasBoresight
  QoTAsCentBody* body;    // of the last step, not owned
  int32_t savedFlags[2];  // {show boresight, show contours}
};

QoTAntContourType* QoAntennaContourTypeNew(int32_t kind, QoErr& err);
void QoAntennaContourTypeFree(void* type, QoErr& err);
// Discards the computed data of the grid (its counts and limits stay).
void QoAntennaPatternReset(QoTAntPatGrid* grid, QoErr& err);
// The grid takes the counts and limits of the antenna's model.
void QoAntennaPatternDefaultGrid(const QoTAntenna* antenna, QoTAntGfx* gfx, QoErr& err);
// Frees the record's lists and grid, and the record.
void QoAntennaGfxFree(QoTAntGfx* gfx, QoErr& err);

// ---- pattern sampling and contours
// Samples the antenna's gain on the record's display grid (which must exist, with at least
// two points each way: else error 8) at the record's frequency; the peak is the gain at (0, 0).
void QoAntGfxGenPattern(const QoTAntenna* antenna, QoTAntGfx* gfx, QoErr& err);
// Frees the grid's tables and angles; its counts and limits stay.
void QoAntGfxFreePattern(QoTAntPatGrid* grid, QoErr& err);
// The grid takes the antenna type's default counts and limits.
void QoAntGfxResetPattern(const QoTAntenna* antenna, QoTAntGfx* gfx, QoErr& err);
// Contours the active type's levels on the sampled grid: level value + offset (relative
// levels count from the peak gain); with an offset table its entries plus the gains are the
// field. The segments of each level are joined into lines (1e-6 rad).
void QoAntGfxComputeContours(QoTAntGfx* gfx, double offset, double* offsetTable, int32_t clear,
                             QoErr& err);
void QoAntGfxFreeLine(void* line, QoErr& err);
void QoAntGfxFreeProjLine(void* line, QoErr& err);
// The owners' GenAntPatData: argument {antenna, graphics record}.
struct QoTAntGenRequest {
  QoTAntenna* antenna;
  QoTAntGfx* gfx;
};
QoWord QoAntGfxGenAntPatData(const char* path, QoWord data, QoWord arg, QoErr& err);
// The Graphics block of transmitter and receiver files (numbers written exactly); the
// reader is a section handler whose data is the record.
void QoAntGfxSave(FILE* stream, const QoTAntGfx* gfx, QoErr& err);
QoWord QoAntGfxLoad(FILE* stream, QoWord gfx, QoErr& err);
