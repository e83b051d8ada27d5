// An application with a Satellite and a Facility, each with a Report extension and a
// test provider "CartPos" (groups Fixed and J2000; elements Time, x, y, z), for the style
// record, style file and style library tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../platform/TempFolder.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace rpttest {

// The paths follow the objects SetUp makes: class name, then instance name, at each level. A
// change in the Make calls needs the same change here.
constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSat = "/Application/PYX/Satellite/sat";
constexpr const char* kFac = "/Application/PYX/Facility/fac";

// The folders the application answers with.
struct Folders {
  std::string home, user, database;
};
// One set of folders for the process, assigned anew by SetUp. Home, PyxDir and Database answer
// pointers into these strings, so an answer holds only until the strings are next assigned.
inline Folders& AppFolders() {
  static Folders f;
  return f;
}
// Grows by one with each describe request CartPos answers, so a test can tell a repeated question
// from a remembered answer. SetUp puts it back to 0.
inline int& DescribeCalls() {
  static int n;
  return n;
}

// The Application's record is this one static word, which is why its UNLOAD can be Zero: there is
// nothing to release.
inline QoWord Data(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t word;
  return reinterpret_cast<QoWord>(&word);
}
// Answers the record the method was called on. Registered as TestStyleRecord in the Report
// extension, it gives StyleOf that extension's record and not the object's own.
inline QoWord Self(const char*, QoWord data, QoWord, QoErr& err) { return err = 0, data; }
inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// Each object its own record, so that its path is found from it.
inline constexpr auto ObjNew = pyxtest::RecordNew<int32_t>;
inline constexpr auto ObjUnload = pyxtest::RecordUnload;
inline QoWord Home(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(AppFolders().home.c_str());
}
inline QoWord PyxDir(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(AppFolders().user.c_str());
}
inline QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(AppFolders().database.c_str());
}

// Describe answers of the test provider; data requests get no answer.
inline QoWord CartPos(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTRpDataRequest*>(arg);
  // A missing request and a data request both end here with 0 and no error, and neither is
  // counted.
  if (!req || req->wantData != 0) return 0;
  ++DescribeCalls();
  // The result and its lists are made anew for each call, so the caller gets a description it
  // shares with nobody. The two groups travel in head, the four elements in list.
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  auto* groups = QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, err);
  QoUtListAddEntry(QoRpDataGroupNew("Fixed", err), groups, err);
  QoUtListAddEntry(QoRpDataGroupNew("J2000", err), groups, err);
  a->head = reinterpret_cast<QoWord>(groups);
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, err);
  QoUtListAddEntry(QoRpDataElemNew("Time", 1, nullptr, 0, 2, 0, err), a->list, err);
  for (const char* n : {"x", "y", "z"})
    QoUtListAddEntry(QoRpDataElemNew(n, 0, nullptr, 0, 0, 7, err), a->list, err);
  return reinterpret_cast<QoWord>(a);
}

class StyleWorld : public pyxtest::ObjectTest {
 protected:
  // Process-wide tables are cleared before anything is built, since an earlier test may have
  // filled them. Then come units, epoch and folders, then classes, and last the objects and their
  // services.
  void SetUp() override {
    pyxtest::CapturePosts();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoUtDateResetForTest();
    QoRptLibResetForTest();
    DescribeCalls() = 0;
    QoErr err;
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    QoTUtDate epoch{2004, 5, 0, 12, 0, 0, nullptr, 0};
    QoUtDateSetEpoch(&epoch, err);
    // Only the names are composed here; SetUp itself creates none of the three folders.
    AppFolders() = {tmp.path() + "/install", tmp.path() + "/user", tmp.path() + "/db"};
    QoUtObjectInit(err);
    // The entry count is passed by hand to QoUtDefineClass and QoUtAddClassExt, so a method added
    // to one of these tables needs its count raised too.
    static const QoTMethod app[] = {{"NEW", Data, 0},
                                    {"UNLOAD", Zero, 0},
                                    {"Home", Home, 0},
                                    {"PyxDir", PyxDir, 0},
                                    {"Database", Database, 0}};
    QoTHandle def = QoUtDefineClass("Application", app, 5, err);
    int32_t n;
    const QoTMethod* m = QoRpRegistryMethods(&n);
    QoUtAddClassExt(def, "Registry", m, n, err);
    static const QoTMethod report[] = {{"NEW", QoRptStyleNEW, 0},
                                       {"SaveRptStyle", SaveRptStyle, 0},
                                       {"LoadRptStyle", LoadRptStyle, 0},
                                       {"UNLOAD", QoRptStyleUNLOAD, 0},
                                       {"TestStyleRecord", Self, 0}};
    static const QoTMethod obj[] = {
        {"NEW", ObjNew, 0}, {"UNLOAD", ObjUnload, 0}, {"CartPos", CartPos, 0}};
    // Both classes get the same tables, so Satellite and Facility differ in name and path but
    // offer the same provider and the same style handlers.
    for (const char* cls : {"Satellite", "Facility"}) {
      QoTHandle d = QoUtDefineClass(cls, obj, 3, err);
      QoUtAddClassExt(d, "Report", report, 5, err);
    }
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Application"}, {"Satellite", "Facility"}});
    // PYX comes first because the other two are made below it.
    Make("/Application", "PYX");
    Make("/Application/PYX/Satellite", "sat");
    Make("/Application/PYX/Facility", "fac");
    // The service has a readable name, "Cartesian Position", apart from the method that answers
    // it, "CartPos".
    QoRpDataRegAddService("Satellite", "Cartesian Position", "CartPos", 2, err);
    QoRpDataRegAddService("Facility", "Cartesian Position", "CartPos", 2, err);
  }
  // The objects, which SetUp made last, go first; the tables they were built on are reset after
  // them.
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    QoRptLibResetForTest();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoUtDateResetForTest();
    QoUtErrorResetForTest();
  }
  // The object's Report extension record.
  static QoTRptStyle* StyleOf(const char* path) {
    QoErr err;
    return reinterpret_cast<QoTRptStyle*>(ExecFirst(path, QO_LOCAL, "TestStyleRecord", 0, err));
  }
  // The object's own instance record, as made by its class's NEW, in contrast to the extension
  // record StyleOf answers.
  static QoWord DataOf(const char* path) {
    QoErr err;
    return QoUtGetInstData(path, err);
  }
  // GoogleTest makes a new fixture for each test, so no test sees the files another one wrote.
  pyxtest::TempFolder tmp;
};

}  // namespace rpttest
