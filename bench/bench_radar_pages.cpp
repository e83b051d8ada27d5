// The radar's property sheet inside a started program: its three tabs (Basic, Graphics,
// Constraints) laid out, attached, applied and closed for a bistatic radar whose transmitter
// sits on the radar reference's site, with a satellite to look at; the apply carries out the
// masks (the receivers' and transmitter intervals recomputed). Target: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addons/radar/QoRdrObj.h"
#include "app/QoPyxInit.h"
#include "core/QoUtObject.h"
#include "objects/places/QoFac.h"
#include "pages/QoUiPageFramework.h"

namespace {

// Times a property sheet through open, apply and close. World's constructor starts the program and
// builds two facilities, each with a radar, then links r2 to r1 as its transmitter. The benchmark
// fetches that shared world before its timed loop, then builds a new sheet on r2 for each entry of
// Tabs().
constexpr const char* kScen = "/Application/PYX/Scenario/B";
constexpr double kDeg = 0.017453292519943295;

// Control answers null and messages are dropped, so the sheet runs without widgets and a failure
// shows only in what Open and Apply return.
class NullHost : public CPyxSheetHost {
 public:
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines&) override {}
};

struct World {
  std::string xmt, rcv;
  World() {
    char dir[] = "/tmp/pyxbenchXXXXXX";
    const std::string tmp = mkdtemp(dir) ? dir : "/tmp";
    // Both variables are set before QoPyxInit, so that start-up already sees the temporary
    // directories.
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr e = 0;
    const std::string sc = kScen;
    // Parents come before children: the scenario, then its facilities, then the radars beneath
    // them.
    QoUtCreateInst("/Application/PYX/Scenario", "B", e);
    QoUtCreateInst((sc + "/Facility").c_str(), "f1", e);
    QoUtCreateInst((sc + "/Facility").c_str(), "f2", e);
    double lla[3] = {38.0 * kDeg, -77.0 * kDeg, 100.0};
    QoFaSetPosition(QoFaRec(QoUtGetInstData((sc + "/Facility/f1").c_str(), e)), lla, e);
    // Only the first element changes, 38 to 39 degrees (about 0.663 to 0.681 rad), so the two
    // sites do not coincide.
    lla[0] = 39.0 * kDeg;
    QoFaSetPosition(QoFaRec(QoUtGetInstData((sc + "/Facility/f2").c_str(), e)), lla, e);
    QoUtCreateInst((sc + "/Satellite").c_str(), "sat1", e);
    QoUtCreateInst((sc + "/Facility/f1/Radar").c_str(), "r1", e);
    QoUtCreateInst((sc + "/Facility/f2/Radar").c_str(), "r2", e);
    xmt = sc + "/Facility/f1/Radar/r1";
    rcv = sc + "/Facility/f2/Radar/r2";
    auto* r = reinterpret_cast<QoTRadar*>(QoUtGetInstData(rcv.c_str(), e));
    QoRdrSetTransmitter(rcv.c_str(), r, xmt.c_str(),
                        reinterpret_cast<QoTRadar*>(QoUtGetInstData(xmt.c_str(), e)));
  }
};

World& TheWorld() {
  static World w;
  return w;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& Tabs() {
  // "Search/Track" and "SAR" occur under two tabs, so a page is identified by tab and name
  // together.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> t = {
      {"Basic", {"System", "Search/Track", "SAR"}},
      {"Graphics", {"Access"}},
      {"Constraints", {"Search/Track", "SAR", "Bistatic", "Basic", "Sun"}},
  };
  return t;
}

void BM_RadarSheetOpenAndApply(benchmark::State& state) {
  World& w = TheWorld();
  NullHost host;
  for (auto _ : state) {
    // One iteration covers all three tabs, 3 + 1 + 5 = 9 pages, and the reported time is their
    // sum.
    for (const auto& [tab, pages] : Tabs()) {
      std::vector<QoTUiPageDesc> descs;
      for (const std::string& p : pages) descs.push_back({tab, p, 0, 0});
      CPyxSheet sheet({w.rcv}, tab, descs, &host);
      // Apply is not tried when Open fails; Close runs either way.
      if (!sheet.Open() || !sheet.Apply())
        state.SkipWithError("the radar sheet did not open or apply");
      sheet.Close();
    }
  }
}
BENCHMARK(BM_RadarSheetOpenAndApply)->Unit(benchmark::kMillisecond);

}  // namespace
