// Mean and osculating elements of the long-term predictor: the first-order short-period
// terms of J2 in closed form, and their inversion by iterating on the Cartesian position.
#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTolvik.h"
#include "core/QoUtError.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// {a km, e, i, Omega, omega, M} to a Cartesian state (m, m/s).
void ToCartesian(const double* set, double muSi, double* pos, double* vel) {
  QoErr err = 0;
  double cl[6];
  // The conversion library is given periapsis radius in metres and true anomaly, so a and M are
  // converted first: a = 7000 km with e = 0.1 goes in as 6300000 m.
  cl[0] = QoAsSmaToRp(set[0] * 1000.0, set[1], err);
  cl[1] = set[1];
  cl[2] = set[2];
  cl[3] = set[3];
  cl[4] = set[4];
  cl[5] = QoAsMeanToTrueAnom(set[5], set[1], err);
  QoAsClassicalToCartArray(cl, muSi, 1, 3, &pos, &vel, nullptr, err);
}

// Classical {rp m, e, i, Omega, omega, nu} into {a km, e, i, Omega, omega, M}.
void FromClassical(const double* cl, double* set) {
  QoErr err = 0;
  set[0] = QoAsRpToSma(cl[0], cl[1], err) * 0.001;
  set[1] = cl[1];
  set[2] = cl[2];
  set[3] = cl[3];
  set[4] = cl[4];
  set[5] = QoAsTrueToMeanAnom(cl[5], cl[1], err);
}

void ToElements(const double* pos, const double* vel, double muSi, double* set) {
  QoErr err = 0;
  double cl[6];
  double* out = cl;
  QoAsCartToClassicalArray(pos, vel, muSi, 1, &out, err);
  FromClassical(cl, set);
}

}  // namespace

// Adds the J2 short-period terms to p, i, Omega, the argument of latitude, r and rdot, then
// rebuilds e, nu and a from the corrected values. Returns -1, with osc untouched, when the anomaly
// conversion fails or the new eccentricity is not below 1.
int32_t QoAsTolvikJ2ShortPeriod(const double* rePtr, const double* muPtr, const double* j2Ptr,
                                const double* mean, double* osc) {
  const double re = *rePtr, mu = *muPtr, j2 = *j2Ptr;
  const double a = mean[0], e = mean[1], inc = mean[2], node = mean[3], w = mean[4];
  // the equation of centre nu - M needs M on nu's own branch
  const double M = std::remainder(mean[5], kTwoPi);
  double nu;
  if (QoAsTolvikConvAnomaly(2, M, e, &nu) != 0) return -1;
  const double p = a * (1.0 - e * e);
  // Every correction below is proportional to gamma. With j2 = 0 they vanish: X becomes e sin(nu),
  // Y becomes e cos(nu), and the mean set comes back unchanged apart from rounding and the
  // reduction of angles.
  const double gamma = j2 * (re / p) * (re / p);
  const double c = std::cos(inc), s = std::sin(inc), c2 = c * c, s2 = s * s;
  const double eta = std::sqrt(1.0 - e * e);
  const double u = w + nu;
  const double D = 1.0 + e * std::cos(nu);
  const double np = std::sqrt(mu / p);
  const double di =
      0.75 * gamma * s * c *
      (std::cos(2 * u) + e * std::cos(2 * w + nu) + e / 3.0 * std::cos(2 * w + 3 * nu));
  const double incOut = inc + di;
  // Keeps p cos^2(i) constant to first order. The tangent grows near 90 degrees, but di carries a
  // factor cos(i), so the product stays bounded.
  const double pOut = p * (1.0 + 2.0 * std::tan(inc) * di);
  const double dNode = -1.5 * gamma * c *
                       ((nu - M) + e * std::sin(nu) - 0.5 * std::sin(2 * u) -
                        0.5 * e * std::sin(2 * w + nu) - e / 6.0 * std::sin(2 * w + 3 * nu));
  const double du =
      -(gamma / 8.0) *
      ((7 * c2 - 1) * std::sin(2 * u) - e * e * (3 * c2 - 1) * std::sin(2 * nu) / (1 + eta) +
       6 * (1 - 5 * c2) * (nu - M) +
       4 * (1 - 6 * c2 - (3 * c2 - 1) / (1 + eta)) * e * std::sin(nu) -
       2 * e * ((5 * c2 - 2) * std::sin(2 * w + nu) + c2 * std::sin(2 * w + 3 * nu)));
  const double uOut = u + du;
  const double r =
      p / D - (gamma * p / 4.0) * ((e * std::cos(nu) / (1 + eta) + 2 * eta / D + 1) * (3 * c2 - 1) -
                                   s2 * std::cos(2 * u));
  const double rdot =
      np * e * std::sin(nu) +
      (gamma * np / 4.0) * ((D * D + eta) * e * std::sin(nu) * (3 * c2 - 1) / (1 + eta) -
                            2 * s2 * std::sin(2 * u) * D * D);
  // X and Y are e sin(nu) and e cos(nu), read from the corrected rdot and r. Going through them
  // avoids dividing by e, so a nearly circular orbit causes no trouble here.
  const double X = std::sqrt(pOut / mu) * rdot;
  const double Y = pOut / r - 1.0;
  const double nuOut = std::atan2(X, Y);
  const double eOut = std::sqrt(X * X + Y * Y);
  // Written as a negation so that a NaN eccentricity is refused as well.
  if (!(eOut < 1.0)) return -1;
  double mOut;
  if (QoAsTolvikConvAnomaly(5, nuOut, eOut, &mOut) != 0) return -1;
  osc[0] = pOut / (1.0 - eOut * eOut);
  osc[1] = eOut;
  osc[2] = incOut;
  osc[3] = QoAsTolvikAngle2Pi(node + dNode);
  // The argument of periapsis is what remains of the corrected argument of latitude once the new
  // true anomaly is taken off.
  osc[4] = QoAsTolvikAngle2Pi(uOut - nuOut);
  osc[5] = QoAsTolvikAngle2Pi(mOut);
  return 0;
}

// Direction 2 turns osculating elements into mean ones by iteration; any other value applies the
// short-period terms once, from mean to osculating. In direction 2 the input array is also working
// storage and does not keep the caller's values.
int32_t QoAsTolvikMeanOsc(int32_t direction, const double* mu, const double* re, const double* j2,
                          double* in, double* out) {
  if (direction != 2) return QoAsTolvikJ2ShortPeriod(re, mu, j2, in, out);
  // Turns km^3/day^2 into m^3/s^2, 1e9 / 86400^2, which undoes the scaling made in
  // QoAsTolvikMeanElements.
  const double muSi = *mu * 0.13395919067215364;
  double answer[6];
  for (int i = 0; i < 6; ++i) answer[i] = in[i];
  // The target is the given state itself. Near M = omega the iteration is started a little
  // further along the orbit, which the fixed point does not depend on.
  double start[6];
  for (int i = 0; i < 6; ++i) start[i] = in[i];
  // The remainder measures the gap across the wrap: M = 6.28 and omega = 0.001 are 0.0042 rad
  // apart, not 6.279.
  double gap = std::fabs(std::remainder(in[5] - in[4], kTwoPi));
  if (gap < 0.0175) start[5] = QoAsTolvikAngle2Pi(in[5] + 0.0175);
  double rt[3], vt[3], rc[3], vc[3];
  ToCartesian(in, muSi, rt, vt);
  ToCartesian(start, muSi, rc, vc);
  double osc[6];
  if (int32_t code = QoAsTolvikJ2ShortPeriod(re, mu, j2, start, osc)) return code;
  for (int i = 0; i < 6; ++i) in[i] = start[i];
  double best = 1e50;
  for (int pass = 1;; ++pass) {
    double rE[3], vE[3];
    ToCartesian(osc, muSi, rE, vE);
    double res = 0.0;
    for (int j = 0; j < 3; ++j) {
      // Fixed-point step: whatever the osculating state misses of the target is added to the mean
      // state. Velocity is corrected in the same way, but only the position residual decides
      // convergence.
      const double dr = rt[j] - rE[j];
      res += dr * dr;
      rc[j] += dr;
      vc[j] += vt[j] - vE[j];
    }
    res = std::sqrt(res);
    ToElements(rc, vc, muSi, in);
    // The residual was measured before this pass's correction, while the set stored is the
    // corrected one.
    if (res < best) {
      best = res;
      for (int i = 0; i < 6; ++i) answer[i] = in[i];
    }
    if (res <= 0.0001) break;
    // Running out of passes is not an error for the caller: a warning is posted, the set stored
    // with the smallest residual is returned, and the code is 0.
    if (pass >= 10) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "QoAsTolvikMeanOsc", __LINE__,
                  "Mean elements did not converge: position residual %.6g m after 10 passes", best);
      break;
    }
    if (int32_t code = QoAsTolvikJ2ShortPeriod(re, mu, j2, in, osc)) return code;
  }
  for (int i = 0; i < 6; ++i) out[i] = answer[i];
  return 0;
}

// Mean elements of a Cartesian state in SI units, returned with a in metres and M in the last
// slot. On failure err is set and mean is not written.
void QoAsTolvikMeanElements(QoTAsCentBody* cb, const double* pos, const double* vel,
                            double frameEpoch, double stateTime, double* mean, QoErr& err) {
  err = 0;
  double cart[6] = {pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]};
  double cl[6];
  QoAsConvElm(cb, QO_AS_ELM_CARTESIAN, 0, stateTime, cart, QO_AS_ELM_CLASSICAL, 3, frameEpoch, cl,
              err);
  if (err) return;
  QoErr e2 = 0;
  double set[6];
  FromClassical(cl, set);
  // From m^3/s^2 to km^3/day^2: 1e-9 for the lengths and 86400^2 for the time, matching the
  // kilometre semi-major axis in set.
  const double mu = QoAsCbGetGm(cb, e2) * 1e-9 * 7464960000.0;
  const double re = QoAsCbGetRefDistance(cb, e2) * 0.001;
  // J2 is the degree 2, order 0 coefficient with its sign reversed.
  const double j2 = -QoAsCbGravCoef(cb, 0, 2, 0, 0, e2);
  double out[6];
  if (int32_t code = QoAsTolvikMeanOsc(2, &mu, &re, &j2, set, out)) {
    err = static_cast<QoErr>(code);
    return;
  }
  mean[0] = out[0] * 1000.0;
  mean[1] = out[1];
  mean[2] = out[2];
  mean[3] = out[3];
  mean[4] = QoAsTolvikAngle2Pi(out[4]);
  mean[5] = QoAsTolvikAngle2Pi(out[5]);
}
