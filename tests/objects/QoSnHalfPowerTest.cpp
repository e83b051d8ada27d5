// The half-power beam: its half angle from frequency and dish, its cone and its file block,
// which keeps a saved half angle as it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SensorTestText.h"
#include "SnPatternSensor.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kPiSnHalfPower = 3.14159265358979323846;
constexpr double kDegSnHalfPower = kPiSnHalfPower / 180.0;

// Each test starts with the HALFPOWER pattern in use, so Data() has a record to return.
class SnHalfPowerTest : public sntest::PatternSensor<QoSnRegisterHalfPower> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PatternSensor::SetUp());
    ASSERT_NE(Use("HALFPOWER"), nullptr);
  }
  // Looked up afresh on each call, since a test may free the pattern and load another, which would
  // leave a stored pointer dangling.
  QoTSnHalfPower* Data() { return static_cast<QoTSnHalfPower*>(sensor.pattern->data); }
};

// The angle in degrees is 10.5 / (GHz * metres): 10 GHz and 3 m give 10.5 / 30 = 0.35. It is held
// at 90, as for 2 GHz and 0.05 m, where the quotient is 105. A zero dish, or a zero or negative
// frequency, gives 0 without an error.
TEST_F(SnHalfPowerTest, HalfAngleFollowsFrequencyAndDish) {
  EXPECT_STREQ(sensor.pattern->type->displayName, "Half Power");
  EXPECT_EQ(Data()->frequency, 14.5);
  EXPECT_EQ(Data()->diameter, 1.0);
  EXPECT_NEAR(Data()->halfAngle / kDegSnHalfPower, 0.7241, 5e-5);
  const struct {
    double ghz, metres, deg;
  } cases[] = {{14.5, 1.0, 10.5 / 14.5},
               {10, 3, 0.35},
               {0.001, 0.01, 90},
               {2, 0.05, 90},
               {10, 0, 0},
               {0, 3, 0},
               {-4, 2, 0}};
  for (const auto& c : cases) {
    Data()->frequency = c.ghz;
    Data()->diameter = c.metres;
    // Both outputs start out wrong, so a row that expects 0 shows that the function wrote the
    // angle and cleared the code.
    Data()->halfAngle = 123;
    QoErr e = 1;
    QoSnHalfPwrHalfAngle(Data(), e);
    EXPECT_EQ(e, 0u);
    EXPECT_NEAR(Data()->halfAngle / kDegSnHalfPower, c.deg, 1e-12)
        << c.ghz << " GHz " << c.metres << " m";
  }
  QoErr e = 0;
  QoSnHalfPwrHalfAngle(nullptr, e);
  EXPECT_EQ(e, 7000u);
  EXPECT_FALSE(pyxtest::Posts().empty());
}

// The cone is circular, so each outline point has the half angle as its cone angle. The pattern's
// fov answers a signed margin, half angle minus the angle off z: 0.1 degree at 2.9, -0.1 at 3.1.
TEST_F(SnHalfPowerTest, ConeTestAndOutlineAtTheHalfAngle) {
  Data()->halfAngle = 3 * kDegSnHalfPower;
  QoErr e = 0;
  QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
  ASSERT_EQ(sensor.outlines->count, 1);
  auto* o = static_cast<const QoTSnOutline*>(sensor.outlines->entries[0]);
  ASSERT_EQ(o->count, 91);
  for (int32_t k = 0; k < o->count; ++k) EXPECT_NEAR(o->points[k].cone, 3 * kDegSnHalfPower, 1e-15);
  for (double cone : {0.0, 2.9, 3.1, 45.0}) {
    const double v[3] = {std::sin(cone * kDegSnHalfPower), 0, std::cos(cone * kDegSnHalfPower)};
    EXPECT_NEAR(sensor.pattern->type->fov(Data(), v, e), (3 - cone) * kDegSnHalfPower, 1e-12)
        << cone;
  }
  double out[3];
  sensor.pattern->type->interp(sensor.outlines, 0, 0, 1, 0.5, out, e);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(std::acos(out[2]), 3 * kDegSnHalfPower, 1e-14);
  EXPECT_EQ(sensor.pattern->type->halfAngle(Data(), e), 3 * kDegSnHalfPower);
}

TEST_F(SnHalfPowerTest, BlockKeepsTheSavedHalfAngle) {
  *Data() = QoTSnHalfPower{2.5 * kDegSnHalfPower, 10, 3, 0};
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  FILE* f = std::tmpfile();
  QoErr e = 1;
  QoSnSavePattern(f, &ctx, e);
  EXPECT_EQ(e, 0u);
  const std::string text = SensorStreamText(f);
  EXPECT_NE(text.find("    BEGIN HalfPower\n\n"
                      "        HalfAngle               2.500000000000e+00\n"
                      "        Frequency               1.000000000000e+01\n"
                      "        AntennaDiameter         3.000000000000e+00\n\n    END HalfPower\n"),
            std::string::npos)
      << text;
  // Copied by value, since the pattern is freed below; the loaded record is compared with this
  // copy.
  const QoTSnHalfPower saved = *Data();
  QoSnPatternFree(sensor.pattern, e);
  sensor.pattern = nullptr;
  std::rewind(f);
  char w[64];
  // Takes the first two words of the saved text off the stream, so that loading begins after them.
  ASSERT_EQ(std::fscanf(f, "%63s %63s", w, w), 2);
  QoSnLoadPattern(f, &ctx, e);
  std::fclose(f);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(sensor.pattern, nullptr);
  // 2.5 degrees as saved, not the 0.35 that 10 GHz and 3 m would give
  EXPECT_NEAR(Data()->halfAngle, 2.5 * kDegSnHalfPower, 1e-15);
  EXPECT_EQ(Data()->frequency, 10.0);
  EXPECT_EQ(sensor.pattern->type->compare(Data(), &saved, e), 0);
  QoTSnHalfPower other = saved;
  other.diameter = 3.001;
  EXPECT_EQ(sensor.pattern->type->compare(Data(), &other, e), 1);

  // prefix keywords; a value that is not a number leaves the one before
  f = std::tmpfile();
  // HalfAngle 1 is kept although 8 GHz and 3 m would give 10.5 / 24 = 0.4375. The diameter stays 3
  // from the block loaded before, and HalfPowerX still ends the block, so Frequency 99 is left
  // unread.
  std::fputs(
      " FrequencyGHz 8\n AntennaDiameterM nan\n HalfAngle 1\n END HalfPowerX\n Frequency 99\n", f);
  std::rewind(f);
  sensor.pattern->type->load(f, &ctx, e);
  EXPECT_EQ(Data()->frequency, 8.0);
  EXPECT_EQ(Data()->diameter, 3.0);
  EXPECT_NEAR(Data()->halfAngle, 1 * kDegSnHalfPower, 1e-15);
  ASSERT_EQ(std::fscanf(f, "%63s", w), 1);
  EXPECT_STREQ(w, "Frequency");  // stopped at its END
  std::fclose(f);
}

}  // namespace
