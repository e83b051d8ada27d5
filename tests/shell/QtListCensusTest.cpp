// The census of the list pages: in the real shell, for one object of every class, every sheet
// and tool the Properties and Tools menus offer is opened by its menu item, and on each of its
// pages that shows a list with an Add or Remove button a row is added, selected and removed as
// a person clicks them; OK applies, and the page opened again shows the rows that were applied.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiQt.h"
#include "shell/QtEventLoop.h"

namespace listcensus {

// (class, window, page)
using PageKey = std::tuple<std::string, std::string, std::string>;

// Pages whose Add does not put the new row in a list of the same page, so that a row added
// and removed is not a count the census can hold them to; each with its reason. None today.
const std::map<PageKey, const char*> kAddElsewhere = {};

// Pages whose lists show what is there now rather than what the object holds, so that a
// re-opened page may show other rows; each with its reason. None today.
const std::map<PageKey, const char*> kLiveLists = {};

using censuswalk::BarMenu;
using censuswalk::Items;
using censuswalk::OpensAWindow;
using censuswalk::Settle;
using censuswalk::Shown;

// The page's shown lists and tables (not the pop-ups of its combo boxes).
std::vector<QAbstractItemView*> Lists(QWidget* page) {
  std::vector<QAbstractItemView*> out;
  for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
    if (v->model() && v->isVisibleTo(page) && !v->inherits("QComboBoxListView")) out.push_back(v);
  return out;
}
int Rows(const std::vector<QAbstractItemView*>& lists) {
  int n = 0;
  for (QAbstractItemView* v : lists) n += v->model()->rowCount();
  return n;
}

// The captions of the buttons that add a row to a list, and of those that take one away (the
// chain's and constellation's arrow buttons show their picture's name).
const std::vector<const char*> kAdd = {
    "Add",           "Add...", "Insert", "New",         "Insert Point", "Insert/Modify Entity",
    "Insert/Modify", "Add >>", "Assign", "ChAdd303.png"};
const std::vector<const char*> kRemove = {"Remove",        "Delete",    "Remove Point",
                                          "Delete Entity", "<< Remove", "ChRemove304.png"};

QPushButton* ButtonOf(QWidget* page, const std::vector<const char*>& labels, bool enabled = true) {
  for (QPushButton* b : page->findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(page) || (enabled && !b->isEnabled())) continue;
    for (const char* l : labels)
      if (b->text().remove('&') == l) return b;
  }
  return nullptr;
}

void ClickRow(QAbstractItemView* v, int row) {
  const QModelIndex idx = v->model()->index(row, 0);
  v->scrollTo(idx);
  const QRect r = v->visualRect(idx);
  if (r.isEmpty()) return;
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
  Settle();
}

// The enabled button of those captions; when there is one that is greyed, rows are picked one
// list after another (first rows for an Add, last rows for a Remove) until it is not.
QPushButton* Enabled(QWidget* page, const std::vector<const char*>& labels, bool last) {
  if (QPushButton* b = ButtonOf(page, labels)) return b;
  if (!ButtonOf(page, labels, false)) return nullptr;
  for (QAbstractItemView* v : Lists(page)) {
    const int n = v->model()->rowCount();
    if (n == 0) continue;
    ClickRow(v, last ? n - 1 : 0);
    if (QPushButton* b = ButtonOf(page, labels)) return b;
  }
  return nullptr;
}

QPushButton* Standard(QWidget* w, QDialogButtonBox::StandardButton which) {
  for (QDialogButtonBox* box : w->findChildren<QDialogButtonBox*>())
    if (QPushButton* b = box->button(which); b && b->isVisible() && b->isEnabled()) return b;
  return nullptr;
}

// The page of the window at that tab (the window itself when it has no tabs).
QWidget* PageAt(QWidget* w, int tab) {
  auto* tabs = w->findChild<QTabWidget*>();
  if (!tabs) return tab == 0 ? w : nullptr;
  if (tab >= tabs->count()) return nullptr;
  tabs->setCurrentIndex(tab);
  Settle();
  return tabs->widget(tab);
}
std::string PageName(QWidget* w, int tab) {
  auto* tabs = w->findChild<QTabWidget*>();
  return tabs ? tabs->tabText(tab).toStdString() : w->windowTitle().toStdString();
}
int PageCount(QWidget* w) {
  auto* tabs = w->findChild<QTabWidget*>();
  return tabs ? tabs->count() : 1;
}

void Close(QWidget* w) {
  if (QPushButton* cancel = Standard(w, QDialogButtonBox::Cancel))
    QTest::mouseClick(cancel, Qt::LeftButton);
  if (w->isVisible()) w->close();
  Settle();
}

class QtListCensus : public qtshell::World {};

TEST_F(QtListCensus, EveryListPageAddsSelectsRemovesAndShowsWhatWasApplied) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  const auto [replies, objects] = censuswalk::MakeCensus(root);
  qtshell::ModalCloser modal;
  CPyxView* view = QoUiBrowserView();
  ASSERT_NE(view, nullptr);
  std::set<PageKey> met, added;
  for (const std::string& obj : objects) {
    QoErr err = 0;
    ASSERT_NE(QoUtGetInstData(obj.c_str(), err), 0u) << obj << " was not made: " << replies;
    const std::string cls = QoUtGetClassName(obj.c_str(), err);
    auto select = [&] {
      if (obj == QO_APP_PATH)
        shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));
      else
        ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(obj.c_str()),
                  err);
      Settle();
    };
    select();
    // the menu items of the object that open a window, by their place in the menus
    std::vector<std::pair<std::string, size_t>> items;
    for (const char* bar : {"&Properties", "&Tools"}) {
      std::vector<QAction*> actions;
      Items(BarMenu(shell.MainWindow(), bar), actions);
      for (size_t k = 0; k < actions.size(); ++k)
        if (OpensAWindow(view->MenuItem(actions[k]->data().toUInt()))) items.push_back({bar, k});
    }
    // opens the item's window afresh, as its menu item does
    auto open = [&](const std::pair<std::string, size_t>& item, std::string& name) -> QWidget* {
      select();
      std::vector<QAction*> actions;
      Items(BarMenu(shell.MainWindow(), item.first.c_str()), actions);
      if (item.second >= actions.size()) return nullptr;
      const QoTUiMenuItem* it = view->MenuItem(actions[item.second]->data().toUInt());
      name = it && it->commandData ? reinterpret_cast<const char*>(it->commandData) : "";
      const std::set<QWidget*> before = Shown();
      actions[item.second]->trigger();
      Settle();
      for (QWidget* w : Shown())
        if (!before.count(w)) return w;
      return nullptr;
    };
    for (const auto& item : items) {
      std::string name;
      QWidget* w = open(item, name);
      if (!w) continue;
      const int pages = PageCount(w);
      Close(w);
      for (int tab = 0; tab < pages; ++tab) {
        w = open(item, name);
        if (!w) break;
        QWidget* page = PageAt(w, tab);
        const std::string pageName = PageName(w, tab);
        const PageKey key{cls, name, pageName};
        std::vector<QAbstractItemView*> lists =
            page ? Lists(page) : std::vector<QAbstractItemView*>{};
        const bool listPage = page && !lists.empty() &&
                              (ButtonOf(page, kAdd, false) || ButtonOf(page, kRemove, false));
        if (!listPage) {
          if (page && !lists.empty()) {  // for the record: lists whose rows come another way
            std::string labels;
            for (QPushButton* b : page->findChildren<QPushButton*>())
              if (b->isVisibleTo(page)) labels += "[" + b->text().toStdString() + "]";
            std::printf("list census: %s | %s | %s | no row buttons %s\n", obj.c_str(),
                        name.c_str(), pageName.c_str(), labels.c_str());
          }
          Close(w);
          continue;
        }
        met.insert(key);
        SCOPED_TRACE(obj + " | " + name + " | " + pageName);
        const int n0 = Rows(lists);
        int n1 = n0;
        if (QPushButton* add = Enabled(page, kAdd, false)) {
          QTest::mouseClick(add, Qt::LeftButton);
          Settle();
          lists = Lists(page);
          n1 = Rows(lists);
          if (n1 == n0 + 1) added.insert(key);
        }
        const size_t boxesBefore = modal.seen.size();
        for (QAbstractItemView* v : lists)
          if (v->model()->rowCount() > 0) {
            ClickRow(v, v->model()->rowCount() -
                            1);  // the row just added, in a list that adds at the end
            break;
          }
        QPushButton* remove = Enabled(page, kRemove, true);
        if (remove) {
          QTest::mouseClick(remove, Qt::LeftButton);
          Settle();
        }
        lists = Lists(page);
        const int n2 = Rows(lists);
        // the row just added goes again, unless a question stood between (the census answers No)
        if (n1 == n0 + 1 && remove && modal.seen.size() == boxesBefore &&
            !kAddElsewhere.count(key)) {
          EXPECT_EQ(n2, n0) << "the added row is removed";
        }
        std::printf("list census: %s | %s | %s | rows %d, added %d, removed %d\n", obj.c_str(),
                    name.c_str(), pageName.c_str(), n0, n1, n2);
        // OK applies; a refused OK keeps the window, which Cancel then closes
        int expected = n2;
        QPushButton* ok = Standard(w, QDialogButtonBox::Ok);
        if (ok) {
          QPointer<QWidget> keep = w;
          QTest::mouseClick(ok, Qt::LeftButton);
          Settle();
          if (keep && keep->isVisible()) {
            expected = n0;
            Close(keep);
          }
        } else {
          expected = n0;
          Close(w);
        }
        // opened again, the page shows the rows that were applied
        w = open(item, name);
        ASSERT_NE(w, nullptr) << "the window opens again";
        page = PageAt(w, tab);
        ASSERT_NE(page, nullptr);
        if (!kLiveLists.count(key)) {
          EXPECT_EQ(Rows(Lists(page)), expected) << "the re-opened page shows what was applied";
        }
        Close(w);
      }
    }
  }
  for (const std::string& m : modal.seen)
    std::printf("list census: a modal window was closed: \"%s\"\n", m.c_str());
  for (const auto& [k, why] : kAddElsewhere)
    EXPECT_TRUE(met.count(k)) << "no such list page any more: " << why;
  for (const auto& [k, why] : kLiveLists)
    EXPECT_TRUE(met.count(k)) << "no such list page any more: " << why;
  EXPECT_GE(met.size(), 10u) << "the census met the list pages";
  EXPECT_GE(added.size(), 5u) << "and added rows on them";
  shell.MainWindow()->close();
}

}  // namespace listcensus
