/*
 * Exercises the units registry, its conversions, unit sets and number formatting against a small
 * hand-made catalogue. The fixture empties the registry and registers dimensions before units for
 * each of its tests, so a test may add units or wipe the registry without affecting the next one.
 * The converters defined first are plugged into some of those units, and the component builders
 * into the derived dimensions, which own no units and are computed from other dimensions. Most
 * expected numbers therefore follow from the factors and ids in Register, and changing one there
 * can break tests far below. The two helper tests at the end of their groups need no registry; one
 * of them compares a fixed-point writer with snprintf over many values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtCompress.h"
#include "math/QoUtDecibel.h"
#include "support/PyxTestPosts.h"
#include "units/QoUtUnits.h"

namespace {

// Writes the converted value through out and returns the slope of the line, not the value. The
// offset is lost in that slope, so a caller that scales by the returned factor gets differences
// right but not temperatures.
double FToK(const double* in, double* out, QoErr& err) {
  err = 0;
  *out = (*in - 32.0) * 5.0 / 9.0 + 273.15;
  return 5.0 / 9.0;
}
double KToF(const double* in, double* out, QoErr& err) {
  err = 0;
  *out = (*in - 273.15) * 1.8 + 32.0;
  return 1.8;
}
double CToK(const double* in, double* out, QoErr& err) {
  err = 0;
  *out = *in + 273.15;
  return 1.0;
}
double KToC(const double* in, double* out, QoErr& err) {
  err = 0;
  *out = *in - 273.15;
  return 1.0;
}

// A text unit: "<n>x" means n x 10 in base.
double g_textValue = 0;
// The result points at the one shared g_textValue, so the next call overwrites what an earlier
// caller was given. On a refusal the pointer is still not null and shows the previous value, so
// err has to be checked before reading it.
double* TenFromText(const char* text, QoErr& err) {
  err = 0;
  if (!std::strchr(text, 'x')) {
    err = 1;
    return &g_textValue;
  }
  // atof stops at the 'x', so "3x" is read as 3 and stored as 30.
  g_textValue = std::atof(text) * 10.0;
  return &g_textValue;
}
int32_t TenToText(const double* v, char* text, QoErr& err) {
  err = 0;
  // The buffer behind text must hold QO_UT_TEXT_SIZE characters. %g drops trailing zeros, which is
  // why 45 comes out as "4.5x" and 20 as "2x".
  std::snprintf(text, QO_UT_TEXT_SIZE, "%gx", *v / 10.0);
  return 0;
}

// Passing a null list starts a new one, and the second call extends the list it is given. Each
// component is a dimension id and an exponent: distance to the power 1 and time to the power -1,
// which later reads as "km/sec".
QoTList* Velocity(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, 0, 1, err);
  return QoUtUnitsAddComponent(l, 1, -1, err);
}
QoTList* Accel(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, 0, 1, err);
  return QoUtUnitsAddComponent(l, 1, -2, err);
}
// Distance cubed over time squared gives the one composed abbreviation tested with an exponent
// above the slash, "km^3/sec^2".
QoTList* GravParam(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, 0, 3, err);
  return QoUtUnitsAddComponent(l, 1, -2, err);
}
QoTList* AngleRate(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, 3, 1, err);
  return QoUtUnitsAddComponent(l, 1, -1, err);
}
// Dimension 22 has units with an offset, so this dimension shows what a derived conversion does
// with a component that is not a plain factor.
QoTList* TempRate(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, 22, 1, err);
  return QoUtUnitsAddComponent(l, 1, -1, err);
}
// The component, dimension 4, is itself derived. Registering this succeeds; the error is expected
// when a conversion is tried.
QoTList* Nested(QoErr& err) { return QoUtUnitsAddComponent(nullptr, 4, 1, err); }

// How many errors were posted (first posts only).
int FirstPostCount() { return static_cast<int>(pyxtest::FirstPosts().size()); }

class Units : public testing::Test {
 protected:
  void SetUp() override {
    // Registration refuses ids already taken, so anything left in the registry would make the
    // assertions in Register fail.
    QoUtUnitsResetForTest();
    pyxtest::CapturePosts();
    Register();
  }
  void TearDown() override {
    QoUtUnitsResetForTest();
    QoUtErrorResetForTest();
  }
  // A failed ASSERT leaves only this helper, not Register, so later units are still registered
  // after a failure; the printed id tells which one went wrong.
  static void Unit(int32_t dim, int32_t id, const char* ab, const char* name, double to,
                   double from, int internal = 0, int dflt = 0, QoTUtNumConvFn nt = nullptr,
                   QoTUtNumConvFn nf = nullptr, QoTUtTextToBaseFn tt = nullptr,
                   QoTUtBaseToTextFn tf = nullptr) {
    // Starting from 99 makes the check for 0 prove that the call wrote its error result.
    QoErr e = 99;
    QoUtUnitsAddUnit(dim, id, ab, name, "%.3f", to, from, nt, nf, tt, tf, -1, nullptr, internal,
                     dflt, 1, 1, e);
    ASSERT_EQ(e, 0u) << id;
  }
  // Dimensions have to come before their units, because a unit of an unknown dimension is refused.
  void Register() {
    QoErr e = 99;
    // The third argument is the kind that QoUtUnitsGetDimensionKind reports back: 4 for the angle
    // dimension, 1 for the derived ones below.
    QoUtUnitsAddDimension(0, "DistanceUnit", 2, nullptr, nullptr, e);
    ASSERT_EQ(e, 0u);
    QoUtUnitsAddDimension(1, "TimeUnit", 2, nullptr, nullptr, e);
    QoUtUnitsAddDimension(3, "AngleUnit", 4, nullptr, nullptr, e);
    QoUtUnitsAddDimension(9, "PowerUnit", 2, nullptr, nullptr, e);
    QoUtUnitsAddDimension(22, "Temperature", 2, nullptr, nullptr, e);
    // Derived dimensions have no name, carry their own number format and name a function that
    // builds their component list.
    QoUtUnitsAddDimension(4, nullptr, 1, "%.6f", Velocity, e);
    QoUtUnitsAddDimension(11, nullptr, 1, "%.6f", Accel, e);
    QoUtUnitsAddDimension(13, nullptr, 1, "%.3f", GravParam, e);
    QoUtUnitsAddDimension(7, nullptr, 1, "%.6f", AngleRate, e);
    QoUtUnitsAddDimension(30, nullptr, 1, "%.3f", TempRate, e);
    QoUtUnitsAddDimension(31, nullptr, 1, "%.3f", Nested, e);
    ASSERT_EQ(e, 0u);
    // The two factors lead to the base unit and back from it. One mile to kilometers is 1 *
    // 1609.344 * 0.001 = 1.609344.
    Unit(0, 1, "mi", "Statute Miles", 1609.344, 0.00062137119223733);
    // The trailing flags are internal, then default: meters are the internal unit here, and
    // kilometers on the next line the default.
    Unit(0, 3, "m", "Meters", 1.0, 1.0, 1);
    Unit(0, 4, "km", "Kilometers", 1000.0, 0.001, 0, 1);
    Unit(1, 40, "sec", "Seconds", 1.0, 1.0, 1, 1);
    Unit(1, 41, "min", "Minutes", 60.0, 0.016666666666667);
    Unit(1, 42, "hr", "Hours", 3600.0, 0.00027777777777778);
    Unit(1, 43, "day", "Days", 86400.0, 1.1574074074074e-05);
    Unit(3, 61, "rad", "Radians", 1.0, 1.0, 1);
    Unit(3, 60, "deg", "Degrees", 0.017453292519943295, 57.29577951308232, 0, 1);
    // Both factors are 0 because this unit converts through text; a purely numeric conversion into
    // it yields 0.
    Unit(3, 64, "ten", "Tens", 0, 0, 0, 0, nullptr, nullptr, TenFromText, TenToText);
    Unit(9, 101, "W", "Watts", 1.0, 1.0);
    Unit(9, 106, "dBW", "dBW", 0, 0, 1, 1, QoUtFromDecibels, QoUtToDecibels);
    // All three temperature units carry the default flag, and the last one registered keeps it, so
    // the order of these three lines matters to LaterDefaultFlagWins.
    Unit(22, 220, "degC", "Celsius", 0, 0, 0, 1, CToK, KToC);
    Unit(22, 221, "degF", "Fahrenheit", 0, 0, 0, 1, FToK, KToF);
    Unit(22, 222, "K", "Kelvin", 1.0, 1.0, 1, 1);
  }
};

}  // namespace

TEST_F(Units, RegistrationRefusesTakenIdsAndBadDimensions) {
  QoErr e = 0;
  QoUtUnitsAddDimension(0, "Again", 2, nullptr, nullptr, e);
  EXPECT_EQ(e, QO_ERR_UNITS_DIM_TAKEN);
  QoUtUnitsAddUnit(0, 3, "m2", "Meters", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr, -1,
                   nullptr, 0, 0, 1, 1, e);
  EXPECT_EQ(e, QO_ERR_UNITS_UNIT_TAKEN);
  // Dimension 55 was not registered, while dimension 4 below exists but is derived; both refuse a
  // unit with the same error.
  QoUtUnitsAddUnit(55, 900, "x", "X", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr, -1, nullptr,
                   0, 0, 1, 1, e);
  EXPECT_EQ(e, QO_ERR_UNITS_BAD_DIM);
  QoUtUnitsAddUnit(4, 901, "x", "X", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr, -1, nullptr,
                   0, 0, 1, 1, e);
  EXPECT_EQ(e, QO_ERR_UNITS_BAD_DIM);
  QoTUtDimension* d = QoUtUnitsFindDimension(0, e);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "DistanceUnit");  // the refused dimension changed nothing
  // Still mi, m and km: the refused second unit with id 3 was not added to the list.
  EXPECT_EQ(QoUtListNumEntries(d->units, e), 3);
}

TEST_F(Units, LookUpsAndKeywords) {
  QoErr e = 0;
  EXPECT_EQ(QoUtUnitsFindDimensionOfUnit(42, e)->id, 1);
  EXPECT_EQ(QoUtUnitsFindDimensionOfUnit(999, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  QoTUtDimension* dist = QoUtUnitsFindDimension(0, e);
  // Unit 40 exists, but in dimension 1. The search covers just the dimension passed in, so it
  // answers null here.
  EXPECT_EQ(QoUtUnitsFindUnit(40, dist, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_UNIT);
  EXPECT_EQ(QoUtUnitsFindUnit(40, nullptr, e), nullptr);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  QoTUtUnitSetEntry mi{0, 1, nullptr};
  // The keyword is the unit's name with its blanks removed.
  EXPECT_STREQ(QoUtUnitsGetKeyword(&mi, e), "StatuteMiles");
  EXPECT_STREQ(QoUtUnitsGetAbbrev(&mi, e), "mi");
  EXPECT_STREQ(QoUtUnitsGetFormat(&mi, e), "%.3f");
  // For a derived dimension the format comes from the dimension itself, so the made-up unit id
  // 12345 does no harm.
  QoTUtUnitSetEntry vel{4, 12345, nullptr};
  EXPECT_STREQ(QoUtUnitsGetFormat(&vel, e), "%.6f");
  EXPECT_EQ(QoUtUnitsGetKeyword(&vel, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_DERIVED);
  EXPECT_EQ(QoUtUnitsGetInternalUnit(0, e), 3);
  EXPECT_EQ(QoUtUnitsGetInternalUnit(4, e), -1);
  EXPECT_EQ(e, QO_ERR_UNITS_DERIVED);
  EXPECT_EQ(QoUtUnitsGetInternalUnit(77, e), -1);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  EXPECT_STREQ(QoUtUnitsGetTimeAbbrev(42, e), "hr");
  EXPECT_EQ(QoUtUnitsGetDistanceAbbrev(42, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_UNIT);
  // No mass dimension is registered, so the error is about the dimension; the distance lookup
  // above finds its dimension and fails on the unit instead.
  EXPECT_EQ(QoUtUnitsGetMassAbbrev(80, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  // kinds: the reserved id answers 5 quietly, an unknown id 5 with 3
  EXPECT_EQ(QoUtUnitsGetDimensionKind(6, e), 5);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUtUnitsGetDimensionKind(77, e), 5);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  EXPECT_EQ(QoUtUnitsGetDimensionKind(3, e), 4);
  EXPECT_EQ(QoUtUnitsGetDimensionKind(4, e), 1);
}

TEST_F(Units, LaterDefaultFlagWins) {
  QoErr e;
  // degC, degF and K were all registered as default: the last one holds
  EXPECT_EQ(QoUtUnitsFindDimension(22, e)->defaultUnit->id, 222);
  // A unit added later with the default flag set takes the default over from kilometers.
  QoUtUnitsAddUnit(0, 7, "kft", "Kilofeet", "%.3f", 304.8, 0.003280839895, nullptr, nullptr,
                   nullptr, nullptr, -1, nullptr, 0, 1, 1, 1, e);
  EXPECT_EQ(QoUtUnitsFindDimension(0, e)->defaultUnit->id, 7);
}

TEST_F(Units, FindByAbbrevTakesPluralsAndHourAliases) {
  QoErr e;
  QoTUtDimension* t = QoUtUnitsFindDimension(1, e);
  // Matching ignores case and accepts a plural s, so "Secs" finds "sec". The hour spellings differ
  // from the abbreviation "hr" and are matched by an alias.
  struct {
    const char* text;
    int32_t id;
  } cases[] = {{"hours", 42}, {"HOUR", 42}, {"hr", 42},    {"Secs", 40},
               {"DAYS", 43},  {"min", 41},  {"weeks", -1}, {"", -1}};
  for (auto& c : cases) {
    EXPECT_EQ(QoUtUnitsFindByAbbrev(t, c.text, e), c.id) << c.text;
    // An unmatched text, the empty one included, has to give both the id -1 and an error.
    EXPECT_EQ(e, c.id < 0 ? QO_ERR_UNITS_CONV : 0u) << c.text;
  }
  EXPECT_EQ(QoUtUnitsFindByAbbrev(QoUtUnitsFindDimension(0, e), "KM", e), 4);
}

TEST_F(Units, ConvertsByFactorsAndConverters) {
  // The factor column is the product of both sides' factors or slopes. From 32 degF, FToK gives
  // 273.15 and KToC gives 0, with factor 5/9 * 1. The decibel rows are ten times the base-ten
  // logarithm, so 100 W is 20 dBW, and their converters report a factor of 1.
  struct {
    double in;
    int32_t from, to;
    double out, factor;
  } cases[] = {
      {1, 1, 4, 1.609344, 1.609344},
      {1, 4, 3, 1000, 1000},
      {1609.344, 3, 1, 1, 0.00062137119223733},
      {32, 221, 220, 0, 5.0 / 9.0},
      {0, 220, 221, 32, 1.8},
      {1, 101, 106, 0, 1.0},
      {100, 101, 106, 20, 1.0},
      {30, 106, 101, 1000, 1.0},
      {2, 42, 41, 120, 3600 * 0.016666666666667},
  };
  for (auto& c : cases) {
    QoErr e = 99;
    double out = -1;
    double f = QoUtUnitsConvert(&c.in, c.from, &out, c.to, e);
    EXPECT_EQ(e, 0u);
    // The tolerance is relative above 1 and absolute below it. The stored factors are rounded
    // decimals, so two hours come out a hair off 120 minutes.
    EXPECT_NEAR(out, c.out, 1e-9 * std::max(1.0, std::fabs(c.out))) << c.from << "->" << c.to;
    EXPECT_NEAR(f, c.factor, 1e-12 * std::max(1.0, c.factor)) << c.from << "->" << c.to;
  }
  // a text-only unit has factors 0: a number converts to 0
  QoErr e;
  double deg = 12.5, out = -1;
  QoUtUnitsConvert(&deg, 60, &out, 64, e);
  EXPECT_EQ(out, 0.0);
}

TEST_F(Units, FailedConversionLeavesNoStaleValue) {
  QoErr e = 0;
  // out is set to 123 again before the failing calls, so a NaN afterwards shows that the call
  // itself replaced the old value.
  double in = 5, out = 123;
  // unit of another dimension
  EXPECT_EQ(QoUtUnitsConvert(&in, 3, &out, 40, e), 1.0);
  EXPECT_EQ(e, QO_ERR_UNITS_CONV);
  EXPECT_TRUE(std::isnan(out));
  // equal ids of a unit that does not exist do not pass as a copy
  out = 123;
  EXPECT_EQ(QoUtUnitsConvert(&in, 999, &out, 999, e), 1.0);
  EXPECT_EQ(e, QO_ERR_UNITS_CONV);
  EXPECT_TRUE(std::isnan(out));
  // equal ids of a real unit copy the value
  EXPECT_EQ(QoUtUnitsConvert(&in, 41, &out, 41, e), 1.0);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(out, 5.0);
  // a converter that refuses its input: no output value either
  double neg = -1;
  out = 123;
  // -1 W has no logarithm. The converter's own error reaches the caller unchanged instead of being
  // turned into QO_ERR_UNITS_CONV.
  QoUtUnitsConvert(&neg, 101, &out, 106, e);
  EXPECT_EQ(e, QO_ERR_NULL_OUT);
  EXPECT_TRUE(std::isnan(out));
  int before = FirstPostCount();
  QoUtUnitsResetForTest();
  out = 123;
  // Unit 41 was copied happily above, but with an empty registry even equal ids fail, and the
  // failure posts exactly one first post.
  EXPECT_EQ(QoUtUnitsConvert(&in, 41, &out, 41, e), 1.0);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  EXPECT_TRUE(std::isnan(out));
  EXPECT_EQ(FirstPostCount(), before + 1);
}

TEST_F(Units, ConvertTextUsesNumbersOrTextConverters) {
  QoErr e = 99;
  char out[QO_UT_TEXT_SIZE];
  // The value is written with twelve decimals, while the function returns the factor, 1000 for km
  // to m.
  EXPECT_DOUBLE_EQ(QoUtUnitsConvertText("1.5", 4, out, 3, e), 1000.0);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(out, "1500.000000000000");
  // a text unit on one side reads or writes through its converter
  QoUtUnitsConvertText("3x", 64, out, 61, e);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(out, "30.000000000000");
  // 45 is a plain number in radians, the base unit, and TenToText divides it by 10 when writing.
  QoUtUnitsConvertText("45", 61, out, 64, e);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(out, "4.5x");
  // a huge value is written with an exponent rather than overrunning the buffer
  QoUtUnitsConvertText("1e300", 4, out, 3, e);
  EXPECT_EQ(e, 0u);
  // Written in full, 1e303 has 304 digits before the point. The text is read back as a number
  // because its exact form is not what matters.
  EXPECT_DOUBLE_EQ(std::atof(out), 1e303);
  // failures leave an empty text
  std::strcpy(out, "stale");
  QoUtUnitsConvertText("1", 4, out, 40, e);
  EXPECT_EQ(e, QO_ERR_UNITS_CONV);
  EXPECT_STREQ(out, "");
}

TEST_F(Units, ConvertStringNeedsTextConverters) {
  QoErr e = 99;
  char out[QO_UT_TEXT_SIZE] = "stale";
  EXPECT_EQ(QoUtUnitsConvertString("2x", 64, out, 64, e), 1.0);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(out, "2x");
  std::strcpy(out, "stale");
  // Source and target are the same unit, yet the text still passes through the reader: TenFromText
  // finds no 'x' and its error 1 comes back.
  QoUtUnitsConvertString("2", 64, out, 64, e);  // the reader refuses the text
  EXPECT_EQ(e, 1u);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "stale");
  QoUtUnitsConvertString("2x", 64, out, 60, e);  // degrees has no text pair
  EXPECT_EQ(e, QO_ERR_UNITS_CONV);
  EXPECT_STREQ(out, "");
}

TEST_F(Units, DerivedConversionsAndRates) {
  QoErr e = 99;
  QoTList* a = QoUtUnitsCreateInternalSet(e);
  QoTList* b = QoUtUnitsCreateInternalSet(e);
  ASSERT_NE(b, nullptr);
  // Both sets start with internal units, and these calls make a km and seconds and b meters and
  // minutes.
  QoUtUnitsSetUnitInSet(a, 0, 4, e);
  QoUtUnitsSetUnitInSet(a, 1, 40, e);
  QoUtUnitsSetUnitInSet(b, 0, 3, e);
  QoUtUnitsSetUnitInSet(b, 1, 41, e);
  double in = 2, out = 0;
  double f = QoUtUnitsConvertDerived(4, a, &in, b, &out, e);
  EXPECT_EQ(e, 0u);
  // Each component's factor is raised to its exponent and multiplied in: 1000 for km to m, and
  // 0.016666666666667 to the power -1, about 60, for seconds to minutes.
  EXPECT_NEAR(f, 60000.0, 1e-6);
  EXPECT_NEAR(out, 120000.0, 1e-5);
  // a non-linear component contributes nothing and leaves out alone
  QoUtUnitsSetUnitInSet(a, 22, 221, e);
  out = 7;
  f = QoUtUnitsConvertDerived(30, a, &in, b, &out, e);
  EXPECT_EQ(e, 0u);
  // Just the time part is left in the factor, about 60. The call reports no error although out was
  // not written, so a caller cannot take e == 0 alone as proof of a new value.
  EXPECT_NEAR(f, 1.0 / 0.016666666666667, 1e-9);
  EXPECT_EQ(out, 7.0);
  // nested derived components and missing entries are errors
  QoUtUnitsConvertDerived(31, a, &in, b, &out, e);
  EXPECT_EQ(e, QO_ERR_UNITS_CONV);
  EXPECT_TRUE(std::isnan(out));
  // Dimension 0 is an ordinary dimension with units of its own, so it has no component list to
  // work through.
  QoUtUnitsConvertDerived(0, a, &in, b, &out, e);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_COMPONENTS);
  QoUtUnitsConvertDerived(4, nullptr, &in, b, &out, e);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  QoUtListDelete(a, e);
  QoUtListDelete(b, e);

  in = 1;
  // One km/s is 1000 m/s, and 3600 of those seconds make an hour: 3.6e6 m/h.
  f = QoUtConvRate(4, 40, &in, 3, 42, &out, e);  // km/s to m/h
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(out, 3.6e6, 1e-3);
  f = QoUtConvRate(60, 40, &in, 61, 40, &out, e);  // deg/s to rad/s
  EXPECT_NEAR(out, 0.017453292519943295, 1e-15);
  // Both power units exist, but Register sets up no derived dimension of power over time.
  QoUtConvRate(101, 40, &in, 106, 40, &out, e);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);

  f = QoUtConvAccel(4, 40, &in, 3, 40, &out, e);
  EXPECT_EQ(e, 0u);
  EXPECT_DOUBLE_EQ(out, 1000.0);
  EXPECT_DOUBLE_EQ(f, 1000.0);
  // Time counts twice in an acceleration, so going from seconds to minutes multiplies by 60 * 60 =
  // 3600 on top of the 1000 for km to m.
  QoUtConvAccel(4, 40, &in, 3, 41, &out, e);
  EXPECT_NEAR(out, 1000.0 * 3600.0, 1e-4);
}

TEST_F(Units, SetsAndComposedAbbreviations) {
  QoErr e = 99;
  QoTList* s = QoUtUnitsCreateDefaultSet(e);
  ASSERT_EQ(e, 0u);
  // Five dimensions with units and six derived ones make 11; registering another dimension changes
  // this count.
  EXPECT_EQ(QoUtListNumEntries(s, e), 11);  // derived dimensions too
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, s, e), 4);
  // A derived dimension has an entry whose unit is -1, without an error, whereas dimension 8 below
  // has no entry and answers -1 with one. Only e tells the two cases apart.
  EXPECT_EQ(QoUtUnitsGetUnitInSet(4, s, e), -1);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(8, s, e), -1);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_ENTRY);
  // Setting a unit changes an existing entry and does not add a missing one.
  QoUtUnitsSetUnitInSet(s, 8, 80, e);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_ENTRY);
  // Negative exponents go after the slash without their sign, and an exponent of 1 is left out. An
  // ordinary dimension simply gives its unit's abbreviation.
  struct {
    int32_t dim;
    const char* abbrev;
  } cases[] = {{13, "km^3/sec^2"}, {4, "km/sec"}, {11, "km/sec^2"}, {7, "deg/sec"}, {0, "km"}};
  for (auto& c : cases) {
    char* t = QoUtUnitsGetSetAbbrev(c.dim, s, e);
    ASSERT_NE(t, nullptr) << c.dim;
    EXPECT_STREQ(t, c.abbrev);
    // The text belongs to the caller and goes back through QoMMemFree.
    QoMMemFree(t, e);
  }
  EXPECT_EQ(QoUtUnitsGetSetAbbrev(6, s, e), nullptr);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUtUnitsGetSetAbbrev(77, s, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  EXPECT_EQ(QoUtUnitsGetSetAbbrev(0, nullptr, e), nullptr);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  QoTList* copy = QoUtListCopyDeep(s, QoUtUnitsSetEntryCopy, e);
  // Switching the copy to miles while the original still answers 4 shows that the two lists share
  // no entries.
  QoUtUnitsSetUnitInSet(copy, 0, 1, e);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, s, e), 4);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, copy, e), 1);
  QoUtListDelete(copy, e);
  QoUtListDelete(s, e);
  QoUtUnitsResetForTest();
  EXPECT_EQ(QoUtUnitsCreateInternalSet(e), nullptr);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
}

TEST_F(Units, ParametersAndFreeAll) {
  QoErr e = 99;
  double v = 2.5;
  QoTUtUnit* u = QoUtUnitsSetParameter(1, 42, &v, e);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->paramValue, 2.5);
  // Unit 3 is a distance unit, so asking for it under dimension 1 gives null and error 1.
  EXPECT_EQ(QoUtUnitsSetParameter(1, 3, &v, e), nullptr);
  EXPECT_EQ(e, 1u);
  u = QoUtUnitsSetParameterText(1, 42, "1 Jan 2000", e);
  EXPECT_STREQ(u->paramText, "1 Jan 2000");
  // TearDown resets the registry once more after this, so the reset has to cope with one that is
  // already empty.
  QoUtUnitsFreeAll(e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUtUnitsFindDimension(0, e), nullptr);
  EXPECT_EQ(QoUtUnitsFindDimensionOfUnit(3, e), nullptr);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
}

TEST(UnitsHelpers, NumberTexts) {
  EXPECT_STREQ(QoUtRealToString(1.5), "1.500000000000");
  EXPECT_STREQ(QoUtIntToString(-42), "-42");
  // The fraction is cut off toward zero; rounding would give -4 and flooring would too.
  EXPECT_STREQ(QoUtRealToIntString(-3.9), "-3");
  EXPECT_STREQ(QoUtRealToIntString(1e12), "1000000000000");
  // This expects a little-endian machine and fails on a big-endian one.
  EXPECT_EQ(QoUtIsBigEndian(), 0);
}

namespace {

TEST_F(Units, CopiesAreFreedWithoutTouchingTheRegistry) {
  QoErr e = 99;
  QoTUtDimension* time = QoUtUnitsFindDimension(1, e);
  QoTUtDimension* power = QoUtUnitsFindDimension(9, e);
  QoTUtDimension* vel = QoUtUnitsFindDimension(4, e);
  // a parameter text and label of its own on one unit
  QoUtUnitsAddUnit(1, 45, "ms", "Mission Seconds", "%.3f", 1, 1, nullptr, nullptr, nullptr, nullptr,
                   2, "Mission Start:", 0, 0, 1, 1, e);
  ASSERT_EQ(e, 0u);
  QoUtUnitsSetParameterText(1, 45, "1 Jan 1992 00:00:00.00", e);
  ASSERT_EQ(e, 0u);

  // deep copies of whole dimensions, freed with the registry's own callbacks
  for (QoTUtDimension* d : {time, power, vel}) {
    auto* c = static_cast<QoTUtDimension*>(QoUtUnitsDimensionCopy(d, e));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(c->id, d->id);
    // Ordinary dimensions carry a unit list and derived ones do not, which decides what the copy
    // must have duplicated.
    if (d->units) {
      EXPECT_NE(c->units, d->units);
      EXPECT_EQ(QoUtListNumEntries(c->units, e), QoUtListNumEntries(d->units, e));
      ASSERT_NE(c->internal, nullptr);
      EXPECT_EQ(c->internal->id, d->internal->id);
      // Compares addresses, not ids: the copy's internal unit must be the entry in the copy's own
      // list. A pointer still aimed at the registry's unit would pass the id check before it and
      // fail here.
      EXPECT_EQ(QoUtListFindEntry(&c->internal->id, c->units, nullptr, e), c->internal);
    } else {
      ASSERT_NE(c->derived, nullptr);
      EXPECT_NE(c->derived, d->derived);
      EXPECT_EQ(QoUtListNumEntries(c->derived->components, e), 2);
      EXPECT_STREQ(c->derived->format, "%.6f");
    }
    QoUtUnitsDimensionFree(c, e);
  }
  // a unit copy owns its keyword, converters, label and parameter text
  int32_t id = 45;
  auto* u = static_cast<QoTUtUnit*>(QoUtListGetEntry(&id, time->units, e));
  auto* uc = static_cast<QoTUtUnit*>(QoUtUnitsUnitCopy(u, e));
  ASSERT_NE(uc, nullptr);
  EXPECT_NE(uc->keyword, u->keyword);
  EXPECT_STREQ(uc->keyword, "MissionSeconds");
  EXPECT_STREQ(uc->paramLabel, "Mission Start:");
  EXPECT_STREQ(uc->paramText, "1 Jan 1992 00:00:00.00");
  QoUtUnitsUnitFree(uc, e);
  id = 106;
  auto* dbw = static_cast<QoTUtUnit*>(QoUtListGetEntry(&id, power->units, e));
  uc = static_cast<QoTUtUnit*>(QoUtUnitsUnitCopy(dbw, e));
  ASSERT_NE(uc->num, nullptr);
  // The converter record is duplicated, since freeing the copy frees it, while the function
  // pointer inside stays the same.
  EXPECT_NE(uc->num, dbw->num);
  EXPECT_EQ(uc->num->toBase, dbw->num->toBase);
  QoUtUnitsUnitFree(uc, e);

  // the registry is whole afterwards
  double in = 1, out = 0;
  // Run after all the copies were freed; a copy that shared storage with the registry could have
  // damaged the units used here.
  EXPECT_DOUBLE_EQ(QoUtUnitsConvert(&in, 42, &out, 40, e), 3600.0);
  EXPECT_EQ(out, 3600.0);
  EXPECT_STREQ(u->paramText, "1 Jan 1992 00:00:00.00");
  QoUtUnitsFreeAll(e);
  EXPECT_EQ(e, 0u);
}

TEST_F(Units, NamesAliasesAndSetEntries) {
  QoErr e = 99;
  QoTUtUnitSetEntry key{3, 60, nullptr};
  EXPECT_STREQ(QoUtUnitsGetDimensionName(&key, e), "AngleUnit");
  key.dimId = 4;
  EXPECT_EQ(QoUtUnitsGetDimensionName(&key, e), nullptr);  // derived: no name
  EXPECT_EQ(e, 0u);
  key.dimId = 77;
  EXPECT_EQ(QoUtUnitsGetDimensionName(&key, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_DIM);
  EXPECT_STREQ(QoUtUnitsGetAngleAbbrev(60, e), "deg");
  EXPECT_EQ(QoUtUnitsGetAngleAbbrev(40, e), nullptr);
  EXPECT_EQ(e, QO_ERR_UNITS_NO_UNIT);

  EXPECT_EQ(QoUtUnitsMatchHourAlias(42, "HOUR"), 1);
  EXPECT_EQ(QoUtUnitsMatchHourAlias(42, "HOURS"), 1);
  EXPECT_EQ(QoUtUnitsMatchHourAlias(42, "hours"), 0);  // the caller upper-cases
  EXPECT_EQ(QoUtUnitsMatchHourAlias(41, "HOUR"), 0);

  // The second elements would order these arrays the other way round, so the results show that
  // just the leading id is compared.
  int32_t a[2] = {3, 9}, b[2] = {4, 0};
  EXPECT_EQ(QoUtUnitsCompareId(a, b), -1);
  EXPECT_EQ(QoUtUnitsCompareId(b, a), 1);
  EXPECT_EQ(QoUtIntCompare(a, a), 0);

  QoTList* set = QoUtUnitsCreateInternalSet(e);
  ASSERT_NE(set, nullptr);
  QoTUtUnitSetEntry* t = QoUtUnitsSetFindEntry(1, set, e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->unitId, 40);
  EXPECT_STREQ(t->abbrev, "sec");
  // A missing entry is an ordinary answer here, null without an error, unlike
  // QoUtUnitsGetUnitInSet, which reports one.
  EXPECT_EQ(QoUtUnitsSetFindEntry(8, set, e), nullptr);
  EXPECT_EQ(e, 0u);
  int before = FirstPostCount();
  EXPECT_EQ(QoUtUnitsSetFindEntry(1, nullptr, e), nullptr);
  EXPECT_EQ(e, QO_ERR_NULL_ARG);
  EXPECT_EQ(FirstPostCount(), before + 1);
  QoTList* copy = QoUtListCopyDeep(set, QoUtUnitsSetEntryCopy, e);
  QoUtUnitsSetUnitInSet(copy, 1, 42, e);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(1, copy, e), 42);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(1, set, e), 40);
  QoUtListDelete(copy, e);
  QoUtListDelete(set, e);
}

}  // namespace

// The fixed-point writer against printf's "%.*f": the same characters for ties (half to even
// on the exact binary value), signed zeros, values under the last decimal, subnormals, values
// past 2^53 and past 2^64 when scaled, every precision up to 20, and a sweep of random bit
// patterns and of report-like magnitudes.
TEST(UnitsHelpers, FixedCharsWritePrintfsCharacters) {
  // 512 characters suffice: the largest double has 309 digits before the point, plus a sign, the
  // point and at most 20 decimals.
  char want[512], got[512];
  long compared = 0, differ = 0;
  const auto same = [&](double x, int p) {
    const int n = std::snprintf(want, sizeof want, "%.*f", p, x);
    char* end = QoUtFixedChars(got, got + sizeof got, x, p);
    ++compared;
    // The writer returns the end of its text, so the string is built from that range and needs no
    // terminator.
    const std::string wrote = end ? std::string(got, end) : "(none)";
    if (wrote == std::string(want, static_cast<size_t>(n))) return;
    // Only the first five differences are printed, so a broken writer does not flood the log, but
    // all are counted for the check at the end.
    if (++differ <= 5)
      ADD_FAILURE() << "%." << p << "f of " << std::hexfloat << x << ": " << wrote << " for "
                    << want;
  };
  const double cases[] = {0.0,
                          -0.0,
                          0.5,
                          1.5,
                          2.5,
                          -2.5,
                          0.125,
                          0.375,
                          2.675,
                          1.0005,
                          0.0004999,
                          -0.0004,
                          9.9995,
                          999.9995,
                          0.1,
                          1e-300,
                          -1e-320,
                          4.9406564584124654e-324,
                          2.2250738585072014e-308,
                          8191.999999999999,
                          8192.0,
                          86399.995,
                          9007199254740991.0,
                          9007199254740992.0,
                          18446744073709551616.0,
                          1e22,
                          -1.7976931348623157e308,
                          123456789.123456789,
                          -168.6485,
                          2.250042234};
  for (double x : cases)
    for (int p = 0; p <= 20; ++p) same(x, p);
  // A fixed seed gives the same values on every run with the same C library, so a failure can be
  // repeated.
  std::srand(7);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) bits = (bits << 16) ^ static_cast<uint64_t>(std::rand() & 0xffff);
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    // Random bits also form infinities and NaNs, which are left out of this sweep.
    if (!std::isfinite(x)) continue;
    same(x, i % 21);
    // a magnitude a report holds, with digits on both sides of the point
    const double y = std::ldexp(static_cast<double>(bits >> 11), -53) *
                     std::pow(10.0, static_cast<double>(i % 17) - 8.0) * (i % 2 ? -1 : 1);
    // The top 53 bits become a fraction from 0 up to but not including 1, scaled by a power of ten
    // from -8 to 8, with the sign alternating.
    same(y, i % 13);
    same(std::nearbyint(y * 1000.0) / 1000.0 + 0.0005, 3);  // near a tie at the third decimal
  }
  // a few last places either side of a half at each precision the scaled double path takes:
  // where its product's rounding could fall on the other side
  for (int i = 0; i < 40000; ++i) {
    const int p = i % 16;
    // Flooring gives a whole number, so adding a half and dividing by 10^p puts x at a tie in
    // decimal p, as near as a double allows.
    const double k = std::floor(std::ldexp(static_cast<double>(std::rand()), (i % 7) * 3 - 9));
    double x = (k + 0.5) / std::pow(10.0, p);
    // Three steps down and then seven values upward test the tie, three neighbours below it and
    // three above.
    for (int u = 0; u < 3; ++u) x = std::nextafter(x, 0.0);
    for (int u = 0; u < 7; ++u, x = std::nextafter(x, HUGE_VAL)) same(i % 3 ? x : -x, p);
  }
  EXPECT_EQ(differ, 0);
  // Guards against a sweep that skipped its work: the loops make roughly 880000 comparisons, and
  // no difference among too few would prove little.
  EXPECT_GT(compared, 750000);
  // not finite: to_chars's text ("inf", "-inf", "nan"), as printf's
  for (double x : {HUGE_VAL, -HUGE_VAL}) same(x, 3);
  // a buffer too short: nothing claimed written
  char small[4];
  // "12.50" needs five characters and the buffer has four. In the next case it is the minus sign
  // that makes the text too long.
  EXPECT_EQ(QoUtFixedChars(small, small + sizeof small, 12.5, 2), nullptr);
  EXPECT_EQ(QoUtFixedChars(small, small + sizeof small, -1.25, 2), nullptr);
  EXPECT_EQ(QoUtFixedChars(small, small + sizeof small, 1e30, 2), nullptr);
  // "1.25" fills all four characters, so an exact fit must succeed with no room kept for a
  // terminator.
  char* end = QoUtFixedChars(small, small + sizeof small, 1.25, 2);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(small, end), "1.25");
}
