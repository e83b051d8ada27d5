// Find-or-create of access objects, their names and refusals, and the faults of the common
// evaluators and value forms.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "AccessTestTree.h"
#include "core/QoDbSubObj.h"

namespace ivtest {
namespace {

// Requests accesses between a facility and a satellite and checks which record comes back, whether
// it was searched again, and how refusals and failures are reported. The later tests call the
// evaluators and value readers directly, without a search. W() is the shared world: its sat table
// supplies the satellite's states, so changing it steers the next computation. Reuse is proved by
// counters, W().dynStateCalls and QoIvGridPointCount, which must stand still when nothing is
// computed.
class Find : public FacSatTree {};

TEST_F(Find, ReversedPairAndRepeatedRequests) {
  QoErr err = 0;
  QoTIvAccess* a = QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(err, 0u);
  // Taken after the first search, so any later rise would mean that a repeated request computed
  // again.
  const int calls = W().dynStateCalls;
  EXPECT_EQ(QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err), a);
  EXPECT_EQ(W().dynStateCalls, calls);  // not computed again
  EXPECT_EQ(QoIvGetAccess(sat_.c_str(), fac_.c_str(), nullptr, 1, 0, 0, err), a);
  // Until now the reversed pair found the same record. With this flag set the two directions count
  // as different, so the reversed request must make a record of its own.
  a->dupIsDifferent = 1;
  QoTIvAccess* b = QoIvGetAccess(sat_.c_str(), fac_.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  // with no available times from either end the scenario interval is searched
  EXPECT_EQ(Intervals(a->considered), (std::vector<std::pair<double, double>>{{0, 86400}}));
}

TEST_F(Find, TemporaryAccessesTakeTheNextFreeNumber) {
  QoErr err = 0;
  Make(kAccSlot, "Temp");
  Make(kAccSlot, "Temp1");
  // An ordinary access for the pair exists first, so the temporary request below cannot pass
  // merely because there was nothing to find.
  QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err);
  // The second 1 asks for a temporary record. Temp and Temp1 are taken, so it becomes Temp2.
  QoTIvAccess* t = QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 1, 0, err);
  ASSERT_NE(t, nullptr);
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(t), err);
  EXPECT_EQ(std::string(path), std::string(kAccSlot) + "/Temp2");
  QoMMemFree(path, err);
}

TEST_F(Find, PairsThatMayNotSeeEachOther) {
  const std::string sen1 = Make((sat_ + "/Sensor").c_str(), "sen1");
  const std::string sen2 = Make((sat_ + "/Sensor").c_str(), "sen2");
  // a satellite whose name holds the word is not a missile system
  const std::string ms = Make(kSatSlot, "MissileSystem1");
  const std::string ms1 = Make((ms + "/Sensor").c_str(), "a");
  const std::string ms2 = Make((ms + "/Sensor").c_str(), "b");
  // The refused pairs are an object with itself, a sensor with the satellite that carries it, and
  // two sensors on one satellite, the last also under a satellite with a misleading name.
  struct Case {
    std::string from, to;
  } cases[] = {{fac_, fac_}, {sen1, sat_}, {sen1, sen2}, {ms1, ms2}};
  for (const Case& c : cases) {
    // Cleared for each pair, so the code checked below comes from this call and not from the pair
    // before.
    QoErr err = 0;
    EXPECT_EQ(QoIvGetAccess(c.from.c_str(), c.to.c_str(), nullptr, 1, 0, 0, err), nullptr)
        << c.from;
    EXPECT_EQ(err, QO_IV_ERR_NOT_ALLOWED) << c.from << " " << c.to;
  }
  QoErr err = 0;
  EXPECT_EQ(QoIvGetAccess(nullptr, sat_.c_str(), nullptr, 1, 0, 0, err), nullptr);
  EXPECT_EQ(err, QO_IV_ERR_NULL_ARG);
}

TEST_F(Find, TheComputationsStatusIsReturned) {
  // the satellite's states end half-way through the scenario interval
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
  W().sat = Line(p, v, -100, 40000, 60);
  QoErr err = 0;
  QoTIvAccess* a = QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err);
  EXPECT_EQ(err, QO_IV_ERR_TABLE_SHORT);
  // The error does not withhold the record: what was found while states existed is still returned.
  // The check below leaves a second of slack past the last state at 40000.
  ASSERT_NE(a, nullptr);
  for (auto [s, e] : Intervals(a->intervals)) EXPECT_LE(e, 40001.0) << s;
}

TEST_F(Find, AFailedRecordIsComputedAgainWhenFound) {
  const Table good = W().sat;
  W().sat = Table{};  // no states yet
  for (bool reversed : {false, true}) {
    // The first pass ends with good states in place, so the second has to empty the table again to
    // get its failure.
    W().sat = Table{};
    QoErr err = 0;
    QoTIvAccess* a = QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(err, QO_IV_ERR_NO_STATE_DATA);
    EXPECT_TRUE(Intervals(a->intervals).empty());
    // the states arrive: the same pair, asked again (either way round), is searched again
    W().sat = good;
    const int calls = W().dynStateCalls;
    QoTIvAccess* b = reversed ? QoIvGetAccess(sat_.c_str(), fac_.c_str(), nullptr, 1, 0, 0, err)
                              : QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err);
    // The failed record is filled in place, so pointers to it stay valid, even when the pair is
    // asked for the other way round.
    EXPECT_EQ(b, a) << reversed;
    EXPECT_EQ(err, 0u) << reversed;
    EXPECT_GT(W().dynStateCalls, calls) << reversed;
    EXPECT_FALSE(Intervals(a->intervals).empty()) << reversed;
    // and once it succeeded it is kept as it is
    const int after = W().dynStateCalls;
    EXPECT_EQ(QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err), a);
    EXPECT_EQ(W().dynStateCalls, after);
    char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(a), err);
    // Unloads the record so that the reversed pass starts with none; otherwise it would find this
    // successful one and never see NO_STATE_DATA.
    QoUtUnloadInst(path, err);
    QoMMemFree(path, err);
  }
}

TEST_F(Find, ACreationFailureGivesNoOrphanRecord) {
  // Accesses are to be created under a root that names no instance, so the creation itself fails.
  // The code must report that and not a name clash.
  W().rootAnswer = "/Application/PYX/Scenario/nothere";
  QoErr err = 0;
  EXPECT_EQ(QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, err), nullptr);
  EXPECT_NE(err, 0u);
  EXPECT_NE(err, QO_ERR_NAME_TAKEN);
}

TEST_F(Find, NamesAndLabels) {
  QoErr err = 0;
  char slot[256], name[256];
  QoIvAccessPath(fac_.c_str(), sat_.c_str(), slot, sizeof slot, name, sizeof name, err);
  ASSERT_EQ(err, 0u);
  EXPECT_STREQ(slot, kAccSlot);
  // the whole handle: two records can never share a name
  const QoWord data = QoUtGetInstData(fac_.c_str(), err);
  char want[64];
  // The prefix is the letter O followed by x, not a zero. PRIXPTR prints the handle at full
  // pointer width in capitals, so a handle 0x7F12AB gives "Ox7F12AB-To-".
  std::snprintf(want, sizeof want, "Ox%" PRIXPTR "-To-", static_cast<uintptr_t>(data));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(std::string(name).rfind(want, 0), 0u) << name;
  char label[256];
  QoIvAccessLabel(fac_.c_str(), sat_.c_str(), nullptr, 0, label, sizeof label, err);
  EXPECT_STREQ(label, "Facility-fac1-To-Satellite-sat1");
  const std::string sen = Make((sat_ + "/Sensor").c_str(), "sen1");
  // With no second object the label describes one object alone, and a sensor's label begins with
  // its parent.
  QoIvAccessLabel(sen.c_str(), nullptr, nullptr, 0, label, sizeof label, err);
  EXPECT_STREQ(label, "Satellite-sat1-Sensor-sen1");
  // texts that do not fit their buffers are refused, not cut
  char tiny[8] = "x";
  QoIvAccessLabel(fac_.c_str(), sat_.c_str(), nullptr, 0, tiny, sizeof tiny, err);
  EXPECT_EQ(err, QO_IV_ERR_NO_OUTPUT);
  // The label needs 31 characters and a terminator. The buffer held "x" before, so the empty text
  // shows that the call cleared it.
  EXPECT_STREQ(tiny, "");
  QoIvAccessPath(fac_.c_str(), sat_.c_str(), nullptr, 0, nullptr, 0, err);
  EXPECT_EQ(err, QO_IV_ERR_NO_OUTPUT);
}

double g_never = 0;
TEST_F(Find, ASampledTypeWithoutEvaluatorHolds) {
  QoErr e = 0;
  // The type gets an empty evaluator, so there is nothing to call while sampling. It must count as
  // fulfilled: the search neither fails nor loses its intervals.
  QoIvRegisterConstraintType("Null", "Satellite", QoTIvEvaluator{}, 1, 6, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 1, 0.34, 0, 0, nullptr, 1,
                             Classes({"Facility"}), e);
  QoTIvConstraintEdit ed{"Null", nullptr, 0};
  ExecFirst(sat_.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&ed), e);
  ASSERT_EQ(e, 0u);
  QoTIvAccess* a = QoIvGetAccess(fac_.c_str(), sat_.c_str(), nullptr, 1, 0, 0, e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(e, 0u);
  EXPECT_FALSE(Intervals(a->intervals).empty());
  (void)g_never;
}

TEST_F(Find, SetConstraintReplacesOrAdds) {
  QoErr err = 0;
  SetLimits(fac_, "Range", false, 0, true, 1e6);
  SetLimits(fac_, "Range", false, 0, true, 2e6);
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(fac_.c_str(), QO_LOCAL, "Constraints", 0, err));
  // Counted by name, because the list can also hold constraints the facility got from its class
  // defaults.
  int n = 0;
  for (int32_t i = 0; i < list->count; ++i)
    n += std::strcmp(static_cast<QoTIvObjConstraint*>(list->entries[i])->name, "Range") == 0;
  EXPECT_EQ(n, 1);
  QoTIvConstraintEdit ed{"NoSuchType", nullptr, 0};
  ExecFirst(fac_.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
  EXPECT_EQ(err, QO_IV_ERR_NOT_USABLE);
  // a new facility starts with its class defaults
  EXPECT_NE(QoIvFindConstraintType("Facility", "LineOfSight"), nullptr);
  const std::string f2 = MakeFacility("fac2", 1, 1, 0);
  list = reinterpret_cast<QoTList*>(ExecFirst(f2.c_str(), QO_LOCAL, "Constraints", 0, err));
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(static_cast<QoTIvObjConstraint*>(list->entries[0])->name, "LineOfSight");
}

// What one process's search left, installed by another into a fresh record of the same pair,
// leaves that record as the search would have without searching; bytes that do not fit the
// pair's stages, or another pair's, are searched as ever.
struct Outcome {
  // Filled stage by stage, each stage's output before the lists of its constraints, with the
  // record's final intervals last; the installation test reads them with back().
  std::vector<std::vector<std::pair<double, double>>> lists;
  std::vector<int64_t> flags;
  // Compares times exactly, without a tolerance, so an installed outcome must match the search to
  // the last bit.
  bool operator==(const Outcome&) const = default;
};
Outcome OutcomeOf(const QoTIvAccess* r) {
  Outcome o;
  // A record without stages is allowed and contributes just its final intervals and its two
  // closing flags.
  for (int32_t i = 0; r->stages && i < r->stages->count; ++i) {
    const auto* st = static_cast<const QoTIvStage*>(r->stages->entries[i]);
    o.lists.push_back(Intervals(st->output));
    o.flags.insert(o.flags.end(),
                   {st->input != nullptr, st->tablesIncomplete, st->fromStates, st->toStates});
    for (int32_t k = 0; st->constraints && k < st->constraints->count; ++k) {
      const auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[k]);
      o.lists.push_back(Intervals(c->intervals));
      o.flags.push_back(c->scratch);
    }
  }
  o.lists.push_back(Intervals(r->intervals));
  o.flags.insert(o.flags.end(), {r->dupIsDifferent, r->lastStatus});
  return o;
}

TEST_F(Find, AnInstalledOutcomeLeavesTheRecordTheSearchWould) {
  // The range limit adds a second stage beside line of sight, so the saved outcome covers more
  // than one.
  SetLimits(fac_, "Range", false, 0, true, 3e6);
  // a record of the test's own, its stages in order (line of sight, then range)
  auto compute = [&](const QoIvGivenOutcome* given) {
    QoErr err = 0;
    QoTList* list = QoIvBuildConstraintList(fac_.c_str(), sat_.c_str(), err);
    QoTList* stages = QoIvBuildStages(fac_.c_str(), sat_.c_str(), list, 1, err);
    // Two windows with a gap from 43200 to 50000, so the search runs over a list in pieces and not
    // a single span.
    QoTList* considered = List({{0, 43200}, {50000, 86400}});
    QoTIvAccess* rec = nullptr;
    const int64_t points = QoIvGridPointCount();
    QoIvComputeAccess(considered, fac_.c_str(), sat_.c_str(), stages, 0, 1, 1, &rec, err);
    EXPECT_EQ(err, 0u);
    // installed: not a grid point searched
    EXPECT_EQ(QoIvGridPointCount() == points, given && given->installed);
    QoErr e = 0;
    // The windows still belong to this function after the computation, so they are deleted here.
    QoUtListDelete(considered, e);
    return rec;
  };
  auto release = [](QoTIvAccess* r) {
    QoErr e = 0;
    QoIvAccessFree(r, e);
  };
  QoTIvAccess* searched = compute(nullptr);
  ASSERT_NE(searched, nullptr);
  ASSERT_GE(searched->stages->count, 2);
  const Outcome want = OutcomeOf(searched);
  ASSERT_FALSE(want.lists.back().empty());  // the satellite passes over the facility
  const std::vector<uint8_t> bytes = QoIvOutcomeBytes(searched);
  ASSERT_FALSE(bytes.empty());
  {
    // The outcome is not handed to QoIvComputeAccess. Constructing this object offers it for the
    // pair of data handles, and compute merely reads back whether it was installed.
    QoIvGivenOutcome given(searched->fromData, searched->toData, bytes);
    QoTIvAccess* installed = compute(&given);
    EXPECT_TRUE(given.installed);
    EXPECT_EQ(OutcomeOf(installed), want);
    // the next computation searches again
    QoTIvAccess* again = compute(nullptr);
    // given is still in scope here, so this also shows that an outcome is used up by one
    // computation.
    EXPECT_EQ(OutcomeOf(again), want);
    release(installed);
    release(again);
  }
  std::vector<uint8_t> moreStages = bytes;
  // The bytes open with the count of stages, so raising the first one no longer fits the pair's
  // stages while the length stays right.
  ++moreStages[0];
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool swapped;
  } refused[] = {
      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), false},
      {"a byte too many",
       [&] {
         std::vector<uint8_t> v = bytes;
         v.push_back(0);
         return v;
       }(),
       false},
      {"another count of stages", moreStages, false},
      {"nothing", {}, false},
      {"the reverse pair's", bytes, true},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // The swapped case offers intact bytes under the two handles in reverse, so it is the pair
    // that must be refused and not the content.
    QoIvGivenOutcome given(c.swapped ? searched->toData : searched->fromData,
                           c.swapped ? searched->fromData : searched->toData, c.bytes);
    QoTIvAccess* r = compute(&given);
    EXPECT_FALSE(given.installed);
    // A refusal is silent: compute expects no error, and the ordinary search must give the same
    // outcome as if nothing had been offered.
    EXPECT_EQ(OutcomeOf(r), want);
    release(r);
  }
  // a failed computation sends nothing: it is searched, and its posts made, where it runs
  searched->lastStatus = QO_IV_ERR_NOT_USABLE;
  // The same record gave bytes earlier; only its status has changed since, so the status alone
  // holds them back.
  EXPECT_TRUE(QoIvOutcomeBytes(searched).empty());
  release(searched);
}

// ---- evaluators and value forms

class Forms : public AccessTree {};

// The request borrows the open file; the test closes it after reading.
QoTDbExtLoadRequest Reader(FILE* f) { return QoTDbExtLoadRequest{"/x", "/tmp", f, 0}; }

FILE* Text(const char* s) {
  FILE* f = std::tmpfile();
  std::fputs(s, f);
  // Writing leaves the position at the end, so without this the reader would find nothing.
  std::rewind(f);
  return f;
}

TEST_F(Forms, IntervalsFailClosed) {
  QoErr err = 0;
  QoTList* considered = List({{0, 100}, {200, 300}});
  QoTIvIntervalsValue missing{const_cast<char*>("/no/such/intervals.int"), nullptr, 1};
  // A file that does not exist and a null value must end alike: no interval holds, instead of the
  // considered ones passing through, and a message is posted.
  for (void* value : {static_cast<void*>(&missing), static_cast<void*>(nullptr)}) {
    QoTList* out = List({});
    QoTIvEvalArgs a{};
    a.value = value;
    // Old messages are removed so that the check below sees one from this evaluation.
    pyxtest::Posts().clear();
    QoIvIntervalsEval("/x", considered, &a, out);
    EXPECT_TRUE(Intervals(out).empty());
    EXPECT_FALSE(pyxtest::Posts().empty());
    QoUtListDelete(out, err);
  }
  QoUtListDelete(considered, err);
}

// The limits are seconds of the day and repeat daily. In the first case the window 3600 to 7200 is
// over before the span starts at 36000, so it first appears a day later at 86400 + 3600 = 90000,
// then at 176400.
TEST_F(Forms, GmtWindows) {
  QoErr err = 0;
  // the epoch of these tests' times is a midnight
  struct Case {
    // The fields are the minimum, the maximum, and whether each is in use. A minimum above the
    // maximum wraps round midnight and gives two pieces in a day.
    QoTIvMinMax v;
    double t0, t1;
    std::vector<std::pair<double, double>> want;
  } cases[] = {
      {{3600, 7200, 1, 1}, 36000, 200000, {{90000, 93600}, {176400, 180000}}},
      {{3600, 0, 1, 0}, 0, 86400, {{3600, 86400}}},                  // no maximum: to the day's end
      {{0, 7200, 0, 1}, 0, 86400, {{0, 7200}}},                      // no minimum: from midnight
      {{82800, 3600, 1, 1}, 0, 86400, {{0, 3600}, {82800, 86400}}},  // across midnight
  };
  for (const Case& c : cases) {
    QoTList* considered = List({{c.t0, c.t1}});
    QoTList* out = List({});
    QoTIvEvalArgs a{};
    QoTIvMinMax v = c.v;
    a.value = &v;
    QoIvGmtEval("/x", considered, &a, out);
    auto got = Intervals(out);
    // Stops the test on a different count, since the loop below indexes the expected list by the
    // length of the result.
    ASSERT_EQ(got.size(), c.want.size()) << c.v.min << " " << c.v.max;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.want[i].first, 1e-4);
      EXPECT_NEAR(got[i].second, c.want[i].second, 1e-4);
    }
    QoUtListDelete(out, err);
    QoUtListDelete(considered, err);
  }
}

TEST_F(Forms, ReadPrintCopyFree) {
  QoErr err = 0;
  FILE* f = Text("  Min 5\n");
  QoTDbExtLoadRequest ctx = Reader(f);
  auto* r = static_cast<QoTIvMinMax*>(QoIvReadAngleRange(&ctx, err));
  ASSERT_NE(r, nullptr);
  // Angles are read in degrees and kept in radians: 5 degrees is 0.0872664626. Printing turns them
  // back and leaves out the unused maximum.
  EXPECT_NEAR(r->min, 0.0872664626, 1e-10);
  EXPECT_EQ(r->useMax, 0);
  char* t = QoIvPrintAngleRange(r, nullptr, err);
  EXPECT_STREQ(t, "Min  5.0000000000e+00");
  void* copy = nullptr;
  // The copy is a separate allocation with the same bytes, so both it and the original are freed
  // below.
  QoIvCopyRange(r, &copy, err);
  EXPECT_EQ(std::memcmp(copy, r, sizeof *r), 0);
  QoMMemFree(t, err);
  QoMMemFree(copy, err);
  QoMMemFree(r, err);
  std::fclose(f);
  // lighting: a known word, none (DirectSun) and an unknown one (refused)
  struct Case {
    const char* text;
    // 0 marks the text that must be refused; the branch below then expects a null value.
    int32_t cond;
    QoErr err;
  } cases[] = {{"Penumbra\n", 3, 0}, {"\n", 5, 0}, {"Sunny\n", 0, QO_IV_ERR_VALUE}};
  for (const Case& c : cases) {
    FILE* g = Text(c.text);
    QoTDbExtLoadRequest cx = Reader(g);
    auto* v = static_cast<int32_t*>(QoIvReadLighting(&cx, err));
    EXPECT_EQ(err, c.err) << c.text;
    if (c.cond) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(*v, c.cond);
    } else {
      EXPECT_EQ(v, nullptr);
    }
    QoMMemFree(v, err);
    std::fclose(g);
  }
  // a body value is the registered body itself
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  void* b = nullptr;
  QoIvCopyBody(earth, &b, err);
  // Copying hands back the same pointer, so b must not be freed like the range copy above.
  EXPECT_EQ(b, earth);
}

TEST_F(Forms, RatesAndDurationsAtTheirEdges) {
  QoTIvObjState own{};
  QoTIvEvalArgs a{};
  a.own = &own;
  QoTIvStateCache& c = own.cache;
  // Position and velocity have a negative product, so the objects approach. At a range of exactly
  // 0.1 the rate is the whole speed, sqrt(9 + 16) = 5, with that sign.
  c.relPosition[0] = 0.1, c.relVelocity[0] = -3, c.relVelocity[1] = 4, c.range = 0.1;
  EXPECT_DOUBLE_EQ(QoIvRangeRateEval(0, &a), -5.0);
  c.range = 0.1000001;
  // Just beyond 0.1 the rate is the velocity along the line of sight, position times velocity over
  // range, about -3 here.
  EXPECT_DOUBLE_EQ(QoIvRangeRateEval(0, &a), 0.1 * -3 / 0.1000001);
  c.range = 0.001;
  // Almost on top of each other, the two get a fixed large angular rate instead of a quotient that
  // grows without bound.
  EXPECT_EQ(QoIvAngularRateEval(0, &a), 1.0e6);
  EXPECT_EQ(QoIvRangeEval(0, nullptr), -1.0);
  QoErr err = 0;
  QoTList* considered = List({{0, 60}, {100, 159}});
  QoTList* out = List({});
  // A minimum of 60 s with no maximum. The first interval lasts exactly 60 s and stays, as the
  // limit is inclusive; the second lasts 59 s and is dropped.
  QoTIvMinMax v{60, 0, 1, 0};
  a.value = &v;
  QoIvDurationEval("/x", considered, &a, out);
  EXPECT_EQ(Intervals(out), (std::vector<std::pair<double, double>>{{0, 60}}));
  QoUtListDelete(out, err);
  QoUtListDelete(considered, err);
}

}  // namespace
}  // namespace ivtest
