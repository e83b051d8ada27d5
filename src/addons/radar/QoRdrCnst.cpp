// The radar access constraints. The sampled ones read one field of the radar state of the
// sample's time; the states are kept per target, time and level, so the constraints of one
// sample share one computation and the search allocates nothing per sample.
#include "addons/radar/QoRdrCnst.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/radar/QoRdrObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvObjConstr.h"
#include "remote/QoRmtConstraint.h"
#include "time/QoUtInterval.h"

namespace {
constexpr const char* kSrc = "QoRdrCnst";
constexpr double kPi = 3.14159265358979323846;
constexpr double kHuge = 5.519370365123705e23;

// Holds the one registry of radar constraints. It is returned by reference so that
// QoRdrRegisterConstraint can create the list on first use and QoRdrFreeConstraints can set it
// back to null.
QoTList*& Registry() {
  static QoTList* l = nullptr;
  return l;
}

// The order of the registry. The binary search in QoRdrFindConstraint compares with the same
// strcmp, so the two must change together.
int CnstCompare(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTRdrCnst*>(a)->name,
                     static_cast<const QoTRdrCnst*>(b)->name);
}
// Frees a registry entry with the name it owns; the registry list calls it for its entries, and a
// null entry is ignored.
void CnstFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRdrCnst*>(p);
  if (!c) return;
  QoMMemFree(c->name, err);
  QoMMemFree(c, err);
}

// ---- availability tests
int32_t Bistatic(const QoTRadar* r) { return r->system && !r->system->monostatic; }
int32_t St(const QoTRadar* r) { return r->searchTrack && r->searchTrack->enabled; }
// The integration mode decides which quantity is a result and so worth constraining. With fixed
// pulses or time the integrated SNR comes out; with a goal SNR (StGoal) the pulse count and the
// integration time come out.
int32_t StFixed(const QoTRadar* r) { return St(r) && r->searchTrack->intGainMode == 1; }
int32_t StGoal(const QoTRadar* r) { return St(r) && r->searchTrack->intGainMode == 0; }
int32_t StMlc(const QoTRadar* r) { return St(r) && r->searchTrack->mlcFilter; }
int32_t StSlc(const QoTRadar* r) { return St(r) && r->searchTrack->slcFilter; }
int32_t Sar(const QoTRadar* r) { return r->sar && r->sar->enabled; }
// With the azimuth resolution given, the integration time is the derived value, so this test
// guards SarIntTime. SarMode1 is the reverse case and guards SarAzRes.
int32_t SarMode0(const QoTRadar* r) { return Sar(r) && r->sar->sarMode == 0; }
int32_t SarMode1(const QoTRadar* r) { return Sar(r) && r->sar->sarMode == 1; }

const QoTRadar* RadarOf(const QoTIvEvalArgs* a) {
  return a ? reinterpret_cast<const QoTRadar*>(a->ownData) : nullptr;
}

// The values the constraints read, kept per sample time in a table of the target's entry:
// the search runs each constraint over the same grid in a stage of its own, so a value of
// one time serves every constraint and stage that asks for it, and one sample computes one
// state per level it needs.
enum Group : uint32_t {
  // Each group is one bit, so that a sample can note in a single word which groups it has. The
  // levels given here must agree with LevelOf.
  kGRcvElev = 1u << 0,  // level 0
  kGXmtElev = 1u << 1,  // level 1
  kGRcvLos = 1u << 2,   // level 0
  kGXmtLos = 1u << 3,   // level 1
  kGAngle = 1u << 4,    // level 3
  kGSar = 1u << 5,      // level 6
  kGSt = 1u << 6,       // level 7
};
// These are indexes into Sample::st. FillGroup fills that array by position, so a new field has to
// go into the same place in both.
enum StField {
  kSnr1,
  kIntSnr,
  kPulses,
  kIntTime,
  kDwell,
  kMlcOk,
  kSlcOk,
  kClear,
  kUnambR,
  kUnambV,
  kStFields
};
// The order matters twice: FillGroup copies the values by position, and SarValue takes everything
// up to kSPtcr as a dB value.
enum SarField { kSSnr, kSCnr, kSScr, kSSigN, kSPtcr, kSIntTime, kSAzRes, kSArea, kSarFields };

struct Sample {
  double time;
  // Bit sets of Group. A bit in filled means the group's values below can be read; a bit in failed
  // means the state could not give them, and it is kept so that the same time is not computed
  // again for nothing.
  uint32_t filled, failed;
  double rcvElev, xmtElev, rcvLos, xmtLos, angle;
  double st[kStFields];
  double sar[kSarFields];
};
// Has to be a power of two, because Slot masks the hash with kSlots - 1. With 8-byte doubles a
// sample takes 200 bytes, so the table of one target takes about 200 kB.
constexpr int32_t kSlots = 1024;

Sample* Slot(QoTRdrTarget* t, double time) {
  // The table is made at the first sample of a target, so targets that are not sampled cost
  // nothing. When the allocation fails the caller gets null and treats the sample as one without a
  // state.
  if (!t->valueMemo) {
    QoErr e = 0;
    t->valueMemo = QoMMemAlloc(kSlots, sizeof(Sample), e);
    if (!t->valueMemo) return nullptr;
  }
  // The time is hashed by its bit pattern. Round times differ mainly in the high bits of a double,
  // so these are folded down before the multiplication, and the index is then taken from bits 32
  // to 41 of the product, where the input bits are well mixed.
  uint64_t bits = 0;
  std::memcpy(&bits, &time, sizeof bits);
  bits ^= bits >> 29;
  bits *= 0x9E3779B97F4A7C15ull;
  Sample& s = static_cast<Sample*>(t->valueMemo)[(bits >> 32) & (kSlots - 1)];
  // There is no probing: two times that share a slot displace each other, which costs a
  // recomputation but gives no wrong value, since the stored time is compared. The second test
  // resets a slot that holds nothing yet, even if its time happens to match.
  if (s.time != time || (!s.filled && !s.failed)) {
    s.time = time;
    s.filled = s.failed = 0;
  }
  return &s;
}

// The line-of-sight test of one path of a state, with the refraction of its radar.
double LineOfSight(const QoTRadar* r, const QoTRdrGeom* g, bool transmitter) {
  // The receive path uses this radar's own refraction settings and the transmit path those of the
  // transmitting radar. Without a transmitter, a geometry or a central body the answer is 0, that
  // is, not in sight.
  const QoTRfRefraction* refr =
      !transmitter ? &r->refraction
                   : (r->system->xmtRadar ? &r->system->xmtRadar->refraction : nullptr);
  if (!g || !refr || !g->fromCache.centralBody) return 0.0;
  QoErr e = 0;
  // An error in the test counts as a blocked line, so a failed computation does not allow access.
  const int32_t clear =
      QoRfLineOfSight(refr, g->fromCache.centralBody, g->fromFixedPos, g->toFixedPos, e);
  return !e && clear ? 1.0 : 0.0;
}

// Copies one group out of a state into the sample and marks it filled. The state must have been
// computed to at least LevelOf(group), since the blocks of that level are read without a check;
// only the transmitter geometry is tested.
void FillGroup(const QoTRadar* r, Sample& s, uint32_t group, const QoTRdrState* st) {
  switch (group) {
    case kGRcvElev:
      s.rcvElev = st->rcvGeom->refractedElev;
      break;
    case kGXmtElev:
      // Leaves before the filled bit is set, so the elevation falls back to NoState. The
      // line-of-sight case needs no such exit, because LineOfSight already answers 0 for a missing
      // geometry.
      if (!st->xmtGeom) return void(s.failed |= group);
      s.xmtElev = st->xmtGeom->refractedElev;
      break;
    case kGRcvLos:
      s.rcvLos = LineOfSight(r, st->rcvGeom, false);
      break;
    case kGXmtLos:
      s.xmtLos = LineOfSight(r, st->xmtGeom, true);
      break;
    case kGAngle:
      s.angle = st->rcsGeom->bistaticAngle;
      break;
    case kGSar: {
      const QoTRdrSarPerf& p = *st->sar;
      // Same order as SarField; the constraint's template argument indexes the copy directly.
      const double v[kSarFields] = {
          p.snr,     p.cnr, p.scr, p.addNoiseCoef, p.ptcr, p.integrationTime, p.azimuthResolution,
          p.areaRate};
      std::memcpy(s.sar, v, sizeof v);
      break;
    }
    case kGSt: {
      const QoTRdrSrchTrkPerf& p = *st->srchTrk;
      // Same order as StField. The two notch flags are turned round, because a constraint passes
      // on 1 and being inside a filter notch is the bad case; the other flags are already true
      // when good.
      const double v[kStFields] = {p.snr1,
                                   p.integratedSnr,
                                   double(p.pulsesIntegrated),
                                   p.integrationTime,
                                   p.dwellTime,
                                   p.inMlcNotch ? 0.0 : 1.0,
                                   p.inSlcNotch ? 0.0 : 1.0,
                                   p.clearOfSlc ? 1.0 : 0.0,
                                   p.rangeUnambiguous ? 1.0 : 0.0,
                                   p.velocityUnambiguous ? 1.0 : 0.0};
      std::memcpy(s.st, v, sizeof v);
      break;
    }
    default:
      break;
  }
  s.filled |= group;
}

// The lowest state level that holds the group's values. Asking for no more keeps a cheap
// constraint cheap: refracted elevation needs level 0, while the search/track values need the full
// level 7.
int32_t LevelOf(uint32_t group) {
  switch (group) {
    case kGRcvElev:
    case kGRcvLos:
      return 0;
    case kGXmtElev:
    case kGXmtLos:
      return 1;
    case kGAngle:
      return 3;
    case kGSar:
      return 6;
    default:
      return 7;
  }
}

// The sample of the time with the group's values, or null when the state cannot be computed.
const Sample* SampleAt(double t, const QoTIvEvalArgs* a, uint32_t group) {
  // The target must already have an entry in the radar, and RadarAccess is what adds it. Without
  // one the result is null and each constraint gives its no-state answer.
  const QoTRadar* r = RadarOf(a);
  QoTRdrTarget* entry = r ? QoRdrFindTarget(r, a->otherData) : nullptr;
  Sample* s = entry ? Slot(entry, t) : nullptr;
  if (!s) return nullptr;
  // Work is done only if this group was neither filled nor failed at this time. If the
  // single-pulse SNR was read at t = 60, the dwell time at t = 60 belongs to the same group and
  // comes straight from the sample.
  if (!((s->filled | s->failed) & group)) {
    QoErr e = 0;
    const QoTRdrState* st = QoRdrTargetState(r, entry, t, LevelOf(group), e);
    if (st)
      FillGroup(r, *s, group, st);
    else
      s->failed |= group;
  }
  return s->failed & group ? nullptr : s;
}

// Without a state a value constraint lies outside whatever limit is on.
double NoState(const QoTIvEvalArgs* a, double def) {
  // The answer is placed one unit beyond a limit in use: with a minimum of 5 it is 4, and with
  // only a maximum of 20 it is 21. The minimum is enough when both are on, since missing one limit
  // already fails the constraint. With no limit on, the caller's default is reported.
  const auto* v = a ? static_cast<const QoTIvMinMax*>(a->value) : nullptr;
  if (v && v->useMin) return v->min - 1.0;
  if (v && v->useMax) return v->max + 1.0;
  return def;
}

template <int F>
double StValue(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGSt);
  // F is a template argument, so each instance reduces to one of these cases. The SNR values
  // default to a very low dB figure, the times to 0.
  if (F == kSnr1 || F == kIntSnr) return s ? s->st[F] : NoState(a, -200.0);
  if (F == kIntTime || F == kDwell) return s ? s->st[F] : NoState(a, 0.0);
  return s ? s->st[F] : 0.0;  // the flags: 0 without a state
}
template <int F>
double SarValue(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGSar);
  // The five ratios come first in SarField and default to -200 dB; the integration time, the
  // azimuth resolution and the area rate default to 0.
  const bool db = F <= kSPtcr;
  return s ? s->sar[F] : NoState(a, db ? -200.0 : 0.0);
}

double BistaticAngle(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGAngle);
  return s ? s->angle : NoState(a, 0.0);
}
double RefElev(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGRcvElev);
  return s ? s->rcvElev : NoState(a, 0.0);
}
double XmtRefElev(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGXmtElev);
  return s ? s->xmtElev : NoState(a, 0.0);
}
double RefLos(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGRcvLos);
  return s ? s->rcvLos : 0.0;
}
double XmtRefLos(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGXmtLos);
  return s ? s->xmtLos : 0.0;
}

// The pulse count against the limits truncated toward zero.
double Pulses(double t, QoTIvEvalArgs* a) {
  const Sample* s = SampleAt(t, a, kGSt);
  if (!s) return 0.0;
  // Unlike the value constraints, this one applies the limits itself and answers 1 or 0. A minimum
  // of 3.7 acts as 3, so 3 pulses pass; a maximum of 5.9 acts as 5, so 6 pulses fail. The
  // comparisons are negated so that a limit that is not a number fails as well.
  const double n = s->st[kPulses];
  const auto* v = static_cast<const QoTIvMinMax*>(a->value);
  if (v && v->useMin && !(std::trunc(v->min) <= n)) return 0.0;
  if (v && v->useMax && !(n <= std::trunc(v->max))) return 0.0;
  return 1.0;
}

// Plain names for the template instances, so that the catalogue rows below can list them like
// ordinary functions.
constexpr QoTIvSampledFn Snr1 = StValue<kSnr1>, IntSnr = StValue<kIntSnr>,
                         IntTime = StValue<kIntTime>, Dwell = StValue<kDwell>,
                         Mlc = StValue<kMlcOk>, Slc = StValue<kSlcOk>,
                         ClearDoppler = StValue<kClear>, UnambRange = StValue<kUnambR>,
                         UnambDoppler = StValue<kUnambV>;
constexpr QoTIvSampledFn SarSnr = SarValue<kSSnr>, SarCnr = SarValue<kSCnr>,
                         SarScr = SarValue<kSScr>, SarSigN = SarValue<kSSigN>,
                         SarPtcr = SarValue<kSPtcr>, SarIntTime = SarValue<kSIntTime>,
                         SarAzRes = SarValue<kSAzRes>, SarAreaRate = SarValue<kSArea>;

// ---- the interval constraints

struct Prepared {
  // What an interval constraint needs for one radar and target pair, made by Prepare and released
  // by Cleanup. The radar word is the address of its QoTRadar record; the two paths are owned.
  QoWord radar, target;
  char* radarPath;
  char* targetPath;
};

void* Prepare(QoWord own, QoWord other, QoErr& err) {
  err = 0;
  auto* p = QoMMemNew<Prepared>(err);
  if (!p) return nullptr;
  p->radar = own;
  p->target = other;
  // A failed path lookup is not passed on as an error. RadarAccess and XmtTgtAccess check both
  // paths and leave their result empty if one is missing.
  QoErr e = 0;
  p->radarPath = QoUtGetInstPath(own, e);
  e = 0;
  p->targetPath = QoUtGetInstPath(other, e);
  return p;
}
void Cleanup(void* v, QoErr& err) {
  err = 0;
  auto* p = static_cast<Prepared*>(v);
  if (!p) return;
  QoMMemFree(p->radarPath, err);
  QoMMemFree(p->targetPath, err);
  QoMMemFree(p, err);
}

const Prepared* Prep(const QoTIvEvalArgs* a) {
  return a ? static_cast<const Prepared*>(a->prepared) : nullptr;
}

// Adds to the target list without clearing it, so callers clear the result first. A null source
// adds nothing. QoIvIntervalAt counts from 0, whereas the QoUtList calls for the nth entry count
// from 1.
void CopyInto(const QoTList* from, QoTList* to) {
  QoErr e = 0;
  for (int32_t i = 0; from && i < from->count; ++i) {
    const QoTUtInterval* iv = QoIvIntervalAt(from, i);
    QoIvAddInterval(to, iv->start, iv->stop, e);
  }
}

// Whether `inner` is `outer` or lies under it, by whole path components.
bool Within(const char* inner, const char* outer) {
  if (!inner || !outer) return false;
  const size_t n = std::strlen(outer);
  // The character after the common part decides: "A/B/C" lies within "A/B", but "A/Bx" does not,
  // although the text begins the same.
  return std::strncmp(inner, outer, n) == 0 && (inner[n] == 0 || inner[n] == '/');
}

// Lets every considered interval through; its real work is to renew the radar's entry for the
// target, which the sampled constraints read through SampleAt. The answer of an interval
// constraint is its result list, and the returned number is 0 on every path.
double RadarAccess(const char*, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  QoErr e = 0;
  if (result) QoUtListClear(result, e);
  const Prepared* p = Prep(a);
  if (!considered || considered->count == 0 || !p || !p->radarPath || !p->targetPath || !result)
    return 0.0;
  // Has to come before the entry is made, because QoRdrTargetNew is given the result list as the
  // intervals to cover.
  CopyInto(considered, result);
  auto* r = reinterpret_cast<QoTRadar*>(p->radar);
  // a new entry over the intervals just allowed: the state tables cover them
  if (r->targets) {
    // Any earlier entry for this target goes first, so that SampleAt cannot find one made for
    // other intervals. The search stops after the removal, since the positions behind it have
    // shifted.
    for (int32_t i = 1; i <= r->targets->count; ++i) {
      auto* t = static_cast<QoTRdrTarget*>(QoUtListGetNthEntry(i, r->targets, e));
      if (t && t->target == p->target) {
        QoUtListRemoveNthEntry(i, r->targets, e);
        QoRdrTargetFree(t, e);
        break;
      }
    }
  }
  e = 0;
  QoTRdrTarget* t =
      QoRdrTargetNew(p->radarPath, r, p->targetPath, reinterpret_cast<QoWord>(result), e);
  if (t) {
    QoRdrAddTarget(r, t, e);
    // the entry is dropped when its target changes or goes
    e = 0;
    QoUtAddReferrer(p->radarPath, p->targetPath, p->target, e);
  }
  e = 0;
  // Runs even when no new entry could be made, so that samples kept from before this access are
  // dropped in both cases.
  QoRdrInvalidateSamples(p->radarPath, r, p->target, e);
  return 0.0;
}

// Finds when the transmitter can reach the target. A monostatic radar passes the considered
// intervals on; a bistatic one runs a separate access from the transmitting radar to the target
// and takes its times. The result is cleared first, so each early return means no access.
double XmtTgtAccess(const char*, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  QoErr e = 0;
  if (result) QoUtListClear(result, e);
  const Prepared* p = Prep(a);
  if (!considered || considered->count == 0 || !p || !p->radarPath || !p->targetPath || !result)
    return 0.0;
  e = 0;
  // The target's class decides whether this radar may use it, through the ValidRadarAccessObj
  // handlers at the end of the file. A radar with only SAR enabled is accepted by the place
  // handler and turned down by the vehicle one.
  const QoWord valid = ExecFirst(p->targetPath, QO_LOCAL, "ValidRadarAccessObj", p->radar, e);
  if (e || !valid) return 0.0;
  auto* r = reinterpret_cast<QoTRadar*>(p->radar);
  if (!r->system || r->system->monostatic) {
    // A radar that was bistatic before may still hold transmitter intervals. They no longer apply,
    // so they are destroyed and the pointer is cleared.
    if (r->xmtAccess) QoUtListDestroy(r->xmtAccess, e);
    if (r) r->xmtAccess = nullptr;
    CopyInto(considered, result);
    return 0.0;
  }
  // An error here is dropped on purpose of the later step: XmtRdrAccess posts its own message when
  // the radar holds no transmitter access.
  QoRdrXmtAccessTimes(p->radarPath, r, 0, e);
  const char* xp = r->system->bistaticXmtr;
  // the transmitter itself, or what carries it, is no target of its own beam
  if (!xp || Within(xp, p->targetPath)) return 0.0;
  e = 0;
  // The transmitter is a radar too, and its own radar constraints would otherwise take part in the
  // access computed below. They are taken off for the duration and must be put back, so nothing
  // between here and AddRadarConstraints may return early.
  const QoWord saved = ExecFirst(xp, QO_LOCAL, "RemRadarConstraints", 0, e);
  QoTIvAccessRequest req{p->targetPath, 1, 1, 1, considered};
  e = 0;
  auto* accPath =
      reinterpret_cast<char*>(ExecFirst(xp, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
  if (!e && accPath) {
    QoErr ae = 0;
    // The times are copied into the result before the access object is unloaded; the list itself
    // is not freed here.
    auto* times = reinterpret_cast<QoTList*>(ExecFirst(accPath, QO_LOCAL, "AccessTimes", 0, ae));
    if (!ae) CopyInto(times, result);
    QoUtUnloadInst(accPath, ae);
  }
  // Stands outside the block above so that the path text is released as well when Access reported
  // an error but still gave a path.
  QoMMemFree(accPath, e);
  e = 0;
  ExecFirst(xp, QO_LOCAL, "AddRadarConstraints", saved, e);
  return 0.0;
}

double XmtRdrAccess(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  QoErr e = 0;
  if (!considered || considered->count == 0)
    QoUtErrorPost(QO_RDR_ERR_XMT_ACCESS, kSrc, __LINE__, path,
                  "the transmitter access has no intervals to work on");
  if (result) QoUtListClear(result, e);
  const Prepared* p = Prep(a);
  if (!p || !result) return 0.0;
  auto* r = reinterpret_cast<const QoTRadar*>(p->radar);
  // For a bistatic radar the stored transmitter-to-radar intervals are the answer, copied whole
  // and not cut to the considered ones. A radar without a separate transmitter has no such path to
  // check and passes the considered intervals on.
  if (r->system && !r->system->monostatic) {
    if (!r->xmtAccess) {
      QoUtErrorPost(QO_RDR_ERR_XMT_ACCESS, kSrc, __LINE__, path,
                    "the radar holds no access from its transmitter");
      return 0.0;
    }
    CopyInto(r->xmtAccess, result);
  } else {
    CopyInto(considered, result);
  }
  return 0.0;
}

// ---- the catalogue

struct Row {
  // One constraint type as it is registered. Exactly one of sampled and interval is set in each
  // row, and QoRdrRegisterCatalogue chooses the evaluator by that. The set letter is handed to the
  // caller's function, which turns it into a list.
  const char* name;
  int32_t kind, dimension, priority, defaultPresent;
  uint32_t states;
  char set;
  QoTIvSampledFn sampled;
  QoTIvIntervalFn interval;
};
// The names tie this table to kAvail and to the keyword tables, so a renamed row must be renamed
// there too. Kind 0 goes with the interval functions, kind 1 with functions that answer 0 or 1,
// and kind 3 with those that return a value to be held against limits.
const Row kRows[] = {
    {"RdrXmtTgtAccess", 0, 5, 3, 1, 1, 'E', nullptr, XmtTgtAccess},
    {"RdrXmtRdrAccess", 0, 5, 4, 0, 1, 'E', nullptr, XmtRdrAccess},
    {"RadarAccess", 0, 5, 5, 1, 13, 'E', nullptr, RadarAccess},
    {"BistaticAngle", 3, 3, 6, 0, 1, 'E', BistaticAngle, nullptr},
    {"SrchTrkSinglePulseSNR", 3, 24, 6, 0, 1, 'E', Snr1, nullptr},
    {"SrchTrkIntegratedSNR", 3, 24, 6, 0, 1, 'E', IntSnr, nullptr},
    {"SrchTrkIntegratedPulses", 1, 6, 7, 0, 1, 'E', Pulses, nullptr},
    {"SrchTrkIntegrationTime", 3, 1, 6, 0, 1, 'E', IntTime, nullptr},
    {"SrchTrkDwellTime", 3, 1, 6, 0, 1, 'E', Dwell, nullptr},
    {"SrchTrkMLCFilter", 1, 6, 6, 0, 1, 'E', Mlc, nullptr},
    {"SrchTrkSLCFilter", 1, 6, 6, 0, 1, 'E', Slc, nullptr},
    {"SrchTrkClearDoppler", 1, 6, 6, 0, 1, 'E', ClearDoppler, nullptr},
    {"SrchTrkUnambigRange", 1, 6, 6, 0, 1, 'E', UnambRange, nullptr},
    {"SrchTrkUnambigDoppler", 1, 6, 6, 0, 1, 'E', UnambDoppler, nullptr},
    {"RefractedElevation", 3, 6, 6, 0, 1, 'E', RefElev, nullptr},
    {"RefractedXmtrElevation", 3, 6, 6, 0, 1, 'E', XmtRefElev, nullptr},
    {"RefractedLineOfSight", 1, 6, 7, 0, 1, 'E', RefLos, nullptr},
    {"RefractedXmtrLineOfSight", 1, 6, 7, 0, 1, 'E', XmtRefLos, nullptr},
    {"SarSNR", 3, 24, 7, 0, 1, 'I', SarSnr, nullptr},
    {"SarCNR", 3, 24, 7, 0, 1, 'I', SarCnr, nullptr},
    {"SarSCR", 3, 24, 7, 0, 1, 'I', SarScr, nullptr},
    {"SarSigN", 3, 24, 7, 0, 1, 'I', SarSigN, nullptr},
    {"SarPTCR", 3, 24, 7, 0, 1, 'I', SarPtcr, nullptr},
    {"SarIntTime", 3, 1, 7, 0, 1, 'I', SarIntTime, nullptr},
    {"SarAzRes", 3, 27, 7, 0, 1, 'I', SarAzRes, nullptr},
    {"SarAreaRate", 3, 15, 7, 0, 1, 'I', SarAreaRate, nullptr},
};

struct AvailRow {
  const char* name;
  QoTRdrAvailFn test;
};
// When each constraint makes sense for a radar's current settings; a null test means for any
// radar. A name left out of this table would also count as available, but RemRadarConstraints
// would no longer treat it as a radar constraint.
const AvailRow kAvail[] = {
    {"RdrXmtRdrAccess", Bistatic},
    {"RdrXmtTgtAccess", nullptr},
    {"RadarAccess", nullptr},
    {"BistaticAngle", Bistatic},
    {"RefractedElevation", nullptr},
    {"RefractedLineOfSight", nullptr},
    {"RefractedXmtrElevation", Bistatic},
    {"RefractedXmtrLineOfSight", Bistatic},
    {"SrchTrkSinglePulseSNR", St},
    {"SrchTrkIntegratedSNR", StFixed},
    {"SrchTrkIntegratedPulses", StGoal},
    {"SrchTrkIntegrationTime", StGoal},
    {"SrchTrkDwellTime", St},
    {"SrchTrkMLCFilter", StMlc},
    {"SrchTrkSLCFilter", StSlc},
    {"SrchTrkClearDoppler", St},
    {"SrchTrkUnambigRange", St},
    {"SrchTrkUnambigDoppler", St},
    {"SarSNR", Sar},
    {"SarCNR", Sar},
    {"SarSCR", Sar},
    {"SarSigN", Sar},
    {"SarPTCR", Sar},
    {"SarAreaRate", Sar},
    {"SarIntTime", SarMode0},
    {"SarAzRes", SarMode1},
};

// ---- list messages of the radar's AccessConstraints extension

QoTHandlerFn PlainHandler(const char* name) {
  // Looks up the general handler of a message, so that the radar's version can call it first and
  // then filter what it returns.
  int32_t n = 0;
  const QoTMethod* t = QoIvObjConstrMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(t[i].name, name) == 0) return t[i].handler;
  return nullptr;
}

const QoTRadar* RadarAt(const char* path) {
  QoErr e = 0;
  const QoWord d = path ? QoUtGetInstData(path, e) : 0;
  return e ? nullptr : reinterpret_cast<const QoTRadar*>(d);
}

QoWord Constraints(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // Looked up once, at the first call, and kept for the later ones.
  static const QoTHandlerFn plain = PlainHandler("Constraints");
  auto* list = reinterpret_cast<QoTList*>(plain(path, data, arg, err));
  const QoTRadar* r = RadarAt(path);
  if (!list || !r) return reinterpret_cast<QoWord>(list);
  // a mode switched off takes its constraints away the next time the list is read
  QoErr e = 0;
  // Runs from the end because a deletion shifts the entries behind it: removing entry 3 of 5
  // leaves 1 and 2 where they were. Constraints the radar did not register count as available and
  // stay. A deleted one does not come back by itself when its mode is switched on again.
  for (int32_t i = list->count; i >= 1; --i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(QoUtListGetNthEntry(i, list, e));
    if (c && c->name && !QoRdrConstraintAvailable(r, c->name)) QoUtListDeleteNthEntry(i, list, e);
  }
  return reinterpret_cast<QoWord>(list);
}

QoWord GetAvailConstraints(const char* path, QoWord data, QoWord arg, QoErr& err) {
  static const QoTHandlerFn plain = PlainHandler("GetAvailConstraints");
  auto* generic = reinterpret_cast<QoTList*>(plain(path, data, arg, err));
  const QoTRadar* r = RadarAt(path);
  if (!generic || !r) return reinterpret_cast<QoWord>(generic);
  QoErr e = 0;
  // The new list borrows the entries, hence no free function, and keeps the order rule of the
  // general list. If it cannot be made, the unfiltered list is returned rather than nothing.
  QoTList* out = QoUtListCreate(QoUtListNoFree, generic->cmpFn, generic->type, e);
  if (!out) return reinterpret_cast<QoWord>(generic);
  for (int32_t i = 0; i < generic->count; ++i) {
    auto* c = static_cast<const QoTIvConstraintType*>(generic->entries[i]);
    if (c && c->name && QoRdrConstraintAvailable(r, c->name))
      QoUtListAddEntry(generic->entries[i], out, e);
  }
  // Only the list itself goes; its entries are now shared with the returned list.
  QoUtListDeleteShallow(generic, e);
  return reinterpret_cast<QoWord>(out);
}

// ---- radar methods

QoWord RemRadarConstraints(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  // The list owns nothing by itself: the entries are moved into it, and whoever receives it must
  // hand it to AddRadarConstraints, which takes over both.
  QoTList* out = QoUtListCreate(QoUtListNoFree, QoIvConstraintNameCompare, QO_LIST_APPEND, e);
  if (!list || !out) return reinterpret_cast<QoWord>(out);
  // Walking backwards keeps the positions valid during removal, and inserting at the front
  // restores the order: from A, B, C the walk takes C, B, A and the new list again reads A, B, C.
  for (int32_t i = list->count; i >= 1; --i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(QoUtListGetNthEntry(i, list, e));
    if (c && c->name && QoRdrFindConstraint(c->name))
      QoUtListInsertEntry(QoUtListRemoveNthEntry(i, list, e), 1, out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

// The counterpart of RemRadarConstraints. It takes ownership of the list in arg and gives the
// entries back to the object; a null list, as left by a failed removal, is no error.
QoWord AddRadarConstraints(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* moved = reinterpret_cast<QoTList*>(arg);
  if (!moved) return 0;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  for (int32_t i = 0; list && i < moved->count; ++i) QoUtListAddEntry(moved->entries[i], list, e);
  // entries that have no list to go back to are freed rather than lost
  if (!list)
    for (int32_t i = 0; i < moved->count; ++i) QoIvObjConstraintFree(moved->entries[i], e);
  // Shallow, because the entries have either gone back to the object's list or been freed just
  // above.
  QoUtListDeleteShallow(moved, e);
  return 0;
}

constexpr double kHalfPi = kPi / 2;
// Maps remote keywords to constraints. The third column is 1 for constraints that are only
// switched on or off; otherwise the fourth tells the minimum (0) from the maximum (1), so a
// constraint with two limits takes two rows.
const QoTRmtCnstrKeyword kSt[] = {
    {"MINSINGLEPULSE", "SrchTrkSinglePulseSNR", 0, 0, 16, 200, -200, 200, 24},
    {"MAXSINGLEPULSE", "SrchTrkSinglePulseSNR", 0, 1, 16, 200, -200, 200, 24},
    {"MININTEGRATEDSNR", "SrchTrkIntegratedSNR", 0, 0, 16, 200, -200, 200, 24},
    {"MAXINTEGRATEDSNR", "SrchTrkIntegratedSNR", 0, 1, 16, 200, -200, 200, 24},
    {"MINPULSEINT", "SrchTrkIntegratedPulses", 0, 0, 1, 512, 1, 2147483647.0, 87},
    {"MAXPULSEINT", "SrchTrkIntegratedPulses", 0, 1, 1, 512, 1, 2147483647.0, 87},
    {"MININTTIME", "SrchTrkIntegrationTime", 0, 0, 0, 10, 0, kHuge, 23},
    {"MAXINTTIME", "SrchTrkIntegrationTime", 0, 1, 0, 10, 0, kHuge, 23},
    {"MINDWELLTIME", "SrchTrkDwellTime", 0, 0, 0, 10, 0, kHuge, 23},
    {"MAXDWELLTIME", "SrchTrkDwellTime", 0, 1, 0, 10, 0, kHuge, 23},
    {"MLCFILTER", "SrchTrkMLCFilter", 1, 0, 0, 0, 0, 0, 0},
    {"ALTITUDELINEFILTER", "SrchTrkSLCFilter", 1, 0, 0, 0, 0, 0, 0},
    {"CLEARVELOCITYZONE", "SrchTrkClearDoppler", 1, 0, 0, 0, 0, 0, 0},
    {"UNAMBRANGE", "SrchTrkUnambigRange", 1, 0, 0, 0, 0, 0, 0},
    {"UNAMBVELOCITY", "SrchTrkUnambigDoppler", 1, 0, 0, 0, 0, 0, 0},
    {"REFRACTEDLOS", "RefractedLineOfSight", 1, 0, 0, 0, 0, 0, 0},
    {"MINREFELEV", "RefractedElevation", 0, 0, -kHalfPi, kHalfPi, -kHalfPi, kHalfPi, 3},
    {"MAXREFELEV", "RefractedElevation", 0, 1, -kHalfPi, kHalfPi, -kHalfPi, kHalfPi, 3},
};
const QoTRmtCnstrKeyword kSar[] = {
    {"MINSNR", "SarSNR", 0, 0, 0, 200, -200, 200, 24},
    {"MAXSNR", "SarSNR", 0, 1, 0, 200, -200, 200, 24},
    {"MINSIGMAN", "SarSigN", 0, 0, 0, 200, -200, 200, 24},
    {"MAXSIGMAN", "SarSigN", 0, 1, 0, 200, -200, 200, 24},
    {"MINAZIRESOLUTION", "SarAzRes", 0, 0, 0, 1000, 0, kHuge, 0},
    {"MAXAZIRESOLUTION", "SarAzRes", 0, 1, 0, 1000, 0, kHuge, 0},
    {"MINCNR", "SarCNR", 0, 0, 0, 200, -200, 200, 24},
    {"MAXCNR", "SarCNR", 0, 1, 0, 200, -200, 200, 24},
    {"MINPTCR", "SarPTCR", 0, 0, 0, 200, -200, 200, 24},
    {"MAXPTCR", "SarPTCR", 0, 1, 0, 200, -200, 200, 24},
    {"MINAREARATE", "SarAreaRate", 0, 0, 0, 1000000, 0, kHuge, 15},
    {"MAXAREARATE", "SarAreaRate", 0, 1, 0, 1000000, 0, kHuge, 15},
    {"MINSCR", "SarSCR", 0, 0, 0, 200, -200, 200, 24},
    {"MAXSCR", "SarSCR", 0, 1, 0, 200, -200, 200, 24},
    {"MINSARINTTIME", "SarIntTime", 0, 0, 0, 10, 0, kHuge, 1},
    {"MAXSARINTTIME", "SarIntTime", 0, 1, 0, 10, 0, kHuge, 1},
};
// The keywords that concern a separate transmitter. The angles are in radians: the bistatic angle
// runs from 0 to pi, the elevation from -pi/2 to pi/2.
const QoTRmtCnstrKeyword kBis[] = {
    {"MINBISTATICANGLE", "BistaticAngle", 0, 0, 0, kPi, 0, kPi, 3},
    {"MAXBISTATICANGLE", "BistaticAngle", 0, 1, 0, kPi, 0, kPi, 3},
    {"MINXMTRREFELEV", "RefractedXmtrElevation", 0, 0, -kHalfPi, kHalfPi, -kHalfPi, kHalfPi, 3},
    {"MAXXMTRREFELEV", "RefractedXmtrElevation", 0, 1, -kHalfPi, kHalfPi, -kHalfPi, kHalfPi, 3},
    {"ENFORCEXMTRDR", "RdrXmtRdrAccess", 1, 0, 0, 0, 0, 0, 0},
    {"XMTRREFRACTEDLOS", "RefractedXmtrLineOfSight", 1, 0, 0, 0, 0, 0, 0},
};

QoWord SetSt(const char* p, QoWord d, QoWord a, QoErr& e) {
  return QoRmtKeywordSetter(p, d, a, kSt, std::size(kSt), e);
}
QoWord SetSar(const char* p, QoWord d, QoWord a, QoErr& e) {
  return QoRmtKeywordSetter(p, d, a, kSar, std::size(kSar), e);
}
QoWord SetBis(const char* p, QoWord d, QoWord a, QoErr& e) {
  return QoRmtKeywordSetter(p, d, a, kBis, std::size(kBis), e);
}

// The first two are the messages XmtTgtAccess sends to the transmitting radar around its nested
// access; the setters each pass their own keyword table to the shared routine.
const QoTMethod kRadar[] = {
    {"RemRadarConstraints", RemRadarConstraints, 0},
    {"AddRadarConstraints", AddRadarConstraints, 0},
    {"SetRdrSTConstraintIPC", SetSt, 0},
    {"SetRdrSARConstraintIPC", SetSar, 0},
    {"SetRdrBiSConstraintIPC", SetBis, 0},
};

// The argument is the radar record, not a path. Here an enabled search/track mode is required,
// while ValidPlace also accepts a radar with only SAR enabled.
QoWord ValidVehicle(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const auto* r = reinterpret_cast<const QoTRadar*>(arg);
  return r && St(r) ? 1 : 0;
}
QoWord ValidPlace(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const auto* r = reinterpret_cast<const QoTRadar*>(arg);
  return r && (St(r) || Sar(r)) ? 1 : 0;
}
const QoTMethod kValidVehicle[] = {{"ValidRadarAccessObj", ValidVehicle, 0}};
const QoTMethod kValidPlace[] = {{"ValidRadarAccessObj", ValidPlace, 0}};
const QoTMethod kValidOther[] = {{"ValidRadarAccessObj", QoUtAnswerZero, 0}};

template <size_t N>
const QoTMethod* Table(const QoTMethod (&t)[N], int32_t* count) {
  if (count) *count = static_cast<int32_t>(N);
  return t;
}

}  // namespace

void QoRdrRegisterConstraint(const char* name, QoTRdrAvailFn test, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_RDR_ERR_NULL;
    return;
  }
  // Sorted by name as entries are added, which the lookup depends on. The name is copied, so the
  // caller's text need not outlive the call.
  if (!Registry()) Registry() = QoUtListCreate(CnstFree, CnstCompare, QO_LIST_SORTED, err);
  if (!Registry()) return;
  auto* c = QoMMemNew<QoTRdrCnst>(err);
  if (!c) return;
  c->name = QoUtFileNewText(name);
  c->available = test;
  QoUtListAddEntry(c, Registry(), err);
}

void QoRdrRegisterConstraints(QoErr& err) {
  err = 0;
  // One failure does not stop the rest from being registered; the first error is the one reported.
  for (const AvailRow& r : kAvail) {
    QoErr e = 0;
    QoRdrRegisterConstraint(r.name, r.test, e);
    if (e && !err) err = e;
  }
}

void QoRdrRegisterCatalogue(QoTList* (*sets)(char), QoErr& err) {
  err = 0;
  for (const Row& r : kRows) {
    QoTIvEvaluator ev{};
    QoTIvPrepareFn prep = nullptr;
    QoTIvCleanupFn clean = nullptr;
    // Interval constraints get the Prepare and Cleanup pair, because they need the object paths.
    // Sampled ones work from the radar and target words in their arguments and need no
    // preparation.
    if (r.interval) {
      ev.interval = r.interval;
      prep = Prepare;
      clean = Cleanup;
    } else {
      ev.sampled = r.sampled;
    }
    const QoTIvValueForms f = QoIvCatalogueForms("Radar", r.name);
    QoErr e = 0;
    QoIvRegisterConstraintType(r.name, "Radar", ev, r.kind, r.dimension, prep, clean, f.reader,
                               f.printer, f.copy, f.free, r.priority, 0.34, 1, r.defaultPresent,
                               nullptr, r.states, sets ? sets(r.set) : nullptr, e);
    if (e && !err) err = e;
  }
}

void QoRdrFreeConstraints(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDestroy(Registry(), err);
  // Cleared so that lookups find nothing and a later registration starts a new list.
  Registry() = nullptr;
}

const QoTRdrCnst* QoRdrFindConstraint(const char* name) {
  QoTList* l = Registry();
  if (!l || !name) return nullptr;
  // sorted by name: a binary search keeps the filters cheap
  int32_t lo = 0, hi = l->count - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    auto* c = static_cast<const QoTRdrCnst*>(l->entries[mid]);
    const int cmp = std::strcmp(c->name, name);
    if (cmp == 0) return c;
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

int32_t QoRdrConstraintAvailable(const QoTRadar* r, const char* name) {
  const QoTRdrCnst* c = QoRdrFindConstraint(name);
  // Answers 0 only when the constraint is registered, has a test, and the test fails for the given
  // radar. Unknown names, which include the constraints common to all objects, and a null radar
  // give 1.
  return !c || !c->available || !r || c->available(r) ? 1 : 0;
}

const QoTMethod* QoRdrObjConstrMethods(int32_t* count) {
  // A copy of the general method table in which only two handlers are replaced, so the remaining
  // messages behave as for other objects. It is built once and is static, so the returned pointer
  // stays valid.
  static const std::vector<QoTMethod> t = [] {
    int32_t n = 0;
    const QoTMethod* plain = QoIvObjConstrMethods(&n);
    std::vector<QoTMethod> v(plain, plain + n);
    for (QoTMethod& m : v) {
      if (std::strcmp(m.name, "Constraints") == 0)
        m.handler = Constraints;
      else if (std::strcmp(m.name, "GetAvailConstraints") == 0)
        m.handler = GetAvailConstraints;
    }
    return v;
  }();
  if (count) *count = static_cast<int32_t>(t.size());
  return t.data();
}

const QoTMethod* QoRdrCnstMethods(int32_t* count) { return Table(kRadar, count); }
const QoTMethod* QoRdrValidVehicleMethods(int32_t* count) { return Table(kValidVehicle, count); }
const QoTMethod* QoRdrValidPlaceMethods(int32_t* count) { return Table(kValidPlace, count); }
const QoTMethod* QoRdrValidOtherMethods(int32_t* count) { return Table(kValidOther, count); }

// Evaluates a sampled constraint directly by name. An unknown name or an interval constraint gives
// 0.
double QoRdrCnstValue(const char* name, double time, QoTIvEvalArgs* args) {
  for (const Row& r : kRows)
    if (r.sampled && name && std::strcmp(r.name, name) == 0) return r.sampled(time, args);
  return 0.0;
}

double QoRdrCnstIntervals(const char* name, const char* path, QoTList* considered,
                          QoTIvEvalArgs* args, QoTList* result) {
  // The args must carry what QoRdrCnstPrepare returned; without it the interval functions leave
  // the result empty. An unknown name leaves the result as it was.
  for (const Row& r : kRows)
    if (r.interval && name && std::strcmp(r.name, name) == 0)
      return r.interval(path, considered, args, result);
  return 0.0;
}

void* QoRdrCnstPrepare(QoWord own, QoWord other, QoErr& err) { return Prepare(own, other, err); }
void QoRdrCnstCleanup(void* p, QoErr& err) { Cleanup(p, err); }
