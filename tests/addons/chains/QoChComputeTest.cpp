// Chain computation: strands, object strands and complete intervals against the independent
// composition of tools/make_chain_reference.py; the set conditions against brute-force
// counting; a cancel at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../../objects/PctRecorder.h"
#include "ChainWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;
using chtest::Near;
using chtest::Of;

// Seconds allowed between a computed interval end and the reference's. It is the default of Check;
// the satellite-to-satellite chain passes the wider kLosTol instead.
constexpr double kTol = 1e-3;
// Line-of-sight edges are found by the access search's step search of a yes/no constraint,
// which stops within 5 ms (value constraints are polished to a microsecond).
constexpr double kLosTol = 5e-3;

// Each test makes its own chains over the objects set up here. Check then sets a freshly computed
// chain against a named reference case and composes it a second time from its kept links.
class ChainReference : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
  }
  // Compares a computed chain with the reference case of that name.
  void Check(const std::string& rel, const std::string& refName, double tol = kTol) {
    // Tests call Check several times, so the trace names the case that failed. An ASSERT in here
    // leaves only Check: the calls after it in the test still run.
    SCOPED_TRACE(refName);
    QoErr err = 0;
    ASSERT_NE(Compute(rel, err), 0) << err;
    ASSERT_EQ(err, 0u);
    QoTChain* ch = Ch(rel);
    ASSERT_EQ(ch->computed, 1);
    // Looked up with at(), so a misspelled case name fails instead of being compared with an empty
    // case.
    const chtest::RefChain& ref = chtest::Ref().chains.at(refName);
    EXPECT_TRUE(Near(Of(ch->complete), ref.complete, tol)) << "complete intervals";
    // The count is asserted first because the loop indexes the chain's entries by the reference's
    // positions. Strands are matched by place, so their order is checked as well as their times.
    ASSERT_EQ(ch->strands->count, static_cast<int32_t>(ref.strands.size()));
    for (size_t i = 0; i < ref.strands.size(); ++i) {
      auto* s = static_cast<QoTChStrand*>(ch->strands->entries[i]);
      EXPECT_EQ(std::string(s->name), ref.strands[i].first);
      EXPECT_TRUE(Near(Of(s->intervals), ref.strands[i].second, tol)) << s->name;
      // the second list names the path's objects in order
      std::string joined;
      // The separator goes before each name but the first: Facility/Fac1, Satellite/Sat1 and
      // Facility/Fac2 give "Facility/Fac1 to Satellite/Sat1 to Facility/Fac2", which must equal
      // the strand's name.
      for (int32_t k = 0; k < s->second->count; ++k)
        joined += (k ? " to " : "") + std::string(static_cast<const char*>(s->second->entries[k]));
      EXPECT_EQ(joined, s->name);
    }
    ASSERT_EQ(ch->objectStrands->count, static_cast<int32_t>(ref.objects.size()));
    for (size_t i = 0; i < ref.objects.size(); ++i) {
      auto* s = static_cast<QoTChStrand*>(ch->objectStrands->entries[i]);
      EXPECT_EQ(std::string(s->name), ref.objects[i].first);
      EXPECT_TRUE(Near(Of(s->intervals), ref.objects[i].second, tol)) << s->name;
    }
    // the time-ordered list holds every strand interval by start, labelled with its strand
    int32_t total = 0;
    // One entry is expected for each interval of each strand, with no merging between strands: two
    // strands of 3 and 2 intervals make 5 entries even where they overlap.
    for (const auto& s : ref.strands) total += static_cast<int32_t>(s.second.size());
    ASSERT_EQ(ch->timeOrdered->count, total);
    // composed again from the links it keeps, without asking an object: the same results
    const chtest::Ivs complete = Of(ch->complete);
    ASSERT_TRUE(QoChComposeChain(P(rel).c_str(), ch, err));
    // The tolerance is 0 because the same link times go through the same composition. The complete
    // intervals were copied by value beforehand, as composing writes the chain's own list anew.
    EXPECT_TRUE(Near(Of(ch->complete), complete, 0));
    EXPECT_EQ(ch->strands->count, static_cast<int32_t>(ref.strands.size()));
    EXPECT_EQ(ch->timeOrdered->count, total);
    for (int32_t i = 0; i < total; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(ch->timeOrdered->entries[i]);
      ASSERT_NE(iv->extra, nullptr);
      // Equal starts are allowed, since two strands may begin at the same instant; only a step
      // back in time is wrong.
      if (i > 0) {
        EXPECT_LE(static_cast<const QoTUtInterval*>(ch->timeOrdered->entries[i - 1])->start,
                  iv->start);
      }
    }
  }
};

TEST_F(ChainReference, PlainChainsMeetTheComposition) {
  Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  Check("Chain/fsf", "FacSatFac");
  Make("Chain", "hops", {"Facility/Fac1", "Satellite/Sat1", "Satellite/Sat2", "Facility/Fac2"});
  Check("Chain/hops", "TwoHops");
  Make("Chain", "los", {"Satellite/Sat1", "Satellite/Sat4"});
  Check("Chain/los", "SatSatLos", kLosTol);
  // a satellite and its own sensor are linked for the whole period, without an access
  Make("Chain", "cam", {"Facility/Fac1", "Satellite/Sat1", "Satellite/Sat1/Sensor/Cam"});
  Check("Chain/cam", "Platform");
  char slot[512], name[512];
  QoErr e = 0;
  // The call fills two buffers, which joined with "/" give the path where an access between the
  // two objects would be stored. Looking that path up tells whether an access was made: 0 means
  // there is none.
  QoIvAccessPath(P("Satellite/Sat1").c_str(), P("Satellite/Sat1/Sensor/Cam").c_str(), slot,
                 sizeof slot, name, sizeof name, e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(QoUtGetInstData((std::string(slot) + "/" + name).c_str(), e), 0);
  QoIvAccessPath(P("Facility/Fac1").c_str(), P("Satellite/Sat1").c_str(), slot, sizeof slot, name,
                 sizeof name, e);
  // The counterpart of the lookup above: this pair does need an access, and finding it by a path
  // built the same way shows that the 0 for the sensor is not just a badly built path.
  EXPECT_NE(QoUtGetInstData((std::string(slot) + "/" + name).c_str(), e), 0);
}

// One chain serves all the conditions, so each Check also shows that a new condition replaces the
// results of the one before. NONEOF is compared with the reference for exactly 0.
TEST_F(ChainReference, ConstellationConditionsMeetTheComposition) {
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat4"});
  Make("Chain", "relay", {"Facility/Fac1", "Constellation/con", "Facility/Fac2"});
  const struct {
    const char* words;
    const char* ref;
  } kCases[] = {
      {"ANY", "Con_any_1"},           {"ALL", "Con_all_1"},        {"ATLEAST 2", "Con_atleast_2"},
      {"EXACTLY 1", "Con_exactly_1"}, {"NONEOF", "Con_exactly_0"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Say(std::string("SETCONSTRAINT */Constellation/con OPERATOR ") + c.words + "\n"),
              "ACK")
        << c.words;
    Check("Chain/relay", c.ref);
  }
}

// ---- the set conditions against counting on a 1 ms grid

struct Grid {
  static constexpr int kSteps = 20000;  // 20 s at 1 ms
  static double T(int k) { return k * 1e-3; }
};

QoTList* NewList(QoErr& e) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
}

void Add(QoTList* l, double a, double b) {
  QoErr e = 0;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = a;
  iv->stop = b;
  QoUtListAddEntry(iv, l, e);
}

// Both ends count as inside, and an empty list covers nothing. In the counting test no grid point
// falls on an end, so the closed ends cannot sway a result there.
bool Covers(const Ivs& v, double t) {
  for (const auto& iv : v)
    if (iv.start <= t && t <= iv.stop) return true;
  return false;
}

// The times of a list as the union of its pieces gives them.
Ivs Joined(const QoTList* l) {
  QoErr e = 0;
  QoTList* u = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  // With no second list the union only tidies the first, so lists that hold the same times in
  // different pieces can be compared: [0, 5] with [5, 10] stands for [0, 10]. Of copies the times
  // out before the list is deleted.
  QoUtIntervalListUnion(l, nullptr, u, e);
  Ivs v = Of(u);
  QoUtListDelete(u, e);
  return v;
}

// A copy by value of a chain's results, with names and times in the order of the chain's lists. It
// outlives the next composition, which rewrites those lists, so results from before and after can
// be compared by index.
struct Results {
  Ivs complete;
  std::vector<std::pair<std::string, Ivs>> strands, objects;
};
Results TimesOf(const QoTChain* ch) {
  Results r{Joined(ch->complete), {}, {}};
  for (int32_t i = 0; i < ch->strands->count; ++i) {
    auto* s = static_cast<QoTChStrand*>(ch->strands->entries[i]);
    r.strands.emplace_back(s->name, Joined(s->intervals));
  }
  for (int32_t i = 0; i < ch->objectStrands->count; ++i) {
    auto* s = static_cast<QoTChStrand*>(ch->objectStrands->entries[i]);
    r.objects.emplace_back(s->name, Joined(s->intervals));
  }
  return r;
}

// Links whose pieces touch (each access cut in two at its middle) hold the same times as the
// accesses: the composition gives the same times from them, whatever the conditions.
TEST_F(ChainReference, LinksInTouchingPiecesComposeToTheSameTimes) {
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat4"});
  // The constellation comes first in this chain, so its condition applies at the starting member,
  // unlike the relay chain above, where it stands between two facilities.
  Make("Chain", "fan", {"Constellation/con", "Facility/Fac1", "Satellite/Sat1"});
  for (const char* op : {"ANY", "ATLEAST 2", "EXACTLY 1"}) {
    SCOPED_TRACE(op);
    ASSERT_EQ(Say(std::string("SETCONSTRAINT */Constellation/con OPERATOR ") + op + "\n"), "ACK");
    QoErr err = 0;
    ASSERT_NE(Compute("Chain/fan", err), 0) << err;
    QoTChain* ch = Ch("Chain/fan");
    const Results whole = TimesOf(ch);
    // any of them: the first member joins its links in one union
    if (std::string(op) == "ANY") {
      // Without a strand the comparisons further down would hold for empty lists and prove
      // nothing. Only ANY is required to have one.
      ASSERT_FALSE(whole.strands.empty());
    }
    // Three levels are walked: a step list for each member from index 1 on, the strand records in
    // that step, and in each record a list of links. In these records the intervals field holds
    // lists of intervals, not intervals themselves.
    for (int32_t m = 1; m < ch->stepLists->count; ++m) {
      auto* step = static_cast<QoTList*>(ch->stepLists->entries[m]);
      for (int32_t k = 0; k < step->count; ++k) {
        QoTList* links = static_cast<QoTChStrand*>(step->entries[k])->intervals;
        for (int32_t j = 0; j < links->count; ++j) {
          auto* l = static_cast<QoTList*>(links->entries[j]);
          const Ivs was = Of(l);
          // The times were copied into "was" first, because clearing drops the intervals they came
          // from. The list itself stays in place, so the chain still points to it when it
          // composes.
          QoUtListClear(l, err);
          for (const chtest::Iv& iv : was) {
            // An access [10, 30] becomes [10, 20] and [20, 30]. The middle is worked out once and
            // used as the stop of one piece and the start of the next, so they touch exactly, with
            // no gap or overlap from rounding.
            const double mid = 0.5 * (iv.start + iv.stop);
            Add(l, iv.start, mid);
            Add(l, mid, iv.stop);
          }
        }
      }
    }
    // Composing, not computing, so that the links cut above are what the results are made from.
    ASSERT_TRUE(QoChComposeChain(P("Chain/fan").c_str(), ch, err));
    const Results cut = TimesOf(ch);
    EXPECT_TRUE(Near(cut.complete, whole.complete, 0));
    ASSERT_EQ(cut.strands.size(), whole.strands.size());
    for (size_t i = 0; i < whole.strands.size(); ++i) {
      EXPECT_EQ(cut.strands[i].first, whole.strands[i].first);
      EXPECT_TRUE(Near(cut.strands[i].second, whole.strands[i].second, 0))
          << whole.strands[i].first;
    }
    ASSERT_EQ(cut.objects.size(), whole.objects.size());
    for (size_t i = 0; i < whole.objects.size(); ++i)
      EXPECT_TRUE(Near(cut.objects[i].second, whole.objects[i].second, 0))
          << whole.objects[i].first;
  }
}

// Needs no scenario, as the combination works on plain interval lists. For random inputs it
// compares each operator and N with a direct count, at sampled times, of how many inputs hold. The
// seed is fixed, so a failing round comes again with the same standard library.
TEST(QoChCombineCondition, AgreesWithCountingOverRandomInputs) {
  std::mt19937 rng(6401);
  // The period handed to the combination, 0 to 20 s. It matters where a condition holds outside
  // all inputs: exactly 0 must reach out to both of these bounds.
  const double t0 = 0, t1 = Grid::T(Grid::kSteps);
  for (int round = 0; round < 60; ++round) {
    // Runs through 1 to 5 inputs, twelve rounds each. As N goes from 0 to 4, both N above and N
    // below the number of inputs occur.
    const int c = 1 + round % 5;
    // inputs with ends on odd half-milliseconds, so that no grid point is an end
    std::vector<QoTList*> inputs;
    std::vector<Ivs> raw;
    QoErr e = 0;
    for (int i = 0; i < c; ++i) {
      QoTList* l = NewList(e);
      Ivs v;
      double t = std::uniform_real_distribution<>(0, 3)(rng);
      while (t < 19.0) {
        const double len = std::uniform_real_distribution<>(0.2, 4)(rng);
        // With t = 1.2347 and len = 2 the ends become 1.2345 and 3.2345, each half a millisecond
        // from the nearest grid points. Rounding in the comparison therefore cannot flip a sample.
        const double a = std::floor(t * 1000) / 1000 + 0.0005,
                     b = std::floor((t + len) * 1000) / 1000 + 0.0005;
        Add(l, a, std::min(b, 19.9995));
        // The same ends are kept apart from the list. The expected count reads only this copy,
        // while the lists are reused for all 25 pairs of operator and N; a combination that
        // altered its inputs would show up as wrong samples.
        v.push_back({a, std::min(b, 19.9995)});
        // At least 0.1 s is left before the next start, so the intervals of one input never touch
        // or overlap.
        t += len + std::uniform_real_distribution<>(0.1, 3)(rng);
      }
      inputs.push_back(l);
      raw.push_back(v);
    }
    for (int op = 0; op <= 4; ++op)
      for (int n = 0; n <= 4; ++n) {
        // Each pair starts from an empty accumulator and feeds the inputs one at a time, with i
        // counted from 1 and the total c known from the start. The result is read only after the
        // last input, when i equals c.
        QoTList* acc = NewList(e);
        for (int i = 1; i <= c; ++i)
          QoChCombineCondition(op, n, inputs[i - 1], acc, i, c, t0, t1, e);
        const Ivs got = Of(acc);
        int wrong = 0;
        // Every seventh millisecond is sampled, which keeps the many combinations quick. The
        // shortest input interval is about 0.2 s, so it still meets some 28 samples.
        for (int k = 0; k < Grid::kSteps; k += 7) {
          const double t = Grid::T(k);
          int count = 0;
          // An input adds at most 1 at a given time, so this is the number of inputs that hold
          // there.
          for (const Ivs& v : raw) count += Covers(v, t) ? 1 : 0;
          bool want = false;
          switch (op) {
            case 0:
              want = count >= 1;
              break;
            case 1:
              want = count == c;
              break;
            // fewer inputs than N: the highest level reached, so all of them
            case 2:
              // N is held between 1 and c: N = 0 asks for one input, and N = 4 with two inputs
              // asks for both.
              want = count >= std::max(1, std::min(n, c));
              break;
            case 3:
              // Unlike "at least", N is not lowered here: exactly 4 of two inputs never holds. N =
              // 0 asks for the times that no input covers.
              want = n == 0 ? count == 0 : (n <= c && count == n);
              break;
            case 4:
              // Operator 4 gives the first input alone, whatever the others hold.
              want = Covers(raw[0], t);
              break;
          }
          if (Covers(got, t) != want) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "op " << op << " N " << n << " inputs " << c << " round " << round;
        QoUtListDelete(acc, e);
      }
    // Freed only now, because all operators and values of N of this round share these inputs.
    for (QoTList* l : inputs) QoUtListDelete(l, e);
  }
}

// ---- cancel at every step of a small chain

class ChainCancel : public chtest::World {};

// A first run without a cancel counts the progress updates. The chain is then computed once for
// each of them, with the cancel at update k, so every point where a cancel can come in is tried.
TEST_F(ChainCancel, CancelAtAnyStepLeavesNoResultAndNoCounter) {
  Site("Fac1");
  Site("Fac2");
  Satellite("Sat1");
  Satellite("Sat2");
  Make("Constellation", "con", {"Satellite/Sat1", "Satellite/Sat2"});
  Make("Chain", "c", {"Facility/Fac1", "Constellation/con", "Facility/Fac2"});
  // 2 + 2 links and at most 2 complete paths
  pcttest::Install(0);
  QoErr err = 0;
  ASSERT_NE(Compute("Chain/c", err), 0);
  const int steps = static_cast<int>(pcttest::Rec().updates.size());
  // The four links alone give four updates. How many more come depends on the paths that turn out
  // complete, so only the lower bound is fixed.
  ASSERT_GE(steps, 4);
  EXPECT_EQ(pcttest::Rec().updates[0].message, "Processing chain step 1 of 7...");
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE(k);
    pcttest::Install(k);
    EXPECT_EQ(Compute("Chain/c", err), 0);
    EXPECT_EQ(err, 1001u);
    // The run before the loop left this flag at 1, so the first pass also shows that a cancelled
    // computation does not leave the earlier results marked as valid.
    EXPECT_EQ(Ch("Chain/c")->computed, 0);
    // A counter left above 0 would carry into the next computation's progress.
    EXPECT_EQ(QoChProgressCounter(), 0);
  }
  // the display titled by the computation itself when nobody opened one
  EXPECT_EQ(pcttest::Rec().titles.front(), "Computing Chain");
  QoUtPctCmpltResetForTest();
  // after the cancels a computation runs through again
  ASSERT_NE(Compute("Chain/c", err), 0);
  EXPECT_EQ(Ch("Chain/c")->computed, 1);
}

}  // namespace

namespace {

// Makes one chain with a single strand but does not compute it; each test decides when and how
// that happens.
class ChainResults : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
    Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  }
};

TEST_F(ChainResults, QueriesOfTheResults) {
  QoErr err = 0;
  ASSERT_NE(Compute("Chain/fsf", err), 0);
  const chtest::Ivs& ref = chtest::Ref().chains.at("FacSatFac").complete;
  ASSERT_FALSE(ref.empty());
  // an object of a strand at a time of it, and outside
  const double in = 0.5 * (ref[0].start + ref[0].stop);
  // The time 5 s before the first start lies far outside the millisecond tolerance of the interval
  // ends. "Satellite/Sat" is the beginning of a member's name and must still answer 0: names match
  // whole.
  const struct {
    double t;
    const char* rel;
    int32_t want;
  } kAsk[] = {{in, "Satellite/Sat1", 1},
              {in, "Facility/Fac2", 1},
              {ref[0].start - 5, "Satellite/Sat1", 0},
              {in, "Satellite/Sat2", 0},
              {in, "Satellite/Sat", 0}};
  for (const auto& a : kAsk) {
    QoTChObjTime q{a.t, a.rel};
    auto* ans = reinterpret_cast<const int32_t*>(ExecFirst(P("Chain/fsf").c_str(), QO_LOCAL,
                                                           "ObjIntervalConstraint",
                                                           reinterpret_cast<QoWord>(&q), err));
    ASSERT_NE(ans, nullptr);
    EXPECT_EQ(*ans, a.want) << a.rel << " " << a.t;
  }
  QoTUnitsRec units{};
  units.dateUnit = 300;  // epoch seconds
  auto* text = reinterpret_cast<char*>(ExecFirst(P("Chain/fsf").c_str(), QO_LOCAL, "GetIntervals",
                                                 reinterpret_cast<QoWord>(&units), err));
  ASSERT_NE(text, nullptr);
  // Only the head of the text is compared: strand name, chain path and number of intervals. The
  // chain has one strand, so that number equals the count of its complete intervals.
  const std::string want = "Facility/Fac1 to Satellite/Sat1 to Facility/Fac2  " + P("Chain/fsf") +
                           "  " + std::to_string(ref.size()) + " ";
  EXPECT_EQ(std::string(text).substr(0, want.size()), want);
  // The text belongs to the caller, unlike the answer of ObjIntervalConstraint above, which is
  // read in place and not freed.
  QoMMemFree(text, err);
  text = reinterpret_cast<char*>(ExecFirst(P("Chain/fsf").c_str(), QO_LOCAL, "GetStrands",
                                           reinterpret_cast<QoWord>(&units), err));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text).substr(0, 1 + want.size()), " " + want);
  QoMMemFree(text, err);
}

TEST_F(ChainResults, ComputingUnderTheDisplayAndItsRefusals) {
  pcttest::Install(0);
  QoTChain* c = Ch("Chain/fsf");
  c->autoCompute = 0;
  c->computed = 0;
  QoErr err = 0;
  auto* flag = reinterpret_cast<const int32_t*>(
      ExecFirst(P("Chain/fsf").c_str(), QO_LOCAL, "PctCmpltComputeChain", 0, err));
  // The answer is the address of the chain's own flag, not a copy, so it must not be freed and it
  // follows later changes. The flag was set to 0 by hand before, so a 1 can only come from this
  // call.
  ASSERT_EQ(flag, &c->computed);
  EXPECT_EQ(*flag, 1);
  EXPECT_EQ(c->autoCompute, 0);  // put back
  EXPECT_EQ(pcttest::Rec().titles, (std::vector<std::string>{"Computing Chain"}));
  // without force a chain that computes on request only is left as it is
  c->computed = 0;
  int32_t force = 0;
  ExecFirst(P("Chain/fsf").c_str(), QO_LOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force),
            err);
  EXPECT_EQ(c->computed, 0);
  // Declining to compute is not an error: err stays 0 and only the flag tells that there are no
  // results.
  EXPECT_EQ(err, 0u);
  QoUtPctCmpltResetForTest();
  // one member: 8005 and nothing left of the results before
  ASSERT_EQ(Say("REMOVEOBJECT */Chain/fsf Facility/Fac2\n"), "ACK");
  ASSERT_EQ(Say("REMOVEOBJECT */Chain/fsf Satellite/Sat1\n"), "ACK");
  Compute("Chain/fsf", err);
  EXPECT_EQ(err, 8005u);
  // The lists are emptied but still there, so code that reads the results after a refusal finds a
  // count of 0 and not a null list.
  EXPECT_EQ(c->strands->count, 0);
  EXPECT_EQ(c->complete->count, 0);
  EXPECT_EQ(c->computed, 0);
  // records without their tags
  QoTChMember bad{0, nullptr, 0};
  // These records are zero-filled and live on the stack, so the free must turn them down with 8001
  // before it releases anything.
  QoChMemberFree(&bad, err);
  EXPECT_EQ(err, 8001u);
  QoTChStrand badStrand{0, nullptr, nullptr, nullptr, nullptr};
  QoChStrandFree(&badStrand, err);
  EXPECT_EQ(err, 8001u);
}

// The method tables as the classes carry them, in this order.
TEST(QoChTables, InTheirOrder) {
  // The order is part of the check, as the flags and shared handlers below are looked up by
  // position in the table.
  const std::vector<std::string> chain = {"AddRefs",
                                          "Compute",
                                          "ComputeChain",
                                          "PctCmpltComputeChain",
                                          "FILELOADSUFFIXES",
                                          "FILESAVESUFFIXES",
                                          "NEW",
                                          "LOAD",
                                          "NEWPP",
                                          "LOADPP",
                                          "REFNOTIFY",
                                          "SAVE",
                                          "UNLOAD",
                                          "AddInstsToChain",
                                          "GetCompleteIntervals",
                                          "GetGaps",
                                          "GetCostCalcIntvls",
                                          "SetCostCalcIntvls",
                                          "GetIntervals",
                                          "GetStrands",
                                          "GetCostStrandIntervals",
                                          "ObjIntervalConstraint",
                                          "GetInsts",
                                          "ObjectPaths",
                                          "NumberOfObjects",
                                          "TimePeriod",
                                          "NotLoaded",
                                          "Loaded",
                                          "PostIntervalUpdate",
                                          "PreIntervalUpdate",
                                          "PostMultiObjUpdate",
                                          "PreMultiObjUpdate",
                                          "IsMultiObj",
                                          "RemoteMessage",
                                          "AddObjectToChainIPC",
                                          "RemChainObjectIPC"};
  const std::vector<std::string> constellation = {"AddRefs",
                                                  "FILELOADSUFFIXES",
                                                  "FILESAVESUFFIXES",
                                                  "NEW",
                                                  "LOAD",
                                                  "LOADPP",
                                                  "REFNOTIFY",
                                                  "SAVE",
                                                  "UNLOAD",
                                                  "ObjectPaths",
                                                  "GetInsts",
                                                  "NumberOfObjects",
                                                  "AddInstsToConst",
                                                  "AddFacsToConst",
                                                  "RemInstsFromConst",
                                                  "NotLoaded",
                                                  "Loaded",
                                                  "GetAvailMtx",
                                                  "SetAvailMtx",
                                                  "IsMultiObj",
                                                  "RemoteMessage",
                                                  "AddObjectToChainIPC",
                                                  "RemChainObjectIPC",
                                                  "CnSetOpIPC"};
  auto names = [](const QoTMethod* t, int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(t[i].name);
    return out;
  };
  int32_t n = 0;
  const QoTMethod* t = QoChChainMethods(&n);
  EXPECT_EQ(names(t, n), chain);
  // Positions 4 and 5 are FILELOADSUFFIXES and FILESAVESUFFIXES, the only entries with flag 1. A
  // method put in before them moves these positions and the ones used below.
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(t[i].flag, i == 4 || i == 5 ? 1 : 0) << t[i].name;
  // one handler where the Part names one: both compute words, the hooks in pairs
  EXPECT_EQ(t[1].handler, t[2].handler);
  EXPECT_EQ(t[8].handler, t[9].handler);
  EXPECT_EQ(t[28].handler, t[30].handler);
  EXPECT_EQ(t[29].handler, t[31].handler);
  t = QoChConstellationMethods(&n);
  EXPECT_EQ(names(t, n), constellation);
  // Positions 12 and 13 are AddInstsToConst and AddFacsToConst, two names for one handler.
  EXPECT_EQ(t[12].handler, t[13].handler);
  t = QoChGfxExtMethods(&n);
  EXPECT_EQ(names(t, n), (std::vector<std::string>{"NEW", "UNLOAD", "AnimCycle", "ChGfxExtInst"}));
  t = QoChChainGfxMethods(&n);
  EXPECT_EQ(names(t, n), (std::vector<std::string>{"IsViewBase", "IsViewDest", "InitGfx", "DrawGfx",
                                                   "ClearGfx", "RemoveGfx", "ObjectPicked"}));
  t = QoChConstellationAccessMethods(&n);
  EXPECT_EQ(names(t, n), (std::vector<std::string>{"InvalidAccessObject"}));
}

}  // namespace
