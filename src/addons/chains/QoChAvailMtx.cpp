/*
 * Builds, resizes and evaluates square matrices of link rules, and searches them for the paths
 * that join the two end objects of a chain over time. A matrix starts with default rules, its
 * interval lists are computed and perhaps cut to given intervals, and a cost table for one time
 * then feeds a shortest path search. The search steps from one link start or stop to the next and
 * records each path with its interval. Matrix, strand list and limiting intervals live in the
 * chain record; lists already computed are reused, so they must be dropped before a changed rule
 * can take effect.
 */
#include "addons/chains/QoChAvailMtx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoChAvailMtx";

const QoTChAvailType* Type(const char* name) { return QoChFindAvailType(name); }
// A cell without a type has code 0, and the code below treats code 0 as not available.
int32_t CodeOf(const QoTChAvailType* t) { return t ? t->code : 0; }
bool IsIntervalsType(const QoTChAvailType* t) { return t && t->code == 4; }

void DeleteList(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

// The data goes back through the type that made it, so this must run before the cell's type is
// replaced.
void FreeData(QoTChAvailCell& c) {
  QoErr e = 0;
  if (c.data && c.type && c.type->free)
    c.type->free(c.data, e);
  else if (c.data)
    QoMMemFree(c.data, e);
  c.data = nullptr;
}

// An interval that cannot be copied is left out, so the result can be shorter than the source.
QoTList* CopyList(const QoTList* l, QoErr& err) {
  if (!l) return nullptr;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (int32_t i = 0; out && i < l->count; ++i)
    if (auto* c = QoUtIntervalCopy(static_cast<const QoTUtInterval*>(l->entries[i]), err))
      QoUtListAddEntry(c, out, err);
  return out;
}

// Overwrites the cell without freeing anything, so use it only on a cell that owns no data or
// list. The types must be registered by then: a name that is not found leaves null, which counts
// as code 0.
void SetDefault(QoTChAvailCell& c, bool diagonal) {
  c = {};
  if (diagonal) {
    c.type = Type("Always Active");
    c.defaultIn = c.defaultOut = Type("Access");
  } else {
    c.type = Type("Always Inactive");
  }
}

void CellData(QoTChAvailCell& c) {
  QoErr e = 0;
  if (c.type && c.type->create && !c.data) c.data = c.type->create(0, e);
}

// A strand carries its object list in extra, which has to go together with the interval.
void FreeCostElement(void* p, QoErr& err) { QoUtIntervalFreeWithList(p, err); }

}  // namespace

QoTChAvailCell** QoChAvailMatrixNew(int32_t n, QoErr& err) {
  err = 0;
  if (n < 1) return nullptr;
  auto** m = static_cast<QoTChAvailCell**>(
      QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTChAvailCell*),
                  err));  // NOLINT(bugprone-sizeof-expression): rows of cell pointers
  if (!m) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    m[i] = static_cast<QoTChAvailCell*>(
        QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTChAvailCell), err));
    // The rows finished so far hold only default cells, which own nothing yet, so freeing the rows
    // themselves is enough.
    if (!m[i]) {
      QoErr e = 0;
      for (int32_t k = 0; k < i; ++k) QoMMemFree(m[k], e);
      QoMMemFree(m, e);
      return nullptr;
    }
    for (int32_t j = 0; j < n; ++j) SetDefault(m[i][j], i == j);
  }
  return m;
}

void QoChAvailCellCopy(const QoTChAvailCell* src, QoTChAvailCell* dst, QoErr& err) {
  err = 0;
  if (!src || !dst) return;
  // The old data and list go first, while dst still has the type that knows how to free them.
  FreeData(*dst);
  DeleteList(dst->intervals);
  dst->type = src->type;
  dst->defaultIn = src->defaultIn;
  dst->defaultOut = src->defaultOut;
  dst->intervals = CopyList(src->intervals, err);
  // A type without a copy function leaves the new cell with no data, since FreeData has set it to
  // null.
  if (src->data && src->type && src->type->copy) dst->data = src->type->copy(src->data, 0, err);
}

QoTChAvailCell** QoChAvailMatrixCopy(QoTChAvailCell** m, int32_t n, QoErr& err) {
  err = 0;
  if (!m || n < 1) return nullptr;
  QoTChAvailCell** c = QoChAvailMatrixNew(n, err);
  for (int32_t i = 0; c && i < n; ++i)
    for (int32_t j = 0; j < n; ++j) QoChAvailCellCopy(&m[i][j], &c[i][j], err);
  return c;
}

void QoChAvailMatrixFree(QoTChAvailCell** m, int32_t n, QoErr& err) {
  err = 0;
  if (!m) return;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; m[i] && j < n; ++j) {
      DeleteList(m[i][j].intervals);
      // Calls the free function of the cell's type, so the type registry must outlive the
      // matrices.
      FreeData(m[i][j]);
    }
    QoMMemFree(m[i], err);
  }
  QoMMemFree(m, err);
}

QoTChAvailCell** QoChAvailMatrixGrow(QoTChAvailCell** old, int32_t size, const char* defaultType,
                                     const std::vector<int32_t>& added, QoErr& err) {
  err = 0;
  const int32_t n = size + static_cast<int32_t>(added.size());
  if (!QoChChains30() || !old || n < 1) return nullptr;
  QoTChAvailCell** m = QoChAvailMatrixNew(n, err);
  if (!m) return nullptr;
  std::vector<bool> isNew(static_cast<size_t>(n), false);
  for (int32_t p : added)
    if (p >= 0 && p < n) isNew[static_cast<size_t>(p)] = true;
  std::vector<int32_t> oldOf(static_cast<size_t>(n), -1);  // new position -> old position
  // Old nodes fill the positions that are not new, in their old order. With size 2 and added {0,
  // 3}, n is 4 and oldOf becomes -1, 0, 1, -1.
  for (int32_t i = 0, o = 0; i < n; ++i)
    if (!isNew[static_cast<size_t>(i)] && o < size) oldOf[static_cast<size_t>(i)] = o++;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const int32_t oi = oldOf[static_cast<size_t>(i)], oj = oldOf[static_cast<size_t>(j)];
      if (oi >= 0 && oj >= 0) QoChAvailCellCopy(&old[oi][oj], &m[i][j], err);
    }
  // For size 2 and added {0, 3}, cells [1][3] and [2][3] take the defaultOut of old nodes 0 and 1,
  // and cells [0][1] and [0][2] take their defaultIn. Every other cell with a new node keeps the
  // default of QoChAvailMatrixNew, so [0][3] and the links back stay inactive.
  if (defaultType) {
    const QoTChAvailType* named = Type(defaultType);
    for (int32_t r = 0; r < n; ++r) {
      const int32_t orow = oldOf[static_cast<size_t>(r)];
      for (int32_t c = 0; c < n; ++c) {
        const int32_t ocol = oldOf[static_cast<size_t>(c)];
        QoTChAvailCell& cell = m[r][c];
        if (orow >= 0 && ocol < 0 && r < c) {
          const QoTChAvailType* t = old[orow][orow].defaultOut;
          cell.type = t ? t : named;
          // The cell is fresh and has no data yet, so the type just set is also the one that
          // creates it.
          CellData(cell);
        } else if (r == 0 && isNew[0] && ocol >= 0) {
          const QoTChAvailType* t = old[ocol][ocol].defaultIn;
          cell.type = t ? t : named;
          CellData(cell);
        }
      }
    }
  }
  return m;
}

QoTChAvailCell** QoChAvailMatrixRemove(QoTChAvailCell** old, int32_t size,
                                       const std::vector<int32_t>& positions, QoErr& err) {
  err = 0;
  if (!old) return nullptr;
  std::vector<int32_t> keep;
  // Duplicate or out of range positions do no harm here, as each old index is only looked up.
  // Removing {1} from three nodes keeps 0 and 2, so new cell [1][0] comes from old cell [2][0].
  for (int32_t i = 0; i < size; ++i)
    if (std::find(positions.begin(), positions.end(), i) == positions.end()) keep.push_back(i);
  const int32_t n = static_cast<int32_t>(keep.size());
  if (n < 1) return nullptr;
  QoTChAvailCell** m = QoChAvailMatrixNew(n, err);
  for (int32_t i = 0; m && i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      QoChAvailCellCopy(&old[keep[static_cast<size_t>(i)]][keep[static_cast<size_t>(j)]], &m[i][j],
                        err);
  return m;
}

void QoChAvailMatrixDiscard(QoTChAvailCell** m, int32_t size, int32_t p, int32_t keep, QoErr& err) {
  err = 0;
  if (!m || p < 0 || p >= size) return;
  for (int32_t k = 0; k < size; ++k) {
    if (k == p) continue;
    DeleteList(m[p][k].intervals);
    DeleteList(m[k][p].intervals);
  }
  if (!(keep == 0 && IsIntervalsType(m[p][p].type))) DeleteList(m[p][p].intervals);
}

// Works in two passes, because the links in the second are cut to the node lists that the first
// one fills. A list that is already there is not computed again; call QoChAvailMatrixDiscard first
// when a node has changed.
void QoChAvailMatrixCompute(QoTChAvailCell** m, int32_t size, const std::vector<QoWord>& nodes,
                            QoErr& err) {
  err = 0;
  if (!m || size < 1) return;
  auto nodeData = [&](int32_t i) {
    return i < static_cast<int32_t>(nodes.size()) ? nodes[static_cast<size_t>(i)] : 0;
  };
  // a node of the "Intervals" type is available in the intervals of its own cell
  for (int32_t i = 0; i < size; ++i) {
    QoTChAvailCell& c = m[i][i];
    if (IsIntervalsType(c.type) && !c.intervals && c.type->intervals) {
      QoErr e = 0;
      c.intervals = c.type->intervals(nodeData(i), nodeData(i), c.data, e);
    }
  }
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      if (i == j) continue;
      QoTChAvailCell& c = m[i][j];
      // A link needs both of its nodes as well as its own rule, so code 0 in one of the three
      // removes its list.
      if (CodeOf(m[i][i].type) == 0 || CodeOf(m[j][j].type) == 0 || CodeOf(c.type) == 0) {
        DeleteList(c.intervals);
        continue;
      }
      // A code 1 link gets no list here. QoChCostMatrixFill reads the missing list as available at
      // all times.
      if (CodeOf(c.type) == 1) continue;
      if (!c.intervals && c.type && c.type->intervals) {
        QoErr e = 0;
        c.intervals = c.type->intervals(nodeData(i), nodeData(j), c.data, e);
      }
      // The link is cut to the intervals of each end node of the "Intervals" type. Such a node
      // without a list is never available, so the link's list is emptied but kept: a null list
      // would mean not computed.
      for (int32_t node : {i, j})
        if (c.intervals && IsIntervalsType(m[node][node].type)) {
          QoErr e = 0;
          if (m[node][node].intervals)
            QoUtIntervalListIntersect(c.intervals, m[node][node].intervals, c.intervals, e);
          else
            QoUtListClear(c.intervals, e);
        }
    }
}

// Narrows the lists in place, so the matrix does not get the removed times back. A code 1 cell
// without a list receives a copy of the given intervals, as it would otherwise still count as
// available outside them. Other cells without a list stay as they are.
void QoChAvailMatrixRestrict(QoTChAvailCell** m, int32_t size, const QoTList* within, QoErr& err) {
  err = 0;
  if (!m || !within) return;
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      QoTChAvailCell& c = m[i][j];
      if (c.intervals)
        QoUtIntervalListIntersect(c.intervals, within, c.intervals, err);
      else if (CodeOf(c.type) == 1)
        c.intervals = CopyList(within, err);
    }
}

// The table is stored row by row and must have room for n * n values. Without a matrix, every
// entry is HUGE_VAL; the diagonal always is, so no path steps from a node to itself.
void QoChCostMatrixFill(QoTChAvailCell** m, int32_t n, double t, double* cost) {
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double& v = cost[i * n + j];
      v = HUGE_VAL;
      if (i == j || !m) continue;
      const QoTChAvailCell& c = m[i][j];
      if (CodeOf(m[i][i].type) == 0 || CodeOf(m[j][j].type) == 0) continue;
      QoErr e = 0;
      if ((CodeOf(c.type) == 1 && !c.intervals) ||
          (c.intervals && QoUtIntervalListContains(t, c.intervals, e)))
        v = 1.0;
    }
}

void QoChFreeMatrix(QoTChain* ch) {
  if (!ch) return;
  QoErr e = 0;
  QoChAvailMatrixFree(ch->matrix, ch->matrixSize, e);
  ch->matrix = nullptr;
  ch->matrixSize = 0;
}

void QoChFreeCostResults(QoTChain* ch) {
  if (!ch) return;
  QoErr e = 0;
  // For other kinds only the strand list is freed and the matrix stays in the record.
  if (ch->kind == 0) QoChFreeMatrix(ch);
  if (ch->costStrands) QoUtListDelete(ch->costStrands, e);
  ch->costStrands = nullptr;
}

// Node 0 is the first object, nodes 1 to cm are the constellation's members and node n - 1 is the
// last object. A constellation of three members gives n = 5.
void QoChComputeCostStrands(const char* path, QoTChain* ch, QoErr& err) {
  err = 0;
  if (!ch || ch->kind != 0 || !QoChChains30()) return;
  if (QoChMemberCount(ch) != 3) return;
  QoTChMember* first = QoChMemberAt(ch, 1);
  QoTChMember* mid = QoChMemberAt(ch, 2);
  QoTChMember* last = QoChMemberAt(ch, 3);
  const std::string midPath = QoChMemberPath(mid);
  QoErr e = 0;
  const char* midClass = midPath.empty() ? nullptr : QoUtGetClassName(midPath.c_str(), e);
  QoTChain* con =
      midClass && std::strcmp(midClass, "Constellation") == 0 ? QoChRec(mid->data) : nullptr;
  if (!first->data || !last->data || !con || QoChIsMultiObj(QoChMemberPath(first)) ||
      QoChIsMultiObj(QoChMemberPath(last)))
    return;
  const int32_t cm = QoChMemberCount(con);
  const int32_t n = cm + 2;
  std::vector<QoWord> nodes{first->data};
  std::vector<QoWord> conNodes;
  for (int32_t i = 1; i <= cm; ++i) conNodes.push_back(QoChMemberAt(con, i)->data);
  nodes.insert(nodes.end(), conNodes.begin(), conNodes.end());
  nodes.push_back(last->data);
  if (!con->matrix) {
    con->matrix = QoChAvailMatrixNew(cm, err);
    con->matrixSize = con->matrix ? cm : 0;
  }
  if (con->matrix) QoChAvailMatrixCompute(con->matrix, con->matrixSize, conNodes, e);
  if (!ch->matrix && con->matrix) {
    // Both end objects are new positions around the constellation's own matrix. "Access" is used
    // for a link whose constellation node has no default type.
    ch->matrix = QoChAvailMatrixGrow(con->matrix, con->matrixSize, "Access", {0, n - 1}, err);
    ch->matrixSize = ch->matrix ? n : 0;
  }
  // A matrix kept from an earlier call no longer fits once the member count has changed, and then
  // no strands are made until it is freed.
  if (!ch->matrix || ch->matrixSize != n) return;
  QoChAvailMatrixCompute(ch->matrix, n, nodes, e);
  if (ch->costCalc) QoChAvailMatrixRestrict(ch->matrix, n, ch->costCalc, e);
  // The search deletes intervals as they run out, so it works on a copy and the chain's matrix
  // stays whole.
  QoTChAvailCell** work = QoChAvailMatrixCopy(ch->matrix, n, err);
  if (!work) return;

  std::vector<double> events;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const QoTList* l = i == j ? nullptr : work[i][j].intervals;
      // Only starts are collected: when no path exists, one can open only where a link begins.
      for (int32_t k = 0; l && k < l->count; ++k)
        events.push_back(static_cast<const QoTUtInterval*>(l->entries[k])->start);
    }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());

  if (ch->costStrands) QoUtListDelete(ch->costStrands, e);
  ch->costStrands = QoUtListCreate(FreeCostElement, QoUtIntervalCompare, QO_LIST_SORTED, err);
  std::vector<double> cost(static_cast<size_t>(n) * static_cast<size_t>(n)),
      dist(static_cast<size_t>(n));
  std::vector<int32_t> pred(static_cast<size_t>(n));
  std::vector<const double*> rows(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    rows[static_cast<size_t>(i)] = cost.data() + static_cast<size_t>(i) * n;
  size_t next = 0;  // the search for the next event goes on from where the last one stopped
  double t = events.empty() ? 0.0 : events[0];
  // every round removes a link interval or moves on in time; the cap only guards the loop
  const size_t cap = 4 * (events.size() + 1) * static_cast<size_t>(n) * static_cast<size_t>(n) + 64;
  std::vector<int32_t> pathNodes;
  // With links [0, 10] and [5, 20] in a row, the events are 0 and 5. At 0 there is no path, so t
  // moves to 5; there the strand [5, 10] is stored and t becomes 10, the earliest stop. If the
  // path is still found at 10, the first interval is deleted and the search repeats at 10.
  for (size_t round = 0; !events.empty() && round < cap && ch->costStrands; ++round) {
    QoChCostMatrixFill(work, n, t, cost.data());
    std::fill(pred.begin(), pred.end(), -1);
    QoUtShortestPath(rows.data(), n, 0, nullptr, dist.data(), pred.data());
    if (dist[static_cast<size_t>(n - 1)] == HUGE_VAL) {
      while (next < events.size() && events[next] <= t) ++next;
      if (next == events.size()) break;
      t = events[next];
      continue;
    }
    pathNodes.clear();
    // Follows the predecessors back from the last node, so the path is reversed afterwards. The
    // guard ends the walk if they never reach node 0.
    for (int32_t v = n - 1, guard = 0; guard <= n; ++guard) {
      pathNodes.push_back(v);
      if (v == 0) break;
      v = pred[static_cast<size_t>(v)];
      if (v < 0) break;
    }
    std::reverse(pathNodes.begin(), pathNodes.end());
    if (pathNodes.empty() || pathNodes.front() != 0) break;
    double end = HUGE_VAL;
    bool met = false, removed = false;
    for (size_t k = 0; k + 1 < pathNodes.size(); ++k) {
      QoTList* l = work[pathNodes[k]][pathNodes[k + 1]].intervals;
      for (int32_t q = 0; l && q < l->count; ++q) {
        auto* iv = static_cast<const QoTUtInterval*>(l->entries[q]);
        if (iv->start <= t && t <= iv->stop) {
          met = true;
          // The path lasts until its first link stops, so end becomes the smallest stop. The stop
          // is stored before the entry may be deleted.
          if (iv->stop <= end) {
            end = iv->stop;
            if (iv->stop == t && !removed) {
              // An interval that stops at t cannot carry the path further. Removing it lets the
              // next round, at the same t, choose another path instead of finding this one again.
              // List entries are counted from 1 here, hence q + 1.
              QoUtListDeleteNthEntry(q + 1, l, e);
              removed = true;
            }
          }
          break;
        }
      }
    }
    if (!met) break;  // every link of the path is always active
    if (end == t) continue;
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    if (!iv) break;
    iv->start = t;
    iv->stop = end;
    // The object list only refers to the data records and does not free them; the list itself is
    // freed with the strand.
    QoTList* objs = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
    for (int32_t v : pathNodes)
      QoUtListAddEntry(reinterpret_cast<void*>(nodes[static_cast<size_t>(v)]), objs, err);
    iv->extra = objs;
    QoUtListAddEntry(iv, ch->costStrands, err);
    t = end;
  }
  QoChAvailMatrixFree(work, n, e);
  (void)path;
}

// ---------------------------------------------------------------- handlers

QoWord QoChGetAvailMtx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  // The result is the record's own matrix and not a copy, so the caller must not free it.
  if (!ch->matrix && QoChChains30()) {
    ch->matrix = QoChAvailMatrixNew(QoChMemberCount(ch), err);
    ch->matrixSize = ch->matrix ? QoChMemberCount(ch) : 0;
  }
  return reinterpret_cast<QoWord>(ch->matrix);
}

QoWord QoChSetAvailMtx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  QoChFreeMatrix(ch);
  auto** m = reinterpret_cast<QoTChAvailCell**>(arg);
  // The matrix passed in must have as many rows and columns as the chain has members. It is
  // copied, so the caller keeps its own; null leaves the record without a matrix.
  const int32_t n = QoChMemberCount(ch);
  if (m && n > 0) {
    ch->matrix = QoChAvailMatrixCopy(m, n, err);
    ch->matrixSize = ch->matrix ? n : 0;
  }
  return reinterpret_cast<QoWord>(ch->matrix);
}

QoWord QoChGetCostStrandIntervals(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  // Computed on first use and then kept. The list returned still belongs to the record.
  if (!ch->costStrands) QoChComputeCostStrands(path, ch, err);
  return reinterpret_cast<QoWord>(ch->costStrands);
}

QoWord QoChGetCompleteIntervals(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  if (!ch->costStrands) QoChComputeCostStrands(path, ch, err);
  if (!ch->costStrands) return 0;
  // Overlapping or touching strands can differ in their path, so they are merged into a new list,
  // which the caller has to delete.
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (out) QoUtIntervalListMerge(ch->costStrands, out, err);
  return reinterpret_cast<QoWord>(out);
}

QoWord QoChGetGaps(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* complete = reinterpret_cast<QoTList*>(QoChGetCompleteIntervals(path, data, 0, e));
  auto* tp = reinterpret_cast<double*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e));
  // Stays null when there is no strand list or no time period. Both inputs are owned here and
  // freed on every way out.
  QoTList* out = nullptr;
  if (complete && tp) {
    out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    if (out) QoUtIntervalListComplement(complete, tp[0], tp[1], out, err);
  }
  if (complete) QoUtListDelete(complete, e);
  if (tp) QoMMemFree(tp, e);
  return reinterpret_cast<QoWord>(out);
}

QoWord QoChGetCostCalcIntvls(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  return ch ? reinterpret_cast<QoWord>(CopyList(ch->costCalc, err)) : 0;
}

QoWord QoChSetCostCalcIntvls(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  DeleteList(ch->costCalc);
  // The record keeps its own copy and the result points to that copy. A null argument removes the
  // limit.
  ch->costCalc = CopyList(reinterpret_cast<const QoTList*>(arg), err);
  return reinterpret_cast<QoWord>(ch->costCalc);
}
