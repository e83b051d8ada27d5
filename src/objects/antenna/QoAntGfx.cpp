// The antenna's display grid and its contour lines in pattern angles: the sampling of the
// gain on the grid, the contour levels by type (gain, EIRP, and the per-point tables of the
// flux-density and received-power types), joined into lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtContour.h"
#include "objects/antenna/QoAntFile.h"
#include "objects/antenna/QoAntenna.h"
#include "time/QoUtAnim.h"

namespace {

constexpr QoErr kErrGrid = 8;
constexpr double kJoin = 1e-6;

struct Seg {
  double x1, y1, x2, y2;  // x: second angle, y: first angle
};
struct Collect {
  std::vector<std::vector<Seg>>* levels;
};

void OnSegment(double x1, double y1, double x2, double y2, int32_t k, void* data, QoErr&) {
  auto* c = static_cast<Collect*>(data);
  (*c->levels)[size_t(k)].push_back({x1, y1, x2, y2});
}

bool Near(double ax, double ay, double bx, double by) {
  const double dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy < kJoin * kJoin;
}

// Joins segments end to end until no two lines touch.
std::vector<std::vector<std::pair<double, double>>> Join(const std::vector<Seg>& segs) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  for (const Seg& s : segs) lines.push_back({{s.x1, s.y1}, {s.x2, s.y2}});
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t a = 0; a < lines.size() && !joined; ++a)
      for (size_t b = a + 1; b < lines.size() && !joined; ++b) {
        auto& A = lines[a];
        auto& B = lines[b];
        if (Near(A.back().first, A.back().second, B.front().first, B.front().second)) {
          A.insert(A.end(), B.begin() + 1, B.end());
        } else if (Near(A.back().first, A.back().second, B.back().first, B.back().second)) {
          A.insert(A.end(), B.rbegin() + 1, B.rend());
        } else if (Near(A.front().first, A.front().second, B.back().first, B.back().second)) {
          A.insert(A.begin(), B.begin(), B.end() - 1);
        } else if (Near(A.front().first, A.front().second, B.front().first, B.front().second)) {
          A.insert(A.begin(), B.rbegin(), B.rend() - 1);
        } else {
          continue;
        }
        lines.erase(lines.begin() + long(b));
        joined = true;
      }
  }
  return lines;
}

}  // namespace

void QoAntGfxFreeLine(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTAntContourLine*>(p);
  if (!l) return;
  QoMMemFree(l->second, err);
  QoMMemFree(l->first, err);
  QoMMemFree(l, err);
}

void QoAntGfxFreeLevel(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTAntContourLevel*>(p);
  if (!l) return;
  if (l->lines) QoUtListDelete(l->lines, err);
  QoMMemFree(l, err);
}

void QoAntGfxFreePattern(QoTAntPatGrid* g, QoErr& err) { QoAntennaPatternReset(g, err); }

void QoAntGfxResetPattern(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) { QoAntennaPatternDefaultGrid(a, gfx, err); }

void QoAntGfxGenPattern(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) {
  err = 0;
  if (!gfx) return;
  if (!a || !a->type || !a->type->gain) return void(err = QO_ANT_ERR_NULL);
  QoTAntPatGrid* g = gfx->grid;
  if (!g || g->azCount < 2 || g->elCount < 2 || int64_t(g->azCount) * g->elCount > 10000000) return void(err = kErrGrid);
  QoErr e = 0;
  QoAntennaPatternReset(g, e);
  const int32_t I = g->azCount, J = g->elCount;
  g->az = static_cast<double*>(QoMMemAlloc(size_t(I), sizeof(double), err));
  g->el = static_cast<double*>(QoMMemAlloc(size_t(J), sizeof(double), err));
  g->gain = static_cast<double*>(QoMMemAlloc(size_t(I) * size_t(J), sizeof(double), err));
  if (!g->az || !g->el || !g->gain) {
    QoAntennaPatternReset(g, e);
    return;
  }
  const double da = (g->maxAz - g->minAz) / (I - 1), de = (g->maxEl - g->minEl) / (J - 1);
  for (int32_t i = 0; i < I; ++i) g->az[i] = g->minAz + i * da;
  for (int32_t j = 0; j < J; ++j) g->el[j] = g->minEl + j * de;
  const double t = QoUtAnimGetTime();
  for (int32_t i = 0; i < I; ++i)
    for (int32_t j = 0; j < J; ++j) {
      QoTAntPatQuery q{a->data, t, gfx->frequency, g->az[i], g->el[j], g->az[i], g->el[j], 0, 0};
      g->gain[size_t(i) * size_t(J) + size_t(j)] = a->type->gain(&q, e);
    }
  QoTAntPatQuery q{a->data, t, gfx->frequency, 0, 0, 0, 0, 0, 0};
  g->peak = a->type->gain(&q, e);
  err = 0;
}

void QoAntGfxComputeContours(QoTAntGfx* gfx, double offset, double* offsetTable, int32_t clear, QoErr& err) {
  err = 0;
  if (!gfx || !gfx->contourTypes || !gfx->grid || !gfx->grid->gain) return;
  QoErr e = 0;
  QoTAntContourType* type = nullptr;
  for (int32_t i = 1; i <= gfx->contourTypes->count && !type; ++i) {
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(i, gfx->contourTypes, e));
    if (t && t->kind == gfx->contourKind) type = t;
  }
  if (!type || !type->levels || type->levels->count == 0) return;
  QoTAntPatGrid& g = *gfx->grid;
  const int32_t I = g.azCount, J = g.elCount, nl = type->levels->count;
  double* field = g.gain;
  if (offsetTable) {
    for (size_t k = 0; k < size_t(I) * size_t(J); ++k) offsetTable[k] += g.gain[k];
    field = offsetTable;
  }
  std::vector<const double*> rows(static_cast<size_t>(I));
  for (int32_t i = 0; i < I; ++i) rows[size_t(i)] = field + size_t(i) * size_t(J);
  // the contour routine wants ascending levels; keep each level's place
  std::vector<std::pair<double, int32_t>> order;
  for (int32_t k = 0; k < nl; ++k) {
    auto* l = static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(k + 1, type->levels, e));
    if (!l->lines) l->lines = QoUtListCreate(QoAntGfxFreeLine, nullptr, QO_LIST_APPEND, e);
    else if (clear) QoUtListClear(l->lines, e);
    const double v = gfx->relative ? (g.peak - offset) + offset + l->value : offset + l->value;
    order.emplace_back(v, k);
  }
  std::sort(order.begin(), order.end());
  std::vector<double> z;
  for (const auto& o : order) z.push_back(o.first);
  std::vector<std::vector<Seg>> segs(static_cast<size_t>(nl));
  Collect c{&segs};
  QoUtContourGrid(rows.data(), 0, I - 1, 0, J - 1, g.el, g.az, nl, z.data(), OnSegment, &c, err);
  for (int32_t s = 0; s < nl; ++s) {
    auto* l = static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(order[size_t(s)].second + 1, type->levels, e));
    for (const auto& line : Join(segs[size_t(s)])) {
      auto* cl = QoMMemNew<QoTAntContourLine>(e);
      if (!cl) break;
      cl->n = static_cast<int32_t>(line.size());
      cl->second = static_cast<double*>(QoMMemAlloc(line.size(), sizeof(double), e));
      cl->first = static_cast<double*>(QoMMemAlloc(line.size(), sizeof(double), e));
      if (!cl->second || !cl->first) {
        QoAntGfxFreeLine(cl, e);
        break;
      }
      for (size_t p = 0; p < line.size(); ++p) {
        cl->second[p] = line[p].first;
        cl->first[p] = line[p].second;
      }
      QoUtListAddEntry(cl, l->lines, e);
    }
  }
}

QoWord QoAntGfxGenAntPatData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTAntGenRequest*>(arg);
  if (r && r->gfx) QoAntGfxGenPattern(r->antenna, r->gfx, err);
  return data;
}
