// The icon extension: its block reader as a table, no line without an icon, a facility's
// icon through save and load, and the browser row that shows it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "ObjPagesWorld.h"
#include "core/QoDbSubObj.h"
#include "pages/objects/QoUiExt.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiShell.h"

namespace {

using namespace objpages;

// Checks an object's own icon from the file to the screen. The extension's handlers are first
// called straight from its method table on temporary files, then through a facility's SAVE and
// LOAD, and last through a browser view whose tree records the icon of each row. Across all three
// a null icon name means the object has none and its class's icon applies.
class UiExt : public World {
 protected:
  // The answer comes back as a plain word and is cast to text; null is a valid answer, so callers
  // test for it before comparing.
  static const char* Icon(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_LOCAL, "GetIcon", 0, e));
  }
  static void SetIcon(const std::string& path, const char* icon) {
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SetIcon", reinterpret_cast<QoWord>(icon), e);
  }
};

// Calls the handlers directly, without going through an object, so each case gets a new record and
// a stream holding just its block.
TEST_F(UiExt, TheBlockReaderAsATable) {
  const int32_t n = 0;
  int32_t count = n;
  const QoTMethod* m = QoUiExtMethods(&count);
  QoTHandlerFn newH = nullptr, load = nullptr, unload = nullptr, get = nullptr;
  // The handlers are picked by name, so the order of the method table does not matter; a missing
  // one leaves its pointer null and stops the test at the assert.
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = m[i].name;
    if (name == "NEW") newH = m[i].handler;
    if (name == "LoadUiExt") load = m[i].handler;
    if (name == "UNLOAD") unload = m[i].handler;
    if (name == "GetIcon") get = m[i].handler;
  }
  ASSERT_TRUE(newH && load && unload && get);
  // The word left in the stream shows where the reader stopped. In the fourth case the comment
  // line, the unknown words and END Other are all passed over, e.bmp is taken, the block ends at
  // "end ui", and the second "icon" is still unread. The fifth keeps the blanks inside the path
  // and drops those around it.
  struct Case {
    const char* block;
    const char* icon;   // null: none
    const char* after;  // the first word left in the stream
  } cases[] = {
      {"icon a.bmp\nEND Ui\nnext", "a.bmp", "next"},
      {"Icon b.bmp\nend ui\nnext", "b.bmp", "next"},
      {"ICONFILE c.bmp\nEnd UI\nnext", "c.bmp", "next"},
      {"# icon no.bmp\nother words here\nEND Other\nicon e.bmp\nend ui\nicon f.bmp", "e.bmp",
       "icon"},
      {"icon   /my pictures/site one.bmp  \nEND Ui\n", "/my pictures/site one.bmp", nullptr},
      {"something\nEND Ui\n", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    FILE* f = std::tmpfile();
    std::fputs(c.block, f);
    // The stream was just written, so it has to be moved back to the start before the reader can
    // use it.
    std::rewind(f);
    QoErr e = 0;
    // NEW returns the record as a word; the same word goes to the load, get and unload calls, and
    // UNLOAD ends its use.
    const QoWord rec = newH(kCanberra.c_str(), 0, 0, e);
    QoTDbExtLoadRequest req{kCanberra.c_str(), "", f, 0};
    load(kCanberra.c_str(), rec, reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u);
    auto* icon = reinterpret_cast<const char*>(get(kCanberra.c_str(), rec, 0, e));
    if (c.icon)
      EXPECT_STREQ(icon, c.icon);
    else
      EXPECT_EQ(icon, nullptr);
    char word[64] = "";
    if (c.after) {
      EXPECT_EQ(std::fscanf(f, "%63s", word), 1);
      EXPECT_STREQ(word, c.after);
    }
    std::fclose(f);
    unload(kCanberra.c_str(), rec, 0, e);
  }
  // a name longer than any the extension keeps is cut, not overrun
  FILE* f = std::tmpfile();
  // The 5000 characters have to exceed QO_UI_EXT_ICON_MAX for the cut to happen. The limit counts
  // characters without the closing zero, as strlen does.
  std::fprintf(f, "icon %s\nEND Ui\n", std::string(5000, 'x').c_str());
  std::rewind(f);
  QoErr e = 0;
  const QoWord rec = newH(kCanberra.c_str(), 0, 0, e);
  QoTDbExtLoadRequest req{kCanberra.c_str(), "", f, 0};
  load(kCanberra.c_str(), rec, reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(get(kCanberra.c_str(), rec, 0, e))),
            QO_UI_EXT_ICON_MAX);
  std::fclose(f);
  unload(kCanberra.c_str(), rec, 0, e);
  // null records: 11002
  load(kCanberra.c_str(), 0, reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(e, 11002u);
}

TEST_F(UiExt, AFacilitysIconGoesThroughSaveAndLoadAndNoIconWritesNoLine) {
  const std::string dir = root + "/saved";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(Icon(kCanberra), nullptr);  // the class icon
  // The one request serves both saves, so the second writes over the first file and the text is
  // read again after it.
  QoTDbSaveRequest save{kCanberra.c_str(), dir.c_str(), 0, 0, 0, 0};
  QoErr e = 0;
  ExecFirst(kCanberra.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), e);
  ASSERT_EQ(e, 0u);
  std::string text = apptest::ReadFile(dir + "/Canberra.f");
  // The search is for the line's exact layout, tabs included, so the word "icon" elsewhere in the
  // file does not count.
  EXPECT_EQ(text.find("\t\ticon\t\t"), std::string::npos);
  SetIcon(kCanberra, nullptr);  // a null name changes nothing
  EXPECT_EQ(Icon(kCanberra), nullptr);
  SetIcon(kCanberra, "my icons/dish.bmp");
  ExecFirst(kCanberra.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), e);
  ASSERT_EQ(e, 0u);
  text = apptest::ReadFile(dir + "/Canberra.f");
  EXPECT_NE(text.find("\t\ticon\t\tmy icons/dish.bmp\n"), std::string::npos) << text;
  // The load request gives the object and the folder but no file name, so the saved file is copied
  // under the new object's name to be found.
  std::filesystem::copy_file(dir + "/Canberra.f", dir + "/Again.f");
  const std::string again = Make(P("Facility/Again"));
  QoTLoadRequest load{again.c_str(), dir.c_str(), 0, 0};
  ExecFirst(again.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), e);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(Icon(again), nullptr);
  EXPECT_STREQ(Icon(again), "my icons/dish.bmp");
}

// A tree that records the icons it is given.
struct IconTree : CBrowserTreeView {
  // Keyed by row. A row with no entry was never given an icon, while an empty string means it was
  // told to go back to the class's.
  std::map<QoWord, std::string> icons;
  std::map<std::string, QoWord> byText;
  void InsertItem(QoWord id, QoWord, int, const std::string& t, int) override { byText[t] = id; }
  void DeleteItem(QoWord) override {}
  void SetItemText(QoWord, const std::string&) override {}
  void MoveItem(QoWord, int) override {}
  void SetHighlight(QoWord, bool) override {}
  void SetCaret(QoWord) override {}
  void Expand(QoWord) override {}
  void Repaint() override {}
  void SetColors(uint32_t, uint32_t) override {}
  bool LoadLinkMarker(int, const std::string&) override { return false; }
  void SetLinkMarker(QoWord, int) override {}
  // The answer tells the view whether the picture could be used: an empty name succeeds, and any
  // other needs a file that exists. The request is recorded either way.
  bool SetItemIcon(QoWord id, const std::string& file) override {
    icons[id] = file;
    return file.empty() || std::filesystem::exists(file);
  }
};

TEST_F(UiExt, TheBrowserShowsTheObjectsIconAndRepaintsItOnTheUpdate) {
  const std::string pic = root + "/dish.bmp";
  // The recording tree looks only at whether the file exists, so two bytes are enough for a
  // picture.
  apptest::WriteFile(pic, "BM");
  SetIcon(kCanberra, pic.c_str());
  IconTree tree;
  CPyxView view(&tree, nullptr, nullptr);
  // From here on the name root is the browser's top item and hides the folder path used above.
  QoTUiBrowserItem* root = view.InsertObjectItem(nullptr, "Default", kSc);
  ASSERT_NE(root, nullptr);
  QoTUiBrowserItem* can = view.InsertObjectItem(root, "Canberra", kCanberra);
  QoTUiBrowserItem* kou = view.InsertObjectItem(root, "Kourou", P("Facility/Kourou"));
  ASSERT_TRUE(can && kou);
  EXPECT_EQ(tree.icons[can->id], pic);
  // Uses count, because the map's brackets would add an empty entry and blur "never set" with
  // "cleared".
  EXPECT_EQ(tree.icons.count(kou->id), 0u);  // no icon of its own: the class's
  // an icon of the Pixmaps folder by its bare name
  EXPECT_EQ(view.IconFile("m_dish.bmp"), "m_dish.bmp");
  apptest::WriteFile(install + "/PyxData/Pixmaps/m_dish.bmp", "BM");
  // The same bare name came back unchanged while the folder had no such file; once it is there,
  // the full path is given.
  EXPECT_EQ(view.IconFile("m_dish.bmp"), install + "/PyxData/Pixmaps/m_dish.bmp");
  view.ShowObjectIcon(kou, "m_dish.bmp");
  EXPECT_EQ(tree.icons[kou->id], install + "/PyxData/Pixmaps/m_dish.bmp");
  view.ShowObjectIcon(kou, nullptr);
  EXPECT_EQ(tree.icons[kou->id], "");
  // the icon page's UiUpdtBrwsrIcon, sent up from the object: the shell's browser repaints
  // that object's row with the new picture, and with the class's once the icon is gone
  QoErr e = 0;
  // Handlers may already be registered by earlier work in the same process, so they are added only
  // when the message has none.
  if (QoUtHasHandler(kCanberra.c_str(), QO_UPLOCAL, "UiUpdtBrwsrIcon", e) != 1)
    QoUiRegisterAppHandlers(e);
  ASSERT_EQ(QoUtHasHandler(kCanberra.c_str(), QO_UPLOCAL, "UiUpdtBrwsrIcon", e), 1);
  // A shell that already exists is borrowed and left in place; one is created, and later freed,
  // only when there was none.
  const bool ownShell = QoUiShellGet() == nullptr;
  QoTUiShell* shell = ownShell ? QoUiShellCreate() : QoUiShellGet();
  CPyxView* was = shell->view;
  shell->view = &view;
  // The folder is taken from the first picture's path, since root now names the browser item.
  const std::string other = std::filesystem::path(pic).parent_path().string() + "/other.bmp";
  apptest::WriteFile(other, "BM");
  // The update carries the object's data and the new icon name. Only the Canberra row may change,
  // which the check on the other row confirms.
  QoTUiIconUpdate u{Data(kCanberra), other.c_str()};
  ExecFirst(kCanberra.c_str(), QO_UPLOCAL, "UiUpdtBrwsrIcon", reinterpret_cast<QoWord>(&u), e);
  EXPECT_EQ(tree.icons[can->id], other);
  EXPECT_EQ(tree.icons[kou->id], "");  // the other rows as they were
  u.icon = nullptr;
  ExecFirst(kCanberra.c_str(), QO_UPLOCAL, "UiUpdtBrwsrIcon", reinterpret_cast<QoWord>(&u), e);
  EXPECT_EQ(tree.icons[can->id], "");
  // The view lives on this test's stack, so the shell gets its earlier view back before the test
  // ends, and before a shell made here is freed.
  shell->view = was;
  if (ownShell) QoUiShellFree();
}

}  // namespace
