// Commands that are refused: the cause each failure's post names, and the objects they
// leave as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RmtVehicleWorld.h"
#include "addons/comm/QoXmtr.h"
#include "addons/radar/QoRdr.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvGfx.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFac.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "remote/QoVeRmtAtt.h"
#include "reports/QoRptLib.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtDate.h"

namespace {

using rmttest::kScPath;
using rmttest::Vehicles;

// Sends refused commands through a live connection and checks two things: that the log names the
// cause, and that the objects, files and counts involved are as before. Cause is the usual path:
// it clears the posts, sends one command and cuts the reason out of the failure post. Tests about
// causes mostly switch acknowledgements off and read the log, while those about effects keep them
// on and compare ACK or NACK with values read before and after. Several tests run their cases in
// order on the same objects.
class Refusals : public Vehicles {
 protected:
  void SetUp() override {
    Vehicles::SetUp();
    // Acknowledgements are still on here, so each of the two commands answers with its own ACK.
    ASSERT_EQ(Say("NEW / */Facility f\nNEW / */Facility g\n"), "ACKACK");
  }
  // The cause the failure post of `cmd` names, or "(no failure post)".
  std::string Cause(const std::string& cmd) {
    // Cleared first, so a post left by an earlier command cannot be taken for this one's.
    pyxtest::Posts().clear();
    Say(cmd + "\n");
    const std::string mark = "cmd: '" + cmd + "' failed: ";
    for (const auto& p : pyxtest::Posts()) {
      const size_t at = p.text.find(mark);
      if (at != std::string::npos) return p.text.substr(at + mark.size());
    }
    return "(no failure post)";
  }
  // The posts as one text, for the message of a failed check.
  static std::string Joined() {
    std::string t;
    for (const auto& p : pyxtest::Posts()) t += p.text + "\n";
    return t;
  }
  std::string Period() { return Reply("GETTIMEPERIOD */"); }
  int Scenarios() {
    QoErr e = 0;
    return QoUtGetNumInst("/Application/PYX/Scenario", e);
  }
  // Finds an access by the ends of its two object paths and returns the first match, or null.
  // Direction counts: an access from f to g is not found when asked for from g to f.
  QoTIvAccess* AccessBetween(const std::string& a, const std::string& b) {
    const std::string slot = std::string(kScPath) + "/Access";
    QoErr e = 0;
    int32_t n = 0;
    // The list of names belongs to this function and is given back below with the same count.
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    QoTIvAccess* found = nullptr;
    for (int32_t i = 0; i < n && !found; ++i) {
      // An object's data word is the address of its record. It can be 0, so x is tested before its
      // ends are read.
      auto* x = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData((slot + "/" + names[i]).c_str(), e));
      char* from = x ? QoUtGetInstPath(x->fromData, e) : nullptr;
      char* to = x ? QoUtGetInstPath(x->toData, e) : nullptr;
      // Callers pass the class and slash too, as in "/Facility/f", so a facility whose name merely
      // ends in f does not match.
      if (from && to && std::string(from).ends_with(a) && std::string(to).ends_with(b)) found = x;
      // Both paths are allocated anew on each turn and freed here even after a match; found points
      // to the record and does not depend on them.
      if (from) QoMMemFree(from, e);
      if (to) QoMMemFree(to, e);
    }
    QoUtFreeNames(names, n);
    return found;
  }
};

// Each failure's post says why, in the words of the system; the reply path adds what only
// it knows (no such object, no such command word).
TEST_F(Refusals, EachFailureNamesItsCause) {
  // With acknowledge at 0 the peer gets neither ACK nor NACK, so the outcome of a command has to
  // be read from the log.
  Conn()->acknowledge = 0;
  Conn()->error = 1;
  const struct {
    const char* cmd;
    const char* cause;
  } kCases[] = {
      {"FROB */Satellite/s", "no command FROB for Satellite */Satellite/s"},
      {"GETEPOCH */Satellite/Nobody", "no object */Satellite/Nobody"},
      {"SETUNITS / parsec", "no unit parsec; the unit words are FEET (FT), METER"},
      {"SETEPOCH */ 1 Jul 2007 12:00:00.00", "dates are written \"10 Mar 2024 00:00:00.00\""},
      {"SETTIMEPERIOD */ \"2 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:00:00.00\"",
       "the stop \"1 Jul 2007 12:00:00.00\" is before the start \"2 Jul 2007 12:00:00.00\""},
      {"ROTATIONSBETWEENQUATS */Satellite/s 3000000",
       "turns '3000000' is not a whole number from 0 to 1000"},
      {"NEW / Scenario My Scenario", "'Scenario' follows the name; names hold no blanks"},
      {"NEW / *Facility e", "*Facility: a * path goes on with a /"},
      {"SETDEFAULTDIR / /no/such/dir", "/no/such/dir is not a folder"},
      {"SETPOSITION */Facility/f POLAR 1 2 3", "POLAR is no coordinate system"},
      {"SETPOSITION */Facility/f GEODETIC 1 2 3 4", "'4' is one too many"},
      {"LABEL */Facility/f SOMETIMES", "Unrecognized parameter"},
      {"SETIPCVERSION / 5.0", "'5.0' is no version; the versions are 1.0, 2.0, 3.0 and 4.0"},
      {"SETGUIUNITS */ DISTANCE PARSEC",
       "PARSEC is no unit of DISTANCE; its units are FT, SM, NM, M, KM"},
      {"SETGUIUNITS */ FROB KM", "FROB is no dimension; the dimensions are DISTANCE"},
      {"CONVERTDATE */ FROB UTCG \"1 Jan 2000 00:00:00.00\"", "'FROB' is no date format"},
      {"POSITION */Satellite/s \"junk\"", "'junk' is no date; dates are written"},
      {"GETREPORT */Satellite/s \"No Such Style\"",
       "No report style is available to /Application/PYX/Scenario/sc/Satellite/s"},
      {"NEW / /Scenario/sc/Facility/f x", "Error in Object Class name /Scenario/sc/Facility/f"},
      {"SAVE / */Facility/nope", "no object */Facility/nope to save"},
      {"UNLOAD / */Facility/nope", "no object */Facility/nope to unload"},
      {"REMOVERPTWINS / */Facility/nope", "no object */Facility/nope"},
      {"ACCESS */Facility/f */Facility/nope", "no object */Facility/nope to compute access to"},
      {"MARKER */Facility/f HEXAGON", "HEXAGON is no marker style"},
      {"SETCOLOR */Facility/f nocolour", "nocolour is no colour"},
      {"SETPASSNUMBER */Satellite/s x", "SETPASSNUMBER refused 'x'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cmd);
    // Looks for a fragment, so the table can hold just the telling part of a long cause. The
    // streamed call sends the command a second time, but is evaluated only when the check fails.
    EXPECT_NE(Cause(c.cmd).find(c.cause), std::string::npos) << Cause(c.cmd);
  }
  // a command that succeeds posts no failure
  EXPECT_EQ(Cause("GETEPOCH */"), "(no failure post)");
}

// A word the object takes and refuses: the failure names the refused value and why, and
// carries the word's usage from the command reference; the object keeps what it had.
TEST_F(Refusals, ARefusalNamesTheValueAndGivesTheUsage) {
  Conn()->acknowledge = 0;
  Conn()->error = 1;
  // Gives the facility and the sensor valid settings first, so the refusals below have something
  // they could overwrite. The reply is empty because acknowledgements are off.
  ASSERT_EQ(Say("SETPOSITION */Facility/f GEODETIC 40 -105 1.6\nSETCONSTRAINT */Facility/f "
                "MINELEVATION 5\n"
                "NEW / */Satellite/s/Sensor sn\nDEFINE */Satellite/s/Sensor/sn SIMPLECONE 15\n"),
            "");
  QoErr e = 0;
  const QoTFacility* fac =
      QoFaRec(QoUtGetInstData((std::string(kScPath) + "/Facility/f").c_str(), e));
  ASSERT_NE(fac, nullptr);
  // Copies of the values, since fac points at the live record and would show a change on both
  // sides of the comparison.
  const double before[3] = {fac->latitude, fac->longitude, fac->altitude};
  const struct {
    const char* cmd;
    const char* cause;
    const char* usage;
  } kCases[] = {
      {"SETPOSITION */Facility/f Geodetic 95 10 0",
       "SETPOSITION refused 'Geodetic 95 10 0': the latitude 95 is outside -90 to 90 degrees",
       "usage: SETPOSITION PATH [GEODETIC|GEOCENTRIC"},
      {"SETPOSITION */Facility/f GEODETIC 40 x 0",
       "SETPOSITION refused 'GEODETIC 40 x 0': 'x' is not a number",
       "usage: SETPOSITION PATH [GEODETIC"},
      {"SETPOSITION */Facility/f 40 -105",
       "it takes a system and three values, or three geodetic values",
       "usage: SETPOSITION PATH [GEODETIC"},
      {"SETCONSTRAINT */Facility/f MINELEVATION 95",
       "ElevationAngle refused '95': it takes ON, OFF or a value from -90 to 90 degrees",
       "usage: SETCONSTRAINT PATH KEYWORD VALUE"},
      {"SETCONSTRAINT */Facility/f MINELEVATION five",
       "ElevationAngle refused 'five': not a number, ON or OFF", "usage: SETCONSTRAINT"},
      {"SETCONSTRAINT */Facility/f ElevationAngle 5",
       "the constraint ElevationAngle is set with MINELEVATION or MAXELEVATION",
       "usage: SETCONSTRAINT"},
      {"DEFINE */Satellite/s/Sensor/sn SIMPLECONE 200",
       "SIMPLECONE refused '200': SIMPLECONE takes one cone half angle above 0 and at most 90 "
       "degrees",
       "usage: DEFINE PATH"},
      {"TLEFILELOAD */ elements.tce PROPON",
       "TLEFILELOAD refused 'elements.tce PROPON': PROPON needs a step in seconds",
       "usage: TLEFILELOAD * FILE"},
      {"TLEFILELOAD */ elements.tce PROPON 60 \"1 Jul 2007 12:00:00.00\" \"junk\"",
       "the stop 'junk' is no date", "usage: TLEFILELOAD"},
      {"TLEFILELOAD */ /no/such/elements.tce", "no element set was read from /no/such/elements.tce",
       "usage: TLEFILELOAD"},
      {"GETREPORT */Satellite/s \"Fixed Position\" \"1 Jul 2007 12:00:00.00\" \"nan\" 60",
       "'nan' is no date; dates are written", "usage: GETREPORT PATH \"STYLE\""},
      {"ASPECTRATIO * FOO", "ASPECTRATIO refused 'FOO'", "usage: ASPECTRATIO"},
      {"MEASURE * FOO", "MEASURE refused 'FOO': the only measurement is DISTANCE",
       "usage: MEASURE"},
      // a date without its quotes is read as the date, never passed over
      {"POSITION */Satellite/s junk", "'junk' is no date; dates are written",
       "usage: POSITION PATH [\"DATE\"]: the state"},
      {"POSITION */Satellite/s 1 Jul 2007 25:00:00.00", "'1 Jul 2007 25:00:00.00' is no date",
       "usage: POSITION PATH"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cmd);
    const std::string cause = Cause(c.cmd);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    EXPECT_NE(cause.find(c.usage), std::string::npos) << cause;
    // a handler that gives its own usage is not given a second one
    EXPECT_EQ(cause.find("usage: "), cause.rfind("usage: ")) << cause;
  }
  // Compared exactly: a value nobody wrote keeps its bits. Latitude 95 and the unreadable 'x' must
  // both be refused before anything is stored.
  EXPECT_EQ(fac->latitude, before[0]);
  EXPECT_EQ(fac->longitude, before[1]);
  EXPECT_EQ(fac->altitude, before[2]);
}

// The words facilities, area targets, planets and stars take by their beginning are in the
// command reference too: their refusals carry its usage for the object's own class.
TEST_F(Refusals, PlaceAndBodyWordsGiveTheirClassesUsage) {
  Conn()->acknowledge = 0;
  Conn()->error = 1;
  ASSERT_EQ(Say("NEW / */AreaTarget a\nNEW / */Planet p\nNEW / */Star st\n"), "");
  // The usage depends on the object's class. POSITION for a facility goes on with "without a
  // date", where the satellite's in the test before goes on with "the state".
  const struct {
    const char* cmd;
    const char* cause;
    const char* usage;
  } kCases[] = {
      {"POSITION */Facility/f \"junk\"", "'junk' is no date; dates are written",
       "usage: POSITION PATH [\"DATE\"]: without a date"},
      {"POSITION */Facility/f junk", "'junk' is no date",
       "usage: POSITION PATH [\"DATE\"]: without a date"},
      {"SETBOUNDARY */AreaTarget/a SQUARE 1", "Unrecognized parameter:  SQUARE 1 for SetBoundary",
       "usage: SETBOUNDARY PATH PATTERN N"},
      {"SETBOUNDARY */AreaTarget/a PATTERN 5 40 -105",
       "Missing parameter:  PATTERN 5 40 -105 for SetBoundary", "usage: SETBOUNDARY PATH"},
      {"SETPOSITION */AreaTarget/a 95 0 0", "Invalid value:  95 0 0 for SetPosition",
       "usage: SETPOSITION PATH LAT LON ALT"},
      {"SETCONSTRAINT */AreaTarget/a GMT ON", "Unrecognized parameter:  GMT for SETCONSTRAINT",
       "usage: SETCONSTRAINT PATH KEYWORD VALUE...: MINELEVATION|MAXELEVATION"},
      {"LABEL */AreaTarget/a MAYBE", "Unrecognized parameter:  MAYBE for LABEL",
       "usage: LABEL PATH ON|OFF|TOGGLE"},
      {"LABEL */Planet/p MAYBE", "Unrecognized parameter:  MAYBE for LABEL",
       "usage: LABEL PATH ON|OFF|TOGGLE"},
      {"SETCONSTRAINT */Planet/p MINELEVATION 5",
       "Error Processing:  MINELEVATION for SETCONSTRAINT",
       "usage: SETCONSTRAINT PATH LINEOFSIGHT ON|OFF"},
      {"LABEL */Star/st MAYBE", "Unrecognized parameter:  MAYBE for LABEL",
       "usage: LABEL PATH ON|OFF|TOGGLE"},
      {"SETCONSTRAINT */Star/st FROB 1", "Unrecognized parameter: FROB for SETCONSTRAINT",
       "usage: SETCONSTRAINT PATH LINEOFSIGHT ON|OFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cmd);
    const std::string cause = Cause(c.cmd);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    EXPECT_NE(cause.find(c.usage), std::string::npos) << cause;
  }
  // the words taken by their beginning still reach the object
  EXPECT_EQ(Cause("SETBOUNDARYX */AreaTarget/a ELLIPSE 100000 50000 30"), "(no failure post)");
  // One letter longer than SETCONSTRAINT and still taken, because these classes match the
  // beginning of the word.
  EXPECT_EQ(Cause("SETCONSTRAINTS */Star/st LINEOFSIGHT OFF"), "(no failure post)");
  EXPECT_EQ(Cause("POSITIONS */Facility/f"), "(no failure post)");
}

// A value the command cannot read, or a word it does not take, fails with its reason in the
// log, and the objects the command reaches keep what they had.
TEST_F(Refusals, AValueTheCommandCannotReadFailsWithItsReasonAndChangesNothing) {
  Conn()->acknowledge = 0;
  Conn()->error = 1;
  // The satellite gets a path of twelve hours, from 1 Jul 12:00 to 2 Jul 00:00, so 3 Jul lies
  // outside it and PRUNE has points to work on. The aircraft is left without a path for the cases
  // that need none.
  ASSERT_EQ(Say("SETSTATECLASSICAL */Satellite/s J2Perturbation \"1 Jul 2007 12:00:00.00\" \"2 Jul "
                "2007 00:00:00.00\" "
                "60 J2000 \"1 Jul 2007 12:00:00.00\" 7000000 0.001 98 0 0 0\nNEW / */Aircraft a\n"
                "NEW / */Satellite/s/Radar r\nNEW / */Satellite/s/Transmitter tx\nNEW / "
                "*/Facility/f/Receiver rx\n"
                "SETXMGAINLOSS */Satellite/s/Transmitter/tx Cable -1\n"),
            "");
  QoErr e = 0;
  const auto* radar = reinterpret_cast<const QoTRadar*>(
      QoUtGetInstData((std::string(kScPath) + "/Satellite/s/Radar/r").c_str(), e));
  ASSERT_NE(radar, nullptr);
  // The state text below reads through sar, so a radar without that record must end the test here.
  ASSERT_NE(radar->sar, nullptr);
  const auto* tx = reinterpret_cast<const QoTXmtr*>(
      QoUtGetInstData((std::string(kScPath) + "/Satellite/s/Transmitter/tx").c_str(), e));
  const auto* rx = reinterpret_cast<const QoTRcvr*>(
      QoUtGetInstData((std::string(kScPath) + "/Facility/f/Receiver/rx").c_str(), e));
  ASSERT_NE(tx, nullptr);
  ASSERT_NE(rx, nullptr);
  // The transmitter and receiver values that the SETXM and SETRC cases could alter, written as one
  // text for comparison.
  const auto radios = [&] {
    return std::to_string(tx->frequency) + " " + std::to_string(tx->pwrXferOrder) + " " +
           std::to_string(tx->postTotal) + " " + std::to_string(rx->model) + " " +
           std::to_string(rx->gt) + " " + std::to_string(rx->preRcvTotal);
  };
  // A snapshot of what the cases could touch: the propagator, the size and samples of the path,
  // the aircraft's point count, the SAR switch and the radios. Counts are tested before the arrays
  // are read, because an empty path has no last time.
  const auto state = [&] {
    const QoTVehicle* v = Veh();
    const QoTVehicle* a = Veh("Aircraft/a");
    return std::string(v->path.propName ? v->path.propName : "") + " " +
           std::to_string(v->path.ephem.count) + " " +
           std::to_string(v->path.ephem.count ? v->path.ephem.times[v->path.ephem.count - 1]
                                              : 0.0) +
           " " + std::to_string(v->path.ephem.count ? v->path.ephem.positions[3] : 0.0) + " " +
           std::to_string(a->path.ephem.count) + " sar " + std::to_string(radar->sar->enabled) +
           " " + radios();
  };
  const struct {
    const char* cmd;
    const char* cause;
  } kCases[] = {
      {"PRUNE */Satellite/s abc",
       "PRUNE refused 'abc': the step is a number of the connection's time unit, 0 or more"},
      {"PRUNE */Satellite/s -60", "PRUNE refused '-60': the step is a number"},
      {"PRUNE */Satellite/s nan", "PRUNE refused 'nan': the step is a number"},
      {"PRUNE */Satellite/s 60 many", "points kept"},
      {"PRUNE */Satellite/s 60 20 ATTITUD",
       "PRUNE refused 'ATTITUD': the third word is ATTITUDE or nothing"},
      {"POSITION */Aircraft/a",
       "POSITION: /Application/PYX/Scenario/sc/Aircraft/a has no path yet"},
      {"POSITION */Satellite/s \"3 Jul 2007 12:00:00.00\"",
       "POSITION: 3 Jul 2007 12:00:00.00 lies outside the path of "
       "/Application/PYX/Scenario/sc/Satellite/s (1 Jul 2007 "
       "12:00:00.00 to 2 Jul 2007 00:00:00.00)"},
      {"GETTIMEPERIOD */Aircraft/a",
       "GETTIMEPERIOD: /Application/PYX/Scenario/sc/Aircraft/a has no time period"},
      {"SETSTATEFILE */Satellite/s /no/such/file.e", "/no/such/file.e cannot be read"},
      {"SETSTATEGREATARC */Aircraft/a no-such-route.gta",
       "No great-arc route file no-such-route.gta: looked for in "},
      {"SETCONSTRAINT */Satellite/s/Radar/r MINSNR 3",
       "SETCONSTRAINT MINSNR: a SAR constraint, taken while the radar's SAR mode is on"},
      {"BROWSEROBJECT / FOO */Satellite/s", "BROWSEROBJECT: FOO is no browser word"},
      {"STOPWATCH / FOO", "STOPWATCH: 'FOO' is no stopwatch word (START or RESET)"},
      {"STOPWATCHGET / FOO", "STOPWATCHGET: 'FOO' is no stopwatch reading"},
      {"ASYNCCONTROL / PROVIDE ALL", "ASYNCCONTROL needs an asynchronous connection"},
      {"SETXMPROPS */Satellite/s/Transmitter/tx SOURCE SIMPLE x8.2 30 1000 QPSK",
       "SETXMPROPS SIMPLE value 1 'x8.2' is refused: it is no number"},
      {"SETXMPROPS */Satellite/s/Transmitter/tx SOURCE MEDIUM 8.2 3 dBW 1000 QPSK",
       "SETXMPROPS MEDIUM value 3 'dBW' is refused: it is no number"},
      {"SETXMCOEFF */Satellite/s/Transmitter/tx BACKOFF 0 junk 0.01",
       "SETXMCOEFF BACKOFF coefficient 1 'junk' is refused: it is no number"},
      {"SETXMGAINLOSS */Satellite/s/Transmitter/tx Cable junk",
       "SETXMGAINLOSS Cable 'junk' is refused: it is no number"},
      {"SETRCPROPS */Facility/f/Receiver/rx SIMPLE junk AUTO NONE",
       "SETRCPROPS G/T 'junk' is refused: it is no number"},
      {"SETRCPROPS */Facility/f/Receiver/rx MEDIUM 30 nf 1e6 NONE",
       "SETRCPROPS noise figure 'nf' is refused: it is no number"},
      {"SETRCGAINLOSS */Facility/f/Receiver/rx PRERECEIVE Cable junk",
       "'junk' is refused: it is no number"},
      {"SETLIFETIME */Satellite/s DRAGCOEFF junk", "Value for DRAGCOEFF is no number: 'junk'."},
      {"ACCESSGFX */ MAYBE ON OFF",
       "ACCESSGFX refused 'MAYBE': the line word is ON, YES or TRUE, or OFF, NO or FALSE"},
      {"ACCESSGFX */ ON ON SOMETIMES", "ACCESSGFX refused 'SOMETIMES': the intervals word is ON"},
      {"ACCESS */Facility/f */Facility/g yes maybe no",
       "ACCESS refused 'maybe': the highlight word is ON"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cmd);
    // Taken anew for each case, so a change is reported under the command that made it and does
    // not spoil the cases after it.
    const std::string before = state();
    const std::string cause = Cause(c.cmd);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    EXPECT_EQ(state(), before);
  }
  // nothing to prune is no failure, and is said once, not on every call
  pyxtest::Posts().clear();
  // The aircraft still has no path. Acknowledgements are off, so success shows as an empty reply
  // and the remark is looked for in the log.
  EXPECT_EQ(Say("PRUNE */Aircraft/a\n"), "");
  EXPECT_TRUE(
      pyxtest::Posted("PRUNE: /Application/PYX/Scenario/sc/Aircraft/a has no points to prune"));
  // with SAR on the radar takes its SAR constraints
  EXPECT_EQ(Cause("SETRDRSAR */Satellite/s/Radar/r ON"), "(no failure post)");
  // The same command was refused in the table above, while the SAR mode was off.
  EXPECT_EQ(Cause("SETCONSTRAINT */Satellite/s/Radar/r MINSNR 3"), "(no failure post)");
}

// With acknowledgements on, the peer's NACK is joined in the log by the cause when only the
// connection layer knows it.
TEST_F(Refusals, AnAcknowledgingPeerStillGetsTheCauseLogged) {
  // Acknowledge is left as the fixture set it, so the peer hears NACK and the log carries the
  // cause as well.
  Conn()->error = 1;
  pyxtest::Posts().clear();
  EXPECT_EQ(Say("FROB */Satellite/s\n"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("cmd: 'FROB */Satellite/s' failed: no command FROB for Satellite"));
}

TEST_F(Refusals, RefusedCommandsChangeNothing) {
  // a name cut at its blank, and a * path without its slash, make no object
  EXPECT_EQ(Say("NEW / Scenario My Scenario\n"), "NACK");
  EXPECT_EQ(Say("NEW / *Facility e\n"), "NACK");
  // Still the one scenario sc: neither "My" nor "e" was made.
  EXPECT_EQ(Scenarios(), 1);
  QoErr e = 0;
  EXPECT_EQ(QoUtGetInstData("/Application/PYX/Scenario/e", e), 0u);
  // Both give an object's path where NEW takes a class. One send carries two commands, hence two
  // NACKs in one reply.
  EXPECT_EQ(Say("NEW / /Scenario/sc2 e\nNEW / /Scenario/sc/Facility/f x\n"), "NACKNACK");
  EXPECT_EQ(Scenarios(), 1);
  EXPECT_EQ(QoUtGetInstData((std::string(kScPath) + "/Facility/x").c_str(), e), 0u);
  // The one word shown here that may follow the name; compare "My Scenario" above, which is
  // refused for its second word.
  EXPECT_EQ(Say("NEW / */Facility h ignore\n"), "ACK");
  // the stop before the start
  const std::string period = Period();
  EXPECT_EQ(Say("SETTIMEPERIOD */ \"2 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:00:00.00\"\n"),
            "NACK");
  EXPECT_EQ(Period(), period);
  // a value too many, for a place and for a vehicle point
  ASSERT_EQ(Say("SETPOSITION */Facility/f GEODETIC 10 20 0\n"), "ACK");
  // The reply itself serves as the record of the position, so the check covers what a peer would
  // see.
  const std::string where = Reply("POSITION */Facility/f");
  EXPECT_EQ(Say("SETPOSITION */Facility/f GEODETIC 30 40 0 5\n"), "NACK");
  // Without a system word the command takes three geodetic values; this line gives five.
  EXPECT_EQ(Say("SETPOSITION */Facility/f 30 40 0 5 6\n"), "NACK");
  EXPECT_EQ(Reply("POSITION */Facility/f"), where);
  // From here distances are in km, so 7000 is an orbit radius and 7.5 a speed in km per second.
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  ASSERT_EQ(Say("SETPOSITIONECI */Satellite/s \"1 Jul 2007 12:00:00.00\" 7000 0 0 0 7.5 0\n"),
            "ACK");
  // The refused point is dated one minute later than the first, so had it been taken the count
  // would have grown.
  const int32_t points = Veh()->path.ephem.count;
  EXPECT_EQ(Say("SETPOSITIONECI */Satellite/s \"1 Jul 2007 12:01:00.00\" 7000 0 0 0 7.5 0 9\n"),
            "NACK");
  EXPECT_EQ(Veh()->path.ephem.count, points);
  // a folder that does not exist
  const std::string db = Reply("GETDB /");
  EXPECT_EQ(Say("SETDEFAULTDIR / /no/such/dir\n"), "NACK");
  // GETDB and GETDEFAULTDIR report the same folder, so the value read from one can be checked
  // through the other. After the refusal it is still the old folder.
  EXPECT_EQ(Reply("GETDEFAULTDIR /"), db);
  ASSERT_EQ(Say("SETDEFAULTDIR / " + install + "\n"), "ACK");
  // Shows that the setting does take a folder that exists, so the refusal above was about the
  // folder and not the command.
  EXPECT_EQ(Reply("GETDB /"), install);
}

TEST_F(Refusals, AReportStepMustBeAboveZero) {
  // Styles are looked up by class below the installation folder, so the facility style has to lie
  // in a folder named Facility.
  const std::string styles = install + "/PyxData/Styles/Facility";
  std::filesystem::create_directories(styles);
  std::filesystem::copy_file(std::string(PYX_TEST_DATA_DIR) + "/remote/Fac_Pos.rst",
                             styles + "/Fac_Pos.rst");
  QoRptLibResetForTest();  // the library is read once a run: read this installation's
  const std::string span = " \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:00.00\" ";
  // A good step comes first: it proves that the style is found and the report runs, so the NACKs
  // below can be put down to the step. The reply goes on after the ACK, hence the cut to three
  // characters.
  EXPECT_EQ(Say("GETREPORT */Facility/f \"Fac Pos\"" + span + "600\n").substr(0, 3), "ACK");
  for (const char* step : {"0", "-60"}) {
    SCOPED_TRACE(step);
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("GETREPORT */Facility/f \"Fac Pos\"" + span + step + "\n"), "NACK");
    EXPECT_TRUE(pyxtest::Posted("the step must be above 0"));
  }
  // Drops the styles read from this test's installation, so a later test reads its own.
  QoRptLibResetForTest();
}

TEST_F(Refusals, RotationCountsAreBounded) {
  ASSERT_EQ(Say("ROTATIONSBETWEENQUATS */Satellite/s 2\n"), "ACK");
  // The count of 2 is the marker for the loop: each refused value must leave it there.
  ASSERT_EQ(QoVeRmtRotationsCount(), 2);
  // Covers both ends and the reading: 1001 is one past the bound, -1 is below it, 2x has a tail,
  // and the last value does not fit in 64 bits.
  for (const char* bad : {"1073741824", "3000000", "1001", "-1", "2x", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Say(std::string("ROTATIONSBETWEENQUATS */Satellite/s ") + bad + "\n"), "NACK");
    EXPECT_EQ(QoVeRmtRotationsCount(), 2);
  }
  ASSERT_EQ(Say("ROTATIONSBETWEENQUATS */Satellite/s 1000\n"), "ACK");
  // The bound itself is allowed: 1000 is taken where 1001 was refused.
  EXPECT_EQ(QoVeRmtRotationsCount(), 1000);
  // the table itself refuses a count past the bound, whoever asks
  const double q[4] = {0, 0, 0, 1};
  QoErr e = 0;
  const std::string sat = std::string(kScPath) + "/Satellite/s";
  // A first point with no extra turns is taken, so the table exists and holds one row when the
  // oversized count is tried.
  QoVeRmtAddAttitudePoint(sat.c_str(), Veh(), 0.0, q, 0, e);
  ASSERT_EQ(e, 0u);
  QoVeRmtAddAttitudePoint(sat.c_str(), Veh(), 60.0, q, 1 << 30, e);
  EXPECT_NE(e, 0u);
  // Still one row: the refused point must not be added with its turns cut down.
  EXPECT_EQ(static_cast<QoTVeAttTable*>(Veh()->attitude.table)->count, 1);
  // a boundary count beyond the values given is missing values, not an allocation
  ASSERT_EQ(Say("NEW / */AreaTarget a\n"), "ACK");
  // The count is the largest signed 64-bit number, while four values make two points. It has to be
  // compared with what was given before it is used as a size.
  EXPECT_EQ(Say("SETBOUNDARY */AreaTarget/a PATTERN 9223372036854775807 1 2 3 4\n"), "NACK");
  // This is 2 to the power 62. At two values a point it comes to 2 to the power 63, one past the
  // largest signed 64-bit number, so a check that doubles the count would overflow.
  EXPECT_EQ(Say("SETBOUNDARY */AreaTarget/a 4611686018427387904 1 2 3 4\n"), "NACK");
}

// The flag words set the access's flags to what they say: NO is off.
TEST_F(Refusals, AccessFlagWordsSetTheAccessGraphics) {
  ASSERT_EQ(Say("ACCESS */Facility/f */Facility/g NO NO NO\n").substr(0, 3), "ACK");
  QoTIvAccess* a = AccessBetween("/Facility/f", "/Facility/g");
  ASSERT_NE(a, nullptr);
  // line, highlight, intervals; an access without a graphics record shows nothing
  auto flags = [a] {
    return a->gfx ? std::vector<int>{a->gfx->showLineGfx, a->gfx->showHiliteGfx, a->gfx->showIV}
                  : std::vector<int>{0, 0, 0};
  };
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
  // The same pair again sets the flags on the access that is there, which is why the pointer a can
  // go on being used. The words are read in either case.
  ASSERT_EQ(Say("ACCESS */Facility/f */Facility/g yes no On\n").substr(0, 3), "ACK");
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1}));
  // Naming one end, f, is enough to reach the access from f to g.
  ASSERT_EQ(Say("ACCESSGFX */Facility/f NO TRUE NO\n"), "ACK");
  EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));
}

// A scenario file whose Epoch or Interval holds no date is not loaded: the post names the file,
// the line and the keyword, no scenario is left behind and the date services keep their epoch.
TEST_F(Refusals, AScenarioFileWithoutItsDatesIsNotLoaded) {
  const std::string dir = install + "/scen";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / * " + dir + "\n"), "ACK");
  std::ifstream in(dir + "/sc.sc", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(good.find("BEGIN Epoch"), std::string::npos) << good;
  // With the saved scenario gone, a count of 0 after each failed LOAD shows that nothing was left
  // behind.
  ASSERT_EQ(Say("UNLOAD / *\n"), "ACK");
  // a new scenario starts the date services at the Application's epoch
  ASSERT_EQ(Say("NEW / Scenario other\nUNLOAD / *\n"), "ACKACK");
  ASSERT_EQ(Scenarios(), 0);
  QoErr e = 0;
  // The baseline for the loop: a load that fails after reading the epoch must not leave its own
  // epoch in force.
  const double epochBefore = QoUtDateGetEpoch(nullptr, e);
  // the line of a keyword in the saved file, and the file with that line's value replaced
  auto lineOf = [&](const std::string& key) {
    const size_t at = good.find("\n" + key);
    return std::count(good.begin(), good.begin() + static_cast<long>(at) + 1, '\n') + 1;
  };
  auto with = [&](const std::string& key, const std::string& value) {
    std::string text = good;
    const size_t at = text.find("\n" + key) + 1;
    const size_t end = text.find('\n', at);
    // Replaces the text of one line and keeps its line break, so the number lineOf finds in the
    // good file also holds for the altered one.
    text.replace(at, end - at, key + "   " + value);
    return text;
  };
  // The leading blanks are part of the key, as the keyword stands indented in the file. The value
  // "nan" checks that a word a number reader may accept is still no date.
  const struct {
    std::string key, value, said;
  } kCases[] = {
      {"    Epoch", "nan", "Epoch: 'nan' is no date"},
      {"    Epoch", "32 Jul 2007 12:00:00.000", "Epoch: '32 Jul 2007 12:00:00.000' is no date"},
      {"Stop", "junk", "Interval STOP: 'junk' is no date"},
      {"Start", "nan", "Interval START: 'nan' is no date"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key + " " + c.value);
    const std::string bad = install + "/bad";
    std::filesystem::create_directories(bad);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before LOAD reads it.
    std::ofstream(bad + "/sc.sc", std::ios::binary) << with(c.key, c.value);
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("LOAD / Scenario " + bad + "/sc.sc\n"), "NACK");
    // The post must give the file and the line together, so a user can go straight to the bad
    // value.
    EXPECT_TRUE(pyxtest::Posted(bad + "/sc.sc: line " + std::to_string(lineOf(c.key)))) << Joined();
    EXPECT_TRUE(pyxtest::Posted(c.said)) << Joined();
    EXPECT_EQ(Scenarios(), 0);
    EXPECT_EQ(QoUtDateGetEpoch(nullptr, e), epochBefore);
  }
  // the good file loads as before
  ASSERT_EQ(Say("LOAD / Scenario " + dir + "/sc.sc\n"), "ACK") << Joined();
  EXPECT_EQ(Scenarios(), 1);
}

// ACCESSGFX sets the flags of the accesses there are and, on the scenario, the default of the
// accesses made later: it computes no access of its own.
TEST_F(Refusals, AccessGfxComputesNoAccess) {
  ASSERT_EQ(Say("NEW / */Facility h\nNEW / */Facility k\n"), "ACKACK");
  ASSERT_EQ(Say("ACCESS */Facility/f */Facility/g\n").substr(0, 3), "ACK");
  ASSERT_EQ(Say("ACCESS */Facility/k */Facility/h\n").substr(0, 3), "ACK");
  const std::string slot = std::string(kScPath) + "/Access";
  // Counted afresh at each call; the number shows whether a command has made an access of its own.
  auto count = [&] {
    QoErr e = 0;
    return QoUtGetNumInst(slot.c_str(), e);
  };
  ASSERT_EQ(count(), 2);
  // An access that is missing or has no graphics record counts as showing nothing, so the checks
  // need no null tests.
  auto flags = [](const QoTIvAccess* a) {
    return a && a->gfx
               ? std::vector<int>{a->gfx->showLineGfx, a->gfx->showHiliteGfx, a->gfx->showIV}
               : std::vector<int>{0, 0, 0};
  };
  QoTIvAccess* fg = AccessBetween("/Facility/f", "/Facility/g");
  QoTIvAccess* kh = AccessBetween("/Facility/k", "/Facility/h");
  ASSERT_NE(fg, nullptr);
  ASSERT_NE(kh, nullptr);
  // an object's accesses, from it or to it; the others keep theirs
  ASSERT_EQ(Say("ACCESSGFX */Facility/g ON OFF ON\n"), "ACK");
  EXPECT_EQ(count(), 2);
  // Facility g is the far end of this access, so the command reaches it from either end. The
  // access from k to h has no part in g and stays dark.
  EXPECT_EQ(flags(fg), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(flags(kh), (std::vector<int>{0, 0, 0}));
  // the scenario's: every access, and the default of those to come
  ASSERT_EQ(Say("ACCESSGFX */ OFF ON OFF\n"), "ACK");
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(flags(fg), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(flags(kh), (std::vector<int>{0, 1, 0}));
  // Made without flag words and after the scenario's default was set, so its flags can come from
  // that default alone.
  ASSERT_EQ(Say("ACCESS */Facility/h */Facility/f\n").substr(0, 3), "ACK");
  EXPECT_EQ(count(), 3);
  QoTIvAccess* hk = AccessBetween("/Facility/h", "/Facility/f");
  ASSERT_NE(hk, nullptr);
  QoErr e = 0;
  // An object is addressed by its record's address as a word; the path returned is allocated and
  // is freed below.
  char* hkPath = QoUtGetInstPath(reinterpret_cast<QoWord>(hk), e);
  ASSERT_NE(hkPath, nullptr);
  // Runs the access's own InitGfx before its flags are read, and they must then be the scenario's
  // OFF ON OFF, that is 0 1 0.
  ExecFirst(hkPath, QO_LOCAL, "InitGfx", 0, e);
  QoMMemFree(hkPath, e);
  EXPECT_EQ(flags(hk), (std::vector<int>{0, 1, 0}));
  // refused words change nothing
  EXPECT_EQ(Say("ACCESSGFX */ ON ON\n"), "NACK");
  EXPECT_EQ(flags(fg), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(count(), 3);
}

// RELOAD reads the file the vehicle reads, before its path goes, and keeps the path when the
// file does not load.
TEST_F(Refusals, ReloadKeepsThePathUnlessTheNewOneLoads) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // The command is split around its stop time, so the same orbit can be made with two lengths and
  // told apart by its point count.
  const std::string head = "SETSTATECLASSICAL */Satellite/s TwoBody \"1 Jul 2007 12:00:00.00\" ";
  const std::string elements = " 60 J2000 \"1 Jul 2007 12:00:00.00\" 7000 0.001 28.5 30 40 50\n";
  ASSERT_EQ(Say(head + "\"1 Jul 2007 14:00:00.00\"" + elements), "ACK");
  // Two hours at a step of 60 s make 120 steps, and the starting point makes 121.
  ASSERT_EQ(Veh()->path.ephem.count, 121);
  const std::string dir = install + "/reload";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / */Satellite/s " + dir + "\n"), "ACK");
  const std::string file = dir + "/s.sa";
  ASSERT_TRUE(std::filesystem::exists(file));
  // the vehicle now has another path; RELOAD brings back the one in the file
  ASSERT_EQ(Say(head + "\"1 Jul 2007 13:00:00.00\"" + elements), "ACK");
  // One hour gives 61 points, so a return to 121 proves that the path came from the file.
  ASSERT_EQ(Veh()->path.ephem.count, 61);
  pyxtest::Posts().clear();
  ASSERT_EQ(Say("RELOAD / Satellite " + file + "\n"), "ACK") << Joined();
  EXPECT_STREQ(Veh()->path.propName, "TwoBody");
  EXPECT_EQ(Veh()->path.ephem.count, 121);
  // Kept next to the count, so a path of the same length but with other values would also be
  // noticed.
  const double x0 = Veh()->path.ephem.positions[0];
  // a file cut short, and one the vehicle would not read, change nothing
  const std::string text = apptest::ReadFile(file);
  const std::string cut = install + "/cut";
  std::filesystem::create_directories(cut);
  // The text stops just before the path block is closed, so the reader meets the end of the file
  // inside the path.
  apptest::WriteFile(cut + "/s.sa", text.substr(0, text.find("END VehiclePath")));
  // The same contents in the same folder under another name: the refusal then rests on the file
  // name and not on what the file holds.
  apptest::WriteFile(dir + "/other.sa", text);
  for (const std::string& bad : {cut + "/s.sa", dir + "/other.sa"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Say("RELOAD / Satellite " + bad + "\n"), "NACK");
    EXPECT_STREQ(Veh()->path.propName, "TwoBody");
    // Must hold before the first position is read, because a lost path would leave no array to
    // read.
    ASSERT_EQ(Veh()->path.ephem.count, 121);
    EXPECT_EQ(Veh()->path.ephem.positions[0], x0);
  }
}

}  // namespace

namespace {

// Makes a text printable for messages by turning control bytes and bytes from 0x7f up into '?': a,
// 0x01, b becomes a?b. Line breaks are replaced too, so callers add their own afterwards.
std::string Shown(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  return s;
}

// Names that are no object names, given to NEW and RENAME or read from the Name line of a
// file that LOAD reads: each is refused with a post that names it, and the scenario holds
// the same objects under the same names.
TEST_F(Refusals, NamesThatAreNoObjectNamesAreRefusedNamingThem) {
  // The full listing is the baseline: an object added, lost or renamed changes this text.
  const std::string listed = Say("ALLINSTANCENAMES /\n");
  ASSERT_NE(listed.find("/Scenario/sc/Facility/f "), std::string::npos) << listed;
  // Some literals are split after a hex escape because the compiler would otherwise read the
  // following b as another hex digit of it.
  const struct {
    std::string cmd, said;
  } kCommands[] = {
      {"NEW / */Facility a/b", "Instance name a/b incorrectly formatted"},
      {"NEW / */Facility ..", "Instance name .. incorrectly formatted"},
      {"NEW / */Facility a\x01"
       "b",
       "Instance name a\x01"
       "b incorrectly formatted"},
      {"NEW / */Facility a\xff"
       "b",
       "Instance name a\xff"
       "b incorrectly formatted"},
      {"NEW / */Facility a\tb", "'b' follows the name; names hold no blanks"},
      {"RENAME */Facility/f a/b", "RENAME refused 'a/b'"},
      {"RENAME */Facility/f ..", "RENAME refused '..'"},
      {"RENAME */Facility/f x\x7f", "RENAME refused 'x\x7f'"},
      {"RENAME */Facility/f x\xff", "RENAME refused 'x\xff'"},
  };
  auto all = [] {
    std::string s;
    for (const auto& p : pyxtest::Posts()) s += Shown(p.text) + "\n";
    return s;
  };
  for (const auto& c : kCommands) {
    SCOPED_TRACE(Shown(c.cmd));
    // Cleared for each case, so the post that names the refused text must come from this command.
    pyxtest::Posts().clear();
    EXPECT_EQ(Say(c.cmd + "\n"), "NACK");
    EXPECT_TRUE(pyxtest::Posted(c.said)) << all();
    EXPECT_EQ(Say("ALLINSTANCENAMES /\n"), listed);
  }

  // the facility g's file with another Name line
  const std::string dir = install + "/names";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / */Facility/g " + dir + "\n"), "ACK");
  std::ifstream in(dir + "/g.f", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  const size_t at = good.find("Name");
  // The replacement below starts at this offset, so a saved file without a Name line ends the test
  // here.
  ASSERT_NE(at, std::string::npos) << good;
  // Separators and dots matter because a name becomes a part of object paths: '../Facility/f' put
  // into one would lead to another object. The control byte is refused as file text, before it is
  // looked at as a name, hence the different wording.
  const struct {
    std::string name, said;
  } kFiles[] = {
      {"a;b", "the Name 'a;b' of " + dir + "/h.f is no object name"},
      {"..", "the Name '..' of " + dir + "/h.f is no object name"},
      {"x/y", "the Name 'x/y' of"},
      {"../Facility/f", "the Name '../Facility/f' of"},
      {"e\xff", "the Name 'e\xff' of"},
      {"c\x01"
       "d",
       "the text holds the control byte 0x01"},
  };
  for (const auto& c : kFiles) {
    SCOPED_TRACE(Shown(c.name));
    std::string text = good;
    // Replaces the whole Name line up to its line break and leaves the rest of the file good, so
    // the name is the one reason to refuse it.
    text.replace(at, text.find('\n', at) - at, "Name\t" + c.name);
    std::ofstream(dir + "/h.f", std::ios::binary) << text;
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("LOAD / */Facility " + dir + "/h.f\n"), "NACK");
    EXPECT_TRUE(pyxtest::Posted(c.said)) << all();
    EXPECT_EQ(Say("ALLINSTANCENAMES /\n"), listed);
    // nor does a reload reach an object through the name
    pyxtest::Posts().clear();
    // The file is a facility's though the class given is Satellite; the post must still name the
    // bad name, which shows that it is checked before an object is looked up by it.
    EXPECT_EQ(Say("RELOAD / */Satellite " + dir + "/h.f\n"), "NACK");
    EXPECT_TRUE(pyxtest::Posted(c.said)) << all();
    EXPECT_EQ(Say("ALLINSTANCENAMES /\n"), listed);
  }
}

}  // namespace
