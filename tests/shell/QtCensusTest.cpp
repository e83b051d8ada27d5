// The census of the windows a person can open: in the real shell, for one object of every
// class, every sheet and every tool that the Properties and Tools menus offer is opened by its
// menu item, as a click opens it, and looked at: its buttons, its pages and what each shows.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiMenu.h"
#include "core/QoUtError.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiQt.h"
#include "shell/QtEventLoop.h"

namespace census {

// The tools of the list with the buttons their pages apply with (at least these bits),
// on the classes whose pages they are.
const std::map<std::pair<std::string, std::string>, int32_t> kToolButtons = {
    {{"Sensor", "Swath"}, 5},
    {{"Application", "Set Central Body"}, 5},
    {{"Scenario", "Import GIS Shapefile"}, 5},
    {{"Scenario", "Export GIS Shapefile"}, 5},
    {{"Sensor", "Export GIS Shapefile"}, 5},
    {{"AreaTarget", "Export GIS Shapefile"}, 5},
    {{"Scenario", "Import Data"}, 5},
};

// One window as the census saw it.
struct Window {
  std::string object, item, title;
  int32_t buttons = 0;  // 1 OK, 2 Apply, 4 Cancel, 8 Help
  std::vector<std::string> pages;
  std::vector<std::string> noLayout;  // the pages that say they have no layout
};

int32_t ButtonsOf(QWidget* w) {
  int32_t mask = 0;
  for (QDialogButtonBox* box : w->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) {
      if (!b->isVisible() && w->isVisible()) continue;
      switch (box->standardButton(b)) {
        case QDialogButtonBox::Ok:
          mask |= 1;
          break;
        case QDialogButtonBox::Apply:
          mask |= 2;
          break;
        case QDialogButtonBox::Cancel:
          mask |= 4;
          break;
        case QDialogButtonBox::Help:
          mask |= 8;
          break;
        default:
          break;
      }
    }
  return mask;
}

Window Look(QWidget* w) {
  Window out;
  out.title = w->windowTitle().toStdString();
  out.buttons = ButtonsOf(w);
  if (auto* tabs = w->findChild<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      const std::string page = tabs->tabText(i).toStdString();
      out.pages.push_back(page);
      QWidget* body = tabs->widget(i);
      if (body && body->objectName() == "CTabERROR")
        for (QLabel* l : body->findChildren<QLabel*>())
          if (l->text().contains("has no layout"))
            out.noLayout.push_back(page + ": " + l->text().toStdString());
    }
  }
  return out;
}

using censuswalk::IsTool;

// What the program told the user while the census ran: its boxes and notes.
using qtshell::Tell;
using qtshell::Told;

class QtCensus : public qtshell::World {
 protected:
  QoTMsgTap tap_{};
  void SetUp() override {
    World::SetUp();
    // the shipped styles, which the report and graph tools offer
    std::filesystem::copy(
        std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles", install + "/PyxData/Styles",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    QoRptLibResetForTest();
    Told().clear();
    tap_ = QoUtMsgSetTap({Tell});
    // every tool the settings can offer
    QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion", "PYX_SHOW_CB_TOOL",
                     "yes");
    setenv("PYX_IMPORT_TOOL", "1", 1);
  }
  void TearDown() override {
    unsetenv("PYX_IMPORT_TOOL");
    QoUtMsgSetTap(tap_);
    World::TearDown();
  }
};

TEST_F(QtCensus, EverySheetAndToolOfEveryClassShowsItsButtonsAndPages) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  // one object of every class the browser shows, beside the default scenario's
  const auto [replies, objects] = censuswalk::MakeCensus(root);
  // the dialogs a modal run opens meanwhile (boxes, modal sheets) are told and closed, so
  // that the census goes on as a person who closes them would
  qtshell::ModalCloser modal;
  std::vector<Window> census;
  const QString shots = QString(PYX_TEST_OUTPUT_DIR) + "/census";
  QDir().mkpath(shots);
  std::set<std::string> classesSeen;
  std::set<std::pair<std::string, std::string>> tools;
  for (const std::string& obj : objects) {
    QoErr err = 0;
    if (const char* cls = QoUtGetClassName(obj.c_str(), err); cls && !err) classesSeen.insert(cls);
  }
  const bool walked = censuswalk::Walk(
      shell, objects, replies, [&](const std::string& obj, const QoTUiMenuItem* it, QWidget* w) {
        QoErr err = 0;
        const std::string cls = QoUtGetClassName(obj.c_str(), err);
        const std::string name =
            it->commandData ? reinterpret_cast<const char*>(it->commandData) : "";
        Window seen = Look(w);
        seen.object = obj;
        seen.item = name;
        census.push_back(seen);
        // kept to be looked at: every window the census opened, as it showed
        QString file =
            QString::fromStdString(obj.substr(obj.rfind('/') + 1) + "-" + name).replace(' ', '_');
        w->grab().save(shots + "/" + QString::number(census.size()).rightJustified(3, '0') + "-" +
                       file + ".png");
        // a page scrolls only where its window already stands as large as the screen allows
        if (QScreen* screen = w->screen()) {
          const QSize room = screen->availableGeometry().size() - QSize(16, 48);
          for (QScrollArea* sa : w->findChildren<QScrollArea*>()) {
            if (!sa->isVisible()) continue;
            const std::string sizes =
                std::to_string(w->width()) + "x" + std::to_string(w->height()) + " of " +
                std::to_string(room.width()) + "x" + std::to_string(room.height());
            if (sa->horizontalScrollBar()->isVisible()) {
              EXPECT_GE(w->width(), room.width() - 4)
                  << obj << " " << name << " scrolls sideways at " << sizes;
            }
            if (sa->verticalScrollBar()->isVisible()) {
              EXPECT_GE(w->height(), room.height() - 4)
                  << obj << " " << name << " scrolls down at " << sizes;
            }
          }
        }
        // a tool whose pages apply and whose own mask says nothing shows the button that
        // applies them
        const std::string mask = "UiDialog" + name + "ButtonMask";
        if (IsTool(it) && QoUiToolApplies(obj, name) && !QoUiObjectAnswers(obj, mask)) {
          EXPECT_TRUE(seen.buttons & 1)
              << obj << " tool " << name << " applies but shows buttons " << seen.buttons;
        }
        auto want = kToolButtons.find({cls, name});
        if (IsTool(it) && want != kToolButtons.end()) {
          EXPECT_EQ(seen.buttons & want->second, want->second) << obj << " tool " << name;
          tools.insert(want->first);
        }
        // no offered window shows a page this build does not have
        for (const std::string& page : seen.noLayout)
          ADD_FAILURE() << obj << " " << name << ": " << page;
      });
  ASSERT_TRUE(walked);
  // nor ends on a box or note that says there is nothing to show
  std::vector<std::string> said = modal.seen;
  said.insert(said.end(), Told().begin(), Told().end());
  for (const std::string& m : said)
    for (const char* dead :
         {"There are no styles!", "Graphics are only valid for complex models!", "has no layout"})
      EXPECT_EQ(m.find(dead), std::string::npos) << "an offered item ended on \"" << m << "\"";
  // the report and graph tools of the classes that ship styles are offered
  std::set<std::pair<std::string, std::string>> styleTools;
  for (const Window& w : census)
    if (w.item.find(" Tool") != std::string::npos) {
      QoErr e = 0;
      const char* cls = QoUtGetClassName(w.object.c_str(), e);
      styleTools.insert({cls ? cls : "", w.item});
    }
  for (const char* cls :
       {"Satellite", "Aircraft", "Ship", "GroundVehicle", "Missile", "LaunchVehicle"})
    for (const char* tool : {"PYX Report Tool", "PYX Graph Tool"})
      EXPECT_TRUE(styleTools.count({cls, tool})) << "no " << tool << " offered for a " << cls;
  for (const char* cls : {"Transmitter", "Receiver", "Facility", "Target"})
    EXPECT_TRUE(styleTools.count({cls, "PYX Report Tool"}))
        << "no report tool offered for a " << cls;
  // what a person meets, for the record of the run
  for (const Window& w : census) {
    std::string pages;
    for (const std::string& p : w.pages) pages += (pages.empty() ? "" : ", ") + p;
    std::printf("census: %s | %s | \"%s\" | buttons %d | %s\n", w.object.c_str(), w.item.c_str(),
                w.title.c_str(), w.buttons, pages.c_str());
  }
  for (const std::string& m : modal.seen)
    std::printf("census: a modal window was closed: \"%s\"\n", m.c_str());
  EXPECT_GE(classesSeen.size(), 22u);
  EXPECT_GE(census.size(), 40u);
  // every tool of the list was met where the menus offer it
  for (const auto& [key, mask] : kToolButtons) {
    (void)mask;
    EXPECT_TRUE(tools.count(key)) << "the census met no " << key.second << " tool on a "
                                  << key.first;
  }
  shell.MainWindow()->close();
}

}  // namespace census
