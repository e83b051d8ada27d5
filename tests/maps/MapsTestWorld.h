// What the map tests share: the map library installed on the recording device from a clean
// start, scratch folders, and texts read from and written to files and streams.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace mapstest {

// No map system, no cached pictures, a fresh device with the map library's hooks.
inline void StartMaps() {
  QoErr e;
  QoGxMapSystemFree(e);
  QoGxMaImageCacheDelete();
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoGxMaProjInstall();
  QoGxMaRenderInstall();
  QoGxMaAttrInstall();
  QoUiMapWinInstall();
  QoUiMapWinSetOpener(nullptr);
  QoGxRecordCanvasInstall();
  QoGxDeviceInit(1);
  QoGxMapSystemGet();
}
inline void StopMaps() {
  QoErr e;
  QoGxMapSystemFree(e);
  QoGxMaImageCacheDelete();
  QoGxDeviceFree(e);
  QoGxSetCanvasFactory(nullptr);
  QoGxMapSetRebuilder(nullptr, nullptr);
  QoGxMapSetWindowAdder(nullptr);
  QoUiMapWinSetOpener(nullptr);
}

// A new scratch folder, and its removal.
inline std::string TempDir(const char* stem) {
  std::string t = std::string("/tmp/") + stem + "_XXXXXX";
  return ::mkdtemp(t.data()) ? t : std::string();
}
inline void RemoveDir(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}
// A stream holding the text, at its start.
inline FILE* TextStream(const std::string& t) {
  FILE* f = std::tmpfile();
  std::fputs(t.c_str(), f);
  std::rewind(f);
  return f;
}
// Everything the stream holds.
inline std::string StreamText(FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  return s;
}

}  // namespace mapstest
