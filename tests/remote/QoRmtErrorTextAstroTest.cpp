// The refusals of bodies, ephemeris, orbits, geometry, propagators, terrain, an area of the table
// of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RmtErrorTexts.h"

namespace rmt_error_texts {

Area AstroArea() {
  return {"astro",
          {},
          [](ErrorTexts&) {},
          [](const std::string&) { return std::vector<Row>{}; },
          [] { return std::vector<Unmet>{}; }};
}

TEST_F(ErrorTexts, AstroRefusalsNameTheirModulesText) { RunArea(*this, AstroArea()); }

}  // namespace rmt_error_texts
