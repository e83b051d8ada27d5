// The page framework: property pages bound to their objects through the page messages, and
// the sheet that holds a tab's pages and carries out OK and Apply.
//
// A page class answers, for its tab T and page P (the tab left out for a stand-alone page,
// flag 0x8000):
//   "UiLayoutTP"   (arg the QoTUiPageDesc)  -> a QoTUiLayout* the class keeps: its flags and its
//                  bindings, whose `desc` fields are byte offsets into the value block;
//   "UiInitTP"     (arg a QoTUiInitArg)     -> a new QoTUiPageRec whose valueBlock is the page's;
//                  no record with error 0 is a refusal the page has already explained in its
//                  own message: the page is left out without an error page;
//   "UiTabSelectTP", "UiTabDeselectTP"      (arg the page record), optional;
//   "UiVerifyTP"   (arg the page record)    -> null, or a QoTUiMsgLines* the class keeps: the
//                  apply stops, the sheet stays on the page and shows the lines (kind 120:
//                  the page told its reason itself, nothing more is shown);
//   "UiApplyTP"    (arg the page record)    -> an update mask (QoUiUpd... of QoUiWidgets.h);
//   "UiFreeTP"     (arg the page record)    frees the record and its value block;
//   "UiHelpTP"                              -> the help keyword (the framework also tries
//                  "UiHelpT" and "UiHelp").
// The sheet ORs the masks of its pages and hands the sum to "UiApplySheetT" when the class
// answers it, else carries it out with QoUiApplyUpdateMask.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "pages/QoUiWidgetList.h"

// Page flags.
enum : int32_t {
  QO_UI_PAGE_ONE_RECORD = 0x80,    // UiApply once, to the page's first object
  QO_UI_PAGE_DONE = 64,            // the layout did its work itself: the page is not shown
  QO_UI_PAGE_STANDALONE = 0x8000,  // messages without the tab; its own argument record
  QO_UI_PAGE_KEEP_KEYS = 0x100,    // Enter and Escape go to the focused control, not the sheet
};

// What every UiInit answers: five words, the second the value block.
struct QoTUiPageRec {
  QoWord w0;
  void* valueBlock;
  QoWord framework;  // set by the framework when the page is attached
  QoWord w3, w4;
};

// The argument of UiInit.
struct QoTUiInitArg {
  QoWord w0;
  QoWord argument;  // the descriptor's argument
  QoWord w2;
  const std::vector<std::string>* selection;  // every object of the sheet
  void* page;                                 // the CQoPropertyPage
  QoWord word7;
};

// The argument record of a stand-alone page's UiApply.
struct QoTUiStandaloneArg {
  QoWord w0;
  QoWord argument;
  void* valueBlock;
  // set by an apply that failed and said so: the sheet stays open with what was entered
  int32_t refused = 0;
};

class CQoPropertyPage;
// A page class's own dialog initialisation, run once the value block exists: it may bind
// further descriptors that live outside the value block (sub-panels), with CQoPropertyPage::Bind.
using QoTUiDialogInitFn = void (*)(CQoPropertyPage* page, const char* path, void* valueBlock);

struct QoTUiLayout {
  int32_t flags = 0;
  int32_t width = 0, height = 0;  // dialog units; 0: the tab's size
  QoTUiBindingList bindings;      // desc = offset into the value block
  QoTUiDialogInitFn dialogInit = nullptr;
  // a page shown alone under the title its launcher gives it: its tab reads that title
  // rather than the page's name
  int32_t titledTab = 0;
  // the controls' ids in the order a sheet places them, where that is not their binding order;
  // QO_UI_PLACE_NEXT_COLUMN starts a column right of the last
  std::vector<int32_t> placement;
};

struct QoTUiPageDesc {
  std::string tab;
  std::string page;
  int32_t flags = 0;
  QoWord argument = 0;
};

// The page message "Ui" + verb + tab + page (no tab for a stand-alone page).
std::string QoUiPageMessage(const char* verb, const QoTUiPageDesc& d);

// Loads the controls of the page that shows this value block (after a change that came from
// elsewhere than its controls, such as a map pick); nothing when no page shows it.
void QoUiUpdatePageOf(const void* valueBlock);

// The tool-dialog request: "UiDisplayDlg" from below the root (first answer, the
// Application's) opens the tool of that name for the object.
void QoUiToolDialogRequest(const char* path, const char* tool, QoWord parent, QoWord request,
                           QoErr& err);

// What the sheet asks of its window.
class CQoPropertyPage;
class CPyxSheetHost : public CQoWidgetHost {
 public:
  // The controls of one page (pages may use the same identifiers); the sheet itself by default.
  virtual CQoWidgetHost* PageHost(const CQoPropertyPage* page) {
    (void)page;
    return this;
  }
  // Shows a verify message; the sheet stays on that page.
  virtual void ShowMessage(const QoTUiMsgLines& msg) = 0;
  // The error page of a page that cannot be made (name, message, object).
  virtual void ShowErrorPage(const std::string& page, const std::string& message,
                             const std::string& object) {
    (void)page, (void)message, (void)object;
  }
  // Help on a keyword asked by the Help button.
  virtual void Help(const std::string& path, const std::string& tab, const std::string& page) {
    (void)path, (void)tab, (void)page;
  }
};

class CQoPropertyPage {
 public:
  CQoPropertyPage(QoTUiPageDesc desc, const std::vector<std::string>& objects, CPyxSheetHost* host);
  ~CQoPropertyPage();
  CQoPropertyPage(const CQoPropertyPage&) = delete;
  CQoPropertyPage& operator=(const CQoPropertyPage&) = delete;

  // "UiLayout…": false (with the error page) when the class has no layout for it.
  bool Layout();
  // "UiInit…" for each object (once for a one-record page), and the widget list of the first.
  bool Attach();
  bool Done() const { return (flags_ & QO_UI_PAGE_DONE) != 0; }
  void Select();
  void Deselect();
  bool Verify();
  // Applies and answers the merged mask (a stand-alone page answers 0).
  int32_t Apply();
  // Whether the last Apply of a stand-alone page was refused by the page.
  bool Refused() const { return refused_; }
  void Free();

  const QoTUiPageDesc& Desc() const { return desc_; }
  CPyxSheetHost* Host() const { return host_; }
  const std::vector<std::string>& Objects() const { return objects_; }
  const QoTUiLayout& LayoutDesc() const { return layout_; }
  CQoWidgetList* Widgets() { return widgets_.get(); }
  void* ValueBlock(size_t object = 0) const;
  size_t Records() const { return records_.size(); }
  // The bindings resolved into the first object's value block.
  const QoTUiBindingList& Bindings() const { return resolved_; }
  // Binds one more control, after the others, to a descriptor at its own address (a
  // sub-panel's); answers its identifier.
  int32_t Bind(uint32_t kind, void* desc, const std::string& caption = "", int32_t count = 1);

 private:
  void MarkDifferences();
  void CopyCommitted();
  QoTUiPageDesc desc_;
  std::vector<std::string> objects_;
  CPyxSheetHost* host_;
  int32_t flags_ = 0;
  bool refused_ = false;
  QoTUiLayout layout_;
  QoTUiBindingList resolved_;
  std::vector<std::pair<std::string, QoTUiPageRec*>> records_;  // object path, record
  std::unique_ptr<CQoWidgetList> widgets_;
};

// The page named `name` of the same sheet as `page` (same window, tab and objects), or null.
CQoPropertyPage* QoUiFindSiblingPage(const char* name, const CQoPropertyPage* page);

class CPyxSheet {
 public:
  // A sheet of one tab for the objects: its pages in order (the shell takes them from the
  // class's registered tabs, QoUiGetSheetTabs).
  CPyxSheet(const std::vector<std::string>& objects, const std::string& tab,
            std::vector<QoTUiPageDesc> pages, CPyxSheetHost* host);
  ~CPyxSheet();
  // Lays out and attaches every page of the tab and selects the page named `active` (the
  // first page when none of the shown pages has that name); false when it has no page.
  bool Open(const std::string& active = "");
  size_t PageCount() const { return pages_.size(); }
  // Every page asked for, in order, including those that could not be made.
  const std::vector<QoTUiPageDesc>& Descs() const { return descs_; }
  CQoPropertyPage* Page(size_t i) { return pages_[i].get(); }
  size_t Active() const { return active_; }
  void SelectPage(size_t i);
  // Apply: commits, verifies (a message keeps the sheet on that page and nothing applies),
  // applies each page and carries out the sum of the masks. True when applied.
  bool Apply();
  bool Ok();  // Apply, then close
  void Close();
  void Help();
  // An object of the sheet is about to be removed: the sheet closes first, its pages freeing
  // their records while the objects exist; nothing reaches them afterwards.
  void ObjectRemoved(const std::string& path);
  bool Closed() const { return closed_; }
  int32_t LastMask() const { return lastMask_; }

 private:
  std::vector<std::string> objects_;
  std::string tab_;
  std::vector<QoTUiPageDesc> descs_;
  CPyxSheetHost* host_;
  std::vector<std::unique_ptr<CQoPropertyPage>> pages_;
  size_t active_ = 0;
  bool closed_ = false;
  int32_t lastMask_ = 0;
};
