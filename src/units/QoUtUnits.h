// The units framework: the process-wide registry of dimensions and their units, unit
// sets, and the conversion of numbers and texts between units.
//
// The core keeps every value in its dimension's internal unit; units only matter where
// values are shown, typed, reported or written. Unit ids are unique across dimensions, so
// a unit id alone finds its dimension.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "units/QoUtUnitsErrors.h"

// Dimension kinds.
enum : int32_t {
  QO_DIM_DERIVED = 1,
  QO_DIM_NUMERIC = 2,
  QO_DIM_TEXT = 3,   // dates, durations
  QO_DIM_ANGLE = 4,  // angles with sexagesimal texts
  QO_DIM_NONE = 5,   // answered for the reserved id and unknown ids
};

constexpr int32_t QO_DIM_RESERVED = 6;

// Every text a converter or a conversion writes into a caller's buffer fits in this many
// bytes (terminator included); callers pass buffers at least this large.
constexpr int QO_UT_TEXT_SIZE = 80;

struct QoTUtDimension;

struct QoTUtDimComponent {
  QoTUtDimension* dim;  // a plain dimension
  int32_t reserved;     // always 0
  double exponent;
};

// Numeric converter: writes the converted value and returns d(out)/d(in).
using QoTUtNumConvFn = double (*)(const double* in, double* out, QoErr& err);
// Text to base: answers a pointer to a double owned by the converter (overwritten by its
// next call).
using QoTUtTextToBaseFn = double* (*)(const char* text, QoErr& err);
// Base to text: writes the text (fewer than QO_UT_TEXT_SIZE bytes) and leaves the value.
using QoTUtBaseToTextFn = int32_t (*)(const double* base, char* text, QoErr& err);
// Builds the component list of a derived dimension.
using QoTUtComponentBuilder = QoTList* (*)(QoErr& err);

struct QoTUtNumConv {
  QoTUtNumConvFn toBase;
  QoTUtNumConvFn fromBase;
};

struct QoTUtTextConv {
  QoTUtTextToBaseFn toBase;
  QoTUtBaseToTextFn fromBase;
};

struct QoTUtUnit {
  int32_t id;
  int32_t dimId;
  const char* abbrev;    // not owned
  const char* longName;  // not owned
  char* keyword;         // long name without blanks, owned
  const char* format;    // printf format of values in this unit, not owned, may be null
  double toBase;         // base = value x toBase
  double fromBase;       // value = base x fromBase
  QoTUtNumConv* num;     // owned, or null
  QoTUtTextConv* text;   // owned, or null
  int32_t paramKind;     // -1 none, 0 a number, 2 a date
  char* paramLabel;      // owned copy
  int32_t listed;
  int32_t report;
  double paramValue;
  char* paramText;  // owned; the parameter of units whose parameter is a text (a date)
};

struct QoTUtDerived {
  QoTList* components;  // QoTUtDimComponent, in the order the builder added them
  const char* format;   // not owned
};

struct QoTUtDimension {
  int32_t id;
  const char* name;  // not owned; null for derived dimensions
  QoTList* units;    // QoTUtUnit sorted by id, owned; null for derived dimensions
  int32_t kind;
  QoTUtUnit* internal;
  QoTUtDerived* derived;  // owned, or null
  int32_t derivedFlag;
  QoTUtUnit* defaultUnit;
};

// One entry of a unit set.
struct QoTUtUnitSetEntry {
  int32_t dimId;
  int32_t unitId;      // -1 when the set names no unit for the dimension
  const char* abbrev;  // the unit's own abbreviation, not owned
};

// ---- comparison, copy and free callbacks ----
// -1, 0, 1 on the first 32-bit signed field of two records.
int QoUtIntCompare(const void* a, const void* b);
int QoUtUnitsCompareId(const void* a, const void* b);
void* QoUtUnitsSetEntryCopy(const void* entry, QoErr& err);
void QoUtUnitsDimensionFree(void* dim, QoErr& err);
void QoUtUnitsUnitFree(void* unit, QoErr& err);
void* QoUtUnitsDimensionCopy(const void* dim, QoErr& err);
void* QoUtUnitsUnitCopy(const void* unit, QoErr& err);

// ---- registration ----
void QoUtUnitsAddDimension(int32_t dimId, const char* name, int32_t kind, const char* derivedFormat,
                           QoTUtComponentBuilder builder, QoErr& err);
void QoUtUnitsAddUnit(int32_t dimId, int32_t unitId, const char* abbrev, const char* longName,
                      const char* format, double toBase, double fromBase, QoTUtNumConvFn numToBase,
                      QoTUtNumConvFn numFromBase, QoTUtTextToBaseFn textToBase,
                      QoTUtBaseToTextFn baseToText, int32_t paramKind, const char* paramLabel,
                      int32_t internal, int32_t isDefault, int32_t listed, int32_t report,
                      QoErr& err);
QoTUtUnit* QoUtUnitsSetParameter(int32_t dimId, int32_t unitId, const double* value, QoErr& err);
// Stores a copy of the text parameter of a unit (the mission start of the elapsed-time date
// unit); error 1 when the unit is not found.
QoTUtUnit* QoUtUnitsSetParameterText(int32_t dimId, int32_t unitId, const char* text, QoErr& err);
void QoUtUnitsFreeAll(QoErr& err);
// Adds a component (dimension, exponent) to a builder's list, creating the list on first use.
QoTList* QoUtUnitsAddComponent(QoTList* list, int32_t dimId, double exponent, QoErr& err);

// ---- look-ups ----
// The registry (QoTUtDimension sorted by id), or null before the first dimension.
const QoTList* QoUtUnitsGetRegistry();
QoTUtDimension* QoUtUnitsFindDimension(int32_t dimId, QoErr& err);
QoTUtDimension* QoUtUnitsFindDimensionOfUnit(int32_t unitId, QoErr& err);
QoTUtUnit* QoUtUnitsFindUnit(int32_t unitId, const QoTUtDimension* dim, QoErr& err);
int32_t QoUtUnitsGetDimensionKind(int32_t dimId, QoErr& err);
const char* QoUtUnitsGetDimensionName(const QoTUtUnitSetEntry* entry, QoErr& err);
int32_t QoUtUnitsGetInternalUnit(int32_t dimId, QoErr& err);
const char* QoUtUnitsGetAbbrev(const QoTUtUnitSetEntry* entry, QoErr& err);
const char* QoUtUnitsGetKeyword(const QoTUtUnitSetEntry* entry, QoErr& err);
const char* QoUtUnitsGetFormat(const QoTUtUnitSetEntry* entry, QoErr& err);
const char* QoUtUnitsGetDistanceAbbrev(int32_t unitId, QoErr& err);
const char* QoUtUnitsGetTimeAbbrev(int32_t unitId, QoErr& err);
const char* QoUtUnitsGetMassAbbrev(int32_t unitId, QoErr& err);
const char* QoUtUnitsGetAngleAbbrev(int32_t unitId, QoErr& err);
int32_t QoUtUnitsFindByAbbrev(const QoTUtDimension* dim, const char* text, QoErr& err);
int32_t QoUtUnitsMatchHourAlias(int32_t unitId, const char* upperText);

// ---- unit sets ----
QoTList* QoUtUnitsCreateInternalSet(QoErr& err);
QoTList* QoUtUnitsCreateDefaultSet(QoErr& err);
QoTUtUnitSetEntry* QoUtUnitsSetFindEntry(int32_t dimId, QoTList* set, QoErr& err);
int32_t QoUtUnitsGetUnitInSet(int32_t dimId, QoTList* set, QoErr& err);
void QoUtUnitsSetUnitInSet(QoTList* set, int32_t dimId, int32_t unitId, QoErr& err);
// New text (QoMMemAlloc) that the caller frees.
char* QoUtUnitsGetSetAbbrev(int32_t dimId, QoTList* set, QoErr& err);

// ---- conversions ----
// A failed conversion posts its error, writes NaN (numbers) or an empty text, and returns
// 1.0 or the factor found so far.
double QoUtUnitsConvert(const double* in, int32_t fromUnit, double* out, int32_t toUnit,
                        QoErr& err);
double QoUtUnitsConvertString(const char* in, int32_t fromUnit, char* out, int32_t toUnit,
                              QoErr& err);
double QoUtUnitsConvertText(const char* in, int32_t fromUnit, char* out, int32_t toUnit,
                            QoErr& err);
// The text QoUtUnitsConvertString writes for a text that the from-unit's reader read as
// `base`, without that text: a writer of many values (dates of intervals) skips printing
// and reading each back.
double QoUtUnitsConvertBase(double base, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err);
// The writer QoUtUnitsConvertBase calls from `fromUnit` to `toUnit`, found once for a writer of
// many values; null, posting nothing, when there is none (QoUtUnitsConvertBase says why).
QoTUtBaseToTextFn QoUtUnitsBaseWriter(int32_t fromUnit, int32_t toUnit);
double QoUtUnitsConvertDerived(int32_t dimId, QoTList* fromSet, const double* in, QoTList* toSet,
                               double* out, QoErr& err);
// Converts a value of a derived dimension made of compDim and time between (unit, time unit)
// pairs, through two internal unit sets; posts with the given source name when the sets
// cannot be made.
double QoUtUnitsConvertOverTime(int32_t derivedDim, int32_t compDim, int32_t fromUnit,
                                int32_t fromTimeUnit, const double* in, int32_t toUnit,
                                int32_t toTimeUnit, double* out, const char* source, QoErr& err);
double QoUtConvRate(int32_t fromUnit, int32_t fromTimeUnit, const double* in, int32_t toUnit,
                    int32_t toTimeUnit, double* out, QoErr& err);

// ---- number-to-text helpers (static buffers, overwritten by the next call) ----
const char* QoUtRealToString(double value);
const char* QoUtIntToString(int32_t value);
const char* QoUtRealToIntString(double value);
int32_t QoUtIsBigEndian();

// Writes value with a fixed-point format ("%.12f" style, given by its precision) into a
// caller's buffer of QO_UT_TEXT_SIZE bytes; values too large for it are written with an
// exponent instead, so the text is never cut.
void QoUtUnitsWriteFixed(double value, int precision, char* out);

// printf's "%.*f" text of value (the exact binary value rounded half to even) into
// [first, last), not terminated; the end of the text, or null when it does not fit. A value
// under 2^53 with up to 19 decimals is written from integers; any other by std::to_chars.
char* QoUtFixedChars(char* first, char* last, double value, int precision);

// The reader of texts of a unit (null when it has none), for a writer of many values that
// knows what the reader makes of its own texts.
QoTUtTextToBaseFn QoUtUnitsTextReader(int32_t unitId);

// Empties the registry (tests).
void QoUtUnitsResetForTest();
