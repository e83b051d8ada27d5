// The Walker seed copy: the input is the file saved for a copy of the seed satellite, whose
// top block's Name line is rewritten to the copy's name. Every other line must come back as
// it was, and the file keeps its number of lines.
#include <algorithm>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "objects/vehicles/paths/QoVeWalker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string dir = pyxfuzz::Scratch() + "/walker";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(dir + "/Seed11.sa", text);
  QoErr err = 0;
  QoVeWalkerRenameInFile(dir.c_str(), "Seed", "Seed11", ".sa", err);
  if (!err) {
    const std::string out = pyxfuzz::ReadFile(dir + "/Seed11.sa");
    const auto lines = [](const std::string& s) {
      return std::count(s.begin(), s.end(), '\n') + (!s.empty() && s.back() != '\n' ? 1 : 0);
    };
    if (lines(out) != lines(text)) pyxfuzz::Fault("the copy's file lost or gained lines");
    if (std::filesystem::exists(dir + "/temporary.sa")) pyxfuzz::Fault("the temporary file stayed");
  }
  QoUtErrorResetForTest();
  return 0;
}
