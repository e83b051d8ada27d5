/*
 * Reads, writes, propagates and registers the VORL segments of a vehicle path. The propagator row
 * calls load to turn a text block into a QoTVorlConfig, save to write it back, and propagate to
 * compute an ephemeris from the path's records. Propagation takes the segments in list order: a
 * time grid is built, QoVorlRun integrates the segment, and the joined runs are turned Earth-fixed
 * and installed on the path. The integrator has one working state, so it must be acquired before a
 * run, and the impact text has to be made before another run replaces that state. A method on the
 * vehicle classes answers a segment's epoch through one shared static number.
 */
#include "objects/vehicles/paths/QoVeVorl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeSegChain.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kSrc[] = "QoVeVorl";

// The reporter's own error goes to a local that is dropped, so posting cannot overwrite the code
// the caller is about to return.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

// A word shorter than the prefix compares unequal, so "K" does not match "KP", while "KPX" does.
bool Begins(const std::string& w, const char* prefix) {
  return w.compare(0, std::strlen(prefix), prefix) == 0;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Inner blanks stay, so a file name with spaces survives. A line of blanks alone gives an empty
// string, which save treats as no file.
std::string Trim(std::string t) {
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  t = t.substr(b);
  while (!t.empty() &&
         (t.back() == '\r' || t.back() == '\n' || t.back() == ' ' || t.back() == '\t'))
    t.pop_back();
  return t;
}

// A date text: the rest of the line without its leading blanks and line end, cut to 30
// characters; one that is no date is said with its place (false in `isDate`).
std::string ReadDateText(FILE* s, const char* word, const char* keyword, bool& isDate) {
  std::string t = QoVeReadDateLine(s, word, isDate);
  const size_t b = t.find_first_not_of(" \t");
  t = b == std::string::npos ? std::string() : t.substr(b);
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  QoVeCutText(t, QO_VE_DATE_TEXT_MAX, keyword);
  return t;
}

// A switch: words beginning with NO, OFF or FALSE turn it off, YES, ON or TRUE on; any
// other word keeps it and is reported.
void ReadSwitch(FILE* s, const char* keyword, int32_t& flag) {
  const std::string w = QoVeReadUpperWord(s);
  if (Begins(w, "NO") || Begins(w, "OFF") || Begins(w, "FALSE")) {
    flag = 0;
    return;
  }
  if (Begins(w, "YES") || Begins(w, "ON") || Begins(w, "TRUE")) {
    flag = 1;
    return;
  }
  QoUtMsgPost(
      QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
      "%s: VORL block: %s takes Yes, No, On, Off, True or False, not \"%s\"; the setting is kept.",
      QoDbStreamPlace(s).c_str(), keyword, w.c_str());
}

// The index in these tables is the stored code, and the tables in QoVeVorlLoad must map the
// upper-cased words to the same numbers: SizeShapeType 3 is saved as PeriodEcc and PERIODECC reads
// back as 3.
const char* const kSizeWords[] = {"SMAEcc", "ApoPeriRad", "ApoPeriAlt", "PeriodEcc", "MMotionEcc"};
const char* const kNodeWords[] = {"Longitude", "RightAscension"};
const char* const kAnomalyWords[] = {"TrueAnomaly",     "MeanAnomaly",      "TimePastAscendingNode",
                                     "TimePastPerigee", "EccentricAnomaly", "ArgumentOfLatitude"};
// Code 1 has no word here, so save writes no AtmDensityModel line for it. Code 5, an external
// module, lies outside the table and is written by the module's name.
const char* const kDensityWords[] = {"1976Standard", nullptr, "HarrisPriester", "Jacchia71",
                                     "JacchiaRoberts"};

// Unlike the prefix tests on most keywords, the whole word has to match. A word that is not in the
// table leaves the code as it was, without a message.
void ReadWholeCode(FILE* s, std::initializer_list<std::pair<const char*, int32_t>> table,
                   int32_t& code) {
  const std::string w = QoVeReadUpperWord(s);
  for (const auto& [word, value] : table)
    if (w == word) {
      code = value;
      return;
    }
}

// Epoch seconds of the start of 1970. QoVorlRun subtracts it to give the core seconds since 1970,
// and QoVeVorlImpactText adds it to get back: with 1970 at -1000, a start at 50 goes in as 1050
// and returns as 50.
double Epoch1970(QoErr& err) { return QoVeDateToEpSecWithin("1 Jan 1970 00:00:00.0", 1e300, err); }

// Copies the text and frees the buffer it came in, so the caller owns nothing. When no path text
// is returned the result is empty.
std::string ObjectPathOf(QoTVePath* path) {
  QoErr e = 0;
  char* p = QoVePathObjectPath(path, e);
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

// Holds the number whose address QoVeVorlEpoch returns. It has to outlive the call, and the next
// call overwrites it, so the value must be read before asking again.
double g_epochAnswer = 0.0;

}  // namespace

// Reads keywords until END VORL or the end of the input. A bad value sets err but does not stop
// the reading, so the rest of the block is still consumed and the other fields are filled. A
// record made here stays in *record even when an error is returned.
QoErr QoVeVorlLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    Post(err = QO_VORL_ERR_NULL, __LINE__);
    return err;
  }
  auto* r = static_cast<QoTVorlConfig*>(*record);
  if (!r) {
    r = new (std::nothrow) QoTVorlConfig();
    if (!r) return err = QO_ERR_NO_MEMORY;
    *record = r;
  }
  // These defaults are set again on each load, even for a record passed in, so a keyword the block
  // leaves out gives the default and not an earlier value. Fields not reset here, such as the
  // state vector, the dates and TimeStep, keep what they had.
  r->MaxDegree = 21;
  r->MaxOrder = 21;
  r->DragCoefficient = 2.0;
  r->SRPCoefficient = 2.0;
  r->AreaMassRatio = 0;
  r->SrpAMRatio = 0;
  r->F107 = 150;
  r->Kp = 3.0;
  r->AtmDensityModel = 2;
  r->UseSRP = r->UseDrag = r->UseSolarGravity = r->UseLunarGravity = 1;
  r->DisplayCoordSys = 1;
  r->HasDisplayCoordEpoch = 0;
  r->DisplayCoordType = 0;
  r->GravityFile.clear();
  r->FluxApFile.clear();
  // These remember which keywords appeared. The decisions wait until after the loop because the
  // keywords may come in any order.
  bool srpAmSeen = false, updated = false, epochSeen = false;
  struct Real {
    const char* key;
    double* field;
  };
  // Matched by prefix, so a word beginning with X, Y or Z is taken as a coordinate. A new keyword
  // with such a first letter has to be tested before this table.
  const Real state[] = {{"X", &r->X},   {"Y", &r->Y},   {"Z", &r->Z},
                        {"VX", &r->VX}, {"VY", &r->VY}, {"VZ", &r->VZ}};
  for (;;) {
    std::string raw = QoVeReadWord(s);
    // An empty word means there is nothing more to read. The check also guarantees that raw[0]
    // exists below.
    if (raw.empty()) break;
    if (raw[0] == '#') {
      QoVeSkipLine(s);
      continue;
    }
    const std::string w = Upper(raw);
    if (Begins(w, "END")) {
      // END closes the block only together with VORL. After any other word both are used up and
      // the reading goes on.
      if (Begins(QoVeReadUpperWord(s), "VORL")) break;
      continue;
    }
    // a value that is no number or date is said with its place and the field keeps its value
    bool ok = true;
    const char* key = w.c_str();
    if (Begins(w, "EPHEMEPOCH")) {
      r->EphemEpoch = ReadDateText(s, key, "EphemEpoch", ok);
      // Set even when the date is unreadable, so a bad EphemEpoch is reported and not replaced by
      // the start time.
      epochSeen = true;
    } else if (Begins(w, "STARTTIME")) {
      r->StartTime = ReadDateText(s, key, "StartTime", ok);
    } else if (Begins(w, "STOPTIME")) {
      r->StopTime = ReadDateText(s, key, "StopTime", ok);
    } else if (const Real* k = [&]() -> const Real* {
                 for (const Real& x : state)
                   if (Begins(w, x.key)) return &x;
                 return nullptr;
               }()) {
      ok = QoVeReadNumber(s, key, *k->field);
    } else if (Begins(w, "GRAVITYFILE")) {
      r->GravityFile = Trim(QoUtStrReadLine(s));
    } else if (Begins(w, "FLUXAPFILE")) {
      r->FluxApFile = Trim(QoUtStrReadLine(s));
    } else if (Begins(w, "MAXDEGREE")) {
      ok = QoVeReadWhole(s, key, r->MaxDegree);
    } else if (Begins(w, "MAXORDER")) {
      ok = QoVeReadWhole(s, key, r->MaxOrder);
    } else if (Begins(w, "DRAGCOEFFICIENT")) {
      ok = QoVeReadNumber(s, key, r->DragCoefficient);
    } else if (Begins(w, "AREAMASSRATIO")) {
      ok = QoVeReadNumber(s, key, r->AreaMassRatio);
    } else if (Begins(w, "SRPAMRATIO")) {
      ok = QoVeReadNumber(s, key, r->SrpAMRatio);
      srpAmSeen = true;
    } else if (Begins(w, "F10.7")) {
      ok = QoVeReadWhole(s, key, r->F107);
    } else if (Begins(w, "KP")) {
      ok = QoVeReadNumber(s, key, r->Kp);
    } else if (Begins(w, "SRPCOEFFICIENT")) {
      ok = QoVeReadNumber(s, key, r->SRPCoefficient);
    } else if (Begins(w, "SRPMODEL")) {
      if (Begins(QoVeReadUpperWord(s), "UPDATED")) updated = true;
    } else if (Begins(w, "USEDRAG")) {
      ReadSwitch(s, "UseDrag", r->UseDrag);
    } else if (Begins(w, "ATMDENSITYMODEL")) {
      // The word is read in the file's own case and upper-cased separately, because it may be a
      // module name, which is looked up and saved exactly as written.
      const std::string v = QoVeReadWord(s);
      const std::string u = Upper(v);
      if (Begins(u, "1976STANDARD"))
        r->AtmDensityModel = 0;
      else if (Begins(u, "HARRISPRIESTER"))
        r->AtmDensityModel = 2;
      else if (Begins(u, "JACCHIA71"))
        r->AtmDensityModel = 3;
      else if (Begins(u, "JACCHIAROBERTS"))
        r->AtmDensityModel = 4;
      else if (!v.empty()) {
        // Any other non-empty word is taken as the name of an external density module. The name is
        // kept beside the handle, so save can still write it when the lookup below finds nothing.
        r->AtmDensityModel = 5;
        r->ExternalModuleName = v;
        QoErr e = 0;
        const std::string& obj = QoVeLoadContext().objectPath;
        const char* from = obj.empty() ? "/Application" : obj.c_str();
        r->ExternalModule =
            ExecFirst(from, QO_UPLOCAL, "ExtModuleFind", reinterpret_cast<QoWord>(v.c_str()), e);
        // With handle 0 the segment still loads. QoVorlRun then finds no density function and runs
        // it without drag.
        if (e) r->ExternalModule = 0;
      }
    } else if (Begins(w, "USESRP")) {
      ReadSwitch(s, "UseSRP", r->UseSRP);
    } else if (Begins(w, "USESOLARGRAVITY")) {
      ReadSwitch(s, "UseSolarGravity", r->UseSolarGravity);
    } else if (Begins(w, "USELUNARGRAVITY")) {
      ReadSwitch(s, "UseLunarGravity", r->UseLunarGravity);
    } else if (Begins(w, "TIMESTEP")) {
      ok = QoVeReadNumber(s, key, r->TimeStep);
    } else if (w == "SIZESHAPETYPE") {
      ReadWholeCode(s,
                    {{"SMAECC", 0},
                     {"APOPERIRAD", 1},
                     {"APPPERIRAD", 1},
                     {"APOPERIALT", 2},
                     {"APPPERIALT", 2},
                     {"PERIODECC", 3},
                     {"MMOTIONECC", 4}},
                    r->SizeShapeType);
    } else if (w == "ASCENNODETYPE") {
      ReadWholeCode(s, {{"RIGHTASCENSION", 1}, {"LONGITUDE", 0}}, r->AscenNodeType);
    } else if (w == "ANOMALYTYPE") {
      ReadWholeCode(s,
                    {{"TRUEANOMALY", 0},
                     {"MEANANOMALY", 1},
                     {"TIMEPASTASCENDINGNODE", 2},
                     {"TIMEPASTPERIGEE", 3},
                     {"ECCENTRICANOMALY", 4},
                     {"ARGUMENTOFLATITUDE", 5}},
                    r->AnomalyType);
    } else if (w == "DISPLAYCOORDTYPE") {
      ok = QoVeReadWhole(s, key, r->DisplayCoordType);
    } else if (w == "DISPLAYCOORDSYS") {
      ok = QoVeReadWhole(s, key, r->DisplayCoordSys);
    } else if (w == "DISPLAYCOORDEPOCH") {
      const std::string t = ReadDateText(s, key, "DisplayCoordEpoch", ok);
      QoErr e = 0;
      const double v = QoVeDateToEpSec(t, e);
      // The flag was cleared before the loop and is set only for a date that converts, so save
      // never writes an epoch that was not read.
      if (!e) {
        r->DisplayCoordEpoch = v;
        r->HasDisplayCoordEpoch = 1;
      }
    }
    // any other word is passed over by itself
    if (!ok) err = QO_VE_ERR_FILE;
  }
  // Done after the loop since StartTime may follow in the block. An epoch already in a record
  // passed in is kept.
  if (!epochSeen && r->EphemEpoch.empty()) r->EphemEpoch = r->StartTime;
  // A flag is used and not a test for zero, so an explicit SrpAMRatio of 0 stays 0. With
  // AreaMassRatio 0.02 and no SrpAMRatio line, both become 0.02.
  if (!srpAmSeen) r->SrpAMRatio = r->AreaMassRatio;
  // Without the line "SRPModel Updated" the coefficient is on a scale twice as large as the one
  // the record holds: 2.0 in the block, or the default 2.0, becomes 1.0.
  if (!updated) r->SRPCoefficient /= 2.0;
  return err;
}

// Writes the keyword lines only, not the lines that open and close the block. Keywords and words
// must stay readable by QoVeVorlLoad, which is the other half of this format.
QoErr QoVeVorlSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) {
    Post(err = QO_VORL_ERR_NULL, __LINE__);
    return err;
  }
  auto* r = static_cast<const QoTVorlConfig*>(record);
  auto yn = [](int32_t f) { return f ? "Yes" : "No"; };
  std::fprintf(s, "    EphemEpoch          %s\n\n", r->EphemEpoch.c_str());
  std::fprintf(s, "    StartTime           %s\n", r->StartTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->StopTime.c_str());
  // Twelve decimals in exponent form keep 13 significant digits: 6878137.123456789 is written as
  // 6.878137123457e+06.
  std::fprintf(s, "    X                   %16.12le\n", r->X);
  std::fprintf(s, "    Y                   %16.12le\n", r->Y);
  std::fprintf(s, "    Z                   %16.12le\n", r->Z);
  std::fprintf(s, "    VX                  %16.12le\n", r->VX);
  std::fprintf(s, "    VY                  %16.12le\n", r->VY);
  std::fprintf(s, "    VZ                  %16.12le\n", r->VZ);
  if (!r->GravityFile.empty())
    std::fprintf(s, "    GravityFile         %s\n", r->GravityFile.c_str());
  std::fprintf(s, "    MaxDegree           %d\n", r->MaxDegree);
  std::fprintf(s, "    MaxOrder            %d\n", r->MaxOrder);
  std::fprintf(s, "    UseDrag             %s\n", yn(r->UseDrag));
  // The range is tested before the table is indexed, and the null entry of code 1 is passed over.
  if (r->AtmDensityModel >= 0 && r->AtmDensityModel <= 4 && kDensityWords[r->AtmDensityModel]) {
    std::fprintf(s, "    AtmDensityModel     %s\n", kDensityWords[r->AtmDensityModel]);
  } else if (r->AtmDensityModel == 5) {
    const char* name = nullptr;
    if (r->ExternalModule) {
      QoErr e = 0;
      const std::string& obj = QoVeSaveContext().objectPath;
      const char* from = obj.empty() ? "/Application" : obj.c_str();
      // This call is given the address of the handle, while QoVorlRun passes the handle itself to
      // ExtModFunction.
      QoWord n = ExecFirst(from, QO_UPLOCAL, "GetExtModName",
                           reinterpret_cast<QoWord>(&r->ExternalModule), e);
      if (!e && n) name = reinterpret_cast<const char*>(n);
    }
    // a module that is not installed here keeps the name the file gave
    if (!name && !r->ExternalModuleName.empty()) name = r->ExternalModuleName.c_str();
    if (name) std::fprintf(s, "    AtmDensityModel     %s\n", name);
  }
  if (!r->FluxApFile.empty()) std::fprintf(s, "    FluxApFile         %s\n", r->FluxApFile.c_str());
  std::fprintf(s, "    DragCoefficient     %16.12le\n", r->DragCoefficient);
  std::fprintf(s, "    AreaMassRatio       %16.12le\n", r->AreaMassRatio);
  std::fprintf(s, "    F10.7               %d\n", r->F107);
  std::fprintf(s, "    Kp                  %16.12le\n", r->Kp);
  std::fprintf(s, "    UseSRP              %s\n", yn(r->UseSRP));
  std::fprintf(s, "    SRPCoefficient      %16.12le\n", r->SRPCoefficient);
  std::fprintf(s, "    SrpAMRatio          %16.12le\n", r->SrpAMRatio);
  // Written without condition because the record already holds the coefficient on this scale.
  // Without the line the next load would halve it again, 1.0 becoming 0.5.
  std::fprintf(s, "    SRPModel            Updated\n");
  std::fprintf(s, "    UseSolarGravity     %s\n", yn(r->UseSolarGravity));
  std::fprintf(s, "    UseLunarGravity     %s\n", yn(r->UseLunarGravity));
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->TimeStep).c_str());
  std::fprintf(s, "    DisplayCoordType    %d\n", r->DisplayCoordType);
  std::fprintf(s, "    DisplayCoordSys     %d\n", r->DisplayCoordSys);
  if (r->HasDisplayCoordEpoch) {
    QoErr e = 0;
    char in[64], out[QO_UT_TEXT_SIZE] = {0};
    // The record holds epoch seconds but the loader expects a date, so the number is converted to
    // UTCG text. If that fails the line is left out and the next load finds no display epoch.
    std::snprintf(in, sizeof in, "%.12f", r->DisplayCoordEpoch);
    QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
    if (!e) std::fprintf(s, "    DisplayCoordEpoch   %s\n", out);
  }
  // A code outside its table writes no line, which also keeps the index within the array. The same
  // holds for the two types below.
  if (r->SizeShapeType >= 0 && r->SizeShapeType <= 4)
    std::fprintf(s, "    SizeShapeType       %s\n", kSizeWords[r->SizeShapeType]);
  if (r->AscenNodeType >= 0 && r->AscenNodeType <= 1)
    std::fprintf(s, "    AscenNodeType       %s\n", kNodeWords[r->AscenNodeType]);
  if (r->AnomalyType >= 0 && r->AnomalyType <= 5)
    std::fprintf(s, "    AnomalyType         %s\n", kAnomalyWords[r->AnomalyType]);
  // The stream's error flag stays set once a write has failed, so one test at the end covers the
  // writes above.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

// Deletes through the concrete type, matching the new in QoVeVorlLoad; deleting a void pointer
// would not run the destructors of the strings.
void QoVeVorlFree(void* record, QoErr& err) {
  err = 0;
  if (!record) {
    Post(err = QO_VORL_ERR_NULL, __LINE__);
    return;
  }
  delete static_cast<QoTVorlConfig*>(record);
}

// A null on either side counts as equal, so it is not dereferenced.
int QoVeVorlCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  return QoVeCompareStarts(*static_cast<const QoTVorlConfig*>(a),
                           *static_cast<const QoTVorlConfig*>(b));
}

void QoVeVorlCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoVeCopyRecord<QoTVorlConfig>(record, copy, err);
}

// Hands the shared chaining helper each record's own TimeStep. QoVeVorlPropagate calls it before
// it reads any segment dates and only when there is more than one set.
void QoVeVorlTrimSegments(QoTList* segs, QoErr& err) {
  QoVeChainStarts<QoTVorlConfig>(
      segs, [](const QoTVorlConfig& r) { return r.TimeStep; }, err);
}

// Reads the time and position the integrator was left with, so it must be called straight after
// the run that ended in the impact.
std::string QoVeVorlImpactText() {
  const QoTVorlInteg& s = QoVorlIntegState();
  QoErr e = 0;
  const double t = QoVorlTaiToUtc(s.t) + Epoch1970(e);
  const std::string date = e ? std::string("an unknown time") : QoVeEpSecToDate(t, e);
  // the height above the ellipsoid does not depend on the Earth's turn: the inertial
  // position gives it as the fixed one would
  double lla[3] = {0, 0,
                   std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]) - 6378137.0};
  // The radius less 6378137 m set above is the fallback when there is no default central body: a
  // radius of 6478137 m reads as 100 km.
  QoErr le = 0;
  if (QoTAsCentBody* cb = QoAsCbGetDefault(le))
    QoAsCb1PtCartToLLA(cb, s.r, nullptr, lla, nullptr, le);
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "the orbit reached the Earth (impact, error 1067) at %s, height %.3f km",
                date.c_str(), lla[2] / 1000.0);
  return buf;
}

// Integrates one segment into working arrays and hands out results only on success. The flags say
// which outputs are wanted, and the caller owns the arrays it receives. On failure nothing
// allocated here survives; *positions is not touched, and *velocities is null if it had already
// been set.
void QoVorlRun(const QoTVorlConfig* r, int32_t count, int32_t flags, double** positions,
               double** velocities, const double* times, QoWord progress, const char* objectPath,
               QoErr& err) {
  err = 0;
  if (!r) {
    Post(err = QO_VORL_ERR_NULL, __LINE__);
    return;
  }
  if (((flags & QO_VORL_RUN_POS) && !positions) || ((flags & QO_VORL_RUN_VEL) && !velocities) ||
      ((flags & QO_VORL_RUN_TIMES) && !times) || count < 1) {
    Post(err = QO_VE_ERR_CANCELLED, __LINE__);
    return;
  }
  QoErr e = 0;
  const double e1970 = Epoch1970(e);
  if (e) return void(err = e);
  const double epochEs = QoVeDateToEpSec(r->EphemEpoch, e);
  if (e) return void(err = e);
  const double startEs = QoVeDateToEpSec(r->StartTime, e);
  if (e) return void(err = e);
  const double stopEs = QoVeDateToEpSec(r->StopTime, e);
  if (e) return void(err = e);
  // Widened before use because three values per point can pass the int32 range: 800000000 points
  // need 2400000000 values.
  const size_t n3 = 3 * size_t(count);
  double* pos = static_cast<double*>(QoMMemAlloc(n3, sizeof(double), e));
  double* vel = nullptr;
  if (!e && (flags & QO_VORL_RUN_VEL)) {
    vel = static_cast<double*>(QoMMemAlloc(n3, sizeof(double), e));
    *velocities = vel;
  }
  // Both working arrays are allocated whatever the flags say, since the core is given a place for
  // positions and for velocities.
  double* wp = e ? nullptr : static_cast<double*>(QoMMemAlloc(n3, sizeof(double), e));
  double* wv = e ? nullptr : static_cast<double*>(QoMMemAlloc(n3, sizeof(double), e));
  // Used for each failure after the allocations. It clears *velocities because that already points
  // at vel, which is freed here.
  auto failAll = [&](QoErr code) {
    QoErr fe;
    for (double* p : {pos, vel, wp, wv})
      if (p) QoMMemFree(p, fe);
    if (velocities && (flags & QO_VORL_RUN_VEL)) *velocities = nullptr;
    err = code;
  };
  if (e) return failAll(e);
  double r0[3] = {r->X, r->Y, r->Z}, v0[3] = {r->VX, r->VY, r->VZ};
  // The presence of the variable switches this on, whatever its value. Only the local copies r0
  // and v0 are changed, not the record.
  if (std::getenv("VORL_B1950_INPUT")) {
    // the frame routines take epoch seconds
    double f[3], fv[3];
    QoErr ce = 0;
    QoAsMeTeToFixedPos(r0, startEs, f, ce);
    if (!ce) QoAsEarthFixedToInertialPos(f, startEs, r0, ce);
    if (!ce) QoAsMeTeToFixedPos(v0, startEs, fv, ce);
    if (!ce) QoAsEarthFixedToInertialPos(fv, startEs, v0, ce);
    if (ce) return failAll(ce);
  }
  QoTVorlForceSettings fs;
  fs.areaMass = r->AreaMassRatio;
  fs.srpAreaMass = r->SrpAMRatio;
  fs.cd = r->DragCoefficient;
  fs.cr = r->SRPCoefficient;
  fs.kp = r->Kp;
  fs.densityModel = r->AtmDensityModel;
  fs.f107 = r->F107;
  fs.useDrag = r->UseDrag;
  fs.useSrp = r->UseSRP;
  fs.useSun = r->UseSolarGravity;
  fs.useMoon = r->UseLunarGravity;
  fs.maxDegree = r->MaxDegree;
  fs.maxOrder = r->MaxOrder;
  fs.gravityFile = r->GravityFile;
  fs.fluxFile = r->FluxApFile;
  fs.externalModule = r->ExternalModule;
  if (r->AtmDensityModel == 5 && r->ExternalModule) {
    QoErr me = 0;
    const char* from = objectPath && *objectPath ? objectPath : "/Application";
    QoWord fn = ExecFirst(from, QO_UPLOCAL, "ExtModFunction", r->ExternalModule, me);
    if (!me && fn) fs.densityFn = reinterpret_cast<QoTVorlDensityFn>(fn);
  }
  if (r->AtmDensityModel == 5 && !fs.densityFn && r->UseDrag)
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
        "VORL: density module \"%s\" has no density function here; the segment runs without drag.",
        r->ExternalModuleName.empty() ? "(unnamed)" : r->ExternalModuleName.c_str());
  // Only the local settings lose drag. The record keeps UseDrag, so save still writes Yes and drag
  // returns once the module is available.
  if (r->AtmDensityModel == 5 && !fs.densityFn) fs.useDrag = 0;
  const int32_t st = QoVorlPropagateCore(r0, v0, fs, epochEs - e1970, startEs - e1970,
                                         stopEs - e1970, r->TimeStep, count, wp, wv, progress);
  // The impact gets a message with date and height before the general failure below, which would
  // pass on the bare code only.
  if (st == QO_VORL_IMPACT) {
    const std::string why = QoVeVorlImpactText() + "; the VORL propagation stopped there.";
    QoUtErrorPost(QoErr(st), kSrc, __LINE__, objectPath, why.c_str());
  }
  // Any status but OK drops the whole segment, including points computed before an impact.
  if (st != QO_VORL_OK) return failAll(QoErr(st));
  if (QoAsPropProgress(80, progress)) return failAll(QO_VE_ERR_CANCELLED);
  std::memcpy(pos, wp, n3 * sizeof(double));
  if (vel) std::memcpy(vel, wv, n3 * sizeof(double));
  QoErr fe;
  QoMMemFree(wp, fe);
  QoMMemFree(wv, fe);
  if (flags & QO_VORL_RUN_POS)
    *positions = pos;
  else
    QoMMemFree(pos, fe);
}

// Runs all segments and installs the joined result near the end, so a failure or cancel on the way
// does not reach the install call. The steps share one progress handle, which has to be ended on
// each way out after it was begun.
void QoVeVorlPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    Post(err = QO_VORL_ERR_NULL, __LINE__);
    return;
  }
  // the progress display pumps events: a command arriving meanwhile must not start a
  // second run on the library's one working state
  if (!QoVorlAcquire()) {
    err = QO_VORL_ERR_BUSY;
    QoUtErrorPost(err, kSrc, __LINE__, ObjectPathOf(path).c_str(),
                  "VORL propagation is already under way; this one is refused.");
    return;
  }
  // Releases the working state on each return below. It is built only after a successful acquire,
  // so a refused call cannot release the state of the run under way.
  struct Hold {
    ~Hold() { QoVorlRelease(); }
  } hold;
  QoWord handle = 0;
  QoErr state = 0;
  QoVePropProgressBegin(path, "Performing VORL Propagation...", &handle, &state);
  {
    QoErr e = 0;
    if (path->elemSets && QoUtListNumEntries(path->elemSets, e) > 1)
      QoVeVorlTrimSegments(path->elemSets, e);
  }
  std::vector<QoTVorlConfig*> segs = QoVeRecordsOf<QoTVorlConfig>(path);
  const std::string obj = ObjectPathOf(path);
  std::vector<QoTVePropRun> runs;
  int64_t total = 0;
  // Common exit for a failure inside the segment loop: it frees the runs gathered so far, passes
  // on the dates of the segment that failed and closes the progress display.
  auto failed = [&](QoTVorlConfig* seg, QoErr code) {
    QoVePropRunsRelease(runs);
    if (seg) QoVePropAvailableDates(path, seg->StartTime, seg->StopTime);
    QoVePropProgressEnd(handle);
    err = code;
  };
  for (size_t k = 0; k < segs.size(); ++k) {
    QoTVorlConfig* seg = segs[k];
    // The loop does not update state, so this catches a cancel at the start of the progress
    // display. A cancel during a segment comes back through e from QoVorlRun.
    if (state == QO_VE_ERR_CANCELLED) return failed(seg, QO_VE_ERR_CANCELLED);
    QoErr e = 0;
    if (requested) {
      // only the first start and the last stop follow the requested interval
      if (k == 0) {
        std::string t = QoVeEpSecToDate(requested->start, e);
        if (e) return failed(seg, e);
        // The date goes into the segment record itself, cut to the length the loader allows. Of
        // three segments the first gets the new start, the third the new stop, and the middle one
        // keeps both; a single segment gets both.
        seg->StartTime = t.substr(0, QO_VE_DATE_TEXT_MAX);
      }
      if (k + 1 == segs.size()) {
        std::string t = QoVeEpSecToDate(requested->stop, e);
        if (e) return failed(seg, e);
        seg->StopTime = t.substr(0, QO_VE_DATE_TEXT_MAX);
      }
    }
    const double start = QoVeDateToEpSec(seg->StartTime, e);
    if (e) return failed(seg, e);
    const double stop = QoVeDateToEpSec(seg->StopTime, e);
    if (e) return failed(seg, e);
    // The value is not needed here. Converting it now rejects a bad epoch before a grid is built.
    QoVeDateToEpSec(seg->EphemEpoch, e);
    if (e) return failed(seg, e);
    QoTVePropRun run;
    QoVorlTimeGrid(start, stop, seg->TimeStep, &run.times, &run.count, e);
    if (e) return failed(seg, e);
    // Stored before the integration so that failed() also frees this run's time grid. The outputs
    // are then written into the stored element, not into the local copy.
    runs.push_back(run);
    QoTVePropRun& r = runs.back();
    QoVorlRun(seg, r.count, QO_VORL_RUN_POS | QO_VORL_RUN_VEL, &r.pos, &r.vel, r.times, handle,
              obj.c_str(), e);
    if (e) {
      if (e == QO_VE_ERR_CANCELLED) {
        QoErr s2;
        QoVePropProgressUpdate(path, 100, "Process Cancelled...", handle, &s2);
      }
      return failed(seg, e);
    }
    total += r.count;
  }
  QoVePropProgressUpdate(path, 80, "Copying Propagated Ephemeris...", handle, &state);
  const size_t n = static_cast<size_t>(total);
  QoErr e = 0;
  // At least one element is asked for, so a path without segments does not make a request of size
  // zero.
  double* times = static_cast<double*>(QoMMemAllocNoZero(n ? n : 1, sizeof(double), e));
  double* pos =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  double* vel =
      e ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * (n ? n : 1), sizeof(double), e));
  auto freeAll = [&]() {
    QoErr fe;
    for (double* t : {times, pos, vel})
      if (t) QoMMemFree(t, fe);
  };
  if (e) {
    freeAll();
    QoVePropRunsRelease(runs);
    QoVePropProgressEnd(handle);
    err = e;
    return;
  }
  QoVePropProgressUpdate(path, 84, "Copying Propagated Ephemeris...", handle, &state);
  QoVePropRunsJoin(runs, times, pos, vel);
  QoVePropProgressUpdate(path, 87, "Copying Propagated Ephemeris...", handle, &state);
  // inertial to Earth-fixed: positions and velocities rotated, then the rotation term
  QoErr ce = 0;
  const double interval = QoAsGetEarthNutInterval(ce);
  double* fp = nullptr;
  double* rv = nullptr;
  double* fv = nullptr;
  QoAsEarthInertialToFixedArray(pos, times, int32_t(n), interval, &fp, ce);
  // Rotation alone keeps the speed: a geostationary satellite would still show its inertial 3.07
  // km/s although it hardly moves over the ground. The rates call below therefore needs both the
  // fixed positions and these rotated velocities, which are freed afterwards.
  if (!ce) QoAsEarthInertialToFixedArray(vel, times, int32_t(n), interval, &rv, ce);
  if (!ce)
    QoAsInertialRatesToFixedArray(fp, rv, nullptr, int32_t(n), QO_AS_CRD_POS | QO_AS_CRD_VEL, &fv,
                                  nullptr, ce);
  {
    QoErr fe;
    // The inertial arrays have served their purpose whether or not the conversion succeeded, so
    // they are freed before the error is looked at.
    QoMMemFree(pos, fe);
    QoMMemFree(vel, fe);
    if (rv) QoMMemFree(rv, fe);
    pos = vel = nullptr;
  }
  if (ce) {
    QoErr fe;
    if (fp) QoMMemFree(fp, fe);
    if (fv) QoMMemFree(fv, fe);
    QoMMemFree(times, fe);
    QoVePropProgressEnd(handle);
    err = ce;
    return;
  }
  QoVePropProgressUpdate(path, 89, "Post Processing...", handle, &state);
  // The times still match point for point, since the conversion changes only the frame. None of
  // the three arrays is freed here after this call.
  QoVePathInstallEphem(path, static_cast<int32_t>(n), times, fp, fv, e);
  QoVePropProgressEnd(handle);
  err = e;
}

// The data word carries the path's address. The return value is the address of the shared number
// even on failure, when it holds 0.0, so callers must look at err. A path without element sets
// answers 0.0 with no error.
QoWord QoVeVorlEpoch(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* path = reinterpret_cast<QoTVePath*>(data);
  g_epochAnswer = 0.0;
  if (!path || !path->propData) {
    Post(err = QO_VE_ERR_NULL, __LINE__);
    return reinterpret_cast<QoWord>(&g_epochAnswer);
  }
  // another propagator's element sets are not VORL segments
  if (!path->propName || std::strcmp(path->propName, "VORL") != 0) {
    err = QO_VE_ERR_PATH_KIND;
    return reinterpret_cast<QoWord>(&g_epochAnswer);
  }
  if (!path->elemSets) return reinterpret_cast<QoWord>(&g_epochAnswer);
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(path->elemSets, e);
  if (n <= 0) return reinterpret_cast<QoWord>(&g_epochAnswer);
  // The index counts from 1, and one out of range falls back to the first set: with three sets, 0
  // or 5 gives set 1 and 3 gives set 3.
  const int32_t k = path->elemIndex >= 1 && path->elemIndex <= n ? path->elemIndex : 1;
  auto* seg = static_cast<const QoTVorlConfig*>(QoUtListGetNthEntry(k, path->elemSets, e));
  if (!seg) return reinterpret_cast<QoWord>(&g_epochAnswer);
  const double t = QoVeDateToEpSec(seg->EphemEpoch, err);
  g_epochAnswer = err ? 0.0 : t;
  return reinterpret_cast<QoWord>(&g_epochAnswer);
}

// Registers the row first and stops if that fails, so no class gets the epoch methods without the
// propagator.
void QoVeRegisterVorlRow(QoErr& err) {
  err = 0;
  QoVeRegisterPropagator(
      "VORL", QO_VE_PATH_ORBIT,
      {QoVeVorlLoad, QoVeVorlSave, QoVeVorlPropagate, QoVeVorlFree, QoVeVorlCompare, QoVeVorlCopy},
      err);
  if (err) return;
  // Static so that the table outlives this call. Both names lead to the same function and give the
  // same answer.
  static const QoTMethod methods[] = {{"VorlEpoch", QoVeVorlEpoch, 0},
                                      {"VorlCrdSysEpoch", QoVeVorlEpoch, 0}};
  for (const char* cls :
       {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"}) {
    QoErr e = 0;
    // The 2 is the length of the methods table and must change with it. A class that is not
    // defined is passed over, and an error in adding methods stays in the local e and does not
    // fail the registration.
    if (QoUtGetClassDef(cls)) QoUtAddClassMethods(cls, methods, 2, e);
  }
}
