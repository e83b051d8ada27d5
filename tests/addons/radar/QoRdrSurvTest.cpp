// Surveillance: the satellite's ranking of three facility radars against
// tools/make_radar_surveillance_reference.py (skyfield, numpy), which objects may be ranked,
// the extension's block, and listed objects that are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "RadarWorld.h"
#include "addons/radar/QoRdrSurv.h"
#include "support/PyxTestTree.h"

namespace rdrworld {
namespace {

// One T line of the reference. The arrays are indexed in the order of the RADAR lines, so index i
// here and radars[i] mean the same radar. Where seen[i] is false, snr[i] and dwell[i] are only the
// zeros of the initialiser and must not be compared. A non-zero flag takes the whole time out of
// the comparison.
struct RefTime {
  double t;
  int flag;
  double snr[3], dwell[3];
  bool seen[3];
};
struct RefRadar {
  std::string name;
  double lat, lon, alt, power;
};

// Dispatches on the first word of each line, so lines starting with anything but RADAR or T are
// passed over. A file that cannot be opened gives two empty vectors and no error, which is why the
// caller has to assert both sizes before using them.
void ReadRef(std::vector<RefRadar>& radars, std::vector<RefTime>& times) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/radar/radar_surveillance_reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string k;
    s >> k;
    if (k == "RADAR") {
      RefRadar r;
      s >> r.name >> r.lat >> r.lon >> r.alt >> r.power;
      radars.push_back(r);
    } else if (k == "T") {
      RefTime t{};
      s >> t.t >> t.flag;
      // The six words are the three SNRs followed by the three dwell times, so radar i owns w[i]
      // and w[3 + i]. They are read as text first because NA would put a numeric read into a
      // failed state.
      std::string w[6];
      for (std::string& x : w) s >> x;
      for (int i = 0; i < 3; ++i) {
        // The SNR word alone decides visibility. The dwell word of a visible radar must therefore
        // be a number too, since std::stod throws on NA.
        t.seen[i] = w[i] != "NA";
        if (t.seen[i]) t.snr[i] = std::stod(w[i]), t.dwell[i] = std::stod(w[3 + i]);
      }
      times.push_back(t);
    }
  }
}

class RadarSurveillance : public World {
 protected:
  // The tests write useAll and objects straight into this record, and a later Ranking then answers
  // by them.
  QoTRdrSurvExt* Ext(const std::string& path) {
    return reinterpret_cast<QoTRdrSurvExt*>(pyxtest::ExtData(path, "Surveillance"));
  }
  // The ranking rows of the object's "Radar Surveillance" over the day: time -> objects with
  // values.
  std::map<double, std::vector<std::pair<std::string, double>>> Ranking(const std::string& path,
                                                                        double stop = 86400,
                                                                        double step = 60) {
    // One period and one step give the sampling: the defaults ask for 0 to 86400 s every 60 s.
    Request r({{0, stop}}, {"Time", "Rank", "Object", "Criteria", "Min/Max", "Value"}, step);
    Answer a(path, "RadarSurveillance", r.rq);
    std::map<double, std::vector<std::pair<std::string, double>>> out;
    for (const QoTUtInterval* p : a.Pieces()) {
      const QoTRpDataRow* obj = Answer::Row(p, "Object");
      const QoTRpDataRow* val = Answer::Row(p, "Value");
      const QoTRpDataRow* rank = Answer::Row(p, "Rank");
      EXPECT_TRUE(obj && val && rank);
      // The expectation above reports a missing row but does not stop the test, so this skip is
      // what keeps the null pointers from being read.
      if (!obj || !val || !rank) continue;
      // Each piece has to be a single instant, which is what lets its start serve as the map's
      // key.
      EXPECT_EQ(p->start, p->stop);
      for (int32_t i = 0; i < obj->count; ++i) {
        // Ranks must count up from 1 without gaps or ties, so position k of a stored vector is
        // rank k + 1. The comparisons in the tests rely on that.
        EXPECT_EQ(static_cast<const int32_t*>(rank->values)[i], i + 1);
        out[p->start].push_back(
            {static_cast<char**>(obj->values)[i], static_cast<const double*>(val->values)[i]});
      }
    }
    return out;
  }
};

// Builds the reference's radars in the scenario, then for each criterion sorts the reference
// values itself and expects the report to give the same objects in the same order with nearly the
// same values.
TEST_F(RadarSurveillance, RankingOfThreeRadarsFollowsTheScript) {
  std::vector<RefRadar> radars;
  std::vector<RefTime> times;
  ReadRef(radars, times);
  ASSERT_EQ(radars.size(), 3u);
  // A day sampled each minute with both ends included: 86400 / 60 + 1 = 1441.
  ASSERT_EQ(times.size(), 1441u);
  std::vector<std::string> rel;
  for (const RefRadar& rr : radars) {
    std::string path = radar;
    // r1 already exists from the fixture, at the fixture's own site. Another radar gets a facility
    // of its own, so a name r2 becomes Facility/sr2/Radar/r2.
    if (rr.name != "r1") {
      Site("s" + rr.name, rr.lat, rr.lon, rr.alt);
      path = NewRadar("Facility/s" + rr.name, rr.name);
    }
    char cmd[200];
    std::snprintf(cmd, sizeof cmd, " MONOSTATIC %.3f WAVE 0.1\n", rr.power);
    ASSERT_EQ(Say("SETRDRDEFN " + Rel(path) + cmd), "ACK");
    // the script's radars lose nothing to rain
    ASSERT_EQ(Say("SETRDROPTIONS " + Rel(path) + " RAINMODEL OFF\n"), "ACK");
    // The report names objects relative to the scenario, so the scenario's path and the slash
    // after it are cut off. The entries stay in the order of radars, which makes rel[i] the name
    // for reference index i.
    rel.push_back(path.substr(std::strlen(kSc) + 1));
  }
  QoTRdrSurvExt* x = Ext(sat);
  ASSERT_NE(x, nullptr);
  // With useAll set, no list of objects has to be filled in for the three radars to be found.
  x->useAll = 1;
  for (const char* crit : {"SearchTrack SNR1", "SearchTrack Dwell Time"}) {
    SCOPED_TRACE(crit);
    // This one flag picks the sort direction, the reference column and the tolerance below, so a
    // further criterion in the loop would need its own case.
    const bool snr = std::string(crit) == "SearchTrack SNR1";
    QoErr e = 0;
    QoRdrSurvSetCriterion(x, crit, 0, e);
    ASSERT_NE(x->criterion, nullptr);
    const auto ranking = Ranking(sat);
    int checked = 0;
    for (const RefTime& t : times) {
      std::vector<int> seen;
      for (int i = 0; i < 3; ++i)
        if (t.seen[i]) seen.push_back(i);
      // The key is compared as an exact double, so a reference time has to equal the report's
      // sample time to the last bit. A time that is merely close counts as having no row.
      const auto it = ranking.find(t.t);
      // A flagged time is checked neither for a row nor for the lack of one.
      if (t.flag) continue;
      if (seen.empty()) {
        EXPECT_EQ(it, ranking.end()) << "a row at " << t.t << " without access";
        continue;
      }
      ASSERT_NE(it, ranking.end()) << t.t;
      // Sorts radar indices rather than values, best first: the larger SNR wins, but the shorter
      // dwell time does. With dwell times 0.5, 0.2 and 0.9 the order is 1, 0, 2.
      std::sort(seen.begin(), seen.end(),
                [&](int a, int b) { return snr ? t.snr[a] > t.snr[b] : t.dwell[a] < t.dwell[b]; });
      ASSERT_EQ(it->second.size(), seen.size()) << t.t;
      for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(it->second[k].first, rel[size_t(seen[k])]) << t.t << " rank " << k + 1;
        const double want = snr ? t.snr[seen[k]] : t.dwell[seen[k]];
        // SNR is held to an absolute 0.01, dwell time to a thousandth of its own size, so a dwell
        // time of 2 may be off by 0.002.
        EXPECT_NEAR(it->second[k].second, want, snr ? 0.01 : 1e-3 * want) << t.t;
      }
      ++checked;
    }
    // Guards against passing on nothing: if flags or missing access skipped nearly every time, the
    // loop above would have compared too little.
    EXPECT_GT(checked, 50);
  }
  // a radar whose search/track mode is off is ranked no more
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(radar) + " OFF\n"), "ACK");
  std::set<std::string> ranked;
  for (const auto& [t, rows] : Ranking(sat))
    for (const auto& row : rows) ranked.insert(row.first);
  // Expecting rel[1] and rel[2] holds only while r1 is the first RADAR line of the reference,
  // because r1 is the radar just switched off.
  EXPECT_EQ(ranked, (std::set<std::string>{rel[1], rel[2]}));
  // the describe answer takes the criterion's value column
  Request d({}, {}, 60, 0);
  Answer a(sat, "RadarSurveillance", d.rq);
  EXPECT_EQ(a.Names(),
            (std::vector<std::string>{"Time", "Rank", "Object", "Criteria", "Min/Max", "Value"}));
  EXPECT_EQ(a.Elem("Value")->unitType, 23);
  EXPECT_EQ(a.Elem("Value")->statistics, 7u);
}

TEST_F(RadarSurveillance, WhichObjectsMayBeRanked) {
  // The cases need a radar carried by the satellite and a second facility, f2, that has no radar
  // of its own.
  const std::string srad = NewRadar("Satellite/sat1", "rs");
  const std::string f2 = Site("f2", 40.0, -75.0, 0.0);
  // a is the object doing the ranking and b the candidate; want is 1 when b may be ranked by a
  // under crit.
  struct Case {
    std::string a, b, crit;
    int32_t want;
  };
  // a satellite radar ranks SAR targets off its own branch; a facility's radar never its facility
  const std::vector<Case> cases = {
      {srad, fac, "SAR SNR", 1},           {srad, sat, "SAR SNR", 0},
      {srad, sat, "SearchTrack SNR1", 0},  {radar, fac, "SAR SNR", 0},
      {radar, f2, "SAR SNR", 1},           {radar, sat, "SAR SNR", 0},
      {radar, sat, "SearchTrack SNR1", 1}, {sat, radar, "SearchTrack SNR1", 1},
      {sat, radar, "SAR SNR", 0},          {fac, radar, "SearchTrack SNR1", 0},
      {sat, fac, "SearchTrack SNR1", 0},   {radar, srad, "SearchTrack SNR1", 0},
      {f2, radar, "Closing Velocity", 1},  {f2, radar, "No Such Criterion", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(QoRdrSurvValidPair(c.a.c_str(), c.b.c_str(), c.crit.c_str()), c.want)
        << c.a << " " << c.b << " " << c.crit;
  // with search/track off a radar is no candidate of a search/track criterion
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(radar) + " OFF\n"), "ACK");
  EXPECT_EQ(QoRdrSurvValidPair(sat.c_str(), radar.c_str(), "SearchTrack SNR1"), 0);
  ASSERT_EQ(Say("SETRDRSAR " + Rel(radar) + " ON\n"), "ACK");
  // The same pair was refused for SAR SNR in the table above, so it is the SAR mode just switched
  // on that admits the radar.
  EXPECT_EQ(QoRdrSurvValidPair(sat.c_str(), radar.c_str(), "SAR SNR"), 1);
  // a satellite radar ranking all by a SAR criterion finds the facilities (the only SAR
  // targets here) and never its own satellite
  ASSERT_EQ(Say("SETRDRSAR " + Rel(srad) + " FIXEDAZIRES 10\n"), "ACK");
  QoTRdrSurvExt* own = Ext(srad);
  ASSERT_NE(own, nullptr);
  own->useAll = 1;
  QoErr se = 0;
  QoRdrSurvSetCriterion(own, "SAR SNR", 0, se);
  std::set<std::string> ranked;
  for (const auto& [t, rows] : Ranking(srad, 86400, 120))
    for (const auto& row : rows) ranked.insert(row.first);
  EXPECT_FALSE(ranked.empty());
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  for (const std::string& n : ranked) EXPECT_EQ(n.rfind("Facility/", 0), 0u) << n;
  // the tree's question: a new answer the caller frees
  struct {
    // The message carries only the address of this struct, so the two pointers must stay in this
    // order for the handler that reads them.
    const char* editing;
    const char* criterion;
  } ask{srad.c_str(), "SAR SNR"};
  QoErr e = 0;
  auto* got = reinterpret_cast<int32_t*>(
      ExecFirst(fac.c_str(), QO_LOCAL, "SurvTreeValidObj", reinterpret_cast<QoWord>(&ask), e));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, 1);
  QoMMemFree(got, e);
  // The facility f is a textual prefix of f2, so a plain prefix comparison would pass the first
  // check and fail the second. The match has to end at a whole path component.
  EXPECT_EQ(QoRdrSurvSameBranch("/A/Scenario/s/Facility/f", "/A/Scenario/s/Facility/f/Radar/r"), 1);
  EXPECT_EQ(QoRdrSurvSameBranch("/A/Scenario/s/Facility/f", "/A/Scenario/s/Facility/f2/Radar/r"),
            0);
  // the 13 criteria in their order, looked up in any case; a second registration changes nothing
  const QoTList* all = QoRdrSurvCriteria();
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->count, 13);
  EXPECT_STREQ(static_cast<const QoTRdrSurvCriterion*>(all->entries[0])->name, "SearchTrack SNR1");
  EXPECT_STREQ(static_cast<const QoTRdrSurvCriterion*>(all->entries[12])->name, "SAR PTCR");
  const QoTRdrSurvCriterion* c = QoRdrSurvFindCriterion("sar time - resolution");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sense, 0);
  EXPECT_EQ(c->unitDim, 27);
  QoRdrSurvRegisterCriterion("SAR SNR", 0, nullptr, nullptr, 0, 0, nullptr, 1, 6, nullptr, nullptr,
                             e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoRdrSurvFindCriterion("SAR SNR")->sense, 1);
  EXPECT_EQ(QoRdrSurvCriteria()->count, 13);
  // A criterion without a name is refused with error 4000.
  QoRdrSurvRegisterCriterion(nullptr, 0, nullptr, nullptr, 0, 0, nullptr, 0, 6, nullptr, nullptr,
                             e);
  EXPECT_EQ(e, 4000u);
}

// Runs the block writer on a temporary file and returns what it wrote, so tests can compare the
// text exactly. Object paths come out relative to root.
std::string Write(const QoTRdrSurvExt& x, const std::string& root) {
  FILE* f = std::tmpfile();
  QoErr e = 0;
  QoRdrSurvWriteBlock(f, &x, 0, root.c_str(), e);
  std::rewind(f);
  std::string s;
  // c is an int because EOF has to stay distinct from every byte value.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}
// Feeds the text to the block reader through a temporary file. The record is returned by value
// with its objects pointer, so a caller whose text lists objects must pass the result to Free.
QoTRdrSurvExt Read(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  // Besides going back to the start, a repositioning call is required between writing and reading
  // the same stream.
  std::rewind(f);
  QoTRdrSurvExt x{};
  // Set beforehand so that a test can see the reader clear it when the block lists objects.
  x.listResolved = 1;
  QoErr e = 0;
  QoRdrSurvReadBlock(f, &x, 0, e);
  std::fclose(f);
  return x;
}
void Free(QoTRdrSurvExt& x) {
  QoErr e = 0;
  if (x.objects) QoUtListDelete(x.objects, e);
  x.objects = nullptr;
}

TEST_F(RadarSurveillance, BlockRoundTripAndListedObjectsThatAreGone) {
  const std::string text =
      "\t\tSurveillanceCriteria\tSAR SNR\n# a comment SurveillanceObject no\n"
      "\t\tEnabled\tYes\n\t\tUseAll\tNo\n"
      "\t\t\tSurveillanceObject\tFacility/f1/Radar/r1\n"
      "\t\t\tSurveillanceObject\tFacility/none/Radar/x\n    END Surveillance\nEND Extensions\n";
  QoTRdrSurvExt x = Read(text);
  ASSERT_NE(x.criterion, nullptr);
  EXPECT_STREQ(x.criterion->name, "SAR SNR");
  EXPECT_EQ(x.enabled, 1);
  EXPECT_EQ(x.useAll, 0);
  EXPECT_EQ(x.listResolved, 0);
  ASSERT_NE(x.objects, nullptr);
  // Two and not three: the word SurveillanceObject inside the comment line is not taken as an
  // entry.
  EXPECT_EQ(x.objects->count, 2);
  // once the scenario is loaded, a path that names nothing is dropped and not written
  x.listResolved = 1;
  const std::string back = Write(x, kSc);
  EXPECT_EQ(back,
            "\t\tSurveillanceCriteria\tSAR SNR\n\t\tEnabled\tYes\n\t\tUseAll\tNo\n"
            "\t\t\tSurveillanceObject\tFacility/f1/Radar/r1\n");
  // useAll writes no objects; an unknown criterion loads as none and is not written
  x.useAll = 1;
  EXPECT_EQ(Write(x, kSc).find("SurveillanceObject"), std::string::npos);
  Free(x);
  QoTRdrSurvExt y =
      Read("SurveillanceCriteria No Such Criterion\nUSEALL yes\nENABLED maybe\nEND Surveillance\n");
  EXPECT_EQ(y.criterion, nullptr);
  EXPECT_EQ(y.useAll, 1);
  EXPECT_EQ(y.enabled, 0);
  EXPECT_EQ(Write(y, kSc), "\t\tEnabled\tNo\n\t\tUseAll\tYes\n");
  // a word longer than the reader's buffer is read in bounded pieces
  QoTRdrSurvExt z = Read("SurveillanceObject " + std::string(5000, 'a') + "\nEND Surveillance\n");
  ASSERT_NE(z.objects, nullptr);
  // The 5000 letters must come back as an entry of fewer than 1024 characters.
  EXPECT_LT(std::strlen(static_cast<const char*>(z.objects->entries[0])), 1024u);
  Free(z);

  // the satellite ranks two listed radars; one unloaded is never ranked again
  Site("f2", 38.2, -76.8, 30.0);
  const std::string r2 = NewRadar("Facility/f2", "r2");
  QoTRdrSurvExt* ext = Ext(sat);
  ASSERT_NE(ext, nullptr);
  QoErr e = 0;
  QoRdrSurvSetCriterion(ext, "SearchTrack SNR1", 0, e);
  // The entries are scenario-relative paths made with QoUtFileNewText, the same form in which the
  // block stores them.
  ext->objects = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (const std::string& p : {radar, r2})
    QoUtListAddEntry(QoUtFileNewText(p.substr(std::strlen(kSc) + 1).c_str()), ext->objects, e);
  // Asks for a new ranking on each call, so the call after the unload sees the changed scenario
  // while ext->objects still has both paths put in above.
  auto names = [&] {
    std::set<std::string> n;
    for (const auto& [t, rows] : Ranking(sat))
      for (const auto& r : rows) n.insert(r.first);
    return n;
  };
  EXPECT_EQ(names(), (std::set<std::string>{"Facility/f1/Radar/r1", "Facility/f2/Radar/r2"}));
  ASSERT_EQ(Say("UNLOAD / " + Rel(r2) + "\n"), "ACK");
  EXPECT_EQ(names(), (std::set<std::string>{"Facility/f1/Radar/r1"}));
  // no criterion: nothing to rank
  QoRdrSurvSetCriterion(ext, nullptr, 0, e);
  Request r({{0, 86400}}, {"Time", "Value"}, 60);
  Answer a(sat, "RadarSurveillance", r.rq);
  EXPECT_EQ(a.Message(), "No Access Found");
}

}  // namespace
}  // namespace rdrworld
