// The scenario's epoch, time period and date commands over a loopback connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RmtScenarioWorld.h"

namespace {

using rmttest::Reply;
using rmttest::ScenarioRemote;

// The nine cells of one table line, kept as text because some columns are compared character by
// character. They name the same instant in nine formats, and Column::index is a position in f.
struct TimeRefRow {
  std::vector<std::string> f;  // UTCG EPOCHSEC JULDATE JUL4 JULUTC YYYYDDD GMT YYYYMMDD YYDDD
};

// A file that cannot be opened yields no rows and no error here. The caller's check on the number
// of rows turns that into a failure.
std::vector<TimeRefRow> ReadTimeTable() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/convertdate.txt");
  std::vector<TimeRefRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # carry no instant.
    if (line.empty() || line[0] == '#') continue;
    TimeRefRow r;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '|')) r.f.push_back(cell);
    // A line with more or fewer than nine cells is dropped without a message, so every row handed
    // out can be indexed from 0 to 8.
    if (r.f.size() == 9) rows.push_back(r);
  }
  return rows;
}

// How a keyword's text is compared with the table: exactly, or as a number within `tol`,
// and how closely its text converted back to epoch seconds must match.
struct Column {
  const char* keyword;
  int index;
  bool exact;
  double tol;      // of the number, when not exact
  double backTol;  // seconds
};
// The index must follow the cell order given at TimeRefRow. The two tolerances can be in different
// units: 2e-9 of a Julian date is 2e-9 days, about 0.17 milliseconds, while its way back is
// allowed 1e-3 seconds.
const Column kColumns[] = {
    {"GREGUTC", 0, true, 0, 0.005},    {"EPOCHSEC", 1, false, 1e-5, 1e-5},
    {"JULDATE", 2, false, 2e-9, 1e-3}, {"JUL4", 3, true, 0, 1e-4},
    {"JULUTC", 4, true, 0, 1e-4},      {"YYYYDDD", 5, true, 0, 1.0},
    {"GMT", 6, true, 0, 0.5},          {"YYYYMMDD", 7, false, 1.5e-7, 0.01},
    {"YYDDD", 8, false, 5e-10, 1e-4},
};

// Every keyword of the table against the ERFA instants, both ways.
TEST_F(ScenarioRemote, ConvertDateAgreesWithTheReferenceTable) {
  const std::vector<TimeRefRow> rows = ReadTimeTable();
  // Without this check an empty or badly damaged table would let the loop pass with nothing
  // compared.
  ASSERT_GE(rows.size(), 50u);
  for (const TimeRefRow& r : rows) {
    // Every conversion back is held against the table's own epoch seconds, not against a converted
    // value.
    const double ep = std::atof(r.f[1].c_str());
    for (const Column& c : kColumns) {
      SCOPED_TRACE(r.f[0] + " to " + c.keyword);
      const std::string got =
          Text("CONVERTDATE */ GREGUTC " + std::string(c.keyword) + " \"" + r.f[0] + "\"\n");
      if (c.exact) {
        EXPECT_EQ(got, r.f[c.index]);
      } else {
        EXPECT_NEAR(std::atof(got.c_str()), std::atof(r.f[c.index].c_str()), c.tol) << got;
      }
      // The way back starts from the table's text, not from the reply above, so an error in one
      // direction cannot cancel the same error in the other.
      const std::string back =
          Text("CONVERTDATE */ " + std::string(c.keyword) + " EPOCHSEC \"" + r.f[c.index] + "\"\n");
      EXPECT_NEAR(std::atof(back.c_str()), ep, c.backTol) << back;
    }
  }
}

// Keywords and what they name; unit abbreviations are no keywords.
TEST_F(ScenarioRemote, ConvertDateKeywords) {
  // Noon on the day whose midnight is epoch second 0 in the cases below. Half a day later
  // therefore reads as 720 minutes, 12 hours or 0.5 days.
  const std::string date = "\"1 Jan 2000 12:00:00.00\"\n";
  struct Case {
    std::string cmd;
    std::string want;
  } cases[] = {
      {"CONVERTDATE */ EPOCHSEC GREGUTC \"0\"\n", Reply("CONVERTDATE", "1 Jan 2000 00:00:00.00")},
      {"CONVERTDATE */ epochsecond zulu \"0\"\n", Reply("CONVERTDATE", "1 Jan 2000 00:00:00.00")},
      {"CONVERTDATE */ EPOCHSEC GREGORIANUTC\"0\"\n",
       Reply("CONVERTDATE", "1 Jan 2000 00:00:00.00")},
      {"CONVERTDATE */ EPOCHSEC GMT \"0\"\n", Reply("CONVERTDATE", "001/00000 2000")},
      {"CONVERTDATE */ GREGUTC EPOCHMIN " + date, Reply("CONVERTDATE", "720.0000")},
      {"CONVERTDATE */ GREGUTC EPOCHHOUR " + date, Reply("CONVERTDATE", "12.0000")},
      {"CONVERTDATE */ GREGUTC EPOCHDAY " + date, Reply("CONVERTDATE", "0.5000")},
      {"CONVERTDATE */ GREGUTC JULIAN4 " + date, Reply("CONVERTDATE", "001/2000 12:00:00.0000")},
      {"CONVERTDATE */ GREGUTC JULIANDATE " + date, Reply("CONVERTDATE", "2451545.000000000000")},
      {"CONVERTDATE */ EpSec UTCG \"0\"\n", "NACK"},
      {"CONVERTDATE */ EPOCHSEC UTCG \"0\"\n", "NACK"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC 1 Jan 2000 12:00:00.00\n", "NACK"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC \"1 Foo 2000 12:00:00.00\"\n", "NACK"},
      {"CONVERTDATE */ EPOCHSEC GREGUTC \"not a number\"\n", "NACK"},
      {"CONVERTDATE */ JULIANDATE GREGUTC \"245x\"\n", "NACK"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC \"32 Jan 2000 00:00:00.00\"\n", "NACK"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC \"1 Jan 2000 23:59:60.00\"\n", "NACK"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC\n", "NACK"},
      {"CONVERTDATE */ GREGUTC\n", "NACK"},
      {"CONVERTDATE */\n", "NACK"},
      {"CONVERTDATE */ \x01\xfe\xff \x02 \"\x03\"\n", "NACK"},
  };
  for (const Case& c : cases) EXPECT_EQ(Say(c.cmd), c.want) << c.cmd;
  // After the refused and unprintable input the same connection must still answer.
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// The result points to two doubles, start and stop in epoch seconds. The caller owns the block and
// releases it with QoMMemFree, as Interval does.
double* Period(QoErr& e) {
  return reinterpret_cast<double*>(ExecFirst(rmttest::kScenario, QO_LOCAL, "TimePeriod", 0, e));
}
std::pair<double, double> Interval() {
  QoErr e = 0;
  double* p = Period(e);
  // With no result the pair is -1 and -1, which no case expects, so a failed call shows up as a
  // wrong interval.
  std::pair<double, double> r{p ? p[0] : -1, p ? p[1] : -1};
  if (p) QoMMemFree(p, e);
  return r;
}

// SETTIMEPERIOD and GETTIMEPERIOD in the connection's date formats; refusals change nothing.
TEST_F(ScenarioRemote, TimePeriodInSeveralDateFormats) {
  // The interval is the state after the command, in epoch seconds. With midnight of day 001 as
  // zero, day 002 is 86400 and 06:00 on day 003 is 2 * 86400 + 21600 = 194400. An empty get means
  // GETTIMEPERIOD is not asked.
  struct Case {
    const char* units;
    std::string set;
    const char* ack;
    std::pair<double, double> interval;
    std::string get;
  } cases[] = {
      {"GREG",
       "SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\", \"2 Jan 2000 00:00:00.00\"\n",
       "ACK",
       {0, 86400},
       "\"1 Jan 2000 00:00:00.00\", \"2 Jan 2000 00:00:00.00\""},
      {"EPOCHSEC",
       "SETTIMEPERIOD */ \"3600\" \"7200.5\"\n",
       "ACK",
       {3600, 7200.5},
       "\"3600.000000\", \"7200.500000\""},
      {"JULIAN",
       "SETTIMEPERIOD */ \"002/00 00:00:00.0000\", \"003/00 06:00:00.0000\"\n",
       "ACK",
       {86400, 194400},
       "\"002/00 00:00:00.0000\", \"003/00 06:00:00.0000\""},
      {"GREG", "SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\"\n", "NACK", {86400, 194400}, ""},
      {"GREG", "SETTIMEPERIOD */ 1 Jan 2000, 2 Jan 2000\n", "NACK", {86400, 194400}, ""},
      {"GREG",
       "SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\", \"2 Foo 2000 00:00:00.00\"\n",
       "NACK",
       {86400, 194400},
       ""},
      {"GREG",
       "SETTIMEPERIOD */ \"abc\", \"2 Jan 2000 00:00:00.00\"\n",
       "NACK",
       {86400, 194400},
       ""},
      {"GREG",
       "SETTIMEPERIOD */ \"30 Feb 2000 00:00:00.00\", \"2 Mar 2000 00:00:00.00\"\n",
       "NACK",
       {86400, 194400},
       ""},
      // with epoch seconds, words are no times
      {"EPOCHSEC", "SETTIMEPERIOD */ \"abc\" \"def\"\n", "NACK", {86400, 194400}, ""},
      {"EPOCHSEC", "SETTIMEPERIOD */ \"0\" \"def\"\n", "NACK", {86400, 194400}, ""},
  };
  // The cases share one scenario and depend on their order. A refused case repeats the last
  // accepted interval, so a command that stored only one of its two times would be noticed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // The units choose how the dates are read and also how GETTIMEPERIOD writes them, so they are
    // set before both.
    ASSERT_EQ(Say(std::string("SETUNITS / ") + c.units + "\n"), "ACK");
    EXPECT_EQ(Say(c.set), c.ack);
    EXPECT_EQ(Interval(), c.interval);
    if (!c.get.empty()) {
      EXPECT_EQ(Say("GETTIMEPERIOD */\n"), Reply("GETTIMEPERIOD", c.get));
    }
  }
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// SETEPOCH moves the epoch; the interval keeps its dates, so its seconds move; GETEPOCH
// answers in the connection's format without quotes.
TEST_F(ScenarioRemote, SetEpochMovesTheTimesOfTheScenario) {
  // This interval is the fixed reference: its dates must read the same after every change of the
  // epoch.
  ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\", \"3 Jan 2000 00:00:00.00\"\n"),
            "ACK");
  // The start is 1 Jan 00:00 seen from the new epoch. From 2 Jan it is -86400. The value 43200
  // then counts from that epoch, giving 2 Jan 12:00 and a start of -129600. An epoch of 1 Jan
  // 06:00 gives -21600.
  struct Case {
    const char* units;
    std::string cmd;
    const char* ack;
    std::string epoch;  // GETEPOCH in UTCG afterwards
    double start;       // the interval's start in epoch seconds
  } cases[] = {
      {"GREG", "SETEPOCH */ \"2 Jan 2000 00:00:00.00\"\n", "ACK", "2 Jan 2000 00:00:00.00", -86400},
      {"EPOCHSEC", "SETEPOCH */ \"43200\"\n", "ACK", "2 Jan 2000 12:00:00.00", -129600},
      {"JULIAN", "SETEPOCH */   \"001/00 06:00:00.0000\"\n", "ACK", "1 Jan 2000 06:00:00.00",
       -21600},
      {"GREG", "SETEPOCH */ 1 Jan 2000 00:00:00.00\n", "NACK", "1 Jan 2000 06:00:00.00", -21600},
      {"GREG", "SETEPOCH */ \"1 Jan 2000 00:00:00.00\n", "NACK", "1 Jan 2000 06:00:00.00", -21600},
      {"GREG", "SETEPOCH */ \"1 Foo 2000 00:00:00.00\"\n", "NACK", "1 Jan 2000 06:00:00.00",
       -21600},
      {"GREG", "SETEPOCH */\n", "NACK", "1 Jan 2000 06:00:00.00", -21600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    ASSERT_EQ(Say(std::string("SETUNITS / ") + c.units + "\n"), "ACK");
    EXPECT_EQ(Say(c.cmd), c.ack);
    // The case may have chosen another format, and the replies below are expected as Gregorian
    // dates.
    ASSERT_EQ(Say("SETUNITS / GREG\n"), "ACK");
    EXPECT_EQ(Say("GETEPOCH */\n"), Reply("GETEPOCH", c.epoch));
    EXPECT_DOUBLE_EQ(Interval().first, c.start);
    EXPECT_EQ(Say("GETTIMEPERIOD */\n"),
              Reply("GETTIMEPERIOD", "\"1 Jan 2000 00:00:00.00\", \"3 Jan 2000 00:00:00.00\""));
  }
  // In epoch seconds the epoch is its own zero, whatever date it stands on.
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  EXPECT_EQ(Say("GETEPOCH */\n"), Reply("GETEPOCH", "0.000000"));
}

}  // namespace
