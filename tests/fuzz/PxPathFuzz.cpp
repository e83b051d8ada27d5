// Paths as old files write them: the input's first line is a path, its second a folder it
// may be taken relative to. The lookups run inside a small tree whose names differ from
// the input's in letter case, so the case-blind search has something to find.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "FuzzSupport.h"
#include "core/QoDbFile.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

const std::string& Tree() {
  static const std::string root = [] {
    std::string r = pyxfuzz::Scratch() + "/tree";
    pyxfuzz::WriteFile(r + "/Data/Sub Dir/File.TXT", "one\r\ntwo\n");
    pyxfuzz::WriteFile(r + "/data/file.txt", "three");
    pyxfuzz::WriteFile(r + "/DATA.dat", "");
    // relative paths are taken from here
    if (chdir(r.c_str()) != 0) pyxfuzz::Fault("cannot enter the scratch tree");
    return r;
  }();
  return root;
}

void Free(char* text) {
  QoErr e;
  QoMMemFree(text, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = Tree();
  pyxfuzz::QuietPosts();
  std::string text = pyxfuzz::Bytes(data, size);
  std::string base = root;
  if (size_t nl = text.find('\n'); nl != std::string::npos) {
    base = text.substr(nl + 1);
    text.resize(nl);
  }
  px::isWindowsAbsolute(text);
  std::string native = px::toNative(text);
  if (native.find('\\') != std::string::npos) pyxfuzz::Fault("a backslash survived toNative");
  // absolute names are looked up below the tree, never in the machine's own folders
  std::string inside = px::isAbsolute(text) ? root + "/" + native : text;
  px::resolve(inside);
  px::resolveForWrite(inside);
  struct stat st;
  px::statPath(inside, st);
  px::lstatPath(inside, st);
  px::accessPath(inside, R_OK);
  if (FILE* f = px::openFile(inside, "rb")) {
    std::string line;
    for (int i = 0; i < 64 && px::readLine(f, line); ++i) {
    }
    std::fclose(f);
  }

  QoErr err;
  char* resolved = QoUtFilePathResolve(base.c_str(), text.c_str(), err);
  char* relative = QoUtFilePathRelative(root.c_str(), resolved ? resolved : text.c_str(), 8, err);
  Free(relative);
  Free(resolved);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  QoUtPathToNative(buffer.data());
  std::string name(buffer.size(), '\0');
  QoDbFileSplitName(buffer.data(), name.data());
  QoUtErrorResetForTest();
  return 0;
}
