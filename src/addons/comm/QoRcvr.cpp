// The Receiver class: simple (G/T), medium (gain and noise figure) and complex (antenna)
// models, their getters, the ".r" file and the link computation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "addons/comm/QoCommFile.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "objects/places/QoPlRead.h"

namespace {

constexpr const char* kSrc = "QoRcvr";

QoTRcvr* Rec(QoWord d) { return reinterpret_cast<QoTRcvr*>(d); }

// A failed or empty answer counts as not static.
int32_t Static(const char* path) {
  QoErr e = 0;
  const QoWord a = ExecFirst(path, QO_UP, "PosIsStatic", 0, e);
  return !e && a ? 1 : 0;
}

// A new receiver is a simple one with 20 dB/K. These defaults also stand for whatever a loaded
// file does not mention, because LoadSpecs overwrites only the values it meets.
QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* r = QoMMemNew<QoTRcvr>(err);
  if (!r) return 0;
  r->model = QO_XM_SIMPLE;
  r->gt = 20.0;
  r->gain = 0.0;
  r->noiseFigure = 1.0;
  r->autoscale = 1;
  r->bandwidth = 2000.0;
  r->noise = QoTRfNoiseData{0, 1, Static(path), 0, nullptr, nullptr, 0, nullptr};
  // A receiver with a static position starts with the rain model on, a moving one with it off; the
  // outage is 0.1 percent either way.
  r->rain = QoTRfRainData{Static(path), 0.1};
  return reinterpret_cast<QoWord>(r);
}

// Releases what the record owns, then the record itself. Failures stay in a local, so `err` is
// always 0; a null record is accepted.
QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  if (!r) return 0;
  QoErr e = 0;
  QoAntennaFree(r->antenna, e);
  QoAntGfxRelease(r->gfx);
  if (r->preRcvGainLoss) QoUtListDelete(r->preRcvGainLoss, e);
  if (r->preDemodGainLoss) QoUtListDelete(r->preDemodGainLoss, e);
  QoRfNoiseDataClear(&r->noise);
  QoMMemFree(r->noise.fileName, e);
  QoMMemFree(r, e);
  return 0;
}

using qocomm::Answer;

// Fills in the receiver's half of the request; geometry, time, frequency and losses must already
// be there for a medium or complex model. A simple model answers its stored G/T without touching
// the request.
void Gt(const char* path, QoTRcvr* r, QoTRcGtRequest* q, QoTRfGtResult* out, QoErr& err) {
  err = 0;
  if (r->model == QO_XM_SIMPLE) {
    *out = QoTRfGtResult{r->gt, 0, 0, 0, 0, 0};
    return;
  }
  q->antennaFlag = r->model == QO_XM_COMPLEX ? 1 : 0;
  // The antenna is passed for the complex model alone, so one left in a medium record has no
  // effect and the plain gain counts.
  q->antenna = q->antennaFlag ? r->antenna : nullptr;
  q->gain = r->gain;
  q->polarization = r->polarization;
  q->noise = &r->noise;
  q->refTemperature = QO_RF_T0;
  q->noiseFigure = r->noiseFigure;
  QoRfAntennaNoiseTemperature(path, r, q, out, err);
}

QoWord GetGt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  auto* q = reinterpret_cast<QoTRcGtRequest*>(arg);
  if (!q) return err = QO_XM_ERR_ARG, 0;
  Gt(path, r, q, &r->gtSlot, err);
  // The answer is the address of a slot in the record and the next call overwrites it, so a caller
  // that compares two results must copy the first.
  return reinterpret_cast<QoWord>(&r->gtSlot);
}
// Answers the record's own block, not a copy: what a caller writes there changes the receiver.
// GetRain does the same.
QoWord GetNoise(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Rec(data)->noise);
}
QoWord GetRain(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Rec(data)->rain);
}
QoWord GetBandwidth(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  // Without autoscale the answer is half the stored bandwidth: the default 2000 Hz gives 1000 Hz.
  // With it, the transmitter whose path comes in `arg` decides, and a missing path or failed call
  // answers 0.0 with the error set.
  if (!r->autoscale) return Answer(r, 0, 0.5 * r->bandwidth);
  const auto* xmtr = reinterpret_cast<const char*>(arg);
  const QoWord b = xmtr ? ExecFirst(xmtr, QO_LOCAL, "GetBandwidth", 0, err) : 0;
  if (!xmtr && !err) err = QO_XM_ERR_ARG;
  return Answer(r, 0, !err && b ? *reinterpret_cast<const double*>(b) : 0.0);
}
QoWord GetPreReceive(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Each getter has a slot number of its own, so the bandwidth, pre-receive and pre-demodulation
  // answers can be held together.
  return Answer(Rec(data), 1, Rec(data)->preRcvTotal);
}
QoWord GetPreDemod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Answer(Rec(data), 2, Rec(data)->preDemodTotal);
}

// ---- the ".r" file

struct SpecsState {
  QoTRcvr* r;
  const char* path;
  // The reader keeps a reference to this text and puts a refusal in it; Load then passes it to
  // QoCommLoadObject, which posts it.
  std::string why;
};

// Anything but ON, a missing word included, reads as off.
bool OnWord(QoCommSpecsReader& rd) {
  std::string w;
  return rd.Word(w) && QoDbUpper(w) == "ON";
}

// Reads keyword by keyword until the block ends or a value is refused. The return and `err` stay 0
// even then: a refusal travels through the state's `why`.
QoWord LoadSpecs(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* st = reinterpret_cast<SpecsState*>(data);
  QoTRcvr* r = st->r;
  QoCommSpecsReader rd(f, st->why);
  std::string u;
  while (rd.Next(u)) {
    int32_t n = 0;
    // A model number outside 0 to 2 becomes 0, and an unreadable one leaves the model alone. As Is
    // matches by prefix, a new keyword that extends an existing one must be tested before it.
    if (rd.Is(u, "MODEL"))
      rd.Int(n) && (r->model = n < 0 || n > 2 ? 0 : n, true);
    else if (rd.Is(u, "G/T"))
      rd.Value("G/T", QO_CO_VAL_GT, r->gt);
    else if (rd.Is(u, "GAIN"))
      rd.Value("Gain", QO_CO_VAL_GAIN, r->gain);
    else if (rd.Is(u, "NOISEFIGURE"))
      rd.Value("NoiseFigure", QO_CO_VAL_NOISEFIGURE, r->noiseFigure);
    else if (rd.Is(u, "AUTOSCALE"))
      r->autoscale = OnWord(rd);
    else if (rd.Is(u, "BANDWIDTH"))
      rd.Value("Bandwidth", QO_CO_VAL_BANDWIDTH, r->bandwidth);
    else if (rd.Is(u, "POLARIZATION"))
      rd.Int(r->polarization);
    else if (rd.Is(u, "POLANGLE"))
      rd.Real(r->polAngle);
    else if (rd.Is(u, "NUMPRERCVGAINLOSS"))
      rd.GainLosses("NUMPRERCVGAINLOSS", r->preRcvGainLoss, r->preRcvTotal);
    else if (rd.Is(u, "NUMPREDEMODGAINLOSS"))
      rd.GainLosses("NUMPREDEMODGAINLOSS", r->preDemodGainLoss, r->preDemodTotal);
    else if (rd.Is(u, "SUNNOISE"))
      r->noise.sunNoise = OnWord(rd);
    else if (rd.Is(u, "EARTHNOISE"))
      r->noise.earthNoise = OnWord(rd);
    else if (rd.Is(u, "RAINMODEL"))
      r->rain.rainModel = OnWord(rd);
    else if (rd.Is(u, "OUTAGEPERCENT"))
      rd.Value("OutagePercent", QO_CO_VAL_OUTAGE, r->rain.outage);
    else if (rd.Is(u, "ANTENNANOISEFILE")) {
      // The name is the rest of the line rather than one word, so it may contain spaces.
      std::string name = QoUtStrReadLine(f);
      const std::string found = QoDbFileFind(st->path, 1, 1, "Data", nullptr, name);
      // A noise file that cannot be found or opened is passed over and the receiver loads without
      // it.
      if (found.empty()) continue;
      FILE* nf = std::fopen(found.c_str(), "rb");
      if (!nf) continue;
      QoErr e = 0;
      QoMMemFree(r->noise.fileName, e);
      // The path as found is stored, not the text of the line; SaveSpecs turns it back into a
      // relative name.
      r->noise.fileName = QoUtFileNewText(found.c_str());
      r->noise.useNoiseFile = 1;
      QoRfReadAntennaNoiseFile(nf, &r->noise, e);
      std::fclose(nf);
    }
  }
  return 0;
}

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

// Writes the keywords LoadSpecs reads, so the two must change together. Each model saves only the
// values it uses: a simple receiver's gain and noise figure are not written and come back as New's
// defaults.
void SaveSpecs(FILE* f, const QoTRcvr* r, const char* path) {
  std::fprintf(f, "\nBEGIN Specs\n\n");
  std::fprintf(f, "\tModel                   %d\n", r->model);
  // numbers are written so that they read back exactly
  if (r->model == QO_XM_SIMPLE)
    std::fprintf(f, "\tG/T                     %s\n", QoCommExact(r->gt).c_str());
  if (r->model == QO_XM_MEDIUM)
    std::fprintf(f, "\tGain                    %s\n", QoCommExact(r->gain).c_str());
  if (r->model != QO_XM_SIMPLE)
    std::fprintf(f, "\tNoiseFigure             %s\n", QoCommExact(r->noiseFigure).c_str());
  std::fprintf(f, "\tAutoscale               %s\n", OnOff(r->autoscale));
  std::fprintf(f, "\tBandwidth               %s\n", QoCommExact(r->bandwidth).c_str());
  std::fprintf(f, "\tPolarization            %d\n", r->polarization);
  std::fprintf(f, "\tPolAngle                %s\n", QoCommExact(r->polAngle).c_str());
  QoCommWriteGainLosses(f, "    NumPreRcvGainLoss       %d\n", r->preRcvGainLoss);
  QoCommWriteGainLosses(f, "\tNumPreDemodGainLoss      %d\n", r->preDemodGainLoss);
  std::fprintf(f, "\tSunNoise                %s\n", OnOff(r->noise.sunNoise));
  std::fprintf(f, "\tEarthNoise              %s\n", OnOff(r->noise.earthNoise));
  if (r->noise.useNoiseFile && r->noise.fileName) {
    // An empty relative name drops the line altogether.
    const char* rel = QoDbFileRelName(path, 1, 1, "Data", nullptr, r->noise.fileName);
    if (rel && *rel) std::fprintf(f, "\tAntennaNoiseFile        %s\n", rel);
  }
  // The outage is written only with the rain model on; otherwise it returns to 0.1 on the next
  // load.
  std::fprintf(f, "\tRainModel               %s\n", OnOff(r->rain.rainModel));
  if (r->rain.rainModel)
    std::fprintf(f, "\tOutagePercent           %s\n", QoCommExact(r->rain.outage).c_str());
  std::fprintf(f, "\nEND Specs\n");
}

// the class's object file, as SAVE writes it
struct File {
  using Record = QoTRcvr;
  // These are static arrays because a string literal cannot be a template argument, and the suffix
  // is one in the method table.
  static constexpr char kClass[] = "Receiver", kSuffix[] = ".r", kSource[] = __FILE__,
                        kSaveRefused[] = "SAVE of a receiver needs its object and request";
  static constexpr auto Specs = SaveSpecs;
};

QoWord Load(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !r || !req) {
    err = QO_XM_ERR_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, path, "LOAD of a receiver needs its object and request");
    return data;
  }
  const std::string file = qopl::ObjectFile(req->dir, path, File::kSuffix);
  SpecsState st{r, path, {}};
  // The antenna and model go by reference and may both change here. The early return is for a file
  // that could not be opened; a refused Specs block is posted and still goes on to the pattern.
  if (!QoCommLoadObject(path, file, File::kClass, kSrc, r->gfx, LoadSpecs,
                        reinterpret_cast<QoWord>(&st), st.why, r->antenna, r->model, arg, err))
    return data;
  // The result is ignored on purpose: a receiver lacking an antenna or graphics simply has no
  // pattern to draw.
  QoCommAntennaPattern(path, r->antenna, r->gfx);
  return data;
}

// what the class answers beside what every transmitter and receiver answers
constexpr QoTMethod kOwn[] = {
    {"isReceiver", QoUtAnswerOne, 0},
    {"Getg/T", GetGt, 0},
    {"GetRFNoiseData", GetNoise, 0},
    {"GetRFRainData", GetRain, 0},
    {"GetAntennaData", qocomm::GetAntennaData<QoTRcvr>, 0},
    {"GetModel", qocomm::GetModel, 0},
    {"GetBandwidth", GetBandwidth, 0},
    {"GetPreReceiveGL", GetPreReceive, 0},
    {"GetPreDemodGL", GetPreDemod, 0},
};
// Built at compile time: 8 common rows, the 9 above and 6 graphics rows make 23.
constexpr auto kMethods = qocomm::Methods<File>(New, Load, Unload, kOwn);

}  // namespace

const QoTMethod* QoRcvrMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(kMethods.size());
  return kMethods.data();
}

namespace {

// The memo's value for the key, computed afresh only when the key is new.
template <class Fn>
double Memo(QoTRcMemo& m, double key, Fn fn) {
  // Holds one entry and compares keys exactly. The `set` flag is needed because 0 is a real key: 0
  // dB must give 1, not the 0 of a memo that has not been filled.
  if (!m.set || m.key != key) m = QoTRcMemo{1, key, fn()};
  return m.value;
}

// The noise power k B / g/T of a bandwidth B and g/T's linear value gl, or none (false) where
// gl is not positive: once for a block, whose samples then divide by it alone.
bool NoisePower(double gl, double B, double& n) {
  // C/N is C x G / (k T B), which equals C divided by k B / (G/T). Folding the gain into the noise
  // lets the carrier stay as it arrives at the antenna.
  n = gl > 0 ? QO_RF_BOLTZMANN * B / gl : 0.0;
  return gl > 0;
}
// C/N and C/(N+I) of a carrier c0 and a noise n0 after the path (W), with the pre-receive
// factor h and the noise power n (where `noisy`); with `relay` the relayable powers too.
void Ratios(double h, bool noisy, double n, double c0, double n0, bool relay,
            QoTRcLinkResult& out) {
  // The pre-receive factor scales the carrier and the noise that came with it, but not the
  // receiver's own noise n.
  const double c = h * c0, i = h * n0;
  double total = 1.0;
  if (noisy) {
    out.cn = c / n;
    // without interference n + i is n: the same quotient, without dividing again
    out.cni = i == 0.0 ? out.cn : c / (n + i);
    total = c + n + i;
  }
  if (!relay) return;
  // Splits the total so that carrier over noise is x and their sum is the total. With c = 6, n = 1
  // and i = 1, x is 3 and the total 8, giving 6 and 2. Without receiver noise x is the 0 that
  // Clear left, so the carrier is 0 and the noise 1.
  const double x = out.cni;
  out.relayCarrier = total * x / (x + 1.0);
  out.relayNoise = total / (x + 1.0);
}

// A result of zeros field by field: a whole-record clear is a string store of its own, costly
// once a sample.
static_assert(sizeof(QoTRcLinkResult) == 7 * sizeof(double) + sizeof(QoTRfGtResult),
              "Clear sets every field of a link result");
void Clear(QoTRcLinkResult& o) {
  o.frequency = o.isoPower = o.fluxDensity = 0.0;
  o.relayCarrier = o.relayNoise = o.cn = o.cni = 0.0;
  o.gt = QoTRfGtResult{0, 0, 0, 0, 0, 0};
}

// From dB to linear: 20 dB/K gives 100. The memo is keyed by the value itself, so a changed G/T
// needs no reset; PreLinear works the same way.
double GtLinear(QoTRcvr* r, double gtDb) {
  return Memo(r->gtLinear, gtDb, [gtDb] { return std::pow(10.0, gtDb / 10.0); });
}
double PreLinear(QoTRcvr* r) {
  const double preDb = r->preRcvTotal;
  return Memo(r->preRcvLinear, preDb, [preDb] { return std::pow(10.0, preDb / 10.0); });
}

}  // namespace

const QoTRcLinkResult* QoRcvrLinkCompute(const char* path, QoTRcvr* r, const QoTRcLinkInput* in,
                                         QoErr& err) {
  return QoRcvrLinkComputeParts(path, r, in, QO_RC_LINK_ALL, err);
}

const QoTRcLinkResult* QoRcvrLinkComputeParts(const char* path, QoTRcvr* r,
                                              const QoTRcLinkInput* in, uint32_t parts,
                                              QoErr& err) {
  err = 0;
  if (!r || !in || !in->geometry) {
    err = QO_XM_ERR_ARG;
    return nullptr;
  }
  // The result lives in the receiver, so the pointer returned is good only until the next link
  // computed for it.
  QoTRcLinkResult& out = r->link;
  // Parts that are not asked for must read as 0, not as the previous sample's values.
  Clear(out);
  const QoTIvStateCache* g = in->geometry;
  if (parts & QO_RC_LINK_FREQUENCY) {
    const double* p = g->relPosition;
    const double* v = g->relVelocity;
    const double range = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The relative velocity along the line of sight, positive when the distance grows: position
    // (3, 4, 0) and velocity (5, 0, 0) give 15 / 5 = 3. At zero range there is no direction, so
    // the rate is 0.
    const double rate = range > 0 ? (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / range : 0.0;
    out.frequency = QoRfDopplerFrequency(in->frequency, rate);
  }
  double factor = 1.0;
  // Linear factors multiply where decibels would add; without a loss list the factor stays 1.
  for (int32_t i = 0; in->losses && i < in->lossCount; ++i) factor *= in->losses[i].factor;
  const double c0 = in->carrier * factor, n0 = in->noise * factor;
  if (parts & QO_RC_LINK_POWER) {
    // A logarithm needs a positive power, so no power at all gets the marker value instead.
    out.isoPower = c0 + n0 > 0 ? 10.0 * std::log10(c0 + n0) : QO_RF_NO_DB;
    // QoRfFluxDensity's sum, its frequency term kept
    const double f = in->frequency;
    out.fluxDensity = out.isoPower + QoRcvrFluxTerm(r, f);
  }
  // Without a receiver the work ends at the antenna: ratios and G/T stay 0.
  if (!in->receiver || !(parts & QO_RC_LINK_RATIOS)) return &out;
  QoTRcGtRequest q{g,
                   in->time,
                   in->frequency,
                   QO_RF_T0,
                   0,
                   0,
                   0,
                   0,
                   nullptr,
                   nullptr,
                   const_cast<QoTRfLossResult*>(in->losses),
                   in->lossCount};
  // An error from here stays in `err`, yet the link is still completed and returned, so callers
  // must look at `err` and not only at the pointer.
  Gt(path, r, &q, &out.gt, err);
  const double gl = GtLinear(r, out.gt.gt), h = PreLinear(r);
  double nw = 0.0;
  const bool noisy = NoisePower(gl, in->bandwidth, nw);
  Ratios(h, noisy, nw, c0, n0, (parts & QO_RC_LINK_RELAY) != 0, out);
  return &out;
}

// Does a block of samples at once, which only the simple model permits: its G/T is the same for
// each sample, so the conversions and the noise power are worked out before the loop. Frequency,
// isotropic power and flux density stay 0. False means nothing was computed.
bool QoRcvrSimpleLinkRatios(QoTRcvr* r, const QoTRcLinkBlock& in, uint32_t parts,
                            QoTRcLinkResult* out) {
  if (!r || r->model != QO_XM_SIMPLE || !out || in.n < 1 || (in.lossCount && !in.factors))
    return false;
  const QoTRfGtResult gt{r->gt, 0, 0, 0, 0, 0};
  const double gl = GtLinear(r, gt.gt), h = PreLinear(r), B = in.bandwidth;
  const bool relay = (parts & QO_RC_LINK_RELAY) != 0;
  const size_t stride = size_t(std::max(in.stride, 0));
  double nw = 0.0;
  const bool noisy = NoisePower(gl, B, nw);
  for (int32_t k = 0; k < in.n; ++k) {
    const size_t i = size_t(k);
    double factor = 1.0;
    // Losses lie in rows of `stride`: with a stride of 4, sample 2 starts at factor 8. The count
    // is capped at the stride so that a row never runs into the next one.
    const int32_t nl = in.lossCount ? std::min(in.lossCount[i], in.stride) : 0;
    for (int32_t q = 0; q < nl; ++q) factor *= in.factors[i * stride + size_t(q)];
    const double c0 = (in.carrier ? in.carrier[i] : in.carrierW) * factor;
    const double n0 = (in.noise ? in.noise[i] : in.noiseW) * factor;
    QoTRcLinkResult& o = out[i];
    Clear(o);
    // Has to follow Clear, which zeroes the G/T as well.
    o.gt = gt;
    Ratios(h, noisy, nw, c0, n0, relay, o);
  }
  // the receiver's own block holds the last sample's, as after one call a sample
  r->link = out[in.n - 1];
  return true;
}

// The dB step from the power an isotropic antenna collects to flux density, that is, division by
// its area c^2 / (4 pi f^2). Ten times the frequency adds 20 dB. A link usually keeps its
// frequency from sample to sample, so the logarithm is taken once.
double QoRcvrFluxTerm(QoTRcvr* r, double f) {
  return Memo(r->fluxTerm, f,
              [f] { return 10.0 * std::log10(4.0 * M_PI * f * f / (QO_RF_C * QO_RF_C)); });
}
