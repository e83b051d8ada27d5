// Points of a path from tables: the Ephemeris block and its binary point file, the PyxPL
// and RuvovEzav ephemeris files, the PyxPL export, available times and dead-reckoning
// states received from outside.
#include "objects/vehicles/paths/QoVeEphem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/scenario/QoScFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "platform/PxPath.h"

namespace {

constexpr char kLoadSrc[] = "QoVeLoad";
constexpr char kSaveSrc[] = "QoVeSave";
constexpr double kDeg = 0.017453292519943295;
constexpr double kNmi = 1852.0;
// States kept on a dead-reckoning track when no positive limit is given.
constexpr int32_t kDrMaxStates = 1000;

// The extra text goes out as a second post of the same code, in the place of the source name.
void Post(QoErr code, const char* src, int line, const std::string& more = {}) {
  QoErr e;
  QoUtErrorPost(code, src, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

std::string Str(const char* s) { return s ? s : ""; }

// Answers 0.0 when there is no path, no epoch or no readable date, so callers need no error
// branch.
double EpochOf(const char* objectPath) {
  if (!objectPath) return 0.0;
  QoErr e = 0;
  auto* text = reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Epoch", 0, e));
  if (e || !text) return 0.0;
  const double t = QoVeDateToEpSec(text, e);
  return e ? 0.0 : t;
}

// Takes the rest of the line, since a date has several words, and trims blanks and a carriage
// return before converting it. Text that does not convert gives 0.0.
double LineToEpSec(FILE* s) {
  std::string text = QoUtStrReadLine(s);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  size_t b = text.find_first_not_of(" \t");
  QoErr e = 0;
  const double t = QoVeDateToEpSec(b == std::string::npos ? text : text.substr(b), e);
  return e ? 0.0 : t;
}

// Tested before opening, because on some systems a folder can be opened for reading and fails only
// at the first read.
bool IsRegularFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Measures by seeking to the end and back, so the reading position is unchanged. A stream that
// cannot seek answers -1, which CountFits takes as no limit.
long BytesLeft(FILE* s) {
  const long here = std::ftell(s);
  if (here < 0 || std::fseek(s, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(s);
  std::fseek(s, here, SEEK_SET);
  return end < here ? 0 : end - here;
}

// A point of n numbers takes at least 2n bytes of text ("0 " each); a larger declared count
// cannot be in the file.
bool CountFits(FILE* s, int64_t count, int numbers, bool binary) {
  const long left = BytesLeft(s);
  if (left < 0) return true;
  // A binary point is 7 doubles, or 56 bytes: 560 bytes left allow 10 points. In text, 7 numbers
  // need 14 bytes, and the extra 1 covers a last point without its trailing blank: 13 bytes give
  // 13 / 14 + 1 = 1.
  const int64_t most = binary ? left / (7 * 8) : left / (2 * numbers) + 1;
  return count <= most;
}

// One number as fscanf's %lf reads it, by from_chars for the plain decimal words the writer
// makes (thousands of points a vehicle): white space, then the word. A word from_chars does
// not take whole (a '+', a hexadecimal number, junk after the digits) goes to strtod, which
// takes the number at its start as %lf would.
// White space as isspace sees it in the C locale, without a call per byte.
inline bool Blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads without locking the stream, so no other thread may use the same stream meanwhile. False
// means end of file or a word that does not start with a number.
bool ReadNumber(FILE* s, double& out) {
  int c;
  do c = getc_unlocked(s);
  while (c != EOF && Blank(c));
  if (c == EOF) return false;
  char word[128];
  size_t n = 0;
  while (c != EOF && !Blank(c) && n + 1 < sizeof word) {
    word[n++] = static_cast<char>(c);
    c = getc_unlocked(s);
  }
  // The character that ended the word goes back, so a reader that works by lines still finds the
  // line break.
  if (c != EOF) ungetc(c, s);
  word[n] = '\0';
  const std::from_chars_result r = std::from_chars(word, word + n, out);
  if (r.ec == std::errc() && r.ptr == word + n) return true;
  char* end = nullptr;
  // A number too large for a double also lands here: "1e999" comes back as infinity, which the
  // callers then refuse through NotFinite.
  out = std::strtod(word, &end);
  return end != word;
}

// On failure the leading entries of out may already be overwritten, so callers drop the whole
// point.
bool ReadNumbers(FILE* s, double* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!ReadNumber(s, out[i])) return false;
  return true;
}

// The point lines of the Ephemeris block: "%.16le" seven times, as printf writes them
// (to_chars with a precision gives printf's text, at a fraction of its cost).
void WritePointLines(FILE* s, const QoTVeEphem& ep) {
  std::string out;
  // A number takes at most 24 characters, as in -1.2345678901234567e-100, plus its separator: 25
  // for each of 7 numbers. The reserve stops at 4096 points, as the text is written out in pieces
  // anyway.
  out.reserve(static_cast<size_t>(std::min<int32_t>(ep.count, 4096)) * 7 * 25);
  char buf[40];
  auto put = [&](double v, char after) {
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
    out.append(buf, r.ptr);
    out += after;
  };
  for (int32_t i = 0; i < ep.count; ++i) {
    put(ep.times[i], ' ');
    for (int k = 0; k < 3; ++k) put(ep.positions[3 * i + k], ' ');
    for (int k = 0; k < 3; ++k) put(ep.velocities[3 * i + k], k == 2 ? '\n' : ' ');
    // Writes out whenever more than 65536 bytes have gathered, which keeps memory flat for long
    // tables; the rest follows after the loop.
    if (out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), s);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), s);
}

// The fields of a point, named for refusals: time, then position and velocity (or rates).
enum class Fields { kCartesian, kRadius, kAltitude };
// An index outside 0 to 6 falls back to "time" rather than reading past the table.
const char* FieldName(Fields f, int k) {
  static const char* const kNames[3][7] = {
      {"time", "x", "y", "z", "vx", "vy", "vz"},
      {"time", "latitude", "longitude", "radius", "latitude rate", "longitude rate", "radius rate"},
      {"time", "latitude", "longitude", "altitude", "latitude rate", "longitude rate",
       "altitude rate"}};
  return kNames[static_cast<int>(f)][k < 0 || k > 6 ? 0 : k];
}

// The first of n numbers that is not finite, or -1.
int NotFinite(const double* r, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(r[k])) return k;
  return -1;
}

bool FiniteState(const double* pos, const double* vel) {
  return NotFinite(pos, 3) < 0 && NotFinite(vel, 3) < 0;
}

// 17 significant digits tell any two different doubles apart, so a message about two close times
// shows how they differ.
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Why a point's time cannot follow the one before: the table is searched and interpolated by
// time, so the times must increase (equal ones only where `equalTaken`); empty when it can.
std::string TimeFault(const std::vector<double>& times, double t, bool equalTaken) {
  // The first point has nothing to follow and is accepted at whatever time it has.
  if (times.empty()) return {};
  const double last = times.back();
  if (t < last)
    return "time " + Number(t) + " is before the time " + Number(last) + " of the point above it";
  if (t == last && !equalTaken)
    return "time " + Number(t) + " repeats the time of the point above it";
  return {};
}

// A refusal of a point in one message: the file and line (or point of a binary file), the
// data keyword, the field and why.
void PostPointFault(const std::string& where, const std::string& keyword, const std::string& what) {
  Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__,
       where + ": " + keyword + ": " + what + "; the path keeps its points");
}

// The points a reader gathers before it installs them.
struct Points {
  // Parallel arrays: n times, 3n position and 3n velocity components. add keeps this by storing
  // zeros when no velocity is given, so the velocity passes can write by index.
  std::vector<double> t, p, v;
  int32_t size() const { return static_cast<int32_t>(t.size()); }
  void add(double time, const double* pos, const double* vel) {
    t.push_back(time);
    p.insert(p.end(), pos, pos + 3);
    if (vel)
      v.insert(v.end(), vel, vel + 3);
    else
      v.insert(v.end(), 3, 0.0);
  }
  // Needs at least one point. The time stays as it is, so it is meant for a point at the same
  // time; a null velocity leaves the old one.
  void replaceLast(const double* pos, const double* vel) {
    std::memcpy(&p[p.size() - 3], pos, 3 * sizeof(double));
    if (vel) std::memcpy(&v[v.size() - 3], vel, 3 * sizeof(double));
  }
};

// Velocities from consecutive positions over the time between them; the last point takes
// the one before it, a single point none.
void DifferenceVelocities(Points& pts) {
  // For times 0, 10, 20 and x of 0, 50, 150 the x velocities are 5, 10 and 10. Two points at the
  // same time give 0 instead of a division by zero.
  const int32_t n = pts.size();
  for (int32_t i = 0; i + 1 < n; ++i) {
    const double dt = pts.t[i + 1] - pts.t[i];
    for (int k = 0; k < 3; ++k)
      pts.v[3 * i + k] = dt != 0.0 ? (pts.p[3 * (i + 1) + k] - pts.p[3 * i + k]) / dt : 0.0;
  }
  if (n >= 2)
    for (int k = 0; k < 3; ++k) pts.v[3 * (n - 1) + k] = pts.v[3 * (n - 2) + k];
  else if (n == 1)
    for (int k = 0; k < 3; ++k) pts.v[k] = 0.0;
}

// Velocities as the derivative of the Lagrange interpolation of the positions.
void DeriveVelocities(Points& pts, int32_t order) {
  const int32_t n = pts.size();
  if (n < 2) {
    std::fill(pts.v.begin(), pts.v.end(), 0.0);
    return;
  }
  // An interpolation of order k needs k + 1 points, so three points bring an order of 5 down to 2.
  if (order > n - 1) order = n - 1;
  int32_t idx = 0;
  for (int32_t i = 0; i < n; ++i) {
    QoErr e = 0;
    // The index returned for one point is where the search for the next begins, which suits times
    // in increasing order.
    idx = QoAsPosVelAccInterp(pts.t[i], pts.t.data(), pts.p.data(), nullptr, nullptr, n, idx, order,
                              nullptr, &pts.v[3 * i], nullptr, e);
  }
}

// Shows the whole table as one interval, replacing the intervals that were there. With an empty
// table it returns first and the existing list stays.
void RebuildDisplay(QoTVeEphem& ep) {
  QoErr e = 0;
  if (!ep.times || ep.count <= 0) return;
  if (ep.displayIntervals)
    QoUtListClear(ep.displayIntervals, e);
  else
    ep.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  if (!ep.displayIntervals) return;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (!iv) return;
  iv->start = ep.times[0];
  iv->stop = ep.times[ep.count - 1];
  QoUtListAddEntry(iv, ep.displayIntervals, e);
}

// Installs the points in arrays of the capacity rule's size.
bool Install(QoTVePath* path, const Points& pts, QoErr& err) {
  // Allocates all three arrays before touching the path, so running out of memory leaves its old
  // points in place. The arrays are larger than the points need, by the rule of QoVeEphemCapacity.
  QoTVeEphem& ep = path->ephem;
  const int32_t n = pts.size();
  const int32_t cap = QoVeEphemCapacity(n, ep.blocking);
  auto* t = static_cast<double*>(QoMMemAlloc(cap, sizeof(double), err));
  auto* p =
      err ? nullptr
          : static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(cap), sizeof(double), err));
  auto* v =
      err ? nullptr
          : static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(cap), sizeof(double), err));
  if (err) {
    QoErr e = 0;
    QoMMemFree(t, e);
    QoMMemFree(p, e);
    return false;
  }
  if (n > 0) {
    std::memcpy(t, pts.t.data(), n * sizeof(double));
    std::memcpy(p, pts.p.data(), 3 * n * sizeof(double));
    std::memcpy(v, pts.v.data(), 3 * n * sizeof(double));
  }
  // The path takes over the arrays. The capacity is written after this call because the call is
  // told just the number of points, not the larger size allocated.
  QoVePathInstallEphem(path, n, t, p, v, err);
  ep.capacity = cap;
  return !err;
}

void WarnShort(const std::string& where, int64_t declared, int32_t read) {
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
              "%s declares %lld ephemeris points but holds %d; the %d points read are kept.",
              where.c_str(), static_cast<long long>(declared), read, read);
}

// A file name of an ephemeris-file argument: a relative name is taken in the argument's
// folder (the folder of the vehicle file that names it), never in the working folder.
std::string ArgFile(const QoTVeEphemFileArg* arg) {
  std::string name = pyx::platform::toNative(Str(arg->name));
  if (name.empty() || name[0] == '/') return name;
  std::string dir = pyx::platform::toNative(Str(arg->dir));
  if (dir.empty()) return name;
  if (dir.back() != '/') dir += '/';
  return dir + name;
}

// Opens an ephemeris file of the argument; 4001 posted naming it when it is not a regular
// file or cannot be opened.
FILE* OpenEphemFile(const QoTVeEphemFileArg* arg, std::string& file, QoErr& err) {
  // Filled in before the file is opened, so the caller has the full name for its messages even
  // when this fails.
  file = ArgFile(arg);
  FILE* f = IsRegularFile(file) ? pyx::platform::openFile(file, "rb") : nullptr;
  if (!f) {
    Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__, file);
    err = QO_VE_ERR_FILE;
  }
  return f;
}

// The vehicle and the opened file of a "Load...Ephem" handler; null (4000 or 4001 posted)
// when either is missing.
FILE* OpenHandlerFile(QoWord data, QoWord arg, QoTVehicle*& veh, std::string& file, QoErr& err) {
  // Resets err and casts the two message words. On null the caller has nothing to close and just
  // returns.
  err = 0;
  veh = reinterpret_cast<QoTVehicle*>(data);
  const auto* fa = reinterpret_cast<const QoTVeEphemFileArg*>(arg);
  if (!veh || !fa || !fa->name) {
    Post(QO_VE_ERR_NULL, kLoadSrc, __LINE__);
    err = QO_VE_ERR_NULL;
    return nullptr;
  }
  return OpenEphemFile(fa, file, err);
}

// The formats that have a reader; the word is compared without regard to case.
const char* KnownFormat(const std::string& word) {
  // Answers the spelling of this table, not the word from the file, because the name becomes part
  // of a message: "pyxpl" gives "PyxPL" and so "LoadPyxPLEphem".
  static const char* const kFormats[] = {"PyxPL", "RuvovEzav", "GtArc"};
  const std::string u = QoDbUpper(word);
  for (const char* f : kFormats)
    if (QoDbUpper(f) == u) return f;
  return nullptr;
}

// EXTERNALEPHEM of the Ephemeris block: the path takes its points from an external file.
void ExternalEphem(FILE* s, QoTVehicle* veh, const QoTVeLoadContext& ctx) {
  const std::string line = QoUtStrReadLine(s);
  std::vector<std::string> words;
  size_t i = 0;
  // Collects the format and the file name and ignores whatever follows on the line. A word that
  // ends the line sets i to npos, and the next search then ends the loop.
  while (words.size() < 2) {
    i = line.find_first_not_of(" \t\r\n", i);
    if (i == std::string::npos) break;
    size_t j = line.find_first_of(" \t\r\n", i);
    words.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
    i = j;
  }
  if (words.size() < 2) return;
  const char* format = KnownFormat(words[0]);
  if (!format) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "%s: external ephemeris format \"%s\" is not known (PyxPL, RuvovEzav or GtArc); "
                "%s was not read.",
                ctx.objectPath.c_str(), words[0].c_str(), words[1].c_str());
    return;
  }
  std::string name = words[1];
  // The dot is looked for after the last slash of either kind, so a dot in a folder name does not
  // count: "data.d/arc" becomes "data.d/arc.e".
  const size_t cut = name.find_last_of("\\/");
  if (name.find('.', cut == std::string::npos ? 0 : cut + 1) == std::string::npos) name += ".e";
  QoTVePath& p = veh->path;
  QoErr e = 0;
  if (!p.ephem.cb) p.ephem.cb = QoAsDefaultBody(e);
  auto* rec = new (std::nothrow) QoTVeExtEphem();
  if (!rec) return;
  rec->format = format;
  // The record keeps the resolved name for later propagation, while the message below carries the
  // name as written together with the folder of the vehicle file, which ArgFile joins.
  rec->fileName = QoVeResolveFileName(name.c_str());
  // Hands the record to the path before the load, so the path is already an external one when the
  // points arrive.
  QoVePathSetProp(&p, QO_VE_PATH_ORBIT, "PyxExternal", rec, 1, e);
  const std::string msg = std::string("Load") + format + "Ephem";
  QoTVeEphemFileArg arg{ctx.dir.c_str(), name.c_str()};
  // A local code: a file that cannot be loaded does not fail the block that names it.
  QoErr le = 0;
  ExecFirst(ctx.objectPath.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&arg), le);
}

// One data keyword of the Ephemeris block: reads `declared` points of its form.
enum Form { kFixed, kInertial, kSpherical };

}  // namespace

// The result is a multiple of the blocking factor and greater than count, so one slot at least is
// free. With a factor of 20, 0 gives 20, 40 gives 60 and 45 gives 60.
int32_t QoVeEphemCapacity(int32_t count, int32_t blocking) {
  if (blocking < 1) blocking = 20;
  if (count < 0) count = 0;
  return (count / blocking + 1) * blocking;
}

// Reads the block word by word and gathers points when a data keyword comes up, so the count, the
// epoch and the binary file name must stand before that keyword. The points are installed once,
// after the block has ended. The answer is 0 in each case; err tells the outcome.
QoWord QoVeLoadEphemBlock(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  const auto* req = reinterpret_cast<const QoTLoadRequest*>(data);
  const QoTVeLoadContext& ctx = QoVeLoadContext();
  if (!s || !req || ctx.objectPath.empty()) {
    Post(QO_VE_ERR_NULL, kLoadSrc, __LINE__);
    err = QO_VE_ERR_NULL;
    return 0;
  }
  QoErr e = 0;
  // The vehicle comes from the load context's object path; the request in data is merely checked
  // for null.
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(ctx.objectPath.c_str(), e));
  if (!veh) {
    Post(QO_VE_ERR_NULL, kLoadSrc, __LINE__, ctx.objectPath);
    err = QO_VE_ERR_NULL;
    return 0;
  }
  QoTVePath& path = veh->path;
  QoTVeEphem& ep = path.ephem;
  const double epoch = EpochOf(ctx.objectPath.c_str());
  // Added to each time in the file: the file's epoch less the scenario's. A file written for an
  // epoch 3600 s later than the present one has 3600 added to its times.
  double offset = 0.0;
  int64_t declared = 0;
  bool read = false, refused = false;
  Form form = kFixed;
  FILE* bin = nullptr;
  std::string binName;
  Points pts;
  QoVeReadBlock(s, {"EPHEMERIS"}, [&](const std::string& w) {
    if (w == "BINARYFILENAME") {
      std::string name = QoVeReadWord(s);
      // Cuts at ".vb" and puts it back, so "sat1" and "sat1.vb" name the same file.
      const size_t vb = name.find(".vb");
      if (vb != std::string::npos) name.resize(vb);
      binName = QoVeResolveFileName((name + ".vb").c_str());
      // A second BinaryFileName replaces the first, whose stream would otherwise stay open.
      if (bin) std::fclose(bin);
      bin = IsRegularFile(binName) ? pyx::platform::openFile(binName, "rb") : nullptr;
      if (!bin) {
        Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__, binName);
        err = QO_VE_ERR_FILE;
      }
    } else if (w == "EXTERNALEPHEM") {
      ExternalEphem(s, veh, ctx);
    } else if (w == "NUMBEROFEPHEMERISPOINTS") {
      int32_t n = 0;
      if (std::fscanf(s, "%d", &n) == 1) declared = n;
    } else if (w == "BLOCKINGFACTOR") {
      int32_t b = ep.blocking;
      if (std::fscanf(s, "%d", &b) == 1) {
        // A factor below 1 could not size a block of points, so the present one is kept with a
        // warning.
        if (b < 1)
          QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                      "%s: BlockingFactor %d is below 1; %d is kept.", ctx.objectPath.c_str(), b,
                      ep.blocking);
        else
          ep.blocking = b;
      }
    } else if (w == "SCENARIOEPOCH") {
      offset = LineToEpSec(s) - epoch;
    } else if (w.compare(0, 22, "EPHEMERISECFTIMEPOSVEL") == 0 ||
               w.compare(0, 22, "EPHEMERISECITIMEPOSVEL") == 0 ||
               w.compare(0, 22, "EPHEMERISLLRTIMEPOSVEL") == 0) {
      if (w == "EPHEMERISECFTIMEPOSVEL")
        form = kFixed;
      else if (w == "EPHEMERISECITIMEPOSVEL")
        form = kInertial;
      else if (w == "EPHEMERISLLRTIMEPOSVEL")
        form = kSpherical;
      // Leaves just this keyword's handler; the block goes on with its next word.
      if (declared <= 0) return;
      const bool binary = bin != nullptr;
      // Compares the declared count with the bytes left before any point is read, so a wrong count
      // is refused at once instead of being found out at the end of the file.
      if (!CountFits(binary ? bin : s, declared, 7, binary)) {
        Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__,
             ctx.objectPath + ": NumberOfEphemerisPoints " + std::to_string(declared) +
                 " is more than " + (binary ? binName : std::string("the vehicle file")) +
                 " can hold; its points were not read.");
        err = QO_VE_ERR_FILE;
        if (bin) std::fclose(bin), bin = nullptr;
        return;
      }
      // A later data keyword starts over, so the last one in the block decides the points.
      pts = Points{};
      read = true;
      const Fields names = form == kSpherical ? Fields::kRadius : Fields::kCartesian;
      // Reports and marks the refusal, but the caller must still leave its loop. A binary file has
      // no lines, so its place is given as a point number counted from 1.
      auto refuse = [&](int64_t i, const std::string& what) {
        const std::string where =
            binary ? binName + ": point " + std::to_string(i + 1) : QoDbStreamPlace(s);
        PostPointFault(where, w, what);
        err = QO_VE_ERR_FILE;
        refused = true;
      };
      for (int64_t i = 0; i < declared && !refused; ++i) {
        double r[7];
        if (binary) {
          // Running out of data is not a refusal: the loop ends and the points read so far are
          // kept with a warning.
          if (std::fread(r, sizeof(double), 7, bin) != 7) break;
        } else if (!ReadNumbers(s, r, 7)) {
          break;
        }
        if (const int k = NotFinite(r, 7); k >= 0) {
          refuse(i,
                 std::string(FieldName(names, k)) + " " + Number(r[k]) + " is not a finite number");
          break;
        }
        double pos[3], vel[3];
        const double t = r[0] + offset;
        // a point at the time of the one before replaces it, as in the ephemeris file (a
        // path propagated in segments repeats the time of each boundary)
        if (const std::string why = TimeFault(pts.t, t, true); !why.empty()) {
          refuse(i, why);
          break;
        }
        QoErr ce = 0;
        if (form == kFixed) {
          std::memcpy(pos, r + 1, sizeof pos);
          std::memcpy(vel, r + 4, sizeof vel);
        } else if (form == kInertial) {
          // The point's own shifted time is used, because the turn between the inertial and the
          // body-fixed frame depends on it.
          QoAsCbInertialToFixed1Pt(ep.cb ? ep.cb : QoAsDefaultBody(ce), r + 1, r + 4, t, pos, vel,
                                   ce);
        } else {
          // Angles and their rates are in degrees in the file and become radians here; the radius
          // and its rate pass unchanged.
          const double sph[3] = {r[1] * kDeg, r[2] * kDeg, r[3]};
          const double rt[3] = {r[4] * kDeg, r[5] * kDeg, r[6]};
          QoAsSphericalToCart(sph, rt, pos, vel, ce);
        }
        // Tested again after the conversion, since finite input can still give an infinite or
        // undefined state.
        if (!FiniteState(pos, vel)) {
          refuse(i, "the point at time " + Number(t) + " gives no finite state");
          break;
        }
        if (pts.size() > 0 && pts.t.back() == t)
          pts.replaceLast(pos, vel);
        else
          pts.add(t, pos, vel);
      }
      // One bad point drops them all, and as nothing is installed after a refusal the path keeps
      // what it had.
      if (refused)
        pts = Points{};
      else if (pts.size() < declared)
        WarnShort(ctx.objectPath + " (Ephemeris block)", declared, pts.size());
      // The binary file serves one data keyword. A further one reads text from the vehicle file
      // unless it is given its own BinaryFileName.
      if (bin) std::fclose(bin), bin = nullptr;
    }
  });
  if (bin) std::fclose(bin);
  if (read && !refused) {
    QoErr ie = 0;
    Install(&path, pts, ie);
    RebuildDisplay(ep);
    // This flag keeps QoVeSaveEphemBlock from writing the points back into the vehicle file.
    if (path.propName && std::strcmp(path.propName, "UnknownProp") == 0) ep.fileEphem = 1;
  }
  // Gives a path without an available interval the span of its table or, lacking points, the
  // answer to "GetInterval". An interval already present is left alone.
  if (!ep.available) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (iv && ep.times && ep.count > 0) {
      iv->start = ep.times[0];
      iv->stop = ep.times[ep.count - 1];
    } else if (iv) {
      auto* si = reinterpret_cast<const QoTUtInterval*>(
          ExecFirst(ctx.objectPath.c_str(), QO_UPLOCAL, "GetInterval", 0, e));
      if (si) {
        iv->start = si->start;
        iv->stop = si->stop;
      }
    }
    ep.available = iv;
  }
  return 0;
}

// ---- PyxPL

namespace {

// How the numbers of a point line are to be read. Names ending in Pos carry no velocities, and Xyz
// stands for the Ephemeris keyword, which brings its own count.
enum class PlForm { Fixed, Inertial, InSystem, Llr, LlrPos, Lla, LlaPos, GeoLlr, GeoLlrPos, Xyz };

struct PlKeyword {
  const char* word;
  PlForm form;
};
// Words are in upper case because the block reader's words are compared with them as they stand.
// The Ephemeris keyword is missing here because it has a branch of its own.
constexpr PlKeyword kPlForms[] = {
    {"EPHEMERISTIMEPOSVEL", PlForm::InSystem},
    {"EPHEMERISECFTIMEPOSVEL", PlForm::Fixed},
    {"EPHEMERISECITIMEPOSVEL", PlForm::Inertial},
    {"EPHEMERISLLRTIMEPOSVEL", PlForm::Llr},
    {"EPHEMERISLLATIMEPOSVEL", PlForm::Lla},
    {"EPHEMERISLLATIMEPOS", PlForm::LlaPos},
    {"EPHEMERISLLRTIMEPOS", PlForm::LlrPos},
    {"EPHEMERISGEODETICLLRTIMEPOSVEL", PlForm::GeoLlr},
    {"EPHEMERISGEODETICLLRTIMEPOS", PlForm::GeoLlrPos},
};

// Also decides the numbers per line: 7 with velocities, 4 without.
bool HasVelocity(PlForm f) {
  return f != PlForm::LlrPos && f != PlForm::LlaPos && f != PlForm::GeoLlrPos && f != PlForm::Xyz;
}

// A planetodetic latitude, longitude and distance from the centre with their rates, as a
// body-fixed state: the altitude rate is found by matching the distance rate.
void GeodeticLlr(QoTAsCentBody* cb, const double* r, double* pos, double* vel) {
  QoErr e = 0;
  const double lat = r[1] * kDeg, lon = r[2] * kDeg;
  // The body's conversions work from altitude, so the distance from the centre is first turned
  // into the altitude at this latitude and longitude.
  const double alt = QoAsCbAltOfRadius(cb, lat, lon, r[3], e);
  double lla[3] = {lat, lon, alt};
  double p0[3];
  QoAsCb1PtLLAToCart(cb, lla, nullptr, p0, nullptr, e);
  const double norm = std::sqrt(p0[0] * p0[0] + p0[1] * p0[1] + p0[2] * p0[2]);
  const double u[3] = {p0[0] / norm, p0[1] / norm, p0[2] / norm};
  // n is the local vertical and u the direction from the centre; k, the cosine between them, is
  // how much the distance grows per unit of altitude. On a sphere both directions agree and k is
  // 1.
  const double n[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const double k = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
  double rates[3] = {r[4] * kDeg, r[5] * kDeg, k * r[6]};
  // Each pass compares the wanted distance rate with the one the present altitude rate gives, and
  // corrects by k times the difference. That leaves about 1 - k * k of the error: with k = 0.99
  // some 2 percent remains after a pass. The loop stops below 1e-10 or after 100 passes.
  for (int i = 0; i < 100; ++i) {
    double llr[3], llrRates[3];
    QoAsCb1PtLLAToLLR(cb, lla, rates, llr, llrRates, e);
    const double d = r[6] - llrRates[2];
    rates[2] += d * k;
    if (std::fabs(d) < 1e-10) break;
  }
  QoAsCb1PtLLAToCart(cb, lla, rates, pos, vel, e);
}

}  // namespace

// Reads the version line, then the Ephemeris block, and converts each point to a body-fixed state.
// Points gather in pts and reach the path after the file is closed, so a refused file leaves the
// old ones. The answer is the vehicle data in each case; err tells the outcome.
QoWord QoVeLoadPyxPLEphem(const char* objectPath, QoWord data, QoWord arg, QoErr& err) {
  QoTVehicle* veh = nullptr;
  std::string file;
  FILE* f = OpenHandlerFile(data, arg, veh, file, err);
  if (!f) return data;
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    std::fclose(f);
    Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__, file);
    err = QO_VE_ERR_FILE;
    return data;
  }
  QoTVePath& path = veh->path;
  QoTVeEphem& ep = path.ephem;
  QoErr e = 0;
  // The conversions need a body even if the file names none. A CentralBody keyword replaces it for
  // the points that follow, so it has to stand before them.
  if (!ep.cb) ep.cb = QoAsDefaultBody(e);
  const double epoch = EpochOf(objectPath);
  double offset = 0.0, csEpoch = 0.0;
  int32_t order = 5;
  std::string coordSys;
  int64_t declared = 0;
  bool read = false, failed = false, derive = false;
  Points pts;
  std::string keyword;
  // Reads count points of one form into pts. A refusal sets failed and returns, while a file that
  // simply ends early keeps what was read.
  auto readPoints = [&](PlForm form, int64_t count) {
    const int nums = form == PlForm::Xyz || !HasVelocity(form) ? 4 : 7;
    const Fields names = form == PlForm::Llr || form == PlForm::LlrPos || form == PlForm::GeoLlr ||
                                 form == PlForm::GeoLlrPos
                             ? Fields::kRadius
                         : form == PlForm::Lla || form == PlForm::LlaPos ? Fields::kAltitude
                                                                         : Fields::kCartesian;
    auto refuse = [&](const std::string& what) {
      PostPointFault(QoDbStreamPlace(f), keyword, what);
      failed = true;
    };
    if (!CountFits(f, count, nums, false)) {
      Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__,
           file + ": " + std::to_string(count) +
               " ephemeris points declared, more than the file holds.");
      failed = true;
      return;
    }
    // Fixed is used when the file names no system or the body has none of that name.
    int32_t csCode = QO_AS_CS_FIXED;
    bool settable = false;
    if (form == PlForm::InSystem && !coordSys.empty()) {
      QoErr le = 0;
      QoTList* list = QoAsCbGetCoordSysList(ep.cb, le);
      const int32_t n = list ? QoUtListNumEntries(list, le) : 0;
      for (int32_t i = 1; i <= n; ++i) {
        auto* cs = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(i, list, le));
        if (cs && cs->name && QoDbUpper(cs->name) == coordSys) {
          csCode = cs->code;
          settable = cs->epochSettable != 0;
          break;
        }
      }
    }
    pts = Points{};
    read = true;
    // The velocities are derived after the whole block has been read, so InterpolationOrder may
    // stand before or after the points. The Xyz form is left out because its velocities are
    // differenced at the end of this function.
    derive = form != PlForm::Xyz && !HasVelocity(form);
    for (int64_t i = 0; i < count; ++i) {
      // With four numbers on a line the rates stay 0, so the conversions below can build their
      // rate arrays without a test.
      double r[7] = {0, 0, 0, 0, 0, 0, 0};
      if (!ReadNumbers(f, r, nums)) break;
      if (const int k = NotFinite(r, nums); k >= 0)
        return refuse(std::string(FieldName(names, k)) + " " + Number(r[k]) +
                      " is not a finite number");
      const double t = r[0] + offset;
      // a point at the time of the one before replaces it, but for the Ephemeris form
      if (const std::string why = TimeFault(pts.t, t, form != PlForm::Xyz); !why.empty())
        return refuse(why);
      double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
      QoErr ce = 0;
      switch (form) {
        case PlForm::Fixed:
          std::memcpy(pos, r + 1, sizeof pos);
          std::memcpy(vel, r + 4, sizeof vel);
          break;
        case PlForm::Inertial:
          QoAsCbInertialToFixed1Pt(ep.cb, r + 1, r + 4, t, pos, vel, ce);
          break;
        // A system whose epoch can be set is taken at CoordinateSystemEpoch, others at the point's
        // own time.
        case PlForm::InSystem:
          // one body: its own systems, the Fixed one taken at the point's time
          QoAsCbConvCoordSys(ep.cb, csCode, settable ? csEpoch : t, r + 1, r + 4, QO_AS_CS_FIXED, t,
                             pos, vel, ce);
          break;
        case PlForm::Llr:
        case PlForm::LlrPos: {
          const double sph[3] = {r[1] * kDeg, r[2] * kDeg, r[3]};
          const double rt[3] = {r[4] * kDeg, r[5] * kDeg, r[6]};
          // The rates and the velocity are passed as null together for the position form, and vel
          // keeps its zeros.
          QoAsSphericalToCart(sph, form == PlForm::Llr ? rt : nullptr, pos,
                              form == PlForm::Llr ? vel : nullptr, ce);
          break;
        }
        case PlForm::Lla:
        case PlForm::LlaPos: {
          const double lla[3] = {r[1] * kDeg, r[2] * kDeg, r[3]};
          const double rt[3] = {r[4] * kDeg, r[5] * kDeg, r[6]};
          QoAsCb1PtLLAToCart(ep.cb, lla, form == PlForm::Lla ? rt : nullptr, pos,
                             form == PlForm::Lla ? vel : nullptr, ce);
          break;
        }
        case PlForm::GeoLlr:
          GeodeticLlr(ep.cb, r, pos, vel);
          break;
        case PlForm::GeoLlrPos: {
          const double lat = r[1] * kDeg, lon = r[2] * kDeg;
          // As in GeodeticLlr, the distance must become an altitude first; there are no rates to
          // match here.
          const double lla[3] = {lat, lon, QoAsCbAltOfRadius(ep.cb, lat, lon, r[3], ce)};
          QoAsCb1PtLLAToCart(ep.cb, lla, nullptr, pos, nullptr, ce);
          break;
        }
        case PlForm::Xyz:
          std::memcpy(pos, r + 1, sizeof pos);
          break;
      }
      if (!FiniteState(pos, vel))
        return refuse("the point at time " + Number(t) + " gives no finite state");
      // a point at the time of the one before takes its place
      if (form != PlForm::Xyz && pts.size() > 0 && pts.t.back() == t)
        pts.replaceLast(pos, vel);
      else
        pts.add(t, pos, vel);
    }
    // Needs all the points, as each velocity comes from the point after it.
    if (form == PlForm::Xyz) DifferenceVelocities(pts);
  };
  QoVeReadBlock(f, {"EPHEMERIS"}, [&](const std::string& w) {
    // After a refusal the words are still read to the end of the block but no longer acted on, so
    // a later keyword cannot put new points in place.
    if (failed) return;
    // Takes the block's name off the stream. In "BEGIN Ephemeris" the name would otherwise be met
    // as the EPHEMERIS data keyword.
    if (w == "BEGIN") {
      QoVeReadWord(f);
    } else if (w == "NUMBEROFEPHEMERISPOINTS") {
      int32_t n = 0;
      if (std::fscanf(f, "%d", &n) == 1) declared = n;
    } else if (w == "SCENARIOEPOCH") {
      offset = LineToEpSec(f) - epoch;
    } else if (w == "COORDINATESYSTEMEPOCH") {
      csEpoch = LineToEpSec(f);
    } else if (w == "COORDINATESYSTEM") {
      coordSys = QoVeReadUpperWord(f);
    } else if (w == "CENTRALBODY") {
      const std::string name = QoVeReadWord(f);
      QoErr ce = 0;
      // An unknown body is reported but does not stop the load; the points are then converted with
      // the body the path already has.
      QoTAsCentBody* cb = QoAsCbFind(name.c_str(), ce);
      if (cb) {
        ep.cb = cb;
      } else {
        QoErr pe;
        QoUtErrorPost(QO_VE_ERR_NO_BODY, kLoadSrc, __LINE__, 0, pe);
        QoUtErrorPost(QO_VE_ERR_NO_BODY, "Unknown central body", 0, 0, pe);
        QoUtErrorPost(QO_VE_ERR_NO_BODY, name.c_str(), 0, 0, pe);
      }
    } else if (w == "INTERPOLATIONORDER") {
      int32_t o = order;
      // Orders below 1 and words that are not numbers leave the order as it was.
      if (std::fscanf(f, "%d", &o) == 1 && o >= 1) order = o;
    } else if (w == "EPHEMERIS") {
      int32_t n = 0;
      // This keyword carries its count on the same line, and it overrides an earlier
      // NumberOfEphemerisPoints.
      if (std::fscanf(f, "%d", &n) == 1 && n > 0) {
        declared = n;
        keyword = w;
        readPoints(PlForm::Xyz, n);
      }
    } else {
      for (const PlKeyword& k : kPlForms)
        if (w == k.word) {
          keyword = w;
          // Without a positive count before it, the keyword is passed over.
          if (declared > 0) readPoints(k.form, declared);
          break;
        }
    }
  });
  std::fclose(f);
  if (failed) {
    err = QO_VE_ERR_FILE;
    return data;
  }
  if (read && pts.size() < declared) WarnShort(file, declared, pts.size());
  if (derive) DeriveVelocities(pts, order);
  QoErr ie = 0;
  // A file without a data section still empties a path that had points, so no points from an
  // earlier source remain.
  if (read || ep.count != 0) Install(&path, pts, ie);
  ep.fileEphem = 1;
  RebuildDisplay(ep);
  return data;
}

// Points are time, latitude, longitude and altitude, with times taken as written, without an epoch
// shift. They must strictly increase, unlike in most PyxPL forms, and velocities come from
// differences.
QoWord QoVeLoadRuvovEzavEphem(const char*, QoWord data, QoWord arg, QoErr& err) {
  QoTVehicle* veh = nullptr;
  std::string file;
  FILE* f = OpenHandlerFile(data, arg, veh, file, err);
  if (!f) return data;
  QoTVePath& path = veh->path;
  Points pts;
  bool read = false, failed = false;
  int64_t declared = 0;
  QoVeReadBlock(f, {"EPHEMERIS"}, [&](const std::string& w) {
    if (failed || w != "EPHEMERIS") return;
    int32_t n = 0;
    // The word also occurs as the block's name, with no number after it; such an occurrence is
    // passed over here.
    if (std::fscanf(f, "%d", &n) != 1 || n <= 0) return;
    declared = n;
    if (!CountFits(f, n, 4, false)) {
      Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__,
           file + ": " + std::to_string(n) +
               " ephemeris points declared, more than the file holds.");
      failed = true;
      return;
    }
    read = true;
    pts = Points{};
    for (int32_t i = 0; i < n; ++i) {
      double r[4];
      if (!ReadNumbers(f, r, 4)) break;
      std::string why;
      if (const int k = NotFinite(r, 4); k >= 0)
        why = std::string(FieldName(Fields::kAltitude, k)) + " " + Number(r[k]) +
              " is not a finite number";
      else
        why = TimeFault(pts.t, r[0], false);
      // Degrees become radians and nautical miles become metres: 10 gives 18520.
      const double lla[3] = {r[1] * kDeg, r[2] * kDeg, r[3] * kNmi};
      double pos[3] = {0, 0, 0};
      // FiniteState checks a position and a velocity; zeros stand in for the velocity, which is
      // not known yet.
      const double still[3] = {0, 0, 0};
      QoErr ce = 0;
      // Skipped when the line is already refused, so the first reason found is the one reported.
      if (why.empty()) QoAsLLAToCartDefault(lla, nullptr, pos, nullptr, ce);
      if (why.empty() && !FiniteState(pos, still))
        why = "the point at time " + Number(r[0]) + " gives no finite state";
      if (!why.empty()) {
        PostPointFault(QoDbStreamPlace(f), w, why);
        failed = true;
        return;
      }
      pts.add(r[0], pos, nullptr);
    }
    DifferenceVelocities(pts);
  });
  std::fclose(f);
  if (failed) {
    err = QO_VE_ERR_FILE;
    return data;
  }
  if (read && pts.size() < declared) WarnShort(file, declared, pts.size());
  QoErr ie = 0;
  // Without a data section the path keeps its points, though it is still marked as taking them
  // from a file.
  if (read) Install(&path, pts, ie);
  path.ephem.fileEphem = 1;
  RebuildDisplay(path.ephem);
  return data;
}

// ---- writing

bool QoVeEphemBlockWanted(const char* objectPath, const QoTVehicle* veh,
                          const QoTDbSaveRequest* req) {
  if (!veh || !req || req->word3 || req->noChildren) return false;
  const char* prop = veh->path.propName;
  if (!prop || std::strcmp(prop, "ExternalMSGP4") == 0) return false;
  QoErr e = 0;
  auto* prefs = reinterpret_cast<const QoTScSavePrefs*>(
      objectPath ? ExecFirst(objectPath, QO_UP, "GetSavePrefs", 0, e) : 0);
  // Saving is the default: the points are left out just when the preferences were answered and say
  // so.
  return e || !prefs || prefs->saveEphemeris;
}

void QoVeSaveEphemBlock(FILE* s, QoTVePath* path, QoTVehicle* veh, const char* objectPath,
                        const char* dir, QoErr& err) {
  err = 0;
  QoErr e = 0;
  bool binary = false;
  if (objectPath) {
    auto* prefs = reinterpret_cast<const QoTScSavePrefs*>(
        ExecFirst(objectPath, QO_UPLOCAL, "GetSavePrefs", 0, e));
    binary = !e && prefs && prefs->saveBinary;
  }
  if (!s || !path || !veh) {
    Post(QO_VE_ERR_NULL, kSaveSrc, __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  e = 0;
  const std::string name = objectPath ? Str(QoUtGetInstName(objectPath, e)) : "";
  const QoTVeEphem& ep = path->ephem;
  // Points that came from a file are not written again. The block itself still goes out, with its
  // blocking factor.
  const bool points = !ep.fileEphem && ep.positions && ep.velocities && ep.times && ep.count > 0;
  std::fprintf(s, "\nBEGIN Ephemeris\n");
  bool binOk = false;
  if (binary && points) {
    std::string vb = Str(dir);
    if (!vb.empty() && vb.back() != '/') vb += '/';
    vb = pyx::platform::toNative(vb + name + ".vb");
    QoErr se = 0;
    QoDbSaveFile(
        vb.c_str(),
        [&](FILE* bf, QoErr&) {
          for (int32_t i = 0; i < ep.count; ++i) {
            // The layout the loader reads back: seven doubles in the machine's own byte order, 56
            // bytes a point, with no header.
            const double r[7] = {ep.times[i],
                                 ep.positions[3 * i],
                                 ep.positions[3 * i + 1],
                                 ep.positions[3 * i + 2],
                                 ep.velocities[3 * i],
                                 ep.velocities[3 * i + 1],
                                 ep.velocities[3 * i + 2]};
            std::fwrite(r, sizeof(double), 7, bf);
          }
        },
        se);
    if (se) {
      Post(QO_VE_ERR_FILE, kSaveSrc, __LINE__, vb);
      err = QO_VE_ERR_FILE;
    } else {
      binOk = true;
      // Written ahead of the data keyword, because the loader opens the file here and takes the
      // points from it when that keyword comes.
      std::fprintf(s, "\nBinaryFileName\t\t%s%s\n", name.c_str(), ".vb");
    }
  }
  std::fprintf(s, "\nBlockingFactor\t\t%d\n", ep.blocking);
  // If the binary file was wanted but could not be written, neither count nor points follow and
  // err carries the failure.
  if (points && (!binary || binOk)) {
    std::fprintf(s, "\nNumberOfEphemerisPoints\t\t%d\n", ep.count);
    QoErr de = 0;
    auto* epoch =
        objectPath
            ? reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Epoch", 0, de))
            : nullptr;
    std::fprintf(s, "\nScenarioEpoch\t\t%s\n", epoch && !de ? epoch : "");
    std::fprintf(s, "\nEphemerisEcfTimePosVel\n\n");
    // In the binary case the keyword above stands alone; it is what makes the loader read the
    // points from the .vb file.
    if (!binOk) WritePointLines(s, ep);
  }
  std::fprintf(s, "\nEND Ephemeris\n");
}

void QoVeWriteEphemFile(const char* objectPath, QoTVehicle* veh, const char* fileName, QoErr& err) {
  err = 0;
  if (!veh || !fileName || !*fileName) {
    Post(QO_VE_ERR_NULL, kSaveSrc, __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  std::string full = pyx::platform::toNative(fileName);
  std::string dir;
  const size_t cut = full.find_last_of('/');
  // A bare file name goes to the folder that "Database" answers; with no answer the name is used
  // as it is.
  if (cut == std::string::npos) {
    QoErr e = 0;
    auto* db =
        objectPath
            ? reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Database", 0, e))
            : nullptr;
    dir = db && !e ? pyx::platform::toNative(db) : std::string();
    if (!dir.empty()) full = dir + (dir.back() == '/' ? "" : "/") + full;
  } else {
    dir = full.substr(0, cut);
  }
  QoTVeEphem& ep = veh->path.ephem;
  const int32_t keep = ep.fileEphem;
  QoErr se = 0;
  QoDbSaveFile(
      full.c_str(),
      [&](FILE* f, QoErr&) {
        QoErr we = 0;
        // The version line comes first because QoVeLoadPyxPLEphem reads it before looking for the
        // block.
        QoDbVersionWrite(f, we);
        ep.fileEphem = 0;
        // the export holds its points as text, whatever the binary save setting
        const QoTVeEphem& cep = ep;
        std::fprintf(f, "\nBEGIN Ephemeris\n");
        std::fprintf(f, "\nBlockingFactor\t\t%d\n", cep.blocking);
        // Unlike the block in the vehicle file, the export does not test fileEphem, so points that
        // were loaded from a file are written too.
        if (cep.times && cep.positions && cep.velocities && cep.count > 0) {
          std::fprintf(f, "\nNumberOfEphemerisPoints\t\t%d\n", cep.count);
          QoErr de = 0;
          auto* epoch =
              objectPath
                  ? reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Epoch", 0, de))
                  : nullptr;
          std::fprintf(f, "\nScenarioEpoch\t\t%s\n", epoch && !de ? epoch : "");
          std::fprintf(f, "\nEphemerisEcfTimePosVel\n\n");
          WritePointLines(f, cep);
        }
        std::fprintf(f, "\nEND Ephemeris\n");
        ep.fileEphem = keep;
      },
      se);
  ep.fileEphem = keep;
  if (se) {
    Post(QO_VE_ERR_FILE, kSaveSrc, __LINE__, Str(fileName));
    err = QO_VE_ERR_FILE;
  }
}

// ---- available times, dead-reckoning states, external rows

QoWord QoVeAvailableTimes(const char*, QoWord data, QoWord, QoErr& err) {
  // Answers a new sorted list of closed intervals. Dead-reckoning paths take theirs from the
  // segments, others from the held spans or the ends of the table; a long-term path with points
  // gets an empty list.
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) {
    Post(QO_VE_ERR_NULL, "QoVeh", __LINE__);
    err = QO_VE_ERR_NULL;
    return 0;
  }
  QoTVePath& p = veh->path;
  if (p.kind == QO_VE_PATH_DEADRECKON)
    return reinterpret_cast<QoWord>(QoVeDeadReckonAvailTimes(&p, veh, nullptr, err));
  const QoTVeEphem& ep = p.ephem;
  // a path without points answers no list (4008): the access search then fails on its
  // missing states instead of finding an empty span and reporting no access as success
  if (!ep.times || ep.count < 1) return err = QO_VE_ERR_NO_POINTS, 0;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!out) return 0;
  if (ep.held && ep.held->count > 0 && p.kind != QO_VE_PATH_LONGTERM) {
    // a path made over several spans is available in each of them, not between
    for (int32_t i = 0; i < ep.held->count; ++i) {
      auto* iv = QoMMemNew<QoTUtInterval>(err);
      if (!iv) break;
      *iv = *static_cast<const QoTUtInterval*>(ep.held->entries[i]);
      // The copy is member by member, so extra would point to what the held interval refers to; it
      // is cleared so that the two do not share it.
      iv->extra = nullptr;
      iv->kind = QO_INTERVAL_CLOSED;
      QoUtListAddEntry(iv, out, err);
    }
  } else if (ep.times && ep.count > 0 && p.kind != QO_VE_PATH_LONGTERM) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    if (iv) {
      iv->start = ep.times[0];
      iv->stop = ep.times[ep.count - 1];
      iv->kind = QO_INTERVAL_CLOSED;
      QoUtListAddEntry(iv, out, err);
    }
  }
  return reinterpret_cast<QoWord>(out);
}

namespace {

// The element set a dead-reckoning path propagates from: the first of its list.
QoTVeDeadReckon* DrSet(QoTVePath* path) {
  QoErr e = 0;
  if (path->elemSets && QoUtListNumEntries(path->elemSets, e) > 0)
    if (auto* s = static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, path->elemSets, e)))
      return s;
  return static_cast<QoTVeDeadReckon*>(path->propData);
}

}  // namespace

// Gives the vehicle an empty track, to be filled by QoVeDeadReckonAddState, and hands the new
// record to the path. A limit of 0 or less means kDrMaxStates.
void QoVeSetDeadReckon(QoTVehicle* veh, int32_t maxStates, QoErr& err) {
  err = 0;
  if (!veh) {
    Post(QO_VE_ERR_NULL, "QoVeh", __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  auto* rec = new (std::nothrow) QoTVeDeadReckon();
  if (!rec) {
    err = 13;
    return;
  }
  QoErr e = 0;
  rec->maxEntries = maxStates > 0 ? maxStates : kDrMaxStates;
  // Negative means not known yet; QoVeDeadReckonAddState works it out from the first two states.
  rec->timeStep = -1.0;
  rec->segments =
      QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
  QoVePathSetProp(&veh->path, QO_VE_PATH_DEADRECKON, "DeadReckon", rec, 1, err);
}

// Adds a copy of a received state to the track, drops the oldest ones beyond the limit, and
// propagates the table again up to the new state. A vehicle on another propagator is switched to
// DeadReckon first.
void QoVeDeadReckonAddState(QoTVehicle* veh, const QoTDeadReckonSeg* state, QoErr& err) {
  err = 0;
  if (!veh || !state) {
    Post(QO_VE_ERR_NULL, "QoVeh", __LINE__);
    err = QO_VE_ERR_NULL;
    return;
  }
  QoTVePath& path = veh->path;
  QoErr e = 0;
  if (!path.propName || std::strcmp(path.propName, "DeadReckon") != 0) {
    auto* rec = new (std::nothrow) QoTVeDeadReckon();
    if (!rec) {
      err = 13;
      return;
    }
    rec->maxEntries = kDrMaxStates;
    rec->timeStep = -1.0;
    rec->segments =
        QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
    QoVePathSetProp(&path, QO_VE_PATH_DEADRECKON, "DeadReckon", rec, 1, err);
    if (err) return;
  }
  QoTVeDeadReckon* set = DrSet(&path);
  if (!set) {
    err = QO_VE_ERR_NULL;
    return;
  }
  if (!set->segments)
    set->segments =
        QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
  auto* seg = QoMMemNew<QoTDeadReckonSeg>(err);
  if (!seg) return;
  *seg = *state;
  // Works on the copy, before it enters the list, so the caller's state stays untouched.
  QoAsDeadReckonInit(seg, e);
  const int32_t limit = set->maxEntries > 0 ? set->maxEntries : kDrMaxStates;
  // Makes room before adding, so the list never exceeds the limit: at 1000 of 1000 the first
  // entry, the earliest in the sorted list, is taken out and freed.
  while (QoUtListNumEntries(set->segments, e) >= limit) {
    void* old = QoUtListRemoveNthEntry(1, set->segments, e);
    QoErr fe = 0;
    if (old) QoAsDeadReckonSegFree(old, fe);
  }
  QoUtListAddEntry(seg, set->segments, e);
  const int32_t n = QoUtListNumEntries(set->segments, e);
  // One state gives no span and no spacing, so the table waits for the second.
  if (n < 2) return;
  auto* first = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(1, set->segments, e));
  auto* second = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(2, set->segments, e));
  if (set->timeStep < 0.0) {
    // Done once per set, while the step is negative. States 10 s apart give a step of 10 and a
    // time constant of 2; states 0.2 s apart give the least step, 0.5, and a constant of 0.04.
    const double spacing = second->time - first->time;
    set->timeStep = spacing < 0.5 ? 0.5 : spacing;
    set->timeConstant = 0.2 * spacing;
  }
  const QoTUtInterval span{first->time, state->time, 0, nullptr};
  QoVePathPropagate(&path, &span, QO_VE_PATH_DEADRECKON, "DeadReckon", err);
  QoTVeEphem& ep = path.ephem;
  if (!ep.displayIntervals)
    ep.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  if (!ep.displayIntervals) return;
  // The first display interval is changed in place as the track grows, so repeated states do not
  // pile up intervals.
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ep.displayIntervals, e));
  if (!iv) {
    iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) return;
    iv->start = span.start;
    iv->stop = span.stop;
    QoUtListAddEntry(iv, ep.displayIntervals, e);
    return;
  }
  iv->start = span.start;
  iv->stop = span.stop;
}

// The entry for other readers: it checks the argument and then opens as the handlers here do. The
// caller closes the stream.
FILE* QoVeOpenEphemFile(const QoTVeEphemFileArg* arg, std::string& file, QoErr& err) {
  err = 0;
  if (!arg || !arg->name) {
    Post(QO_VE_ERR_NULL, kLoadSrc, __LINE__);
    return err = QO_VE_ERR_NULL, nullptr;
  }
  return OpenEphemFile(arg, file, err);
}

// Propagating an external path means reading its file again, by sending the object the load
// message of its format. The requested interval is not used; the path gets the points the file
// holds.
void QoVeExtEphemPropagate(QoTVePath* path, const QoTUtInterval*, QoErr& err) {
  err = 0;
  auto* rec = path ? static_cast<const QoTVeExtEphem*>(path->propData) : nullptr;
  if (!rec || rec->format.empty() || rec->fileName.empty()) {
    err = QO_VE_ERR_FILE;
    return;
  }
  QoErr e = 0;
  char* obj = QoVePathObjectPath(path, e);
  if (!obj) {
    err = QO_VE_ERR_NULL;
    return;
  }
  const std::string full = pyx::platform::toNative(rec->fileName);
  const size_t cut = full.find_last_of('/');
  std::string dir, name = full;
  // The handler wants folder and name apart, so the stored name is split at its last slash; a name
  // without a folder is looked for where "Database" points.
  if (cut != std::string::npos) {
    dir = full.substr(0, cut);
    name = full.substr(cut + 1);
  } else {
    auto* db = reinterpret_cast<const char*>(ExecFirst(obj, QO_UPLOCAL, "Database", 0, e));
    dir = db && !e ? db : "";
  }
  const std::string msg = "Load" + rec->format + "Ephem";
  // Holds pointers into dir and name, which must stay unchanged until the message has returned.
  QoTVeEphemFileArg arg{dir.c_str(), name.c_str()};
  ExecFirst(obj, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&arg), err);
  // The object path belongs to this function and can be freed only now, as the message above was
  // addressed with it.
  QoMMemFree(obj, e);
}

void QoVeRegisterExtEphemRows(QoErr& err) {
  // Both rows share one set of functions and have no comparison, which is the null entry. They
  // differ in name and in path kind, orbit or route.
  const QoTVePropFns fns{QoVeExtEphemLoad,     QoVeExtEphemSave, QoVeExtEphemPropagate,
                         QoVeFreeExternalData, nullptr,          QoVeExtEphemCopy};
  QoVeRegisterPropagator("PyxExternal", QO_VE_PATH_ORBIT, fns, err);
  if (!err) QoVeRegisterPropagator("ExternalArc", QO_VE_PATH_ROUTE, fns, err);
}
