// The projection altitudes of a sensor on a place that does not move: the spheres on which
// its pattern is drawn, above the body's surface below the place.
#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnGfx.h"

namespace {

// Altitudes above the surface, ascending, from the display settings; the count may be
// lowered to 1 when the limits coincide.
void Altitudes(QoTSnDisplay& d, std::vector<double>& out) {
  out.clear();
  if (d.numPatterns <= 0) return;
  const double lo = d.minAlt, hi = d.maxAlt;
  if (lo == hi && d.numPatterns >= 2) d.numPatterns = 1;
  const int32_t n = d.numPatterns;
  if (n == 1) {
    if (lo == 0.0 && hi > 0.0)
      out.push_back(hi);
    else if (lo > 0.0 && hi == 0.0)
      out.push_back(lo);
    else if (lo > 0.0 && hi > 0.0)
      out.push_back(hi);
    return;
  }
  if (lo < 0.0 || hi < 0.0 || hi < lo) return;
  const double a = lo == 0.0 ? hi / n : lo;
  out.push_back(a);
  const double step = (hi - a) / (n - 1);
  for (int32_t k = 1; k <= n - 2 && a + k * step < hi; ++k) out.push_back(a + k * step);
  out.push_back(hi);
}

}  // namespace

QoWord QoSnProjectionAltitudes(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!sn || !path) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  QoTSnDisplay& d = sn->display;
  if (!d.parentStatic) return 0;
  QoErr e = 0;
  if (!d.radii) {
    d.radii = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
    if (!d.radii) return 0;
  }
  std::vector<double> alts;
  Altitudes(d, alts);
  double h0 = 0.0;
  if (!alts.empty()) {
    const double t = 0.0;
    const auto* pos = reinterpret_cast<const double*>(
        ExecFirst(path, QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
    if (e || !pos || !sn->cb) {
      alts.clear();
      err = e ? e : QO_SN_ERR_NULL;
    } else {
      const double lat = std::atan2(pos[2], std::hypot(pos[0], pos[1]));
      const double lon = std::atan2(pos[1], pos[0]);
      h0 = QoAsCbRadiusCentric(sn->cb, lat, lon, e);
    }
  }
  // The entries are kept and rewritten, so that redrawing with the same settings allocates
  // nothing; surplus entries are freed.
  QoTList* l = d.radii;
  const int32_t want = static_cast<int32_t>(alts.size());
  while (l->count > want) QoMMemFree(QoUtListRemoveNthEntry(l->count, l, e), e);
  for (int32_t i = l->count; i < want; ++i) {
    auto* r = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
    if (!r) return 0;
    QoUtListAddEntry(r, l, e);
  }
  // largest first
  for (int32_t i = 0; i < want; ++i) *static_cast<double*>(l->entries[i]) = h0 + alts[want - 1 - i];
  return 0;
}
