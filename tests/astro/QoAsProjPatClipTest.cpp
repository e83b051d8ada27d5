// Assembly of projected outlines from hand-made crossings and limb arcs: how the walks join
// on-body runs through the arcs, and what happens when the crossings do not pair up.
#include <gtest/gtest.h>

#include <vector>

#include "astro/geometry/QoAsProjPatWork.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

namespace {

// One outline of eight points, on the body at 0, 1, 4 and 5 (x = the point's index), and its
// four crossings in list order (x = 100 + index): (1,2), (4,3), (5,6), (0,7).
QoTAsProjWork TwoLobes() {
  QoTAsProjWork w;
  const int32_t status[8] = {0, 0, 2, 2, 0, 0, 2, 2};
  QoTAsProjPtList pts(8);
  for (int k = 0; k < 8; ++k) pts[k] = {{double(k), 0, 1}, status[k]};
  w.pts.push_back(pts);
  const int32_t pairs[4][2] = {{1, 2}, {4, 3}, {5, 6}, {0, 7}};
  for (int i = 0; i < 4; ++i)
    w.crossings.push_back({{100.0 + i, 0, 1}, 0, -1, 0, pairs[i][0], 0, pairs[i][1], 0});
  return w;
}

// An arc from crossing a to crossing b with one inner point (x = 200 + arc index).
void Arc(QoTAsProjWork& w, int32_t a, int32_t b) {
  const int32_t index = static_cast<int32_t>(w.arcs.size());
  QoTAsProjLimbArc arc;
  arc.points = {100.0 + a, 0, 1, 200.0 + index, 0, 1, 100.0 + b, 0, 1};
  arc.count = 3;
  arc.start = a;
  arc.end = b;
  w.arcs.push_back(arc);
  w.crossings[a].arc = index, w.crossings[a].arcStart = 1;
  w.crossings[b].arc = index, w.crossings[b].arcStart = 0;
}

struct Pieces {
  QoTList* list;
  Pieces() {
    QoErr e;
    list = QoUtListCreate(QoAsProjPolylineFree, nullptr, QO_LIST_APPEND, e);
  }
  ~Pieces() {
    QoErr e;
    QoUtListDelete(list, e);
  }
  const QoTAsProjPolyline& operator[](int i) const {
    return *static_cast<const QoTAsProjPolyline*>(list->entries[i]);
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (int i = 0; i < list->count; ++i) k.push_back((*this)[i].kind);
    return k;
  }
  std::vector<double> Xs(int i) const {
    std::vector<double> x;
    for (int k = 0; k < (*this)[i].count; ++k) x.push_back((*this)[i].points[3 * k]);
    return x;
  }
};

const double kPos[3] = {0, 0, 0};
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Arcs joining the two lobes make one footprint through both; arcs closing each lobe on
// itself make two. Each crossing is in one footprint only.
TEST(ProjClip, FootprintWalksFollowTheArcs) {
  const struct {
    int32_t arcs[2][2];
    std::vector<std::vector<double>> footprints;
  } cases[] = {
      {{{0, 1}, {2, 3}}, {{100, 200, 101, 4, 5, 102, 201, 103, 0, 1, 100}}},
      {{{1, 2}, {3, 0}}, {{100, 201, 103, 0, 1, 100}, {101, 200, 102, 5, 4, 101}}},
  };
  for (const auto& c : cases) {
    QoTAsProjWork w = TwoLobes();
    Arc(w, c.arcs[0][0], c.arcs[0][1]);
    Arc(w, c.arcs[1][0], c.arcs[1][1]);
    Pieces p;
    QoErr err = 1;
    QoAsProjPatAssemble(nullptr, kPos, kIdentity, 0, w, nullptr, nullptr, p.list, err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(p.list->count, static_cast<int32_t>(c.footprints.size()));
    for (size_t i = 0; i < c.footprints.size(); ++i) {
      EXPECT_EQ(p[i].kind, QO_AS_PROJ_FOOTPRINT);
      EXPECT_EQ(p.Xs(i), c.footprints[i]);
    }
    for (const QoTAsProjCrossing& x : w.crossings) EXPECT_EQ(x.fpUsed, 1);
  }
}

// With the off-body flag each arc is followed by the run of directions on the far side of
// the crossing at its other end, up to the next crossing; every crossing is chained once.
TEST(ProjClip, OffBodyChainsPairArcsWithRuns) {
  QoTAsProjWork w = TwoLobes();
  Arc(w, 0, 1);
  Arc(w, 2, 3);
  Pieces p;
  QoErr err = 1;
  QoAsProjPatAssemble(nullptr, kPos, kIdentity, 1, w, nullptr, nullptr, p.list, err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(p.Kinds(), (std::vector<int32_t>{0, 1, 2, 1, 2}));
  EXPECT_EQ(p.Xs(1), (std::vector<double>{100, 200, 101}));
  // Lines of sight to crossings 1 and 0 round the off-body points 3 and 2.
  const std::vector<double> run = p.Xs(2);
  ASSERT_EQ(run.size(), 4u);
  EXPECT_EQ(run[1], 3);
  EXPECT_EQ(run[2], 2);
  EXPECT_EQ(p.Xs(3), (std::vector<double>{102, 201, 103}));
  EXPECT_EQ(p.Xs(4)[1], 7);
  EXPECT_EQ(p.Xs(4)[2], 6);
  for (const QoTAsProjCrossing& x : w.crossings) EXPECT_EQ(x.chainUsed, 1);
  // A crossing already chained makes nothing and says so with -1.
  QoTAsProjPolyline *arc = nullptr, *runPiece = nullptr;
  int32_t next = 7;
  EXPECT_EQ(QoAsProjPatOffBodyChain(kPos, w, 0, &arc, &runPiece, &next, err), 0);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_EQ(arc, nullptr);
  EXPECT_EQ(runPiece, nullptr);
}

// Crossings that do not pair up (an arc end claimed twice, as alternate gaps over an odd
// count give, or no arcs at all) cannot close a walk: it ends, the piece is left out and the
// fault is posted once for the projection.
TEST(ProjClip, UnpairedCrossingsEndTheWalkAndPostOnce) {
  enum Fault { kClaimedTwice, kNoArcs };
  for (Fault fault : {kClaimedTwice, kNoArcs}) {
    QoTAsProjWork w = TwoLobes();
    if (fault == kClaimedTwice) {
      w.crossings.pop_back();  // three crossings
      Arc(w, 0, 1);
      Arc(w, 2, 1);
    }
    QoUtErrorRecorder rec;
    for (int32_t offBody : {0, 1}) {
      for (QoTAsProjCrossing& x : w.crossings) x.fpUsed = x.chainUsed = 0;
      Pieces p;
      QoErr err = 1;
      QoAsProjPatAssemble(nullptr, kPos, kIdentity, offBody, w, nullptr, nullptr, p.list, err);
      EXPECT_EQ(err, 0);
      for (int32_t k : p.Kinds()) EXPECT_NE(k, QO_AS_PROJ_FOOTPRINT) << fault;
    }
    int posts = 0;
    for (const auto& post : rec.posts())
      if (post.code == QO_ERR_BAD_COUNT && post.line >= 1) ++posts;
    EXPECT_EQ(posts, 1) << fault;
  }
}

}  // namespace
