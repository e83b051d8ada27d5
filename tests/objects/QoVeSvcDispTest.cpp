// The display messages of a vehicle: the display-interval list and the two display command
// words, set by message and followed by the animation cycle on the recording device.
#include <cmath>

#include "VehicleTestTree.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeSvc.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "support/PyxTestSegments.h"

using namespace vetest;

namespace {

int32_t gParentSeg = 0;
int32_t gFlags[20] = {1, 1, 1, 0, 0, 1, 1};
double gPeriod = 6000.0;
QoWord ParentSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, gParentSeg; }
QoWord DspFlags(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(gFlags);
}
QoWord Period(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&gPeriod);
}
QoWord Quiet(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

QoTList* Intervals(std::initializer_list<std::pair<double, double>> spans) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto [a, b] : spans) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a, iv->stop = b;
    QoUtListAddEntry(iv, l, err);
  }
  return l;
}

class VeDisp : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoVeGfxResetForTest();
    QoGxSegResetForTest();
    QoGxDeviceInit(1);
    QoGxSetCurrentWindow(QoGxWinNew(1));
    QoGxCurrentWindow()->mapWindow = 1;
    gParentSeg = QoGxSegNewId();
    QoErr err = 0;
    static const QoTMethod app[] = {{"ParentSeg", ParentSeg, 0},
                                    {"GetDspFlgs", DspFlags, 0},
                                    {"UpdateGfx", Quiet, 0},
                                    {"UiSetInfoMsg", Quiet, 0}};
    QoUtAddClassMethods("Application", app, 4, err);
    static const QoTMethod period[] = {{"Period", Period, 0}};
    int32_t n = 0;
    const QoTMethod* gfx = QoVeGfxMethods(&n);
    for (const char* c : {"Satellite", "Ship"}) {
      QoUtAddClassMethods(c, gfx, n, err);
      QoUtAddClassMethods(c, period, 1, err);
      int32_t k = 0;
      const QoTMethod* svc = QoVeSvcMethods(c, &k);
      QoUtAddClassMethods(c, svc, k, err);
    }
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    VehicleTree::TearDown();
    QoVeGfxResetForTest();
  }
  static QoWord Send(const std::string& p, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(p.c_str(), QO_LOCAL, msg, arg, err);
  }
  // A circular orbit sampled every 10 s over [0, 4990], with its graphics.
  QoTVehicle* Orbiting(const std::string& name) {
    QoTVehicle* veh = Make("Satellite", name);
    QoErr err = 0;
    Send(PathOf("Satellite", name), "InitGfx", 0, err);
    veh->path.kind = QO_VE_PATH_ORBIT;
    const int32_t n = 500;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* v = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    const double r = 7.0e6, w = 2 * M_PI / 6000.0;
    for (int32_t i = 0; i < n; ++i) {
      t[i] = 10.0 * i;
      const double c = std::cos(w * t[i]), s = std::sin(w * t[i]);
      p[3 * i] = r * c, p[3 * i + 1] = r * s, p[3 * i + 2] = 0;
      v[3 * i] = -r * w * s, v[3 * i + 1] = r * w * c, v[3 * i + 2] = 0;
    }
    QoVePathInstallEphem(&veh->path, n, t, p, v, err);
    EXPECT_EQ(err, 0u);
    return veh;
  }
  static int32_t Markers(QoTVehicle* veh) {
    return static_cast<int32_t>(
        pyxtest::SegmentRecords<void>(QoVeGfxOf(veh)->seg[QO_VE_SEG_MARKER].id, QO_GX_GMMK).size());
  }
};

TEST_F(VeDisp, TheListIsACopyAndTheWordsReadBack) {
  QoTVehicle* veh = Orbiting("sat");
  const std::string p = PathOf("Satellite", "sat");
  QoTVeGfx* g = QoVeGfxOf(veh);
  ASSERT_NE(g, nullptr);
  QoErr err = 0;
  // new graphics: no list, both commands 1
  EXPECT_EQ(Send(p, "GetDisplayList", 0, err), 0);
  EXPECT_EQ(Send(p, "GetDisplayCmd", 0, err), 1);
  EXPECT_EQ(Send(p, "GetGTDspCmd", 0, err), 1);
  auto* field = reinterpret_cast<QoTList**>(Send(p, "GetDisplayData", 0, err));
  EXPECT_EQ(field, &g->displayList);

  QoTList* mine = Intervals({{2000, 3000}, {1000, 1500}});
  EXPECT_EQ(Send(p, "SetDisplayList", reinterpret_cast<QoWord>(mine), err), 0);
  EXPECT_EQ(err, 0u);
  QoUtListDelete(mine, err);  // the vehicle kept its own copy
  auto* kept = reinterpret_cast<QoTList*>(Send(p, "GetDisplayList", 0, err));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*field, kept);
  ASSERT_EQ(kept->count, 2);
  auto* first = static_cast<QoTUtInterval*>(kept->entries[0]);
  EXPECT_EQ(first->start, 1000.0);
  EXPECT_EQ(first->stop, 1500.0);
  // set to its own list, and then to none
  Send(p, "SetDisplayList", reinterpret_cast<QoWord>(kept), err);
  kept = reinterpret_cast<QoTList*>(Send(p, "GetDisplayList", 0, err));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->count, 2);
  Send(p, "SetDisplayList", 0, err);
  EXPECT_EQ(g->displayList, nullptr);

  for (int32_t w : {0, 3, 2}) {
    EXPECT_EQ(Send(p, "SetDisplayCmd", w, err), 0);
    EXPECT_EQ(Send(p, "SetGTDspCmd", 3 - w, err), 0);
    EXPECT_EQ(Send(p, "GetDisplayCmd", 0, err), w);
    EXPECT_EQ(Send(p, "GetGTDspCmd", 0, err), 3 - w);
  }

  // a vehicle without graphics answers nothing and keeps nothing
  Make("Ship", "boat");
  const std::string b = PathOf("Ship", "boat");
  QoTList* l = Intervals({{0, 10}});
  EXPECT_EQ(Send(b, "SetDisplayList", reinterpret_cast<QoWord>(l), err), 0);
  EXPECT_EQ(Send(b, "SetDisplayCmd", 3, err), 0);
  for (const char* m : {"GetDisplayData", "GetDisplayList", "GetDisplayCmd", "GetGTDspCmd"}) {
    EXPECT_EQ(Send(b, m, 0, err), 0) << m;
    EXPECT_EQ(err, 0u) << m;
  }
  QoUtListDelete(l, err);
}

// What the animation draws once the list and the commands are set by message: commands 0
// and 3 follow the list, 1 ignores it; the ground track follows its own command.
TEST_F(VeDisp, TheAnimationFollowsTheListByTheCommands) {
  QoTVehicle* veh = Orbiting("sat");
  const std::string p = PathOf("Satellite", "sat");
  QoErr err = 0;
  QoTList* l = Intervals({{1000, 2000}});
  Send(p, "SetDisplayList", reinterpret_cast<QoWord>(l), err);
  QoUtListDelete(l, err);
  struct Case {
    int32_t cmd, gtCmd;
    double t;
    int32_t markers, gtOn;
  };
  const Case cases[] = {
      {1, 1, 500, 1, 1},                       // always on: outside the list, still drawn
      {0, 1, 500, 0, 1},                       // by the list: hidden outside it
      {0, 1, 1500, 1, 1},                      // and shown again inside
      {3, 1, 2500, 0, 1},                      // during access: the same list
      {3, 1, 1200, 1, 1}, {3, 3, 2500, 0, 0},  // the ground track leaves with the list too
      {3, 0, 1500, 1, 1},                      // and comes back inside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " gt " << c.gtCmd << " t " << c.t);
    Send(p, "SetDisplayCmd", c.cmd, err);
    Send(p, "SetGTDspCmd", c.gtCmd, err);
    QoTAnimCycleData rec{};
    rec.time = c.t;
    err = 0;
    Send(p, "AnimCycle", reinterpret_cast<QoWord>(&rec), err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Markers(veh), c.markers);
    EXPECT_EQ(QoVeGfxOf(veh)->gtOn, c.gtOn);
  }
}

}  // namespace
