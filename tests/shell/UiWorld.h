// A small world for the shell's tests: the Application with its own tables and the shell's
// handlers, a scenario class tree with satellites, facilities, targets, sensors and the
// hidden Access and Vehicle classes, whose objects record what they are sent; and views
// that record what the shell asks of its windows and answer from queues.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../app/AppTestSupport.h"
#include "app/QoPyxInitUi.h"
#include "app/QoUiLastLoaded.h"
#include "app/QoUiMenu.h"
#include "app/QoUiRegistry.h"
#include "graphics/QoGxDevice.h"
#include "pages/QoUiPageFramework.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiShell.h"
#include "support/PyxTestClasses.h"

namespace uitest {

// The journal is a function-local static in an inline function, so every source file including
// this header shares one list in call order. It outlives a single test, which is why SetUp empties
// it.
inline std::vector<std::string>& Sent() {
  static std::vector<std::string> s;
  return s;
}
// Compares whole lines, so the caller gives the word and the full path, and for LOAD and SAVE the
// folder as well. Each match adds 1.
inline int Count(const std::string& line) {
  int n = 0;
  for (const auto& s : Sent()) n += s == line;
  return n;
}
// rfind with start 0 can match only at the very beginning, which makes it a starts-with test.
// "SAVE " counts the saves of all objects, whatever their path and folder; an empty prefix counts
// every line.
inline int CountPrefix(const std::string& prefix) {
  int n = 0;
  for (const auto& s : Sent()) n += s.rfind(prefix, 0) == 0;
  return n;
}

// What NeedSave answers, and whether a LOAD fails (by object name).
inline int& NeedSaveAnswer() {
  // One answer for all objects. It is returned by reference, so a test assigns to the call itself,
  // and SetUp puts it back to 0.
  static int n = 0;
  return n;
}

// The instance data of every object here: New allocates it, its address travels as a QoWord, and
// Unload deletes it.
struct Rec {
  int id;
};
// Leaves no line in the journal. Each object gets a block of its own, so live objects never share
// a data word and none has 0.
inline QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(new Rec{1});
}
// The counterpart of New: data must be the word New answered, since it is cast back to Rec and
// deleted. The word is dead afterwards.
inline QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Sent().push_back(std::string("UNLOAD ") + path);
  delete reinterpret_cast<Rec*>(data);
  return 0;
}
// Makes a handler that only journals: UITEST_LOG(DrawGfx) defines Log_DrawGfx, which adds "DrawGfx
// <path>" and answers 0. The macro argument is the journal's word as well, letter case included.
#define UITEST_LOG(msg)                                              \
  inline QoWord Log_##msg(const char* p, QoWord, QoWord, QoErr& e) { \
    e = 0;                                                           \
    Sent().push_back(std::string(#msg " ") + p);                     \
    return 0;                                                        \
  }
UITEST_LOG(PreMultiObjUpdate)
UITEST_LOG(PostMultiObjUpdate)
UITEST_LOG(InitGfx)
UITEST_LOG(DrawGfx)
UITEST_LOG(UpdateGfx)
UITEST_LOG(RemoveGfx)
UITEST_LOG(RENAME)
UITEST_LOG(LoadPP)
UITEST_LOG(BlinkGfx)
#undef UITEST_LOG

// The scenario answers its own path as the root path.
inline QoWord RootPath(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  // The answer is a block of its own, independent of how long p lives; the extra byte holds the
  // terminator strcpy writes.
  auto* c = static_cast<char*>(QoMMemAlloc(std::strlen(p) + 1, 1, e));
  std::strcpy(c, p);
  return reinterpret_cast<QoWord>(c);
}
// A satellite named Sat1 counts Sat2 among its sub-objects.
inline QoWord Loaded(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  // A substring test on the whole path: it also holds for objects below Sat1 and for names that
  // merely begin with Sat1. Everything else answers 0, no list.
  if (std::string(p).find("/Sat1") == std::string::npos) return 0;
  // The entry is a static array, not heap memory, so the list is made with the no-free routine,
  // and the text stays valid after this call returns.
  QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  static char sat2[] = "Satellite/Sat2";
  QoUtListAddEntry(sat2, l, e);
  return reinterpret_cast<QoWord>(l);
}
inline QoWord NeedSave(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  return NeedSaveAnswer();
}
// LOAD reads the object's file: "bad" in it fails the load.
inline QoWord Load(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  // The folder is left empty when there is no request or no folder in it, but the blank before it
  // stays: such a line ends in a blank, which an exact Count must include.
  Sent().push_back(std::string("LOAD ") + p + " " + (req && req->dir ? req->dir : ""));
  return 0;
}
// SAVE writes dir/name<suffix> with its Name line; a folder it cannot write fails it.
inline QoWord Save(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  // Takes the last two parts of the path: ".../Satellite/Sat1" gives the name "Sat1", then the
  // rest is cut to ".../Satellite" and again to "Satellite".
  std::string path = p;
  std::string name = path.substr(path.rfind('/') + 1);
  std::string cls = path.substr(0, path.rfind('/'));
  cls = cls.substr(cls.rfind('/') + 1);
  // Only three classes have a suffix of their own here; Target, Sensor and the others are written
  // as ".x".
  const char* suffix = cls == "Satellite"  ? ".sa"
                       : cls == "Facility" ? ".f"
                       : cls == "Scenario" ? ".sc"
                                           : ".x";
  // Journalled before the file is opened, so a save that fails still leaves its line.
  Sent().push_back("SAVE " + path + " " + (req && req->dir ? req->dir : ""));
  std::ofstream out(std::string(req->dir) + "/" + name + suffix);
  if (!out) {
    e = 16;
    return 0;
  }
  out << "Name        " << name << "\n";
  return 0;
}
// Each suffix instantiates its own function with its own static array, so the null-terminated list
// stays valid after the call and classes do not share it.
template <const char* S>
QoWord Suffixes(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  static const char* const s[] = {S, nullptr};
  return reinterpret_cast<QoWord>(s);
}
// Named arrays, because a string literal cannot be a template argument; these have linkage, so
// their addresses can.
inline constexpr char kScS[] = ".sc", kSa[] = ".sa", kF[] = ".f", kT[] = ".t", kSn[] = ".sn",
                      kV[] = ".v", kIv[] = ".iv";

// Returned by value, so that a caller can append messages for one class before Define, as SetUp
// does with RootPath and Loaded. Loading and saving list the same single suffix.
template <const char* S>
std::vector<QoTMethod> Table() {
  return {{"NEW", New, 0},
          {"UNLOAD", Unload, 0},
          {"LOAD", Load, 0},
          {"SAVE", Save, 0},
          {"LoadPP", Log_LoadPP, 0},
          {"InitGfx", Log_InitGfx, 0},
          {"DrawGfx", Log_DrawGfx, 0},
          {"UpdateGfx", Log_UpdateGfx, 0},
          {"RemoveGfx", Log_RemoveGfx, 0},
          {"RENAME", Log_RENAME, 0},
          {"BlinkGfx", Log_BlinkGfx, 0},
          {"PreMultiObjUpdate", Log_PreMultiObjUpdate, 0},
          {"PostMultiObjUpdate", Log_PostMultiObjUpdate, 0},
          {"NeedSave", NeedSave, 0},
          {"FILELOADSUFFIXES", Suffixes<S>, 1},
          {"FILESAVESUFFIXES", Suffixes<S>, 1}};
}

// ---- views
struct FakeTree : CBrowserTreeView {
  std::map<QoWord, std::vector<QoWord>> kids;  // parent -> children in order (0: top)
  std::map<QoWord, std::string> text;
  std::map<QoWord, QoWord> parentOf;
  std::map<QoWord, bool> lit;
  QoWord caret = 0;
  uint32_t bg = 0, fg = 0;
  void InsertItem(QoWord id, QoWord parent, int index, const std::string& t, int) override {
    auto& k = kids[parent];
    // index must lie between 0 and the number of children already there, as the iterator is not
    // checked.
    k.insert(k.begin() + index, id);
    text[id] = t;
    parentOf[id] = parent;
  }
  // Removes the item's own entry only. Lists kept under it remain in kids, but Labels, walking
  // from the top, no longer reaches them.
  void DeleteItem(QoWord id) override {
    auto& k = kids[parentOf[id]];
    k.erase(std::remove(k.begin(), k.end(), id), k.end());
    text.erase(id);
    lit.erase(id);
  }
  void SetItemText(QoWord id, const std::string& t) override { text[id] = t; }
  // The index counts after the item has been taken out: with children a, b, c, moving a to 1
  // leaves b, c and then gives b, a, c.
  void MoveItem(QoWord id, int index) override {
    auto& k = kids[parentOf[id]];
    k.erase(std::remove(k.begin(), k.end(), id), k.end());
    k.insert(k.begin() + index, id);
  }
  void SetHighlight(QoWord id, bool on) override { lit[id] = on; }
  void SetCaret(QoWord id) override { caret = id; }
  void Expand(QoWord) override {}
  void Repaint() override {}
  void SetColors(uint32_t b, uint32_t f) override {
    bg = b;
    fg = f;
  }
  std::vector<std::string> markerFiles;  // asked for, in order
  // Noted before the file is tried, so markerFiles also holds files that are missing. Success
  // means only that the file opens; the picture is not read.
  bool LoadLinkMarker(int, const std::string& file) override {
    markerFiles.push_back(file);
    return std::ifstream(file).good();
  }
  std::map<QoWord, int> marker;
  void SetLinkMarker(QoWord id, int m) override { marker[id] = m; }
  // The labels down the tree as a person reads it, children indented by their depth.
  std::vector<std::string> Labels(QoWord from = 0, int depth = 0) const {
    std::vector<std::string> out;
    // An item without children may have no entry in kids; that ends the recursion.
    auto it = kids.find(from);
    if (it == kids.end()) return out;
    for (QoWord id : it->second) {
      // A parent comes before its children, with two blanks a level: a label at depth 2 starts
      // with four. at() throws if a listed child has no text.
      out.push_back(std::string(depth * 2, ' ') + text.at(id));
      for (auto& s : Labels(id, depth + 1)) out.push_back(s);
    }
    return out;
  }
};

// One recorded menu line. Labels shows look 2 as "-"; AppendSubPopup records its lines with id 0
// and look 4.
struct Entry {
  uint32_t id;
  std::string label;
  int look;
};
struct FakeMenus : CMenuView {
  std::map<QoWord, std::vector<Entry>> popups;
  std::vector<std::pair<QoWord, std::string>> bar;
  std::map<int, bool> barEnabled;
  std::vector<std::pair<char, uint32_t>> keys;
  QoWord next = 100;
  // The first popup is 101 and numbers are not reused. None is 0, which RemoveItem takes to mean
  // every popup.
  QoWord CreatePopup() override { return ++next; }
  void DestroyPopup(QoWord) override {}
  void AppendBarPopup(QoWord p, const std::string& l, bool) override { bar.emplace_back(p, l); }
  void AppendItem(QoWord p, uint32_t id, const std::string& l, int look, bool) override {
    popups[p].push_back({id, l, look});
  }
  // The sub-popup's handle is not kept, so the nesting is not recorded; its items are found in
  // popups under its own handle.
  void AppendSubPopup(QoWord p, QoWord, const std::string& l) override {
    popups[p].push_back({0, l, 4});
  }
  void ClearPopup(QoWord p) override { popups[p].clear(); }
  // Takes at most one item from each popup searched, the last with that id, hence the backward
  // walk.
  void RemoveItem(QoWord p, uint32_t id) override {
    for (auto& [k, v] : popups) {
      if (p && k != p) continue;
      for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->id == id) {
          // A reverse iterator's base() is one place past its element, so the step by one is
          // needed to erase the match itself. The break follows because the erase invalidates the
          // iterator.
          v.erase(std::next(it).base());
          break;
        }
    }
  }
  void UpdateItem(uint32_t, const std::string&, bool) override {}
  void EnableSubPopup(QoWord, QoWord, bool) override {}
  void EnableBarEntry(int position, bool on) override { barEnabled[position] = on; }
  void SetAccelerators(const std::vector<std::pair<char, uint32_t>>& k) override { keys = k; }
  uint32_t TrackPopup(QoWord) override { return 0; }
  std::vector<std::string> Labels(QoWord p) const {
    std::vector<std::string> out;
    auto it = popups.find(p);
    if (it != popups.end())
      for (const Entry& e : it->second) out.push_back(e.look == 2 ? "-" : e.label);
    return out;
  }
};

struct FakeBar : CClassBarView {
  struct Button {
    std::string cls;
    int bitmap;
    bool hidden;
    bool enabled = true;
  };
  std::map<uint32_t, Button> buttons;
  bool visible = true;
  void AddButton(uint32_t id, const std::string& c, int b, bool h) override {
    // enabled is not given and so starts true; adding an id again replaces its button and enables
    // it.
    buttons[id] = {c, b, h};
  }
  void EnableButton(uint32_t id, bool on) override { buttons[id].enabled = on; }
  bool Visible() const override { return visible; }
};

// Boxes answered in turn from a queue (OK when it runs dry); every text recorded.
struct FakeUi : CShellUiView {
  std::deque<int> answers;
  std::vector<std::string> boxes;
  std::deque<std::vector<std::string>> files;  // one answer per file dialog; empty: Cancel
  std::vector<QoTUiFileDialogReq> dialogs;
  std::vector<std::string> log;
  bool interactive = true;
  std::string workDir;
  // Lines are joined by "|", so a box of "a" and "b" is recorded as "a|b". It is recorded before
  // the queue is consulted.
  int ShowBox(const QoTUiMsg& m, const char*) override {
    std::string t;
    for (int i = 0; i < m.lineCount; ++i) t += (i ? "|" : "") + std::string(m.lines[i]);
    boxes.push_back(t);
    if (answers.empty()) return QO_UI_OK;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  // With the queue dry, the dialog is cancelled and chosen is left as it was. A queued empty list
  // is also a Cancel, but uses up one answer.
  bool RunFileDialog(const QoTUiFileDialogReq& r, std::vector<std::string>& chosen) override {
    dialogs.push_back(r);
    if (files.empty()) return false;
    chosen = files.front();
    files.pop_front();
    return !chosen.empty();
  }
  std::string RunWorkDirDialog(const std::string&, const std::string& account) override {
    log.push_back("workdir " + account);
    return workDir;
  }
  void SetWaitCursor(bool) override {}
  bool Interactive() const override { return interactive; }
};

class UiWorld : public apptest::AppWorld {
 protected:
  FakeTree tree;
  FakeMenus menus;
  FakeBar bar;
  FakeUi ui;
  // Holds plain pointers to tree, menus and bar, so it must go before them: it is declared after
  // them, and TearDown resets it.
  std::unique_ptr<CPyxView> view;
  // Owns the method tables the classes point into. When this vector grows, the inner vectors are
  // moved and keep their buffers, so the pointers given out stay good.
  std::vector<std::vector<QoTMethod>> tables;
  static constexpr const char* kSc = "/Application/PYX/Scenario/Sc1";

  // The base world comes first, then the classes and their chain, the Application object, and last
  // the shell with its handlers. An override must call this one before it makes objects.
  void SetUp() override {
    AppWorld::SetUp();
    Sent().clear();
    NeedSaveAnswer() = 0;
    QoErr err = 0;
    QoUtObjectInit(err);
    DefineApplication();
    auto sc = Table<uitest::kScS>();
    sc.push_back({"RootPath", RootPath, 0});
    Define("Scenario", sc);
    Define("Access", Table<kIv>());
    Define("Facility", Table<kF>());
    Define("Target", Table<kT>());
    Define("Vehicle", Table<kV>());
    auto sat = Table<kSa>();
    sat.push_back({"Loaded", Loaded, 0});
    Define("Satellite", sat);
    Define("Sensor", Table<kSn>());
    // Each row is one level down, which gives paths such as
    // Scenario/Sc1/Satellite/Sat1/Sensor/Sn1.
    pyxtest::BuildClassChain({{"Application"},
                              {"Scenario"},
                              {"Access", "Facility", "Target", "Vehicle", "Satellite"},
                              {"Sensor"}});
    QoUtCreateInst(QO_APP_CLASS_PATH, QO_APP_NAME, err);
    ASSERT_EQ(err, 0u);
    QoAppSetPath(QO_APP_PATH, err);
    QoUiRegBrowserFlags("Access", 1, err);
    QoUiRegBrowserFlags("Vehicle", 3, err);
    QoUiFillMenuRoutines();
    if (WithStartupUi()) QoPyxInitUi();
    // The fake is set before the shell is made, so that boxes and file dialogs are answered from
    // its queues.
    QoUiSetShellView(&ui);
    QoUiShellCreate();
    QoUiRegisterAppHandlers(err);
    ASSERT_EQ(err, 0u);
  }
  // The view goes first, while the shell and registry it was made with still stand, and the base
  // world last. The resets clear state kept outside the fixture, which would otherwise reach the
  // next test.
  void TearDown() override {
    view.reset();
    QoUiShellResetForTest();
    QoUiRegistryFree();
    QoUiLastLoadedResetForTest();
    QoUiEditResetForTest();
    QoPyxInitUiFree();
    QoUiMenuResetForTest();
    QoErr ge = 0;
    QoGxDeviceFree(ge);
    QoGxNamedColorsClear();
    AppWorld::TearDown();
  }
  // Whether the start-up's user-interface registration (menus, sheets, icons) runs.
  virtual bool WithStartupUi() const { return true; }
  // The Application with its own tables (a fixture may put a recording one in its place).
  virtual void DefineApplication() {
    QoErr err = 0;
    pyxtest::DefineClassTables("Application",
                               {QoPyxAppMethods, QoPyxAppGfxMethods, QoPyxAppUiMethods}, err);
  }
  void Define(const char* cls, std::vector<QoTMethod> t) {
    // Stored before it is registered, so that the class gets the address of the kept table, not of
    // the parameter. The ASSERT below leaves only Define; SetUp goes on.
    tables.push_back(std::move(t));
    QoErr err = 0;
    QoUtDefineClass(cls, tables.back().data(), static_cast<int32_t>(tables.back().size()), err);
    ASSERT_EQ(err, 0u) << cls;
  }
  // Makes an object by its path's slot and name.
  static QoWord Obj(const std::string& path) {
    // ".../Satellite/Sat1" is split at the last slash into the slot ".../Satellite" and the name
    // "Sat1", so the parent object must exist. The answer is the object's data word.
    QoErr err = 0;
    const size_t s = path.rfind('/');
    QoUtCreateInst(path.substr(0, s).c_str(), path.substr(s + 1).c_str(), err);
    EXPECT_EQ(err, 0u) << path;
    return QoUtGetInstData(path.c_str(), err);
  }
  static QoWord Data(const std::string& path) {
    QoErr err = 0;
    return QoUtGetInstData(path.c_str(), err);
  }
  void MakeView() {
    view = std::make_unique<CPyxView>(&tree, &menus, &bar);
    view->OnCreate();
  }
  // The default world: Sc1 with two satellites (one with a sensor), two facilities, a target,
  // an access and a vehicle, shown in the browser.
  void Populate() {
    // Parents come before their children. Sat2 is made before Sat1 and Kourou before Canberra, so
    // creation order differs from name order.
    Obj(kSc);
    Obj(std::string(kSc) + "/Satellite/Sat2");
    Obj(std::string(kSc) + "/Satellite/Sat1");
    Obj(std::string(kSc) + "/Satellite/Sat1/Sensor/Sn1");
    Obj(std::string(kSc) + "/Facility/Kourou");
    Obj(std::string(kSc) + "/Facility/Canberra");
    Obj(std::string(kSc) + "/Target/Greenwich");
    Obj(std::string(kSc) + "/Access/Acc1");
    Obj(std::string(kSc) + "/Vehicle/V1");
    // A view the test made beforehand is kept. The scenario is added to it only after all its
    // objects exist.
    if (!view) MakeView();
    view->AddTreeObject(nullptr, Data(kSc), true);
  }
  // Needs a view, from MakeView or Populate.
  QoTUiBrowserItem* Item(const std::string& path) { return view->FindItemByData(Data(path)); }
  static std::string P(const std::string& rel) { return std::string(kSc) + "/" + rel; }
};

// Gives the class the layouts of pages this build does not have yet, as a build with them
// would: a menu item and a new object then offer those pages, which a build without them
// leaves greyed ("UiLayoutOrbit WizardIntro", "UiLayoutGraphicsAttributes").
inline QoWord AnyLayout(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  // Static, so the address answered stays valid; one default layout serves every class and
  // message.
  static const QoTUiLayout layout;
  return reinterpret_cast<QoWord>(&layout);
}
// May be called repeatedly, each call adding a table that is kept until the program ends. The
// table is filled completely before its address is taken, as a later push_back could move its
// entries.
inline void BuildPages(const char* cls, const std::vector<const char*>& layoutMessages) {
  static std::vector<std::vector<QoTMethod>> tables;  // the class keeps pointers into them
  tables.emplace_back();
  for (const char* m : layoutMessages) tables.back().push_back({m, AnyLayout, 0});
  QoErr e = 0;
  QoUtAddClassMethods(cls, tables.back().data(), static_cast<int32_t>(tables.back().size()), e);
}

}  // namespace uitest
