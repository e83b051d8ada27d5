// Orbit element providers of the vehicles and the two-line element text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoUtError.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/reports/QoVeRpt.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;

// Angles are in radians throughout; this is one full turn.
constexpr double kTwoPi = 6.283185307179586476925286766559;
enum : int32_t { kDist = 0, kDuration = 1, kTime = 2, kAngle = 3, kVel = 4, kPlain = 6 };

// Only deduces the row count N from the table, so that a provider cannot pass a count that differs
// from its definitions.
template <size_t N>
QoWord Provider(const char* service, const char* path, QoWord data, QoWord arg, int32_t type,
                const ElemDef (&defs)[N], qovr::FillFn fill, void* user, qovr::TextFn text,
                QoErr& err) {
  return qovr::Provide(service, path, data, arg, type, defs, N, fill, user, text, err);
}

// The step shared by all fill functions here: the path's state at t, converted to the frame's
// element type and system. If either part fails, out must not be used.
bool Elements(const Frame& f, double t, double* out) {
  double p[3], v[3];
  return qovr::State(f.veh, t, p, v) && qovr::Convert(f, t, p, v, out);
}

// ---- spherical, Delaunay, equinoctial: the set's values in order
constexpr ElemDef kSph[] = {{"Time", 1, kTime, 0},
                            {"Right Ascen", 0, kAngle, 0},
                            {"Declination", 0, kAngle, 0},
                            {"Radius", 0, kDist, 0},
                            {"Horiz Flt Path Ang", 0, kAngle, 0},
                            {"Inertial Flt Path Azi", 0, kAngle, 0},
                            {"Inertial Vel", 0, kVel, 0}};

// The converted set comes in the order of kSph, so it is copied straight across, shifted by one
// because index 0 is the time.
QoWord SphElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "SphElem", path, data, arg, QO_AS_ELM_SPHERICAL, kSph,
      [](const Frame& f, double t, double* v, void*) {
        double s[7];
        if (!Elements(f, t, s)) return false;
        for (int k = 0; k < 6; ++k) v[1 + k] = s[k];
        return true;
      },
      nullptr, nullptr, err);
}

constexpr ElemDef kDelny[] = {{"Time", 1, kTime, 0},          {"Z Comp of Ang Mom", 0, kPlain, 0},
                              {"Ang Momentum", 0, kPlain, 0}, {"sqrt(mu * a)", 0, kPlain, 0},
                              {"RAAN", 0, kAngle, 0},         {"Arg of Perigee", 0, kAngle, 0},
                              {"Mean Anomaly", 0, kAngle, 0}};

// The three momenta are copied as they come, and the table gives them no unit.
QoWord DelnyElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "DelnyElem", path, data, arg, QO_AS_ELM_DELAUNAY, kDelny,
      [](const Frame& f, double t, double* v, void*) {
        double s[7];
        if (!Elements(f, t, s)) return false;
        v[1] = s[0], v[2] = s[1], v[3] = s[2];
        // fmod brings the angle below one full turn but keeps its sign, so 370 degrees becomes 10
        // and -370 becomes -10.
        v[4] = std::fmod(s[3], kTwoPi);
        v[5] = std::fmod(s[4], kTwoPi);
        v[6] = s[5];
        return true;
      },
      nullptr, nullptr, err);
}

constexpr ElemDef kEqctl[] = {{"Time", 1, kTime, 0},
                              {"Semi-Major Axis", 0, kDist, 0},
                              {"e * sin(omegaBar)", 0, kPlain, 0},
                              {"e * cos(omegaBar)", 0, kPlain, 0},
                              {"tan(i/2) * sin(raan)", 0, kPlain, 0},
                              {"tan(i/2) * cos(raan)", 0, kPlain, 0},
                              {"Mean Lon", 0, kAngle, 0},
                              {"Direction", 0, kPlain, 0, nullptr, QO_RP_TEXT}};

// Uses all seven values of the set. The seventh is the direction, a number that the text function
// below turns into a word: exactly -1 gives "Retrograde", anything else "Posigrade".
QoWord EqctlElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "EqctlElem", path, data, arg, QO_AS_ELM_EQUINOCTIAL, kEqctl,
      [](const Frame& f, double t, double* v, void*) {
        double s[7];
        if (!Elements(f, t, s)) return false;
        for (int k = 0; k < 7; ++k) v[1 + k] = s[k];
        return true;
      },
      nullptr, [](double d) { return d == -1.0 ? "Retrograde" : "Posigrade"; }, err);
}

constexpr ElemDef kDods[] = {{"Time", 1, kTime, 0},
                             {"Detic Lat", 0, kAngle, 0},
                             {"Detic Lon", 0, kAngle, 0},
                             {"Detic Alt", 0, kDist, 0},
                             {"Horiz Flt Path Ang", 0, kAngle, 0},
                             {"Flt Path Azi", 0, kAngle, 0},
                             {"Velocity", 0, kVel, 0}};

QoWord DODSElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "DODSElem", path, data, arg, QO_AS_ELM_MIXED_SPHERICAL, kDods,
      [](const Frame& f, double t, double* v, void*) {
        double s[7];
        // With the epoch at the report time the conversion gives mixed spherical elements
        // directly; otherwise it is done in two steps.
        if (f.ofDate) {
          if (!Elements(f, t, s)) return false;
        } else {
          // a system with its own epoch: Cartesian there, then mixed spherical
          Frame c = f;
          // The change is made on a copy, because the frame is shared by all samples of the
          // request.
          c.elemType = QO_AS_ELM_CARTESIAN;
          double cart[7];
          if (!Elements(c, t, cart)) return false;
          QoErr e = 0;
          // Takes the Cartesian state as two halves, position in cart[0..2] and velocity from
          // cart[3] on.
          QoAsCartToMixedSpherical(cart, cart + 3, t, f.cb, s, e);
          if (e) return false;
        }
        // The set starts with the longitude while kDods lists the latitude first, hence the swap
        // of s[0] and s[1].
        v[1] = s[1], v[2] = s[0], v[3] = s[2], v[4] = s[3], v[5] = s[4], v[6] = s[5];
        return true;
      },
      nullptr, nullptr, err);
}

// ---- classical
constexpr ElemDef kClassical[] = {{"Time", 1, kTime, 0},
                                  {"Semi-major Axis", 0, kDist, 0},
                                  {"Eccentricity", 0, kPlain, 0},
                                  {"Inclination", 0, kAngle, 0},
                                  {"RAAN", 0, kAngle, 0},
                                  {"Arg of Perigee", 0, kAngle, 0},
                                  {"True Anomaly", 0, kAngle, 0},
                                  {"Mean Anomaly", 0, kAngle, 0},
                                  {"Arg of Latitude", 0, kAngle, 0},
                                  {"Apogee Altitude", 0, kDist, 0},
                                  {"Apogee Radius", 0, kDist, 0},
                                  {"Perigee Altitude", 0, kDist, 0},
                                  {"Perigee Radius", 0, kDist, 0},
                                  {"Mean Motion (Revs/Day)", 0, kPlain, 0},
                                  {"Lon Ascn Node", 0, kAngle, 0},
                                  {"Eccentric Anomaly", 0, kAngle, 0},
                                  {"Time Past AN", 0, kDuration, 0},
                                  {"Time Past Perigee", 0, kDuration, 0},
                                  {"Period", 0, kDuration, 0}};

// Body constants read once per request and handed to each sample through the user pointer.
struct BodyConst {
  double mu, radius;
};

// Extends the six classical elements to the eighteen of kClassical. The indexes v[1] to v[18] are
// positions in that table, so a row inserted there shifts every assignment after it.
QoWord ModOrbElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  QoErr e = 0;
  QoTAsCentBody* cb = qovr::BodyOf(veh);
  // Without a body both constants are 0. The structure lives on this function's stack, which
  // suffices because the samples are filled before Provider returns.
  BodyConst bc{cb ? QoAsCbGetGm(cb, e) : 0.0, cb ? QoAsCbGetRefDistance(cb, e) : 0.0};
  return Provider(
      "ModOrbElem", path, data, arg, QO_AS_ELM_CLASSICAL, kClassical,
      [](const Frame& f, double t, double* v, void* user) {
        const auto* b = static_cast<const BodyConst*>(user);
        double s[7];
        if (!Elements(f, t, s)) return false;
        const double rp = s[0], ecc = s[1], nu = s[5];
        // The set holds the periapsis radius, not the semi-major axis: 7000000 m with eccentricity
        // 0.3 gives 7000000 / 0.7 = 10000000 m. A parabola would divide by zero and gets 0; a
        // hyperbola gets a negative axis.
        const double a = ecc == 1.0 ? 0.0 : rp / (1.0 - ecc);
        QoErr he = 0;  // the helpers' error results stand for orbits they do not take
        v[1] = a;
        v[2] = ecc;
        v[3] = s[2];
        v[4] = std::fmod(s[3], kTwoPi);
        v[5] = std::fmod(s[4], kTwoPi);
        v[6] = nu;
        // he is cleared between helper calls, so an error of one value does not carry into the
        // next. Such an error does not fail the sample either; only Elements can do that.
        v[7] = QoAsTrueToMeanAnom(nu, ecc, he);
        he = 0;
        double u = v[5] + nu;
        // Perigee at 350 degrees and anomaly 30 give 380, reported as 20. Two angles below a full
        // turn add up to less than two turns, so one subtraction is enough.
        if (u >= kTwoPi) u -= kTwoPi;
        v[8] = u;
        const double ra = QoAsSmaToRa(a, ecc, he);
        he = 0;
        // Altitudes are above the body's reference distance, the same at every latitude, and not
        // above the ground below the satellite.
        v[9] = ra - b->radius;
        v[10] = ra;
        v[11] = rp - b->radius;
        v[12] = rp;
        // The factor is 86400 / (2 * pi), from radians per second to revolutions per day: 0.001
        // rad/s is about 13.75.
        v[13] = QoAsSmaToMeanMotion(a, b->mu, he) * 13750.987083139758;
        he = 0;
        // Computed before the node because the node conversion takes it as input; it is reported
        // as well, as "Time Past AN".
        const double tan = QoAsTimePastAN(nu, s[4], a, ecc, b->mu, he);
        he = 0;
        double node = QoAsCbConvNodeAngle(f.cb, s[3], t, tan, f.code, f.EpochAt(t), he);
        he = 0;
        // Two steps bring the angle into one positive turn: fmod leaves -370 degrees at -10, and
        // the addition makes that 350.
        node = std::fmod(node, kTwoPi);
        if (node < 0) node += kTwoPi;
        v[14] = node;
        v[15] = QoAsTrueToEccAnom(nu, ecc, he);
        he = 0;
        v[16] = tan;
        v[17] = QoAsTimeSincePeriapsis(nu, a, ecc, b->mu, he);
        he = 0;
        v[18] = QoAsSmaToPeriod(a, b->mu, he);
        return true;
      },
      &bc, nullptr, err);
}

}  // namespace

// ---- two-line element text

namespace {

// The 8-character field ±DDDDD±E of value = ±0.DDDDD × 10^±E; a value the field cannot hold
// is written as the nearest one it can, and reported.
std::string ExpField(double mantissa, int32_t power, bool& clamped) {
  // Mantissa and power are multiplied out and split again below, so the caller's mantissa need not
  // be normalized: 3.4 with power -5 and 0.34 with power -4 give the same field.
  double value = mantissa * std::pow(10.0, power);
  if (!std::isfinite(value)) {
    clamped = true;
    return "+00000+0";
  }
  // Zero is a regular value and not a clamped one. It has to be caught here, before the lower
  // limit would report it as too small.
  if (value == 0.0) return "+00000+0";
  const double mag = std::fabs(value);
  // the field holds 0.10000e-9 up to 0.99999e+9 (after rounding to five digits)
  if (mag >= 0.999995e9) {
    value = std::copysign(0.99999e9, value);
    clamped = true;
  } else if (mag < 0.999995e-10) {
    clamped = true;
    // Below half of the smallest value the field can hold, zero is the nearer choice; from there
    // up the smallest value is.
    if (mag < 0.5e-10) return "+00000+0";
    value = std::copysign(0.1e-9, value);
  }
  char buf[32];
  // One digit before the point and four after it are the five digits of the field. For 0.000034
  // this prints "+3.4000e-05", which becomes digits 34000 and power -4, written "+34000-4".
  std::snprintf(buf, sizeof buf, "%+.4e", value);
  // buf: ±D.DDDDe±XX; value = ±0.DDDDD × 10^(exponent + 1)
  const char digits[6] = {buf[1], buf[3], buf[4], buf[5], buf[6], 0};
  const char* ex = std::strchr(buf, 'e');
  const int32_t exponent = ex ? std::atoi(ex + 1) : 0;
  const int32_t shifted = exponent + 1;
  char out[32];
  // The power is a single digit thanks to the limits above, which keeps the field at eight
  // characters. Its sign follows the exponent before the shift, so 0.5 is written "+50000-0".
  std::snprintf(out, sizeof out, "%c%s%c%d", buf[0], digits, exponent < 0 ? '-' : '+',
                shifted < 0 ? -shifted : shifted);
  return out;
}

// Sum of the digits in the first 68 columns, with a minus counted as 1 and other characters as 0,
// modulo 10: "1 -5" gives 1 + 1 + 5 = 7.
int32_t Checksum(const char* line) {
  int32_t sum = 0;
  for (int i = 0; i < 68 && line[i]; ++i) {
    if (line[i] >= '0' && line[i] <= '9')
      sum += line[i] - '0';
    else if (line[i] == '-')
      sum += 1;
  }
  return sum % 10;
}

// Columns [from, to] (1-based) of a stored line, or blanks.
std::string Columns(const std::string& line, size_t from, size_t to) {
  // The result has the full width from the start, so a line that is too short leaves blanks and
  // the fields after it keep their columns. It requires from <= to.
  std::string out(to - from + 1, ' ');
  for (size_t c = from; c <= to && c - 1 < line.size(); ++c) {
    const char ch = line[c - 1];
    out[c - from] = ch == '\r' || ch == '\n' ? ' ' : ch;
  }
  return out;
}

}  // namespace

// Builds the variable-width fields as text first, then prints both lines in fixed columns and
// appends the checksums. Both lines are empty strings when there is no set.
void QoVeFormatTle(char* line1, char* line2, const QoTMsgp4Elem* set, QoErr& err) {
  err = 0;
  if (!line1 || !line2) return;
  line1[0] = line2[0] = '\0';
  if (!set) return;
  // first derivative: the digits from the decimal point, behind a sign
  char nd[32];
  // For -0.00001234 the text from the point on is ".00001234", and the sign is put back in front
  // of it, giving the ten characters "-.00001234".
  std::snprintf(nd, sizeof nd, "%.8f", set->meanMotionDot);
  const char* point = std::strchr(nd, '.');
  char ndField[16];
  std::snprintf(ndField, sizeof ndField, "%c%9s", set->meanMotionDot < 0 ? '-' : '+',
                point ? point : ".00000000");
  // Shared by both calls below, so one message covers the drag term and the second derivative
  // together.
  bool clamped = false;
  const std::string drag = ExpField(set->bstar, set->ibexp, clamped);
  const std::string ndd = ExpField(set->meanMotionDotDot, set->iexp, clamped);
  if (clamped)
    QoUtMsgPost(3, 1, 0, 0, __FILE__, __LINE__,
                "QoVeFormatTle: satellite %s: a drag or second-derivative value does not fit "
                "its field and is written as the nearest value the field holds",
                set->sscNumber.c_str());
  // Truncated, but an eccentricity read from seven digits may fall a rounding error below
  // them once scaled; that error is not a digit.
  const long ecc = static_cast<long>(std::floor(set->eccentricity * 10000000.0 + 1e-6));
  // Designator, element-set and revolution numbers come from the stored lines when the set
  // has them.
  const bool stored1 = set->line1.size() >= 68 && set->line1[0] == '1';
  // The length test also protects the fixed columns read below; a stored line that is shorter or
  // starts with another digit is ignored as a whole.
  const bool stored2 = set->line2.size() >= 68 && set->line2[0] == '2';
  const std::string designator = stored1 ? Columns(set->line1, 10, 17) : std::string(8, ' ');
  std::string elnum = stored1 ? Columns(set->line1, 65, 68) : std::string("   0");
  std::string revnum = stored2 ? Columns(set->line2, 64, 68) : std::string();
  if (!stored2) {
    char r[8];
    // A revolution number outside the five-digit field, or a negative one, is written as 0 so that
    // the line keeps its length.
    std::snprintf(r, sizeof r, "%5d", set->revNum > 99999 || set->revNum < 0 ? 0 : set->revNum);
    revnum = r;
  }
  // Index 62 is column 63 of the stored line. Anything but a digit there gives 0.
  const int eph =
      stored1 && set->line1[62] >= '0' && set->line1[62] <= '9' ? set->line1[62] - '0' : 0;
  char l1[96], l2[96];
  // The widths add up to 68 columns, so a changed width moves all later fields and the checksum.
  // Zero padding fills the epoch's first column: 5123.5 is printed as "05123.50000000".
  std::snprintf(l1, sizeof l1, "1 %5.5sU %8.8s %014.8f %10s %8s %8s %1d %4.4s",
                set->sscNumber.c_str(), designator.c_str(), set->epoch, ndField, ndd.c_str(),
                drag.c_str(), eph, elnum.c_str());
  // The mean motion and the revolution number stand side by side without a blank, in columns 53 to
  // 63 and 64 to 68.
  std::snprintf(l2, sizeof l2, "2 %5.5s %08.4f %08.4f %07ld %08.4f %08.4f %11.8f%5.5s",
                set->sscNumber.c_str(), set->inclination, set->raan, ecc, set->argOfPerigee,
                set->meanAnomaly, set->meanMotion, revnum.c_str());
  // The checksum goes into column 69, after exactly 68 columns of text. With the terminating zero
  // a line takes 70 characters of the caller's 80.
  std::snprintf(line1, 80, "%.68s%d", l1, Checksum(l1));
  std::snprintf(line2, 80, "%.68s%d", l2, Checksum(l2));
}

const QoTMethod* QoVeRptElemMethods(int32_t* count);
// The table is static, so the caller must not free it; count may be null when the number of
// entries is not wanted. QoVeRpt.h does not declare this function.
const QoTMethod* QoVeRptElemMethods(int32_t* count) {
  static const QoTMethod m[] = {
      {"SphElem", SphElem, 0},     {"ModOrbElem", ModOrbElem, 0}, {"DelnyElem", DelnyElem, 0},
      {"EqctlElem", EqctlElem, 0}, {"DODSElem", DODSElem, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
