// What the coverage and figure-of-merit providers share.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "addons/coverage/reports/QoCvRpt.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace qocvrpt {

namespace {

// Turns columns of values into report rows and wraps the rows in time pieces and answers, with
// helpers for the coverage interval, asset names and sample times. A provider makes a piece list,
// gets a row list from AddPiece or OnePiece, fills it through EmitRows, and passes the pieces to
// FlatAnswer or TitledSet. Ownership follows that path: a piece holds its rows, a piece list holds
// its pieces, and the two answer functions take over the piece list even when they fail.
constexpr double kDefaultStep = 60.0;

// A negative value means no override and leaves the slot as it was; zero is a real value and gets
// its own allocation.
void SetOverride(int32_t*& slot, int32_t value, QoErr& err) {
  if (value < 0) return;
  slot = QoMMemNew<int32_t>(err);
  if (slot) *slot = value;
}

}  // namespace

bool Requested(const QoTRpDataRequest* rq, const char* name) {
  for (int32_t i = 0; rq && rq->elements && i < rq->elements->count; ++i)
    if (std::strcmp(static_cast<const char*>(rq->elements->entries[i]), name) == 0) return true;
  return false;
}

void EmitRow(QoTList* rows, const char* name, int32_t count, const Column* c, QoErr& err) {
  // An element without a matching column still gets a row, of reals, whose values stay as
  // QoRpDataRowNew left them.
  const int32_t type = c ? c->dataType : QO_RP_REAL;
  QoTRpDataRow* r = rows ? QoRpDataRowNew(name, type, count, err) : nullptr;
  if (!r) return;
  if (c && type == QO_RP_TEXT) {
    // Both bounds are needed: the row has room for count entries, and the column may hold fewer.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(c->texts.size()); ++i)
      QoRpDataRowSetText(r, i, c->texts[i].data(), c->texts[i].size(), err);
  } else if (c && type == QO_RP_INTEGER) {
    auto* v = static_cast<int32_t*>(r->values);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(c->values.size()); ++i) {
      const double x = std::trunc(c->values[i]);
      // Integers are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN, infinities and values
      // beyond the int32_t range become 0, as casting them would be undefined.
      v[i] = std::isfinite(x) && std::fabs(x) < 2147483647.0 ? static_cast<int32_t>(x) : 0;
    }
  } else if (c) {
    auto* v = static_cast<double*>(r->values);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(c->values.size()); ++i)
      v[i] = c->values[i];
  }
  if (c) {
    SetOverride(r->dataTypeOverride, c->overrideType, err);
    SetOverride(r->unitTypeOverride, c->overrideUnit, err);
  }
  // A fresh error code tells a failed insertion apart from an earlier error. The list hasn't taken
  // the row then, so it is freed here.
  QoErr e = 0;
  QoUtListAddEntry(r, rows, e);
  if (e) {
    QoRpDataRowFree(r, e);
    err = QO_ERR_NO_MEMORY;
  }
}

// Rows follow the order of the requested names, not of the columns, and stop at the first error.
// An err already set on entry means that no row is added.
void EmitRows(QoTList* rows, const QoTList* names, int32_t count,
              const std::vector<Column>& columns, QoErr& err) {
  for (int32_t k = 0; names && k < names->count && !err; ++k) {
    const char* name = static_cast<const char*>(names->entries[k]);
    const Column* c = nullptr;
    // There is no break, so of two columns with the same name the later one is used.
    for (const Column& col : columns)
      if (std::strcmp(col.name, name) == 0) c = &col;
    EmitRow(rows, name, count, c, err);
  }
}

bool Computed(const QoTCvDefinition* d) {
  return d && d->grid.regions && d->grid.computedLevel > 0;
}

QoTList* Pieces(const QoTRpDataRequest* rq, double start, double stop, QoErr& err) {
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  if (!out || !rq || !rq->intervals || rq->intervals->count == 0) return out;
  QoTUtInterval whole{start, stop, 0, nullptr};
  QoErr e = 0;
  // The one entry of this list is the local variable whole, so the list is made with
  // QoUtListNoFree: deleting it must not try to free stack memory.
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  if (!one) return err = QO_ERR_NO_MEMORY, out;
  QoUtListAddEntry(&whole, one, e);
  QoUtIntervalListIntersectEach(rq->intervals, one, out, err);
  QoUtListDelete(one, e);
  return out;
}

std::vector<double> SampleTimes(const QoTUtInterval* piece, const QoTRpDataRequest* rq,
                                QoErr& err) {
  // A missing, zero, negative, NaN or infinite step is replaced by the default.
  const double step =
      rq && rq->step && *rq->step > 0 && std::isfinite(*rq->step) ? *rq->step : kDefaultStep;
  QoTUtInterval copy{piece->start, piece->stop, piece->kind, nullptr};
  int32_t n = 0;
  double* t = QoUtIntervalSampleTimes(&copy, step, &n, err);
  // With a null t both ends of the range are null, which gives an empty vector.
  std::vector<double> out(t, t + (t ? n : 0));
  QoErr e = 0;
  if (t) QoMMemFree(t, e);
  return out;
}

// On false, start and stop keep the values the caller gave them.
bool CoverageInterval(const char* path, double& start, double& stop) {
  QoErr e = 0;
  auto* iv = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "GetCoverageInterval", 0, e));
  if (!iv || e) return false;
  start = iv[0];
  stop = iv[1];
  QoMMemFree(iv, e);
  return true;
}

QoTList* NewPieceList(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_APPEND, err);
}

// Returns the new piece's row list, not the piece. The rows hang on the piece's extra pointer, so
// they are reached through it later.
QoTList* AddPiece(QoTList* pieces, double start, double stop, int32_t kind, QoErr& err) {
  auto* iv = pieces ? QoMMemNew<QoTUtInterval>(err) : nullptr;
  if (!iv) return nullptr;
  *iv = {start, stop, kind, nullptr};
  auto* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
  iv->extra = rows;
  QoErr e = 0;
  QoUtListAddEntry(iv, pieces, e);
  if (e) {
    QoUtIntervalFreeWithList(iv, e);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  return rows;
}

// Takes over the list: an empty one is deleted and null comes back, so callers must go on with the
// returned pointer.
QoTList* KeepIfAny(QoTList* pieces) {
  if (pieces && pieces->count == 0) {
    QoErr e = 0;
    QoUtListDelete(pieces, e);
    return nullptr;
  }
  return pieces;
}

QoTList* OnePiece(double start, double stop, QoTList** rows, QoErr& err) {
  QoTList* list = NewPieceList(err);
  *rows = AddPiece(list, start, stop, 0, err);
  // Without a row list the piece is of no use, so the whole list goes; a null result therefore
  // comes with a null *rows.
  if (!*rows && list) {
    QoErr e = 0;
    QoUtListDelete(list, e);
    return nullptr;
  }
  return list;
}

QoWord FlatAnswer(QoTList* pieces, QoErr& err) {
  if (!pieces) return 0;
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) {
    QoErr e = 0;
    QoUtListDelete(pieces, e);
    return 0;
  }
  a->list = pieces;
  return reinterpret_cast<QoWord>(a);
}

QoWord TitledSet(const std::string& title, QoTList* pieces, QoErr& err) {
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  auto* s = a ? QoMMemNew<QoTRpDataSet>(err) : nullptr;
  if (a) a->list = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, err);
  // Any missing part undoes the others, the caller's pieces included, so the caller has nothing to
  // clean up after a 0.
  if (!a || !s || !a->list) {
    QoMMemFree(s, e);
    if (a) QoRpDataAnswerFree(a, 0, e);
    if (pieces) QoUtListDelete(pieces, e);
    return 0;
  }
  a->head = 1;
  s->name = QoDbNewText(title, err);
  s->list = pieces;
  QoUtListAddEntry(s, a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// Swaps the region's point accesses in for its own accesses while this object lives. With no point
// accesses nothing is swapped. The region must outlive the object, as the destructor writes the
// saved pointer back into it.
PassesInPlace::PassesInPlace(QoTCvRegion* r, QoTCvDefinition* d) : r_(r) {
  if (!r || !d) return;
  QoErr e = 0;
  QoCvRegionPointAccesses(HUGE_VAL, r, d, e);
  if (!r->pointAccesses || r->pointAccesses->count == 0) return;
  own_ = r->accesses;
  r->accesses = r->pointAccesses;
  swapped_ = true;
}

PassesInPlace::~PassesInPlace() {
  if (swapped_) r_->accesses = own_;
}

std::string AssetName(QoWord object) {
  QoErr e = 0;
  char* p = object ? QoUtGetInstPath(object, e) : nullptr;
  if (!p) return "";
  const char* n = QoUtGetInstName(p, e);
  // The name is copied before p is freed, so the result holds even if n points into p.
  std::string out = n && !e ? n : "";
  QoMMemFree(p, e);
  return out;
}

std::string AssetFullName(QoWord object, const std::string& root) {
  QoErr e = 0;
  char* p = object ? QoUtGetInstPath(object, e) : nullptr;
  if (!p) return "";
  std::string out = p;
  QoMMemFree(p, e);
  // The slash test keeps a longer sibling name whole. With root "/Top/Net", "/Top/Net/Sat" becomes
  // "Sat" but "/Top/Network" stays as it is.
  if (!root.empty() && out.compare(0, root.size(), root) == 0 && out.size() > root.size() &&
      out[root.size()] == '/')
    out = out.substr(root.size() + 1);
  return out;
}

QoWord TextAnswer(const QoTRpDataRequest* rq, const char* element,
                  const std::vector<std::string>& lines, QoErr& err) {
  size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, l.size());
  Column c{element, QO_RP_TEXT};
  // Lines are padded with blanks to the longest one, counted in bytes: "abc" beside a line of five
  // gets two blanks.
  for (const std::string& l : lines) c.texts.push_back(l + std::string(width - l.size(), ' '));
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(0, 0);
  if (!rows) return b.Done();
  for (int32_t i = 0; rq->elements && i < rq->elements->count; ++i) {
    const char* name = static_cast<const char*>(rq->elements->entries[i]);
    // Unlike EmitRows, a requested name other than element gets no row.
    if (std::strcmp(name, element) == 0)
      EmitRow(rows, name, static_cast<int32_t>(c.texts.size()), &c, err);
  }
  return b.Done();
}

}  // namespace qocvrpt
