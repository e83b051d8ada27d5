// Antennas: the type registry, angle conversions, the Antenna block and its Boresight,
// copy and compare, mean gains, the analytic models against the scipy table, and the
// pattern files sampled from the S.465 reference pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsAttitude.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string kData = std::string(PYX_TEST_DATA_DIR) + "/comm/";

// Empty lines are skipped. A missing file gives an empty vector, which a loop would pass over
// without checking anything.
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(kData + file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// Joins the type names with spaces so that one comparison covers both content and order. It also
// deletes the list, so the argument must be one the caller owns and does not use again. List
// positions count from 1.
std::string Names(QoTList* l) {
  std::string s;
  QoErr e = 0;
  for (int32_t i = 1; i <= QoUtListNumEntries(l, e); ++i)
    s += std::string(i > 1 ? " " : "") +
         static_cast<QoTAntennaType*>(QoUtListGetNthEntry(i, l, e))->name;
  QoUtListDelete(l, e);
  return s;
}

// Collects what a save function writes to a FILE. The members are initialized in the order they
// are declared, so buf and size must stand before f, whose initializer takes their addresses.
struct Mem {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  std::string Text() {
    // open_memstream brings buf and size up to date only on a flush or close; without this the
    // text could be missing or cut short.
    std::fflush(f);
    return std::string(buf, size);
  }
  ~Mem() {
    // The stream still writes to buf while it closes, so the buffer is freed after that.
    std::fclose(f);
    std::free(buf);
  }
};

// The rewind puts the position back at the start and allows the switch from writing to reading.
// The caller closes the file, and closing a tmpfile removes it.
FILE* Reader(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

// For file data that a test fills itself without an antenna around it. The record stays with the
// caller, only its arrays and name are freed, and the reset at the end clears the stale pointers
// so that it can be used again.
void QoAntFileDataFree(QoTAntFileData& d) {
  QoErr e = 0;
  QoMMemFree(d.first, e);
  QoMMemFree(d.second, e);
  QoMMemFree(d.table, e);
  QoMMemFree(d.fileName, e);
  d = QoTAntFileData{};
}

// Fixture with the built-in types registered. Antennas that go into owned are freed in TearDown,
// so tests need not free them even when an ASSERT ends them early.
class Antenna : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = 0;
    QoAntennaFreeTypes(e);
    QoAntennaRegisterBuiltinTypes(e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    QoErr e = 0;
    // An antenna points to its type, so the antennas go before the type registry.
    for (QoTAntenna* a : owned) QoAntennaFree(a, e);
    QoAntennaFreeTypes(e);
    PostsTest::TearDown();
  }
  QoTAntenna* Make(const char* type) {
    QoErr e = 0;
    QoTAntenna* a = QoAntennaNew(type, nullptr, e);
    EXPECT_EQ(e, 0u) << type;
    owned.push_back(a);
    return a;
  }
  std::string Save(QoTAntenna* a) {
    Mem m;
    QoTAntFileCtx ctx{a, nullptr};
    QoErr e = 0;
    QoAntennaSave(m.f, &ctx, e);
    EXPECT_EQ(e, 0u);
    return m.Text();
  }
  // Reads the text after its "BEGIN Antenna" into ctx (which may hold an antenna already).
  QoTAntenna* Load(const std::string& text, QoTAntenna* previous = nullptr,
                   std::string* rest = nullptr) {
    // The loader expects a stream positioned just behind "BEGIN Antenna". Both words land in the
    // same buffer, since only the count of 2 matters.
    FILE* f = Reader(text);
    char w[64];
    EXPECT_EQ(std::fscanf(f, "%63s %63s", w, w), 2);
    // An antenna passed as previous is handed over to the loader, which frees it when a new one
    // replaces it. It must therefore not be in owned, or TearDown would free it a second time.
    QoTAntFileCtx ctx{previous, nullptr};
    QoErr e = 0;
    QoAntennaLoad(f, reinterpret_cast<QoWord>(&ctx), e);
    // Takes the next word after the block, which shows that the loader stopped right behind END
    // Antenna; at the end of the stream it is "".
    if (rest) {
      *rest = std::fscanf(f, "%63s", w) == 1 ? w : "";
    }
    std::fclose(f);
    if (ctx.antenna) owned.push_back(ctx.antenna);
    return ctx.antenna;
  }
  std::vector<QoTAntenna*> owned;
};

TEST_F(Antenna, TypeListsAndLookups) {
  EXPECT_EQ(Names(QoAntennaGetTypeList(QO_ANT_COMM)),
            "Gaussian Parabolic SquareHorn Intelsat External");
  EXPECT_EQ(Names(QoAntennaGetTypeList(QO_ANT_RADAR)),
            "PencilBeam RectangularPattern Gaussian Parabolic SquareHorn External");
  QoErr e = 0;
  EXPECT_EQ(QoAntennaGetType("parabolic", e), nullptr);  // names are case-sensitive
  EXPECT_EQ(e, QO_ANT_ERR_UNKNOWN);
  QoTAntennaType* t = QoAntennaGetType("External", e);
  ASSERT_NE(t, nullptr);
  // Angles are registered in degrees and kept in radians. The registration of Gaussian below shows
  // the same: its 45 reads back as kPi / 4.
  EXPECT_DOUBLE_EQ(t->maxEl, kPi);
  EXPECT_EQ(t->elPoints, 100);
  // Each record that QoAntennaGetType returns is given back with QoAntennaTypeFree.
  QoAntennaTypeFree(t, e);
  // a second registration keeps the entry's place and name and takes the new numbers
  QoAntennaRegisterType("Gaussian", QoAntennaGaussianGain, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, 0, 7, 0, 90, 8, 0, 45, "Other", 1, e);
  EXPECT_EQ(Names(QoAntennaGetTypeList(QO_ANT_COMM)),
            "Gaussian Parabolic SquareHorn Intelsat External");
  t = QoAntennaGetType("Gaussian", e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->azPoints, 7);
  EXPECT_DOUBLE_EQ(t->maxEl, kPi / 4);
  EXPECT_STREQ(t->pageLabel, "Other");
  QoAntennaTypeFree(t, e);
  QoAntennaFreeTypes(e);
  // With no types at all the list is null and a lookup reports EMPTY, which differs from the
  // UNKNOWN of a name that is not among registered types.
  EXPECT_EQ(QoAntennaGetTypeList(QO_ANT_COMM), nullptr);
  EXPECT_EQ(QoAntennaGetType("Gaussian", e), nullptr);
  EXPECT_EQ(e, QO_ANT_ERR_EMPTY);
  // Code 7 stands for a value outside the three known systems. Each name is a new string, hence
  // the free in the loop.
  for (int32_t code : {0, 1, 2, 7}) {
    char* n = QoAntennaGetCoordSysName(code);
    EXPECT_STREQ(n, code == 0   ? "Polar"
                    : code == 1 ? "Rectangular"
                    : code == 2 ? "Special"
                                : "NoCoordSysName");
    QoMMemFree(n, e);
  }
}

// The first table entries follow polar angles, atan2(y, x) and the angle from +z: {-1, 0, -1}
// gives 180 and 135 degrees. The Intelsat rows agree with atan2(x, z) and atan2(-y, z): {0, 1, -1}
// gives 180 and -135 degrees. The third output is the vector's length.
TEST_F(Antenna, VectorAngleConversions) {
  struct Row {
    const char* type;
    double v[3];
    double a0, a1;
  };
  const double s = std::sqrt(0.5);
  const Row rows[] = {
      {"Parabolic", {0, 0, 0}, 0, kPi / 2},  // polar zero vector
      {"Parabolic", {0, 0, 2}, 0, 0},
      {"Parabolic", {1, 1, 0}, kPi / 4, kPi / 2},
      {"Parabolic", {-1, 0, -1}, kPi, 3 * kPi / 4},
      {"Parabolic", {0, -3, 3}, -kPi / 2, kPi / 4},
      {"Intelsat", {0, 0, 0}, 0, 0},  // rectangular zero vector
      {"Intelsat", {1, 0, 1}, kPi / 4, 0},
      {"Intelsat", {0, -1, 1}, 0, kPi / 4},
      {"Intelsat", {0, 1, -1}, kPi, -3 * kPi / 4},
      {"RectangularPattern",
       {0, -s, s},
       kPi / 4,
       0},  // own conversions: atan2(-y, z), asin(-x / r)
      {"RectangularPattern", {-1, 0, 0}, 0, kPi / 2},
      {"RectangularPattern", {s, 0, s}, 0, -kPi / 4},
  };
  for (const Row& r : rows) {
    QoTAntenna* a = Make(r.type);
    // The 9s differ from the expected results, so an element the function leaves unwritten makes
    // the check fail.
    double out[3] = {9, 9, 9};
    QoErr e = 0;
    QoAntennaVecToAngles(a, r.v, out, e);
    EXPECT_NEAR(out[0], r.a0, 1e-15) << r.type << " " << r.v[0] << " " << r.v[1] << " " << r.v[2];
    EXPECT_NEAR(out[1], r.a1, 1e-15) << r.type << " " << r.v[0] << " " << r.v[1] << " " << r.v[2];
    EXPECT_NEAR(out[2], std::sqrt(r.v[0] * r.v[0] + r.v[1] * r.v[1] + r.v[2] * r.v[2]), 1e-15);
  }
  // polar angles back to the vector; rectangular ones on the axes
  QoTAntenna* p = Make("Parabolic");
  // Two angles and a range. The range of 2.0 makes sure the length survives the way there and
  // back, not only the direction.
  const double in[3] = {0.3, 1.1, 2.0};
  double v[3], back[3];
  QoErr e = 0;
  QoAntennaAnglesToVec(p, in, v, e);
  QoAntennaVecToAngles(p, v, back, e);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], in[k], 1e-14);
  QoTAntenna* r = Make("RectangularPattern");
  // The angle 0.4 goes out and comes back as -0.4; the check below fixes that sign, so making one
  // conversion the inverse of the other would be a change of behavior.
  const double ra[3] = {0.4, 0.0, 1.0};
  QoAntennaAnglesToVec(r, ra, v, e);
  QoAntennaVecToAngles(r, v, back, e);
  EXPECT_NEAR(back[0], -0.4, 1e-15);  // the two conversions of this type are not inverses
  QoAntennaVecToAngles(nullptr, v, back, e);
  EXPECT_EQ(e, QO_ANT_ERR_NULL);
}

// The file holds the boresight as a rotation relative to the parent offset, so a saved antenna
// turns along when it is loaded under a different offset. The test first proves the written
// product, then loads under another offset.
TEST_F(Antenna, BoresightIsWrittenRelativeToTheParentOffset) {
  QoTAntOrientation o{};
  QoErr e = 0;
  const double offAngles[3] = {0.3, -0.2, 0.1}, angles[3] = {1.0, 0.5, -0.7};
  double m[9];
  QoAsEulerToMtx(nullptr, offAngles, 321, m, e);
  QoAsMtxToQuat(m, &o.parentOffset, e);
  QoAsEulerToMtx(nullptr, angles, 313, m, e);
  QoAsMtxToQuat(m, &o.quat, e);
  // Kind 2 is one of the two kinds for which the Sequence line is written.
  o.kind = 2;
  o.sequence = 313;
  Mem text;
  QoAntennaSaveBoresight(text.f, &o, e);
  const std::string saved = text.Text();
  EXPECT_NE(saved.find("\t\tSequence\t\t313\n"), std::string::npos);
  double q[4];
  const char* at = std::strstr(saved.c_str(), "qx");
  ASSERT_EQ(std::sscanf(at, "qx %lf qy %lf qz %lf qs %lf", &q[0], &q[1], &q[2], &q[3]), 4);
  // q_file (x) offset = quaternion
  QoTAsQuat file{q[0], q[1], q[2], q[3]}, back{};
  QoAsQuatMult(&file, &o.parentOffset, &back, e);
  // q and -q are the same rotation, so the product may come back with all signs reversed; the
  // scalar parts decide which sign to compare with. The tolerance of 2e-6 covers the rounding of
  // the numbers in the text.
  const double sign = back.q4 * o.quat.q4 < 0 ? -1 : 1;
  EXPECT_NEAR(sign * back.q1, o.quat.q1, 2e-6);
  EXPECT_NEAR(sign * back.q4, o.quat.q4, 2e-6);
  // read back under another current offset: q_file (x) the current offset
  QoTAntOrientation r{};
  // A turn of 0.5 about z, written with half the angle, so that this offset differs clearly from
  // the one used for saving.
  r.parentOffset = QoTAsQuat{0, 0, std::sin(0.25), std::cos(0.25)};
  // The + 9 skips the letters of "Boresight", since the loader starts behind that word.
  FILE* f = Reader(saved.substr(saved.find("Boresight") + 9));
  QoAntennaLoadBoresight(f, reinterpret_cast<QoWord>(&r), e);
  std::fclose(f);
  QoTAsQuat want{};
  QoAsQuatMult(&file, &r.parentOffset, &want, e);
  // Tight, because both sides begin with the same numbers parsed from the text, so the rounding of
  // the file cancels out.
  EXPECT_NEAR(r.quat.q1, want.q1, 1e-15);
  EXPECT_NEAR(r.quat.q3, want.q3, 1e-15);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.sequence, 313);
  double mm[9];
  QoAsQuatToMtx(&r.quat, mm, e);
  // Loading must refresh the matrix and its transpose too. Element 1 of the transpose is element 3
  // of the matrix, as the nine values are stored row by row.
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(r.matrix[k], mm[k]);
  EXPECT_DOUBLE_EQ(r.transpose[1], mm[3]);
}

// Saves an antenna of each analytic type, loads the text, compares, and saves again. The second
// text must equal the first character by character, which catches fields that are written in one
// form and read in another.
TEST_F(Antenna, BlocksRoundTripPerType) {
  struct Row {
    const char* type;
    int kind;
  };
  for (const Row& row : {Row{"Gaussian", 0}, Row{"Parabolic", 2}, Row{"SquareHorn", 3},
                         Row{"RectangularPattern", 1}, Row{"PencilBeam", 0}}) {
    QoTAntenna* a = Make(row.type);
    a->orientation.kind = row.kind;
    a->orientation.sequence = 212;
    // A unit quaternion whose parts the text can hold exactly, so the second save cannot drift.
    a->orientation.quat = QoTAsQuat{0.5, 0.5, 0.5, 0.5};
    QoErr e = 0;
    // Writing the quaternion directly leaves the matrices as they were, so they have to be
    // recomputed from it.
    QoAntennaUpdateMatrices(&a->orientation, e);
    if (std::strcmp(row.type, "RectangularPattern") == 0) {
      // angles whose degrees "%e" writes exactly
      *static_cast<QoTAntRectData*>(a->data) =
          QoTAntRectData{35.5, -4.25, 30 * kPi / 180, 12.5 * kPi / 180};
    } else if (std::strcmp(row.type, "PencilBeam") == 0) {
      *static_cast<QoTAntPencilData*>(a->data) =
          QoTAntPencilData{33.0, -6.0, 2.5 * kPi / 180, 1, 45 * kPi / 180};
    } else {
      *static_cast<QoTAntApertureData*>(a->data) = QoTAntApertureData{0.625, 2.5};
    }
    const std::string saved = Save(a);
    // The sequence is set to 212 for each row, but only kinds 2 and 3 write it.
    EXPECT_EQ(saved.find("Sequence") != std::string::npos, row.kind == 2 || row.kind == 3)
        << row.type;
    // rfind with position 0 matches only at the very start, so this says the type block does not
    // open the text; the next check says it is there further on.
    EXPECT_EQ(saved.rfind(std::string("\tBEGIN ") + row.type + "\n", 0), std::string::npos);
    EXPECT_NE(saved.find(std::string("\tBEGIN ") + row.type + "\n"), std::string::npos);
    QoTAntenna* b = Load(saved);
    ASSERT_NE(b, nullptr) << row.type;
    EXPECT_EQ(QoAntennaCompare(a, b, e), 1) << row.type;
    // QoAntennaCompare ignores the orientation, so kind and quaternion need checks of their own.
    EXPECT_EQ(b->orientation.kind, row.kind);
    EXPECT_NEAR(b->orientation.quat.q2, 0.5, 1e-6);
    EXPECT_EQ(Save(b), saved) << row.type;
  }
  // a Sequence line under kind 0 is read and not written again
  QoTAntenna* c = Load(
      "BEGIN Antenna\nType Gaussian\nBEGIN Boresight\nRotationType 0\nSequence 121\nqx 0\nqy 0\nqz "
      "0\nqs 1\n"
      "END Boresight\nEND Antenna\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->orientation.sequence, 121);
  EXPECT_EQ(Save(c).find("Sequence"), std::string::npos);
}

TEST_F(Antenna, BlocksThatGiveNoAntennaOrReplaceOne) {
  // a missing Boresight keeps the parent offset; a missing type block the defaults
  QoTAntenna* a = Load("BEGIN Antenna\n Type Parabolic\nEND Antenna\nNEXT\n");
  ASSERT_NE(a, nullptr);
  // 0.55 is the efficiency a new antenna of this type starts with, and the scalar part 1 below is
  // the identity rotation.
  EXPECT_EQ(static_cast<QoTAntApertureData*>(a->data)->efficiency, 0.55);
  EXPECT_EQ(a->orientation.quat.q4, 1.0);
  // unknown type: posted, no antenna, the stream goes on after the block
  std::string rest;
  EXPECT_EQ(Load("BEGIN Antenna\n Type Horn\n BEGIN Horn\n END Horn\nEND Antenna\nNEXT\n", nullptr,
                 &rest),
            nullptr);
  EXPECT_TRUE(pyxtest::Posted("Unknown Antenna Type: Horn"));
  EXPECT_EQ(rest, "NEXT");
  // a second block replaces (and frees) the first: the sanitizer sees no leak
  QoErr e = 0;
  // Created directly and not with Make, because the loader frees it when the second block takes
  // its place.
  QoTAntenna* first = QoAntennaNew("Gaussian", nullptr, e);
  QoTAntenna* second = Load("BEGIN Antenna\n Type SquareHorn\nEND Antenna\n", first);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->type->name, "SquareHorn");
  // a pattern file that cannot be read discards the antenna; the Boresight after it is
  // passed over and nothing is written into the freed record
  const std::string text =
      "BEGIN Antenna\n Type External\n BEGIN External\n  FileName " + kData +
      "s465_missing.ant\n END External\n BEGIN Boresight\n  qx 1\n  qs 0\n END Boresight\n"
      " Garbage words\nEND Antenna\nNEXT\n";
  // The external file lacks a grid point, so reading it fails. The rest of the block, with a
  // Boresight and words the loader does not know, must still be consumed up to END Antenna, or
  // NEXT would not be the following word.
  EXPECT_EQ(Load(text, nullptr, &rest), nullptr);
  EXPECT_EQ(rest, "NEXT");
  EXPECT_TRUE(pyxtest::Posted("Matrix not evenly spaced"));
}

TEST_F(Antenna, CopyKeepsTheOrientationAndCompareIgnoresIt) {
  QoTAntenna* a = Make("Parabolic");
  // The squares of the first three parts add up to 0.14, so the fourth makes this a unit
  // quaternion.
  a->orientation.quat = QoTAsQuat{0.1, 0.2, 0.3, std::sqrt(1 - 0.14)};
  a->orientation.kind = 3;
  QoErr e = 0;
  QoAntennaUpdateMatrices(&a->orientation, e);
  QoTAntenna* c = QoAntennaCopy(a, e);
  owned.push_back(c);
  ASSERT_NE(c, nullptr);
  // Compares the whole orientation byte by byte, including the matrices computed just before the
  // copy.
  EXPECT_EQ(std::memcmp(&a->orientation, &c->orientation, sizeof a->orientation), 0);
  QoTAntenna* b = Make("Parabolic");
  // b still has the orientation it was created with while a was turned, so the result 1 shows that
  // orientation does not count.
  EXPECT_EQ(QoAntennaCompare(a, b, e), 1);
  static_cast<QoTAntApertureData*>(b->data)->dimension = 1.5;
  EXPECT_EQ(QoAntennaCompare(a, b, e), 0);
  EXPECT_EQ(QoAntennaCompare(a, Make("Gaussian"), e), 0);  // same data, other type
  EXPECT_EQ(QoAntennaCompare(a, nullptr, e), 0);
  EXPECT_EQ(e, QO_ANT_ERR_NULL);
  EXPECT_EQ(QoAntennaCopy(nullptr, e), nullptr);
  EXPECT_EQ(e, QO_ANT_ERR_NULL);
}

// The mean gain is the share of radiated power inside a cone of half angle alpha. For 0 dB in all
// directions that is the cone's solid angle over the full sphere, 2 pi (1 - cos alpha) / 4 pi. For
// alpha = 1 it gives (1 - 0.5403) / 2 = 0.2298, and for alpha = pi it gives 1.
TEST_F(Antenna, MeanGainOfAnIsotropicPattern) {
  QoTAntenna* a = Make("RectangularPattern");
  *static_cast<QoTAntRectData*>(a->data) = QoTAntRectData{0.0, 0.0, 1.0, 1.0};  // 0 dB everywhere
  QoTAntGainQuery q{0, 1e9, {0, 0, 1}, {0, 0, 1}, 0};
  // The last two vectors are not of unit length or along an axis of the positive side; neither the
  // length nor the direction of the cone's axis may change the result.
  const double dirs[][3] = {{0, 0, 1}, {1, 0, 0}, {0.3, -0.4, -0.5}, {0, 0, -2}};
  for (const auto& d : dirs) {
    QoErr e = 0;
    EXPECT_NEAR(QoAntennaMeanGain(a, &q, d, kPi, e), 1.0, 1e-12);
    for (double alpha : {0.01, 0.3, 1.0, 2.5})
      EXPECT_NEAR(QoAntennaMeanGain(a, &q, d, alpha, e), (1 - std::cos(alpha)) / 2, 1e-12) << alpha;
  }
  QoErr e = 0;
  const double z[3] = {0, 0, 1};
  // A cone without width and, below, a frequency of 0 both give 0.0 with the error EMPTY.
  EXPECT_EQ(QoAntennaMeanGain(a, &q, z, 0.0, e), 0.0);
  EXPECT_EQ(e, QO_ANT_ERR_EMPTY);
  q.frequency = 0;
  EXPECT_EQ(QoAntennaMeanGain(a, &q, z, 0.5, e), 0.0);
  EXPECT_EQ(e, QO_ANT_ERR_EMPTY);
  // a narrow beam: the cone about its boresight holds nearly all of the beam's power
  QoTAntenna* dish = Make("Parabolic");
  q.frequency = 14.5e9;
  const double inside = QoAntennaMeanGain(dish, &q, z, 0.05, e);
  const double away = QoAntennaMeanGain(dish, &q, dirs[1], 0.05, e);
  // For comparison, an isotropic antenna would put (1 - cos 0.05) / 2, about 6.2e-4, into this
  // cone. The dish has more than half its power there on the boresight and less than 1e-4 at right
  // angles to it.
  EXPECT_GT(inside, 0.5);
  EXPECT_LT(away, 1e-4);
}

TEST_F(Antenna, ApertureGainsAgainstScipy) {
  const auto rows = Lines("aperture_reference.txt");
  // Guards against a missing or shortened table, with which the loop would pass after checking
  // little or nothing.
  ASSERT_GE(rows.size(), 30u);
  for (const std::string& l : rows) {
    std::istringstream in(l);
    std::string model;
    double eff, dim, f, theta, want;
    in >> model >> eff >> dim >> f >> theta >> want;
    QoTAntenna* a = Make(model.c_str());
    *static_cast<QoTAntApertureData*>(a->data) = QoTAntApertureData{eff, dim};
    // The query holds two directions; here both are the same, as these models are compared at the
    // plain angle theta from the boresight.
    QoTAntPatQuery p{a->data, 0, f, 0.7, theta, 0.7, theta, 0, 0};
    QoErr e = 0;
    const double g = a->type->gain(&p, e);
    EXPECT_EQ(e, 0u);
    // -1e6 is the answer for no gain, an exact marker and not a computed value, so it is compared
    // without tolerance.
    if (want == -1e6)
      EXPECT_EQ(g, -1e6) << l;
    else
      EXPECT_NEAR(g, want, 1e-9) << l;
    // The angle is turned into a vector and back on this path, which costs a few digits, so the
    // tolerance is ten times wider than for the direct call.
    if (theta <= kPi / 2) {
      // the same through a direction of the antenna frame
      QoTAntGainQuery q{
          0,
          f,
          {std::sin(theta) * std::cos(0.7), std::sin(theta) * std::sin(0.7), std::cos(theta)},
          {},
          0};
      EXPECT_NEAR(QoAntennaGain(a, &q, e), want, 1e-8) << l;
    }
  }
  // the published figures: a 1 m dish at 14.5 GHz, the Gaussian beam 3 dB down at half its
  // width parameter, the square horn's aperture gain
  QoTAntenna* dish = Make("Parabolic");
  QoTAntenna* gauss = Make("Gaussian");
  QoTAntenna* horn = Make("SquareHorn");
  QoTAntPatQuery on{dish->data, 0, 14.5e9, 0, 0, 0, 0, 0, 0};
  QoErr pe = 0;
  // With the defaults of efficiency 0.55 and a 1 m dish: the wavelength is 0.020675 m, (pi /
  // 0.020675)^2 * 0.55 is about 12699, and 10 log10 of that is 41.0376 dB. The horn uses 4 pi /
  // wavelength^2 * 0.55, about 16169, which is 42.0867 dB.
  EXPECT_NEAR(QoAntennaParabolicGain(&on, pe), 41.0376, 5e-5);
  on.data = horn->data;
  EXPECT_NEAR(QoAntennaSquareHornGain(&on, pe), 42.0867, 5e-5);
  // The Gaussian width parameter, wavelength / sqrt(efficiency), here 0.02788 rad. At half of it
  // the drop is 2.76 / 4 * 4.3429 = 2.9966 dB, slightly less than 3.
  const double b = 299792458.0 / 14.5e9 / std::sqrt(0.55);
  QoTAntPatQuery half{gauss->data, 0, 14.5e9, 0, b / 2, 0, b / 2, 0, 0};
  on.data = gauss->data;
  EXPECT_NEAR(QoAntennaGaussianGain(&half, pe) - QoAntennaGaussianGain(&on, pe), -2.9966, 5e-5);
  // frequency 0 has no wavelength: error 5 with the no-gain answer
  QoTAntenna* a = Make("Parabolic");
  QoTAntPatQuery p{a->data, 0, 0.0, 0, 0.1, 0, 0.1, 0, 0};
  QoErr e = 0;
  EXPECT_EQ(QoAntennaParabolicGain(&p, e), -1e6);
  EXPECT_EQ(e, 5u);
}

TEST_F(Antenna, RectangularAndPencilBeam) {
  QoTAntenna* r = Make("RectangularPattern");
  auto* rd = static_cast<QoTAntRectData*>(r->data);
  QoErr e = 0;
  // The pattern's angles are full widths, so the edge lies at half of each. A direction exactly on
  // the edge still gets the main gain.
  const double az = rd->azAngle / 2, el = rd->elAngle / 2;
  const double edges[][2] = {{az, el}, {-az, -el}, {az, -el}};
  for (const auto& p : edges) {
    QoTAntPatQuery q{rd, 0, 1e9, p[0], p[1], p[0], p[1], 0, 0};
    EXPECT_EQ(QoAntennaRectGain(&q, e), 40.0);
  }
  // The next representable number past the edge must already give the back gain, which fixes the
  // comparison as inclusive without a tolerance.
  QoTAntPatQuery out{rd, 0, 1e9, std::nextafter(az, 10.0), 0, 0, 0, 0, 0};
  EXPECT_EQ(QoAntennaRectGain(&out, e), -3.0);

  // off-normal factor on: 80 deg becomes 60 deg on the first gain, on copy, load and save
  const double deg = kPi / 180;
  QoTAntenna* p = Make("PencilBeam");
  auto* pd = static_cast<QoTAntPencilData*>(p->data);
  pd->offNormal = 1;
  // Written straight into the record, so nothing limits the value yet. The limit is applied by the
  // calls below, and the value is set to 80 again before each case that needs it out of range.
  pd->maxAngle = 80 * deg;
  QoTAntenna* c = QoAntennaCopy(p, e);
  owned.push_back(c);
  EXPECT_DOUBLE_EQ(static_cast<QoTAntPencilData*>(c->data)->maxAngle, 60 * deg);
  // Saving shows the limited angle in the text, 60 degrees and not the 80 in the record before the
  // call.
  EXPECT_NE(Save(p).find("MaxAngle           6.000000e+01"), std::string::npos);
  pd->maxAngle = 80 * deg;
  QoTAntPatQuery q{pd, 0, 1e9, 0, 0.2, 0, 0.2, 0, 0};
  const double g = QoAntennaPencilGain(&q, e);
  // The gain call changes the antenna's own data through the query's pointer, so evaluating a gain
  // is not a read-only operation for this type.
  EXPECT_DOUBLE_EQ(pd->maxAngle, 60 * deg);
  // Off-normal loss is 10 log10 of the cosine of the angle: cos 0.2 = 0.98007 gives -0.087 dB, so
  // about 39.91 dB.
  EXPECT_NEAR(g, 40 + 10 * std::log10(std::cos(0.2)), 1e-12);
  // off: 200 deg becomes 180 deg
  pd->offNormal = 0;
  pd->maxAngle = 200 * deg;
  QoTAntenna* c2 = QoAntennaCopy(p, e);
  owned.push_back(c2);
  EXPECT_DOUBLE_EQ(static_cast<QoTAntPencilData*>(c2->data)->maxAngle, kPi);
  pd->maxAngle = 200 * deg;
  QoTAntenna* l = Load(Save(p));
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(static_cast<QoTAntPencilData*>(l->data)->maxAngle, kPi, 1e-6);
  // the main lobe: within the beam width of the pointing direction
  QoTAntPatQuery near{pd, 0, 1e9, 0.1, 0.3, 0.1, 0.3 + 0.9 * pd->beamwidth, 0, 0};
  EXPECT_EQ(QoAntennaPencilGain(&near, e), 40.0);
  QoTAntPatQuery far{pd, 0, 1e9, 0.1, 0.3, 0.1, 0.3 + 1.1 * pd->beamwidth, 0, 0};
  EXPECT_EQ(QoAntennaPencilGain(&far, e), -3.0);
  // the words of OFFNORMALFACTOR
  for (const char* word : {"Y", "ON", "yes", "True", "OFF", "No", "false"}) {
    const std::string t =
        std::string("BEGIN Antenna\nType PencilBeam\nBEGIN PencilBeam\nOffNormalFactor ") + word +
        "\nEND PencilBeam\nEND Antenna\n";
    QoTAntenna* b = Load(t);
    ASSERT_NE(b, nullptr);
    // Derives the expected value from the first letter: Y, O and T mean on, whatever the case. OFF
    // shares its O with ON and has to be excluded by name.
    const bool on = std::strchr("YOT", std::toupper(word[0])) && std::strcmp(word, "OFF") != 0;
    EXPECT_EQ(static_cast<QoTAntPencilData*>(b->data)->offNormal, on ? 1 : 0) << word;
  }
}

TEST_F(Antenna, PatternFilesAgainstTheScript) {
  // Each reference line names a pattern file, two angles and the expected gain. The file name
  // decides whether it is loaded as Intelsat or External.
  for (const std::string& l : Lines("pattern_reference.txt")) {
    std::istringstream in(l);
    std::string file;
    double a0, a1, want;
    in >> file >> a0 >> a1 >> want;
    const bool intel = file.find("intelsat") != std::string::npos;
    QoTAntenna* a = Load("BEGIN Antenna\nType " + std::string(intel ? "Intelsat" : "External") +
                         "\nBEGIN " + (intel ? "Intelsat" : "External") + "\nFileName " + kData +
                         file + "\nEND " + (intel ? "Intelsat" : "External") + "\nEND Antenna\n");
    ASSERT_NE(a, nullptr) << file;
    QoTAntPatQuery q{a->data, 0, 1e9, a0, a1, a0, a1, 0, 0};
    QoErr e = 0;
    EXPECT_NEAR(a->type->gain(&q, e), want, 1e-9) << l;
    EXPECT_EQ(e, 0u) << l;
    if (file == "s465_azel.ant") {
      // For an External antenna the coordinate system follows the file that was read: this one is
      // in azimuth and elevation, so the code becomes rectangular.
      EXPECT_EQ(a->type->coordCode, QO_ANT_RECTANGULAR);
    }
  }
  // outside the table: error 6; the last axis value uses the edge formulas; 2 pi is 0
  QoTAntFileData d{};
  d.fileName = QoUtFileNewText((kData + "s465_thetaphi.ant").c_str());
  QoErr e = 0;
  QoAntennaReadExternal(&d, e);
  ASSERT_EQ(e, 0u);
  // pi is the last value of the second axis, where there is no further grid cell to interpolate
  // into.
  QoTAntPatQuery edge{&d, 0, 1e9, 0.2, kPi, 0, 0, 0, 0};
  EXPECT_NEAR(QoAntennaExternalGain(&edge, e), -10.0, 1e-12);
  QoTAntPatQuery wrap{&d, 0, 1e9, 2 * kPi, 0.5, 0, 0, 0, 0}, zero{&d, 0, 1e9, 0.0, 0.5, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(QoAntennaExternalGain(&wrap, e), QoAntennaExternalGain(&zero, e));
  // 3.5 is larger than pi, the end of the axis. Such a query gives the no-gain marker and an
  // error, and is not clamped to the edge value.
  QoTAntPatQuery beyond{&d, 0, 1e9, 0.2, 3.5, 0, 0, 0, 0};
  EXPECT_EQ(QoAntennaExternalGain(&beyond, e), -1e6);
  EXPECT_EQ(e, QO_ANT_ERR_OUTSIDE);
  QoErr fe = 0;
  QoAntFileDataFree(d);
  (void)fe;
}

TEST_F(Antenna, PatternFilesThatAreRefusedOrCopied) {
  pyxtest::TempFolder dir;
  QoErr e = 0;
  // one grid point missing: error 7, no table
  QoTAntFileData d{};
  d.fileName = QoUtFileNewText((kData + "s465_missing.ant").c_str());
  QoAntennaReadExternal(&d, e);
  EXPECT_EQ(e, QO_ANT_ERR_GRID);
  // A refused file must not leave a half-filled table behind.
  EXPECT_EQ(d.table, nullptr);
  QoAntFileDataFree(d);
  // an Intelsat grid needs two values each way
  const std::string one = dir.write("one.intelsat", "1 X 0 0 0 d\n-10 10 10 -10 1 3\n1 2 3\n");
  d = QoTAntFileData{};
  d.fileName = QoUtFileNewText(one.c_str());
  QoAntennaReadIntelsat(&d, e);
  EXPECT_EQ(e, QO_ANT_ERR_GRID);
  EXPECT_EQ(d.table, nullptr);
  QoAntFileDataFree(d);
  // three symmetric points: order 2 through all three
  const std::string three =
      dir.write("three.ant",
                "pyx.v.4.0\nSYMMETRICPATTERN\nANGLEUNITS radians\nNUMBEROFPOINTS 5\n"
                "PATTERNDATA\n0 10\n1 6\n2 0\n");
  QoTAntenna* s = Load("BEGIN Antenna\nType External\nBEGIN External\nFileName " + three +
                       "\nEND External\nEND Antenna\n");
  ASSERT_NE(s, nullptr);
  // The query lies between the points 1 and 2, where the parabola gives 10 - 4.5 - 2.25 = 3.25. A
  // straight line between 6 and 0 would give 3, so the check tells the two apart.
  QoTAntPatQuery q{s->data, 0, 1e9, 0, 1.5, 0, 0, 0, 0};
  EXPECT_NEAR(s->type->gain(&q, e), 10 - 3 * 1.5 - 1.5 * 1.5, 1e-12);  // the parabola 10 - 3x - x^2
  // a copy holds its own tables: a lost file changes nothing
  const std::string moved =
      dir.write("pattern.ant", pyxtest::TempFolder::read(kData + "s465_thetaphi.ant"));
  QoTAntenna* a = Load("BEGIN Antenna\nType External\nBEGIN External\nFileName " + moved +
                       "\nEND External\nEND Antenna\n");
  ASSERT_NE(a, nullptr);
  // The file is removed before the copy is made, so a copy that read it again would fail.
  std::remove(moved.c_str());
  QoTAntenna* c = QoAntennaCopy(a, e);
  owned.push_back(c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(e, 0u);
  QoTAntPatQuery p1{a->data, 0, 1e9, 1.0, 0.3, 0, 0, 0, 0},
      p2{c->data, 0, 1e9, 1.0, 0.3, 0, 0, 0, 0};
  // Both antennas interpolate in equal tables, so the gains must agree exactly.
  EXPECT_EQ(a->type->gain(&p1, e), c->type->gain(&p2, e));
  EXPECT_EQ(QoAntennaCompare(a, c, e), 1);
}

// Checks the conversion of alternate angles to theta and phi in all four quadrants. An arctangent
// of the quotient alone cannot tell opposite directions apart: -1 / -1 and 1 / 1 both give 45
// degrees, although the first direction lies at -135.
TEST_F(Antenna, AlternateThetaPhiKeepsTheQuadrant) {
  pyxtest::TempFolder dir;
  // one point a file, so that each makes a one-cell grid whose first angle is the point's phi
  const double alts[][2] = {{40, 30}, {140, 30}, {-140, 30}, {-40, 30}, {40, -30}, {140, -50}};
  for (const auto& alt : alts) {
    const std::string f = dir.write(
        "alt.ant", "pyx.v.4.0\nTHETAPHIPATTERN\nALTTHETAPHI\nNUMBEROFPOINTS 1\nPATTERNDATA\n" +
                       std::to_string(alt[1]) + " " + std::to_string(alt[0]) + " 5\n");
    QoTAntFileData d{};
    d.fileName = QoUtFileNewText(f.c_str());
    QoErr e = 0;
    QoAntennaReadExternal(&d, e);
    ASSERT_EQ(e, 0u);
    ASSERT_EQ(d.rows, 1);
    // Rebuilds the direction independently: the rotation by the negated first angle and the second
    // one, whose third column holds the direction.
    const double ang[3] = {-alt[0] * kPi / 180, alt[1] * kPi / 180, 0};
    double m[9];
    QoAsEulerToMtx(nullptr, ang, 321, m, e);
    // the direction's phi lies in the quadrant of (M13, M23), which atan(M23 / M13) loses
    const double phi = d.first[0];
    // Cosine and sine are compared in place of phi itself, so that a difference of a full turn
    // does not matter while a wrong quadrant fails at least one of the two. Multiplying by the
    // length avoids a division.
    EXPECT_NEAR(std::cos(phi) * std::hypot(m[2], m[5]), m[2], 1e-9) << alt[0] << " " << alt[1];
    EXPECT_NEAR(std::sin(phi) * std::hypot(m[2], m[5]), m[5], 1e-9) << alt[0] << " " << alt[1];
    EXPECT_NEAR(d.second[0], std::acos(m[8]), 1e-12);
    QoAntFileDataFree(d);
  }
}

}  // namespace

namespace {

// The request most recently received by the parent's handler. It points to a local of the test, so
// it is valid only inside the loop pass that set it.
QoTIvDynStateReq* g_seen = nullptr;
// The static's address only serves as an answer that is not 0; the test does not look behind it.
QoWord ParentStates(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  g_seen = reinterpret_cast<QoTIvDynStateReq*>(arg);
  static int32_t tables;
  return reinterpret_cast<QoWord>(&tables);
}
// Objects of these classes need instance data that is not null, and all of them share this one
// word.
QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t w;
  return reinterpret_cast<QoWord>(&w);
}

// Fixture with an Application, a Facility and a Radar below it. The Radar has no states of its
// own, so the request must travel up to the Facility, whose handler records it.
class RadarStates : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    QoErr err = 0;
    QoUtObjectInit(err);
    static const QoTMethod plain[] = {{"NEW", Word, 0}};
    static const QoTMethod parent[] = {{"NEW", Word, 0}, {"DynStateData", ParentStates, 0}};
    QoUtDefineClass("Application", plain, 1, err);
    QoUtDefineClass("Facility", parent, 2, err);
    QoUtDefineClass("Radar", plain, 1, err);
    int32_t n = 0;
    const QoTMethod* m = QoAntennaRadarMethods(&n);
    // The methods under test are added to a Radar class that otherwise only has NEW; the function
    // reports their number through n.
    QoUtAddClassMethods("Radar", m, n, err);
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Application"}, {"Facility"}, {"Radar"}});
    Make("/Application", "A");
    Make("/Application/A/Facility", "f");
    Make("/Application/A/Facility/f/Radar", "r");
  }
  void TearDown() override {
    QoErr err = 0;
    QoUtObjectShutdown(err);
  }
};

// A request for positions alone passes with its attitude step still 0. When attitude is asked for
// as well, the radar puts its fine step into the request, and the caller's own record carries it
// afterwards.
TEST_F(RadarStates, AskTheParentWithAFineAttitudeStep) {
  for (int32_t flags : {int32_t{QO_IV_STATE_POS}, int32_t{QO_IV_STATE_POS | QO_IV_STATE_ATT}}) {
    QoTIvDynStateReq req{flags, nullptr, 0, 0, 0.0};
    // Cleared in each pass, so a request seen in the first pass cannot satisfy the check in the
    // second.
    g_seen = nullptr;
    QoErr err = 0;
    const QoWord tables = ExecFirst("/Application/A/Facility/f/Radar/r", QO_LOCAL, "DynStateData",
                                    reinterpret_cast<QoWord>(&req), err);
    EXPECT_EQ(err, 0u);
    EXPECT_NE(tables, 0);
    EXPECT_EQ(g_seen, &req);  // the same request reached the parent
    EXPECT_EQ(req.attitudeStep, flags & QO_IV_STATE_ATT ? 0.00873 : 0.0);
  }
}

}  // namespace

namespace {

// Fixture that puts together the graphics record by hand, without an object around it: a frequency
// and one contour type for gain and one for EIRP. A test stores its antenna in the member, and
// TearDown frees it.
class AntennaContours : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = 0;
    QoAntennaRegisterBuiltinTypes(e);
    gfx = QoMMemNew<QoTAntGfx>(e);
    gfx->frequency = 14.5e9;
    // The list gets the free function for its entries. Kind 0 is added before kind 1, and the
    // helpers below rely on that order when they take entry kind + 1.
    gfx->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
    for (int32_t kind : {0, 1})
      QoUtListAddEntry(QoAntennaContourTypeNew(kind, e), gfx->contourTypes, e);
  }
  void TearDown() override {
    QoErr e = 0;
    QoAntennaGfxFree(gfx, e);
    QoAntennaFree(antenna, e);
    QoAntennaFreeTypes(e);
    PostsTest::TearDown();
  }
  // Replaces the levels of one kind. The old level records go, together with the contour lines
  // computed for them, so pointers from Level() for this kind become stale and the contours must
  // be computed again.
  void Levels(int32_t kind, std::initializer_list<double> values) {
    QoErr e = 0;
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(kind + 1, gfx->contourTypes, e));
    QoUtListClear(t->levels, e);
    for (double v : values) {
      auto* l = QoMMemNew<QoTAntContourLevel>(e);
      l->value = v;
      QoUtListAddEntry(l, t->levels, e);
    }
  }
  // Takes k from 0, while the list counts from 1.
  const QoTAntContourLevel* Level(int32_t kind, int32_t k) {
    QoErr e = 0;
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(kind + 1, gfx->contourTypes, e));
    return static_cast<const QoTAntContourLevel*>(QoUtListGetNthEntry(k + 1, t->levels, e));
  }
  QoTAntGfx* gfx = nullptr;
  QoTAntenna* antenna = nullptr;
};

TEST_F(AntennaContours, GaussianHalfPowerAndEirpLevels) {
  QoErr e = 0;
  antenna = QoAntennaNew("Gaussian", nullptr, e);
  // The reset supplies the grid, the test then changes its size, and only the generation fills it.
  // A size changed after the generation would not match the stored gains.
  QoAntGfxResetPattern(antenna, gfx, e);
  gfx->grid->elCount = 121;  // 0..10 degrees at 1/12 degree
  QoAntGfxGenPattern(antenna, gfx, e);
  ASSERT_EQ(e, 0u);
  // The peak is the aperture gain on the boresight, about 41.04 dB for the default efficiency and
  // size.
  EXPECT_NEAR(gfx->grid->peak, 10 * std::log10(0.55 * std::pow(kPi * 14.5e9 / 299792458.0, 2)),
              1e-9);
  // relative -3 dB of the gain: a circle at b / 2 about the boresight
  gfx->relative = 1;
  Levels(0, {-3.0});
  QoAntGfxComputeContours(gfx, 0.0, nullptr, 1, e);
  const double b = 299792458.0 / 14.5e9 / std::sqrt(0.55);
  // The spacing of the grid in radians, 0.00145. Contour points are interpolated between grid
  // points, so half a step is the tolerance.
  const double de = 10 * kPi / 180 / 120;
  const QoTAntContourLevel* l = Level(0, 0);
  ASSERT_NE(l->lines, nullptr);
  ASSERT_GE(l->lines->count, 1);
  int32_t points = 0;
  for (int32_t i = 0; i < l->lines->count; ++i) {
    auto* line = static_cast<const QoTAntContourLine*>(l->lines->entries[i]);
    for (int32_t p = 0; p < line->n; ++p, ++points) EXPECT_NEAR(line->second[p], b / 2, de / 2);
  }
  // Makes sure the loop above really checked a contour with many points and not just a fragment.
  EXPECT_GE(points, 50);
  // a 10 dBW transmitter's 40 dBW EIRP contour is its 30 dBi gain contour
  gfx->relative = 0;
  Levels(0, {30.0});
  QoAntGfxComputeContours(gfx, 0.0, nullptr, 1, e);
  gfx->contourKind = 1;
  Levels(1, {40.0});
  // The second argument shifts absolute EIRP levels to gain: 40 - 10 = 30 dB. These numbers are
  // exact in floating point, so the lines can be compared for equality.
  QoAntGfxComputeContours(gfx, -10.0, nullptr, 1, e);
  // The gain lines from the earlier call are still there, because setting and computing levels of
  // kind 1 leaves those of kind 0 alone.
  auto* g = static_cast<const QoTAntContourLine*>(Level(0, 0)->lines->entries[0]);
  auto* x = static_cast<const QoTAntContourLine*>(Level(1, 0)->lines->entries[0]);
  ASSERT_EQ(g->n, x->n);
  for (int32_t p = 0; p < g->n; ++p) EXPECT_EQ(g->second[p], x->second[p]);
  // relative levels of the EIRP type ignore the power
  gfx->relative = 1;
  Levels(1, {-3.0, -6.0});
  QoAntGfxComputeContours(gfx, -10.0, nullptr, 1, e);
  // Solves the Gaussian drop 2.76 (theta / b)^2 * 4.3429 = 6 dB for theta, which gives 0.7075 b or
  // about 0.0197 rad. If the -10 also acted on relative levels, the contour would lie somewhere
  // else.
  const double theta6 = b * std::sqrt(6.0 / (2.76 * 10 * std::log10(std::exp(1.0))));
  auto* six = static_cast<const QoTAntContourLine*>(Level(1, 1)->lines->entries[0]);
  EXPECT_NEAR(six->second[0], theta6, de / 2);
  // a grid of one point on an axis is refused
  gfx->grid->elCount = 1;
  // With a single point the axis has no spacing to divide by, so the generation reports error 8.
  QoAntGfxGenPattern(antenna, gfx, e);
  EXPECT_EQ(e, 8u);
}

}  // namespace
