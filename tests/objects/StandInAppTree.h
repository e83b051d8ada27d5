// What the scenario and vehicle test trees share: a stand-in Application that answers the
// database folder, the epoch and the units, the WGS84 Earth with the program's units, and the
// services reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnitsCatalog.h"

namespace objtest {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kEpoch = "1 Jul 2007 12:00:00.000";

// The one record of a type the stand-ins answer, and the log of the messages they were sent.
template <class T>
T& The() {
  static T t;
  return t;
}
inline std::vector<std::string>& Log() { return The<std::vector<std::string>>(); }

inline QoWord Text(const std::string& s) { return reinterpret_cast<QoWord>(s.c_str()); }

// What every stand-in Application answers; a tree's record adds what its own objects ask.
struct StandInApp {
  std::string database;
  std::string epoch = kEpoch;
  QoTUnitsRec units{};
};

// The stand-in's handlers, on the record `Record()` answers.
template <class App, App& (*Record)()>
struct StandInHandlers {
  static QoWord New(const char*, QoWord, QoWord, QoErr& err) {
    err = 0;
    return reinterpret_cast<QoWord>(&Record());
  }
  static QoWord Unload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
  static QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
    err = 0;
    return Text(Record().database);
  }
  static QoWord Epoch(const char*, QoWord, QoWord, QoErr& err) {
    err = 0;
    return Text(Record().epoch);
  }
  static QoWord Units(const char*, QoWord, QoWord, QoErr& err) {
    err = 0;
    return reinterpret_cast<QoWord>(&Record().units);
  }
  // The methods every stand-in answers, then `more`.
  static std::vector<QoTMethod> Methods(std::initializer_list<QoTMethod> more) {
    std::vector<QoTMethod> m{{"NEW", New, 0},           {"UNLOAD", Unload, 0},
                             {"Database", Database, 0}, {"Msgp4DB", Database, 0},
                             {"Epoch", Epoch, 0},       {"Units", Units, 0}};
    m.insert(m.end(), more);
    return m;
  }
};

class StandInAppTree : public pyxtest::PostsTest {
 protected:
  // Before the classes are defined: the record's database is the test's folder and its units
  // the program's, the services are new (`reset`, the tree's own) and the Earth is made.
  void StartWorld(StandInApp& app, void (*reset)()) {
    QoErr err;
    app.database = tmp_.path();
    QoDbUnitsCopy(&app.units, nullptr, err);
    reset();
    QoPyxInitUnits(err);
    QoUtDateSetLocalZone("Z", 0, err);
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
  }
  // Once the tree is gone: the services, the bodies and the record's units.
  static void EndWorld(StandInApp& app, void (*reset)()) {
    QoErr err;
    reset();
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsEarthValuesResetForTest();
    QoDbUnitsRecFree(&app.units, err);
  }
  static void ResetServices() {
    QoErr e;
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
    QoScResetForTest();
    QoScFileResetForTest();
    QoScAnimResetForTest();
    QoUtPctCmpltResetForTest();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    QoDbSubObjResetForTest();
  }
  // LOAD and SAVE of the object at `path` from and into `dir`, as the scenario sends them.
  static QoErr LoadFrom(const std::string& path, const std::string& dir) {
    QoErr err = 0;
    QoTLoadRequest req{path.c_str(), dir.c_str(), 0, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  static QoErr SaveInto(const std::string& path, const std::string& dir, QoWord shortSave = 0) {
    QoErr err = 0;
    QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, shortSave, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }

  pyxtest::TempFolder tmp_;
};

}  // namespace objtest
