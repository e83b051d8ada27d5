// Card dates (made, written, parsed, compared), the measurement table and vocabularies, the
// classes, and the exponent form and the error lines of the engine interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "addons/od/engine/QoODError.h"
#include "addons/od/engine/QoODTypes.h"
#include "core/QoUtError.h"

namespace {

// Checks the engine helpers mostly by walking small tables of inputs and exact expected results,
// so a new case is usually one more row. The helpers fill caller-supplied buffers and outputs,
// which the tests preset with recognisable values wherever "left untouched" is part of the
// contract. Most tests are self-contained, but the error test changes process state: it unsets an
// environment variable and installs a message box, which it removes again. Text wraps the
// buffer-filling date writer so its result can be compared as a string; its 32 bytes hold the
// longest form, 20 characters plus the terminator.
std::string Text(const QoTODCardDate& d, int form) {
  char b[32];
  QoODCardDateText(&d, form, b);
  return b;
}

TEST(QoODCardDate, MadeWrittenAndParsed) {
  // Two-digit years pivot at 50: 0 to 49 land in the 2000s (49 gives 2049) and 50 upward in the
  // 1900s (50 gives 1950), while four-digit years pass unchanged.
  struct Case {
    int year, expected;
  } years[] = {{98, 1998}, {2001, 2001}, {5, 2005},   {49, 2049},
               {50, 1950}, {0, 2000},    {1999, 1999}};
  for (const Case& c : years)
    EXPECT_EQ(QoODMakeCardDate(1, 1, c.year, 0, 0, 0).year, c.expected) << c.year;
  // Arguments run day, month, year, so 2, 1 is 2 January. The derived seconds of day are 3 * 3600
  // + 4 * 60 + 5.5 = 11045.5.
  QoTODCardDate d = QoODMakeCardDate(2, 1, 2005, 3, 4, 5.5);
  EXPECT_STREQ(d.monthName, "Jan");
  EXPECT_DOUBLE_EQ(d.secondsOfDay, 5.5 + 240 + 10800);
  char b[40];
  QoODFormatCardDate(d, b);
  // The day is padded with a blank to two columns and the seconds carry two decimals.
  EXPECT_STREQ(b, " 2 Jan 2005 03:04:05.50");
  EXPECT_EQ(Text(d, QO_OD_DATE_LONG), "050102030405.5000000");
  EXPECT_EQ(Text(d, QO_OD_DATE_SHORT), "050102030405.50");
  // This form has no fraction: 5.5 seconds round to 6, written in three digits as 006 after
  // yymmddhhmm.
  EXPECT_EQ(Text(d, QO_OD_DATE_BIASSTOP), "0501020304006");
  char blank[32];
  // A null date gives blanks of the same width as a real one, 20, 15 or 13 characters, so fixed
  // columns stay aligned.
  for (int form : {0, 1, 2}) {
    QoODCardDateText(nullptr, form, blank);
    EXPECT_EQ(std::string(blank), std::string(form == 0 ? 20 : form == 1 ? 15 : 13, ' '));
  }
  struct Parse {
    const char* text;
    int ok, day, month, year, hour, minute;
    // The accepted rows show that month names match in any case and that a two-digit year goes
    // through the same pivot, 05 becoming 2005. An unknown month, a missing time and empty text
    // are refused.
    double sec;
  } parses[] = {
      {"1 Jul 2007 12:00:00.00", 1, 1, 7, 2007, 12, 0, 0.0},
      {"31 dec 1999 23:59:59.99", 1, 31, 12, 1999, 23, 59, 59.99},
      {"9 FEB 05 01:02:03.5", 1, 9, 2, 2005, 1, 2, 3.5},
      {"9 Foo 2005 01:02:03.5", 0, 0, 0, 0, 0, 0, 0},
      {"9 Feb", 0, 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Parse& p : parses) {
    // Starting from day 7, which no accepted row uses, shows whether the parser wrote to the date.
    QoTODCardDate out = QoODMakeCardDate(7, 7, 2007, 7, 7, 7.0);
    ASSERT_EQ(QoODParseCardDate(p.text, &out), p.ok) << p.text;
    if (!p.ok) {
      EXPECT_EQ(out.day, 7) << "a failed parse leaves the date alone";
      continue;
    }
    EXPECT_EQ(out.day, p.day);
    EXPECT_EQ(out.month, p.month);
    EXPECT_EQ(out.year, p.year);
    EXPECT_EQ(out.hour, p.hour);
    EXPECT_EQ(out.minute, p.minute);
    EXPECT_DOUBLE_EQ(out.seconds, p.sec);
  }
}

TEST(QoODCardDate, LaterComparesDownToHundredths) {
  const QoTODCardDate a = QoODMakeCardDate(1, 7, 2007, 12, 0, 10.01),
                      b = QoODMakeCardDate(1, 7, 2007, 12, 0, 10.02);
  EXPECT_EQ(QoODCardDateLater(b, a), 1);
  EXPECT_EQ(QoODCardDateLater(a, b), 0);
  // The comparison is strict: equal dates are not later than each other.
  EXPECT_EQ(QoODCardDateLater(a, a), 0);
  // The year outweighs all smaller fields, even though each of those is larger in the second date.
  EXPECT_EQ(QoODCardDateLater(QoODMakeCardDate(1, 1, 2008, 0, 0, 0),
                              QoODMakeCardDate(31, 12, 2007, 23, 59, 59.99)),
            1);
  // Years are compared after expansion: 99 is 1999 and 1 is 2001, so the first date is earlier.
  // Comparing the raw 99 and 1 would give the opposite answer.
  EXPECT_EQ(
      QoODCardDateLater(QoODMakeCardDate(1, 1, 99, 0, 0, 0), QoODMakeCardDate(1, 1, 1, 0, 0, 0)),
      0);
}

// Class and table row are separate lookups: codes 20, 22 and 48 have no row in the table, yet 20
// has class 1 and 22 has class 0. A class of -1 means the code belongs to none.
TEST(QoODMeasurement, ClassesTableAndSearch) {
  struct Case {
    int code, cls;
  } classes[] = {{0, 0},   {21, 0}, {22, 0},  {17, 1},  {20, 1},  {40, 3}, {46, 3}, {48, -1},
                 {50, 3},  {51, 2}, {52, 3},  {81, -1}, {79, 2},  {83, 2}, {95, 2}, {96, 3},
                 {97, -1}, {1, -1}, {16, -1}, {23, -1}, {39, -1}, {49, 2}, {98, -1}};
  for (const Case& c : classes) EXPECT_EQ(QoODMeasurementClass(c.code), c.cls) << c.code;
  const QoTODMeasType* t = QoODMeasurementTypes();
  // Finding every code at its own index proves that the codes are unique, and the strict ascending
  // check pins the order of the table.
  for (int i = 0; i < QO_OD_MEAS_TYPES; ++i) {
    EXPECT_EQ(QoODFindMeasurementType(t[i].code), i) << t[i].code;
    if (i > 0) {
      EXPECT_GT(t[i].code, t[i - 1].code);
    }
  }
  EXPECT_STREQ(t[QoODFindMeasurementType(50)].name, "Two-Way Range");
  EXPECT_EQ(t[QoODFindMeasurementType(51)].dimension, 26);
  for (int absent : {14, 15, 16, 18, 20, 22, 36, 37, 47, 48, 60, 100, -1})
    EXPECT_EQ(QoODFindMeasurementType(absent), -1) << absent;
  // Empty text counts as numeric and blanks after the sign are allowed, but exponent notation is
  // not.
  EXPECT_EQ(QoODIsNumericText(""), 1);
  EXPECT_EQ(QoODIsNumericText("- 12.5"), 1);
  EXPECT_EQ(QoODIsNumericText("1e5"), 0);
}

// Angles come back in radians, so 180 for AZ becomes pi, while ranges and rates pass through when
// no unit pair is given. Names are case-sensitive: "az" is unknown, which yields code -1 and the
// value unchanged, without raising an error.
TEST(QoODMeasurement, VocabulariesGiveCodesAndInternalUnits) {
  struct Case {
    const char* name;
    int code;
    double in, out;
  } cases[] = {{"2W RANGE", 51, 5.0, 5.0},
               {"2W RRATE", 52, 0.1, 0.1},
               {"AZ", 17, 180.0, M_PI},
               {"EL", 18, 90.0, M_PI / 2},
               {"DECLIN", 14, 1.0, M_PI / 180},
               {"4W ST RRATE", 60, 2.0, 2.0},
               {"ECC", 8, 0.1, 0.1},
               {"az", -1, 3.0, 3.0},
               {"NONE", -1, 3.0, 3.0}};
  for (const Case& c : cases) {
    int32_t code = 0;
    double out = -9;
    QoErr err = 0;
    QoODMeasurementTypeByName(c.name, &c.in, &out, &code, nullptr, err);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(err, 0u) << c.name;
    EXPECT_NEAR(out, c.out, 1e-15) << c.name;
    // Lower codes are skipped because the class lookup starts at 17; the unknown names' -1 is left
    // out by the same test.
    if (c.code >= 17) {
      EXPECT_NE(QoODMeasurementClass(c.code), -1) << c.name;
    }
  }
  // distances need the unit pair; without it nothing is written
  int32_t code = 0;
  double in = 1.0, out = -9;
  QoErr err = 0;
  // The code is still set to 1 here; it is the converted value that stays at its preset -9.
  QoODMeasurementTypeByName("X", &in, &out, &code, nullptr, err);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_EQ(out, -9);
  struct Resid {
    const char* name;
    int code;
    // The two factors are separate scales for the observation and its residual. For AZIMUTH they
    // are pi / 180 and that value divided by 3600, so the residual unit is an arcsecond against
    // degrees. Trailing blanks are part of a name: "DTT4WRNG" without its two blanks falls back to
    // code 100 with both factors 1.
    double obs, res;
  } resid[] = {{"PCE XDOT", 4, 1.0, 0.01},
               {"PCE X", 1, 1000.0, 1.0},
               {"2W RANGE", 51, 1000.0, 1.0},
               {"2W RRATE", 52, 1.0, 0.01},
               {"AZIMUTH", 17, M_PI / 180, 4.84813681109536e-06},
               {"ECCENT", 8, 1e-06, 1e-06},
               {"L COSINE", 21, 1.0, 0.001},
               {"DTT4WRNG  ", 81, 1000.0, 1.0},
               {"DTT4WRNG", 100, 1.0, 1.0},
               {"DD4WTRRT  ", 96, 1.0, 0.01},
               {"SOMETHING", 100, 1.0, 1.0}};
  for (const Resid& r : resid) {
    int32_t c = 0;
    double o = 0, f = 0;
    QoODResidualTypeByName(r.name, &c, &o, &f);
    EXPECT_EQ(c, r.code) << r.name;
    EXPECT_DOUBLE_EQ(o, r.obs) << r.name;
    EXPECT_DOUBLE_EQ(f, r.res) << r.name;
  }
}

// Width is a minimum, filled with blanks on the left: 9.87e120 needs eight characters and exceeds
// its width of 6 uncut. The exponent has at least two digits and grows to three when needed,
// precision 0 drops the decimal point, and negative zero keeps its sign. 1234.5 is an exact tie at
// three decimals and gives 1.234, not 1.235.
TEST(QoODFormatExponent, BuiltDigitByDigit) {
  struct Case {
    double v;
    int w, p;
    const char* text;
  } cases[] = {{0.0, 13, 7, "0.0000000e+00"},
               {0.001, 15, 9, "1.000000000e-03"},
               {1234.5, 13, 3, "    1.234e+03"},
               {-1.5e-3, 10, 1, "  -1.5e-03"},
               {2.5e-120, 13, 2, "    2.50e-120"},
               {9.87e120, 6, 1, "9.9e+120"},
               {1.0, 0, 0, "1e+00"},
               {-0.0, 9, 1, " -0.0e+00"}};
  for (const Case& c : cases) EXPECT_EQ(QoODFormatExponent(c.v, c.w, c.p), c.text) << c.v;
  char b[64];
  // The overload that writes into a caller's buffer must agree with the one returning a string.
  QoODFormatExponent(0.0, b, 13, 7);
  EXPECT_STREQ(b, "0.0000000e+00");
}

// Without the interactive flag, the message replaces the error's own text: a leading newline, then
// each line followed by a newline. Some codes add the caller's text, 105 and 207 consist of
// nothing else, and an unknown code such as 4242 is printed as a number. For 507 the text's first
// line is the executable and the quoted word in the second, linux, is the architecture.
TEST(QoODPresentError, LinesPerCodeAndTheirJoin) {
  struct Case {
    int code;
    const char* text;
    const char* joined;
  } cases[] = {
      {1, "x", "\nError: Memory allocation failed\nx\n"},
      {105, "a\nb", "\na\nb\n"},
      {207, "t", "\nt\n"},
      {107, "f.txt", "\nError: Unable to execute TRAKOR - see file\nf.txt\n"},
      {212, "",
       "\nError: Increase the Optimization and\nAllocation Parameters from the Scenario\nKELM "
       "Properties Database tab\n"},
      {507, "/opt/exec\n'linux' arch",
       "\nError: Unable to locate TRAKOR executable\nExecutable: /opt/exec\nArchitecture: "
       "linux\nORKA_POD_BIN: \n"
       "Verify that the ORKA_POD_BIN environment\nvariable is set correctly\n"},
      {509, "in.txt", "\nError: Unable to open KELM input file:\nin.txt\n"},
      {511, "/s/PC_shell_output.txt",
       "\nError: TRAKOR terminated. Please see file\n/s/PC_shell_output.txt\n"},
      {516, "", "\nError: STOP 16 statement executed\nPlease check .txt files for clues\n"},
      {526, "", "\nError: Environment variable\nORKA_POD_BIN has not been set\n"},
      {527, "/x", "\nError: Environment variable\nORKA_POD_BIN is not a valid directory:\n/x\n"},
      {1001, "",
       "\nError: The engine run was cancelled\nIts program was ended; nothing was read back\n"},
      {4242, "", "\nError: Unknown error has occured\nError: 4242\n"},
  };
  // The 507 message includes this variable's value, so a setting inherited from the shell would
  // break the expected empty field.
  unsetenv("ORKA_POD_BIN");
  for (const Case& c : cases) {
    QoTODError e{};
    QoODSetError(&e, c.code, c.text);
    QoODPresentError(&e);
    EXPECT_EQ(std::string(e.text), c.joined) << c.code;
  }
  // interactive: shown through the installed box, the text left as it was
  static std::vector<std::string> shown;
  QoODSetMessageBox([](const std::vector<std::string>& l) { shown = l; });
  QoTODError e{};
  e.interactive = 1;
  QoODSetError(&e, 516, "kept");
  QoODPresentError(&e);
  // The installed box outlives this error object, so it is removed before other code can reach it.
  QoODSetMessageBox(nullptr);
  EXPECT_STREQ(e.text, "kept");
  // The box receives the bare lines, without the newlines used for joining.
  EXPECT_EQ(shown, (std::vector<std::string>{"Error: STOP 16 statement executed",
                                             "Please check .txt files for clues"}));
}

}  // namespace
