// The acceleration the integrator follows: the Earth's field in normalised spherical
// harmonics, Sun and Moon as point masses, drag and radiation pressure with a cylindrical
// shadow. Everything the evaluation needs is prepared once per run.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/geometry/QoAsDensity.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoUtError.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"

namespace {

// Sums the accelerations on the satellite in inertial axes, in metres and seconds.
// QoVorlForceSetup must run first: it copies the settings, loads the gravity model and fills the
// recursion tables. QoVorlAccel then brings the Sun, the Moon and the Earth's rotation to the
// requested time, calls the force routines that are switched on and adds up their shares. Gravity
// and drag work in Earth-fixed axes and turn their result back. Settings, tables and work arrays
// sit in one shared object, so evaluations must not overlap.
constexpr char kSrc[] = "QoVorlForces";
constexpr double kGmSun = 1.32712438e20;
constexpr double kGmMoon = 4.902794e12;
constexpr double kOmega = 7.292115739433199e-05;
constexpr double kOneMinusF = 0.99664719;
constexpr double kE2 = 0.0066943786651039;
constexpr double kPolar = 6356753.31513222;
constexpr double kPolar2 = 40408312709444.47;
constexpr double kEquator = 6378138.0;
constexpr int kMax = 70;
constexpr int kDim = kMax + 2;

// First index is the degree, second the order. N and M are the limits really used, after clamping
// to the model. The tables a to seed depend only on degree and order and are filled at setup; P
// and zonal are overwritten by each gravity evaluation.
struct Field {
  QoTAsGravModel* model = nullptr;
  int32_t N = 0, M = 0;
  double gm = 3.986004418e14, R = 6378137.0;
  double C[kDim][kDim] = {}, S[kDim][kDim] = {};
  double a[kDim] = {}, b[kDim] = {}, c[kDim] = {};
  double alpha[kDim][kDim] = {}, beta[kDim][kDim] = {}, dfac[kDim][kDim] = {};
  double seed[kDim] = {};
  // per-evaluation work, kept here so that nothing is allocated
  double P[kDim][kDim] = {};
  double zonal[kDim] = {};
};

struct Forces {
  QoTVorlForceSettings s;
  double halfAm = 0, K = 0;
  double start = 0, dayOfYear = 0;
  Field f;
  double contrib[5][3] = {};  // gravity, Moon, Sun, drag, radiation pressure
  int64_t calls = 0;
  int32_t densityWarnings = 0;
  bool warnedDensity = false;
  bool saidMeanFill = false;
};

Forces* g = nullptr;
Forces& F() {
  if (!g) g = new Forces();
  return *g;
}

// The value is cached only after a conversion that worked; after a failure the answer is 0 and the
// next call tries again.
double Epoch1970() {
  static double v = 0;
  static bool done = false;
  if (!done) {
    QoErr e = 0;
    char out[64] = {0};
    QoUtDateConvert("1 Jan 1970 00:00:00.0", QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
    v = e ? 0.0 : std::strtod(out, nullptr);
    done = !e;
  }
  return v;
}

// Applies the transpose, which undoes Mat for a rotation: Mat takes inertial vectors to
// Earth-fixed axes and MatT brings them back.
void MatT(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
}
void Mat(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

// Every occurrence is counted, but only the first of a run is posted.
void WarnDensity(Forces& fs, const char* model, double h) {
  ++fs.densityWarnings;
  if (fs.warnedDensity) return;
  fs.warnedDensity = true;
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSrc, __LINE__,
              "VORL drag: the %s density has no value at %.1f km; the density it answered is used "
              "for the rest of the run.",
              model, h / 1000.0);
}

}  // namespace

// Frees the gravity model of the previous run, so pointers from QoVorlGravityModel end here.
// Counters and message flags start afresh for each run. A gravity file that cannot be read is the
// failure reported to the caller; missing drag data only switches drag off.
int32_t QoVorlForceSetup(double start, const QoTVorlForceSettings& s) {
  Forces& fs = F();
  QoTAsGravModel* keep = fs.f.model;
  fs.f.model = nullptr;
  QoErr fe = 0;
  if (keep) QoAsGravModelFree(keep, fe);
  const QoTAsGravModel* none = nullptr;
  (void)none;
  fs.s = s;
  fs.start = start;
  fs.calls = 0;
  fs.densityWarnings = 0;
  fs.warnedDensity = false;
  fs.saidMeanFill = false;
  {
    // day of year of the start, counted from 0
    QoErr e = 0;
    const double tUtc = QoVorlTaiToUtc(start);
    char* yd = QoUtDateEpSecToYYDDD(Epoch1970() + tUtc, e);
    if (yd && !e) {
      const double x = std::strtod(yd, nullptr);
      // The text reads as YYDDD with a fraction, so 24032.5 leaves 32.5 and becomes 31.5 counted
      // from 0.
      fs.dayOfYear = x - 1000.0 * std::trunc(x / 1000.0) - 1.0;
    } else {
      fs.dayOfYear = 0;
    }
    if (yd) std::free(yd);
  }
  if (s.densityModel == 5 && !s.densityFn && s.useDrag) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSrc, __LINE__,
                "VORL drag: no density function from the external module%s%s; the run goes on "
                "without drag.",
                s.externalModule ? " " : "",
                s.externalModule ? "given by the segment" : " (none found)");
    // Changed in the stored copy only; the caller's settings stay as given.
    fs.s.useDrag = 0;
  }
  std::string path = s.gravityFile;
  if (path.empty()) {
    const std::string home = QoVorlHome();
    path =
        home.empty() ? std::string("EGM96.grv") : home + "/PyxData/CentralBodies/Earth/EGM96.grv";
  }
  QoErr e = 0;
  QoAsCbReadGravFile(&fs.f.model, path.c_str(), kMax, kMax, e);
  if (e || !fs.f.model) {
    const std::string text = "VORL error: file " + path + " not found";
    QoUtErrorPost(QO_VORL_ERR_GRAVITY, kSrc, __LINE__, path.c_str(), text.c_str());
    return QO_VORL_NO_FILE;
  }
  QoTAsGravModel* m = fs.f.model;
  Field& f = fs.f;
  // Zonal terms may reach a higher degree than the others. Rows above deg then keep zeros in every
  // order but 0.
  const int32_t deg = std::min<int32_t>(std::min(m->zonalDegree, m->tesseralDegree), kMax);
  const int32_t zdeg = std::min<int32_t>(m->zonalDegree, kMax);
  const int32_t ord = std::min<int32_t>(m->order, deg);
  f.gm = m->GM;
  f.R = m->RefDistance;
  for (auto& row : f.C) std::fill(std::begin(row), std::end(row), 0.0);
  for (auto& row : f.S) std::fill(std::begin(row), std::end(row), 0.0);
  for (int n = 2; n <= zdeg; ++n) {
    double j = m->zonals[n];
    if (!m->normalized) {
      QoErr ne = 0;
      // the normalised J is minus the normalised C(n,0)
      j = -QoAsGravCoefNormalize(-j, n, 0, ne);
    }
    f.C[n][0] = -j;
  }
  for (int n = 2; n <= deg; ++n)
    for (int k = 1; k <= std::min(n, ord); ++k) {
      // The model packs the orders from 1 up, degree after degree: (2,1) is at 1, (2,2) at 2 and
      // (3,1) at 3.
      const size_t i = size_t(n) * (n - 1) / 2 + size_t(k) - 1;
      double c = m->C[i], sv = m->S[i];
      if (!m->normalized) {
        QoErr ne = 0;
        c = QoAsGravCoefNormalize(c, n, k, ne);
        sv = QoAsGravCoefNormalize(sv, n, k, ne);
      }
      f.C[n][k] = c;
      f.S[n][k] = sv;
    }
  // A degree below 2 leaves the Earth as a point mass, since degree 1 is not used. A request
  // beyond the model is cut back silently; QoVorlGravityModel reports the limits that apply.
  int32_t N = s.maxDegree < 2 ? 0 : s.maxDegree;
  N = std::min<int32_t>(N, std::max(zdeg, deg));
  int32_t M = s.maxOrder < 0 ? 0 : s.maxOrder;
  M = std::min<int32_t>(std::min(M, N), ord);
  f.N = N;
  f.M = M;
  for (int n = 2; n <= N; ++n) {
    f.a[n] = std::sqrt(4.0 * n * n - 1.0) / n;
    f.b[n] = (n - 1.0) / n * std::sqrt((2.0 * n + 1.0) / (2.0 * n - 3.0));
  }
  for (int n = 1; n <= N; ++n) f.c[n] = std::sqrt(n * (n + 1.0) / 2.0);
  // One column more than M is needed because the latitude derivative at order k uses order k + 1.
  // Even a purely zonal field with M = 0 needs column 1.
  const int32_t top = std::min(M + 1, N);
  for (int k = 1; k <= top; ++k)
    for (int n = k + 1; n <= N; ++n) {
      f.alpha[n][k] = std::sqrt((4.0 * n * n - 1.0) / (double(n - k) * (n + k)));
      f.beta[n][k] = std::sqrt((2.0 * n + 1.0) * (n + k - 1.0) * (n - k - 1.0) /
                               ((2.0 * n - 3.0) * (n + k) * double(n - k)));
    }
  for (int n = 1; n <= N; ++n)
    for (int k = 1; k <= std::min(n, M); ++k)
      f.dfac[n][k] = std::sqrt(double(n - k) * (n + k + 1.0));
  f.seed[0] = 1.0;
  f.seed[1] = 1.7320508075688772;
  // These are the normalised sectoral functions with cos^k divided out, so they do not depend on
  // latitude: seed[2] = sqrt(1.25) * 1.7320508 = 1.9364917.
  for (int k = 2; k <= top; ++k) f.seed[k] = std::sqrt(1.0 + 1.0 / (2.0 * k)) * f.seed[k - 1];
  fs.halfAm = s.areaMass / 2.0;
  // Holds the factors that stay the same during a run; QoVorlSrpAccel multiplies by cr and divides
  // by the squared distance to the Sun.
  fs.K = s.srpAreaMass * 3.823e26 * 2.6544187294380725e-10;
  // A force that is switched off is never written again, so this zero is its share for the whole
  // run.
  for (auto& c : fs.contrib) c[0] = c[1] = c[2] = 0;
  return QO_VORL_OK;
}

const QoTAsGravModel* QoVorlGravityModel(int32_t* degree, int32_t* order) {
  Forces& fs = F();
  if (degree) *degree = fs.f.N;
  if (order) *order = fs.f.M;
  return fs.f.model;
}

int64_t QoVorlAccelCount() { return F().calls; }
int32_t QoVorlDensityWarnings() { return F().densityWarnings; }

// Sums the field in radial, north and east parts. Working with functions divided by a power of cos
// latitude avoids a division by cos at the poles, where the longitude is simply taken as 0.
void QoVorlGravityAccel(const double* r, const double* rnp, double* acc) {
  Field& f = F().f;
  double rf[3];
  Mat(rnp, r, rf);
  const double x = rf[0], y = rf[1], z = rf[2];
  const double rho = std::sqrt(x * x + y * y);
  double rr = std::sqrt(x * x + y * y + z * z);
  const double cl = rho > 0 ? x / rho : 1.0, sl = rho > 0 ? y / rho : 0.0;
  const double cp = rr > 0 ? rho / rr : 1.0, sp = rr > 0 ? z / rr : 0.0;
  double r2 = rr * rr;
  // Inside the polar radius the distance is held at that radius while the direction is kept, so
  // the powers of q and 1 / r2 stay bounded.
  if (rr < kPolar) {
    rr = kPolar;
    r2 = kPolar2;
  }
  const int N = f.N, M = f.M;
  const int top = std::min(M + 1, N);
  // zonal functions
  f.zonal[0] = 1.0;
  if (N >= 1) f.zonal[1] = 1.7320508075688772 * sp;
  for (int n = 2; n <= N; ++n) f.zonal[n] = f.a[n] * sp * f.zonal[n - 1] - f.b[n] * f.zonal[n - 2];
  // tesseral functions divided by cos^m
  for (int k = 1; k <= top; ++k) {
    f.P[k][k] = f.seed[k];
    double prev2 = 0.0, prev = f.seed[k];
    // beta is zero at n = k + 1, so starting with prev2 = 0 is exact.
    for (int n = k + 1; n <= N; ++n) {
      const double v = f.alpha[n][k] * sp * prev - f.beta[n][k] * prev2;
      f.P[n][k] = v;
      prev2 = prev;
      prev = v;
    }
  }
  const double q = f.R / rr;
  double gr = 0, gphi = 0, glam = 0;
  double qn = q;
  for (int n = 2; n <= N; ++n) {
    qn *= q;
    // m = 0
    double sr = f.zonal[n] * f.C[n][0];
    double sphi = (n >= 1 && top >= 1 ? f.c[n] * cp * f.P[n][1] : 0.0) * f.C[n][0];
    double slam = 0;
    // m >= 1 with cos(m lon), sin(m lon) and cos^(m-1) lat by recursion
    double cm = 1, sm = 0, cpow = 1;  // cos m lon, sin m lon, cos^(m-1) lat
    for (int k = 1; k <= std::min(n, M); ++k) {
      const double c2 = cm * cl - sm * sl;
      sm = sm * cl + cm * sl;
      cm = c2;
      // P holds the function without its cos^k. The radial part puts back cos^k, while the other
      // two use cos^(k-1): one cos has cancelled analytically, so cpow stays 1 for k = 1.
      if (k > 1) cpow *= cp;
      const double Ck = f.C[n][k], Sk = f.S[n][k];
      const double t1 = Ck * cm + Sk * sm;
      const double pt = f.P[n][k];
      sr += cpow * cp * pt * t1;
      const double next = k + 1 <= n ? f.P[n][k + 1] : 0.0;
      sphi += cpow * (f.dfac[n][k] * cp * cp * next - k * sp * pt) * t1;
      slam += k * pt * cpow * (Sk * cm - Ck * sm);
    }
    gr -= (n + 1) * qn * sr;
    gphi += qn * sphi;
    glam += qn * slam;
  }
  // The central attraction, in the same units as the sums; with N = 0 it is all that is left.
  gr -= 1.0;
  const double k0 = f.gm / r2;
  const double ur[3] = {cp * cl, cp * sl, sp};
  const double up[3] = {-sp * cl, -sp * sl, cp};
  const double ul[3] = {-sl, cl, 0};
  double af[3];
  for (int i = 0; i < 3; ++i) af[i] = k0 * (gr * ur[i] + gphi * up[i] + glam * ul[i]);
  MatT(rnp, af, acc);
}

// Both forms give the pull on the satellite minus the pull on the Earth's centre. Form 0 subtracts
// the two directly, which loses digits when they are nearly equal. Any other form splits the
// result along s and across it, with the cancellation worked out beforehand.
void QoVorlThirdBodyForm(const double* r, double gm, const double* s, int32_t form, double* acc) {
  const double s2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  const double sn = std::sqrt(s2);
  const double d[3] = {s[0] - r[0], s[1] - r[1], s[2] - r[2]};
  const double dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (form == 0) {
    const double kd = gm / (dn * dn * dn), ks = gm / (s2 * sn);
    for (int i = 0; i < 3; ++i) acc[i] = kd * d[i] - ks * s[i];
    return;
  }
  const double q = (r[0] * s[0] + r[1] * s[1] + r[2] * s[2]) / s2;
  const double rho = dn / sn;
  double w[3] = {r[0] - q * s[0], r[1] - q * s[1], r[2] - q * s[2]};
  const double wn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const double rp = wn / sn;
  // Any direction will do when r lies along s, because rp is then 0 and so is the cross term.
  double wu[3] = {1, 0, 0};
  if (wn > 0)
    for (int i = 0; i < 3; ++i) wu[i] = w[i] / wn;
  const double p = 1 - q, rho3 = rho * rho * rho;
  const double g0 = gm / s2;
  // This is p^2 - rho^6 written without its nearly equal parts. For r = (0.5, 0, 0), s = (1, 0, 0)
  // and gm = 1: p = q = rho = 0.5, num = 0.234375 and ks = 0.234375 / (0.625 * 0.125) = 3, the
  // same as 1 / 0.25 - 1 in the direct form.
  const double num = p * p * q * (((4 - q) * q - 6) * q + 4) -
                     rp * rp * (rp * rp * rp * rp + 3 * p * p * (p * p + rp * rp));
  const double ks = g0 * num / ((p + rho3) * rho3);
  const double kw = g0 * rp / rho3;
  for (int i = 0; i < 3; ++i) acc[i] = ks * s[i] / sn - kw * wu[i];
}

void QoVorlThirdBodyAccel(const double* r, double gm, const double* s, double* acc) {
  const double s2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  const double q = (r[0] * s[0] + r[1] * s[1] + r[2] * s[2]) / s2;
  const double d[3] = {s[0] - r[0], s[1] - r[1], s[2] - r[2]};
  const double rho = std::sqrt((d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / s2);
  // Not negative exactly when the difference is at least half the body's pull on the Earth's
  // centre; the direct form is then accurate enough. A satellite near the centre has rho near 1
  // and q near 0, so test is about 4 + 3 - 8 = -1 and form 1 is chosen.
  const double test = 4 + 3 * rho * rho * rho * rho - 8 * (1 - q) * rho;
  QoVorlThirdBodyForm(r, gm, s, test >= 0 ? 0 : 1, acc);
}

void QoVorlDragAccel(double cd, double t, const double* r, const double* v, const double* rnp,
                     const double* sun, double* acc) {
  Forces& fs = F();
  double rf[3], vf[3], sf[3];
  Mat(rnp, r, rf);
  Mat(rnp, v, vf);
  Mat(rnp, sun, sf);
  // The atmosphere turns with the Earth, so its velocity omega x r is taken off the satellite's.
  const double vr[3] = {vf[0] + kOmega * rf[1], vf[1] - kOmega * rf[0], vf[2]};
  const double vn = std::sqrt(vr[0] * vr[0] + vr[1] * vr[1] + vr[2] * vr[2]);
  const double sn = std::sqrt(sf[0] * sf[0] + sf[1] * sf[1] + sf[2] * sf[2]);
  if (sn > 0)
    for (double& c : sf) c /= sn;
  const double rn2 = rf[0] * rf[0] + rf[1] * rf[1] + rf[2] * rf[2];
  const double rn = std::sqrt(rn2);
  // Height above the ellipsoid measured along the line to the Earth's centre, not along the local
  // vertical.
  const double h =
      rn - kOneMinusF * kEquator / std::sqrt(1 - kE2 * (rf[0] * rf[0] + rf[1] * rf[1]) / rn2);
  // Stays 0 for a model number not listed below, which means no drag.
  double rho = 0;
  QoErr e = 0;
  switch (fs.s.densityModel) {
    case 0:
      rho = QoAsDensity1976(h, e);
      if (e) WarnDensity(fs, "1976 standard atmosphere", h);
      break;
    case 2:
      rho = QoVorlHarrisPriester(rf, h, sf, t, fs.s.f107);
      if (!QoVorlHarrisPriesterHasData()) WarnDensity(fs, "Harris-Priester", h);
      if (!fs.saidMeanFill && QoVorlHarrisPriesterMeanFilled()) {
        fs.saidMeanFill = true;
        QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSrc, __LINE__,
                    "VORL drag: the Harris-Priester densities of F10.7 level %d are the published "
                    "mean solar activity table's where the model gives none.",
                    QoVorlHarrisPriesterLevel());
      }
      break;
    case 3: {
      // Days run from 0 to 364 and wrap: a start at 364.5 plus one day gives 365, which becomes 0.
      int32_t day = int32_t(std::trunc(fs.dayOfYear + (t - fs.start) / 86400.0));
      if (day > 364) day %= 365;
      rho = QoAsDensityJacchia71(rf, h, sf, day, fs.s.f107, fs.s.kp, e);
      if (e) WarnDensity(fs, "Jacchia 1971", h);
      break;
    }
    case 4:
      rho = QoAsDensityJacchiaRoberts(rf, h, sf, t / 86400.0, double(fs.s.f107), fs.s.kp, e);
      if (e) WarnDensity(fs, "Jacchia-Roberts", h);
      break;
    case 5:
      if (fs.s.densityFn) {
        QoTVorlDensityRecord rec{};
        QoTUtDate cal{};
        QoErr ce = 0;
        QoUtDateEpSecToCal(Epoch1970() + QoVorlTaiToUtc(t), &cal, ce);
        rec.year = cal.year;
        rec.dayOfYear = QoUtDateDayOfYear(&cal, ce);
        rec.seconds = cal.second;
        QoUtDateFreeZone(&cal);
        double lla[3] = {0, 0, 0};
        QoAsCartToLLADefault(rf, nullptr, lla, nullptr, ce);
        rec.latitude = lla[0];
        rec.longitude = lla[1];
        rec.altitude = h;
        for (int i = 0; i < 3; ++i) {
          rec.rFixed[i] = rf[i];
          rec.sunFixed[i] = sf[i];
        }
        // Points into the stored settings, so it is good only until the next setup changes them.
        rec.fluxFile = fs.s.fluxFile.c_str();
        fs.s.densityFn(&rec, &rho);
      }
      break;
    default:
      break;
  }
  const double k = -vn * rho * cd * fs.halfAm;
  const double af[3] = {k * vr[0], k * vr[1], k * vr[2]};
  // Only the axes are turned back. The force is the same vector in both frames, so no rotation
  // terms are added.
  MatT(rnp, af, acc);
}

void QoVorlSrpAccel(double cr, const double* r, const double* sun, double* acc) {
  Forces& fs = F();
  const double d[3] = {r[0] - sun[0], r[1] - sun[1], r[2] - sun[2]};
  const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double dn = std::sqrt(d2);
  const double u[3] = {d[0] / dn, d[1] / dn, d[2] / dn};
  // u points from the Sun to the satellite, so the length of r x u is the distance from the shadow
  // axis. Light is cut off when that is below kEquator and the satellite is on the far side: with
  // the Sun at -x and r = (7e6, 0, 0), cn is 0 and along is 7e6. There is no penumbra.
  const double c[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2],
                       r[0] * u[1] - r[1] * u[0]};
  const double cn = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const double along = r[0] * u[0] + r[1] * u[1] + r[2] * u[2];
  if (cn < kEquator && along > 0) {
    acc[0] = acc[1] = acc[2] = 0;
    return;
  }
  const double k = cr * fs.K / d2;
  for (int i = 0; i < 3; ++i) acc[i] = k * u[i];
}

// The bodies are updated first because each force below reads them for the same t. If that fails,
// acc is left untouched, though the call has been counted.
int32_t QoVorlAccel(double t, const double* r, const double* v, double* acc) {
  Forces& fs = F();
  ++fs.calls;
  const int32_t st = QoVorlUpdateBodies(t);
  if (st != QO_VORL_OK) return st;
  const QoTVorlBodies& b = QoVorlBodies();
  QoVorlGravityAccel(r, b.rnp, fs.contrib[0]);
  if (fs.s.useMoon) QoVorlThirdBodyAccel(r, kGmMoon, b.moon, fs.contrib[1]);
  if (fs.s.useSun) QoVorlThirdBodyAccel(r, kGmSun, b.sun, fs.contrib[2]);
  if (fs.s.useDrag) QoVorlDragAccel(fs.s.cd, t, r, v, b.rnp, b.sun, fs.contrib[3]);
  if (fs.s.useSrp) QoVorlSrpAccel(fs.s.cr, r, b.sun, fs.contrib[4]);
  // The smaller shares go in before gravity, so less of them is lost to rounding; changing the
  // order changes the last digits of the orbit.
  for (int i = 0; i < 3; ++i)
    acc[i] = fs.contrib[4][i] + fs.contrib[3][i] + fs.contrib[2][i] + fs.contrib[1][i] +
             fs.contrib[0][i];
  return QO_VORL_OK;
}
