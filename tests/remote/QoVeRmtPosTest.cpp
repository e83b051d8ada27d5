// Streaming a vehicle's path with SETPOSITION over a loopback connection, against the astro
// core's own conversions; PRUNE and POSITION.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RmtVehicleWorld.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "core/QoUtList.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtDateText.h"

namespace {

using rmttest::Numbers;
using rmttest::Vehicles;

constexpr double kDegVeRmtPos = 57.29577951308232;

// Turns seconds from the scenario epoch into the calendar text the commands read, by way of the
// program's own date converter, so the tests can state times as plain numbers.
std::string Date(double epSec) {
  char in[64], out[QO_UT_TEXT_SIZE] = "";
  std::snprintf(in, sizeof in, "%.6f", epSec);
  QoErr e = 0;
  QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
  return out;
}

// One comma stands among the blanks, so the command has to accept both as separators. Twelve
// significant digits of a 6900 km coordinate resolve about 1e-8 km, well inside the millimetre
// allowed on the stored position.
std::string Values(const double* v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.12g %.12g,%.12g %.12g %.12g %.12g", v[0], v[1], v[2], v[3],
                v[4], v[5]);
  return buf;
}

// A fixed state of a low orbit at t seconds.
void FixedAt(double t, double* p, double* v) {
  // Metres and radians per second: the speed is r * w = 7590 m/s. The factors 0.8 and 0.6 tilt the
  // circle without changing its radius, as 0.64 + 0.36 = 1, and the velocity is the exact
  // derivative of the position.
  const double w = 0.0011, r = 6.9e6;
  p[0] = r * std::cos(w * t), p[1] = r * std::sin(w * t) * 0.8, p[2] = r * std::sin(w * t) * 0.6;
  v[0] = -r * w * std::sin(w * t), v[1] = r * w * std::cos(w * t) * 0.8,
  v[2] = r * w * std::cos(w * t) * 0.6;
}

// Each point starts as a fixed-frame state, is converted to the system under test by the astro
// core, and is sent; the vehicle must convert it back to the state it started from.
TEST_F(Vehicles, SetPositionInEachSystemMatchesTheAstroCore) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  QoTAsCentBody* cb = Veh()->path.ephem.cb;
  ASSERT_NE(cb, nullptr);
  const char* systems[] = {"ECF", "ECI", "LLA", "B1950", "SAOECI"};
  for (const char* sys : systems) {
    SCOPED_TRACE(sys);
    const std::string name = std::string("p") + sys;
    ASSERT_EQ(Say("NEW / */Satellite " + name + "\n"), "ACK");
    for (int k = 0; k < 3; ++k) {
      // Gives 30, 630 and 1230 s. The times have to rise, as a point earlier than the last one is
      // refused, and none is zero, so a conversion that ignored the time would show.
      const double t = 600.0 * k + 30.0;
      double p[3], v[3], in[6];
      FixedAt(t, p, v);
      QoErr e = 0;
      const std::string s = sys;
      if (s == "ECF") {
        // The connection was set to km while the state is in metres, so what is sent is divided by
        // 1000.
        for (int i = 0; i < 3; ++i) in[i] = p[i] / 1000, in[i + 3] = v[i] / 1000;
      } else if (s == "ECI") {
        double ip[3], iv[3];
        QoAsCbFixedToInertial1Pt(cb, p, v, t, ip, iv, e);
        for (int i = 0; i < 3; ++i) in[i] = ip[i] / 1000, in[i + 3] = iv[i] / 1000;
      } else if (s == "LLA") {
        double lla[3], rates[3];
        QoAsCb1PtCartToLLA(cb, p, v, lla, rates, e);
        in[0] = lla[0] * kDegVeRmtPos, in[1] = lla[1] * kDegVeRmtPos, in[2] = lla[2] / 1000;
        in[3] = rates[0] * kDegVeRmtPos, in[4] = rates[1] * kDegVeRmtPos, in[5] = rates[2] / 1000;
      } else if (s == "B1950") {
        double bp[3], bv[3];
        QoAsCbConvCoordSys(cb, 0, t, p, v, 6, t, bp, bv, e);
        for (int i = 0; i < 3; ++i) in[i] = bp[i] / 1000, in[i + 3] = bv[i] / 1000;
      } else {
        double iv[3], sp[3], sv[3];
        // The velocity is first taken into the non-rotating frame, which needs the position as
        // well; after that, position and velocity can each be turned by the same vector rotation.
        QoAsFixedToInertialRatesDefault(p, v, nullptr, iv, nullptr, e);
        QoAsFixedToSaoPos(p, t, sp, e);
        QoAsFixedToSaoPos(iv, t, sv, e);
        for (int i = 0; i < 3; ++i) in[i] = sp[i] / 1000, in[i + 3] = sv[i] / 1000;
      }
      ASSERT_EQ(e, 0u);
      ASSERT_EQ(Say("SETPOSITION" + s + " */Satellite/" + name + " \"" + Date(t) + "\" " +
                    Values(in) + "\n"),
                "ACK");
      const QoTVeEphem& ep = Veh("Satellite/" + name)->path.ephem;
      ASSERT_EQ(ep.count, k + 1);
      EXPECT_NEAR(ep.times[k], t, 1e-6);
      for (int i = 0; i < 3; ++i) {
        // Points lie in the arrays as packed triples, so point k begins at index 3 * k. The
        // comparison is in metres and metres per second, to 1e-3 and 1e-6.
        EXPECT_NEAR(ep.positions[3 * k + i], p[i], 1e-3) << i;
        EXPECT_NEAR(ep.velocities[3 * k + i], v[i], 1e-6) << i;
      }
    }
  }
  // the general form takes the system word in any case
  ASSERT_EQ(Say("SETPOSITION */Satellite/pECF ecf \"" + Date(1830) + "\" 7000 0 0 0 7.5 0\n"),
            "ACK");
  EXPECT_EQ(Veh("Satellite/pECF")->path.ephem.count, 4);
}

TEST_F(Vehicles, FirstPointsMakeAnExternalPath) {
  const std::string d0 = Date(0), d1 = Date(60);
  ASSERT_EQ(Say("SETPOSITIONECF */Satellite/s \"" + d0 + "\" 7000000 0 0 0 7500 0\n"), "ACK");
  QoTVehicle* v = Veh();
  EXPECT_STREQ(v->path.propName, "PyxExternal");
  auto* file = static_cast<const QoTVeExtEphem*>(v->path.propData);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->format, "PyxPL");
  EXPECT_EQ(file->fileName, "s.e");
  EXPECT_EQ(file->exportFlag, 1);
  ASSERT_EQ(Say("SETPOSITIONECF */Satellite/s \"" + d1 + "\" 7000000 450000 0 0 7500 0\n"), "ACK");
  EXPECT_EQ(v->path.ephem.count, 2);
  QoErr e = 0;
  ASSERT_NE(v->path.ephem.displayIntervals, nullptr);
  ASSERT_EQ(QoUtListNumEntries(v->path.ephem.displayIntervals, e), 1);
  auto* iv =
      static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(1, v->path.ephem.displayIntervals, e));
  EXPECT_EQ(iv->start, 0.0);
  EXPECT_EQ(iv->stop, 60.0);
  EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"), "\"" + Date(0) + "\", \"" + Date(60) + "\"");
  // a route vehicle streams into a route
  ASSERT_EQ(Say("NEW / */Ship sh\n"), "ACK");
  const char* had = Veh("Ship/sh")->path.propName;
  // Copied before streaming, since the command may replace the path's name pointer. An empty text
  // stands for no propagator, and then ExternalArc is expected; otherwise the ship keeps the one
  // it had.
  const std::string before = had ? had : "";
  ASSERT_EQ(Say("SETPOSITIONLLA */Ship/sh \"" + d0 + "\" 10 20 0 0 0 0\n"), "ACK");
  EXPECT_EQ(Veh("Ship/sh")->path.kind, 0);
  EXPECT_STREQ(Veh("Ship/sh")->path.propName, before.empty() ? "ExternalArc" : before.c_str());
}

TEST_F(Vehicles, BlockingFactorGrowsTheArraysByWholeBlocks) {
  QoTVehicle* v = Veh();
  // Has to be set before the first point, which makes the first allocation.
  v->path.ephem.blocking = 100;
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  // The first 100 points, 0 to 99, fill the first block; number 100 forces a second one, so the
  // capacity goes from 100 to 200 and not to 101.
  for (int i = 0; i < 101; ++i) {
    char cmd[160];
    std::snprintf(cmd, sizeof cmd, "SETPOSITIONECF */Satellite/s \"%.3f\" 7000000 %d 0 0 7500 0\n",
                  10.0 * i, i);
    ASSERT_EQ(Say(cmd), "ACK") << i;
    if (i == 0) {
      EXPECT_EQ(v->path.ephem.capacity, 100);
    }
    if (i == 99) {
      EXPECT_EQ(v->path.ephem.capacity, 100);
    }
  }
  EXPECT_EQ(v->path.ephem.count, 101);
  EXPECT_EQ(v->path.ephem.capacity, 200);
  // Index 301 is the y of the last point, the one that lives in the new block; it was sent as 100.
  EXPECT_EQ(v->path.ephem.positions[3 * 100 + 1], 100.0);
}

// Refused points change nothing: the date, the system and the order are checked first.
TEST_F(Vehicles, SetPositionRefusals) {
  // With EPOCHSEC a quoted plain number is a date, which makes "then" and "abc" below bad ones.
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  // a fresh vehicle: an unknown system word does not give it a path
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say("SETPOSITION */Satellite/s GEO \"0\" 7000000 0 0 0 7500 0\n"), "NACK");
  EXPECT_TRUE(PostedExactly("Unrecognized parameter: GEO for SETPOSITION"));
  EXPECT_EQ(Veh()->path.propName, nullptr);
  EXPECT_EQ(Veh()->path.ephem.count, 0);
  EXPECT_EQ(Say("SETPOSITIONECF */Satellite/s \"then\" 7000000 0 0 0 7500 0\n"), "NACK");
  EXPECT_EQ(Veh()->path.propName, nullptr);
  ASSERT_EQ(Say("SETPOSITIONECF */Satellite/s \"100\" 7000000 0 0 0 7500 0\n"), "ACK");
  const struct {
    const char* cmd;
    const char* reply;
    // Points held after the row, carried on from the single point at 100 s. Equal times are
    // accepted, as the second "100" shows, while 99 is refused; a date without quotes, five
    // numbers in place of six, nan and an unknown system word add nothing.
    int count;
  } cases[] = {
      {"SETPOSITIONECF */Satellite/s \"99\" 7000000 0 0 0 7500 0", "NACK", 1},
      {"SETPOSITIONECF */Satellite/s \"100\" 7000001 0 0 0 7500 0", "ACK", 2},
      {"SETPOSITIONECF */Satellite/s \"abc\" 7000000 0 0 0 7500 0", "NACK", 2},
      {"SETPOSITIONECF */Satellite/s 160 7000000 0 0 0 7500 0", "NACK", 2},
      {"SETPOSITIONECF */Satellite/s \"160\" 7000000 0 0 0 7500", "NACK", 2},
      {"SETPOSITIONECF */Satellite/s \"160\" 7000000 0 zero 0 7500 0", "NACK", 2},
      {"SETPOSITIONECF */Satellite/s \"160\" 7000000 0 0 0 7500 nan", "NACK", 2},
      {"SETPOSITION */Satellite/s \"160\" 7000000 0 0 0 7500 0", "NACK", 2},
      {"SETPOSITION */Satellite/s FIXED \"160\" 7000000 0 0 0 7500 0", "NACK", 2},
      {"SETPOSITIONLLA */Satellite/s \"160\" 10 20 30 0 0 0", "ACK", 3},
      {"SETPOSITION */Satellite/s \xff\xfe\x01 \"170\" 7000000 0 0 0 7500 0", "NACK", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(Say(std::string(c.cmd) + "\n"), c.reply);
    EXPECT_EQ(Veh()->path.ephem.count, c.count);
  }
  EXPECT_EQ(Veh()->path.ephem.times[1], 100.0);
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

TEST_F(Vehicles, PruneKeepsEverySixthAndTheLastTwenty) {
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  EXPECT_EQ(Say("PRUNE */Satellite/s\n"), "ACK");  // no points: nothing to do
  // The same result is expected with 60 20 and with no arguments, so those are the defaults: 60 s
  // between kept points, and the last 20 left whole.
  for (const char* args : {" 60 20", ""}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(Say("NEW / */Satellite q\n"), "ACK");
    for (int i = 0; i < 100; ++i) {
      char cmd[160];
      std::snprintf(cmd, sizeof cmd, "SETPOSITIONECF */Satellite/q \"%d\" 7000000 %d 0 0 7500 0\n",
                    10 * i, i);
      ASSERT_EQ(Say(cmd), "ACK");
    }
    ASSERT_EQ(Say(std::string("PRUNE */Satellite/q") + args + "\n"), "ACK");
    const QoTVeEphem& ep = Veh("Satellite/q")->path.ephem;
    std::vector<double> want;
    // Points lie 10 s apart, so a 60 s step keeps indices 0, 6 and so on up to 78, which is 14
    // points; with the last 20 that makes 34.
    for (int i = 0; i < 80; i += 6) want.push_back(10.0 * i);
    for (int i = 80; i < 100; ++i) want.push_back(10.0 * i);
    ASSERT_EQ(ep.count, static_cast<int32_t>(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(ep.times[k], want[k]) << k;
      // y was sent as the point's number and the time as ten times that, so this catches positions
      // that did not move along with their times.
      EXPECT_EQ(ep.positions[3 * k + 1], want[k] / 10) << k;
    }
    ASSERT_EQ(Say("UNLOAD / */Satellite/q\n"), "ACK");
  }
  // ATTITUDE thins the attitude points the same way
  ASSERT_EQ(Say("NEW / */Satellite q\n"), "ACK");
  for (int i = 0; i < 100; ++i) {
    char cmd[200];
    std::snprintf(cmd, sizeof cmd, "SETPOSITIONECF */Satellite/q \"%d\" 7000000 %d 0 0 7500 0\n",
                  10 * i, i);
    ASSERT_EQ(Say(cmd), "ACK");
    std::snprintf(cmd, sizeof cmd, "SETATTITUDEDATA */Satellite/q \"%d\" 0 0 0 1\n", 10 * i);
    ASSERT_EQ(Say(cmd), "ACK");
  }
  auto* table = static_cast<const QoTVeAttTable*>(Veh("Satellite/q")->attitude.table);
  ASSERT_NE(table, nullptr);
  const int32_t points = table->count;
  ASSERT_GE(points, 100);
  ASSERT_EQ(Say("PRUNE */Satellite/q 60 20\n"), "ACK");
  EXPECT_EQ(table->count, points);
  ASSERT_EQ(Say("PRUNE */Satellite/q 60 20 attitude\n"), "ACK");
  // The path was already thinned by the command before; running the same step and tail over its 34
  // points removes none.
  EXPECT_EQ(Veh("Satellite/q")->path.ephem.count, 34);
  EXPECT_EQ(table->count, 34);
  // 780 s is the last of the stepped points, at index 13, and 800 s the first of the unthinned
  // tail.
  EXPECT_EQ(table->times[13], 780.0);
  EXPECT_EQ(table->times[14], 800.0);
  // the step is in the connection's time unit
  ASSERT_EQ(Say("SETUNITS / MIN\n"), "ACK");
  for (int i = 0; i < 30; ++i) {
    char cmd[160];
    std::snprintf(cmd, sizeof cmd, "SETPOSITIONECF */Satellite/s \"%d\" 7000000 %d 0 0 7500 0\n",
                  10 * i, i);
    ASSERT_EQ(Say(cmd), "ACK");
  }
  ASSERT_EQ(Say("PRUNE */Satellite/s 2,5\n"), "ACK");
  EXPECT_EQ(Veh()->path.ephem.count, 3 + 5);  // 0, 120 and 240 s, then the last five
}

// The eighteen numbers, byte for byte against the astro core's conversions.
// The ground track's converted points follow a streamed path: points added at the end keep
// the ephemeris' revision and are converted as they come; PRUNE moves points in place and
// makes a new revision, so every point is converted anew.
TEST_F(Vehicles, GroundTrackPointsFollowStreamingAndPrune) {
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Satellite q\n"), "ACK");
  QoTVehicle* veh = Veh("Satellite/q");
  ASSERT_NE(veh, nullptr);
  // The range is half open: stream(0, 50) and stream(50, 100) join up without a shared time. x and
  // y both change from point to point, so stale ground track points cannot pass for fresh ones.
  auto stream = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      char cmd[160];
      std::snprintf(cmd, sizeof cmd, "SETPOSITIONECF */Satellite/q \"%d\" %d %d 1000000 0 7500 0\n",
                    10 * i, 7000000 - 1000 * i, 20000 * i);
      ASSERT_EQ(Say(cmd), "ACK");
    }
  };
  auto expectFresh = [&](const char* what) {
    const QoTVeEphem& ep = veh->path.ephem;
    ASSERT_GT(ep.count, 0) << what;
    const double* lla = QoVeGndTrkLla(veh);
    ASSERT_NE(lla, nullptr) << what;
    for (int32_t i = 0; i < ep.count; ++i) {
      double want[3];
      QoErr e = 0;
      // The same function on the same stored position gives the same bits, which is why the
      // comparison below is exact.
      QoAsCb1PtCartToLLA(ep.cb, ep.positions + 3 * i, nullptr, want, nullptr, e);
      ASSERT_EQ(lla[3 * i], want[0]) << what << " point " << i;
      ASSERT_EQ(lla[3 * i + 1], want[1]) << what << " point " << i;
    }
  };
  stream(0, 50);
  expectFresh("streamed");
  const uint64_t streamed = veh->path.ephem.revision;
  stream(50, 100);
  EXPECT_EQ(veh->path.ephem.revision, streamed);
  expectFresh("streamed further");
  ASSERT_EQ(Say("PRUNE */Satellite/q 60 20\n"), "ACK");
  ASSERT_LT(veh->path.ephem.count, 100);
  EXPECT_NE(veh->path.ephem.revision, streamed);
  expectFresh("pruned");
}

TEST_F(Vehicles, PositionGivesEighteenNumbers) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  EXPECT_EQ(Say("POSITION */Satellite/s\n"), "NACK");  // no path yet
  ASSERT_EQ(Say("SETPOSITIONECF */Satellite/s \"" + Date(0) + "\" 7000 10 20 0.1 7.5 0.2\n"),
            "ACK");
  ASSERT_EQ(Say("SETPOSITIONECF */Satellite/s \"" + Date(120) + "\" 6990 900 40 -0.3 7.4 0.2\n"),
            "ACK");
  QoTAsCentBody* cb = Veh()->path.ephem.cb;
  for (double t : {0.0, 120.0}) {
    SCOPED_TRACE(t);
    const QoTVeEphem& ep = Veh()->path.ephem;
    const int k = t == 0.0 ? 0 : 1;
    double p[3], v[3], lla[3], rates[3], ip[3], iv[3];
    // The expected numbers start from the stored state rather than the typed one, so rounding on
    // the way in does not disturb the text comparison.
    for (int i = 0; i < 3; ++i) p[i] = ep.positions[3 * k + i], v[i] = ep.velocities[3 * k + i];
    QoErr e = 0;
    QoAsCb1PtCartToLLA(cb, p, v, lla, rates, e);
    QoAsCbFixedToInertial1Pt(cb, p, v, t, ip, iv, e);
    char want[1024];
    // Order of the reply: latitude, longitude, altitude and their rates, then fixed position and
    // velocity, then inertial position and velocity. Six decimals, with lengths in km and angles
    // in degrees, and a closing line break.
    std::snprintf(want, sizeof want, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f\n",
                  lla[0] * kDegVeRmtPos, lla[1] * kDegVeRmtPos, lla[2] / 1000,
                  rates[0] * kDegVeRmtPos, rates[1] * kDegVeRmtPos, rates[2] / 1000, p[0] / 1000,
                  p[1] / 1000, p[2] / 1000, v[0] / 1000, v[1] / 1000, v[2] / 1000, ip[0] / 1000,
                  ip[1] / 1000, ip[2] / 1000, iv[0] / 1000, iv[1] / 1000, iv[2] / 1000);
    // At 0 the date is left out, and the answer must be that of the point at time zero.
    const std::string cmd =
        t == 0.0 ? "POSITION */Satellite/s" : "POSITION */Satellite/s \"" + Date(t) + "\"";
    EXPECT_EQ(Reply(cmd), want);
  }
  // One second past the last point: the command does not extrapolate.
  EXPECT_EQ(Say("POSITION */Satellite/s \"" + Date(121) + "\"\n"), "NACK");
  EXPECT_EQ(Say("POSITION */Satellite/s \"31 Feb 2007\"\n"), "NACK");
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

}  // namespace
