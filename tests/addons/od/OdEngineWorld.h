// The world whose orbit-determination engine is the stand-in engine the build makes beside the
// program, with a scratch folder for its runs.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OdWorld.h"
#include "addons/od/engine/QoODError.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtDir.h"
#include "core/QoUtObject.h"

namespace odtest {

// The scenario's handler of a remote command (UiRunTDFIPC, UiPerformODIPC ...) given the
// command's record of its word and arguments, as the remote layer hands it on; the error record
// the handler answers.
inline const QoTODError* RemoteCall(const char* method, const std::string& command,
                                    const std::string& args) {
  std::string word = command, words = args;
  QoTRmtMsg m{};
  m.command = word.data();
  m.args = words.data();
  QoErr e = 0;
  return reinterpret_cast<const QoTODError*>(
      ExecFirst(kSc, QO_LOCAL, method, reinterpret_cast<QoWord>(&m), e));
}

class EngineWorld : public World {
 protected:
  std::string scratch;  // <root>/scratch
  void SetUp() override {
    World::SetUp();
    ASSERT_EQ(QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir",
                               PYX_ODENGINE_DIR),
              0);
    scratch = root + "/scratch";
    std::filesystem::create_directories(scratch);
  }
};

}  // namespace odtest
