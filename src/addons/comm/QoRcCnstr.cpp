// The receiver's link constraints: frequency, Doppler, received isotropic power, flux
// density, C/No, C/N, Eb/No and bit error rate of the link from the transmitter at the other
// end, evaluated at every sample of the access search without allocating.
#include "addons/comm/QoRcCnstr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "addons/comm/QoXmtr.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"

namespace {

constexpr int32_t kMaxLosses = 8;

// The number stays in the storage of the object that answered. An answer that comes with an error
// counts as none.
const double* Double(const char* path, const char* msg, QoWord arg, QoErr& err) {
  const QoWord a = ExecFirst(path, QO_LOCAL, msg, arg, err);
  return a && !err ? reinterpret_cast<const double*>(a) : nullptr;
}

// A failure after the allocation still returns the context, with err set, so that Cleanup can
// release what it already owns.
void* Prepare(QoWord ownData, QoWord otherData, QoErr& err) {
  err = 0;
  auto* c = QoMMemNew<QoTRcCommCnstrCtx>(err);
  if (!c) return nullptr;
  c->rcvrPath = QoUtGetInstPath(ownData, err);
  QoErr e = 0;
  c->xmtrPath = QoUtGetInstPath(otherData, e);
  if (!c->rcvrPath || !c->xmtrPath) {
    if (!err) err = e ? e : QO_XM_ERR_ARG;
    return c;
  }
  e = 0;
  // A failed GetModel or isSrcXmtr is no error here: the value becomes 0, and with source 0 the
  // link is treated as having no source transmitter.
  const QoWord model = ExecFirst(c->xmtrPath, QO_LOCAL, "GetModel", 0, e);
  c->model = model && !e ? *reinterpret_cast<const int32_t*>(model) : 0;
  e = 0;
  const QoWord src = ExecFirst(c->xmtrPath, QO_LOCAL, "isSrcXmtr", 0, e);
  c->source = src && !e ? *reinterpret_cast<const int32_t*>(src) : 0;
  // A re-transmitter ends here without an error. The fields below stay unfilled, and the
  // evaluators must test source before they use them.
  if (!c->source) return c;
  if (const double* f = Double(c->xmtrPath, "GetFrequency", 0, err)) c->frequency = *f;
  if (err) return c;
  // The transmitter's path goes along because an autoscaling receiver takes its bandwidth from
  // that transmitter.
  if (const double* b =
          Double(c->rcvrPath, "GetBandwidth", reinterpret_cast<QoWord>(c->xmtrPath), err))
    c->bandwidth = *b;
  if (err) return c;
  e = 0;
  c->modulation =
      reinterpret_cast<const QoTCoMod*>(ExecFirst(c->xmtrPath, QO_LOCAL, "GetModInfo", 0, e));
  const double* rate = Double(c->xmtrPath, "GetDataRate", 0, err);
  // More than one signal keeps log2 M above 0, which EbNo divides by, and a positive rate keeps
  // the symbol time finite.
  if (err || !c->modulation || !rate || !(*rate > 0) || !(c->modulation->numSignals > 1)) {
    if (!err) err = QO_XM_ERR_NO_MODULATION;
    return c;
  }
  // a transmitter without an antenna pattern radiates the same EIRP in every direction
  if (c->model != QO_XM_COMPLEX)
    if (const double* eirp = Double(c->xmtrPath, "GetEIRP", 0, e))
      c->eirpW = std::pow(10.0, *eirp / 10.0);
  // With M = 4 and 1000 bits/s this gives 2 bits per symbol and a symbol time of 0.002 s.
  c->bitsPerSymbol = std::log(c->modulation->numSignals) / std::log(2.0);
  c->symbolTimePerBit = c->bitsPerSymbol / *rate;
  c->losses = QoRfGetLossModelList(e);
  if (c->losses) QoRfLossModelsPrepare(c->losses, c->xmtrPath, c->rcvrPath, e);
  // models that cannot change this link's numbers are not run at every sample: gas without
  // absorption counts only through the sky noise of a receiver that computes its G/T, rain
  // only when both switches are on
  const auto* rcvr = reinterpret_cast<const QoTRcvr*>(ownData);
  // Entries are numbered from 1 and visited from the last down, so deleting one does not shift
  // those still to be visited.
  for (int32_t i = c->losses ? c->losses->count : 0; i >= 1; --i) {
    auto* m = static_cast<const QoTRfLossModel*>(QoUtListGetNthEntry(i, c->losses, e));
    const auto* lc = m ? static_cast<const QoTRfLossContext*>(m->context) : nullptr;
    // Free space loss and models without a context are kept, since nothing here can show them to
    // be idle.
    if (!m || m->fn == QoRfFreeSpaceLoss || !lc) continue;
    bool idle = false;
    if (m->fn == QoRfAtmosLoss)
      idle = !lc->env || (!lc->env->useGasAbsorbModel && (!rcvr || rcvr->model == QO_XM_SIMPLE));
    else if (m->fn == QoRfRainLoss)
      idle = !lc->env || !lc->rain || !lc->env->useRainModel || !lc->rain->rainModel;
    if (idle) QoUtListDeleteNthEntry(i, c->losses, e);
  }
  return c;
}

// Takes null and half-filled contexts. The modulation belongs to the transmitter and is left
// alone.
void Cleanup(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRcCommCnstrCtx*>(p);
  if (!c) return;
  QoErr e = 0;
  QoMMemFree(c->rcvrPath, e);
  QoMMemFree(c->xmtrPath, e);
  if (c->losses) QoUtListDelete(c->losses, e);
  QoMMemFree(c, e);
}

const QoTRcCommCnstrCtx* Ctx(const QoTIvEvalArgs* a) {
  return static_cast<const QoTRcCommCnstrCtx*>(a->prepared);
}

// The direct link: only the received frequency.
double Received(double t, QoTIvEvalArgs* a) {
  const QoTRcCommCnstrCtx* c = Ctx(a);
  // The leading 0 marks the input as having no receiver side, so the link stops before G/T and
  // needs no carrier power or losses.
  QoTRcLinkInput in{0, c->bandwidth, c->frequency, 0, 0, nullptr, 0, t, &a->own->cache};
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcvrLinkComputeParts(
      c->rcvrPath, reinterpret_cast<QoTRcvr*>(a->ownData), &in, QO_RC_LINK_FREQUENCY, e);
  return r ? r->frequency : c->frequency;
}

double Frequency(double t, QoTIvEvalArgs* a) {
  const QoTRcCommCnstrCtx* c = Ctx(a);
  if (!c || !c->source) return -1.0;
  return Received(t, a);
}

double Doppler(double t, QoTIvEvalArgs* a) {
  const QoTRcCommCnstrCtx* c = Ctx(a);
  if (!c || !c->source) return -1.0e10;
  // Sent minus received: 2.0e9 Hz sent and 1.99995e9 Hz received give +50000 Hz.
  return c->frequency - Received(t, a);
}

}  // namespace

const QoTRcLinkResult* QoRcCnstrPowerLink(double t, QoTIvEvalArgs* a, QoErr& err) {
  return QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_ALL, err);
}

// The result lies in the receiver's own link block, so the next link computed for that receiver
// overwrites it. Null can come back with err still 0, when there is no source or one end is
// absent.
const QoTRcLinkResult* QoRcCnstrPowerLinkParts(double t, QoTIvEvalArgs* a, uint32_t parts,
                                               QoErr& err) {
  err = 0;
  const QoTRcCommCnstrCtx* c = Ctx(a);
  if (!c || !c->source || !a->own || !a->other) return nullptr;
  double carrier = c->eirpW;
  if (c->model == QO_XM_COMPLEX) {
    // the transmitter's body axes at t applied to its line towards the receiver
    double m[9], dir[3];
    // m is stored row by row, so each component of dir is one row times the relative position. The
    // vector is not scaled to unit length.
    QoIvBodyRotation(&a->other->cache, t, m, err);
    const double* r = a->other->cache.relPosition;
    for (int k = 0; k < 3; ++k)
      dir[k] = m[3 * k] * r[0] + m[3 * k + 1] * r[1] + m[3 * k + 2] * r[2];
    const double* eirp = Double(c->xmtrPath, "GetEIRP", reinterpret_cast<QoWord>(dir), err);
    if (!eirp) return nullptr;
    // The link works in watts: an EIRP of 20 dBW becomes 100 W.
    carrier = std::pow(10.0, *eirp / 10.0);
  }
  QoTRfLossResult losses[kMaxLosses];
  int32_t n = 0;
  if (c->losses) {
    const QoTRfLinkSample s{c->xmtrPath, &a->other->cache, c->rcvrPath, &a->own->cache,
                            t,           c->frequency};
    // Errors from the losses are kept apart and do not stop the sample. The link is still computed
    // with the n losses obtained, so a result can come back together with an error.
    QoErr le = 0;
    n = QoRfComputeLossesInto(c->losses, &s, losses, kMaxLosses, le);
    if (le) err = le;
  }
  // The noise arriving with the carrier is 0 for a source, which makes C/(N+I) equal to C/N on
  // this link.
  QoTRcLinkInput in{1, c->bandwidth, c->frequency, carrier, 0, losses, n, t, &a->own->cache};
  QoErr le = 0;
  const QoTRcLinkResult* r =
      QoRcvrLinkComputeParts(c->rcvrPath, reinterpret_cast<QoTRcvr*>(a->ownData), &in, parts, le);
  if (le && !err) err = le;
  return r;
}

namespace {

// Zero or negative ratios give -1.0e6 instead of an infinity. That is still above the -1.0e10 the
// evaluators return when there is no link at all.
double Db(double x) { return x > 0 ? 10.0 * std::log10(x) : -1.0e6; }

// Each evaluator asks the link for what its value needs: the powers, or the ratios (no
// Doppler shift and no logarithm of the received power for C/N).
double IsoPower(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_POWER, e);
  return r ? r->isoPower : -1.0e10;
}
double Flux(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_POWER, e);
  return r ? r->fluxDensity : -1.0e10;
}
double CNo(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_RATIOS, e);
  // C/N times the bandwidth is C/No: a ratio of 10 in 1000 Hz gives 10000, or 40 dB. Ctx(a) is not
  // null here, because a result exists only with a context.
  return r ? Db(Ctx(a)->bandwidth * r->cn) : -1.0e10;
}
double CN(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_RATIOS, e);
  return r ? Db(r->cn) : -1.0e10;
}
// Es/No of the link's sample, or a negative value without one.
double EsNo(const QoTRcCommCnstrCtx* c, const QoTRcLinkResult* r, const QoTIvEvalArgs* a) {
  const auto* rcvr = reinterpret_cast<QoTRcvr*>(a->ownData);
  const double gld = rcvr ? rcvr->preDemodTotal : 0.0;
  // the receiver's linear pre-demodulation factor, kept for the access
  if (!c->preDemodSet || c->preDemodDb != gld) {
    auto* m = const_cast<QoTRcCommCnstrCtx*>(c);
    m->preDemodDb = gld;
    m->preDemodLinear = std::pow(10.0, gld / 10.0);
    m->preDemodSet = 1;
  }
  // r must not be null. A factor of 1, 2000 Hz, a C/N of 5 and a symbol time of 0.002 s give an
  // Es/No of 20; at 2 bits per symbol EbNo turns that into 10, or 10 dB.
  return c->preDemodLinear * c->bandwidth * r->cn * c->symbolTimePerBit;
}
double EbNo(double t, QoTIvEvalArgs* a) {
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_RATIOS, e);
  if (!r) return -1.0e10;
  const QoTRcCommCnstrCtx* c = Ctx(a);
  return Db(EsNo(c, r, a) / c->bitsPerSymbol);
}
double BitErrorRate(double t, QoTIvEvalArgs* a) {
  const QoTRcCommCnstrCtx* c = Ctx(a);
  // An error rate is better the lower it is, so a missing link answers 1, the worst rate, where
  // the other evaluators answer a very low number.
  if (!c || !c->source) return 1.0;
  QoErr e = 0;
  const QoTRcLinkResult* r = QoRcCnstrPowerLinkParts(t, a, QO_RC_LINK_RATIOS, e);
  if (!r) return 1.0;
  QoErr be = 0;
  const double ber = QoCoComputeBER(c->modulation, EsNo(c, r, a), be);
  // compared with the limits as the user set them: no limit is rewritten for the search
  return std::max(ber, 1.0e-25);
}

struct Row {
  const char* name;
  QoTIvSampledFn fn;
  int32_t dimension, priority;
  double step;
  uint32_t states;
};
// One table serves both the registration and the lookup by name, so a row added here is registered
// and can be evaluated by name at once.
const Row kRows[] = {
    {"Frequency", Frequency, 10, 4, 0.34, 1},
    {"Doppler", Doppler, 10, 5, 0.34, 1},
    {"RcvdIsoPwr", IsoPower, 9, 6, 0.034, 5},
    {"FluxDensity", Flux, 6, 7, 0.034, 5},
    {"C/No", CNo, 6, 8, 0.034, 5},
    {"C/N", CN, 6, 9, 0.034, 5},
    {"Eb/No", EbNo, 6, 10, 0.034, 5},
    {"BitErrorRate", BitErrorRate, 6, 11, 0.034, 5},
};

}  // namespace

// The name must match a row exactly, case included; an unknown name gives 0, which cannot be told
// from a real value of 0.
double QoRcCnstrValue(const char* name, double t, QoTIvEvalArgs* a) {
  for (const Row& r : kRows)
    if (std::strcmp(r.name, name) == 0) return r.fn(t, a);
  return 0.0;
}

void* QoRcCommCnstrPrepare(QoWord ownData, QoWord otherData, QoErr& err) {
  return Prepare(ownData, otherData, err);
}
void QoRcCommCnstrCleanup(void* ctx, QoErr& err) { Cleanup(ctx, err); }

void QoRcRegisterLinkConstraints(QoTList* (*sets)(char), QoErr& err) {
  err = 0;
  for (const Row& r : kRows) {
    QoTIvEvaluator ev{};
    ev.sampled = r.fn;
    const QoTIvValueForms f = QoIvCatalogueForms("Receiver", r.name);
    // Each row has its own error, so one failed registration does not stop the rest; the caller
    // gets the first error.
    QoErr e = 0;
    QoIvRegisterConstraintType(r.name, "Receiver", ev, QO_IV_KIND_MINMAX, r.dimension, Prepare,
                               Cleanup, f.reader, f.printer, f.copy, f.free, r.priority, r.step, 1,
                               0, nullptr, r.states, sets ? sets('M') : nullptr, e);
    if (e && !err) err = e;
  }
}
