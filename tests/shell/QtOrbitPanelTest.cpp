// The satellite's Orbit page pressed as a person presses it: each element-set propagator is
// chosen, an orbit typed in the scenario's units, Apply pressed, and the satellite read back
// (its element set and its states); the page opened again shows what was applied.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "pages/objects/QoUiObjUtil.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiWindows.h"
#include "shell/QtEventLoop.h"
#include "units/QoUtUnits.h"

namespace orbitpanel {

const std::string kSat = "/Application/PYX/Scenario/Default/Satellite/Sat1";
constexpr double kDeg = M_PI / 180.0;

using censuswalk::Settle;

QWidget* Shown(const std::string& title) {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->windowTitle().toStdString() == title) return t;
  return nullptr;
}

QPushButton* Button(QWidget* w, QDialogButtonBox::StandardButton which) {
  auto* box = w ? w->findChild<QDialogButtonBox*>() : nullptr;
  return box ? box->button(which) : nullptr;
}

int IdOf(const QWidget* w) {
  const QString n = w->objectName();
  return n.startsWith("id") ? n.mid(2).toInt() : -1;
}

// The shown edit fields of the page's sub-panel (the controls after the page's own five), in
// control order: the epoch, then the six element rows.
std::vector<QLineEdit*> PanelEdits(QWidget* page) {
  std::map<int, QLineEdit*> byId;
  for (QLineEdit* e : page->findChildren<QLineEdit*>())
    if (e->isVisibleTo(page) && IdOf(e) > 5) byId[IdOf(e)] = e;
  std::vector<QLineEdit*> out;
  for (auto& [id, e] : byId) out.push_back(e);
  return out;
}

// The shown combo box of the sub-panel that offers that item.
QComboBox* PanelChoice(QWidget* page, const char* item) {
  for (QComboBox* c : page->findChildren<QComboBox*>())
    if (c->isVisibleTo(page) && IdOf(c) > 5 && c->findText(item) >= 0) return c;
  return nullptr;
}

bool Pick(QComboBox* box, const QString& text) {
  if (!box) return false;
  const int want = box->findText(text);
  if (want < 0) return false;
  box->setFocus();
  for (int n = 0; n < box->count() && box->currentIndex() != want; ++n)
    QTest::keyClick(box, box->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
  Settle();
  return box->currentIndex() == want;
}

void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
  Settle();
}

QoTVehicle* Sat() {
  QoErr e = 0;
  return reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat.c_str(), e));
}

// The classical elements (J2000) and epoch of the satellite's present element set, by its row.
struct Stored {
  bool ok = false;
  QoTAsClassical c{};
  std::string start, stop, epoch;
  double step = 0;
};
Stored Read(const QoTVehicle* v) {
  Stored s;
  if (!v || !v->path.propName || !v->path.propData) return s;
  const std::string row = v->path.propName;
  if (row == "TOLVIK") {
    const auto* r = static_cast<const QoTTolvikConfig*>(v->path.propData);
    s.c = {r->RadiusOfPerigee, r->Eccentricity, r->Inclination,
           r->RightAscension,  r->ArgOfPerigee, r->TrueAnomaly};
    s.start = r->StartTime, s.stop = r->StopTime, s.epoch = r->EphemEpoch, s.step = r->TimeStep;
  } else if (row == "VORL") {
    const auto* r = static_cast<const QoTVorlConfig*>(v->path.propData);
    const double pos[3] = {r->X, r->Y, r->Z}, vel[3] = {r->VX, r->VY, r->VZ};
    QoErr e = 0;
    QoAsCartToClassical(pos, vel, v->path.ephem.cb->Gm, &s.c, e);
    if (e) return s;
    s.start = r->StartTime, s.stop = r->StopTime, s.epoch = r->EphemEpoch, s.step = r->TimeStep;
  } else {
    const auto* r = static_cast<const QoTVeOrbitElem*>(v->path.propData);
    s.c = {r->perigeeRad, r->eccentricity, r->inclination,
           r->raan,       r->argOfPerigee, r->trueAnomaly};
    s.start = r->startTime, s.stop = r->stopTime, s.epoch = r->epoch, s.step = r->timeStep;
  }
  s.ok = true;
  return s;
}

// What the program told the user (its message boxes and notes).
using qtshell::Told;

double Angle(double a) { return std::fmod(std::fmod(a, 2 * M_PI) + 2 * M_PI, 2 * M_PI); }

class QtOrbitPanels : public qtshell::ShellWorld {
 protected:
  void SetUp() override {
    World::SetUp();
    // the gravity field and the Sun and Moon tables the high-precision propagator reads
    for (const char* f :
         {"/PyxData/CentralBodies/Earth/Earth.cb", "/PyxData/CentralBodies/Earth/EGM96.grv"})
      apptest::WriteFile(install + f, apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + f));
    std::filesystem::copy(std::string(PYX_SOURCE_DATA_DIR) + "/VORL", install + "/VORL",
                          std::filesystem::copy_options::recursive);
    StartShell();
  }
  void TearDown() override {
    StopShell();
    World::TearDown();
  }
  // The satellite's Basic sheet, on its Orbit page.
  QDialog* OpenOrbit(QWidget*& page) {
    QoErr e = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(kSat.c_str()), e);
    QoUiOpenDefaultSheet();
    Settle();
    auto* d = qobject_cast<QDialog*>(Shown("Sat1 - Basic Properties"));
    auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr;
    if (!tabs || tabs->tabText(tabs->currentIndex()) != "Orbit") return nullptr;
    page = tabs->currentWidget();
    return d;
  }
};

std::string Abbrev(int32_t dim, QoTList* set) {
  QoErr e = 0;
  char* a = QoUtUnitsGetSetAbbrev(dim, set, e);
  std::string s = a ? a : "";
  QoMMemFree(a, e);
  return s;
}

// Each element-set propagator: an orbit typed as classical elements in km and degrees, Apply,
// and the satellite holds that element set, propagated over the span typed; re-opened, the
// page shows the propagator and the elements.
TEST_F(QtOrbitPanels, EachPropagatorAppliesTheTypedOrbitAndShowsItAgain) {
  qtshell::ModalCloser modal;
  QoTList* units = QoUiObjUnitSet(kSat.c_str());
  ASSERT_EQ(Abbrev(0, units), "km") << "the default scenario's distance unit";
  ASSERT_EQ(Abbrev(3, units), "deg") << "and its angle unit";
  const struct {
    const char* entry;
    const char* row;
    double radius;  // how near the state at the epoch lies to the typed orbit (m)
  } cases[] = {{"TwoBody", "TwoBody", 1e-3},
               {"J2Perturbation", "J2Perturbation", 1e-3},
               {"J4Perturbation", "J4Perturbation", 1e-3},
               {"Vorl", "VORL", 1e-3},
               {"Tolvik", "TOLVIK", 5e3}};
  const char* typed[6] = {"7000", "0.01", "45", "30", "60", "10"};
  const double a = 7000e3, ecc = 0.01, inc = 45 * kDeg, node = 30 * kDeg, argp = 60 * kDeg,
               nu = 10 * kDeg;
  const std::string stop = "1 Jul 2007 14:00:00.000";
  int step = 60;  // each case its own step, so each run is told apart by its points
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    step += 60;
    QWidget* page = nullptr;
    QDialog* d = OpenOrbit(page);
    ASSERT_NE(d, nullptr);
    modal.keep = d;
    auto* props = page->findChild<QComboBox*>("id2");
    ASSERT_TRUE(Pick(props, c.entry));
    ASSERT_TRUE(Pick(PanelChoice(page, "Classical"), "Classical"));
    std::vector<QLineEdit*> edits = PanelEdits(page);
    ASSERT_EQ(edits.size(), 7u) << "the epoch and six element rows";
    EXPECT_EQ(edits[0]->text().left(19).toStdString(), "1 Jul 2007 12:00:00")
        << "the satellite's epoch";
    for (int r = 0; r < 6; ++r) Type(edits[size_t(1 + r)], typed[r]);
    Type(page->findChild<QLineEdit*>("id4"), QString::fromStdString(stop));
    Type(page->findChild<QLineEdit*>("id5"), QString::number(step));
    const uint64_t revision = Sat()->path.ephem.revision;
    Told().clear();
    QTest::mouseClick(Button(d, QDialogButtonBox::Apply), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(modal.seen.empty()) << modal.seen.front();
    for (const std::string& t : Told()) EXPECT_EQ(t.find("Unable to"), std::string::npos) << t;
    modal.seen.clear();
    QoTVehicle* v = Sat();
    ASSERT_TRUE(v && v->path.propName);
    ASSERT_STREQ(v->path.propName, c.row);
    const Stored s = Read(v);
    ASSERT_TRUE(s.ok);
    EXPECT_NEAR(s.c.rp, a * (1 - ecc), 1e-3);
    EXPECT_NEAR(s.c.e, ecc, 1e-9);
    EXPECT_NEAR(s.c.i, inc, 1e-9);
    EXPECT_NEAR(Angle(s.c.node), node, 1e-9);
    EXPECT_NEAR(Angle(s.c.w), argp, 1e-9);
    EXPECT_NEAR(Angle(s.c.nu), nu, 1e-9);
    EXPECT_EQ(s.epoch.substr(0, 20), "1 Jul 2007 12:00:00.");
    EXPECT_EQ(s.stop.substr(0, 20), stop.substr(0, 20));
    EXPECT_EQ(s.step, double(step));
    // propagated over the span typed, and at the epoch on the typed orbit
    const QoTUtInterval* span = v->path.ephem.available;
    ASSERT_NE(span, nullptr);
    EXPECT_NEAR(span->stop - span->start, 7200.0, 1e-6);
    EXPECT_NE(v->path.ephem.revision, revision) << "propagated again";
    EXPECT_EQ(v->path.ephem.count, 7200 / step + (7200 % step ? 2 : 1));
    double pos[3], vel[3];
    QoErr e = 0;
    QoVePathGetState(span->start, &v->path, pos, vel, e);
    EXPECT_TRUE(QoVeStateOk(e)) << e;
    const double r0 = a * (1 - ecc * ecc) / (1 + ecc * std::cos(nu));
    EXPECT_NEAR(std::hypot(pos[0], pos[1], pos[2]), r0, c.radius);
    QPointer<QDialog> sheet = d;
    QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(!sheet || !sheet->isVisible()) << "OK closes the sheet";
    EXPECT_TRUE(modal.seen.empty()) << modal.seen.front();
    // opened again: the propagator chosen, its elements shown
    d = OpenOrbit(page);
    ASSERT_NE(d, nullptr);
    modal.keep = d;
    EXPECT_EQ(page->findChild<QComboBox*>("id2")->currentText().toStdString(), c.entry);
    EXPECT_EQ(page->findChild<QLineEdit*>("id4")->text().left(19).toStdString(),
              stop.substr(0, 19));
    ASSERT_TRUE(Pick(PanelChoice(page, "Classical"), "Classical"));
    edits = PanelEdits(page);
    ASSERT_EQ(edits.size(), 7u);
    for (int r = 0; r < 6; ++r)
      EXPECT_NEAR(edits[size_t(1 + r)]->text().toDouble(), std::atof(typed[r]), 1e-6)
          << "row " << r;
    QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    Settle();
  }
}

// An orbit the propagator cannot carry is refused with its reason: the sheet stays open and
// the satellite keeps its element set.
TEST_F(QtOrbitPanels, AnOrbitThePropagatorCannotCarryIsRefused) {
  qtshell::ModalCloser modal;
  QoTVehicle* v = Sat();
  ASSERT_TRUE(v && v->path.propName);
  const std::string before = v->path.propName;
  const double rpBefore = Read(v).c.rp;
  const struct {
    const char* entry;
    const char* sma;
    const char* ecc;
    const char* said;
  } cases[] = {
      {"J2Perturbation", "-7000", "1.5", "Hyperbolic orbits are invalid for this propagator"},
      {"TwoBody", "7000", "1.5", "The orbit state is not valid"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    QWidget* page = nullptr;
    QDialog* d = OpenOrbit(page);
    ASSERT_NE(d, nullptr);
    modal.keep = d;
    ASSERT_TRUE(Pick(page->findChild<QComboBox*>("id2"), c.entry));
    ASSERT_TRUE(Pick(PanelChoice(page, "Classical"), "Classical"));
    std::vector<QLineEdit*> edits = PanelEdits(page);
    ASSERT_EQ(edits.size(), 7u);
    Type(edits[1], c.sma);
    Type(edits[2], c.ecc);
    QPointer<QDialog> sheet = d;
    QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
    Settle();
    ASSERT_EQ(modal.seen.size(), 1u);
    EXPECT_NE(modal.seen[0].find(c.said), std::string::npos) << modal.seen[0];
    modal.seen.clear();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "a refusal keeps the sheet open";
    v = Sat();
    ASSERT_TRUE(v && v->path.propName);
    EXPECT_EQ(std::string(v->path.propName), before);
    EXPECT_EQ(Read(v).c.rp, rpBefore);
    QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    Settle();
  }
}

// What a vehicle's path is: its propagator, the set it holds, its sets and its points.
struct PathNow {
  std::string propName;
  const void* propData = nullptr;
  int32_t sets = 0, count = 0;
  uint64_t revision = 0;
  std::vector<double> ends;  // the first and the last position
  bool operator==(const PathNow&) const = default;
};
PathNow PathOf(const std::string& path) {
  PathNow n;
  QoErr e = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path.c_str(), e));
  if (!v) return n;
  n.propName = v->path.propName ? v->path.propName : "";
  n.propData = v->path.propData;
  n.sets = v->path.elemSets ? QoUtListNumEntries(v->path.elemSets, e) : 0;
  n.count = v->path.ephem.count;
  n.revision = v->path.ephem.revision;
  if (v->path.ephem.positions && n.count > 0)
    for (int32_t k : {0, n.count - 1})
      n.ends.insert(n.ends.end(), v->path.ephem.positions + 3 * k,
                    v->path.ephem.positions + 3 * k + 3);
  return n;
}

// Every propagator the page lists, opened on a satellite that uses it (made by the page
// itself, or by the commands that make the paths the page cannot): the page shows that
// propagator and numbers (no "nan"), OK on the untouched sheet is taken and closes it, and the
// path is the same afterwards: not replaced, not propagated again.
TEST_F(QtOrbitPanels, OkOnTheUntouchedPageOfEachPropagatorKeepsThePath) {
  qtshell::ModalCloser modal;
  const std::string eci = std::string(PYX_TEST_DATA_DIR) + "/vehicles/ephem/eci.e";
  const struct {
    const char* entry;
    const char* object;    // the satellite that uses it
    const char* commands;  // what makes it, when the page cannot
    const char* row;       // the path's propagator
  } cases[] = {
      {"TwoBody", "Sat1", nullptr, "TwoBody"},
      {"J2Perturbation", "Sat1", nullptr, "J2Perturbation"},
      {"J4Perturbation", "Sat1", nullptr, "J4Perturbation"},
      {"Vorl", "Sat1", nullptr, "VORL"},
      {"Tolvik", "Sat1", nullptr, "TOLVIK"},
      {"KELM", "Sat1", nullptr, "KELM"},
      {"MSGP4", "Cbers2", "",
       "ExternalMSGP4"},  // the default scenario's, from its element-set file
      {"MSGP4", "Sgp",
       "NEW / */Satellite Sgp\nSETSTATEMSGP4 */Satellite/Sgp \"1 Jul 2007 12:00:00.00\" "
       "\"1 Jul 2007 14:00:00.00\" 60 28057 06177.78615833 14.35478080 0.0000884 98.4283 "
       "88.1964 247.6961 271.9322 0.0000006 0 0.3594e-4\n",
       "MSGP4"},
      {"PyxExternal", "Eph", "NEW / */Satellite Eph\nSETSTATEFILE */Satellite/Eph ${ECI}\n",
       "PyxExternal"},
  };
  // the orbit-determination data files a KELM element set is checked against
  std::string files;
  for (const char* f : {"FLUXFILE", "JPLFILE", "GRAVITYFILE"}) {
    apptest::WriteFile(root + "/" + f + ".dat", "\n");
    files += std::string("KELM * SETDATABASE ") + f + " " + root + "/" + f + ".dat\n";
  }
  apptest::WriteFile(root + "/kelm", files);
  QoPyxRunCommandFile(root + "/kelm");
  std::set<std::string> listed, tried;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " on " + c.object);
    tried.insert(c.entry);
    const std::string obj = "/Application/PYX/Scenario/Default/Satellite/" + std::string(c.object);
    const std::string title = std::string(c.object) + " - Basic Properties";
    auto open = [&](QWidget*& page) -> QDialog* {
      QoErr e = 0;
      ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(obj.c_str()), e);
      QoUiOpenDefaultSheet();
      Settle();
      auto* d = qobject_cast<QDialog*>(Shown(title));
      auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr;
      for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Orbit") tabs->setCurrentIndex(i);
      Settle();
      page = tabs ? tabs->currentWidget() : nullptr;
      if (d) modal.keep = d;
      return page ? d : nullptr;
    };
    QWidget* page = nullptr;
    if (c.commands) {
      std::string cmds = c.commands;
      if (const size_t at = cmds.find("${ECI}"); at != std::string::npos) cmds.replace(at, 6, eci);
      if (!cmds.empty()) {
        apptest::WriteFile(root + "/make", cmds);
        QoPyxRunCommandFile(root + "/make");
        Settle();
      }
    } else {
      // the page makes it: chosen, an orbit typed, OK
      QDialog* d = open(page);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(Pick(page->findChild<QComboBox*>("id2"), c.entry));
      if (QComboBox* type = PanelChoice(page, "Classical")) {
        ASSERT_TRUE(Pick(type, "Classical"));
      }
      std::vector<QLineEdit*> edits = PanelEdits(page);
      ASSERT_GE(edits.size(), 7u);
      const char* typed[6] = {"7000", "0.01", "45", "30", "60", "10"};
      for (int r = 0; r < 6; ++r) Type(edits[size_t(1 + r)], typed[r]);
      QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
      Settle();
      ASSERT_TRUE(modal.seen.empty()) << modal.seen.front();
    }
    const PathNow before = PathOf(obj);
    ASSERT_EQ(before.propName, c.row);
    ASSERT_GT(before.count, 0) << "propagated";
    QDialog* d = open(page);
    ASSERT_NE(d, nullptr);
    auto* props = page->findChild<QComboBox*>("id2");
    ASSERT_NE(props, nullptr);
    for (int i = 0; i < props->count(); ++i) listed.insert(props->itemText(i).toStdString());
    EXPECT_EQ(props->currentText().toStdString(), c.entry) << "the vehicle's own propagator";
    int numbers = 0;
    for (QLineEdit* f : page->findChildren<QLineEdit*>()) {
      if (!f->isVisibleTo(page)) continue;
      EXPECT_FALSE(f->text().contains("nan", Qt::CaseInsensitive)) << f->objectName().toStdString();
      numbers += !f->text().isEmpty();
    }
    EXPECT_GE(numbers, 5) << "the span and the path's values";
    if (std::string(c.object) == "Cbers2") {
      // the set's epoch and mean elements, as its file gives them, read-only
      std::vector<QLineEdit*> edits = PanelEdits(page);
      ASSERT_EQ(edits.size(), 7u);
      EXPECT_EQ(edits[0]->text().left(11).toStdString(), "26 Jun 2006")
          << "the set's epoch (2006 day 177)";
      const double want[6] = {98.4283, 247.6961, 0.0000884, 88.1964, 271.9322, 14.35478080};
      for (int r = 0; r < 6; ++r) {
        EXPECT_NEAR(edits[size_t(1 + r)]->text().toDouble(), want[r], 1e-6 + 1e-6 * want[r])
            << "row " << r;
        EXPECT_TRUE(edits[size_t(1 + r)]->isReadOnly()) << "row " << r;
      }
      d->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/orbit_page_element_set.png");
    }
    QPointer<QDialog> sheet = d;
    QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(modal.seen.empty()) << modal.seen.front();
    modal.seen.clear();
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "OK on the untouched sheet is taken";
    if (sheet && sheet->isVisible())
      QTest::mouseClick(Button(sheet, QDialogButtonBox::Cancel), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(PathOf(obj) == before) << "the path as it was";
  }
  EXPECT_EQ(listed, tried) << "every propagator the page lists is tried";
}

}  // namespace orbitpanel
