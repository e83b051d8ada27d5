// Refraction models: the refracted elevation of a target seen from a site and whether the
// central body blocks the line between them ("4/3 Earth Radius Method", "ITU Method").
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "math/QoUtVector.h"

namespace {

constexpr const char* kSrc = "QoRfRefrac";
constexpr double kRad = 57.29577951308232;

// Posts the code with its place and then, if given, the detail text under the same code. Errors of
// the posting itself stay in e and do not disturb the caller's err.
void Post(QoErr code, int line, const std::string& more = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, kSrc, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// Returns the pointer by reference so that registration and release can assign it. It is null
// before the first registration and after QoRfFreeRefractionModels.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

// List positions start at 1 and case is ignored. The result is the registry's own entry: callers
// copy it and must not free it.
QoTRfRefracModel* Find(const char* name) {
  QoErr e = 0;
  for (int32_t i = 1; Registry() && name && i <= Registry()->count; ++i) {
    auto* m = static_cast<QoTRfRefracModel*>(QoUtListGetNthEntry(i, Registry(), e));
    if (m && m->name && strcasecmp(m->name, name) == 0) return m;
  }
  return nullptr;
}

QoTRfRefracModel* Copy(const QoTRfRefracModel* m, QoErr& err) {
  auto* c = QoMMemNew<QoTRfRefracModel>(err);
  if (!c) return nullptr;
  *c = *m;
  // The assignment has copied the name pointer too; without its own text, freeing the copy would
  // free the registry's name.
  c->name = QoUtFileNewText(m->name);
  return c;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }

// Geodetic latitude, longitude, height of a fixed-frame point.
void Geo(QoTAsCentBody* cb, const double* p, double* lla) {
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, e);
}

// The model's data is a single double, the Earth radius factor. The two 4/3 functions fall back to
// the same value when the data is null.
void* NewFourThirds(QoErr& err) {
  auto* k = QoMMemNew<double>(err);
  if (k) *k = 4.0 / 3.0;
  return k;
}
void FreeData(void* d, QoErr& err) { QoMMemFree(d, err); }

// Solves the triangle of enlarged Earth centre, site and target with the law of cosines. For two
// points at equal height with a = b = 8500 km and r = 100 km, the sine is -100 / 17000, about
// -0.34 degrees. The result is in radians.
double ElevFourThirds(const void* data, QoTAsCentBody* cb, const double* site, const double* target,
                      QoErr& err) {
  err = 0;
  const double k = data ? *static_cast<const double*>(data) : 4.0 / 3.0;
  const double re = k * QoAsCbGetRefDistance(cb, err);
  double ls[3], lt[3];
  Geo(cb, site, ls);
  Geo(cb, target, lt);
  const double d[3] = {target[0] - site[0], target[1] - site[1], target[2] - site[2]};
  const double r = Norm(d);
  // For coincident points the division below would be by zero.
  if (!(r > 0)) return 0.0;
  const double a = re + lt[2], b = re + ls[2];
  return QoUtSafeAsin((a * a - b * b - r * r) / (2.0 * r * b), err);
}

// Returns 1 for a clear line and 0 for a blocked one. From a site at or above the surface, the
// target is blocked if it is both below the horizon's elevation and at least as far away as the
// horizon.
int32_t LosFourThirds(const void* data, QoTAsCentBody* cb, const double* site, const double* target,
                      QoErr& err) {
  err = 0;
  const double d[3] = {target[0] - site[0], target[1] - site[1], target[2] - site[2]};
  const double range = Norm(d);
  if (range < 0.1) return 1;
  const double k = data ? *static_cast<const double*>(data) : 4.0 / 3.0;
  const double re = k * QoAsCbGetRefDistance(cb, err);
  double ls[3];
  Geo(cb, site, ls);
  const double hs = ls[2];
  QoErr e = 0;
  const double el = ElevFourThirds(data, cb, site, target, e);
  if (hs >= 0) {
    QoErr ae = 0;
    // The right side is the negative dip of the horizon. For hs = 100 m and re = 8500 km it is
    // about -0.28 degrees, and the horizon distance in the next line is about 41 km.
    const bool below = el <= QoUtSafeAsin(re / (re + hs), ae) - M_PI / 2;
    return below && range >= std::sqrt(hs * hs + 2.0 * re * hs) ? 0 : 1;
  }
  // Below the surface the horizon formulas would take an arcsine above 1 and a negative root, so
  // just the sign of the elevation decides.
  return el <= 0 ? 0 : 1;
}

// Takes the geometric elevation E against the direction from the body's centre and adds the
// bending tau, both in degrees. At E = 0 and h = 0, tau is 1 / 1.728, about 0.58 degrees. The body
// and the model data are not used.
double ElevItu(const void*, QoTAsCentBody*, const double* site, const double* target, QoErr& err) {
  err = 0;
  const double d[3] = {target[0] - site[0], target[1] - site[1], target[2] - site[2]};
  const double ns = Norm(site), nd = Norm(d);
  if (!(ns > 0) || !(nd > 0)) return 0.0;
  QoErr e = 0;
  const double E = 90.0 - QoUtSafeAcos(Dot(site, d) / (ns * nd), e) * kRad;
  const double h = (ns - 6370000.0) * 0.001;
  const double tau =
      1.0 / (1.728 + 0.5411 * E + 0.03723 * E * E + h * (0.1815 + 0.06272 * E + 0.0138 * E * E) +
             h * h * (0.01727 + 0.008288 * E));
  return (E + tau) / kRad;
}

// Works in two stages: a target at or above the refracted horizon is visible at once, and a lower
// one is tested against the body itself. Here E is measured from the surface normal, unlike in
// ElevItu.
int32_t LosItu(const void*, QoTAsCentBody* cb, const double* site, const double* target,
               QoErr& err) {
  err = 0;
  const double d[3] = {target[0] - site[0], target[1] - site[1], target[2] - site[2]};
  const double range = Norm(d);
  if (range < 0.1) return 1;
  double ls[3];
  Geo(cb, site, ls);
  const double h = ls[2] * 0.001;
  QoErr e = 0;
  const double R = QoAsCbRadiusDetic(cb, ls[0], ls[1], e) * 0.001;
  double up[3];
  QoAsCbSurfNormDetic(cb, ls[0], ls[1], up, e);
  const double E = std::asin(std::clamp(Dot(up, d) / (Norm(up) * range), -1.0, 1.0)) * kRad;
  // t0 is the horizon's elevation in degrees, zero or negative. The cap at 1 matters for a site at
  // or below the surface, where the ratio can pass 1 and acos would give NaN.
  const double t0 =
      -std::acos(std::min(1.0, R / (R + h) * 1.000315 / (1.0 + 0.000315 * std::exp(-0.1361 * h)))) *
      kRad;
  // Refraction lowers the limit further: at h = 0, t0 is 0 and the limit is -1 / 1.314, about
  // -0.76 degrees.
  const double limit =
      t0 - 1.0 / (1.314 + 0.6437 * t0 + 0.02869 * t0 * t0 +
                  h * (0.2305 + 0.09428 * t0 + 0.01096 * t0 * t0) + 0.008583 * h * h);
  if (E >= limit) return 1;
  // along a unit direction the intersection parameters are ranges
  const double u[3] = {d[0] / range, d[1] / range, d[2] / range};
  double nearT = 0, farT = 0;
  if (!QoAsCbIntersect(cb, site, u, nullptr, nullptr, &nearT, &farT, e)) return 1;
  // The target lies in front of the point where the line enters the body.
  if (range < nearT) return 1;
  if (nearT >= 0 && farT < 0) return 1;
  // Past the first intersection the body lies between the two: a target near the exit
  // point, or beyond the far side, is out of sight too.
  return 0;
}

}  // namespace

void QoRfRegisterRefractionModel(const char* name, QoTRfRefracNewFn newData,
                                 QoTRfRefracFreeFn freeData, void* spare1, void* spare2,
                                 QoTRfRefracElevFn elevation, QoTRfRefracLosFn lineOfSight,
                                 QoTRfRefracReadFn read, QoTRfRefracWriteFn write, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_RF_ERR_ARG;
    return;
  }
  if (Find(name)) return;  // the first registration stays
  // The list is made at the first registration and is given QoRfRefractionModelFree as the
  // function for its entries.
  if (!Registry())
    Registry() = QoUtListCreate(QoRfRefractionModelFree, nullptr, QO_LIST_APPEND, err);
  if (!Registry()) return;
  auto* m = QoMMemNew<QoTRfRefracModel>(err);
  if (!m) return;
  *m = QoTRfRefracModel{QoUtFileNewText(name), newData, freeData, spare1, spare2, elevation,
                        lineOfSight,           read,    write};
  QoUtListAddEntry(m, Registry(), err);
}

void QoRfRegisterBuiltinRefractionModels(QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Registration order matters: QoRfRefractionDefault takes the first entry, so this model is the
  // default when nothing was registered earlier.
  QoRfRegisterRefractionModel("4/3 Earth Radius Method", NewFourThirds, FreeData, nullptr, nullptr,
                              ElevFourThirds, LosFourThirds, nullptr, nullptr, e);
  if (e) err = e;
  QoRfRegisterRefractionModel("ITU Method", nullptr, nullptr, nullptr, nullptr, ElevItu, LosItu,
                              nullptr, nullptr, e);
  if (e && !err) err = e;
}

// Refractions already set up hold their own copies of a model and do not depend on this list.
// Resetting the pointer lets a later registration start a new one.
void QoRfFreeRefractionModels(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  Registry() = nullptr;
}

// With nothing registered the result is null and err stays 0. Otherwise the caller gets a new list
// with copies of the names in registration order.
QoTList* QoRfRefractionModelNames(QoErr& err) {
  err = 0;
  if (!Registry() || Registry()->count == 0) return nullptr;
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  QoErr e = 0;
  for (int32_t i = 1; out && i <= Registry()->count; ++i)
    QoUtListAddEntry(
        QoUtFileNewText(
            static_cast<QoTRfRefracModel*>(QoUtListGetNthEntry(i, Registry(), e))->name),
        out, e);
  return out;
}

// The caller owns the copy and releases it with QoRfRefractionModelFree.
QoTRfRefracModel* QoRfRefractionCopyModel(const char* name, QoErr& err) {
  err = 0;
  const QoTRfRefracModel* m = Find(name);
  if (!m) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__, std::string("no refraction model named ") + (name ? name : "(none)"));
    return nullptr;
  }
  return Copy(m, err);
}

void QoRfRefractionModelFree(void* p, QoErr& err) {
  err = 0;
  auto* m = static_cast<QoTRfRefracModel*>(p);
  if (!m) return;
  QoMMemFree(m->name, err);
  QoMMemFree(m, err);
}

// The data must go before the model, since the function that frees it is stored in the model. The
// structure itself stays, and its cleared pointers make a second call harmless.
void QoRfRefractionFree(QoTRfRefraction* s, QoErr& err) {
  err = 0;
  if (!s) return;
  if (s->data) {
    if (s->model && s->model->freeData)
      s->model->freeData(s->data, err);
    else
      QoMMemFree(s->data, err);
  }
  QoRfRefractionModelFree(s->model, err);
  s->model = nullptr;
  s->data = nullptr;
}

namespace {
// The new copy is made before the old model is freed, so if copying fails the structure keeps what
// it had.
void Take(QoTRfRefraction* s, const QoTRfRefracModel* m, QoErr& err) {
  QoTRfRefracModel* c = Copy(m, err);
  if (!c) return;
  void* data = c->newData ? c->newData(err) : nullptr;
  QoErr e = 0;
  QoRfRefractionFree(s, e);
  s->model = c;
  s->data = data;
}
}  // namespace

void QoRfRefractionDefault(const char*, QoTRfRefraction* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  const auto* first =
      Registry() ? static_cast<const QoTRfRefracModel*>(QoUtListGetNthEntry(1, Registry(), e))
                 : nullptr;
  if (!first) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__, "no refraction model is registered");
    return;
  }
  Take(s, first, err);
}

// The ModelData block is written just for a model with a write function; the two built-in models
// have none.
void QoRfRefractionSave(FILE* f, const QoTRfRefraction* s, QoErr& err) {
  err = 0;
  if (!f || !s || !s->model) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return;
  }
  std::fprintf(f, "\n\tBEGIN Refraction\n\n");
  std::fprintf(f, "\t\tRefractionModel\t%s\n", s->model->name);
  if (s->model->write) {
    std::fprintf(f, "\n\t\tBEGIN ModelData\n");
    s->model->write(f, s->data, err);
    std::fprintf(f, "\n\t\tEND ModelData\n");
  }
  std::fprintf(f, "\n\tEND Refraction\n\n");
}

QoWord QoRfRefractionLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* s = reinterpret_cast<QoTRfRefraction*>(data);
  if (!f || !s) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return 0;
  }
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // END followed by another word than REFRACTION is passed over, and the loop goes on.
      if (!QoDbNextWord(f, w) || QoDbUpper(w) == "REFRACTION") break;
      continue;
    }
    if (u == "REFRACTIONMODEL") {
      // The rest of the line is taken because model names contain spaces.
      const std::string name = QoUtStrReadLine(f);
      const QoTRfRefracModel* m = Find(name.c_str());
      if (!m) {
        err = QO_RF_ERR_ARG;
        Post(err, __LINE__, "Unknown refraction model: " + name);
        continue;
      }
      // Choosing the model already in use keeps its data. A different one brings fresh data, so
      // the ModelData block has to follow the model's name, as QoRfRefractionSave writes it.
      if (!s->model || strcasecmp(s->model->name, m->name) != 0) Take(s, m, err);
    } else if (u == "MODELDATA") {
      if (s->model && s->model->read) {
        s->model->read(f, s->data, err);
      } else {
        // A model without a read function has its block skipped up to END MODELDATA.
        while (QoDbNextWord(f, w))
          if (QoDbUpper(w) == "END" && QoDbNextWord(f, w) && QoDbUpper(w) == "MODELDATA") break;
      }
    }
  }
  return 0;
}

double QoRfRefractedElevation(const QoTRfRefraction* s, QoTAsCentBody* cb, const double* site,
                              const double* target, QoErr& err) {
  err = 0;
  if (!s || !s->model || !s->model->elevation || !cb || !site || !target) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__, "no refraction model or elevation function is set");
    return 0.0;
  }
  return s->model->elevation(s->data, cb, site, target, err);
}

// The 0 returned for an incomplete argument looks like a blocked line, so the caller must check
// err to tell them apart.
int32_t QoRfLineOfSight(const QoTRfRefraction* s, QoTAsCentBody* cb, const double* site,
                        const double* target, QoErr& err) {
  err = 0;
  if (!s || !s->model || !s->model->lineOfSight || !cb || !site || !target) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__, "no refraction model or line-of-sight function is set");
    return 0;
  }
  return s->model->lineOfSight(s->data, cb, site, target, err);
}
