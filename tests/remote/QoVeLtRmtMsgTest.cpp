// The LIFETIME and SETLIFETIME commands of a satellite inside a started program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RemoteWorld.h"
#include "remote/QoVeLtRmtMsg.h"
#include "support/PyxTestPosts.h"

namespace {

using rmttest::Remote;

// Sends SETLIFETIME and LIFETIME command lines to a running program through Say and compares the
// text that comes back. The fixture builds scenario sc1 and then satellite s1 inside it, the
// object the tests address. Refusals of SETLIFETIME are also matched against the messages the
// program posts, while LIFETIME carries its sentence in the reply itself. The day and year wording
// is checked by calling QoVeLtLifeSentence directly, without a command or a satellite that decays.
class Lifetime : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Satellite s1\n"), "ACK");
  }
};

TEST_F(Lifetime, SetLifetimeKeywordsAndRefusals) {
  const struct {
    const char* args;
    const char* reply;
    // Null also stands in the refused SunArea row, where just the NACK is checked and the message
    // text is left open.
    const char* post;  // the refusal's text, or null
  } cases[] = {
      {"DragCoeff 2.5", "ACK", nullptr},
      {"DragCoeff 11", "NACK", "Value for DragCoeff must be between 0.0 and 10.0."},
      {"ReflectCoeff 1.3", "ACK", nullptr},
      {"ReflectCoeff 1.4", "NACK", "Value for ReflectCoeff must be between 0.0 and 1.333333."},
      {"DragArea 20000000", "NACK", "Value for DragArea must be between 0.0 and 1.0e+07."},
      {"SunArea -1", "NACK", nullptr},
      {"Mass 0", "NACK", "Value for Mass must be between 0.000000 and 1.0e+06 kilograms."},
      {"Mass 500", "ACK", nullptr},
      {"Mass", "NACK", "Invalid parameters."},
      {"SolarFluxData sigma1", "ACK", nullptr},
      {"SolarFluxData SIGMA3", "NACK", "Invalid value for parameter SOLARFLUXDATA."},
      {"OrbitLimit 1", "ACK", nullptr},
      {"OrbitLimit 0", "NACK", "Value for OrbitLimit must be greater than 1."},
      {"OrbPerCalc 101", "NACK", "Value for OrbPerCalc must be between 1 and 100."},
      {"GaussianQuad 0", "NACK", "Value for GausianQuad must be between 1 and 100."},
      {"DecayAltitude 2000000", "NACK",
       "Value for DecayAltitude must be between 0.0 and 1000000 meters."},
      {"2ndOrder off", "ACK", nullptr},
      {"Rotate maybe", "NACK", "Invalid value for parameter ROTATE."},
      {"Graphics On", "ACK", nullptr},
      {"SolarFluxFile ${PYX_LT_SURELY_UNSET}/f.dat", "NACK",
       "Invalid value for parameter SOLARFLUXFILE."},
      {"SolarFluxFile /tmp/f.dat", "ACK", nullptr},
      {"Colour red", "NACK", "Invalid parameter COLOUR for Lifetime command."},
  };
  ::unsetenv("PYX_LT_SURELY_UNSET");
  for (const auto& c : cases) {
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(std::string("SETLIFETIME */Satellite/s1 ") + c.args + "\n"), c.reply) << c.args;
    // Rows without a text make no claim about posts, so an accepted value may post something
    // without failing here.
    if (c.post) {
      EXPECT_TRUE(pyxtest::Posted(c.post)) << c.args;
    }
  }
}

TEST_F(Lifetime, MassInPoundsIsConvertedBeforeItsBound) {
  ASSERT_NE(Conn(), nullptr);
  Conn()->units.massUnit = 81;  // pounds
  // 2,000,000 lb is about 907,185 kg, under the 1.0e+06 kg bound, and 2,300,000 lb is about
  // 1,043,262 kg, over it. Compared without conversion, both numbers would exceed the bound and
  // this first command would be refused.
  EXPECT_EQ(Say("SETLIFETIME */Satellite/s1 Mass 2000000\n"), "ACK");
  EXPECT_EQ(Say("SETLIFETIME */Satellite/s1 Mass 2300000\n"), "NACK");
}

TEST_F(Lifetime, LifetimeRepliesAndTheirStatus) {
  const struct {
    const char* args;
    // A satellite that is not yet propagated still gets ACK, with the reason as reply text; NACK
    // is kept for a method word the command does not know.
    const char* ack;
    const char* text;
  } cases[] = {
      {"", "ACK", "A satellite must be propagated before its lifetime can be computed."},
      {"standard", "ACK", "A satellite must be propagated before its lifetime can be computed."},
      {"SGP4", "ACK", "A satellite must be propagated before its lifetime can be computed."},
      {"Fast", "NACK", "Invalid Lifetime parameter."},
  };
  for (const auto& c : cases) {
    const std::string got = Say(std::string("LIFETIME */Satellite/s1 ") + c.args + "\n");
    // rfind with position 0 tests the start of the reply. A plain search for ACK would also
    // succeed inside NACK.
    EXPECT_EQ(got.rfind(c.ack, 0), 0u) << c.args << ": " << got;
    EXPECT_NE(got.find(c.text), std::string::npos) << c.args << ": " << got;
  }
  // another command word is not the extension's
  EXPECT_EQ(Say("LIFETIME2 */Satellite/s1\n").rfind("NACK", 0), 0u);
}

// A low satellite with a strong drag term decays by the SGP4 estimate: the date sentence and
// the lifetime sentence are two sentences, a blank between them.
TEST_F(Lifetime, TheSgp4EstimateSaysTheDecayDateAndTheLifetimeApart) {
  // The state must be accepted first: an unpropagated satellite would answer the next command with
  // the sentence expected in the test above, and no date would appear.
  ASSERT_EQ(Say("SETSTATEMSGP4 */Satellite/s1 \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 "
                "12:00:00.00\" 60 99001 "
                "07182.5 16.2 0.0005 51.6 0 0 0 0.001 0 0.002\n"),
            "ACK");
  const std::string got = Say("LIFETIME */Satellite/s1 SGP4\n");
  ASSERT_EQ(got.rfind("ACK", 0), 0u) << got;
  const size_t at = got.find("decay is estimated by the SGP4 analytical theory to be on ");
  ASSERT_NE(at, std::string::npos) << got;
  // The search starts at the date sentence, so the lifetime sentence has to follow it.
  const size_t stop = got.find(". The lifetime is ", at);
  EXPECT_NE(stop, std::string::npos) << got;
  EXPECT_EQ(got.find(".The lifetime"), std::string::npos) << got;
}

TEST_F(Lifetime, LifetimeSentencesInDaysAndYears) {
  constexpr double kDay = 86400.0;
  // Days are rounded to the nearest whole one, but exactly 1.5 stays at 1 day while 1.51 gives 2.
  // Up to and including 365.25 days the answer is in days; just above that it changes to years
  // with one decimal, so 3.1 times 365.25 days reads 3.1 years.
  const struct {
    double seconds;
    const char* sentence;
  } cases[] = {
      {0.0, "The lifetime is less than 1 day."},
      {0.999 * kDay, "The lifetime is less than 1 day."},
      {kDay, "The lifetime is 1 day."},
      {1.001 * kDay, "The lifetime is 1 day."},
      {1.5 * kDay, "The lifetime is 1 day."},
      {1.51 * kDay, "The lifetime is 2 days."},
      {42.4 * kDay, "The lifetime is 42 days."},
      {365.25 * kDay, "The lifetime is 365 days."},
      {365.26 * kDay, "The lifetime is 1.0 years."},
      {3.0 * 365.25 * kDay + 0.1 * 365.25 * kDay, "The lifetime is 3.1 years."},
  };
  for (const auto& c : cases) EXPECT_EQ(QoVeLtLifeSentence(c.seconds), c.sentence) << c.seconds;
}

}  // namespace
