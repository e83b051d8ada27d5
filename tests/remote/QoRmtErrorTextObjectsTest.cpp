// The refusals of core, math, units, dates, the object classes, access, an area of the table of
// errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RmtErrorTexts.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/vehicles/QoVeConstr.h"

namespace rmt_error_texts {

namespace {

using M = QoErrModule;

// Each date is quoted because it contains blanks, and the quotes keep it one word of the command.
// Only ObjectsSetUp uses this span; the rows for satellite s spell the same two dates themselves.
const std::string kSpan = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\"";

// Prepares the files and objects the rows name: f with radar rd, s with sensor sn, and o.
// Satellite s is left without an orbit on purpose, since the pass number and WALKER rows are
// refused for that reason; only o gets one. The function must return void for ASSERT_EQ to
// compile, and a failed ASSERT_EQ leaves only this function, not the test that called it.
void ObjectsSetUp(ErrorTexts& t) {
  // a pattern file without its version line, a file of some class
  t.Write("noversion.ant", "this is no pattern file\n");
  // pattern files without points, and with a point of the grid missing
  t.Write("nopoints.ant", "pyx.v.4.0\nSymmetricPattern\nNumberOfPoints 0\nPatternData\n");
  // The declared count agrees with the three lines of data, so the count is not what gets refused.
  // The first two columns take the values 0 and 90, which makes a grid of four pairs, and the pair
  // 90 90 is absent.
  t.Write("holed.ant",
          "pyx.v.4.0\nThetaPhiPattern\nNumberOfPoints 3\nPatternData\n0 0 10\n0 90 8\n90 0 3\n"
          "End PatternData\n");
  // A readable facility file, so that loading it under the class Foo is refused for the class and
  // not for the file.
  t.Write("place.f", "stk.v.4.0\nBEGIN Facility\nName g\nEND Facility\n");
  ASSERT_EQ(t.Cmd("NEW / */Facility/f/Radar rd\nNEW / */Satellite/s/Sensor sn\n"), "");
  // a satellite with an orbit, for its exclusion zones
  ASSERT_EQ(t.Cmd("NEW / */Satellite o\nSETSTATECLASSICAL */Satellite/o TwoBody " + kSpan +
                  " 60 J2000 \"1 Jul 2007 12:00:00.00\" 7000000 0.01 45 0 0 0\n"),
            "");
}

// Builds the refusals at run time, because many commands and expected texts contain paths under
// dir. The state commands for satellite s must all stay refusals: one that was accepted would give
// s an orbit, and the later SETPASSNUMBER 5 and WALKER rows count on it having none.
std::vector<Row> ObjectsRows(const std::string& dir) {
  const std::string sat = std::string(kScPath) + "/Satellite/s";
  // The common start of the classical, Cartesian and equinoctial commands, up to the epoch. Each
  // row appends the six elements, with one of them wrong: in 7000000 0.01 45 400 0 0 the fourth,
  // the AOP, is 400. The closing blank keeps the first element apart from the epoch.
  const std::string state =
      "*/Satellite/s TwoBody \"1 Jul 2007 12:00:00.00\" "
      "\"2 Jul 2007 12:00:00.00\" 60 J2000 \"1 Jul 2007 12:00:00.00\" ";
  // This command takes no frame or epoch after the step; the element set follows at once. Counting
  // from there, the first word is the catalogue number (25544123 is refused), the fourth the
  // eccentricity (1.5) and the fifth the inclination (4x5).
  const std::string msgp4 =
      "SETSTATEMSGP4 */Satellite/s \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
  // A row holds a command, the module and code it must be refused with, and the text expected.
  // Module and code belong together: code 1 is used by both Units and Antenna. One command can be
  // stopped at different depths, as SETPASSNUMBER shows: x is no number (Numbers 19), 2.5 is a
  // number the field does not take (Numbers 20), and 5 passes both checks but meets a satellite
  // without a path (Vehicles 4003). Likewise the zone 10 20 5 0 has enough words, but its maxima 5
  // and 0 lie below its minima 10 and 20.
  return {
      // the state commands' values: no number, a number outside the field's range, an
      // eccentricity the element set's propagator takes no orbit of, a catalogue number of too
      // many digits (the classical elements no orbit has are the orbits' codes: astro area)
      {"SETSTATECLASSICAL " + state + "7000000 0.01 45 0 0 abc", M::Numbers, 19,
       "Mean Anomaly Value entered: abc"},
      // a unit word the connection has no unit of
      {"SETUNITS / FATHOM", M::Units, 1, "no unit FATHOM"},
      {"SETSTATECLASSICAL " + state + "7000000 0.01 45 400 0 0", M::Numbers, 20,
       "AOP Value entered: 400"},
      {"SETSTATECART " + state + "1e30 0 0 0 7000 0", M::Numbers, 20, "X Value entered: 1e30"},
      {"SETSTATEEQUI " + state + "7000000 1.5 0 0 0 0 POSIGRADE", M::Numbers, 20,
       "h Value entered: 1.5"},
      {msgp4 + "25544 07182.5 15.5 1.5 45 0 0 0 0 0 0.0001", M::Vehicles, 1008,
       "Eccentricity entered: 1.5"},
      {msgp4 + "25544 07182.5 15.5 0.001 4x5 0 0 0 0 0 0.0001", M::Numbers, 19,
       "Inclination contains invalid characters: 4x5"},
      {msgp4 + "25544123 07182.5 15.5 0.001 45 0 0 0 0 0 0.0001", M::Numbers, 18,
       "SSCNum entered: 25544123"},
      // files that are not there, or are no files
      {"SETSTATEFILE */Satellite/s " + dir + "/none.e", M::Core, 9004, dir + "/none.e"},
      {"LOAD / */Facility " + dir + "/none.f", M::Core, 9004, dir + "/none.f"},
      {"LOAD / */Satellite " + dir, M::Core, 16, dir},
      {"SETANTENNA */Facility/f/Radar/rd EXTERNAL " + dir + "/noversion.ant", M::Core, 9002,
       dir + "/noversion.ant"},
      {"SETANTENNA */Facility/f/Radar/rd EXTERNAL", M::Antenna, 3, "No file name specified"},
      {"SETANTENNA */Facility/f/Radar/rd EXTERNAL " + dir + "/nopoints.ant", M::Antenna, 1,
       dir + "/nopoints.ant"},
      {"SETANTENNA */Facility/f/Radar/rd EXTERNAL " + dir + "/holed.ant", M::Antenna, 7,
       dir + "/holed.ant"},
      // the object tree: no such object, no such class, no name
      {"UNLOAD / */Satellite/none", M::Core, 40, "*/Satellite/none"},
      {"NEW / */Foo x", M::Core, 39, "*/Foo"},
      {"NEW / */Satellite/s/Foo x", M::Core, 39, "*/Satellite/s/Foo"},
      {"LOAD / */Foo " + dir + "/place.f", M::Core, 39, "*/Foo"},
      {"NEW / */Satellite", M::Core, 45, "*/Satellite"},
      // the words of a class that name a registered type, method or unit
      {"DEFINE */Satellite/s/Sensor/sn FOO 10", M::Sensors, 7006, "'FOO'"},
      {"POINT */Satellite/s/Sensor/sn FOO", M::Sensors, 7008, "FOO"},
      {"SETANTENNA */Facility/f/Radar/rd FOO 1 2", M::Antenna, 4, "'FOO'"},
      {"SETGUIUNITS * FOO KM", M::Units, 10004, "FOO is no dimension"},
      {"SETREPORTUNITS * DISTANCE PARSEC", M::Units, 10007, "PARSEC is no unit of DISTANCE"},
      {"SETPASSNUMBER */Satellite/s x", M::Numbers, 19, "'x'"},
      {"SETPASSNUMBER */Satellite/s 2.5", M::Numbers, 20, "'2.5'"},
      {"SETPASSNUMBER */Satellite/s 5", M::Vehicles, 4003, sat},
      // constraint values a constraint does not take, place positions outside their range
      {"SETCONSTRAINT */Facility/f MINELEVATION 500", M::Access, 2013, "'500'"},
      {"SETCONSTRAINT */Satellite/s MINRANGE x", M::Access, 2013, "'x'"},
      {"SETPOSITION */Facility/f 100 200 0", M::Numbers, 20, "the latitude 100"},
      {"SETPOSITION */Facility/f x 200 0", M::Numbers, 19, "'x'"},
      // exclusion zones of too few words, or inverted
      {"SETCONSTRAINT */Satellite/o EXCLUSIONZONE 10", M::Vehicles, 15002, "'EXCLUSIONZONE 10'"},
      {"SETCONSTRAINT */Satellite/o EXCLUSIONZONE 10 20 5 0", M::Vehicles, 15003,
       "'EXCLUSIONZONE 10 20 5 0'"},
      // a constellation whose seed has no orbit yet
      {"WALKER */Satellite/s 2 2 1 360 YES", M::Vehicles, 4011, sat},
  };
}

// Reasons that hold for several codes are written once here and shared by the entries of
// ObjectsUnmet.
constexpr const char* kInternal = "internal check: a routine called without what it needs";
constexpr const char* kMemory = "allocation failure";
// Serves the vehicles' codes 190001 to 190003 as well as most of the online ones; 90004 has a
// reason of its own because it belongs to a window.
constexpr const char* kNetwork =
    "online only, and no refusal: the data update window, or a scenario load refreshing its "
    "SGP4 element sets from the data server (the AllowOnline user setting), which warns with "
    "the reason and goes on; a data server needs the network";
constexpr const char* kRegistry =
    "internal check: the start-up registers the classes, types and units before any command";

// Lists the codes for which no command is given, each with its reason: an internal check, a
// window, the network, the start-up, or a condition that is reported without refusing anything. No
// code stands both here and in ObjectsRows; for the antennas, 1, 3, 4 and 7 have rows and 2, 5, 6
// and 8 are here. The negative codes are cast because a braced initialiser does not accept a
// negative constant for an unsigned type. The value -1 appears under both Core and Dates, so the
// module is needed to tell them apart.
std::vector<Unmet> ObjectsUnmet() {
  return {
      // the core
      {M::Core, 3, kInternal},
      {M::Core, 4, "internal check: a routine called without the place for its answer"},
      {M::Core, 6,
       "internal check: the core's vector routine given a zero vector; commands check the "
       "positions and directions they take first"},
      {M::Core, 9, kMemory},
      {M::Core, 11, "internal check: the object stack routines called without a stack"},
      {M::Core, 12, "internal check: the object stack popped past its start"},
      {M::Core, 13, kMemory},
      {M::Core, 20, "internal check: a table, polygon or integration given a bad count"},
      {M::Core, 33, "internal check: the class tree built with no current group"},
      {M::Core, 34, kMemory},
      {M::Core, 35, "internal check: a class registered under an object that is no group"},
      {M::Core, 37, kRegistry},
      {M::Core, 38, kMemory},
      {M::Core, 41, kRegistry},
      {M::Core, 42,
       "internal check: a message no object answers; a command word no handler of the object "
       "takes is refused by the command layer in its one failure line (\"no command WORD for "
       "CLASS\"), which raises no code"},
      {M::Core, 43, kRegistry},
      {M::Core, 46, kRegistry},
      {M::Core, 58, "not a refusal: a target file holding a boundary is loaded as an area target"},
      {M::Core, 71,
       "a read cut short by the device: the whole-file reader serves only the scenario "
       "graphics' save (of the file just written) and the city database"},
      {M::Core, 9000, "internal check: a section read or write without its stream or table"},
      {M::Core, 10001, "internal check: a list routine given something that is no list"},
      {M::Core, static_cast<QoErr>(-1),
       "a rename, copy or removal the disk refuses under the program (the Walker copies' "
       "private folder, the auto-save, the orbit determination's logs); no command's words "
       "make one fail"},
      // online data
      {M::Online, 3, kInternal},
      {M::Online, 1001, "window only: the Cancel button of the data update window"},
      {M::Online, 90000, kNetwork},
      {M::Online, 90001, kNetwork},
      {M::Online, 90002, kNetwork},
      {M::Online, 90003, kNetwork},
      {M::Online, 90004, "window only: the data server named in the preferences window"},
      {M::Online, 90006, kNetwork},
      {M::Online, 90007, kNetwork},
      // numerics
      {M::Math, 1,
       "internal check: a time grid of more than 2^31 steps; the commands refuse such a "
       "step or span before"},
      {M::Math, 5, "internal check: the geometry routines given a value outside their domain"},
      {M::Math, 6, "internal check: the geometry routines given a zero vector"},
      {M::Math, 8, "internal check: a singular matrix in the vector routines"},
      {M::Math, 20, "internal check: a root or integration that does not converge"},
      {M::Math, 29, "internal check: an interpolation table with two equal abscissas"},
      {M::Math, 53, "internal check: a quadratic with no real root in the vector routines"},
      {M::Math, 55, "internal check: a search or interpolation window of too few points"},
      {M::Math, 59, "internal check: a plane fitted through collinear corners"},
      {M::Math, 71, "window only: compressed files written or read by the file windows"},
      {M::Math, static_cast<QoErr>(-999),
       "internal check: a great-circle course between two equal points"},
      // units
      {M::Units, 5000, kInternal},
      {M::Units, 10000, kRegistry},
      {M::Units, 10001, kRegistry},
      {M::Units, 10002, kRegistry},
      {M::Units, 10005, kRegistry},
      {M::Units, 10006, kRegistry},
      {M::Units, 10008, kRegistry},
      {M::Units, 10009, kRegistry},
      {M::Units, 10010, kRegistry},
      {M::Numbers, 21,
       "internal check: the number verifier's blank limit; commands split their words on "
       "blanks first"},
      // dates
      {M::Dates, 23,
       "start-up only: the local time zone of the user settings; an unknown one keeps the zone "
       "before it, and CONVERTDATE refuses an unknown format (\"'FOO' is no date format\") "
       "itself"},
      {M::Dates, 27, "the system clock unreadable (a platform failure)"},
      {M::Dates, 28,
       "the leap-second file is read at start-up from the installed data, not by a command"},
      {M::Dates, static_cast<QoErr>(-1),
       "internal check: compact dates are made from calendar records already checked"},
      // scenario and shared object services
      {M::Scenario, 5000, kInternal},
      {M::ObjectsCommon, 1001, "window only: the Cancel button of a progress window"},
      {M::ObjectsCommon, 5000,
       "internal check: a database request of the catalogue without its stream, list or "
       "name"},
      // vehicles
      {M::Vehicles, 1, "no site raises it"},
      {M::Vehicles, 25,
       "internal check: attitude data between two records whose dates cannot be read; the "
       "attitude commands refuse such dates first (date text codes)"},
      {M::Vehicles, 58,
       "not a refusal: a vehicle file of a class with no reader of its own is loaded as a "
       "generic vehicle"},
      {M::Vehicles, 1001, "window only: the Cancel button of a propagation progress window"},
      {M::Vehicles, 1005,
       "the SGP4 propagator's own code (Sgp4 1005, in the base rows) is posted first; this "
       "one continues it"},
      {M::Vehicles, 1015, "no site raises it"},
      {M::Vehicles, 1016,
       "not a refusal: a vehicle file whose TOLVIK perigee lies inside the body is loaded "
       "without a path, the code posted as a warning"},
      {M::Vehicles, 1021,
       "not a refusal: the animation draws nothing before a path starts and says nothing"},
      {M::Vehicles, 1022,
       "not a refusal: the animation draws nothing after a path ends and says nothing"},
      {M::Vehicles, 1046,
       "not a refusal: a vehicle file naming an unknown central body loads on the default "
       "body, the code posted with the body named (the test below)"},
      {M::Vehicles, 4002,
       "internal check: route or VORL operations asked of a path of another kind"},
      {M::Vehicles, 4008, "internal check: path operations on a path with no points"},
      {M::Vehicles, 4010, "internal check: a propagator row looked up under another kind"},
      {M::Vehicles, 4012, "not a refusal: a pass number found by extrapolation is shown"},
      {M::Vehicles, 190001, kNetwork},
      {M::Vehicles, 190002, kNetwork},
      {M::Vehicles, 190003, kNetwork},
      // access
      {M::Access, 2000, kInternal},
      {M::Access, 2001, "internal check: an access named without a slot or name"},
      {M::Access, 2002,
       "internal check: the one-point access message, which no command or window sends"},
      {M::Access, 2011,
       "not a refusal: a constraint that cannot be set up does not hold and the access goes "
       "on; otherwise internal (a pair searched on the main thread, a constraint type not "
       "registered)"},
      {M::Access, 2014,
       "window only: an access file from another application opened in the access window"},
      {M::Access, 2015, "not a refusal: the grazing report of a pair with no grazing is empty"},
      {M::Access, 2016,
       "internal check: state tables shorter than the interval; the stages extend them"},
      // places
      {M::Places, 3000, kInternal},
      {M::Places, 3002, "internal check: a facility message to an object without data"},
      {M::Places, 3004, "window only: the facility graphics window of a facility without them"},
      {M::Places, 3300, kInternal},
      {M::Places, 3302, "internal check: an area target message to an object without data"},
      {M::Places, 12300, "internal check: the Sun object's services without its data"},
      {M::Places, 12400, kInternal},
      {M::Places, 12405, "internal check: a planet position asked with no place for it"},
      {M::Places, 12500, kInternal},
      // sensors
      {M::Sensors, 1000,
       "not a refusal: a sensor file naming a mask file without points is loaded without a "
       "mask"},
      {M::Sensors, 7000, kInternal},
      {M::Sensors, 7003,
       "not a refusal: a sensor file whose tracked target is not loaded is loaded without "
       "it, with a warning"},
      {M::Sensors, 7005, kRegistry},
      {M::Sensors, 7007, kRegistry},
      {M::Sensors, 7009, "internal check: sensor angles asked at a time its body axes lack"},
      {M::Sensors, 7010,
       "internal check: targeting data asked of a sensor that is not targeted; POINT "
       "TARGETED makes it first"},
      // antennas
      {M::Antenna, 2, kInternal},
      {M::Antenna, 5,
       "internal check: a mean gain is asked only by a receiver's noise temperature, with the "
       "receiver's frequency (which the radio commands keep above 0) and a body's angular "
       "radius; no antenna type registered is a start-up check"},
      {M::Antenna, 6,
       "not a refusal: a gain asked outside the pattern's angles answers no gain to the link "
       "and radar computations, which go on"},
      {M::Antenna, 8, "window only: the antenna pattern drawing of the 3D window"},
  };
}

}  // namespace

// Ties the area's name and modules to its three functions. They are handed over uncalled, so the
// rows can be built once the fixture's directory is known. A module that gains a row or an unmet
// entry above has to be in this list too. Unlike those functions, this one is outside the unnamed
// namespace and can be linked from other sources.
Area ObjectsArea() {
  return {"objects",
          {M::Core, M::Online, M::Math, M::Units, M::Numbers, M::Dates, M::DateText, M::Scenario,
           M::ObjectsCommon, M::Vehicles, M::Access, M::Places, M::Sensors, M::Antenna},
          ObjectsSetUp,
          ObjectsRows,
          ObjectsUnmet};
}

// The whole area is run on one fixture object, so its rows share the objects made by ObjectsSetUp.
TEST_F(ErrorTexts, ObjectsRefusalsNameTheirModulesText) { RunArea(*this, ObjectsArea()); }

// A vehicle file naming a central body that is not there loads on the default body, and says
// so in the vehicles' words with the body named.
TEST_F(ErrorTexts, UnknownCentralBodyOfAVehicleFileIsSaidInTheVehiclesWords) {
  // The central body is the one thing wrong in this file: its sections are closed in order and its
  // interval has a start and a stop. What is posted about a body can therefore only come from the
  // name Vulcan.
  Write("vu.sa",
        "pyx.v.4.0\nBEGIN Satellite\nName vu\nBEGIN VehiclePath\nCentralBody Vulcan\n"
        "BEGIN Interval\nStartTime 1 Jul 2007 12:00:00.000\nStopTime 2 Jul 2007 12:00:00.000\n"
        "END Interval\nEND VehiclePath\nEND Satellite\n");
  const Said s = Run("LOAD / */Satellite " + dir + "/vu.sa");
  // A default Said carries the cause of a command that did not fail. The load has to pass even
  // though the code is among the posts, which is why ObjectsUnmet lists it as no refusal.
  EXPECT_EQ(s.cause, Said{}.cause) << Shown(s);  // loaded
  int said = 0;
  for (const auto& p : s.posts) {
    // The load may post other codes as well; they are passed over and do not fail the test.
    if (p.code != QO_VE_ERR_NO_BODY) continue;
    EXPECT_EQ(p.origin.module, QoErrModule::Vehicles) << Shown(s);
    // The comparison gives 0 or 1, so a post counts once even if both halves were true. Posts of
    // this code with some other text are checked for their module above but not counted.
    said += p.text == "Vulcan" || p.text.find("default central body") != std::string::npos;
  }
  // Two posts are expected: one whose text is just the body's name, and one that speaks of the
  // default central body.
  EXPECT_EQ(said, 2) << Shown(s);
}

// The exclusion zone a vehicle's constraint command sets: the box it was given, on and off;
// saved and loaded again it is the same box (its value takes five lines of the file) and the
// constraint written after it is still there.
TEST_F(ErrorTexts, ExclusionZoneIsSetFromItsWordsAndCleared) {
  // This test does not go through RunArea, so it makes its own objects; it needs satellite o,
  // which has an orbit.
  ObjectsSetUp(*this);
  const std::string sat = std::string(kScPath) + "/Satellite/o";
  // Looks the zone up afresh on every call, because the satellite is unloaded and loaded again
  // below and a pointer kept from before would then be stale. The result points into the object's
  // own data and is not freed here. It is null both when the satellite is gone and when it has no
  // such constraint.
  auto zone = [&sat]() -> const QoTVeExclZone* {
    QoErr e = 0;
    auto* list = reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "Constraints", 0, e));
    // The error code is not looked at: a null list ends the loop before its first step, and the
    // lambda returns null.
    for (int32_t i = 0; list && i < list->count; ++i) {
      auto* c = static_cast<const QoTIvObjConstraint*>(list->entries[i]);
      // The name is tested for null before strcmp reads it. The cast of value is right only for
      // this name, as other constraints keep other types there; Range, for one, holds a
      // QoTIvMinMax.
      if (c->name && std::strcmp(c->name, "ExclusionZone") == 0)
        return static_cast<const QoTVeExclZone*>(c->value);
    }
    return nullptr;
  };
  const std::string ok = Said{}.cause;  // a command that passed posts no failure
  // The words are minimum latitude, minimum longitude, maximum latitude, maximum longitude. Four
  // different numbers are used so that a swapped pair would show in the checks below.
  EXPECT_EQ(Run("SETCONSTRAINT */Satellite/o EXCLUSIONZONE -10 20 30 40").cause, ok);
  const QoTVeExclZone* z = zone();
  ASSERT_NE(z, nullptr);
  // One degree in radians. The command takes degrees and the zone keeps radians, so 30 is stored
  // as about 0.5236.
  constexpr double kDeg = 0.017453292519943295;
  EXPECT_NEAR(z->corners[0][0], -10 * kDeg, 1e-12);  // minimum latitude and longitude
  EXPECT_NEAR(z->corners[0][1], 20 * kDeg, 1e-12);
  // Corners 0 and 2 are opposite ends of the box, which is enough to fix all four limits.
  EXPECT_NEAR(z->corners[2][0], 30 * kDeg, 1e-12);  // maximum latitude and longitude
  EXPECT_NEAR(z->corners[2][1], 40 * kDeg, 1e-12);
  // A copy, because z points into the satellite that UNLOAD removes. The array has to keep the
  // shape of the zone's corners, since memcpy copies its full size without converting anything.
  double corners[5][3];
  std::memcpy(corners, z->corners, sizeof corners);
  // Puts a second constraint after the zone. If the loader took too many or too few of the zone's
  // lines, this one would be lost or misread.
  EXPECT_EQ(Run("SETCONSTRAINT */Satellite/o MAXRANGE 9000000").cause, ok);
  EXPECT_EQ(Run("SAVE / */Satellite/o " + dir).cause, ok);
  EXPECT_EQ(Run("UNLOAD / */Satellite/o").cause, ok);
  // Makes sure the old satellite is really gone; otherwise the checks after the load could pass on
  // data that never came from the file.
  ASSERT_EQ(zone(), nullptr);
  EXPECT_EQ(Run("LOAD / */Satellite " + dir + "/o.sa").cause, ok);
  z = zone();
  ASSERT_NE(z, nullptr);
  // Compares the two angles of the four corners; the third component and the fifth entry are left
  // out. On a failure the corner and component are printed together, so 21 means corner 2,
  // component 1.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(z->corners[c][k], corners[c][k], 1e-12) << c << k;
  QoErr ge = 0;
  // The minimum and maximum range are one constraint, named Range, so the MAXRANGE set above is
  // found in its max. The name is passed as a pointer cast to a word; a string literal outlives
  // the call.
  const auto* range = reinterpret_cast<const QoTIvObjConstraint*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>("Range"), ge));
  ASSERT_NE(range, nullptr);
  // Exact equality is meant: 9000000 is a whole number that a double holds without rounding, so it
  // must come back from the file unchanged.
  EXPECT_EQ(static_cast<const QoTIvMinMax*>(range->value)->max, 9000000.0);
  EXPECT_EQ(Run("SETCONSTRAINT */Satellite/o EXCLUSIONZONE OFF").cause, ok);
  // OFF takes the constraint off the list altogether, and does not leave it there switched off.
  EXPECT_EQ(zone(), nullptr);
  // a refused zone leaves none
  EXPECT_NE(Run("SETCONSTRAINT */Satellite/o EXCLUSIONZONE 30 20 10 40").cause, ok);
  // The maximum latitude 10 lies below the minimum 30 while the longitudes 20 and 40 are in order,
  // so one inverted pair is enough for a refusal. As OFF had already cleared the zone, one found
  // here could only come from the refused command.
  EXPECT_EQ(zone(), nullptr);
}

}  // namespace rmt_error_texts
