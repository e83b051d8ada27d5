// The refusals of add-ons, application, graphics, maps, pages, remote, reports, an area of the
// table of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RmtErrorTexts.h"

namespace rmt_error_texts {

Area AddonsArea() {
  return {"addons",
          {},
          [](ErrorTexts&) {},
          [](const std::string&) { return std::vector<Row>{}; },
          [] { return std::vector<Unmet>{}; }};
}

TEST_F(ErrorTexts, AddonsRefusalsNameTheirModulesText) { RunArea(*this, AddonsArea()); }

}  // namespace rmt_error_texts
