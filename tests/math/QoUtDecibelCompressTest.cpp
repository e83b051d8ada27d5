/*
 * Tests three helpers: the decibel converters, the conversion of time values held as text, and
 * gzip compression of files in place. The time tests register a small unit table and the
 * compression tests install an error callback; both are process-wide state, so their fixtures
 * reset it before and after each test. The compression tests run in a folder of their own and
 * count its entries, which shows that a call leaves neither stray output nor a half-written file.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/QoUtError.h"
#include "math/QoUtCompress.h"
#include "math/QoUtDecibel.h"
#include "units/QoUtUnits.h"

namespace fs = std::filesystem;

// Watts to dBm is 10 * log10(W) + 30, so 1 W gives 30 and 0.001 W gives 0. A successful call
// returns 1.0 as well as filling the output.
TEST(Decibel, ConvertersAndTheirRefusals) {
  struct {
    double (*fn)(const double*, double*, QoErr&);
    double in, out;
  } cases[] = {
      {QoUtWattsToDBm, 1, 30},        {QoUtWattsToDBm, 0.001, 0},  {QoUtDBmToWatts, 0, 0.001},
      {QoUtDBmToWatts, 30, 1},        {QoUtToDecibels, 100, 20},   {QoUtToDecibels, 1, 0},
      {QoUtFromDecibels, -30, 0.001}, {QoUtFromDecibels, 20, 100},
  };
  for (auto& c : cases) {
    QoErr e = 0;
    double out = -1;
    EXPECT_EQ(c.fn(&c.in, &out, e), 1.0);
    EXPECT_EQ(e, 0u);
    EXPECT_NEAR(out, c.out, 1e-12) << c.in;
  }
  // Zero and negative values have no logarithm. They are refused with the same code as a null
  // output pointer, and the 77 shows that the output is left untouched.
  for (double bad : {0.0, -2.0}) {
    QoErr e = 0;
    double out = 77;
    QoUtWattsToDBm(&bad, &out, e);
    EXPECT_EQ(e, QO_ERR_NULL_OUT);
    EXPECT_EQ(out, 77.0);
    QoUtToDecibels(&bad, &out, e);
    EXPECT_EQ(e, QO_ERR_NULL_OUT);
    EXPECT_EQ(out, 77.0);
  }
  QoErr e = 0;
  double x = 1;
  QoUtFromDecibels(nullptr, &x, e);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  QoUtFromDecibels(&x, nullptr, e);
  EXPECT_EQ(e, QO_ERR_NULL_OUT);
}

namespace {

class ConvTime : public testing::Test {
 protected:
  // Seconds are the base of dimension 1 and minutes carry the factor 60 with its inverse. Metres
  // sit in dimension 0, so that a registered unit of the wrong kind is at hand.
  void SetUp() override {
    QoUtUnitsResetForTest();
    QoErr e;
    QoUtUnitsAddDimension(1, "TimeUnit", 2, nullptr, nullptr, e);
    QoUtUnitsAddDimension(0, "DistanceUnit", 2, nullptr, nullptr, e);
    QoUtUnitsAddUnit(1, 40, "sec", "Seconds", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr, -1,
                     nullptr, 1, 1, 1, 1, e);
    QoUtUnitsAddUnit(1, 41, "min", "Minutes", "%.3f", 60, 1.0 / 60.0, nullptr, nullptr, nullptr,
                     nullptr, -1, nullptr, 0, 0, 1, 1, e);
    QoUtUnitsAddUnit(0, 3, "m", "Meters", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr, -1,
                     nullptr, 1, 1, 1, 1, e);
  }
  void TearDown() override { QoUtUnitsResetForTest(); }
};

}  // namespace

TEST_F(ConvTime, ConvertsValueTexts) {
  QoErr e = 99;
  char out[QO_UT_TEXT_SIZE];
  EXPECT_EQ(QoUtConvTime(" 12.50abc", 40, out, 40, e), 1.0);
  EXPECT_STREQ(out, " 12.50abc");  // equal units: not reformatted
  // The return value is the factor between the units, not the converted number: 60 s gives 1/60
  // back and the text for 60 * 1/60 = 1.
  EXPECT_DOUBLE_EQ(QoUtConvTime("60", 40, out, 41, e), 1.0 / 60.0);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(out, "1.000000000000000000");
  // Text without a leading number counts as zero and is not an error.
  QoUtConvTime("abc", 41, out, 40, e);
  EXPECT_STREQ(out, "0.000000000000000000");
  // 1e300 in "%.18f" would need hundreds of characters
  std::memset(out, 'z', sizeof out);
  // The value 1e300 * 60 = 6e301 has 302 digits before the point, so the result must switch to a
  // shorter notation and still read back as the same number.
  QoUtConvTime("1e300", 41, out, 40, e);
  EXPECT_EQ(e, 0u);
  EXPECT_LT(std::strlen(out), sizeof out);
  EXPECT_DOUBLE_EQ(std::atof(out), 6e301);
  // Metres are registered but not a time unit, which gives NO_UNIT; the source unit 999 belongs to
  // no dimension and gives NO_DIM.
  QoUtConvTime("1", 40, out, 3, e);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_UNIT);
  QoUtConvTime("1", 999, out, 3, e);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  QoUtConvTime(nullptr, 40, out, 41, e);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
}

namespace {

struct Posts {
  static inline std::string lines;
  // Keeps the text only for posts without a positive line number, as in "71 | Can't open file :
  // ..."; the others shrink to the code and an @ sign. The string is static because the callback
  // has no object to write to, so SetUp has to clear it.
  static int32_t Cb(QoErr code, const char* text, int line, QoWord) {
    lines += std::to_string(code) + (line > 0 ? " @ " : " | ") + (line > 0 ? "" : text) + "\n";
    return 0;
  }
};

class Compress : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folder;
    // what an earlier run with the same name left is removed first.
    dir =
        fs::temp_directory_path() / ("pyx_compress_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    QoUtErrorResetForTest();
    QoTErrorOutput o{nullptr, Posts::Cb, 0};
    QoErr e;
    QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &o, e);
    Posts::lines.clear();
  }
  void TearDown() override {
    QoUtErrorResetForTest();
    fs::remove_all(dir);
  }
  std::string P(const char* name) const { return (dir / name).string(); }
  static void Write(const std::string& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  static std::string Read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Reads with zlib directly, so the compressed file is checked without help from the uncompress
  // routine under test. The loop ends at end of data as well as on a read error, and the
  // comparison with the expected text exposes a short result.
  static std::string Gunzip(const std::string& p) {
    gzFile g = gzopen(p.c_str(), "rb");
    std::string r;
    char b[1000];
    int n;
    while ((n = gzread(g, b, sizeof b)) > 0) r.append(b, static_cast<size_t>(n));
    gzclose(g);
    return r;
  }
  fs::path dir;
};

}  // namespace

TEST_F(Compress, RoundTripByEitherName) {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>(i * 7 % 251);  // several blocks
  // The file can be restored by its compressed name or its plain name. Each pass ends with a.txt
  // alone in the folder, which is the state the next pass starts from.
  for (const char* restoreBy : {"a.txt.gz", "a.txt"}) {
    Write(P("a.txt"), data);
    QoErr e = 99;
    QoUtCompressFile(P("a.txt").c_str(), e);
    ASSERT_EQ(e, 0u);
    EXPECT_FALSE(fs::exists(P("a.txt")));
    EXPECT_EQ(Gunzip(P("a.txt.gz")), data);
    QoUtUncompressFile(P(restoreBy).c_str(), e);
    ASSERT_EQ(e, 0u);
    EXPECT_FALSE(fs::exists(P("a.txt.gz")));
    EXPECT_EQ(Read(P("a.txt")), data);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

TEST_F(Compress, EmptyFileMakesAValidEmptyStream) {
  Write(P("e"), "");
  QoErr e = 99;
  QoUtCompressFile(P("e").c_str(), e);
  ASSERT_EQ(e, 0u);
  // Even with no data a gzip stream has a header and a trailer, so the file cannot be empty.
  EXPECT_GT(fs::file_size(P("e.gz")), 0u);
  QoUtUncompressFile(P("e.gz").c_str(), e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(fs::file_size(P("e")), 0u);
}

TEST_F(Compress, GzInsideTheNameIsNotTheSuffix) {
  // "x" is an unrelated file that a cut at the first ".gz" would overwrite
  Write(P("x"), "unrelated");
  Write(P("x.gz.dat"), "payload");
  QoErr e = 99;
  QoUtCompressFile(P("x.gz.dat").c_str(), e);
  ASSERT_EQ(e, 0u);
  ASSERT_TRUE(fs::exists(P("x.gz.dat.gz")));
  // The name given does not end in .gz, so the suffix is added and x.gz.dat.gz is the stream that
  // gets read.
  QoUtUncompressFile(P("x.gz.dat").c_str(), e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(Read(P("x.gz.dat")), "payload");
  EXPECT_EQ(Read(P("x")), "unrelated");
  EXPECT_FALSE(fs::exists(P("x.gz.dat.gz")));
}

TEST_F(Compress, MissingOrDamagedInputChangesNothing) {
  QoErr e = 0;
  QoUtCompressFile(P("none").c_str(), e);
  EXPECT_EQ(e, QO_ERR_COMPRESS);
  EXPECT_NE(Posts::lines.find("71 | Can't open file : " + P("none")), std::string::npos)
      << Posts::lines;
  EXPECT_FALSE(fs::exists(P("none.gz")));
  Posts::lines.clear();
  QoUtUncompressFile(P("none.gz").c_str(), e);
  EXPECT_EQ(e, QO_ERR_COMPRESS);
  EXPECT_NE(Posts::lines.find("71 | Can't open file : " + P("none.gz")), std::string::npos);
  EXPECT_FALSE(fs::exists(P("none")));

  // a cut stream keeps both the stream and the existing plain file
  Write(P("b"), std::string(50000, 'q') + "tail");
  QoUtCompressFile(P("b").c_str(), e);
  ASSERT_EQ(e, 0u);
  std::string gz = Read(P("b.gz"));
  // Half the stream lacks the trailer with checksum and length, so the damage shows only after
  // some data may already have been unpacked. The plain file must therefore survive until the
  // whole stream has proved good.
  Write(P("b.gz"), gz.substr(0, gz.size() / 2));
  Write(P("b"), "keep me");
  QoUtUncompressFile(P("b.gz").c_str(), e);
  EXPECT_EQ(e, QO_ERR_COMPRESS);
  EXPECT_TRUE(Read(P("b")) == "keep me");
  EXPECT_TRUE(fs::exists(P("b.gz")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  QoUtCompressFile(nullptr, e);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  QoUtUncompressFile(nullptr, e);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
}

TEST_F(Compress, BoundedUncompressRefusesALargerStream) {
  const std::string data(20000, 'q');
  // The bound is inclusive and counts unpacked bytes: 20000 passes and 19999 fails, although the
  // compressed file of equal characters is far smaller than either.
  for (uint64_t bound : {uint64_t(20000), uint64_t(19999)}) {
    Write(P("b.txt"), data);
    QoErr e = 99;
    QoUtCompressFile(P("b.txt").c_str(), e);
    ASSERT_EQ(e, 0u);
    QoUtUncompressFileMax(P("b.txt.gz").c_str(), bound, e);
    if (bound >= data.size()) {
      EXPECT_EQ(e, 0u);
      EXPECT_EQ(Read(P("b.txt")), data);
    } else {
      EXPECT_EQ(e, QO_ERR_COMPRESS);
      EXPECT_FALSE(fs::exists(P("b.txt")));  // nothing half-written, stream kept
      EXPECT_TRUE(fs::exists(P("b.txt.gz")));
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // One of the two files is already gone in either case; fs::remove just returns false for it.
    fs::remove(P("b.txt"));
    fs::remove(P("b.txt.gz"));
  }
}
