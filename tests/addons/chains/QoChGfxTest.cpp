// Chain graphics in the display list: the static drawing of each strand object, the animated
// links of several chains divided between them, the hop labels, a planet end, picking and
// the constellation's hide and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChGfx.h"
#include "addons/chains/QoChain.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoFac.h"

namespace {

// What a segment holds, in order: attribute changes and drawn elements.
struct Drawn {
  int32_t type;
  int32_t color;  // the colour in force
  double width;   // the width in force
  std::string text;
  std::vector<double> lat, lon;
};

std::vector<Drawn> Elements(int32_t id) {
  std::vector<Drawn> out;
  QoTGxSegment* seg = QoGxSegFindOrCreate(id);
  int32_t color = -1;
  double width = -1;
  for (QoTGxElement* e = seg && seg->elements ? seg->elements->first : nullptr; e; e = e->next) {
    if (e->type == QO_GX_GCOL) color = static_cast<QoTGxIntRec*>(e->data)->value;
    if (e->type == QO_GX_GLNW) width = static_cast<QoTGxFloatRec*>(e->data)->value;
    Drawn d{e->type, color, width, {}, {}, {}};
    if (e->type == QO_GX_GMRE) d.text = static_cast<QoTGxMapTextRec*>(e->data)->text;
    if (e->type == QO_GX_GMLN) {
      auto* l = static_cast<QoTGxMapLineRec*>(e->data);
      for (int32_t i = 0; l->lat && i < l->count; ++i)
        d.lat.push_back(l->lat[i]), d.lon.push_back(l->lon[i]);
    }
    out.push_back(d);
  }
  return out;
}

std::vector<Drawn> Of(const std::vector<Drawn>& all, int32_t type) {
  std::vector<Drawn> out;
  for (const Drawn& d : all)
    if (d.type == type) out.push_back(d);
  return out;
}

class ChainGfx : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
  }
  // One animation cycle of the scenario and its extensions at t.
  void Cycle(double t) {
    QoErr e = 0;
    Exec(kScen(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&t), nullptr, e);
  }
  static const char* kScen() { return chtest::kSc; }
  // A time inside the first interval of the chain's first strand.
  double Inside(const std::string& rel) {
    QoErr e = 0;
    Compute(rel, e);
    QoTChain* ch = Ch(rel);
    if (ch->strands->count == 0) return ADD_FAILURE() << rel << " has no strands", -1.0;
    auto* iv = static_cast<const QoTUtInterval*>(
        static_cast<QoTChStrand*>(ch->strands->entries[0])->intervals->entries[0]);
    return 0.5 * (iv->start + iv->stop);
  }
};

TEST_F(ChainGfx, StaticDrawingOfEveryStrandObject) {
  Make("Chain", "c", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  QoTChain* c = Ch("Chain/c");
  ASSERT_NE(c->gfx, nullptr);
  c->staticColor = 11;
  c->staticLineWidth = 4.0;
  ASSERT_EQ(Say("STATICGRAPHICSON */Chain/c\n"), "ACK");
  ASSERT_EQ(c->computed, 1);
  const std::vector<Drawn> all = Elements(c->gfx->staticSeg);
  // each of the three objects of the one strand is asked in the chain's colour and width
  int32_t asked = 0;
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i].type == QO_GX_GCOL && all[i].color == 11 && all[i + 1].type == QO_GX_GLNW &&
        all[i + 1].width == 4.0)
      ++asked;
  EXPECT_EQ(asked, 3);
  // the satellite draws its track over the strand's times in them
  bool track = false;
  for (const Drawn& d : all)
    track |= (d.type == QO_GX_GMLN || d.type == QO_GX_GMLG) && d.color == 11;
  EXPECT_TRUE(track);
  ASSERT_EQ(Say("STATICGRAPHICSOFF */Chain/c\n"), "ACK");
  EXPECT_TRUE(Elements(c->gfx->staticSeg).empty());
}

TEST_F(ChainGfx, SharedLinksAreDividedBetweenChains) {
  Make("Chain", "a", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  Make("Chain", "b", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  QoTChain* a = Ch("Chain/a");
  QoTChain* b = Ch("Chain/b");
  a->animationColor = 3;
  b->animationColor = 5;
  const double t = Inside("Chain/a");
  Cycle(t);
  const auto la = Of(Elements(a->gfx->animSeg), QO_GX_GMLN);
  const auto lb = Of(Elements(b->gfx->animSeg), QO_GX_GMLN);
  // two links each, one half of each in each chain's colour
  ASSERT_EQ(la.size(), 2u);
  ASSERT_EQ(lb.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(la[k].color, 3);
    EXPECT_EQ(lb[k].color, 5);
    ASSERT_EQ(la[k].lat.size(), 2u);
    // the second half starts where the first ends
    EXPECT_DOUBLE_EQ(la[k].lat[1], lb[k].lat[0]);
    EXPECT_DOUBLE_EQ(la[k].lon[1], lb[k].lon[0]);
  }
  // the first half starts at the facility
  QoErr e = 0;
  const QoTFacility* f1 = QoFaRec(QoUtGetInstData(P("Facility/Fac1").c_str(), e));
  EXPECT_NEAR(la[0].lat[0], f1->latitude * 57.29577951308232, 1e-6);
  EXPECT_TRUE(Of(Elements(a->gfx->animSeg), QO_GX_GMRE).empty());
  // outside every strand nothing is drawn, and the last cycle's lines go
  Cycle(10.0);
  EXPECT_TRUE(Of(Elements(a->gfx->animSeg), QO_GX_GMLN).empty());
  EXPECT_TRUE(Of(Elements(b->gfx->animSeg), QO_GX_GMLN).empty());
}

TEST_F(ChainGfx, HopLabelsOnlyOnLongerStrands) {
  Make("Chain", "two", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  Make("Chain", "one", {"Satellite/Sat1", "Satellite/Sat2"});
  for (const char* c : {"two", "one"}) Ch(std::string("Chain/") + c)->gfx->showLinkDirection = 1;
  Cycle(Inside("Chain/two"));
  auto labels = [&](const char* c) {
    std::vector<std::string> out;
    for (const Drawn& d : Of(Elements(Ch(std::string("Chain/") + c)->gfx->animSeg), QO_GX_GMRE))
      out.push_back(d.text);
    return out;
  };
  EXPECT_EQ(labels("two"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(labels("one").empty());
  EXPECT_EQ(Of(Elements(Ch("Chain/one")->gfx->animSeg), QO_GX_GMLN).size(), 1u);
}

TEST_F(ChainGfx, HighlightsGoToTheExtensionsSegment) {
  Make("Chain", "a", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  QoTChain* a = Ch("Chain/a");
  a->gfx->showAnimationHighlight = 1;
  a->gfx->showAnimationLine = 0;
  Cycle(Inside("Chain/a"));
  EXPECT_TRUE(Of(Elements(a->gfx->animSeg), QO_GX_GMLN).empty());
  QoErr e = 0;
  auto* ext =
      reinterpret_cast<QoTChGfxExt*>(ExecFirst(P("Chain/a").c_str(), QO_UP, "ChGfxExtInst", 0, e));
  ASSERT_NE(ext, nullptr);
  ASSERT_NE(ext->childSeg, 0);
  const auto all = Elements(ext->childSeg);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().type, QO_GX_GCOL);
  EXPECT_EQ(all.front().color, a->animationColor);
  // nobody answers for a 3-D view: no link list is kept
  EXPECT_EQ(QoChGfxExtLinks(ext), nullptr);
  EXPECT_EQ(ext->active3d, 0);
}

// The scenario's unload sends no RemoveGfx: the extension's segments go with the extension
// all the same, and none stays behind in the display list.
TEST_F(ChainGfx, TheExtensionsSegmentsGoWithTheScenario) {
  Make("Chain", "a", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  Ch("Chain/a")->gfx->showAnimationHighlight = 1;
  Cycle(Inside("Chain/a"));
  QoErr e = 0;
  auto* ext =
      reinterpret_cast<QoTChGfxExt*>(ExecFirst(P("Chain/a").c_str(), QO_UP, "ChGfxExtInst", 0, e));
  ASSERT_NE(ext, nullptr);
  const int32_t top = ext->topSeg, child = ext->childSeg;
  ASSERT_NE(top, 0);
  ASSERT_NE(QoGxSegFind(nullptr, top), nullptr);
  ASSERT_EQ(Say("UNLOAD / */\n"), "ACK");
  EXPECT_EQ(QoGxSegFind(nullptr, top), nullptr);
  EXPECT_EQ(QoGxSegFind(nullptr, child), nullptr);
}

// With a 3-D view the last cycle's links stay in the extension, each list freed when the
// next replaces it and at the scenario's unload (the sanitizer's leak check watches).
TEST_F(ChainGfx, LinksKeptForA3dViewAreFreedWhenReplaced) {
  static const QoTMethod kView[] = {{"EboIsActive", QoUtAnswerOne, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kView, 1, e);
  Make("Chain", "a", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  const double t = Inside("Chain/a");
  Cycle(t);
  auto* ext =
      reinterpret_cast<QoTChGfxExt*>(ExecFirst(P("Chain/a").c_str(), QO_UP, "ChGfxExtInst", 0, e));
  ASSERT_NE(ext, nullptr);
  const std::vector<QoTChLinkPair>* first = QoChGfxExtLinks(ext);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ(first->front().a, P("Facility/Fac1"));
  EXPECT_EQ(first->front().b, P("Satellite/Sat1"));
  EXPECT_EQ(first->front().pieces.size(), 1u);
  Cycle(t + 1);
  ASSERT_NE(QoChGfxExtLinks(ext), nullptr);
  EXPECT_EQ(QoChGfxExtLinks(ext)->size(), 2u);
}

TEST_F(ChainGfx, PickingTellsTheBrowser) {
  Make("Chain", "a", {"Facility/Fac1", "Satellite/Sat1"});
  static std::vector<std::string> heard;
  heard.clear();
  // the information line is asked of the chain first (the scenario's map windows answer it
  // above), the browser and the menu of the scenario
  static const QoTMethod kInfo[] = {
      {"UiSetInfoMsg",
       [](const char*, QoWord, QoWord arg, QoErr& err) -> QoWord {
         heard.push_back(std::string("info ") + reinterpret_cast<const char*>(arg));
         return err = 0, 1;
       },
       0},
  };
  static const QoTMethod kRecord[] = {
      {"BrowserSelect",
       [](const char*, QoWord, QoWord arg, QoErr& err) -> QoWord {
         heard.push_back(std::string("select ") + reinterpret_cast<const char*>(arg));
         return err = 0, 1;
       },
       0},
      {"ContextMenu",
       [](const char*, QoWord, QoWord, QoErr& err) -> QoWord {
         heard.push_back("menu");
         return err = 0, 1;
       },
       0},
  };
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kRecord, 2, e);
  ASSERT_EQ(e, 0u);
  QoUtAddClassMethods("Chain", kInfo, 1, e);
  ASSERT_EQ(e, 0u);
  QoTGxSegment* seg = QoGxSegFindOrCreate(Ch("Chain/a")->gfx->animSeg);
  ASSERT_NE(seg->pickFn, nullptr);
  QoTGxPickArg pick{};
  pick.point.button = 1;
  seg->pickFn(&pick, seg->pickData);
  pick.point.button = 3;
  seg->pickFn(&pick, seg->pickData);
  EXPECT_EQ(heard, (std::vector<std::string>{"info a", "select " + P("Chain/a"), "info a",
                                             "select " + P("Chain/a"), "menu"}));
  EXPECT_EQ(ExecFirst(P("Chain/a").c_str(), QO_LOCAL, "ObjectPicked", 0, e), 0);
}

TEST_F(ChainGfx, ConstellationHidesAndRestoresItsMembers) {
  Make("Constellation", "con", {"Facility/Fac1", "Facility/Fac2"});
  QoErr e = 0;
  auto show = [&](const char* f) {
    return QoFaRec(QoUtGetInstData(P(std::string("Facility/") + f).c_str(), e))->gfx->show;
  };
  ASSERT_EQ(show("Fac1"), 1);
  ASSERT_EQ(Say("SETCHAINSGFX */Constellation/con CONHIDE\n"), "ACK");
  EXPECT_EQ(show("Fac1"), 0);
  EXPECT_EQ(show("Fac2"), 0);
  ASSERT_EQ(Say("RESTOREGRAPHICS */Constellation/con\n"), "ACK");
  EXPECT_EQ(show("Fac1"), 1);
  EXPECT_EQ(show("Fac2"), 1);
}

TEST_F(ChainGfx, APlanetEndIsDrawnWhereItIs) {
  ASSERT_TRUE(New("Planet", "Moon"));
  Make("Chain", "m", {"Satellite/Sat1", "Planet/Moon"});
  QoTChain* m = Ch("Chain/m");
  const double t = Inside("Chain/m");
  ASSERT_GT(m->strands->count, 0) << "the satellite sees the Moon some of the day";
  Cycle(t);
  const auto lines = Of(Elements(m->gfx->animSeg), QO_GX_GMLN);
  ASSERT_EQ(lines.size(), 1u);
  QoErr e = 0;
  double tt = t;
  auto* p = reinterpret_cast<const double*>(ExecFirst(
      P("Planet/Moon").c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&tt), e));
  ASSERT_NE(p, nullptr);
  double lla[3];
  QoAsCb1PtCartToLLA(QoAsCbGetDefault(e), p, nullptr, lla, nullptr, e);
  EXPECT_NEAR(lines[0].lat[1], lla[0] * 57.29577951308232, 1e-6);
  EXPECT_NEAR(lines[0].lon[1], lla[1] * 57.29577951308232, 1e-6);
}

}  // namespace
