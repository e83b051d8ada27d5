// Remote commands to vehicles and sensors: every input line is one command sent through a
// command-file connection, as pyx --run sends them, to an object of a scenario made for the
// input. The line's first byte picks the object (its value modulo six: the satellite, the
// aircraft, the ship, the missile, the satellite's sensor, the facility's sensor); the rest
// is the command word and its arguments (a ';' counts as a blank). The program starts once;
// each input makes the scenario and its objects anew and unloads it afterwards, so every
// input starts from the same objects.
#include <string>

#include "FuzzSupport.h"
#include "ProgramFuzzSupport.h"
#include "app/QoPyx.h"
#include "app/QoPyxRunFile.h"

namespace {

constexpr const char* kObjects[] = {"*/Satellite/sat",
                                    "*/Aircraft/ac",
                                    "*/Ship/sh",
                                    "*/Missile/ms",
                                    "*/Satellite/sat/Sensor/sn",
                                    "*/Facility/fac/Sensor/fsn"};

constexpr const char* kSetUp =
    "NEW / Scenario fz\n"
    "NEW / */Satellite sat\n"
    "NEW / */Aircraft ac\n"
    "NEW / */Ship sh\n"
    "NEW / */Missile ms\n"
    "NEW / */Facility fac\n"
    "NEW / */Satellite/sat/Sensor sn\n"
    "NEW / */Facility/fac/Sensor fsn\n";

// What a scenario leaves in the program when it is unloaded: no scenario, no connection.
void CheckReset() {
  QoErr e = 0;
  if (QoUtGetNumInst("/Application/PYX/Scenario", e) != 0)
    pyxfuzz::Fault("the scenario outlived its input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::StartProgram(std::string(kSetUp) + "UNLOAD / */\n");
  pyxfuzz::QuietPosts();
  const std::string root = pyxfuzz::ProgramRoot();
  std::string commands = kSetUp;
  const std::string in = pyxfuzz::Bytes(data, size);
  size_t at = 0;
  while (at < in.size()) {
    size_t end = in.find('\n', at);
    if (end == std::string::npos) end = in.size();
    const std::string line = in.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2) continue;
    // one command a line: a ';' would start another, addressed anywhere
    std::string rest = line.substr(1);
    for (char& c : rest)
      if (c == ';') c = ' ';
    const size_t word = rest.find(' ');
    const std::string cmd = rest.substr(0, word);
    const std::string args = word == std::string::npos ? "" : rest.substr(word);
    commands += cmd + " " + kObjects[static_cast<unsigned char>(line[0]) % 6] + args + "\n";
  }
  commands += "UNLOAD / */\n";
  const std::string file = root + "/commands";
  pyxfuzz::WriteFile(file, commands);
  QoPyxRunCommandFile(file);
  QoErr e = 0;
  if (ExecFirst(QO_APP_PATH, QO_LOCAL, "IsAppShuttingdown", 0, e))
    pyxfuzz::Fault("an object command shut the program down");
  CheckReset();
  // the paths the input named are no state of the program
  QoUtClearPathCache();
  QoUtErrorResetForTest();
  return 0;
}
