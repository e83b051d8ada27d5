/*
 * Turns a boundary list into a ring of vertices in a plane, tests points against that ring and
 * paints scattered values over its inside. Each vertex stores its own edge, from (u, v) to (nu,
 * nv), so the containment test needs only the ring and the bounds the build keeps with it. The
 * painter rescales the samples to the polygon, lists the nearest ones for each cell of a grid, and
 * then gives each pixel inside the polygon their weighted mean. The polygon must be built before
 * it is tested or painted.
 */
#include "math/QoUtPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"

namespace {

// Stops at null or at stop. With a null stop, a closed ring has to be cut open first, or the walk
// would come back to freed vertices. Errors go to a local so that the caller's code is not
// overwritten.
void FreeVertices(QoTUtPolyVertex* v, QoTUtPolyVertex* stop) {
  QoErr e = 0;
  while (v && v != stop) {
    QoTUtPolyVertex* next = v->next;
    QoMMemFree(v, e);
    v = next;
  }
}

// Only widens the bounds, so they must already hold a first point.
void Box(QoTUtPolygon* p, double u, double v) {
  p->umin = std::min(p->umin, u);
  p->umax = std::max(p->umax, u);
  p->vmin = std::min(p->vmin, v);
  p->vmax = std::max(p->vmax, v);
}

// Frees the cells and their pointer lists; the samples pointed to belong to the caller. It walks
// all nx * ny cells, so after a failed build it also visits cells that never got a list.
void FreeGrid(QoTUtIdwGrid& g) {
  QoErr e = 0;
  if (g.cells) {
    size_t cells = static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny);
    for (size_t i = 0; i < cells; ++i) QoMMemFree(g.cells[i].samples, e);
    QoMMemFree(g.cells, e);
  }
  g.cells = nullptr;
}

// k nearest samples (normalised square, ties to the earlier sample) of every cell.
bool BuildGrid(QoTUtIdwGrid& g, const double* samples, int32_t n, QoErr& err) {
  // For n = 100 and equal ranges: k = 32, m = 100 / 32 = 3, and 2 * floor(sqrt(3) + 0.5) = 4, so
  // the grid has 4 by 4 cells. The lower limit of 1 keeps at least one cell when the rounding
  // gives 0.
  g.k = std::min(n, 32);
  g.n = n;
  double a = g.xrange > 0 ? g.yrange / g.xrange : 1.0;
  if (!(a > 0)) a = 1.0;
  int32_t m = n / g.k;
  g.nx = std::max(1.0, 2.0 * std::floor(std::sqrt(m / a) + 0.5));
  g.ny = std::max(1.0, 2.0 * std::floor(std::sqrt(m * a) + 0.5));
  size_t nx = static_cast<size_t>(g.nx), ny = static_cast<size_t>(g.ny);
  g.cells = static_cast<QoTUtIdwCell*>(QoMMemAlloc(nx * ny, sizeof(QoTUtIdwCell), err));
  if (!g.cells) return false;
  std::vector<std::pair<double, int32_t>> d(static_cast<size_t>(n));
  for (size_t r = 0; r < ny; ++r)
    for (size_t c = 0; c < nx; ++c) {
      QoTUtIdwCell& cell = g.cells[r * nx + c];
      // Rows run along x and are counted by ny, columns run along y and are counted by nx.
      // QoUtIdwValueAt picks its cell the same way, so the two must change together.
      cell.x = (r + 0.5) * 100.0 / g.ny;
      cell.y = (c + 0.5) * 100.0 / g.nx;
      cell.samples = static_cast<const double**>(QoMMemAlloc(g.k, sizeof(double*), err));
      if (!cell.samples) return false;
      for (int32_t j = 0; j < n; ++j) {
        double dx = samples[3 * j] - cell.x, dy = samples[3 * j + 1] - cell.y;
        d[j] = {dx * dx + dy * dy, j};
      }
      std::partial_sort(d.begin(), d.begin() + g.k, d.end());
      // The lists point into the samples array, so it has to stay in place and unchanged while the
      // grid is in use.
      for (int32_t q = 0; q < g.k; ++q) cell.samples[q] = samples + 3 * d[q].second;
    }
  return true;
}

}  // namespace

void QoUtPolygonBuild(const QoTUtPointList* list, QoTUtPolygon* polygon, QoErr& err) {
  err = 0;
  if (!list || !list->points || list->count < 1) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (!polygon) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoTUtPolyVertex* first = polygon->first;
  // The stored count is read only when there is a ring; after QoUtPolygonFreeRing it still holds
  // the old number.
  int32_t existing = first ? polygon->count : 0;
  if (!first) {
    first = static_cast<QoTUtPolyVertex*>(QoMMemAlloc(1, sizeof(QoTUtPolyVertex), err));
    if (!first) {
      QoUtErrorPost(err, __FILE__, __LINE__);
      return;
    }
    existing = 1;
    polygon->first = first;
  }
  // the ring's vertices after the first, in order, for reuse
  QoTUtPolyVertex* spare = (existing > 1 && first->next != first) ? first->next : nullptr;
  int32_t spareLeft = existing - 1;

  const QoTUtBoundaryPoint* pts = list->points;
  QoTUtPolyVertex* cur = first;
  cur->u = pts[0].r * pts[0].cx;
  cur->v = pts[0].r * pts[0].cy;
  cur->nu = cur->u;
  cur->nv = cur->v;
  cur->prev = nullptr;
  bool hasEdge = false;
  int32_t count = 1;
  polygon->umin = polygon->umax = cur->u;
  polygon->vmin = polygon->vmax = cur->v;
  for (int32_t j = 1; j < list->count; ++j) {
    double u = pts[j].r * pts[j].cx, v = pts[j].r * pts[j].cy;
    // The last point placed is the end of the current edge or, before there is an edge, the first
    // vertex itself.
    double lu = hasEdge ? cur->nu : cur->u, lv = hasEdge ? cur->nv : cur->v;
    if (u == lu && v == lv) continue;  // repeated point
    Box(polygon, u, v);
    // The first edge goes into the first vertex, and each later point starts a new vertex where
    // the previous edge ended. The list A, B, C, A gives A-B, B-C and C-A, so count is 3. No
    // closing edge is added: the list must end on its first point for the outline to close.
    if (!hasEdge) {
      cur->nu = u;
      cur->nv = v;
      hasEdge = true;
      continue;
    }
    QoTUtPolyVertex* nxt = nullptr;
    if (spare && spareLeft > 0) {
      nxt = spare;
      // The old successor is taken now because the vertex's next is overwritten once the following
      // vertex is linked to it.
      spare = (spare->next != first) ? spare->next : nullptr;
      --spareLeft;
    } else {
      nxt = static_cast<QoTUtPolyVertex*>(QoMMemAlloc(1, sizeof(QoTUtPolyVertex), err));
      if (!nxt) {
        QoUtErrorPost(err, __FILE__, __LINE__);
        // Leaves the loop instead of returning, so that the shorter ring is still closed and
        // counted below.
        break;
      }
    }
    nxt->u = cur->nu;
    nxt->v = cur->nv;
    nxt->nu = u;
    nxt->nv = v;
    nxt->prev = cur;
    cur->next = nxt;
    cur = nxt;
    ++count;
  }
  // vertices of an earlier, longer ring that the new boundary does not need
  if (spare && spareLeft > 0) {
    QoTUtPolyVertex* v = spare;
    for (int32_t q = 0; q < spareLeft && v && v != first; ++q) {
      QoTUtPolyVertex* next = v->next;
      QoErr e = 0;
      QoMMemFree(v, e);
      v = next;
    }
  }
  cur->next = first;
  first->prev = cur;
  polygon->count = count;
}

// Returns 1 inside and 0 outside, and 0 as well for a null argument or an empty ring.
int32_t QoUtPolygonContains(const QoTUtPolygon* polygon, const double* point) {
  if (!polygon || !polygon->first || !point) return 0;
  double pu = point[0], pv = point[1];
  if (pu < polygon->umin || pu > polygon->umax || pv < polygon->vmin || pv > polygon->vmax)
    return 0;
  // Even-odd count along the ray from the point toward smaller u, which leaves
  // every polygon through the side of its bounding box.
  int32_t crossings = 0;
  const QoTUtPolyVertex* e = polygon->first;
  for (int32_t i = 0; i < polygon->count && e; ++i, e = e->next) {
    // An end exactly at pv counts as below, so a ray through a shared vertex is not counted twice
    // where the outline passes through. Level edges fail the test, which keeps the divisor below
    // from being zero. In a square from 0 to 4, the point (1, 2) has only the side at u = 0 to its
    // left: one crossing, inside.
    if ((e->v > pv) != (e->nv > pv)) {
      double uAt = e->u + (pv - e->v) * (e->nu - e->u) / (e->nv - e->v);
      if (uAt < pu) ++crossings;
    }
  }
  return crossings & 1;
}

void QoUtPolygonFreeRing(QoTUtPolygon* polygon, QoErr& err) {
  err = 0;
  if (!polygon || !polygon->first) return;
  QoTUtPolyVertex* first = polygon->first;
  // Without the cut, the walk would return to the first vertex after it was freed.
  if (first->prev) first->prev->next = nullptr;  // cut the ring open
  FreeVertices(first, nullptr);
  polygon->first = nullptr;
}

void QoUtPolygonFree(QoTUtPolygon* polygon, QoErr& err) {
  err = 0;
  if (!polygon) return;
  QoUtPolygonFreeRing(polygon, err);
  QoMMemFree(polygon, err);
}

// Releases the point array before the record that holds its address.
void QoUtPolygonPointsFree(QoTUtPointList* list, QoErr& err) {
  err = 0;
  if (!list) return;
  QoMMemFree(list->points, err);
  QoMMemFree(list, err);
}

void QoUtVecToPolar(const double* v, double* polar, QoErr& err) {
  err = 0;
  if (!v || !polar) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  QoErr e1 = 0, e2 = 0;
  polar[0] = QoUtSafeAcos(v[2], e1);
  double az = QoUtSafeAtan2(v[1], v[0], e2);
  // atan2 answers in -pi to pi; the vector (0, -1, 0) gives -pi/2 and becomes 3 pi/2.
  if (az < 0.0) az += 2.0 * M_PI;
  polar[1] = az;
  // Both angles are stored even when one call reports an error; the polar angle's error takes
  // precedence.
  err = e1 ? e1 : e2;
}

double QoUtIdwValueAt(const QoTUtIdwGrid* grid, double y, double x) {
  if (!grid || !grid->cells || grid->k < 1) return 0.0;
  double xn = grid->xrange != 0 ? (x - grid->xmin) / grid->xrange : 0.0;
  double yn = grid->yrange != 0 ? (y - grid->ymin) / grid->yrange : 0.0;
  int32_t nx = static_cast<int32_t>(grid->nx), ny = static_cast<int32_t>(grid->ny);
  // The clamp puts a point on the upper border, where xn = 1 gives row ny, into the last row, and
  // a point outside into the nearest border cell.
  int32_t r = std::clamp(static_cast<int32_t>(std::floor(grid->ny * xn)), 0, ny - 1);
  int32_t c = std::clamp(static_cast<int32_t>(std::floor(grid->nx * yn)), 0, nx - 1);
  const QoTUtIdwCell& cell = grid->cells[static_cast<size_t>(r) * nx + c];
  double num = 0.0, den = 0.0;
  for (int32_t j = 0; j < grid->k; ++j) {
    const double* s = cell.samples[j];
    double dx = s[0] - 100.0 * xn, dy = s[1] - 100.0 * yn;
    // The added 1 keeps the weight finite on top of a sample. Samples at distances 0 and 3 weigh 1
    // and 0.1, so values 1 and 0 give 1 / 1.1 = 0.91, not 1.
    double w = 1.0 / (dx * dx + dy * dy + 1.0);
    num += s[2] * w;
    den += w;
  }
  return num / den;
}

QoTUtRaster* QoUtPolygonRaster(const QoTUtPolygon* polygon, const double* window, double pixelSize,
                               int32_t n, double* samples, QoErr& err) {
  err = 0;
  if (!polygon || !polygon->first || !window || !samples || !(pixelSize > 0.0)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  if (n < 1) {
    err = QO_ERR_BAD_COUNT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  const double size = pixelSize * 1.5678896205707118e-07;
  const double du = polygon->umax - polygon->umin, dv = polygon->vmax - polygon->vmin;
  double lo = samples[2], hi = samples[2];
  for (int32_t j = 0; j < n; ++j) {
    lo = std::min(lo, samples[3 * j + 2]);
    hi = std::max(hi, samples[3 * j + 2]);
  }
  // Positions are scaled by the polygon's bounds, not by the spread of the samples, so samples
  // outside it fall outside 0..100. Equal values all become 0. The array stays rescaled even if a
  // later step fails.
  for (int32_t j = 0; j < n; ++j) {
    double* s = samples + 3 * j;
    s[0] = du != 0 ? (s[0] - polygon->umin) * 100.0 / du : 0.0;
    s[1] = dv != 0 ? (s[1] - polygon->vmin) * 100.0 / dv : 0.0;
    s[2] = hi > lo ? (s[2] - lo) / (hi - lo) : 0.0;
  }
  QoTUtIdwGrid grid{polygon->vmin, polygon->umin, dv, du, 0, 0, 0, 0, nullptr};
  if (!BuildGrid(grid, samples, n, err)) {
    QoUtErrorPost(err, __FILE__, __LINE__);
    FreeGrid(grid);
    return nullptr;
  }
  double umin = std::max(polygon->umin, window[0]), umax = std::min(polygon->umax, window[1]);
  double vmin = std::max(polygon->vmin, window[2]), vmax = std::min(polygon->vmax, window[3]);
  double rowsD = std::floor((umax - umin) / size), colsD = std::floor((vmax - vmin) / size);
  // Written so that a window missing the polygon (negative counts) and NaN both fail. The cap on
  // the product also keeps both counts within int32_t.
  if (!(rowsD >= 1 && colsD >= 1) || rowsD * colsD > 1e9) {
    err = QO_ERR_BAD_COUNT;
    QoUtErrorPost(err, __FILE__, __LINE__);
    FreeGrid(grid);
    return nullptr;
  }
  auto* raster = static_cast<QoTUtRaster*>(QoMMemAlloc(1, sizeof(QoTUtRaster), err));
  int32_t rows = static_cast<int32_t>(rowsD), cols = static_cast<int32_t>(colsD);
  uint8_t* data = raster
                      ? static_cast<uint8_t*>(QoMMemAlloc(static_cast<size_t>(rows) * cols, 1, err))
                      : nullptr;
  if (!raster || !data) {
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoErr e = 0;
    QoMMemFree(raster, e);
    FreeGrid(grid);
    return nullptr;
  }
  *raster = {umin, umax, vmin, vmax, rows, cols, QO_RASTER_KIND_VALUES, data};
  for (int32_t r = 0; r < rows; ++r) {
    // Row 0 lies at umax and u falls with the row, while v rises with the column. Half a pixel is
    // added to sample at pixel centres. Rounding down the counts leaves any partial pixel
    // unpainted at the umin and vmax sides.
    double u = umax - (r + 0.5) * size;
    for (int32_t c = 0; c < cols; ++c) {
      double pt[2] = {u, vmin + (c + 0.5) * size};
      // Pixels outside stay 0, which is also what the lowest value inside maps to. A value of 0.5
      // gives floor(0.5 + 127.5) = 128, and 1 gives 255.
      uint8_t px = 0;
      if (QoUtPolygonContains(polygon, pt))
        px = static_cast<uint8_t>(std::floor(0.5 + 255.0 * QoUtIdwValueAt(&grid, pt[1], pt[0])));
      data[static_cast<size_t>(r) * cols + c] = px;
    }
  }
  FreeGrid(grid);
  return raster;
}
