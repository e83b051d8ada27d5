// A command file run by the program defines a transmitter on a satellite and a receiver on a
// facility by commands, and the installation's "Link Budget" style over their access reports
// the budget's values: each row against the closed forms of its own range.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../app/AppRun.h"
#include "../../platform/TempFolder.h"

namespace {

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream c(line);
  for (std::string cell; std::getline(c, cell, ',');) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
      cell = cell.substr(1, cell.size() - 2);
    cells.push_back(cell);
  }
  return cells;
}

// A scenario of a day in the report units of the tests, with a facility f and a satellite s1
// in a low orbit.
constexpr char kDay[] =
    "NEW / Scenario sc1\n"
    "SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"
    "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"
    "SETUNITS / km\n"
    "SETUNITS / EPOCHSEC\n"
    "SETREPORTUNITS */ DATE EPOCHSEC\n"
    "NEW / */Facility f\n"
    "NEW / */Satellite s1\n"
    "SETSTATECLASSICAL */Satellite/s1 TwoBody \"0\" \"86400\" "
    "60 J2000 \"0\" 7000 0.001 56 0 30 10\n";
// An S-band downlink of 5 Mb/s BPSK from s1's transmitter t to f's receiver r.
constexpr char kDownlink[] =
    "NEW / */Satellite/s1/Transmitter t\n"
    "NEW / */Facility/f/Receiver r\n"
    "SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK\n";

TEST(CommProgram, TheLinkBudgetStyleReportsTheBudgetOfATransmitterToReceiverAccess) {
  pyxtest::TempFolder tmp;
  const std::string tx = "*/Satellite/s1/Transmitter/t", rx = "*/Facility/f/Receiver/r";
  // an S-band downlink: 7 dBW into 3 dBi, 1 dB lost after the amplifier (EIRP 9 dBW), 5 Mb/s
  // BPSK; a receiver of g/T 5 dB/K behind 0.5 dB of loss; no gas nor rain
  const std::string cmds = std::string(kDay) + kDownlink + "SETXMGAINLOSS " + tx +
                           " Post -1\n"
                           "SETRCPROPS " +
                           rx +
                           " SIMPLE 5 AUTO NONE\n"
                           "SETRCGAINLOSS " +
                           rx +
                           " PRERECEIVE Pre -0.5\n"
                           "GETREPORT " +
                           tx + " \"Link Budget\" " + rx +
                           " \"0\" \"86400\" 120\n"
                           "REPORT " +
                           tx + " SAVEAS \"Link Budget\" " + (tmp / "link.txt") + " " + rx + "\n";
  const auto [run, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  ASSERT_NE((run.out + run.err).find("17 commands, 0 failed"), std::string::npos)
      << run.out << run.err << replies;
  // the header names the style's columns in its order
  const std::vector<std::string> titles = {"Time",
                                           "EIRP",
                                           "Range",
                                           "Prop Loss (dB)",
                                           "Rcvd. Frequency",
                                           "Rcvd. Iso. Power",
                                           "Flux Density (dB(W/m^2))",
                                           "g/T (dB/K)",
                                           "C/No (dB)",
                                           "Bandwidth",
                                           "C/N (dB)",
                                           "Eb/No (dB)",
                                           "BER"};
  std::istringstream in(replies);
  std::map<std::string, size_t> at;
  int rows = 0, offKilohertz = 0;
  const double c = 299792458.0, f = 2.25e9, k = 1.380658e-23;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("GETREPORT", 0) == 0) continue;
    const std::vector<std::string> cells = Cells(line);
    if (at.empty()) {
      if (cells.size() != titles.size() || cells[0].rfind("Time", 0) != 0) continue;
      // in the report's units: seconds from the epoch, dBW, km and GHz
      EXPECT_EQ(cells[0], "Time (EpSec)");
      EXPECT_EQ(cells[2], "Range (km)");
      EXPECT_EQ(cells[5], "Rcvd. Iso. Power (dBW)");
      EXPECT_EQ(cells[9], "Bandwidth (GHz)");
      for (size_t i = 0; i < cells.size(); ++i)
        for (const std::string& t : titles)
          if (cells[i].rfind(t, 0) == 0 && !at.count(t)) {
            at[t] = i;
            break;
          }
      ASSERT_EQ(at.size(), titles.size()) << line;
      for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(at[titles[i]], i) << titles[i];
      continue;
    }
    if (cells.size() != titles.size() || line[0] == '"') continue;
    auto v = [&](const char* t) { return std::stod(cells[at[t]]); };
    const double range = v("Range") * 1000;  // km
    ASSERT_GT(range, 500e3) << line;
    ASSERT_LT(range, 5000e3) << line;
    const double fsl = 20 * std::log10(c / (4 * M_PI * range * f));
    const double iso = 9.0 + fsl;
    const double cno = iso - 0.5 + 5.0 - 10 * std::log10(k);
    const double cn = cno - 10 * std::log10(5e6);
    const double ber = std::max(0.5 * std::erfc(std::sqrt(std::pow(10.0, cn / 10))), 1e-25);
    // the columns' formats: three decimals, the bandwidth six, BER three digits
    EXPECT_NEAR(v("EIRP"), 9.0, 5e-4) << line;
    EXPECT_NEAR(v("Prop Loss (dB)"), fsl, 2e-3) << line;
    EXPECT_NEAR(v("Rcvd. Iso. Power"), iso, 2e-3) << line;
    EXPECT_NEAR(v("Flux Density (dB(W/m^2))"), iso + 10 * std::log10(4 * M_PI * f * f / (c * c)),
                2e-3)
        << line;
    EXPECT_NEAR(v("g/T (dB/K)"), 5.0, 5e-4) << line;
    EXPECT_NEAR(v("C/No (dB)"), cno, 2e-3) << line;
    EXPECT_NEAR(v("C/N (dB)"), cn, 2e-3) << line;
    EXPECT_NEAR(v("Eb/No (dB)"), cn, 2e-3) << line;  // B equals the data rate for BPSK
    EXPECT_NEAR(v("BER"), ber, 0.01 * ber) << line;
    // the Doppler shift of a low orbit at S band stays under 60 kHz
    EXPECT_NEAR(v("Rcvd. Frequency"), 2.25, 60e3 / 1e9) << line;  // GHz
    // in the default unit the Doppler column keeps its hertz: nine decimals of GHz
    const std::string& freq = cells[at["Rcvd. Frequency"]];
    ASSERT_NE(freq.find('.'), std::string::npos) << line;
    EXPECT_EQ(freq.size() - freq.find('.') - 1, 9u) << line;
    const double hz = std::round(v("Rcvd. Frequency") * 1e9);
    if (std::fmod(hz, 1000.0) != 0.0) ++offKilohertz;
    EXPECT_NEAR(v("Bandwidth"), 0.005, 1e-9) << line;
    ++rows;
  }
  EXPECT_FALSE(at.empty()) << replies.substr(0, 3000);
  EXPECT_GT(rows, 20) << replies.substr(0, 3000);
  EXPECT_GT(offKilohertz, rows / 2);
  // the report's title says which constraints its receiver keeps
  const std::string text = pyxtest::TempFolder::read(tmp / "link.txt");
  EXPECT_NE(
      text.find(
          "Link Budget (the receiver's own constraints apply: of its parent it takes the line of "
          "sight only)"),
      std::string::npos)
      << text.substr(0, 600);
}

// The installation's "Link Budget" style with the transmitter's power and two antenna pointing
// terms added after EIRP, as a user style of its own. A medium transmitter has a power, but
// neither a simple receiver nor a transmitter without a pointed antenna has those angles.
std::string LinkStyleAsking(const std::vector<std::string>& extra) {
  std::string style = pyxtest::TempFolder::read(std::string(PYX_SOURCE_DATA_DIR) +
                                                "/PyxData/Styles/Access/Link_Budget.rst");
  const size_t eirp = style.find("Link Information-EIRP");
  const size_t begin = style.rfind("BEGIN Element", eirp);
  const size_t end = style.find("END Element", eirp) + std::string("END Element").size();
  const std::string block = style.substr(begin, end - begin);
  std::string added;
  for (const std::string& name : extra) {
    std::string b = block;
    for (size_t at = b.find("EIRP"); at != std::string::npos; at = b.find("EIRP", at + name.size()))
      b.replace(at, 4, name);
    added += "\n" + b;
  }
  style.insert(end, added);
  for (size_t at = style.find("Link Budget"); at != std::string::npos;
       at = style.find("Link Budget", at))
    style.replace(at, 11, "Link Extras");
  const size_t n = style.find("NumElements");
  const size_t eol = style.find('\n', n);
  style.replace(n, eol - n, "NumElements\t\t" + std::to_string(13 + extra.size()));
  return style;
}

TEST(CommProgram, ALinkReportHeaderAndRowsAgreeWhenTheStyleAsksForTermsTheLinkLacks) {
  pyxtest::TempFolder tmp;
  std::filesystem::create_directories(tmp / "data/pyx/Styles/Access");
  tmp.write("data/pyx/Styles/Access/Link_Extras.rst",
            LinkStyleAsking({"Xmtr Power", "Xmtr Azimuth", "Rcvr Elevation"}));
  const std::string tx = "*/Satellite/s1/Transmitter/t", rx = "*/Facility/f/Receiver/r";
  const std::string cmds = std::string(kDay) + kDownlink + "SETRCPROPS " + rx +
                           " SIMPLE 5 AUTO NONE\n"
                           "GETREPORT " +
                           tx + " \"Link Extras\" " + rx + " \"0\" \"86400\" 120\n";
  const auto [run, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  ASSERT_NE((run.out + run.err).find("14 commands, 0 failed"), std::string::npos)
      << run.out << run.err << replies;
  // the terms the link has, in the style's order; the two angles it lacks are not among them
  const std::vector<std::string> titles = {"Time (EpSec)",
                                           "EIRP (dBW)",
                                           "Xmtr Power (dBW)",
                                           "Range (km)",
                                           "Prop Loss (dB)",
                                           "Rcvd. Frequency (GHz)",
                                           "Rcvd. Iso. Power (dBW)",
                                           "Flux Density (dB(W/m^2))",
                                           "g/T (dB/K)",
                                           "C/No (dB)",
                                           "Bandwidth (GHz)",
                                           "C/N (dB)",
                                           "Eb/No (dB)",
                                           "BER"};
  std::istringstream in(replies);
  bool header = false;
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> cells = Cells(line);
    if (!header) {
      if (line.rfind("\"Time", 0) != 0) continue;
      EXPECT_EQ(cells, titles) << line;
      header = true;
      continue;
    }
    if (line.empty() || line.rfind("GETREPORT", 0) == 0) continue;
    ASSERT_EQ(cells.size(), titles.size()) << line;
    for (size_t i = 0; i < cells.size(); ++i)
      EXPECT_FALSE(cells[i].empty()) << titles[i] << ": " << line;
    EXPECT_NEAR(std::stod(cells[1]), 10.0, 5e-4) << line;  // EIRP: 7 dBW into 3 dBi
    EXPECT_NEAR(std::stod(cells[2]), 7.0, 5e-4) << line;   // the amplifier's power
    const double range = std::stod(cells[3]);
    EXPECT_GT(range, 500) << line;
    EXPECT_LT(range, 5000) << line;
    ++rows;
  }
  EXPECT_TRUE(header) << replies.substr(0, 3000);
  EXPECT_GT(rows, 20) << replies.substr(0, 3000);
}

// A user's style `name` of the class (Access or Chain) of the given link elements (name, unit
// type), each value written with ten significant digits; the independent time first.
std::string LinkStyle(const std::string& cls, const std::string& name,
                      const std::vector<std::pair<std::string, int>>& elements) {
  std::string s =
      "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\t" + name + "\n\nBEGIN ClassId\n\tClass\t\t" + cls +
      "\nEND ClassId\n\nBEGIN Header\n\tStyleType\t\t0\n\tTitle\t\t" + name +
      "\n\tDate\t\tNo\n"
      "\tName\t\tYes\n\tNumSections\t\t1\nEND Header\n\nBEGIN Section\n\tName\t\tSection 1\n"
      "\tClassName\t\t" +
      cls +
      "\n\tNameInTitle\t\tNo\n\tExpandMethod\t\t0\n\tPropMask\t\t2\n"
      "\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLines\t\t1\n\nBEGIN Line\n"
      "\tName\t\tLine 1\n\tNumElements\t\t" +
      std::to_string(elements.size() + 1) + "\n\n";
  auto element = [&](const std::string& el, int unit, bool indep) {
    s += "BEGIN Element\n\tName\t\tLink Information-" + el + "\n";
    if (indep) s += "\tIsIndepVar\t\tYes\n";
    s += "\tIndepVarName\t\tTime\n\tTitle\t\t" + el + "\n\tService\t\tLinkInfo\n\tElement\t\t" +
         el + "\n";
    if (!indep) s += "\tFormat\t\t%.10g\n";
    s += "\tDataType\t\t0\n\tUnitType\t\t" + std::to_string(unit) +
         "\n\tUseScenUnits\t\tYes\nEND Element\n\n";
  };
  element("Time", 2, true);
  for (const auto& [name, unit] : elements) element(name, unit, false);
  return s + "END Line\nEND Section\nEND ReportStyle\n";
}

// The style, as LinkStyle makes it, among the user's styles of the run in `tmp`.
void WriteLinkStyle(const pyxtest::TempFolder& tmp, const std::string& cls, const std::string& name,
                    const std::vector<std::pair<std::string, int>>& elements) {
  std::string file = name;
  for (char& ch : file)
    if (ch == ' ') ch = '_';
  std::filesystem::create_directories(tmp / ("data/pyx/Styles/" + cls));
  tmp.write("data/pyx/Styles/" + cls + "/" + file + ".rst", LinkStyle(cls, name, elements));
}

// The commands of a day over a ground uplink facility g, a satellite s1 that relays, and a
// ground receiver facility f, and the "Relay Budget" report of the chain up -> sr -> x -> r:
// `uplink` makes g's transmitter up; the satellite's receiver sr, its re-transmitter x and
// the ground receiver r get the property words given, and `more` follows them.
std::string RelayDay(const std::string& uplink, const std::string& sr, const std::string& x,
                     const std::string& r, const std::string& more = "") {
  return std::string(kDay) +
         "NEW / */Facility g\n"
         "SETPOSITION */Facility/g Geodetic 10 5 0\n" +
         uplink +
         "NEW / */Satellite/s1/Receiver sr\n"
         "NEW / */Facility/f/Receiver r\n"
         "SETRCPROPS */Satellite/s1/Receiver/sr " +
         sr +
         "\n"
         "NEW / */Satellite/s1/Transmitter x\n"
         "SETXMPROPS */Satellite/s1/Transmitter/x " +
         x +
         "\n"
         "SETRCPROPS */Facility/f/Receiver/r " +
         r + "\n" + more +
         "NEW / */Chain c\nADDOBJECT */Chain/c Facility/g/Transmitter/up\n"
         "ADDOBJECT */Chain/c Satellite/s1/Receiver/sr\n"
         "ADDOBJECT */Chain/c Satellite/s1/Transmitter/x\n"
         "ADDOBJECT */Chain/c Facility/f/Receiver/r\n"
         "GETREPORT */Chain/c \"Relay Budget\" \"0\" \"86400\" 60\n";
}

// The report's header and its rows, each as the cells of the line.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // the column whose title begins with the name followed by a blank or the end, or -1
  int Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i].rfind(name, 0) == 0 &&
          (header[i].size() == name.size() || header[i][name.size()] == ' '))
        return static_cast<int>(i);
    return -1;
  }
};
Table ReadTable(const std::string& replies) {
  Table t;
  std::istringstream in(replies);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("GETREPORT", 0) == 0) continue;
    const std::vector<std::string> cells = Cells(line);
    if (t.header.empty()) {
      if (line.rfind("\"Time", 0) == 0) t.header = cells;
      continue;
    }
    if (line[0] != '"' && cells.size() == t.header.size()) t.rows.push_back(cells);
  }
  return t;
}

// A bent pipe to a ground receiver whose bandwidth follows the modulation: behind the
// satellite's re-transmitter the signal is still the uplink source's, so the downlink hop
// takes the source modulation's bandwidth and its ratios are computed, for each model of
// re-transmitter.
TEST(CommProgram, ARelayedHopTakesTheBandwidthOfTheSourcesSignal) {
  struct Case {
    const char* model;  // the re-transmitter's SETXMPROPS words
    const char* rcvr;   // the ground receiver's SETRCPROPS words
    const char* more;   // and what else the case sets
  };
  // the complex re-transmitter gets a small dish whose broad beam reaches the ground whatever
  // the satellite's attitude
  const Case cases[] = {{"RETRANS SIMPLE -80 12", "SIMPLE 5 AUTO NONE", ""},
                        {"RETRANS MEDIUM -80 3 10 0.15", "MEDIUM 30 2.5 AUTO LINEAR", ""},
                        {"RETRANS COMPLEX -80 10 0.15", "COMPLEX 1.8 AUTO RIGHTHAND",
                         "SETANTENNA */Satellite/s1/Transmitter/x GAUSSIAN 0.55 0.05\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    pyxtest::TempFolder tmp;
    WriteLinkStyle(tmp, "Chain", "Relay Budget",
                   {{"Bandwidth1", 10},
                    {"Bandwidth2", 10},
                    {"C/No2", 6},
                    {"C/N2", 6},
                    {"Eb/No2", 6},
                    {"C/N1", 6},
                    {"C/N Tot.2", 6}});
    // a 5 Mb/s QPSK uplink (bandwidth 0.5 x 2 x 5e6 / 2 = 2.5 MHz) into a receiver that also
    // follows the modulation
    const std::string cmds = RelayDay(
        "NEW / */Facility/g/Transmitter up\n"
        "SETXMPROPS */Facility/g/Transmitter/up SOURCE MEDIUM 2.1 30 10 5000 QPSK\n",
        "SIMPLE -5 AUTO NONE", c.model, c.rcvr, c.more);
    const auto [run, replies] =
        apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
    ASSERT_NE(
        (run.out + run.err).find(std::to_string(25 + (*c.more ? 1 : 0)) + " commands, 0 failed"),
        std::string::npos)
        << run.out << run.err << replies.substr(0, 2000);
    EXPECT_EQ((run.out + run.err).find("has no link information"), std::string::npos)
        << run.out << run.err;
    const Table t = ReadTable(replies);
    for (const char* name : {"Bandwidth1", "Bandwidth2", "C/No2", "C/N2", "Eb/No2", "C/N1"})
      ASSERT_GE(t.Column(name), 0) << name << ": " << replies.substr(0, 2000);
    ASSERT_GE(t.Column("C/N Tot.2"), 0) << replies.substr(0, 2000);
    auto v = [&](const std::vector<std::string>& row, const char* name) {
      return std::stod(row[size_t(t.Column(name))]);
    };
    int heard = 0;
    for (const std::vector<std::string>& row : t.rows) {
      // the report's frequency unit is GHz
      EXPECT_NEAR(v(row, "Bandwidth1"), 2.5e-3, 1e-12);
      EXPECT_NEAR(v(row, "Bandwidth2"), 2.5e-3, 1e-12);
      // a complex receiver's dish has no gain below the horizon, at the ends of a pass: no
      // signal is the no-value figure, never a zero
      const double cno = v(row, "C/No2");
      if (cno == -1e6) continue;
      ++heard;
      // C/N = C/No / B and Eb/No = C/No / Rb with the source's data rate, after the relay
      EXPECT_NEAR(v(row, "C/N2"), cno - 10 * std::log10(2.5e6), 1e-6) << row[0];
      EXPECT_NEAR(v(row, "Eb/No2"), cno - 10 * std::log10(5e6), 1e-6) << row[0];
      // the total of the two hops: the noise of each adds
      const double x1 = std::pow(10.0, v(row, "C/N1") / 10);
      const double x2 = std::pow(10.0, v(row, "C/N2") / 10);
      EXPECT_NEAR(std::pow(10.0, -v(row, "C/N Tot.2") / 10), 1 / x1 + 1 / x2,
                  1e-8 * (1 / x1 + 1 / x2))
          << row[0];
    }
    EXPECT_GT(heard, 20) << replies.substr(0, 2000);
    // only the ends of the passes go unheard, and only by a dish
    EXPECT_GE(heard + (std::string(c.rcvr).rfind("COMPLEX", 0) == 0 ? 8 : 0),
              static_cast<int>(t.rows.size()));
  }
}

// A source without a modulation (a file naming one that is not registered) gives a receiver
// that follows the modulation no bandwidth behind the relay: the hop cannot be computed, and
// the report is refused rather than given without it (or with zeros for it); the refusal says
// which receiver, which transmitter and why, and the chain's link is computed once.
TEST(CommProgram, ARelayedHopWithoutABandwidthIsNamedNotPrintedAsZeros) {
  pyxtest::TempFolder tmp;
  WriteLinkStyle(tmp, "Chain", "Relay Budget",
                 {{"Bandwidth1", 10}, {"C/N1", 6}, {"Bandwidth2", 10}, {"C/N2", 6}});
  tmp.write("up.x",
            "pyx.v.4.0\nBEGIN Transmitter\nName up\nBEGIN Specs\nModel 0\nisSource 1\n"
            "Frequency 2.1e9\nEIRP 60\nDataRate 5e6\nModulation NOSUCHMODULATION\nEND Specs\n"
            "END Transmitter\n");
  const std::string cmds =
      RelayDay("LOAD / */Facility/g/Transmitter " + (tmp / "up.x") + "\n", "SIMPLE -5 16e6 NONE",
               "RETRANS SIMPLE -80 12", "SIMPLE 5 AUTO NONE");
  const auto [run, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  const std::string said = run.out + run.err;
  ASSERT_NE(said.find("24 commands, 1 failed"), std::string::npos) << said;
  // the refusal: the transmitter's reason, the receiver, the source asked and the hop
  const size_t refused = said.find("cmd: 'GETREPORT */Chain/c \"Relay Budget\"");
  ASSERT_NE(refused, std::string::npos) << said;
  const std::string cause = said.substr(refused, said.find('\n', refused) - refused);
  EXPECT_NE(cause.find("failed: the transmitter has no modulation"), std::string::npos) << cause;
  EXPECT_NE(cause.find("Facility/f/Receiver/r"), std::string::npos) << cause;
  EXPECT_NE(cause.find("follows the signal of \"/Application/PYX/Scenario/sc1/Facility/g/"
                       "Transmitter/up\", which gives none; hop 2"),
            std::string::npos)
      << cause;
  EXPECT_NE(cause.find("data provider LinkInfo"), std::string::npos) << cause;
  // the link is asked of the chain once: the hop is posted once before the refusal
  int posts = 0;
  for (size_t at = said.find("which gives none; hop 2"); at < refused;
       at = said.find("which gives none; hop 2", at + 1))
    ++posts;
  EXPECT_EQ(posts, 1) << said;
  // no rows of the hop before it either, nor zeros for this one
  const Table t = ReadTable(replies);
  EXPECT_TRUE(t.header.empty()) << replies.substr(0, 2000);
  EXPECT_TRUE(t.rows.empty()) << replies.substr(0, 2000);
}

// A transmitter and a receiver on two facilities at one place: the free-space loss of a range
// of 0 is refused at every sample, and the report is refused with the loss's reason and the
// access, not given with a loss of 0 dB and the powers made of it.
TEST(CommProgram, ALinkWhoseFreeSpaceLossIsRefusedIsRefusedNotPrintedAsZeroDecibels) {
  pyxtest::TempFolder tmp;
  const std::string tx = "*/Facility/a/Transmitter/t", rx = "*/Facility/b/Receiver/r";
  std::string cmds;
  for (const std::string& line :
       {std::string("NEW / Scenario sc1"), std::string("SETEPOCH */ \"1 Jul 2026 00:00:00.00\""),
        std::string("SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\""),
        std::string("SETUNITS / EPOCHSEC"), std::string("SETREPORTUNITS */ DATE EPOCHSEC"),
        std::string("NEW / */Facility a"), std::string("NEW / */Facility b"),
        std::string("SETPOSITION */Facility/a GEODETIC 40 -100 0"),
        std::string("SETPOSITION */Facility/b GEODETIC 40 -100 0"),
        std::string("NEW / */Facility/a/Transmitter t"),
        std::string("NEW / */Facility/b/Receiver r"),
        "SETXMPROPS " + tx + " SOURCE MEDIUM 2.25 3 7 5000 BPSK",
        "SETRCPROPS " + rx + " SIMPLE 5 AUTO NONE",
        "GETREPORT " + tx + " \"Link Budget\" " + rx + " \"0\" \"600\" 60"})
    cmds += line + "\n";
  const auto [run, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  const std::string said = run.out + run.err;
  ASSERT_NE(said.find("14 commands, 1 failed"), std::string::npos) << said << replies;
  const size_t refused = said.find("cmd: 'GETREPORT " + tx);
  ASSERT_NE(refused, std::string::npos) << said;
  const std::string cause = said.substr(refused, said.find('\n', refused) - refused);
  EXPECT_NE(cause.find("failed: the range or frequency of the free-space loss is not positive"),
            std::string::npos)
      << cause;
  EXPECT_NE(cause.find("/Access/"), std::string::npos) << cause;
  EXPECT_NE(cause.find("data provider LinkInfo"), std::string::npos) << cause;
  const Table t = ReadTable(replies);
  EXPECT_TRUE(t.header.empty()) << replies.substr(0, 2000);
  EXPECT_TRUE(t.rows.empty()) << replies.substr(0, 2000);
}

// A complex transmitter's default dish (1 m, efficiency 0.55) at 8.4 GHz seen far off its
// boresight: its gain is thousands of dB down, below the smallest linear gain a double holds,
// and the report gives it, the EIRP and the received power as they are, not the no-gain value.
TEST(CommProgram, AComplexTransmittersDishFarOffItsBoresightReportsItsTrueGain) {
  pyxtest::TempFolder tmp;
  WriteLinkStyle(tmp, "Access", "Dish Budget",
                 {{"Xmtr Power", 9},
                  {"Xmtr Gain", 6},
                  {"Xmtr Elevation", 3},
                  {"EIRP", 9},
                  {"Prop Loss", 6},
                  {"Rcvd. Iso. Power", 9}});
  const std::string tx = "*/Satellite/s1/Transmitter/t", rx = "*/Facility/f/Receiver/r";
  const std::string cmds = std::string(kDay) +
                           "NEW / */Satellite/s1/Transmitter t\n"
                           "NEW / */Facility/f/Receiver r\n"
                           "SETXMPROPS " +
                           tx +
                           " SOURCE COMPLEX 8.4 10 20000 BPSK\n"
                           "SETXMGAINLOSS " +
                           tx +
                           " Post -1\n"
                           "SETRCPROPS " +
                           rx +
                           " SIMPLE 5 AUTO NONE\n"
                           "GETREPORT " +
                           tx + " \"Dish Budget\" " + rx + " \"0\" \"86400\" 60\n";
  const auto [run, replies] =
      apptest::RunCommandFile(PYX_TEST_PYX_BIN, tmp, cmds, PYX_SOURCE_DATA_DIR);
  ASSERT_NE((run.out + run.err).find("15 commands, 0 failed"), std::string::npos)
      << run.out << run.err << replies.substr(0, 2000);
  const Table t = ReadTable(replies);
  const int theta =
      t.Column("Xmtr Theta") >= 0 ? t.Column("Xmtr Theta") : t.Column("Xmtr Elevation");
  ASSERT_GE(theta, 0) << replies.substr(0, 2000);
  for (const char* name : {"Xmtr Power", "Xmtr Gain", "EIRP", "Prop Loss", "Rcvd. Iso. Power"})
    ASSERT_GE(t.Column(name), 0) << name << ": " << replies.substr(0, 2000);
  auto v = [&](const std::vector<std::string>& row, int column) {
    return std::stod(row[size_t(column)]);
  };
  // the pattern in the extended precision, whose exponent range holds it
  const long double lambda = 299792458.0L / 8.4e9L, eta = 0.55L, k = M_PIl * 1.0L / lambda;
  const long double b = lambda / (std::sqrt(eta) * 1.0L);
  int farOff = 0;
  for (const std::vector<std::string>& row : t.rows) {
    const long double th = v(row, theta) * M_PIl / 180;  // degrees
    if (th > M_PIl / 2) continue;
    const double want =
        static_cast<double>(10 * std::log10(eta * k * k * std::exp(-2.76L * th * th / (b * b))));
    const double gain = v(row, t.Column("Xmtr Gain"));
    EXPECT_NEAR(gain, want, 1e-6 * std::fabs(want) + 1e-6) << row[0];
    EXPECT_NEAR(v(row, t.Column("EIRP")), v(row, t.Column("Xmtr Power")) + gain - 1, 1e-6)
        << row[0];
    EXPECT_NEAR(v(row, t.Column("Rcvd. Iso. Power")),
                v(row, t.Column("EIRP")) + v(row, t.Column("Prop Loss")), 1e-6)
        << row[0];
    if (gain < -3000) ++farOff;
  }
  EXPECT_GT(farOff, 5) << replies.substr(0, 2000);
}

}  // namespace
