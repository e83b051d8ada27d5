// Access at one instant and a pair's constraint as a function of time, against the access
// search and the 7-day reference of tools/make_access_reference.py.
#include <fstream>
#include <sstream>

#include "AccObjTestTree.h"
#include "FacSatAccessRef.h"
#include "astro/geometry/QoAsPosVel.h"

namespace ivtest {
namespace {

// Asks through "1PtAccess" whether one object can access another object or a point at a single
// instant, and checks the answers against the intervals of QoIvGetAccess and limits read from a
// reference file. The fixture registers satellite constraint types whose evaluators return fixed
// numbers, so an answer can be predicted without geometry. Tests on the reference case call
// Reference() first, because it loads the ephemeris, sets the week and makes the two objects with
// their limits. The last test evaluates one constraint of a pair as a function of time.
double Constant(double, QoTIvEvalArgs*) { return 5.0; }
double Half(double, QoTIvEvalArgs*) { return 0.5; }
double Nothing(double, QoTIvEvalArgs*) { return 0.0; }
// The comma expression stores the code in err and then yields nullptr, so the preparation step
// reports both a failure and no prepared data.
void* Refuse(QoWord, QoWord, QoErr& err) { return err = QO_IV_ERR_VALUE, nullptr; }

struct Ref {
  double lat = 0, lon = 0, alt = 0, minEl = 0, maxRange = 0;
  std::vector<std::pair<double, double>> accesses;
  std::vector<double> rangeEdges;  // edges the range limit makes
};
Ref ReadRef() {
  const FacSatAccessRef f = ReadFacSatAccessRef();
  Ref r;
  r.lat = f.lat, r.lon = f.lon, r.alt = f.alt, r.minEl = f.minEl, r.maxRange = f.maxRange;
  for (const FacSatAccessRef::Access& a : f.accesses) {
    r.accesses.emplace_back(a.start, a.stop);
    // Each end is sorted by its own limit, so an access can give no range edge, one or two. The
    // length of rangeEdges is therefore not tied to the number of accesses.
    if (a.startLimit == "Range") r.rangeEdges.push_back(a.start);
    if (a.stopLimit == "Range") r.rangeEdges.push_back(a.stop);
  }
  return r;
}

class OnePoint : public AccObjTree {
 protected:
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    QoTList* all = Classes({"Facility", "Target", "Satellite", "Sensor"});
    // test types of the satellites, present by default only where a test sets them
    QoIvRegisterConstraintType("Five", "Satellite", Sampled(Constant), 3, 0, nullptr, nullptr,
                               nullptr, nullptr, QoIvCopyRange, nullptr, 5, 0.34, 1, 0, nullptr, 1,
                               all, e);
    QoIvRegisterConstraintType("Half", "Satellite", Sampled(Half), 1, 6, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 5, 0.34, 1, 0, nullptr, 1, all, e);
    // Evaluates to 0 at every time, which makes it a failure that does not depend on where the
    // satellites are.
    QoIvRegisterConstraintType("Zero", "Satellite", Sampled(Nothing), 1, 6, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 5, 0.34, 1, 0, nullptr, 1, all,
                               e);
    // Its evaluator returns 0.5, which would hold on its own, so an answer of 0 can only come from
    // Refuse.
    QoIvRegisterConstraintType("Refused", "Satellite", Sampled(Half), 1, 6, Refuse, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 5, 0.34, 1, 0, nullptr, 1, all,
                               e);
    // Its evaluator would fail at every time. It holds against a satellite only because the class
    // list names just Facility, which keeps the evaluator from counting.
    QoIvRegisterConstraintType("OnlyFacilities", "Satellite", Sampled(Nothing), 1, 6, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, 5, 0.34, 1, 0, nullptr,
                               1, Classes({"Facility"}), e);
    ASSERT_EQ(e, 0u);
  }
  static void Add(const std::string& path, const char* name, void* value = nullptr) {
    QoTIvConstraintEdit ed{name, value, 1};
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&ed), err);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(err, 0u) << name;
  }
  // Clears err before each call, so a check sees the code of its own question only. The returned
  // word is 1 when access holds. It is 0 both for a failed constraint and for a question that
  // could not be answered, so tests look at err to tell the two apart.
  static QoWord Ask(const std::string& path, QoTIvOnePointRequest& req, QoErr& err) {
    err = 0;
    return ExecFirst(path.c_str(), QO_LOCAL, "1PtAccess", reinterpret_cast<QoWord>(&req), err);
  }
  // The reference site and satellite with the reference's limits.
  void Reference(Ref& ref, std::string& fac, std::string& sat) {
    ASSERT_TRUE(
        ReadEphemeris(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e", W().sat, nullptr));
    ref = ReadRef();
    ASSERT_EQ(ref.accesses.size(), 28u);
    // The search interval is the whole week of the reference, 7 * 86400 = 604800 s from time zero.
    W().interval = {0.0, 7 * 86400.0, 0, nullptr};
    fac = MakeFacility("fac1", ref.lat, ref.lon, ref.alt);
    sat = Sat("sat1");
    // The reference gives the elevation limit in degrees, and kDeg turns it into radians. Only the
    // minimum is switched on here, and only the maximum for the range below.
    SetLimits(fac, "ElevationAngle", true, ref.minEl * kDeg, false, 0);
    SetLimits(fac, "Range", false, 0, true, ref.maxRange);
  }
};

TEST_F(OnePoint, AgreesWithTheSearchInsideAndOutsideItsIntervals) {
  Ref ref;
  std::string fac, sat;
  Reference(ref, fac, sat);
  QoErr err = 0;
  QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  const auto got = Intervals(acc->intervals);
  ASSERT_EQ(got.size(), 28u);
  for (size_t i = 0; i < got.size(); ++i) {
    // The middle of an interval is as far from both edges as it can be, so edge tolerance cannot
    // change the answer. The gap time is the middle of the space before the next interval; the
    // last interval has no successor and uses 60 s after its end.
    const double inside = 0.5 * (got[i].first + got[i].second);
    const double gap =
        i + 1 < got.size() ? 0.5 * (got[i].second + got[i + 1].first) : got[i].second + 60;
    for (auto [t, expect] : {std::pair{inside, 1u}, std::pair{gap, 0u}}) {
      QoTIvOnePointRequest req{sat.c_str(), 0, t, {}, {}, 0, nullptr, nullptr};
      EXPECT_EQ(Ask(fac, req, err), expect) << t;
      EXPECT_EQ(err, 0u);
      // the same with the satellite as an explicit point where it is at that time
      double p[3], v[3];
      // Interpolates the table the satellite itself answers from, so the explicit point stands
      // where the object would be at t.
      QoAsPosVelInterp(t, W().sat.times.data(), W().sat.pos.data(), W().sat.vel.data(),
                       static_cast<int32_t>(W().sat.times.size()), 0, W().sat.order, p, v, err);
      // With a null path the request is about the given position and velocity, relative to the
      // default central body. Both limits set by Reference() belong to the facility, so swapping
      // the satellite for a point must not change the answer.
      QoTIvOnePointRequest pt{
          nullptr, 0, t, {p[0], p[1], p[2]}, {v[0], v[1], v[2]}, 0, QoAsCbGetDefault(err), nullptr};
      EXPECT_EQ(Ask(fac, pt, err), expect) << "point at " << t;
    }
  }
  // just inside an end the search found, and just outside it
  QoTIvOnePointRequest in{sat.c_str(), 0, got[3].first + 0.01, {}, {}, 0, nullptr, nullptr};
  EXPECT_EQ(Ask(fac, in, err), 1u);
  QoTIvOnePointRequest out{sat.c_str(), 0, got[3].first - 0.01, {}, {}, 0, nullptr, nullptr};
  EXPECT_EQ(Ask(fac, out, err), 0u);
}

TEST_F(OnePoint, ViolatedNamesAndStopAtFirst) {
  Ref ref;
  std::string fac, sat;
  Reference(ref, fac, sat);
  // Puts a failing constraint on the satellite as well, so the list of names has to cover both
  // ends of the pair and not just the object that is asked.
  Add(sat, "Zero");
  QoErr err = 0;
  const double t = 0.5 * (ref.accesses[0].second + ref.accesses[1].first);  // below the horizon
  // An appending list keeps the names in the order they were reported, and the comparison below
  // checks that order too.
  QoTList* names = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  QoTIvOnePointRequest req{sat.c_str(), 0, t, {}, {}, 0, nullptr, names};
  EXPECT_EQ(Ask(fac, req, err), 0u);
  std::vector<std::string> got;
  for (int32_t i = 0; i < names->count; ++i) got.push_back(static_cast<char*>(names->entries[i]));
  EXPECT_EQ(got, (std::vector<std::string>{"ElevationAngle", "LineOfSight", "Range", "Zero"}));
  QoUtListClear(names, err);
  // The same request and list are used again. The list was emptied just before, so a count of 1
  // shows that the question stopped after its first failure.
  req.stopAtFirst = 1;
  EXPECT_EQ(Ask(fac, req, err), 0u);
  ASSERT_EQ(names->count, 1);
  EXPECT_STREQ(static_cast<char*>(names->entries[0]), "ElevationAngle");
  QoUtListDelete(names, err);
}

TEST_F(OnePoint, KindsLimitsAndRefusedPreparation) {
  LineWorld();
  const std::string a = Sat("a"), b = Sat("b");
  struct Case {
    const char* name;
    // Holds the minimum, the maximum and then a flag for each. {0, 5.1, 0, 1} switches on only the
    // maximum 5.1, which the constant 5 meets; {0, 5, 0, 1} puts the value exactly on the limit
    // and fails.
    QoTIvMinMax limits;
    QoWord expect;
  } cases[] = {
      {"Five", {0, 5, 0, 1}, 0},  // a value at the maximum is outside, as in the search
      {"Five", {5, 0, 1, 0}, 0},  // and at the minimum
      {"Five", {0, 5.1, 0, 1}, 1},
      {"Five", {4.9, 0, 1, 0}, 1},
      {"Half", {}, 1},  // a boolean of 0.5 holds
      {"Zero", {}, 0},
      {"Refused", {}, 0},         // a constraint that cannot be prepared does not hold
      {"OnlyFacilities", {}, 1},  // not applied to a satellite
  };
  for (const Case& k : cases) {
    QoErr err = 0;
    // Removes the constraint of the case before and the defaults, so the answer depends on the one
    // constraint added next.
    ExecFirst(a.c_str(), QO_LOCAL, "DelConstraints", 0, err);
    QoTIvMinMax lim = k.limits;
    // Only "Five" is compared with limits; the other types are added without a value.
    Add(a, k.name, std::strcmp(k.name, "Five") == 0 ? &lim : nullptr);
    QoTIvOnePointRequest req{b.c_str(), 0, 500, {}, {}, 0, nullptr, nullptr};
    EXPECT_EQ(Ask(a, req, err), k.expect) << k.name << " " << k.limits.min << " " << k.limits.max;
    // the other end's constraints count the same way
    QoTIvOnePointRequest back{a.c_str(), 0, 500, {}, {}, 0, nullptr, nullptr};
    EXPECT_EQ(Ask(b, back, err), k.expect) << k.name;
  }
}

TEST_F(OnePoint, NoQuestionAndUnavailableTimes) {
  LineWorld();
  const std::string a = Sat("a"), b = Sat("b");
  QoErr err = 0;
  // An argument word of 0 means there is no request to read, which is reported as an error and not
  // as a plain "no access".
  EXPECT_EQ(ExecFirst(a.c_str(), QO_LOCAL, "1PtAccess", 0, err), 0u);
  EXPECT_EQ(err, QO_IV_ERR_NULL_ARG);
  // The satellites are available from 0 to 100 s only. Time 500 therefore gives 0 with an error
  // code, unlike a failed constraint, which gives 0 with err left at 0; time 50 below is answered
  // normally.
  W().satAvailable = {{0, 100, 0, nullptr}};
  QoTIvOnePointRequest req{b.c_str(), 0, 500, {}, {}, 0, nullptr, nullptr};
  EXPECT_EQ(Ask(a, req, err), 0u);
  EXPECT_EQ(err, QO_IV_ERR_OUTSIDE_TIMES);
  req.time = 50;
  EXPECT_EQ(Ask(a, req, err), 1u);
  EXPECT_EQ(err, 0u);
}

TEST_F(OnePoint, PairRangeIsTheReferenceRangeAtItsEdges) {
  Ref ref;
  std::string fac, sat;
  Reference(ref, fac, sat);
  // Guards the loop below against passing on an empty list, and makes index 3 valid.
  ASSERT_GT(ref.rangeEdges.size(), 10u);
  QoErr err = 0;
  QoTIvPairConstraint* p =
      QoIvPairConstraintCreate(fac.c_str(), sat.c_str(), "Range", 1, nullptr, err);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(err, 0u);
  for (double t : ref.rangeEdges)
    EXPECT_NEAR(QoIvPairConstraintEval(t, p), ref.maxRange, 0.05) << t;
  // evaluations do not depend on what was asked before
  const double t = ref.rangeEdges[3];
  // Compares for exact equality, because two evaluations at the same time must give the same bits.
  EXPECT_EQ(QoIvPairConstraintEval(t, p), QoIvPairConstraintEval(t, p));
  // The pair constraint belongs to the test and is freed after its last evaluation. The two
  // refused creations below return nullptr and leave nothing to free.
  QoIvPairConstraintFree(p, err);
  // interval kinds and unknown names have no value at a time
  EXPECT_EQ(QoIvPairConstraintCreate(fac.c_str(), sat.c_str(), "Intervals", 1, nullptr, err),
            nullptr);
  EXPECT_EQ(err, QO_IV_ERR_NOT_USABLE);
  EXPECT_EQ(QoIvPairConstraintCreate(fac.c_str(), sat.c_str(), "NoSuchThing", 1, nullptr, err),
            nullptr);
  EXPECT_EQ(err, QO_IV_ERR_NOT_USABLE);
}

}  // namespace
}  // namespace ivtest
