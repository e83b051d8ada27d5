// A dozen representative pages of the real shell on an X display (test_shell.LayoutShotsOnXvfb),
// each shown as the user opens it and kept as a picture in the run's own folder to be looked
// at: every caption stands left of its field, every unit right of it, the page shows whole
// (nothing scrolled or cut) and the sheet's buttons are inside the sheet on the screen.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "graphics/QoGxMapWin.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"
#include "shell/QtEventLoop.h"

namespace layoutshots {

// Walks a table of pages through the running shell, measures each one on the screen and takes its
// picture. For each row the test opens the sheet, selects the tab and waits until the window is
// exposed; only then does Look compare positions, since they are read from the laid-out widgets.
// Look adds its findings to one list shared by the whole run, and the test reports that list at
// the end, so a badly laid out page does not keep the later ones from being seen. CaptionOf goes
// from a field back to its label for a check on a single page.
struct Shot {
  const char* object;  // below the default scenario; empty: the scenario itself
  const char* cls;
  // The value "MapPropSheets" also chooses how the sheet is opened: it goes through the map sheet
  // call, which needs a map window.
  const char* tab;
  const char* page;  // the tab's title as the user reads it
  const char* file;
};
// Every object named here must be among those MakeObjects creates, because a path that is not
// found ends the whole test, not just its own row.
const Shot kShots[] = {
    {"Facility/Canberra", "Facility", "Constraints", "Basic", "facility_constraints.png"},
    {"Satellite/Sat1/Sensor/Sn1", "Sensor", "Basic", "Definition", "sensor_definition.png"},
    {"Satellite/Sat1/Sensor/Sn1", "Sensor", "Basic", "Pointing", "sensor_pointing.png"},
    {"Facility/Kourou/Radar/Rd1", "Radar", "Basic", "System", "radar_system.png"},
    {"Facility/Kourou/Radar/Rd1", "Radar", "Constraints", "Search/Track",
     "radar_search_track_constraints.png"},
    {"", "Scenario", "KELM", "Estimation Control", "od_estimation_control.png"},
    {"", "Scenario", "MapPropSheets", "Projection", "map_projection.png"},
    {"CoverageDefinition/Cv1", "CoverageDefinition", "Basic", "Grid", "coverage_grid.png"},
    {"CoverageDefinition/Cv1/FigureOfMerit/Fm1", "FigureOfMerit", "Graphics", "Attributes",
     "fom_attributes.png"},
    {"Facility/Canberra/Transmitter/Tx1", "Transmitter", "Basic", "Definition",
     "transmitter_definition.png"},
    {"Facility/Goldstone/Receiver/Rx1", "Receiver", "Basic", "Definition",
     "receiver_definition.png"},
    {"Satellite/Sat1", "Satellite", "Basic", "Orbit", "satellite_orbit.png"},
    {"", "Scenario", "Basic", "Time Period", "scenario_time_period.png"},
    {"Facility/Canberra", "Facility", "KELM", "Position", "facility_kelm_position.png"},
};

// Where a person sees each caption, field and unit of the page's forms, and what is wrong.
void Look(QWidget* page, QWidget* sheet, const std::string& at, std::vector<std::string>& faults) {
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      // A row without a label has no item in this role, so the caption stays null and the row is
      // passed over below.
      QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* item = f->itemAt(r, QFormLayout::FieldRole);
      QWidget* caption = l ? l->widget() : nullptr;
      QWidget* field = qtshots::RowField(item);
      // Visibility is asked relative to the page, so rows the page itself hides are left out.
      if (!caption || !field || !caption->isVisibleTo(page) || !field->isVisibleTo(page)) continue;
      const QString text = qobject_cast<QLabel*>(caption) ? qobject_cast<QLabel*>(caption)->text()
                           : qobject_cast<QAbstractButton*>(caption)
                               ? qobject_cast<QAbstractButton*>(caption)->text()
                               : QString();
      // Caption and field may have different parents, so both are mapped to the sheet before their
      // edges are compared.
      const QRect c(caption->mapTo(sheet, QPoint(0, 0)), caption->size());
      const QRect w(field->mapTo(sheet, QPoint(0, 0)), field->size());
      // QRect's right() is left + width - 1: a caption at x 10, 50 wide, ends at 59, so a field
      // starting at 60 passes and one at 59 is a fault. Vertically a single shared pixel row is
      // enough, which allows a caption beside a taller field.
      if (c.right() >= w.left() || c.bottom() < w.top() || c.top() > w.bottom())
        faults.push_back(at + ": \"" + text.toStdString() + "\" does not stand left of its field");
      // the caption's text fits its label
      if (auto* label = qobject_cast<QLabel*>(caption);
          label && label->sizeHint().width() > label->width())
        faults.push_back(at + ": \"" + text.toStdString() + "\" is cut");
      // Counting starts at 1 because the first item of a composite row is taken as the field. A
      // row whose field is a plain widget has no layout and so no units; items that are not labels
      // are skipped by the cast.
      for (int i = 1; item->layout() && i < item->layout()->count(); ++i)
        if (auto* unit = qobject_cast<QLabel*>(item->layout()->itemAt(i)->widget());
            unit && unit->isVisibleTo(page)) {
          const QRect u(unit->mapTo(sheet, QPoint(0, 0)), unit->size());
          // A unit may touch its field: with the field ending at 159, a unit at 160 passes.
          if (u.left() <= w.right())
            faults.push_back(at + ": the unit of \"" + text.toStdString() +
                             "\" is not right of it");
        }
    }
  // the page shows whole: its scroll area needs no scrolling
  for (QScrollArea* s : sheet->findChildren<QScrollArea*>())
    if (s->widget() == page &&
        (s->verticalScrollBar()->maximum() > 0 || s->horizontalScrollBar()->maximum() > 0))
      faults.push_back(at + ": the page scrolls (" +
                       std::to_string(s->verticalScrollBar()->maximum()) + " px down, " +
                       std::to_string(s->horizontalScrollBar()->maximum()) + " px across)");
  for (QDialogButtonBox* box : sheet->findChildren<QDialogButtonBox*>())
    if (!box->isVisible() ||
        !sheet->rect().contains(QRect(box->mapTo(sheet, QPoint(0, 0)), box->size())))
      faults.push_back(at + ": the buttons are out of the sheet");
  // The frame geometry includes the title bar and borders, and the available area leaves out space
  // reserved by panels, so a sheet whose contents alone would fit can still fail here.
  if (const QScreen* screen = sheet->screen())
    if (!screen->availableGeometry().contains(sheet->frameGeometry()))
      faults.push_back(at + ": the sheet reaches past the screen");
}

// The caption of a form row's field.
QLabel* CaptionOf(QWidget* page, QWidget* field) {
  // Rows are matched through the same RowField that Look uses, so a field inside a composite row
  // is found too. The result is also null when the row's caption is not a QLabel, such as a check
  // box.
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r)
      if (qtshots::RowField(f->itemAt(r, QFormLayout::FieldRole)) == field)
        if (QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole))
          return qobject_cast<QLabel*>(l->widget());
  return nullptr;
}

class QtLayoutShots : public qtshell::World {};

TEST_F(QtLayoutShots, ADozenPagesShownOnTheScreenAsAPersonReadsThem) {
  qtshots::QtApp("test_shell");
  // The platform name is known only once the application exists, hence the call above. Skipping
  // here comes before the event loop is registered, so there is nothing to undo.
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "runs on an X display (test_shell.LayoutShotsOnXvfb), not on "
                 << QGuiApplication::platformName().toStdString();
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  const QString shots = QString(PYX_TEST_OUTPUT_DIR) + "/layout_shots";
  ASSERT_TRUE(QDir().mkpath(shots));
  std::vector<std::string> faults;
  int taken = 0;
  {
    // The inner block destroys the shell while the event loop is still registered; the loop is
    // unregistered only after it.
    CQtShell shell;
    ASSERT_TRUE(shell.Start({}));
    const std::string replies = censuswalk::MakeObjects(root);
    qtshell::ModalCloser modal;
    const std::string sc = censuswalk::kScenario;
    // the map sheet's pages are those of a map window
    QoErr e = 0;
    CQtMapFrame* frame = nullptr;
    // Takes the first map that has a Qt frame and leaves a frame already found alone, so it can be
    // called again after a window is created.
    auto findFrame = [&] {
      QoTGxMapSystem* s = QoGxMapSystemFind();
      for (int32_t i = 0; s && i < s->count && !frame; ++i) frame = QoUiQtMapFrame(s->maps[i]);
    };
    findFrame();
    if (!frame) {
      ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
      censuswalk::Settle();
      findFrame();
    }
    ASSERT_NE(frame, nullptr) << "no map window";
    for (const Shot& s : kShots) {
      const std::string obj = *s.object ? sc + "/" + s.object : sc;
      ASSERT_NE(QoUtGetInstData(obj.c_str(), e), 0u) << obj << " was not made: " << replies;
      // The map sheet receives the window as a plain word. The static_cast comes first because the
      // CMapWndView part of the frame may lie at another address than the frame itself.
      QPointer<QDialog> d =
          std::string(s.tab) == "MapPropSheets"
              ? QoUiQtOpenMapSheet({obj}, s.cls, s.tab, "Map Properties",
                                   reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)))
              : QoUiQtOpenSheet({obj}, s.cls, s.tab, "", false, nullptr);
      ASSERT_FALSE(d.isNull()) << s.cls << " " << s.tab;
      modal.keep = d;
      const std::string at = std::string(s.cls) + " " + s.tab + " / " + s.page;
      QWidget* page = qtshots::SelectTab(d, s.page);
      ASSERT_NE(page, nullptr) << at << ": no such tab";
      d->raise();
      ASSERT_TRUE(qtshots::WaitExposed(d))
          << at << ": the sheet was not shown on the display in time";
      qtshots::Settle(d);
      QWidget* shown = page;
      // Look recognises the page by comparing it with the scroll area's inner widget. Passing the
      // scroll area itself would never match, and a page that scrolls would go unreported.
      if (auto* scroll = qobject_cast<QScrollArea*>(page)) shown = scroll->widget();
      Look(shown, d, at, faults);
      // the transmitter's antenna orientation is off with its choices: the sequence's caption,
      // which names the choice alone, is greyed with it
      if (std::string(s.cls) == "Transmitter")
        for (QComboBox* c : shown->findChildren<QComboBox*>())
          if (c->findText("Rotate") >= 0)
            if (QLabel* caption = CaptionOf(shown, c)) {
              EXPECT_EQ(caption->text().toStdString(), "About Boresight:");
              EXPECT_EQ(caption->isEnabled(), c->isEnabled())
                  << "\"About Boresight:\" greyed as its choice";
            }
      const QImage shot = qtshots::Shot(d, shots.toUtf8().constData(), s.file);
      // A null image has size 0 x 0, so a failed picture shows up here with its page's name as
      // well as in the count at the end.
      EXPECT_EQ(shot.size(), d->size()) << at;
      taken += shot.isNull() ? 0 : 1;
      std::printf("layout shots: %s, %d x %d, in %s/%s\n", at.c_str(), d->width(), d->height(),
                  shots.toUtf8().constData(), s.file);
      // Each sheet is closed before the next row opens its own, even when both rows show the same
      // object.
      d->close();
      censuswalk::Settle();
    }
    for (const std::string& m : modal.seen)
      std::printf("layout shots: a modal window was closed: \"%s\"\n", m.c_str());
    shell.MainWindow()->close();
  }
  pyx::SetCurrentEventLoop(nullptr);
  EXPECT_EQ(taken, static_cast<int>(std::size(kShots)));
  // Each finding becomes a failure of its own, so one run lists them all.
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace layoutshots
