// The KELM commands over a real loopback connection: acknowledged when they take effect,
// refused and without effect when a word is wrong.
#include <gtest/gtest.h>

#include "../../remote/RemoteWorld.h"
#include "addons/od/QoFaOD.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "core/QoUtDir.h"
#include "core/QoUtObjectState.h"

namespace {

template <class T>
T* Kelm(const std::string& path) {
  QoErr e = 0;
  QoTInst* in = QoObjResolveInst(path.c_str(), e);
  for (int32_t i = 1; in && in->exts && i <= QoUtListNumEntries(in->exts, e); ++i) {
    auto* x = static_cast<QoTExtInst*>(QoUtListGetNthEntry(i, in->exts, e));
    if (x && x->ext && std::string(x->ext->name) == "KELM") return reinterpret_cast<T*>(x->data);
  }
  return nullptr;
}

class Wire : public rmttest::Remote {};

TEST_F(Wire, KelmCommandsOverTheConnection) {
  ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Satellite s\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Facility f\n"), "ACK");
  const std::string sc = "/Application/PYX/Scenario/sc";
  EXPECT_EQ(Say("KELM */Satellite/s SETTRKID 12\n"), "ACK");
  EXPECT_EQ(Kelm<QoTODVehicle>(sc + "/Satellite/s")->trackingId, 12);
  EXPECT_EQ(Say("KELM */Facility/f SETPOSITIONSIGMA ALTSIGMA 0.005 ON\n"), "ACK");
  EXPECT_EQ(Kelm<QoTODFacility>(sc + "/Facility/f")->posSigma[2], 0.005);
  const std::string refused = Say("KELM */Facility/f SETPOSITIONSIGMA ALTSIGMA 1 NONSENSE\n");
  EXPECT_EQ(refused.substr(0, 4), "NACK");
  EXPECT_NE(refused.find("Unrecognized Parameter: NONSENSE"), std::string::npos);
  EXPECT_EQ(Kelm<QoTODFacility>(sc + "/Facility/f")->posSigma[2], 0.005)
      << "a refused command changes nothing";
  EXPECT_EQ(Say("KELM * SETFORCEMODEL MAXDEGREE 30\n"), "ACK");
  EXPECT_EQ(Kelm<QoTODScenario>(sc)->maxDegree, 30);
  // no tracking files: nothing to format
  ASSERT_EQ(
      QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", PYX_ODENGINE_DIR),
      0);
  const std::string run = Say("RUNTDF *\n");
  EXPECT_EQ(run.substr(0, 4), "NACK");
  EXPECT_NE(run.find("No tracking data files selected"), std::string::npos) << run;
  // the scenario was made before the setting, so its database files name an engine folder
  // that is not there: the run stops at the check of the first one
  const std::string od = Say("PERFORMOD *\n");
  EXPECT_EQ(od.substr(0, 4), "NACK");
  EXPECT_NE(od.find("The Flux, Polar Motion, and UT1 File is not valid:"), std::string::npos) << od;
}

}  // namespace
