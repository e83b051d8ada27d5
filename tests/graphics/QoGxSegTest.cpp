// The display list: segment trees, creation modes, builders, painting through the
// recording device, and picking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"

namespace {

// Device, segment and recording state outlive a single test, so the fixture rebuilds them before
// each one and drops them afterwards. Every test therefore starts with a fresh device, no open
// segment and an empty record.
class DisplayList : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    // Freed before the init, so that a device left by earlier code is gone when the new one is
    // made.
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxDeviceInit(7);
    QoGxRecordInstall();
    QoGxRecordClear();
  }
  void TearDown() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxRecordClear();
  }
  // Gives the point count of each element of a segment, in list order; a missing or empty segment
  // gives an empty vector. The cast does not look at the element type, so use it only on segments
  // that hold nothing but polylines.
  static std::vector<int32_t> Counts(int32_t id) {
    std::vector<int32_t> n;
    QoTGxSegment* s = QoGxSegFind(nullptr, id);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      n.push_back(static_cast<QoTGxPolyRec*>(el->data)->count);
    return n;
  }
  // Gives one id per recorded element, not per segment: a segment with two markers appears twice
  // in a row. The order is the paint order, which is what the tests compare.
  static std::vector<int32_t> DrawnSegments() {
    std::vector<int32_t> ids;
    for (const QoTGxDrawn& d : QoGxRecorded()) ids.push_back(d.segment);
    return ids;
  }
};

TEST_F(DisplayList, LongPolylinesSplitIntoPiecesThatShareTheirEnds) {
  struct Case {
    int32_t points;
    std::vector<int32_t> pieces;
  };
  // A full piece holds 31998 points and the next starts on its last one, so each moves on by
  // 31997. For 64000 points the pieces start at 0, 31997 and 63994, and the last holds points
  // 63994 to 63999, six of them. With 31998 points the second piece is the shared end alone; with
  // 31997 there is no second piece.
  for (const Case& c : {Case{64000, {31998, 31998, 6}}, Case{31998, {31998, 1}},
                        Case{31997, {31997}}, Case{2, {2}}}) {
    std::vector<double> x(c.points), y(c.points);
    // Each x is its own index, so equal x values mean the same source point, and whole numbers
    // this small compare exactly.
    for (int32_t i = 0; i < c.points; ++i) x[i] = i, y[i] = -i;
    int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    ASSERT_NE(QoGxAddPolyline(x.data(), y.data(), c.points), nullptr);
    QoGxSegClose(id);
    EXPECT_EQ(Counts(id), c.pieces) << c.points;
    // every piece starts where the one before ended
    QoTGxSegment* s = QoGxSegFind(nullptr, id);
    double lastX = 0;
    bool first = true;
    for (QoTGxElement* el = s->elements->first; el; el = el->next) {
      auto* p = static_cast<QoTGxPolyRec*>(el->data);
      EXPECT_EQ(p->code, QoGxCode("GPLN"));
      if (!first) {
        EXPECT_EQ(p->x[0], lastX);
      }
      lastX = p->x[p->count - 1];
      first = false;
    }
  }
}

TEST_F(DisplayList, BuildersWithoutAnOpenSegmentAddNothing) {
  double x[] = {0, 1}, y[] = {0, 1};
  // Nothing is open on the fresh device, so a builder has no segment to append to and reports this
  // with a null element.
  EXPECT_EQ(QoGxAddPolyline(x, y, 2), nullptr);
  EXPECT_EQ(QoGxAddText(0, 0, "t"), nullptr);
  EXPECT_EQ(QoGxSetLineColor(3), nullptr);
}

TEST_F(DisplayList, HidingASegmentHidesItsChildrenButNotItsLaterSiblings) {
  int32_t root = QoGxSegNewId(), a = QoGxSegNewId(), a1 = QoGxSegNewId(), b = QoGxSegNewId();
  // Ids from QoGxSegNewId are enough here: adding a child creates the segments that do not exist
  // yet. The tree is root with children a and b, and a1 under a.
  QoGxSegAddChild(root, a);
  QoGxSegAddChild(a, a1);
  QoGxSegAddChild(root, b);
  for (int32_t id : {a, a1, b}) {
    QoGxSegOpen(id);
    QoGxAddMarker(0, 0, 1);
    QoGxSegClose(id);
  }
  QoGxSegSetVisible(a, 0);
  QoGxSegRedraw(root);
  // Skipping a must skip its whole subtree yet carry on with the next sibling, so b alone is left.
  EXPECT_EQ(DrawnSegments(), std::vector<int32_t>{b});
  QoGxRecordClear();
  QoGxSegSetVisible(a, 1);
  QoGxSetForceRedraw(1);
  QoGxSegRedraw(root);
  // A parent's own elements come before those of its children, and a whole subtree before the next
  // sibling: a, a1, b.
  EXPECT_EQ(DrawnSegments(), (std::vector<int32_t>{a, a1, b}));
}

// Children draw in the order they were added, whichever were deleted or moved meanwhile.
TEST_F(DisplayList, ChildOrderSurvivesDeletesAndMoves) {
  int32_t root = QoGxSegNewId(), other = QoGxSegNewId();
  std::vector<int32_t> kids;
  for (int k = 0; k < 6; ++k) {
    kids.push_back(QoGxSegNewId());
    QoGxSegAddChild(root, kids.back());
    QoGxSegOpen(kids.back());
    QoGxAddMarker(0, 0, 1);
    QoGxSegClose(kids.back());
  }
  // Traced by index: the deletes leave 1, 2, 4; moving 2 away and back leaves 1, 4, 2; the new
  // segment then goes behind them. First, middle and last are separate cases because each changes
  // different links of the sibling chain.
  QoGxSegDelete(kids[0]);           // the first
  QoGxSegDelete(kids[3]);           // one between
  QoGxSegDelete(kids[5]);           // the last
  QoGxSegAddChild(other, kids[2]);  // moved away
  QoGxSegAddChild(root, kids[2]);   // and back: now the last
  const int32_t late = QoGxSegNewId();
  QoGxSegAddChild(root, late);
  QoGxSegOpen(late);
  QoGxAddMarker(0, 0, 1);
  QoGxSegClose(late);
  QoGxSetForceRedraw(1);
  QoGxSegRedraw(root);
  EXPECT_EQ(DrawnSegments(), (std::vector<int32_t>{kids[1], kids[4], kids[2], late}));
  QoTGxSegment* r = QoGxSegFind(nullptr, root);
  ASSERT_NE(r, nullptr);
  // Checked directly because a stale tail pointer need not show in one paint, yet it would put the
  // next added child in the wrong place.
  EXPECT_EQ(r->lastChild, QoGxSegFind(nullptr, late));
  QoGxSegClear(root);  // removes every child
  EXPECT_EQ(r->firstChild, nullptr);
  EXPECT_EQ(r->lastChild, nullptr);
}

TEST_F(DisplayList, ALocalChildOfASharedParentBecomesShared) {
  int32_t parent = QoGxSharedRootSegId();
  int32_t child = QoGxSegNewId();
  QoGxSegOpen(child);  // local: shared mode is 0
  QoGxSegClose(child);
  QoTGxWindow* w = QoGxCurrentWindow();
  ASSERT_EQ(w->local.count(child), 1u);
  // A shared parent can be reached from every window, so its child cannot stay in the table of one
  // window. The add moves the entry from the window's local table to the device's shared one and
  // links it there.
  QoGxSegAddChild(parent, child);
  EXPECT_EQ(w->local.count(child), 0u);
  QoTGxDevice* d = QoGxDeviceGet();
  ASSERT_EQ(d->shared.count(child), 1u);
  EXPECT_EQ(d->shared[child]->parent, d->shared[parent]);
  // it is seen from any other window too
  QoGxWinNew(8);
  EXPECT_EQ(QoGxSegFind(nullptr, child), d->shared[child]);
}

TEST_F(DisplayList, DeletingTheOpenSegmentOrTheSharedRoot) {
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoGxSegDelete(id);
  // The window must forget the open segment as well; otherwise the next builder would append to
  // freed storage.
  EXPECT_EQ(QoGxCurrentWindow()->open, nullptr);
  EXPECT_EQ(QoGxSegFind(nullptr, id), nullptr);

  int32_t root = QoGxSharedRootSegId();
  // Shared mode is on while the child is created, so that it goes into the device's table together
  // with its root.
  QoGxSetSegSharedMode(1);
  int32_t obj = QoGxSegNewId();
  QoGxSegAddChild(root, obj);
  QoGxSetSegSharedMode(0);
  QoGxSegDelete(root);
  // The root and its child were the only shared segments, so deleting the subtree leaves the table
  // empty.
  EXPECT_TRUE(QoGxDeviceGet()->shared.empty());
  EXPECT_EQ(QoGxSegFind(nullptr, obj), nullptr);
  // Asking for the shared root after its deletion makes a new one under a new id, so an id kept
  // from before the delete no longer finds anything.
  int32_t again = QoGxSharedRootSegId();
  EXPECT_NE(again, root);
  EXPECT_NE(QoGxSegFind(nullptr, again), nullptr);
}

TEST_F(DisplayList, ASharedSegmentIsLeftAloneByAnInnerClearWithoutSharedMode) {
  // a local group holding the shared root (as a map's overlay group does)
  int32_t group = QoGxSegNewId();
  int32_t root = QoGxSharedRootSegId();
  QoGxSegAddChild(group, root);
  // Shared mode is 0 here. Clearing the local group lets go of the shared child without deleting
  // it, since other windows may still use it.
  QoGxSegClear(group);
  EXPECT_NE(QoGxSegFind(nullptr, root), nullptr);
  QoGxSegDelete(group);
  ASSERT_NE(QoGxSegFind(nullptr, root), nullptr);
  // The survivor must be unlinked, or its parent pointer would lead to the freed group.
  EXPECT_EQ(QoGxSegFind(nullptr, root)->parent, nullptr);
}

TEST_F(DisplayList, NewSegmentsTakeTheCurrentModes) {
  QoGxSetSegDynamicMode(1);
  QoGxSetSegSharedMode(1);
  // The modes are read when a segment is created and stored in it. Both are reset before the
  // checks, which shows that the flags belong to the segment and do not follow the current mode.
  QoTGxSegment* s = QoGxSegOpen(QoGxSegNewId());
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  EXPECT_EQ(s->isStatic, 0);
  EXPECT_EQ(s->shared, 1);
  EXPECT_EQ(s->visible, 1);
  EXPECT_EQ(s->tag, QO_GX_SEG_TAG);
  QoTGxSegment* t = QoGxSegOpen(QoGxSegNewId());
  EXPECT_EQ(t->isStatic, 1);
  EXPECT_EQ(t->shared, 0);
}

TEST_F(DisplayList, TheStaticLayerIsRebuiltOnlyWhenAStaticSegmentChanged) {
  int32_t root = QoGxSegNewId(), still = QoGxSegNewId();
  QoGxSegAddChild(root, still);
  // The mode is on just while the animated segment is created, so root and its first child are
  // static and this one is dynamic.
  QoGxSetSegDynamicMode(1);
  int32_t anim = QoGxSegNewId();
  QoGxSegAddChild(root, anim);
  QoGxSetSegDynamicMode(0);
  QoGxSegOpen(still);
  QoGxAddMarker(1, 1, 2);
  QoGxSegClose(still);
  QoGxSegOpen(anim);
  QoGxAddMarker(2, 2, 3);
  QoGxSegClose(anim);
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxSegRedraw(root);
  EXPECT_EQ(w->staticRebuilds, 1);
  // The first paint has to build both layers, the static one before the dynamic one.
  EXPECT_EQ(DrawnSegments(), (std::vector<int32_t>{still, anim}));
  QoGxRecordClear();
  // only the animation changes: the dynamic layer alone is drawn again
  QoGxSegClear(anim);
  QoGxSegOpen(anim);
  QoGxAddMarker(3, 3, 3);
  QoGxSegClose(anim);
  QoGxSegRedraw(root);
  EXPECT_EQ(w->staticRebuilds, 1);
  EXPECT_EQ(DrawnSegments(), std::vector<int32_t>{anim});
  QoGxRecordClear();
  // Marking a static segment as modified is enough to rebuild the layer, even though its elements
  // are the same as before.
  QoGxSegSetModified(still, 1);
  QoGxSegRedraw(root);
  EXPECT_EQ(w->staticRebuilds, 2);
}

TEST_F(DisplayList, ColourElementsChangeTheStateOfWhatFollows) {
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  // The line colour also applies to text until a text colour is set, so the first text is drawn in
  // 4 and the second in 6.
  QoGxSetLineColor(4);
  QoGxAddText(0, 0, "first");
  QoGxSetTextColor(6);
  QoGxAddText(0, 0, "second");
  QoGxSegClose(id);
  QoGxSegRedraw(id);
  std::vector<std::pair<std::string, int32_t>> texts;
  for (const QoTGxDrawn& d : QoGxRecorded())
    if (d.type == QO_GX_GTXT) texts.emplace_back(d.text, d.color);
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, int32_t>>{{"first", 4}, {"second", 6}}));
}

// Collects the ids of the segments whose handler ran, in call order. Its address travels through
// the handler's data word, so it must outlive every pick that uses it.
struct PickLog {
  std::vector<int32_t> ids;
};
// On entry the argument's word holds the id of the segment that was hit. The value the handler
// leaves there is what QoGxPick returns for that hit: segment 5 comes back as 1005.
void OnPick(QoTGxPickArg* arg, QoWord data) {
  reinterpret_cast<PickLog*>(data)->ids.push_back(static_cast<int32_t>(arg->word));
  arg->word = 1000 + arg->word;
}

TEST_F(DisplayList, PickingAsksTheSegmentsHitNearThePoint) {
  QoTGxWindow* w = QoGxCurrentWindow();
  // 360 by 180 pixels over a world of 360 by 180 gives one pixel per unit: pixel x is world x +
  // 180 and pixel y is 90 - world y.
  QoGxWinSetClientSize(w, 360, 180);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  PickLog log;
  QoTGxPickHandler h{OnPick, reinterpret_cast<QoWord>(&log)};
  int32_t root = QoGxSegNewId(), marker = QoGxSegNewId(), line = QoGxSegNewId();
  QoGxSegAddChild(root, marker);
  QoGxSegAddChild(root, line);
  QoGxSegSetPickHandler(marker, &h);
  QoGxSegSetPickHandler(line, &h);
  QoGxSegOpen(marker);
  QoGxAddMarker(0, 0, 1);  // pixel (180, 90)
  QoGxSegClose(marker);
  double x[] = {-100, -100}, y[] = {-80, 80};  // a vertical line at pixel x 80
  QoGxSegOpen(line);
  QoGxAddPolyline(x, y, 2);
  QoGxSegClose(line);
  // The paint fills the pick lists, so it has to come before the first pick.
  QoGxSegRedraw(root);

  struct Case {
    int32_t px, py;
    std::vector<int32_t> hits;
  };
  // The box reaches 7 pixels to each side. Around (183, 88) it covers x 176 to 190 and y 81 to 95,
  // which holds the marker at (180, 90). Around (75, 20) it covers x 68 to 82 and y 13 to 27; the
  // line at x 80 runs from y 10 to 170, so it is hit along its length and not at an end.
  for (const Case& c : {Case{183, 88, {marker}}, Case{75, 20, {line}}, Case{300, 20, {}}}) {
    log.ids.clear();
    w->pickRect[0] = c.px - 7, w->pickRect[1] = c.py - 7;
    w->pickRect[2] = c.px + 7, w->pickRect[3] = c.py + 7;
    int32_t n = 0;
    // Starts as an error so that the check below proves the pick sets it to 0 itself.
    QoErr err = 1;
    QoWord* words = QoGxPick(nullptr, &n, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(log.ids, c.hits) << c.px;
    ASSERT_EQ(n, static_cast<int32_t>(c.hits.size()));
    if (n) {
      EXPECT_EQ(words[0], 1000 + c.hits[0]);
    }
    // The returned array belongs to the caller and is released here whether or not there was a
    // hit.
    QoMMemFree(words, err);
  }
  // a segment deleted after the paint is not reached through the pick lists
  QoGxSegDelete(marker);
  log.ids.clear();
  // The box lies around the deleted marker's pixel and there was no repaint, so an entry left in
  // the lists would call the handler for a freed segment.
  w->pickRect[0] = 176, w->pickRect[1] = 83, w->pickRect[2] = 190, w->pickRect[3] = 97;
  int32_t n = 0;
  QoErr err;
  QoMMemFree(QoGxPick(nullptr, &n, err), err);
  EXPECT_TRUE(log.ids.empty());
}

// Freeing segments one by one (first, last, middle, in runs that make the lists compact)
// leaves every other segment's picks as they were, and no group of a freed one behind once
// all are gone.
TEST_F(DisplayList, FreeingPickableSegmentsKeepsThePicksOfTheOthers) {
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxWinSetClientSize(w, 360, 180);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  PickLog log;
  QoTGxPickHandler h{OnPick, reinterpret_cast<QoWord>(&log)};
  const int32_t root = QoGxSegNewId();
  // The markers stand 30 pixels apart and the pick box is 14 wide, so a box can hold one marker at
  // most and each pick tests a single segment.
  constexpr int kCount = 12;
  std::vector<int32_t> ids;
  for (int k = 0; k < kCount; ++k) {
    ids.push_back(QoGxSegNewId());
    if (k % 3 == 2) QoGxSetSegDynamicMode(1);  // some in the dynamic list
    // The segment is created by this call, not when its id was taken, so the mode set just above
    // decides its list. Indices 2, 5, 8 and 11 become dynamic.
    QoGxSegAddChild(root, ids.back());
    QoGxSetSegDynamicMode(0);
    QoGxSegSetPickHandler(ids.back(), &h);
    QoGxSegOpen(ids.back());
    QoGxAddMarker(-165 + 30 * k, 0, 1);  // pixel (15 + 30 k, 90)
    QoGxSegClose(ids.back());
  }
  QoGxSegRedraw(root);
  std::vector<bool> alive(kCount, true);
  // Picks at all twelve places after each change, so that both a lost entry of a living segment
  // and a leftover one of a deleted segment show up.
  auto check = [&](const char* when) {
    for (int k = 0; k < kCount; ++k) {
      log.ids.clear();
      w->pickRect[0] = 15 + 30 * k - 7, w->pickRect[1] = 83;
      w->pickRect[2] = 15 + 30 * k + 7, w->pickRect[3] = 97;
      int32_t n = 0;
      QoErr err = 1;
      QoMMemFree(QoGxPick(nullptr, &n, err), err);
      EXPECT_EQ(err, 0u);
      EXPECT_EQ(log.ids, alive[k] ? std::vector<int32_t>{ids[k]} : std::vector<int32_t>{})
          << when << " " << k;
    }
  };
  check("painted");
  // Takes the two ends and the middle in turn, eight of twelve without a repaint, so the lists
  // built by the first paint have to be kept right by the deletes alone. Segments 3, 4, 7 and 8
  // remain.
  for (int k : {0, 11, 5, 6, 1, 10, 2, 9}) {
    QoGxSegDelete(ids[k]);
    alive[k] = false;
    check("after a delete");
  }
  QoGxSegRedraw(root);
  check("repainted");
  for (int k : {3, 4, 7, 8}) {
    QoGxSegDelete(ids[k]);
    alive[k] = false;
    check("after a delete");
  }
  // With every segment deleted both lists must be down to zero; picks that merely find nothing
  // would not reveal empty groups left behind.
  EXPECT_EQ(w->staticPicks->count, 0);
  EXPECT_EQ(w->dynamicPicks->count, 0);
}

TEST_F(DisplayList, PolylinesWhoseEndsMeetAreJoined) {
  QoErr err;
  QoTList* lines = QoGxPolylineListNew(err);
  double ax[] = {0, 1}, ay[] = {0, 0};
  // Stored from 3 to 2, so it has to be turned round before it can follow the line that ends at 2.
  double bx[] = {3, 2}, by[] = {0, 0};    // meets nothing yet
  double cx[] = {1, 2}, cy[] = {0, 0};    // joins a to b
  double dx[] = {10, 11}, dy[] = {5, 5};  // alone
  QoGxPolylineListAdd(ax, ay, 2, lines);
  QoGxPolylineListAdd(bx, by, 2, lines);
  QoGxPolylineListAdd(cx, cy, 2, lines);
  QoGxPolylineListAdd(dx, dy, 2, lines);
  // Takes the address of the list pointer, so use the list through this variable afterwards. The
  // tolerance decides how near two ends must be to count as meeting.
  QoGxPolylinesJoin(&lines, 1e-6, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(lines->count, 2);
  // Entries are numbered from 1. The first is the chain 0-1, 1-2, 2-3: six points less the two
  // meeting points that would occur twice makes four.
  auto* joined = static_cast<QoTGxPolyline*>(QoUtListGetNthEntry(1, lines, err));
  ASSERT_EQ(joined->count, 4);  // the meeting points occur once
  std::vector<double> xs(joined->x, joined->x + 4);
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3}));
  QoUtListDelete(lines, err);
  QoTList* none = nullptr;
  // A null list is reported as error 10000 and not treated as an empty one.
  QoGxPolylinesJoin(&none, 1.0, err);
  EXPECT_EQ(err, 10000u);
}

TEST_F(DisplayList, TheDefaultColourCycleWrapsAtTheTableSize) {
  QoGxSetDefaultColorCount(8);  // a table of 9 colours
  std::vector<int32_t> got;
  for (int i = 0; i < 10; ++i) got.push_back(QoGxNextDefaultColor());
  // Index 0 of the table is never handed out: the cycle runs from 1 to 8 and then goes back to 1.
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
}

TEST_F(DisplayList, MapMarkersKeepDegreesAndSnapPositionsToTheSurface) {
  QoTAsCentBody body{};
  body.RefDistance = 1000.0;
  body.MinRadius = 1000.0;
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  // With neither a latitude and longitude nor a position there is no place to mark, so nothing is
  // added even though a segment is open.
  EXPECT_EQ(QoGxAddMapMarker(&body, nullptr, nullptr, 0, 1, 2), nullptr);
  // The angles go in as radians and are stored as degrees: pi/4 becomes 45 and -pi/2 becomes -90.
  QoTGxLatLon ll{M_PI / 4, -M_PI / 2, 11, 12};
  // The vector is 5000 long and the body's radius is 1000, so the snap scales it by 0.2 to (600,
  // 0, 800): same direction, on the surface.
  double pos[] = {3000.0, 0.0, 4000.0};
  QoTGxElement* el = QoGxAddMapMarker(&body, &ll, pos, 5, 1, -3);
  ASSERT_NE(el, nullptr);
  auto* m = static_cast<QoTGxMapMarkerRec*>(el->data);
  EXPECT_EQ(m->code, QoGxCode("GMMK"));
  EXPECT_DOUBLE_EQ(m->lat, 45.0);
  EXPECT_DOUBLE_EQ(m->lon, -90.0);
  EXPECT_EQ(m->w1, 0);  // cleared when the position is used
  EXPECT_DOUBLE_EQ(m->pos[0], 600.0);
  EXPECT_DOUBLE_EQ(m->pos[2], 800.0);
  EXPECT_EQ(m->style, -3);
  // without the use-position flag the caller's words and position stay
  el = QoGxAddMapLabel(&body, &ll, pos, 5, 0, "site", 2);
  auto* t = static_cast<QoTGxMapTextRec*>(el->data);
  EXPECT_STREQ(t->text, "site");
  EXPECT_EQ(t->w1, 11);
  EXPECT_DOUBLE_EQ(t->pos[0], 3000.0);
  double zero[] = {0, 0, 0};
  el = QoGxAddMapMarker(&body, nullptr, zero, 0, 1, 1);
  // A zero vector has no direction to scale, so the marker goes on the z axis at the body's radius
  // instead of dividing by zero.
  EXPECT_DOUBLE_EQ(static_cast<QoTGxMapMarkerRec*>(el->data)->pos[2], 1000.0);
  QoGxSegClose(id);
}

TEST_F(DisplayList, EventSlotOneRestoresTheHandlerBeforeIt) {
  QoTGxWindow* w = QoGxCurrentWindow();
  auto f1 = [](const QoTGxMapPoint*, QoWord) {};
  auto f2 = [](const QoTGxMapPoint*, QoWord) {};
  // The data words 1 and 2 tell the two handlers apart. Setting the second keeps the first, so one
  // remove brings back data 1 and another leaves the slot empty.
  QoGxWinSetEventHandler(w, 1, f1, 1, 1);
  QoGxWinSetEventHandler(w, 1, f2, 2, 1);
  QoGxWinRemoveEventHandler(w, 1);
  EXPECT_EQ(w->slots[1].data, 1);
  QoGxWinRemoveEventHandler(w, 1);
  EXPECT_EQ(w->slots[1].fn, nullptr);
}

TEST_F(DisplayList, WorldToPixelScale) {
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxWinSetClientSize(w, 400, 300);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  EXPECT_DOUBLE_EQ(w->xScale, 400.0 / 360.0);
  // Negative because world y grows upwards while pixel y grows downwards.
  EXPECT_DOUBLE_EQ(w->yScale, -300.0 / 180.0);
}

}  // namespace

// ---- orbit lines and recycled segments

TEST_F(DisplayList, OrbitLinesCarryTheirPointsToTheInertialFrameAtTheirOwnTimes) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  // One body-fixed point on the equator, half a sidereal day apart: seen from the stars it
  // stands on the other side of the axis.
  const double halfDay = 0.5 * 86164.0905;
  // The same point three times: all movement in the inertial result comes from turning each copy
  // by the body's rotation at its own time.
  const double fixed[] = {7.0e6, 0, 0, 7.0e6, 0, 0, 7.0e6, 0, 0};
  const double times[] = {1000.0, 1000.0 + halfDay, 1000.0 + 2 * halfDay};
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoTGxElement* inertial = QoGxAddOrbitLine(earth, fixed, times, 3, 3, 1, 200);
  // The argument after the count selects the frame: 0 keeps the body-fixed points, and the nonzero
  // value above turns them.
  QoTGxElement* kept = QoGxAddOrbitLine(earth, fixed, times, 3, 0, 1, 200);
  EXPECT_EQ(QoGxAddOrbitLine(earth, fixed, times, 1, 3, 1, 200), nullptr);    // one point
  EXPECT_EQ(QoGxAddOrbitLine(nullptr, fixed, times, 3, 1, 1, 200), nullptr);  // no body to turn by
  QoGxSegClose(id);
  ASSERT_NE(inertial, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(inertial->type, QO_GX_GORB);
  auto* o = static_cast<QoTGxOrbitLineRec*>(inertial->data);
  EXPECT_EQ(o->code, QoGxCode("GORB"));
  ASSERT_EQ(o->count, 3);
  EXPECT_EQ(o->inertial, 1);
  EXPECT_EQ(o->times[1], times[1]);
  auto unit = [](const double* p) {
    const double r = std::hypot(p[0], p[1], p[2]);
    return std::vector<double>{p[0] / r, p[1] / r, p[2] / r};
  };
  const auto a = unit(o->points), b = unit(o->points + 3), c = unit(o->points + 6);
  // The dot product of unit vectors is the cosine of the angle between them: -1 after half a turn,
  // 1 after a full one. This holds whatever the body's orientation at the first time.
  EXPECT_NEAR(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1e-6);
  EXPECT_NEAR(a[0] * c[0] + a[1] * c[1] + a[2] * c[2], 1.0, 1e-6);
  // A rotation must keep the distance from the centre.
  EXPECT_NEAR(std::hypot(o->points[3], o->points[4], o->points[5]), 7.0e6, 1e-3);
  auto* k = static_cast<QoTGxOrbitLineRec*>(kept->data);
  EXPECT_EQ(k->inertial, 0);
  EXPECT_EQ(std::vector<double>(k->points, k->points + 9), std::vector<double>(fixed, fixed + 9));
  // The recording device sees them painted (the flat maps draw nothing of them).
  QoGxSegRedraw(id);
  int32_t orbits = 0;
  for (const QoTGxDrawn& d : QoGxRecorded())
    orbits += d.type == QO_GX_GORB && d.code == QoGxCode("GORB");
  EXPECT_EQ(orbits, 2);
  QoGxSegDelete(id);
  QoAsCbFree(earth, err);
}

TEST_F(DisplayList, ARecycledSegmentIsEmptyAndItsRefillRewritesTheKeptElements) {
  QoTAsCentBody body{};
  body.RefDistance = body.MinRadius = 1000.0;
  int32_t id = QoGxSegNewId(), child = QoGxSegNewId();
  QoGxSegAddChild(id, child);
  // Makes the elements in a fixed order: marker colour, map marker, label and, if asked for, line
  // width. The indices 0 to 3 used below rely on it.
  auto fill = [&](double lat, const char* label, bool withWidth) {
    QoGxSegOpen(id);
    QoGxSetMarkerColor(3);
    QoTGxLatLon ll{lat, 0.5, 0, 0};
    QoGxAddMapMarker(&body, &ll, nullptr, 0, 0, 4);
    QoGxAddMapLabel(&body, &ll, nullptr, 0, 0, label, 1);
    if (withWidth) QoGxSetLineWidth(2.0);
    QoGxSegClose(id);
  };
  // The pointers themselves are collected, since comparing them shows whether an element was
  // reused or made anew.
  auto elements = [&] {
    std::vector<QoTGxElement*> out;
    QoTGxSegment* s = QoGxSegFind(nullptr, id);
    for (QoTGxElement* el = s->elements ? s->elements->first : nullptr; el; el = el->next)
      out.push_back(el);
    return out;
  };
  fill(0.1, "sat-10", true);
  const std::vector<QoTGxElement*> first = elements();
  ASSERT_EQ(first.size(), 4u);
  // Takes the elements out of the segment's list but keeps their storage aside for the next fill,
  // so the pointers in first can still be compared and reused.
  QoGxSegRecycle(id);
  // Nothing is shown, the children go, as after a clear.
  EXPECT_TRUE(elements().empty());
  EXPECT_EQ(QoGxSegFind(nullptr, child), nullptr);
  QoGxSegRedraw(id);
  EXPECT_TRUE(QoGxRecorded().empty());
  // The same shape again: the same elements, with the new values.
  fill(0.2, "sat-9", true);
  EXPECT_EQ(elements(), first);
  EXPECT_DOUBLE_EQ(static_cast<QoTGxMapMarkerRec*>(first[1]->data)->lat, 0.2 * 180 / M_PI);
  EXPECT_STREQ(static_cast<QoTGxMapTextRec*>(first[2]->data)->text, "sat-9");
  // A longer text than the kept one, and one element fewer: the rest is freed at the close.
  QoGxSegRecycle(id);
  fill(0.3, "sat-1000", false);
  const auto third = elements();
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[0], first[0]);
  // Just the text is checked for the label, not its address: eight characters replace the six
  // first stored there, and the element may have to be a new one.
  EXPECT_STREQ(static_cast<QoTGxMapTextRec*>(third[2]->data)->text, "sat-1000");
  EXPECT_EQ(QoGxSegFind(nullptr, id)->spare, nullptr);
  // Another shape: new elements in the builders' order.
  QoGxSegRecycle(id);
  QoGxSegOpen(id);
  // The kept elements begin with a marker colour, so a line style in first place does not match
  // and reuse cannot simply go on by position.
  QoGxSetLineStyle(2);
  QoGxSetMarkerColor(5);
  QoGxSegClose(id);
  const auto fourth = elements();
  ASSERT_EQ(fourth.size(), 2u);
  EXPECT_EQ(fourth[0]->type, QO_GX_GLNS);
  EXPECT_EQ(static_cast<QoTGxIntRec*>(fourth[1]->data)->value, 5);
  QoGxSegRedraw(id);
  // State elements such as styles and colours are recorded too, so both count although neither
  // draws a shape.
  EXPECT_EQ(QoGxRecorded().size(), 2u);
  // A clear or a delete of a recycled segment frees its storage too (the sanitizer sees it).
  QoGxSegRecycle(id);
  QoGxSegClear(id);
  EXPECT_EQ(QoGxSegFind(nullptr, id)->spare, nullptr);
  fill(0.4, "x", true);
  QoGxSegRecycle(id);
  QoGxSegDelete(id);
}

// Where nothing paints until a picture is made, a fill waits for the first paint; opening its
// segment runs it first, clearing or deleting the segment drops it, and without waiting it runs
// at once.
TEST_F(DisplayList, AFillWaitsForThePaintOrTheOpenOfItsSegmentAndGoesWithItsClear) {
  QoGxSetSegSharedMode(1);
  const int32_t root = QoGxSegNewId(), a = QoGxSegNewId(), b = QoGxSegNewId(), c = QoGxSegNewId();
  for (int32_t id : {a, b, c}) QoGxSegAddChild(root, id);
  QoGxSetSegSharedMode(0);
  std::vector<int32_t> ran;
  // The returned function keeps a reference to ran, so ran must outlive every waiting fill. It
  // sets shared mode itself because it may run much later, under whatever modes the paint or the
  // open finds.
  auto fill = [&ran](int32_t id, double x) {
    return [&ran, id, x]() {
      ran.push_back(id);
      QoGxSetSegSharedMode(1);
      // The fill opens the very segment it was waiting for, so this open must not start the same
      // fill again; the run counts below would show it.
      QoGxSegOpen(id);
      QoGxAddMarker(x, x, 2);
      QoGxSegClose(id);
      QoGxSetSegSharedMode(0);
    };
  };
  auto markers = [](int32_t id) {
    int32_t n = 0;
    QoTGxSegment* s = QoGxSegFind(nullptr, id);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      n += el->type == QO_GX_GMRK;
    return n;
  };
  // at once while fills do not wait
  EXPECT_EQ(QoGxSegFillsWait(), 0);
  QoGxSegFill(a, fill(a, 1));
  EXPECT_EQ(ran, std::vector<int32_t>{a});
  EXPECT_EQ(markers(a), 1);
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  QoGxSetSegFillsWait(1);
  QoGxSetSegSharedMode(1);
  QoGxSegClear(a);
  QoGxSetSegSharedMode(0);
  ran.clear();
  QoGxSegFill(b, fill(b, 2));
  QoGxSegFill(a, fill(a, 3));
  QoGxSegFill(c, fill(c, 4));
  QoGxSegFill(b, fill(b, 8));  // after b's first
  EXPECT_TRUE(ran.empty());
  // Counts segments, not fills: the two for b make one entry, and with a and c that is three.
  EXPECT_EQ(QoGxSegWaitingFills(), 3);
  EXPECT_EQ(markers(a) + markers(b) + markers(c), 0);
  // clearing c drops its fill; opening a (to add to it) runs a's first
  QoGxSetSegSharedMode(1);
  QoGxSegClear(c);
  QoGxSegOpen(a);
  QoGxAddMarker(5, 5, 2);
  QoGxSegClose(a);
  QoGxSetSegSharedMode(0);
  EXPECT_EQ(ran, std::vector<int32_t>{a});
  // One marker comes from the waiting fill, which ran inside the open, and one from the line that
  // followed it.
  EXPECT_EQ(markers(a), 2);
  EXPECT_EQ(QoGxSegWaitingFills(), 1);
  // the paint makes the rest (b's two) before it draws, and leaves the open segment and the modes
  QoGxSetSegDynamicMode(1);
  QoGxSegRedraw(root);
  // The fill for c never ran, since the clear dropped it, and the two for b ran in the order they
  // were given.
  EXPECT_EQ(ran, (std::vector<int32_t>{a, b, b}));
  EXPECT_EQ(markers(b), 2);
  EXPECT_EQ(markers(c), 0);
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  // The fills switch shared mode on and off and the paint runs them, yet the caller's dynamic mode
  // is still 1 afterwards.
  EXPECT_EQ(QoGxGetSegDynamicMode(), 1);
  EXPECT_EQ(QoGxGetSegSharedMode(), 0);
  QoGxSetSegDynamicMode(0);
  EXPECT_EQ(DrawnSegments(), (std::vector<int32_t>{a, a, b, b}));
  // a waiting fill goes with a deleted segment, and with the device
  QoGxSegFill(b, fill(b, 6));
  QoGxSegFill(a, fill(a, 7));
  QoGxSetSegSharedMode(1);
  QoGxSegDelete(b);
  QoGxSetSegSharedMode(0);
  EXPECT_EQ(QoGxSegWaitingFills(), 1);
  QoErr e = 0;
  QoGxDeviceFree(e);
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  // Switched off again so that waiting does not carry over into code that runs later.
  QoGxSetSegFillsWait(0);
  // Unchanged since the paint: the last two fills were dropped, not run on the way out.
  EXPECT_EQ(ran, (std::vector<int32_t>{a, b, b}));
}
