// A started program with a scenario "sc" (epoch 1 Jul 2007 12:00 UTC) for the orbit-
// determination extensions, and helpers to write and read the extension blocks.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../app/AppTestSupport.h"
#include "../../app/StartUpReset.h"
#include "addons/od/QoFaOD.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/engine/QoODEngine.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtDir.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "support/PyxTestText.h"

namespace odtest {

constexpr const char* kSc = "/Application/PYX/Scenario/sc";
constexpr const char* kEpoch = "1 Jul 2007 12:00:00.00";

inline std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
inline int32_t TapMsg(int, int, int, QoErr, const char*, int, const char* text) {
  Messages().push_back(text ? text : "");
  return 0;
}

class World : public apptest::AppWorld {
 protected:
  std::string engine;
  QoTMsgTap savedTap{};

  void SetUp() override {
    AppWorld::SetUp();
    apptest::WriteFile(
        install + "/PyxData/Astro/LeapSecond.dat",
        apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/LeapSecond.dat"));
    // the landed bodies, but an Earth that turns at UT1 = UTC without polar motion: the frame
    // of the erfa reference values, with nutation at each time (the Earth orientation data is not
    // part of them)
    namespace fs = std::filesystem;
    const fs::path from = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies";
    const fs::path to = install + "/PyxData/CentralBodies";
    fs::create_directories(to / "Earth");
    for (const auto& d : fs::directory_iterator(from))
      if (d.path().filename() != "Earth")
        fs::create_directory_symlink(d.path(), to / d.path().filename());
    for (const char* f : {"EGM96.grv", "SolFlx0685.dat", "pyx.v.4.0"})
      if (fs::exists(from / "Earth" / f)) fs::create_symlink(from / "Earth" / f, to / "Earth" / f);
    std::string cb = apptest::ReadFile((from / "Earth" / "Earth.cb").string());
    const size_t at = cb.find("ApplyPoleWander         Yes");
    if (at != std::string::npos) cb.replace(at, 27, "ApplyPoleWander         No ");
    // and its nutation taken at each time, not on an hourly grid
    const size_t nut = cb.find("NutationUpdateInterval  3600.0");
    if (nut != std::string::npos) cb.replace(nut, 30, "NutationUpdateInterval  0.0   ");
    apptest::WriteFile((to / "Earth" / "Earth.cb").string(), cb);
    engine = root + "/engine";
    std::filesystem::create_directories(engine + "/bin");
    ASSERT_EQ(
        QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", engine.c_str()),
        0);
    QoPyxInitResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "sc", e);
    ASSERT_EQ(e, 0u);
    ExecFirst(kSc, QO_LOCAL, "NewPP", 0, e);
    e = 0;
    ExecFirst(kSc, QO_LOCAL, "SetEpoch", reinterpret_cast<QoWord>(kEpoch), e);
    ASSERT_EQ(e, 0u);
    Messages().clear();
    savedTap = QoUtMsgSetTap({TapMsg});
  }
  void TearDown() override {
    QoUtMsgSetTap(savedTap);
    apptest::StopAndResetStartUp();
    QoODScratchResetForTest();
    AppWorld::TearDown();
  }
  static std::string Path(const std::string& cls, const std::string& name) {
    return std::string(kSc) + "/" + cls + "/" + name;
  }
  std::string Make(const std::string& cls, const std::string& name) {
    QoErr e = 0;
    QoUtCreateInst((std::string(kSc) + "/" + cls).c_str(), name.c_str(), e);
    EXPECT_EQ(e, 0u) << cls << " " << name;
    return Path(cls, name);
  }
  // The KELM extension record of an object.
  template <class T>
  static T* Ext(const std::string& path) {
    QoErr e = 0;
    QoTInst* in = QoObjResolveInst(path.c_str(), e);
    if (!in || !in->exts) return nullptr;
    for (int32_t i = 1, n = QoUtListNumEntries(in->exts, e); i <= n; ++i) {
      auto* x = static_cast<QoTExtInst*>(QoUtListGetNthEntry(i, in->exts, e));
      if (x && x->ext && std::string(x->ext->name) == "KELM") return reinterpret_cast<T*>(x->data);
    }
    return nullptr;
  }
  static QoTODScenario* Sc() { return Ext<QoTODScenario>(kSc); }
  // Writes the block of an object's KELM extension.
  static std::string Saved(const std::string& path) {
    return pyxtest::Written([&](FILE* f) {
      QoTDbExtSaveRequest req{path.c_str(), "", f, 0, 0};
      QoErr e = 0;
      ExecFirst(path.c_str(), QO_LOCAL, "SaveKelmExt", reinterpret_cast<QoWord>(&req), e);
    });
  }
  // Reads a block body (the lines after BEGIN KELM) into an object's extension; the file
  // begins with the version line.
  static void Load(const std::string& path, const std::string& body,
                   const std::string& version = "pyx.v.4.0") {
    FILE* f = std::tmpfile();
    std::fputs((version + "\n").c_str(), f);
    std::fputs(body.c_str(), f);
    std::fflush(f);
    std::fseek(f, static_cast<long>(version.size() + 1), SEEK_SET);
    QoTDbExtLoadRequest req{path.c_str(), "", f, 0};
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "LoadKelmExt", reinterpret_cast<QoWord>(&req), e);
    std::fclose(f);
  }
  static bool Said(const std::string& part) {
    for (const std::string& m : Messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

// The world with one satellite s1 and the record of its KELM extension.
class SatelliteWorld : public World {
 protected:
  std::string sat;
  QoTODVehicle* od = nullptr;
  void SetUp() override {
    World::SetUp();
    sat = Make("Satellite", "s1");
    od = Ext<QoTODVehicle>(sat);
    ASSERT_NE(od, nullptr);
  }
};

}  // namespace odtest
