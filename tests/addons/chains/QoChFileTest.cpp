// The chain file and the constellation file: what a save writes, what a load reads back, the
// matrix grid and its entries, members that are not found, and files that are wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChGfx.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVeAccData.h"
#include "support/PyxTestPosts.h"

namespace {

namespace fs = std::filesystem;

// Saves chains and constellations into a scratch folder, loads them from text held here and
// compares whole files byte for byte. Loads go through the command language, while saves are sent
// straight to the object so that the request's word6 can be chosen. Most damaged inputs are made
// by replacing one piece of a good file; such a load still succeeds, and the test looks for the
// warning among the captured posts. Files are opened in binary so that line ends stay as they are,
// and a file that cannot be opened reads as empty text.
std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so the file is flushed and closed when the statement ends and a load
// may follow at once. Earlier contents are replaced.
void Write(const std::string& f, const std::string& text) {
  std::ofstream(f, std::ios::binary) << text;
}

// The files as their format gives them: the chain with a maximum angle of 45 degrees.
const char kChainFile[] =
    "pyx.v.4.0\n"
    "\nBEGIN Chain\n"
    "\nName  c\n"
    "BEGIN Definition\n\n"
    "   Type        Chain\n"
    "   Operator    Or\n"
    "   Order       1\n"
    "   MaxAngle    0.785398\n"
    "    Object  Facility/f1\n"
    "    Object  Constellation/con\n"
    "\nEND Definition\n"
    "\nBEGIN Attributes\n\n"
    "StaticColor\t\t\t\t\t7\n"
    "AnimationColor\t\t\t\t\t9\n"
    "AnimationLineWidth\t\t\t\t\t2.500000\n"
    "StaticLineWidth\t\t\t\t\t3.000000\n"
    "\nEND Attributes\n"
    "\nBEGIN Graphics\n\n"
    "    ShowStatic\t\tOn\n"
    "    ShowAnimationHighlight\t\tOff\n"
    "    ShowAnimationLine\t\tOn\n"
    "    ShowLinkDirection\t\tOn\n"
    "\nEND Graphics\n"
    "\nBEGIN Extensions\n"
    "    \n    BEGIN Desc\n    END Desc\n"
    "    \n    BEGIN Ui\n    END Ui\n"
    "    \n    BEGIN Report\n    END Report\n"
    "    \n    BEGIN AsyncIPC\n    END AsyncIPC\n"
    "\nEND Extensions\n"
    "\nEND Chain\n\n";

// What a save gives for a constellation set to ATLEAST 2: the operator is written as NofM and the
// count as the order. Other tests cut their variants out of this text by searching for pieces such
// as "Name  con", so those pieces must stay in it.
const char kConstellationFile[] =
    "pyx.v.4.0\n"
    "\nBEGIN Constellation\n"
    "\nName  con\n"
    "BEGIN Definition\n\n"
    "   Type        Constellation\n"
    "   Operator    NofM\n"
    "   Order       2\n"
    "    Object  Facility/f1\n"
    "    Object  Satellite/s1\n"
    "\nEND Definition\n"
    "\nBEGIN Extensions\n"
    "    \n    BEGIN Desc\n    END Desc\n"
    "    \n    BEGIN Ui\n    END Ui\n"
    "    \n    BEGIN AccessConstraints\n    END AccessConstraints\n"
    "    \n    BEGIN AsyncIPC\n    END AsyncIPC\n"
    "\nEND Extensions\n"
    "\nEND Constellation\n";

class ChainFile : public chtest::World {
 protected:
  std::string dir;
  void SetUp() override {
    World::SetUp();
    // The process id keeps test programs that run side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("chfile." + std::to_string(getpid()));
    // An earlier run with the same process id may have left files, and the save tests check which
    // files exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"f1"}) ASSERT_TRUE(New("Facility", f));
    // Only s1 and s2 exist. The name s3, used further down, stands for a member that cannot be
    // found.
    for (const char* s : {"s1", "s2"}) ASSERT_TRUE(New("Satellite", s));
  }
  void TearDown() override {
    fs::remove_all(dir);
    World::TearDown();
  }
  // True only for a plain ACK. A file with refused lines still gives ACK, so tests about warnings
  // check the posts as well.
  bool Load(const std::string& cls, const std::string& file) {
    return Say("LOAD / */" + cls + " " + dir + "/" + file + "\n") == "ACK";
  }
  // With word6 at 0 the object is saved alone and takes its loaded members along; with 1 only its
  // own file is written. The assertion on the error leaves this helper but not the calling test.
  void Save(const std::string& rel, QoWord word6 = 0) {
    QoTDbSaveRequest req{};
    const std::string p = P(rel);
    req.path = p.c_str();
    req.dir = dir.c_str();
    req.word6 = word6;
    QoErr e = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    ASSERT_EQ(e, 0u) << rel;
  }
};

TEST_F(ChainFile, SavesAsTheFormatWritesAndSavesMembersWhenAlone) {
  Make("Constellation", "con", {"Facility/f1", "Satellite/s1"});
  ASSERT_EQ(Say("SETCONSTRAINT */Constellation/con OPERATOR ATLEAST 2\n"), "ACK");
  Make("Chain", "c", {"Facility/f1", "Constellation/con"});
  ASSERT_EQ(Say("MAXANGLEBETWEENON */Chain/c\n"), "ACK");
  // Given in degrees but held in radians and written with six decimals: 45 * pi / 180 becomes
  // 0.785398.
  ASSERT_EQ(Say("SETMAXANGLEBETWEEN */Chain/c 45\n"), "ACK");
  QoTChain* c = Ch("Chain/c");
  // Fields not set here, such as the static line width of 3 and the animation line being on,
  // appear in the expected file with the values a new chain starts with.
  c->staticColor = 7;
  c->animationColor = 9;
  c->animationLineWidth = 2.5;
  ASSERT_NE(c->gfx, nullptr);
  c->gfx->showStatic = 1;
  c->gfx->showLinkDirection = 1;
  // part of a scenario save: the chain's file alone
  Save("Chain/c", 1);
  EXPECT_EQ(Read(dir + "/c.c"), kChainFile);
  EXPECT_FALSE(fs::exists(dir + "/con.cn"));
  // saved alone: its loaded members and theirs too
  fs::remove(dir + "/c.c");
  // The first file was removed beforehand, so the comparison below can only be met by this second
  // save.
  Save("Chain/c");
  EXPECT_EQ(Read(dir + "/c.c"), kChainFile);
  EXPECT_EQ(Read(dir + "/con.cn"), kConstellationFile);
  EXPECT_TRUE(fs::exists(dir + "/f1.f"));
  // Reached through two levels, from the chain to con and from con to s1. The satellite s2 is in
  // neither and gets no file.
  EXPECT_TRUE(fs::exists(dir + "/s1.sa"));
  EXPECT_FALSE(fs::exists(dir + "/s2.sa"));
  // a save goes through a new file renamed over the old: nothing else is left behind
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".pyxsave"), std::string::npos);
}

TEST_F(ChainFile, ReadsWhatItWritesAndItsWords) {
  Write(dir + "/c.c", kChainFile);
  // Made before the load so that the chain's Object line for it can be resolved.
  ASSERT_TRUE(New("Constellation", "con"));
  ASSERT_TRUE(Load("Chain", "c.c"));
  QoTChain* c = Ch("Chain/c");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(QoChMemberCount(c), 2);
  // Members are counted from 1, so 2 is the last of the two.
  EXPECT_EQ(QoChMemberRelPath(QoChMemberAt(c, 2)), "Constellation/con");
  ASSERT_NE(c->maxAngle, nullptr);
  // Compared with the six decimals in the file and not with pi / 4, from which it differs by more
  // than the tolerance.
  EXPECT_NEAR(*c->maxAngle, 0.785398, 1e-12);
  // A limit that the file does not mention stays a null pointer, not a zero angle.
  EXPECT_EQ(c->minAngle, nullptr);
  EXPECT_EQ(c->staticColor, 7);
  EXPECT_EQ(c->animationColor, 9);
  EXPECT_EQ(c->animationLineWidth, 2.5);
  EXPECT_EQ(c->gfx->showStatic, 1);
  EXPECT_EQ(c->gfx->showLinkDirection, 1);
  EXPECT_EQ(c->autoCompute, 1);  // graphics on: computed whenever needed
  Save("Chain/c", 1);
  // Reading and then writing gives the same bytes, so neither side loses or reorders anything in
  // this file.
  EXPECT_EQ(Read(dir + "/c.c"), kChainFile);

  // the words as the reader takes them
  const struct {
    const char* op;
    // The number setOperator must hold: "Andrew" counts as And, "nofm" shows that case does not
    // matter, and an unknown word in a chain ends as 0, the same as Or.
    int32_t want;
    const char* show;
    // On, Yes and True switch the flag on, in lower case too as "on" shows; the other words tried
    // leave it at 0.
    int32_t on;
  } kCases[] = {{"Andrew", 1, "Off", 0}, {"Or", 0, "No", 0},       {"XNofM", 3, "Yes", 1},
                {"nofm", 2, "True", 1},  {"PassThru", 4, "on", 1}, {"Whatever", 0, "Maybe", 0}};
  for (const auto& k : kCases) {
    std::string text = kChainFile;
    // Chain/c is still loaded, so the variant needs a name of its own.
    text.replace(text.find("Name  c"), 7, "Name  c2");
    // The line end in the search text picks the operator word and cannot match the start of
    // "Order".
    text.replace(text.find("Or\n"), 2, k.op);
    text.replace(text.find("ShowStatic\t\tOn"), std::strlen("ShowStatic\t\tOn"),
                 std::string("ShowStatic\t\t") + k.show);
    Write(dir + "/c2.c", text);
    ASSERT_TRUE(Load("Chain", "c2.c")) << k.op;
    QoTChain* c2 = Ch("Chain/c2");
    EXPECT_EQ(c2->setOperator, k.want) << k.op;
    EXPECT_EQ(c2->gfx->showStatic, k.on) << k.show;
    // Each case must load into a new chain, otherwise values from the case before could hide a
    // word that was not read.
    ASSERT_EQ(Say("UNLOAD / */Chain/c2\n"), "ACK");
  }
}

// An operator word or an order that SETOPERATOR refuses is refused by the reader too: said
// with the file and line, and the constellation keeps its operator and order.
TEST_F(ChainFile, AnUnknownOperatorOrANegativeOrderIsSaidAndKept) {
  const struct {
    const char* from;
    const char* to;
    const char* said;
    // Only the bad line is refused. With "Maybe" the order of 2 is still read and the operator
    // stays ANY; with -3 the operator is still read and the order stays at the initial 1.
    int32_t op, order;  // what the constellation holds after
  } kCases[] = {
      {"Operator    NofM", "Operator    Maybe", "Operator \"Maybe\" of ", QO_CH_OP_ANY, 2},
      {"Order       2", "Order       -3", "Order -3 of ", QO_CH_OP_ATLEAST, 1}};
  for (const auto& k : kCases) {
    std::string text = kConstellationFile;
    text.replace(text.find("Name  con"), 9, "Name  k");
    const size_t at = text.find(k.from);
    ASSERT_NE(at, std::string::npos) << k.from;
    text.replace(at, std::strlen(k.from), k.to);
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    Write(dir + "/k.cn", text);
    // Posts pile up over the cases, so an old one could satisfy the checks below.
    pyxtest::Posts().clear();
    ASSERT_TRUE(Load("Constellation", "k.cn")) << k.to;
    EXPECT_TRUE(pyxtest::Posted(k.said)) << k.to;
    EXPECT_TRUE(pyxtest::Posted(dir + "/k.cn line " + std::to_string(line) + ":")) << k.to;
    QoTChain* c = Ch("Constellation/k");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->setOperator, k.op) << k.to;
    EXPECT_EQ(c->order, k.order) << k.to;
    ASSERT_EQ(Say("UNLOAD / */Constellation/k\n"), "ACK");
  }
}

// With no members the whole definition block is left out, so the operator, order and kind found
// after the reload are those a new constellation starts with.
TEST_F(ChainFile, EmptyConstellationHasNoDefinition) {
  ASSERT_TRUE(New("Constellation", "e"));
  Save("Constellation/e", 1);
  const std::string text = Read(dir + "/e.cn");
  EXPECT_EQ(text.find("Definition"), std::string::npos);
  ASSERT_EQ(Say("UNLOAD / */Constellation/e\n"), "ACK");
  ASSERT_TRUE(Load("Constellation", "e.cn"));
  EXPECT_EQ(Ch("Constellation/e")->setOperator, 0);
  EXPECT_EQ(Ch("Constellation/e")->order, 1);
  EXPECT_EQ(Ch("Constellation/e")->kind, 1);
}

// A grid with three-digit node cells and entries of two types.
const char kMatrixFile[] =
    "pyx.v.4.0\n\nBEGIN Constellation\n\nName  m\nBEGIN Definition\n\n"
    "   Type        Constellation\n   Operator    And\n   Order       1\n"
    "   MinAngle    0.100000\n"
    "    Object  Satellite/s1\n    Object  Satellite/s2\n    Object  Facility/f1\n"
    "    MatrixSize\t\t3\nBEGIN Matrix\n\n"
    "122 8 4\n0 101 2\n1 0 422\n"
    "MatrixEntryData 0 1\nBegin LatBounds\n"
    "        FromValidDirection Both\n        FromAscMinLat      -10\n        FromAscMaxLat      "
    "20\n"
    "End LatBounds\n"
    "MatrixEntryData 2 2\nBegin Intervals\n10.000000\t20.000000\n30.000000\t40.000000\nEnd "
    "Intervals\n"
    "END Matrix\n\n\nEND Definition\n\nEND Constellation\n";

// Node cells on the diagonal carry three digits: the type, then defaultIn, then defaultOut. So 101
// is type 1 with defaults 0 and 1, and 422 is type 4 with 2 and 2. Cells off the diagonal hold the
// type alone. MatrixEntryData names a row and a column counted from 0.
TEST_F(ChainFile, MatrixGridAndEntriesRoundTrip) {
  // Without this setting the reader passes the grid over, as the next test shows.
  chtest::Chains30() = true;
  RegisterAvailTypes();
  Write(dir + "/m.cn", kMatrixFile);
  ASSERT_TRUE(Load("Constellation", "m.cn"));
  QoTChain* m = Ch("Constellation/m");
  // Run on the constellation as first loaded and again after a save and reload. A failed assertion
  // leaves only this function, so the caller carries on.
  auto check = [&](QoTChain* r) {
    ASSERT_EQ(r->matrixSize, 3);
    ASSERT_NE(r->matrix, nullptr);
    EXPECT_EQ(r->setOperator, 1);
    ASSERT_NE(r->minAngle, nullptr);
    EXPECT_EQ(*r->minAngle, 0.1);
    // A cell without a type gives -1, which matches no expected code and so fails without touching
    // a null pointer.
    auto code = [](const QoTChAvailType* t) { return t ? t->code : -1; };
    const int want[3][3] = {{1, 8, 4}, {0, 1, 2}, {1, 0, 4}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(code(r->matrix[i][j].type), want[i][j]) << i << " " << j;
    EXPECT_EQ(code(r->matrix[1][1].defaultIn), 0);
    EXPECT_EQ(code(r->matrix[1][1].defaultOut), 1);
    EXPECT_EQ(code(r->matrix[0][0].defaultOut), 2);
    // What data points to depends on the cell's type: latitude bounds for type 8 here, and a list
    // of intervals for type 4 in cell 2 2. The file gives the latitudes in degrees, the record
    // holds radians.
    auto* lb = static_cast<const QoTVeLatBounds*>(r->matrix[0][1].data);
    ASSERT_NE(lb, nullptr);
    EXPECT_NEAR(lb->from.ascMin, -10 * chtest::kDeg, 1e-12);
    EXPECT_NEAR(lb->from.ascMax, 20 * chtest::kDeg, 1e-12);
    const chtest::Ivs iv = chtest::Of(static_cast<const QoTList*>(r->matrix[2][2].data));
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_EQ(iv[1].start, 30);
    EXPECT_EQ(iv[1].stop, 40);
  };
  check(m);
  Save("Constellation/m", 1);
  const std::string first = Read(dir + "/m.cn");
  // The source text has no Extensions block, so this first save is checked by its pieces. The
  // second save is then compared with the first in full.
  EXPECT_NE(first.find("122 8 4\n0 101 2\n1 0 422\n"), std::string::npos) << first;
  EXPECT_NE(first.find("MatrixEntryData 2 2\nBegin Intervals\n10.000000\t20.000000\n"),
            std::string::npos);
  ASSERT_EQ(Say("UNLOAD / */Constellation/m\n"), "ACK");
  ASSERT_TRUE(Load("Constellation", "m.cn"));
  check(Ch("Constellation/m"));
  Save("Constellation/m", 1);
  EXPECT_EQ(Read(dir + "/m.cn"), first);
}

TEST_F(ChainFile, GridsThatAreNotTheRecordsArePassedOver) {
  RegisterAvailTypes();
  pyxtest::CapturePosts(false);
  const struct {
    const char* what;
    bool chains30;
    std::string from, to;
    const char* warning;
    // Whether the grid survives. Trouble with the setting or the size costs the whole grid; a
    // single entry out of range costs only that entry.
    bool matrix;
  } kCases[] = {
      {"no CHAINS30", false, "", "", "CHAINS30 is not set", false},
      {"size unlike the members", true, "MatrixSize\t\t3", "MatrixSize\t\t2",
       "has size 2 but 3 members", false},
      {"entry outside", true, "MatrixEntryData 2 2", "MatrixEntryData 7 -1", "lies outside", true},
      {"size no number", true, "MatrixSize\t\t3", "MatrixSize\t\tthree", "is no whole number",
       false},
      {"huge size", true, "MatrixSize\t\t3", "MatrixSize\t\t99999999", "is no size of a matrix",
       false},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    // The setting is shared by the whole process, so each case sets it and does not rely on the
    // one before.
    chtest::Chains30() = k.chains30;
    std::string text = kMatrixFile;
    // The first case changes no text: the good file is passed over because of the setting alone. A
    // size of 99999999 also differs from the 3 members, yet it has a warning of its own, so the
    // two complaints are kept apart.
    if (!k.from.empty()) text.replace(text.find(k.from), k.from.size(), k.to);
    Write(dir + "/m.cn", text);
    pyxtest::Posts().clear();
    ASSERT_TRUE(Load("Constellation", "m.cn"));
    QoTChain* m = Ch("Constellation/m");
    ASSERT_NE(m, nullptr);
    // the members and the rest of the block are read all the same
    EXPECT_EQ(QoChMemberCount(m), 3);
    EXPECT_EQ(m->setOperator, 1);
    EXPECT_TRUE(pyxtest::Posted(k.warning));
    EXPECT_TRUE(pyxtest::Posted(dir + "/m.cn"));
    EXPECT_EQ(m->matrix != nullptr, k.matrix);
    // Pointer and size go together: where the grid is passed over, the size must be 0 as well.
    EXPECT_EQ(m->matrixSize, k.matrix ? 3 : 0);
    // the entry outside is passed over whole; the other entry is read
    if (k.matrix) {
      EXPECT_NE(m->matrix[0][1].data, nullptr);
    }
    ASSERT_EQ(Say("UNLOAD / */Constellation/m\n"), "ACK");
  }
}

// A member that follows the matrix would leave the grid a row short of the members: the grid
// is passed over, said with the file and line, and the members are all kept.
TEST_F(ChainFile, AnObjectAfterTheMatrixPassesTheMatrixOver) {
  chtest::Chains30() = true;
  RegisterAvailTypes();
  pyxtest::CapturePosts(false);
  std::string text = kMatrixFile;
  // Puts a fourth member directly behind the matrix of three rows. It does not exist in the
  // scenario, but still counts as a member.
  text.replace(text.find("END Matrix\n"), 11, "END Matrix\n    Object  Satellite/s3\n");
  Write(dir + "/m.cn", text);
  pyxtest::Posts().clear();
  ASSERT_TRUE(Load("Constellation", "m.cn"));
  QoTChain* m = Ch("Constellation/m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(QoChMemberCount(m), 4);
  EXPECT_EQ(m->matrix, nullptr);
  EXPECT_EQ(m->matrixSize, 0);
  EXPECT_TRUE(pyxtest::Posted("the Object Satellite/s3 of"));
  EXPECT_TRUE(
      pyxtest::Posted("follows its availability matrix of size 3; the matrix is passed over"));
  EXPECT_TRUE(pyxtest::Posted(dir + "/m.cn line 33"));
  ASSERT_EQ(Say("UNLOAD / */Constellation/m\n"), "ACK");
}

TEST_F(ChainFile, MembersNotFoundAreKeptAndWrittenBack) {
  std::string text = kConstellationFile;
  text.replace(text.find("Satellite/s1"), 12, "Satellite/ghost");
  Write(dir + "/con.cn", text);
  pyxtest::CapturePosts(false);
  ASSERT_TRUE(Load("Constellation", "con.cn"));
  QoTChain* con = Ch("Constellation/con");
  // The missing satellite keeps its place among the members.
  ASSERT_EQ(QoChMemberCount(con), 2);
  EXPECT_TRUE(
      pyxtest::Posted("members not found in the scenario, kept unresolved: Satellite/ghost"));
  QoErr e = 0;
  // out of the queries
  EXPECT_EQ(ExecFirst(P("Constellation/con").c_str(), QO_LOCAL, "NumberOfObjects", 0, e), 2);
  // The caller gets a list of relative paths, as they stood in the file, and has to delete it.
  auto* nl = reinterpret_cast<QoTList*>(
      ExecFirst(P("Constellation/con").c_str(), QO_LOCAL, "NotLoaded", 0, e));
  ASSERT_NE(nl, nullptr);
  ASSERT_EQ(nl->count, 1);
  EXPECT_STREQ(static_cast<const char*>(nl->entries[0]), "Satellite/ghost");
  QoUtListDelete(nl, e);
  // warned once
  pyxtest::Posts().clear();
  ExecFirst(P("Constellation/con").c_str(), QO_LOCAL, "LOADPP", 0, e);
  EXPECT_FALSE(pyxtest::Posted("ghost"));
  Save("Constellation/con", 1);
  // The unresolved path is written back in its old position, so saving a scenario with a missing
  // object does not drop the reference.
  EXPECT_EQ(Read(dir + "/con.cn"), text);
}

TEST_F(ChainFile, FailuresSayWhatAndWhich) {
  pyxtest::CapturePosts(false);
  QoErr e = 0;
  QoTLoadRequest req{nullptr, dir.c_str(), 0, 0};
  ASSERT_TRUE(New("Chain", "x"));
  const std::string x = P("Chain/x");
  req.path = x.c_str();
  // Sent straight to the object and not through Load, because the error code is wanted and Load
  // only tells ACK from anything else. No x.c has been written yet, so it cannot be opened.
  ExecFirst(x.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(e, 8003u);
  EXPECT_TRUE(pyxtest::Posted(dir + "/x.c"));
  Write(dir + "/x.c", "not a version\nBEGIN Chain\nEND Chain\n");
  // Now the file opens, but its first line is no version line, which has a different code from a
  // file that cannot be opened.
  ExecFirst(x.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(e, 8002u);
  EXPECT_EQ(QoChDefinitionRead(nullptr, 0, e), 0);
  EXPECT_EQ(e, 8010u);
  // a save into a folder that is not there
  QoTDbSaveRequest sreq{};
  sreq.path = x.c_str();
  // Kept in a named string because the request holds only a pointer into it, which must stay valid
  // through the save.
  const std::string nowhere = dir + "/no/such/folder";
  sreq.dir = nowhere.c_str();
  sreq.word6 = 1;
  // The Save helper cannot be used here, since it asserts that there is no error. The missing
  // folder gives the same code as the missing file did on loading, and the post names the full
  // path.
  ExecFirst(x.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&sreq), e);
  EXPECT_EQ(e, 8003u);
  EXPECT_TRUE(pyxtest::Posted(nowhere + "/x.c"));
}

}  // namespace
