// The Transmitter class: source and re-transmitter in three models, their getters, the ".x"
// file and the re-transmitter's output. Shared with the receiver: REFNOTIFY and DynStateData.
#include "addons/comm/QoXmtr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/comm/QoCommFile.h"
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
#include "math/QoUtScalar.h"
#include "objects/places/QoPlRead.h"
#include "time/QoUtAnim.h"

namespace {

constexpr const char* kSrc = "QoXmtr";

QoTXmtr* Rec(QoWord d) { return reinterpret_cast<QoTXmtr*>(d); }

// The caller passes at most order + 1 values, because the copy does not check against the array's
// length.
double* Coeffs(int32_t order, std::initializer_list<double> values, QoErr& err) {
  auto* c = static_cast<double*>(QoMMemAlloc(size_t(order) + 1, sizeof(double), err));
  if (!c) return nullptr;
  size_t i = 0;
  for (double v : values) c[i++] = v;
  return c;
}

// The defaults make a source of the simple model, but the re-transmitter's values are filled in
// too, since LoadSpecs may set isSource to 0 and change nothing else. An order and its array are
// set together: order 1 goes with two coefficients.
QoWord New(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* x = QoMMemNew<QoTXmtr>(err);
  if (!x) return 0;
  x->model = QO_XM_SIMPLE;
  x->isSource = 1;
  x->frequency = 14.5e9;
  x->eirp = 30.0;
  x->power = 30.0;
  x->dataRate = 16.0e6;
  x->satFluxDensity = -90.0;
  x->satEirp = 40.0;
  x->satOutputPower = 13.01;
  x->pwrXferOrder = 1;
  x->pwrXferCoeff = Coeffs(1, {0.0, 1.0}, err);
  x->freqShiftOrder = 1;
  x->freqShiftCoeff = Coeffs(1, {-7.0e8, 1.0}, err);
  x->gain = 30.0;
  x->modulation = QoCoGetModulation("BPSK", err);
  return reinterpret_cast<QoWord>(x);
}

// Frees what the record owns and then the record itself, which goes last because the earlier calls
// read its fields. Cleanup errors stay in a local variable, so the caller sees err 0.
QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!x) return 0;
  QoErr e = 0;
  QoCoModFree(x->modulation, e);
  QoMMemFree(x->pwrXferCoeff, e);
  QoMMemFree(x->freqShiftCoeff, e);
  if (x->postGainLoss) QoUtListDelete(x->postGainLoss, e);
  QoAntennaFree(x->antenna, e);
  QoAntGfxRelease(x->gfx);
  QoMMemFree(x, e);
  return 0;
}

using qocomm::Answer;

// The complex model's antenna gain toward a direction of the parent's body axes.
double AntennaGain(const QoTXmtr* x, const double* dir, double frequency, QoErr& err) {
  err = 0;
  if (!x->antenna || !dir) {
    err = QO_XM_ERR_ARG;
    return QO_ANT_NO_GAIN;
  }
  QoTAntGainQuery q{QoUtAnimGetTime(), frequency, {}, {}, 0};
  QoAntennaBodyToAnt(x->antenna, dir, q.direction, err);
  std::memcpy(q.direction2, q.direction, sizeof q.direction);
  return QoAntennaGain(x->antenna, &q, err);
}

QoWord IsSource(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Rec(data)->isSource);
}
QoWord GetModInfo(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  return x->isSource ? reinterpret_cast<QoWord>(x->modulation) : 0;
}
// Answers through slot 0, as GetDataRate does, so a caller must copy the value before asking the
// other getter. A simple source and a re-transmitter both answer 0 dBW without an error.
QoWord GetPower(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  return Answer(x, 0, x->isSource && x->model != QO_XM_SIMPLE ? x->power : 0.0);
}
// A simple model answers 0 dB, a medium one its constant gain, and a complex source its antenna's
// gain toward the direction in arg. A complex re-transmitter sets an error, since its gain depends
// on the hop and is worked out in QoXmtrReXmtrOutput. Slot 1 is shared with GetBandwidth.
QoWord GetGain(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  double g = 0.0;
  if (x->model == QO_XM_MEDIUM)
    g = x->gain;
  else if (x->model == QO_XM_COMPLEX && x->isSource)
    g = AntennaGain(x, reinterpret_cast<const double*>(arg), x->frequency, err);
  else if (x->model == QO_XM_COMPLEX)
    err = QO_XM_ERR_KIND;
  return Answer(x, 1, g);
}
// The post-transmit total is added in dB whatever the model. A medium source with 30 dBW of power,
// 30 dB of gain and a total of -2 dB answers 58 dBW.
QoWord GetEirp(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!x->isSource) return err = QO_XM_ERR_KIND, 0;
  double v = x->eirp;
  if (x->model == QO_XM_MEDIUM)
    v = x->power + x->gain;
  else if (x->model == QO_XM_COMPLEX) {
    const double g = AntennaGain(x, reinterpret_cast<const double*>(arg), x->frequency, err);
    // Without a usable gain the slot gets -999 dBW plus the post-transmit total and err stays set,
    // so a caller must look at err first.
    v = err ? -999.0 : x->power + g;
  }
  return Answer(x, 2, v + x->postTotal);
}
QoWord GetFrequency(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!x->isSource) return err = QO_XM_ERR_KIND, 0;
  return Answer(x, 3, x->frequency);
}
QoWord GetDataRate(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!x->isSource) return err = QO_XM_ERR_KIND, 0;
  // without a modulation there is no data rate to answer: an error, not a stale slot
  if (!x->modulation) return err = QO_XM_ERR_NO_MODULATION, 0;
  return Answer(x, 0, x->dataRate);
}
QoWord GetBandwidth(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!x->isSource) return err = QO_XM_ERR_KIND, 0;
  const double b = QoXmtrBandwidth(x, err);
  return err ? 0 : Answer(x, 1, b);
}
// The result lives in the record's reOut, and the next call overwrites it. When the antenna gives
// no gain, err is set but the address is still returned, with carrier and noise at 0.
QoWord GetReXmtrOutput(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  auto* in = reinterpret_cast<const QoTXmReXmtrInput*>(arg);
  if (x->isSource) return err = QO_XM_ERR_KIND, 0;
  if (!in) return err = QO_XM_ERR_ARG, 0;
  QoXmtrReXmtrOutput(x, in, &x->reOut, err);
  return reinterpret_cast<QoWord>(&x->reOut);
}

// ---- the ".x" file

struct SpecsState {
  QoTXmtr* x;
  const char* path;
  std::string file;
  std::string why;  // the reason the block was refused, or empty
};

// Changes the fields whose words appear in the block; the others keep what they held before, such
// as New's defaults. A word that matches no branch does nothing here.
QoWord LoadSpecs(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* st = reinterpret_cast<SpecsState*>(data);
  QoTXmtr* x = st->x;
  QoCommSpecsReader r(f, st->why);
  // the arrays' lengths: an order read without its coefficient list would outgrow them
  int32_t pwrLen = x->pwrXferOrder + 1, freqLen = x->freqShiftOrder + 1;
  std::string u;
  while (r.Next(u)) {
    double v = 0;
    int32_t n = 0;
    // The comma expression assigns after a successful read alone, so a bad number leaves the field
    // as it was. The model is held to 0..2: a 7 in the file becomes 2.
    if (r.Is(u, "MODEL"))
      r.Int(n) && (x->model = std::clamp(n, 0, 2), true);
    else if (r.Is(u, "ISSOURCE"))
      r.Int(n) && (x->isSource = n ? 1 : 0, true);
    else if (r.Is(u, "GAIN"))
      r.Value("Gain", QO_CO_VAL_GAIN, x->gain);
    else if (r.Is(u, "POLARIZATION"))
      r.Int(x->polarization);
    else if (r.Is(u, "POLANGLE"))
      r.Real(x->polAngle);
    else if (r.Is(u, "NUMPOSTXMTGAINLOSS"))
      r.GainLosses("NUMPOSTXMTGAINLOSS", x->postGainLoss, x->postTotal);
    else if (r.Is(u, "FREQUENCY"))
      r.Value("Frequency", QO_CO_VAL_FREQUENCY, x->frequency);
    else if (r.Is(u, "EIRP"))
      r.Value("EIRP", QO_CO_VAL_POWER, x->eirp);
    else if (r.Is(u, "POWER"))
      r.Value("Power", QO_CO_VAL_POWER, x->power);
    else if (r.Is(u, "DATARATE"))
      r.Value("DataRate", QO_CO_VAL_DATARATE, x->dataRate);
    else if (r.Is(u, "MODULATION")) {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      QoErr e = 0;
      // The record owns one modulation, so the old one is freed first. A MODEXTERNALFILE line
      // applies to the modulation held when it is read and therefore has to follow MODULATION, the
      // order in which SaveSpecs writes them.
      QoCoModFree(x->modulation, e);
      x->modulation = QoCoGetModulation(name.c_str(), e);
    } else if (r.Is(u, "MODEXTERNALFILE")) {
      std::string name = QoUtStrReadLine(f);
      std::string found = QoDbFileFind(st->path, 1, 1, "Data", nullptr, name);
      if (found.empty() || !x->modulation) continue;
      QoErr e = 0;
      QoCoModSetFile(x->modulation, found.c_str(), e);
      if (FILE* m = std::fopen(found.c_str(), "rb")) {
        QoCoModReadFile(m, x->modulation, e);
        std::fclose(m);
      }
    } else if (r.Is(u, "SATFLUXDENSITY"))
      r.Value("SatFluxDensity", QO_CO_VAL_SATFLUX, x->satFluxDensity);
    else if (r.Is(u, "SATEIRP"))
      r.Value("SatEIRP", QO_CO_VAL_POWER, x->satEirp);
    else if (r.Is(u, "SATOUTPUTPOWER") || r.Is(u, "SATOUTPUTPWR"))
      r.Value("SatOutputPower", QO_CO_VAL_POWER, x->satOutputPower);
    else if (r.Is(u, "PWRXFERFUNCORDER"))
      r.Order(x->pwrXferOrder);
    else if (r.Is(u, "PWRXFERFUNCCOEFF")) {
      if (r.Coefficients("PWRXFERFUNCCOEFF", x->pwrXferOrder, x->pwrXferCoeff))
        pwrLen = x->pwrXferOrder + 1;
    } else if (r.Is(u, "FREQSHIFTFUNCORDER"))
      r.Order(x->freqShiftOrder);
    else if (r.Is(u, "FREQSHIFTFUNCCOEFF")) {
      if (r.Coefficients("FREQSHIFTFUNCCOEFF", x->freqShiftOrder, x->freqShiftCoeff))
        freqLen = x->freqShiftOrder + 1;
    }
    (void)v;
  }
  // An order of 3 without its list gives 4 against a length of 2, so the block is refused and the
  // order goes back to 1. Otherwise QoUtPolyEval and SaveSpecs would read past the two stored
  // coefficients.
  if (x->pwrXferOrder + 1 != pwrLen || x->freqShiftOrder + 1 != freqLen) {
    r.Refuse("a polynomial order without its list of order + 1 coefficients");
    x->pwrXferOrder = pwrLen - 1;
    x->freqShiftOrder = freqLen - 1;
  }
  return 0;
}

// Writes the values that the kind and model use, so a simple source's gain, for instance, does not
// survive a save and load. Numbers in %e keep seven significant digits: 14512345678 Hz is written
// as 1.451235e+10.
void SaveSpecs(FILE* f, const QoTXmtr* x, const char* path) {
  std::fprintf(f, "\nBEGIN Specs\n\n");
  std::fprintf(f, "\tModel                   %d\n", x->model);
  std::fprintf(f, "\tisSource                %d\n", x->isSource);
  if (x->isSource) {
    std::fprintf(f, "\tFrequency               %e\n", x->frequency);
    if (x->model == QO_XM_SIMPLE) std::fprintf(f, "\tEIRP                    %e\n", x->eirp);
    if (x->model == QO_XM_MEDIUM) std::fprintf(f, "\tGain                    %e\n", x->gain);
    if (x->model != QO_XM_SIMPLE) std::fprintf(f, "\tPower                   %e\n", x->power);
    std::fprintf(f, "\tDataRate                %e\n", x->dataRate);
    if (x->modulation && x->modulation->name) {
      std::fprintf(f, "\tModulation              %s\n", x->modulation->name);
      if (x->modulation->table && x->modulation->table->fileName) {
        const char* rel =
            QoDbFileRelName(path, 1, 1, "Data", nullptr, x->modulation->table->fileName);
        if (rel && *rel) std::fprintf(f, "\tModExternalFile         %s\n", rel);
      }
    }
  } else {
    std::fprintf(f, "\tSatFluxDensity          %e\n", x->satFluxDensity);
    if (x->model == QO_XM_SIMPLE)
      std::fprintf(f, "\tSatEIRP                 %e\n", x->satEirp);
    else
      std::fprintf(f, "\tSatOutputPower          %e\n", x->satOutputPower);
    if (x->model == QO_XM_MEDIUM) std::fprintf(f, "\tGain                    %e\n", x->gain);
    std::fprintf(f, "\tPwrXferFuncOrder        %d\n", x->pwrXferOrder);
    std::fprintf(f, "\tPwrXferFuncCoeff        ");
    for (int32_t i = 0; i <= x->pwrXferOrder; ++i) std::fprintf(f, "%e ", x->pwrXferCoeff[i]);
    std::fprintf(f, "\n\tFreqShiftFuncOrder      %d\n", x->freqShiftOrder);
    std::fprintf(f, "\tFreqShiftFuncCoeff      ");
    for (int32_t i = 0; i <= x->freqShiftOrder; ++i) std::fprintf(f, "%e ", x->freqShiftCoeff[i]);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\tPolarization            %d\n", x->polarization);
  std::fprintf(f, "\tPolAngle                %s\n", QoCommExact(x->polAngle).c_str());
  QoCommWriteGainLosses(f, "\tNumPostXmtGainLoss      %d\n", x->postGainLoss);
  std::fprintf(f, "\nEND Specs\n");
}

// the class's object file, as SAVE writes it
struct File {
  using Record = QoTXmtr;
  static constexpr char kClass[] = "Transmitter", kSuffix[] = ".x", kSource[] = __FILE__,
                        kSaveRefused[] = "SAVE of a transmitter needs its object and request";
  static constexpr auto Specs = SaveSpecs;
};

// Returns data on success and failure alike; err carries the outcome. The record is filled first,
// then the graphics take over its frequency, and the contours come last because they use the
// loaded power and pattern.
QoWord Load(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !x || !req) {
    err = QO_XM_ERR_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, path,
                  "LOAD of a transmitter needs its object and request");
    return data;
  }
  SpecsState st{x, path, qopl::ObjectFile(req->dir, path, File::kSuffix), {}};
  if (!QoCommLoadObject(path, st.file, File::kClass, kSrc, x->gfx, LoadSpecs,
                        reinterpret_cast<QoWord>(&st), st.why, x->antenna, x->model, arg, err))
    return data;
  // The graphics keep their own copy of the frequency, which PathTable uses for path loss and flux
  // density. For a re-transmitter the copy stays as it was.
  if (x->gfx && x->isSource) x->gfx->frequency = x->frequency;
  // the pattern on the display grid, then the gain and EIRP contours of the active type
  if (QoCommAntennaPattern(path, x->antenna, x->gfx) && x->gfx->contourKind == 1) {
    QoErr e = 0;
    // An EIRP contour is a gain contour moved by the power: at 30 dBW, an EIRP of 50 dBW lies
    // where the gain is 20 dB. Kinds 2 and 3 depend on the owner's position as well, so PathTable
    // computes them at the animation step.
    QoAntGfxComputeContours(x->gfx, -(x->isSource && x->model ? x->power : 0.0), nullptr, 1, e);
  }
  return data;
}

// what the class answers beside what every transmitter and receiver answers
constexpr QoTMethod kOwn[] = {
    {"isTransmitter", QoUtAnswerOne, 0},
    {"isSrcXmtr", IsSource, 0},
    {"GetPower", GetPower, 0},
    {"GetGain", GetGain, 0},
    {"GetEIRP", GetEirp, 0},
    {"GetFrequency", GetFrequency, 0},
    {"GetBandwidth", GetBandwidth, 0},
    {"GetDataRate", GetDataRate, 0},
    {"GetAntennaData", qocomm::GetAntennaData<QoTXmtr>, 0},
    {"GetModel", qocomm::GetModel, 0},
    {"GetModInfo", GetModInfo, 0},
    {"GetReXmtrOutput", GetReXmtrOutput, 0},
};
constexpr auto kMethods = qocomm::Methods<File>(New, Load, Unload, kOwn);

}  // namespace

const QoTMethod* QoXmtrMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(kMethods.size());
  return kMethods.data();
}

double QoXmtrBandwidth(const QoTXmtr* x, QoErr& err) {
  err = 0;
  // The negated comparison refuses NaN too. A single signal would carry log2(1) = 0 bits and lead
  // to a division by zero.
  if (!x || !x->modulation || !(x->modulation->numSignals > 1.0)) {
    err = QO_XM_ERR_NO_MODULATION;
    return 0.0;
  }
  // Bits per symbol: 4 signals carry 2. With a bandwidthRatio of 2 and 16e6 bits/s the result is
  // 0.5 * 2 * 16e6 / 2 = 8e6 Hz.
  const double bits = std::log(x->modulation->numSignals) / std::log(2.0);
  return 0.5 * x->modulation->bandwidthRatio * x->dataRate / bits;
}

// The incoming flux density sets the back-off, and the back-off sets the total output power, which
// carrier and noise share in the ratio they arrived with. The input pointer must not be null;
// GetReXmtrOutput checks it before calling.
void QoXmtrReXmtrOutput(const QoTXmtr* x, const QoTXmReXmtrInput* in, QoTXmReXmtrOutput* out,
                        QoErr& err) {
  err = 0;
  const double L = std::pow(10.0, 0.1 * x->postTotal);
  out->frequency = QoUtPolyEval(in->frequency, x->freqShiftCoeff, x->freqShiftOrder);
  // The input back-off does not go below 0: with saturation at -90 dBW/m^2, an input of -95 gives
  // 5 dB, while -85 gives 0 and counts as saturated.
  out->ibo = std::max(0.0, x->satFluxDensity - in->fluxDensity);
  out->obo = QoUtPolyEval(out->ibo, x->pwrXferCoeff, x->pwrXferOrder);
  const double total = in->carrier + in->noise;
  const double pin = total > 0 ? 10.0 * std::log10(total) : QO_RF_NO_DB;
  double a = 0;
  if (x->model == QO_XM_SIMPLE) {
    // Dividing by the input power makes the total output independent of it: 40 dBW with 5 dB of
    // back-off leaves 35 dBW, before post-transmit losses, however carrier and noise add up.
    a = std::pow(10.0, 0.1 * (x->satEirp - out->obo - pin));
  } else {
    double g = x->gain;
    if (x->model == QO_XM_COMPLEX) {
      double dir[3] = {0, 0, 1};
      if (in->next) {
        double m[9];
        QoErr e = 0;
        QoIvBodyRotation(in->next, in->time, m, e);
        const double* r = in->next->relPosition;
        // this end's relative position towards the next end, in body axes
        for (int k = 0; k < 3; ++k)
          dir[k] = m[3 * k] * r[0] + m[3 * k + 1] * r[1] + m[3 * k + 2] * r[2];
      }
      // The gain is taken at the shifted frequency that is sent out, not at the one received.
      g = AntennaGain(x, dir, out->frequency, err);
    }
    // On an antenna error the factor 0 silences carrier and noise, so QO_ANT_NO_GAIN does not
    // enter the power.
    a = std::pow(10.0, 0.1 * (x->satOutputPower - out->obo - pin)) *
        (err ? 0.0 : std::pow(10.0, 0.1 * g));
  }
  const double s = a * L;
  out->carrier = s * in->carrier;
  out->noise = s * in->noise;
}
