// A command file run by the program defines a transmitter on a satellite and a receiver on a
// facility by commands, and the installation's "Link Budget" style over their access reports
// the budget's values: each row against the closed forms of its own range.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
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

TEST(CommProgram, TheLinkBudgetStyleReportsTheBudgetOfATransmitterToReceiverAccess) {
  pyxtest::TempFolder tmp;
  const std::string tx = "*/Satellite/s1/Transmitter/t", rx = "*/Facility/f/Receiver/r";
  // an S-band downlink: 7 dBW into 3 dBi, 1 dB lost after the amplifier (EIRP 9 dBW), 5 Mb/s
  // BPSK; a receiver of g/T 5 dB/K behind 0.5 dB of loss; no gas nor rain
  const std::string cmds =
      "NEW / Scenario sc1\n"
      "SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"
      "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"
      "SETUNITS / km\n"
      "SETUNITS / EPOCHSEC\n"
      "SETREPORTUNITS */ DATE EPOCHSEC\n"
      "NEW / */Facility f\n"
      "NEW / */Satellite s1\n"
      "SETSTATECLASSICAL */Satellite/s1 TwoBody \"0\" \"86400\" "
      "60 J2000 \"0\" 7000 0.001 56 0 30 10\n"
      "NEW / */Satellite/s1/Transmitter t\n"
      "NEW / */Facility/f/Receiver r\n"
      "SETXMPROPS " +
      tx +
      " SOURCE MEDIUM 2.25 3 7 5000 BPSK\n"
      "SETXMGAINLOSS " +
      tx +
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
  const std::string cmds =
      "NEW / Scenario sc1\n"
      "SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"
      "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"
      "SETUNITS / km\n"
      "SETUNITS / EPOCHSEC\n"
      "SETREPORTUNITS */ DATE EPOCHSEC\n"
      "NEW / */Facility f\n"
      "NEW / */Satellite s1\n"
      "SETSTATECLASSICAL */Satellite/s1 TwoBody \"0\" \"86400\" "
      "60 J2000 \"0\" 7000 0.001 56 0 30 10\n"
      "NEW / */Satellite/s1/Transmitter t\n"
      "NEW / */Facility/f/Receiver r\n"
      "SETXMPROPS " +
      tx +
      " SOURCE MEDIUM 2.25 3 7 5000 BPSK\n"
      "SETRCPROPS " +
      rx +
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

}  // namespace
