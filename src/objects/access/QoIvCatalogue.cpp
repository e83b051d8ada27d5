#include "objects/access/QoIvCatalogue.h"

#include <algorithm>
#include <cstring>

#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"

namespace {

enum : uint32_t {
  kFac = 1u << 0,
  kTgt = 1u << 1,
  kAt = 1u << 2,
  kAir = 1u << 3,
  kGv = 1u << 4,
  kLv = 1u << 5,
  kMsl = 1u << 6,
  kSat = 1u << 7,
  kShip = 1u << 8,
  kSn = 1u << 9,
  kPl = 1u << 10,
  kSt = 1u << 11,
  kRdr = 1u << 12,
  kRcv = 1u << 13,
  kXmt = 1u << 14,
  kVeh = kAir | kGv | kLv | kMsl | kSat | kShip,
  kFlying = kAir | kLv | kMsl | kSat,   // the vehicles that leave the ground
  kSpace = kLv | kMsl | kSat,           // and those that go to space
  kPlaces = kFac | kTgt,
};

// In registration order; the bits follow it.
const char* const kClassNames[] = {"Facility",  "Target",    "AreaTarget", "Aircraft",
                                   "GroundVehicle", "LaunchVehicle", "Missile", "Satellite",
                                   "Ship",      "Sensor",    "Planet",     "Star",
                                   "Radar",     "Receiver",  "Transmitter"};
constexpr int kClassCount = sizeof kClassNames / sizeof kClassNames[0];

struct NameRow {
  const char* name;
  uint32_t classes;
  bool imageQualityOnly;  // registered only when the environment asks for it
};

// Every definition of the catalogue with the classes that carry it.
const NameRow kNames[] = {
    {"LineOfSight", kPlaces, false},
    {"AngularRate", kPlaces, false},
    {"ApparentTime", kPlaces | kAt, false},
    {"AzElMask", kPlaces, false},
    {"AzimuthAngle", kPlaces, false},
    {"AzimuthRate", kPlaces, false},
    {"Duration", kPlaces | kAt | kVeh, false},
    {"ElevationAngle", kPlaces, false},
    {"ElevationRate", kPlaces, false},
    {"GeoExclusion", kFac, false},
    {"GMT", kPlaces | kAt | kVeh, false},
    {"Intervals", kPlaces | kAt | kVeh, false},
    {"Lighting", kPlaces, false},
    {"LocalTime", kPlaces | kAt, false},
    {"LunarElevationAngle", kPlaces, false},
    {"LunarExclusion", kPlaces, false},
    {"PropagationDelay", kPlaces | kVeh, false},
    {"Range", kPlaces | kVeh, false},
    {"RangeRate", kPlaces | kVeh, false},
    {"SunElevationAngle", kPlaces, false},
    {"SunExclusion", kPlaces, false},
    {"ThirdBodyObstruction", kPlaces, false},
    {"Altitude", kPlaces, false},
    {"GSD", kTgt, false},
    {"ImageQuality", kTgt, false},
    {"LineOfSight", kAt, false},
    {"ElevationAngle", kAt, false},
    {"LineOfSight", kVeh, false},
    {"AngularRate", kVeh, false},
    {"ApparentTime", kVeh, false},
    {"AzimuthAngle", kVeh, false},
    {"ElevationAngle", kVeh, false},
    {"Latitude", kVeh, false},
    {"Lighting", kVeh, false},
    {"LocalTime", kVeh, false},
    {"LunarElevationAngle", kVeh, false},
    {"LunarExclusion", kVeh, false},
    {"SunElevationAngle", kVeh, false},
    {"SunGroundElevAngle", kVeh, false},
    {"SunExclusion", kVeh, false},
    {"ThirdBodyObstruction", kVeh, false},
    {"TimeSlipRange", kVeh, false},
    {"CrossRange", kVeh, false},
    {"InTrackRange", kVeh, false},
    {"SquintAngle", kVeh, false},
    {"Altitude", kFlying, false},
    {"Background", kSpace, false},
    // the aircraft has no beta angle: it follows the vehicles' own catalogue
    {"BetaAngle", kSpace, false},
    {"ExclusionZone", kFlying, false},
    {"GrazingAngle", kFlying, false},
    {"GrazingAlt", kFlying, false},
    {"GroundElevAngle", kFlying, false},
    {"GroundTrack", kSpace, false},
    {"FieldOfView", kSn, false},
    {"AtFieldOfView", kSn, false},
    {"GSD", kSn, false},
    {"HorizonCrossing", kSn, false},
    {"ImageQuality", kSn, true},
    {"LunarExclusion", kSn, false},
    {"SunExclusion", kSn, false},
    {"SnAzElMask", kSn, false},
    {"LineOfSight", kPl, false},
    {"LineOfSight", kSt, false},
    {"RdrXmtTgtAccess", kRdr, false},
    {"RdrXmtRdrAccess", kRdr, false},
    {"RadarAccess", kRdr, false},
    {"BistaticAngle", kRdr, false},
    {"SrchTrkSinglePulseSNR", kRdr, false},
    {"SrchTrkIntegratedSNR", kRdr, false},
    {"SrchTrkIntegratedPulses", kRdr, false},
    {"SrchTrkIntegrationTime", kRdr, false},
    {"SrchTrkDwellTime", kRdr, false},
    {"SrchTrkMLCFilter", kRdr, false},
    {"SrchTrkSLCFilter", kRdr, false},
    {"SrchTrkClearDoppler", kRdr, false},
    {"SrchTrkUnambigRange", kRdr, false},
    {"SrchTrkUnambigDoppler", kRdr, false},
    {"RefractedElevation", kRdr, false},
    {"RefractedXmtrElevation", kRdr, false},
    {"RefractedLineOfSight", kRdr, false},
    {"RefractedXmtrLineOfSight", kRdr, false},
    {"SarSNR", kRdr, false},
    {"SarCNR", kRdr, false},
    {"SarSCR", kRdr, false},
    {"SarSigN", kRdr, false},
    {"SarPTCR", kRdr, false},
    {"SarIntTime", kRdr, false},
    {"SarAzRes", kRdr, false},
    {"SarAreaRate", kRdr, false},
    {"Frequency", kRcv, false},
    {"Doppler", kRcv, false},
    {"RcvdIsoPwr", kRcv, false},
    {"FluxDensity", kRcv, false},
    {"C/No", kRcv, false},
    {"C/N", kRcv, false},
    {"Eb/No", kRcv, false},
    {"BitErrorRate", kRcv, false},
    {"Null", kXmt, false},
};

uint32_t BitOf(const char* cls) {
  for (int i = 0; cls && i < kClassCount; ++i)
    if (std::strcmp(kClassNames[i], cls) == 0) return 1u << i;
  return 0;
}

// The value forms of the limits.
enum Form { kNone, kRange, kAngleRange, kAngle, kBody, kIntervals };

struct CommonRow {
  const char* name;
  uint32_t classes;
  QoTIvSampledFn sampled;
  QoTIvIntervalFn interval;
  int32_t kind, dimension;
  Form form;
  int32_t priority;
  double step;
  int32_t keepBoth, defaultPresent;
  uint32_t states;
  char set;
};

// The types whose evaluators are this module's; the places and the vehicles differ in the
// priorities and the offered classes of the body exclusions.
const CommonRow kCommon[] = {
    {"AngularRate", kPlaces, QoIvAngularRateEval, nullptr, 3, 7, kAngleRange, 3, 0.34, 1, 0, 1, 'A'},
    {"Duration", kPlaces | kAt | kVeh, nullptr, QoIvDurationEval, 0, 5, kRange, 10, 0.34, 1, 0, 1, 'B'},
    {"GMT", kPlaces | kAt | kVeh, nullptr, QoIvGmtEval, 0, 5, kRange, 0, 0.34, 1, 0, 0, 'B'},
    {"Intervals", kPlaces | kAt | kVeh, nullptr, QoIvIntervalsEval, 0, 5, kIntervals, 10, 0.34, 1, 0, 0, 'B'},
    {"LunarExclusion", kPlaces, QoIvLunarExclusion, nullptr, 2, 3, kAngle, 5, 0.34, 1, 0, 1, 'A'},
    {"PropagationDelay", kPlaces | kVeh, QoIvPropDelayEval, nullptr, 3, 1, kRange, 1, 0.34, 1, 0, 1, 'C'},
    {"Range", kPlaces | kVeh, QoIvRangeEval, nullptr, 3, 0, kRange, 1, 0.34, 1, 0, 1, 'C'},
    {"RangeRate", kPlaces | kVeh, QoIvRangeRateEval, nullptr, 3, 4, kRange, 2, 0.34, 1, 0, 1, 'C'},
    {"SunExclusion", kPlaces, QoIvSunExclusion, nullptr, 2, 3, kAngle, 5, 0.34, 1, 0, 1, 'A'},
    {"ThirdBodyObstruction", kPlaces, QoIvThirdBodyEval, nullptr, 2, 3, kBody, 6, 0.34, 1, 0, 1, 'H'},
    {"LunarExclusion", kVeh, QoIvLunarExclusion, nullptr, 2, 3, kAngle, 4, 0.34, 1, 0, 1, 'B'},
    {"SunExclusion", kVeh, QoIvSunExclusion, nullptr, 2, 3, kAngle, 4, 0.34, 1, 0, 1, 'B'},
    {"ThirdBodyObstruction", kVeh, QoIvThirdBodyEval, nullptr, 2, 3, kBody, 5, 0.34, 1, 0, 1, 'H'},
};

struct FormFns {
  QoTIvReadFn reader;
  QoTIvPrintFn printer;
  QoTIvValueCopyFn copy;
  QoTIvValueFreeFn free;
};

FormFns FnsOf(Form f) {
  switch (f) {
    case kRange: return {QoIvReadRange, QoIvPrintRange, QoIvCopyRange, nullptr};
    case kAngleRange: return {QoIvReadAngleRange, QoIvPrintAngleRange, QoIvCopyRange, nullptr};
    case kAngle: return {QoIvReadAngle, QoIvPrintAngle, QoIvCopyDouble, nullptr};
    // a body is the registered one: copies share it and nothing frees it
    case kBody: return {QoIvReadBody, QoIvPrintBody, QoIvCopyBody, QoIvFreeNothing};
    case kIntervals: return {QoIvReadIntervals, QoIvPrintIntervals, QoIvCopyIntervals, QoIvFreeIntervals};
    case kNone: break;
  }
  return {nullptr, nullptr, nullptr, nullptr};
}

}  // namespace

int32_t QoIvCatalogueCount(bool imageQuality) {
  int32_t n = 0;
  for (const NameRow& r : kNames)
    if (imageQuality || !r.imageQualityOnly) n += __builtin_popcount(r.classes);
  return n;
}

std::vector<std::string> QoIvCatalogueNames(const char* cls, bool imageQuality) {
  std::vector<std::string> out;
  const uint32_t bit = BitOf(cls);
  for (const NameRow& r : kNames)
    if ((r.classes & bit) && (imageQuality || !r.imageQualityOnly)) out.emplace_back(r.name);
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::string>& QoIvCatalogueClasses() {
  static const std::vector<std::string> names(kClassNames, kClassNames + kClassCount);
  return names;
}

int32_t QoIvRegisterCommonTypes(QoTIvClassSetFn sets, QoTIvClassBuiltFn built, QoErr& err) {
  err = 0;
  int32_t count = 0;
  for (int i = 0; i < kClassCount; ++i) {
    const char* cls = kClassNames[i];
    if (built && !built(cls)) continue;
    for (const CommonRow& r : kCommon) {
      if (!(r.classes & (1u << i))) continue;
      QoTIvEvaluator ev{};
      if (r.sampled) ev.sampled = r.sampled;
      else ev.interval = r.interval;
      const FormFns f = FnsOf(r.form);
      QoErr e = 0;
      QoIvRegisterConstraintType(r.name, cls, ev, r.kind, r.dimension, nullptr, nullptr, f.reader,
                                 f.printer, f.copy, f.free, r.priority, r.step, r.keepBoth,
                                 r.defaultPresent, nullptr, r.states, sets ? sets(r.set) : nullptr, e);
      if (e && !err) err = e;
      if (!e) ++count;
    }
  }
  return count;
}
