// The chain's link reports: the strands' accesses through the access providers, the range
// across each link once, and the objects the first member reaches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvRpt.h"
#include "reports/QoRpData.h"
#include "support/PyxTestStyle.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;

// Every test here passes null as the base's middle argument, so a request is described by its
// periods and its column names alone.
struct ReqChRptLink : chtest::Request {
  ReqChRptLink(const Ivs& periods, const std::vector<const char*>& names)
      : Request(periods, nullptr, names) {}
};

// Walks the record's extra list and returns the first row whose name matches exactly. It returns
// null when the record has no rows or none has that name, so callers that dereference the result
// directly must have asked for that column.
const QoTRpDataRow* Row(const QoTUtInterval* rec, const char* name) {
  auto* rows = static_cast<const QoTList*>(rec->extra);
  for (int32_t i = 0; rows && i < rows->count; ++i)
    if (std::string(static_cast<const QoTRpDataRow*>(rows->entries[i])->name) == name)
      return static_cast<const QoTRpDataRow*>(rows->entries[i]);
  return nullptr;
}

class ChainLinkReports : public chtest::World {
 protected:
  // The base set-up has to run first, because Objects() puts the reference facilities and
  // satellites into the world it prepares.
  void SetUp() override {
    World::SetUp();
    Objects();
  }
  // Reads the text only from an answer with head 2, where the first entry is a C string. A null
  // answer or another head gives the fixed text, so it can be streamed into a failing assertion.
  static std::string MessageOf(const QoTRpDataResult* a) {
    return a && a->head == 2 ? static_cast<const char*>(a->list->entries[0]) : "(no message)";
  }
};

TEST_F(ChainLinkReports, AccessDataLendsTheRequestAndGetsItBack) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  // A request left all zero asks for no columns or periods; what comes back is the list of
  // elements on offer, read below as QoTRpDataElem. The chain must offer the same names in the
  // same order as the access provider.
  QoTRpDataRequest describe{};
  QoErr e = 0;
  auto* mine = Ask("Chain/fs", "ChainAccessData", &describe);
  auto* theirs = reinterpret_cast<QoTRpDataResult*>(
      QoIvInviewData(nullptr, 0, reinterpret_cast<QoWord>(&describe), e));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  ASSERT_EQ(mine->list->count, theirs->list->count);
  for (int32_t i = 0; i < mine->list->count; ++i)
    EXPECT_STREQ(static_cast<QoTRpDataElem*>(mine->list->entries[i])->name,
                 static_cast<QoTRpDataElem*>(theirs->list->entries[i])->name);
  QoRpDataAnswerFree(mine, 1, e);
  QoRpDataAnswerFree(theirs, 1, e);
  // the strand's whole access, also outside the period asked
  ReqChRptLink r({{0, 10}}, {"Start Time", "Stop Time"});
  // The list pointer itself is kept, so the checks after each call demand the very same list back
  // in the request and not an equal copy.
  QoTList* asked = r.rq.intervals;
  QoTRpDataResult* a = Ask("Chain/fs", "ChainAccessData", &r.rq);
  EXPECT_EQ(r.rq.intervals, asked);
  EXPECT_EQ(r.rq.second.kind, QO_RP_SECOND_NONE);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  ASSERT_GE(a->list->count, 1);
  // Start times are summed over all records because accesses may be spread over several. The
  // period asked is only 0 to 10, yet the total must equal the number of reference accesses of the
  // whole link; clipping to the period would lower it.
  int32_t rows = 0;
  for (int32_t i = 0; i < a->list->count; ++i)
    rows += Row(static_cast<const QoTUtInterval*>(a->list->entries[i]), "Start Time")->count;
  EXPECT_EQ(rows, static_cast<int32_t>(chtest::Ref().links.at({"Fac1", "Sat1"}).size()));
  Free(a);
  a = Ask("Chain/fs", "ChainAERData", &r.rq);
  ASSERT_NE(a, nullptr);
  // The head tells how to read the entries: 0 holds interval records directly, 1 holds named sets
  // with records of their own, and 2 holds a message.
  ASSERT_EQ(a->head, 1);
  EXPECT_STREQ(static_cast<QoTRpDataSet*>(a->list->entries[0])->name, "Fac1 to Sat1");
  EXPECT_EQ(r.rq.intervals, asked);
  Free(a);
  // With a third member the strands have three objects, so both services answer with a message
  // instead of data.
  Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  for (const char* s : {"ChainAERData", "BaseObjectData"}) {
    a = Ask("Chain/fsf", s, &r.rq);
    EXPECT_EQ(MessageOf(a), "There are no 2 object strands in this chain") << s;
    Free(a);
  }
}

TEST_F(ChainLinkReports, RangeOfEachLinkOnce) {
  // The constellation gives the chain two strands, Fac1-Sat1-Fac2 and Fac1-Sat1-Sat2. Both contain
  // the link from Fac1 to Sat1, which must still come out as one set.
  Make("Constellation", "ends", {"Facility/Fac2", "Satellite/Sat2"});
  Make("Chain", "c", {"Facility/Fac1", "Satellite/Sat1", "Constellation/ends"});
  ReqChRptLink r({{0, 86400}}, {"Time", "Strand Name", "Range"});
  QoTRpDataResult* a = Ask("Chain/c", "ChainRangeData", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 1);
  const std::vector<std::string> names = chtest::SetNames(a);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Fac1 to Sat1"), 1)
      << ::testing::PrintToString(names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Sat1 to Fac2"), 1);
  auto* first = static_cast<QoTRpDataSet*>(a->list->entries[0]);
  const QoTRpDataRow* range =
      Row(static_cast<const QoTUtInterval*>(first->list->entries[0]), "Range");
  ASSERT_NE(range, nullptr);
  ASSERT_GT(range->count, 0);
  // Only a lower bound, enough to catch a zero or unfilled value.
  EXPECT_GT(static_cast<const double*>(range->values)[0], 3e5);
  Free(a);
}

TEST_F(ChainLinkReports, BaseObjectsInAccessAtEachTime) {
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat4"});
  Make("Chain", "b", {"Facility/Fac1", "Constellation/con"});
  ReqChRptLink r({{0, 86400}}, {"Time", "Number Of Accesses", "Access Objects"});
  QoTRpDataResult* a = Ask("Chain/b", "BaseObjectData", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  auto* rec = static_cast<const QoTUtInterval*>(a->list->entries[0]);
  const QoTRpDataRow* t = Row(rec, "Time");
  const QoTRpDataRow* n = Row(rec, "Number Of Accesses");
  const QoTRpDataRow* o = Row(rec, "Access Objects");
  // One sample a minute with both ends included: 86400 / 60 + 1 = 1441.
  ASSERT_EQ(t->count, 1441);
  int32_t busy = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    const double at = static_cast<const double*>(t->values)[i];
    std::string want;
    int32_t count = 0;
    // The names are tried in the constellation's member order, since the expected text depends on
    // it. With Sat2 and Sat4 in view, the count is 2 and the text "Sat2 : Sat4". Both ends of an
    // interval count as in access.
    for (const char* s : {"Sat2", "Sat3", "Sat4"})
      for (const auto& iv : chtest::Ref().links.at({"Fac1", s}))
        if (iv.start <= at && at <= iv.stop) {
          want += (want.empty() ? "" : " : ") + std::string(s);
          ++count;
        }
    EXPECT_EQ(static_cast<const int32_t*>(n->values)[i], count) << at;
    EXPECT_EQ(std::string(static_cast<char* const*>(o->values)[i]),
              want.empty() ? "No Accessible Objects" : want)
        << at;
    busy += count > 1 ? 1 : 0;
  }
  // At least one sample must have several satellites in view, otherwise the joining of names would
  // go untested.
  EXPECT_GT(busy, 0);
  Free(a);
}

// The shipped "Access AER Data" style of a chain, read as it ships: each link's azimuth,
// elevation and range are of the link's second object seen from its first, the same values
// as the first object's own access to the second gives (whose direction the access reference
// pins): from the facility the satellite stands above the facility's elevation mask.
TEST_F(ChainLinkReports, TheShippedAerStyleGivesEachLinksSecondObjectSeenFromItsFirst) {
  const pyxtest::StyleElements style = pyxtest::ReadStyleElements(
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Chain/Access_AER_Data.rst");
  ASSERT_TRUE(style.read);
  const std::vector<std::string>& services = style.services;
  const std::vector<std::string>& elements = style.elements;
  ASSERT_EQ(elements, (std::vector<std::string>{"Time", "Azimuth", "Elevation", "Range"}));
  // All columns share one service, so the single request to services[0] below covers the whole
  // style.
  for (const std::string& sv : services) EXPECT_EQ(sv, "ChainAERData");
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  // These pointers refer to the strings inside style, which must outlive both requests.
  std::vector<const char*> names;
  for (const std::string& n : elements) names.push_back(n.c_str());
  ReqChRptLink r({{0, 86400}}, names);
  QoTRpDataResult* chain = Ask("Chain/fs", services[0].c_str(), &r.rq);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->head, 1) << MessageOf(chain);
  ASSERT_EQ(chain->list->count, 1);
  auto* set = static_cast<QoTRpDataSet*>(chain->list->entries[0]);
  EXPECT_STREQ(set->name, "Fac1 to Sat1");

  // the facility's own access to the satellite, through the access's AER provider
  const std::string target = P("Satellite/Sat1");
  QoTIvAccessRequest req{target.c_str(), 1, 1, 0, nullptr};
  QoErr e = 0;
  char* path = reinterpret_cast<char*>(
      ExecFirst(P("Facility/Fac1").c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
  ASSERT_NE(path, nullptr);
  // The path is copied before the returned buffer is freed, as it is needed for the next call.
  const std::string access = path;
  QoMMemFree(path, e);
  // The same period and columns as the chain's request, so that the sample times can coincide.
  ReqChRptLink ar({{0, 86400}}, names);
  QoTRpDataResult* own = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(access.c_str(), QO_LOCAL, "InviewAER", reinterpret_cast<QoWord>(&ar.rq), e));
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->head, 0) << MessageOf(own);
  // Keyed by the exact sample time. The lookup below has no tolerance, so both providers must
  // produce identical doubles.
  std::map<double, std::array<double, 3>> seen;
  for (int32_t i = 0; i < own->list->count; ++i) {
    auto* piece = static_cast<const QoTUtInterval*>(own->list->entries[i]);
    const QoTRpDataRow* t = Row(piece, "Time");
    for (int32_t k = 0; k < t->count; ++k)
      seen[static_cast<const double*>(t->values)[k]] = {
          static_cast<const double*>(Row(piece, "Azimuth")->values)[k],
          static_cast<const double*>(Row(piece, "Elevation")->values)[k],
          static_cast<const double*>(Row(piece, "Range")->values)[k]};
  }
  ASSERT_GT(seen.size(), 10u);
  size_t rows = 0, matched = 0;
  for (int32_t i = 0; i < set->list->count; ++i) {
    auto* piece = static_cast<const QoTUtInterval*>(set->list->entries[i]);
    const QoTRpDataRow* t = Row(piece, "Time");
    ASSERT_NE(t, nullptr);
    for (int32_t k = 0; k < t->count; ++k, ++rows) {
      const double at = static_cast<const double*>(t->values)[k];
      const double az = static_cast<const double*>(Row(piece, "Azimuth")->values)[k];
      const double el = static_cast<const double*>(Row(piece, "Elevation")->values)[k];
      const double rg = static_cast<const double*>(Row(piece, "Range")->values)[k];
      // Elevations are in radians, so the mask in degrees is converted; the small slack allows for
      // rounding at the ends of an access.
      EXPECT_GE(el, chtest::Ref().minEl * chtest::kDeg - 1e-6) << at;
      const auto it = seen.find(at);
      if (it == seen.end()) continue;
      ++matched;
      // The difference is wrapped to the nearest turn: azimuths of 0 and 2 pi - 1e-10 differ by
      // 1e-10 here, not by almost a full circle.
      EXPECT_NEAR(std::remainder(az - it->second[0], 2 * M_PI), 0.0, 1e-9) << at;
      EXPECT_NEAR(el, it->second[1], 1e-9) << at;
      EXPECT_NEAR(rg, it->second[2], 1e-6) << at;
    }
  }
  EXPECT_GT(rows, 10u);
  // Samples without a partner are skipped in the loop, so this equality is what makes them fail.
  // The minimum of rows before it keeps an empty answer from passing.
  EXPECT_EQ(matched, rows);
  Free(chain);
  Free(own);
}

}  // namespace
