// The Qt widgets behind the shell's views, and the windowed run.
#include "shell/QoUiQt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "addons/catalog/pages/QoUiClsApp.h"
#include "app/QoPyx.h"
#include "app/QoPyxConsole.h"
#include "app/QoPyxInit.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoWnMsgWnd.h"
#include "platform/PxConfig.h"
#include "render/QoGxQtCanvas.h"
#include "render/QoXrtQtDraw.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiPctWnd.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiQtWnd.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiStartup.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"
#include "shell/QtEventLoop.h"

namespace {

// Puts the shell on Qt widgets and runs the windowed application. One Impl object implements the
// view interfaces of the browser, menus, class bar, startup, message window and window factory, so
// the shell's logic calls in through those, and Qt signals go back to it mostly through the
// browser object. Maps between item ids and tree rows, and from command ids to actions, join the
// two sides, while flags keep changes made by the logic from returning as user input.
// QoUiRunWindowed prepares Qt, drawing and the event loop; CQtShell::Start then installs the views
// and runs the startup.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ---- class bitmaps: a coloured plate with the class's letter, one per number
struct Plate {
  int bitmap;
  QRgb color;
  const char* glyph;
};
// The glyphs are one or two letters because they are drawn 10 pixels high on a plate 20 pixels
// wide. The colours carry a full alpha byte, which fromRgba honours.
const Plate kPlates[] = {
    {273, 0xff808080, "P"},  {274, 0xff2e8b57, "A"},  {275, 0xffb8860b, "Ch"},
    {276, 0xff8b4513, "Cn"}, {277, 0xffcd5c5c, "F"},  {278, 0xff4682b4, "Pl"},
    {279, 0xff6a5acd, "R"},  {280, 0xff1e90ff, "Sc"}, {281, 0xffff8c00, "Sn"},
    {282, 0xffdaa520, "St"}, {283, 0xffdc143c, "T"},  {284, 0xff9932cc, "X"},
    {285, 0xffa9a9a9, "?"},  {286, 0xff696969, "."},  {287, 0xff008b8b, "Fm"},
    {288, 0xff556b2f, "Ac"}, {289, 0xff8b8b00, "Gv"}, {290, 0xff00a0a0, "S"},
    {291, 0xff000080, "Sh"}, {292, 0xffb22222, "Lv"}, {293, 0xff800000, "M"},
    {294, 0xff228b22, "Cv"}, {295, 0xff4b0082, "Ms"}, {296, 0xff708090, "Ax"},
    {312, 0xff2f4f4f, "Rd"},
};

// ---- the percent-complete windows: one small window per open display
// The computation's calls only note what the windows are to show; the windows are made and
// drawn when the computation pumps the loop (Flush), so that a display that begins and ends
// between two pumps (a load of thousands of satellites has one for each) costs no window. A
// window whose display ended stays for the next display at its depth, and goes at the next
// pump that finds its depth closed, or a moment after the computation is over.
class QtPctView : public CPctWndView {
 public:
  // Asked when a window is made, not when the view is: the main frame does not exist yet while the
  // shell is being constructed.
  std::function<QWidget*()> owner;
  // Not owned. It is set after construction, because the logic needs the view before it can exist
  // itself.
  CPctWnd* logic = nullptr;

  // Each Close of a shown window restarts the single-shot timer, so the sweep comes 250 ms after
  // the last of them: closes at 0 and 200 ms give one sweep at 450 ms. This removes the windows
  // left over when no further pump follows.
  QtPctView() {
    reaper_.setSingleShot(true);
    reaper_.setInterval(250);
    QObject::connect(&reaper_, &QTimer::timeout, [this] { DropClosed(); });
  }
  // A window its owner has already deleted reads as null through the QPointer, so nothing is
  // deleted twice.
  ~QtPctView() override {
    for (Win& w : wins_) delete w.dialog.data();
  }
  void Open(int32_t depth, const std::string& title) override {
    if (depth < 1) return;
    // The list only grows. An entry outlives its display, and with it the dialog that the next
    // display at this depth takes over.
    if (wins_.size() < static_cast<size_t>(depth)) wins_.resize(static_cast<size_t>(depth));
    Win& w = wins_[static_cast<size_t>(depth) - 1];
    w.open = true;
    w.title = title;
    w.percent = 0;
    w.message.clear();
    w.dirty = true;
  }
  void Show(int32_t depth, int32_t percent, const std::string& message) override {
    // An update for a depth that is unknown or already closed is dropped, so it cannot mark an
    // ended window for drawing.
    if (depth < 1 || static_cast<size_t>(depth) > wins_.size() || !wins_[depth - 1].open) return;
    Win& w = wins_[static_cast<size_t>(depth) - 1];
    w.percent = percent;
    w.message = message;
    w.dirty = true;
  }
  void Close(int32_t depth) override {
    if (depth < 1 || static_cast<size_t>(depth) > wins_.size()) return;
    Win& w = wins_[static_cast<size_t>(depth) - 1];
    w.open = false;
    // a window kept for the next display is out of sight meanwhile: the computation it
    // showed is over
    if (w.dialog) {
      w.dialog->hide();
      // Starting a running timer sets it back to the full interval, which keeps windows alive
      // through a quick series of displays.
      reaper_.start();
    }
  }
  void Flush() override {
    // Closed depths are swept first. A depth that closed and opened again since the last pump is
    // open by now, so its dialog survives and is filled with the new title, text and percent
    // below.
    DropClosed();
    for (Win& w : wins_) {
      if (!w.open || !w.dirty) continue;
      if (!w.dialog) Make(w);
      w.dialog->setWindowTitle(Q(w.title));
      w.text->setText(Q(w.message));
      w.bar->setValue(w.percent);
      // Close hides a dialog it keeps, and a rejected dialog hides itself, so a reused window has
      // to be shown again.
      if (!w.dialog->isVisible()) w.dialog->show();
      w.dirty = false;
    }
  }

 private:
  struct Win {
    // the window's owner may go first and take the window with it
    QPointer<QDialog> dialog;
    QLabel* text = nullptr;  // the window's, valid while it is
    QProgressBar* bar = nullptr;
    bool open = false, dirty = false;
    std::string title, message;
    int32_t percent = 0;
  };
  // The button and the dialog's own rejection (Escape or the title bar) both end in OnCancel. A
  // rejection also hides the dialog, but the entry stays open, so the next changed update brings
  // it back until the computation really ends its display.
  void Make(Win& w) {
    w.dialog = new QDialog(owner ? owner() : nullptr, Qt::Dialog);
    w.dialog->setObjectName("PctCmplt");
    auto* lay = new QVBoxLayout(w.dialog);
    w.text = new QLabel(w.dialog);
    w.text->setMinimumWidth(320);
    w.bar = new QProgressBar(w.dialog);
    w.bar->setRange(0, 100);
    auto* cancel = new QPushButton("Cancel", w.dialog);
    lay->addWidget(w.text);
    lay->addWidget(w.bar);
    lay->addWidget(cancel, 0, Qt::AlignHCenter);
    QObject::connect(cancel, &QPushButton::clicked, [this] {
      if (logic) logic->OnCancel();
    });
    // closing the window is a cancel too, never a window gone under a running computation
    QObject::connect(w.dialog, &QDialog::rejected, [this] {
      if (logic) logic->OnCancel();
    });
  }
  // The windows of the depths no display is open at.
  void DropClosed() {
    for (Win& w : wins_) {
      if (w.open || !w.dialog) continue;
      // The label and the bar are children of the dialog and die with it, so their pointers are
      // cleared along with it.
      delete w.dialog.data();
      w.dialog = nullptr;
      w.text = nullptr;
      w.bar = nullptr;
    }
  }
  std::vector<Win> wins_;
  QTimer reaper_;
};

}  // namespace

// Paints the plate anew on each call; nothing is cached. The result is 20 by 16 pixels, the icon
// size set for the tree and the class bar, so it is not scaled there.
QImage QoUiClassBitmapImage(int bitmap) {
  const Plate* plate = nullptr;
  for (const Plate& p : kPlates)
    if (p.bitmap == bitmap) plate = &p;
  // An unknown number gets the plate of 285. That entry must stay in the table, or this call would
  // recurse without end.
  if (!plate) return QoUiClassBitmapImage(285);
  QImage img(20, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor::fromRgba(plate->color));
  // The outline pen adds a pixel to the width and height given: 19 by 14 from (0, 1) covers
  // columns 0 to 19 and rows 1 to 15, leaving the top row transparent.
  p.drawRect(0, 1, 19, 14);
  QFont f;
  f.setPixelSize(10);
  f.setBold(true);
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 1, 20, 14), Qt::AlignCenter, QString::fromLatin1(plate->glyph));
  return img;
}

// Posts go to the message window and, as without windows, to standard error.
static int32_t BothError(QoErr code, const char* text, int line, QoWord user) {
  static std::string shown;  // the reason written under the last first post
  // The static text is handed back in on each call, so the writer can compare a post with what it
  // wrote before.
  QoUtErrorWrite(stderr, code, text, line, shown);
  // The message window's answer is the one returned to the poster; the console output does not
  // influence it. BothPost below follows the same rule.
  return QoWnMsgWndError(code, text, line, user);
}
static int32_t BothPost(int severity, int flush, int id, QoErr code, const char* file, int line,
                        const char* text) {
  QoUtMsgConsole(severity, flush, id, code, file, line, text);
  return QoWnMsgWndPost(severity, flush, id, code, file, line, text);
}

// Has to run after the QApplication is made, since its construction sets the locale and would undo
// an earlier call. With a decimal-comma locale, C output would write 0.5 as 0,5.
void QoUiKeepCNumbers() {
  // the windows take the user's locale (Qt set all of it); files and replies keep the C
  // numbers, with their decimal point
  std::setlocale(LC_NUMERIC, "C");
}

// ---- the views
struct CQtShell::Impl : public CShellUiView,
                        public CUiWindowFactory,
                        public CBrowserTreeView,
                        public CMenuView,
                        public CClassBarView,
                        public CStartupView,
                        public CMessageWndView {
  CQtShell* owner = nullptr;
  class Frame;
  Frame* frame = nullptr;
  QTreeWidget* tree = nullptr;
  QToolBar* classBar = nullptr;
  std::unique_ptr<CPyxView> browser;
  std::unique_ptr<CMessageWnd> messages;
  QWidget* msgWindow = nullptr;
  QPlainTextEdit* msgText = nullptr;
  QDialog* splash = nullptr;
  // The two directions of one mapping. InsertItem fills both and DeleteItem clears both; the
  // tree's signal handlers ignore a row that is missing from ids.
  std::map<QoWord, QTreeWidgetItem*> items;
  std::map<QTreeWidgetItem*, QoWord> ids;
  // The class image of each item, kept so that SetLinkMarker and SetItemIcon can build the icon
  // from the plain bitmap instead of painting over an earlier marker.
  std::map<QoWord, int> itemImage;
  // Slots 1 to 3 hold the loaded link markers. Index 0 stands for no marker and is never filled.
  QImage markers[4];
  // The action made last for each command id. Two popups can carry the same id, so code that
  // removes an entry by popup first checks that it is the same action.
  std::map<uint32_t, QAction*> actions;
  std::map<uint32_t, QAction*> buttons;
  // In the order of the menu bar: EnableBarEntry uses its position as an index into this list.
  std::vector<QMenu*> barMenus;
  std::vector<QShortcut*> shortcuts;
  // Declared before pct and so destroyed after it, because the logic closes its open displays
  // through this view when it goes.
  QtPctView pctView;
  std::unique_ptr<CDockingHint> hint;
  std::unique_ptr<CPctWnd> pct;
  // Set while the code changes an item's text, so that itemChanged does not take the change for a
  // finished label edit.
  bool settingText = false;
  // Set while the code moves the current item or removes rows, so that currentItemChanged does not
  // report a selection the user never made.
  bool selecting = false;
  int waitDepth = 0;

  // ---- CShellUiView
  int ShowBox(const QoTUiMsg& msg, const char* title) override {
    QMessageBox box(MainWindowWidget());
    box.setWindowTitle(title ? title : "Pyxarion");
    QString text;
    // At most six lines are shown, whatever count the message carries.
    for (int i = 0; i < msg.lineCount && i < 6; ++i) {
      if (i) text += "\n";
      text += QString::fromUtf8(msg.lines[i]);
    }
    box.setText(text);
    box.setIcon(msg.icon == 4   ? QMessageBox::Critical
                : msg.icon == 2 ? QMessageBox::Warning
                : msg.icon == 3 ? QMessageBox::Question
                                : QMessageBox::Information);
    struct B {
      QMessageBox::StandardButton b;
      int code;
    };
    std::vector<B> bs;
    // The answer codes belong to the button set: Cancel is QO_UI_CANCEL beside OK, but
    // QO_UI_BOX_CANCEL in the sets with Yes and No. An unlisted set gets a single OK.
    switch (msg.buttons) {
      case 1:
        bs = {{QMessageBox::Ok, QO_UI_OK}, {QMessageBox::Cancel, QO_UI_CANCEL}};
        break;
      case 4:
        bs = {{QMessageBox::Yes, QO_UI_YES}, {QMessageBox::No, QO_UI_NO}};
        break;
      case 7:
        bs = {{QMessageBox::Yes, QO_UI_YES},
              {QMessageBox::YesToAll, QO_UI_YES_TO_ALL},
              {QMessageBox::No, QO_UI_NO},
              {QMessageBox::Cancel, QO_UI_BOX_CANCEL}};
        break;
      case 8:
        bs = {{QMessageBox::Yes, QO_UI_YES},
              {QMessageBox::No, QO_UI_NO},
              {QMessageBox::NoToAll, QO_UI_NO_TO_ALL},
              {QMessageBox::Cancel, QO_UI_BOX_CANCEL}};
        break;
      default:
        bs = {{QMessageBox::Ok, QO_UI_OK}};
    }
    QMessageBox::StandardButtons all;
    for (const B& b : bs) all |= b.b;
    box.setStandardButtons(all);
    const int r = box.exec();
    for (const B& b : bs)
      if (r == b.b) return b.code;
    // Reached when the box ends with a result that matches none of the offered buttons; the answer
    // then depends on which set was asked.
    return QoUiBoxSafeAnswer(msg.buttons);
  }

  bool RunFileDialog(const QoTUiFileDialogReq& req, std::vector<std::string>& chosen) override {
    QFileDialog d(MainWindowWidget(), Q(req.title), Q(req.startDir));
    QStringList filters;
    for (auto& [cls, suffix] : req.suffixes) filters << Q(QoUiFilterText(cls, suffix));
    d.setNameFilters(filters);
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // The title decides the mode: exactly "Save As" makes it a saving dialog with a proposed name,
    // while other titles pick existing files, several of them if the request allows it.
    if (req.title == "Save As") {
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.selectFile(Q(req.proposedName));
    } else {
      d.setFileMode(req.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (d.exec() != QDialog::Accepted) return false;
    // a name saved without an extension takes the one of the filter chosen, so that the
    // file is written in that filter's format
    const qsizetype filter = filters.indexOf(d.selectedNameFilter());
    const std::string suffix = filter >= 0 && static_cast<size_t>(filter) < req.suffixes.size()
                                   ? req.suffixes[size_t(filter)].second
                                   : "";
    for (const QString& f : d.selectedFiles()) {
      std::string name = S(f);
      // Only a dot in the last part counts as an extension. For "/tmp/a.b/run" the base is 9, no
      // dot follows it, and the suffix is added; the dot in the folder name is ignored. A name
      // without a slash gives npos + 1, which is 0.
      const size_t base = name.find_last_of('/') + 1;
      if (req.title == "Save As" && !suffix.empty() && name.find('.', base) == std::string::npos)
        name += suffix;
      chosen.push_back(name);
    }
    return !chosen.empty();
  }

  std::string RunWorkDirDialog(const std::string& home, const std::string& account) override {
    // a folder of its own is proposed under the user's home folder (not the installation's)
    (void)home;
    // An unset or empty HOME falls back to the root folder.
    const char* userHome = std::getenv("HOME");
    CWorkDirDialog d(nullptr, account, userHome && *userHome ? userHome : "/");
    return d.Run();
  }

  void SetWaitCursor(bool on) override {
    // Qt keeps override cursors on a stack, so calls may nest and the arrow returns after the last
    // one ends. The count makes an "off" without its "on" do nothing, so it cannot pop a cursor
    // set elsewhere.
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      ++waitDepth;
    } else if (waitDepth > 0) {
      QApplication::restoreOverrideCursor();
      --waitDepth;
    }
  }

  // These two platforms have no person at a screen. The splash and the context popups are skipped
  // there, since a popup's exec would wait for a click that cannot come.
  bool Interactive() const override {
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
  }

  // ---- CBrowserTreeView
  void InsertItem(QoWord id, QoWord parent, int index, const std::string& text,
                  int image) override {
    auto* it = new QTreeWidgetItem();
    settingText = true;
    it->setText(0, Q(text));
    // Top-level rows cannot be renamed; only a row with a parent gets the editable flag, which
    // tree widget items lack by default.
    it->setFlags(it->flags() | (parent ? Qt::ItemIsEditable : Qt::ItemFlags()));
    itemImage[id] = image;
    it->setIcon(0, QIcon(QPixmap::fromImage(IconImage(image, 0))));
    settingText = false;
    // A parent id that is not in the tree puts the row at the top level rather than losing it.
    if (parent && items.count(parent))
      items[parent]->insertChild(index, it);
    else
      tree->insertTopLevelItem(index, it);
    items[id] = it;
    ids[it] = id;
  }
  void DeleteItem(QoWord id) override {
    auto found = items.find(id);
    if (found == items.end()) return;
    QTreeWidgetItem* it = found->second;
    // children were deleted first by the browser
    ids.erase(it);
    items.erase(found);
    itemImage.erase(id);
    // Deleting the current row makes Qt choose another one and signal it. The browser is doing the
    // deleting and decides the caret itself, so that signal is muted.
    selecting = true;
    delete it;
    selecting = false;
  }
  void SetItemText(QoWord id, const std::string& text) override {
    if (!items.count(id)) return;
    settingText = true;
    items[id]->setText(0, Q(text));
    settingText = false;
  }
  void MoveItem(QoWord id, int index) override {
    if (!items.count(id)) return;
    QTreeWidgetItem* it = items[id];
    QTreeWidgetItem* p = it->parent();
    // Top-level rows are left where they are; only children are reordered.
    if (!p) return;
    // A row taken out of the tree loses its expanded state, so it is noted here and put back after
    // the insertion.
    const bool open = it->isExpanded();
    selecting = true;
    p->removeChild(it);
    p->insertChild(index, it);
    it->setExpanded(open);
    selecting = false;
  }
  void SetHighlight(QoWord id, bool on) override {
    if (!items.count(id)) return;
    QTreeWidgetItem* it = items[id];
    // The highlight is painted through the row's brushes because the tree's own selection is
    // switched off. An empty brush returns the row to the palette colours, including those from
    // SetColors.
    if (on) {
      it->setBackground(0, QApplication::palette().highlight());
      it->setForeground(0, QApplication::palette().highlightedText());
    } else {
      it->setBackground(0, QBrush());
      it->setForeground(0, QBrush());
    }
  }
  void SetCaret(QoWord id) override {
    if (!items.count(id)) return;
    // The browser already knows the caret it sets here; without the flag the signal would send it
    // back as a new selection.
    selecting = true;
    tree->setCurrentItem(items[id]);
    selecting = false;
  }
  void Expand(QoWord id) override {
    if (items.count(id)) items[id]->setExpanded(true);
  }
  void Repaint() override { tree->viewport()->update(); }
  void SetColors(uint32_t bg, uint32_t fg) override {
    QPalette pal = tree->palette();
    // fromRgb ignores the alpha byte of the word, so the colours are opaque whatever it holds.
    pal.setColor(QPalette::Base, QColor::fromRgb(bg));
    pal.setColor(QPalette::Text, QColor::fromRgb(fg));
    tree->setPalette(pal);
    tree->setAutoFillBackground(true);
  }

  // The class bitmap of an image index, with a link marker over its lower left corner.
  QImage IconImage(int image, int marker) const {
    // The index refers to the browser's class list. Without a browser, or with an index outside
    // the list, the icon is the fallback plate.
    QImage icon = browser && image >= 0 && static_cast<size_t>(image) < browser->ClassNames().size()
                      ? QoUiClassBitmapImage(QoUiClassBitmap(browser->ClassNames()[image]))
                      : QoUiClassBitmapImage(285);
    if (marker > 0 && marker < 4 && !markers[marker].isNull()) {
      QPainter p(&icon);
      // Aligned to the bottom: on the 16-pixel icon a marker 8 pixels high starts at row 8.
      p.drawImage(0, icon.height() - markers[marker].height(), markers[marker]);
    }
    return icon;
  }
  bool LoadLinkMarker(int marker, const std::string& file) override {
    if (marker <= 0 || marker >= 4) return false;
    QImage img(Q(file));
    if (img.isNull()) return false;
    markers[marker] = img.convertToFormat(QImage::Format_ARGB32);
    return true;
  }
  void SetLinkMarker(QoWord id, int marker) override {
    if (!items.count(id)) return;
    // Built from the plain class bitmap, so marker 0 removes an earlier marker. An icon of the
    // item's own set through SetItemIcon is replaced as well.
    items[id]->setIcon(0, QIcon(QPixmap::fromImage(IconImage(itemImage[id], marker))));
  }
  bool SetItemIcon(QoWord id, const std::string& file) override {
    if (!items.count(id)) return false;
    QImage own;
    if (!file.empty() && own.load(Q(file))) {
      items[id]->setIcon(0, QIcon(QPixmap::fromImage(own)));
      return true;
    }
    items[id]->setIcon(0, QIcon(QPixmap::fromImage(IconImage(itemImage[id], 0))));
    // Putting the class icon back is a success only when no file was named. A file that did not
    // load also ends with the class icon, but answers false.
    return file.empty();
  }

  // ---- CMenuView
  QMainWindow* MainWindowWidget() const;
  // The popup word is the QMenu's pointer. The menu has no parent, and neither a menu bar nor a
  // parent menu takes ownership on addMenu, so DestroyPopup is what frees it.
  QoWord CreatePopup() override { return reinterpret_cast<QoWord>(new QMenu()); }
  void DestroyPopup(QoWord popup) override { delete reinterpret_cast<QMenu*>(popup); }
  void AppendBarPopup(QoWord popup, const std::string& label, bool rightJustify) override;
  void AppendItem(QoWord popup, uint32_t id, const std::string& label, int look,
                  bool checked) override {
    auto* m = reinterpret_cast<QMenu*>(popup);
    if (!m) return;
    QAction* a;
    if (look == 2) {
      a = m->addSeparator();
    } else {
      // the Ctrl hint after the tab is shown in the menu's shortcut column but is no shortcut
      // of the action: the frame's own Ctrl rule runs every Ctrl letter, and a second owner
      // of the key would make Qt take it as ambiguous and run neither
      a = m->addAction(Q(label));
      if (look == 1) a->setEnabled(false);
      if (look == 3) {
        a->setCheckable(true);
        a->setChecked(checked);
      }
    }
    // The id travels with the action: ClearPopup, RemoveItem and the refresh before opening all
    // read it back from here. An id of 0 marks an entry without a command.
    a->setData(static_cast<uint>(id));
    if (id && look != 2) {
      // A later item with the same id replaces the entry, so UpdateItem reaches the newest one.
      actions[id] = a;
      QObject::connect(a, &QAction::triggered, [this, id] {
        if (browser) browser->OnCommand(id);
      });
      QObject::connect(a, &QAction::hovered, [this, id] {
        if (browser && frame) StatusText(browser->CommandPrompt(id));
      });
    }
  }
  void AppendSubPopup(QoWord popup, QoWord sub, const std::string& label) override {
    auto* m = reinterpret_cast<QMenu*>(popup);
    auto* s = reinterpret_cast<QMenu*>(sub);
    if (!m || !s) return;
    s->setTitle(Q(label));
    m->addMenu(s);
    // Submenus get the same refresh as bar menus, run each time they are about to open.
    Prepare(s);
  }
  void ClearPopup(QoWord popup) override {
    auto* m = reinterpret_cast<QMenu*>(popup);
    if (!m) return;
    for (QAction* a : m->actions()) {
      const uint32_t id = a->data().toUInt();
      // The entry is erased only if it still points to this action; another popup may have
      // registered the id since, and its action must stay reachable.
      if (id && actions.count(id) && actions[id] == a) actions.erase(id);
      // Entries that open a submenu stay attached; only plain items and separators are taken out.
      if (!a->menu()) m->removeAction(a);
    }
  }
  void RemoveItem(QoWord popup, uint32_t id) override {
    if (popup) {
      auto* m = reinterpret_cast<QMenu*>(popup);
      QList<QAction*> all = m->actions();
      // Searched from the end, so with repeated ids in one popup the item added last is the one
      // that goes.
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->data().toUInt() == id) {
          m->removeAction(*it);
          break;
        }
      return;
    }
    // Without a popup the item is found by id alone and taken out of every widget that shows it,
    // then forgotten.
    auto found = actions.find(id);
    if (found == actions.end()) return;
    for (QObject* o : found->second->associatedObjects())
      if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(found->second);
    actions.erase(found);
  }
  void UpdateItem(uint32_t id, const std::string& label, bool checked) override {
    auto found = actions.find(id);
    if (found == actions.end()) return;
    // a label a callback replaced brings its own mnemonic and Ctrl hint ("&Open\tCtrl+O")
    found->second->setText(Q(label));
    if (found->second->isCheckable()) found->second->setChecked(checked);
  }
  void EnableSubPopup(QoWord, QoWord sub, bool on) override {
    // A submenu is greyed through the action that represents it in its parent menu.
    if (auto* s = reinterpret_cast<QMenu*>(sub)) s->menuAction()->setEnabled(on);
  }
  void EnableBarEntry(int position, bool on) override {
    if (position >= 0 && static_cast<size_t>(position) < barMenus.size())
      barMenus[position]->menuAction()->setEnabled(on);
  }
  void SetAccelerators(const std::vector<std::pair<char, uint32_t>>& keys) override;
  uint32_t TrackPopup(QoWord popup) override {
    auto* m = reinterpret_cast<QMenu*>(popup);
    if (!m || !Interactive()) return 0;
    // the actions run their command themselves when triggered: answer none here
    m->exec(QCursor::pos());
    return 0;
  }
  // Each popup asks the browser for its items' state just before it opens.
  void Prepare(QMenu* m) {
    // a greyed item's tip says what to use instead
    m->setToolTipsVisible(true);
    QObject::connect(m, &QMenu::aboutToShow, [this, m] {
      if (!browser) return;
      for (QAction* a : m->actions()) {
        const uint32_t id = a->data().toUInt();
        if (!id || a->isSeparator() || a->menu()) continue;
        // The state is asked before the tip, because only an item that comes out disabled gets the
        // browser's explanation.
        a->setEnabled(browser->UpdateMenuItem(id) != 0);
        const std::string tip = a->isEnabled() ? std::string() : browser->MenuItemTip(id);
        // Without an explanation the tip is the bare label: "&Open\tCtrl+O" loses the ampersand
        // and everything from the tab on, leaving "Open".
        a->setToolTip(tip.empty()
                          ? a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0)
                          : Q(tip));
      }
    });
  }

  // ---- CClassBarView
  void AddButton(uint32_t id, const std::string& className, int bitmap, bool hidden) override {
    QAction* a =
        classBar->addAction(QIcon(QPixmap::fromImage(QoUiClassBitmapImage(bitmap))), Q(className));
    a->setToolTip(Q("New " + className));
    a->setStatusTip(Q("Create New " + className));
    // A hidden class keeps its button and id, so that EnableButton and the update loop can treat
    // it like the others.
    a->setVisible(!hidden);
    a->setData(static_cast<uint>(id));
    QObject::connect(a, &QAction::triggered, [this, id] {
      if (browser) browser->OnCommand(id);
      // The command may have changed the tree or the selection, on which the enabling of the
      // buttons depends.
      UpdateButtons();
    });
    buttons[id] = a;
  }
  void EnableButton(uint32_t id, bool on) override {
    if (buttons.count(id)) buttons[id]->setEnabled(on);
  }
  bool Visible() const override { return classBar && classBar->isVisible(); }
  void SelectionMoved() override { UpdateButtons(); }
  void UpdateButtons() {
    if (!browser) return;
    for (auto& [id, a] : buttons) a->setEnabled(browser->IsNewButtonEnabled(id));
  }

  // ---- CStartupView
  void CreateMessageWindow() override {
    // Order matters: the text widget must exist before OnCreate, since CreateControl answers by
    // testing for it, and the error and message callbacks are hooked up last, when a post already
    // has a window to go to.
    messages = std::make_unique<CMessageWnd>();
    QoWnMsgWndSet(messages.get());
    messages->SetView(this);
    msgWindow = new QWidget(nullptr, Qt::Window);
    msgText = new QPlainTextEdit(msgWindow);
    msgText->setReadOnly(true);
    // the text fills the window at whatever size it is given or dragged to
    auto* fill = new QVBoxLayout(msgWindow);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(msgText);
    messages->OnCreate();
    QoTErrorOutput out{nullptr, BothError, 0};
    QoErr e = 0;
    QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, e);
    QoUtMsgSetHandler(0, 0, BothPost);
    QoUtMsgSetHandler(0, 1, BothPost);
    msgWindow->showMinimized();
  }
  void ShowSplash() override {
    if (!Interactive()) return;
    splash = new QDialog(nullptr, Qt::SplashScreen);
    splash->resize(360, 120);
    splash->setWindowTitle("Pyxarion");
    splash->show();
    // Startup runs before the event loop does, so the splash is painted only if the events are
    // served here.
    QCoreApplication::processEvents();
  }
  void HideSplash() override {
    delete splash;
    // Cleared because the shell's destructor deletes the splash too; deleting null does nothing,
    // so a repeated call is fine.
    splash = nullptr;
  }
  bool CreateMainFrame() override;
  CPyxView* Browser() override { return browser.get(); }
  void ScreenSize(int& w, int& h) override {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen a size of 1024 by 768 is assumed, so that placement never computes with
    // zero.
    const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
    w = r.width();
    h = r.height();
  }
  void MoveMainWindow(int left, int top, int width, int height) override;
  void SetMainTitle(const std::string& title) override;
  void ShowMainWindow() override;

  // ---- CMessageWndView
  bool CreateControl() override { return msgText != nullptr; }
  // The caret ends after the text put in, where the next message follows: the window keeps
  // following the messages until its reader moves away from the last line.
  void SetText(const std::string& text) override {
    msgText->setPlainText(Q(Crlf(text)));
    msgText->moveCursor(QTextCursor::End);
    msgText->ensureCursorVisible();
  }
  void AppendText(const std::string& text) override {
    // Works on a copy of the cursor moved to the end, which drops the copy's selection, so text
    // the reader has marked is not overwritten. Setting it back then moves the caret behind the
    // new text.
    QTextCursor c = msgText->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(Q(Crlf(text)));
    msgText->setTextCursor(c);
  }
  void GetSelection(long& start, long& end) override {
    start = msgText->textCursor().selectionStart();
    end = msgText->textCursor().selectionEnd();
  }
  void SetSelection(long start, long end) override {
    QTextCursor c = msgText->textCursor();
    // The first call sets the anchor and the second drags the caret, so the caret ends up at the
    // end position.
    c.setPosition(static_cast<int>(start));
    c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    msgText->setTextCursor(c);
  }
  bool IsOnLastLine(long position) override {
    return msgText->document()->findBlock(static_cast<int>(position)).blockNumber() >=
           msgText->document()->blockCount() - 1;
  }
  bool HasVerticalScrollRange() override { return msgText->verticalScrollBar()->maximum() > 0; }
  void ScrollLines(int lines) override {
    // The scroll bar of a QPlainTextEdit counts in lines, so the number of lines can be added to
    // its value directly.
    msgText->verticalScrollBar()->setValue(msgText->verticalScrollBar()->value() + lines);
    msgText->ensureCursorVisible();  // the caret is on the new last line
  }
  void SetTitle(const std::string& title) override { msgWindow->setWindowTitle(Q(title)); }
  void RestoreAndRaise() override {
    msgWindow->showNormal();
    msgWindow->raise();
  }
  void MoveWindow(int x, int y, int w, int h) override {
    // Never smaller than 100 by 60, so a stored size of zero still gives a window that can be
    // found and dragged.
    msgWindow->setGeometry(x, y, std::max(w, 100), std::max(h, 60));
  }
  void ResizeControl(int w, int h) override { msgText->resize(w, h); }
  static std::string Crlf(const std::string& t) {
    std::string o;
    // Drops a carriage return only when a line feed follows: "a\r\nb" becomes "a\nb", three
    // characters instead of four, while a lone carriage return stays. Positions in the window
    // count the shortened text.
    for (size_t i = 0; i < t.size(); ++i)
      if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) o += t[i];
    return o;
  }

  void StatusText(const std::string& text);

  // ---- CUiWindowFactory
  int32_t ChooseItem(const std::string& title, const std::string& prompt,
                     const std::vector<std::string>& items) override {
    QStringList list;
    for (const std::string& i : items) list << Q(i);
    bool ok = false;
    const QString got = QInputDialog::getItem(static_cast<QWidget*>(MainWindowWidget()), Q(title),
                                              Q(prompt), list, 0, false, &ok);
    // Answers the index in the given list, or -1 for a cancel. If two entries read the same, the
    // first one's index is returned.
    return ok ? static_cast<int32_t>(list.indexOf(got)) : -1;
  }
  QoWord OpenSheet(const std::vector<std::string>& objects, const std::string& cls,
                   const std::string& tab, const std::string& title, bool modal,
                   QoWord parent) override {
    QoTUiPropSheetArgs a;
    a.first = objects.empty() ? "" : objects.front();
    a.objects = objects;
    a.className = cls;
    a.tab = tab;
    a.title = title;
    a.modal = modal;
    a.parent = parent;
    return ShowPropSheet(a);
  }
  QoWord ShowPropSheet(const QoTUiPropSheetArgs& a) override {
    // Tried first because a map window's parent word is the map library's and not a widget
    // pointer. Null means the parent is no map frame, and the ordinary sheet below takes over.
    // Modal sheets skip this step.
    if (QDialog* m = a.modal ? nullptr
                             : QoUiQtOpenMapSheet(a.objects, a.className, a.tab, a.title, a.parent,
                                                  a.activePage))
      return reinterpret_cast<QoWord>(m);
    QWidget* owner =
        a.parent ? reinterpret_cast<QWidget*>(a.parent) : static_cast<QWidget*>(MainWindowWidget());
    QoErr err = 0;
    return reinterpret_cast<QoWord>(QoUiShowPropSheet(
        a.first.c_str(), &a.objects, a.className.c_str(), a.tab.c_str(), a.activePage.c_str(),
        a.title.c_str(), a.word, a.record, a.noRequest, a.modal, owner, err));
  }
  QoWord OpenTool(const std::vector<std::string>& objects, const std::string& name, int32_t buttons,
                  QoWord parent) override {
    // a tool whose pages the object's class registers as a sheet of the tool's name
    if (objects.empty()) return 0;
    QoErr ce = 0;
    const char* cls = QoUtGetClassName(objects.front().c_str(), ce);
    int32_t w = 0, h = 0;
    // A failed class lookup gives no pages, which leads to the single page below; the width and
    // height then stay 0.
    std::vector<QoTUiPageDesc> pages =
        cls && !ce ? QoUiSheetPages(cls, name, &w, &h) : std::vector<QoTUiPageDesc>{};
    // else the tool is the object's page of that name
    if (pages.empty()) pages.push_back({"", name, QO_UI_PAGE_STANDALONE, 0});
    QWidget* owner =
        parent ? reinterpret_cast<QWidget*>(parent) : static_cast<QWidget*>(MainWindowWidget());
    QDialog* d =
        QoUiQtOpenPages({objects.front()}, name, std::move(pages), w, h,
                        QoUiWindowTitle(objects.front(), name, false), false, owner, buttons);
    // a page whose layout did the work itself shows nothing
    return reinterpret_cast<QoWord>(d);
  }
  QoWord ShowDialog(const std::string& path, const QoTUiSubDialog& dlg, QoWord parent) override {
    QoTUiPageDesc d{"", dlg.page, QO_UI_PAGE_STANDALONE, dlg.argument};
    QWidget* owner =
        parent ? reinterpret_cast<QWidget*>(parent) : static_cast<QWidget*>(MainWindowWidget());
    // Only a modal value of exactly 1 blocks the other windows. An empty title is replaced by the
    // page's name.
    return reinterpret_cast<QoWord>(QoUiQtOpenPages({path}, "", {d}, 0, 0,
                                                    dlg.title.empty() ? dlg.page : dlg.title,
                                                    dlg.modal == 1, owner, dlg.buttons));
  }
  void ShowError(const std::string& name, const std::string& message,
                 const std::string& object) override {
    QoUiQtShowErrorPage(name, message, object, MainWindowWidget());
  }
  void Raise(QoWord window) override {
    if (auto* w = reinterpret_cast<QWidget*>(window)) {
      w->showNormal();
      w->raise();
      w->activateWindow();
    }
  }
  void CloseWindow(QoWord window) override {
    // at once, while the objects it shows still exist, each through its own kind: a report,
    // graph or dynamic display is a request's window, freed with its page record and request;
    // only sheets and tool dialogs are dialogs
    if (QoUiIsRequestedWindow(window)) {
      QoUiDestroyRequestedWindow(reinterpret_cast<CQoWnd*>(window));
      return;
    }
    delete reinterpret_cast<QDialog*>(window);
  }
  CQoWndView* MakeWndView(CQoWnd* window) override { return QoUiQtMakeView(window); }
  void OpenPageDialog(const std::string& path, const std::string& page, QoWord argument,
                      const std::string& title) override {
    QoTUiPageDesc d;
    d.page = page;
    d.flags = QO_UI_PAGE_STANDALONE;
    d.argument = argument;
    // In contrast to ShowDialog, a dialog opened here is always modal and belongs to the main
    // window.
    QoUiQtOpenPages({path}, "", {d}, 0, 0, title.empty() ? page : title, true, MainWindowWidget());
  }
};

class CQtShell::Impl::Frame : public QMainWindow {
 public:
  // Every move or resize restarts the timer, so a drag is saved once, 300 ms after its last event,
  // and not at every step.
  explicit Frame(Impl* impl) : impl_(impl) {
    saver_.setSingleShot(true);
    saver_.setInterval(300);
    QObject::connect(&saver_, &QTimer::timeout, [this] { SavePlacement(); });
  }
  // Set once the window has been shown. Until then moves come from the startup's own placement,
  // and saving them would overwrite the user's.
  bool startupComplete = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The application can refuse to close. Nothing is saved then and the frame stays open.
    if (!QoUiMainFrameClose()) {
      e->ignore();
      return;
    }
    // Stored as base64 because the state is binary and the store holds text. CreateMainFrame reads
    // the same key back.
    pyx::platform::configStore().set(pyx::platform::ConfigScope::User,
                                     "Software\\QRV\\PYX\\4.0\\ClassBar", "State",
                                     saveState().toBase64().toStdString());
    e->accept();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    if (startupComplete) saver_.start();
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    if (startupComplete) saver_.start();
  }

 private:
  void SavePlacement() {
    // a narrow frame wraps its menu bar: keep room for every row of it
    const int need = QoUiFrameHeightNeeded(height(), style()->pixelMetric(QStyle::PM_SmallIconSize),
                                           style()->pixelMetric(QStyle::PM_TitleBarHeight),
                                           menuBar()->sizeHint().height(),
                                           static_cast<int>(menuBar()->actions().size()));
    // The resize comes back through resizeEvent and starts the timer again, so a grown frame is
    // saved once more with its settled size.
    if (need > 0) resize(width(), need);
    int sw = 0, sh = 0;
    impl_->ScreenSize(sw, sh);
    const QRect r = frameGeometry();
    // Right and bottom are worked out as left plus width and top plus height, because
    // QRect::right() is one less: left 100 and width 800 give 900 here, but 899 there.
    QoUiSavePlacement(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), sw, sh);
  }
  Impl* impl_;
  QTimer saver_;
};

// Null until CreateMainFrame has run, so a box or dialog opened during early startup has no
// parent.
QMainWindow* CQtShell::Impl::MainWindowWidget() const { return frame; }

// Presses on the class bar: the docking hint while the button is held, and the bar kept
// from docking while Ctrl is held, as the hint says.
class ClassBarFilter : public QObject {
 public:
  // The bar is the filter's parent and deletes it. The hint belongs to the shell and must outlive
  // the bar, as it does: the destructor body deletes the frame before the members go.
  ClassBarFilter(QToolBar* bar, CDockingHint* hint) : QObject(bar), bar_(bar), hint_(hint) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) hint_->OnBarPress();
        break;
      // Looked at on every drag step, so pressing or releasing Ctrl in mid-drag takes effect at
      // once. The release below allows all areas again, or the bar could not be docked the next
      // time.
      case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)
          bar_->setAllowedAreas(static_cast<QMouseEvent*>(e)->modifiers() & Qt::ControlModifier
                                    ? Qt::NoToolBarArea
                                    : Qt::AllToolBarAreas);
        break;
      case QEvent::MouseButtonRelease:
        bar_->setAllowedAreas(Qt::AllToolBarAreas);
        // once the press and what it started have been served
        QTimer::singleShot(0, bar_, [h = hint_] { h->OnIdle(); });
        break;
      default:
        break;
    }
    // The filter only watches; the tool bar must still get each event to carry out the drag.
    return false;
  }

 private:
  QToolBar* bar_;
  CDockingHint* hint_;
};

void CQtShell::Impl::StatusText(const std::string& text) {
  if (frame)
    frame->statusBar()->showMessage(
        Q(text.substr(0, text.find('\n')) +
          (text.find('\n') != std::string::npos ? text.substr(text.find('\n') + 1) : "")));
}

// The bar keeps the order of the calls, and barMenus has to grow in the same order for
// EnableBarEntry. The right-justify wish is not used. Opening a menu resets the status line, where
// a hovered item's prompt may still stand.
void CQtShell::Impl::AppendBarPopup(QoWord popup, const std::string& label, bool) {
  auto* m = reinterpret_cast<QMenu*>(popup);
  m->setTitle(Q(label));
  frame->menuBar()->addMenu(m);
  barMenus.push_back(m);
  Prepare(m);
  QObject::connect(m, &QMenu::aboutToShow, [this] { StatusText("Ready"); });
}

void CQtShell::Impl::SetAccelerators(const std::vector<std::pair<char, uint32_t>>&) {
  // Every Ctrl letter goes to the browser, which runs the first item of that letter enabled
  // for the selection now: the label callbacks move letters with the selection (Open and
  // Insert take O and I, Close and Remove Q and R), so the letters of one moment are not
  // enough. A text field being edited keeps its own Ctrl keys.
  if (!shortcuts.empty()) return;
  for (char c = 'A'; c <= 'Z'; ++c) {
    auto* s = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(c)), frame);
    QObject::connect(s, &QShortcut::activated, [this, c] {
      if (browser) browser->OnCtrlLetter(c);
      UpdateButtons();
    });
    shortcuts.push_back(s);
  }
}

bool CQtShell::Impl::CreateMainFrame() {
  frame = new Frame(this);
  frame->setObjectName("PyxMainFrame");  // the one main window new windows stand beside
  classBar = new QToolBar("Create New Objects", frame);
  // saveState and restoreState recognise a tool bar by its object name, so a changed name loses
  // the position users have saved.
  classBar->setObjectName("ClassBar");
  classBar->setIconSize(QSize(20, 16));
  frame->addToolBar(Qt::LeftToolBarArea, classBar);
  frame->statusBar()->showMessage("Ready");
  hint = std::make_unique<CDockingHint>(
      [this](const std::string& t) { frame->statusBar()->showMessage(Q(t)); });
  // The hint has to exist before the filter, which keeps a bare pointer to it.
  classBar->installEventFilter(new ClassBarFilter(classBar, hint.get()));
  tree = new QTreeWidget(frame);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setIconSize(QSize(20, 16));
  // Qt's current item serves only as the caret; what is selected is kept by the browser and
  // painted through SetHighlight.
  tree->setSelectionMode(QAbstractItemView::NoSelection);
  // Editing starts from the platform's edit key only, because clicks and double clicks have
  // meanings of their own here.
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  tree->setExpandsOnDoubleClick(false);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  frame->setCentralWidget(tree);
  // Made after the tree and the class bar, since the browser draws through this object's views and
  // those reach straight for the widgets.
  browser = std::make_unique<CPyxView>(this, this, this);
  browser->onClose = [this] { frame->close(); };
  browser->onShowBar = [this] { classBar->setVisible(true); };

  QObject::connect(tree, &QTreeWidget::currentItemChanged,
                   [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
                     if (selecting || !now || !ids.count(now)) return;
                     QTreeWidgetItem* was = nullptr;
                     // The old item comes from the browser's own caret, not from Qt's previous
                     // row, which may differ after changes made while the signal was muted.
                     QoTUiBrowserItem* oldItem = browser->Caret();
                     QoTUiBrowserItem* newItem = browser->FindItemById(ids[now]);
                     (void)was;
                     const auto mods = QGuiApplication::keyboardModifiers();
                     // The browser hears of the change before and after it, in this order, and
                     // gets Shift and Ctrl with the first call so that it can tell an extending
                     // selection from a plain one.
                     browser->OnSelChanging(oldItem, newItem, mods & Qt::ShiftModifier,
                                            mods & Qt::ControlModifier);
                     browser->OnSelChanged(newItem);
                     UpdateButtons();
                   });
  // Clicking the row that is already current gives no currentItemChanged, so this signal is what
  // lets Ctrl or Shift act on it.
  QObject::connect(tree, &QTreeWidget::itemClicked, [this](QTreeWidgetItem* it, int) {
    if (!ids.count(it)) return;
    const auto mods = QGuiApplication::keyboardModifiers();
    browser->OnClick(browser->FindItemById(ids[it]), mods & Qt::ShiftModifier,
                     mods & Qt::ControlModifier);
  });
  // Qt also sends this signal for new icons and brushes. Those leave the text as the browser knows
  // it, and the comparison below drops them.
  QObject::connect(tree, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* it, int) {
    if (settingText || !ids.count(it)) return;
    QoTUiBrowserItem* item = browser->FindItemById(ids[it]);
    if (!item) return;
    const std::string text = S(it->text(0));
    if (text == item->text) return;
    settingText = true;
    // The typed text is taken back first, so if the browser turns the new name down the row
    // already shows the old one.
    it->setText(0, Q(item->text));  // the browser sets the text itself
    settingText = false;
    // after the editor has closed
    QTimer::singleShot(0, [this, item, text] {
      if (browser->FindItemById(item->id)) browser->OnEndLabelEdit(item, text);
    });
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* it, int) {
    if (!ids.count(it)) return;
    // only a double click on the item's icon opens its sheet; the tree never expands on it
    const QRect r = tree->visualItemRect(it);
    const QPoint at = tree->viewport()->mapFromGlobal(QCursor::pos());
    // The icon's width plus 6 pixels: a row starting at x = 40 with 20-pixel icons opens its sheet
    // for x below 66.
    const int iconRight = r.left() + tree->iconSize().width() + 6;
    if (at.x() < iconRight && at.y() > r.top() && at.y() < r.bottom()) QoUiOpenDefaultSheet();
  });
  QObject::connect(tree, &QTreeWidget::customContextMenuRequested, [this](const QPoint& at) {
    QTreeWidgetItem* it = tree->itemAt(at);
    if (!it || !ids.count(it)) return;
    // Makes the row under the pointer current first, which passes through the selection handler
    // above, so the menu is built for that item and not for the previous selection.
    tree->setCurrentItem(it);
    browser->ContextMenu();
  });
  std::string state;
  // Read last, when the bar has been added and named, because restoreState can only place bars
  // that exist. Without a stored value the bar stays on the left.
  if (pyx::platform::configStore().get(pyx::platform::ConfigScope::User,
                                       "Software\\QRV\\PYX\\4.0\\ClassBar", "State", state))
    frame->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  return true;
}

void CQtShell::Impl::MoveMainWindow(int left, int top, int width, int height) {
  frame->move(left, top);
  // Never smaller than 200 by 150, so that a bad stored size cannot leave a window too small to
  // take hold of.
  frame->resize(std::max(width, 200), std::max(height, 150));
}
void CQtShell::Impl::SetMainTitle(const std::string& title) { frame->setWindowTitle(Q(title)); }
void CQtShell::Impl::ShowMainWindow() {
  frame->show();
  // Only after show, which itself causes move and resize events that must not be saved as the
  // user's placement.
  frame->startupComplete = true;
}

CQtShell::CQtShell() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // Captures the shell rather than the frame, which is still null here and is looked up when a
  // window is made.
  impl_->pctView.owner = [this]() -> QWidget* { return impl_->frame; };
  impl_->pct = std::make_unique<CPctWnd>(&impl_->pctView);
  impl_->pctView.logic = impl_->pct.get();
}

CQtShell::~CQtShell() {
  // its windows are the frame's children; the windows of requests go while their objects exist
  QoUiCloseRequestedWindows();
  // Goes first among the members, while the view it closes displays through is whole; it also
  // takes the percent-complete callbacks out of service.
  impl_->pct.reset();
  QoUiSetShellView(nullptr);
  QoUiSetWindowFactory(nullptr);
  QoUiQtMapUninstall();
  QoUiCaSetOpenAdvanced(nullptr);
  QoUiSetHelpWindow(false);
  // The browser goes before the frame is deleted, since it works on the tree, which is a child of
  // the frame.
  impl_->browser.reset();
  // Takes the message window out of use before its widgets are deleted below, so that a late post
  // no longer writes into them.
  QoWnMsgWndSet(nullptr);
  delete impl_->frame;
  delete impl_->msgWindow;
  delete impl_->splash;
}

bool CQtShell::Start(const std::vector<std::string>& words) {
  // The views are installed before the startup runs, so a box, sheet or map window that the
  // startup asks for already has its Qt side.
  QoUiSetShellView(impl_.get());
  QoUiSetWindowFactory(impl_.get());
  QoUiQtMapInstall();
  QoUiCaSetOpenAdvanced(QoUiQtOpenClsApAdv);
  QoUiSetHelpWindow(true);
  CSplashWnd splash;
  QoTUiStartupResult r =
      QoUiRunStartup(*impl_, splash, words, [] { return QoPyxInit(QoPyxConsoleWatch()); });
  // The buttons were added during the startup without a state of their own; this sets them for the
  // first selection.
  UpdateButtons();
  return r.ok;
}

QMainWindow* CQtShell::MainWindow() const { return impl_->frame; }
QTreeWidget* CQtShell::Tree() const { return impl_->tree; }
void CQtShell::UpdateButtons() { impl_->UpdateButtons(); }

int QoUiRunWindowed(int argc, char** argv, const std::vector<std::string>& words) {
  // Made before any other Qt object and destroyed after all of them, because widgets cannot exist
  // without it.
  QApplication qapp(argc, argv);
  QoUiKeepCNumbers();
  // map windows, printing and saved pictures draw through the QPainter device
  QoGxQtInstall();
  QoXrtQtInstall();
  pyx::QtEventLoop loop;
  // In place before the console and the startup, so that whatever asks for the current loop from
  // then on gets the Qt one.
  pyx::SetCurrentEventLoop(&loop);
  QoPyxConsoleStart();
  // The exit code if the startup fails. Otherwise the event loop's result replaces it.
  int code = 1;
  {
    // The inner block destroys the shell and its windows before QoPyxStop, while the objects they
    // show still exist.
    CQtShell shell;
    if (shell.Start(words)) code = loop.Run();
    QoErr e = 0;
    // Runs whether or not the startup succeeded, with the shell still alive. Its error is not
    // looked at and does not change the exit code.
    ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHClean", 0, e);
  }
  QoErr stopErr = 0;
  QoPyxStop(stopErr);
  // The loop is a local of this function, so the shared pointer to it is cleared before it goes
  // out of scope.
  pyx::SetCurrentEventLoop(nullptr);
  return code;
}
