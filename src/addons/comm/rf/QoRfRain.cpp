// Rain attenuation: the Crane 1982 global model and the CCIR 1983 method, with their rain
// rate tables, the 0 degree isotherm grid, the specific-attenuation coefficients and the two
// climate maps. Each file is read at its first use and kept, its failure too: a missing or
// bad file is reported by every computation that needs it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "addons/comm/rf/QoRf.h"
#include "addons/comm/rf/QoRfData.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtInterp.h"

namespace {

constexpr const char* kSrc = "QoRfEnviron";
// This caps the row, column and region counts of the files, and with 16 added also the length that
// Line keeps of one text line.
constexpr long kMaxSize = 100000;
constexpr size_t kMaxName = 19;
constexpr double kRad = 57.29577951308232;

// One model's rain rates, stored row by row: the rate of region r at percentage i is rate[i *
// regions.size() + r]. loaded is set after a failed read too, with the reason in error, so a bad
// file is not tried again at the next query.
struct Rates {
  bool loaded = false;
  QoErr error = 0;
  std::vector<double> pct;  // ascending
  std::vector<std::string> regions;
  std::vector<double> rate;  // pct.size() x regions.size()
};
// Heights over a grid of percentage and latitude in degrees; row i, column j is h[i * lat.size() +
// j]. Rows are keyed by log10 of the percentage, so 0.01 is stored as -2 and 1 as 0.
struct Isotherms {
  bool loaded = false;
  QoErr error = 0;
  std::vector<double> logp, lat;  // ascending
  std::vector<double> h;          // logp.size() x lat.size(), km
};
// A climate map kept as text: cells holds one string of cols characters per row, and chars[i] is
// the character that marks region names[i]. ReadMap fills the two vectors in step.
struct Map {
  bool loaded = false;
  QoErr error = 0;
  std::vector<char> chars;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0;
  std::vector<std::string> cells;
};

// In rates and maps, index 0 is the Crane model and 1 the CCIR model, in the order of kRateFiles
// and kMapFiles. The columns of spec are frequency in GHz, k and alpha.
struct RainData {
  Rates rates[2];
  Isotherms iso;
  QoTRfTable<3> spec;
  Map maps[2];
};
RainData& Data() {
  static RainData d;
  return d;
}

const char* const kRateFiles[2] = {"CraneRates.dat", "CCIRRates.dat"};
const char* const kMapFiles[2] = {"CraneMap.dat", "CCIRMap.dat"};

std::string DataPath(const char* name) { return QoRfCommDataDir() + "/" + name; }

// Returns an open file that the caller must close, or null with err set and the path posted. A
// readable path whose kind is not 1 is refused in the same way.
FILE* OpenData(const char* path, QoErr& err) {
  int32_t kind = 0;
  FILE* f = path && QoUtFileIsReadable(path, &kind) && kind == 1 ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    err = QO_RF_ERR_NOT_FOUND;
    QoRfPostFile(err, kSrc, __LINE__, path, "the rain data file is not there");
  }
  return f;
}

// The result is always false, so a reader can post an error and clear its flag in one expression,
// as in ok = Fail(...) or Line(f, line) || Fail(...).
bool Fail(QoErr& err, QoErr code, const char* path, const std::string& why, int line) {
  err = code;
  QoRfPostFile(code, kSrc, line, path, why.c_str());
  return false;
}

// Row order of an ascending first column.
std::vector<size_t> Order(const std::vector<double>& v) {
  // Indices are sorted instead of values so that the caller can move whole rows: {1, 0.01, 0.1}
  // gives {1, 2, 0}. Equal values keep their file order.
  std::vector<size_t> o(v.size());
  std::iota(o.begin(), o.end(), 0);
  std::stable_sort(o.begin(), o.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  return o;
}

// The file holds the row count m, the region count r, r names, then m rows of a percentage and r
// rates. Rows may come in any order: they are collected in local vectors and sorted into the table
// at the end. The old table is dropped before the file is opened, so a failure leaves an empty
// one.
bool ReadRates(const char* path, Rates& t, QoErr& err) {
  err = 0;
  t = Rates{};
  t.loaded = true;
  FILE* f = OpenData(path, err);
  if (!f) return t.error = err, false;
  long m = 0, r = 0;
  bool ok = std::fscanf(f, " %ld %ld", &m, &r) == 2;
  std::vector<double> pct, rate;
  // Each count is bounded before the two are multiplied. The product may not pass 1,000,000, so
  // 2000 rows of 1000 regions are refused although both counts are in range.
  if (!ok || m < 1 || r < 1 || m > kMaxSize || r > kMaxSize || m * r > kMaxSize * 10)
    ok =
        Fail(err, QO_RF_ERR_TABLE, path, "the row and region counts are not 1 to 100000", __LINE__);
  char name[64];
  for (long i = 0; ok && i < r; ++i) {
    // The width 63 leaves room for the terminator in name; a longer word is cut there and then
    // refused by the length test.
    if (std::fscanf(f, " %63s", name) != 1)
      ok = Fail(err, QO_RF_ERR_NULL, path, "a region name is missing", __LINE__);
    else if (std::strlen(name) > kMaxName)
      ok = Fail(err, QO_RF_ERR_TABLE, path,
                std::string("the region name ") + name + " is longer than 19 characters", __LINE__);
    else
      t.regions.push_back(name);
  }
  for (long i = 0; ok && i < m; ++i) {
    double v = 0;
    // fscanf accepts "nan" and "inf" as numbers, so finiteness is tested separately; a NaN
    // percentage would have no place in the sort order.
    if (std::fscanf(f, " %lf", &v) != 1 || !std::isfinite(v)) {
      ok = Fail(err, QO_RF_ERR_NULL, path, "row " + std::to_string(i + 1) + " has no percentage",
                __LINE__);
      break;
    }
    pct.push_back(v);
    for (long k = 0; ok && k < r; ++k) {
      if (std::fscanf(f, "%lf", &v) != 1 || !std::isfinite(v))
        ok =
            Fail(err, QO_RF_ERR_NULL, path, "row " + std::to_string(i + 1) + " is short", __LINE__);
      else
        rate.push_back(v);
    }
  }
  std::fclose(f);
  if (!ok) {
    t = Rates{};
    t.loaded = true;
    return t.error = err, false;
  }
  // Row i occupies the r elements from i * r on, so a percentage moves together with its rates.
  // With r = 3, row 2 is elements 6 to 8.
  for (size_t i : Order(pct)) {
    t.pct.push_back(pct[i]);
    t.rate.insert(t.rate.end(), rate.begin() + long(i) * r, rate.begin() + long(i + 1) * r);
  }
  return true;
}

// The layout is m and n, n latitudes, then m rows of a percentage and n heights. Rows are sorted
// here, but columns are not, so the latitudes must already ascend in the file.
bool ReadIso(const char* path, Isotherms& t, QoErr& err) {
  err = 0;
  t = Isotherms{};
  t.loaded = true;
  FILE* f = OpenData(path, err);
  if (!f) return t.error = err, false;
  long m = 0, n = 0;
  bool ok = std::fscanf(f, " %ld %ld", &m, &n) == 2;
  // a cell of the bilinear interpolation needs two rows and two columns
  if (!ok || m < 2 || n < 2 || m > kMaxSize || n > kMaxSize || m * n > kMaxSize * 10)
    ok = Fail(err, QO_RF_ERR_TABLE, path, "the grid needs 2 to 100000 rows and columns", __LINE__);
  std::vector<double> logp, h;
  for (long j = 0; ok && j < n; ++j) {
    double v = 0;
    if (std::fscanf(f, " %lf", &v) != 1 || !std::isfinite(v))
      ok = Fail(err, QO_RF_ERR_NULL, path, "a latitude is missing", __LINE__);
    else if (j > 0 && !(v > t.lat.back()))
      ok = Fail(err, QO_RF_ERR_TABLE, path, "the latitudes are not ascending", __LINE__);
    else
      t.lat.push_back(v);
  }
  for (long i = 0; ok && i < m; ++i) {
    double v = 0;
    // A percentage must be positive because its logarithm is stored; written as !(v > 0), the test
    // turns away NaN as well.
    if (std::fscanf(f, " %lf", &v) != 1 || !(v > 0) || !std::isfinite(v)) {
      ok = Fail(err, QO_RF_ERR_NULL, path,
                "row " + std::to_string(i + 1) + " has no positive percentage", __LINE__);
      break;
    }
    logp.push_back(std::log10(v));
    for (long k = 0; ok && k < n; ++k) {
      if (std::fscanf(f, " %lf", &v) != 1 || !std::isfinite(v))
        ok =
            Fail(err, QO_RF_ERR_NULL, path, "row " + std::to_string(i + 1) + " is short", __LINE__);
      else
        h.push_back(v);
    }
  }
  std::fclose(f);
  if (ok) {
    for (size_t i : Order(logp)) {
      // The rows arrive sorted, so this fails just for equal percentages, which would give an
      // interpolation cell of zero width.
      if (!t.logp.empty() && !(logp[i] > t.logp.back())) {
        ok = Fail(err, QO_RF_ERR_TABLE, path, "two rows have the same percentage", __LINE__);
        break;
      }
      t.logp.push_back(logp[i]);
      t.h.insert(t.h.end(), h.begin() + long(i) * n, h.begin() + long(i + 1) * n);
    }
  }
  if (!ok) {
    t = Isotherms{};
    t.loaded = true;
    return t.error = err, false;
  }
  return true;
}

// The text between the first pair of quotes of a line, or false.
bool Quoted(const std::string& line, std::string& out) {
  // With no first quote, b takes over npos, so one test covers both a line without quotes and a
  // line with a single one. A pair with nothing between gives an empty string and true.
  const size_t a = line.find('"');
  const size_t b = a == std::string::npos ? a : line.find('"', a + 1);
  if (b == std::string::npos) return false;
  out = line.substr(a + 1, b - a - 1);
  return true;
}

// An overlong line is cut but still read to its end, so the next call starts on a new line. A last
// line without a newline counts as a line, and an empty line in mid-file returns true.
bool Line(FILE* f, std::string& s) {
  s.clear();
  int c = 0;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    if (s.size() < size_t(kMaxSize) + 16) s.push_back(static_cast<char>(c));
  }
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return c != EOF || !s.empty();
}

// The map is read strictly by line position: three lines skipped, the size line, one skipped, the
// colour lines, one skipped, then the rows. An extra or absent line in the file shifts everything
// after it.
bool ReadMap(const char* path, Map& t, QoErr& err) {
  err = 0;
  t = Map{};
  t.loaded = true;
  FILE* f = OpenData(path, err);
  if (!f) return t.error = err, false;
  std::string line;
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) ok = Line(f, line);
  long cols = 0, rows = 0, colours = 0;
  // The %*c drops the opening quote. A line starting "72 37 5 in quotes gives 72 columns, 37 rows
  // and 5 colours; columns come first.
  if (ok)
    ok = Line(f, line) && std::sscanf(line.c_str(), "%*c %ld %ld %ld", &cols, &rows, &colours) == 3;
  if (!ok || cols < 1 || rows < 1 || colours < 1 || cols > kMaxSize || rows > kMaxSize ||
      colours > 256)
    ok = Fail(err, QO_RF_ERR_TABLE, path,
              "the size line gives no columns, rows and colours of the map", __LINE__);
  if (ok)
    ok = Line(f, line) ||
         Fail(err, QO_RF_ERR_NULL, path, "the map ends after its size line", __LINE__);
  for (long i = 0; ok && i < colours; ++i) {
    std::string q;
    if (!Line(f, line) || !Quoted(line, q) || q.size() < 2) {
      ok = Fail(err, QO_RF_ERR_NULL, path,
                "colour line " + std::to_string(i + 1) + " is not \"<char> <region>\"", __LINE__);
      break;
    }
    // Position 1 is a separator, so the quoted text "a D1" gives character a and region D1. Two
    // characters are enough: substr(2) then yields an empty name.
    std::string name = q.substr(2);
    if (name.size() > kMaxName) {
      ok = Fail(err, QO_RF_ERR_TABLE, path,
                "the region name " + name + " is longer than 19 characters", __LINE__);
      break;
    }
    t.chars.push_back(q[0]);
    t.names.push_back(name);
  }
  if (ok) ok = Line(f, line) || Fail(err, QO_RF_ERR_NULL, path, "the map has no rows", __LINE__);
  for (long i = 0; ok && i < rows; ++i) {
    std::string q;
    // The exact width is required because QoRfRainRegion indexes the cells by cols without a
    // further check.
    if (!Line(f, line) || !Quoted(line, q) || q.size() != size_t(cols)) {
      ok = Fail(err, QO_RF_ERR_TABLE, path,
                "map row " + std::to_string(i + 1) + " does not hold " + std::to_string(cols) +
                    " characters",
                __LINE__);
      break;
    }
    t.cells.push_back(q);
  }
  std::fclose(f);
  if (!ok) {
    t = Map{};
    t.loaded = true;
    return t.error = err, false;
  }
  t.rows = static_cast<int32_t>(rows);
  t.cols = static_cast<int32_t>(cols);
  return true;
}

// Each model's files at the first use of that model: a scenario that chose one model hears
// nothing of the other's files.
void LoadRates(int32_t model, QoErr& err) {
  RainData& d = Data();
  // A failed read has set loaded too, so its error is posted once and afterwards found by the
  // callers in the error field of the table.
  if (!d.rates[model].loaded) {
    QoErr e = 0;
    ReadRates(DataPath(kRateFiles[model]).c_str(), d.rates[model], e);
  }
  err = 0;
}

void LoadMap(int32_t model) {
  RainData& d = Data();
  if (!d.maps[model].loaded) {
    QoErr e = 0;
    ReadMap(DataPath(kMapFiles[model]).c_str(), d.maps[model], e);
  }
}

}  // namespace

// After this the next query reads the default files again. Region names handed out by
// QoRfRainRegion point into the maps and are no longer valid.
void QoRfForgetRain() { Data() = RainData{}; }

// Reading a file explicitly replaces the model's table even when the read fails, and since loaded
// is then set, later queries use this result and not the default file.
void QoRfReadRainRates(const char* path, int32_t model, QoErr& err) {
  err = 0;
  if (model < 0 || model > 1 || !path) {
    err = QO_RF_ERR_NULL;
    return;
  }
  ReadRates(path, Data().rates[model], err);
}
void QoRfReadIsotherms(const char* path, QoErr& err) { ReadIso(path, Data().iso, err); }
void QoRfReadSpecAtten(const char* path, QoErr& err) {
  QoRfReadTable(path, kSrc, Data().spec, err);
}
void QoRfReadRainMap(const char* path, int32_t model, QoErr& err) {
  err = 0;
  if (model < 0 || model > 1 || !path) {
    err = QO_RF_ERR_NULL;
    return;
  }
  ReadMap(path, Data().maps[model], err);
}
// Clearing the map also clears loaded, so the next region query reads the default map. A model
// outside 0 and 1 is ignored without an error.
void QoRfFreeRainMap(int32_t model, QoErr& err) {
  err = 0;
  if (model >= 0 && model <= 1) Data().maps[model] = Map{};
}

// The lookup takes the row with the largest percentage not above p and does not interpolate. With
// rows 0.01, 0.1 and 1, p = 0.05 uses the 0.01 row. The region must match exactly, including case,
// and p outside the table is an error.
double QoRfRainRate(int32_t model, const char* region, double p, QoErr& err) {
  err = 0;
  if (model < 0 || model > 1 || !region) {
    err = QO_RF_ERR_NULL;
    return 0.0;
  }
  LoadRates(model, err);
  const Rates& t = Data().rates[model];
  if (t.error) return err = t.error, 0.0;
  const auto it = std::find(t.regions.begin(), t.regions.end(), region);
  if (it == t.regions.end() || t.pct.empty() || p < t.pct.front() || p > t.pct.back()) {
    err = QO_RF_ERR_TABLE;
    return 0.0;
  }
  // Since p is at least the first percentage, upper_bound cannot return the first position and the
  // subtraction does not wrap.
  const size_t row = size_t(std::upper_bound(t.pct.begin(), t.pct.end(), p) - t.pct.begin()) - 1;
  return t.rate[row * t.regions.size() + size_t(it - t.regions.begin())];
}

// Takes the latitude in radians and returns km. The sign of the latitude is dropped, so both
// hemispheres share one grid.
double QoRfIsothermHeight(double lat, double p, QoErr& err) {
  err = 0;
  Isotherms& t = Data().iso;
  if (!t.loaded) {
    QoErr e = 0;
    ReadIso(DataPath("Isotherms.dat").c_str(), t, e);
  }
  if (t.error) return err = t.error, 0.0;
  // A percentage of zero or less becomes minus infinity, which the range test below rejects.
  const double x = std::fabs(lat * kRad), y = p > 0 ? std::log10(p) : -HUGE_VAL;
  if (x < t.lat.front() || x > t.lat.back() || y < t.logp.front() || y > t.logp.back()) {
    err = QO_RF_ERR_TABLE;
    QoRfPostFile(err, kSrc, __LINE__, "Isotherms.dat",
                 "the latitude or percentage lies outside the isotherm grid");
    return 0.0;
  }
  const size_t n = t.lat.size();
  size_t i = size_t(std::upper_bound(t.logp.begin(), t.logp.end(), y) - t.logp.begin());
  size_t j = size_t(std::upper_bound(t.lat.begin(), t.lat.end(), x) - t.lat.begin());
  // The clamps keep the lower corner on a cell that has an upper neighbour. With 4 latitudes and x
  // on the last one, j goes from 4 to 3 and then to 2, so the cell is columns 2 and 3.
  i = std::min(std::max<size_t>(i, 1), t.logp.size() - 1) - 1;
  j = std::min(std::max<size_t>(j, 1), n - 1) - 1;
  // The corners run around the cell, c1 to c4, and the heights in the call below must follow the
  // same order.
  const double c1[2] = {t.logp[i], t.lat[j]}, c2[2] = {t.logp[i + 1], t.lat[j]};
  const double c3[2] = {t.logp[i + 1], t.lat[j + 1]}, c4[2] = {t.logp[i], t.lat[j + 1]};
  const double pt[2] = {y, x};
  double v = 0;
  QoUtInterpRectangle(pt, c1, t.h[i * n + j], c2, t.h[(i + 1) * n + j], c3,
                      t.h[(i + 1) * n + j + 1], c4, t.h[i * n + j + 1], &v, err);
  return v;
}

// Either output may be null, and both start at 0 in case of an error. k is interpolated on
// logarithmic axes, alpha on linear ones.
void QoRfSpecAttenCoeff(double fHz, double* k, double* alpha, QoErr& err) {
  err = 0;
  if (k) *k = 0;
  if (alpha) *alpha = 0;
  QoTRfTable<3>& t = Data().spec;
  if (!t.loaded) QoRfReadTable(DataPath("SpecAtten.dat").c_str(), kSrc, t, t.error);
  if (t.error) return void(err = t.error);
  const double f = fHz * 1e-9;
  if (t.rows < 1 || f < t.col[0].front() || f > t.col[0].back()) return void(err = QO_RF_ERR_TABLE);
  if (k) QoRfInterpLogLog(f, t.col[0].data(), t.col[1].data(), t.rows, k, err);
  if (alpha) {
    // alpha is linear in frequency
    const auto& fs = t.col[0];
    // At the last frequency upper_bound returns the end, so hi is held at the last row. A table of
    // one row makes hi and lo equal, and its alpha is used directly.
    const size_t hi = std::min<size_t>(
        size_t(std::upper_bound(fs.begin(), fs.end(), f) - fs.begin()), fs.size() - 1);
    const size_t lo = hi > 0 ? hi - 1 : 0;
    *alpha = hi == lo
                 ? t.col[2][lo]
                 : t.col[2][lo] + (f - fs[lo]) * (t.col[2][hi] - t.col[2][lo]) / (fs[hi] - fs[lo]);
  }
}

// Row 0 of the map is 90 degrees north and column 0 is 180 degrees west. The returned name belongs
// to the stored map and lasts until that map is read again or freed.
const char* QoRfRainRegion(double lat, double lon, int32_t model, QoErr& err) {
  err = 0;
  if (model < 0 || model > 1) return err = QO_RF_ERR_NULL, nullptr;
  LoadMap(model);
  const Map& m = Data().maps[model];
  if (m.error) return err = m.error, nullptr;
  double londeg = std::fmod(lon * kRad + 180.0, 360.0);
  if (londeg < 0) londeg += 360.0;
  // The wrap above has turned exactly 180 degrees into 0, the left edge; this puts it on the right
  // edge.
  if (lon * kRad == 180.0) londeg = 360.0;
  const double latdeg = std::clamp(lat * kRad, -90.0, 90.0);
  // With 37 rows, latitude 45 gives 45 * 36 / 180 = row 9; the column is found the same way from
  // londeg.
  const long row =
      std::clamp(std::lround((90.0 - latdeg) * (m.rows - 1) / 180.0), 0L, long(m.rows - 1));
  const long col = std::clamp(std::lround(londeg * (m.cols - 1) / 360.0), 0L, long(m.cols - 1));
  const char c = m.cells[size_t(row)][size_t(col)];
  for (size_t i = 0; i < m.chars.size(); ++i)
    if (m.chars[i] == c) return m.names[i].c_str();
  return nullptr;  // a cell of no region: no rain
}

// Finds the horizontal distance D over which the ray stays below the isotherm, integrates the
// attenuation along it and divides by cos(theta) to get the slant path. Lengths inside are in km,
// angles in radians.
double QoRfRainCrane1982(double fHz, const char* region, double lat, double, double heightM,
                         double theta, double p, QoErr& err) {
  err = 0;
  const double R = QoRfRainRate(0, region, p, err);
  // A zero rate ends here without an error, because the logarithms and negative power of R below
  // need a positive value.
  if (err || !(R > 0)) return 0.0;
  const double H = QoRfIsothermHeight(lat, p, err);
  if (err) return 0.0;
  double k = 0, alpha = 0;
  QoRfSpecAttenCoeff(fHz, &k, &alpha, err);
  if (err) return 0.0;
  const double H0 = heightM * 0.001, Re = 8500.0;
  if (!(H > H0)) return 0.0;  // the station is above the rain
  const double st = std::sin(theta), ct = std::cos(theta);
  // The rain profile changes form at distance d. R = 20 gives b of about 1.38, c of about -0.064
  // and d of about 2.0.
  const double b = 2.3 * std::pow(R, -0.17), c = 0.026 - 0.03 * std::log(R),
               d = 3.8 - 0.6 * std::log(R);
  // u is chosen so that exp(u * d) equals b * exp(c * d), which makes the two parts of the profile
  // meet at d.
  const double u = std::log(b * std::exp(c * d)) / d;
  const double kr = k * std::pow(R, alpha);
  // Beyond d, the integral up to d is kept and the second part is added from d on. At D = d the
  // last two terms cancel, so the branches agree.
  auto along = [&](double D) {
    if (D <= d) return kr * (std::exp(u * alpha * D) - 1.0) / (u * alpha);
    return kr * ((std::exp(u * alpha * d) - 1.0) / (u * alpha) -
                 std::pow(b, alpha) * std::exp(c * alpha * d) / (c * alpha) +
                 std::pow(b, alpha) * std::exp(c * alpha * D) / (c * alpha));
  };
  if (ct < 1e-6) return kr * (H - H0) / std::max(st, 1e-12);  // straight up: the D -> 0 limit
  const double root = (Re + H0) * (Re + H0) * st * st + 2.0 * Re * (H - H0) + H * H - H0 * H0;
  double D =
      Re * std::asin(std::clamp(ct / (Re + H) * (std::sqrt(std::max(root, 0.0)) - (Re + H0) * st),
                                -1.0, 1.0));
  // A level ray from sea level to H = 4 would run about 261 km, so low elevations are usually
  // decided by this limit.
  D = std::min(D, 22.5);
  if (!(D > 0)) return 0.0;
  return along(D) / ct;
}

// The table is read just at 0.01 percent; p enters only through the scaling at the end. A p
// outside 0.001 to 1 returns 0 with no error.
double QoRfRainCCIR1983(double fHz, const char* region, double lat, double, double heightM,
                        double theta, double p, QoErr& err) {
  err = 0;
  if (!(p >= 0.001 && p <= 1.0)) return 0.0;
  const double phi = std::fabs(lat * kRad);
  const double C = phi < 20 ? 0.6 : phi <= 40 ? 0.6 + 0.02 * (phi - 20) : 1.0;
  // hR is the rain height above the station in km. Latitude 27 gives C = 0.74 and a bracket of
  // about 4.45, so about 3.3 for a station at sea level.
  const double hR =
      C * (5.1 - 2.15 * std::log10(1.0 + std::pow(10.0, 0.04 * (phi - 27.0)))) - heightM * 0.001;
  if (!(hR > 0)) return 0.0;  // the station is above the rain
  const double st = std::sin(theta);
  // This form stays finite at zero elevation: hR = 3.3 gives about 237 km there and about 3.3 km
  // straight up.
  const double Ls = 2.0 * hR / (std::sqrt(st * st + 2.0 * hR / 8500.0) + st);
  const double LG = Ls * std::cos(theta);
  // The factor shortens long paths to an effective length: a ground length of 22.5 km gives 0.5.
  const double r = 90.0 / (90.0 + 4.0 * LG);
  const double R001 = QoRfRainRate(1, region, 0.01, err);
  if (err) return 0.0;
  double k = 0, alpha = 0;
  QoRfSpecAttenCoeff(fHz, &k, &alpha, err);
  if (err) return 0.0;
  const double a001 = k * std::pow(R001, alpha) * r * Ls;
  // The factor is 1 at p = 0.01, about 0.39 at 0.1 and 0.13 at 1, so attenuation falls as the
  // allowed percentage grows.
  if (p <= 0.01) return a001 * std::pow(100.0 * p, -0.33);
  if (p <= 0.1) return a001 * std::pow(100.0 * p, -0.41);
  return 1.3 * a001 * std::pow(100.0 * p, -0.5);
}
