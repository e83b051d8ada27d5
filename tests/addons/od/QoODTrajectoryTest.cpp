// The engine's trajectory files, as tools/od/make_trajectory_fixture.py writes them with
// numpy: read back exactly for either satellite; refused when the satellite has no slot, the
// file is cut short or holds more points than its header's capacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "../../platform/TempFolder.h"
#include "OdNumberRows.h"
#include "addons/od/engine/QoODTrajectory.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

const std::string kDir = std::string(PYX_TEST_DATA_DIR) + "/od/";

// Owns the three arrays the reader allocates, so they go back through QoMMemFree. Copying a filled
// Table would free them twice.
struct Table {
  int32_t count = 0, error = 0;
  double *t = nullptr, *p = nullptr, *v = nullptr;
  std::string why;
  ~Table() {
    QoErr e = 0;
    for (double* x : {t, p, v})
      if (x) QoMMemFree(x, e);
  }
};

// A failed ASSERT here leaves only this helper, and the caller runs on with its Table unfilled.
// Pass a fresh Table each time, since the reader's pointers overwrite the old ones without freeing
// them.
void Read(const std::string& path, int32_t id, Table& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  QoODReadTrajectory(f, id, &out.count, &out.t, &out.p, &out.v, &out.error, &out.why);
  std::fclose(f);
}

TEST(QoODTrajectory, ReadBackExactlyForEitherSatellite) {
  const auto rows = odtest::NumberRows(kDir + "PE_Trj21.txt");
  ASSERT_EQ(rows.size(), 10u);
  for (int32_t id : {5, 21}) {
    Table tab;
    Read(kDir + "PE_Trj21.bin", id, tab);
    ASSERT_EQ(tab.error, 0) << tab.why;
    ASSERT_EQ(tab.count, 5);
    int i = 0;
    for (const auto& r : rows) {
      // The text holds both satellites' rows, so i counts only the matching ones and stays in step
      // with the points read.
      if (r[0] != id) continue;
      QoErr e = 0;
      EXPECT_EQ(tab.t[i], QoUtDateJEDToEpSec(r[1], e)) << id << " " << i;
      // Three doubles a point: for i = 2, c = 1 the y values sit at index 7, against columns 3 and
      // 6 of the row.
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(tab.p[3 * i + c], r[2 + c]) << id << " " << i;
        EXPECT_EQ(tab.v[3 * i + c], r[5 + c]) << id << " " << i;
      }
      ++i;
    }
    EXPECT_EQ(i, 5);
    EXPECT_NEAR(tab.t[1] - tab.t[0], 60.0, 1e-6);
  }
}

TEST(QoODTrajectory, FilesThatCannotBeTrustedAreRefused) {
  Table noSlot;
  Read(kDir + "PE_Trj21.bin", 99, noSlot);
  EXPECT_EQ(noSlot.error, -1);
  EXPECT_EQ(noSlot.why, "no slot for the satellite");
  EXPECT_EQ(noSlot.t, nullptr);
  Table full;
  Read(kDir + "PE_Trj22.bin", 5, full);
  EXPECT_EQ(full.error, -1);
  EXPECT_EQ(full.why, "more points than the header's capacity");
  // cut before the end marker, and inside the header
  pyxtest::TempFolder tmp;
  std::ifstream in(kDir + "PE_Trj21.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The fixture must be longer than 16512 bytes: the subtraction is unsigned, and a wrapped result
  // would make substr keep the whole file.
  for (size_t cut : {bytes.size() - 16 * 1032, size_t{5000}, size_t{3}}) {
    const std::string p = tmp.write("cut.bin", bytes.substr(0, cut));
    Table t;
    Read(p, 5, t);
    EXPECT_EQ(t.error, -1) << cut;
    EXPECT_EQ(t.t, nullptr) << cut;
  }
  int32_t count = 0, error = 0;
  // With no file the array outputs are null too, so the error has to be reported without writing
  // through them.
  QoODReadTrajectory(nullptr, 5, &count, nullptr, nullptr, nullptr, &error);
  EXPECT_EQ(error, -1);
}

}  // namespace
