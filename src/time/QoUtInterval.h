// Interval lists: sets of times held as sorted lists of intervals in epoch seconds.
#pragma once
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

// A window over the samples of one interval, for a report written a slice of rows at a time:
// while it is set on this thread, sampling exactly [start, stop] at `step` gives only the
// samples numbered first .. first + count - 1 (from 0) of those the whole interval gives, the
// same doubles. Other intervals and other threads sample as always. `used` counts the
// samplings it cut; the walk's place is kept so the next window goes on from there.
struct QoTUtSampleWindow {
  double start = 0, stop = 0, step = 0;
  int64_t first = 0, count = 0;
  int32_t used = 0;
  struct Place {
    bool valid = false;
    int64_t index = 0, n = 0;
    double g = 0;
  } atFirst, atEnd;
};
// Null clears it; the window is the caller's and must outlive its use.
void QoUtIntervalSetSampleWindow(QoTUtSampleWindow* window);
