// EVENT and WALKER on satellites of a started program: event bands, Walker patterns in the
// public notation (i:T/P/F) and the constellation that gathers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "remote/QoVeRmtEvent.h"

namespace {

using rmttest::Remote;

// Checks the EVENT and WALKER handlers by calling them on satellites that ordinary commands have
// created. Seed makes a propagated two-body satellite; Run passes an argument line to a handler
// and reports its status. Event tests count the entries in the vehicle's event list, while Walker
// tests look up the generated copies by name, compare their orbital elements with the seed's, and
// count satellites, constellations and members. Refused commands are followed by the same counts,
// to show that they created nothing.
constexpr double kPiVeRmtEvent = 3.14159265358979323846;
constexpr double kDegVeRmtEvent = kPiVeRmtEvent / 180.0;
constexpr const char* kSats = "/Application/PYX/Scenario/sc1/Satellite";
constexpr const char* kCons = "/Application/PYX/Scenario/sc1/Constellation";

// Smallest separation of two angles, from 0 to pi. fmod keeps the sign of its first argument,
// hence the added turn: for 0.1 and 2 pi - 0.1 the remainder 0.2 - 2 pi becomes 0.2.
double TurnDiff(double a, double b) {
  double d = std::fmod(a - b, 2 * kPiVeRmtEvent);
  if (d < 0) d += 2 * kPiVeRmtEvent;
  return std::min(d, 2 * kPiVeRmtEvent - d);
}

class EventWalker : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
    ASSERT_EQ(Say("SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"), "ACK");
    ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"),
              "ACK");
  }
  std::string Sat(const std::string& name) { return std::string(kSats) + "/" + name; }
  // A two-body seed over ten minutes.
  QoTVehicle* Seed(const std::string& name) {
    // Non-fatal checks are used because the fatal gtest ones cannot stand in a function that
    // returns a value; callers therefore test the pointer. Units precede the state, so that 6885
    // is in kilometres.
    EXPECT_EQ(Say("NEW / */Satellite " + name + "\n"), "ACK");
    EXPECT_EQ(Say("SETUNITS / km\n"), "ACK");
    EXPECT_EQ(Say("SETSTATECLASSICAL */Satellite/" + name +
                  " TwoBody \"1 Jul 2026 00:00:00.00\" "
                  "\"1 Jul 2026 00:10:00.00\" 60 J2000 \"1 Jul 2026 00:00:00.00\" 6885 0.001 56 17 "
                  "11 5\n"),
              "ACK");
    QoErr err = 0;
    auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(Sat(name).c_str(), err));
    EXPECT_TRUE(v && v->path.ephem.count > 0);
    return v;
  }
  bool Run(void (*h)(const char*, QoWord, QoTRmtMsg*), const std::string& path,
           const std::string& args) {
    std::vector<char> text(args.begin(), args.end());
    text.push_back('\0');
    char word[] = "X";
    QoTRmtMsg m{word, text.data(), QO_RMT_FAIL, nullptr, 0, &Conn()->units};
    QoErr e = 0;
    h(path.c_str(), QoUtGetInstData(path.c_str(), e), &m);
    return m.status == QO_RMT_OK;
  }
  int Count(const char* cls) {
    QoErr e = 0;
    const int n = QoUtGetNumInst(cls, e);
    // A failed query also reads as 0, so an expected 0 covers both an empty class and one the
    // query reports as an error.
    return e ? 0 : n;
  }
  int Members(const std::string& cn) {
    QoErr e = 0;
    int32_t plain = 0;
    // The number of members is the call's return word; the variable passed by address is not read
    // afterwards.
    return static_cast<int>(
        ExecFirst(cn.c_str(), QO_LOCAL, "NumberOfObjects", reinterpret_cast<QoWord>(&plain), e));
  }
};

TEST_F(EventWalker, EventsAreCreatedAndDestroyed) {
  QoTVehicle* v = Seed("ev");
  ASSERT_NE(v, nullptr);
  QoErr e = 0;
  // The list pointer may be null before the first event, which counts as none. It is read afresh
  // on every call.
  auto events = [&] { return v->events ? QoUtListNumEntries(v->events, e) : 0; };
  EXPECT_TRUE(Run(QoVeRmtEvent, Sat("ev"), "DESTROYALL"));  // nothing to destroy
  // The refused CREATE rows cover number 0, a first bound equal to or above the second, a zero
  // third value, a missing last value and a word in place of a number.
  const struct {
    const char* args;
    bool ok;
  } rows[] = {
      {"CREATE 7 100 400 50000 5 2.0 1", true},
      {"create 7 100 400 50000 5 2.0 1", true},  // the same number again
      {"CREATE 0 100 400 50000 5 2.0 1", false},
      {"CREATE 8 400 400 50000 5 2.0 1", false},
      {"CREATE 8 500 400 50000 5 2.0 1", false},
      {"CREATE 8 100 400 0 5 2.0 1", false},
      {"CREATE 8 100 400 50000 5 2.0", false},
      {"CREATE 8 100 x 50000 5 2.0 1", false},
      {"DESTROY 7", false},
      {"SPLIT 7 100 400 50000 5 2.0 1", false},
      {"", false},
  };
  int made = 0;
  // An accepted row adds one event and a refused row none. Reusing number 7 adds a second event
  // and does not replace the first.
  for (const auto& r : rows) {
    EXPECT_EQ(Run(QoVeRmtEvent, Sat("ev"), r.args), r.ok) << r.args;
    made += r.ok;
    EXPECT_EQ(events(), made) << r.args;
  }
  EXPECT_TRUE(Run(QoVeRmtEvent, Sat("ev"), "DESTROYALL"));
  EXPECT_EQ(events(), 0);
}

TEST_F(EventWalker, WalkerFollowsThePublicNotation) {
  // 56:6/3/1 with the node spread over 360 degrees: nodes 120 degrees apart, phase 60 degrees
  QoTVehicle* seed = Seed("w");
  ASSERT_NE(seed, nullptr);
  ASSERT_TRUE(Run(QoVeRmtWalker, Sat("w"), "3 2 1 360 NO"));
  // Three planes of two make T = 6, so one phase unit is 360 / 6 = 60 degrees.
  const int P = 3, S = 2, F = 1, T = P * S;
  auto* s = static_cast<QoTVeOrbitElem*>(seed->path.propData);
  for (int i = 0; i < P; ++i)
    for (int j = 1; j <= S; ++j) {
      // The copy's name is the seed's name, then the plane and the place in the plane, both from
      // 1: w11 to w32.
      const std::string name = "w" + std::to_string(i + 1) + std::to_string(j);
      SCOPED_TRACE(name);
      QoErr e = 0;
      auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(Sat(name).c_str(), e));
      ASSERT_NE(v, nullptr);
      auto* el = static_cast<QoTVeOrbitElem*>(v->path.propData);
      ASSERT_NE(el, nullptr);
      EXPECT_NEAR(TurnDiff(el->raan, s->raan + i * 2 * kPiVeRmtEvent / P), 0, 1e-9);
      // Places in a plane are 180 degrees apart and each further plane adds 60. For w22 that is
      // 180 + 60 = 240 degrees ahead of the seed.
      EXPECT_NEAR(TurnDiff(el->trueAnomaly, s->trueAnomaly + (j - 1) * 2 * kPiVeRmtEvent / S +
                                                i * F * 2 * kPiVeRmtEvent / T),
                  0, 1e-9);
      EXPECT_GT(v->path.ephem.count, 1);
    }
  // The seed stays beside its six copies, although w11 has the same elements.
  EXPECT_EQ(Count(kSats), 1 + T);
  EXPECT_EQ(Count(kCons), 0);  // no name, no constellation
  // a spread of 90 degrees over three planes: 30 degrees apart
  ASSERT_TRUE(Run(QoVeRmtWalker, Sat("w"), "3 1 0 90 NO"));
  QoErr e = 0;
  auto* third = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(Sat("w31").c_str(), e));
  ASSERT_NE(third, nullptr);
  // The spread is divided by the number of planes, not by the gaps between them: 90 / 3 = 30, so
  // the third plane is at 60 degrees.
  EXPECT_NEAR(TurnDiff(static_cast<QoTVeOrbitElem*>(third->path.propData)->raan,
                       s->raan + 60 * kDegVeRmtEvent),
              0, 1e-9);
}

TEST_F(EventWalker, ANamedConstellationIsMadeOnceAndReused) {
  ASSERT_NE(Seed("a"), nullptr);
  ASSERT_NE(Seed("b"), nullptr);
  ASSERT_TRUE(Run(QoVeRmtWalker, Sat("a"), "2 2 1 360 YES grp\n"));
  EXPECT_EQ(Count(kCons), 1);
  const std::string cn = std::string(kCons) + "/grp";
  // Two planes of two copies; the seed itself is not a member.
  EXPECT_EQ(Members(cn), 4);
  ASSERT_TRUE(Run(QoVeRmtWalker, Sat("b"), "1 3 0 0 no grp"));
  EXPECT_EQ(Count(kCons), 1);
  EXPECT_EQ(Members(cn), 7);
  // the first seed again: its earlier copies go and leave the constellation
  ASSERT_TRUE(Run(QoVeRmtWalker, Sat("a"), "1 1 0 0 NO grp"));
  // The four old copies of a leave, the three of b stay and one new copy joins: 7 - 4 + 1.
  EXPECT_EQ(Members(cn), 4);
  QoErr e = 0;
  auto* paths = reinterpret_cast<QoTList*>(ExecFirst(cn.c_str(), QO_LOCAL, "ObjectPaths", 0, e));
  ASSERT_NE(paths, nullptr);
  std::vector<std::string> got;
  // List entries are numbered from 1. The names are copied into strings before the list is
  // deleted.
  for (int32_t i = 1; i <= QoUtListNumEntries(paths, e); ++i)
    got.push_back(static_cast<const char*>(QoUtListGetNthEntry(i, paths, e)));
  QoUtListDelete(paths, e);
  // The remaining members keep their order and the new copy goes to the end.
  EXPECT_EQ(got, (std::vector<std::string>{Sat("b11"), Sat("b12"), Sat("b13"), Sat("a11")}));
}

TEST_F(EventWalker, BadWalkerArgumentsCreateNothing) {
  ASSERT_NE(Seed("w"), nullptr);
  // 1000 planes, 1000 per plane and phase 999 are each one past the limit; the spread must lie
  // within 0 to 360, and the counts must be whole numbers above zero.
  for (const char* bad : {"1000 1 0 0 NO", "1 1000 0 0 NO", "2 2 999 0 NO", "2 2 1 361 NO",
                          "2 2 1 -1 NO", "-1 2 1 0 NO", "2 2 1 0 MAYBE", "2 2 1 0", "2 2 x 0 NO",
                          "2.5 2 1 0 NO", "", "0 2 1 0 NO"}) {
    EXPECT_FALSE(Run(QoVeRmtWalker, Sat("w"), bad)) << bad;
    EXPECT_EQ(Count(kSats), 1) << bad;
    EXPECT_EQ(Count(kCons), 0) << bad;
  }
  // the bounds themselves pass the checks
  EXPECT_TRUE(Run(QoVeRmtWalker, Sat("w"), "1 1 998 360 NO"));
  // The seed and its one copy. A phase of 998 is accepted even with a single satellite, so it is
  // not limited by the pattern's size.
  EXPECT_EQ(Count(kSats), 2);
}

}  // namespace
