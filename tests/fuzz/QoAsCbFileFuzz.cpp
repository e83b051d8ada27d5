// Central-body files: the input is the .cb file of a body folder that start-up loads beside
// the built-in bodies; every body is then written back into that folder. Names and model
// paths from the file must stay inside the central-body folders: a gravity model planted
// outside them must never be read, and nothing may be written outside the body's folder.
#include <filesystem>
#include <map>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoPyxInitCb.h"

namespace fs = std::filesystem;

namespace {

// a gravity field without its own name: the writer names its file after the body
const char* kField =
    "pyx.v.4.0\nDegree 3\nOrder 2\nGM 7\nRefDistance 10\nNormalized yes\n"
    "BEGIN Coefficients\n2 0 1e-3 0\n3 1 2e-6 1e-6\nEND Coefficients\n";
const char* kOutside =
    "pyx.v.4.0\nModel Outside\nDegree 3\nOrder 2\nGM 1\nRefDistance 1\n"
    "BEGIN Coefficients\n2 0 1 0\nEND Coefficients\n";

// The files below root but outside `inside`, with their contents.
std::map<std::string, std::string> FilesOutside(const std::string& root,
                                                const std::string& inside) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec)) {
    std::string p = it->path().string();
    if (!it->is_directory(ec) && p.rfind(inside + "/", 0) != 0) files[p] = pyxfuzz::ReadFile(p);
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::ResetAstro();
  const std::string home = pyxfuzz::Scratch() + "/home";
  const std::string bodies = home + "/PyxData/CentralBodies";
  const std::string folder = bodies + "/Fuzz";
  std::error_code ec;
  fs::remove_all(home, ec);
  pyxfuzz::WriteFile(folder + "/Fuzz.cb", pyxfuzz::Bytes(data, size));
  pyxfuzz::WriteFile(folder + "/Field.grv", kField);
  for (const std::string& dir : {bodies, home + "/PyxData", home})
    pyxfuzz::WriteFile(dir + "/x.grv", kOutside);
  const auto before = FilesOutside(home, folder);

  QoPyxInitCentralBodies(home.c_str(), nullptr, "Fuzz");
  QoErr err;
  QoTList* registry = QoAsCbGetRegistry();
  int32_t n = registry ? QoUtListNumEntries(registry, err) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* cb = static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, registry, err));
    if (!cb) continue;
    if (cb->GravModel && cb->GravModel->name && std::string(cb->GravModel->name) == "Outside")
      pyxfuzz::Fault("a gravity model was read from outside the central-body folders");
    FILE* out = std::tmpfile();
    if (!out) continue;
    QoAsCbWriteStream(folder.c_str(), out, cb, err);
    std::fclose(out);
  }
  if (FilesOutside(home, folder) != before)
    pyxfuzz::Fault("a body's file was written outside its folder");
  pyxfuzz::ResetAstro();
  QoUtErrorResetForTest();
  return 0;
}
