/*
 * Reads, writes, orders, copies and propagates the records of the TOLVIK long-term orbit
 * predictor, and registers these functions as one row. Load keeps angles in radians and dates as
 * text, and Save turns the angles back to degrees. Propagate chains the records of a path,
 * converts each one's elements to the predictor's system, builds its time grid and runs the
 * predictor. The finished runs are then joined into one ephemeris for the path. Chaining, the
 * requested interval and the vehicle's mass are written back into the records, so a propagation
 * can change what is saved later.
 */
#include "objects/vehicles/paths/QoVeTolvik.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTolvik.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeSegChain.h"
#include "objects/vehicles/paths/QoVeTimeGrid.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Seconds left between a record's stop and the next start when its TimeStep is not positive. It
// equals the step the time grid falls back to in the same case.
constexpr double kDefaultGap = 60.0;

void Post(QoErr code, const char* source, int line) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
}

// True when the word starts with the whole prefix. A word shorter than the prefix does not match:
// "SMA" fails against "SMAECC", while "SMAECCX" passes.
bool Begins(const std::string& word, const char* prefix) {
  return word.compare(0, std::strlen(prefix), prefix) == 0;
}

// In these tables a word's position is the code kept in the record, so reordering one changes the
// meaning of codes already in memory. Files carry the word itself.
const char* const kSizeWords[] = {"SMAEcc", "ApoPeriRad", "ApoPeriAlt", "PeriodEcc", "MMotionEcc"};
const char* const kNodeWords[] = {"Longitude", "RightAscension"};
const char* const kAnomalyWords[] = {"TrueAnomaly",     "MeanAnomaly",      "TimePastAscendingNode",
                                     "TimePastPerigee", "EccentricAnomaly", "ArgumentOfLatitude"};
const char* const kDensityWords[] = {"1976StdAtmDens", "Exponential"};

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A code word, compared over the length of each word of the table; unknown words keep it.
template <size_t N>
void ReadCode(FILE* s, const char* const (&words)[N], int32_t& code) {
  // Both sides are compared in upper case, so the spelling written by WriteCode reads back to the
  // same code. An unknown word raises no error here.
  const std::string w = QoVeReadUpperWord(s);
  for (size_t i = 0; i < N; ++i)
    if (!w.empty() && Begins(w, Upper(words[i]).c_str())) {
      code = static_cast<int32_t>(i);
      return;
    }
}

// A code outside the table writes no line at all, so a later Load leaves that field as it finds
// it. The sign is tested first because a negative code would turn into a huge size_t.
template <size_t N>
void WriteCode(FILE* s, const char* keyword, const char* const (&words)[N], int32_t code) {
  if (code >= 0 && static_cast<size_t>(code) < N)
    std::fprintf(s, "    %-20s%s\n", keyword, words[code]);
}

// A switch: On/Off as written, and the yes and no words users also type. Any other word
// keeps the switch and is reported.
void ReadSwitch(FILE* s, const char* keyword, int32_t& flag) {
  const std::string w = QoVeReadUpperWord(s);
  static const char* const yes[] = {"YES", "Y", "TRUE", "1"};
  static const char* const no[] = {"NO", "N", "FALSE", "0"};
  // On and Off match by prefix, while the yes and no words must match whole. Otherwise "N" would
  // also accept a word such as "NONE", which is now reported and leaves the flag alone.
  if (Begins(w, "OFF")) {
    flag = 0;
    return;
  }
  if (Begins(w, "ON")) {
    flag = 1;
    return;
  }
  for (const char* y : yes)
    if (w == y) {
      flag = 1;
      return;
    }
  for (const char* n : no)
    if (w == n) {
      flag = 0;
      return;
    }
  // This is a warning only. Unlike a bad number or date, a bad switch word does not make Load
  // return an error.
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
              "%s: TOLVIK block: %s takes On, Off, Yes, No, True or False, not \"%s\"; the setting "
              "is kept.",
              QoDbStreamPlace(s).c_str(), keyword, w.c_str());
}

// A date text as read: its leading blanks and line end dropped, cut to 30 characters.
std::string Trimmed(std::string t, const char* keyword) {
  // Blanks and line ends go before the cut, so the length limit is spent on text that is kept. A
  // text of blanks alone becomes empty.
  const size_t b = t.find_first_not_of(" \t");
  t = b == std::string::npos ? std::string() : t.substr(b);
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  QoVeCutText(t, QO_VE_DATE_TEXT_MAX, keyword);
  return t;
}

// Releases the four tables a run record may hold and sets them to null, so a second call does
// nothing. It relies on the record having been zeroed at the start, because null marks a table
// that was not filled.
void FreeRunTables(QoTTolvikRun& r) {
  QoErr e;
  for (double* p : {r.FactTable, r.Zonal, r.TessAmplitude, r.TessPhase})
    if (p) QoMMemFree(p, e);
  r.FactTable = r.Zonal = r.TessAmplitude = r.TessPhase = nullptr;
}

// UTC Julian date of an epoch-seconds instant.
double UtcJd(double epSec, QoErr& err) { return QoUtDateEpSecToJD(epSec, err); }

}  // namespace

// Fills the record in *record, or a new one if that is null. Fields the block does not mention
// keep their values in a reused record. After a bad number or date the reading goes on and the
// record stays in *record, with err telling of the failure.
QoErr QoVeTolvikLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    Post(err = QO_VE_ERR_NULL, "QoVeLoad", __LINE__);
    return err;
  }
  auto* r = static_cast<QoTTolvikConfig*>(*record);
  if (!r) {
    r = new (std::nothrow) QoTTolvikConfig();
    if (!r) return err = QO_ERR_NO_MEMORY;
    *record = r;
  }
  // These three are reset even in a reused record, so display settings from an earlier load do not
  // outlast a block that leaves them out.
  r->DisplayCoordSys = 1;
  r->HasDisplayCoordEpoch = 0;
  r->DisplayCoordType = 4;
  // One keyword with its field and the factor from the file's unit to the record's. An inclination
  // of 90 is multiplied by kDegToRad and stored as about 1.5708.
  struct Real {
    const char* key;
    double* field;
    double scale;
  };
  // tried in this order, each over its own length
  const Real reals[] = {
      {"SEMIMAJORAXIS", &r->SemiMajorAxis, 1},
      {"ALTITUDEOFAPOGEE", &r->AltitudeOfApogee, 1},
      {"ALTITUDEOFPERIGEE", &r->AltitudeOfPerigee, 1},
      {"RADIUSOFAPOGEE", &r->RadiusOfApogee, 1},
      {"RADIUSOFPERIGEE", &r->RadiusOfPerigee, 1},
      {"PERIODOFORBIT", &r->PeriodOfOrbit, 1},
      {"MEANMOTION", &r->MeanMotion, 1},
      {"INCLINATION", &r->Inclination, kDegToRad},
      {"ECCENTRICITY", &r->Eccentricity, 1},
      {"ARGOFPERIGEE", &r->ArgOfPerigee, kDegToRad},
      {"LONGASCENNODE", &r->LongAscenNode, kDegToRad},
      {"RIGHTASCENSION", &r->RightAscension, kDegToRad},
      {"TRUEANOMALY", &r->TrueAnomaly, kDegToRad},
      {"MEANANOMALY", &r->MeanAnomaly, kDegToRad},
      {"TIMEPASTASCENNODE", &r->TimePastAscenNode, 1},
      {"TIMEPASTPERIGEE", &r->TimePastPerigee, 1},
      {"TIMESTEP", &r->TimeStep, 1},
      {"DRAGCOEFFICIENT", &r->DragCoefficient, 1},
      {"SRPCOEFFICIENT", &r->SRPCoefficient, 1},
  };
  const struct {
    const char* key;
    int32_t* flag;
    const char* name;
  } switches[] = {{"USEDRAG", &r->UseDrag, "UseDrag"},
                  {"USESRP", &r->UseSRP, "UseSRP"},
                  {"USESOLARGRAVITY", &r->UseSolarGravity, "UseSolarGravity"},
                  {"USELUNARGRAVITY", &r->UseLunarGravity, "UseLunarGravity"},
                  {"USEOSCALTITUDE", &r->UseOscAltitude, "UseOscAltitude"}};
  const Real atmos[] = {
      {"ATMOSHEIGHT", &r->AtmosHeight, 1},         {"MAXDRAGALTITUDE", &r->MaxDragAltitude, 1},
      {"DENSITYFACTOR", &r->DensityFactor, 1},     {"REFERENCEDENSITY", &r->ReferenceDensity, 1},
      {"REFERENCEHEIGHT", &r->ReferenceHeight, 1}, {"SCALEHEIGHT", &r->ScaleHeight, 1},
  };
  // Keys match as prefixes, and no key in this function is the beginning of another. A new key
  // such as MASSRATIO would break that, since MASS would claim it if tried first.
  const Real mass[] = {
      {"DRAGAREA", &r->DragArea, 1}, {"SRPAREA", &r->SRPArea, 1}, {"MASS", &r->Mass, 1}};
  // a value that is no number is said with its place and the field keeps its value
  auto readReal = [&](const Real& k, const std::string& w) {
    // The return value tells whether the keyword was recognised, not whether its number was good.
    // A known word with a bad value therefore still ends the search through the tables.
    if (!Begins(w, k.key)) return false;
    // The current value is turned back to the file's unit before the read, to match the scaling
    // done afterwards.
    double v = *k.field / k.scale;
    if (QoVeReadNumber(s, w.c_str(), v))
      *k.field = v * k.scale;
    else
      err = QO_VE_ERR_FILE;
    return true;
  };
  auto readWhole = [&](const std::string& w, int32_t& field) {
    if (!QoVeReadWhole(s, w.c_str(), field)) err = QO_VE_ERR_FILE;
  };
  // The text is returned even when it is no date. It stays in the record, and Propagate fails on
  // it when it converts the dates.
  auto readDate = [&](const std::string& w, const char* name) {
    bool isDate = true;
    std::string t = QoVeReadDateLine(s, w.c_str(), isDate);
    if (!isDate) err = QO_VE_ERR_FILE;
    return Trimmed(t, name);
  };
  QoVeReadBlock(
      s, {"TOLVIK"},
      [&](const std::string& w) {
        if (Begins(w, "EPHEMEPOCH")) {
          r->EphemEpoch = readDate(w, "EphemEpoch");
          return;
        }
        if (Begins(w, "STARTTIME")) {
          r->StartTime = readDate(w, "StartTime");
          return;
        }
        if (Begins(w, "STOPTIME")) {
          r->StopTime = readDate(w, "StopTime");
          return;
        }
        for (const Real& k : reals)
          if (readReal(k, w)) return;
        for (const auto& k : switches)
          if (Begins(w, k.key)) {
            ReadSwitch(s, k.name, *k.flag);
            return;
          }
        for (const Real& k : atmos)
          if (readReal(k, w)) return;
        if (Begins(w, "MAXDEGREE")) return readWhole(w, r->MaxDegree);
        if (Begins(w, "MAXORDER")) return readWhole(w, r->MaxOrder);
        for (const Real& k : mass)
          if (readReal(k, w)) return;
        if (Begins(w, "SIZESHAPETYPE")) return ReadCode(s, kSizeWords, r->SizeShapeType);
        if (Begins(w, "ASCENNODETYPE")) return ReadCode(s, kNodeWords, r->AscenNodeType);
        if (Begins(w, "ANOMALYTYPE")) return ReadCode(s, kAnomalyWords, r->AnomalyType);
        if (Begins(w, "DISPLAYCOORDTYPE")) return readWhole(w, r->DisplayCoordType);
        if (Begins(w, "DISPLAYCOORDSYS")) return readWhole(w, r->DisplayCoordSys);
        if (Begins(w, "DISPLAYCOORDEPOCH")) {
          const std::string t = readDate(w, "DisplayCoordEpoch");
          QoErr e = 0;
          const double v = QoVeDateToEpSec(t, e);
          // The flag goes up only for a readable date. Otherwise it stays 0 from the reset above,
          // and Save leaves the DisplayCoordEpoch line out.
          if (!e) {
            r->DisplayCoordEpoch = v;
            r->HasDisplayCoordEpoch = 1;
          }
          return;
        }
        if (Begins(w, "DENSITYMODEL")) return ReadCode(s, kDensityWords, r->DensityModel);
        // any other word is passed over by itself
      },
      /*byPrefix=*/true);
  return err;
}

// Writes the keywords that Load reads. Angles are multiplied by kRadToDeg, the inverse of the
// factor in Load's table, so the two must be changed together.
QoErr QoVeTolvikSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    Post(err = QO_VE_ERR_NULL, "QoVeSave", __LINE__);
    return err;
  }
  auto* r = static_cast<const QoTTolvikConfig*>(record);
  auto onOff = [](int32_t f) { return f ? "On" : "Off"; };
  std::fprintf(s, "    EphemEpoch          %s\n\n", r->EphemEpoch.c_str());
  std::fprintf(s, "    StartTime           %s\n", r->StartTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->StopTime.c_str());
  std::fprintf(s, "    SemiMajorAxis       %16.12le\n", r->SemiMajorAxis);
  std::fprintf(s, "    AltitudeOfApogee    %16.12le\n", r->AltitudeOfApogee);
  std::fprintf(s, "    AltitudeOfPerigee   %16.12le\n", r->AltitudeOfPerigee);
  std::fprintf(s, "    RadiusOfApogee      %16.12le\n", r->RadiusOfApogee);
  std::fprintf(s, "    RadiusOfPerigee     %16.12le\n", r->RadiusOfPerigee);
  std::fprintf(s, "    PeriodOfOrbit       %16.12le\n", r->PeriodOfOrbit);
  std::fprintf(s, "    MeanMotion          %-16.12le\n", r->MeanMotion);
  std::fprintf(s, "    Inclination         %16.12le\n", r->Inclination * kRadToDeg);
  std::fprintf(s, "    Eccentricity        %-16.12le\n", r->Eccentricity);
  std::fprintf(s, "    ArgOfPerigee        %16.12le\n", r->ArgOfPerigee * kRadToDeg);
  std::fprintf(s, "    LongAscenNode       %16.12le\n", r->LongAscenNode * kRadToDeg);
  std::fprintf(s, "    RightAscension      %16.12le\n", r->RightAscension * kRadToDeg);
  std::fprintf(s, "    TrueAnomaly         %16.12le\n", r->TrueAnomaly * kRadToDeg);
  std::fprintf(s, "    MeanAnomaly         %16.12le\n", r->MeanAnomaly * kRadToDeg);
  std::fprintf(s, "    TimePastAscenNode   %16.12le\n", r->TimePastAscenNode);
  std::fprintf(s, "    TimePastPerigee     %16.12le\n", r->TimePastPerigee);
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->TimeStep).c_str());
  std::fprintf(s, "    DragCoefficient     %16.12le\n", r->DragCoefficient);
  std::fprintf(s, "    UseDrag             %s\n", onOff(r->UseDrag));
  std::fprintf(s, "    SRPCoefficient      %16.12le\n", r->SRPCoefficient);
  std::fprintf(s, "    UseSRP              %s\n", onOff(r->UseSRP));
  std::fprintf(s, "    AtmosHeight         %16.12le\n", r->AtmosHeight);
  std::fprintf(s, "    MaxDragAltitude     %16.12le\n", r->MaxDragAltitude);
  std::fprintf(s, "    DensityFactor       %16.12le\n", r->DensityFactor);
  std::fprintf(s, "    ReferenceDensity    %16.12le\n", r->ReferenceDensity);
  std::fprintf(s, "    ReferenceHeight     %16.12le\n", r->ReferenceHeight);
  std::fprintf(s, "    ScaleHeight         %16.12le\n", r->ScaleHeight);
  std::fprintf(s, "    DragArea            %16.12le\n", r->DragArea);
  std::fprintf(s, "    SRPArea             %16.12le\n", r->SRPArea);
  std::fprintf(s, "    Mass                %16.12le\n", r->Mass);
  std::fprintf(s, "    UseSolarGravity     %s\n", onOff(r->UseSolarGravity));
  std::fprintf(s, "    UseLunarGravity     %s\n", onOff(r->UseLunarGravity));
  std::fprintf(s, "    UseOscAltitude      %s\n", onOff(r->UseOscAltitude));
  std::fprintf(s, "    MaxDegree           %d\n", r->MaxDegree);
  std::fprintf(s, "    MaxOrder            %d\n", r->MaxOrder);
  std::fprintf(s, "    DisplayCoordType    %d\n", r->DisplayCoordType);
  std::fprintf(s, "    DisplayCoordSys     %d\n", r->DisplayCoordSys);
  // The epoch is held as seconds and goes out as a UTCG date, by way of a decimal text. If the
  // conversion fails the line is omitted and Save still goes on.
  if (r->HasDisplayCoordEpoch) {
    QoErr e = 0;
    char in[64], out[QO_UT_TEXT_SIZE] = {0};
    std::snprintf(in, sizeof in, "%.12f", r->DisplayCoordEpoch);
    QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
    if (!e) std::fprintf(s, "    DisplayCoordEpoch   %s\n", out);
  }
  WriteCode(s, "SizeShapeType", kSizeWords, r->SizeShapeType);
  WriteCode(s, "AscenNodeType", kNodeWords, r->AscenNodeType);
  WriteCode(s, "AnomalyType", kAnomalyWords, r->AnomalyType);
  WriteCode(s, "DensityModel", kDensityWords, r->DensityModel);
  // A stream's error flag stays set until cleared, so testing it once at the end covers every
  // write.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

void QoVeFreeTolvikData(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTTolvikConfig*>(record);
}

int QoVeTolvikCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  auto* x = static_cast<const QoTTolvikConfig*>(a);
  auto* y = static_cast<const QoTTolvikConfig*>(b);
  if (x->StartTime.empty() || y->StartTime.empty()) return -1;
  return QoVeCompareStarts(*x, *y);
}

// The new record owns its own date texts and is released through QoVeFreeTolvikData. On a failure
// *copy is not written.
void QoVeTolvikCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) {
    Post(err = QO_VE_ERR_NULL, "QoVeOrbOps", __LINE__);
    return;
  }
  QoVeCopyRecord<QoTTolvikConfig>(record, copy, err);
}

// Each record stops one of its own time steps before the next one starts. With starts at 0 and
// 86400 s and a TimeStep of 3600 s, the first record stops at 82800 s, so the joined ephemeris
// does not hold the second start twice.
void QoVeTolvikElemChain(QoTList* sets, QoErr& err) {
  QoVeChainStarts<QoTTolvikConfig>(
      sets, [](const QoTTolvikConfig& r) { return r.TimeStep > 0 ? r.TimeStep : kDefaultGap; },
      err);
}

// Finds the fraction m/k nearest to r, with k from 1 up to maxDegree. For r = 14.4 and maxDegree 4
// the candidates are 58/4, 43/3, 29/2 and 14/1. Their distances are 0.1, 0.067, 0.1 and 0.4, so
// the result is m = 43 and k = 3. Either output pointer may be null.
void QoVeTolvikResonance(double r, int32_t maxDegree, int32_t* m, int32_t* k) {
  // a field without tesseral degrees still needs one candidate
  const int32_t top = maxDegree >= 1 ? maxDegree : 1;
  // Larger than any distance that can occur below, so the first candidate is always taken.
  double best = 10000000000.0;
  int32_t kb = 1;
  // Orbits turning more than a million times per day of rotation are no orbits; the bound
  // keeps every product below the integer range.
  if (!std::isfinite(r) || r < 0.0) r = 0.0;
  // A negative or non-finite r has become 0 by now, which ends as m = 0 and k = 1.
  if (r > 1e6) r = 1e6;
  for (int32_t j = top; j >= 1; --j) {
    // in doubles: r x j of a large degree is beyond the integers
    const double mj = std::round(r * j);
    const double d = std::fabs(r - mj / j);
    // The loop runs downwards, so accepting an equal distance favours the smaller k. For r = 2
    // every k fits exactly, and the result is 2/1 rather than 8/4.
    if (d <= best) {  // the smaller k on a tie
      best = d;
      kb = j;
    }
  }
  if (k) *k = kb;
  // The cap is applied while the value is still a double. A product near 1e6 times 3000 lies past
  // INT32_MAX, and casting it would be undefined.
  if (m) *m = static_cast<int32_t>(std::min(std::round(r * kb), double(INT32_MAX)));
}

// Runs the predictor once per record and installs the joined result. Each early exit after the
// progress display has begun goes through cancel or fail, which release the finished runs and
// close the display. A plain return there would leave both behind.
void QoVeTolvikPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    Post(err = QO_VE_ERR_NULL, "QoVeOrbOps", __LINE__);
    return;
  }
  QoWord handle = 0;
  QoErr state = 0;
  QoVePropProgressBegin(path, "Performing Long-Term Orbit Prediction...", &handle, &state);
  QoTAsCentBody* cb = path->ephem.cb;
  // Chaining must come before the records are read, because it rewrites their stop times.
  if (path->elemSets && QoUtListNumEntries(path->elemSets, err) > 1)
    QoVeTolvikElemChain(path->elemSets, err);
  // A chaining error is dropped on purpose of the loop below, which converts every date it uses
  // again and fails there on an unreadable one.
  err = 0;
  std::vector<QoTTolvikConfig*> sets = QoVeRecordsOf<QoTTolvikConfig>(path);
  std::vector<QoTVePropRun> runs;
  int64_t total = 0;
  // Differs from fail in also passing the current record's dates to QoVePropAvailableDates before
  // the display is closed.
  auto cancel = [&](QoTTolvikConfig* set, QoErr code) {
    QoVePropRunsRelease(runs);
    if (set) QoVePropAvailableDates(path, set->StartTime, set->StopTime);
    QoVePropProgressEnd(handle);
    err = code;
  };
  auto fail = [&](QoErr code) {
    QoVePropRunsRelease(runs);
    QoVePropProgressEnd(handle);
    err = code;
  };
  if (!cb) return fail(QO_VE_ERR_NULL);
  QoTVehicle* veh = QoVeOfPath(path);
  // Carries the decay code past the loop, so that the caller learns of it even though an ephemeris
  // is installed.
  QoErr last = 0;
  for (size_t k = 0; k < sets.size(); ++k) {
    QoTTolvikConfig* set = sets[k];
    if (state == QO_VE_ERR_CANCELLED) return cancel(set, QO_VE_ERR_CANCELLED);
    QoErr e = 0;
    double start = QoVeDateToEpSec(set->StartTime, e);
    if (e) return fail(e);
    double stop = QoVeDateToEpSec(set->StopTime, e);
    if (e) return fail(e);
    // The request moves only the outer ends: the first record's start and the last record's stop.
    // With three records and a request from 100 to 9000 s, the middle one keeps the dates chaining
    // gave it. A single record takes both ends.
    if (requested) {
      if (k == 0) {
        start = requested->start;
        set->StartTime = QoVeEpSecToDate(start, e);
      }
      if (k + 1 == sets.size()) {
        stop = requested->stop;
        set->StopTime = QoVeEpSecToDate(stop, e);
      }
    }
    const double epoch = QoVeDateToEpSec(set->EphemEpoch, e);
    if (e) return fail(e);
    // A perigee inside the body is no orbit to predict over months.
    if (!(set->RadiusOfPerigee > cb->RefDistance) || !std::isfinite(set->RadiusOfPerigee)) {
      // The negated comparison above also catches a NaN, which fails every ordering test. Radii
      // are in metres and divided by 1000 for the message. A perigee radius of 6300000 against a
      // body radius of 6378137 is refused.
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
                  "TOLVIK block: RadiusOfPerigee %.3f km lies inside the central body "
                  "(radius %.3f km); the long-term prediction is not run.",
                  set->RadiusOfPerigee / 1000.0, cb->RefDistance / 1000.0);
      return fail(QO_VE_ERR_SHORT_POS);
    }
    // the set is given in J2000; the predictor works in the mean-of-epoch system
    const double j2000[6] = {set->RadiusOfPerigee, set->Eccentricity, set->Inclination,
                             set->RightAscension,  set->ArgOfPerigee, set->TrueAnomaly};
    double moe[6];
    // These six fields are the only orbit elements the run uses. SemiMajorAxis, MeanAnomaly and
    // the type codes are not consulted, so whoever fills a record must keep the six up to date.
    // Both sides of the conversion use the record's own epoch.
    QoAsConvElm(cb, QO_AS_ELM_CLASSICAL, QO_AS_CS_J2000, epoch, j2000, QO_AS_ELM_CLASSICAL,
                QO_AS_CS_MEAN_OF_EPOCH, epoch, moe, e);
    if (e) return fail(e);
    const double ecc = moe[1];
    // Element 0 is the perigee radius, so the semi-major axis is rp / (1 - e): 7000 km with e =
    // 0.1 gives about 7777.8 km. At e = 1 the division would be by zero, so a becomes 0 and the
    // mean motion below follows suit.
    const double a = ecc == 1.0 ? 0.0 : moe[0] / (1.0 - ecc);
    // The predictor takes the mean anomaly in the last place, whereas the conversion delivered the
    // true one.
    const double M = QoAsTrueToMeanAnom(moe[5], ecc, e);
    if (e) return fail(e);
    const double elements[6] = {a, ecc, moe[2], moe[3], moe[4], M};
    QoTVePropRun run;
    // A TimeStep that is not positive takes 60 s, and a stop before the start is refused.
    QoVeTimeGrid(start, stop, set->TimeStep, &run.times, &run.count, e);
    if (e) return fail(e);
    // The run is stored as soon as it owns its times, so that cancel and fail can release them.
    // The reference taken next holds only until the following record is added.
    runs.push_back(run);
    QoTVePropRun& r = runs.back();
    // the vehicle's mass properties rule
    if (veh->massProps && veh->massProps->mass != set->Mass) set->Mass = veh->massProps->mass;
    const double R = cb->RefDistance;
    // Zeroed in full, so the table pointers are null for FreeRunTables whatever the predictor
    // does.
    QoTTolvikRun rec{};
    // The predictor's record wants UTC Julian dates, while the time grid stays in epoch seconds.
    rec.StartDate = UtcJd(start, e);
    rec.StopDate = UtcJd(stop, e);
    rec.ElementEpochDate = UtcJd(epoch, e);
    if (e) return fail(e);
    rec.EqRadius = R;
    QoErr re = 0;
    rec.RotationRate = QoAsGetEarthRotRate(re);
    // A height above the surface becomes a radius from the centre: 90 km over a body radius of
    // 6378137 m gives 6468137 m.
    rec.AtmosRadius = set->AtmosHeight + R;
    rec.RefDensity = set->ReferenceDensity;
    rec.RefHeight = set->ReferenceHeight;
    rec.ScaleHeight = set->ScaleHeight;
    rec.MaxDragAltitude = set->MaxDragAltitude;
    rec.DensityFactor = set->DensityFactor;
    rec.DragArea = set->DragArea;
    rec.SrpArea = set->SRPArea;
    rec.Mass = set->Mass;
    rec.DragCoefficient = set->DragCoefficient;
    rec.SrpFactor = set->SRPCoefficient * 0.0044;
    rec.MaxDegree = set->MaxDegree;
    rec.MaxOrder = set->MaxOrder;
    rec.UseSunGravity = set->UseSolarGravity;
    rec.UseMoonGravity = set->UseLunarGravity;
    // 0 is no drag, 1 is drag, and 2 is drag with the osculating altitude. UseOscAltitude has no
    // effect while UseDrag is off.
    rec.DragMode = !set->UseDrag ? 0 : set->UseOscAltitude ? 2 : 1;
    rec.UseSrp = set->UseSRP;
    // The record's code is turned round here: 0, the 1976 standard atmosphere, becomes 1, and the
    // exponential model becomes 0.
    rec.DensityModel = set->DensityModel == 0 ? 1 : 0;
    rec.OsculatingInput = 1;
    // This has to follow the two assignments it overrides, and also the mass taken over from the
    // vehicle.
    if (set->Mass <= 0.0) {
      // no area-to-mass ratio: neither drag nor radiation pressure
      rec.DragMode = 0;
      rec.UseSrp = 0;
    }
    {
      const double gm = QoAsCbGetGm(cb, re);
      // The mean motion is sqrt(gm / a^3), and dividing it by the rotation rate gives orbits per
      // rotation. A ratio of exactly 1 yields NP = 1 and NQ = 1. The guards turn a zero a or a
      // zero rate into 0 instead of dividing by it.
      const double n = a > 0.0 ? std::sqrt(gm / (a * a * a)) : 0.0;
      const double ratio = rec.RotationRate > 0.0 ? n / rec.RotationRate : 0.0;
      QoVeTolvikResonance(ratio, set->MaxDegree, &rec.NP, &rec.NQ);
    }
    // Times and count are passed by address along with the result arrays, so the total below is
    // taken from r.count after the call.
    QoAsTolvikPropagate(cb, &rec, elements, &r.times, &r.count, &r.pos, &r.vel, handle, e);
    FreeRunTables(rec);
    // Decay is not treated as a failure: the points computed up to it are kept and joined. Any
    // other code discards the runs.
    if (e != 0 && e != QO_TOLVIK_DECAYED) {
      QoErr s2;
      QoVePropProgressUpdate(path, 100, "Process Cancelled...", handle, &s2);
      return cancel(set, e);
    }
    if (!r.pos || !r.vel) return fail(QO_VE_ERR_NULL);
    total += r.count;
    last = e;
    // Records after a decay are not run, since there is no orbit left for them to continue.
    if (e == QO_TOLVIK_DECAYED) break;
  }
  QoVePropProgressUpdate(path, 80, "Copying Propagated Ephemeris...", handle, &state);
  const size_t n = static_cast<size_t>(total);
  QoErr e = 0;
  // At least one element is requested even for an empty result. After a failure the later
  // allocations are skipped and stay null, so the clean-up frees just what was obtained.
  double* times = static_cast<double*>(QoMMemAllocNoZero(n ? n : 1, sizeof(double), e));
  double* pos =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  double* vel =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  if (e) {
    QoErr fe;
    for (double* t : {times, pos, vel})
      if (t) QoMMemFree(t, fe);
    return fail(e);
  }
  QoVePropProgressUpdate(path, 84, "Copying Propagated Ephemeris...", handle, &state);
  QoVePropRunsJoin(runs, times, pos, vel);
  QoVePropProgressUpdate(path, 87, "Copying Propagated Ephemeris...", handle, &state);
  QoVePropProgressUpdate(path, 89, "Post Processing...", handle, &state);
  QoVePathInstallEphem(path, static_cast<int32_t>(n), times, pos, vel, e);
  QoVePropProgressEnd(handle);
  // An installation error comes first, otherwise the last predictor code is returned. A caller can
  // therefore see the decay code together with a usable, shortened ephemeris.
  err = e ? e : last;
}

void QoVeRegisterTolvikRow(QoErr& err) {
  // The functions go in by position: load, save, propagate, free, compare, copy.
  QoVeRegisterPropagator("TOLVIK", QO_VE_PATH_LONGTERM,
                         {QoVeTolvikLoad, QoVeTolvikSave, QoVeTolvikPropagate, QoVeFreeTolvikData,
                          QoVeTolvikCompare, QoVeTolvikCopy},
                         err);
}
