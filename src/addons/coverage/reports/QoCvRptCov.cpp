// Coverage over time, per pass of the selected region, per access of the selected point and
// per asset: PercentCov, RegionCov, RegionByPass, PointCov and CoverageByAsset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "addons/coverage/reports/QoCvRpt.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "platform/PxCluster.h"
#include "platform/PxWorkers.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qocvrpt::Column;
using qoivrpt::Def;

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kAssetStep = 60.0;

constexpr Def kCovDefs[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Percent Coverage", "% Coverage", 0, 7, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Area Coverage", nullptr, 0, 7, QO_RP_REAL, 12, 0},
    {"Percent Accum Coverage", "% Accum Coverage", 0, 0, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Accum Area Coverage", nullptr, 0, 0, QO_RP_REAL, 12, 0},
};
constexpr Def kPassDefs[] = {
    {"Access Number", "Access", 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 16},
    {"Access Start", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 48},
    {"Access End", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 80},
    {"Duration", nullptr, 0, 15, QO_RP_REAL, qoivrpt::kDuration, 16},
    {"Asset Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
    {"Asset Full Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
    {"Percent Coverage", "% Coverage", 0, 7, QO_RP_REAL, qoivrpt::kNone, 16},
    {"Area Coverage", nullptr, 0, 7, QO_RP_REAL, 12, 16},
    {"Percent Accum Coverage", "% Accum Coverage", 0, 0, QO_RP_REAL, qoivrpt::kNone, 16},
    {"Accum Area Coverage", nullptr, 0, 0, QO_RP_REAL, 12, 16},
};
constexpr Def kAssetDefs[] = {
    {"Asset Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
    {"Minimum % Coverage", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 16},
    {"Maximum % Coverage", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 16},
    {"Average % Coverage", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 16},
    {"Accumulated % Coverage", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 16},
};

QoTCvDefinition* Cv(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

double Percent(double area, double reference) {
  return reference > 0 ? 100.0 * area / reference : 0.0;
}

// The covered areas of every sample time: inst[k] sums the points some access holds at t[k],
// accum[k] those whose first access starts at or before t[k]. Each point's accesses are read
// into the runs of samples they hold; every sum adds the points' areas in the walk's order, so
// that it is that of a walk of the grid per sample whatever the number of threads or processes.
// On one thread each point's runs are added as they are read. On several, the workers read
// blocks of points into their runs, and then each takes a slice of the samples and adds every
// block over it. The processes of a spread run each read their share of the points and then
// each other's runs, and each adds the points over its share of the samples and then reads the
// others' sums.
struct PointRuns {
  std::vector<uint32_t> runs;     // [from, to) sample indices, every point's in turn
  std::vector<uint32_t> begin;    // a point's first run; one past the last point at the end
  std::vector<uint32_t> firstIn;  // the first sample its first access holds (n: none)
};

// Calls onRun(from, to) for each run of the samples t[0, n) the point's accesses hold (when
// `inst`); answers the first sample its first access holds (n: none).
template <class OnRun>
uint32_t SweepPoint(const QoTCvPoint* p, const double* t, size_t n, bool inst, const OnRun& onRun) {
  const QoTList* list = QoCvPointAccesses(p);
  if (!list || list->count == 0) return static_cast<uint32_t>(n);
  const double* end = t + n;
  const double first = static_cast<const QoTUtInterval*>(list->entries[0])->start;
  const auto firstIn = static_cast<uint32_t>(std::lower_bound(t, end, first) - t);
  if (!inst) return firstIn;
  // the accesses are sorted by start: a sample before one access's start is before every later
  // one's
  size_t next = 0;
  for (int32_t i = 0; i < list->count && next < n; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    size_t k = static_cast<size_t>(std::lower_bound(t + next, end, iv->start) - t);
    const size_t from = k;
    k = static_cast<size_t>(std::upper_bound(t + k, end, iv->stop) - t);
    if (k > from) onRun(static_cast<uint32_t>(from), static_cast<uint32_t>(k));
    next = k;
  }
  return firstIn;
}

void ReadRuns(const QoTCvPoint* p, const double* t, size_t n, bool inst, PointRuns& out) {
  out.begin.push_back(static_cast<uint32_t>(out.runs.size()));
  out.firstIn.push_back(SweepPoint(p, t, n, inst, [&out](uint32_t from, uint32_t to) {
    out.runs.insert(out.runs.end(), {from, to});
  }));
}

// The runs of the points [first, first + the number of firstIn) of the walk.
struct Piece {
  size_t first = 0;
  PointRuns runs;
};

// The runs of points[pc.first, end) read into the piece.
void ReadPiece(const std::vector<QoTCvPoint*>& points, size_t end, const double* t, size_t n,
               bool inst, Piece& pc) {
  for (size_t i = pc.first; i < end; ++i) ReadRuns(points[i], t, n, inst, pc.runs);
  pc.runs.begin.push_back(static_cast<uint32_t>(pc.runs.runs.size()));
}

void PutCount(std::vector<uint8_t>& out, uint64_t v) { QoCvPutCount(out, v); }

bool GetCount(const uint8_t*& at, const uint8_t* end, uint64_t most, uint64_t& v) {
  uint64_t x = 0;
  if (!QoCvGetCount(at, end, x) || x > most) return false;
  v = x;
  return true;
}

// A piece as bytes: its number of points and of bytes, then each point's first sample, its
// number of runs and each run's start after the stop before and its length, every number in
// 7 bits a byte.
void PackPiece(const Piece& pc, std::vector<uint8_t>& out) {
  const PointRuns& r = pc.runs;
  std::vector<uint8_t> body;
  for (size_t i = 0; i < r.firstIn.size(); ++i) {
    PutCount(body, r.firstIn[i]);
    PutCount(body, (r.begin[i + 1] - r.begin[i]) / 2);
    uint32_t stop = 0;
    for (uint32_t j = r.begin[i]; j < r.begin[i + 1]; j += 2) {
      PutCount(body, r.runs[j] - stop);
      PutCount(body, r.runs[j + 1] - r.runs[j]);
      stop = r.runs[j + 1];
    }
  }
  PutCount(out, r.firstIn.size());
  PutCount(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

// A piece's points from another process, each sample below n.
bool UnpackPiece(const uint8_t* at, const uint8_t* end, size_t count, size_t n, Piece& pc,
                 std::string& why) {
  PointRuns& r = pc.runs;
  r.firstIn.reserve(count);
  r.begin.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    uint64_t firstIn = 0, runs = 0;
    if (!GetCount(at, end, n, firstIn) || !GetCount(at, end, n, runs)) {
      why = "point " + std::to_string(pc.first + i) + " is cut short or out of the samples";
      return false;
    }
    r.firstIn.push_back(static_cast<uint32_t>(firstIn));
    r.begin.push_back(static_cast<uint32_t>(r.runs.size()));
    uint64_t stop = 0;
    for (uint64_t j = 0; j < runs; ++j) {
      uint64_t gap = 0, length = 0;
      if (!GetCount(at, end, n - stop, gap) || !GetCount(at, end, n - stop - gap, length) ||
          length == 0) {
        why = "a run of point " + std::to_string(pc.first + i) +
              " is cut short or out of the samples";
        return false;
      }
      r.runs.push_back(static_cast<uint32_t>(stop + gap));
      r.runs.push_back(static_cast<uint32_t>(stop + gap + length));
      stop += gap + length;
    }
  }
  r.begin.push_back(static_cast<uint32_t>(r.runs.size()));
  if (at != end) {
    why = "bytes are left after the last point of a piece";
    return false;
  }
  return true;
}

// Another process's block of the points [begin, end): its pieces, read on the workers.
bool UnpackBlock(const uint8_t* at, const uint8_t* end, size_t begin, size_t count, size_t n,
                 PxWorkers& workers, std::vector<Piece>& pieces, std::string& why) {
  struct Span {
    const uint8_t* at;
    size_t size;
  };
  std::vector<Span> spans;
  std::vector<Piece> read;
  size_t points = 0;
  while (at < end) {
    uint64_t k = 0, size = 0;
    // the piece's size bounded by the bytes after its heading, not before it
    if (!GetCount(at, end, count - points, k) || k == 0 || !GetCount(at, end, UINT64_MAX, size) ||
        size > static_cast<uint64_t>(end - at)) {
      why = "a piece's heading is cut short or holds more points than the block";
      return false;
    }
    spans.push_back({at, static_cast<size_t>(size)});
    read.emplace_back().first = begin + points;
    points += k;
    at += size;
  }
  if (points != count) {
    why = "the block holds " + std::to_string(points) + " points where " + std::to_string(count) +
          " were expected";
    return false;
  }
  std::vector<std::string> whys(read.size());
  std::vector<char> ok(read.size(), 0);
  workers.Run(static_cast<int32_t>(read.size()), [&](int32_t job, int32_t) {
    const auto j = static_cast<size_t>(job);
    const size_t next = j + 1 < read.size() ? read[j + 1].first : begin + count;
    ok[j] = UnpackPiece(spans[j].at, spans[j].at + spans[j].size, next - read[j].first, n, read[j],
                        whys[j]);
  });
  for (size_t j = 0; j < read.size(); ++j)
    if (!ok[j]) {
      why = whys[j];
      return false;
    }
  for (Piece& pc : read) pieces.push_back(std::move(pc));
  return true;
}

// The covered areas of one sample time.
struct SampleAreas {
  double inst, accum;
};

// The points a walk "At" of mode 0 visits (those with an access), in its order.
void SweepAreas(QoTCvDefinition* d, QoTCvRegion* region, const double* t, size_t n, double* inst,
                double* accum) {
  std::vector<QoTCvPoint*> points;
  auto add = [&](QoTCvRegion* r) {
    if (!r || !r->accesses || r->accesses->count == 0) return;
    QoErr e = 0;
    QoCvWalkRegionPoints(t[0], r, d->grid.computedLevel, QoCvCollectPoint, &points, e);
  };
  if (region)
    add(region);
  else
    for (int32_t i = 0; i < d->grid.regions->count; ++i)
      add(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]));
  const int32_t threads = std::max(1, QoCvThreadCount());
  if (threads == 1 && !QoCvSpreadShares(points.size())) {
    // alone on one thread, each point's runs are added as they are read
    for (const QoTCvPoint* p : points) {
      const double area = p->area;
      const uint32_t firstIn =
          SweepPoint(p, t, n, inst != nullptr, [&](uint32_t from, uint32_t to) {
            for (uint32_t k = from; k < to; ++k) inst[k] += area;
          });
      if (accum)
        for (size_t k = firstIn; k < n; ++k) accum[k] += area;
    }
    return;
  }
  constexpr size_t kBlock = 512;
  PxWorkers workers(threads);
  std::vector<Piece> pieces;  // in the order read; in the walk's order once all are read
  QoTCvSpreadWork w;
  w.work = [&](size_t begin, size_t end) {
    const size_t jobs = (end - begin + kBlock - 1) / kBlock, at = pieces.size();
    pieces.resize(at + jobs);
    workers.Run(static_cast<int32_t>(jobs), [&](int32_t job, int32_t) {
      Piece& pc = pieces[at + static_cast<size_t>(job)];
      pc.first = begin + static_cast<size_t>(job) * kBlock;
      ReadPiece(points, std::min(end, pc.first + kBlock), t, n, inst != nullptr, pc);
    });
  };
  w.pack = [&](size_t begin, size_t end, std::vector<uint8_t>& out) {
    for (const Piece& pc : pieces)
      if (pc.first >= begin && pc.first < end) PackPiece(pc, out);
  };
  w.unpack = [&](size_t begin, size_t end, const uint8_t* bytes, size_t size, std::string& why) {
    return UnpackBlock(bytes, bytes + size, begin, end - begin, n, workers, pieces, why);
  };
  std::vector<double> cost(points.size());
  for (size_t i = 0; i < points.size(); ++i) cost[i] = QoCvPointWork(points[i]);
  const std::string of =
      std::to_string(points.size()) + " points over " + std::to_string(n) + " samples";
  QoCvSpreadItems("the coverage runs of " + of, points.size(), cost, w);
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.first < b.first; });
  // each sample's sums, a slice of the samples to a worker
  std::vector<SampleAreas> sums(n, SampleAreas{0.0, 0.0});
  QoCvSpreadRecords<SampleAreas>("the covered areas of " + of, sums, {}, [&](size_t lo, size_t hi) {
    const size_t slices = std::min(hi - lo, static_cast<size_t>(workers.Count()));
    workers.Run(static_cast<int32_t>(slices), [&](int32_t job, int32_t) {
      const auto from = static_cast<uint32_t>(lo + (hi - lo) * static_cast<size_t>(job) / slices);
      const auto to =
          static_cast<uint32_t>(lo + (hi - lo) * (static_cast<size_t>(job) + 1) / slices);
      for (const Piece& pc : pieces) {
        const PointRuns& r = pc.runs;
        for (size_t i = 0; i < r.firstIn.size(); ++i) {
          const double area = points[pc.first + i]->area;
          if (accum)
            for (uint32_t k = std::max(from, r.firstIn[i]); k < to; ++k) sums[k].accum += area;
          if (!inst) continue;
          for (uint32_t j = r.begin[i]; j < r.begin[i + 1]; j += 2) {
            const uint32_t stop = std::min(to, r.runs[j + 1]);
            for (uint32_t k = std::max(from, r.runs[j]); k < stop; ++k) sums[k].inst += area;
          }
        }
      }
    });
  });
  for (size_t k = 0; k < n; ++k) {
    if (inst) inst[k] = sums[k].inst;
    if (accum) accum[k] = sums[k].accum;
  }
}

// The five time columns of every sample time of the piece.
void CoverageRows(QoTCvDefinition* d, QoTCvRegion* region, const QoTRpDataRequest* rq,
                  const QoTUtInterval* piece, QoTList* rows, QoErr& err) {
  const bool inst =
      qocvrpt::Requested(rq, "Percent Coverage") || qocvrpt::Requested(rq, "Area Coverage");
  const bool accum = qocvrpt::Requested(rq, "Percent Accum Coverage") ||
                     qocvrpt::Requested(rq, "Accum Area Coverage");
  const double reference = region ? region->area : d->grid.totalArea;
  std::vector<Column> c = {{"Time"},
                           {"Percent Coverage"},
                           {"Area Coverage"},
                           {"Percent Accum Coverage"},
                           {"Accum Area Coverage"}};
  c[0].values = qocvrpt::SampleTimes(piece, rq, err);
  const size_t n = c[0].values.size();
  for (Column& col : c)
    if (&col != &c[0]) col.values.assign(n, 0.0);
  if (n > 0 && (inst || accum)) {
    SweepAreas(d, region, c[0].values.data(), n, inst ? c[2].values.data() : nullptr,
               accum ? c[4].values.data() : nullptr);
  }
  for (size_t i = 0; i < n; ++i) {
    if (inst) c[1].values[i] = Percent(c[2].values[i], reference);
    if (accum) c[3].values[i] = Percent(c[4].values[i], reference);
  }
  qocvrpt::EmitRows(rows, rq->elements, static_cast<int32_t>(n), c, err);
}

// The pieces of the request inside the coverage interval, each with its rows.
QoTList* CoveragePieces(QoTCvDefinition* d, QoTCvRegion* region, const QoTRpDataRequest* rq,
                        QoErr& err) {
  QoTList* pieces = qocvrpt::Pieces(rq, d->interval->start, d->interval->stop, err);
  QoTList* out = qocvrpt::NewPieceList(err);
  for (int32_t i = 0; out && pieces && i < pieces->count && !err; ++i) {
    auto* p = static_cast<const QoTUtInterval*>(pieces->entries[i]);
    QoTList* rows = qocvrpt::AddPiece(out, p->start, p->stop, p->kind, err);
    if (rows) CoverageRows(d, region, rq, p, rows, err);
  }
  QoErr e = 0;
  if (pieces) QoUtListDelete(pieces, e);
  return qocvrpt::KeepIfAny(out);
}

QoWord Describe(const QoTRpDataRequest* rq, const Def* defs, size_t n, QoErr& err) {
  return rq->wantData ? 0 : qoivrpt::Describe(defs, n, {}, err);
}

QoWord PercentCov(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(rq, kCovDefs, std::size(kCovDefs), err);
  QoTCvDefinition* d = Cv(data);
  if (!qocvrpt::Computed(d) || !d->interval) return 0;
  return qocvrpt::FlatAnswer(CoveragePieces(d, nullptr, rq, err), err);
}

std::string RegionTitle(const char* form, const QoTCvRegion* r) {
  char buf[512];
  if (r->name)
    std::snprintf(buf, sizeof buf, "%s%s", form, r->name);
  else
    std::snprintf(buf, sizeof buf, "%s%d", form, r->id);
  return buf;
}

QoWord RegionCov(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(rq, kCovDefs, std::size(kCovDefs), err);
  QoTCvDefinition* d = Cv(data);
  QoTCvRegion* r = d ? d->selectedRegion : nullptr;
  if (!r || !d->interval) return 0;
  qocvrpt::PassesInPlace passes(r, d);
  if (!passes) return 0;
  QoTList* pieces = CoveragePieces(d, r, rq, err);
  if (!pieces) return 0;
  return qocvrpt::TitledSet(RegionTitle("Coverage for Region: ", r), pieces, err);
}

// The covered area at t over one region, by the walk mode.
double AreaAt(QoTCvDefinition* d, QoTCvRegion* region, double t, int32_t mode, QoErr& err) {
  double sum = 0;
  QoCvWalkRegionPointsAt(t, mode, region, d->grid.computedLevel, QoCvSumPointArea, &sum, err);
  return sum;
}

// The asset columns of the listed intervals (passes or accesses).
void IntervalColumns(const QoTList* list, const std::string& root, std::vector<Column>& c) {
  c.push_back({"Access Number", QO_RP_INTEGER});
  c.push_back({"Access Start"});
  c.push_back({"Access End"});
  c.push_back({"Duration"});
  c.push_back({"Asset Name", QO_RP_TEXT});
  c.push_back({"Asset Full Name", QO_RP_TEXT});
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    const auto asset = reinterpret_cast<QoWord>(iv->extra);
    c[0].values.push_back(i + 1);
    c[1].values.push_back(iv->start);
    c[2].values.push_back(iv->stop);
    c[3].values.push_back(iv->stop - iv->start);
    c[4].texts.push_back(qocvrpt::AssetName(asset));
    c[5].texts.push_back(qocvrpt::AssetFullName(asset, root));
  }
}

QoWord RegionByPass(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(rq, kPassDefs, std::size(kPassDefs), err);
  QoTCvDefinition* d = Cv(data);
  QoTCvRegion* r = d ? d->selectedRegion : nullptr;
  if (!r || !QoCvHoldAssetIntervals(path, d, true, err)) return 0;
  qocvrpt::PassesInPlace passes(r, d);
  if (!passes) return 0;
  const QoTList* list = r->pointAccesses;
  std::vector<Column> c;
  IntervalColumns(list, QoCvRootPath(path), c);
  Column pct{"Percent Coverage"}, area{"Area Coverage"}, apct{"Percent Accum Coverage"},
      aarea{"Accum Area Coverage"};
  QoErr e = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    double seen = 0;
    // an access that merely touches the pass does not count
    QoTCvIfSeen in{{iv->start, iv->stop}, QoCvSumPointArea, &seen};
    QoCvWalkRegionPointsAt(iv->stop, 3, r, d->grid.computedLevel, QoCvIfPointSeenIn, &in, e);
    area.values.push_back(seen);
    pct.values.push_back(Percent(seen, r->area));
    const double acc = AreaAt(d, r, iv->stop, 2, e);
    aarea.values.push_back(acc);
    apct.values.push_back(Percent(acc, r->area));
  }
  c.insert(c.end(), {pct, area, apct, aarea});
  QoTList* rows = nullptr;
  QoTList* pieces = qocvrpt::OnePiece(d->interval ? d->interval->start : 0,
                                      d->interval ? d->interval->stop : 0, &rows, err);
  if (!pieces) return 0;
  qocvrpt::EmitRows(rows, rq->elements, list->count, c, err);
  return qocvrpt::TitledSet(RegionTitle("Coverage by Pass for Region: ", r), pieces, err);
}

QoWord PointCov(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) {
    // the passes' first six columns, the access number with its own summary
    Def defs[6];
    std::copy(kPassDefs, kPassDefs + 6, defs);
    defs[0].statistics = 32;
    return Describe(rq, defs, 6, err);
  }
  QoTCvDefinition* d = Cv(data);
  const QoTCvPoint* p = d ? d->selectedPoint : nullptr;
  if (!p || !QoCvHoldAssetIntervals(path, d, true, err)) return 0;
  if (!QoCvPointAccesses(p) || QoCvPointAccesses(p)->count == 0) return 0;
  std::vector<Column> c;
  IntervalColumns(QoCvPointAccesses(p), QoCvRootPath(path), c);
  QoTList* rows = nullptr;
  QoTList* pieces = qocvrpt::OnePiece(d->interval ? d->interval->start : 0,
                                      d->interval ? d->interval->stop : 0, &rows, err);
  if (!pieces) return 0;
  qocvrpt::EmitRows(rows, rq->elements, QoCvPointAccesses(p)->count, c, err);
  char title[160];
  std::snprintf(title, sizeof title, "Coverage for Point (Lat / Lon): %.2lf / %.2lf",
                p->latitude * kRadToDeg, p->longitude * kRadToDeg);
  return qocvrpt::TitledSet(title, pieces, err);
}

// The seen areas of every asset at every 60 s sample and at the stop, from one walk of the
// points: an access adds its point's area to the samples it holds, once per asset and sample.
// The same sums, in the same order, as a walk of the grid per asset and sample.
struct AssetSums {
  const std::vector<QoWord>* assets;
  double start, stop;
  int64_t samples;
  bool sampled, accumulated;
  std::vector<double> seen;      // asset-major: seen[a * samples + k]
  std::vector<double> seenEver;  // per asset, at the stop
  std::vector<int64_t> last;     // the last sample each asset added for the point
  std::vector<char> counted;     // whether the point counted for the asset at the stop
};

void SumAssetAreas(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<AssetSums*>(data);
  auto* p = static_cast<const QoTCvPoint*>(item);
  const size_t n = s->assets->size();
  std::fill(s->last.begin(), s->last.end(), -1);
  std::fill(s->counted.begin(), s->counted.end(), 0);
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; i < pa->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(pa->entries[i]);
    const auto obj = reinterpret_cast<QoWord>(iv->extra);
    size_t a = 0;
    while (a < n && (*s->assets)[a] != obj) ++a;
    if (a == n) continue;
    if (s->accumulated && iv->start <= s->stop && !s->counted[a]) {
      s->seenEver[a] += p->area;
      s->counted[a] = 1;
    }
    if (!s->sampled || s->samples == 0) continue;
    int64_t k = static_cast<int64_t>(std::ceil((iv->start - s->start) / kAssetStep)) - 1;
    k = std::max<int64_t>(k, 0);
    auto at = [&](int64_t j) { return s->start + static_cast<double>(j) * kAssetStep; };
    while (k < s->samples && at(k) < iv->start) ++k;
    const int64_t from = std::max(k, s->last[a] + 1);
    int64_t j = from;
    for (; j < s->samples && at(j) <= iv->stop; ++j) s->seen[a * s->samples + j] += p->area;
    if (j > from) s->last[a] = j - 1;
  }
}

QoWord CoverageByAsset(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(rq, kAssetDefs, std::size(kAssetDefs), err);
  QoTCvDefinition* d = Cv(data);
  if (!qocvrpt::Computed(d) || !d->assets || d->assets->count == 0) return 0;
  if (!QoCvHoldAssetIntervals(path, d, true, err)) return 0;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "GetAssets", 0, e));
  if (!list || e || list->count == 0) {
    if (list) QoUtListDeleteShallow(list, e);
    return 0;
  }
  std::vector<QoWord> assets;
  for (int32_t i = 0; i < list->count; ++i)
    assets.push_back(reinterpret_cast<QoWord>(list->entries[i]));
  QoUtListDeleteShallow(list, e);
  const double start = d->interval ? d->interval->start : 0,
               stop = d->interval ? d->interval->stop : 0;
  const double total = d->grid.totalArea;
  AssetSums sums{&assets,
                 start,
                 stop,
                 0,
                 qocvrpt::Requested(rq, "Minimum % Coverage") ||
                     qocvrpt::Requested(rq, "Maximum % Coverage") ||
                     qocvrpt::Requested(rq, "Average % Coverage"),
                 qocvrpt::Requested(rq, "Accumulated % Coverage"),
                 {},
                 {},
                 {},
                 {}};
  // counted steps: a sum of steps would drift off the interval's stop
  while (stop >= start && start + static_cast<double>(sums.samples) * kAssetStep <= stop)
    ++sums.samples;
  try {
    sums.seen.assign(sums.sampled ? assets.size() * static_cast<size_t>(sums.samples) : 0, 0.0);
    sums.seenEver.assign(assets.size(), 0.0);
    sums.last.assign(assets.size(), -1);
    sums.counted.assign(assets.size(), 0);
  } catch (const std::bad_alloc&) {
    return err = QO_ERR_NO_MEMORY, 0;
  }
  if (sums.sampled || sums.accumulated)
    QoCvWalkPointsAt(start, 0, d->grid.regions, d->grid.computedLevel, SumAssetAreas, &sums, e);
  std::vector<Column> c = {{"Asset Name", QO_RP_TEXT},
                           {"Minimum % Coverage"},
                           {"Maximum % Coverage"},
                           {"Average % Coverage"},
                           {"Accumulated % Coverage"}};
  for (size_t a = 0; a < assets.size(); ++a) {
    c[0].texts.push_back(qocvrpt::AssetName(assets[a]));
    double lo = HUGE_VAL, hi = -HUGE_VAL, sum = 0;
    for (int64_t k = 0; sums.sampled && k < sums.samples; ++k) {
      const double p = Percent(sums.seen[a * sums.samples + k], total);
      lo = std::min(lo, p);
      hi = std::max(hi, p);
      sum += p;
    }
    const bool any = sums.sampled && sums.samples > 0;
    c[1].values.push_back(sums.sampled ? lo : HUGE_VAL);
    c[2].values.push_back(sums.sampled ? hi : -HUGE_VAL);
    c[3].values.push_back(any ? sum / static_cast<double>(sums.samples) : 0.0);
    c[4].values.push_back(sums.accumulated ? Percent(sums.seenEver[a], total) : 0.0);
  }
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(start, stop);
  qocvrpt::EmitRows(rows, rq->elements, static_cast<int32_t>(assets.size()), c, err);
  return b.Done();
}

}  // namespace

void QoCvRptPackRunsForTest(const std::vector<QoTCvPoint*>& points, const double* t, size_t n,
                            bool inst, size_t piece, std::vector<uint8_t>& out) {
  for (size_t first = 0; first < points.size(); first += std::max<size_t>(1, piece)) {
    Piece pc;
    pc.first = first;
    ReadPiece(points, std::min(points.size(), first + std::max<size_t>(1, piece)), t, n, inst, pc);
    PackPiece(pc, out);
  }
}

bool QoCvRptUnpackRunsForTest(const uint8_t* bytes, size_t size, size_t begin, size_t count,
                              size_t n, int32_t threads, std::vector<uint32_t>& firstIn,
                              std::vector<std::vector<uint32_t>>& runs, std::string& why) {
  PxWorkers workers(std::max(1, threads));
  std::vector<Piece> pieces;
  firstIn.clear();
  runs.clear();
  if (!UnpackBlock(bytes, bytes + size, begin, count, n, workers, pieces, why)) return false;
  for (const Piece& pc : pieces)
    for (size_t i = 0; i < pc.runs.firstIn.size(); ++i) {
      firstIn.push_back(pc.runs.firstIn[i]);
      runs.emplace_back(pc.runs.runs.begin() + pc.runs.begin[i],
                        pc.runs.runs.begin() + pc.runs.begin[i + 1]);
    }
  return true;
}

namespace qocvrpt {

// The providers of this file, for the class's table.
extern const QoTMethod kCoverageProviders[] = {
    {"PercentCov", PercentCov, 0},
    {"PointCov", PointCov, 0},
    {"RegionCov", RegionCov, 0},
    {"RegionByPass", RegionByPass, 0},
    {"CoverageByAsset", CoverageByAsset, 0},
};
extern const int32_t kCoverageProviderCount = static_cast<int32_t>(std::size(kCoverageProviders));

}  // namespace qocvrpt
