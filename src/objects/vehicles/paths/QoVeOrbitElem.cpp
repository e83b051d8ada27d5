/*
 * Keeps the element-set record of the analytic propagators: reading it from and writing it to a
 * scenario block, copying, freeing, ordering by start time and chaining neighbouring sets. Dates
 * stay in the record as text and are converted to epoch seconds when a calculation needs them,
 * which the two date functions do for the rest of the code. Angles are radians in the record and
 * degrees in the file, so load and save must scale the same fields.
 */
#include "objects/vehicles/paths/QoVeOrbitElem.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// About 31.7 years in seconds; QoVeDateToEpSec refuses dates further than this from the epoch on
// either side.
constexpr double kEpSecLimit = 999999999.9;
constexpr double kDefaultGap = 60.0;

// A word's place in its table is the code kept in the record, so ApoPeriAlt is 2. Reordering a
// table changes what existing codes mean.
const char* const kSizeWords[] = {"SMAEcc", "ApoPeriRad", "ApoPeriAlt", "PeriodEcc", "MMotionEcc"};
const char* const kNodeWords[] = {"Longitude", "RightAscension"};
const char* const kAnomalyWords[] = {"TrueAnomaly",     "MeanAnomaly",      "TimePastAscendingNode",
                                     "TimePastPerigee", "EccentricAnomaly", "ArgumentOfLatitude"};
const char* const kEllipseWords[] = {"Osculating", "SecularlyPrecessing"};

// Sets code to the index of the word read, compared without regard to case. An unknown word leaves
// code as it was, so a default or earlier value survives.
template <size_t N>
void ReadCode(FILE* s, const char* const (&words)[N], int32_t& code) {
  std::string w = QoVeReadUpperWord(s);
  for (size_t i = 0; i < N; ++i) {
    std::string u = words[i];
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w == u) {
      code = static_cast<int32_t>(i);
      return;
    }
  }
  // the old spelling of the apogee-perigee pairs
  if (N == 5 && w == "APPPERIRAD") code = QO_VE_SIZE_APOPERIRAD;
  // Five entries single out the size table; another table of five words would take these spellings
  // too.
  if (N == 5 && w == "APPPERIALT") code = QO_VE_SIZE_APOPERIALT;
}

// A code outside the table writes no line at all, so reading the file back leaves that field at
// its default.
template <size_t N>
void WriteCode(FILE* s, const char* keyword, const char* const (&words)[N], int32_t code) {
  if (code >= 0 && static_cast<size_t>(code) < N)
    std::fprintf(s, "    %-20s%s\n", keyword, words[code]);
}

}  // namespace

double QoVeDateToEpSec(const std::string& text, QoErr& err) {
  return QoVeDateToEpSecWithin(text, kEpSecLimit, err);
}

// Converts by way of epoch-second text, then checks the number against plus or minus limit.
// Failure returns 0, which is also the epoch itself, so callers have to test err and not the
// value.
double QoVeDateToEpSecWithin(const std::string& text, double limit, QoErr& err) {
  err = 0;
  char out[QO_UT_TEXT_SIZE] = {0};
  QoUtDateConvert(text.c_str(), QO_DATE_UTCG, out, QO_DATE_EPSEC, err);
  if (err) return 0.0;
  double v = 0.0;
  QoUtVerifyReal(out, -limit, limit, &v, err);
  return err ? 0.0 : v;
}

std::string QoVeEpSecToDate(double epSec, QoErr& err) {
  err = 0;
  char in[64], out[QO_UT_TEXT_SIZE] = {0};
  // Four decimals round to a tenth of a millisecond: 12.34567 becomes 12.3457.
  std::snprintf(in, sizeof in, "%.4f", epSec);
  QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, err);
  return err ? std::string() : std::string(out);
}

void QoVeFreeTwoBodyData(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTVeOrbitElem*>(record);
}

int QoVeOrbitElemCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  auto* x = static_cast<const QoTVeOrbitElem*>(a);
  auto* y = static_cast<const QoTVeOrbitElem*>(b);
  if (x->startTime.empty() || y->startTime.empty()) return -1;
  // by the instants themselves: texts of two-digit years do not sort across centuries
  QoErr ex = 0, ey = 0;
  // Wide enough that dates beyond the usual limit can still be ordered instead of counting as
  // unreadable.
  constexpr double kAny = 1e300;
  const double tx = QoVeDateToEpSecWithin(x->startTime, kAny, ex);
  const double ty = QoVeDateToEpSecWithin(y->startTime, kAny, ey);
  if (ex || ey) return ex && ey ? 0 : ex ? 1 : -1;  // unreadable dates go last
  return tx < ty ? -1 : tx > ty ? 1 : 0;
}

void QoVeOrbitElemCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoVeOrbOps", __LINE__, 0, e);
    return;
  }
  // The copy constructor duplicates the date strings, so the two records share nothing and each is
  // freed on its own. The output is set only on success.
  auto* c = new (std::nothrow) QoTVeOrbitElem(*static_cast<const QoTVeOrbitElem*>(record));
  if (!c) {
    err = 13;
    return;
  }
  *copy = c;
}

// Goes through neighbouring pairs and changes only the earlier set of each, so the next pair still
// sees the later set's own start. Starts at 0 and 3600 seconds with a 60 second step move the
// first stop to 3540, one step short of the next set's first point.
void QoVeOrbitElemChain(QoTList* sets, QoErr& err) {
  err = 0;
  if (!sets) return;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(sets, e);
  for (int32_t k = 2; k <= n; ++k) {
    auto* prev = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(k - 1, sets, e));
    auto* next = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(k, sets, e));
    if (!prev || !next) continue;
    const double gap = prev->timeStep > 0 ? prev->timeStep : kDefaultGap;
    QoErr ea = 0, eb = 0;
    const double a = QoVeDateToEpSec(prev->startTime, ea);
    const double b = QoVeDateToEpSec(next->startTime, eb);
    // The pair is left as it is and the others are still chained; err keeps the last such failure.
    if (ea || eb) {
      err = ea ? ea : eb;
      continue;
    }
    if (b > a) {
      std::string stop = QoVeEpSecToDate(b - gap, e);
      if (!e) prev->stopTime = stop;
    } else {
      // The next set starts no later, so this one is shrunk to zero length at its stop: with both
      // starts at 3600 and a stop of 7200, its start becomes 7200.
      prev->startTime = prev->stopTime;
    }
  }
}

QoErr QoVeOrbitElemLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoVeLoad", __LINE__, 0, e);
    return err;
  }
  auto* r = static_cast<QoTVeOrbitElem*>(*record);
  if (!r) {
    // A record passed in is filled again; a new one goes to the caller before reading starts, so
    // the caller holds it even when err is set.
    r = new (std::nothrow) QoTVeOrbitElem();
    if (!r) return err = 13;
    *record = r;
  }
  // Reset on each load, so a reused record does not keep these from an earlier block that named
  // them.
  r->displayCoordType = 4;
  r->displayCoordSys = 1;
  r->displayEpochGiven = 0;
  // Maps an upper-case keyword to its field and the factor from file to record units: an
  // INCLINATION of 45 is stored as 0.785398.
  struct Real {
    const char* key;
    double* field;
    double scale;
  } const reals[] = {
      {"SEMIMAJORAXIS", &r->semiMajorAxis, 1},
      {"ALTITUDEOFAPOGEE", &r->apogeeAlt, 1},
      {"ALTITUDEOFPERIGEE", &r->perigeeAlt, 1},
      {"RADIUSOFAPOGEE", &r->apogeeRad, 1},
      {"RADIUSOFPERIGEE", &r->perigeeRad, 1},
      {"PERIODOFORBIT", &r->period, 1},
      {"MEANMOTION", &r->meanMotion, 1},
      {"ECCENTRICITY", &r->eccentricity, 1},
      {"TIMEPASTASCENNODE", &r->timePastAscNode, 1},
      {"TIMEPASTPERIGEE", &r->timePastPerigee, 1},
      {"TIMESTEP", &r->timeStep, 1},
      {"ORBITGRANULARITY", &r->orbitGranularity, 1},
      {"INCLINATION", &r->inclination, kDegToRad},
      {"ARGOFPERIGEE", &r->argOfPerigee, kDegToRad},
      {"LONGASCENNODE", &r->lonAscNode, kDegToRad},
      {"RIGHTASCENSION", &r->raan, kDegToRad},
      {"TRUEANOMALY", &r->trueAnomaly, kDegToRad},
      {"MEANANOMALY", &r->meanAnomaly, kDegToRad},
  };
  QoVeReadBlock(s, {"TWOBODY", "J2PERTURBATION", "J4PERTURBATION"}, [&](const std::string& w) {
    if (w == "EPHEMEPOCH" || w == "STARTTIME" || w == "STOPTIME") {
      std::string& t = w == "EPHEMEPOCH" ? r->epoch : w == "STARTTIME" ? r->startTime : r->stopTime;
      // a text that is no date is said with its place; the propagation then refuses it
      bool isDate = true;
      t = QoVeReadDateLine(s, w.c_str(), isDate);
      if (!isDate) err = QO_VE_ERR_FILE;
      QoVeCutText(t, QO_VE_DATE_TEXT_MAX, w.c_str());
      return;
    }
    bool done = false;
    // The number reader starts from the present value in file units, hence the division before and
    // the multiplication after.
    for (const Real& k : reals)
      if (w == k.key) {
        // a word that is no finite number is said with its place and the value kept
        double v = *k.field / k.scale;
        if (QoVeReadNumber(s, k.key, v))
          *k.field = v * k.scale;
        else
          err = QO_VE_ERR_FILE;
        done = true;
        break;
      }
    if (done) return;
    if (w == "NUMBEROFPASSES") {
      if (!QoVeReadWhole(s, "NUMBEROFPASSES", r->numberOfPasses)) err = QO_VE_ERR_FILE;
    } else if (w == "SIZESHAPETYPE") {
      ReadCode(s, kSizeWords, r->sizeShapeType);
    } else if (w == "ASCENNODETYPE") {
      ReadCode(s, kNodeWords, r->ascNodeType);
    } else if (w == "ANOMALYTYPE") {
      ReadCode(s, kAnomalyWords, r->anomalyType);
    } else if (w == "ELLIPSETYPE") {
      ReadCode(s, kEllipseWords, r->ellipseType);
    } else if (w == "DISPLAYCOORDTYPE" || w == "DISPLAYCOORDSYS") {
      if (!QoVeReadWhole(s, w.c_str(),
                         w == "DISPLAYCOORDTYPE" ? r->displayCoordType : r->displayCoordSys))
        err = QO_VE_ERR_FILE;
    } else if (w == "DISPLAYCOORDEPOCH") {
      std::string t = QoUtStrReadLine(s);
      QoVeCutText(t, QO_VE_DATE_TEXT_MAX, "DisplayCoordEpoch");
      QoErr e = 0;
      const double v = QoVeDateToEpSec(t, e);
      // An unreadable date here leaves the epoch marked as not given and does not set err, unlike
      // the three dates above.
      if (!e) {
        r->displayCoordEpoch = v;
        r->displayEpochGiven = 1;
      }
    }
    // any other word is passed over by itself
  });
  // Nothing clears err once a line has failed, so one bad value is reported even though the rest
  // of the block was read.
  return err;
}

// Each keyword, put in upper case, must match one that QoVeOrbitElemLoad knows, or the value is
// lost on the next load. No block name is written here.
QoErr QoVeOrbitElemSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoVeSave", __LINE__, 0, e);
    return err;
  }
  auto* r = static_cast<const QoTVeOrbitElem*>(record);
  std::fprintf(s, "    EphemEpoch          %s\n\n", r->epoch.c_str());
  std::fprintf(s, "    StartTime           %s\n", r->startTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->stopTime.c_str());
  std::fprintf(s, "    SemiMajorAxis       %16.12le\n", r->semiMajorAxis);
  std::fprintf(s, "    AltitudeOfApogee    %16.12le\n", r->apogeeAlt);
  std::fprintf(s, "    AltitudeOfPerigee   %16.12le\n", r->perigeeAlt);
  std::fprintf(s, "    RadiusOfApogee      %16.12le\n", r->apogeeRad);
  std::fprintf(s, "    RadiusOfPerigee     %16.12le\n", r->perigeeRad);
  std::fprintf(s, "    PeriodOfOrbit       %16.12le\n", r->period);
  std::fprintf(s, "    MeanMotion          %-16.12le\n", r->meanMotion);
  // Angles go back to degrees, the reverse of the loader's factor; twelve decimals in exponent
  // form keep 13 significant digits.
  std::fprintf(s, "    Inclination         %16.12le\n", r->inclination * kRadToDeg);
  std::fprintf(s, "    Eccentricity        %-16.12le\n", r->eccentricity);
  std::fprintf(s, "    ArgOfPerigee        %16.12le\n", r->argOfPerigee * kRadToDeg);
  std::fprintf(s, "    LongAscenNode       %16.12le\n", r->lonAscNode * kRadToDeg);
  std::fprintf(s, "    RightAscension      %16.12le\n", r->raan * kRadToDeg);
  std::fprintf(s, "    TrueAnomaly         %16.12le\n", r->trueAnomaly * kRadToDeg);
  std::fprintf(s, "    MeanAnomaly         %16.12le\n", r->meanAnomaly * kRadToDeg);
  std::fprintf(s, "    TimePastAscenNode   %16.12le\n", r->timePastAscNode);
  std::fprintf(s, "    TimePastPerigee     %16.12le\n", r->timePastPerigee);
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->timeStep).c_str());
  std::fprintf(s, "    OrbitGranularity    %16.12le\n", r->orbitGranularity);
  std::fprintf(s, "    NumberOfPasses      %-d\n\n", r->numberOfPasses);
  std::fprintf(s, "    DisplayCoordType    %d\n", r->displayCoordType);
  std::fprintf(s, "    DisplayCoordSys     %d\n", r->displayCoordSys);
  if (r->displayEpochGiven) {
    QoErr e = 0;
    char out[QO_UT_TEXT_SIZE] = {0};
    QoUtDateConvert(QoUtRealToString(r->displayCoordEpoch), QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
    if (!e) std::fprintf(s, "    DisplayCoordEpoch   %s\n", out);
  }
  WriteCode(s, "SizeShapeType", kSizeWords, r->sizeShapeType);
  WriteCode(s, "AscenNodeType", kNodeWords, r->ascNodeType);
  WriteCode(s, "AnomalyType", kAnomalyWords, r->anomalyType);
  WriteCode(s, "EllipseType", kEllipseWords, r->ellipseType);
  // The stream's error flag stays set, so one test covers all the writes above. Text still in the
  // buffer can fail later, when the stream is flushed or closed.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}
