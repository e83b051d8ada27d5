#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDllManager.h"
#include "core/QoUtError.h"
#include "platform/PyxLibrary.h"

namespace fs = std::filesystem;

namespace {

int ResourceId(void* module) {
  auto fn = reinterpret_cast<int (*)()>(pyx::LibrarySymbol(module, "PyxTestResourceId"));
  return fn ? fn() : -1;
}

std::vector<std::string> g_errors;

int32_t Collect(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_ERROR) g_errors.push_back(text ? text : "");
  return 0;
}

class DllManager : public testing::Test {
 protected:
  void SetUp() override {
    QoUtMsgResetForTest();
    QoUtMsgSetHandler(0, 0, Collect);
    g_errors.clear();
  }
  void TearDown() override { QoUtMsgResetForTest(); }
  // A copy of the test library under the given name in the temporary folder.
  std::string Copy(const std::string& name) {
    std::string p = dir_ + "/" + name;
    fs::copy_file(PYX_TEST_RESOURCE_LIB, p);
    return p;
  }
  pyxtest::TempFolder tmp_;
  std::string dir_ = tmp_.path();
};

std::string Thrown(QoDllManager& m, const char* name) {
  try {
    m.GetInstance(name);
  } catch (const QoResourceError& e) {
    return e.GetMessage() ? e.GetMessage() : "(no text)";
  } catch (...) {
    return "(not a QoResourceError)";
  }
  return "(nothing thrown)";
}

}  // namespace

TEST(Exception, TextsAndCopies) {
  QoException none;
  EXPECT_EQ(none.GetMessage(), nullptr);
  const char* lit = "kept as given";
  QoException kept(lit);
  EXPECT_EQ(kept.GetMessage(), lit);

  // a copy owns its text: it survives the buffer the original pointed at
  std::string* buffer = new std::string("temporary text");
  QoException original(buffer->c_str());
  QoException copy(
      original);  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test
  QoException assigned;
  assigned = original;
  EXPECT_NE(copy.GetMessage(), original.GetMessage());
  delete buffer;
  EXPECT_STREQ(copy.GetMessage(), "temporary text");
  EXPECT_STREQ(assigned.GetMessage(), "temporary text");

  QoException& same = assigned;
  assigned = same;  // self-assignment keeps the text
  EXPECT_STREQ(assigned.GetMessage(), "temporary text");
  assigned = none;
  EXPECT_EQ(assigned.GetMessage(), nullptr);

  QoResourceError re("resource");
  QoResourceError reCopy(
      re);  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test
  EXPECT_STREQ(reCopy.GetMessage(), "resource");
  try {
    throw QoResourceError(re);
  } catch (const QoException& e) {  // the shell catches the base class
    EXPECT_STREQ(e.GetMessage(), "resource");
  }
}

TEST_F(DllManager, LoadsOnceAndHandsOutTheModule) {
  QoDllManager m;
  std::string lib = Copy("libPyxRes.so");
  void* a = m.GetInstance(lib.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ResourceId(a), 4005);
  EXPECT_EQ(m.GetInstance(lib.c_str()), a);
  EXPECT_EQ(m.NumLoaded(), 1);
}

TEST_F(DllManager, SpellingsOfOneFileLoadItOnce) {
  QoDllManager m;
  std::string lib = Copy("libPyxRes.so");
  void* a = m.GetInstance(lib.c_str());
  // letter case differs: found case-blind because the exact name is missing
  std::string lower = dir_ + "/libpyxres.so";
  EXPECT_EQ(m.GetInstance(lower.c_str()), a);
  // Windows-style separators and a detour through the folder
  std::string back = dir_ + "/./LIBPYXRES.SO";
  for (char& c : back)
    if (c == '/') c = '\\';
  EXPECT_EQ(m.GetInstance(back.c_str()), a);
  // a link to it is the same file as well
  fs::create_symlink(lib, dir_ + "/other.so");
  EXPECT_EQ(m.GetInstance((dir_ + "/other.so").c_str()), a);
  EXPECT_EQ(m.NumLoaded(), 1);
}

TEST_F(DllManager, NamesDifferingInCaseAreTwoFilesWhenBothExist) {
  QoDllManager m;
  std::string upper = Copy("Res.so");
  std::string lower = Copy("res.so");
  void* a = m.GetInstance(upper.c_str());
  void* b = m.GetInstance(lower.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(m.NumLoaded(), 2);
}

TEST_F(DllManager, BareNamesAreFoundOnTheLoaderPathOnly) {
  QoDllManager m;
  void* c = m.GetInstance("libc.so.6");
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(m.GetInstance("libc.so.6"), c);
  // a library planted in the current folder is not picked up by its bare name
  Copy("libPlanted.so");
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  std::string text = Thrown(m, "libPlanted.so");
  void* rel = nullptr;
  EXPECT_NO_THROW(rel = m.GetInstance("./libPlanted.so"));
  fs::current_path(old);
  EXPECT_EQ(text, "Unable to load resource file.");
  EXPECT_EQ(ResourceId(rel), 4005);
}

TEST_F(DllManager, FailureTexts) {
  QoDllManager m;
  EXPECT_EQ(Thrown(m, nullptr), "Resource filename is NULL.");
  EXPECT_EQ(Thrown(m, (dir_ + "/missing.so").c_str()), "Unable to load resource file.");
  // a file that is not a library
  std::string junk = dir_ + "/junk.so";
  FILE* f = std::fopen(junk.c_str(), "w");
  std::fputs("not a library\n", f);
  std::fclose(f);
  EXPECT_EQ(Thrown(m, junk.c_str()), "Unable to load resource file.");
  // after a list exists the same texts hold
  m.GetInstance(Copy("ok.so").c_str());
  EXPECT_EQ(Thrown(m, (dir_ + "/missing2.so").c_str()), "Unable to load resource file.");
  EXPECT_EQ(m.NumLoaded(), 1);
  try {
    m.LoadDll(nullptr);
    ADD_FAILURE();
  } catch (const QoResourceError& e) {
    EXPECT_STREQ(e.GetMessage(), "Unable to load resource file.");
  }
}

TEST_F(DllManager, DestroyingUnloadsWithoutThrowing) {
  std::string lib = Copy("libGone.so");
  {
    QoDllManager m;
    m.GetInstance(lib.c_str());
  }
  EXPECT_TRUE(g_errors.empty());
  // nothing else holds it, so it is no longer loaded
  std::string why;
  void* probe = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(probe, nullptr);
  if (probe) dlclose(probe);
}

TEST_F(DllManager, DetachKeepsLibrariesLoaded) {
  std::string lib = Copy("libKept.so");
  void* a = nullptr;
  {
    QoDllManager m;
    a = m.GetInstance(lib.c_str());
    m.Detach();
    EXPECT_EQ(m.NumLoaded(), 0);
  }
  void* probe = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(probe, a);
  if (probe) {
    dlclose(probe);  // the probe's reference
    dlclose(probe);  // the manager's, left behind by Detach
  }
}

namespace {
// Breaks its list just before the base destructor runs, as a damaged list would be.
class BrokenList : public QoDllManager {
 public:
  explicit BrokenList(QoTList** keep) : keep_(keep) {}
  ~BrokenList() override {
    *keep_ = list_;
    if (list_) list_->tag = 0;
  }

 private:
  QoTList** keep_;
};
}  // namespace

TEST_F(DllManager, DestructorFailuresArePostedNotThrown) {
  std::string lib = Copy("libBroken.so");
  QoTList* kept = nullptr;
  {
    BrokenList m(&kept);
    m.GetInstance(lib.c_str());
  }  // throwing here would end the program
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "QoUtListIterate");
  ASSERT_NE(kept, nullptr);
  // the damaged list could not be freed by the manager; mend and free it here
  kept->tag = QO_LIST_TAG;
  QoErr err;
  QoUtListDelete(kept, err);
}
