// The refusals of core, math, units, dates, the object classes, access, an area of the table of
// errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RmtErrorTexts.h"

namespace rmt_error_texts {

Area ObjectsArea() {
  return {"objects",
          {},
          [](ErrorTexts&) {},
          [](const std::string&) { return std::vector<Row>{}; },
          [] { return std::vector<Unmet>{}; }};
}

TEST_F(ErrorTexts, ObjectsRefusalsNameTheirModulesText) { RunArea(*this, ObjectsArea()); }

}  // namespace rmt_error_texts
