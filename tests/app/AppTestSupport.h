// A small world for the Application tests: an installation folder (PYX_HOME), the user's
// XDG folders and config store in a fresh temporary folder, and a class tree
// Application / Scenario / Satellite whose Scenario and Satellite record what they are sent.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PyxEventLoop.h"
#include "reports/QoRptLib.h"
#include "support/PyxTestAppReset.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace apptest {

namespace fs = std::filesystem;

// Shared record of what the handlers below were sent, in call order. The function is inline, so
// its static vector is one object across all source files that include this header. It outlives a
// single test, which is why AppWorld::SetUp clears it.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
using pyxtest::Post;
using pyxtest::Posted;
using pyxtest::Posts;

// Instance data of a test Scenario or Satellite. ObjNew allocates it and hands it out as a QoWord,
// ObjLogH fills loadedDir on a load, and ObjUnload deletes it.
struct ObjRec {
  int id;
  std::string loadedDir;
};

inline QoWord ObjNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(std::string("NEW ") + path);
  // The id is the log's length just after the NEW line was added, so ids rise but can skip: a NEW
  // logged as the third line gives id 3.
  auto* r = new ObjRec{static_cast<int>(Log().size()), ""};
  return reinterpret_cast<QoWord>(r);
}
inline QoWord ObjUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(std::string("UNLOAD ") + path);
  delete reinterpret_cast<ObjRec*>(data);
  return 0;
}
// Records the message and its path; LOAD/Load remember the folder and what the file said.
inline QoWord ObjLogH(const char* name, const char* path, QoWord data, QoWord arg) {
  std::string line = std::string(name) + " " + path;
  std::string n = name;
  // With a zero arg there is no request to read, and only the message and path are logged.
  if ((n == "LOAD" || n == "Load") && arg) {
    auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
    std::string obj = path;
    // The file is named after the last part of the object path: .../Scenario/Default with the
    // folder /x reads /x/Default.sc. If it cannot be opened, the text stays empty and the line
    // ends in " []".
    std::string file = std::string(req->dir) + "/" + obj.substr(obj.rfind('/') + 1) + ".sc";
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    line += " [" + text + "]";
    if (data) reinterpret_cast<ObjRec*>(data)->loadedDir = req->dir;
  }
  if (n == "SAVE" && arg) {
    // writes dir/<name><suffix> with its Name line, as the object files do
    auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
    std::string obj = path;
    std::string name = obj.substr(obj.rfind('/') + 1);
    // The suffix follows from the path: .../Scenario/Default/Satellite/S1 is written as S1.sa,
    // while .../Scenario/Default has no /Satellite/ part and becomes Default.sc.
    std::string ext = obj.find("/Satellite/") != std::string::npos ? ".sa" : ".sc";
    // The stream is a temporary, so the file is closed, and its text flushed, when this statement
    // ends. The folder must already exist.
    std::ofstream(std::string(req->dir) + "/" + name + ext) << "Name        " << name << "\n";
    line += std::string(" ") + req->dir;
  }
  Log().push_back(line);
  return 0;
}
// Makes a handler with the signature the method tables need. The message name is turned into text
// for the log, so Log_LOAD records "LOAD" and the path, and each handler reports success.
#define APPTEST_LOGGER(msg)                                              \
  inline QoWord Log_##msg(const char* p, QoWord d, QoWord a, QoErr& e) { \
    e = 0;                                                               \
    return ObjLogH(#msg, p, d, a);                                       \
  }
APPTEST_LOGGER(LOAD)
APPTEST_LOGGER(LoadPP)
APPTEST_LOGGER(InitGfx)
APPTEST_LOGGER(DrawGfx)
APPTEST_LOGGER(UpdateGfx)
APPTEST_LOGGER(RestoreMap)
APPTEST_LOGGER(QUIT)
APPTEST_LOGGER(PyxExiting)
APPTEST_LOGGER(SAVE)
APPTEST_LOGGER(SaveAsPP)
#undef APPTEST_LOGGER

inline QoWord ScSuffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Static, because the caller receives the array's address and reads it after the return; the
  // null pointer marks its end.
  static const char* const s[] = {".sc", nullptr};
  return reinterpret_cast<QoWord>(s);
}
inline QoWord SaSuffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const char* const s[] = {".sa", nullptr};
  return reinterpret_cast<QoWord>(s);
}

// InitGfx, DrawGfx and RestoreMap are handled here but not in kSatellite.
inline const QoTMethod kScenario[] = {
    {"NEW", ObjNew, 0},
    {"UNLOAD", ObjUnload, 0},
    {"LOAD", Log_LOAD, 0},
    {"LoadPP", Log_LoadPP, 0},
    {"InitGfx", Log_InitGfx, 0},
    {"DrawGfx", Log_DrawGfx, 0},
    {"UpdateGfx", Log_UpdateGfx, 0},
    {"RestoreMap", Log_RestoreMap, 0},
    {"QUIT", Log_QUIT, 0},
    {"PyxExiting", Log_PyxExiting, 0},
    {"FILELOADSUFFIXES", ScSuffixes, 1},
    {"FILESAVESUFFIXES", ScSuffixes, 1},
    {"SAVE", Log_SAVE, 0},
    {"SaveAsPP", Log_SaveAsPP, 0},
};
inline const QoTMethod kSatellite[] = {
    {"NEW", ObjNew, 0},
    {"UNLOAD", ObjUnload, 0},
    {"LOAD", Log_LOAD, 0},
    {"LoadPP", Log_LoadPP, 0},
    {"UpdateGfx", Log_UpdateGfx, 0},
    {"QUIT", Log_QUIT, 0},
    {"PyxExiting", Log_PyxExiting, 0},
    {"FILELOADSUFFIXES", SaSuffixes, 1},
    {"FILESAVESUFFIXES", SaSuffixes, 1},
    {"SAVE", Log_SAVE, 0},
    {"SaveAsPP", Log_SaveAsPP, 0},
};

inline void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
// A file that cannot be opened yields an empty string, so a test that must tell missing from empty
// has to check for existence itself.
inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The leap seconds and the bundled default scenario of the source tree, in the installation.
inline void InstallDefaultScenario(const std::string& install) {
  const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
  for (const char* f : {"Astro/LeapSecond.dat", "Scenarios/Default/Default.sc"})
    WriteFile(install + "/PyxData/" + f, ReadFile(src + f));
}

// The folders and the object system; the Application object is made by Start().
class AppWorld : public pyxtest::ObjectTest {
 private:
  pyxtest::TempFolder tmp_;  // removed after TearDown has restored the environment

 protected:
  std::string root, install, dataHome, configHome;

  void SetUp() override {
    root = tmp_.path();
    install = root + "/install";
    dataHome = root + "/data";
    configHome = root + "/config";
    fs::create_directories(install + "/PyxData/Defaults");
    fs::create_directories(dataHome);
    fs::create_directories(configHome);
    // Taken before the first setenv below, or the test's own values would be saved. TearDown
    // restores by index, so this order and its indexes must change together.
    saved_ = {Env("PYX_HOME"), Env("XDG_DATA_HOME"), Env("XDG_CONFIG_HOME"), Env("TMPDIR")};
    setenv("PYX_HOME", install.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    fs::create_directories(root + "/tmp");
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    QoUtFileResetForTest();
    pyx::platform::configStoreSetFilesForTest(root + "/system.ini",
                                              configHome + "/pyx/registry.ini");
    // Lines left by an earlier test would otherwise mix with this one's and shift the ids ObjNew
    // gives.
    Log().clear();
    pyxtest::CapturePosts(false);
    QoPyxServicesResetForTest();
    // Assigned after the reset, so the reset cannot overwrite it.
    QoPyxServices().cdromRoots = nullptr;
    QoPyxPrefsResetForTest();
  }
  // Application state is reset while the variables still name this test's folders; the environment
  // comes back last.
  void TearDown() override {
    pyxtest::ResetApplicationState();
    QoRptLibResetForTest();  // the style folders of this test's installation
    QoUtErrorResetForTest();
    Restore("PYX_HOME", saved_[0]);
    Restore("XDG_DATA_HOME", saved_[1]);
    Restore("XDG_CONFIG_HOME", saved_[2]);
    Restore("TMPDIR", saved_[3]);
  }

  // Defines the classes and their tree; with `create` also makes /Application/PYX.
  void Start(bool create = true) {
    QoErr err;
    QoUtObjectInit(err);
    ASSERT_EQ(err, 0u);
    pyxtest::DefineClassTables("Application",
                               {QoPyxAppMethods, QoPyxAppGfxMethods, QoPyxAppUiMethods}, err);
    ASSERT_EQ(err, 0u);
    QoUtDefineClass("Scenario", kScenario, static_cast<int32_t>(std::size(kScenario)), err);
    QoUtDefineClass("Satellite", kSatellite, static_cast<int32_t>(std::size(kSatellite)), err);
    // Called once the three classes exist, so an override can add to them, and before the chain
    // below is built.
    ExtraClasses();
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}, {"Satellite"}});
    // Without this step the classes and their tree exist but no instance does, which lets a test
    // create the Application itself.
    if (create) {
      QoUtCreateInst(QO_APP_CLASS_PATH, QO_APP_NAME, err);
      ASSERT_EQ(err, 0u);
      QoAppSetPath(QO_APP_PATH, err);
    }
  }
  // Hook for tests that add methods or extensions to the classes before the tree is built.
  virtual void ExtraClasses() {}

  QoTPyxApp* App() { return QoPyxGetApp(); }
  QoWord Send(const char* msg, QoWord arg, QoErr& err, const char* path = QO_APP_PATH) {
    return ExecFirst(path, QO_UPLOCAL, msg, arg, err);
  }
  // Only for messages whose result is a C string or zero. A null result becomes "<null>", distinct
  // from an empty string; the error code is dropped, so use Send where it matters.
  std::string SendText(const char* msg, const char* path = QO_APP_PATH) {
    QoErr err;
    auto* t = reinterpret_cast<const char*>(Send(msg, 0, err, path));
    return t ? t : "<null>";
  }
  // SetUp creates dataHome but not this folder below it.
  std::string UserDir() const { return dataHome + "/pyx"; }

 private:
  // Keeps "not set" apart from "set to nothing", so Restore can unset a variable that was absent
  // instead of leaving it empty.
  struct Saved {
    bool set;
    std::string value;
  };
  // Copies the value, since the pointer from getenv may not survive a later setenv.
  static Saved Env(const char* n) {
    const char* v = getenv(n);
    return {v != nullptr, v ? v : ""};
  }
  static void Restore(const char* n, const Saved& s) {
    if (s.set)
      setenv(n, s.value.c_str(), 1);
    else
      unsetenv(n);
  }
  std::vector<Saved> saved_;
};

}  // namespace apptest
