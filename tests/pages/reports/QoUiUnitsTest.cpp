// The units page, headless: the scenario's Units page and the units dialog of report windows
// and styles, driven through their callbacks as the controls would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "RptWinWorld.h"
#include "pages/reports/QoUiUnits.h"
#include "units/QoUtUnits.h"

namespace {

using rptwin::World;

int g_updates = 0;
QoWord CountUpdates(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++g_updates;
  return 0;
}

class Units : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    g_updates = 0;
    static const QoTMethod kCount[] = {{"UiUpdatePnls", CountUpdates, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Scenario", kCount, 1, e);
    // the report units start as the scenario's once it is made
    ExecFirst(cattest::kSc, QO_LOCAL, "NEWPP", 0, e);
  }
  // A page on the scenario's Basic tab, or the stand-alone dialog on the satellite.
  std::unique_ptr<CQoPropertyPage> Open(QoTUiRptUnitScope* scope = nullptr) {
    QoTUiPageDesc d;
    if (scope) {
      d.page = "ReportStyleContentUnit";
      d.flags = QO_UI_PAGE_STANDALONE;
      d.argument = reinterpret_cast<QoWord>(scope);
    } else {
      d.tab = "Basic";
      d.page = "Units";
    }
    return rptwin::LaidOutPage(d, {scope ? sat : cattest::kSc});
  }
  static QoTUiUnitsPage* B(CQoPropertyPage& p) {
    return static_cast<QoTUiUnitsPage*>(p.ValueBlock());
  }
  // The user clicks a dimension row, then a unit by its long name.
  static void Pick(QoTUiUnitsPage* b, const char* dim, const char* unit = nullptr) {
    for (size_t i = 0; i < b->dims.rows.size(); ++i)
      b->dims.rows[i].selected = b->dims.rows[i].columns[0] == dim;
    QoUiUnitsDimSelected(b);
    if (!unit) return;
    bool found = false;
    for (auto& r : b->units.rows) {
      r.selected = r.columns[0].rfind(std::string(unit) + " (", 0) == 0;
      found |= r.selected != 0;
    }
    ASSERT_TRUE(found) << unit;
    QoUiUnitsUnitSelected(b);
  }
  static std::vector<std::string> Names(const QoTUiList& l, size_t column = 0) {
    std::vector<std::string> n;
    for (const auto& r : l.rows) n.push_back(r.columns.at(column));
    return n;
  }
  QoTList* Set(const char* msg) {
    QoErr e = 0;
    return reinterpret_cast<QoTList*>(ExecFirst(cattest::kSc, QO_LOCAL, msg, 0, e));
  }
  int32_t UnitIn(const char* msg, int32_t dim) {
    QoErr e = 0;
    return QoUtUnitsGetUnitInSet(dim, Set(msg), e);
  }
  static QoTUtUnit* Unit(int32_t dim, int32_t id) {
    QoErr e = 0;
    return QoUtUnitsFindUnit(id, QoUtUnitsFindDimension(dim, e), e);
  }
};

TEST_F(Units, TheScenarioPageListsPlainDimensionsAndAppliesThroughSetUnits) {
  auto p = Open();
  QoTUiUnitsPage* b = B(*p);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->useDefault.state.shown);
  EXPECT_FALSE(b->makeDefault.state.shown);
  const auto dims = Names(b->dims);
  ASSERT_FALSE(dims.empty());
  EXPECT_EQ(dims.front(), "DistanceUnit");
  for (const char* never : {"DurationUnit"})
    EXPECT_EQ(std::count(dims.begin(), dims.end(), never), 0);
  for (const auto& r : b->dims.rows)
    EXPECT_FALSE(r.columns[0].empty());  // no derived dimension (no name)
  EXPECT_TRUE(b->dims.rows[0].selected);
  EXPECT_EQ(b->dims.rows[0].columns[1], "Kilometers (km)");
  EXPECT_EQ(b->dimId, 0);
  EXPECT_EQ(b->unitId, 4);
  const auto units = Names(b->units);
  EXPECT_NE(std::find(units.begin(), units.end(), "Meters (m)"), units.end());
  EXPECT_EQ(b->units.rows[static_cast<size_t>(b->units.current - 1)].columns[0], "Kilometers (km)");
  EXPECT_FALSE(b->param.state.shown);
  // metres for distances, degrees stay
  Pick(b, "DistanceUnit", "Meters");
  EXPECT_EQ(b->dims.rows[0].columns[1], "Meters (m)");
  EXPECT_EQ(p->Apply(), 0);
  EXPECT_EQ(UnitIn("CurrUnits", 0), 3);
  EXPECT_EQ(g_updates, 1);
  QoErr e = 0;
  auto* rec =
      reinterpret_cast<const QoTUnitsRec*>(ExecFirst(cattest::kSc, QO_LOCAL, "Units", 0, e));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->distUnit, 3);  // SetUnits reached the scenario
  QoErr he = 0;
  auto* help =
      reinterpret_cast<const char*>(ExecFirst(cattest::kSc, QO_LOCAL, "UiHelpBasicUnits", 0, he));
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help, "Setting_Units_of_Measure");
  p->Free();
}

TEST_F(Units, AUnitHiddenFromListsStillCountsInThePositions) {
  // the distance units by id: ft, mi, nm, m, km, Au, Re, kft
  QoTUtUnit* ft = Unit(0, 0);
  ASSERT_NE(ft, nullptr);
  ft->listed = 0;
  auto p = Open();
  QoTUiUnitsPage* b = B(*p);
  const auto units = Names(b->units);
  EXPECT_EQ(std::find(units.begin(), units.end(), "Feet (ft)"), units.end());
  EXPECT_EQ(b->entries[0].position, 5);  // km, fifth of the full list
  Pick(b, "DistanceUnit", "Meters");
  EXPECT_EQ(b->entries[0].position, 4);
  p->Apply();
  EXPECT_EQ(UnitIn("CurrUnits", 0), 3);
  p->Free();
  ft->listed = 1;
}

TEST_F(Units, AParameterIsShownForItsUnitAndReachesTheUnitSystemOnlyOnApply) {
  QoTUtUnit* off = Unit(2, 313);  // "Jul Date Offset", parameter "Offset:"
  ASSERT_NE(off, nullptr);
  const double before = off->paramValue;
  for (bool apply : {false, true}) {
    auto p = Open();
    QoTUiUnitsPage* b = B(*p);
    Pick(b, "DateFormat", "Jul Date Offset");
    EXPECT_TRUE(b->param.state.shown);
    EXPECT_TRUE(b->paramLabel.state.shown);
    EXPECT_EQ(b->paramLabel.text, "Offset:");
    EXPECT_EQ(b->param.valueKind, QO_UI_EDIT_REAL);
    b->param.value = 2451545.0;
    // another unit hides the field; the typed value is held, not yet the unit's
    Pick(b, "DateFormat", "Gregorian UTC");
    EXPECT_FALSE(b->param.state.shown);
    EXPECT_EQ(off->paramValue, before);
    // back on the unit, the held value shows
    Pick(b, "DateFormat", "Jul Date Offset");
    EXPECT_EQ(b->param.value, 2451545.0);
    if (apply) p->Apply();
    p->Free();  // without apply: Cancel
    EXPECT_EQ(off->paramValue, apply ? 2451545.0 : before) << apply;
  }
  off->paramValue = before;
  // a text parameter without a value starts as NOW
  QoTUtUnit* mis = Unit(2, 314);
  ASSERT_NE(mis, nullptr);
  if (!mis->paramText) {
    auto p = Open();
    Pick(B(*p), "DateFormat", "Mission Elapsed");
    EXPECT_EQ(B(*p)->param.valueKind, QO_UI_EDIT_TEXT);
    EXPECT_EQ(B(*p)->param.text, "NOW");
    p->Free();
  }
}

TEST_F(Units, AUnitThatCannotBeSetIsNamedAndTheOthersAreStillSet) {
  auto p = Open();
  QoTUiUnitsPage* b = B(*p);
  ASSERT_GE(b->entries.size(), 3u);
  // the angle's entry names no unit of its dimension
  size_t angle = 0;
  while (angle < b->entries.size() && b->entries[angle].name != "AngleUnit") ++angle;
  ASSERT_LT(angle, b->entries.size());
  b->entries[angle].position = 0;
  const int32_t angleBefore = UnitIn("CurrUnits", 3);
  Pick(b, "DistanceUnit", "Feet");
  Pick(b, "MassUnit");
  const int32_t massBefore = UnitIn("CurrUnits", 8);
  EXPECT_EQ(p->Apply(), 0);
  EXPECT_EQ(UnitIn("CurrUnits", 0), 0);  // before the failed one
  EXPECT_EQ(UnitIn("CurrUnits", 3), angleBefore);
  EXPECT_EQ(UnitIn("CurrUnits", 8), massBefore);  // after it, still set
  EXPECT_EQ(g_updates, 1);
  p->Free();
}

TEST_F(Units, GraphStylesOfferOnlyGraphUnits) {
  for (int32_t type : {0, 1}) {
    std::unique_ptr<QoTUiRptUnitScope> scope;
    QoUiRpFillUnitScope(scope, sat.c_str(), nullptr, false, nullptr);
    scope->styleType = type;
    auto p = Open(scope.get());
    QoTUiUnitsPage* b = B(*p);
    EXPECT_EQ(b->useDefault.label, type ? "Use Default Graph Units" : "Use Default Report Units");
    EXPECT_EQ(b->makeDefault.label,
              type ? "Make Default Graph Units" : "Make Default Report Units");
    Pick(b, "AngleUnit");
    const auto units = Names(b->units);
    const bool dms = std::find(units.begin(), units.end(), "Deg:Min:Sec (DMS)") != units.end();
    EXPECT_EQ(dms, type == 0) << type;
    EXPECT_NE(std::find(units.begin(), units.end(), "Degrees (deg)"), units.end());
    p->Free();
    QoUiRpFreeUnitScope(scope);
  }
}

// Use-default and make-default: what the dialog starts with and what its apply does to the
// scope's elements and the default report units.
TEST_F(Units, UseDefaultAndMakeDefault) {
  struct Case {
    const char* what;
    int32_t fromStylePage, elements, ownUnits;  // elements with their own set (the first ones)
    bool startsDefault;
    int32_t setUse, setMake;  // the check boxes at apply (-1: as shown)
    bool elementsDefault;     // after apply
    bool reportUnitsChanged;
  } cases[] = {
      {"window scope", 0, 2, 0, false, -1, -1, false, false},
      {"style page, one element of its own", 1, 1, 1, false, -1, -1, false, false},
      {"style page, two elements", 1, 2, 1, true, -1, -1, true, false},
      {"use default switched off", 1, 2, 0, true, 0, -1, false, false},
      {"make default", 0, 2, 0, false, 0, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoErr e = 0;
    std::vector<QoTRptElement> els(static_cast<size_t>(c.elements));
    std::unique_ptr<QoTUiRptUnitScope> scope;
    QoUiRpFillUnitScope(scope, sat.c_str(), nullptr, false, nullptr);
    scope->fromStylePage = c.fromStylePage;
    for (size_t i = 0; i < els.size(); ++i) {
      els[i] = QoTRptElement{};
      els[i].UseScenUnits = static_cast<int32_t>(i) < c.ownUnits ? 0 : 1;
      if (static_cast<int32_t>(i) < c.ownUnits) {
        els[i].Units = QoUtUnitsCreateInternalSet(e);  // metres
      }
      QoUtListAddEntry(&els[i], scope->elements, e);
    }
    QoTList* report = Set("ReportCurrUnits");
    ASSERT_NE(report, nullptr);
    QoUtUnitsSetUnitInSet(report, 0, 4, e);  // km by default
    auto p = Open(scope.get());
    QoTUiUnitsPage* b = B(*p);
    EXPECT_EQ(b->useDefault.value != 0, c.startsDefault);
    EXPECT_EQ(b->makeDefault.state.disabled != 0, c.startsDefault);
    EXPECT_EQ(b->units.state.disabled != 0, c.startsDefault);
    // the rows show the element's own units (metres) or the report units (km)
    const bool own = c.fromStylePage && c.elements == 1 && c.ownUnits == 1;
    EXPECT_EQ(b->dims.rows[0].columns[1], own ? "Meters (m)" : "Kilometers (km)");
    if (c.setUse >= 0) {
      b->useDefault.value = c.setUse;
      QoUiUnitsUseDefault(b);
      EXPECT_FALSE(b->makeDefault.state.disabled);
      EXPECT_FALSE(b->units.state.disabled);
    }
    if (c.setMake >= 0) b->makeDefault.value = c.setMake;
    Pick(b, "DistanceUnit", "Feet");
    p->Apply();
    EXPECT_EQ(scope->changed, 1);
    EXPECT_EQ(UnitIn("ReportCurrUnits", 0), c.reportUnitsChanged ? 0 : 4);
    for (QoTRptElement& el : els) {
      EXPECT_EQ(el.UseScenUnits != 0, c.elementsDefault);
      if (c.elementsDefault) {
        EXPECT_EQ(el.Units, nullptr);
      } else {
        ASSERT_NE(el.Units, nullptr);
        EXPECT_EQ(QoUtUnitsGetUnitInSet(0, el.Units, e), 0);  // feet
      }
      if (el.Units) QoUtListDelete(el.Units, e);
    }
    p->Free();
    QoUiRpFreeUnitScope(scope);
    QoUtUnitsSetUnitInSet(report, 0, 4, e);
  }
}

// The report window's Units item: with metres chosen for its elements the x column shows
// the kilometres' value times 1000.
struct UnitsUser : rptwin::StubFactory {
  int opened = 0;
  void OpenPageDialog(const std::string& path, const std::string& page, QoWord argument,
                      const std::string&) override {
    ++opened;
    rptwin::RunStandalonePage<QoTUiUnitsPage>(path, page, argument, [](QoTUiUnitsPage* b) {
      for (auto& r : b->dims.rows) r.selected = r.columns[0] == "DistanceUnit";
      QoUiUnitsDimSelected(b);
      for (auto& r : b->units.rows) r.selected = r.columns[0] == "Meters (m)";
      QoUiUnitsUnitSelected(b);
      return true;
    });
  }
};

TEST_F(Units, TheReportWindowShowsMetresAfterTheUnitsDialog) {
  UnitsUser user;
  QoUiSetWindowFactory(&user);
  QoErr err = 0;
  ASSERT_NE(Display("Fixed Position", nullptr, nullptr, &err), 0u) << err;
  ASSERT_FALSE(Windows().empty());
  CQoWnd* w = Windows().back();
  auto firstX = [&] {
    // the first data row's second number: x
    const std::string text = Rec(w)->text.text;
    size_t at = text.find('\n', text.find("x ("));
    std::istringstream row(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    std::string d, m, y, hms;
    double x = NAN;
    row >> d >> m >> y >> hms >> x;
    return x;
  };
  const double km = firstX();
  ASSERT_TRUE(std::isfinite(km)) << Rec(w)->text.text;
  ASSERT_TRUE(w->Command(IdOf(w, "Units...")));
  EXPECT_EQ(user.opened, 1);
  const std::string text = Rec(w)->text.text;
  EXPECT_NE(text.find("x (m)"), std::string::npos) << text.substr(0, 600);
  EXPECT_NEAR(firstX(), km * 1000.0, std::fabs(km) * 1e-6 + 1e-3);
  QoUiSetWindowFactory(nullptr);
}

}  // namespace
