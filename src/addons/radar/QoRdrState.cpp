// The radar state against one target at one time: the path geometries, the cross-section
// request, antenna gains, the environment, and the search/track and SAR performance.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "addons/radar/QoRdr.h"
#include "addons/radar/QoRdrRcs.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "math/QoUtInterp.h"

namespace {
constexpr const char* kSrc = "QoRdrState";
// One divided by the speed of light in metres per second, so a range in metres times this gives
// seconds.
constexpr double kInvC = 3.3356409519815204e-9;
constexpr double kPi = 3.14159265358979323846;

void Post(QoErr code, int line, const char* reason) {
  QoUtErrorPost(code, kSrc, line, nullptr, reason);
}

// Decibels of a power ratio: 100 gives 20. The argument has to be positive, since 0 gives minus
// infinity and a negative number gives NaN.
double Db(double x) { return 10.0 * std::log10(x); }
double Lin(double db) { return std::pow(10.0, db / 10.0); }

// The matrix is stored row by row. The output must not be the same array as the input, because v
// is still read after the first elements of out are written.
void MatVec(const double m[9], const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}
double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }

// The memory is not zeroed. Whatever fills the block has to write each field that is read later,
// including fields that do not apply to the chosen mode.
template <class T>
T* Block(QoErr& err) {
  return static_cast<T*>(QoMMemAllocNoZero(1, sizeof(T), err));
}

// The remembered index of the gain table lookups (shared by all tables).
int32_t g_gainIndex = 0;

// Pulse count m = ceil(x) capped at the largest int.
int32_t PulseCount(double x) {
  // The negated comparison also sends NaN to INT_MAX, which a plain greater-than test would let
  // through to an undefined cast. A value of 12.3 gives 13 pulses, and 0 or less gives 1.
  const double m = std::ceil(x);
  if (!(m < double(INT_MAX))) return INT_MAX;
  return m < 1.0 ? 1 : static_cast<int32_t>(m);
}

// The target's cross-section into the state's block; a target that answers none counts as
// 1 m^2 with no clutter.
void RcsRequest(const QoTRadar* radar, const char* targetPath, double lambda,
                const QoTRdrRcsGeom* g, QoTRdrRcsResult* out) {
  // The target writes straight into out through the pointer in into. If it reports an error, the
  // whole result is overwritten with the default, so nothing half written remains.
  QoTRdrRcsRequest req{lambda, radar, g};
  QoTRdrRcsInto into{&req, out};
  QoErr e = 0;
  if (targetPath)
    ExecFirst(targetPath, QO_LOCAL, "ComputeRCSInto", reinterpret_cast<QoWord>(&into), e);
  if (!targetPath || e) {
    *out = QoTRdrRcsResult{};
    out->clutterCoef = QO_RDR_VERY_LOW;
  }
}

// Keeps only "Atmos" and "Rain": the two attenuations the radar equation takes.
QoTList* AttenuationModels(const char* targetPath, const char* endPath) {
  if (!targetPath || !endPath) return nullptr;
  QoErr e = 0;
  QoTList* models = QoRfGetLossModelList(e);
  if (!models) return nullptr;
  // The list is counted from 1 and walked backwards, so removing an entry does not shift the ones
  // still to be visited.
  for (int32_t i = models->count; i >= 1; --i) {
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e));
    if (m && m->name && std::strcmp(m->name, "Atmos") != 0 && std::strcmp(m->name, "Rain") != 0) {
      void* gone = QoUtListRemoveNthEntry(i, models, e);
      QoRfLossModelFree(gone, e);
    }
  }
  e = 0;
  // Preparation ties the models to these two end points, so the list serves this path only. A
  // failed or empty list is destroyed and becomes null, which PathAttenuation counts as 0 dB.
  QoRfLossModelsPrepare(models, targetPath, endPath, e);
  if (e || models->count == 0) {
    QoUtListDestroy(models, e);
    return nullptr;
  }
  return models;
}

// dB of the factors of the prepared models for one path.
double PathAttenuation(QoTList* models, const char* targetPath, const QoTIvStateCache* tc,
                       const char* endPath, const QoTIvStateCache* rc, double time,
                       double frequency, QoErr& err) {
  // The factors multiply, so their decibels add: 0.5 and 0.8 give about -3.01 and -0.97, together
  // -3.98 dB. Losses come out negative and are added to the signal power. A factor of 0 or less is
  // skipped, as it has no logarithm.
  err = 0;
  if (!models || !targetPath || !endPath) return 0.0;
  QoTRfLinkSample s{targetPath, tc, endPath, rc, time, frequency};
  QoTRfLossResult res[16];
  const int32_t n = QoRfComputeLossesInto(models, &s, res, 16, err);
  if (err) return 0.0;
  double att = 0.0;
  for (int32_t i = 0; i < n; ++i)
    if (res[i].name && res[i].factor > 0) att += Db(res[i].factor);
  return att;
}

void Environment(const QoTRadar* radar, const QoTRdrState* st, double lambda,
                 const QoTRdrLinkCtx* link, QoTRdrEnv* env, QoErr& err) {
  // Turns the geometries, the cross-section and the gains of a state into the figures both
  // performance models use. For a bistatic radar the rates and speeds are averaged over the two
  // paths, while the ranges and travel times are summed.
  err = 0;
  const QoTRdrSystem* sys = radar->system;
  const QoTRdrGeom* r = st->rcvGeom;
  const QoTRdrGeom* t = st->xmtGeom;
  const bool bistatic = t != nullptr;
  if (bistatic) {
    env->rangeSum = r->range + t->range;
    env->propTimeSum = r->propTime + t->propTime;
    // Closure is positive while the target approaches. Range rates of -100 and -50 give a closure
    // of 75.
    env->closure = -(r->rangeRate + t->rangeRate) / 2.0;
    env->mlcVelocity =
        (std::cos(r->coneAngle) * r->platformSpeed + std::cos(t->coneAngle) * t->platformSpeed) /
        2.0;
    env->aspectRate = std::fabs(r->angleRate + t->angleRate) / 2.0;
    env->platformSpeed = (r->platformSpeed + t->platformSpeed) / 2.0;
  } else {
    // A monostatic signal covers the same path out and back, so range and travel time are doubled
    // to match the sums of the bistatic case.
    env->rangeSum = 2.0 * r->range;
    env->propTimeSum = 2.0 * r->propTime;
    env->closure = -r->rangeRate;
    env->mlcVelocity = std::cos(r->coneAngle) * r->platformSpeed;
    env->aspectRate = std::fabs(r->angleRate);
    env->platformSpeed = r->platformSpeed;
  }
  QoRdrNoise(sys, env);

  // Propagation losses of the RF environment.
  const double f = QO_RDR_C / lambda;
  env->rcvPropAtten = 0.0;
  env->xmtPropAtten = 0.0;
  if (link) {
    env->rcvPropAtten = PathAttenuation(link->rcvModels, link->targetPath, &r->toCache,
                                        link->radarPath, &r->fromCache, st->time, f, err);
    if (!err && bistatic)
      env->xmtPropAtten = PathAttenuation(link->xmtModels, link->targetPath, &t->toCache,
                                          link->xmtPath, &t->fromCache, st->time, f, err);
  }
  // The monostatic paths are the same, so one attenuation serves both directions and enters the
  // signal power twice.
  if (!bistatic) env->xmtPropAtten = env->rcvPropAtten;
  if (err) return;

  const double sigma = st->rcsResult ? st->rcsResult->value : 0.0;
  const double gr = st->rcvGain ? st->rcvGain->gain : 0.0;
  double pt = sys->peakPower, gt = gr, rt = r->range;
  // The transmitter supplies the power, the gain and the outgoing range. The loss totals further
  // down are taken from the receiving radar's own system.
  if (bistatic) {
    pt = sys->xmtRadar && sys->xmtRadar->system ? sys->xmtRadar->system->peakPower : sys->peakPower;
    gt = st->xmtGain ? st->xmtGain->gain : 0.0;
    rt = t->range;
  }
  // The radar equation in decibels. With a wavelength of 0.1 m and both ranges 1000 m the bracket
  // is about 5.04e-18, or -173 dB. A power of 60, two gains of 30, a cross-section of 0 and no
  // losses then give about -53 dB.
  const double fourPi3 = std::pow(4.0 * kPi, 3.0);
  env->signalPower =
      pt + gt + gr + sigma + Db(lambda * lambda / (fourPi3 * rt * rt * r->range * r->range)) +
      sys->postXmtGainLossTotal + env->rcvPropAtten + env->xmtPropAtten + sys->rcvTranLineLoss;
}

// A block the level needs, kept or made; one it does not need, freed.
template <class T>
void Need(T*& p, bool need, QoErr& err) {
  // Existing blocks are reused when a state is computed again. Those the level does not ask for
  // are freed and nulled, so results from an earlier, higher level cannot be mistaken for current
  // ones. After an error nothing more is allocated.
  if (!need) {
    QoErr e = 0;
    QoMMemFree(p, e);
    p = nullptr;
  } else if (!p && !err) {
    p = Block<T>(err);
  }
}

// An end without attitude tables has no quaternion in its cache: its body axes are the
// frame of its positions.
void BodyRotation(const QoTIvStateCache* c, double time, double out[9], QoErr& err) {
  // A quaternion of four zeros is no rotation at all, so it marks missing attitude. Indices 0, 4
  // and 8 are the diagonal of the matrix, which makes the result the identity.
  const double* q = c->attitude;
  if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0) {
    for (int i = 0; i < 9; ++i) out[i] = i % 4 == 0 ? 1.0 : 0.0;
    err = 0;
    return;
  }
  QoIvBodyRotation(c, time, out, err);
}

}  // namespace

// Wraps x into the interval from -v to v, as a pulsed radar sees a velocity. With v 100, 250 folds
// to 50, 150 to -50 and -150 to 50. fmod keeps the sign of x, which is why both sides need a
// correction. v must not be 0.
double QoRdrFold(double x, double v) {
  double r = std::fmod(x, 2.0 * v);
  if (r > v)
    r -= 2.0 * v;
  else if (r < -v)
    r += 2.0 * v;
  return r;
}

void QoRdrNoise(const QoTRdrSystem* s, QoTRdrEnv* env) {
  // Losses are stored as negative decibels, so the sign is turned to get a factor of at least 1:
  // -3 dB gives about 2.
  const double lline = Lin(-s->rcvTranLineLoss);
  const double lohm = Lin(-s->antennaOhmicLoss);
  const double F = Lin(s->noiseFigure);
  env->antennaTemp = QO_RF_T0;
  // The ohmic loss weakens the outside noise by lohm and adds noise at the antenna's own
  // temperature for the remaining share. With no loss, lohm is 1 and the second term disappears.
  const double tant = QO_RF_T0 / lohm + (1.0 - 1.0 / lohm) * s->antennaThermalTemp;
  // The line adds its own noise and, standing ahead of the receiver, magnifies the receiver's
  // contribution. Without losses, a noise figure of 3 dB gives about twice QO_RF_T0.
  env->systemTemp = tant + (lline - 1.0) * s->rcvTranLineTemp + lline * (F - 1.0) * QO_RF_T0;
  // Noise power for a bandwidth of 1 Hz. The performance functions add the decibels of their own
  // bandwidth to it.
  env->noiseDensity = QO_RDR_BOLTZMANN_DB + Db(env->systemTemp);
}

// Computes one path from a radar end to the target. QoRdrComputeState calls it once for the
// receiver and once for a separate transmitter. An error return leaves the block partly filled, so
// its contents must then not be used.
void QoRdrGeometry(const QoTRfRefraction* refraction, double time, const QoTIvDynStateData* from,
                   const QoTIvDynStateData* to, QoTRdrGeom* g, QoErr& err) {
  err = 0;
  if (!from || !to || !g) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no state tables or geometry block");
    return;
  }
  QoIvStateCacheClear(&g->fromCache, err);
  QoIvStateCacheClear(&g->toCache, err);
  // the target at t plus the light time, converged well below a millimetre of range
  QoIvRelativeStateTol(time, from, to, 1, &g->fromCache, &g->toCache, 1e-11, err);
  if (err) return;
  // The lower limit also keeps the later divisions by range and its use in the radar equation away
  // from 0.
  if (g->fromCache.range < 0.1) {
    err = QO_RDR_ERR_RANGE;
    Post(err, __LINE__, "the radar and its target are closer than 0.1 m");
    return;
  }
  double rotTo[9], rotFrom[9];
  BodyRotation(&g->toCache, time, rotTo, err);
  if (err) return;
  BodyRotation(&g->fromCache, time, rotFrom, err);
  if (err) return;
  // The same line is expressed in two sets of axes. losTo, in the target's body axes, gives the
  // cross-section direction, while losFrom, in the radar's body axes, is used for the antenna gain
  // and the cone angle.
  MatVec(rotTo, g->toCache.relPosition, g->losTo);
  MatVec(rotFrom, g->fromCache.relPosition, g->losFrom);
  g->range = Mag(g->losTo);
  const double rp = Mag(g->fromCache.relPosition);
  // The relative velocity projected on the line of sight. A position of (1000, 0, 0) with a
  // velocity of (-50, 10, 0) gives -50, so a closing target has a negative rate.
  g->rangeRate = rp > 0 ? Dot(g->fromCache.relPosition, g->fromCache.relVelocity) / rp : 0.0;
  double vTo[3];
  MatVec(rotTo, g->toCache.relVelocity, vTo);
  // The squared length in the body xy plane is the divisor of the azimuth rate. A losTo of (1000,
  // 0, 0) with a velocity of (0, 20, 0) gives -0.02 radians per second.
  const double xy2 = g->losTo[0] * g->losTo[0] + g->losTo[1] * g->losTo[1];
  // a target on its own body z axis sees no azimuth motion to speak of
  g->angleRate = xy2 > 0 ? -(g->losTo[0] * vTo[1] - g->losTo[1] * vTo[0]) / xy2 : 0.0;
  const double lf = Mag(g->losFrom);
  // The angle between the line of sight and the radar's body x axis. Rounding can push the ratio
  // slightly past 1, where acos would return NaN, so it is clamped.
  g->coneAngle = std::acos(std::clamp(lf > 0 ? g->losFrom[0] / lf : 1.0, -1.0, 1.0));
  double vel[3];
  // With frame 1 and a central body, position and velocity are turned into the body-fixed frame.
  // The platform speed is then measured against the ground and leaves out the rotation of the
  // central body.
  if (g->fromCache.frame == 1 && g->fromCache.centralBody) {
    QoAsCbInertialToFixed1Pt(g->fromCache.centralBody, g->fromCache.position, g->fromCache.velocity,
                             time, g->fromFixedPos, vel, err);
    if (err) return;
  } else {
    std::memcpy(g->fromFixedPos, g->fromCache.position, sizeof g->fromFixedPos);
    std::memcpy(vel, g->fromCache.velocity, sizeof vel);
  }
  g->platformSpeed = Mag(vel);
  // Only the target's fixed position is needed, for the refracted elevation. The converted
  // velocity is discarded.
  if (g->toCache.frame == 1 && g->toCache.centralBody) {
    double v2[3];
    QoAsCbInertialToFixed1Pt(g->toCache.centralBody, g->toCache.position, g->toCache.velocity, time,
                             g->toFixedPos, v2, err);
    if (err) return;
  } else {
    std::memcpy(g->toFixedPos, g->toCache.position, sizeof g->toFixedPos);
  }
  g->propTime = g->range * kInvC;
  g->refractedElev = 0.0;
  // The refracted elevation stays 0 unless a model with an elevation function and a central body
  // are both present, so 0 can also mean that it was not computed.
  if (refraction && refraction->model && refraction->model->elevation && g->fromCache.centralBody) {
    g->refractedElev = QoRfRefractedElevation(refraction, g->fromCache.centralBody, g->fromFixedPos,
                                              g->toFixedPos, err);
  }
}

void QoRdrAntennaGain(const QoTAntenna* antenna, const QoTRdrGeom* g, double wavelength,
                      double time, QoTRdrAntGain* out, QoErr& err) {
  err = 0;
  if (!out || !g) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no geometry or gain block");
    return;
  }
  out->coordSys = 0;
  out->angle1 = out->angle2 = 0.0;
  // The gain is set to a very low value as well as the error, so the block holds a defined number
  // even if the error is ignored.
  if (!antenna || !antenna->type) {
    out->gain = QO_RDR_VERY_LOW;
    err = QO_RDR_ERR_NO_ANTENNA;
    Post(err, __LINE__, "the radar has no antenna");
    return;
  }
  QoTAntGainQuery q{};
  q.time = time;
  q.frequency = QO_RDR_C / wavelength;
  // The direction is turned from the radar's body axes to the antenna's axes first, because both
  // the angles and the gain query are expressed in those.
  QoAntennaBodyToAnt(antenna, g->losFrom, q.direction, err);
  if (err) return;
  double ang[3];
  QoAntennaVecToAngles(antenna, q.direction, ang, err);
  if (err) return;
  out->coordSys = antenna->type->coordCode;
  out->angle1 = ang[0];
  out->angle2 = ang[1];
  out->gain = QoAntennaGain(antenna, &q, err);
}

void QoRdrGainTableResetIndex() { g_gainIndex = 0; }

// Finds how many pulses supply the gain missing between snr1 and the goal. The gains have to be in
// ascending order, because the search walks up or down from the last index used.
void QoRdrGainTableLookup(const QoTRdrGainPoints* p, double snr1, double goal, int32_t* pulses,
                          double* integratedSnr, QoErr& err) {
  err = 0;
  if (!p || p->count < 1 || !p->pulses || !p->gains || !pulses || !integratedSnr) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no gain table points");
    return;
  }
  const double g = goal - snr1;
  const int32_t last = p->count - 1;
  // The remembered index may come from a longer table, so it is clamped before use. It is only a
  // starting point: the two loops settle on the first entry whose gain reaches g, or on the last
  // entry.
  int32_t i = std::clamp(g_gainIndex, 0, last);
  while (i > 0 && g < p->gains[i]) --i;
  while (i < last && p->gains[i] < g) ++i;
  g_gainIndex = i;
  if (!p->interpolate || i == 0 || (i == last && g > p->gains[i])) {
    *pulses = p->pulses[i];
    *integratedSnr = p->gains[i] + snr1;
    return;
  }
  // Take pulses 10 and 100 with gains 8 and 15, and a needed gain of 10. The interpolated count is
  // 35.7, which rounds up to 36. Without interpolation the entry itself would be returned, 100
  // pulses with a gain of 15.
  double n = 0;
  QoUtInterpLinear(g, p->gains[i - 1], double(p->pulses[i - 1]), p->gains[i], double(p->pulses[i]),
                   &n, err);
  if (err) return;
  // Pulses are whole, so the gain is interpolated again at the rounded count. In the example 36
  // pulses give about 10.02, and the reported ratio then matches the reported pulses.
  const double m = std::ceil(n);
  double gi = 0;
  QoUtInterpLinear(m, double(p->pulses[i - 1]), p->gains[i - 1], double(p->pulses[i]), p->gains[i],
                   &gi, err);
  if (err) return;
  *pulses = m < double(INT_MAX) ? static_cast<int32_t>(m) : INT_MAX;
  *integratedSnr = gi + snr1;
}

// snr1 in the output block is an input here: the caller has to set it before the call. The
// function fills in the pulse count, the integrated ratio and the integration time.
void QoRdrPulseIntegrate(const QoTRdrSrchTrk* st, QoTRdrSrchTrkPerf* out, QoErr& err) {
  err = 0;
  if (!st || !out) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no search/track record or performance block");
    return;
  }
  const double snr1 = out->snr1, G = st->goalSnr, tau = st->pulseWidth, prf = st->prf;
  // For a continuous wave snr1 refers to a bandwidth of 1 Hz, or one second, so time takes the
  // place of the pulse count. A shortfall of 7 dB needs about 5 seconds.
  if (st->mode == 1) {
    out->pulsesIntegrated = 1;
    if (st->intGainMode == 1) {
      out->integratedSnr = snr1 + Db(st->goalTime);
      out->integrationTime = st->goalTime;
    } else {
      out->integratedSnr = G;
      out->integrationTime = Lin(G - snr1);
    }
    return;
  }
  // An efficiency or exponent that is not positive, or a table that cannot serve, falls
  // back to the perfect integrator rather than -inf dB or a division by 0.
  int32_t flag = st->intGainFlag;
  // Writing the test as not greater than 0 also catches NaN.
  if ((flag == 1 && !(st->intGainVal > 0)) || (flag == 2 && !(st->intGainExp > 0))) flag = 0;
  const bool tableUsable =
      st->gainTable && st->gainTable->points && st->gainTable->points->count > 0;
  // The table answers only how many pulses reach a goal, so a fixed pulse count uses the perfect
  // integrator instead.
  if (flag == 3 && (!tableUsable || st->intGainMode == 1)) flag = 0;
  if (st->intGainMode == 1) {
    const int32_t n = st->goalPulses;
    out->pulsesIntegrated = n;
    // There are n - 1 intervals between n pulses, plus the length of the last one. Ten pulses at
    // 1000 Hz of 1 microsecond each take 9.001 ms. In decibels ten pulses gain 10 if perfect, or
    // about 7 with an efficiency of 0.5.
    out->integrationTime = (n - 1) / prf + tau;
    if (flag == 1)
      out->integratedSnr = snr1 + Db(st->intGainVal) + Db(n);
    else if (flag == 2)
      out->integratedSnr = snr1 + st->intGainExp * Db(n);
    else
      out->integratedSnr = snr1 + Db(n);
    return;
  }
  // One pulse already exceeds the goal, so the integrator is skipped and neither efficiency nor
  // exponent is applied.
  if (snr1 > G) {
    out->pulsesIntegrated = 1;
    out->integratedSnr = snr1;
    out->integrationTime = tau;
    return;
  }
  int32_t m = 1;
  switch (flag) {
    case 1:
      // The pulses have to make up for the efficiency too. A shortfall of 5 dB at 0.5 needs 6.32,
      // so 7 pulses, which gain 8.45 - 3.01 = 5.44 dB.
      m = PulseCount(Lin(G - snr1 - Db(st->intGainVal)));
      out->integratedSnr = snr1 + Db(st->intGainVal) + Db(m);
      break;
    case 2:
      // The gain grows as the count raised to the exponent, so the count is found with the inverse
      // power. A shortfall of 5 dB at 0.7 needs 5.18, so 6 pulses, which gain 5.45 dB.
      m = PulseCount(std::pow(10.0, (G - snr1) / (10.0 * st->intGainExp)));
      out->integratedSnr = snr1 + st->intGainExp * Db(m);
      break;
    case 3: {
      double isnr = 0;
      QoRdrGainTableLookup(st->gainTable->points, snr1, G, &m, &isnr, err);
      if (err) return;
      out->integratedSnr = isnr;
      break;
    }
    default:
      // A shortfall of 5 dB needs 3.16, so 4 pulses, which gain 6.02 dB. Rounding up means the
      // goal is met or slightly exceeded, unless the count hits its cap.
      m = PulseCount(Lin(G - snr1));
      out->integratedSnr = snr1 + Db(m);
      break;
  }
  out->pulsesIntegrated = m;
  out->integrationTime = (m - 1) / prf + tau;
}

void QoRdrSrchTrkPerformance(const QoTRdrSrchTrk* st, const QoTRdrEnv* env, QoTRdrSrchTrkPerf* out,
                             QoErr& err) {
  err = 0;
  if (!st || !env || !out) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no search/track record, environment or performance block");
    return;
  }
  // The block arrives without being zeroed and an error can end the function early, so it is
  // cleared before anything else.
  std::memset(out, 0, sizeof *out);
  const bool cw = st->mode == 1;
  // A pulse is received with a bandwidth of one over its width, so the width must not be 0. A
  // continuous wave starts with 1 Hz, because its integration time is not known until
  // QoRdrPulseIntegrate has run.
  out->noiseBandwidth = cw ? 1.0 : 1.0 / st->pulseWidth;
  out->noisePower = env->noiseDensity + Db(out->noiseBandwidth);
  out->snr1 = env->signalPower - out->noisePower;
  QoRdrPulseIntegrate(st, out, err);
  if (err) return;
  if (cw) {
    // Now that the time is known, the reported bandwidth and noise power are brought in line with
    // it. snr1 keeps its 1 Hz meaning.
    out->noiseBandwidth = 1.0 / out->integrationTime;
    out->noisePower = env->noiseDensity + Db(out->noiseBandwidth);
  }
  out->dwellTime = out->integrationTime + env->propTimeSum;
  if (!cw) {
    // Range sums cover both ways, so they are compared with twice the unambiguous range. With 150
    // km, a sum of 340 km appears as 40 km and is flagged as ambiguous.
    const double vu = st->unambigVel, ru = st->unambigRng;
    out->apparentTgtVelocity = QoRdrFold(env->closure, vu);
    out->velocityUnambiguous = std::fabs(env->closure) < vu ? 1 : 0;
    out->apparentMlcVelocity = QoRdrFold(env->mlcVelocity, vu);
    out->rangeUnambiguous = env->rangeSum < 2.0 * ru ? 1 : 0;
    out->apparentRangeSum = std::fmod(env->rangeSum, 2.0 * ru);
  } else {
    // Without pulses there is no velocity folding, so the true values are passed on. There is also
    // no pulse timing to measure range with, hence the 0 for the range fields.
    out->apparentTgtVelocity = env->closure;
    out->apparentMlcVelocity = env->mlcVelocity;
    out->velocityUnambiguous = 1;
    out->rangeUnambiguous = 0;
    out->apparentRangeSum = 0.0;
  }
  // The filter width is centred on the clutter velocity, so half of it lies on each side: a width
  // of 10 hides targets within 5. Both velocities have been folded by this point, so a fast target
  // can fold into the notch.
  out->inMlcNotch = st->mlcFilter && std::fabs(out->apparentMlcVelocity -
                                               out->apparentTgtVelocity) < st->mlcFilterBW / 2.0;
  out->inSlcNotch = st->slcFilter && std::fabs(out->apparentMlcVelocity) < st->slcFilterBW / 2.0;
  // Fixed ground cannot close faster than the platform itself moves, so a target with a higher
  // closure lies outside the clutter. This is judged on the true closure and only when that
  // velocity is unambiguous.
  out->clearOfSlc = out->velocityUnambiguous && std::fabs(env->closure) > env->platformSpeed;
}

void QoRdrSarPerformance(const QoTRdrSar* sar, const QoTRdrEnv* env, const QoTRdrRcsGeom* rg,
                         const QoTRdrRcsResult* rcs, double wavelength, QoTRdrSarPerf* out,
                         QoErr& err) {
  err = 0;
  if (!sar || !env || !rg || !rcs || !out) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no SAR record, environment, cross-section or performance block");
    return;
  }
  const double w = env->aspectRate;
  // Imaging depends on the aspect angle changing, and this rate is a divisor below. Without motion
  // the function returns unreachable resolutions and very low ratios, and does not report an
  // error.
  if (w < 1e-12) {
    out->timeResolutionProd = out->integrationTime = out->azimuthResolution =
        out->groundRangeResolution = QO_RDR_UNREACHABLE;
    out->maxSceneWidth = out->areaRate = out->noiseBandwidth = out->noisePower = 0.0;
    out->snr = out->scr = out->cnr = out->ptcr = out->addNoiseCoef = QO_RDR_VERY_LOW;
    return;
  }
  // Integration time multiplied by azimuth resolution is constant for a geometry, so fixing one
  // gives the other. A wavelength of 0.03, a factor of 1 and a rate of 0.001 give 15: a resolution
  // of 1 m takes 15 s, and 5 s gives 3 m.
  out->timeResolutionProd = wavelength * sar->azBroadFactor / (2.0 * w);
  out->noiseBandwidth = sar->bandwidth;
  out->noisePower = env->noiseDensity + Db(sar->bandwidth);
  if (sar->sarMode == 1) {
    out->integrationTime = sar->integrationTime;
    out->azimuthResolution = out->timeResolutionProd / out->integrationTime;
  } else {
    out->azimuthResolution = sar->azimuthResolution;
    out->integrationTime = out->timeResolutionProd / out->azimuthResolution;
  }
  // The repetition frequency times the integration time is the number of pulses, whose decibels
  // are added as a perfect integration gain.
  out->snr = env->signalPower + Db(sar->prf * out->integrationTime) - out->noisePower;
  const double cosPsi = std::cos(rg->elevation);
  // grazing paths keep a finite clutter cell
  const double cell = out->azimuthResolution * sar->rangeResolution / std::max(cosPsi, 1e-8);
  const double sigma = rcs->value, sigma0 = rcs->clutterCoef;
  // The clutter coefficient is per unit area, so the cell area is added to it in decibels. A
  // target of 10, a coefficient of -20 and a cell of 100 square metres give a ratio of 10 dB.
  out->scr = sigma - sigma0 - Db(cell);
  out->cnr = out->snr - out->scr;
  out->addNoiseCoef = sigma0 - out->cnr;
  // Sums of powers cannot be formed in decibels, so the terms are converted to linear values
  // first. A noise term above 1e12 skips the division and reports the lowest value.
  const double M = Lin(sar->multNoiseRatio), s0 = Lin(sigma0), stl = Lin(sigma),
               ne = Lin(out->addNoiseCoef);
  out->ptcr = ne <= 1e12 ? Db((stl / cell + M * s0 + ne) / ((M + 1.0) * s0 + ne)) : QO_RDR_LOWEST;
  // The broadening factor is part of timeResolutionProd and is divided out again here. With the
  // product of 15 from before, a factor of 1 and 1000 Hz, the width is 15000 m.
  out->maxSceneWidth = out->timeResolutionProd * sar->prf / sar->azBroadFactor;
  if (cosPsi > 1e-8) {
    out->groundRangeResolution = sar->rangeResolution / cosPsi;
    out->areaRate = sar->sceneDepth * out->maxSceneWidth / (cosPsi * out->integrationTime);
  } else {
    out->groundRangeResolution = QO_RDR_UNREACHABLE;
    out->areaRate = 0.0;
  }
}

// Releases the computed blocks but keeps the state record, its time and its table pointers.
// Clearing the same state twice is allowed, since each pointer is nulled after its block is freed.
// A null state is accepted without an error.
void QoRdrStateClear(QoTRdrState* s, QoErr& err) {
  err = 0;
  if (!s) return;
  QoErr e = 0;
  for (void** p : {reinterpret_cast<void**>(&s->rcvGeom), reinterpret_cast<void**>(&s->xmtGeom),
                   reinterpret_cast<void**>(&s->env), reinterpret_cast<void**>(&s->rcvGain),
                   reinterpret_cast<void**>(&s->xmtGain), reinterpret_cast<void**>(&s->rcsGeom),
                   reinterpret_cast<void**>(&s->rcsResult), reinterpret_cast<void**>(&s->sar),
                   reinterpret_cast<void**>(&s->srchTrk)}) {
    QoMMemFree(*p, e);
    *p = nullptr;
  }
}

void QoRdrStateFree(QoTRdrState* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no radar state to free");
    return;
  }
  // The blocks have to go first, because their pointers are stored in the record freed below.
  QoRdrStateClear(s, err);
  QoErr e = 0;
  QoMMemFree(s, e);
}

QoTRdrLinkCtx* QoRdrLinkCtxNew(const char* radarPath, const char* targetPath, const char* xmtPath,
                               QoErr& err) {
  err = 0;
  auto* c = QoMMemNew<QoTRdrLinkCtx>(err);
  if (!c) return nullptr;
  QoErr e = 0;
  // The context owns copies of the paths, so callers may free theirs straight afterwards. A null
  // path stays null.
  auto dup = [&](const char* p) { return p ? QoUtFileNewText(p) : nullptr; };
  c->radarPath = dup(radarPath);
  c->targetPath = dup(targetPath);
  c->xmtPath = dup(xmtPath);
  // The loss models are prepared once per target here and can then serve many times through the
  // link argument of QoRdrComputeState. There is a second list only when a transmitter path is
  // given.
  c->rcvModels = AttenuationModels(targetPath, radarPath);
  c->xmtModels = xmtPath ? AttenuationModels(targetPath, xmtPath) : nullptr;
  (void)e;
  return c;
}

// Everything the context holds is its own, so all of it is released here. Null is accepted without
// an error.
void QoRdrLinkCtxFree(QoTRdrLinkCtx* c, QoErr& err) {
  err = 0;
  if (!c) return;
  QoErr e = 0;
  QoMMemFree(c->radarPath, e);
  QoMMemFree(c->targetPath, e);
  QoMMemFree(c->xmtPath, e);
  if (c->rcvModels) QoUtListDestroy(c->rcvModels, e);
  if (c->xmtModels) QoUtListDestroy(c->xmtModels, e);
  QoMMemFree(c, e);
}

// level selects the work: 0 the receive path, 1 the transmit path of a bistatic radar, 2 both, 3
// adds the cross-section, 4 the gains, 5 the environment. On top of that 6 adds SAR, 7
// search/track and 8 both. Each stage reads the blocks of those before it, so their order must be
// kept.
void QoRdrComputeState(const QoTRadar* radar, double time, QoWord target,
                       const QoTIvDynStateData* radarTables, const QoTIvDynStateData* targetTables,
                       const QoTIvDynStateData* xmtTables, int32_t level, QoTRdrState* st,
                       QoErr& err, const QoTRdrLinkCtx* link) {
  err = 0;
  if (!radar || !radar->system || !st) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, "no radar record or state");
    return;
  }
  st->time = time;
  st->target = target;
  st->radarTables = radarTables;
  st->targetTables = targetTables;
  st->xmtTables = xmtTables;
  const QoTRdrSystem* sys = radar->system;
  const QoTRadar* xmt = !sys->monostatic ? sys->xmtRadar : nullptr;
  // A radar set to bistatic whose transmitter is not available is computed as monostatic, with its
  // own wavelength and power.
  const bool bistatic = xmt && xmt->system;

  const bool rcv = level == 0 || level >= 2;
  const bool xg = bistatic && (level == 1 || level >= 2);
  Need(st->rcvGeom, rcv, err);
  Need(st->xmtGeom, xg, err);
  Need(st->rcsGeom, level >= 3, err);
  Need(st->rcsResult, level >= 3, err);
  Need(st->rcvGain, level >= 4, err);
  Need(st->xmtGain, level >= 4 && xg, err);
  Need(st->env, level >= 5, err);
  Need(st->sar, level == 6 || level == 8, err);
  Need(st->srchTrk, level == 7 || level == 8, err);

  // a state asked for without its target's context makes one for itself
  QoTRdrLinkCtx* own = nullptr;
  // Callers that compute many times should pass a link, since this one is built and freed within a
  // single call. Levels below 3 use neither target path nor loss models.
  if (!err && !link && level >= 3) {
    QoErr e = 0;
    char* rp = QoUtGetInstPath(reinterpret_cast<QoWord>(radar), e);
    e = 0;
    char* tp = target ? QoUtGetInstPath(target, e) : nullptr;
    e = 0;
    char* xp = bistatic ? QoUtGetInstPath(reinterpret_cast<QoWord>(xmt), e) : nullptr;
    own = QoRdrLinkCtxNew(rp, tp, xp, e);
    // The new context has copied the three paths, so they can be freed before it is used.
    QoMMemFree(rp, e);
    QoMMemFree(tp, e);
    QoMMemFree(xp, e);
    link = own;
  }

  if (!err && rcv)
    QoRdrGeometry(&radar->refraction, time, radarTables, targetTables, st->rcvGeom, err);
  if (!err && xg) QoRdrGeometry(&xmt->refraction, time, xmtTables, targetTables, st->xmtGeom, err);
  // The signal has the wavelength of whichever radar transmits it, and the receiver's gain is
  // computed with it as well.
  double lambda = bistatic ? xmt->system->wavelength : sys->wavelength;
  if (!err && level >= 3) {
    QoTRdrRcsGeom* rg = st->rcsGeom;
    // For a bistatic radar the target is viewed along the mean of its two lines of sight. Lines of
    // (1000, 0, 0) and (0, 1000, 0) give an angle of 90 degrees, a direction of (500, 500, 0) and
    // an azimuth of 45 degrees.
    if (st->xmtGeom) {
      const double* a = st->rcvGeom->losTo;
      const double* b = st->xmtGeom->losTo;
      const double ma = Mag(a), mb = Mag(b);
      rg->bistaticAngle =
          ma > 0 && mb > 0 ? std::acos(std::clamp(Dot(a, b) / (ma * mb), -1.0, 1.0)) : 0.0;
      for (int i = 0; i < 3; ++i) rg->direction[i] = 0.5 * (a[i] + b[i]);
    } else {
      std::memcpy(rg->direction, st->rcvGeom->losTo, sizeof rg->direction);
      rg->bistaticAngle = 0.0;
    }
    // The direction is not a unit vector, so its length is needed for the elevation. A length of 0
    // gives an elevation of 0 rather than a division by 0.
    const double m = Mag(rg->direction);
    rg->azimuth = std::atan2(rg->direction[1], rg->direction[0]);
    rg->elevation = m > 0 ? std::asin(std::clamp(rg->direction[2] / m, -1.0, 1.0)) : 0.0;
    RcsRequest(radar, link ? link->targetPath : nullptr, lambda, rg, st->rcsResult);
  }
  if (!err && level >= 4) {
    QoRdrAntennaGain(sys->antenna, st->rcvGeom, lambda, time, st->rcvGain, err);
    if (!err && st->xmtGeom)
      QoRdrAntennaGain(xmt->system->antenna, st->xmtGeom, lambda, time, st->xmtGain, err);
  }
  if (!err && level >= 5) Environment(radar, st, lambda, link, st->env, err);
  if (!err && (level == 6 || level == 8))
    QoRdrSarPerformance(radar->sar, st->env, st->rcsGeom, st->rcsResult, lambda, st->sar, err);
  if (!err && (level == 7 || level == 8))
    QoRdrSrchTrkPerformance(radar->searchTrack, st->env, st->srchTrk, err);
  if (own) {
    QoErr e = 0;
    QoRdrLinkCtxFree(own, e);
  }
  // A failed state loses all its blocks, so callers find null pointers instead of results from a
  // calculation that stopped halfway. The clean-up uses its own error variable to keep the
  // original code for the caller.
  if (err) {
    QoErr e = 0;
    QoRdrStateClear(st, e);
  }
}
