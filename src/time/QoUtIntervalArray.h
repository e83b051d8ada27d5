// Interval arrays: the sets of the interval lists held contiguously, for computations that
// chain many set operations and keep only some of their results as lists. Each operation
// gives the same times, ends and order as its list form (QoUtInterval.h) on the same input,
// so a result may go through either form and come out the same.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "time/QoUtInterval.h"

// One interval: its times and which ends are open. An element whose kind is none of the four
// keeps that in kOddKind: it counts as closed, but as holding no time when it is a point, as
// the list operations read it.
struct QoTUtIvSeg {
  enum : uint64_t { kStartOpen = 1, kStopOpen = 2, kOddKind = 4 };
  double s, e;
  uint64_t ends;
  // Made without values, so that arrays sized ahead of their pieces cost nothing to size.
  QoTUtIvSeg() {}
  constexpr QoTUtIvSeg(double start, double stop, uint64_t openEnds)
      : s(start), e(stop), ends(openEnds) {}
  bool so() const { return ends & kStartOpen; }
  bool eo() const { return ends & kStopOpen; }
  // the element kind of the ends
  int32_t kind() const {
    static constexpr int32_t kKinds[4] = {0, 2, 3, 1};
    return kKinds[ends & 3];
  }
};
using QoTUtIvSegs = std::vector<QoTUtIvSeg>;
using QoTUtIvSpan = std::span<const QoTUtIvSeg>;

// Appends the elements of a list (none for a null handle or one that is no list).
void QoUtIvSegsAppend(const QoTList* list, QoTUtIvSegs& out);
// Puts the intervals into the list as the list operations write their results (its old
// records take the new values where it owns plain interval elements).
void QoUtIvSegsToList(QoTUtIvSpan v, QoTList* out, QoErr& err);
// Whether the intervals are the set's own pieces: in start order, each holding time (a
// point only when closed), each apart from the next or meeting it at a time neither holds.
// Intersections of such arrays are such arrays again, and a set has only one: the same sets
// intersected in any order give the same intervals. (A union of them need not be one: it
// keeps the pieces as they come by start.)
bool QoUtIvSegsCanonical(QoTUtIvSpan v);
// Whether two arrays hold the same starts, stops and kinds.
bool QoUtIvSegsSame(QoTUtIvSpan a, QoTUtIvSpan b);

// Set operations into `out`, which is replaced and must not be an input.
void QoUtIvSegsIntersect(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out);
void QoUtIvSegsUnion(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out);
void QoUtIvSegsComplement(QoTUtIvSpan a, double start, double stop, QoTUtIvSegs& out);
void QoUtIvSegsSubtract(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out);

// The at-least levels of QoUtIntervalLevelsAdd: levels[k - 1] holds the times covered at
// least k times, for k up to `count`; the vectors beyond `count` are kept for reuse.
struct QoTUtIvLevels {
  std::vector<QoTUtIvSegs> at;
  int32_t count = 0;
  void Reset() { count = 0; }
  QoTUtIvSegs& Level(int32_t k) { return at[static_cast<size_t>(k - 1)]; }
};
void QoUtIvSegsLevelsAdd(QoTUtIvSpan a, QoTUtIvLevels& levels, int32_t maxLevels);
