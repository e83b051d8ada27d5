// The antenna's display grid and its contour lines in pattern angles: the sampling of the
// gain on the grid, the contour levels by type (gain, EIRP, and the per-point tables of the
// flux-density and received-power types), joined into lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtContour.h"
#include "objects/antenna/QoAntErrors.h"
#include "objects/antenna/QoAntFile.h"
#include "objects/antenna/QoAntenna.h"
#include "time/QoUtAnim.h"

namespace {
// Turns an antenna's gain into contour lines and keeps the display settings in a text block.
// QoAntGfxGenPattern samples the gain on the grid, QoAntGfxComputeContours then cuts that field at
// each level of the active contour type and stores joined lines on the level. The sampling has to
// come first, since the contour step returns quietly while the grid has no gain. QoAntGfxSave and
// QoAntGfxLoad carry the settings, the levels and the grid limits, but neither samples nor lines,
// so both steps are run again after a load. Grid angles are radians in memory and degrees in the
// file.
constexpr double kJoin = 1e-6;

// One piece of a contour as the contour routine delivers it, with the ends in no promised order;
// Join therefore has to try both directions.
struct Seg {
  double x1, y1, x2, y2;  // x: second angle, y: first angle
};
struct Collect {
  std::vector<std::vector<Seg>>* levels;
};

// Callback of QoUtContourGrid. k is the place of the level in the ascending list handed to that
// routine, not its place in the contour type, so ComputeContours maps it back afterwards.
void OnSegment(double x1, double y1, double x2, double y2, int32_t k, void* data, QoErr&) {
  auto* c = static_cast<Collect*>(data);
  (*c->levels)[size_t(k)].push_back({x1, y1, x2, y2});
}

// Compares squared distances, which saves the root: two ends count as one point when they lie less
// than 1e-6 apart in grid angle. Exact equality would miss ends that were interpolated from two
// neighbouring cells and differ by rounding.
bool Near(double ax, double ay, double bx, double by) {
  const double dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy < kJoin * kJoin;
}

// Joins segments end to end until no two lines touch.
std::vector<std::vector<std::pair<double, double>>> Join(const std::vector<Seg>& segs) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  // Every segment starts as a line of two points; the loop below merges pairs until a full pass
  // finds none.
  for (const Seg& s : segs) lines.push_back({{s.x1, s.y1}, {s.x2, s.y2}});
  bool joined = true;
  while (joined) {
    joined = false;
    // The search stops at the first merge and starts over, because the merged line has a new end
    // that may touch a line already passed. The cost grows steeply with the number of segments.
    for (size_t a = 0; a < lines.size() && !joined; ++a)
      for (size_t b = a + 1; b < lines.size() && !joined; ++b) {
        auto& A = lines[a];
        auto& B = lines[b];
        // The four cases are the ways two ends can meet; B is reversed where its direction is
        // opposite, and the shared point is kept once. A = (0,0),(1,0) and B = (2,0),(1,0) meet
        // back to back, so B goes in reversed without its last point and A becomes
        // (0,0),(1,0),(2,0). A closed contour ends with its first point repeated.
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
        // b is greater than a, so the erase does not move line a. The references A and B must not
        // be used after it.
        lines.erase(lines.begin() + long(b));
        joined = true;
      }
  }
  return lines;
}

}  // namespace

// Also takes a half-built line: ComputeContours calls it when one of the two point arrays could
// not be allocated.
void QoAntGfxFreeLine(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTAntContourLine*>(p);
  if (!l) return;
  QoMMemFree(l->second, err);
  QoMMemFree(l->first, err);
  QoMMemFree(l, err);
}

void QoAntGfxFreeProjLine(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTAntProjLine*>(p);
  if (!l) return;
  QoMMemFree(l->points, err);
  QoMMemFree(l, err);
}

void QoAntGfxFreeLevel(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTAntContourLevel*>(p);
  if (!l) return;
  // The list exists only once contours have been computed for this level. It was created with
  // QoAntGfxFreeLine as its entry callback, so the lines are not freed one by one here.
  if (l->lines) QoUtListDelete(l->lines, err);
  QoMMemFree(l, err);
}

void QoAntGfxFreePattern(QoTAntPatGrid* g, QoErr& err) { QoAntennaPatternReset(g, err); }

void QoAntGfxResetPattern(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) {
  QoAntennaPatternDefaultGrid(a, gfx, err);
}

void QoAntGfxGenPattern(const QoTAntenna* a, QoTAntGfx* gfx, QoErr& err) {
  err = 0;
  if (!gfx) return;
  if (!a || !a->type || !a->type->gain) return void(err = QO_ANT_ERR_NULL);
  QoTAntPatGrid* g = gfx->grid;
  // At least two points are needed each way because the steps divide by count - 1. The product is
  // formed in 64 bits, so two large counts cannot overflow before the limit of ten million samples
  // is tested.
  if (!g || g->azCount < 2 || g->elCount < 2 || int64_t(g->azCount) * g->elCount > 10000000)
    return void(err = QO_ANT_ERR_GFX_GRID);
  QoErr e = 0;
  // Drops the samples of an earlier run before new arrays replace them. The counts and limits are
  // read after this call, so the reset has to leave them alone.
  QoAntennaPatternReset(g, e);
  const int32_t I = g->azCount, J = g->elCount;
  g->az = static_cast<double*>(QoMMemAlloc(size_t(I), sizeof(double), err));
  g->el = static_cast<double*>(QoMMemAlloc(size_t(J), sizeof(double), err));
  g->gain = static_cast<double*>(QoMMemAlloc(size_t(I) * size_t(J), sizeof(double), err));
  // One failed allocation gives up all three arrays, so that the grid is never left partly filled;
  // err keeps what the allocator reported.
  if (!g->az || !g->el || !g->gain) {
    QoAntennaPatternReset(g, e);
    return;
  }
  // Both limits are sample points: 3 points from 0 to 10 degrees give a step of 5 and samples at
  // 0, 5 and 10.
  const double da = (g->maxAz - g->minAz) / (I - 1), de = (g->maxEl - g->minEl) / (J - 1);
  for (int32_t i = 0; i < I; ++i) g->az[i] = g->minAz + i * da;
  for (int32_t j = 0; j < J; ++j) g->el[j] = g->minEl + j * de;
  // The time is read once, so all samples show the pattern of the same instant even if the
  // animation moves on.
  const double t = QoUtAnimGetTime();
  for (int32_t i = 0; i < I; ++i)
    for (int32_t j = 0; j < J; ++j) {
      QoTAntPatQuery q{a->data, t, gfx->frequency, g->az[i], g->el[j], g->az[i], g->el[j], 0, 0};
      // Samples are stored row by row with the second angle running fastest: with 30 points in
      // that direction, i = 2 and j = 5 land at 65. ComputeContours builds its row pointers on
      // this layout.
      g->gain[size_t(i) * size_t(J) + size_t(j)] = a->type->gain(&q, e);
    }
  QoTAntPatQuery q{a->data, t, gfx->frequency, 0, 0, 0, 0, 0, 0};
  // The peak is the gain at zero angles, not the largest sample; relative contour levels are
  // counted from it.
  g->peak = a->type->gain(&q, e);
  // Errors of single samples went to e and are dropped. Such a sample keeps whatever the gain
  // function returned, and the pattern as a whole counts as done.
  err = 0;
}

// offset moves the absolute levels, while offsetTable, if given, holds one value per sample in the
// layout of the gain. With clear at 0 the new lines are added to those already stored.
void QoAntGfxComputeContours(QoTAntGfx* gfx, double offset, double* offsetTable, int32_t clear,
                             QoErr& err) {
  err = 0;
  if (!gfx || !gfx->contourTypes || !gfx->grid || !gfx->grid->gain) return;
  QoErr e = 0;
  QoTAntContourType* type = nullptr;
  // List entries are numbered from 1. The first type of the active kind is taken.
  for (int32_t i = 1; i <= gfx->contourTypes->count && !type; ++i) {
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(i, gfx->contourTypes, e));
    if (t && t->kind == gfx->contourKind) type = t;
  }
  if (!type || !type->levels || type->levels->count == 0) return;
  QoTAntPatGrid& g = *gfx->grid;
  const int32_t I = g.azCount, J = g.elCount, nl = type->levels->count;
  double* field = g.gain;
  if (offsetTable) {
    // The gain is added into the caller's own table, so the table must be filled afresh before
    // each call; otherwise the gain would be counted twice.
    for (size_t k = 0; k < size_t(I) * size_t(J); ++k) offsetTable[k] += g.gain[k];
    field = offsetTable;
  }
  std::vector<const double*> rows(static_cast<size_t>(I));
  for (int32_t i = 0; i < I; ++i) rows[size_t(i)] = field + size_t(i) * size_t(J);
  // the contour routine wants ascending levels; keep each level's place
  std::vector<std::pair<double, int32_t>> order;
  for (int32_t k = 0; k < nl; ++k) {
    auto* l = static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(k + 1, type->levels, e));
    if (!l->lines)
      l->lines = QoUtListCreate(QoAntGfxFreeLine, nullptr, QO_LIST_APPEND, e);
    else if (clear)
      QoUtListClear(l->lines, e);
    // The field stays as it is and the level moves: an absolute value of 50 with an offset of -10
    // is drawn where the field is 40. For a relative level the offset cancels out, so a peak of 40
    // and a value of -3 give 37.
    const double v = gfx->relative ? (g.peak - offset) + offset + l->value : offset + l->value;
    order.emplace_back(v, k);
  }
  // Levels of -3, -10 and -1 become (-10, 1), (-3, 0), (-1, 2), so the first set of segments
  // belongs to the second list entry. Equal values keep their list order through the second member
  // of the pair.
  std::sort(order.begin(), order.end());
  std::vector<double> z;
  for (const auto& o : order) z.push_back(o.first);
  std::vector<std::vector<Seg>> segs(static_cast<size_t>(nl));
  Collect c{&segs};
  // The second angle is passed as the x axis and the first as y, which is why the points are
  // swapped back when they are copied into the line below.
  QoUtContourGrid(rows.data(), 0, I - 1, 0, J - 1, g.el, g.az, nl, z.data(), OnSegment, &c, err);
  for (int32_t s = 0; s < nl; ++s) {
    auto* l = static_cast<QoTAntContourLevel*>(
        QoUtListGetNthEntry(order[size_t(s)].second + 1, type->levels, e));
    for (const auto& line : Join(segs[size_t(s)])) {
      auto* cl = QoMMemNew<QoTAntContourLine>(e);
      // Lack of memory ends the lines of this level only; the next level is still tried.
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

// The request travels in arg, and data is handed back unchanged. A request without graphics is
// ignored, while one without an antenna gets its error from QoAntGfxGenPattern.
QoWord QoAntGfxGenAntPatData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTAntGenRequest*>(arg);
  if (r && r->gfx) QoAntGfxGenPattern(r->antenna, r->gfx, err);
  return data;
}

// ---- the Graphics block

namespace {

constexpr double kDegG = 0.017453292519943295;
constexpr int32_t kMaxTypes = 16, kMaxLevels = 1000;

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

// Numbers are written so that they read back exactly.
void Num(FILE* s, const char* fmt, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::fprintf(s, fmt, buf);
}

// A word other than ON or OFF is consumed and leaves the field as it was; only the end of the
// stream gives false.
bool OnWord(FILE* s, int32_t& field) {
  std::string w;
  if (!QoDbNextWord(s, w)) return false;
  const std::string u = QoDbUpper(w);
  if (u == "ON")
    field = 1;
  else if (u == "OFF")
    field = 0;
  return true;
}

bool IntOf(FILE* s, const std::string& key, int32_t& v) {
  double x = 0;
  // Takes whole numbers only: 2.5, NaN and infinity are turned down and v stays unchanged. The
  // limit of 1e9 keeps the cast within 32 bits.
  if (!QoDbReadNumber(s, key, x) || x != std::floor(x) || std::fabs(x) > 1e9) return false;
  v = static_cast<int32_t>(x);
  return true;
}

// Reads to "END <anything>"; false at the end of the stream.
QoWord LevelSection(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* l = reinterpret_cast<QoTAntContourLevel*>(data);
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    double v = 0;
    if (u == "END") {
      QoDbNextWord(s, w);
      break;
    }
    // A number that cannot be read falls through the other tests, none of which match, so the
    // level keeps its former value.
    if (u == "VALUE" && QoDbReadNumber(s, u, v))
      l->value = v;
    else if (u == "COLOR")
      IntOf(s, u, l->color);
    else if (u == "LINESTYLE")
      IntOf(s, u, l->lineStyle);
    else if (u == "LINEWIDTH" && QoDbReadNumber(s, u, v))
      l->lineWidth = v;
    else if (u == "NUMBERED")
      OnWord(s, l->shown);
  }
  return 0;
}

// One section named `name` read by `handler` into data.
bool Section(FILE* s, const char* name, QoTKeywordHandler handler, QoWord data) {
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (!table) return false;
  QoDbParserAddKeyword(table, name, handler, data, e);
  // The parser's verdict has its own variable, because deleting the table afterwards writes to e.
  QoErr pe = 0;
  QoDbParserParse(s, table, nullptr, pe);
  QoDbParserDelete(table, e);
  return !pe;
}

QoWord TypeSection(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* t = reinterpret_cast<QoTAntContourType*>(data);
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      QoDbNextWord(s, w);
      break;
    }
    int32_t n = 0;
    if (u == "TYPE")
      IntOf(s, u, t->kind);
    else if (u == "NUMCONTOURLEVELS" && IntOf(s, u, n) && n >= 1 && n <= kMaxLevels) {
      QoErr e = 0;
      QoUtListClear(t->levels, e);
      for (int32_t k = 0; k < n; ++k) {
        auto* l = QoMMemNew<QoTAntContourLevel>(e);
        if (!l) break;
        // Gives a level a usable width when its block has no LineWidth.
        l->lineWidth = 1.0;
        if (!Section(s, "ContourLevel", LevelSection, reinterpret_cast<QoWord>(l))) {
          QoAntGfxFreeLevel(l, e);
          break;  // fewer levels than announced: those read stay
        }
        // From here the list owns the level; until then a failure has to free it in this function.
        QoUtListAddEntry(l, t->levels, e);
      }
    }
  }
  return 0;
}

void LoadPattern(FILE* s, QoTAntGfx* g) {
  QoErr e = 0;
  if (!g->grid) g->grid = QoMMemNew<QoTAntPatGrid>(e);
  if (!g->grid) return;
  // Samples taken with the old counts would not fit the counts read below.
  QoAntennaPatternReset(g->grid, e);
  QoTAntPatGrid& p = *g->grid;
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    double v = 0;
    if (u == "END") {
      // Only END with the name of this block stops the loop; an END with another name is passed
      // over.
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "PATTERN") break;
      continue;
    }
    // The counts are stored without a range test here; QoAntGfxGenPattern checks them before it
    // allocates.
    if (u == "NUMAZPOINTS")
      IntOf(s, u, p.azCount);
    else if (u == "NUMELPOINTS")
      IntOf(s, u, p.elCount);
    else if (u == "MINAZIMUTH" && QoDbReadNumber(s, u, v))
      p.minAz = v * kDegG;
    else if (u == "MAXAZIMUTH" && QoDbReadNumber(s, u, v))
      p.maxAz = v * kDegG;
    else if (u == "MINELEVATION" && QoDbReadNumber(s, u, v))
      p.minEl = v * kDegG;
    else if (u == "MAXELEVATION" && QoDbReadNumber(s, u, v))
      p.maxEl = v * kDegG;
  }
}

}  // namespace

void QoAntGfxSave(FILE* s, const QoTAntGfx* g, QoErr& err) {
  err = 0;
  if (!s || !g) {
    err = QO_ANT_ERR_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoErr e = 0;
  std::fprintf(s, "\nBEGIN Graphics\n\n");
  std::fprintf(s, "\tShowContours      %s\n", OnOff(g->showContours));
  std::fprintf(s, "\tActiveContourType %d\n", g->contourKind);
  const int32_t nt = QoUtListNumEntries(g->contourTypes, e);
  // The counts are written ahead of their blocks because the loader uses them to know how many
  // blocks to read.
  std::fprintf(s, "\tNumContourTypes   %d\n", nt);
  for (int32_t i = 1; i <= nt; ++i) {
    auto* t = static_cast<const QoTAntContourType*>(QoUtListGetNthEntry(i, g->contourTypes, e));
    std::fprintf(s, "\nBEGIN ContourType\n\n");
    std::fprintf(s, "\tType              %d\n", t->kind);
    const int32_t nl = QoUtListNumEntries(t->levels, e);
    std::fprintf(s, "\tNumContourLevels  %d\n", nl);
    for (int32_t k = 1; k <= nl; ++k) {
      auto* l = static_cast<const QoTAntContourLevel*>(QoUtListGetNthEntry(k, t->levels, e));
      std::fprintf(s, "\n\tBEGIN ContourLevel\n\n");
      Num(s, "\t\tValue            %s\n", l->value);
      std::fprintf(s, "\t\tColor            %d\n", l->color);
      std::fprintf(s, "\t\tLineStyle        %d\n", l->lineStyle);
      Num(s, "\t\tLineWidth        %s\n", l->lineWidth);
      std::fprintf(s, "\t\tNumbered         %s\n", OnOff(l->shown));
      std::fprintf(s, "\n\tEND ContourLevel\n");
    }
    std::fprintf(s, "\nEND ContourType\n");
  }
  std::fprintf(s, "\tRelative          %s\n", OnOff(g->relative));
  Num(s, "\tGfxFrequency      %s\n", g->frequency);
  std::fprintf(s, "\tShowBoresight     %s\n", OnOff(g->showBoresight));
  std::fprintf(s, "\tBoresightMarker   %d\n", g->boresightMarker);
  std::fprintf(s, "\tBoresightColor    %d\n\n", g->boresightColor);
  if (const QoTAntPatGrid* p = g->grid) {
    std::fprintf(s, "\tBEGIN Pattern\n\n");
    std::fprintf(s, "\t\tNumAzPoints    %d\n", p->azCount);
    std::fprintf(s, "\t\tNumElPoints    %d\n", p->elCount);
    Num(s, "\t\tMinAzimuth     %s\n", p->minAz / kDegG);
    Num(s, "\t\tMaxAzimuth     %s\n", p->maxAz / kDegG);
    Num(s, "\t\tMinElevation   %s\n", p->minEl / kDegG);
    Num(s, "\t\tMaxElevation   %s\n", p->maxEl / kDegG);
    std::fprintf(s, "\n\tEND Pattern\n\n");
  }
  std::fprintf(s, "\nEND Graphics\n");
}

QoWord QoAntGfxLoad(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTAntGfx*>(data);
  if (!s || !g) {
    err = QO_ANT_ERR_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  QoErr e = 0;
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    double v = 0;
    int32_t n = 0;
    if (u == "END") {
      if (!QoDbNextWord(s, w) || QoDbUpper(w) == "GRAPHICS") break;
      continue;
    }
    if (u == "BEGIN") {
      // Other nested blocks are not skipped as a whole: only the word after BEGIN is consumed, and
      // their contents pass through this loop.
      if (QoDbNextWord(s, w) && QoDbUpper(w) == "PATTERN") LoadPattern(s, g);
      continue;
    }
    if (u == "SHOWCONTOURS")
      OnWord(s, g->showContours);
    else if (u == "ACTIVECONTOURTYPE")
      IntOf(s, u, g->contourKind);
    else if (u == "NUMCONTOURTYPES" && IntOf(s, u, n) && n > 0 && n <= kMaxTypes) {
      // The types in the file replace the existing ones rather than adding to them. If a block
      // fails, the types read before it stay and the rest are not attempted.
      if (g->contourTypes) QoUtListDelete(g->contourTypes, e);
      g->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
      for (int32_t i = 0; i < n && g->contourTypes; ++i) {
        QoTAntContourType* t = QoAntennaContourTypeNew(0, e);
        if (!t) break;
        if (!Section(s, "ContourType", TypeSection, reinterpret_cast<QoWord>(t))) {
          QoAntennaContourTypeFree(t, e);
          break;
        }
        QoUtListAddEntry(t, g->contourTypes, e);
      }
    } else if (u == "RELATIVE")
      OnWord(s, g->relative);
    else if (u == "GFXFREQUENCY" && QoDbReadNumber(s, u, v))
      g->frequency = v;
    else if (u == "SHOWBORESIGHT")
      OnWord(s, g->showBoresight);
    else if (u == "BORESIGHTMARKER")
      IntOf(s, u, g->boresightMarker);
    else if (u == "BORESIGHTCOLOR")
      IntOf(s, u, g->boresightColor);
  }
  return 0;
}
