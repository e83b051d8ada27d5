// Style records: making, clearing, copying, freeing, walking and naming the tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RptStyleSupport.h"

namespace {

using rpttest::StyleWorld;

// The records free their strings with the library's own allocator, so literals cannot be assigned
// to a record that will be freed. The extra byte holds the terminating zero.
char* Text(const char* s) {
  QoErr e;
  auto* t = static_cast<char*>(QoMMemAlloc(std::strlen(s) + 1, 1, e));
  std::strcpy(t, s);
  return t;
}

// A text element with one piece of two values, converted and formatted.
QoTRptElement* FilledElement(const char* name) {
  QoErr e;
  QoTRptElement* el = QoRptElementNewEmpty(e);
  el->Name = Text(name);
  el->DataType = QO_RP_TEXT;
  // The list is created with the free function for text pieces, because values is an array of
  // separately allocated strings. The function has to match the DataType set above.
  el->Data = QoUtListCreate(QoRptElemDataFreeText, nullptr, QO_LIST_APPEND, e);
  auto* d = QoMMemNew<QoTRptElemData>(e);
  // count gives the length of values, converted and texts alike, so the three arrays must be
  // allocated to the same size.
  d->count = 2;
  d->label = Text("piece");
  auto** v = static_cast<char**>(QoMMemAlloc(2, sizeof(char*), e));
  v[0] = Text("a");
  v[1] = Text("b");
  d->values = v;
  d->converted = static_cast<double*>(QoMMemAlloc(2, sizeof(double), e));
  d->texts = static_cast<char**>(QoMMemAlloc(2, sizeof(char*), e));
  d->texts[0] = Text("A");
  d->texts[1] = Text("B");
  // Not zero on purpose: the copy and clear tests expect 0 afterwards and could not see a reset
  // otherwise.
  d->rowCursor = 1;
  QoUtListAddEntry(d, el->Data, e);
  return el;
}

// A style of two sections: the first with one line of two elements, the second empty.
QoTRptStyle* TwoSectionStyle() {
  // The caller owns the result and frees it with QoRptStyleFree, which takes the whole tree along.
  // The second section has no Lines list at all, so walks over this style also meet a null list.
  QoErr e;
  QoTRptStyle* s = QoRptStyleNew(e);
  s->Sections = QoRptSectionListNew(e);
  QoTRptSection* a = QoRptSectionNew(e);
  a->Lines = QoRptLineListNew(e);
  QoTRptLine* l = QoRptLineNew(e);
  l->Elements = QoRptElementListNew(e);
  QoUtListAddEntry(FilledElement("one"), l->Elements, e);
  QoUtListAddEntry(FilledElement("two"), l->Elements, e);
  QoUtListAddEntry(l, a->Lines, e);
  QoUtListAddEntry(a, s->Sections, e);
  QoUtListAddEntry(QoRptSectionNew(e), s->Sections, e);
  return s;
}

TEST(StyleRecord, NewMakesOneEntryPerFileDestinationIncludingTheLaidOutExport) {
  QoErr err;
  QoTRptStyle* s = QoRptStyleNew(err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->AnnotationRotation, 1);
  EXPECT_EQ(s->Sections, nullptr);
  // An assertion that stops the test, since the loop below dereferences five entries.
  ASSERT_EQ(QoUtListNumEntries(s->PostProcessors, err), 5);
  std::vector<int32_t> dests;
  for (int32_t i = 1; i <= 5; ++i) {
    auto* p = static_cast<QoTRptPostProc*>(QoUtListGetNthEntry(i, s->PostProcessors, err));
    dests.push_back(p->Destination);
    EXPECT_EQ(p->Use, 0);
    EXPECT_EQ(p->ScriptName, nullptr);
  }
  EXPECT_EQ(dests, (std::vector<int32_t>{0, 1, 2, 3, 5}));
  EXPECT_NE(QoRptStyleGetPostProc(s, 5), nullptr);
  // Destinations skip 4, so asking for it answers null and not the fifth entry.
  EXPECT_EQ(QoRptStyleGetPostProc(s, 4), nullptr);
  QoRptStyleFree(s, err);  // the sanitizer's leak check sees anything left behind
  EXPECT_EQ(err, 0u);
  // Freeing null is accepted and reports no error, so callers need no check of their own.
  QoRptStyleFree(nullptr, err);
  EXPECT_EQ(err, 0u);
}

TEST(StyleRecord, ClearKeepsTypeTicksGridsAndTheEntriesButNothingElse) {
  QoErr err;
  QoTRptStyle* s = TwoSectionStyle();
  s->Name = Text("n");
  s->Title = Text("t");
  s->StyleType = 1;
  // Three different values, so a clear that mixed up the tick and grid counts would show.
  s->NumTick = 7;
  s->NumGridX = 8;
  s->NumGridY = 9;
  s->NumAnnotations = 4;
  // Rotation goes back to 1, the value a new style has, not to 0 like the other numbers that are
  // reset.
  s->AnnotationRotation = 3;
  s->Date = s->GridLines = 1;
  s->TextPointSize = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  // p is held across the clear and read again afterwards, which works because the entries are
  // reset in place and not made anew.
  auto* p = QoRptStyleGetPostProc(s, 2);
  p->Use = 1;
  p->ScriptName = Text("post.sh");
  QoRptStyleClear(s, err);
  EXPECT_EQ(s->Name, nullptr);
  EXPECT_EQ(s->Title, nullptr);
  EXPECT_EQ(s->Sections, nullptr);
  EXPECT_EQ(s->TextPointSize, nullptr);
  EXPECT_EQ(s->StyleType, 1);
  EXPECT_EQ(s->NumTick, 7);
  EXPECT_EQ(s->NumGridX, 8);
  EXPECT_EQ(s->NumGridY, 9);
  EXPECT_EQ(s->NumAnnotations, 0);
  EXPECT_EQ(s->AnnotationRotation, 1);
  EXPECT_EQ(s->Date + s->GridLines, 0);
  EXPECT_EQ(QoUtListNumEntries(s->PostProcessors, err), 5);
  EXPECT_EQ(p->Use, 0);
  EXPECT_EQ(p->ScriptName, nullptr);
  QoRptStyleFree(s, err);
}

TEST(StyleRecord, RenumberingRenamesOnlyDefaultNamesByPosition) {
  struct Case {
    bool sections;
    std::vector<const char*> before, after;
  };
  const Case cases[] = {
      {false, {"Line 5", "Speed", "Line 9"}, {"Line 1", "Speed", "Line 3"}},
      {false, {"My Line 7"}, {"Line 1"}},
      {true, {"Intro", "Section 3"}, {"Intro", "Section 2"}},
  };
  for (const Case& c : cases) {
    QoErr err;
    QoTList* list = c.sections ? QoRptSectionListNew(err) : QoRptLineListNew(err);
    for (const char* n : c.before) {
      if (c.sections) {
        QoTRptSection* s = QoRptSectionNew(err);
        s->Name = Text(n);
        QoUtListAddEntry(s, list, err);
      } else {
        QoTRptLine* l = QoRptLineNew(err);
        l->Name = Text(n);
        QoUtListAddEntry(l, list, err);
      }
    }
    if (c.sections)
      QoRptRenumberSections(list, err);
    else
      QoRptRenumberLines(list, err);
    for (size_t i = 0; i < c.after.size(); ++i) {
      // The vector counts from 0 and the list from 1, hence i + 1.
      void* e = QoUtListGetNthEntry(static_cast<int32_t>(i + 1), list, err);
      const char* name =
          c.sections ? static_cast<QoTRptSection*>(e)->Name : static_cast<QoTRptLine*>(e)->Name;
      EXPECT_STREQ(name, c.after[i]) << c.before[i];
    }
    QoUtListDelete(list, err);
  }
}

// The answer for a missing name is the largest 32-bit integer, and it is given even when both
// names are missing. Code that tests for 0 therefore does not take two unnamed elements for the
// same one.
TEST(StyleRecord, ElementsWithoutNamesNeverCompareEqual) {
  QoTRptElement a{}, b{};
  EXPECT_EQ(QoRptElementCompare(&a, &b), 2147483647);
  a.Name = const_cast<char*>("abc");
  EXPECT_EQ(QoRptElementCompare(&a, &b), 2147483647);
  b.Name = const_cast<char*>("abd");
  EXPECT_EQ(QoRptElementCompare(&a, &b), -1);
  EXPECT_EQ(QoRptElementCompare(&b, &a), 1);
  EXPECT_EQ(QoRptElementCompare(&a, &a), 0);
}

class NewElement : public StyleWorld {};

TEST_F(NewElement, NamesTitlesAndUnitsFollowTheDescriptor) {
  QoErr err;
  QoTRpDataProvider prov{const_cast<char*>("A"), const_cast<char*>("Svc"), 2};
  QoTRpDataProvider cart{const_cast<char*>("Cartesian Position"), const_cast<char*>("CartPos"), 2};
  QoTRpDataGroup fixed{const_cast<char*>("Fixed")};
  // The arguments after the name are the independent flag, the title, the data type, the dimension
  // and the mask of allowed statistics. The 5 at the end comes back below as SumAllowedMask.
  QoTRpDataElem* b = QoRpDataElemNew("b", 0, "Bee", QO_RP_REAL, 0, 5, err);
  QoTRpDataElem* x = QoRpDataElemNew("x", 0, nullptr, QO_RP_REAL, 0, 5, err);
  QoTRpDataElem* time = QoRpDataElemNew("Time", 1, nullptr, QO_RP_REAL, 2, 0, err);
  QoTRpDataElem* lat = QoRpDataElemNew("Lat", 0, nullptr, QO_RP_REAL, 19, 0, err);
  QoTRpDataElem* ang = QoRpDataElemNew("Angle", 0, nullptr, QO_RP_REAL, 3, 0, err);

  // Without a group the name is provider, dash, element, and Type stays null. The title is taken
  // from the descriptor.
  QoTRptElement* e1 = QoRptNewElement(&prov, nullptr, b, time);
  EXPECT_STREQ(e1->Name, "A-b");
  EXPECT_EQ(e1->NameInTitle, 1);
  EXPECT_STREQ(e1->Title, "Bee");
  EXPECT_STREQ(e1->Service, "Svc");
  EXPECT_EQ(e1->Type, nullptr);
  EXPECT_STREQ(e1->Element, "b");
  EXPECT_STREQ(e1->IndepVarName, "Time");
  EXPECT_EQ(e1->SumAllowedMask, 5u);
  EXPECT_EQ(e1->UseScenUnits, 1);
  EXPECT_EQ(e1->Units, nullptr);

  // An independent variable is named by its element alone, with no provider in front, and its name
  // is kept out of the title.
  QoTRptElement* e2 = QoRptNewElement(&prov, nullptr, time, nullptr);
  EXPECT_STREQ(e2->Name, "Time");
  EXPECT_EQ(e2->NameInTitle, 0);
  EXPECT_EQ(e2->IsIndepVar, 1);

  // A group adds a middle part to the name and is also kept by itself in Type.
  QoTRptElement* e3 = QoRptNewElement(&cart, &fixed, x, time);
  EXPECT_STREQ(e3->Name, "Cartesian Position-Fixed-x");
  EXPECT_STREQ(e3->Type, "Fixed");

  struct UnitCase {
    QoTRpDataElem* elem;
    int32_t dim, unit;
  };
  // Dimensions 3 and 19 get a unit set of their own with units 60 and 140, whatever the scenario
  // uses. Dimension 0 in e1 follows the scenario and has no set.
  for (UnitCase c : {UnitCase{ang, 3, 60}, UnitCase{lat, 19, 140}}) {
    QoTRptElement* el = QoRptNewElement(&prov, nullptr, c.elem, time);
    EXPECT_EQ(el->UseScenUnits, 0);
    ASSERT_NE(el->Units, nullptr);
    EXPECT_EQ(QoUtUnitsGetUnitInSet(c.dim, el->Units, err), c.unit);
    QoRptElementFree(el, err);
  }
  for (QoTRptElement* el : {e1, e2, e3}) QoRptElementFree(el, err);
  // The elements do not own the descriptors they were made from, so the test frees both.
  for (QoTRpDataElem* d : {b, x, time, lat, ang}) QoRpDataElemFree(d, err);
}

TEST(StyleRecord, LookupAndTreePositionsArePreOrderAndOneBased) {
  QoErr err;
  QoTRptStyle* s = TwoSectionStyle();
  struct Case {
    int32_t n, m, k, position;
  };
  // section 1, its line, two elements, section 2; nothing matched gives the node count
  for (Case c : {Case{1, 0, 0, 1}, Case{1, 1, 0, 2}, Case{1, 1, 2, 4}, Case{2, 0, 0, 5},
                 Case{3, 0, 0, 5}, Case{1, 2, 0, 5}}) {
    int32_t pos = -1;
    QoRptStyleTreeIndex(s->Sections, &pos, c.n, c.m, c.k, err);
    EXPECT_EQ(pos, c.position) << c.n << " " << c.m << " " << c.k;
  }
  // Starts at -1 so that the 0 below is known to be written by the call, even though it fails.
  int32_t pos = -1;
  QoRptStyleTreeIndex(nullptr, &pos, 1, 0, 0, err);
  EXPECT_EQ(err, QO_RPT_ERR_MISSING);
  EXPECT_EQ(pos, 0);
  EXPECT_STREQ(QoRptStyleGetElement(s->Sections, 1, 1, 2, err)->Name, "two");
  EXPECT_EQ(QoRptStyleGetElement(s->Sections, 1, 1, 3, err), nullptr);
  EXPECT_EQ(QoRptStyleGetLine(s->Sections, 1, 0, err), nullptr);
  EXPECT_EQ(QoRptStyleGetSection(s->Sections, 0, err), nullptr);
  EXPECT_EQ(QoRptStyleGetSection(nullptr, 1, err), nullptr);
  EXPECT_EQ(QoRptSectionCountElements(QoRptStyleGetSection(s->Sections, 1, err), err), 2);
  QoRptStyleFree(s, err);
}

// Equal text together with different addresses is the proof of a deep copy. Freeing both trees at
// the end would release memory twice if any of it were shared.
TEST(StyleRecord, CopiesAreDeepAndTheNoDataCopyKeepsEverythingButTheData) {
  QoErr err;
  QoTRptStyle* s = TwoSectionStyle();
  s->Name = Text("orig");
  s->ReportText = Text("report");
  QoRptStyleGetPostProc(s, 5)->ScriptName = Text("x.sh");
  QoTRptStyle* c = QoRptStyleCopy(s, err);
  ASSERT_NE(c, nullptr);
  // The built report text belongs to the original run and is left out of the copy.
  EXPECT_EQ(c->ReportText, nullptr);
  EXPECT_STREQ(c->Name, "orig");
  EXPECT_NE(c->Name, s->Name);
  EXPECT_STREQ(QoRptStyleGetPostProc(c, 5)->ScriptName, "x.sh");
  QoTRptElement* ce = QoRptStyleGetElement(c->Sections, 1, 1, 1, err);
  QoTRptElement* se = QoRptStyleGetElement(s->Sections, 1, 1, 1, err);
  ASSERT_NE(ce, nullptr);
  EXPECT_NE(ce, se);
  ASSERT_EQ(QoUtListNumEntries(ce->Data, err), 1);
  auto* d = static_cast<QoTRptElemData*>(QoUtListGetNthEntry(1, ce->Data, err));
  // The source piece has its cursor at 1; a copy starts reading from its first row again.
  EXPECT_EQ(d->rowCursor, 0);
  EXPECT_STREQ(static_cast<char**>(d->values)[1], "b");
  EXPECT_STREQ(d->texts[0], "A");
  EXPECT_NE(d->texts[0], static_cast<QoTRptElemData*>(se->Data->entries[0])->texts[0]);

  QoTRptSection* nd = QoRptSectionCopyNoData(QoRptStyleGetSection(s->Sections, 1, err), err);
  // The switch must read 0 again after the copy. Were it left on, later ordinary copies would lose
  // their data too.
  EXPECT_EQ(QoRptNoDataSwitch(), 0);
  auto* nl = static_cast<QoTRptLine*>(QoUtListGetNthEntry(1, nd->Lines, err));
  auto* nel = static_cast<QoTRptElement*>(QoUtListGetNthEntry(2, nl->Elements, err));
  EXPECT_STREQ(nel->Name, "two");
  // The copy gets an empty Data list, not a null one, so pieces can be added to it at once.
  ASSERT_NE(nel->Data, nullptr);
  EXPECT_EQ(QoUtListNumEntries(nel->Data, err), 0);
  QoRptSectionFree(nd, err);

  EXPECT_EQ(QoRptStyleCopy(nullptr, err), nullptr);
  EXPECT_EQ(err, QO_RPT_ERR_MISSING);
  QoRptStyleFree(c, err);
  QoRptStyleFree(s, err);
}

TEST(StyleRecord, ClearingDataReleasesOrDeletesItByTheAllFlag) {
  QoErr err;
  QoTRptStyle* s = TwoSectionStyle();
  s->ReportText = Text("old");
  // With the flag at 0 only what was derived from the values goes: texts, converted and the
  // cursor. The pieces and their values stay, so the text can be built again without a new fetch.
  QoRptStyleClearData(s, 0, err);
  EXPECT_EQ(s->ReportText, nullptr);
  QoTRptElement* el = QoRptStyleGetElement(s->Sections, 1, 1, 1, err);
  ASSERT_NE(el->Data, nullptr);
  auto* d = static_cast<QoTRptElemData*>(el->Data->entries[0]);
  EXPECT_EQ(d->texts, nullptr);
  EXPECT_EQ(d->converted, nullptr);
  EXPECT_EQ(d->rowCursor, 0);
  EXPECT_STREQ(static_cast<char**>(d->values)[0], "a");  // the fetched values stay
  QoRptStyleClearData(s, 1, err);
  // With the flag at 1 the whole list is deleted and the pointer set to null. The element itself
  // remains, so el is still good here while d is not.
  EXPECT_EQ(el->Data, nullptr);
  QoRptStyleFree(s, err);
}

// Kind 1 is an integer, 0 a real number and 2 anything else, null and empty text included. A digit
// on one side of the point is enough, as in "-.5" and "7.", but "." has none. Exponents are not
// accepted, so "1e5" is kind 2.
TEST(StyleRecord, NumberTextKinds) {
  struct Case {
    const char* text;
    int32_t kind;
  };
  // a number only when the whole text reads as one
  for (Case c : {Case{"-12", 1}, Case{"3.5", 0}, Case{"1e5", 2}, Case{"", 2}, Case{nullptr, 2},
                 Case{"12 3", 2}, Case{"1.2.3", 2}, Case{"1-2", 2}, Case{"-", 2}, Case{".", 2},
                 Case{"--1", 2}, Case{"-.5", 0}, Case{"7.", 0}, Case{"0", 1}}) {
    EXPECT_EQ(QoRptNumberTextKind(c.text), c.kind) << (c.text ? c.text : "(none)");
  }
}

}  // namespace
