// The element set of the TwoBody, J2Perturbation and J4Perturbation propagators: the record,
// its list functions (free, compare by start time, deep copy), the chaining of consecutive
// sets, and its block of the vehicle file.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Size-shape, node and anomaly codes: which values the user entered.
enum : int32_t {
  QO_VE_SIZE_SMAECC = 0,
  QO_VE_SIZE_APOPERIRAD = 1,
  QO_VE_SIZE_APOPERIALT = 2,
  QO_VE_SIZE_PERIODECC = 3,
  QO_VE_SIZE_MMOTIONECC = 4,
};

// Texts longer than this are cut when read (with a warning).
inline constexpr size_t QO_VE_DATE_TEXT_MAX = 30;

struct QoTVeOrbitElem {
  std::string startTime;  // UTCG date texts
  std::string stopTime;
  std::string epoch;
  double semiMajorAxis = 0;  // m
  double apogeeAlt = 0;
  double perigeeAlt = 0;
  double apogeeRad = 0;
  double perigeeRad = 0;
  double period = 0;       // s
  double meanMotion = 0;   // as the drivers hold it
  double inclination = 0;  // rad
  double eccentricity = 0;
  double argOfPerigee = 0;     // rad
  double lonAscNode = 0;       // rad
  double raan = 0;             // rad
  double trueAnomaly = 0;      // rad
  double meanAnomaly = 0;      // rad
  double timePastAscNode = 0;  // s
  double timePastPerigee = 0;  // s
  double timeStep = 0;         // s
  double orbitGranularity = 0;
  int32_t numberOfPasses = 0;
  int32_t sizeShapeType = 0;
  int32_t ascNodeType = 0;
  int32_t anomalyType = 0;
  int32_t ellipseType = 0;
  int32_t displayCoordType = 4;  // classical
  std::string further;           // not carried by the file
  double displayCoordEpoch = 0;  // epoch seconds, with displayEpochGiven
  int32_t displayCoordSys = 1;   // J2000
  int32_t displayEpochGiven = 0;
};

// A UTCG date text as epoch seconds, through the strict number check (its error in err).
double QoVeDateToEpSec(const std::string& text, QoErr& err);
// The same with the number check's bounds at +-limit.
double QoVeDateToEpSecWithin(const std::string& text, double limit, QoErr& err);
// Epoch seconds as a UTCG date text ("%.4f" first); empty on failure.
std::string QoVeEpSecToDate(double epSec, QoErr& err);

// List functions of the element-set list.
void QoVeFreeTwoBodyData(void* record, QoErr& err);
// By start time: null on either side 0, no start text on either side -1.
int QoVeOrbitElemCompare(const void* a, const void* b);
void QoVeOrbitElemCopy(const void* record, void** copy, QoErr& err);
// Ends each set `gap` before the next set starts (gap: its time step, 60 s when 0); a set
// that does not start before the next shrinks to its stop instant.
void QoVeOrbitElemChain(QoTList* sets, QoErr& err);

// The TwoBody/J2Perturbation/J4Perturbation block (from after BEGIN to its END line).
QoErr QoVeOrbitElemLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeOrbitElemSave(FILE* stream, const void* record, QoErr& err);
