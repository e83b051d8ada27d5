/*
 * Keeps a registry of antenna model types and builds, copies, loads, saves and evaluates antennas
 * through the callbacks those types supply. Types have to be registered before an antenna can be
 * made. An antenna takes its own copy of its type, so it does not depend on the registry
 * afterwards. To get a gain, a body direction is rotated by the orientation matrix, turned into
 * two pattern angles by the type or its coordinate code, and passed to the type's gain callback;
 * the mean gain integrates that result over a cone. The closing parts manage the graphics record
 * and the radar's DynStateData handler.
 */
#include "objects/antenna/QoAntenna.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsQuat.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "math/QoUtInteg.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntFile.h"

namespace {

constexpr const char* kSrc = "QoAntenna";
constexpr double kDeg = 0.017453292519943295;

// The detail text goes out as a second message under the same code, and errors from posting itself
// are dropped so that they can't replace the caller's error.
void Post(QoErr code, int line, const std::string& more = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, kSrc, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// Returned by reference because registration and teardown assign the pointer itself. It stays null
// until the first type is registered, so readers have to test it.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

// The two arrays must not overlap: writing t[3] from m[1] would destroy the value that t[1] still
// needs from m[3].
void Transpose(const double* m, double* t) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[3 * c + r] = m[3 * r + c];
}

// Returns the registry's own entry, which only the registration code may change. Callers outside
// get a copy through QoAntennaGetType.
QoTAntennaType* FindType(const char* name) {
  QoErr e = 0;
  QoTList* reg = Registry();
  for (int32_t i = 1; reg && i <= reg->count; ++i) {
    auto* t = static_cast<QoTAntennaType*>(QoUtListGetNthEntry(i, reg, e));
    if (t && t->name && std::strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

// Reads the rest of a block up to "END <name>" (any case) and passes it over.
void SkipBlock(FILE* s, const char* name) {
  std::string w;
  while (QoDbNextWord(s, w)) {
    if (QoDbUpper(w) != "END") continue;
    // An END with another name closes a nested block, so its name is consumed and the search goes
    // on. End of file also stops it.
    if (!QoDbNextWord(s, w) || QoDbUpper(w) == QoDbUpper(name)) return;
  }
}

// The sub-block handlers of an Antenna block: each counts itself, and none writes into an
// antenna that a loader before it discarded.
struct LoadState {
  QoTAntFileCtx* ctx;
  QoTAntLoadFn typeLoad;
  int32_t read;
};

QoWord BoresightSection(FILE* s, QoWord data, QoErr& err) {
  auto* st = reinterpret_cast<LoadState*>(data);
  ++st->read;
  // An earlier type loader may have set the shared context's antenna to null. The block's words
  // still have to be consumed, or the parser would take them for keywords.
  if (!st->ctx->antenna) {
    SkipBlock(s, "Boresight");
    return 0;
  }
  return QoAntennaLoadBoresight(s, reinterpret_cast<QoWord>(&st->ctx->antenna->orientation), err);
}

QoWord TypeSection(FILE* s, QoWord data, QoErr& err) {
  auto* st = reinterpret_cast<LoadState*>(data);
  ++st->read;
  if (!st->ctx->antenna || !st->typeLoad) {
    SkipBlock(s, st->ctx->antenna && st->ctx->antenna->type ? st->ctx->antenna->type->name : "");
    return 0;
  }
  return st->typeLoad(s, reinterpret_cast<QoWord>(st->ctx), err);
}

// State handed through the integrator's void pointer. The query is a private copy whose direction
// is rewritten at every sample, theta carries the outer variable into the inner integrand, and err
// keeps the first gain error.
struct MeanCtx {
  const QoTAntenna* antenna;
  QoTAntGainQuery query;
  double t[9];  // cone frame -> antenna frame
  double theta;
  QoErr err;
};

// Integrand over phi at the fixed m->theta. It builds a unit vector in the cone frame, rotates it
// into the antenna frame, and converts dB to a linear factor: 10 dB gives 10, while -1e6 dB
// underflows to 0, so directions outside the pattern add nothing.
double PhiIntegrand(double phi, void* p) {
  auto* m = static_cast<MeanCtx*>(p);
  const double st = std::sin(m->theta);
  const double v[3] = {st * std::cos(phi), st * std::sin(phi), std::cos(m->theta)};
  for (int r = 0; r < 3; ++r)
    m->query.direction[r] = m->t[3 * r] * v[0] + m->t[3 * r + 1] * v[1] + m->t[3 * r + 2] * v[2];
  QoErr e = 0;
  const double g = QoAntennaGain(m->antenna, &m->query, e);
  if (e && !m->err) m->err = e;
  // The factor sin(theta) is the solid angle element of spherical coordinates; without it samples
  // near the axis would weigh too much.
  return std::pow(10.0, 0.1 * g) * st;
}

double ThetaIntegrand(double theta, void* p) {
  auto* m = static_cast<MeanCtx*>(p);
  // Must be set before the inner integration starts, since PhiIntegrand reads theta from the
  // context.
  m->theta = theta;
  QoErr e = 0;
  return QoUtIntegGaussLegendre(PhiIntegrand, 0.0, 2.0 * M_PI, p, e);
}

}  // namespace

// ---- registry

void QoAntennaRegisterType(const char* name, QoTAntGainFn gain, QoTAntVecFn vecToAngles,
                           QoTAntVecFn anglesToVec, QoTAntDataNewFn newData,
                           QoTAntDataFreeFn freeData, QoTAntSaveFn save, QoTAntLoadFn load,
                           QoTAntDataCopyFn copy, QoTAntDataCompareFn compare, int32_t coordCode,
                           int32_t azPoints, double minAzDeg, double maxAzDeg, int32_t elPoints,
                           double minElDeg, double maxElDeg, const char* pageLabel, int32_t useBits,
                           QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  // The list is created on first use with QoAntennaTypeFree as its entry destructor, so deleting
  // the list also releases the names and labels.
  if (!Registry()) Registry() = QoUtListCreate(QoAntennaTypeFree, nullptr, QO_LIST_APPEND, err);
  if (!Registry()) return;
  QoTAntennaType* t = FindType(name);
  const bool fresh = !t;
  if (fresh) {
    t = QoMMemNew<QoTAntennaType>(err);
    if (!t) return;
    t->name = QoUtFileNewText(name);
  }
  // The new label is copied before the old one is freed, so a caller may pass the entry's present
  // label text. For a fresh type the free relies on QoMMemNew handing back a null label.
  char* label = pageLabel ? QoUtFileNewText(pageLabel) : nullptr;
  QoErr e = 0;
  QoMMemFree(t->pageLabel, e);
  t->pageLabel = label;
  t->gain = gain;
  t->vecToAngles = vecToAngles;
  t->anglesToVec = anglesToVec;
  t->newData = newData;
  t->freeData = freeData;
  t->save = save;
  t->load = load;
  t->copyData = copy;
  t->compare = compare;
  t->coordCode = coordCode;
  t->azPoints = azPoints;
  // Limits arrive in degrees and are kept in radians: 180 becomes 3.14159.
  t->minAz = minAzDeg * kDeg;
  t->maxAz = maxAzDeg * kDeg;
  t->elPoints = elPoints;
  t->minEl = minElDeg * kDeg;
  t->maxEl = maxElDeg * kDeg;
  t->useBits = useBits;
  // A known type is already in the list and keeps its position there. Antennas made earlier hold
  // copies and so keep the former callbacks.
  if (fresh) QoUtListAddEntry(t, Registry(), err);
}

// Call this after registration, because it looks the type up and tests its coordinate code. The
// flag is refused for non-polar types and for those with their own vecToAngles, since the short
// path in QoAntennaGain computes theta itself and would bypass that callback. An unknown or null
// name does nothing.
void QoAntennaSetThetaOnly(const char* name, int32_t on) {
  if (QoTAntennaType* t = name ? FindType(name) : nullptr)
    t->thetaOnly = on && t->coordCode == QO_ANT_POLAR && !t->vecToAngles;
}

void QoAntennaFreeTypes(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  // Cleared so that a later registration starts a new list instead of using the deleted one.
  Registry() = nullptr;
}

QoTAntennaType* QoAntennaGetType(const char* name, QoErr& err) {
  err = 0;
  if (!Registry() || Registry()->count == 0) {
    err = QO_ANT_ERR_EMPTY;
    Post(err, __LINE__, "no antenna types are registered");
    return nullptr;
  }
  // A null name takes the same path as an unknown one and is posted as "(none)".
  const QoTAntennaType* t = name ? FindType(name) : nullptr;
  if (!t) {
    err = QO_ANT_ERR_UNKNOWN;
    Post(err, __LINE__, std::string("Unknown Antenna Type: ") + (name ? name : "(none)"));
    return nullptr;
  }
  return QoAntennaTypeCopy(t, err);
}

// The caller owns the list and the copies in it. A type with use bits 3 is found by mask 1 and by
// mask 2. When types exist but none matches, the result is an empty list, not null.
QoTList* QoAntennaGetTypeList(int32_t mask) {
  QoTList* reg = Registry();
  QoErr e = 0;
  if (!reg || reg->count <= 0) return nullptr;
  QoTList* out = QoUtListCreate(QoAntennaTypeFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 1; out && i <= reg->count; ++i) {
    auto* t = static_cast<const QoTAntennaType*>(QoUtListGetNthEntry(i, reg, e));
    if (t && (t->useBits & mask)) {
      QoErr ce = 0;
      if (QoTAntennaType* c = QoAntennaTypeCopy(t, ce)) QoUtListAddEntry(c, out, e);
    }
  }
  return out;
}

QoTList* QoAntennaTypeList(int32_t mask) { return QoAntennaGetTypeList(mask); }

QoTAntennaType* QoAntennaTypeCopy(const QoTAntennaType* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTAntennaType>(err);
  if (!c) return nullptr;
  *c = *t;
  // The struct assignment copied the text pointers too. They are replaced by new texts here, or
  // both records would free the same memory.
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

char* QoAntennaGetCoordSysName(int32_t code) {
  switch (code) {
    case QO_ANT_POLAR:
      return QoUtFileNewText("Polar");
    case QO_ANT_RECTANGULAR:
      return QoUtFileNewText("Rectangular");
    case QO_ANT_SPECIAL:
      return QoUtFileNewText("Special");
    default:
      return QoUtFileNewText("NoCoordSysName");
  }
}

// ---- antennas

QoTAntenna* QoAntennaNew(const char* typeName, const char* ownerPath, QoErr& err) {
  err = 0;
  QoTAntennaType* type = QoAntennaGetType(typeName, err);
  if (!type) return nullptr;
  auto* a = QoMMemNew<QoTAntenna>(err);
  if (!a) {
    QoErr e = 0;
    QoAntennaTypeFree(type, e);
    return nullptr;
  }
  a->type = type;
  if (type->newData) a->data = type->newData(err);
  // An antenna without data counts as a failure, even if newData reported no error or the type has
  // none; code 13 then stands in. QoAntennaFree copes with the half-built record.
  if (!a->data) {
    if (!err) err = 13;
    QoErr e = 0;
    QoAntennaFree(a, e);
    return nullptr;
  }
  // An error from this step is reported, but the antenna is still returned and belongs to the
  // caller.
  QoAntennaInitOrientation(ownerPath, &a->orientation, err);
  return a;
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
    QoErr e = 0;
    QoAntennaFree(c, e);
    return nullptr;
  }
  // Data is duplicated by the type's own copy callback, because only the type knows what its block
  // points to. A source without data gets the type's defaults instead.
  if (a->data && a->type->copyData)
    c->data = a->type->copyData(a->data, err);
  else if (!a->data && a->type->newData)
    c->data = a->type->newData(err);
  // Catches a callback that returned null silently, and source data whose type has no copy
  // callback. A source without data whose type has no newData is a valid copy with null data.
  if (!c->data && !err && (a->data || a->type->newData)) err = 13;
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
  // The data has to go before the type, because the type holds the freeData callback. Without a
  // type or callback the data is freed as a single block.
  if (a->data) {
    if (a->type && a->type->freeData)
      a->type->freeData(a->data, err);
    else
      QoMMemFree(a->data, err);
  }
  // A separate error variable keeps a failure of freeData visible in err.
  QoErr e = 0;
  QoAntennaTypeFree(a->type, e);
  QoMMemFree(a, e);
}

int32_t QoAntennaCompare(const QoTAntenna* a, const QoTAntenna* b, QoErr& err) {
  err = 0;
  if (!a || !b) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  if (!a->type || !b->type || !a->type->name || !b->type->name ||
      std::strcmp(a->type->name, b->type->name) != 0)
    return 0;
  // Two antennas without data are equal; one with and one without are not.
  if (!a->data || !b->data) return a->data == b->data;
  // With no compare callback, equality can't be shown, so even two identical antennas of such a
  // type give 0.
  if (!a->type->compare) return 0;
  return a->type->compare(a->data, b->data, err) ? 1 : 0;
}

void QoAntennaInitOrientation(const char* path, QoTAntOrientation* o, QoErr& err) {
  err = 0;
  if (!o) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  // The identity rotation, scalar last, stays in force when there is no path, no parent or no
  // usable LocalOffset.
  QoTAsQuat q{0, 0, 0, 1};
  if (path) {
    // QoUtGetParentPath takes a writable text, so it is given a copy; the extra 1 carries the
    // terminating zero.
    std::vector<char> text(path, path + std::strlen(path) + 1);
    QoErr e = 0;
    char* parent = QoUtGetParentPath(text.data(), e);
    if (parent && !e) {
      QoErr le = 0;
      const auto* off =
          reinterpret_cast<const QoTAsQuat*>(ExecFirst(parent, QO_LOCAL, "LocalOffset", 0, le));
      if (off && !le) q = *off;
    }
    if (parent) QoMMemFree(parent, e);
  }
  o->kind = 0;
  o->sequence = 323;
  // Quaternion and parent offset start equal, so the orientation relative to the parent is the
  // identity until a Boresight block or another change alters quat.
  o->quat = q;
  o->parentOffset = q;
  QoAntennaUpdateMatrices(o, err);
}

// Has to run after every change of quat: QoAntennaBodyToAnt reads only the matrix and would
// otherwise go on using the old orientation.
void QoAntennaUpdateMatrices(QoTAntOrientation* o, QoErr& err) {
  err = 0;
  if (!o) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  QoAsQuatToMtx(&o->quat, o->matrix, err);
  Transpose(o->matrix, o->transpose);
}

void QoAntennaUpdateOrientation(QoTAntOrientation* o, QoErr& err) {
  QoAntennaUpdateMatrices(o, err);
}

// ---- the Antenna block

QoWord QoAntennaLoadBoresight(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* o = reinterpret_cast<QoTAntOrientation*>(data);
  if (!s || !o) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  // q starts as the present orientation relative to the parent offset, so a component that the
  // block leaves out keeps its current value.
  QoTAsQuat q = o->quat;
  // the file holds the orientation relative to the parent offset
  {
    QoTAsQuat conj{-o->parentOffset.q1, -o->parentOffset.q2, -o->parentOffset.q3,
                   o->parentOffset.q4};
    QoErr e = 0;
    QoAsQuatMult(&o->quat, &conj, &q, e);
  }
  double* comp[4] = {&q.q1, &q.q2, &q.q3, &q.q4};
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "BORESIGHT") break;
      continue;
    }
    double v = 0;
    int k = u == "QX" ? 0 : u == "QY" ? 1 : u == "QZ" ? 2 : u == "QS" ? 3 : -1;
    if (k >= 0) {
      if (QoDbReadNumber(s, w, v)) *comp[k] = v;
    } else if (u == "ROTATIONTYPE" || u == "SEQUENCE") {
      // The bound keeps the cast within the range of int32_t and also rejects NaN, for which the
      // comparison is false. Fractions are cut off: 323.9 becomes 323.
      if (QoDbReadNumber(s, w, v) && std::fabs(v) < 1e6)
        (u == "SEQUENCE" ? o->sequence : o->kind) = static_cast<int32_t>(v);
    }
  }
  QoErr e = 0;
  // Puts the parent offset back. The argument order mirrors the product with the conjugate above,
  // so for a unit offset the two cancel and an empty block leaves the orientation as it was, up to
  // rounding.
  QoAsQuatMult(&q, &o->parentOffset, &o->quat, e);
  QoAntennaUpdateMatrices(o, err);
  return 0;
}

void QoAntennaSaveBoresight(FILE* s, const QoTAntOrientation* o, QoErr& err) {
  err = 0;
  if (!s || !o) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  // For a unit quaternion the conjugate is the inverse, so this product takes the parent's offset
  // out, and QoAntennaLoadBoresight multiplies it back in.
  QoTAsQuat conj{-o->parentOffset.q1, -o->parentOffset.q2, -o->parentOffset.q3, o->parentOffset.q4};
  QoTAsQuat rel{};
  QoAsQuatMult(&o->quat, &conj, &rel, err);
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\tBEGIN Boresight\n\n");
  std::fprintf(s, "\t\tRotationType\t\t%d\n", o->kind);
  // Only kinds 2 and 3 use a rotation sequence. For the others a load keeps the sequence already
  // in the record, which is 323 after QoAntennaInitOrientation.
  if (o->kind == 2 || o->kind == 3) std::fprintf(s, "\t\tSequence\t\t%d\n", o->sequence);
  // %e writes seven significant digits: 0.70710678 is stored as 7.071068e-01.
  std::fprintf(s, "\t\tqx\t\t%e\n", rel.q1);
  std::fprintf(s, "\t\tqy\t\t%e\n", rel.q2);
  std::fprintf(s, "\t\tqz\t\t%e\n", rel.q3);
  std::fprintf(s, "\t\tqs\t\t%e\n", rel.q4);
  std::fprintf(s, "\n\tEND Boresight\n\n");
}

QoWord QoAntennaLoad(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* ctx = reinterpret_cast<QoTAntFileCtx*>(data);
  if (!s || !ctx) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  // the block's antenna is built aside; the owner's antenna is replaced at the end
  QoTAntenna* old = ctx->antenna;
  QoTAntenna* building = QoMMemNew<QoTAntenna>(err);
  if (!building) return 0;
  // The section handlers reach the antenna through ctx, so the new one is put there while the
  // block is read. If the allocation above fails, the owner's antenna stays in place.
  ctx->antenna = building;
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "ANTENNA") break;
      continue;
    }
    if (u != "TYPE") continue;
    if (!QoDbNextWord(s, w)) break;
    if (ctx->antenna->type) continue;  // a second TYPE line changes nothing
    QoErr te = 0;
    QoTAntennaType* type = QoAntennaGetType(w.c_str(), te);
    if (!type) {
      QoErr e = 0;
      QoUtErrorPost(te, (std::string("Unknown Antenna Type: ") + w).c_str(), 0, 0, e);
      // After an unknown type the loop reads on, passing over the ends of nested blocks, until END
      // Antenna. The antenna without a type is then discarded below.
      continue;
    }
    ctx->antenna->type = type;
    if (type->newData) ctx->antenna->data = type->newData(err);
    // Must come before parsing, since the Boresight handler reads the parent offset that is set
    // here.
    QoAntennaInitOrientation(ctx->path, &ctx->antenna->orientation, te);
    // Lives on the stack and is handed to the handlers as a word, so it has to outlast the parse
    // call.
    LoadState st{ctx, type->load, 0};
    QoErr pe = 0;
    QoTList* table = QoDbParserCreate(pe);
    if (!table) break;
    QoDbParserAddKeyword(table, "Boresight", BoresightSection, reinterpret_cast<QoWord>(&st), pe);
    const std::string typeName = type->name;  // the type may go with a discarded antenna
    QoDbParserAddKeyword(table, typeName.c_str(), TypeSection, reinterpret_cast<QoWord>(&st), pe);
    QoErr parseErr = 0;
    QoDbParserParse(s, table, "Antenna", parseErr);
    QoDbParserDelete(table, pe);
    // the parser reads on to "END Antenna" and consumes it: the block ends here
    break;
  }
  if (ctx->antenna && !ctx->antenna->type) {
    QoErr e = 0;
    QoAntennaFree(ctx->antenna, e);
    ctx->antenna = nullptr;
  }
  // A pattern file sets its own coordinate system, so the code from the data replaces the type's.
  // It is written to the antenna's own type copy, and the registry entry stays unchanged. The
  // antenna may be null here if its loader gave up.
  if (ctx->antenna && ctx->antenna->type && ctx->antenna->type->name &&
      std::strcmp(ctx->antenna->type->name, "External") == 0 && ctx->antenna->data)
    ctx->antenna->type->coordCode = static_cast<QoTAntFileData*>(ctx->antenna->data)->coordCode;
  // Freed only now, when the block has been read. An owner whose block gave no antenna ends up
  // with null, not with its former one.
  if (old && old != ctx->antenna) {
    QoErr e = 0;
    QoAntennaFree(old, e);
  }
  return 0;
}

void QoAntennaSave(FILE* s, QoTAntFileCtx* ctx, QoErr& err) {
  err = 0;
  if (!s || !ctx || !ctx->antenna || !ctx->antenna->type) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  const QoTAntenna* a = ctx->antenna;
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\nBEGIN Antenna\n");
  std::fprintf(s, "\n\tType                    %s\n\n", a->type->name);
  QoAntennaSaveBoresight(s, &a->orientation, err);
  if (a->type->save) {
    QoErr e = 0;
    a->type->save(s, ctx, e);
    // The boresight error takes precedence; the type's error is reported only when there was none
    // before.
    if (e && !err) err = e;
  }
  // The type's save callback may have left the stream elsewhere, so the closing line seeks the end
  // again.
  std::fseek(s, 0, SEEK_END);
  std::fprintf(s, "\nEND Antenna\n");
}

// ---- directions and gains

void QoAntennaBodyToAnt(const QoTAntenna* a, const double* v, double* out, QoErr& err) {
  err = 0;
  if (!a || !v || !out) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  const double* m = a->orientation.matrix;
  // The components are read before out is written, so v and out may be the same array.
  const double x = v[0], y = v[1], z = v[2];
  out[0] = m[0] * x + m[1] * y + m[2] * z;
  out[1] = m[3] * x + m[4] * y + m[5] * z;
  out[2] = m[6] * x + m[7] * y + m[8] * z;
}

void QoAntennaVecToAngles(const QoTAntenna* a, const double* v, double* out, QoErr& err) {
  err = 0;
  if (!a || !a->type || !v || !out) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  // A type's own conversion takes precedence over the coordinate code, and it alone then fills
  // out.
  if (a->type->vecToAngles) {
    a->type->vecToAngles(a->data, v, out, err);
    return;
  }
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written before v[2] is read again below, so here v and out must be different arrays.
  out[2] = r;
  switch (a->type->coordCode) {
    case QO_ANT_POLAR:
      // A vector this short has no usable direction, so theta is set to 90 degrees, which also
      // avoids a division by zero.
      if (r < 1e-6) {
        out[0] = 0.0;
        out[1] = M_PI / 2;
      } else {
        // Phi runs about the boresight from +x and theta is measured from +z: (1, 0, 0) gives phi
        // 0, theta pi/2, range 1. The clamp guards acos against a ratio that rounding pushed just
        // past 1.
        out[0] = std::atan2(v[1], v[0]);
        out[1] = std::acos(std::clamp(v[2] / r, -1.0, 1.0));
      }
      break;
    case QO_ANT_RECTANGULAR:
      if (r < 1e-6) {
        out[0] = out[1] = 0.0;
      } else {
        // Both angles are measured from +z, the second towards -y: (0, -1, 1) gives 0 and pi/4.
        out[0] = std::atan2(v[0], v[2]);
        out[1] = std::atan2(-v[1], v[2]);
      }
      break;
    // Only the range is set here, so a special type has to bring its own vecToAngles.
    default:
      break;
  }
}

void QoAntennaAnglesToVec(const QoTAntenna* a, const double* in, double* out, QoErr& err) {
  err = 0;
  if (!a || !a->type || !in || !out) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  if (a->type->anglesToVec) {
    a->type->anglesToVec(a->data, in, out, err);
    return;
  }
  // Read into locals first, so in and out may be the same array on the built-in path.
  const double a0 = in[0], a1 = in[1], r = in[2];
  switch (a->type->coordCode) {
    case QO_ANT_POLAR:
      // With phi 0, theta pi/2 and range 2 this gives (2, 0, 0), up to rounding in z.
      out[0] = r * std::cos(a0) * std::sin(a1);
      out[1] = r * std::sin(a0) * std::sin(a1);
      out[2] = r * std::cos(a1);
      break;
    case QO_ANT_RECTANGULAR:
      out[0] = r * std::sin(a0);
      out[1] = -r * std::sin(a1);
      out[2] = r * std::cos(a0) * std::cos(a1);
      break;
    default:
      break;
  }
}

double QoAntennaGain(const QoTAntenna* a, const QoTAntGainQuery* q, QoErr& err) {
  err = 0;
  if (!a || !a->type || !q || !a->type->gain) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return QO_ANT_NO_GAIN;
  }
  double ang[3];
  const double* d = q->direction;
  double sinTheta = 0;
  // The short path serves types flagged as reading only theta, and only when no separate second
  // direction is asked for.
  const bool fast = a->type->thetaOnly && q->useSecond != 1;
  if (fast) {
    // the hot path of the aperture types: only the angle off the boresight and its sine
    const double rho2 = d[0] * d[0] + d[1] * d[1];
    const double r = std::sqrt(rho2 + d[2] * d[2]);
    ang[0] = 0.0;
    // Uses the same short-vector rule as QoAntennaVecToAngles, so both paths give the same theta;
    // its sine is then 1.
    ang[1] = r < 1e-6 ? M_PI / 2 : std::acos(std::clamp(d[2] / r, -1.0, 1.0));
    // Direction (3, 0, 4) has rho 3 and range 5, so the sine is 0.6 without a call to sin; theta
    // is acos(0.8), about 0.6435.
    sinTheta = r < 1e-6 ? 1.0 : std::sqrt(rho2) / r;
  } else {
    QoAntennaVecToAngles(a, d, ang, err);
  }
  // The second angle pair starts as a copy of the first and is replaced below only when useSecond
  // is 1.
  QoTAntPatQuery p{a->data, q->time, q->frequency, ang[0],      ang[1],
                   ang[0],  ang[1],  sinTheta,     fast ? 1 : 0};
  if (q->useSecond == 1) {
    double ang2[3];
    QoErr e = 0;
    QoAntennaVecToAngles(a, q->direction2, ang2, e);
    p.b0 = ang2[0];
    p.b1 = ang2[1];
  }
  QoErr ge = 0;
  const double g = a->type->gain(&p, ge);
  // An error from the pattern replaces one from the angle conversion; the gain value is returned
  // either way.
  if (ge) err = ge;
  return g;
}

double QoAntennaMeanGain(const QoTAntenna* a, const QoTAntGainQuery* q, const double* direction,
                         double halfAngle, QoErr& err) {
  err = 0;
  if (!a || !q || !direction) {
    err = QO_ANT_ERR_NULL;
    Post(err, __LINE__);
    return 0.0;
  }
  // Written as negated comparisons so that NaN is refused as well as zero and negative values.
  if (!(q->frequency > 0) || !(halfAngle > 0)) {
    err = QO_ANT_ERR_EMPTY;
    Post(err, __LINE__, "the frequency and the half angle of a mean gain must be positive");
    return 0.0;
  }
  MeanCtx m{a, *q, {}, 0.0, 0};
  // The samples sweep direction, while the beam pointing in direction2 must stay fixed. With
  // useSecond at 1 the second pair is converted from direction2, so the caller has to fill it.
  m.query.useSecond = 1;
  const double z[3] = {0, 0, 1};
  QoTAsQuat turn{0, 0, 0, 1};
  QoErr e = 0;
  QoAsQuatFromVecToVec(direction, z, &turn, e);
  double mtx[9];
  QoAsQuatToMtx(&turn, mtx, e);
  // T takes +z back onto the direction: its third column is the unit direction. Whichever
  // of the matrix and its transpose does that is T.
  const double n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                             direction[2] * direction[2]);
  double row = 0, col = 0;
  for (int k = 0; k < 3; ++k) {
    // Projects the third row and the third column of the matrix on the unit direction; the one
    // that matches gives about 1. The direction must not have zero length, because n divides here.
    row += mtx[6 + k] * direction[k] / n;
    col += mtx[3 * k + 2] * direction[k] / n;
  }
  if (row >= col)
    Transpose(mtx, m.t);
  else
    std::memcpy(m.t, mtx, sizeof mtx);
  const double integral = QoUtIntegGaussLegendre(ThetaIntegrand, 0.0, halfAngle, &m, e);
  if (m.err) err = m.err;
  // The result is a linear factor, not dB, and is scaled by the full sphere instead of the cone. A
  // constant 0 dB pattern gives (1 - cos(halfAngle)) / 2: 0.5 for a half angle of pi/2 and 1 for
  // pi.
  return integral * (0.25 / M_PI);  // 1 / 4 pi to full precision
}

// ---- graphics record

QoTAntContourType* QoAntennaContourTypeNew(int32_t kind, QoErr& err) {
  auto* t = QoMMemNew<QoTAntContourType>(err);
  if (!t) return nullptr;
  t->kind = kind;
  t->levels = QoUtListCreate(QoAntGfxFreeLevel, nullptr, QO_LIST_APPEND, err);
  // A contour type without its level list is of no use, so the record is released and null
  // returned.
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
  // Cleared so that a later reset or QoAntennaGfxFree does not free the same tables again.
  g->gain = g->offset = g->az = g->el = nullptr;
  g->peak = 0.0;
}

void QoAntennaPatternDefaultGrid(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) {
  err = 0;
  if (!a || !a->type || !gfx) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  // The grid is created on first use. Only counts and limits change here, so tables sampled with
  // the former counts have to be discarded with QoAntennaPatternReset.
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
  if (gfx->projLines) QoUtListDelete(gfx->projLines, err);
  if (gfx->grid) {
    // The tables hang on the grid, so they must be released before the grid record itself.
    QoAntennaPatternReset(gfx->grid, err);
    QoMMemFree(gfx->grid, err);
  }
  QoMMemFree(gfx, err);
}

// ---- the radar's state tables

namespace {

// The radar hears its parent's changes, asks for attitude at a fine step and hands on to
// the parent, which owns the motion.
QoWord RadarDynStateData(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTIvDynStateReq*>(arg);
  if (path) {
    std::vector<char> text(path, path + std::strlen(path) + 1);
    QoErr e = 0;
    char* parent = QoUtGetParentPath(text.data(), e);
    // Recording the radar as a referrer is a side effect of each request. A failure here is
    // dropped, and the request is still forwarded.
    if (parent && !e) QoUtAddReferrer(path, parent, 0, e);
    if (parent) QoMMemFree(parent, e);
  }
  // About half a degree. It has to be written before the call below, which passes the same request
  // on to the parent.
  if (req && (req->flags & QO_IV_STATE_ATT)) req->attitudeStep = 0.00873;
  return ExecFirst(path, QO_UP, "DynStateData", arg, err);
}

const QoTMethod kRadarMethods[] = {{"DynStateData", RadarDynStateData, 0}};

}  // namespace

// The table has static storage, so the caller must not free it; count may be null.
const QoTMethod* QoAntennaRadarMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRadarMethods));
  return kRadarMethods;
}
