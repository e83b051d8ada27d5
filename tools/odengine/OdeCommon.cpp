/*
 * Reads and writes the plain-text files the engine programs exchange, and turns their fixed
 * columns and dates into numbers. ReadLines feeds both the file lists and the interface file, and
 * Field is the base of Number and Integer. Two pairs must stay in step: WriteInterface with
 * ReadInterface, and FormatMeasurement with ParseMeasurement, since each reader depends on its
 * writer's exact layout. Card dates and measurement times both go through QoUtDateCalToEpSec, so
 * they share one time scale. No state is kept between calls.
 */
#include "OdeCommon.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "time/QoUtDate.h"

namespace ode {

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  lines.clear();
  std::string cur;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  // A last line without a newline still counts, while a file ending in a newline gives no extra
  // empty line.
  if (!cur.empty()) lines.push_back(cur);
  std::fclose(f);
  return true;
}

bool ReadFileList(const char* name, std::map<int, std::string>& units) {
  std::vector<std::string> lines;
  if (!ReadLines(name, lines)) return false;
  for (const std::string& l : lines) {
    // Lines not starting with two digits are skipped without an error. "40merged.trk" sets unit 40
    // to "merged.trk"; a repeated unit takes the later path, and entries already in the map stay.
    if (l.size() < 2 || l[0] < '0' || l[0] > '9' || l[1] < '0' || l[1] > '9') continue;
    units[(l[0] - '0') * 10 + (l[1] - '0')] = l.substr(2);
  }
  return true;
}

std::string Field(const std::string& line, size_t from, size_t width) {
  if (from >= line.size()) return "";
  std::string s = line.substr(from, width);
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool Number(const std::string& line, size_t from, size_t width, double& out) {
  const std::string s = Field(line, from, width);
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole field must be used up, so "1.5x" fails, as do infinities and NaN. On failure out
  // keeps its value, which lets a caller preset a default.
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool Integer(const std::string& line, size_t from, size_t width, long& out) {
  const std::string s = Field(line, from, width);
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // "12.5" is refused here because strtol stops at the point.
  if (*end) return false;
  out = v;
  return true;
}

bool CardDate(const std::string& text, double& epSec) {
  if (text.size() < 12) return false;
  int v[5];
  for (int i = 0; i < 5; ++i) {
    const char a = text[2 * i], b = text[2 * i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    v[i] = (a - '0') * 10 + (b - '0');
  }
  char* end = nullptr;
  const std::string secText = text.substr(10);
  const double sec = std::strtod(secText.c_str(), &end);
  // Seconds run to just below 61, which leaves room for a leap second.
  if (end == secText.c_str() || sec < 0 || sec >= 61) return false;
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59) return false;
  QoTUtDate d{};
  // 49 becomes 2049 and 50 becomes 1950. Month and day are passed counted from zero, so 15 March
  // goes in as month 2, day 14.
  d.year = v[0] < 50 ? 2000 + v[0] : 1900 + v[0];
  d.month = v[1] - 1;
  d.day = v[2] - 1;
  d.hour = v[3];
  d.minute = v[4];
  d.second = sec;
  QoErr e = 0;
  const double t = QoUtDateCalToEpSec(&d, e);
  if (e) return false;
  epSec = t;
  return true;
}

int Fatal(const char* program, const std::string& what) {
  std::printf("********** FATAL ERROR **********\n in %s\n %s: %s\n", program, program,
              what.c_str());
  std::fflush(stdout);
  return 2;
}

int NoSuchFile(const std::string& path) {
  std::printf("open(%s): No such file or directory\n", path.c_str());
  std::fflush(stdout);
  return 2;
}

bool WriteInterface(const std::string& path, const Interface& in) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fputs("ODE INTERFACE 1\n", f);
  // Two digits put the path at column 8, where ReadInterface cuts it; a three-digit unit would
  // shift it.
  for (const auto& [unit, p] : in.units) std::fprintf(f, "UNIT %02d %s\n", unit, p.c_str());
  std::fputs("CARDS\n", f);
  for (const std::string& c : in.cards) std::fprintf(f, "%s\n", c.c_str());
  // Buffered text may only reach the disk at the close, so its result decides success.
  return std::fclose(f) == 0;
}

bool ReadInterface(const std::string& path, Interface& out) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines) || lines.empty() || lines[0] != "ODE INTERFACE 1") return false;
  size_t i = 1;
  for (; i < lines.size() && lines[i] != "CARDS"; ++i) {
    const std::string& l = lines[i];
    if (l.size() < 8 || l.compare(0, 5, "UNIT ") != 0) return false;
    out.units[std::atoi(l.substr(5, 2).c_str())] = l.substr(8);
  }
  if (i == lines.size()) return false;
  // Cards are replaced, but units are added to what out already held.
  out.cards.assign(lines.begin() + static_cast<long>(i) + 1, lines.end());
  return true;
}

// The pointers refer into the caller's vector and dangle once it is changed or destroyed. A
// trailing blank in the name counts, so "DRAG " does not match a longer word.
std::vector<const std::string*> Cards(const std::vector<std::string>& cards, const char* name) {
  std::vector<const std::string*> out;
  const size_t n = std::strlen(name);
  for (const std::string& c : cards)
    if (c.compare(0, n, name) == 0) out.push_back(&c);
  return out;
}

}  // namespace ode

namespace ode {

bool KnownMeasurementCode(long code) {
  return code == 51 || code == 52 || code == 17 || code == 18;
}

bool ParseMeasurement(const std::string& line, Measurement& m, std::string& why) {
  int y, mo, d, h, mi, used = 0;
  double s;
  char rest[2];
  long sat, sta, code;
  double value;
  // %n is not counted in sscanf's result, so ten conversions mean a full line, and used marks
  // where the value ended.
  if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%lf %ld %ld %ld %lf%n", &y, &mo, &d, &h, &mi,
                  &s, &sat, &sta, &code, &value, &used) != 10) {
    why = "expected \"YYYY-MM-DD hh:mm:ss.ssssss satellite station code value\"";
    return false;
  }
  // %1s skips blanks, so trailing spaces pass and anything else is refused.
  if (std::sscanf(line.c_str() + used, "%1s", rest) == 1) {
    why = "more than six fields";
    return false;
  }
  // The negated test on s also refuses NaN, which fails every comparison.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || !(s >= 0 && s < 61)) {
    why = "not a date and time";
    return false;
  }
  if (!KnownMeasurementCode(code)) {
    why = "measurement code " + std::to_string(code) + " is not one of 51, 52, 17, 18";
    return false;
  }
  if (sat <= 0 || sta <= 0) {
    why = "the satellite and station IDs must be greater than 0";
    return false;
  }
  if (!std::isfinite(value)) {
    why = "the value is no number";
    return false;
  }
  QoTUtDate cal{y, mo - 1, double(d - 1), double(h), double(mi), s, nullptr, 0};
  QoErr e = 0;
  const double t = QoUtDateCalToEpSec(&cal, e);
  if (e) {
    why = "not a date the time library takes";
    return false;
  }
  char when[40];
  // The text is rebuilt from the parsed numbers with six decimals, so 5 seconds becomes
  // "05.000000"; finer digits survive only in t.
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%09.6f", y, mo, d, h, mi, s);
  m.t = t;
  m.when = when;
  m.sat = sat;
  m.sta = sta;
  m.code = code;
  m.value = value;
  return true;
}

std::string FormatMeasurement(const Measurement& m) {
  char b[160];
  // Seventeen significant digits let a double read back unchanged.
  std::snprintf(b, sizeof b, "%s %7ld %8ld %2ld %.17g", m.when.c_str(), m.sat, m.sta, m.code,
                m.value);
  return b;
}

}  // namespace ode
