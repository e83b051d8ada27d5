#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePathBlock.h"

namespace {

// The element-set selection's two flags take only whole yes words: "N" and "E" used to read
// as yes because they are pieces of "YESONTRUE".
TEST(VePathBlock, SelectionFlagsTakeOnlyWholeYesWords) {
  struct Case {
    const char* word;
    int32_t on;
  };
  const Case cases[] = {{"True", 1}, {"YES", 1}, {"y", 1}, {"1", 1}, {"False", 0},
                        {"N", 0},    {"E", 0},   {"S", 0}, {"no", 0}};
  for (const Case& c : cases) {
    std::string text = std::string("FileSel ") + c.word + "\nApplyToAll " + c.word +
                       "\nSelType 3\nEND TLESelection\n";
    FILE* f = fmemopen(text.data(), text.size(), "rb");
    ASSERT_NE(f, nullptr);
    QoTVeTleSelection sel{};
    sel.fileSel = sel.applyToAll = 7;
    QoErr err = 0;
    QoVeLoadTleSelection(f, &sel, err);
    std::fclose(f);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(sel.fileSel, c.on) << c.word;
    EXPECT_EQ(sel.applyToAll, c.on) << c.word;
    EXPECT_EQ(sel.selType, 3) << c.word;
  }
}

}  // namespace
