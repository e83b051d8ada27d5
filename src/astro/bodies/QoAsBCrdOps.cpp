// The 1950-based angles: polynomials in days from B1950.0 and a nutation series.
#include "astro/bodies/QoAsBCrdOps.h"

#include <cmath>

#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtError.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsBCrdOps";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPerCentury = 2.7378507871321012e-05;  // 1 / 36525

// c0 c1 c2 c3 (degrees, d in days from B1950.0), As Bs (longitude), Ac Bc (obliquity),
// degrees and degrees per Julian century. Only the first four rows and the last are held;
// rows 5 to 68 are missing and stand as zeros. Without them the nutation in longitude is
// off by up to about 1.7e-6 rad (0.35"), the obliquity by up to 4e-7 rad, and the B1950
// true-of-date and Earth-fixed frames lose as much.
struct Row {
  int index;  // 0-based row of the series
  double v[8];
};
constexpr Row kKnown[] = {
    {0,
     {12.11684352, -0.0529538653, 1.5595e-12, 4.6e-20, -0.004789274, -4.825e-06, 0.00255846,
      2.52e-07}},
    {1,
     {200.01154773, 1.9712946873, 4.5354e-13, 2.8e-20, -0.000353601, -3.6e-08, 0.000153348,
      -8e-08}},
    {2, {24.23368705, -0.1059077306, 3.119e-12, 9.2e-20, 5.80002e-05, 5e-09, -2.5105e-05, 1.1e-08}},
    {3,
     {126.73383654, 26.3527929915, -1.6941e-12, 1.06e-19, -5.6586e-05, -5e-09, 2.4548e-05,
      -1.4e-08}},
    {68, {50.32820349, 65.5477710863, 1.9024e-11, 9.91e-19, -5.5e-08, 0, 0, 0}},
};

struct Table {
  double r[QO_AS_NUT1950_ROWS][8];
};
constexpr Table MakeTable() {
  Table t{};
  for (const Row& k : kKnown)
    for (int j = 0; j < 8; ++j) t.r[k.index][j] = k.v[j];
  return t;
}
constexpr Table kTable = MakeTable();

int32_t Clamp(int32_t terms, int line) {
  if (terms >= 1 && terms <= QO_AS_NUT1950_ROWS) return terms;
  QoErr e;
  QoUtErrorPost(QO_AS_ERR_NUT_TERMS, kSrc, line, 0, e);
  return terms < 1 ? 1 : QO_AS_NUT1950_ROWS;
}

double Series(double jd, int32_t terms, int col) {
  double d = jd - QO_AS_B1950_JD;
  double sum = 0;
  for (int32_t i = 0; i < terms; ++i) {
    const double* r = kTable.r[i];
    double arg = ((r[3] * d + r[2]) * d + r[1]) * d + r[0];
    double amp = r[col] + r[col + 1] * d * kPerCentury;
    sum += amp * (col == 4 ? std::sin(arg * kDegToRad) : std::cos(arg * kDegToRad));
  }
  return sum * kDegToRad;
}

double MidnightDays(double jd) {
  QoErr e;
  return QoUtDateJDToMidnight(jd, e) - QO_AS_B1950_JD;
}

}  // namespace

double QoAsMeanObliquity1950(double jd, QoErr& err) {
  err = 0;
  double d0 = MidnightDays(jd);
  return 0.409206191613 + d0 * (-6.21867793804e-09 + d0 * (-1.15748e-17 + d0 * 1.8008307e-22));
}

double QoAsSidereal1950Midnight(double jd, QoErr& err) {
  err = 0;
  double d0 = MidnightDays(jd);
  return 1.74533100202 + d0 * (0.01720279145097 + d0 * 5.0641e-15);
}

double QoAsNutationLongitude1950(double jd, int32_t terms, QoErr& err) {
  err = 0;
  int32_t n = Clamp(terms, __LINE__);
  if (n != terms) err = QO_AS_ERR_NUT_TERMS;
  return Series(jd, n, 4);
}

double QoAsNutationObliquity1950(double jd, int32_t terms, QoErr& err) {
  err = 0;
  int32_t n = Clamp(terms, __LINE__);
  if (n != terms) err = QO_AS_ERR_NUT_TERMS;
  return Series(jd, n, 6);
}

double QoAsTrueObliquity1950(double jd, int32_t terms, QoErr& err) {
  err = 0;
  int32_t n = Clamp(terms, __LINE__);
  QoErr e;
  double v = QoAsNutationObliquity1950(jd, n, e);
  return v + QoAsMeanObliquity1950(jd, err);
}
