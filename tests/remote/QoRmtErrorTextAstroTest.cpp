// The refusals of bodies, ephemeris, orbits, geometry, propagators, terrain, an area of the table
// of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RmtErrorTexts.h"
#include "astro/propagators/vorl/QoVorl.h"

namespace rmt_error_texts {

namespace {

const std::string kAstroSpan = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
const std::string kAstroEpoch = "J2000 \"1 Jul 2007 12:00:00.00\" ";

// The vehicle saved in t.dir and read back without its points, so that a load propagates it;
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
  ASSERT_EQ(t.Cmd("NEW / */Aircraft a\n"), "");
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
      {"SETSTATEGREATARC */Aircraft/a " + dir + "/stop.gta", QoErrModule::Geometry,
       static_cast<QoErr>(-1), "stop.gta"},
      {"SETSTATECART */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch + "7000000 0 0 7000 0 0",
       QoErrModule::Orbits, 1008, "eccentricity 1"},
      {"SETSTATECART */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch + "0 0 0 0 7000 0",
       QoErrModule::Geometry, 1016, "0 0 0"},
      {"SETCENTRALBODY * Vulcan", QoErrModule::Bodies, 1046, "Vulcan"},
      {classical + "7000000 1.5 45 0 0 0", QoErrModule::Orbits, 1008, "1.5"},
      {classical + "7000000 0.01 200 0 0 0", QoErrModule::Orbits, 1038, "200"},
      {classical + "-7000000 0.01 45 0 0 0", QoErrModule::Orbits, 1030, "-7000000"},
      {"SETSTATEEQUI */Satellite/s TwoBody " + kAstroSpan + kAstroEpoch +
           "7000000 0.9 0.9 0 0 0 Posigrade",
       QoErrModule::Orbits, 1015, sat},
      {"SETSTATECLASSICAL */Satellite/s VORL " + kAstroSpan + kAstroEpoch + "7000000 0.01 45 0 0 0",
       QoErrModule::Vorl, 12200, "VORL/PARAMETERS.DAT"},
      {"SETATTITUDEEULER */Satellite/s \"1 Jul 2007 12:00:00.00\" 112 0 45 0", QoErrModule::Bodies,
       1056, "112"},
      {"SETATTITUDEYPR */Satellite/p \"1 Jul 2007 12:00:00.00\" 112 0 45 0", QoErrModule::Bodies,
       1056, "112"},
  };
}

std::vector<Unmet> AstroUnmet() { return {}; }

}  // namespace

Area AstroArea() { return {"astro", {}, AstroSetUp, AstroRows, AstroUnmet}; }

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
  // a run that goes well, saved with a gravity file that is not there
  const std::string state =
      "\"1 Jul 2044 12:00:00.00\" \"1 Jul 2044 13:00:00.00\" 60 J2000 "
      "\"1 Jul 2044 12:00:00.00\" 7000000 0.01 45 0 0 0\n";
  ASSERT_EQ(Cmd("NEW / */Satellite v\nSETSTATECLASSICAL */Satellite/v VORL " + state +
                "SAVE / */Satellite/v " + dir + "\nUNLOAD / */Satellite/v\n"),
            "");
  std::string text = SavedWithoutPoints(*this, "v");
  const size_t at = text.find("    TimeStep");
  ASSERT_NE(at, std::string::npos) << text;
  Write("v.sa", text.insert(at, "    GravityFile         " + dir + "/none.grv\n"));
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
TEST_F(ErrorTexts, AstroScenarioFileNamesItsBodyAndTerrain) {
  ASSERT_EQ(Cmd("SAVE / * " + dir + "\n"), "");
  std::stringstream saved;
  saved << std::ifstream(dir + "/sc.sc").rdbuf();
  const std::string good = saved.str();
  const size_t body = good.find("PrimaryBody"), end = good.find("END CentralBody");
  ASSERT_TRUE(body != std::string::npos && end != std::string::npos) << good;
  // the scenario's file, changed, in a folder of its own (a scenario is read from the file
  // its name gives)
  auto write = [&](const std::string& folder, std::string text) {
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
}

}  // namespace rmt_error_texts
