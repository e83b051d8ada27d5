// The vehicle command words carried out by the shared handler itself, over a loopback
// connection: colours, markers, swath, label, pass numbers, constraints and the word table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RmtVehicleWorld.h"
#include "app/QoPyx.h"
#include "core/QoUtList.h"
#include "graphics/QoGfxMarker.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePass.h"

namespace {

using rmttest::Vehicles;

// Pi over 180. SWATH takes its angle in degrees while swath.halfAngle holds radians, so "30 EDGE"
// must store about 0.5236.
constexpr double kDegToRad = 0.017453292519943295;

// The rows run in order on one satellite, so each row expects the state left by the rows before
// it, and a refused row repeats the previous values. Moving or adding a row changes what the later
// ones must expect.
TEST_F(Vehicles, ColoursAndMarkers) {
  QoTVeAttr& a = Veh()->attr;
  // No row expects 1, so the first row's 3 in all four fields proves that a colour without a part
  // word sets every part.
  a.LabelColor = a.MarkerColor = a.GroundTrackColor = a.SwathColor = 1;
  const struct {
    const char* args;
    const char* reply;
    int label, marker, track, swath;
  } cases[] = {
      {"3", "ACK", 3, 3, 3, 3},
      {"4 LABEL", "ACK", 4, 3, 3, 3},
      {"5 marker", "ACK", 4, 5, 3, 3},
      {"6 GROUNDTRACK", "ACK", 4, 5, 6, 3},
      {"7 SWATH", "ACK", 4, 5, 6, 7},
      {"8 POLYGON", "NACK", 4, 5, 6, 7},
      {"nosuchcolour", "NACK", 4, 5, 6, 7},
      {"", "NACK", 4, 5, 6, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Say(std::string("SETCOLOR */Satellite/s ") + c.args + "\n"), c.reply);
    EXPECT_EQ(a.LabelColor, c.label);
    EXPECT_EQ(a.MarkerColor, c.marker);
    EXPECT_EQ(a.GroundTrackColor, c.track);
    EXPECT_EQ(a.SwathColor, c.swath);
  }
  // The refused words keep 5, the style SQUARE set just before them.
  const struct {
    const char* word;
    const char* reply;
    int style;
  } markers[] = {{"POINT", "ACK", 0},     {"plus", "ACK", 1},
                 {"STAR", "ACK", 2},      {"CIRCLE", "ACK", 3},
                 {"X", "ACK", 4},         {"SQUARE", "ACK", 5},
                 {"TRIANGLE", "NACK", 5}, {"CUSTOM /no/such.bmp", "NACK", 5}};
  for (const auto& m : markers) {
    SCOPED_TRACE(m.word);
    EXPECT_EQ(Say(std::string("MARKER */Satellite/s ") + m.word + "\n"), m.reply);
    EXPECT_EQ(Veh()->attr.MarkerStyle, m.style);
  }
  // a bitmap named through the environment: a new style, then the same one again
  apptest::WriteFile(install + "/mark.bmp", "BM");
  ::setenv("PYX_VE_MARK_DIR", install.c_str(), 1);
  QoErr e = 0;
  // Must come before the first CUSTOM: with the point marker alone in the list as entry 0, the
  // bitmap becomes style 1 whatever markers the Application had loaded.
  QoTList* list = rmttest::OnlyThePointMarker();
  EXPECT_EQ(Say("MARKER */Satellite/s CUSTOM ${PYX_VE_MARK_DIR}/mark.bmp\n"), "ACK");
  EXPECT_EQ(Veh()->attr.MarkerStyle, 1);
  ASSERT_EQ(Say("NEW / */Aircraft plane\n"), "ACK");
  // The full path names the same file the satellite reached through the variable, so the plane
  // shares style 1.
  EXPECT_EQ(Say("MARKER */Aircraft/plane CUSTOM " + install + "/mark.bmp\n"), "ACK");
  EXPECT_EQ(Veh("Aircraft/plane")->attr.MarkerStyle, 1);
  // The point marker and one bitmap; a count of 3 would mean the second command had added the file
  // again.
  EXPECT_EQ(QoUtListNumEntries(list, e), 2);
  ::unsetenv("PYX_VE_MARK_DIR");
}

TEST_F(Vehicles, SwathWords) {
  QoTVehicle* v = Veh();
  // Starting values that show what an empty SWATH does: the representation falls from 2 to 0,
  // while the half angle stays 0.25.
  v->swath.halfAngle = 0.25;
  v->swath.representation = 2;
  // A bare angle also resets the representation to 0, as "10" does after 2. FILLEDSWATH and
  // SPOTTED both give 2, so only the angle, 20 then 25 degrees, tells those rows apart. A refused
  // row changes neither field.
  const struct {
    const char* args;
    const char* reply;
    int kind;
    double half;
  } cases[] = {
      {"", "ACK", 0, 0.25},
      {"30 EDGE", "ACK", 1, 30 * kDegToRad},
      {"20 FILLEDSWATH", "ACK", 2, 20 * kDegToRad},
      {"25 SPOTTED", "ACK", 2, 25 * kDegToRad},
      {"wide", "NACK", 2, 25 * kDegToRad},
      {"-5 EDGE", "NACK", 2, 25 * kDegToRad},
      {"10", "ACK", 0, 10 * kDegToRad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Say(std::string("SWATH */Satellite/s ") + c.args + "\n"), c.reply);
    EXPECT_EQ(v->swath.representation, c.kind);
    EXPECT_DOUBLE_EQ(v->swath.halfAngle, c.half);
  }
  // Read once, after the last row: the swath counts as shown even though "10" left the
  // representation at 0.
  ASSERT_NE(QoVeGfxOf(v), nullptr);
  EXPECT_EQ(QoVeGfxOf(v)->swathShown, 1);
}

// A vehicle's label is its own graphics' flag: the scenario's and the other vehicles' stay.
TEST_F(Vehicles, LabelChangesOnlyTheVehicle) {
  ASSERT_EQ(Say("NEW / */Satellite other\n"), "ACK");
  QoTVeGfx* g = QoVeGfxOf(Veh());
  QoTVeGfx* og = QoVeGfxOf(Veh("Satellite/other"));
  ASSERT_TRUE(g && og);
  QoErr e = 0;
  auto* flags =
      reinterpret_cast<const int32_t*>(ExecFirst(rmttest::kScPath, QO_LOCAL, "GetDspFlgs", 0, e));
  ASSERT_NE(flags, nullptr);
  // Taken before any LABEL command; the loop reads through the same pointer again to see that the
  // scenario's flag has not moved.
  const int32_t scenario = flags[0];
  // Both labels start on, so the first OFF is a visible change and would show on the other
  // satellite too if it reached further than its target.
  g->ShowLabel = og->ShowLabel = 1;
  // The flag runs 0, 0, 1, 1, 0: a repeated OFF is harmless and TOGGLE flips whatever is there.
  // ONWARD is refused, so ON is matched as a whole word and not as a prefix.
  const struct {
    const char* word;
    const char* reply;
    int flag;
  } cases[] = {{"OFF", "ACK", 0},    {"OFF", "ACK", 0},     {"TOGGLE", "ACK", 1}, {"ON", "ACK", 1},
               {"toggle", "ACK", 0}, {"ONWARD", "NACK", 0}, {"", "NACK", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(std::string("LABEL */Satellite/s ") + c.word + "\n"), c.reply);
    EXPECT_EQ(g->ShowLabel, c.flag);
    EXPECT_EQ(og->ShowLabel, 1);
    EXPECT_EQ(flags[0], scenario);
  }
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say("LABEL */Satellite/s maybe\n"), "NACK");
  // The word was sent in lower case, but the post quotes it in capitals.
  EXPECT_TRUE(pyxtest::Posted("Unrecognized parameter:  MAYBE for LABEL"));
}

TEST_F(Vehicles, PassNumbersTimePeriodAndWords) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  EXPECT_EQ(Say("GETTIMEPERIOD */Satellite/s\n"), "NACK");  // no path yet
  // Gives the satellite the path whose first and last times GETTIMEPERIOD then reports.
  ASSERT_EQ(Say("SETSTATECLASSICAL */Satellite/s TwoBody \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 "
                "18:00:00.00\" 60 "
                "J2000 \"1 Jul 2007 12:00:00.00\" 7000 0.01 28.5 0 0 0\n"),
            "ACK");
  EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"),
            "\"1 Jul 2007 12:00:00.00\", \"1 Jul 2007 18:00:00.00\"");
  EXPECT_EQ(Say("SETPASSNUMBER */Satellite/s 42\n"), "ACK");
  ASSERT_NE(Veh()->path.passDefn, nullptr);
  EXPECT_EQ(Veh()->path.passDefn->firstPass, 42);
  EXPECT_EQ(Say("setpassnumberFROM */Satellite/s 7\n"), "ACK");  // by the first 13 characters
  EXPECT_EQ(Veh()->path.passDefn->firstPass, 7);
  // Two commands in one send are answered separately, with the replies run together. A missing
  // number and a fraction are both refused, and 7 stays.
  EXPECT_EQ(Say("SETPASSNUMBER */Satellite/s\nSETPASSNUMBER */Satellite/s 3.5\n"), "NACKNACK");
  EXPECT_EQ(Veh()->path.passDefn->firstPass, 7);
  ASSERT_EQ(Say("NEW / */Ship sh\n"), "ACK");
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say("SETPASSNUMBER */Ship/sh 3\n"), "NACK");
  EXPECT_TRUE(PostedExactly("Pass data is not available for this object."));
  // words outside the table fail; the handlers post nothing, the connection layer names the
  // word in its one failure line; the word's case does not matter
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say("FLYTO */Satellite/s 1 2\n"), "NACK");
  ASSERT_EQ(pyxtest::Posts().size(), 1u);
  EXPECT_TRUE(
      pyxtest::Posted("cmd: 'FLYTO */Satellite/s 1 2' failed: no command FLYTO for Satellite"));
  // Only the first three letters are compared, because the time period comes back along with the
  // ACK.
  EXPECT_EQ(Say("getTimePeriod */Satellite/s\n").substr(0, 3), "ACK");
}

// Checks replies and posts only; no constraint value is read back from the satellite. A null post
// means the row's posts are not examined.
TEST_F(Vehicles, ConstraintWordsRouteByKind) {
  const struct {
    const char* args;
    const char* reply;
    const char* post;
  } cases[] = {
      {"LIGHTING DIRECTSUN", "ACK", nullptr},
      {"MINDURATION 60", "ACK", nullptr},
      {"MINGRAZINGALT 1000", "ACK", nullptr},
      {"frob 1", "NACK", "Unrecognized parameter:  FROB for SETCONSTRAINT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(std::string("SETCONSTRAINT */Satellite/s ") + c.args + "\n"), c.reply);
    if (c.post) {
      EXPECT_TRUE(pyxtest::Posted(c.post));
    }
  }
  // The connection must still answer after the refused word.
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

}  // namespace
