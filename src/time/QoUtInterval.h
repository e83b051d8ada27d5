// Interval lists: sets of times held as sorted lists of intervals in epoch seconds.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Which ends belong to the interval.
enum : int32_t {
  QO_INTERVAL_CLOSED = 0,      // [start, stop]
  QO_INTERVAL_OPEN = 1,        // (start, stop)
  QO_INTERVAL_OPEN_START = 2,  // (start, stop]
  QO_INTERVAL_OPEN_STOP = 3,   // [start, stop)
};

struct QoTUtInterval {
  double start;
  double stop;
  int32_t kind;
  void* extra;  // owner's data (a text or an interval list), freed by the list's free function
};

// List callbacks.
int QoUtIntervalCompare(const void* a, const void* b);
// A new element with start, stop and kind; the copy carries no extra, so two lists that own
// their extras never free the same one.
QoTUtInterval* QoUtIntervalCopy(const QoTUtInterval* element, QoErr& err);
void QoUtIntervalCopyTimes(const QoTUtInterval* src, QoTUtInterval* dst, QoErr& err);
void QoUtIntervalFree(void* element, QoErr& err);
void QoUtIntervalFreeWithList(void* element, QoErr& err);
// Iteration callback; arg points at the offset (double). Returns 1.
int QoUtIntervalShift(void* element, QoWord arg, QoErr& err);

// Membership.
int32_t QoUtIntervalListContains(double t, const QoTList* list, QoErr& err);
QoTUtInterval* QoUtIntervalListFind(double t, const QoTList* list, int32_t* position, QoErr& err);
int32_t QoUtIntervalContainsPeriodic(double t, double start, double stop, int32_t kind,
                                     double period, int32_t reduce, QoErr& err);
int32_t QoUtIntervalListOverlaps(const QoTUtInterval* element, const QoTList* list, QoErr& err);

// Set operations. Inputs are sorted by start; the output may be one of the inputs.
void QoUtIntervalListIntersect(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err);
void QoUtIntervalListIntersectEach(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err);
void QoUtIntervalListUnion(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err);
void QoUtIntervalListComplement(const QoTList* list, double start, double stop, QoTList* out,
                                QoErr& err);
void QoUtIntervalListSubtract(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err);
void QoUtIntervalListXor(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err);
void QoUtIntervalListMerge(const QoTList* list, QoTList* out, QoErr& err);
void QoUtIntervalListSpan(const QoTList* list, QoTUtInterval* out, QoErr& err);
// levels: a list of interval lists, entry k holding the times covered at least k times.
void QoUtIntervalLevelsAdd(const QoTList* a, QoTList* levels, int32_t maxLevels, QoErr& err);
// Adds the new list A to the at-least levels (level k: covered by at least k of the lists
// added so far), at most cap levels: level 1 = A when there is none; else a new top level
// A intersect top while fewer than cap exist, then from the top down level k+1 |= A intersect
// level k, and level 1 |= A.
void QoUtIntervalListAtLeast(const QoTList* a, QoTList* levels, int32_t cap, QoErr& err);

// Sampling at a fixed step; the arrays are QoMMemAlloc'ed and freed by the caller.
double* QoUtIntervalSampleTimes(QoTUtInterval* element, double step, int32_t* count, QoErr& err);
double* QoUtIntervalListSampleTimes(const QoTList* list, double step, int32_t* count, QoErr& err);

// The step a report samples one piece of its time at: the report's step, or two thirds of a
// piece no longer than it (a short piece still has a sample inside it).
double QoUtIntervalPieceStep(const QoTUtInterval* piece, double step);

// Whether sampling the piece at the step gives any sample on this thread: false only where a
// sample window (below) leaves every sample of it out, so that a provider may pass it by.
bool QoUtIntervalWindowHolds(const QoTUtInterval* piece, double step);

// For a provider whose values at a sample go on from the sample before (a search started from
// the answer there): the bytes it keeps from one slice of the sample window set on this thread
// to the next, under a key of its own, empty until it first keeps them; null when no window is
// set. Kept as its last sample left them, they let the next slice start where the whole
// sampling would.
std::string* QoUtIntervalWindowCarry(const std::string& key);

// A window over the samples of an interval, for a report written a slice of rows at a time.
// While it is set on this thread, every interval within [start, stop] sampled at `step` (or
// at its piece step, QoUtIntervalPieceStep) is a piece of the window: the pieces are numbered
// in the order they are first sampled and their samples on from those of the pieces before,
// and a sampling gives only the samples numbered first .. first + count - 1 (from 0) of them
// all, the same doubles the whole sampling gives. Other intervals and other threads sample as
// always. `used` counts the samplings it cut; each piece keeps the walk's place, so the next
// window goes on from there.
struct QoTUtSampleWindow {
  double start = 0, stop = 0, step = 0;
  int64_t first = 0, count = 0;
  int32_t used = 0;
  struct Place {
    bool valid = false;
    int64_t index = 0, n = 0;
    double g = 0;
  };
  struct Piece {
    double start = 0, stop = 0, step = 0;
    int64_t base = 0, count = 0;  // its first sample's number, its samples
    Place atFirst, atEnd;
  };
  std::vector<Piece> pieces;
  size_t hint = 0;    // the piece sampled last
  bool grew = false;  // a piece was first sampled by a window after the first
  std::map<std::string, std::string> carried;  // QoUtIntervalWindowCarry's
  // The samples of every piece sampled so far.
  int64_t Total() const { return pieces.empty() ? 0 : pieces.back().base + pieces.back().count; }
};
void QoUtIntervalSetSampleWindow(QoTUtSampleWindow* window);
