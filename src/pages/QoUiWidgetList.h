// The widget list of a page: bindings of descriptors to controls, and per widget kind the
// routine that loads a control from its descriptor and the one that reads it back.
//
// A page's UiLayout answers a QoTUiBindingList: one QoTUiWidget per control, in the order
// the page shows them (a group title frames what follows, a static before a field labels
// it, a radio group covers `count` consecutive identifiers). The shell makes the controls
// from it and hands them to the list through CQoControl; the logic here never needs a
// display.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pages/QoUiWidgets.h"

// Widget kinds.
enum : int32_t {
  QO_UI_CHECK = 0,
  QO_UI_RADIO = 1,
  QO_UI_CHOICE = 2,
  QO_UI_EDIT = 3,
  QO_UI_BUTTON = 4,
  QO_UI_LIST = 5,
  QO_UI_STATIC = 7,
  QO_UI_STATIC_VALUE = 8,
  QO_UI_LIST_VIEW = 9,
  QO_UI_GROUP = 10,  // a group title framing the controls that follow (layout only)
  QO_UI_TREE = 12,   // a QoTUiList: its nodes as a folding tree (objTree), else its rows
  QO_UI_FILE = 13,
  QO_UI_SLIDER = 15,
  QO_UI_DIALOG_BUTTON = 16,
  QO_UI_TEXT = 17,
  QO_UI_TOOL_BUTTON = 18,
  QO_UI_CHOICE2 = 19,
  QO_UI_DRAWING = 20,
  QO_UI_NEXT_COLUMN = 30,  // layout only: what follows stands in a column of its own
};
// The mark in a layout's placement list that starts the next column.
constexpr int32_t QO_UI_PLACE_NEXT_COLUMN = -1;
// The top bit of a binding's kind: the control is disabled whatever its descriptor says.
constexpr uint32_t QO_UI_ALWAYS_DISABLED = 0x80000000u;

struct QoTUiWidget {
  uint32_t kind;        // a kind above, maybe with QO_UI_ALWAYS_DISABLED
  int32_t id;           // control identifier (the first one of a radio group)
  int32_t count;        // radio buttons in the group; 1 otherwise
  void* desc;           // the descriptor in the value block (QoTUiEdit, QoTUiChoice ...)
  std::string caption;  // layout text: a group title, a check box's or radio button's label
  int32_t Kind() const { return static_cast<int32_t>(kind & ~QO_UI_ALWAYS_DISABLED); }
  bool AlwaysDisabled() const { return (kind & QO_UI_ALWAYS_DISABLED) != 0; }
};
using QoTUiBindingList = std::vector<QoTUiWidget>;

// One control as the widget list drives it.
class CQoControl {
 public:
  virtual ~CQoControl() = default;
  virtual void SetShown(bool on) = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetReadOnly(bool on) { (void)on; }
  // check boxes and radio buttons: 0 off, 1 on, 2 indeterminate
  virtual void SetCheck(int state) { (void)state; }
  virtual int Check() const { return 0; }
  virtual void SetThreeState(bool on) { (void)on; }
  // choices and list boxes: the texts and the current item (-1 none)
  virtual void SetItems(const std::vector<std::string>& items) { (void)items; }
  // a choice's items whose text names a bitmap file (extra word 1), in item order
  virtual void SetItemExtras(const std::vector<int32_t>& extras) { (void)extras; }
  virtual void SetCurrent(int index) { (void)index; }
  virtual int Current() const { return -1; }
  virtual void SetSelectedRows(const std::vector<int>& rows) { (void)rows; }
  virtual std::vector<int> SelectedRows() const { return {}; }
  // the width of a text in the control's font, and the list's horizontal extent
  virtual int TextWidth(const std::string& text) const { return static_cast<int>(text.size()) * 7; }
  virtual void SetHorizontalExtent(int pixels) { (void)pixels; }
  // list views
  virtual void InsertColumn(int index, const std::string& title, int width, int align) {
    (void)index, (void)title, (void)width, (void)align;
  }
  virtual void SetRows(const std::vector<std::vector<std::string>>& rows) { (void)rows; }
  // object trees: all items deleted and the node tree inserted (`rebuild`), else every item's
  // text, bold and highlight taken again from its node. Rows of a tree (SetSelectedRows,
  // SelectedRows) are its items depth-first, each before its children.
  virtual void SetTree(const std::vector<QoTUiObjTreeNode>& roots, bool rebuild) {
    (void)roots, (void)rebuild;
  }
  // drawings: shown and painted again from the descriptor
  virtual void SetDrawing(const QoTUiDrawing* drawing) { (void)drawing; }
  // sliders
  virtual void SetRange(int low, int high) { (void)low, (void)high; }
  virtual void SetPosition(int position) { (void)position; }
  virtual int Position() const { return 0; }
};

// What the list asks of the shell: the controls by identifier, the "Entry ERROR" box and
// the file chooser.
class CQoWidgetHost {
 public:
  virtual ~CQoWidgetHost() = default;
  virtual CQoControl* Control(int32_t id) = 0;
  virtual void EntryError(const std::vector<std::string>& lines) = 0;
  // Runs the chooser; answers the chosen paths (empty on Cancel).
  virtual std::vector<std::string> ChooseFiles(const QoTUiFile& file) {
    (void)file;
    return {};
  }
  // A dialog button's page as a dialog for the page's object; answers when it has closed.
  virtual void OpenSubPage(const QoTUiButton& button) { (void)button; }
  // Asks the Application for the tool of that name for the page's object.
  virtual void OpenTool(const std::string& tool) { (void)tool; }
};

class CQoWidgetList {
 public:
  CQoWidgetList(CQoWidgetHost* host, void* valueBlock) : host_(host), block_(valueBlock) {}
  void Add(const QoTUiWidget& w);
  void AddAll(const QoTUiBindingList& list);
  const QoTUiBindingList& Bindings() const { return bindings_; }
  // Loads every control whose descriptor asks for it (refresh 1); answers how many loaded.
  int UpdateAll();
  // Loads one binding when its descriptor asks for it.
  bool Load(const QoTUiWidget& w);
  // The user acted on the control: reads it back, calls the change callback and updates.
  // Answers 0 when an entry was refused.
  int ReadBack(int32_t id);
  // A double click on a list box: the selection read as on a change, then the double-click
  // callback, or the tool the list names. Answers 0 when the binding is no list box.
  int DoubleClick(int32_t id);
  // Commits every shown edit field (before a page is verified); false when one was refused.
  bool CommitEdits();
  // Marks every descriptor for loading.
  void RefreshAll();
  // Whether the user acted on a control since the page opened or was last applied.
  bool Touched() const { return touched_; }
  void Untouch() { touched_ = false; }

 private:
  QoTUiWidget* Find(int32_t id);
  int ReadEdit(QoTUiWidget& w, CQoControl* c);
  void ReadRows(QoTUiList* d, CQoControl* c);
  // before, open, after: whether it opened
  bool OpenRequested(const std::string& name, QoTUiChangeFn before, QoTUiChangeFn after, bool tool,
                     const QoTUiButton* button);
  CQoWidgetHost* host_;
  void* block_;
  QoTUiBindingList bindings_;
  bool touched_ = false;
  std::unordered_map<int32_t, size_t> byId_;
  std::unordered_map<const void*, bool> columnsMade_;
};

// The shared state every descriptor starts with.
QoTUiWidgetState* QoUiWidgetStateOf(const QoTUiWidget& w);
