// The catalogue of dimensions and units every part of the system speaks. Ids are stable:
// files, preferences, remote commands and reports refer to units by them.
#include "units/QoUtUnitsCatalog.h"

#include <cstdio>

#include "math/QoUtDecibel.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// Null until a hook is set. QoPyxInitUnits reads it once, while registering units, so a hook set
// later has no effect on the units already registered; with none, the table's Earth radius stands.
QoTUtCentralBodyFn g_centralBody = nullptr;

// A dimension that is not built from others. It is registered by name, with neither a format nor a
// component builder.
struct Dim {
  int32_t id;
  const char* name;
  int32_t kind;
};

// Plain dimensions, in registration order.
const Dim kPlain[] = {
    {0, "DistanceUnit", 2},        {18, "SmallDistanceUnit", 2}, {1, "TimeUnit", 2},
    {3, "AngleUnit", 4},           {8, "MassUnit", 2},           {2, "DateFormat", 3},
    {19, "LatitudeUnit", 4},       {20, "LongitudeUnit", 4},     {21, "DurationUnit", 3},
    {9, "PowerUnit", 2},           {10, "FrequencyUnit", 2},     {24, "RatioUnit", 2},
    {23, "SmallTimeUnit", 2},      {25, "RcsUnit", 2},           {26, "DopplerVelocityUnit", 2},
    {27, "SARTimeResProdUnit", 2}, {29, "PowerDensityUnit", 2},  {22, "Temperature", 2},
};

// Packs dimension and exponent pairs into template arguments, so that each instance is an ordinary
// function taking only err and its address can sit in a constant table. D2 of -1 means a single
// component. Components<0, 1, 1, -1> lists dimension 0 to the power 1 and dimension 1 to the power
// -1, a distance over a time.
template <int32_t D1, int E1, int32_t D2 = -1, int E2 = 0>
QoTList* Components(QoErr& err) {
  QoTList* l = QoUtUnitsAddComponent(nullptr, D1, E1, err);
  // The second component joins the list the first call returned, and only if that call succeeded.
  if (D2 >= 0 && !err) l = QoUtUnitsAddComponent(l, D2, E2, err);
  return l;
}

// A dimension composed from others. It has no name of its own and no rows in kUnits: its
// abbreviation is put together from the units chosen for its components, and the format here is
// the dimension's, not a unit's.
struct Derived {
  int32_t id;
  QoTUtComponentBuilder builder;
  const char* format;
};

// Template arguments are dimension ids, each followed by its exponent, so <10, 1, 23, -1> is
// frequency over small time. Every id used here is in kPlain, which is registered first; a new row
// must keep to that.
const Derived kDerived[] = {
    {12, Components<0, 2>, "%.6f"},           // area
    {4, Components<0, 1, 1, -1>, "%.6f"},     // velocity
    {11, Components<0, 1, 1, -2>, "%.6f"},    // acceleration
    {7, Components<3, 1, 1, -1>, "%.6f"},     // angular rate
    {13, Components<0, 3, 1, -2>, "%.3f"},    // gravity parameter
    {14, Components<0, 2, 1, -2>, "%.3g"},    // specific energy
    {15, Components<0, 2, 1, -1>, "%.3g"},    // area rate
    {16, Components<0, 1, 3, 1>, "%.3g"},     // distance times angle
    {17, Components<3, 2>, "%.3g"},           // solid angle
    {28, Components<10, 1, 23, -1>, "%.3f"},  // frequency rate
};

// Bits, combined with |. kInternal does not imply a factor of 1: power converts through watts, yet
// its internal unit is dBW. kNoReport is inverted on its way to registration, so a row without it
// is reportable.
enum Flags { kInternal = 1, kDefault = 2, kNoReport = 4 };

// One row of kUnits. A row converts by factors, by number functions, by text functions, or by
// factors and text functions together; the macros below fill the six fields from toBase to
// textFrom by position, so reordering these fields means changing the macros too.
struct Unit {
  // The unit id is unique across the whole table, not just within its dimension, so a unit set
  // entry can name its unit by id alone.
  int32_t dim, id;
  // Unique only within a dimension: "nm" is nautical miles in dimension 0 and nanometers in
  // dimension 18. Case matters too, as "mW" and "MW" are a factor of 1e9 apart.
  const char* abbrev;
  const char* name;
  // A printf format. It is null for the date units except YYYYDDD, whose "%.14s" cuts a text to 14
  // characters.
  const char* format;
  // Multipliers into and out of the dimension's base unit: 5 km times 1000 is 5000 m, and times
  // 0.001 is 5 km again. Both are stored, so a change to one needs the matching change to the
  // other. They are 0 where functions do the whole conversion.
  double toBase, fromBase;
  QoTUtNumConvFn numTo, numFrom;
  QoTUtTextToBaseFn textTo;
  QoTUtBaseToTextFn textFrom;
  int flags;
  // -1, with a null label, for a unit that takes no parameter. Only JDateOff and MisElap take one,
  // and they carry the label for it.
  int32_t paramKind;
  const char* paramLabel;
};

// All four macros take the conversion to base first, then the one from base. This one is for units
// that differ from the base by a plain factor.
#define F(to, from) to, from, nullptr, nullptr, nullptr, nullptr
// For conversions a factor cannot express, such as the offset in 25 degC = 298.15 K or a
// logarithm. The direction depends on the base: ratios have a decibel base, so "units" converts
// with QoUtToDecibels, while power has a watt base, so dBW converts with QoUtFromDecibels.
#define NUM(to, from) 0, 0, to, from, nullptr, nullptr
// For units whose value is a text, such as dates and Hr:Min:Sec; no numeric conversion is given.
#define TXT(to, from) 0, 0, nullptr, nullptr, to, from
// For angles that convert as numbers by factor but also have their own reading and writing of
// text, as latitude in degrees does.
#define TXTF(a, b, to, from) a, b, nullptr, nullptr, to, from

// In meters, the base unit of dimension 0. It serves both factors of the "Re" row, which therefore
// stay inverse to each other.
constexpr double kEarthRadius = 6378140.0;

// Units, in registration order within each dimension. The factors are the stored doubles.
const Unit kUnits[] = {
    {0, 5, "Au", "Astronomical Units", "%.6f", F(149597800000.0, 6.68459e-12), 0, -1, nullptr},
    {0, 6, "Re", "Earth Radii", "%.6f", F(kEarthRadius, 1.0 / kEarthRadius), 0, -1, nullptr},
    {0, 0, "ft", "Feet", "%.3f", F(0.3048, 3.280839895), 0, -1, nullptr},
    {0, 1, "mi", "Statute Miles", "%.6f", F(1609.344, 0.00062137119223733), 0, -1, nullptr},
    {0, 2, "nm", "Nautical Miles", "%.6f", F(1852.0, 0.00053995680345572), 0, -1, nullptr},
    {0, 3, "m", "Meters", "%.3f", F(1.0, 1.0), kInternal, -1, nullptr},
    {0, 4, "km", "Kilometers", "%.6f", F(1000.0, 0.001), kDefault, -1, nullptr},
    {0, 7, "kft", "Kilofeet", "%.3f", F(304.8, 0.003280839895), 0, -1, nullptr},

    {18, 23, "um", "Microns", "%.3f", F(1e-06, 1000000.0), 0, -1, nullptr},
    {18, 24, "nm", "Nanometers", "%.3f", F(1e-09, 1000000000.0), 0, -1, nullptr},
    {18, 26, "ft", "Feet", "%.6f", F(0.3048, 3.280839895), 0, -1, nullptr},
    {18, 20, "in", "Inches", "%.3f", F(0.025400000000000002, 39.370078740000004), 0, -1, nullptr},
    {18, 25, "m", "Meters", "%.6f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {18, 21, "cm", "Centimeters", "%.3f", F(0.01, 100.0), 0, -1, nullptr},
    {18, 22, "mm", "Millimeters", "%.3f", F(0.001, 1000.0), 0, -1, nullptr},

    {1, 40, "sec", "Seconds", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {1, 41, "min", "Minutes", "%.3f", F(60.0, 0.016666666666667), 0, -1, nullptr},
    {1, 42, "hr", "Hours", "%.3f", F(3600.0, 0.00027777777777778), 0, -1, nullptr},
    {1, 43, "day", "Days", "%.3f", F(86400.0, 1.1574074074074e-05), 0, -1, nullptr},
    {1, 44, "cd", "Centidays", "%.3f", F(864.0, 0.0011574074074074), 0, -1, nullptr},

    {23, 230, "sec", "Seconds", "%.4f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {23, 231, "msec", "Milliseconds", "%.4f", F(0.001, 1000.0), 0, -1, nullptr},
    {23, 232, "usec", "Microseconds", "%.4f", F(1e-06, 1000000.0), 0, -1, nullptr},
    {23, 233, "nsec", "Nanoseconds", "%.4f", F(1e-09, 1000000000.0), 0, -1, nullptr},
    {23, 234, "psec", "Picoseconds", "%.4f", F(1e-12, 1000000000000.0), 0, -1, nullptr},

    {24, 240, "units", "Units", "%.4f", NUM(QoUtToDecibels, QoUtFromDecibels), 0, -1, nullptr},
    {24, 241, "dB", "Decibel", "%.4f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {25, 250, "sqm", "Square Meters", "%.3f", NUM(QoUtToDecibels, QoUtFromDecibels), 0, -1,
     nullptr},
    {25, 251, "dBsm", "Decibel", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {29, 290, "W/Hz", "Watts per Hertz", "%.3f", NUM(QoUtToDecibels, QoUtFromDecibels), 0, -1,
     nullptr},
    {29, 291, "dB(W/Hz)", "Decibels", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},

    {26, 260, "m/s", "Meters per Second", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {26, 261, "fps", "Feet per Second", "%.3f", F(0.3048, 3.280839895), 0, -1, nullptr},
    {26, 262, "kph", "Kilometers per Hour", "%.3f", F(0.277777777778, 3.6), 0, -1, nullptr},
    {26, 263, "kts", "Nautical Miles per Hour", "%.3f", F(0.514444444445, 1.94384449244), 0, -1,
     nullptr},
    {26, 264, "mph", "Statute Miles per Hour", "%.3f", F(0.447039785576, 2.23693736501), 0, -1,
     nullptr},
    {27, 270, "m-sec", "Meter-Second", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {27, 271, "m-msec", "Meter-Millisecond", "%.3f", F(0.001, 1000.0), 0, -1, nullptr},

    {3, 61, "rad", "Radians", "%.3f", TXTF(1.0, 1.0, QoUtAngleFromTextRad, QoUtAngleToTextRad),
     kInternal, -1, nullptr},
    {3, 62, "arcSec", "Arc Seconds", "%.3f", F(4.84813681109536e-06, 206264.80624709636), 0, -1,
     nullptr},
    {3, 63, "arcMin", "Arc Minutes", "%.3f", F(0.0002908882086657216, 3437.746770784939), 0, -1,
     nullptr},
    {3, 65, "HMS", "Hr:Min:Sec", "%.3f", TXT(QoUtAngleFromTextHMS, QoUtAngleToTextHMS), kNoReport,
     -1, nullptr},
    {3, 60, "deg", "Degrees", "%.3f", F(0.017453292519943295, 57.29577951308232), kDefault, -1,
     nullptr},
    {3, 64, "DMS", "Deg:Min:Sec", "%.3f", TXT(QoUtAngleFromTextDMS, QoUtAngleToTextDMS), kNoReport,
     -1, nullptr},
    {3, 66, "secArc", "Seconds Of Arc", "%.3f", F(7.27220521664304e-05, 13750.987083139758), 0, -1,
     nullptr},

    {19, 141, "rad", "Radians", "%.3f", TXTF(1.0, 1.0, QoUtAngleFromTextRad, QoUtAngleToTextRad),
     kInternal, -1, nullptr},
    {19, 145, "HMS", "Hr:Min:Sec", "%.3f", TXT(QoUtAngleFromTextHMS, QoUtAngleToTextHMS), kNoReport,
     -1, nullptr},
    {19, 140, "deg", "Degrees", "%.3f",
     TXTF(0.017453292519943295, 57.29577951308232, QoUtLatLonFromTextDeg, QoUtLatLonToTextDeg),
     kDefault, -1, nullptr},
    {19, 142, "DMS", "Deg:Min:Sec", "%.3f", TXT(QoUtAngleFromTextDMS, QoUtAngleToTextDMS),
     kNoReport, -1, nullptr},
    {20, 144, "rad", "Radians", "%.3f", TXTF(1.0, 1.0, QoUtAngleFromTextRad, QoUtAngleToTextRad),
     kInternal, -1, nullptr},
    {20, 147, "HMS", "Hr:Min:Sec", "%.3f", TXT(QoUtAngleFromTextHMS, QoUtAngleToTextHMS), kNoReport,
     -1, nullptr},
    {20, 143, "deg", "Degrees", "%.3f",
     TXTF(0.017453292519943295, 57.29577951308232, QoUtLatLonFromTextDeg, QoUtLatLonToTextDeg),
     kDefault, -1, nullptr},
    {20, 146, "DMS", "Deg:Min:Sec", "%.3f", TXT(QoUtAngleFromTextDMS, QoUtAngleToTextDMS),
     kNoReport, -1, nullptr},

    {8, 80, "kg", "Kilograms", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
    {8, 81, "lb", "Pounds", "%.3f", F(0.45359237, 2.2046226), 0, -1, nullptr},

    {9, 100, "mW", "Milliwatts", "%.3f", F(0.001, 1000.0), 0, -1, nullptr},
    {9, 101, "W", "Watts", "%.3f", F(1.0, 1.0), 0, -1, nullptr},
    {9, 102, "KW", "Kilowatts", "%.3f", F(1000.0, 0.001), 0, -1, nullptr},
    {9, 103, "MW", "Megawatts", "%.3f", F(1000000.0, 1e-06), 0, -1, nullptr},
    {9, 104, "GW", "Gigawatts", "%.3f", F(1000000000.0, 1e-09), 0, -1, nullptr},
    {9, 105, "dBm", "dBm", "%.3f", NUM(QoUtDBmToWatts, QoUtWattsToDBm), 0, -1, nullptr},
    {9, 106, "dBW", "dBW", "%.3f", NUM(QoUtFromDecibels, QoUtToDecibels), kInternal | kDefault, -1,
     nullptr},

    {10, 120, "Hz", "Hertz", "%.3f", F(1.0, 1.0), kInternal, -1, nullptr},
    {10, 121, "KHz", "Kilohertz", "%.3f", F(1000.0, 0.001), 0, -1, nullptr},
    {10, 122, "MHz", "Megahertz", "%.3f", F(1000000.0, 1e-06), 0, -1, nullptr},
    {10, 123, "GHz", "Gigahertz", "%.3f", F(1000000000.0, 1e-09), kDefault, -1, nullptr},
    {10, 124, "THz", "Terahertz", "%.3f", F(1000000000000.0, 1e-12), 0, -1, nullptr},

    {2, 300, "EpSec", "Epoch Seconds", nullptr, TXT(QoUtDateFromTextEpSec, QoUtDateToTextEpSec),
     kInternal, -1, nullptr},
    {2, 310, "JDate", "Julian Date", nullptr, TXT(QoUtDateFromTextJDate, QoUtDateToTextJDate), 0,
     -1, nullptr},
    {2, 319, "JED", "Julian Ephemeris Date", nullptr, TXT(QoUtDateFromTextJED, QoUtDateToTextJED),
     0, -1, nullptr},
    {2, 318, "ModJDate", "Modified Julian Date", nullptr,
     TXT(QoUtDateFromTextModJDate, QoUtDateToTextModJDate), 0, -1, nullptr},
    {2, 313, "JDateOff", "Jul Date Offset", nullptr,
     TXT(QoUtDateFromTextJDateOff, QoUtDateToTextJDateOff), 0, 0, "Offset:"},
    {2, 307, "UTCJ", "Julian UTC", nullptr, TXT(QoUtDateFromTextUTCJ, QoUtDateToTextUTCJ), 0, -1,
     nullptr},
    {2, 306, "LCLJ", "Julian LCL", nullptr, TXT(QoUtDateFromTextLCLJ, QoUtDateToTextLCLJ), 0, -1,
     nullptr},
    {2, 301, "EpMin", "Epoch Minutes", nullptr, TXT(QoUtDateFromTextEpMin, QoUtDateToTextEpMin), 0,
     -1, nullptr},
    {2, 302, "EpHr", "Epoch Hours", nullptr, TXT(QoUtDateFromTextEpHr, QoUtDateToTextEpHr), 0, -1,
     nullptr},
    {2, 303, "EpDay", "Epoch Days", nullptr, TXT(QoUtDateFromTextEpDay, QoUtDateToTextEpDay), 0, -1,
     nullptr},
    {2, 308, "YYDDD", "YYDDD.ddd", nullptr, TXT(QoUtDateFromTextYYDDD, QoUtDateToTextYYDDD), 0, -1,
     nullptr},
    {2, 309, "UTCJ4", "Julian4 UTC", nullptr, TXT(QoUtDateFromTextUTCJ4, QoUtDateToTextUTCJ4), 0,
     -1, nullptr},
    {2, 312, "YYYYDDD", "YYYYDDD.hhmmss", "%.14s",
     TXT(QoUtDateFromTextYYYYDDD, QoUtDateToTextYYYYDDD), 0, -1, nullptr},
    {2, 314, "MisElap", "Mission Elapsed", nullptr,
     TXT(QoUtDateFromTextMisElap, QoUtDateToTextMisElap), 0, 2, "Mission Start:"},
    {2, 315, "YYYYMMDD", "YYYYMMDD.ddd", nullptr,
     TXT(QoUtDateFromTextYYYYMMDD, QoUtDateToTextYYYYMMDD), 0, -1, nullptr},
    {2, 305, "UTCG", "Gregorian UTC", nullptr, TXT(QoUtDateFromTextUTCG, QoUtDateToTextUTCG),
     kDefault, -1, nullptr},
    {2, 304, "LCLG", "Gregorian LCL", nullptr, TXT(QoUtDateFromTextLCLG, QoUtDateToTextLCLG), 0, -1,
     nullptr},
    {2, 316, "YYYY/MM/DD", "YYYY/MM/DD Time", nullptr,
     TXT(QoUtDateFromTextYMDSlash, QoUtDateToTextYMDSlash), 0, -1, nullptr},
    {2, 317, "GMT", "GMT System", nullptr, TXT(QoUtDateFromTextGMT, QoUtDateToTextGMT), 0, -1,
     nullptr},

    {21, 170, "sec", "Seconds", "%.3f", TXT(QoUtDurationFromTextSec, QoUtDurationToTextSec),
     kInternal, -1, nullptr},
    {21, 171, "HMS", "Hr:Min:Sec", "%.3f", TXT(QoUtDurationFromTextHMS, QoUtDurationToHMS),
     kDefault, -1, nullptr},

    // all three carry the default flag; Kelvin, registered last, ends as the default
    {22, 220, "degC", "Celsius", "%.3f", NUM(QoUtTempCelsiusToKelvin, QoUtTempKelvinToCelsius),
     kDefault, -1, nullptr},
    {22, 221, "degF", "Fahrenheit", "%.3f",
     NUM(QoUtTempFahrenheitToKelvin, QoUtTempKelvinToFahrenheit), kDefault, -1, nullptr},
    {22, 222, "K", "Kelvin", "%.3f", F(1.0, 1.0), kInternal | kDefault, -1, nullptr},
};

#undef F
#undef NUM
#undef TXT
#undef TXTF

}  // namespace

// Call this before QoPyxInitUnits; it only stores the pointer and changes no registered unit. Null
// restores the fixed Earth row for the next registration.
void QoUtUnitsSetCentralBodyHook(QoTUtCentralBodyFn fn) { g_centralBody = fn; }

// Registers plain dimensions, then derived ones, then units. The order matters: derived dimensions
// refer to plain ones by id, and a unit is refused if its dimension is not registered yet.
void QoPyxInitUnits(QoErr& err) {
  err = 0;
  for (const Dim& d : kPlain) QoUtUnitsAddDimension(d.id, d.name, d.kind, nullptr, nullptr, err);
  for (const Derived& d : kDerived)
    QoUtUnitsAddDimension(d.id, nullptr, 1, d.format, d.builder, err);
  // The body-radius unit takes the default central body at the moment of registration.
  static char radiiName[128];
  // Null and zero beforehand, so a hook that reports success but fills in nothing fails the test
  // below.
  const char* bodyName = nullptr;
  double refDistance = 0.0;
  // The hook must be set, succeed, and give both a name and a positive distance; otherwise the
  // whole Earth row is used, never a mix of the two. The positive distance also keeps the division
  // below valid.
  bool haveBody =
      g_centralBody && g_centralBody(&bodyName, &refDistance) && bodyName && refDistance > 0.0;
  // Table order has an effect here: where several units of a dimension carry the default flag, the
  // last one registered wins.
  for (const Unit& u : kUnits) {
    const char* name = u.name;
    double to = u.toBase, from = u.fromBase;
    // The row is found by its ids, not its position, so rows may be moved. Its abbreviation stays
    // "Re" whatever the body.
    if (u.dim == 0 && u.id == 6 && haveBody) {
      // The buffer is static so that the name outlives this call; a later call overwrites it.
      // Names are cut to fit 127 characters.
      std::snprintf(radiiName, sizeof radiiName, "%s Radii", bodyName);
      name = radiiName;
      // The hook's distance has to be in meters, like the other factors of this dimension: a body
      // of 1737400 m makes 2 radii 3474800 m.
      to = refDistance;
      from = 1.0 / refDistance;
    }
    QoUtUnitsAddUnit(u.dim, u.id, u.abbrev, name, u.format, to, from, u.numTo, u.numFrom, u.textTo,
                     u.textFrom, u.paramKind, u.paramLabel, (u.flags & kInternal) ? 1 : 0,
                     (u.flags & kDefault) ? 1 : 0, 1, (u.flags & kNoReport) ? 0 : 1, err);
  }
}
