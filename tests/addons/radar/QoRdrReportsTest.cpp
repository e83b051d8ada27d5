// The radar's report data over the access of a facility radar to the reference satellite:
// the six access providers against the radar state at their sample times, one sampling for
// every provider, the cases that give no rows; and the three properties providers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "RadarWorld.h"
#include "addons/radar/QoRdrDataPrv.h"
#include "addons/radar/QoRdrRcs.h"
#include "objects/access/QoIvOps.h"
#include "support/PyxTestStyle.h"
#include "support/PyxTestTree.h"

namespace rdrworld {
namespace {

class RadarReports : public World {};

// The element names expected from each provider, in the provider's own order; a test below
// compares the lists whole, so a moved or renamed element fails there.
const std::map<std::string, std::vector<std::string>>& Tables() {
  // The table is built at the first call and stays for the whole run, so the character pointers
  // that C takes from it remain valid in the requests.
  static const std::map<std::string, std::vector<std::string>> t = {
      {"InviewRadarGeometry",
       {"Access Number", "Time", "Range Sum", "Closure", "MLC Velocity", "Rcvr Range",
        "Rcvr Prop Time", "Rcvr Range Rate", "Rcvr Angle Rate", "Rcvr Cone Angle", "Xmtr Range",
        "Xmtr Prop Time", "Xmtr Range Rate", "Xmtr Angle Rate", "Xmtr Cone Angle",
        "Tgt Az BodyFixed", "Tgt El BodyFixed", "Bistatic Angle"}},
      {"InviewRadarAntenna",
       {"Access Number", "Time", "Rcvr Ant Coord Sys", "Rcvr Ant Az", "Rcvr Ant Elev",
        "Rcvr Ant Gain", "Xmtr Ant Coord Sys", "Xmtr Ant Az", "Xmtr Ant Elev", "Xmtr Ant Gain",
        "Antenna Temp"}},
      {"InviewRadarEnvironment",
       {"Access Number", "Time", "Rcvr Prop Atten", "Xmtr Prop Atten", "Antenna Temp",
        "System Temp", "Rcvr Refracted Elev", "Xmtr Refracted Elev"}},
      {"InviewRadarRCS",
       {"Access Number", "Time", "BodyFixed Az", "BodyFixed El", "RCS Coord Sys", "Rho Angle",
        "Theta Angle", "Bistatic Angle", "RCS", "Clutter Coef"}},
      {"InviewRadarSearchTrack",
       {"Access Number", "Time", "Noise Density", "S/T SNR1", "S/T Integrated SNR",
        "S/T Pulses Integrated", "S/T Integration Time", "S/T Dwell Time", "S/T Noise Bandwidth",
        "S/T Noise Power", "S/T Ambig Tgt Velocity", "S/T Ambig MLC Velocity",
        "S/T Ambig Tgt Range"}},
      {"InviewRadarSAR",
       {"Access Number", "Time", "SAR Time-Resolution Prod", "SAR Max Scene Width",
        "SAR Integration Time", "SAR Az Resolution", "SAR Rng Resolution", "SAR Area Rate",
        "Noise Density", "SAR SNR", "SAR SCR", "SAR CNR", "SAR PTCR", "SAR Add Noise Coef",
        "SAR Noise Bandwidth", "SAR Noise Power"}},
  };
  return t;
}

// The pointers refer to the strings in v and copy nothing, so v has to outlive the request made
// from the result. A temporary vector would leave them dangling.
std::vector<const char*> C(const std::vector<std::string>& v) {
  std::vector<const char*> out;
  for (const std::string& s : v) out.push_back(s.c_str());
  return out;
}

// A request over the whole day and the same with a second, empty period (which the
// providers must intersect piece by piece) give the same pieces, rows and values.
TEST_F(RadarReports, AccessProvidersOverTheWholeAccessEqualTheIntersectedRequest) {
  const std::string acc = AccessOf(radar, sat);
  ASSERT_FALSE(acc.empty());
  // At least two passes are needed, or a request that loses the later pieces could not be told
  // from one that keeps them.
  ASSERT_GE(Times(acc).size(), 2u);
  for (const auto& [service, names] : Tables()) {
    SCOPED_TRACE(service);
    Request whole({{0.0, 86400.0}}, C(names));
    // The added period ends before the time range starts, so it contributes no piece, but it makes
    // the request one of two periods.
    Request split({{-100.0, -50.0}, {0.0, 86400.0}}, C(names));
    Answer a(acc, service.c_str(), whole.rq), b(acc, service.c_str(), split.rq);
    const auto pa = a.Pieces(), pb = b.Pieces();
    // For the SAR provider this is the comparison that counts: both answers have no pieces, so the
    // loops below do not run.
    EXPECT_EQ(a.Message(), b.Message());
    // a facility radar against a satellite has no SAR rows; every other table has a piece a pass
    if (service != "InviewRadarSAR") {
      ASSERT_GE(pa.size(), 2u);
      // a period that cuts the first pass still clips it
      Request cut({{pa[0]->start + 30.0, 86400.0}}, C(names));
      // Just the first pass is cut, 30 seconds after its start, so the number of pieces must stay
      // as it was.
      Answer c(acc, service.c_str(), cut.rq);
      ASSERT_EQ(c.Pieces().size(), pa.size());
      // Exact equality is right, since both sides are the same sum of the same numbers: the piece
      // starts at the period's start and not at a sample near it.
      EXPECT_EQ(c.Pieces()[0]->start, pa[0]->start + 30.0);
    }
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
      EXPECT_EQ(pa[i]->start, pb[i]->start);
      EXPECT_EQ(pa[i]->stop, pb[i]->stop);
      // The names are compared before the values, so that a row found in one answer is known to be
      // in the other when it is read below.
      ASSERT_EQ(Answer::RowNames(pa[i]), Answer::RowNames(pb[i]));
      for (const std::string& n : Answer::RowNames(pa[i])) {
        const QoTRpDataRow* x = Answer::Row(pa[i], n);
        const QoTRpDataRow* y = Answer::Row(pb[i], n);
        ASSERT_EQ(x->count, y->count) << n;
        // The values are cast by the type of x alone for both rows, which is valid just because
        // the types are equal.
        ASSERT_EQ(x->valueType, y->valueType) << n;
        // The three branches follow how a row stores its values: doubles, 32-bit integers, or
        // pointers to text. Text is compared by content, since the two answers need not share
        // their strings.
        for (int32_t k = 0; k < x->count; ++k) {
          if (x->valueType == QO_RP_REAL)
            EXPECT_EQ(static_cast<const double*>(x->values)[k],
                      static_cast<const double*>(y->values)[k])
                << n;
          else if (x->valueType == QO_RP_INTEGER)
            EXPECT_EQ(static_cast<const int32_t*>(x->values)[k],
                      static_cast<const int32_t*>(y->values)[k])
                << n;
          else
            EXPECT_STREQ(static_cast<char* const*>(x->values)[k],
                         static_cast<char* const*>(y->values)[k])
                << n;
        }
      }
    }
  }
}

TEST_F(RadarReports, AccessProvidersDescribeAndMatchTheStatesSampledOnce) {
  const std::string acc = AccessOf(radar, sat);
  ASSERT_FALSE(acc.empty());
  const auto times = Times(acc);
  ASSERT_GE(times.size(), 2u);
  const std::pair<double, double> first = times[0];
  // the element tables, with their descriptor words
  for (const auto& [service, names] : Tables()) {
    SCOPED_TRACE(service);
    // No periods, no names and a last argument of 0: this answer is read for its table of elements
    // and not for rows.
    Request d({}, {}, 60, 0);
    Answer a(acc, service.c_str(), d.rq);
    ASSERT_NE(a.a, nullptr);
    EXPECT_EQ(a.Names(), names);
    const QoTRpDataElem* number = a.Elem("Access Number");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(std::string(number->title), "Access");
    EXPECT_EQ(number->dataType, QO_RP_INTEGER);
    EXPECT_EQ(number->last, 16);
    EXPECT_EQ(a.Elem("Time")->independent, 1);
    EXPECT_EQ(a.Elem("Time")->unitType, 2);
  }
  {
    Request d({}, {}, 60, 0);
    Answer a(acc, "InviewRadarSearchTrack", d.rq);
    EXPECT_EQ(a.Elem("S/T Pulses Integrated")->dataType, QO_RP_INTEGER);
    EXPECT_EQ(a.Elem("Noise Density")->unitType, 29);
    EXPECT_EQ(a.Elem("S/T SNR1")->statistics, 7u);
    Answer g(acc, "InviewRadarAntenna", d.rq);
    EXPECT_EQ(g.Elem("Rcvr Ant Coord Sys")->dataType, QO_RP_TEXT);
    EXPECT_EQ(g.Elem("Rcvr Ant Coord Sys")->last, 16);
  }

  // one sampling serves every provider over the same access and step
  QoRdrResetSampledStateCount();
  const auto& geoNames = Tables().at("InviewRadarGeometry");
  Request geo({first}, C(geoNames));
  Answer g(acc, "InviewRadarGeometry", geo.rq);
  // The pieces and their rows belong to the answer g, so g has to stay alive as long as they are
  // read, which is to the end of this test.
  const auto pieces = g.Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  const int64_t sampled = QoRdrSampledStateCount();
  const QoTRpDataRow* t = Answer::Row(pieces[0], "Time");
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->count, 3);
  // One state was computed for each time in the answer, so no sample was taken twice.
  EXPECT_EQ(sampled, t->count);
  for (const char* s : {"InviewRadarSearchTrack", "InviewRadarEnvironment", "InviewRadarAntenna",
                        "InviewRadarSAR"}) {
    Request r({first}, C(Tables().at(s)));
    Answer x(acc, s, r.rq);
  }
  // Four more requests over the same pass and step leave the count as it was, so they were served
  // from the samples taken for the geometry. A change that makes the providers sample again shows
  // here and not in the values.
  EXPECT_EQ(QoRdrSampledStateCount(), sampled);

  // the values are the radar state's at the sample times; a monostatic transmitter is the receiver
  QoTRadar* rd = R(radar);
  QoErr e = 0;
  // The entry made for the satellite during the access holds the tables the states are computed
  // from, so the check below starts from the same input as the provider.
  QoTRdrTarget* entry = QoRdrFindTarget(rd, QoUtGetInstData(sat.c_str(), e));
  ASSERT_NE(entry, nullptr);
  const auto* tv = static_cast<const double*>(t->values);
  // The cast holds for rows of real values. The access number is an integer row and is therefore
  // read apart, just below.
  auto col = [&](const char* n) {
    return static_cast<const double*>(Answer::Row(pieces[0], n)->values);
  };
  auto* number = static_cast<const int32_t*>(Answer::Row(pieces[0], "Access Number")->values);
  for (int32_t i = 0; i < t->count; ++i) {
    // Each round starts from a zeroed state and clears it at the end, since the computation
    // attaches blocks such as env and rcvGeom to it.
    QoTRdrState s{};
    QoRdrComputeState(rd, tv[i], entry->target, entry->radarTables, entry->targetTables,
                      entry->xmtTables, 8, &s, e, entry->link);
    ASSERT_EQ(e, 0u);
    EXPECT_EQ(number[i], 1);
    EXPECT_DOUBLE_EQ(col("Range Sum")[i], s.env->rangeSum);
    EXPECT_DOUBLE_EQ(col("Closure")[i], s.env->closure);
    EXPECT_DOUBLE_EQ(col("Rcvr Range")[i], s.rcvGeom->range);
    EXPECT_DOUBLE_EQ(col("Rcvr Cone Angle")[i], s.rcvGeom->coneAngle);
    EXPECT_DOUBLE_EQ(col("Tgt El BodyFixed")[i], s.rcsGeom->elevation);
    // These are compared exactly, where the values above are allowed a few units in the last
    // place: the transmitter's column repeats the receiver's numbers and is not a second
    // computation.
    for (const char* twin : {"Range", "Prop Time", "Range Rate", "Angle Rate", "Cone Angle"})
      EXPECT_EQ(col((std::string("Xmtr ") + twin).c_str())[i],
                col((std::string("Rcvr ") + twin).c_str())[i])
          << twin;
    QoRdrStateClear(&s, e);
  }
  // For a monostatic radar the signal goes out and back over the same path, so a range of 1000 km
  // gives a sum of 2000 km.
  EXPECT_DOUBLE_EQ(col("Range Sum")[0], 2 * col("Rcvr Range")[0]);
  {
    Request r({first}, C(Tables().at("InviewRadarSearchTrack")));
    Answer st(acc, "InviewRadarSearchTrack", r.rq);
    ASSERT_EQ(st.Pieces().size(), 1u);
    const QoTRpDataRow* snr = Answer::Row(st.Pieces()[0], "S/T SNR1");
    const QoTRpDataRow* pulses = Answer::Row(st.Pieces()[0], "S/T Pulses Integrated");
    // Row gives a null pointer for a name that the piece does not have, so both are checked before
    // they are read.
    ASSERT_TRUE(snr && pulses);
    EXPECT_EQ(pulses->valueType, QO_RP_INTEGER);
    QoTRdrState s{};
    QoRdrComputeState(rd, tv[0], entry->target, entry->radarTables, entry->targetTables,
                      entry->xmtTables, 8, &s, e, entry->link);
    EXPECT_DOUBLE_EQ(static_cast<const double*>(snr->values)[0], s.srchTrk->snr1);
    EXPECT_EQ(static_cast<const int32_t*>(pulses->values)[0], s.srchTrk->pulsesIntegrated);
    QoRdrStateClear(&s, e);
    // the antenna's twins too
    Request ra({first}, C(Tables().at("InviewRadarAntenna")));
    Answer an(acc, "InviewRadarAntenna", ra.rq);
    // at(0) throws when the answer has no piece, where an index would read past the end. The
    // pointer is valid while an lives.
    const QoTUtInterval* pc = an.Pieces().at(0);
    EXPECT_EQ(static_cast<char**>(Answer::Row(pc, "Rcvr Ant Coord Sys")->values)[0],
              std::string(static_cast<char**>(Answer::Row(pc, "Xmtr Ant Coord Sys")->values)[0]));
    EXPECT_EQ(static_cast<const double*>(Answer::Row(pc, "Xmtr Ant Gain")->values)[0],
              static_cast<const double*>(Answer::Row(pc, "Rcvr Ant Gain")->values)[0]);
  }
  // the second access interval is access 2
  Request two({times[1]}, {"Access Number", "Time"});
  // The request covers the second pass alone and its single piece is still numbered 2: the number
  // is the place of the pass in the access and not in the answer.
  Answer second(acc, "InviewRadarGeometry", two.rq);
  ASSERT_EQ(second.Pieces().size(), 1u);
  EXPECT_EQ(
      static_cast<const int32_t*>(Answer::Row(second.Pieces()[0], "Access Number")->values)[0], 2);

  // a constant cross-section has no table angles to show
  Request rcs({first}, C(Tables().at("InviewRadarRCS")));
  Answer rc(acc, "InviewRadarRCS", rcs.rq);
  ASSERT_EQ(rc.Pieces().size(), 1u);
  const auto rowNames = Answer::RowNames(rc.Pieces()[0]);
  // All ten names were asked for and seven rows come back. RCS Coord Sys, Rho Angle and Theta
  // Angle are left out altogether and not filled with zeros, so a reader of the piece must be
  // ready for an absent row.
  EXPECT_EQ(rowNames,
            (std::vector<std::string>{"Access Number", "Time", "BodyFixed Az", "BodyFixed El",
                                      "Bistatic Angle", "RCS", "Clutter Coef"}));
}

TEST_F(RadarReports, AccessesWithoutRadarRowsSayNoAccessFound) {
  const std::string acc = AccessOf(radar, sat);
  ASSERT_FALSE(acc.empty());
  const auto first = Times(acc).at(0);
  // a facility cannot carry a SAR: its SAR gives nothing even with the mode on
  ASSERT_EQ(Say("SETRDRSAR " + Rel(radar) + " ON\n"), "ACK");
  {
    Request r({first}, C(Tables().at("InviewRadarSAR")));
    Answer a(acc, "InviewRadarSAR", r.rq);
    EXPECT_EQ(a.Message(), "No Access Found");
  }
  // search/track off
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(radar) + " OFF\n"), "ACK");
  {
    Request r({first}, C(Tables().at("InviewRadarSearchTrack")));
    Answer a(acc, "InviewRadarSearchTrack", r.rq);
    EXPECT_EQ(a.Message(), "No Access Found");
    // The request still names the search/track elements, of which the geometry table has just
    // Access Number and Time. That it gives its piece shows that the access is still there and
    // that the switch silences the one provider.
    Answer g(acc, "InviewRadarGeometry", r.rq);
    EXPECT_EQ(g.Pieces().size(), 1u);
  }
  // the access shown the other way round: its first object is the satellite, which has no
  // radar data
  {
    QoErr ae = 0;
    // This is the live record of the access, not a copy, so the changed flag is seen by the next
    // request and has to be put back before the test goes on.
    auto* rec = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData(acc.c_str(), ae));
    ASSERT_NE(rec, nullptr);
    const int32_t was = rec->uiOrderReversed;
    rec->uiOrderReversed = !was;
    Request r({first}, {"Access Number", "Time", "Range Sum"});
    Answer a(acc, "InviewRadarGeometry", r.rq);
    EXPECT_EQ(a.Message(), "No Access Found");
    rec->uiOrderReversed = was;
  }
  // an access without a radar: no answer at all
  const std::string f2 = Site("f2", 40.0, -75.0, 0.0);
  // Neither object of this access is a radar. The answer is then a null pointer, unlike the cases
  // above, which do get an answer with a message in it.
  const std::string plain = AccessOf(f2, sat);
  ASSERT_FALSE(plain.empty());
  {
    Request d({}, {}, 60, 0);
    Answer a(plain, "InviewRadarGeometry", d.rq);
    EXPECT_EQ(a.a, nullptr);
  }
  // a target the radar has no access to: 4008, posted
  pyxtest::CapturePosts(true);
  double step = 60;
  QoErr le = 0;
  // The request takes an empty list that the test owns and deletes at the end, also after the call
  // has failed.
  QoTList* none = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, le);
  // The target named is f2, to which this radar has had no access computed. The step is passed by
  // address, so the variable has to live until the call returns.
  QoTRdrAccessDataReq req{f2.c_str(), none, &step};
  QoErr e = 0;
  const QoWord got =
      ExecFirst(radar.c_str(), QO_LOCAL, "CalcAccessRadarData", reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(e, 4008u);
  bool posted = false;
  // The whole list is searched, as the failing call may have posted more than the one code.
  for (const auto& p : pyxtest::Posts()) posted |= p.code == 4008;
  EXPECT_TRUE(posted);
  QoUtListDelete(none, e);
}

TEST_F(RadarReports, SatelliteRadarGivesSarRowsAgainstAFacility) {
  const std::string srad = NewRadar("Satellite/sat1", "rs");
  // The mode fixes the azimuth resolution at 10, which is the number the row is expected to show
  // unchanged.
  ASSERT_EQ(Say("SETRDRSAR " + Rel(srad) + " FIXEDAZIRES 10\n"), "ACK");
  const std::string acc = AccessOf(srad, fac);
  ASSERT_FALSE(acc.empty());
  const auto first = Times(acc).at(0);
  Request r({first}, C(Tables().at("InviewRadarSAR")));
  Answer a(acc, "InviewRadarSAR", r.rq);
  ASSERT_EQ(a.Pieces().size(), 1u);
  const QoTRpDataRow* az = Answer::Row(a.Pieces()[0], "SAR Az Resolution");
  // The row is checked for null before its count is read, as a provider may leave a row out.
  ASSERT_NE(az, nullptr);
  ASSERT_GE(az->count, 2);
  // the azimuth resolution is the mode's, in metres
  EXPECT_DOUBLE_EQ(static_cast<const double*>(az->values)[0], 10.0);

  // a ship at the facility's place is seen as long, but is no SAR target: no SAR rows, while
  // its search/track rows are there
  ASSERT_EQ(Say("NEW / */Ship sh\n"), "ACK");
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  // The same place is given at the start and at the end of the day, which keeps the ship still at
  // the facility's latitude and longitude. The times are plain seconds because of the SETUNITS
  // command before.
  for (const char* t : {"0", "86400"})
    ASSERT_EQ(Say(std::string("SETPOSITIONLLA */Ship/sh \"") + t + "\" 38 -77 0 0 0 0\n"), "ACK")
        << t;
  const std::string ship = AccessOf(srad, P("Ship/sh"));
  ASSERT_FALSE(ship.empty());
  const auto seen = Times(ship);
  // The ship must be seen at all, or the "No Access Found" below would say nothing about its being
  // no SAR target.
  ASSERT_FALSE(seen.empty());
  Request rs({seen.at(0)}, C(Tables().at("InviewRadarSAR")));
  Answer none(ship, "InviewRadarSAR", rs.rq);
  EXPECT_EQ(none.Message(), "No Access Found");
  Request rt({seen.at(0)}, C(Tables().at("InviewRadarSearchTrack")));
  Answer st(ship, "InviewRadarSearchTrack", rt.rq);
  EXPECT_EQ(st.Pieces().size(), 1u);
}

TEST_F(RadarReports, RcsTableRowsAndTheEnvironmentsTwins) {
  // the satellite's cross-section from a table: the table's angles are reported
  auto* rcs = reinterpret_cast<QoTRdrRcsExt*>(pyxtest::ExtData(sat, "RCS"));
  ASSERT_NE(rcs, nullptr);
  QoErr e = 0;
  // Both flags have to go: while the record inherits, the scenario's definition answers, and while
  // it is in constant mode the table is not used.
  rcs->inherited = 0;
  rcs->useConstant = 0;
  // From here the record holds the table; the test does not free it.
  rcs->table = QoRdrRcsReadFile(PYX_TEST_DATA_DIR "/radar/grid.rcs", e);
  ASSERT_NE(rcs->table, nullptr);
  const std::string acc = AccessOf(radar, sat);
  ASSERT_FALSE(acc.empty());
  const auto first = Times(acc).at(0);
  Request r({first}, C(Tables().at("InviewRadarRCS")));
  Answer a(acc, "InviewRadarRCS", r.rq);
  ASSERT_EQ(a.Pieces().size(), 1u);
  const QoTUtInterval* piece = a.Pieces()[0];
  // With a table all ten rows are there, against the seven of a constant cross-section.
  EXPECT_EQ(Answer::RowNames(piece), Tables().at("InviewRadarRCS"));
  const QoTRpDataRow* sys = Answer::Row(piece, "RCS Coord Sys");
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(sys->valueType, QO_RP_TEXT);
  const QoTRpDataRow* rho = Answer::Row(piece, "Rho Angle");
  const QoTRpDataRow* val = Answer::Row(piece, "RCS");
  ASSERT_TRUE(rho && val);
  // the value is the table's at the aspect the row names
  QoTRadar* rd = R(radar);
  QoTRdrTarget* entry = QoRdrFindTarget(rd, QoUtGetInstData(sat.c_str(), e));
  ASSERT_NE(entry, nullptr);
  const auto* tv = static_cast<const double*>(Answer::Row(piece, "Time")->values);
  QoTRdrState s{};
  // The state is computed at the first sample time, so its values are set against element 0 of the
  // rows.
  QoRdrComputeState(rd, tv[0], entry->target, entry->radarTables, entry->targetTables,
                    entry->xmtTables, 8, &s, e, entry->link);
  ASSERT_EQ(e, 0u);
  ASSERT_NE(s.rcsResult, nullptr);
  EXPECT_EQ(s.rcsResult->hasTable, 1);
  // The text names the axis rho is measured from. For grid.rcs, whose rhoFromZ is 0, it is "Rho
  // X".
  EXPECT_EQ(std::string(static_cast<char**>(sys->values)[0]),
            s.rcsResult->rhoFromZ ? "Rho Z" : "Rho X");
  EXPECT_DOUBLE_EQ(static_cast<const double*>(rho->values)[0], s.rcsResult->rho);
  EXPECT_DOUBLE_EQ(static_cast<const double*>(val->values)[0], s.rcsResult->value);
  QoRdrStateClear(&s, e);
  // a monostatic radar's transmitter rows of the environment are its receiver's
  Request en({first}, C(Tables().at("InviewRadarEnvironment")));
  Answer env(acc, "InviewRadarEnvironment", en.rq);
  ASSERT_EQ(env.Pieces().size(), 1u);
  for (const char* twin : {"Prop Atten", "Refracted Elev"}) {
    const QoTRpDataRow* x = Answer::Row(env.Pieces()[0], std::string("Xmtr ") + twin);
    const QoTRpDataRow* y = Answer::Row(env.Pieces()[0], std::string("Rcvr ") + twin);
    ASSERT_TRUE(x && y) << twin;
    // x's count serves for both rows, as rows of one piece hold a value for each of its sample
    // times.
    for (int32_t i = 0; i < x->count; ++i)
      EXPECT_EQ(static_cast<const double*>(x->values)[i], static_cast<const double*>(y->values)[i])
          << twin;
  }
}

TEST(RadarRelations, PrfRangeAndVelocity) {
  QoErr e = 0;
  // The numbers belong together: the unambiguous range is c / (2 x 1000) = 299792458 / 2000 =
  // 149896.229 m, and with a wavelength of 0.1 m the velocity is 0.1 x 1000 / 4 = 25 m/s.
  // Whichever pointer is null is the quantity to be worked out from the other.
  const double prf = 1000, range = 149896.229, vel = 25;
  EXPECT_NEAR(QoRdrPrfRangeRelation(&prf, nullptr, e), 149896.229, 1e-3);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(QoRdrPrfRangeRelation(nullptr, &range, e), 1000.0, 1e-6);
  EXPECT_NEAR(QoRdrPrfVelocityRelation(0.1, &prf, nullptr, e), 25.0, 1e-12);
  EXPECT_NEAR(QoRdrPrfVelocityRelation(0.1, nullptr, &vel, e), 1000.0, 1e-9);
  // The two rounds are no value given and both given. Neither leaves exactly one unknown, so the
  // result is 0 with 4003.
  for (int both = 0; both < 2; ++both) {
    EXPECT_EQ(QoRdrPrfRangeRelation(both ? &prf : nullptr, both ? &range : nullptr, e), 0.0);
    EXPECT_EQ(e, 4003u);
    EXPECT_EQ(QoRdrPrfVelocityRelation(0.1, both ? &prf : nullptr, both ? &vel : nullptr, e), 0.0);
    EXPECT_EQ(e, 4003u);
  }
}

// ---- the properties providers

struct PropCase {
  const char* service;
  const char* element;
  // This picks the kind of check, so an expected text that is itself empty cannot be written as a
  // case.
  std::string text;  // a text value, or empty for a number
  // Not looked at when a text is given.
  double value;
  int32_t rowType;  // -1: the row carries no types of its own
  // Compared just when rowType is not negative.
  int32_t rowUnit;
};

void Check(const std::string& path, const std::vector<PropCase>& cases) {
  for (const PropCase& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + c.element);
    // One element to a request and no periods: properties do not vary with time, so the answer is
    // a single piece with a single value.
    Request r({}, {c.element});
    Answer a(path, c.service, r.rq);
    ASSERT_EQ(a.Pieces().size(), 1u);
    const QoTRpDataRow* row = Answer::Row(a.Pieces()[0], c.element);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count, 1);
    if (!c.text.empty()) {
      ASSERT_EQ(row->valueType, QO_RP_TEXT);
      EXPECT_EQ(std::string(static_cast<char**>(row->values)[0]), c.text);
    } else if (row->valueType == QO_RP_INTEGER) {
      // The cast cuts off a fraction, so the value expected of an integer row should be a whole
      // number.
      EXPECT_EQ(static_cast<const int32_t*>(row->values)[0], static_cast<int32_t>(c.value));
    } else {
      ASSERT_EQ(row->valueType, QO_RP_REAL);
      // The tolerance is relative above 1 and absolute below: a frequency of 3e9 may be off by 3,
      // a wavelength of 0.1 by 1e-9.
      EXPECT_NEAR(static_cast<const double*>(row->values)[0], c.value,
                  1e-9 * std::max(1.0, std::fabs(c.value)));
    }
    if (c.rowType < 0) {
      // No override means that the type and unit in the provider's element table hold for the row.
      EXPECT_EQ(row->dataTypeOverride, nullptr);
    } else {
      // The two overrides come together, and both are read through their pointers below.
      ASSERT_TRUE(row->dataTypeOverride && row->unitTypeOverride);
      EXPECT_EQ(*row->dataTypeOverride, c.rowType);
      EXPECT_EQ(*row->unitTypeOverride, c.rowUnit);
    }
  }
}

TEST_F(RadarReports, PropertiesOfNewCwAndBistaticRadars) {
  const char* S = "RadarSystemProps";
  const char* T = "RadarSrchTrkProps";
  const char* A = "RadarSarProps";
  // a new radar, its antenna taken away
  const std::string r2 = P("Facility/f1/Radar/plain");
  ASSERT_EQ(Say("NEW / */Facility/f1/Radar plain\n"), "ACK");
  // An element that holds a number in one mode and a word in another carries its type and unit on
  // the row. PRF has 0 and 10 here with 1000, and 2 and 6 with "N/A" once the radar is continuous
  // wave. A name the provider does not know also gives an "N/A" row and no fault.
  Check(r2, {{S, "Monostatic", "Yes", 0, -1, 0},
             {S, "Transmitter", "Monostatic", 0, -1, 0},
             {S, "Antenna Type", "N/A", 0, -1, 0},
             {S, "Wavelength", "", 0.1, -1, 0},
             {S, "Frequency", "", kC / 0.1, -1, 0},
             {S, "Peak Power", "", 40.0, -1, 0},
             {T, "Mode", "Fixed PRF", 0, -1, 0},
             {T, "PRF", "", 1000.0, 0, 10},
             {T, "Integrated Pulses", "Variable", 0, 2, 6},
             {T, "Integration Time", "N/A", 0, 2, 6},
             {T, "Integrated SNR Goal", "", 16.0, 0, 24},
             {T, "Integration Mode", "Perfect Integrator", 0, -1, 0},
             {T, "Integration Gain Value", "N/A", 0, 2, 6},
             {T, "Unknown Element", "N/A", 0, 2, 6},
             {A, "Enabled", "No", 0, -1, 0},
             {A, "Integration Time", "Variable", 0, 2, 6},
             {A, "Azimuth Resolution", "", 10.0, 0, 0},
             {A, "Unambig Range", "", 149896.229, -1, 0}});
  // continuous wave: the pulse values do not apply
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(r2) + " CONTINUOUS FIXEDTIME 2\n"), "ACK");
  // The second command changes just the filter; the continuous mode and the 2 seconds set by the
  // first have to survive it, as the table below checks.
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(r2) + " CONTINUOUS MLCFILTER 7\n"), "ACK");
  // With the time fixed at 2, it is the SNR goal that becomes "Variable"; on the new radar the
  // goal of 16 was fixed and the number of pulses varied.
  Check(r2, {{T, "Mode", "CW", 0, -1, 0},
             {T, "PRF", "N/A", 0, 2, 6},
             {T, "Unambig Range", "N/A", 0, 2, 6},
             {T, "Unambig Vel", "N/A", 0, 2, 6},
             {T, "Pulse Width", "N/A", 0, 2, 6},
             {T, "Duty Factor", "N/A", 0, 2, 6},
             {T, "Integrated Pulses", "N/A", 0, 2, 6},
             {T, "Integration Time", "", 2.0, 0, 23},
             {T, "Integrated SNR Goal", "Variable", 0, 2, 6},
             {T, "MLC Filter Enabled", "Yes", 0, -1, 0},
             {T, "MLC Filter Bandwidth", "", 7.0, -1, 0}});
  // bistatic: the transmitter's wavelength and power, its own losses
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(radar) + " MONOSTATIC 55 WAVE 0.3\n"), "ACK");
  // The loss is set on r2 itself, while the 55 and 0.3 above went to the other radar. All differ
  // from r2's own 40 and 0.1, so each row below shows which of the two radars it was read from.
  ASSERT_EQ(Say("SETRDRSYSTEM " + Rel(r2) + " TRANSLINELOSS -3\n"), "ACK");
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(r2) + " BISTATIC " + Rel(radar) + "\n"), "ACK");
  // The transmitter is shown by its path below the scenario and no longer as "Monostatic".
  Check(r2, {{S, "Monostatic", "No", 0, -1, 0},
             {S, "Transmitter", "Facility/f1/Radar/r1", 0, -1, 0},
             {S, "Wavelength", "", 0.3, -1, 0},
             {S, "Frequency", "", kC / 0.3, -1, 0},
             {S, "Peak Power", "", 55.0, -1, 0},
             {S, "Rcv Trans Line Loss", "", -3.0, -1, 0}});
  // rows in the order asked, one each
  Request r({}, {"Frequency", "Monostatic"});
  Answer a(r2, S, r.rq);
  ASSERT_EQ(a.Pieces().size(), 1u);
  EXPECT_EQ(Answer::RowNames(a.Pieces()[0]), (std::vector<std::string>{"Frequency", "Monostatic"}));
  Request d({}, {}, 60, 0);
  Answer ds(r2, S, d.rq);
  // These sizes change with the provider's table; an element added there has to be counted here as
  // well.
  EXPECT_EQ(ds.Names().size(), 11u);
  Answer dt(r2, T, d.rq);
  EXPECT_EQ(dt.Names().size(), 16u);
  Answer da(r2, A, d.rq);
  EXPECT_EQ(da.Names().size(), 15u);
  EXPECT_EQ(da.Elem("Rng Chirp Rate")->unitType, 28);
}

// The shipped "Radar Geometry" style, read as it ships, gives the target as the radar sees
// it: at the times of tools/make_radar_reference.py its receiver's range and range rate are
// the script's from the radar's site to the satellite (range rate positive as the satellite
// moves away), the closure their opposite, and a monostatic radar's transmitter the same.
TEST_F(RadarReports, TheShippedGeometryStyleIsTheTargetSeenFromTheRadar) {
  const pyxtest::StyleElements style = pyxtest::ReadStyleElements(
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Access/Radar_Geometry.rst");
  ASSERT_TRUE(style.read);
  const std::vector<std::string>& services = style.services;
  const std::vector<std::string>& elements = style.elements;
  // The two lists run side by side, a service for each element, which the loop below relies on to
  // find that one service covers the whole style.
  ASSERT_EQ(services.size(), elements.size());
  for (const std::string& sv : services) EXPECT_EQ(sv, "InviewRadarGeometry");
  // The lambda further down reads these rows without a check for null, so a style that drops one
  // of them must stop the test here.
  for (const char* want :
       {"Time", "Rcvr Range", "Rcvr Range Rate", "Xmtr Range", "Range Sum", "Closure"})
    ASSERT_NE(std::find(elements.begin(), elements.end(), want), elements.end()) << want;

  struct State {
    double t, range, rate;
  };
  std::vector<State> ref;
  std::ifstream rf(std::string(PYX_TEST_DATA_DIR) + "/radar/radar_reference.txt");
  for (std::string line; std::getline(rf, line);) {
    std::istringstream w(line);
    std::string k;
    State x{};
    // The line has more numbers after these three; they are left unread.
    if (w >> k && k == "STATE" && w >> x.t >> x.range >> x.rate) ref.push_back(x);
  }
  ASSERT_EQ(ref.size(), 1000u);
  const std::string acc = AccessOf(radar, sat);
  ASSERT_FALSE(acc.empty());
  int compared = 0, receding = 0, closing = 0;
  // A step of 37 through 1000 states takes indices 0 to 999, which makes 28 requests spread over
  // the passes.
  for (size_t i = 0; i < ref.size(); i += 37) {
    const State& x = ref[i];
    // The period is half a step long and begins at the reference time, so the first sample falls
    // on that time and no interpolation in the answer is needed.
    Request r({{x.t, x.t + 30.0}}, C(elements), 60);
    Answer a(acc, services[0].c_str(), r.rq);
    const auto pieces = a.Pieces();
    ASSERT_EQ(pieces.size(), 1u) << x.t << " " << a.Message();
    auto at = [&](const char* n) {
      // Just the first sample is used; the others in the piece have no reference state to match.
      return static_cast<const double*>(Answer::Row(pieces[0], n)->values)[0];
    };
    // Asserted exactly, since a first sample even slightly later would set the range of one moment
    // against that of another.
    ASSERT_EQ(at("Time"), x.t);
    // the provider interpolates the ephemeris at its own sample times: within 5 mm
    EXPECT_NEAR(at("Rcvr Range"), x.range, 5e-3) << x.t;
    EXPECT_NEAR(at("Rcvr Range Rate"), x.rate, 1e-3) << x.t;
    EXPECT_NEAR(at("Closure"), -x.rate, 1e-3) << x.t;
    EXPECT_EQ(at("Xmtr Range"), at("Rcvr Range")) << x.t;
    EXPECT_DOUBLE_EQ(at("Range Sum"), 2 * at("Rcvr Range")) << x.t;
    ++compared;
    (x.rate > 0 ? receding : closing)++;
  }
  // Lower than the 28 taken, so the reference file can change a little without a change here.
  EXPECT_GE(compared, 20);
  // Both directions of motion must occur, or a wrong sign of the range rate could go unseen on one
  // side of the pass.
  EXPECT_GT(receding, 0);
  EXPECT_GT(closing, 0);
}

}  // namespace
}  // namespace rdrworld
