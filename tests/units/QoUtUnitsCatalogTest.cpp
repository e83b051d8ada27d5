/*
 * Checks the complete unit catalogue that QoPyxInitUnits registers against tables of expected ids,
 * counts, factors and texts. Each test starts from a freshly built registry, because the registry
 * and the central body hook are shared state. Most conversions go through the helpers Conv
 * (numbers) and Text (strings), which check the error code as well as handing back the result. The
 * tests go from the contents of the catalogue to pairwise conversions, sexagesimal and hemisphere
 * texts, number parsing, body radii and rates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "math/QoUtCompress.h"
#include "time/TimeTestSupport.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

class Catalog : public TimeTest {
 protected:
  // The hook is cleared before the catalogue is built, so the body radius unit has its built-in
  // name and size. The error starts at 99 so that an initialization which never sets it fails the
  // check.
  void SetUp() override {
    TimeTest::SetUp();
    QoUtUnitsResetForTest();
    QoUtUnitsSetCentralBodyHook(nullptr);
    QoErr err = 99;
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoUtUnitsResetForTest();
    QoUtUnitsSetCentralBodyHook(nullptr);
    TimeTest::TearDown();
  }
  // Converts one number and expects success. The returned factor is handed over on request; for
  // units with an offset, such as temperatures, it is just the slope.
  static double Conv(double v, int32_t from, int32_t to, double* factor = nullptr) {
    QoErr err = 99;
    double out = 0;
    double f = QoUtUnitsConvert(&v, from, &out, to, err);
    EXPECT_EQ(err, 0u) << from << "->" << to;
    if (factor) *factor = f;
    return out;
  }
  // Without errOut success is expected here; with it the caller judges the error. The buffer is
  // not preset, so the converter has to leave a terminated text even when it fails, and the
  // malformed angle cases below rely on an empty one.
  static std::string Text(const char* in, int32_t from, int32_t to, QoErr* errOut = nullptr) {
    QoErr err = 99;
    char out[QO_UT_TEXT_SIZE];
    QoUtUnitsConvertText(in, from, out, to, err);
    if (errOut)
      *errOut = err;
    else
      EXPECT_EQ(err, 0u) << in << " " << from << "->" << to;
    return out;
  }
};

struct DimRow {
  int32_t id;
  const char* name;
  int32_t kind, internal, dflt;
  int units;
};

// Dimensions with their names, kinds, internal and default units and unit counts.
const DimRow kDims[] = {
    {0, "DistanceUnit", 2, 3, 4, 8},
    {18, "SmallDistanceUnit", 2, 25, 25, 7},
    {1, "TimeUnit", 2, 40, 40, 5},
    {3, "AngleUnit", 4, 61, 60, 7},
    {8, "MassUnit", 2, 80, 80, 2},
    {2, "DateFormat", 3, 300, 305, 19},
    {19, "LatitudeUnit", 4, 141, 140, 4},
    {20, "LongitudeUnit", 4, 144, 143, 4},
    {21, "DurationUnit", 3, 170, 171, 2},
    {9, "PowerUnit", 2, 106, 106, 7},
    {10, "FrequencyUnit", 2, 120, 123, 5},
    {24, "RatioUnit", 2, 241, 241, 2},
    {23, "SmallTimeUnit", 2, 230, 230, 5},
    {25, "RcsUnit", 2, 251, 251, 2},
    {26, "DopplerVelocityUnit", 2, 260, 260, 5},
    {27, "SARTimeResProdUnit", 2, 270, 270, 2},
    {29, "PowerDensityUnit", 2, 291, 291, 2},
    {22, "Temperature", 2, 222, 222, 3},
};

// One unit of each linear unit in its dimension's base, from the physical definitions.
struct Linear {
  int32_t id;
  // The size of one unit in the base of its dimension. Converting a to b multiplies by a.base /
  // b.base, so a mile in kilometres is 1609.344 / 1000 = 1.609344.
  double base;
};
// Units of several dimensions share this table, each dimension with a base of its own. A ratio of
// two rows means something just within one dimension, so the pair test filters on that.
const Linear kLinear[] = {
    {5, 1.495978e11},
    {6, 6378140.0},
    {0, 0.3048},
    {1, 1609.344},
    {2, 1852.0},
    {3, 1.0},
    {4, 1000.0},
    {7, 304.8},
    {23, 1e-6},
    {24, 1e-9},
    {26, 0.3048},
    {20, 0.0254},
    {25, 1.0},
    {21, 0.01},
    {22, 0.001},
    {40, 1},
    {41, 60},
    {42, 3600},
    {43, 86400},
    {44, 864},
    {230, 1},
    {231, 1e-3},
    {232, 1e-6},
    {233, 1e-9},
    {234, 1e-12},
    {241, 1},
    {251, 1},
    {291, 1},
    {260, 1},
    {261, 0.3048},
    {262, 1 / 3.6},
    {263, 1852.0 / 3600},
    {264, 1609.344 / 3600},
    {270, 1},
    {271, 1e-3},
    {61, 1},
    {62, M_PI / 648000},
    {63, M_PI / 10800},
    {60, M_PI / 180},
    {66, M_PI / 43200},
    {80, 1},
    {81, 0.45359237},
    {100, 1e-3},
    {101, 1},
    {102, 1e3},
    {103, 1e6},
    {104, 1e9},
    {120, 1},
    {121, 1e3},
    {122, 1e6},
    {123, 1e9},
    {124, 1e12},
    {222, 1},
};

}  // namespace

TEST_F(Catalog, EveryDimensionWithItsUnits) {
  QoErr err;
  const QoTList* reg = QoUtUnitsGetRegistry();
  // The 18 rows of kDims and the 10 derived dimensions below make up the 28. A new dimension needs
  // a row in one of the tables and a new count here.
  EXPECT_EQ(QoUtListNumEntries(reg, err), 28);
  for (const DimRow& d : kDims) {
    QoTUtDimension* dim = QoUtUnitsFindDimension(d.id, err);
    ASSERT_NE(dim, nullptr) << d.id;
    EXPECT_STREQ(dim->name, d.name);
    EXPECT_EQ(dim->kind, d.kind) << d.name;
    EXPECT_EQ(QoUtUnitsGetInternalUnit(d.id, err), d.internal) << d.name;
    ASSERT_NE(dim->defaultUnit, nullptr) << d.name;
    EXPECT_EQ(dim->defaultUnit->id, d.dflt) << d.name;
    EXPECT_EQ(QoUtListNumEntries(dim->units, err), d.units) << d.name;
    for (int32_t i = 0; i < dim->units->count; ++i) {
      auto* u = static_cast<QoTUtUnit*>(dim->units->entries[i]);
      EXPECT_EQ(u->listed, 1);
      // Comparing pointers proves that a unit id leads back to this very dimension, so ids cannot
      // be reused across dimensions.
      EXPECT_EQ(QoUtUnitsFindDimensionOfUnit(u->id, err), dim) << u->id;
      ASSERT_NE(u->abbrev, nullptr);
      // "mW" and "MW" read alike; the first one found answers
      EXPECT_EQ(QoUtUnitsFindByAbbrev(dim, u->abbrev, err), u->id == 103 ? 100 : u->id)
          << u->abbrev;
      // a unit is served by factors, by numeric converters or by text converters
      EXPECT_TRUE(u->toBase != 0 || u->num || u->text) << u->id;
      bool sexagesimal = std::strcmp(u->abbrev, "DMS") == 0 || std::strcmp(u->abbrev, "HMS") == 0;
      // The condition groups as (sexagesimal && d.id != 21) ? 0 : 1. DMS and HMS units are
      // expected to have report 0, except in the duration dimension, where HMS has 1 like the
      // plain units.
      EXPECT_EQ(u->report, sexagesimal && d.id != 21 ? 0 : 1) << u->id;
    }
  }
  // derived dimensions: no units, their format, and 5 and 6 left out
  struct {
    int32_t id;
    const char* format;
    const char* abbrev;
  } derived[] = {{12, "%.6f", "km^2"},     {4, "%.6f", "km/sec"},      {11, "%.6f", "km/sec^2"},
                 {7, "%.6f", "deg/sec"},   {13, "%.3f", "km^3/sec^2"}, {14, "%.3g", "km^2/sec^2"},
                 {15, "%.3g", "km^2/sec"}, {16, "%.3g", "kmdeg"},      {17, "%.3g", "deg^2"},
                 {28, "%.3f", "GHz/sec"}};
  QoTList* set = QoUtUnitsCreateDefaultSet(err);
  for (auto& d : derived) {
    QoTUtDimension* dim = QoUtUnitsFindDimension(d.id, err);
    ASSERT_NE(dim, nullptr) << d.id;
    EXPECT_EQ(dim->kind, 1);
    EXPECT_EQ(dim->units, nullptr);
    // The unit id of -1 does not matter: a derived dimension has one format of its own, found by
    // the dimension id.
    QoTUtUnitSetEntry key{d.id, -1, nullptr};
    EXPECT_STREQ(QoUtUnitsGetFormat(&key, err), d.format);
    // The text is composed from the units chosen in the set, so the defaults give "km/sec" rather
    // than "m/sec". It is allocated for the caller, who frees it.
    char* a = QoUtUnitsGetSetAbbrev(d.id, set, err);
    EXPECT_STREQ(a, d.abbrev);
    QoMMemFree(a, err);
  }
  QoUtListDelete(set, err);
  EXPECT_EQ(QoUtUnitsFindDimension(5, err), nullptr);
  // The 5 expected here is a kind, not a dimension id: the reserved id 6 answers with kind 5 and
  // no error.
  EXPECT_EQ(QoUtUnitsGetDimensionKind(6, err), 5);
  EXPECT_EQ(err, 0u);
}

TEST_F(Catalog, LinearUnitsConvertBetweenEveryPairBothWays) {
  QoErr err;
  int pairs = 0;
  for (const Linear& a : kLinear) {
    for (const Linear& b : kLinear) {
      if (QoUtUnitsFindDimensionOfUnit(a.id, err) != QoUtUnitsFindDimensionOfUnit(b.id, err))
        continue;
      double f = 0;
      double v = Conv(2.5, a.id, b.id, &f);
      // the stored factors agree with the definitions to 1e-6 (Au and the mph family are
      // rounded in storage)
      double expect = 2.5 * a.base / b.base;
      // The tolerance scales with the expected value, because the results span many orders of
      // magnitude, from tiny fractions to 1e12 and beyond.
      EXPECT_NEAR(v, expect, 2e-6 * std::fabs(expect)) << a.id << "->" << b.id;
      EXPECT_NEAR(f, a.base / b.base, 2e-6 * a.base / b.base) << a.id << "->" << b.id;
      double back = Conv(v, b.id, a.id);
      // the stored pair of factors is not exactly reciprocal for Au (7 digits) and lb (8)
      auto has = [&](int32_t id) { return a.id == id || b.id == id; };
      // The allowance is relative: a round trip of 2.5 through Au may be off by 5e-6, one through
      // pounds by 5e-8, and other pairs by 2.5e-10.
      double rel = has(5) ? 2e-6 : (has(81) ? 2e-8 : 1e-10);
      EXPECT_NEAR(back, 2.5, 2.5 * rel) << a.id << "<->" << b.id;
      // by text, through "%.12f"
      char in[QO_UT_TEXT_SIZE];
      std::snprintf(in, sizeof in, "%.17g", 2.5);
      std::string t = Text(in, a.id, b.id);
      double tv = std::atof(t.c_str());
      // the text way has no shortcut for equal units, so the stored factors show; radians
      // are written with 10 decimals
      EXPECT_NEAR(tv, v, (b.id == 61 ? 1e-10 : 1e-12) + rel * std::fabs(v)) << t;
      ++pairs;
    }
  }
  // Pairs are ordered and include a unit with itself, so the eight distance units give 64 and the
  // whole table 275. The bound catches a lookup that would make the loop skip most of its work.
  EXPECT_GT(pairs, 250);
}

TEST_F(Catalog, PublishedConversions) {
  double f = 0;
  EXPECT_DOUBLE_EQ(Conv(1, 1, 4), 1.609344);
  EXPECT_DOUBLE_EQ(Conv(1, 2, 3), 1852.0);
  EXPECT_NEAR(Conv(1, 5, 4), 1.495978e8, 1e-3);
  // Ratios become decibels by 10 * log10(x): 100 gives 20. The way back is 10^(x/10), so the -3
  // further down gives 10^-0.3 = 0.501187.
  EXPECT_NEAR(Conv(100, 240, 241), 20.0, 1e-12);
  EXPECT_NEAR(Conv(20, 241, 240), 100.0, 1e-10);
  EXPECT_NEAR(Conv(1, 101, 106), 0.0, 1e-15);
  // Unit 105 counts decibels over a milliwatt: 30 is 10^3 mW, which is 1 W. It therefore reads 30
  // higher than unit 106, as the lines below show.
  EXPECT_NEAR(Conv(30, 105, 101), 1.0, 1e-12);
  EXPECT_NEAR(Conv(1, 101, 105), 30.0, 1e-12);
  EXPECT_NEAR(Conv(0, 106, 105), 30.0, 1e-12);
  EXPECT_NEAR(Conv(1, 102, 106), 30.0, 1e-12);  // 1 kW is 30 dBW
  EXPECT_NEAR(Conv(10, 250, 251), 10.0, 1e-12);
  EXPECT_NEAR(Conv(-3, 291, 290), 0.501187233627, 1e-12);
  // The factor of a temperature conversion leaves out the offset: 0 degrees Celsius gives 32 with
  // a factor of 1.8, so multiplying by the factor does not replace the conversion.
  EXPECT_NEAR(Conv(0, 220, 221, &f), 32.0, 1e-12);
  EXPECT_NEAR(f, 1.8, 1e-15);
  EXPECT_NEAR(Conv(32, 221, 220, &f), 0.0, 1e-12);
  EXPECT_NEAR(f, 5.0 / 9.0, 1e-15);
  EXPECT_NEAR(Conv(-40, 221, 220), -40.0, 1e-12);
  EXPECT_NEAR(Conv(100, 220, 222), 373.15, 1e-12);
  EXPECT_NEAR(Conv(373.15, 222, 221), 212.0, 1e-12);
  EXPECT_NEAR(Conv(180, 60, 61), M_PI, 1e-15);
  // Conv checks that the error is 0 here too, so this zero arrives without an error code.
  EXPECT_EQ(Conv(12.5, 60, 64), 0.0);  // DMS has only text converters
  EXPECT_EQ(Text("1.5", 4, 3), "1500.000000000000");
  EXPECT_EQ(Text("1", 101, 106), "0.000000000000");
  EXPECT_EQ(Text("32", 221, 220), "0.000000000000");
}

TEST_F(Catalog, AngleTextsBothWays) {
  // An empty field counts as zero: "12::30" is 12 degrees and 30 seconds, 43230 arc seconds. The
  // hour form is written with semicolons but read with colons as well, and one hour is 15 degrees:
  // 1:02:03.5 is 1.0343056 hours, or 15.5145833 degrees.
  struct {
    const char* text;
    int32_t from, to;
    const char* out;
  } cases[] = {
      {"12:30:00", 64, 60, "12.500000000000"},
      {"-12:30:00", 64, 60, "-12.500000000000"},
      {"12::30", 64, 62, "43230.000000000000"},
      {"12.5", 60, 64, "12:30:00.0000"},
      {"0.5", 60, 64, "00:30:00.0000"},
      {"-0.5", 60, 64, "-00:30:00.0000"},
      {"10.516666638889", 60, 64, "10:31:00.0000"},  // 10 30 59.9999
      {"180", 60, 65, "12;00;00.0000"},
      {"12;00;00", 65, 60, "180.000000000000"},
      {"1:02:03.5", 65, 60, "15.514583333333"},
      {"45.5", 140, 142, "45:30:00.0000"},
      {"-45:30:00", 142, 140, "-45.5000000000"},
      {"-122.25", 143, 144, "-2.1336650106"},
      {"3.14159265358979", 61, 60, "179.999999999999"},
      {"1", 141, 140, "57.2957795131"},
  };
  for (auto& c : cases) {
    std::string t = Text(c.text, c.from, c.to);
    // Sexagesimal results must match character by character. Decimal ones are compared as numbers,
    // since the count of decimals written differs between units.
    if (std::strpbrk(c.out, ":;"))
      EXPECT_EQ(t, c.out) << c.text;
    else
      EXPECT_NEAR(std::atof(t.c_str()), std::atof(c.out), 1e-9) << c.text << " -> " << t;
  }
  // malformed sexagesimal texts
  for (const char* bad : {"12:30", "1234:00:00", "12:300:00", "12:3a:00", "12.5:00:00", "x"}) {
    QoErr err = 0;
    std::string t = Text(bad, 64, 60, &err);
    // The texts fail for different reasons: too few fields, a field with too many digits, a
    // letter, a fraction before the last field, no number at all. In each case the output text is
    // emptied.
    EXPECT_EQ(err, QO_ERR_UNITS_CONV) << bad;
    EXPECT_EQ(t, "") << bad;
  }
  // the separate static results of the converters
  QoErr err;
  // Both pointers are held across the second call. The first value still reads 1.5 afterwards, so
  // the two converters do not share their result storage. LatLon takes degrees and delivers
  // radians.
  double* rad = QoUtAngleFromTextRad("1.5", err);
  double* deg = QoUtLatLonFromTextDeg("90", err);
  EXPECT_EQ(*rad, 1.5);
  EXPECT_DOUBLE_EQ(*deg, M_PI / 2);
  // a malformed DMS keeps its previous result and reports 1
  double* dms = QoUtAngleFromTextDMS("01:00:00", err);
  // The value is copied out because the pointer leads to the converter's own storage, where a
  // later call could change it unseen.
  double first = *dms;
  QoUtAngleFromTextDMS("01:00", err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(*dms, first);
}

TEST_F(Catalog, SexagesimalRoundingNeverWritesSixty) {
  // sweep the values just below whole minutes and units, where rounding carries
  QoErr err;
  for (double base : {0.0, 10.0, 179.0, 359.0}) {
    for (int k = -300; k <= 300; ++k) {
      // The seconds run from 59.996 to 60.002 and reach 60 at k = 100, so both sides of the carry
      // are covered. With base 179 the carry lands on 180 degrees, which is also a whole 12 hours.
      double deg = base + 59.0 / 60.0 + (59.999 + k * 1e-5) / 3600.0;
      double rad = deg * M_PI / 180.0;
      char t[QO_UT_TEXT_SIZE];
      for (auto fn : {QoUtAngleToTextDMS, QoUtAngleToTextHMS}) {
        fn(&rad, t, err);
        std::string s = t;
        // Degree texts separate their fields with colons and hour texts with semicolons, so both
        // are searched for a field of 60.
        EXPECT_EQ(s.find(":60"), std::string::npos) << s;
        EXPECT_EQ(s.find(";60"), std::string::npos) << s;
        double back = fn == QoUtAngleToTextDMS ? *QoUtAngleFromTextDMS(t, err)
                                               : *QoUtAngleFromTextHMS(t, err);
        EXPECT_EQ(err, 0u) << s;
        // the rounding to a whole unit takes up to 1e-5 of a degree or an hour
        EXPECT_NEAR(back, rad, fn == QoUtAngleToTextDMS ? 1.8e-7 : 2.7e-6) << s;
      }
    }
  }
  int32_t d, m;
  double s;
  // The value lies 1e-9 below 11, within the rounding to a whole unit, so it becomes exactly 11, 0
  // and 0 instead of 10, 59 and 59.9999964.
  QoUtSplitSexagesimal(10.999999999, &d, &m, &s);
  EXPECT_EQ(d, 11);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0.0);
  QoUtRadToDMS(-12.5 * M_PI / 180, &d, &m, &s);
  // The sign is carried by the degrees alone; minutes and seconds come back positive.
  EXPECT_EQ(d, -12);
  EXPECT_EQ(m, 30);
  EXPECT_NEAR(s, 0.0, 1e-9);
}

TEST_F(Catalog, Hemispheres) {
  char t[QO_UT_TEXT_SIZE];
  struct {
    const char* in;
    double value;
    int32_t dim;
    const char* out;
  } add[] = {{"-45.0", -45, 19, "45.0 S"},
             {"10", 10, 20, "10 E"},
             {"-12.5", -12.5, 20, "12.5 W"},
             {"0", 0, 19, "0 N"}};
  for (auto& c : add) {
    std::strcpy(t, c.in);
    // The text is edited in place: a minus sign goes and a blank and a letter are appended, so the
    // buffer needs room for them. The letter follows the dimension and the value passed in, and
    // zero counts as north.
    QoUtUnitsAddHemisphere(t, c.value, c.dim);
    EXPECT_STREQ(t, c.out);
  }
  struct {
    const char* in;
    int32_t dim;
    const char* out;
  } sign[] = {{"45.0 S", 19, "-45.0"}, {"10 E", 20, "10"},       {"12.5 W", 20, "-12.5"},
              {"30 N", 19, "30"},      {"12.5 W", 19, "12.5 W"}, {"7 S", 3, "7 S"}};
  for (auto& c : sign) {
    std::strcpy(t, c.in);
    // The reverse step takes just the letters that belong to the dimension. A W on a latitude, or
    // an S on a plain angle, leaves the text untouched.
    QoUtUnitsHemisphereToSign(t, c.dim);
    EXPECT_STREQ(t, c.out) << c.in;
  }
  std::strcpy(t, "+5");
  QoUtStripSign(t);
  EXPECT_STREQ(t, "5");
}

TEST_F(Catalog, VerifyReal) {
  struct {
    // Blanks are dropped even between digits, so " 1 2.5 " reads as 12.5, and reading ends at a
    // line feed.
    const char* text;
    // Both limits belong to the allowed range: 0 and 100 pass for 0 to 100.
    double lo, hi;
    // Code 18 stands for too many digits or too large an exponent, 19 for a character that does
    // not belong to a number, and 20 for a value outside the limits. Twenty digits pass and
    // twenty-one do not, even if the value is in range.
    QoErr err;
    double value;
  } cases[] = {
      {" 1 2.5 ", 0, 100, 0, 12.5},
      {"100", 0, 100, 0, 100},
      {"0", 0, 100, 0, 0},
      {"-2.5e-1", -1, 1, 0, -0.25},
      {"+1E2", 0, 100, 0, 100},
      {"1e3", 0, 100, 20, 0},
      {"1e308", -1e300, 1e300, 20, 0},
      {"1e1000", 0, 1, 18, 0},
      {"12a", 0, 100, 19, 0},
      {"1e2x", 0, 1000, 19, 0},
      {"123456789012345678901", 0, 1e30, 18, 0},
      {"12345678901234567890", 0, 1e30, 0, 12345678901234567890.0},
      {"0.123456789012345678901", 0, 1, 18, 0},
      {"12\n garbage", 0, 100, 0, 12},
  };
  for (auto& c : cases) {
    QoErr err = 99;
    // Starting at -1 shows that the 0 expected on errors is really written.
    double v = -1;
    QoUtVerifyReal(c.text, c.lo, c.hi, &v, err);
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;  // 0 on every error
  }
  // texts longer than 256 characters are judged like any other
  std::string longBad = std::string(300, ' ') + "12x";
  std::string longGood = std::string(300, ' ') + "42";
  std::string longDigits = "1" + std::string(299, '0');
  QoErr err = 0;
  double v = -1;
  QoUtVerifyReal(longBad.c_str(), 0, 100, &v, err);
  EXPECT_EQ(err, 19u);
  QoUtVerifyReal(longGood.c_str(), 0, 100, &v, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(v, 42.0);
  // This number is also far above the upper limit, but the digit count is judged before the range,
  // so the answer is 18 and not 20.
  QoUtVerifyReal(longDigits.c_str(), 0, 100, &v, err);
  EXPECT_EQ(err, 18u);
  EXPECT_EQ(v, 0.0);
  // Clearing the earlier posts makes the count below belong to the null argument alone.
  Posts().clear();
  QoUtVerifyReal(nullptr, 0, 1, &v, err);
  EXPECT_EQ(err, 3u);
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].text, "QoUtVerify");

  int32_t i = 0;
  QoUtVerifyInt("  1992", 1900, 2100, &i, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(i, 1992);
  QoUtVerifyInt("1899", 1900, 2100, &i, err);
  EXPECT_EQ(err, 20u);
  QoUtVerifyInt("19x2", 1900, 2100, &i, err);
  EXPECT_EQ(err, 19u);
  QoUtVerifyInt("12345678901", 0, 2100, &i, err);
  EXPECT_EQ(err, 18u);
  // The integer check does have a length limit: 258 characters give 21, whereas the real check
  // above accepted a text of 302.
  QoUtVerifyInt((std::string(257, ' ') + "1").c_str(), 0, 2, &i, err);
  EXPECT_EQ(err, 21u);
}

TEST_F(Catalog, TemperatureConvertersRefuseNullInput) {
  QoErr err = 0;
  double out = 5;
  // With a null input the converter still returns its slope but sets the error and leaves the
  // output at 5.
  EXPECT_DOUBLE_EQ(QoUtTempFahrenheitToKelvin(nullptr, &out, err), 5.0 / 9.0);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(out, 5.0);
}

namespace {
// A central body hook: it supplies the name that becomes part of the keyword "MoonRadii" and the
// radius in metres.
int32_t Moon(const char** name, double* ref) {
  *name = "Moon";
  *ref = 1737400.0;
  return 1;
}
}  // namespace

TEST_F(Catalog, BodyRadiiFollowTheDefaultCentralBody) {
  QoErr err;
  // The key holds ids rather than pointers into the registry, so it remains usable after the
  // registry has been rebuilt.
  QoTUtUnitSetEntry re{0, 6, nullptr};
  EXPECT_STREQ(QoUtUnitsGetKeyword(&re, err), "EarthRadii");
  EXPECT_DOUBLE_EQ(Conv(1, 6, 3), 6378140.0);
  // The order matters: empty the registry, set the hook, then build, so that the body unit is
  // registered with the new name and radius.
  QoUtUnitsResetForTest();
  QoUtUnitsSetCentralBodyHook(Moon);
  QoPyxInitUnits(err);
  EXPECT_STREQ(QoUtUnitsGetKeyword(&re, err), "MoonRadii");
  EXPECT_DOUBLE_EQ(Conv(2, 6, 3), 3474800.0);
  EXPECT_DOUBLE_EQ(Conv(1737400.0, 3, 6), 1.0);
}

TEST_F(Catalog, RatesThroughTheCatalogue) {
  QoErr err = 99;
  double in = 7.5, out = 0;
  QoUtConvRate(4, 40, &in, 3, 40, &out, err);  // km/s to m/s
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(out, 7500.0);
  in = 1;
  // Time stands in the denominator, so going from seconds to minutes multiplies the rate by 60.
  QoUtConvRate(60, 40, &in, 60, 41, &out, err);  // deg/s to deg/min
  EXPECT_NEAR(out, 60.0, 1e-9);
  double f = QoUtConvAccel(4, 40, &in, 3, 40, &out, err);
  EXPECT_DOUBLE_EQ(out, 1000.0);
  EXPECT_DOUBLE_EQ(f, 1000.0);
  // The time factor enters squared: 1 m/s^2 is 60 * 60 / 0.3048, about 11811 ft/min^2.
  QoUtConvAccel(3, 40, &in, 0, 41, &out, err);  // 1 m/s^2 in ft/min^2
  EXPECT_NEAR(out, 3600.0 / 0.3048, 1e-4);
}

TEST_F(Catalog, ConverterUnitsRoundTripBetweenEveryPair) {
  // dimensions whose units meet through numeric converters (decibels, temperatures)
  QoErr err;
  int pairs = 0;
  for (int32_t dimId : {9, 22, 24, 25, 29}) {
    QoTUtDimension* d = QoUtUnitsFindDimension(dimId, err);
    for (int32_t i = 0; i < d->units->count; ++i) {
      for (int32_t j = 0; j < d->units->count; ++j) {
        auto* a = static_cast<QoTUtUnit*>(d->units->entries[i]);
        auto* b = static_cast<QoTUtUnit*>(d->units->entries[j]);
        double v = Conv(3.25, a->id, b->id);
        EXPECT_TRUE(std::isfinite(v)) << a->id << "->" << b->id;
        EXPECT_NEAR(Conv(v, b->id, a->id), 3.25, 1e-9) << a->id << "<->" << b->id;
        std::string t = Text("3.25", a->id, b->id);
        EXPECT_NEAR(std::atof(t.c_str()), v, 1e-9 * std::max(1.0, std::fabs(v))) << t;
        // "%.12f" keeps too few digits of tiny values (3.25 dBW in GW) to come back exactly
        if (std::fabs(v) >= 1e-3) {
          // For example, 3.25 dBW is about 2.1135e-9 GW, of which twelve decimals keep
          // 0.000000002113. That is too coarse for a return within 1e-8.
          EXPECT_NEAR(std::atof(Text(t.c_str(), b->id, a->id).c_str()), 3.25, 1e-8) << t;
        }
        ++pairs;
      }
    }
  }
  // The squares of the unit counts: seven power units, three temperatures and two units in each of
  // the other three dimensions.
  EXPECT_EQ(pairs, 49 + 9 + 4 + 4 + 4);
}

TEST_F(Catalog, AngleUnitsRoundTripByTextBetweenEveryPair) {
  // every angle, latitude, longitude and duration unit, sexagesimal texts included
  QoErr err;
  int pairs = 0;
  for (int32_t dimId : {3, 19, 20, 21}) {
    QoTUtDimension* d = QoUtUnitsFindDimension(dimId, err);
    int32_t internal = d->internal->id;
    char base[QO_UT_TEXT_SIZE];
    // The angle is -42 degrees, or -2.8 hours (-2;48;00), so sexagesimal texts with four decimals
    // lose nothing. The duration splits into 12 * 3600 + 34 * 60 + 56.25, which puts a nonzero
    // value in each field.
    std::snprintf(base, sizeof base, "%.12f", dimId == 21 ? 45296.25 : -0.7330382858376184);
    for (int32_t i = 0; i < d->units->count; ++i) {
      auto* a = static_cast<QoTUtUnit*>(d->units->entries[i]);
      std::string inA = Text(base, internal, a->id);
      for (int32_t j = 0; j < d->units->count; ++j) {
        auto* b = static_cast<QoTUtUnit*>(d->units->entries[j]);
        std::string inB = Text(inA.c_str(), a->id, b->id);
        // Each pair makes the path internal to a, a to b, and b back to internal, so a loss in
        // either text form shows up in the final number.
        std::string back = Text(inB.c_str(), b->id, internal);
        EXPECT_NEAR(std::atof(back.c_str()), std::atof(base), 1e-9)
            << a->abbrev << " '" << inA << "' -> " << b->abbrev << " '" << inB << "'";
        ++pairs;
      }
    }
  }
  // The squares of the unit counts of angle, latitude, longitude and duration. Adding a unit to
  // one of them changes this sum.
  EXPECT_EQ(pairs, 49 + 16 + 16 + 4);
}
