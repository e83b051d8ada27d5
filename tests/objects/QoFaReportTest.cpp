// Report data of places: the static positions, the Sun's azimuth and elevation against an
// independent reference, lighting and eclipse times, the mask and the solar intensity.
#include <cmath>
#include <fstream>
#include <sstream>

#include "PlacesTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "reports/QoRpData.h"
#include "support/PyxTestTable.h"
#include "time/QoUtInterval.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;

// Asks a facility for report data by message and checks the answers against its stored position, a
// reference table and physical expectations. Ask builds the element list and the request, and
// Rows, Row and Value then walk down the answer from interval to row to number. Ask passes on
// whatever intervals_ holds, so a test that needs a time span calls Span first; otherwise the
// request carries null. The fixture keeps the request's lists until TearDown, while the tests
// release the answers with Free.
class ReportTest : public platest::PlacesTree {
 protected:
  void TearDown() override {
    QoErr e;
    QoUtListDelete(names_, e);
    QoUtListDelete(intervals_, e);
    PlacesTree::TearDown();
  }
  QoTRpDataResult* Ask(const char* service, std::initializer_list<const char*> elements,
                       const char* group = nullptr, double* step = nullptr, bool describe = false) {
    QoErr err;
    // The previous request's names are dropped here rather than after Send, so the list stays
    // alive while the test reads the answer.
    QoUtListDelete(names_, err);
    // The entries are string literals, hence no free function. Appending keeps the order asked
    // for, which the row numbers in the tests rely on.
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const char* n : elements) QoUtListAddEntry(const_cast<char*>(n), names_, err);
    QoTRpDataRequest req{describe ? 0 : 1, intervals_, step, group, names_, {}};
    auto* a =
        reinterpret_cast<QoTRpDataResult*>(Send(f_, service, reinterpret_cast<QoWord>(&req), err));
    EXPECT_EQ(err, 0u) << service;
    return a;
  }
  void Span(double start, double stop) {
    QoErr err;
    // The list is made on the first call and owns its intervals from then on, releasing them
    // through QoUtIntervalFree.
    if (!intervals_)
      intervals_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = start, iv->stop = stop;
    QoUtListAddEntry(iv, intervals_, err);
  }
  // Pieces count from 1. The rows of a piece hang on its interval's extra pointer, and a piece
  // that is not there gives null.
  static QoTList* Rows(QoTRpDataResult* a, int piece = 1) {
    QoErr err;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(piece, a->list, err));
    return iv ? static_cast<QoTList*>(iv->extra) : nullptr;
  }
  // Rows also count from 1, in the order of the elements asked for: after asking for x and z, row
  // 2 is z.
  static QoTRpDataRow* Row(QoTRpDataResult* a, int n, int piece = 1) {
    QoErr err;
    return static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(n, Rows(a, piece), err));
  }
  // Unlike rows, values count from 0. The cast fits rows of doubles; the mask's point numbers are
  // int32_t and are read without this helper.
  static double Value(QoTRpDataRow* r, int i) { return static_cast<double*>(r->values)[i]; }
  static const char* TextValue(QoTRpDataRow* r, int i) { return static_cast<char**>(r->values)[i]; }
  // The describe flag must match the one given to Ask, because a described answer lists elements
  // where a data answer lists intervals with rows.
  static void Free(QoTRpDataResult* a, bool describe = false) {
    QoErr err;
    QoRpDataAnswerFree(a, describe, err);
  }
  // This is just the path, so a test has to Make the facility "gs" before it asks anything.
  const std::string f_ = Path(kFacSlot, "gs");
  QoTList* names_ = nullptr;
  QoTList* intervals_ = nullptr;
};

TEST_F(ReportTest, StaticProvidersAnswerOneValuePerElement) {
  QoTFacility* fa = Make(kFacSlot, "gs", 30, 60, 500);
  QoTRpDataResult* a = Ask("CartPos", {"x", "z"});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->head, 0);
  QoErr count = 0;
  ASSERT_EQ(QoUtListNumEntries(Rows(a), count), 2);
  // No span was given, so the answer is a single interval from 0 to 0 that carries the rows.
  auto* iv = static_cast<QoTUtInterval*>(a->list->entries[0]);
  EXPECT_EQ(iv->start, 0.0);
  EXPECT_EQ(iv->stop, 0.0);
  EXPECT_STREQ(Row(a, 1)->name, "x");
  EXPECT_EQ(Row(a, 1)->count, 1);
  EXPECT_EQ(Value(Row(a, 1), 0), fa->fixedPos[0]);
  EXPECT_EQ(Value(Row(a, 2), 0), fa->fixedPos[2]);
  Free(a);

  a = Ask("AllPosition", {"Geodetic-Lat", "Spherical-Lat", "Spherical-Rad", "Cylindrical-R",
                          "Geocentric-Alt", "Unknown"});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Value(Row(a, 1), 0), 30 * kDeg);
  const double r = std::sqrt(fa->fixedPos[0] * fa->fixedPos[0] + fa->fixedPos[1] * fa->fixedPos[1] +
                             fa->fixedPos[2] * fa->fixedPos[2]);
  // The spherical latitude is the angle of the position vector itself, asin(z / r), not the
  // geodetic 30 degrees checked above.
  EXPECT_NEAR(Value(Row(a, 2), 0), std::asin(fa->fixedPos[2] / r), 1e-12);
  EXPECT_NEAR(Value(Row(a, 3), 0), r, 1e-6);
  EXPECT_NEAR(Value(Row(a, 4), 0), std::hypot(fa->fixedPos[0], fa->fixedPos[1]), 1e-6);
  // A name the provider does not know still takes its row, with the value 0, so the rows keep
  // matching the request.
  EXPECT_EQ(Value(Row(a, 6), 0), 0.0);
  Free(a);
  a = Ask("LLRState", {"Lat", "Rad"});
  EXPECT_NEAR(Value(Row(a, 2), 0), r, 1e-6);
  Free(a);
}

TEST_F(ReportTest, DescribeAnswersListTheElementsInOrder) {
  Make(kFacSlot, "gs");
  QoErr err;
  QoTRpDataResult* a = Ask("SolarAER", {}, nullptr, nullptr, true);
  ASSERT_NE(a, nullptr);
  // When described, the list holds the elements themselves, with no interval level between.
  ASSERT_EQ(QoUtListNumEntries(a->list, err), 4);
  auto* time = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(1, a->list, err));
  EXPECT_STREQ(time->name, "Time");
  EXPECT_EQ(time->independent, 1);
  EXPECT_EQ(time->unitType, 2);
  auto* el = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(3, a->list, err));
  EXPECT_EQ(el->statistics, 7u);
  Free(a, true);
  a = Ask("LightingData", {}, nullptr, nullptr, true);
  // For a service with groups the head carries the list of groups; in a data answer it was 0.
  auto* groups = reinterpret_cast<QoTList*>(a->head);
  ASSERT_NE(groups, nullptr);
  EXPECT_STREQ(static_cast<QoTRpDataGroup*>(QoUtListGetNthEntry(3, groups, err))->name, "Umbra");
  Free(a, true);
  a = Ask("AzElMaskData", {}, nullptr, nullptr, true);
  auto* point = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(1, a->list, err));
  EXPECT_STREQ(point->title, "Point");
  EXPECT_EQ(point->dataType, QO_RP_INTEGER);
  Free(a, true);
}

struct RefRow {
  // Angles are in degrees, and the fields stand in the order of the table's columns.
  double jd, az, el, range;
};

std::vector<RefRow> Reference() {
  return pyxtest::TableRows<RefRow>(PYX_TEST_DATA_DIR "/places/sun_azel_reference.txt",
                                    [](std::istringstream& s, RefRow& r) {
                                      return !(s >> r.jd >> r.az >> r.el >> r.range).fail();
                                    });
}

// The Sun over a day at the station against the table made with ERFA.
TEST_F(ReportTest, LightingAzimuthElevationAgreesWithTheReference) {
  AllBodies();
  Make(kFacSlot, "gs", 40.4313, -4.2480, 834.0);
  const std::vector<RefRow> ref = Reference();
  ASSERT_EQ(ref.size(), 25u);
  QoErr err;
  const double t0 = QoUtDateJDToEpSec(ref.front().jd, err);
  Span(t0, t0 + 86400.0);
  double step = 3600.0;
  QoTRpDataResult* a = Ask("SolarAER", {"Time", "Azimuth", "Elevation", "Range"}, nullptr, &step);
  ASSERT_NE(a, nullptr);
  // A day in steps of 3600 s has 24 steps, and with both ends that makes 25 values, one for each
  // reference row.
  ASSERT_EQ(Row(a, 1)->count, 25);
  // With the planetary ephemeris the two agree to seconds of arc; the analytic Sun that
  // stands in without it to a hundredth of a degree.
  const double tol = QoAsJplIsOpen() ? 3e-4 : 0.02;  // degrees
  for (int i = 0; i < 25; ++i) {
    EXPECT_NEAR(Value(Row(a, 1), i), QoUtDateJDToEpSec(ref[i].jd, err), 1e-3);
    double daz = Value(Row(a, 2), i) / kDeg - ref[i].az;
    // Brings the difference to the nearest turn: 359.99 against 0.01 gives 359.98, which becomes
    // -0.02.
    daz -= 360.0 * std::round(daz / 360.0);
    // Azimuth lines crowd together towards the zenith, so the cosine turns the difference into arc
    // on the sky; at 60 degrees elevation 0.04 counts as 0.02.
    EXPECT_NEAR(daz * std::cos(ref[i].el * kDeg), 0.0, tol) << i;
    EXPECT_NEAR(Value(Row(a, 3), i) / kDeg, ref[i].el, tol) << i;
    // the analytic Sun's distance has five figures
    EXPECT_NEAR(Value(Row(a, 4), i) / ref[i].range, 1.0, QoAsJplIsOpen() ? 1e-5 : 5e-5) << i;
  }
  Free(a);
}

TEST_F(ReportTest, LightingEclipseAndIntensityOverADay) {
  AllBodies();
  Make(kFacSlot, "gs", 40.4313, -4.2480, 834.0);
  QoErr err;
  // Julian days begin at noon, so a date ending in .5 is a midnight. Running from midday to midday
  // keeps one whole night inside the span, with no eclipse cut by its ends.
  const double noon = QoUtDateJDToEpSec(2460389.5, err) + 12.5 * 3600;
  Span(noon, noon + 86400.0);

  QoTRpDataResult* a =
      Ask("LightingData", {"Start Time", "Stop Time", "Duration", "Obstruction"}, "Sunlight");
  ASSERT_NE(a, nullptr);
  ASSERT_GE(Row(a, 1)->count, 1);
  for (int i = 0; i < Row(a, 4)->count; ++i) EXPECT_STREQ(TextValue(Row(a, 4), i), "None");
  double sun = 0;
  // The span starts at midday, so daylight falls into an afternoon and a morning, and the pieces
  // are added before comparing.
  for (int i = 0; i < Row(a, 3)->count; ++i) sun += Value(Row(a, 3), i);
  EXPECT_NEAR(sun, 12.2 * 3600, 1800);  // near the equinox
  Free(a);

  a = Ask("EclipseData", {"Start Time", "Current Condition", "Worst Condition", "Total Duration",
                          "Obstruction", "Duration"});
  ASSERT_NE(a, nullptr);
  // sunset, night, sunrise: one eclipse of three entries
  ASSERT_EQ(Row(a, 1)->count, 3);
  EXPECT_STREQ(TextValue(Row(a, 2), 0), "Penumbra");
  EXPECT_STREQ(TextValue(Row(a, 2), 1), "Umbra");
  EXPECT_STREQ(TextValue(Row(a, 2), 2), "Penumbra");
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    // The worst condition belongs to the whole eclipse, so the two penumbra entries say Umbra as
    // well.
    EXPECT_STREQ(TextValue(Row(a, 3), i), "Umbra");
    EXPECT_STREQ(TextValue(Row(a, 5), i), "Earth");
    total += Value(Row(a, 6), i);
  }
  // The total is likewise repeated in all three entries, and can be compared only after the first
  // loop has summed them.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Value(Row(a, 4), i), total, 1e-6);
  Free(a);

  double step = 3 * 3600.0;
  a = Ask("SolarIntensity", {"Time", "Intensity"}, nullptr, &step);
  ASSERT_NE(a, nullptr);
  // Steps of 10800 s over 86400 s give 9 values; index 4 lies 12 hours after the start and index 8
  // a full day.
  ASSERT_EQ(Row(a, 2)->count, 9);
  EXPECT_EQ(Value(Row(a, 2), 0), 100.0);  // noon
  EXPECT_EQ(Value(Row(a, 2), 4), 0.0);    // midnight
  EXPECT_EQ(Value(Row(a, 2), 8), 100.0);
  Free(a);
}

TEST_F(ReportTest, TheMaskListsEveryPointWithTheClosingOne) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  // Without a mask the service answers null, yet Ask still expects err to be 0: having no data is
  // not an error.
  EXPECT_EQ(Ask("AzElMaskData", {"Point Number"}), nullptr);
  QoErr err;
  QoFaLoadAzElMaskFile(fa, (std::string(PYX_TEST_DATA_DIR) + "/places/full4.aem").c_str(), err);
  QoTRpDataResult* a = Ask("AzElMaskData", {"Point Number", "Azimuth", "Elevation"});
  ASSERT_NE(a, nullptr);
  QoTRpDataRow* n = Row(a, 1);
  ASSERT_EQ(n->count, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int32_t*>(n->values)[i], i + 1);
  // The last point closes the circle at a full turn, 2 pi, instead of returning to 0.
  EXPECT_NEAR(Value(Row(a, 2), 4), 2 * M_PI, 1e-12);
  EXPECT_NEAR(Value(Row(a, 3), 1), 5 * kDeg, 1e-12);
  Free(a);
}

}  // namespace
