// The animation cycle and the map graphics services of the scenario.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ScenarioTestTree.h"
#include "graphics/QoGxCanvas.h"
#include "graphics/QoGxPrint.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"

namespace sctest {
namespace {

class ScenarioAnim : public ScenarioTree {
 protected:
  static QoErr Cycle(double t) {
    QoErr err = 0;
    ExecFirst(kScen, QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&t), err);
    return err;
  }
};

TEST_F(ScenarioAnim, ACycleWithoutMapWindowsReachesEveryObject) {
  MakeScenario();  // no InitGfx: no map system
  MakeSat("sat1", 0);
  EXPECT_EQ(Cycle(120.0), 0u);
  EXPECT_EQ(Count("AnimCycle " + std::to_string(120.0)), 1u);
  QoErr err;
  double t = 5.0;
  auto* rec = reinterpret_cast<QoTAnimCycleData*>(
      ExecFirst(kScen, QO_LOCAL, "CreateAnimData", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->time, 5.0);
  EXPECT_EQ(rec->projection, nullptr);
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "MapProj", 0, err), 0);
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "RootSeg", 0, err), 0);
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "ParentSeg", 0, err), 0);
  // the Application's map attributes stand in
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "MapAttr", 0, err),
            reinterpret_cast<QoWord>(&AppMapAttributes()));
}

// A sender that changed one object's graphics: a cycle for the time and map of the last one
// reaches only that object's branch; the first cycle, another time, a path outside the
// scenario and every plain cycle reach every object.
TEST_F(ScenarioAnim, ACycleForOneChangedObjectReachesItsBranchOnlyWhenTheRestStands) {
  TheApp().isCst = 0;
  QoScAnimResetForTest();
  QoTScenario* sc = MakeScenario();
  for (const char* n : {"sat1", "sat2", "sat3"}) MakeSat(n, 0);
  const std::string sat2 = std::string(kScen) + "/Satellite/sat2";
  const std::string below = sat2 + "/Sensor/sn1";
  struct Step {
    std::string changed;  // "" for a plain cycle
    double t;
    size_t reached;
  };
  const Step steps[] = {{sat2, 60, 3},   // nothing cycled yet
                        {sat2, 60, 1},   // the others stand at 60
                        {below, 60, 1},  // a sensor of sat2: its satellite's branch
                        {sat2, 61, 3},   // another time
                        {"", 61, 3},     // a plain cycle is never narrowed
                        {"/Application/PYX/Scenario/other/Satellite/sat2", 61, 3},
                        {std::string(kScen) + "/Satellite", 61, 3}};
  for (const Step& st : steps) {
    Log().clear();
    QoErr err = 0;
    if (st.changed.empty())
      err = Cycle(st.t);
    else
      QoScAnimCycleChanged(kScen, st.changed.c_str(), st.t, err);
    EXPECT_EQ(err, 0u) << st.changed << " " << st.t;
    EXPECT_EQ(Count("AnimCycle " + std::to_string(st.t)), st.reached) << st.changed << " " << st.t;
    EXPECT_EQ(sc->cycleChanged, nullptr);
  }
  QoErr err = 0;
  QoScAnimCycleChanged("/Application/PYX/Scenario/none", sat2.c_str(), 61, err);
  EXPECT_NE(err, 0u);
}

TEST_F(ScenarioAnim, TheIntervalSlidesAroundTheTimeOnlyWhenAsked) {
  struct Case {
    double t;
    int32_t reverse;
    double start, stop;
  };
  const Case cases[] = {{14410, 0, 10810, 25210}, {14410, 1, 3610, 18010},   {-100, 0, -100, 14300},
                        {-100, 1, -10900, 3500},  {14400.0005, 0, 0, 14400}, {7000, 0, 0, 14400}};
  for (const Case& c : cases) {
    TheApp().answerIsCst = true;
    TheApp().isCst = 1;
    QoScAnimResetForTest();
    QoTScenario* sc = MakeScenario();
    QoErr err;
    QoUtCreateInst((std::string(kScen) + "/Access").c_str(), "a1", err);
    QoUtAnimSetDirection(c.reverse);
    Log().clear();
    Cycle(c.t);
    EXPECT_DOUBLE_EQ(sc->interval.start, c.start) << c.t << " " << c.reverse;
    EXPECT_DOUBLE_EQ(sc->interval.stop, c.stop) << c.t << " " << c.reverse;
    bool slid = c.start != 0 || c.stop != 14400;
    EXPECT_EQ(Count("Recompute"), slid ? 1u : 0u);
    EXPECT_GE(Count("Dop"), 1u);  // ScenarioDopCompute in any case
    Unload();
  }
  // not asked: the interval never moves and no DOP message goes out
  TheApp().isCst = 0;
  QoScAnimResetForTest();
  QoTScenario* sc = MakeScenario();
  Log().clear();
  Cycle(99999.0);
  Cycle(99999.0);
  EXPECT_EQ(sc->interval.stop, 14400.0);
  EXPECT_EQ(Count("Dop"), 0u);
  EXPECT_EQ(Count("IsCST"), 1u);  // asked once
}

std::vector<std::string>& Frames() {
  static std::vector<std::string> f;
  return f;
}
QoErr RecordFrame(const char* path, QoTGxMapEntry*, int32_t) {
  Frames().push_back(path);
  return 0;
}

TEST_F(ScenarioAnim, FramesAreNamedFromTheBaseNameAndTheNumber) {
  QoTScenario* sc = MakeScenario(true);
  ASSERT_NE(sc->mapSystem, nullptr);
  ASSERT_EQ(sc->mapSystem->count, 1);
  QoGxMapSetImageWriter(RecordFrame);
  Frames().clear();
  QoTGxMapSoftVtr* v = sc->mapSystem->maps[0]->softVtr;
  v->enabled = 1;
  QoScSetText(v->directory, "/out");
  QoScSetText(v->baseName, "img%s%n");  // a base name is text, not a format
  Cycle(0.0);
  Cycle(60.0);
  v->digits = 0;
  Cycle(120.0);
  EXPECT_EQ(Frames(), (std::vector<std::string>{"/out/img%s%n0000.bmp", "/out/img%s%n0001.bmp",
                                                "/out/img%s%n.bmp"}));
  EXPECT_EQ(QoScFrameFileName("frame", 4, 12345), "frame12345");
}

// The frames of the map window's own writer: numbered on from the frame set, as TIFF files.
TEST_F(ScenarioAnim, CapturedFramesAreWrittenOneAfterTheOther) {
  QoTScenario* sc = MakeScenario(true);
  QoGxRecordCanvasInstall();
  QoGxMapSetImageWriter(QoGxMapImageWriter);
  QoTGxMapEntry* m = sc->mapSystem->maps[0];
  QoGxMapRedraw(m);
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pyx_vtr_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  QoTGxMapSoftVtr* v = m->softVtr;
  v->enabled = 1;
  v->format = 3;
  v->frame = 7;
  QoScSetText(v->directory, dir.string().c_str());
  QoScSetText(v->baseName, "frame");
  EXPECT_EQ(Cycle(0.0), 0u);
  EXPECT_EQ(Cycle(60.0), 0u);
  for (const char* name : {"frame0007.tif", "frame0008.tif"}) {
    std::ifstream f(dir / name, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), std::string("MM\0*", 4)) << name;
  }
  EXPECT_EQ(v->frame, 9);
  QoGxSetCanvasFactory(nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(ScenarioAnim, MapServicesAnswerFromTheFirstWindow) {
  QoTScenario* sc = MakeScenario(true);
  QoErr err;
  QoTGxMapEntry* first = sc->mapSystem->maps[0];
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "MapAttr", 0, err),
            reinterpret_cast<QoWord>(first->gfx->attr));
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "ParentSeg", 0, err), QoGxSharedRootSegId());
  int32_t none = 77;
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "MapParentSeg", reinterpret_cast<QoWord>(&none), err),
            first->gfx->objectSeg);
  double t = 1.0;
  auto* rec = reinterpret_cast<QoTAnimCycleData*>(
      ExecFirst(kScen, QO_LOCAL, "CreateAnimData", reinterpret_cast<QoWord>(&t), err));
  EXPECT_EQ(rec->projection, &first->gfx->attr->proj);
  EXPECT_EQ(rec->objectSeg, first->gfx->overlaySeg);

  // display flags: words 9 and 10 and those after 14 keep their values
  QoTGxMapDisplayFlags* d = sc->mapSystem->defaultFlags;
  QoTGxMapDisplayFlags src{};
  for (int i = 0; i < QO_DSP_WORDS; ++i) src.flag[i] = 1;
  ExecFirst(kScen, QO_LOCAL, "SetDspFlgs", reinterpret_cast<QoWord>(&src), err);
  for (int i = 0; i < QO_DSP_WORDS; ++i)
    EXPECT_EQ(d->flag[i], (i < 8 || (i >= 10 && i < 14)) ? 1 : 0) << i;

  // the window keeps a copy of what it is given
  QoTGxMapAttributes mine{};
  mine.proj.code = QO_GX_PROJ_ORTHO;
  ExecFirst(kScen, QO_LOCAL, "SetMapAttr", reinterpret_cast<QoWord>(&mine), err);
  mine.proj.code = 3;
  EXPECT_EQ(first->gfx->attr->proj.code, QO_GX_PROJ_ORTHO);
  EXPECT_NE(first->gfx->attr, &mine);
  EXPECT_EQ(QoGxMapGetProjectionKind(), 1);
}

void Noop(const QoTGxMapPoint*, QoWord) {}

TEST_F(ScenarioAnim, MapCallbacksGoOnEveryWindow) {
  QoTScenario* sc = MakeScenario(true);
  QoErr err;
  QoGxMapAdd(reinterpret_cast<QoWord>(sc), 99, err);
  ASSERT_EQ(sc->mapSystem->count, 2);
  char name[] = "Zoom";
  QoTGxMapCallback cb{name, 1, 2, Noop, 5};
  ExecFirst(kScen, QO_LOCAL, "SetGlobalMapCtrl", reinterpret_cast<QoWord>(&cb), err);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sc->mapSystem->maps[i]->gfx->callbacks->count, 1);
    EXPECT_EQ(sc->mapSystem->maps[i]->window->slots[2].fn, Noop);
  }
  ExecFirst(kScen, QO_LOCAL, "ReleaseGlobalMapCtrl", reinterpret_cast<QoWord>(&cb), err);
  EXPECT_EQ(sc->mapSystem->maps[1]->gfx->callbacks->count, 0);
  EXPECT_EQ(sc->mapSystem->maps[1]->window->slots[2].fn, nullptr);
  ExecFirst(kScen, QO_LOCAL, "SetGlobalMapCtrl", 0, err);
  EXPECT_EQ(err, 5000u);
}

TEST_F(ScenarioAnim, SaveGfxReplacesTheMapDataOfTheFile) {
  MakeScenario(true);
  ASSERT_EQ(Save(tmp_.path()), 0u);
  QoErr err;
  QoTDbSaveRequest req{kScen, tmp_.path().c_str(), 0, 0, 0, 0};
  ExecFirst(kScen, QO_LOCAL, "SaveGfx", reinterpret_cast<QoWord>(&req), err);
  ExecFirst(kScen, QO_LOCAL, "SaveGfx", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  std::string text = tmp_.read(tmp_ / "s1.sc");
  size_t first = text.find("BEGIN MapData");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("BEGIN MapData", first + 1), std::string::npos);
  EXPECT_NE(text.find("END Scenario"), std::string::npos);
  // and the file still reads
  Unload();
  EXPECT_EQ(LoadScenario(tmp_.path(), true), 0u);
}

TEST_F(ScenarioAnim, TheTimeDisplayDrawsIntoItsSegment) {
  QoTScenario* sc = MakeScenario(true);
  QoTGxMapEntry* m = sc->mapSystem->maps[0];
  m->timeDisplay->show = 1;
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "UiDisplayAnimTime", 0, err);
  ASSERT_TRUE(m->timeDisplay->segMade);
  QoTGxSegment* s = QoGxSegFind(m->window, m->timeDisplay->segId);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->elements, nullptr);
  EXPECT_EQ(static_cast<QoTGxTextRec*>(s->elements->last->data)->code, QoGxCode("GTXT"));
  EXPECT_STREQ(static_cast<QoTGxTextRec*>(s->elements->last->data)->text, "1 Jul 2007 12:00:00.00");
}

// The box behind the time display fits the time's text as the window's font measures it: a
// recording device gives 6 pixels a character and its font's 12-pixel line, so date units
// whose texts differ in length give boxes of their own widths.
TEST_F(ScenarioAnim, TheTimeDisplaysBoxIsSizedByTheMeasuredText) {
  QoGxRecordCanvasInstall();
  struct Restore {
    int32_t unit = QoScUnits()->dateUnit;
    ~Restore() {
      QoScUnits()->dateUnit = unit;
      QoGxSetCanvasFactory(nullptr);
    }
  } restore;
  QoTScenario* sc = MakeScenario(true);
  QoTGxMapEntry* m = sc->mapSystem->maps[0];
  m->timeDisplay->show = 1;
  m->timeDisplay->xPosition = 30;
  m->timeDisplay->yPosition = 40;
  QoTUnitsRec* units = QoScUnits();
  struct Case {
    int32_t unit;
    const char* text;
  };
  const Case cases[] = {{QO_DATE_UTCG, "1 Jul 2007 12:00:00.00"},
                        {QO_DATE_EPSEC, "0.000000"},
                        {QO_DATE_JDATE, "2454283.000000000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    units->dateUnit = c.unit;
    QoErr err;
    ExecFirst(kScen, QO_LOCAL, "UiDisplayAnimTime", 0, err);
    QoTGxSegment* s = QoGxSegFind(m->window, m->timeDisplay->segId);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->elements, nullptr);
    const QoTGxPolyRec* box = nullptr;
    const QoTGxTextRec* text = nullptr;
    for (QoTGxElement* el = s->elements->first; el; el = el->next) {
      const uint32_t code = *static_cast<const uint32_t*>(el->data);
      if (code == QoGxCode("GPGN")) box = static_cast<const QoTGxPolyRec*>(el->data);
      if (code == QoGxCode("GTXT")) text = static_cast<const QoTGxTextRec*>(el->data);
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_STREQ(text->text, c.text);
    const double w = 6.0 * std::strlen(c.text), h = 12.0;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int32_t i = 0; i < box->count; ++i) {
      left = std::min(left, box->x[i]), right = std::max(right, box->x[i]);
      top = std::min(top, box->y[i]), bottom = std::max(bottom, box->y[i]);
    }
    EXPECT_EQ(box->pixel, 1);
    EXPECT_DOUBLE_EQ(left, 30 - 2);
    EXPECT_DOUBLE_EQ(right, 30 + w + 2);
    EXPECT_DOUBLE_EQ(top, 40 - h - 2);
    EXPECT_DOUBLE_EQ(bottom, 40 + 2);
  }
}

// The time changes every cycle; the coastlines, the grid and the tracks do not. A cycle that
// only writes the new time paints it over the cached layer and leaves that layer as it was.
TEST_F(ScenarioAnim, ANewTimeKeepsTheStaticLayer) {
  QoGxRecordCanvasInstall();
  struct Restore {
    ~Restore() { QoGxSetCanvasFactory(nullptr); }
  } restore;
  QoTScenario* sc = MakeScenario(true);
  QoTGxMapEntry* m = sc->mapSystem->maps[0];
  ASSERT_NE(m->window, nullptr);
  QoGxMapSetDrawingSize(m, 400, 200);
  m->timeDisplay->show = 1;
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "UiDisplayAnimTime", 0, err);
  ExecFirst(kScen, QO_LOCAL, "AnimCycleEnd", 0, err);
  const int32_t first = m->window->staticRebuilds;
  EXPECT_GE(first, 1);
  QoTGxSegment* s = QoGxSegFind(m->window, m->timeDisplay->segId);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isStatic);
  for (int i = 1; i <= 3; ++i) {
    QoTAnimAttr clock = *QoUtAnimGetAttr();
    clock.currentTime += 60.0 * i;
    ExecFirst(kScen, QO_LOCAL, "UiDisplayAnimTime", reinterpret_cast<QoWord>(&clock), err);
    ExecFirst(kScen, QO_LOCAL, "AnimCycleEnd", 0, err);
  }
  EXPECT_EQ(m->window->staticRebuilds, first);
  // the text shown is the last cycle's, on the layer that is presented
  ASSERT_NE(s->elements, nullptr);
  EXPECT_STREQ(static_cast<QoTGxTextRec*>(s->elements->last->data)->text, "1 Jul 2007 12:03:00.00");
  // a change of the view still rebuilds it
  QoGxWinSetForceRedraw(m->window, 1);
  ExecFirst(kScen, QO_LOCAL, "AnimCycleEnd", 0, err);
  EXPECT_EQ(m->window->staticRebuilds, first + 1);
}

}  // namespace
}  // namespace sctest
