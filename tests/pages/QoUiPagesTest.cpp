// The page framework without a display: edit fields in the user's units, the widget kinds
// through a recording control, the update masks, and a test class's two-tab sheet whose
// page messages are recorded.
#include <unistd.h>

#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "../shell/QtPageShots.h"
#include "../shell/UiWorld.h"
#include "app/QoUiRegistry.h"
#include "core/QoUtError.h"
#include "graphics/QoGfxMarker.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWidgets.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiWindows.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

using uitest::Sent;

// ---- edit fields
class EditFields : public ::testing::Test {
 protected:
  // The units that the fields of a test share by pointer. The fixture owns the set, so a field
  // must not be used after TearDown.
  QoTList* set = nullptr;
  // The catalogue is loaded before the default set is made from it. Three dimensions then get the
  // user's units: lengths in km, angles in degrees and times in minutes. The expected texts and
  // stored values below depend on these choices.
  void SetUp() override {
    QoErr err = 0;
    QoUtUnitsResetForTest();
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    set = QoUtUnitsCreateDefaultSet(err);
    QoUtUnitsSetUnitInSet(set, 0, 4, err);   // km
    QoUtUnitsSetUnitInSet(set, 3, 60, err);  // deg
    QoUtUnitsSetUnitInSet(set, 1, 41, err);  // min
  }
  // The set goes before the units are reset, the reverse of how they were made.
  void TearDown() override {
    QoErr err = 0;
    QoUtListDelete(set, err);
    QoUtUnitsResetForTest();
  }
  // Builds a field whose value is in internal units, metres, radians or seconds, whatever unit it
  // is shown in. Dimension 6 is used below for plain numbers, dimension 2 for dates.
  QoTUiEdit Field(int32_t dim, double value, int32_t style = QO_UI_FMT_FIXED,
                  int32_t precision = 3) {
    QoTUiEdit e;
    e.dimension = dim;
    e.units = set;
    e.value = value;
    e.style = style;
    e.precision = precision;
    e.name = "Field";
    return e;
  }
};

TEST_F(EditFields, ShownInTheUsersUnitsWithTheirFormat) {
  struct Case {
    int32_t dim;
    double value;
    // The precision is the number of decimals for the fixed and exponent styles and, once
    // significant is set, the number of significant digits. Style 0 does not heed it: the row that
    // asks for 9 digits still shows three decimals.
    int32_t style, precision, significant;
    const char* shown;
  } cases[] = {
      {0, 12345.0, QO_UI_FMT_FIXED, 3, 0, "12.345"},     // m shown in km
      {3, M_PI / 2, QO_UI_FMT_FIXED, 4, 0, "90.0000"},   // rad shown in deg
      {6, 1234.5678, QO_UI_FMT_FIXED, 2, 0, "1234.57"},  // plain number
      {6, 1234.5678, QO_UI_FMT_EXP, 3, 0, "1.235e+03"},
      {6, 1234.5678, 0, 9, 0, "1234.568"},               // style 0: "%.3lf"
      {6, 1234.5678, QO_UI_FMT_FIXED, 6, 1, "1234.57"},  // 6 digits less the order 4
      {6, 0.012344, QO_UI_FMT_FIXED, 3, 1, "0.01234"},   // order -2 gives two more
      {6, 2.5e12, QO_UI_FMT_FIXED, 3, 0, "2.500000000000e+12"},
  };
  for (const Case& c : cases) {
    QoTUiEdit e = Field(c.dim, c.value, c.style, c.precision);
    e.significant = c.significant;
    EXPECT_EQ(QoUiEditFormat(e), c.shown) << c.value;
  }
  QoTUiEdit differ = Field(0, 1);
  // Objects that disagree have no common number to show, so this state takes the place of the
  // value, whatever the value is.
  differ.multi = QO_UI_MULTI_DIFFER;
  EXPECT_EQ(QoUiEditFormat(differ), "Not Equal");
}

TEST_F(EditFields, TypedValuesAreReadInTheUsersUnitsAndRangesAreInclusive) {
  struct Case {
    int32_t dim, kind;
    // The bounds are in internal units while the text is typed in the user's. With a minimum of
    // 100 m, "0.05" means 0.05 km = 50 m and is refused, and the message gives the bound as 0.1
    // km.
    double minimum, maximum;
    const char* typed;
    double stored;  // NaN: refused
    // Empty when the text is accepted. Otherwise this is the complete message, compared word for
    // word, so a change in its wording has to be made here as well.
    std::vector<std::string> lines;
  } cases[] = {
      {0, QO_UI_EDIT_REAL, 0, 1e6, "12.5", 12500.0, {}},
      {3, QO_UI_EDIT_REAL, -M_PI / 2, M_PI / 2, "90", M_PI / 2, {}},  // the bound itself
      // the bounds in the field's unit, with every digit they have, the unit after them
      {3,
       QO_UI_EDIT_REAL,
       -M_PI / 2,
       M_PI / 2,
       "90.5",
       NAN,
       {"Field:", "Valid range is -90 to 90 deg."}},
      {0, QO_UI_EDIT_REAL, 100, 1e6, "0.05", NAN, {"Field:", "Valid range is 0.1 to 1000 km."}},
      {1, QO_UI_EDIT_REAL, 0.006, 600, "0", NAN, {"Field:", "Valid range is 0.0001 to 10 min."}},
      {6, QO_UI_EDIT_REAL, 0.0001, 1e300, "0", NAN, {"Field:", "Valid range is 0.0001 to 1e+300."}},
      // dates as dates
      {2,
       QO_UI_EDIT_REAL,
       0,
       86400,
       "2 Jan 1972 00:00:01.00",
       NAN,
       {"Field:", "Valid range is 1 Jan 1972 00:00:00.00 to 2 Jan 1972 00:00:00.00."}},
      {2, QO_UI_EDIT_REAL, 0, 86400, "2 Jan 1972 00:00:00.00", 86400, {}},
      {6, QO_UI_EDIT_INT, 1, 10, "11", NAN, {"Field:", "Valid range is 1 to 10"}},
      {6, QO_UI_EDIT_INT, 1, 10, "10", 10, {}},
      {6, QO_UI_EDIT_INT, 1, 10, "2.5", NAN, {"\"2.5\" is not a whole number for Field."}},
      {6, QO_UI_EDIT_REAL, -1e300, 1e300, "abc", NAN, {"\"abc\" is not a number for Field."}},
      {6, QO_UI_EDIT_REAL, -1e300, 1e300, "you", NAN, {"\"you\" is not a number for Field."}},
      {6, QO_UI_EDIT_REAL, -1e300, 1e300, "  7.25  ", 7.25, {}},
  };
  for (const Case& c : cases) {
    // The field starts at -1, which no accepted row stores, so a refusal that touched the value
    // would show.
    QoTUiEdit e = Field(c.dim, -1);
    e.valueKind = c.kind;
    e.minimum = c.minimum;
    e.maximum = c.maximum;
    EXPECT_EQ(QoUiEditParse(e, c.typed), c.lines) << c.typed;
    // NaN compares unequal even to itself, so the mark for a refusal has to be tested with isnan.
    if (std::isnan(c.stored))
      EXPECT_EQ(e.value, -1) << c.typed;  // the old value stays
    else
      EXPECT_NEAR(e.value, c.stored, 1e-9) << c.typed;
  }
}

// A leading plus makes the typed number a span in the set's time unit, added to the partner's
// value. The start is referred to by pointer and has to live as long as the stop field is in use.
TEST_F(EditFields, AStopFieldTakesADurationAfterItsStart) {
  QoTUiEdit start = Field(6, 1000.0);
  QoTUiEdit stop = Field(6, 0);
  stop.tag = QO_UI_TAG_STOP;
  stop.partner = &start;
  EXPECT_TRUE(QoUiEditParse(stop, "+2").empty());
  EXPECT_DOUBLE_EQ(stop.value, 1000.0 + 120.0);  // two minutes in the set's time unit
  // A plus without a number is refused and leaves the stop where the accepted entry put it.
  EXPECT_FALSE(QoUiEditParse(stop, "+x").empty());
  EXPECT_DOUBLE_EQ(stop.value, 1120.0);
  // a start moved past the stop takes the stop along, keeping the span
  double previous = 1000.0;
  // The new start of 5000 lies past the stop at 1120, so the stop becomes 5000 + (1120 - 1000) =
  // 5120. The previous start is passed by reference and brought up to date for the next call.
  QoUiShiftStopTime(5000.0, previous, stop);
  EXPECT_DOUBLE_EQ(stop.value, 5120.0);
  EXPECT_DOUBLE_EQ(previous, 5000.0);
  // 5100 is still before the stop at 5120, so the stop does not move and the span shrinks to 20.
  QoUiShiftStopTime(5100.0, previous, stop);
  EXPECT_DOUBLE_EQ(stop.value, 5120.0);
}

TEST(PageHelpers, ChoicesSlidersColumnsAndFiles) {
  QoTUiChoice c;
  // A width that is not in the list takes the nearest one: 2.6 selects the third item, whose width
  // is 3.
  QoUiLineWidthChoiceInit(&c, 2.6);
  EXPECT_EQ(c.items.size(), 5u);
  EXPECT_EQ(c.selected, 2);
  EXPECT_DOUBLE_EQ(QoUiLineWidthChoiceGet(&c), 3.0);
  QoUiLineStyleChoiceInit(&c, 3);
  EXPECT_EQ(c.items[c.selected].text, "Dot Dash");
  EXPECT_EQ(QoUiLineStyleChoiceGet(&c), 3);
  EXPECT_FALSE(QoUiChoiceSetByValue(&c, 9));
  // The two getters count from 1 and from 0. Without a choice each answers the first item in its
  // own counting.
  EXPECT_EQ(QoUiChoiceGetIndex(nullptr), 1);
  EXPECT_EQ(QoUiChoiceGetIndex0(nullptr), 0);
  std::vector<std::string> many(300, "x");
  // A choice holds at most 256 items, and the rest of the 300 are cut off.
  QoUiChoiceInit(&c, many, 0);
  EXPECT_EQ(c.items.size(), 256u);
  // the percentage slider keeps its minimum and rounds
  QoTUiSlider s;
  // This range is far too large for whole slider steps, so the slider runs from 0 to 100 percent:
  // 0.257 of the range stands at 26. Position 0 has to give back exactly 1000, so a range that
  // does not begin at zero keeps its lower end.
  s.minimum = 1000;
  s.maximum = 4294967295.0;
  s.value = 1000 + (s.maximum - 1000) * 0.257;
  int lo, hi;
  EXPECT_EQ(QoUiSliderPosition(s, lo, hi), 26);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_DOUBLE_EQ(QoUiSliderValue(s, 0), 1000);
  EXPECT_NEAR(QoUiSliderValue(s, 50), 1000 + (s.maximum - 1000) / 2, 1);
  QoTUiSlider plain;
  // A small range is used directly, with its own bounds and the value rounded to the nearest step,
  // so 3.6 stands at 4.
  plain.minimum = -5;
  plain.maximum = 5;
  plain.value = 3.6;
  EXPECT_EQ(QoUiSliderPosition(plain, lo, hi), 4);
  EXPECT_EQ(lo, -5);
  // columns line up on their points
  EXPECT_EQ(QoUiDoubleToStr(3.14159, 4, 4, nullptr), "   3.14  ");
  // A number wider than the room before the point is shown whole: -123.5 needs four characters
  // there although two were asked for.
  EXPECT_EQ(QoUiDoubleToStr(-123.5, 2, 0, "%.1lf"), "-123.5");
  // the file chooser's filter: case-blind extensions, ".*", an empty first entry
  struct Case {
    std::vector<std::string> ext;
    const char* file;
    bool ok;
  } cases[] = {{{".sa", ".f"}, "/a/b.SA", true},
               {{".sa"}, "/a/b.sat", false},
               {{".sa"}, "/a/b", false},
               {{".sa", ".*"}, "/a/b.x", true},
               {{""}, "/a/b.x", true}};
  for (const Case& k : cases) {
    QoTUiFile f;
    f.extensions = k.ext;
    EXPECT_EQ(QoUiFileAccepted(f, k.file), k.ok) << k.file;
  }
}

// Counts the calls of Changed for more than one test, so a test sets it to zero before it counts.
int g_changes = 0;
int32_t Changed(void*) { return ++g_changes; }

TEST(PageHelpers, TheFileChooserCallsBackOncePerAcceptedFile) {
  QoTUiFile f;
  f.extensions = {".sa"};
  f.several = 1;
  f.change = Changed;
  g_changes = 0;
  // Two of the three files pass the filter. The result and the callbacks count only these, and the
  // descriptor ends with the folder and name of the last one accepted.
  EXPECT_EQ(QoUiFileChosen(f, {"/d/a.sa", "/d/b.txt", "/e/c.SA"}, nullptr), 2);
  EXPECT_EQ(g_changes, 2);
  EXPECT_EQ(f.directory, "/e");
  EXPECT_EQ(f.file, "c.SA");
  QoTUiFile dir;
  // In this mode the chosen path is itself the folder. Its trailing slash is dropped, so a file
  // name can be joined to it in the same way as to a folder taken from a file.
  dir.mode = 2;
  EXPECT_EQ(QoUiFileChosen(dir, {"/data/maps/"}, nullptr), 1);
  EXPECT_EQ(dir.directory, "/data/maps");
}

// ---- widget kinds through recording controls
struct RecControl : CQoControl {
  // The control keeps what it was last told in plain fields, and its getters read the same fields.
  // A test plays the user by writing a field such as text, check or rows and then calling
  // ReadBack.
  bool shown = false, enabled = false, readOnly = false, threeState = false;
  std::string text;
  // The -1 values mark what has not been set yet, so an untouched control differs from one set to
  // 0. The loads counter follows SetText alone.
  int check = -1, current = -1, extent = -1, position = 0, low = 0, high = 0, loads = 0;
  std::vector<std::string> items;
  std::vector<int> rows;
  std::vector<std::string> columns;
  size_t rowCount = 0;
  void SetShown(bool on) override { shown = on; }
  void SetEnabled(bool on) override { enabled = on; }
  void SetText(const std::string& t) override {
    text = t;
    ++loads;
  }
  std::string Text() const override { return text; }
  void SetReadOnly(bool on) override { readOnly = on; }
  void SetCheck(int s) override { check = s; }
  int Check() const override { return check; }
  void SetThreeState(bool on) override { threeState = on; }
  void SetItems(const std::vector<std::string>& i) override { items = i; }
  void SetItemExtras(const std::vector<int32_t>& e) override { extras = e; }
  const QoTUiDrawing* drawing = nullptr;
  void SetDrawing(const QoTUiDrawing* d) override { drawing = d; }
  std::vector<int32_t> extras;
  void SetCurrent(int i) override { current = i; }
  int Current() const override { return current; }
  void SetSelectedRows(const std::vector<int>& r) override { rows = r; }
  std::vector<int> SelectedRows() const override { return rows; }
  // Ten pixels for each character, so that widths in the tests can be worked out without a real
  // font.
  int TextWidth(const std::string& t) const override { return static_cast<int>(t.size()) * 10; }
  void SetHorizontalExtent(int p) override { extent = p; }
  // Appends and does not clear, so columns inserted a second time would show up as doubled names.
  void InsertColumn(int, const std::string& t, int, int) override { columns.push_back(t); }
  void SetRows(const std::vector<std::vector<std::string>>& r) override { rowCount = r.size(); }
  // object trees: the names depth-first, indented by level, as last inserted or refreshed
  std::vector<std::string> treeShown;
  int treeBuilds = 0, treeRefreshes = 0;
  void SetTree(const std::vector<QoTUiObjTreeNode>& roots, bool rebuild) override {
    ++(rebuild ? treeBuilds : treeRefreshes);
    // Cleared on a refresh as well as on a build, so the list is the whole tree as last given; the
    // two counters tell which of the two it was.
    treeShown.clear();
    // A lambda cannot call itself by name, so the recursion goes through a std::function that it
    // captures by reference.
    std::function<void(const std::vector<QoTUiObjTreeNode>&, int)> walk = [&](const auto& nodes,
                                                                              int level) {
      for (const QoTUiObjTreeNode& n : nodes) {
        treeShown.push_back(std::string(static_cast<size_t>(level) * 2, ' ') + n.name +
                            (n.bold ? " (bold)" : "") + (n.enabled ? "" : " (off)"));
        walk(n.children, level + 1);
      }
    };
    walk(roots, 0);
  }
  void SetRange(int l, int h) override {
    low = l;
    high = h;
  }
  void SetPosition(int p) override { position = p; }
  int Position() const override { return position; }
};
struct RecHost : CPyxSheetHost {
  // A control comes into being when its number is first asked for, by the code under test or by a
  // check. A std::map does not move its elements, so pointers and references to controls stay
  // valid while others are added.
  std::map<int32_t, RecControl> controls;
  std::vector<std::vector<std::string>> errors;
  std::vector<QoTUiMsgLines> messages;
  std::vector<std::string> errorPages;
  CQoControl* Control(int32_t id) override { return &controls[id]; }
  void EntryError(const std::vector<std::string>& lines) override { errors.push_back(lines); }
  void ShowMessage(const QoTUiMsgLines& m) override { messages.push_back(m); }
  void ShowErrorPage(const std::string& page, const std::string&, const std::string&) override {
    errorPages.push_back(page);
  }
  // Pages and tools share one list with a prefix, so a test sees what was opened and in which
  // order.
  std::vector<std::string> opened;
  void OpenSubPage(const QoTUiButton& b) override { opened.push_back("page " + b.page); }
  void OpenTool(const std::string& tool) override { opened.push_back("tool " + tool); }
  std::vector<std::string> helps;  // "object|tab|page" of each Help asked
  void Help(const std::string& path, const std::string& tab, const std::string& page) override {
    helps.push_back(path.substr(path.rfind('/') + 1) + "|" + tab + "|" + page);
  }
};

// A picture is a readable file under Home's Pixmaps folder; a folder of that name is none.
TEST(PageHelpers, APixmapIsAReadableFileUnderHome) {
  // The process number in the name keeps test programs that run at the same time out of each
  // other's folder.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("pyx_pixmaps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "PyxData/Pixmaps/Folder.bmp");
  { std::ofstream(home / "PyxData/Pixmaps/Red.bmp") << "BM"; }
  struct Case {
    const char* home;
    std::string file;
    bool found;
  } cases[] = {{home.c_str(), "Red.bmp", true},
               {home.c_str(), "Folder.bmp", false},
               {home.c_str(), "Blue.bmp", false},
               {home.c_str(), "", false},
               {"", "Red.bmp", false},
               {nullptr, "Red.bmp", false}};
  for (const Case& c : cases) {
    // Starts with a text so that a miss has to clear it: the caller must not be left with an
    // earlier path.
    std::string out = "stale";
    EXPECT_EQ(QoUiFindPixmap(c.home, c.file, out), c.found) << c.file;
    EXPECT_EQ(out, c.found ? (home / "PyxData/Pixmaps" / c.file).string() : "") << c.file;
  }
  std::filesystem::remove_all(home);
}

// One widget of each common kind is taken through the whole cycle: a load that happens just when a
// descriptor asks for it, then changes made in the controls and read back into the descriptors.
// Later steps build on the state left by earlier ones, so their order matters.
TEST(WidgetKinds, LoadOnlyFlaggedAndReadBack) {
  RecHost host;
  QoTUiCheck check;
  check.threeState = 1;
  check.change = Changed;
  QoTUiRadio radio;
  radio.value = 7;
  QoTUiEdit edit;
  edit.value = 5;
  edit.precision = 1;
  edit.style = QO_UI_FMT_FIXED;
  edit.name = "Count";
  edit.change = Changed;
  QoTUiList list;
  list.rows = {{{"short"}}, {{std::string(20, 'w')}}};  // 200 pixels wide
  QoTUiList view;
  view.columns = {{"Name"}, {"Value", 2}};
  view.rows = {{{"a", "1"}}, {{"b", "2"}, 0, 1}};
  QoTUiStatic hidden;
  // Hidden by its own descriptor, in contrast to the button below, which stays visible and is
  // disabled by a bit of its kind.
  hidden.state.shown = 0;
  hidden.text = "hidden";
  QoTUiButton off;
  off.label = "Go";
  CQoWidgetList w(&host, nullptr);
  // An entry gives the kind, the first control number, the number of controls, the descriptor and
  // a label. The radio group of three therefore takes the numbers 10, 11 and 12.
  w.Add({QO_UI_CHECK, 1, 1, &check, ""});
  w.Add({QO_UI_RADIO, 10, 3, &radio, ""});
  w.Add({QO_UI_EDIT, 20, 1, &edit, ""});
  w.Add({QO_UI_LIST, 30, 1, &list, ""});
  w.Add({QO_UI_LIST_VIEW, 40, 1, &view, ""});
  w.Add({QO_UI_STATIC, 50, 1, &hidden, ""});
  w.Add({QO_UI_BUTTON | QO_UI_ALWAYS_DISABLED, 60, 1, &off, ""});
  // New descriptors ask to be loaded, hence seven loads at first. Loading takes the request back,
  // so a later change must set refresh again to reach its control.
  EXPECT_EQ(w.UpdateAll(), 7);
  EXPECT_EQ(w.UpdateAll(), 0);  // nothing asks for loading any more
  // three-state shown as indeterminate; radio 7 of 3 checks the third
  EXPECT_TRUE(host.controls[1].threeState);
  // The check states are 0 for off, 1 for on and 2 for indeterminate.
  EXPECT_EQ(host.controls[1].check, 2);
  EXPECT_EQ(host.controls[12].check, 1);
  EXPECT_EQ(host.controls[10].check, 0);
  EXPECT_EQ(host.controls[20].text, "5.0");
  EXPECT_EQ(host.controls[30].extent, 160);
  EXPECT_EQ(host.controls[40].columns, (std::vector<std::string>{"Name", "Value"}));
  EXPECT_EQ(host.controls[40].rows, std::vector<int>{1});
  EXPECT_FALSE(host.controls[50].shown);
  EXPECT_TRUE(host.controls[60].shown);
  EXPECT_FALSE(host.controls[60].enabled);  // the always-disabled bit wins
  // list-view columns go in once
  view.rebuild = 1;
  view.state.refresh = 1;
  w.UpdateAll();
  EXPECT_EQ(host.controls[40].columns.size(), 2u);
  // a click makes the three-state box two-state for good
  g_changes = 0;
  // Stands for the user's click: the control already shows the new state when the list is asked to
  // read it back.
  host.controls[1].check = 1;
  EXPECT_EQ(w.ReadBack(1), 1);
  EXPECT_EQ(check.threeState, 0);
  EXPECT_EQ(check.value, 1);
  EXPECT_EQ(g_changes, 1);
  // Loads the box once more to prove that the two-state answer lasts; the control would return to
  // 2 if the third state were still in force.
  check.state.refresh = 1;
  w.UpdateAll();
  EXPECT_EQ(host.controls[1].check, 1);
  // the radio button clicked gives the value
  EXPECT_EQ(w.ReadBack(11), 1);
  EXPECT_EQ(radio.value, 1);
  // a cleared number field: "Entry ERROR" with the old value shown again
  host.controls[20].text = "   ";
  // The answer 0 means that nothing was taken over. The field keeps 5 and its control is loaded
  // again, so what is shown and what is stored agree.
  EXPECT_EQ(w.ReadBack(20), 0);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], (std::vector<std::string>{"\"you\" is not a number for Count."}));
  EXPECT_EQ(host.controls[20].text, "5.0");
  EXPECT_EQ(edit.value, 5);
  host.controls[20].text = "6.5";
  EXPECT_EQ(w.ReadBack(20), 1);
  EXPECT_EQ(edit.value, 6.5);
  // list selection: changed flags take the old selection
  host.controls[30].rows = {1};
  // Controls number their rows from 0, while current counts from 1, so row 1 gives 2.
  w.ReadBack(30);
  EXPECT_EQ(list.rows[1].selected, 1);
  EXPECT_EQ(list.current, 2);
}

// What the before callbacks answer, and what ran.
int g_allow = 1;
// The callbacks have no state of their own and write into this one list, so it shows which ones
// ran and in what order. It is emptied before each case.
std::vector<std::string> g_ran;
// The answer is set by the test. Just 1 lets the page or tool open; both 0 and 2 are refusals.
int32_t Before(void*) {
  g_ran.push_back("before");
  return g_allow;
}
int32_t After(void*) {
  g_ran.push_back("after");
  return 0;
}
int32_t Change(void*) {
  g_ran.push_back("change");
  return 0;
}
int32_t Double(void*) {
  g_ran.push_back("double");
  return 0;
}

// A button that names a page or tool asks its before callback, opens if allowed, runs after, and
// then reports its change. A refusal skips the opening and the after callback but not the change,
// and a button that names nothing does not ask at all.
TEST(WidgetKinds, DialogAndToolButtonsOpenWhatTheyNameWhenAllowed) {
  struct Case {
    uint32_t kind;
    const char* page;
    bool before;
    int allow;
    std::vector<std::string> opened, ran;
  } cases[] = {
      {QO_UI_DIALOG_BUTTON, "Advanced", false, 1, {"page Advanced"}, {"after", "change"}},
      {QO_UI_DIALOG_BUTTON, "Advanced", true, 1, {"page Advanced"}, {"before", "after", "change"}},
      {QO_UI_DIALOG_BUTTON, "Advanced", true, 0, {}, {"before", "change"}},  // refused: no after
      {QO_UI_TOOL_BUTTON, "Access", true, 1, {"tool Access"}, {"before", "after", "change"}},
      {QO_UI_TOOL_BUTTON, "Access", true, 2, {}, {"before", "change"}},  // only 1 opens
      {QO_UI_DIALOG_BUTTON, "", true, 1, {}, {"change"}},   // no page: its change callback alone
      {QO_UI_BUTTON, "Advanced", true, 1, {}, {"change"}},  // a push button opens nothing
  };
  for (const Case& c : cases) {
    RecHost host;
    QoTUiButton b;
    b.label = "Go";
    b.page = c.page;
    // Without a before callback there is nobody to refuse, and the page opens.
    b.before = c.before ? Before : nullptr;
    b.after = After;
    b.change = Change;
    g_allow = c.allow;
    g_ran.clear();
    CQoWidgetList w(&host, nullptr);
    w.Add({c.kind, 5, 1, &b, ""});
    w.UpdateAll();
    EXPECT_EQ(host.controls[5].text, "Go");
    // The click counts as handled even where the opening was refused.
    EXPECT_EQ(w.ReadBack(5), 1);
    EXPECT_EQ(host.opened, c.opened) << c.kind << " " << c.page << " " << c.allow;
    EXPECT_EQ(g_ran, c.ran) << c.kind << " " << c.page << " " << c.allow;
  }
  // a list box's double click reads the selection, then opens its tool or calls back
  for (const char* tool : {"Access", ""}) {
    RecHost host;
    QoTUiList list;
    list.rows = {{{"a"}}, {{"b"}}};
    list.tool = tool;
    list.after = After;
    list.doubleClick = Double;
    g_allow = 1;
    g_ran.clear();
    CQoWidgetList w(&host, nullptr);
    w.Add({QO_UI_LIST, 7, 1, &list, ""});
    w.UpdateAll();
    // Set in the control and not in the list, so current can become 2 only if the double click
    // reads the selection before it opens or calls anything. A tool receives the row just clicked
    // in this way.
    host.controls[7].rows = {1};
    EXPECT_EQ(w.DoubleClick(7), 1);
    EXPECT_EQ(list.current, 2);
    EXPECT_EQ(host.opened,
              *tool ? std::vector<std::string>{"tool Access"} : std::vector<std::string>{});
    EXPECT_EQ(g_ran,
              *tool ? std::vector<std::string>{"after"} : std::vector<std::string>{"double"});
    // No widget has this number, so nothing is handled.
    EXPECT_EQ(w.DoubleClick(99), 0);
  }
  // a choice tells its control which items name bitmaps, only when one does
  RecHost host;
  QoTUiChoice pictures, plain;
  QoUiChoiceInit(&pictures, {"Solid", "Hatch"}, 1);
  // A nonzero extra marks the item as a bitmap. The control gets the extras of all items in order,
  // or none at all when no item is marked.
  pictures.items[1].extra = 1;
  QoUiChoiceInit(&plain, {"Solid", "Hatch"}, 0);
  CQoWidgetList w(&host, nullptr);
  w.Add({QO_UI_CHOICE, 8, 1, &pictures, ""});
  w.Add({QO_UI_CHOICE2, 9, 1, &plain, ""});
  w.UpdateAll();
  EXPECT_EQ(host.controls[8].extras, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(host.controls[9].extras.empty());
  EXPECT_EQ(host.controls[8].current, 1);
}

// The largest x and the largest y are found separately and may come from different shapes: the
// text at x = 100 and the polygon corner at y = 75 give 105 by 80. A text counts with its
// position, not with the length of its words.
TEST(WidgetKinds, ADrawingIsAsLargeAsItsFarthestPointAndRepaintsWhenFlagged) {
  struct Case {
    std::vector<QoTUiDrawText> texts;
    std::vector<QoTUiDrawPolygon> polygons;
    int32_t width, height;
  } cases[] = {
      {{}, {}, 55, 55},  // at least 50 by 50, plus 5
      {{{30, 20, "a", 0}}, {}, 55, 55},
      {{{100, 10, "far", 0}}, {{{{10, 70}, {20, 75}}, 0}}, 105, 80},
      {{}, {{{{5, 5}, {60, 49}, {49, 60}}, 0xff0000}}, 65, 65},
  };
  for (const Case& c : cases) {
    QoTUiDrawing d;
    d.texts = c.texts;
    d.polygons = c.polygons;
    int32_t w = 0, h = 0;
    QoUiDrawingExtent(d, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  RecHost host;
  QoTUiDrawing d;
  CQoWidgetList w(&host, nullptr);
  w.Add({QO_UI_DRAWING, 4, 1, &d, ""});
  EXPECT_EQ(w.UpdateAll(), 1);
  // The recording control was given the descriptor's own address, so the drawing has to outlive
  // the control that shows it.
  EXPECT_EQ(host.controls[4].drawing, &d);
  EXPECT_TRUE(host.controls[4].shown);
  EXPECT_EQ(w.UpdateAll(), 0);
}

// ---- the framework on a test class with two tabs
struct Block {
  // What one object's page edits. Layouts name these members by their offset, and a page gets a
  // block of its own for each object, so one layout serves them all.
  QoTUiEdit size;
  QoTUiCheck flag;
};
struct TestObj {
  // What the object itself holds. Init copies it into a block and apply writes it back, so
  // comparing the two shows whether a change was committed.
  double size = 1;
  int flag = 0;
};
std::map<std::string, TestObj>& Objs() {
  static std::map<std::string, TestObj> m;
  return m;
}
// VerifyH hands out the address of this record, so it must outlive the call. A test fills it to
// make the page refuse.
QoTUiMsgLines g_verify;
int32_t g_mask = 0;
QoTUiLayout g_layout = [] {
  QoTUiLayout l;
  // The pointer slots carry offsets into Block, not addresses. They become usable once a page has
  // been initialised and the offset is added to its block.
  l.bindings = {{QO_UI_EDIT, 100, 1, reinterpret_cast<void*>(offsetof(Block, size)), "Size"},
                {QO_UI_CHECK, 101, 1, reinterpret_cast<void*>(offsetof(Block, flag)), "Flag"}};
  return l;
}();
// A group title and a caption bound without descriptors before the block's first field.
QoTUiLayout g_grouped = [] {
  QoTUiLayout l;
  // The size field is the first member, so its offset is 0 and looks exactly like the null given
  // for the title and the caption. The kind of widget has to decide which of them has a
  // descriptor, and this layout exists to test that.
  l.bindings = {{QO_UI_GROUP, 90, 1, nullptr, "Title"},
                {QO_UI_STATIC, 91, 1, nullptr, "Caption:"},
                {QO_UI_EDIT, 100, 1, reinterpret_cast<void*>(offsetof(Block, size)), "Size"},
                {QO_UI_CHECK, 101, 1, reinterpret_cast<void*>(offsetof(Block, flag)), "Flag"}};
  return l;
}();
QoTUiLayout g_done = [] {
  QoTUiLayout l;
  // Tells the sheet that the layout call has done all there is to do; such a page gets no init and
  // no place in the sheet.
  l.flags = QO_UI_PAGE_DONE;
  return l;
}();

std::string Last(const char* path) {
  std::string p = path;
  return p.substr(p.rfind('/') + 1);
}
QoWord LayoutH(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  // One handler answers for all the test pages, told apart by the page name in the descriptor. The
  // layouts are globals because the caller keeps using the address after the call.
  auto* d = reinterpret_cast<const QoTUiPageDesc*>(arg);
  Sent().push_back("layout " + d->tab + d->page);
  return reinterpret_cast<QoWord>(d->page == "Gone"      ? &g_done
                                  : d->page == "Grouped" ? &g_grouped
                                                         : &g_layout);
}
QoWord InitH(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  Sent().push_back("init " + Last(p));
  const TestObj& obj = Objs()[p];
  // Block and record are made on the heap for each object and belong to the page until its free
  // message comes; FreeH is their counterpart.
  auto* b = new Block;
  b->size.value = obj.size;
  b->size.name = "Size";
  b->size.minimum = 0;
  b->size.precision = 2;
  b->size.style = QO_UI_FMT_FIXED;
  b->flag.value = obj.flag;
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, b, 0, 0, 0});
}
#define PAGE_LOG(name, word)                             \
  QoWord name(const char* p, QoWord, QoWord, QoErr& e) { \
    e = 0;                                               \
    Sent().push_back(std::string(word " ") + Last(p));   \
    return 0;                                            \
  }
PAGE_LOG(SelectH, "select")
PAGE_LOG(DeselectH, "deselect")
#undef PAGE_LOG
QoWord VerifyH(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  Sent().push_back("verify " + Last(p));
  // Three answers are possible: 0 when there is nothing to say, the record when it has lines, and
  // the record without lines when its kind is 120, which refuses in silence.
  return g_verify.lines.empty() && g_verify.kind != 120 ? 0 : reinterpret_cast<QoWord>(&g_verify);
}
// Writes the block back to the object that the message is addressed to and answers the mask chosen
// by the test, so redrawing can be tested apart from the values.
QoWord ApplyH(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  Sent().push_back("apply " + Last(p));
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = static_cast<Block*>(rec->valueBlock);
  Objs()[p] = {b->size.value, b->flag.value};
  return g_mask;
}
QoWord SheetApplyH(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  // The argument is the combined mask of the pages, written in decimal: 0x2001B appears in the log
  // as 131099.
  Sent().push_back("sheet apply " + Last(p) + " " + std::to_string(arg));
  return 0;
}
QoWord FreeH(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  Sent().push_back("free " + Last(p));
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  // The record holds the block as an untyped pointer; the cast gives it its type again so that its
  // destructor runs. The block goes first because the record is what leads to it.
  delete static_cast<Block*>(rec->valueBlock);
  delete rec;
  return 0;
}
QoWord RefNotifyH(const char* p, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  // The argument is the address of the notification code, not the code itself.
  Sent().push_back("refnotify " + Last(p) + " " +
                   std::to_string(*reinterpret_cast<const int32_t*>(arg)));
  return 0;
}

class Sheets : public uitest::UiWorld {
 protected:
  // A member of the fixture, so it outlives the sheets that the test bodies create and that refer
  // to it.
  RecHost host;
  void SetUp() override {
    UiWorld::SetUp();
    // The handlers are free functions that work on globals, so the globals are set back here;
    // otherwise a refusal or a mask from one test would reach the next.
    g_verify = {};
    g_mask = 0;
    Objs().clear();
    // The tab named Gone has a layout row and nothing else, since its layout ends it. The Graphics
    // page has neither verify nor select rows, which shows that a page may leave messages
    // unanswered, and its tab is the one with a message for the whole sheet's apply.
    static const QoTMethod t[] = {
        {"UiLayoutBasicSize", LayoutH, 0},
        {"UiInitBasicSize", InitH, 0},
        {"UiTabSelectBasicSize", SelectH, 0},
        {"UiTabDeselectBasicSize", DeselectH, 0},
        {"UiVerifyBasicSize", VerifyH, 0},
        {"UiApplyBasicSize", ApplyH, 0},
        {"UiFreeBasicSize", FreeH, 0},
        {"UiLayoutBasicGone", LayoutH, 0},
        {"UiLayoutGraphicsLook", LayoutH, 0},
        {"UiInitGraphicsLook", InitH, 0},
        {"UiApplyGraphicsLook", ApplyH, 0},
        {"UiFreeGraphicsLook", FreeH, 0},
        {"UiApplySheetGraphics", SheetApplyH, 0},
    };
    QoErr err = 0;
    QoUtAddClassMethods("Target", t, static_cast<int32_t>(std::size(t)), err);
    ASSERT_EQ(err, 0u);
    Obj(kSc);
  }
  std::vector<std::string> Targets(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
      const std::string p = P("Target/T" + std::to_string(i));
      Obj(p);
      // Each target gets its number as its size, so two or more of them always differ and their
      // field starts as "Not Equal".
      Objs()[p] = {static_cast<double>(i), 0};
      out.push_back(p);
    }
    return out;
  }
  // The flags go to the first page, the one of the three that survives opening: the second is
  // finished by its layout and the third has no methods.
  static std::vector<QoTUiPageDesc> Basic(int32_t flags = 0) {
    return {{"Basic", "Size", flags, 0}, {"Basic", "Gone", 0, 0}, {"Basic", "Missing", 0, 0}};
  }
};

// A group title or caption with no descriptor of its own is the layout's alone: it is never
// loaded from the field whose place in the block it was given, nor hidden with it.
TEST_F(Sheets, AGroupOrCaptionWithoutADescriptorIsNeverLoadedFromTheFirstField) {
  static const QoTMethod t[] = {{"UiLayoutBasicGrouped", LayoutH, 0},
                                {"UiInitBasicGrouped", InitH, 0},
                                {"UiFreeBasicGrouped", FreeH, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Target", t, static_cast<int32_t>(std::size(t)), err);
  ASSERT_EQ(err, 0u);
  const auto objs = Targets(1);
  CPyxSheet sheet(objs, "Basic", {{"Basic", "Grouped", 0, 0}}, &host);
  ASSERT_TRUE(sheet.Open());
  ASSERT_EQ(sheet.PageCount(), 1u);
  CQoPropertyPage* page = sheet.Page(0);
  const QoTUiBindingList& b = page->Bindings();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].desc, nullptr) << "the group title";
  EXPECT_EQ(b[1].desc, nullptr) << "the caption";
  ASSERT_NE(b[2].desc, nullptr);
  // the field hidden: only its own control follows
  auto* size = static_cast<QoTUiEdit*>(b[2].desc);
  size->state.shown = 0;
  // Every widget is asked to load again, so a caption wrongly tied to the first field would be
  // loaded or hidden along with it now.
  page->Widgets()->RefreshAll();
  page->Widgets()->UpdateAll();
  EXPECT_EQ(host.controls[90].loads, 0);
  EXPECT_EQ(host.controls[91].loads, 0);
  EXPECT_FALSE(host.controls[100].shown);
  EXPECT_TRUE(host.controls[101].shown);
  sheet.Close();
}

TEST_F(Sheets, PageMessagesComeInTheirOrder) {
  const auto objs = Targets(2);
  // Making the targets may itself be recorded, so the log starts here.
  Sent().clear();
  {
    CPyxSheet sheet(objs, "Basic", Basic(), &host);
    ASSERT_TRUE(sheet.Open());
    // "Gone" lays itself out and is dropped; "Missing" has no layout: its error page
    EXPECT_EQ(sheet.PageCount(), 1u);
    EXPECT_EQ(host.errorPages, std::vector<std::string>{"Missing"});
    // Every object is verified before the first one is applied, so a refusal by the second target
    // cannot come when the first has already been changed.
    ASSERT_TRUE(sheet.Apply());
    sheet.Close();
  }
  // every page is laid out and attached before the first is selected
  EXPECT_EQ(Sent(), (std::vector<std::string>{"layout BasicSize", "init T1", "init T2",
                                              "layout BasicGone", "select T1", "select T2",
                                              "verify T1", "verify T2", "apply T1", "apply T2",
                                              "deselect T1", "deselect T2", "free T1", "free T2"}));
}

// A page that refuses to open after its own message (no record, no error) and one whose
// init fails (an error).
QoWord RefusingInitH(const char* p, QoWord, QoWord, QoErr& e) {
  // No record and no error: the sheet has to take this as a page that bows out, in contrast to the
  // error of FailingInitH, which it has to show.
  e = 0;
  Sent().push_back("refused " + Last(p));
  return 0;
}
QoWord FailingInitH(const char* p, QoWord, QoWord, QoErr& e) {
  e = 5;
  Sent().push_back("failed " + Last(p));
  return 0;
}

TEST_F(Sheets, APageThatRefusesAfterItsOwnMessageLeavesNoErrorPage) {
  static const QoTMethod t[] = {{"UiLayoutBasicRefuses", LayoutH, 0},
                                {"UiInitBasicRefuses", RefusingInitH, 0},
                                {"UiLayoutBasicFails", LayoutH, 0},
                                {"UiInitBasicFails", FailingInitH, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Target", t, static_cast<int32_t>(std::size(t)), err);
  ASSERT_EQ(err, 0u);
  const auto objs = Targets(1);
  {
    CPyxSheet sheet(objs, "Basic",
                    {{"Basic", "Refuses", 0, 0}, {"Basic", "Fails", 0, 0}, {"Basic", "Size", 0, 0}},
                    &host);
    ASSERT_TRUE(sheet.Open());
    EXPECT_EQ(sheet.PageCount(), 1u);
    // the refusal has said why already; the failure is shown on its error page
    EXPECT_EQ(host.errorPages, std::vector<std::string>{"Fails"});
  }
  // a tool of that page alone has nothing to show
  host.errorPages.clear();
  CPyxSheet tool(objs, "Basic", {{"Basic", "Refuses", 0, 0}}, &host);
  // Opening succeeds even though no page is left, so a caller has to look at the page count to
  // know whether there is anything to show.
  ASSERT_TRUE(tool.Open());
  EXPECT_EQ(tool.PageCount(), 0u);
  EXPECT_TRUE(host.errorPages.empty());
}

QoWord ClearMapCtrlH(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  Sent().push_back("clear map picks " + Last(p));
  return 0;
}

TEST_F(Sheets, MapPicksAreClearedBeforeEveryTabSelectAndAPageReloadsFromItsBlock) {
  static const QoTMethod clear[] = {{"ClearMapCtrl", ClearMapCtrlH, 0}};
  QoErr err = 0;
  // Added to the scenario's class although the pages belong to targets: the request to clear the
  // picks travels up to the object that has the maps.
  QoUtAddClassMethods("Scenario", clear, 1, err);
  const auto objs = Targets(1);
  Sent().clear();
  CPyxSheet sheet(objs, "Basic", {{"Basic", "Size", 0, 0}, {"Graphics", "Look", 0, 0}}, &host);
  ASSERT_TRUE(sheet.Open());
  // Going to the second page sends a deselect and a clear but no select, because that page has no
  // select method. The way back sends a clear and a select for the same reason. Clearing comes
  // first each time, since a pick armed by the new page would otherwise be wiped out at once.
  sheet.SelectPage(1);
  sheet.SelectPage(0);
  EXPECT_EQ(Sent(),
            (std::vector<std::string>{"layout BasicSize", "init T1", "layout GraphicsLook",
                                      "init T1", "clear map picks Sc1", "select T1", "deselect T1",
                                      "clear map picks Sc1", "clear map picks Sc1", "select T1"}));
  // a change made elsewhere (a map pick) reaches the controls through the page of its block
  auto* b = static_cast<Block*>(sheet.Page(0)->ValueBlock());
  b->size.value = 42;
  // Only flagged widgets are loaded, so without this line the control would still show the old
  // size after the update.
  b->size.state.refresh = 1;
  QoUiUpdatePageOf(b);
  EXPECT_EQ(host.controls[100].text, "42.00");
  sheet.Close();
  // Closing the sheet freed the block, so the pointer is dropped. The address used next belongs to
  // no page and must simply not be found.
  b = nullptr;
  QoUiUpdatePageOf(&host);  // no page shows it: nothing
}

TEST_F(Sheets, AVerifyMessageKeepsItsPageAndNothingApplies) {
  const auto objs = Targets(1);
  CPyxSheet sheet(objs, "Basic", Basic(), &host);
  ASSERT_TRUE(sheet.Open());
  g_verify.lines = {"The size is wrong."};
  // Cleared once for the whole test: the counts below add up over all the attempts, and the single
  // apply at the end is the first to get through.
  Sent().clear();
  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(uitest::CountPrefix("apply"), 0);
  // kind 120: a refusal whose page told its reason itself; nothing more is shown, nothing
  // applies, and OK keeps the sheet open
  g_verify = {120, {}};
  EXPECT_FALSE(sheet.Apply());
  // OK is an apply followed by closing, so it has to stop at the same refusal.
  EXPECT_FALSE(sheet.Ok());
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(uitest::CountPrefix("apply"), 0);
  // no record: the apply goes on
  g_verify = {};
  EXPECT_TRUE(sheet.Apply());
  EXPECT_EQ(uitest::CountPrefix("apply"), 1);
}

TEST_F(Sheets, SeveralObjectsShowNotEqualUntilCommittedThenEveryBlockTakesIt) {
  const auto objs = Targets(3);
  CPyxSheet sheet(objs, "Basic", Basic(), &host);
  ASSERT_TRUE(sheet.Open());
  // Stays valid for the whole test, as elements of a std::map do not move.
  RecControl& size = host.controls[100];
  EXPECT_EQ(size.text, "Not Equal");
  // left as it is, nothing is committed: each object keeps its own size
  ASSERT_TRUE(sheet.Apply());
  // The blocks hold 1, 2 and 3 while the field shows a text. Had the shown field been copied to
  // all of them, the second target would have lost its 2.
  EXPECT_EQ(Objs()[objs[1]].size, 2.0);
  size.text = "7.5";
  // Typing reaches the page's blocks through this call alone; the text by itself changes nothing.
  // Afterwards the field no longer differs, and apply gives 7.5 to each object.
  EXPECT_EQ(sheet.Page(0)->Widgets()->ReadBack(100), 1);
  ASSERT_TRUE(sheet.Apply());
  for (const auto& o : objs) EXPECT_EQ(Objs()[o].size, 7.5) << o;
}

TEST_F(Sheets, OneRecordPagesApplyOnceAndStandAlonePagesAreNotMerged) {
  const auto objs = Targets(2);
  g_mask = QoUiUpdGfx;
  {
    CPyxSheet sheet(objs, "Basic", {{"Basic", "Size", QO_UI_PAGE_ONE_RECORD, 0}}, &host);
    ASSERT_TRUE(sheet.Open());
    Sent().clear();
    ASSERT_TRUE(sheet.Apply());
    // Two objects are open, but the page has one record for both, so a second apply would repeat
    // the same change.
    EXPECT_EQ(uitest::CountPrefix("apply"), 1);
    EXPECT_EQ(sheet.LastMask(), QoUiUpdGfx);
  }
  // the Graphics tab's class answers the sheet apply with the OR of the masks
  g_mask = 0x2001B;
  {
    CPyxSheet sheet(objs, "Graphics", {{"Graphics", "Look", 0, 0}}, &host);
    ASSERT_TRUE(sheet.Open());
    Sent().clear();
    ASSERT_TRUE(sheet.Apply());
    // One message for the whole sheet goes to the first object. Both targets answered the same
    // mask, so their OR is unchanged.
    EXPECT_EQ(uitest::Count("sheet apply T1 131099"), 1);
    EXPECT_EQ(uitest::CountPrefix("DrawGfx"), 0);  // the class carried it out itself
  }
}

// A page finds its sibling of the same sheet by name: not itself, nor one of another sheet.
TEST_F(Sheets, ASiblingPageIsOfTheSameSheetTabAndObjects) {
  static const QoTMethod other[] = {{"UiLayoutBasicOther", LayoutH, 0},
                                    {"UiInitBasicOther", InitH, 0},
                                    {"UiFreeBasicOther", FreeH, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Target", other, 3, err);
  const auto objs = Targets(2);
  const std::vector<QoTUiPageDesc> pages{{"Basic", "Size", 0, 0}, {"Basic", "Other", 0, 0}};
  // The second sheet has the same tab and the same first object but a shorter list of objects.
  // Each page must therefore find the partner in its own sheet, which a search by name and object
  // alone could confuse.
  CPyxSheet sheet(objs, "Basic", pages, &host);
  CPyxSheet one({objs[0]}, "Basic", pages, &host);
  ASSERT_TRUE(sheet.Open() && one.Open());
  ASSERT_EQ(sheet.PageCount(), 2u);
  ASSERT_EQ(one.PageCount(), 2u);
  EXPECT_EQ(QoUiFindSiblingPage("Other", sheet.Page(0)), sheet.Page(1));
  EXPECT_EQ(QoUiFindSiblingPage("Size", sheet.Page(1)), sheet.Page(0));
  EXPECT_EQ(QoUiFindSiblingPage("Other", one.Page(0)), one.Page(1));
  EXPECT_EQ(QoUiFindSiblingPage("Size", sheet.Page(0)), nullptr);
  EXPECT_EQ(QoUiFindSiblingPage("Missing", sheet.Page(0)), nullptr);
  EXPECT_EQ(QoUiFindSiblingPage(nullptr, sheet.Page(0)), nullptr);
  // a closed sheet's pages are found no more
  CQoPropertyPage* kept = one.Page(0);
  // Closes the first of the two sheets; the pages of the other must still find each other.
  sheet.Close();
  EXPECT_EQ(QoUiFindSiblingPage("Other", kept), one.Page(1));
}

// Help asks for the page in front: with its tab, or alone for a stand-alone page.
TEST_F(Sheets, HelpAsksForThePageInFrontWithItsTabUnlessItStandsAlone) {
  static const QoTMethod alone[] = {
      {"UiLayoutSize", LayoutH, 0}, {"UiInitSize", InitH, 0}, {"UiFreeSize", FreeH, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Target", alone, 3, err);
  const auto objs = Targets(2);
  {
    // The same page name appears twice, once on the tab and once standing alone. The second is
    // answered by the methods without the tab in their name, and its help request leaves the tab
    // empty.
    CPyxSheet sheet(objs, "Basic",
                    {{"Basic", "Size", 0, 0}, {"Basic", "Size", QO_UI_PAGE_STANDALONE, 0}}, &host);
    ASSERT_TRUE(sheet.Open());
    ASSERT_EQ(sheet.PageCount(), 2u);
    sheet.Help();
    sheet.SelectPage(1);
    sheet.Help();
  }
  EXPECT_EQ(host.helps, (std::vector<std::string>{"T1|Basic|Size", "T1||Size"}));
  // a closed sheet asks for nothing
  CPyxSheet closed(objs, "Basic", {{"Basic", "Size", 0, 0}}, &host);
  ASSERT_TRUE(closed.Open());
  closed.Close();
  closed.Help();
  EXPECT_EQ(host.helps.size(), 2u);
}

TEST_F(Sheets, UpdateMaskNotifiesReferrersAndRedraws) {
  const auto objs = Targets(1);
  Obj(P("Satellite/Watcher"));
  static const QoTMethod ref[] = {{"REFNOTIFY", RefNotifyH, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Satellite", ref, 1, err);
  // Makes the satellite depend on the target, so a change to the target has to be announced to it.
  // The expected line shows that it is told code 2.
  QoUtAddReferrer(P("Satellite/Watcher").c_str(), objs[0].c_str(), Data(P("Satellite/Watcher")),
                  err);
  ASSERT_EQ(err, 0u);
  Obj(objs[0] + "/Sensor/S1");
  Sent().clear();
  QoUiApplyUpdateMask(objs[0].c_str(), 0x2001B, err);
  EXPECT_EQ(uitest::Count("refnotify Watcher 2"), 1);
  EXPECT_EQ(uitest::Count("UpdateGfx " + objs[0]), 1);
  EXPECT_EQ(uitest::Count(std::string("UpdateGfx ") + kSc), 1);  // and up the tree
  EXPECT_EQ(uitest::Count("DrawGfx " + objs[0]), 1);
  EXPECT_EQ(uitest::Count("DrawGfx " + objs[0] + "/Sensor/S1"), 1);  // and down
  // the maps repaint once the drawings are rebuilt, not before
  const auto at = [](const std::string& line) {
    // The position of a line in the log. A missing line would give the length of the log and could
    // slip through a comparison, which is why the counts above are checked first.
    return std::find(Sent().begin(), Sent().end(), line) - Sent().begin();
  };
  EXPECT_LT(at("DrawGfx " + objs[0]), at(std::string("UpdateGfx ") + kSc));
  EXPECT_LT(at("DrawGfx " + objs[0] + "/Sensor/S1"), at(std::string("UpdateGfx ") + kSc));
  Sent().clear();
  // With the drawing bit alone, neither the object's children nor its referrers are concerned.
  QoUiApplyUpdateMask(objs[0].c_str(), QoUiUpdDrawGfx, err);
  EXPECT_EQ(uitest::Count("DrawGfx " + objs[0] + "/Sensor/S1"), 0);
  EXPECT_EQ(uitest::CountPrefix("refnotify"), 0);
}

TEST_F(Sheets, ASheetClosesBeforeItsObjectIsRemoved) {
  const auto objs = Targets(2);
  CPyxSheet sheet(objs, "Basic", Basic(), &host);
  ASSERT_TRUE(sheet.Open());
  Sent().clear();
  // The second target is the one removed, yet the records of both are freed: the sheet was opened
  // for the pair and closes as a whole.
  sheet.ObjectRemoved(objs[1]);
  // every record is freed while its object still exists; nothing reaches them afterwards
  EXPECT_TRUE(sheet.Closed());
  EXPECT_EQ(uitest::Count("free T1"), 1);
  EXPECT_EQ(uitest::Count("free T2"), 1);
  QoErr err = 0;
  // Unloaded after the sheet has let go, in the order the program has to follow. Apply and Close
  // must then find nothing left to send to an object that is gone.
  QoUtUnloadInst(objs[1].c_str(), err);
  Sent().clear();
  EXPECT_FALSE(sheet.Apply());
  sheet.Close();
  EXPECT_TRUE(Sent().empty());
}

// ---- object trees
QoTUiObjTreeNode TreeNodeOf(const char* name, std::vector<QoTUiObjTreeNode> children = {}) {
  QoTUiObjTreeNode n;
  n.name = name;
  n.path = std::string("/S/") + name;
  n.children = std::move(children);
  return n;
}
int g_treeChanges = 0;
int32_t TreeChanged(void*) { return ++g_treeChanges, 0; }

TEST(WidgetKinds, AnObjectTreeInsertsItsNodesOnRebuildAndReadsTheSelectionIntoThem) {
  RecHost host;
  QoTUiList tree;
  tree.objTree = 1;
  tree.multiple = 1;
  tree.change = TreeChanged;
  tree.nodes = {
      TreeNodeOf("Canberra", {TreeNodeOf("Dish"), TreeNodeOf("Mast", {TreeNodeOf("Rx")})}),
      TreeNodeOf("Sat1")};
  // Selected before the first load, to see that the control is given the selection together with
  // the nodes.
  tree.nodes[1].selected = 1;
  CQoWidgetList list(&host, nullptr);
  list.Add({QO_UI_TREE, 50, 1, &tree, ""});
  RecControl& c = host.controls[50];
  EXPECT_EQ(list.UpdateAll(), 1);
  EXPECT_EQ(c.treeBuilds, 1);
  EXPECT_EQ(c.treeShown,
            (std::vector<std::string>{"Canberra", "  Dish", "  Mast", "    Rx", "Sat1"}));
  EXPECT_EQ(c.rows, std::vector<int>{4});  // depth-first, children after their node
  EXPECT_EQ(tree.rebuild, 0);
  // not rebuilt again: the items take their node's text and look
  tree.nodes[0].children[1].bold = 1;
  // Refresh without rebuild updates the texts and looks of the items already there, so the control
  // need not be filled again.
  tree.state.refresh = 1;
  list.UpdateAll();
  EXPECT_EQ(c.treeBuilds, 1);
  EXPECT_EQ(c.treeRefreshes, 1);
  EXPECT_EQ(c.treeShown[2], "  Mast (bold)");
  // the user selects a child and a grandchild: their nodes are selected and changed, the
  // node that was selected is changed but no longer selected
  g_treeChanges = 0;
  // Rows are counted depth-first from 0: Canberra 0, Dish 1, Mast 2, Rx 3 and Sat1 4. The user has
  // thus picked Dish and Rx and dropped Sat1.
  c.rows = {1, 3};
  EXPECT_EQ(list.ReadBack(50), 1);
  EXPECT_EQ(g_treeChanges, 1);
  std::vector<std::string> selected;
  for (const QoTUiObjTreeNode* n : QoUiObjTreeGetSelected(tree.nodes)) selected.push_back(n->name);
  EXPECT_EQ(selected, (std::vector<std::string>{"Dish", "Rx"}));
  const auto all = QoUiObjTreeNodes(tree.nodes);
  std::vector<int> changed;
  for (size_t i = 0; i < all.size(); ++i) changed.push_back(all[i]->changed);
  // In the same order, a node is marked where its selection differs from before: Dish and Rx were
  // gained and Sat1 was lost.
  EXPECT_EQ(changed, (std::vector<int>{0, 1, 0, 1, 1}));
  // The last selected node, Rx, at row 3 and counted from 1.
  EXPECT_EQ(tree.current, 4);
  // a tree of rows (no object tree) still shows its rows
  QoTUiList rowsTree;
  // Without objTree the same kind of widget shows plain rows, and the names carry their
  // indentation themselves.
  rowsTree.rows = {{{"a"}, 0, 0, 0}, {{"  b"}, 0, 1, 0}};
  rowsTree.multiple = 1;
  list.Add({QO_UI_TREE, 51, 1, &rowsTree, ""});
  list.UpdateAll();
  EXPECT_EQ(host.controls[51].items, (std::vector<std::string>{"a", "  b"}));
  EXPECT_EQ(host.controls[51].treeBuilds, 0);
}

std::vector<std::string> TreeNames(const std::vector<QoTUiObjTreeNode*>& nodes) {
  std::vector<std::string> out;
  for (const QoTUiObjTreeNode* n : nodes) out.push_back(n->name);
  return out;
}

// The selection with its parents: each ancestor once, before the first of its selected
// descendants, in the tree's order; a selected ancestor is not listed twice.
TEST(WidgetKinds, SelectedTreeNodesComeWithTheirParentsOnce) {
  struct Case {
    std::vector<std::string> selected;
    std::vector<std::string> withParents;
  };
  // In the last case Tx brings Canberra and Mast and Sensor brings Sat1, while Dish and Rx are
  // left out. Where Canberra is selected itself, it is listed once although Rx asks for it too.
  const Case cases[] = {
      {{}, {}},
      {{"Rx"}, {"Canberra", "Mast", "Rx"}},
      {{"Dish", "Rx"}, {"Canberra", "Dish", "Mast", "Rx"}},
      {{"Canberra", "Rx", "Sat1"}, {"Canberra", "Mast", "Rx", "Sat1"}},
      {{"Mast", "Rx", "Tx"}, {"Canberra", "Mast", "Rx", "Tx"}},
      {{"Tx", "Sensor"}, {"Canberra", "Mast", "Tx", "Sat1", "Sensor"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no selection is carried over from the one before.
    std::vector<QoTUiObjTreeNode> roots = {
        TreeNodeOf("Canberra",
                   {TreeNodeOf("Dish"), TreeNodeOf("Mast", {TreeNodeOf("Rx"), TreeNodeOf("Tx")})}),
        TreeNodeOf("Sat1", {TreeNodeOf("Sensor")})};
    for (QoTUiObjTreeNode* n : QoUiObjTreeNodes(roots))
      n->selected = std::find(c.selected.begin(), c.selected.end(), n->name) != c.selected.end();
    EXPECT_EQ(TreeNames(QoUiObjTreeGetSelectedWithParents(roots)), c.withParents)
        << c.withParents.size();
    // the plain selection is unchanged by it
    EXPECT_EQ(TreeNames(QoUiObjTreeGetSelected(roots)).size(), c.selected.size());
  }
}

// Locking a tree disables every node at every depth and reloads the control; unlocking gives
// them back. Freeing a node takes it out with its children; a node of another tree is not freed.
TEST(WidgetKinds, ATreeLocksAndFreesItsNodes) {
  RecHost host;
  QoTUiList tree;
  tree.objTree = 1;
  tree.multiple = 1;
  tree.nodes = {
      TreeNodeOf("Canberra", {TreeNodeOf("Dish"), TreeNodeOf("Mast", {TreeNodeOf("Rx")})}),
      TreeNodeOf("Sat1")};
  CQoWidgetList list(&host, nullptr);
  list.Add({QO_UI_TREE, 52, 1, &tree, ""});
  RecControl& c = host.controls[52];
  list.UpdateAll();
  ASSERT_EQ(c.treeBuilds, 1);
  QoUiObjTreeSetCallback(&tree, 1);
  // Locking only flags the tree. The control changes with the next update, by a refresh and not by
  // a rebuild.
  EXPECT_EQ(tree.state.refresh, 1);
  list.UpdateAll();
  EXPECT_EQ(c.treeRefreshes, 1);
  EXPECT_EQ(c.treeShown, (std::vector<std::string>{"Canberra (off)", "  Dish (off)", "  Mast (off)",
                                                   "    Rx (off)", "Sat1 (off)"}));
  QoUiObjTreeSetCallback(&tree, 0);
  list.UpdateAll();
  EXPECT_EQ(c.treeShown,
            (std::vector<std::string>{"Canberra", "  Dish", "  Mast", "    Rx", "Sat1"}));
  QoUiObjTreeSetCallback(nullptr, 1);  // no tree: nothing

  std::vector<QoTUiObjTreeNode> other = {TreeNodeOf("Other")};
  // The node has the right type but lives in another tree, so the answer is 0 and all five nodes
  // remain.
  EXPECT_EQ(QoUiObjTreeNodeFree(tree.nodes, &other[0]), 0);
  EXPECT_EQ(QoUiObjTreeNodes(tree.nodes).size(), 5u);
  // Mast takes Rx with it, which leaves three nodes.
  EXPECT_EQ(QoUiObjTreeNodeFree(tree.nodes, &tree.nodes[0].children[1]), 1);
  EXPECT_EQ(TreeNames(QoUiObjTreeNodes(tree.nodes)),
            (std::vector<std::string>{"Canberra", "Dish", "Sat1"}));
  // The address is taken afresh from the tree, because freeing a node shifts its later siblings
  // and pointers kept from before would be stale.
  EXPECT_EQ(QoUiObjTreeNodeFree(tree.nodes, &tree.nodes[1]), 1);
  EXPECT_EQ(TreeNames(QoUiObjTreeNodes(tree.nodes)),
            (std::vector<std::string>{"Canberra", "Dish"}));
  // A null node stands for the whole tree.
  EXPECT_EQ(QoUiObjTreeNodeFree(tree.nodes, nullptr), 1);
  EXPECT_TRUE(tree.nodes.empty());
}

// ---- colour and marker choices, asked up from the object
const char* const kChoiceColors[] = {"white", "red", "green", nullptr};
QoWord ChoiceColorsH(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return reinterpret_cast<QoWord>(kChoiceColors);
}
QoWord ChoiceMarkersH(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  // Built at the first call and kept for the rest of the run, so each later question gets the same
  // list. The styles 0, 3 and 7 leave gaps on purpose: a style taken for an index would select the
  // wrong item.
  static QoTList* list = [] {
    QoErr err = 0;
    QoTList* l = QoUtListCreate(QoGfxMarkerStyleFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(QoGfxMarkerStyleNew(0, 0, "Point", 0, 0, 0), l, err);
    QoUtListAddEntry(QoGfxMarkerStyleNew(3, 0, "Circle", 0, 0, 0), l, err);
    QoUtListAddEntry(QoGfxMarkerStyleNew(7, 1, "/pix/Flag.bmp", 0, 0, 0), l, err);
    return l;
  }();
  return reinterpret_cast<QoWord>(list);
}

TEST_F(Sheets, ColourAndMarkerChoicesComeFromTheApplicationsLists) {
  static const QoTMethod t[] = {{"ColorNames", ChoiceColorsH, 0},
                                {"MarkerList", ChoiceMarkersH, 0}};
  QoErr err = 0;
  // The lists are known to the scenario's class and the choice is made for a target, so the
  // question has to go up the tree.
  QoUtAddClassMethods("Scenario", t, 2, err);
  const std::string obj = Targets(1).front();
  struct Case {
    bool marker;
    int32_t wanted;
    int32_t selected;  // index
    int32_t value;     // of the selected item
  };
  // an unknown colour index or marker style selects the first item
  const Case cases[] = {{false, 2, 2, 2}, {false, 5, 0, 0}, {false, -1, 0, 0},
                        {true, 3, 1, 3},  {true, 7, 2, 7},  {true, 4, 0, 0}};
  for (const Case& c : cases) {
    QoTUiChoice ch;
    // A new choice already asks to be loaded. The flag is cleared so that the check at the end
    // proves that filling the choice sets it.
    ch.state.refresh = 0;
    if (c.marker)
      QoUiMarkerChoiceInit(obj.c_str(), &ch, c.wanted);
    else
      QoUiColorChoiceInit(obj.c_str(), &ch, c.wanted);
    std::vector<std::string> texts;
    for (const QoTUiChoiceItem& i : ch.items) texts.push_back(i.text);
    EXPECT_EQ(texts, c.marker ? (std::vector<std::string>{"Point", "Circle", "/pix/Flag.bmp"})
                              : (std::vector<std::string>{"white", "red", "green"}));
    EXPECT_EQ(ch.selected, c.selected) << c.marker << " " << c.wanted;
    // For a colour the value is the index itself. For a marker it is the style, so style 7 is the
    // third item, index 2, with the value 7.
    EXPECT_EQ(ch.items[static_cast<size_t>(ch.selected)].value, c.value);
    EXPECT_EQ(ch.state.refresh, 1);
  }
}

// ---- the page a sheet opens on
QoWord SelectExtraH(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  // A wording of its own tells this page's select from the first page's, yet both begin with
  // "select", so one prefix count covers the two.
  Sent().push_back("select extra " + Last(p));
  return 0;
}

class SheetFronts : public Sheets {
 protected:
  void SetUp() override {
    Sheets::SetUp();
    // a second page on the Basic tab, and both on a registered tab of their own
    static const QoTMethod t[] = {
        {"UiLayoutBasicExtra", LayoutH, 0},          {"UiInitBasicExtra", InitH, 0},
        {"UiTabSelectBasicExtra", SelectExtraH, 0},  {"UiFreeBasicExtra", FreeH, 0},
        {"UiLayoutFrontsSize", LayoutH, 0},          {"UiInitFrontsSize", InitH, 0},
        {"UiTabSelectFrontsSize", SelectH, 0},       {"UiFreeFrontsSize", FreeH, 0},
        {"UiLayoutFrontsExtra", LayoutH, 0},         {"UiInitFrontsExtra", InitH, 0},
        {"UiTabSelectFrontsExtra", SelectExtraH, 0}, {"UiFreeFrontsExtra", FreeH, 0},
    };
    QoErr err = 0;
    QoUtAddClassMethods("Target", t, static_cast<int32_t>(std::size(t)), err);
    ASSERT_EQ(err, 0u);
    // The registry hands out these very entries, so the tables are static and outlive the test. A
    // null name ends each of them.
    static QoTUiPage pages[] = {
        {"Size", {0, 0}}, {"Gone", {0, 0}}, {"Extra", {0, 0}}, {nullptr, {0, 0}}};
    static QoTUiSheetTab tabs[] = {{"Fronts", 200, 120, 0, pages}, {nullptr, 0, 0, 0, nullptr}};
    // The registry lasts from one test to the next, so the tab is added just once; a second
    // registration would list it twice.
    if (!QoUiGetPropSheet("Target") || QoUiSheetPages("Target", "Fronts", nullptr, nullptr).empty())
      QoUiRegPropSheet("Target", tabs, err);
  }
};

TEST_F(SheetFronts, ASheetOpensOnTheRequestedPageAndSelectsOnlyThatOne) {
  struct Case {
    const char* active;
    size_t front;
    const char* selected;
  };
  // a page that is not shown (unknown, or done by its layout) leaves the first in front
  const Case cases[] = {{"", 0, "select T1"},
                        {"Extra", 1, "select extra T1"},
                        {"Nope", 0, "select T1"},
                        {"Gone", 0, "select T1"}};
  const auto objs = Targets(1);
  for (const Case& c : cases) {
    Sent().clear();
    CPyxSheet sheet(objs, "Basic",
                    {{"Basic", "Size", 0, 0}, {"Basic", "Gone", 0, 0}, {"Basic", "Extra", 0, 0}},
                    &host);
    ASSERT_TRUE(sheet.Open(c.active)) << c.active;
    // The finished page is dropped, so Extra is at index 1 although it was given third.
    ASSERT_EQ(sheet.PageCount(), 2u);
    EXPECT_EQ(sheet.Active(), c.front) << c.active;
    // Selecting the first page and then the requested one would also end on the right page but
    // count two.
    EXPECT_EQ(uitest::CountPrefix("select"), 1) << c.active;
    EXPECT_EQ(uitest::Count(c.selected), 1) << c.active;
    // help and apply concern the page in front
    EXPECT_EQ(sheet.Page(sheet.Active())->Desc().page, c.front ? "Extra" : "Size");
    sheet.Close();
  }
}

TEST_F(SheetFronts, TheClassesTabsComeInRegistrationOrderOwningNothing) {
  QoErr err = 0;
  QoTList* tabs = QoUiGetSheetTabs("Target", err);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(err, 0u);
  // A shallow list does not own its entries: deleting it frees the list and leaves the registered
  // tabs alone, which the look into the registry afterwards confirms.
  EXPECT_EQ(tabs->shallow, 1u);
  std::vector<std::string> names;
  for (int32_t i = 0; i < tabs->count; ++i)
    names.push_back(static_cast<const QoTUiSheetTab*>(tabs->entries[i])->name);
  const QoTUiSheetTab* reg = QoUiGetPropSheet("Target");
  std::vector<std::string> registered;
  for (const QoTUiSheetTab* t = reg; t && t->name; ++t) registered.push_back(t->name);
  EXPECT_EQ(names, registered);
  EXPECT_EQ(names.back(), "Fronts");
  // the entries are the registry's own
  EXPECT_EQ(tabs->entries[0], static_cast<const void*>(reg));
  QoUtListDeleteShallow(tabs, err);
  EXPECT_STREQ(QoUiGetPropSheet("Target")->name, reg->name);
  // A class that is not known gives null without an error, so null by itself means no tabs and not
  // a failure.
  EXPECT_EQ(QoUiGetSheetTabs("NoSuchClass", err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUiGetSheetTabs(nullptr, err), nullptr);
}

// The Qt sheet shows the requested page's tab in front, and only that page is selected.
TEST_F(SheetFronts, TheQtSheetShowsTheRequestedTab) {
  qtshots::QtApp("test_pages");
  const auto objs = Targets(2);
  struct Case {
    const char* active;
    const char* tab;
    const char* selected;
  };
  const Case cases[] = {{"Extra", "Extra", "select extra T1"},
                        {nullptr, "Size", "select T1"},
                        {"Nope", "Size", "select T1"}};
  for (const Case& c : cases) {
    Sent().clear();
    QoErr err = 0;
    QDialog* d = QoUiShowPropSheet(objs[0].c_str(), &objs, nullptr, "Fronts", c.active, "", 0,
                                   nullptr, false, false, nullptr, err);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(err, 0u);
    // Qt shows and lays out widgets while it handles events, so visibility can be checked only
    // after this.
    QApplication::processEvents();
    auto* tabs = d->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), c.tab);
    EXPECT_TRUE(tabs->currentWidget()->isVisible());
    // The prefix also matches the selects of the other page, so a count of 2 proves that it was
    // not selected first.
    EXPECT_EQ(uitest::CountPrefix("select"), 2) << "one select per object of the page in front";
    EXPECT_EQ(uitest::Count(c.selected), 1);
    // an empty title is made from the objects and the tab
    EXPECT_EQ(d->windowTitle().toStdString(), "T1, ... - Fronts Properties");
    delete d;
    QApplication::processEvents();
  }
  // a tab the class does not have: nothing is shown, and the user is told why
  static std::string told;
  // Static, so the tap below can write to it without a capture; a lambda that captures does not
  // convert to the function pointer a tap needs.
  told.clear();
  const QoTMsgTap was =
      QoUtMsgSetTap({[](int, int, int, QoErr, const char*, int, const char* text) -> int32_t {
        told += text ? text : "";
        return 0;
      }});
  QoErr err = 0;
  EXPECT_EQ(QoUiShowPropSheet(objs[0].c_str(), nullptr, "Target", "NoTab", nullptr, "t", 0, nullptr,
                              true, false, nullptr, err),
            nullptr);
  QoUtMsgSetTap(was);
  EXPECT_NE(err, 0u);
  EXPECT_NE(told.find("The NoTab sheet of " + objs[0] +
                      " cannot be shown: the class Target has no pages for it"),
            std::string::npos)
      << told;
}

// A sheet opened by a request takes what its caller leaves open from the record's request and
// is kept in the record with its objects; opened without one, the record's request is not read.
TEST_F(SheetFronts, TheOpenWindowRecordKeepsTheSheetAndItsRequestFillsTheRest) {
  qtshots::QtApp("test_pages");
  const auto objs = Targets(2);
  QoErr err = 0;
  // Made without a function to free entries, since these point into the strings of objs. The
  // strings must outlive the list, and the list is deleted shallowly at the end.
  QoTList* paths = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& o : objs) QoUtListAddEntry(const_cast<char*>(o.c_str()), paths, err);
  QoTUiSheetRequest req{nullptr, "Fronts", "Extra", "Both - From Request", 0, paths, nullptr, 0};
  QoTUiPanelRec rec;
  rec.request = reinterpret_cast<QoWord>(&req);
  Sent().clear();
  // Everything is left open here, so the tab, page, title and objects have to come from the
  // request in the record. The first of the two flags after the record says whether that request
  // is left unread; it is false here.
  QDialog* d = QoUiShowPropSheet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &rec,
                                 false, false, nullptr, err);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(d->windowTitle().toStdString(), "Both - From Request");
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Extra");
  // The tab brings two pages with an init method, and each is initialised once for each object.
  EXPECT_EQ(uitest::Count("init T1"), 2);  // both pages for both objects of the request's list
  EXPECT_EQ(uitest::Count("init T2"), 2);
  EXPECT_EQ(rec.sheet, reinterpret_cast<QoWord>(d));
  QoErr e = 0;
  // The record keeps the objects as their instance data and not as paths, in the order of the
  // list.
  EXPECT_EQ(rec.sheetObjects, (std::vector<QoWord>{QoUtGetInstData(objs[0].c_str(), e),
                                                   QoUtGetInstData(objs[1].c_str(), e)}));
  delete d;
  QApplication::processEvents();

  // the caller's own values come first; the request's one object beats its list
  req.path = objs[1].c_str();
  Sent().clear();
  d = QoUiShowPropSheet(nullptr, nullptr, nullptr, nullptr, "Size", "Mine", 0, &rec, false, false,
                        nullptr, err);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle().toStdString(), "Mine");
  EXPECT_EQ(uitest::Count("init T1"), 0);
  EXPECT_EQ(uitest::Count("init T2"), 2);
  EXPECT_EQ(rec.sheetObjects, (std::vector<QoWord>{QoUtGetInstData(objs[1].c_str(), e)}));
  tabs = d->findChild<QTabWidget*>();
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Size");
  delete d;
  QApplication::processEvents();

  // opened without a request: the record's request word may be anything and is not read, so
  // a sheet without its own tab is refused
  rec.sheet = 0;
  rec.sheetObjects.clear();
  // Not the address of a request, so reading it would most likely crash the test instead of
  // passing unseen.
  rec.request = 12345;
  d = QoUiShowPropSheet(objs[0].c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, &rec, true,
                        false, nullptr, err);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  // A refused sheet must leave nothing in the record that looks like an open window.
  EXPECT_EQ(rec.sheet, 0u);
  d = QoUiShowPropSheet(objs[0].c_str(), nullptr, nullptr, "Fronts", nullptr, nullptr, 0, &rec,
                        true, false, nullptr, err);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle().toStdString(), "T1 - Fronts Properties");
  EXPECT_EQ(rec.sheet, reinterpret_cast<QoWord>(d));
  delete d;
  QApplication::processEvents();
  // Deleted last, because the request points to the list for as long as it may be read.
  QoUtListDeleteShallow(paths, err);
}

TEST(PageMessages, StandAlonePagesLeaveTheTabOut) {
  EXPECT_EQ(QoUiPageMessage("Init", {"Basic", "Position", 0, 0}), "UiInitBasicPosition");
  // The flag decides and not the text: a tab is given, yet the name is made of the verb and the
  // page alone. The spaces in the page name are kept, since methods are found by the exact text.
  EXPECT_EQ(QoUiPageMessage("Apply", {"Basic", "Import GIS Shapefile", QO_UI_PAGE_STANDALONE, 0}),
            "UiApplyImport GIS Shapefile");
}

}  // namespace
