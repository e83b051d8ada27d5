// The data-provider registry on the Application's Registry extension, the PreGetSvc hook
// and the Group extension's block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "support/PyxTestTree.h"

namespace {

// Checks the class extensions that hold data providers and group names, and the hook by which a
// class prepares a service request. SetUp attaches the Registry extension to Application and Group
// to Satellite, then makes one object of each. Most calls go through ExecFirst by method name,
// with pointers carried in a QoWord both ways. The hook leaves its trace in Log, which SetUp
// clears for each test.
constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSat = "/Application/PYX/Satellite/sat";

// A static inside a function lets the hook, a plain function with no access to the fixture, write
// to the same log the tests read.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Serves as NEW for both classes. The address of a static word gives a nonzero result with nothing
// to free, so UNLOAD can simply be Zero.
QoWord Data(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t word;
  return reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// The argument is the request itself, so what the hook writes into it is visible to the caller
// through the list afterwards.
QoWord PreGetSvcRic(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTRpSvcRequest*>(arg);
  r->instances = 3;
  Log().push_back(std::string("PreGetSvc ") + r->service);
  return 0;
}

class RegistryTest : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    QoErr err;
    Log().clear();
    QoUtObjectInit(err);
    // The method tables are static so that they outlive SetUp, whether or not the class definition
    // keeps a pointer to them.
    static const QoTMethod app[] = {{"NEW", Data, 0}, {"UNLOAD", Zero, 0}};
    QoTHandle def = QoUtDefineClass("Application", app, 2, err);
    int32_t n;
    const QoTMethod* m = QoRpRegistryMethods(&n);
    QoUtAddClassExt(def, "Registry", m, n, err);
    static const QoTMethod sat[] = {
        {"NEW", Data, 0}, {"UNLOAD", Zero, 0}, {"PreGetSvcRic", PreGetSvcRic, 0}};
    QoTHandle satDef = QoUtDefineClass("Satellite", sat, 3, err);
    m = QoRpGroupMethods(&n);
    QoUtAddClassExt(satDef, "Group", m, n, err);
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Application"}, {"Satellite"}});
    // The application has to be made first, because the satellite's path lies below it.
    Make("/Application", "PYX");
    Make("/Application/PYX/Satellite", "sat");
  }
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
  }
  static QoTList* Providers(const char* cls) {
    QoErr err;
    // The call starts at the satellite, whose class has no Registry extension. QO_UPLOCAL lets the
    // search climb to the application, which answers.
    return reinterpret_cast<QoTList*>(
        ExecFirst(kSat, QO_UPLOCAL, "ClassDataRegistry", reinterpret_cast<QoWord>(cls), err));
  }
};

TEST_F(RegistryTest, ClassesAndProvidersAreKeptInByteOrderAndTheFirstNameWins) {
  QoErr err;
  EXPECT_NE(QoRpDataRegAddService("Facility", "Cartesian Position", "CartPos", 17, err), 0);
  QoRpDataRegAddService("Facility", "Access Data", "X", 4, err);
  QoRpDataRegAddService("Facility", "AER Data", "Y", 2, err);
  QoRpDataRegAddService("Access", "AER Data", "InviewAER", 2, err);
  // The display name is already taken in Facility, so this call changes nothing: the count stays
  // 3, and the service stays CartPos with flags 17.
  QoRpDataRegAddService("Facility", "Cartesian Position", "Other", 1, err);
  auto* reg = reinterpret_cast<QoTList*>(ExecFirst(kApp, QO_LOCAL, "AppDataRegistry", 0, err));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(QoUtListNumEntries(reg, err), 2);
  // Access was added after Facility yet comes first, and entries count from 1.
  EXPECT_STREQ(static_cast<QoTRpDataClass*>(QoUtListGetNthEntry(1, reg, err))->name, "Access");
  QoTList* fac = Providers("Facility");
  ASSERT_NE(fac, nullptr);
  ASSERT_EQ(QoUtListNumEntries(fac, err), 3);
  auto* first = static_cast<QoTRpDataProvider*>(QoUtListGetNthEntry(1, fac, err));
  // Upper case sorts before lower case in bytes: the second letter E (0x45) comes before c (0x63).
  EXPECT_STREQ(first->displayName, "AER Data");  // before "Access Data" in byte order
  auto* cart = static_cast<QoTRpDataProvider*>(QoUtListGetNthEntry(3, fac, err));
  EXPECT_STREQ(cart->service, "CartPos");
  EXPECT_EQ(cart->flags, 17u);
  EXPECT_EQ(Providers("Star"), nullptr);
}

TEST_F(RegistryTest, PreGetServicesAsksEachNamedServiceAndSkipsTheUnnamed) {
  QoErr err;
  QoTList* list = QoUtListCreate(QoRpSvcRequestFree, QoRpSvcRequestCompare, QO_LIST_APPEND, err);
  // The cast gives the braced list a single element type; a bare nullptr beside string literals
  // would not compile.
  for (const char* name : {static_cast<const char*>(nullptr), "Ric", "CartPos"}) {
    auto* r = QoMMemNew<QoTRpSvcRequest>(err);
    if (name) {
      r->service = static_cast<char*>(QoMMemAlloc(std::strlen(name) + 1, 1, err));
      std::strcpy(r->service, name);
    }
    r->elements = QoUtListCreate(QoRpSvcElemFree, QoRpSvcElemCompare, QO_LIST_APPEND, err);
    QoUtListAddEntry(r, list, err);
  }
  QoRpDataPreGetServices(kSat, list, err);
  EXPECT_EQ(err, 0u);
  // The method name is PreGetSvc followed by the service. The satellite has one for Ric only;
  // CartPos is passed over without an error, and so is the request with no name.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0], "PreGetSvc Ric");
  EXPECT_EQ(static_cast<QoTRpSvcRequest*>(QoUtListGetNthEntry(2, list, err))->instances, 3);
  QoUtListDelete(list, err);
}

TEST_F(RegistryTest, GroupNamesLoadInByteOrderWithDuplicatesAndSaveBack) {
  pyxtest::TempFolder tmp;
  // Names are separated by any white space, not by lines, and reading stops at END Group, so
  // "ignored" is never taken in.
  const std::string file = tmp.write("g.txt", "alpha Beta\n alpha\n    END Group\nignored\n");
  FILE* f = std::fopen(file.c_str(), "r");
  QoTDbExtLoadRequest req{kSat, tmp.path().c_str(), f, 0};
  QoErr err;
  ExecFirst(kSat, QO_LOCAL, "LoadGroupExt", reinterpret_cast<QoWord>(&req), err);
  std::fclose(f);
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&buf, &size);
  QoTDbExtSaveRequest save{kSat, tmp.path().c_str(), out, 0, 0};
  ExecFirst(kSat, QO_LOCAL, "SaveGroupExt", reinterpret_cast<QoWord>(&save), err);
  // The buffer and its size are sure to be current only after a flush or close, so the stream is
  // closed before they are read. The buffer comes from the C library and goes back through free,
  // not QoMMemFree.
  std::fclose(out);
  EXPECT_EQ(std::string(buf, size), "        Beta\n        alpha\n        alpha\n");
  std::free(buf);
  auto* name = reinterpret_cast<char*>(
      ExecFirst(kSat, QO_LOCAL, "FindGroup", reinterpret_cast<QoWord>("Beta"), err));
  ASSERT_NE(name, nullptr);
  // The answer is the name of the object that holds the group, not the group's name, and the
  // caller frees it.
  EXPECT_STREQ(name, "sat");
  QoMMemFree(name, err);
  EXPECT_EQ(ExecFirst(kSat, QO_LOCAL, "FindGroup", reinterpret_cast<QoWord>("ignored"), err), 0);
  ExecFirst(kSat, QO_LOCAL, "RemoveGroup", reinterpret_cast<QoWord>("alpha"), err);
  // Removing a name that is not there leaves the remaining alpha in place.
  ExecFirst(kSat, QO_LOCAL, "RemoveGroup", reinterpret_cast<QoWord>("gamma"), err);
  name = reinterpret_cast<char*>(
      ExecFirst(kSat, QO_LOCAL, "FindGroup", reinterpret_cast<QoWord>("alpha"), err));
  EXPECT_NE(name, nullptr);  // one of the two entries is left
  QoMMemFree(name, err);
}

// Names that the block could not carry back are refused; storable ones still go in.
TEST_F(RegistryTest, AddGroupRefusesNamesTheBlockCannotCarry) {
  struct Case {
    const char* name;
    bool kept;
  };
  // The block is read word by word up to END, in whatever case, so a group called "end" would
  // close it early, a space or tab would split a name in two, and an empty name would vanish.
  // "Ending" only begins with those letters and is kept.
  const Case cases[] = {{"End", false},       {"END", false},       {"end", false},
                        {"two words", false}, {"tab\there", false}, {"", false},
                        {"Ending", true},     {"Blue_Team", true}};
  for (const Case& c : cases) {
    // A new recorder for each case starts the count at zero, so exactly one error belongs to each
    // refused name.
    QoUtErrorRecorder posts;
    QoErr err = 0;
    QoWord r = ExecFirst(kSat, QO_LOCAL, "AddGroup", reinterpret_cast<QoWord>(c.name), err);
    EXPECT_EQ(r != 0, c.kept) << c.name;
    EXPECT_EQ(err, c.kept ? 0u : 10000u) << c.name;
    EXPECT_EQ(posts.errors(), c.kept ? 0 : 1) << c.name;
  }
  // What was kept saves and reloads as the same names.
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&buf, &size);
  QoErr err;
  QoTDbExtSaveRequest save{kSat, "", out, 0, 0};
  ExecFirst(kSat, QO_LOCAL, "SaveGroupExt", reinterpret_cast<QoWord>(&save), err);
  // SaveGroupExt writes only the names, so the closing line the loader stops at is added here.
  std::fprintf(out, "    END Group\n");
  std::fclose(out);
  const std::string saved(buf, size);
  std::free(buf);
  EXPECT_EQ(saved, "        Blue_Team\n        Ending\n    END Group\n");
  // The names are cleared first, so those found below can only have come from the reload.
  ExecFirst(kSat, QO_LOCAL, "EmptyGroup", 0, err);
  // The cast is needed because fmemopen takes a non-const buffer; mode "r" does not write to it.
  // The string has to live until the stream is closed.
  FILE* in = ::fmemopen(const_cast<char*>(saved.data()), saved.size(), "r");
  QoTDbExtLoadRequest req{kSat, "", in, 0};
  ExecFirst(kSat, QO_LOCAL, "LoadGroupExt", reinterpret_cast<QoWord>(&req), err);
  std::fclose(in);
  for (const char* name : {"Blue_Team", "Ending"}) {
    auto* found = reinterpret_cast<char*>(
        ExecFirst(kSat, QO_LOCAL, "FindGroup", reinterpret_cast<QoWord>(name), err));
    EXPECT_NE(found, nullptr) << name;
    QoMMemFree(found, err);
  }
}

}  // namespace
