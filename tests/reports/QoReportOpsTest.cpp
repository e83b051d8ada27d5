// The report engine's passes on synthetic providers: shared requests, steps, merged rows,
// pieces, named sets, free text, value texts and the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "RptTestWorld.h"
#include "core/QoUtError.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

using namespace rpttest;

// Fixture for the engine's passes. A test builds a style out of sections, lines and elements, sets
// what the synthetic providers give through W(), runs the style and reads the column texts back.
// W().frames records the request frames, so a test can also check what was asked for.
class Engine : public RptWorld {};

// Three elements of "Sine" make one request and "Half" makes the second, hence 2. "Half" is asked
// for Time as well, although the section names just its h, because its rows need independent
// values to be merged by.
TEST_F(Engine, ElementsOfOneServiceShareOneRequestWithTheIndependentVariableFirst) {
  QoTRptStyle* s = NewStyle();
  const double step = 2;
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 4}}, &step);
  QoTRptLine* l = AddLine(sec);
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  AddElement(l, {"Sine", "s", "s"});
  AddElement(l, {"Sine", "c", "c"});
  AddElement(l, {"Half", "h", "h"});
  EXPECT_EQ(Run(s), 2);
  ASSERT_EQ(W().frames.size(), 2u);
  EXPECT_EQ(W().frames[0], std::string(kSat1) + " Sine step=2.000000 second=0 names=Time,s,c");
  EXPECT_EQ(W().frames[1], std::string(kSat1) + " Half step=2.000000 second=0 names=Time,h");
  QoErr ge = 0;
  // The section, line and element numbers count from 1 here, unlike the entries of a list. With a
  // step of 2 over [0, 4] the Time column holds three samples.
  auto* t = QoRptStyleGetElement(s->Sections, 1, 1, 1, ge);
  EXPECT_EQ(Texts(t), (std::vector<std::string>{"0.0", "2.0", "4.0"}));
}

TEST_F(Engine, TheStepComesFromGranularityElseFromAnObjectWithoutEphemeris) {
  struct Case {
    bool granularity;
    int32_t ephemeris;
    const char* expect;
  };
  // A granularity wins even when the object has an ephemeris. Without one, an object lacking an
  // ephemeris gets a step of 1, and an object that has one gets no step in its frame.
  const Case cases[] = {
      {true, 1, "step=0.500000"}, {false, 0, "step=1.000000"}, {false, 1, "step=none"}};
  for (const Case& c : cases) {
    // The frames of the case before must go, since each case expects exactly one.
    W().frames.clear();
    Sat(kSat1)->ephemeris = c.ephemeris;
    QoTRptStyle* s = NewStyle();
    const double step = 0.5;
    QoTRptSection* sec =
        AddSection(s, "S", QO_RP_TIME_SAMPLED, {}, c.granularity ? &step : nullptr);
    AddElement(AddLine(sec), {"Sine", "s", "s"});
    Run(s);
    ASSERT_EQ(W().frames.size(), 1u);
    EXPECT_NE(W().frames[0].find(c.expect), std::string::npos) << W().frames[0];
  }
}

TEST_F(Engine, AnAccessElementSendsTheOtherEndsPathAndAServiceRequestSendsItsRecord) {
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_INDEPENDENT);
  QoTRptElement* a = AddElement(AddLine(sec), {"Values", "v", "v"});
  // The other object makes the request carry a path as its second part; the other element has none
  // and gets its second part from the style's service requests.
  a->OtherObject = Obj(kSat2);
  QoTRptSection* sec2 = AddSection(s, "T", QO_RP_TIME_INDEPENDENT);
  AddElement(AddLine(sec2), {"Labelled", "v", "v"});
  QoErr e = 0;
  s->ServiceRequests = QoUtListCreate(QoRpSvcRequestFree, QoRpSvcRequestCompare, QO_LIST_APPEND, e);
  auto* sr = QoMMemNew<QoTRpSvcRequest>(e);
  // The service name ties this record to the "Labelled" element. "Values" has no record under its
  // name.
  sr->service = Text("Labelled");
  // What the record holds does not matter here: the request must carry this very address, which
  // the test compares as a word.
  sr->data = QoMMemNew<int32_t>(e);
  sr->elements = QoUtListCreate(QoRpSvcElemFree, QoRpSvcElemCompare, QO_LIST_APPEND, e);
  QoUtListAddEntry(sr, s->ServiceRequests, e);
  QoErr err = 0;
  // The -1 stands where a pass under a progress display gets its handle. The pass builds the
  // requests without filling the elements, and the caller deletes the returned list.
  QoTList* req = QoRptProcessElements(s, static_cast<QoWord>(-1), err);
  ASSERT_EQ(req->count, 2);
  auto* r1 = static_cast<QoTRptRequest*>(req->entries[0]);
  auto* r2 = static_cast<QoTRptRequest*>(req->entries[1]);
  EXPECT_EQ(r1->second.kind, QO_RP_SECOND_PATH);
  EXPECT_STREQ(QoRpSecondPath(r1->second), kSat2);
  // The two accessors exclude each other: a path request reads as record 0, and a record request
  // reads as a null path.
  EXPECT_EQ(QoRpSecondRecord(r1->second), 0);
  EXPECT_EQ(r2->second.kind, QO_RP_SECOND_RECORD);
  EXPECT_EQ(QoRpSecondRecord(r2->second), reinterpret_cast<QoWord>(sr->data));
  EXPECT_EQ(QoRpSecondPath(r2->second), nullptr);
  EXPECT_EQ(r1->intervals, nullptr);  // time-independent: no intervals, no step
  EXPECT_EQ(r1->step, nullptr);
  QoUtListDelete(req, err);
}

// A row taken into an element leaves its provider's list by identity, whatever the list
// compares: a key search on a list of the default comparison once took out another row and
// freed this one twice.
TEST_F(Engine, ATakenRowLeavesTheProvidersListItself) {
  // First b is asked for alone, then a and b together. Each column must show its own row's
  // numbers, 3 and 4 for b in both runs, so a mix-up of the two rows would show in the texts.
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_INDEPENDENT);
  QoTRptElement* b = AddElement(AddLine(sec), {"Aligned", "b", "b", 0, "%.0f"});
  Run(s);
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"3", "4"}));
  QoTRptStyle* both = NewStyle();
  QoTRptLine* l = AddLine(AddSection(both, "S", QO_RP_TIME_INDEPENDENT));
  QoTRptElement* a2 = AddElement(l, {"Aligned", "a", "a", 0, "%.0f"});
  QoTRptElement* b2 = AddElement(l, {"Aligned", "b", "b", 0, "%.0f"});
  Run(both);
  EXPECT_EQ(Texts(a2), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Texts(b2), (std::vector<std::string>{"3", "4"}));
}

// The Time column belongs to "Sine". At 0.5 and 1.5, which "Half" alone has, the merged row
// therefore leaves Time and n blank instead of borrowing a time from the other service.
TEST_F(Engine, SampledColumnsMergeOnTheIndependentValues) {
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 2}});
  QoTRptLine* l = AddLine(sec);
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  AddElement(l, {"Sine", "n", "n", 1});
  AddElement(l, {"Half", "h", "h", 0, "%.1f"});
  const std::string text = Build(s);
  // rows at 0, 0.5, 1, 1.5, 2: "Sine" has no value at the half steps, "Half" none at 0, 1, 2
  EXPECT_EQ(text,
            "Time    n     h \n"
            "----    -    ---\n"
            " 0.0    0       \n"
            "             0.5\n"
            " 1.0    1       \n"
            "             1.5\n"
            " 2.0    2       \n");
}

TEST_F(Engine, PiecesFollowTheRequestIntervalsAndAPieceWithoutDataIsDropped) {
  QoTRptStyle* s = NewStyle();
  // The middle interval yields nothing, so [9, 10] becomes piece 2 rather than leaving an empty
  // piece before it. The cosines tell the pieces apart: cos 0 and cos 1 in the first, cos 9 and
  // cos 10 in the second.
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 1}, {20, 30}, {9, 10}});
  QoTRptLine* l = AddLine(sec);
  AddElement(l, {"Sine", "Time", "Time", 0, "%.0f", 0, true});
  QoTRptElement* c = AddElement(l, {"Sine", "c", "cos"});
  Run(s);
  ASSERT_EQ(c->Data->count, 2);  // [20, 30] lies outside the object's span
  EXPECT_EQ(Texts(c, 1), (std::vector<std::string>{"1.000", "0.540"}));
  EXPECT_EQ(Texts(c, 2), (std::vector<std::string>{"-0.911", "-0.839"}));
  // Entry 1 of the list is the piece that Texts calls 2. Its independent values stay with the
  // column's data, so the second one is the time 10.
  auto* d = static_cast<QoTRptElemData*>(c->Data->entries[1]);
  ASSERT_NE(d->indepValues, nullptr);
  EXPECT_EQ(d->indepValues[1], 10.0);
}

TEST_F(Engine, NamedSetsNameThePiecesAndFreeTextBecomesTheSectionsText) {
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sets = AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 10}});
  QoTRptLine* l = AddLine(sets);
  AddElement(l, {"Sets", "Time", "Time", 0, "%.0f", 0, true});
  QoTRptElement* x = AddElement(l, {"Sets", "x", "x", 0, "%.0f"});
  QoTRptSection* text = AddSection(s, "T", QO_RP_TIME_INDEPENDENT);
  AddElement(AddLine(text), {"Free", "text", nullptr, 2});
  Run(s);
  std::vector<std::string> names;
  for (int32_t i = 0; i < sets->SetNames->count; ++i)
    names.push_back(static_cast<char*>(sets->SetNames->entries[i]));
  // A piece without a name still takes an empty entry, which keeps the names in step with the
  // three pieces of x.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "", "B"}));
  ASSERT_EQ(x->Data->count, 3);
  EXPECT_EQ(Texts(x, 3), (std::vector<std::string>{"2", "3"}));
  ASSERT_NE(text->SetNames, nullptr);
  ASSERT_EQ(text->SetNames->count, 1);
  // Free text leaves the element and becomes a single set name of its section, its lines joined
  // with a line feed after each.
  EXPECT_STREQ(static_cast<char*>(text->SetNames->entries[0]), "first line\nsecond line\n");
}

// One stray character makes the whole text a text: "12a" is not 12, and "1-2" is neither 1 nor -2.
// An exponent makes a real even without a decimal point, as in "1e5".
TEST_F(Engine, NumberTextsAreNumbersOnlyWhenTheyParseWhole) {
  struct Case {
    const char* text;
    int32_t kind;
  };
  const Case cases[] = {{"12", QO_RP_INTEGER}, {"-7", QO_RP_INTEGER}, {"1.25", QO_RP_REAL},
                        {"-0.5", QO_RP_REAL},  {"1.2.3", QO_RP_TEXT}, {"1-2", QO_RP_TEXT},
                        {"-", QO_RP_TEXT},     {".", QO_RP_TEXT},     {"7", QO_RP_INTEGER},
                        {"", QO_RP_TEXT},      {"abc", QO_RP_TEXT},   {"12a", QO_RP_TEXT},
                        {"1e5", QO_RP_REAL},   {"--1", QO_RP_TEXT}};
  for (const Case& c : cases) EXPECT_EQ(QoRptClassifyNumberText(c.text), c.kind) << c.text;
  // In a column: numbers take the format and keep their value, text stays as given.
  W().texts = {"12", "1.5", "1.2.3", "1-2"};
  QoTRptStyle* s = NewStyle();
  QoTRptElement* el = AddElement(AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT)),
                                 {"Values", "t3", "t3", 3, "%.2f"});
  Run(s);
  // The format applies to reals alone: "%.2f" turns "1.5" into "1.50" but leaves the integer "12"
  // without decimals.
  EXPECT_EQ(Texts(el), (std::vector<std::string>{"12", "1.50", "1.2.3", "1-2"}));
  auto* d = static_cast<QoTRptElemData*>(el->Data->entries[0]);
  EXPECT_EQ(d->converted[0], 12.0);
  EXPECT_EQ(d->converted[1], 1.5);
  // A row that is no number holds 1e308 in the converted values, so the array keeps one value for
  // each row and its indexes match those of the texts.
  EXPECT_EQ(d->converted[2], 1e308);
  EXPECT_EQ(d->converted[3], 1e308);
}

TEST_F(Engine, AColumnWidthCutsFractionDigitsOnly) {
  struct Case {
    const char* text;
    int32_t width;
    int32_t isText;
    const char* format;
    const char* expect;
  };
  // Digits are cut, not rounded: 12345.678 in 7 places gives 12345.6. If the integer part alone is
  // too wide, the point and fraction go and the text overruns the width. An exponent is kept
  // whole: with 6 places, "e+10" takes 4 and leaves "2." for the mantissa.
  const Case cases[] = {
      {"12345.678", 4, 0, "%.3f", "12345"},  // never an integer digit
      {"12345.678", 7, 0, "%.3f", "12345.6"},
      {"3.14159", 4, 0, "%.5f", "3.14"},
      {"2.5000e+10", 6, 0, "%.4e", "2.e+10"},
      {"2.5000e+10", 7, 0, "%.4e", "2.5e+10"},
      {"-123", 2, 0, "%.0f", "-123"},
      {"abcdef", 3, 1, nullptr, "abc"},  // text is cut to the width
      {"1.5", 8, 0, "%.1f", "1.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QoRptFitColumn(c.text, c.width, c.isText, c.format), c.expect) << c.text;
}

// Statistics against closed forms; a value that cannot be had shows "N/A", NaN takes no part.
TEST_F(Engine, StatisticsOfClosedForms) {
  struct Case {
    std::vector<double> values;
    uint32_t bit;
    int32_t has;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The spread divides by the count less one. For 1, 2, 3 the squared deviations sum to 2, and 2 /
  // 2 gives 1. With the NaN left out, 1 and 3 also sum to 2, but over 1, which gives the root of
  // 2. Hence a single value has no result.
  const Case cases[] = {
      {{1, 2, 3}, QO_RPT_STAT_STDDEV, 1, 1.0},
      {{1, 2, 3}, QO_RPT_STAT_MEAN, 1, 2.0},
      {{1, 2, 3}, QO_RPT_STAT_TOTAL, 1, 6.0},
      {{5}, QO_RPT_STAT_STDDEV, 0, 0},  // one value has no spread
      {{1, nan, 3}, QO_RPT_STAT_MEAN, 1, 2.0},
      {{1, nan, 3}, QO_RPT_STAT_STDDEV, 1, std::sqrt(2.0)},
      {{nan, nan}, QO_RPT_STAT_MAX, 0, 0},
      {{3, 1, 1}, QO_RPT_STAT_MIN, 1, 1.0},
      {{}, QO_RPT_STAT_TOTAL, 0, 0},
  };
  for (const Case& c : cases) {
    W().values = c.values;
    QoTRptStyle* s = NewStyle();
    QoTRptElement* el =
        AddElement(AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT)), {"Values", "v", "v"});
    Run(s);
    double v = -1;
    int32_t piece = 0, row = -1;
    // The return value says whether there is a statistic at all; v is compared just when there is
    // one.
    EXPECT_EQ(QoRptStatistic(el, c.bit, 1, 1, c.bit, 0, &v, &piece, &row), c.has) << c.bit;
    if (c.has) {
      EXPECT_NEAR(v, c.value, 1e-12) << c.bit;
    }
    if (c.bit == QO_RPT_STAT_MIN && c.has) {
      // Rows count from 0 here: in 3, 1, 1 the smallest value first stands at row 1.
      EXPECT_EQ(row, 1);  // the first of equal extremes
    }
  }
  // % Of Interval: durations 30 and 30 over 120 s; a zero span has no percentage.
  QoTRptStyle* s = NewStyle();
  QoTRptElement* d = AddElement(AddLine(AddSection(s, "S", QO_RP_INTERVALS, {{0, 120}})),
                                {"Durations", "Duration", "Duration"});
  Run(s);
  double v = 0;
  // The last number is the span that the durations are measured against: 30 + 30 = 60 of 120 s is
  // 50 percent inside, which leaves 50 outside.
  EXPECT_EQ(QoRptStatistic(d, QO_RPT_STAT_PCT_IN, 1, 1, 0, 120, &v, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 50.0);
  EXPECT_EQ(QoRptStatistic(d, QO_RPT_STAT_PCT_OUT, 1, 1, 0, 120, &v, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 50.0);
  EXPECT_EQ(QoRptStatistic(d, QO_RPT_STAT_PCT_IN, 1, 1, 0, 0, &v, nullptr, nullptr), 0);
}

// A NaN keeps its place in the column, so the rows after it do not move up. The other values show
// the three decimals an element gets when no format is given.
TEST_F(Engine, NaNValuesPrintNotAvailable) {
  W().values = {1, std::numeric_limits<double>::quiet_NaN(), 3};
  QoTRptStyle* s = NewStyle();
  QoTRptElement* el =
      AddElement(AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT)), {"Values", "v", "v"});
  Run(s);
  EXPECT_EQ(Texts(el), (std::vector<std::string>{"1.000", "N/A", "3.000"}));
}

// A one-instant fetch that gives other than one value is a failure, not a zero.
TEST_F(Engine, EvalAtTimeFlagsAFetchOfOtherThanOneValue) {
  QoErr e = 0;
  // This element belongs to no style, so the test frees it itself at the end.
  QoTRptElement* el = QoRptElementNewEmpty(e);
  el->Service = Text("Sine");
  el->Element = Text("s");
  QoTRptEvalContext ctx{kSat1, el, nullptr, nullptr, nullptr, 0};
  EXPECT_NEAR(QoRptEvalAtTime(1.0, &ctx), std::sin(1.0), 1e-15);
  EXPECT_EQ(ctx.failed, 0);
  W().evalPieces = 2;
  // A failed fetch also returns 0.0, which could be a real value. A caller must look at ctx.failed
  // to tell the two apart.
  EXPECT_EQ(QoRptEvalAtTime(1.0, &ctx), 0.0);
  EXPECT_EQ(ctx.failed, 1);
  W().evalPieces = 1;
  // The flag is cleared by hand so that the 1 checked next can come from the fetch at 50 alone.
  ctx.failed = 0;
  QoRptEvalAtTime(50.0, &ctx);  // outside the span: no answer
  EXPECT_EQ(ctx.failed, 1);
  // An evaluation may leave an interval list in the context, which started with none; the owner of
  // the context deletes it.
  if (ctx.intervals) QoUtListDelete(ctx.intervals, e);
  QoRptElementFree(el, e);
}

TEST_F(Engine, CancelStopsAPassWith1001) {
  // The count is static so that the lambda can reach it without a capture, as it must to become a
  // plain function pointer. It is set to 0 on each run because a repeated test in the same process
  // would otherwise start from the old count.
  static int32_t calls;
  calls = 0;
  // The second callback answers 0 on its first call and 1 from the second on, and that 1 is the
  // request to cancel. Three elements give the pass enough work to ask more than once.
  static const QoTPctView view{[](const char*, int32_t) {},
                               [](double, const char*, int32_t) -> int32_t { return ++calls >= 2; },
                               [](int32_t) {}};
  UsePctDisplay(&view);
  QoTRptStyle* s = NewStyle();
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT));
  AddElement(l, {"Values", "v", "v"});
  AddElement(l, {"Values", "k", "k", 1});
  AddElement(l, {"Values", "v", "v2"});
  QoErr st = 0;
  QoWord h = QoUtPctCmpltBegin("Creating Report", 0, st);
  QoErr err = 0;
  // The pass gets the real handle here, which lets it see the cancel. The list it returns is still
  // the caller's to delete.
  QoTList* req = QoRptProcessElements(s, h, err);
  EXPECT_EQ(err, 1001u);
  QoUtPctCmpltEnd(h);
  QoUtListDelete(req, err);
  UsePctDisplay(nullptr);
}

TEST_F(Engine, NullArgumentsGive11000) {
  // The recorder must exist before the calls, since it counts the errors they post.
  QoUtErrorRecorder posts;
  QoErr err = 0;
  EXPECT_EQ(QoRptProcessElements(nullptr, static_cast<QoWord>(-1), err), nullptr);
  EXPECT_EQ(err, 11000u);
  QoRptFillElements(nullptr, nullptr, static_cast<QoWord>(-1), err);
  EXPECT_EQ(err, 11000u);
  EXPECT_EQ(QoRptOutput(kSat1, nullptr, 0, 0, nullptr, 0, &err), 0);
  EXPECT_EQ(err, 11000u);
  // The error pointer may be null too; the result is then the sole sign of failure.
  EXPECT_EQ(QoRptOutput(kSat1, nullptr, 0, 0, nullptr, 0, nullptr), 0);
  EXPECT_GE(posts.errors(), 3);
}

// Fetching a report again replaces its data: the real values of the first fill are freed as
// doubles, not as texts (which freed the bits of 1.0 as a pointer).
TEST_F(Engine, ARefetchReplacesTheDataOfTheFirstFill) {
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 3}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  QoTRptElement* c = AddElement(l, {"Sine", "c", "c"});
  // This column of number texts stands beside two columns of reals, so the second run replaces
  // data of both kinds. Its rows are one number and one plain text.
  AddElement(l, {"Values", "t3", "t3", QO_RP_NUMBER_TEXT});
  W().texts = {"1.5", "x"};
  Run(s);
  const std::vector<std::string> first = Texts(c);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0], "1.000");
  Run(s);
  // The second run gives the same four rows, not eight: the new data takes the place of the old
  // and is not appended.
  EXPECT_EQ(Texts(c), first);
}

}  // namespace

namespace {

// printf's text of x in format f.
std::string Printf(const char* f, double x) {
  char buf[512];
  // The result is the length without the closing null. The longest text needed, 1e22 with 19
  // decimals, has 43 characters and fits well.
  const int n = std::snprintf(buf, sizeof buf, f, x);
  return std::string(buf, static_cast<size_t>(n));
}

// Values of every kind of magnitude: ties at the third decimal, signed zeros, dates on both
// sides of 2^13 seconds from the epoch, and a sweep of random ones.
std::vector<double> SweepValues() {
  std::vector<double> v = {
      0.0,   -0.0,       0.0005,          0.0015,      -2.5,   0.125,
      2.675, 1e-9,       -4e-320,         8191.999999, 8192.0, 8192.3,
      1e5,   86399.9995, 2.5e8 + 1.0 / 3, 6.1e8,       -1e9,   1234.5678901234567,
      1e15,  9.1e15,     -3.3e17,         1e22};
  // within 1e-12 of a tie at the sixth decimal: its "%.12f" reads back as another value,
  // which epoch seconds (six decimals) show
  for (double m : {0.0, 1.0, 17.0, 100.0, 1000.0, 4096.0, 8000.0})
    for (double d : {-3e-13, -1e-13, 1e-13, 3e-13}) v.push_back(m + 5e-7 + d);
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::srand(11);
  for (int i = 0; i < 3000; ++i) {
    const double unit = static_cast<double>(std::rand()) / RAND_MAX - 0.5;
    // The power runs from 1e-12 to 1e11 in turn and unit lies within half of zero on either side,
    // so both signs and all these sizes occur, 125 values for each power.
    v.push_back(unit * std::pow(10.0, i % 24 - 12));
  }
  return v;
}

}  // namespace

// A number's text in its column is printf's in the column's format, whichever way it is made;
// a date's is the units converter's text of printf's "%.12f" of the epoch seconds.
TEST_F(Engine, ValueTextsAreThoseOfPrintfAndOfTheUnitsConverter) {
  W().values = SweepValues();
  // The formats include more decimals than a double can hold, a width that pads with blanks,
  // exponents with and without a fraction, and "%g", which picks its own notation.
  const char* formats[] = {"%.3f", "%.0f",  "%.9f",   "%.19f", "%.3e",
                           "%.0e", "%.12e", "%12.4f", "%g"};
  for (const char* f : formats) {
    SCOPED_TRACE(f);
    QoTRptStyle* s = NewStyle();
    QoTRptElement* el = AddElement(AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT)),
                                   {"Values", "v", "v", QO_RP_REAL, f});
    Run(s);
    const std::vector<std::string> texts = Texts(el);
    ASSERT_EQ(texts.size(), W().values.size());
    int differ = 0;
    // The count rises at a mismatch alone, and the first three are reported, so one broken format
    // does not print thousands of lines.
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] != Printf(f, W().values[i]) && ++differ <= 3)
        ADD_FAILURE() << W().values[i] << ": " << texts[i];
  }
  const int32_t kDate = 2, kEpSec = 300;
  QoErr fe = 0;
  // The units catalog is shared by the process. It is set up here if no one has done so, and the
  // test puts it back at the end just in that case.
  const bool registered = QoUtUnitsFindDimension(kDate, fe) != nullptr;
  if (!registered) {
    QoErr ie = 0;
    QoPyxInitUnits(ie);
    ASSERT_EQ(ie, 0u);
  }
  for (int32_t unit : {305, 300, 310, 318}) {  // UTCG, EpSec, JDate, ModJDate
    SCOPED_TRACE(unit);
    QoTRptStyle* s = NewStyle();
    QoTRptElement* el = AddElement(AddLine(AddSection(s, "S", QO_RP_TIME_INDEPENDENT)),
                                   {"Values", "v", "v", QO_RP_REAL, "%.2f"});
    QoErr e = 0;
    el->UnitType = kDate;
    // With the scenario's units turned off, the element's own set decides the unit, and each pass
    // of the loop puts another date unit there.
    el->UseScenUnits = 0;
    el->Units = QoUtUnitsCreateInternalSet(e);
    QoUtUnitsSetUnitInSet(el->Units, kDate, unit, e);
    ASSERT_EQ(e, 0u);
    Run(s);
    const std::vector<std::string> texts = Texts(el);
    ASSERT_EQ(texts.size(), W().values.size());
    int differ = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      char out[256] = "";
      QoErr ce = 0;
      // The expected text goes through "%.12f" first because that step can change the value: 5e-7
      // + 1e-13 prints as 0.000000500000 and reads back as the tie itself. The column's "%.2f" has
      // no part in it, as a date's text comes from its unit.
      QoUtUnitsConvertText(Printf("%.12f", W().values[i]).c_str(), kEpSec, out, unit, ce);
      if (texts[i] != out && ++differ <= 3)
        ADD_FAILURE() << W().values[i] << ": " << texts[i] << " for " << out;
    }
  }
  if (!registered) QoUtUnitsResetForTest();
}
