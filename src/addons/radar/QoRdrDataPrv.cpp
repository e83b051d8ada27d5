// The radar's report data. The six access providers read one sampling of the access kept in
// the target's entry: the states of an (interval, step) are computed once, at the full
// level, and every provider over the same access reads them.
#include "addons/radar/QoRdrDataPrv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "addons/radar/QoRdrErrors.h"
#include "addons/radar/QoRdrObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObjectState.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

constexpr const char* kSrc = "QoRdrDataPrv";
enum : int32_t {
  kUAngleRate = 7,
  kUPower = 9,
  kUFreq = 10,
  kUAreaRate = 15,
  kUSmallDist = 18,
  kUTemp = 22,
  kUSmallTime = 23,
  kURatio = 24,
  kURcs = 25,
  kUDoppler = 26,
  kUSarTimeRes = 27,
  kUFreqPerTime = 28,
  kUPowerDensity = 29
};

// Counts the states that Sample asks for, one per sample time and before the outcome is known, so
// failed states count too. A request answered from kept sample sets adds nothing, which lets the
// count show whether reuse happened.
int64_t& SampledStates() {
  static int64_t n = 0;
  return n;
}

QoTRadar* Rec(QoWord d) { return reinterpret_cast<QoTRadar*>(d); }

// ---- CalcAccessRadarData

QoTRdrSampleSet* FindSet(QoTList* samples, double start, double stop, double step) {
  // A set matches only when start, stop and step are exactly equal as doubles, so a window that
  // differs in the last bit is sampled anew. A null list holds no match.
  for (int32_t i = 0; samples && i < samples->count; ++i) {
    auto* s = static_cast<QoTRdrSampleSet*>(samples->entries[i]);
    if (s->start == start && s->stop == stop && s->step == step) return s;
  }
  return nullptr;
}

// Samples one window into a new set: the times first, then a radar state at each of them, then the
// flags that tell the providers which parts may be read. Null means that nothing usable came out,
// be it no sample times, no memory or no state that could be computed; the caller then leaves the
// window out. The set holds its own copy of the times that succeeded.
QoTRdrSampleSet* Sample(const char* path, const QoTRadar* r, QoTRdrTarget* t,
                        const char* targetPath, const QoTUtInterval& window, double step) {
  QoErr e = 0;
  QoTUtInterval iv = window;
  int32_t n = 0;
  double* times = QoUtIntervalSampleTimes(&iv, step, &n, e);
  if (!times || n < 1 || e) {
    QoMMemFree(times, e);
    return nullptr;
  }
  auto* set = QoMMemNew<QoTRdrSampleSet>(e);
  // The three allocations are chained, each tried only when the one before it succeeded. The
  // single test of the last one below therefore covers all three, and its branch releases whatever
  // was made.
  auto* states =
      set ? static_cast<QoTRdrState*>(QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTRdrState), e))
          : nullptr;
  auto* kept = states ? static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), sizeof(double), e))
                      : nullptr;
  if (!kept) {
    QoMMemFree(states, e);
    QoMMemFree(set, e);
    QoMMemFree(times, e);
    return nullptr;
  }
  // Writes both arrays without gaps, so that states[k] and kept[k] belong together for every k
  // below count. With five times of which the third fails, the fourth time lands in slot 2 and
  // count ends at 4, while the arrays keep room for five.
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    QoErr se = 0;
    ++SampledStates();
    // a failed state leaves no block behind, so its slot takes the next sample
    QoRdrComputeState(r, times[i], t->target, t->radarTables, t->targetTables, t->xmtTables, 8,
                      &states[count], se, t->link);
    if (se) continue;
    kept[count++] = times[i];
  }
  QoMMemFree(times, e);
  set->count = count;
  set->start = window.start;
  set->stop = window.stop;
  set->kind = window.kind;
  set->step = step;
  set->states = states;
  set->times = kept;
  // The flags are fixed at sampling time and describe the whole set. The search/track and SAR
  // providers skip a set whose flag is off, so their getters do not follow result pointers of a
  // mode that was not in use.
  set->srchTrk = r->searchTrack && r->searchTrack->enabled;
  QoErr ce = 0;
  // Being enabled is not enough for SAR: the pair of radar and target must also pass
  // QoRdrSarCapable, so the same radar can give SAR values for one target and none for another.
  set->sar = r->sar && r->sar->enabled && QoRdrSarCapable(path, targetPath, ce);
  set->monostatic = r->system ? r->system->monostatic : 1;
  // A set without states must not leave this function: the layout step in AccessProvider reads
  // states[0] of a cross-section set without looking at the count first.
  if (count == 0) {
    set->owned = 1;
    QoRdrSampleFree(set, e);
    return nullptr;
  }
  return set;
}

// ---- the access providers

enum class Provider : int32_t { kGeometry, kAntenna, kEnvironment, kRcs, kSearchTrack, kSar };

using Getter = double (*)(const QoTRdrState&);
// Transmitter side of a state, for geometry here and for antenna gain in the next function. Where
// a state has no separate transmitter record, the receiver's stands in, so the "Xmtr" elements
// then repeat the "Rcvr" ones. The receiver record has to exist in that case.
const QoTRdrGeom& Xg(const QoTRdrState& s) { return s.xmtGeom ? *s.xmtGeom : *s.rcvGeom; }
const QoTRdrAntGain& Xa(const QoTRdrState& s) { return s.xmtGain ? *s.xmtGain : *s.rcvGain; }

// One report element: its name, unit, source and data type. Every getter returns a double,
// whatever the type; for an integer element AccessProvider converts the value back when it fills
// the row.
struct Value {
  const char* name;
  int32_t unit;
  Getter get;  // null: text, by name
  int32_t dataType = QO_RP_REAL;
};

// The order of the rows here and in the tables below is the order in which DescribeAccess lists
// the elements. Getters follow the state's pointers without tests, so a row may read only parts
// that every state of an answered set has.
const Value kGeometry[] = {
    {"Range Sum", kDist, [](const QoTRdrState& s) { return s.env->rangeSum; }},
    {"Closure", kUDoppler, [](const QoTRdrState& s) { return s.env->closure; }},
    {"MLC Velocity", kUDoppler, [](const QoTRdrState& s) { return s.env->mlcVelocity; }},
    {"Rcvr Range", kDist, [](const QoTRdrState& s) { return s.rcvGeom->range; }},
    {"Rcvr Prop Time", kUSmallTime, [](const QoTRdrState& s) { return s.rcvGeom->propTime; }},
    {"Rcvr Range Rate", kUDoppler, [](const QoTRdrState& s) { return s.rcvGeom->rangeRate; }},
    {"Rcvr Angle Rate", kUAngleRate, [](const QoTRdrState& s) { return s.rcvGeom->angleRate; }},
    {"Rcvr Cone Angle", kAngle, [](const QoTRdrState& s) { return s.rcvGeom->coneAngle; }},
    {"Xmtr Range", kDist, [](const QoTRdrState& s) { return Xg(s).range; }},
    {"Xmtr Prop Time", kUSmallTime, [](const QoTRdrState& s) { return Xg(s).propTime; }},
    {"Xmtr Range Rate", kUDoppler, [](const QoTRdrState& s) { return Xg(s).rangeRate; }},
    {"Xmtr Angle Rate", kUAngleRate, [](const QoTRdrState& s) { return Xg(s).angleRate; }},
    {"Xmtr Cone Angle", kAngle, [](const QoTRdrState& s) { return Xg(s).coneAngle; }},
    {"Tgt Az BodyFixed", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->azimuth; }},
    {"Tgt El BodyFixed", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->elevation; }},
    {"Bistatic Angle", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->bistaticAngle; }},
};
// The text rows have no getter; TextKey and TextOf recognise them by name. A new text row needs
// its own branch in both, since a name they don't test for falls through to the Rho answer.
const Value kAntenna[] = {
    {"Rcvr Ant Coord Sys", kNone, nullptr, QO_RP_TEXT},
    {"Rcvr Ant Az", kAngle, [](const QoTRdrState& s) { return s.rcvGain->angle1; }},
    {"Rcvr Ant Elev", kAngle, [](const QoTRdrState& s) { return s.rcvGain->angle2; }},
    {"Rcvr Ant Gain", kURatio, [](const QoTRdrState& s) { return s.rcvGain->gain; }},
    {"Xmtr Ant Coord Sys", kNone, nullptr, QO_RP_TEXT},
    {"Xmtr Ant Az", kAngle, [](const QoTRdrState& s) { return Xa(s).angle1; }},
    {"Xmtr Ant Elev", kAngle, [](const QoTRdrState& s) { return Xa(s).angle2; }},
    {"Xmtr Ant Gain", kURatio, [](const QoTRdrState& s) { return Xa(s).gain; }},
    {"Antenna Temp", kUTemp, [](const QoTRdrState& s) { return s.env->antennaTemp; }},
};
// "Antenna Temp" is also in the antenna table. That is no clash, because Find keeps a separate
// index for each provider; names have to be unique only within one table.
const Value kEnvironment[] = {
    {"Rcvr Prop Atten", kURatio, [](const QoTRdrState& s) { return s.env->rcvPropAtten; }},
    {"Xmtr Prop Atten", kURatio, [](const QoTRdrState& s) { return s.env->xmtPropAtten; }},
    {"Antenna Temp", kUTemp, [](const QoTRdrState& s) { return s.env->antennaTemp; }},
    {"System Temp", kUTemp, [](const QoTRdrState& s) { return s.env->systemTemp; }},
    {"Rcvr Refracted Elev", kAngle, [](const QoTRdrState& s) { return s.rcvGeom->refractedElev; }},
    {"Xmtr Refracted Elev", kAngle, [](const QoTRdrState& s) { return Xg(s).refractedElev; }},
};
// The position of rows matters here: AccessProvider hides rows 2 to 4 by their address when the
// cross-section has no table. Inserting or moving a row at or before them means changing those
// indices as well.
const Value kRcs[] = {
    {"BodyFixed Az", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->azimuth; }},
    {"BodyFixed El", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->elevation; }},
    {"RCS Coord Sys", kNone, nullptr, QO_RP_TEXT},
    {"Rho Angle", kAngle, [](const QoTRdrState& s) { return s.rcsResult->rho; }},
    {"Theta Angle", kAngle, [](const QoTRdrState& s) { return s.rcsResult->theta; }},
    {"Bistatic Angle", kAngle, [](const QoTRdrState& s) { return s.rcsGeom->bistaticAngle; }},
    {"RCS", kURcs, [](const QoTRdrState& s) { return s.rcsResult->value; }},
    {"Clutter Coef", kURatio, [](const QoTRdrState& s) { return s.rcsResult->clutterCoef; }},
};
// Apart from the noise density, which comes from the environment part, these getters read the
// search/track result. They run only for sets whose srchTrk flag is set.
const Value kSearchTrack[] = {
    {"Noise Density", kUPowerDensity, [](const QoTRdrState& s) { return s.env->noiseDensity; }},
    {"S/T SNR1", kURatio, [](const QoTRdrState& s) { return s.srchTrk->snr1; }},
    {"S/T Integrated SNR", kURatio, [](const QoTRdrState& s) { return s.srchTrk->integratedSnr; }},
    {"S/T Pulses Integrated", kNone,
     [](const QoTRdrState& s) { return double(s.srchTrk->pulsesIntegrated); }, QO_RP_INTEGER},
    {"S/T Integration Time", kUSmallTime,
     [](const QoTRdrState& s) { return s.srchTrk->integrationTime; }},
    {"S/T Dwell Time", kUSmallTime, [](const QoTRdrState& s) { return s.srchTrk->dwellTime; }},
    {"S/T Noise Bandwidth", kUFreq, [](const QoTRdrState& s) { return s.srchTrk->noiseBandwidth; }},
    {"S/T Noise Power", kUPower, [](const QoTRdrState& s) { return s.srchTrk->noisePower; }},
    {"S/T Ambig Tgt Velocity", kUDoppler,
     [](const QoTRdrState& s) { return s.srchTrk->apparentTgtVelocity; }},
    {"S/T Ambig MLC Velocity", kUDoppler,
     [](const QoTRdrState& s) { return s.srchTrk->apparentMlcVelocity; }},
    {"S/T Ambig Tgt Range", kDist,
     [](const QoTRdrState& s) { return s.srchTrk->apparentRangeSum; }},
};
// The same rule as for search/track: the sar part of a state is read only for sets with the sar
// flag, while the noise density comes from the environment.
const Value kSar[] = {
    {"SAR Time-Resolution Prod", kUSarTimeRes,
     [](const QoTRdrState& s) { return s.sar->timeResolutionProd; }},
    {"SAR Max Scene Width", kDist, [](const QoTRdrState& s) { return s.sar->maxSceneWidth; }},
    {"SAR Integration Time", kDuration,
     [](const QoTRdrState& s) { return s.sar->integrationTime; }},
    {"SAR Az Resolution", kDist, [](const QoTRdrState& s) { return s.sar->azimuthResolution; }},
    {"SAR Rng Resolution", kDist,
     [](const QoTRdrState& s) { return s.sar->groundRangeResolution; }},
    {"SAR Area Rate", kUAreaRate, [](const QoTRdrState& s) { return s.sar->areaRate; }},
    {"Noise Density", kUPowerDensity, [](const QoTRdrState& s) { return s.env->noiseDensity; }},
    {"SAR SNR", kURatio, [](const QoTRdrState& s) { return s.sar->snr; }},
    {"SAR SCR", kURatio, [](const QoTRdrState& s) { return s.sar->scr; }},
    {"SAR CNR", kURatio, [](const QoTRdrState& s) { return s.sar->cnr; }},
    {"SAR PTCR", kURatio, [](const QoTRdrState& s) { return s.sar->ptcr; }},
    {"SAR Add Noise Coef", kURatio, [](const QoTRdrState& s) { return s.sar->addNoiseCoef; }},
    {"SAR Noise Bandwidth", kUFreq, [](const QoTRdrState& s) { return s.sar->noiseBandwidth; }},
    {"SAR Noise Power", kUPower, [](const QoTRdrState& s) { return s.sar->noisePower; }},
};

struct Table {
  const Value* rows;
  size_t count;
};
// The default branch serves kSar. Find calls this with 0 to 5 cast to Provider, so the enumerators
// must stay consecutive from zero and match the size of its index.
Table TableOf(Provider p) {
  switch (p) {
    case Provider::kGeometry:
      return {kGeometry, std::size(kGeometry)};
    case Provider::kAntenna:
      return {kAntenna, std::size(kAntenna)};
    case Provider::kEnvironment:
      return {kEnvironment, std::size(kEnvironment)};
    case Provider::kRcs:
      return {kRcs, std::size(kRcs)};
    case Provider::kSearchTrack:
      return {kSearchTrack, std::size(kSearchTrack)};
    default:
      return {kSar, std::size(kSar)};
  }
}

// Builds the descriptor from the static table alone, with the access number and the time ahead of
// the provider's own elements. It needs neither intervals nor samples, so it can answer before any
// radar state exists.
QoWord DescribeAccess(Provider p, QoErr& err) {
  const Table t = TableOf(p);
  std::vector<Def> defs = {{"Access Number", "Access", 0, 0, QO_RP_INTEGER, kNone, 16},
                           {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0}};
  for (size_t i = 0; i < t.count; ++i) {
    const Value& v = t.rows[i];
    if (v.dataType == QO_RP_TEXT)
      defs.push_back({v.name, nullptr, 0, 0, QO_RP_TEXT, kNone, 16});
    else
      defs.push_back({v.name, nullptr, 0, 7, v.dataType, v.unit, 0});
  }
  return Describe(defs.data(), defs.size(), {}, err);
}

// The name comes back in a block that belongs to the caller, so it is copied into the string and
// freed here. A null name becomes a fixed placeholder, which keeps the report cell from being
// empty.
std::string CoordSysName(int32_t code) {
  char* n = QoAntennaGetCoordSysName(code);
  std::string s = n ? n : "NoCoordSysName";
  QoErr e = 0;
  QoMMemFree(n, e);
  return s;
}

// What the text of a text element at one state depends on.
int32_t TextKey(const char* name, const QoTRdrState& s) {
  // Keys are compared only between neighbouring samples of the same element, so equal numbers from
  // different elements do no harm. Two states with equal keys must give the same result in TextOf,
  // because the second one then reuses the first one's text.
  if (Is(name, "Rcvr Ant Coord Sys")) return s.rcvGain->coordSys;
  if (Is(name, "Xmtr Ant Coord Sys")) return Xa(s).coordSys;
  return s.rcsResult->rhoFromZ ? 1 : 0;
}

// The text of a text element at one state.
std::string TextOf(const char* name, const QoTRdrState& s) {
  if (Is(name, "Rcvr Ant Coord Sys")) return CoordSysName(s.rcvGain->coordSys);
  if (Is(name, "Xmtr Ant Coord Sys")) return CoordSysName(Xa(s).coordSys);
  return s.rcsResult->rhoFromZ ? "Rho Z" : "Rho X";
}

// The two elements every access provider has before its own.
const Value kNumberValue{"Access Number", kNone, nullptr, QO_RP_INTEGER};
// AccessProvider recognises this entry and the one before it by address, not by name. Find must
// therefore return these very objects, and a copy would be treated as an ordinary table row with a
// null getter.
const Value kTimeValue{"Time", kDate, nullptr};

// A provider's row of an element name (kNumberValue and kTimeValue for those two): the tables
// indexed once, since every call looks up each requested element in its table.
const Value* Find(Provider p, const char* name) {
  using Index = std::unordered_map<std::string_view, const Value*>;
  // Built on the first call and only read afterwards; the language makes the initialisation of a
  // local static happen once even with several threads. The keys are views into string literals,
  // which live as long as the program. The two common elements go in first, and emplace keeps an
  // existing key, so a table row of the same name could not replace them.
  static const std::array<Index, 6> kIndex = [] {
    std::array<Index, 6> ix;
    for (size_t k = 0; k < ix.size(); ++k) {
      ix[k].emplace(kNumberValue.name, &kNumberValue);
      ix[k].emplace(kTimeValue.name, &kTimeValue);
      const Table t = TableOf(static_cast<Provider>(k));
      for (size_t i = 0; i < t.count; ++i)
        ix[k].emplace(t.rows[i].name, &t.rows[i]);  // the first of a name
    }
    return ix;
  }();
  if (!name) return nullptr;
  const Index& ix = kIndex[static_cast<size_t>(p)];
  const auto it = ix.find(std::string_view(name));
  return it == ix.end() ? nullptr : it->second;
}

// Whether a send from the object would find a class handler of the message (what
// QoUtHasHandler answers for its path, without resolving the path again).
bool AnswersByTable(const QoTInst* inst, const char* msg, int32_t direction) {
  // An object with an empty path text counts as not answering, even if its class has a handler,
  // because a send needs a path to go to.
  return inst && QoObjPathText(inst)[0] && QoObjFindHandlerOf(inst, direction, msg) != nullptr;
}

// The access's two ends in its shown order, as ResolvePair gives them, but the objects' own
// path texts instead of copies: six providers resolve the same pair for one report.
struct Ends {
  const char* from = nullptr;
  const char* to = nullptr;
  const QoTInst* fromInst = nullptr;
  const QoTInst* toInst = nullptr;
};
// Gives either both ends or none, so callers need to test only one of the pointers. The path texts
// are borrowed from the objects and must not be freed or kept past the report.
Ends EndsOf(const QoTIvAccess* acc) {
  if (!acc) return {};
  const QoTInst* f = QoObjInstOfData(acc->fromData);
  const QoTInst* t = QoObjInstOfData(acc->toData);
  if (!f || !t) return {};
  if (acc->uiOrderReversed) std::swap(f, t);
  return {QoObjPathText(f), QoObjPathText(t), f, t};
}

// Whether the intersection of the request with the access intervals would give each of them
// unchanged: one closed requested interval holding them all, each proper (a point only when
// closed), of a known kind, in order and apart. The report of a whole access asks so, and
// the intervals then serve as the windows without copies.
bool HoldsEvery(const QoTList* requested, const QoTList* times) {
  if (!requested || !times || requested->tag != QO_LIST_TAG || times->tag != QO_LIST_TAG)
    return false;
  if (requested->count != 1 || times->count < 1) return false;
  const auto* r = static_cast<const QoTUtInterval*>(requested->entries[0]);
  // Written as a negated comparison so that a NaN bound is refused as well; the containment test
  // in the loop uses the same form. A request from 0 to 100 holds accesses 10 to 20 and 30 to 40,
  // while one from 15 to 100 fails on the first, since 15 is not at or below 10.
  if (!r || r->kind != 0 || !(r->start <= r->stop)) return false;
  for (int32_t i = 0; i < times->count; ++i) {
    const auto* b = static_cast<const QoTUtInterval*>(times->entries[i]);
    if (!b || b->kind < 0 || b->kind > 3) return false;
    if (!(r->start <= b->start && b->stop <= r->stop)) return false;
    if (!(b->start < b->stop || (b->start == b->stop && b->kind == 0))) return false;
    if (i > 0) {
      const double before = static_cast<const QoTUtInterval*>(times->entries[i - 1])->stop;
      // Neighbours may touch but not overlap, and each must end later than the one before. After
      // 10 to 20, an interval 20 to 30 passes, but the single point 20 is refused because its stop
      // does not go beyond 20.
      if (!(b->start >= before && b->stop > before)) return false;
    }
  }
  return true;
}

// The 1-based position of the access interval that holds the block's start.
int32_t AccessNumber(const QoTList* times, double start) {
  // A window is cut from an access, so it is enough to locate its start. With accesses 10 to 20
  // and 30 to 40, a window from 35 to 40 gets number 2. Zero means that no access holds the start.
  for (int32_t i = 0; times && i < times->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(times->entries[i]);
    if (start >= iv->start && start <= iv->stop) return i + 1;
  }
  return 0;
}

// Common body of the six access providers. A request for the description is answered from the
// table. For data, it forms the time windows, lets the first object's side supply one sample set
// per window, resolves the requested names, adds up the size of the whole answer and only then
// fills it. The radar values themselves are computed in QoRdrCalcAccessRadarData and are only
// copied out here.
QoWord AccessProvider(Provider p, const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  const Ends pair = EndsOf(reinterpret_cast<const QoTIvAccess*>(data));
  // an access without a radar shows nothing of these providers
  if (!pair.from || (!AnswersByTable(pair.fromInst, "GetRadar", QO_LOCAL) &&
                     !AnswersByTable(pair.toInst, "GetRadar", QO_LOCAL)))
    return 0;
  // Has to come before the tests of intervals, elements and step: a description does not use them,
  // so they are not demanded for it.
  if (!rq->wantData) return DescribeAccess(p, err);
  // the record's own intervals, as its AccessTimes answers them
  QoTList* times = reinterpret_cast<const QoTIvAccess*>(data)->intervals;
  if (!times || !rq->intervals || !rq->elements || !rq->step)
    return Message("No Access Found", err);
  QoErr e = 0;
  QoTList* made = nullptr;  // the windows when they are not the access intervals themselves
  QoTList* windows = times;
  // On the short path windows is the access's own list and made stays null, which is what keeps
  // that list from being deleted at the end. Otherwise made holds the intersection and belongs to
  // this function. A request from 15 to 35 over accesses 10 to 20 and 30 to 40 takes the second
  // path. If the list can't be created, windows is null and no data is asked for.
  if (!HoldsEvery(rq->intervals, times)) {
    windows = made = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    if (made) QoUtIntervalListIntersectEach(rq->intervals, times, made, e);
  }
  QoTList* blocks = nullptr;
  if (windows && windows->count > 0 &&
      AnswersByTable(pair.fromInst, "CalcAccessRadarData", QO_UPLOCAL)) {
    // The request lives on the stack and only borrows the target path, the windows and the step,
    // so the handler may use it during the call but must not keep it.
    QoTRdrAccessDataReq req{pair.to, windows, rq->step};
    QoErr ce = 0;
    blocks = reinterpret_cast<QoTList*>(ExecFirst(pair.from, QO_UPLOCAL, "CalcAccessRadarData",
                                                  reinterpret_cast<QoWord>(&req), ce));
    // No list is lost by dropping the pointer: QoRdrCalcAccessRadarData reports an error only on
    // the paths where it also returns 0, before it creates its list.
    if (ce) blocks = nullptr;
  }
  // what each requested element reads, looked up once for every piece
  enum : int32_t { kNumber = -1, kTime = -2, kSkip = -3 };
  // One entry per requested element, in request order. A kind of 0 means a table row, with value
  // set; the negative kinds have no value. Unknown names stay in as kSkip so that index k still
  // matches the request.
  struct Plan {
    const char* name;
    const Value* value;
    int32_t kind;
  };
  // on the stack for any request a report makes (a table has at most 16 elements)
  const size_t nPlans = static_cast<size_t>(std::max(0, rq->elements->count));
  // A provider has at most 18 distinct elements, the 16 of its table plus number and time. Only a
  // request with repeated or unknown names can exceed 32 entries; one with 40 uses the vector.
  Plan local[32];
  std::vector<Plan> more(nPlans > std::size(local) ? nPlans : 0);
  Plan* const plans = more.empty() ? local : more.data();
  // a piece's rows: which of them each plan makes, and their names and types
  struct Made {
    // The array use is indexed by plan and holds the row number, or -1 for no row. The other three
    // are indexed by row number. Mixing up the two goes unnoticed until an element is skipped and
    // the numbers drift apart.
    int32_t use[32];
    const char* names[32];
    int32_t types[32];
    QoTRpDataRow* rows[32];
  };
  Made localMade;
  std::vector<int32_t> moreUse, moreTypes;
  std::vector<const char*> moreNames;
  std::vector<QoTRpDataRow*> moreRows;
  int32_t* use = localMade.use;
  const char** names = localMade.names;
  int32_t* types = localMade.types;
  QoTRpDataRow** madeRows = localMade.rows;
  // The pointers are taken after the resizing, since resize may move a vector's storage. The
  // vectors are not resized again, so the pointers stay valid to the end of the function.
  if (nPlans > std::size(localMade.use)) {
    moreUse.resize(nPlans), moreTypes.resize(nPlans), moreNames.resize(nPlans),
        moreRows.resize(nPlans);
    use = moreUse.data(), types = moreTypes.data(), names = moreNames.data(),
    madeRows = moreRows.data();
  }
  for (size_t i = 0; i < nPlans; ++i) {
    auto* name = static_cast<const char*>(rq->elements->entries[i]);
    const Value* v = Find(p, name);
    if (v == &kNumberValue)
      plans[i] = {name, nullptr, kNumber};
    else if (v == &kTimeValue)
      plans[i] = {name, nullptr, kTime};
    else if (v)
      plans[i] = {name, v, 0};
    else
      plans[i] = {name, nullptr, kSkip};
  }
  // which sets make pieces, and a piece's rows in request order: the same rows for every
  // piece but where a constant cross-section hides the table angles, so laid out again only
  // when that changes from the piece before
  auto answered = [p](const QoTRdrSampleSet* set) {
    // Both the sizing and the filling loop use this test. They have to agree on the sets they
    // leave out, because the block is sized for exactly the pieces that are filled later.
    return !(p == Provider::kSearchTrack && !set->srchTrk) && !(p == Provider::kSar && !set->sar);
  };
  // Remembers the case the arrays were last laid out for: -1 for none yet, otherwise 0 or 1 for
  // table angles shown or hidden. Since the sizing loop runs first, the arrays may still hold the
  // layout of the last set when filling starts, so the filling loop has to call layout again for
  // each set.
  int32_t laidFor = -1, laidMade = 0;
  auto layout = [&](const QoTRdrSampleSet* set) {
    // a constant cross-section has no table angles to show
    const bool noTable =
        p == Provider::kRcs && !(set->states[0].rcsResult && set->states[0].rcsResult->hasTable);
    if (laidFor == static_cast<int32_t>(noTable)) return laidMade;
    size_t nMade = 0;
    for (size_t k = 0; k < nPlans; ++k) {
      const Plan& pl = plans[k];
      // The address comparison below is meaningful only inside one array. It is, because noTable
      // can be true only for the cross-section provider, whose values all point into kRcs.
      const Value* val = pl.value;
      // "RCS Coord Sys", "Rho Angle" and "Theta Angle"
      const bool shown = pl.kind == kNumber || pl.kind == kTime ||
                         (val && !(noTable && val >= &kRcs[2] && val <= &kRcs[4]));
      // Hidden elements take no row number, so the rows stay contiguous. For "Time", "Rho Angle"
      // and "RCS" on a constant cross-section, use becomes 0, -1, 1 and two rows are made; with a
      // table it is 0, 1, 2.
      use[k] = shown ? static_cast<int32_t>(nMade) : -1;
      if (!shown) continue;
      names[nMade] = pl.name;
      types[nMade++] = pl.kind == kNumber ? QO_RP_INTEGER
                       : pl.kind == kTime ? QO_RP_REAL
                                          : val->dataType;
    }
    laidFor = static_cast<int32_t>(noTable);
    laidMade = static_cast<int32_t>(nMade);
    return laidMade;
  };
  QoTRpDataBuilder d(err);
  // every piece and its rows in one block
  size_t bytes = 0;
  bool any = false;
  // Sizing pass. It adds up the bytes of every piece under the same filter and layout as the
  // filling pass, so that a single block can be requested before any row is placed.
  for (int32_t b = 0; blocks && b < blocks->count; ++b) {
    const auto* set = static_cast<const QoTRdrSampleSet*>(blocks->entries[b]);
    if (!answered(set)) continue;
    const size_t piece = QoRpDataPieceBytes(types, layout(set), set->count);
    bytes = piece > SIZE_MAX / 4 - bytes ? SIZE_MAX : bytes + piece;
    any = true;
  }
  // With no set to answer, no block is requested and the filling loop does not run. The same holds
  // when the block can't be had.
  const bool carved = any && d.Block(bytes);
  for (int32_t b = 0; carved && b < blocks->count; ++b) {
    const auto* set = static_cast<const QoTRdrSampleSet*>(blocks->entries[b]);
    if (!answered(set)) continue;
    const int32_t n = set->count;
    const int32_t number = AccessNumber(times, set->start);
    const int32_t nMade = layout(set);
    // The piece takes its bounds from the window, not from the first and last sample, so it keeps
    // the full span even when a state at its edge could not be computed. On success madeRows holds
    // this piece's rows, replacing those of the piece before.
    if (!d.Piece(set->start, set->stop, names, types, nMade, n, madeRows)) break;
    // Goes by plan rather than by row, since the plan knows the source of the values. An element
    // requested twice has two plans and so gets two separate rows with equal contents.
    for (size_t k = 0; k < nPlans; ++k) {
      QoTRpDataRow* row = use[k] < 0 ? nullptr : madeRows[use[k]];
      if (!row) continue;
      const Plan& pl = plans[k];
      if (pl.kind == kNumber) {
        auto* v = static_cast<int32_t*>(row->values);
        for (int32_t i = 0; i < n; ++i) v[i] = number;
        continue;
      }
      if (pl.kind == kTime) {
        // A plain copy works because Sample packed the times of the successful states, so the
        // first n of them line up with the n states.
        std::memcpy(row->values, set->times, sizeof(double) * size_t(n));
        continue;
      }
      const Value* val = pl.value;
      if (val->dataType == QO_RP_TEXT) {
        // a text in the row's pool where it changes, shared by the samples after it
        auto* v = static_cast<char**>(row->values);
        // For coordinate system codes 2, 2, 5 the text is stored at samples 0 and 2, and sample 1
        // gets the pointer of sample 0. The values must be filled in ascending order for this, as
        // each shared entry copies the one before it. Several entries can therefore point to the
        // same text, and no entry may be freed or changed by itself.
        for (int32_t i = 0; i < n; ++i) {
          const int32_t key = TextKey(pl.name, set->states[i]);
          if (i > 0 && key == TextKey(pl.name, set->states[i - 1])) {
            v[i] = v[i - 1];
            continue;
          }
          const std::string t = TextOf(pl.name, set->states[i]);
          if (!QoRpDataRowSetText(row, i, t.data(), t.size(), err)) break;
        }
      } else if (val->dataType == QO_RP_INTEGER) {
        auto* v = static_cast<int32_t*>(row->values);
        for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(val->get(set->states[i]));
      } else {
        auto* v = static_cast<double*>(row->values);
        for (int32_t i = 0; i < n; ++i) v[i] = val->get(set->states[i]);
      }
    }
  }
  // Shallow, because the sample sets stay in the target's entry for the next provider over the
  // same access. It must come after the filling loop, which still reads the sets through this
  // list.
  if (blocks) QoUtListDeleteShallow(blocks, e);
  DeleteList(made);
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

// The method table takes plain function pointers with no room for an extra argument, so the
// provider is fixed as a template parameter and each instance forwards to the common body.
template <Provider P>
QoWord Access(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return AccessProvider(P, path, data, arg, err);
}

const QoTMethod kAccessProviders[] = {
    {"InviewRadarGeometry", Access<Provider::kGeometry>, 0},
    {"InviewRadarAntenna", Access<Provider::kAntenna>, 0},
    {"InviewRadarEnvironment", Access<Provider::kEnvironment>, 0},
    {"InviewRadarRCS", Access<Provider::kRcs>, 0},
    {"InviewRadarSearchTrack", Access<Provider::kSearchTrack>, 0},
    {"InviewRadarSAR", Access<Provider::kSar>, 0},
};

// ---- the properties providers

// One value of a properties report: a number, an integer or a text, and the row's own data
// and unit types when they differ from the descriptor's.
struct Prop {
  // The type says which of real, integer and text holds the value and how the row's storage is
  // written. The row type and unit count only when override is set.
  int32_t type = QO_RP_TEXT;
  double real = 0;
  int32_t integer = 0;
  std::string text;
  bool override = false;
  int32_t rowType = QO_RP_TEXT, rowUnit = kNone;
};
Prop Real(double v) {
  Prop p;
  p.type = QO_RP_REAL;
  p.real = v;
  return p;
}
// Needed where the descriptor's unit does not fit the value: the search/track "Integration Time"
// is described without a unit, and this row then states the small time unit itself.
Prop RealAs(double v, int32_t unit) {
  Prop p = Real(v);
  p.override = true;
  p.rowType = QO_RP_REAL;
  p.rowUnit = unit;
  return p;
}
Prop Text(const std::string& s) {
  Prop p;
  p.text = s;
  return p;
}
// A text in place of a number: the row says it holds a text.
Prop TextAs(const std::string& s) {
  // Raising the flag is enough, since the row type and unit already default to a text without a
  // unit. The override is needed because the descriptor may have announced a number for this
  // element.
  Prop p = Text(s);
  p.override = true;
  return p;
}
Prop IntAs(int32_t v) {
  Prop p;
  p.type = QO_RP_INTEGER;
  p.integer = v;
  p.override = true;
  p.rowType = QO_RP_INTEGER;
  return p;
}
const char* YesNo(int32_t f) { return f ? "Yes" : "No"; }

struct PropDef {
  const char* name;
  int32_t dataType, unit;
};
// These names are matched as strings in the three Prop functions below. A row added to a table
// without a branch in its function is still listed in the description but reports "N/A".
const PropDef kSystemDefs[] = {
    {"Monostatic", QO_RP_TEXT, kNone},
    {"Transmitter", QO_RP_TEXT, kNone},
    {"Antenna Type", QO_RP_TEXT, kNone},
    {"Wavelength", QO_RP_REAL, kUSmallDist},
    {"Frequency", QO_RP_REAL, kUFreq},
    {"Peak Power", QO_RP_REAL, kUPower},
    {"Rcv Trans Line Loss", QO_RP_REAL, kURatio},
    {"Antenna Ohmic Loss", QO_RP_REAL, kURatio},
    {"Rcv Trans Line Temp", QO_RP_REAL, kUTemp},
    {"Antenna Temperature", QO_RP_REAL, kUTemp},
    {"Other Gain/Loss", QO_RP_REAL, kURatio},
};
const PropDef kSrchTrkDefs[] = {
    {"Enabled", QO_RP_TEXT, kNone},
    {"Mode", QO_RP_TEXT, kNone},
    {"PRF", QO_RP_REAL, kUFreq},
    {"Unambig Range", QO_RP_REAL, kDist},
    {"Unambig Vel", QO_RP_REAL, kUDoppler},
    {"Pulse Width", QO_RP_REAL, kUSmallTime},
    {"Duty Factor", QO_RP_REAL, kNone},
    {"MLC Filter Enabled", QO_RP_TEXT, kNone},
    {"MLC Filter Bandwidth", QO_RP_REAL, kUDoppler},
    {"SLC Filter Enabled", QO_RP_TEXT, kNone},
    {"SLC Filter Bandwidth", QO_RP_REAL, kUDoppler},
    {"Integrated Pulses", QO_RP_INTEGER, kNone},
    {"Integration Time", QO_RP_REAL, kNone},
    {"Integrated SNR Goal", QO_RP_REAL, kURatio},
    {"Integration Mode", QO_RP_TEXT, kNone},
    {"Integration Gain Value", QO_RP_REAL, kNone},
};
const PropDef kSarDefs[] = {
    {"Enabled", QO_RP_TEXT, kNone},
    {"Integration Time", QO_RP_REAL, kDuration},
    {"Azimuth Resolution", QO_RP_REAL, kDist},
    {"MNR", QO_RP_REAL, kURatio},
    {"PRF", QO_RP_REAL, kUFreq},
    {"Unambig Range", QO_RP_REAL, kDist},
    {"Az Broad Factor", QO_RP_REAL, kNone},
    {"Rng Broad Factor", QO_RP_REAL, kNone},
    {"IF Bandwidth", QO_RP_REAL, kUFreq},
    {"Rng Resolution", QO_RP_REAL, kDist},
    {"Bandwidth", QO_RP_REAL, kUFreq},
    {"Pulse Compression Ratio", QO_RP_REAL, kNone},
    {"Pulse Width", QO_RP_REAL, kUSmallTime},
    {"Scene Depth", QO_RP_REAL, kDist},
    {"Rng Chirp Rate", QO_RP_REAL, kUFreqPerTime},
};

Prop SystemProp(const char* path, const QoTRadar* r, const std::string& n) {
  const QoTRdrSystem* s = r->system;
  // In the bistatic case tx points to the transmitting radar's system if that is linked, and
  // otherwise to the radar's own. Only wavelength, frequency and peak power come from tx; losses,
  // temperatures, antenna type and the other gain or loss remain those of the receiving radar.
  const bool bistatic = !s->monostatic;
  // a bistatic radar receives what its transmitter sends
  const QoTRdrSystem* tx = bistatic && s->xmtRadar && s->xmtRadar->system ? s->xmtRadar->system : s;
  if (n == "Monostatic") return Text(YesNo(s->monostatic));
  if (n == "Transmitter") {
    if (!bistatic) return Text("Monostatic");
    return Text(s->bistaticXmtr ? RelativePath(s->bistaticXmtr) : std::string("N/A"));
  }
  if (n == "Antenna Type") {
    const char* type =
        s->antenna && s->antenna->type && s->antenna->type->name ? s->antenna->type->name : nullptr;
    return Text(type ? type : "N/A");
  }
  if (n == "Wavelength") return Real(tx->wavelength);
  // Derived from the wavelength on each report, so the two can't disagree. Taking 3e8 m/s for
  // QO_RDR_C, a wavelength of 0.03 m gives 1e10 Hz.
  if (n == "Frequency") return Real(QO_RDR_C / tx->wavelength);
  if (n == "Peak Power") return Real(tx->peakPower);
  if (n == "Rcv Trans Line Loss") return Real(s->rcvTranLineLoss);
  if (n == "Antenna Ohmic Loss") return Real(s->antennaOhmicLoss);
  if (n == "Rcv Trans Line Temp") return Real(s->rcvTranLineTemp);
  if (n == "Antenna Temperature") return Real(s->antennaThermalTemp);
  if (n == "Other Gain/Loss") return Real(s->postXmtGainLossTotal);
  (void)path;
  return TextAs("N/A");
}

Prop SrchTrkProp(const QoTRadar* r, const std::string& n) {
  const QoTRdrSrchTrk* st = r->searchTrack;
  // Any mode other than 0 and 1 is neither pulsed nor CW: the mode then reads "N/A", and so do the
  // values bound to one of the two.
  const bool pulsed = st->mode == 0, cw = st->mode == 1;
  // For values that exist only with a fixed PRF. In the other modes the row turns into a text, so
  // that a leftover number in the record is not shown as if it applied.
  auto pulsedOnly = [&](double v, int32_t unit) {
    return pulsed ? RealAs(v, unit) : TextAs("N/A");
  };
  if (n == "Enabled") return Text(YesNo(st->enabled));
  if (n == "Mode") return Text(pulsed ? "Fixed PRF" : cw ? "CW" : "N/A");
  if (n == "PRF") return pulsedOnly(st->prf, kUFreq);
  if (n == "Unambig Range") return pulsedOnly(st->unambigRng, kDist);
  if (n == "Unambig Vel") return pulsedOnly(st->unambigVel, kUDoppler);
  if (n == "Pulse Width") return pulsedOnly(st->pulseWidth, kUSmallTime);
  if (n == "Duty Factor") return pulsedOnly(st->dutyFactor, kNone);
  if (n == "MLC Filter Enabled") return Text(YesNo(st->mlcFilter));
  if (n == "MLC Filter Bandwidth") return Real(st->mlcFilterBW);
  if (n == "SLC Filter Enabled") return Text(YesNo(st->slcFilter));
  if (n == "SLC Filter Bandwidth") return Real(st->slcFilterBW);
  if (n == "Integrated Pulses") {
    if (!pulsed) return TextAs("N/A");
    // intGainMode decides which quantity is the goal: 1 fixes the pulses or the time, 0 fixes the
    // SNR, and the quantity that is not fixed reads "Variable". For a pulsed radar with
    // intGainMode 1 and 10 goal pulses, "Integrated Pulses" is the integer 10, "Integration Time"
    // is "N/A" and "Integrated SNR Goal" is "Variable".
    return st->intGainMode == 1 ? IntAs(st->goalPulses) : TextAs("Variable");
  }
  if (n == "Integration Time") {
    if (!cw) return TextAs("N/A");
    return st->intGainMode == 1 ? RealAs(st->goalTime, kUSmallTime) : TextAs("Variable");
  }
  if (n == "Integrated SNR Goal")
    return st->intGainMode == 0 ? RealAs(st->goalSnr, kURatio) : TextAs("Variable");
  if (n == "Integration Mode") {
    static const char* const kModes[] = {"Perfect Integrator", "Constant Efficiency",
                                         "Pulse Number Exponent", "Gain File"};
    // The range test guards the array index, so a flag outside 0 to 3 gives "N/A". The order of
    // the names must follow the flag values, which the switch for "Integration Gain Value" uses as
    // well.
    return Text(st->intGainFlag >= 0 && st->intGainFlag <= 3 ? kModes[st->intGainFlag] : "N/A");
  }
  if (n == "Integration Gain Value") {
    // The meaning of the value depends on the integration flag: a number for 1 and 2, the gain
    // file's name for 3 and nothing for the rest. The descriptor announces a real number, so the
    // text cases need the override.
    switch (st->intGainFlag) {
      case 1:
        return RealAs(st->intGainVal, kNone);
      case 2:
        return RealAs(st->intGainExp, kNone);
      case 3: {
        Prop p = TextAs(st->gainTable && st->gainTable->fileName ? st->gainTable->fileName : "N/A");
        return p;
      }
      default:
        return TextAs("N/A");
    }
  }
  return TextAs("N/A");
}

// sarMode decides which of two linked quantities is the input: 1 shows the integration time and 0
// the azimuth resolution, with the other one reading "Variable". The remaining numbers need no
// override, as they have the type and unit given in kSarDefs.
Prop SarProp(const QoTRadar* r, const std::string& n) {
  const QoTRdrSar* s = r->sar;
  if (n == "Enabled") return Text(YesNo(s->enabled));
  if (n == "Integration Time")
    return s->sarMode == 1 ? RealAs(s->integrationTime, kDuration) : TextAs("Variable");
  if (n == "Azimuth Resolution")
    return s->sarMode == 0 ? RealAs(s->azimuthResolution, kDist) : TextAs("Variable");
  if (n == "MNR") return Real(s->multNoiseRatio);
  if (n == "PRF") return Real(s->prf);
  if (n == "Unambig Range") return Real(s->unambigRng);
  if (n == "Az Broad Factor") return Real(s->azBroadFactor);
  if (n == "Rng Broad Factor") return Real(s->rngBroadFactor);
  if (n == "IF Bandwidth") return Real(s->ifBandwidth);
  if (n == "Rng Resolution") return Real(s->rangeResolution);
  if (n == "Bandwidth") return Real(s->bandwidth);
  if (n == "Pulse Compression Ratio") return Real(s->pulseCompRatio);
  if (n == "Pulse Width") return Real(s->pulseWidth);
  if (n == "Scene Depth") return Real(s->sceneDepth);
  if (n == "Rng Chirp Rate") return Real(s->rangeChirp);
  return TextAs("N/A");
}

// The row's overrides are pointers, so each value gets a small heap block of its own, which is
// handed to the row. If the allocation fails, the result is null and the row is left without that
// override.
int32_t* Word(int32_t v, QoErr& err) {
  auto* w = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
  if (w) *w = v;
  return w;
}

enum class Props : int32_t { kSystem, kSrchTrk, kSar };

// Common body of the three properties reports. It describes the table, or makes one piece with a
// single-valued row for each requested name. The values come straight from the radar record, so no
// access and no sampling is involved.
QoWord PropsProvider(Props which, const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  const QoTRadar* r = Rec(data);
  // All three parts of the record must exist, whichever report is asked for, because the Prop
  // functions read them without tests of their own.
  if (!rq || !r || !r->system || !r->searchTrack || !r->sar) return 0;
  const PropDef* defs = which == Props::kSystem    ? kSystemDefs
                        : which == Props::kSrchTrk ? kSrchTrkDefs
                                                   : kSarDefs;
  const size_t count = which == Props::kSystem    ? std::size(kSystemDefs)
                       : which == Props::kSrchTrk ? std::size(kSrchTrkDefs)
                                                  : std::size(kSarDefs);
  if (!rq->wantData) {
    std::vector<Def> d;
    for (size_t i = 0; i < count; ++i)
      d.push_back({defs[i].name, nullptr, 0, 0, defs[i].dataType, defs[i].unit, 0});
    return Describe(d.data(), d.size(), {}, err);
  }
  QoTRpDataBuilder b(err);
  // Properties don't vary with time, so the single piece has zero for both bounds.
  QoTList* rows = b.Piece(0.0, 0.0);
  QoErr e = 0;
  QoUtListIterate(rq->elements, e);
  // Ends at the first null name, which is also how the list signals its end. Without a piece the
  // loop does not run at all.
  while (rows) {
    auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e));
    if (!name) break;
    const std::string n = name;
    const Prop p = which == Props::kSystem    ? SystemProp(path, r, n)
                   : which == Props::kSrchTrk ? SrchTrkProp(r, n)
                                              : SarProp(r, n);
    // The row is made with the type of the value at hand, not the one in the descriptor. The write
    // below then fits the storage even when a text replaces a number.
    QoTRpDataRow* row = QoRpDataRowNew(name, p.type, 1, err);
    if (!row) break;
    if (p.type == QO_RP_REAL)
      static_cast<double*>(row->values)[0] = p.real;
    else if (p.type == QO_RP_INTEGER)
      static_cast<int32_t*>(row->values)[0] = p.integer;
    else
      QoRpDataRowSetText(row, 0, p.text.data(), p.text.size(), err);
    if (p.override) {
      row->dataTypeOverride = Word(p.rowType, err);
      row->unitTypeOverride = Word(p.rowUnit, err);
    }
    QoUtListAddEntry(row, rows, e);
  }
  const QoWord answer = b.Done();
  return answer ? answer : Message("No Data", err);
}

template <Props P>
QoWord PropsHandler(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return PropsProvider(P, path, data, arg, err);
}

const QoTMethod kPropsProviders[] = {
    {"RadarSystemProps", PropsHandler<Props::kSystem>, 0},
    {"RadarSrchTrkProps", PropsHandler<Props::kSrchTrk>, 0},
    {"RadarSarProps", PropsHandler<Props::kSar>, 0},
};

}  // namespace

// Answers with a list of sample sets, one for each requested interval that has at least one state.
// The sets belong to the target's entry; the receiver owns only the list itself and must delete it
// shallowly. The sets last only until the samples are next invalidated, so they have to be read
// before that.
QoWord QoRdrCalcAccessRadarData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRadar* r = Rec(data);
  auto* req = reinterpret_cast<const QoTRdrAccessDataReq*>(arg);
  if (!r || !req || !req->target || !req->step) {
    err = QO_RDR_ERR_NULL;
    QoUtErrorPost(err, kSrc, __LINE__, path, "no radar record, target or step for the radar data");
    return 0;
  }
  QoErr e = 0;
  const QoWord target = QoUtGetInstData(req->target, e);
  // The target's entry supplies the link and the tables that the state computation needs. Without
  // an entry there is nothing to sample from, hence the separate error.
  QoTRdrTarget* t = !e && target ? QoRdrFindTarget(r, target) : nullptr;
  if (!t) {
    err = QO_RDR_ERR_NO_TARGET;
    QoUtErrorPost(
        err, kSrc, __LINE__, path,
        (std::string("no access from the radar to ") + req->target + " has been computed").c_str());
    return 0;
  }
  // only this target's samples are kept
  QoRdrInvalidateSamples(path, r, target, e);
  // Created with a free function that frees nothing, since the same sets also hang in t->samples,
  // which keeps them.
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 0; out && req->intervals && i < req->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(req->intervals->entries[i]);
    // The saving happens here: the first provider over an access samples its windows, and the
    // others find the sets ready. For two windows of 100 samples each, six providers cost 200
    // states instead of 1200, provided they ask for the same intervals and step.
    QoTRdrSampleSet* set = FindSet(t->samples, iv->start, iv->stop, *req->step);
    if (!set) {
      set = Sample(path, r, t, req->target, *iv, *req->step);
      // A window without a set is passed over, so the answer can be shorter than the list of
      // intervals. Positions in the two lists need not agree; each set has its own start and stop
      // for that reason.
      if (!set) continue;
      QoUtListAddEntry(set, t->samples, e);
    }
    QoUtListAddEntry(set, out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

const QoTMethod* QoRdrAccessProviderMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kAccessProviders));
  return kAccessProviders;
}

const QoTMethod* QoRdrPropsProviderMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kPropsProviders));
  return kPropsProviders;
}

double QoRdrPrfVelocityRelation(double wavelength, const double* prf, const double* velocity,
                                QoErr& err) {
  err = 0;
  // True when both pointers are null or both are given. Exactly one must be given, because it
  // selects the direction of the conversion.
  if ((prf == nullptr) == (velocity == nullptr)) {
    err = QO_RDR_ERR_RELATION;
    return 0.0;
  }
  // The unambiguous velocity is PRF times wavelength over 4, and the other direction solves this
  // for the PRF. With a wavelength of 0.03 m, a PRF of 10000 Hz gives 75 m/s, and 75 m/s gives
  // 10000 Hz back. The wavelength must not be zero when converting a velocity.
  return prf ? *prf * wavelength / 4.0 : 4.0 * *velocity / wavelength;
}

double QoRdrPrfRangeRelation(const double* prf, const double* range, QoErr& err) {
  err = 0;
  if ((prf == nullptr) == (range == nullptr)) {
    err = QO_RDR_ERR_RELATION;
    return 0.0;
  }
  // One formula serves both directions, since range times PRF is always half of QO_RDR_C. Taking
  // 3e8 m/s for it, 1000 Hz gives 150000 m and 150000 m gives 1000 Hz. The given value must not be
  // zero.
  return QO_RDR_C / (2.0 * (prf ? *prf : *range));
}

// To see what a report cost, reset the counter, run the report and read it here. The count covers
// all radars and targets together.
int64_t QoRdrSampledStateCount() { return SampledStates(); }
void QoRdrResetSampledStateCount() { SampledStates() = 0; }
