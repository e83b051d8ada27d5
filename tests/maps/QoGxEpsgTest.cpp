// The GeoTIFF code lookup against PROJ's own view of the same systems
// (tools/make_epsg_tables.py): ellipsoid and projection parameters; e^2 from a and b where
// the ellipsoid is given so; unknown codes refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/QoMMem.h"
#include "maps/QoGxEpsg.h"

namespace {

TEST(Epsg, LookupAgainstProj) {
  std::ifstream f(PYX_TEST_DATA_DIR "/maps/epsg_reference.txt");
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int code;
    double a, b, invF, lat0, lon0, k, fe, fn;
    s >> code >> a >> b >> invF >> lat0 >> lon0 >> k >> fe >> fn;
    QoTGxEpsgPcs* r = QoGxEpsgLookupPcs(code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->a, a) << code;
    // the tables keep 298.25722 for WGS 84 and GRS 1980: e^2 within 1e-9 of the longer figure
    EXPECT_NEAR(r->e2, 1 - b * b / (a * a), 1e-9) << code;
    EXPECT_EQ(r->latOrigin, lat0) << code;
    EXPECT_NEAR(r->centralMeridian, lon0, 1e-12) << code;
    EXPECT_NEAR(r->scale, k, 1e-12) << code;
    EXPECT_NEAR(r->falseEasting, fe, 1e-6) << code;
    EXPECT_NEAR(r->falseNorthing, fn, 1e-6) << code;
    QoErr e;
    QoMMemFree(r, e);
    ++rows;
  }
  EXPECT_GE(rows, 5);
}

TEST(Epsg, StoredValuesAndUnknownCodes) {
  QoTGxEpsgPcs* r = QoGxEpsgLookupPcs(32611);
  ASSERT_NE(r, nullptr);
  double f = 1 / 298.25722;
  EXPECT_EQ(r->e2, 2 * f - f * f);
  EXPECT_EQ(r->gcsCode, 4326);
  EXPECT_EQ(r->projCode, 16011);
  QoErr e;
  QoMMemFree(r, e);
  r = QoGxEpsgLookupPcs(26711);  // Clarke 1866 by its axes
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->e2, 1 - 6356583.8 * 6356583.8 / (6378206.4 * 6378206.4));
  EXPECT_EQ(r->b, 6356583.8);
  QoMMemFree(r, e);
  for (int32_t code : {32767, 0, -1, 4326}) EXPECT_EQ(QoGxEpsgLookupPcs(code), nullptr) << code;
}

}  // namespace
