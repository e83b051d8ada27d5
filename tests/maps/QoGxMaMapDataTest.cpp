// The MapData section read by a scenario-like owner that opens further windows: three Map
// blocks make two more windows with free numbers, and a section with images and annotations
// reads back as it was written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/PyxTestTree.h"
#include "MapsTestWorld.h"
#include "core/QoDbParser.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace {

constexpr const char* kScen = "/Application/app/Scenario/s1";
int g_scenario = 0, g_app = 0;  // the data records of the owner and its parent
int g_renamed = 0;
std::string g_dir;

QoWord New(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&g_scenario);
}
QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&g_app);
}
QoWord Unload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord NewWindow(const char* path, QoWord data, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoGxMapAddWindow(path, data, 0, err));
}
QoWord Renamed(const char*, QoWord, QoWord, QoErr& err) { return err = 0, ++g_renamed, 0; }
QoWord Folder(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_dir.c_str());
}

class MapData : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e = 0;
    mapstest::StartMaps();
    g_dir = mapstest::TempDir("pyx_mapdata");
    g_renamed = 0;
    QoUtObjectInit(e);
    // the Application answers for the folders, the scenario opens further windows
    static const QoTMethod app[] = {{"NEW", AppNew, 0},
                                    {"UNLOAD", Unload, 0},
                                    {"Database", Folder, 0},
                                    {"Home", Folder, 0},
                                    {"MapDir", Folder, 0}};
    static const QoTMethod m[] = {{"NEW", New, 0},
                                  {"UNLOAD", Unload, 0},
                                  {"UiCreateNewMapWindow", NewWindow, 0},
                                  {"UiRenameMapWindow", Renamed, 0}};
    QoUtDefineClass("Application", app, sizeof app / sizeof app[0], e);
    QoUtDefineClass("Scenario", m, sizeof m / sizeof m[0], e);
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}});
    QoUtCreateInst("/Application", "app", e);
    QoUtCreateInst("/Application/app/Scenario", "s1", e);
    ASSERT_EQ(e, 0u);
    first_ = QoGxMapAddWindow(kScen, reinterpret_cast<QoWord>(&g_scenario), 0, e);
    ASSERT_NE(first_, nullptr);
  }
  void TearDown() override {
    QoErr e = 0;
    QoGxMapSystemFree(e);
    QoUtObjectShutdown(e);
    mapstest::StopMaps();
    mapstest::RemoveDir(g_dir);
  }
  static void Load(const std::string& text) {
    FILE* f = mapstest::TextStream(text);
    QoErr e = 0;
    QoGxMapDataLoad(f, reinterpret_cast<QoWord>(&g_scenario), e);
    std::fclose(f);
    EXPECT_EQ(e, 0u);
  }
  static std::string Saved() {
    FILE* f = std::tmpfile();
    QoErr e = 0;
    QoGxMapDataSave(f, kScen, 0, e, g_dir.c_str());
    std::string s = mapstest::StreamText(f);
    std::fclose(f);
    return s;
  }
  QoTGxMapEntry* first_ = nullptr;
};

TEST_F(MapData, ThreeMapBlocksMakeTwoMoreWindowsWithFreeNumbers) {
  Load(
      "BEGIN Map\n MapNum 4\nEND Map\n"
      "BEGIN Map\n MapNum 4\n BEGIN MapAnnotations\n BEGIN TextAnnotation\n Begin Text\nsecond\n "
      "End Text\n"
      " END TextAnnotation\n END MapAnnotations\nEND Map\n"
      "BEGIN Map\n MapNum 0\nEND Map\nEND MapData\n");
  QoTGxMapSystem* s = QoGxMapSystemFind();
  ASSERT_EQ(s->count, 3);
  EXPECT_EQ(s->maps[0], first_);
  // 4 kept, the taken 4 and the 0 get the next numbers after the section
  EXPECT_EQ(s->maps[0]->mapNum, 4);
  EXPECT_EQ(s->maps[1]->mapNum, 5);
  EXPECT_EQ(s->maps[2]->mapNum, 6);
  EXPECT_EQ(g_renamed, 3);
  // the annotations went to the map of their block
  ASSERT_NE(s->maps[1]->gfx->annot, nullptr);
  EXPECT_EQ(s->maps[1]->gfx->annot->texts->count, 1);
  EXPECT_EQ(s->maps[0]->gfx->annot->texts->count, 0);
}

TEST_F(MapData, ImagesAndAnnotationsSaveTwiceAlikeAndReadBackTheSame) {
  // an inlay beside the scenario whose position file holds its extent, and a text
  const std::string pic = g_dir + "/inlay.bmp";
  std::ofstream(pic) << "not read: no map shows its pixels here";
  std::ofstream(g_dir + "/inlay.pos") << "10 20 30 40";
  Load("BEGIN Map\n MapNum 1\n BEGIN MapAttributes\n Begin ImageInlays\n \"" + pic +
       "\"\n End ImageInlays\n END MapAttributes\n"
       " BEGIN MapAnnotations\n BEGIN TextAnnotation\n Coordinate LatLon\n Lat 10\n Lon 20\n"
       " Begin Text\ntwo\nlines\n End Text\n END TextAnnotation\n END MapAnnotations\nEND Map\nEND "
       "MapData\n");
  // the inlays are found when the map's graphics are made again after a load
  QoErr e = 0;
  QoGxMapRefreshAll(kScen, e);
  QoTGxMapAttributes* a = first_->gfx->attr;
  ASSERT_EQ(a->inlays->count, 1);
  EXPECT_DOUBLE_EQ(static_cast<QoTGxImage*>(QoUtListGetNthEntry(1, a->inlays, e))->north, 30);
  const std::string saved = Saved();
  EXPECT_EQ(saved, Saved());
  EXPECT_NE(saved.find("                \"inlay\"\n"), std::string::npos)
      << saved;  // relative, no extent
  EXPECT_NE(saved.find("Begin Text\ntwo\nlines\n        End Text"), std::string::npos);
  // read back into the map: the same text
  FILE* f = mapstest::TextStream(saved);
  std::string w;
  QoDbReadWord(f, w), QoDbReadWord(f, w);
  QoErr le = 0;
  QoGxMaAnnotClear(first_->gfx->annot, le);
  QoGxMapDataLoad(f, reinterpret_cast<QoWord>(&g_scenario), le);
  std::fclose(f);
  QoGxMapRefreshAll(kScen, e);
  EXPECT_EQ(Saved(), saved);
  EXPECT_EQ(QoGxMapSystemFind()->count, 1);
}

}  // namespace
