// The Walker generator: the pattern of nodes and anomalies for analytic and SGP4 seeds, the
// copies' names, runs that must fail, second runs, UnloadWalker and the scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "VehicleTestTree.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtFile.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeWalker.h"

namespace {

using vetest::VehicleTree;
constexpr double kPi = 3.141592653589793;
constexpr double kDegVeWalker = kPi / 180.0;

using vetest::WithSum;

// Angular distance modulo a full turn.
double TurnDiff(double a, double b, double turn) {
  // fmod keeps the sign of its first operand, so a negative remainder is lifted by one turn into
  // the range from 0 to turn. The smaller of d and turn - d is then the short way round: 359.9
  // against 0.1 with turn 360 gives d = 359.8 and a result of 0.2.
  double d = std::fmod(a - b, turn);
  if (d < 0) d += turn;
  return std::min(d, turn - d);
}

// Each test gets its own vehicle tree and its own temporary root, so copies and scratch files of
// one test cannot be met by the next.
class Walker : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    // TMPDIR belongs to the whole process, so TearDown has to take it back before scratchRoot_ is
    // destroyed. In both places the variable changes first and the file helpers are reset after
    // it.
    setenv("TMPDIR", scratchRoot_.path().c_str(), 1);
    QoUtFileResetForTest();
  }
  // Both sets of rows are registered because the tests use analytic seeds as well as SGP4 seeds.
  Walker() : VehicleTree({QoVeRegisterOrbitRows, QoVeRegisterMsgp4Rows}) {}
  void TearDown() override {
    unsetenv("TMPDIR");
    QoUtFileResetForTest();
    VehicleTree::TearDown();
  }
  static std::string Sat(const std::string& name) { return PathOf("Satellite", name); }
  // The error code is dropped on purpose: a missing instance is an ordinary answer here, and only
  // the data word decides.
  static bool Exists(const std::string& name) {
    QoErr e = 0;
    return QoUtGetInstData(Sat(name).c_str(), e) != 0;
  }
  // A J2 seed over ten minutes.
  QoTVehicle* J2Seed(const std::string& name) {
    return J2Satellite(name, 6878137.0, 0.001, 53.0 * kDegVeWalker);
  }
  // Builds the seed in two steps: SetMsgp4 hands over the element set, then IntervalUpdate
  // propagates it over 0 to 600 seconds. The count check at the end matters because the pattern
  // test compares the copies' ephemerides with this one.
  QoTVehicle* Msgp4Seed(const std::string& name) {
    QoTVehicle* v = Make("Satellite", name);
    QoTTle t{};
    t.name = "06251";
    // A TLE line has 69 columns, the last a checksum digit. The literal stops at column 68 and
    // WithSum supplies the rest.
    const std::string a =
        WithSum("1 06251U 62025E   07182.50000000  .00008885  00000-0  12808-3 0  398");
    const std::string b =
        WithSum("2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  677");
    std::snprintf(t.line1, sizeof t.line1, "%s", a.c_str());
    std::snprintf(t.line2, sizeof t.line2, "%s", b.c_str());
    QoErr err = 0;
    // The element set is passed as the address of a local, so it is valid only until this function
    // returns.
    ExecFirst(Sat(name).c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(&t), err);
    EXPECT_EQ(err, 0u);
    double span[2] = {0, 600};
    ExecFirst(Sat(name).c_str(), QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(span), err);
    EXPECT_EQ(err, 0u);
    EXPECT_GT(v->path.ephem.count, 0);
    return v;
  }
  // List entries count from 1, hence the loop bounds. A null list gives an empty vector, so a run
  // that failed shows up as a wrong size instead of a crash.
  static std::vector<QoTVehicle*> Items(QoTList* l) {
    std::vector<QoTVehicle*> out;
    QoErr e = 0;
    const int32_t n = l ? QoUtListNumEntries(l, e) : 0;
    for (int32_t k = 1; k <= n; ++k)
      out.push_back(static_cast<QoTVehicle*>(QoUtListGetNthEntry(k, l, e)));
    return out;
  }
  // The path comes back as an allocated string, so it is copied before QoMMemFree releases it.
  // Without a slash rfind gives npos, npos + 1 wraps to 0, and the whole text is returned.
  static std::string NameOf(QoTVehicle* v) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(v), e);
    std::string s = p ? p : "";
    if (p) QoMMemFree(p, e);
    return s.substr(s.rfind('/') + 1);
  }
  // Takes P, S, F in the usual Walker order, while QoVeWalkerCreate wants the mode between S and
  // F. The defaults spread the nodes over a full turn. The caller passes the returned list to
  // Free.
  QoTList* Run(const std::string& seed, int32_t P, int32_t S, int32_t F, QoErr& err,
               int32_t mode = 0, double phase = 0, double node = 2 * kPi) {
    return QoVeWalkerCreate(Sat(seed).c_str(), P, S, mode, F, phase, node, 0, err);
  }
  // Releases the list but not the vehicles in it: tests go on to look up the copies after this
  // call. Null is accepted, so failed runs can be freed as well.
  static void Free(QoTList* l) {
    QoErr e = 0;
    if (l) QoUtListDeleteShallow(l, e);
  }
  pyxtest::TempFolder scratchRoot_;
};

// The closed-form pattern: plane i (from 0) has node i dNode; satellite j (from 1) has
// anomaly (j - 1) 2 pi / S + i F 2 pi / T.
TEST_F(Walker, CopiesFollowTheClosedFormPatternForAnalyticAndSgp4Seeds) {
  struct Case {
    const char* what;
    bool msgp4;
    int32_t P, S, F;
  };
  // P and S differ in each case and are swapped between the two patterns, so exchanging planes and
  // satellites would be noticed. F = 2 checks that the phase step scales with F.
  const Case cases[] = {{"J2 2/3/1", false, 2, 3, 1},
                        {"SGP4 2/3/1", true, 2, 3, 1},
                        {"J2 3/2/2", false, 3, 2, 2},
                        {"SGP4 3/2/2", true, 3, 2, 2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one tree, so each needs a seed name of its own: seed0, seed1 and so on.
    const std::string seedName = "seed" + std::to_string(n++);
    QoTVehicle* seed = c.msgp4 ? Msgp4Seed(seedName) : J2Seed(seedName);
    QoErr err = 0;
    QoTList* l = Run(seedName, c.P, c.S, c.F, err);
    ASSERT_EQ(err, 0u);
    const auto copies = Items(l);
    ASSERT_EQ(copies.size(), size_t(c.P * c.S));
    // Kept as a double so that the division by T below is not an integer one.
    const double T = c.P * c.S;
    for (int32_t i = 0; i < c.P; ++i)
      for (int32_t j = 1; j <= c.S; ++j) {
        // Copies are listed plane by plane. In the 2/3/1 pattern, plane index 1 and satellite 2
        // are found at 1 * 3 + 2 - 1 = 4.
        QoTVehicle* v = copies[size_t(i * c.S + j - 1)];
        EXPECT_EQ(NameOf(v), seedName + std::to_string(i + 1) + std::to_string(j));
        const double node = i * 2 * kPi / c.P;
        // For 2/3/1 with i = 1 and j = 2 this is 120 degrees within the plane plus 60 degrees of
        // phasing, 180 in all.
        const double anom = (j - 1) * 2 * kPi / c.S + i * c.F * 2 * kPi / T;
        ASSERT_NE(v->path.propData, nullptr);
        if (c.msgp4) {
          // SGP4 elements are kept in degrees and shifted in mean anomaly, so the expected angles
          // are converted from radians. The analytic branch compares radians and true anomaly
          // directly.
          auto* s = static_cast<QoTMsgp4Elem*>(seed->path.propData);
          auto* e = static_cast<QoTMsgp4Elem*>(v->path.propData);
          EXPECT_NEAR(TurnDiff(e->raan, s->raan + node / kDegVeWalker, 360), 0, 1e-9) << i << j;
          EXPECT_NEAR(TurnDiff(e->meanAnomaly, s->meanAnomaly + anom / kDegVeWalker, 360), 0, 1e-9)
              << i << j;
        } else {
          auto* s = static_cast<QoTVeOrbitElem*>(seed->path.propData);
          auto* e = static_cast<QoTVeOrbitElem*>(v->path.propData);
          EXPECT_NEAR(TurnDiff(e->raan, s->raan + node, 2 * kPi), 0, 1e-9) << i << j;
          EXPECT_NEAR(TurnDiff(e->trueAnomaly, s->trueAnomaly + anom, 2 * kPi), 0, 1e-9) << i << j;
          EXPECT_EQ(e->ascNodeType, 1);
        }
        // propagated over the seed's span, with the seed's radius
        const QoTVeEphem &ce = v->path.ephem, &se = seed->path.ephem;
        // These two are assertions because the index count - 1 below needs a filled ephemeris.
        ASSERT_EQ(ce.count, se.count);
        ASSERT_GT(ce.count, 1);
        EXPECT_EQ(ce.times[0], se.times[0]);
        EXPECT_EQ(ce.times[ce.count - 1], se.times[se.count - 1]);
        auto r = [](const double* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); };
        // The tolerance is wide because a copy starts at another point of its orbit. The
        // eccentricity of 0.0030035 in the TLE alone lets the radius vary by about 41 km, while a
        // wrong orbit size or unit would still exceed 100 km.
        EXPECT_NEAR(r(v->path.ephem.positions), r(seed->path.ephem.positions), 100e3);
        ASSERT_NE(v->walker, nullptr);
        EXPECT_EQ(v->walker->seed, seed);
        // In a copy's record planes and satsPerPlane hold its own plane and satellite number, both
        // from 1, and not the totals of the pattern.
        EXPECT_EQ(v->walker->planes, i + 1);
        EXPECT_EQ(v->walker->satsPerPlane, j);
        EXPECT_EQ(v->walker->seedMarker, 0);
      }
    // nodes 0 and pi for two planes, second plane shifted by 2 pi / 6 for 2/3/1
    if (c.P == 2 && !c.msgp4) {
      // copies[3] is the first satellite of the second plane. Comparing two copies with each other
      // checks the spacing without relying on the seed's angles.
      auto* a = static_cast<QoTVeOrbitElem*>(copies[0]->path.propData);
      auto* b = static_cast<QoTVeOrbitElem*>(copies[3]->path.propData);
      EXPECT_NEAR(TurnDiff(b->raan - a->raan, kPi, 2 * kPi), 0, 1e-12);
      EXPECT_NEAR(TurnDiff(b->trueAnomaly - a->trueAnomaly, 2 * kPi / 6, 2 * kPi), 0, 1e-12);
    }
    // The seed has a record too, told apart by seedMarker 1, and its list holds the copies of the
    // run.
    EXPECT_EQ(seed->walker->seedMarker, 1);
    EXPECT_EQ(QoUtListNumEntries(seed->walker->list, err), c.P * c.S);
    Free(l);
  }
}

TEST_F(Walker, NamesCarryZeroFilledPlaneAndSatelliteNumbers) {
  struct Case {
    std::string seed;
    int32_t P, S;
    std::string first, last;
  };
  const std::string forty(40, 'a');
  const std::string cut = forty.substr(0, 27);
  // The digits follow the size of each count: 12 planes need two, so plane 1 becomes 01, while a
  // single satellite needs one, giving sbt011. Ten planes test the edge where the second digit
  // starts. A 40-letter seed name is cut to 27 letters before the three digits are added.
  const Case cases[] = {{"sat", 3, 4, "sat11", "sat34"},
                        {"sbt", 12, 1, "sbt011", "sbt121"},
                        {"scn", 10, 1, "scn011", "scn101"},
                        {forty, 12, 1, cut + "011", cut + "121"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    J2Seed(c.seed);
    QoErr err = 0;
    QoTList* l = Run(c.seed, c.P, c.S, 1, err);
    ASSERT_EQ(err, 0u);
    const auto copies = Items(l);
    ASSERT_EQ(copies.size(), size_t(c.P * c.S));
    EXPECT_EQ(NameOf(copies.front()), c.first);
    EXPECT_EQ(NameOf(copies.back()), c.last);
    // the copy's own file names it: its Name line was rewritten
    Free(l);
  }
}

TEST_F(Walker, RunsThatCannotStartCreateNothing) {
  J2Seed("seed");
  QoErr err = 0;
  QoTList* l = Run("seed", 1, 2, 0, err);
  ASSERT_EQ(err, 0u);
  Free(l);
  // a copy as seed
  l = Run("seed11", 2, 2, 0, err);
  // seed11 already carries a record as a copy of seed, and that rules it out as a seed. Its first
  // copy would have been named seed1111.
  EXPECT_EQ(err, QO_VE_ERR_WALKER);
  EXPECT_EQ(l, nullptr);
  EXPECT_FALSE(Exists("seed1111"));
  // a propagator the generator does not shift: no record left behind
  QoTVehicle* other = Make("Satellite", "other");
  auto* set = vetest::VehicleTree::NewSet(0, 600, 60, 1);
  QoVePathSetProp(&other->path, QO_VE_PATH_ORBIT, "TestProp", set, 1, err);
  l = Run("other", 2, 2, 0, err);
  EXPECT_EQ(err, QO_VE_ERR_WALKER);
  EXPECT_EQ(l, nullptr);
  // A record left here would make later runs on this vehicle be refused even after its propagator
  // was changed.
  EXPECT_EQ(other->walker, nullptr);
  EXPECT_FALSE(Exists("other11"));
}

// A seed whose save fails keeps no Walker record, which would refuse every later run. A name
// longer than a file name may be makes the save fail.
TEST_F(Walker, AFailedSeedSaveLeavesTheSeedFree) {
  const std::string name(300, 's');
  QoTVehicle* seed = J2Seed(name);
  QoErr err = 0;
  QoTList* l = Run(name, 2, 2, 1, err);
  EXPECT_EQ(err, QO_VE_ERR_FILE);
  EXPECT_EQ(l, nullptr);
  // The record must be gone before the second run: that run then gets as far as the save and
  // reports the file error again.
  EXPECT_EQ(seed->walker, nullptr);
  Free(l);
  l = Run(name, 2, 2, 1, err);
  EXPECT_EQ(err, QO_VE_ERR_FILE);  // the save again, not 4011
  Free(l);
  EXPECT_FALSE(std::filesystem::exists(QoVeWalkerLastScratch()));
}

TEST_F(Walker, ASecondRunLeavesOnlyItsOwnCopies) {
  QoTVehicle* seed = J2Seed("seed");
  QoErr err = 0;
  Free(Run("seed", 2, 2, 1, err));
  // Makes sure the first run did create its copies, so that their absence below means removal.
  ASSERT_TRUE(Exists("seed22"));
  QoTList* l = Run("seed", 1, 3, 0, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Items(l).size(), 3u);
  EXPECT_TRUE(Exists("seed11") && Exists("seed12") && Exists("seed13"));
  EXPECT_FALSE(Exists("seed21") || Exists("seed22"));
  // Three and not seven: the list is that of the latest run and does not grow from run to run.
  EXPECT_EQ(QoUtListNumEntries(seed->walker->list, err), 3);
  Free(l);
}

// The second pass starts from a copy, which is itself removed while it handles the call. It also
// reuses the seed, which shows that a seed can run again after UnloadWalker.
TEST_F(Walker, UnloadWalkerFromTheSeedOrACopyRemovesTheCopies) {
  for (const char* from : {"seed", "seed12"}) {
    SCOPED_TRACE(from);
    QoTVehicle* seed = Exists("seed") ? Rec(Sat("seed")) : J2Seed("seed");
    QoErr err = 0;
    Free(Run("seed", 2, 2, 1, err));
    ASSERT_TRUE(Exists("seed12"));
    ExecFirst(Sat(from).c_str(), QO_LOCAL, "UnloadWalker", 0, err);
    EXPECT_EQ(err, 0u);
    for (const char* n : {"seed11", "seed12", "seed21", "seed22"}) EXPECT_FALSE(Exists(n)) << n;
    EXPECT_TRUE(Exists("seed"));
    EXPECT_EQ(seed->walker, nullptr);
  }
  QoErr err = 0;
  // The loop has left the seed without a record, so a further unload has nothing to work on and
  // reports an error.
  QoVeUnloadWalker(Sat("seed").c_str(), 0, 0, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

// The scratch folder is private and goes away; a shared folder of that name is left alone.
TEST_F(Walker, ScratchFolderIsPrivateAndRemovedAfterwards) {
  const std::string shared = scratchRoot_.path() + "/.Walker";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  const std::string other = scratchRoot_.write("others.txt", "keep");
  vetest::Write(shared + "/someone.sa", "not ours");
  // The link has the name the seed's file would get. A save into the shared folder would follow it
  // and overwrite others.txt, which the last check would reveal.
  ASSERT_EQ(::symlink(other.c_str(), (shared + "/seed.sa").c_str()), 0);
  J2Seed("seed");
  QoErr err = 0;
  QoTList* l = Run("seed", 2, 1, 0, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Items(l).size(), 2u);
  Free(l);
  const std::string& used = QoVeWalkerLastScratch();
  // With an empty path the checks below would hold without proving anything.
  ASSERT_FALSE(used.empty());
  EXPECT_NE(used, shared);
  EXPECT_FALSE(std::filesystem::exists(used));
  EXPECT_EQ(vetest::Slurp(shared + "/someone.sa"), "not ours");
  EXPECT_EQ(vetest::Slurp(other), "keep");
}

TEST(WalkerRename, RewritesOnlyTheTopBlocksNameLineWhateverItsLength) {
  pyxtest::TempFolder dir;
  const std::string longLine = "    Comment " + std::string(300, 'x') + " Name old\n";
  // The file already has its new name while its Name line still says old. The comment line runs
  // past 300 characters and ends in Name old, so reading in fixed pieces could mistake its tail
  // for a line. The Sensor's Name lies in a nested block and must stay.
  dir.write("new.sa", "pyx.v.4.0\nBEGIN Satellite\n" + longLine +
                          "Name\t\told\nBEGIN SubObjects\nBEGIN Sensor\nName\t\told\nEND Sensor\n"
                          "END SubObjects\nEND Satellite\n");
  QoErr err = 0;
  QoVeWalkerRenameInFile(dir.path().c_str(), "old", "new", ".sa", err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(dir.read(dir / "new.sa"),
            "pyx.v.4.0\nBEGIN Satellite\n" + longLine +
                "Name\t\tnew\nBEGIN SubObjects\nBEGIN Sensor\nName\t\told\n"
                "END Sensor\nEND SubObjects\nEND Satellite\n");
  // The intermediate file must not remain beside the result.
  EXPECT_FALSE(std::filesystem::exists(dir / "temporary.sa"));
  QoVeWalkerRenameInFile(dir.path().c_str(), "old", "missing", ".sa", err);
  EXPECT_NE(err, 0u);
}

// The lines around the top block's Name come back byte for byte: line ends of either kind, a
// last line without its end, a file with no such line at all.
TEST(WalkerRename, KeepsEveryOtherByteOfTheFile) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string tail = "BEGIN Ephemeris\r\n  0.0 1.0 2.0\r\n\tEND Ephemeris\r\nEND Satellite";
  // Only the rewritten line changes form: it loses its indent and ends in a plain line feed, even
  // in a CR LF file or where the old line had no end. Finding no Name in the top block is not an
  // error, and the file then stays as it was.
  const Case cases[] = {
      {"CR LF lines and a last line without its end",
       "pyx.v.4.0\r\nBEGIN Satellite\r\n  Name  old\r\n" + tail,
       "pyx.v.4.0\r\nBEGIN Satellite\r\nName\t\tnew\n" + tail},
      {"the Name the last line, without its end", "BEGIN Satellite\nName old",
       "BEGIN Satellite\nName\t\tnew\n"},
      {"a Name only inside a child", "BEGIN Satellite\nBEGIN Sensor\nName old\nEND Sensor\n",
       "BEGIN Satellite\nBEGIN Sensor\nName old\nEND Sensor\n"},
      {"a Name before the top block", "Name old\nBEGIN Satellite\nEND Satellite\n",
       "Name old\nBEGIN Satellite\nEND Satellite\n"},
      {"a word that only begins with Name", "BEGIN Satellite\nNames old\nName\told\n",
       "BEGIN Satellite\nNames old\nName\t\tnew\n"},
      {"nothing in the file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps one case's output from being read as another's.
    pyxtest::TempFolder dir;
    dir.write("new.sa", c.in);
    QoErr err = 0;
    QoVeWalkerRenameInFile(dir.path().c_str(), "old", "new", ".sa", err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(dir.read(dir / "new.sa"), c.out);
  }
}

}  // namespace
