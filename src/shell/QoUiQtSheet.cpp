#include "shell/QoUiQtSheet.h"

#include <strings.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "addons/catalog/pages/QoUiClsApp.h"
#include "app/QoPyx.h"
#include "app/QoUiRegistry.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiQtDraw.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "units/QoUtUnits.h"

std::string QoUiQtUnitText(const QoTUiEdit& e) {
  if (e.valueKind == QO_UI_EDIT_TEXT || e.dimension == QO_DIM_RESERVED || !QoUtUnitsGetRegistry())
    return "";
  QoErr err = 0;
  QoTUtDimension* d = QoUtUnitsFindDimension(e.dimension, err);
  if (!d || err) return "";
  if (e.fixedUnit >= 0) {
    const QoTUtUnit* u = d->units ? QoUtUnitsFindUnit(e.fixedUnit, d, err) : nullptr;
    return u && !err && u->abbrev ? u->abbrev : "";
  }
  if (e.units) {
    char* a = QoUtUnitsGetSetAbbrev(e.dimension, e.units, err);
    std::string out = a && !err ? a : "";
    QoErr fe = 0;
    if (a) QoMMemFree(a, fe);
    return out;
  }
  // without a set the value is shown in the internal unit
  return !d->derived && d->internal && d->internal->abbrev ? d->internal->abbrev : "";
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A caption with one colon at its end where its text and the sheet's both brought one.
std::string OneColon(std::string t) {
  if (t.size() < 2 || t.back() != ':') return t;
  while (t.size() >= 2 && t[t.size() - 2] == ':') t.pop_back();
  return t;
}

class QtControl;

// One row of a page's form: the caption before the field, the field, and what stands beside
// it (its unit, a chooser, the page's own unit label). The row is shown while its field is, or
// while the check box that captions it is: a hidden field takes its caption and unit with it
// and leaves no gap between the rows around it.
struct FormRow {
  QFormLayout* form = nullptr;
  QLayout* layout = nullptr;  // the field's row of widgets
  QtControl* field = nullptr;
  QWidget* caption = nullptr;       // a caption the sheet made (no control of its own)
  QtControl* captionCtl = nullptr;  // the page's static or check box that captions it
  bool checkCaption = false;
  QLabel* unit = nullptr;
  std::vector<QtControl*> beside;  // a chooser, the page's own unit label
  bool shown = true;
  void Update();
};

// One control of a page, whichever widget it is.
class QtControl : public CQoControl {
 public:
  explicit QtControl(QWidget* w) : w_(w) {}
  QWidget* Widget() const { return w_; }
  // The field's unit label, which follows the field's unit set on each reload.
  void SetUnit(QLabel* unit, const QoTUiEdit* edit) {
    unit_ = unit;
    edit_ = edit;
  }
  // The form row the control stands in.
  void SetRow(FormRow* row) { row_ = row; }
  FormRow* Row() const { return row_; }
  // A second label of a static's text: the caption of a later field it also names.
  void SetMirror(QLabel* mirror) { mirror_ = mirror; }
  // The static stands before a field as its caption.
  void SetCaption(bool on) { caption_ = on; }
  bool Shown() const { return shown_; }
  void SetShown(bool on) override {
    shown_ = on;
    if (row_)
      row_->Update();
    else
      w_->setVisible(on);
  }
  void SetEnabled(bool on) override {
    w_->setEnabled(on);
    if (mirror_) mirror_->setEnabled(on);
    if (unit_) unit_->setEnabled(on);
  }
  void SetText(const std::string& t) override {
    if (auto* e = qobject_cast<QLineEdit*>(w_))
      e->setText(Q(t));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w_))
      p->setPlainText(Q(t));
    else if (auto* l = qobject_cast<QLabel*>(w_)) {
      // a page's text that captions a field reads as the sheet's own captions do, with one
      // colon ("Semi-major Axis:" beside "Epoch:")
      std::string text = t;
      if (caption_ && !text.empty() && text.front() != '(' &&
          (std::isalnum(static_cast<unsigned char>(text.back())) || text.back() == ')'))
        text += ':';
      l->setText(Q(OneColon(text)));
      if (mirror_) mirror_->setText(l->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w_))
      b->setText(Q(OneColon(t)));
    else if (auto* g = qobject_cast<QGroupBox*>(w_))
      g->setTitle(Q(OneColon(t)));
    // the unit follows the field's set, which the page may have changed with the value
    if (unit_ && edit_) {
      unit_->setText(Q(QoUiQtUnitText(*edit_)));
      if (row_) row_->Update();
    }
  }
  std::string Text() const override {
    if (auto* e = qobject_cast<QLineEdit*>(w_)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w_)) return p->toPlainText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w_)) return l->text().toStdString();
    return "";
  }
  void SetReadOnly(bool on) override {
    if (auto* e = qobject_cast<QLineEdit*>(w_)) e->setReadOnly(on);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w_)) p->setReadOnly(on);
  }
  void SetCheck(int s) override {
    if (auto* c = qobject_cast<QCheckBox*>(w_))
      c->setCheckState(s == 2 ? Qt::PartiallyChecked : s ? Qt::Checked : Qt::Unchecked);
    else if (auto* r = qobject_cast<QRadioButton*>(w_))
      r->setChecked(s != 0);
  }
  int Check() const override {
    if (auto* c = qobject_cast<QCheckBox*>(w_))
      return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    if (auto* r = qobject_cast<QRadioButton*>(w_)) return r->isChecked() ? 1 : 0;
    return 0;
  }
  void SetThreeState(bool on) override {
    if (auto* c = qobject_cast<QCheckBox*>(w_)) c->setTristate(on);
  }
  void SetItems(const std::vector<std::string>& items) override {
    if (auto* c = qobject_cast<QComboBox*>(w_)) {
      c->clear();
      // an item is a choice, not a caption: a page's item that is also the caption of the field
      // it switches ("Wavelength:") is shown without its colon
      for (const auto& i : items)
        c->addItem(Q(i.size() > 1 && i.back() == ':' ? i.substr(0, i.size() - 1) : i));
      if (auto* box = dynamic_cast<QtChoiceBox*>(c)) box->ItemsChanged();
    } else if (auto* l = qobject_cast<QListWidget*>(w_)) {
      // filling is no user's selection: its signals would reach the page, which fills again
      const QSignalBlocker quiet(l);
      l->clear();
      for (const auto& i : items) l->addItem(Q(i));
    }
  }
  void SetItemExtras(const std::vector<int32_t>& extras) override {
    if (auto* c = dynamic_cast<QtChoiceBox*>(w_)) c->SetExtras(extras);
  }
  void SetCurrent(int i) override {
    if (auto* c = qobject_cast<QComboBox*>(w_)) c->setCurrentIndex(i);
  }
  int Current() const override {
    if (auto* c = qobject_cast<QComboBox*>(w_)) return c->currentIndex();
    return -1;
  }
  void SetSelectedRows(const std::vector<int>& rows) override {
    if (auto* l = qobject_cast<QListWidget*>(w_)) {
      const QSignalBlocker quiet(l);  // as for the trees below
      l->clearSelection();
      for (int r : rows)
        if (QListWidgetItem* it = l->item(r)) it->setSelected(true);
      // the first selected row is the current one and in view, where a person sees it
      if (QListWidgetItem* first = rows.empty() ? nullptr : l->item(rows.front())) {
        l->selectionModel()->setCurrentIndex(l->indexFromItem(first),
                                             QItemSelectionModel::NoUpdate);
        l->scrollToItem(first);
      }
    } else if (auto* t = qobject_cast<QTreeWidget*>(w_)) {
      const QSignalBlocker quiet(t);  // loading is no user's selection
      t->clearSelection();
      const QList<QTreeWidgetItem*> items = Items(t);
      for (int r : rows)
        if (r >= 0 && r < items.size()) items[r]->setSelected(true);
      // the first selected node is the caret, its parents unfolded to show it
      for (int r : rows)
        if (r >= 0 && r < items.size()) {
          t->setCurrentItem(items[r], 0, QItemSelectionModel::NoUpdate);
          t->scrollToItem(items[r]);
          break;
        }
    }
  }
  std::vector<int> SelectedRows() const override {
    std::vector<int> out;
    if (auto* l = qobject_cast<QListWidget*>(w_)) {
      for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) out.push_back(i);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w_)) {
      const QList<QTreeWidgetItem*> items = Items(t);
      for (int i = 0; i < items.size(); ++i)
        if (items[i]->isSelected()) out.push_back(i);
    }
    return out;
  }
  void SetTree(const std::vector<QoTUiObjTreeNode>& roots, bool rebuild) override {
    auto* t = qobject_cast<QTreeWidget*>(w_);
    if (!t) return;
    const QSignalBlocker quiet(t);
    if (rebuild) {
      t->clear();
      for (const QoTUiObjTreeNode& n : roots) Insert(t, nullptr, n, 0);
      return;
    }
    QList<QTreeWidgetItem*> items = Items(t);
    std::vector<const QoTUiObjTreeNode*> nodes;
    Flatten(roots, nodes, 0);
    for (int i = 0; i < items.size() && i < static_cast<int>(nodes.size()); ++i)
      Show(items[i], *nodes[i]);
  }
  int TextWidth(const std::string& t) const override {
    return QFontMetrics(w_->font()).horizontalAdvance(Q(t));
  }
  void SetHorizontalExtent(int) override {}
  void InsertColumn(int index, const std::string& title, int width, int) override {
    if (auto* t = qobject_cast<QTreeWidget*>(w_)) {
      if (t->columnCount() <= index) t->setColumnCount(index + 1);
      t->headerItem()->setText(index, Q(title));
      t->setColumnWidth(index, width);
    }
  }
  void SetRows(const std::vector<std::vector<std::string>>& rows) override {
    if (auto* t = qobject_cast<QTreeWidget*>(w_)) {
      const QSignalBlocker quiet(t);
      t->clear();
      for (const auto& r : rows) {
        auto* it = new QTreeWidgetItem(t);
        for (size_t c = 0; c < r.size(); ++c) it->setText(static_cast<int>(c), Q(r[c]));
      }
    }
  }
  void SetDrawing(const QoTUiDrawing* d) override {
    if (auto* v = dynamic_cast<QtDrawingView*>(w_)) v->SetDrawing(d);
  }
  void SetRange(int lo, int hi) override {
    if (auto* s = qobject_cast<QSlider*>(w_)) s->setRange(lo, hi);
  }
  void SetPosition(int p) override {
    if (auto* s = qobject_cast<QSlider*>(w_)) s->setValue(p);
  }
  int Position() const override {
    if (auto* s = qobject_cast<QSlider*>(w_)) return s->value();
    return 0;
  }

 private:
  // Every item of a tree, depth-first, each before its children.
  static QList<QTreeWidgetItem*> Items(QTreeWidget* t) {
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(t); *it; ++it) out << *it;
    return out;
  }
  static void Flatten(const std::vector<QoTUiObjTreeNode>& nodes,
                      std::vector<const QoTUiObjTreeNode*>& out, int depth) {
    if (depth > 64) return;
    for (const QoTUiObjTreeNode& n : nodes) {
      out.push_back(&n);
      Flatten(n.children, out, depth + 1);
    }
  }
  static void Show(QTreeWidgetItem* it, const QoTUiObjTreeNode& n) {
    it->setText(0, Q(n.name));
    QFont f = it->font(0);
    f.setBold(n.bold != 0);
    it->setFont(0, f);
    it->setBackground(
        0, n.highlight ? QApplication::palette().brush(QPalette::AlternateBase) : QBrush());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!n.enabled) flags = Qt::NoItemFlags;
    it->setFlags(flags);
  }
  static void Insert(QTreeWidget* t, QTreeWidgetItem* parent, const QoTUiObjTreeNode& n,
                     int depth) {
    if (depth > 64) return;
    auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
    Show(it, n);
    for (const QoTUiObjTreeNode& c : n.children) Insert(t, it, c, depth + 1);
  }
  QWidget* w_;
  QLabel* unit_ = nullptr;
  const QoTUiEdit* edit_ = nullptr;
  FormRow* row_ = nullptr;
  QLabel* mirror_ = nullptr;
  bool shown_ = true;
  bool caption_ = false;
};

void FormRow::Update() {
  const bool on = !field || field->Shown() || (checkCaption && captionCtl && captionCtl->Shown());
  if (on != shown) {
    shown = on;
    int r = -1;
    QFormLayout::ItemRole role;
    form->getLayoutPosition(layout, &r, &role);
    if (r >= 0) form->setRowVisible(r, on);
  }
  // a hidden row has hidden all it holds; a row shown again shows each as its control says
  if (!on) return;
  const bool fieldOn = !field || field->Shown();
  if (field) field->Widget()->setVisible(fieldOn);
  if (caption) caption->setVisible(fieldOn);
  if (captionCtl)
    captionCtl->Widget()->setVisible(captionCtl->Shown() && (fieldOn || checkCaption));
  if (unit) unit->setVisible(fieldOn && !unit->text().isEmpty());
  for (QtControl* c : beside) c->Widget()->setVisible(c->Shown());
}

}  // namespace

std::unique_ptr<CQoControl> QoUiQtControl(QWidget* widget) {
  return std::make_unique<QtControl>(widget);
}

namespace {
// "CSV files" for ".csv": what a person calls the files of that extension.
std::string ExtensionFiles(const std::string& x) {
  std::string name;
  for (char c : x.substr(x.rfind('.') == std::string::npos ? 0 : x.rfind('.') + 1))
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name.empty() ? "All files" : name + " files";
}
}  // namespace

std::string QoUiFilterText(const std::string& kind, const std::string& suffix) {
  if (suffix.empty() || suffix == ".*") return "All files (*)";
  // a window's chooser that names its files only "Files" names them by their extension
  std::string k = kind;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  std::string lower;
  for (char c : k) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string label = lower.empty() || lower == "files" ? ExtensionFiles(suffix)
                            : lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "files") == 0
                                ? k
                                : k + " Files";
  return label + " (*" + suffix + ")";
}

std::string QoUiPageTitle(const std::string& page) {
  // (the style tools' pages are named after their tools, whose captions name what they make)
  static const std::pair<const char*, const char*> kTitles[] = {
      {"AzElMask", "Az-El Mask"},
      {"ClsApAdv", "Close Approach Advanced"},
      {"Pyx Report Tool", "Report"},
      {"Pyx Graph Tool", "Graph"},
      {"Pyx Strip Chart Tool", "Strip Chart"},
      {"Pyx Dynamic Display Tool", "Dynamic Display"}};
  for (const auto& [name, title] : kTitles)
    if (strcasecmp(page.c_str(), name) == 0) return title;
  return page;
}

std::string QoUiQtFileFilter(const QoTUiFile& f) {
  std::string out;
  for (const std::string& x : f.extensions) {
    if (x.empty()) continue;
    // ".*" is every file; any other extension matches in either case
    std::string pattern = "*";
    if (x == ".*") {
      pattern = "*";
    } else {
      for (char c : x) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u))
          pattern += std::string("[") + static_cast<char>(std::tolower(u)) +
                     static_cast<char>(std::toupper(u)) + "]";
        else
          pattern += c;
      }
    }
    if (!out.empty()) out += ";;";
    out += (x == ".*" ? std::string("All files") : ExtensionFiles(x)) + " (" + pattern + ")";
  }
  return out;
}

namespace {

class QtSheet;
using Controls = std::map<int32_t, std::unique_ptr<QtControl>>;

// The sheet's OK, Cancel, Apply and Help, off while a chooser runs.
void EnableSheetButtons(QWidget* sheet, bool on) {
  if (!sheet) return;
  if (auto* box = sheet->findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) b->setEnabled(on);
}

// The controls of one page, and what its buttons open for the sheet's object.
class PageControls : public CQoWidgetHost {
 public:
  PageControls(CPyxSheetHost* sheet, QWidget* dialog, std::string path)
      : sheet_(sheet), dialog_(dialog), path_(std::move(path)) {}
  CQoControl* Control(int32_t id) override {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second.get();
  }
  void EntryError(const std::vector<std::string>& lines) override { sheet_->EntryError(lines); }
  std::vector<std::string> ChooseFiles(const QoTUiFile& f) override {
    if (!QoUiCanAskUser()) return {};
    // the chooser starts in the descriptor's folder, or in Home when that is not there
    QString dir = QString::fromStdString(f.directory);
    if (dir.isEmpty() || !QDir(dir).exists()) {
      QoErr e = 0;
      const auto* home = reinterpret_cast<const char*>(ExecFirst("/", QO_DOWN, "Home", 0, e));
      dir = home && !e ? QString::fromUtf8(home) : QDir::homePath();
    }
    EnableSheetButtons(dialog_, false);
    std::vector<std::string> out;
    if (f.mode == 2) {
      const std::string d = CDirPicker(dialog_, f.title, dir.toStdString()).Pick();
      if (!d.empty()) out.push_back(d);
    } else {
      const QString filter = QString::fromStdString(QoUiQtFileFilter(f));
      const QString start = dir + "/" + QString::fromStdString(f.file);
      if (f.mode == 0) {
        const QString p =
            QFileDialog::getSaveFileName(dialog_, QString::fromStdString(f.title), start, filter);
        if (!p.isEmpty()) out.push_back(p.toStdString());
      } else if (f.several == 1) {
        for (const QString& p :
             QFileDialog::getOpenFileNames(dialog_, QString::fromStdString(f.title), start, filter))
          out.push_back(p.toStdString());
      } else {
        const QString p =
            QFileDialog::getOpenFileName(dialog_, QString::fromStdString(f.title), start, filter);
        if (!p.isEmpty()) out.push_back(p.toStdString());
      }
    }
    EnableSheetButtons(dialog_, true);
    return out;
  }
  void OpenSubPage(const QoTUiButton& b) override {
    if (QoUiCanAskUser()) QoUiShowSubPage(path_, b, reinterpret_cast<QoWord>(dialog_));
  }
  void OpenTool(const std::string& tool) override {
    QoErr e = 0;
    QoUiToolDialogRequest(path_.c_str(), tool.c_str(), reinterpret_cast<QoWord>(dialog_), 0, e);
  }
  Controls controls;
  std::vector<std::unique_ptr<FormRow>> rows;

 private:
  CPyxSheetHost* sheet_;
  QWidget* dialog_;
  std::string path_;
};

// A page's scroll area, as large as its page wants to be: the sheet is sized from it and
// scrolls only where the screen is too small for the page.
class PageScroll : public QScrollArea {
 public:
  explicit PageScroll(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // the keys go to the page's first field, as they would without the scroll area
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override {
    const QSize s = widget() ? widget()->sizeHint() : QSize(0, 0);
    return s + QSize(2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 2 * frameWidth());
  }
};

class QtSheet : public QDialog, public CPyxSheetHost {
 public:
  // buttons: 1 OK, 2 Apply, 4 Cancel, 8 Help
  QtSheet(const std::vector<std::string>& objects, const std::string& tab,
          std::vector<QoTUiPageDesc> pages, int32_t buttons, QWidget* parent)
      : QDialog(parent),
        sheet_(objects, tab, std::move(pages), this),
        path_(objects.empty() ? "" : objects.front()),
        tab_(tab) {
    setAttribute(Qt::WA_DeleteOnClose);
    tabs_ = new QTabWidget(this);
    QDialogButtonBox::StandardButtons shown;
    if (buttons & 1) shown |= QDialogButtonBox::Ok;
    if (buttons & 4) shown |= QDialogButtonBox::Cancel;
    if (buttons & 2) shown |= QDialogButtonBox::Apply;
    if (buttons & 8) shown |= QDialogButtonBox::Help;
    auto* box = new QDialogButtonBox(shown, this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs_);
    v->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, this, [this] {
      if (sheet_.Ok()) QDialog::accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, this, [this] { QDialog::reject(); });
    if (QPushButton* apply = box->button(QDialogButtonBox::Apply))
      QObject::connect(apply, &QPushButton::clicked, this, [this] { sheet_.Apply(); });
    QObject::connect(box, &QDialogButtonBox::helpRequested, this, [this] {
      // a page that could not be made asks for its own topic, not for the page selected before it
      const int i = tabs_->currentIndex();
      if (i >= 0 && static_cast<size_t>(i) < pageOf_.size() && pageOf_[i] < 0 && !path_.empty())
        for (const QoTUiPageDesc& d : sheet_.Descs())
          if (Q(QoUiPageTitle(d.page)) == tabs_->tabText(i)) {
            Help(path_, (d.flags & QO_UI_PAGE_STANDALONE) ? std::string() : tab_, d.page);
            return;
          }
      sheet_.Help();
    });
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
      if (i >= 0 && static_cast<size_t>(i) < pageOf_.size() && pageOf_[i] >= 0)
        sheet_.SelectPage(static_cast<size_t>(pageOf_[i]));
    });
  }
  ~QtSheet() override {
    // an open-window record still listed no longer names this sheet
    if (record_)
      for (const auto& p : QoUiOpenWindows())
        if (p.get() == record_ &&
            p->sheet == reinterpret_cast<QoWord>(static_cast<QDialog*>(this))) {
          p->sheet = 0;
          p->sheetObjects.clear();
        }
    sheet_.Close();
    QoErr e = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiUnRegWin",
              reinterpret_cast<QoWord>(static_cast<QDialog*>(this)), e);
  }
  // The tabs, with the page named `active` in front (the first page when none is).
  bool Build(const std::string& active = "") {
    // the tab shown while building is no page the user selected
    const QSignalBlocker quiet(tabs_);
    if (!sheet_.Open(active)) return false;
    // the tabs in the order asked for; a page that could not be made shows its error page
    size_t next = 0;
    // a page this build has no layout for is not offered beside pages that work (the README
    // lists those still to come, and the commands that set what they would); a window of
    // nothing else, which its menu item does not offer, says why on its error pages
    bool anyBuilt = false;
    for (const QoTUiPageDesc& d : sheet_.Descs())
      anyBuilt = anyBuilt || path_.empty() || QoUiPageBuilt(path_, d);
    for (const QoTUiPageDesc& d : sheet_.Descs()) {
      if (next < sheet_.PageCount() && sheet_.Page(next)->Desc().page == d.page) {
        AddPage(sheet_.Page(next), static_cast<int>(next));
        ++next;
        continue;
      }
      if (anyBuilt && !path_.empty() && !QoUiPageBuilt(path_, d)) continue;
      auto err = errors_.find(d.page);
      if (err != errors_.end()) {
        tabs_->addTab(new CTabERROR(d.page, err->second.first, err->second.second, tabs_),
                      Q(QoUiPageTitle(d.page)));
        pageOf_.push_back(-1);
      }
    }
    for (size_t i = 0; i < sheet_.PageCount(); ++i)
      if (sheet_.Page(i)->Widgets()) {
        sheet_.Page(i)->Widgets()->RefreshAll();
        sheet_.Page(i)->Widgets()->UpdateAll();
      }
    for (auto& [scroll, page] : unscrolled_) scroll->setWidget(page);
    unscrolled_.clear();
    const auto front = std::find(pageOf_.begin(), pageOf_.end(), static_cast<int>(sheet_.Active()));
    if (front != pageOf_.end()) tabs_->setCurrentIndex(static_cast<int>(front - pageOf_.begin()));
    return tabs_->count() > 0;
  }

  // ---- CPyxSheetHost
  CQoWidgetHost* PageHost(const CQoPropertyPage* page) override {
    auto& h = hosts_[page];
    if (!h) h = std::make_unique<PageControls>(this, this, path_);
    return h.get();
  }
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>& lines) override {
    QString t;
    for (const auto& l : lines) t += Q(l) + "\n";
    // the box takes the focus from the field, which would read the refused entry again
    const bool was = erring_;
    erring_ = true;
    QMessageBox::critical(this, "Entry ERROR", t);
    erring_ = was;
  }
  void ShowMessage(const QoTUiMsgLines& m) override {
    QString t;
    for (const auto& l : m.lines) t += Q(l) + "\n";
    QMessageBox::warning(this, windowTitle(), t);
  }
  void ShowErrorPage(const std::string& page, const std::string& message,
                     const std::string& object) override {
    errors_[page] = {message, object};
  }
  void Help(const std::string& path, const std::string& tab, const std::string& page) override {
    QoErr e = 0;
    QoUiDisplayHelp(path.c_str(), tab.c_str(), page.c_str(), e);
  }

 protected:
  // A page that keeps Enter and Escape for its fields: they neither apply nor close the sheet.
  void keyPressEvent(QKeyEvent* ev) override {
    const int k = ev->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) && ActiveKeepsKeys()) {
      ev->accept();
      return;
    }
    QDialog::keyPressEvent(ev);
  }
  bool ActiveKeepsKeys() const {
    const int i = tabs_ ? tabs_->currentIndex() : -1;
    if (i < 0 || static_cast<size_t>(i) >= pageOf_.size() || pageOf_[i] < 0) return false;
    auto& sheet = const_cast<CPyxSheet&>(sheet_);
    return (sheet.Page(static_cast<size_t>(pageOf_[i]))->LayoutDesc().flags &
            QO_UI_PAGE_KEEP_KEYS) != 0;
  }

 private:
  // A page's bindings laid out as a form: each field on a row of its own, its caption on the
  // left and its unit on the right, a group title framing what follows, lists taking the room
  // that is left; the page scrolls where the screen is too small for it.
  void AddPage(CQoPropertyPage* page, int index) {
    auto* w = new QWidget;
    // the page's columns: one, unless its placement starts another
    auto* columns = new QHBoxLayout(w);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout;
    columns->addLayout(outer, 1);
    QFormLayout* form = NewForm();
    outer->addLayout(form);
    QWidget* group = nullptr;  // the group box the form is in, if any
    auto* host = static_cast<PageControls*>(PageHost(page));
    Controls& ctl = host->controls;
    CQoWidgetList* list = page->Widgets();
    const QoTUiBindingList binds = Placed(page->Bindings(), page->LayoutDesc().placement);
    const QFontMetrics fm(w->font());
    QWidget* pending = nullptr;  // a static or check box waiting for the field it captions
    QtControl* pendingCtl = nullptr;
    bool pendingCheck = false;
    QString pendingText;
    bool grows = false;
    QHBoxLayout* lastRow = nullptr;      // the last field's row, for a chooser button beside it
    FormRow* lastFormRow = nullptr;      // and its form row
    QtControl* lastStatic = nullptr;     // the page's static that captions the field placed last
    QHBoxLayout* lastButtons = nullptr;  // the last row of buttons, for the buttons after them
    auto flush = [&] {
      // a caption or check box alone on its row, at its own width
      if (pending) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(pending);
        row->addStretch(1);
        form->addRow(row);
      }
      pending = nullptr;
      pendingCtl = nullptr;
      pendingCheck = false;
      pendingText.clear();
    };
    // Whether the caption waiting names a field further down rather than the field i: the
    // page listed its caption before fields that are not its own.
    auto belongsLater = [&](size_t i) {
      if (pendingCheck || pendingText.isEmpty()) return false;
      const QString mine = NameKey(NameOf(binds[i]));
      const QString wanted = NameKey(pendingText.toStdString());
      if (mine.isEmpty() || mine == wanted) return false;
      for (size_t j = i + 1; j < binds.size(); ++j) {
        const int32_t k = binds[j].Kind();
        if (k == QO_UI_STATIC || k == QO_UI_STATIC_VALUE || k == QO_UI_GROUP) break;
        if (NameKey(NameOf(binds[j])) == wanted) return true;
      }
      return false;
    };
    // A field at the width its values need: numbers about 12 characters, dates about 24,
    // texts 24 and file names 40.
    auto size = [&](size_t i, QWidget* field, const QoTUiEdit* e) {
      int chars = 13;
      bool fixed = true;
      if (e && e->valueKind == QO_UI_EDIT_TEXT) {
        chars = 24;
        fixed = false;
      } else if (e && e->dimension != QO_DIM_RESERVED && QoUtUnitsGetRegistry()) {
        QoErr de = 0;
        if (QoUtUnitsGetDimensionKind(e->dimension, de) == QO_DIM_TEXT && !de) chars = 24;
      }
      if (i + 1 < binds.size() && binds[i + 1].Kind() == QO_UI_FILE) {
        chars = 40;
        fixed = false;
      }
      const int px = fm.horizontalAdvance(QLatin1Char('0')) * chars + 12;
      if (fixed)
        field->setFixedWidth(px);
      else
        field->setMinimumWidth(px);
    };
    // The field of binding i on its row, after its caption, with its unit.
    QtControl* lastEdit = nullptr;  // the last edit field, whose unit a static after it may be
    QLabel* lastUnit = nullptr;
    auto place = [&](size_t i, QWidget* field, QtControl* c, const QoTUiEdit* edit,
                     bool ownCaption = true) {
      const QoTUiWidget& b = binds[i];
      QWidget* caption = nullptr;
      QtControl* captionCtl = nullptr;
      bool check = false;
      bool made = false;
      if (pending && pendingCheck && !b.caption.empty()) flush();
      QtControl* named = lastStatic;
      lastStatic = nullptr;
      if (pending && !belongsLater(i)) {
        caption = pending;
        captionCtl = pendingCtl;
        check = pendingCheck;
        if (!check) lastStatic = pendingCtl;
        if (!check && captionCtl) {
          captionCtl->SetCaption(true);
          // the text it has now, read again as a caption
          if (auto* l = qobject_cast<QLabel*>(caption); l && !l->text().isEmpty())
            captionCtl->SetText(l->text().toStdString());
        }
        pending = nullptr;
        pendingCtl = nullptr;
        pendingCheck = false;
        pendingText.clear();
      } else {
        std::string text = b.caption.empty() || !ownCaption ? (edit ? edit->name : "") : b.caption;
        if (!text.empty()) {
          if (text.back() != ':') text += ':';
          caption = new QLabel(Q(OneColon(text)), w);
          made = true;
        } else if (named && c && lastFormRow && lastFormRow->field) {
          // a field of no caption right after one a page's static names: the page shows one
          // of the two at a time (the orientation editor's fourth field or its sequence), and
          // the static's text names whichever is shown
          auto* mirror = new QLabel(static_cast<QLabel*>(named->Widget())->text(), w);
          named->SetMirror(mirror);
          caption = mirror;
          made = true;
        }
      }
      QLabel* unit = nullptr;
      if (edit && edit->dimension != QO_DIM_RESERVED) {
        unit = new QLabel(Q(QoUiQtUnitText(*edit)), w);
        field->setProperty("pyxDimension", edit->dimension);
      }
      lastButtons = nullptr;
      // the field at its own width, whatever room the row has
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(field);
      if (unit) row->addWidget(unit);
      row->addStretch(1);
      lastRow = row;
      if (caption)
        form->addRow(caption, row);
      else
        form->addRow(row);
      lastFormRow = nullptr;
      if (c) {
        auto r = std::make_unique<FormRow>();
        r->form = form;
        r->layout = row;
        r->field = c;
        r->caption = made ? caption : nullptr;
        r->captionCtl = made ? nullptr : captionCtl;
        r->checkCaption = check;
        r->unit = unit;
        c->SetRow(r.get());
        c->SetUnit(unit, edit);
        if (r->captionCtl) r->captionCtl->SetRow(r.get());
        lastFormRow = r.get();
        host->rows.push_back(std::move(r));
      }
      lastEdit = edit ? c : nullptr;
      lastUnit = unit;
    };
    // A widget across the form's width (a list, a drawing), below its caption: the static
    // before it, or the binding's own caption.
    auto wide = [&](QWidget* field, const std::string& caption = std::string()) {
      if (!pending && !caption.empty())
        pending = new QLabel(Q(OneColon(caption.back() == ':' ? caption : caption + ':')), w);
      flush();
      lastRow = nullptr;
      lastFormRow = nullptr;
      lastStatic = nullptr;
      lastButtons = nullptr;
      field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      form->addRow(field);
      if (group)
        outer->setStretchFactor(group, 1);
      else
        outer->setStretchFactor(form, 1);
      grows = true;
    };
    // A button at its own size, beside the field it chooses for or the buttons before it.
    auto button = [&](QWidget* p, QtControl* control, bool chooser) {
      if (chooser && lastRow && !pending) {
        lastRow->insertWidget(lastRow->count() - 1, p);
        lastRow = nullptr;
        if (lastFormRow) {
          lastFormRow->beside.push_back(control);
          control->SetRow(lastFormRow);
        }
        lastFormRow = nullptr;
        return;
      }
      if (lastButtons && !pending) {
        lastButtons->insertWidget(lastButtons->count() - 1, p);
        return;
      }
      QWidget* caption = pending && !pendingCheck ? pending : nullptr;
      if (caption) {
        pending = nullptr;
        pendingCtl = nullptr;
        pendingText.clear();
      } else {
        flush();
      }
      lastFormRow = nullptr;
      lastStatic = nullptr;
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(p);
      row->addStretch(1);
      if (caption)
        form->addRow(caption, row);
      else
        form->addRow(row);
      lastButtons = caption ? nullptr : row;
      lastRow = nullptr;
    };
    for (size_t i = 0; i < binds.size(); ++i) {
      const QoTUiWidget& b = binds[i];
      const int32_t id = b.id;
      const int32_t kind = b.Kind();
      if (kind == QO_UI_NEXT_COLUMN) {
        // what follows stands in a column of its own, right of the last
        flush();
        if (!grows) outer->addStretch(1);
        grows = false;
        outer = new QVBoxLayout;
        columns->addLayout(outer, 1);
        form = NewForm();
        outer->addLayout(form);
        group = nullptr;
        lastRow = nullptr;
        lastFormRow = nullptr;
        lastStatic = nullptr;
        lastButtons = nullptr;
        lastEdit = nullptr;
        lastUnit = nullptr;
        continue;
      }
      if (kind != QO_UI_BUTTON && kind != QO_UI_DIALOG_BUTTON && kind != QO_UI_TOOL_BUTTON &&
          kind != QO_UI_FILE)
        lastButtons = nullptr;
      // only the field right after a static's own field may share its text
      if (kind != QO_UI_CHOICE && kind != QO_UI_CHOICE2 && kind != QO_UI_EDIT && kind != QO_UI_TEXT)
        lastStatic = nullptr;
      switch (kind) {
        case QO_UI_GROUP: {
          flush();
          auto* g = new QGroupBox(Q(OneColon(b.caption)), w);
          form = NewForm();
          g->setLayout(form);
          outer->addWidget(g);
          group = g;
          lastRow = nullptr;
          lastFormRow = nullptr;
          ctl[id] = std::make_unique<QtControl>(g);
          break;
        }
        case QO_UI_STATIC:
        case QO_UI_STATIC_VALUE: {
          QHBoxLayout* fieldRow = pending ? nullptr : lastRow;
          // a value right after a caption is shown beside it
          QWidget* caption =
              kind == QO_UI_STATIC_VALUE && b.caption.empty() && pending && !pendingCheck ? pending
                                                                                          : nullptr;
          if (caption) {
            pending = nullptr;
            pendingCtl = nullptr;
            pendingText.clear();
          }
          FormRow* fieldFormRow = pending ? nullptr : lastFormRow;
          flush();
          lastRow = nullptr;
          lastFormRow = nullptr;
          // a caption bound to no descriptor of its own shares the block's first member with
          // the binding that has it: its text is the binding's
          const auto* d = OwnDesc(binds, i) ? static_cast<const QoTUiStatic*>(b.desc) : nullptr;
          auto* label = new QLabel(w);
          auto labelCtl = std::make_unique<QtControl>(label);
          QtControl* labelControl = labelCtl.get();
          ctl[id] = std::move(labelCtl);
          if (caption) {
            form->addRow(caption, label);
            break;
          }
          // a value with a caption of its own is shown after that caption
          if (kind == QO_UI_STATIC_VALUE && !b.caption.empty()) {
            form->addRow(new QLabel(Q(OneColon(b.caption)), w), label);
            break;
          }
          // a caption the page does not set is the binding's
          if (kind == QO_UI_STATIC && !d && !b.caption.empty())
            label->setText(Q(OneColon(b.caption)));
          const std::string text = d && !d->text.empty() ? d->text : b.caption;
          // a short text right after a field is its unit, shown beside it: the page's own
          // unit label, or one the page sets later where no field follows it
          const bool next = i + 1 < binds.size();
          const int32_t nk = next ? binds[i + 1].Kind() : -1;
          // (a text that names the next field is that field's caption, however short)
          const bool namesNext =
              next && !text.empty() && NameKey(NameOf(binds[i + 1])) == NameKey(text);
          const bool unitLike = !text.empty()
                                    ? text.size() <= 12 && text.back() != ':' && !namesNext
                                    : (!next || nk == QO_UI_STATIC || nk == QO_UI_GROUP);
          if (fieldRow && lastEdit && kind == QO_UI_STATIC && unitLike) {
            if (lastUnit) {
              lastEdit->SetUnit(nullptr, nullptr);
              if (fieldFormRow) fieldFormRow->unit = nullptr;
              delete lastUnit;
              lastUnit = nullptr;
            }
            fieldRow->insertWidget(1, label);
            if (fieldFormRow) {
              fieldFormRow->beside.push_back(labelControl);
              labelControl->SetRow(fieldFormRow);
            }
            lastEdit = nullptr;
            break;
          }
          pending = label;
          pendingCtl = labelControl;
          pendingText = Q(text);
          break;
        }
        case QO_UI_EDIT: {
          auto* e = new QLineEdit(w);
          auto* d = static_cast<QoTUiEdit*>(b.desc);
          size(i, e, d);
          auto c = std::make_unique<QtControl>(e);
          place(i, e, c.get(), d);
          ctl[id] = std::move(c);
          QObject::connect(e, &QLineEdit::editingFinished, this,
                           [this, list, id, index] { Read(index, list, id); });
          break;
        }
        case QO_UI_TEXT: {
          auto* d = static_cast<QoTUiEdit*>(b.desc);
          QWidget* field;
          if (d && d->lines > 1) {
            auto* p = new QPlainTextEdit(w);
            p->setFixedHeight(QFontMetrics(p->font()).lineSpacing() * d->lines + 10);
            p->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * 40);
            QObject::connect(p, &QPlainTextEdit::textChanged, this,
                             [this, list, id, index] { Read(index, list, id, false); });
            field = p;
          } else {
            auto* e = new QLineEdit(w);
            QObject::connect(e, &QLineEdit::textEdited, this,
                             [this, list, id, index] { Read(index, list, id, false); });
            // leaving the field runs its change callback
            QObject::connect(e, &QLineEdit::editingFinished, this,
                             [this, list, id, index] { Read(index, list, id); });
            field = e;
            size(i, e, d);
          }
          auto c = std::make_unique<QtControl>(field);
          // a text has no unit
          place(i, field, c.get(), nullptr);
          ctl[id] = std::move(c);
          break;
        }
        case QO_UI_CHECK: {
          flush();
          lastRow = nullptr;
          lastFormRow = nullptr;
          auto* c = new QCheckBox(Q(OneColon(b.caption)), w);
          // it is placed with the field after it, which it switches, or on a row of its own
          pending = c;
          pendingCheck = true;
          auto control = std::make_unique<QtControl>(c);
          pendingCtl = control.get();
          ctl[id] = std::move(control);
          QObject::connect(c, &QCheckBox::clicked, this,
                           [this, list, id, index] { Read(index, list, id); });
          break;
        }
        case QO_UI_RADIO: {
          if (pendingCheck) flush();
          auto* col = new QWidget(w);
          auto* vl = new QVBoxLayout(col);
          vl->setContentsMargins(0, 0, 0, 0);
          QStringList captions = Q(b.caption).split('|');
          for (int r = 0; r < std::max(1, b.count); ++r) {
            auto* rb = new QRadioButton(r < captions.size() ? captions[r] : QString(), col);
            vl->addWidget(rb);
            ctl[id + r] = std::make_unique<QtControl>(rb);
            const int32_t rid = id + r;
            QObject::connect(rb, &QRadioButton::clicked, this,
                             [this, list, rid, index] { Read(index, list, rid); });
          }
          place(i, col, nullptr, nullptr, false);
          break;
        }
        case QO_UI_CHOICE:
        case QO_UI_CHOICE2: {
          auto* c = new QtChoiceBox(w);
          auto control = std::make_unique<QtControl>(c);
          place(i, c, control.get(), nullptr);
          ctl[id] = std::move(control);
          QObject::connect(c, &QComboBox::activated, this,
                           [this, list, id, index](int) { Read(index, list, id); });
          break;
        }
        case QO_UI_BUTTON:
        case QO_UI_FILE:
        case QO_UI_DIALOG_BUTTON:
        case QO_UI_TOOL_BUTTON: {
          auto* p = new QtBitmapButton(w);
          if (kind != QO_UI_FILE && b.desc) {
            const std::string& tip = static_cast<QoTUiButton*>(b.desc)->tip;
            if (!tip.empty()) p->setToolTip(QString::fromStdString(tip));
          }
          auto control = std::make_unique<QtControl>(p);
          button(p, control.get(), kind == QO_UI_FILE);
          ctl[id] = std::move(control);
          QObject::connect(p, &QPushButton::clicked, this,
                           [this, list, id, index] { Read(index, list, id); });
          break;
        }
        case QO_UI_TREE:
          if (b.desc && static_cast<QoTUiList*>(b.desc)->objTree) {
            // an object tree: its nodes fold
            auto* t = new QTreeWidget(w);
            t->setHeaderHidden(true);
            t->setSelectionMode(static_cast<QoTUiList*>(b.desc)->multiple
                                    ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
            wide(t, b.caption);
            ctl[id] = std::make_unique<QtControl>(t);
            QObject::connect(t, &QTreeWidget::itemSelectionChanged, this,
                             [this, list, id, index] { Read(index, list, id); });
            QObject::connect(t, &QTreeWidget::itemDoubleClicked, this,
                             [list, id](QTreeWidgetItem*, int) { list->DoubleClick(id); });
            break;
          }
          [[fallthrough]];
        case QO_UI_LIST: {
          auto* l = new QListWidget(w);
          if (kind == QO_UI_TREE || (b.desc && static_cast<QoTUiList*>(b.desc)->multiple))
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
          wide(l, b.caption);
          ctl[id] = std::make_unique<QtControl>(l);
          QObject::connect(l, &QListWidget::itemSelectionChanged, this,
                           [this, list, id, index] { Read(index, list, id); });
          QObject::connect(l, &QListWidget::itemDoubleClicked, this,
                           [list, id](QListWidgetItem*) { list->DoubleClick(id); });
          break;
        }
        case QO_UI_LIST_VIEW: {
          auto* t = new QTreeWidget(w);
          t->setRootIsDecorated(false);
          // a list of columns takes several rows as a plain list does
          if (b.desc && static_cast<QoTUiList*>(b.desc)->multiple)
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
          wide(t, b.caption);
          ctl[id] = std::make_unique<QtControl>(t);
          // a clicked row reaches the page's select callback
          QObject::connect(t, &QTreeWidget::itemSelectionChanged, this,
                           [this, list, id, index] { Read(index, list, id); });
          break;
        }
        case QO_UI_DRAWING: {
          auto* v = new QtDrawingView(w);
          flush();
          form->addRow(v);
          lastRow = nullptr;
          lastFormRow = nullptr;
          ctl[id] = std::make_unique<QtControl>(v);
          break;
        }
        case QO_UI_SLIDER: {
          auto* s = new QSlider(Qt::Horizontal, w);
          s->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * 24);
          place(i, s, nullptr, nullptr);
          ctl[id] = std::make_unique<QtControl>(s);
          QObject::connect(s, &QSlider::sliderReleased, this,
                           [this, list, id, index] { Read(index, list, id); });
          break;
        }
        default:
          break;
      }
    }
    flush();
    if (!grows) outer->addStretch(1);
    // each widget is known by its binding's id: "id5" for binding 5
    for (auto& [cid, c] : ctl) c->Widget()->setObjectName(QStringLiteral("id%1").arg(cid));
    const bool titled = page->LayoutDesc().titledTab && !windowTitle().isEmpty();
    auto* scroll = new PageScroll(tabs_);
    // the page goes into its scroll area once its controls are loaded: the area measures it
    // when it takes it, and the loaded texts would have it measured again
    unscrolled_.emplace_back(scroll, w);
    tabs_->addTab(scroll, titled ? windowTitle() : Q(QoUiPageTitle(page->Desc().page)));
    pageOf_.push_back(index);
  }
  // The bindings in the order the page places them: those the placement names first, in its
  // order, then the others in their own.
  static QoTUiBindingList Placed(const QoTUiBindingList& binds,
                                 const std::vector<int32_t>& placement) {
    if (placement.empty()) return binds;
    QoTUiBindingList out;
    for (int32_t id : placement) {
      if (id == QO_UI_PLACE_NEXT_COLUMN)
        out.push_back(QoTUiWidget{QO_UI_NEXT_COLUMN, 0, 0, nullptr, ""});
      for (const QoTUiWidget& b : binds)
        if (b.id == id) out.push_back(b);
    }
    for (const QoTUiWidget& b : binds)
      if (std::find(placement.begin(), placement.end(), b.id) == placement.end()) out.push_back(b);
    return out;
  }
  // A form whose captions stand right-aligned before fields kept at the width they need.
  static QFormLayout* NewForm() {
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return f;
  }
  // Whether binding i has a descriptor no other binding of the page has.
  static bool OwnDesc(const QoTUiBindingList& binds, size_t i) {
    if (!binds[i].desc) return false;
    for (size_t j = 0; j < binds.size(); ++j)
      if (j != i && binds[j].desc == binds[i].desc) return false;
    return true;
  }
  // The name a binding's field gives itself (in its range messages), empty for other kinds.
  static std::string NameOf(const QoTUiWidget& b) {
    if ((b.Kind() == QO_UI_EDIT || b.Kind() == QO_UI_TEXT) && b.desc)
      return static_cast<const QoTUiEdit*>(b.desc)->name;
    return "";
  }
  // A caption or name compared without case, blanks and colons at its ends.
  static QString NameKey(const std::string& s) {
    QString k = Q(s).trimmed().toLower();
    while (k.endsWith(':')) k.chop(1);
    return k.trimmed();
  }

  void Read(int index, CQoWidgetList* list, int32_t id, bool update = true) {
    if (!list || erring_) return;
    (void)index;
    if (update) {
      list->ReadBack(id);
    } else {
      // typing into a text field: the text is taken without reloading the control under the caret
      for (const QoTUiWidget& b : list->Bindings())
        if (b.id == id && b.desc)
          if (CQoPropertyPage* pg = sheet_.Page(static_cast<size_t>(index)))
            if (CQoControl* c = PageHost(pg)->Control(id))
              static_cast<QoTUiEdit*>(b.desc)->text = c->Text();
    }
  }

  CPyxSheet sheet_;
  std::string path_;
  std::string tab_;  // the sheet's tab, which the pages' messages name
  QTabWidget* tabs_;
  std::map<const CQoPropertyPage*, std::unique_ptr<PageControls>> hosts_;
  std::vector<int> pageOf_;
  std::vector<std::pair<PageScroll*, QWidget*>> unscrolled_;  // pages made, not yet in their areas
  std::map<std::string, std::pair<std::string, std::string>> errors_;  // page: message, object
  bool erring_ = false;                                                // an entry's error box is up

 public:
  QoTUiPanelRec* record_ = nullptr;  // the open-window record it is listed under
};

}  // namespace

void QoUiDialogUnitsToPixels(int32_t dx, int32_t dy, int& px, int& py) {
  QFontMetrics fm(QApplication::font());
  // a dialog unit is a quarter of the average character width and an eighth of its height
  const double cx =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
      52.0;
  px = static_cast<int>(std::lround(dx * cx / 4.0));
  py = static_cast<int>(std::lround(dy * fm.height() / 8.0));
}

std::vector<QoTUiPageDesc> QoUiSheetPages(const std::string& cls, const std::string& tab,
                                          int32_t* width, int32_t* height) {
  std::vector<QoTUiPageDesc> out;
  QoErr err = 0;
  const QoTUiSheetTab* t = QoUiGetSheetTab(cls.c_str(), tab.c_str(), err);
  if (!t) return out;
  if (width) *width = t->width;
  if (height) *height = t->height;
  for (const QoTUiPage* p = t->pages; p && p->name; ++p)
    out.push_back({tab, p->name, static_cast<int32_t>(p->shell[0]), p->shell[1]});
  return out;
}

namespace {
// What a window manager's frame and title take around a sheet, in pixels (a side's border).
constexpr int kFrameRoom = 16;
// Builds the sheet and shows it (runs it when modal: it is gone when this answers). A sheet
// listed under an open-window record is kept in it, with its objects, while it is up.
QDialog* ShowSheet(QtSheet* sheet, const std::string& active, const std::string& title, int32_t w,
                   int32_t h, bool modal, QoTUiPanelRec* record = nullptr,
                   const std::vector<std::string>* objects = nullptr) {
  // the title first: a page may take it as its tab's
  sheet->setWindowTitle(QString::fromStdString(title));
  if (!sheet->Build(active)) {
    delete sheet;
    return nullptr;
  }
  // what its pages need, and never more than the screen holds: a longer page scrolls under
  // the sheet's buttons. The tab's own size (dialog units of a template drawn for other fonts)
  // is no more than a floor for a sheet whose pages ask for almost nothing.
  int px = 0, py = 0;
  QoUiDialogUnitsToPixels(w, h, px, py);
  // the loaded texts (button labels, choices) change what the pages need: asked anew
  sheet->ensurePolished();
  for (QLayout* l : sheet->findChildren<QLayout*>()) l->invalidate();
  QSize size = sheet->sizeHint().expandedTo(
      QSize(std::min(std::max(px, 0), 320), std::min(std::max(py, 0), 200)));
  if (QScreen* screen = sheet->screen() ? sheet->screen() : QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size() - QSize(kFrameRoom, kFrameRoom * 3);
    size = size.boundedTo(room.expandedTo(sheet->minimumSizeHint()));
  }
  sheet->resize(size);
  // a page fills in and shows its rows as it opens, after this: once shown, the sheet grows to
  // what its pages then need (within the screen), so that a page that fits does not scroll
  QTimer::singleShot(0, sheet, [sheet] {
    for (QLayout* l : sheet->findChildren<QLayout*>()) l->invalidate();
    QSize want = sheet->sizeHint().expandedTo(sheet->size());
    if (QScreen* screen = sheet->screen() ? sheet->screen() : QGuiApplication::primaryScreen())
      want = want.boundedTo((screen->availableGeometry().size() - QSize(kFrameRoom, kFrameRoom * 3))
                                .expandedTo(sheet->size()));
    if (want != sheet->size()) sheet->resize(want);
  });
  if (record) {
    sheet->record_ = record;
    record->sheet = reinterpret_cast<QoWord>(static_cast<QDialog*>(sheet));
    record->sheetObjects.clear();
    for (const std::string& o : objects ? *objects : std::vector<std::string>{}) {
      QoErr e = 0;
      const QoWord data = QoUtGetInstData(o.c_str(), e);
      if (data && !e) record->sheetObjects.push_back(data);
    }
  }
  if (modal) {
    sheet->exec();
    // the sheet has gone
    if (record) {
      record->sheet = 0;
      record->sheetObjects.clear();
    }
    return nullptr;
  }
  sheet->show();
  return sheet;
}

// The first text that is set.
const char* Given(const char* a, const char* b) { return a && *a ? a : b; }
}  // namespace

QDialog* QoUiShowPropSheet(const char* first, const std::vector<std::string>* objectList,
                           const char* className, const char* tab, const char* activePage,
                           const char* title, QoWord word, QoTUiPanelRec* record, bool noRequest,
                           bool modal, QWidget* parent, QoErr& err) {
  err = 0;
  // a sheet opened by a request takes what the caller leaves open from the record's request;
  // without one the record's request word is no sheet request and is never read
  const auto* req = !noRequest && record && record->request
                        ? reinterpret_cast<const QoTUiSheetRequest*>(record->request)
                        : nullptr;
  std::vector<std::string> objects = objectList ? *objectList : std::vector<std::string>{};
  if (objects.empty() && first && *first) objects.push_back(first);
  if (objects.empty() && req) {
    if (req->path && *req->path) {
      objects.push_back(req->path);
    } else {
      for (int32_t i = 0; req->paths && i < req->paths->count; ++i)
        if (const auto* p = static_cast<const char*>(req->paths->entries[i]); p && *p)
          objects.push_back(p);
    }
  }
  if (req) {
    className = Given(className, req->className);
    tab = Given(tab, req->tab);
    activePage = Given(activePage, req->activePage);
    title = Given(title, req->title);
    if (!word) word = req->word;
  }
  if (objects.empty() || !tab || !*tab) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  const std::string front = first && *first ? first : objects.front();
  std::string cls = className ? className : "";
  if (cls.empty()) {
    QoErr ce = 0;
    const char* c = QoUtGetClassName(front.c_str(), ce);
    cls = c && !ce ? c : "";
  }
  int32_t w = 0, h = 0;
  std::vector<QoTUiPageDesc> pages = QoUiSheetPages(cls, tab, &w, &h);
  if (pages.empty()) {
    err = static_cast<QoErr>(-1);
    if (!modal)
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, nullptr, 0,
                  "The %s sheet of %s cannot be shown: the class %s has no pages for it", tab,
                  front.c_str(), cls.c_str());
    return nullptr;
  }
  // the request's further word reaches every page as its argument
  if (word)
    for (QoTUiPageDesc& d : pages) d.argument = word;
  std::string caption = title ? title : "";
  if (caption.empty()) {
    const std::string name = front.substr(front.rfind('/') + 1);
    caption = name + (objects.size() > 1 ? ", ..." : "") + " - " + tab + " Properties";
  }
  auto* sheet = new QtSheet(objects, tab, std::move(pages), 15, parent);
  return ShowSheet(sheet, activePage ? activePage : "", caption, w, h, modal, record, &objects);
}

QDialog* QoUiQtOpenSheet(const std::vector<std::string>& objects, const std::string& cls,
                         const std::string& tab, const std::string& title, bool modal,
                         QWidget* parent) {
  QoErr err = 0;
  return QoUiShowPropSheet(objects.empty() ? nullptr : objects.front().c_str(), &objects,
                           cls.c_str(), tab.c_str(), nullptr, title.c_str(), 0, nullptr, true,
                           modal, parent, err);
}

QDialog* QoUiQtOpenPages(const std::vector<std::string>& objects, const std::string& tab,
                         std::vector<QoTUiPageDesc> pages, int32_t w, int32_t h,
                         const std::string& title, bool modal, QWidget* parent, int32_t buttons,
                         const std::string& active) {
  if (pages.empty()) return nullptr;
  return ShowSheet(new QtSheet(objects, tab, std::move(pages), buttons, parent), active, title, w,
                   h, modal);
}

void QoUiQtOpenClsApAdv(QoTUiClsApp* tool) {
  if (!tool) return;
  QoErr e = 0;
  const char* cls = QoUtGetClassName(tool->path.c_str(), e);
  int32_t w = 0, h = 0;
  std::vector<QoTUiPageDesc> pages =
      QoUiSheetPages(cls && !e ? cls : "", "Close Approach Advanced", &w, &h);
  // the sub-dialog edits the tool page it was opened from
  for (QoTUiPageDesc& d : pages) d.argument = reinterpret_cast<QoWord>(tool);
  QoUiQtOpenPages({tool->path}, "Close Approach Advanced", std::move(pages), w, h,
                  "Close Approach Advanced", true, QApplication::activeWindow());
}

CTabERROR::CTabERROR(const std::string& name, const std::string& message, const std::string& object,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName("CTabERROR");
  auto* form = new QFormLayout(this);
  form->addRow("Name:", new QLabel(Q(name), this));
  auto* why = new QLabel(Q(message), this);
  why->setWordWrap(true);
  form->addRow("Message:", why);
  form->addRow("Object:", new QLabel(Q(object), this));
}

CDirPicker::CDirPicker(QWidget* parent, const std::string& title, const std::string& directory)
    : QFileDialog(parent, Q(title), Q(directory)) {
  setFileMode(QFileDialog::Directory);
  setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

std::string CDirPicker::Pick() {
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return "";
  return selectedFiles().front().toStdString();
}

CWorkDirDialog::CWorkDirDialog(QWidget* parent, const std::string& account,
                               const std::string& homeFolder)
    : QDialog(parent), home_(homeFolder) {
  setWindowTitle(Q("Working directory for " + account));
  auto* v = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Pyx keeps your work in a folder of your own: the scenarios you save with their objects' "
      "files, "
      "and the styles and settings you make. The demonstration scenario is copied into this folder "
      "the first time, and opened from there.\n\nKeep the folder proposed or choose another; a "
      "folder "
      "that does not exist yet is made when you press OK.",
      this);
  text->setWordWrap(true);
  text->setObjectName("explanation");
  v->addWidget(text);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Folder:", this));
  field_ = new QLineEdit(Q((std::filesystem::path(homeFolder) / "Pyx").string()), this);
  field_->setMinimumWidth(QFontMetrics(field_->font()).horizontalAdvance(QLatin1Char('0')) * 40);
  // the proposal is taken with Return, and replaced by what is typed
  field_->selectAll();
  field_->setFocus();
  row->addWidget(field_, 1);
  auto* browse = new QPushButton("Browse...", this);
  row->addWidget(browse);
  v->addLayout(row);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  v->addWidget(box);
  QObject::connect(box, &QDialogButtonBox::accepted, this, &CWorkDirDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QObject::connect(browse, &QPushButton::clicked, this, [this] {
    // the picker starts at the folder proposed, or at the nearest folder above it that exists
    std::filesystem::path start = field_->text().toStdString();
    std::error_code ec;
    while (!start.empty() && !std::filesystem::is_directory(start, ec) &&
           start != start.parent_path())
      start = start.parent_path();
    CDirPicker picker(this, "Choose the working folder", start.empty() ? home_ : start.string());
    const std::string picked = picker.Pick();
    if (!picked.empty()) field_->setText(Q(picked));
  });
}

void CWorkDirDialog::accept() {
  namespace fs = std::filesystem;
  std::string typed = field_->text().trimmed().toStdString();
  if (typed == "~" || typed.rfind("~/", 0) == 0) typed = home_ + typed.substr(1);
  if (typed.empty()) {
    QMessageBox::warning(this, windowTitle(),
                         "Name a folder for your work, or keep the one proposed.");
    return;
  }
  fs::path dir = fs::absolute(fs::path(typed)).lexically_normal();
  std::error_code ec;
  // the home folder itself would take the scenario's files loose beside everything else there
  if (!home_.empty() && fs::equivalent(dir, home_, ec)) dir /= "Pyx";
  ec.clear();
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    QMessageBox::warning(this, windowTitle(),
                         Q("The folder " + dir.string() + " cannot be made: " +
                           (ec ? ec.message() : std::string("a file of that name is in the way")) +
                           ". Choose another folder."));
    return;
  }
  // the folder as written, without a trailing separator
  std::string out = dir.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  chosen_ = out;
  QDialog::accept();
}

std::string CWorkDirDialog::Run() {
  chosen_.clear();
  exec();
  return chosen_;
}

QDialog* QoUiQtShowErrorPage(const std::string& name, const std::string& message,
                             const std::string& object, QWidget* parent) {
  if (!QoUiCanAskUser()) return nullptr;
  auto* d = new QDialog(parent);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(Q(name));
  auto* v = new QVBoxLayout(d);
  v->addWidget(new CTabERROR(name, message, object, d));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, d);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  v->addWidget(box);
  d->show();
  return d;
}
