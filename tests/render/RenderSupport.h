// A drawing window on QImage layers whose world coordinates are its pixels.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "render/QoGxQtCanvas.h"

namespace rt {

// Gives rendering tests a fixture that draws into QImage layers and reads the pixels back. SetUp
// builds a fresh device, one window and an empty root segment; Seg hangs content under that root,
// Paint redraws from the root, and Px and Set examine the returned image. A segment has to be
// added before Paint to take part in that redraw.
constexpr uint32_t kBlack = 0x000000, kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff,
                   kWhite = 0xffffff;
// These are indices into the colour table loaded by SetUp, so their order must match the names
// there.
enum { BLACK = 0, RED = 1, GREEN = 2, BLUE = 3, WHITE = 4 };

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxQtInstall();
    QoGxDeviceInit(11);
    w_ = QoGxCurrentWindow();
    w_->mapWindow = 1;
    QoGxWinSetClientSize(w_, 200, 100);
    // The bounds repeat the 200 by 100 client size; change both together.
    QoGxSetWorldWindow(0, 100, 200, 0);  // world = pixels
    const char* names[] = {"black", "red", "green", "blue", "white"};
    QoGxSetColorTable(0, 5, names, nullptr);
    root_ = QoGxSegNewId();
    QoGxSegOpen(root_);
    QoGxSegClose(root_);
    // The process id keeps test programs running side by side out of each other's folder.
    tmp_ = std::filesystem::temp_directory_path() / ("pyx_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp_);
  }
  void TearDown() override {
    QoErr e;
    QoGxDeviceFree(e);
    std::error_code ec;
    // With the error_code overload a failed removal does not throw out of TearDown.
    if (!std::getenv("PYX_KEEP_TMP")) std::filesystem::remove_all(tmp_, ec);
  }
  // A child segment of the root filled by `fill`; dynamic when asked.
  template <class F>
  int32_t Seg(F fill, bool dynamic = false) {
    QoGxSetSegDynamicMode(dynamic ? 1 : 0);
    int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    fill();
    QoGxSegClose(id);
    QoGxSegAddChild(root_, id);
    QoGxSetSegDynamicMode(0);
    return id;
  }
  const QImage& Paint() {
    QoGxSegRedraw(root_);
    return *QoGxQtCanvasImage(w_->dynamicLayer);
  }
  // The mask drops alpha: opaque red 0xffff0000 becomes 0xff0000, which equals kRed.
  static uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xffffff; }
  // The pixels of a colour, as (x, y) pairs.
  static std::set<std::pair<int, int>> Set(const QImage& img, uint32_t color) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (Px(img, x, y) == color) s.insert({x, y});
    return s;
  }
  std::string Tmp(const std::string& name) const { return (tmp_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static int Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

  QoTGxWindow* w_ = nullptr;
  int32_t root_ = 0;
  std::filesystem::path tmp_;
};

}  // namespace rt
