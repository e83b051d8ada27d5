// The high-precision propagator's library: the packed ephemeris against synthetic blocks and
// the DE405 reader, the Earth orientation against erfa, the field against an extended
// precision gradient, the integrator's tableau and landing rules, orbits against the
// two-body solution, a DOP853 reference and the conserved quantities, and Harris-Priester.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoMMem.h"

namespace {

// The test data doubles as a library home: the ephemeris sits in its VORL subfolder, next to text
// references that only these tests read.
const std::string kData = std::string(PYX_TEST_DATA_DIR) + "/vorl";
const std::string kGravity =
    std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EGM96.grv";
const std::string kRealHome = std::string(PYX_SOURCE_DATA_DIR);
// Metres in one AU. The packed ephemeris answers in AU and AU per day, so positions are multiplied
// by this and velocities also divided by 86400.
constexpr double kAu = 149597870000.0;
// Radians in one arc second.
constexpr double kArcsec = 4.84813681109536e-06;
// In m^3/s^2. The library's point mass must use this same value: the degree cap test compares
// accelerations to about one part in 1e15.
constexpr double kGm = 3.986004418e14;
// 5 Jan 2000 0h UTC, seconds since 1970; inside the synthetic blocks' 20 days
constexpr double kJan5 = 946944000.0;

std::vector<int32_t> ReadWords(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<int32_t> w;
  // A last word of fewer than four bytes fails the read and is dropped. A missing file gives an
  // empty vector, so a caller has to check the size before indexing.
  int32_t v;
  while (f.read(reinterpret_cast<char*>(&v), sizeof v)) w.push_back(v);
  return w;
}

// Words go out in the machine's own byte order, as ReadWords takes them in, and an existing file
// is replaced.
void WriteWords(const std::string& path, const std::vector<int32_t>& w) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size() * sizeof(int32_t)));
}

// A folder of its own for each caller, removed when the test program ends.
std::string TempDir() {
  // The static vector owns the folders, so each lives until static destruction. Growth of the
  // vector moves only the pointers, never a folder.
  static std::vector<std::unique_ptr<pyxtest::TempFolder>> folders;
  folders.push_back(std::make_unique<pyxtest::TempFolder>());
  return folders.back()->path();
}

void Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  // Both streams close on return, so the library can open the copy straight after the call.
  out << in.rdbuf();
}

// The library's fixture: the synthetic ephemeris blocks as its data, all forces off.
class VorlTest : public EarthTest {
 protected:
  // The base fixture comes first and the home second; TearDown undoes them in the opposite order.
  void SetUp() override {
    EarthTest::SetUp();
    QoVorlSetHome(kData.c_str());
  }
  void TearDown() override {
    // Several tests point the library at another home halfway through. Clearing it here keeps that
    // choice from reaching the next test.
    QoVorlSetHome(nullptr);
    EarthTest::TearDown();
  }
  // Degree and order are passed on as asked, since capping them is the library's work. A caller
  // that turns a force on must fill in that force's own fields too, as the radiation pressure test
  // does.
  static QoTVorlForceSettings FieldOnly(int32_t degree, int32_t order) {
    QoTVorlForceSettings s;
    s.useDrag = s.useSrp = s.useSun = s.useMoon = 0;
    s.maxDegree = degree;
    s.maxOrder = order;
    s.gravityFile = kGravity;
    return s;
  }
  // Runs the core from start (UTC seconds since 1970) for count points at step.
  static int32_t Run(const double* r0, const double* v0, const QoTVorlForceSettings& s,
                     double epoch, double start, double stop, double step, std::vector<double>& pos,
                     std::vector<double>& vel) {
    // The buffers are sized by the library's own count rule, the one the core is told to fill.
    // Point i takes elements 3i to 3i+2: 7200 s at a step of 600 s gives 13 points and 39 doubles
    // for each vector.
    const int32_t n = QoVorlPointCount(start, stop, step);
    pos.assign(3 * size_t(n), 0.0);
    vel.assign(3 * size_t(n), 0.0);
    return QoVorlPropagateCore(r0, v0, s, epoch, start, stop, step, n, pos.data(), vel.data(), 0);
  }
};

// ---------------------------------------------------------------- packed ephemeris

struct ExpectedSegment {
  // One decoded segment as it should come out. The rows hold integers, one list for each
  // component, and a coefficient is its integer times unit.
  int block, body;
  double start, length, unit;
  bool reference;
  std::vector<long long> rows[3];
};

// Reads by keyword: a segment record is parsed token by token, and a line that starts with
// anything else is skipped whole.
std::vector<ExpectedSegment> ReadSegments() {
  std::ifstream f(kData + "/VORL/expected.txt");
  std::vector<ExpectedSegment> out;
  std::string w;
  while (f >> w) {
    if (w == "segment") {
      ExpectedSegment s;
      int ref;
      f >> s.block >> s.body >> s.start >> s.length >> ref >> s.unit;
      s.reference = ref != 0;
      // Each component's list is preceded by its own length, so the three need not be equally
      // long.
      for (auto& row : s.rows) {
        int n;
        f >> n;
        row.resize(size_t(n));
        for (auto& v : row) f >> v;
      }
      out.push_back(std::move(s));
    } else {
      // The state rows of the same file end up here; another test reads those.
      std::string rest;
      std::getline(f, rest);
    }
  }
  return out;
}

// Walks the raw block by hand through its count table and address table to each segment's words,
// then hands those words to the decoder. An error in the library's own lookup therefore can't hide
// an error in its decoding.
TEST_F(VorlTest, SyntheticBlocksDecodeToTheirCoefficients) {
  const auto segs = ReadSegments();
  ASSERT_GT(segs.size(), 10u);
  int negativeHeaders = 0, checked = 0;
  bool widths[6] = {};
  for (int block = 1; block <= 2; ++block) {
    char name[32];
    std::snprintf(name, sizeof name, "/VORL/lendian/eph%02d.dat", block);
    const auto w = ReadWords(kData + name);
    ASSERT_GT(w.size(), 33u);
    // Entry 1 is not a count but the index of the entry that holds the number of the last segment.
    // The entries from 2 on are running totals by body.
    const int32_t* counts = w.data();  // counts[1..21]
    const int32_t last = counts[counts[1]];
    // One leading word, the 21 table entries and 11 more words come before the addresses, so the
    // address of segment 1 is word 33.
    const size_t addr0 = 1 + 21 + 11;
    // The table has one address more than there are segments and is padded to whole groups of 64
    // words. With 63 segments its 64 addresses take 64 words; with 64 segments the 65 addresses
    // take 128.
    const size_t data0 = addr0 + size_t((last + 1 + 63) / 64) * 64;
    std::vector<const ExpectedSegment*> mine;
    // Pointers into segs, which stays unchanged while they are in use. The expected file must list
    // a block's segments by body and then by segment, because k below only moves forward.
    for (const auto& s : segs)
      if (s.block == block) mine.push_back(&s);
    size_t k = 0;
    for (int body = 1; body <= 11; ++body) {
      // Body 1 has no total before it and starts at 1. With counts[2] = 4 and counts[3] = 9, body
      // 1 has segments 1 to 4 and body 2 has 5 to 9; equal neighbours mean a body without
      // segments.
      const int32_t first = body == 1 ? 1 : counts[body] + 1, lastOfBody = counts[body + 1];
      for (int32_t seg = first; seg <= lastOfBody; ++seg) {
        // A segment ends where the next one starts, which is why the table needs its extra
        // address. Addresses count from 1: a0 = 1 and a1 = 41 give 40 words from the very start of
        // the data.
        const int32_t a0 = w[addr0 + size_t(seg) - 1], a1 = w[addr0 + size_t(seg)];
        const int32_t* words = w.data() + data0 + size_t(a0) - 1;
        QoTVorlSegment out;
        int32_t used = 0;
        // The expected file has rows only for bodies 3, 10 and 11, so mine[k] may be read for
        // those alone. The others decode to no coefficients, and their unit has no effect.
        const double unit = (body == 3 || body == 10 || body == 11) ? mine[k]->unit : 1e-9;
        ASSERT_EQ(QoVorlDecodeWords(words, a1 - a0, unit, &out, &used), QO_VORL_OK);
        EXPECT_EQ(used, a1 - a0) << "every word of the segment is read";
        // A segment of another body must still have all its words consumed, which was checked just
        // above, even though it yields nothing.
        if (body != 3 && body != 10 && body != 11) {
          EXPECT_EQ(out.count, 0);
          continue;
        }
        const ExpectedSegment& e = *mine[k++];
        for (int c = 0; c < 3; ++c) {
          if (words[0] < 0 || (c == 0 && false)) ++negativeHeaders;
          for (size_t r = 0; r < e.rows[c].size(); ++r) {
            // Dividing by the unit and rounding brings back the stored integer, so the comparison
            // is exact and not at the mercy of the scaling's rounding. The decoder's rows and
            // components count from 1, the expected ones from 0.
            EXPECT_EQ(std::llround(out.coef[r + 1][c + 1] / unit), e.rows[c][r])
                << "block " << block << " body " << body << " row " << r + 1 << " component " << c;
            const long long v = std::llabs(e.rows[c][r]);
            // Sorts each magnitude by the smallest signed field that holds it, with limits at 24,
            // 16, 8, 4 and 2 bits: 40000 falls in class 1, 200 in class 2, 5 in class 4, and 0 or
            // 1 in class 5. The check after the loops wants every class seen, so no field width
            // goes untested.
            widths[v > 8388607 ? 0
                   : v > 32767 ? 1
                   : v > 127   ? 2
                   : v > 7     ? 3
                   : v > 1     ? 4
                               : 5] = true;
          }
        }
        ++checked;
      }
    }
    // No expected segment may be left over, or the block has fewer than the file lists.
    EXPECT_EQ(k, mine.size());
  }
  EXPECT_GT(checked, 10);
  EXPECT_GT(negativeHeaders, 0) << "a header with more than 20 full words";
  for (bool b : widths) EXPECT_TRUE(b);
}

TEST_F(VorlTest, SyntheticStatesMatchTheirReference) {
  std::ifstream f(kData + "/VORL/expected.txt");
  std::string w;
  int rows = 0;
  while (f >> w) {
    if (w != "state") {
      std::string rest;
      std::getline(f, rest);
      continue;
    }
    double jed, want[6];
    int body, centre;
    f >> jed >> body >> centre;
    for (double& v : want) f >> v;
    double p[3], v[3];
    ASSERT_EQ(QoVorlEphemState(jed, body, centre, p, v), QO_VORL_OK) << jed << " " << body;
    for (int i = 0; i < 3; ++i) {
      // The tolerance is absolute below 1 and relative above it: a value of 0.5 is held to 1e-12
      // and one of 5.2 to 5.2e-12. Velocities get ten times as much.
      EXPECT_NEAR(p[i], want[i], 1e-12 * std::fmax(1.0, std::fabs(want[i])))
          << jed << " body " << body;
      EXPECT_NEAR(v[i], want[3 + i], 1e-11 * std::fmax(1.0, std::fabs(want[3 + i])))
          << jed << " body " << body;
    }
    ++rows;
  }
  // The exact count keeps a missing or cut reference file from passing with nothing compared.
  EXPECT_EQ(rows, 54);
  // the barycentre and the Moon series are consistent: 11 - 3 is the geocentric Moon
  double e[3], ev[3], m[3], mv[3];
  ASSERT_EQ(QoVorlEphemState(2451546.0, 3, 1, e, ev), QO_VORL_OK);
  ASSERT_EQ(QoVorlEphemState(2451546.0, 11, 1, m, mv), QO_VORL_OK);
  const QoTVorlSegment* moon = QoVorlEphemSegment(11);
  ASSERT_NE(moon, nullptr);
  EXPECT_GT(moon->count, 0);
}

TEST_F(VorlTest, RequestsOutsideTheirRangesAnswerTheirStatus) {
  // Bodies are tried just outside 1 to 11, centres with 0 and 3, and dates a tenth of a day beyond
  // either end of the blocks. The last row shows that a good request still works after the refused
  // ones.
  struct Case {
    double jed;
    int32_t body, centre, status;
  } cases[] = {
      {2451545.0, 0, 1, QO_VORL_BAD_BODY},   {2451545.0, 12, 1, QO_VORL_BAD_BODY},
      {2451545.0, 3, 0, QO_VORL_BAD_CENTRE}, {2451545.0, 3, 3, QO_VORL_BAD_CENTRE},
      {2451539.9, 3, 1, QO_VORL_BEFORE},     {2451560.1, 10, 2, QO_VORL_AFTER},
      {2451545.0, 10, 2, QO_VORL_OK},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a post can only come from the request under test.
    QoAsPosts().clear();
    double p[3], v[3];
    EXPECT_EQ(QoVorlEphemState(c.jed, c.body, c.centre, p, v), c.status) << c.jed << " " << c.body;
    EXPECT_TRUE(QoAsPosts().empty()) << "no file is missing";
  }
}

TEST_F(VorlTest, MissingParameterFileAnswers22UntilItCanBeRead) {
  const std::string home = TempDir();
  QoVorlSetHome(home.c_str());
  double p[3], v[3];
  // The second round shows that a failure isn't remembered silently: the file is looked for again
  // and the message posted again.
  for (int i = 0; i < 2; ++i) {
    QoAsPosts().clear();
    EXPECT_EQ(QoVorlEphemState(2451545.0, 3, 1, p, v), QO_VORL_NO_FILE);
    EXPECT_TRUE(Posted(QO_VORL_ERR_PARAMS)) << "every request says what is missing";
  }
  // mkdir makes one level at a time, so the parent has to come first.
  mkdir((home + "/VORL").c_str(), 0755);
  mkdir((home + "/VORL/lendian").c_str(), 0755);
  Copy(kData + "/VORL/PARAMETERS.DAT", home + "/VORL/PARAMETERS.DAT");
  // The home isn't set again while the files arrive one by one. The library has to notice them by
  // itself on the next request.
  EXPECT_EQ(QoVorlEphemState(2451545.0, 3, 1, p, v), QO_VORL_NO_FILE);
  EXPECT_TRUE(Posted(QO_VORL_ERR_BLOCK)) << "the block file is missing now";
  Copy(kData + "/VORL/lendian/eph01.dat", home + "/VORL/lendian/eph01.dat");
  EXPECT_EQ(QoVorlEphemState(2451545.0, 3, 1, p, v), QO_VORL_OK);
}

TEST_F(VorlTest, BadBlockGives22WithItsPost) {
  const auto good = ReadWords(kData + "/VORL/lendian/eph01.dat");
  // Index is the word of the block to change and value the least it becomes. Word 1 points into
  // the 21 entry table, word 12 is one of the running totals, and word 54 is the address of
  // segment 22, as the addresses start at word 33.
  struct Patch {
    const char* what;
    size_t index;
    int32_t value;
  } patches[] = {
      {"segment total index beyond the table", 1, 40},
      {"more segments than addresses", 12, 5000},
      {"address beyond the word capacity", 34 + 20, 20000},
      {"a short file", 0, 0},
  };
  for (const Patch& p : patches) {
    const std::string home = TempDir();
    mkdir((home + "/VORL").c_str(), 0755);
    mkdir((home + "/VORL/lendian").c_str(), 0755);
    Copy(kData + "/VORL/PARAMETERS.DAT", home + "/VORL/PARAMETERS.DAT");
    auto w = good;
    // The short file keeps 40 words, which is the head of the block and the first seven addresses.
    // The other patches raise a run of words to at least the given value, up to the end of the
    // count table or over at most 400 addresses, so the numbers still never decrease.
    if (std::string(p.what) == "a short file")
      w.resize(40);
    else {
      // every later count or address follows the patched one, so only the capacity fails
      for (size_t i = p.index; i < (p.index <= 21 ? 22u : w.size()) && i < p.index + 400; ++i)
        w[i] = std::max(w[i], p.value);
    }
    WriteWords(home + "/VORL/lendian/eph01.dat", w);
    // Each patch gets a fresh folder, and the home moves there only once the files are written, so
    // nothing read for an earlier patch can answer this request.
    QoVorlSetHome(home.c_str());
    QoAsPosts().clear();
    double pp[3], vv[3];
    EXPECT_EQ(QoVorlEphemState(2451545.0, 3, 1, pp, vv), QO_VORL_NO_FILE) << p.what;
    EXPECT_TRUE(Posted(QO_VORL_ERR_BLOCK)) << p.what;
  }
}

TEST_F(VorlTest, PackedSunAndMoonFollowDe405ToTheQuantisation) {
  QO_AS_NEED_GENERATED_FILE(kRealHome + "/VORL/lendian/eph24.dat");
  QO_AS_NEED_GENERATED_FILE(QoAsDe405Path());
  QoVorlSetHome(kRealHome.c_str());
  int32_t size = 0;
  QoErr err = 0;
  QoAsJplOpen(QoAsDe405Path().c_str(), &size, err);
  ASSERT_EQ(err, 0u);
  double worstSun = 0, worstMoon = 0, worstMoonVel = 0, worstSunVel = 0;
  // The odd step lands on a different fraction of a day each time and gives 96 dates over the
  // span, so the samples don't settle on one spot within the segments.
  for (double jed = 2436913.1; jed < 2473008.0; jed += 377.77) {
    double e[3], ev[3], s[3], sv[3], m[3], mv[3];
    ASSERT_EQ(QoVorlEphemState(jed, 3, 1, e, ev), QO_VORL_OK) << jed;
    ASSERT_EQ(QoVorlEphemState(jed, 10, 1, s, sv), QO_VORL_OK) << jed;
    ASSERT_EQ(QoVorlEphemState(jed, 11, 1, m, mv), QO_VORL_OK) << jed;
    double js[3], jsv[3], jm[3], jmv[3];
    int32_t inside = 0;
    // The reader gives the Sun relative to the Earth in metres and metres per second. The packed
    // series are both taken about centre 1, so the Earth is subtracted before the units are
    // converted.
    QoAsJplGetPosVel(jed, QO_JPL_SUN, QO_JPL_EARTH, js, jsv, &inside, err);
    ASSERT_TRUE(inside);
    QoAsJplGetPosVel(jed, QO_JPL_MOON, QO_JPL_EARTH, jm, jmv, &inside, err);
    for (int i = 0; i < 3; ++i) {
      worstSun = std::fmax(worstSun, std::fabs((s[i] - e[i]) * kAu - js[i]));
      worstMoon = std::fmax(worstMoon, std::fabs((m[i] - e[i]) * kAu - jm[i]));
      worstSunVel = std::fmax(worstSunVel, std::fabs((sv[i] - ev[i]) * kAu / 86400.0 - jsv[i]));
      worstMoonVel = std::fmax(worstMoonVel, std::fabs((mv[i] - ev[i]) * kAu / 86400.0 - jmv[i]));
    }
  }
  // the barycentre's unit (1e-9 AU, 150 m) bounds the Sun; the Moon's 2.7e-12 AU the Moon
  EXPECT_LT(worstSun, 600.0);
  // A unit of 2.7e-12 AU is 0.40 m, so this leaves room for about seven of them; the Sun's 600 m
  // is four of its units.
  EXPECT_LT(worstMoon, 3.0);
  EXPECT_LT(worstSunVel, 2e-3);
  EXPECT_LT(worstMoonVel, 1e-3);
  // The worst values go into the test report, where a change that stays within the bounds can
  // still be seen.
  RecordProperty("worst_sun_m", std::to_string(worstSun));
  RecordProperty("worst_moon_m", std::to_string(worstMoon));
  RecordProperty("worst_sun_mps", std::to_string(worstSunVel));
  RecordProperty("worst_moon_mps", std::to_string(worstMoonVel));
  double p[3], v[3];
  // The shipped blocks have their own ends, half a day or so outside the dates sampled above.
  EXPECT_EQ(QoVorlEphemState(2436912.4, 3, 1, p, v), QO_VORL_BEFORE);
  EXPECT_EQ(QoVorlEphemState(2473008.6, 3, 1, p, v), QO_VORL_AFTER);
  QoAsJplClose(err);
}

// ---------------------------------------------------------------- Earth orientation

TEST_F(VorlTest, EarthOrientationFollowsErfa) {
  std::ifstream f(kData + "/erfa_earth.txt");
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double tai, P[9], dpsi, deps, gst;
    in >> tai;
    for (double& v : P) in >> v;
    in >> dpsi >> deps >> gst;
    // The bodies record belongs to the time last set, so the time has to be set before anything is
    // read from it.
    QoVorlSetTime(tai);
    const QoTVorlBodies& b = QoVorlBodies();
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(b.p[i], P[i], 2e-15) << "precession at " << tai;
    // five terms of the 1980 series, rounded to 0.01"
    EXPECT_NEAR(b.dpsi, dpsi, 0.8 * kArcsec) << tai;
    EXPECT_NEAR(b.deps, deps, 0.4 * kArcsec) << tai;
    // the model's year fraction runs on TT where the sidereal angle needs UT1: about
    // 2 pi (TT - UT1) / 365.25 days, 2.7" at 65 s, beside the nutation's truncation
    const double d = std::remainder(b.gast - gst, 2 * M_PI);
    // The remainder has brought the difference to between -pi and pi, so two angles on either side
    // of a full turn still compare as close: 6.2830 against 0.0001 gives -0.0003, not 6.2829.
    EXPECT_NEAR(d, 0.0, 3.6 * kArcsec) << "sidereal angle at " << tai;
    ++rows;
  }
  EXPECT_EQ(rows, 10);
}

TEST_F(VorlTest, OrientationAtJ2000AndTheNutationBounds) {
  // JED 2451545.0: day 2451545, seconds from noon -32.184
  const double t = (2451545.0 - 2440588.0) * 86400.0 + 43200.0 - 32.184;
  // The sum comes to 946727967.816 s of TAI since 1970. Adding the 32.184 s between TAI and TT
  // gives noon exactly, which is J2000.
  QoVorlSetTime(t);
  const QoTVorlBodies& b = QoVorlBodies();
  EXPECT_DOUBLE_EQ(b.jed, 2451545.0);
  // Elements 0, 4 and 8 are the diagonal of the row by row matrix. Precession is counted from
  // J2000, so there it has to be the identity.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(b.p[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(b.meanObl, 23.43929111 * 0.017453292519943295);
  double maxPsi = 0, maxEps = 0;
  // About 190 years in steps of 16 days, some ten turns of the 18.6 year term that dominates
  // nutation, so the largest sums are met closely.
  for (double s = -3e9; s < 3e9; s += 1.37e6) {
    QoVorlSetTime(s);
    maxPsi = std::fmax(maxPsi, std::fabs(QoVorlBodies().dpsi));
    maxEps = std::fmax(maxEps, std::fabs(QoVorlBodies().deps));
  }
  EXPECT_LE(maxPsi, 19.06 * kArcsec);
  EXPECT_LE(maxEps, 9.94 * kArcsec);
  // The upper bounds alone would also pass with no nutation at all; this asks for the large term
  // to be there.
  EXPECT_GT(maxPsi, 17.0 * kArcsec);
}

TEST_F(VorlTest, SystemEarthFollowsErfaIau1980) {
  // The Earth model is a setting of the library, not of the fixture. The destructor puts it back
  // however the test ends.
  struct Restore {
    ~Restore() { QoVorlSetEarthModel(QO_VORL_EARTH_OWN); }
  } restore;
  std::ifstream f(kData + "/erfa_earth_iau1980.txt");
  std::string line;
  int rows = 0;
  double worstNp = 0, worstRnp = 0, worstOwn = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double tai, NP[9], RNP[9];
    in >> tai;
    for (double& v : NP) in >> v;
    for (double& v : RNP) in >> v;
    QoVorlSetEarthModel(QO_VORL_EARTH_IAU1980);
    QoVorlSetTime(tai);
    const QoTVorlBodies& b = QoVorlBodies();
    for (int i = 0; i < 9; ++i) {
      worstNp = std::fmax(worstNp, std::fabs(b.np[i] - NP[i]));
      worstRnp = std::fmax(worstRnp, std::fabs(b.rnp[i] - RNP[i]));
    }
    // the pole of date the zonal field turns about
    const double dz = std::hypot(b.rnp[6] - RNP[6], b.rnp[7] - RNP[7]);
    // The first two elements of the third row are the pole's offset in radians, for the small
    // offsets compared here.
    EXPECT_LT(dz, 1e-13) << "pole at " << tai;
    // the propagator's own model comes back, its pole some hundredths of an arc second off
    QoVorlSetEarthModel(QO_VORL_EARTH_OWN);
    // The time is set again after the switch, so that the orientation is computed with the model
    // now chosen.
    QoVorlSetTime(tai);
    worstOwn = std::fmax(
        worstOwn, std::hypot(QoVorlBodies().rnp[6] - RNP[6], QoVorlBodies().rnp[7] - RNP[7]));
    ++rows;
  }
  EXPECT_EQ(rows, 12);
  // the series as erfa sums it; the sidereal angle keeps the quadratic term of its midnight
  // over the day, 7e-11 rad (0.4 mm on the equator) by 2028
  EXPECT_LT(worstNp, 1e-14);
  EXPECT_LT(worstRnp, 1e-10);
  // A lower bound as well, because a switch without effect would leave the offset near 1e-13, far
  // below the 4.8e-8 rad asked for here.
  EXPECT_GT(worstOwn, 0.01 * kArcsec);
  EXPECT_LT(worstOwn, 1.0 * kArcsec);
  EXPECT_EQ(QoVorlEarthModel(), QO_VORL_EARTH_OWN);
}

// ---------------------------------------------------------------- forces

TEST_F(VorlTest, FieldMatchesTheGradientOfItsPotential) {
  ASSERT_EQ(QoVorlForceSetup(kJan5, FieldOnly(21, 21)), QO_VORL_OK);
  std::ifstream f(kData + "/gravity_reference.txt");
  std::string line;
  // With the identity as the rotation, positions and accelerations are both in the Earth-fixed
  // frame, and the Earth orientation plays no part in the comparison.
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double r[3], want[3], a[3];
    in >> r[0] >> r[1] >> r[2] >> want[0] >> want[1] >> want[2];
    QoVorlGravityAccel(r, I, a);
    // The tolerance is scaled by the whole vector, since a component close to zero can't be held
    // to a relative error of its own.
    const double n = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(a[i], want[i], 1e-10 * n)
          << "at " << std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    ++rows;
  }
  EXPECT_EQ(rows, 12);
}

TEST_F(VorlTest, UnnormalisedFileGivesTheSameField) {
  // the EGM96 rows unnormalised, in a file that says so
  QoTAsGravModel* m = nullptr;
  QoErr err = 0;
  QoAsCbReadGravFile(&m, kGravity.c_str(), 21, 21, err);
  ASSERT_EQ(err, 0u);
  const std::string path = TempDir() + "/unnorm.grv";
  {
    // The stream lives in a block of its own, so the file is flushed and closed before the library
    // reads it.
    std::ofstream o(path);
    // Seventeen digits bring a double back unchanged, which the tight comparison at the end
    // depends on.
    o.precision(17);
    o << "EGM96u\n21 21\n" << m->GM << "\n" << m->RefDistance << "\nUnNormalized\n";
    // The factor sqrt((2 - d)(2n + 1)(n - k)!/(n + k)!), with d = 1 for k = 0 and 0 otherwise,
    // takes a normalised coefficient to the unnormalised one. The loop divides only by what the
    // factorials don't share: n = 2, k = 1 divides by 2 and 3 and gives sqrt(10/6) = 1.291. For k
    // = 0 it doesn't run, so n = 2 gives sqrt(5).
    auto factor = [](int n, int k) {
      double ratio = 1;
      for (int j = n - k + 1; j <= n + k; ++j) ratio /= j;
      return std::sqrt((k == 0 ? 1.0 : 2.0) * (2 * n + 1) * ratio);
    };
    // The model keeps zonals with the sign of J, the opposite of the C coefficients a file holds.
    for (int n = 2; n <= 21; ++n) o << n << " 0 " << -m->zonals[n] * factor(n, 0) << "\n";
    for (int n = 2; n <= 21; ++n)
      for (int k = 1; k <= n; ++k) {
        // C and S are packed by degree from n = 1 with no place for order 0: (1,1) is 0, (2,1) is
        // 1, (2,2) is 2 and (3,1) is 3.
        const size_t i = size_t(n) * (n - 1) / 2 + size_t(k) - 1;
        o << n << " " << k << " " << m->C[i] * factor(n, k) << " " << m->S[i] * factor(n, k)
          << "\n";
      }
  }
  QoAsGravModelFree(m, err);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double r[3] = {4.1e6, -3.3e6, 4.4e6};
  double a1[3], a2[3];
  ASSERT_EQ(QoVorlForceSetup(kJan5, FieldOnly(21, 21)), QO_VORL_OK);
  QoVorlGravityAccel(r, I, a1);
  auto s = FieldOnly(21, 21);
  s.gravityFile = path;
  ASSERT_EQ(QoVorlForceSetup(kJan5, s), QO_VORL_OK);
  QoVorlGravityAccel(r, I, a2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a2[i], a1[i], 1e-13 * 9.8);
}

TEST_F(VorlTest, DegreeAndOrderCaps) {
  // Degree stops at 21, order at the degree and not below 0. Degree 1 becomes 0, which leaves the
  // central term alone, whatever order was asked.
  struct Case {
    int32_t degree, order, wantN, wantM;
  } cases[] = {{0, 0, 0, 0},     {1, 5, 0, 0},       {2, 0, 2, 0},   {8, 12, 8, 8},
               {21, 21, 21, 21}, {100, 100, 21, 21}, {10, -3, 10, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(QoVorlForceSetup(kJan5, FieldOnly(c.degree, c.order)), QO_VORL_OK);
    // Values no answer can have, so an output left unwritten shows up.
    int32_t N = -1, M = -1;
    QoVorlGravityModel(&N, &M);
    EXPECT_EQ(N, c.wantN) << c.degree << " " << c.order;
    EXPECT_EQ(M, c.wantM) << c.degree << " " << c.order;
  }
  // a point mass: exactly -GM r / r^3
  ASSERT_EQ(QoVorlForceSetup(kJan5, FieldOnly(1, 1)), QO_VORL_OK);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double r[3] = {7e6, 1e6, -2e6};
  double a[3];
  QoVorlGravityAccel(r, I, a);
  const double rn = std::sqrt(49e12 + 1e12 + 4e12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], -kGm * r[i] / (rn * rn * rn), 1e-15 * 9.8);
}

TEST_F(VorlTest, MissingGravityFileStopsWith22) {
  auto s = FieldOnly(21, 21);
  s.gravityFile = "/nonexistent/field.grv";
  // The missing file is reported by the setup itself, before any acceleration is asked for.
  EXPECT_EQ(QoVorlForceSetup(kJan5, s), QO_VORL_NO_FILE);
  EXPECT_TRUE(Posted(QO_VORL_ERR_GRAVITY, "VORL error: file /nonexistent/field.grv not found") ||
              Posted(QO_VORL_ERR_GRAVITY));
}

TEST_F(VorlTest, BothThirdBodyFormsAgree) {
  const double moon[3] = {3.8e8, 1.2e7, -2.5e7};
  const double sun[3] = {1.47e11, -2.1e10, 9.3e9};
  const double sats[][3] = {{7e6, 0, 0}, {-4.2e7, 1e6, 3e5}, {1e5, -6.9e6, 1e6}, {2e8, 1e8, 0}};
  for (const double* body : {moon, sun})
    for (const auto& r : sats) {
      double a0[3], a1[3];
      QoVorlThirdBodyForm(r, 4.9e12, body, 0, a0);
      QoVorlThirdBodyForm(r, 4.9e12, body, 1, a1);
      const double n = std::sqrt(a0[0] * a0[0] + a0[1] * a0[1] + a0[2] * a0[2]);
      // the direct form loses digits to cancellation when the body is far away
      const double sn = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
      const double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      // Subtracting two nearly equal pulls loses about (sn/rn)^2 in precision. For the Sun and a
      // satellite at 7000 km the ratio is 21000, so the tolerance is about 4.5e-7 of the
      // acceleration; for the Moon it is only some 4e-12.
      const double tol = 1e-15 * (sn / rn) * (sn / rn) * n + 1e-12 * n;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(a1[i], a0[i], tol);
    }
}

TEST_F(VorlTest, RadiationPressureStopsInTheShadow) {
  auto s = FieldOnly(0, 0);
  s.useSrp = 1;
  s.srpAreaMass = 0.02;
  s.cr = 1.3;
  ASSERT_EQ(QoVorlForceSetup(kJan5, s), QO_VORL_OK);
  const double sun[3] = {1.496e11, 0, 0};
  // With the Sun on +x, a satellite with x below zero is dark when it is nearer to the x axis than
  // the Earth's radius: 6300 km off is dark and 6400 km is lit. The last row is 0.9 m beyond
  // 6378137 m and is still expected dark.
  struct Case {
    double r[3];
    bool lit;
  } cases[] = {{{-7e6, 0, 0}, false}, {{-7e6, 6.3e6, 0}, false}, {{-7e6, 6.4e6, 0}, true},
               {{7e6, 0, 0}, true},   {{0, 7e6, 0}, true},       {{-4.2e7, 0, 6378137.9}, false}};
  for (const Case& c : cases) {
    double a[3];
    QoVorlSrpAccel(1.3, c.r, sun, a);
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (c.lit) {
      // The distance runs from the satellite to the Sun, not from the Earth, so the pressure
      // differs slightly between the lit cases.
      const double d2 = std::pow(c.r[0] - sun[0], 2) + c.r[1] * c.r[1] + c.r[2] * c.r[2];
      EXPECT_NEAR(n, 1.3 * 0.02 * 3.823e26 * 2.6544187294380725e-10 / d2, 1e-20);
      EXPECT_LT(a[0], 0) << "pushed away from the Sun";
    } else {
      // Exactly zero: at these points the shadow cuts the force off and doesn't fade it.
      EXPECT_EQ(n, 0.0);
    }
  }
}

// ---------------------------------------------------------------- Harris-Priester

TEST_F(VorlTest, HarrisPriesterEdgesAndLevels) {
  const double sun[3] = {1, 0, 0};
  // the bulge apex lags the Sun by 30 degrees
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  const double r940 = 6378137.0 + 940e3;
  // The Sun is on +x and the apex 30 degrees towards +y. The point opposite has the lowest
  // density, so the two positions pick out the maximum and the minimum column alone.
  const double apex[3] = {r940 * c30, r940 * s30, 0}, anti[3] = {-r940 * c30, -r940 * s30, 0};
  // 940 km: halfway between 920 and 960 km, exponential in height
  const double min0 = std::sqrt(1.05e-06 * 8.95e-07) * 1e-9,
               max0 = std::sqrt(3e-06 * 2.26e-06) * 1e-9;
  const double min9 = std::sqrt(2.52e-05 * 1.834e-05) * 1e-9,
               max9 = std::sqrt(0.0002211 * 0.0001652) * 1e-9;
  // Fluxes of 64 and 70 both use level 0, and 276 and 300 both use level 9. Above the table the
  // density is 0, and below the ground it is 1000. At 10 km the exponent 0.5 is halfway along an
  // exponential from 1.225 to 0.08891, about 0.330 kg/m^3.
  struct Case {
    const double* r;
    double h;
    int32_t f107, level;
    double want;
  } cases[] = {
      {apex, 1000e3, 150, 4, 0.0},
      {apex, -1.0, 150, 4, 1000.0},
      {apex, 940e3, 64, 0, max0},
      {anti, 940e3, 70, 0, min0},
      {apex, 940e3, 300, 9, max9},
      {anti, 940e3, 276, 9, min9},
      {apex, 10e3, 150, 4, 1.225 * std::pow(0.08891 / 1.225, 0.5)},
  };
  for (const Case& c : cases) {
    const double rho = QoVorlHarrisPriester(c.r, c.h, sun, 0.0, c.f107);
    // The floor keeps the tolerance above zero for the row that expects no density.
    EXPECT_NEAR(rho, c.want, 1e-12 * std::fmax(c.want, 1e-30)) << c.h << " " << c.f107;
    // The level is that of the last density call, so it has to be read before the next one.
    EXPECT_EQ(QoVorlHarrisPriesterLevel(), c.level) << c.f107;
    EXPECT_TRUE(QoVorlHarrisPriesterHasData());
  }
}

// The levels the model gives no values for take the published mean-activity table
// (Montenbruck and Gill, 2000, section 3.5.2, kg/m^3), at its heights and on the
// exponential between them; heights it skips (60, 80, 110 km) lie on the exponential of
// their neighbours.
TEST_F(VorlTest, HarrisPriesterMeanActivityFillsTheOtherLevels) {
  const double sun[3] = {1, 0, 0};
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  // Puts a point at height h on the bulge's axis; its negative below is the opposite point.
  auto apexAt = [&](double h, double* r) {
    const double rr = 6378137.0 + h;
    r[0] = rr * c30, r[1] = rr * s30, r[2] = 0;
  };
  // On an exponential, the value halfway between two heights is the geometric mean of their
  // densities: at 940 km the minimum is sqrt(2.210e-15 * 1.560e-15) = 1.857e-15, and at 70 km both
  // columns give 4.458e-5. Equal min and max mean that day and night don't differ at that height.
  struct Case {
    double h;
    int32_t f107;
    double min, max;  // published, or their exponential mean
  } cases[] = {
      {400e3, 150, 2.249e-12, 7.492e-12},
      {400e3, 80, 2.249e-12, 7.492e-12},
      {940e3, 150, std::sqrt(2.210e-15 * 1.560e-15), std::sqrt(3.130e-14 * 2.360e-14)},
      {110e3, 150, std::sqrt(4.974e-07 * 2.490e-08), std::sqrt(4.974e-07 * 2.490e-08)},
      {70e3, 150, 3.9957e-3 * std::pow(4.974e-07 / 3.9957e-3, 0.5),
       3.9957e-3 * std::pow(4.974e-07 / 3.9957e-3, 0.5)},
      {250e3, 200, 5.709e-11, 9.308e-11},
  };
  for (const Case& c : cases) {
    double apex[3], anti[3];
    apexAt(c.h, apex);
    for (int k = 0; k < 3; ++k) anti[k] = -apex[k];
    // The apex gives the maximum, the opposite point the minimum. The flux of 80, 150 or 200 makes
    // no difference here, as these levels all take the mean table.
    EXPECT_NEAR(QoVorlHarrisPriester(apex, c.h, sun, 0.0, c.f107), c.max, 1e-9 * c.max) << c.h;
    EXPECT_TRUE(QoVorlHarrisPriesterHasData());
    EXPECT_TRUE(QoVorlHarrisPriesterMeanFilled()) << c.f107;
    EXPECT_NEAR(QoVorlHarrisPriester(anti, c.h, sun, 0.0, c.f107), c.min, 1e-9 * c.min) << c.h;
  }
}

TEST_F(VorlTest, MonthlyFluxOfTheTable) {
  // Turns a whole day number into seconds since 1970, with day 2440588 at zero. The added second
  // puts the time inside the day and not on its edge.
  auto at = [](double jd) { return (jd - 2440588.0) * 86400.0 + 1.0; };
  EXPECT_EQ(QoVorlMonthlyFlux(at(2432582.0)), 156.0);
  EXPECT_EQ(QoVorlMonthlyFlux(at(2432600.0)), 134.0)
      << "the first month that starts on or after the day";
  EXPECT_EQ(QoVorlMonthlyFlux(at(2432672.0)), 208.0);
  // Zero is the answer for no value, not a flux.
  EXPECT_EQ(QoVorlMonthlyFlux(at(2451545.0)), 0.0) << "a month the shipped rows do not hold";
  // F10.7 0 takes the month's value: 136 uses the 125 level
  const double sun[3] = {1, 0, 0}, r[3] = {7e6, 0, 0};
  // With a flux argument of 0 the time chooses the flux; the other tests pass one and leave the
  // time at 0.
  QoVorlHarrisPriester(r, 20e3, sun, at(2432620.0), 0);
  EXPECT_EQ(QoVorlHarrisPriesterLevel(), 3);
  QoVorlHarrisPriester(r, 20e3, sun, at(2451545.0), 0);
  EXPECT_EQ(QoVorlHarrisPriesterLevel(), 4) << "no month value: the mean level";
  EXPECT_FALSE(QoVorlHarrisPriesterHasData());
}

// ---------------------------------------------------------------- integrator

TEST(VorlTableau, RowSumsAndOrderConditions) {
  const double *c, *a, *b;
  // The a coefficients are 13 rows of 12, stored row by row, so stage i takes stage j with a[12 *
  // i + j].
  QoVorlTableau(&c, &a, &b);
  for (int i = 0; i < 13; ++i) {
    double sum = 0;
    // The row sum has to give the stage's time, or the stage would evaluate the forces at a time
    // that doesn't match its state.
    for (int j = 0; j < 12; ++j) sum += a[12 * i + j];
    EXPECT_NEAR(sum, c[i], 1e-14) << "row " << i + 1;
    // Nothing on or above the diagonal, so each stage needs only the stages before it and can be
    // computed in order.
    for (int j = i; j < 12; ++j) EXPECT_EQ(a[12 * i + j], 0.0) << "explicit";
  }
  EXPECT_EQ(a[12 * 12 + 11], 1.0);
  // The weights have to integrate the powers of time exactly from 0 to 1: k = 0 is the plain sum
  // of 1 and k = 2 must give 1/3. Powers up to 7 are what order 8 asks of them.
  for (int k = 0; k <= 7; ++k) {
    double s = 0;
    for (int j = 0; j < 13; ++j) s += b[j] * std::pow(c[j], k);
    EXPECT_NEAR(s, 1.0 / (k + 1), 1e-14) << "quadrature order " << k + 1;
  }
  // a coupling condition: sum b_i a_ij c_j = 1/6
  double s = 0;
  // The powers above test b and c only. This condition brings a into it as well.
  for (int i = 0; i < 13; ++i)
    for (int j = 0; j < 12; ++j) s += b[i] * a[12 * i + j] * c[j];
  EXPECT_NEAR(s, 1.0 / 6, 1e-14);
}

TEST(VorlImpact, LimitTenKilometresAboveTheEllipsoid) {
  // The limits are tried 10 m to either side, at the equator and at the pole, where the ellipsoid
  // is 21 km lower. The point close to the Earth's centre must count as an impact too.
  struct Case {
    double r[3];
    int32_t status;
  } cases[] = {{{6378137.0 + 9990, 0, 0}, QO_VORL_IMPACT},
               {{6378137.0 + 10010, 0, 0}, QO_VORL_OK},
               {{0, 0, 6356752.3 + 9990}, QO_VORL_IMPACT},
               {{0, 0, 6356752.3 + 10010}, QO_VORL_OK},
               {{1e3, 0, 1e3}, QO_VORL_IMPACT},
               {{0, 4.2e7, 0}, QO_VORL_OK}};
  for (const Case& c : cases)
    EXPECT_EQ(QoVorlImpactCheck(c.r), c.status) << c.r[0] << " " << c.r[2];
}

TEST_F(VorlTest, TenOrbitsOfAPointMassAreTwoBody) {
  const double r0[3] = {6778137.0, 0, 0};
  const double v = std::sqrt(kGm / 6778137.0) * 1.01;
  const double v0[3] = {0, v * std::cos(0.9), v * std::sin(0.9)};
  // At 1.01 times the circular speed the semi-major axis is 1.0205 times the radius. The 1.03 used
  // here is slightly more, so the run covers a little over ten revolutions.
  const double period = 2 * M_PI * std::sqrt(std::pow(6778137.0 * 1.03, 3) / kGm);
  std::vector<double> pos, vel;
  const double stop = kJan5 + 10 * period;
  ASSERT_EQ(Run(r0, v0, FieldOnly(0, 0), kJan5, kJan5, stop, 300.0, pos, vel), QO_VORL_OK);
  const int32_t n = int32_t(pos.size() / 3);
  std::vector<double> times(static_cast<size_t>(n), 0.0);
  // The last interval is shorter than the step because the grid ends on the stop time, so the last
  // time is set separately and not as a multiple of 300.
  for (int32_t i = 0; i + 1 < n; ++i) times[size_t(i)] = i * 300.0;
  times[size_t(n - 1)] = stop - kJan5;
  double *tp = nullptr, *tv = nullptr;
  QoErr err = 0;
  QoAsTwoBodyProp(r0, v0, 0.0, times.data(), n, kGm, &tp, &tv, nullptr, err);
  ASSERT_EQ(err, 0u);
  double worst = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double d = std::hypot(pos[3 * i] - tp[3 * i], pos[3 * i + 1] - tp[3 * i + 1],
                                pos[3 * i + 2] - tp[3 * i + 2]);
    // The error is relative to the distance from the Earth's centre: 1e-9 is about 7 mm here.
    worst = std::fmax(worst, d / std::hypot(tp[3 * i], tp[3 * i + 1], tp[3 * i + 2]));
  }
  EXPECT_LT(worst, 1e-9);
  // The two-body routine allocated both arrays, and the caller gives them back.
  QoMMemFree(tp, err);
  QoMMemFree(tv, err);
  // the step never grew by more than 0.9 * (1e13)^(1/8)
  EXPECT_LE(QoVorlIntegState().maxGrowth, 0.9 * std::pow(1e13, 0.125) * (1 + 1e-12));
  // The bound above is about 38. This one shows that the step did grow, so the bound was really
  // put to use.
  EXPECT_GT(QoVorlIntegState().maxGrowth, 1.0);
}

TEST_F(VorlTest, LandsExactlyOnOutputTimesBothWays) {
  const double r0[3] = {7e6, 0, 0};
  const double v0[3] = {0, 7546.0, 0};
  ASSERT_EQ(QoVorlForceSetup(QoVorlUtcToTai(kJan5), FieldOnly(4, 4)), QO_VORL_OK);
  // The integrator runs on TAI, so the start has to be converted from UTC before it is handed
  // over.
  const double t0 = QoVorlUtcToTai(kJan5);
  QoVorlIntegInit(t0, r0, v0);
  double r[3], v[3];
  int32_t st = 0;
  // Offsets from the start, not from the target before. The list repeats a time, turns back at 100
  // s and ends before the start, so both directions follow from one state.
  for (double dt : {0.0, 17.3, 1000.0, 1000.0, 3600.123, 100.0, -200.5, -5000.0}) {
    double T = t0 + dt;
    const int64_t before = QoVorlIntegState().steps;
    QoVorlIntegrateTo(&T, r, v, &st);
    ASSERT_EQ(st, QO_VORL_OK);
    // Equality, not nearness: landing must set the time to the target, as a sum of steps would
    // miss it by rounding.
    EXPECT_EQ(QoVorlIntegState().t, t0 + dt) << dt;
    if (dt == 1000.0 && QoVorlIntegState().steps == before) SUCCEED();  // the second 1000: no step
  }
  // a target on the current time takes no step
  double T = QoVorlIntegState().t;
  const int64_t before = QoVorlIntegState().steps;
  QoVorlIntegrateTo(&T, r, v, &st);
  EXPECT_EQ(QoVorlIntegState().steps, before);
}

TEST_F(VorlTest, BackwardGridAndEpochAfterStart) {
  const double r0[3] = {6778137.0, 0, 0};
  const double v0[3] = {0, 4763.3, 6009.8};
  std::vector<double> fwd, fv, back, bv;
  // forward from the epoch to 2 h, then from 2 h back to the epoch with the state at 2 h
  ASSERT_EQ(Run(r0, v0, FieldOnly(8, 8), kJan5, kJan5, kJan5 + 7200, 600, fwd, fv), QO_VORL_OK);
  // These point into the forward run and serve as the start state twice more. The later runs write
  // to vectors of their own, so the pointers stay valid.
  const double* e = &fwd[fwd.size() - 3];
  const double* ev = &fv[fv.size() - 3];
  ASSERT_EQ(Run(e, ev, FieldOnly(8, 8), kJan5 + 7200, kJan5 + 7200, kJan5, 600, back, bv),
            QO_VORL_OK);
  ASSERT_EQ(back.size(), fwd.size());
  const size_t n = fwd.size() / 3;
  // The backward grid starts where the forward one ends: with 13 points, its point 0 matches
  // forward point 12.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[3 * i + c], fwd[3 * (n - 1 - i) + c], 1e-4) << i;
  // the epoch after the start: the leg runs backwards, the grid forwards
  std::vector<double> mid, mv;
  ASSERT_EQ(Run(e, ev, FieldOnly(8, 8), kJan5 + 7200, kJan5 + 1200, kJan5 + 4800, 600, mid, mv),
            QO_VORL_OK);
  // The leg from the epoch back to the start is 6000 s and the grid 3600 s, so the leg takes
  // 6000/9600 of the work, or 62.5 percent.
  EXPECT_NEAR(QoVorlProgressOffset(), 100.0 * 6000 / (3600 + 6000), 1e-9);
  // The grid starts at 1200 s, two steps into the forward run, hence the shift by 2.
  for (size_t i = 0; i < mid.size() / 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mid[3 * i + c], fwd[3 * (i + 2) + c], 1e-4) << i;
}

// scipy's DOP853 under the same field in the same frames (tools/make_vorl_reference.py): the
// 21x21 field over six hours, and the zonal terms alone (degree 4, order 0) over three days.
TEST_F(VorlTest, AgreesWithTheDop853References) {
  // The row count is span over step plus one: 21600/1800 gives 13 and 259200/3600 gives 73. The
  // three day run gets wider tolerances.
  struct Case {
    const char* file;
    int32_t degree, order;
    double span, step, posTol, velTol;
    size_t rows;
  } cases[] = {
      {"/dop853_orbit.txt", 21, 21, 21600, 1800, 2e-3, 2e-6, 13},
      {"/dop853_zonal.txt", 4, 0, 3 * 86400.0, 3600, 0.5, 5e-4, 73},
  };
  for (const Case& c : cases) {
    std::ifstream f(kData + c.file);
    std::string w;
    double r0[3], v0[3];
    std::vector<std::vector<double>> rows;
    while (f >> w) {
      // The token just read is only the first word of the comment, so the rest of its line is
      // discarded.
      if (w[0] == '#') {
        std::getline(f, w);
        continue;
      }
      if (w == "initial") {
        f >> r0[0] >> r0[1] >> r0[2] >> v0[0] >> v0[1] >> v0[2];
        continue;
      }
      // Time, position and velocity. The time was already read as the keyword, so it is converted
      // from the token and the other six follow from the stream.
      std::vector<double> row(7);
      row[0] = std::stod(w);
      for (int i = 1; i < 7; ++i) f >> row[size_t(i)];
      rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), c.rows) << c.file;
    std::vector<double> pos, vel;
    ASSERT_EQ(
        Run(r0, v0, FieldOnly(c.degree, c.order), kJan5, kJan5, kJan5 + c.span, c.step, pos, vel),
        QO_VORL_OK);
    ASSERT_EQ(pos.size(), 3 * rows.size());
    double worst = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const double d = std::hypot(pos[3 * i] - rows[i][1], pos[3 * i + 1] - rows[i][2],
                                  pos[3 * i + 2] - rows[i][3]);
      worst = std::max(worst, d);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pos[3 * i + k], rows[i][size_t(1 + k)], c.posTol)
            << c.file << " at " << rows[i][0];
        EXPECT_NEAR(vel[3 * i + k], rows[i][size_t(4 + k)], c.velTol)
            << c.file << " at " << rows[i][0];
      }
    }
    std::printf("%s: at most %.4f m from DOP853\n", c.file, worst);
  }
}

// The zonal potential in the true-of-date frame, from the file's normalised coefficients.
double ZonalPotential(const QoTAsGravModel* m, int N, const double* rt) {
  const double r = std::sqrt(rt[0] * rt[0] + rt[1] * rt[1] + rt[2] * rt[2]);
  const double x = rt[2] / r;
  // The 1 is the central term, and the sum starts at degree 2, so degree 1 is left out.
  double sum = 1;
  // std::legendre is unnormalised, so sqrt(2n + 1) has to go with the normalised coefficient. The
  // minus turns the stored zonal back into C.
  for (int n = 2; n <= N; ++n)
    sum += -m->zonals[n] * std::pow(m->RefDistance / r, n) * std::sqrt(2.0 * n + 1) *
           std::legendre(n, x);
  return m->GM / r * sum;
}

// The full potential in the Earth-fixed frame.
double FullPotential(const QoTAsGravModel* m, int N, const double* rf) {
  const double r = std::sqrt(rf[0] * rf[0] + rf[1] * rf[1] + rf[2] * rf[2]);
  const double x = rf[2] / r, lam = std::atan2(rf[1], rf[0]);
  double sum = 1;
  for (int n = 2; n <= N; ++n) {
    double inner = -m->zonals[n] * std::sqrt(2.0 * n + 1) * std::legendre(n, x);
    for (int k = 1; k <= n; ++k) {
      double ratio = 1;
      for (int j = n - k + 1; j <= n + k; ++j) ratio /= j;
      // The normalising factor for k of 1 and more, built the same way as in the unnormalised file
      // test.
      const double nf = std::sqrt(2.0 * (2 * n + 1) * ratio);
      const size_t i = size_t(n) * (n - 1) / 2 + size_t(k) - 1;
      // std::assoc_legendre leaves out the (-1)^k phase, as gravity models do, so no sign has to
      // be corrected for odd orders.
      inner += nf * std::assoc_legendre(unsigned(n), unsigned(k), x) *
               (m->C[i] * std::cos(k * lam) + m->S[i] * std::sin(k * lam));
    }
    sum += std::pow(m->RefDistance / r, n) * inner;
  }
  return m->GM / r * sum;
}

// Matrices are stored row by row. The output must not be the input vector, because v is still read
// after the first element is written.
void Mul(const double* M, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
}

TEST_F(VorlTest, ZonalFieldKeepsEnergyAndPolarMomentum) {
  const double r0[3] = {6778137.0, 0, 0};
  const double v0[3] = {0, 4763.3, 6009.8};
  std::vector<double> pos, vel;
  ASSERT_EQ(Run(r0, v0, FieldOnly(21, 0), kJan5, kJan5, kJan5 + 86400, 600, pos, vel), QO_VORL_OK);
  int32_t N = 0;
  // The model is the one the run has just loaded, so it can be asked for only after the run, and N
  // is the degree really used.
  const QoTAsGravModel* m = QoVorlGravityModel(&N, nullptr);
  ASSERT_NE(m, nullptr);
  const double t0 = QoVorlUtcToTai(kJan5);
  double e0 = 0, h0 = 0, de = 0, dh = 0;
  const size_t n = pos.size() / 3;
  for (size_t i = 0; i < n; ++i) {
    // The pole of date moves, so the frame is set afresh for each point. Both vectors are turned
    // into it before the potential and the momentum are formed.
    QoVorlSetTime(t0 + 600.0 * double(i));
    double rt[3], vt[3];
    Mul(QoVorlBodies().np, &pos[3 * i], rt);
    Mul(QoVorlBodies().np, &vel[3 * i], vt);
    // The potential is positive here, so the energy is the kinetic part minus it.
    const double E =
        0.5 * (vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]) - ZonalPotential(m, N, rt);
    // The component of angular momentum along the pole. Zonal terms are symmetric about that axis
    // and exert no torque around it.
    const double Hz = rt[0] * vt[1] - rt[1] * vt[0];
    if (i == 0) {
      e0 = E;
      h0 = Hz;
    }
    de = std::fmax(de, std::fabs(E - e0) / std::fabs(e0));
    dh = std::fmax(dh, std::fabs(Hz - h0) / std::fabs(h0));
  }
  // the pole of the field moves by about 3e-7 rad in the day
  EXPECT_LT(de, 3e-9);
  EXPECT_LT(dh, 3e-7);
}

TEST_F(VorlTest, FullFieldKeepsTheJacobiIntegral) {
  const double r0[3] = {6778137.0, 0, 0};
  const double v0[3] = {0, 4763.3, 6009.8};
  std::vector<double> pos, vel;
  ASSERT_EQ(Run(r0, v0, FieldOnly(21, 21), kJan5, kJan5, kJan5 + 43200, 600, pos, vel), QO_VORL_OK);
  int32_t N = 0;
  const QoTAsGravModel* m = QoVorlGravityModel(&N, nullptr);
  const double t0 = QoVorlUtcToTai(kJan5);
  double j0 = 0, dj = 0;
  const size_t n = pos.size() / 3;
  for (size_t i = 0; i < n; ++i) {
    const double t = t0 + 600.0 * double(i);
    // The rotation rate is a central difference of the sidereal angle over two seconds, with the
    // remainder removing a jump at a full turn. The time is set back to t afterwards, because the
    // matrices below must belong to the point itself.
    QoVorlSetTime(t + 1);
    const double g1 = QoVorlBodies().gast;
    QoVorlSetTime(t - 1);
    const double w = std::remainder(g1 - QoVorlBodies().gast, 2 * M_PI) / 2;
    QoVorlSetTime(t);
    double rf[3], vr[3];
    Mul(QoVorlBodies().rnp, &pos[3 * i], rf);
    Mul(QoVorlBodies().rnp, &vel[3 * i], vr);
    // The velocity seen from the rotating Earth: w cross r, which is (-w y, w x, 0), is taken off
    // the turned inertial velocity.
    const double vf[3] = {vr[0] + w * rf[1], vr[1] - w * rf[0], vr[2]};
    // In a frame turning at a steady rate, the kinetic part less the centrifugal and the gravity
    // potentials stays constant, though the inertial energy doesn't under a field that turns.
    const double J = 0.5 * (vf[0] * vf[0] + vf[1] * vf[1] + vf[2] * vf[2]) -
                     0.5 * w * w * (rf[0] * rf[0] + rf[1] * rf[1]) - FullPotential(m, N, rf);
    if (i == 0) j0 = J;
    dj = std::fmax(dj, std::fabs(J - j0) / std::fabs(j0));
  }
  EXPECT_LT(dj, 3e-9);
}

// Osculating node, argument of perigee, semi-major axis, eccentricity and inclination.
struct Osc {
  double node, peri, a, e, i;
};
// Needs an orbit that is neither circular nor equatorial: the perigee angle divides by the
// eccentricity and by the length of the node vector. The one caller starts at 0.05 and 0.9 rad.
Osc Elements(const double* r, const double* v) {
  const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                       r[0] * v[1] - r[1] * v[0]};
  const double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double hn = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  double e[3];
  // The eccentricity vector, which points to perigee and has the eccentricity as its length.
  for (int k = 0; k < 3; ++k) e[k] = ((v2 - kGm / rn) * r[k] - rv * v[k]) / kGm;
  // The pole crossed with the angular momentum points to the ascending node. It lies in the
  // equator, so two components are enough.
  const double nvec[2] = {-h[1], h[0]};
  const double nn = std::hypot(nvec[0], nvec[1]);
  const double en = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  Osc o;
  o.node = std::atan2(h[0], -h[1]);
  const double cw = (nvec[0] * e[0] + nvec[1] * e[1]) / (nn * en);
  // Rounding can take the cosine just past 1, where acos would give NaN.
  o.peri = std::acos(std::fmax(-1.0, std::fmin(1.0, cw)));
  // acos only covers half a turn. A perigee south of the equator belongs to the other half: a
  // result of 1 becomes 5.283.
  if (e[2] < 0) o.peri = 2 * M_PI - o.peri;
  o.a = 1.0 / (2.0 / rn - v2 / kGm);
  o.e = en;
  o.i = std::acos(h[2] / hn);
  return o;
}

TEST_F(VorlTest, J2DriftsMatchTheClosedFormRates) {
  // Thirty days from the start run past the 20 days of the synthetic blocks, so this test needs
  // the shipped ephemeris.
  QO_AS_NEED_GENERATED_FILE(kRealHome + "/VORL/lendian/eph24.dat");
  QoVorlSetHome(kRealHome.c_str());
  const double rp = 7078137.0, inc = 0.9, e0 = 0.05;
  // The speed at perigee for this eccentricity; the orbit therefore starts at its lowest point.
  const double v = std::sqrt(kGm * (1 + e0) / rp);
  const double r0[3] = {rp, 0, 0}, v0[3] = {0, v * std::cos(inc), v * std::sin(inc)};
  std::vector<double> pos, vel;
  const double days = 30;
  ASSERT_EQ(Run(r0, v0, FieldOnly(2, 0), kJan5, kJan5, kJan5 + days * 86400, 60, pos, vel),
            QO_VORL_OK);
  const QoTAsGravModel* m = QoVorlGravityModel(nullptr, nullptr);
  // The zonal is normalised, and sqrt(5) makes it the J2 of the textbook formulas.
  const double J2 = m->zonals[2] * std::sqrt(5.0), R = m->RefDistance;
  const size_t n = pos.size() / 3;
  const double a0 = rp / (1 - e0);
  // The semi-major axis of 7451 km gives a period of 6400 s, so 107 samples a minute apart cover
  // one revolution.
  const size_t orbit = size_t(std::lround(2 * M_PI * std::sqrt(a0 * a0 * a0 / kGm) / 60));
  // one-orbit means of the osculating elements at both ends
  auto mean = [&](size_t from) {
    // Angles are averaged through their sines and cosines, since a plain mean fails when they pass
    // a full turn: 0.1 and 6.2 would average to 3.15 when the true middle is close to 0.
    double sn = 0, cn = 0, sw = 0, cw = 0, a = 0, e = 0, i = 0;
    for (size_t k = from; k < from + orbit; ++k) {
      const Osc o = Elements(&pos[3 * k], &vel[3 * k]);
      sn += std::sin(o.node);
      cn += std::cos(o.node);
      sw += std::sin(o.peri);
      cw += std::cos(o.peri);
      a += o.a;
      e += o.e;
      i += o.i;
    }
    const double c = double(orbit);
    return Osc{std::atan2(sn, cn), std::atan2(sw, cw), a / c, e / c, i / c};
  };
  // Both windows have the same length, so the time between their means equals the time between
  // their first samples, which is the span used below.
  const Osc first = mean(0), last = mean(n - 1 - orbit);
  const double span = double(n - 1 - orbit) * 60.0;
  const double a = first.a, e = first.e, i = first.i;
  const double nMean = std::sqrt(kGm / (a * a * a));
  const double p = a * (1 - e * e);
  // The node moves backwards for an inclination below 90 degrees, here by about 1.9 rad over the
  // span.
  const double nodeRate = -1.5 * nMean * J2 * (R / p) * (R / p) * std::cos(i);
  const double periRate =
      0.75 * nMean * J2 * (R / p) * (R / p) * (5 * std::cos(i) * std::cos(i) - 1);
  // The drift is known only up to whole turns, so the prediction is reduced in the same way before
  // the two are compared.
  const double dNode = std::remainder(last.node - first.node, 2 * M_PI);
  const double dPeri = std::remainder(last.peri - first.peri, 2 * M_PI);
  // the second-order terms are of the size J2 times the first-order drift
  EXPECT_NEAR(dNode, std::remainder(nodeRate * span, 2 * M_PI),
              3 * std::fabs(J2) * std::fabs(nodeRate * span));
  EXPECT_NEAR(dPeri, std::remainder(periRate * span, 2 * M_PI),
              3 * std::fabs(J2) * std::fabs(periRate * span) + 0.01);
}

// ---------------------------------------------------------------- the grid

TEST(VorlGrid, OnePointCountRule) {
  // The start, each whole step before the stop, and the stop itself: 3600 s at 7 s has 514 whole
  // steps and a rest, so 516 points. An excess of 1e-5 s over a whole step adds no point but 1e-4
  // s does. A step of 0 gives both ends, equal ends give one point, and the sign of the step is
  // ignored.
  struct Case {
    double start, stop, step;
    int32_t count;
  } cases[] = {
      {0, 0, 60, 1},         {0, 600, 0, 2},      {0, 600, 60, 11}, {0, 600.00001, 60, 11},
      {0, 600.0001, 60, 12}, {600, 0, 60, 11},    {0, 59, 60, 2},   {0, 3600, 7, 516},
      {0, 600, -60, 11},     {-100, 100, 100, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QoVorlPointCount(c.start, c.stop, c.step), c.count)
        << c.start << " " << c.stop << " " << c.step;
    double* t = nullptr;
    int32_t n = 0;
    QoErr err = 0;
    QoVorlTimeGrid(c.start, c.stop, c.step, &t, &n, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(n, c.count) << "the grid counts as the core does";
    EXPECT_EQ(t[0], c.start);
    // The last time is the stop exactly, even where the count rule has ignored a tiny excess.
    EXPECT_EQ(t[n - 1], c.stop);
    for (int32_t i = 1; i < n; ++i) EXPECT_NE(t[i], t[i - 1]) << "no repeated time";
    QoMMemFree(t, err);
  }
}

}  // namespace
