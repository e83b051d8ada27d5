// Propagation-loss models, gain/loss lists, antenna noise files, the RF formulas and the
// receiver's antenna noise temperature and G/T.
#include "addons/comm/rf/QoRf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "addons/comm/rf/QoRfData.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"

namespace {

constexpr const char* kSrc = "QoRf";
// Upper limit for the row count of an RF table and for NUMBEROFPOINTS in an antenna noise file.
// Both readers test the announced count against it before they read a row, so a wrong first number
// cannot start a huge read.
constexpr long kMaxRows = 1000000;

// Posts the code with the source name and line, then, when there is text, a second entry of the
// same code that carries the text. Failures of the posting itself go to a local word, so the
// caller's error code is not disturbed.
void Post(QoErr code, int line, const std::string& more = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, kSrc, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// The list pointer is handed out by reference, so that registration can create the list on first
// use and QoRfFreeRegistries can set it back to null. It is null until the first model is
// registered, and readers have to allow for that.
QoTList*& LossRegistry() {
  static QoTList* list = nullptr;
  return list;
}

// Exact, case-sensitive search that answers the registry's own entry, not a copy. List positions
// count from 1; a registry not yet created simply finds nothing. The name must not be null.
QoTRfLossModel* FindLoss(const char* name) {
  QoErr e = 0;
  QoTList* reg = LossRegistry();
  for (int32_t i = 1; reg && i <= reg->count; ++i) {
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, reg, e));
    if (m && m->name && std::strcmp(m->name, name) == 0) return m;
  }
  return nullptr;
}

// Rebuilds both labels from the name and the flags, freeing the old ones first because registering
// a known name again runs this on an entry that has them. "Atmos" with both flags set gives "Atmos
// Loss" and "Tatmos"; a flag of 0 leaves that label null.
void SetLabels(QoTRfLossModel* m) {
  QoErr e = 0;
  QoMMemFree(m->lossLabel, e);
  QoMMemFree(m->tempLabel, e);
  m->lossLabel = m->lossFlag ? QoUtFileNewText((std::string(m->name) + " Loss").c_str()) : nullptr;
  std::string t = std::string("T") + m->name;
  // The size test covers an empty name, where t is just "T". The cast is needed because tolower is
  // undefined for negative char values.
  if (t.size() > 1) t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  m->tempLabel = m->tempFlag ? QoUtFileNewText(t.c_str()) : nullptr;
}

QoTRfLossModel* CopyLoss(const QoTRfLossModel* m, QoErr& err) {
  auto* c = QoMMemNew<QoTRfLossModel>(err);
  if (!c) return nullptr;
  *c = *m;
  // The struct copy above shares each pointer with the original, and QoRfLossModelFree frees the
  // context, the name and the labels. So the texts are duplicated below, and the context starts
  // empty until QoRfLossModelsPrepare builds one for this copy.
  c->context = nullptr;
  c->name = QoUtFileNewText(m->name);
  c->lossLabel = m->lossLabel ? QoUtFileNewText(m->lossLabel) : nullptr;
  c->tempLabel = m->tempLabel ? QoUtFileNewText(m->tempLabel) : nullptr;
  return c;
}

// The free-space factor of a distance and frequency both positive.
double FreeSpaceFactor(double r, double f) {
  // (c / (4 pi R f))^2 straight: the dB form's logarithm and power cost a sample twice
  const double x = QO_RF_C / (4.0 * M_PI * r * f);
  // When r * f equals QO_RF_C, x is 1 / (4 pi) = 0.0796 and the factor is 0.00633, about -22 dB.
  // Doubling the distance quarters the factor.
  return x * x;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }
// Row-major 3x3 matrix times vector. The input is read into locals first, so v and out may be the
// same array.
void MatVec(const double* m, const double* v, double* out) {
  const double x = v[0], y = v[1], z = v[2];
  out[0] = m[0] * x + m[1] * y + m[2] * z;
  out[1] = m[3] * x + m[4] * y + m[5] * z;
  out[2] = m[6] * x + m[7] * y + m[8] * z;
}

// Position and relative position of a sample's end in its body's fixed frame.
void FixedOf(const QoTIvStateCache* c, double time, double* pos, double* rel) {
  // The vectors are first taken as the cache holds them. They are replaced by the rotated ones
  // when the frame is not 0, there is a central body and the rotation succeeds; otherwise the
  // caller goes on with the unrotated values and gets no error.
  std::memcpy(pos, c->position, sizeof(double) * 3);
  std::memcpy(rel, c->relPosition, sizeof(double) * 3);
  if (c->frame != 0 && c->centralBody) {
    double m[9];
    QoErr e = 0;
    QoAsCbInertialToFixed(c->centralBody, time, m, e);
    if (!e) {
      MatVec(m, c->position, pos);
      MatVec(m, c->relPosition, rel);
    }
  }
}

// Asks the object, and upwards from it, for its atmosphere. An error and a zero answer both become
// null, which the callers treat as no atmosphere data. The pointer is borrowed: nothing here frees
// it.
const QoTRfAtmAbsp* AtmosphereOf(const char* groundPath) {
  QoErr e = 0;
  const QoWord a = ExecFirst(groundPath, QO_UP, "GetAtmAbspData", 0, e);
  return a && !e ? reinterpret_cast<const QoTRfAtmAbsp*>(a) : nullptr;
}

const QoTRfLossResult* ResultNamed(const QoTRcGtRequest* in, const char* name) {
  for (int32_t i = 0; in->losses && i < in->lossCount; ++i)
    if (in->losses[i].name && std::strcmp(in->losses[i].name, name) == 0) return &in->losses[i];
  return nullptr;
}

}  // namespace

// ---- tables shared with the gas and rain models

void QoRfPostFile(QoErr code, const char* src, int line, const char* file, const char* why) {
  // Posts up to three entries under one code: the source and line, the file, and the reason. The
  // last two are left out when null or empty.
  QoErr e = 0;
  QoUtErrorPost(code, src, line, 0, e);
  if (file && *file) QoUtErrorPost(code, file, 0, 0, e);
  if (why && *why) QoUtErrorPost(code, why, 0, 0, e);
}

// Reads a text table: a row count, then that many rows of K numbers, stored by column. On failure
// the table is left without rows, with the reason in t.error and `loaded` still set.
template <int K>
void QoRfReadTable(const char* path, const char* src, QoTRfTable<K>& t, QoErr& out) {
  // out may be the table's own error word: work on a local one
  QoErr err = 0;
  // The destructor hands the local error to the caller on each way out, success included. Since
  // that happens after the last change to the table, a Reset in between cannot lose the code when
  // `out` is the table's own error word.
  struct Hand {
    QoErr& out;
    QoErr& err;
    ~Hand() { out = err; }
  } hand{out, err};
  t.Reset();
  t.loaded = true;  // kept with its failure: not read again, reported at every use
  int32_t kind = 0;
  // A null path, a file that QoUtFileIsReadable refuses, a kind other than 1 and a failed open all
  // leave f null and share the one failure branch below.
  FILE* f = path && QoUtFileIsReadable(path, &kind) && kind == 1 ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    err = t.error = QO_RF_ERR_NOT_FOUND;
    QoRfPostFile(err, src, __LINE__, path ? path : "(no file name)",
                 "the RF data file is not there");
    return;
  }
  long n = 0;
  std::string why;
  if (std::fscanf(f, "%ld", &n) != 1 || n < 1 || n > kMaxRows) {
    err = QO_RF_ERR_TABLE;
    why = "the first number is no row count of 1 to " + std::to_string(kMaxRows);
  }
  // Both loops stop at the first error, so `why` describes the first bad row. A missing number, a
  // word in place of a number, and a NaN or infinity are all refused.
  for (long i = 0; !err && i < n; ++i) {
    for (int k = 0; k < K && !err; ++k) {
      double v = 0;
      if (std::fscanf(f, "%lf", &v) != 1 || !std::isfinite(v)) {
        err = QO_RF_ERR_NULL;
        why = "row " + std::to_string(i + 1) + " of " + std::to_string(n) + " is short";
      } else {
        t.col[k].push_back(v);
      }
    }
    // Row i is complete here, so its first column can be compared with the row before. The negated
    // test refuses equal values too: 5, 10, 10 stops at row 3.
    if (!err && i > 0 && !(t.col[0][i] > t.col[0][i - 1])) {
      err = QO_RF_ERR_TABLE;
      why = "the first column is not ascending at row " + std::to_string(i + 1);
    }
  }
  std::fclose(f);
  if (err) {
    // Rows read before the failure are dropped, so no user sees half a table. The loaded mark is
    // carried across the Reset, and the error is stored after it, or the failure would not be
    // remembered.
    const bool loaded = t.loaded;
    t.Reset();
    t.loaded = loaded;
    t.error = err;
    QoRfPostFile(err, src, __LINE__, path, why.c_str());
    return;
  }
  t.rows = static_cast<int32_t>(n);
}
// The template body lives in this source file, so other sources can link only against the widths
// instantiated here. A table with another number of columns needs its own line.
template void QoRfReadTable<7>(const char*, const char*, QoTRfTable<7>&, QoErr&);
template void QoRfReadTable<3>(const char*, const char*, QoTRfTable<3>&, QoErr&);

void QoRfForgetData() {
  QoRfForgetGas();
  QoRfForgetRain();
}

// ---- loss models

void QoRfRegisterLossModel(const char* name, QoTRfLossContextFn contextFn, void* contextRelease,
                           QoTRfLossFn fn, int32_t lossFlag, int32_t tempFlag, QoErr& err) {
  // Registers a model or updates one of the same name. An update keeps the entry and its place in
  // the list and replaces its functions, flags and labels. Copies already handed out by
  // QoRfGetLossModelList do not follow the change.
  err = 0;
  if (!name) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!LossRegistry())
    LossRegistry() = QoUtListCreate(QoRfLossModelFree, nullptr, QO_LIST_APPEND, err);
  if (!LossRegistry()) return;
  QoTRfLossModel* m = FindLoss(name);
  // Names stay unique because a new entry is made only when the search found none. The name is
  // duplicated, so the caller's text need not outlive the call.
  if (!m) {
    m = QoMMemNew<QoTRfLossModel>(err);
    if (!m) return;
    m->name = QoUtFileNewText(name);
    QoUtListAddEntry(m, LossRegistry(), err);
  }
  m->contextFn = contextFn;
  m->contextRelease = contextRelease;
  m->fn = fn;
  m->lossFlag = lossFlag;
  m->tempFlag = tempFlag;
  // Has to come after the flags are set, since they decide which labels exist.
  SetLabels(m);
}

// Each registration clears the error word it is given, so they share a local one and the first
// failure is copied out. A failure does not stop the models after it. On an empty registry the
// order here becomes the order of the loss results.
void QoRfRegisterBuiltinLossModels(QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoRfRegisterLossModel("Free Space", nullptr, nullptr, QoRfFreeSpaceLoss, 1, 0, e);
  if (e && !err) err = e;
  QoRfRegisterLossModel("Atmos", QoRfLossContext, nullptr, QoRfAtmosLoss, 1, 1, e);
  if (e && !err) err = e;
  QoRfRegisterLossModel("Rain", QoRfLossContext, nullptr, QoRfRainLoss, 1, 1, e);
  if (e && !err) err = e;
}

void QoRfLossModelFree(void* p, QoErr& err) {
  err = 0;
  auto* m = static_cast<QoTRfLossModel*>(p);
  if (!m) return;
  // The context is released as one plain block. The environment, noise, rain and atmosphere data
  // it may point to were answered by scenario objects and are not freed with it.
  QoMMemFree(m->context, err);
  QoMMemFree(m->name, err);
  QoMMemFree(m->lossLabel, err);
  QoMMemFree(m->tempLabel, err);
  QoMMemFree(m, err);
}

// Answers deep copies, so a link can hold its own contexts without touching the registry. The
// caller owns the list, and the copies have no context until QoRfLossModelsPrepare has run. An
// empty registry answers null with no error.
QoTList* QoRfGetLossModelList(QoErr& err) {
  err = 0;
  QoTList* reg = LossRegistry();
  if (!reg || reg->count == 0) return nullptr;
  QoTList* out = QoUtListCreate(QoRfLossModelFree, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 1; out && i <= reg->count; ++i) {
    QoErr e = 0;
    auto* m = static_cast<const QoTRfLossModel*>(QoUtListGetNthEntry(i, reg, e));
    if (QoTRfLossModel* c = m ? CopyLoss(m, err) : nullptr) QoUtListAddEntry(c, out, e);
  }
  return out;
}

void QoRfLossModelsPrepare(QoTList* models, const char* xmtrPath, const char* rcvrPath,
                           QoErr& err) {
  // Must run before the gas and rain models can have an effect, and again when the list is used
  // for another pair of ends. The old context is freed first, so repeating it is allowed.
  err = 0;
  if (!models || !xmtrPath || !rcvrPath) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  for (int32_t i = 1; i <= models->count; ++i) {
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e));
    if (!m) continue;
    QoMMemFree(m->context, e);
    // A context function that fails is not reported to the caller. If it leaves a null context,
    // AtmosOn and RainOn read that as switched off.
    m->context = m->contextFn ? m->contextFn(xmtrPath, rcvrPath, e) : nullptr;
  }
}

void* QoRfLossContext(const char* xmtrPath, const char* rcvrPath, QoErr& err) {
  err = 0;
  auto* c = QoMMemNew<QoTRfLossContext>(err);
  if (!c) return nullptr;
  // The environment is looked for from the transmitter upwards, while the noise and rain settings
  // are asked of the receiver alone. The error is cleared between questions and a failed one
  // leaves null, so one missing answer does not spoil the others.
  QoErr e = 0;
  const QoWord env = ExecFirst(xmtrPath, QO_UP, "GetRFEnv", 0, e);
  c->env = e ? nullptr : reinterpret_cast<QoTRfCommEnv*>(env);
  e = 0;
  const QoWord noise = ExecFirst(rcvrPath, QO_LOCAL, "GetRFNoiseData", 0, e);
  c->noise = e ? nullptr : reinterpret_cast<QoTRfNoiseData*>(noise);
  e = 0;
  const QoWord rain = ExecFirst(rcvrPath, QO_LOCAL, "GetRFRainData", 0, e);
  c->rain = e ? nullptr : reinterpret_cast<QoTRfRainData*>(rain);
  // Index 0 is the transmitter and 1 the receiver, the same numbering as the ground end index,
  // which GroundAtmosphere uses directly as subscript.
  c->atm[0] = AtmosphereOf(xmtrPath);
  c->atm[1] = AtmosphereOf(rcvrPath);
  return c;
}

int32_t QoRfComputeLossesInto(QoTList* models, const QoTRfLinkSample* sample, QoTRfLossResult* out,
                              int32_t capacity, QoErr& err) {
  err = 0;
  if (!models || !sample || !out) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return 0;
  }
  int32_t n = 0;
  QoErr e = 0;
  for (int32_t i = 1; i <= models->count && n < capacity; ++i) {
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e));
    if (!m) continue;
    QoTRfLossResult& r = out[n++];
    // The name is borrowed from the model. These results must not be freed with QoRfLossResultFree
    // and are valid only as long as the model list.
    r.name = m->name;
    r.factor = 1.0;
    r.temperature = 0.0;
    // A model without a function keeps its place in the results with factor 1 and temperature 0,
    // that is, no loss and no noise.
    if (!m->fn) continue;
    // Each model gets its own error word. The first error is reported, and the models after a
    // failing one are still computed.
    QoErr me = 0;
    m->fn(sample, m->context, &r.factor, &r.temperature, me);
    if (me && !err) err = me;
  }
  return n;
}

// The list form of QoRfComputeLossesInto. Its results own their names, so they outlive the models
// and are freed with the list. When a model fails, the list is still answered along with the
// error.
QoTList* QoRfComputeLosses(QoTList* models, const QoTRfLinkSample* sample, QoErr& err) {
  err = 0;
  if (!models || !sample) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  std::vector<QoTRfLossResult> tmp(static_cast<size_t>(std::max(0, models->count)));
  const int32_t n =
      QoRfComputeLossesInto(models, sample, tmp.data(), static_cast<int32_t>(tmp.size()), err);
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoRfLossResultFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 0; out && i < n; ++i) {
    auto* r = QoMMemNew<QoTRfLossResult>(e);
    if (!r) break;
    *r = tmp[size_t(i)];
    // Replaces the borrowed name that the struct copy brought along. Without this,
    // QoRfLossResultFree would free the model's own name.
    r->name = QoUtFileNewText(tmp[size_t(i)].name);
    QoUtListAddEntry(r, out, e);
  }
  return out;
}

void QoRfLossResultFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRfLossResult*>(p);
  if (!r) return;
  QoMMemFree(r->name, err);
  QoMMemFree(r, err);
}

void QoRfFreeSpaceLoss(const QoTRfLinkSample* s, void*, double* factor, double* temp, QoErr& err) {
  err = 0;
  *factor = 1.0;
  *temp = 0.0;
  // A missing receiver state counts as distance 0 and is refused below. The negated tests refuse
  // NaN as well as zero and negative values, and the factor then stays 1.
  const double r = s->rcvrState ? Norm(s->rcvrState->relPosition) : 0.0;
  if (!(r > 0) || !(s->frequency > 0)) {
    QoRfFreeSpaceLossDb(r, s->frequency, err);  // posts the refusal
    return;
  }
  *factor = FreeSpaceFactor(r, s->frequency);
}

namespace {

// A distance from the body's centre that no point of its surface exceeds: the largest semi-axis
// of an oblate or tri-axial shape (its height above the surface is at least the distance
// beyond it; 1 m more for the rounding of the geodetic conversion), else a tenth above the
// reference distance.
double SurfaceBound(const QoTAsCentBody* b) {
  const bool shaped = b->HasShapeParams &&
                      (b->ShapeCode == QO_AS_SHAPE_OBLATE || b->ShapeCode == QO_AS_SHAPE_TRIAXIAL);
  if (shaped && b->ShapeParams[0] > 0) return b->ShapeParams[0] + 1.0;
  // 0 means that no bound is known. GroundEndFind then skips its shortcut and converts the
  // position.
  return b->RefDistance > 0 ? 1.1 * b->RefDistance : 0.0;
}

// Whether the length of p exceeds the distance d, as Norm(p) > d answers it: the square root
// only where the squares are too close to tell.
bool Above(const double* p, double d) {
  // With d = 1000 the squares decide above 1000000.001 and below 999999.999, and only the narrow
  // band between needs the root. A d of zero or less goes straight to the root, because squaring
  // would lose its sign.
  const double q = Dot(p, p), dd = d * d;
  if (d > 0 && q > dd * (1 + 1e-9)) return true;
  if (d > 0 && q < dd * (1 - 1e-9)) return false;
  return Norm(p) > d;
}

bool SameBits(const double* a, const double* b) {
  // Compares bits, not values: 0.0 and -0.0 count as different, which costs one more conversion
  // but cannot return a result kept for another input.
  return std::memcmp(a, b, 3 * sizeof(double)) == 0;
}

// What the elevation of the other end seen from the ground end is made of: the direction to it
// and the surface normal, or an answer without them.
struct Elevation {
  // kNone means nothing was found, kBelow an end known to be well under the horizon whose vectors
  // are not filled, and kAngle that v and up are set and the angle can be computed from them.
  enum : int32_t { kNone, kBelow, kAngle } kind = kNone;
  double v[3] = {}, up[3] = {};
};

// The elevation as QoRfFindGroundEnd answers it.
double ElevationOf(const Elevation& x) {
  // Stands for any angle well below the horizon, not the true one. It arises only for callers that
  // asked with belowAny.
  if (x.kind == Elevation::kBelow) return -M_PI / 2;
  const double dot = Dot(x.up, x.v);
  const double r = Norm(x.v);
  // The sine of the elevation is the normalized dot product: up (0,0,1) and v (0,3,3) give 3 /
  // 4.243 = 0.707, so 45 degrees. The clamp keeps a rounded 1.0000000000000002 from making asin
  // answer NaN. Two ends at the same point count as straight overhead.
  return r > 0 ? std::asin(std::clamp(dot / (r * Norm(x.up)), -1.0, 1.0)) : M_PI / 2;
}

// QoRfFindGroundEnd's search: the ground end's index (0 the transmitter, 1 the receiver) or -1,
// and (when `elevation` is asked) what the other end's elevation is made of.
// With a memo, a position converted before (bit for bit, on the same body) is not converted again.
int GroundEndFind(const QoTRfLinkSample* s, double limit, double* lla, Elevation* elevation,
                  QoErr& err, QoTRfLossContext::GeoMemo* memo = nullptr, bool belowAny = false) {
  // Brings both ends into their bodies' fixed frames, finds their heights, picks the ground end
  // and then its surface normal. The refusal below sets the code without posting it.
  err = 0;
  if (!s || !s->xmtrState || !s->rcvrState) {
    err = QO_RF_ERR_NULL;
    return -1;
  }
  const QoTIvStateCache* ends[2] = {s->xmtrState, s->rcvrState};
  double pos[2][3], rel[2][3], geo[2][3];
  bool have[2] = {false, false};
  // both ends are turned by the same rotation when they share a body and a frame
  double m[9];
  // The body that m currently belongs to, or null when m holds nothing usable. The second end
  // reuses m when it has the same body.
  const QoTAsCentBody* turned = nullptr;
  for (int k = 0; k < 2; ++k) {
    const QoTIvStateCache* c = ends[k];
    if (!c->centralBody) continue;
    std::memcpy(pos[k], c->position, sizeof pos[k]);
    std::memcpy(rel[k], c->relPosition, sizeof rel[k]);
    if (c->frame != 0) {
      QoErr e = 0;
      if (turned != c->centralBody) {
        QoAsCbInertialToFixed(c->centralBody, s->time, m, e);
        turned = e ? nullptr : c->centralBody;
      }
      if (!e) {
        MatVec(m, c->position, pos[k]);
        MatVec(m, c->relPosition, rel[k]);
      }
    }
    // an end far above any point of the surface cannot be the ground end: its height is
    // all that is asked of it, and it is above the limit
    const double bound = SurfaceBound(c->centralBody);
    if (bound > 0 && Above(pos[k], bound + limit)) {
      // Latitude and longitude are mere placeholders, since an infinite height can never be
      // chosen. The end is still marked as known, because the comparison on a shared body needs
      // both heights. With a bound of 6378138 and a limit of 10000, a position 7000000 from the
      // centre takes this way.
      geo[k][0] = geo[k][1] = 0.0;
      geo[k][2] = HUGE_VAL;
      have[k] = true;
      continue;
    }
    // One memo slot for each end. An end whose fixed-frame position repeats bit for bit from
    // sample to sample is converted once; a moving end overwrites its slot.
    QoTRfLossContext::GeoMemo* g = memo ? &memo[k] : nullptr;
    if (g && g->geoSet && g->body == c->centralBody && SameBits(g->pos, pos[k])) {
      std::memcpy(geo[k], g->geo, sizeof geo[k]);
      have[k] = true;
      continue;
    }
    QoErr e = 0;
    QoAsCb1PtCartToLLA(c->centralBody, pos[k], nullptr, geo[k], nullptr, e);
    have[k] = !e;
    if (g) {
      // A failed conversion is not kept as valid, so it is tried again next time. The stored
      // normal is dropped because it belonged to the previous position.
      g->geoSet = have[k] ? 1 : 0;
      g->upSet = 0;
      g->body = c->centralBody;
      std::memcpy(g->pos, pos[k], sizeof g->pos);
      std::memcpy(g->geo, geo[k], sizeof g->geo);
    }
  }
  int ground = -1;
  // On a shared body the lower end wins if it is within the limit: heights 100 and 500000 with a
  // limit of 10000 choose the transmitter. At equal heights within the limit the transmitter is
  // taken too, being tested first.
  if (have[0] && have[1] && ends[0]->centralBody == ends[1]->centralBody) {
    if (geo[0][2] <= limit && geo[0][2] <= geo[1][2])
      ground = 0;
    else if (geo[1][2] <= limit && geo[1][2] <= geo[0][2])
      ground = 1;
  } else {
    // With different bodies, or one end not converted, heights cannot be compared. The first end
    // on the default body within the limit is taken, transmitter before receiver.
    QoErr e = 0;
    QoTAsCentBody* def = QoAsCbGetDefault(e);
    for (int k = 0; k < 2 && ground < 0; ++k)
      if (have[k] && ends[k]->centralBody == def && geo[k][2] <= limit) ground = k;
  }
  if (ground < 0) return -1;
  double up[3];
  QoErr e = 0;
  QoTRfLossContext::GeoMemo* g = memo ? &memo[ground] : nullptr;
  // the memo's normal belongs to its geodetic position, which is this one when it was kept
  const bool kept = g && g->geoSet && g->body == ends[ground]->centralBody &&
                    std::memcmp(g->geo, geo[ground], sizeof g->geo) == 0;
  if (kept && g->upSet) {
    std::memcpy(up, g->up, sizeof up);
  } else {
    QoAsCbSurfNormDetic(ends[ground]->centralBody, geo[ground][0], geo[ground][1], up, e);
    if (kept && !e) {
      std::memcpy(g->up, up, sizeof up);
      g->upSet = 1;
    }
  }
  if (elevation) {
    const double* v = rel[ground];
    // The sign and the squared sine are tested without a root or an arc sine. For up (0,0,1) and v
    // (0,100,-1) the dot product is -1, and 1 exceeds 2e-6 * 10001 = 0.02, so the end is below.
    // Nearer the horizon the exact angle is worked out, as the loss models draw their line at
    // -0.0001 rad.
    const double dot = Dot(up, v);
    // the sine below -0.0014 with room for the rounding: well under the horizon
    if (belowAny && dot < 0 && dot * dot > 2e-6 * Dot(v, v) * Dot(up, up)) {
      elevation->kind = Elevation::kBelow;
    } else {
      elevation->kind = Elevation::kAngle;
      std::memcpy(elevation->v, v, sizeof elevation->v);
      std::memcpy(elevation->up, up, sizeof elevation->up);
    }
  }
  if (lla) std::memcpy(lla, geo[ground], sizeof geo[ground]);
  return ground;
}

int GroundEnd(const QoTRfLinkSample* s, double limit, double* lla, double* elevation, QoErr& err,
              QoTRfLossContext::GeoMemo* memo = nullptr, bool belowAny = false) {
  // Without a ground end neither lla nor elevation is written, so callers must look at the index
  // first.
  Elevation x;
  const int ground = GroundEndFind(s, limit, lla, elevation ? &x : nullptr, err, memo, belowAny);
  if (ground >= 0 && elevation) *elevation = ElevationOf(x);
  return ground;
}

// The ground end's atmosphere: the one the context holds for that end, else asked of it.
const QoTRfAtmAbsp* GroundAtmosphere(const char* xmtrPath, const char* rcvrPath,
                                     const QoTRfLossContext* c, int ground) {
  // The context's atmosphere was fetched when the models were prepared. An end that had none then
  // is asked again on each sample.
  if (c->atm[ground]) return c->atm[ground];
  return AtmosphereOf(ground == 0 ? xmtrPath : rcvrPath);
}

// The gas model's context when it is on (its loss or a ground receiver's sky noise), else null.
const QoTRfLossContext* AtmosOn(const void* context, bool* sky) {
  auto* c = static_cast<const QoTRfLossContext*>(context);
  // All three settings are required, though the gas model reads nothing from the rain data. `sky`
  // is not written on this return, which is why callers set it to false beforehand.
  if (!c || !c->env || !c->noise || !c->rain) return nullptr;
  *sky = c->noise->staticParent && !c->noise->useNoiseFile;
  // A ground receiver's sky noise keeps the model on even with gas absorption switched off.
  // QoRfAtmosAt then gives the temperature and resets the factor to 1.
  return c->env->useGasAbsorbModel || *sky ? c : nullptr;
}
// The rain model's context when it is on, else null.
const QoTRfLossContext* RainOn(const void* context) {
  auto* c = static_cast<const QoTRfLossContext*>(context);
  // Rain needs both switches: the receiver's own and the one in the environment.
  if (!c || !c->env || !c->noise || !c->rain || !c->rain->rainModel || !c->env->useRainModel)
    return nullptr;
  return c;
}

// The gas model of a sample whose ground end was found (factor and temperature preset to 1
// and 0).
void AtmosOfGround(const QoTRfLossContext* c, bool sky, int ground, double el, double f,
                   const char* xmtrPath, const char* rcvrPath, double* factor, double* temp,
                   QoErr& err) {
  // The tolerance of 0.0001 rad, about 0.006 degrees, keeps samples at the very edge of an access.
  // Below it, or without a ground end, the preset factor 1 and temperature 0 stand.
  if (ground < 0 || el < -0.0001) return;
  const QoTRfAtmAbsp* atm = GroundAtmosphere(xmtrPath, rcvrPath, c, ground);
  if (!atm) return;
  QoRfAtmosAt(c->env->useGasAbsorbModel != 0, sky, f, el, atm, factor, temp, err);
}

// The rain model of a sample whose ground end was found, likewise.
void RainOfGround(const QoTRfLossContext* c, int ground, const double* lla, double el, double f,
                  const char* xmtrPath, const char* rcvrPath, double* factor, double* temp,
                  QoErr& err) {
  // no slant path through rain for an end seen below the horizon; both models are finite at
  // the horizon itself, where an access begins and ends (the same tolerance as the gas loss)
  if (ground < 0 || el < -0.0001) return;
  // Angles let through by the tolerance are raised to the horizon, so the rain models do not get a
  // negative elevation.
  el = std::max(el, 0.0);
  const char* region = QoRfRainRegion(lla[0], lla[1], c->env->rainModel, err);
  if (!region) return;
  const double p = c->rain->outage;
  // Model 1 is CCIR 1983; any other value runs Crane 1982. If the chosen model fails, the presets
  // stand and its error goes to the caller.
  const double a = c->env->rainModel == 1
                       ? QoRfRainCCIR1983(f, region, lla[0], lla[1], lla[2], el, p, err)
                       : QoRfRainCrane1982(f, region, lla[0], lla[1], lla[2], el, p, err);
  if (err) return;
  *factor = std::pow(10.0, -0.1 * a);
  // Rain noise counts for a ground receiver only. An attenuation of 3 dB gives a factor of 0.501,
  // and at 15 degrees Celsius the temperature is 288.15 * 0.499, about 144 K. Without atmosphere
  // data 0 degrees Celsius is used.
  if (c->noise->staticParent) {
    const QoTRfAtmAbsp* atm = GroundAtmosphere(xmtrPath, rcvrPath, c, ground);
    *temp = ((atm ? atm->temperature : 0.0) + 273.15) * (1.0 - *factor);
  }
}

}  // namespace

int32_t QoRfFindGroundEnd(const QoTRfLinkSample* s, double limit, const char** groundPath,
                          double* lla, double* elevation, QoErr& err) {
  // Works without a memo and asks for the true angle, so an end far below the horizon gets its
  // real negative elevation here. The answer is 1 or 0 for found or not, unlike the index of
  // GroundEnd.
  const int ground = GroundEnd(s, limit, lla, elevation, err);
  if (ground < 0) return 0;
  if (groundPath) *groundPath = ground == 0 ? s->xmtrPath : s->rcvrPath;
  return 1;
}

void QoRfAtmosLoss(const QoTRfLinkSample* s, void* context, double* factor, double* temp,
                   QoErr& err) {
  err = 0;
  *factor = 1.0;
  *temp = 0.0;
  bool sky = false;
  const QoTRfLossContext* c = AtmosOn(context, &sky);
  if (!c) return;
  double lla[3], el = 0;
  // The cast is there because the search writes its memo into the context. One context must
  // therefore not serve two computations at the same time.
  const int ground =
      GroundEnd(s, c->env->gasAbsorbHeight, lla, &el, err, const_cast<QoTRfLossContext*>(c)->geo);
  AtmosOfGround(c, sky, ground, el, s->frequency, s->xmtrPath, s->rcvrPath, factor, temp, err);
}

void QoRfAtmosAt(bool absorb, bool sky, double f, double el, const QoTRfAtmAbsp* atm,
                 double* factor, double* temp, QoErr& err) {
  err = 0;
  *factor = 1.0;
  *temp = 0.0;
  double zenith = 0;
  // `atm` must not be null here; AtmosOfGround checks it before calling.
  const double a = QoRfGasAbsorption(f, el, atm->swvc, atm->temperature, &zenith, err);
  if (err) return;
  *factor = std::pow(10.0, -0.1 * a);
  // The temperature needs the factor of the absorbing air, so it comes before the factor may be
  // reset below; swapped, it would be 0 whenever absorption is off. With 0.5 dB at 15 degrees
  // Celsius the factor is 0.891 and the temperature about 31 K.
  if (sky) *temp = (1.0 - *factor) * (atm->temperature + 273.15);
  if (!absorb) *factor = 1.0;
}

void QoRfRainLoss(const QoTRfLinkSample* s, void* context, double* factor, double* temp,
                  QoErr& err) {
  err = 0;
  *factor = 1.0;
  *temp = 0.0;
  const QoTRfLossContext* c = RainOn(context);
  if (!c) return;
  double lla[3], el = 0;
  // Rain uses the gas absorption height as its limit too, so both models agree on which end is the
  // ground.
  const int ground =
      GroundEnd(s, c->env->gasAbsorbHeight, lla, &el, err, const_cast<QoTRfLossContext*>(c)->geo);
  RainOfGround(c, ground, lla, el, s->frequency, s->xmtrPath, s->rcvrPath, factor, temp, err);
}

bool QoRfLossModelsBlockable(const QoTList* models) {
  // A model without a function does not stand in the way, since its result is constant. A null
  // list answers false, an empty one true.
  QoErr e = 0;
  for (int32_t i = 1; models && i <= models->count; ++i) {
    auto* m = static_cast<const QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e));
    if (m && m->fn && m->fn != QoRfFreeSpaceLoss && m->fn != QoRfAtmosLoss && m->fn != QoRfRainLoss)
      return false;
  }
  return models != nullptr;
}

namespace {

// The context of the first model that looks for a ground end, or null.
QoTRfLossContext* GroundSeeker(const QoTList* models) {
  // Null tells the caller that no model needs a ground end, so the search can be left out. The
  // context found lends its height limit and its memo to that search.
  QoErr e = 0;
  for (int32_t i = 1; models && i <= models->count; ++i) {
    auto* m = static_cast<const QoTRfLossModel*>(QoUtListGetNthEntry(i, models, e));
    bool sky = false;
    if (m && ((m->fn == QoRfAtmosLoss && AtmosOn(m->context, &sky)) ||
              (m->fn == QoRfRainLoss && RainOn(m->context))))
      return static_cast<QoTRfLossContext*>(m->context);
  }
  return nullptr;
}

}  // namespace

void* QoRfLossGroundSeeker(const QoTList* models) { return GroundSeeker(models); }

int32_t QoRfLossGroundEnd(void* seeker, const QoTRfLinkSample* s, double* lla, double* elevation,
                          QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRfLossContext*>(seeker);
  if (!c || !c->env) return -1;
  // Asks with belowAny, so the elevation may be a plain -pi/2 for an end under the horizon. The
  // gas and rain models ignore both alike, but the value is no measure of depth.
  return GroundEnd(s, c->env->gasAbsorbHeight, lla, elevation, err, c->geo, true);
}

void QoRfLossGroundEnds(void* seeker, const char* xmtrPath, const QoTIvStateCache* xmtr,
                        const char* rcvrPath, const QoTIvStateCache* rcvr, const double* times,
                        int32_t n, int32_t* ground, double* lla, double* elevation, QoErr* errs) {
  auto* c = static_cast<QoTRfLossContext*>(seeker);
  if (n < 1 || !ground) return;
  // Without a seeker each sample gets -1 and no error; lla and elevation are left as they were, as
  // they are for any single sample without a ground end.
  if (!c || !c->env) {
    std::fill(ground, ground + n, -1);
    if (errs) std::fill(errs, errs + n, QoErr(0));
    return;
  }
  // the search sample by sample, as its memo goes; then the elevations in a loop of their own
  constexpr int32_t kRun = 64;
  // Scratch space for one run on the stack, whatever n is: 150 samples go as 64, 64 and 22.
  Elevation x[kRun];
  for (int32_t k0 = 0; k0 < n; k0 += kRun) {
    const int32_t m = std::min(kRun, n - k0);
    for (int32_t q = 0; q < m; ++q) {
      const size_t k = size_t(k0 + q);
      // The frequency is given as 0 because the search does not read it.
      const QoTRfLinkSample smp{xmtrPath, &xmtr[k], rcvrPath, &rcvr[k], times[k], 0.0};
      QoErr e = 0;
      // The entries are reused from run to run, so the answer left by an earlier sample is cleared
      // first.
      x[q].kind = Elevation::kNone;
      ground[k] = GroundEndFind(&smp, c->env->gasAbsorbHeight, lla ? lla + 3 * k : nullptr,
                                elevation ? &x[q] : nullptr, e, c->geo, true);
      if (errs) errs[k] = e;
    }
    for (int32_t q = 0; elevation && q < m; ++q)
      if (ground[k0 + q] >= 0) elevation[k0 + q] = ElevationOf(x[q]);
  }
}

// Evaluates the models over a whole block of samples. The result of model k at sample i goes to
// index i * stride + k: with stride 3, model 1 of sample 2 is at 7. At most `stride` models are
// computed, and the number of columns filled is answered.
PYX_WIDE_LOOPS int32_t QoRfComputeLossBlock(QoTList* models, const QoTRfLossBlock& b,
                                            double* factors, double* temps, int32_t stride,
                                            QoErr& err) {
  err = 0;
  if (!models || b.n < 0 || (b.n > 0 && (!b.distance || !factors || !temps)) || stride < 0) {
    err = QO_RF_ERR_ARG;
    Post(err, __LINE__);
    return 0;
  }
  // Keeps the first error of the block while the remaining samples and models go on.
  auto keep = [&err](QoErr e) {
    if (e && !err) err = e;
  };
  const size_t S = size_t(stride), n = size_t(b.n);
  // A frequency for each sample when the array is given, else the block's common one.
  auto freq = [&b](size_t i) { return b.frequency ? b.frequency[i] : b.f; };
  int32_t k = 0;
  QoErr e = 0;
  for (int32_t q = 1; q <= models->count && k < stride; ++q) {
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(q, models, e));
    if (!m) continue;
    double* fk = factors + k;
    double* tk = temps + k;
    ++k;
    if (m->fn == QoRfFreeSpaceLoss) {
      // the quotients a piece at a time in a loop of their own, which the compiler widens
      constexpr size_t kPiece = 256;
      double x[kPiece];
      bool refused = false;
      for (size_t p0 = 0; p0 < n; p0 += kPiece) {
        const size_t p1 = std::min(n, p0 + kPiece);
        if (b.frequency)
          for (size_t i = p0; i < p1; ++i) x[i - p0] = b.frequency[i];
        else
          std::fill(x, x + (p1 - p0), b.f);
        // each quotient taken, and 1 kept by the bits where the range or frequency is refused:
        // no branch, so the loop is widened
        constexpr double kOne = 1.0;
        uint64_t one = 0;
        std::memcpy(&one, &kOne, sizeof one);
        uint64_t anyRefused = 0;
        for (size_t i = p0; i < p1; ++i) {
          const double r = b.distance[i], f = x[i - p0];
          const double q = FreeSpaceFactor(r, f);
          uint64_t bits = 0;
          std::memcpy(&bits, &q, sizeof bits);
          // All ones when both values are positive, else 0, by unsigned wrap-around. The single &
          // evaluates both tests without a branch. For r = 0 the quotient is infinite, the mask is
          // 0 and the bits of 1.0 are stored instead.
          const uint64_t keep = uint64_t(0) - uint64_t((r > 0) & (f > 0));
          anyRefused |= ~keep;
          bits = (bits & keep) | (one & ~keep);
          std::memcpy(&x[i - p0], &bits, sizeof bits);
        }
        refused |= anyRefused != 0;
        for (size_t i = p0; i < p1; ++i) fk[i * S] = x[i - p0], tk[i * S] = 0.0;
      }
      // This second pass runs only if something was refused. It posts an error for each refused
      // sample, which the loop above could not do without a branch.
      for (size_t i = 0; refused && i < n; ++i)
        if (!(b.distance[i] > 0) || !(freq(i) > 0)) {
          QoErr fe = 0;
          QoRfFreeSpaceLossDb(b.distance[i], freq(i), fe);  // posts the refusal
          keep(fe);
        }
      continue;
    }
    // The presets are written before any of the ways out below, so a model that is off, refused or
    // without ground ends still leaves valid columns.
    for (size_t i = 0; i < n; ++i) fk[i * S] = 1.0, tk[i * S] = 0.0;
    if (!m->fn) continue;
    bool sky = false;
    const QoTRfLossContext* atmos = m->fn == QoRfAtmosLoss ? AtmosOn(m->context, &sky) : nullptr;
    const QoTRfLossContext* rain = m->fn == QoRfRainLoss ? RainOn(m->context) : nullptr;
    if (m->fn != QoRfAtmosLoss && m->fn != QoRfRainLoss) {
      keep(QO_RF_ERR_ARG);  // a model of no block form: QoRfLossModelsBlockable said so
      continue;
    }
    if ((!atmos && !rain) || !b.ground) continue;
    if (!b.elevation || (rain && !b.lla)) {
      keep(QO_RF_ERR_ARG);  // a ground end given without its place
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      const int32_t g = b.ground[i];
      if (g < 0) continue;
      QoErr me = 0;
      if (atmos)
        AtmosOfGround(atmos, sky, g, b.elevation[i], freq(i), b.xmtrPath, b.rcvrPath, fk + i * S,
                      tk + i * S, me);
      else
        RainOfGround(rain, g, b.lla + 3 * i, b.elevation[i], freq(i), b.xmtrPath, b.rcvrPath,
                     fk + i * S, tk + i * S, me);
      keep(me);
    }
  }
  return k;
}

// ---- gain/loss lists

void QoRfGainLossRead(FILE* s, QoTRfGainLoss* entry, QoErr& err) {
  err = 0;
  if (!s || !entry) {
    err = QO_RF_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  std::string w;
  // Reads keywords up to END or the end of the file and passes over words it does not know, so a
  // BEGIN line or an unknown field does no harm. The rest of the END line is skipped, leaving the
  // stream at the next entry.
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      QoDbSkipLine(s);
      break;
    }
    if (u == "DESCRIPTION") {
      // Takes the rest of the line as it is, so a description may contain words such as VALUE or
      // END without being read as a keyword.
      const std::string d = QoUtStrReadLine(s);
      QoErr e = 0;
      QoMMemFree(entry->description, e);
      entry->description = QoUtFileNewText(d.c_str());
    } else if (u == "VALUE") {
      double v = 0;
      // An unreadable number leaves the entry's previous value in place.
      if (QoDbReadNumber(s, w, v)) entry->value = v;
    }
  }
}

void QoRfGainLossWrite(FILE* s, const QoTRfGainLoss* entry, QoErr& err) {
  err = 0;
  if (!s || !entry) {
    err = QO_RF_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  std::fprintf(s, "\nBEGIN GainLoss\n\n");
  std::fprintf(s, "\tDescription      %s\n", entry->description ? entry->description : "");
  // the shortest text that reads back as the same double: six decimals lost the rest
  char value[64];
  // to_chars does not end the text with a zero, so one byte of the buffer is held back for it. Its
  // output does not depend on the locale either, which keeps the decimal point a point.
  const auto r = std::to_chars(value, value + sizeof value - 1, entry->value);
  *r.ptr = '\0';
  std::fprintf(s, "\tValue            %s\n", value);
  std::fprintf(s, "\nEND GainLoss\n");
}

void QoRfGainLossFree(void* p, QoErr& err) {
  err = 0;
  auto* g = static_cast<QoTRfGainLoss*>(p);
  if (!g) return;
  QoMMemFree(g->description, err);
  QoMMemFree(g, err);
}

// Copies the entries with their texts, so either list can be freed on its own. A null list is an
// error here, while QoRfGainLossFactor takes it as no gains at all.
QoTList* QoRfGainLossListCopy(const QoTList* list, QoErr& err) {
  err = 0;
  if (!list) {
    err = QO_RF_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTList* out = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, err);
  QoErr e = 0;
  for (int32_t i = 1; out && i <= list->count; ++i) {
    auto* g = static_cast<const QoTRfGainLoss*>(QoUtListGetNthEntry(i, list, e));
    auto* c = g ? QoMMemNew<QoTRfGainLoss>(err) : nullptr;
    if (!c) continue;
    c->value = g->value;
    c->description = g->description ? QoUtFileNewText(g->description) : nullptr;
    QoUtListAddEntry(c, out, e);
  }
  return out;
}

// Sums the decibels and converts once: +3 and -1 make 2 dB, a factor of 1.585. A null or empty
// list gives 1.
double QoRfGainLossFactor(const QoTList* list) {
  double db = 0;
  QoErr e = 0;
  for (int32_t i = 1; list && i <= list->count; ++i)
    if (auto* g = static_cast<const QoTRfGainLoss*>(QoUtListGetNthEntry(i, list, e)))
      db += g->value;
  return std::pow(10.0, 0.1 * db);
}

// The count goes to 0 together with the arrays, so a cleared record reads as having no table. The
// file name and the switches stay.
void QoRfNoiseDataClear(QoTRfNoiseData* n) {
  if (!n) return;
  QoErr e = 0;
  QoMMemFree(n->elevations, e);
  QoMMemFree(n->temperatures, e);
  n->elevations = n->temperatures = nullptr;
  n->count = 0;
}

void QoRfReadAntennaNoiseFile(FILE* s, QoTRfNoiseData* n, QoErr& err) {
  err = 0;
  if (!s || !n) {
    err = QO_RF_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  // The old table goes before the new one is read, so a failed read leaves no table rather than
  // outdated values.
  QoRfNoiseDataClear(n);
  const std::string file = n->fileName ? n->fileName : "(antenna noise file)";
  std::vector<double> el, tk;
  std::string why;
  bool counted = false;
  std::string w;
  while (why.empty() && QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      QoDbNextWord(s, w);
      break;
    }
    if (u != "NUMBEROFPOINTS") continue;
    double v = 0;
    // The count must be a whole number within the limit; 12.5, 0 and a word are all refused.
    if (!QoDbReadNumber(s, w, v) || v < 1 || v > double(kMaxRows) || v != std::floor(v)) {
      why = "NUMBEROFPOINTS is not a count of 1 to " + std::to_string(kMaxRows);
      break;
    }
    counted = true;
    const long count = static_cast<long>(v);
    // A later NUMBEROFPOINTS replaces the points read so far instead of adding to them.
    el.clear();
    tk.clear();
    for (long i = 0; i < count; ++i) {
      double a = 0, b = 0;
      // A short file just ends the loop. The comparison with the announced count below turns it
      // into an error that says how many pairs were found.
      if (!QoDbReadNumber(s, w, a) || !QoDbReadNumber(s, w, b)) break;
      // Elevations must rise strictly, because the noise calculation searches this column and
      // interpolates between neighbouring points.
      if (!el.empty() && !(a > el.back())) {
        why = "the elevations are not ascending";
        break;
      }
      el.push_back(a);
      tk.push_back(b);
    }
    if (why.empty() && static_cast<long>(el.size()) < count)
      why = "the file holds " + std::to_string(el.size()) + " of the " + std::to_string(count) +
            " pairs that NUMBEROFPOINTS announces";
  }
  if (why.empty() && !counted) why = "the file gives no NUMBEROFPOINTS";
  if (!why.empty()) {
    err = QO_RF_ERR_TABLE;
    QoRfPostFile(err, kSrc, __LINE__, file.c_str(), why.c_str());
    return;
  }
  n->elevations = static_cast<double*>(QoMMemAlloc(el.size(), sizeof(double), err));
  n->temperatures = static_cast<double*>(QoMMemAlloc(tk.size(), sizeof(double), err));
  // Both arrays or none: if one allocation fails, the other is freed and the count stays 0.
  if (!n->elevations || !n->temperatures) {
    QoRfNoiseDataClear(n);
    return;
  }
  std::copy(el.begin(), el.end(), n->elevations);
  std::copy(tk.begin(), tk.end(), n->temperatures);
  n->count = static_cast<int32_t>(el.size());
}

// ---- formulas

double QoRfToDb(double linear) { return linear > 0 ? 10.0 * std::log10(linear) : QO_RF_NO_DB; }

// Despite the name the result is signed as a gain: for range * frequency equal to QO_RF_C it is 20
// * log10(0.0796) = -22 dB. The 0 answered on a refusal is not a result, so check err.
double QoRfFreeSpaceLossDb(double range, double frequency, QoErr& err) {
  err = 0;
  if (!(range > 0) || !(frequency > 0)) {
    err = QO_RF_ERR_RANGE;
    Post(err, __LINE__, "the free-space loss needs a positive range and frequency");
    return 0.0;
  }
  const double x = QO_RF_C / (4.0 * M_PI * range * frequency);
  return 20.0 * std::log10(x);
}

double QoRfDopplerFrequency(double f, double v) {
  // The relativistic Doppler formula, with positive v for ends moving apart. At v = 0.6 QO_RF_C
  // the root is sqrt(0.4 / 1.6) = 0.5 and the frequency halves. The size of v must stay below
  // QO_RF_C.
  return f * std::sqrt((QO_RF_C - v) / (QO_RF_C + v));
}

PYX_WIDE_LOOPS void QoRfDopplerFrequencies(double f, const double* v, int32_t n, double* out) {
  // the same expression as one at a time, each step in a loop of its own that is widened
  for (int32_t i = 0; i < n; ++i) out[i] = (QO_RF_C - v[i]) / (QO_RF_C + v[i]);
  QoUtSqrts(out, n, out);
  for (int32_t i = 0; i < n; ++i) out[i] = f * out[i];
}

double QoRfFluxDensity(double p, double f) {
  // Adds the decibels of 4 pi over the wavelength squared. At a wavelength of 1 the term is 10 *
  // log10(12.566), about 11 dB.
  return p + 10.0 * std::log10(4.0 * M_PI * f * f / (QO_RF_C * QO_RF_C));
}

double QoRfSunTemperature(double f) {
  // g is f scaled by 1e-9. The logarithm needs g above 0.1, which the first branch ensures. At g =
  // 1 the middle formula gives 196000 * 0.568, about 111000.
  const double g = f * 1e-9;
  if (g <= 0.14) return 795855.0;
  if (g <= 100.0)
    return (196000.0 / g) *
           (1.0 + 0.4347826086956522 * std::sin(2.7318196987737333 * std::log(6.0 * (g - 0.1))));
  return 2782.0;
}

// ---- noise temperature

void QoRfAntennaNoiseTemperature(const char*, const void*, QoTRcGtRequest* in, QoTRfGtResult* out,
                                 QoErr& err) {
  err = 0;
  if (!in || !out || !in->geometry || !in->noise) {
    err = QO_RF_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  *out = QoTRfGtResult{};
  const QoTIvStateCache* g = in->geometry;
  const QoTRfNoiseData* nd = in->noise;
  const double T0 = in->refTemperature;
  const double F = std::pow(10.0, 0.1 * in->noiseFigure);
  // The receiver's own noise from its noise figure: 3 dB gives F = 1.995, and with a reference
  // temperature of 290 K tr is about 289 K.
  const double tr = (F - 1.0) * T0;
  // Without an antenna model the Sun and the central body are judged by the link direction alone,
  // and the gain comes from the request.
  const QoTAntenna* ant = in->antennaFlag ? in->antenna : nullptr;
  QoErr e = 0;

  double pos[3], link[3];
  FixedOf(g, in->time, pos, link);
  double body[9];
  QoIvBodyRotation(g, in->time, body, e);
  if (e) {
    for (int i = 0; i < 9; ++i) body[i] = i % 4 == 0 ? 1.0 : 0.0;
    e = 0;
  }
  // body rotation works on the cache's own frame; link and pos are fixed-frame vectors
  double toBody[9];
  if (g->frame != 0 && g->centralBody) {
    double m[9];
    QoAsCbInertialToFixed(g->centralBody, in->time, m, e);
    // body x inverse(m): fixed -> inertial -> body
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        toBody[3 * i + j] =
            body[3 * i] * m[j] + body[3 * i + 1] * m[3 + j] + body[3 * i + 2] * m[6 + j];
  } else {
    std::memcpy(toBody, body, sizeof body);
  }
  auto toAntenna = [&](const double* fixedVec, double* out3) {
    double b[3];
    MatVec(toBody, fixedVec, b);
    if (ant)
      QoAntennaBodyToAnt(ant, b, out3, e);
    else
      std::memcpy(out3, b, sizeof b);
  };
  double linkAnt[3];
  toAntenna(link, linkAnt);
  QoTAntGainQuery q{in->time,
                    in->frequency,
                    {linkAnt[0], linkAnt[1], linkAnt[2]},
                    {linkAnt[0], linkAnt[1], linkAnt[2]},
                    0};

  double tSun = 0, tEarth = 0;
  QoTAsCentBody* cb = g->centralBody;
  if (nd->sunNoise && cb) {
    QoErr le = 0;
    const int32_t light = QoAsLightingState(pos, cb, in->time, le);
    if (!le && light != 1) {
      double si[3], sf[3];
      QoAsCbSunPos(cb, in->time, si, nullptr, e);
      QoAsCbInertialToFixed1Pt(cb, si, nullptr, in->time, sf, nullptr, e);
      const double toSun[3] = {sf[0] - pos[0], sf[1] - pos[1], sf[2] - pos[2]};
      QoTAsCentBody* sun = QoAsCbFind("Sun", e);
      const double rs = sun ? sun->RefDistance : QoAsGetSunRadius(e);
      // The Sun's angular radius as seen from the receiver. The min keeps asin within its range.
      const double radius = std::asin(std::min(1.0, rs / Norm(toSun)));
      if (ant) {
        double d[3];
        toAntenna(toSun, d);
        tSun = QoRfSunTemperature(in->frequency) * QoAntennaMeanGain(ant, &q, d, radius, e);
      } else {
        const double c = Dot(link, toSun) / (Norm(link) * Norm(toSun));
        if (std::acos(std::clamp(c, -1.0, 1.0)) <= radius) tSun = QoRfSunTemperature(in->frequency);
      }
    }
  }
  // A receiver with staticParent set takes the body's noise whenever it uses no noise file,
  // whatever the earthNoise switch says. For any other receiver the switch decides.
  if (((nd->earthNoise && !nd->staticParent) || (nd->staticParent && !nd->useNoiseFile)) && cb) {
    const double R = cb->RefDistance;
    const double r = Norm(pos);
    // The angular radius of the body's disc: R = 6378 seen from r = 7000 gives about 65.7 degrees.
    // At or below the reference distance the body fills half the sky.
    const double radius = r > R ? std::asin(R / r) : M_PI / 2;
    if (ant) {
      const double nadir[3] = {-pos[0], -pos[1], -pos[2]};
      double d[3];
      toAntenna(nadir, d);
      tEarth = T0 * QoAntennaMeanGain(ant, &q, d, radius, e);
    } else {
      // along a unit direction the intersection parameter is the range
      const double n = Norm(link);
      const double u[3] = {link[0] / n, link[1] / n, link[2] / n};
      double nearT = 0;
      // Without an antenna the body counts in full if the link direction meets it, else not at
      // all. The small minimum distance keeps a receiver on the surface from hitting its own
      // position. The test of n also discards the invalid direction of a zero-length link.
      if (n > 0 && QoAsCbIntersect(cb, pos, u, nullptr, nullptr, &nearT, nullptr, e) &&
          nearT > 0.001)
        tEarth = T0;
    }
  }
  double tAtmos = 0, tRain = 0, tOther = 0, tSky = 0;
  // The file counts only if the switch is on and a table was really loaded.
  const bool file = nd->useNoiseFile && nd->count > 0 && nd->elevations && nd->temperatures;
  if (nd->staticParent) {
    if (!file) {
      if (const QoTRfLossResult* a = ResultNamed(in, "Atmos")) tAtmos = a->temperature;
    } else if (cb) {
      double geo[3], up[3];
      QoAsCb1PtCartToLLA(cb, pos, nullptr, geo, nullptr, e);
      QoAsCbSurfNormDetic(cb, geo[0], geo[1], up, e);
      const double elDeg =
          std::asin(std::clamp(Dot(up, link) / (Norm(up) * Norm(link)), -1.0, 1.0)) *
          57.29577951308232;
      const int32_t n = nd->count;
      // Outside the table the nearest end value holds; there is no extrapolation.
      if (elDeg <= nd->elevations[0])
        tSky = nd->temperatures[0];
      else if (elDeg >= nd->elevations[n - 1])
        tSky = nd->temperatures[n - 1];
      else {
        int32_t outside = 0;
        const int32_t i = QoUtTableSearch(elDeg, nd->elevations, n, &outside, e);
        // Cubic interpolation over four neighbouring points, or a lower degree for a shorter
        // table. The window is shifted to stay inside: with 10 points and i = 8 the start would be
        // 7 and becomes 6, so points 6 to 9 are used.
        const int32_t k = std::min(3, n - 1);
        int32_t s0 = std::max(0, i - k / 2);
        s0 = std::min(s0, n - 1 - k);
        QoUtInterpLagrange(elDeg, nd->elevations + s0, nd->temperatures + s0, k, 1, 1, &tSky, e);
      }
    }
    double lRain = 1.0;
    // This pass has to finish before the next one, since the rain factor is needed for the other
    // losses and Rain may stand anywhere in the array.
    for (int32_t i = 0; in->losses && i < in->lossCount; ++i) {
      QoTRfLossResult& r = in->losses[i];
      const bool atmos = r.name && std::strcmp(r.name, "Atmos") == 0;
      const bool rain = r.name && std::strcmp(r.name, "Rain") == 0;
      // The halving is done in the caller's array, so the results passed in are changed. A second
      // call needs freshly computed losses, or they are halved again.
      if (in->polarization) r.temperature *= 0.5;
      if (rain) {
        tRain = r.temperature;
        lRain = r.factor;
      }
      if (atmos && !file) tAtmos = r.temperature;
    }
    for (int32_t i = 0; in->losses && i < in->lossCount; ++i) {
      QoTRfLossResult& r = in->losses[i];
      if (r.name && (std::strcmp(r.name, "Atmos") == 0 || std::strcmp(r.name, "Rain") == 0))
        continue;
      // Noise of the other losses is weakened by the rain: 20 K behind a rain factor of 0.5 counts
      // as 10 K. This too is written back to the caller's array.
      r.temperature *= lRain;
      tOther += r.temperature;
    }
  }
  if (in->polarization) {
    tSun *= 0.5;
    tEarth *= 0.5;
  }
  // The file's sky temperature stands in for both the body's and the atmosphere's share. The Sun
  // is added in either case.
  double tAnt = file ? tOther + tSky + tRain : tOther + tEarth + tRain + tAtmos;
  tAnt += tSun;
  const double tEq = tr + tAnt;
  double gain = in->gain;
  if (ant) {
    QoErr ge = 0;
    gain = QoAntennaGain(ant, &q, ge);
    // A gain error is reported, but the result below is still filled in, so the caller must check
    // err before using it.
    if (ge) err = ge;
  }
  // Gain in decibels less the system temperature in decibels: 30 dB at 1000 K gives a G/T of 0.
  out->gt = gain - 10.0 * std::log10(tEq);
  out->gain = gain;
  out->tSun = tSun;
  out->tEarth = tEarth;
  out->tAntenna = tAnt;
  out->tEquivalent = tEq;
}

// ---- shutdown

void QoRfFreeRegistries(QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoRfFreeRainMap(0, e);
  QoRfFreeRainMap(1, e);
  if (LossRegistry()) QoUtListDelete(LossRegistry(), err);
  // Set to null after the delete, so a second shutdown does nothing and a later registration
  // starts a new list. Model lists handed out before are deep copies and stay valid.
  LossRegistry() = nullptr;
  // the tables read and the folder found from the home: the next start finds its own
  QoRfSetCommDataDir(nullptr);
}
