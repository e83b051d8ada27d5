/*
 * Checks how add-on shared libraries are found along a search path, sorted by kind, named and
 * reloaded, and how the thin loader beneath them reports failures. An ExtModules case copies
 * fixture libraries into temporary folders, sets PYX_MODULES_PATH, calls QoPyxLoadExtModules and
 * then questions the Application object by message through Ask, Have and Name. What is logged on
 * the way lands in one static vector that Collect fills and HasMsg searches, so it has to be
 * cleared before a case relies on its contents.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/QoPyxExternal.h"
#include "app/QoUtDll.h"
#include "core/QoUtil.h"

namespace {

using apptest::fs::copy_file;
using apptest::fs::create_directories;

std::vector<std::string>& Msgs() {
  static std::vector<std::string> m;
  return m;
}
// Puts the severity digit directly in front of the text: severity 3 with "DLL Load ..." is stored
// as "3DLL Load ...". The blank in an expected "2 <path> Opened" is therefore part of the logged
// text itself.
int32_t Collect(int severity, int, int, QoErr, const char*, int, const char* text) {
  Msgs().push_back(std::to_string(severity) + text);
  return 0;
}
bool HasMsg(const std::string& m) {
  for (auto& x : Msgs())
    if (x == m) return true;
  return false;
}

class ExtModules : public apptest::AppWorld {
 protected:
  // The handler and the environment are in place before Start(), and Msgs() is emptied before it
  // too, so messages logged while the world starts stay in the list.
  void SetUp() override {
    AppWorld::SetUp();
    QoUtMsgResetForTest();
    QoUtMsgSetHandler(0, 0, Collect);
    Msgs().clear();
    unsetenv("PYX_MODULES_PATH");
    // The load trace starts empty; after a loading it holds one letter per library start-up, such
    // as "TAA".
    setenv("PYX_TEST_MODULE_LOADS", "", 1);
    Start();
  }
  void TearDown() override {
    unsetenv("PYX_MODULES_PATH");
    AppWorld::TearDown();
    QoUtMsgResetForTest();
  }
  void ExtraClasses() override {
    QoErr err;
    int32_t n = 0;
    const QoTMethod* t = QoPyxExtModuleMethods(&n);
    QoUtAddClassMethods("Application", t, n, err);
  }
  std::string Dir(const std::string& name) {
    std::string d = root + "/" + name;
    create_directories(d);
    return d;
  }
  // Starting err at 99 makes a call that leaves it untouched fail the check. "Not found" is thus a
  // result of 0 with err 0, not an error. Depending on the message, the word returned is a number
  // or a pointer.
  QoWord Ask(const char* msg, QoWord arg) {
    QoErr err = 99;
    QoWord r = ExecFirst(QO_APP_PATH, QO_LOCAL, msg, arg, err);
    EXPECT_EQ(err, 0u) << msg;
    return r;
  }
  // The answer is a pointer to the count, not the count. A null kind asks for modules of all kinds
  // together.
  int32_t Have(const int32_t* kind) {
    return *reinterpret_cast<int32_t*>(Ask("HaveExtModule", reinterpret_cast<QoWord>(kind)));
  }
  // Indexes count from 1. A null answer becomes "<null>", so it can be compared like a name
  // instead of being read as a string.
  std::string Name(int32_t index) {
    auto* t = reinterpret_cast<const char*>(Ask("GetExtModName", reinterpret_cast<QoWord>(&index)));
    return t ? t : "<null>";
  }
  // With RTLD_NOLOAD dlopen gives a handle only for a library that is already resident. That
  // handle adds a reference, which dlclose gives back so that the question does not itself keep
  // the library loaded.
  static bool StillLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
};

}  // namespace

TEST_F(ExtModules, FoundInTheModuleFoldersLoadedOnceAndNamed) {
  std::string one = Dir("one"), two = Dir("two");
  // The expected indexes follow the file names within a folder and then the folders in the path:
  // a_tle.so is 1, b_atmos.so is 2 and two/atmos2.so is 3.
  copy_file(PYX_TEST_TLE_MODULE, one + "/a_tle.so");
  copy_file(PYX_TEST_ATMOS_MODULE, one + "/b_atmos.so");
  copy_file(PYX_TEST_PLAIN_LIB, one + "/c_plain.so");
  apptest::WriteFile(one + "/d_garbage.so", "not a library");
  apptest::WriteFile(one + "/notes.txt", "x");
  copy_file(PYX_TEST_ATMOS_MODULE, two + "/atmos2.so");
  // The newline at the end of the path must not become part of the last folder's name; the third
  // module's path is checked without it below.
  setenv("PYX_MODULES_PATH", (one + ":" + two + "\n").c_str(), 1);

  QoPyxLoadExtModules();
  // every library ran its start-up code once, whatever kinds were tried
  EXPECT_STREQ(getenv("PYX_TEST_MODULE_LOADS"), "TAA");
  EXPECT_EQ(Have(nullptr), 3);
  int32_t kind = QO_EXTMOD_TLE;
  EXPECT_EQ(Have(&kind), 1);
  kind = QO_EXTMOD_ATMOS;
  EXPECT_EQ(Have(&kind), 2);
  EXPECT_EQ(Name(1), "TleOne");  // the first kind that matches wins
  EXPECT_EQ(Name(2), "Jacchia");
  EXPECT_EQ(Name(3), "Jacchia");
  // Index 0 is answered with a Jacchia module, while 4, one past the count, gives null.
  EXPECT_EQ(Name(0), "Jacchia");
  EXPECT_EQ(Name(4), "<null>");
  int32_t index = 1;
  EXPECT_EQ(*reinterpret_cast<int32_t*>(Ask("GetExtModType", reinterpret_cast<QoWord>(&index))), 1);
  index = 3;
  EXPECT_EQ(*reinterpret_cast<int32_t*>(Ask("GetExtModType", reinterpret_cast<QoWord>(&index))), 2);
  index = 9;
  EXPECT_EQ(Ask("GetExtModType", reinterpret_cast<QoWord>(&index)), 0);

  QoTList* list = App()->extModules;
  ASSERT_EQ(list->count, 3);
  auto* third = static_cast<QoTExtModule*>(list->entries[2]);
  EXPECT_EQ(third->index, 3);
  EXPECT_EQ(std::string(third->path), two + "/atmos2.so");
  EXPECT_STREQ(third->entryName, "AtmosDensityModelName");

  const std::string plain = one + "/c_plain.so";
  EXPECT_TRUE(HasMsg("3 Initialize function TLEInitialize not in " + plain + "."));
  EXPECT_TRUE(HasMsg("3 Initialize function AtmosDensityModelName not in " + plain + "."));
  EXPECT_TRUE(HasMsg("2 " + plain + " Opened"));
  EXPECT_TRUE(HasMsg("2 " + one + "/d_garbage.so could not be opened"));
  EXPECT_FALSE(HasMsg("2 " + one + "/notes.txt Opened"));
  // what is no module is not kept loaded
  EXPECT_FALSE(StillLoaded(plain));
  EXPECT_TRUE(StillLoaded(one + "/a_tle.so"));

  // the next loading empties the same list first
  QoPyxLoadExtModules();
  EXPECT_EQ(App()->extModules, list);
  EXPECT_EQ(list->count, 3);
  // Numbering starts again at 1 after a reload instead of going on with 4.
  EXPECT_EQ(static_cast<QoTExtModule*>(list->entries[0])->index, 1);
}

TEST_F(ExtModules, FunctionsComeFromTheModuleItselfAndLibrariesReload) {
  std::string one = Dir("mods");
  copy_file(PYX_TEST_TLE_MODULE, one + "/a_tle.so");
  copy_file(PYX_TEST_ATMOS_MODULE, one + "/b_atmos.so");
  setenv("PYX_MODULES_PATH", one.c_str(), 1);
  QoPyxLoadExtModules();
  ASSERT_EQ(Have(nullptr), 2);

  int32_t index = 2;
  using Fn = int (*)();
  auto f = reinterpret_cast<Fn>(Ask("ExtModFunction", reinterpret_cast<QoWord>(&index)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(), 202);  // not the TLE module's function of the same name
  index = 1;
  f = reinterpret_cast<Fn>(Ask("ExtModFunction", reinterpret_cast<QoWord>(&index)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(), 101);
  index = 5;
  EXPECT_EQ(Ask("ExtModFunction", reinterpret_cast<QoWord>(&index)), 0);

  // The answer is the module's 1-based index, which leaves 0 free to mean no match. The comparison
  // minds upper and lower case.
  EXPECT_EQ(Ask("ExtModuleFind", reinterpret_cast<QoWord>("Jacchia")), 2);
  EXPECT_EQ(Ask("ExtModuleFind", reinterpret_cast<QoWord>("jacchia")), 0);
  EXPECT_EQ(Ask("ExtModuleFind", reinterpret_cast<QoWord>("")), 0);
  EXPECT_EQ(Ask("ExtModuleFind", 0), 0);

  // an unloaded library is loaded again on demand, and only while its file is there
  auto* rec = static_cast<QoTExtModule*>(App()->extModules->entries[1]);
  // Freeing and clearing belong together: a field left set would still hold the handle of a closed
  // library, and the reload is expected for a record whose library is null.
  QoUtDllFree(rec->library);
  rec->library = nullptr;
  EXPECT_EQ(Name(2), "Jacchia");
  EXPECT_NE(rec->library, nullptr);
  QoUtDllFree(rec->library);
  rec->library = nullptr;
  index = 2;
  QoWord lib = Ask("GetExtModLib", reinterpret_cast<QoWord>(&index));
  EXPECT_NE(rec->library, nullptr);
  EXPECT_EQ(lib, reinterpret_cast<QoWord>(rec->library));
  QoUtDllFree(rec->library);
  rec->library = nullptr;
  std::filesystem::remove(one + "/b_atmos.so");
  EXPECT_EQ(Ask("ExtModuleFind", reinterpret_cast<QoWord>("Jacchia")), 0);
  EXPECT_EQ(Ask("GetExtModLib", reinterpret_cast<QoWord>(&index)), 0);
  EXPECT_EQ(Ask("ExtModFunction", reinterpret_cast<QoWord>(&index)), 0);
}

TEST_F(ExtModules, HomeModulesFolderAndEmptyFolders) {
  // without PYX_MODULES_PATH the Modules folder below the home folder is searched
  QoErr err;
  char* home = QoUtGetHomeDir(nullptr, err);
  ASSERT_NE(home, nullptr);
  std::string mods = std::string(home) + "/Modules";
  QoMMemFree(home, err);
  create_directories(mods);
  QoPyxLoadExtModules();
  ASSERT_NE(App()->extModules, nullptr);
  EXPECT_EQ(Have(nullptr), 0);
  copy_file(PYX_TEST_ATMOS_MODULE, mods + "/atmos.so");
  QoPyxLoadExtModules();
  EXPECT_EQ(Have(nullptr), 1);
  EXPECT_EQ(Name(1), "Jacchia");
  // a folder that does not exist, and empty pieces of the path list, are passed over
  setenv("PYX_MODULES_PATH", (":" + root + "/missing::" + root + "\r\n").c_str(), 1);
  // The count drops from 1 to 0 although atmos.so is still in the home Modules folder: once the
  // variable is set, that folder is not searched.
  QoPyxLoadExtModules();
  EXPECT_EQ(Have(nullptr), 0);
}

TEST(DllLoader, FailuresAreLoggedWithTheLoadersReason) {
  QoUtMsgResetForTest();
  QoUtMsgSetHandler(0, 0, Collect);
  Msgs().clear();
  EXPECT_EQ(QoUtDllLoad("/nonexistent/lib.so"), nullptr);
  ASSERT_EQ(Msgs().size(), 1u);
  // rfind with position 0 tests for a prefix. The rest is the dynamic loader's own wording, which
  // differs between systems.
  EXPECT_EQ(Msgs()[0].rfind("3DLL Load \"/nonexistent/lib.so\": ", 0), 0u) << Msgs()[0];
  EXPECT_GT(std::strlen(QoUtDllLastError()), 0u);
  EXPECT_LT(std::strlen(QoUtDllLastError()), 128u);
  // Compares addresses, not characters: both functions hand out the same buffer.
  EXPECT_EQ(QoUtDllLastError(), QoUtDllGetLastErrorText());
  void* lib = QoUtDllLoad(PYX_TEST_TLE_MODULE);
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(QoUtDllGetProc(lib, "TLEInitialize"), nullptr);
  EXPECT_EQ(QoUtDllGetProc(lib, "NoSuchFunction"), nullptr);
  EXPECT_EQ(QoUtDllFree(lib), 1);
  EXPECT_EQ(QoUtDllFree(nullptr), 0);
  QoUtMsgResetForTest();
}
