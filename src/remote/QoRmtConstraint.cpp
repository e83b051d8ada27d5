/*
 * Turns the words of a constraint command into SetConstraint and DelConstraint messages sent to
 * one object. A command's entry point hands its keyword table to Setter, which cuts the text in
 * place, finds the row and branches on the row's kind. The handler for that kind asks the object
 * whether it offers the constraint, starts from the current setting or the row's defaults, merges
 * in the new word, checks the result and sends it. Because the merge works on a local copy, a
 * refused value leaves the object's setting as it was. The method tables at the end decide which
 * of these commands each class of object accepts.
 */
#include "remote/QoRmtConstraint.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvErrors.h"
#include "objects/access/QoIvExt.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kPi = std::numbers::pi;
QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }

std::string Upper(const char* t) {
  std::string s = t ? t : "";
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The type entry of that name in a list of constraint entries (name first), or null.
void* FindNamed(QoTList* list, const char* name) {
  // A null list counts as one that holds nothing. Entries are numbered from 1, the comparison is
  // case-sensitive, and the first match wins.
  if (!list) return nullptr;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* entry = static_cast<QoTIvObjConstraint*>(QoUtListGetNthEntry(i, list, e));
    if (entry && entry->name && std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}
void* ValueOf(void* entry) { return static_cast<QoTIvObjConstraint*>(entry)->value; }

// The answer is worked out before the list is deleted, because the entry that was found belongs to
// it. A failed query counts as not available.
bool Available(const char* path, const char* name) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetAvailConstraints", 0, e));
  bool ok = !e && FindNamed(list, name);
  if (list) QoUtListDelete(list, e);
  return ok;
}
// Returns a pointer into an entry of the object's list, so the list is not deleted here as it is
// in Available. Callers copy the value out at once. Null means that the constraint is not set or
// the query failed, and the caller then stays with its defaults.
const void* Current(const char* path, const char* name) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  void* entry = e ? nullptr : FindNamed(list, name);
  return entry ? ValueOf(entry) : nullptr;
}

// The edit record lives on this stack frame, and the values passed in are mostly locals of the
// caller, so both pointers hold only while the message is being handled.
void Send(const char* path, const char* message, const char* name, void* value, QoErr& err) {
  QoTIvConstraintEdit r{name, value, 0};
  err = 0;
  ExecFirst(path, QO_LOCAL, message, W(&r), err);
}

// A number of the whole word (blanks after it aside); false for anything else.
bool Number(const char* word, double& v) {
  if (!word || !*word) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(word, &end);
  // Three kinds of bad input stop here: no digits at all, a magnitude out of range such as 1e999,
  // and the words inf and nan, which strtod itself accepts. Text left over, as in "5km", fails on
  // the last line instead. Note that v has been written even when the answer is false.
  if (end == word || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

// Converts a value given in the connection's units into internal units by kind.
bool Convert(double in, int32_t kind, const QoTUnitsRec* u, double& out, QoErr& err) {
  err = 0;
  // Without a units record the source ids equal the target ids 3 and 40, so distances and times
  // are taken as internal already.
  const int32_t dist = u ? u->distUnit : 3, time = u ? u->timeUnit : 40;
  switch (kind) {
    case 0:
      QoUtUnitsConvert(&in, dist, &out, 3, err);
      break;
    case 1:
      QoUtUnitsConvert(&in, time, &out, 40, err);
      break;
    case 3:
      // Angles arrive in degrees whatever the connection's units are: 90 becomes pi/2, about
      // 1.5708.
      out = in * kPi / 180.0;
      break;
    case 4:
    case 15:
      // Both parts of a rate are converted together, so the connection's distance unit and its
      // time unit each affect the result.
      QoUtConvRate(dist, time, &in, 3, 40, &out, err);
      break;
    case 7:
      QoUtConvRate(60, time, &in, 61, 40, &out, err);
      break;
    case 6:
    case 23:
    case 24:
      out = in;
      break;
    case 87:
      // This kind takes whole numbers from 1 to the largest int32_t, so 2.5 and 0 are refused.
      // None of the tables below uses it; it can come in through QoRmtKeywordSetter or a direct
      // call of QoRmtSetConstraint.
      if (in < 1 || in > 2147483647.0 || in != std::floor(in)) {
        err = QO_RMT_ERR_CNSTR_VALUE;
        return false;
      }
      out = in;
      break;
    default:
      err = -1;
      return false;
  }
  return err == 0;
}

// ---- keyword tables
enum Kind { kRange, kValue, kOnOff, kEnum, kTimeOfDay, kIntervals, kExclZone, kElevation };
// One command keyword and the constraint it changes. The two ends of a range are two rows with the
// same name, told apart by end.
struct Row {
  const char* keyword;
  const char* name;
  Kind kind;
  int32_t end;  // 0 min, 1 max
  // The defaults are the starting point when the object has no setting yet, and low and high are
  // the accepted limits, all in internal units. A kValue row keeps its single default in defMin,
  // and a kEnum row keeps its default code there.
  double defMin, defMax, low, high;
  // The kind code handed to Convert, which is read for kRange and kValue rows.
  int32_t unit;
};
constexpr double kRate5 = 0.0872665;
// Row order matters, because Setter takes the first keyword that is a prefix of the word typed.
// MINAZIMUTHRATE has to stand before MINAZIMUTH, and MINRANGERATE before MINRANGE, or the rate
// commands would set the angle or the distance.
const Row kBsc[] = {
    {"MINAZIMUTHRATE", "AzimuthRate", kRange, 0, -kRate5, kRate5, -2 * kPi, 2 * kPi, 7},
    {"MAXAZIMUTHRATE", "AzimuthRate", kRange, 1, -kRate5, kRate5, -2 * kPi, 2 * kPi, 7},
    {"MINAZIMUTH", "AzimuthAngle", kRange, 0, 0, 2 * kPi, -2 * kPi, 2 * kPi, 3},
    {"MAXAZIMUTH", "AzimuthAngle", kRange, 1, 0, 2 * kPi, -2 * kPi, 2 * kPi, 3},
    {"MINELEVATIONRATE", "ElevationRate", kRange, 0, -kRate5, kRate5, -kPi, kPi, 7},
    {"MAXELEVATIONRATE", "ElevationRate", kRange, 1, -kRate5, kRate5, -kPi, kPi, 7},
    {"MINELEVATION", "ElevationAngle", kElevation, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXELEVATION", "ElevationAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINRANGERATE", "RangeRate", kRange, 0, -5000, 5000, -5e8, 5e8, 4},
    {"MAXRANGERATE", "RangeRate", kRange, 1, -5000, 5000, -5e8, 5e8, 4},
    {"MINRANGE", "Range", kRange, 0, 0, 4e7, 0, 2e13, 0},
    {"MAXRANGE", "Range", kRange, 1, 0, 4e7, 0, 2e13, 0},
    {"MINANGULARRATE", "AngularRate", kRange, 0, -kRate5, kRate5, -kPi, kPi, 7},
    {"MAXANGULARRATE", "AngularRate", kRange, 1, -kRate5, kRate5, -kPi, kPi, 7},
    {"MINALTITUDE", "Altitude", kRange, 0, 0, 2e8, -1e20, 1e20, 0},
    {"MAXALTITUDE", "Altitude", kRange, 1, 0, 2e8, -1e20, 1e20, 0},
    {"MINPROPDELAY", "PropagationDelay", kRange, 0, 0, 3600, 0, 1e20, 1},
    {"MAXPROPDELAY", "PropagationDelay", kRange, 1, 0, 3600, 0, 1e20, 1},
    {"LINEOFSIGHT", "LineOfSight", kOnOff, 0, 0, 0, 0, 0, 0},
    {"FIELDOFVIEW", "FieldOfView", kOnOff, 0, 0, 0, 0, 0, 0},
    {"AZELMASK", "AzElMask", kOnOff, 0, 0, 0, 0, 0, 0},
};
// LIGHTING's default of 5 is the code of DIRECTSUN in QoRmtSetEnumConstraint, so LIGHTING ON with
// nothing set yet sends 5.
const Row kSun[] = {
    {"MINSUNELEVATION", "SunElevationAngle", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXSUNELEVATION", "SunElevationAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINLUNARELEVATION", "LunarElevationAngle", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXLUNARELEVATION", "LunarElevationAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINSUNGRDELEV", "SunGroundElevAngle", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXSUNGRDELEV", "SunGroundElevAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"SOLAREXCLUSION", "SunExclusion", kValue, 0, 0, 0, 0, kPi, 3},
    {"LUNAREXCLUSION", "LunarExclusion", kValue, 0, 0, 0, 0, kPi, 3},
    {"SLOBSTRUCTION", "ThirdBodyObstruction", kOnOff, 0, 0, 0, 0, 0, 0},
    {"LIGHTING", "Lighting", kEnum, 0, 5, 0, 0, 0, 0},
};
// Setter recognises this table by its address and cuts a third word for it: the stop time of a
// time-of-day row or the file of INTERVALS.
const Row kTmp[] = {
    {"MINDURATION", "Duration", kRange, 0, 0, 3600, 0, 1e20, 1},
    {"MAXDURATION", "Duration", kRange, 1, 0, 3600, 0, 1e20, 1},
    {"LOCALTIME", "LocalTime", kTimeOfDay, 0, 0, 0, 0, 0, 0},
    {"GMT", "GMT", kTimeOfDay, 0, 0, 0, 0, 0, 0},
    {"LOCALAPPARENT", "ApparentTime", kTimeOfDay, 0, 0, 0, 0, 0, 0},
    {"INTERVALS", "Intervals", kIntervals, 0, 0, 0, 0, 0, 0},
};
// BACKGROUND starts from 0, the code of GROUND, and GROUNDTRACK from 1, the code of ASCENDING.
// EXCLUSIONZONE is passed on to the object as the whole command text.
const Row kAdv[] = {
    {"MINGRAZINGALT", "GrazingAlt", kRange, 0, 0, 2e6, -1e20, 1e20, 0},
    {"MAXGRAZINGALT", "GrazingAlt", kRange, 1, 0, 2e6, -1e20, 1e20, 0},
    {"MINGRAZINGANGLE", "GrazingAngle", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXGRAZINGANGLE", "GrazingAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINGROUNDELEV", "GroundElevAngle", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXGROUNDELEV", "GroundElevAngle", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINBETAANGLE", "BetaAngle", kRange, 0, -kPi / 2, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXBETAANGLE", "BetaAngle", kRange, 1, -kPi / 2, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MINLATITUDE", "Latitude", kRange, 0, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"MAXLATITUDE", "Latitude", kRange, 1, 0, kPi / 2, -kPi / 2, kPi / 2, 3},
    {"BACKGROUND", "Background", kEnum, 0, 0, 0, 0, 0, 0},
    {"GROUNDTRACK", "GroundTrack", kEnum, 0, 1, 0, 0, 0, 0},
    {"EXCLUSIONZONE", "", kExclZone, 0, 0, 0, 0, 0, 0},
};
// Image quality uses kind 6, which Convert passes through unchanged, while the ground sample is a
// distance in the connection's units.
const Row kRsl[] = {
    {"MINGROUNDSAMPLE", "GSD", kRange, 0, 0, 10, 0, 1e20, 0},
    {"MAXGROUNDSAMPLE", "GSD", kRange, 1, 0, 10, 0, 1e20, 0},
    {"MINIMAGEQUALITY", "ImageQuality", kRange, 0, 0, 10, 0, 1e20, 6},
    {"MAXIMAGEQUALITY", "ImageQuality", kRange, 1, 0, 10, 0, 1e20, 6},
};
const Row kTgt[] = {
    {"MINCROSSRANGE", "CrossRange", kRange, 0, 0, 1e5, 0, 1e20, 0},
    {"MAXCROSSRANGE", "CrossRange", kRange, 1, 0, 1e5, 0, 1e20, 0},
    {"MININTRACKRANGE", "InTrackRange", kRange, 0, 0, 1e5, 0, 1e20, 0},
    {"MAXINTRACKRANGE", "InTrackRange", kRange, 1, 0, 1e5, 0, 1e20, 0},
    {"MINSQUINTANGLE", "SquintAngle", kRange, 0, 0, kPi / 6, 0, kPi, 3},
    {"MAXSQUINTANGLE", "SquintAngle", kRange, 1, 0, kPi / 6, 0, kPi, 3},
};

// Cuts the next blank-delimited word in place; null when there is none.
char* Cut(char*& p) {
  while (*p == ' ') ++p;
  // Only spaces separate words here; a tab stays part of the word.
  if (!*p) return nullptr;
  char* w = p;
  while (*p && *p != ' ') ++p;
  // Ends the word by overwriting the blank and moves p past it, so the next call goes on from
  // there. At the end of the text p stays on the terminator, and the next call returns null.
  if (*p) *p++ = 0;
  return w;
}

// Handles OFF, or INCLUDE or EXCLUDE followed by a file name. The mode word is matched by its
// beginning, and it is judged before the object is asked whether it has the constraint.
void Intervals(const char* path, char* value, char* file, QoErr& err) {
  err = 0;
  std::string v = Upper(value);
  for (char* c = value; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  bool off = v.rfind("OFF", 0) == 0;
  int32_t exclude = 0;
  if (!off) {
    if (v.rfind("INCLUDE", 0) == 0)
      exclude = 0;
    else if (v.rfind("EXCLUDE", 0) == 0)
      exclude = 1;
    else {
      err = QO_RMT_ERR_CNSTR_VALUE;
      return;
    }
  }
  if (!Available(path, "Intervals")) {
    err = -1;
    return;
  }
  if (off) {
    Send(path, "DelConstraint", "Intervals", nullptr, err);
    return;
  }
  if (!file || !*file) {
    err = -1;
    return;
  }
  // The file is read first, as the constraint reads it: one it cannot use keeps the old
  // setting.
  QoTIvIntervalsValue probe{file, nullptr, exclude};
  QoErr re = 0;
  QoIvLoadIntervalsFile(&probe, re);
  // A read without error that yields no list is as unusable as a failed one.
  const bool usable = !re && probe.list;
  QoErr de;
  // The probe's list served only to test the file, so it goes before the constraint is set; the
  // message below carries the file name and a null list.
  if (probe.list) QoUtListDelete(probe.list, de);
  if (!usable) {
    // Posts only the case where reading raised no error of its own but found no intervals.
    if (!re)
      QoUtErrorPost(QO_RMT_ERR_CNSTR_FILE, __FILE__, __LINE__, file, "no BEGIN IntervalList block");
    err = QO_RMT_ERR_CNSTR_FILE;
    return;
  }
  // The block holds a separate copy of the file name, which this function owns and frees once the
  // message has returned.
  QoTRmtCnstrIntervals block{QoUtFileNewText(file), nullptr, exclude};
  Send(path, "SetConstraint", "Intervals", &block, err);
  QoErr e;
  QoMMemFree(block.file, e);
}

// Common body of the constraint commands: arg points to a QoTRmtCnstrCmd whose text holds a
// keyword, a value and sometimes a third word. The text is cut and partly upper-cased in place, so
// the caller's buffer is changed. With kBsc, "MINRANGE 100" finds the Range row with end 0 and
// passes "100" to QoRmtSetConstraint. The data argument is returned unchanged, and the outcome is
// in err.
QoWord Setter(const char* path, QoWord data, QoWord arg, QoErr& err, const Row* rows, size_t n) {
  err = 0;
  auto* cmd = reinterpret_cast<QoTRmtCnstrCmd*>(arg);
  if (!cmd || !cmd->text) {
    err = QO_RMT_ERR_CNSTR_MISSING;
    return data;
  }
  // This copy has to be taken before Cut starts writing terminators into the text.
  std::string whole = cmd->text;  // the exclusion zone's handler reads the words itself
  char* p = cmd->text;
  char* word = Cut(p);
  char* value = word ? Cut(p) : nullptr;
  if (!word || !value) {
    err = QO_RMT_ERR_CNSTR_MISSING;
    return data;
  }
  bool tmp = rows == kTmp;
  char* third = tmp ? Cut(p) : nullptr;
  for (char* c = word; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const Row* row = nullptr;
  // The table's keyword must be a prefix of the word, not the other way round: MINRANGES finds
  // MINRANGE, but MINRAN finds nothing.
  for (size_t i = 0; i < n && !row; ++i)
    if (std::strncmp(word, rows[i].keyword, std::strlen(rows[i].keyword)) == 0) row = &rows[i];
  if (!row) {
    err = QO_RMT_ERR_CNSTR_WORD;
    // a constraint named as the saved file names it: the command's words for it
    std::string words;
    const char* named = nullptr;
    // Collects all the keywords of that constraint, so "Range 100" is answered with "MINRANGE or
    // MAXRANGE". The word is already upper-cased, hence the comparison without regard to case.
    for (size_t i = 0; i < n; ++i)
      if (strcasecmp(word, rows[i].name) == 0) {
        words += std::string(words.empty() ? "" : " or ") + rows[i].keyword;
        named = rows[i].name;
      }
    if (named)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "SETCONSTRAINT: the constraint %s is set with %s",
                     named, words.c_str());
    return data;
  }
  QoErr e = 0;
  switch (row->kind) {
    case kElevation: {
      QoErr ce = 0;
      const char* cls = QoUtGetClassName(path, ce);
      // For an area target the minimum elevation is a single value and not one end of a range, so
      // the record sent has a different layout. An unknown class is treated as a range.
      if (cls && std::strcmp(cls, "AreaTarget") == 0)
        QoRmtSetValueConstraint(path, row->name, value, 0, -kPi / 2, kPi / 2, 3, cmd->units, e);
      else
        QoRmtSetConstraint(path, row->name, value, 0, row->defMin, row->defMax, row->low, row->high,
                           3, cmd->units, e);
      break;
    }
    case kRange:
      QoRmtSetConstraint(path, row->name, value, row->end, row->defMin, row->defMax, row->low,
                         row->high, row->unit, cmd->units, e);
      break;
    case kValue:
      QoRmtSetValueConstraint(path, row->name, value, row->defMin, row->low, row->high, row->unit,
                              cmd->units, e);
      break;
    case kOnOff:
      QoRmtSetOnOffConstraint(path, row->name, value, e);
      break;
    case kEnum:
      QoRmtSetEnumConstraint(path, row->name, value, static_cast<int32_t>(row->defMin), e);
      break;
    case kTimeOfDay:
      QoRmtSetTimeOfDayConstraint(path, row->name, value, third, e);
      break;
    case kIntervals:
      Intervals(path, value, third, e);
      break;
    case kExclZone:
      ExecFirst(path, QO_UPLOCAL, "SetExclZoneConstraint", W(whole.c_str()), e);
      break;
  }
  // The object's dependents are told and a redraw is forced only after a successful change. These
  // calls report into their own ne, so a failure in them does not turn the command into a failed
  // one.
  if (!e) {
    QoErr ne = 0;
    QoUtRefNotify(path, 16, ne);
    ExecFirst(path, QO_UPLOCAL, "ForceRedraw", 1, ne);
  }
  err = e;
  return data;
}

}  // namespace

namespace {

// Says which value of a constraint was refused and what the constraint takes, in the units the
// value was given in where the kind has one unit (angles in degrees), else in the program's own.
void PostRefused(const char* name, const char* value, const char* why, double low, double high,
                 int32_t kind, bool span = false) {
  // Limits are held in radians but angles are typed in degrees, so limits of -pi/2 and pi/2 are
  // printed as -90 and 90 degrees.
  const bool angle = kind == 3;
  const double f = angle ? 180.0 / kPi : 1.0;
  const char* unit = angle ? " degrees" : kind == 0 ? " m" : kind == 1 ? " s" : "";
  std::string text =
      std::string(name ? name : "constraint") + " refused '" + (value ? value : "") + "': " + why;
  // A caller that gives no reason gets the accepted range as the explanation; span adds the rule
  // about the order of the two ends.
  if (!why[0]) {
    char range[160];
    std::snprintf(range, sizeof range, "it takes ON, OFF or a value from %g to %g%s%s", low * f,
                  high * f, unit, span ? ", the minimum not above the maximum" : "");
    text += range;
  }
  // the access code for a value a constraint does not take
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, QoUtErrorRaise(QoErrModule::Access, QO_IV_ERR_VALUE), "%s",
                 text.c_str());
}

}  // namespace

// An end that is switched off is not checked, so an old number left there does no harm. With min
// 10 on and max 5 off the range passes; switching max on makes it fail. Equal ends are accepted.
int32_t QoRmtCheckConstraintRange(const QoTRmtCnstrRange* r, double low, double high) {
  if (r->minOn && (r->min < low || r->min > high)) return 0;
  if (r->maxOn && (r->max < low || r->max > high)) return 0;
  if (r->minOn && r->maxOn && r->min > r->max) return 0;
  return 1;
}

// Changes one end of a range and keeps the other. On an object without the constraint, MINRANGE
// 100 in internal units starts from min 0 and max 4e7, both off, and sends min 100 switched on
// with max still off.
void QoRmtSetConstraint(const char* path, const char* name, const char* value, int32_t end,
                        double defMin, double defMax, double low, double high, int32_t kind,
                        const QoTUnitsRec* units, QoErr& err) {
  err = 0;
  if (!Available(path, name)) {
    err = -1;
    return;
  }
  QoTRmtCnstrRange r{defMin, defMax, 0, 0};
  // Works on a copy, so each early return below leaves the object's own record untouched.
  if (auto* cur = static_cast<const QoTRmtCnstrRange*>(Current(path, name))) r = *cur;
  const std::string v = Upper(value);
  // These references pick the end being changed, so the code below serves both MIN and MAX.
  int32_t& on = end ? r.maxOn : r.minOn;
  double& at = end ? r.max : r.min;
  // ON and OFF move only the switch. The number stays in the record, and a later ON can use it
  // again as long as the constraint remains set.
  if (v == "ON")
    on = 1;
  else if (v == "OFF")
    on = 0;
  else {
    double x = 0;
    // a word that is no number is refused, not read as 0
    if (!Number(value, x)) {
      err = QO_RMT_ERR_CNSTR_VALUE;
      PostRefused(name, value, "not a number, ON or OFF", low, high, kind);
      return;
    }
    if (!Convert(x, kind, units, at, err)) return;
    on = 1;
  }
  // Checked after ON and OFF as well, since switching an end on can put it in conflict with the
  // other one.
  if (!QoRmtCheckConstraintRange(&r, low, high)) {
    err = QO_RMT_ERR_CNSTR_VALUE;
    PostRefused(name, value, "", low, high, kind, true);
    return;
  }
  // Once both ends are off nothing is left to limit, so the constraint is removed instead of being
  // stored with no active end.
  Send(path, r.minOn || r.maxOn ? "SetConstraint" : "DelConstraint", name, &r, err);
}

// Sets a constraint that is one number with no separate ends. ON takes the current number, or def
// when none is set; OFF removes the constraint.
void QoRmtSetValueConstraint(const char* path, const char* name, const char* value, double def,
                             double low, double high, int32_t kind, const QoTUnitsRec* units,
                             QoErr& err) {
  err = 0;
  if (!Available(path, name)) {
    err = -1;
    return;
  }
  double x = def;
  if (auto* cur = static_cast<const double*>(Current(path, name))) x = *cur;
  const std::string v = Upper(value);
  bool del = false;
  if (v == "ON") {
  } else if (v == "OFF") {
    del = true;
  } else {
    // Only distances, times, angles and the two rate kinds may be given as a number here. Another
    // kind fails with -1 before the text is read, though ON and OFF still work for it.
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4 && kind != 7) {
      err = -1;
      return;
    }
    double in = 0;
    if (!Number(value, in)) {
      err = QO_RMT_ERR_CNSTR_VALUE;
      PostRefused(name, value, "not a number, ON or OFF", low, high, kind);
      return;
    }
    if (!Convert(in, kind, units, x, err)) return;
  }
  if (x < low || x > high) {
    err = QO_RMT_ERR_CNSTR_VALUE;
    PostRefused(name, value, "", low, high, kind);
    return;
  }
  Send(path, del ? "DelConstraint" : "SetConstraint", name, &x, err);
}

// A switch has no number, so the message carries a null value. Case does not matter, but the word
// must be exactly ON or OFF; anything else gives -1.
void QoRmtSetOnOffConstraint(const char* path, const char* name, const char* value, QoErr& err) {
  err = 0;
  if (!Available(path, name)) {
    err = -1;
    return;
  }
  const std::string v = Upper(value);
  if (v == "ON")
    Send(path, "SetConstraint", name, nullptr, err);
  else if (v == "OFF")
    Send(path, "DelConstraint", name, nullptr, err);
  else
    err = -1;
}

// Sets a constraint whose value is one of a few named codes. The value is upper-cased in the
// caller's buffer, and words are matched by their beginning, so trailing characters are ignored.
void QoRmtSetEnumConstraint(const char* path, const char* name, char* value, int32_t def,
                            QoErr& err) {
  err = 0;
  if (!Available(path, name)) {
    err = -1;
    return;
  }
  int32_t x = def;
  if (auto* cur = static_cast<const int32_t*>(Current(path, name))) x = *cur;
  for (char* c = value; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const std::string v = value;
  auto starts = [&](const char* w) { return v.rfind(w, 0) == 0; };
  struct Word {
    const char* word;
    int32_t value;
  };
  static const Word kBackground[] = {{"GROUND", 0}, {"SPACE", 1}};
  static const Word kTrack[] = {{"ASCENDING", 1}, {"DESCENDING", 2}};
  // Longer words must come before the words they begin with: were PENUMBRA first, PENUMBRAUMBRA
  // would be stored as 3 instead of 2. The same holds for UMBRADIRECTSUN and UMBRA.
  static const Word kLighting[] = {{"DIRECTSUN", 5}, {"PENUMBRADIRECTSUN", 4}, {"PENUMBRAUMBRA", 2},
                                   {"PENUMBRA", 3},  {"UMBRADIRECTSUN", 6},    {"UMBRA", 1}};
  // ON leaves x as the current code, or as def when none is set.
  if (starts("ON")) {
  } else if (starts("OFF")) {
    Send(path, "DelConstraint", name, nullptr, err);
    return;
  } else {
    // The constraint's name picks the word list. A name without a list leaves n at 0, so
    // everything but ON and OFF is refused.
    const Word* words = nullptr;
    size_t n = 0;
    if (std::strcmp(name, "Background") == 0)
      words = kBackground, n = 2;
    else if (std::strcmp(name, "GroundTrack") == 0)
      words = kTrack, n = 2;
    else if (std::strcmp(name, "Lighting") == 0)
      words = kLighting, n = 6;
    bool found = false;
    for (size_t i = 0; i < n && !found; ++i)
      if (starts(words[i].word)) {
        x = words[i].value;
        found = true;
      }
    if (!found) {
      err = QO_RMT_ERR_CNSTR_VALUE;
      return;
    }
  }
  Send(path, "SetConstraint", name, &x, err);
}

// Sets a daily window from a start and a stop. Unlike QoRmtSetConstraint, it switches both ends on
// or off together.
void QoRmtSetTimeOfDayConstraint(const char* path, const char* name, const char* start,
                                 const char* stop, QoErr& err) {
  err = 0;
  if (!Available(path, name)) {
    err = -1;
    return;
  }
  // With no setting yet, ON gives the whole day, from 0 to 86400.
  QoTRmtCnstrRange r{0, 86400, 0, 0};
  if (auto* cur = static_cast<const QoTRmtCnstrRange*>(Current(path, name))) r = *cur;
  const std::string v = Upper(start);
  if (v == "ON")
    r.minOn = r.maxOn = 1;
  else if (v == "OFF")
    r.minOn = r.maxOn = 0;
  else {
    r.minOn = r.maxOn = 1;
    QoErr e = 0;
    auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
    // A zero unit means the object's unit set could not be had; the times are then read as plain
    // numbers.
    const int32_t unit = set && !e ? QoUtUnitsGetUnitInSet(21, set, e) : 0;
    auto seconds = [&](const char* word, double& out) {
      char buf[256] = {};
      QoErr ce = 0;
      if (unit > 0 && unit != 170) {
        QoUtUnitsConvertString(word, unit, buf, 170, ce);
        // If the conversion fails or gives no text, the word itself is tried as a number below.
        // Converted text that is not a number is refused without that second try.
        if (!ce && buf[0]) return Number(buf, out);
      }
      return Number(word, out);
    };
    if (!seconds(start, r.min)) {
      err = QO_RMT_ERR_CNSTR_VALUE;
      return;
    }
    // A stop time is required only after a start time; ON and OFF stand alone.
    if (!stop || !*stop) {
      err = QO_RMT_ERR_CNSTR_MISSING;
      return;
    }
    if (!seconds(stop, r.max)) {
      err = QO_RMT_ERR_CNSTR_VALUE;
      return;
    }
  }
  // The start may not lie after the stop, so a window across midnight needs a negative start:
  // -3600 to 3600 passes, while 82800 to 3600 is refused.
  if (!QoRmtCheckConstraintRange(&r, -86400, 86400)) {
    err = QO_RMT_ERR_CNSTR_VALUE;
    return;
  }
  Send(path, r.minOn || r.maxOn ? "SetConstraint" : "DelConstraint", name, &r, err);
}

// This handler and its siblings differ only in the table they pass on. The table must be the array
// itself for std::size to count its rows.
QoWord SetBscConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kBsc, std::size(kBsc));
}
QoWord SetSunConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kSun, std::size(kSun));
}
QoWord SetTmpConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kTmp, std::size(kTmp));
}
QoWord SetAdvConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kAdv, std::size(kAdv));
}
QoWord SetRslConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kRsl, std::size(kRsl));
}

// Lets other code run its own keywords through Setter. Only ranges and switches can be described,
// and the prefix rule applies to the caller's rows too, so longer keywords must come first.
QoWord QoRmtKeywordSetter(const char* path, QoWord data, QoWord arg, const QoTRmtCnstrKeyword* rows,
                          size_t count, QoErr& err) {
  std::vector<Row> table;
  table.reserve(count);
  // Null rows give an empty table, and a complete command is then refused as an unknown word.
  for (size_t i = 0; rows && i < count; ++i) {
    const QoTRmtCnstrKeyword& k = rows[i];
    table.push_back({k.keyword, k.name, k.isSwitch ? kOnOff : kRange, k.end, k.defMin, k.defMax,
                     k.low, k.high, k.unit});
  }
  // The temporary table needs to last only for this call, since Setter keeps no pointer to it.
  return Setter(path, data, arg, err, table.data(), table.size());
}
QoWord SetTgtConstraintIPC(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Setter(p, d, a, e, kTgt, std::size(kTgt));
}

namespace {
const QoTMethod kBscT[] = {{"SetBscConstraintIPC", SetBscConstraintIPC, 0}};
const QoTMethod kPlaceT[] = {{"SetBscConstraintIPC", SetBscConstraintIPC, 0},
                             {"SetSunConstraintIPC", SetSunConstraintIPC, 0},
                             {"SetTmpConstraintIPC", SetTmpConstraintIPC, 0}};
const QoTMethod kAreaT[] = {{"SetBscConstraintIPC", SetBscConstraintIPC, 0},
                            {"SetTmpConstraintIPC", SetTmpConstraintIPC, 0}};
const QoTMethod kVehT[] = {{"SetBscConstraintIPC", SetBscConstraintIPC, 0},
                           {"SetSunConstraintIPC", SetSunConstraintIPC, 0},
                           {"SetTmpConstraintIPC", SetTmpConstraintIPC, 0},
                           {"SetAdvConstraintIPC", SetAdvConstraintIPC, 0}};
// Sensors take all six command groups; the other tables are subsets of this one.
const QoTMethod kSnT[] = {{"SetBscConstraintIPC", SetBscConstraintIPC, 0},
                          {"SetSunConstraintIPC", SetSunConstraintIPC, 0},
                          {"SetTmpConstraintIPC", SetTmpConstraintIPC, 0},
                          {"SetAdvConstraintIPC", SetAdvConstraintIPC, 0},
                          {"SetRslConstraintIPC", SetRslConstraintIPC, 0},
                          {"SetTgtConstraintIPC", SetTgtConstraintIPC, 0}};
}  // namespace

const QoTMethod* QoRmtCnstrBscMethods(int32_t* c) { return QoRmtMethodTable(kBscT, c); }
const QoTMethod* QoRmtCnstrPlaceMethods(int32_t* c) { return QoRmtMethodTable(kPlaceT, c); }
const QoTMethod* QoRmtCnstrAreaMethods(int32_t* c) { return QoRmtMethodTable(kAreaT, c); }
const QoTMethod* QoRmtCnstrVehicleMethods(int32_t* c) { return QoRmtMethodTable(kVehT, c); }
const QoTMethod* QoRmtCnstrSensorMethods(int32_t* c) { return QoRmtMethodTable(kSnT, c); }
// Shares the table of places, so a change to kPlaceT affects both.
const QoTMethod* QoRmtCnstrRadioMethods(int32_t* c) { return QoRmtMethodTable(kPlaceT, c); }
