// The chain's interval access report providers (Object, Strand, Complete and Time Ordered
// Access) and the display names of strands that every chain provider shows.
#include "addons/chains/QoChRpt.h"

#include <optional>
#include <string>
#include <vector>

#include "addons/chains/QoChain.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvRptUtil.h"
#include "objects/access/QoIvState.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qoivrpt::Def;
using qoivrpt::kAngle;
using qoivrpt::kDate;
using qoivrpt::kDist;
using qoivrpt::kDuration;
using qoivrpt::kNone;

// Answers report requests for a chain's access times and builds the readable strand names shown in
// them. Each provider goes through Prologue, which either describes the columns, reports that
// there is no access, or returns a computed chain. The provider then cuts the chain's stored
// intervals to each requested interval and fills one row per requested element through a
// QoTRpDataBuilder. Object and strand access share AccessIntervals; the time ordered provider does
// its own cutting because it can also ask for azimuth, elevation and range. An empty result
// becomes a message instead of data.
constexpr Def kAccessDefs[] = {
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
};
constexpr Def kCompleteDefs[] = {
    {"Access Number", "Access", 1, 0, QO_RP_INTEGER, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
};
// The column names here must match the texts TimeOrdAcc compares, since a request is matched to
// its values by name.
constexpr Def kTimeOrdDefs[] = {
    {"Access Number", "Access", 1, 0, QO_RP_INTEGER, kNone, 16},
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Start Azimuth", nullptr, 0, 0, QO_RP_REAL, kAngle, 16},
    {"Start Elevation", nullptr, 0, 0, QO_RP_REAL, kAngle, 16},
    {"Start Range", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Stop Azimuth", nullptr, 0, 0, QO_RP_REAL, kAngle, 16},
    {"Stop Elevation", nullptr, 0, 0, QO_RP_REAL, kAngle, 16},
    {"Stop Range", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"Duration", nullptr, 0, 15, QO_RP_REAL, kDuration, 16},
};

const char kNoAccess[] = "No Access Found";

// A request without an element list names nothing, so the answer is false.
bool Names(const QoTRpDataRequest* rq, const char* element) {
  for (int32_t i = 0; rq->elements && i < rq->elements->count; ++i)
    if (qoivrpt::Is(static_cast<const char*>(rq->elements->entries[i]), element)) return true;
  return false;
}

// The prologue of the providers: the chain computed under the display, or false.
bool Computed(const char* path, QoTChain* ch) {
  // A chain already computed is used as it is. Otherwise the flag is read again after the message,
  // since it, not the error, tells whether there are results.
  if (ch->computed) return true;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
  return ch->computed != 0;
}

// The index is not checked; callers keep it below the list's count.
const QoTUtInterval* At(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

// The pieces of a list inside one requested interval.
QoTList* Inside(const QoTUtInterval* r, const QoTList* list, QoErr& err) {
  return qoivrpt::PiecesOf(r, list, err);
}

// One record's columns over the pieces: the requested elements in their order.
void AccessColumns(QoTList* rows, const QoTRpDataRequest* rq, const QoTUtInterval* r,
                   const QoTList* pieces, const std::string& name, bool numbered, QoErr& err) {
  const int32_t n = pieces->count;
  for (int32_t k = 0; rq->elements && k < rq->elements->count; ++k) {
    const char* el = static_cast<const char*>(rq->elements->entries[k]);
    if (qoivrpt::Is(el, "Strand Name")) {
      // The same strand name is repeated for each piece, so this row is as long as the time rows
      // beside it.
      qoivrpt::TextRow(rows, el, std::vector<std::string>(static_cast<size_t>(n), name), err);
    } else if (numbered && qoivrpt::Is(el, "Access Number")) {
      int32_t* v = qoivrpt::IntRow(rows, el, n, err);
      // Numbers start at 1 in each record, so they begin again for each requested interval.
      for (int32_t i = 0; v && i < n; ++i) v[i] = i + 1;
    } else {
      QoTRpDataRow* row = nullptr;
      double* v = qoivrpt::RealRow(rows, el, n, err, &row);
      for (int32_t i = 0; v && i < n; ++i) {
        const QoTUtInterval* iv = At(pieces, i);
        if (qoivrpt::Is(el, "Start Time"))
          v[i] = iv->start;
        else if (qoivrpt::Is(el, "Stop Time"))
          v[i] = iv->stop;
        else if (qoivrpt::Is(el, "Duration")) {
          v[i] = iv->stop - iv->start;
          // A piece that touches an end of the requested interval is marked as clipped, since the
          // access may go on beyond it. For a request of 0 to 100 and a piece of 80 to 100, the
          // duration is 20 and is marked.
          if (iv->start == r->start || iv->stop == r->stop) qoivrpt::AddClipped(row, i, err);
        }
      }
    }
  }
}

QoWord AccessIntervals(const char* path, const QoTRpDataRequest* rq, const QoTList* strands,
                       QoErr& err) {
  // The request decides the layout. With the strand name as a column, the records of all strands
  // go into one list; without it, each strand gets its own data set that carries the name.
  const bool oneList = Names(rq, "Strand Name");
  QoTRpDataBuilder all(err);
  auto* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, err);
  for (int32_t s = 0; strands && s < strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(strands->entries[s]);
    const std::string name = QoChStrandDisplayName(path, st->name);
    // A fresh builder for each strand keeps its records apart; it is made only in the layout with
    // separate sets.
    std::optional<QoTRpDataBuilder> own;
    if (!oneList) own.emplace(err);
    QoTRpDataBuilder& b = oneList ? all : *own;
    int32_t records = 0;
    for (int32_t i = 0; rq->intervals && i < rq->intervals->count; ++i) {
      const QoTUtInterval* r = At(rq->intervals, i);
      // strands may be null here, but the pieces are released on each pass whether or not they
      // gave a record.
      QoTList* pieces = Inside(r, st->intervals, err);
      if (pieces && pieces->count > 0) {
        AccessColumns(b.Piece(r->start, r->stop), rq, r, pieces, name, false, err);
        ++records;
      }
      qoivrpt::DeleteList(pieces);
    }
    if (oneList) continue;
    auto* answer = reinterpret_cast<QoTRpDataResult*>(own->Done());
    if (!answer) continue;  // a set without records is left out
    auto* set = QoMMemNew<QoTRpDataSet>(err);
    if (!set) continue;
    set->name = QoDbNewText(name, err);
    // The pieces move from the builder's answer into the set, and the set then goes into sets,
    // which was created with the function that frees its entries.
    set->list = qoivrpt::TakePieces(answer);
    QoUtListAddEntry(set, sets, err);
    (void)records;
  }
  QoErr e = 0;
  if (oneList) {
    // sets is unused in this layout and is released before the shared builder's answer is
    // returned.
    QoUtListDelete(sets, e);
    const QoWord a = all.Done();
    return a ? a : qoivrpt::Message(kNoAccess, err);
  }
  // The shared builder got no records in this layout, but it is still finished and any answer it
  // gives is released.
  if (QoWord a = all.Done()) QoRpDataAnswerFree(reinterpret_cast<QoTRpDataResult*>(a), 0, e);
  if (sets->count == 0) {
    QoUtListDelete(sets, e);
    return qoivrpt::Message(kNoAccess, err);
  }
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

QoTChain* Prologue(const char* path, QoWord data, QoWord arg, const Def* defs, size_t n,
                   QoWord& out, QoErr& err) {
  err = 0;
  out = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return nullptr;
  // A request for the column descriptions is answered before Computed, so asking what a provider
  // offers does not start a computation.
  if (!rq->wantData) {
    out = qoivrpt::Describe(defs, n, {}, err);
    return nullptr;
  }
  if (!Computed(path, ch)) {
    out = qoivrpt::Message(kNoAccess, err);
    return nullptr;
  }
  // Only this return gives a chain. On null the caller returns out, which holds a description, a
  // message, or 0 when the record or request is missing.
  return ch;
}

QoWord ObjectAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Prologue(path, data, arg, kAccessDefs, std::size(kAccessDefs), out, err);
  // The same path as StrandAcc with another list: objectStrands here, strands there.
  return ch ? AccessIntervals(path, qorp::Req(arg), ch->objectStrands, err) : out;
}

QoWord StrandAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Prologue(path, data, arg, kAccessDefs, std::size(kAccessDefs), out, err);
  return ch ? AccessIntervals(path, qorp::Req(arg), ch->strands, err) : out;
}

QoWord CompleteAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Prologue(path, data, arg, kCompleteDefs, std::size(kCompleteDefs), out, err);
  if (!ch) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  QoTRpDataBuilder b(err);
  for (int32_t i = 0; rq->intervals && i < rq->intervals->count; ++i) {
    const QoTUtInterval* r = At(rq->intervals, i);
    QoTList* pieces = Inside(r, ch->complete, err);
    if (pieces && pieces->count > 0)
      AccessColumns(b.Piece(r->start, r->stop), rq, r, pieces, "", true, err);
    qoivrpt::DeleteList(pieces);
  }
  const QoWord a = b.Done();
  return a ? a : qoivrpt::Message(kNoAccess, err);
}

QoWord TimeOrdAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Prologue(path, data, arg, kTimeOrdDefs, std::size(kTimeOrdDefs), out, err);
  if (!ch) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  // Azimuth, elevation and range need one object seen from another, so they are worked out only
  // for a chain of two members. Otherwise they stay 0.
  const bool twoMembers = QoChMemberCount(ch) == 2;
  QoTRpDataBuilder b(err);
  struct Kept {
    double start, stop;
    std::string label;
    double aer[6];  // start az, el, range, stop az, el, range
  };
  std::vector<Kept> kept;
  for (int32_t i = 0; rq->intervals && i < rq->intervals->count; ++i) {
    const QoTUtInterval* r = At(rq->intervals, i);
    // The vector is reused, so it must be emptied or accesses from the previous requested interval
    // would appear again.
    kept.clear();
    for (int32_t k = 0; ch->timeOrdered && k < ch->timeOrdered->count; ++k) {
      const QoTUtInterval* iv = At(ch->timeOrdered, k);
      // Only intervals wholly outside are skipped. One that just touches the request is kept with
      // no length: 0 to 10 against 10 to 20 becomes 10 to 10.
      if (iv->start > r->stop || iv->stop < r->start) continue;
      // Cuts to the overlap, so an access from 50 to 150 in a request from 100 to 200 is kept as
      // 100 to 150.
      Kept x{iv->start < r->start ? r->start : iv->start,
             iv->stop > r->stop ? r->stop : iv->stop,
             iv->extra ? static_cast<const char*>(iv->extra) : "",
             {0, 0, 0, 0, 0, 0}};
      kept.push_back(x);
      if (!twoMembers || x.label.empty()) continue;
      // the second object seen from the first, at the cut interval's ends
      QoErr e = 0;
      QoTList* paths = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
      QoChStrandObjectPaths(path, x.label.c_str(), paths, e);
      bool answered = false;
      if (paths->count == 2) {
        QoTList* one = qoivrpt::NewIntervals(e);
        QoIvAddInterval(one, x.start, x.stop, e);
        double step = 60.0;
        QoTIvAERRequest a{static_cast<const char*>(paths->entries[1]), one, &step};
        // The first object on the strand is asked about the second, over a list holding just the
        // cut interval.
        auto* aer = reinterpret_cast<QoTList*>(
            ExecFirst(static_cast<const char*>(paths->entries[0]), QO_UPLOCAL, "CalcAccessAERData",
                      reinterpret_cast<QoWord>(&a), e));
        if (aer && aer->count > 0) {
          auto* first = static_cast<const QoTAsRelAER*>(aer->entries[0]);
          if (first->count > 0) {
            answered = true;
            // push_back stored a copy of x, so the values must go into the vector's last entry,
            // not into x.
            double* v = kept.back().aer;
            for (int q = 0; q < 3; ++q) {
              v[q] = first->triples[q];
              // Triples lie one after another, so the last of 5 samples starts at index 12. The
              // first and last samples give the values at the start and the stop.
              v[3 + q] = first->triples[3 * (first->count - 1) + q];
            }
          }
        }
        // The needed values are already copied into kept, so the answer can be released here.
        if (aer) QoUtListDelete(aer, e);
        qoivrpt::DeleteList(one);
      }
      QoUtListDelete(paths, e);
      if (!answered) break;
    }
    // No record is opened for a requested interval without accesses, so an answer with none at all
    // ends as the message.
    if (kept.empty()) continue;
    QoTList* rows = b.Piece(r->start, r->stop);
    const auto n = static_cast<int32_t>(kept.size());
    for (int32_t k = 0; rq->elements && k < rq->elements->count; ++k) {
      const char* el = static_cast<const char*>(rq->elements->entries[k]);
      if (qoivrpt::Is(el, "Access Number")) {
        int32_t* v = qoivrpt::IntRow(rows, el, n, err);
        for (int32_t j = 0; v && j < n; ++j) v[j] = j + 1;
      } else if (qoivrpt::Is(el, "Strand Name")) {
        std::vector<std::string> t;
        for (const Kept& x : kept) t.push_back(x.label.empty() ? "No Strand Name" : x.label);
        qoivrpt::TextRow(rows, el, t, err);
      } else {
        // The order must match Kept::aer, because the position of the matching name is used as the
        // index of the value.
        static const char* const kAer[] = {"Start Azimuth", "Start Elevation", "Start Range",
                                           "Stop Azimuth",  "Stop Elevation",  "Stop Range"};
        double* v = qoivrpt::RealRow(rows, el, n, err);
        for (int32_t j = 0; v && j < n; ++j) {
          const Kept& x = kept[static_cast<size_t>(j)];
          if (qoivrpt::Is(el, "Start Time"))
            v[j] = x.start;
          else if (qoivrpt::Is(el, "Stop Time"))
            v[j] = x.stop;
          else if (qoivrpt::Is(el, "Duration"))
            v[j] = x.stop - x.start;
          else
            for (int q = 0; q < 6; ++q)
              if (qoivrpt::Is(el, kAer[q])) v[j] = x.aer[q];
        }
      }
    }
  }
  const QoWord a = b.Done();
  return a ? a : qoivrpt::Message(kNoAccess, err);
}

const QoTMethod kProviders[] = {
    {"ObjectAcc", ObjectAcc, 0},
    {"StrandAcc", StrandAcc, 0},
    {"TimeOrdAcc", TimeOrdAcc, 0},
    {"CompleteAcc", CompleteAcc, 0},
};

// Joins the last path parts with " to " and puts the parent's name in front when the parent is not
// the scenario. A sensor S1 on a satellite Sat1 followed by a station F1 directly under the
// scenario gives "Sat1/S1 to F1".
std::string DisplayOf(const std::vector<std::string>& paths, const std::string& scenario) {
  std::string out;
  for (const std::string& p : paths) {
    if (!out.empty()) out += " to ";
    // QoUtGetParentPath takes a writable buffer, so it gets a copy and p stays usable for the name
    // below.
    std::string copy = p;
    QoErr e = 0;
    char* parent = QoUtGetParentPath(copy.data(), e);
    const std::string par = parent ? parent : "";
    if (parent) QoMMemFree(parent, e);
    if (!par.empty() && par != scenario) {
      const char* pn = QoUtGetInstName(par.c_str(), e);
      out += std::string(pn ? pn : "") + "/";
    }
    const size_t cut = p.rfind('/');
    // A path without a slash is used whole.
    out += cut == std::string::npos ? p : p.substr(cut + 1);
  }
  return out;
}

}  // namespace

// The chain's parent path serves as the scenario, so objects directly under it are shown without a
// prefix. The paths are copied into strings before their list is deleted.
std::string QoChStrandDisplayName(const char* chainPath, const char* strandName) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoChStrandObjectPaths(chainPath, strandName, l, e);
  std::vector<std::string> paths;
  for (int32_t i = 0; l && i < l->count; ++i)
    paths.emplace_back(static_cast<const char*>(l->entries[i]));
  if (l) QoUtListDelete(l, e);
  std::string scenario = chainPath ? chainPath : "";
  char* parent = QoUtGetParentPath(scenario.data(), e);
  scenario = parent ? parent : "";
  if (parent) QoMMemFree(parent, e);
  return DisplayOf(paths, scenario);
}

std::string QoChPathsDisplayName(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  // With no chain to start from, the root of the first path serves as the scenario for the whole
  // list, so the paths should share one root. The empty check above keeps front() valid.
  return DisplayOf(paths, QoChRootPath(paths.front().c_str()));
}

// Because the entries share one text, changing it through one entry changes them all. If the text
// cannot be stored, the row is freed and not added; with a count of 0 an empty row is still added.
void QoChSameTextRow(QoTList* rows, const char* name, std::string_view text, int32_t count,
                     QoErr& err) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_TEXT, count, err);
  if (!r) return;
  // one copy in the row's pool that every entry points to
  QoErr e = 0;
  if (count > 0 && !QoRpDataRowSetText(r, 0, text.data(), text.size(), err)) {
    QoRpDataRowFree(r, e);
    return;
  }
  auto* v = static_cast<char**>(r->values);
  for (int32_t i = 1; i < count; ++i) v[i] = v[0];
  QoUtListAddEntry(r, rows, e);
}

// count may be null. The table is static, so the caller must not free it.
const QoTMethod* QoChRptMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}
