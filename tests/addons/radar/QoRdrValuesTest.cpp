// The radar's wavelength, PRFs and losses through the commands and the ".rd" reader: each
// impossible value is refused with a message naming it, and the radar, saved before and
// after, is the same file byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/TempFolder.h"
#include "RadarWorld.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestSave.h"

namespace rdrworld {
namespace {

class RadarValues : public World {
 protected:
  pyxtest::TempFolder dir;
  std::string Saved() {
    QoErr e = 0;
    std::string text = pyxtest::SavedFile(radar, dir.path(), "r1.rd", e);
    EXPECT_EQ(e, 0u);
    return text;
  }
  static std::string AllPosts() {
    std::string s;
    for (const auto& p : pyxtest::Posts()) s += p.text + "\n";
    return s;
  }
};

TEST_F(RadarValues, CommandsRefuseEachImpossibleValueNamingItAndChangeNothing) {
  struct Bad {
    const char* command;  // the radar's path goes after the first word
    const char* said;
  };
  // the connection's units are metres and hertz
  const Bad kBad[] = {
      {"SETRDRDEFN| MONOSTATIC 45 WAVE 0",
       "SETRDRDEFN MONOSTATIC wavelength 0 is refused: it must be at least 1e-06 m"},
      {"SETRDRDEFN| MONOSTATIC 45 WAVE -0.2", "wavelength -0.2 is refused"},
      {"SETRDRDEFN| MONOSTATIC 45 FREQ -3e9", "wavelength -0.099930819"},
      {"SETRDRDEFN| MONOSTATIC 45 FREQ 0", "wavelength inf is refused"},
      {"SETRDRSYSTEM| TRANSLINELOSS 3",
       "SETRDRSYSTEM TRANSLINELOSS 3 is refused: it must be at least -100 and at most 0 dB"},
      {"SETRDRSYSTEM| ANTOHMICLOSS -200", "SETRDRSYSTEM ANTOHMICLOSS -200 is refused"},
      {"SETRDRSEARCHTRACK| FIXEDPRF PRF -1000",
       "SETRDRSEARCHTRACK PRF -1000 is refused: it must be at least 1e-06 Hz"},
      {"SETRDRSEARCHTRACK| FIXEDPRF PRF 0", "SETRDRSEARCHTRACK PRF 0 is refused"},
      {"SETRDRSAR| PULSEREP -5", "SETRDRSAR PULSEREP -5 is refused"},
      // the constraint refusal names the value as well as the word
      {"SETCONSTRAINT| MINSINGLEPULSE 500", "SETCONSTRAINT MINSINGLEPULSE 500 is refused"},
      // the antenna's lobe gains have the physical range of every decibel value
      {"SETANTENNA| PENCILBEAM 1e300 -10 5 90 OFF",
       "SETANTENNA PENCILBEAM main lobe gain 1e+300 is refused: it must be at least -300 and at "
       "most 300 dB"},
      {"SETANTENNA| RECTANGULARPATTERN 30 -400 720 720",
       "SETANTENNA RECTANGULARPATTERN side lobe gain -400 is refused"},
  };
  const std::string before = Saved();
  ASSERT_FALSE(before.empty());
  for (const Bad& b : kBad) {
    const std::string c = b.command;
    const size_t bar = c.find('|');
    const std::string line = c.substr(0, bar) + " " + Rel(radar) + c.substr(bar + 1) + "\n";
    pyxtest::Posts().clear();
    EXPECT_EQ(Say(line), "NACK") << line;
    EXPECT_TRUE(pyxtest::Posted(b.said)) << line << AllPosts();
    EXPECT_TRUE(pyxtest::Posted(radar)) << line << AllPosts();
    EXPECT_EQ(Saved(), before) << line;
  }
  // the edges are values
  EXPECT_EQ(Say("SETRDRSYSTEM " + Rel(radar) + " TRANSLINELOSS 0\n"), "ACK");
  EXPECT_EQ(Say("SETRDRSYSTEM " + Rel(radar) + " ANTOHMICLOSS -100\n"), "ACK");
  EXPECT_EQ(Say("SETRDRDEFN " + Rel(radar) + " MONOSTATIC 45 WAVE 1e-6\n"), "ACK");
  EXPECT_DOUBLE_EQ(R(radar)->system->wavelength, 1e-6);
}

TEST_F(RadarValues, TheReaderRefusesWhatTheCommandsRefuseNamingTheLine) {
  // the saved file under another name, so that it loads beside the radar
  std::string good = Saved();
  const size_t name = good.find("Name");
  ASSERT_NE(name, std::string::npos);
  good.replace(name, good.find('\n', name) - name, "Name r9");
  struct Bad {
    const char* from;  // a line of the saved file
    const char* to;    // put in its place
    const char* said;
  };
  const Bad kBad[] = {
      {"\t\tWavelength\t\t", "\t\tWavelength\t\t0\n#",
       "Wavelength 0 is refused: it must be at least 1e-06 m"},
      {"\t\tWavelength\t\t", "\t\tWavelength\t\t-0.1\n#", "Wavelength -0.1 is refused"},
      {"\t\tRcvTranLineLoss\t\t", "\t\tRcvTranLineLoss\t\t3\n#",
       "RcvTranLineLoss 3 is refused: it must be at least -100 and at most 0 dB"},
      {"\t\tAntennaOhmicLoss\t\t", "\t\tAntennaOhmicLoss\t\t-101\n#",
       "AntennaOhmicLoss -101 is refused"},
      {"\t\tPRF\t\t", "\t\tPRF\t\t-1000\n#", "PRF -1000 is refused: it must be at least 1e-06 Hz"},
      {"\t\tMainLobeGain", "\t\tMainLobeGain  1e300\n#",
       "MainLobeGain 1e+300 is refused: it must be at least -300"},
  };
  for (const Bad& b : kBad) {
    std::string text = good;
    const size_t at = text.find(b.from);
    ASSERT_NE(at, std::string::npos) << b.from;
    text.replace(at, std::string(b.from).size(), b.to);
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    pyxtest::TempFolder other;
    other.write("r9.rd", text);
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("LOAD / " + Rel(fac) + "/Radar " + (other / "r9.rd") + "\n"), "NACK") << b.to;
    EXPECT_TRUE(pyxtest::Posted(b.said)) << b.to << AllPosts();
    EXPECT_TRUE(pyxtest::Posted("line " + std::to_string(line) + ":")) << b.to << AllPosts();
    EXPECT_TRUE(pyxtest::Posted("r9.rd")) << b.to << AllPosts();
    QoErr e = 0;
    EXPECT_EQ(QoUtGetInstData((fac + "/Radar/r9").c_str(), e), 0u) << b.to;
  }
  // the file as saved reads back
  pyxtest::TempFolder same;
  same.write("r9.rd", good);
  EXPECT_EQ(Say("LOAD / " + Rel(fac) + "/Radar " + (same / "r9.rd") + "\n"), "ACK") << AllPosts();
}

}  // namespace
}  // namespace rdrworld
