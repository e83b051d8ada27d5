// The KELM propagator: its path block, the end asked of the engine and the trimming of the
// table it returns, the record order, SetState, and the KELM form of the state command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoVeODProp.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "objects/vehicles/QoVehicle.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtDate.h"
#include "units/QoDbUnitsBlock.h"

namespace {

using odtest::kSc;
using odtest::World;

// Returns the block as QoVeODPropSave writes it. The rewind is needed between writing and reading
// the same stream, and c is an int so that EOF differs from every character.
std::string Written(const QoTODState* s) {
  FILE* f = std::tmpfile();
  QoErr e = 0;
  QoVeODPropSave(f, s, e);
  std::rewind(f);
  std::string t;
  for (int c; (c = std::fgetc(f)) != EOF;) t += static_cast<char>(c);
  std::fclose(f);
  return t;
}

// Covers the pair that lets a run end off the step grid: the engine is asked for a later end, and
// the table it returns is then cut back to the true stop.
TEST(QoVeODProp, EndAskedOfTheEngineAndTheTrimmedTable) {
  // Starts as true so that the false expected for an even span must have been written by the call.
  bool trim = true;
  EXPECT_EQ(QoVeODPropEnd(0, 3600, 60, &trim), 3600.0);
  EXPECT_FALSE(trim);
  // 3630 / 60 is 60.5, so the next grid point is 3660, and one more step makes 3720. That leaves
  // points on both sides of the stop.
  EXPECT_EQ(QoVeODPropEnd(0, 3630, 60, &trim), 3720.0);
  EXPECT_TRUE(trim);
  // a circle of 7000 km at 1 mrad/s, sampled every 60 s up to 3720 s
  const double R = 7.0e6, w = 1e-3;
  // 3720 / 60 + 1 = 63 points. The third coordinates stay at the zero the vectors start with.
  int32_t n = 63;
  std::vector<double> t(n), p(3 * n), v(3 * n);
  for (int i = 0; i < n; ++i) {
    t[i] = 60.0 * i;
    p[3 * i] = R * std::cos(w * t[i]), p[3 * i + 1] = R * std::sin(w * t[i]);
    v[3 * i] = -R * w * std::sin(w * t[i]), v[3 * i + 1] = R * w * std::cos(w * t[i]);
  }
  QoErr e = 0;
  // The stop falls between point 60 at 3600 s and point 61 at 3660 s; point 61 is overwritten with
  // the state at 3630 s and the count is cut behind it.
  QoVeODTrimEphemeris(3630, &n, t.data(), p.data(), v.data(), e);
  EXPECT_EQ(e, 0u);
  ASSERT_EQ(n, 62);  // the 3660 s point became the 3630 s state, the 3720 s one is gone
  EXPECT_EQ(t[61], 3630.0);
  EXPECT_EQ(t[60], 3600.0);
  // The circle has an exact answer at any time, so the state made for 3630 s can be held to it
  // directly.
  EXPECT_NEAR(p[3 * 61], R * std::cos(w * 3630), 1e-3);
  EXPECT_NEAR(p[3 * 61 + 1], R * std::sin(w * 3630), 1e-3);
  EXPECT_NEAR(v[3 * 61 + 1], R * w * std::cos(w * 3630), 1e-6);
  // a table that does not reach past the stop stays whole
  int32_t m = n;
  // The stop of 4000 s lies beyond the last point at 3630 s. The 4000 in the next check is the
  // error code, which just happens to be the same number.
  QoVeODTrimEphemeris(4000, &m, t.data(), p.data(), v.data(), e);
  EXPECT_EQ(e, 4000u);
  EXPECT_EQ(m, n);
}

// Fixture for tests on a satellite with a live extension; it adds the one call that sends the
// state command.
class Prop : public odtest::SatelliteWorld {
 protected:
  // Sends the command and returns its reply, with an empty string standing for no reply, which is
  // success. The code in e is reset first, so it belongs to this call.
  std::string StateCommand(int32_t form, const std::string& text, QoErr& e) {
    QoTUnitsRec u{};
    u.distUnit = 3, u.timeUnit = 40, u.dateUnit = 305, u.angleUnit = 60;
    // The command takes a writable character pointer, so it gets a copy. The copy and the units
    // are locals that the command points to, so they must last until the call returns.
    std::string t = text;
    QoTODStateCommand c{form, &u, t.data()};
    e = 0;
    auto* said = reinterpret_cast<const char*>(
        ExecFirst(sat.c_str(), QO_LOCAL, "SetStateKelm", reinterpret_cast<QoWord>(&c), e));
    // A std::string must not be made from a null pointer, hence the test before the conversion.
    return said ? said : "";
  }
};

// Follows one record through save, load, compare, copy and free.
TEST_F(Prop, BlockWrittenAndReadBack) {
  // Works on a duplicate, so the changes below leave the satellite's own state alone.
  QoTODState* s = QoVeODStateDup(&od->state);
  s->mass = 0;
  const std::string text = Written(s);
  // The inner find gives the first newline and the outer one the second, so the piece compared is
  // exactly two lines.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "         StartTime           1 Jul 2007 12:00:00.00\n         StopTime            1 "
            "Jul 2007 16:00:00.00\n");
  EXPECT_NE(text.find("\n         X                   -2301084.801966     \n"), std::string::npos);
  EXPECT_EQ(text.find("Mass"), std::string::npos);
  FILE* f = std::tmpfile();
  // The saved block has no end line of its own, so one is added. The MaxDegree 3 behind it must
  // not reach the record.
  std::fputs((text + "         Mass 750\n    END KELMPropagator\n    MaxDegree 3\n").c_str(), f);
  std::rewind(f);
  void* back = nullptr;
  QoErr e = 0;
  QoVeODPropLoad(f, &back, e);
  std::fclose(f);
  auto* b = static_cast<QoTODState*>(back);
  ASSERT_NE(b, nullptr);
  // The record now has a mass of 750, yet its block equals the text without a Mass line: the
  // keyword is read but not written.
  EXPECT_EQ(Written(b), text);
  EXPECT_EQ(b->mass, 750.0);
  EXPECT_EQ(b->maxDegree, 12) << "reading ends at the END KELM... line";
  // The mass differs between the two records and they still compare as equal; the order goes by
  // the start date.
  EXPECT_EQ(QoVeODPropCompare(b, s), 0);
  QoODSetText(b->start, "2 Jul 2007 12:00:00.00");
  EXPECT_EQ(QoVeODPropCompare(b, s), 1);
  EXPECT_EQ(QoVeODPropCompare(s, b), -1);
  QoODFreeText(s->start);
  EXPECT_EQ(QoVeODPropCompare(b, s), 0) << "a record without a start equals every other";
  void* c = nullptr;
  QoVeODPropCopy(b, &c, e);
  // The copy must own its texts, because all three records are freed separately just below.
  EXPECT_NE(static_cast<QoTODState*>(c)->start, b->start);
  for (void* x : {static_cast<void*>(s), back, c}) QoVeODPropFree(x, e);
  EXPECT_EQ(QoVeODPropSave(nullptr, nullptr, e), 4000u);
}

// A value of the block that is none is said with the file, its line and the keyword; the
// field keeps its value, and the load answers the file error.
TEST_F(Prop, BlockValuesThatAreNoneAreSaidWithTheirPlace) {
  // A valid block serves as the pattern; its text is all that is needed, so the record is freed at
  // once.
  QoTODState* s = QoVeODStateDup(&od->state);
  const std::string good = Written(s);
  QoErr e = 0;
  QoVeODPropFree(s, e);
  // Each row swaps one line of the valid block for a bad one and gives the start of the complaint
  // expected after the file name and line.
  const struct {
    const char* key;  // the line replaced
    const char* bad;
    const char* said;
  } kCases[] = {
      {"TimeStep", "         TimeStep            1m",
       "TIMESTEP '1m' is no finite number; the value stays 60"},
      {"VY ", "         VY                  nan", "VY 'nan' is no finite number"},
      {"MaxDegree", "         MaxDegree           twelve",
       "MAXDEGREE 'twelve' is no whole number; the value stays 12"},
      {"Epoch", "         Epoch               1 Jul 2007 99:00:00.00",
       "EPOCH '1 Jul 2007 99:00:00.00' is no date"},
  };
  const std::string file = root + "/kelm.sa";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bad);
    // The nine blanks tie the keyword to the indent of its line.
    const size_t at = good.find("         " + std::string(c.key));
    ASSERT_NE(at, std::string::npos);
    const size_t end = good.find('\n', at);
    // The cut ends at the old line's newline, which is kept, so the lines below keep their
    // numbers.
    const std::string text = good.substr(0, at) + c.bad + good.substr(end) + "    END KELM\n";
    const int line =
        1 + static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(at), '\n'));
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before fopen reads it.
    std::ofstream(file, std::ios::binary) << text;
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Cleared in each round so that a message from an earlier case cannot satisfy the check.
    pyxtest::Posts().clear();
    void* back = nullptr;
    QoVeODPropLoad(f, &back, e);
    std::fclose(f);
    EXPECT_EQ(e, static_cast<QoErr>(QO_VE_ERR_FILE));
    EXPECT_TRUE(pyxtest::Posted(file + ": line " + std::to_string(line) + ": " + c.said));
    auto* b = static_cast<QoTODState*>(back);
    // A record comes back in spite of the error, with the rest of the block in it, and the caller
    // has to free it.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->maxDegree, 12);
    // The text nan is one that the C library's number parsing accepts, so it needs a refusal of
    // its own; the field must stay finite.
    EXPECT_TRUE(std::isfinite(b->vy));
    QoVeODPropFree(back, e);
  }
  // the good block loads without a word
  std::ofstream(file, std::ios::binary) << good << "    END KELM\n";
  FILE* f = std::fopen(file.c_str(), "rb");
  pyxtest::Posts().clear();
  void* back = nullptr;
  QoVeODPropLoad(f, &back, e);
  std::fclose(f);
  EXPECT_EQ(e, 0u);
  // The words " is no " occur in all four complaints above, so their absence covers them together.
  EXPECT_FALSE(pyxtest::Posted(" is no "));
  QoVeODPropFree(back, e);
}

// Sends a changed duplicate and expects its values in the extension, with texts of its own. The
// legacy mark set on the source is the exception: it arrives as 0.
TEST_F(Prop, SetStateCopiesTheStateIntoTheExtension) {
  QoTODState* s = QoVeODStateDup(&od->state);
  s->x = 1.0;
  s->step = 5.0;
  QoODSetText(s->epoch, "1 Jul 2007 13:00:00.00");
  s->legacy = 1;
  QoErr e = 0;
  ExecFirst(sat.c_str(), QO_LOCAL, "SetState", reinterpret_cast<QoWord>(s), e);
  EXPECT_EQ(od->state.x, 1.0);
  EXPECT_EQ(od->state.step, 5.0);
  EXPECT_STREQ(od->state.epoch, "1 Jul 2007 13:00:00.00");
  EXPECT_NE(od->state.epoch, s->epoch);
  EXPECT_EQ(od->state.legacy, 0);
  // Freeing the source must leave od->state usable, which is why the epoch pointers had to differ.
  QoVeODPropFree(s, e);
}

// Pairs command texts with the exact reply. Form 1 takes position and velocity, 5 equinoctial and
// 6 classical elements; a coordinate epoch may follow where the system needs one.
TEST_F(Prop, StateCommandRefusalsAsOneTable) {
  // The common head of the commands: propagator, start, stop and step. An hour at 60 s passes the
  // span check, while the last row asks for 60 s steps in a span of 30 s.
  const std::string span = "KELM \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:00.00\" 60 ";
  const std::string ep = " \"1 Jul 2007 12:00:00.00\" ";
  struct Case {
    int32_t form;
    std::string text, reply;
  } cases[] = {
      {1, "KELM \"1 Jul 2007 12:00:00.00\"", "Invalid or Missing Parameter.\n"},
      {1,
       "TwoBody \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:00.00\" 60 J2000" + ep +
           "7e6 0 0 0 7500 0",
       "Invalid Propagator entered: TwoBody.\n"},
      {1, span + "J2000 \"someday\" 7e6 0 0 0 7500 0", "Invalid Orbit Epoch entered: someday.\n"},
      {1, span + "j2000" + ep + "7e6 0 0 0 7500 0", "Invalid Coordinate System entered: j2000.\n"},
      {1, span + "J2000" + ep + "7e6 0 0 0 1e21 0", "Invalid vY Value entered: 1e21.\n"},
      {6, span + "J2000" + ep + "7000000 1.0 10 0 0 0",
       "Invalid Eccentricity Value entered: 1.0.\n"},
      {6, span + "J2000" + ep + "7000000 0.1 10 0 0 0",
       "Error in Classical values entered. Check the values and the Units.\n"},  // periapsis 6300
                                                                                 // km
      {6, span + "J2000" + ep + "7000000 0 190 0 0 0", "Invalid Inclination Value entered: 190.\n"},
      {5, span + "J2000" + ep + "7000000 0 0 0 0 0 SIDEWAYS",
       "Invalid Direction Value entered: SIDEWAYS.\n"},
      {5, span + "J2000" + ep + "7000000 1.5 0 0 0 0 posigrade", "Invalid h Value entered: 1.5.\n"},
      {1, span + "MeanOfEpoch" + ep + "7e6 0 0 0 7500 0",
       "Coordinate Epoch required for Coordinate System entered: MeanOfEpoch.\n"},
      {1, span + "MeanOfEpoch" + ep + "7e6 0 0 0 7500 0 \"never\"",
       "Invalid Coordinate Epoch entered: never.\n"},
      {1,
       "KELM \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 12:00:00.00\" 60 J2000" + ep +
           "7e6 0 0 0 7500 0",
       "Orbit Start time is greater than Stop time.\n"},
      {1,
       "KELM \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:00:30.00\" 60 J2000" + ep +
           "7e6 0 0 0 7500 0",
       "Step size is greater than ephemeris span.\n"},
  };
  for (const Case& c : cases) {
    QoErr e = 0;
    EXPECT_EQ(StateCommand(c.form, c.text, e), c.reply) << c.text;
    EXPECT_NE(e, 0u) << c.text;
    // The fixture's path starts without a propagator, so a null name after every row shows that a
    // refused command has set none.
    EXPECT_EQ(od->vehicle->path.propName, nullptr) << "the path stays as it was: " << c.text;
  }
}

// These commands pass the checks and fail later, in the engine run. By then the state has been in
// use, so the test looks for everything to be put back: the path's record, the extension's state
// and the body's coordinate system.
TEST_F(Prop, StateCommandThatCannotPropagateLeavesThePath) {
  QoErr e = 0;
  QoTList* sys = QoAsCbGetCoordSysList(QoAsCbFind("Earth", e), e);
  const QoTAsCoordSys* moe = nullptr;
  // Entries count from 1 up to and including the number of entries.
  for (int32_t i = 1; i <= QoUtListNumEntries(sys, e); ++i) {
    auto* c = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, sys, e));
    if (std::string(c->name) == "MeanOfEpoch") moe = c;
  }
  ASSERT_NE(moe, nullptr);
  // The third command brings its own coordinate epoch; the entry found here belongs to the body
  // and must not take it over.
  const double before = moe->epoch;
  // a path of its own before the command, and the extension's state that goes with it
  QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
  // Path and extension get different x values, 123 and 456, so that restoring one from the other
  // would be noticed.
  static_cast<QoTODState*>(od->vehicle->path.propData)->x = 123.0;
  od->state.x = 456.0;
  const std::string stop = od->state.stop ? od->state.stop : "";
  const std::string span = "KELM \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:00.00\" 60 ";
  // the equinoctial direction in lower case, a classical eccentricity of 0.999999 and a
  // coordinate epoch pass their checks; the engine that would fill the path is missing
  for (auto [form, text] :
       {std::pair{5, span + "J2000 \"1 Jul 2007 12:00:00.00\" 7000000 0 0 0 0 0 posigrade"},
        std::pair{6, span + "J2000 \"1 Jul 2007 12:00:00.00\" 1e13 0.999999 10 0 0 0"},
        std::pair{1, span + "MeanOfEpoch \"1 Jul 2007 12:00:00.00\" 7e6 0 0 0 7500 0 \"2 Jul 2007 "
                            "00:00:00.00\""}}) {
    // The classical orbit gets past the periapsis check because 1e13 * (1 - 0.999999) is 1e7 m,
    // well above the 6300 km refused in the table of refusals.
    EXPECT_EQ(StateCommand(form, text, e), "Error generating vehicle path.\n") << text;
    ASSERT_STREQ(od->vehicle->path.propName, "KELM");
    EXPECT_EQ(static_cast<QoTODState*>(od->vehicle->path.propData)->x, 123.0)
        << "the old state is back";
    // the next orbit determination starts from the extension's state: the refused one is not kept
    EXPECT_EQ(od->state.x, 456.0) << text;
    EXPECT_EQ(od->state.stop ? std::string(od->state.stop) : "", stop) << text;
  }
  // No program has been put in the engine's folder in this test, so the run already fails at cntl,
  // the first one.
  EXPECT_TRUE(Said("the engine's propagation run failed (code 508)"));
  EXPECT_TRUE(Said("Executable: cntl"));
  EXPECT_EQ(moe->epoch, before) << "the body's shared entry is left alone";
  EXPECT_EQ(od->vehicle->path.ephem.count, 0) << "no table, no ephemeris";
}

// A stand-in engine under the four names: cntl ends its printout normally, exec ends its
// run file normally and leaves the numpy-written trajectory of satellite 5.
TEST_F(Prop, PropagationThroughTheEngineFillsThePath) {
  const std::string fixture = std::string(PYX_TEST_DATA_DIR) + "/od/PE_Trj21.bin";
  // Writes a script and marks it executable. The stream is closed at the end of its statement,
  // before the mode is changed and well before the script is run.
  auto program = [&](const std::string& name, const std::string& body) {
    const std::string p = engine + "/bin/" + name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
  };
  program("cntl", "printf ' NORMAL TERMINATION\\n' > PC_RunFi.txt\n");
  // The file names are relative, so the scripts rely on being started in the run's folder. The
  // normal end is written only if the copy succeeded.
  program("exec", "cp '" + fixture + "' PE_Trj21.bin && printf '0Normal end\\n' > PE_RunFi.txt\n");
  // Must match the satellite number in the fixture, whose table is also filtered by 5 below.
  od->trackingId = 5;
  QoErr e = 0;
  const std::string said =
      StateCommand(1,
                   "KELM \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:03:00.00\" 60 J2000 \"1 Jul "
                   "2007 12:00:00.00\" 7e6 0 0 0 7500 0",
                   e);
  ASSERT_EQ(said, "") << said;
  EXPECT_EQ(e, 0u);
  const QoTVeEphem& ep = od->vehicle->path.ephem;
  ASSERT_EQ(ep.count, 5);
  // the fixture's TrueOfDate points turned into the Fixed frame: same lengths, other axes
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/od/PE_Trj21.txt");
  int i = 0;
  // The text twin of the table lists other satellites too, so i advances on the lines of number 5
  // alone and stays in step with the ephemeris.
  for (std::string line; std::getline(ref, line) && i < 5;) {
    std::istringstream s(line);
    double id, jed, x, y, z;
    s >> id >> jed >> x >> y >> z;
    if (id != 5) continue;
    QoErr je = 0;
    EXPECT_EQ(ep.times[i], QoUtDateJEDToEpSec(jed, je));
    const double* q = ep.positions + 3 * i;
    // A rotation keeps the length, so the distance from the centre must agree; the check on x
    // below shows that the point was in fact turned.
    EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]),
                std::sqrt(x * x + y * y + z * z), 1e-3);
    EXPECT_GT(std::fabs(q[0] - x), 1.0);
    ++i;
  }
  // the cards the run wrote, in their order
  const std::string scratch = QoScODScratchDir(Sc());
  std::ifstream cards(scratch + "/KELM_InputCards_CNTL.txt");
  std::vector<std::string> first;
  for (std::string line; std::getline(cards, line);)
    first.push_back(line.substr(0, line.find(' ')));
  // The global cards run up to ENDGLB and the arc cards to ENDARC. Words are cut at the first
  // blank, so values that follow a name directly, as in ORBFIL002100, are compared with it.
  EXPECT_EQ(first,
            (std::vector<std::string>{
                "Global",  "Global",       "Global",     "EARTH",    "H2LOVE",
                "L2LOVE",  "LIST",         "PLANET",     "PLANET",   "PRNTVU612100220002100000",
                "TERMVU",  "TIDES",        "TIDES",      "TIDES",    "VLIGHT",
                "VOPTIM0", "ENDGLB021113", "Arc",        "Arc",      "Arc",
                "REFSYS",  "SATPAR00",     "EPOCH",      "ELEMS110", "ELEMS2",
                "DRAG",    "ORBFIL002100", "ORBTVU0001", "SOLRAD",   "STEP",
                "ENDARC"}));
  // the engine's files and the scratch folder are gone with the scenario
  QoErr ue = 0;
  // Unloading the scenario is what removes the folder, so the cards have to be read before this.
  QoUtUnloadInst(kSc, ue);
  EXPECT_FALSE(std::filesystem::exists(scratch));
}

}  // namespace
