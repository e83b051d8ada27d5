/*
 * Provides a sensor pattern whose edge is read from a user's file of points. Loading finds the
 * file, turns its rows into outline points and into flat polar points, and sets the half angle
 * from the widest row. Building the outline then copies the points into the outline list and makes
 * the polygon. The margin test takes its distance from the polar points and its sign from that
 * polygon, so the outline must be built after a load or a copy before the margin is asked for.
 * When no pattern file can be read, the sensor is switched to the default pattern and this block
 * is gone.
 */
#include "objects/sensors/QoSnCustom.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/QoDbFile.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtString.h"
#include "math/QoUtPolygon.h"
#include "math/QoUtScalar.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

constexpr char kSource[] = "QoSnCustom";
constexpr char kPatternDir[] = "PyxData/Patterns";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;
// Rows beyond these are damage, not a pattern: they end the rows as the end of file does.
constexpr double kMaxRowConeDeg = 360.0;
// Also keeps the announced count within what an int32_t can hold.
constexpr int32_t kMaxRows = 10000000;

// Uses its own error variable, so that posting a message cannot overwrite the code the caller is
// about to return.
void Post(QoErr code, const char* text, int line) {
  QoErr e;
  QoUtErrorPost(code, text, line, 0, e);
}

template <class T>
T* CopyArray(const T* from, size_t n, QoErr& err) {
  // An empty source gives null without an error, so callers must look at their count to tell it
  // from a failed allocation.
  if (!from || n == 0) return nullptr;
  auto* to = static_cast<T*>(QoMMemAlloc(n, sizeof(T), err));
  if (to) std::memcpy(to, from, n * sizeof(T));
  return to;
}

// Clears the pointers and the count together, since the rest of the code takes a positive count to
// mean both arrays exist. The polygon is left alone.
void FreeArrays(QoTSnCustom* d) {
  QoErr e;
  QoMMemFree(d->points, e);
  QoMMemFree(d->polar, e);
  d->points = nullptr;
  d->polar = nullptr;
  d->count = 0;
}

void CustomNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  *data = QoMMemNew<QoTSnCustom>(err);
}

void CustomFree(void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnCustom*>(data);
  if (!d) return;
  // The members go before the block that holds their pointers.
  QoMMemFree(d->fileName, err);
  FreeArrays(d);
  QoUtPolygonFree(d->polygon, err);
  QoMMemFree(d, err);
}

// The copy gets its polygon when its outline is built.
void* CustomCopy(const void* data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnCustom>(err);
  auto* s = static_cast<const QoTSnCustom*>(data);
  if (!d || !s) return d;
  d->fileName = s->fileName ? QoDbNewText(s->fileName, err) : nullptr;
  d->halfAngle = s->halfAngle;
  d->count = s->count;
  d->points = CopyArray(s->points, static_cast<size_t>(s->count), err);
  d->polar = CopyArray(s->polar, 2 * static_cast<size_t>(s->count), err);
  // If one of the two arrays could not be copied, both are dropped, and the copy becomes an empty
  // pattern whose margin is -1.
  if (s->count > 0 && (!d->points || !d->polar)) FreeArrays(d);
  return d;
}

// Only the file names are compared, by exact text. Two blocks that name the same file are equal
// even if their points or half angles differ.
int32_t CustomCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  const char* x = static_cast<const QoTSnCustom*>(a)->fileName;
  const char* y = static_cast<const QoTSnCustom*>(b)->fileName;
  if (!x || !y) return x != y;
  return std::strcmp(x, y) != 0;
}

double CustomHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnCustom*>(data)->halfAngle : 0.0;
}

// Writes the file's name and the half angle but not the points, so a later load needs the pattern
// file again.
void CustomSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnCustom* d = QoSnCtxPatternData<QoTSnCustom>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    Post(err, kSource, __LINE__);
    return;
  }
  const char* path = static_cast<QoTSnFileCtx*>(ctx)->path;
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "\nBEGIN Custom\n\n");
  if (d->fileName)
    std::fprintf(f, "    CustomPatternFile       %s\n",
                 QoDbFileRelName(path, 1, 1, kPatternDir, nullptr, d->fileName));
  std::fprintf(f, "    InviewHalfAngle             %16.12le\n", d->halfAngle / kDeg);
  std::fprintf(f, "\nEND Custom\n");
}

void PostDefault(const char* path) {
  Post(QO_SN_ERR_FILE, kSource, __LINE__);
  if (path) Post(QO_SN_ERR_FILE, path, 0);
  Post(QO_SN_ERR_FILE, "Setting to Default Sensor Definition.", 0);
}

// Without a readable pattern file the sensor falls back to the default pattern, which frees
// this block: nothing may touch it afterwards.
void CustomLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnCustom* d = QoSnCtxPatternData<QoTSnCustom>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  bool told = false;  // whether the fallback was already announced
  std::string w, u;
  while (QoSnBlockWord(f, "CUSTOM", w, u)) {
    if (QoSnStarts(u, "CUSTOMPATTERNFILE")) {
      const std::string name = QoUtStrReadLine(f);
      QoErr e = 0;
      // The keyword may occur more than once; the earlier name is released and the last one
      // counts.
      QoMMemFree(d->fileName, e);
      d->fileName = nullptr;
      if (!name.empty()) d->fileName = QoSnCustomFindFile(c->path, name.c_str(), c->dir, e);
      // QoSnCustomFindFile has already posted the fallback message when it fails. An empty name
      // never reaches it, so told stays false and PostDefault speaks.
      told = !d->fileName && !name.empty();
    } else if (QoSnStarts(u, "INVIEWHALFANGLE")) {
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->halfAngle);
    }
  }
  // Read after the whole block, so a half angle found in the pattern file replaces the one given
  // in the block, whatever the order of the keywords.
  if (d->fileName) {
    QoErr e = 0;
    QoSnCustomReadPattern(d, d->fileName, e);
    if (e == QO_SN_ERR_FILE) {
      QoMMemFree(d->fileName, e);
      d->fileName = nullptr;
    }
  }
  if (d->fileName) return;
  // The load still reports the file error although the default pattern is put in place; that call
  // has its own error variable. Path and sensor come from the context, not from the block being
  // freed.
  err = QO_SN_ERR_FILE;
  if (!told) PostDefault(c->path);
  QoErr e = 0;
  QoSnSetDefaultPattern(c->path, c->sensor, e);
}

// Needs at least one point, which QoSnCustomOutline checks before calling. An existing polygon
// block is used again for the new ring.
void BuildPolygon(QoTSnCustom* d, QoErr& err) {
  err = 0;
  const int32_t n = d->count;
  // the ring closes on its first point unless the file repeats it
  std::vector<QoTUtBoundaryPoint> ring(static_cast<size_t>(n) + 1);
  for (int32_t k = 0; k < n; ++k) {
    const QoTSnOutlinePt& p = d->points[k];
    ring[k] = QoTUtBoundaryPoint{p.cone, {0, 0, 0}, p.cosClock, p.sinClock};
  }
  ring[n] = ring[0];
  if (!d->polygon) {
    d->polygon = QoMMemNew<QoTUtPolygon>(err);
    if (!d->polygon) return;
  }
  QoTUtPointList list{n + 1, ring.data()};
  QoUtPolygonBuild(&list, d->polygon, err);
}

// Takes degrees, with the cone angle first and the clock angle second; a caller whose rows are in
// the other order must swap them.
bool RowOk(double a, double b) {
  return std::isfinite(a) && std::isfinite(b) && std::fabs(a) <= kMaxRowConeDeg &&
         std::fabs(b) <= kQoSnMaxClockDeg;
}

struct Row {
  double cone, clock;
};

// Says what the two columns of a row mean: a distance from the axis at the reference distance and
// a clock angle, a cone and a clock angle, or an azimuth and an elevation.
enum class RowForm { Distance, ConeClock, AzEl };

// Reads up to n rows; stops at the end of the file or at a row that is not a pattern row.
std::vector<Row> ReadRows(FILE* f, int32_t n, RowForm form, double refDist) {
  std::vector<Row> rows;
  for (int32_t k = 0; k < n; ++k) {
    double a, b;
    if (std::fscanf(f, "%lf %lf", &a, &b) != 2) break;
    if (form == RowForm::Distance) {
      // The distance has no upper limit because the arctangent keeps the cone below 90 degrees. At
      // the reference distance 10, a distance of 5 gives atan(0.5), about 26.6 degrees.
      if (!std::isfinite(a) || !RowOk(0.0, b)) break;
      rows.push_back({std::atan(a / refDist), b * kDeg});
    } else if (form == RowForm::ConeClock) {
      if (!RowOk(a, b)) break;
      rows.push_back({a * kDeg, b * kDeg});
    } else {
      // The columns are azimuth, then elevation, so they are swapped for the check. The cone is
      // measured from the zenith: an elevation of 60 degrees becomes a cone of 30.
      if (!RowOk(b, a)) break;
      rows.push_back({(90.0 - b) * kDeg, a * kDeg});
    }
  }
  return rows;
}

}  // namespace

void QoSnCustomReadPattern(QoTSnCustom* d, const char* fileName, QoErr& err) {
  err = 0;
  if (!d) {
    err = QO_SN_ERR_NULL;
    Post(err, kSource, __LINE__);
    return;
  }
  if (!fileName) {
    err = QO_SN_ERR_FILE;
    Post(err, kSource, __LINE__);
    Post(err, "Null input file", 0);
    return;
  }
  FILE* f = std::fopen(fileName, "rb");
  int32_t version = 0;
  QoErr ve = 0;
  if (f) QoDbVersionRead(f, &version, ve);
  if (!f || ve || version == 0) {
    if (f) std::fclose(f);
    err = QO_SN_ERR_FILE;
    Post(err, kSource, __LINE__);
    Post(err, fileName, 0);
    return;
  }
  std::string w;
  QoDbNextWord(f, w);  // the version word
  // Used when the file gives no reference distance before its points.
  double refDist = 10.0;
  int32_t n = 0;
  std::vector<Row> rows;
  bool any = false;
  int32_t announced = 0;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (QoSnStarts(u, "ENDPATTERNDATA") || QoSnStarts(u, "ENDHALFANGLEAZIMUTHDATA") ||
        QoSnStarts(u, "ENDAZELMASKDATA"))
      break;
    RowForm form;
    if (u == "REFERENCEDISTANCE") {
      double v;
      if (std::fscanf(f, "%lf", &v) == 1 && std::isfinite(v)) refDist = v;
      continue;
    }
    if (u == "NUMBERPOINTS") {
      double v;
      // Read as a double and clamped before the cast, since converting an out-of-range double to
      // an integer is undefined. A value of 1e12 becomes 10000000, and 2.9 becomes 2.
      if (std::fscanf(f, "%lf", &v) == 1 && std::isfinite(v))
        n = v <= 0.0 ? 0 : v >= kMaxRows ? kMaxRows : static_cast<int32_t>(v);
      continue;
    }
    if (u == "PATTERNDATA") {
      // The distance rows are divided by refDist, so the section is skipped when it is zero or
      // negative.
      if (!(refDist > 0.0)) continue;
      form = RowForm::Distance;
    } else if (u == "HALFANGLEAZIMUTHDATA") {
      form = RowForm::ConeClock;
    } else if (u == "AZELMASKDATA") {
      form = RowForm::AzEl;
    } else {
      continue;
    }
    // The count has to come before the data. A section met without one is skipped, and its numbers
    // then pass through the loop as unknown words.
    if (n <= 0) continue;
    // A later data section replaces the rows of an earlier one.
    rows = ReadRows(f, n, form, refDist);
    any = true;
    announced = n;
  }
  std::fclose(f);
  const auto count = static_cast<int32_t>(rows.size());
  // The count is the rows the file holds: unset points would enter the outline.
  if (any && count < announced)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                "Pattern file %s announces %d points and holds %d.", fileName, announced, count);
  if (count == 0)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__, "Pattern file %s holds no points.",
                fileName);

  // The new arrays are complete before the old ones are freed, so a failed allocation leaves the
  // block's previous pattern intact.
  QoTSnOutlinePt* pts = nullptr;
  double* polar = nullptr;
  if (count > 0) {
    pts = static_cast<QoTSnOutlinePt*>(
        QoMMemAlloc(static_cast<size_t>(count), sizeof(QoTSnOutlinePt), err));
    polar = static_cast<double*>(QoMMemAlloc(2 * static_cast<size_t>(count), sizeof(double), err));
    if (!pts || !polar) {
      QoErr e;
      QoMMemFree(pts, e);
      QoMMemFree(polar, e);
      return;
    }
  }
  double maxCone = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    QoAsProjPatSetPoint(rows[k].cone, rows[k].clock, &pts[k]);
    // The polar point lies at the cone angle's distance from the origin, in the clock's direction:
    // a cone of 0.5 rad at clock 90 degrees gives (0, 0.5). QoSnCustomFov measures in this plane.
    polar[2 * k] = rows[k].cone * pts[k].cosClock;
    polar[2 * k + 1] = rows[k].cone * pts[k].sinClock;
    if (rows[k].cone > maxCone) maxCone = rows[k].cone;
  }
  // The first two rows give the sense of rotation. Clocks of 0, 90, 180, 270 and 0 are increasing,
  // and the last 0 is below 270, so it becomes 360.
  if (count >= 2) {
    const bool increasing = rows[1].clock > rows[0].clock;
    const double last = rows[count - 1].clock, before = rows[count - 2].clock;
    // a ring that ends on its first clock from the wrong side closes a turn further on;
    // the point's sines, cosines and polar point stay as they are
    if (last == rows[0].clock && (increasing ? last < before : last > before))
      pts[count - 1].clock = last + (increasing ? kTwoPi : -kTwoPi);
  }
  // A file without rows arrives here with null arrays and leaves an empty pattern, without an
  // error.
  FreeArrays(d);
  d->count = count;
  d->points = pts;
  d->polar = polar;
  // Without a cone above zero the half angle keeps its earlier value.
  if (maxCone > 0.0) d->halfAngle = maxCone;
}

// Returns new text that the caller must free, or null with err set and the reason posted.
char* QoSnCustomFindFile(const char* sensorPath, const char* name, const char* baseDir,
                         QoErr& err) {
  err = 0;
  std::string given = name ? name : "";
  const std::string found =
      sensorPath && !given.empty()
          ? QoDbFileFind(sensorPath, 1, 1, kPatternDir, nullptr, given, baseDir)
          : std::string();
  // The path must be readable and also be a plain file; a directory of that name is refused.
  int32_t kind = 0;
  if (!found.empty() && QoUtFileIsReadable(found.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE)
    return QoDbNewText(found, err);
  err = QO_SN_ERR_FILE;
  Post(err, kSource, __LINE__);
  if (sensorPath) Post(err, sensorPath, 0);
  if (found.empty())
    Post(err, "Pattern file not found.", 0);
  else
    Post(err, (found + " file not readable.").c_str(), 0);
  Post(err, "Setting to Default Sensor Definition.", 0);
  return nullptr;
}

double QoSnCustomFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTSnCustom*>(data);
  // An empty pattern sees nothing, so each direction gets a negative margin.
  if (!d || d->count <= 0 || !d->polar) return -1.0;
  double polar[2];
  QoErr e = 0;
  QoUtVecToPolar(v, polar, e);
  // Places the direction in the same plane as the stored polar points, so that distances to the
  // pattern's sides can be taken there.
  const double p[2] = {polar[0] * std::cos(polar[1]), polar[0] * std::sin(polar[1])};
  const int32_t n = d->count;
  const double* q = d->polar;
  double best = std::numeric_limits<double>::infinity();
  for (int32_t k = 0; k + 1 < n; ++k)
    best = std::min(best, QoUtPointSegmentDistSq(p[0], p[1], q[2 * k], q[2 * k + 1], q[2 * k + 2],
                                                 q[2 * k + 3]));
  // the ring's closing side counts too, unless the file repeats its first point
  const int32_t last = 2 * (n - 1);
  // The exact comparison works for a repeated first point because only its clock is shifted on
  // reading, never its polar point. A single point is measured as a side of no length, which keeps
  // best finite.
  if (n == 1 || q[last] != q[0] || q[last + 1] != q[1])
    best = std::min(best, QoUtPointSegmentDistSq(p[0], p[1], q[last], q[last + 1], q[0], q[1]));
  // The margin is 100 times the squared distance to the nearest side, so 0.1 rad from the edge
  // gives 1. The square has no sign; the polygon supplies it.
  const double dist = 100.0 * best;
  return QoUtPolygonContains(d->polygon, p) ? dist : -dist;
}

void QoSnCustomOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnCustom*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // An empty pattern adds no outline and is not an error.
  if (d->count <= 0 || !d->points) return;
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  // The outline gets its own copy, so freeing the outline list leaves the block's points alone.
  o->points = CopyArray(d->points, static_cast<size_t>(d->count), err);
  if (!o->points) {
    QoErr e;
    QoSnOutlineFree(o, e);
    return;
  }
  o->count = d->count;
  QoUtListAddEntry(o, outlines, err);
  if (err) return;
  // Rebuilt with each outline, so that the polygon follows the points now in the block.
  BuildPolygon(d, err);
}

// The interpolator is the rectangular pattern's, shared here. Save and load have the same
// signature, so a swap of the two would go unnoticed by the compiler.
void QoSnRegisterCustom(QoErr& err) {
  QoSnAddPatternType("Custom", 0, QoSnCustomOutline, QoSnCustomFov, CustomHalf, QoSnRectInterp,
                     CustomSave, CustomLoad, CustomFree, CustomNew, CustomCopy, CustomCompare,
                     "Custom", err);
}
