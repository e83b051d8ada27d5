// A started program with scenario sc and a satellite "prim" on one day of SGP4 ephemeris
// (the shipped catalogue's 28057), whose close-approach pages the tests open through the
// page messages, as the framework sends them, and whose information boxes they collect.
#pragma once
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../CatalogWorld.h"
#include "addons/catalog/QoCaCloseApp.h"
#include "addons/catalog/pages/QoUiClsApp.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "pages/QoUiPageFramework.h"

namespace caui {

inline std::vector<std::vector<std::string>>& Boxes() {
  static std::vector<std::vector<std::string>> b;
  return b;
}
inline void TakeBox(const std::vector<std::string>& lines) { Boxes().push_back(lines); }

class ClsAppPages : public cattest::World {
 protected:
  std::string sat;
  QoTVehicle* veh = nullptr;
  double t0 = 0, t1 = 0;  // the satellite's time period: a day from its element-set epoch

  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
    if (HasFatalFailure()) return;
    Boxes().clear();
    QoUiCaSetInfo(TakeBox);
    sat = MakeVehicle("Satellite", "prim");
    veh = reinterpret_cast<QoTVehicle*>(Data(sat));
    Propagate(sat, 28057);
  }
  void TearDown() override {
    QoUiCaSetInfo(nullptr);
    World::TearDown();
  }
  static QoWord Data(const std::string& path) {
    QoErr e = 0;
    return QoUtGetInstData(path.c_str(), e);
  }
  static std::string MakeVehicle(const char* cls, const char* name) {
    QoErr err = 0;
    QoUtCreateInst((std::string(cattest::kSc) + "/" + cls).c_str(), name, err);
    EXPECT_EQ(err, 0u) << cls;
    return std::string(cattest::kSc) + "/" + cls + "/" + name;
  }
  // One day of SGP4 ephemeris from the shipped catalogue's element set of that number.
  void Propagate(const std::string& path, int32_t number) {
    ASSERT_NO_FATAL_FAILURE(PropagateOneDay(path, number));
    auto* v = reinterpret_cast<QoTVehicle*>(Data(path));
    ASSERT_GT(v->path.ephem.count, 1);
    t0 = v->path.ephem.times[0];
    t1 = v->path.ephem.times[v->path.ephem.count - 1];
  }
  // The path's propagator as the pages see it, its ephemeris kept.
  static void Relabel(QoTVehicle* v, QoVePathKind kind, const char* name) {
    QoErr err = 0;
    QoVePathSetProp(&v->path, kind, name, nullptr, 0, err);
    ASSERT_EQ(err, 0u);
  }
  static QoTCaSettings* Settings(const std::string& path) { return QoCaSettingsOf(path.c_str()); }

  // UiInit<page> on the object, as the framework sends it; the record it keeps.
  static QoTUiPageRec* Open(const std::string& page, const std::string& path, QoWord argument = 0) {
    return pagekit::OpenPage(path, "UiInit" + page, argument);
  }
  static void Close(const std::string& page, const std::string& path, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, ("UiFree" + page).c_str(), reinterpret_cast<QoWord>(rec), e);
    EXPECT_EQ(e, 0u) << page;
  }
  template <class B>
  static B* Blk(QoTUiPageRec* rec) {
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  static bool Shown(const std::string& line) {
    for (const auto& box : Boxes())
      for (const std::string& l : box)
        if (l == line) return true;
    return false;
  }
};

}  // namespace caui
