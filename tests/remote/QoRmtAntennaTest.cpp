// The antenna sub-commands on stand-in owners: a facility that answers as a transmitter
// would (antenna slot, graphics record, its units) and a target that answers as a radar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "RmtOrientRows.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntenna.h"
#include "remote/QoRmtAntenna.h"
#include "units/QoUtUnits.h"

namespace {

using rmttest::Remote;

constexpr double kPi = 3.14159265358979323846;
// Degrees to radians. Expected values are multiplied by it, and the rotation table's radians are
// divided by it before they go into command text.
constexpr double kDegRmtAntenna = kPi / 180.0;
// These paths must match the objects SetUp creates with NEW, since they also serve as the keys of
// Owners().
constexpr const char* kTx = "/Application/PYX/Scenario/sc1/Facility/tx";
constexpr const char* kRadar = "/Application/PYX/Scenario/sc1/Target/rd";

using rmttest::OrientRow;
const auto& kRows = rmttest::kOrientRows;

// What the stand-in owners keep, by object path.
struct Owner {
  // Null until a Define succeeds. The command replaces this pointer in place through the address
  // GetAntennaData gives out, and TearDown frees whatever it last held.
  QoTAntenna* antenna = nullptr;
  QoTAntGfx* gfx = nullptr;
  int generated = 0;
  int cleared = 0;
};
// operator[] makes an empty entry on the first lookup of a path. A std::map does not move its
// entries when others are added, so slot addresses handed out earlier stay valid until clear().
std::map<std::string, Owner>& Owners() {
  static std::map<std::string, Owner> owners;
  return owners;
}
QoTList*& Units() {
  static QoTList* units = nullptr;
  return units;
}

// Answers with the address of the slot, not the antenna, so the caller can install a new one. The
// address is non-null even while the slot itself holds null.
QoWord GetAntennaData(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Owners()[path].antenna);
}
QoWord GetAntGfx(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Owners()[path].gfx);
}
// Unlike the two methods above, this answers with the list pointer itself. Both owners share the
// one set.
QoWord CurrUnits(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(Units());
}
// Counts the call, then forwards to the real generator, so contour lines are really computed and
// tests can look at them.
QoWord GenAntPatData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  ++Owners()[path].generated;
  return QoAntGfxGenAntPatData(path, data, arg, err);
}
QoWord ClearGfx(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++Owners()[path].cleared;
  return 0;
}

// Gives each test a scenario with one facility and one target. Owners() and Units() are statics
// that outlive a test, so TearDown has to empty them or the next test would start with freed
// pointers.
class Antenna : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    // The scenario comes first because the facility and the target live beneath it.
    ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Facility tx\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Target rd\n"), "ACK");
    QoErr e = 0;
    // The tables are static so that their entries stay valid after SetUp returns. The count passed
    // on registration (5 here, 3 for the target) must be kept in step with the entries.
    static const QoTMethod tx[] = {{"GetAntennaData", GetAntennaData, 0},
                                   {"GetAntGfx", GetAntGfx, 0},
                                   {"CurrUnits", CurrUnits, 0},
                                   {"GenAntPatData", GenAntPatData, 0},
                                   {"ClearGfx", ClearGfx, 0}};
    QoUtAddClassMethods("Facility", tx, 5, e);
    // There is no GetAntGfx here, so graphics commands on the target are expected to fail. IsRadar
    // is what sets it apart from the facility when radar models are asked for.
    static const QoTMethod rd[] = {{"GetAntennaData", GetAntennaData, 0},
                                   {"IsRadar", QoUtAnswerOne, 0},
                                   {"CurrUnits", CurrUnits, 0}};
    QoUtAddClassMethods("Target", rd, 3, e);
    ASSERT_EQ(e, 0u);
    // The set must exist before its two units are changed. With them a dimension typed as 10 is
    // stored as 0.1 metres, and an angle typed as 3 as 3 * pi / 180.
    Units() = QoUtUnitsCreateDefaultSet(e);
    ASSERT_NE(Units(), nullptr);
    QoUtUnitsSetUnitInSet(Units(), 18, 21, e);  // small distances in centimetres
    QoUtUnitsSetUnitInSet(Units(), 3, 60, e);   // angles in degrees
    ASSERT_EQ(e, 0u);
    Owners()[kTx].gfx = QoMMemNew<QoTAntGfx>(e);
  }
  void TearDown() override {
    QoErr e = 0;
    // The map can hold owners with no antenna or no graphics record, the target among them, so
    // both free functions are also called with null.
    for (auto& [p, o] : Owners()) {
      QoAntennaFree(o.antenna, e);
      QoAntennaGfxFree(o.gfx, e);
    }
    Owners().clear();
    if (Units()) QoUtListDelete(Units(), e);
    Units() = nullptr;
    // Antennas point at their type records, so the types are released after the antennas.
    QoAntennaFreeTypes(e);
    Remote::TearDown();
  }
  using Fn = void (*)(const char*, QoTRmtMsg*);
  // Calls the command function directly with a hand-built message. The arguments are copied into a
  // writable, terminated buffer because the message takes a plain char pointer. The status starts
  // as QO_RMT_FAIL, so a command that returns without setting it counts as refused. A reply is not
  // expected in either case.
  bool Run(Fn f, const char* path, const std::string& args, int redraw = 0) {
    std::vector<char> text(args.begin(), args.end());
    text.push_back('\0');
    char word[] = "X";
    QoTRmtMsg m{word, text.data(), QO_RMT_FAIL, nullptr, redraw, &Conn()->units};
    f(path, &m);
    EXPECT_EQ(m.reply, nullptr);
    return m.status == QO_RMT_OK;
  }
  bool Define(const char* path, const std::string& a) { return Run(QoRmtAntennaDefine, path, a); }
  bool Orient(const std::string& a) { return Run(QoRmtAntennaOrientation, kTx, a); }
  bool Gfx(const std::string& a) { return Run(QoRmtAntennaGraphics, kTx, a); }
  // Reads the slot afresh on each call, because a successful Define can put a different antenna
  // there.
  QoTAntenna* Ant(const char* path = kTx) { return Owners()[path].antenna; }
  QoTAntGfx* G() { return Owners()[kTx].gfx; }
  // Gathers the values of one contour kind in list order, without sorting, so comparing the result
  // also checks the order in which the command keeps levels. List entries count from 1. A null
  // type list gives an empty vector.
  std::vector<double> Levels(int32_t kind) {
    std::vector<double> v;
    QoErr e = 0;
    for (int32_t i = 1; G()->contourTypes && i <= QoUtListNumEntries(G()->contourTypes, e); ++i) {
      auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(i, G()->contourTypes, e));
      if (t->kind != kind) continue;
      for (int32_t k = 1; k <= QoUtListNumEntries(t->levels, e); ++k)
        v.push_back(static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(k, t->levels, e))->value);
    }
    return v;
  }
  std::string Fixture(const std::string& name, const std::string& text) {
    std::string file = install + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // command opens the file.
    std::ofstream(file) << text;
    return file;
  }
};

TEST_F(Antenna, ModelWordsIgnoreCaseAndFamilies) {
  const struct {
    const char* path;
    const char* args;
    const char* model;  // null: refused
  } rows[] = {
      {kTx, "parabolic 0.6 50", "Parabolic"},
      {kTx, "GAUSSIAN 0.7 100", "Gaussian"},
      {kTx, "SquareHorn 0.5 10\n", "SquareHorn"},
      {kTx, "PencilBeam 40 -3 3 60 ON", nullptr},  // radar family only
      {kTx, "RectangularPattern 40 -3 120 20", nullptr},
      {kTx, "Parabolic 0.55", nullptr},
      {kTx, "Parabolic x 1", nullptr},
      {kTx, "Dipole 1 2", nullptr},
      {kTx, "", nullptr},
      {kRadar, "pencilbeam 41 -4 3 60 ON", "PencilBeam"},
      {kRadar, "RECTANGULARPATTERN 40 -3 120 20", "RectangularPattern"},
      {kRadar, "Parabolic 0.5 30", "Parabolic"},
      {kRadar, "Intelsat some.file", nullptr},  // communications family only
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.args);
    // Rows run in order on the same two objects, so a refused row is compared with the antenna
    // left by the last accepted one. For the facility that is SquareHorn, which the checks after
    // the loop rely on.
    const QoTAntenna* before = Ant(r.path);
    const bool ok = Define(r.path, r.args);
    EXPECT_EQ(ok, r.model != nullptr);
    if (!r.model) {
      EXPECT_EQ(Ant(r.path), before);
      continue;
    }
    ASSERT_NE(Ant(r.path), nullptr);
    EXPECT_STREQ(Ant(r.path)->type->name, r.model);
  }
  // the last transmitter model: 10 cm in metres; the radar's angles in radians
  auto* sq = static_cast<QoTAntApertureData*>(Ant()->data);
  EXPECT_DOUBLE_EQ(sq->efficiency, 0.5);
  EXPECT_DOUBLE_EQ(sq->dimension, 0.1);
  // The table leaves the radar with a Parabolic antenna, so a pencil beam has to be defined again
  // before its data can be cast to QoTAntPencilData.
  ASSERT_TRUE(Define(kRadar, "PencilBeam 41 -4 3 50 on"));
  auto* pb = static_cast<QoTAntPencilData*>(Ant(kRadar)->data);
  EXPECT_DOUBLE_EQ(pb->mainLobeGain, 41);
  EXPECT_DOUBLE_EQ(pb->sideLobeGain, -4);
  EXPECT_DOUBLE_EQ(pb->beamwidth, 3 * kDegRmtAntenna);
  EXPECT_DOUBLE_EQ(pb->maxAngle, 50 * kDegRmtAntenna);
  EXPECT_EQ(pb->offNormal, 1);
}

TEST_F(Antenna, ANewModelKeepsTheOrientationAndResetsTheGrid) {
  ASSERT_TRUE(Define(kTx, "Parabolic 0.55 100"));
  EXPECT_EQ(Ant()->orientation.sequence, 323);  // a first antenna takes the default
  ASSERT_TRUE(Orient("EULER 10 20 30 123"));
  // A copy, not a reference: the next Define replaces the antenna this record belongs to.
  const QoTAntOrientation kept = Ant()->orientation;
  QoErr e = 0;
  // Plants a grid with a computed gain buffer, so there is something for the new model to discard.
  // Afterwards the buffer must be gone and both counts must be 100.
  G()->grid = QoMMemNew<QoTAntPatGrid>(e);
  G()->grid->gain = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
  ASSERT_TRUE(Define(kTx, "External " + Fixture("pat.ext",
                                                "pyx.v.4.0\nThetaPhiPattern\nNumberOfPoints 4\n"
                                                "PatternData\n0 0 10\n0 90 8\n90 0 3\n90 90 1\n"
                                                "End PatternData\n")));
  EXPECT_EQ(std::memcmp(&Ant()->orientation, &kept, sizeof kept), 0);
  EXPECT_EQ(G()->grid->gain, nullptr);
  EXPECT_EQ(G()->grid->azCount, 100);
  EXPECT_EQ(G()->grid->elCount, 100);
  auto* ext = static_cast<QoTAntFileData*>(Ant()->data);
  ASSERT_EQ(ext->rows, 2);
  ASSERT_EQ(ext->cols, 2);
  // File lines give theta, phi, gain with phi changing fastest, while the table has theta changing
  // fastest. Index 1 is therefore 3, from the line "90 0 3", and not 8 from the file's second
  // line.
  EXPECT_DOUBLE_EQ(ext->table[1], 3);  // phi 0, theta 90
  // a file with a grid point missing leaves the antenna as it was
  const QoTAntenna* before = Ant();
  EXPECT_FALSE(
      Define(kTx, "External " + Fixture("bad.ext",
                                        "pyx.v.4.0\nThetaPhiPattern\nNumberOfPoints 3\n"
                                        "PatternData\n0 0 10\n0 90 8\n90 0 3\nEnd PatternData\n")));
  EXPECT_FALSE(Define(kTx, "External " + install + "/none.ext"));
  EXPECT_EQ(Ant(), before);
  ASSERT_TRUE(Define(kTx, "INTELSAT " + Fixture("pat.int",
                                                " 1 beam 0 0 0 spot\n -1 1 1 -1 2 3\n"
                                                " 1 2 3\n 4 5 6\n")));
  auto* in = static_cast<QoTAntFileData*>(Ant()->data);
  ASSERT_EQ(in->rows, 2);
  ASSERT_EQ(in->cols, 3);
  EXPECT_DOUBLE_EQ(in->first[0], -1);
  EXPECT_DOUBLE_EQ(in->second[2], 1);
  // Values are stored row after row: row 1, column 2 of a three-column table is 1 * 3 + 2 = 5, the
  // last number in the file.
  EXPECT_DOUBLE_EQ(in->table[5], 6);
}

TEST_F(Antenna, OrientationFormsAgainstTheRotationTable) {
  ASSERT_TRUE(Define(kTx, "Gaussian 0.55 100"));
  ASSERT_TRUE(Orient("AZEL 0 90 HOLD"));
  // This reference stays good through the loop because Orient rewrites the record in place. A
  // Define after this point would leave it dangling.
  QoTAntOrientation& o = Ant()->orientation;
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.sequence, 213);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(o.matrix[i], id[i], 1e-12);
  EXPECT_FALSE(Orient("AZEL 0 90"));
  int checked = 0;
  for (const OrientRow& r : kRows) {
    // Rows with a mounting rotation or another handedness are skipped, as the command text has no
    // field for either.
    if (r.mounting[3] != 1.0 || r.handedness != 1) continue;
    // The digits map to letters as 1 = R, 2 = P, 3 = Y, so 231 becomes PYR. Index 0 marks a
    // sequence with no such word, and the YPR branch below passes over it.
    static const char* kOrder[] = {"", "RPY", "RYP", "PRY", "PYR", "YRP", "YPR"};
    const int order = r.sequence == 123   ? 1
                      : r.sequence == 132 ? 2
                      : r.sequence == 213 ? 3
                      : r.sequence == 231 ? 4
                      : r.sequence == 312 ? 5
                      : r.sequence == 321 ? 6
                                          : 0;
    char args[256];
    // Seventeen significant digits carry a double through text without loss, so the 1e-9 tolerance
    // is not spent on printing. Rows that fit none of the three forms are skipped.
    if (r.kind == 0 && r.sequence == 323)
      std::snprintf(args, sizeof args, "AZEL %.17g %.17g ROTATE", r.a1 / kDegRmtAntenna,
                    r.a2 / kDegRmtAntenna);
    else if (r.kind == 1)
      std::snprintf(args, sizeof args, "EULER %.17g %.17g %.17g %d", r.a1 / kDegRmtAntenna,
                    r.a2 / kDegRmtAntenna, r.a3 / kDegRmtAntenna, r.sequence);
    else if (r.kind == 2 && order)
      std::snprintf(args, sizeof args, "YPR %.17g %.17g %.17g %s", r.a1 / kDegRmtAntenna,
                    r.a2 / kDegRmtAntenna, r.a3 / kDegRmtAntenna, kOrder[order]);
    else
      continue;
    SCOPED_TRACE(args);
    ASSERT_TRUE(Orient(args));
    // The stored kinds leave 1 for quaternions, so table kinds 1 and 2 arrive as 2 and 3, while 0
    // stays 0.
    EXPECT_EQ(o.kind, r.kind == 0 ? 0 : r.kind + 1);
    EXPECT_EQ(o.sequence, r.sequence);
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(o.matrix[i], r.m[i], 1e-9) << i;
      // The index swaps row and column: for i = 5 (row 1, column 2) it gives 3 * 2 + 1 = 7 (row 2,
      // column 1).
      EXPECT_NEAR(o.transpose[i], r.m[3 * (i % 3) + i / 3], 1e-9) << i;
    }
    ++checked;
  }
  // Without this the test would pass even if the filters skipped the whole table.
  EXPECT_GE(checked, 8);
}

TEST_F(Antenna, QuaternionsNeedFourValuesAndAreNormalised) {
  ASSERT_TRUE(Define(kTx, "Gaussian 0.55 100"));
  ASSERT_TRUE(Orient("QUATERNION 0 0 0 2"));
  QoTAntOrientation& o = Ant()->orientation;
  EXPECT_EQ(o.kind, 1);
  EXPECT_DOUBLE_EQ(o.quat.q4, 1.0);
  // The length is 5, so 3 and 4 become 0.6 and 0.8.
  ASSERT_TRUE(Orient("QUATERNION 0 0 3 4"));
  EXPECT_DOUBLE_EQ(o.quat.q3, 0.6);
  EXPECT_DOUBLE_EQ(o.quat.q4, 0.8);
  const QoTAntOrientation kept = o;
  for (const char* bad :
       {"QUATERNION 0 0 1", "QUATERNION 0 0 0 0", "QUATERNION 0 0 x 1", "EULER 1 2 3",
        "EULER 1 2 3 456", "YPR 1 2", "SPIN 1 2 3", "AZEL 1 x HOLD", ""}) {
    EXPECT_FALSE(Orient(bad)) << bad;
    // Comparing the whole record shows that a refused command writes nothing, even when its first
    // values parse.
    EXPECT_EQ(std::memcmp(&o, &kept, sizeof kept), 0) << bad;
  }
  // without an antenna the command answers but keeps nothing
  Owners()[kRadar];
  EXPECT_TRUE(Run(QoRmtAntennaOrientation, kRadar, "AZEL 10 20 HOLD"));
  EXPECT_EQ(Ant(kRadar), nullptr);
}

TEST_F(Antenna, CommGraphicsLevelsGridAndBoresight) {
  ASSERT_TRUE(Define(kTx, "Parabolic 0.55 100"));
  // (0 - -10) / 5 + 1 gives three levels.
  ASSERT_TRUE(Gfx("LEVELS STARTSTOP -10 0 5"));
  EXPECT_EQ(Levels(0), (std::vector<double>{-10, -5, 0}));
  ASSERT_TRUE(Gfx("LEVELS EXPLICIT -7 3 DASHED 2 ON"));
  EXPECT_EQ(Levels(0), (std::vector<double>{-10, -7, -5, 0}));
  // A value within 1e-7 of the existing -5 counts as a duplicate and is refused.
  EXPECT_FALSE(Gfx("LEVELS EXPLICIT -5.0000001 4 SOLID 1 ON"));
  EXPECT_EQ(Levels(0), (std::vector<double>{-10, -7, -5, 0}));
  EXPECT_FALSE(Gfx("LEVELS EXPLICIT 2 4 WAVY 1 ON"));
  EXPECT_FALSE(Gfx("LEVELS EXPLICIT 2 4 6 1 ON"));
  ASSERT_TRUE(Gfx("LEVELS ATTRIBUTES -7 5 3 4 OFF"));
  EXPECT_FALSE(Gfx("LEVELS ATTRIBUTE -8 5 3 4 OFF"));
  ASSERT_TRUE(Gfx("CONTOURS EIRP ON OFF"));
  EXPECT_EQ(G()->contourKind, 1);
  EXPECT_EQ(G()->showContours, 1);
  EXPECT_EQ(G()->relative, 0);
  // Levels belong to a contour kind, so switching to EIRP starts with none while the gain levels
  // remain in the list.
  EXPECT_TRUE(Levels(1).empty());
  ASSERT_TRUE(Gfx("LEVELS STARTSTOP 0 10 4"));  // trunc(10 / 4 + 1) = 3
  EXPECT_EQ(Levels(1), (std::vector<double>{0, 4, 8}));
  EXPECT_TRUE(Levels(0).empty());  // STARTSTOP empties every kind
  EXPECT_FALSE(Gfx("CONTOURS RIP ON"));
  EXPECT_EQ(G()->contourKind, 3);  // kept from before the missing word
  ASSERT_TRUE(Gfx("LEVELS REMOVEALL"));
  EXPECT_EQ(G()->contourTypes, nullptr);
  // Count, minimum and maximum for azimuth, then the same three for elevation. The angles are
  // typed in degrees and stored in radians.
  ASSERT_TRUE(Gfx("PATTERN 10 0 360 5 0 90"));
  ASSERT_NE(G()->grid, nullptr);
  EXPECT_EQ(G()->grid->azCount, 10);
  EXPECT_EQ(G()->grid->elCount, 5);
  EXPECT_NEAR(G()->grid->maxAz, 2 * kPi, 1e-12);
  EXPECT_NEAR(G()->grid->maxEl, kPi / 2, 1e-12);
  EXPECT_FALSE(Gfx("PATTERN 10 0 360 5 0"));
  // counts size the computed grid: out of range or not whole numbers, refused and the grid kept
  for (const char* bad : {"PATTERN 0 0 360 5 0 90", "PATTERN -3 0 360 5 0 90",
                          "PATTERN 2147483648 0 360 5 0 90", "PATTERN 10 0 360 1073741824 0 90",
                          "PATTERN 10x 0 360 5 0 90", "PATTERN 3601 0 360 3601 0 90"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Gfx(bad));
    EXPECT_EQ(G()->grid->azCount, 10);
    EXPECT_EQ(G()->grid->elCount, 5);
  }
  ASSERT_TRUE(Gfx("BORESIGHT ON 3 STAR"));
  EXPECT_EQ(G()->showBoresight, 1);
  EXPECT_EQ(G()->boresightColor, 3);
  EXPECT_EQ(G()->boresightMarker, 2);
  // OFF stands alone, whereas ON also needs a colour and a marker, as the refused line below
  // shows.
  ASSERT_TRUE(Gfx("BORESIGHT OFF"));
  EXPECT_EQ(G()->showBoresight, 0);
  EXPECT_FALSE(Gfx("BORESIGHT ON 3"));
  EXPECT_FALSE(Gfx("SPIN"));
  EXPECT_FALSE(Gfx(""));
  // Nine graphics commands have succeeded by now. The check is a lower bound, so it does not fix
  // how often each one regenerates.
  EXPECT_GE(Owners()[kTx].generated, 8);
  // the gain contours are computed again with the command: half power between the grid's
  // first two rings
  G()->frequency = 14.5e9;
  // The second ON makes levels relative to the peak, so -3 below means half power.
  ASSERT_TRUE(Gfx("CONTOURS GAIN ON ON"));
  ASSERT_TRUE(Gfx("LEVELS EXPLICIT -3 2 SOLID 1 ON"));
  QoErr le = 0;
  // REMOVEALL emptied the type list earlier, so the one level just added sits in entry 1.
  auto* type = static_cast<const QoTAntContourType*>(QoUtListGetNthEntry(1, G()->contourTypes, le));
  ASSERT_NE(type, nullptr);
  auto* level = static_cast<const QoTAntContourLevel*>(QoUtListGetNthEntry(1, type->levels, le));
  ASSERT_NE(level->lines, nullptr);
  ASSERT_GE(level->lines->count, 1);
  auto* line = static_cast<const QoTAntContourLine*>(level->lines->entries[0]);
  // Five elevations from 0 to 90 degrees lie 22.5 degrees, or pi / 8, apart. Points strictly
  // between 0 and pi / 8 show that the line is interpolated and not snapped to a ring.
  for (int32_t p = 0; p < line->n; ++p) {
    EXPECT_GT(line->second[p], 0.0);
    EXPECT_LT(line->second[p], kPi / 8);
  }
  // a radar has no antenna graphics
  EXPECT_FALSE(Run(QoRmtAntennaGraphics, kRadar, "BORESIGHT OFF"));
}

}  // namespace
