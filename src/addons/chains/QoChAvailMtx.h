// The availability matrix of constellations and chains: for every pair of nodes a rule
// saying when their link is available, for every node a rule for the node itself; and the
// cost strands a chain object -> constellation -> object computes from it.
#pragma once
#include <cmath>
#include <vector>

#include "addons/chains/QoChAvailType.h"
#include "addons/chains/QoChain.h"

struct QoTChAvailCell {
  const QoTChAvailType* type;
  const QoTChAvailType* defaultIn;   // diagonal cells: default type of links into the node
  const QoTChAvailType* defaultOut;  // diagonal cells: default type of links out of the node
  void* data;                        // owned by the type's new or copy function
  QoTList* intervals;                // computed intervals, owned; null when not computed
};

// Default matrix of size n: links "Always Inactive", nodes "Always Active" with both
// default link types "Access". Null for n < 1.
QoTChAvailCell** QoChAvailMatrixNew(int32_t n, QoErr& err);
QoTChAvailCell** QoChAvailMatrixCopy(QoTChAvailCell** m, int32_t n, QoErr& err);
void QoChAvailMatrixFree(QoTChAvailCell** m, int32_t n, QoErr& err);
void QoChAvailCellCopy(const QoTChAvailCell* src, QoTChAvailCell* dst, QoErr& err);
// A new matrix of size m + k: the old cells kept, the new positions (0-based, sorted) get
// defaults; with a default type name the links between old and new nodes take the old
// node's default types (or that type). Null without CHAINS30, an old matrix or a size.
QoTChAvailCell** QoChAvailMatrixGrow(QoTChAvailCell** m, int32_t size, const char* defaultType,
                                     const std::vector<int32_t>& newPositions, QoErr& err);
// A new matrix without the listed nodes (0-based); null when nothing remains.
QoTChAvailCell** QoChAvailMatrixRemove(QoTChAvailCell** m, int32_t size,
                                       const std::vector<int32_t>& positions, QoErr& err);
// Drops the computed lists of node p's row and column, and the node's own list unless keep
// is 0 and the node's type is "Intervals".
void QoChAvailMatrixDiscard(QoTChAvailCell** m, int32_t size, int32_t p, int32_t keep, QoErr& err);
// Computes the link lists; nodes[i] is node i's object data record.
void QoChAvailMatrixCompute(QoTChAvailCell** m, int32_t size, const std::vector<QoWord>& nodes,
                            QoErr& err);
void QoChAvailMatrixRestrict(QoTChAvailCell** m, int32_t size, const QoTList* within, QoErr& err);
// cost[i * n + j] at time t: 1.0 for an available link, HUGE_VAL for none.
void QoChCostMatrixFill(QoTChAvailCell** m, int32_t n, double t, double* cost);

// Computes the chain's cost strands (three members: object, constellation, object); any
// other chain gets none.
void QoChComputeCostStrands(const char* path, QoTChain* ch, QoErr& err);
// Frees the chain's matrix and cost strand list.
void QoChFreeCostResults(QoTChain* ch);
// Frees the record's matrix (size 0).
void QoChFreeMatrix(QoTChain* ch);

// The handlers of the matrix and the cost strand getters.
QoWord QoChGetAvailMtx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChSetAvailMtx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChGetCostStrandIntervals(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChGetCompleteIntervals(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChGetGaps(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChGetCostCalcIntvls(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoChSetCostCalcIntvls(const char* path, QoWord data, QoWord arg, QoErr& err);
