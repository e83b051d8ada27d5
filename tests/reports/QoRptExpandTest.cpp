// Fitting a style to the chosen objects: service instances, ExpandMethod 0 and 1, the
// independent variable's service, counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RptTestWorld.h"
#include "support/PyxTestText.h"

namespace {

using namespace rpttest;

// Each test builds a style in memory, lets the engine change it in place and then reads the same
// sections, lines and elements back. Objects supplies the object list that the expansion takes,
// and Titles flattens a line into one string per column, so that order, title prefix and placed
// object are compared in one step.
class Expand : public RptWorld {
 protected:
  // The entries are instance handles cast to pointers, not allocated records, so the list is made
  // with QoUtListNoFree and the tests drop it with QoUtListDeleteShallow.
  static QoTList* Objects(std::initializer_list<const char*> paths) {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* p : paths) QoUtListAddEntry(reinterpret_cast<void*>(Obj(p)), l, e);
    return l;
  }
  // One string per element in line order, as "Sat1 - s@Sat1". A null title reads as "-", and an
  // element whose Object is still 0 reads as "none".
  static std::vector<std::string> Titles(const QoTRptLine* l) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < l->Elements->count; ++k) {
      auto* el = static_cast<QoTRptElement*>(l->Elements->entries[k]);
      QoErr e = 0;
      const std::string path = el->Object ? pyxtest::Take(QoUtGetInstPath(el->Object, e)) : "";
      out.push_back(std::string(el->Title ? el->Title : "-") + "@" +
                    (el->Object ? QoRptObjectLabel(path.c_str()) : "none"));
    }
    return out;
  }
};

TEST_F(Expand, ExpandMethod0CopiesTheSectionPerObjectAndTitlesIt) {
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_SAMPLED);
  sec->Title = Text("Position");
  sec->NameInTitle = 1;
  AddElement(AddLine(sec), {"Sine", "s", "s"}, nullptr);
  QoTRptSection* other = AddSection(s, "O", QO_RP_TIME_SAMPLED);
  QoErr fe = 0;
  // The style owns its strings, so the old class name is freed before the new one goes in. The
  // chosen objects are all of TestSat, so a Facility section must come through the expansion
  // unchanged.
  QoMMemFree(other->ClassName, fe);
  other->ClassName = Text("Facility");
  AddElement(AddLine(other), {"Sine", "s", "s"}, nullptr);
  QoTList* objs = Objects({kSat1, kSat2, kSat3});
  QoErr err = 0;
  QoRptExpandSections(s, objs, err);
  // Three copies of the TestSat section plus the Facility one. The copies take the original's
  // place in the order of the objects, which moves the Facility section from index 1 to index 3.
  ASSERT_EQ(s->Sections->count, 4);
  const char* names[] = {"Sat1", "Sat2", "Sat3"};
  for (int i = 0; i < 3; ++i) {
    auto* c = static_cast<QoTRptSection*>(s->Sections->entries[i]);
    EXPECT_EQ(std::string(c->Title), std::string(names[i]) + " - Position");
    auto* el = static_cast<QoTRptElement*>(
        static_cast<QoTRptLine*>(c->Lines->entries[0])->Elements->entries[0]);
    EXPECT_EQ(el->Object,
              Obj((std::string("/Application/PYX/Scenario/Scn/TestSat/") + names[i]).c_str()));
  }
  auto* untouched = static_cast<QoTRptSection*>(s->Sections->entries[3]);
  auto* el = static_cast<QoTRptElement*>(
      static_cast<QoTRptLine*>(untouched->Lines->entries[0])->Elements->entries[0]);
  EXPECT_EQ(el->Object, 0);
  QoUtListDeleteShallow(objs, err);
}

TEST_F(Expand, ExpandMethod1RepeatsElementsAndIntersectsThePeriods) {
  // Sat1 ends at 8 and Sat2 starts at 2, so the period common to the objects is 2 to 8. Sat2 and
  // Sat3 share the step 0.5, which the section is expected to take.
  Sat(kSat1)->stop = 8;
  Sat(kSat2)->start = 2;
  Sat(kSat2)->step = 0.5;
  Sat(kSat3)->step = 0.5;
  QoTRptStyle* s = NewStyle();
  QoTRptSection* sec = AddSection(s, "S", QO_RP_TIME_SAMPLED);
  sec->ExpandMethod = 1;
  QoTRptLine* l = AddLine(sec);
  // The trailing true marks the independent variable. It is placed on the first object only and
  // gets no name prefix, while the s column after it is repeated for each object.
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true}, nullptr);
  QoTRptElement* x = AddElement(l, {"Sine", "s", "s"}, nullptr);
  x->NameInTitle = 1;
  QoTList* objs = Objects({kSat1, kSat2, kSat3});
  QoErr err = 0;
  QoRptExpandSections(s, objs, err);
  // This method widens the line within the one section instead of copying the section, so sec and
  // l still point at what was expanded and can be read directly below.
  ASSERT_EQ(s->Sections->count, 1);
  EXPECT_EQ(Titles(l), (std::vector<std::string>{"Time@Sat1", "Sat1 - s@Sat1", "Sat2 - s@Sat2",
                                                 "Sat3 - s@Sat3"}));
  ASSERT_EQ(sec->Intervals->count, 1);
  auto* iv = static_cast<QoTUtInterval*>(sec->Intervals->entries[0]);
  EXPECT_EQ(iv->start, 2);
  EXPECT_EQ(iv->stop, 8);
  ASSERT_NE(sec->Granularity, nullptr);
  EXPECT_EQ(*sec->Granularity, 0.5);
  QoUtListDeleteShallow(objs, err);
  // One object: no copies and no prefixes, but the object is placed.
  QoTRptStyle* one = NewStyle();
  QoTRptSection* s1 = AddSection(one, "S", QO_RP_TIME_SAMPLED);
  s1->NameInTitle = 1;
  s1->Title = Text("T");
  QoTRptLine* l1 = AddLine(s1);
  QoTRptElement* y = AddElement(l1, {"Sine", "s", "s"}, nullptr);
  y->NameInTitle = 1;
  QoTList* single = Objects({kSat2});
  QoRptExpandSections(one, single, err);
  EXPECT_STREQ(s1->Title, "T");
  EXPECT_EQ(Titles(l1), (std::vector<std::string>{"s@Sat2"}));
  QoUtListDeleteShallow(single, err);
}

TEST_F(Expand, ServiceInstancesRepeatElementsAtTheEndOfTheLine) {
  QoTRptStyle* s = NewStyle();
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true}, nullptr);
  AddElement(l, {"Sine", "s", "s"}, nullptr);
  AddElement(l, {"Sine", "c", "c"}, nullptr);
  QoTRptElement* fx = AddElement(l, {"Half", "h", "h"}, nullptr);
  fx->Type = Text("Fixed");
  AddElement(l, {"Half", "Time", "t2"}, nullptr)->Type = Text("Fixed");
  QoErr e = 0;
  s->ServiceRequests = QoUtListCreate(QoRpSvcRequestFree, QoRpSvcRequestCompare, QO_LIST_APPEND, e);
  // Adds a request that the style's list owns. Its element list starts empty, so instances speaks
  // for the service as a whole; the record is returned so that a caller can name single elements
  // instead.
  auto add = [&](const char* service, int32_t instances) {
    auto* r = QoMMemNew<QoTRpSvcRequest>(e);
    r->service = Text(service);
    r->instances = instances;
    r->elements = QoUtListCreate(QoRpSvcElemFree, QoRpSvcElemCompare, QO_LIST_APPEND, e);
    QoUtListAddEntry(r, s->ServiceRequests, e);
    return r;
  };
  add("Sine", 2);
  // No repeats for Half as a whole, only one for the element h of group Fixed. The t2 column has
  // the same service and group but is not named, so it must stay single.
  QoTRpSvcRequest* half = add("Half", 0);
  auto* rec = QoMMemNew<QoTRpSvcElem>(e);
  rec->group = "Fixed";
  rec->element = "h";
  rec->count = 1;
  QoUtListAddEntry(rec, half->elements, e);
  QoRptLinkServiceData(s, e);
  std::vector<std::string> titles;
  for (int32_t k = 0; k < l->Elements->count; ++k) {
    auto* el = static_cast<QoTRptElement*>(l->Elements->entries[k]);
    titles.push_back(el->Title);
    // Copies keep Instance 0 just as the originals do, so at this stage repeats can be told apart
    // only by their position.
    EXPECT_EQ(el->Instance, 0);
  }
  // The numbers are repeats beyond the original, added in rounds behind the whole line: five
  // original columns, then s, c and h, then s and c, for which a second repeat was asked. That
  // makes 5 + 3 + 2 = 10, with Time and t2 appearing once.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Time", "s", "c", "h", "t2", "s", "c", "h", "s", "c"}));
  EXPECT_EQ(QoRptCountElements(s, e), 10);
  EXPECT_EQ(QoRptCountElements(nullptr, e), 0);
}

TEST_F(Expand, TheIndependentVariableTakesTheServiceOfItsColumns) {
  struct Case {
    uint32_t mask;
    const char* indepService;
    const char* indepType;
    const char* depService;
    const char* depType;
    const char* wantService;
    const char* wantType;
  };
  // In a sampled section the independent variable ends with both the service and the type of its
  // dependent column, even if only one of them differed: Half/Fixed beside Sine/Fixed becomes
  // Sine/Fixed. The last row has the same kind of mismatch in a time-independent section and must
  // keep Half/J2000.
  const Case cases[] = {
      {QO_RP_TIME_SAMPLED, "Sine", "J2000", "Sine", "J2000", "Sine", "J2000"},      // both match
      {QO_RP_TIME_SAMPLED, "Sine", "J2000", "Sine", "Fixed", "Sine", "Fixed"},      // service only
      {QO_RP_TIME_SAMPLED, "Half", "Fixed", "Sine", "Fixed", "Sine", "Fixed"},      // type only
      {QO_RP_TIME_SAMPLED, "Half", "J2000", "Sine", "Fixed", "Sine", "Fixed"},      // neither
      {QO_RP_TIME_INDEPENDENT, "Half", "J2000", "Sine", "Fixed", "Half", "J2000"},  // not sampled
  };
  for (const Case& c : cases) {
    QoTRptStyle* s = NewStyle();
    QoTRptSection* sec = AddSection(s, "S", c.mask);
    QoTRptLine* l = AddLine(sec);
    QoTRptElement* t = AddElement(l, {c.indepService, "Time", "Time", 0, "%.1f", 0, true});
    t->Type = Text(c.indepType);
    AddElement(l, {c.depService, "x", "x"})->Type = Text(c.depType);
    QoErr e = 0;
    QoRptAlignIndepVarService(sec, e);
    EXPECT_STREQ(t->Service, c.wantService) << c.indepService << c.depService;
    EXPECT_STREQ(t->Type, c.wantType) << c.indepType << c.depType;
  }
}

}  // namespace
