// The planet object: its record, its state from the planetary ephemeris file, built-in mean
// elements or an external file, the apparent positions other objects ask for, its access
// state tables and the line-of-sight evaluator shared with stars.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoPl.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

namespace {

// Computes where a planet is at a given time and answers other objects' messages with it. The
// position messages go through Apparent to QoPlApparentState, which calls QoPlBaseFrameState until
// the light time settles. DynStateData samples the same three sources itself, relative to the Sun,
// and hands back a table. In both paths the record's source and jplNumber pick the branch. The
// position messages answer with addresses of shared static blocks, so a caller has to copy an
// answer before sending the next message. The tables at the end bind message names to the
// functions.
constexpr char kSource[] = "QoPlanet";
constexpr int32_t kNoBody = 1046;

// Answer blocks of the position messages, overwritten by the next call.
double gEcf[6];
double gEci[6];
// PosVelAcc uses gEcf and gEci as scratch, so a CBFPosVelAcc message also overwrites the last
// ECFPosition answer, and CBIPosVelAcc the last ECIPosition answer.
double gCbf[9];
double gCbi[9];

const char* const kSuffixes[] = {".pl", nullptr};

// The outcome of posting goes into a local, so it cannot replace the code that the caller is to
// see in err. The answer is passed through so that a method can post and return in one statement.
QoWord Post(QoErr code, int line, QoErr& err, QoWord answer = 0) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  err = code;
  return answer;
}

// The Sun is looked up on every use: the registry can be rebuilt under a running scenario.
QoTAsCentBody* Sun(QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTAsCentBody* sun = QoAsCbFind("Sun", e);
  if (!sun) Post(kNoBody, __LINE__, err);
  return sun;
}

// The velocity is optional throughout the state functions, and a null vel means the caller wants
// the position alone.
void Zero(double* pos, double* vel) {
  for (int k = 0; k < 3; ++k) {
    pos[k] = 0;
    if (vel) vel[k] = 0;
  }
}

// A date the ephemeris file does not hold is an error, not a state of zeros.
QoErr OutsideFile(double jed) {
  // Called once the reader has said that the date is not inside. With no file open there is no
  // span to compare with, so that case is settled first. A date at or before the start counts as
  // before the data, and what remains must lie after it.
  if (!QoAsJplIsOpen()) return QO_AS_ERR_OPEN;
  double span[3] = {0, 0, 0};
  int32_t count = 0;
  QoErr e = 0;
  QoAsJplConst("", nullptr, nullptr, span, &count, e);
  return jed <= span[0] ? QO_AS_ERR_BEFORE_DATA : QO_AS_ERR_AFTER_DATA;
}

// The file's state of a body relative to a centre; zero and an error outside it.
void JplState(double time, int32_t target, int32_t centre, double* pos, double* vel, int line,
              QoErr& err) {
  // The caller passes its own line number, so the posted error points at the request and not at
  // this helper. The time arrives in epoch seconds and is turned into a Julian ephemeris date,
  // which the file is read by.
  QoErr e = 0;
  const double jed = QoUtDateEpSecToJED(time, nullptr, e);
  int32_t inside = 0;
  // Two kinds of failure are told apart: an error from the reader returns at once and is not
  // posted here, while a date outside the file comes back through the inside flag and gets zeros
  // and a posted code.
  QoAsJplGetPosVel(jed, target, centre, pos, vel, &inside, err);
  if (err) return;
  if (!inside) {
    Zero(pos, vel);
    // the planetary file's own codes: a date it does not hold, or no file open
    Post(QoUtErrorRaise(QoErrModule::Ephemeris, OutsideFile(jed)), line, err);
  }
}

// Heliocentric J2000 state from the mean elements.
void AnalyticState(QoTAsCentBody* sun, const QoTPlAnalyticEphem* a, double time, double* pos,
                   double* vel, QoErr& err) {
  QoErr e = 0;
  const double jed = QoUtDateEpSecToJED(time, nullptr, e);
  double p[3], v[3];
  QoAsMeanElementsPos(jed, a->epoch, a->elements, QoAsCbGetGm(sun, e), p, v, err);
  if (err) return;
  // Elements whose coordSys is 1 are copied as they come. Others, such as the records made by
  // QoPlBuildAnalyticEphem with 8, are converted about the Sun first. The velocity is computed in
  // any case but handed on when asked for.
  if (a->coordSys != 1) {
    QoAsCbConvCoordSys(sun, a->coordSys, time, p, vel ? v : nullptr, 1, time, pos, vel, err);
  } else {
    std::memcpy(pos, p, sizeof p);
    if (vel) std::memcpy(vel, v, sizeof v);
  }
}

}  // namespace

// Tries the source named in the record and gives the state relative to the solar-system
// barycentre. The file already answers from there, while external and analytic states are relative
// to the Sun and go through QoAsCbToBaseFrame. The Sun must be registered even for the file
// branch, because the lookup comes first.
void QoPlBaseFrameState(double time, const QoTPlanet* pl, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!pl || !pos) return void(Post(QO_PL_ERR_NULL, __LINE__, err));
  QoTAsCentBody* sun = Sun(err);
  if (!sun) return;
  if (pl->source == QO_PL_SRC_JPL && pl->jplNumber != -1) {
    JplState(time, pl->jplNumber, QO_JPL_SSB, pos, vel, __LINE__, err);
    return;
  }
  double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  if (pl->source == QO_PL_SRC_EXTERNAL && pl->external && pl->external->count > 0) {
    const QoTPlExtEphem* x = pl->external;
    // The interpolation error is kept apart, so the frame change still runs and fills pos. It is
    // reported afterwards unless the frame change has an error of its own, which takes precedence.
    QoErr ie = 0;
    QoAsPosVelInterp(time, x->times, x->positions, x->velocities, x->count, 0, 4, p,
                     vel ? v : nullptr, ie);
    QoAsCbToBaseFrame(sun, p, vel ? v : nullptr, time, pos, vel, err);
    if (!err) err = ie;
    return;
  }
  if (pl->source == QO_PL_SRC_ANALYTIC && pl->analytic && pl->jplNumber != QO_JPL_SUN) {
    AnalyticState(sun, pl->analytic, time, p, vel ? v : nullptr, err);
    if (err) return;
    QoAsCbToBaseFrame(sun, p, vel ? v : nullptr, time, pos, vel, err);
    return;
  }
  // The Sun has no elements about itself. Its heliocentric state is the zero vector still held in
  // p and v, and moving that to the base frame yields the Sun's own offset from the barycentre.
  if (pl->source == QO_PL_SRC_ANALYTIC && pl->jplNumber == QO_JPL_SUN) {
    QoAsCbToBaseFrame(sun, p, vel ? v : nullptr, time, pos, vel, err);
    return;
  }
  // Reached when the chosen source has nothing to work with, for example a file source with
  // jplNumber -1 or an external record with no samples. The answer is the barycentre itself, with
  // err left at 0.
  Zero(pos, vel);
}

// Geometric state: planet and body are both taken at the same time, without the light-time and
// aberration steps of QoPlApparentState.
void QoPlRelativeState(QoTAsCentBody* body, const QoTPlanet* pl, double time, double* pos,
                       double* vel, QoErr& err) {
  err = 0;
  if (!body || !pl) return void(Post(QO_PL_ERR_NULL, __LINE__, err));
  double p[3], v[3];
  QoPlBaseFrameState(time, pl, p, vel ? v : nullptr, err);
  if (err) return;
  QoAsBaseFrameToCb(body, p, vel ? v : nullptr, time, pos, vel, err);
}

// Returns the light time in seconds and writes the apparent position to pos. When a state cannot
// be computed it returns the light time reached so far and leaves pos unwritten, so err must be
// checked before pos is used.
double QoPlApparentState(QoTAsCentBody* body, const QoTPlanet* pl, double time, double* pos,
                         double* vel, QoErr& err) {
  err = 0;
  if (!body || !pl) return Post(QO_PL_ERR_NULL, __LINE__, err), 0.0;
  if (!pos) return Post(QO_PL_ERR_NO_POS, __LINE__, err), 0.0;
  double rb[3], vb[3];
  QoErr e = 0;
  QoAsCbEphemeris(body, time, rb, vb, e);
  const double c = QoAsGetSpeedOfLight(e);
  double tau = 0, prev = 0;
  double p[3], v[3], r[3] = {0, 0, 0}, rv[3] = {0, 0, 0};
  // The planet is taken at time - tau and the observing body at time, until tau changes by no more
  // than 0.001 s. For a planet 1 AU away receding at 30 km/s, the first pass gives about 499 s,
  // the second changes it by about 0.05 s and the third by a few microseconds, which ends the
  // loop.
  do {
    prev = tau;
    QoPlBaseFrameState(time - tau, pl, p, vel ? v : nullptr, err);
    if (err) return tau;
    QoAsBaseFrameToCb(body, p, vel ? v : nullptr, time, r, vel ? rv : nullptr, err);
    if (err) return tau;
    tau = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) / c;
  } while (std::fabs(prev - tau) > 0.001);
  double vi[3];
  // First-order aberration: the body's velocity is turned into its inertial axes and, multiplied
  // by tau, added to the position. As tau is distance over c, this tilts the direction by about
  // v/c, or 0.0001 rad (some 20 arcseconds) at 30 km/s. The returned velocity gets no such
  // correction.
  QoUtMatTransVecMult(vb, body->BaseTransform, vi, e);
  QoAsPosAddScaledVel(r, vi, tau, pos, e);
  if (vel) std::memcpy(vel, rv, sizeof rv);
  return tau;
}

// Builds a record of mean elements for body n, which is also the row of the table. The caller owns
// the result and releases it with QoPlFreeAnalyticEphem. Null comes back with err set when n has
// no elements or memory runs out.
QoTPlAnalyticEphem* QoPlBuildAnalyticEphem(int32_t n, QoErr& err) {
  err = 0;
  // a (AU), da/dt (AU/cy), e, de/dt (1/cy), i, di/dt, node, d node/dt, perihelion,
  // d perihelion/dt, mean longitude, its rate: degrees and arcseconds per century.
  static const double kTable[9][12] = {
      {0.38709893, 0.00000066, 0.20563069, 0.00002527, 7.00487, -23.51, 48.33167, -446.30, 77.45645,
       573.57, 252.25084, 538101628.29},
      {0.72333199, 0.00000092, 0.00677323, -0.00004938, 3.39471, -2.86, 76.68069, -996.89,
       131.53298, -108.80, 181.97973, 210664136.06},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1.52366231, -0.00007221, 0.09341233, 0.00011902, 1.85061, -25.47, 49.57854, -1020.19,
       336.04084, 1560.78, 355.45332, 68905103.78},
      {5.20336301, 0.00060737, 0.04839266, -0.00012880, 1.30530, -4.15, 100.55615, 1217.17,
       14.75385, 839.93, 34.40438, 10925078.35},
      {9.53707032, -0.00301530, 0.05415060, -0.00036762, 2.48446, 6.11, 113.71504, -1591.05,
       92.43194, -1948.89, 49.94432, 4401052.95},
      {19.19126393, 0.00152025, 0.04716771, -0.00019150, 0.76986, -2.09, 74.22988, 1681.40,
       170.96424, 1312.56, 313.23218, 1542547.79},
      {30.06896348, -0.00125196, 0.00858587, 0.00002514, 1.76917, -3.64, 131.72169, -151.25,
       44.97135, -844.43, 304.88003, 786449.21},
      {39.48168677, -0.00076912, 0.24880766, 0.00006465, 17.14175, 11.07, 110.30347, -37.33,
       224.06676, -132.25, 238.92881, 522747.90},
  };
  // The all-zero row keeps later rows aligned with their body numbers, and Earth is refused so
  // that it is not used as an orbit. The Moon and the Sun, 9 and 10 in FileBodyNamed, fall outside
  // the range.
  if (n < 0 || n > 8 || n == QO_JPL_EARTH) return err = QO_PL_ERR_NULL, nullptr;
  const double* t = kTable[n];
  auto* rec = QoMMemNew<QoTPlAnalyticEphem>(err);
  if (!rec) return nullptr;
  auto* el = QoMMemNew<QoTAsMeanElements>(err);
  if (!el) {
    QoErr e;
    QoMMemFree(rec, e);
    return nullptr;
  }
  // The factors turn table units into metres, radians and days, with 36525 days to the century.
  // Mercury's mean longitude rate of 538101628.29 arcseconds per century becomes about 0.0714 rad
  // per day, or 4.09 degrees, which is one orbit in 88 days.
  constexpr double kAu = 1.4959787e11, kAuRate = 4095766.461327858, kPerDay = 2.7378507871321012e-5;
  constexpr double kDeg = 0.017453292519943295, kArcsecRate = 1.3273475184381382e-10;
  el->a = t[0] * kAu;
  el->aRate = t[1] * kAuRate;
  el->e = t[2];
  el->eRate = t[3] * kPerDay;
  el->i = t[4] * kDeg;
  el->iRate = t[5] * kArcsecRate;
  el->node = t[6] * kDeg;
  el->nodeRate = t[7] * kArcsecRate;
  el->lonPeri = t[8] * kDeg;
  el->lonPeriRate = t[9] * kArcsecRate;
  el->meanLon = t[10] * kDeg;
  el->meanLonRate = t[11] * kArcsecRate;
  rec->elements = el;
  // The Julian date of J2000, from which the rates are counted. It must stay in days, like the
  // date AnalyticState passes with it.
  rec->epoch = 2451545.0;
  rec->coordSys = 8;
  return rec;
}

// The elements are a separate allocation reached through the record, so they have to go first.
// Null is accepted, which lets PlUnload call this for a planet without elements.
void QoPlFreeAnalyticEphem(QoTPlAnalyticEphem* rec) {
  if (!rec) return;
  QoErr e;
  QoMMemFree(rec->elements, e);
  QoMMemFree(rec, e);
}

void QoPlFreeExtEphemArrays(QoTPlExtEphem* rec) {
  if (!rec) return;
  QoErr e;
  QoMMemFree(rec->times, e);
  QoMMemFree(rec->positions, e);
  QoMMemFree(rec->velocities, e);
  // The record itself survives. Null pointers and a zero count let it be filled again or freed
  // later without a double release, and make the state functions treat it as having no samples.
  rec->times = rec->positions = rec->velocities = nullptr;
  rec->count = 0;
}

void QoPlFreeExtEphem(QoTPlExtEphem* rec) {
  if (!rec) return;
  QoPlFreeExtEphemArrays(rec);
  QoErr e;
  QoMMemFree(rec->path, e);
  QoMMemFree(rec, e);
}

// Blocked when the ray from the observer toward the object leaves the observer's body ahead.
double QoPlLineOfSight(double, QoTIvEvalArgs* a) {
  // Answers 1.0 for visible and 0.0 for blocked. Without a cached state, a body or a positive
  // range there is no ray to test, and the object counts as visible.
  if (!a || !a->other) return 1.0;
  const QoTIvStateCache& c = a->other->cache;
  QoTAsCentBody* cb = c.centralBody;
  if (!cb || !(c.range > 0)) return 1.0;
  double dir[3];
  for (int k = 0; k < 3; ++k) dir[k] = c.relPosition[k] / c.range;
  double nearPt[3], farPt[3], d1 = 0, d2 = 0;
  QoErr e = 0;
  const int32_t hit = QoAsCbIntersect(cb, c.position, dir, nearPt, farPt, &d1, &d2, e);
  // An observer 7000 km from the centre of a 6378 km sphere, looking at the centre, meets it 622
  // and 13378 km ahead and is blocked. Looking straight away, both crossings are behind, d2 is
  // negative and the view is clear. The range is not compared, so the object is taken to lie
  // beyond the body.
  return hit && d2 > 0 ? 0.0 : 1.0;
}

double QoStLineOfSight(double time, QoTIvEvalArgs* a) { return QoPlLineOfSight(time, a); }

QoWord QoPlCentralBody(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoAsCbFind("Sun", err));
}

namespace {

// The body of the planetary ephemeris file a planet's name names (any case), or -1. A
// planet made by command has no other way to its body, and one without a body stands at the
// solar-system barycentre: a planet called "Sun" would report the barycentre as the Sun.
int32_t FileBodyNamed(const char* path) {
  // The position in this list is the body number itself, so the order must not change: a path
  // ending in "/mars" gives 3. The first nine entries also match the rows of the element table.
  static const char* const kNames[] = {"Mercury", "Venus",   "Earth", "Mars", "Jupiter", "Saturn",
                                       "Uranus",  "Neptune", "Pluto", "Moon", "Sun"};
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  const char* name = slash ? slash + 1 : path;
  if (!name) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i)
    if (strcasecmp(name, kNames[i]) == 0) return i;
  return -1;
}

QoWord PlNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* pl = QoMMemNew<QoTPlanet>(err);
  if (!pl) return 0;
  pl->source = QO_PL_SRC_JPL;
  pl->jplNumber = FileBodyNamed(path);
  pl->markerColor = QoGxNextDefaultColor();
  pl->markerStyle = 2;
  return reinterpret_cast<QoWord>(pl);
}

// RemoveGfx is sent while the record still exists, since the handler is reached through the
// object's path. Its error is dropped so that the memory is released regardless. Both ephemeris
// records belong to the planet and go with it.
QoWord PlUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!path || !pl) return err = QO_PL_ERR_NULL, 0;
  QoErr e = 0;
  if (pl->gfx) ExecFirst(path, QO_LOCAL, "RemoveGfx", 0, e);
  QoPlFreeAnalyticEphem(pl->analytic);
  QoPlFreeExtEphem(pl->external);
  QoMMemFree(pl, err);
  return 0;
}

QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(kSuffixes);
}

// The apparent state seen from the default body, inertial or fixed.
QoWord Apparent(QoWord data, QoWord arg, bool fixed, double* out, QoErr& err) {
  // The argument is the address of a time in epoch seconds. A missing record or time answers 0,
  // but a failed computation still answers the block's address, so callers have to look at err
  // before reading it.
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* t = reinterpret_cast<const double*>(arg);
  if (!pl || !t) return Post(QO_PL_ERR_NULL, __LINE__, err);
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  if (!fixed) {
    QoPlApparentState(cb, pl, *t, out, out + 3, err);
    return reinterpret_cast<QoWord>(out);
  }
  // The state is first found in inertial axes and then turned into the body-fixed axes at the
  // requested time. Locals keep a failed first step from touching the answer block.
  double p[3], v[3];
  QoPlApparentState(cb, pl, *t, p, v, err);
  if (err) return reinterpret_cast<QoWord>(out);
  QoAsCbInertialToFixed1Pt(cb, p, v, *t, out, out + 3, err);
  return reinterpret_cast<QoWord>(out);
}

QoWord ECFPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Apparent(data, arg, true, gEcf, err);
}
QoWord ECIPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Apparent(data, arg, false, gEci, err);
}

// Position, velocity and the velocity change over the next second.
QoWord PosVelAcc(QoWord data, QoWord arg, bool fixed, double* block, QoErr& err) {
  double* six = fixed ? gEcf : gEci;
  if (!Apparent(data, arg, fixed, six, err) || err) return reinterpret_cast<QoWord>(block);
  // The first state must be copied out before the second call, which writes into the same scratch
  // block.
  std::memcpy(block, six, 6 * sizeof(double));
  const double later = *reinterpret_cast<const double*>(arg) + 1.0;
  Apparent(data, reinterpret_cast<QoWord>(&later), fixed, six, err);
  // The difference over one second serves as the acceleration: a velocity of 1000.0 followed by
  // 1000.5 gives 0.5. The scratch block is left holding the state one second after the requested
  // time.
  for (int k = 0; k < 3; ++k) block[6 + k] = six[3 + k] - block[3 + k];
  return reinterpret_cast<QoWord>(block);
}
QoWord CBFPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  return PosVelAcc(data, arg, true, gCbf, err);
}
QoWord CBIPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  return PosVelAcc(data, arg, false, gCbi, err);
}

QoWord EpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* shift = reinterpret_cast<const double*>(arg);
  // External sample times are stored as seconds from the epoch, so they must move with it. The
  // file and the elements are read by Julian date and hold nothing to shift.
  if (pl && shift && pl->external && pl->external->times)
    for (int32_t i = 0; i < pl->external->count; ++i) pl->external->times[i] += *shift;
  return 0;
}

// Hourly heliocentric samples reaching 20000 s past the last stop.
QoWord DynStateData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  if (!pl || !req || !req->intervals) return Post(QO_PL_ERR_NULL, __LINE__, err);
  QoErr e = 0;
  const int32_t nIntervals = QoUtListNumEntries(req->intervals, e);
  if (nIntervals <= 0) return Post(QO_PL_ERR_NULL, __LINE__, err);
  // List entries count from 1. The span runs from the start of the first entry to the stop of the
  // last, which relies on the intervals being in time order.
  auto* first = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, req->intervals, e));
  auto* last = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(nIntervals, req->intervals, e));
  const double S = first->start, E = last->stop;
  const double span = E + 20000.0 - S;
  // One day gives a span of 106400 s and n = 30, so the step is 106400 / 29, about 3669 s. The
  // step is stretched slightly so that the last sample falls on the end of the span. The lower
  // limit also keeps n - 1 from reaching zero.
  int32_t n = static_cast<int32_t>(1.0 + span / 3600.0);
  if (n < 5) n = 4;
  const double step = span / (n - 1);
  auto* tables = QoMMemNew<QoTIvDynStateData>(err);
  if (!tables) return 0;
  tables->centralBody = QoAsCbFind("Sun", e);
  tables->frame = 1;
  tables->order = 3;
  tables->posTimes = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  tables->positions = static_cast<double*>(QoMMemAlloc(3 * size_t(n), sizeof(double), err));
  tables->velocities = static_cast<double*>(QoMMemAlloc(3 * size_t(n), sizeof(double), err));
  // The ownership flags are set before err is checked, so QoIvStateDataFree can release whichever
  // arrays were obtained.
  tables->ownsPosTimes = tables->ownsPositions = tables->ownsVelocities = 1;
  tables->posCount = n;
  if (err) {
    QoIvStateDataFree(tables, e);
    return 0;
  }
  QoTAsCentBody* sun = tables->centralBody;
  const bool jpl =
      pl->source == QO_PL_SRC_JPL && pl->jplNumber != -1 && pl->jplNumber != QO_JPL_SUN;
  const bool external = pl->source == QO_PL_SRC_EXTERNAL && pl->external && pl->external->count > 0;
  const bool analytic =
      pl->source == QO_PL_SRC_ANALYTIC && pl->analytic && pl->jplNumber != QO_JPL_SUN && sun;
  double t = S;
  for (int32_t i = 0; i < n; ++i, t += step) {
    tables->posTimes[i] = t;
    double* p = tables->positions + 3 * i;
    double* v = tables->velocities + 3 * i;
    QoErr se = 0;
    if (jpl) {
      JplState(t, pl->jplNumber, QO_JPL_SUN, p, v, __LINE__, se);
      // A table with dates the file does not hold would be read as a planet at rest.
      if (se) {
        err = se;
        QoIvStateDataFree(tables, e);
        return 0;
      }
    } else if (external) {
      const QoTPlExtEphem* x = pl->external;
      QoAsPosVelInterp(t, x->times, x->positions, x->velocities, x->count, 0, 4, p, v, se);
    } else if (analytic) {
      AnalyticState(sun, pl->analytic, t, p, v, se);
    }
  }
  return reinterpret_cast<QoWord>(tables);
}

QoWord AvailableTimes(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!path || !pl) return Post(QO_PL_ERR_NULL, __LINE__, err);
  const QoTPlExtEphem* x = pl->external;
  // A span is reported just for a planet without a file body that has external samples. Otherwise
  // the answer is 0 with no error.
  if (pl->jplNumber != -1 || !x || x->count <= 0 || !x->times) return 0;
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  if (!list) return 0;
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) {
    QoErr e;
    QoUtListDelete(list, e);
    return 0;
  }
  // The first and last samples bound the interval, so the times must be ascending. The list is
  // created with QoUtIntervalFree and takes charge of the interval once it is added.
  iv->start = x->times[0];
  iv->stop = x->times[x->count - 1];
  QoUtListAddEntry(iv, list, err);
  return reinterpret_cast<QoWord>(list);
}

// The strings are the message names other objects send, so renaming one cuts off its senders. The
// functions marked 1 read neither the path nor the data.
constexpr QoTMethod kMethods[] = {
    {"AnimCycle", QoPlAnimCycle, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"NEW", PlNew, 0},
    {"LOAD", QoPlLoad, 0},
    {"UNLOAD", PlUnload, 0},
    {"SAVE", QoPlSave, 0},
    {"CentralBody", QoPlCentralBody, 1},
    {"ECFPosition", ECFPosition, 0},
    {"ECIPosition", ECIPosition, 0},
    {"CBFPosVelAcc", CBFPosVelAcc, 0},
    {"CBIPosVelAcc", CBIPosVelAcc, 0},
    {"LoadExtEph", QoPlLoadExtEph, 0},
    {"EpochUpdate", EpochUpdate, 0},
};

constexpr QoTMethod kAccess[] = {
    {"AvailableTimes", AvailableTimes, 0},
    {"DynStateData", DynStateData, 0},
    {"InviewAnimateGfx", QoPlInviewAnimateGfx, 0},
};

constexpr QoTMethod kRadar[] = {{"ValidRadarAccessObj", QoUtAnswerOne, 0}};

}  // namespace

// The table has static storage: the caller gets its length through count and must not free it.
const QoTMethod* QoPlMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
const QoTMethod* QoPlAccessMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kAccess));
  return kAccess;
}
const QoTMethod* QoPlRadarMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kRadar));
  return kRadar;
}
