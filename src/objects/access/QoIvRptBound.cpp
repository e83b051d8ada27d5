// Access to the boundary points of an area target, point by point: the area target
// computes the entries; these providers cut them to the requested intervals.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Builds the answers for four boundary-point views of an access between an area target and another
// object. They share one worker, which either describes the elements or finds the end of the
// access that handles the view's message. It then asks that end for entries once per requested
// interval, numbers and cuts them, and writes rows by element name. What an entry's slots mean
// depends on the mode, so the numbering, cutting and row code must agree on it. When nothing can
// be reported, a text message is returned instead of rows.
constexpr Def kAccess[] = {
    {"Access Number", nullptr, 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Point Number", nullptr, 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Point Latitude", nullptr, 0, 0, QO_RP_REAL, kLat, 16},
    {"Point Longitude", nullptr, 0, 0, QO_RP_REAL, kLon, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
    {"Start Time Pass Number", "Start Pass", 0, 0, QO_RP_TEXT, kNone, 16},
    {"Stop Time Pass Number", "Stop Pass", 0, 0, QO_RP_TEXT, kNone, 16},
};
constexpr Def kInter[] = {
    {"Access Number", nullptr, 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
    {"Start Time Pass Number", "Start Pass", 0, 0, QO_RP_TEXT, kNone, 16},
    {"Stop Time Pass Number", "Stop Pass", 0, 0, QO_RP_TEXT, kNone, 16},
};
constexpr Def kTgt[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 48},
    {"Point Number", nullptr, 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Access Number", nullptr, 0, 32, QO_RP_INTEGER, kNone, 16},
    {"DownTrack Range", nullptr, 0, 3, QO_RP_REAL, kDist, 80},
    {"CrossTrack Range", nullptr, 0, 3, QO_RP_REAL, kDist, 80},
    {"Pass Number", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
};
constexpr Def kMin[] = {
    {"Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Point Number", nullptr, 0, 0, QO_RP_INTEGER, kNone, 16},
    {"Access Number", nullptr, 0, 0, QO_RP_INTEGER, kNone, 16},
    {"Minimum Range", nullptr, 0, 0, QO_RP_REAL, kDist, 80},
    {"Pass Number", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
};

// The value indexes kMessages, so the two must keep the same order.
enum Mode { kModeAccess, kModeInter, kModeTgt, kModeMin };
constexpr const char* kMessages[] = {"BoundaryPtAccess", "BoundaryPtInter", "BoundaryPtTgtData",
                                     "BoundaryPtMinRange"};

// The argument of the boundary-point messages.
struct Frame {
  // Borrowed from a string in Provider that outlives the message call.
  const char* other;
  QoWord unused;
  // Null in kModeInter, which sends no sampling step.
  double* step;
};

// One entry, already cut to the requested interval.
struct Entry {
  // In kModeTgt and kModeMin start is the time of a single sample, and in kModeTgt stop carries
  // the access number instead of a time.
  double start, stop;
  // Latitude, longitude and point number in kModeAccess; cross-track, down-track and point number
  // in kModeTgt; access number, minimum range and point number in kModeMin. Stays zero when an
  // entry brings no extra data.
  double detail[3];
  int32_t number;  // access number of the entry's point
};

QoWord Provider(Mode mode, const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  // The description comes before the checks on the access, so it works without one.
  if (!rq->wantData) {
    switch (mode) {
      case kModeAccess:
        return Describe(kAccess, std::size(kAccess), {}, err);
      case kModeInter:
        return Describe(kInter, std::size(kInter), {}, err);
      case kModeTgt:
        return Describe(kTgt, std::size(kTgt), {}, err);
      default:
        return Describe(kMin, std::size(kMin), {}, err);
    }
  }
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  if (!rq->intervals || rq->intervals->count == 0 || !rq->elements || !acc)
    return Message("No Access Found", err);
  QoErr e = 0;
  char* fp = QoUtGetInstPath(acc->fromData, e);
  char* tp = QoUtGetInstPath(acc->toData, e);
  // Copied so that the buffers can be freed at once; a path that was not found becomes empty and
  // is passed over below.
  const std::string fromPath = fp ? fp : "", toPath = tp ? tp : "";
  QoMMemFree(fp, e);
  QoMMemFree(tp, e);
  const char* msg = kMessages[mode];
  std::string area, other;
  e = 0;
  // The end that handles the mode's message is taken as the area target. The To end is tried
  // first, so it wins if both handle it.
  if (!toPath.empty() && QoUtHasHandler(toPath.c_str(), QO_LOCAL, msg, e))
    area = toPath, other = fromPath;
  else if (e = 0, !fromPath.empty() && QoUtHasHandler(fromPath.c_str(), QO_LOCAL, msg, e))
    area = fromPath, other = toPath;
  else
    return Message("One of the objects must be an Area Target.", err);
  // The request's step wins, then the StepSize answered from path, then 60.
  double step = 60.0;
  if (rq->step) {
    step = *rq->step;
  } else if (auto* s = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "StepSize", 0, e))) {
    step = *s;
    QoMMemFree(s, e);
  }
  QoTRpDataBuilder d(err);
  for (int32_t r = 0; r < rq->intervals->count; ++r) {
    const auto* R = static_cast<const QoTUtInterval*>(rq->intervals->entries[r]);
    Frame frame{other.c_str(), 0, mode == kModeInter ? nullptr : &step};
    QoErr me = 0;
    auto* list = reinterpret_cast<QoTList*>(
        ExecFirst(area.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(&frame), me));
    // A null list ends the whole request and drops the pieces built for earlier intervals. An
    // empty list is different: it goes on and gives a piece without entries.
    if (!list) {
      QoRpDataAnswerFree(d.answer, 0, e);
      d.answer = nullptr;
      return Message("No Access Found", err);
    }
    // Access numbers count the entries of one point over the whole answer, so a cut keeps them.
    std::vector<Entry> entries;
    // NaN equals nothing, so the first entry starts a new point whatever its number is.
    double lastPoint = std::nan("");
    int32_t number = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
      Entry en{iv->start, iv->stop, {0, 0, 0}, 0};
      if (iv->extra) std::copy_n(static_cast<const double*>(iv->extra), 3, en.detail);
      if (mode == kModeAccess) {
        // Entries of one point must arrive next to each other: point numbers 5, 5, 7 give access
        // numbers 1, 2, 1. Counting happens before the cut, so if the first of three is dropped
        // the others stay 2 and 3.
        number = en.detail[2] == lastPoint ? number + 1 : 1;
        lastPoint = en.detail[2];
      } else {
        number = static_cast<int32_t>(i + 1);
      }
      en.number = number;
      // Windows are clipped to the request: 100 to 400 against 200 to 300 becomes 200 to 300.
      // Samples are kept or dropped whole, and their stop is left alone because it may hold an
      // access number.
      if (mode == kModeAccess || mode == kModeInter) {
        en.start = std::max(en.start, R->start);
        en.stop = std::min(en.stop, R->stop);
        // Strictly less, so a window that just touches the request's edge stays with zero length.
        if (en.stop < en.start) continue;
      } else if (en.start < R->start || en.start > R->stop) {
        continue;
      }
      entries.push_back(en);
    }
    // The entries are copies, so the list can go before the rows are written.
    QoUtListDelete(list, e);
    const auto n = static_cast<int32_t>(entries.size());
    QoTList* rows = d.Piece(R->start, R->stop);
    for (int32_t j = 0; rows && j < rq->elements->count; ++j) {
      auto* name = static_cast<const char*>(rq->elements->entries[j]);
      const bool pass = Is(name, "Start Time Pass Number") || Is(name, "Stop Time Pass Number") ||
                        Is(name, "Pass Number");
      if (pass) {
        // Pass numbers are those of the other object, not of the area target, taken at the clipped
        // times.
        std::vector<std::string> texts(n);
        for (int32_t i = 0; i < n; ++i)
          texts[i] = PassText(other.c_str(), Is(name, "Stop Time Pass Number") ? entries[i].stop
                                                                               : entries[i].start);
        TextRow(rows, name, texts, err);
        continue;
      }
      if (Is(name, "Access Number") || Is(name, "Point Number")) {
        int32_t* v = IntRow(rows, name, n, err);
        for (int32_t i = 0; v && i < n; ++i) {
          // The access number sits in stop for kModeTgt and in detail[0] for kModeMin; the other
          // modes use the count made above.
          const Entry& en = entries[i];
          if (Is(name, "Point Number"))
            v[i] = static_cast<int32_t>(en.detail[2]);
          else if (mode == kModeTgt)
            v[i] = static_cast<int32_t>(en.stop);
          else if (mode == kModeMin)
            v[i] = static_cast<int32_t>(en.detail[0]);
          else
            v[i] = en.number;
        }
        continue;
      }
      QoTRpDataRow* row = nullptr;
      double* v = RealRow(rows, name, n, err, &row);
      for (int32_t i = 0; v && i < n; ++i) {
        // The element name picks the slot, so detail[0] serves as latitude or as cross-track range
        // according to the mode that filled it.
        const Entry& en = entries[i];
        if (Is(name, "Point Latitude"))
          v[i] = en.detail[0];
        else if (Is(name, "Point Longitude"))
          v[i] = en.detail[1];
        else if (Is(name, "Start Time") || Is(name, "Time"))
          v[i] = en.start;
        else if (Is(name, "Stop Time"))
          v[i] = en.stop;
        else if (Is(name, "CrossTrack Range"))
          v[i] = en.detail[0];
        else if (Is(name, "DownTrack Range"))
          v[i] = en.detail[1];
        else if (Is(name, "Minimum Range"))
          v[i] = en.detail[1];
        else if (Is(name, "Duration") && (mode == kModeAccess || mode == kModeInter)) {
          v[i] = en.stop - en.start;
          // Exact comparison works because the clipping copies the request's bound. A window that
          // happens to begin or end right on the bound is marked too.
          if (en.start == R->start || en.stop == R->stop) AddClipped(row, i, err);
        }
      }
    }
  }
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

}  // namespace

// The entry points differ in the mode they pass and in nothing else.
QoWord QoIvInviewBoundaryAccess(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Provider(kModeAccess, p, d, a, e);
}
QoWord QoIvInviewBoundIntersect(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Provider(kModeInter, p, d, a, e);
}
QoWord QoIvInviewBoundTgtData(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Provider(kModeTgt, p, d, a, e);
}
QoWord QoIvInviewBoundMinRange(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Provider(kModeMin, p, d, a, e);
}
