// The chain sheets as Qt makes them from the pages' bindings (offscreen): the Definition
// page's widgets carry what their descriptors say and act through the page's callbacks; an
// angle typed outside its range is refused in degrees. The grab of a chain's Definition page
// with three members is written next to the test program.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "../../../shell/QtPageShots.h"
#include "ChPagesWorld.h"
#include "shell/QoUiQtSheet.h"

namespace {

class QtChSheet : public chpages::World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_chains_pages");
    chpages::World::SetUp();
  }
  std::vector<std::string> MoreFiles() const override {
    return {"Pixmaps/ChAdd303.png", "Pixmaps/ChRemove304.png", "Pixmaps/ChUp302.png",
            "Pixmaps/ChDown301.png"};
  }
  static QWidget* Tab(QDialog* d, const char* name) { return qtshots::SelectTab(d, name); }
  // The bindings the page's layout answers, as the sheet made its widgets from them.
  static QoTUiBindingList Bindings(const std::string& path, const char* msg) {
    QoErr e = 0;
    auto* l = reinterpret_cast<const QoTUiLayout*>(ExecFirst(path.c_str(), QO_LOCAL, msg, 0, e));
    return l ? l->bindings : QoTUiBindingList{};
  }
};

TEST_F(QtChSheet, TheDefinitionPagesWidgetsFollowTheirDescriptors) {
  const std::string c =
      MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"});
  const std::string k = MakeSet("Constellation", "k", {"Facility/Kourou"});
  // the control list: identifiers and kinds in binding order
  const QoTUiBindingList bindings = Bindings(c, "UiLayoutBasicDefinition");
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const QoTUiWidget& w : bindings) got.emplace_back(w.id, w.Kind());
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{7300, QO_UI_TREE},
                                                           {7313, QO_UI_STATIC},
                                                           {7297, QO_UI_LIST},
                                                           {7303, QO_UI_BUTTON},
                                                           {7305, QO_UI_BUTTON},
                                                           {7306, QO_UI_BUTTON},
                                                           {7307, QO_UI_BUTTON}}));
  // a sensor, to be folded under its place in the tree
  Make(objpages::P("Facility/Canberra/Sensor/ChTreeCam"));
  struct Case {
    std::string path;
    const char* cls;
    const char* caption;
    QStringList rows;
    bool moves;
  } cases[] = {{c,
                "Chain",
                "Chain Objects",
                {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"},
                true},
               {k, "Constellation", "Constellation Objects", {"Facility/Kourou"}, false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.cls);
    QDialog* d = QoUiQtOpenSheet({t.path}, t.cls, "Basic", "Basic", false, nullptr);
    ASSERT_NE(d, nullptr);
    d->show();
    QApplication::processEvents();
    QWidget* page = Tab(d, "Definition");
    ASSERT_NE(page, nullptr);
    // widgets in binding order: the object tree, the caption, the member list, four buttons
    const QList<QTreeWidget*> trees = page->findChildren<QTreeWidget*>();
    const QList<QListWidget*> lists = page->findChildren<QListWidget*>();
    const QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
    ASSERT_EQ(trees.size(), 1);
    ASSERT_EQ(lists.size(), 1);
    ASSERT_EQ(buttons.size(), 4);
    QTreeWidget* tree = trees[0];
    QListWidget* members = lists[0];
    QStringList rows;
    for (int i = 0; i < members->count(); ++i) rows << members->item(i)->text();
    EXPECT_EQ(rows, t.rows);
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) ++nodes;
    EXPECT_GE(nodes, 9);  // the default scenario's places and satellites
    // the sensors are folded under their places: the tree opens and closes a place's node
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !parent; ++i)
      if (tree->topLevelItem(i)->childCount() > 0) parent = tree->topLevelItem(i);
    ASSERT_NE(parent, nullptr) << "no node with children";
    EXPECT_LT(tree->topLevelItemCount(), nodes);
    tree->expandItem(parent);
    EXPECT_TRUE(parent->isExpanded());
    EXPECT_TRUE(tree->visualItemRect(parent->child(0)).isValid());
    tree->collapseItem(parent);
    EXPECT_FALSE(parent->isExpanded());
    EXPECT_FALSE(tree->visualItemRect(parent->child(0)).isValid());
    bool captioned = false;
    for (QLabel* l : page->findChildren<QLabel*>()) captioned |= l->text() == t.caption;
    EXPECT_TRUE(captioned);
    const char* icons[] = {kQoUiChIconAdd, kQoUiChIconRemove, kQoUiChIconUp, kQoUiChIconDown};
    for (int i = 0; i < 4; ++i) {
      const bool shown = i < 2 || t.moves;  // a hidden control is not loaded at all
      EXPECT_EQ(buttons[i]->isVisibleTo(page), shown) << i;
      if (!shown) continue;
      EXPECT_EQ(buttons[i]->text().toStdString(), icons[i]);
      EXPECT_FALSE(buttons[i]->isEnabled()) << i;  // disabled at the start
    }
    // a member picked: its callbacks enable remove (and for a chain the moves)
    members->item(0)->setSelected(true);
    QApplication::processEvents();
    EXPECT_TRUE(buttons[1]->isEnabled());
    if (t.moves) {
      EXPECT_TRUE(buttons[2]->isEnabled());
    }
    // removed through the widget: the list shows it at once, the object only after Apply
    buttons[1]->click();
    QApplication::processEvents();
    EXPECT_EQ(members->count(), t.rows.size() - 1);
    EXPECT_EQ(Members(t.path).size(), static_cast<size_t>(t.rows.size()));
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(Members(c).size(), 3u);  // closed without apply
}

TEST_F(QtChSheet, TheDefinitionPageOfAChainWithThreeMembersAsDrawn) {
  const std::string c =
      MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1", "Facility/Madrid"});
  QDialog* d = QoUiQtOpenSheet({c}, "Chain", "Basic", "c - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  d->resize(700, 460);
  d->show();
  QWidget* page = Tab(d, "Definition");
  ASSERT_NE(page, nullptr);
  // one grab per display kind: offscreen, and xcb when run on Xvfb
  const std::string file =
      "chain_definition_" + QGuiApplication::platformName().toStdString() + ".png";
  const QImage shot = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, file.c_str());
  ASSERT_FALSE(shot.isNull());
  QListWidget* members = page->findChildren<QListWidget*>().value(0);
  ASSERT_NE(members, nullptr);
  // three text rows: each row's box holds dark text pixels on the list's light ground
  for (int i = 0; i < 3; ++i) {
    const QRect r = members->visualItemRect(members->item(i))
                        .translated(members->viewport()->mapTo(d, QPoint(0, 0)));
    ASSERT_TRUE(r.isValid()) << i;
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= std::min(r.right(), r.left() + 150); ++x)
        dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "row " << i;
  }
  // the four buttons show their pictures: the arrow's own colour inside each (greyed while
  // disabled, so any pixel clearly darker than the button's face)
  for (QPushButton* b : page->findChildren<QPushButton*>()) {
    const QRect r(b->mapTo(d, QPoint(0, 0)), b->size());
    const QColor face = shot.pixelColor(r.left() + 3, r.top() + 3);
    int marked = 0;
    for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
      for (int x = r.left() + 4; x < r.right() - 4; ++x)
        marked += std::abs(qGray(shot.pixel(x, y)) - qGray(face.rgb())) > 40;
    EXPECT_GT(marked, 15) << b->text().toStdString();
  }
  d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtChSheet, AnAngleOutsideItsRangeIsRefusedInDegrees) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  QDialog* d = QoUiQtOpenSheet({c}, "Chain", "Constraints", "c - Constraints", false, nullptr);
  ASSERT_NE(d, nullptr);
  d->show();
  QWidget* page = Tab(d, "Report");
  ASSERT_NE(page, nullptr);
  QCheckBox* maxOn = nullptr;
  for (QCheckBox* b : page->findChildren<QCheckBox*>())
    if (b->text() == "Max Angle") maxOn = b;
  ASSERT_NE(maxOn, nullptr);
  EXPECT_TRUE(maxOn->isVisibleTo(page));
  // the field after the box: disabled until it is checked
  QList<QLineEdit*> fields;
  for (QLineEdit* e : page->findChildren<QLineEdit*>())
    if (e->isVisibleTo(page)) fields << e;
  ASSERT_EQ(fields.size(), 2);  // the two angles; the distance and time rows are never shown
  QLineEdit* maxField = fields[0];
  EXPECT_FALSE(maxField->isEnabled());
  maxOn->click();
  QApplication::processEvents();
  EXPECT_TRUE(maxField->isEnabled());
  QString said;
  QTimer::singleShot(0, [&said] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      said = box->text();
      box->accept();
    }
  });
  maxField->setText("200");
  Q_EMIT maxField->editingFinished();
  QApplication::processEvents();
  EXPECT_EQ(said.toStdString(), "Max Angle:\nValid range is 0 to 180 deg.\n");
  d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Rec(c)->maxAngle, nullptr);
}

}  // namespace
