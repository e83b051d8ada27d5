// The compact store of a point's accesses: bytes written and read back to the last bit, the
// step function of the number in view against a count of its own, the bytes it takes, and
// what it does with bytes that are cut short or wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "CoverageWorld.h"
#include "core/QoMMem.h"

namespace {

using namespace cvtest;

struct Access {
  double start, stop;
  int32_t kind;
  QoWord object;
};

QoTList* ListOf(const std::vector<Access>& in) {
  QoErr e = 0;
  QoTList* l = QoCvNewAccessList(e);
  for (const Access& a : in) {
    auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
    *iv = {a.start, a.stop, a.kind, reinterpret_cast<void*>(a.object)};
    QoUtListInsertEntry(iv, 0, l, e);
  }
  return l;
}

uint64_t Bits(double t) {
  uint64_t u = 0;
  std::memcpy(&u, &t, sizeof u);
  return u;
}

// The two lists hold the same intervals in the same order, to the bit.
void ExpectIdentical(const QoTList* a, const QoTList* b, const std::string& what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (!a) return;
  ASSERT_EQ(a->count, b->count) << what;
  for (int32_t i = 0; i < a->count; ++i) {
    auto* x = static_cast<const QoTUtInterval*>(a->entries[i]);
    auto* y = static_cast<const QoTUtInterval*>(b->entries[i]);
    EXPECT_EQ(Bits(x->start), Bits(y->start)) << what << " #" << i;
    EXPECT_EQ(Bits(x->stop), Bits(y->stop)) << what << " #" << i;
    EXPECT_EQ(x->kind, y->kind) << what << " #" << i;
    EXPECT_EQ(x->extra, y->extra) << what << " #" << i;
  }
}

// The number in view just after each distinct start or stop, counted afresh: the starts at or
// before it less the stops at or before it.
std::vector<QoTCvStep> StepsOf(const std::vector<Access>& in) {
  std::vector<double> times;
  for (const Access& a : in) times.push_back(a.start), times.push_back(a.stop);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  std::vector<QoTCvStep> out;
  for (double t : times) {
    int32_t n = 0;
    for (const Access& a : in) n += (a.start <= t) - (a.stop <= t);
    out.push_back({t, n});
  }
  return out;
}

constexpr QoWord kA = 0x1000, kB = 0x2000, kC = 0x3000;

struct Case {
  const char* name;
  bool null;
  std::vector<Access> accesses;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"no list", true, {}},
      {"an empty list", false, {}},
      {"one access", false, {{2.4e8 + 0.125, 2.4e8 + 601.3, QO_INTERVAL_CLOSED, kA}}},
      {"overlapping assets, equal starts kept in order",
       false,
       {{100, 400, QO_INTERVAL_CLOSED, kB},
        {100, 250, QO_INTERVAL_CLOSED, kA},
        {250, 900, QO_INTERVAL_CLOSED, kC},
        {300, 310, QO_INTERVAL_CLOSED, kA},
        {900, 1000.000000001, QO_INTERVAL_CLOSED, kB}}},
      {"an instant, a nested access and an open kind",
       false,
       {{-50.5, -50.5, QO_INTERVAL_CLOSED, kA},
        {-10, 80, QO_INTERVAL_OPEN_STOP, kB},
        {0, 1e-9, QO_INTERVAL_OPEN, kB}}},
      {"times far apart",
       false,
       {{1e-300, 7.2e9, QO_INTERVAL_CLOSED, kC}, {3.6e9, 3.6e9 + 1e-5, QO_INTERVAL_CLOSED, kA}}},
  };
  return cases;
}

// Each case written and read back: the same list to the bit, in its order, and the step
// function of the number in view that a count of its own gives; the step function alone
// reads from a store with or without the intervals, and the intervals from one with them only.
TEST(CoverageStore, APointsAccessesGoThroughItsBytesExactly) {
  const std::vector<QoWord> objects = {kA, kB, kC};
  for (const Case& c : Cases()) {
    QoTList* in = c.null ? nullptr : ListOf(c.accesses);
    for (bool perAsset : {true, false}) {
      const std::string what =
          std::string(c.name) + (perAsset ? ", with intervals" : ", steps alone");
      std::vector<uint8_t> bytes = {0xEE};  // appended after what is there
      std::string why;
      ASSERT_TRUE(QoCvEncodeAccesses(in, objects, perAsset, bytes, why)) << what << ": " << why;
      size_t pos = 1;
      std::vector<QoTCvStep> steps;
      ASSERT_TRUE(QoCvDecodeSteps(bytes.data(), bytes.size(), pos, steps, why))
          << what << ": " << why;
      EXPECT_EQ(pos, bytes.size()) << what;
      const std::vector<QoTCvStep> want = StepsOf(c.accesses);
      ASSERT_EQ(steps.size(), want.size()) << what;
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(Bits(steps[k].time), Bits(want[k].time)) << what << " step " << k;
        EXPECT_EQ(steps[k].count, want[k].count) << what << " step " << k;
      }
      pos = 1;
      QoTList* out = reinterpret_cast<QoTList*>(1);
      const int64_t packed = QoCvPackedCount();
      const bool read = QoCvDecodeAccesses(bytes.data(), bytes.size(), pos, objects, &out, why);
      EXPECT_EQ(read, perAsset) << what << ": " << why;
      if (perAsset) {
        EXPECT_EQ(pos, bytes.size()) << what;
        ExpectIdentical(out, in, what);
        // read into one run of the packed store, side by side in list order
        const int32_t n = out ? out->count : 0;
        EXPECT_EQ(QoCvPackedCount() - packed, n) << what;
        for (int32_t i = 1; i < n; ++i)
          EXPECT_EQ(out->entries[i], static_cast<QoTUtInterval*>(out->entries[0]) + i)
              << what << " entry " << i;
      } else {
        EXPECT_EQ(out, nullptr) << what;
        EXPECT_NE(why.find("step function alone"), std::string::npos) << why;
      }
      QoErr e = 0;
      QoUtListDelete(out, e);
      EXPECT_EQ(QoCvPackedCount(), packed) << what;
    }
    QoErr e = 0;
    QoUtListDelete(in, e);
  }
}

// The bytes of a known point, from the layout: flags, two transitions (the first time's 64 bits
// as a ten-byte varint, then 5 steps of the last bit later), the count of intervals and the one
// interval's start, length and object. Without the intervals, the first nine less four.
TEST(CoverageStore, AKnownPointTakesTheBytesOfItsLayout) {
  const double t0 = 1.0, t1 = 1.0 + 5 * std::ldexp(1.0, -52);
  QoTList* in = ListOf({{t0, t1, QO_INTERVAL_CLOSED, kB}});
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(QoCvEncodeAccesses(in, {kA, kB}, true, bytes, why)) << why;
  EXPECT_EQ(bytes.size(), 1u + 1 + (10 + 1) + (1 + 1) + 1 + 3);
  // t0: 1 open; t1: 5 later, 0 open; 1 interval: start 0, length 1, object 1
  const std::vector<uint8_t> tail = {1, 5, 0, 1, 0, 1, 1};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 7, bytes.end()), tail);
  EXPECT_EQ(bytes[0], 1 | 4);
  bytes.clear();
  ASSERT_TRUE(QoCvEncodeAccesses(in, {kA, kB}, false, bytes, why)) << why;
  EXPECT_EQ(bytes.size(), 15u);
  QoErr e = 0;
  QoUtListDelete(in, e);
}

// What cannot be written or read is refused with its reason: an object not among the
// definition's, a time that is no number; every cut of a good store, unknown flags and a
// block whose points are not the ones asked, the points then left as they were.
// A point at rest reads back each asset's first start and last stop to the bit, a time between
// them to its microsecond, and two kept times within one microsecond stay two; a point of no
// access is its flags alone.
TEST(CoverageStore, APointAtRestKeepsItsTimesToTheirMicrosecond) {
  constexpr QoWord kA = 0x5A0001, kB = 0x5A0002;
  const struct {
    const char* what;
    std::vector<std::tuple<double, double, QoWord>> in;
    std::vector<std::pair<double, double>> out;
  } cases[] = {
      {"no access", {}, {}},
      {"two assets, every time an asset's first or last",
       {{10, 20, kA}, {15, 30, kB}},
       {{10, 20}, {15, 30}}},
      {"a stop and a start between an asset's first and last",
       {{10, 20.0000001, kA}, {25.0000004, 40, kA}},
       {{10, 20}, {25, 40}}},
      {"an asset's last stop and the next's first start in one microsecond",
       {{10, 20.0000002, kA}, {20.0000004, 30, kB}},
       {{10, 20.0000002}, {20.0000004, 30}}},
      // the run's parameter is set by the many short steps: the long one is written whole
      {"ten short accesses and one a hundred days later",
       {{10, 11, kA},
        {12, 13, kA},
        {14, 15, kA},
        {16, 17, kA},
        {18, 19, kA},
        {20, 21, kA},
        {22, 23, kA},
        {24, 25, kA},
        {26, 27, kA},
        {28, 29, kA},
        {8.64e6, 8.64e6 + 1, kB}},
       {{10, 11},
        {12, 13},
        {14, 15},
        {16, 17},
        {18, 19},
        {20, 21},
        {22, 23},
        {24, 25},
        {26, 27},
        {28, 29},
        {8.64e6, 8.64e6 + 1}}},
  };
  for (const auto& c : cases) {
    QoTCvPoint p{};
    QoErr e = 0;
    p.accesses = QoCvNewAccessList(e);
    for (const auto& [a, b, o] : c.in) QoCvAddAccess(&p.accesses, a, b, o, e);
    ASSERT_TRUE(QoCvSealPoint(&p)) << c.what;
    EXPECT_EQ(p.accesses, nullptr) << c.what;
    if (c.in.empty()) {
      EXPECT_EQ(p.storeSize, 1u) << c.what;
    }
    const QoTList* l = QoCvPointAccesses(&p);
    ASSERT_NE(l, nullptr) << c.what;
    ASSERT_EQ(l->count, static_cast<int32_t>(c.out.size())) << c.what;
    for (int32_t i = 0; i < l->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
      EXPECT_EQ(iv->start, c.out[static_cast<size_t>(i)].first) << c.what << " #" << i;
      EXPECT_EQ(iv->stop, c.out[static_cast<size_t>(i)].second) << c.what << " #" << i;
      EXPECT_EQ(reinterpret_cast<QoWord>(iv->extra), std::get<2>(c.in[static_cast<size_t>(i)]));
    }
    QoCvClearPoint(&p);
  }
}

// Each cut of a point's bytes at rest, held as a point's store, is refused by the reader (no
// list), but the flags alone: a point of no access.
void ExpectEveryCutRefused(const std::vector<uint8_t>& bytes) {
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    QoTCvPoint q{};
    q.store = static_cast<uint8_t*>(std::malloc(std::max<size_t>(cut, 1)));
    ASSERT_NE(q.store, nullptr);
    std::memcpy(q.store, bytes.data(), cut);
    q.storeSize = static_cast<uint32_t>(cut);
    static uint64_t serial = uint64_t{1} << 62;  // none the store gives
    q.storeSerial = ++serial;
    const QoTList* read = QoCvPointAccesses(&q);
    if (cut == 1) {
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->count, 0);
    } else {
      EXPECT_EQ(read, nullptr) << "cut at " << cut;
    }
    QoCvClearPoint(&q);
  }
}

// A point held as its step function alone: its bytes of a known point, from the layout (flags;
// in bits the number of transitions, 2, in 7 + 2; the first one's ticks, 10^7 zigzag, in 7 + 25;
// the run of one step of 10^7 in 6 + 25; the two kept exactly in 7 + 2, their indices 0 and 1 in
// 6 + 3 and their differences of 0 in 7 each; one interval in 7 + 1; a start in 1 bit and a stop
// in 2: 115 bits, 15 bytes). The intervals read back are closed, of no object, in the order of
// their starts, with the starts and stops written, and every count, union, gap and revisit of
// the point with its assets' intervals to the bit; in fewer bytes for a day of 24 assets. A list
// with an interval that is not closed keeps its intervals; each cut of the bytes is refused.
TEST(CoverageStore, AStepFunctionAloneGivesTheFiguresOfTheIntervals) {
  {
    QoTCvPoint p{};
    QoErr e = 0;
    QoCvAddAccess(&p.accesses, 10, 20, 0x5B0001, e);
    ASSERT_TRUE(QoCvSealPoint(&p, false));
    EXPECT_EQ(p.storeSize, 16u);
    EXPECT_FALSE(QoCvStoreHoldsAssets(&p));
    QoCvClearPoint(&p);
  }
  struct Case {
    const char* what;
    std::vector<std::tuple<double, double, QoWord>> in;
  };
  constexpr QoWord kA = 0x5B0001, kB = 0x5B0002, kC = 0x5B0003;
  std::vector<Case> cases = {
      {"nested", {{10, 40, kA}, {20.0000013, 30.25, kB}}},
      {"one stops in the microsecond the other starts", {{10, 20.5, kA}, {20.5000002, 30, kB}}},
      {"an access of no length inside another", {{10, 40, kA}, {25.5, 25.5, kB}}},
      {"two start together, three in view", {{10, 30, kA}, {10, 20, kB}, {15, 35, kC}}},
      {"a day of 24 assets", {}},
  };
  uint64_t seed = 777;
  const auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int a = 0; a < 24; ++a)
    for (int k = 0; k < 6; ++k) {
      const double s = 2.4e8 + k * 14400.0 + next() * 12000;
      cases.back().in.emplace_back(s, s + 60 + next() * 900, 0x5C0000 + a);
    }
  for (const Case& c : cases) {
    QoTCvPoint p{}, q{};
    QoErr e = 0;
    double from = HUGE_VAL, to = -HUGE_VAL;
    for (const auto& [a, b, o] : c.in) {
      QoCvAddAccess(&p.accesses, a, b, o, e);
      QoCvAddAccess(&q.accesses, a, b, o, e);
      from = std::min(from, a - 100), to = std::max(to, b + 100);
    }
    ASSERT_TRUE(QoCvSealPoint(&p)) << c.what;
    ASSERT_TRUE(QoCvSealPoint(&q, false)) << c.what;
    EXPECT_TRUE(QoCvStoreHoldsAssets(&p)) << c.what;
    EXPECT_FALSE(QoCvStoreHoldsAssets(&q)) << c.what;
    EXPECT_LE(q.storeSize, p.storeSize) << c.what;
    const QoTList* lp = QoCvPointAccesses(&p);
    const QoTList* lq = QoCvPointAccesses(&q);
    ASSERT_NE(lp, nullptr) << c.what;
    ASSERT_NE(lq, nullptr) << c.what;
    ASSERT_EQ(lq->count, lp->count) << c.what;
    std::vector<double> starts[2], stops[2];
    for (int32_t i = 0; i < lq->count; ++i) {
      auto* x = static_cast<const QoTUtInterval*>(lp->entries[i]);
      auto* y = static_cast<const QoTUtInterval*>(lq->entries[i]);
      EXPECT_EQ(y->extra, nullptr) << c.what;
      EXPECT_EQ(y->kind, QO_INTERVAL_CLOSED) << c.what;
      EXPECT_LE(y->start, y->stop) << c.what;
      if (i > 0) {
        auto* before = static_cast<const QoTUtInterval*>(lq->entries[i - 1]);
        EXPECT_TRUE(before->start < y->start ||
                    (before->start == y->start && before->stop <= y->stop))
            << c.what << " #" << i;
      }
      starts[0].push_back(x->start), starts[1].push_back(y->start);
      stops[0].push_back(x->stop), stops[1].push_back(y->stop);
    }
    for (auto* v : {starts, stops}) {
      std::sort(v[0].begin(), v[0].end());
      std::sort(v[1].begin(), v[1].end());
      EXPECT_EQ(v[0], v[1]) << c.what;
    }
    ExpectSameFigures(&p, &q, from, to, c.what);
    if (c.in.size() > 100) {
      EXPECT_LT(q.storeSize * 10, p.storeSize * 9) << c.what;
      ExpectEveryCutRefused(std::vector<uint8_t>(q.store, q.store + q.storeSize));
    }
    QoCvClearPoint(&p);
    QoCvClearPoint(&q);
  }
  QoTCvPoint open{};
  open.accesses = ListOf({{5, 6, QO_INTERVAL_OPEN_STOP, kA}});
  ASSERT_TRUE(QoCvSealPoint(&open, false));
  EXPECT_TRUE(QoCvStoreHoldsAssets(&open));
  ASSERT_NE(QoCvPointAccesses(&open), nullptr);
  EXPECT_EQ(static_cast<const QoTUtInterval*>(QoCvPointAccesses(&open)->entries[0])->kind,
            QO_INTERVAL_OPEN_STOP);
  QoCvClearPoint(&open);
}

// A day of 24 assets at a point, six passes each at times of no round number, some intervals
// open at their stop: read back at rest to the microsecond (each asset's first and last to the
// bit) with their kinds, in fewer bytes than the bit stream
// allows (31 bits a transition, about 28 of them the microseconds between two, and 20 an
// interval: where whole bytes a number would take 5 and 3). Each cut of its bytes, held as a
// point's store, is refused by the reader (no list), but the flags alone: a point of no access.
TEST(CoverageStore, ADayOfAPointAtRestTakesTheBitsOfItsLayout) {
  QoTCvPoint p{};
  QoErr e = 0;
  p.accesses = QoCvNewAccessList(e);
  uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed >> 11) / static_cast<double>(uint64_t{1} << 53);
  };
  std::vector<std::tuple<double, double, QoWord>> in;
  for (QoWord o = 0x6B0001; o <= 0x6B0018; ++o)
    for (int pass = 0; pass < 6; ++pass) {
      const double start = 2.4e8 + pass * 14400.0 + next() * 12000.0;
      in.emplace_back(start, start + 300 + next() * 900, o);
    }
  std::sort(in.begin(), in.end());
  for (const auto& [a, b, o] : in) QoCvAddAccess(&p.accesses, a, b, o, e);
  // every seventh interval open at its stop: the kinds go with them
  const auto kindOf = [](int32_t i) { return i % 7 ? QO_INTERVAL_CLOSED : QO_INTERVAL_OPEN_STOP; };
  for (int32_t i = 0; i < p.accesses->count; ++i)
    static_cast<QoTUtInterval*>(p.accesses->entries[i])->kind = kindOf(i);
  ASSERT_TRUE(QoCvSealPoint(&p));
  const QoTList* l = QoCvPointAccesses(&p);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, static_cast<int32_t>(in.size()));
  for (int32_t i = 0; i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    const double a = std::get<0>(in[static_cast<size_t>(i)]),
                 b = std::get<1>(in[static_cast<size_t>(i)]);
    const QoWord o = std::get<2>(in[static_cast<size_t>(i)]);
    const bool first = i == 0 || std::none_of(in.begin(), in.begin() + i,
                                              [&](const auto& x) { return std::get<2>(x) == o; });
    const bool last = std::none_of(in.begin() + i + 1, in.end(),
                                   [&](const auto& x) { return std::get<2>(x) == o; });
    EXPECT_EQ(reinterpret_cast<QoWord>(iv->extra), o) << "#" << i;
    EXPECT_EQ(iv->kind, kindOf(i)) << "#" << i;
    EXPECT_EQ(Bits(iv->start), Bits(first ? a : std::round(a * 1e6) / 1e6)) << "#" << i;
    EXPECT_EQ(Bits(iv->stop), Bits(last ? b : std::round(b * 1e6) / 1e6)) << "#" << i;
  }
  const size_t transitions = 2 * in.size(), intervals = in.size();
  EXPECT_LE(p.storeSize, (31 * transitions + 20 * intervals) / 8);
  EXPECT_LT(p.storeSize, (5 * transitions + 3 * intervals) * 4 / 5);
  const std::vector<uint8_t> bytes(p.store, p.store + p.storeSize);
  QoCvClearPoint(&p);
  ExpectEveryCutRefused(bytes);
}

// What a process of a spread run sends of a point at rest and another puts in place: the
// store's bytes as they are, which read back as the sender's point to the bit; a point that
// holds a list or nothing has no store to send; the objects keep the indices they were first
// given, whatever order they are asked in later.
TEST(CoverageStore, AStoreAtRestPutInAnotherPointReadsAsItsOwn) {
  constexpr QoWord kA = 0x5B0001, kB = 0x5B0002, kC = 0x5B0003;
  std::vector<uint64_t> first, again;
  ASSERT_TRUE(QoCvRestObjectIndices({kA, kB, kC}, first));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  EXPECT_NE(first[0], first[2]);
  ASSERT_TRUE(QoCvRestObjectIndices({kC, kA}, again));
  EXPECT_EQ(again, (std::vector<uint64_t>{first[2], first[0]}));
  QoErr e = 0;
  QoTCvPoint from{};
  size_t size = 0;
  EXPECT_EQ(QoCvRestStore(&from, size), nullptr);
  EXPECT_EQ(size, 0u);
  from.accesses = QoCvNewAccessList(e);
  QoCvAddAccess(&from.accesses, 100.25, 400.5, kB, e);
  QoCvAddAccess(&from.accesses, 150.0000003, 250.7, kA, e);
  QoCvAddAccess(&from.accesses, 390, 900.125, kC, e);
  EXPECT_EQ(QoCvRestStore(&from, size), nullptr) << "a point with a list";
  ASSERT_TRUE(QoCvSealPoint(&from));
  const uint8_t* bytes = QoCvRestStore(&from, size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, from.storeSize);
  // the receiving point held accesses of its own, which the store replaces
  QoTCvPoint to{};
  to.accesses = QoCvNewAccessList(e);
  QoCvAddAccess(&to.accesses, 1, 2, kA, e);
  const std::vector<uint8_t> sent(bytes, bytes + size);
  ASSERT_TRUE(QoCvInstallRestStore(&to, sent.data(), sent.size()));
  EXPECT_EQ(to.accesses, nullptr);
  ASSERT_EQ(to.storeSize, from.storeSize);
  EXPECT_NE(to.store, from.store);
  EXPECT_NE(to.storeSerial, from.storeSerial);
  EXPECT_EQ(std::memcmp(to.store, from.store, size), 0);
  // both decoded side by side: the readers keep more than one point of a thread
  ExpectIdentical(QoCvPointAccesses(&from), QoCvPointAccesses(&to), "installed");
  ASSERT_NE(QoCvPointAccesses(&to), nullptr);
  EXPECT_EQ(QoCvPointAccesses(&to)->count, 3);
  // an empty store is none
  EXPECT_FALSE(QoCvInstallRestStore(&to, sent.data(), 0));
  EXPECT_NE(to.store, nullptr);
  QoCvClearPoint(&from);
  QoCvClearPoint(&to);
}

// A point with no list yet takes the store encoded from the list its accesses were taken into
// elsewhere: the bytes and the accesses read back are those of the same list sealed in the
// point, and the list is left as it was. A point that holds a list, or bytes of nothing, are
// refused with the point unchanged.
TEST(CoverageStore, APointWithNoListTakesTheStoreOfATakenList) {
  constexpr QoWord kA = 0x5B0001, kB = 0x5B0002;
  const std::vector<std::tuple<double, double, QoWord>> cases[] = {
      {{10, 20, kA}},
      {{0, 3600.25, kA}, {100, 400.0000004, kB}, {3000, 86400, kA}},
      {{-50, -50, kB}, {1e9 + 0.5, 1e9 + 60, kA}},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    const std::string what = "case " + std::to_string(n++);
    QoErr e = 0;
    QoTList* taken = QoCvNewAccessList(e);
    for (const auto& [a, b, o] : c) QoCvAddAccess(&taken, a, b, o, e);
    QoTCvPoint sealed{};
    sealed.accesses = QoCvNewAccessList(e);
    for (const auto& [a, b, o] : c) QoCvAddAccess(&sealed.accesses, a, b, o, e);
    ASSERT_TRUE(QoCvSealPoint(&sealed)) << what;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(QoCvSealEncodeList(taken, bytes)) << what;
    ASSERT_EQ(bytes.size(), sealed.storeSize) << what;
    EXPECT_EQ(std::memcmp(bytes.data(), sealed.store, bytes.size()), 0) << what;
    EXPECT_EQ(taken->count, static_cast<int32_t>(c.size())) << what;
    QoTCvPoint fresh{};
    ASSERT_TRUE(QoCvSealInstallNew(&fresh, bytes)) << what;
    EXPECT_EQ(fresh.accesses, nullptr) << what;
    ASSERT_EQ(fresh.storeSize, sealed.storeSize) << what;
    EXPECT_NE(fresh.storeSerial, sealed.storeSerial) << what;
    ExpectIdentical(QoCvPointAccesses(&fresh), QoCvPointAccesses(&sealed), what);
    // a point holding a list keeps it and no store; nothing to put is refused
    QoTCvPoint listed{};
    listed.accesses = QoCvNewAccessList(e);
    EXPECT_FALSE(QoCvSealInstallNew(&listed, bytes)) << what;
    EXPECT_NE(listed.accesses, nullptr) << what;
    EXPECT_EQ(listed.store, nullptr) << what;
    QoTCvPoint empty{};
    EXPECT_FALSE(QoCvSealInstallNew(&empty, {})) << what;
    EXPECT_EQ(empty.store, nullptr) << what;
    for (QoTCvPoint* p : {&sealed, &fresh, &listed}) QoCvClearPoint(p);
    QoUtListDelete(taken, e);
  }
  std::vector<uint8_t> none;
  EXPECT_FALSE(QoCvSealEncodeList(nullptr, none));
  EXPECT_TRUE(none.empty());
}

TEST(CoverageStore, BytesCutShortOrWrongAreRefused) {
  const std::vector<QoWord> objects = {kA, kB, kC};
  std::string why;
  std::vector<uint8_t> bytes;
  QoTList* stranger = ListOf({{1, 2, QO_INTERVAL_CLOSED, 0x9999}});
  EXPECT_FALSE(QoCvEncodeAccesses(stranger, objects, true, bytes, why));
  EXPECT_NE(why.find("not among the definition's assets"), std::string::npos) << why;
  QoTList* nan = ListOf({{NAN, 2, QO_INTERVAL_CLOSED, kA}});
  EXPECT_FALSE(QoCvEncodeAccesses(nan, objects, true, bytes, why));
  EXPECT_NE(why.find("no time"), std::string::npos) << why;
  const Case& c = Cases()[3];
  QoTList* good = ListOf(c.accesses);
  bytes.clear();
  ASSERT_TRUE(QoCvEncodeAccesses(good, objects, true, bytes, why)) << why;
  // what a refused read had laid out goes with it
  const int64_t packed = QoCvPackedCount();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    size_t pos = 0;
    QoTList* out = nullptr;
    why.clear();
    EXPECT_FALSE(QoCvDecodeAccesses(bytes.data(), cut, pos, objects, &out, why))
        << "cut at " << cut;
    EXPECT_EQ(out, nullptr) << "cut at " << cut;
    EXPECT_FALSE(why.empty()) << "cut at " << cut;
    std::vector<QoTCvStep> steps;
    pos = 0;
    EXPECT_FALSE(QoCvDecodeSteps(bytes.data(), cut, pos, steps, why)) << "cut at " << cut;
    EXPECT_EQ(QoCvPackedCount(), packed) << "cut at " << cut;
  }
  std::vector<uint8_t> flagged = bytes;
  flagged[0] |= 0x40;
  size_t pos = 0;
  QoTList* out = nullptr;
  EXPECT_FALSE(QoCvDecodeAccesses(flagged.data(), flagged.size(), pos, objects, &out, why));
  EXPECT_NE(why.find("flags"), std::string::npos) << why;
  // an object index past the objects the reader knows
  pos = 0;
  EXPECT_FALSE(QoCvDecodeAccesses(bytes.data(), bytes.size(), pos, {kA, kB}, &out, why));
  EXPECT_NE(why.find("outside its transitions or assets"), std::string::npos) << why;
  // a known point's bytes changed: a count the intervals do not give, a last count not 0,
  // an interval count written long (no writer's varint), kinds given to closed intervals
  QoTList* known = ListOf({{1.0, 1.0 + 5 * std::ldexp(1.0, -52), QO_INTERVAL_CLOSED, kB}});
  std::vector<uint8_t> point;
  ASSERT_TRUE(QoCvEncodeAccesses(known, objects, true, point, why)) << why;
  ASSERT_EQ(point.size(), 19u);
  struct Change {
    size_t at;
    std::vector<uint8_t> bytes;  // in place of the byte at
    const char* reason;
  };
  const std::vector<Change> changes = {
      {12, {2}, "does not match its intervals"},
      {14, {1}, "does not end with no access open"},
      {15, {0x81, 0x00}, "cut short"},
      {0, {7}, "all closed"},
  };
  for (const Change& c : changes) {
    std::vector<uint8_t> b = point;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(c.at));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(c.at), c.bytes.begin(), c.bytes.end());
    if (c.at == 0) b.push_back(QO_INTERVAL_CLOSED);  // the kind byte
    pos = 0;
    out = nullptr;
    why.clear();
    EXPECT_FALSE(QoCvDecodeAccesses(b.data(), b.size(), pos, objects, &out, why)) << c.reason;
    EXPECT_EQ(out, nullptr) << c.reason;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.reason << ": " << why;
    EXPECT_EQ(QoCvPackedCount(), packed) << c.reason;
  }
  // a block of two points read into one, and into two with its last byte gone
  QoTCvPoint p1{}, p2{};
  p1.accesses = good;
  std::vector<uint8_t> block;
  ASSERT_TRUE(QoCvEncodePointBlock({&p1, &p2}, objects, true, block, why)) << why;
  QoTCvPoint q1{}, q2{};
  q1.accesses = ListOf({{5, 6, QO_INTERVAL_CLOSED, kC}});
  EXPECT_FALSE(QoCvDecodePointBlock(block, {&q1}, objects, why));
  EXPECT_NE(why.find("another number of points"), std::string::npos) << why;
  block.pop_back();
  EXPECT_FALSE(QoCvDecodePointBlock(block, {&q1, &q2}, objects, why));
  ASSERT_NE(q1.accesses, nullptr);
  EXPECT_EQ(q1.accesses->count, 1);
  EXPECT_EQ(q2.accesses, nullptr);
  QoErr e = 0;
  for (QoTList* l : {stranger, nan, good, known, q1.accesses}) QoUtListDelete(l, e);
}

// A computed study's grid written block by block (a region's points a block) and read back
// into fresh points: every point's accesses to the bit, in order. Its step functions give the
// most in view and the time covered that the lists give. The bytes it holds are counted: the
// intervals cost a few bytes more than the steps, and the points' store at rest, in
// microseconds, less than either.
TEST_F(CoverageWorld, AComputedGridGoesThroughTheCompactStoreExactly) {
  QoErr err = 0;
  QoTCvDefinition* d = BandOfBoth("store", -50, 50, 5, 86400);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(QoCvHoldAssetIntervals((kCovSlot + "/store").c_str(), d, true, err));
  QoCvComputeAccesses((kCovSlot + "/store").c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  const std::vector<QoWord> objects = QoCvStoreObjects(d);
  ASSERT_EQ(objects.size(), 2u);
  int64_t intervals = 0, blockBytes = 0, transitions = 0, pointsSeen = 0;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    const std::vector<QoTCvPoint*> pts =
        Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]));
    const std::vector<const QoTCvPoint*> from(pts.begin(), pts.end());
    std::vector<uint8_t> block;
    std::string why;
    ASSERT_TRUE(QoCvEncodePointBlock(from, objects, true, block, why)) << why;
    blockBytes += static_cast<int64_t>(block.size());
    std::vector<QoTCvPoint> fresh(pts.size());
    std::vector<QoTCvPoint*> into;
    for (QoTCvPoint& p : fresh) into.push_back(&p);
    ASSERT_TRUE(QoCvDecodePointBlock(block, into, objects, why)) << why;
    for (size_t k = 0; k < pts.size(); ++k) {
      const QoTList* held = QoCvPointAccesses(pts[k]);
      ExpectIdentical(fresh[k].accesses, held,
                      "region " + std::to_string(i) + " point " + std::to_string(k));
      if (held) intervals += held->count;
      ++pointsSeen;
      std::vector<uint8_t> one;
      ASSERT_TRUE(QoCvEncodeAccesses(held, objects, false, one, why)) << why;
      std::vector<QoTCvStep> steps;
      size_t pos = 0;
      ASSERT_TRUE(QoCvDecodeSteps(one.data(), one.size(), pos, steps, why)) << why;
      transitions += static_cast<int64_t>(steps.size());
      int32_t most = 0;
      double covered = 0, merged = 0, runStart = 0, runStop = -HUGE_VAL;
      for (size_t s = 0; s < steps.size(); ++s) {
        most = std::max(most, steps[s].count);
        if (steps[s].count > 0 && s + 1 < steps.size())
          covered += steps[s + 1].time - steps[s].time;
      }
      for (int32_t a = 0; held && a < held->count; ++a) {
        auto* iv = static_cast<const QoTUtInterval*>(held->entries[a]);
        if (iv->start > runStop) {
          if (runStop > runStart) merged += runStop - runStart;
          runStart = iv->start, runStop = iv->stop;
        } else {
          runStop = std::max(runStop, iv->stop);
        }
      }
      if (runStop > runStart) merged += runStop - runStart;
      QoErr e = 0;
      EXPECT_EQ(most, QoCvMaxCount(held, HUGE_VAL, nullptr, e)) << "point " << k;
      EXPECT_NEAR(covered, merged, 1e-6) << "point " << k;
      QoUtListDelete(fresh[k].accesses, e);
    }
  }
  EXPECT_GT(intervals, 100);
  EXPECT_GT(transitions, intervals);  // starts and stops; equal times are one transition
  EXPECT_LE(transitions, 2 * intervals);
  const int64_t compact = QoCvCompactStoreBytes(d, true), steps = QoCvCompactStoreBytes(d, false);
  // the block adds each point's length and the block's count to the points' own bytes
  EXPECT_GT(blockBytes, compact);
  EXPECT_LE(blockBytes, compact + 2 * pointsSeen + 10 * d->grid.regions->count);
  EXPECT_LT(steps, compact);
  // per point a byte of flags, a varint of counts each and a first time of ten bytes; per
  // transition at most ten bytes of time and two of count; per interval at most three small
  // varints of a few bytes
  EXPECT_LE(compact, 14 * pointsSeen + 12 * transitions + 6 * intervals);
  // at rest the points hold their times in microseconds: a transition's time in about five
  // bytes rather than eight
  EXPECT_LT(QoCvStoreBytes(d), compact * 3 / 4);
  EXPECT_GT(QoCvStoreBytes(d), steps / 2);
}

}  // namespace
