// Modulation models: the built-in curves against scipy's erfc, the registry, and custom
// modulation files with their table interpolation and the tables they are refused for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "CommStubs.h"
#include "addons/comm/QoCoMod.h"
#include "core/QoMMem.h"
#include "support/PyxTestPosts.h"

namespace {

const std::string kData = std::string(PYX_TEST_DATA_DIR) + "/comm/";

class Modulation : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    ASSERT_EQ(commtest::BuiltinModulationsOnly(), 0u);
  }
  void TearDown() override {
    QoErr e = 0;
    QoCoModFree(model, e);
    QoCoFreeModulations(e);
    PostsTest::TearDown();
  }
  // An "External" copy read from the text, or null when refused (err kept in readErr).
  QoTCoMod* Read(const std::string& text) {
    QoErr e = 0;
    QoCoModFree(model, e);
    model = QoCoGetModulation("External", e);
    QoCoModSetFile(model, "custom.mod", e);
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    QoCoModReadFile(f, model, readErr);
    std::fclose(f);
    return readErr ? nullptr : model;
  }
  QoTCoMod* model = nullptr;
  QoErr readErr = 0;
};

double Ber(const char* name, double ebnoDb) {
  QoErr e = 0;
  QoTCoMod* m = QoCoGetModulation(name, e);
  const double x = std::pow(10.0, ebnoDb / 10) * std::log2(m->numSignals);
  const double b = QoCoComputeBER(m, x, e);
  QoCoModFree(m, e);
  return b;
}

// A column of ratios gives each ratio's own rate to the last bit, and the first error: every
// built-in curve, a table model, and models without a number of signals or without a model.
TEST_F(Modulation, AColumnOfRatiosGivesEveryRatioItsOwnRate) {
  const double x[] = {3.0, -1.0, 0.0, 1e-3, 0.5, 7.25, 20.0, 80.0, 1e3, -4.0};
  constexpr int32_t kN = int32_t(std::size(x));
  auto same = [&](const QoTCoMod* m, const std::string& what) {
    double got[kN];
    std::fill(std::begin(got), std::end(got), -1.0);
    QoErr blockErr = 0, firstErr = 0;
    QoCoComputeBERs(m, x, kN, got, blockErr);
    for (int32_t i = 0; i < kN; ++i) {
      QoErr e = 0;
      EXPECT_EQ(got[i], QoCoComputeBER(m, x[i], e)) << what << " at " << x[i];
      if (e && !firstErr) firstErr = e;
    }
    EXPECT_EQ(blockErr, firstErr) << what;
    return blockErr;
  };
  // the square-root curves refuse the negative ratios; the exponential ones take them
  const struct {
    const char* name;
    bool refuses;
  } curves[] = {{"BPSK", true}, {"QPSK", true},  {"OQPSK", true}, {"MSK", true},
                {"FSK", true},  {"DPSK", false}, {"NFSK", false}};
  for (const auto& c : curves) {
    QoErr e = 0;
    QoTCoMod* m = QoCoGetModulation(c.name, e);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(same(m, c.name) != 0, c.refuses) << c.name;
    QoCoModFree(m, e);
  }
  QoTCoMod* table = Read(
      "NUMBEROFSIGNALS 4 EQUALLYLIKELY no NUMBEROFPOINTS 4 0 0.1 3 0.05 6 "
      "0.01 9 0.001 END Modulation");
  ASSERT_NE(table, nullptr);
  same(table, "table");
  // one signal: no bits to share the error among, refused at every ratio
  QoErr e = 0;
  QoTCoMod* one = QoCoGetModulation("BPSK", e);
  one->numSignals = 1;
  EXPECT_EQ(same(one, "one signal"), QO_CO_ERR_EMPTY);
  QoCoModFree(one, e);
  EXPECT_EQ(same(nullptr, "no model"), QO_CO_ERR_NULL);
}

TEST_F(Modulation, BuiltInModelsAgainstScipy) {
  std::ifstream in(kData + "ber_reference.txt");
  int rows = 0;
  for (std::string name; in >> name;) {
    double ebno = 0, want = 0;
    in >> ebno >> want;
    EXPECT_NEAR(Ber(name.c_str(), ebno), want, 1e-15 + 1e-12 * want) << name << " " << ebno;
    ++rows;
  }
  EXPECT_EQ(rows, 35);
  // the published BPSK figures, and QPSK at Es/No = 2 Eb/No
  EXPECT_NEAR(Ber("BPSK", 0), 0.0786496, 5e-8);
  EXPECT_NEAR(Ber("BPSK", 4), 0.0125008, 5e-8);
  EXPECT_NEAR(Ber("BPSK", 9.6), 9.7362e-6, 5e-10);
  for (double db : {-2.0, 3.0, 8.0}) EXPECT_NEAR(Ber("QPSK", db), Ber("BPSK", db), 1e-16);
  QoErr e = 0;
  QoTCoMod* bpsk = QoCoGetModulation("BPSK", e);
  EXPECT_DOUBLE_EQ(QoCoComputeBER(bpsk, 0.0, e), 0.5);
  QoCoComputeBER(bpsk, -1.0, e);
  EXPECT_EQ(e, 5u);  // a negative ratio under the square root
  QoCoModFree(bpsk, e);
  QoTCoMod* msk = QoCoGetModulation("MSK", e);
  EXPECT_EQ(msk->bandwidthRatio, 1.5);
  QoCoModFree(msk, e);
  // NFSK and DPSK: the closed forms, unchanged by M / (2 (M - 1)) = 1
  EXPECT_DOUBLE_EQ(Ber("NFSK", 3), 0.5 * std::exp(-std::pow(10.0, 0.3) / 2));
  EXPECT_DOUBLE_EQ(Ber("DPSK", 3), 0.5 * std::exp(-std::pow(10.0, 0.3)));
}

TEST_F(Modulation, RegistryLookupsAndCopies) {
  QoErr e = 0;
  QoTList* all = QoCoGetModulationList();
  std::string names;
  for (int32_t i = 1; i <= QoUtListNumEntries(all, e); ++i)
    names += std::string(i > 1 ? " " : "") +
             static_cast<QoTCoMod*>(QoUtListGetNthEntry(i, all, e))->name;
  QoUtListDelete(all, e);
  EXPECT_EQ(names, "BPSK QPSK OQPSK MSK FSK DPSK NFSK External");
  EXPECT_EQ(QoCoGetModulation("bpsk", e), nullptr);
  EXPECT_EQ(e, QO_CO_ERR_UNKNOWN);
  EXPECT_TRUE(pyxtest::Posted("bpsk"));
  // registering a name again changes it in place
  QoCoRegisterModulation("BPSK", QoCoBerDPSK, 2, 3.0, 1, e);
  QoTCoMod* m = QoCoGetModulation("BPSK", e);
  EXPECT_EQ(m->fn, QoCoBerDPSK);
  EXPECT_EQ(m->bandwidthRatio, 3.0);
  QoCoModFree(m, e);
  all = QoCoGetModulationList();
  EXPECT_STREQ(static_cast<QoTCoMod*>(QoUtListGetNthEntry(1, all, e))->name, "BPSK");
  EXPECT_EQ(QoUtListNumEntries(all, e), 8);
  QoUtListDelete(all, e);
  QoCoFreeModulations(e);
  EXPECT_EQ(QoCoGetModulation("BPSK", e), nullptr);
  EXPECT_EQ(e, QO_CO_ERR_EMPTY);
  EXPECT_EQ(QoCoGetModulationList(), nullptr);
  EXPECT_EQ(QoCoModCopy(nullptr, e), nullptr);
  EXPECT_EQ(e, QO_CO_ERR_NULL);
}

TEST_F(Modulation, CustomTables) {
  // four points: order 3 about the ratio; below the first the first probability over log2 M
  QoTCoMod* m = Read(
      "# a custom curve\nBEGIN Modulation\nNumberOfSignals 4\nBandwidthRatio 1.25\nEqualLikely x\n"
      "EQUALLYLIKELY no\nNUMBEROFPOINTS 4\n0 0.1\n3 0.05\n6 0.01\n9 0.001\nENDING "
      "Modulation\nNumberOfSignals 8\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->numSignals, 4);  // reading ended at ENDING
  EXPECT_EQ(m->bandwidthRatio, 1.25);
  EXPECT_EQ(m->equallyLikely, 0);
  QoErr e = 0;
  const double r[4] = {1.0, std::pow(10.0, 0.3), std::pow(10.0, 0.6), std::pow(10.0, 0.9)};
  const double p[4] = {0.1, 0.05, 0.01, 0.001};
  auto lagrange = [&](double x, int s, int k) {
    double t = 0;
    for (int a = s; a <= s + k; ++a) {
      double w = 1;
      for (int b = s; b <= s + k; ++b)
        if (a != b) w *= (x - r[b]) / (r[a] - r[b]);
      t += w * p[a];
    }
    return t;
  };
  for (double x : {1.0, 1.5, 3.0, 6.0, r[3]})
    EXPECT_NEAR(QoCoComputeBER(m, x, e), lagrange(x, 0, 3) / 2, 1e-15) << x;
  EXPECT_DOUBLE_EQ(QoCoComputeBER(m, 0.5, e), 0.1 / 2);
  EXPECT_EQ(QoCoComputeBER(m, 8.0, e), 0.0);
  // two and three points: order 1 and 2 over all of them; the flag in any case
  for (const char* no : {"no", "No", "NO"}) {
    m = Read(std::string("NUMBEROFSIGNALS 2 EQUALLYLIKELY ") + no +
             " NUMBEROFPOINTS 2 0 0.2 3 0.1 END Modulation");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->equallyLikely, 0);
    EXPECT_NEAR(QoCoComputeBER(m, 1.5, e), 0.2 + (1.5 - 1) * (0.1 - 0.2) / (r[1] - 1), 1e-15);
  }
  m = Read(
      "NUMBEROFSIGNALS 2 EQUALLYLIKELY Yes NUMBEROFPOINTS 3 0 0.1 3 0.05 6 0.01 END Modulation");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->equallyLikely, 1);
  EXPECT_NEAR(QoCoComputeBER(m, 2.5, e), lagrange(2.5, 0, 2), 1e-15);
  // the copy keeps the table
  QoTCoMod* c = QoCoModCopy(m, e);
  EXPECT_EQ(c->table->n, 3);
  EXPECT_STREQ(c->table->fileName, "custom.mod");
  EXPECT_EQ(QoCoComputeBER(c, 2.5, e), QoCoComputeBER(m, 2.5, e));
  QoCoModFree(c, e);
}

TEST_F(Modulation, TablesThatAreRefused) {
  struct Row {
    const char* text;
    const char* why;
  };
  const Row rows[] = {
      {"NUMBEROFPOINTS 2 0 0.1 3 0.05 END", "NUMBEROFSIGNALS"},
      {"NUMBEROFSIGNALS 1 NUMBEROFPOINTS 2 0 0.1 3 0.05 END", "more than 1"},
      {"NUMBEROFSIGNALS 2 NUMBEROFPOINTS 1 0 0.1 END", "two points"},
      {"NUMBEROFSIGNALS 2 END", "two points"},
      {"NUMBEROFSIGNALS 2 NUMBEROFPOINTS 3 0 0.1 6 0.05 3 0.01 END", "not ascending"},
      {"NUMBEROFSIGNALS 2 NUMBEROFPOINTS 5 0 0.1 3 0.05", "2 of the 5 pairs"},
      {"NUMBEROFSIGNALS 2 NUMBEROFPOINTS -4 END", "NUMBEROFPOINTS"},
      {"NUMBEROFSIGNALS 2 NUMBEROFPOINTS 2000000000 0 1 END", "NUMBEROFPOINTS"},
  };
  for (const Row& r : rows) {
    pyxtest::Posts().clear();
    EXPECT_EQ(Read(r.text), nullptr) << r.text;
    EXPECT_EQ(readErr, QO_CO_ERR_BAD_TABLE) << r.text;
    EXPECT_TRUE(pyxtest::Posted("custom.mod")) << r.text;
    EXPECT_TRUE(pyxtest::Posted(r.why)) << r.text;
    EXPECT_EQ(model->table->n, 0);
    QoErr e = 0;
    EXPECT_EQ(QoCoComputeBER(model, 1.0, e), 0.0);
  }
}

}  // namespace
