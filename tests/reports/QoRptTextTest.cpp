// Report text: paging, the heading with an injected clock, section layout with headers,
// rules, pieces, statistics (refined extremes included), sets and free text, against
// checked-in expected texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RptTestWorld.h"
#include "support/PyxTestText.h"

namespace {

using namespace rpttest;

std::string Expected(const std::string& name) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/reports/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Set PYX_RPT_WRITE_EXPECTED to write the texts anew (then read them before checking in).
void Compare(const std::string& text, const std::string& name) {
  if (std::getenv("PYX_RPT_WRITE_EXPECTED")) {
    std::ofstream(std::string(PYX_TEST_DATA_DIR) + "/reports/" + name, std::ios::binary) << text;
  }
  EXPECT_EQ(text, Expected(name)) << name;
}

long long FixedClock() { return 1765803600; }  // 15 Dec 2025 13:00:00 UTC

class Layout : public RptWorld {
 protected:
  // A report of every kind of section on Sat1.
  QoTRptStyle* Full() {
    QoTRptStyle* s = NewStyle();
    s->Date = 1;
    s->ShowName = 1;
    s->Title = Text("Closed forms");
    const double step = 1;
    QoTRptSection* a = AddSection(s, "Sampled", QO_RP_TIME_SAMPLED, {{0, 3}, {6, 8}}, &step);
    a->Title = Text("Sine and cosine");
    QoTRptLine* l = AddLine(a);
    AddElement(l, {"Sine", "Time", "Time", 0, "%.2f", 0, true});
    AddElement(l, {"Sine", "s", "Sine", 0, "%.4f",
                   QO_RPT_STAT_MIN | QO_RPT_STAT_MAX | QO_RPT_STAT_MEAN | QO_RPT_STAT_STDDEV});
    AddElement(l, {"Sine", "c", "Cosine", 0, "%.4f"});
    QoTRptSection* b = AddSection(s, "Intervals", QO_RP_INTERVALS, {{0, 120}});
    b->Title = Text("Accesses");
    QoTRptLine* m = AddLine(b);
    AddElement(m, {"Durations", "Start", "Start Time", 0, "%.1f"});
    AddElement(m, {"Durations", "Stop", "Stop Time", 0, "%.1f"});
    AddElement(m, {"Durations", "Duration", "Duration", 0, "%.1f",
                   QO_RPT_STAT_TOTAL | QO_RPT_STAT_PCT_IN | QO_RPT_STAT_PCT_OUT});
    QoTRptSection* c = AddSection(s, "Sets", QO_RP_TIME_SAMPLED, {{0, 10}});
    QoTRptLine* n = AddLine(c);
    AddElement(n, {"Sets", "Time", "Time", 0, "%.0f", 0, true});
    AddElement(n, {"Sets", "x", "x", 0, "%.1f"});
    QoTRptSection* d = AddSection(s, "Free", QO_RP_TIME_INDEPENDENT);
    AddElement(AddLine(d), {"Free", "text", nullptr, 2});
    QoTRptSection* e = AddSection(s, "Empty", QO_RP_TIME_SAMPLED, {{50, 60}});
    e->Title = Text("Nothing here");
    AddElement(AddLine(e), {"Sine", "s", "Sine"});
    return s;
  }
};

TEST_F(Layout, TextRecordPagesRepeatTheirHeaders) {
  QoErr err = 0;
  QoTRptText* t = QoRptTextNew(0, 4, err);
  QoTList* hdr = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(Text("H"), hdr, err);
  QoRptTextSetHeader(t, hdr, err);
  for (int i = 0; i < 5; ++i) QoRptTextAddLine(t, Text("line " + std::to_string(i)), err);
  QoUtListDelete(hdr, err);
  // page 1: "Page 1" + H + copy of H + line 0; page 2: "Page 2", H, lines 1-2; page 3 ...
  EXPECT_EQ(t->page, 3);
  ASSERT_EQ(t->pages->count, 3);
  auto* p2 = static_cast<QoTList*>(t->pages->entries[1]);
  ASSERT_EQ(p2->count, 2);
  EXPECT_STREQ(static_cast<char*>(p2->entries[0]), "Page 2");
  EXPECT_STREQ(static_cast<char*>(p2->entries[1]), "H");
  EXPECT_EQ(t->lines->count, 6);  // the header copy and five lines; page headers stay apart
  EXPECT_EQ(t->width, 6);
  QoUtListDelete(t->pages, err);
  QoRptTextFree(t, err);
}

TEST_F(Layout, AReportOfEveryKindOfSectionMatchesItsExpectedText) {
  pyxtest::ScopedTZ tz("UTC");
  QoRptSetClockForTest(FixedClock);
  Compare(Build(Full()), "full.txt");
}

TEST_F(Layout, AHeaderIsCentredInItsColumn) {
  QoTRptStyle* s = NewStyle();
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT));
  W().values = {1234567.5};
  AddElement(l, {"Values", "v", "Time", 0, "%.1f"});  // width 9 of the value: 2 + Time + 3
  AddElement(l, {"Values", "k", "k", 1});
  // (9 - 4) / 2 = 2 blanks on the right, the rest on the left
  EXPECT_EQ(Build(s), "   Time         k   \n---------    -------\n1234567.5    1234567\n");
}

// The refined Max of sin t sampled at whole seconds lies at pi/2, between the samples.
TEST_F(Layout, ARefinedMaximumIsFetchedAtItsOwnTime) {
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 3}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.6f", 0, true});
  AddElement(l, {"Sine", "s", "Sine", 0, "%.9f", QO_RPT_STAT_MAX});
  const std::string text = Build(s);
  const std::string expect = "Max Sine";
  const size_t at = text.find(expect);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string row = text.substr(at, text.find('\n', at) - at);
  EXPECT_NE(row.find("1.5707"), std::string::npos) << row;
  EXPECT_NE(row.find("1.000000000"), std::string::npos) << row;
  // Without refinement (the element says so) the sampled maximum at t = 2 is shown.
  QoTRptStyle* s2 = NewStyle();
  QoTRptLine* l2 = AddLine(AddSection(s2, "S", QO_RP_TIME_SAMPLED, {{0, 3}}, &step));
  AddElement(l2, {"Sine", "Time", "Time", 0, "%.6f", 0, true});
  QoTRptElement* el = AddElement(l2, {"Sine", "s", "Sine", 0, "%.9f", QO_RPT_STAT_MAX});
  el->SumAllowedMask |= QO_RPT_STAT_NO_REFINE;
  const std::string t2 = Build(s2);
  const size_t at2 = t2.find("Max Sine");
  ASSERT_NE(at2, std::string::npos);
  const std::string row2 = t2.substr(at2, t2.find('\n', at2) - at2);
  EXPECT_NE(row2.find("2.000000"), std::string::npos) << row2;
  EXPECT_NE(row2.find(std::to_string(std::sin(2.0)).substr(0, 8)), std::string::npos) << row2;
}

// When the instant cannot be fetched again the sampled extremum stands.
TEST_F(Layout, ARefinedExtremumThatCannotBeFetchedFallsBackToTheSample) {
  W().evalPieces = 2;
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 3}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.6f", 0, true});
  AddElement(l, {"Sine", "s", "Sine", 0, "%.6f", QO_RPT_STAT_MAX});
  const std::string text = Build(s);
  const size_t at = text.find("Max Sine");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string row = text.substr(at, text.find('\n', at) - at);
  EXPECT_NE(row.find("2.000000"), std::string::npos) << row;
  EXPECT_NE(row.find("0.909297"), std::string::npos) << row;
}

TEST_F(Layout, SingleValuesAndZeroSpansShowNotAvailable) {
  // Over [0, 1] "Sine" samples 0 and 1, "Half" only 0.5: three rows, one value of h.
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 1}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  AddElement(l, {"Sine", "s", "s", 0, "%.1f"});
  AddElement(l, {"Half", "h", "h", 0, "%.1f", QO_RPT_STAT_STDDEV | QO_RPT_STAT_MEAN});
  QoTRptStyle* s2 = NewStyle();
  QoTRptSection* sec = AddSection(s2, "S", QO_RP_INTERVALS, {{5, 5}});
  AddElement(AddLine(sec), {"Durations", "Duration", "Duration", 0, "%.1f", QO_RPT_STAT_PCT_IN});
  W().accesses = {{5, 5}, {5, 5}};
  const std::string a = Build(s);
  const std::string b = Build(s2);
  auto row = [](const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_NE(row(a, "Std Dev h").find("N/A"), std::string::npos) << a;
  EXPECT_NE(row(a, "Mean h").find("0.5"), std::string::npos) << a;
  EXPECT_NE(row(b, "% Of Interval").find("N/A"), std::string::npos) << b;
}

// Accesses of the test world: Sat3 joins Sat1 to Sat2 and Win joins Sat1 to Sat3; the
// others answer no ends. gReversed turns Sat3's shown order round.
constexpr const char* kWin = "/Application/PYX/Scenario/Scn/WinSat/Win";
bool gReversed = false;
QoWord End(const char* path, bool from) {
  std::string p = path;
  const char* end = p == kSat3  ? (from ? kSat1 : kSat2)
                    : p == kWin ? (from ? kSat1 : kSat3)
                                : nullptr;
  return end ? reinterpret_cast<QoWord>(Text(end)) : 0;
}
QoWord FromPath(const char* path, QoWord, QoWord, QoErr& err) { return err = 0, End(path, true); }
QoWord ToPath(const char* path, QoWord, QoWord, QoErr& err) { return err = 0, End(path, false); }
QoWord OrderReversed(const char* path, QoWord, QoWord, QoErr& err) {
  return err = 0, gReversed && std::string(path) == kSat3 ? 1 : 0;
}
std::string TestLabel(const char* from, const char* to) {
  return std::string("label(") + from + ", " + to + ")";
}

class AccessHeading : public Layout {
 protected:
  void SetUp() override {
    Layout::SetUp();
    gReversed = false;
    static const QoTMethod ends[] = {
        {"FromPath", FromPath, 0}, {"ToPath", ToPath, 0}, {"OrderReversed", OrderReversed, 0}};
    QoErr err = 0;
    QoUtAddClassMethods("TestSat", ends, 3, err);
    QoUtAddClassMethods("WinSat", ends, 3, err);
  }
  void TearDown() override {
    QoRptSetAccessLabeler(nullptr);
    Layout::TearDown();
  }
  // The name line of a report on the access at `path` whose elements belong to `objects`.
  std::string NameLine(const char* path, const std::vector<const char*>& objects) {
    QoTRptStyle* s = NewStyle();
    s->ShowName = 1;
    QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT));
    for (const char* o : objects) AddElement(l, {"Values", "v", "v"}, o);
    QoErr err = 0;
    QoTRptText* t = QoRptTextNew(0, 0, err);
    QoRptWriteHeader(path, s, t, err);
    EXPECT_EQ(err, 0u);
    std::string first = t->lines && t->lines->count ? static_cast<char*>(t->lines->entries[0]) : "";
    if (t->pages) QoUtListDelete(t->pages, err);
    QoRptTextFree(t, err);
    return first;
  }
};

TEST_F(AccessHeading, TheLineNamesTheFromEndWithTheOtherEndOfEachAccess) {
  EXPECT_EQ(NameLine(kSat3, {kSat3}), "TestSat-Sat1-To-TestSat-Sat2");
  EXPECT_EQ(NameLine(kSat3, {kSat3, kWin, kSat3}), "TestSat-Sat1-To-TestSat-Sat2, TestSat-Sat3");
  gReversed = true;
  EXPECT_EQ(NameLine(kSat3, {kSat3}), "TestSat-Sat2-To-TestSat-Sat1");
  // the access subsystem's own label, once installed, names the pair
  gReversed = false;
  QoRptSetAccessLabeler(TestLabel);
  EXPECT_EQ(NameLine(kSat3, {kSat3}), std::string("label(") + kSat1 + ", " + kSat2 + ")");
  // an object that is no access keeps the ordinary line
  EXPECT_EQ(NameLine(kSat1, {kSat1, kSat2}), "TestSat-Sat1, Sat2");
}

// The columns of a text section as the rule line under the header marks them.
std::vector<std::pair<size_t, size_t>> Columns(const std::string& rule) {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t at = rule.find('-'); at != std::string::npos; at = rule.find('-', at)) {
    const size_t end = rule.find(' ', at);
    out.emplace_back(at, (end == std::string::npos ? rule.size() : end) - at);
    at = end;
  }
  return out;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Elements the provider gives no row for keep their column: the header names it by its title
// and every row has its (blank) cell, in the same place.
TEST_F(Layout, ElementsWithoutDataKeepTitleAndCellInTheSamePlace) {
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 2}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  AddElement(l, {"Sine", "Xmtr Azimuth", "Xmtr Azimuth"});
  AddElement(l, {"Sine", "s", "Sine"});
  AddElement(l, {"Sine", "Rcvr Elevation", "Rcvr Elevation"});
  AddElement(l, {"Sine", "c", "Cosine"});
  std::istringstream in(Build(s));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u);  // header, rule, three rows
  const auto cols = Columns(lines[1]);
  ASSERT_EQ(cols.size(), 5u) << lines[1];
  const char* titles[] = {"Time", "Xmtr Azimuth", "Sine", "Rcvr Elevation", "Cosine"};
  for (size_t k = 0; k < cols.size(); ++k)
    EXPECT_EQ(Trimmed(lines[0].substr(cols[k].first, cols[k].second)), titles[k]) << lines[0];
  for (size_t r = 2; r < lines.size(); ++r) {
    ASSERT_LE(lines[r].size(), lines[1].size()) << lines[r];
    const std::string row = lines[r] + std::string(lines[1].size() - lines[r].size(), ' ');
    for (size_t k = 0; k < cols.size(); ++k) {
      const std::string cell = Trimmed(row.substr(cols[k].first, cols[k].second));
      EXPECT_EQ(cell.empty(), k == 1 || k == 3) << k << ": " << lines[r];
    }
  }
}

}  // namespace
