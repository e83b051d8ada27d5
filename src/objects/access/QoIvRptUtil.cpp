/*
 * Builds the parts that access report answers are made of: descriptions, one-text messages, value
 * rows, cut interval lists and the texts shown in them. A provider gets its two ends from
 * ResolvePair and the intervals from AccessTimes, then fills rows through the pointers RealRow and
 * IntRow return, which point into rows already added to the list. Answers travel as a QoWord
 * holding an address; their head field holds a group list in a description and a plain number in a
 * message. CarriedCaches keeps sampling state between the slices of a report.
 */
#include "objects/access/QoIvRptUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVehicle.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace qoivrpt {

namespace {

QoTRpDataElem* NewElem(const Def& d, const char* name, QoErr& err) {
  QoTRpDataElem* el =
      QoRpDataElemNew(name, d.independent, d.title, d.dataType, d.unit, d.statistics, err);
  if (el) el->last = d.flags;
  return el;
}

}  // namespace

// Returns 0 only when the answer itself can't be allocated; a failure in the lists is put in err
// and the answer is returned all the same.
QoWord Describe(const Def* defs, size_t n, const std::vector<std::string>& groups, QoErr& err) {
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return 0;
  QoErr e = 0;
  if (!groups.empty()) {
    QoTList* gl = QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, e);
    for (const std::string& g : groups) QoUtListAddEntry(QoRpDataGroupNew(g.c_str(), e), gl, e);
    a->head = reinterpret_cast<QoWord>(gl);
  }
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, e);
  for (size_t i = 0; i < n; ++i) QoUtListAddEntry(NewElem(defs[i], defs[i].name, e), a->list, e);
  if (e) err = e;
  return reinterpret_cast<QoWord>(a);
}

// err is written only on failure, so an earlier error survives a run of successful calls.
void AddElem(QoTList* elems, const Def& d, const std::string& name, QoErr& err) {
  QoErr e = 0;
  QoTRpDataElem* el = NewElem(d, name.c_str(), e);
  if (el) QoUtListAddEntry(el, elems, e);
  if (e) err = e;
}

QoWord Message(const std::string& text, QoErr& err) {
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return 0;
  QoErr e = 0;
  a->head = 2;
  a->list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(QoDbNewText(text, e), a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// Starts from the record's own order, turned round when uiOrderReversed is set. A second path
// discards that turn and decides anew: with a reversed record A, B, no second path gives from B,
// while A as second path gives from A. A path equal to neither end is treated like the record's
// from end.
Pair ResolvePair(const QoTIvAccess* acc, const char* secondPath) {
  Pair p;
  if (!acc) return p;
  // the objects' own path texts: every provider call resolves its pair, and a copied path
  // would cost a path-sized block each
  const QoTInst* fi = QoObjInstOfData(acc->fromData);
  const QoTInst* ti = QoObjInstOfData(acc->toData);
  const char* f = fi ? QoObjPathText(fi) : nullptr;
  const char* t = ti ? QoObjPathText(ti) : nullptr;
  if (f && t) {
    p.from = f;
    p.to = t;
    p.fromData = acc->fromData;
    p.toData = acc->toData;
    if (acc->uiOrderReversed) {
      std::swap(p.from, p.to);
      std::swap(p.fromData, p.toData);
    }
    if (secondPath && *secondPath) {
      // The named end becomes the from object; the record's other end the to object.
      if (std::strcmp(secondPath, t) == 0) {
        p.from = t, p.to = f;
        p.fromData = acc->toData, p.toData = acc->fromData;
      } else {
        p.from = f, p.to = t;
        p.fromData = acc->fromData, p.toData = acc->toData;
      }
    }
    p.ok = true;
  }
  return p;
}

QoTList* AccessTimes(const char* accessPath, int32_t direction) {
  if (!accessPath) return nullptr;
  QoErr e = 0;
  return reinterpret_cast<QoTList*>(ExecFirst(accessPath, direction, "AccessTimes", 0, e));
}

QoTList* NewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

void DeleteList(QoTList* list) {
  QoErr e = 0;
  if (list) QoUtListDelete(list, e);
}

QoTList* PiecesOf(const QoTUtInterval* requested, const QoTList* accessTimes, QoErr& err) {
  QoTList* one = NewIntervals(err);
  QoTList* out = NewIntervals(err);
  QoErr e = 0;
  QoUtListAddEntry(QoUtIntervalCopy(requested, e), one, e);
  QoUtIntervalListIntersect(one, accessTimes, out, e);
  DeleteList(one);
  return out;
}

QoTList* TakePieces(QoTRpDataResult*& answer) {
  if (!answer) return nullptr;
  QoTList* pieces = answer->list;
  // Detached before the answer is freed; answer is then nulled for the caller, who now owns the
  // list.
  answer->list = nullptr;
  QoErr e = 0;
  QoMMemFree(answer, e);
  answer = nullptr;
  return pieces;
}

namespace {
double* AddRealRow(QoTList* rows, QoTRpDataRow* r, QoTRpDataRow** out) {
  if (out) *out = r;
  if (!r) return nullptr;
  QoErr e = 0;
  QoUtListAddEntry(r, rows, e);
  return static_cast<double*>(r->values);
}
}  // namespace

double* RealRow(QoTList* rows, const char* name, int32_t count, QoErr& err, QoTRpDataRow** out) {
  return AddRealRow(rows, QoRpDataRowNew(name, QO_RP_REAL, count, err), out);
}

double* RealRowWhole(QoTList* rows, const char* name, int32_t count, QoErr& err,
                     QoTRpDataRow** out) {
  return AddRealRow(rows, QoRpDataRowNewWhole(name, QO_RP_REAL, count, err), out);
}

int32_t* IntRow(QoTList* rows, const char* name, int32_t count, QoErr& err) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_INTEGER, count, err);
  if (!r) return nullptr;
  QoErr e = 0;
  QoUtListAddEntry(r, rows, e);
  return static_cast<int32_t*>(r->values);
}

void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& texts, QoErr& err) {
  qorp::TextRow(rows, name, texts, err);
}

// The index is stored in the entry pointer itself, hence the list that frees nothing; index 0 is
// therefore a null pointer.
void AddClipped(QoTRpDataRow* row, int32_t index, QoErr& err) {
  if (!row) return;
  QoErr e = 0;
  // The report engine reads the indices from the entries themselves.
  if (!row->extra) row->extra = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  if (row->extra)
    QoUtListAddEntry(reinterpret_cast<void*>(static_cast<intptr_t>(index)), row->extra, e);
  if (e) err = e;
}

// Exact and case-sensitive; null matches nothing, not even null.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

std::string PassText(const char* path, double time) {
  QoErr e = 0;
  if (!QoUtHasHandler(path, QO_UPLOCAL, "DeterminePassNumber", e)) return "N/A";
  // Cleared so that what the lookup left in e isn't taken for a failed numbering.
  e = 0;
  const QoWord n =
      ExecFirst(path, QO_UPLOCAL, "DeterminePassNumber", reinterpret_cast<QoWord>(&time), e);
  // A failed numbering has no pass to show; only an extrapolated one gives a number.
  if (e && e != QO_VE_ERR_PASS_EXTRAP) return "N/A";
  return Format("%d", static_cast<int32_t>(n));
}

// The handler returns an address here, where DeterminePassNumber returns the number itself. An
// object with the handler but no value gives true and 0.0; without the handler out is left
// untouched.
bool PassDecimal(const char* path, double time, double* out) {
  QoErr e = 0;
  if (!QoUtHasHandler(path, QO_UPLOCAL, "PassDecimal", e)) return false;
  e = 0;
  auto* v = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UPLOCAL, "PassDecimal", reinterpret_cast<QoWord>(&time), e));
  *out = v ? *v : 0.0;
  return true;
}

// Falls back to the full path when there is no root or no relative form; path itself must not be
// null, as it is copied into a string.
std::string RelativePath(const char* path) {
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  std::string out = path;
  if (root) {
    e = 0;
    char* rel = QoUtPathToRelative(path, root, e);
    if (rel) out = rel;
    QoMMemFree(rel, e);
  }
  QoMMemFree(root, e);
  return out;
}

std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  // n leaves out the terminator: 511 characters still fit in buf, 512 go the long way with a block
  // of 513.
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up ap, so it has to be started again.
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The caches are kept as raw bytes, which is valid only for such a type.
static_assert(std::is_trivially_copyable_v<QoTIvStateCache>);

// Any other size than two caches, such as an empty store, leaves a and b as the caller cleared
// them.
CarriedCaches::CarriedCaches(const std::string& key, QoTIvStateCache* a, QoTIvStateCache* b)
    : kept_(QoUtIntervalWindowCarry(key)), a_(a), b_(b) {
  if (!kept_ || kept_->size() != 2 * sizeof(QoTIvStateCache)) return;
  std::memcpy(a_, kept_->data(), sizeof *a_);
  std::memcpy(b_, kept_->data() + sizeof *a_, sizeof *b_);
}

// Writes a before b, the order in which the constructor reads them.
CarriedCaches::~CarriedCaches() {
  if (!kept_) return;
  kept_->resize(2 * sizeof(QoTIvStateCache));
  std::memcpy(kept_->data(), a_, sizeof *a_);
  std::memcpy(kept_->data() + sizeof *a_, b_, sizeof *b_);
}

}  // namespace qoivrpt
