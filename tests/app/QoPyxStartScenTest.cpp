// After start-up: the bundled default scenario is loaded (or an auto-saved one recovered)
// with the Scenario's own tables in place, and auto-save runs on the event loop.
#include "AppTestSupport.h"
#include "StartUpReset.h"
#include "app/QoApAutoSv.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsJpl.h"
#include "objects/scenario/QoScen.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kScenPyxStartScen = "/Application/PYX/Scenario/Default";

class StartScenario : public apptest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    apptest::InstallDefaultScenario(install);
    QoPyxInitResetForTest();
  }
  void TearDown() override {
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
  void Prefs(const std::string& autoSave) {
    apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                       "pyx.v.4.0\nBEGIN Application\n    Name PYX\n" + autoSave +
                           "BEGIN DefaultScenario\n    Scenario Default\nEND DefaultScenario\n"
                           "END Application\n");
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(StartScenario, TheBundledDefaultScenarioIsLoadedWithItsTables) {
  Prefs("");
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_TRUE(QoPyxRegFailures().empty()) << QoPyxRegFailures().front().what;
  QoErr err = 0;
  std::vector<std::string> lines = QoPyxStartScenario(err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Has(lines, "Loaded the default scenario Default")) << lines.front();
  EXPECT_TRUE(Has(lines, "epoch 1 Jul 2007 12:00:00.000"));
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(kScenPyxStartScen, err));
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->interval.stop, 86400.0);
  ASSERT_NE(sc->mapSystem, nullptr);
  for (const char* m : {"AutoSave", "UiAnimStart", "MapInfo", "MapUpdateGfx", "IntervalUpdate"})
    EXPECT_EQ(QoUtHasHandler(kScenPyxStartScen, QO_LOCAL, m, err), 1) << m;
  // the user's copy now lives in the Database folder; the installation is not written
  EXPECT_TRUE(fs::exists(App()->database + std::string("/Default.sc")));
  EXPECT_EQ(QoPyxRunSession(), 0);  // auto-save is off: nothing keeps the program running
}

TEST_F(StartScenario, AnAutoSavedScenarioIsOfferedAtTheNextStart) {
  Prefs("BEGIN AutoSave\n    AutoSave On\n    SavePeriod 1.0\n    Recover On\nEND AutoSave\n");
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  pyxtest::Posts().clear();
  std::vector<std::string> lines = QoPyxStartScenario(err);
  EXPECT_TRUE(Has(lines, "Auto-save is on"));
  ASSERT_NE(QoApAutoSaveTimerId(), 0u);
  // the first save succeeds, and into the user's folder: the installation is never written
  // (the fixture holds the scenario file only, so its children post that they are missing)
  for (const auto& p : pyxtest::FirstPosts())
    for (const char* source : {"QoUnits", "QoScen", "QoApAutoSv"})
      if (p.text == source) ADD_FAILURE() << p.code << " " << p.text << ":" << p.line;
  const std::string dir = App()->autoSave.dirInUse;
  EXPECT_EQ(dir.rfind(dataHome + "/", 0), 0u) << dir;
  EXPECT_FALSE(fs::exists(install + "/AutoSave"));
  std::string saved = dir + "/Scenario/Default/Default.sc";
  EXPECT_TRUE(fs::exists(saved)) << saved;
  // the program dies without cleaning up: the next start finds the copy and, asked, restores it
  QoPyxStop(err);
  QoApAutoSvResetForTest();
  QoPyxInitResetForTest();
  QoPyxServices().askUser = [](int, const char*, const char*) { return 1; };
  ASSERT_EQ(QoPyxInit(), 0u);
  QoPyxServices().askUser = [](int, const char*, const char*) { return 1; };
  lines = QoPyxStartScenario(err);
  EXPECT_TRUE(Has(lines, "Recovered the auto-saved scenario")) << lines.front();
  EXPECT_FALSE(Has(lines, "Loaded the default scenario"));
  EXPECT_NE(QoUtGetInstData(kScenPyxStartScen, err), 0);
}

}  // namespace
