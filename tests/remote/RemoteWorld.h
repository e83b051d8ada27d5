// A started program whose remote interface listens on loopback, with one peer connected;
// the polls are driven by the test.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../app/AppTestSupport.h"
#include "../app/StartUpReset.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGfxMarker.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtAsync.h"

namespace rmttest {

// Starts the program in a prepared install directory, makes it listen on a loopback port and
// connects a plain client socket to it from the same process. A command sent through that socket
// is read when the fixture runs RMHCheck, so Say sends, polls once and then drains the reply. The
// settings in rmh are filled in after QoPyxInit and before RMHInit, and TearDown closes the client
// before it stops the program.
constexpr const char* kApp = "/Application/PYX";

class Remote : public apptest::AppWorld {
 protected:
  int peer = -1;
  QoTRmhInfo* rmh = nullptr;

  void SetUp() override {
    AppWorld::SetUp();
    apptest::WriteFile(
        install + "/PyxData/Astro/LeapSecond.dat",
        apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/LeapSecond.dat"));
    std::filesystem::create_directory_symlink(
        std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies",
        install + "/PyxData/CentralBodies");
    QoPyxInitResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    rmh = &QoPyxGetApp()->rmh;
    rmh->allowConnect = 1;
    rmh->allowAsync = 1;
    rmh->acknowledge = 1;
    rmh->maxConnections = 2;
    rmh->pollPeriod = 0;  // polled here
    rmh->connectType = 1;
    for (int port = 20000 + getpid() % 9000; port < 32000 && peer < 0; port += 97) {
      QoTextSet(port);
      QoErr e = 0;
      ExecFirst(kApp, QO_LOCAL, "RMHInit", 0, e);
      if (e) continue;
      peer = pyx::PxSocketConnect("127.0.0.1", QoApRmtMsgListenPort());
    }
    ASSERT_GE(peer, 0);
    Poll();
    ASSERT_NE(Conn(), nullptr);
  }
  void QoTextSet(int port) {
    QoErr e;
    if (rmh->socketName) QoMMemFree(rmh->socketName, e);
    rmh->socketName = QoUtFileNewText(std::to_string(port).c_str());
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
    QoErr ce = 0;
    ExecFirst(kApp, QO_LOCAL, "RMHClean", 0, ce);
    QoApRmtMsgResetForTest();
    QoRmtAsyncResetForTest();
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
  void Poll(int times = 1) {
    for (int i = 0; i < times; ++i) {
      QoErr e = 0;
      ExecFirst(kApp, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(rmh), e);
    }
  }
  QoTRmtConnection* Conn() {
    int32_t n = 0;
    QoTRmtConnection* t = QoApRmtMsgTable(&n);
    for (int32_t i = 0; i < n; ++i)
      if (t[i].active) return &t[i];
    return nullptr;
  }
  // Sends the text, polls, and answers what came back.
  std::string Say(const std::string& text) {
    ::send(peer, text.data(), text.size(), MSG_NOSIGNAL);
    usleep(2000);
    Poll();
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// The Application's marker list replaced by one holding the point marker alone, so that a
// test counts the styles its bitmaps add; the new list.
inline QoTList* OnlyThePointMarker() {
  QoErr e = 0;
  QoTList* markers = QoUtListCreate(QoGfxMarkerStyleFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(QoGfxMarkerStyleNew(0, 0, "POINT", 0, 0, 0), markers, e);
  // in place of the list the Application loaded
  QoGfxMarkerTableForget(QoPyxGetApp()->markerList);
  QoUtListDelete(QoPyxGetApp()->markerList, e);
  QoPyxGetApp()->markerList = markers;
  return markers;
}

}  // namespace rmttest
