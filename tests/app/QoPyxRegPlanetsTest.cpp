// The start-up rows of planets and stars: their providers in the registry with their flags,
// and the line-of-sight constraint of both classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/QoPyxRegPlanets.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoPl.h"
#include "reports/QoRpData.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestTree.h"

namespace {

QoTList* gRegistry = nullptr;
// Yields the address of a static, so NEW returns a nonzero handle that needs no freeing; the comma
// expression clears err before the value is returned.
QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t w;
  return err = 0, reinterpret_cast<QoWord>(&w);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord Registry(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(gRegistry);
}

// Scans the classes for an exact name, then looks the display name up in that class's own provider
// list. An unknown class gives null.
const QoTRpDataProvider* Provider(const char* cls, const char* display) {
  QoErr e = 0;
  QoUtListIterate(gRegistry, e);
  while (auto* c = static_cast<QoTRpDataClass*>(QoUtListNextEntry(gRegistry, e))) {
    if (std::strcmp(c->name, cls) != 0) continue;
    // Only the display name is filled in, since this entry serves purely as a search key.
    QoTRpDataProvider key{const_cast<char*>(display), nullptr, 0};
    return static_cast<const QoTRpDataProvider*>(QoUtListGetEntry(&key, c->providers, e));
  }
  return nullptr;
}

TEST(RegPlanets, ProvidersAndConstraintsOfPlanetsAndStars) {
  QoErr err;
  QoUtObjectInit(err);
  gRegistry = QoUtListCreate(QoRpDataClassFree, QoRpDataClassCompare, QO_LIST_SORTED, err);
  static const QoTMethod app[] = {
      {"NEW", Dummy, 0}, {"UNLOAD", Zero, 0}, {"AppDataRegistry", Registry, 0}};
  // The count must match the rows of app.
  QoUtDefineClass("Application", app, 3, err);
  pyxtest::DefineClassTables("Planet", {QoPlMethods}, err);
  ASSERT_EQ(err, 0u);
  pyxtest::DefineClassTables("Star", {QoStMethods}, err);
  ASSERT_EQ(err, 0u);
  pyxtest::BuildClassChain({{"Application"}, {"Planet", "Star"}});
  QoUtCreateInst("/Application", "PYX", err);
  ASSERT_EQ(err, 0u);

  QoPyxRegisterPlanetProviders(err);
  EXPECT_EQ(err, 0u);
  const char* planet[] = {"Cartesian Position", "LLA State", "Heliocentric Classical Elements",
                          "Apparent LLR State", "Apparent Heliocentric Cartesian Velocity"};
  for (const char* d : planet) {
    const QoTRpDataProvider* p = Provider("Planet", d);
    // Stops the test here on a missing row, before p is dereferenced.
    ASSERT_NE(p, nullptr) << d;
    EXPECT_EQ(p->flags, 2u) << d;
  }
  const QoTRpDataProvider* j2000 = Provider("Star", "J2000 Position");
  ASSERT_NE(j2000, nullptr);
  EXPECT_STREQ(j2000->service, "J2000Pos");
  EXPECT_EQ(j2000->flags, 17u);

  QoPyxRegisterPlanetConstraints(err);
  EXPECT_EQ(err, 0u);
  for (const char* cls : {"Planet", "Star"}) {
    const QoTIvConstraintType* t = QoIvFindConstraintType(cls, "LineOfSight");
    ASSERT_NE(t, nullptr) << cls;
    EXPECT_EQ(t->kind, QO_IV_KIND_BOOLEAN);
    EXPECT_EQ(t->priority, 3);
    EXPECT_DOUBLE_EQ(t->step, 0.17);
    // strcmp gives 0 for Star, so Star expects 1 and Planet 0.
    EXPECT_EQ(t->keepBoth, std::strcmp(cls, "Star") == 0 ? 1 : 0);
    // Radars look at planets and stars; a sensor's own constraints decide for it.
    std::vector<std::string> observers;
    QoErr e = 0;
    QoUtListIterate(t->classes, e);
    while (auto* c = static_cast<const char*>(QoUtListNextEntry(t->classes, e)))
      observers.emplace_back(c);
    // Vector equality also checks the order of the nine names.
    EXPECT_EQ(observers,
              (std::vector<std::string>{"Facility", "Target", "GroundVehicle", "Satellite",
                                        "LaunchVehicle", "Missile", "Aircraft", "Ship", "Radar"}))
        << cls;
  }
  QoIvFreeConstraintTypes(err);
  QoPyxFreePlanetConstraints(err);
  QoUtObjectShutdown(err);
  QoUtListDelete(gRegistry, err);
  // Keeps Registry from handing out the deleted list.
  gRegistry = nullptr;
}

}  // namespace
