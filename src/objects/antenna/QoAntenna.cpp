#include "objects/antenna/QoAntenna.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"

namespace {

constexpr const char* kSrc = "QoAntenna";
constexpr double kDeg = 0.017453292519943295;
constexpr double kTwoPi = 2.0 * M_PI;

void Post(QoErr code, int line, const std::string& more = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, kSrc, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

template <typename T>
void* NewOf(const T& defaults, QoErr& err) {
  T* p = QoMMemNew<T>(err);
  if (p) *p = defaults;
  return p;
}
template <typename T>
void* CopyOf(const void* d, QoErr& err) {
  return d ? NewOf(*static_cast<const T*>(d), err) : nullptr;
}

void* NewAperture(QoErr& err) { return NewOf(QoTAntApertureData{0.55, 1.0}, err); }
void* NewRect(QoErr& err) { return NewOf(QoTAntRectData{40.0, -3.0, 2.0943951023931953, 0.3490658503988659}, err); }
void* NewPencil(QoErr& err) {
  return NewOf(QoTAntPencilData{40.0, -3.0, 0.05235987755982989, 0, 1.0471975511965976}, err);
}
void* CopyPencil(const void* d, QoErr& err) {
  auto* p = static_cast<QoTAntPencilData*>(CopyOf<QoTAntPencilData>(d, err));
  if (p) p->maxAngle = std::min(p->maxAngle, p->offNormal ? M_PI / 3.0 : M_PI);
  return p;
}

void FreeFileTables(QoTAntFileData* f) {
  QoErr e = 0;
  QoMMemFree(f->first, e);
  QoMMemFree(f->second, e);
  QoMMemFree(f->table, e);
  f->first = f->second = f->table = nullptr;
  f->rows = f->cols = 0;
}
void* NewFile(QoErr& err) { return QoMMemNew<QoTAntFileData>(err); }
void FreeFile(void* d, QoErr& err) {
  err = 0;
  auto* f = static_cast<QoTAntFileData*>(d);
  if (!f) return;
  FreeFileTables(f);
  QoMMemFree(f->fileName, err);
  QoMMemFree(f, err);
}
// A copy reads its file again.
template <void (*Read)(QoTAntFileData*, QoErr&)>
void* CopyFile(const void* d, QoErr& err) {
  auto* src = static_cast<const QoTAntFileData*>(d);
  if (!src) return nullptr;
  auto* f = QoMMemNew<QoTAntFileData>(err);
  if (!f) return nullptr;
  f->fileName = src->fileName ? QoUtFileNewText(src->fileName) : nullptr;
  f->coordCode = src->coordCode;
  Read(f, err);
  return f;
}

struct Builtin {
  const char* name;
  QoTAntDataNewFn make;
  QoTAntDataFreeFn free;
  QoTAntDataCopyFn copy;
  int32_t code, azPts;
  double minAz, maxAz;
  int32_t elPts;
  double minEl, maxEl;
  const char* page;
  int32_t use;
};

const Builtin kBuiltins[] = {
    {"PencilBeam", NewPencil, nullptr, CopyPencil, 0, 50, 0, 360, 30, 0, 10, "PencilBeam", 2},
    {"RectangularPattern", NewRect, nullptr, CopyOf<QoTAntRectData>, 2, 50, 0, 360, 30, 0, 10, "RectangularPattern", 2},
    {"Gaussian", NewAperture, nullptr, CopyOf<QoTAntApertureData>, 0, 50, 0, 360, 30, 0, 10, "Parabolic", 3},
    {"Parabolic", NewAperture, nullptr, CopyOf<QoTAntApertureData>, 0, 50, 0, 360, 30, 0, 10, "Parabolic", 3},
    {"SquareHorn", NewAperture, nullptr, CopyOf<QoTAntApertureData>, 0, 50, 0, 360, 30, 0, 10, "Parabolic", 3},
    {"Intelsat", NewFile, FreeFile, CopyFile<QoAntennaReadIntelsat>, 1, 100, -10, 10, 100, -10, 10, "External", 1},
    {"External", NewFile, FreeFile, CopyFile<QoAntennaReadExternal>, 0, 100, 0, 360, 100, 0, 180, "External", 3},
};

QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

QoTList* Types() {
  QoTList*& reg = Registry();
  if (reg) return reg;
  QoErr e = 0;
  reg = QoUtListCreate(QoAntennaTypeFree, nullptr, QO_LIST_APPEND, e);
  for (const Builtin& b : kBuiltins) {
    auto* t = reg ? QoMMemNew<QoTAntennaType>(e) : nullptr;
    if (!t) break;
    *t = QoTAntennaType{QoUtFileNewText(b.name), QoUtFileNewText(b.page), b.make, b.free, b.copy, b.code, b.azPts,
                        b.minAz * kDeg, b.maxAz * kDeg, b.elPts, b.minEl * kDeg, b.maxEl * kDeg, b.use};
    QoUtListAddEntry(t, reg, e);
  }
  return reg;
}

void Transpose(const double* m, double* t) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[3 * c + r] = m[3 * r + c];
}

double Reduce(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

bool Alloc(QoTAntFileData* f, int32_t rows, int32_t cols, QoErr& err) {
  f->first = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(rows), sizeof(double), err));
  f->second = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(cols), sizeof(double), err));
  f->table = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(rows) * static_cast<size_t>(cols), sizeof(double), err));
  if (!f->first || !f->second || !f->table) {
    FreeFileTables(f);
    err = 9;
    return false;
  }
  f->rows = rows;
  f->cols = cols;
  return true;
}

bool OpenPattern(const QoTAntFileData* data, FILE*& f, QoErr& err) {
  if (!data || !data->fileName || !*data->fileName) {
    err = QO_ANT_ERR_NONE;
    Post(err, __LINE__, "No file name specified.");
    return false;
  }
  f = std::fopen(data->fileName, "rb");
  if (!f) {
    err = 16;
    Post(err, __LINE__, data->fileName);
    return false;
  }
  return true;
}

std::string UpperWord(const char* w) {
  std::string s = w;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

QoTList* QoAntennaTypeList(int32_t mask) {
  QoTList* reg = Types();
  QoErr e = 0;
  if (!reg || QoUtListNumEntries(reg, e) <= 0) return nullptr;
  QoTList* out = QoUtListCreate(QoAntennaTypeFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 1; out && i <= QoUtListNumEntries(reg, e); ++i) {
    auto* t = static_cast<const QoTAntennaType*>(QoUtListGetNthEntry(i, reg, e));
    if (t && (t->useBits & mask)) {
      QoErr ce = 0;
      if (QoTAntennaType* c = QoAntennaTypeCopy(t, ce)) QoUtListAddEntry(c, out, e);
    }
  }
  return out;
}

QoTAntennaType* QoAntennaTypeCopy(const QoTAntennaType* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = QO_ANT_ERR_NULL;
    return nullptr;
  }
  auto* c = QoMMemNew<QoTAntennaType>(err);
  if (!c) return nullptr;
  *c = *t;
  c->name = t->name ? QoUtFileNewText(t->name) : nullptr;
  c->pageLabel = t->pageLabel ? QoUtFileNewText(t->pageLabel) : nullptr;
  return c;
}

void QoAntennaTypeFree(void* entry, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTAntennaType*>(entry);
  if (!t) return;
  QoMMemFree(t->name, err);
  QoMMemFree(t->pageLabel, err);
  QoMMemFree(t, err);
}

void QoAntennaFreeTypes(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  Registry() = nullptr;
}

QoTAntenna* QoAntennaCopy(const QoTAntenna* a, QoErr& err) {
  err = 0;
  if (!a || !a->type) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTAntenna>(err);
  if (!c) return nullptr;
  c->type = QoAntennaTypeCopy(a->type, err);
  c->orientation = a->orientation;
  if (!c->type) {
    QoAntennaFree(c, err);
    return nullptr;
  }
  if (a->data && a->type->copyData) c->data = a->type->copyData(a->data, err);
  else if (!a->data && a->type->newData) c->data = a->type->newData(err);
  if (!c->data && !err) err = 13;
  if (err) {
    QoErr e = 0;
    QoAntennaFree(c, e);
    return nullptr;
  }
  return c;
}

void QoAntennaFree(QoTAntenna* a, QoErr& err) {
  err = 0;
  if (!a) return;
  if (a->data) {
    if (a->type && a->type->freeData) a->type->freeData(a->data, err);
    else QoMMemFree(a->data, err);
  }
  QoErr e = 0;
  QoAntennaTypeFree(a->type, e);
  QoMMemFree(a, e);
}

void QoAntennaInitOrientation(const char* path, QoTAntOrientation* o, QoErr& err) {
  err = 0;
  if (!o) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  QoTAsQuat q{0, 0, 0, 1};
  if (path) {
    std::vector<char> text(path, path + std::strlen(path) + 1);
    QoErr e = 0;
    char* parent = QoUtGetParentPath(text.data(), e);
    if (parent && !e) {
      QoErr le = 0;
      const auto* off = reinterpret_cast<const QoTAsQuat*>(ExecFirst(parent, QO_LOCAL, "LocalOffset", 0, le));
      if (off && !le) q = *off;
    }
    if (parent) QoMMemFree(parent, e);
  }
  o->kind = 0;
  o->sequence = 323;
  o->quat = q;
  o->parentOffset = q;
  QoAntennaUpdateOrientation(o, err);
}

void QoAntennaUpdateOrientation(QoTAntOrientation* o, QoErr& err) {
  err = 0;
  if (!o) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  QoAsQuatToMtx(&o->quat, o->matrix, err);
  Transpose(o->matrix, o->transpose);
}

void QoAntennaReadIntelsat(QoTAntFileData* data, QoErr& err) {
  err = 0;
  FILE* f = nullptr;
  if (!OpenPattern(data, f, err)) return;
  FreeFileTables(data);
  int n0 = 0, rows = 0, cols = 0;
  char word[128], text[256];
  double a = 0, b = 0, c = 0, xs = 0, ye = 0, xe = 0, ys = 0;
  const bool head = std::fscanf(f, " %d %127s %lf %lf %lf %255[^\n]%*c", &n0, word, &a, &b, &c, text) >= 5 &&
                    std::fscanf(f, " %lf %lf %lf %lf %d %d%*[^\n]%*c", &xs, &ye, &xe, &ys, &rows, &cols) == 6;
  // a cell needs two values each way; the sizes come from outside
  if (!head || rows < 2 || cols < 2 || rows > 100000 || cols > 100000 || int64_t(rows) * cols > 10000000) {
    err = 7;
    Post(err, __LINE__, data->fileName);
  } else if (Alloc(data, rows, cols, err)) {
    for (int i = 0; i < rows; ++i) data->first[i] = xs + i * (xe - xs) / (rows - 1);
    for (int j = 0; j < cols; ++j) data->second[j] = ys + j * (ye - ys) / (cols - 1);
    for (int64_t k = 0; k < int64_t(rows) * cols && !err; ++k)
      if (std::fscanf(f, " %lf", &data->table[k]) != 1) err = 7;
    if (err) {
      FreeFileTables(data);
      Post(err, __LINE__, data->fileName);
    }
    data->coordCode = 1;
  } else {
    Post(err, __LINE__, data->fileName);
  }
  std::fclose(f);
}

void QoAntennaReadExternal(QoTAntFileData* data, QoErr& err) {
  err = 0;
  FILE* f = nullptr;
  if (!OpenPattern(data, f, err)) return;
  FreeFileTables(data);
  int32_t version = 0;
  QoDbVersionRead(f, &version, err);
  if (err) {
    err = QO_ANT_ERR_NONE;
    Post(err, __LINE__, data->fileName);
    std::fclose(f);
    return;
  }
  int kind = -1;  // 0 az el, 1 el az, 2 theta phi, 3 phi theta, 4 symmetric
  bool alt = false, radians = false, done = false;
  long count = 0;
  std::map<std::pair<double, double>, double> points;
  std::vector<std::pair<double, double>> symmetric;
  char w[256];
  while (!done && std::fscanf(f, "%255s", w) == 1) {
    if (w[0] == '#') {
      std::fscanf(f, "%*[^\n]");
      continue;
    }
    const std::string u = UpperWord(w);
    if (u == "AZELPATTERN") kind = 0;
    else if (u == "ELAZPATTERN") kind = 1;
    else if (u == "THETAPHIPATTERN") kind = 2;
    else if (u == "PHITHETAPATTERN") kind = 3;
    else if (u == "SYMMETRICPATTERN") kind = 4;
    else if (u == "ALTTHETAPHI") alt = true;
    else if (u == "NUMBEROFPOINTS") {
      if (std::fscanf(f, "%ld", &count) != 1 || count < 0 || count > 10000000) count = 0;
    } else if (u == "ANGLEUNITS") {
      if (std::fscanf(f, "%255s", w) == 1) radians = UpperWord(w) == "RADIANS";
    } else if (u == "PATTERNDATA") {
      const double k = radians ? 1.0 : kDeg;
      for (long i = 0; i < count; ++i) {
        double p = 0, q = 0, g = 0;
        if (kind == 4) {
          if (std::fscanf(f, "%lf %lf", &p, &g) != 2) break;
          symmetric.emplace_back(Reduce(p * k), g);
          continue;
        }
        if (std::fscanf(f, "%lf %lf %lf", &p, &q, &g) != 3) break;
        double first = (kind == 1 || kind == 2) ? q : p, second = (kind == 1 || kind == 2) ? p : q;
        first *= k, second *= k;
        if (alt) {
          const double ang[3] = {-first, second, 0.0};
          double m[9];
          QoErr me = 0;
          QoAsEulerToMtx(nullptr, ang, 321, m, me);
          second = std::acos(std::max(-1.0, std::min(1.0, m[8])));
          first = std::fabs(m[2]) <= 1e-8 ? M_PI / 2 : std::atan(m[5] / m[2]);
        }
        points[{Reduce(first), Reduce(second)}] = g;
      }
      done = true;
    } else if (u == "END") {
      done = true;
    }
  }
  std::fclose(f);
  data->coordCode = kind == 0 || kind == 1 ? 1 : 0;
  if (kind == 4) {
    std::sort(symmetric.begin(), symmetric.end());
    if (symmetric.empty()) {
      err = 1;
    } else if (Alloc(data, 1, static_cast<int32_t>(symmetric.size()), err)) {
      data->first[0] = 0.0;
      for (size_t j = 0; j < symmetric.size(); ++j) {
        data->second[j] = symmetric[j].first;
        data->table[j] = symmetric[j].second;
      }
    }
  } else {
    std::vector<double> firsts, seconds;
    for (const auto& [key, g] : points) {
      firsts.push_back(key.first);
      seconds.push_back(key.second);
    }
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    std::sort(seconds.begin(), seconds.end());
    seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
    if (firsts.empty() || seconds.empty()) {
      err = 1;
    } else if (firsts.size() * seconds.size() != points.size()) {
      err = 7;
      Post(err, __LINE__, std::string("Matrix not evenly spaced ") + data->fileName);
      return;
    } else if (Alloc(data, static_cast<int32_t>(firsts.size()), static_cast<int32_t>(seconds.size()), err)) {
      std::copy(firsts.begin(), firsts.end(), data->first);
      std::copy(seconds.begin(), seconds.end(), data->second);
      size_t k = 0;
      for (const auto& [key, g] : points) data->table[k++] = g;  // map order is row order
    }
  }
  if (err) Post(err, __LINE__, data->fileName);
}

QoTAntContourType* QoAntennaContourTypeNew(int32_t kind, QoErr& err) {
  auto* t = QoMMemNew<QoTAntContourType>(err);
  if (!t) return nullptr;
  t->kind = kind;
  t->levels = QoUtListCreate(QoMMemFree, nullptr, QO_LIST_APPEND, err);
  if (!t->levels) {
    QoErr e = 0;
    QoMMemFree(t, e);
    return nullptr;
  }
  return t;
}

void QoAntennaContourTypeFree(void* type, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTAntContourType*>(type);
  if (!t) return;
  if (t->levels) QoUtListDelete(t->levels, err);
  QoMMemFree(t, err);
}

void QoAntennaPatternReset(QoTAntPatGrid* g, QoErr& err) {
  err = 0;
  if (!g) return;
  QoMMemFree(g->gain, err);
  QoMMemFree(g->offset, err);
  QoMMemFree(g->az, err);
  QoMMemFree(g->el, err);
  g->gain = g->offset = g->az = g->el = nullptr;
  g->peak = 0.0;
}

void QoAntennaPatternDefaultGrid(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) {
  err = 0;
  if (!a || !a->type || !gfx) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  if (!gfx->grid) gfx->grid = QoMMemNew<QoTAntPatGrid>(err);
  if (!gfx->grid) return;
  QoTAntPatGrid& g = *gfx->grid;
  g.azCount = a->type->azPoints;
  g.elCount = a->type->elPoints;
  g.minAz = a->type->minAz, g.maxAz = a->type->maxAz;
  g.minEl = a->type->minEl, g.maxEl = a->type->maxEl;
}

void QoAntennaGfxFree(QoTAntGfx* gfx, QoErr& err) {
  err = 0;
  if (!gfx) return;
  if (gfx->contourTypes) QoUtListDelete(gfx->contourTypes, err);
  if (gfx->grid) {
    QoAntennaPatternReset(gfx->grid, err);
    QoMMemFree(gfx->grid, err);
  }
  QoMMemFree(gfx, err);
}
