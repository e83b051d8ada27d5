// The radar's graphics on the segments of the display list: a monostatic radar never draws;
// a bistatic radar draws its transmitter's line to it only while the transmitter sees it, in
// the XmtRdr settings, and the transmitter's line to the target into the access's segment;
// picking; and the criterion getters.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "RadarWorld.h"
#include "addons/radar/QoRdrGfx.h"
#include "astro/bodies/QoAsCentBody.h"
#include "graphics/QoGxSeg.h"
#include "objects/access/QoIvGfx.h"

namespace rdrworld {
namespace {

struct Drawn {
  int32_t type, color = -1, style = -1;
  double width = -1;
  int32_t points = 0;
};
// The segment's elements in order, each with the colour, style and width in force.
std::vector<Drawn> Elements(int32_t id) {
  std::vector<Drawn> out;
  QoTGxSegment* seg = QoGxSegFindOrCreate(id);
  int32_t color = -1, style = -1;
  double width = -1;
  for (QoTGxElement* e = seg && seg->elements ? seg->elements->first : nullptr; e; e = e->next) {
    if (e->type == QO_GX_GCOL) color = static_cast<QoTGxIntRec*>(e->data)->value;
    if (e->type == QO_GX_GLNS) style = static_cast<QoTGxIntRec*>(e->data)->value;
    if (e->type == QO_GX_GLNW) width = static_cast<QoTGxFloatRec*>(e->data)->value;
    if (e->type == QO_GX_GMLN)
      out.push_back({e->type, color, style, width, static_cast<QoTGxMapLineRec*>(e->data)->count});
  }
  return out;
}

class RadarGfx : public World {
 protected:
  QoTAnimCycleData Cycle(double t) {
    QoTAnimCycleData c{};
    c.time = t;
    QoErr e = 0;
    c.mapBody = QoAsCbGetDefault(e);
    return c;
  }
  void Animate(const std::string& path, double t) {
    QoTAnimCycleData c = Cycle(t);
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&c), e);
    EXPECT_EQ(e, 0u);
  }
};

// The transmitter on the satellite sees the site's receiver only where the Earth leaves the
// line between them clear: the windows of tools/make_radar_xmt_los_reference.py (skyfield's
// satellite, the WGS84 ellipsoid), not the whole day. So ENFORCEXMTRDR limits the access,
// and the transmitter's line is drawn only above the horizon.
TEST_F(RadarGfx, TheTransmitterSeesTheReceiverOnlyPastTheEarth) {
  std::vector<std::pair<double, double>> want;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/radar/xmt_los_reference.txt");
  for (std::string w; in >> w;) {
    if (w != "WINDOW") {
      std::getline(in, w);
      continue;
    }
    double a = 0, b = 0;
    in >> a >> b;
    want.emplace_back(a, b);
  }
  ASSERT_EQ(want.size(), 7u);
  const std::string tx = NewRadar("Satellite/sat1", "tx");
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(radar) + " BISTATIC " + Rel(tx) + "\n"), "ACK");
  QoTRadar* r = R(radar);
  ASSERT_NE(r->xmtAccess, nullptr);
  ASSERT_EQ(r->xmtAccess->count, int32_t(want.size()));
  for (int32_t i = 0; i < r->xmtAccess->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(r->xmtAccess->entries[i]);
    EXPECT_NEAR(iv->start, want[size_t(i)].first, 0.01) << i;
    EXPECT_NEAR(iv->stop, want[size_t(i)].second, 0.01) << i;
  }
  // the borrowed line of sight went back: the radar's own list is as it was
  QoErr e = 0;
  auto* own = reinterpret_cast<QoTList*>(ExecFirst(radar.c_str(), QO_LOCAL, "Constraints", 0, e));
  ASSERT_NE(own, nullptr);
  for (int32_t i = 0; i < own->count; ++i)
    EXPECT_STRNE(static_cast<const QoTIvObjConstraint*>(own->entries[i])->name, "LineOfSight");
}

// Two sites 1277 km apart along the 40th parallel: the Earth's curve drops some 128 km over
// that distance, so a transmitter 500 km up sees the receiver on the ground all day and one
// 500 m up not at all (the line between them passes through the Earth).
TEST_F(RadarGfx, ASiteTransmitterBeyondTheCurveIsNeverSeen) {
  Site("west", 40.0, -100.0, 0.0);
  const std::string rx = NewRadar("Facility/west", "rx");
  for (const double alt : {500e3, 500.0}) {
    const std::string name = alt > 1e3 ? "high" : "low";
    Site(name, 40.0, -85.0, alt);
    const std::string tx = NewRadar("Facility/" + name, "tx");
    ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " BISTATIC " + Rel(tx) + "\n"), "ACK") << alt;
    QoTRadar* r = R(rx);
    QoErr e = 0;
    QoRdrXmtAccessTimes(rx.c_str(), r, 1, e);
    ASSERT_NE(r->xmtAccess, nullptr) << alt;
    if (alt > 1e3) {
      ASSERT_EQ(r->xmtAccess->count, 1);
      auto* iv = static_cast<const QoTUtInterval*>(r->xmtAccess->entries[0]);
      EXPECT_DOUBLE_EQ(iv->start, 0.0);
      EXPECT_DOUBLE_EQ(iv->stop, 86400.0);
    } else {
      EXPECT_EQ(r->xmtAccess->count, 0);
    }
  }
}

TEST_F(RadarGfx, OnlyABistaticRadarDrawsItsTransmittersLinesInTheirSettings) {
  // the transmitter flies: the satellite's radar sends, a second site's radar receives
  const std::string tx = NewRadar("Satellite/sat1", "tx");
  Site("f2", 38.2, -76.8, 30.0);
  const std::string rx = NewRadar("Facility/f2", "rx");
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " BISTATIC " + Rel(tx) + "\n"), "ACK");
  QoTRadar* r = R(rx);
  ASSERT_NE(r->gfx, nullptr);
  ASSERT_NE(r->xmtAccess, nullptr);
  ASSERT_GE(r->xmtAccess->count, 1);
  auto* iv = static_cast<const QoTUtInterval*>(r->xmtAccess->entries[0]);
  const double inside = (iv->start + iv->stop) / 2, outside = iv->start - 600;
  ASSERT_EQ(Say("SETRDRGFX " + Rel(rx) + " XMTRECEIVER ON 6 DOTDASH 3\n"), "ACK");

  // a monostatic radar draws nothing, whatever its flags
  Animate(radar, inside);
  EXPECT_TRUE(Elements(static_cast<int32_t>(R(radar)->gfx->animSegment)).empty());
  // outside the transmitter's access, nothing; inside, one line in the XmtRdr settings
  Animate(rx, outside);
  EXPECT_TRUE(Elements(static_cast<int32_t>(r->gfx->animSegment)).empty());
  Animate(rx, inside);
  auto lines = Elements(static_cast<int32_t>(r->gfx->animSegment));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].color, 6);
  EXPECT_EQ(lines[0].style, 3);
  EXPECT_DOUBLE_EQ(lines[0].width, 3.0);
  EXPECT_EQ(lines[0].points, 2);
  // the line switched off
  ASSERT_EQ(Say("SETRDRGFX " + Rel(rx) + " XMTRECEIVER OFF\n"), "ACK");
  Animate(rx, inside);
  EXPECT_TRUE(Elements(static_cast<int32_t>(r->gfx->animSegment)).empty());

  // during access animation the transmitter's line to the target goes into the open segment
  ASSERT_EQ(Say("SETRDRGFX " + Rel(rx) + " XMTTARGET ON 9 DASHED 2\n"), "ACK");
  QoErr e = 0;
  QoTIvInviewAnimData a{inside,
                        QoAsCbGetDefault(e),
                        reinterpret_cast<QoWord>(r),
                        QoUtGetInstData(fac.c_str(), e),
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};
  const int32_t seg = QoGxSegNewId();
  QoGxSegOpen(seg);
  ExecFirst(rx.c_str(), QO_LOCAL, "InviewAnimGfxFrom", reinterpret_cast<QoWord>(&a), e);
  ExecFirst(radar.c_str(), QO_LOCAL, "InviewAnimGfxFrom", reinterpret_cast<QoWord>(&a), e);
  QoGxSegClose(seg);
  lines = Elements(seg);
  ASSERT_EQ(lines.size(), 1u);  // the monostatic radar added nothing
  EXPECT_EQ(lines[0].color, 9);
  EXPECT_EQ(lines[0].style, 1);
  EXPECT_DOUBLE_EQ(lines[0].width, 2.0);
  QoGxSegDelete(seg);

  // the graphics table's answers
  EXPECT_EQ(ExecFirst(rx.c_str(), QO_LOCAL, "ParentSeg", 0, e), r->gfx->childSegment);
  EXPECT_EQ(ExecFirst(rx.c_str(), QO_LOCAL, "Color", 0, e), r->gfx->lineColor);
  // a pick on the line's segment reaches the radar
  QoTGxSegment* anim = QoGxSegFindOrCreate(static_cast<int32_t>(r->gfx->animSegment));
  ASSERT_NE(anim->pickFn, nullptr);
  EXPECT_EQ(ExecFirst(rx.c_str(), QO_LOCAL, "ObjectPicked", 0, e), 0);
  QoTGxPickArg pick{};
  EXPECT_EQ(ExecFirst(rx.c_str(), QO_LOCAL, "ObjectPicked", reinterpret_cast<QoWord>(&pick), e),
            reinterpret_cast<QoWord>(r));
  anim->pickFn(&pick, anim->pickData);
}

// The distance of a point from the map body's centre.
double Norm(const double* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// The fixed points of the segment's one map line.
std::vector<double> LinePoints(int32_t id) {
  QoTGxSegment* seg = QoGxSegFindOrCreate(id);
  for (QoTGxElement* e = seg && seg->elements ? seg->elements->first : nullptr; e; e = e->next)
    if (e->type == QO_GX_GMLN) {
      auto* l = static_cast<QoTGxMapLineRec*>(e->data);
      if (l->fixed) return std::vector<double>(l->fixed, l->fixed + 3 * l->count);
    }
  return {};
}

TEST_F(RadarGfx, AnEndOnAnotherBodyIsBroughtOntoTheMapsAPlanetIsNot) {
  // the transmitter stands on the Moon; the receiver on the Earth
  QoErr e = 0;
  QoTAsCentBody* moon = QoAsCbFind("Moon", e);
  QoTAsCentBody* earth = QoAsCbGetDefault(e);
  ASSERT_TRUE(moon && earth && moon != earth);
  const std::string luna = Site("luna", 0.0, 0.0, 0.0);
  QoTFacility* fa = QoFaRec(QoUtGetInstData(luna.c_str(), e));
  fa->centralBody = moon;
  double lla[3] = {0, 0, 0};
  QoFaSetPosition(fa, lla, e);
  ASSERT_NEAR(Norm(fa->fixedPos), moon->RefDistance, 1.0);
  const std::string tx = NewRadar("Facility/luna", "tx");
  Site("f2", 38.2, -76.8, 30.0);
  const std::string rx = NewRadar("Facility/f2", "rx");
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " BISTATIC " + Rel(tx) + "\n"), "ACK");
  ASSERT_EQ(Say("SETRDRGFX " + Rel(rx) + " XMTRECEIVER ON 6 SOLID 1\n"), "ACK");
  QoTRadar* r = R(rx);
  // the transmitter seen all day
  if (r->xmtAccess) QoUtListDestroy(r->xmtAccess, e);
  r->xmtAccess = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  QoTUtInterval day{};
  day.start = 0, day.stop = 86400;
  QoUtListAddEntry(QoUtIntervalCopy(&day, e), r->xmtAccess, e);
  r->xmtAccessValid = 1;
  QoTAnimCycleData c = Cycle(43200);
  c.projKind = 2;
  ExecFirst(rx.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&c), e);
  std::vector<double> pts = LinePoints(static_cast<int32_t>(r->gfx->animSegment));
  ASSERT_EQ(pts.size(), 6u);
  // the Moon's end lies a Moon's distance from the Earth, not a Moon's radius
  EXPECT_GT(Norm(pts.data()), 3.5e8);
  EXPECT_LT(Norm(pts.data()), 4.1e8);
  EXPECT_NEAR(Norm(pts.data() + 3), 6.37e6, 3e4);

  // a planet says where it is on the map's body: its end is taken as it answers (a line
  // with neither end on the map's body is not drawn, so the transmitter is on the Earth)
  // (a planet named after no body of the ephemeris file, which this test does not open)
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " BISTATIC " + Rel(radar) + "\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Planet Far\n"), "ACK");
  const std::string planet = P("Planet/Far");
  auto* want = reinterpret_cast<const double*>(
      ExecFirst(planet.c_str(), QO_LOCAL, "ECFPosition", reinterpret_cast<QoWord>(&c.time), e));
  ASSERT_NE(want, nullptr);
  const std::vector<double> at(want, want + 3);
  ASSERT_GT(Norm(at.data()), 3.5e8);
  ASSERT_EQ(Say("SETRDRGFX " + Rel(rx) + " XMTTARGET ON 9 DASHED 2\n"), "ACK");
  QoTIvInviewAnimData a{c.time,
                        earth,
                        reinterpret_cast<QoWord>(r),
                        QoUtGetInstData(planet.c_str(), e),
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};
  const int32_t seg = QoGxSegNewId();
  QoGxSegOpen(seg);
  ExecFirst(rx.c_str(), QO_LOCAL, "InviewAnimGfxFrom", reinterpret_cast<QoWord>(&a), e);
  QoGxSegClose(seg);
  pts = LinePoints(seg);
  ASSERT_EQ(pts.size(), 6u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(pts[3 + size_t(k)], at[size_t(k)], 1.0) << k;
  QoGxSegDelete(seg);
}

TEST(RadarGetters, EachCriterionReadsItsField) {
  QoTRdrSrchTrkPerf st{};
  st.snr1 = 1, st.integratedSnr = 2, st.pulsesIntegrated = 3, st.integrationTime = 4,
  st.dwellTime = 5;
  QoTRdrSarPerf sar{};
  sar.azimuthResolution = 7, sar.integrationTime = 8, sar.timeResolutionProd = 9, sar.areaRate = 10,
  sar.snr = 11, sar.scr = 12, sar.ptcr = 13;
  QoTRdrEnv env{};
  env.closure = 6;
  QoTRdrState s{};
  s.srchTrk = &st;
  s.sar = &sar;
  s.env = &env;
  const std::vector<std::pair<std::string, double>> want = {{"SearchTrack SNR1", 1},
                                                            {"SearchTrack Integrated SNR", 2},
                                                            {"SearchTrack Pulses Integrated", 3},
                                                            {"SearchTrack Integration Time", 4},
                                                            {"SearchTrack Dwell Time", 5},
                                                            {"Closing Velocity", 6},
                                                            {"SAR Az Resolution", 7},
                                                            {"SAR Integration Time", 8},
                                                            {"SAR Time - Resolution", 9},
                                                            {"SAR Area Rate", 10},
                                                            {"SAR SNR", 11},
                                                            {"SAR SCR", 12},
                                                            {"SAR PTCR", 13}};
  int32_t n = 0;
  const QoTRdrGetter* g = QoRdrGetters(&n);
  ASSERT_EQ(n, 13);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(g[i].name);
    EXPECT_EQ(want[size_t(i)].first, g[i].name);
    QoErr e = 7;
    EXPECT_EQ(g[i].get(nullptr, &s, 0.0, 0, 0, e), want[size_t(i)].second);
    EXPECT_EQ(e, 0u);
    // a state without the block: an error, no value
    QoTRdrState none{};
    g[i].get(nullptr, &none, 0.0, 0, 0, e);
    EXPECT_NE(e, 0u);
  }
}

}  // namespace
}  // namespace rdrworld
