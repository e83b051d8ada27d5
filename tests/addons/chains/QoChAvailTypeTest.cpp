// The availability-type registry: order, lookup by name whatever its case and spacing, and
// the empty registry before and after.
#include <gtest/gtest.h>

#include "addons/chains/QoChAvailType.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"

namespace {

void* NewData(QoWord, QoErr& err) {
  err = 0;
  return nullptr;
}

TEST(QoChAvailType, RegisteredInOrderAndFoundByName) {
  QoErr err = 0;
  EXPECT_EQ(QoChFindAvailType("Access"), nullptr);
  QoChFreeAvailTypes(err);  // nothing registered: nothing to do
  EXPECT_EQ(err, 0u);
  QoChRegisterAvailType("Always Active", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 3,
                        err);
  QoChRegisterAvailType("Lat Bounds", nullptr, NewData, nullptr, nullptr, nullptr, nullptr, 8, 2,
                        err);
  ASSERT_EQ(err, 0u);
  QoChRegisterAvailType(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, err);
  EXPECT_EQ(err, 4000u);
  QoTList* all = QoChGetAvailTypes(err);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->count, 2);
  EXPECT_STREQ(static_cast<QoTChAvailType*>(all->entries[0])->name, "Always Active");
  QoUtListDelete(all, err);  // not owning: the registry keeps its entries
  const QoTChAvailType* t = QoChFindAvailType(" lat  BOUNDS");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->code, 8);
  EXPECT_EQ(t->mask, 2);
  EXPECT_EQ(t->create, NewData);
  EXPECT_EQ(QoChFindAvailType("Lat"), nullptr);
  QoChFreeAvailTypes(err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoChFindAvailType("Lat Bounds"), nullptr);
  all = QoChGetAvailTypes(err);
  EXPECT_EQ(all->count, 0);
  QoUtListDelete(all, err);
}

}  // namespace
