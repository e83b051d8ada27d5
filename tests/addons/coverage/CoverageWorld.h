// Pyx started on the bundled default scenario (satellites Sat1 and Cbers2, five facilities),
// with coverage definitions made in it, for the tests of the computation and the file.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoverageTestGrid.h"
#include "addons/coverage/QoCvRmtMsg.h"
#include "addons/coverage/fom/QoFom.h"
#include "app/AppTestSupport.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "app/StartUpReset.h"
#include "core/QoRmtMsg.h"
#include "objects/PctRecorder.h"
#include "objects/places/QoAt.h"
#include "units/QoDbUnitsBlock.h"

namespace cvtest {

constexpr const char* kScen = "/Application/PYX/Scenario/Default";
inline const std::string kSat1 = std::string(kScen) + "/Satellite/Sat1";
inline const std::string kCbers = std::string(kScen) + "/Satellite/Cbers2";
inline const std::string kCovSlot = std::string(kScen) + "/CoverageDefinition";

class CoverageWorld : public apptest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    apptest::WriteFile(install + "/PyxData/Astro/LeapSecond.dat",
                       apptest::ReadFile(src + "Astro/LeapSecond.dat"));
    for (const auto& f : std::filesystem::directory_iterator(src + "Scenarios/Default"))
      apptest::WriteFile(install + "/PyxData/Scenarios/Default/" + f.path().filename().string(),
                         apptest::ReadFile(f.path().string()));
    apptest::WriteDefaultScenarioPrefs(install);
    QoPyxInitResetForTest();
    QoCvPrefsResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    QoErr err = 0;
    QoPyxStartScenario(err);
    ASSERT_EQ(err, 0u);
    pcttest::Install();
  }
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    apptest::StopAndResetStartUp();
    QoAtResetForTest();  // the area targets' access keeps the Earth of the session
    QoCvFreeRegistries();
    QoCvPrefsResetForTest();
    AppWorld::TearDown();
  }

  static QoWord Data(const std::string& path) {
    QoErr e = 0;
    return QoUtGetInstData(path.c_str(), e);
  }
  static bool Exists(const std::string& path) {
    QoErr e = 0;
    QoUtGetInstData(path.c_str(), e);
    return e == 0;
  }

  // A new coverage definition over a latitude band, manual update, over [start, start + span].
  QoTCvDefinition* MakeBand(const std::string& name, double lo, double hi, double resDeg,
                            double span) {
    QoErr err = 0;
    QoUtCreateInst(kCovSlot.c_str(), name.c_str(), err);
    EXPECT_EQ(err, 0u);
    auto* d = reinterpret_cast<QoTCvDefinition*>(Data(kCovSlot + "/" + name));
    if (!d) return nullptr;
    LatitudeBand(d, lo, hi);
    d->grid.latRes = d->grid.lonRes = resDeg * kDeg;
    d->useScenarioInterval = 0;
    d->interval->stop = d->interval->start + span;
    QoCvBuildGrid((kCovSlot + "/" + name).c_str(), d, err);
    EXPECT_EQ(err, 0u);
    return d;
  }

  // A band (MakeBand) with Sat1 and Cbers2 as its assets, not computed.
  QoTCvDefinition* BandOfBoth(const std::string& name, double lo, double hi, double resDeg,
                              double span) {
    QoTCvDefinition* d = MakeBand(name, lo, hi, resDeg, span);
    if (!d) return nullptr;
    const std::string path = kCovSlot + "/" + name;
    QoErr err = 0;
    QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
    EXPECT_EQ(err, 0u);
    QoCvAddAsset(path.c_str(), d, Data(kCbers), err);
    EXPECT_EQ(err, 0u);
    return d;
  }

  // Every temporary object the computation may leave.
  std::vector<std::string> Temporaries() {
    std::vector<std::string> out;
    for (const char* cls : {"Target", "Facility", "AreaTarget"}) {
      QoErr e = 0;
      int32_t n = 0;
      const std::string slot = std::string(kScen) + "/" + cls;
      char** names = QoUtGetInstNames(slot.c_str(), &n, e);
      for (int32_t i = 0; names && i < n; ++i)
        if (std::string(names[i]).find("xxcOv") != std::string::npos)
          out.push_back(slot + "/" + names[i]);
      QoUtFreeNames(names, n);
    }
    return out;
  }
};

// What a remote command did: its status, whether a handler set it, the handler's error and
// the reply text.
struct CmdResult {
  int32_t status;
  bool set;
  QoErr err;
  std::string reply;
};

// Sends RemoteMessage to the object as the connection does, status preset to failure.
inline CmdResult Command(const std::string& path, const char* command, const std::string& args,
                         const QoTUnitsRec* units = nullptr, int32_t redraw = 0) {
  std::string c = command, a = args;
  QoTRmtMsg m{c.data(), a.data(), QoTRmtStatus(QO_RMT_FAIL), nullptr, redraw, units};
  QoErr err = 0;
  // the class's own handler, whose error code the extensions' handlers after it would clear
  QoErr ce = 0;
  const std::string cls =
      QoUtGetClassName(path.c_str(), ce) ? QoUtGetClassName(path.c_str(), ce) : "";
  const QoWord data = QoUtGetInstData(path.c_str(), ce);
  if (cls == "CoverageDefinition")
    QoCvRemoteMessage(path.c_str(), data, reinterpret_cast<QoWord>(&m), err);
  else if (cls == "FigureOfMerit")
    QoFmRemoteMessage(path.c_str(), data, reinterpret_cast<QoWord>(&m), err);
  CmdResult r{m.status, m.status.Set(), err, m.reply ? m.reply : ""};
  QoErr e = 0;
  QoMMemFree(m.reply, e);
  QoUtListDelete(m.replies, e);
  return r;
}

using Ivs = std::vector<std::pair<double, double>>;

inline Ivs Of(const QoTList* l, QoWord owner = 0) {
  Ivs out;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    // an asset's accesses are asked only of points that say whose each one is
    if (owner && !iv->extra) {
      ADD_FAILURE() << "an access of no asset: the point holds its step function alone";
      return out;
    }
    if (!owner || reinterpret_cast<QoWord>(iv->extra) == owner)
      out.emplace_back(iv->start, iv->stop);
  }
  return out;
}

// Both lists hold the same number of intervals whose ends agree within tol.
inline void ExpectSame(const Ivs& a, const Ivs& b, double tol, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].first, b[i].first, tol) << what << " #" << i;
    EXPECT_NEAR(a[i].second, b[i].second, tol) << what << " #" << i;
  }
}

// The figures of merit that read no asset take the same values, to the bit, at the two points
// over the window (one point held with its assets' intervals, the other as its step function):
// simple coverage, coverage time, revisit time, time average gap, response time, the number of
// gaps and the number of assets in view, the last also at every start and stop.
inline void ExpectSameFigures(const QoTCvPoint* a, const QoTCvPoint* b, double from, double to,
                              const std::string& what) {
  QoErr e = 0;
  const QoTUtInterval w{from, to, QO_INTERVAL_CLOSED, nullptr};
  QoTFmTimeDefn time{QO_FM_TIME_ABSOLUTE, w, to - from};
  QoTFmIntervalDefn gap{w};
  QoTFmCountDefn gaps{QO_FM_COUNT_TOTAL, 0, 0, 0, 0, (to - from) / 86400, w};
  const auto same = [&](QoTFmValueFn fn, void* data, double t, const char* figure) {
    EXPECT_EQ(fn(t, a, data, e), fn(t, b, data, e)) << what << ": " << figure << " at " << t;
  };
  same(QoFmSmpCovStaticValue, nullptr, HUGE_VAL, "simple coverage");
  same(QoFmCovTimeStaticValue, &time, HUGE_VAL, "coverage time");
  same(QoFmAvgGapStaticValue, &gap, HUGE_VAL, "time average gap");
  same(QoFmNumGapStaticValue, &gaps, HUGE_VAL, "number of gaps");
  for (int32_t stat : {QO_FM_STAT_MIN, QO_FM_STAT_MAX, QO_FM_STAT_AVG}) {
    QoTFmStatDefn st{stat, w};
    QoTFmNAssetDefn n{w, stat};
    same(QoFmRevisitStaticValue, &st, HUGE_VAL, "revisit time");
    same(QoFmRspTimeStaticValue, &st, HUGE_VAL, "response time");
    same(QoFmNAssetStaticValue, &n, HUGE_VAL, "number of assets");
  }
  const QoTList* l = QoCvPointAccesses(a);
  std::vector<double> times;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    times.insert(times.end(), {iv->start, iv->stop, 0.5 * (iv->start + iv->stop)});
  }
  for (double t : times) {
    same(QoFmNAssetValueAt, nullptr, t, "number of assets");
    same(QoFmSmpCovValueAt, nullptr, t, "simple coverage");
  }
}

}  // namespace cvtest
