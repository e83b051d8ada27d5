// The pieces of the remote interface that stand alone: environment references, unit
// words, the packet header and the truth words of the access commands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoUtRmtMsg.h"

TEST(QoUtExpandEnvVars, EachReferenceOnceAndNothingLost) {
  setenv("PYX_T_A", "alpha", 1);
  setenv("PYX_T_SELF", "${PYX_T_SELF}x", 1);  // a value naming itself must not loop
  unsetenv("PYX_T_NONE");
  const std::string longValue(5000, 'v');
  setenv("PYX_T_LONG", longValue.c_str(), 1);
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"${PYX_T_A}/b/${PYX_T_A}", "alpha/b/alpha"},
      {"${PYX_T_SELF}", "${PYX_T_SELF}x"},
      {"a/${PYX_T_NONE}/${PYX_T_A}", "a/${PYX_T_NONE}/alpha"},
      {"$PYX_T_A}/c", "$PYX_T_A}/c"},  // no brace after '$': as written
      {"cost $5 ${PYX_T_A", "cost $5 ${PYX_T_A"},
      {"/d/${PYX_T_LONG}/e", "/d/" + longValue + "/e"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QoUtExpandEnvVars(c.in), c.out) << c.in;
}

TEST(QoUtRmtMsgSetUnits, WordsByPrefixKeepTheOtherDateChoice) {
  struct Case {
    const char* word;
    int32_t dateBefore;
    int32_t dist, time, date, result;
  } cases[] = {
      {"km", 305, 4, 40, 305, 0},      {"KILOMETERS", 305, 4, 40, 305, 0},
      {"ft", 305, 0, 40, 305, 0},      {"nm", 305, 2, 40, 305, 0},
      {"minutes", 305, 3, 41, 305, 0}, {"local", 305, 3, 40, 304, 0},
      {"julian", 304, 3, 40, 306, 0},  {"gmt", 306, 3, 40, 307, 0},
      {"greg", 307, 3, 40, 305, 0},    {"EpochSec", 306, 3, 40, 300, 0},
      {"parsec", 305, 3, 40, 305, -1}, {"", 305, 3, 40, 305, -1},
  };
  for (const Case& c : cases) {
    int32_t dist = 3, time = 40, date = c.dateBefore;
    EXPECT_EQ(QoUtRmtMsgSetUnits(c.word, &time, &date, &dist), c.result) << c.word;
    EXPECT_EQ(dist, c.dist) << c.word;
    EXPECT_EQ(time, c.time) << c.word;
    EXPECT_EQ(date, c.date) << c.word;
  }
}

TEST(QoApRmtMsgFormatAsyncHeader, AlwaysFortyTwoBytes) {
  char h[64];
  std::memset(h, '#', sizeof h);
  QoApRmtMsgFormatAsyncHeader(h, "GETEPOCH", "000012", 1, 1, 8);
  EXPECT_EQ(std::string(h, 42),
            "QRV421008GETEPOCH       00001200010001"
            "0008");
  EXPECT_EQ(h[42], '#');
  // a command word of 31 characters and a long identifier are cut to their fields, the
  // name length to match
  QoApRmtMsgFormatAsyncHeader(h, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", "IDENTIFIER", 10, 10, 784);
  EXPECT_EQ(std::string(h, 42), "QRV421015ABCDEFGHIJKLMNOIDENTI001000100784");
  EXPECT_EQ(h[42], '#');
}

// The command line's port: the range's ends are taken, anything else changes nothing.
TEST(QoApRmtMsgSetPort, OnlyAWholePortInTheRange) {
  QoTRmhInfo r{};
  r.connectType = 5;
  char name[] = "cmds.txt";
  r.socketName = name;  // not freed: the first refusals must leave it where it is
  for (const char* bad : {"4999", "32001", "50x1", "5001 ", "", "-5001", "99999999999999999999"}) {
    EXPECT_EQ(QoApRmtMsgSetPort(&r, bad), -1) << bad;
    EXPECT_EQ(r.connectType, 5) << bad;
    EXPECT_EQ(r.socketName, name) << bad;
  }
  EXPECT_EQ(QoApRmtMsgSetPort(&r, nullptr), -1);
  r.socketName = nullptr;
  for (const char* good : {"5000", "32000", "13001"}) {
    EXPECT_EQ(QoApRmtMsgSetPort(&r, good), 0) << good;
    EXPECT_EQ(r.connectType, 1);
    EXPECT_STREQ(r.socketName, good);
  }
  EXPECT_EQ(r.allowConnect, 0);  // allowing connections is the caller's
  QoErr e = 0;
  QoMMemFree(r.socketName, e);
}

TEST(QoIvRmtMsgTruth, PiecesOfYesTrueOn) {
  for (const char* w : {"YES", "yes", "True", "on", "Y", "E", "EON", "STR"})
    EXPECT_EQ(QoIvRmtMsgTruth(w), 1) << w;
  for (const char* w : {"NO", "off", "false", "", "YESS"}) EXPECT_EQ(QoIvRmtMsgTruth(w), 0) << w;
  // what reads as neither on nor off is refused by the commands that take the words
  for (const char* w : {"YES", "on", "Y", "NO", "off", "false", "N", "F", "0"})
    EXPECT_TRUE(QoIvRmtMsgTruthWord(w)) << w;
  for (const char* w : {"", "MAYBE", "YESS", "OFFF", "1"})
    EXPECT_FALSE(QoIvRmtMsgTruthWord(w)) << w;
}
