// The reader of the execution printout on small printouts that show each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "OdWorld.h"
#include "addons/od/QoScOD.h"
#include "core/QoMMem.h"

namespace {

using odtest::kSc;
using odtest::World;

// A line with texts placed at columns.
struct LineScODPrintout {
  // The widest line built here puts "2W RANGE" at column 96 and ends at 104, so 140 blanks hold it
  // without growing.
  std::string s = std::string(140, ' ');
  // Overwrites exactly as many characters as the text has, so fields already placed further right
  // keep their columns. A column past the end of the string would throw from replace. The returned
  // reference lets calls chain.
  LineScODPrintout& at(size_t col, const std::string& t) {
    s.replace(col, t.size(), t);
    return *this;
  }
  // Works on a copy, so the line can still be added to afterwards. For a line of blanks alone,
  // find_last_not_of gives npos, adding 1 wraps it to 0, and only the newline is left.
  std::string str() const {
    std::string t = s;
    t.erase(t.find_last_not_of(' ') + 1);
    return t + "\n";
  }
};

class Printout : public World {
 protected:
  // The run lists are what the reader resolves tracking IDs against: satellite 1001 leads to s1
  // and station 11 to f11. Both objects are made first, and any other ID in a printout counts as
  // not in the run.
  void SetUp() override {
    World::SetUp();
    Make("Facility", "f11");
    Make("Satellite", "s1");
    QoTODScenario* sc = Sc();
    QoErr e = 0;
    sc->runVehicles = QoUtListCreate(QoScODVehEntryFree, QoUtListCmpPtr, 1, e);
    auto* v = static_cast<QoTODVehEntry*>(QoMMemAlloc(1, sizeof(QoTODVehEntry), e));
    // Fields not set below must be zero whatever the allocator hands back, so the entry starts
    // without a trajectory.
    std::memset(v, 0, sizeof *v);
    v->trackingId = 1001;
    v->path = Dup(std::string(kSc) + "/Satellite/s1/");
    QoUtListInsertEntry(v, 1, sc->runVehicles, e);
    sc->runStations = QoUtListCreate(QoScODStaEntryFree, QoUtListCmpPtr, 1, e);
    auto* s = static_cast<QoTODStaEntry*>(QoMMemAlloc(1, sizeof(QoTODStaEntry), e));
    std::memset(s, 0, sizeof *s);
    s->trackingId = 11;
    s->path = Dup(std::string(kSc) + "/Facility/f11/");
    QoUtListInsertEntry(s, 1, sc->runStations, e);
  }
  // Copies the terminator too, hence size plus 1. The memory comes from QoMMemAlloc because the
  // lists that receive the text are created with free functions of their own.
  static char* Dup(const std::string& t) {
    QoErr e = 0;
    auto* p = static_cast<char*>(QoMMemAlloc(t.size() + 1, 1, e));
    std::memcpy(p, t.c_str(), t.size() + 1);
    return p;
  }
  // Turns a list into a vector of borrowed pointers, good only while the list keeps its entries. A
  // null list gives an empty vector, so a size check fails instead of a null being read.
  template <class T>
  static std::vector<T*> All(QoTList* l) {
    std::vector<T*> v;
    QoErr e = 0;
    // List positions count from 1 to n inclusive, unlike the vector's.
    for (int32_t i = 1, n = l ? QoUtListNumEntries(l, e) : 0; i <= n; ++i)
      v.push_back(static_cast<T*>(QoUtListGetNthEntry(i, l, e)));
    return v;
  }
  // The residual header of a type and a data line: date word, HHMM, seconds, then the
  // columns after the seconds.
  static std::string Header(const std::string& name10, int sta, int sat) {
    // "STA-SAT" fills columns 1 to 7 and the other fields count from column 8, which puts the name
    // at 35, the station at 49 and the satellite at 61.
    LineScODPrintout l;
    l.at(1, "STA-SAT")
        .at(8 + 27, name10)
        .at(8 + 41, std::to_string(sta))
        .at(8 + 53, std::to_string(sat));
    return l.str();
  }
  static std::string Point(const std::string& date, const std::string& obs, const std::string& res,
                           bool edited, const std::string& elev) {
    // Columns in this part count from just behind the seconds, so they stay the same whether the
    // date in front has six or eight digits.
    LineScODPrintout r;
    // right-aligned in their windows, as a printout writes them
    r.at(20 - obs.size(), obs).at(35 - res.size(), res).at(44, "1.5");
    // The edit mark sits in the single column directly before the elevation, which starts at 48.
    if (edited) r.at(47, "*");
    r.at(48, elev).at(62, "10.0");
    return " " + date + " 1230 15.250" + r.str();
  }
};

// Four estimates of three lines each: a station latitude in the global section, then X position,
// drag coefficient and a pass bias for arc 1001. The final value is the first number of the third
// line. The bias label 0510001-00000011 packs code 051, pass 0001 and station 11 together.
const std::string kParams =
    "1PARAMETER ESTIMATES FOR THE GLOBAL ITERATION 2\n"
    "0STA LAT 11 0.6\n 0.61 0.62\n 0.7 0.0 0.001\n"
    "1ARC 1001 PARAMETER ESTIMATES AT INNER ARC ITERATION 3 OF GLOBAL ITERATION 2\n"
    " heading\n"
    "0XPOS 1001 7000.0\n 6999.0 7001.0\n 7000500.25 0.0 12.5\n"
    "1ARC 1001 continued page\n"
    "0CD 1001 2.2\n 2.2 2.3\n 2.25 0.0 0.05\n"
    "0B0510001-00000011 4 20.0\n 0.0 0.0\n 19.5 0.0 1.25\n";

// Builds one printout with estimates, residuals, a summary by type and the iteration totals in
// that order, reads it once and then checks each list the reader filled.
TEST_F(Printout, EstimatesResidualsAndSummaries) {
  std::string p = kParams;
  p += "1 OBSERVATION RESIDUALS FOR ARC 1001 AT ARC ITERATION 3 OF GLOBAL ITERATION 2\n";
  p += Header("2W RANGE  ", 11, 1001);
  p += " YYMMDD HHMM SS\n";
  p += Point("990315", "1234.5", "0.25", false, "12.0");
  // Seven asterisks fill the residual's window where a number would stand. This line also carries
  // the eight-digit date and the edit mark.
  p += Point("20050315", "1234.6", "*******", true, "2.0");
  p += Header("DTT4WRNG  ", 11, 1001);
  p += Point("050315", "1.0", "0.5", false, "30.0");
  // Header would pad the name with blanks up to the station column. This line keeps the name at
  // column 35 but stops right behind it, which is what makes the code 100 instead of 81.
  p += " STA-SAT" + std::string(27, ' ') +
       "DTT4WRNG\n";  // the name field ends after eight characters
  p += Point("050316", "1.0", "0.5", false, "30.0");
  p += "1 RESIDUAL SUMMARY BY MEASUREMENT TYPE FOLLOWS\n GLOBAL ITERATION 2 TOTALS\n";
  // The measurement name is found by its column, 96, while the numbers in front are separated by
  // blanks. The fifth of them, 40, is expected in v5.
  p += LineScODPrintout().at(0, "0").at(2, "1001 11 0.1 1.0 40 0.2 1.1").at(96, "2W RANGE").str();
  p += "0 TOTAL NUMBER OF OBSERVATIONS = 1000\n";
  p += "NUMBER OF WEIGHTED OBSERVATIONS = 990 WEIGHTED RMS = 1.02\n";
  p += " FAILED\n0Normal end\n";
  QoTODScenario* sc = Sc();
  // There is no earlier iteration in this printout, so this starting value is what the first one
  // must report as its previous weighted RMS.
  sc->arcIRMS = 200.0;
  int32_t normal = 0, error = 0;
  KELMXPReadPrintout(p, sc, &normal, &error);
  EXPECT_EQ(error, 0);
  // A normal end of the program is independent of convergence: the text says FAILED and still
  // closes with "Normal end".
  EXPECT_EQ(normal, 1);
  const auto est = All<QoTODEstimate>(sc->estimates);
  ASSERT_EQ(est.size(), 4u);
  EXPECT_EQ(est[0]->paramName, "Latitude");
  EXPECT_EQ(est[0]->objectName, "f11");
  EXPECT_EQ(est[0]->globalIter, 2);
  EXPECT_EQ(est[1]->paramName, "X Position");
  // Taken from the estimate's third line. The 6999.0 and 7001.0 of the second line must not end up
  // here.
  EXPECT_EQ(est[1]->finalValue, 7000500.25);
  EXPECT_EQ(est[1]->arcIter, 3);
  EXPECT_EQ(est[1]->objectName, "s1");
  EXPECT_EQ(est[2]->paramName, "CD") << "after a continued page";
  EXPECT_EQ(est[3]->paramName, "Meas Bias");
  EXPECT_EQ(est[3]->measCode, 51);
  // Pass 1 comes from the last four digits of 0510001, and code 51 from the first three.
  EXPECT_EQ(est[3]->pass, 1);
  EXPECT_EQ(est[3]->leadingInt, 4);
  EXPECT_EQ(est[3]->value1, 20.0);
  EXPECT_EQ(est[3]->finalValue, 19.5);
  const auto res = All<QoTODResidBlock>(sc->residuals);
  ASSERT_EQ(res.size(), 3u);
  // sorted by code: 51, then the exact ten-character name 81, then the eight-character one (100)
  EXPECT_EQ(res[0]->measCode, 51);
  EXPECT_EQ(res[1]->measCode, 81);
  EXPECT_EQ(res[2]->measCode, 100);
  ASSERT_EQ(res[0]->points.size(), 2u);
  const QoTODResidObs &a = res[0]->points[0], &b = res[0]->points[1];
  // A range is printed in kilometres and kept in metres: 1234.5 becomes 1234500.
  EXPECT_EQ(a.observed, 1234500.0);
  EXPECT_EQ(b.residual, 1e+99) << "asterisks";
  EXPECT_TRUE(b.edited);
  // Elevation is printed in degrees and kept in radians.
  EXPECT_NEAR(a.elevation, 12.0 * 0.017453292519943295, 1e-15);
  // a two-digit 99 and a four-digit 2005: six years apart, and 05 is 2005
  EXPECT_NEAR(b.time - a.time, (365.0 * 6 + 2) * 86400.0, 1.0);
  // The first block's second point has the date 20050315 and this one 050315, so equal times show
  // that both spellings give the same day. The six years before it include two leap days, 2000 and
  // 2004.
  EXPECT_NEAR(res[1]->points[0].time, b.time, 1e-6);
  const auto sum = All<QoTODResidSumm>(sc->residualSumms);
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_EQ(sum[0]->measCode, 51);
  EXPECT_EQ(sum[0]->v5, 40);
  const auto it = All<QoTODConvIter>(sc->iterations);
  ASSERT_EQ(it.size(), 1u);
  EXPECT_EQ(it[0]->kind, 0);
  EXPECT_EQ(it[0]->wrms, 1.02);
  // The value set in arcIRMS before the read, since no iteration came before this one.
  EXPECT_EQ(it[0]->prevWrms, 200.0);
  EXPECT_EQ(it[0]->totalObs, 1000);
  EXPECT_EQ(it[0]->weightedObs, 990);
  // FAILED after a global summary: not ended, not converged
  EXPECT_EQ(it[0]->ended, 0);
  EXPECT_EQ(it[0]->converged, 0);
  // The scenario's own figure follows the iteration that was read.
  EXPECT_EQ(sc->wrms, 1.02);
}

TEST_F(Printout, RefusalsAndAbnormalEnds) {
  // A refusal outranks the text's own ending: the second case closes with "Normal end" and still
  // expects normal to be 0. An unknown station gives 313 both as a global estimate and inside a
  // bias label, an unknown satellite 310.
  struct Case {
    const char* what;
    std::string text;
    int32_t normal, error;
  } cases[] = {
      {"estimates without a normal end", kParams, 0, 0},
      {"an arc estimate of a satellite not in the run",
       "1ARC 1002 PARAMETER ESTIMATES AT INNER ARC ITERATION 1 OF GLOBAL ITERATION 1\n x\n"
       "0XPOS 1002 1.0\n 1 1\n 1 0 1\n0Normal end\n",
       0, 310},
      {"a station estimate of a station not in the run",
       "1PARAMETER ESTIMATES FOR THE GLOBAL ITERATION 1\n0STA LAT 12 1\n 1 1\n 1 0 1\n", 0, 313},
      {"a bias of a station not in the run",
       "1ARC 1001 PARAMETER ESTIMATES AT INNER ARC ITERATION 1 OF GLOBAL ITERATION 1\n "
       "x\n0B0510001-00000012 1.0\n",
       0, 313},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both start at -1, so a reader that left one of them unset would fail every case.
    int32_t normal = -1, error = -1;
    KELMXPReadPrintout(c.text, Sc(), &normal, &error);
    EXPECT_EQ(normal, c.normal);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
