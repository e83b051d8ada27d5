/*
 * Answers questions about which constraint types each object class carries, and registers the
 * types whose evaluators live in this module. A class name is turned into one bit, and a table row
 * applies to a class when its mask holds that bit. One table drives the count, the sorted names
 * and the value-form lookup; the other holds full registration settings and is walked once per
 * class, each match going to the constraint registry. Both name a value form, which a single
 * switch turns into reader, printer, copy and free functions. The tables are constant, so the
 * queries work before anything is registered.
 */
#include "objects/access/QoIvCatalogue.h"

#include <algorithm>
#include <cstring>

#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"

namespace {

// Bit i stands for entry i of kClassNames, so a new class needs a bit and a name at the same
// position: kRdr is bit 12 and "Radar" is entry 12. A mismatch would give one class the types of
// another.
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
  kFlying = kAir | kLv | kMsl | kSat,  // the vehicles that leave the ground
  kSpace = kLv | kMsl | kSat,          // and those that go to space
  kPlaces = kFac | kTgt,
};

// In registration order; the bits follow it.
const char* const kClassNames[] = {"Facility",      "Target",        "AreaTarget", "Aircraft",
                                   "GroundVehicle", "LaunchVehicle", "Missile",    "Satellite",
                                   "Ship",          "Sensor",        "Planet",     "Star",
                                   "Radar",         "Receiver",      "Transmitter"};
constexpr int kClassCount = sizeof kClassNames / sizeof kClassNames[0];

// The value forms of the limits; a class's own form is its evaluator owner's business.
enum Form { kNone, kRange, kAngleRange, kAngle, kBody, kIntervals, kLighting, kOwn };

// Rows that share a name have disjoint class masks, so a class meets a name once at most.
// ElevationAngle has separate rows because area targets take a single angle where places and
// vehicles take an angle range. Keep the masks disjoint: the form lookup stops at the first match,
// while the count adds every row.
struct NameRow {
  const char* name;
  uint32_t classes;
  bool imageQualityOnly;  // registered only when the environment asks for it
  Form form;
};

// Every definition of the catalogue with the classes that carry it.
const NameRow kNames[] = {
    {"LineOfSight", kPlaces, false, kNone},
    {"AngularRate", kPlaces, false, kAngleRange},
    {"ApparentTime", kPlaces | kAt, false, kRange},
    {"AzElMask", kPlaces, false, kNone},
    {"AzimuthAngle", kPlaces, false, kAngleRange},
    {"AzimuthRate", kPlaces, false, kAngleRange},
    {"Duration", kPlaces | kAt | kVeh, false, kRange},
    {"ElevationAngle", kPlaces, false, kAngleRange},
    {"ElevationRate", kPlaces, false, kAngleRange},
    {"GeoExclusion", kFac, false, kAngle},
    {"GMT", kPlaces | kAt | kVeh, false, kRange},
    {"Intervals", kPlaces | kAt | kVeh, false, kIntervals},
    {"Lighting", kPlaces, false, kLighting},
    {"LocalTime", kPlaces | kAt, false, kRange},
    {"LunarElevationAngle", kPlaces, false, kAngleRange},
    {"LunarExclusion", kPlaces, false, kAngle},
    {"PropagationDelay", kPlaces | kVeh, false, kRange},
    {"Range", kPlaces | kVeh, false, kRange},
    {"RangeRate", kPlaces | kVeh, false, kRange},
    {"SunElevationAngle", kPlaces, false, kAngleRange},
    {"SunExclusion", kPlaces, false, kAngle},
    {"ThirdBodyObstruction", kPlaces, false, kBody},
    {"Altitude", kPlaces, false, kRange},
    {"GSD", kTgt, false, kRange},
    {"ImageQuality", kTgt, false, kRange},
    {"LineOfSight", kAt, false, kNone},
    {"ElevationAngle", kAt, false, kAngle},
    {"LineOfSight", kVeh, false, kNone},
    {"AngularRate", kVeh, false, kAngleRange},
    {"ApparentTime", kVeh, false, kRange},
    {"AzimuthAngle", kVeh, false, kAngleRange},
    {"ElevationAngle", kVeh, false, kAngleRange},
    {"Latitude", kVeh, false, kAngleRange},
    {"Lighting", kVeh, false, kLighting},
    {"LocalTime", kVeh, false, kRange},
    {"LunarElevationAngle", kVeh, false, kAngleRange},
    {"LunarExclusion", kVeh, false, kAngle},
    {"SunElevationAngle", kVeh, false, kAngleRange},
    {"SunGroundElevAngle", kVeh, false, kAngleRange},
    {"SunExclusion", kVeh, false, kAngle},
    {"ThirdBodyObstruction", kVeh, false, kBody},
    {"TimeSlipRange", kVeh, false, kOwn},
    {"CrossRange", kVeh, false, kRange},
    {"InTrackRange", kVeh, false, kRange},
    {"SquintAngle", kVeh, false, kAngleRange},
    {"Altitude", kFlying, false, kRange},
    {"Background", kSpace, false, kOwn},
    // the aircraft has no beta angle: it follows the vehicles' own catalogue
    {"BetaAngle", kSpace, false, kAngleRange},
    {"ExclusionZone", kFlying, false, kOwn},
    {"GrazingAngle", kFlying, false, kAngleRange},
    {"GrazingAlt", kFlying, false, kRange},
    {"GroundElevAngle", kFlying, false, kAngleRange},
    {"GroundTrack", kSpace, false, kOwn},
    {"FieldOfView", kSn, false, kNone},
    {"AtFieldOfView", kSn, false, kNone},
    {"GSD", kSn, false, kRange},
    {"HorizonCrossing", kSn, false, kNone},
    {"ImageQuality", kSn, true, kRange},
    {"LunarExclusion", kSn, false, kAngle},
    {"SunExclusion", kSn, false, kAngle},
    {"SnAzElMask", kSn, false, kNone},
    {"LineOfSight", kPl, false, kNone},
    {"LineOfSight", kSt, false, kNone},
    {"RdrXmtTgtAccess", kRdr, false, kNone},
    {"RdrXmtRdrAccess", kRdr, false, kNone},
    {"RadarAccess", kRdr, false, kNone},
    {"BistaticAngle", kRdr, false, kAngleRange},
    {"SrchTrkSinglePulseSNR", kRdr, false, kRange},
    {"SrchTrkIntegratedSNR", kRdr, false, kRange},
    {"SrchTrkIntegratedPulses", kRdr, false, kRange},
    {"SrchTrkIntegrationTime", kRdr, false, kRange},
    {"SrchTrkDwellTime", kRdr, false, kRange},
    {"SrchTrkMLCFilter", kRdr, false, kNone},
    {"SrchTrkSLCFilter", kRdr, false, kNone},
    {"SrchTrkClearDoppler", kRdr, false, kNone},
    {"SrchTrkUnambigRange", kRdr, false, kNone},
    {"SrchTrkUnambigDoppler", kRdr, false, kNone},
    {"RefractedElevation", kRdr, false, kRange},
    {"RefractedXmtrElevation", kRdr, false, kRange},
    {"RefractedLineOfSight", kRdr, false, kNone},
    {"RefractedXmtrLineOfSight", kRdr, false, kNone},
    {"SarSNR", kRdr, false, kRange},
    {"SarCNR", kRdr, false, kRange},
    {"SarSCR", kRdr, false, kRange},
    {"SarSigN", kRdr, false, kRange},
    {"SarPTCR", kRdr, false, kRange},
    {"SarIntTime", kRdr, false, kRange},
    {"SarAzRes", kRdr, false, kRange},
    {"SarAreaRate", kRdr, false, kRange},
    {"Frequency", kRcv, false, kRange},
    {"Doppler", kRcv, false, kRange},
    {"RcvdIsoPwr", kRcv, false, kRange},
    {"FluxDensity", kRcv, false, kRange},
    {"C/No", kRcv, false, kRange},
    {"C/N", kRcv, false, kRange},
    {"Eb/No", kRcv, false, kRange},
    {"BitErrorRate", kRcv, false, kRange},
    {"Null", kXmt, false, kNone},
};

// The comparison is case-sensitive. A null or unknown name gives 0, which matches no row, so the
// queries come back empty instead of failing. "Aircraft" is entry 3 and gives 1 << 3 = 8.
uint32_t BitOf(const char* cls) {
  for (int i = 0; cls && i < kClassCount; ++i)
    if (std::strcmp(kClassNames[i], cls) == 0) return 1u << i;
  return 0;
}

// Each row sets either sampled or interval, and the choice has to agree with kind: kinds 2 and 3
// go with a sampled function here, kind 0 with an interval function. The registry keeps the
// function in a union, so kind is what tells the two signatures apart.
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
    {"AngularRate", kPlaces, QoIvAngularRateEval, nullptr, 3, 7, kAngleRange, 3, 0.34, 1, 0, 1,
     'A'},
    {"Duration", kPlaces | kAt | kVeh, nullptr, QoIvDurationEval, 0, 5, kRange, 10, 0.34, 1, 0, 1,
     'B'},
    {"GMT", kPlaces | kAt | kVeh, nullptr, QoIvGmtEval, 0, 5, kRange, 0, 0.34, 1, 0, 0, 'B'},
    {"Intervals", kPlaces | kAt | kVeh, nullptr, QoIvIntervalsEval, 0, 5, kIntervals, 10, 0.34, 1,
     0, 0, 'B'},
    {"LunarExclusion", kPlaces, QoIvLunarExclusion, nullptr, 2, 3, kAngle, 5, 0.34, 1, 0, 1, 'A'},
    {"PropagationDelay", kPlaces | kVeh, QoIvPropDelayEval, nullptr, 3, 1, kRange, 1, 0.34, 1, 0, 1,
     'C'},
    {"Range", kPlaces | kVeh, QoIvRangeEval, nullptr, 3, 0, kRange, 1, 0.34, 1, 0, 1, 'C'},
    {"RangeRate", kPlaces | kVeh, QoIvRangeRateEval, nullptr, 3, 4, kRange, 2, 0.34, 1, 0, 1, 'C'},
    {"SunExclusion", kPlaces, QoIvSunExclusion, nullptr, 2, 3, kAngle, 5, 0.34, 1, 0, 1, 'A'},
    {"ThirdBodyObstruction", kPlaces, QoIvThirdBodyEval, nullptr, 2, 3, kBody, 6, 0.34, 1, 0, 1,
     'H'},
    {"LunarExclusion", kVeh, QoIvLunarExclusion, nullptr, 2, 3, kAngle, 4, 0.34, 1, 0, 1, 'B'},
    {"SunExclusion", kVeh, QoIvSunExclusion, nullptr, 2, 3, kAngle, 4, 0.34, 1, 0, 1, 'B'},
    {"ThirdBodyObstruction", kVeh, QoIvThirdBodyEval, nullptr, 2, 3, kBody, 5, 0.34, 1, 0, 1, 'H'},
};

// A null free function does not mean that nothing is freed: QoIvObjConstraintFree then releases
// the value with QoMMemFree. That suits the forms held in one plain block, while an intervals
// value owns a file name and a list and needs its own function.
QoTIvValueForms FnsOf(Form f) {
  switch (f) {
    case kRange:
      return {QoIvReadRange, QoIvPrintRange, QoIvCopyRange, nullptr};
    case kAngleRange:
      // An angle range has the same memory layout as a range and differs only in its text, so both
      // share one copy function.
      return {QoIvReadAngleRange, QoIvPrintAngleRange, QoIvCopyRange, nullptr};
    case kAngle:
      return {QoIvReadAngle, QoIvPrintAngle, QoIvCopyDouble, nullptr};
    // a body is the registered one: copies share it and nothing frees it
    case kBody:
      // A null free function here would make QoIvObjConstraintFree release the registered body
      // itself.
      return {QoIvReadBody, QoIvPrintBody, QoIvCopyBody, QoIvFreeNothing};
    case kIntervals:
      return {QoIvReadIntervals, QoIvPrintIntervals, QoIvCopyIntervals, QoIvFreeIntervals};
    case kLighting:
      return {QoIvReadLighting, QoIvPrintLighting, QoIvCopyInt, nullptr};
    case kNone:
    case kOwn:
      break;
  }
  return {nullptr, nullptr, nullptr, nullptr};
}

}  // namespace

// Adds one registration per class bit, not per row: the Duration row covers two places, the area
// target and six vehicles and adds 9. Only the sensor's ImageQuality row depends on the flag,
// which therefore adds exactly 1; the target's ImageQuality is counted either way.
int32_t QoIvCatalogueCount(bool imageQuality) {
  int32_t n = 0;
  for (const NameRow& r : kNames)
    if (imageQuality || !r.imageQualityOnly) n += __builtin_popcount(r.classes);
  return n;
}

// The sensor gets 8 names with imageQuality set and 7 without it.
std::vector<std::string> QoIvCatalogueNames(const char* cls, bool imageQuality) {
  std::vector<std::string> out;
  const uint32_t bit = BitOf(cls);
  for (const NameRow& r : kNames)
    if ((r.classes & bit) && (imageQuality || !r.imageQualityOnly)) out.emplace_back(r.name);
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::string>& QoIvCatalogueClasses() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // reference.
  static const std::vector<std::string> names(kClassNames, kClassNames + kClassCount);
  return names;
}

// An all-null answer means either that the class has no such type or that the type has no form
// here, so it cannot serve as a test for existence. The image-quality flag is not looked at.
QoTIvValueForms QoIvCatalogueForms(const char* cls, const char* name) {
  const uint32_t bit = BitOf(cls);
  for (const NameRow& r : kNames)
    if ((r.classes & bit) && name && std::strcmp(r.name, name) == 0) return FnsOf(r.form);
  return {nullptr, nullptr, nullptr, nullptr};
}

// With every class built and no failure, the two places get 10 types each, the area target 3 and
// the six vehicles 9 each, 77 in all. The remaining classes have no row in kCommon.
int32_t QoIvRegisterCommonTypes(QoTIvClassSetFn sets, QoTIvClassBuiltFn built, QoErr& err) {
  err = 0;
  int32_t count = 0;
  for (int i = 0; i < kClassCount; ++i) {
    const char* cls = kClassNames[i];
    // A null function counts every class as built.
    if (built && !built(cls)) continue;
    for (const CommonRow& r : kCommon) {
      if (!(r.classes & (1u << i))) continue;
      QoTIvEvaluator ev{};
      if (r.sampled)
        ev.sampled = r.sampled;
      else
        ev.interval = r.interval;
      const QoTIvValueForms f = FnsOf(r.form);
      QoErr e = 0;
      QoIvRegisterConstraintType(r.name, cls, ev, r.kind, r.dimension, nullptr, nullptr, f.reader,
                                 f.printer, f.copy, f.free, r.priority, r.step, r.keepBoth,
                                 r.defaultPresent, nullptr, r.states, sets ? sets(r.set) : nullptr,
                                 e);
      // A failure does not stop the loop: the later rows are still tried, and only the successful
      // ones are counted.
      if (e && !err) err = e;
      if (!e) ++count;
    }
  }
  return count;
}
