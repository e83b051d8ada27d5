// Stars: directions with proper motion and parallax against the independent reference,
// 1950 catalogue places, the star file and the two report providers.
#include <cmath>

#include "PlanetTestTree.h"
#include "reports/QoRpData.h"
#include "support/PyxTestEphemeris.h"

namespace {

using pltest::kStSlot;
// One degree in radians; kArcsec is this divided by 3600, so limits can be written in arcseconds
// and compared with angles in radians.
constexpr double kDegSt = 0.017453292519943295;
constexpr double kArcsec = 4.8481368110953e-6;

// Angle in radians between two directions, from the length of the cross product over the dot
// product. Lengths cancel, so neither vector has to be a unit vector. An arc cosine would be weak
// here: at 0.05" (2.4e-7 rad) the cosine differs from 1 by only 3e-14, near the limit of a double.
double Sep(const double* a, const double* b) {
  double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]),
                    a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

class StarTest : public pltest::PlanetTree {
 protected:
  QoTStar* Rec(const char* name) {
    QoErr e;
    return QoStRec(QoUtGetInstData(Path(kStSlot, name).c_str(), e));
  }
};

// The first-order motion and parallax agree with the rigorous ones to a few milliarcseconds
// here; the parallax alone moves the nearest stars by up to 0.77".
TEST_F(StarTest, DirectionsFollowTheReference) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  QoTAsCentBody* earth = Body("Earth");
  int checked = 0;
  // Column 1 is the Julian date, 2 to 6 the place, proper motion and parallax, 7 to 9 the
  // reference direction. std::stod throws on a column it cannot read, so a damaged row fails the
  // test instead of counting as zero.
  for (const auto& row : Reference("star")) {
    QoTStar st{};
    st.epoch = QO_ST_EPOCH_2000;
    st.ra = std::stod(row[2]), st.dec = std::stod(row[3]);
    st.pmRa = std::stod(row[4]), st.pmDec = std::stod(row[5]), st.parallax = std::stod(row[6]);
    const double ref[3] = {std::stod(row[7]), std::stod(row[8]), std::stod(row[9])};
    QoErr err;
    const double t = QoUtDateJDToEpSec(std::stod(row[1]), err);
    double u[3];
    QoStDirection(&st, earth, t, u, err);
    EXPECT_EQ(err, 0u);
    EXPECT_LT(Sep(u, ref), 0.05 * kArcsec) << row[1] << " " << row[2];
    ++checked;
  }
  // Without the count, an empty table would run no comparison and still pass.
  EXPECT_EQ(checked, 12);
}

// 1950 places are on the old equator and equinox; used unchanged they would be 0.7 deg off.
TEST_F(StarTest, B1950PlacesAreTurnedToJ2000) {
  for (const auto& row : Reference("fk4")) {
    QoTStar st{};
    st.epoch = QO_ST_EPOCH_1950;
    st.ra = std::stod(row[1]), st.dec = std::stod(row[2]);
    const double ref[3] = {std::stod(row[3]), std::stod(row[4]), std::stod(row[5])};
    QoErr err;
    double u[3];
    // Motion and parallax stay zero from st{}, and no body is given, so the comparison rests on
    // the turn of the axes. The 0.7 degrees are 2520", far outside the 1" limit.
    QoStDirection(&st, nullptr, 0.0, u, err);
    EXPECT_LT(Sep(u, ref), 1.0 * kArcsec) << row[1];
  }
}

TEST_F(StarTest, PositionMessagesAreFarAlongTheDirection) {
  auto* st = QoStRec(Make(kStSlot, "s"));
  st->ra = 30 * kDegSt, st->dec = 40 * kDegSt;
  QoErr err;
  const double t = 0;
  auto* p = reinterpret_cast<const double*>(
      Send(Path(kStSlot, "s"), "ECIPosition", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(p, nullptr);
  // Doubles near 1e20 lie 16384 apart, so an exact comparison would be too strict; 1e8 is one part
  // in 1e12.
  EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e20, 1e8);
  EXPECT_NEAR(std::asin(p[2] / 1e20), 40 * kDegSt, 1e-12);
  // A null time pointer is answered with 0 and an error code, not with a position.
  EXPECT_EQ(Send(Path(kStSlot, "s"), "ECIPosition", 0, err), 0);
  EXPECT_EQ(err, QO_ST_ERR_NULL);
}

TEST_F(StarTest, SaveAndLoadAgainKeepEveryValue) {
  auto* st = QoStRec(Make(kStSlot, "s"));
  QoErr err;
  // Sent before anything touches st->gfx, which the inherit and showLabel assignments below write
  // through.
  Send(Path(kStSlot, "s"), "InitGfx", 0, err);
  st->epoch = QO_ST_EPOCH_1950;
  // Sixteen digits, so that a writer rounding to six decimals would miss the relative limit of
  // 1e-12 below.
  st->ra = 4.123456789012345, st->dec = -0.987654321098765;
  st->pmRa = 1.234e-5, st->pmDec = -2.345e-6, st->parallax = 3.7e-6;
  st->magnitude = 1.25;
  st->markerColor = 5, st->polygonColor = 7, st->lineStyle = 1, st->markerStyle = 3,
  st->fontStyle = 2;
  st->gfx->inherit = 0, st->gfx->showLabel = 1;
  ASSERT_EQ(Save(kStSlot, "s"), 0u);
  // The copy gets a second name so that both stars are loaded at once: b is filled from the file
  // while st still holds the values to compare with.
  std::filesystem::copy_file(tmp_ / "s.st", tmp_ / "b.st");
  ASSERT_EQ(Load(kStSlot, "b", true), 0u);
  QoTStar* b = Rec("b");
  EXPECT_EQ(b->epoch, QO_ST_EPOCH_1950);
  for (double QoTStar::*f : {&QoTStar::ra, &QoTStar::dec, &QoTStar::pmRa, &QoTStar::pmDec,
                             &QoTStar::parallax, &QoTStar::magnitude})
    EXPECT_NEAR(b->*f, st->*f, std::fabs(st->*f) * 1e-12);
  EXPECT_EQ(b->markerColor, 5);
  EXPECT_EQ(b->polygonColor, 7);
  EXPECT_EQ(b->lineStyle, 1);
  EXPECT_EQ(b->markerStyle, 3);
  EXPECT_EQ(b->fontStyle, 2);
  EXPECT_EQ(b->gfx->inherit, 0);
  EXPECT_EQ(b->gfx->showLabel, 1);
}

// An epoch of 1950.5 leaves the star at 2000, as does a missing one. MarkerColor sets the polygon
// colour too, so the order counts: 5 then 7 gives 5 and 7, but polygon 7 followed by marker 5
// gives 5 and 5. A marker of -1 in the table means the colours are not checked.
TEST_F(StarTest, ReaderRules) {
  struct Case {
    std::string body;
    double epoch;
    int32_t marker, polygon;
  } cases[] = {
      {"BEGIN PathDescription\nEpoch 1950.5\nEND PathDescription\n", QO_ST_EPOCH_2000, -1, -1},
      {"BEGIN PathDescription\nEpoch 1950\nEND PathDescription\n", QO_ST_EPOCH_1950, -1, -1},
      {"BEGIN Attributes\nMarkerColor 5\nPolygonColor 7\nEND Attributes\n", QO_ST_EPOCH_2000, 5, 7},
      {"BEGIN Attributes\nPolygonColor 7\nMarkerColor 5\nEND Attributes\n", QO_ST_EPOCH_2000, 5, 5},
  };
  for (const Case& c : cases) {
    Write("s.st", "pyx.v.4.0\nBEGIN Star\nName s\n" + c.body + "END Star\n");
    ASSERT_EQ(Load(kStSlot, "s"), 0u);
    QoTStar* st = Rec("s");
    EXPECT_EQ(st->epoch, c.epoch) << c.body;
    if (c.marker >= 0) {
      EXPECT_EQ(st->markerColor, c.marker) << c.body;
      EXPECT_EQ(st->polygonColor, c.polygon) << c.body;
    }
    QoErr e;
    // The next case loads the same name again, so this star has to go first.
    QoUtUnloadInst(Path(kStSlot, "s").c_str(), e);
  }
}

// 350 degrees is chosen because an arc tangent would give it as -10; the report must bring it back
// into 0 to 360.
TEST_F(StarTest, RightAscensionReportsIntoAFullTurn) {
  auto* st = QoStRec(Make(kStSlot, "s"));
  st->ra = 350 * kDegSt, st->dec = 10 * kDegSt;
  QoErr err;
  // The entries are string literals, so the list must not free them.
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(const_cast<char*>("Right Ascension"), names, err);
  QoUtListAddEntry(const_cast<char*>("Declination"), names, err);
  QoTRpDataRequest req{1, nullptr, nullptr, nullptr, names, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      Send(Path(kStSlot, "s"), "J2000Pos", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(a, nullptr);
  // The answer is nested: a list of intervals, each holding in extra a list of rows, one row per
  // requested name in the order asked. List positions count from 1.
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, err));
  auto* rows = static_cast<QoTList*>(iv->extra);
  ASSERT_EQ(QoUtListNumEntries(rows, err), 2);
  auto* ra = static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(1, rows, err));
  auto* dec = static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(2, rows, err));
  EXPECT_NEAR(static_cast<double*>(ra->values)[0], 350 * kDegSt, 1e-9);
  EXPECT_NEAR(static_cast<double*>(dec->values)[0], 10 * kDegSt, 1e-9);
  // The rows and their values are reached through the answer, so it is freed only after the last
  // comparison.
  QoRpDataAnswerFree(a, 0, err);
  QoUtListDeleteShallow(names, err);
}

}  // namespace
