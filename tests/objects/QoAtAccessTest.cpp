// Area target access: the boundary-point results through the temporary target, the
// whole-area evaluators on the densified boundary, and the graphics.
#include <array>
#include <cmath>
#include <cstring>

#include "AreaTargetTestTree.h"
#include "graphics/QoGxSeg.h"
#include "time/QoUtInterval.h"

namespace {

using attest::kDeg;
using platest::kTgtSlot;

// Slot that holds the satellites; SetUp creates one instance named sat in it, and sat_ is that
// instance's full path.
constexpr const char* kSatSlot = "/Application/PYX/Scenario/s1/Satellite";

// What the stand-in access engine saw and answers: one interval per vertex, starting at
// 100 s per degree of the vertex's longitude; vertices east of `blindFrom` get none.
struct Engine {
  std::vector<std::string> targets;
  std::vector<double> lons;
  // Owned by the engine: Access deletes and replaces it on each successful lookup, and TearDown
  // deletes the last one.
  QoTList* times = nullptr;
  // In degrees. The default lies beyond every longitude, so all vertices have access until a test
  // lowers it.
  double blindFrom = 1000;
};
// The handlers are plain function pointers without a context argument, so they and the tests share
// their state through this one static. It outlives each test, which is why SetUp resets it.
Engine& E() {
  static Engine e;
  return e;
}

// Looks up the temporary target named in the request and records its path and longitude, so that
// tests can check which targets were made. It then builds a new time list for that target alone. A
// path that cannot be resolved sets error 2000 and returns 0, leaving the earlier list in place.
QoWord Access(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbAccessRequest*>(arg);
  QoErr e = 0;
  auto* fa = QoFaRec(QoUtGetInstData(req->otherPath, e));
  if (!fa) return err = 2000, 0;
  E().targets.push_back(req->otherPath);
  E().lons.push_back(fa->longitude);
  QoUtListDelete(E().times, e);
  E().times = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  const double lonDeg = fa->longitude / kDeg;
  // A blind vertex still gets a list, but an empty one. Otherwise longitude 1 gives [100, 600] and
  // longitude 0 gives [0, 500]; the rounding removes the radian conversion error, so tests can
  // compare the times exactly.
  if (lonDeg < E().blindFrom) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    *iv = QoTUtInterval{std::round(lonDeg * 100), std::round(lonDeg * 100) + 500, 0, nullptr};
    QoUtListAddEntry(iv, E().times, e);
  }
  // The result is a new heap copy of the path, including its terminating zero, handed back as a
  // word.
  const size_t n = std::strlen(path) + 1;
  auto* out = static_cast<char*>(QoMMemAlloc(n, 1, e));
  std::memcpy(out, path, n);
  return reinterpret_cast<QoWord>(out);
}

// Hands out the engine's own list, not a copy. It is valid only until the next Access call or
// TearDown, and a receiver that deleted it would cause a second deletion there.
QoWord AccessTimes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(E().times);
}

int32_t Elements(int32_t seg) { return platest::SegElements(seg); }

class AtAccessTest : public attest::AreaTree {
 protected:
  void SetUp() override {
    AreaTree::SetUp();
    E() = Engine{};
    static const QoTMethod sat[] = {{"Access", Access, 0}, {"AccessTimes", AccessTimes, 0}};
    QoErr err;
    QoUtAddClassMethods("Satellite", sat, 2, err);
    QoUtCreateInst(kSatSlot, "sat", err);
    ASSERT_EQ(err, 0u);
    at_ = MakeAt("zone");
    // Corners are given as latitude and longitude in degrees. The record stores them in radians as
    // latitude, longitude and altitude triples, with the first corner repeated at the end.
    ASSERT_EQ(Ring(p_, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 0u);
  }
  void TearDown() override {
    QoErr e;
    // The list is deleted while the tree still stands, and the pointer is cleared because the
    // static engine lives on into the next test.
    QoUtListDelete(E().times, e);
    E().times = nullptr;
    AreaTree::TearDown();
  }
  // Sends a boundary-point message with the satellite as the other object. The request points at
  // the local step, so it is valid only during the call. A returned list belongs to the caller,
  // who must delete it; the error code is dropped, so failure shows only as a null list.
  QoTList* Ask(const char* msg, double step = 30.0) {
    QoTAtBoundaryPtRequest req{sat_.c_str(), 0, &step};
    QoErr err;
    return reinterpret_cast<QoTList*>(Send(p_, msg, reinterpret_cast<QoWord>(&req), err));
  }
  // Copies the entries by value, but each copy's extra pointer still refers to the list's data.
  // Read Extra before deleting the list.
  static std::vector<QoTUtInterval> Items(QoTList* list) {
    std::vector<QoTUtInterval> out;
    QoErr e;
    QoUtListIterate(list, e);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(list, e))) out.push_back(*iv);
    return out;
  }
  // For BoundaryPtAccess the values are latitude, longitude and the vertex number counted from 1.
  // For BoundaryPtMinRange, index 1 is the range in metres and index 2 the vertex number.
  static double Extra(const QoTUtInterval& iv, int i) {
    return static_cast<const double*>(iv.extra)[i];
  }

  QoTAreaTarget* at_ = nullptr;
  const std::string p_ = AtPath("zone");
  const std::string sat_ = std::string(kSatSlot) + "/sat";
};

TEST_F(AtAccessTest, EveryVertexButTheClosingOneGetsItsAccess) {
  QoTList* list = Ask("BoundaryPtAccess");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(E().targets.size(), 4u);
  const auto items = Items(list);
  ASSERT_EQ(items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // The expected starts are 0, 100, 100 and 0, so the answer stays in vertex order and is not
    // sorted by time.
    EXPECT_EQ(items[i].start, std::round(at_->points[3 * i + 1] / kDeg * 100));
    EXPECT_EQ(Extra(items[i], 0), at_->points[3 * i]);
    EXPECT_EQ(Extra(items[i], 1), at_->points[3 * i + 1]);
    EXPECT_EQ(Extra(items[i], 2), static_cast<double>(i + 1));
  }
  QoErr e;
  QoUtListDelete(list, e);
  // the temporary target is gone
  EXPECT_EQ(QoUtGetInstData(E().targets[0].c_str(), e), 0);
  EXPECT_NE(e, 0u);
}

TEST_F(AtAccessTest, TheCommonTimesOfAllVertices) {
  QoTList* list = Ask("BoundaryPtInter");
  ASSERT_NE(list, nullptr);
  const auto items = Items(list);
  ASSERT_EQ(items.size(), 1u);
  // The vertices have [0, 500], [100, 600], [100, 600] and [0, 500], which overlap in [100, 500].
  EXPECT_EQ(items[0].start, 100.0);
  EXPECT_EQ(items[0].stop, 500.0);
  QoErr e;
  QoUtListDelete(list, e);
  // one vertex that never sees the object leaves no common time
  E().blindFrom = 0.5;
  // With the limit at 0.5 degrees the two vertices at longitude 1 get empty lists, and the answer
  // is a null list, not an empty one.
  EXPECT_EQ(Ask("BoundaryPtInter"), nullptr);
}

// The temporary target used to be made under the one fixed name, so that a user's own
// target of that name made every boundary-point answer fail (and was unloaded after).
TEST_F(AtAccessTest, AUserTargetOfTheTemporaryNameIsLeftAlone) {
  QoTFacility* mine = Make(kTgtSlot, kQoAtBoundaryPointName, 45, 45);
  QoTList* list = Ask("BoundaryPtAccess");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Items(list).size(), 4u);
  QoErr e;
  QoUtListDelete(list, e);
  // The temporary targets must have been made under some other path, while the user's record stays
  // at the same address with its position unchanged.
  for (const std::string& t : E().targets) EXPECT_NE(t, Path(kTgtSlot, kQoAtBoundaryPointName));
  EXPECT_EQ(Rec(Path(kTgtSlot, kQoAtBoundaryPointName)), mine);
  EXPECT_EQ(mine->latitude, 45 * kDeg);
  EXPECT_EQ(QoUtGetInstData(E().targets[0].c_str(), e), 0);
}

TEST_F(AtAccessTest, NoOtherObjectNoAnswer) {
  QoTAtBoundaryPtRequest req{nullptr, 0, nullptr};
  // Preset to nonzero so that the check for 0 proves the handler wrote it.
  QoErr err = 1;
  EXPECT_EQ(Send(p_, "BoundaryPtAccess", reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(E().targets.empty());
}

TEST_F(AtAccessTest, TheLeastRangeOfEachVertex) {
  // the satellite runs east along the equator 621 km up, over longitude 0 at time 0
  platest::W().satPos[0] = 7000000.0;
  platest::W().satVel[1] = 1000.0;
  QoTList* list = Ask("BoundaryPtMinRange", 7.0);
  ASSERT_NE(list, nullptr);
  const auto items = Items(list);
  ASSERT_EQ(items.size(), 4u);
  // the vertex at (0, 1) is passed about 111 s in, within its access [100, 600]
  const QoTUtInterval& v2 = items[1];
  // The satellite passes when its eastward distance equals the vertex's: 6378137 * sin(1 degree) /
  // 1000 is about 111.3 s. Steps of 7 s from 100 would fall at 107 and 114, so the 1 s tolerance
  // demands a minimum found between steps.
  EXPECT_NEAR(v2.start, 6378137.0 * std::sin(kDeg) / 1000.0, 1.0);
  EXPECT_EQ(Extra(v2, 0), 1.0);
  EXPECT_NEAR(Extra(v2, 1), 7000000.0 - 6378137.0 * std::cos(kDeg), 200.0);
  EXPECT_EQ(Extra(v2, 2), 2.0);
  // the vertex at (0, 0) is closest at the start of its access
  EXPECT_NEAR(items[0].start, 0.0, 1e-6);
  QoErr e;
  QoUtListDelete(list, e);
}

TEST_F(AtAccessTest, StateTablesHoldTheCentroidAndItsFrame) {
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, nullptr, 0, 0, 0};
  QoErr err;
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      Send(p_, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(t, nullptr);
  // The table borrows the centroid from the definition, as the zero ownership flag says, so
  // freeing the table must leave it alone.
  EXPECT_EQ(t->positions, at_->defn->centroid);
  EXPECT_EQ(t->ownsPositions, 0);
  EXPECT_EQ(t->posCount, 1);
  EXPECT_EQ(t->hasAttitude, 1);
  EXPECT_EQ(t->attCount, 1);
  QoIvStateDataFree(t, err);
  QoTAtSnAccessInit init{};
  Send(p_, "AtToSnAccessInit", reinterpret_cast<QoWord>(&init), err);
  // The contour also points into the target's definition, whereas the normals are allocated for
  // the caller and have to be freed here.
  EXPECT_EQ(init.contour, &at_->defn->contour);
  EXPECT_EQ(init.boundary->count, at_->defn->denseCount);
  EXPECT_EQ(init.maxAngle, at_->defn->maxAngle);
  EXPECT_EQ(init.cosMaxAngle, std::cos(at_->defn->maxAngle));
  ASSERT_NE(init.normals, nullptr);
  QoMMemFree(init.normals, err);
}

class AtEvalTest : public attest::AreaTree {
 protected:
  void SetUp() override {
    AreaTree::SetUp();
    at_ = MakeAt("zone");
    ASSERT_EQ(Ring(AtPath("zone"), {{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 0u);
    QoErr err;
    prep_ = static_cast<QoTAtConstraintData*>(
        QoAtConstraintPrepare(reinterpret_cast<QoWord>(at_), 0, err));
    ASSERT_NE(prep_, nullptr);
  }
  // The prepared data was built from the target, so it is cleaned up before the tree is taken
  // down.
  void TearDown() override {
    QoErr err;
    QoAtConstraintCleanup(prep_, err);
    AreaTree::TearDown();
  }
  // A point at the altitude above latitude and longitude (degrees), body-fixed.
  static std::array<double, 3> Above(double lat, double lon, double alt) {
    double lla[3] = {lat * kDeg, lon * kDeg, alt}, r[3];
    QoErr err;
    QoAsCb1PtLLAToCart(Earth(), lla, nullptr, r, nullptr, err);
    return {r[0], r[1], r[2]};
  }
  QoTAreaTarget* at_ = nullptr;
  QoTAtConstraintData* prep_ = nullptr;
};

TEST_F(AtEvalTest, SeenFromAboveInsideAndBeyond) {
  struct Case {
    double lat, lon, alt;
    bool elevationSees, horizonSees;
  };
  // The ring spans 0 to 10 degrees both ways. From 300 km the horizon is acos(6378 / 6678), about
  // 17 degrees away, so longitude 40 is too far from the edge at 10. From 2000 km it is about 40
  // degrees, so longitude 18 sees the edge easily.
  const Case cases[] = {
      {5, 5, 1000e3, true, true},      // over the centroid
      {5, 5, 1, true, true},           // barely off the ground inside the area
      {5, 18, 2000e3, true, true},     // outside, high enough to see the edge
      {5, 40, 300e3, false, false},    // outside, below the horizon of every point
      {-5, -175, 500e3, false, false}  // the far side of the Earth
  };
  for (const Case& c : cases) {
    const auto r = Above(c.lat, c.lon, c.alt);
    SCOPED_TRACE(c.lon);
    // The last argument selects the elevation answer (1) or the horizon answer (0). In both, zero
    // or more means seen.
    EXPECT_EQ(QoAtBoundaryElevation(at_, prep_, r.data(), 0.0, 1) >= 0, c.elevationSees);
    EXPECT_EQ(QoAtBoundaryElevation(at_, prep_, r.data(), 0.0, 0) >= 0, c.horizonSees);
  }
  // inside the area the elevation answer starts at 90 degrees, less the limit
  const auto r = Above(5, 5, 1000e3);
  EXPECT_GE(QoAtBoundaryElevation(at_, prep_, r.data(), 0.25, 1), 1.5707963267948966 - 0.25);
}

TEST_F(AtEvalTest, WithoutADefinitionNothingIsSeen) {
  const auto r = Above(5, 5, 1000e3);
  // Unseen gives the lowest value less the limit: -90 degrees - 0.5 for elevation, and -1 - 0.5 =
  // -1.5 for the horizon answer below.
  EXPECT_EQ(QoAtBoundaryElevation(at_, nullptr, r.data(), 0.5, 1), -1.5707963267948966 - 0.5);
  QoTAreaTarget empty{};
  EXPECT_EQ(QoAtBoundaryElevation(&empty, prep_, r.data(), 0.5, 0), -1.5);
}

// The horizon answer of the run bounds against every boundary point evaluated in order (the
// same prepared data without its caps), bit for bit, over regions densified as the coverage
// regions are and positions all round the Earth, near and far; and the points the bounds
// skip.
TEST_F(AtEvalTest, RunBoundsAnswerAsEveryPointDoesAndSkipMost) {
  setenv("PYX_AREATARGET_STEP", "0.5", 1);
  QoAtResetForTest();
  struct Region {
    const char* name;
    std::vector<std::pair<double, double>> ring;
  };
  const Region regions[] = {
      {"mid", {{20, 40}, {20, 60}, {40, 60}, {40, 40}}},
      {"dateline", {{-10, 170}, {-10, -170}, {10, -170}, {10, 170}}},
      {"pole", {{70, 0}, {70, 90}, {70, 180}, {70, -90}}},
      {"south", {{-90 + 1e-9, 0}, {-70, 0}, {-70, 20}}},
  };
  for (const Region& g : regions) {
    SCOPED_TRACE(g.name);
    QoTAreaTarget* at = MakeAt(g.name);
    ASSERT_EQ(Ring(AtPath(g.name), g.ring), 0u);
    QoErr err;
    auto* fast = static_cast<QoTAtConstraintData*>(
        QoAtConstraintPrepare(reinterpret_cast<QoWord>(at), 0, err));
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(fast->caps, nullptr);
    ASSERT_GT(at->defn->denseCount, 4 * kQoAtCapRun);
    QoTAtConstraintData every = *fast;
    every.caps = nullptr;
    int64_t fastCount = 0, everyCount = 0, looked = 0, belowAll = 0, seen = 0;
    for (double alt : {300e3, 800e3, 20000e3})
      for (double lat = -90; lat <= 90; lat += 7.5)
        for (double lon = -180; lon < 180; lon += 7.5) {
          const auto r = Above(lat, lon, alt);
          int64_t nf = 0, ne = 0;
          const double a = QoAtBoundaryElevationCounted(at, fast, r.data(), 0.0, 0, &nf);
          const double b = QoAtBoundaryElevationCounted(at, &every, r.data(), 0.0, 0, &ne);
          uint64_t ua, ub;
          std::memcpy(&ua, &a, sizeof a);
          std::memcpy(&ub, &b, sizeof b);
          ASSERT_EQ(ua, ub) << lat << " " << lon << " " << alt << ": " << a << " " << b;
          EXPECT_LE(nf, ne);
          fastCount += nf, everyCount += ne;
          if (ne > 0) ++looked, belowAll += b < 0, seen += b >= 0;
        }
    // the boundary was searched, both where no point saw the position and where one did
    EXPECT_GT(belowAll, 0);
    EXPECT_GT(seen, 0);
    EXPECT_EQ(everyCount, looked * at->defn->denseCount);
    // a point of the first run is always evaluated; most of the others are skipped
    EXPECT_GE(fastCount, looked);
    EXPECT_LT(fastCount * 3, everyCount);
    QoAtConstraintCleanup(fast, err);
  }
}

TEST_F(AtEvalTest, LineOfSightIsZeroOrOneAwayFromTheEarth) {
  QoTIvObjState own{};
  const auto far = Above(5, 40, 300e3);
  for (int k = 0; k < 3; ++k) own.cache.relPosition[k] = far[k];
  QoTIvEvalArgs args{};
  args.own = &own;
  args.ownData = reinterpret_cast<QoWord>(at_);
  args.prepared = prep_;
  own.cache.centralBody = Earth();
  // About the Earth the same hidden point gives a negative value; about another body it gives
  // exactly 0.
  EXPECT_LT(QoAtLineOfSight(0, &args), 0.0);
  QoTAsCentBody other{};
  own.cache.centralBody = &other;
  EXPECT_EQ(QoAtLineOfSight(0, &args), 0.0);
  const auto over = Above(5, 5, 1000e3);
  for (int k = 0; k < 3; ++k) own.cache.relPosition[k] = over[k];
  EXPECT_EQ(QoAtLineOfSight(0, &args), 1.0);
  // the elevation limit is taken from the limits record unless the raw value is asked
  QoTIvMinMax limits{3.0, 0, 1, 0};
  args.value = &limits;
  EXPECT_LT(QoAtElevationAngle(0, &args), 0.0);
  args.raw = 1;
  EXPECT_GT(QoAtElevationAngle(0, &args), 0.0);
}

class AtGfxTest : public attest::AreaTree {
 protected:
  void SetUp() override {
    AreaTree::SetUp();
    // The device and a current window are set up before InitGfx, which creates the graphics record
    // the tests read.
    QoGxDeviceInit(1);
    QoGxSetCurrentWindow(QoGxWinNew(1));
    at_ = MakeAt("zone");
    ASSERT_EQ(Ring(p_, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 0u);
    QoErr err;
    Send(p_, "InitGfx", 0, err);
    ASSERT_NE(at_->gfx, nullptr);
  }
  QoTAreaTarget* at_ = nullptr;
  const std::string p_ = AtPath("zone");
};

TEST_F(AtGfxTest, ABoundaryOfTwoPointsIsDrawnWithoutItsPath) {
  QoErr err;
  Send(p_, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  const int32_t withPath = Elements(at_->gfx->boundarySeg);
  const int32_t marker = Elements(at_->gfx->markerSeg);
  // Guards the later comparison, which would prove nothing with an empty marker segment.
  EXPECT_GT(marker, 0);
  // Only the count is changed, and the point array keeps its five entries. That lets the test put
  // 5 back afterwards, four corners and the closing one.
  at_->pointCount = 2;
  Send(p_, "DrawGfx", 0, err);
  // Exactly one element, the path, is missing; the rest of the boundary segment is still drawn.
  EXPECT_EQ(Elements(at_->gfx->boundarySeg), withPath - 1);
  EXPECT_EQ(Elements(at_->gfx->markerSeg), marker);
  at_->pointCount = 5;
  // hidden: nothing drawn, and shown again
  Send(p_, "HideGfx", 0, err);
  EXPECT_EQ(Elements(at_->gfx->markerSeg), 0);
  EXPECT_EQ(at_->gfx->showBoundary, 0);
  Send(p_, "ShowGfx", 0, err);
  EXPECT_EQ(Elements(at_->gfx->boundarySeg), withPath);
}

TEST_F(AtGfxTest, FlagsAreSavedAndRestored) {
  QoErr err;
  at_->gfx->filled = 1;
  at_->gfx->inherit = 0;
  Send(p_, "SaveGfxFlags", 0, err);
  Send(p_, "HideAllGfx", 0, err);
  // The sum stands for four separate checks, as the flags are 0 or 1.
  EXPECT_EQ(at_->gfx->show + at_->gfx->filled + at_->gfx->inherit + at_->gfx->spare, 0);
  // a save while hidden keeps the earlier flags
  Send(p_, "SaveGfxFlags", 0, err);
  Send(p_, "RestoreGfxFlags", 0, err);
  // This test never sets show or spare, so their restored 1 comes from InitGfx. Had the second
  // save overwritten the first, all four would be 0.
  EXPECT_EQ(at_->gfx->show, 1);
  EXPECT_EQ(at_->gfx->filled, 1);
  EXPECT_EQ(at_->gfx->inherit, 0);
  EXPECT_EQ(at_->gfx->spare, 1);
  int32_t label = 1;
  at_->gfx->showLabel = 0;
  Send(p_, "SetDspFlgs", reinterpret_cast<QoWord>(&label), err);
  EXPECT_EQ(at_->gfx->showLabel, 0);  // not inherited
  EXPECT_EQ(Send(p_, "ParentSeg", 0, err), at_->gfx->childSeg);
  Send(p_, "RemoveGfx", 0, err);
  EXPECT_EQ(at_->gfx, nullptr);
  // Drawing after removal must report the missing record instead of using the null pointer.
  Send(p_, "DrawGfx", 0, err);
  EXPECT_EQ(err, QO_AT_ERR_NULL);
}

}  // namespace
