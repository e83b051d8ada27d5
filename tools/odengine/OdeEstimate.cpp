// The execution program's orbit determination: a weighted batch least-squares estimate by
// Gauss-Newton inner iterations from the cards' values, until the weighted RMS changes by
// less than a percent with every correction within its sigma, or every correction is within
// a tenth of its sigma (at most the REFSYS card's iterations). The caller repeats runs until
// the weighted RMS settles, each starting from the estimate of the last.
//
// The parameters: each satellite's state at its OD start (true equator and equinox of the
// reference date) when its VARCOV card gives it an a-priori covariance, its CD and CR when
// their cards give a sigma, and the stations' simple measurement biases (MBIAS, PBIAS, one
// a station and type) with a sigma. Partials of the state, CD and CR come from
// propagations of perturbed states, the others are exact. The a-priori covariance and
// sigmas weigh the departure from the cards' values. Measurements: two-way range and range
// rate (light time both ways; the range rate the instantaneous rate of change of the two-way
// light-time range at the time of reception, as a Doppler tracker measures it; the delays of
// the DELAY cards added to the range) and azimuth and elevation (one-way light time, no
// refraction), from stations fixed on the Earth, whose orientation follows the Earth
// orientation table (UT1 - UTC, polar motion). Editing: below the station's ELCUTOFF, and
// beyond ArcEdSigMult times the weighted RMS of the last inner iteration (ArcIRMS at the
// first).
//
// Parameters the cards ask to estimate that this engine holds at their card values (station
// positions, the gravitational parameter, scale and time biases, accelerations) and the
// measurements of stations without a station card are named in the printout's warnings.
//
// Written: the run printout (the summary, the estimates, the residuals, in the layouts the
// system's reader takes), the trajectory file of each ORBFIL unit from the new estimate,
// and, with an SMATRX card, the covariance file of all parameters.
#include "OdeEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "time/QoUtDate.h"

namespace ode {

namespace {

constexpr double kC = 299792458.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kArcsec = kDeg / 3600.0;
constexpr double kGrid = 60.0;  // s, the step of the propagated grid the measurements read
constexpr double kMargin = 600.0;

struct Station {
  long id = 0;
  std::string name;
  double rf[3] = {0, 0, 0};  // Earth-fixed, m
  double up[3], east[3], north[3];
  double elCut = 0;  // rad
  double delay = 0;  // s
};

struct Satellite {
  long id = 0;
  double area = 0, mass = 0;
  double cd = 0, cr = 0, cdSigma = 0, crSigma = 0;
  bool drag = false, srp = false;
  bool hasEpoch = false, hasState = false;
  double epoch = 0, start = 0, stop = 0;
  double x[6] = {0, 0, 0, 0, 0, 0};  // true of the reference date, at the epoch
  double cov[21] = {0};
  double delay = 0;
  long orbUnit = 0;
  double orbStart = 0, orbStop = 0, orbStep = 0;
  bool hasOrb = false;
  int stateParam = -1, cdParam = -1, crParam = -1;
  // the grid of the nominal trajectory, J2000
  double gridStart = 0;
  std::vector<double> pos, vel;
};

struct Bias {
  long sta = 0, code = 0, pass = 0;
  int kind = 0;
  double value = 0, sigma = 0;
  int param = -1;
};

struct SigmaCard {
  long sta = 0, code = 0, sat = 0;
  double sigma = 0;
};

struct Obs {
  Measurement m;
  int sta = -1, sat = -1;
  double sigma = 0;
  double computed = 0, residual = 0;
  double elevation = 0, azimuth = 0;
  bool below = false, edited = false;
  std::vector<double> h;  // partials, one per parameter
};

struct Param {
  std::string kind;  // "STATE", "CD", "CR", "BIAS"
  int owner = 0;     // satellite index, or bias index
  int component = 0;
  double value = 0, apriori = 0, sigma = 0;  // sigma 0: no a-priori weight
  double code = 0;                           // its covariance-file code
  double before = 0;                         // the value before the last correction
};

// A trajectory grid: Lagrange interpolation of ten points about the time.
void Interpolate(const Satellite& s, const std::vector<double>& pos, const std::vector<double>& vel,
                 double t, double* r, double* v) {
  const int n = int(pos.size() / 3);
  const double u = (t - s.gridStart) / kGrid;
  int i0 = int(std::floor(u)) - 4;
  i0 = std::max(0, std::min(i0, n - 10));
  double w[10];
  for (int i = 0; i < 10; ++i) {
    double p = 1;
    for (int j = 0; j < 10; ++j)
      if (j != i) p *= (u - (i0 + j)) / double(i - j);
    w[i] = p;
  }
  for (int c = 0; c < 3; ++c) {
    double a = 0, b = 0;
    for (int i = 0; i < 10; ++i)
      a += w[i] * pos[3 * size_t(i0 + i) + size_t(c)],
          b += w[i] * vel[3 * size_t(i0 + i) + size_t(c)];
    r[c] = a;
    v[c] = b;
  }
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The station in J2000 at t, with its velocity and acceleration: the Earth-fixed place
// through the Earth's orientation at t and half a second either side, as the orientation
// turns it (the Earth's spin, and the precession and nutation of its pole).
void StationAt(const Station& st, double t, double* r, double* v, double* a, double* i2f) {
  QoErr e = 0;
  double m[9], lo[3], hi[3];
  constexpr double h = 0.5;
  QoAsEarthInertialToFixedMtx(t - h, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
  TMul(m, st.rf, lo);
  QoAsEarthInertialToFixedMtx(t + h, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
  TMul(m, st.rf, hi);
  QoAsEarthInertialToFixedMtx(t, QO_AS_NUT80_TERMS, i2f, nullptr, nullptr, nullptr, e);
  TMul(i2f, st.rf, r);
  for (int c = 0; c < 3; ++c) {
    v[c] = (hi[c] - lo[c]) / (2 * h);
    a[c] = (hi[c] - 2 * r[c] + lo[c]) / (h * h);
  }
}

// The measurement computed from a trajectory; false when the trajectory does not reach.
struct Computed {
  double value, elevation, azimuth;
};
Computed Model(const Obs& o, const Satellite& s, const std::vector<double>& pos,
               const std::vector<double>& vel, const Station& st, const double* R, const double* V,
               const double* A, const double* i2f) {
  double rs[3], vs[3], d[3];
  double tb = o.m.t, rho = 0;
  for (int it = 0; it < 4; ++it) {
    Interpolate(s, pos, vel, tb, rs, vs);
    for (int c = 0; c < 3; ++c) d[c] = rs[c] - R[c];
    rho = std::sqrt(Dot(d, d));
    tb = o.m.t - rho / kC;
  }
  Computed out{0, 0, 0};
  // the direction at the station, Earth-fixed, into its horizon
  double df[3];
  Mul(i2f, d, df);
  const double e = Dot(df, st.east), n = Dot(df, st.north), u = Dot(df, st.up);
  out.elevation = std::asin(u / rho);
  out.azimuth = std::atan2(e, n);
  if (out.azimuth < 0) out.azimuth += 2 * kPi;
  if (o.m.code == 17) out.value = out.azimuth;
  if (o.m.code == 18) out.value = out.elevation;
  if (o.m.code == 51 || o.m.code == 52) {
    // the up leg: the station when it sent, its place and velocity carried back over the
    // short time on its velocity and acceleration
    double rup = rho, dt = 0, du[3];
    for (int it = 0; it < 3; ++it) {
      dt = -(rho + rup) / kC;
      for (int c = 0; c < 3; ++c) du[c] = rs[c] - (R[c] + (V[c] + 0.5 * A[c] * dt) * dt);
      rup = std::sqrt(Dot(du, du));
    }
    if (o.m.code == 51) {
      out.value = 0.5 * (rho + rup) + kC * (st.delay + s.delay);
    } else {
      // What the tracker counts: the rate of change of the two-way range at the time of
      // reception t. The reflection time tb and the sending time ts move with t through
      // the light time, tb' = 1 - rho'/c and ts' = tb' - rup'/c; solving each leg's chain
      // rule for its rate gives the factors below (the mean of the legs' instantaneous
      // rates would leave out terms of rate times velocity over c, a tenth of a metre a
      // second in low orbit).
      double vt[3];
      for (int c = 0; c < 3; ++c) vt[c] = V[c] + A[c] * dt;
      const double downRate = (Dot(d, vs) - Dot(d, V)) / (rho + Dot(d, vs) / kC);
      const double tbRate = 1.0 - downRate / kC;
      const double upRate = tbRate * (Dot(du, vs) - Dot(du, vt)) / (rup - Dot(du, vt) / kC);
      out.value = 0.5 * (downRate + upRate);
    }
  }
  return out;
}

double Wrap(double r, long code) {
  if (code != 17) return r;
  while (r > kPi) r -= 2 * kPi;
  while (r < -kPi) r += 2 * kPi;
  return r;
}

// Cholesky factor of a symmetric positive matrix, in place (lower); false when it is not.
bool Cholesky(std::vector<double>& a, int n) {
  for (int j = 0; j < n; ++j) {
    double s = a[size_t(j * n + j)];
    for (int k = 0; k < j; ++k) s -= a[size_t(j * n + k)] * a[size_t(j * n + k)];
    if (!(s > 0)) return false;
    const double l = std::sqrt(s);
    a[size_t(j * n + j)] = l;
    for (int i = j + 1; i < n; ++i) {
      double t = a[size_t(i * n + j)];
      for (int k = 0; k < j; ++k) t -= a[size_t(i * n + k)] * a[size_t(j * n + k)];
      a[size_t(i * n + j)] = t / l;
    }
  }
  return true;
}

// The inverse of a matrix from its Cholesky factor.
std::vector<double> Inverse(const std::vector<double>& l, int n) {
  std::vector<double> inv(size_t(n * n), 0.0), col(static_cast<size_t>(n), 0.0);
  for (int c = 0; c < n; ++c) {
    for (int i = 0; i < n; ++i) {
      double s = i == c ? 1.0 : 0.0;
      for (int k = 0; k < i; ++k) s -= l[size_t(i * n + k)] * col[size_t(k)];
      col[size_t(i)] = s / l[size_t(i * n + i)];
    }
    for (int i = n - 1; i >= 0; --i) {
      double s = col[size_t(i)];
      for (int k = i + 1; k < n; ++k) s -= l[size_t(k * n + i)] * col[size_t(k)];
      col[size_t(i)] = s / l[size_t(i * n + i)];
    }
    for (int i = 0; i < n; ++i) inv[size_t(i * n + c)] = col[size_t(i)];
  }
  return inv;
}

// The horizon of a station from its Earth-fixed place on the cards' ellipsoid.
void Horizon(Station& st, double a, double invFlat) {
  const double f = invFlat > 0 ? 1.0 / invFlat : 0.0, e2 = f * (2 - f);
  const double x = st.rf[0], y = st.rf[1], z = st.rf[2], p = std::hypot(x, y);
  const double lon = std::atan2(y, x);
  double lat = std::atan2(z, p * (1 - e2));
  for (int i = 0; i < 8; ++i) {
    const double s = std::sin(lat), n = a / std::sqrt(1 - e2 * s * s);
    lat = std::atan2(z + e2 * n * s, p);
  }
  const double cl = std::cos(lat), sl = std::sin(lat), co = std::cos(lon), so = std::sin(lon);
  const double up[3] = {cl * co, cl * so, sl}, east[3] = {-so, co, 0},
               north[3] = {-sl * co, -sl * so, cl};
  std::memcpy(st.up, up, sizeof up);
  std::memcpy(st.east, east, sizeof east);
  std::memcpy(st.north, north, sizeof north);
}

int CovIndex(int i, int j) {
  if (i > j) std::swap(i, j);
  int k = 0;
  for (int r = 0; r < i; ++r) k += 6 - r;
  return k + (j - i);
}

const char* ResidualName(long code) {
  switch (code) {
    case 51:
      return "2W RANGE  ";
    case 52:
      return "2W RRATE  ";
    case 17:
      return "AZIMUTH   ";
    default:
      return "ELEVATN   ";
  }
}
// The printout's units: observations km, m/s, degrees; residuals m, cm/s, arc seconds.
double ObsUnit(long code) { return code == 51 ? 1000.0 : code == 52 ? 1.0 : kDeg; }
double ResUnit(long code) { return code == 51 ? 1.0 : code == 52 ? 0.01 : kArcsec; }

struct Run {
  Run(const Interface& i, const std::map<int, std::string>& u, const RunFiles& r)
      : in(i), units(u), rf(r) {}
  const Interface& in;
  const std::map<int, std::string>& units;
  const RunFiles& rf;
  QoTVorlForceSettings base;
  double ref = 0, refMtx[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double edSigMult = 3.5, initialRms = 200.0;
  int maxIter = 19, inner = 0;
  bool settled = false;  // the inner iterations met their tolerance
  double earthA = 6378137.0, earthInvFlat = 298.257223563;
  bool smatrx = false;
  std::vector<Station> stations;
  std::vector<Satellite> sats;
  std::vector<Bias> biases;
  std::vector<SigmaCard> sigmas;
  std::vector<Obs> obs;
  std::vector<Param> params;
  std::string why;
  std::set<std::string> notes;           // said once in the printout
  std::map<long, long> unknownStations;  // measurements of stations without a card, by station

  // A parameter the cards ask to estimate that this engine holds at its card value.
  void Unmade(const std::string& what) {
    notes.insert(what + " IS TO BE ESTIMATED; THIS ENGINE HOLDS IT AT ITS CARD VALUE");
  }

  int StationIndex(long id) const {
    for (size_t i = 0; i < stations.size(); ++i)
      if (stations[i].id == id) return int(i);
    return -1;
  }
  int SatIndex(long id) const {
    for (size_t i = 0; i < sats.size(); ++i)
      if (sats[i].id == id) return int(i);
    return -1;
  }

  bool Fail(const std::string& w) {
    why = w;
    return false;
  }

  bool ReadCards() {
    const std::string* refsys = OneCard(in, "REFSYS");
    if (!refsys || !CardDate(Field(*refsys, 20, 20), ref)) return Fail("REFSYS: no reference date");
    if (!J2000ToTod(ref, refMtx))
      return Fail("the reference date is outside the Earth orientation model");
    for (const std::string* c : Cards(in.cards, "EARTH ")) {
      if (c->size() > 8 && (*c)[8] == '1') {
        double gmSigma = 0;
        if (Number(*c, 24, 20, gmSigma) && gmSigma > 0)
          Unmade("THE GRAVITATIONAL PARAMETER (EARTH SIGMA CARD)");
        continue;
      }
      Number(*c, 44, 15, earthA);
      Number(*c, 59, 13, earthInvFlat);
    }
    if (const std::string* c = OneCard(in, "EDIT  "))
      Number(*c, 24, 20, edSigMult), Number(*c, 44, 15, initialRms);
    long most = 0;
    if (Integer(*refsys, 6, 2, most) && most > 0) maxIter = int(most);
    smatrx = OneCard(in, "SMATRX") != nullptr;
    bool inStations = false, adjusted = false;
    double elCut = 0;
    Satellite* cur = nullptr;
    for (const std::string& c : in.cards) {
      auto id = [&](long& v) { return Integer(c, 17, 7, v); };
      if (c.rfind("STAPOS", 0) == 0) {
        inStations = true;
      } else if (c.rfind("ENDSTA", 0) == 0 || c.rfind("ENDGLB", 0) == 0) {
        inStations = false;
      } else if (inStations) {
        if (c.rfind("ELCUTOFF", 0) == 0) {
          Number(c, 20, 15, elCut);
        } else if (c.rfind("ADJUSTED", 0) == 0) {
          double sg[3] = {0, 0, 0};
          for (int i = 0; i < 3; ++i) Number(c, 20 + 15 * size_t(i), 15, sg[i]);
          adjusted = sg[0] > 0 || sg[1] > 0 || sg[2] > 0;
        } else if (c.rfind("FIXED", 0) == 0) {
        } else {
          Station st;
          st.name = Field(c, 0, 8);
          if (!Integer(c, 12, 8, st.id) || !Number(c, 20, 15, st.rf[0]) ||
              !Number(c, 35, 15, st.rf[1]) || !Number(c, 50, 15, st.rf[2]))
            return Fail("station card \"" + c +
                        "\": an ID and an Earth-fixed X, Y and Z are needed");
          st.elCut = elCut * kDeg;
          elCut = 0;
          if (adjusted)
            Unmade("THE POSITION OF STATION " + std::to_string(st.id) + " (ADJUSTED CARD)");
          adjusted = false;
          stations.push_back(st);
        }
      } else if (c.rfind("SATPAR", 0) == 0) {
        Satellite s;
        if (!id(s.id)) return Fail("SATPAR: no tracking ID");
        Number(c, 24, 20, s.area);
        Number(c, 44, 15, s.mass);
        sats.push_back(s);
        cur = &sats.back();
      } else if (c.rfind("EPOCH", 0) == 0 && cur) {
        cur->hasEpoch = CardDate(Field(c, 20, 20), cur->epoch) &&
                        CardDate(Field(c, 40, 20), cur->start) &&
                        CardDate(Field(c, 60, 20), cur->stop);
        if (!cur->hasEpoch) return Fail("EPOCH: the epoch, start and stop must be dates");
      } else if (c.rfind("ELEMS1", 0) == 0 && cur) {
        for (int i = 0; i < 3; ++i)
          if (!Number(c, 20 + 20 * size_t(i), 20, cur->x[i]))
            return Fail("ELEMS1: the position must be three numbers");
      } else if (c.rfind("ELEMS2", 0) == 0 && cur) {
        for (int i = 0; i < 3; ++i)
          if (!Number(c, 20 + 20 * size_t(i), 20, cur->x[3 + i]))
            return Fail("ELEMS2: the velocity must be three numbers");
        cur->hasState = true;
      } else if (c.rfind("DRAG ", 0) == 0 || c.rfind("SOLRAD", 0) == 0) {
        long sid = 0;
        const int k = SatIndex(id(sid) ? sid : -1);
        if (k < 0)
          return Fail(c.substr(0, 6) + ": tracking ID " + std::to_string(sid) +
                      " has no SATPAR card");
        const bool drag = c[0] == 'D';
        double v = 0, sg = 0;
        Number(c, 24, 20, v);
        Number(c, 59, 13, sg);
        (drag ? sats[size_t(k)].cd : sats[size_t(k)].cr) = v;
        (drag ? sats[size_t(k)].cdSigma : sats[size_t(k)].crSigma) = sg;
        (drag ? sats[size_t(k)].drag : sats[size_t(k)].srp) = true;
      } else if (c.rfind("ORBFIL", 0) == 0) {
        long sid = 0;
        const int k = SatIndex(id(sid) ? sid : -1);
        if (k < 0) continue;
        Satellite& s = sats[size_t(k)];
        s.hasOrb = Integer(c, 8, 2, s.orbUnit) && CardDate(Field(c, 24, 20), s.orbStart) &&
                   CardDate(Field(c, 44, 15), s.orbStop) && Number(c, 59, 13, s.orbStep) &&
                   s.orbStep > 0 && s.orbStop > s.orbStart;
        if (!s.hasOrb)
          return Fail(
              "ORBFIL: a unit, a start, a stop after it and a step greater than 0 are needed");
      } else if (c.rfind("VARCOV", 0) == 0) {
        long sid = 0, line = 0;
        const int k = SatIndex(id(sid) ? sid : -1);
        if (k < 0 || !Integer(c, 10, 2, line)) return Fail("VARCOV: no satellite or line number");
        static const int kFirst[8][2] = {{10, 0},  {11, 4},  {20, 6},  {21, 10},
                                         {30, 11}, {40, 15}, {50, 18}, {60, 20}};
        static const int kCount[8] = {4, 2, 4, 1, 4, 3, 2, 1};
        static const size_t kAt[4] = {24, 44, 59, 72}, kWidth[4] = {20, 15, 13, 8};
        for (int r = 0; r < 8; ++r)
          if (kFirst[r][0] == line)
            for (int j = 0; j < kCount[r]; ++j)
              Number(c, kAt[j], kWidth[j], sats[size_t(k)].cov[kFirst[r][1] + j]);
      } else if (c.rfind("DELAY ", 0) == 0) {
        long sta = 0, sat = 0;
        double d = 0;
        Integer(c, 6, 8, sta);
        id(sat);
        Number(c, 44, 15, d);
        if (sta != 0) {
          const int k = StationIndex(sta);
          if (k >= 0) stations[size_t(k)].delay = d;
        } else if (const int k = SatIndex(sat); k >= 0) {
          sats[size_t(k)].delay = d;
        }
      } else if (c.rfind("MBIAS ", 0) == 0 || c.rfind("PBIAS ", 0) == 0) {
        Bias b;
        long code = 0;
        Integer(c, 6, 8, b.sta);
        Integer(c, 14, 3, code);
        Number(c, 24, 20, b.value);
        Number(c, 72, 40, b.sigma);  // a wide sigma runs past its field
        if (code >= 100) b.kind = int(code / 100) * 100, code %= 100;
        b.code = code;
        if (b.kind != 0) {
          // scale and time biases are not modelled
          if (b.sigma > 0)
            Unmade(std::string(b.kind == 100 ? "THE SCALE" : "THE TIME") + " BIAS OF STATION " +
                   std::to_string(b.sta) + " (" + c.substr(0, 6) + "CARD)");
          continue;
        }
        biases.push_back(b);
      } else if (c.rfind("MBIAS1", 0) == 0) {
        double sg = 0;
        long code = 0;
        Integer(c, 14, 3, code);
        if (Number(c, 72, 40, sg) && sg > 0)
          Unmade("THE BIAS OF MEASUREMENT TYPE " + std::to_string(code) + " (MBIAS1 CARD)");
      } else if (c.rfind("ACCEL", 0) == 0 && c.size() > 7 && c[7] == '1') {
        long sat = 0;
        id(sat);
        Unmade("AN ACCELERATION OF SATELLITE " + std::to_string(sat) + " (" + c.substr(0, 7) +
               " CARD)");
      } else if (c.rfind("SIGMA ", 0) == 0) {
        SigmaCard s;
        Integer(c, 6, 8, s.sta);
        Integer(c, 15, 2, s.code);
        Integer(c, 17, 7, s.sat);
        // the values may overflow their fields: read them as the words they are
        const std::string rest = c.size() > 24 ? c.substr(24) : "";
        if (std::sscanf(rest.c_str(), "%lf", &s.sigma) != 1 || !(s.sigma > 0))
          return Fail("SIGMA card \"" + c + "\": no sigma greater than 0");
        s.sigma *= s.code == 17 || s.code == 18 ? kArcsec : s.code == 52 ? 0.01 : 1.0;
        sigmas.push_back(s);
      }
    }
    if (sats.empty()) return Fail("the cards hold no satellite (SATPAR)");
    for (const Satellite& s : sats)
      if (!s.hasEpoch || !s.hasState)
        return Fail("satellite " + std::to_string(s.id) +
                    ": the EPOCH, ELEMS1 and ELEMS2 cards are needed");
    for (Station& st : stations) Horizon(st, earthA, earthInvFlat);
    for (const Bias& b : biases)
      if (StationIndex(b.sta) < 0)
        return Fail("a bias card names station " + std::to_string(b.sta) +
                    ", which has no station card");
    return true;
  }

  double SigmaOf(const Measurement& m) const {
    for (const SigmaCard& s : sigmas)
      if (s.code == m.code && (s.sta == 0 || s.sta == m.sta) && (s.sat == 0 || s.sat == m.sat))
        return s.sigma;
    // without a card: a metre, a centimetre a second, a hundredth of a degree
    return m.code == 51 ? 1.0 : m.code == 52 ? 0.01 : 0.01 * kDeg;
  }

  bool ReadTracking() {
    const auto u = in.units.find(40);
    std::vector<std::string> lines;
    if (u == in.units.end() || !ReadLines(u->second, lines))
      return Fail("cannot open the merged tracking file (unit 40)");
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      const size_t a = l.find_first_not_of(" \t");
      if (a == std::string::npos || l[a] == '#') continue;
      Obs o;
      std::string w;
      if (!ParseMeasurement(l, o.m, w))
        return Fail(u->second + " line " + std::to_string(i + 1) + ": " + w);
      o.sat = SatIndex(o.m.sat);
      o.sta = StationIndex(o.m.sta);
      if (o.sat < 0) continue;  // a satellite of no arc of this run
      if (o.sta < 0) {
        ++unknownStations[o.m.sta];
        continue;
      }
      const Satellite& s = sats[size_t(o.sat)];
      if (o.m.t < s.start || o.m.t > s.stop) continue;
      o.sigma = SigmaOf(o.m);
      obs.push_back(o);
    }
    for (const auto& [sta, n] : unknownStations)
      notes.insert(std::to_string(n) + " MEASUREMENTS OF STATION " + std::to_string(sta) +
                   ", WHICH HAS NO STATION CARD, ARE NOT USED");
    if (obs.empty())
      return Fail("no measurement of the run's satellites and stations lies in their OD spans");
    return true;
  }

  void MakeParams() {
    for (size_t k = 0; k < sats.size(); ++k) {
      Satellite& s = sats[k];
      const int diag[6] = {0, 6, 11, 15, 18, 20};
      bool est = true;
      for (int i = 0; i < 6; ++i) est = est && s.cov[diag[i]] > 0;
      if (est) {
        s.stateParam = int(params.size());
        for (int i = 0; i < 6; ++i) {
          Param p;
          p.kind = "STATE", p.owner = int(k), p.component = i;
          p.value = p.apriori = s.x[i];
          p.sigma = std::sqrt(s.cov[diag[i]]);
          p.code = std::stod("0000011" + std::to_string(i + 1) + Pad(s.id, 7));
          params.push_back(p);
        }
      }
      if (s.drag && s.cdSigma > 0) {
        s.cdParam = int(params.size());
        params.push_back(
            {"CD", int(k), 0, s.cd, s.cd, s.cdSigma, std::stod("00000131" + Pad(s.id, 7))});
      }
      if (s.srp && s.crSigma > 0) {
        s.crParam = int(params.size());
        params.push_back(
            {"CR", int(k), 0, s.cr, s.cr, s.crSigma, std::stod("00000132" + Pad(s.id, 7))});
      }
    }
    for (size_t k = 0; k < biases.size(); ++k) {
      Bias& b = biases[k];
      if (!(b.sigma > 0)) continue;
      b.param = int(params.size());
      params.push_back({"BIAS", int(k), 0, b.value, b.value, b.sigma,
                        std::stod("02" + Pad(b.code, 2) + Pad(b.sta, 8) + "000")});
    }
  }
  static std::string Pad(long v, int w) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", w, v < 0 ? 0 : v);
    std::string s = b;
    return s.size() > size_t(w) ? s.substr(s.size() - size_t(w)) : s;
  }

  // A state true of the reference date in J2000.
  void StartState(const Satellite&, const double* x11, double* r, double* v) const {
    TMul(refMtx, x11, r);
    TMul(refMtx, x11 + 3, v);
  }

  QoTVorlForceSettings Forces(const Satellite& s, double cd, double cr) const {
    QoTVorlForceSettings fs = base;
    fs.cd = cd;
    fs.cr = cr;
    fs.areaMass = fs.srpAreaMass = s.mass > 0 ? s.area / s.mass : 0.0;
    fs.useDrag = s.drag && cd != 0.0 && s.mass > 0;
    fs.useSrp = s.srp && cr != 0.0 && s.mass > 0;
    return fs;
  }

  int32_t Trajectory(Satellite& s, const double* x11, double cd, double cr,
                     std::vector<double>& pos, std::vector<double>& vel) const {
    double r[3], v[3];
    StartState(s, x11, r, v);
    return Propagate(r, v, Forces(s, cd, cr), s.epoch, s.gridStart,
                     s.gridStart + kGrid * double(GridCount(s) - 1), kGrid, pos, vel);
  }
  long GridCount(const Satellite& s) const {
    double lo = s.epoch, hi = s.epoch;
    for (const Obs& o : obs)
      if (&sats[size_t(o.sat)] == &s) lo = std::min(lo, o.m.t), hi = std::max(hi, o.m.t);
    return long(std::ceil((hi + kMargin - (lo - kMargin)) / kGrid)) + 1;
  }

  std::string PropagationFailure(int32_t st) const {
    if (st == QO_VORL_IMPACT)
      return "the orbit's height is less than zero: the satellite reached the Earth";
    return "the numerical propagator failed with status " + std::to_string(st);
  }

  bool Linearise() {
    const size_t np = params.size();
    for (Obs& o : obs) o.h.assign(np, 0.0);
    std::vector<double> R(3 * obs.size()), V(3 * obs.size()), A(3 * obs.size()), M(9 * obs.size());
    for (size_t i = 0; i < obs.size(); ++i)
      StationAt(stations[size_t(obs[i].sta)], obs[i].m.t, &R[3 * i], &V[3 * i], &A[3 * i],
                &M[9 * i]);
    for (size_t k = 0; k < sats.size(); ++k) {
      Satellite& s = sats[k];
      double lo = s.epoch;
      for (const Obs& o : obs)
        if (size_t(o.sat) == k) lo = std::min(lo, o.m.t);
      s.gridStart = lo - kMargin;
      const int32_t st = Trajectory(s, s.x, s.cd, s.cr, s.pos, s.vel);
      if (st != 0) return Fail(PropagationFailure(st));
      for (size_t i = 0; i < obs.size(); ++i) {
        Obs& o = obs[i];
        if (size_t(o.sat) != k) continue;
        const Computed c = Model(o, s, s.pos, s.vel, stations[size_t(o.sta)], &R[3 * i], &V[3 * i],
                                 &A[3 * i], &M[9 * i]);
        o.computed = c.value;
        o.elevation = c.elevation;
        o.azimuth = c.azimuth;
        o.below = c.elevation < stations[size_t(o.sta)].elCut;
      }
      // partials of the propagated parameters, from perturbed trajectories
      struct Perturbed {
        int param;
        double step;
      };
      std::vector<Perturbed> pert;
      if (s.stateParam >= 0)
        for (int c = 0; c < 6; ++c) pert.push_back({s.stateParam + c, c < 3 ? 10.0 : 0.01});
      if (s.cdParam >= 0) pert.push_back({s.cdParam, 0.01 * std::max(1.0, std::fabs(s.cd))});
      if (s.crParam >= 0) pert.push_back({s.crParam, 0.01 * std::max(1.0, std::fabs(s.cr))});
      std::vector<double> pos, vel;
      for (const Perturbed& p : pert) {
        double x[6];
        std::memcpy(x, s.x, sizeof x);
        double cd = s.cd, cr = s.cr;
        if (p.param == s.cdParam)
          cd += p.step;
        else if (p.param == s.crParam)
          cr += p.step;
        else
          x[p.param - s.stateParam] += p.step;
        const int32_t st2 = Trajectory(s, x, cd, cr, pos, vel);
        if (st2 != 0) return Fail(PropagationFailure(st2));
        for (size_t i = 0; i < obs.size(); ++i) {
          Obs& o = obs[i];
          if (size_t(o.sat) != k) continue;
          const Computed c = Model(o, s, pos, vel, stations[size_t(o.sta)], &R[3 * i], &V[3 * i],
                                   &A[3 * i], &M[9 * i]);
          o.h[size_t(p.param)] = Wrap(c.value - o.computed, o.m.code) / p.step;
        }
      }
    }
    for (Obs& o : obs) {
      double bias = 0;
      for (const Bias& b : biases)
        if (b.sta == o.m.sta && b.code == o.m.code) {
          bias += b.value;
          if (b.param >= 0) o.h[size_t(b.param)] = 1.0;
        }
      o.computed += bias;
      o.residual = Wrap(o.m.value - o.computed, o.m.code);
    }
    return true;
  }

  // Edits: below the cutoff, and beyond the multiple of the last iteration's RMS. The
  // weighted RMS of the points kept.
  double Edit(double rms, size_t& used) {
    double sum = 0;
    used = 0;
    for (Obs& o : obs) {
      const double q = o.residual / o.sigma;
      o.edited = o.below || std::fabs(q) > edSigMult * rms;
      if (!o.edited) sum += q * q, ++used;
    }
    return used ? std::sqrt(sum / double(used)) : 0.0;
  }

  // The normal equations of the points kept and the a-priori information, solved: the
  // correction and the covariance. False when they are singular.
  bool Solve(std::vector<double>& dx, std::vector<double>& P) {
    const int n = int(params.size());
    std::vector<double> N(size_t(n * n), 0.0), b(size_t(n), 0.0);
    for (const Obs& o : obs) {
      if (o.edited) continue;
      const double w = 1.0 / (o.sigma * o.sigma);
      for (int i = 0; i < n; ++i) {
        if (o.h[size_t(i)] == 0.0) continue;
        b[size_t(i)] += o.h[size_t(i)] * w * o.residual;
        for (int j = 0; j < n; ++j) N[size_t(i * n + j)] += o.h[size_t(i)] * w * o.h[size_t(j)];
      }
    }
    // the a-priori information, centred on the cards' values: the satellite's covariance,
    // the others' sigmas
    for (const Satellite& s : sats) {
      if (s.stateParam < 0) continue;
      std::vector<double> c(36);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) c[size_t(i * 6 + j)] = s.cov[CovIndex(i, j)];
      if (!Cholesky(c, 6)) {
        // the card's four digits can leave a tight, strongly correlated covariance not
        // positive definite: its variances alone then
        notes.insert("SATELLITE " + std::to_string(s.id) +
                     ": THE A-PRIORI COVARIANCE IS NOT POSITIVE DEFINITE AS WRITTEN; ITS VARIANCES "
                     "ARE USED");
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 6; ++j) c[size_t(i * 6 + j)] = i == j ? s.cov[CovIndex(i, i)] : 0.0;
        Cholesky(c, 6);
      }
      const std::vector<double> ci = Inverse(c, 6);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          const int pi = s.stateParam + i, pj = s.stateParam + j;
          N[size_t(pi * n + pj)] += ci[size_t(i * 6 + j)];
          b[size_t(pi)] +=
              ci[size_t(i * 6 + j)] * (params[size_t(pj)].apriori - params[size_t(pj)].value);
        }
    }
    for (int i = 0; i < n; ++i) {
      const Param& p = params[size_t(i)];
      if (p.kind == "STATE") continue;
      N[size_t(i * n + i)] += 1.0 / (p.sigma * p.sigma);
      b[size_t(i)] += (p.apriori - p.value) / (p.sigma * p.sigma);
    }
    std::vector<double> L = N;
    if (n > 0 && !Cholesky(L, n))
      return Fail(
          "the normal equations are singular: the measurements do not determine the parameters");
    P = n > 0 ? Inverse(L, n) : std::vector<double>();
    dx.assign(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) dx[size_t(i)] += P[size_t(i * n + j)] * b[size_t(j)];
    return true;
  }

  void Apply(const std::vector<double>& dx) {
    for (size_t i = 0; i < params.size(); ++i) {
      Param& p = params[i];
      p.before = p.value;
      p.value += dx[i];
      if (p.kind == "STATE")
        sats[size_t(p.owner)].x[p.component] = p.value;
      else if (p.kind == "CD")
        sats[size_t(p.owner)].cd = p.value;
      else if (p.kind == "CR")
        sats[size_t(p.owner)].cr = p.value;
      else
        biases[size_t(p.owner)].value = p.value;
    }
  }

  int Go() {
    int rc = 0;
    if (!ForceModel(in, rf, base, rc)) return rc;
    if (!ReadCards() || !ReadTracking()) return Abnormal(rf, why);
    // the state the run estimates is that of the OD start
    for (Satellite& s : sats) {
      if (s.epoch == s.start) continue;
      double r[3], v[3];
      StartState(s, s.x, r, v);
      std::vector<double> pos, vel;
      const int32_t st = Propagate(r, v, Forces(s, s.cd, s.cr), s.epoch, s.start, s.start + kGrid,
                                   kGrid, pos, vel);
      if (st != 0) return Abnormal(rf, PropagationFailure(st));
      Mul(refMtx, pos.data(), s.x);
      Mul(refMtx, vel.data(), s.x + 3);
      s.epoch = s.start;
    }
    MakeParams();
    // Inner iterations from the cards' values until the fit has settled: the weighted RMS
    // of the kept points changes by less than kSettled of itself from one iteration to the
    // next while no correction exceeds its sigma, or every correction is within a tenth of
    // its sigma. On strong data a converged fit keeps moving a little: points near the edit
    // limit (a multiple of the last RMS) come and go, each moving the RMS by some 0.2 percent
    // and the estimate by a fifth of its sigma, and the corrections keep a floor of numerical
    // noise (interpolated trajectories, differenced partials) above a tenth of centimetre
    // sigmas. A fit that still moves by more than its sigmas, or whose RMS still changes by
    // a percent, has not settled.
    constexpr double kSettled = 1e-2;
    double rms = initialRms, wrms = 0, lastWrms = -1;
    size_t used = 0;
    std::vector<double> dx, P;
    for (int it = 1; it <= maxIter; ++it) {
      if (!Linearise()) return Abnormal(rf, why);
      wrms = Edit(rms, used);
      if (!Solve(dx, P)) return Abnormal(rf, why);
      Apply(dx);
      inner = it;
      bool small = true, withinSigma = true;
      for (size_t i = 0; i < params.size(); ++i) {
        const double sigma = std::sqrt(P[i * params.size() + i]);
        small = small && std::fabs(dx[i]) <= 0.1 * sigma;
        withinSigma = withinSigma && std::fabs(dx[i]) <= sigma;
      }
      const bool steady =
          used > 0 && lastWrms > 0 && std::fabs(wrms - lastWrms) <= kSettled * wrms && withinSigma;
      lastWrms = used > 0 ? wrms : -1;
      if (used > 0) rms = std::max(wrms, 1e-6);
      if ((small || steady) && it >= 2) {
        settled = true;
        break;
      }
    }
    if (const int e = Outputs(P); e != 0) return e;
    return Printout(wrms, used, P);
  }

  int Outputs(const std::vector<double>& P) {
    for (Satellite& s : sats) {
      if (!s.hasOrb) continue;
      const auto f = units.find(int(s.orbUnit));
      if (f == units.end())
        return Abnormal(rf,
                        "ORBFIL: the file list has no file for unit " + std::to_string(s.orbUnit));
      double r[3], v[3];
      StartState(s, s.x, r, v);
      std::vector<double> pos, vel;
      const int32_t st = Propagate(r, v, Forces(s, s.cd, s.cr), s.epoch, s.orbStart, s.orbStop,
                                   s.orbStep, pos, vel);
      if (st != 0)
        return Abnormal(
            rf, st < 0 ? "the ORBFIL span holds no points at its step" : PropagationFailure(st));
      if (!WriteTodTrajectory(f->second, int32_t(s.id), s.orbStart, s.orbStop, s.orbStep, pos, vel))
        return Abnormal(rf, "cannot write " + f->second);
    }
    if (smatrx) {
      const auto f = units.find(61);
      if (f == units.end())
        return Abnormal(rf, "SMATRX: the file list has no covariance file (unit 61)");
      if (!WriteCovariance(f->second, P)) return Abnormal(rf, "cannot write " + f->second);
    }
    return 0;
  }

  // The covariance file: one matrix of all parameters, in unformatted records of 128
  // values whose markers the reader steps over.
  bool WriteCovariance(const std::string& path, const std::vector<double>& P) const {
    const size_t q = params.size();
    std::vector<unsigned char> out;
    auto gap = [&](size_t n) { out.insert(out.end(), n, 0); };
    auto values = [&](const std::vector<double>& v, size_t start) {
      size_t c = start;
      for (double x : v) {
        unsigned char b[8];
        std::memcpy(b, &x, 8);
        out.insert(out.end(), b, b + 8);
        if (++c % 128 == 0) gap(8);
      }
    };
    std::vector<double> codes(q);
    for (size_t i = 0; i < q; ++i) codes[i] = params[i].code;
    std::vector<double> h(30, 0.0);
    h[14] = double(q), h[16] = 0, h[17] = 1;
    gap(4);
    values(h, 0);
    gap(8);
    values(codes, 0);
    gap(4);
    gap(4);
    values(codes, 0);
    gap(8);
    std::vector<double> rows{8.0 * double(q) + 1.0};
    values(rows, 0);
    std::vector<double> eight(codes);
    eight.resize(8 * q, 0.0);
    values(eight, 0);
    gap(8);
    for (int k = 0; k < 2; ++k) {
      gap(8);
      values({0.0}, 0);
    }
    gap(4);
    for (size_t r = 0; r < q; ++r) {
      gap(4);
      values({0.0, double(q - r)}, 0);
      std::vector<double> row;
      for (size_t c = r; c < q; ++c) row.push_back(P[r * q + c]);
      row.push_back(0.0);
      values(row, 2);
      gap(4);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
  }

  int Printout(double wrms, size_t used, const std::vector<double>& P) {
    FILE* f = std::fopen(rf.run.c_str(), "wb");
    if (!f) return NoSuchFile(rf.run);
    std::fprintf(f, "1ENGINE WEIGHTED LEAST SQUARES FROM THE CARDS' STATE\n");
    std::fprintf(f, " %zu MEASUREMENTS, %zu PARAMETERS, %d INNER ITERATIONS\n", obs.size(),
                 params.size(), inner);
    for (const std::string& n : notes) std::fprintf(f, " WARNING: %s\n", n.c_str());
    // the summary first: the caller counts the iterations
    std::fprintf(f,
                 "1 RESIDUAL SUMMARY BY MEASUREMENT TYPE FOR\n GLOBAL ITERATION 1 (LAST INNER "
                 "ITERATION, BEFORE ITS CORRECTION)\n");
    std::fprintf(f,
                 "   STATION  NUMBER    MEAN/SIGMA     RMS/SIGMA EDITED          MEAN           "
                 "RMS      TYPE\n");
    std::vector<std::pair<long, long>> keys;
    for (const Obs& o : obs)
      if (std::find(keys.begin(), keys.end(), std::make_pair(o.m.sta, o.m.code)) == keys.end())
        keys.emplace_back(o.m.sta, o.m.code);
    std::sort(keys.begin(), keys.end());
    for (const auto& [sta, code] : keys) {
      long n = 0, ed = 0;
      double m = 0, s2 = 0, mu = 0, su = 0;
      for (const Obs& o : obs) {
        if (o.m.sta != sta || o.m.code != code) continue;
        if (o.edited) {
          ++ed;
          continue;
        }
        const double q = o.residual / o.sigma, u = o.residual / ResUnit(code);
        ++n, m += q, s2 += q * q, mu += u, su += u * u;
      }
      const double k = n ? 1.0 / double(n) : 0.0;
      char line[160];
      std::snprintf(line, sizeof line, "0 %8ld %7ld %13.6g %13.6g %6ld %13.6g %13.6g", sta, n,
                    m * k, std::sqrt(s2 * k), ed, mu * k, std::sqrt(su * k));
      std::string l = line;
      l.resize(96, ' ');
      l += std::string(ResidualName(code)).substr(0, 8);
      std::fprintf(f, "%s\n", l.c_str());
    }
    std::fprintf(f, "0 TOTAL NUMBER OF OBSERVATIONS = %zu\n", obs.size());
    std::fprintf(f, "NUMBER OF WEIGHTED OBSERVATIONS = %zu WEIGHTED RMS = %.6f\n", used, wrms);
    // whether this iteration's estimate settled, for the caller's convergence summary
    std::fprintf(f, "%s\n",
                 settled ? " CONVERGENCE OF THE INNER ITERATIONS"
                         : " FAILED TO SETTLE IN THE INNER ITERATIONS");

    const int n = int(params.size());
    auto block = [&](const char* word, long id, const Param& p, int i) {
      const double sig = std::sqrt(P[size_t(i * n + i)]);
      std::fprintf(f, "%-8s %7ld %25.10f\n", word, id, p.apriori);
      std::fprintf(f, "         %25.10f %25.10f\n", p.before, p.sigma);
      std::fprintf(f, "         %25.10f %25.10f %25.10f\n", p.value, p.value - p.apriori, sig);
    };
    static const char* kState[6] = {"0XPOS", "0YPOS", "0ZPOS", "0XVEL", "0YVEL", "0ZVEL"};
    for (size_t k = 0; k < sats.size(); ++k) {
      const Satellite& s = sats[k];
      std::fprintf(f, "1ARC %ld PARAMETER ESTIMATES AT UPDATE DUE TO THE GLOBAL ITERATION 1\n",
                   s.id);
      std::fprintf(
          f, " PARAMETER      ID     A PRIORI / START, SIGMA / NEW, CHANGE, SIGMA (M, M/S)\n");
      for (int i = 0; i < n; ++i) {
        const Param& p = params[size_t(i)];
        if (p.kind == "BIAS" || size_t(p.owner) != k) continue;
        block(p.kind == "STATE" ? kState[p.component] : p.kind == "CD" ? "0CD" : "0CR", s.id, p, i);
      }
      if (k == 0)
        for (int i = 0; i < n; ++i) {
          const Param& p = params[size_t(i)];
          if (p.kind != "BIAS") continue;
          const Bias& b = biases[size_t(p.owner)];
          char word[32];
          std::snprintf(word, sizeof word, "0B%1d%02ld%04ld-%08ld", b.kind / 100, b.code, b.pass,
                        b.sta);
          std::fprintf(f, "%s 0 %25.10f\n", word, p.apriori);
          std::fprintf(f, "         %25.10f %25.10f\n", p.before, p.sigma);
          std::fprintf(f, "         %25.10f %25.10f %25.10f\n", p.value, p.value - p.apriori,
                       std::sqrt(P[size_t(i * n + i)]));
        }
    }
    // the residuals of the last inner iteration, before its correction
    for (size_t k = 0; k < sats.size(); ++k) {
      std::fprintf(f,
                   "1 OBSERVATION RESIDUALS FOR ARC %ld AT ARC ITERATION 0 OF GLOBAL ITERATION 1\n",
                   sats[k].id);
      for (const auto& [sta, code] : keys) {
        std::vector<const Obs*> sel;
        for (const Obs& o : obs)
          if (size_t(o.sat) == k && o.m.sta == sta && o.m.code == code) sel.push_back(&o);
        if (sel.empty()) continue;
        std::string h(120, ' ');
        auto put = [&](size_t col, const std::string& t) { h.replace(col, t.size(), t); };
        put(1, "STA-SAT");
        put(8 + 27, ResidualName(code));
        put(8 + 41, std::to_string(sta));
        put(8 + 53, std::to_string(sats[k].id));
        h.erase(h.find_last_not_of(' ') + 1);
        std::fprintf(f, "%s\n", h.c_str());
        std::fprintf(f,
                     " DATE     HHMM   SECONDS          OBSERVED       RESIDUAL  RATIO/SIGMA   "
                     "ELEVATION    AZIMUTH\n");
        for (const Obs* o : sel) {
          QoTUtDate c{};
          QoErr e = 0;
          QoUtDateEpSecToCal(o->m.t, &c, e);
          const long date = c.year * 10000L + (c.month + 1) * 100L + long(std::floor(c.day)) + 1;
          const long hhmm = long(c.hour) * 100 + long(c.minute);
          std::fprintf(f, " %08ld %04ld %9.6f%20.9f%15.4f%12.3f%c%14.6f%11.6f\n", date, hhmm,
                       c.second, o->m.value / ObsUnit(code), o->residual / ResUnit(code),
                       o->residual / o->sigma, o->edited ? '*' : ' ', o->elevation / kDeg,
                       o->azimuth / kDeg);
        }
      }
    }
    std::fprintf(f, "1 END OF RESIDUALS\n");
    std::fprintf(f, "0Normal end of run\n");
    std::fclose(f);
    return 0;
  }
};

}  // namespace

int EstimationRun(const Interface& in, const std::map<int, std::string>& units,
                  const RunFiles& rf) {
  Run r(in, units, rf);
  return r.Go();
}

}  // namespace ode
