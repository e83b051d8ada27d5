// The refusals of bodies, ephemeris, orbits, geometry, propagators, terrain, an area of the table
// of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RmtErrorTexts.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "support/PyxTestEphemeris.h"

namespace rmt_error_texts {

namespace {

const std::string kAstroSpan = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
const std::string kAstroEpoch = "J2000 \"1 Jul 2007 12:00:00.00\" ";

// The vehicle file saved in t.dir, without its points, so that a load propagates it.
std::string SavedWithoutPoints(ErrorTexts& t, const std::string& name) {
  std::stringstream saved;
  saved << std::ifstream(t.dir + "/" + name + ".sa").rdbuf();
  std::string text = saved.str();
  const size_t from = text.find("BEGIN Ephemeris"), to = text.find("END Ephemeris");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos) << text;
  if (from != std::string::npos && to != std::string::npos) text.erase(from, to + 13 - from);
  return text;
}

// A load that goes on past a file it cannot use (the object kept without its path, the
// scenario without the body or terrain it names) is no refusal; its posts name the module
// that raised the code, with a text of its own, and the file, object or value.
void ExpectPostedAndKept(const Row& r, const Said& s) {
  EXPECT_EQ(s.cause, "(no failure post)") << Shown(s);
  bool posted = false, named = false;
  for (const auto& p : s.posts) {
    posted = posted ||
             (p.code == r.code && p.origin.module == r.module && p.line >= 1 && p.origin.begins);
    named = named || p.text.find(r.value) != std::string::npos;
  }
  EXPECT_TRUE(posted && named) << Shown(s);
  EXPECT_NE(QoUtErrorReason(r.module, r.code).rfind("error ", 0), 0u);
}

void AstroSetUp(ErrorTexts& t) {
  // the numerical propagator reads its files afresh: this program has none
  QoVorlEphemReset();
  t.Write("stop.gta",
          "pyx.v.4.0\nBEGIN GreatArc\nNumberOfWaypoints 2\nBEGIN Waypoints\n"
          "40 -105 1000 0\n41 -104 1000 0\nEND Waypoints\nEND GreatArc\n");
  ASSERT_EQ(t.Cmd("NEW / */Aircraft a\nNEW / */Planet Mars\n"), "");
  // a satellite with a path, for the attitude given in its orbit frame
  ASSERT_EQ(t.Cmd("NEW / */Satellite p\nSETSTATECLASSICAL */Satellite/p TwoBody " + kAstroSpan +
                  kAstroEpoch + "7000000 0.01 45 0 0 0\n"),
            "");
}

std::vector<Row> AstroRows(const std::string& dir) {
  const std::string sat = std::string(kScPath) + "/Satellite/s";
  const std::string classical =
      "SETSTATECLASSICAL */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch;
  return {
      // a route whose legs have no speed to fly them
      {"SETSTATEGREATARC */Aircraft/a " + dir + "/stop.gta", QoErrModule::Geometry,
       static_cast<QoErr>(-1), "stop.gta"},
      // states that are no orbit: a radial velocity, a position at the body's centre
      {"SETSTATECART */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch + "7000000 0 0 7000 0 0",
       QoErrModule::Orbits, 1008, "eccentricity 1"},
      {"SETSTATECART */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch + "0 0 0 0 7000 0",
       QoErrModule::Geometry, 1016, "0 0 0"},
      {"SETCENTRALBODY * Vulcan", QoErrModule::Bodies, 1046, "Vulcan"},
      // elements no orbit has
      {classical + "7000000 1.5 45 0 0 0", QoErrModule::Orbits, 1008, "1.5"},
      {classical + "7000000 0.01 200 0 0 0", QoErrModule::Orbits, 1038, "200"},
      {classical + "-7000000 0.01 45 0 0 0", QoErrModule::Orbits, 1030, "-7000000"},
      {"SETSTATEEQUI */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch +
           "7000000 0.9 0.9 0 0 0 Posigrade",
       QoErrModule::Orbits, 1015, sat},
      // the numerical propagator without its parameter file
      // a planet on the planetary file, which this program's install has none of
      {"ACCESS */Facility/f */Planet/Mars", QoErrModule::Ephemeris, 1006,
       std::string(kScPath) + "/Planet/Mars"},
      {"SETSTATECLASSICAL */Satellite/s VORL " + kAstroSpan + kAstroEpoch + "7000000 0.01 45 0 0 0",
       QoErrModule::Vorl, 12200, "VORL/PARAMETERS.DAT"},
      // a rotation sequence that is none, given from the inertial and the orbit frame
      {"SETATTITUDEEULER */Satellite/s \"1 Jul 2007 12:00:00.00\" 112 0 45 0", QoErrModule::Bodies,
       1056, "112"},
      {"SETATTITUDEYPR */Satellite/p \"1 Jul 2007 12:00:00.00\" 112 0 45 0", QoErrModule::Bodies,
       1056, "112"},
  };
}

// Why no command of the table meets each other code of the area's modules.
std::vector<Unmet> AstroUnmet() {
  using M = QoErrModule;
  const auto kMinus1 = static_cast<QoErr>(-1);
  const char* const kInternal = "internal check: a missing argument or answer place from a caller";
  const char* const kStart =
      "only at start: the install's central-body, orientation or "
      "ephemeris files, read before any command";
  const char* const kUnused = "no site outside its library calls the routine that raises it";
  const char* const kVorlFiles =
      "met by ErrorTexts.AstroVorlFilesNameTheirModulesText, where the VORL parameter file is "
      "installed; the table's program has none, so its VORL commands meet 12200";
  const char* const kPlanetDates =
      "met by ErrorTexts.AstroPlanetDatesOutsideItsFileNameTheFilesText, with the planetary "
      "file open (the table's install has none) and a scenario of dates it does not hold";
  const char* const kTable =
      "raised in the vehicles' path, attitude and report lookups (objects area); POSITION refuses "
      "a time outside the path first (Vehicles 4000 names the time and the span)";
  const char* const kKept =
      "posted by LOAD of a file the program reads on without it (the "
      "object kept with a warning); checked in the Astro*File* tests";
  return {
      {M::Bodies, 100,
       "internal: the orientation lookup's status; earlier dates take the first row"},
      {M::Bodies, 200,
       "internal: the orientation lookup's status; later dates hold the last row, "
       "with a warning naming the file"},
      {M::Bodies, 300, kStart},
      {M::Bodies, 1000, kInternal},
      {M::Bodies, 1001,
       "internal check; also handed back unposted for a scenario file's "
       "TerrainSource of no known format, which a warning names instead"},
      {M::Bodies, 1002,
       "internal: a line of sight that misses the body; the sensor projection "
       "takes the limb"},
      {M::Bodies, 1010, kStart},
      {M::Bodies, 1014, kInternal},
      {M::Bodies, 1015,
       "internal: the geodetic and body-to-body iterations settle for every "
       "finite position"},
      {M::Bodies, 1016,
       "internal check: a frame from a zero position; SETSTATECART refuses it "
       "first (Geometry 1016)"},
      {M::Bodies, 1017,
       "internal check: a frame from a zero velocity; the state commands refuse "
       "such a state first (Orbits 1008)"},
      {M::Bodies, 1018,
       "internal check: a frame from parallel position and velocity; the state "
       "commands refuse such a state first (Orbits 1008)"},
      {M::Bodies, 1027, "internal: a point inside the body, answered as shadow by the lighting"},
      {M::Bodies, 1040,
       "internal: the attitude alignment of two pairs of directions goes on "
       "without it"},
      {M::Bodies, 1047, "internal check: the body registry lives from start to exit"},
      {M::Bodies, 1048, "internal check: the body function table is filled once at start"},
      {M::Bodies, 1050, "internal check: the body function table is filled once at start"},
      {M::Bodies, 1051, "internal check: the body function table is filled once at start"},
      {M::Bodies, 1053, "internal check: every registered body has an ephemeris function"},
      {M::Bodies, 1054,
       "internal check: a system code no body knows; the commands refuse a "
       "system name first (Invalid Coordinate System)"},
      {M::Bodies, 1059, kStart},
      {M::Bodies, 1060,
       "posted by LOAD of a VORL satellite file naming a gravity file whose "
       "sizes are wrong, read on as for 1061"},
      {M::Bodies, 1061, kKept},
      {M::Bodies, 1062,
       "posted by LOAD of a VORL satellite file naming a gravity file with "
       "extra terms, read on as for 1061"},
      {M::Bodies, 1066, "internal: a coefficient the field lacks is taken as 0 by its callers"},
      {M::Bodies, 9003, kStart},
      {M::Bodies, kMinus1, "allocation failure, or a change a body refuses (internal)"},
      {M::Ephemeris, 1002, kStart},
      {M::Ephemeris, 1007,
       "internal check: the scenario file's AstroConstants reader refuses a "
       "value out of range first, naming it"},
      {M::Ephemeris, 1009,
       "internal check: the scenario file's AstroConstants reader refuses a "
       "value out of range first, naming it"},
      {M::Ephemeris, 1011,
       "internal check: the scenario file's AstroConstants reader refuses a "
       "value out of range first, naming it"},
      {M::Ephemeris, 1012,
       "internal check: the scenario file's AstroConstants reader refuses a "
       "value out of range first, naming it"},
      {M::Ephemeris, 1013, "internal check: the nutation term counts are fixed"},
      {M::Ephemeris, 1021, kPlanetDates},
      {M::Ephemeris, 1022, kPlanetDates},
      {M::Ephemeris, 1053, "internal check: the bodies asked of the file are fixed"},
      {M::Ephemeris, 1054, "internal check: a system code no body knows"},
      {M::Ephemeris, 1057, kStart},
      {M::Orbits, 1000, kInternal},
      {M::Orbits, 1001, kInternal},
      {M::Orbits, 1002, kUnused},
      {M::Orbits, 1031, kUnused},
      {M::Orbits, 1032, "internal: the orbit design's period; its callers give a positive one"},
      {M::Orbits, 1033, kUnused},
      {M::Orbits, 1034, kUnused},
      {M::Orbits, 1035, kUnused},
      {M::Orbits, 1036, kUnused},
      {M::Orbits, 1037,
       "internal: the apogee of a perigee radius, used to sort vehicles and "
       "catalogue entries, which go on without it"},
      {M::Orbits, 1042, kUnused},
      {M::Orbits, 1055, "window only: the orbit page's element type in a system"},
      {M::Orbits, 1056, "window only: the orbit page's element types"},
      {M::Orbits, kMinus1, "internal: no command or file gives Delaunay elements"},
      {M::Geometry, 8,
       "not a refusal: a coverage point whose dilution of precision has no "
       "solution has no value"},
      {M::Geometry, 55,
       "not a refusal: a facility on terrain that does not cover it keeps "
       "altitude 0"},
      {M::Geometry, 1000, kInternal},
      {M::Geometry, 1001, kInternal},
      {M::Geometry, 1008,
       "only at start: a central-body file's orbit (posted, the body loads); "
       "else the orbit design is given checked elements"},
      {M::Geometry, 1015,
       "internal: the density, Lambert and orbit design iterations settle "
       "for the inputs their callers give"},
      {M::Geometry, 1021, kTable},
      {M::Geometry, 1022, kTable},
      {M::Geometry, 1023, "internal check: a sun angle of a vector of zero length"},
      {M::Geometry, 1028, "internal: the eclipse search's answer for a span with no intervals"},
      {M::Geometry, 1030,
       "internal: the orbit design for constraints and catalogue filters, "
       "given checked elements"},
      {M::Geometry, 1032,
       "internal: the orbit design for constraints and catalogue filters, "
       "given checked elements"},
      {M::Geometry, 1033,
       "internal: the orbit design for constraints and catalogue filters, "
       "given checked elements"},
      {M::Geometry, 1038,
       "internal: the orbit design for constraints and catalogue filters, "
       "given checked elements"},
      {M::Geometry, 1040, "internal: the Lambert transfer of the missile trajectory search"},
      {M::Geometry, 1041, "internal: the repeat ground track design, given checked values"},
      {M::Geometry, 1042, "internal: the repeat ground track design, given checked values"},
      {M::Geometry, 1043, "internal: the sun-synchronous design, given checked values"},
      {M::Geometry, 1044,
       "only from a missile's ballistic trajectory (its window or file); no "
       "command sets one"},
      {M::Geometry, 1045,
       "only from a missile's ballistic trajectory (its window or file); no "
       "command sets one"},
      {M::Geometry, 1056, "internal check: the route methods are fixed by the route readers"},
      {M::Geometry, 1058, "internal check: the attitude samples that hold a time"},
      {M::Geometry, 1063, "internal: the density model's range, answered to the drag forces"},
      {M::Geometry, 1064, "internal: the density model's range, answered to the drag forces"},
      {M::Geometry, 1065,
       "only from a missile's ballistic trajectory (its window or file); no "
       "command sets one"},
      {M::Geometry, static_cast<QoErr>(-999999),
       "internal: the swath projection's limb, where the swath is cut"},
      {M::Propagators, 5,
       "LIFETIME answers an unreadable solar flux file in its reply, naming "
       "the file: no refusal"},
      {M::Propagators, 1000, kInternal},
      {M::Propagators, 1001, "window only: Cancel in the propagation's progress window"},
      {M::Propagators, 1008, kKept},
      {M::Sgp4, 1000, kInternal},
      {M::Sgp4, 1001, kInternal},
      {M::Vorl, 4000,
       "internal check: the time grid of a span; the state commands refuse a bad "
       "step first"},
      {M::Vorl, 12100, kInternal},
      {M::Vorl, 12201, kVorlFiles},
      {M::Vorl, 12202, kKept},
      {M::Vorl, 12203, "only while a VORL run's progress display takes a second command"},
      {M::Terrain, 52, kKept},
      {M::Terrain, 1000, kKept},
      {M::Terrain, 1001, "window only: the terrain window, for a file its list holds"},
      {M::Terrain, 9001, kKept},
      {M::Terrain, 80000001,
       "internal: a grid request outside a file; the registry asks only "
       "files that cover"},
      {M::Terrain, 80000003,
       "not a refusal: a height outside the terrain is no height "
       "(altitude 0)"},
      {M::Terrain, 80000004,
       "not a refusal: a height among void posts is no height "
       "(altitude 0)"},
  };
}

}  // namespace

Area AstroArea() {
  using M = QoErrModule;
  return {"astro",
          {M::Bodies, M::Ephemeris, M::Orbits, M::Geometry, M::Propagators, M::Sgp4, M::Vorl,
           M::Terrain},
          AstroSetUp,
          AstroRows,
          AstroUnmet};
}

TEST_F(ErrorTexts, AstroRefusalsNameTheirModulesText) { RunArea(*this, AstroArea()); }

// The numerical propagator with its parameter file installed: an ephemeris block it has no file
// for, and a gravity file a satellite file names that is not there. (The table's own program
// has no parameter file, so there the same commands meet the parameter file's refusal.)
TEST_F(ErrorTexts, AstroVorlFilesNameTheirModulesText) {
  namespace fs = std::filesystem;
  // read afresh from this program's files, and forgotten after
  QoVorlEphemReset();
  struct Forget {
    ~Forget() { QoVorlEphemReset(); }
  } forget;
  const std::string vorl = dir + "/../VORL";
  fs::create_directories(vorl);
  fs::copy_file(std::string(PYX_SOURCE_DATA_DIR) + "/VORL/PARAMETERS.DAT",
                vorl + "/PARAMETERS.DAT");
  // the blocks, the one of 2055 damaged
  fs::create_directories(vorl + "/lendian");
  for (const auto& e : fs::directory_iterator(std::string(PYX_SOURCE_DATA_DIR) + "/VORL/lendian"))
    if (e.path().filename() != "eph24.dat")
      fs::create_symlink(e.path(), vorl + "/lendian/" + e.path().filename().string());
  std::ofstream(vorl + "/lendian/eph24.dat") << "short";
  const std::string span = "\"1 Jul 2055 12:00:00.00\" \"1 Jul 2055 13:00:00.00\" 60 ";
  const std::string elements = "J2000 \"1 Jul 2055 12:00:00.00\" 7000000 0.01 45 0 0 0";
  ASSERT_EQ(Cmd("SETEPOCH * \"1 Jan 2045 00:00:00.00\"\n"), "");
  // a run that goes well, saved and read back without its points
  const std::string state =
      "\"1 Jul 2044 12:00:00.00\" \"1 Jul 2044 13:00:00.00\" 60 J2000 "
      "\"1 Jul 2044 12:00:00.00\" 7000000 0.01 45 0 0 0\n";
  ASSERT_EQ(Cmd("NEW / */Satellite v\nSETSTATECLASSICAL */Satellite/v VORL " + state +
                "SAVE / */Satellite/v " + dir + "\nUNLOAD / */Satellite/v\n"),
            "");
  std::string text = SavedWithoutPoints(*this, "v");
  const size_t at = text.find("    TimeStep");
  ASSERT_NE(at, std::string::npos) << text;
  // the file naming a gravity file that is not there, and one whose sizes are none
  Write("v.sa", std::string(text).insert(at, "    GravityFile         " + dir + "/none.grv\n"));
  fs::create_directories(dir + "/sizes");
  Write("bad.grv", "EGM\n-1 -1\n");
  Write("sizes/v.sa", text.insert(at, "    GravityFile         " + dir + "/bad.grv\n"));
  // a satellite file of the J2 propagator whose orbit is no ellipse
  ASSERT_EQ(Cmd("NEW / */Satellite j2\nSETSTATECLASSICAL */Satellite/j2 J2Perturbation " + state +
                "SAVE / */Satellite/j2 " + dir + "\nUNLOAD / */Satellite/j2\n"),
            "");
  Write("j2.sa", std::regex_replace(SavedWithoutPoints(*this, "j2"),
                                    std::regex("Eccentricity +[^\n]*"), "Eccentricity 1.5"));
  for (const Row& r : std::vector<Row>{
           {"SETSTATECLASSICAL */Satellite/s VORL " + span + elements, QoErrModule::Vorl, 12201,
            "VORL/lendian/eph24.dat"},
           {"SETSTATECLASSICAL */Satellite/s VORL \"1 Jul 2060 12:00:00.00\" "
            "\"1 Jul 2060 13:00:00.00\" 60 J2000 \"1 Jul 2060 12:00:00.00\" 7000000 0.01 45 0 0 0",
            QoErrModule::Vorl, 12201, "1 Jul 2060 12:00:00.00"},
       }) {
    SCOPED_TRACE(r.cmd);
    Expect(r, Run(r.cmd));
  }
  // files whose path cannot be made load with a warning, the vehicle without a path
  const std::string j2 = std::string(kScPath) + "/Satellite/j2";
  for (const Row& r : std::vector<Row>{
           {"LOAD / */Satellite " + dir + "/v.sa", QoErrModule::Bodies, 1061, dir + "/none.grv"},
           {"LOAD / */Satellite " + dir + "/v.sa", QoErrModule::Vorl, 12202, dir + "/none.grv"},
           {"LOAD / */Satellite " + dir + "/sizes/v.sa", QoErrModule::Bodies, 1060,
            dir + "/bad.grv"},
           {"LOAD / */Satellite " + dir + "/j2.sa", QoErrModule::Propagators, 1008, j2},
       }) {
    SCOPED_TRACE(r.cmd);
    Cmd("UNLOAD / */Satellite/v\nUNLOAD / */Satellite/j2\n");
    ExpectPostedAndKept(r, Run(r.cmd));
  }
}

// A scenario file naming a central body there is none of, and terrain files that cannot be
// read: the scenario loads on the body it had and without the terrain, and the posts say which
// body or file, in the words of the module that raised the code.
// A planet on the planetary file asked for dates the file does not hold: the access to it and
// its report are refused, their cause in the file's words (before or after its data) with the
// planet named.
TEST_F(ErrorTexts, AstroPlanetDatesOutsideItsFileNameTheFilesText) {
  PYX_NEED_PLANET_EPHEMERIS();
  int32_t record = 0;
  QoErr e = 0;
  QoAsJplOpen(pyxtest::PlanetEphemerisFile().c_str(), &record, e);
  ASSERT_EQ(e, 0u);
  struct Closed {
    ~Closed() {
      QoErr ce = 0;
      QoAsJplClose(ce);  // as the table's install has it
    }
  } closed;
  const std::string mars = std::string(kScPath) + "/Planet/Mars";
  // the planet's shipped report style
  std::filesystem::create_directories(dir + "/../PyxData/Styles/Planet");
  std::filesystem::copy_file(
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Planet/Cartesian_Position.rst",
      dir + "/../PyxData/Styles/Planet/Cartesian_Position.rst");
  ASSERT_EQ(Cmd("NEW / */Planet Mars\nNEW / */Facility g\nSETEPOCH */ \"1 Jul 1905 12:00:00.00\"\n"
                "SETTIMEPERIOD */ \"1 Jul 1905 12:00:00.00\" \"2 Jul 1905 12:00:00.00\"\n"),
            "");
  Expect({"ACCESS */Facility/f */Planet/Mars", QoErrModule::Ephemeris, 1021, mars},
         Run("ACCESS */Facility/f */Planet/Mars"));
  // its report: refused, not rows of zeros
  const std::string report = "GETREPORT */Planet/Mars \"Cartesian Position\"";
  Expect({report, QoErrModule::Ephemeris, 1021, mars}, Run(report));
  ASSERT_EQ(Cmd("SETEPOCH */ \"1 Jul 2095 12:00:00.00\"\n"
                "SETTIMEPERIOD */ \"1 Jul 2095 12:00:00.00\" \"2 Jul 2095 12:00:00.00\"\n"),
            "");
  Expect({"ACCESS */Facility/g */Planet/Mars", QoErrModule::Ephemeris, 1022, mars},
         Run("ACCESS */Facility/g */Planet/Mars"));
  Expect({report, QoErrModule::Ephemeris, 1022, mars}, Run(report));
}

TEST_F(ErrorTexts, AstroScenarioFileNamesItsBodyAndTerrain) {
  ASSERT_EQ(Cmd("SAVE / * " + dir + "\n"), "");
  std::stringstream saved;
  saved << std::ifstream(dir + "/sc.sc").rdbuf();
  const std::string good = saved.str();
  const size_t body = good.find("PrimaryBody"), end = good.find("END CentralBody");
  ASSERT_TRUE(body != std::string::npos && end != std::string::npos) << good;
  // the scenario's file, changed, in a folder of its own (a scenario is read from the file
  // its name gives)
  auto write = [&](const std::string& folder, const std::string& text) {
    std::filesystem::create_directories(dir + "/" + folder);
    Write(folder + "/sc.sc", text);
    return "LOAD / Scenario " + dir + "/" + folder + "/sc.sc";
  };
  auto terrain = [&](const std::string& folder, const std::string& line) {
    std::string text = good;
    return write(folder, text.insert(text.find("END CentralBody"), "    " + line + "\n"));
  };
  std::string vulcan = good;
  vulcan.replace(body, good.find('\n', body) - body, "PrimaryBody Vulcan");
  Write("junk.dte", std::string(1024, 'x'));
  Write("junk.dem", "no terrain here\n");
  Write("DMED", "no terrain here\n");
  Write("junk.hdr", "no terrain here\n");
  for (const Row& r : std::vector<Row>{
           {write("vulcan", vulcan), QoErrModule::Bodies, 1046, "Vulcan"},
           {terrain("muse", "TerrainSource MUSE " + dir + "/junk.dte"), QoErrModule::Terrain, 52,
            dir + "/junk.dte"},
           {terrain("dem", "TerrainSource DEM " + dir + "/junk.dem"), QoErrModule::Terrain, 9001,
            dir + "/junk.dem"},
           {terrain("nima", "TerrainSource NIMA " + dir + "/DMED"), QoErrModule::Terrain, 1000,
            dir + "/DMED"},
           {terrain("qrv", "TerrainSource QRV " + dir + "/junk.hdr"), QoErrModule::Terrain, 1000,
            "no reader of QRV World Terrain terrain is installed"},
           {terrain("none", "TerrainSource DEM " + dir + "/none.dem"), QoErrModule::Terrain, 9001,
            dir + "/none.dem"},
       }) {
    SCOPED_TRACE(r.cmd);
    Cmd("UNLOAD / *\n");
    ExpectPostedAndKept(r, Run(r.cmd));
  }
  // a format no reader has: the terrain is left out, and a warning says which and why
  Cmd("UNLOAD / *\n");
  const pyxtest::MessageTap tap;
  const Said foo = Run(terrain("foo", "TerrainSource FOO " + dir + "/junk.dem"));
  EXPECT_EQ(foo.cause, "(no failure post)") << Shown(foo);
  const std::string warned =
      "TerrainSource FOO: no terrain format has that name (the formats "
      "are MUSE, DEM, NIMA, QRV); " +
      dir + "/junk.dem is not used";
  EXPECT_EQ(std::count(pyxtest::Told().begin(), pyxtest::Told().end(), warned), 1);
}

}  // namespace rmt_error_texts
