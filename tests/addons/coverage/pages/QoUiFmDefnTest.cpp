// The figure of merit's Define page and its type sub-panels, driven as the page framework
// drives them, with what the applies leave in the figure-of-merit record; the report-time page.
#include <cmath>
#include <cstring>

#include "CovPagesWorld.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"

namespace {

// Holds at most one open page record in rec, which Open fills, ApplyPage passes on and TearDown
// frees. A test that frees the page itself has to reopen it or null rec before it ends, or
// TearDown would free the same record a second time.
class FmDefnPage : public covpages::World {
 protected:
  QoTUiPageRec* rec = nullptr;
  void TearDown() override {
    // The page goes before the world does, because freeing it is a message to the figure of merit,
    // which has to exist still.
    if (rec) Free(fom, "BasicDefine", rec);
    rec = nullptr;
    covpages::World::TearDown();
  }
  // Overwrites rec without freeing what it held, so a page opened earlier must be freed first.
  QoTUiFmDefn* Open() {
    rec = Init(fom, "BasicDefine");
    return Block<QoTUiFmDefn>(rec);
  }
  // The index is stored before the callback runs: the callback is handed only the block and can
  // learn the new selection from nowhere else.
  static void Choose(QoTUiChoice& c, void* block, int32_t index) {
    c.selected = index;
    if (c.change) c.change(block);
  }
  // Uses a label's position in labels as the index into the type choice, so both must list the
  // types in the same order. An unknown label is recorded as a failure and leaves the selection as
  // it was.
  static void ChooseType(QoTUiFmDefn* b, const std::string& label) {
    for (size_t i = 0; i < b->labels.size(); ++i)
      if (b->labels[i] == label) return Choose(b->type, b, static_cast<int32_t>(i));
    ADD_FAILURE() << "no type " << label;
  }
  static std::vector<std::string> Items(const QoTUiChoice& c) {
    std::vector<std::string> out;
    for (const QoTUiChoiceItem& i : c.items) out.push_back(i.text);
    return out;
  }
  int32_t ApplyPage() { return Apply(fom, "BasicDefine", rec); }
  // Like Choose for an edit field: the value first, then the callback. Tests that assign value
  // directly skip the callback on purpose.
  static void Type(QoTUiEdit& f, void* block, double v) {
    f.value = v;
    if (f.change) f.change(block);
  }
};

TEST_F(FmDefnPage, EveryTypeHasItsSubPanelMessagesByLabel) {
  QoTUiFmDefn* b = Open();
  ASSERT_NE(b, nullptr);
  // the types with a sub-panel answer the five verbs followed by the label, the others none
  const std::vector<std::string> with = {
      "N Asset Coverage",   "Coverage Time",  "Revisit Time",  "Access Duration",
      "Number Of Accesses", "Number Of Gaps", "Response Time", "Dilution Of Precision"};
  for (const std::string& l : with)
    for (const char* verb : {"UiInit", "UiSet", "UiUnset", "UiApply", "UiFree"}) {
      QoErr e = 0;
      // Handlers are found by the verb joined to the label as displayed, spaces included, as in
      // "UiInitRevisit Time". Renaming a label therefore also means renaming its five handlers.
      EXPECT_EQ(QoUtHasHandler(fom.c_str(), QO_LOCAL, (verb + l).c_str(), e), 1) << verb << l;
    }
  for (const char* l : {"Simple Coverage", "Time Average Gap"}) {
    QoErr e = 0;
    EXPECT_NE(QoUtHasHandler(fom.c_str(), QO_LOCAL, (std::string("UiSet") + l).c_str(), e), 1) << l;
  }
  // The two lists are parallel, and the loop below indexes panels by a label's position, so a
  // difference in length has to stop the test here.
  ASSERT_EQ(b->labels.size(), b->panels.size());
  for (size_t i = 0; i < b->labels.size(); ++i) {
    const bool has = std::find(with.begin(), with.end(), b->labels[i]) != with.end();
    EXPECT_EQ(b->panels[i] != nullptr, has) << b->labels[i];
  }
  // nothing of a type shows before one is chosen
  for (int k = 0; k < 3; ++k) EXPECT_EQ(b->typeChoices[k].state.shown, 0);
  ChooseType(b, "Revisit Time");
  EXPECT_EQ(b->typeLabels[0].text, "Report:");
  EXPECT_EQ(b->typeChoices[0].state.shown, 1);
  EXPECT_EQ(Items(b->typeChoices[0]), (std::vector<std::string>{"Minimum", "Maximum", "Average"}));
  EXPECT_EQ(b->typeChoices[0].selected, 1);  // Maximum by default
  // The three choice slots are shared between the types: slot 0 held the statistic of Revisit Time
  // a moment ago, and this type fills slots 1 and 2 as well.
  ChooseType(b, "Dilution Of Precision");
  EXPECT_EQ(Items(b->typeChoices[1]), (std::vector<std::string>{"Over Determined", "Best Four"}));
  EXPECT_EQ(Items(b->typeChoices[2]),
            (std::vector<std::string>{"GDOP", "PDOP", "HDOP", "VDOP", "TDOP"}));
  // Coming from the type that fills the further slots shows that leaving it hides them again.
  ChooseType(b, "Simple Coverage");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(b->typeChoices[k].state.shown, 0) << k;
}

TEST_F(FmDefnPage, TheReportChoiceAppliesItsStatisticToTheType) {
  // The item is a position in the Report choice, while the record keeps one bit per statistic, 1
  // shifted left by the item: items 0, 1 and 2 are stored as 1, 2 and 4.
  struct Case {
    const char* label;
    const char* name;
    int32_t item;
    int32_t stat;
  } cases[] = {{"Revisit Time", "RevisitTime", 0, 1},
               {"Access Duration", "AccessDuration", 2, 4},
               {"Response Time", "ResponseTime", 1, 2},
               {"N Asset Coverage", "NAssetCoverage", 2, 4},
               {"Dilution Of Precision", "DilutionOfPrecision", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QoTUiFmDefn* b = Open();
    ChooseType(b, c.label);
    Choose(b->typeChoices[0], b, c.item);
    // Only this type has the two further choices. Item 1 is Best Four and item 3 is VDOP, and
    // unlike the statistic both are stored as plain positions.
    if (std::strcmp(c.name, "DilutionOfPrecision") == 0) {
      Choose(b->typeChoices[1], b, 1);
      Choose(b->typeChoices[2], b, 3);
    }
    EXPECT_EQ(ApplyPage(), QoUiUpdDrawGfx | QoUiUpdGfx);
    ASSERT_NE(Fm()->type, nullptr);
    EXPECT_STREQ(Fm()->type->name, c.name);
    int32_t stat = 0;
    // The definition is an untyped pointer whose structure depends on the type, so the name
    // checked above decides the cast. The three remaining types share one statistic structure.
    if (std::strcmp(c.name, "NAssetCoverage") == 0)
      stat = static_cast<QoTFmNAssetDefn*>(Fm()->defn)->staticStat;
    else if (std::strcmp(c.name, "DilutionOfPrecision") == 0) {
      const auto* d = static_cast<QoTFmDopDefn*>(Fm()->defn);
      stat = d->staticStat;
      EXPECT_EQ(d->computeMethod, 1);
      EXPECT_EQ(d->dopKind, 3);
    } else
      stat = static_cast<QoTFmStatDefn*>(Fm()->defn)->staticStat;
    EXPECT_EQ(stat, c.stat);
    Free(fom, "BasicDefine", rec);
    // opened again, the page shows what was applied
    b = Open();
    EXPECT_EQ(b->type.items[static_cast<size_t>(b->type.selected)].text, c.label);
    EXPECT_EQ(b->typeChoices[0].selected, c.item);
    Free(fom, "BasicDefine", rec);
    // The page is already freed; without this the fixture would free it again after the last
    // round.
    rec = nullptr;
  }
}

TEST_F(FmDefnPage, AFlagTypeDisablesAndClearsSatisfactionAndAppliesZeros) {
  SetType("Number Of Accesses");
  // Non-zero values are planted so that the zeros expected at the end can only come from the
  // apply.
  Fm()->applySatisfaction = 1;
  Fm()->threshold = 3;
  Fm()->satisfactionType = 2;
  QoTUiFmDefn* b = Open();
  EXPECT_EQ(b->apply.value, 1);
  EXPECT_EQ(b->apply.state.disabled, 0);
  EXPECT_EQ(b->threshold.state.disabled, 0);
  ChooseType(b, "Simple Coverage");
  // Choosing the type clears the box at once, before anything is applied.
  EXPECT_EQ(b->apply.value, 0);
  EXPECT_EQ(b->apply.state.disabled, 1);
  EXPECT_EQ(b->threshold.state.disabled, 1);
  EXPECT_EQ(b->satisfaction.state.disabled, 1);
  ApplyPage();
  EXPECT_STREQ(Fm()->type->name, "SimpleCoverage");
  EXPECT_EQ(Fm()->applySatisfaction, 0);
  EXPECT_EQ(Fm()->threshold, 0.0);
  EXPECT_EQ(Fm()->satisfactionType, 0);
}

TEST_F(FmDefnPage, NumberOfGapsCountKindsRetypeTheThresholdAndCheckMinAgainstMax) {
  SetType("Number Of Gaps");
  // Set before the page opens, because opening reads the kind from the record. A count per day can
  // be fractional, hence the real-valued field showing 2.5.
  static_cast<QoTFmCountDefn*>(Fm()->defn)->countType = QO_FM_COUNT_PERDAY;
  Fm()->threshold = 2.5;
  Fm()->applySatisfaction = 1;
  QoTUiFmDefn* b = Open();
  EXPECT_EQ(b->typeLabels[0].text, "Count:");
  EXPECT_EQ(Items(b->typeChoices[0]),
            (std::vector<std::string>{"Total", "Per Day", "In Span", "In Span Per Day"}));
  EXPECT_EQ(b->typeChoices[0].selected, 1);
  EXPECT_EQ(b->threshold.valueKind, QO_UI_EDIT_REAL);
  EXPECT_DOUBLE_EQ(b->threshold.value, 2.5);
  EXPECT_EQ(b->typeEdits[0].state.shown, 0);  // Min and Max only for the In Span kinds
  Choose(b->typeChoices[0], b, 0);            // Total
  EXPECT_EQ(b->threshold.valueKind, QO_UI_EDIT_INT);
  // The switch to a whole-number kind drops the fraction, 2.5 to 2, and caps the field at the
  // largest signed 32-bit integer.
  EXPECT_EQ(b->threshold.value, 2.0);
  EXPECT_EQ(b->threshold.maximum, 2147483647.0);
  Choose(b->typeChoices[0], b, 2);  // In Span: still a whole number
  EXPECT_EQ(b->threshold.valueKind, QO_UI_EDIT_INT);
  EXPECT_EQ(b->typeEdits[0].state.shown, 1);
  EXPECT_EQ(b->typeLabels[1].text, "Min:");
  EXPECT_EQ(b->typeEdits[1].maximum, 1e30);
  // Equal limits pass, 60 and 60, although the message asks for less than; only a minimum above
  // the maximum, 120 over 60, is refused.
  struct Case {
    double minimum, maximum;
    const char* message;
  } cases[] = {{60, 60, ""}, {60, 120, ""}, {120, 60, "Min must be less than max"}};
  for (const Case& c : cases) {
    b->typeEdits[0].value = c.minimum;
    b->typeEdits[1].value = c.maximum;
    EXPECT_EQ(Joined(Verify(fom, "BasicDefine", rec)), c.message) << c.minimum << " " << c.maximum;
  }
  // The last case left 120 above 60 in the fields. Verifying and applying are separate steps, and
  // the apply stores the minimum of 120 regardless.
  ApplyPage();
  const auto* d = static_cast<const QoTFmCountDefn*>(Fm()->defn);
  EXPECT_EQ(d->countType, QO_FM_COUNT_INSPAN);
  EXPECT_EQ(d->minimum, 120.0);
  EXPECT_EQ(d->useMinimum, 1);
  // The stored 2.5 is replaced here because the change of kind altered the threshold, whereas an
  // untouched field keeps its fraction, as the next test shows.
  EXPECT_EQ(Fm()->threshold, 2.0);
}

// A count type's field shows the whole part of the threshold; an apply that did not touch
// the field keeps the stored threshold rather than its whole part.
TEST_F(FmDefnPage, ACountThresholdIsKeptUnlessTheFieldIsEdited) {
  SetType("Number Of Accesses");
  Fm()->applySatisfaction = 1;
  Fm()->satisfactionType = 4;
  Fm()->threshold = 2.9;
  QoTUiFmDefn* b = Open();
  EXPECT_EQ(b->threshold.valueKind, QO_UI_EDIT_INT);
  EXPECT_EQ(b->threshold.value, 2.0);
  EXPECT_EQ(b->satisfaction.items[static_cast<size_t>(b->satisfaction.selected)].text, "At Most");
  // Kept for its address alone. It must not be dereferenced after the apply, which puts another
  // definition in its place.
  void* before = Fm()->defn;
  ApplyPage();
  EXPECT_DOUBLE_EQ(Fm()->threshold, 2.9);
  EXPECT_EQ(Fm()->satisfactionType, 4);
  // an unchanged apply still asks the type for a new definition
  EXPECT_NE(Fm()->defn, before);
  // This edit arrives through the change callback as a user's would, so the field's 7 now replaces
  // the stored 2.9.
  Type(b->threshold, b, 7);
  ApplyPage();
  EXPECT_EQ(Fm()->threshold, 7.0);
}

TEST_F(FmDefnPage, CoverageTimeKindsConvertTheThresholdWithTheirLimits) {
  // two days, so that a day and the interval differ
  Cv()->useScenarioInterval = 0;
  Cv()->interval->stop = Cv()->interval->start + 2 * 86400.0;
  double start = 0, stop = 0;
  {
    QoErr e = 0;
    // The answer is a pair of doubles, start then stop, in memory that passes to the caller; it is
    // copied out and released below.
    auto* iv =
        reinterpret_cast<double*>(ExecFirst(fom.c_str(), QO_UPLOCAL, "GetCoverageInterval", 0, e));
    ASSERT_NE(iv, nullptr);
    start = iv[0], stop = iv[1];
    QoMMemFree(iv, e);
  }
  const double T = stop - start;
  ASSERT_GT(T, 86400.0);
  // Kind 0 is a percentage, kind 1 seconds out of the whole interval T, kind 2 seconds out of a
  // day. A conversion keeps the fraction: T / 4 of kind 1 becomes 25 percent, or 0.25 * 86400 =
  // 21600 seconds per day. The full amount maps to the full amount, so no result exceeds its new
  // maximum.
  struct Case {
    int32_t from;
    double value;
    int32_t to;
    double want, maximum;
    int32_t dimension;
  } cases[] = {
      {0, 50, 1, T * 0.5, T, 1},      {0, 50, 2, 43200, 86400, 1}, {1, T / 4, 0, 25, 100, 6},
      {1, T / 4, 2, 21600, 86400, 1}, {2, 43200, 0, 50, 100, 6},   {2, 43200, 1, T * 0.5, T, 1},
      {1, T, 2, 86400, 86400, 1},     {2, 86400, 0, 100, 100, 6},
  };
  SetType("Coverage Time");
  Fm()->applySatisfaction = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    // The definition is fetched anew in every round, since the apply of the round before may have
    // replaced it.
    static_cast<QoTFmTimeDefn*>(Fm()->defn)->timeType = c.from;
    QoTUiFmDefn* b = Open();
    EXPECT_EQ(b->typeChoices[0].selected, c.from);
    // Only the field is set, not the record, so the conversion has to start from what the page
    // shows.
    b->threshold.value = c.value;
    Choose(b->typeChoices[0], b, c.to);
    EXPECT_NEAR(b->threshold.value, c.want, 1e-6 * std::max(1.0, c.want));
    EXPECT_EQ(b->threshold.maximum, c.maximum);
    EXPECT_EQ(b->threshold.minimum, 0.0);
    EXPECT_EQ(b->threshold.dimension, c.dimension);
    // the same item again changes nothing
    const double kept = b->threshold.value;
    // Converting twice would corrupt the value: 43200 seconds taken once more for a percentage of
    // a day would become 37324800.
    Choose(b->typeChoices[0], b, c.to);
    EXPECT_EQ(b->threshold.value, kept);
    ApplyPage();
    EXPECT_EQ(static_cast<QoTFmTimeDefn*>(Fm()->defn)->timeType, c.to);
    EXPECT_NEAR(Fm()->threshold, c.want, 1e-6 * std::max(1.0, c.want));
    Free(fom, "BasicDefine", rec);
    rec = nullptr;
  }
}

TEST_F(FmDefnPage, TheReportTimeLiesWithinTheCoverageInterval) {
  SetType("Revisit Time");
  // the data window's entry: the handler clears it and gives it the release function
  QoTRpSvcRequest rq{};
  QoErr e = 0;
  // A real allocation is put in first, so that the null pointer found afterwards is known to be
  // the handler's doing.
  rq.data = QoMMemAlloc(1, sizeof(double), e);
  rq.freeData = QoFmFreeReportTime;
  ExecFirst(fom.c_str(), QO_UPLOCAL, "PreGetSvcTimeValByPoint", reinterpret_cast<QoWord>(&rq), e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(rq.data, nullptr);
  EXPECT_EQ(rq.freeData, QoFmFreeReportTime);
  std::vector<std::string> objs{fom};
  // The request travels as an address in a machine word, here and in the apply below, so rq has to
  // outlive the page.
  QoTUiInitArg ia{0, reinterpret_cast<QoWord>(&rq), 0, &objs, nullptr, 0};
  auto* page = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(fom.c_str(), QO_LOCAL, "UiInitPreValByPoint", reinterpret_cast<QoWord>(&ia), e));
  auto* b = Block<QoTUiFmPreVl>(page);
  ASSERT_NE(b, nullptr);
  const double start = Cv()->interval->start, stop = Cv()->interval->stop;
  EXPECT_EQ(b->time.value, start);
  EXPECT_EQ(b->time.minimum, start);
  EXPECT_EQ(b->time.maximum, stop);
  EXPECT_EQ(b->time.dimension, 2);
  EXPECT_EQ(b->time.name, "Time");
  // Both ends of the interval are allowed, and one beyond either end is refused. The order
  // matters: the last case leaves the stop time in the field, and that is the value the apply
  // below hands over.
  struct Case {
    double t;
    const char* message;
  } cases[] = {{start - 1, "Requested time must be within the coverage interval"},
               {stop + 1, "Requested time must be within the coverage interval"},
               {start, ""},
               {stop, ""}};
  for (const Case& c : cases) {
    b->time.value = c.t;
    EXPECT_EQ(Joined(Verify(fom, "PreValByPoint", page)), c.message) << c.t - start;
  }
  // This apply takes the request along with the block, because its result goes into the request's
  // data rather than into the figure of merit's record.
  QoTUiStandaloneArg sa{0, reinterpret_cast<QoWord>(&rq), b};
  ExecFirst(fom.c_str(), QO_LOCAL, "UiApplyPreValByPoint", reinterpret_cast<QoWord>(&sa), e);
  ASSERT_NE(rq.data, nullptr);
  EXPECT_EQ(*static_cast<double*>(rq.data), stop);
  Free(fom, "PreValByPoint", page);
  // The time belongs to the request, not to the page, so it is released separately through the
  // request's own function.
  rq.freeData(rq.data, e);
}

}  // namespace
