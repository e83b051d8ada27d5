// The report method tables of the vehicle classes, from the handlers of the provider files.
#include <vector>

#include "objects/vehicles/reports/QoVeRpt.h"

// A provider table declared here must also be listed in Find, or its handlers are never looked up.
const QoTMethod* QoVeRptFrameMethods(int32_t* count);
const QoTMethod* QoVeRptElemMethods(int32_t* count);
const QoTMethod* QoVeRptSunMethods(int32_t* count);
const QoTMethod* QoVeRptPassMethods(int32_t* count);
const QoTMethod* QoVeRptAttMethods(int32_t* count);
const QoTMethod* QoVeRptSetMethods(int32_t* count);
const QoTMethod* QoVeRptPropMethods(int32_t* count);
const QoTMethod* QoVeRptLightMethods(int32_t* count);
const QoTMethod* QoVeRptSwathMethods(int32_t* count);
const QoTMethod* QoVeRptClsAppMethods(int32_t* count);

namespace {

// The values index the tables array in Table, so their order must match the order of the Build
// calls there.
enum Class { kSatellite, kLaunch, kGround };

// The handler of a message, from the provider files.
QoTHandlerFn Find(const char* name) {
  // The first match wins: a name present in two provider tables gets the handler of the earlier
  // one.
  for (auto* table : {QoVeRptFrameMethods, QoVeRptElemMethods, QoVeRptSunMethods,
                      QoVeRptPassMethods, QoVeRptAttMethods, QoVeRptSetMethods, QoVeRptPropMethods,
                      QoVeRptLightMethods, QoVeRptSwathMethods, QoVeRptClsAppMethods}) {
    int32_t n = 0;
    const QoTMethod* m = table(&n);
    for (int32_t i = 0; i < n; ++i)
      if (qorp::Is(m[i].name, name)) return m[i].handler;
  }
  return nullptr;
}

// One message and the classes that offer it; {"Passes", 1, 0, 0} reaches the satellite table
// alone.
struct Entry {
  const char* name;
  bool satellite, launch, ground;
};

// In the order of the tables; a message whose handler is not built yet is left out.
constexpr Entry kEntries[] = {
    {"CartPos", 1, 1, 1},
    {"CartVel", 1, 1, 1},
    {"CartAcc", 1, 1, 1},
    {"BetaAngle", 1, 1, 0},
    {"Heading", 1, 1, 1},
    {"LLRState", 1, 1, 1},
    {"LLAState", 1, 1, 1},
    {"SphElem", 1, 1, 0},
    {"ModOrbElem", 1, 1, 0},
    {"DelnyElem", 1, 1, 0},
    {"EqctlElem", 1, 1, 0},
    {"DODSElem", 1, 1, 0},
    {"Quats", 1, 1, 0},
    {"CBFQuats", 1, 1, 0},
    {"Euler", 1, 1, 0},
    {"YPR", 1, 1, 0},
    {"SolarAER", 1, 1, 1},
    {"SwathPoints", 1, 1, 1},
    {"LightingData", 1, 1, 1},
    {"EclipseData", 1, 1, 1},
    {"SunVec", 1, 1, 1},
    {"ShadowVec", 1, 1, 1},
    {"MoonVec", 1, 1, 1},
    {"SolarIntensity", 1, 1, 1},
    {"Passes", 1, 0, 0},
    {"PrecisionPass", 1, 0, 0},
    {"PropInputs", 1, 0, 0},
    {"EclipseSolarInt", 1, 0, 0},
    {"LunEclipseSolarInt", 1, 0, 0},
    {"MassData", 1, 0, 0},
    {"ElSet", 1, 0, 0},
    {"TrueAnomStep", 1, 0, 0},
    {"ApparentSolar", 1, 0, 0},
    {"TolvikMeanElem", 1, 0, 0},
    {"TwoBodyInputs", 1, 0, 0},
    {"J2PerturbationInputs", 1, 0, 0},
    {"J4PerturbationInputs", 1, 0, 0},
    {"VorlInputs", 1, 0, 0},
    {"TolvikInputs", 1, 0, 0},
    {"Ric", 1, 0, 0},
    {"PreGetSvcRic", 1, 0, 0},
    {"CloseApproachRpt", 1, 1, 0},
    {"CloseApproachDefn", 1, 1, 0},
    {"LaunchBlackout", 0, 1, 0},
};

// Keeps the order of kEntries and looks handlers up only for messages the class offers. A name
// that Find can't resolve is dropped without a report, so a misspelt entry shows up as a missing
// message.
std::vector<QoTMethod> Build(Class c) {
  std::vector<QoTMethod> out;
  for (const Entry& e : kEntries) {
    const bool in = c == kSatellite ? e.satellite : c == kLaunch ? e.launch : e.ground;
    QoTHandlerFn fn = in ? Find(e.name) : nullptr;
    // Only the handler is taken from the provider's row; the name is the literal in kEntries, and
    // the last field is written as 0.
    if (fn) out.push_back({e.name, fn, 0});
  }
  return out;
}

const QoTMethod* Table(Class c, int32_t* count) {
  // Built once, on the first call for any class, and then left unchanged. That is what keeps the
  // returned pointers valid for later callers.
  static const std::vector<QoTMethod> tables[3] = {Build(kSatellite), Build(kLaunch),
                                                   Build(kGround)};
  if (count) *count = static_cast<int32_t>(tables[c].size());
  return tables[c].data();
}

}  // namespace

// The three public entries differ only in the class they pass; count may be null when the caller
// doesn't need the length.
const QoTMethod* QoVeRptSatelliteMethods(int32_t* count) { return Table(kSatellite, count); }
const QoTMethod* QoVeRptLaunchMethods(int32_t* count) { return Table(kLaunch, count); }
const QoTMethod* QoVeRptGroundMethods(int32_t* count) { return Table(kGround, count); }
