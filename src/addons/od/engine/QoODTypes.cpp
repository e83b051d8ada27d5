/*
 * Translates between the engine's names, codes and dates and the program's internal values. Names
 * are looked up in constant tables that give a code and a conversion, one set for typed values and
 * one for residual factors. Two code numberings live here: kTypes has the Cartesian X position as
 * 0, while the name tables have it as 1, so a code must stay with the table it came from. Dates
 * from text and from epoch seconds end in QoODMakeCardDate, which settles the year and the seconds
 * of the day. The functions keep no state between calls.
 */
#include "addons/od/engine/QoODTypes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoUtObject.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// Four bytes each with the terminator, which the copy into monthName and the parser's comparison
// rely on.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Asks the object at scenario/class/name for its ID. A null path or name and a failed query give 0
// as well, so a caller cannot tell them from "ALL".
int32_t TrackingId(const char* scenarioPath, const char* cls, const char* name) {
  if (!scenarioPath || !name) return 0;
  if (std::strcmp(name, "ALL") == 0) return 0;
  const std::string path = std::string(scenarioPath) + "/" + cls + "/" + name;
  QoErr e = 0;
  QoWord id = ExecFirst(path.c_str(), QO_LOCAL, "TrackingDataID", 0, e);
  return e ? 0 : static_cast<int32_t>(id);
}

// Ascending by code; the dimension is that of the measured value.
const QoTODMeasType kTypes[QO_OD_MEAS_TYPES] = {
    {0, "Cartesian X-Position", 0},
    {1, "Cartesian Y-Position", 0},
    {2, "Cartesian Z-Position", 0},
    {3, "Cartesian X-Velocity", 4},
    {4, "Cartesian Y-Velocity", 4},
    {5, "Cartesian Z-Velocity", 4},
    {6, "Semi-Major Axis", 0},
    {7, "Eccentricity", 6},
    {8, "Inclination", 3},
    {9, "Rt Asc Ascend Node", 3},
    {10, "Arg Of Perigee", 3},
    {11, "Mean Anomaly", 3},
    {12, "Rt Ascension/Declination", 3},
    {13, "Azimuth/Elevation", 3},
    {17, "X/Y-Angle", 3},
    {19, "l-m Direction Cosine", 6},
    {21, "One-Way Station-Sat Range", 0},
    {39, "One-Way Station-Sat Doppler", 26},
    {40, "One-Way Range", 0},
    {41, "One-Way Doppler", 26},
    {42, "One-Way Sat-Sat Range", 0},
    {43, "One-Way Sat-Sat Doppler", 26},
    {44, "Two-Way Ground Xponder Range", 0},
    {45, "Two-Way Ground Xponder Doppler", 26},
    {46, "Two-Way Sat-Sat Range", 0},
    {49, "Two-Way Sat-Sat Doppler", 26},
    {50, "Two-Way Range", 0},
    {51, "Two-Way Doppler", 26},
    {52, "Three-Way Range", 0},
    {53, "Three-Way Doppler", 26},
    {54, "Three-Way Sat-Sat Relay Range", 0},
    {55, "Three-Way Sat-Sat Relay Doppler", 26},
    {56, "Four-Way Sat-Sat Relay Range", 0},
    {57, "Four-Way Sat-Sat Relay Doppler", 26},
    {58, "Four-Way Sat-Target Relay Range", 0},
    {59, "Four-Way Sat-Target Relay Doppler", 26},
};

// How a vocabulary name's value turns into internal units.
enum Conv { kDistance, kVelocity, kAngle, kAsIs };
struct NameCode {
  const char* name;
  int32_t code;
  Conv conv;
};
// Matched whole and case-sensitively. Ranges and range rates are kAsIs, so their values pass
// through unconverted even when units are given.
const NameCode kVocabulary[] = {
    {"X", 1, kDistance},        {"Y", 2, kDistance},        {"Z", 3, kDistance},
    {"SMA", 7, kDistance},      {"X VEL", 4, kVelocity},    {"Y VEL", 5, kVelocity},
    {"Z VEL", 6, kVelocity},    {"INCLIN", 9, kAngle},      {"RAAN", 10, kAngle},
    {"AOP", 11, kAngle},        {"MEAN ANOM", 12, kAngle},  {"RT ASCEN", 13, kAngle},
    {"DECLIN", 14, kAngle},     {"AZ", 17, kAngle},         {"EL", 18, kAngle},
    {"X ANGLE", 19, kAngle},    {"Y ANGLE", 20, kAngle},    {"ECC", 8, kAsIs},
    {"L COSINE", 21, kAsIs},    {"M COSINE", 22, kAsIs},    {"1W RANGE", 41, kAsIs},
    {"1W RRATE", 42, kAsIs},    {"1W SS RANGE", 39, kAsIs}, {"1W SS RRATE", 40, kAsIs},
    {"2W X RANGE", 45, kAsIs},  {"2W X RRATE", 46, kAsIs},  {"2W SS RANGE", 49, kAsIs},
    {"2W SS RRATE", 50, kAsIs}, {"2W RANGE", 51, kAsIs},    {"2W RRATE", 52, kAsIs},
    {"3W RANGE", 53, kAsIs},    {"3W RRATE", 54, kAsIs},    {"3W SS RANGE", 55, kAsIs},
    {"3W SS RRATE", 56, kAsIs}, {"4W SS RANGE", 57, kAsIs}, {"4W SS RRATE", 58, kAsIs},
    {"4W ST RANGE", 59, kAsIs}, {"4W ST RRATE", 60, kAsIs},
};

// Residual printout names: groups 0 and 1 are compared as prefixes, group 2 exactly.
enum Factors { kPosRange, kRate, kEcc, kAngles, kCosines };
struct ResidName {
  const char* name;
  int32_t code;
  Factors f;
};
// The first prefix that fits wins, so PCE XDOT must stand before PCE X; the other way round a
// velocity would be taken for a position, with code 1 and not 4.
const ResidName kPrefixNames[] = {
    {"PCE XDOT", 4, kRate},      {"PCE YDOT", 5, kRate},      {"PCE ZDOT", 6, kRate},
    {"PCE X", 1, kPosRange},     {"PCE Y", 2, kPosRange},     {"PCE Z", 3, kPosRange},
    {"SEMI AXS", 7, kPosRange},  {"ECCENT", 8, kEcc},         {"INCLIN", 9, kAngles},
    {"RA NODE", 10, kAngles},    {"ARG PERG", 11, kAngles},   {"MN ANOM", 12, kAngles},
    {"RT ASCN", 13, kAngles},    {"DECLIN", 14, kAngles},     {"AZIMUTH", 17, kAngles},
    {"ELEVATN", 18, kAngles},    {"X ANGLE", 19, kAngles},    {"Y ANGLE", 20, kAngles},
    {"L COSINE", 21, kCosines},  {"M COSINE", 22, kCosines},  {"1W RANGE", 41, kPosRange},
    {"1W RRATE", 42, kRate},     {"SS1W RNG", 43, kPosRange}, {"SS1W RRT", 44, kRate},
    {"PL1W RNG", 45, kPosRange}, {"PL1W RRT", 46, kRate},     {"SS2W RNG", 49, kPosRange},
    {"SS2W RRT", 50, kRate},     {"2W RANGE", 51, kPosRange}, {"2W RRATE", 52, kRate},
    {"3W RANGE", 53, kPosRange}, {"3W RRATE", 54, kRate},     {"SS3W RNG", 55, kPosRange},
    {"SS3W RRT", 56, kRate},     {"SS4W RNG", 57, kPosRange}, {"SS4W RRT", 58, kRate},
    {"4W RANGE", 59, kPosRange}, {"4W RRATE", 60, kRate},
};
// Ten characters with the two trailing blanks, which count in the comparison: a trimmed DT1W RNG
// finds no row here and ends as code 100.
const ResidName kExactNames[] = {
    {"DT1W RNG  ", 61, kPosRange}, {"DT1W RRT  ", 62, kRate},     {"DS1W RNG  ", 63, kPosRange},
    {"DS1W RRT  ", 64, kRate},     {"DSS1WRNG  ", 65, kPosRange}, {"DSS1WRRT  ", 66, kRate},
    {"DST1WRNG  ", 67, kPosRange}, {"DST1WRRT  ", 68, kRate},     {"DPL1WRNG  ", 69, kPosRange},
    {"DPL1WRRT  ", 70, kRate},     {"2D1W RNG  ", 71, kPosRange}, {"2D1W RRT  ", 72, kRate},
    {"DSS3WRNG  ", 73, kPosRange}, {"DSS3WRRT  ", 74, kRate},     {"3D2W RNG  ", 77, kPosRange},
    {"3D2W RRT  ", 78, kRate},     {"DSS4WRNG  ", 79, kPosRange}, {"DSS4WRRT  ", 80, kRate},
    {"DTT4WRNG  ", 81, kPosRange}, {"DTT4WRRT  ", 82, kRate},     {"DTS4WRNG  ", 83, kPosRange},
    {"DTS4WRRT  ", 84, kRate},     {"DD1W RNG  ", 85, kPosRange}, {"DD1W RRT  ", 86, kRate},
    {"D2D1WRNG  ", 89, kPosRange}, {"D2D1WRRT  ", 90, kRate},     {"D3D1WRNG  ", 91, kPosRange},
    {"D3D1WRRT  ", 92, kRate},     {"D3D2WRNG  ", 93, kPosRange}, {"D3D2WRRT  ", 94, kRate},
    {"DD4WTRNG  ", 95, kPosRange}, {"DD4WTRRT  ", 96, kRate},
};

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kArcsecToRad = 4.84813681109536e-06;

// Multipliers for printed values. A position of 7000 becomes 7000 * 1000 = 7000000 with its
// residual unchanged; a rate residual of 25 becomes 0.25; an angle residual of 3600 arcseconds
// becomes 0.0174533, one degree in radians. A null pointer skips that factor.
void SetFactors(Factors f, double* obs, double* res) {
  double o = 1.0, r = 1.0;
  switch (f) {
    case kPosRange:
      o = 1000.0, r = 1.0;
      break;
    case kRate:
      o = 1.0, r = 0.01;
      break;
    case kEcc:
      o = 1e-06, r = 1e-06;
      break;
    case kAngles:
      o = kDegToRad, r = kArcsecToRad;
      break;
    case kCosines:
      o = 1.0, r = 0.001;
      break;
  }
  if (obs) *obs = o;
  if (res) *res = r;
}

}  // namespace

int32_t QoODGetSatTrackingId(const char* scenarioPath, const char* name) {
  return TrackingId(scenarioPath, "Satellite", name);
}
int32_t QoODGetFacTrackingId(const char* scenarioPath, const char* name) {
  return TrackingId(scenarioPath, "Facility", name);
}

QoTODCardDate QoODMakeCardDate(int32_t day, int32_t month, int32_t year, int32_t hour,
                               int32_t minute, double seconds) {
  // Zeroed first, so a month outside 1 to 12 leaves an empty monthName. Day, hour, minute and
  // seconds are taken without a range check.
  QoTODCardDate d{};
  d.day = day;
  d.month = month;
  if (month >= 1 && month <= 12) std::memcpy(d.monthName, kMonths[month - 1], 4);
  // two-digit years: a window that keeps this century's dates in this century
  if (year >= 0 && year < 50)
    year += 2000;
  else if (year >= 50 && year < 100)
    year += 1900;
  d.year = year;
  d.hour = hour;
  d.minute = minute;
  d.seconds = seconds;
  // 12:30:15.5 gives 15.5 + 1800 + 43200 = 45015.5.
  d.secondsOfDay = seconds + 60.0 * minute + 3600.0 * hour;
  return d;
}

void QoODFormatCardDate(const QoTODCardDate& d, char* out) {
  std::snprintf(out, 40, "%2d %3s %d %02d:%02d:%05.2lf", d.day, d.monthName, d.year, d.hour,
                d.minute, d.seconds);
}

int32_t QoODParseCardDate(const char* text, QoTODCardDate* out) {
  if (!text || !out) return 0;
  int day = 0, year = 0, hour = 0, minute = 0;
  char month[64] = {0};
  char s1 = 0, s2 = 0;
  double sec = 0;
  // All eight items must be read. The width 63 keeps a long word within month, and blanks before
  // the numbers and the month are skipped, so the padded day that QoODFormatCardDate writes reads
  // back.
  if (std::sscanf(text, "%d%63s%d%d%c%d%c%lf", &day, month, &year, &hour, &s1, &minute, &s2,
                  &sec) != 8)
    return 0;
  for (char* c = month; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  int m = 0;
  // Both sides are in capitals, so jul and JUL match Jul; the terminator is compared too, so July
  // does not.
  for (int i = 0; i < 12 && !m; ++i) {
    char up[4];
    for (int k = 0; k < 4; ++k)
      up[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(kMonths[i][k])));
    if (std::strcmp(month, up) == 0) m = i + 1;
  }
  if (!m) return 0;
  *out = QoODMakeCardDate(day, m, year, hour, minute, sec);
  return 1;
}

int32_t QoODCardDateLater(const QoTODCardDate& a, const QoTODCardDate& b) {
  // Packs the date into one decimal number: 1 Jul 2007 12:00:05 becomes 20070701120005. At that
  // size a double steps by about 0.004, so dates a few milliseconds apart can compare as equal.
  auto key = [](const QoTODCardDate& d) {
    return d.year * 1e10 + d.month * 1e8 + d.day * 1e6 + d.hour * 1e4 + d.minute * 100.0 +
           d.seconds;
  };
  return key(b) < key(a) ? 1 : 0;
}

void QoODCardDateText(const QoTODCardDate* d, int32_t form, char* out) {
  // A form that is neither LONG nor SHORT is treated as BIASSTOP, here and in the seconds format.
  const int width = form == QO_OD_DATE_LONG ? 20 : form == QO_OD_DATE_SHORT ? 15 : 13;
  if (!d) {
    std::snprintf(out, 32, "%*s", width, "");
    return;
  }
  const char* secFmt = form == QO_OD_DATE_LONG    ? "%010.7f"
                       : form == QO_OD_DATE_SHORT ? "%05.2f"
                                                  : "%03.0lf";
  // For 1 Jul 2007 12:00:05.25 this writes 0707011200; the seconds then add 05.2500000 (20
  // characters), 05.25 (15) or 005 (13).
  int n = std::snprintf(out, 32, "%02d%02d%02d%02d%02d", d->year % 100, d->month, d->day, d->hour,
                        d->minute);
  if (n > 0 && n < 32) std::snprintf(out + n, static_cast<size_t>(32 - n), secFmt, d->seconds);
}

// The result carries no more precision than the text it passes through. out stays untouched when
// either the conversion or the parse fails.
int32_t QoODCardDateOfEpSec(double epSec, QoTODCardDate* out) {
  char text[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateToTextUTCG(&epSec, text, e);
  if (e) return 0;
  return QoODParseCardDate(text, out);
}

// A character test, not a number test: 1.2.3 passes, while +3 and 1e5 fail. Null counts as empty
// and passes.
int32_t QoODIsNumericText(const char* text) {
  if (!text) return 1;
  for (const char* c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c)) && *c != '.' && *c != ' ' && *c != '-')
      return 0;
  return 1;
}

int32_t QoODMeasurementClass(int32_t code) {
  if (code == 0 || code == 21 || code == 22) return 0;
  if (code >= 17 && code <= 20) return 1;
  // From here parity decides: even codes 40 to 96 except 48 give 3, odd codes 49 to 95 except 81
  // give 2. So 50 gives 3, 51 gives 2, and 41 falls through to -1.
  if (code >= 40 && code <= 96 && code % 2 == 0 && code != 48) return 3;
  if (code >= 49 && code <= 95 && code % 2 == 1 && code != 81) return 2;
  return -1;
}

const QoTODMeasType* QoODMeasurementTypes() { return kTypes; }

int32_t QoODFindMeasurementType(int32_t code) {
  if (code >= 37 || code < 0) {
    for (int32_t i = 0; i < QO_OD_MEAS_TYPES; ++i)
      if (kTypes[i].code == code) return i;
    return -1;
  }
  // the codes ascend and are never below their index: look from the index downwards
  for (int32_t i = code < QO_OD_MEAS_TYPES ? code : QO_OD_MEAS_TYPES - 1; i >= 0; --i) {
    if (kTypes[i].code == code) return i;
    // Ascending codes allow an early stop. Code 17 walks from row 17 down to its row 14; code 15
    // meets 13 at row 13 and gives up.
    if (kTypes[i].code < code) break;
  }
  return -1;
}

void QoODMeasurementTypeByName(const char* name, const double* in, double* out, int32_t* code,
                               const int32_t* units, QoErr& err) {
  err = 0;
  const NameCode* hit = nullptr;
  if (name)
    for (const NameCode& n : kVocabulary)
      if (std::strcmp(n.name, name) == 0) {
        hit = &n;
        break;
      }
  // Stored before any conversion, so the code is valid even when err is set afterwards.
  if (code) *code = hit ? hit->code : -1;
  if (!in || !out) return;
  const Conv conv = hit ? hit->conv : kAsIs;
  if (conv == kDistance || conv == kVelocity) {
    if (!units) {
      err = static_cast<QoErr>(-1);
      return;
    }
    double m = 0;
    QoErr ue = 0;
    QoUtUnitsConvert(in, units[0], &m, 3, ue);  // 3: metre
    if (ue) {
      err = ue;
      return;
    }
    if (conv == kVelocity) {
      // The value is so far in metres per time unit; the length of one such unit in seconds
      // divides it. 60 km per minute gives 60000 / 60 = 1000.
      double one = 1.0, secs = 0;
      QoUtUnitsConvert(&one, units[1], &secs, 40, ue);  // 40: second
      if (ue) {
        err = ue;
        return;
      }
      if (secs != 0) m /= secs;
    }
    *out = m;
  } else if (conv == kAngle) {
    *out = *in * kDegToRad;
  } else {
    *out = *in;
  }
}

// Prefixes are tried before exact names, and the first hit writes whichever outputs are given. A
// null or unlisted name gets factors of 1, so its values pass unscaled.
void QoODResidualTypeByName(const char* name, int32_t* code, double* obsFactor,
                            double* residFactor) {
  if (name) {
    for (const ResidName& r : kPrefixNames)
      if (std::strncmp(name, r.name, std::strlen(r.name)) == 0) {
        if (code) *code = r.code;
        SetFactors(r.f, obsFactor, residFactor);
        return;
      }
    for (const ResidName& r : kExactNames)
      if (std::strcmp(name, r.name) == 0) {
        if (code) *code = r.code;
        SetFactors(r.f, obsFactor, residFactor);
        return;
      }
  }
  if (code) *code = 100;
  if (obsFactor) *obsFactor = 1.0;
  if (residFactor) *residFactor = 1.0;
}
