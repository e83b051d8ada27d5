/*
 * Runs the orbit lifetime computation and supplies the date and arithmetic helpers it shares with
 * the force routines. The inputs are turned into centimetre and gram units with lengths in Earth
 * radii and kept in one shared state. The main loop then has the rates filled in, moves the
 * elements on by several orbits and records the result, until perigee reaches the decay height,
 * the orbit limit is used up, the caller cancels or the flux table runs out. Clearing the state,
 * loading the flux and setting the inputs must happen in that order.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/propagators/lifetime/QoVeLt.h"
#include "core/QoMMem.h"

namespace {

// The single working state of the computation. Two runs at the same time would overwrite each
// other.
QoTVeLtState g_state;
const QoTVeLtProgress* g_progress = nullptr;
bool g_running = false;

// Nine Gauss points on [0, 1]: the centre and four pairs symmetric about 0.5. Each must keep its
// index in step with kGaussW, whose weights add up to 1.
constexpr double kGaussX[9] = {0.5,         0.662126711,  0.337873288, 0.806685716, 0.193314283,
                               0.918015553, 0.0819844463, 0.984080119, 0.0159198802};
constexpr double kGaussW[9] = {0.165119677,  0.156173538,  0.156173538,  0.130305348, 0.130305348,
                               0.0903240803, 0.0903240803, 0.0406371941, 0.0406371941};
// Densities in g/cm3 at the 22 heights of the low-altitude table, starting with 0.001225 at the
// ground.
constexpr double kLowRho[22] = {
    0.001225,   0.00041351, 8.891e-05,  1.841e-05,  3.9957e-06, 1.0269e-06, 3.0968e-07, 2.4071e-07,
    1.8605e-07, 1.4296e-07, 1.0917e-07, 8.2829e-08, 6.2374e-08, 4.6386e-08, 3.4311e-08, 2.5239e-08,
    1.8458e-08, 1.3418e-08, 9.694e-09,  6.958e-09,  4.875e-09,  3.416e-09};

// Keeps i off 0 and pi, where the node and inclination rates divide by sin i, moving it
// inward so that it stays within [0, pi].
double GuardInc(double i) {
  constexpr double kMin = 1.7454e-6;
  // k is the nearest multiple of pi. An inclination of 0 becomes 1.7454e-6, and pi becomes pi less
  // that amount.
  const double k = std::round(i / M_PI);
  const double d = i - k * M_PI;
  if (std::fabs(d) >= kMin) return i;
  return k <= 0.0 ? k * M_PI + kMin : k * M_PI - kMin;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so a leap day falls at the end of the year and the month formula
  // needs no leap case.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080
  // - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t* year, int32_t* month, int32_t* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of the day count before dividing by 365, so the last day of a leap
  // year does not spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  *month = static_cast<int32_t>(m);
  *day = static_cast<int32_t>(d);
}

void ProgressUpdate(double percent, const char* message, QoWord handle, QoErr& state) {
  if (g_progress && g_progress->update) g_progress->update(percent, message, handle, state);
}

}  // namespace

QoTVeLtState& QoVeLtGetState() { return g_state; }
void QoVeLtSetProgress(const QoTVeLtProgress* progress) { g_progress = progress; }
bool QoVeLtRunning() { return g_running; }

// The result has the sign of x: -7 by 3 gives -1. Callers that need a positive angle add a turn. y
// must not be zero.
double QoVeLtDmod(double x, double y) { return x - std::trunc(x / y) * y; }
// A zero b counts as positive, so the sign is never lost to a factor of 0.
double QoVeLtSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }
double QoVeLtMax(double a, double b) { return a > b ? a : b; }
double QoVeLtMin(double a, double b) { return a < b ? a : b; }
double QoVeLtIntPow(double a, int32_t b) {
  double r = 1.0;
  const bool neg = b < 0;
  // Counts in 64 bits, because negating the lowest 32-bit value would overflow.
  for (int64_t k = neg ? -int64_t{b} : b; k > 0; --k) r *= a;
  return neg ? 1.0 / r : r;
}

// The calendar lookup uses the first of the month and adds the day as a plain number, so a
// fractional day works. Year and month are cut to integers.
double QoVeLtDateToJd(double year, double month, double day, double hour, double minute,
                      double second) {
  const int64_t days = DaysFromCivil(static_cast<int64_t>(year), static_cast<int64_t>(month), 1);
  const double f = hour / 24.0 + minute / 1440.0 + second / 86400.0;
  return 2440587.5 + static_cast<double>(days) + (day - 1.0) + f;
}

void QoVeLtJdToDate(double jd, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                    int32_t* minute, double* second) {
  const double t = jd - 2440587.5;
  double whole = std::floor(t);
  double secs = (t - whole) * 86400.0;
  // Just below a whole day, t - whole can round up to 1.0 and give 86400 seconds. The day is then
  // carried, so hour 24 does not appear.
  if (secs >= 86400.0) {
    secs -= 86400.0;
    whole += 1.0;
  }
  CivilFromDays(static_cast<int64_t>(whole), year, month, day);
  const int32_t h = static_cast<int32_t>(secs / 3600.0);
  secs -= 3600.0 * h;
  const int32_t m = static_cast<int32_t>(secs / 60.0);
  secs -= 60.0 * m;
  *hour = h;
  *minute = m;
  *second = secs < 0.0 ? 0.0 : secs;
}

// Clears the entire state, including any flux rows, so the flux must be loaded afterwards. A null
// body selects built-in Earth values.
void QoVeLtInitState(const QoTAsCentBody* body, double decayAlt) {
  QoTVeLtState& s = g_state;
  std::memset(&s, 0, sizeof s);
  s.orbitLimit = 2;
  s.orbitsPerStep = 1;
  s.quadArcs = 6;
  s.pi = M_PI;
  s.twoPi = 2.0 * M_PI;
  s.deg2rad = M_PI / 180.0;
  s.cosEps = std::cos(0.40918214568748384);
  s.sinEps = std::sin(0.40918214568748384);
  QoErr e = 0;
  // From m3/s2 to cm3/s2; R is likewise in cm.
  s.gm = (body ? QoAsCbGetGm(body, e) : 3.986004418e14) * 1.0e6;
  s.R = (body ? QoAsCbGetRefDistance(body, e) : 6378137.0) * 100.0;
  // Period in days of a circular orbit of radius R. Multiplying by a to the power 1.5, with a in
  // radii, gives other periods.
  s.P1 = 2.0 * M_PI * std::sqrt(s.R * s.R * s.R / s.gm) / 86400.0;
  s.j2x15 = 0.00162327;
  s.psun = 4.5e-5;
  s.c3 = 2.27e-6;
  s.c4 = 9.2e-6;
  s.c5 = 2.6e-7;
  s.hd = decayAlt * 100.0 / s.R;
  for (int k = 0; k < 9; ++k) {
    s.gaussX[k] = kGaussX[k];
    s.gaussW[k] = kGaussW[k];
  }
  // Logarithms, because the density routine interpolates in ln(rho).
  for (int k = 0; k < 22; ++k) s.lowLnRho[k] = std::log(kLowRho[k]);
}

// Needs s.R and s.gm, so QoVeLtInitState must have run. Lengths come in metres, masses in kg and
// angles in radians.
void QoVeLtSetInputs(double semiParameter, double ecc, double argPer, double node, double inc,
                     int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                     double second, int32_t orbitLimit, int32_t orbitsPerStep, int32_t quadArcs,
                     int32_t fluxOption, int32_t gravityOption, double reflectCoef, double sunArea,
                     double mass, double dragCoef, double dragArea, int32_t rotatingAtm,
                     int32_t gammaOption) {
  QoTVeLtState& s = g_state;
  s.p = semiParameter * 100.0 / s.R;
  // The rates divide by e, so a circular orbit gets a tiny eccentricity.
  s.e = ecc < 1.0e-8 ? 1.0e-8 : ecc;
  s.w = argPer;
  s.O = node;
  s.i = GuardInc(inc);
  s.orbitLimit = orbitLimit;
  // a step of no orbits or no arcs would never advance
  s.orbitsPerStep = orbitsPerStep < 1 ? 1 : orbitsPerStep;
  s.quadArcs = quadArcs < 1 ? 1 : quadArcs;
  s.fluxOption = fluxOption;
  s.gravityOption = gravityOption;
  // Area over mass in cm2/g. 10 m2, a coefficient of 1.5 and 1000 kg give 0.15. The mass must not
  // be zero.
  s.csr = sunArea * 1.0e4 * reflectCoef / (mass * 1000.0);
  // Contains the factor one half of the drag law: 10 m2, a coefficient of 2.2 and 1000 kg give
  // 0.11.
  s.B = dragArea * 1.0e4 * dragCoef / (2.0 * mass * 1000.0);
  s.rotatingAtm = rotatingAtm ? 1.0 : 0.0;
  s.gamma = gammaOption ? 1.0 : 0.0;
  const double jd = QoVeLtDateToJd(year, month, day, hour, minute, second);
  s.T = jd - 2436203.5;
  std::memset(s.rates, 0, sizeof s.rates);
  // Reads s.T, so it has to follow the line that sets it.
  s.sunLon = QoVeLtSunLongitude();
  s.ome2 = 1.0 - s.e * s.e;
  s.a = s.p / s.ome2;
  s.P1 = 2.0 * M_PI * std::sqrt(s.R / s.gm) * s.R / 86400.0;
  s.hp = (1.0 - s.e) * s.a - 1.0;
  s.period = s.a * std::sqrt(s.a) * s.P1;
}

// Sun's ecliptic longitude from its mean longitude and two correction terms in the mean anomaly,
// returned within one turn from 0.
double QoVeLtSunLongitude() {
  const QoTVeLtState& s = g_state;
  const double d2r = M_PI / 180.0;
  const double M = (356.93904 + 0.98560027 * s.T) * d2r;
  double L =
      (279.1571 + 0.9856473 * s.T + 1.91953 * std::sin(M) + 0.02009 * std::sin(2.0 * M)) * d2r;
  if (L < 0.0)
    L = QoVeLtDmod(L, 2.0 * M_PI) + 2.0 * M_PI;
  else if (L >= 2.0 * M_PI)
    L = QoVeLtDmod(L, 2.0 * M_PI);
  return L;
}

// Adds the five rate rows and moves the elements on by orbitsPerStep orbits. If the semi-major
// axis changes too fast, or perigee would fall to the decay height, it retries with one orbit
// fewer, always from the saved starting values. One orbit is accepted whatever comes out, so the
// loop ends. The shortened step stays in force for later calls.
void QoVeLtAdvance() {
  QoTVeLtState& s = g_state;
  double d[5] = {0, 0, 0, 0, 0};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) d[c] += s.rates[r][c];
  const double p0 = s.p, e0 = s.e, w0 = s.w, O0 = s.O, i0 = s.i, T0 = s.T;
  if (p0 / (1.0 + e0) - 1.0 < s.hd) return;
  double k = s.orbitsPerStep;
  s.p = p0 + k * d[QO_LT_P];
  s.e = e0 + k * d[QO_LT_E];
  // The limit is 0.0004 radii per orbit, about 2.5 km for the Earth.
  bool reduce = std::fabs(s.p / (1.0 - s.e * s.e) - s.a) > 0.0004 * k;
  for (;;) {
    if (reduce) {
      s.orbitsPerStep -= 1;
      if (s.orbitsPerStep < 1) {
        s.orbitsPerStep = 1;
      } else {
        k = s.orbitsPerStep;
        s.p = p0 + k * d[QO_LT_P];
        s.e = e0 + k * d[QO_LT_E];
      }
    }
    s.w = w0 + k * d[QO_LT_W];
    s.O = O0 + k * d[QO_LT_O];
    s.i = i0 + k * d[QO_LT_I];
    if (s.e < 1.0e-8) s.e = 1.0e-8;
    for (double* ang : {&s.w, &s.i, &s.O}) {
      if (*ang < 0.0) *ang = QoVeLtDmod(*ang, s.twoPi) + s.twoPi;
      *ang = QoVeLtDmod(*ang, s.twoPi);
    }
    // Comes after the wrap, which can itself bring the inclination to zero.
    s.i = GuardInc(s.i);
    // Each try has moved s.T, so it is reset before the Sun's longitude is taken at the start of
    // the step.
    s.T = T0;
    s.sunLon = QoVeLtSunLongitude();
    s.ome2 = 1.0 - s.e * s.e;
    const double anew = s.p / s.ome2;
    // The period uses the mean of the old and new semi-major axis. s.a keeps the old value until a
    // try is accepted.
    double am = (anew + s.a) / 2.0;
    if (am < 0.0) am = 0.0;
    s.period = am * std::sqrt(am) * s.P1;
    s.T = T0 + k * s.period;
    s.hp = (1.0 - s.e) * anew - 1.0;
    if ((s.hp > s.hd || k == 1.0) && (std::fabs(anew - s.a) <= 0.0004 * k || k == 1.0)) {
      s.a = anew;
      return;
    }
    reduce = true;
  }
}

// Reports one of several endings through statusOut: decayed, already at decay height, no decay
// within the limit, cancelled, or the failure code of the drag step. The epoch and lifetime are
// zero unless decay was found. Records added to history belong to the list afterwards.
void QoVeLtCompute(uint32_t* orbitOut, double* decayEpochOut, double* lifetimeOut, QoTList* history,
                   double semiParameter, double ecc, double argPer, double node, double inc,
                   int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   double second, int32_t orbitLimit, int32_t orbitsPerStep, int32_t quadArcs,
                   int32_t fluxOption, int32_t gravityOption, double reflectCoef, double sunArea,
                   double mass, double dragCoef, double dragArea, int32_t rotatingAtm,
                   int32_t gammaOption, const QoTVeLtFluxTable* flux, double initialTime,
                   double decayAlt, const QoTAsCentBody* body, uint32_t* statusOut) {
  QoTVeLtState& s = g_state;
  g_running = true;
  QoVeLtInitState(body, decayAlt);
  if (flux) QoVeLtLoadFlux(fluxOption, flux);
  QoVeLtSetInputs(semiParameter, ecc, argPer, node, inc, year, month, day, hour, minute, second,
                  orbitLimit, orbitsPerStep, quadArcs, fluxOption, gravityOption, reflectCoef,
                  sunArea, mass, dragCoef, dragArea, rotatingAtm, gammaOption);

  QoErr pst = 0;
  QoWord handle = 0;
  if (g_progress && g_progress->begin) handle = g_progress->begin("Lifetime Processing", 0, pst);
  pst = 0;
  ProgressUpdate(0.0, "Lifetime Processing", handle, pst);
  // The progress callback asks for a stop by setting 1001. pst is cleared before each update, so
  // an older code is not mistaken for a request.
  bool cancelled = pst == 1001;
  const double p0m = s.p * s.R / 100.0;
  const double ip = s.p, ie = s.e, ii = s.i, iw = s.w, iO = s.O;
  s.orbit = -1;
  int32_t passes = 0;
  int32_t lastComputed = 0;
  double Tref = -1.0;
  bool firstPending = true;
  int32_t stepStatus = 0;
  double bar = 1.0;
  QoErr e = 0;

  // A limit of 2 allows three passes, orbits 0, 1 and 2, because the count starts at 0. A negative
  // limit skips the loop.
  if (s.orbitLimit >= 0) {
    do {
      if (s.hp <= s.hd || cancelled || stepStatus != 0) break;
      ++passes;
      ++s.orbit;
      // Orbits are counted singly, but rates are computed once per step: with a step of 5, at
      // orbits 0, 5 and 10. Counting from lastComputed keeps this right when the step shrinks. The
      // continue still goes through the loop's limit test.
      if ((s.orbit - lastComputed) % s.orbitsPerStep != 0) continue;
      lastComputed = s.orbit;
      QoVeLtShadow();
      QoVeLtSolarPressureRates();
      QoVeLtZonalRates();
      QoVeLtLunarRates();
      QoVeLtSolarRates();
      stepStatus = QoVeLtDragRates();
      if (stepStatus != 0) break;
      QoVeLtAdvance();
      // The first advance sets the reference time and then puts the input elements back, so the
      // first record shows those elements at initialTime.
      if (firstPending) {
        Tref = s.T;
        s.p = ip;
        s.e = ie;
        s.i = ii;
        s.w = iw;
        s.O = iO;
        firstPending = false;
      }
      auto* rec = QoMMemNew<QoTVeLtRecord>(e);
      if (rec) {
        rec->time = initialTime + (s.T - Tref) * 86400.0;
        rec->sma = s.p * s.R / (100.0 * (1.0 - s.e * s.e));
        rec->ecc = s.e;
        rec->inc = s.i;
        rec->argPer = s.w;
        rec->node = s.O;
        rec->orbit = s.orbit;
        // Without a list the record has no owner and is freed at once.
        if (history)
          QoUtListAddEntry(rec, history, e);
        else
          QoMMemFree(rec, e);
      }
      // the bar follows the fall of the semi-parameter towards 6503 km
      const double pm = s.p * s.R / 100.0;
      double x = p0m != 6503000.0 ? (p0m - pm) / (p0m - 6503000.0) * 100.0 : 100.0;
      // Written as a negated test so that NaN also becomes 1. The logarithm then maps 1 to 100
      // onto a bar from 1 to 100, as 21.4976 * ln(100) = 99.
      if (!(x >= 1.0)) x = 1.0;
      if (x > 100.0) x = 100.0;
      const double b = 1.0 + std::trunc(21.4975768542 * std::log(x));
      // The bar does not move back when the semi-parameter rises for a while.
      if (b > bar) bar = b;
      char msg[96];
      const double pct = s.orbitLimit > 0 ? 100.0 * s.orbit / s.orbitLimit : 100.0;
      std::snprintf(msg, sizeof msg, "Lifetime Processing (%.1f%% of limit)", pct);
      pst = 0;
      ProgressUpdate(bar, msg, handle, pst);
      if (pst == 1001) cancelled = true;
    } while (passes <= s.orbitLimit);
  }
  if (g_progress && g_progress->end) g_progress->end(handle);

  uint32_t status;
  if (s.hp <= s.hd && !cancelled && stepStatus == 0) {
    if (Tref < 0.0 || s.orbit == 0) {
      *orbitOut = 0;
      *decayEpochOut = 0.0;
      *lifetimeOut = 0.0;
      status = QO_LT_AT_DECAY;
    } else {
      int32_t n = history ? QoUtListNumEntries(history, e) : 0;
      // The last record was made after perigee had reached the decay height, so it is dropped and
      // the one before gives the decay epoch. Lists of one or two records are left as they are.
      if (n > 2) {
        QoUtListDeleteNthEntry(n, history, e);
        --n;
      }
      // With no list or no records, the epoch falls back to initialTime and the orbit to the
      // running count.
      const auto* last =
          n > 0 ? static_cast<const QoTVeLtRecord*>(QoUtListGetNthEntry(n, history, e)) : nullptr;
      *decayEpochOut = last ? last->time : initialTime;
      *lifetimeOut = *decayEpochOut - initialTime;
      *orbitOut = static_cast<uint32_t>(last ? last->orbit : s.orbit);
      status = QO_LT_DECAYED;
    }
  } else {
    *decayEpochOut = 0.0;
    *lifetimeOut = 0.0;
    *orbitOut = static_cast<uint32_t>(s.orbit);
    // A cancel request takes precedence over a failed step, and the orbit limit is reported when
    // neither applies.
    status = cancelled         ? QO_LT_CANCELLED
             : stepStatus != 0 ? static_cast<uint32_t>(stepStatus)
                               : QO_LT_NO_DECAY;
  }
  *statusOut = status;
  g_running = false;
}
