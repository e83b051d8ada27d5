// Map line files, the layers drawn at a resolution with the step down, and the numbered files
// of the finest level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"

namespace fs = std::filesystem;

namespace {

std::string Binary(const std::vector<std::vector<float>>& recs) {
  std::string s;
  for (const auto& r : recs) {
    int32_t n = int32_t(r.size() / 2);
    s.append(reinterpret_cast<const char*>(&n), 4);
    s.append(reinterpret_cast<const char*>(r.data()), r.size() * 4);
  }
  return s;
}

std::vector<int32_t> Counts(const std::string& bytes) {
  std::vector<int32_t> c;
  QoGxMapsParseLineFile(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.map",
      [](const QoTGxMapRecord* r, void* d) {
        static_cast<std::vector<int32_t>*>(d)->push_back(r->count);
      },
      &c);
  return c;
}

class MapLines : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxDeviceInit(9);
    QoGxMaLinesResetForTest();
    QoGxMaAttrInstall();
    dir_ = fs::temp_directory_path() / ("pyx_maps_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxMaLinesResetForTest();
    fs::remove_all(dir_);
  }
  void Put(const std::string& rel, const std::string& bytes) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST_F(MapLines, TextAndBinaryRecordsAndTheirLimits) {
  std::vector<float> two = {10, 20, 11, 21}, one = {5, 5};
  std::vector<float> full(500, 1.0f), over(502, 1.0f);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> counts;
  } cases[] = {
      {"text", "2 10.0 20.0 11.0 21.0\n1 5 5\n", {2, 1}},
      {"text, second byte a line feed", "2\n10 20 11 21\n", {2}},
      {"binary", Binary({two, one}), {2, 1}},
      {"250 points", Binary({full}), {250}},
      {"251 points: refused, the file ends", Binary({two, over, two}), {2}},
      {"negative count", std::string("\xff\xff\xff\xff", 4), {}},
      {"text over 250", "251 1 1\n", {}},
      {"truncated binary", Binary({two}).substr(0, 10), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Counts(c.bytes), c.counts) << c.what;
}

TEST_F(MapLines, LayersStepDownWhereNoFileIsAndShighNeverDoes) {
  std::vector<float> line = {0, 0, 10, 10, 20, 5};
  Put("binary/lendian/RWDB2_Test/high/a.map", Binary({line, {1, 1}}));
  Put("ascii/RWDB2_Text/low/b.map", "3 0 0 5 5 10 0\n");
  QoErr e;
  QoTGxMapAttributes* a = QoGxMapAttrCopy(nullptr, e);
  a->layers = QoGxMapLayerListNew(e);
  for (const char* n : {"RWDB2_Test", "RWDB2_Text"}) {
    auto* l = QoMMemNew<QoTGxMapLayer>(e);
    l->fileName = QoUtFileNewText(n);
    l->displayName = QoUtFileNewText(n);
    l->shown = 1;
    l->color = 2;
    QoUtListAddEntry(l, a->layers, e);
  }
  int32_t root = QoGxSegNewId();
  QoGxSegOpen(root);
  QoGxSegClose(root);
  auto lines = [&](const char* name) {
    QoErr le;
    for (int32_t i = 1; i <= a->layers->count; ++i) {
      auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, a->layers, le));
      if (std::string(l->fileName) != name) continue;
      int32_t n = 0;
      QoTGxSegment* s = QoGxSegFind(nullptr, l->segId);
      for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
        n += el->type == QO_GX_GPLN;
      return n;
    }
    return -1;
  };
  struct Case {
    int32_t resolution, after, test, text;
  } cases[] = {{4, 3, 1, 0}, {3, 3, 1, 0}, {2, 1, 0, 1}, {5, 5, 0, 0}};
  for (const Case& c : cases) {
    a->resolution = c.resolution;
    QoGxMakeMapsDrawLayers(dir_.c_str(), a, root, e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(a->resolution, c.after) << c.resolution;
    // the first layer's segment also holds the map outline
    EXPECT_EQ(lines("RWDB2_Test"), c.test + 1) << c.resolution;
    EXPECT_EQ(lines("RWDB2_Text"), c.text) << c.resolution;
  }
  QoGxMapAttrFree(a, e);
  QoGxMakeMapsDrawLayers(nullptr, nullptr, root, e);
  EXPECT_EQ(e, 10000u);
}

TEST_F(MapLines, NumberedFilesOfTheFinestLevel) {
  Put("shigh/1.map", "2 0 0 1 1\n");
  Put("shigh/2a.map", "2 0 0 1 1\n");
  Put("shigh/3.map", "2 0 0 1 1\n");
  QoErr e;
  QoTGxProjection p{};
  p.code = QO_GX_PROJ_EQCYL;
  double world[4] = {-90, -180, 90, 180};
  // without a grid file every numbered file
  QoGxMaMarkVisibleFiles(world, &p, 5, e);
  QoTList* l = QoGxMapsListResFiles((dir_ / "shigh").c_str(), "shigh", e);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 3);
  QoUtListDelete(l, e);
  // a grid file whose second line is longer than 254 characters keeps its numbers in its cell
  std::string longLine = "3" + std::string(300, ' ') + "1";
  std::string grid = "2\n" + longLine + "\n";
  for (int i = 2; i < 162; ++i) grid += (i == 18 * 2 + 9 ? "1 3\n" : "\n");
  Put("grid.txt", grid);
  QoGxMaSetGridFilePath((dir_ / "grid.txt").c_str());
  QoGxMaGridCreate(e);
  QoGxMaGridRead(e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoGxMaGridCell(1), (std::vector<int32_t>{3, 1}));
  EXPECT_TRUE(QoGxMaGridCell(2).empty());
  // a zoom box over latitudes 30..50, longitudes 0..10: rows 2, columns 9
  double box[4] = {30, 0, 50, 10};
  QoGxMaMarkVisibleFiles(box, &p, 5, e);
  EXPECT_EQ(QoGxMaFileNeeded(1), 1);
  EXPECT_EQ(QoGxMaFileNeeded(3), 1);
  EXPECT_EQ(QoGxMaFileNeeded(2), 0);
  // corners off a MOLLWEIDE map: the edge points where the view leaves the map count
  QoTGxProjection m{};
  m.code = QO_GX_PROJ_MOLLWEIDE;
  double wide[4] = {-100, -200, 100, 200};
  QoGxMaMarkVisibleFiles(wide, &m, 5, e);
  // (the whole map lies inside the view: every column, not only the centre meridian's)
  EXPECT_EQ(QoGxMaFileNeeded(2), 1);  // cell 0 (the north-west corner of the world)
  QoGxMaSetGridFilePath("");
  QoGxMaGridRead(e);
  EXPECT_EQ(e, QoErr(-2));
  EXPECT_EQ(QoGxMaGridLoaded(), 0);
}

}  // namespace

// The Earth's map lines made at set-up from GSHHG's binned files, against GMT's own decode of
// a sample of them (tools/make_map_lines_reference.sh): every GMT segment is a line of our
// file, point for point to 1e-5 deg, and where the sample is the file's whole 20-degree cell
// the file holds no other line. Lines longer than a record go on in the next record from the
// last point, so full records are joined back before comparing.
TEST(EarthMapLines, AgreeWithGmtDecode) {
  const fs::path maps = fs::path(PYX_SOURCE_DATA_DIR) / "PyxData/CentralBodies/Earth/maps";
  if (!fs::exists(maps / "RWDB2Panels.txt"))
    GTEST_SKIP() << "no map lines in " << maps << " (made by scripts/deps.sh from gmt-gshhg)";
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/maps/gmt_coast_sample.txt");
  ASSERT_TRUE(ref.good());
  struct Block {
    std::string layer, res, file, kind;
    std::vector<std::vector<std::pair<double, double>>> segs;  // lat, lon
  };
  std::vector<Block> blocks;
  for (std::string line; std::getline(ref, line);) {
    if (line.rfind("> ", 0) == 0) {
      Block b;
      std::istringstream in(line.substr(2));
      in >> b.layer >> b.res >> b.file >> b.kind;
      blocks.push_back(b);
    } else if (line == ">") {
      blocks.back().segs.emplace_back();
    } else if (!line.empty()) {
      double lon, lat;
      std::istringstream(line) >> lon >> lat;
      blocks.back().segs.back().push_back({lat, lon});
    }
  }
  ASSERT_EQ(blocks.size(), 5u);
  // the panel file names every cell's own file
  QoErr e;
  QoGxMaLinesResetForTest();
  QoGxMaSetGridFilePath((maps / "RWDB2Panels.txt").c_str());
  QoGxMaGridCreate(e);
  QoGxMaGridRead(e);
  ASSERT_EQ(e, 0);
  ASSERT_EQ(QoGxMaGridCell(27), std::vector<int32_t>{28});
  ASSERT_EQ(QoGxMaGridCell(161), std::vector<int32_t>{162});
  QoGxMaLinesResetForTest();
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.layer + " " + b.res);
    ASSERT_FALSE(b.segs.empty());
    std::ifstream f(maps / "binary/lendian" / b.layer / b.res / (b.file + ".map"),
                    std::ios::binary);
    ASSERT_TRUE(f.good());
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::pair<double, double>>> ours;
    struct Ctx {
      std::vector<std::vector<std::pair<double, double>>>* out;
      int32_t lastCount = 0;
      int32_t maxCount = 0;
    } ctx{&ours};
    QoGxMapsParseLineFile(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "sample.map",
        [](const QoTGxMapRecord* r, void* d) {
          auto* c = static_cast<Ctx*>(d);
          c->maxCount = std::max(c->maxCount, r->count);
          bool joins =
              c->lastCount == QO_GX_MAP_RECORD_MAX && !c->out->empty() &&
              c->out->back().back() == std::make_pair(double(r->points[0]), double(r->points[1]));
          if (!joins) c->out->emplace_back();
          for (int32_t i = joins ? 1 : 0; i < r->count; ++i)
            c->out->back().push_back({r->points[2 * i], r->points[2 * i + 1]});
          c->lastCount = r->count;
        },
        &ctx);
    EXPECT_LE(ctx.maxCount, QO_GX_MAP_RECORD_MAX);
    if (b.kind == "whole") {
      EXPECT_EQ(ours.size(), b.segs.size());
    }
    size_t longest = 0;
    for (const auto& g : b.segs) {
      longest = std::max(longest, g.size());
      auto same = [&](const std::vector<std::pair<double, double>>& o) {
        if (o.size() != g.size()) return false;
        for (size_t i = 0; i < g.size(); ++i)
          if (std::fabs(o[i].first - g[i].first) > 1e-5 ||
              std::fabs(o[i].second - g[i].second) > 1e-5)
            return false;
        return true;
      };
      EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), same))
          << "GMT's segment of " << g.size() << " points from " << g[0].first << ", "
          << g[0].second;
    }
    if (b.res == "shigh") {
      EXPECT_GT(longest, size_t(QO_GX_MAP_RECORD_MAX));
    }  // the join was needed
  }
}
