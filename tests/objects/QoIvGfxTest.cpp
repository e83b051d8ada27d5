// The access on the map, read back from the display list and the recording device.
#include <cstdlib>

#include "AccObjTestTree.h"

namespace ivtest {
namespace {

class AccGfx : public AccObjTree {
 protected:
  void SetUp() override {
    AccObjTree::SetUp();
    LineWorld();
    W().satAvailable = {{100, 300, 0, nullptr}};
    E().parentSeg = QoGxSegNewId();
    // the scenario's map flags: the access line and the static in-view on, the animation's
    // highlight off
    E().flags[QO_DSP_ACCSHOWLINE] = 1, E().flags[QO_DSP_ACCSTATHIGH] = 1,
    E().flags[QO_DSP_ACCANIMHIGH] = 0;
    E().color["a"] = 5, E().color["b"] = 9;
    a_ = Sat("a"), b_ = Sat("b");
    QoErr err = 0;
    r_ = QoIvGetAccess(a_.c_str(), b_.c_str(), nullptr, 1, 0, 0, err);
    ASSERT_NE(r_, nullptr);
    path_ = AccessPath(r_);
  }
  QoWord Do(const char* msg, QoWord arg, QoErr& err) { return Send(path_, msg, arg, err); }
  static std::vector<double> Widths(int32_t seg) {
    std::vector<double> w;
    QoTGxSegment* s = QoGxSegFind(nullptr, seg);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      if (el->type == QO_GX_GLNW) w.push_back(static_cast<QoTGxFloatRec*>(el->data)->value);
    return w;
  }
  static int32_t Count(int32_t seg, int32_t type) {
    int32_t n = 0;
    QoTGxSegment* s = QoGxSegFind(nullptr, seg);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      n += el->type == type;
    return n;
  }
  void Step(double t) {
    QoTAnimCycleData rec{};
    rec.time = t;
    QoErr e = 0;
    rec.mapBody = QoAsCbGetDefault(e);
    rec.projKind = 2;
    QoErr err = 0;
    Do("AnimCycle", reinterpret_cast<QoWord>(&rec), err);
  }
  std::string a_, b_, path_;
  QoTIvAccess* r_ = nullptr;
};

TEST_F(AccGfx, InitMakesFiveSegmentsUnderTheParent) {
  QoErr err = 0;
  Do("InitGfx", 0, err);
  const QoTIvAccessGfx* g = r_->gfx;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->showIV, 1);
  EXPECT_EQ(g->showLineGfx, 1);
  EXPECT_EQ(g->showHiliteGfx, 0);
  EXPECT_EQ(g->lineWidth, 1.0);
  auto seg = [](int32_t id) { return QoGxSegFind(nullptr, id); };
  ASSERT_NE(seg(g->rootSeg), nullptr);
  EXPECT_EQ(seg(g->rootSeg)->parent, seg(E().parentSeg));
  EXPECT_EQ(seg(g->inviewSeg)->parent, seg(g->rootSeg));
  EXPECT_EQ(seg(g->spareSeg)->parent, seg(g->rootSeg));
  EXPECT_EQ(seg(g->animParentSeg)->parent, seg(g->rootSeg));
  EXPECT_EQ(seg(g->animSeg)->parent, seg(g->animParentSeg));
  // the in-view drawing is cached, the animation redrawn on every paint; every map shows both
  EXPECT_EQ(seg(g->inviewSeg)->isStatic, 1);
  EXPECT_EQ(seg(g->animSeg)->isStatic, 0);
  EXPECT_EQ(seg(g->spareSeg)->isStatic, 0);
  EXPECT_EQ(seg(g->rootSeg)->shared, 1);
  const int32_t root = g->rootSeg, anim = g->animSeg;
  Do("RemoveGfx", 0, err);
  EXPECT_EQ(r_->gfx, nullptr);
  EXPECT_EQ(seg(root), nullptr);
  EXPECT_EQ(seg(anim), nullptr);
}

TEST_F(AccGfx, TheAnimationWidthComesFromTheEnvironment) {
  setenv("QRV_IV_ANIM_WIDTH", "2.5", 1);
  QoErr err = 0;
  Do("InitGfx", 0, err);
  unsetenv("QRV_IV_ANIM_WIDTH");
  EXPECT_EQ(r_->gfx->lineWidth, 2.5);
  Do("RemoveGfx", 0, err);
  // widths that cannot be drawn are refused with the variable named, and 1 is kept
  for (const char* bad : {"wide", "nan", "-2", "inf"}) {
    Do("RemoveGfx", 0, err);
    pyxtest::Posts().clear();
    setenv("QRV_IV_ANIM_WIDTH", bad, 1);
    Do("InitGfx", 0, err);
    unsetenv("QRV_IV_ANIM_WIDTH");
    EXPECT_EQ(r_->gfx->lineWidth, 1.0) << bad;
    bool named = false;
    for (const auto& p : pyxtest::Posts())
      named |= p.code == 2013 && p.text.find("QRV_IV_ANIM_WIDTH") != std::string::npos;
    EXPECT_TRUE(named) << bad;
  }
}

TEST_F(AccGfx, EachEndIsDrawnWiderInTheOthersColour) {
  E().lineWidth["a"] = 1.0;  // b does not answer
  QoErr err = 0;
  Do("InitGfx", 0, err);
  Do("DrawGfx", 0, err);
  const int32_t seg = r_->gfx->inviewSeg;
  EXPECT_EQ(Widths(seg), (std::vector<double>{4.0, 3.0, 1.0}));
  EXPECT_EQ(E().calls, (std::vector<std::string>{"InviewGfx a", "InviewGfx b"}));
  QoGxSegRedraw(E().parentSeg);
  std::vector<int32_t> colors;
  for (const QoTGxDrawn& d : QoGxRecorded())
    if (d.type == QO_GX_GMRK && d.segment == seg) colors.push_back(d.color);
  EXPECT_EQ(colors, (std::vector<int32_t>{9, 5}));
  // switched off: the drawing goes
  Do("SetIvShowFlag", 0, err);
  EXPECT_EQ(Count(seg, QO_GX_GMRK), 0);
}

TEST_F(AccGfx, TheLineShowsOnlyInsideAnInterval) {
  QoErr err = 0;
  Do("InitGfx", 0, err);
  r_->gfx->showHiliteGfx = 1;
  const int32_t seg = r_->gfx->animSeg;
  Step(50);
  EXPECT_EQ(Count(seg, QO_GX_GMLN), 0);
  EXPECT_EQ(r_->fromPosValid, 0);
  Step(200);
  EXPECT_EQ(Count(seg, QO_GX_GMLN), 1);
  EXPECT_EQ(r_->fromPosValid, 1);
  EXPECT_EQ(r_->toPosValid, 1);
  EXPECT_EQ(E().calls, (std::vector<std::string>{"InviewAnimGfxFrom a", "InviewAnimGfxTo b",
                                                 "InviewAnimGfxFrom b", "InviewAnimGfxTo a",
                                                 "InviewAnimateGfx a", "InviewAnimateGfx b"}));
  Step(400);
  EXPECT_EQ(Count(seg, QO_GX_GMLN), 0);
}

// An end without a position at one step is left out of that step only: the display
// settings, which the access file saves, stay as the user set them.
TEST_F(AccGfx, AnEndWithoutPositionSkipsTheStepOnly) {
  QoErr err = 0;
  Do("InitGfx", 0, err);
  r_->gfx->showHiliteGfx = 1;
  E().positions = false;
  Step(200);
  EXPECT_EQ(Count(r_->gfx->animSeg, QO_GX_GMLN), 0);
  EXPECT_EQ(r_->gfx->showLineGfx, 1);
  EXPECT_EQ(r_->gfx->showHiliteGfx, 1);
  E().positions = true;
  Step(200);
  EXPECT_EQ(Count(r_->gfx->animSeg, QO_GX_GMLN), 1);
}

// Ends on another body than the map's draw nothing there, and keep their settings.
TEST_F(AccGfx, EndsOffTheMapsBodyAreNotDrawn) {
  QoErr err = 0;
  Do("InitGfx", 0, err);
  QoTAsCentBody* other = QoAsCbCopy(QoAsCbGetDefault(err), err);
  ASSERT_NE(other, nullptr);
  QoTAnimCycleData rec{};
  rec.time = 200;
  rec.mapBody = other;
  Do("AnimCycle", reinterpret_cast<QoWord>(&rec), err);
  EXPECT_EQ(Count(r_->gfx->animSeg, QO_GX_GMLN), 0);
  EXPECT_EQ(r_->fromPosValid, 0);
  EXPECT_EQ(r_->gfx->showLineGfx, 1);
  QoIvAnimEndPositions(r_, a_.c_str(), b_.c_str(), 200, nullptr, err);
  EXPECT_EQ(err, QO_IV_ERR_NULL_ARG);
  QoAsCbFree(other, err);
}

TEST_F(AccGfx, SettersAndGetters) {
  QoErr err = 0;
  // no display record: reading fails, switching off fails and makes none
  for (const char* get :
       {"GetIvShowFlag", "ShowFlag", "GetIvInheritFlag", "GetLineShowFlag", "GetHiliteShowFlag"}) {
    EXPECT_EQ(Do(get, 0, err), 0u) << get;
    EXPECT_EQ(err, QO_IV_ERR_NULL_ARG) << get;
  }
  for (const char* set : {"SetIvShowFlag", "SetShowFlag", "SetIvInheritFlag", "SetLineShowFlag",
                          "SetHiliteShowFlag"}) {
    Do(set, 0, err);
    EXPECT_EQ(err, QO_IV_ERR_NULL_ARG) << set;
    EXPECT_EQ(r_->gfx, nullptr) << set;
  }
  // a record made for the animated line shows no in-view drawing
  Do("SetLineShowFlag", 1, err);
  ASSERT_NE(r_->gfx, nullptr);
  EXPECT_EQ(Do("GetIvShowFlag", 0, err), 0u);
  EXPECT_EQ(Do("GetLineShowFlag", 0, err), 1u);
  Do("RemoveGfx", 0, err);
  Do("SetHiliteShowFlag", 1, err);
  EXPECT_EQ(Do("GetIvShowFlag", 0, err), 0u);
  EXPECT_EQ(Do("GetHiliteShowFlag", 0, err), 1u);
  Do("RemoveGfx", 0, err);
  Do("SetShowFlag", 1, err);
  EXPECT_EQ(Do("ShowFlag", 0, err), 1u);
  EXPECT_GT(Count(r_->gfx->inviewSeg, QO_GX_GMRK), 0);
  // the scenario's flags reach it only while it inherits
  int32_t flags[28] = {};
  Do("SetDspFlgs", reinterpret_cast<QoWord>(flags), err);
  EXPECT_EQ(Do("ShowFlag", 0, err), 1u);
  Do("SetIvInheritFlag", 1, err);
  Do("SetDspFlgs", reinterpret_cast<QoWord>(flags), err);
  EXPECT_EQ(Do("ShowFlag", 0, err), 0u);
  EXPECT_EQ(Do("GetIvInheritFlag", 0, err), 1u);
}

}  // namespace
}  // namespace ivtest
