// What the radar commands leave in the records beyond the radar file: a radar made monostatic
// again holds nothing of its transmitter, a gain file is read when it is named, a refused
// transmitter changes nothing.
#include <gtest/gtest.h>

#include "../../platform/TempFolder.h"
#include "RadarWorld.h"

namespace rdrworld {
namespace {

class RadarCommands : public World {};

TEST_F(RadarCommands, TransmitterReferencesAndTheGainFile) {
  Site("f2", 38.2, -76.8, 30.0);
  const std::string rx = NewRadar("Facility/f2", "rx");
  QoTRadar* r = R(rx);
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " BISTATIC " + Rel(radar) + "\n"), "ACK");
  EXPECT_EQ(r->system->monostatic, 0);
  EXPECT_EQ(r->system->xmtRadar, R(radar));
  // the receiver looks at the satellite with the transmitter's tables in its entry
  ASSERT_FALSE(AccessOf(rx, sat).empty());
  ASSERT_GE(r->targets->count, 1);
  QoErr e = 0;
  const QoTRdrTarget* entry = QoRdrFindTarget(r, QoUtGetInstData(sat.c_str(), e));
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->xmtTables, nullptr);
  // monostatic again: no path, no pointer; the access computed again holds no transmitter tables
  ASSERT_EQ(Say("SETRDRDEFN " + Rel(rx) + " MONOSTATIC 45 WAVE 0.2\n"), "ACK");
  EXPECT_EQ(r->system->monostatic, 1);
  EXPECT_EQ(r->system->bistaticXmtr, nullptr);
  EXPECT_EQ(r->system->xmtRadar, nullptr);
  for (int32_t i = 0; i < r->targets->count; ++i)
    EXPECT_EQ(static_cast<const QoTRdrTarget*>(r->targets->entries[i])->xmtTables, nullptr);
  EXPECT_DOUBLE_EQ(r->searchTrack->unambigVel, r->searchTrack->prf * 0.2 / 4);
  // the old transmitter going away no longer reaches the receiver
  ASSERT_EQ(Say("UNLOAD / " + Rel(radar) + "\n"), "ACK");
  EXPECT_EQ(r->system->monostatic, 1);
  EXPECT_DOUBLE_EQ(r->system->peakPower, 45.0);

  // a gain file is read when it is named; one that does not read changes nothing
  pyxtest::TempFolder tmp;
  const std::string ig =
      tmp.write("g.ig",
                "pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\nNUMPOINTS 3\n"
                "INTERPOLATE No\nGAINDATA\n1 0.0\n2 2.8\n10 9.5\nEND GAINDATA\n"
                "END PulseData\nEND IntegrationGain\n");
  const std::string bad =
      tmp.write("bad.ig", "pyx.v.4.0\nNUMPOINTS 3\nGAINDATA\n1 0\n2 3\nEND GAINDATA\n");
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(rx) + " FIXEDPRF GAINFILE " + ig + "\n"), "ACK");
  ASSERT_NE(r->searchTrack->gainTable, nullptr);
  ASSERT_NE(r->searchTrack->gainTable->points, nullptr);
  EXPECT_EQ(r->searchTrack->gainTable->points->count, 3);
  EXPECT_EQ(r->searchTrack->intGainFlag, 3);
  const QoTRdrSrchTrk* before = r->searchTrack;
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(rx) + " FIXEDPRF GAINFILE " + bad + "\n"), "NACK");
  EXPECT_EQ(r->searchTrack, before);
  EXPECT_EQ(r->searchTrack->gainTable->points->count, 3);
  // another integrator drops the table with the flag
  ASSERT_EQ(Say("SETRDRSEARCHTRACK " + Rel(rx) + " FIXEDPRF EXPONENT 0.8\n"), "ACK");
  EXPECT_EQ(r->searchTrack->gainTable, nullptr);
  EXPECT_EQ(r->searchTrack->intGainFlag, 2);
}

}  // namespace
}  // namespace rdrworld
