// Planetary ephemeris reader: a tiny hand-built file checks the record layout, the
// Chebyshev evaluation and the combination of items exactly; the DE405 file made at set-up
// is checked against python3-erfa's analytic ephemerides.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsEarthTestSupport.h"
#include "support/PyxTestTable.h"

namespace {

// The synthetic file covers the Julian dates 2451536.5 to 2451600.5. Tests write dates as kStart
// plus a number of days, so an offset below 32 falls in record 0 and one from 32 up to 64 in
// record 1.
constexpr double kStart = 2451536.5;
constexpr double kSpan = 32.0;
constexpr int kRecords = 2;
constexpr double kEmrat = 81.3;

// Layout of one item in a data record: f is the 1-based position of its first coefficient, ncf the
// coefficients per component, na the equal sub-intervals of a record and ncm the components. The
// item takes ncf * ncm * na doubles, and the blocks must not overlap. Mercury starts at 3, after
// the record's two dates, and takes 3 * 3 * 2 = 18, so EMB starts at 21.
struct Item {
  int f, ncf, na, ncm;
};
// Mercury, Venus (absent), EMB, Mars..Pluto (absent), Moon, Sun, nutations, librations.
const Item kItems[13] = {{3, 3, 2, 3},  {0, 0, 0, 3},  {21, 4, 1, 3}, {0, 0, 0, 3}, {0, 0, 0, 3},
                         {0, 0, 0, 3},  {0, 0, 0, 3},  {0, 0, 0, 3},  {0, 0, 0, 3}, {33, 5, 2, 3},
                         {63, 3, 1, 3}, {72, 4, 2, 2}, {88, 3, 1, 3}};

// Coefficient at a 0-based index of a record. Each index and record gives a different value, so a
// read from the wrong slot or record changes the sum. Mercury's first coefficient in record 0 has
// index 2 and is 1000 + 2.5 - 40 = 962.5, which a double holds exactly, as it does the others.
double Coef(int record, int index) { return (record + 1) * 1000.0 + index * 1.25 - 40.0; }

// Builds the file in memory as two header records followed by kRecords data records, writes it to
// a new temporary file and returns the path. The caller has to remove the file. With swapped set,
// each number is stored with its bytes reversed, as a machine of the other byte order would write
// it.
std::string SyntheticFile(bool swapped = false) {
  std::vector<unsigned char> buf(size_t(QO_JPL_RECORD_BYTES) * (2 + kRecords), 0);
  // Numbers must go through here one at a time, because the reversal covers the n bytes of a
  // single value. Passing a whole array would also reverse the order of its elements.
  auto put = [&](size_t off, const void* p, size_t n) {
    std::memcpy(&buf[off], p, n);
    if (swapped) std::reverse(buf.begin() + off, buf.begin() + off + n);
  };
  // Text is copied directly and not through put, since characters keep their order in a file of
  // either byte order.
  std::memcpy(&buf[0], "Synthetic ephemeris", 19);
  // Constant names take six characters each, padded with blanks and without a terminator. Their
  // order must match the values in consts, which go at the start of the second record.
  std::memcpy(&buf[252], "AU    EMRAT ", 12);
  double ss[3] = {kStart, kStart + kSpan * kRecords, kSpan};
  for (int i = 0; i < 3; ++i) put(2652 + 8 * i, &ss[i], 8);
  int32_t ncon = 2;
  put(2676, &ncon, 4);
  double au = 149597870.691, emrat = kEmrat;
  put(2680, &au, 8);
  put(2688, &emrat, 8);
  // Twelve items of three 4-byte integers fill bytes 2696 to 2839. The thirteenth, the librations,
  // cannot follow directly because the ephemeris number takes the next four bytes, so it goes to
  // 2844.
  for (int i = 0; i < 12; ++i) {
    int32_t v[3] = {kItems[i].f, kItems[i].ncf, kItems[i].na};
    for (int j = 0; j < 3; ++j) put(2696 + 4 * (3 * i + j), &v[j], 4);
  }
  int32_t denum = 403;
  put(2840, &denum, 4);
  int32_t lib[3] = {kItems[12].f, kItems[12].ncf, kItems[12].na};
  for (int j = 0; j < 3; ++j) put(2844 + 4 * j, &lib[j], 4);
  double consts[2] = {au, emrat};
  for (int i = 0; i < 2; ++i) put(QO_JPL_RECORD_BYTES + 8 * i, &consts[i], 8);
  // Data records come after the two header records, hence 2 + r. The first two doubles of each are
  // its start and end dates, and the rest come from Coef by index, including the slots no item
  // uses.
  for (int r = 0; r < kRecords; ++r) {
    size_t base = size_t(QO_JPL_RECORD_BYTES) * (2 + r);
    for (int k = 0; k < QO_JPL_NCOEFF; ++k) {
      double v = k == 0 ? kStart + kSpan * r : (k == 1 ? kStart + kSpan * (r + 1) : Coef(r, k));
      put(base + 8 * k, &v, 8);
    }
  }
  // mkstemp replaces the six X characters in place, so the name must be a writable array and holds
  // the final path when it is returned.
  char name[] = "/tmp/pyx_jplXXXXXX";
  int fd = mkstemp(name);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
  // to return a string.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, buf.data(), buf.size()), ssize_t(buf.size()));
  close(fd);
  return name;
}

// Chebyshev polynomials written out, not by recurrence.
double T(int k, double x) {
  // The default case is the fourth-degree polynomial and serves k = 4 alone. The longest series in
  // kItems, the Moon's, has five coefficients, so a longer one would need more cases here and in
  // dT.
  switch (k) {
    case 0:
      return 1;
    case 1:
      return x;
    case 2:
      return 2 * x * x - 1;
    case 3:
      return 4 * x * x * x - 3 * x;
    default:
      return 8 * x * x * x * x - 8 * x * x + 1;
  }
}
// Derivatives of the polynomials in T with respect to x, not time. HandState applies the factor
// that turns them into a rate per second.
double dT(int k, double x) {
  switch (k) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 4 * x;
    case 3:
      return 12 * x * x - 3;
    default:
      return 32 * x * x * x - 16 * x;
  }
}

// Component c of an item at a date, with its rate per second.
void HandState(int item, double jed, int c, double* value, double* rate) {
  const Item& it = kItems[item];
  // The end date of the file gives 64 / 32 = 2, one past the last record, so it is moved back to
  // record 1, where t becomes 1.
  int r = int((jed - kStart) / kSpan);
  if (r >= kRecords) r = kRecords - 1;
  double t = (jed - (kStart + r * kSpan)) / kSpan;
  // The sub-interval is chosen and x scaled to run from -1 to 1 across it. For Mercury at kStart +
  // 20.75, t is 0.6484375 and t * 2 is 1.296875, so l is 1 and x is 2 * 0.296875 - 1 = -0.40625.
  // At t = 1 the product equals na, so l steps back by one and x is 1.
  int l = int(t * it.na);
  if (l >= it.na) l = it.na - 1;
  double x = 2 * (t * it.na - l) - 1;
  double v = 0, d = 0;
  for (int j = 0; j < it.ncf; ++j) {
    // Coefficients run over j first, then over components, then over sub-intervals. For Mercury
    // with l = 1, c = 2 and j = 0 the index is 2 + (1 * 3 + 2) * 3 = 17, and the item ends at
    // index 19.
    double cf = Coef(r, it.f - 1 + (l * it.ncm + c) * it.ncf + j);
    v += cf * T(j, x);
    d += cf * dT(j, x);
  }
  *value = v;
  *rate = d * 2.0 * it.na / (kSpan * 86400.0);
}

// The tolerance is relative for expected values above 1 in size and an absolute 1e-12 below that,
// so an expected value near zero does not demand an impossible match.
void ExpectRel(double a, double b, const char* what) {
  EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(b))) << what;
}

// Gives each test its own synthetic file and names it in the environment, which is how the
// requests that open no file themselves find it. The variable is set after the base set-up, so
// this path is the one in force when the test body starts.
class JplTest : public EarthTest {
 protected:
  void SetUp() override {
    EarthTest::SetUp();
    path_ = SyntheticFile();
    setenv("PYX_JPL_EPH_FILE", path_.c_str(), 1);
  }
  void TearDown() override {
    EarthTest::TearDown();
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(JplTest, ChebyshevEvaluationMatchesHandBuiltRecords) {
  // dates in both records and both sub-intervals, and on a sub-interval boundary
  for (double jed : {kStart + 3.3, kStart + 16.0, kStart + 20.75, kStart + 40.125, kStart + 63.9}) {
    double pos[3], vel[3];
    int32_t inside = 0;
    QoErr err;
    QoAsJplGetPosVel(jed, QO_JPL_MERCURY, QO_JPL_SSB, pos, vel, &inside, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(inside, 1);
    // The file holds kilometres and kilometres per second after scaling by time, while the reader
    // answers in metres, hence the factor 1000 on both.
    for (int c = 0; c < 3; ++c) {
      double v, r;
      HandState(0, jed, c, &v, &r);
      ExpectRel(pos[c], 1000 * v, "position");
      ExpectRel(vel[c], 1000 * r, "velocity");
    }
    // the Sun relative to Mercury is the difference of the two items
    QoAsJplGetPosVel(jed, QO_JPL_SUN, QO_JPL_MERCURY, pos, nullptr, &inside, err);
    for (int c = 0; c < 3; ++c) {
      double vs, vm, r;
      HandState(10, jed, c, &vs, &r);
      HandState(0, jed, c, &vm, &r);
      ExpectRel(pos[c], 1000 * (vs - vm), "Sun - Mercury");
    }
  }
}

TEST_F(JplTest, EarthMoonCombinations) {
  double jed = kStart + 45.6, moon[3], rate, pos[3], vel[3];
  // The stored Moon item is the Moon as seen from the Earth, so the first two requests below need
  // no mass ratio. Requests name the target first and the centre second, and the answer is target
  // minus centre.
  for (int c = 0; c < 3; ++c) HandState(9, jed, c, &moon[c], &rate);
  int32_t inside;
  QoErr err;
  QoAsJplGetPosVel(jed, QO_JPL_MOON, QO_JPL_EARTH, pos, vel, &inside, err);
  for (int c = 0; c < 3; ++c) ExpectRel(pos[c], 1000 * moon[c], "Moon - Earth");
  QoAsJplGetPosVel(jed, QO_JPL_EARTH, QO_JPL_MOON, pos, nullptr, &inside, err);
  for (int c = 0; c < 3; ++c) ExpectRel(pos[c], -1000 * moon[c], "Earth - Moon");
  // Share of the Earth-Moon vector that lies between the Earth and the barycentre, here 1 / 82.3
  // or about 0.01215. The Earth lies at -fac times the Moon vector and the Moon at kEmrat * fac,
  // about 0.98785, and the two shares add up to 1.
  const double fac = 1.0 / (1.0 + kEmrat);
  QoAsJplGetPosVel(jed, QO_JPL_EARTH, QO_JPL_EMB, pos, nullptr, &inside, err);
  for (int c = 0; c < 3; ++c) ExpectRel(pos[c], -fac * 1000 * moon[c], "Earth - EMB");
  QoAsJplGetPosVel(jed, QO_JPL_EMB, QO_JPL_MOON, pos, nullptr, &inside, err);
  for (int c = 0; c < 3; ++c) ExpectRel(pos[c], -kEmrat * fac * 1000 * moon[c], "EMB - Moon");
  // Earth about the barycentre of the system: EMB - FAC Moon
  QoAsJplGetPosVel(jed, QO_JPL_EARTH, QO_JPL_SSB, pos, nullptr, &inside, err);
  for (int c = 0; c < 3; ++c) {
    double emb;
    HandState(2, jed, c, &emb, &rate);
    ExpectRel(pos[c], 1000 * (emb - fac * moon[c]), "Earth - SSB");
  }
}

TEST_F(JplTest, NutationsAndLibrationsAreUnscaled) {
  double jed = kStart + 10.2, pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  int32_t inside;
  QoErr err;
  QoAsJplGetPosVel(jed, QO_JPL_NUTATIONS, QO_JPL_EARTH, pos, vel, &inside, err);
  ASSERT_EQ(err, 0u);
  double v, r;
  // Nutations have two components, so their four numbers run on from pos into vel: dpsi, deps and
  // the dpsi rate fill pos, and the deps rate is vel[0]. A caller that wants both rates must
  // therefore pass vel as well.
  HandState(11, jed, 0, &v, &r);
  ExpectRel(pos[0], v, "dpsi");
  ExpectRel(pos[2], r, "dpsi rate");
  HandState(11, jed, 1, &v, &r);
  ExpectRel(pos[1], v, "deps");
  ExpectRel(vel[0], r, "deps rate");
  // The librations are answered with -1 as the centre, and the nutations above with the Earth.
  // They are angles and not positions, so no second item is subtracted and the factor 1000 is
  // absent.
  QoAsJplGetPosVel(jed, QO_JPL_LIBRATIONS, -1, pos, vel, &inside, err);
  for (int c = 0; c < 3; ++c) {
    HandState(12, jed, c, &v, &r);
    ExpectRel(pos[c], v, "libration");
    ExpectRel(vel[c], r, "libration rate");
  }
}

TEST_F(JplTest, FileLimitsAndSameItem) {
  double pos[3] = {7, 7, 7};
  int32_t inside = 5;
  QoErr err;
  // the start itself is outside, the end inside and read from the last record
  QoAsJplGetPosVel(kStart, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, &inside, err);
  // A date outside the file is no error for this call. The caller has to look at inside before
  // using pos, whereas QoAsJplState below returns an error code for such a date.
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(inside, 0);
  double end = kStart + kSpan * kRecords, v, r;
  QoAsJplGetPosVel(end, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, &inside, err);
  EXPECT_EQ(inside, 1);
  HandState(0, end, 1, &v, &r);
  ExpectRel(pos[1], 1000 * v, "end of file");
  // Mars has no coefficients in this file, yet an item relative to itself is answered with zeros,
  // because no coefficient is needed. The date still counts: past the end the same request reports
  // outside.
  QoAsJplGetPosVel(kStart + 1, QO_JPL_MARS, QO_JPL_MARS, pos, nullptr, &inside, err);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(pos[0], 0.0);
  EXPECT_EQ(pos[2], 0.0);
  QoAsJplGetPosVel(end + 1, QO_JPL_MARS, QO_JPL_MARS, pos, nullptr, &inside, err);
  EXPECT_EQ(inside, 0);
  // the reading step itself names the side of the file
  double d2[2] = {end + 0.5, 0}, states[78], nut[4];
  // The initialiser sets the first entry and leaves the other eleven zero, so the request is for
  // Mercury and none of the items absent from this file.
  int32_t req[12] = {1};
  QoAsJplState(path_.c_str(), d2, req, states, nut, err);
  EXPECT_EQ(err, QO_AS_ERR_AFTER_DATA);
  d2[0] = kStart - 3;
  QoAsJplState(path_.c_str(), d2, req, states, nut, err);
  EXPECT_EQ(err, QO_AS_ERR_BEFORE_DATA);
  EXPECT_TRUE(Posted(QO_AS_ERR_BEFORE_DATA, "QoAsJpl"));
}

TEST_F(JplTest, MissingItemsAndNullOutputs) {
  double pos[3] = {1, 2, 3};
  int32_t inside;
  QoErr err;
  QoAsJplGetPosVel(kStart + 1, QO_JPL_VENUS, QO_JPL_SSB, pos, nullptr, &inside, err);
  EXPECT_EQ(err, QO_AS_ERR_NO_ITEM);
  EXPECT_EQ(pos[0], 1.0);  // failed requests leave the outputs
  // Having neither a position nor a velocity to fill is an error, while leaving out the velocity
  // alone is a normal request. The inside flag has no such freedom and must be given.
  QoAsJplGetPosVel(kStart + 1, QO_JPL_MERCURY, QO_JPL_SSB, nullptr, nullptr, &inside, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  QoAsJplGetPosVel(kStart + 1, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  double coef[3] = {1, 2, 3}, t[2] = {0.5, 1}, out[6];
  QoAsJplInterp(nullptr, t, 3, 1, 1, 1, out, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsJplInterp(coef, t, 3, 1, 1, 1, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
  QoAsJplInterp(coef, t, 3, 1, 1, 1, out, err);
  // With a single sub-interval t = 0.5 is its middle, so x = 0 and the polynomials are 1, 0 and
  // -1. The sum is 1 + 0 * 2 - 1 * 3 = -2, compared exactly since no step rounds.
  EXPECT_EQ(out[0], 1.0 + 0.0 * 2 + (2 * 0.0 * 0.0 - 1) * 3);
}

TEST_F(JplTest, OneRecordReadForRepeatedDates) {
  double pos[3], vel[3];
  int32_t inside;
  QoErr err;
  // Mercury and the Sun both come from record 0, so this request costs one read. The Moon at days
  // 5 and 6 uses the record already held, and day 50 lies in record 1 and brings the second read.
  // The count of 1 also relies on the counter starting from zero in this test.
  QoAsJplGetPosVel(kStart + 5, QO_JPL_MERCURY, QO_JPL_SUN, pos, vel, &inside, err);
  int64_t reads = QoAsJplRecordReadsForTest();
  EXPECT_EQ(reads, 1);
  QoAsJplGetPosVel(kStart + 5, QO_JPL_MOON, QO_JPL_EARTH, pos, vel, &inside, err);
  QoAsJplGetPosVel(kStart + 6, QO_JPL_MOON, QO_JPL_EARTH, pos, vel, &inside, err);
  EXPECT_EQ(QoAsJplRecordReadsForTest(), 1);
  QoAsJplGetPosVel(kStart + 50, QO_JPL_MOON, QO_JPL_EARTH, pos, vel, &inside, err);
  EXPECT_EQ(QoAsJplRecordReadsForTest(), 2);
}

TEST_F(JplTest, OpenConstantsAndOtherByteOrder) {
  QoErr err;
  int32_t size = 0;
  QoAsJplOpen(nullptr, &size, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsJplOpen("/nonexistent/plneph.403", &size, err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_EQ(QoAsJplIsOpen(), 0);
  std::string swapped = SyntheticFile(true);
  // Room for the two six-character names and no terminator, which is why the string below is built
  // with an explicit length.
  char names[2 * 6];
  double values[2], span[3];
  int32_t count = 0;
  QoAsJplConst(swapped.c_str(), names, values, span, &count, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(names, 6), "AU    ");
  EXPECT_EQ(values[1], kEmrat);
  EXPECT_EQ(span[2], kSpan);
  EXPECT_EQ(QoAsJplIsOpen(), 0);  // opened for the header only
  QoAsJplOpen(swapped.c_str(), &size, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(size, QO_JPL_RECORD_BYTES);
  double pos[3], v, r;
  int32_t inside;
  // Day 33 falls one day into record 1, so t * na is 0.0625 and x is -0.875. The expected value
  // comes from Coef and knows nothing of byte order, so the dates, the item table and the
  // coefficients all have to be turned round to match it.
  QoAsJplGetPosVel(kStart + 33, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, &inside, err);
  HandState(0, kStart + 33, 2, &v, &r);
  ExpectRel(pos[2], 1000 * v, "swapped file");
  QoAsJplClose(err);
  EXPECT_EQ(QoAsJplIsOpen(), 0);
  std::remove(swapped.c_str());

  // a file that is not an ephemeris is refused with a post naming it
  char bad[] = "/tmp/pyx_jplbadXXXXXX";
  int fd = mkstemp(bad);
  ASSERT_GE(fd, 0);
  std::string junk(20000, 'x');
  ASSERT_EQ(write(fd, junk.data(), junk.size()), ssize_t(junk.size()));
  close(fd);
  QoAsJplOpen(bad, &size, err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, bad));
  std::remove(bad);
}

// Headers whose span and dates do not fit the file: refused when opened, with a post that
// names the file, and no request reads past it.
TEST_F(JplTest, HeadersThatDoNotFitTheFileAreRefused) {
  // One header to refuse. The three dates replace those of a well-formed file, keepBytes cuts the
  // file to that length, and why is the text the post must contain. A null why stands for the
  // general message that this is not an ephemeris file.
  struct Case {
    const char* name;
    double start, end, span;
    long keepBytes;  // 0: the whole file
    const char* why;
  };
  const long whole = long(QO_JPL_RECORD_BYTES) * (2 + kRecords);
  // The header implies (end - start) / span data records, and the file has room for two. A span of
  // 8 days implies 64 / 8 = 8, so the file counts as cut short. A span of 1e-300 implies 6.4e301,
  // more than an integer type can count. A third of the four records is less than the two header
  // records, so that case gets the general message.
  const Case cases[] = {
      {"tiny span", kStart, kStart + kSpan * kRecords, 1e-300, 0, nullptr},
      {"short span", kStart, kStart + kSpan * kRecords, kSpan / 4, 0, "cut short"},
      {"negative span", kStart, kStart + kSpan * kRecords, -kSpan, 0, nullptr},
      {"span not a number", kStart, kStart + kSpan * kRecords, std::nan(""), 0, nullptr},
      {"infinite span", kStart, kStart + kSpan * kRecords, INFINITY, 0, nullptr},
      {"infinite end", kStart, INFINITY, kSpan, 0, nullptr},
      {"last record missing", kStart, kStart + kSpan * kRecords, kSpan, whole - QO_JPL_RECORD_BYTES,
       "cut short"},
      {"cut to a third", kStart, kStart + kSpan * kRecords, kSpan, whole / 3, nullptr},
  };
  for (const Case& c : cases) {
    ResetAll();
    std::string path = SyntheticFile();
    {
      // Opened for update so that the rest of the file stays as it was. The three doubles go to
      // byte 2652, where SyntheticFile put the start, end and span.
      FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      double ss[3] = {c.start, c.end, c.span};
      std::fseek(f, 2652, SEEK_SET);
      std::fwrite(ss, sizeof ss, 1, f);
      std::fclose(f);
      if (c.keepBytes) {
        ASSERT_EQ(truncate(path.c_str(), c.keepBytes), 0);
      }
    }
    QoErr err;
    int32_t size = 0;
    QoAsJplOpen(path.c_str(), &size, err);
    EXPECT_EQ(err, QO_AS_ERR_OPEN) << c.name;
    EXPECT_EQ(QoAsJplIsOpen(), 0) << c.name;
    EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, path.c_str())) << c.name;
    int pathPosts = 0;
    for (const auto& p : QoAsPosts()) pathPosts += p.text == path;
    EXPECT_EQ(pathPosts, 1) << c.name;  // once, with its reason
    bool said = false;
    for (const auto& p : QoAsPosts())
      said = said ||
             p.text.find(c.why ? c.why : "Not a planetary ephemeris file") != std::string::npos;
    EXPECT_TRUE(said) << c.name;
    // requests through the environment: the first fails to open, the later ones find
    // every date outside
    ResetAll();
    // Replaces the path that SetUp put in the environment, so the requests below meet the refused
    // file and not the well-formed one.
    setenv("PYX_JPL_EPH_FILE", path.c_str(), 1);
    double pos[3];
    int32_t inside = 1;
    QoAsJplGetPosVel(kStart + 1, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, &inside, err);
    EXPECT_EQ(err, QO_AS_ERR_OPEN) << c.name;
    for (double jed : {kStart + 1, kStart + 40, kStart + 63.9}) {
      QoAsJplGetPosVel(jed, QO_JPL_MERCURY, QO_JPL_SSB, pos, nullptr, &inside, err);
      EXPECT_EQ(err, 0u) << c.name;
      EXPECT_EQ(inside, 0) << c.name;
    }
    std::remove(path.c_str());
  }
}

TEST_F(EarthTest, De405CutToAThirdIsRefused) {
  // A third of the large file still contains both header records whole, so the header can be read
  // and the post can give the number of records it promises.
  std::string de = QoAsDe405Path();
  QO_AS_NEED_GENERATED_FILE(de);
  // Opening at the end makes tellg return the file size. The position must go back to 0 before the
  // read.
  std::ifstream in(de, std::ios::binary | std::ios::ate);
  std::string bytes(size_t(in.tellg()) / 3, '\0');
  in.seekg(0);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  std::string cut = ::testing::TempDir() + "/pyx_de405_third.403";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reader opens it.
  std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  QoErr err;
  int32_t size;
  QoAsJplOpen(cut.c_str(), &size, err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_EQ(QoAsJplIsOpen(), 0);
  bool said = false;
  for (const auto& p : QoAsPosts())
    said =
        said || p.text.find("cut short: its header names 1143 data records") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, cut.c_str()));
  std::remove(cut.c_str());
}

TEST_F(EarthTest, MissingFileMakesEveryDateOutside) {
  double pos[3];
  int32_t inside = 1;
  QoErr err;
  // Uses the plain fixture, which sets up no ephemeris file. The first request reports the failed
  // open, and the second returns no error and merely says the date is outside, so code that checks
  // err on later calls alone will not learn that the file is missing.
  QoAsJplGetPosVel(2451545.0, QO_JPL_MOON, QO_JPL_EARTH, pos, nullptr, &inside, err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  QoAsJplGetPosVel(2451545.0, QO_JPL_MOON, QO_JPL_EARTH, pos, nullptr, &inside, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(inside, 0);
}

// ---------------------------------------------------------------- DE405 against erfa

std::string De405Path() { return QoAsDe405Path(); }

// One row of the reference table: a date, the name of a body pair and its position and velocity in
// kilometres and kilometres per second. The reader's metres are divided by 1000 before the
// comparison.
struct Ref {
  double tt;
  std::string body;
  double pv[6];
};

std::vector<Ref> ReadEphemerisTable() {
  return pyxtest::TableRows<Ref>(PYX_TEST_DATA_DIR "/astro/erfa_ephemeris.txt",
                                 [](std::istringstream& s, Ref& r) {
                                   s >> r.tt >> r.body;
                                   for (double& v : r.pv) s >> v;
                                   return true;
                                 });
}

// The reader against the file's own coefficients, evaluated from the definition
// T_k(cos a) = cos(k a), T_k'(cos a) = k sin(k a) / sin a rather than by recurrence, for
// every item at dates spread over the file and its sub-intervals.
TEST_F(EarthTest, De405StatesAreTheFileCoefficients) {
  QO_AS_NEED_GENERATED_FILE(De405Path());
  setenv("PYX_JPL_EPH_FILE", De405Path().c_str(), 1);
  std::ifstream in(De405Path(), std::ios::binary);
  // Copies bytes straight into numbers without turning them round, so the generated file must be
  // in the byte order of the machine running the test.
  auto readAt = [&](std::streamoff off, void* out, size_t n) {
    in.seekg(off);
    in.read(static_cast<char*>(out), std::streamsize(n));
  };
  double ss[3];
  int32_t ipt[13][3];
  double emrat;
  readAt(2652, ss, sizeof ss);
  readAt(2688, &emrat, 8);
  readAt(2696, ipt, 12 * 3 * 4);
  readAt(2844, ipt[12], 3 * 4);
  // item, number of components, and the request that answers it unchanged
  const struct {
    int item, ncm, target, centre;
    double scale;
  } items[] = {{0, 3, QO_JPL_MERCURY, QO_JPL_SSB, 1000}, {1, 3, QO_JPL_VENUS, QO_JPL_SSB, 1000},
               {2, 3, QO_JPL_EMB, QO_JPL_SSB, 1000},     {3, 3, QO_JPL_MARS, QO_JPL_SSB, 1000},
               {4, 3, QO_JPL_JUPITER, QO_JPL_SSB, 1000}, {5, 3, QO_JPL_SATURN, QO_JPL_SSB, 1000},
               {6, 3, QO_JPL_URANUS, QO_JPL_SSB, 1000},  {7, 3, QO_JPL_NEPTUNE, QO_JPL_SSB, 1000},
               {8, 3, QO_JPL_PLUTO, QO_JPL_SSB, 1000},   {9, 3, QO_JPL_MOON, QO_JPL_EARTH, 1000},
               {10, 3, QO_JPL_SUN, QO_JPL_SSB, 1000},    {11, 2, QO_JPL_NUTATIONS, -1, 1},
               {12, 3, QO_JPL_LIBRATIONS, -1, 1}};
  int checked = 0;
  for (double f : {0.0137, 0.2, 0.31416, 0.5003, 0.77, 0.9999}) {
    // none on a sub-interval boundary, where sin a = 0
    for (double within : {0.01, 0.27, 0.55, 0.93}) {
      // Picks a record by its fraction of the file and then a place inside it. With 1143 data
      // records, 0.9999 gives 1142, the last one counted from 0.
      int64_t rec = int64_t(f * ((ss[1] - ss[0]) / ss[2]));
      double jed = ss[0] + (double(rec) + within) * ss[2];
      std::vector<double> c(QO_JPL_NCOEFF);
      readAt(std::streamoff(rec + 2) * QO_JPL_RECORD_BYTES, c.data(), c.size() * 8);
      // Worked out again from jed and not taken from within, because jed is rounded. Doubles near
      // 2.45 million are about 4.7e-10 day apart, and for a fast body a shift of that size would
      // show against the 1e-13 tolerance.
      double t = (jed - (ss[0] + double(rec) * ss[2])) / ss[2];
      for (const auto& it : items) {
        int first = ipt[it.item][0], ncf = ipt[it.item][1], na = ipt[it.item][2];
        // An item without coefficients would leave the expected values at zero and compare nothing
        // of interest.
        ASSERT_GT(ncf, 0) << it.item;
        int l = std::min(int(t * na), na - 1);
        double x = 2 * (t * na - l) - 1, a = std::acos(x);
        double want[6];
        for (int k = 0; k < it.ncm; ++k) {
          double v = 0, d = 0;
          for (int j = 0; j < ncf; ++j) {
            double cf = c[size_t(first - 1 + (l * it.ncm + k) * ncf + j)];
            v += cf * std::cos(j * a);
            d += cf * j * std::sin(j * a) / std::sin(a);
          }
          // Values come first and rates follow at offset ncm. For the nutations this puts the dpsi
          // rate in want[2], the same order in which got is filled below.
          want[k] = v * it.scale;
          want[it.ncm + k] = d * 2.0 * na / (ss[2] * 86400.0) * it.scale;
        }
        double pos[3] = {}, vel[3] = {};
        int32_t inside = 0;
        QoErr err;
        QoAsJplGetPosVel(jed, it.target, it.centre, pos, vel, &inside, err);
        ASSERT_EQ(err, 0u);
        ASSERT_EQ(inside, 1);
        double got[6];
        if (it.ncm == 2) {  // nutations: both angles, then their rates
          got[0] = pos[0];
          got[1] = pos[1];
          got[2] = pos[2];
          got[3] = vel[0];
        } else {
          for (int k = 0; k < 3; ++k) {
            got[k] = pos[k];
            got[3 + k] = vel[k];
          }
        }
        // Tolerances scale with the largest component, so one that happens to pass near zero is
        // not held to a fraction of its own small size. Rates get a wider one, as dividing by sin
        // a magnifies rounding near the ends of a sub-interval.
        double size = 0, rate = 0;
        for (int k = 0; k < it.ncm; ++k) {
          size = std::max(size, std::fabs(want[k]));
          rate = std::max(rate, std::fabs(want[it.ncm + k]));
        }
        for (int k = 0; k < it.ncm; ++k) {
          EXPECT_NEAR(got[k], want[k], 1e-13 * size) << "item " << it.item << " at " << jed;
          EXPECT_NEAR(got[it.ncm + k], want[it.ncm + k], 1e-11 * rate)
              << "rate of item " << it.item << " at " << jed;
        }
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 6 * 4 * 13);
}

TEST_F(EarthTest, De405AgreesWithAnalyticEphemerides) {
  QO_AS_NEED_GENERATED_FILE(De405Path());
  setenv("PYX_JPL_EPH_FILE", De405Path().c_str(), 1);
  auto rows = ReadEphemerisTable();
  ASSERT_GT(rows.size(), 100u);
  // Published maximum errors of the analytic theories (plan94 against DE200 and DE406,
  // epv00 and moon98 against the numerical ephemerides), with a margin: position km.
  struct Check {
    int target, centre;
    double posKm, velKms;
  };
  // One arc second in radians, widened by a margin of one half. Multiplied by a distance in
  // kilometres it gives the displacement that an angular error causes there.
  const double as = 4.84813681109536e-6 * 1.5;
  const double au = 149597870.7;
  // Limits for the planets and EMB are distance times angular error plus a fixed number of
  // kilometres. Mercury's is 0.47 * 149597870.7 * 8 * as, about 4090 km, plus 750 km, so about
  // 4840 km. The keys must match the names in the table, and a row with another name stops the
  // test.
  const std::map<std::string, Check> checks = {
      {"EarthSSB", {QO_JPL_EARTH, QO_JPL_SSB, 15, 2e-5}},
      {"EarthSun", {QO_JPL_EARTH, QO_JPL_SUN, 15, 2e-5}},
      {"Mercury", {QO_JPL_MERCURY, QO_JPL_SUN, 0.47 * au * 8 * as + 750, 1.1e-3}},
      {"Venus", {QO_JPL_VENUS, QO_JPL_SUN, 0.73 * au * 8 * as + 1650, 1.4e-3}},
      {"EMB", {QO_JPL_EMB, QO_JPL_SUN, 1.02 * au * 10 * as + 1950, 1.5e-3}},
      {"Mars", {QO_JPL_MARS, QO_JPL_SUN, 1.67 * au * 27 * as + 13500, 3.8e-3}},
      {"Jupiter", {QO_JPL_JUPITER, QO_JPL_SUN, 5.46 * au * 84 * as + 123000, 2.0e-2}},
      {"Saturn", {QO_JPL_SATURN, QO_JPL_SUN, 10.1 * au * 101 * as + 395000, 3.7e-2}},
      {"Uranus", {QO_JPL_URANUS, QO_JPL_SUN, 20.1 * au * 93 * as + 1070000, 3.0e-2}},
      {"Neptune", {QO_JPL_NEPTUNE, QO_JPL_SUN, 30.4 * au * 12 * as + 380000, 2.5e-2}},
      {"Moon", {QO_JPL_MOON, QO_JPL_EARTH, 40, 2.5e-4}},
  };
  int checked = 0;
  for (const Ref& r : rows) {
    auto it = checks.find(r.body);
    ASSERT_NE(it, checks.end()) << r.body;
    double pos[3], vel[3];
    int32_t inside = 0;
    QoErr err;
    QoAsJplGetPosVel(r.tt, it->second.target, it->second.centre, pos, vel, &inside, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(inside, 1) << r.tt;
    // Sums of squared differences, so the limits apply to the length of the error vector and not
    // to single components.
    double dp = 0, dv = 0;
    for (int c = 0; c < 3; ++c) {
      dp += std::pow(pos[c] / 1000 - r.pv[c], 2);
      dv += std::pow(vel[c] / 1000 - r.pv[3 + c], 2);
    }
    EXPECT_LT(std::sqrt(dp), it->second.posKm) << r.body << " at " << r.tt;
    EXPECT_LT(std::sqrt(dv), it->second.velKms) << r.body << " at " << r.tt;
    ++checked;
  }
  EXPECT_EQ(checked, int(rows.size()));
  // the file's nutations follow the 1980 theory (erfa's nut80 in the rotation table)
  double nut[3];
  int32_t inside;
  QoErr err;
  int nuts = 0;
  for (const std::string& line :
       pyxtest::TableLines(PYX_TEST_DATA_DIR "/astro/erfa_earth_rotation.txt")) {
    std::istringstream s(line);
    double utc, tt, gmst, obl, dpsi, deps;
    // The columns are read in order up to deps, and those not compared are read to reach the ones
    // that are. The request uses the TT column.
    s >> utc >> tt >> gmst >> obl >> dpsi >> deps;
    QoAsJplGetPosVel(tt, QO_JPL_NUTATIONS, -1, nut, nullptr, &inside, err);
    ASSERT_EQ(inside, 1);
    // The limit of 5e-8 radian is about 0.01 arc second.
    EXPECT_NEAR(nut[0], dpsi, 5e-8) << tt;
    EXPECT_NEAR(nut[1], deps, 5e-8) << tt;
    ++nuts;
  }
  EXPECT_GT(nuts, 10);
  // a date after the file: outside, no state
  QoAsJplGetPosVel(2480000.5, QO_JPL_MARS, QO_JPL_SUN, nut, nullptr, &inside, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(inside, 0);
}

}  // namespace
