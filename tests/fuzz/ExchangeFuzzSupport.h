// The checks of the readers of what the processes of a spread run send each other, shared by
// the suite's seeded mutation tests and the fuzz programs: each takes one message as it
// arrived and answers what the reader did wrong ("" when nothing). A reader must either read
// the message or refuse it, saying why, and leave what it was to fill as it was; what it reads
// must hold together, and nothing it refuses may read later as "no access".
#pragma once
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/reports/QoCvRpt.h"
#include "core/QoUtList.h"
#include "time/QoUtInterval.h"

namespace pyxexchange {

// The message in a block of exactly its size, so that a read past its end shows.
inline std::vector<uint8_t> Exact(const uint8_t* data, size_t size) {
  return size ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

// ---- the coverage exchange's block of regions and points

// The objects the blocks name, and the items a process expects of another: region lists,
// then points.
inline const std::vector<QoWord>& SpreadObjects() {
  static const std::vector<QoWord> objects = {0x1000, 0x2000, 0x3000, 0x4000};
  return objects;
}
constexpr size_t kSpreadLists = 2, kSpreadPoints = 6;

// An interval as the checks compare them: start, stop, kind and object.
using Iv = std::tuple<double, double, int32_t, QoWord>;
using Values = std::vector<std::optional<std::vector<Iv>>>;  // nullopt: does not read

inline std::vector<Iv> IntervalsOf(const QoTList* l) {
  std::vector<Iv> v;
  for (int32_t i = 0; l && i < l->count; ++i) {
    const auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    v.emplace_back(iv->start, iv->stop, iv->kind, reinterpret_cast<QoWord>(iv->extra));
  }
  return v;
}

// The items of one process's block: each region's list and each point, its own or as read.
struct SpreadItems {
  std::vector<QoTList*> lists;
  std::vector<QoTCvPoint> points;
  std::vector<QoTList**> listRefs;
  std::vector<QoTCvPoint*> pointRefs;

  SpreadItems(size_t nLists, size_t nPoints) : lists(nLists, nullptr), points(nPoints) {
    for (QoTList*& l : lists) listRefs.push_back(&l);
    for (QoTCvPoint& p : points) pointRefs.push_back(&p);
  }
  ~SpreadItems() {
    QoErr e = 0;
    for (QoTList* l : lists) QoUtListDelete(l, e);
    for (QoTCvPoint& p : points) QoCvClearPoint(&p);
  }
  SpreadItems(const SpreadItems&) = delete;
  SpreadItems& operator=(const SpreadItems&) = delete;

  // Each item's intervals (a point's through the reader every figure of merit uses).
  Values Read() const {
    Values v;
    for (const QoTList* l : lists) v.emplace_back(IntervalsOf(l));
    for (const QoTCvPoint& p : points) {
      const QoTList* l = QoCvPointAccesses(&p);
      if (!l && p.store)
        v.emplace_back(std::nullopt);
      else
        v.emplace_back(IntervalsOf(l));
    }
    return v;
  }
};

// A receiver's items before a block is read: each holds the one access [1, 2] of the first
// object, which a refused block must leave.
inline void FillSentinels(SpreadItems& items) {
  QoErr e = 0;
  for (QoTList*& l : items.lists) QoCvAddAccess(&l, 1, 2, SpreadObjects()[0], e);
  for (QoTCvPoint& p : items.points) QoCvAddAccess(&p.accesses, 1, 2, SpreadObjects()[0], e);
}

// The sender's regions and points: several assets overlapping, touching, an open interval, a
// time off the store's microseconds, a point of no access and one with none at all.
inline void FillSent(SpreadItems& items, bool stores) {
  QoErr e = 0;
  const std::vector<QoWord>& o = SpreadObjects();
  QoCvAddAccess(&items.lists[0], 0, 3600, o[0], e);
  QoCvAddAccess(&items.lists[0], 1800, 7200.125, o[1], e);
  QoCvAddAccess(&items.lists[1], 100, 200, o[2], e);
  const struct {
    size_t point;
    double start, stop;
    size_t object;
  } accesses[] = {
      {0, 10, 20, 0},       {0, 15, 40, 1},          {0, 40, 50, 0},   {1, 0, 86400, 3},
      {2, 1.0000003, 9, 2}, {2, 100, 100, 1},        {3, 5, 6, 0},     {3, 7, 8.5, 1},
      {3, 7, 9.25, 2},      {3, 43200, 43260.75, 3}, {5, 1e5, 2e5, 0},
  };
  for (const auto& a : accesses)
    QoCvAddAccess(&items.points[a.point].accesses, a.start, a.stop, o[a.object], e);
  // an open interval keeps its kind
  static_cast<QoTUtInterval*>(items.points[3].accesses->entries[1])->kind = QO_INTERVAL_OPEN_STOP;
  items.points[4].accesses = QoCvNewAccessList(e);  // a list of no access
  if (!stores) return;
  // at rest, as the computation leaves them: with each asset's intervals, or point 5 as its
  // step function alone
  for (size_t i = 0; i < items.points.size(); ++i) QoCvSealPoint(&items.points[i], i != 5);
}

// The valid blocks the checks start from: the points as lists and as stores at rest, packed by
// one and by three threads (one part, or three).
inline std::vector<std::vector<uint8_t>> SpreadSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const int32_t threads = QoCvThreadCount();
  for (bool stores : {false, true})
    for (int32_t parts : {1, 3}) {
      QoCvSetThreadCount(parts);
      SpreadItems sent(kSpreadLists, kSpreadPoints);
      FillSent(sent, stores);
      std::vector<uint8_t> block;
      std::string why;
      if (QoCvSpreadPackForTest(sent.listRefs, sent.pointRefs, stores, SpreadObjects(), block, why))
        seeds.push_back(std::move(block));
    }
  QoCvSetThreadCount(threads);
  return seeds;
}

// What the valid blocks read as, the points sent as lists or as stores (where the step
// function alone names no asset).
inline const Values& SpreadSentValues(bool stores) {
  static const Values lists = [] {
    SpreadItems sent(kSpreadLists, kSpreadPoints);
    FillSent(sent, false);
    return sent.Read();
  }();
  static const Values rest = [] {
    SpreadItems sent(kSpreadLists, kSpreadPoints);
    FillSent(sent, true);
    return sent.Read();
  }();
  return stores ? rest : lists;
}

// The block with each part's checksum made again for its bytes (where its heading reads): the
// block a sender would have made of those bytes, so that the reading past the checksums is
// driven too. False when the heading does not read.
inline bool Reseal(std::vector<uint8_t>& b) {
  size_t pos = 0;
  auto word = [&](uint64_t& v) {
    if (b.size() < 8 || pos > b.size() - 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[pos + i]) << (8 * i);
    pos += 8;
    return true;
  };
  uint64_t form = 0, count = 0, parts = 0, x = 0;
  if (!word(form)) return false;
  if (form == 1) {
    if (!word(count) || count > b.size() / 8) return false;
    for (uint64_t k = 0; k < count; ++k)
      if (!word(x)) return false;
  }
  if (!word(parts) || parts > b.size() / 24) return false;
  std::vector<std::pair<size_t, uint64_t>> sums;  // where each checksum is, and its part's size
  for (uint64_t k = 0; k < parts; ++k) {
    uint64_t size = 0;
    if (!word(x) || !word(size)) return false;
    sums.emplace_back(pos, size);
    if (!word(x)) return false;
  }
  size_t at = pos;
  for (const auto& [where, size] : sums) {
    if (size > b.size() - at) return false;
    const uint64_t crc = crc32_z(crc32_z(0, nullptr, 0), b.data() + at, size);
    for (int i = 0; i < 8; ++i) b[where + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += size;
  }
  return true;
}

// Reads the bytes as another process's block into items that hold sentinels. `resealed`:
// the bytes carry checksums made for them (a sender's own fault), so that what reads need
// not be what was sent; otherwise what reads must be exactly what the valid blocks hold.
inline std::string CheckSpreadBlock(const uint8_t* bytes, size_t size, bool resealed) {
  const std::vector<uint8_t> exact = Exact(bytes, size);
  const uint8_t* data = exact.data();
  SpreadItems into(kSpreadLists, kSpreadPoints);
  FillSentinels(into);
  const Values before = into.Read();
  std::string why;
  const bool read =
      QoCvSpreadReadForTest(data, size, into.listRefs, into.pointRefs, SpreadObjects(), why);
  const Values after = into.Read();
  if (!read) {
    if (why.empty()) return "a block refused without a reason";
    if (after != before) return "a block refused changed its items (" + why + ")";
    return "";
  }
  if (!resealed && after != SpreadSentValues(false) && after != SpreadSentValues(true))
    return "a block whose checksums hold read as other accesses than were sent";
  for (const auto& item : after) {
    if (!item) {
      if (!resealed) return "a block that read holds a point that does not";
      continue;
    }
    for (const auto& [start, stop, kind, object] : *item)
      if (!std::isfinite(start) || !std::isfinite(stop) || stop < start || kind < 0 || kind > 3)
        return "a block read an access out of order or of no kind";
  }
  return "";
}

// ---- Percent Coverage's runs of samples

constexpr size_t kRunSamples = 40, kRunPoints = 7, kRunFirst = 3;  // the block's first point

// The sample times and the points of the valid blocks: accesses before, across, between and
// after the samples, one point of none.
inline const std::vector<double>& RunTimes() {
  static const std::vector<double> t = [] {
    std::vector<double> v;
    for (size_t k = 0; k < kRunSamples; ++k) v.push_back(60.0 * static_cast<double>(k));
    return v;
  }();
  return t;
}

struct RunPoints {
  std::vector<QoTCvPoint> points = std::vector<QoTCvPoint>(kRunPoints);
  std::vector<QoTCvPoint*> refs;
  RunPoints() {
    QoErr e = 0;
    const struct {
      size_t point;
      double start, stop;
    } accesses[] = {
        {0, -100, 30},   {0, 90, 400}, {0, 1000, 1100}, {1, 0, 2340}, {2, 2000, 5000},
        {3, 59.5, 60.5}, {3, 61, 119}, {5, -50, -10},   {6, 0, 0},    {6, 2340, 2340},
    };
    for (const auto& a : accesses)
      QoCvAddAccess(&points[a.point].accesses, a.start, a.stop, SpreadObjects()[0], e);
    for (QoTCvPoint& p : points) refs.push_back(&p);
  }
  ~RunPoints() {
    for (QoTCvPoint& p : points) QoCvClearPoint(&p);
  }
  RunPoints(const RunPoints&) = delete;
  RunPoints& operator=(const RunPoints&) = delete;
};

// What a block of runs reads as: each point's first sample and runs.
struct RunsRead {
  std::vector<uint32_t> firstIn;
  std::vector<std::vector<uint32_t>> runs;
  bool operator==(const RunsRead&) const = default;
};
// The valid blocks: pieces of one, three and every point.
inline std::vector<std::vector<uint8_t>> RunSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  RunPoints pts;
  for (size_t piece : {size_t{1}, size_t{3}, kRunPoints}) {
    std::vector<uint8_t> block;
    QoCvRptPackRunsForTest(pts.refs, RunTimes().data(), kRunSamples, true, piece, block);
    seeds.push_back(std::move(block));
  }
  return seeds;
}

// Reads the bytes as another process's runs of the block's points on `threads` workers:
// refused with a reason, or every point's runs inside the samples, in order and apart.
inline std::string CheckRunsBlock(const uint8_t* bytes, size_t size, int32_t threads) {
  const std::vector<uint8_t> exact = Exact(bytes, size);
  const uint8_t* data = exact.data();
  RunsRead r;
  std::string why;
  if (!QoCvRptUnpackRunsForTest(data, size, kRunFirst, kRunPoints, kRunSamples, threads, r.firstIn,
                                r.runs, why))
    return why.empty() ? "runs refused without a reason" : "";
  if (r.firstIn.size() != kRunPoints || r.runs.size() != kRunPoints)
    return "runs read for another number of points";
  for (size_t i = 0; i < kRunPoints; ++i) {
    if (r.firstIn[i] > kRunSamples) return "a first sample past the samples";
    const std::vector<uint32_t>& v = r.runs[i];
    if (v.size() % 2) return "a run without its end";
    for (size_t j = 0; j < v.size(); j += 2)
      if (v[j] >= v[j + 1] || v[j + 1] > kRunSamples || (j > 0 && v[j] < v[j - 1]))
        return "a run empty, out of order or past the samples";
  }
  return "";
}

// ---- the close approach's checks of the catalogue

constexpr size_t kNoteSets = 10, kNoteRanks = 3, kNoteFrom = 1;  // the message checked is rank 1's

inline std::vector<QoAsTleNote> NotesSent() {
  return {{4, false, "check sum 3 does not match the line's 4 (column 69); the set is kept"},
          {9, false, "the eccentricity \"x\" is no number; the set is skipped"},
          {12, true, "a paired note, which stays with its process"},
          {13, false, ""}};
}
inline std::vector<std::vector<uint8_t>> NoteSeeds() {
  return {QoCaPackShareNotes(3, NotesSent()), QoCaPackShareNotes(0, {}),
          QoCaPackShareNotes(2, {{1, false, std::string(300, 'x')}})};
}

// Reads the bytes as rank 1's message beside valid ones of ranks 0 and 2, on rank 0: refused
// naming rank 1 with a reason and the notes left, or the sets kept no more than rank 1's share
// and each fault on a line of a file.
inline std::string CheckShareNotes(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> sent = {QoCaPackShareNotes(4, {{2, false, "rank 0's"}}),
                                            Exact(data, size), QoCaPackShareNotes(3, {})};
  std::vector<QoAsTleNote> notes = {{2, false, "rank 0's"}};
  uint64_t total = 0;
  size_t failed = 99;
  std::string why;
  if (!QoCaReadShareNotes(sent, 0, kNoteSets, notes, total, failed, why)) {
    if (failed != kNoteFrom) return "a refused message blamed on another process";
    if (why.empty()) return "a message refused without a reason";
    if (notes.size() != 1) return "a refused message left notes";
    return "";
  }
  const uint64_t share = (kNoteSets - kNoteFrom + kNoteRanks - 1) / kNoteRanks;
  if (total < 7 || total > 7 + share) return "more sets kept than the process's share";
  for (const QoAsTleNote& n : notes)
    if (n.line < 1) return "a fault of no line of the file";
  return "";
}

}  // namespace pyxexchange
