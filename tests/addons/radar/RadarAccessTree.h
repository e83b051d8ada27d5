// The access test tree with radars: Radar objects under the facilities and satellites, the
// radar constraints in the catalogue, the RCS extension and the target answers.
#pragma once
#include "../../objects/AccessTestTree.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrCnst.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrRcs.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvLists.h"
#include "objects/antenna/QoAntenna.h"
#include "remote/QoRmtConstraint.h"

namespace rdrtest {

using namespace ivtest;

// A static inside an inline function is one vector for the whole program. It outlives each test,
// so MoreMethods empties it for the next one.
inline std::vector<int32_t>& Notices() {
  static std::vector<int32_t> n;
  return n;
}
// The satellites and facilities record the notices they get as referrers.
inline QoWord RecordNotice(const char*, QoWord, QoWord arg, QoErr& err) {
  // Reports success whatever arrives, so recording never disturbs the sender. A null argument is
  // ignored, and only the event number is kept, in order of arrival.
  err = 0;
  if (auto* rn = reinterpret_cast<const QoTRefNotify*>(arg)) Notices().push_back(rn->event);
  return 0;
}

// The evaluation record of a radar constraint between a radar and a target, prepared as the
// access prepares it, and cleaned up with it.
struct EvalArgs {
  // Zeroed first, so the fields the constructor does not set are 0.
  QoTIvEvalArgs a{};
  // The radar goes in as the own side and the target as the other side; the preparation takes them
  // in that order. The radar's record is borrowed and must outlive this one.
  EvalArgs(QoTRadar* r, const std::string& target) {
    QoErr e = 0;
    a.ownData = reinterpret_cast<QoWord>(r);
    a.otherData = QoUtGetInstData(target.c_str(), e);
    a.prepared = QoRdrCnstPrepare(a.ownData, a.otherData, e);
  }
  ~EvalArgs() {
    QoErr e;
    QoRdrCnstCleanup(a.prepared, e);
  }
  // A copy would share the prepared record, and both destructors would then clean it up.
  EvalArgs(const EvalArgs&) = delete;
  EvalArgs& operator=(const EvalArgs&) = delete;
};

class RadarTree : public AccessTree {
 protected:
  bool WithRadar() const override { return true; }
  // Defines the Radar class first, since every later call adds to it by name or by handle. The
  // facility, satellite and scenario classes must already exist by then.
  void MoreMethods() override {
    QoErr err = 0;
    QoAntennaRegisterBuiltinTypes(err);
    QoRfRegisterBuiltinRefractionModels(err);
    int32_t n = 0;
    const QoTMethod* m = QoRdrMethods(&n);
    QoTHandle rdr = QoUtDefineClass("Radar", m, n, err);
    // Each of these functions returns its table and sets n to the table's length, so m and n must
    // be taken together from the same call.
    for (auto fn : {QoRdrAccessMethods, QoRdrCnstMethods, QoAntennaRadarMethods}) {
      m = fn(&n);
      QoUtAddClassMethods("Radar", m, n, err);
    }
    m = QoRdrObjConstrMethods(&n);
    QoUtAddClassExt(rdr, "AccessConstraints", m, n, err);
    using TableFn = const QoTMethod* (*)(int32_t*);
    // Pairs a class with a table for it. A class may appear twice, as Satellite and Facility do,
    // because each call adds methods to those already there.
    const std::pair<const char*, TableFn> tables[] = {{"Satellite", QoRdrVehicleTargetMethods},
                                                      {"Satellite", QoRdrValidVehicleMethods},
                                                      {"Facility", QoRdrPlaceTargetMethods},
                                                      {"Facility", QoRdrValidPlaceMethods},
                                                      {"Scenario", QoRdrScenarioTargetMethods}};
    for (auto [cls, fn] : tables) {
      m = fn(&n);
      QoUtAddClassMethods(cls, m, n, err);
    }
    // Static, so the table is still there after this method returns.
    static const QoTMethod notice[] = {{"REFNOTIFY", RecordNotice, 0}};
    QoUtAddClassMethods("Satellite", notice, 1, err);
    m = QoRdrRcsMethods(&n);
    for (const char* c : {"Scenario", "Facility", "Satellite"})
      QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef(c)}, "RCS", m, n, err);
    ASSERT_EQ(err, 0u);
    // Drops what an earlier test left in the shared vector.
    Notices().clear();
  }
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    // Static because the callback handed to the catalogue captures nothing and can reach them only
    // that way. They are built anew for each test, after the base class has registered its types.
    static QoTList* mainList = nullptr;
    static QoTList* sarList = nullptr;
    mainList = Classes({"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle",
                        "Missile", "Aircraft", "Ship"});
    sarList = Classes({"Facility", "Target"});
    QoErr e = 0;
    QoRdrRegisterCatalogue([](char set) { return set == 'I' ? sarList : mainList; }, e);
    ASSERT_EQ(e, 0u);
    QoRdrRegisterConstraints(e);
    ASSERT_EQ(e, 0u);
  }
  // The base class is torn down first and the constraint, antenna and refraction tables are freed
  // last, so they still exist while it runs.
  void TearDown() override {
    AccessTree::TearDown();
    QoErr e;
    QoRdrFreeConstraints(e);
    QoAntennaFreeTypes(e);
    QoRfFreeRefractionModels(e);
  }

  static QoTRadar* R(const std::string& path) {
    QoErr e;
    return reinterpret_cast<QoTRadar*>(QoUtGetInstData(path.c_str(), e));
  }
  // A rectangular pattern wide enough to hold the whole sky in its main lobe.
  static void GiveAntenna(QoTRadar* r, double gain) {
    QoErr e;
    r->system->antenna = QoAntennaNew("RectangularPattern", nullptr, e);
    ASSERT_NE(r->system->antenna, nullptr);
    auto* d = static_cast<QoTAntRectData*>(r->system->antenna->data);
    d->mainLobeGain = gain;
    // Both angles are in radians: 4 pi is 720 degrees, the same width RadarWorld.h asks for by
    // command.
    d->azAngle = d->elAngle = 4 * kPi();
  }
  // Makes `rx` bistatic with the radar at `tx` as its transmitter.
  static void MakeBistatic(const std::string& rx, const std::string& tx) {
    // The monostatic flag and the transmitter's path are set before the resolving call, which
    // works from the record.
    QoTRadar* r = R(rx);
    r->system->monostatic = 0;
    r->system->bistaticXmtr = QoUtFileNewText(tx.c_str());
    QoErr e;
    QoRdrResolveTransmitter(rx.c_str(), r, e);
  }
  // Copies the names, so the result stays valid after the list is deleted. A null list gives an
  // empty vector.
  static std::vector<std::string> Names(const QoTList* l) {
    std::vector<std::string> out;
    for (int32_t i = 0; l && i < l->count; ++i)
      out.emplace_back(static_cast<const QoTIvObjConstraint*>(l->entries[i])->name);
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const char* n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  }
  // The answer is deleted here once its names are copied, whereas Listed leaves its list alone.
  static std::vector<std::string> Available(const std::string& radar, const std::string& other) {
    QoErr e;
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(radar.c_str(), QO_LOCAL, "GetAvailConstraints",
                                                   reinterpret_cast<QoWord>(other.c_str()), e));
    std::vector<std::string> out = Names(l);
    QoUtListDelete(l, e);
    return out;
  }
  static std::vector<std::string> Listed(const std::string& radar) {
    QoErr e;
    return Names(
        reinterpret_cast<QoTList*>(ExecFirst(radar.c_str(), QO_LOCAL, "Constraints", 0, e)));
  }
};

}  // namespace rdrtest
