// Azimuth-elevation masks of facilities and targets: from terrain or from mask files.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtil.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoFac.h"

namespace {

constexpr char kLoad[] = "QoFaLoad";
constexpr char kSource[] = "QoFaAzElMask";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDefaultMaxRange = 200000.0;

// Posts the code against the source and line and, when a name is given, posts it a second time
// with the name as the text, so the file concerned shows in the error list.
void Post(QoErr code, const char* source, int line, const char* name = nullptr) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  if (name) QoUtErrorPost(code, name, 0, 0, e);
}

std::string Upper(std::string w) {
  // toupper is undefined for negative values other than EOF, so a char above 127 goes through
  // unsigned char first.
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

void SkipLine(FILE* f) {
  // An int, since a char could not tell EOF from a data byte.
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') {
  }
}

// Thin readers over the open file that report failure through their result. The file position is
// shared with SkipLine, Remaining and LineAt, which work on the same FILE.
struct Reader {
  FILE* f;
  bool Word(std::string& w) { return QoDbReadWord(f, w); }
  // fscanf accepts words such as nan and inf as numbers, so the finite test is what keeps them out
  // of the mask.
  bool Number(double& v) { return std::fscanf(f, "%lf", &v) == 1 && std::isfinite(v); }
  bool Int(int32_t& v) {
    long x;
    // Reads into a long first, so a value that fits a wider long but not 32 bits is refused
    // instead of being cut.
    if (std::fscanf(f, "%ld", &x) != 1 || x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
  }
};

// Bytes that remain to be read: a count that asks for more numbers than the file can hold
// is a damaged file, not a reason to allocate.
long Remaining(FILE* f) {
  struct stat st;
  long pos = std::ftell(f);
  // The result -1 means that the size is unknown, and PlausibleCount then lets the count through.
  if (pos < 0 || ::fstat(fileno(f), &st) != 0) return -1;
  return static_cast<long>(st.st_size) - pos;
}

bool PlausibleCount(FILE* f, long count, long numbersEach) {
  // Dividing the bytes left, instead of multiplying the count, avoids overflow on a huge count.
  // With 3 numbers each, 600 bytes admit up to 100 points and 599 bytes admit 99.
  if (count < 0) return false;
  long left = Remaining(f);
  // Each number needs at least one digit and one separator.
  return left < 0 || count <= left / (2 * numbersEach);
}

// The line of the file the reader stands on (counted from 1).
long LineAt(FILE* f) {
  const long pos = std::ftell(f);
  if (pos < 0) return 0;
  std::rewind(f);
  long line = 1;
  for (long k = 0; k < pos; ++k) {
    const int c = std::getc(f);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::fseek(f, pos, SEEK_SET);
  return line;
}

// Where a mask file is refused: the line and why.
struct Refusal {
  // Stays 0 when the failure has no place in the file, such as a failed allocation.
  long line = 0;
  std::string why;
};

// The result is false in every case, so a reader can record the reason and leave in one return
// statement.
bool Refuse(Reader& r, Refusal& out, std::string why) {
  out.line = LineAt(r.f);
  out.why = std::move(why);
  return false;
}

constexpr double kMaxProfileRange = 1e9;  // m, far beyond any horizon

// Also used for ranges in metres. %g keeps six significant digits, so 1234567890 is shown as
// 1.23457e+09.
std::string Degrees(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Reads the point lines; false for a damaged file, with where and why. The points end in
// increasing azimuth, whatever order the file gives them in.
bool ReadPoints(Reader& r, QoTAzElMask* m, int32_t count, bool full, Refusal& why) {
  // NumPoints, and FullMask if there is one, must have been read before the data block, because
  // count and full are fixed here. A count of zero succeeds without points, and ReadMaskFile then
  // rejects the mask as empty.
  if (count <= 0) return true;
  if (!PlausibleCount(r.f, count, full ? 3 : 2))
    return Refuse(r, why,
                  "the point count " + std::to_string(count) + " is more than the file holds");
  QoErr e = 0;
  // A full mask gets one more slot for the closing point added after the sort.
  const int32_t n = full ? count + 1 : count;
  m->points = static_cast<QoTAzElMaskPoint*>(QoMMemAlloc(n, sizeof(QoTAzElMaskPoint), e));
  if (!m->points) return false;
  m->count = 0;
  for (int32_t i = 0; i < count; ++i) {
    QoTAzElMaskPoint& p = m->points[i];
    double az, el;
    if (!r.Number(az) || !r.Number(el))
      return Refuse(r, why, "point " + std::to_string(i + 1) + " has no azimuth and elevation");
    if (!(std::fabs(az) <= 360.0))
      return Refuse(r, why, "the azimuth " + Degrees(az) + " lies outside -360 to 360 degrees");
    if (!(std::fabs(el) <= 90.0))
      return Refuse(r, why, "the elevation " + Degrees(el) + " lies outside -90 to 90 degrees");
    // one turn from north, so that the points can be put in azimuth order
    p.azimuth = std::fmod(az * kDegToRad, kTwoPi);
    // fmod keeps the sign of its input, so -90 degrees arrives as -90 and becomes 270 here, while
    // 360 has already become 0.
    if (p.azimuth < 0) p.azimuth += kTwoPi;
    // Adding a turn to a tiny negative angle can round to exactly one turn, which would sort last
    // instead of at north.
    if (p.azimuth >= kTwoPi) p.azimuth = 0.0;
    p.elevation = el * kDegToRad;
    // The count takes in this point before its profile arrays are allocated, so that a failure
    // further on leaves them within the part of the mask that count describes.
    m->count = i + 1;
    if (!full) continue;
    int32_t len;
    if (!r.Int(len) || !PlausibleCount(r.f, len, 2))
      return Refuse(r, why, "point " + std::to_string(i + 1) + " has no readable profile length");
    // A length of zero is valid and leaves the point with its single elevation.
    if (len > 0) {
      p.ranges = static_cast<double*>(QoMMemAlloc(len, sizeof(double), e));
      p.elevations = static_cast<double*>(QoMMemAlloc(len, sizeof(double), e));
      if (!p.ranges || !p.elevations) return false;
      p.count = len;
      for (int32_t j = 0; j < len; ++j) {
        // A profile pair is elevation first, then range, the same order QoFaSaveAzElMaskFile
        // writes.
        double pe, pr;
        if (!r.Number(pe) || !r.Number(pr))
          return Refuse(r, why, "the profile of point " + std::to_string(i + 1) + " is cut short");
        if (!(std::fabs(pe) <= 90.0))
          return Refuse(r, why,
                        "the profile elevation " + Degrees(pe) + " lies outside -90 to 90 degrees");
        if (!(pr >= 0.0 && pr <= kMaxProfileRange))
          return Refuse(r, why,
                        "the profile range " + Degrees(pr) + " m is negative or beyond 1e9 m");
        p.elevations[j] = pe * kDegToRad;
        p.ranges[j] = pr;
      }
    }
  }
  // the lookup walks the points by rising azimuth
  std::stable_sort(
      m->points, m->points + count,
      [](const QoTAzElMaskPoint& a, const QoTAzElMaskPoint& b) { return a.azimuth < b.azimuth; });
  if (full) {
    // The closing point: the first one again, a full turn on.
    const QoTAzElMaskPoint& first = m->points[0];
    QoTAzElMaskPoint& last = m->points[count];
    // A first point at 10 degrees gives a closing point at 370, so azimuths between the last point
    // read and a full turn have a neighbour on both sides.
    last.azimuth = first.azimuth + kTwoPi;
    last.elevation = first.elevation;
    last.count = first.count;
    if (first.count > 0) {
      // The closing point gets its own copy of the profile, so no two points hold the same arrays.
      last.ranges = static_cast<double*>(QoMMemAlloc(first.count, sizeof(double), e));
      last.elevations = static_cast<double*>(QoMMemAlloc(first.count, sizeof(double), e));
      if (!last.ranges || !last.elevations) return false;
      std::memcpy(last.ranges, first.ranges, first.count * sizeof(double));
      std::memcpy(last.elevations, first.elevations, first.count * sizeof(double));
    }
    m->count = count + 1;
  }
  return true;
}

// A mask read from the file, or null with the reason in err.
QoTAzElMask* ReadMaskFile(QoTFacility* fa, const char* name, QoErr& err) {
  // Works through the file word by word: settings are stored as they come, unknown words are
  // passed over, and the data block goes to ReadPoints. The caller owns the returned mask.
  // QO_FA_ERR_FILE is kept for a file that cannot be opened or is not a regular one, which
  // QoFaLoadAzElMaskFile handles differently from bad contents.
  err = 0;
  FILE* f = std::fopen(name, "rb");
  struct stat st;
  // Opening a directory for reading can succeed, so the type is checked on the open file.
  if (f && (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) {
    Post(QO_FA_ERR_FILE, kLoad, __LINE__, name);
    err = QO_FA_ERR_FILE;
    return nullptr;
  }
  QoErr e = 0;
  auto* m = static_cast<QoTAzElMask*>(QoMMemAlloc(1, sizeof(QoTAzElMask), e));
  if (!m) {
    std::fclose(f);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  Reader r{f};
  bool full = false, damaged = false;
  Refusal why;
  int32_t count = 0;
  std::string w;
  // Passes a good read through as true; a bad one records the line and the keyword and gives
  // false, which the callers negate into damaged.
  auto value = [&](const std::string& word, bool ok) {
    return ok || Refuse(r, why, "the value of " + word + " cannot be read");
  };
  while (!damaged && r.Word(w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    std::string u = Upper(w);
    if (u == "FULLMASK") {
      full = true;
    } else if (u == "NUMPOINTS" || u == "NUMBEROFPOINTS") {
      // A count that reads well but is negative is refused with the same message as an unreadable
      // one.
      damaged = !value(w, r.Int(count) && count >= 0);
    } else if (u == "MAXRANGE") {
      damaged = !value(w, r.Number(m->maxRange));
      if (!damaged && !(m->maxRange >= 0.0 && m->maxRange <= kMaxProfileRange))
        damaged = !Refuse(
            r, why, "the MaxRange " + Degrees(m->maxRange) + " m is negative or beyond 1e9 m");
    } else if (u == "LATITUDE") {
      damaged = !value(w, r.Number(m->siteLat));
      m->siteLat *= kDegToRad;
    } else if (u == "LONGITUDE") {
      damaged = !value(w, r.Number(m->siteLon));
      m->siteLon *= kDegToRad;
    } else if (u == "ALTITUDE") {
      damaged = !value(w, r.Number(m->siteAlt));
    } else if (u == "AZELMASKDATA" || (u == "BEGIN" && r.Word(w) && Upper(w) == "AZELMASKDATA")) {
      // The numbers of a second block are then read as unknown words and ignored.
      if (m->points) continue;  // one block of points per file
      damaged = !ReadPoints(r, m, count, full, why);
    }
  }
  std::fclose(f);
  if (damaged) {
    QoAsDtedFreeMask(m, e);
    Post(QO_AS_ERR_NULL_ARG, kSource, __LINE__, name);
    if (why.line > 0)
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
                  "AzElMask file %s line %ld: %s; the mask is refused", name, why.line,
                  why.why.c_str());
    else
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
                  "AzElMask file %s is damaged: a count or a value cannot be read", name);
    err = QO_AS_ERR_NULL_ARG;
    return nullptr;
  }
  // Reached by a file with no data block, or whose point count was zero at its data block.
  if (m->count < 1) {
    QoAsDtedFreeMask(m, e);
    err = QO_AS_ERR_NULL_ARG;
    return nullptr;
  }
  // All three values at zero count as not given, and the mask is then taken to be made for the
  // facility's own site. One value other than zero keeps all three as read.
  if (m->siteLat == 0 && m->siteLon == 0 && m->siteAlt == 0) {
    m->siteLat = fa->latitude;
    m->siteLon = fa->longitude;
    m->siteAlt = fa->altitude;
  }
  // Zero stands for a missing MaxRange here too, so a file that states 0 gets the default of
  // 200000.
  if (m->maxRange == 0) m->maxRange = kDefaultMaxRange;
  double lla[3] = {m->siteLat, m->siteLon, m->siteAlt};
  // Has to follow the filling in of the site above, as it converts those values.
  QoAsCb1PtLLAToCart(fa->centralBody, lla, nullptr, m->sitePos, nullptr, e);
  return m;
}

void CopyName(QoTFacility* fa, const char* name) {
  // Copying the buffer onto itself with strncpy would be undefined. Names of QO_FA_MASK_NAME_SIZE
  // characters or more are cut to leave room for the terminator.
  if (name == fa->maskFile) return;
  std::strncpy(fa->maskFile, name, QO_FA_MASK_NAME_SIZE - 1);
  fa->maskFile[QO_FA_MASK_NAME_SIZE - 1] = '\0';
}

// Lets a message handler set err and return 0 in one statement.
QoWord Fail(QoErr code, QoErr& err) {
  err = code;
  return 0;
}

}  // namespace

void QoFaFreeMask(QoTFacility* fa) {
  // Clearing the pointer makes "no mask" visible to the code that tests fa->mask. Prepared
  // constraint data holds the same pointer, so it has to be prepared again after a mask is freed
  // or replaced.
  QoErr e;
  QoAsDtedFreeMask(fa->mask, e);
  fa->mask = nullptr;
}

void QoFaDropUnreadMask(const char* path, QoTFacility* fa) {
  // Acts for a facility in file mode that holds no mask; other modes and a loaded mask are left as
  // they are.
  if (!path || !fa || fa->maskMode != QO_FA_MASK_FILE || fa->mask) return;
  QoErr e = 0;
  auto* set = reinterpret_cast<int32_t*>(
      ExecFirst(path, QO_LOCAL, "ConstraintSet", reinterpret_cast<QoWord>("AzElMask"), e));
  if (e || !set || set[0] == 0) return;
  // DelConstraint takes the address of the name pointer, whereas ConstraintSet above takes the
  // name itself.
  const char* arg = "AzElMask";
  QoErr de = 0;
  ExecFirst(path, QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&arg), de);
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
              "%s: the AzElMask constraint is switched off: its mask file %s gave no mask", path,
              fa->maskFile[0] ? fa->maskFile : "(none named)");
}

// Three outcomes: a good file replaces name and mask; a file that cannot be opened drops the old
// mask but keeps the old name; a file with bad contents takes over the name and leaves no mask. In
// the last two err is set.
void QoFaLoadAzElMaskFile(QoTFacility* fa, const char* name, QoErr& err) {
  err = 0;
  if (!fa || !name || !*name) return void(err = QO_AS_ERR_NULL_ARG);
  std::string file = name;  // the name may be the record's own buffer
  QoTAzElMask* m = ReadMaskFile(fa, file.c_str(), err);
  if (err == QO_FA_ERR_FILE) {
    QoFaFreeMask(fa);
    return;
  }
  // Has to come after the read, so a name that cannot be opened does not replace the stored one.
  CopyName(fa, file.c_str());
  QoFaFreeMask(fa);
  fa->mask = m;
}

// Brings the mask in line with the mode. Mode NONE drops it, file mode reads the named file again
// on every call, and terrain mode computes a new one unless site and height adjustment are
// unchanged.
void QoFaUpdateAzElMask(QoTFacility* fa, QoErr& err) {
  err = 0;
  if (!fa) return void(err = QO_FA_ERR_NULL);
  if (fa->maskMode == QO_FA_MASK_NONE) {
    QoFaFreeMask(fa);
    fa->heightAdjust = fa->maskHeightAdjust = 0;
    fa->maskNeedsWriting = 0;
    return;
  }
  // No latitude or longitude in radians comes near this value, so a facility without a mask fails
  // the comparison below and gets one made.
  const double lat = fa->mask ? fa->mask->siteLat : -9999999.0;
  const double lon = fa->mask ? fa->mask->siteLon : -9999999.0;
  if (lat == fa->latitude && lon == fa->longitude && fa->heightAdjust == fa->maskHeightAdjust &&
      fa->maskMode == QO_FA_MASK_TERRAIN)
    return;
  fa->maskHeightAdjust = fa->heightAdjust;
  if (fa->maskMode == QO_FA_MASK_FILE) {
    QoErr e = 0;
    // The new mask is read completely before the old one is freed, which is what allows the old
    // one to stay on failure.
    QoTAzElMask* m = fa->maskFile[0] ? ReadMaskFile(fa, fa->maskFile, e) : nullptr;
    if (!m) {
      QoErr pe;
      QoUtErrorPost(0, "ERROR: Unable to load AzElMask file!\n", 0, 0, pe);
      err = QO_AS_ERR_REFUSED;
      // A mask that read before stays in force: losing it would open the whole sky.
      return;
    }
    QoFaFreeMask(fa);
    fa->mask = m;
    fa->maskNeedsWriting = 0;
    return;
  }
  QoFaFreeMask(fa);
  fa->maskNeedsWriting = 0;
  // The array goes in as the site and may come back changed: with terrain in use, its third
  // element is taken over as the facility's altitude.
  double site[3] = {fa->latitude, fa->longitude, fa->altitude};
  QoErr e = 0;
  fa->mask = QoAsDtedComputeMask(fa->centralBody, site, fa->heightAdjust, fa->useTerrain,
                                 fa->coarseMask, e);
  if (fa->useTerrain) fa->altitude = site[2];
  if (!fa->mask) return void(err = QO_AS_ERR_REFUSED);
  // Marks a mask that exists in memory alone, so the next save writes it. One just read from its
  // file is already there.
  fa->maskNeedsWriting = 1;
}

// Names the mask file after the object file and writes it if the mask is new or the name has
// changed.
void QoFaSaveAzElMaskFile(QoTFacility* fa, const char* objectFile, QoErr& err) {
  err = 0;
  if (!fa || !objectFile || !fa->mask) return void(err = QO_FA_ERR_NULL);
  std::string name = objectFile;
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  // A dot counts as an extension when it follows the last slash: /data/site.f becomes
  // /data/site.aem, while /data.d/site keeps its whole name and becomes /data.d/site.aem.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += ".aem";
  // Compared before CopyName overwrites the old name. Under a new name the file has to be written
  // even when the mask itself has not changed.
  if (name != fa->maskFile) fa->maskNeedsWriting = 1;
  CopyName(fa, name.c_str());
  if (!fa->maskNeedsWriting) return;
  const QoTAzElMask* m = fa->mask;
  QoDbSaveFile(
      fa->maskFile,
      [m](FILE* f, QoErr&) {
        if (m->count > 0 && m->points[0].count > 0) std::fprintf(f, "FullMask\n\n");
        std::fprintf(f, "NumPoints\t%d\n", m->count - 1);
        std::fprintf(f, "MaxRange\t%.2lf\n", m->maxRange);
        std::fprintf(f, "Latitude\t%.8lf\n", m->siteLat * kRadToDeg);
        std::fprintf(f, "Longitude\t%.8lf\n", m->siteLon * kRadToDeg);
        std::fprintf(f, "Altitude\t%.3lf\n\n", m->siteAlt);
        std::fprintf(f, "Begin AzElMaskData\n\n");
        for (int32_t i = 0; i + 1 < m->count; ++i) {
          const QoTAzElMaskPoint& p = m->points[i];
          // Angles go out in degrees with three decimals, so an azimuth read back can differ by up
          // to 0.0005 degree from the one in memory.
          std::fprintf(f, "%7.3lf\t%9.3lf\t%3d\n", p.azimuth * kRadToDeg, p.elevation * kRadToDeg,
                       p.count);
          for (int32_t j = 0; j < p.count; ++j)
            std::fprintf(f, "%7.3lf\t%9.2lf\n", p.elevations[j] * kRadToDeg, p.ranges[j]);
          std::fprintf(f, "\n");
        }
      },
      err);
  // Only a mask that reached its file is written; otherwise the next save tries again.
  if (!err) fa->maskNeedsWriting = 0;
}

// The mask stays the facility's property, and the caller must not free it. Without a mask, or
// without a facility, the result is 0 and err stays 0.
QoWord QoFaAzElMaskMsg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  return fa ? reinterpret_cast<QoWord>(fa->mask) : 0;
}

// Looks for the facility's mask under the home directory, by instance name, and switches the
// facility to file mode.
QoWord QoFaLoadDbAzElMask(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NULL, err);
  // A value no real adjustment equals, so the next terrain update would not take the present mask
  // as current.
  fa->maskHeightAdjust = -9.99999e20;
  fa->heightAdjust = 0;
  // The early returns below leave this mode in place when no file is found. A file that is found
  // but gives no mask sets it back to NONE at the end.
  fa->maskMode = QO_FA_MASK_FILE;
  QoErr e = 0;
  char* home = QoUtGetHomeDir(path, e);
  if (!home) return Fail(QO_FA_ERR_FILE, err);
  std::string file = home;
  QoMMemFree(home, e);
  QoErr ne = 0;
  const char* name = QoUtGetInstName(path, ne);
  file += "/PyxData/Databases/Facility/AzEl/";
  file += name ? name : "";
  file += ".aem";
  int32_t kind = 0;
  if (!QoUtFileIsReadable(file.c_str(), &kind) || kind != QO_FILE_KIND_FILE)
    return Fail(QO_FA_ERR_FILE, err);
  CopyName(fa, file.c_str());
  // Passes the record's own name buffer, which is why the loader makes a copy first.
  QoFaLoadAzElMaskFile(fa, fa->maskFile, err);
  if (!fa->mask) {
    if (!err) err = QO_AS_ERR_NULL_ARG;
    QoFaFreeMask(fa);
    fa->heightAdjust = fa->maskHeightAdjust = 0;
    const char* arg = "AzElMask";
    QoErr de = 0;
    // Without a mask the constraint has nothing to test against, so it is removed before the mode
    // goes back to NONE.
    ExecFirst(path, QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&arg), de);
    fa->maskMode = QO_FA_MASK_NONE;
  }
  return 0;
}

namespace {

// The "AzElMask" constraint's switch of an object, or null.
bool ConstraintActive(const char* path, const char* name) {
  // A failed message, a null answer and a zero switch all count as inactive.
  QoErr e = 0;
  auto* set = reinterpret_cast<int32_t*>(
      ExecFirst(path, QO_LOCAL, "ConstraintSet", reinterpret_cast<QoWord>(name), e));
  return !e && set && set[0] != 0;
}

// With the constraint active, the coarse flag is set for later terrain computations; otherwise the
// mask, its height adjustment and its mode are cleared.
QoWord CoverageInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NULL, err);
  if (ConstraintActive(path, "AzElMask")) {
    fa->coarseMask = 1;
  } else {
    QoFaFreeMask(fa);
    fa->heightAdjust = fa->maskHeightAdjust = 0;
    fa->maskMode = QO_FA_MASK_NONE;
  }
  return 0;
}

QoWord CoverageMinEl(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NULL, err);
  // Pi is larger than any elevation, so fmin takes the constraint's minimum when no mask value was
  // set before it.
  double value = 3.141592653589793;
  bool found = false;
  QoTAsCentBody* cb = fa->centralBody;
  if (ConstraintActive(path, "AzElMask") && cb && cb->MaxAltitude > 0) {
    const double R = cb->RefDistance, h = cb->MaxAltitude;
    QoErr e = 0;
    // This is how far the horizon dips as seen from MaxAltitude. With R = 6378 and h = 9 in the
    // same unit, asin(0.99859) less a quarter turn is about -0.053 rad, or -3 degrees.
    value = QoUtSafeAsin(R / (R + h), e) - 1.5707963267948966;
    found = true;
  }
  QoErr e = 0;
  auto* c = reinterpret_cast<QoTIvObjConstraint*>(
      ExecFirst(path, QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>("ElevationAngle"), e));
  if (!e && c && c->value) {
    auto* mm = static_cast<QoTIvMinMax*>(c->value);
    if (mm->useMin) {
      // The lower of the two bounds wins: a dip of -0.053 stays in force beside a minimum of 0.087
      // rad.
      value = std::fmin(value, mm->min);
      found = true;
    }
  }
  // The answer is a heap double that passes to the caller. With neither constraint giving a bound
  // it holds 0, the plain horizon.
  auto* out = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  if (out) *out = found ? value : 0.0;
  return reinterpret_cast<QoWord>(out);
}

// Accepts whatever it is asked about, and serves both the class and the object question in the
// table below.
QoWord ValidGrid(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}

constexpr QoTMethod kCoverageMethods[] = {
    {"ValidGridClass", ValidGrid, 1},
    {"ValidGridObject", ValidGrid, 1},
    {"CoverageInit", CoverageInit, 0},
    {"CoverageMinEl", CoverageMinEl, 0},
};

}  // namespace

// Works like QoFaAccessMethods: a static table the caller must not free, with its size written to
// count unless that is null.
const QoTMethod* QoFaCoverageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kCoverageMethods));
  return kCoverageMethods;
}
