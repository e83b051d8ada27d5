// The engine's covariance files, as tools/od/make_semat_fixture.py writes them with numpy:
// the matrix the satellites take, each satellite's packed block, the parameter codes, and
// files whose counts do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "../../platform/TempFolder.h"
#include "OdNumberRows.h"
#include "addons/od/engine/QoODCovariance.h"

namespace {

const std::string kDir = std::string(PYX_TEST_DATA_DIR) + "/od/";

std::vector<std::vector<double>> Matrices() { return odtest::NumberRows(kDir + "PE_SEMat.txt"); }

TEST(QoODCovariance, TheUsedMatrixAndEachSatellitesBlock) {
  const auto rows = Matrices();
  ASSERT_EQ(rows.size(), 40u);
  // The text file holds both 20 by 20 matrices one after the other, so row r of the second binary
  // file is compared with text row 20 + r.
  for (const auto& [file, first] : {std::pair{"PE_SEMat.bin", 0}, std::pair{"PE_SEMat2.bin", 20}}) {
    QoTODCovMatrix m;
    std::string why;
    ASSERT_EQ(QoODReadCovarianceFile(kDir + file, m, &why), 0) << file << ": " << why;
    ASSERT_EQ(m.codes.size(), 20u);
    ASSERT_EQ(m.rows.size(), 20u);
    for (size_t r = 0; r < 20; ++r) {
      // Only the upper triangle is kept: row r starts at its diagonal, so column j sits at index j
      // - r and row 19 has a single element.
      ASSERT_EQ(m.rows[r].size(), 20 - r);
      for (size_t j = r; j < 20; ++j)
        EXPECT_EQ(m.rows[r][j - r], rows[first + r][j]) << file << " " << r << " " << j;
    }
    for (int32_t id : {5, 9}) {
      // A symmetric 6 by 6 block packs into 6 * 7 / 2 = 21 values, row by row from the diagonal.
      double c[21];
      ASSERT_TRUE(QoODSatelliteCovariance(m, id, c)) << id;
      // Satellite 9 starts at index 7, not 6, so its block cannot be found by counting in sixes.
      const size_t at = id == 5 ? 0 : 7;
      int k = 0;
      for (size_t i = 0; i < 6; ++i)
        for (size_t j = i; j < 6; ++j) EXPECT_EQ(c[k++], rows[first + at + i][at + j]) << id;
    }
    double none[21];
    EXPECT_FALSE(QoODSatelliteCovariance(m, 7, none));
  }
  // The code is read as 15 digits, so the leading zeros a double cannot hold count towards each
  // digit's position.
  const QoTODParamCode p = QoODDecodeParamCode(1130000005.0);  // "000001130000005"
  EXPECT_EQ(p.kind, 0);
  EXPECT_EQ(p.arc, 1);
  EXPECT_EQ(p.group, 1);
  EXPECT_EQ(p.component, 3);
  EXPECT_EQ(p.trackingId, 5);
  const QoTODParamCode arc = QoODDecodeParamCode(10001200000000.0);  // "010001200000000"
  EXPECT_EQ(arc.kind, 1);
  EXPECT_EQ(arc.arc, 1);
  EXPECT_EQ(arc.subKind, 2);
}

TEST(QoODCovariance, FilesThatCannotBeTrustedAreRefused) {
  QoTODCovMatrix m;
  EXPECT_EQ(QoODReadCovarianceFile(kDir + "absent.bin", m), 305);
  std::ifstream in(kDir + "PE_SEMat.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  pyxtest::TempFolder t;
  for (size_t cut : {bytes.size() - 20, size_t{600}, size_t{100}, size_t{2}}) {
    // Declared inside the loop so that a message left by an earlier cut cannot satisfy the check
    // below.
    std::string why;
    EXPECT_EQ(QoODReadCovarianceFile(t.write("cut.bin", bytes.substr(0, cut)), m, &why), -1) << cut;
    EXPECT_FALSE(why.empty());
  }
  // a parameter count far beyond the file
  std::string big = bytes;
  const double n = 1e12;
  // The count is the fifteenth double after four leading bytes, at offset 4 + 112 = 116; the
  // 100-byte cut above ends before it.
  std::memcpy(&big[4 + 14 * 8], &n, 8);
  EXPECT_EQ(QoODReadCovarianceFile(t.write("big.bin", big), m), -1);
}

}  // namespace
