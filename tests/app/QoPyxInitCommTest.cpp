// Start-up's communication steps: antenna types, loss and refraction models and modulations
// are registered in their order and every one of those registries is freed at shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AppTestSupport.h"
#include "addons/comm/QoCoMod.h"
#include "addons/comm/rf/QoRf.h"
#include "app/QoPyxInit.h"
#include "objects/antenna/QoAntenna.h"

namespace {

class CommStartup : public apptest::AppWorld {};

const QoTPyxStepResult* StepNamed(const char* name) {
  for (const QoTPyxStepResult& r : QoPyxInitReport())
    if (r.name == std::string(name)) return &r;
  return nullptr;
}

TEST_F(CommStartup, RegistriesComeUpAndGoDown) {
  ASSERT_EQ(QoPyxInit(), 0u);
  const char* steps[] = {"antenna types", "propagation-loss and refraction models", "modulations"};
  int32_t last = 0;
  for (const char* s : steps) {
    const QoTPyxStepResult* r = StepNamed(s);
    ASSERT_NE(r, nullptr) << s;
    EXPECT_EQ(r->status, QO_STEP_DONE) << s << ": " << r->note;
    EXPECT_GT(r->number, last) << s;
    last = r->number;
  }
  QoErr err = 0;
  QoTList* types = QoAntennaGetTypeList(QO_ANT_COMM | QO_ANT_RADAR);
  EXPECT_EQ(QoUtListNumEntries(types, err), 7);
  QoUtListDelete(types, err);
  QoTCoMod* m = QoCoGetModulation("QPSK", err);
  EXPECT_NE(m, nullptr);
  QoCoModFree(m, err);
  QoTList* refr = QoRfRefractionModelNames(err);
  EXPECT_EQ(QoUtListNumEntries(refr, err), 2);
  QoUtListDelete(refr, err);
  QoPyxStop(err);
  EXPECT_EQ(err, 0u);
  // every communication registry is gone, the refraction models too
  EXPECT_EQ(QoAntennaGetTypeList(QO_ANT_COMM), nullptr);
  EXPECT_EQ(QoCoGetModulationList(), nullptr);
  EXPECT_EQ(QoRfGetLossModelList(err), nullptr);
  EXPECT_EQ(QoRfRefractionModelNames(err), nullptr);
}

}  // namespace
