// The object browser: a tree of the objects from the Application down, the selection the
// user makes in it (one object or several), renaming, removal, the run-time menus and the
// class bar. The tree is kept here as nodes; the tree control only mirrors it through
// CBrowserTreeView, so that the browser works (and is tested) without a display.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/QoUiMenu.h"
#include "core/QoTypes.h"
#include "shell/QoUiShell.h"

// One item of the tree: the object's name, path and data.
struct QoTUiBrowserItem {
  QoWord id;  // the item handle the tree control knows it by
  std::string text;
  std::string path;
  QoWord data;
  QoTUiBrowserItem* parent = nullptr;
  std::vector<QoTUiBrowserItem*> children;  // in path byte order
  int image = 0;
  int marker = 0;  // the link marker over the icon
  bool highlighted = false;
  bool expanded = false;
};

// Per class: its creatable child classes, icon, the next name number and save suffixes.
struct QoTUiClassInfo {
  std::string name;
  int childFlag = 0;
  std::vector<std::string> children;
  int image = 0;
  int nameCounter = 1;
  std::vector<std::pair<std::string, std::string>> suffixTable;
};

// What the browser asks of its tree control.
class CBrowserTreeView {
 public:
  virtual ~CBrowserTreeView() = default;
  // Inserts an item under parent (0: the top) at position index among its children.
  virtual void InsertItem(QoWord id, QoWord parent, int index, const std::string& text,
                          int image) = 0;
  virtual void DeleteItem(QoWord id) = 0;  // with its children
  virtual void SetItemText(QoWord id, const std::string& text) = 0;
  virtual void MoveItem(QoWord id, int index) = 0;  // among its siblings
  virtual void SetHighlight(QoWord id, bool on) = 0;
  virtual void SetCaret(QoWord id) = 0;
  virtual void Expand(QoWord id) = 0;
  virtual void Repaint() = 0;
  virtual void SetColors(uint32_t background, uint32_t text) = 0;
  // Reads a link marker's bitmap file; false when it cannot be read.
  virtual bool LoadLinkMarker(int marker, const std::string& file) = 0;
  // Draws the marker (0 none) over the item's class icon.
  virtual void SetLinkMarker(QoWord id, int marker) = 0;
  // The item shows the picture of the file in place of its class icon (an empty name, or a
  // file that cannot be read: the class icon); false when the file could not be read.
  virtual bool SetItemIcon(QoWord id, const std::string& file) {
    (void)id, (void)file;
    return false;
  }
};

// The argument of UiUpdtBrwsrIcon, sent after an object's icon changed.
struct QoTUiIconUpdate {
  QoWord data;       // the object's record
  const char* icon;  // its icon name, or null for the class icon
};
// The Application's handler of UiUpdtBrwsrIcon: the object's browser item is repainted with
// its icon.
QoWord QoUiBrowserIconUpdate(const char* path, QoWord data, QoWord arg, QoErr& err);

// The link markers drawn over the icon of an object that is a link.
enum : int { QO_UI_NO_MARKER = 0, QO_UI_LINK_ARROW = 1, QO_UI_LINK_ALD = 2, QO_UI_LINK_AUPD = 3 };
// Their file names under PyxData/Pixmaps (".bmp" added), by marker.
const char* QoUiLinkMarkerName(int marker);

// What the browser asks of its menus (the frame's menu bar, pop-ups, accelerators).
class CMenuView {
 public:
  virtual ~CMenuView() = default;
  // A new empty pop-up menu; answers its handle.
  virtual QoWord CreatePopup() = 0;
  virtual void DestroyPopup(QoWord popup) = 0;
  virtual void AppendBarPopup(QoWord popup, const std::string& label, bool rightJustify) = 0;
  // look: 0 plain, 1 greyed, 2 separator, 3 check item (checked as given)
  virtual void AppendItem(QoWord popup, uint32_t id, const std::string& label, int look,
                          bool checked) = 0;
  virtual void AppendSubPopup(QoWord popup, QoWord sub, const std::string& label) = 0;
  virtual void ClearPopup(QoWord popup) = 0;
  virtual void RemoveItem(QoWord popup, uint32_t id) = 0;
  // Rewrites an entry's label and check mark.
  virtual void UpdateItem(uint32_t id, const std::string& label, bool checked) = 0;
  virtual void EnableSubPopup(QoWord popup, QoWord sub, bool on) = 0;
  virtual void EnableBarEntry(int position, bool on) = 0;
  virtual void SetAccelerators(const std::vector<std::pair<char, uint32_t>>& keys) = 0;
  // Shows a pop-up at the cursor and answers the identifier chosen (0 for none).
  virtual uint32_t TrackPopup(QoWord popup) = 0;
};

// The class bar of the main frame.
class CClassBarView {
 public:
  virtual ~CClassBarView() = default;
  virtual void AddButton(uint32_t id, const std::string& className, int bitmap, bool hidden) = 0;
  virtual void EnableButton(uint32_t id, bool on) = 0;
  virtual bool Visible() const = 0;
  // The selection moved (by the user or by the program): each button as it applies now.
  virtual void SelectionMoved() {}
};

// Command identifier ranges.
enum : uint32_t {
  QO_UI_FIRST_RUNTIME_ID = 2000,
  QO_UI_FIRST_WINDOW_ID = 2500,  // the Windows-menu entries
  QO_UI_FIRST_CLASS_ID = 2900,   // class-bar buttons: 2900 + index
};

class CPyxView {
 public:
  CPyxView(CBrowserTreeView* tree, CMenuView* menus, CClassBarView* bar);
  ~CPyxView();
  CPyxView(const CPyxView&) = delete;
  CPyxView& operator=(const CPyxView&) = delete;

  // The browser's creation after the master start-up: window information, InitGfx, class
  // information and bar, the root item, menus, clipboard folders and colours.
  int OnCreate();
  // The Application's quit sequence and the end of the tree.
  void OnDestroy();

  // ---- tree
  QoTUiBrowserItem* Root() const { return root_; }
  QoTUiBrowserItem* InsertObjectItem(QoTUiBrowserItem* parent, const std::string& name,
                                     const std::string& path);
  void InsertInstances(const std::string& classPath, QoTUiBrowserItem* parent);
  void InsertChildren(const std::string& objPath, QoTUiBrowserItem* item);
  // Adds the object with its subtree under the item (root for null); selects it when asked.
  QoTUiBrowserItem* AddTreeObject(QoTUiBrowserItem* parent, QoWord data, bool select);
  QoTUiBrowserItem* FindItemByData(QoWord data) const;
  QoTUiBrowserItem* FindItemById(QoWord id) const;
  // Deletes the item with its subtree (the windows of the objects are closed).
  void DeleteItem(QoTUiBrowserItem* item);
  size_t ItemCount() const { return byId_.size(); }
  // Whether any item shows an object of that name.
  bool IsNameUsed(const std::string& name) const;

  // ---- selection
  QoTUiBrowserItem* Caret() const { return caret_; }
  const std::vector<QoWord>& Selection() const { return selection_; }
  bool IsSelected(QoWord data) const { return selected_.count(data) != 0; }
  void ClearSelection();
  void AddToSelection(QoWord data);
  // The tree's notifications.
  void OnSelChanging(QoTUiBrowserItem* oldItem, QoTUiBrowserItem* newItem, bool shift, bool ctrl);
  void OnSelChanged(QoTUiBrowserItem* newItem);
  void OnClick(QoTUiBrowserItem* item, bool shift, bool ctrl);
  // A user's plain selection of one item (both notifications).
  void Select(QoTUiBrowserItem* item, bool shift = false, bool ctrl = false);
  const std::string& CurrentPath() const { return curPath_; }
  const std::string& CurrentClass() const { return curClass_; }
  void SetBlinkOnSelect(bool on) { blinkOnSelect_ = on; }

  // ---- rename and remove
  // Whether the label may be edited.
  bool OnBeginLabelEdit(QoTUiBrowserItem* item);
  // The end of an edit; answers whether the object was renamed.
  bool OnEndLabelEdit(QoTUiBrowserItem* item, const std::string& text);
  void RemoveSelected();
  void SetUpdateGfxAfterRemoval(int on) { updateGfxAfterRemoval_ = on; }
  void Repaint() { tree_->Repaint(); }
  // The link markers of the item and its subtree made anew (after a link or unlink).
  void RefreshLinkMarkers(QoTUiBrowserItem* item);
  // Whether the marker's bitmap was read at the creation.
  bool HasLinkMarker(int marker) const { return marker > 0 && marker < 4 && markers_[marker]; }
  void Expand(QoTUiBrowserItem* item);
  // The item shows its object's own icon (GetIcon) or the class icon; the name is a path, or
  // a file of PyxData/Pixmaps.
  void ShowObjectIcon(QoTUiBrowserItem* item, const char* icon);
  std::string IconFile(const std::string& icon) const;
  // The item of an object renamed by a command other than the label edit.
  void OnRenamedElsewhere(QoTUiBrowserItem* item, const std::string& name);
  // What the frame does for Exit and for the ToolBar item.
  std::function<void()> onClose, onShowBar;
  void RequestClose() {
    if (onClose) onClose();
  }
  void ShowClassBar() {
    if (onShowBar) onShowBar();
  }

  // ---- class information and bar
  QoTUiClassInfo* ClassInfo(const std::string& name);
  const std::vector<std::string>& ClassNames() const { return classNames_; }
  uint32_t ScenarioButtonId() const { return scenarioButton_; }
  bool IsNewButtonEnabled(uint32_t id);
  void OnNewButton(uint32_t id);
  void DisableAllButtons();
  uint32_t BackgroundColor() const { return bg_; }
  uint32_t TextColor() const { return fg_; }

  // ---- menus (QoUiBrowserMenus.cpp)
  void BuildMenuBar();
  void BuildAccelerators();
  void RebuildToolsMenu();
  void EnableMenuBar();
  void RefreshFileMenu();
  int UpdateMenuItem(uint32_t id);
  bool IsMenuItemApplicable(QoTUiMenuItem* item);
  void RunMenuItem(uint32_t id);
  // Ctrl and a letter: the first item of that letter, in identifier order, enabled now.
  bool OnCtrlLetter(char letter);
  // The identifier Ctrl and that letter runs now, 0 for none.
  uint32_t CtrlLetterTarget(char letter);
  QoTUiMenuItem* MenuItem(uint32_t id) const;
  // The tip of an item not offered because its window would show nothing this build has.
  std::string MenuItemTip(uint32_t id) const;
  // The object menu at the cursor.
  void ContextMenu();
  // Routes a command identifier: class bar, Windows menu, run-time items.
  bool OnCommand(uint32_t id);
  uint32_t NextRuntimeId() const { return nextId_; }
  uint32_t TakeRuntimeId();
  // A computed sub-menu's item leaves, respectively joins, the menus.
  void ForgetId(uint32_t id);
  void AppendComputed(QoTUiMenuItem* item, QoWord menu);
  QoWord ToolsPopup() const { return toolsPopup_; }
  // The popup handle of a top-level menu by label (0 when none).
  QoWord BarPopup(const std::string& label) const;
  void RegisterAccelerator(char letter) { (void)letter; }
  CMenuView* Menus() const { return menus_; }
  CClassBarView* Bar() const { return bar_; }
  // The status-bar prompt of a command identifier (main frame).
  std::string CommandPrompt(uint32_t id);

  // The multi-selection kind of the selection: 0 to 5.
  int SelectionKind() const;

 private:
  friend struct CPyxViewMenus;
  QoWord NewId() { return ++lastItemId_; }
  void Highlight(QoTUiBrowserItem* item, bool on);
  void ClearHighlights(QoTUiBrowserItem* first);
  void WalkDisplayOrder(QoTUiBrowserItem* item, std::vector<QoTUiBrowserItem*>& out) const;
  int InsertIndex(QoTUiBrowserItem* parent, const std::string& path) const;
  void RemakePaths(QoTUiBrowserItem* item);
  void ResortSiblings(QoTUiBrowserItem* item);
  void FillPopup(QoTUiMenuItem* popupItem, QoWord menu);
  void AppendEntry(QoTUiMenuItem* item, QoWord menu);
  int AppendPopupItems(QoWord menu, QoTUiMenuItem* popupItem);
  void CloseWindowsOf(QoTUiBrowserItem* item);

  CBrowserTreeView* tree_;
  CMenuView* menus_;
  CClassBarView* bar_;
  QoTUiBrowserItem* root_ = nullptr;
  QoTUiBrowserItem* caret_ = nullptr;
  std::unordered_map<QoWord, std::unique_ptr<QoTUiBrowserItem>> byId_;
  std::unordered_map<QoWord, QoTUiBrowserItem*> byData_;
  std::unordered_map<std::string, int> nameCount_;
  std::vector<QoWord> selection_;
  std::unordered_set<QoWord> selected_;
  QoWord lastItemId_ = 0;
  std::string curPath_, curClass_, curName_;
  bool anchor_ = false;
  bool blinkOnSelect_ = true;
  int updateGfxAfterRemoval_ = 1;
  bool removing_ = false;
  std::vector<QoWord> closeList_;
  std::map<std::string, QoTUiClassInfo> classes_;
  std::vector<std::string> classNames_;
  uint32_t scenarioButton_ = 0;
  uint32_t bg_ = 0, fg_ = 0xFFFFFF;
  bool markers_[4] = {false, false, false, false};
  bool linkGroups_ = false;  // the Application answers "IsCst": three markers
  void LoadLinkMarkers();
  int LinkMarkerOf(const std::string& path);
  uint32_t nextId_ = QO_UI_FIRST_RUNTIME_ID;
  QoWord toolsPopup_ = 0, windowPopup_ = 0;
  std::vector<std::pair<QoTUiMenuItem*, QoWord>> barPopups_;
  std::map<uint32_t, QoTUiMenuItem*> ids_;
  std::set<uint32_t> freeIds_;  // every item with an identifier, in order
};

// The browser of the run, or null.
CPyxView* QoUiBrowserView();
// The run's browser as the core and the windows reach it (nothing without a browser): an
// object added with its subtree under an item (root for null), selected when asked; the
// selected item; a copy of the multi-selection; the class bar's buttons all disabled.
QoTUiBrowserItem* QoUiAddTreeObject(QoTUiBrowserItem* parent, QoWord data, bool select);
QoTUiBrowserItem* QoUiBrowserCaretItem();
std::vector<QoWord> QoUiGetBrowserSelection();
void QoWnToolbarDisableAll(CPyxView* browser);
// The tree's order of sibling items: their paths byte by byte (-1, 0 or 1).
int QoUiBrowserCompareItems(const std::string& a, const std::string& b);

// ---- functions of the browser used by the menus, the windows and the core
// 0 for fewer than two objects; 1 one class, different parents; 2 one class, one parent;
// 3 one class with the Application or a scenario; 4 different classes; 5 different classes
// with the Application or a scenario.
int QoUiMultiSelKind(const std::vector<QoWord>& objects);
// The class bitmap number of a class (285 when it has no row).
int QoUiClassBitmap(const std::string& className);
// Whether a new satellite is offered the orbit wizard: unless the program folder's
// "PyxAttrOW" holds a second word "No".
bool QoUiOrbitWizardWanted(const std::string& programDir);
// Creates an object of the class under the selection and shows it (the class bar, "New");
// a new satellite is offered the orbit wizard when someone can answer it.
void QoUiNewObject(QoTUiClassInfo* info);
// Whether the class's objects are left out of the tree.
bool QoUiBrowserHides(const std::string& className);
