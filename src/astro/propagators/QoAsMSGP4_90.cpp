#include "astro/propagators/QoAsMSGP4_90.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/QoUtError.h"

namespace {
constexpr const char* kFile = "QoAsMSGP4_90";

// Deep-space values as the single-precision originals come out, to 13 digits.
const QoTMsgp4Consts kStored = {
    0.6666666667,
    0.001082616043277,
    -2.53881e-06,
    -1.655969981584e-06,
    0.0743669161,
    6378.135,
    1440.0,
    1.0,
    0.0174532925,
    3.1415926536,
    1.5707963268,
    6.2831853072,
    4.7123889804,
    78.0,
    120.0,
    6378135.0,
    106302.25000002126,
    1.194590004161e-05,
    0.01675000041723,
    0.0001583521807333,
    0.0549000017345,
    2.98647978525e-06,
    4.796806365448e-07,
    0.3978541493416,
    0.9174486994743,
    0.1945904940367,
    -0.980884552002,
    4.52360200882,
    0.0009242203086615,
    0.9137516617775,
    0.03568096086383,
    0.0896835103631,
    5.835151195526,
    0.001944368006662,
    4.719967365265,
    0.229971498251,
    6.256583690643,
    0.01720197685063,
    0.05235987529159,
    1.789167868083e-06,
    2.146074848497e-06,
    2.212301524196e-07,
    1.789167868083e-06,
    3.739379224044e-07,
    7.363695431195e-09,
    1.142863865766e-07,
    2.176580249369e-09,
    0.004375269170851,
    0.1313090771437,
    2.884319782257,
    0.3744808733463,
    5.768639564514,
    0.9524089694023,
    1.801499843597,
    1.050832986832,
    4.410889625549,
    0.003490658476949,
    0.005235987715423,
    0.008259999999998,
    0.009239999999997,
    720.0,
    259200.0,
};

// WGS-72 with full-precision ke and pi, and the published code's deep-space values.
const QoTMsgp4Consts kWgs72 = {
    2.0 / 3.0,
    0.001082616,
    -0.00000253881,
    -0.00000165597,
    60.0 / std::sqrt(6378.135 * 6378.135 * 6378.135 / 398600.8),
    6378.135,
    1440.0,
    1.0,
    M_PI / 180.0,
    M_PI,
    M_PI / 2.0,
    2.0 * M_PI,
    1.5 * M_PI,
    78.0,
    120.0,
    6378135.0,
    6378135.0 / 60.0,
    1.19459e-5,
    0.01675,
    1.5835218e-4,
    0.05490,
    2.9864797e-6,
    4.7968065e-7,
    0.39785416,
    0.91744867,
    0.1945905,
    -0.98088458,
    4.5236020,
    9.2422029e-4,
    0.91375164,
    0.03568096,
    0.089683511,
    5.8351514,
    0.0019443680,
    4.7199672,
    0.22997150,
    6.2565837,
    0.017201977,
    5.2359877e-2,
    1.7891679e-6,
    2.1460748e-6,
    2.2123015e-7,
    1.7891679e-6,
    3.7393792e-7,
    7.3636953e-9,
    1.1428639e-7,
    2.1765803e-9,
    4.37526908801129966e-3,
    0.13130908,
    2.8843198,
    0.37448087,
    5.7686396,
    0.95240898,
    1.8014998,
    1.0508330,
    4.4108898,
    0.0034906585,
    0.0052359877,
    8.26e-3,
    9.24e-3,
    720.0,
    259200.0,
};

const QoTMsgp4Options kRevision{true, true, true, true, true, true, true};

const QoTMsgp4Consts* g_c = &kWgs72;
QoTMsgp4Options g_opt = kRevision;
thread_local QoTAsProgressFn g_progress = nullptr;  // the thread that set it reports
std::atomic<int64_t> g_inits{0};                    // initialisations, all threads

bool SameOptions(const QoTMsgp4Options& a, const QoTMsgp4Options& b) {
  return a.revSidereal == b.revSidereal && a.revModelChoice == b.revModelChoice &&
         a.noClamps == b.noClamps && a.revKepler == b.revKepler && a.revLyddane == b.revLyddane &&
         a.revInclination == b.revInclination && a.revFailures == b.revFailures;
}

// The model's intermediate quantities: the initialisation products, the deep-space
// coefficients and the resonance integrator's running state.
struct Work {
  // near Earth
  int isimp;
  bool deep;
  double aycof, con41, cc1, cc4, cc5, d2, d3, d4, delmo, eta, argpdot, omgcof, sinmao, t2cof, t3cof,
      t4cof, t5cof, x1mth2, x7thm1, mdot, nodedot, xlcof, xmcof, nodecf, no, j3oj2, cosio, sinio,
      aoPow;
  double twoPiInv;  // 1 / (2 pi) of the run's table
  // deep space
  int irez;
  double gsto, e3, ee2, peo, pgho, pho, pinco, plo, se2, se3, sgh2, sgh3, sgh4, sh2, sh3, si2, si3,
      sl2, sl3, sl4, xgh2, xgh3, xgh4, xh2, xh3, xi2, xi3, xl2, xl3, xl4, zmol, zmos;
  double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433, dedt, del1, del2,
      del3, didt, dmdt, dnodt, domdt, xfact, xlamo, atime, xli, xni;
  // the resonance terms' rates at the integrator's last point (xli, xni at atime): the times
  // of one half-day step all start from that point, so they are formed once for all of them
  bool ratesHeld;
  double ratesXli, ratesXni, ratesAtime, xndt, xldot, xnddt;
};
// one model state per thread: the close-approach workers each run their own
thread_local Work w;

// fmod's sign and range, without its exact (and slow) long division: a few units of the
// last place on angles of a few thousand radians
inline double Reduce(double x, double y) { return x - y * std::trunc(x / y); }
// The same with the reciprocal of y given: the whole turns counted by a product, not a
// division. The two differ only where the quotient lies within a unit of the last place of a
// whole number, and then by one turn.
inline double ReduceTurns(double x, double y, double yInv) { return x - y * std::trunc(x * yInv); }

// Sine and cosine together, within one unit of the last place of libm's (and equal to it for
// nineteen angles in twenty) below 1e5 rad; larger and non-finite angles go to libm. A state
// asks for a dozen of them, which were half of its time. The angle is reduced by pi/2 in
// three parts, keeping the reduction's tail, and the two kernels are the classic minimax
// polynomials on [-pi/4, pi/4] with their tail corrections.
// SinCosKernel is the reduction and the two kernels, for one angle or a vector of them: t holds the
// quadrant in the low bits of its mantissa; sr and cr are the sine and cosine of the reduced angle.
template <class V>
inline void SinCosKernel(const V& x, V& t, V& sr, V& cr) {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kP1 = 1.57079632673412561417e+00, kP2 = 6.07710050630396597660e-11,
                   kP3 = 2.02226624871116645580e-21;
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to a whole number
  t = x * kTwoOverPi + kRound;
  const V k = t - kRound;
  const V a = x - k * kP1, b = k * kP2;  // a is exact, and so is b
  const V hi = a - b;
  const V lo = ((a - hi) - b) - k * kP3;
  const V r = hi + lo, y = lo - (r - hi);
  const V z = r * r, v = z * r;
  const V sp = 8.33333333332248946124e-03 +
               z * (-1.98412698298579493134e-04 +
                    z * (2.75573137070700676789e-06 +
                         z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
  sr = r - ((z * (0.5 * y - v * sp) - y) - v * -1.66666666666666324348e-01);
  const V cp =
      z * (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 +
                          z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  const V hz = 0.5 * z, w1 = 1.0 - hz;
  cr = w1 + (((1.0 - w1) - hz) + (z * cp - r * y));
}

inline void SinCos(double x, double& s, double& c) {
  if (!(std::fabs(x) < 1.0e5)) {
    s = std::sin(x);
    c = std::cos(x);
    return;
  }
  double t, sr, cr;
  SinCosKernel(x, t, sr, cr);
  int64_t bits = 0;
  std::memcpy(&bits, &t, sizeof bits);
  switch (static_cast<int>(bits & 3)) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
  }
}

// Several times of one run are evaluated together, lane by lane: their sines and cosines
// come from one vector pass of the same operations in the same order as SinCos, so every
// lane has SinCos's bits.
constexpr int kLanes = 4;
typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));
typedef uint64_t Bits4 __attribute__((vector_size(4 * sizeof(double))));

// On x86-64 the pass is built twice, for AVX2 (four lanes an instruction) and the base set
// (two), and the loader picks the one the processor runs; neither contracts to fused
// multiply-adds, which would change the bits.
#if defined(__x86_64__)
#define PYX_SINCOS_LANES_TARGETS __attribute__((target_clones("avx2", "default")))
#else
#define PYX_SINCOS_LANES_TARGETS
#endif

// The sines and cosines of four angles as vectors: the kernel, the quadrants' swaps and signs,
// and libm for the lanes the kernel does not take.
__attribute__((always_inline)) inline void SinCosVec(const Lanes4& x, Lanes4& s, Lanes4& c) {
  Lanes4 t, sr, cr;
  SinCosKernel(x, t, sr, cr);
  const Bits4 quadrant = (Bits4)t & 3;
  // odd quadrants swap the two; quadrants 2 and 3 negate the sine, 1 and 2 the cosine
  const Bits4 odd = (quadrant & 1) != 0;
  const Bits4 srBits = (Bits4)sr, crBits = (Bits4)cr;
  s = (Lanes4)((odd ? crBits : srBits) ^ ((quadrant & 2) << 62));
  c = (Lanes4)((odd ? srBits : crBits) ^ (((quadrant + 1) & 2) << 62));
  for (int j = 0; j < kLanes; ++j) {
    if (!(std::fabs(x[j]) < 1.0e5)) {
      s[j] = std::sin(x[j]);
      c[j] = std::cos(x[j]);
    }
  }
}

PYX_SINCOS_LANES_TARGETS void SinCosLanes(const double* x, double* s, double* c) {
  Lanes4 xv, sv, cv;
  std::memcpy(&xv, x, sizeof xv);
  SinCosVec(xv, sv, cv);
  std::memcpy(s, &sv, sizeof sv);
  std::memcpy(c, &cv, sizeof cv);
}

// The first m of kLanes angles (the tables hold kLanes, every one set).
inline void SinCosN(const double* x, double* s, double* c, int m) {
  if (m == 1)
    SinCos(x[0], s[0], c[0]);
  else
    SinCosLanes(x, s, c);
}

inline double Sin(double x) {
  double s, c;
  SinCos(x, s, c);
  return s;
}
inline double Cos(double x) {
  double s, c;
  SinCos(x, s, c);
  return c;
}

// Many of a state's angles are a known angle plus a small correction (a Newton step, a
// short-period term): their sine and cosine come from the known one's turned by the small
// angle, whose own come from their series. Below 1/32 rad the terms left out are under
// 1e-18 of the result.
constexpr double kSmallAngle = 1.0 / 32.0;
template <class V>
inline void SinCosSmall(const V& d, V& s, V& c) {
  const V z = d * d;
  s = d + d * z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0)));
  c = 1.0 - z * (0.5 - z * (1.0 / 24.0 - z * (1.0 / 720.0 - z * (1.0 / 40320.0))));
}
// sin and cos of a + d from those of a, for a small d (else d's own by the kernel).
inline void SinCosTurned(double sa, double ca, double d, double& s, double& c) {
  double sd, cd;
  if (std::fabs(d) < kSmallAngle)
    SinCosSmall(d, sd, cd);
  else
    SinCos(d, sd, cd);
  s = sa * cd + ca * sd;
  c = ca * cd - sa * sd;
}

// A lane mask (all bits of a lane set or none) and whether any lane is set.
typedef int64_t Mask4 __attribute__((vector_size(4 * sizeof(double))));
__attribute__((always_inline)) inline bool Any(const Mask4& k) {
  const Mask4 h = k | __builtin_shufflevector(k, k, 2, 3, 0, 1);
  return (h[0] | h[1]) != 0;
}

// Kepler's equation of kLanes lanes, u = E - axnl sin E + aynl cos E, by
// Newton from E = u, all lanes stepping together in one vector pass: a lane that has ended
// keeps its values while the others go on, and each lane takes the same operations in the
// same order as it would alone, so its bits do not depend on its neighbours. After the first
// pass a step is mostly small, and the next pass's sine and cosine are the last ones turned
// by it; a lane whose step was large takes the kernel's. rev: the revision's 1e-12 tolerance,
// else the original's 1e-6 (a step below it not taken). Steps are limited to 0.95 rad (near
// e = 1 an unlimited Newton step jumps to another branch and the state lands far off the
// orbit), and a lane takes at most ten.
// The tables hold kLanes lanes, every one set (lanes past the caller's repeat its first, and
// end with it).
PYX_SINCOS_LANES_TARGETS void KeplerLanes(const double* u, const double* axnl, const double* aynl,
                                          bool rev, double* sinE, double* cosE) {
  Lanes4 uv, ax, ay;
  std::memcpy(&uv, u, sizeof uv);
  std::memcpy(&ax, axnl, sizeof ax);
  std::memcpy(&ay, aynl, sizeof ay);
  const Bits4 absMask = (Bits4){} + 0x7fffffffffffffffull;
  const Lanes4 limit = (Lanes4){} + 0.95;
  Lanes4 eo1 = uv, sn, cs;
  SinCosVec(uv, sn, cs);
  Mask4 on = (Mask4){} - 1, full{};
  // every lane still on has taken one step a pass: the passes count the steps of them all
  for (int pass = 1; Any(on); ++pass) {
    const Mask4 redo = on & full;
    if (Any(redo)) {
      Lanes4 sk, ck;
      SinCosVec(eo1, sk, ck);
      sn = redo ? sk : sn;
      cs = redo ? ck : cs;
    }
    Lanes4 step = (uv - ay * cs + ax * sn - eo1) / (1.0 - cs * ax - sn * ay);
    Lanes4 a = (Lanes4)((Bits4)step & absMask);
    const Mask4 big = a >= 0.95;
    step = big ? (step > 0.0 ? limit : -limit) : step;
    a = big ? limit : a;
    Mask4 early{}, moving;
    if (rev) {
      // Newton converges quadratically: after a step this small the next one is below 1e-13,
      // so the loop's last sine and cosine (a step short of the root) differ from these by
      // less than the loop's own tolerance. One pass fewer per state.
      eo1 = on ? eo1 + step : eo1;
      const Mask4 over = a >= 1.0e-7;
      moving = on & over;
      early = (on & (a >= 1.0e-12)) & ~over;
    } else {
      moving = on & ~(a <= 1.0e-6);
      eo1 = moving ? eo1 + step : eo1;
    }
    const Mask4 cont = pass < 10 ? moving : Mask4{};
    const Mask4 small = a < kSmallAngle;
    const Mask4 turn = cont & small;
    Lanes4 sd, cd;
    SinCosSmall(step, sd, cd);
    const Lanes4 ts = sn * cd + cs * sd, tc = cs * cd - sn * sd;
    const Lanes4 es = sn + step * cs, ec = cs - step * sn;
    sn = early ? es : turn ? ts : sn;
    cs = early ? ec : turn ? tc : cs;
    full = cont ? ~small : full;
    on = cont;
  }
  std::memcpy(sinE, &sn, sizeof sn);
  std::memcpy(cosE, &cs, sizeof cs);
}

// The deep-space model's terms of the perturbed inclination for kLanes lanes (every one set):
// its sine and cosine, and the coefficients that depend on them; and the sine and cosine of
// the argument of perigee, which the same state asks for next.
PYX_SINCOS_LANES_TARGETS void InclinationTermsLanes(const double* incl, const double* argp,
                                                    double j3oj2, double* sinI, double* cosI,
                                                    double* aycof, double* xlcof, double* con41,
                                                    double* x1mth2, double* x7thm1, double* sinW,
                                                    double* cosW) {
  Lanes4 x, si, ci;
  std::memcpy(&x, argp, sizeof x);
  SinCosVec(x, si, ci);
  std::memcpy(sinW, &si, sizeof si);
  std::memcpy(cosW, &ci, sizeof ci);
  std::memcpy(&x, incl, sizeof x);
  SinCosVec(x, si, ci);
  const Lanes4 ay = -0.5 * j3oj2 * si;
  const Lanes4 c1 = ci + 1.0;
  const Lanes4 den =
      (Lanes4)((Bits4)c1 & 0x7fffffffffffffffull) > 1.5e-12 ? 1.0 + ci : (Lanes4){} + 1.5e-12;
  const Lanes4 xl = -0.25 * j3oj2 * si * (3.0 + 5.0 * ci) / den;
  const Lanes4 cosisq = ci * ci;
  const Lanes4 c41 = 3.0 * cosisq - 1.0, x1 = 1.0 - cosisq, x7 = 7.0 * cosisq - 1.0;
  std::memcpy(sinI, &si, sizeof si);
  std::memcpy(cosI, &ci, sizeof ci);
  std::memcpy(aycof, &ay, sizeof ay);
  std::memcpy(xlcof, &xl, sizeof xl);
  std::memcpy(con41, &c41, sizeof c41);
  std::memcpy(x1mth2, &x1, sizeof x1);
  std::memcpy(x7thm1, &x7, sizeof x7);
}

// The short-period terms' small angles of kLanes lanes (every one set): the sine and cosine
// of du, and with `turn` those of the inclination whose are si, ci turned by di; each lane as
// SinCosTurned gives it.
PYX_SINCOS_LANES_TARGETS void SmallTurnsLanes(const double* du, const double* di, const double* si,
                                              const double* ci, bool turn, double* sdu, double* cdu,
                                              double* sinI, double* cosI) {
  const Bits4 absMask = (Bits4){} + 0x7fffffffffffffffull;
  Lanes4 d, s, c;
  std::memcpy(&d, du, sizeof d);
  SinCosSmall(d, s, c);
  Mask4 large = ~((Lanes4)((Bits4)d & absMask) < kSmallAngle);
  if (Any(large)) {
    Lanes4 sk, ck;
    SinCosVec(d, sk, ck);
    s = large ? sk : s;
    c = large ? ck : c;
  }
  std::memcpy(sdu, &s, sizeof s);
  std::memcpy(cdu, &c, sizeof c);
  if (!turn) return;
  Lanes4 sa, ca;
  std::memcpy(&d, di, sizeof d);
  std::memcpy(&sa, si, sizeof sa);
  std::memcpy(&ca, ci, sizeof ca);
  SinCosSmall(d, s, c);
  large = ~((Lanes4)((Bits4)d & absMask) < kSmallAngle);
  if (Any(large)) {
    Lanes4 sk, ck;
    SinCosVec(d, sk, ck);
    s = large ? sk : s;
    c = large ? ck : c;
  }
  const Lanes4 st = sa * c + ca * s, ct = ca * c - sa * s;
  std::memcpy(sinI, &st, sizeof st);
  std::memcpy(cosI, &ct, sizeof ct);
}

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// Lunar-solar coefficients common to the secular and periodic terms.
struct Com {
  double sinim, cosim, emsq, s1, s2, s3, s4, s5, ss1, ss2, ss3, ss4, ss5, sz1, sz3, sz11, sz13,
      sz21, sz23, sz31, sz33, z1, z3, z11, z13, z21, z23, z31, z33, nm, em;
};

void DpCom(double epoch, double ep, double argpp, double tc, double inclp, double nodep, double np,
           Com& o) {
  const QoTMsgp4Consts& c = *g_c;
  const double twopi = c.twoPi;
  double s6 = 0, s7 = 0, ss6 = 0, ss7 = 0, sz2 = 0, sz12 = 0, sz22 = 0, sz32 = 0, z2 = 0, z12 = 0,
         z22 = 0, z32 = 0;
  o.nm = np;
  o.em = ep;
  const double snodm = sin(nodep), cnodm = cos(nodep);
  const double sinomm = sin(argpp), cosomm = cos(argpp);
  o.sinim = sin(inclp);
  o.cosim = cos(inclp);
  o.emsq = o.em * o.em;
  const double betasq = 1.0 - o.emsq;
  const double rtemsq = sqrt(betasq);
  w.peo = w.pinco = w.plo = w.pgho = w.pho = 0.0;
  const double day = epoch + 18261.5 + tc / 1440.0;
  const double xnodce = fmod(c.lnode0 - c.lnode1 * day, twopi);
  const double stem = sin(xnodce), ctem = cos(xnodce);
  const double zcosil = c.lcosi0 - c.lcosi1 * ctem;
  const double zsinil = sqrt(1.0 - zcosil * zcosil);
  const double zsinhl = c.lsinh * stem / zsinil;
  const double zcoshl = sqrt(1.0 - zsinhl * zsinhl);
  const double gam = c.lgam0 + c.lgam1 * day;
  double zx = c.zsinis * stem / zsinil;
  const double zy = zcoshl * ctem + c.zcosis * zsinhl * stem;
  zx = atan2(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = cos(zx), zsingl = sin(zx);
  double zcosg = c.zcosgs, zsing = c.zsings, zcosi = c.zcosis, zsini = c.zsinis;
  double zcosh = cnodm, zsinh = snodm, cc = c.c1ss;
  const double xnoi = 1.0 / o.nm;
  for (int lsflg = 1; lsflg <= 2; ++lsflg) {
    const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    const double a8 = zsing * zsini;
    const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    const double a10 = zcosg * zsini;
    const double a2 = o.cosim * a7 + o.sinim * a8;
    const double a4 = o.cosim * a9 + o.sinim * a10;
    const double a5 = -o.sinim * a7 + o.cosim * a8;
    const double a6 = -o.sinim * a9 + o.cosim * a10;
    const double x1 = a1 * cosomm + a2 * sinomm;
    const double x2 = a3 * cosomm + a4 * sinomm;
    const double x3 = -a1 * sinomm + a2 * cosomm;
    const double x4 = -a3 * sinomm + a4 * cosomm;
    const double x5 = a5 * sinomm;
    const double x6 = a6 * sinomm;
    const double x7 = a5 * cosomm;
    const double x8 = a6 * cosomm;
    o.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    o.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    o.z1 = 3.0 * (a1 * a1 + a2 * a2) + o.z31 * o.emsq;
    z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * o.emsq;
    o.z3 = 3.0 * (a3 * a3 + a4 * a4) + o.z33 * o.emsq;
    o.z11 = -6.0 * a1 * a5 + o.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    z12 = -6.0 * (a1 * a6 + a3 * a5) +
          o.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    o.z13 = -6.0 * a3 * a6 + o.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    o.z21 = 6.0 * a2 * a5 + o.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    z22 = 6.0 * (a4 * a5 + a2 * a6) +
          o.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    o.z23 = 6.0 * a4 * a6 + o.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    o.z1 = o.z1 + o.z1 + betasq * o.z31;
    z2 = z2 + z2 + betasq * z32;
    o.z3 = o.z3 + o.z3 + betasq * o.z33;
    o.s3 = cc * xnoi;
    o.s2 = -0.5 * o.s3 / rtemsq;
    o.s4 = o.s3 * rtemsq;
    o.s1 = -15.0 * o.em * o.s4;
    o.s5 = x1 * x3 + x2 * x4;
    s6 = x2 * x3 + x1 * x4;
    s7 = x2 * x4 - x1 * x3;
    if (lsflg == 1) {
      o.ss1 = o.s1;
      o.ss2 = o.s2;
      o.ss3 = o.s3;
      o.ss4 = o.s4;
      o.ss5 = o.s5;
      ss6 = s6;
      ss7 = s7;
      o.sz1 = o.z1;
      sz2 = z2;
      o.sz3 = o.z3;
      o.sz11 = o.z11;
      sz12 = z12;
      o.sz13 = o.z13;
      o.sz21 = o.z21;
      sz22 = z22;
      o.sz23 = o.z23;
      o.sz31 = o.z31;
      sz32 = z32;
      o.sz33 = o.z33;
      zcosg = zcosgl;
      zsing = zsingl;
      zcosi = zcosil;
      zsini = zsinil;
      zcosh = zcoshl * cnodm + zsinhl * snodm;
      zsinh = snodm * zcoshl - cnodm * zsinhl;
      cc = c.c1l;
    }
  }
  w.zmol = fmod(c.lmol0 + c.lmol1 * day - gam, twopi);
  w.zmos = fmod(c.smos0 + c.smos1 * day, twopi);
  w.se2 = 2.0 * o.ss1 * ss6;
  w.se3 = 2.0 * o.ss1 * ss7;
  w.si2 = 2.0 * o.ss2 * sz12;
  w.si3 = 2.0 * o.ss2 * (o.sz13 - o.sz11);
  w.sl2 = -2.0 * o.ss3 * sz2;
  w.sl3 = -2.0 * o.ss3 * (o.sz3 - o.sz1);
  w.sl4 = -2.0 * o.ss3 * (-21.0 - 9.0 * o.emsq) * c.zes;
  w.sgh2 = 2.0 * o.ss4 * sz32;
  w.sgh3 = 2.0 * o.ss4 * (o.sz33 - o.sz31);
  w.sgh4 = -18.0 * o.ss4 * c.zes;
  w.sh2 = -2.0 * o.ss2 * sz22;
  w.sh3 = -2.0 * o.ss2 * (o.sz23 - o.sz21);
  w.ee2 = 2.0 * o.s1 * s6;
  w.e3 = 2.0 * o.s1 * s7;
  w.xi2 = 2.0 * o.s2 * z12;
  w.xi3 = 2.0 * o.s2 * (o.z13 - o.z11);
  w.xl2 = -2.0 * o.s3 * z2;
  w.xl3 = -2.0 * o.s3 * (o.z3 - o.z1);
  w.xl4 = -2.0 * o.s3 * (-21.0 - 9.0 * o.emsq) * c.zel;
  w.xgh2 = 2.0 * o.s4 * z32;
  w.xgh3 = 2.0 * o.s4 * (o.z33 - o.z31);
  w.xgh4 = -18.0 * o.s4 * c.zel;
  w.xh2 = -2.0 * o.s2 * z22;
  w.xh3 = -2.0 * o.s2 * (o.z23 - o.z21);
}

// Secular lunar-solar rates and the resonance set-up.
void DpInit(const Com& o, double argpo, double mo, double nodeo, double ecco, double eccsq,
            double inclo) {
  const QoTMsgp4Consts& c = *g_c;
  const double twopi = c.twoPi;
  const double x2o3 = c.twoThirds;
  const double nm = o.nm;
  double em = o.em, emsq = o.emsq;
  const double sinim = o.sinim, cosim = o.cosim;
  w.irez = 0;
  if (nm < c.res1Hi && nm > c.res1Lo) w.irez = 1;
  if (nm >= c.res2Lo && nm <= c.res2Hi && em >= 0.5) w.irez = 2;
  const double zns = c.zns, znl = c.znl;
  const double ses = o.ss1 * zns * o.ss5;
  const double sis = o.ss2 * zns * (o.sz11 + o.sz13);
  const double sls = -zns * o.ss3 * (o.sz1 + o.sz3 - 14.0 - 6.0 * emsq);
  const double sghs = o.ss4 * zns * (o.sz31 + o.sz33 - 6.0);
  double shs = -zns * o.ss2 * (o.sz21 + o.sz23);
  if (inclo < c.incShs || inclo > c.pi - c.incShs) shs = 0.0;
  if (sinim != 0.0) shs = shs / sinim;
  const double sgs = sghs - cosim * shs;
  w.dedt = ses + o.s1 * znl * o.s5;
  w.didt = sis + o.s2 * znl * (o.z11 + o.z13);
  w.dmdt = sls - znl * o.s3 * (o.z1 + o.z3 - 14.0 - 6.0 * emsq);
  const double sghl = o.s4 * znl * (o.z31 + o.z33 - 6.0);
  double shll = -znl * o.s2 * (o.z21 + o.z23);
  if (inclo < c.incShs || inclo > c.pi - c.incShs) shll = 0.0;
  w.domdt = sgs + sghl;
  w.dnodt = shs;
  if (sinim != 0.0) {
    w.domdt = w.domdt - cosim / sinim * shll;
    w.dnodt = w.dnodt + shll / sinim;
  }
  const double theta = fmod(w.gsto, twopi);
  if (w.irez == 0) return;
  const double aonv = pow(nm / c.ke, x2o3);
  if (w.irez == 2) {
    const double cosisq = cosim * cosim;
    em = ecco;
    emsq = eccsq;
    const double eoc = em * emsq;
    const double g201 = -0.306 - (em - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g533, g521, g532;
    if (em <= 0.65) {
      g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
      g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
      if (em > 0.715)
        g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
      else
        g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
    }
    if (em < 0.7) {
      g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
    }
    const double sini2 = sinim * sinim;
    const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
    const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
    const double f441 = 35.0 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 = 9.84375 * sinim *
                        (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                         0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                 6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
    const double f542 =
        29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
    const double f543 =
        29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
    const double xno2 = nm * nm;
    const double ainv2 = aonv * aonv;
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * c.root22;
    w.d2201 = temp * f220 * g201;
    w.d2211 = temp * f221 * g211;
    temp1 = temp1 * aonv;
    temp = temp1 * c.root32;
    w.d3210 = temp * f321 * g310;
    w.d3222 = temp * f322 * g322;
    temp1 = temp1 * aonv;
    temp = 2.0 * temp1 * c.root44;
    w.d4410 = temp * f441 * g410;
    w.d4422 = temp * f442 * g422;
    temp1 = temp1 * aonv;
    temp = temp1 * c.root52;
    w.d5220 = temp * f522 * g520;
    w.d5232 = temp * f523 * g532;
    temp = 2.0 * temp1 * c.root54;
    w.d5421 = temp * f542 * g521;
    w.d5433 = temp * f543 * g533;
    w.xlamo = fmod(mo + nodeo + nodeo - theta - theta, twopi);
    w.xfact = w.mdot + w.dmdt + 2.0 * (w.nodedot + w.dnodt - c.rptim) - w.no;
  }
  if (w.irez == 1) {
    const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1.0 + 2.0 * emsq;
    const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
    const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
    double f330 = 1.0 + cosim;
    f330 = 1.875 * f330 * f330 * f330;
    w.del1 = 3.0 * nm * nm * aonv * aonv;
    w.del2 = 2.0 * w.del1 * f220 * g200 * c.q22;
    w.del3 = 3.0 * w.del1 * f330 * g300 * c.q33 * aonv;
    w.del1 = w.del1 * f311 * g310 * c.q31 * aonv;
    w.xlamo = fmod(mo + nodeo + argpo - theta, twopi);
    w.xfact = w.mdot + (w.argpdot + w.nodedot) - c.rptim + w.dmdt + w.domdt + w.dnodt - w.no;
  }
  w.xli = w.xlamo;
  w.xni = w.no;
  w.atime = 0.0;
}

// Secular lunar-solar effects and the resonance integrator.
// The resonance integrator steps half a day at a time from the epoch; a time further than
// this many steps away (about 1400 years) is no time the model describes.
constexpr double kMaxResonanceSteps = 1.0e6;

// False when t lies beyond the integrator's reach: the model then fails at t.
bool DpSec(double t, double argpo, double& em, double& argpm, double& inclm, double& mm,
           double& nodem, double& nm) {
  const QoTMsgp4Consts& c = *g_c;
  const double theta = Reduce(w.gsto + t * c.rptim, c.twoPi);
  em += w.dedt * t;
  inclm += w.didt * t;
  argpm += w.domdt * t;
  nodem += w.dnodt * t;
  mm += w.dmdt * t;
  if (w.irez == 0) return true;
  if (!(fabs(t) < kMaxResonanceSteps * c.stepp)) return false;
  double ft = 0.0;
  if (w.atime == 0.0 || t * w.atime <= 0.0 || fabs(t) < fabs(w.atime)) {
    w.atime = 0.0;
    w.xni = w.no;
    w.xli = w.xlamo;
  }
  const double delt = t > 0.0 ? c.stepp : -c.stepp;
  double xndt = 0, xldot = 0, xnddt = 0;
  for (;;) {
    if (w.ratesHeld && w.ratesXli == w.xli && w.ratesXni == w.xni && w.ratesAtime == w.atime) {
      xndt = w.xndt, xldot = w.xldot, xnddt = w.xnddt;
    } else if (w.irez != 2) {
      double s1, c1, s2, c2, s3, c3;
      SinCos(w.xli - c.fasx2, s1, c1);
      SinCos(2.0 * (w.xli - c.fasx4), s2, c2);
      SinCos(3.0 * (w.xli - c.fasx6), s3, c3);
      xndt = w.del1 * s1 + w.del2 * s2 + w.del3 * s3;
      xldot = w.xni + w.xfact;
      xnddt = w.del1 * c1 + 2.0 * w.del2 * c2 + 3.0 * w.del3 * c3;
      xnddt *= xldot;
    } else {
      const double xomi = argpo + w.argpdot * w.atime;
      const double x2omi = xomi + xomi;
      const double x2li = w.xli + w.xli;
      double sn[10], cs[10];
      const double args[10] = {x2omi + w.xli - c.g22, w.xli - c.g22,         xomi + w.xli - c.g32,
                               -xomi + w.xli - c.g32, x2omi + x2li - c.g44,  x2li - c.g44,
                               xomi + w.xli - c.g52,  -xomi + w.xli - c.g52, xomi + x2li - c.g54,
                               -xomi + x2li - c.g54};
      for (int k = 0; k < 10; ++k) SinCos(args[k], sn[k], cs[k]);
      xndt = w.d2201 * sn[0] + w.d2211 * sn[1] + w.d3210 * sn[2] + w.d3222 * sn[3] +
             w.d4410 * sn[4] + w.d4422 * sn[5] + w.d5220 * sn[6] + w.d5232 * sn[7] +
             w.d5421 * sn[8] + w.d5433 * sn[9];
      xldot = w.xni + w.xfact;
      xnddt = w.d2201 * cs[0] + w.d2211 * cs[1] + w.d3210 * cs[2] + w.d3222 * cs[3] +
              w.d5220 * cs[6] + w.d5232 * cs[7] +
              2.0 * (w.d4410 * cs[4] + w.d4422 * cs[5] + w.d5421 * cs[8] + w.d5433 * cs[9]);
      xnddt *= xldot;
    }
    w.ratesHeld = true;
    w.ratesXli = w.xli, w.ratesXni = w.xni, w.ratesAtime = w.atime;
    w.xndt = xndt, w.xldot = xldot, w.xnddt = xnddt;
    if (fabs(t - w.atime) < c.stepp) {
      ft = t - w.atime;
      break;
    }
    w.xli = w.xli + xldot * delt + xndt * c.step2;
    w.xni = w.xni + xndt * delt + xnddt * c.step2;
    w.atime += delt;
  }
  nm = w.xni + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = w.xli + xldot * ft + xndt * ft * ft * 0.5;
  if (w.irez != 1)
    mm = xl - 2.0 * nodem + 2.0 * theta;
  else
    mm = xl - nodem - argpm + theta;
  return true;
}

// Periodic lunar-solar effects; init only forms them.
void DpPer(double t, bool init, double& ep, double& inclp, double& nodep, double& argpp,
           double& mp) {
  const QoTMsgp4Consts& c = *g_c;
  double zm = init ? w.zmos : w.zmos + c.zns * t;
  double zf = zm + 2.0 * c.zes * Sin(zm);
  double sinzf, coszf;
  SinCos(zf, sinzf, coszf);
  double f2 = 0.5 * sinzf * sinzf - 0.25;
  double f3 = -0.5 * sinzf * coszf;
  const double ses = w.se2 * f2 + w.se3 * f3;
  const double sis = w.si2 * f2 + w.si3 * f3;
  const double sls = w.sl2 * f2 + w.sl3 * f3 + w.sl4 * sinzf;
  const double sghs = w.sgh2 * f2 + w.sgh3 * f3 + w.sgh4 * sinzf;
  const double shs = w.sh2 * f2 + w.sh3 * f3;
  zm = init ? w.zmol : w.zmol + c.znl * t;
  zf = zm + 2.0 * c.zel * Sin(zm);
  SinCos(zf, sinzf, coszf);
  f2 = 0.5 * sinzf * sinzf - 0.25;
  f3 = -0.5 * sinzf * coszf;
  const double sel = w.ee2 * f2 + w.e3 * f3;
  const double sil = w.xi2 * f2 + w.xi3 * f3;
  const double sll = w.xl2 * f2 + w.xl3 * f3 + w.xl4 * sinzf;
  const double sghl = w.xgh2 * f2 + w.xgh3 * f3 + w.xgh4 * sinzf;
  const double shll = w.xh2 * f2 + w.xh3 * f3;
  if (init) return;
  const double pe = ses + sel - w.peo;
  const double pinc = sis + sil - w.pinco;
  const double pl = sls + sll - w.plo;
  double pgh = sghs + sghl - w.pgho;
  double ph = shs + shll - w.pho;
  inclp += pinc;
  ep += pe;
  double sinip, cosip;
  SinCos(inclp, sinip, cosip);
  if (inclp >= 0.2) {
    ph /= sinip;
    pgh -= cosip * ph;
    argpp += pgh;
    nodep += ph;
    mp += pl;
    return;
  }
  // Lyddane's form near zero inclination
  double sinop, cosop;
  SinCos(nodep, sinop, cosop);
  double alfdp = sinip * sinop;
  double betdp = sinip * cosop;
  alfdp += ph * cosop + pinc * cosip * sinop;
  betdp += -ph * sinop + pinc * cosip * cosop;
  double xnoh = Reduce(nodep, c.twoPi);
  const double xnew = atan2(alfdp, betdp);
  double xls, dls;
  if (g_opt.revLyddane) {
    xls = mp + argpp + cosip * xnoh;
    dls = pl + pgh - pinc * xnoh * sinip;
    xls += dls;
    nodep = xnew;
    if (fabs(xnoh - nodep) > c.pi) nodep += nodep < xnoh ? c.twoPi : -c.twoPi;
  } else {
    if (fabs(xnoh - xnew) > c.pi) xnoh += xnew <= xnoh ? -c.twoPi : c.twoPi;
    xls = mp + argpp + cosip * xnoh;
    dls = pl + pgh - pinc * xnoh * sinip;
    xls += dls;
    nodep = xnew;
  }
  mp += pl;
  argpp = xls - mp - cosip * nodep;
}

double Gstime1982(double jdut1) {
  const double twopi = 2.0 * M_PI;
  const double tut1 = (jdut1 - 2451545.0) / 36525.0;
  double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
  temp = fmod(temp * (M_PI / 180.0) / 240.0, twopi);
  if (temp < 0.0) temp += twopi;
  return temp;
}

void Init(QoTMsgp4State* s) {
  g_inits.fetch_add(1, std::memory_order_relaxed);
  const QoTMsgp4Consts& c = *g_c;
  const double x2o3 = c.twoThirds;
  // k2 = J2 / 2 and k4 = -3/8 J4 in distance units; the formulas below are written in J2, J4
  const double du2 = c.distUnit * c.distUnit;
  const double j2 = 2.0 * (0.5 * c.j2 * du2);
  const double j4 = (-0.375 * c.j4 * du2 * du2) / -0.375;
  w = Work{};
  w.twoPiInv = 1.0 / c.twoPi;
  w.j3oj2 = c.j3 / c.j2;
  const double ecco = s->ecc, inclo = s->incl, argpo = s->argp, mo = s->manom;
  const double nodeo = s->node, bstar = s->bstarMant;
  const double ss = c.distUnit * (78.0 / c.radiusKm + 1.0);
  const double qzms2t = pow((c.q0Km - c.s0Km) * c.distUnit / c.radiusKm, 4.0);
  // recover the Brouwer mean motion and semi-major axis
  const double eccsq = ecco * ecco;
  const double omeosq = 1.0 - eccsq;
  const double rteosq = sqrt(omeosq);
  const double cosio = cos(inclo);
  const double cosio2 = cosio * cosio;
  const double ak = pow(c.ke / s->mmotion, x2o3);
  const double d1 = 0.75 * j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (0.5 * x2o3 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  w.no = s->mmotion / (1.0 + del);
  const double ao = pow(c.ke / w.no, x2o3);
  w.aoPow = ao;
  const double sinio = sin(inclo);
  const double po = ao * omeosq;
  const double con42 = 1.0 - 5.0 * cosio2;
  w.con41 = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1.0 - ecco);
  w.cosio = cosio;
  w.sinio = sinio;
  const double nChoice = g_opt.revModelChoice ? w.no : s->mmotion;
  w.deep = (c.twoPi / nChoice) >= 225.0;

  w.isimp = rp < (220.0 / c.radiusKm + 1.0) ? 1 : 0;
  double sfour = ss;
  double qzms24 = qzms2t;
  const double perige = (rp - 1.0) * c.radiusKm;
  if (perige < 156.0) {
    sfour = perige - 78.0;
    if (perige < 98.0) sfour = 20.0;
    qzms24 = pow((120.0 - sfour) / c.radiusKm, 4.0);
    sfour = sfour / c.radiusKm + 1.0;
  }
  const double pinvsq = 1.0 / posq;
  const double tsi = 1.0 / (ao - sfour);
  w.eta = ao * ecco * tsi;
  const double etasq = w.eta * w.eta;
  const double eeta = ecco * w.eta;
  const double psisq = fabs(1.0 - etasq);
  const double coef = qzms24 * pow(tsi, 4.0);
  const double coef1 = coef / pow(psisq, 3.5);
  const double cc2 = coef1 * w.no *
                     (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                      0.375 * j2 * tsi / psisq * w.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  w.cc1 = bstar * cc2;
  double cc3 = 0.0;
  if (ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * w.j3oj2 * w.no * sinio / ecco;
  w.x1mth2 = 1.0 - cosio2;
  w.cc4 = 2.0 * w.no * coef1 * ao * omeosq *
          (w.eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
           j2 * tsi / (ao * psisq) *
               (-3.0 * w.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                0.75 * w.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * cos(2.0 * argpo)));
  w.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * j2 * pinvsq * w.no;
  const double temp2 = 0.5 * temp1 * j2 * pinvsq;
  const double temp3 = -0.46875 * j4 * pinvsq * pinvsq * w.no;
  w.mdot = w.no + 0.5 * temp1 * rteosq * w.con41 +
           0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
  w.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
              temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  w.nodedot =
      xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
  w.omgcof = bstar * cc3 * cos(argpo);
  w.xmcof = 0.0;
  if (ecco > 1.0e-4) w.xmcof = -x2o3 * coef * bstar / eeta;
  w.nodecf = 3.5 * omeosq * xhdot1 * w.cc1;
  w.t2cof = 1.5 * w.cc1;
  const double den = fabs(cosio + 1.0) > 1.5e-12 ? 1.0 + cosio : 1.5e-12;
  w.xlcof = -0.25 * w.j3oj2 * sinio * (3.0 + 5.0 * cosio) / den;
  w.aycof = -0.5 * w.j3oj2 * sinio;
  const double dm = 1.0 + w.eta * cos(mo);
  w.delmo = dm * dm * dm;
  w.sinmao = sin(mo);
  w.x7thm1 = 7.0 * cosio2 - 1.0;

  if (w.deep) {
    w.isimp = 1;
    if (g_opt.revSidereal) {
      // the revision holds the epoch as a Julian date, whole days plus fraction, and takes
      // the days since 1950 from their sum, which keeps only 5e-10 day
      QoAsMSGP4ThetaG(s, s->epochNum);
      const double whole = std::floor(s->ds50);
      const double jd = (2433281.5 + whole) + (s->ds50 - whole);
      s->ds50 = jd - 2433281.5;
      w.gsto = Gstime1982(jd);
    } else {
      w.gsto = QoAsMSGP4ThetaG(s, s->epochNum);
    }
    Com o{};
    DpCom(s->ds50, ecco, argpo, 0.0, inclo, nodeo, w.no, o);
    DpInit(o, argpo, mo, nodeo, ecco, eccsq, inclo);
  }
  if (w.isimp != 1) {
    const double cc1sq = w.cc1 * w.cc1;
    w.d2 = 4.0 * ao * tsi * cc1sq;
    const double temp = w.d2 * tsi * w.cc1 / 3.0;
    w.d3 = (17.0 * ao + sfour) * temp;
    w.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * w.cc1;
    w.t3cof = w.d2 + 2.0 * cc1sq;
    w.t4cof = 0.25 * (3.0 * w.d3 + w.cc1 * (12.0 * w.d2 + 10.0 * cc1sq));
    w.t5cof = 0.2 * (3.0 * w.d4 + 12.0 * w.cc1 * w.d3 + 6.0 * w.d2 * w.d2 +
                     15.0 * cc1sq * (2.0 * w.d2 + cc1sq));
  }
}
}  // namespace

const QoTMsgp4Consts& QoAsMSGP4StoredConsts() { return kStored; }
const QoTMsgp4Consts& QoAsMSGP4Wgs72Consts() { return kWgs72; }

const QoTMsgp4Options& QoAsMSGP4RevisionOptions() { return kRevision; }

void QoAsMSGP4SetModel(const QoTMsgp4Consts* consts, const QoTMsgp4Options* options) {
  g_c = consts ? consts : &kWgs72;
  g_opt = options ? *options : kRevision;
}

void QoAsMSGP4SetForm(QoTMsgp4Form form) {
  if (form == QO_AS_MSGP4_ORIGINAL) {
    g_c = &kStored;
    g_opt = QoTMsgp4Options{};
  } else if (form == QO_AS_MSGP4_REVISED) {
    g_c = &kWgs72;
    g_opt = kRevision;
  }
}

QoTMsgp4Form QoAsMSGP4Form() {
  if (g_c == &kWgs72 && SameOptions(g_opt, kRevision)) return QO_AS_MSGP4_REVISED;
  if (g_c == &kStored && SameOptions(g_opt, QoTMsgp4Options{})) return QO_AS_MSGP4_ORIGINAL;
  return QO_AS_MSGP4_CUSTOM;
}

const char* QoAsMSGP4FormName(QoTMsgp4Form form) {
  return form == QO_AS_MSGP4_REVISED    ? "Revised"
         : form == QO_AS_MSGP4_ORIGINAL ? "Original"
                                        : nullptr;
}

bool QoAsMSGP4FormFromName(const char* name, QoTMsgp4Form* form) {
  if (!name || !form) return false;
  for (QoTMsgp4Form f : {QO_AS_MSGP4_REVISED, QO_AS_MSGP4_ORIGINAL}) {
    if (strcasecmp(name, QoAsMSGP4FormName(f)) == 0) {
      *form = f;
      return true;
    }
  }
  return false;
}

void QoAsMSGP4SetProgress(QoTAsProgressFn fn) { g_progress = fn; }

double QoAsMSGP4Actan(double sinx, double cosx) {
  const QoTMsgp4Consts& c = *g_c;
  if (cosx == 0.0) {
    if (sinx == 0.0) return 0.0;
    return sinx > 0.0 ? c.pio2 : c.x3pio2;
  }
  if (cosx > 0.0) {
    if (sinx == 0.0) return 0.0;
    const double a = atan(sinx / cosx);
    return sinx > 0.0 ? a : a + c.twoPi;
  }
  return atan(sinx / cosx) + c.pi;
}

double QoAsMSGP4Fmod2p(double x) {
  const double twopi = g_c->twoPi;
  double r = x - static_cast<double>(static_cast<long long>(x / twopi)) * twopi;
  if (r < 0.0) r += twopi;
  return r;
}

double QoAsMSGP4ThetaG(QoTMsgp4State* state, double epochNum) {
  // the readers refuse other epochs; this keeps the year's conversion defined
  if (!(epochNum >= 0.0 && epochNum < 100000.0)) epochNum = 0.0;
  int32_t y = static_cast<int32_t>((epochNum + 2e-7) * 0.001);
  const double d = epochNum - 1000.0 * y;
  if (y < 57) y += 100;  // 00-56 are 2000-2056 (QoAsMSGP4CenturyYear)
  const int32_t n = y < 70 ? (y - 72) / 4 : (y - 69) / 4;
  const double ds50 = 7305.0 + 365.0 * (y - 70) + n + d;
  if (state) state->ds50 = ds50;
  constexpr double kTwoPi = 6.283185307176;
  double theta = 1.72944494 + 6.300388098698 * ds50;
  theta -= static_cast<double>(static_cast<long long>(theta / kTwoPi)) * kTwoPi;
  if (theta < 0.0) theta += kTwoPi;
  return theta;
}

namespace {

// The model at m (1 to kLanes) times of one run, in their order, into pos and vel (Earth
// radii, per minute); answers how many lanes from the first were formed: the first that fails
// ends the run, and the lanes after it are not formed (the resonance integrator moves with
// each time, as when the times are taken one by one).
int ModelLanes(QoTMsgp4State* s, const double* ts, int m, double (*pos)[3], double (*vel)[3]) {
  const QoTMsgp4Consts& c = *g_c;
  const double twopi = c.twoPi;
  const double x2o3 = c.twoThirds;
  const double j2 = c.j2;
  double sn[kLanes], cs[kLanes];
  double xmdf[kLanes] = {}, argpm[kLanes], nodem[kLanes], mm[kLanes] = {}, tempa[kLanes],
         tempe[kLanes], templ[kLanes];
  for (int j = 0; j < m; ++j) {
    const double t = ts[j];
    xmdf[j] = s->manom + w.mdot * t;
    argpm[j] = s->argp + w.argpdot * t;
    const double nodedf = s->node + w.nodedot * t;
    mm[j] = xmdf[j];
    const double t2 = t * t;
    nodem[j] = nodedf + w.nodecf * t2;
    tempa[j] = 1.0 - w.cc1 * t;
    tempe[j] = s->bstarMant * w.cc4 * t;
    templ[j] = w.t2cof * t2;
  }
  if (w.isimp != 1) {
    SinCosN(xmdf, sn, cs, m);
    for (int j = 0; j < m; ++j) {
      const double t = ts[j], t2 = t * t;
      const double delomg = w.omgcof * t;
      const double dm = 1.0 + w.eta * cs[j];
      const double delm = w.xmcof * (dm * dm * dm - w.delmo);
      const double temp = delomg + delm;
      mm[j] = xmdf[j] + temp;
      argpm[j] = argpm[j] - temp;
      const double t3 = t2 * t;
      const double t4 = t3 * t;
      tempa[j] = tempa[j] - w.d2 * t2 - w.d3 * t3 - w.d4 * t4;
      templ[j] = templ[j] + w.t3cof * t3 + t4 * (w.t4cof + t * w.t5cof);
      // the drag's turn of the mean anomaly is small: its sine from the one above
      double smm, cmm;
      SinCosTurned(sn[j], cs[j], temp, smm, cmm);
      tempe[j] = tempe[j] + s->bstarMant * w.cc5 * (smm - w.sinmao);
    }
  }
  // secular and lunar-solar terms, one time after the other
  double am[kLanes], nm[kLanes], ep[kLanes],
      xincp[kLanes] = {}, argpp[kLanes] = {}, nodep[kLanes], mp[kLanes], sinip[kLanes] = {},
      cosip[kLanes] = {}, aycof[kLanes], xlcof[kLanes], con41[kLanes], x1mth2[kLanes],
      x7thm1[kLanes];
  int formed = m;
  for (int j = 0; j < m && formed == m; ++j) {
    const double t = ts[j];
    double nmj = w.no;
    double em = s->ecc;
    double inclm = s->incl;
    if (w.deep && !DpSec(t, s->argp, em, argpm[j], inclm, mm[j], nodem[j], nmj)) {
      formed = j;
      break;
    }
    // without resonance the mean motion is the epoch's, and so is its power
    const double amj = (nmj == w.no ? w.aoPow : pow(c.ke / nmj, x2o3)) * tempa[j] * tempa[j];
    nmj = c.ke / (amj * sqrt(amj));
    em -= tempe[j];
    if (g_opt.revFailures) {
      if (em >= 1.0 || em < -0.001 || !(nmj > 0.0)) {
        formed = j;
        break;
      }
      em = std::max(em, 1.0e-6);  // a nan stays
    } else if (em < 0.0 || em >= 1.0) {
      formed = j;
      break;
    }
    double mmj = mm[j] + w.no * templ[j];
    double xlm = mmj + argpm[j] + nodem[j];
    const double nodemj = ReduceTurns(nodem[j], twopi, w.twoPiInv);
    const double argpmj = ReduceTurns(argpm[j], twopi, w.twoPiInv);
    xlm = ReduceTurns(xlm, twopi, w.twoPiInv);
    mmj = ReduceTurns(xlm - argpmj - nodemj, twopi, w.twoPiInv);
    am[j] = amj, nm[j] = nmj;
    ep[j] = em, xincp[j] = inclm, argpp[j] = argpmj, nodep[j] = nodemj, mp[j] = mmj;
    sinip[j] = w.sinio, cosip[j] = w.cosio;
    aycof[j] = w.aycof, xlcof[j] = w.xlcof, con41[j] = w.con41, x1mth2[j] = w.x1mth2,
    x7thm1[j] = w.x7thm1;
    if (w.deep) {
      DpPer(t, false, ep[j], xincp[j], nodep[j], argpp[j], mp[j]);
      if (xincp[j] < 0.0) {
        xincp[j] = -xincp[j];
        nodep[j] += c.pi;
        argpp[j] -= c.pi;
      }
      if (g_opt.revFailures ? (ep[j] < 0.0 || ep[j] > 1.0) : (ep[j] < 0.0 || ep[j] >= 1.0)) {
        formed = j;
        break;
      }
    }
  }
  m = formed;
  if (m == 0) return 0;
  // long-period periodics; with the terms of the perturbed inclination, all lanes' in one
  // vector pass with the argument of perigee's sine and cosine
  double axnl[kLanes], aynl[kLanes], el2[kLanes], u[kLanes];
  if (w.deep && g_opt.revInclination)
    InclinationTermsLanes(xincp, argpp, w.j3oj2, sinip, cosip, aycof, xlcof, con41, x1mth2, x7thm1,
                          sn, cs);
  else
    SinCosN(argpp, sn, cs, m);
  for (int j = 0; j < m; ++j) {
    axnl[j] = ep[j] * cs[j];
    const double temp = 1.0 / (am[j] * (1.0 - ep[j] * ep[j]));
    aynl[j] = ep[j] * sn[j] + temp * aycof[j];
    const double xl = mp[j] + argpp[j] + nodep[j] + temp * xlcof[j] * axnl[j];
    el2[j] = axnl[j] * axnl[j] + aynl[j] * aynl[j];
    if (!g_opt.revFailures && el2[j] >= 1.0) {
      m = j;
      break;
    }
    u[j] = ReduceTurns(xl - nodep[j], twopi, w.twoPiInv);
  }
  if (m == 0) return 0;
  // Kepler's equation
  double sineo1[kLanes], coseo1[kLanes];
  for (int j = m; j < kLanes; ++j) u[j] = u[0], axnl[j] = axnl[0], aynl[j] = aynl[0];
  KeplerLanes(u, axnl, aynl, g_opt.revKepler, sineo1, coseo1);
  // short-period periodics
  double mrt[kLanes], mvt[kLanes], rvdot[kLanes], su0[kLanes], cu0[kLanes],
      du[kLanes] = {}, xnode[kLanes] = {}, xinc[kLanes] = {}, dinc[kLanes] = {};
  for (int j = 0; j < m; ++j) {
    const double ecose = axnl[j] * coseo1[j] + aynl[j] * sineo1[j];
    const double esine = axnl[j] * sineo1[j] - aynl[j] * coseo1[j];
    const double pl = am[j] * (1.0 - el2[j]);
    if (pl < 0.0) {
      m = j;
      break;
    }
    const double rl = am[j] * (1.0 - ecose);
    const double rdotl = sqrt(am[j]) * esine / rl;
    const double rvdotl = sqrt(pl) / rl;
    const double betal = sqrt(1.0 - el2[j]);
    double temp = esine / (1.0 + betal);
    const double sinu = am[j] / rl * (sineo1[j] - aynl[j] - axnl[j] * temp);
    const double cosu = am[j] / rl * (coseo1[j] - axnl[j] + aynl[j] * temp);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * j2 * temp;
    const double temp2 = temp1 * temp;
    mrt[j] = rl * (1.0 - 1.5 * temp2 * betal * con41[j]) + 0.5 * temp1 * x1mth2[j] * cos2u;
    // the argument of latitude is atan2(sinu, cosu) less a small angle: its sine and cosine
    // by the sum of angles, without the arc tangent
    du[j] = 0.25 * temp2 * x7thm1[j] * sin2u;
    const double hu = sqrt(sinu * sinu + cosu * cosu);
    su0[j] = sinu / hu, cu0[j] = cosu / hu;
    xnode[j] = nodep[j] + 1.5 * temp2 * cosip[j] * sin2u;
    dinc[j] = 1.5 * temp2 * cosip[j] * sinip[j] * cos2u;
    xinc[j] = xincp[j] + dinc[j];
    mvt[j] = rdotl - nm[j] * temp1 * x1mth2[j] * sin2u / c.ke;
    rvdot[j] = rvdotl + nm[j] * temp1 * (x1mth2[j] * cos2u + 1.5 * con41[j]) / c.ke;
  }
  if (m == 0) return 0;
  double sdu[kLanes], cdu[kLanes], snod[kLanes], cnod[kLanes], sini[kLanes], cosi[kLanes];
  // du and the inclination's term are small, and sinip, cosip are the perturbed inclination's
  // own unless the original deep-space form keeps the epoch's
  const bool incHeld = !w.deep || g_opt.revInclination;
  SmallTurnsLanes(du, dinc, sinip, cosip, incHeld, sdu, cdu, sini, cosi);
  SinCosN(xnode, snod, cnod, m);
  if (!incHeld) SinCosN(xinc, sini, cosi, m);
  for (int j = 0; j < m; ++j) {
    const double sinsu = su0[j] * cdu[j] - cu0[j] * sdu[j],
                 cossu = cu0[j] * cdu[j] + su0[j] * sdu[j];
    const double xmx = -snod[j] * cosi[j];
    const double xmy = cnod[j] * cosi[j];
    const double ux = xmx * sinsu + cnod[j] * cossu;
    const double uy = xmy * sinsu + snod[j] * cossu;
    const double uz = sini[j] * sinsu;
    const double vx = xmx * cossu - cnod[j] * sinsu;
    const double vy = xmy * cossu - snod[j] * sinsu;
    const double vz = sini[j] * cossu;
    pos[j][0] = mrt[j] * ux * c.distUnit;
    pos[j][1] = mrt[j] * uy * c.distUnit;
    pos[j][2] = mrt[j] * uz * c.distUnit;
    vel[j][0] = (mvt[j] * ux + rvdot[j] * vx) * c.ke * c.distUnit;
    vel[j][1] = (mvt[j] * uy + rvdot[j] * vy) * c.ke * c.distUnit;
    vel[j][2] = (mvt[j] * uz + rvdot[j] * vz) * c.ke * c.distUnit;
  }
  return m;
}

// The element block's units and floors the model works in, before the initialisation.
void Prepare(QoTMsgp4State* s) {
  const QoTMsgp4Consts& c = *g_c;
  const double rate = c.twoPi / c.minPerDay;
  s->nDdotMant *= pow(10.0, s->nDdotExp);
  s->incl *= c.deg2rad;
  s->node *= c.deg2rad;
  s->argp *= c.deg2rad;
  s->manom *= c.deg2rad;
  s->mmotion *= rate;
  s->nDot *= rate / c.minPerDay;
  s->nDdotMant *= rate / (c.minPerDay * c.minPerDay);
  s->bstarMant = s->bstarMant * pow(10.0, s->bstarExp) / c.distUnit;
  if (!g_opt.noClamps) {
    if (s->incl < 0.0001)
      s->incl = 0.0001;
    else if (s->incl > 3.141492653589793)
      s->incl = 3.141492653589793;
    if (s->ecc < 1e-05) s->ecc = 1e-05;
  }
}

// The element block's set into a run's working record.
void Elements(const QoTTleElem* elem, QoTMsgp4State& s) {
  s.epochNum = elem->epochNum;
  s.nDot = elem->nDot;
  s.nDdotMant = elem->nDdotMant;
  s.nDdotExp = elem->nDdotExp;
  s.bstarMant = elem->bstarMant;
  s.bstarExp = elem->bstarExp;
  s.incl = elem->incl;
  s.node = elem->node;
  s.ecc = elem->ecc;
  s.argp = elem->argp;
  s.manom = elem->manom;
  s.mmotion = elem->mmotion;
}

// A run's times (seconds from the epoch) into the model's minutes.
void ToMinutes(QoTMsgp4State* s) {
  s->start /= 60.0;
  s->stop /= 60.0;
  s->step /= 60.0;
}

// Whether a run's times (seconds) and tables are fit to run, with the states it writes; 1000
// or 1001 posted when not.
bool Checked(const QoTMsgp4State* s, const double* times, const double* pos, const double* vel,
             const int32_t* count, int32_t& need, QoErr& err) {
  if (!(s->step > 0.0) || !std::isfinite(s->step) || !std::isfinite(s->start) ||
      !std::isfinite(s->stop)) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return false;
  }
  if (!times || !pos || !vel || !count) {
    err = QO_AS_ERR_MISSING_OUTPUT;
    Post(err, __LINE__);
    return false;
  }
  need = QoAsMSGP4GridCount(s->start, s->stop, s->step);
  if (need < 1 || *count < need) {
    err = QO_AS_ERR_MISSING_OUTPUT;
    Post(err, __LINE__);
    return false;
  }
  return true;
}

// The states of a prepared and initialised run from its start to its stop, into the tables
// (room states, need of them for the run): the model's failure or a state inside the Earth
// ends it with 1005.
void Steps(QoTMsgp4State* s, double* times, double* pos, double* vel, int32_t* count, int32_t room,
           int32_t need, int32_t reserved, QoErr& err) {
  const QoTMsgp4Consts& c = *g_c;
  double t = s->start;
  int32_t n = 0;
  int32_t failed = 0;
  int32_t shown = 0;
  for (bool end = false; !end && !failed;) {
    // the next times of the grid, stepped as one at a time
    double ts[kLanes];
    int m = 0;
    while (m < kLanes && !end) {
      ts[m++] = t;
      const double prev = t;
      t += s->step;
      if (t > s->stop) {
        if (fabs(prev - s->stop) <= 1e-6) end = true;
        t = s->stop;
      }
      if (n + m >= room) end = true;  // cannot happen when the room is the grid's count
    }
    double p[kLanes][3], v[kLanes][3];
    const int formed = ModelLanes(s, ts, m, p, v);
    for (int j = 0; j < m; ++j) {
      if (j < formed) {
        const double r2 = p[j][0] * p[j][0] + p[j][1] * p[j][1] + p[j][2] * p[j][2];
        const double v2 = v[j][0] * v[j][0] + v[j][1] * v[j][1] + v[j][2] * v[j][2];
        // every state is tested: a decaying orbit goes below the surface after the first one
        if (!std::isfinite(r2) || !std::isfinite(v2) || r2 < c.distUnit * c.distUnit) failed = 1;
      } else {
        failed = 1;
      }
      if (failed) break;
      for (int k = 0; k < 3; ++k) s->pos[k] = p[j][k], s->vel[k] = v[j][k];
      times[n] = ts[j] * 60.0;
      for (int k = 0; k < 3; ++k) {
        pos[3 * n + k] = p[j][k] * c.mPerRadius;
        vel[3 * n + k] = v[j][k] * c.mpsPerRadiusMin;
      }
      ++n;
      if (end && j + 1 == m) break;
      // the display hears of each new percent, not of every state (it costs more than one)
      const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(n) * 80 / need);
      if (g_progress && percent != shown) {
        shown = percent;
        if (g_progress(percent, reserved) == QO_AS_ERR_MISSING_OUTPUT) {
          err = QO_AS_ERR_MISSING_OUTPUT;
          return;
        }
      }
    }
  }
  *count = n;
  if (failed) {
    err = QO_AS_ERR_SGP4;
    Post(err, __LINE__);
  }
}

// A run of the set in `s` over its request: checked, the block prepared where `prepare` says,
// and the model stepped from `from` (the model straight after its initialisation) or, without
// one, initialised here.
void RunChecked(QoTMsgp4State* s, bool prepare, const Work* from, double* times, double* pos,
                double* vel, int32_t* count, int32_t reserved, QoErr& err) {
  int32_t need = 0;
  if (!Checked(s, times, pos, vel, count, need, err)) return;
  if (prepare) Prepare(s);
  ToMinutes(s);
  if (g_progress && g_progress(0, reserved) == QO_AS_ERR_MISSING_OUTPUT) {
    err = QO_AS_ERR_MISSING_OUTPUT;
    return;
  }
  if (from)
    w = *from;
  else
    Init(s);
  Steps(s, times, pos, vel, count, *count, need, reserved, err);
}

}  // namespace

// An element set's prepared block and the model's quantities straight after its
// initialisation (the resonance integrator at the epoch), with the table and options they
// were formed under.
struct QoTMsgp4Kept {
  QoTMsgp4State raw;    // as read, for another table or options
  QoTMsgp4State state;  // prepared and initialised
  Work work;
  const QoTMsgp4Consts* consts;
  QoTMsgp4Options options;
};

QoTMsgp4Kept* QoAsMSGP4Keep(const QoTTleElem* elem, QoErr& err) {
  err = 0;
  if (!elem) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* k = new QoTMsgp4Kept();
  QoTMsgp4State& s = k->raw;
  Elements(elem, s);
  k->state = s;
  Prepare(&k->state);
  Init(&k->state);
  k->work = w;
  k->consts = g_c;
  k->options = g_opt;
  return k;
}

void QoAsMSGP4KeptFree(QoTMsgp4Kept* kept) { delete kept; }

void QoAsMSGP4KeptEval(const QoTMsgp4Kept* kept, double start, double stop, double step,
                       double* times, double* pos, double* vel, int32_t* count, int32_t reserved,
                       QoErr& err) {
  err = 0;
  if (!kept) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  // under another table or options the set is formed again, as a run of its own would be
  const bool same = kept->consts == g_c && SameOptions(kept->options, g_opt);
  QoTMsgp4State s = same ? kept->state : kept->raw;
  s.start = start;
  s.stop = stop;
  s.step = step;
  RunChecked(&s, !same, same ? &kept->work : nullptr, times, pos, vel, count, reserved, err);
}

int64_t QoAsMSGP4Inits() { return g_inits.load(std::memory_order_relaxed); }

void QoAsMSGP4Model(QoTMsgp4State* s, int32_t* init, double t, int32_t* failed) {
  *failed = 0;
  if (*init) {
    Init(s);
    *init = 0;
  }
  double p[1][3], v[1][3];
  if (ModelLanes(s, &t, 1, p, v) < 1) {
    *failed = 1;
    return;
  }
  for (int k = 0; k < 3; ++k) s->pos[k] = p[0][k], s->vel[k] = v[0][k];
}

int32_t QoAsMSGP4GridCount(double start, double stop, double step) {
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(start) || !std::isfinite(stop))
    return 0;
  const double t0 = start / 60.0, t1 = stop / 60.0, dt = step / 60.0;
  const double n = (t1 - t0) / dt;
  if (n > 2.0e9) return 0;
  int32_t count = 0;
  double t = t0;
  for (;;) {
    ++count;
    const double prev = t;
    t += dt;
    if (t > t1) {
      if (fabs(prev - t1) <= 1e-6) break;
      t = t1;
    }
  }
  return count;
}

void QoAsMSGP4StateAt(const QoTTleElem* elem, double* times, double* pos, double* vel,
                      int32_t* count, QoErr& err) {
  QoAsMSGP4Eval(elem, times, pos, vel, count, -1, err);
}

void QoAsMSGP4Eval(const QoTTleElem* elem, double* times, double* pos, double* vel, int32_t* count,
                   int32_t reserved, QoErr& err) {
  err = 0;
  if (!elem) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  QoTMsgp4State s{};
  s.start = elem->epoch;
  s.stop = elem->second;
  s.step = elem->third;
  Elements(elem, s);
  QoAsMSGP4Run(&s, times, pos, vel, count, reserved, err);
}

void QoAsMSGP4Run(QoTMsgp4State* s, double* times, double* pos, double* vel, int32_t* count,
                  int32_t reserved, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  RunChecked(s, true, nullptr, times, pos, vel, count, reserved, err);
}
