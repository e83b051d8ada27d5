// The KELM remote commands of satellites, facilities and the scenario: what each command
// does to the record it reaches, its reply texts, and that a command with a bad word
// changes nothing at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "objects/vehicles/QoVehicle.h"
#include "units/QoDbUnitsBlock.h"

namespace {

using odtest::kSc;
using odtest::World;

// Radians in one degree: the commands take angles in degrees and the records keep radians.
constexpr double kRadODRmt = 0.017453292519943295;

struct AnswerODRmt {
  int32_t status;
  std::string reply;
};

// Sends one command as the connection layer does, with the given distance unit (3 m, 4 km).
AnswerODRmt Command(const std::string& path, const std::string& word, const std::string& args,
                    int32_t dist = 3) {
  QoTUnitsRec u{};
  u.distUnit = dist, u.timeUnit = 40, u.dateUnit = 305, u.angleUnit = 60, u.massUnit = 80;
  // The message starts zeroed, so a reply that nobody sets stays null and is read as empty text
  // below.
  QoTRmtMsg m{};
  m.command = QoODNewText(word);
  m.args = QoODNewText(args);
  m.units = &u;
  QoErr e = 0;
  Exec(path.c_str(), QO_LOCAL, "RemoteMessage", reinterpret_cast<QoWord>(&m), nullptr, e);
  // The reply is copied before the loop frees it. The caller owns all three texts, including the
  // reply the handler allocated.
  AnswerODRmt a{m.status, m.reply ? m.reply : ""};
  for (char* t : {m.command, m.args, m.reply})
    if (t) QoMMemFree(t, e);
  return a;
}

// Gives each test a fresh satellite and facility. od and fa point at the live KELM records of the
// two objects, so a check sees what a command stored without going through another command.
class Rmt : public World {
 protected:
  std::string sat, fac;
  QoTODVehicle* od = nullptr;
  QoTODFacility* fa = nullptr;
  void SetUp() override {
    World::SetUp();
    sat = Make("Satellite", "s1");
    fac = Make("Facility", "f1");
    od = Ext<QoTODVehicle>(sat);
    fa = Ext<QoTODFacility>(fac);
  }
};

struct Case {
  std::string args;
  int32_t dist;
  int32_t status;
  std::string reply;
  // Looks at the record after the command; null where only the status and the reply matter.
  std::function<bool()> holds;
};

// The cases run in order on the same record, so each one starts from what the earlier ones left.
// That is how a refusal is shown to change nothing: SETTRKID without a number is followed by a
// check that the id is still the 7 set just before. Moving or removing a case can break later
// ones.
void RunCases(const std::string& path, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const AnswerODRmt a = Command(path, "kelm", c.args, c.dist);
    EXPECT_EQ(a.status, c.status) << c.args;
    EXPECT_EQ(a.reply, c.reply) << c.args;
    if (c.holds) {
      EXPECT_TRUE(c.holds()) << c.args;
    }
  }
}

// Values are stored in metres whatever unit the command came in: a delay of DISTANCE 3 sent in
// kilometres becomes 3000, and TIME 1 becomes 299792458, the way light goes in one second. Giving
// a delay value switches the delay on, even after the word OFF.
TEST_F(Rmt, SatelliteCommands) {
  const int OK = QO_RMT_OK, NO = QO_RMT_FAIL;
  QoTODState& s = od->state;
  RunCases(
      sat,
      {
          {"SETTRKID 7", 3, OK, "", [&] { return od->trackingId == 7; }},
          {"SETTRKID", 3, NO, "", [&] { return od->trackingId == 7; }},
          {"FOO 1", 3, NO, "Missing Parameter", nullptr},
          {"SETODTIMES ON \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 12:30:00.00\"", 3, NO, "",
           [&] { return od->odStart == 0 && od->odStop == 14400; }},
          {"SETODTIMES MAYBE \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 14:00:00.00\"", 3, NO,
           "Unrecognized Parameter: MAYBE", nullptr},
          {"SETODTIMES OFF \"1 Jul 2007 13:00:00.00\"", 3, NO, "", [&] { return od->estOrb == 1; }},
          {"SETODTIMES OFF \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 14:00:00.00\" 30", 3, OK, "",
           [&] {
             // The times are kept as seconds from the scenario's epoch of 12:00, so 13:00 is 3600
             // and 14:00 is 7200. The optional last word is the step.
             return od->estOrb == 0 && od->odStart == 3600 && od->odStop == 7200 && s.step == 30;
           }},
          {"SETODEPHEM OFF", 3, OK, "", [&] { return od->genEphem == 0; }},
          {"SETODEPHEM ON \"1 Jul 2007 12:10:00.00\" \"1 Jul 2007 12:20:00.00\"", 3, OK, "",
           [&] {
             // Unlike the orbit determination times, the ephemeris times are kept as the text that
             // was given.
             return od->genEphem == 1 && std::string(s.start) == "1 Jul 2007 12:10:00.00" &&
                    std::string(s.stop) == "1 Jul 2007 12:20:00.00";
           }},
          {"SETTRANSDELAY ON DISTANCE 3", 4, OK, "",
           [&] { return od->useDelay == 1 && od->delay == 3000.0; }},
          {"SETTRANSDELAY OFF TIME 1", 3, OK, "",
           [&] { return od->useDelay == 1 && od->delay == 299792458.0; }},
          {"SETTRANSDELAY OFF FOO", 3, NO, "Unrecognized parameter: FOO",
           [&] { return od->useDelay == 1; }},
          {"SETTRANSDELAY DISTANCE", 3, NO, "Missing Parameter", nullptr},
          {"SETFORCEMODEL DRAGSIGMA 0.1", 3, OK, "",
           [&] { return od->dragSigma == 0.1 && !od->vehicle->path.propName; }},
          // a fresh state has no display system name: nothing of the command takes effect
          {"SETFORCEMODEL AREA 2", 3, NO, "KELM is not the propagator",
           [&] { return s.area == 1.0; }},
          {"SETFORCEMODEL ESTIMATEDRAG MAYBE", 3, NO, "Missing/Unrecognized Parameter", nullptr},
          {"SETFORCEMODEL WINGS 3", 3, NO, "Unrecognized Parameter: WINGS", nullptr},
          {"SETCOVARIANCE SET 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", 3, NO,
           "Missing Parameter", [&] { return od->cov[0] == 1.0e14 && od->cov[1] == 0; }},
          {"SETCOVARIANCE SET 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21", 4, OK, "",
           [&] {
             // The 21 values fill the upper triangle by rows, so value 4 lands in cov[3] and value
             // 16, the first velocity variance, in cov[15]. Each entry is a product of two
             // lengths, which makes the factor from kilometres 1000 squared: 21 becomes 21e6.
             return od->cov[0] == 1e6 && od->cov[3] == 4e6 && od->cov[15] == 16e6 &&
                    od->cov[20] == 21e6;
           }},
          {"SETCOVARIANCE UPDATECOV OFF SETTODEFAULT", 3, OK, "",
           [&] { return od->updateCov == 0 && od->cov[0] == 1.0e14 && od->cov[3] == 0; }},
          {"SETCOVARIANCE UPDATECOV SOMETIMES", 3, NO, "Missing/Unrecognized Parameter",
           [&] { return od->updateCov == 0; }},
      });
  // With a display system named, the kind of SETFORCEMODEL refused above goes through and makes
  // KELM the vehicle's propagator.
  QoODSetText(s.displaySys.name, "Fixed");
  RunCases(sat,
           {{"SETFORCEMODEL AREA 2 MASS 500 DRAGCOEFF 2.1 USESRP OFF MAXDEGREE 8", 4, OK, "", [&] {
               // The propagator must hold its own copy of the state, with the new values but at
               // another address than the record's. The area of 2 square kilometres becomes 2e6
               // square metres, and the mass has to reach the vehicle's mass properties too.
               auto* d = static_cast<const QoTODState*>(od->vehicle->path.propData);
               return s.area == 2e6 && s.mass == 500 && od->vehicle->massProps->mass == 500 &&
                      s.cd == 2.1 && s.useSRP == 0 && s.maxDegree == 8 &&
                      od->vehicle->path.propName &&
                      std::string(od->vehicle->path.propName) == "KELM" && d && d->area == 2e6 &&
                      d != &s;
             }}});
  // a command word that is not ours leaves the status as the connection preset it
  const AnswerODRmt other = Command(sat, "NOTKELM", "SETTRKID 9");
  // Still the 7 of the first case, so the 9 sent under a foreign command word was not taken.
  EXPECT_EQ(od->trackingId, 7);
  (void)other;
}

TEST_F(Rmt, FacilityCommands) {
  const int OK = QO_RMT_OK, NO = QO_RMT_FAIL;
  // The list pointer stays null until the first bias is added, which counts as none here.
  auto biases = [&] {
    QoErr e = 0;
    return fa->biases ? QoUtListNumEntries(fa->biases, e) : 0;
  };
  // A command with several parts takes effect as a whole or not at all: ADD followed by DELETE 9
  // is refused and the bias it would have added is not there, so the count stays at 3. DELETE
  // counts from 0, so DELETE 0 takes the range bias, the first one added.
  RunCases(fac,
           {
               {"SETTRKID 7", 3, OK, "", [&] { return fa->trackingId == 7; }},
               {"SETELEVCUTANGLE 5", 3, OK, "",
                [&] { return std::fabs(fa->elCutoff - 5 * kRadODRmt) < 1e-15; }},
               {"SETPOSITIONSIGMA LATSIGMA 0.001 ALTSIGMA 5 ON", 3, OK, "",
                [&] {
                  // The sigmas stand in the order latitude, longitude, altitude; the first two are
                  // converted to radians and the last stays a length.
                  return fa->posSigma[0] == 0.001 * kRadODRmt && fa->posSigma[2] == 5.0 &&
                         fa->estimatePos == 1;
                }},
               {"SETPOSITIONSIGMA LATSIGMA", 3, NO, "Missing Parameter", nullptr},
               {"SETPOSITIONSIGMA OFF BOGUS LONSIGMA 1", 3, NO, "Unrecognized Parameter: BOGUS",
                [&] { return fa->estimatePos == 1 && fa->posSigma[1] == 0; }},
               {"SETMEASBIAS ADD SIMPLE \"NOPE\" YES 1 2", 3, NO, "Unrecognized unit",
                [&] { return biases() == 0; }},
               {"SETMEASBIAS ADD WOBBLE \"2W RANGE\" YES 1 2", 3, NO,
                "Missing/Unrecognized Parameter", nullptr},
               {"SETMEASBIAS ADD SIMPLE \"2W RANGE\" YES 20 5 ADD SIMPLE \"AZ\" NO 0.1 0.01 "
                "ADD TIME NO 0.001 0.0001 \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 14:00:00.00\"",
                3, OK, "", [&] { return biases() == 3; }},
               {"SETMEASBIAS ADD SIMPLE \"EL\" NO 1 1 \"1 Jul 2007 14:00:00.00\" \"1 Jul 2007 "
                "13:00:00.00\"",
                3, NO, "", [&] { return biases() == 3; }},
               {"SETMEASBIAS DELETE 5", 3, NO, "Unrecognized parameter: 5",
                [&] { return biases() == 3; }},
               {"SETMEASBIAS ADD SIMPLE \"EL\" NO 1 1 DELETE 9", 3, NO, "Unrecognized parameter: 9",
                [&] { return biases() == 3; }},
               {"SETMEASBIAS DELETE 0", 3, OK, "", [&] { return biases() == 2; }},
               {"SETTRANSDELAY TIME 0.001", 3, OK, "",
                [&] { return fa->useDelay == 1 && fa->delay == 299792.458; }},
               {"SETTRANSDELAY OFF DISTANCE", 3, NO, "Missing Parameter",
                [&] { return fa->useDelay == 1; }},
               {"HELLO 1", 3, NO, "Missing Parameter", nullptr},
           });
  QoErr e = 0;
  // List entries count from 1, unlike the numbers of DELETE. The time bias, the only one given
  // with a window, now comes before the azimuth bias although it was added after it, so a position
  // in this list does not tell the order of adding.
  auto* b0 = static_cast<QoTODBias*>(QoUtListGetNthEntry(1, fa->biases, e));
  auto* b1 = static_cast<QoTODBias*>(QoUtListGetNthEntry(2, fa->biases, e));
  EXPECT_EQ(b0->kind, 900);
  EXPECT_EQ(b0->window, 1);
  EXPECT_EQ(b0->start, 3600.0);
  EXPECT_EQ(b1->measType, 17);
  EXPECT_DOUBLE_EQ(b1->value, 0.1 * kRadODRmt);
}

// As with the facility, a refused command leaves even its good words without effect: MARS ON is
// dropped because MAXORDER lacks its number, and CLEAR does not empty the sigmas because the ADD
// behind it is incomplete.
TEST_F(Rmt, ScenarioCommands) {
  const int OK = QO_RMT_OK, NO = QO_RMT_FAIL;
  QoTODScenario* sc = Sc();
  // Kept to show that GMSIGMA switches the estimation on and leaves the value itself alone. A
  // sigma of 1 sent in kilometres is stored as 1e9, since GM goes with the cube of the length.
  const double gm = sc->gm;
  // TMPDIR is accepted only for a folder that exists, as the case with /no/such/folder shows, so
  // this one is made first.
  const std::string tmp = root + "/scratch";
  ::mkdir(tmp.c_str(), 0700);
  auto count = [](QoTList* l) {
    QoErr e = 0;
    return l ? QoUtListNumEntries(l, e) : 0;
  };
  RunCases(
      kSc,
      {
          {"SETFORCEMODEL MOON OFF SUN YES MAXDEGREE 20", 3, OK, "",
           [&] { return sc->thirdBody[1] == 0 && sc->thirdBody[0] == 1 && sc->maxDegree == 20; }},
          {"SETFORCEMODEL GMSIGMA 1", 4, OK, "",
           [&] { return sc->gmSigma == 1e9 && sc->estimateGM == 1 && sc->gm == gm; }},
          {"SETFORCEMODEL MARS ON MAXORDER", 3, NO, "", [&] { return sc->thirdBody[2] == 0; }},
          {"SETFORCEMODEL ESTIMATEGM PERHAPS", 3, NO, "Unrecognized parameter: PERHAPS", nullptr},
          {"SETTRKEDIT ADD \"AZ\" s1 f1 \"1 Jul 2007 14:00:00.00\" \"1 Jul 2007 13:00:00.00\"", 3,
           NO, "", [&] { return count(sc->edits) == 0; }},
          {"SETTRKEDIT ADD \"EL\" ALL f1 \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 14:00:00.00\"", 3,
           OK, "",
           [&] {
             QoErr e = 0;
             auto* d = static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(1, sc->edits, e));
             // The count is tested first, so the entry is read only when there is one. ALL is
             // stored as a null vehicle name.
             return count(sc->edits) == 1 && d->measType == 17 && !d->vehicle &&
                    std::string(d->facility) == "f1" && d->start == 3600 && d->stop == 7200;
           }},
          {"SETTRKEDIT ADD \"FROG\" ALL f1 \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 14:00:00.00\"",
           3, NO, "Unrecognized unit", nullptr},
          {"SETOBSSIGMA ADD \"AZ\" s1 f1 0.01 0.02 ADD \"2W RANGE\" s1 f1 5 10", 3, OK, "",
           [&] { return count(sc->sigmas) == 2; }},
          {"SETOBSSIGMA CLEAR ADD \"AZ\" s1", 3, NO, "", [&] { return count(sc->sigmas) == 2; }},
          {"SETDATABASE TMPDIR /no/such/folder", 3, NO, "TMPDIR /no/such/folder is no folder",
           [&] { return sc->scratchDir == nullptr; }},
          {"SETDATABASE TMPDIR " + tmp + " KELMDIR /data/od CLEANUPFLAG OFF", 3, OK, "",
           [&] {
             return std::string(sc->scratchDir) == tmp && std::string(sc->kelmDir) == "/data/od" &&
                    sc->cleanup == 0;
           }},
          {"SETDATABASE JPLFILE", 3, NO, "", nullptr},
          {"SETDATABASE COLOUR red", 3, NO, "Unrecognized parameter: COLOUR", nullptr},
          {"SETREFDATE \"2 Jul 2007 12:00:00.00\"", 3, OK, "",
           [&] { return std::string(sc->refDate) == "2 Jul 2007 12:00:00.00"; }},
          {"SETREFDATE \"soon\"", 3, NO, "",
           [&] { return std::string(sc->refDate) == "2 Jul 2007 12:00:00.00"; }},
          {"FOO", 3, NO, "Missing Parameter", nullptr},
          // no tracking files in the record, and a word that names no file
          {"RUNTDF", 3, NO, "No tracking data files selected", nullptr},
          {"RUNTDF NOW", 3, NO, "No tracking data files selected", nullptr},
      });
  // the data folder the command names is no source of programs
  EXPECT_EQ(QoODEngineDir(), engine);
  QoErr e = 0;
  auto* s0 = static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(1, sc->sigmas, e));
  // The first of the two numbers given for a sigma is the one for the normal equations, converted
  // from degrees.
  EXPECT_DOUBLE_EQ(s0->normalEq, 0.01 * kRadODRmt);
  // no satellite of this scenario takes part in orbit determination
  EXPECT_EQ(Command(kSc, "PERFORMOD", "").reply, "Error: No KELM satellites selected");
  // Here RUNTDF is the command word itself, while the table sent it as the first argument of kelm;
  // both ways end in a refusal.
  EXPECT_EQ(Command(kSc, "RUNTDF", "").status, QO_RMT_FAIL);
}

}  // namespace
