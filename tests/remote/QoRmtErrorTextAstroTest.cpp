// The refusals of bodies, ephemeris, orbits, geometry, propagators, terrain, an area of the table
// of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RmtErrorTexts.h"

namespace rmt_error_texts {

namespace {

const std::string kAstroSpan = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
const std::string kAstroEpoch = "J2000 \"1 Jul 2007 12:00:00.00\" ";

void AstroSetUp(ErrorTexts& t) {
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

}  // namespace rmt_error_texts
