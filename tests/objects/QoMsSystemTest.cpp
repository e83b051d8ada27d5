// The missile system: defaults written by a new system, .ms round trips, the impact-spec
// reader's order rules and bounds, DelState/LoadState, forwarding and access availability.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoMsSystem.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace {

// The parent instance and its one child, whose path nests under the parent's. The tests send
// messages to the first and expect forwarded ones to arrive at the second.
constexpr const char* kMs = "/MissileSystem/ms";
constexpr const char* kMissile = "/MissileSystem/ms/Missile/m1";

// Method handlers are plain function pointers with no room for captured state, so they record into
// this function-local static. It outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Log() {
  static std::vector<std::string> l;
  return l;
}
// Each Name yields a separate function that fits a QoTMethod entry and knows which message it
// stands for. DrawGfx sent with argument 9 logs "DrawGfx /MissileSystem/ms/Missile/m1 9".
template <const char* Name>
QoWord Logged(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  Log().push_back(std::string(Name) + " " + path + " " + std::to_string(arg));
  return 0;
}
// A string literal can't be a template argument, so the names are arrays with static storage.
constexpr char kAnim[] = "AnimCycle", kDraw[] = "DrawGfx", kUpdate[] = "UpdateGfx",
               kDel[] = "DelState", kDelAtt[] = "DelAttitude", kLoadState[] = "LoadState";
// The comma operator clears err first and then returns 1.
QoWord MissileNew(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord Nothing(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// A file that can't be opened gives an empty string, so a later find on the text fails the test
// instead of throwing.
std::string Slurp(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MissileSystem : public pyxtest::PostsTest {
 protected:
  // Order matters: the methods of both classes are defined before any instance is created, and ms
  // comes before m1 because m1's path runs through it. The log is emptied first so that nothing
  // from an earlier test is counted.
  void SetUp() override {
    PostsTest::SetUp();
    Log().clear();
    QoErr err = 0;
    QoUtObjectInit(err);
    int32_t n = 0;
    const QoTMethod* m = QoMSSystemMethods(&n);
    QoUtDefineClass("MissileSystem", m, n, err);
    static const QoTMethod missile[] = {{"NEW", MissileNew, 0},
                                        {"UNLOAD", Nothing, 0},
                                        {"SAVE", Nothing, 0},
                                        {"AnimCycle", Logged<kAnim>, 0},
                                        {"DrawGfx", Logged<kDraw>, 0},
                                        {"UpdateGfx", Logged<kUpdate>, 0},
                                        {"DelState", Logged<kDel>, 0},
                                        {"DelAttitude", Logged<kDelAtt>, 0},
                                        {"LoadState", Logged<kLoadState>, 0}};
    QoUtDefineClass("Missile", missile, sizeof missile / sizeof missile[0], err);
    pyxtest::BuildClassChain({{"MissileSystem"}, {"Missile"}});
    QoUtCreateInst("/MissileSystem", "ms", err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst("/MissileSystem/ms/Missile", "m1", err);
    ASSERT_EQ(err, 0u);
    QoDbSubObjResetForTest();
  }
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    QoDbSubObjResetForTest();
    PostsTest::TearDown();
  }
  // Looks the record up on every call. A pointer taken before QoUtUnloadInst must not be used
  // afterwards, so tests that recreate the instance call this again.
  QoTMSSystem* Rec() {
    QoErr e = 0;
    return reinterpret_cast<QoTMSSystem*>(QoUtGetInstData(kMs, e));
  }
  // Returns only the error code; the word the method itself returns is dropped. Tests that need
  // that word call ExecFirst directly.
  QoErr Send(const char* msg, QoWord arg) {
    QoErr err = 0;
    ExecFirst(kMs, QO_LOCAL, msg, arg, err);
    return err;
  }
  // The request is passed as its address packed into a QoWord, so it has to stay alive until Send
  // returns.
  QoErr Save(QoWord noChildren = 1) {
    QoTDbSaveRequest req{kMs, dir_.path().c_str(), 0, 0, noChildren, 0};
    return Send("SAVE", reinterpret_cast<QoWord>(&req));
  }
  // LOAD and LoadState take the same request, so the message name is the only thing that varies.
  QoErr Load(const char* msg = "LOAD") {
    QoTLoadRequest req{kMs, dir_.path().c_str(), 0, 0};
    return Send(msg, reinterpret_cast<QoWord>(&req));
  }
  std::string File() const { return dir_ / "ms.ms"; }
  // A file whose JoxSpec holds `impact` as its ImpactSpec body.
  void WriteImpact(const std::string& impact) {
    // Bodies that already end in a newline leave a blank line before END ImpactSpec, and the
    // reader has to accept it.
    dir_.write("ms.ms",
               "pyx.v.4.0\nBEGIN MissileSystem\nName ms\nBEGIN JoxSpec\n"
               "BEGIN ImpactSpec\n" +
                   impact + "\nEND ImpactSpec\nEND JoxSpec\nEND MissileSystem\n");
  }
  pyxtest::TempFolder dir_;
};

TEST_F(MissileSystem, ANewSystemSavedWritesTheDefaults) {
  ASSERT_EQ(Save(), 0u);
  const std::string t = Slurp(File());
  for (const char* want :
       {"\nBEGIN MissileSystem\n", "\nName\t\tms\n",
        "TRAJECTORY_OPTION\t\ttrajspec_reentry_angle\n", "MISSILENAME\t\t\tLRM1_11000\n",
        "EPOCH\t\t\t\t1 Jan 1997 00:00:00.00\n", "IMPACTTYPE\t\t\tlat_long\n",
        "RVTYPE\t\t\t\tall_rvs\n", "NUMRV\t\t\t\t5\n", "TRAJECTORY_VALUE\t\t26\n",
        "MarkerStyle\t\t\t\t\t4\n", "LineWidth\t\t\t\t\t1\n", "\nEND MissileSystem\n\n"})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
  // five zero triples after NUMRV
  const size_t at = t.find("NUMRV");
  const std::string rest = t.substr(t.find('\n', at) + 1);
  int zeros = 0;
  // Moving p one past the start of each match lets the next search find the following triple; npos
  // ends the loop.
  for (size_t p = 0; (p = rest.find("\t\t0   0   0\n", p)) != std::string::npos; ++p) ++zeros;
  EXPECT_EQ(zeros, 5);
}

// The comparisons are exact, so the writer must print enough digits to restore each double. 1.0 /
// 3.0 has no finite decimal form, and 1e-300 would become zero if it passed through a float.
TEST_F(MissileSystem, FilesRoundTripByValueAtFullPrecision) {
  QoTMSSystem* ms = Rec();
  ms->attr.LineWidth = 2.5;
  ms->attr.MarkerColor = 7;
  ms->attr.FontStyle = 2;
  ms->trajectoryOption = std::string(80, 'o');  // longer than the old fixed fields
  ms->missileName = std::string(120, 'n');
  // The epoch contains spaces, so the reader must take the rest of the line and not just one word.
  ms->epoch = "2 Feb 2003 04:05:06.789 " + std::string(150, 'e');
  ms->launch = {0.1, -2.0 / 3.0, 1e-300};
  ms->deltaStart = 1.0 / 7.0;
  ms->trajectoryValue = 26.123456789012345;
  ms->rv = {{1.0 / 3.0, 2, 3}, {4, 5.5, -6.25}};
  ms->rvCount = 2;
  ASSERT_EQ(Save(), 0u);
  QoErr e = 0;
  // Recreating the instance brings back the defaults, so the values checked below can only have
  // come from the file. The pointer ms is stale from here on.
  QoUtUnloadInst(kMs, e);
  QoUtCreateInst("/MissileSystem", "ms", e);
  ASSERT_EQ(Load(), 0u);
  QoTMSSystem* r = Rec();
  EXPECT_EQ(r->attr.LineWidth, 2.5);
  EXPECT_EQ(r->attr.MarkerColor, 7);
  EXPECT_EQ(r->attr.FontStyle, 2);
  EXPECT_EQ(r->trajectoryOption, std::string(80, 'o'));
  EXPECT_EQ(r->missileName, std::string(120, 'n'));
  EXPECT_EQ(r->epoch, "2 Feb 2003 04:05:06.789 " + std::string(150, 'e'));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(r->launch, (QoTMSTriple{0.1, -2.0 / 3.0, 1e-300}));
  EXPECT_EQ(r->deltaStart, 1.0 / 7.0);
  EXPECT_EQ(r->trajectoryValue, 26.123456789012345);
  ASSERT_EQ(r->rvCount, 2);
  ASSERT_EQ(r->rv.size(), 2u);
  EXPECT_EQ(r->rv[0], (QoTMSTriple{1.0 / 3.0, 2, 3}));
  EXPECT_EQ(r->rv[1], (QoTMSTriple{4, 5.5, -6.25}));
}

// The reader acts on the impact type known when it reaches the triples. With the type first, 10 20
// 30 goes to rangeAzimuth and the five default points stay, although the count becomes 1. With the
// count first, both triples become points, and the type that follows does not move them. A count
// of 0 leaves the triple unused.
TEST_F(MissileSystem, ImpactSpecOrderAndRangeAzimuth) {
  struct Case {
    const char* what;
    std::string body;
    int32_t count;
    size_t points;
    QoTMSTriple first;
    QoTMSTriple rangeAz;
  };
  const Case cases[] = {
      {"type first",
       "IMPACTTYPE range_azimuth_impact\nNUMRV 1\n 10 20 30\n",
       1,
       5,
       {0, 0, 0},
       {10, 20, 30}},
      {"count first",
       "NUMRV 2\n 1 2 3\n 4 5 6\nIMPACTTYPE range_azimuth_impact\n",
       2,
       2,
       {1, 2, 3},
       {0, 0, 0}},
      {"lat long", "IMPACTTYPE lat_long\nNUMRV 1\n 7 8 9\n", 1, 1, {7, 8, 9}, {0, 0, 0}},
      {"range az with no count",
       "IMPACTTYPE range_azimuth_impact\nNUMRV 0\n 1 2 3\n",
       0,
       5,
       {0, 0, 0},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoErr e = 0;
    // A fresh instance for each case makes the five points and the zero rangeAzimuth true
    // defaults, not leftovers from the case before.
    QoUtUnloadInst(kMs, e);
    QoUtCreateInst("/MissileSystem", "ms", e);
    WriteImpact(c.body);
    ASSERT_EQ(Load(), 0u);
    QoTMSSystem* r = Rec();
    EXPECT_EQ(r->rvCount, c.count);
    ASSERT_EQ(r->rv.size(), c.points);
    EXPECT_EQ(r->rv[0], c.first);
    EXPECT_EQ(r->rangeAzimuth, c.rangeAz);
  }
  // the writer's range-azimuth line is read back
  Rec()->impactType = "range_azimuth_impact";
  Rec()->rangeAzimuth = {1000.5, 45.25, 3};
  // The count must be above zero here, since the last case shows that a count of 0 leaves
  // rangeAzimuth unread.
  Rec()->rvCount = 1;
  ASSERT_EQ(Save(), 0u);
  // Zeroed in memory so that only the file can supply the expected values.
  Rec()->rangeAzimuth = {0, 0, 0};
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(Rec()->rangeAzimuth, (QoTMSTriple{1000.5, 45.25, 3}));
}

// 2000000000 still fits an int32_t, so it has to be refused by a bound and not by a parse
// overflow. At three doubles a point it would ask for about 48 GB.
TEST_F(MissileSystem, AbsurdOrNegativeCountsAreRefused) {
  for (const char* count : {"-1", "2000000000"}) {
    SCOPED_TRACE(count);
    pyxtest::Posts().clear();
    WriteImpact(std::string("NUMRV ") + count + "\n 1 2 3\n");
    EXPECT_EQ(Load(), 4001u);
    EXPECT_EQ(Rec()->rv.size(), 5u);  // what was held stays
    EXPECT_EQ(Rec()->rvCount, 5);
    EXPECT_TRUE(pyxtest::Posted(File()));
  }
}

// The closing line differs from END JoxSpec in letter case and in trailing letters, yet it still
// ends the block. The second MISSILENAME then lies outside JoxSpec and is ignored, so "first"
// remains.
TEST_F(MissileSystem, EndlessInsideJoxSpecEndsTheBlockOnJoxSpecInAnyCase) {
  dir_.write("ms.ms",
             "pyx.v.4.0\nBEGIN MissileSystem\nBEGIN JoxSpec\nMISSILENAME first\n"
             "Endless jOxSpEcs\nMISSILENAME second\nEND MissileSystem\n");
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(Rec()->missileName, "first");
}

// DelState drops the points but keeps rvCount at 2, then passes DelState and DelAttitude to the
// child, in that order and with the same argument.
TEST_F(MissileSystem, DelStateThenSaveThenLoadState) {
  Rec()->rv = {{1, 2, 3}, {4, 5, 6}};
  Rec()->rvCount = 2;
  ASSERT_EQ(Save(), 0u);
  // Kept because the save made after DelState overwrites the file with a NUMRV of 0, which would
  // leave LoadState no points to restore.
  const std::string before = Slurp(File());
  EXPECT_EQ(Send("DelState", 5), 0u);
  EXPECT_TRUE(Rec()->rv.empty());
  EXPECT_EQ(Rec()->rvCount, 2);
  EXPECT_EQ(Log(), (std::vector<std::string>{std::string("DelState ") + kMissile + " 5",
                                             std::string("DelAttitude ") + kMissile + " 5"}));
  // a save now writes no points it does not hold, and says so
  pyxtest::Posts().clear();
  ASSERT_EQ(Save(), 0u);
  const std::string t = Slurp(File());
  EXPECT_NE(t.find("NUMRV\t\t\t\t0\n"), std::string::npos);
  // reload from the file as first saved
  dir_.write("ms.ms", before);
  Log().clear();
  ASSERT_EQ(Load("LoadState"), 0u);
  ASSERT_EQ(Rec()->rv.size(), 2u);
  EXPECT_EQ(Rec()->rv[1], (QoTMSTriple{4, 5, 6}));
  ASSERT_EQ(Log().size(), 1u);
  // Searching back from position 0 can match only at the start, so this checks the message and
  // path and leaves the logged argument open.
  EXPECT_EQ(Log()[0].rfind(std::string("LoadState ") + kMissile, 0), 0u);
}

TEST_F(MissileSystem, ForwardsAnimationAndDrawingAndIsNeverAvailable) {
  for (const char* msg : {"AnimCycle", "DrawGfx", "UpdateGfx"}) {
    Log().clear();
    EXPECT_EQ(Send(msg, 9), 0u);
    EXPECT_EQ(Log(), (std::vector<std::string>{std::string(msg) + " " + kMissile + " 9"}));
  }
  // A zero argument is refused with 4000 and is not forwarded as a valid one would be.
  EXPECT_EQ(Send("AnimCycle", 0), 4000u);
  QoErr err = 0;
  // The returned word is a pointer to a list. No availability is reported as an empty list, not a
  // null pointer, and the caller deletes it.
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(kMs, QO_LOCAL, "AvailableTimes", 0, err));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  QoUtListDelete(l, err);
  auto* sfx =
      reinterpret_cast<const char* const*>(ExecFirst(kMs, QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  ASSERT_NE(sfx, nullptr);
  EXPECT_STREQ(sfx[0], ".ms");
  // A null pointer ends the suffix array, so .ms is its only entry.
  EXPECT_EQ(sfx[1], nullptr);
}

TEST_F(MissileSystem, SaveReplacesTheFileWholeAndMissingFilesSayWhich) {
  // a new file renamed over the old name: another name of the old file keeps its bytes
  const std::string other = dir_.write("other.ms", "old");
  // A hard link gives one file two names. Writing in place would change the text seen through
  // other.ms, while a rename gives ms.ms a new file and leaves "old" intact.
  ASSERT_EQ(::link(other.c_str(), File().c_str()), 0);
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(Slurp(other), "old");
  EXPECT_NE(Slurp(File()).find("BEGIN JoxSpec"), std::string::npos);
  std::remove(File().c_str());
  pyxtest::Posts().clear();
  EXPECT_EQ(Load(), 4001u);
  EXPECT_TRUE(pyxtest::Posted(File()));
  // A missing request gives 4000, distinct from the 4001 for a file that can't be read.
  EXPECT_EQ(Send("LOAD", 0), 4000u);
}

}  // namespace
