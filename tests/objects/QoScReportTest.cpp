// Scenario report data: the leap-second table, Earth orientation angles against python3-erfa,
// the precession-nutation-rotation matrices, the body's quaternions and the EOP rows.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlacesTestTree.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "objects/scenario/QoScReport.h"
#include "reports/QoRpData.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// One reference row, filled by aggregate initialisation from the included table, so the field
// order must match the order of its columns. The date is a Julian date and the angles are in
// radians, as the provider's values are compared with them directly.
struct Angles {
  double jd, meanGhaMidnight, apparentGha, meanObliquity, dpsi, deps;
};
const Angles kErfa[] = {
#include "QoScReportReference.inc"
};

constexpr double kTwoPi = 6.283185307179586;

// Ask builds a request, runs the provider's handler and keeps the answer until TearDown. Answers
// of earlier calls therefore stay readable after another Ask, while the interval and name lists
// are replaced each time.
class ScReportTest : public platest::PlacesTree {
 protected:
  void TearDown() override {
    QoErr e;
    QoUtListDelete(intervals_, e);
    // The names are the caller's string literals, so the list goes without its entries.
    QoUtListDeleteShallow(names_, e);
    for (auto* a : answers_) QoRpDataAnswerFree(a, 0, e);
    // The EOP table is global; rows left installed by one test would otherwise be seen by the
    // next.
    QoAsEopFree(e);
    PlacesTree::TearDown();
  }
  // Gives null for a name missing from the method table. The callers invoke the result unchecked,
  // so a service has to be spelled exactly as in the table.
  static QoTHandlerFn Handler(const char* name) {
    int32_t n = 0;
    const QoTMethod* m = QoScReportMethods(&n);
    for (int32_t i = 0; i < n; ++i)
      if (std::strcmp(m[i].name, name) == 0) return m[i].handler;
    return nullptr;
  }
  // The data answer of the provider over the intervals at the step.
  QoTRpDataResult* Ask(const char* service, const std::vector<std::pair<double, double>>& spans,
                       double step, const std::vector<const char*>& names,
                       const char* group = nullptr) {
    QoErr e;
    // The request points into these lists, so they are members that outlive the call, and those of
    // the previous Ask are released first.
    QoUtListDelete(intervals_, e);
    QoUtListDeleteShallow(names_, e);
    // The list is sorted by the interval comparison, so pieces are counted in that order and not
    // in the order of the spans.
    intervals_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (auto [a, b] : spans) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      *iv = QoTUtInterval{a, b, 0, nullptr};
      QoUtListAddEntry(iv, intervals_, e);
    }
    // Appending keeps the order of the request, and the rows of the answer follow it: the first
    // name asked for is Row(a, 1), wherever the provider's description lists it.
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), names_, e);
    // The request holds a pointer to the step and not its value, so it is kept in a member that
    // stays valid after Ask returns.
    step_ = step;
    QoTRpDataRequest req{1, intervals_, &step_, group, names_, {}};
    QoErr err;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        Handler(service)(platest::kScen, 0, reinterpret_cast<QoWord>(&req), err));
    // Null is a regular answer, for example for no intervals or an unknown group, and is left for
    // the test to check.
    if (a) answers_.push_back(a);
    return a;
  }
  // A leading 0 in the request, where Ask passes 1, asks for the description of the elements
  // instead of data. The answer is not kept in answers_: the test frees it itself, passing 1 to
  // QoRpDataAnswerFree where TearDown passes 0 for data.
  QoTRpDataResult* Describe(const char* service) {
    QoTRpDataRequest req{0, nullptr, nullptr, nullptr, nullptr, {}};
    QoErr err;
    return reinterpret_cast<QoTRpDataResult*>(
        Handler(service)(platest::kScen, 0, reinterpret_cast<QoWord>(&req), err));
  }
  // An answer is a list of intervals, and each one carries its rows in its extra field. Pieces
  // count from 1.
  static QoTList* Rows(QoTRpDataResult* a, int32_t piece = 1) {
    QoErr e;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(piece, a->list, e));
    return iv ? static_cast<QoTList*>(iv->extra) : nullptr;
  }
  // Rows count from 1, in the order of the requested names.
  static const QoTRpDataRow* Row(QoTRpDataResult* a, int32_t n, int32_t piece = 1) {
    QoErr e;
    return static_cast<const QoTRpDataRow*>(QoUtListGetNthEntry(n, Rows(a, piece), e));
  }
  // Values count from 0, unlike rows and pieces. The row must hold doubles; a text row holds char
  // pointers and is read through its own cast.
  static double V(const QoTRpDataRow* r, int32_t i) {
    return static_cast<const double*>(r->values)[i];
  }
  // For plain Julian dates; where a date is in TT the tests call QoUtDateJEDToEpSec instead.
  static double Ep(double jd) {
    QoErr e;
    return QoUtDateJDToEpSec(jd, e);
  }

  QoTList* intervals_ = nullptr;
  QoTList* names_ = nullptr;
  double step_ = 0;
  std::vector<QoTRpDataResult*> answers_;
};

TEST_F(ScReportTest, LeapSecondsOneValuePerTableRow) {
  QoTRpDataResult* d = Describe("LeapSec");
  ASSERT_NE(d, nullptr);
  QoErr e;
  EXPECT_EQ(QoUtListNumEntries(d->list, e), 2);
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(2, d->list, e))->name,
               "TAI minus UTC");
  QoRpDataAnswerFree(d, 1, e);
  int32_t count = 0;
  double *jd = nullptr, *dat = nullptr;
  QoUtDateGetLeapSecondTable(&count, &jd, &dat, e);
  QoTRpDataResult* a = Ask("LeapSec", {{100, 200}, {300, 400}}, 60, {"TAI minus UTC", "Dates"});
  ASSERT_NE(a, nullptr);
  // Two intervals are asked for and one piece comes back, with both ends 0: the table does not
  // depend on the requested times.
  EXPECT_EQ(QoUtListNumEntries(a->list, e), 1);
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, e));
  EXPECT_EQ(iv->start, 0.0);
  EXPECT_EQ(iv->stop, 0.0);
  ASSERT_EQ(Row(a, 1)->count, count);
  // Row 1 is the TAI minus UTC column because it was asked for first, although the description
  // lists it second.
  EXPECT_EQ(V(Row(a, 1), count - 1), dat[count - 1]);
  EXPECT_EQ(V(Row(a, 2), 0), Ep(jd[0]));
  // The table was handed out in arrays that belong to the caller.
  QoMMemFree(jd, e);
  QoMMemFree(dat, e);
}

TEST_F(ScReportTest, OrientationAnglesAgreeWithErfa) {
  // Each date is asked as an interval of zero length, which yields a single sample at index 0
  // whatever the step is.
  for (const Angles& r : kErfa) {
    const double t = Ep(r.jd);
    QoTRpDataResult* a = Ask("J2000Angles", {{t, t}}, 60,
                             {"Time", "MeanGHA", "ApparentGHA", "MeanObliquity",
                              "Nut. in Longitude", "Nut. in Obliquity", "MJD"});
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(r.jd);
    EXPECT_EQ(V(Row(a, 1), 0), t);
    const double mean = V(Row(a, 2), 0);
    // The mean angle comes reduced to one turn, so it can be compared by plain difference. The
    // apparent angle below is compared modulo a turn.
    EXPECT_GE(mean, 0.0);
    EXPECT_LT(mean, kTwoPi);
    EXPECT_NEAR(mean, r.meanGhaMidnight, 1e-9);
    // erfa's equation of the equinoxes carries the 1994 terms (about 1e-8 rad) besides
    EXPECT_NEAR(std::remainder(V(Row(a, 3), 0) - r.apparentGha, kTwoPi), 0.0, 2e-8);
    EXPECT_NEAR(V(Row(a, 4), 0), r.meanObliquity, 1e-10);
    EXPECT_NEAR(V(Row(a, 5), 0), r.dpsi, 1e-10);
    EXPECT_NEAR(V(Row(a, 6), 0), r.deps, 1e-10);
    // The tolerance is in days: 1e-8 day is about 0.9 ms.
    EXPECT_NEAR(V(Row(a, 7), 0), r.jd - 2400000.5, 1e-8);
  }
}

TEST_F(ScReportTest, SampledProvidersTakeStartGridAndStop) {
  // With a step of 60 the span 0 to 150 gives 0, 60, 120 and then the stop 150, which is off the
  // grid: four values. The span of zero length gives one.
  QoTRpDataResult* a = Ask("J2000Angles", {{0, 150}, {1000, 1000}}, 60, {"Time"});
  ASSERT_NE(a, nullptr);
  QoErr e;
  ASSERT_EQ(QoUtListNumEntries(a->list, e), 2);
  const QoTRpDataRow* r = Row(a, 1);
  ASSERT_EQ(r->count, 4);
  EXPECT_EQ(V(r, 0), 0.0);
  EXPECT_EQ(V(r, 2), 120.0);
  EXPECT_EQ(V(r, 3), 150.0);
  EXPECT_EQ(Row(a, 1, 2)->count, 1);
  // Without intervals there is nothing to sample, and the answer is null rather than an empty
  // list.
  EXPECT_EQ(Ask("J2000Angles", {}, 60, {"Time"}), nullptr);
}

TEST_F(ScReportTest, PrecessionIsTheIdentityAtTheJ2000Epoch) {
  QoErr e;
  // J2000 is 2451545.0 in TT, hence the JED conversion. Read as UTC the same number would lie
  // 64.184 s later, and precession over that time moves Elem[0][1] by about 4.5e-10, far beyond
  // the 1e-12 allowed.
  const double t = QoUtDateJEDToEpSec(2451545.0, e);
  QoTRpDataResult* a =
      Ask("PNRMatrices", {{t, t}}, 60,
          {"1 - Elem[0][0]", "1 - Elem[1][1]", "1 - Elem[2][2]", "Elem[0][1]"}, "Precession");
  ASSERT_NE(a, nullptr);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_NEAR(V(Row(a, k), 0), 0.0, 1e-12) << k;
  // the rotation turns about the pole only: its diagonal differs
  a = Ask("PNRMatrices", {{t, t}}, 60,
          {"1 - Elem[0][0]", "1 - Elem[1][1]", "1 - Elem[2][2]", "Elem[0][0]", "Elem[1][0]"},
          "Rotation");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(V(Row(a, 3), 0), 0.0, 1e-12);
  EXPECT_GT(V(Row(a, 1), 0), 1e-3);
  EXPECT_NEAR(V(Row(a, 1), 0), V(Row(a, 2), 0), 1e-12);
  // Exact equality holds only if the "1 - " element is formed from the same double that Elem[0][0]
  // reports.
  EXPECT_EQ(V(Row(a, 1), 0), 1.0 - V(Row(a, 4), 0));
  // a frame rotation by the sidereal angle: [1][0] is minus its sine
  const double angle = std::atan2(-V(Row(a, 5), 0), V(Row(a, 4), 0));
  // The matrix answer in a is still read after this second Ask, which works because answers are
  // kept until TearDown.
  QoTRpDataResult* gha = Ask("J2000Angles", {{t, t}}, 60, {"ApparentGHA"});
  ASSERT_NE(gha, nullptr);
  // atan2 answers within half a turn of zero while the hour angle may run to a full turn: about
  // -80 degrees against 280 here. The remainder drops the whole turn between them.
  EXPECT_NEAR(std::remainder(angle - V(Row(gha, 1), 0), kTwoPi), 0.0, 1e-9);
  EXPECT_EQ(Ask("PNRMatrices", {{t, t}}, 60, {"Elem[0][0]"}, "Libration"), nullptr);
}

TEST_F(ScReportTest, BodyQuaternionsTurnWithTheEarth) {
  QoTRpDataResult* d = Describe("CbAttitude");
  ASSERT_NE(d, nullptr);
  QoErr e;
  // For this provider the head of the description carries the list of groups, cast to a word.
  auto* groups = reinterpret_cast<QoTList*>(d->head);
  ASSERT_NE(groups, nullptr);
  bool j2000 = false;
  for (int32_t i = 1; i <= QoUtListNumEntries(groups, e); ++i) {
    const char* g = static_cast<QoTRpDataGroup*>(QoUtListGetNthEntry(i, groups, e))->name;
    EXPECT_STRNE(g, "Fixed");
    j2000 = j2000 || std::strcmp(g, "J2000") == 0;
  }
  EXPECT_TRUE(j2000);
  QoRpDataAnswerFree(d, 1, e);
  // The step equals the length of the span, so there are exactly two samples, at 0 and 3600.
  QoTRpDataResult* a =
      Ask("CbAttitude", {{0, 3600}}, 3600, {"q1", "q2", "q3", "q4", "Time"}, "J2000");
  ASSERT_NE(a, nullptr);
  double q[2][4];
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t k = 0; k < 4; ++k) q[i][k] = V(Row(a, k + 1), i);
  double dot = 0;
  for (int32_t k = 0; k < 4; ++k) dot += q[0][k] * q[1][k];
  // The angle taken from the dot product below holds only for quaternions of unit length.
  EXPECT_NEAR(q[0][0] * q[0][0] + q[0][1] * q[0][1] + q[0][2] * q[0][2] + q[0][3] * q[0][3], 1.0,
              1e-12);
  // The angle between two attitudes is 2 acos |q0 . q1|; the absolute value is needed because q
  // and -q are the same rotation. An hour at the Earth's rate is 0.2625 rad, or 15.04 degrees.
  EXPECT_NEAR(2 * std::acos(std::fabs(dot)), 7.2921158553e-5 * 3600, 1e-6);
  EXPECT_EQ(V(Row(a, 5), 1), 3600.0);
}

TEST_F(ScReportTest, EopRowsOnlyForEntriesInsideTheInterval) {
  QoErr e;
  QoTList* list = QoUtListCreate(QoMMemFree, QoAsEopCompare, QO_LIST_SORTED, e);
  const double dates[] = {2455000.5, 2455001.5, 2455002.5};
  for (int i = 0; i < 3; ++i) {
    auto* en = QoMMemNew<QoTAsEopEntry>(e);
    *en = QoTAsEopEntry{dates[i], 1e-6 * (i + 1), 2e-6 * (i + 1), 0.1 * (i + 1)};
    QoUtListAddEntry(en, list, e);
  }
  QoAsEopInstall(list, e);
  ASSERT_EQ(e, 0u);
  // The installed table is read after this list is gone, so installing must not keep pointers into
  // it.
  QoUtListDelete(list, e);
  // the table keeps its dates as TT
  QoTList* installed = QoAsEopGetList();
  ASSERT_EQ(QoUtListNumEntries(installed, e), 3);
  // The interval ends come from the installed dates and not from dates[], since the table's time
  // scale differs from that of the input.
  const double t0 = QoUtDateJEDToEpSec(
      static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(1, installed, e))->date, e);
  const double t1 = QoUtDateJEDToEpSec(
      static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(2, installed, e))->date, e);
  // The first span ends a day before the first entry and yields no piece at all. The second ends
  // one second after the second entry, so it takes two rows and leaves out the third; the step of
  // 60 adds none.
  QoTRpDataResult* a = Ask("EOPTable", {{t0 - 10 * 86400, t0 - 86400}, {t0, t1 + 1}}, 60,
                           {"Time", "Pole Wander X", "UT1-UTC"});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(QoUtListNumEntries(a->list, e), 1);
  ASSERT_EQ(Row(a, 1)->count, 2);
  EXPECT_EQ(V(Row(a, 1), 1), t1);
  EXPECT_EQ(V(Row(a, 2), 1), 2e-6);
  EXPECT_EQ(V(Row(a, 3), 0), 0.1);
}

// "Out Of Date TLE": the scenario's handlers of the test tree are stand-ins for the epoch,
// the satellite database and the busy state.
const char* gDbDir = nullptr;
// Up by one for SetBusy and down by one for SetNotBusy, so 0 after a request means the calls were
// balanced.
int32_t gBusy = 0;
QoWord ScEpoch(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>("1 Jan 2010 00:00:00.000");
}
// Answers 0 for classes other than Satellite, and for Satellite too while gDbDir is null, which is
// how a test takes the database away.
QoWord DbDir(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return std::strcmp(reinterpret_cast<const char*>(arg), "Satellite") == 0
             ? reinterpret_cast<QoWord>(gDbDir)
             : 0;
}
// The provider is expected to keep the base name and change the extension: sats.sd leads to the
// file sats.tce.
QoWord DefDb(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>("sats.sd");
}
QoWord Busy(const char*, QoWord, QoWord, QoErr& err) { return err = 0, ++gBusy, 0; }
QoWord NotBusy(const char*, QoWord, QoWord, QoErr& err) { return err = 0, --gBusy, 0; }

class OldTleTest : public ScReportTest {
 protected:
  void SetUp() override {
    ScReportTest::SetUp();
    // the provider reads the scenario epoch and the sets' epochs through the date units
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoErr ue = 0;
    QoPyxInitUnits(ue);
    ASSERT_EQ(ue, 0u);
    // The criteria outlive a single request, so a file chosen in one test would carry over into
    // the next.
    QoScOldTleCriteriaResetForTest();
    dir_ = tmp_.path();
    // Points into dir_, so dir_ must not change while the handlers can be called.
    gDbDir = dir_.c_str();
    gBusy = 0;
    static const QoTMethod m[] = {{"Epoch", ScEpoch, 0},
                                  {"GenDbGetDir", DbDir, 0},
                                  {"GenDbGetDefDb", DefDb, 0},
                                  {"SetBusy", Busy, 0},
                                  {"SetNotBusy", NotBusy, 0}};
    QoErr err = 0;
    QoUtAddClassMethods("Scenario", m, 5, err);
    // five sets: 2000, mid-2005, 42 and 17 days before the scenario epoch, and after it
    const std::string text =
        "1 00005U 58002B   00001.00000000  .00000023  00000-0  28098-4 0  4756\n"
        "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667\n"
        "1 00011U 58002B   05182.50000000  .00000023  00000-0  28098-4 0  4753\r\n"
        "2 00011  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413664\r\n"
        "1 00022U 58002B   09324.00000000  .00000023  00000-0  28098-4 0  4752\n"
        "2 00022  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413666\n"
        "1 00033U 58002B   09349.00000000  .00000023  00000-0  28098-4 0  4751\n"
        "2 00033  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413668\n"
        "1 00044U 58002B   10032.00000000  .00000023  00000-0  28098-4 0  4754\n"
        "2 00044  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413660\n";
    // Binary mode keeps the CR LF of the second set as written, so both kinds of line end are
    // read.
    FILE* f = std::fopen((dir_ + "/sats.tce").c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // The prepared request, as the report engine hands its data to the provider.
  QoTRpDataResult* Fetch(QoTRpSvcRequest& svc) {
    QoErr err = 0;
    Handler("PreGetSvcOldTle")(platest::kScen, 0, reinterpret_cast<QoWord>(&svc), err);
    EXPECT_EQ(err, 0u);
    QoErr e;
    QoUtListDeleteShallow(names_, e);
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : {"TLE Epoch", "SSC", "Other"})
      QoUtListAddEntry(const_cast<char*>(n), names_, e);
    QoTRpDataRequest req{
        1,       nullptr, nullptr,
        nullptr, names_,  {QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(svc.data)}};
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        Handler("OldTle")(platest::kScen, 0, reinterpret_cast<QoWord>(&req), err));
    if (a) answers_.push_back(a);
    return a;
  }
  void TearDown() override {
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    ScReportTest::TearDown();
  }
  std::string dir_;
};

TEST_F(OldTleTest, SetsOlderThanThirtyDaysBeforeTheEpochInTheirOrder) {
  QoTRpDataResult* d = Describe("OldTle");
  ASSERT_NE(d, nullptr);
  QoErr e;
  ASSERT_EQ(QoUtListNumEntries(d->list, e), 2);
  auto* ssc = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(1, d->list, e));
  EXPECT_STREQ(ssc->name, "SSC");
  EXPECT_EQ(ssc->dataType, QO_RP_TEXT);
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(2, d->list, e))->name, "TLE Epoch");
  QoRpDataAnswerFree(d, 1, e);

  QoTRpSvcRequest svc{};
  // Set to something other than 0 so that the check below shows the handler writing it.
  svc.instances = 4;
  QoTRpDataResult* a = Fetch(svc);
  ASSERT_NE(svc.data, nullptr);
  EXPECT_EQ(svc.instances, 0);
  EXPECT_EQ(static_cast<QoTRpOldTleCriteria*>(svc.data)->file, dir_ + "/sats.tce");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(QoUtListNumEntries(a->list, e), 1);
  // Three rows for three names: the unknown one gets an empty row, which keeps the row numbers in
  // step with the request.
  ASSERT_EQ(QoUtListNumEntries(Rows(a), e), 3);
  const QoTRpDataRow* epochs = Row(a, 1);
  // Thirty days before 1 Jan 2010 is 2 Dec 2009. The set 42 days old passes, the one 17 days old
  // and the one after the epoch do not.
  ASSERT_EQ(epochs->count, 3);
  EXPECT_NEAR(V(epochs, 0), Ep(2451544.5), 1e-3);  // 2000 Jan 1 0h
  EXPECT_NEAR(V(epochs, 1), Ep(2453553.0), 1e-3);  // 2005 Jul 1 12h
  EXPECT_NEAR(V(epochs, 2), Ep(2455155.5), 1e-3);  // 2009 Nov 20 0h
  const QoTRpDataRow* numbers = Row(a, 2);
  ASSERT_EQ(numbers->count, 3);
  // Satellite numbers come as text, which preserves the leading zeros.
  auto* texts = static_cast<char* const*>(numbers->values);
  EXPECT_STREQ(texts[0], "00005");
  EXPECT_STREQ(texts[1], "00011");
  EXPECT_STREQ(texts[2], "00022");
  EXPECT_EQ(Row(a, 3)->count, 0);  // a name the provider does not know
  EXPECT_EQ(gBusy, 0);             // busy while reading, and no longer afterwards
}

TEST_F(OldTleTest, TheFileChosenLastIsKeptAndNothingOldAnswersNull) {
  QoTRpSvcRequest svc{};
  ASSERT_NE(Fetch(svc), nullptr);
  auto* c = static_cast<QoTRpOldTleCriteria*>(svc.data);
  const double cut = c->criteriaTime;
  // the user picks another file and date; the next report starts at the epoch again
  c->file = dir_ + "/none.tce";
  c->criteriaTime = 0;
  QoTRpSvcRequest again{};
  EXPECT_EQ(Fetch(again), nullptr);  // not readable
  // Both requests share one criteria record, so c still refers to the one in use. Preparing again
  // puts the time back to the default cut but leaves the file alone.
  EXPECT_EQ(again.data, svc.data);
  EXPECT_EQ(c->criteriaTime, cut);
  EXPECT_EQ(c->file, dir_ + "/none.tce");
  c->file = dir_ + "/sats.tce";
  // The oldest set has this very epoch, so a set at the cut itself must not count as older.
  c->criteriaTime = Ep(2451544.5);  // nothing before 2000 Jan 1 0h
  // The handler is called directly because Fetch would prepare the criteria again and overwrite
  // the time just set.
  QoTRpDataRequest req{1,       nullptr,
                       nullptr, nullptr,
                       nullptr, {QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(c)}};
  QoErr err = 0;
  EXPECT_EQ(Handler("OldTle")(platest::kScen, 0, reinterpret_cast<QoWord>(&req), err), 0);
  // a request without prepared criteria, or with a path in their place, answers nothing
  QoTRpDataRequest bare{1, nullptr, nullptr, nullptr, nullptr, {QO_RP_SECOND_PATH, "/x", 0}};
  EXPECT_EQ(Handler("OldTle")(platest::kScen, 0, reinterpret_cast<QoWord>(&bare), err), 0);
}

TEST_F(OldTleTest, WithoutADefaultSatelliteDatabaseTheFileStartsEmpty) {
  // The handlers read this at each call, so clearing it after SetUp is enough. The criteria record
  // is still made, with an empty file name, and the data answer is null.
  gDbDir = nullptr;
  QoTRpSvcRequest svc{};
  EXPECT_EQ(Fetch(svc), nullptr);
  ASSERT_NE(svc.data, nullptr);
  EXPECT_TRUE(static_cast<QoTRpOldTleCriteria*>(svc.data)->file.empty());
}

}  // namespace
