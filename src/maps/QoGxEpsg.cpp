/*
 * Finds a projected system by following its codes through four tables: the system names a
 * geographic system and a projection, and the geographic system names an ellipsoid. A break
 * anywhere in that chain gives null before a record is allocated.
 */
#include "maps/QoGxEpsg.h"

#include "core/QoMMem.h"

namespace {

struct QoTGxEpsgPcsRow {
  int32_t code, gcs, proj;
};
struct QoTGxEpsgGcsRow {
  int32_t code, ellipsoid, primeMeridian;
};
struct QoTGxEpsgEllRow {
  int32_t code;
  double a, b, invF;
};
struct QoTGxEpsgProjRow {
  int32_t code, zero;
  double centralMeridian, latOrigin, scale, falseEasting, falseNorthing;
};

#include "maps/QoGxEpsgTables.inc"

// Tables end with a row of code 0; the first row with the code wins.
template <class R, size_t N>
const R* Find(const R (&table)[N], int32_t code) {
  if (code == 0) return nullptr;
  for (const R& r : table) {
    if (r.code == 0) break;
    if (r.code == code) return &r;
  }
  return nullptr;
}

}  // namespace

QoTGxEpsgPcs* QoGxEpsgLookupPcs(int32_t code) {
  const QoTGxEpsgPcsRow* pcs = Find(kPcs, code);
  const QoTGxEpsgGcsRow* gcs = pcs ? Find(kGcs, pcs->gcs) : nullptr;
  const QoTGxEpsgEllRow* ell = gcs ? Find(kEll, gcs->ellipsoid) : nullptr;
  const QoTGxEpsgProjRow* proj = pcs ? Find(kProj, pcs->proj) : nullptr;
  if (!ell || !proj) return nullptr;
  QoErr e;
  auto* r = QoMMemNew<QoTGxEpsgPcs>(e);
  if (!r) return nullptr;
  r->pcsCode = code, r->gcsCode = pcs->gcs, r->ellipsoidCode = gcs->ellipsoid;
  r->a = ell->a, r->b = ell->b;
  // A table row with b 0 gives its shape by the inverse flattening instead, and then r->b stays 0
  // as well. With invF 300, f is 0.0033333 and e2 is 0.0066667 - 0.0000111 = 0.0066556.
  if (ell->b == 0.0) {
    double f = 1.0 / ell->invF;
    r->e2 = 2 * f - f * f;
  } else {
    r->e2 = 1.0 - ell->b * ell->b / (ell->a * ell->a);
  }
  r->projCode = pcs->proj;
  r->centralMeridian = proj->centralMeridian, r->latOrigin = proj->latOrigin,
  r->scale = proj->scale;
  r->falseEasting = proj->falseEasting, r->falseNorthing = proj->falseNorthing;
  return r;
}
