// Report data of sensors: the points of the swath outlines, where the boresight meets the
// central body over time, and the points of the sensor's azimuth-elevation mask.
#include "objects/sensors/QoSnReport.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/places/QoFac.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnSwath.h"
#include "reports/QoRpData.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

enum : int32_t { kDist = 0, kTime = 2, kPlain = 6, kLat = 19, kLon = 20 };

using ElemDef = QoTRpElemDef;
using qorp::Describe;
using qorp::Is;
using qorp::Req;

// Where the boresight misses the body: 99 and 999 degrees, range 0.
constexpr double kMissLat = 1.7278759594743862;
constexpr double kMissLon = 17.43583922742335;

constexpr ElemDef kSwath[] = {{"Point Number", 1, kPlain, 0, "Point", QO_RP_INTEGER},
                              {"Lat", 0, kLat, 0},
                              {"Lon", 0, kLon, 0}};

// Without wantData the answer describes the columns; otherwise each swath piece becomes one group
// with a row for each requested element. No swath or no element list gives 0 with no error set.
QoWord SwathPts(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kSwath, std::size(kSwath), nullptr, 0, err));
  QoErr e = 0;
  const auto* sw =
      reinterpret_cast<const QoTSnSwath*>(ExecFirst(path, QO_UPLOCAL, "SwathInst", 0, e));
  if (e || !sw || !sw->pieces || !rq->elements) return 0;
  QoTRpDataBuilder d(err);
  for (int32_t p = 0; p < sw->pieces->count; ++p) {
    const auto* piece = static_cast<const QoTSnSwathPiece*>(sw->pieces->entries[p]);
    QoTList* rows = d.Piece(0, 0);
    if (!rows) break;
    const int32_t n = piece->count;
    QoErr ie = 0;
    QoUtListIterate(rq->elements, ie);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, ie))) {
      // The element type chosen here must agree with the cast in the loop below, since the values
      // buffer is untyped.
      const bool number = Is(name, "Point Number");
      QoTRpDataRow* r = QoRpDataRowNew(name, number ? QO_RP_INTEGER : QO_RP_REAL, n, err);
      // A failed row ends the work, and the groups built so far are still handed back.
      if (!r) return d.Done();
      // Point numbers start at 1 while the coordinates are stored in threes: the third point is
      // numbered 3 and reads lla[6] and lla[7]. An unknown name gives zeros.
      for (int32_t i = 0; i < n; ++i) {
        if (number)
          static_cast<int32_t*>(r->values)[i] = i + 1;
        else
          static_cast<double*>(r->values)[i] = Is(name, "Lat")   ? piece->lla[3 * i]
                                               : Is(name, "Lon") ? piece->lla[3 * i + 1]
                                                                 : 0.0;
      }
      QoUtListAddEntry(r, rows, ie);
    }
  }
  return d.Done();
}

constexpr ElemDef kBore[] = {{"Time", 1, kTime, 0},
                             {"Latitude", 0, kLat, 0},
                             {"Longitude", 0, kLon, 0},
                             {"Range", 0, kDist, 0}};

// Lets the sampling skip the request for the parent's position when no Range row is asked for. A
// null element list gives false.
bool Wants(const QoTRpDataRequest* rq, const char* name) {
  for (int32_t i = 0; rq->elements && i < rq->elements->count; ++i)
    if (Is(static_cast<const char*>(rq->elements->entries[i]), name)) return true;
  return false;
}

// Latitude, longitude and range of the boresight's point on the body at t; false when the
// sensor cannot say (no handler in the build, or no state at that time).
bool BorePoint(const char* path, QoTAsCentBody* cb, double t, bool range, double* v) {
  QoErr e = 0;
  const auto* p = reinterpret_cast<const double*>(
      ExecFirst(path, QO_LOCAL, "GetBoreOnCb", reinterpret_cast<QoWord>(&t), e));
  if (e == QO_ERR_NO_HANDLER) return false;
  // No point means that the boresight misses the body; the sample is kept with marker values, so
  // rows stay as long as the time row.
  if (!p) {
    v[0] = kMissLat, v[1] = kMissLon, v[2] = 0.0;
    return true;
  }
  // Copied out before the next ExecFirst call, so nothing depends on how long the handler's
  // storage stays unchanged.
  const double point[3] = {p[0], p[1], p[2]};
  double lla[3];
  e = 0;
  QoAsCb1PtCartToLLA(cb, point, nullptr, lla, nullptr, e);
  v[0] = lla[0], v[1] = lla[1], v[2] = 0.0;
  if (range) {
    e = 0;
    const auto* from = reinterpret_cast<const double*>(
        ExecFirst(path, QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
    // If the parent gives no position the range stays 0, while latitude and longitude still count.
    if (!e && from) {
      const double d[3] = {point[0] - from[0], point[1] - from[1], point[2] - from[2]};
      v[2] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
  }
  return true;
}

// One group of the sampled interval; false when the sensor cannot say where its boresight is.
bool BoreGroup(const char* path, QoTAsCentBody* cb, const QoTRpDataRequest* rq, QoTUtInterval* iv,
               double step, QoTRpDataBuilder& d, QoErr& err) {
  int32_t n = 0;
  QoErr e = 0;
  double* times = QoUtIntervalSampleTimes(iv, step, &n, e);
  // No sample times means this interval is skipped; true lets the caller go on to the next one.
  if (!times) return true;
  const bool range = Wants(rq, "Range");
  // Three values for each sample, so sample i has latitude, longitude and range at 3i, 3i + 1 and
  // 3i + 2.
  std::vector<double> vals(3 * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // All samples are computed before the group is opened, so a sensor that cannot answer leaves
    // no empty group behind.
    if (!BorePoint(path, cb, times[i], range, &vals[3 * i])) {
      QoMMemFree(times, e);
      return false;
    }
  }
  QoTList* rows = d.Piece(iv->start, iv->stop);
  if (!rows) {
    QoMMemFree(times, e);
    return true;
  }
  bool timeTaken = false;
  QoUtListIterate(rq->elements, e);
  while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
    QoErr ae = 0;
    QoTRpDataRow* r = nullptr;
    if (Is(name, "Time") && !timeTaken) {
      // the first Time row takes the sample array itself
      r = QoRpDataRowNew(name, QO_RP_REAL, 0, err);
      if (!r) break;
      // The row was made for 0 values; its own buffer is released before the sample array takes
      // its place.
      QoMMemFree(r->values, ae);
      r->values = times;
      r->count = n;
      timeTaken = true;
    } else {
      r = QoRpDataRowNew(name, QO_RP_REAL, n, err);
      if (!r) break;
      auto* v = static_cast<double*>(r->values);
      // -1 stands for a repeated Time row or an unknown name. The first is copied from times,
      // which remains readable after the first Time row has taken it over; the second gives zeros.
      const int k = Is(name, "Latitude")    ? 0
                    : Is(name, "Longitude") ? 1
                    : Is(name, "Range")     ? 2
                                            : -1;
      for (int32_t i = 0; i < n; ++i)
        v[i] = Is(name, "Time") ? times[i] : k >= 0 ? vals[3 * i + k] : 0.0;
    }
    QoUtListAddEntry(r, rows, ae);
  }
  // Without a Time row, or when making it failed, the array still belongs to this function.
  if (!timeTaken) QoMMemFree(times, e);
  return true;
}

// Samples the boresight point over the requested intervals, cut down to the times when the object
// is available. A position that does not move gives no data, and neither does a step that is not
// above 0.
QoWord BoreIntersectPts(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kBore, std::size(kBore), nullptr, 0, err));
  QoErr e = 0;
  const QoWord isStatic = ExecFirst(path, QO_UPLOCAL, "PosIsStatic", 0, e);
  if (!e && isStatic) return 0;
  if (!rq->intervals || !rq->elements || !rq->step || !(*rq->step > 0.0)) return 0;
  const auto* sn = reinterpret_cast<const QoTSensor*>(data);
  e = 0;
  QoTAsCentBody* cb = sn && sn->cb ? sn->cb : QoAsCbGetDefault(e);
  if (!cb) return 0;
  e = 0;
  auto* avail = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "AvailableTimes", 0, e));
  // A result without the list tag is not used as a list, and the requested intervals then apply
  // uncut.
  if (e || (avail && avail->tag != QO_LIST_TAG)) avail = nullptr;
  QoTList* spans = rq->intervals;
  QoTList* own = nullptr;
  if (avail) {
    own = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    if (own) QoUtIntervalListIntersectEach(rq->intervals, avail, own, e);
    // If the list could not be created spans becomes null and the loop below adds no group.
    spans = own;
  }
  QoTRpDataBuilder d(err);
  for (int32_t i = 0; spans && i < spans->count; ++i)
    if (!BoreGroup(path, cb, rq, static_cast<QoTUtInterval*>(spans->entries[i]), *rq->step, d, err))
      break;
  // The cut intervals and the availability list are deleted here; the request's own intervals are
  // left to the caller.
  if (own) QoUtListDelete(own, e);
  if (avail) QoUtListDelete(avail, e);
  return d.Done();
}

// A sensor without a mask passes null on and leaves the answer to QoFaAzElMaskRows.
QoWord AzElMaskData(const char*, QoWord data, QoWord arg, QoErr& err) {
  const auto* sn = reinterpret_cast<const QoTSensor*>(data);
  return QoFaAzElMaskRows(sn && sn->mask ? sn->mask->data : nullptr, arg, err);
}

constexpr QoTMethod kMethods[] = {
    {"SwathPts", SwathPts, 0},
    {"BoreIntersectPts", BoreIntersectPts, 0},
    {"AzElMaskData", AzElMaskData, 0},
};

}  // namespace

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoSnReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
