// The whole program for the harnesses that drive it: started once in scratch folders of its
// own with the installation of PYX_HOME, a command file of the harness's run first, and
// stopped, everything it holds freed, at exit.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxRunFile.h"
#include "app/QoPyxServices.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtAsync.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace pyxfuzz {

// The folder the program runs in: its user folders, the files the commands name.
inline std::string ProgramRoot() { return Scratch() + "/rmt"; }

// The program stopped and everything it holds freed (at the end of the run).
inline void StopProgram() {
  QoErr e = 0;
  QoApRmtMsgResetForTest();
  QoRmtAsyncResetForTest();
  QoPyxStop(e);
  QoPyxInitResetForTest();
  QoUtObjectShutdown(e);
  QoPyxResetForTest();
  QoUtPrinterInfoFree(e);
  QoPyxPrefsResetForTest();
  QoPyxServicesResetForTest();
  QoUtUnitsResetForTest();
  QoUtDateResetForTest();
  ResetAstro();
  pyx::ResetEventLoopForTest();
  pyx::platform::configStoreResetForTest();
  QoUtErrorResetForTest();
  QoUtFileResetForTest();
}

// The scratch folders the program runs in, made once.
inline bool ProgramFolders() {
  static const bool ok = [] {
    const std::string root = ProgramRoot();
    for (const char* d : {"/data", "/config", "/tmp", "/work"})
      std::filesystem::create_directories(root + d);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    // files the commands name land here
    if (chdir((root + "/work").c_str()) != 0) return false;
    // the replies of the connection are not the harness's output
    return std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  return ok;
}

// The program, started once: its start-up (the central bodies, the catalogues, every class)
// is what every input finds. The commands of `warmUp` run first, so that the states a command
// file makes exist before the stop at exit is registered: it runs before their destructors.
inline void StartProgram(const std::string& warmUp) {
  static const bool started = [&warmUp] {
    if (!ProgramFolders()) Fault("the scratch folders could not be made");
    const std::string root = ProgramRoot();
    pyx::platform::configStoreSetFilesForTest(root + "/system.ini",
                                              root + "/config/pyx/registry.ini");
    QuietPosts();
    if (QoPyxInit() != 0 || !QoPyxGetApp()) Fault("the program did not start");
    const std::string warm = root + "/warm-up";
    WriteFile(warm, warmUp);
    QoPyxRunCommandFile(warm);
    std::atexit(StopProgram);
    return true;
  }();
  (void)started;
}

}  // namespace pyxfuzz
