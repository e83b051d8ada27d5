// The access tree with the whole Access class (file block, recomputation, graphics) and the
// extension's full tables; the test satellites also answer the graphics and time messages
// the access sends its ends.
#pragma once
#include <map>

#include "AccessTestTree.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "objects/access/QoIvAccFile.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvGfx.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/access/QoIvOnePoint.h"
#include "objects/scenario/QoScen.h"
#include "support/PyxTestClasses.h"

namespace ivtest {

// Extends the access tree so that Access also answers its file, animation and graphics messages,
// while the scenario, satellites, sensors and application answer further messages from canned
// data. A test fills the shared E() record, and W() for positions; the handlers look answers up
// there, mostly by object name, and log the graphics messages in calls. SetUp resets E() and the
// graphics state before the base class builds the tree, and the base calls MoreMethods during that
// build to add the tables. Answers must therefore be set after SetUp.
struct EndAnswers {
  std::map<std::string, int32_t> color;         // by object name
  std::map<std::string, double> lineWidth;      // names that answer GetLineWidth
  std::map<std::string, QoTUtInterval> period;  // names that answer TimePeriod
  std::map<std::string, double> step;           // names that answer StepSize
  std::vector<std::string> calls;               // "<message> <name>"
  bool positions = true;                        // ECFPosition answered
  int32_t flags[28] = {};                       // the scenario's display flags
  int32_t parentSeg = 0;
  int32_t scheduling = 0;  // sensors' Scheduling answer
  std::string basePath = "/Application/PYX";
};
inline EndAnswers& E() {
  static EndAnswers e;
  return e;
}

// The name is copied into a string; a null name becomes "", so lookups then use the empty key.
inline std::string NameOf(const char* path) {
  QoErr e = 0;
  const char* n = QoUtGetInstName(path, e);
  return n ? n : "";
}
inline QoWord EndColor(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // operator[] adds a zero entry for a name not yet set, so such an object answers 0 without an
  // error.
  return E().color[NameOf(path)];
}
inline QoWord EndWidth(const char* path, QoWord, QoWord, QoErr& err) {
  auto it = E().lineWidth.find(NameOf(path));
  // A name without a width answers as if it had no GetLineWidth method; EndPeriod and EndStep
  // instead answer 0 with no error.
  if (it == E().lineWidth.end()) return err = QO_ERR_NO_HANDLER, 0;
  err = 0;
  // Lends the address of the map's own value, valid until that entry is erased or E() is
  // reassigned.
  return reinterpret_cast<QoWord>(&it->second);
}
inline QoWord EndPeriod(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto it = E().period.find(NameOf(path));
  if (it == E().period.end()) return 0;
  // The answer is a new block holding a copy, so freeing it leaves the table in E() intact.
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  *iv = it->second;
  return reinterpret_cast<QoWord>(iv);
}
inline QoWord EndStep(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto it = E().step.find(NameOf(path));
  if (it == E().step.end()) return 0;
  auto* d = QoMMemNew<double>(err);
  *d = it->second;
  return reinterpret_cast<QoWord>(d);
}
inline QoWord Record(const char* msg, const char* path) {
  // InviewGfx sent to a satellite named a adds "InviewGfx a"; entries stay in sending order.
  E().calls.push_back(std::string(msg) + " " + NameOf(path));
  return 0;
}
inline QoWord EndInview(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Makes a graphics call besides the log entry, so the satellite's turn also shows among the
  // drawing calls.
  QoGxAddMarker(0, 0, 1);
  return Record("InviewGfx", path);
}
inline QoWord EndAnimFrom(const char* path, QoWord, QoWord, QoErr& err) {
  return err = 0, Record("InviewAnimGfxFrom", path);
}
inline QoWord EndAnimTo(const char* path, QoWord, QoWord, QoErr& err) {
  return err = 0, Record("InviewAnimGfxTo", path);
}
inline QoWord EndAnimate(const char* path, QoWord, QoWord, QoErr& err) {
  return err = 0, Record("InviewAnimateGfx", path);
}
// The satellites' body-fixed position: the first sample of the table.
inline QoWord EndPosition(const char*, QoWord, QoWord, QoErr& err) {
  if (!E().positions || W().sat.pos.empty()) return err = QO_ERR_NO_HANDLER, 0;
  err = 0;
  // Points at the first three doubles of the shared table, whichever satellite is asked; replacing
  // or growing the vector ends its validity.
  return reinterpret_cast<QoWord>(W().sat.pos.data());
}
inline QoWord ScFlags(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Lends the array itself, so a flag changed by the test is seen through pointers already handed
  // out.
  return reinterpret_cast<QoWord>(E().flags);
}
inline QoWord ScParentSeg(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return E().parentSeg;
}
inline QoWord ScUpdateGfx(const char*, QoWord, QoWord arg, QoErr& err) { return err = 0, arg; }
inline QoWord AppBasePath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(E().basePath, err));
}
inline QoWord SnScheduling(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return E().scheduling;
}

class AccObjTree : public AccessTree {
 protected:
  void SetUp() override {
    E() = EndAnswers{};
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxDeviceInit(7);
    QoGxRecordInstall();
    QoGxRecordClear();
    AccessTree::SetUp();
  }
  void TearDown() override {
    AccessTree::TearDown();
    QoIvObjConstrReset();
    QoErr e;
    QoGxDeviceFree(e);
    QoGxRecordClear();
  }
  const QoTMethod* PlainExt(int32_t* n) override { return QoIvObjConstrMethods(n); }
  const QoTMethod* EquipmentExt(int32_t* n) override { return QoIvObjConstrEquipmentMethods(n); }
  void MoreMethods() override {
    QoErr err = 0;
    pyxtest::AddClassTables("Access", {QoIvAccFileMethods, QoIvAnimMethods, QoIvGfxMethods}, err);
    ASSERT_EQ(err, 0u);
    pyxtest::AddClassTables("Scenario", {QoIvRemoveAllAccessMethods}, err);
    ASSERT_EQ(err, 0u);
    int32_t n = 0;
    const QoTMethod* m = QoIvRemoveAllAccessMethods(&n);
    for (const char* cls : {"Facility", "Satellite", "Sensor"})
      QoUtAddExtMethods(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef(cls)}, "AccessConstraints", m, n,
                        err);
    static const QoTMethod scen[] = {{"AllAccess", QoIvAllAccess, 0},
                                     {"GetDspFlgs", ScFlags, 0},
                                     {"ParentSeg", ScParentSeg, 0},
                                     {"UpdateGfx", ScUpdateGfx, 0}};
    QoUtAddClassMethods("Scenario", scen, 4, err);
    static const QoTMethod sat[] = {{"Color", EndColor, 0},
                                    {"GetLineWidth", EndWidth, 0},
                                    {"TimePeriod", EndPeriod, 0},
                                    {"StepSize", EndStep, 0},
                                    {"InviewGfx", EndInview, 0},
                                    {"InviewAnimGfxFrom", EndAnimFrom, 0},
                                    {"InviewAnimGfxTo", EndAnimTo, 0},
                                    {"InviewAnimateGfx", EndAnimate, 0},
                                    {"ECFPosition", EndPosition, 0}};
    QoUtAddClassMethods("Satellite", sat, sizeof sat / sizeof sat[0], err);
    static const QoTMethod app[] = {{"BasePath", AppBasePath, 0}};
    QoUtAddClassMethods("Application", app, 1, err);
    static const QoTMethod sn[] = {{"Scheduling", SnScheduling, 0}};
    QoUtAddClassMethods("Sensor", sn, 1, err);
    ASSERT_EQ(err, 0u);
  }
  // Every test satellite on one straight line over a scenario of 1000 s.
  static void LineWorld() {
    const double p0[3] = {7.0e6, 0, 0}, v[3] = {0, 7000, 0};
    W().sat = Line(p0, v, 0, 1000, 10);
    W().interval = {0, 1000, 0, nullptr};
  }
  static std::string Sat(const char* name) { return Make(kSatSlot, name); }
  static std::string AccessPath(const QoTIvAccess* r) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(r), e);
    std::string s = p ? p : "";
    QoMMemFree(p, e);
    return s;
  }
  static int32_t AccessCount() {
    QoErr e = 0;
    int32_t n = 0;
    char** names = QoUtGetInstNames(kAccSlot, &n, e);
    if (names) QoUtFreeNames(names, n);
    return n;
  }
  static QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
    err = 0;
    return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
  }
};

}  // namespace ivtest
