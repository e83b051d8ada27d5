// Drawing a sensor's projected pattern through the display list.
#include "objects/sensors/QoSnDraw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoFac.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

// Latitudes, longitudes and altitudes of the last piece drawn for the flat maps: kept between
// calls and grown to the largest piece seen, released while only globe views are open.
std::vector<double>& LatLonWork() {
  // One buffer is shared by all callers in this source, so its contents last only until the next
  // piece is converted.
  static std::vector<double> work;
  return work;
}

// M: body-fixed axes to the sensor's axes at the instant (the parent's turn included), with
// the second row negated for a left-handed parent; parentFixed: the parent's part alone.
// rot: the sensor-to-fixed rotation the projection takes.
void Rotation(const QoTSensor* sn, const QoTSnProjState* st, double* m, double* parentFixed,
              double* rot, QoErr& err) {
  // The rows of m are the sensor's axes written in body-fixed coordinates: elements 0 to 2 serve
  // as the up vector and 6 to 8 as the boresight. Negating the middle row for a left-handed parent
  // therefore leaves both of those alone.
  err = 0;
  double parent[9];
  QoAsQuatToMtx(&st->quat, parent, err);
  // An inertial quaternion needs the body's own turn at st->time applied first, fixed to inertial
  // and then inertial to parent. In frame 1 the quaternion starts from fixed axes already, and
  // turning it again would count the body's rotation twice.
  if (st->frame == 0) {
    double f[9];
    QoAsCbFixedToInertial(st->cb, st->time, f, err);
    if (err) return;
    QoUtMatMult(parent, f, parentFixed, err);
  } else {
    std::memcpy(parentFixed, parent, sizeof parent);
  }
  double own[9];
  QoAsQuatToMtx(&sn->orient.o.quat, own, err);
  QoUtMatMult(own, parentFixed, m, err);
  if (sn->orient.handedness == 0)
    for (int i = 3; i < 6; ++i) m[i] = -m[i];
  QoUtMatInvertRotation(m, rot, err);
}

// The direction and up vector of the instant, and a state that later users take as it stands.
void UpdateFromInstant(QoTSensor* sn, QoTSnProjState* st, const double* m,
                       const double* parentFixed) {
  // Failures here stay local: the footprint has been drawn by now, and the caller's err keeps the
  // result of the projection.
  QoErr e = 0;
  QoAsCbFixedToInertial1Pt(st->cb, m + 6, nullptr, st->time, sn->orient.direction, nullptr, e);
  QoAsCbFixedToInertial1Pt(st->cb, m, nullptr, st->time, sn->orient.upVector, nullptr, e);
  QoTAsQuat q;
  QoAsMtxToQuat(parentFixed, &q, e);
  // The quaternion and the frame flag must change together. With frame 1 set, a second projection
  // from the same state skips the inertial turn in Rotation.
  if (!e) {
    st->quat = q;
    st->frame = 1;
  }
}

// A new segment for the instant under the animation segment, opened, picked as the sensor,
// and entered in the persistence list.
int32_t OpenInstantSegment(QoTSensor* sn, double time) {
  // Answers 0 when there is no persistence list or no memory for the entry. Both are checked
  // before a segment is made, so a failure leaves no segment without an entry. On success the
  // segment is open and the caller must close it.
  QoTSnGfx* g = sn->gfx;
  QoErr e = 0;
  QoTList* list = QoSnPersistence(g);
  if (!list) return 0;
  auto* entry = QoMMemNew<QoTSnPersist>(e);
  if (!entry) return 0;
  const int32_t id = QoGxSegNewId();
  QoGxSegAddChild(g->animSeg, id);
  QoGxSegOpen(id);
  const QoTGxPickHandler handler{QoGxPickToObject, reinterpret_cast<QoWord>(sn)};
  QoGxSegSetPickHandler(id, &handler);
  entry->time = time;
  entry->seg = id;
  entry->visible = 1;
  QoUtListAddEntry(entry, list, e);
  return id;
}

// A pattern without a half angle function, or without data, counts as 0, so the hit test then
// looks along the boresight alone.
double HalfAngle(const QoTSensor* sn) {
  QoErr e = 0;
  const QoTSnPattern* p = sn->pattern;
  if (!p || !p->type || !p->type->halfAngle || !p->data) return 0.0;
  return p->type->halfAngle(p->data, e);
}

}  // namespace

// The points belong to this function from the call on, even when it fails: the early error exits
// free them, so the caller must not touch them again.
void QoSnKeepProjPiece(QoTSensor* sn, int32_t kind, int32_t count, double* points, QoErr& err) {
  err = 0;
  if (!sn || !sn->gfx) {
    QoMMemFree(points, err);
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnGfx* g = sn->gfx;
  if (!g->pieces) {
    g->pieces = QoUtListCreate(QoAsProjPolylineFree, nullptr, QO_LIST_APPEND, err);
    if (!g->pieces) {
      // The release uses its own error variable, because err already holds the reason the list
      // could not be made.
      QoErr e;
      QoMMemFree(points, e);
      return;
    }
  }
  auto* piece = QoMMemNew<QoTAsProjPolyline>(err);
  if (!piece) {
    QoErr e;
    QoMMemFree(points, e);
    return;
  }
  piece->count = count;
  piece->kind = kind;
  piece->points = points;
  QoUtListAddEntry(piece, g->pieces, err);
}

void QoSnDrawProjPiece(QoTAsCentBody* cb, const double* points, int32_t count, QoWord, QoErr& err) {
  err = 0;
  const int32_t kind = QoGxMapGetProjectionKind();
  std::vector<double>& work = LatLonWork();
  if (kind == 1) {
    // Swapping with an empty vector gives the memory back, which clear() would not do. Globe views
    // take the positions alone, so no central body is needed on this path.
    std::vector<double>().swap(work);
    if (count > 0) QoVeGfxAddPath(nullptr, points, count, kind);
    return;
  }
  if (count <= 0 || !points) return;
  if (!cb) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Three doubles are held for each point, so 100 points need 300. The buffer is not shrunk here,
  // and entries beyond the current count are left over from earlier pieces.
  if (work.size() < 3 * static_cast<size_t>(count)) work.resize(3 * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    QoAsCb1PtCartToLLASurface(cb, points + 3 * i, work.data() + 3 * i, err);
    // A point that cannot be converted drops the whole piece, since the path is added only after
    // the loop.
    if (err) return;
  }
  QoVeGfxAddPath(work.data(), points, count, kind);
}

void QoSnDrawProjPieces(QoTSensor* sn, QoTList* pieces, int32_t keep, QoErr& err) {
  err = 0;
  if (!pieces) return;
  QoErr e = 0;
  // The list is consumed even when the sensor is missing, so callers never delete it themselves.
  if (!sn) {
    QoUtListDelete(pieces, e);
    err = QO_SN_ERR_NULL;
    return;
  }
  for (int32_t i = 0; i < pieces->count; ++i) {
    auto* p = static_cast<QoTAsProjPolyline*>(pieces->entries[i]);
    // Pieces of other kinds are not drawn, but with keep they are still remembered below.
    if (p->kind == QO_AS_PROJ_FOOTPRINT || p->kind == QO_AS_PROJ_LIMB ||
        p->kind == QO_AS_PROJ_SPHERE) {
      QoGxSetLineColor(sn->attr.color);
      QoGxSetLineWidth(sn->attr.lineWidth);
      QoGxSetLineStyle(sn->attr.lineStyle);
      QoSnDrawProjPiece(sn->cb, p->points, p->count, 0, e);
    }
    if (keep) {
      QoSnKeepProjPiece(sn, p->kind, p->count, p->points, e);
      // The sensor's list owns the points now. Without this the deletion below would reach them a
      // second time.
      p->points = nullptr;
    }
  }
  QoUtListDelete(pieces, e);
}

void QoSnProjectOnBody(QoTSensor* sn, QoTSnProjState* st, QoWord, QoErr& err) {
  err = 0;
  if (!sn || !st || !st->cb || !sn->gfx || !sn->pattern || !sn->pattern->type) {
    err = QO_SN_ERR_NULL;
    return;
  }
  const double r2 = st->pos[0] * st->pos[0] + st->pos[1] * st->pos[1] + st->pos[2] * st->pos[2];
  // A position at the body's centre has no footprint and is not an error. Leaving here also keeps
  // the division by r2 below from meeting zero.
  if (r2 <= 0.0) return;
  // The radius is taken a hair short, so that a parent exactly on the surface does not count as
  // being inside the body. For a radius of 6378137 the difference is about 0.0006.
  const double radius = QoAsCbLclRadAtPos(st->cb, st->pos, err) * (1.0 - 1e-10);
  if (err) return;
  // The lift below works on this copy; the state's own position stays as the caller gave it. The
  // tolerance on the squares is about half as large in distance: for a radius of 6378137, a parent
  // within about 0.003 of it is raised by about 0.06.
  double pos[3] = {st->pos[0], st->pos[1], st->pos[2]};
  // a parent on the surface is lifted a little, so that its footprint starts above the body
  if (std::fabs(r2 - radius * radius) / r2 < 1e-9)
    for (double& x : pos) x *= 1.00000001;
  double m[9], parentFixed[9], rot[9];
  Rotation(sn, st, m, parentFixed, rot, err);
  if (err) return;
  QoErr e = 0;
  const int32_t mayHit = QoAsProjPatMayHitBody(st->cb, pos, m + 6, HalfAngle(sn), e);
  // A parent below the surface whose pattern may meet the body gets no footprint.
  if (mayHit && r2 < radius * radius) return;
  // Parts of the pattern that miss the body are wanted unless projDisplay is 2 and eboActive is
  // off.
  const int32_t offBody = sn->display.eboActive || sn->display.projDisplay != 2 ? 1 : 0;
  // This is decided before a segment is opened, so an instant with nothing to show adds no empty
  // segment or persistence entry. The state and the sensor's vectors then stay as they were.
  if ((!mayHit && !offBody) || sn->gfx->shown == 0) return;
  const int32_t seg = OpenInstantSegment(sn, st->time);
  if (!seg) return;
  const QoTSnPatternType* type = sn->pattern->type;
  QoTList* pieces = nullptr;
  QoAsProjPatProject(st->cb, pos, rot, sn->pattern->data, type->fov, sn->outlines, type->interp, 0,
                     0.0, mayHit, offBody, 1, &pieces, err);
  // Drawing reports into e, so an error from the projection survives in err while the segment is
  // still closed and the state updated.
  QoSnDrawProjPieces(sn, pieces, 1, e);
  QoGxSegClose(seg);
  UpdateFromInstant(sn, st, m, parentFixed);
}

void QoSnProjectAtRadii(QoTSensor* sn, QoTSnProjState* st, int32_t perInstant, QoErr& err) {
  err = 0;
  if (!sn || !st || !st->cb || !sn->gfx) {
    err = QO_SN_ERR_NULL;
    return;
  }
  double m[9], parentFixed[9], rot[9];
  Rotation(sn, st, m, parentFixed, rot, err);
  if (err) return;
  const QoTList* radii = sn->display.radii;
  if (sn->display.numPatterns > 0 && radii) {
    QoErr e = 0;
    for (int32_t i = 0; i < radii->count; ++i) {
      const double r = *static_cast<const double*>(radii->entries[i]);
      // With three radii, perInstant makes three segments and three persistence entries, while the
      // static case opens the same segment three times and collects all the rings in it.
      int32_t seg = sn->gfx->staticSeg;
      if (perInstant) {
        seg = OpenInstantSegment(sn, st->time);
        if (!seg) return;
      } else {
        QoGxSegOpen(seg);
      }
      QoTList* pieces = nullptr;
      QoAsProjPatProject(st->cb, st->pos, rot, nullptr, nullptr, sn->outlines, nullptr, 1, r, 0, 0,
                         1, &pieces, e);
      // The first projection error is kept for the caller, and the remaining radii are still
      // drawn.
      if (e && !err) err = e;
      // only the first sphere's pieces make the latitude/longitude list
      QoSnDrawProjPieces(sn, pieces, i == 0 ? 1 : 0, e);
      QoGxSegClose(seg);
    }
  }
  // This runs even when there are no radii. A static drawing belongs to no instant and leaves the
  // direction and up vector alone.
  if (perInstant) UpdateFromInstant(sn, st, m, parentFixed);
}

void QoSnProjectStatic(const char* path, QoTSensor* sn, QoWord, QoErr& err) {
  err = 0;
  if (!path || !sn) {
    err = QO_SN_ERR_NULL;
    return;
  }
  const QoTSnPointing* p = sn->orient.pointing;
  QoErr e = 0;
  // A sensor that does not qualify is left without an error. Whether the parent stands still is
  // not tested here, so the caller has to know it.
  if (!p || !p->method || p->method->flag != 0 || !sn->cb || sn->cb != QoAsCbGetDefault(e)) return;
  QoTSnProjState st{};
  // CBFToLocal starts from body-fixed axes, so the state is in frame 1 and its time of 0 plays no
  // part in the rotation.
  st.frame = 1;
  st.cb = sn->cb;
  const double t = 0.0;
  const auto* pos = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&t), err));
  if (err || !pos) {
    if (!err) err = QO_SN_ERR_NULL;
    return;
  }
  std::memcpy(st.pos, pos, sizeof st.pos);
  const auto* local =
      reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "CBFToLocal", 0, err));
  if (err || !local) {
    if (!err) err = QO_SN_ERR_NULL;
    return;
  }
  QoAsMtxToQuat(local, &st.quat, err);
  if (err) return;
  QoSnProjectAtRadii(sn, &st, 0, err);
}

QoWord QoSnGetBoreOnCb(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The answer points to this storage and the next successful call overwrites it, so a caller that
  // needs two points must copy the first.
  static double point[3];
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!arg || !sn) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  const auto* q =
      reinterpret_cast<const QoTAsQuat*>(ExecFirst(path, QO_LOCAL, "CBFToBodyQuat", arg, err));
  if (err || !q) return 0;
  double m[9];
  QoAsQuatToMtx(q, m, err);
  if (err) return 0;
  const auto* pos =
      reinterpret_cast<const double*>(ExecFirst(path, QO_UP, "ECFPosition", arg, err));
  if (err || !pos || !sn->cb) return 0;
  double nearPt[3], farPt[3], nearT = 0.0, farT = 0.0;
  const int32_t hit = QoAsCbIntersect(sn->cb, pos, m + 6, nearPt, farPt, &nearT, &farT, err);
  // A miss answers 0 with err still 0. So does a hit with nearT at or below 0.001: 0.0005 or a
  // negative value is no point ahead of the sensor.
  if (err || !hit || nearT <= 0.001) return 0;
  std::memcpy(point, nearPt, sizeof point);
  return reinterpret_cast<QoWord>(point);
}

namespace {
// The entries of the outer list are lists themselves, so deleting the outer list releases the
// point lists and, through them, each point.
void DeletePointList(void* list, QoErr& err) { QoUtListDelete(static_cast<QoTList*>(list), err); }
}  // namespace

QoWord QoSnPatternLatLonList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  // Having no kept pieces is an ordinary state: the answer is 0 without an error.
  if (!sn || !sn->gfx || !sn->gfx->pieces || sn->gfx->pieces->count == 0 || !sn->cb) return 0;
  QoTList* out = QoUtListCreate(DeletePointList, nullptr, QO_LIST_APPEND, err);
  if (!out) return 0;
  QoErr e = 0;
  const QoTList* pieces = sn->gfx->pieces;
  for (int32_t i = 0; i < pieces->count; ++i) {
    const auto* p = static_cast<const QoTAsProjPolyline*>(pieces->entries[i]);
    if ((p->kind != QO_AS_PROJ_FOOTPRINT && p->kind != QO_AS_PROJ_LIMB) || p->count < 1 ||
        !p->points)
      continue;
    QoTList* pts = QoUtListCreateSized(p->count, QoMMemFree, nullptr, QO_LIST_APPEND, err);
    if (!pts) break;
    // The point list joins the answer before it is filled, so when memory runs out part way the
    // points made so far still have an owner and the list is merely shorter.
    QoUtListAddEntry(pts, out, e);
    for (int32_t k = 0; k < p->count; ++k) {
      auto* lla = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
      if (!lla) break;
      QoAsCb1PtCartToLLA(sn->cb, p->points + 3 * k, nullptr, lla, nullptr, e);
      // Latitude and longitude go from radians to degrees, 0.5 becoming about 28.648; the altitude
      // in lla[2] stays as converted.
      lla[0] *= 180.0 / M_PI;
      lla[1] *= 180.0 / M_PI;
      QoUtListAddEntry(lla, pts, e);
    }
  }
  return reinterpret_cast<QoWord>(out);
}
