// What the four engine programs share: the file lists (unit number and path), the card
// file, the card dates, the interface file that cntl hands to exec, and the banners the
// system's scan of a program's output recognises.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ode {

// A file list in the working folder: "nn<path>" per line. False when it cannot be read.
bool ReadFileList(const char* name, std::map<int, std::string>& units);

// The lines of a text file (CR LF accepted). False when it cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines);

// A fixed-column field of a card, blanks trimmed ("" past the line's end).
std::string Field(const std::string& line, size_t from, size_t width);
// The field as a number; false when it holds no number (or only blanks).
bool Number(const std::string& line, size_t from, size_t width, double& out);
bool Integer(const std::string& line, size_t from, size_t width, long& out);

// A card date YYMMDDhhmm followed by the seconds, as UTC epoch seconds of the time
// library; a two-digit year below 50 is 20xx. False for blanks or a date that is none.
bool CardDate(const std::string& text, double& epSec);

// Says on standard output what stopped the program, in the banner the scan takes for a
// fatal error, and answers the exit status to use.
int Fatal(const char* program, const std::string& what);
// The missing-file line the scan takes for an input file that cannot be opened.
int NoSuchFile(const std::string& path);

// The interface file cntl writes for exec: the paths of the control list's units and the
// cards, each line kept as read.
struct Interface {
  std::map<int, std::string> units;
  std::vector<std::string> cards;
};
bool WriteInterface(const std::string& path, const Interface& in);
bool ReadInterface(const std::string& path, Interface& out);

// The cards whose first characters are the name, in file order.
std::vector<const std::string*> Cards(const std::vector<std::string>& cards, const char* name);

}  // namespace ode

namespace ode {

// One measurement of a tracking file of the engine's own format (format code 7), a text
// line per measurement, '#' starting a comment line:
//   YYYY-MM-DD hh:mm:ss.ssssss <satellite ID> <station ID> <measurement code> <value>
// UTC; codes 51 two-way range (m), 52 two-way range rate (m/s), 17 azimuth and
// 18 elevation (rad). The formatted and merged files hold the same lines.
struct Measurement {
  double t = 0;      // UTC epoch seconds of the time library
  std::string when;  // the date and time as read
  long sat = 0, sta = 0, code = 0;
  double value = 0;
};
// False with the reason for a line that is none of these.
bool ParseMeasurement(const std::string& line, Measurement& m, std::string& why);
std::string FormatMeasurement(const Measurement& m);
// The measurement codes the format carries.
bool KnownMeasurementCode(long code);
// First line of the formatted and merged files.
constexpr const char* kTrackingHeader = "# engine tracking data, one measurement a line";

}  // namespace ode
