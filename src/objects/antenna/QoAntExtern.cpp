// The pattern-file antenna types: External (theta/phi, az/el or symmetric tables) and
// Intelsat (an evenly spaced az/el grid in degrees). Their files come from outside: every
// count is bounded by what the file holds, and a file that does not give a whole table
// leaves none.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtErrors.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"
#include "objects/antenna/QoAntErrors.h"
#include "objects/antenna/QoAntFile.h"

namespace {

constexpr const char* kExtern = "QoAntExtern";
constexpr const char* kIntel = "QoAntIntel";
constexpr double kDeg = 0.017453292519943295;
constexpr double kTwoPi = 2.0 * M_PI;
// Largest table a pattern file may give.
constexpr int64_t kMaxCells = 10000000;

void Post(const char* src, QoErr code, int line, const std::string& more = {},
          const std::string& more2 = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, src, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
  if (!more2.empty()) QoUtErrorPost(code, more2.c_str(), 0, 0, e);
}

// Brings an angle into one turn from 0. fmod keeps the sign of its argument, hence the addition:
// -0.5 rad becomes about 5.783, and a full turn becomes 0. Table angles and queries of the
// External type both pass through here, so they meet in the same range.
double Reduce(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// Drops the tables but keeps the file name and coordCode. The pointers and sizes are cleared
// together because the gain functions take a null table or a zero size as "no pattern".
void FreeTables(QoTAntFileData* f) {
  QoErr e = 0;
  QoMMemFree(f->first, e);
  QoMMemFree(f->second, e);
  QoMMemFree(f->table, e);
  f->first = f->second = f->table = nullptr;
  f->rows = f->cols = 0;
  f->symmetric = 0;
}

// Overwrites the three pointers, so earlier tables must have been freed first. It is all or
// nothing: if one array fails, the others are released and err becomes 9. The symmetric flag is
// left to the caller.
bool Alloc(QoTAntFileData* f, int32_t rows, int32_t cols, QoErr& err) {
  f->first = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(rows), sizeof(double), err));
  f->second = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(cols), sizeof(double), err));
  // The factors are widened before multiplying, so the cell count is not computed in 32 bits.
  f->table = static_cast<double*>(
      QoMMemAlloc(static_cast<size_t>(rows) * static_cast<size_t>(cols), sizeof(double), err));
  if (!f->first || !f->second || !f->table) {
    FreeTables(f);
    err = 9;
    return false;
  }
  f->rows = rows;
  f->cols = cols;
  return true;
}

// On success the caller owns the open stream and must close it. On failure the error has already
// been posted here, so the readers just return.
bool OpenPattern(const char* src, const QoTAntFileData* data, FILE*& f, QoErr& err) {
  if (!data || !data->fileName || !*data->fileName) {
    err = QO_ANT_ERR_NONE;
    Post(src, err, __LINE__, "No file name specified.");
    return false;
  }
  int32_t kind = 0;
  if (!QoUtFileIsReadable(data->fileName, &kind) || kind != 1 ||
      !(f = std::fopen(data->fileName, "rb"))) {
    err = 16;
    Post(src, err, __LINE__, data->fileName, "the pattern file cannot be opened for reading");
    return false;
  }
  return true;
}

bool Finite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

QoTAntFileData* FileData(QoTAntFileCtx* ctx) {
  return ctx && ctx->antenna ? static_cast<QoTAntFileData*>(ctx->antenna->data) : nullptr;
}

void SaveFile(FILE* s, QoTAntFileCtx* ctx, const char* block, QoErr& err) {
  err = 0;
  const QoTAntFileData* d = FileData(ctx);
  // A missing record or name is saved as an empty FileName. A name that cannot be made relative to
  // the context's path is written as it stands.
  const char* name = d && d->fileName ? d->fileName : "";
  const char* rel = *name ? QoDbFileRelName(ctx->path, 1, 1, "Data", nullptr, name) : name;
  // The block is appended at the end. A stream open for both reading and writing also needs this
  // repositioning between a read and a write.
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\tBEGIN %s\n\n", block);
  std::fprintf(s, "\t\tFileName              %s\n\n", rel ? rel : name);
  std::fprintf(s, "\tEND %s\n", block);
}

// Reads one block up to its own END line, then loads the pattern it names. The return value is 0
// in every case; success or failure shows only in err and in whether ctx->antenna is still set.
QoWord LoadFile(FILE* s, QoWord data, const char* block, void (*read)(QoTAntFileData*, QoErr&),
                QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<QoTAntFileCtx*>(data);
  QoTAntFileData* d = FileData(ctx);
  if (!d) return 0;
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // END followed by another block's name is skipped, so nested or foreign blocks do not end
      // the loop. Running out of words does.
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == QoDbUpper(block)) break;
      continue;
    }
    if (u != "FILENAME") continue;
    std::string name = QoUtStrReadLine(s);
    // If the search finds nothing, the name is kept as written, so that the reader's error message
    // can show it. A repeated FileName replaces the earlier one.
    std::string found = QoDbFileFind(ctx->path, 1, 1, "Data", nullptr, name);
    QoErr e = 0;
    QoMMemFree(d->fileName, e);
    d->fileName = QoUtFileNewText(found.empty() ? name.c_str() : found.c_str());
  }
  // Reading waits until the block is finished, so the last FileName counts. If there is none at
  // all, the reader reports the missing name.
  read(d, err);
  if (err) {
    // no antenna is kept from a block whose pattern cannot be read
    QoErr e = 0;
    // This releases the antenna d was taken from, so d must not be used after it.
    QoAntennaFree(ctx->antenna, e);
    ctx->antenna = nullptr;
  }
  return 0;
}

}  // namespace

// ---- data callbacks

void* QoAntFileNew(QoErr& err) { return QoMMemNew<QoTAntFileData>(err); }

void QoAntFileFree(void* d, QoErr& err) {
  err = 0;
  auto* f = static_cast<QoTAntFileData*>(d);
  if (!f) return;
  FreeTables(f);
  QoMMemFree(f->fileName, err);
  QoMMemFree(f, err);
}

// Makes a deep copy that shares no array with its source. The tables are copied from memory, so
// the pattern file is not read again.
void* QoAntFileCopy(const void* d, QoErr& err) {
  err = 0;
  auto* src = static_cast<const QoTAntFileData*>(d);
  if (!src) return nullptr;
  auto* f = QoMMemNew<QoTAntFileData>(err);
  if (!f) return nullptr;
  f->fileName = src->fileName ? QoUtFileNewText(src->fileName) : nullptr;
  f->coordCode = src->coordCode;
  // A source without a complete table yields a copy with only its name and coordCode.
  if (src->rows > 0 && src->cols > 0 && src->first && src->second && src->table) {
    if (!Alloc(f, src->rows, src->cols, err)) {
      // Freeing resets its status argument, so a separate one preserves the allocation error in
      // err.
      QoErr e = 0;
      QoAntFileFree(f, e);
      return nullptr;
    }
    std::memcpy(f->first, src->first, sizeof(double) * size_t(src->rows));
    std::memcpy(f->second, src->second, sizeof(double) * size_t(src->cols));
    std::memcpy(f->table, src->table, sizeof(double) * size_t(src->rows) * size_t(src->cols));
    f->symmetric = src->symmetric;
  }
  return f;
}

// Returns 1 for equal and 0 for different, unlike strcmp. Only the file names are compared, not
// the gains; two missing names are equal, one missing name is not. Both records must exist.
int32_t QoAntFileCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTAntFileData*>(a);
  auto* y = static_cast<const QoTAntFileData*>(b);
  if (!x->fileName || !y->fileName) return x->fileName == y->fileName;
  return std::strcmp(x->fileName, y->fileName) == 0;
}

// The block name must be the same in Save and Load, because loading ends at END followed by that
// name.
void QoAntExternSave(FILE* s, QoTAntFileCtx* ctx, QoErr& err) { SaveFile(s, ctx, "External", err); }
void QoAntIntelSave(FILE* s, QoTAntFileCtx* ctx, QoErr& err) { SaveFile(s, ctx, "Intelsat", err); }
QoWord QoAntExternLoad(FILE* s, QoWord ctx, QoErr& err) {
  return LoadFile(s, ctx, "External", QoAntennaReadExternal, err);
}
QoWord QoAntIntelLoad(FILE* s, QoWord ctx, QoErr& err) {
  return LoadFile(s, ctx, "Intelsat", QoAntennaReadIntelsat, err);
}

// ---- readers

void QoAntennaReadIntelsat(QoTAntFileData* data, QoErr& err) {
  err = 0;
  FILE* f = nullptr;
  if (!OpenPattern(kIntel, data, f, err)) return;
  FreeTables(data);
  int n0 = 0, rows = 0, cols = 0;
  char word[128], text[256];
  double a = 0, b = 0, c = 0, xs = 0, ye = 0, xe = 0, ys = 0;
  // The first line counts from five fields on, since its trailing text may be absent. The second
  // gives the corners in the order xs, ye, xe, ys, then the sizes. The field widths keep the
  // strings within their buffers.
  const bool head =
      std::fscanf(f, " %d %127s %lf %lf %lf %255[^\n]%*c", &n0, word, &a, &b, &c, text) >= 5 &&
      std::fscanf(f, " %lf %lf %lf %lf %d %d%*[^\n]%*c", &xs, &ye, &xe, &ys, &rows, &cols) == 6;
  // a cell needs two distinct values each way; the sizes come from outside
  if (!head || rows < 2 || cols < 2 || int64_t(rows) * cols > kMaxCells || !Finite(xs, xe, 0) ||
      !Finite(ys, ye, 0) || xs == xe || ys == ye) {
    err = QO_ANT_ERR_GRID;
    Post(kIntel, err, __LINE__, data->fileName, "the grid line gives no usable corners and sizes");
  } else if (Alloc(data, rows, cols, err)) {
    // Both ends of the range are grid values, hence the division by rows - 1: from -10 to 10 in 5
    // rows gives -10, -5, 0, 5, 10.
    for (int i = 0; i < rows; ++i) data->first[i] = xs + i * (xe - xs) / (rows - 1);
    for (int j = 0; j < cols; ++j) data->second[j] = ys + j * (ye - ys) / (cols - 1);
    // Gains are stored in file order, with the second angle varying fastest, so cell (i, j) lies
    // at i * cols + j. The first missing or non-finite gain discards the whole table.
    for (int64_t k = 0; k < int64_t(rows) * cols && !err; ++k)
      if (std::fscanf(f, " %lf", &data->table[k]) != 1 || !std::isfinite(data->table[k]))
        err = QO_ANT_ERR_GRID;
    if (err) {
      FreeTables(data);
      Post(kIntel, err, __LINE__, data->fileName,
           "the file holds fewer gains than its grid announces");
    }
    data->coordCode = 1;
  } else {
    Post(kIntel, err, __LINE__, data->fileName);
  }
  std::fclose(f);
}

// Collects the points keyed by angle pair and accepts them only if they fill a rectangular grid;
// symmetric patterns take a path of their own. Keywords may come in any order, but they must
// precede PatternData, which is read at once with the settings known by then and ends the scan.
void QoAntennaReadExternal(QoTAntFileData* data, QoErr& err) {
  err = 0;
  FILE* f = nullptr;
  if (!OpenPattern(kExtern, data, f, err)) return;
  FreeTables(data);
  int32_t version = 0;
  QoDbVersionRead(f, &version, err);
  if (err) {
    // the section files' own refusal: the file is named, it is no pattern file
    err = QoUtErrorRaise(QoErrModule::Core, QO_ERR_DB_VERSION);
    Post(kExtern, err, __LINE__, data->fileName, "the first line is no version line");
    std::fclose(f);
    return;
  }
  int kind = -1;  // 0 az el, 1 el az, 2 theta phi, 3 phi theta, 4 symmetric
  bool alt = false, radians = false, done = false;
  long count = 0;
  std::map<std::pair<double, double>, double> points;
  std::vector<std::pair<double, double>> symmetric;
  std::string w;
  while (!done && QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "AZELPATTERN")
      kind = 0;
    else if (u == "ELAZPATTERN")
      kind = 1;
    else if (u == "THETAPHIPATTERN")
      kind = 2;
    else if (u == "PHITHETAPATTERN")
      kind = 3;
    else if (u == "SYMMETRICPATTERN")
      kind = 4;
    else if (u == "ALTTHETAPHI")
      alt = true;
    else if (u == "NUMBEROFPOINTS") {
      double n = 0;
      // A count that is unreadable, negative or above the limit becomes 0. No points are then
      // read, and the file fails below as one without pattern points.
      count =
          QoDbReadNumber(f, w, n) && n >= 0 && n <= double(kMaxCells) ? static_cast<long>(n) : 0;
    } else if (u == "ANGLEUNITS") {
      // Any word other than RADIANS means degrees, as does a missing AngleUnits.
      if (QoDbNextWord(f, w)) radians = QoDbUpper(w) == "RADIANS";
    } else if (u == "PATTERNDATA") {
      const double k = radians ? 1.0 : kDeg;
      // the count is a bound, not a promise: reading stops at the end of the file
      for (long i = 0; i < count; ++i) {
        double p = 0, q = 0, g = 0;
        if (kind == 4) {
          // A symmetric line holds just one angle and a gain.
          if (std::fscanf(f, "%lf %lf", &p, &g) != 2 || !Finite(p, g, 0)) break;
          symmetric.emplace_back(Reduce(p * k), g);
          continue;
        }
        if (std::fscanf(f, "%lf %lf %lf", &p, &q, &g) != 3 || !Finite(p, q, g)) break;
        // Puts azimuth or phi first and elevation or theta second, whatever the file's order. A
        // theta/phi line "10 90 3" thus gives first = 90, second = 10 and gain 3.
        double first = (kind == 1 || kind == 2) ? q : p, second = (kind == 1 || kind == 2) ? p : q;
        first *= k, second *= k;
        // Rebuilds the direction as a rotation matrix and reads theta and phi back from its third
        // column.
        if (alt) {
          const double ang[3] = {-first, second, 0.0};
          double m[9];
          QoErr me = 0;
          QoAsEulerToMtx(nullptr, ang, 321, m, me);
          // Rounding can push the cosine slightly past 1, where acos would return NaN. At the pole
          // both other components vanish and phi is undefined, so it is fixed at a quarter turn.
          second = std::acos(std::clamp(m[8], -1.0, 1.0));
          // atan2 keeps the quadrant that atan(M23 / M13) loses
          first = std::fabs(m[2]) <= 1e-8 && std::fabs(m[5]) <= 1e-8 ? M_PI / 2
                                                                     : std::atan2(m[5], m[2]);
        }
        points[{Reduce(first), Reduce(second)}] = g;  // the last of equal points wins
      }
      done = true;
    } else if (u == "END") {
      done = true;
    }
  }
  std::fclose(f);
  data->coordCode = kind == 0 || kind == 1 ? 1 : 0;
  if (kind == 4) {
    // Table lookup needs ascending angles; pairs sort by angle first.
    std::sort(symmetric.begin(), symmetric.end());
    if (symmetric.empty()) {
      err = QO_ANT_ERR_EXTERNAL;
      Post(kExtern, err, __LINE__, data->fileName, "the file gives no pattern points");
    } else if (Alloc(data, 1, static_cast<int32_t>(symmetric.size()), err)) {
      // A symmetric pattern is stored as a single row, with its angles in second.
      data->first[0] = 0.0;
      data->symmetric = 1;
      for (size_t j = 0; j < symmetric.size(); ++j) {
        data->second[j] = symmetric[j].first;
        data->table[j] = symmetric[j].second;
      }
    } else {
      Post(kExtern, err, __LINE__, data->fileName);
    }
    return;
  }
  std::vector<double> firsts, seconds;
  for (const auto& [key, g] : points) {
    firsts.push_back(key.first);
    seconds.push_back(key.second);
  }
  // unique removes only neighbouring duplicates, so each list is sorted first. Equality is exact:
  // 10 and 10.0001 are two grid values.
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  std::sort(seconds.begin(), seconds.end());
  seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
  if (firsts.empty() || seconds.empty()) {
    // The size test after this works because the map holds distinct pairs: 3 by 4 values with 12
    // points is full, while 11 points leave a hole and are refused.
    err = QO_ANT_ERR_EXTERNAL;
    Post(kExtern, err, __LINE__, data->fileName, "the file gives no pattern points");
  } else if (firsts.size() * seconds.size() != points.size()) {
    err = QO_ANT_ERR_GRID;
    Post(kExtern, err, __LINE__, "Matrix not evenly spaced", data->fileName);
  } else if (Alloc(data, static_cast<int32_t>(firsts.size()), static_cast<int32_t>(seconds.size()),
                   err)) {
    std::copy(firsts.begin(), firsts.end(), data->first);
    std::copy(seconds.begin(), seconds.end(), data->second);
    size_t k = 0;
    for (const auto& [key, g] : points) data->table[k++] = g;  // map order is row order
  } else {
    Post(kExtern, err, __LINE__, data->fileName);
  }
}

// ---- gains

double QoAntennaExternalGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTAntFileData*>(q->data);
  if (!d || !d->table || d->rows < 1 || d->cols < 1) {
    err = QO_ANT_ERR_OUTSIDE;
    return QO_ANT_NO_GAIN;
  }
  const double x = Reduce(q->a0), y = Reduce(q->a1);
  int32_t out = 0;
  QoErr e = 0;
  // Only the second angle matters here; a0 is ignored.
  if (d->symmetric) {
    const int32_t n = d->cols;
    const int32_t i = QoUtTableSearch(y, d->second, n, &out, e);
    if (out || e) {
      err = QO_ANT_ERR_OUTSIDE;
      return QO_ANT_NO_GAIN;
    }
    if (n == 1) return d->table[0];
    // Uses a cubic through four points, or a lower order when there are fewer.
    const int32_t order = n < 4 ? n - 1 : 3;
    // Centres the window on the interval and then shifts it inside the table. With n = 10, i = 5
    // uses points 4 to 7, while i = 9 would start at 8 and is moved back to 6.
    int32_t s = std::max(0, i - order / 2);
    s = std::min(s, n - 1 - order);
    double g = 0;
    QoUtInterpLagrange(y, d->second + s, d->table + s, order, 1, 1, &g, e);
    return g;
  }
  const int32_t I = d->rows, J = d->cols;
  const int32_t i = QoUtTableSearch(x, d->first, I, &out, e);
  int32_t out2 = 0;
  const int32_t j = QoUtTableSearch(y, d->second, J, &out2, e);
  if (out || out2) {
    err = QO_ANT_ERR_OUTSIDE;
    return QO_ANT_NO_GAIN;
  }
  const double* g = d->table;
  double v = 0;
  // On the last row or column there is no next neighbour, so interpolation falls back to the other
  // angle alone, and at the last corner to the stored gain. This also lets tables with a single
  // row or column work.
  if (i < I - 1 && j < J - 1) {
    const double c1[2] = {d->first[i], d->second[j]}, c2[2] = {d->first[i + 1], d->second[j]};
    const double c3[2] = {d->first[i + 1], d->second[j + 1]},
                 c4[2] = {d->first[i], d->second[j + 1]};
    const double p[2] = {x, y};
    // Corners and gains go round the cell in the same order; mixing them up would attach gains to
    // the wrong corners.
    QoUtInterpRectangle(p, c1, g[i * J + j], c2, g[(i + 1) * J + j], c3, g[(i + 1) * J + j + 1], c4,
                        g[i * J + j + 1], &v, e);
  } else if (i < I - 1) {
    QoUtInterpLinear(x, d->first[i], g[i * J + j], d->first[i + 1], g[(i + 1) * J + j], &v, e);
  } else if (j < J - 1) {
    QoUtInterpLinear(y, d->second[j], g[i * J + j], d->second[j + 1], g[i * J + j + 1], &v, e);
  } else {
    v = g[i * J + j];
  }
  return v;
}

double QoAntennaIntelsatGain(const QoTAntPatQuery* q, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTAntFileData*>(q->data);
  if (!d || !d->table || d->rows < 2 || d->cols < 2) {
    err = QO_ANT_ERR_OUTSIDE;
    return QO_ANT_NO_GAIN;
  }
  // The Intelsat grid is kept in degrees with its signs, so the query is converted but not reduced
  // to one turn: -5 degrees stays -5.
  const double x = q->a0 * 57.29577951308232, y = q->a1 * 57.29577951308232;
  int32_t out = 0, out2 = 0;
  QoErr e = 0;
  int32_t i = QoUtTableSearch(x, d->first, d->rows, &out, e);
  int32_t j = QoUtTableSearch(y, d->second, d->cols, &out2, e);
  if (out || out2) {
    err = QO_ANT_ERR_OUTSIDE;
    return QO_ANT_NO_GAIN;
  }
  const int32_t J = d->cols;
  // A query on the upper edge is served by the last cell: with 5 rows, index 4 becomes 3. At least
  // two rows and columns were required above, so the result is never negative.
  i = std::min(i, d->rows - 2);
  j = std::min(j, d->cols - 2);
  const double* g = d->table;
  const double c1[2] = {d->first[i], d->second[j]}, c2[2] = {d->first[i + 1], d->second[j]};
  const double c3[2] = {d->first[i + 1], d->second[j + 1]}, c4[2] = {d->first[i], d->second[j + 1]};
  const double p[2] = {x, y};
  double v = 0;
  QoUtInterpRectangle(p, c1, g[i * J + j], c2, g[(i + 1) * J + j], c3, g[(i + 1) * J + j + 1], c4,
                      g[i * J + j + 1], &v, e);
  return v;
}
