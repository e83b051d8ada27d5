// The analytic antenna models (Gaussian, Parabolic and SquareHorn apertures, RectangularPattern,
// PencilBeam): their data, gains, angle conversions and sub-blocks, and the registration of
// the seven built-in types.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "objects/antenna/QoAntFile.h"
#include "objects/antenna/QoAntenna.h"

namespace {

// Supplies the five analytic antenna models and enters them, together with the two pattern-file
// types, in the type registry. QoAntennaRegisterBuiltinTypes binds each type name to its gain, its
// data callbacks and its load and save functions. The gains answer a query in dB from the type's
// own data; the three aperture models also need a frequency, the two lobe models do not. The
// loaders write straight into the antenna of the file context, and a value out of range sets a
// flag there instead of stopping the read. Angles are radians in the data and degrees in the file.
constexpr double kC = 299792458.0;
constexpr double kDeg = 0.017453292519943295;
constexpr double kRad = 57.29577951308232;
// 60 degrees, the furthest a PencilBeam may be steered with the off-normal factor on. The cosine
// is 0.5 there, so the beam at most doubles in width and loses about 3 dB; towards 90 degrees the
// width would grow without bound.
constexpr double kThirdPi = 1.0471975511965976;

// Returns null when the allocation fails, with err as the allocator set it. The defaults are
// copied by plain assignment, so T must not own memory through pointers.
template <typename T>
void* NewOf(const T& defaults, QoErr& err) {
  T* p = QoMMemNew<T>(err);
  if (p) *p = defaults;
  return p;
}
// Null data gives null with err at 0, so a null result alone does not tell a failed copy from an
// empty source.
template <typename T>
void* CopyOf(const void* d, QoErr& err) {
  err = 0;
  return d ? NewOf(*static_cast<const T*>(d), err) : nullptr;
}

// The defaults are an efficiency of 0.55 and a dimension of 1 m.
void* NewAperture(QoErr& err) { return NewOf(QoTAntApertureData{0.55, 1.0}, err); }
void* NewRect(QoErr& err) {
  // The two angles are 120 and 20 degrees in radians.
  return NewOf(QoTAntRectData{40.0, -3.0, 2.0943951023931953, 0.3490658503988659}, err);
}
void* NewPencil(QoErr& err) {
  // The beamwidth is 3 degrees in radians, and the steering limit starts at 60 degrees with the
  // off-normal factor off.
  return NewOf(QoTAntPencilData{40.0, -3.0, 0.05235987755982989, 0, kThirdPi}, err);
}
// Keeps maxAngle within 60 degrees with the off-normal factor and within 180 without it: 90
// degrees stays 90 while the factor is off and becomes 60 once it is on. It only ever lowers the
// angle, so switching the factor off again does not bring the old value back.
void LimitPencil(QoTAntPencilData* p) {
  if (p) p->maxAngle = std::min(p->maxAngle, p->offNormal ? kThirdPi : M_PI);
}
void* CopyPencil(const void* d, QoErr& err) {
  auto* p = static_cast<QoTAntPencilData*>(CopyOf<QoTAntPencilData>(d, err));
  LimitPencil(p);
  return p;
}

// Gives 1 for equal data and 0 for different data, the reverse of strcmp. Values are compared
// exactly, and neither pointer may be null.
int32_t CompareAperture(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTAntApertureData*>(a);
  auto* y = static_cast<const QoTAntApertureData*>(b);
  return x->efficiency == y->efficiency && x->dimension == y->dimension;
}
int32_t CompareRect(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTAntRectData*>(a);
  auto* y = static_cast<const QoTAntRectData*>(b);
  return x->mainLobeGain == y->mainLobeGain && x->sideLobeGain == y->sideLobeGain &&
         x->azAngle == y->azAngle && x->elAngle == y->elAngle;
}
int32_t ComparePencil(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTAntPencilData*>(a);
  auto* y = static_cast<const QoTAntPencilData*>(b);
  return x->mainLobeGain == y->mainLobeGain && x->sideLobeGain == y->sideLobeGain &&
         x->beamwidth == y->beamwidth && x->offNormal == y->offNormal && x->maxAngle == y->maxAngle;
}

// ---- aperture gains

// lambda, or false with error 5 for a frequency that gives none.
bool Wavelength(const QoTAntPatQuery* q, double& lambda, QoErr& err) {
  // Written as a negated test so that NaN is caught along with zero and negative values. At 8 GHz
  // the wavelength comes to about 0.0375 m.
  if (!(q->frequency > 0) || !std::isfinite(q->frequency)) {
    err = 5;
    return false;
  }
  lambda = kC / q->frequency;
  return true;
}

// A null of the pattern has a ratio of 0, whose logarithm would be minus infinity; QO_ANT_NO_GAIN
// stands in for it. A ratio of 100 gives 20 dB.
double ToDb(double g) { return g > 0 ? 10.0 * std::log10(g) : QO_ANT_NO_GAIN; }

// ---- sub-blocks

void SaveAperture(FILE* s, QoTAntFileCtx* ctx, const char* name, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTAntApertureData*>(ctx->antenna->data);
  // The block is appended at the end of the file, wherever the stream stood before.
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\tBEGIN %s\n\n", name);
  std::fprintf(s, "\t\tEfficiency              %e\n", d->efficiency);
  std::fprintf(s, "\t\tDimension               %e\n", d->dimension);
  std::fprintf(s, "\tEND %s\n", name);
}
void SaveGaussian(FILE* s, QoTAntFileCtx* c, QoErr& err) { SaveAperture(s, c, "Gaussian", err); }
void SaveParabolic(FILE* s, QoTAntFileCtx* c, QoErr& err) { SaveAperture(s, c, "Parabolic", err); }
void SaveSquareHorn(FILE* s, QoTAntFileCtx* c, QoErr& err) {
  SaveAperture(s, c, "SquareHorn", err);
}

// A value of a block refused: the load fails, saying where.
void RefuseValue(FILE* s, QoTAntFileCtx* ctx, const std::string& why) {
  // The line is taken from the stream's present position, so this must be called right after the
  // value was read and before any further word.
  const long line = QoDbLineAt(s);
  ctx->refused = true;
  QoErr pe = 0;
  QoUtErrorPost(QO_ANT_ERR_NONE, "QoAntModels", __LINE__, 0, pe);
  if (ctx->path) QoUtErrorPost(QO_ANT_ERR_NONE, ctx->path, 0, 0, pe);
  QoUtErrorPost(QO_ANT_ERR_NONE, ("line " + std::to_string(line) + ": " + why).c_str(), 0, 0, pe);
}

// A lobe gain of a pattern block: one outside its range is refused as the aperture's values
// are; false then.
bool TakeGain(FILE* s, QoTAntFileCtx* ctx, const char* field, double v, double& gain) {
  // An empty text means the value is accepted. On a refusal gain keeps what it held before.
  const std::string why = QoAntennaGainRefusal(field, v);
  if (why.empty()) {
    gain = v;
    return true;
  }
  RefuseValue(s, ctx, why);
  return false;
}

// Shared by the three aperture types, which differ only in the block name; END with any of those
// three names closes the block.
QoWord LoadAperture(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<QoTAntFileCtx*>(data);
  auto* d = static_cast<QoTAntApertureData*>(ctx->antenna->data);
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(s, w)) break;
      const std::string n = QoDbUpper(w);
      if (n == "GAUSSIAN" || n == "PARABOLIC" || n == "SQUAREHORN") break;
      continue;
    }
    double v = 0;
    const bool eff = u == "EFFICIENCY";
    // A number is read only after one of the two known keywords. Any other word is skipped, so
    // unknown entries do no harm to those that follow.
    if ((!eff && u != "DIMENSION") || !QoDbReadNumber(s, w, v)) continue;
    // An Efficiency of 1.2 is refused and the data keeps its 0.55, whereas a Dimension of 1.2 is
    // stored.
    const std::string why = QoAntennaApertureRefusal(eff, eff ? "Efficiency" : "Dimension", v);
    if (why.empty()) {
      (eff ? d->efficiency : d->dimension) = v;
      continue;
    }
    // refused: the value stays the type's default and the load fails, saying where
    RefuseValue(s, ctx, why);
  }
  return 0;
}

void SaveRect(FILE* s, QoTAntFileCtx* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTAntRectData*>(ctx->antenna->data);
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\tBEGIN RectangularPattern\n\n");
  std::fprintf(s, "\t\tMainLobeGain     %e\n", d->mainLobeGain);
  std::fprintf(s, "\t\tSideLobeGain     %e\n", d->sideLobeGain);
  std::fprintf(s, "\t\tAzAngle          %e\n", d->azAngle * kRad);
  std::fprintf(s, "\t\tElAngle          %e\n", d->elAngle * kRad);
  std::fprintf(s, "\tEND RectangularPattern\n");
}

QoWord LoadRect(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<QoTAntFileCtx*>(data);
  auto* d = static_cast<QoTAntRectData*>(ctx->antenna->data);
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "RECTANGULARPATTERN") break;
      continue;
    }
    double v = 0;
    // Both lobe gains pass through TakeGain, so a refused one leaves the old gain in place and
    // marks the context. The angles are only converted from degrees.
    if (u == "MAINLOBEGAIN" && QoDbReadNumber(s, w, v))
      TakeGain(s, ctx, "MainLobeGain", v, d->mainLobeGain);
    else if (u == "SIDELOBEGAIN" && QoDbReadNumber(s, w, v))
      TakeGain(s, ctx, "SideLobeGain", v, d->sideLobeGain);
    else if (u == "AZANGLE" && QoDbReadNumber(s, w, v))
      d->azAngle = v * kDeg;
    else if (u == "ELANGLE" && QoDbReadNumber(s, w, v))
      d->elAngle = v * kDeg;
  }
  return 0;
}

void SavePencil(FILE* s, QoTAntFileCtx* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTAntPencilData*>(ctx->antenna->data);
  // Works on the antenna's own data, not on a copy: saving can lower maxAngle in memory too, and
  // the file then agrees with it.
  LimitPencil(d);
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\tBEGIN PencilBeam\n\n");
  std::fprintf(s, "\t\tMainLobeGain        %e\n", d->mainLobeGain);
  std::fprintf(s, "\t\tSideLobeGain        %e\n", d->sideLobeGain);
  std::fprintf(s, "\t\tBeamwidth           %e\n", d->beamwidth * kRad);
  std::fprintf(s, "\t\tOffNormalFactor     %s\n", d->offNormal ? "Yes" : "No");
  std::fprintf(s, "\t\tMaxAngle           %e\n", d->maxAngle * kRad);
  std::fprintf(s, "\tEND PencilBeam\n");
}

QoWord LoadPencil(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<QoTAntFileCtx*>(data);
  auto* d = static_cast<QoTAntPencilData*>(ctx->antenna->data);
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "PENCILBEAM") break;
      continue;
    }
    double v = 0;
    if (u == "MAINLOBEGAIN" && QoDbReadNumber(s, w, v))
      TakeGain(s, ctx, "MainLobeGain", v, d->mainLobeGain);
    else if (u == "SIDELOBEGAIN" && QoDbReadNumber(s, w, v))
      TakeGain(s, ctx, "SideLobeGain", v, d->sideLobeGain);
    else if (u == "BEAMWIDTH" && QoDbReadNumber(s, w, v))
      d->beamwidth = v * kDeg;
    else if (u == "MAXANGLE" && QoDbReadNumber(s, w, v))
      d->maxAngle = v * kDeg;
    else if (u == "OFFNORMALFACTOR" && QoDbNextWord(s, w)) {
      const std::string f = QoDbUpper(w);
      // The word is looked up inside one string that holds the accepted words, so YES, ON and TRUE
      // match, and NO and OFF do not. The test for an empty word is needed because strstr finds an
      // empty string everywhere.
      d->offNormal = !f.empty() && std::strstr("YESONTRUE", f.c_str()) != nullptr;
    }
  }
  // The limit depends on offNormal, and the two keywords may stand in either order, so it can be
  // applied only after the whole block has been read.
  LimitPencil(d);
  return 0;
}

// ---- RectangularPattern's own angles

void RectVecToAngles(const void*, const double* v, double* out, QoErr& err) {
  err = 0;
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  out[2] = r;
  out[0] = QoUtSafeAtan2(-v[1], v[2], err);
  QoErr e = 0;
  // A quarter turn minus the arc cosine is the arc sine: v = (-1, 0, 0) gives acos(1) = 0 and so
  // 90 degrees. A zero vector has no direction and gets 0 instead of a division by zero. The
  // separate e keeps this step from overwriting the error of the first angle.
  out[1] = r > 0 ? M_PI / 2 - QoUtSafeAcos(-v[0] / r, e) : 0.0;
}

void RectAnglesToVec(const void*, const double* in, double* out, QoErr& err) {
  err = 0;
  out[0] = -std::sin(in[1]);
  out[1] = std::sin(in[0]);
  out[2] = std::cos(in[0]);
  QoUtVecScale(out, in[2], err);
}

}  // namespace

double QoAntennaGaussianGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  double lambda = 0;
  if (!Wavelength(q, lambda, err)) return QO_ANT_NO_GAIN;
  const double theta = q->a1;
  if (theta > M_PI / 2) return QO_ANT_NO_GAIN;
  auto* d = static_cast<const QoTAntApertureData*>(q->data);
  const double k = M_PI * d->dimension / lambda;
  // The width between the half-power points: at theta = b / 2 the fall-off is 2.76 * 0.25 * 4.343,
  // about 3 dB. Efficiency and dimension must both be above 0, as they are divisors here.
  const double b = lambda / (std::sqrt(d->efficiency) * d->dimension);
  // the pattern's fall-off in dB itself: far off the boresight exp() of the exponent
  // underflows to 0, which would read as no gain at all
  const double peak = d->efficiency * k * k;
  // Guards the logarithm below, and NaN from bad data fails the test as well.
  if (!(peak > 0)) return QO_ANT_NO_GAIN;
  return 10.0 * std::log10(peak) - 2.76 * theta * theta / (b * b) * (10.0 / M_LN10);
}

// Uses the pattern of a uniformly lit circular aperture, (2 J1(u) / u) squared, scaled by the same
// peak as the Gaussian model.
double QoAntennaParabolicGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  double lambda = 0;
  if (!Wavelength(q, lambda, err)) return QO_ANT_NO_GAIN;
  const double theta = q->a1;
  if (theta > M_PI / 2) return QO_ANT_NO_GAIN;
  auto* d = static_cast<const QoTAntApertureData*>(q->data);
  const double k = M_PI * d->dimension / lambda;
  const double peak = d->efficiency * k * k;
  // A caller that already has the sine of the angle passes it with haveSin set, which spares
  // computing it for each query.
  const double u = k * (q->haveSin ? q->sinA1 : std::sin(theta));
  // The quotient below tends to 1 as u goes to 0 but is 0/0 at the boresight itself, so the peak
  // is returned directly for such small u.
  if (u <= 0.001) return ToDb(peak);
  const double f = 2.0 * ::j1(u) / u;
  return ToDb(peak * f * f);
}

double QoAntennaSquareHornGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  double lambda = 0;
  if (!Wavelength(q, lambda, err)) return QO_ANT_NO_GAIN;
  const double theta = q->a1;
  if (theta > M_PI / 2) return QO_ANT_NO_GAIN;
  auto* d = static_cast<const QoTAntApertureData*>(q->data);
  const double k = M_PI * d->dimension / lambda;
  // The square's area takes the place of the circle's, which makes the peak 4/pi times that of a
  // dish of the same dimension, about 1 dB more: 36.9 dB for the default data at 8 GHz.
  const double peak = 4.0 * M_PI * d->dimension * d->dimension / (lambda * lambda) * d->efficiency;
  const double u = k * (q->haveSin ? q->sinA1 : std::sin(theta));
  if (u <= 0.001) return ToDb(peak);
  // The fall-off is sin(u)/u squared; at u = pi/2 that is 0.405, or 3.9 dB below the peak.
  const double f = std::sin(u) / u;
  return ToDb(peak * f * f);
}

double QoAntennaRectGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTAntRectData*>(q->data);
  // The angles are full widths centred on the boresight, and the edges belong to the main lobe.
  // The default 120 by 20 degrees covers -60 to 60 and -10 to 10; everything else gets the side
  // lobe gain.
  const bool in = -d->azAngle / 2 <= q->a0 && q->a0 <= d->azAngle / 2 && -d->elAngle / 2 <= q->a1 &&
                  q->a1 <= d->elAngle / 2;
  return in ? d->mainLobeGain : d->sideLobeGain;
}

double QoAntennaPencilGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTAntPencilData*>(q->data);
  double g = d->mainLobeGain, w = d->beamwidth;
  if (d->offNormal) {
    // Applies the limit here too, writing it back into the antenna's data, so the cosine below
    // cannot fall under 0.5 through a larger maxAngle.
    if (d->maxAngle > kThirdPi) d->maxAngle = kThirdPi;
    const double psi = std::min(q->b1, d->maxAngle);
    // Steering off the normal widens the beam and lowers its gain by the same cosine. With the
    // defaults and a b1 of 60 degrees, the width goes from 3 to 6 degrees and the gain from 40 to
    // about 37 dB.
    w = d->beamwidth / std::cos(psi);
    g = d->mainLobeGain + 10.0 * std::log10(std::cos(psi));
  }
  const double dt = q->a1 - q->b1, dp = q->a0 - q->b0;
  // The main lobe needs both tests: the queried angle may pass maxAngle by half a beam at most, 63
  // degrees for a 60 degree limit and a 6 degree beam, and it must lie closer than w to the beam's
  // direction.
  if (q->a1 <= d->maxAngle + w / 2 && std::sqrt(dt * dt + dp * dp) < w) return g;
  return d->sideLobeGain;
}

void QoAntennaRegisterBuiltinTypes(QoErr& err) {
  err = 0;
  struct Row {
    const char* name;
    QoTAntGainFn gain;
    QoTAntVecFn v2a, a2v;
    QoTAntDataNewFn make;
    QoTAntDataFreeFn free;
    QoTAntSaveFn save;
    QoTAntLoadFn load;
    QoTAntDataCopyFn copy;
    QoTAntDataCompareFn compare;
    int32_t code, azPts;
    double minAz, maxAz;
    int32_t elPts;
    double minEl, maxEl;
    const char* page;
    int32_t use;
  };
  // Values are matched to the members of Row by position alone, so a new member needs a value at
  // the same place in every row. The aperture types share all callbacks except gain and save,
  // which carry the formula and the block name.
  const Row rows[] = {
      {"PencilBeam", QoAntennaPencilGain, nullptr, nullptr, NewPencil, nullptr, SavePencil,
       LoadPencil, CopyPencil, ComparePencil, 0, 50, 0, 360, 30, 0, 10, "PencilBeam", 2},
      {"RectangularPattern", QoAntennaRectGain, RectVecToAngles, RectAnglesToVec, NewRect, nullptr,
       SaveRect, LoadRect, CopyOf<QoTAntRectData>, CompareRect, 2, 50, 0, 360, 30, 0, 10,
       "RectangularPattern", 2},
      {"Gaussian", QoAntennaGaussianGain, nullptr, nullptr, NewAperture, nullptr, SaveGaussian,
       LoadAperture, CopyOf<QoTAntApertureData>, CompareAperture, 0, 50, 0, 360, 30, 0, 10,
       "Parabolic", 3},
      {"Parabolic", QoAntennaParabolicGain, nullptr, nullptr, NewAperture, nullptr, SaveParabolic,
       LoadAperture, CopyOf<QoTAntApertureData>, CompareAperture, 0, 50, 0, 360, 30, 0, 10,
       "Parabolic", 3},
      {"SquareHorn", QoAntennaSquareHornGain, nullptr, nullptr, NewAperture, nullptr,
       SaveSquareHorn, LoadAperture, CopyOf<QoTAntApertureData>, CompareAperture, 0, 50, 0, 360, 30,
       0, 10, "Parabolic", 3},
      {"Intelsat", QoAntennaIntelsatGain, nullptr, nullptr, QoAntFileNew, QoAntFileFree,
       QoAntIntelSave, QoAntIntelLoad, QoAntFileCopy, QoAntFileCompare, 1, 100, -10, 10, 100, -10,
       10, "External", 1},
      {"External", QoAntennaExternalGain, nullptr, nullptr, QoAntFileNew, QoAntFileFree,
       QoAntExternSave, QoAntExternLoad, QoAntFileCopy, QoAntFileCompare, 0, 100, 0, 360, 100, 0,
       180, "External", 3},
  };
  // One failed registration does not hold back the others, and err reports the first failure. The
  // theta-only marks are set after this loop because they apply to types already registered.
  for (const Row& r : rows) {
    QoErr e = 0;
    QoAntennaRegisterType(r.name, r.gain, r.v2a, r.a2v, r.make, r.free, r.save, r.load, r.copy,
                          r.compare, r.code, r.azPts, r.minAz, r.maxAz, r.elPts, r.minEl, r.maxEl,
                          r.page, r.use, e);
    if (e && !err) err = e;
  }
  // the aperture gains read only the angle off the boresight
  for (const char* name : {"Gaussian", "Parabolic", "SquareHorn"}) QoAntennaSetThetaOnly(name, 1);
}

// Gives an empty text for an accepted value, otherwise the message to show. The limits in the
// message are written out, so they have to be changed together with QO_ANT_GAIN_LIMIT.
std::string QoAntennaGainRefusal(const std::string& field, double value) {
  if (std::isfinite(value) && std::fabs(value) <= QO_ANT_GAIN_LIMIT) return "";
  char text[160];
  std::snprintf(text, sizeof text, "%s %.10g is refused: it must be %s", field.c_str(), value,
                !std::isfinite(value) ? "a finite number" : "at least -300 and at most 300 dB");
  return text;
}

// eff selects the upper bound: 1.0 is the highest accepted efficiency, while a dimension has no
// upper bound. Zero is refused for both, since the Gaussian beam width divides by them.
std::string QoAntennaApertureRefusal(bool eff, const std::string& field, double value) {
  if (std::isfinite(value) && value > 0 && (!eff || value <= 1.0)) return "";
  char text[160];
  std::snprintf(text, sizeof text, "%s %.10g is refused: it must be %s", field.c_str(), value,
                !std::isfinite(value) ? "a finite number"
                : eff                 ? "above 0 and at most 1"
                                      : "above 0 m");
  return text;
}
