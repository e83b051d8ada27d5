// The link budget as report data: "Link Information" of an access (the whole link
// computation over its times) and "Basic Properties" of transmitters and receivers.
#include "addons/comm/QoCoDataPrv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "addons/chains/QoChain.h"
#include "addons/comm/QoCommErrors.h"
#include "addons/comm/QoXmtr.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Answers report requests for link budgets, fixed transmitter and receiver properties, and
// projected antenna contours. The link providers return a list of element names when no data is
// wanted; otherwise they intersect the request's intervals with those of the access or strand and
// run QoCoComputeLink on the resulting windows. That function walks the hops in order: QoCoHopRows
// turns asked names into row plans, a loop samples geometry, losses and receiver ratios, and
// QoCoHopFill converts the samples into columns. One results array is reused from hop to hop
// because a re-transmitter takes the previous hop's received signal as its input, so the hops
// cannot be reordered. Element names tie the two halves together: QoCoLinkElements builds them and
// QoCoHopRows parses them back, with the same rule for the hop number's width.
constexpr int32_t kPower = 9, kFreq = 10;

// A request is matched against the name, with the hop number added where there is one. The suffix
// goes into the column title alone, so it can be reworded without touching the matching, while a
// changed name must be changed in kValues too.
struct Elem {
  const char* name;
  const char* suffix;
  int32_t unit;
};
// The order here is the order of the columns offered. QoCoLinkElements puts the loss models' dB
// columns between this group and the receiver's, and their noise temperatures between the
// receiver's group and the quality figures.
const Elem kXmtrGroup[] = {{"Xmtr Power", "", kPower},     {"Xmtr Gain", " (dBi)", kNone},
                           {"EIRP", "", kPower},           {"IBO", " (dB)", kNone},
                           {"OBO", " (dB)", kNone},        {"Xmtr Azimuth", "", kAngle},
                           {"Xmtr Elevation", "", kAngle}, {"Range", "", kDist}};
const Elem kRcvrGroup[] = {
    {"Prop Loss", " (dB)", kNone},    {"Rcvr Azimuth", "", kAngle},
    {"Rcvr Elevation", "", kAngle},   {"Rcvd. Frequency", "", kFreq},
    {"Rcvd. Iso. Power", "", kPower}, {"Flux Density", " (dB(W/m^2))", kNone},
    {"Rcvr Gain", " (dBi)", kNone}};
const Elem kQuality[] = {{"Tsun", " (K)", kNone},
                         {"Tearth", " (K)", kNone},
                         {"Tantenna", " (K)", kNone},
                         {"Tequivalent", " (K)", kNone},
                         {"g/T", " (dB/K)", kNone},
                         {"C/No", " (dB)", kNone},
                         {"C/No Tot.", " (dB)", kNone},
                         {"Bandwidth", "", kFreq},
                         {"C/N", " (dB)", kNone},
                         {"C/N Tot.", " (dB)", kNone},
                         {"Eb/No", " (dB)", kNone},
                         {"Eb/No Tot.", " (dB)", kNone},
                         {"BER", "", kNone},
                         {"BER Tot.", "", kNone},
                         {"log(BER)", "", kNone},
                         {"log(BER) Tot.", "", kNone}};

// The number is right-aligned in the given width with no separator of its own: "EIRP" for hop 3
// becomes "EIRP3" at width 1 and "EIRP 3" at width 2, where hop 12 gives "EIRP12". Width 0 marks a
// link of one hop, whose names stay bare.
std::string HopName(const char* name, int32_t hop, int32_t width) {
  if (width == 0) return name;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s%*d", name, width, hop);
  return buf;
}

// 1 (a loss model that is off) is 0 dB without a logarithm
double Db(double x) { return x == 1.0 ? 0.0 : x > 0 ? 10.0 * std::log10(x) : -1.0e6; }

// Answers 3 for a receiver, 1 for a source transmitter, 2 for a re-transmitter and 0 for anything
// else. The receiver test comes first, so an object with both handlers counts as a receiver. A
// transmitter whose isSrcXmtr fails, gives nothing or gives zero counts as a re-transmitter.
int32_t QoCoLinkRole(const char* path) {
  QoErr e = 0;
  if (QoUtHasHandler(path, QO_LOCAL, "isReceiver", e) == 1) return 3;
  e = 0;
  if (QoUtHasHandler(path, QO_LOCAL, "isTransmitter", e) != 1) return 0;
  const QoWord s = ExecFirst(path, QO_LOCAL, "isSrcXmtr", 0, e);
  return s && !e && *reinterpret_cast<const int32_t*>(s) > 0 ? 1 : 2;
}

// A null with err still 0 means that nothing answered; a null with err set means that the handler
// failed. QoCoHopBandwidth depends on this difference to supply an error of its own in the first
// case.
const double* Double(const char* path, const char* msg, QoWord arg, QoErr& err) {
  err = 0;
  const QoWord a = ExecFirst(path, QO_LOCAL, msg, arg, err);
  return a && !err ? reinterpret_cast<const double*>(a) : nullptr;
}

// The transmitter whose signal hop h carries: its own for a source, else the source of the
// latest hop before it that had one (a re-transmitter passes that signal on, with its
// modulation and data rate).
const char* SignalSource(const std::vector<std::string>& objects, int32_t h) {
  // Objects lie in pairs: hop k has its transmitter at index 2k-2 and its receiver at 2k-1. For
  // hop 3 the search looks at indexes 4, 2 and 0 and stops at the first source.
  for (int32_t k = h; k >= 1; --k)
    if (QoCoLinkRole(objects[size_t(2 * k - 2)].c_str()) == 1)
      return objects[size_t(2 * k - 2)].c_str();
  // Without a source in the chain so far, the hop's own transmitter is named, so the caller still
  // has a path to ask about and to put in a message.
  return objects[size_t(2 * h - 2)].c_str();
}

}  // namespace

// The receiver is asked for its bandwidth with the signal's source as argument, because an
// automatic bandwidth can follow that signal. The pointer put in `from` refers into the strings of
// `objects`, so it holds as long as that vector is left unchanged.
const double* QoCoHopBandwidth(const std::vector<std::string>& objects, int32_t h,
                               const char** from, QoErr& err) {
  err = 0;
  const char* src = SignalSource(objects, h);
  if (from) *from = src;
  const double* bw = Double(objects[size_t(2 * h - 1)].c_str(), "GetBandwidth",
                            reinterpret_cast<QoWord>(src), err);
  // A receiver that answers nothing and reports nothing still yields an error here, so a null
  // result comes with a nonzero err. QoCoComputeLink copies that code into its own err, which is
  // what ends its loop over the hops.
  if (!bw && !err) err = QO_XM_ERR_KIND;
  return bw;
}

// Stops at the first hop without a bandwidth and posts the reason. The providers call it once
// before they go through their windows, so the message appears once per link; QoCoComputeLink
// meets the same condition in each window and returns the code without posting.
bool QoCoLinkBandwidths(const std::vector<std::string>& objects, QoErr& err) {
  err = 0;
  int32_t hops = 0, width = 0;
  QoCoLinkSetup(objects, hops, width);
  for (int32_t h = 1; h <= hops; ++h) {
    const char* from = nullptr;
    QoErr be = 0;
    if (QoCoHopBandwidth(objects, h, &from, be)) continue;
    // the reason is the transmitter's, which answered the bandwidth unposted
    err = QoUtErrorRaise(QoErrModule::Transmitters, be);
    const std::string why = "the receiver's bandwidth follows the signal of \"" +
                            std::string(from) + "\", which gives none; hop " + std::to_string(h) +
                            " from \"" + objects[size_t(2 * h - 2)] + "\" has no link information";
    QoUtErrorPost(err, "QoCoDataPrv", __LINE__, objects[size_t(2 * h - 1)].c_str(), why.c_str());
    return false;
  }
  return true;
}

// Two objects make a hop, and an odd one at the end is dropped by the division. The width is 0 for
// a single hop, 1 for 2 to 9 hops, 2 for 10 to 19 and 3 for 20, and it decides whether BaseName
// strips a number at all.
void QoCoLinkSetup(const std::vector<std::string>& objects, int32_t& hops, int32_t& width) {
  hops = static_cast<int32_t>(objects.size()) / 2;
  width = hops > 1 ? hops / 10 + 1 : 0;
}

// Builds the answer to a request that wants no data. Describe makes the list with "Time" in it,
// and the columns of hop 1, hop 2 and so on are appended after it. If that first step gives no
// list, its answer is returned as it is.
QoWord QoCoLinkElements(int32_t hops, QoErr& err) {
  err = 0;
  const Def time{"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0};
  const QoWord answer = Describe(&time, 1, {}, err);
  auto* a = reinterpret_cast<QoTRpDataResult*>(answer);
  if (!a || !a->list) return answer;
  QoTList* models = QoRfGetLossModelList(err);
  // This must stay the same rule as in QoCoLinkSetup, since the names built here come back in
  // requests and are taken apart there with that width.
  const int32_t width = hops > 1 ? hops / 10 + 1 : 0;
  auto add = [&](const char* name, const char* suffix, int32_t unit, int32_t hop) {
    const std::string n = HopName(name, hop, width);
    const std::string title = n + suffix;
    const Def d{n.c_str(), title.c_str(), 0, 31, QO_RP_REAL, unit, 0};
    AddElem(a->list, d, n, err);
  };
  QoErr e = 0;
  for (int32_t h = 1; h <= hops; ++h) {
    for (const Elem& x : kXmtrGroup) add(x.name, x.suffix, x.unit, h);
    // QoUtListGetNthEntry counts from 1, so this loop runs from 1 to count inclusive. A model
    // without a lossLabel gets no dB column, and one without a tempLabel gets no temperature
    // column; the two are independent.
    for (int32_t i = 1; models && i <= models->count; ++i)
      if (auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e)); m->lossLabel)
        add(m->lossLabel, " (dB)", kNone, h);
    for (const Elem& x : kRcvrGroup) add(x.name, x.suffix, x.unit, h);
    for (int32_t i = 1; models && i <= models->count; ++i)
      if (auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e)); m->tempLabel)
        add(m->tempLabel, " (K)", kNone, h);
    for (const Elem& x : kQuality) add(x.name, x.suffix, x.unit, h);
  }
  if (models) QoUtListDelete(models, e);
  return answer;
}

namespace {

struct Hop {
  std::string tx, rx;
  int32_t txModel = 0, rxModel = 0;
  bool source = false;
};

// The element's hop: the number after its name, or hop 1 without one.
int32_t HopOf(const char* name) {
  // The scan skips at least one non-digit and reads the first number after it, so "C/N12" gives 12
  // and "EIRP 3" gives 3. The skipped text is not counted as a conversion, hence the test for 1. A
  // name without digits belongs to hop 1, which is how a single-hop link's bare names find their
  // rows.
  int32_t h = 0;
  if (std::sscanf(name, "%*[^0-9]%d", &h) == 1) return h;
  return 1;
}
// The element name without its hop number.
std::string BaseName(const char* name, int32_t width) {
  // Digits and blanks are taken off the end, so both "EIRP3" and "EIRP 3" become "EIRP", the form
  // in which kValues and the loss labels are compared.
  std::string n = name;
  if (width == 0) return n;
  while (!n.empty() && (std::isdigit(static_cast<unsigned char>(n.back())) || n.back() == ' '))
    n.pop_back();
  return n;
}

// What a row holds, resolved once per hop so that a sample compares no names.
enum class Value : int32_t {
  // These values travel as plain int32_t in QoTCoHopRow and are cast back in QoCoHopFill. A new
  // one needs an entry in kValues, or a case in PlanOf, and a case in the switch of QoCoHopFill;
  // its row is not zeroed beforehand, so a missing case would leave it unwritten.
  kXmtrPower,
  kXmtrGain,
  kEirp,
  kIbo,
  kObo,
  kXmtrAz,
  kXmtrEl,
  kRcvrAz,
  kRcvrEl,
  kRange,
  kPropLoss,
  kRcvdFreq,
  kIsoPower,
  kFlux,
  kRcvrGain,
  kTsun,
  kTearth,
  kTantenna,
  kTequiv,
  kGt,
  kCno,
  kCnoTot,
  kBandwidth,
  kCn,
  kCnTot,
  kEbno,
  kEbnoTot,
  kBer,
  kBerTot,
  kLogBer,
  kLogBerTot,
  // This value and the next stand for one loss model's decibels and noise temperature. They mean
  // nothing without the model index that PlanOf returns beside them.
  kLoss,
  kTemp,
  kNone
};
struct Named {
  const char* name;
  Value value;
};
// Names are compared whole and by case, after the hop number is gone, so the order of the entries
// does not matter. They are tried before the loss models' labels, so a label spelled like one of
// these would get the fixed value.
constexpr Named kValues[] = {
    {"Xmtr Power", Value::kXmtrPower},
    {"Xmtr Gain", Value::kXmtrGain},
    {"EIRP", Value::kEirp},
    {"IBO", Value::kIbo},
    {"OBO", Value::kObo},
    {"Range", Value::kRange},
    {"Xmtr Azimuth", Value::kXmtrAz},
    {"Xmtr Elevation", Value::kXmtrEl},
    {"Rcvr Azimuth", Value::kRcvrAz},
    {"Rcvr Elevation", Value::kRcvrEl},
    {"Prop Loss", Value::kPropLoss},
    {"Rcvd. Frequency", Value::kRcvdFreq},
    {"Rcvd. Iso. Power", Value::kIsoPower},
    {"Flux Density", Value::kFlux},
    {"Rcvr Gain", Value::kRcvrGain},
    {"Tsun", Value::kTsun},
    {"Tearth", Value::kTearth},
    {"Tantenna", Value::kTantenna},
    {"Tequivalent", Value::kTequiv},
    {"g/T", Value::kGt},
    {"C/No", Value::kCno},
    {"C/No Tot.", Value::kCnoTot},
    {"Bandwidth", Value::kBandwidth},
    {"C/N", Value::kCn},
    {"C/N Tot.", Value::kCnTot},
    {"Eb/No", Value::kEbno},
    {"Eb/No Tot.", Value::kEbnoTot},
    {"BER", Value::kBer},
    {"BER Tot.", Value::kBerTot},
    {"log(BER)", Value::kLogBer},
    {"log(BER) Tot.", Value::kLogBerTot},
};
// Finds what a base name stands for. The model index is -1 unless a loss model's label matched; a
// name that nothing matches gives kNone, and QoCoHopRows then makes a zeroed row for it.
int32_t PlanOf(const std::string& base, QoTList* models, int32_t* model) {
  *model = -1;
  for (const Named& n : kValues)
    if (base == n.name) return static_cast<int32_t>(n.value);
  QoErr e = 0;
  for (int32_t q = 0; models && q < models->count; ++q) {
    // The index q counts from 0 because it addresses the factor and temperature columns; the list
    // is read at q + 1 because its entries count from 1.
    const auto* m = static_cast<const QoTRfLossModel*>(QoUtListGetNthEntry(q + 1, models, e));
    // The comma expression stores the index first and then returns the value's number.
    if (m->lossLabel && base == m->lossLabel) return *model = q, static_cast<int32_t>(Value::kLoss);
    if (m->tempLabel && base == m->tempLabel) return *model = q, static_cast<int32_t>(Value::kTemp);
  }
  return static_cast<int32_t>(Value::kNone);
}

}  // namespace

// Makes the rows of hop h in the order asked and keeps a pointer to the numbers of each. Names of
// other hops are passed over, and a quantity that the hop's models do not have gets no row at all,
// which a reader can tell from a column of zeros.
std::vector<QoTCoHopRow> QoCoHopRows(const QoTCoHopBudget& hop, QoTList* elements, int32_t h,
                                     int32_t width, QoTList* models, int32_t n, QoTList* rows,
                                     QoErr& err) {
  std::vector<QoTCoHopRow> out;
  const bool source = hop.source != 0;
  QoErr e = 0;
  QoUtListIterate(elements, e);
  while (auto* name = static_cast<const char*>(QoUtListNextEntry(elements, e))) {
    // "Time" has no number, so HopOf would count it to hop 1. It belongs to no hop, and
    // QoCoComputeLink writes it once at the end.
    if (std::strcmp(name, "Time") == 0 || HopOf(name) != h) continue;
    const std::string b = BaseName(name, width);
    const bool tot = b.find(" Tot.") != std::string::npos;
    // A source sends no relayed noise into the hop and has no IBO or OBO, so these columns exist
    // for re-transmitter hops alone.
    if ((tot || b == "IBO" || b == "OBO") && source) continue;
    // a re-transmitter hop has no transmitter power or gain of its own
    if ((b == "Xmtr Power" || b == "Xmtr Gain") && (hop.txModel == QO_XM_SIMPLE || !source))
      continue;
    // Pattern angles need an antenna, and QoCoComputeLink fetches one for complex models only. The
    // receiver's test below follows the same rule.
    if ((b == "Xmtr Azimuth" || b == "Xmtr Elevation") && hop.txModel != QO_XM_COMPLEX) continue;
    // A simple receiver has one G/T for the whole hop and no breakdown into gain and temperatures.
    // Its "g/T" column is still made.
    if ((b == "Tsun" || b == "Tearth" || b == "Tantenna" || b == "Tequivalent" ||
         b == "Rcvr Gain") &&
        hop.rxModel == QO_XM_SIMPLE)
      continue;
    if ((b == "Rcvr Azimuth" || b == "Rcvr Elevation") && hop.rxModel != QO_XM_COMPLEX) continue;
    int32_t model = -1;
    const int32_t value = PlanOf(b, models, &model);
    // QoCoHopFill writes every row it knows whole: only a row of no value stays zeroed
    QoTRpDataRow* row = nullptr;
    if (value == static_cast<int32_t>(Value::kNone))
      RealRow(rows, name, n, err, &row);
    else
      RealRowWhole(rows, name, n, err, &row);
    // A row that could not be made is left out of the plans, so QoCoHopFill can write through
    // every pointer it is given without a test.
    if (!row || !row->values) continue;
    QoTCoHopRow r{static_cast<double*>(row->values), value, model};
    out.push_back(r);
  }
  return out;
}

PYX_WIDE_LOOPS void QoCoHopFill(const QoTCoHopBudget& hop, const QoTCoHopSamples& s,
                                const std::vector<QoTCoHopRow>& rows,
                                std::vector<double>& scratch) {
  const int32_t n = s.n;
  if (n < 1 || !s.results) return;
  const bool fixed = !s.outputs;
  const double B = hop.bandwidth, lpd = std::pow(10.0, 0.1 * hop.preDemodDb);
  const double eirpDb = Db(hop.eirpW + 0.0);
  // the hop's numbers as locals: a row's stores cannot then be taken to change them
  const double power = hop.power, hs = hop.s, l2 = hop.l2;
  // the per-hop terms of the ratios in dB: with one logarithm of the losses a sample, the
  // received power, C/N, C/No and Eb/No are sums (each falls back to its own logarithm
  // where a linear value is not positive)
  const double bDb = B > 0 ? 10.0 * std::log10(B) : 0.0;
  const double kbDb = B > 0 ? 10.0 * std::log10(QO_RF_BOLTZMANN * B) : 0.0;
  const double ebArg = B * lpd * hop.s / hop.l2;
  const double ebDb = ebArg > 0 ? 10.0 * std::log10(ebArg) : 0.0;
  const int32_t stride = s.stride;
  const size_t N = size_t(n), S = size_t(stride);
  // The columns the samples make: propagation loss, C/N in dB, the bit error rates, the
  // received frequency, power and flux density, and each loss model's dB. Each goes straight
  // into the first row asked of its value (the other rows of the value copy it), else into
  // the scratch.
  constexpr size_t kColumns = 7;
  scratch.resize(N * (kColumns + S));
  double* spare = scratch.data();
  auto columnOf = [&](Value v, int32_t model) {
    double* own = spare;
    spare += N;
    for (const QoTCoHopRow& r : rows)
      if (static_cast<Value>(r.value) == v && (model < 0 || r.model == model)) return r.values;
    return own;
  };
  double* prop = columnOf(Value::kPropLoss, -1);
  double* cnDb = columnOf(Value::kCn, -1);
  double* ber = columnOf(Value::kBer, -1);
  double* berTot = columnOf(Value::kBerTot, -1);
  double* freqs = columnOf(Value::kRcvdFreq, -1);
  double* isos = columnOf(Value::kIsoPower, -1);
  double* fluxes = columnOf(Value::kFlux, -1);
  constexpr int32_t kDirect = 8;
  std::array<double*, kDirect> direct{};
  for (int32_t k = 0; k < std::min(stride, kDirect); ++k)
    direct[size_t(k)] = columnOf(Value::kLoss, k);
  // model k's decibels (stride columns at the end of the scratch beyond the first few)
  double* const modelBase = scratch.data() + kColumns * N;
  auto dbOf = [&](int32_t k) {
    return k < kDirect ? direct[size_t(k)] : modelBase + size_t(k) * N;
  };
  double fluxKey = 0, fluxTerm = 0;
  bool fluxSet = false;
  // the modulation's error rates, each column once
  bool wantBer = false, wantBerTot = false;
  for (const QoTCoHopRow& r : rows) {
    const auto v = static_cast<Value>(r.value);
    wantBer |= v == Value::kBer || v == Value::kLogBer;
    wantBerTot |= v == Value::kBerTot || v == Value::kLogBerTot;
  }
  // blocks of this many samples (see below), and the columns of one block
  constexpr int32_t kBlock = 512;
  // (each is written before it is read: not cleared at every call)
  std::array<double, kBlock> ratios, doppler, ltot;
  std::array<uint8_t, kBlock> positive;
  // and the results' C/N and g/T, read once from the records into columns
  std::array<double, kBlock> cns, gts;
  // a column of error rates from the block's C/N (or C/(N+I)): the modulation's rates of the
  // Eb/No ratios, floored
  auto rates = [&](int32_t b0, int32_t b1, double* out, bool total) {
    double* x = ratios.data();
    if (total)
      for (int32_t i = b0; i < b1; ++i) x[i - b0] = s.results[i].cni * B * lpd * hs;
    else
      for (int32_t i = b0; i < b1; ++i) x[i - b0] = cns[size_t(i - b0)] * B * lpd * hs;
    QoErr me = 0;
    if (hop.modulation)
      QoCoComputeBERs(hop.modulation, x, b1 - b0, out + b0, me);
    else
      std::fill(out + b0, out + b1, 1.0);
    for (int32_t i = b0; i < b1; ++i) out[i] = std::max(out[i], 1.0e-25);
  };
  const QoTRcLinkResult* res = s.results;
  // a strong link sits at the floor of the error rate sample after sample: one logarithm of it
  double logKey = -1.0, logValue = 0.0;
  auto log10Of = [&](double x) {
    if (!(x == logKey)) logKey = x, logValue = std::log10(x);
    return logValue;
  };
  // block by block: a block's samples and the columns made of them stay in the cache while
  // every row takes its part, the same values in the same order as sample by sample
  for (int32_t b0 = 0; b0 < n; b0 += kBlock) {
    const int32_t b1 = std::min(n, b0 + kBlock);
    int32_t fewest = stride;
    // a source's one frequency shifted by each sample's range rate, in a loop of its own
    const bool shiftAll = fixed && s.rangeRate;
    if (shiftAll) QoRfDopplerFrequencies(hop.frequency, s.rangeRate + b0, b1 - b0, doppler.data());
    int32_t most = 0;
    for (int32_t i = b0; i < b1; ++i) {
      const int32_t nl = s.lossCount ? std::min(s.lossCount[i], stride) : 0;
      fewest = std::min(fewest, nl);
      most = std::max(most, nl);
    }
    // each sample's losses: their product, their decibels model by model and the sum of those
    // in model order, and whether every factor is positive
    if (fewest == most) {
      // every sample has the same models: model by model over the block, so that a model that
      // is off (a factor of 1 everywhere) costs a fill and the sums a plain loop
      std::fill(prop + b0, prop + b1, 0.0);
      std::fill(ltot.begin(), ltot.begin() + (b1 - b0), 1.0);
      std::fill(positive.begin(), positive.begin() + (b1 - b0), uint8_t(1));
      for (int32_t k = 0; k < most; ++k) {
        const double* f = s.factors + size_t(k);
        double* d = dbOf(k);
        // the first sample where the model is on, four samples a test
        int32_t first = b0;
        while (first + 4 <= b1 &&
               ((f[size_t(first) * S] == 1.0) & (f[size_t(first + 1) * S] == 1.0) &
                (f[size_t(first + 2) * S] == 1.0) & (f[size_t(first + 3) * S] == 1.0)))
          first += 4;
        while (first < b1 && f[size_t(first) * S] == 1.0) ++first;
        if (first == b1) {
          // 0 dB everywhere: a product with 1 and a sum with 0 change nothing
          std::fill(d + b0, d + b1, 0.0);
          continue;
        }
        std::fill(d + b0, d + first, 0.0);
        for (int32_t i = first; i < b1; ++i) {
          const double x = f[size_t(i) * S], dx = Db(x);
          d[i] = dx;
          ltot[size_t(i - b0)] *= x;
          prop[i] += dx;
          positive[size_t(i - b0)] &= x > 0 ? 1 : 0;
        }
      }
      for (int32_t i = b0; i < b1; ++i)
        if (!positive[size_t(i - b0)]) prop[i] = Db(ltot[size_t(i - b0)]);
    } else {
      for (int32_t i = b0; i < b1; ++i) {
        const int32_t nl = s.lossCount ? std::min(s.lossCount[i], stride) : 0;
        const double* f = s.factors + size_t(i) * S;
        double lt = 1.0, sum = 0.0;
        bool pos = true;
        for (int32_t k = 0; k < nl; ++k) {
          lt *= f[k];
          const double d = Db(f[k]);
          dbOf(k)[i] = d;
          sum += d;
          pos = pos && f[k] > 0;
        }
        prop[i] = pos ? sum : Db(lt);
        ltot[size_t(i - b0)] = lt;
        positive[size_t(i - b0)] = pos ? 1 : 0;
      }
    }
    // the flux density's term of a received frequency, kept while the frequency is the same
    auto fluxOf = [&](double freq) {
      if (!fluxSet || fluxKey != freq) {
        fluxKey = freq;
        fluxTerm = 10.0 * std::log10(4.0 * M_PI * freq * freq / (QO_RF_C * QO_RF_C));
        fluxSet = true;
      }
      return fluxTerm;
    };
    // A block of plain samples takes the sums of the loop below without its tests, in loops
    // the compiler widens: a source of fixed EIRP whose frequency the range rate shifts, every
    // sample computed, every loss factor positive, C/N positive and finite, g/T finite.
    bool plain = shiftAll && hop.eirpW > 0 && B > 0;
    for (int32_t i = b0; i < b1; ++i) {
      const size_t q = size_t(i - b0);
      const double cn = res[i].cn, gt = res[i].gt.gt;
      cns[q] = cn;
      gts[q] = gt;
      plain &= (!s.computed || s.computed[i]) & (positive[q] != 0) & (cn > 0) & std::isfinite(cn) &
               std::isfinite(gt);
    }
    // Whether C/N is positive at every sample of the block.
    bool cnAll = true;
    if (plain) {
      const double term = fluxOf(hop.frequency), pre = hop.preRcvDb;
      for (int32_t i = b0; i < b1; ++i) {
        freqs[i] = doppler[size_t(i - b0)];
        isos[i] = eirpDb + prop[i];
      }
      for (int32_t i = b0; i < b1; ++i) fluxes[i] = isos[i] + term;
      for (int32_t i = b0; i < b1; ++i) cnDb[i] = pre + isos[i] + gts[size_t(i - b0)] - kbDb;
      for (int32_t i = b0; s.keepPowers && i < b1; ++i) {
        QoTRcLinkResult& r = s.results[i];
        r.frequency = freqs[i];
        r.isoPower = isos[i];
        r.fluxDensity = fluxes[i];
      }
    }
    // each sample's received frequency, power, flux density and C/N in dB
    for (int32_t i = b0; !plain && i < b1; ++i) {
      const size_t q = size_t(i - b0);
      const double lossProduct = ltot[q];
      const bool allPositive = positive[q] != 0;
      QoTRcLinkResult& r = s.results[i];
      if (s.computed && !s.computed[i]) {
        // no receiver result: the sample's values are those of an empty one
        r = QoTRcLinkResult{};
        cns[q] = gts[q] = 0.0;
        cnDb[i] = Db(0.0);
        freqs[i] = isos[i] = fluxes[i] = 0.0;
        cnAll = false;
        continue;
      }
      const double carrier = fixed ? hop.eirpW : s.outputs[i].carrier;
      const double noise = fixed ? 0.0 : s.outputs[i].noise;
      const double freq = fixed ? hop.frequency : s.outputs[i].frequency;
      if (shiftAll)
        r.frequency = doppler[q];
      else if (s.rangeRate)
        r.frequency = QoRfDopplerFrequency(freq, s.rangeRate[i]);
      // a complex source's EIRP in dB holds where its carrier in watts underflows
      const bool sum1 =
          noise == 0.0 && (carrier > 0 || (s.eirpDb && s.eirpDb[i] > Db(0.0))) && allPositive;
      if (sum1) {
        r.isoPower = (fixed ? eirpDb : s.eirpDb ? s.eirpDb[i] : Db(carrier)) + prop[i];
      } else {
        const double c0 = carrier * lossProduct, n0 = noise * lossProduct;
        r.isoPower = c0 + n0 > 0 ? 10.0 * std::log10(c0 + n0) : QO_RF_NO_DB;
      }
      r.fluxDensity = r.isoPower + fluxOf(freq);
      const double cn = r.cn;
      // C/N = h c0 / (k B / g/T): in dB the pre-receive total, the received power, g/T less k B
      const bool sum2 = sum1 && cn > 0 && std::isfinite(cn) && B > 0 && std::isfinite(r.gt.gt);
      cnDb[i] = sum2 ? hop.preRcvDb + r.isoPower + r.gt.gt - kbDb : Db(cn);
      cnAll = cnAll && cn > 0;
      freqs[i] = r.frequency;
      isos[i] = r.isoPower;
      fluxes[i] = r.fluxDensity;
    }
    if (wantBer) rates(b0, b1, ber, false);
    if (wantBerTot) rates(b0, b1, berTot, true);
    // every row straight-line over the block: a column of one value is filled, a column the
    // loops above made is copied (unless the row is the column), and a ratio in dB is its sum
    // with a fix-up where the sum does not hold, so that the loops carry no call and no test
    // per sample
    auto column = [&](double* v, auto fn) {
      for (int32_t i = b0; i < b1; ++i) v[i] = fn(i);
    };
    auto fill = [&](double* v, double x) { std::fill(v + b0, v + b1, x); };
    auto copy = [&](double* v, const double* from) {
      if (v != from) std::copy(from + b0, from + b1, v + b0);
    };
    // cnDb plus a per-hop term where C/N is positive and `sums`, else the logarithm of `linear`
    auto ratio = [&](double* v, double term, bool sums, auto linear) {
      for (int32_t i = b0; i < b1; ++i) v[i] = cnDb[i] + term;
      if (sums && cnAll) return;
      for (int32_t i = b0; i < b1; ++i)
        if (!(sums && res[i].cn > 0)) v[i] = Db(linear(i));
    };
    for (const QoTCoHopRow& r : rows) {
      double* v = r.values;
      switch (static_cast<Value>(r.value)) {
        case Value::kXmtrPower:
          fill(v, power);
          break;
        case Value::kXmtrGain:
          if (s.gains)
            copy(v, s.gains);
          else
            fill(v, hop.gain);
          break;
        case Value::kEirp:
          if (fixed)
            fill(v, eirpDb);
          else if (s.eirpDb)
            copy(v, s.eirpDb);
          else
            column(v, [&](int32_t i) { return Db(s.outputs[i].carrier + s.outputs[i].noise); });
          break;
        case Value::kIbo:
          if (fixed)
            fill(v, 0.0);
          else
            column(v, [&](int32_t i) { return s.outputs[i].ibo; });
          break;
        case Value::kObo:
          if (fixed)
            fill(v, 0.0);
          else
            column(v, [&](int32_t i) { return s.outputs[i].obo; });
          break;
        case Value::kRange:
          copy(v, s.range);
          break;
        case Value::kXmtrAz:
        case Value::kXmtrEl:
        case Value::kRcvrAz:
        case Value::kRcvrEl: {
          const auto which = static_cast<Value>(r.value);
          const bool tx = which == Value::kXmtrAz || which == Value::kXmtrEl;
          const double* a = tx ? s.txAngles : s.rxAngles;
          const size_t k = which == Value::kXmtrAz || which == Value::kRcvrAz ? 0 : 1;
          if (a)
            column(v, [&](int32_t i) { return a[2 * size_t(i) + k]; });
          else
            fill(v, 0.0);
          break;
        }
        case Value::kPropLoss:
          copy(v, prop);
          break;
        case Value::kRcvdFreq:
          copy(v, freqs);
          break;
        case Value::kIsoPower:
          copy(v, isos);
          break;
        case Value::kFlux:
          copy(v, fluxes);
          break;
        case Value::kRcvrGain:
          column(v, [&](int32_t i) { return res[i].gt.gain; });
          break;
        case Value::kTsun:
          column(v, [&](int32_t i) { return res[i].gt.tSun; });
          break;
        case Value::kTearth:
          column(v, [&](int32_t i) { return res[i].gt.tEarth; });
          break;
        case Value::kTantenna:
          column(v, [&](int32_t i) { return res[i].gt.tAntenna; });
          break;
        case Value::kTequiv:
          column(v, [&](int32_t i) { return res[i].gt.tEquivalent; });
          break;
        case Value::kGt:
          column(v, [&](int32_t i) { return gts[size_t(i - b0)]; });
          break;
        case Value::kCno:
          ratio(v, bDb, B > 0, [&](int32_t i) { return res[i].cn * B; });
          break;
        case Value::kCnoTot:
          column(v, [&](int32_t i) { return Db(res[i].cni * B); });
          break;
        case Value::kBandwidth:
          fill(v, B);
          break;
        case Value::kCn:
          copy(v, cnDb);
          break;
        case Value::kCnTot:
          column(v, [&](int32_t i) { return Db(res[i].cni); });
          break;
        case Value::kEbno:
          ratio(v, ebDb, ebArg > 0 && B > 0,
                [&](int32_t i) { return res[i].cn * B * lpd * hs / l2; });
          break;
        case Value::kEbnoTot:
          column(v, [&](int32_t i) { return Db(res[i].cni * B * lpd * hs / l2); });
          break;
        case Value::kBer:
          copy(v, ber);
          break;
        case Value::kBerTot:
          copy(v, berTot);
          break;
        case Value::kLogBer:
          column(v, [&](int32_t i) { return log10Of(ber[i]); });
          break;
        case Value::kLogBerTot:
          column(v, [&](int32_t i) { return log10Of(berTot[i]); });
          break;
        case Value::kLoss:
          // a model every sample of the block has: its decibels lie in a row of their own
          if (r.model < fewest) {
            copy(v, dbOf(r.model));
          } else {
            const double* d = r.model < stride ? dbOf(r.model) : nullptr;
            column(v, [&](int32_t i) {
              const int32_t nl = s.lossCount ? std::min(s.lossCount[i], stride) : 0;
              return r.model < nl ? d[i] : 0.0;
            });
          }
          break;
        case Value::kTemp:
          if (r.model < fewest)
            column(v, [&](int32_t i) {
              return s.temps[size_t(i) * size_t(stride) + size_t(r.model)];
            });
          else
            column(v, [&](int32_t i) {
              const int32_t nl = s.lossCount ? std::min(s.lossCount[i], stride) : 0;
              return r.model < nl ? s.temps[size_t(i) * size_t(stride) + size_t(r.model)] : 0.0;
            });
          break;
        case Value::kNone:
          break;
      }
    }
  }
}

namespace {

// The samples [o, o + m) of a hop's blocks and columns.
template <typename T>
T* At(T* p, size_t o, size_t width = 1) {
  return p ? p + o * width : p;
}
QoTRfLossBlock LossPiece(const QoTRfLossBlock& all, size_t o, int32_t m) {
  QoTRfLossBlock l = all;
  l.n = m;
  l.distance = At(l.distance, o);
  l.frequency = At(l.frequency, o);
  l.ground = At(l.ground, o);
  l.lla = At(l.lla, o, 3);
  l.elevation = At(l.elevation, o);
  return l;
}
QoTRcLinkBlock RatioPiece(const QoTRcLinkBlock& all, size_t o, int32_t m) {
  QoTRcLinkBlock r = all;
  r.n = m;
  r.carrier = At(r.carrier, o);
  r.noise = At(r.noise, o);
  r.factors = At(r.factors, o, size_t(std::max(r.stride, 0)));
  r.lossCount = At(r.lossCount, o);
  return r;
}
QoTCoHopSamples SamplePiece(const QoTCoHopSamples& s, size_t o, int32_t m) {
  const size_t S = size_t(std::max(s.stride, 0));
  QoTCoHopSamples p = s;
  p.n = m;
  p.results = At(s.results, o);
  p.computed = At(s.computed, o);
  p.outputs = At(s.outputs, o);
  p.range = At(s.range, o);
  p.rangeRate = At(s.rangeRate, o);
  p.gains = At(s.gains, o);
  p.eirpDb = At(s.eirpDb, o);
  p.txAngles = At(s.txAngles, o, 2);
  p.rxAngles = At(s.rxAngles, o, 2);
  p.lossCount = At(s.lossCount, o);
  p.factors = At(s.factors, o, S);
  p.temps = At(s.temps, o, S);
  return p;
}
void RowPiece(const std::vector<QoTCoHopRow>& rows, size_t o, std::vector<QoTCoHopRow>& piece) {
  piece = rows;
  for (QoTCoHopRow& r : piece) r.values += o;
}

}  // namespace

bool QoCoSimpleHopPieces(const QoTCoHopBudget& hop, QoTRcvr* rcvr, QoTList* models,
                         const QoTRfLossBlock& losses, const QoTRcLinkBlock& ratios, uint32_t parts,
                         const QoTCoHopSamples& s, const std::vector<QoTCoHopRow>& rows,
                         std::vector<double>& scratch, QoErr& err) {
  err = 0;
  if (!rcvr || rcvr->model != QO_XM_SIMPLE || !s.results || !s.factors || !s.temps ||
      !s.lossCount || s.n != losses.n || s.n != ratios.n)
    return false;
  // a piece's factors, temperatures, results and rows together stay well inside the cache
  constexpr int32_t kPiece = 512;
  auto* counts = const_cast<int32_t*>(s.lossCount);
  auto* factors = const_cast<double*>(s.factors);
  std::vector<QoTCoHopRow> piece;
  for (int32_t b0 = 0; b0 < s.n; b0 += kPiece) {
    const int32_t m = std::min(s.n - b0, kPiece);
    const size_t o = size_t(b0);
    QoTCoHopSamples p = SamplePiece(s, o, m);
    QoErr le = 0;
    const int32_t k =
        QoRfComputeLossBlock(models, LossPiece(losses, o, m), const_cast<double*>(p.factors),
                             const_cast<double*>(p.temps), s.stride, le);
    if (le && !err) err = le;
    std::fill(counts + o, counts + o + size_t(m), k);
    QoTRcLinkBlock r = RatioPiece(ratios, o, m);
    r.factors = factors + o * size_t(std::max(s.stride, 0));
    r.lossCount = counts + o;
    r.stride = s.stride;
    QoRcvrSimpleLinkRatios(rcvr, r, parts, p.results);
    RowPiece(rows, o, piece);
    QoCoHopFill(hop, p, piece, scratch);
  }
  return true;
}

void QoCoComputeLink(const std::vector<std::string>& objects, const QoTUtInterval& window,
                     double step, QoTList* elements, QoTList* rows, QoErr& err) {
  err = 0;
  int32_t hops = 0, width = 0;
  QoCoLinkSetup(objects, hops, width);
  QoTUtInterval iv = window;
  int32_t n = 0;
  double* times = QoUtIntervalSampleTimes(&iv, step, &n, err);
  if (!times) return;
  if (n < 1) {
    // a window sampled nowhere (a report's slice of rows leaves it out)
    QoErr e = 0;
    QoMMemFree(times, e);
    return;
  }
  const size_t N = static_cast<size_t>(n);
  // every hop's results: the next hop's re-transmitter reads them (a simple receiver's hop
  // alone keeps those of one piece, written whole before they are read)
  std::vector<QoTRcLinkResult> results;
  // the columns a hop's samples leave for its rows, made once for all hops
  std::vector<uint8_t> computed;
  std::vector<double> range, rate, scratch, txAngles, rxAngles;
  std::vector<QoTXmReXmtrOutput> outputs;
  std::vector<double> gains, eirps;
  std::vector<int32_t> lossCount;
  std::vector<double> factors, temps, carriers, noises;
  std::vector<double> distance, frequency, lla, elevation;
  std::vector<int32_t> ground, txHint;
  std::vector<double> txPos, txVel;
  std::vector<QoErr> txErr;
  std::vector<QoTIvStateCache> cts, crs;
  std::vector<QoTCoHopRow> piecePlans;
  const QoTCoMod* modulation = nullptr;
  double l2 = 1, s = 0;
  QoErr e = 0;
  for (int32_t h = 1; h <= hops && !err; ++h) {
    const char* tx = objects[size_t(2 * h - 2)].c_str();
    const char* rx = objects[size_t(2 * h - 1)].c_str();
    const QoWord tm = ExecFirst(tx, QO_LOCAL, "GetModel", 0, e);
    const QoWord rm = ExecFirst(rx, QO_LOCAL, "GetModel", 0, e);
    QoTCoHopBudget hop{};
    hop.txModel = tm ? *reinterpret_cast<const int32_t*>(tm) : 0;
    hop.rxModel = rm ? *reinterpret_cast<const int32_t*>(rm) : 0;
    auto* rcvr = reinterpret_cast<QoTRcvr*>(QoUtGetInstData(rx, e));
    const bool source = QoCoLinkRole(tx) == 1;
    hop.source = source ? 1 : 0;
    hop.preDemodDb = rcvr ? rcvr->preDemodTotal : 0.0;
    hop.preRcvDb = rcvr ? rcvr->preRcvTotal : 0.0;
    double f = 0, G = 0;
    if (source) {
      QoErr ge = 0;
      if (const double* v = Double(tx, "GetPower", 0, ge)) hop.power = *v;
      if (const double* v = Double(tx, "GetFrequency", 0, ge)) f = *v;
      if (hop.txModel != QO_XM_COMPLEX)
        if (const double* v = Double(tx, "GetEIRP", 0, ge)) hop.eirpW = std::pow(10.0, 0.1 * *v);
      if (hop.txModel == QO_XM_MEDIUM)
        if (const double* v = Double(tx, "GetGain", 0, ge)) G = *v;
      const double* rb = Double(tx, "GetDataRate", 0, ge);
      modulation = reinterpret_cast<const QoTCoMod*>(ExecFirst(tx, QO_LOCAL, "GetModInfo", 0, ge));
      if (rb && modulation && modulation->numSignals > 1) {
        l2 = std::log(modulation->numSignals) / std::log(2.0);
        s = l2 / *rb;
      }
    }
    hop.frequency = f;
    hop.gain = G;
    hop.l2 = l2;
    hop.s = s;
    hop.modulation = modulation;
    QoTList* models = QoRfGetLossModelList(e);
    // state tables over the window, the bandwidth, the loss models of the pair
    QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    QoUtListAddEntry(&iv, one, e);
    QoTIvDynStateData* txTab = nullptr;
    QoTIvDynStateData* rxTab = nullptr;
    QoErr se = 0;
    QoIvPairStateData(tx, rx, one, &txTab, &rxTab, se);
    QoUtListDeleteShallow(one, e);
    // a hop that stops here has no rows: no zeros that would read as values
    if (se || !txTab || !rxTab) {
      err = se ? se : QO_XM_ERR_ARG;
      if (models) QoUtListDelete(models, e);
      break;
    }
    QoErr be = 0;
    const double* bw = QoCoHopBandwidth(objects, h, nullptr, be);
    if (!bw) {
      // without a bandwidth the hop has no noise power to compute (the providers say why)
      err = be;
      QoIvStateDataFree(txTab, e);
      QoIvStateDataFree(rxTab, e);
      if (models) QoUtListDelete(models, e);
      break;
    }
    const double B = *bw;
    hop.bandwidth = B;
    // the hop's rows, in the order asked
    const std::vector<QoTCoHopRow> plans =
        QoCoHopRows(hop, elements, h, width, models, n, rows, err);
    // the antennas of the complex ends: the direction to the other end in their pattern angles
    auto antennaOf = [&](const char* p, int32_t model) -> const QoTAntenna* {
      if (model != QO_XM_COMPLEX) return nullptr;
      QoErr ae = 0;
      auto** slot = reinterpret_cast<QoTAntenna**>(ExecFirst(p, QO_LOCAL, "GetAntennaData", 0, ae));
      return !ae && slot ? *slot : nullptr;
    };
    const QoTAntenna* txAnt = antennaOf(tx, hop.txModel);
    const QoTAntenna* rxAnt = antennaOf(rx, hop.rxModel);
    // the hop goes a piece of samples at a time: their geometry, losses and receiver, then the
    // piece's rows; each sample's columns are those of its place in the piece
    constexpr int32_t kStates = 256;
    const size_t P = std::min(N, size_t(kStates));
    txAngles.assign(txAnt ? 2 * P : 0, 0.0);
    rxAngles.assign(rxAnt ? 2 * P : 0, 0.0);
    if (models) QoRfLossModelsPrepare(models, tx, rx, e);
    constexpr int32_t kMaxLosses = 8;
    const int32_t stride = models ? std::min(models->count, kMaxLosses) : 0;
    factors.resize(P * size_t(stride));
    temps.resize(P * size_t(stride));
    // a source that is not complex radiates the same EIRP at every sample: no output column
    const bool fixedEirp = source && hop.txModel != QO_XM_COMPLEX;
    if (!fixedEirp) outputs.resize(P);
    const bool complexSource = source && hop.txModel == QO_XM_COMPLEX;
    if (complexSource) gains.assign(P, G), eirps.assign(P, Db(0.0));
    QoTRfLossResult losses[kMaxLosses];
    // a simple receiver's ratios wait for the piece's samples (its G/T the same at every sample)
    const bool simpleRcvr = rcvr && rcvr->model == QO_XM_SIMPLE;
    const uint32_t parts = QO_RC_LINK_RATIOS | (h < hops ? QO_RC_LINK_RELAY : 0u);
    // the built-in loss models go over the samples as a block: each sample's distance,
    // frequency and ground end are kept for them (a simple receiver's hop then goes a piece at
    // a time); a model of no block form is asked sample by sample
    const bool blockLosses = models && QoRfLossModelsBlockable(models);
    void* seeker = blockLosses ? QoRfLossGroundSeeker(models) : nullptr;
    const bool wantGround = seeker != nullptr;
    const bool pieces = blockLosses && simpleRcvr;
    std::vector<char*> names;
    for (int32_t q = 1; blockLosses && q <= models->count && int32_t(names.size()) < stride; ++q)
      if (auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(q, models, e)))
        names.push_back(m->name);
    distance.resize(blockLosses ? P : 0);
    frequency.resize(blockLosses ? P : 0);
    ground.assign(blockLosses ? P : 0, -1);
    lla.resize(wantGround ? 3 * P : 0);
    elevation.resize(wantGround ? P : 0);
    carriers.resize(simpleRcvr && !fixedEirp ? P : 0);
    noises.resize(simpleRcvr && !fixedEirp ? P : 0);
    computed.resize(P);
    range.resize(P);
    rate.resize(P);
    lossCount.resize(P);
    // one hop's results are those of a piece; a chain's are kept for the next hop
    const bool pieceResults = hops == 1;
    results.resize(pieceResults ? P : N);
    QoTCoHopSamples smp;
    smp.n = int32_t(P);
    smp.stride = stride;
    smp.results = results.data();
    smp.keepPowers = !pieceResults;
    smp.computed = computed.data();
    smp.outputs = fixedEirp ? nullptr : outputs.data();
    smp.range = range.data();
    smp.rangeRate = rate.data();
    smp.gains = complexSource ? gains.data() : nullptr;
    smp.eirpDb = complexSource ? eirps.data() : nullptr;
    smp.txAngles = txAngles.empty() ? nullptr : txAngles.data();
    smp.rxAngles = rxAngles.empty() ? nullptr : rxAngles.data();
    smp.lossCount = lossCount.data();
    smp.factors = factors.data();
    smp.temps = temps.data();
    const QoTRfLossBlock all{int32_t(P),
                             distance.data(),
                             frequency.data(),
                             0.0,
                             ground.data(),
                             wantGround ? lla.data() : nullptr,
                             wantGround ? elevation.data() : nullptr,
                             tx,
                             rx};
    const QoTRcLinkBlock ratios{int32_t(P),
                                B,
                                fixedEirp ? nullptr : carriers.data(),
                                hop.eirpW,
                                fixedEirp ? nullptr : noises.data(),
                                0.0,
                                nullptr,
                                nullptr,
                                stride};
    // the first loss model that failed at a sample of the hop (a refused free-space loss, a
    // gas table that could not be read): the hop's error, not values made without it
    QoErr lossErr = 0;
    auto lossFailed = [&lossErr](QoErr le) {
      if (le && !lossErr) lossErr = le;
    };
    // the rows of the piece of samples [b0, b1): a simple receiver with losses of a block form
    // takes the losses and its ratios with them, another receiver gave its results sample by
    // sample
    auto hopPiece = [&](int32_t b0, int32_t b1) {
      const size_t o = size_t(b0);
      const int32_t m = b1 - b0;
      QoTCoHopSamples p = SamplePiece(smp, 0, m);
      if (!pieceResults) p.results = results.data() + o;
      RowPiece(plans, o, piecePlans);
      if (pieces) {
        QoErr pe = 0;
        if (!QoCoSimpleHopPieces(hop, rcvr, models, LossPiece(all, 0, m), RatioPiece(ratios, 0, m),
                                 parts, p, piecePlans, scratch, pe))
          pe = QO_XM_ERR_ARG;  // the pieces' columns did not fit the hop: nothing computed
        lossFailed(pe);
        return;
      }
      if (simpleRcvr) {
        QoTRcLinkBlock blk = RatioPiece(ratios, 0, m);
        blk.factors = factors.data();
        blk.lossCount = lossCount.data();
        QoRcvrSimpleLinkRatios(rcvr, blk, parts, p.results);
      }
      QoCoHopFill(hop, p, piecePlans, scratch);
    };
    // the relative states of a piece: the transmitter's states at the sample times, then both
    // ends' caches, each sample's begun from the one before
    txPos.resize(3 * P);
    txVel.resize(3 * P);
    txHint.resize(P);
    txErr.resize(P);
    cts.assign(P, QoTIvStateCache{});
    crs.assign(P, QoTIvStateCache{});
    for (int32_t i = 0; i < n; ++i) {
      const double t = times[i];
      const int32_t at = i % kStates;
      if (at == 0) {
        const int32_t m = std::min(kStates, n - i);
        if (i > 0) cts[0] = cts[size_t(kStates - 1)], crs[0] = crs[size_t(kStates - 1)];
        QoIvTableStatesAt(txTab, times + i, m, txPos.data(), txVel.data(), txHint.data(),
                          txErr.data());
        // each sample solves its own light time from nothing, to well under a millimetre: the
        // last sample's light time is no start, or the range at an instant would depend on the
        // sampling
        QoIvRelativeStatesFrom(times + i, m, txTab, rxTab, cts.data(), crs.data(), 1e-11,
                               txPos.data(), txVel.data(), txHint.data(), txErr.data(), nullptr);
        // the ground end of each sample as the gas and rain models find it
        if (wantGround)
          QoRfLossGroundEnds(seeker, tx, cts.data(), rx, crs.data(), times + i, m, ground.data(),
                             lla.data(), elevation.data(), nullptr);
      }
      QoTIvStateCache& ct = cts[size_t(at)];
      QoTIvStateCache& cr = crs[size_t(at)];
      const size_t u = size_t(at);  // the sample's place in the piece's columns
      QoTXmReXmtrOutput out{f, hop.eirpW, 0, 0, 0};
      if (!source) {
        // the hop before's result of the sample (a first hop has none: not what an earlier
        // piece left in its place)
        const QoTRcLinkResult prev = pieceResults ? QoTRcLinkResult{} : results[size_t(i)];
        QoTXmReXmtrInput in{
            prev.fluxDensity, prev.frequency, prev.relayCarrier, prev.relayNoise, t, &ct};
        QoErr xe = 0;
        if (auto* o = reinterpret_cast<const QoTXmReXmtrOutput*>(
                ExecFirst(tx, QO_LOCAL, "GetReXmtrOutput", reinterpret_cast<QoWord>(&in), xe)))
          out = *o;
      } else if (complexSource) {
        double m[9], d[3];
        QoIvBodyRotation(&ct, t, m, e);
        for (int k = 0; k < 3; ++k)
          d[k] = m[3 * k] * ct.relPosition[0] + m[3 * k + 1] * ct.relPosition[1] +
                 m[3 * k + 2] * ct.relPosition[2];
        QoErr ge = 0;
        // the piece's column is used again: a sample whose EIRP is not given has none
        eirps[u] = Db(0.0);
        if (const double* v = Double(tx, "GetEIRP", reinterpret_cast<QoWord>(d), ge)) {
          out.carrier = std::pow(10.0, 0.1 * *v);
          eirps[u] = *v;
        }
        if (const double* v = Double(tx, "GetGain", reinterpret_cast<QoWord>(d), ge)) G = *v;
        gains[u] = G;
      }
      if (!fixedEirp) outputs[u] = out;
      for (auto [ant, cache, angles] :
           {std::tuple{txAnt, &ct, &txAngles}, std::tuple{rxAnt, &cr, &rxAngles}}) {
        if (!ant) continue;
        double m[9], body[3], axes[3], ang[3];
        QoErr ae = 0;
        QoIvBodyRotation(cache, t, m, ae);
        for (int k = 0; k < 3; ++k)
          body[k] = m[3 * k] * cache->relPosition[0] + m[3 * k + 1] * cache->relPosition[1] +
                    m[3 * k + 2] * cache->relPosition[2];
        QoAntennaBodyToAnt(ant, body, axes, ae);
        QoAntennaVecToAngles(ant, axes, ang, ae);
        (*angles)[2 * u] = ang[0];
        (*angles)[2 * u + 1] = ang[1];
      }
      int32_t nl = 0;
      const double* p = cr.relPosition;
      const double* v = cr.relVelocity;
      const double rr = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (blockLosses) {
        distance[u] = rr;
        frequency[u] = out.frequency;
        if (!pieces) {
          // this sample's losses for its receiver, which may weigh their temperatures
          const QoTRfLossBlock one{1,
                                   &distance[u],
                                   &frequency[u],
                                   0.0,
                                   &ground[u],
                                   wantGround ? &lla[3 * u] : nullptr,
                                   wantGround ? &elevation[u] : nullptr,
                                   tx,
                                   rx};
          QoErr le = 0;
          nl = QoRfComputeLossBlock(models, one, &factors[u * size_t(stride)],
                                    &temps[u * size_t(stride)], stride, le);
          lossFailed(le);
          for (int32_t k = 0; k < nl; ++k)
            losses[k] = QoTRfLossResult{names[size_t(k)], factors[u * size_t(stride) + size_t(k)],
                                        temps[u * size_t(stride) + size_t(k)]};
        }
      } else if (models) {
        const QoTRfLinkSample smp{tx, &ct, rx, &cr, t, out.frequency};
        QoErr le = 0;
        nl = QoRfComputeLossesInto(models, &smp, losses, kMaxLosses, le);
        lossFailed(le);
      }
      if (simpleRcvr) {
        computed[u] = 1;
        if (!fixedEirp) carriers[u] = out.carrier, noises[u] = out.noise;
      } else {
        QoTRcLinkInput li{1, B, out.frequency, out.carrier, out.noise, losses, nl, t, &cr};
        QoErr ce = 0;
        // the powers in dB and the received frequency come from the budget's columns; the
        // relayable powers only for a re-transmitter after this hop
        const QoTRcLinkResult* r =
            rcvr ? QoRcvrLinkComputeParts(rx, rcvr, &li, parts, ce) : nullptr;
        results[pieceResults ? u : size_t(i)] = r ? *r : QoTRcLinkResult{};
        computed[u] = r ? 1 : 0;
      }
      range[u] = cr.range;
      // the range rate as the receiver takes it for its Doppler shift
      rate[u] = rr > 0 ? (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / rr : 0.0;
      if (!pieces) {
        // the losses as the receiver left them (its noise temperature may weigh them)
        lossCount[u] = std::min(nl, stride);
        for (int32_t k = 0; k < lossCount[u]; ++k) {
          factors[u * size_t(stride) + size_t(k)] = losses[k].factor;
          temps[u * size_t(stride) + size_t(k)] = losses[k].temperature;
        }
      }
      // the piece's rows once its last sample is found
      if (at == kStates - 1 || i == n - 1) hopPiece(i - at, i + 1);
    }
    if (models) QoUtListDelete(models, e);
    QoIvStateDataFree(txTab, e);
    QoIvStateDataFree(rxTab, e);
    if (lossErr) {
      // the models posted why; the link is not given with a loss it could not compute
      err = lossErr;
      break;
    }
  }
  // the time column
  bool wantsTime = false;
  QoUtListIterate(elements, e);
  while (auto* name = static_cast<const char*>(QoUtListNextEntry(elements, e)))
    wantsTime |= std::strcmp(name, "Time") == 0;
  // the time column: a hop that stopped keeps its error
  QoErr te = 0;
  if (wantsTime)
    if (double* v = RealRowWhole(rows, "Time", n, te))
      for (int32_t i = 0; i < n; ++i) v[i] = times[i];
  if (te && !err) err = te;
  QoMMemFree(times, e);
}

namespace {

QoWord AccessLinkInfo(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  const Pair p = ResolvePair(reinterpret_cast<const QoTIvAccess*>(data), nullptr);
  if (!p.ok) return 0;
  std::string tx, rx;
  for (const std::string* o : {&p.from, &p.to}) {
    const int32_t role = QoCoLinkRole(o->c_str());
    if (role == 3)
      rx = *o;
    else if (role == 1)
      tx = *o;
    else if (role == 2)
      return 0;  // a re-transmitter starts no link
  }
  if (tx.empty() || rx.empty()) return 0;
  if (!rq->wantData) return QoCoLinkElements(1, err);
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  if (!times || !rq->intervals || !rq->elements || !rq->step)
    return Message("No Access Found", err);
  QoErr e = 0;
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, windows, e);
  QoErr be = 0;
  QoCoLinkBandwidths({tx, rx}, be);
  QoTRpDataBuilder d(err);
  // the first window the link could not be computed over: the answer's error, whatever the
  // building after it leaves in err
  QoErr failed = 0;
  for (int32_t w = 0; windows && w < windows->count; ++w) {
    auto* iv = static_cast<QoTUtInterval*>(windows->entries[w]);
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    QoErr le = 0;
    QoCoComputeLink({tx, rx}, *iv, *rq->step, rq->elements, rows, le);
    if (le && !failed) failed = le;
  }
  DeleteList(windows);
  QoWord answer = d.Done();
  if (!answer) answer = Message("No Access Found", err);
  if (failed) err = failed;
  return answer;
}

// The builder's pieces as one named set of the list; nothing without pieces.
void AddSet(QoTList* sets, const char* name, QoTRpDataBuilder& b) {
  // Ends the builder and moves its pieces into a set. If the set cannot be made the answer is
  // freed here; otherwise TakePieces takes the list out of it, so the caller has nothing to
  // release in either case.
  QoErr e = 0;
  auto* answer = reinterpret_cast<QoTRpDataResult*>(b.Done());
  if (!answer) return;
  auto* set = QoMMemNew<QoTRpDataSet>(e);
  if (!set) {
    QoRpDataAnswerFree(answer, 0, e);
    return;
  }
  set->name = QoDbNewText(name, e);
  set->list = TakePieces(answer);
  QoUtListAddEntry(set, sets, e);
}

// The answer {1, sets}, or null (the list freed) without a set.
QoWord SetsAnswer(QoTList* sets, QoErr& err) {
  QoErr e = 0;
  // Takes over the list of sets: it either becomes part of the answer or is deleted here, so
  // callers return right after this.
  auto* ans = sets && sets->count > 0 ? QoMMemNew<QoTRpDataResult>(err) : nullptr;
  if (!ans) {
    if (sets) QoUtListDelete(sets, e);
    return 0;
  }
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

// The common role of a constellation's members; -1 when they differ.
int32_t ConstellationRole(const char* path, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const QoTChain* ch = QoChRec(reinterpret_cast<QoWord>(QoUtGetInstData(path, e)));
  // Kind 1 is a constellation; ChainLinkInfo asks for kind 0, a chain. Anything else here is an
  // error that is posted and answered with -1.
  if (e || !ch || ch->kind != 1) {
    err = QO_COMM_ERR_NO_CHAIN;
    QoUtErrorPost(err, "QoCoDataPrv", __LINE__, path, "Null constellation input");
    return -1;
  }
  // -2 means that no member has been seen yet. It keeps the first role from being compared with
  // anything, and a constellation with no usable member ends as role 0, a plain object.
  int32_t role = -2;
  for (int32_t i = 0; ch->members && i < ch->members->count; ++i) {
    const std::string m = QoChMemberPath(static_cast<const QoTChMember*>(ch->members->entries[i]));
    if (m.empty()) continue;
    const int32_t r = QoCoLinkRole(m.c_str());
    if (role != -2 && r != role) return -1;
    role = r;
  }
  return role == -2 ? 0 : role;
}

// Members in order go transmitter, receiver, and then either a plain object closing the
// link or a transmitter opening the next hop; a constellation takes its members' role.
bool ChainLinkValid(const QoTChain* ch) {
  // State 0 waits for a source, 1 for a receiver, and 2 has a received signal. Source, receiver,
  // re-transmitter, receiver goes 1, 2, 1, 2 and is valid; two transmitters in a row fail in state
  // 1. Plain objects are accepted in state 0, so `any` is needed to refuse a chain of nothing
  // else. The end state is not tested; Alternates checks the actual strands.
  int32_t state = 0;
  bool any = false;
  for (int32_t i = 0; ch->members && i < ch->members->count; ++i) {
    const std::string m = QoChMemberPath(static_cast<const QoTChMember*>(ch->members->entries[i]));
    if (m.empty()) continue;
    int32_t role = 0;
    if (QoChIsMultiObj(m)) {
      QoErr ce = 0;
      role = ConstellationRole(m.c_str(), ce);
      if (role < 0) return false;
    } else {
      role = QoCoLinkRole(m.c_str());
    }
    any |= role != 0;
    if (state == 0) {
      if (role == 1)
        state = 1;
      else if (role != 0)
        return false;
    } else if (state == 1) {
      if (role != 3) return false;
      state = 2;
    } else {
      // After a receiver a plain object closes the link and a new source may follow. Either kind
      // of transmitter opens the next hop, while a second receiver is refused.
      if (role == 0)
        state = 0;
      else if (role == 1 || role == 2)
        state = 1;
      else
        return false;
    }
  }
  return any;
}

// A strand's objects taken in pairs must each be a transmitter and then a receiver, the first
// a source: any other order would pair objects that do not make a hop.
bool Alternates(const std::vector<std::string>& objects) {
  // Roles 1, 3, 2, 3 pass. A re-transmitter in first place fails, as it has no signal to pass on,
  // and so does an odd count, which would leave a transmitter without its receiver.
  if (objects.size() < 2 || objects.size() % 2) return false;
  for (size_t i = 0; i < objects.size(); i += 2) {
    const int32_t t = QoCoLinkRole(objects[i].c_str());
    if (!(t == 1 || (t == 2 && i > 0)) || QoCoLinkRole(objects[i + 1].c_str()) != 3) return false;
  }
  return true;
}

// Copies the paths into strings and frees the entries one by one, then the list shell, which is
// why the list is created without a free function. If the list cannot be made the result is empty,
// which gives 0 hops and does not pass Alternates.
std::vector<std::string> StrandObjects(const char* path, const QoTChStrand* s) {
  std::vector<std::string> out;
  QoErr e = 0;
  QoTList* paths = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  if (!paths) return out;
  QoChStrandObjectPaths(path, s->name, paths, e);
  for (int32_t i = 0; i < paths->count; ++i) {
    out.emplace_back(static_cast<const char*>(paths->entries[i]));
    QoMMemFree(paths->entries[i], e);
  }
  QoUtListDeleteShallow(paths, e);
  return out;
}

QoWord ChainLinkInfo(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  QoTChain* ch = QoChRec(data);
  if (!rq || !ch || ch->kind != 0 || !ChainLinkValid(ch)) return 0;
  QoErr e = 0;
  if (!ch->computed) ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
  if (!ch->strands || ch->strands->count == 0) return 0;
  const std::vector<std::string> first =
      StrandObjects(path, static_cast<const QoTChStrand*>(ch->strands->entries[0]));
  int32_t hops = 0, width = 0;
  QoCoLinkSetup(first, hops, width);
  if (hops < 1) return 0;
  if (!rq->wantData) return QoCoLinkElements(hops, err);
  if (!rq->intervals || !rq->elements || !rq->step) return 0;
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  if (!sets) return 0;
  // the first hop that could not be computed: the answer's error, whatever the building after
  // it leaves in err
  QoErr failed = 0;
  for (int32_t k = 0; k < ch->strands->count; ++k) {
    auto* s = static_cast<const QoTChStrand*>(ch->strands->entries[k]);
    const std::vector<std::string> objects = StrandObjects(path, s);
    if (!Alternates(objects)) {
      QoErr pe = 2;
      const std::string why =
          std::string("the strand \"") + (s->name ? s->name : "") +
          "\" does not go from transmitter to receiver in every hop; it has no link information";
      QoUtErrorPost(pe, "QoCoDataPrv", __LINE__, path, why.c_str());
      continue;
    }
    QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    if (!windows) continue;
    QoUtIntervalListIntersect(s->intervals, rq->intervals, windows, e);
    QoErr be = 0;
    QoCoLinkBandwidths(objects, be);
    QoTRpDataBuilder b(err);
    for (int32_t w = 0; w < windows->count; ++w) {
      auto* iv = static_cast<QoTUtInterval*>(windows->entries[w]);
      QoTList* rows = b.Piece(iv->start, iv->stop);
      if (!rows) break;
      QoErr le = 0;
      QoCoComputeLink(objects, *iv, *rq->step, rq->elements, rows, le);
      if (le && !failed) failed = le;
    }
    DeleteList(windows);
    char name[32];
    std::snprintf(name, sizeof name, "Strand %d", k + 1);
    AddSet(sets, name, b);
  }
  const QoWord answer = SetsAnswer(sets, err);
  if (failed) err = failed;
  return answer;
}

const char* PolText(int32_t p) {
  switch (p) {
    case 1:
      return "Linear";
    case 2:
      return "RightHandCircular";
    case 3:
      return "LeftHandCircular";
    default:
      return "None";
  }
}

// A request without an element list asks for nothing, so the answer is false and no row is made.
bool Asked(const QoTRpDataRequest* rq, const char* name) {
  for (int32_t i = 0; rq->elements && i < rq->elements->count; ++i)
    if (std::strcmp(static_cast<const char*>(rq->elements->entries[i]), name) == 0) return true;
  return false;
}

// Answers a transmitter's stored settings. The element list offers all names whatever the model,
// while the data contains just those that apply to it.
QoWord XmtrBasicProps(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  auto* x = reinterpret_cast<const QoTXmtr*>(data);
  if (!rq || !x) return 0;
  static const Def kDefs[] = {
      {"Frequency", nullptr, 0, 0, QO_RP_REAL, kFreq, 0},
      {"EIRP", nullptr, 0, 0, QO_RP_REAL, kPower, 0},
      {"Gain", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Power", nullptr, 0, 0, QO_RP_REAL, kPower, 0},
      {"Data Rate", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Polarization", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
      {"Gains & Losses", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Sat. Flux Density", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Sat. EIRP", nullptr, 0, 0, QO_RP_REAL, kPower, 0},
      {"Sat. Output Power", nullptr, 0, 0, QO_RP_REAL, kPower, 0},
  };
  if (!rq->wantData) return Describe(kDefs, std::size(kDefs), {}, err);
  // the properties hold at any time: one piece of rows, as the report engine reads answers
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(0.0, 0.0);
  if (!rows) return 0;
  // Adds a row of one value if the property applies to this model and was asked for, so a report
  // leaves out a setting that the model ignores instead of printing it.
  auto one = [&](const char* name, double v, bool applies) {
    if (!applies || !Asked(rq, name)) return;
    if (double* p = RealRow(rows, name, 1, err)) p[0] = v;
  };
  one("Frequency", x->frequency, true);
  // A simple model states its EIRP directly, a medium one has a gain, and those other than simple
  // have a power. The saturation values further down follow the same split but exist for
  // re-transmitters alone.
  one("EIRP", x->eirp, x->model == QO_XM_SIMPLE);
  one("Gain", x->gain, x->model == QO_XM_MEDIUM);
  one("Power", x->power, x->model != QO_XM_SIMPLE);
  one("Data Rate", x->dataRate, true);
  if (Asked(rq, "Polarization")) TextRow(rows, "Polarization", {PolText(x->polarization)}, err);
  one("Gains & Losses", x->postTotal, true);
  one("Sat. Flux Density", x->satFluxDensity, !x->isSource);
  one("Sat. EIRP", x->satEirp, !x->isSource && x->model == QO_XM_SIMPLE);
  one("Sat. Output Power", x->satOutputPower, !x->isSource && x->model != QO_XM_SIMPLE);
  return b.Done();
}

QoWord RcvrBasicProps(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  auto* r = reinterpret_cast<const QoTRcvr*>(data);
  if (!rq || !r) return 0;
  static const Def kDefs[] = {
      {"g Over T", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Gain", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Noise Figure", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Polarization", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
      {"Pre-Receive GL", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
      {"Pre-Demod GL", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
  };
  if (!rq->wantData) return Describe(kDefs, std::size(kDefs), {}, err);
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(0.0, 0.0);
  if (!rows) return 0;
  // The same rule as for transmitters: g Over T belongs to the simple model, Gain to the medium
  // one, and Noise Figure to those other than simple.
  auto one = [&](const char* name, double v, bool applies) {
    if (!applies || !Asked(rq, name)) return;
    if (double* p = RealRow(rows, name, 1, err)) p[0] = v;
  };
  one("g Over T", r->gt, r->model == QO_XM_SIMPLE);
  one("Gain", r->gain, r->model == QO_XM_MEDIUM);
  one("Noise Figure", r->noiseFigure, r->model != QO_XM_SIMPLE);
  if (Asked(rq, "Polarization")) TextRow(rows, "Polarization", {PolText(r->polarization)}, err);
  one("Pre-Receive GL", r->preRcvTotal, true);
  one("Pre-Demod GL", r->preDemodTotal, true);
  return b.Done();
}

// The projected contour lines as points: one set per level, one record per line.
QoWord ContourData(const char* path, const QoTRpDataRequest* rq, int32_t geodetic, QoErr& err) {
  // With `geodetic` set, points are given as latitude, longitude and altitude above the antenna
  // graphics' body; otherwise as spherical coordinates with a radius, which need no body.
  err = 0;
  if (!rq) return 0;
  const Def defs[] = {
      {"Point", nullptr, 1, 7, QO_RP_INTEGER, kNone, 0},
      {"Latitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
      {"Longitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
      {geodetic ? "Altitude" : "Radius", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
  };
  if (!rq->wantData) return Describe(defs, std::size(defs), {}, err);
  QoErr e = 0;
  auto** slot = reinterpret_cast<QoTAntGfx**>(ExecFirst(path, QO_LOCAL, "GetAntGfx", 0, e));
  const QoTAntGfx* g = !e && slot ? *slot : nullptr;
  if (!g || !g->showContours || !g->projLines || g->projLines->count == 0 || !rq->elements)
    return 0;
  if (geodetic && !g->body) return 0;
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  if (!sets) return 0;
  std::optional<QoTRpDataBuilder> b;
  double level = 0;
  // Turns the open builder into a named set and empties it. It does nothing when none is open, so
  // it can be called before the first level. A level of 3 is named "Contour Line(s) for Value:
  // 3.000000".
  auto close = [&] {
    if (!b) return;
    char name[96];
    std::snprintf(name, sizeof name, "Contour Line(s) for Value: %f", level);
    AddSet(sets, name, *b);
    b.reset();
  };
  std::vector<double> c;
  for (int32_t i = 0; i < g->projLines->count; ++i) {
    auto* l = static_cast<const QoTAntProjLine*>(g->projLines->entries[i]);
    // Lines of one level are gathered as long as they follow each other in the list; a change of
    // value closes the set and opens the next. The test for an open builder covers the first line,
    // whose level could equal the starting 0.
    if (!b || l->value != level) {
      close();
      b.emplace(err);
      level = l->value;
    }
    QoTList* rows = b->Piece(0, 0);
    if (!rows || l->n < 1) continue;
    // Three converted coordinates per point. The buffer is kept between lines and its contents are
    // overwritten for each.
    c.resize(3 * size_t(l->n));
    for (int32_t p = 0; p < l->n; ++p) {
      double* out = c.data() + 3 * p;
      if (geodetic)
        QoAsCb1PtCartToLLA(g->body, l->points + 3 * p, nullptr, out, nullptr, e);
      else
        QoAsCartToSpherical(l->points + 3 * p, nullptr, out, nullptr, e);
    }
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      // The index of the coordinate within a point: 0 latitude, 1 longitude, 2 altitude or radius.
      // It stays -1 for a name that is none of these, and that name gets no row.
      int32_t k = -1;
      if (std::strcmp(name, "Point") == 0) {
        // Points are numbered from 1 within their line, as integers, so this column is made apart
        // from the real ones.
        if (int32_t* v = IntRow(rows, name, l->n, err))
          for (int32_t p = 0; p < l->n; ++p) v[p] = p + 1;
        continue;
      }
      if (std::strcmp(name, "Latitude") == 0)
        k = 0;
      else if (std::strcmp(name, "Longitude") == 0)
        k = 1;
      else if (std::strcmp(name, geodetic ? "Altitude" : "Radius") == 0)
        k = 2;
      if (k < 0) continue;
      if (double* v = RealRow(rows, name, l->n, err))
        for (int32_t p = 0; p < l->n; ++p) v[p] = c[3 * size_t(p) + size_t(k)];
    }
  }
  // The loop closes a level when the next one starts, so the last level has to be closed here or
  // its lines would be lost.
  close();
  return SetsAnswer(sets, err);
}

QoWord LLAContours(const char* path, QoWord, QoWord arg, QoErr& err) {
  return ContourData(path, reinterpret_cast<const QoTRpDataRequest*>(arg), 1, err);
}
QoWord LLRContours(const char* path, QoWord, QoWord arg, QoErr& err) {
  return ContourData(path, reinterpret_cast<const QoTRpDataRequest*>(arg), 0, err);
}

// The tables bind the report names to their handlers. The two contour handlers serve transmitters
// and receivers alike, because they reach the antenna graphics by message through the path and do
// not read the record.
const QoTMethod kAccess[] = {{"LinkInfo", AccessLinkInfo, 0}};
const QoTMethod kChain[] = {{"LinkInfo", ChainLinkInfo, 0}};
const QoTMethod kXmtr[] = {{"BasicProps", XmtrBasicProps, 0},
                           {"LLAContours", LLAContours, 0},
                           {"LLRContours", LLRContours, 0}};
const QoTMethod kRcvr[] = {{"BasicProps", RcvrBasicProps, 0},
                           {"LLAContours", LLAContours, 0},
                           {"LLRContours", LLRContours, 0}};

}  // namespace

// The count is optional. The table is static, so callers do not free it; the three functions below
// work the same way.
const QoTMethod* QoCoAccessLinkMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAccess));
  return kAccess;
}
const QoTMethod* QoCoChainLinkMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kChain));
  return kChain;
}
const QoTMethod* QoCoXmtrReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kXmtr));
  return kXmtr;
}
const QoTMethod* QoCoRcvrReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRcvr));
  return kRcvr;
}
