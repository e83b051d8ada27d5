// The chain's interval access reports: their descriptions as the providers' tables give them,
// and their rows over the reference chains of tools/make_chain_reference.py cut to two
// request periods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../objects/PctRecorder.h"
#include "ChainWorld.h"
#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;

// Checks a chain's four interval reports, first as element descriptions and then as rows of real
// requests. Ask runs one service on a chain, and the tests read the result in place before handing
// it to Free. The result's head says what its list holds: 0 for plain entries, 1 for named sets, 2
// for a message. Times and access counts are compared with chtest::Ref(), so the requested periods
// are built from the same reference intervals.
struct ElemRow {
  const char* name;
  // Set to 1 for "Access Number" alone; the other elements have 0.
  int32_t independent;
  const char* title;
  int32_t dataType, unitType;
  // Compared with the element's statistics field. Only the Duration rows have it nonzero: 15 in
  // the time-ordered table and 223 in the other two.
  uint32_t mask;
  // Compared with the element's field called last. Each Start Time has 48, each Stop Time 80 and
  // every other row 16.
  int32_t flags;
};

// As the providers' tables give them.
const std::vector<ElemRow> kAccess = {{"Strand Name", 0, "Strand Name", 2, 6, 0, 16},
                                      {"Start Time", 0, "Start Time", 0, 2, 0, 48},
                                      {"Stop Time", 0, "Stop Time", 0, 2, 0, 80},
                                      {"Duration", 0, "Duration", 0, 1, 223, 16}};
// Name and title differ for "Access Number", titled "Access", so a provider that fills both from
// one string fails here.
const std::vector<ElemRow> kComplete = {{"Access Number", 1, "Access", 1, 6, 0, 16},
                                        {"Start Time", 0, "Start Time", 0, 2, 0, 48},
                                        {"Stop Time", 0, "Stop Time", 0, 2, 0, 80},
                                        {"Duration", 0, "Duration", 0, 1, 223, 16}};
// The rows stand in the order the provider must give them, since the test compares by index.
const std::vector<ElemRow> kTimeOrd = {{"Access Number", 1, "Access", 1, 6, 0, 16},
                                       {"Strand Name", 0, "Strand Name", 2, 6, 0, 16},
                                       {"Start Time", 0, "Start Time", 0, 2, 0, 48},
                                       {"Start Azimuth", 0, "Start Azimuth", 0, 3, 0, 16},
                                       {"Start Elevation", 0, "Start Elevation", 0, 3, 0, 16},
                                       {"Start Range", 0, "Start Range", 0, 0, 0, 16},
                                       {"Stop Time", 0, "Stop Time", 0, 2, 0, 80},
                                       {"Stop Azimuth", 0, "Stop Azimuth", 0, 3, 0, 16},
                                       {"Stop Elevation", 0, "Stop Elevation", 0, 3, 0, 16},
                                       {"Stop Range", 0, "Stop Range", 0, 0, 0, 16},
                                       {"Duration", 0, "Duration", 0, 1, 15, 16}};

// Passes null as the base's middle argument, so a test names only its periods and elements.
struct Request : chtest::Request {
  Request(const Ivs& periods, const std::vector<const char*>& names)
      : chtest::Request(periods, nullptr, names) {}
};

// Finds a column of one interval record by element name. It returns a pointer into the record, not
// a copy, or null when the record has no rows or lacks that name, so ask for names that the
// request listed.
const QoTRpDataRow* RowChRpt(const QoTUtInterval* record, const char* name) {
  auto* rows = static_cast<const QoTList*>(record->extra);
  // A null extra list ends the loop before its first pass.
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
    if (std::string(r->name) == name) return r;
  }
  return nullptr;
}

// Reads the integers attached to a row. They are stored in the pointer slots themselves, so an
// entry is converted and never dereferenced: a null slot means the number 0, and only count tells
// {0} from an empty list.
std::vector<int> Flags(const QoTRpDataRow* r) {
  std::vector<int> out;
  for (int32_t i = 0; r && r->extra && i < r->extra->count; ++i)
    out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(r->extra->entries[i])));
  return out;
}

class ChainReports : public chtest::World {
 protected:
  // Chain/fsf names its members by path, so the world and the objects are made before it.
  void SetUp() override {
    World::SetUp();
    Objects();
    Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  }
  // Gives a fixed text for a null result, another head or a list without exactly one entry, so a
  // comparison fails readably instead of crashing.
  static std::string MessageOf(const QoTRpDataResult* a) {
    if (!a || a->head != 2 || a->list->count != 1) return "(no message)";
    return static_cast<const char*>(a->list->entries[0]);
  }
};

TEST_F(ChainReports, DescriptionsAsTheTablesGiveThem) {
  const struct {
    const char* service;
    const std::vector<ElemRow>* rows;
  } kCases[] = {{"ObjectAcc", &kAccess},
                {"StrandAcc", &kAccess},
                {"CompleteAcc", &kComplete},
                {"TimeOrdAcc", &kTimeOrd}};
  // All zero: a description needs neither periods nor element names.
  QoTRpDataRequest rq{};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.service);
    QoTRpDataResult* a = Ask("Chain/fsf", c.service, &rq);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->head, 0);  // no groups
    // Fatal on a mismatch, because the loop below indexes both lists by the table's size.
    ASSERT_EQ(a->list->count, static_cast<int32_t>(c.rows->size()));
    for (size_t i = 0; i < c.rows->size(); ++i) {
      auto* el = static_cast<const QoTRpDataElem*>(a->list->entries[i]);
      const ElemRow& w = (*c.rows)[i];
      EXPECT_STREQ(el->name, w.name);
      EXPECT_EQ(el->independent, w.independent) << w.name;
      EXPECT_STREQ(el->title, w.title);
      EXPECT_EQ(el->dataType, w.dataType) << w.name;
      EXPECT_EQ(el->unitType, w.unitType) << w.name;
      EXPECT_EQ(el->statistics, w.mask) << w.name;
      EXPECT_EQ(el->last, w.flags) << w.name;
    }
    // Descriptions are freed with 1 as the second argument, while the row results below use its
    // default.
    Free(a, 1);
  }
  EXPECT_EQ(Ch("Chain/fsf")->computed, 0);  // a description computes nothing
}

TEST_F(ChainReports, CompleteAndStrandRowsCutToTheRequest) {
  const Ivs& ref = chtest::Ref().chains.at("FacSatFac").complete;
  // The second period reaches ref[2], so three reference accesses are needed.
  ASSERT_GE(ref.size(), 3u);
  // the first period ends inside the first access; the second holds the next two whole
  const Ivs periods = {{ref[0].start - 100, ref[0].start + 50},
                       {ref[1].start - 10, ref[2].stop + 10}};
  Request r(periods, {"Access Number", "Start Time", "Stop Time", "Duration"});
  QoTRpDataResult* a = Ask("Chain/fsf", "CompleteAcc", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  // One record for each requested period.
  ASSERT_EQ(a->list->count, 2);
  auto* first = static_cast<const QoTUtInterval*>(a->list->entries[0]);
  auto* second = static_cast<const QoTUtInterval*>(a->list->entries[1]);
  // The record keeps the period's own start, 100 before the access begins, and is not shrunk to
  // the access.
  EXPECT_EQ(first->start, periods[0].start);
  const QoTRpDataRow* n1 = RowChRpt(first, "Access Number");
  const QoTRpDataRow* n2 = RowChRpt(second, "Access Number");
  ASSERT_EQ(n1->count, 1);
  ASSERT_EQ(n2->count, 2);
  EXPECT_EQ(static_cast<const int32_t*>(n2->values)[0], 1);  // numbering restarts
  EXPECT_EQ(static_cast<const int32_t*>(n2->values)[1], 2);
  const auto* start1 = static_cast<const double*>(RowChRpt(first, "Start Time")->values);
  const auto* stop1 = static_cast<const double*>(RowChRpt(first, "Stop Time")->values);
  // A computed crossing, so it gets a tolerance; the stop below is the period's own end and must
  // match exactly.
  EXPECT_NEAR(start1[0], ref[0].start, 1e-3);
  EXPECT_EQ(stop1[0], periods[0].stop);
  // The only access of this record is cut and its Duration row carries one entry, 0. The second
  // record holds whole accesses and carries none.
  EXPECT_EQ(Flags(RowChRpt(first, "Duration")), std::vector<int>{0});
  EXPECT_TRUE(Flags(RowChRpt(second, "Duration")).empty());
  const auto* dur2 = static_cast<const double*>(RowChRpt(second, "Duration")->values);
  // Twice the tolerance of one time, since a duration is the difference of two.
  EXPECT_NEAR(dur2[1], ref[2].stop - ref[2].start, 2e-3);
  Free(a);

  // strands in one list when the style names "Strand Name"
  Request s(periods, {"Strand Name", "Start Time", "Duration"});
  a = Ask("Chain/fsf", "StrandAcc", &s.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  ASSERT_EQ(a->list->count, 2);
  const QoTRpDataRow* names =
      RowChRpt(static_cast<const QoTUtInterval*>(a->list->entries[1]), "Strand Name");
  // The chain has a single strand, so its name is repeated for each of the two accesses.
  ASSERT_EQ(names->count, 2);
  // StrandAcc drops the class names here; TimeOrdAcc keeps them, as a later test shows.
  EXPECT_STREQ(static_cast<char* const*>(names->values)[0], "Fac1 to Sat1 to Fac2");
  Free(a);
}

TEST_F(ChainReports, ObjectTablesByDisplayName) {
  Make("Chain", "cam", {"Facility/Fac1", "Satellite/Sat1", "Satellite/Sat1/Sensor/Cam"});
  Request r({{0, 86400}}, {"Start Time", "Stop Time"});
  QoTRpDataResult* a = Ask("Chain/cam", "ObjectAcc", &r.rq);
  ASSERT_NE(a, nullptr);
  // Sets this time, one for each member of the chain.
  ASSERT_EQ(a->head, 1);
  const std::vector<std::string> titles = chtest::SetNames(a);
  EXPECT_EQ(titles, (std::vector<std::string>{"Fac1", "Sat1", "Sat1/Cam"}));
  // The third set is the sensor's, titled with its parent satellite.
  auto* set = static_cast<QoTRpDataSet*>(a->list->entries[2]);
  ASSERT_EQ(set->list->count, 1);
  const QoTRpDataRow* start =
      RowChRpt(static_cast<const QoTUtInterval*>(set->list->entries[0]), "Start Time");
  EXPECT_EQ(start->count,
            static_cast<int32_t>(chtest::Ref().chains.at("Platform").complete.size()));
  Free(a);
  EXPECT_EQ(
      QoChStrandDisplayName(P("Chain/cam").c_str(), "Facility/Fac1 to Satellite/Sat1/Sensor/Cam"),
      "Fac1 to Sat1/Cam");
}

TEST_F(ChainReports, TimeOrderedAccessWithTheEndsSeenFromEachOther) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  Request r({{0, 86400}}, {"Access Number", "Strand Name", "Start Elevation", "Stop Elevation",
                           "Start Range", "Duration"});
  QoTRpDataResult* a = Ask("Chain/fs", "TimeOrdAcc", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  auto* rec = static_cast<const QoTUtInterval*>(a->list->entries[0]);
  const QoTRpDataRow* el = RowChRpt(rec, "Start Elevation");
  const QoTRpDataRow* el2 = RowChRpt(rec, "Stop Elevation");
  // Without a row the loop would pass without checking anything.
  ASSERT_GT(el->count, 0);
  for (int32_t i = 0; i < el->count; ++i) {
    // an access starts and ends where the satellite rises through and sets below 10 deg
    EXPECT_NEAR(static_cast<const double*>(el->values)[i], 10 * chtest::kDeg, 2e-4) << i;
    EXPECT_NEAR(static_cast<const double*>(el2->values)[i], 10 * chtest::kDeg, 2e-4) << i;
    EXPECT_GT(static_cast<const double*>(RowChRpt(rec, "Start Range")->values)[i], 1e5);
  }
  EXPECT_STREQ(static_cast<char* const*>(RowChRpt(rec, "Strand Name")->values)[0],
               "Facility/Fac1 to Satellite/Sat1");
  Free(a);
  // three members: the angles and ranges are zero
  a = Ask("Chain/fsf", "TimeOrdAcc", &r.rq);
  ASSERT_NE(a, nullptr);
  rec = static_cast<const QoTUtInterval*>(a->list->entries[0]);
  el = RowChRpt(rec, "Start Elevation");
  ASSERT_GT(el->count, 0);
  for (int32_t i = 0; i < el->count; ++i) EXPECT_EQ(static_cast<const double*>(el->values)[i], 0.0);
  Free(a);
}

TEST_F(ChainReports, NoAccessFoundAfterACancelOrOutsideEveryAccess) {
  Request r({{0, 86400}}, {"Start Time"});
  // Must come before Ask, so that the computation is the one cancelled.
  pcttest::Install(1);
  QoTRpDataResult* a = Ask("Chain/fsf", "CompleteAcc", &r.rq);
  EXPECT_EQ(MessageOf(a), "No Access Found");
  // The message is the same for both causes; this shows that a cancelled run is not kept as
  // computed.
  EXPECT_EQ(Ch("Chain/fsf")->computed, 0);
  Free(a);
  // Without this reset the requests below could report no access because of the cancel and not
  // because of their period.
  QoUtPctCmpltResetForTest();
  Request none({{0, 10}}, {"Start Time"});
  for (const char* s : {"CompleteAcc", "StrandAcc", "ObjectAcc", "TimeOrdAcc"}) {
    a = Ask("Chain/fsf", s, &none.rq);
    EXPECT_EQ(MessageOf(a), "No Access Found") << s;
    Free(a);
  }
}

}  // namespace
