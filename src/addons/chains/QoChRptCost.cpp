// The chain's cost reports: Complete Cost Access, Strand Cost Access and Cost Data, from
// the least-hop routing of a chain of an object, a constellation and an object.
#include <cmath>
#include <string>
#include <vector>

#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qoivrpt::Def;

// One text for every case without a result, from a wrong member count to an access list without
// pieces in the report's intervals.
const char kNoCost[] = "Costing can't be determined on this chain";

constexpr Def kCostAccDefs[] = {
    {"Access Number", nullptr, 1, 0, QO_RP_INTEGER, qoivrpt::kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 80},
    {"Duration", nullptr, 0, 15, QO_RP_REAL, qoivrpt::kDuration, 16},
};
constexpr Def kCostStrandDefs[] = {
    {"Access Number", nullptr, 1, 0, QO_RP_INTEGER, qoivrpt::kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 80},
    {"Duration", nullptr, 0, 15, QO_RP_REAL, qoivrpt::kDuration, 16},
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
};
// The providers below match these spellings one by one; a name that none of their tests knows
// falls through to a numeric row of zeros.
constexpr Def kCostDataDefs[] = {
    {"Access Number", nullptr, 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 16},
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Total Cost", nullptr, 0, 31, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Least Cost Path", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
    {"Cost Type", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
};

const QoTUtInterval* At(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

// The path text belongs to the caller and is freed once copied. No path gives an empty string.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

// The start of every provider: the description, or the chain when it can be costed.
QoTChain* Start(QoWord data, QoWord arg, const Def* defs, size_t n, QoWord& out, QoErr& err) {
  err = 0;
  out = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return nullptr;
  if (!rq->wantData) {
    out = qoivrpt::Describe(defs, n, {}, err);
    return nullptr;
  }
  if (QoChMemberCount(ch) != 3) {
    out = qoivrpt::Message(kNoCost, err);
    return nullptr;
  }
  return ch;
}

// Fills a row with a running count or one repeated number: for first = 4 and n = 3 that is 4, 5,
// 6, or 4, 4, 4 when same is set. Without a row nothing is written.
void Numbers(QoTList* rows, const char* el, int32_t n, int32_t first, bool same, QoErr& err) {
  int32_t* v = qoivrpt::IntRow(rows, el, n, err);
  for (int32_t i = 0; v && i < n; ++i) v[i] = same ? first : first + i;
}

// Reports the pieces of the complete accesses in each requested interval. The access number starts
// again at 1 for each interval, unlike in CostData, where it runs on.
QoWord CostAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Start(data, arg, kCostAccDefs, std::size(kCostAccDefs), out, err);
  if (!ch) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  QoErr e = 0;
  auto* complete =
      reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetCompleteIntervals", 0, e));
  QoTRpDataBuilder b(err);
  for (int32_t r = 0; complete && rq->intervals && r < rq->intervals->count; ++r) {
    QoTList* pieces = qoivrpt::PiecesOf(At(rq->intervals, r), complete, e);
    if (pieces && pieces->count > 0) {
      // The section spans the whole requested interval, while its rows hold the single pieces. An
      // interval without pieces gets no section.
      QoTList* rows = b.Piece(At(rq->intervals, r)->start, At(rq->intervals, r)->stop);
      for (int32_t k = 0; rq->elements && k < rq->elements->count; ++k) {
        const char* el = static_cast<const char*>(rq->elements->entries[k]);
        if (qoivrpt::Is(el, "Access Number")) {
          Numbers(rows, el, pieces->count, 1, false, err);
          continue;
        }
        double* v = qoivrpt::RealRow(rows, el, pieces->count, err);
        for (int32_t i = 0; v && i < pieces->count; ++i) {
          const QoTUtInterval* iv = At(pieces, i);
          v[i] = qoivrpt::Is(el, "Start Time")  ? iv->start
                 : qoivrpt::Is(el, "Stop Time") ? iv->stop
                 : qoivrpt::Is(el, "Duration")  ? iv->stop - iv->start
                                                : 0.0;
        }
      }
    }
    qoivrpt::DeleteList(pieces);
  }
  // The builder holds only numbers copied from the list, so the list can go before the answer is
  // closed.
  if (complete) QoUtListDelete(complete, e);
  const QoWord a = b.Done();
  return a ? a : qoivrpt::Message(kNoCost, err);
}

// Lists every strand interval of the least-cost solution in a single section. The request's
// intervals are not consulted here, only its elements.
QoWord CostStrandAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Start(data, arg, kCostStrandDefs, std::size(kCostStrandDefs), out, err);
  if (!ch) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  QoErr e = 0;
  auto* strands =
      reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetCostStrandIntervals", 0, e));
  if (!strands || strands->count == 0) return qoivrpt::Message(kNoCost, err);
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(0, 0);
  const int32_t n = strands->count;
  for (int32_t k = 0; rq->elements && k < rq->elements->count; ++k) {
    const char* el = static_cast<const char*>(rq->elements->entries[k]);
    if (qoivrpt::Is(el, "Access Number")) {
      Numbers(rows, el, n, 1, false, err);
    } else if (qoivrpt::Is(el, "Strand Name")) {
      std::vector<std::string> names;
      for (int32_t i = 0; i < n; ++i) {
        // The extra field of these intervals holds the list of the objects on the strand, as
        // handles that PathOf turns into paths. Without a list the name is built from no paths.
        auto* nodes = static_cast<const QoTList*>(At(strands, i)->extra);
        std::vector<std::string> paths;
        for (int32_t j = 0; nodes && j < nodes->count; ++j)
          paths.push_back(PathOf(reinterpret_cast<QoWord>(nodes->entries[j])));
        names.push_back(QoChPathsDisplayName(paths));
      }
      qoivrpt::TextRow(rows, el, names, err);
    } else {
      double* v = qoivrpt::RealRow(rows, el, n, err);
      for (int32_t i = 0; v && i < n; ++i) {
        const QoTUtInterval* iv = At(strands, i);
        v[i] = qoivrpt::Is(el, "Start Time")  ? iv->start
               : qoivrpt::Is(el, "Stop Time") ? iv->stop
               : qoivrpt::Is(el, "Duration")  ? iv->stop - iv->start
                                              : 0.0;
      }
    }
  }
  return b.Done();
}

// Samples each complete access, solves the routing anew at each sample time and reports the cost
// and the path found. The matrix and the node list must count the objects in the same order, since
// an index into one is used for the other.
QoWord CostData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord out = 0;
  QoTChain* ch = Start(data, arg, kCostDataDefs, std::size(kCostDataDefs), out, err);
  if (!ch) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  QoErr e = 0;
  auto* complete =
      reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetCompleteIntervals", 0, e));
  // without a matrix there is no least-cost solution: an answer without rows
  if (!complete || !ch->matrix) {
    if (complete) QoUtListDelete(complete, e);
    return qoivrpt::Message(kNoCost, err);
  }
  // the nodes: the first object, the constellation's members, the last object
  std::vector<std::string> nodes;
  // Members are counted from 1, so 2 is the middle one, the constellation, whose own members
  // become the inner nodes.
  const QoTChain* con = QoChRec(QoChMemberAt(ch, 2)->data);
  nodes.push_back(QoChMemberPath(QoChMemberAt(ch, 1)));
  for (int32_t i = 1; con && i <= QoChMemberCount(con); ++i)
    nodes.push_back(QoChMemberPath(QoChMemberAt(con, i)));
  nodes.push_back(QoChMemberPath(QoChMemberAt(ch, 3)));
  const int32_t n = ch->matrixSize;
  // The routing returns indices below matrixSize that are looked up in nodes, so the sizes must be
  // equal before anything is solved.
  if (static_cast<int32_t>(nodes.size()) != n) {
    QoUtListDelete(complete, e);
    return qoivrpt::Message(kNoCost, err);
  }
  std::vector<double> cost(static_cast<size_t>(n) * static_cast<size_t>(n)),
      dist(static_cast<size_t>(n));
  std::vector<int32_t> pred(static_cast<size_t>(n));
  // The solver takes a pointer to each row of the flat matrix: with n = 5, row 2 starts at element
  // 10. The pointers stay good only while cost is not resized.
  std::vector<const double*> rows(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    rows[static_cast<size_t>(i)] = cost.data() + static_cast<size_t>(i) * n;
  const double step = rq->step && *rq->step > 0 ? *rq->step : 60.0;
  QoTRpDataBuilder b(err);
  int32_t number = 0;
  for (int32_t r = 0; rq->intervals && r < rq->intervals->count; ++r) {
    QoTList* pieces = qoivrpt::PiecesOf(At(rq->intervals, r), complete, e);
    for (int32_t p = 0; pieces && p < pieces->count; ++p) {
      QoTUtInterval piece = *At(pieces, p);
      // Counted before the sampling, so a piece that gives no times still uses up its number.
      ++number;
      int32_t count = 0;
      double* times = QoUtIntervalSampleTimes(&piece, step, &count, e);
      if (!times || count < 1) {
        if (times) QoMMemFree(times, e);
        continue;
      }
      std::vector<double> total(static_cast<size_t>(count));
      std::vector<std::string> route(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) {
        // The costs depend on the time, so the matrix is filled again for each sample. The rows
        // point into the same buffer and see the new values.
        QoChCostMatrixFill(ch->matrix, n, times[k], cost.data());
        std::fill(pred.begin(), pred.end(), 0);
        QoUtShortestPath(rows.data(), n, 0, nullptr, dist.data(), pred.data());
        // The last node is the chain's last object, so its distance from node 0 is the cost of the
        // whole path; it stays HUGE_VAL when no path exists.
        total[static_cast<size_t>(k)] = dist[static_cast<size_t>(n - 1)];
        std::vector<std::string> back{nodes[static_cast<size_t>(n - 1)]};
        // Follows the predecessors from the last node to node 0, putting each in front: with n =
        // 5, pred[4] = 2 and pred[2] = 0 the route is 0, 2, 4. The guard ends the walk after n
        // steps even if the predecessors form a loop. An unreached last node gives a route of just
        // the first and last objects.
        for (int32_t v = n - 1, guard = 0; v != 0 && guard < n; ++guard) {
          // a node not reached has the first node as its predecessor
          v = dist[static_cast<size_t>(v)] == HUGE_VAL ? 0 : pred[static_cast<size_t>(v)];
          back.insert(back.begin(), nodes[static_cast<size_t>(v)]);
        }
        route[static_cast<size_t>(k)] = QoChPathsDisplayName(back);
      }
      QoTList* out = b.Piece(piece.start, piece.stop);
      for (int32_t k = 0; rq->elements && k < rq->elements->count; ++k) {
        const char* el = static_cast<const char*>(rq->elements->entries[k]);
        if (qoivrpt::Is(el, "Access Number")) {
          // Every sample of an access carries the number of that access, so the rows of one piece
          // can be told from those of the next.
          Numbers(out, el, count, number, true, err);
        } else if (qoivrpt::Is(el, "Least Cost Path")) {
          qoivrpt::TextRow(out, el, route, err);
        } else if (qoivrpt::Is(el, "Cost Type")) {
          qoivrpt::TextRow(
              out, el, std::vector<std::string>(static_cast<size_t>(count), "Number Of Hops"), err);
        } else {
          double* v = qoivrpt::RealRow(out, el, count, err);
          for (int32_t i = 0; v && i < count; ++i)
            v[i] = qoivrpt::Is(el, "Time")         ? times[i]
                   : qoivrpt::Is(el, "Total Cost") ? total[static_cast<size_t>(i)]
                                                   : 0.0;
        }
      }
      // The Time column is read from this array, so it is freed only after the rows are filled.
      QoMMemFree(times, e);
    }
    qoivrpt::DeleteList(pieces);
  }
  QoUtListDelete(complete, e);
  const QoWord a = b.Done();
  return a ? a : qoivrpt::Message(kNoCost, err);
}

const QoTMethod kProviders[] = {
    {"CostAcc", CostAcc, 0},
    {"CostStrandAcc", CostStrandAcc, 0},
    {"CostData", CostData, 0},
};

}  // namespace

// Hands out the static table, which the caller must not free; a null count is allowed.
const QoTMethod* QoChRptCostMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}
