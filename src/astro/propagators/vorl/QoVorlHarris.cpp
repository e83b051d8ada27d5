// The Harris-Priester atmosphere in ten solar-flux levels, and the monthly solar flux used
// when no F10.7 is configured.
//
// The values given with the model are every level's densities at 0, 20 and 40 km and levels
// 0 and 9 at 920, 960 and 1000 km; every other entry of every level is the published table
// for mean solar activity (QoVorlHarrisMean.inc), and heights that table skips (60, 80 and
// 110 km) lie on the exponential between their neighbours, as the model interpolates. A
// level with such entries says so through QoVorlHarrisPriesterMeanFilled. Of the flux table
// only the first five months are at hand: a month without a value takes the mean level and
// says so through QoVorlHarrisPriesterHasData.
#include <cmath>
#include <limits>

#include "astro/propagators/vorl/QoVorl.h"

namespace {

#include "astro/propagators/vorl/QoVorlHarrisMean.inc"

constexpr int kLevels = 10;
constexpr int kHeights = 56;
constexpr double kNa = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kThreshold[kLevels] = {65, 75, 100, 125, 150, 175, 200, 225, 250, 275};
constexpr double kHeightKm[kHeights] = {
    0,   20,  40,  60,  80,  100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230,
    240, 250, 260, 270, 280, 290, 300, 320, 340, 360, 380, 400, 420, 440, 460, 480, 500, 520, 540,
    560, 580, 600, 620, 640, 660, 680, 700, 720, 740, 760, 780, 800, 840, 880, 920, 960, 1000};
constexpr double kBelow = 1000.0;  // kg/m^3 below the first height
constexpr double kLagDeg = 30.0;
constexpr double kExponent = 6.0;

// Densities in 1e-9 kg/m^3, per level: minimum then maximum.
double g_min[kLevels][kHeights], g_max[kLevels][kHeights];
double g_h[kHeights];
double g_cosLag = 0, g_sinLag = 0, g_halfExp = 0;
bool g_ready = false;
int32_t g_level = 0, g_index = 0;
bool g_hasData = true;
bool g_filled[kLevels] = {};

// Fills the entries of a level that have no value: from the mean-activity table at its
// heights, then the rest on the exponential between the nearest heights with values.
void FillFromMean(double* lo, double* hi, bool& filled) {
  for (int i = 0; i < kHeights; ++i) {
    if (!std::isnan(lo[i])) continue;
    for (int k = 0; k < kMeanRows; ++k)
      if (kMeanTable[k][0] == kHeightKm[i]) {
        lo[i] = kMeanTable[k][1] * 1e9;
        hi[i] = kMeanTable[k][2] * 1e9;
        filled = true;
      }
  }
  for (int i = 1; i < kHeights - 1; ++i) {
    if (!std::isnan(lo[i])) continue;
    int a = i - 1, b = i + 1;
    while (b < kHeights && std::isnan(lo[b])) ++b;
    if (b == kHeights) break;
    const double f = (kHeightKm[i] - kHeightKm[a]) / (kHeightKm[b] - kHeightKm[a]);
    lo[i] = lo[a] * std::pow(lo[b] / lo[a], f);
    hi[i] = hi[a] * std::pow(hi[b] / hi[a], f);
    filled = true;
  }
}

void Build() {
  for (int l = 0; l < kLevels; ++l)
    for (int i = 0; i < kHeights; ++i) g_min[l][i] = g_max[l][i] = kNa;
  for (int l = 0; l < kLevels; ++l) {
    const double low[3] = {1225000000.0, 88910000.0, 3995700.0};
    for (int i = 0; i < 3; ++i) g_min[l][i] = g_max[l][i] = low[i];
  }
  const double min0[3] = {1.05e-06, 8.95e-07, 7.79e-07}, max0[3] = {3e-06, 2.26e-06, 1.74e-06};
  const double min9[3] = {2.52e-05, 1.834e-05, 1.403e-05},
               max9[3] = {0.0002211, 0.0001652, 0.000125};
  for (int i = 0; i < 3; ++i) {
    g_min[0][53 + i] = min0[i];
    g_max[0][53 + i] = max0[i];
    g_min[9][53 + i] = min9[i];
    g_max[9][53 + i] = max9[i];
  }
  for (int l = 0; l < kLevels; ++l) FillFromMean(g_min[l], g_max[l], g_filled[l]);
  // to metres and kg/m^3
  for (int i = 0; i < kHeights; ++i) g_h[i] = kHeightKm[i] * 1000.0;
  for (int l = 0; l < kLevels; ++l)
    for (int i = 0; i < kHeights; ++i) {
      g_min[l][i] *= 1e-9;
      g_max[l][i] *= 1e-9;
    }
  g_halfExp = kExponent / 2;
  g_cosLag = std::cos(kLagDeg * 0.017453292519943295);
  g_sinLag = std::sin(kLagDeg * 0.017453292519943295);
  g_ready = true;
}

double Interp(const double* table, int i, double f) {
  return table[i] * std::pow(table[i + 1] / table[i], f);
}

// Months: Julian day number at which each starts, and its F10.7.
struct Month {
  int32_t day;
  int32_t flux;
};
constexpr Month kMonths[] = {
    {2432551, 0}, {2432582, 156}, {2432611, 134}, {2432642, 136}, {2432672, 208}};
constexpr int kMonthRows = sizeof kMonths / sizeof kMonths[0];
constexpr int kFullRows = 521;
constexpr double kMeanMonth = 30.436875;
constexpr double kCycle = 12097.0;

}  // namespace

double QoVorlMonthlyFlux(double t1970) {
  double day = std::floor(t1970 / 86400.0) + 2440588.0;
  const double first = kMonths[0].day, last = kMonths[kMonthRows - 1].day;
  if (kMonthRows == kFullRows) {
    while (day > last) day -= kCycle;
    while (day <= first) day += kCycle;
  } else if (day > last || day < first) {
    return 0.0;  // a month the shipped rows do not hold
  }
  int r = int(std::trunc((day - first - 1) / kMeanMonth));
  if (r < 0) r = 0;
  if (r >= kMonthRows) r = kMonthRows - 1;
  while (r > 0 && kMonths[r - 1].day >= day) --r;
  while (r < kMonthRows - 1 && kMonths[r].day < day) ++r;
  return kMonths[r].flux;
}

double QoVorlHarrisPriester(const double* r, double h, const double* sun, double t1970,
                            int32_t f107) {
  if (!g_ready) Build();
  g_hasData = true;
  double flux = f107;
  if (f107 < 1) {
    flux = QoVorlMonthlyFlux(t1970);
    if (flux < 1) {
      g_hasData = false;  // no month value: the mean level serves
      flux = 150;
    }
  }
  int l = g_level;
  while (l > 0 && kThreshold[l] > flux) --l;
  while (l < kLevels - 1 && kThreshold[l + 1] <= flux) ++l;
  g_level = l;
  if (h < g_h[0]) return kBelow;
  if (h >= g_h[kHeights - 1]) return 0.0;
  int i = g_index;
  if (i < 0 || i >= kHeights - 1) i = 0;
  while (i > 0 && g_h[i] > h) --i;
  while (i < kHeights - 2 && g_h[i + 1] <= h) ++i;
  g_index = i;
  const double f = (h - g_h[i]) / (g_h[i + 1] - g_h[i]);
  const double lo = Interp(g_min[l], i, f), hi = Interp(g_max[l], i, f);
  if (std::isnan(lo) || std::isnan(hi)) {
    g_hasData = false;
    return 0.0;
  }
  const double apex[3] = {sun[0] * g_cosLag - sun[1] * g_sinLag,
                          sun[0] * g_sinLag + sun[1] * g_cosLag, sun[2]};
  const double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double cpsi = rn > 0 ? (r[0] * apex[0] + r[1] * apex[1] + r[2] * apex[2]) / rn : 0.0;
  if (cpsi >= 1) return hi;
  if (cpsi <= -1) return lo;
  return lo + (hi - lo) * std::pow((1 + cpsi) / 2, g_halfExp);
}

int32_t QoVorlHarrisPriesterLevel() { return g_level; }
bool QoVorlHarrisPriesterHasData() { return g_hasData; }
bool QoVorlHarrisPriesterMeanFilled() {
  if (!g_ready) Build();
  return g_filled[g_level];
}
