#include "objects/vehicles/QoVeAccData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtOptimize.h"
#include "objects/vehicles/QoVePath.h"
#include "objects/vehicles/QoVePropBlocks.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kDefaultLat = 1.1868238913561442;  // 68 degrees
constexpr double kHuge = 5.519370365123705e+23;

QoTList* NewList(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
void Add(QoTList* l, double a, double b, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return;
  iv->start = a;
  iv->stop = b;
  QoUtListAddEntry(iv, l, err);
}
void Destroy(QoTList* l) {
  QoErr e = 0;
  if (l) QoUtListDestroy(l, e);
}

void DefaultHalf(QoTVeLatBoundsHalf& h) {
  h = QoTVeLatBoundsHalf{2, -kDefaultLat, kDefaultLat, -kDefaultLat, kDefaultLat, 1};
}

struct Probe {
  QoTVehicle* veh;
  int what;  // 0 geodetic latitude, 1 fixed-frame z velocity
};
double ValueAt(double t, void* data) {
  auto* p = static_cast<Probe*>(data);
  double pos[3], vel[3];
  QoErr e = 0;
  QoVePathGetState(t, &p->veh->path, pos, vel, e);
  if (p->what == 1) return vel[2];
  double lla[3];
  e = 0;
  QoAsCb1PtCartToLLA(p->veh->path.ephem.cb, pos, nullptr, lla, nullptr, e);
  return lla[0];
}

const char* DirWord(int32_t d) {
  static const char* const kWords[] = {"Ascending", "Descending", "Both", "None"};
  return d >= 0 && d <= 3 ? kWords[d] : "Both";
}

bool ReadDir(FILE* s, int32_t& d) {
  const std::string w = QoVeReadUpperWord(s);
  if (w == "ASCENDING") d = 0;
  else if (w == "DESCENDING") d = 1;
  else if (w == "BOTH") d = 2;
  else if (w == "NONE") d = 3;
  else return false;
  return true;
}

void ReadDeg(FILE* s, double& v) {
  double d = 0;
  if (std::fscanf(s, "%lf", &d) == 1) v = d * kDeg;
}

}  // namespace

QoTVeLatBounds* QoVeLatBoundsNew(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTVeLatBounds>(err);
  if (!s) return nullptr;
  DefaultHalf(s->from);
  s->to = s->from;
  s->toSameAsFrom = 1;
  return s;
}

void QoVeLatBoundsFree(QoTVeLatBounds* s, QoErr& err) {
  err = 0;
  QoMMemFree(s, err);
}

QoTVeLatBounds* QoVeLatBoundsCopy(const QoTVeLatBounds* s, int32_t swap, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_VE_ERR_NULL;
    return nullptr;
  }
  auto* c = QoMMemNew<QoTVeLatBounds>(err);
  if (!c) return nullptr;
  *c = *s;
  if (swap) std::swap(c->from, c->to);
  return c;
}

void QoVeLatBoundsLoad(FILE* s, QoTVeLatBounds* b, QoErr& err) {
  err = 0;
  if (!s || !b) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoVeReadBlock(s, {"LATBOUNDS"}, [&](const std::string& w) {
    if (w == "FROMASCMINLAT") ReadDeg(s, b->from.ascMin);
    else if (w == "FROMASCMAXLAT") ReadDeg(s, b->from.ascMax);
    else if (w == "FROMDESCMINLAT") ReadDeg(s, b->from.descMin), b->from.sameBounds = 0;
    else if (w == "FROMDESCMAXLAT") ReadDeg(s, b->from.descMax), b->from.sameBounds = 0;
    else if (w == "FROMVALIDDIRECTION") ReadDir(s, b->from.direction);
    else if (w == "TOASCMINLAT") ReadDeg(s, b->to.ascMin), b->toSameAsFrom = 0;
    else if (w == "TOASCMAXLAT") ReadDeg(s, b->to.ascMax), b->toSameAsFrom = 0;
    else if (w == "TODESCMINLAT") ReadDeg(s, b->to.descMin), b->to.sameBounds = 0, b->toSameAsFrom = 0;
    else if (w == "TODESCMAXLAT") ReadDeg(s, b->to.descMax), b->to.sameBounds = 0, b->toSameAsFrom = 0;
    else if (w == "TOVALIDDIRECTION") ReadDir(s, b->to.direction), b->toSameAsFrom = 0;
  });
  if (b->from.sameBounds) {
    b->from.descMin = b->from.ascMin;
    b->from.descMax = b->from.ascMax;
  }
  if (b->toSameAsFrom) {
    b->to = b->from;
  } else if (b->to.sameBounds) {
    b->to.descMin = b->to.ascMin;
    b->to.descMax = b->to.ascMax;
  }
}

void QoVeLatBoundsSave(FILE* s, const QoTVeLatBounds* b, QoErr& err) {
  err = 0;
  if (!s || !b) {
    err = QO_VE_ERR_NULL;
    return;
  }
  // full precision: the degrees go back to the same radians
  auto half = [&](const QoTVeLatBoundsHalf& h, const char* who, const char* pad) {
    std::fprintf(s, "        %sValidDirection %s%s\n", who, pad, DirWord(h.direction));
    if (h.direction == 0 || h.direction == 2) {
      std::fprintf(s, "        %sAscMinLat      %s%.17g\n", who, pad, h.ascMin / kDeg);
      std::fprintf(s, "        %sAscMaxLat      %s%.17g\n", who, pad, h.ascMax / kDeg);
    }
    if (!h.sameBounds || h.direction == 1) {
      std::fprintf(s, "        %sDescMinLat      %s%.17g\n", who, pad, h.descMin / kDeg);
      std::fprintf(s, "        %sDescMaxLat      %s%.17g\n", who, pad, h.descMax / kDeg);
    }
  };
  half(b->from, "From", "");
  const QoTVeLatBoundsHalf& f = b->from;
  const QoTVeLatBoundsHalf& t = b->to;
  const bool same = f.direction == t.direction && f.ascMin == t.ascMin && f.ascMax == t.ascMax &&
                    f.descMin == t.descMin && f.descMax == t.descMax && f.sameBounds == t.sameBounds;
  if (!same) half(b->to, "To", "  ");
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
}

QoTList* QoVeBandIntervals(const double* times, const double* values, int32_t count,
                           double minimum, double maximum, QoTUtScalarFn fn, void* fnData,
                           QoErr& err) {
  err = 0;
  QoTList* out = NewList(err);
  if (!out || !times || !values || count < 1) return out;
  enum { Below, Inside, Above };
  auto where = [&](double v) { return v <= minimum ? Below : v >= maximum ? Above : Inside; };
  int state = where(values[0]);
  double opened = times[0];
  if (count >= 2) {
    // every sample gap may hold a crossing: room for all of them
    std::vector<double> minX(count), maxX(count);
    std::vector<int32_t> minD(count), maxD(count);
    int32_t nMin = 0, nMax = 0;
    QoErr ce = 0;
    QoUtOptimizeFindCrossings(times, values, count, 0, count - 1, count, fn, fnData, 3, &minimum,
                              0.1, 1e-8, &nMin, minX.data(), minD.data(), ce);
    if (ce) nMin = 0;
    ce = 0;
    QoUtOptimizeFindCrossings(times, values, count, 0, count - 1, count, fn, fnData, 3, &maximum,
                              0.1, 1e-8, &nMax, maxX.data(), maxD.data(), ce);
    if (ce) nMax = 0;
    int32_t i = 0, j = 0;
    while (i < nMin || j < nMax) {
      const bool takeMax = j < nMax && (i >= nMin || maxX[j] <= minX[i]);
      const double x = takeMax ? maxX[j++] : minX[i++];
      if (state == Inside) {
        Add(out, opened, x, err);
        state = takeMax ? Above : Below;
      } else {
        opened = x;
        state = Inside;
      }
    }
  }
  if (state == Inside) Add(out, opened, times[count - 1], err);
  return out;
}

QoTList* QoVeLatBoundsHalf(QoTVehicle* veh, const QoTVeLatBoundsHalf* half, QoErr& err) {
  err = 0;
  if (!veh || !half || veh->path.ephem.count < 1 || !veh->path.ephem.times) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoVeAccData", __LINE__, 0, e);
    return nullptr;
  }
  const QoTVeEphem& ep = veh->path.ephem;
  const int32_t n = ep.count;
  std::vector<double> lat(n), vz(n);
  for (int32_t i = 0; i < n; ++i) {
    double lla[3];
    QoErr e = 0;
    QoAsCb1PtCartToLLA(ep.cb, ep.positions + 3 * i, nullptr, lla, nullptr, e);
    lat[i] = lla[0];
    vz[i] = ep.velocities ? ep.velocities[3 * i + 2] : 0.0;
  }
  Probe latP{veh, 0}, vzP{veh, 1};
  const bool asc = half->direction == 0 || half->direction == 2;
  QoTList* band = QoVeBandIntervals(ep.times, lat.data(), n, asc ? half->ascMin : half->descMin,
                                    asc ? half->ascMax : half->descMax, ValueAt, &latP, err);
  if (half->direction == 2 && half->sameBounds) return band;
  QoTList* out = NewList(err);
  QoErr e = 0;
  if (half->direction == 0 || half->direction == 1) {
    QoTList* leg = half->direction == 0
                       ? QoVeBandIntervals(ep.times, vz.data(), n, 0.0, kHuge, ValueAt, &vzP, e)
                       : QoVeBandIntervals(ep.times, vz.data(), n, -kHuge, 0.0, ValueAt, &vzP, e);
    QoUtIntervalListIntersect(band, leg, out, e);
    Destroy(leg);
  } else {
    // separate descending bounds: the ascending legs with the ascending band, the rest with
    // the descending band
    QoTList* up = QoVeBandIntervals(ep.times, vz.data(), n, 0.0, kHuge, ValueAt, &vzP, e);
    QoTList* down = NewList(e);
    QoUtIntervalListComplement(up, ep.times[0], ep.times[n - 1], down, e);
    QoTList* dband = QoVeBandIntervals(ep.times, lat.data(), n, half->descMin, half->descMax,
                                       ValueAt, &latP, e);
    QoTList* a = NewList(e);
    QoTList* b = NewList(e);
    QoUtIntervalListIntersect(band, up, a, e);
    QoUtIntervalListIntersect(dband, down, b, e);
    QoUtIntervalListUnion(a, b, out, e);
    for (QoTList* l : {up, down, dband, a, b}) Destroy(l);
  }
  Destroy(band);
  return out;
}

QoTList* QoVeLatBoundsCompute(QoTVehicle* from, QoTVehicle* to, const QoTVeLatBounds* s,
                              QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_VE_ERR_NULL;
    return nullptr;
  }
  if (s->from.direction == 3 || s->to.direction == 3) return NewList(err);
  QoTList* a = QoVeLatBoundsHalf(from, &s->from, err);
  if (err) return nullptr;
  QoTList* b = QoVeLatBoundsHalf(to, &s->to, err);
  if (err) {
    Destroy(a);
    return nullptr;
  }
  QoTList* out = NewList(err);
  QoUtIntervalListIntersect(a, b, out, err);
  Destroy(a);
  Destroy(b);
  return out;
}
