/*
 * Supplies the functions behind access constraint types: evaluators that measure a quantity or
 * filter time intervals, and the readers, printers, copiers and free functions for the limits they
 * use. A limit is read from a line of text into an allocated value, an evaluator receives it
 * through the value field of its arguments, and a printer turns it back into text that the
 * matching reader accepts. Sampled evaluators read the relative state cached at the owner, so that
 * cache must already be filled for the time asked. Interval evaluators add what they allow to a
 * result list, and their returned number is 0. Angles are radians in memory and degrees in text.
 */
#include "objects/access/QoIvConstrnt.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoDbFile.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "objects/common/QoDbLoadOps.h"
#include "time/QoUtDate.h"

namespace {

constexpr char kSource[] = "QoIvConstrnt";
// Readers multiply by this and printers by kRad, so the two must stay inverses or a limit would
// drift with each save and reload.
constexpr double kDeg = 0.017453292519943295;
constexpr double kRad = 57.29577951308232;
// Also the answer of the angle evaluators when an angle cannot be computed or does not apply: it
// is the largest angle they can measure.
constexpr double kPi = 3.14159265358979323846;

// Posts the code with its place, then the optional text as a second message under the same code.
// The posting's own status goes to a local, and the code comes back unchanged, so a caller can
// write err = Post(...), nullptr: the assignment binds first and the comma yields the null to
// return.
QoErr Post(QoErr code, int line, const char* text = nullptr) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (text) QoUtErrorPost(code, text, 0, 0, e);
  return code;
}

// The stored lighting condition is the index here plus one: Umbra is 1, DirectSun is 5.
// QoIvReadLighting and QoIvPrintLighting both count on this order.
const char* const kLighting[] = {"Umbra",     "PenumbraUmbra", "Penumbra", "DirectSunPenumbra",
                                 "DirectSun", "DirectSunUmbra"};

// Works byte by byte and keeps the length, so a position found in the upper-case copy is also
// valid in the original text. The cast to unsigned char is needed because toupper is undefined for
// negative values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The rest of the current line of the stream (at most 1024 characters).
std::string RestOfLine(FILE* f) {
  // One byte more than the 1024 characters, for the terminator. What a longer line has left stays
  // in the stream for the next read.
  char buf[1025];
  if (!std::fgets(buf, sizeof buf, f)) return "";
  std::string s = buf;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Sets end just past the word, so "a.int Include" gives "a.int" and 5, and the caller can go on
// from there. A blank string leaves end untouched, so callers must initialise it.
std::string FirstWord(const std::string& s, size_t* end = nullptr) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_first_of(" \t", a);
  if (end) *end = b == std::string::npos ? s.size() : b;
  return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

char* Text(const std::string& s, QoErr& err) { return QoDbNewText(s, err); }

std::string Fmt(const char* f, double v) {
  // The longest finite result of the formats used here, sign and three-digit exponent included, is
  // 24 characters, so 64 bytes suffice.
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// Reads "Min x Max y" in either order and in any letter case. A limit that is not named keeps its
// use flag at 0, which relies on the allocated block starting zeroed. With scale kDeg, "Min 30"
// stores about 0.5236 and leaves the maximum unused.
void* ReadLimits(const QoTDbExtLoadRequest* ctx, double scale, QoErr& err) {
  err = 0;
  if (!ctx || !ctx->stream) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const std::string text = RestOfLine(ctx->stream);
  const std::string line = Upper(text);
  auto* v = static_cast<QoTIvMinMax*>(QoMMemAlloc(1, sizeof(QoTIvMinMax), err));
  if (!v) return nullptr;
  for (int k = 0; k < 2; ++k) {
    // The keyword is sought in the upper-case copy, but the number is parsed from the original
    // text at the same offset, three characters on.
    size_t at = line.find(k == 0 ? "MIN" : "MAX");
    if (at == std::string::npos) continue;
    // a limit named is a number, whole: a word taken for no limit would widen the constraint
    const char* from = text.c_str() + at + 3;
    char* end = nullptr;
    const double x = std::strtod(from, &end);
    // No digits at all, or anything but white space right after the number, is refused: "Min 5km"
    // fails rather than being read as 5.
    if (end == from || (*end && !std::isspace(static_cast<unsigned char>(*end)))) {
      QoErr e;
      QoMMemFree(v, e);
      const std::string why =
          std::string("Limit ") + (k == 0 ? "Min" : "Max") + " is not a number: " + text;
      return err = Post(QO_IV_ERR_VALUE, __LINE__, why.c_str()), nullptr;
    }
    // "nan" reads as a number, and a NaN limit would let every time through
    if (!std::isfinite(x)) {
      QoErr e;
      QoMMemFree(v, e);
      const std::string why = "Limit is not a finite number: " + line;
      return err = Post(QO_IV_ERR_VALUE, __LINE__, why.c_str()), nullptr;
    }
    if (k == 0)
      v->min = x * scale, v->useMin = 1;
    else
      v->max = x * scale, v->useMax = 1;
  }
  return v;
}

// Written into a file every digit counts, so that a reload gives the same limit; shown
// elsewhere, the short form.
const char* NumberForm(const QoTDbExtSaveRequest* ctx) { return ctx ? "%.16le" : "%16.10le"; }

// The inverse of ReadLimits: it writes the same keywords and leaves out an unused limit, so that
// limit reads back as unused. With no limit in use the text is empty.
char* PrintLimits(void* value, double scale, const QoTDbExtSaveRequest* ctx, QoErr& err) {
  err = 0;
  if (!value) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  auto* v = static_cast<const QoTIvMinMax*>(value);
  std::string s;
  if (v->useMin) s = "Min  " + Fmt(NumberForm(ctx), v->min * scale);
  if (v->useMin && v->useMax) s += "    ";
  if (v->useMax) s += "Max  " + Fmt(NumberForm(ctx), v->max * scale);
  return Text(s, err);
}

// Evaluators take the cache as it stands and do not check its time. QoIvEvalAtTime, for one,
// refreshes it before calling the evaluator.
const QoTIvStateCache* OwnCache(const QoTIvEvalArgs* a) {
  return a && a->own ? &a->own->cache : nullptr;
}

// The angle at the owner between the line of sight and a body given relative to the
// owner's central body in its inertial axes; the body is taken into the owner's frame.
double BodyAngle(const QoTIvEvalArgs* a, double t, const double* inertialPos, QoErr& err) {
  const QoTIvStateCache* c = OwnCache(a);
  double body[3];
  // Frame 0 means the owner's position is in the body-fixed axes, so the inertial vector is
  // rotated into them at time t. Subtracting the position without this would mix two sets of axes.
  if (c->frame == 0) {
    double m[9];
    QoAsCbInertialToFixed(c->centralBody, t, m, err);
    if (err) return kPi;
    for (int i = 0; i < 3; ++i)
      body[i] =
          m[3 * i] * inertialPos[0] + m[3 * i + 1] * inertialPos[1] + m[3 * i + 2] * inertialPos[2];
  } else {
    for (int i = 0; i < 3; ++i) body[i] = inertialPos[i];
  }
  double dir[3];
  for (int i = 0; i < 3; ++i) dir[i] = body[i] - c->position[i];
  // from the sine and the cosine: a line of sight straight at the body is 0, not a domain
  // error that would read as the body being farthest away
  const double* r = c->relPosition;
  // The cross product of the two directions. Neither vector is normalised: sine and cosine both
  // carry the product of the lengths, and atan2 cancels it, giving an angle from 0 to pi.
  const double x[3] = {dir[1] * r[2] - dir[2] * r[1], dir[2] * r[0] - dir[0] * r[2],
                       dir[0] * r[1] - dir[1] * r[0]};
  const double sine = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  const double cosine = dir[0] * r[0] + dir[1] * r[1] + dir[2] * r[2];
  // Both are zero when one of the vectors has no length, and then there is no angle to speak of.
  if (sine == 0.0 && cosine == 0.0) return err = QO_ERR_SHORT_VECTOR, kPi;
  return std::atan2(sine, cosine);
}

// Turns an angle into a margin that is zero or more while the exclusion holds: 0.5 rad against a
// limit of 0.3 gives 0.2, and 0.2 rad gives -0.1. With raw set to 1, or without a limit, the plain
// angle is answered.
double Exclusion(const QoTIvEvalArgs* a, double angle) {
  if (a->raw == 1 || !a->value) return angle;
  return angle - *static_cast<const double*>(a->value);
}

QoTAsCentBody* Named(const char* name) {
  QoErr e = 0;
  return QoAsCbFind(name, e);
}

}  // namespace

double QoIvRangeEval(double, QoTIvEvalArgs* a) { return OwnCache(a) ? a->own->cache.range : -1.0; }

double QoIvPropDelayEval(double, QoTIvEvalArgs* a) {
  return OwnCache(a) ? a->own->cache.range * 3.3356409519815204e-9 : 0.0;
}

// The part of the relative velocity along the line of sight, positive when the distance grows.
// With relative position (3, 4, 0), range 5 and velocity (1, 0, 0) it is 3 / 5 = 0.6.
double QoIvRangeRateEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = OwnCache(a);
  if (!c) return -1.0;
  const double* r = c->relPosition;
  const double* v = c->relVelocity;
  const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  // Closer than this the division would be ill-conditioned, so the full speed stands in, with the
  // sign of the product telling closing from opening.
  if (c->range > 0.1) return rv / c->range;
  const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return rv < 0 ? -speed : speed;
}

// The length of position cross velocity over the range squared: position (10, 0, 0) with velocity
// (0, 2, 0) and range 10 gives 20 / 100 = 0.2 rad per unit of time. At a range of nearly zero a
// large fixed rate replaces the division.
double QoIvAngularRateEval(double, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = OwnCache(a);
  if (!c) return -1.0;
  if (c->range <= 0.001) return 1.0e6;
  const double* r = c->relPosition;
  const double* v = c->relVelocity;
  const double x[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                       r[0] * v[1] - r[1] * v[0]};
  return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) / (c->range * c->range);
}

// The angle between the line of sight and the Sun, less the limit. When the Sun's position or the
// angle cannot be had, pi is answered as it is, without subtracting the limit.
double QoIvSunExclusion(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = OwnCache(a);
  if (!c || !c->centralBody) return kPi;
  QoErr e = 0;
  double sun[3], v[3];
  QoAsCbSunPos(c->centralBody, t, sun, v, e);
  if (e) return kPi;
  const double angle = BodyAngle(a, t, sun, e);
  return e ? kPi : Exclusion(a, angle);
}

double QoIvLunarExclusion(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = OwnCache(a);
  if (!c || !c->centralBody) return kPi;
  QoTAsCentBody* earth = Named("Earth");
  QoTAsCentBody* moon = Named("Moon");
  // The Moon's position is taken as relative to the Earth, so an owner at another central body
  // gets pi instead of an angle measured from the wrong origin.
  if (!earth || !moon || c->centralBody != earth) return kPi;
  QoErr e = 0;
  double pos[3], vel[3];
  QoAsCbRelEphemeris(moon, t, pos, vel, e);
  if (e) return kPi;
  const double angle = BodyAngle(a, t, pos, e);
  return e ? kPi : Exclusion(a, angle);
}

// How far the line of sight passes from the limb of the body given as the value; negative when it
// crosses the disc. All vectors are brought into inertial axes about the owner's central body
// first, so the body's position can be subtracted directly.
double QoIvThirdBodyEval(double t, QoTIvEvalArgs* a) {
  const QoTIvStateCache* c = OwnCache(a);
  if (!c || !a->value || !c->centralBody) return kPi;
  auto* body = static_cast<QoTAsCentBody*>(a->value);
  QoErr e = 0;
  double p[3], r[3];
  if (c->frame == 1) {
    for (int i = 0; i < 3; ++i) p[i] = c->position[i], r[i] = c->relPosition[i];
  } else {
    // The line of sight is converted as two points, its start and its tip, and taken again as
    // their difference. The velocities the conversion also gives are not used.
    double zero[3] = {0, 0, 0}, v[3], tip[3], tv[3];
    QoAsCbFixedToInertial1Pt(c->centralBody, c->position, zero, t, p, v, e);
    double end[3];
    for (int i = 0; i < 3; ++i) end[i] = c->position[i] + c->relPosition[i];
    QoAsCbFixedToInertial1Pt(c->centralBody, end, zero, t, tip, tv, e);
    for (int i = 0; i < 3; ++i) r[i] = tip[i] - p[i];
  }
  double bpos[3], bvel[3];
  QoAsCbToCbPos(c->centralBody, body, t, bpos, bvel, e);
  if (e) return kPi;
  double b[3];
  for (int i = 0; i < 3; ++i) b[i] = bpos[i] - p[i];
  const double db = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const double dt = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double R = QoAsCbGetRefDistance(body, e);
  const bool otherDirection = a->other && a->other->cache.directionOnly;
  if (!(db > 0 && dt > 0)) return kPi;
  // A body can only stand in the way when it is nearer than the target by more than its radius. A
  // target that is only a direction has no distance to compare, so the test is passed over for it.
  if (db < dt - R || otherDirection) {
    const double cosang = (r[0] * b[0] + r[1] * b[1] + r[2] * b[2]) / (db * dt);
    return QoUtSafeAcos(cosang, e) - QoUtSafeAsin(R / db, e);
  }
  return kPi;
}

// Keeps or drops whole intervals by their length and never trims one. Both limits are inclusive:
// with a minimum of 60, an interval of exactly 60 s stays. Without a value every interval passes.
double QoIvDurationEval(const char*, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  if (!considered || !result) return 0.0;
  const auto* v = a ? static_cast<const QoTIvMinMax*>(a->value) : nullptr;
  QoErr e = 0;
  for (int32_t i = 0; i < considered->count; ++i) {
    const QoTUtInterval* iv = QoIvIntervalAt(considered, i);
    const double w = iv->stop - iv->start;
    if (v && v->useMin && w < v->min) continue;
    if (v && v->useMax && w > v->max) continue;
    QoIvAddInterval(result, iv->start, iv->stop, e);
  }
  return 0.0;
}

// Builds one window per day over the span of the considered intervals and intersects the two
// lists. The first and last entries give the span, so the list must be in time order.
double QoIvGmtEval(const char*, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  if (!considered || !result || considered->count == 0) return 0.0;
  const auto* v = a ? static_cast<const QoTIvMinMax*>(a->value) : nullptr;
  // an unused limit is the start or the end of the day
  const double lo = v && v->useMin ? v->min : 0.0;
  const double hi = v && v->useMax ? v->max : 86400.0;
  // a maximum below the minimum is a window across midnight
  const double width = hi >= lo ? hi - lo : hi + 86400.0 - lo;
  const double t0 = QoIvIntervalAt(considered, 0)->start;
  const double t1 = QoIvIntervalAt(considered, considered->count - 1)->stop;
  QoErr e = 0;
  const double s = QoUtDateEpSecToSecOfDay(t0, e);
  // t0 - s is the midnight before t0, so w is the start of the window on the day of t0. With the
  // window 22:00 to 02:00 (79200 to 7200, width 14400) and t0 at 01:00 (s = 3600), w is t0 +
  // 75600; yesterday's window ends at t0 + 3600, so w steps back a day to t0 - 10800.
  double w = t0 - (s - lo);
  // yesterday's window across midnight may still be open at t0
  if (hi < lo && w - 86400.0 + width > t0)
    w -= 86400.0;
  else if (hi >= lo && hi <= s)
    w += 86400.0;
  QoTList* windows = QoIvNewIntervals(e);
  QoIvAddInterval(windows, w, w + width, e);
  // Adds a window for each further day that starts before t1. Whatever sticks out at either end is
  // cut off by the intersection below.
  while (w + 86400.0 < t1) {
    w += 86400.0;
    QoIvAddInterval(windows, w, w + width, e);
  }
  QoUtIntervalListIntersect(windows, considered, result, e);
  QoUtListDelete(windows, e);
  return 0.0;
}

// The file is read at the first evaluation, not when the constraint is loaded, and the list is
// then kept in the value for later calls. So the call changes the value it is given.
double QoIvIntervalsEval(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result) {
  if (!considered || !a || !result) return 0.0;
  auto* v = static_cast<QoTIvIntervalsValue*>(a->value);
  QoErr e = 0;
  // without a readable file nothing is allowed: the constraint fails closed
  if (!v) {
    Post(QO_IV_ERR_NULL_ARG, __LINE__, path);
    return 0.0;
  }
  if (!v->list) {
    QoIvLoadIntervalsFile(v, e);
    if (e || !v->list) {
      // A file that cannot be opened or read has been posted by the loader already. A missing list
      // without a status, from an empty file name or a file with no interval block, is posted
      // here.
      if (!e) Post(QO_IV_ERR_VALUE, __LINE__, v->file ? v->file : "");
      return 0.0;
    }
  }
  if (!v->exclude) {
    QoUtIntervalListIntersect(considered, v->list, result, e);
    return 0.0;
  }
  const double t0 = QoIvIntervalAt(considered, 0)->start;
  const double t1 = QoIvIntervalAt(considered, considered->count - 1)->stop;
  // Excluding is done by keeping the gaps of the list within the considered span: excluding 20 to
  // 30 from 0 to 100 leaves 0 to 20 and 30 to 100. The second intersection is still needed,
  // because the complement knows nothing of breaks between the considered intervals.
  QoTList* gaps = QoIvNewIntervals(e);
  QoUtIntervalListComplement(v->list, t0, t1, gaps, e);
  QoUtIntervalListIntersect(gaps, considered, result, e);
  QoUtListDelete(gaps, e);
  return 0.0;
}

// Expects a version header and then a BEGIN INTERVALLIST block, with words in any letter case and
// # starting a comment up to the line's end. A value without a file name is left as it is, with no
// error.
void QoIvLoadIntervalsFile(QoTIvIntervalsValue* v, QoErr& err) {
  err = 0;
  if (!v || !v->file || !*v->file) return;
  FILE* f = std::fopen(v->file, "rb");
  if (!f) return void(err = Post(QO_IV_ERR_VALUE, __LINE__, v->file));
  int32_t version = 0;
  QoErr e = 0;
  QoDbVersionRead(f, &version, e);
  if (e) {
    std::fclose(f);
    return void(err = Post(QO_IV_ERR_VALUE, __LINE__, v->file));
  }
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (!w.empty() && w[0] == '#') {
      RestOfLine(f);
      continue;
    }
    const std::string up = Upper(w);
    if (up == "BEGIN") {
      if (!QoDbReadWord(f, w) || Upper(w) != "INTERVALLIST") break;
      QoErr d;
      // The value owns its list, so an earlier one is released before the new one takes its place.
      QoUtListDelete(v->list, d);
      v->list = QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_SORTED, err);
      e = 0;
      QoDbIntervalListLoad(f, v->list, e);
      if (e) {
        QoErr p;
        QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, 0, p);
        QoUtErrorPost(QO_IV_ERR_VALUE, "Error loading intervals from", 0, 0, p);
        QoUtErrorPost(QO_IV_ERR_VALUE, v->file, 0, 0, p);
        err = QO_IV_ERR_VALUE;
        break;
      }
    } else if (up == "END") {
      if (!QoDbReadWord(f, w) || Upper(w).rfind("INTERVALLIST", 0) == 0) break;
    }
  }
  std::fclose(f);
}

void* QoIvReadRange(const QoTDbExtLoadRequest* c, QoErr& err) { return ReadLimits(c, 1.0, err); }
void* QoIvReadAngleRange(const QoTDbExtLoadRequest* c, QoErr& err) {
  return ReadLimits(c, kDeg, err);
}

void* QoIvReadAngle(const QoTDbExtLoadRequest* c, QoErr& err) {
  err = 0;
  if (!c || !c->stream) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  double x = 0;
  const std::string line = RestOfLine(c->stream);
  if (std::sscanf(line.c_str(), "%lf", &x) != 1)
    return err = Post(QO_IV_ERR_VALUE, __LINE__), nullptr;
  if (!std::isfinite(x)) {
    const std::string why = "Angle is not a finite number: " + line;
    return err = Post(QO_IV_ERR_VALUE, __LINE__, why.c_str()), nullptr;
  }
  auto* v = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  if (v) *v = x * kDeg;
  return v;
}

// An empty line means direct sun. Otherwise the whole word must match a name of the table, in any
// letter case.
void* QoIvReadLighting(const QoTDbExtLoadRequest* c, QoErr& err) {
  err = 0;
  if (!c || !c->stream) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const std::string word = Upper(FirstWord(RestOfLine(c->stream)));
  int32_t cond = word.empty() ? QO_IV_DIRECT_SUN : 0;
  for (int32_t i = 0; i < 6 && !cond; ++i)
    if (word == Upper(kLighting[i])) cond = i + 1;
  // a word that names no condition would be saved as nothing and reload as another
  if (!cond) return err = Post(QO_IV_ERR_VALUE, __LINE__, word.c_str()), nullptr;
  auto* v = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
  if (v) *v = cond;
  return v;
}

// The answer points at the registered body itself, not at an allocated value. It must be paired
// with a copy and a free function that leave the body alone, as QoIvCopyBody and QoIvFreeNothing
// do.
void* QoIvReadBody(const QoTDbExtLoadRequest* c, QoErr& err) {
  err = 0;
  if (!c || !c->stream) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const std::string word = FirstWord(RestOfLine(c->stream));
  if (word.empty()) return err = Post(QO_IV_ERR_VALUE, __LINE__), nullptr;
  QoTAsCentBody* b = Named(word.c_str());
  if (!b) return err = QO_IV_ERR_NOT_USABLE, nullptr;
  return b;
}

// Stores only the file's name and the mode; the intervals themselves wait for the first
// evaluation. Checking here that the file exists makes a wrong name fail while loading.
void* QoIvReadIntervals(const QoTDbExtLoadRequest* c, QoErr& err) {
  err = 0;
  if (!c || !c->stream) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const std::string line = RestOfLine(c->stream);
  size_t end = 0;
  std::string name = FirstWord(line, &end);
  std::string mode = name.empty() ? "" : FirstWord(line.substr(end));
  // the printer writes the mode first ("Include file"); files name the file first too
  if (Upper(name) == "INCLUDE" || Upper(name) == "EXCLUDE") std::swap(name, mode);
  if (mode.empty()) return err = Post(QO_IV_ERR_VALUE, __LINE__), nullptr;
  std::string found, file = name;
  // Looks first with the directory of the file being loaded, then without it. The name is set back
  // in between so that the second search starts from what was written.
  found = QoDbFileFind(c->path, 0, 0, nullptr, nullptr, file, c->dir);
  if (found.empty()) {
    file = name;
    found = QoDbFileFind(c->path, 1, 0, nullptr, nullptr, file, nullptr);
  }
  const std::string stored = found.empty() ? name : found;
  struct stat st {};
  if (QoUtFileStat(stored.c_str(), &st) != 0) {
    QoErr p;
    QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, 0, p);
    QoUtErrorPost(QO_IV_ERR_VALUE, "Constraint intervals file not found:", 0, 0, p);
    QoUtErrorPost(QO_IV_ERR_VALUE, name.c_str(), 0, 0, p);
    return err = QO_IV_ERR_VALUE, nullptr;
  }
  auto* v = static_cast<QoTIvIntervalsValue*>(QoMMemAlloc(1, sizeof(QoTIvIntervalsValue), err));
  if (!v) return nullptr;
  v->file = Text(stored, err);
  v->exclude = Upper(mode) == "EXCLUDE" ? 1 : 0;
  return v;
}

char* QoIvPrintRange(void* v, const QoTDbExtSaveRequest* ctx, QoErr& err) {
  return PrintLimits(v, 1.0, ctx, err);
}
char* QoIvPrintAngleRange(void* v, const QoTDbExtSaveRequest* ctx, QoErr& err) {
  return PrintLimits(v, kRad, ctx, err);
}

char* QoIvPrintAngle(void* v, const QoTDbExtSaveRequest* ctx, QoErr& err) {
  err = 0;
  if (!v) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  return Text(Fmt(NumberForm(ctx), *static_cast<const double*>(v) * kRad), err);
}

char* QoIvPrintLighting(void* v, const QoTDbExtSaveRequest*, QoErr& err) {
  err = 0;
  if (!v) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const int32_t c = *static_cast<const int32_t*>(v);
  return Text(c >= 1 && c <= 6 ? kLighting[c - 1] : "", err);
}

char* QoIvPrintBody(void* v, const QoTDbExtSaveRequest*, QoErr& err) {
  err = 0;
  if (!v) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const char* name = static_cast<const QoTAsCentBody*>(v)->Name;
  return Text(name ? name : "", err);
}

// Writes the mode first, the order that QoIvReadIntervals recognises and swaps. With a save
// context the file name is made relative; without one it is shown in full.
char* QoIvPrintIntervals(void* p, const QoTDbExtSaveRequest* ctx, QoErr& err) {
  err = 0;
  auto* v = static_cast<const QoTIvIntervalsValue*>(p);
  if (!v) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  const char* name = v->file ? v->file : "";
  if (ctx) {
    const char* rel = QoDbFileRelName(ctx->path, 1, 0, nullptr, nullptr, name);
    if (ctx->dir) {
      const size_t n = std::strlen(ctx->dir);
      // The prefix must end at a slash: with the directory "/data/sc", "/data/sc/a.int" becomes
      // "a.int", while "/data/sc2/a.int" does not count as inside it.
      if (std::strncmp(name, ctx->dir, n) == 0 && (name[n] == '/' || (n && ctx->dir[n - 1] == '/')))
        rel = name + n + (name[n] == '/' ? 1 : 0);
    }
    name = rel;
  }
  return Text(std::string(v->exclude ? "Exclude " : "Include ") + name, err);
}

// Fills the block the destination already has, or allocates one when it is null. An existing block
// must therefore be of the same type; QoIvCopyDouble and QoIvCopyInt work the same way.
void QoIvCopyRange(const void* s, void** d, QoErr& err) {
  err = 0;
  if (!s || !d) return void(err = QO_IV_ERR_NULL_ARG);
  if (!*d) *d = QoMMemAlloc(1, sizeof(QoTIvMinMax), err);
  if (*d) std::memcpy(*d, s, sizeof(QoTIvMinMax));
}

void QoIvCopyDouble(const void* s, void** d, QoErr& err) {
  err = 0;
  if (!s || !d) return void(err = QO_IV_ERR_NULL_ARG);
  if (!*d) *d = QoMMemAlloc(1, sizeof(double), err);
  if (*d) std::memcpy(*d, s, sizeof(double));
}

void QoIvCopyInt(const void* s, void** d, QoErr& err) {
  err = 0;
  if (!s || !d) return void(err = QO_IV_ERR_NULL_ARG);
  if (!*d) *d = QoMMemAlloc(1, sizeof(int32_t), err);
  if (*d) std::memcpy(*d, s, sizeof(int32_t));
}

void QoIvCopyBody(const void* s, void** d, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_IV_ERR_NULL_ARG);
  // the body stays in its registry: the copy is the same reference
  *d = const_cast<void*>(s);
}

void QoIvCopyIntervals(const void* s, void** d, QoErr& err) {
  err = 0;
  if (!s || !d) return void(err = QO_IV_ERR_NULL_ARG);
  auto* src = static_cast<const QoTIvIntervalsValue*>(s);
  if (*d) QoIvFreeIntervals(*d, err);
  auto* v = static_cast<QoTIvIntervalsValue*>(QoMMemAlloc(1, sizeof(QoTIvIntervalsValue), err));
  if (!v) return;
  v->exclude = src->exclude;
  // A copy with a file name gets no list and reads the file at its own first evaluation. Only a
  // value without a file has its list duplicated, as there is nothing to reload it from.
  if (src->file)
    v->file = QoDbNewText(src->file, err);
  else if (src->list)
    v->list = QoIvCopyIntervals(src->list, err);
  *d = v;
}

// For values that belong to someone else, such as a registered body: freeing one would pull it
// from under its other users.
void QoIvFreeNothing(void*, QoErr& err) { err = 0; }

void QoIvFreeIntervals(void* p, QoErr& err) {
  err = 0;
  auto* v = static_cast<QoTIvIntervalsValue*>(p);
  if (!v) return;
  QoErr e;
  // The name and the list go before the record, since the record holds the only pointers to them.
  QoMMemFree(v->file, e);
  QoUtListDelete(v->list, e);
  QoMMemFree(v, e);
}
