// The link budget's rows from given samples: the dB rows the budget makes as sums of one
// logarithm of the losses against the closed forms, and the samples where a linear value is
// not positive (each row then falls back to its own logarithm, or -1e6).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "CommStubs.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/QoCoMod.h"
#include "addons/comm/rf/QoRf.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kC = 299792458.0, kK = 1.380658e-23, kF = 2.25e9, kB = 5e6;

double Db(double x) { return x > 0 ? 10.0 * std::log10(x) : -1e6; }

class BudgetColumns : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = commtest::BuiltinModulationsOnly();
    QoRfRegisterBuiltinLossModels(e);
    bpsk_ = QoCoGetModulation("BPSK", e);
    models_ = QoRfGetLossModelList(e);
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : kRows) QoUtListAddEntry(const_cast<char*>(n), names_, e);
    rows_ = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    hop_.source = 1;
    hop_.txModel = 1;  // medium
    hop_.rxModel = 0;  // simple
    hop_.power = 7;
    hop_.gain = 3;
    hop_.frequency = kF;
    hop_.eirpW = 10.0;  // 10 dBW
    hop_.bandwidth = kB;
    hop_.preRcvDb = -0.5;
    hop_.preDemodDb = 0.0;
    hop_.l2 = 1;
    hop_.s = 1 / 5e6;
    hop_.modulation = bpsk_;
  }
  void TearDown() override {
    QoErr e = 0;
    QoUtListDelete(rows_, e);
    QoUtListDeleteShallow(names_, e);
    QoUtListDelete(models_, e);
    QoCoModFree(bpsk_, e);
    QoRfFreeRegistries(e);
    QoCoFreeModulations(e);
    PostsTest::TearDown();
  }
  const double* Row(const char* name) const {
    for (int32_t i = 0; i < rows_->count; ++i) {
      auto* r = static_cast<QoTRpDataRow*>(rows_->entries[i]);
      if (std::strcmp(r->name, name) == 0) return static_cast<const double*>(r->values);
    }
    return nullptr;
  }
  // The plans of the named rows over n samples.
  std::vector<QoTCoHopRow> Plans(std::initializer_list<const char*> rows, int32_t n) {
    QoErr e = 0;
    QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* r : rows) QoUtListAddEntry(const_cast<char*>(r), names, e);
    std::vector<QoTCoHopRow> plans = QoCoHopRows(hop_, names, 1, 0, models_, n, rows_, e);
    QoUtListDeleteShallow(names, e);
    return plans;
  }
  // The samples of a hop of three loss models a sample, over the given columns.
  static QoTCoHopSamples Samples(std::vector<QoTRcLinkResult>& results,
                                 const std::vector<uint8_t>& computed,
                                 const std::vector<double>& range,
                                 const std::vector<int32_t>& counts,
                                 const std::vector<double>& factors,
                                 const std::vector<double>& temps) {
    QoTCoHopSamples s;
    s.n = static_cast<int32_t>(results.size());
    s.stride = 3;
    s.results = results.data();
    s.computed = computed.data();
    s.range = range.data();
    s.lossCount = counts.data();
    s.factors = factors.data();
    s.temps = temps.data();
    return s;
  }
  static constexpr const char* kRows[] = {
      "Free Space Loss", "Prop Loss", "Rcvd. Iso. Power", "Flux Density", "Tatmos",  "C/No", "C/N",
      "Eb/No",           "BER",       "log(BER)",         "EIRP",         "C/N Tot."};
  QoTCoMod* bpsk_ = nullptr;
  QoTList* models_ = nullptr;
  QoTList* names_ = nullptr;
  QoTList* rows_ = nullptr;
  QoTCoHopBudget hop_{};
};

// One sample of the table: the losses of free space, gas and rain and what the receiver gave.
struct Case {
  const char* what;
  double fs, gas, rain, tGas;
  double gtDb;
  bool computed;
};

TEST_F(BudgetColumns, SumsOfOneLogarithmAgainstTheClosedForms) {
  const Case cases[] = {
      {"a link", 1e-16, 0.9, 1.0, 28.0, 5.0, true},
      {"losses all 1", 1.0, 1.0, 1.0, 0.0, 5.0, true},
      {"a strong link (BER at its floor)", 1e-9, 1.0, 1.0, 0.0, 30.0, true},
      {"a loss factor of 0", 1e-16, 0.0, 1.0, 0.0, 5.0, true},
      {"no receiver result", 1e-16, 1.0, 1.0, 0.0, 5.0, false},
  };
  const int32_t n = static_cast<int32_t>(std::size(cases));
  QoErr e = 0;
  const std::vector<QoTCoHopRow> plans = QoCoHopRows(hop_, names_, 1, 0, models_, n, rows_, e);
  // a source hop has no totals
  EXPECT_EQ(plans.size(), std::size(kRows) - 1);
  std::vector<QoTRcLinkResult> results(static_cast<size_t>(n));
  std::vector<uint8_t> computed(static_cast<size_t>(n));
  std::vector<int32_t> counts(static_cast<size_t>(n), 3);
  std::vector<double> range(static_cast<size_t>(n), 1e6), factors, temps;
  const double h = std::pow(10.0, -0.05);  // the pre-receive -0.5 dB
  for (int32_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    factors.insert(factors.end(), {c.fs, c.gas, c.rain});
    temps.insert(temps.end(), {0.0, c.tGas, 0.0});
    computed[size_t(i)] = c.computed ? 1 : 0;
    if (!c.computed) continue;
    // the receiver's ratios as it computes them: C/N = h c0 / (k B / g/T)
    const double c0 = 10.0 * c.fs * c.gas * c.rain;
    QoTRcLinkResult& r = results[size_t(i)];
    r.gt.gt = c.gtDb;
    r.cn = h * c0 / (kK * kB / std::pow(10.0, c.gtDb / 10));
    r.cni = r.cn;
    r.frequency = kF;
  }
  QoTCoHopSamples s = Samples(results, computed, range, counts, factors, temps);
  std::vector<double> scratch;
  QoCoHopFill(hop_, s, plans, scratch);
  const double fluxTerm = 10 * std::log10(4 * M_PI * kF * kF / (kC * kC));
  for (int32_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const double ltot = c.fs * c.gas * c.rain;
    EXPECT_EQ(Row("EIRP")[i], 10.0);
    EXPECT_NEAR(Row("Free Space Loss")[i], Db(c.fs), 1e-9);
    EXPECT_NEAR(Row("Prop Loss")[i], Db(ltot), 1e-9);
    EXPECT_EQ(Row("Tatmos")[i], c.tGas);
    if (!c.computed) {
      // the values of an empty result
      EXPECT_EQ(Row("Rcvd. Iso. Power")[i], 0.0);
      EXPECT_EQ(Row("Flux Density")[i], 0.0);
      EXPECT_EQ(Row("C/N")[i], -1e6);
      EXPECT_EQ(Row("Eb/No")[i], -1e6);
      EXPECT_EQ(results[size_t(i)].isoPower, 0.0);
      continue;
    }
    const double iso = Db(10.0 * ltot);
    const double cn = results[size_t(i)].cn;
    EXPECT_NEAR(Row("Rcvd. Iso. Power")[i], iso, 1e-9);
    EXPECT_NEAR(Row("Flux Density")[i], iso + fluxTerm, 1e-9);
    // what the next hop's re-transmitter reads
    EXPECT_EQ(results[size_t(i)].isoPower, Row("Rcvd. Iso. Power")[i]);
    EXPECT_EQ(results[size_t(i)].fluxDensity, Row("Flux Density")[i]);
    EXPECT_NEAR(Row("C/N")[i], Db(cn), 1e-9);
    EXPECT_NEAR(Row("C/No")[i], Db(cn * kB), 1e-9);
    EXPECT_NEAR(Row("Eb/No")[i], Db(cn * kB / 5e6), 1e-9);
    const double ber = std::max(0.5 * std::erfc(std::sqrt(cn * kB / 5e6)), 1e-25);
    EXPECT_NEAR(Row("BER")[i], ber, 1e-12 * ber);
    EXPECT_NEAR(Row("log(BER)")[i], std::log10(ber), 1e-9);
  }
  EXPECT_EQ(Row("log(BER)")[2], -25.0);
  EXPECT_EQ(Row("Prop Loss")[3], -1e6);
  EXPECT_EQ(Row("Rcvd. Iso. Power")[3], -1e6);
}

// A relay hop: the re-transmitter's carrier and noise arrive together, so the received power
// is the logarithm of their sum, and the totals are rows of their own.
TEST_F(BudgetColumns, ARelayHopCarriesItsNoise) {
  hop_.source = 0;
  hop_.eirpW = 0;
  QoErr e = 0;
  const std::vector<QoTCoHopRow> plans = QoCoHopRows(hop_, names_, 1, 0, models_, 2, rows_, e);
  ASSERT_NE(Row("C/N Tot."), nullptr);
  std::vector<QoTXmReXmtrOutput> out = {{2.0e9, 4.0, 1.0, 3, 2}, {2.0e9, 0.0, 0.0, 0, 0}};
  std::vector<QoTRcLinkResult> results(2);
  results[0].cn = 100.0;
  results[0].cni = 50.0;
  results[0].gt.gt = 5;
  std::vector<uint8_t> computed = {1, 1};
  std::vector<int32_t> counts = {3, 3};
  std::vector<double> range = {1e6, 1e6}, factors = {1e-14, 1, 1, 1e-14, 1, 1}, temps(6, 0.0),
                      scratch;
  QoTCoHopSamples s = Samples(results, computed, range, counts, factors, temps);
  s.outputs = out.data();
  QoCoHopFill(hop_, s, plans, scratch);
  EXPECT_NEAR(Row("Rcvd. Iso. Power")[0], Db(5.0 * 1e-14), 1e-9);
  EXPECT_NEAR(Row("Flux Density")[0],
              Db(5.0 * 1e-14) + 10 * std::log10(4 * M_PI * 4e18 / (kC * kC)), 1e-9);
  EXPECT_NEAR(Row("EIRP")[0], Db(5.0), 1e-12);
  EXPECT_NEAR(Row("C/N")[0], 20.0, 1e-12);
  EXPECT_NEAR(Row("C/N Tot.")[0], Db(50.0), 1e-12);
  // nothing relayed: no power, no ratio
  EXPECT_EQ(Row("Rcvd. Iso. Power")[1], -1e6);
  EXPECT_EQ(Row("EIRP")[1], -1e6);
  EXPECT_EQ(Row("C/N")[1], -1e6);
  EXPECT_EQ(Row("C/No")[1], -1e6);
}

// A sample with fewer losses than the others of its block: the losses and temperatures of the
// models it lacks are 0, whatever its stride holds there and whatever the scratch kept from
// an earlier hop.
TEST_F(BudgetColumns, ASampleWithFewerLossesHasNoneOfTheOthers) {
  const std::vector<QoTCoHopRow> plans =
      Plans({"Free Space Loss", "Atmos Loss", "Tatmos", "Prop Loss"}, 3);
  ASSERT_EQ(plans.size(), 4u);
  std::vector<QoTRcLinkResult> results(3);
  std::vector<uint8_t> computed = {1, 1, 1};
  std::vector<int32_t> counts = {3, 1, 3};
  std::vector<double> range(3, 1e6);
  // the second sample's gas and rain slots hold values it does not count
  std::vector<double> factors = {1e-16, 0.5, 1, 1e-15, 0.25, 1, 1e-14, 0.8, 1};
  std::vector<double> temps = {0, 40, 0, 0, 70, 0, 0, 20, 0};
  // as an earlier, longer hop leaves it
  std::vector<double> scratch(64, 123.0);
  QoTCoHopSamples s = Samples(results, computed, range, counts, factors, temps);
  QoCoHopFill(hop_, s, plans, scratch);
  ASSERT_NE(Row("Atmos Loss"), nullptr);
  EXPECT_NEAR(Row("Free Space Loss")[1], -150.0, 1e-9);
  EXPECT_EQ(Row("Atmos Loss")[1], 0.0);
  EXPECT_EQ(Row("Tatmos")[1], 0.0);
  EXPECT_NEAR(Row("Prop Loss")[1], -150.0, 1e-9);
  EXPECT_NEAR(Row("Atmos Loss")[0], Db(0.5), 1e-12);
  EXPECT_NEAR(Row("Atmos Loss")[2], Db(0.8), 1e-12);
  EXPECT_EQ(Row("Tatmos")[0], 40.0);
  EXPECT_EQ(Row("Tatmos")[2], 20.0);
  EXPECT_NEAR(Row("Prop Loss")[2], -140.0 + Db(0.8), 1e-9);
}

// A model that is off at the block's first samples and on at the later ones (the gas, then the
// rain): its decibels are 0 where it is off, and the propagation loss is each sample's sum in
// model order.
TEST_F(BudgetColumns, AModelOffAtFirstIsOnWhereItsFactorsStart) {
  const std::vector<QoTCoHopRow> plans =
      Plans({"Free Space Loss", "Atmos Loss", "Rain Loss", "Prop Loss"}, 4);
  ASSERT_EQ(plans.size(), 4u);
  std::vector<QoTRcLinkResult> results(4);
  std::vector<uint8_t> computed(4, 1);
  std::vector<int32_t> counts(4, 3);
  std::vector<double> range(4, 1e6), temps(12, 0.0), scratch;
  const double fs[] = {1e-16, 2e-16, 3e-16, 4e-16}, gas[] = {1, 1, 0.5, 0.25},
               rain[] = {1, 1, 1, 0.8};
  std::vector<double> factors;
  for (int i = 0; i < 4; ++i) factors.insert(factors.end(), {fs[i], gas[i], rain[i]});
  QoTCoHopSamples s = Samples(results, computed, range, counts, factors, temps);
  QoCoHopFill(hop_, s, plans, scratch);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Row("Free Space Loss")[i], Db(fs[i]));
    EXPECT_EQ(Row("Atmos Loss")[i], gas[i] == 1 ? 0.0 : Db(gas[i]));
    EXPECT_EQ(Row("Rain Loss")[i], rain[i] == 1 ? 0.0 : Db(rain[i]));
    double sum = 0.0;
    for (double x : {fs[i], gas[i], rain[i]}) sum += x == 1 ? 0.0 : Db(x);
    EXPECT_EQ(Row("Prop Loss")[i], sum);
  }
}

// A simple receiver's hop a piece at a time gives the rows, results and counts of the whole hop
// at once (the losses over all samples, the ratios, then the rows): samples over several pieces,
// the last one short, the free-space loss refused where a range is 0; and another receiver is
// refused without a value written.
TEST_F(BudgetColumns, ASimpleHopInPiecesIsTheWholeHop) {
  constexpr int32_t kN = 1300;
  const size_t N = kN;
  QoErr e = 0;
  std::vector<double> range(N), rate(N);
  for (size_t i = 0; i < N; ++i) {
    range[i] = i % 97 == 5 ? 0.0 : 1.0e6 + 2.5e3 * double(i);
    rate[i] = -7000.0 + 11.0 * double(i);
  }
  QoTRcvr rcvr{};
  rcvr.model = QO_XM_SIMPLE;
  rcvr.gt = 5.0;
  rcvr.preRcvTotal = -0.5;
  const QoTRfLossBlock losses{kN, range.data(), nullptr, kF, nullptr, nullptr, nullptr, "", ""};
  const QoTRcLinkBlock ratios{kN, kB, nullptr, hop_.eirpW, nullptr, 0.0, nullptr, nullptr, 3};
  struct Hop {
    QoTList* rows;
    std::vector<QoTRcLinkResult> results;
    std::vector<uint8_t> computed;
    std::vector<int32_t> counts;
    std::vector<double> factors, temps, scratch;
    QoTCoHopSamples s;
  };
  auto hop = [&](Hop& h) {
    h.rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    h.results.assign(N, QoTRcLinkResult{});
    h.computed.assign(N, 1);
    h.counts.assign(N, -1);
    h.factors.assign(3 * N, -1.0);
    h.temps.assign(3 * N, -1.0);
    h.s = Samples(h.results, h.computed, range, h.counts, h.factors, h.temps);
    h.s.rangeRate = rate.data();
    return QoCoHopRows(hop_, names_, 1, 0, models_, kN, h.rows, e);
  };
  // with the rows of the range, the range rate and every loss model
  for (const char* n : {"Range", "Rcvd. Frequency", "Atmos Loss", "Rain Loss", "Train"})
    QoUtListAddEntry(const_cast<char*>(n), names_, e);
  Hop whole, pieces;
  const std::vector<QoTCoHopRow> wholeRows = hop(whole);
  ASSERT_EQ(wholeRows.size(), std::size(kRows) - 1 + 5);
  pyxtest::Posts().clear();
  const int32_t k =
      QoRfComputeLossBlock(models_, losses, whole.factors.data(), whole.temps.data(), 3, e);
  ASSERT_EQ(k, 3);
  EXPECT_EQ(e, QO_RF_ERR_RANGE);
  std::fill(whole.counts.begin(), whole.counts.end(), k);
  QoTRcLinkBlock all = ratios;
  all.factors = whole.factors.data();
  all.lossCount = whole.counts.data();
  ASSERT_TRUE(QoRcvrSimpleLinkRatios(&rcvr, all, QO_RC_LINK_RATIOS, whole.results.data()));
  const QoTRcLinkResult lastWhole = rcvr.link;
  QoCoHopFill(hop_, whole.s, wholeRows, whole.scratch);
  // each refusal's first post names the source, a line of this file
  auto refused = [] {
    return std::count_if(pyxtest::Posts().begin(), pyxtest::Posts().end(),
                         [](const pyxtest::Post& p) { return p.line > 0; });
  };
  const auto refusals = refused();
  EXPECT_EQ(refusals, kN / 97 + 1);

  const std::vector<QoTCoHopRow> pieceRows = hop(pieces);
  pyxtest::Posts().clear();
  rcvr.link = QoTRcLinkResult{};
  ASSERT_TRUE(QoCoSimpleHopPieces(hop_, &rcvr, models_, losses, ratios, QO_RC_LINK_RATIOS, pieces.s,
                                  pieceRows, pieces.scratch, e));
  EXPECT_EQ(e, QO_RF_ERR_RANGE);
  EXPECT_EQ(refused(), refusals);
  EXPECT_EQ(std::memcmp(&rcvr.link, &lastWhole, sizeof lastWhole), 0);
  EXPECT_EQ(pieces.counts, whole.counts);
  EXPECT_EQ(std::memcmp(pieces.factors.data(), whole.factors.data(), 3 * N * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(pieces.temps.data(), whole.temps.data(), 3 * N * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(pieces.results.data(), whole.results.data(), N * sizeof(QoTRcLinkResult)),
            0);
  ASSERT_EQ(pieces.rows->count, whole.rows->count);
  for (int32_t r = 0; r < whole.rows->count; ++r) {
    auto* a = static_cast<QoTRpDataRow*>(whole.rows->entries[r]);
    auto* b = static_cast<QoTRpDataRow*>(pieces.rows->entries[r]);
    ASSERT_STREQ(a->name, b->name);
    EXPECT_EQ(std::memcmp(a->values, b->values, N * sizeof(double)), 0) << a->name;
  }
  // a receiver that is not simple: refused, nothing written
  rcvr.model = QO_XM_MEDIUM;
  pieces.counts.assign(N, -1);
  EXPECT_FALSE(QoCoSimpleHopPieces(hop_, &rcvr, models_, losses, ratios, QO_RC_LINK_RATIOS,
                                   pieces.s, pieceRows, pieces.scratch, e));
  EXPECT_EQ(pieces.counts, std::vector<int32_t>(N, -1));
  QoUtListDelete(whole.rows, e);
  QoUtListDelete(pieces.rows, e);
}

}  // namespace
