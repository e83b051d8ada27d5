// The Sun, Moon and third-body evaluators on geometries whose angles are known, in both frames
// an owner's states may use, and a working interval the tables never reached.
#include <cmath>

#include "AccessTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "objects/access/QoIv.h"

namespace ivtest {
namespace {

class Bodies : public AccessTree {
 protected:
  void SetUp() override {
    AccessTree::SetUp();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    // the shipped bodies with the planetary ephemeris
    QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
    QoErr e = 0;
    earth_ = QoAsCbFind("Earth", e);
    moon_ = QoAsCbFind("Moon", e);
    ASSERT_NE(earth_, nullptr);
    ASSERT_NE(moon_, nullptr);
  }
  // The owner on the equator's surface at 0 longitude (fixed frame) or its inertial image.
  QoTIvEvalArgs Args(int32_t frame, const double los[3]) {
    own_ = QoTIvObjState{};
    other_ = QoTIvObjState{};
    QoTIvStateCache& c = own_.cache;
    c.centralBody = earth_;
    c.frame = frame;
    const double p[3] = {6378137.0, 0, 0};
    for (int k = 0; k < 3; ++k) c.position[k] = p[k], c.relPosition[k] = los[k];
    QoTIvEvalArgs a{};
    a.own = &own_;
    a.other = &other_;
    a.raw = 1;
    return a;
  }
  // The body's position from the owner, in the owner's frame at t.
  void FromOwner(const double inertial[3], int32_t frame, double t, double out[3]) {
    QoErr e = 0;
    double b[3];
    if (frame == 0) {
      double m[9];
      QoAsCbInertialToFixed(earth_, t, m, e);
      for (int i = 0; i < 3; ++i)
        b[i] = m[3 * i] * inertial[0] + m[3 * i + 1] * inertial[1] + m[3 * i + 2] * inertial[2];
    } else {
      for (int i = 0; i < 3; ++i) b[i] = inertial[i];
    }
    out[0] = b[0] - 6378137.0;
    out[1] = b[1];
    out[2] = b[2];
  }
  QoTAsCentBody *earth_ = nullptr, *moon_ = nullptr;
  QoTIvObjState own_{}, other_{};
};

// A direction at a known angle from d (d rotated towards a perpendicular).
void Tilt(const double d[3], double angle, double out[3]) {
  double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double u[3] = {d[0] / n, d[1] / n, d[2] / n};
  double q[3] = {-u[1], u[0], 0};  // perpendicular to u (u is never along z here)
  double qn = std::sqrt(q[0] * q[0] + q[1] * q[1]);
  for (int k = 0; k < 3; ++k) out[k] = 1e6 * (std::cos(angle) * u[k] + std::sin(angle) * q[k] / qn);
}

TEST_F(Bodies, SunAndMoonExclusionAnglesInEitherFrame) {
  const double t = 3.7e7;  // some time in the ephemeris's span
  QoErr e = 0;
  double sun[3], sv[3], moon[3], mv[3];
  QoAsCbSunPos(earth_, t, sun, sv, e);
  ASSERT_EQ(e, 0u);
  QoAsCbRelEphemeris(moon_, t, moon, mv, e);
  ASSERT_EQ(e, 0u);
  // the bodies are where they belong: the Sun about 1 AU away, the Moon near 384 000 km
  const double rs = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  const double rm = std::sqrt(moon[0] * moon[0] + moon[1] * moon[1] + moon[2] * moon[2]);
  EXPECT_NEAR(rs / 1.495978707e11, 1.0, 0.02);
  EXPECT_GT(rm, 3.56e8);
  EXPECT_LT(rm, 4.07e8);
  struct Case {
    int32_t frame;
    double angle;  // between the line of sight and the body
  } cases[] = {{0, 0.0}, {0, 0.5}, {0, 1.5}, {1, 0.0}, {1, 1.0}, {1, 2.5}};
  for (const Case& c : cases) {
    for (bool isSun : {true, false}) {
      double to[3], los[3];
      FromOwner(isSun ? sun : moon, c.frame, t, to);
      Tilt(to, c.angle, los);
      QoTIvEvalArgs a = Args(c.frame, los);
      const double got = isSun ? QoIvSunExclusion(t, &a) : QoIvLunarExclusion(t, &a);
      EXPECT_NEAR(got, c.angle, 1e-9)
          << (isSun ? "Sun" : "Moon") << " frame " << c.frame << " " << c.angle;
      // against a limit the margin is what lies beyond it
      const double limit = 0.3;
      a.raw = 0;
      a.value = const_cast<double*>(&limit);
      const double margin = isSun ? QoIvSunExclusion(t, &a) : QoIvLunarExclusion(t, &a);
      EXPECT_NEAR(margin, c.angle - limit, 1e-9);
    }
  }
  // an inertial owner's line of sight read as fixed would miss the Sun by the Earth's turn
  double to[3], los[3];
  FromOwner(sun, 1, t, to);
  Tilt(to, 0.0, los);
  QoTIvEvalArgs a = Args(0, los);
  EXPECT_GT(QoIvSunExclusion(t, &a), 1e-3);
}

TEST_F(Bodies, ThirdBodyObstructionByHand) {
  // the owner at the Earth's centre, the Moon straight between it and a far target
  const double t = 3.7e7;
  QoErr e = 0;
  double moon[3], mv[3];
  QoAsCbToCbPos(earth_, moon_, t, moon, mv, e);
  ASSERT_EQ(e, 0u);
  const double rm = std::sqrt(moon[0] * moon[0] + moon[1] * moon[1] + moon[2] * moon[2]);
  const double R = QoAsCbGetRefDistance(moon_, e);
  ASSERT_GT(R, 1.7e6);
  const double halfWidth = std::asin(R / rm);
  struct Case {
    double off;  // angle of the line of sight from the Moon's centre
  } cases[] = {{0.0}, {0.5 * halfWidth}, {2 * halfWidth}, {0.1}};
  for (const Case& c : cases) {
    QoTIvStateCache& cache = own_.cache;
    own_ = QoTIvObjState{};
    other_ = QoTIvObjState{};
    cache.centralBody = earth_;
    cache.frame = 1;
    double los[3];
    double u[3] = {moon[0] / rm, moon[1] / rm, moon[2] / rm};
    double q[3] = {-u[1], u[0], 0};
    const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1]);
    for (int k = 0; k < 3; ++k)
      los[k] = 4e9 * (std::cos(c.off) * u[k] + std::sin(c.off) * q[k] / qn);
    std::memcpy(cache.relPosition, los, sizeof los);
    QoTIvEvalArgs a{};
    a.own = &own_;
    a.other = &other_;
    a.value = moon_;
    // negative while the Moon's disc covers the line of sight, the angle beyond its limb else
    EXPECT_NEAR(QoIvThirdBodyEval(t, &a), c.off - halfWidth, 1e-9) << c.off;
  }
}

// After a partial build a working interval may lie past the last grid point: it gives no
// access, and the stage says its tables are incomplete.
double Holds(double, QoTIvEvalArgs*) { return 1.0; }

TEST_F(Bodies, AnIntervalPastThePartialTablesGivesNoAccess) {
  const double p[3] = {7e6, 0, 0}, v[3] = {0, 7e3, 0};
  W().sat = Line(p, v, -100, 500, 10);
  const std::string fac = MakeFacility("fac1", 0, 0, 0), sat = Make(kSatSlot, "sat1");
  QoErr err = 0;
  auto* c = QoMMemNew<QoTIvConstraint>(err);
  c->name = QoDbNewText("S", err);
  c->kind = QO_IV_KIND_SIGN;
  c->priority = 1;
  c->step = 0.34;
  c->statesNeeded = 1;
  c->fromFlag = 1;
  c->evaluator.sampled = Holds;
  QoTList* l = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, err);
  QoUtListAddEntry(c, l, err);
  QoTList* stages = QoIvBuildStages(fac.c_str(), sat.c_str(), l, 0, err);
  // the states end at 500 s: the second interval has no grid point at all
  QoTList* considered = List({{0, 400}, {800, 900}});
  QoTIvAccess* rec = nullptr;
  QoIvComputeAccess(considered, fac.c_str(), sat.c_str(), stages, 0, 0, 1, &rec, err);
  EXPECT_EQ(err, QO_IV_ERR_TABLE_SHORT);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Intervals(rec->intervals), (std::vector<std::pair<double, double>>{{0, 400}}));
  ASSERT_EQ(rec->stages->count, 1);
  EXPECT_EQ(static_cast<QoTIvStage*>(rec->stages->entries[0])->tablesIncomplete, 1);
  QoIvAccessFree(rec, err);
  QoUtListDelete(considered, err);
}

}  // namespace
}  // namespace ivtest

namespace ivtest {
namespace {

class Registry : public AccessTree {};

TEST_F(Registry, StepsAreClampedClassesMadeAndAllFreed) {
  QoErr err = 0;
  QoTList* all = Classes({"Facility"});
  const struct {
    const char* name;
    double step, stored;
  } steps[] = {
      {"Fine", 0.0005, 0.001}, {"Coarse", 0.6, 0.51}, {"Edge", 0.51, 0.51}, {"Mid", 0.2, 0.2}};
  for (const auto& s : steps) {
    QoIvRegisterConstraintType(s.name, "NewClass", Sampled(QoIvRangeEval), 3, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 1, s.step, 1, 0, nullptr, 1, all,
                               err);
    ASSERT_EQ(err, 0u);
    const QoTIvConstraintType* t = QoIvFindConstraintType("NewClass", s.name);
    ASSERT_NE(t, nullptr) << s.name;
    EXPECT_DOUBLE_EQ(t->step, s.stored) << s.name;
  }
  // a second record of one name is kept beside the first; the list stays sorted by name
  QoIvRegisterConstraintType("Mid", "NewClass", Sampled(QoIvRangeEval), 3, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, 2, 0.3, 1, 0, nullptr, 1, all,
                             err);
  QoTList* types = QoIvConstraintTypesOf("NewClass");
  ASSERT_NE(types, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < types->count; ++i)
    names.emplace_back(static_cast<const QoTIvConstraintType*>(types->entries[i])->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Coarse", "Edge", "Fine", "Mid", "Mid"}));
  // no class name: refused and posted, nothing registered
  QoIvRegisterConstraintType("Lost", nullptr, Sampled(QoIvRangeEval), 3, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, 1, 0.3, 1, 0, nullptr, 1, all,
                             err);
  EXPECT_EQ(err, QO_IV_ERR_NULL_ARG);
  EXPECT_TRUE(PostedCode(QO_IV_ERR_NULL_ARG));
  // after teardown nothing is found
  QoIvFreeConstraintTypes(err);
  EXPECT_EQ(QoIvConstraintTypesOf("NewClass"), nullptr);
  EXPECT_EQ(QoIvFindConstraintType("Facility", "Range"), nullptr);
}

}  // namespace
}  // namespace ivtest
