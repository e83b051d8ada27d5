// Radar definition records: defaults and derived waveform values, copies, and the
// integration gain file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "addons/radar/QoRdr.h"
#include "core/QoUtFile.h"
#include "support/PyxTestPosts.h"

namespace {

// Speed of light in m/s, from which the expected ranges and bandwidths below are worked out.
constexpr double c = 299792458.0;

// Owns one record of each kind for the length of a test. The search/track record is made from the
// system record, so sys has to exist first.
struct Radar {
  QoTRdrSystem* sys;
  QoTRdrSrchTrk* st;
  QoTRdrSar* sar;
  Radar() {
    QoErr e;
    sys = QoRdrSystemNew(e);
    st = QoRdrSrchTrkNew(sys, e);
    sar = QoRdrSarNew(e);
  }
  ~Radar() {
    QoErr e;
    QoRdrSystemFree(sys, e);
    QoRdrSrchTrkFree(st, e);
    QoRdrSarFree(sar, e);
  }
};

TEST(RadarDerive, Defaults) {
  Radar r;
  EXPECT_EQ(r.sys->monostatic, 1);
  EXPECT_EQ(r.sys->antenna, nullptr);
  EXPECT_EQ(r.st->enabled, 1);
  EXPECT_EQ(r.sar->enabled, 0);
  // With the default prf of 1000 this is c / (2 prf) = 299792458 / 2000.
  EXPECT_NEAR(r.st->unambigRng, 149896.229, 1e-3);
  // Wavelength times prf over 4: 0.1 * 1000 / 4 = 25.
  EXPECT_NEAR(r.st->unambigVel, 25.0, 1e-12);
  EXPECT_NEAR(r.st->dutyFactor, 1e-4, 1e-16);
  EXPECT_NEAR(r.sar->unambigRng, 149896.229, 1e-3);
  // The SAR values hang together: B = 1.2 c / (2 * 10 m), pulse width = 1000 / B with a
  // compression ratio of 1000, chirp = B / pulse width, and scene depth = 1e8 c / (2 chirp).
  EXPECT_NEAR(r.sar->bandwidth, 17987547.48, 1e-2);
  EXPECT_NEAR(r.sar->pulseWidth, 5.5594e-5, 1e-9);
  EXPECT_NEAR(r.sar->rangeChirp, 3.2355e11, 1e7);
  EXPECT_NEAR(r.sar->sceneDepth, 46328.3, 0.1);
}

// One change to the defaults per row, and what the derivation must make of it.
TEST(RadarDerive, SearchTrackRules) {
  struct Case {
    const char* what;
    void (*set)(QoTRdrSrchTrk*);
    double prf, unambigRng, pulseWidth, dutyFactor;
  };
  const double lambda = 0.1;
  // subMode picks which value the prf follows from: 2 takes the velocity, 1 the range. In the
  // first row the zero velocity is raised to 1e-6, so prf = 4 * 1e-6 / 0.1 = 4e-5. A pulse may
  // fill the whole period but not exceed it: 0.01 s at prf 1000 is cut to 1e-3 s, which makes the
  // duty factor 1.
  const Case cases[] = {
      {"subMode 2, unambigVel 0", [](QoTRdrSrchTrk* s) { s->subMode = 2, s->unambigVel = 0; },
       4e-6 / lambda, c / (2 * 4e-6 / lambda), 1e-7, 1e-7 * 4e-6 / lambda},
      {"subMode 1 from the range",
       [](QoTRdrSrchTrk* s) { s->subMode = 1, s->unambigRng = c / 2000; }, 1000, c / 2000, 1e-7,
       1e-4},
      {"pulse longer than 1/prf", [](QoTRdrSrchTrk* s) { s->pulseWidth = 0.01; }, 1000, c / 2000,
       1e-3, 1.0},
      {"duty factor above 1", [](QoTRdrSrchTrk* s) { s->pulseWidthMode = 1, s->dutyFactor = 3; },
       1000, c / 2000, 1e-3, 1.0},
      {"clamped prf", [](QoTRdrSrchTrk* s) { s->prf = -5, s->pulseWidth = 0; }, 1e-6, c / 2e-6,
       1e-12, 1e-18},
  };
  for (const Case& k : cases) {
    // Fresh records for each row, so that one row's change does not carry into the next.
    Radar r;
    k.set(r.st);
    QoErr e;
    QoRdrSrchTrkDerive(r.sys, r.st, e);
    EXPECT_EQ(e, 0u) << k.what;
    // The tolerances are relative because the expected values run from 1e-18 to above 1e12.
    EXPECT_NEAR(r.st->prf, k.prf, 1e-9 * k.prf) << k.what;
    EXPECT_NEAR(r.st->unambigRng, k.unambigRng, 1e-9 * k.unambigRng) << k.what;
    EXPECT_NEAR(r.st->pulseWidth, k.pulseWidth, 1e-9 * k.pulseWidth) << k.what;
    EXPECT_NEAR(r.st->dutyFactor, k.dutyFactor, 1e-9 * k.dutyFactor) << k.what;
  }
  // Goals of zero are raised to their lower bounds, one pulse and 1e-6 s.
  Radar r;
  r.st->goalPulses = 0;
  r.st->goalTime = 0;
  QoErr e;
  QoRdrSrchTrkDerive(r.sys, r.st, e);
  EXPECT_EQ(r.st->goalPulses, 1);
  EXPECT_EQ(r.st->goalTime, 1e-6);
}

TEST(RadarDerive, SarRules) {
  const double B = 1.2 * c / 20;  // defaults: 10 m resolution, broadening 1.2
  struct Case {
    const char* what;
    void (*set)(QoTRdrSar*);
    double ratio, pulseWidth, depth, chirp;
  };
  // pcrMode picks the given value: the ratio by default, 1 the pulse width, 2 the scene depth, 3
  // the chirp. The first three rows all end at the longest pulse, 1 / prf = 1e-3 s, where the
  // ratio is B / prf, about 17988. A depth of 1000 gives a chirp of about 1.5e13, hence a pulse of
  // about 1.2e-6 s and a ratio of about 21.6.
  const Case cases[] = {
      {"ratio above B/prf", [](QoTRdrSar* s) { s->pulseCompRatio = 1e9; }, B / 1000, (B / 1000) / B,
       0, 0},
      {"pulse width above 1/prf", [](QoTRdrSar* s) { s->pcrMode = 1, s->pulseWidth = 1; }, B / 1000,
       1e-3, 0, 0},
      {"chirp below B prf", [](QoTRdrSar* s) { s->pcrMode = 3, s->rangeChirp = 1; }, B / 1000, 1e-3,
       0, 0},
      {"depth given", [](QoTRdrSar* s) { s->pcrMode = 2, s->sceneDepth = 1000; },
       B * B / (1e8 * c / 2000), B / (1e8 * c / 2000), 1000, 1e8 * c / 2000},
  };
  for (const Case& k : cases) {
    QoErr e;
    QoTRdrSar* s = QoRdrSarNew(e);
    k.set(s);
    QoRdrSarDerive(s, e);
    EXPECT_NEAR(s->bandwidth, B, 1e-6) << k.what;
    EXPECT_NEAR(s->pulseCompRatio, k.ratio, 1e-9 * k.ratio) << k.what;
    EXPECT_NEAR(s->pulseWidth, k.pulseWidth, 1e-9 * k.pulseWidth) << k.what;
    // Chirp and depth are checked against the derived pulse width and chirp, so these relations
    // must hold whichever value was given.
    EXPECT_NEAR(s->rangeChirp, B / s->pulseWidth, 1e-6 * s->rangeChirp) << k.what;
    EXPECT_NEAR(s->sceneDepth, 1e8 * c / (2 * s->rangeChirp), 1e-6) << k.what;
    // Zero marks a row without a depth of its own; the relation above still covers it.
    if (k.depth) {
      EXPECT_NEAR(s->sceneDepth, k.depth, 1e-6) << k.what;
    }
    QoRdrSarFree(s, e);
  }
  QoErr e;
  QoTRdrSar* s = QoRdrSarNew(e);
  // A broadening factor below 1 is raised to 1. With rangeResMode 1 the resolution follows from
  // the bandwidth: 1.2 c / (2 * c / 2) = 1.2. The 1.2 stays although azBroadFactor is now 1, so
  // the range formula does not take its factor from that field.
  s->azBroadFactor = 0.5;
  s->rangeResMode = 1;
  s->bandwidth = c / 2;
  QoRdrSarDerive(s, e);
  EXPECT_EQ(s->azBroadFactor, 1.0);
  EXPECT_NEAR(s->rangeResolution, 1.2, 1e-12);
  QoRdrSarFree(s, e);
}

TEST(RadarRecords, CopiesAreDeepAndNullIsRefused) {
  Radar r;
  r.sys->bistaticXmtr = QoUtFileNewText("Scenario/s/Facility/f/Radar/x");
  QoErr e;
  QoTRdrSystem* c = QoRdrSystemCopy(r.sys, e);
  ASSERT_NE(c, nullptr);
  // A different pointer with equal text shows that the copy has its own string. The local c hides
  // the speed of light in this test.
  EXPECT_NE(c->bistaticXmtr, r.sys->bistaticXmtr);
  EXPECT_STREQ(c->bistaticXmtr, r.sys->bistaticXmtr);
  QoRdrSystemFree(c, e);
  pyxtest::CapturePosts();
  EXPECT_EQ(QoRdrSystemCopy(nullptr, e), nullptr);
  EXPECT_EQ(e, 4000u);
  QoRdrSrchTrkFree(nullptr, e);
  EXPECT_EQ(e, 4000u);
  QoRdrGainTableCopy(nullptr, e);
  EXPECT_EQ(e, 4000u);
}

// Rewound so that the reader starts at the first line. The caller closes the stream, which also
// removes the temporary file.
FILE* Text(const std::string& s) {
  FILE* f = std::tmpfile();
  std::fputs(s.c_str(), f);
  std::rewind(f);
  return f;
}

TEST(RadarGainFile, Reads) {
  // The reader works on the open stream; the path passed with it is only kept as the table's name,
  // so no such file need exist.
  FILE* f = Text(
      "pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\n# comment line\nNUMPOINTS 3\nINTERPOLATE "
      "Yes\n"
      "GAINDATA\n1 0.0\n2 2.8\n10 9.5\nEND GAINDATA\nEND PulseData\nEND IntegrationGain\n");
  QoErr e;
  QoTRdrGainTable* t = QoRdrReadGainStream(f, "/x/g.ig", e);
  std::fclose(f);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->fileName, "/x/g.ig");
  ASSERT_NE(t->points, nullptr);
  EXPECT_EQ(t->points->count, 3);
  EXPECT_EQ(t->points->interpolate, 1);
  EXPECT_EQ(t->points->pulses[2], 10);
  EXPECT_EQ(t->points->gains[1], 2.8);
  QoTRdrGainTable* copy = QoRdrGainTableCopy(t, e);
  EXPECT_EQ(copy->points->gains[2], 9.5);
  QoRdrGainTableFree(copy, e);
  QoRdrGainTableFree(t, e);

  // no points: the name stays, the points do not
  f = Text("pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\nNUMPOINTS 0\nEND PulseData\n");
  t = QoRdrReadGainStream(f, "/x/empty.ig", e);
  std::fclose(f);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->fileName, "/x/empty.ig");
  EXPECT_EQ(t->points, nullptr);
  QoRdrGainTableFree(t, e);
}

TEST(RadarGainFile, Refuses) {
  // Each text breaks one rule, and why is a piece of the message expected for it. The count must
  // match the rows, be a plausible number and come before GAINDATA. A positive count without any
  // GAINDATA is refused, whereas NUMPOINTS 0 without it is accepted in the test above.
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"pyx.v.4.0\nNUMPOINTS 3\nGAINDATA\n1 0\n2 3\nEND GAINDATA\n", "GAINDATA holds 2 of the 3"},
      {"pyx.v.4.0\nNUMPOINTS 2000000000\nGAINDATA\n1 0\n", "is not a count"},
      {"pyx.v.4.0\nNUMPOINTS -1\n", "is not a count"},
      {"pyx.v.4.0\nGAINDATA\n1 0\n", "before NUMPOINTS"},
      {"nonsense 1\n", "version line"},
      {"pyx.v.4.0\nNUMPOINTS 2\nEND PulseData\n", "no GAINDATA"},
  };
  for (const auto& k : cases) {
    pyxtest::CapturePosts();
    FILE* f = Text(k.text);
    QoErr e;
    EXPECT_EQ(QoRdrReadGainStream(f, "bad.ig", e), nullptr) << k.text;
    std::fclose(f);
    EXPECT_EQ(e, 4001u) << k.text;
    EXPECT_TRUE(pyxtest::Posted(k.why)) << k.text;
    EXPECT_TRUE(pyxtest::Posted("bad.ig")) << k.text;
  }
  pyxtest::CapturePosts();
  QoErr e;
  // A file that cannot be opened gives the same status as a malformed one, and the message names
  // its path.
  EXPECT_EQ(QoRdrReadGainFile("/nonexistent/dir/g.ig", e), nullptr);
  EXPECT_EQ(e, 4001u);
  EXPECT_TRUE(pyxtest::Posted("/nonexistent/dir/g.ig"));
}

}  // namespace
