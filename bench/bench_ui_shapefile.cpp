// Reading a shapefile set of 100 000 points with their names: our reader beside shapelib's C
// API reading the same set (records, points and the name attribute of each); importing
// 10 000 and 20 000 named records as targets inside a started program; and the image
// converter making a bmp and a ppm at two sizes from a 4096 x 4096 GeoTIFF (read once)
// beside GDAL's gdal_translate library call with -outsize making the same four files.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <shapefil.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "maps/shapefile/QoUtShapefileRead.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/scenario/QoUiExShpImp.h"
#include "pages/scenario/QoUiImgConvt.h"

namespace {

// The folder is shared by everything below and made on first use. mkdtemp replaces the X's inside
// t itself, so t must be a writable string.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "pyxbenchXXXXXX").string();
    static std::string made = ::mkdtemp(t.data());
    // The handler is registered after made is built, so it runs before made is destroyed. It must
    // not use folder, which is finished later and therefore destroyed earlier.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return folder;
}

// One set of n points named P0, P1 ... written once by the set writer.
const std::string& SetOf(int32_t n) {
  const std::string& folder = Folder();
  static std::string made[3];
  // One slot for 100000, one for 20000, and the last for any other size, here 10000. A further
  // size needs a slot of its own, or it would be given the path already held there.
  std::string& path = made[n == 100000 ? 0 : n == 20000 ? 1 : 2];
  // A filled path is the sign that the set has been written.
  if (!path.empty()) return path;
  QoErr err = 0;
  // Deleting the outer list frees everything: for each shape this callback deletes the point list,
  // whose own callback frees the points, and then the shape.
  QoTList* shapes = QoUtListCreate(
      [](void* e, QoErr& er) {
        auto* s = static_cast<QoTUtShape*>(e);
        QoUtListDelete(s->points, er);
        QoMMemFree(s, er);
      },
      nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; i < n; ++i) {
    auto* s = QoMMemNew<QoTUtShape>(err);
    // The name field is padded with blanks, not ended by a NUL. The longest name, P99999, takes 6
    // of the 16 characters.
    std::memset(s->name, ' ', 16);
    const std::string name = "P" + std::to_string(i);
    std::memcpy(s->name, name.data(), name.size());
    s->points =
        QoUtListCreate([](void* e, QoErr& er) { QoMMemFree(e, er); }, nullptr, QO_LIST_APPEND, err);
    auto* p = QoMMemNew<QoTUtShapePoint>(err);
    // Latitude climbs evenly while longitude jumps about: for n = 100000, point 1 lies at -59.9988
    // and -143.0754. 7919 shares no factor with the sizes used, so no longitude repeats, and the
    // largest product, 791892081, still fits 32 bits.
    p->lat = -60 + 120.0 * i / n, p->lon = -170 + 340.0 * ((i * 7919) % n) / n;
    QoUtListAddEntry(p, s->points, err);
    s->count = 1;
    // The bounding box of a single point is the point itself.
    s->xmin = s->xmax = p->lon, s->ymin = s->ymax = p->lat;
    QoUtListAddEntry(s, shapes, err);
  }
  int32_t status = -1;
  QoTUtShapefileCall call{QO_SHAPE_POINT, &status};
  // The path has no extension; the readers add .shp, .shx and .dbf where they need them.
  path = folder + "/set" + std::to_string(n);
  QoUtShapefileWrite(shapes, path.c_str(), &call);
  QoUtListDelete(shapes, err);
  return path;
}

void OurReader(benchmark::State& state) {
  const std::string& base = SetOf(100000);
  for (auto _ : state) {
    // Both are new in each pass, so their allocation and their release count in the time, as the
    // names vector does in the shapelib loop.
    QoTShapeStore store;
    std::vector<std::string> lines;
    bool ok = QoUtShapeReadSet(base + ".shp", base + ".shx", base + ".dbf", store, lines);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(store.records.back().points[0]);
  }
}
BENCHMARK(OurReader)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ShapelibReader(benchmark::State& state) {
  const std::string& base = SetOf(100000);
  for (auto _ : state) {
    SHPHandle shp = SHPOpen(base.c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    int n = 0, type = 0;
    SHPGetInfo(shp, &n, &type, nullptr, nullptr);
    double sum = 0;
    std::vector<std::string> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
      SHPObject* o = SHPReadObject(shp, i);
      // The coordinates are summed so that they are really read; the object belongs to the caller
      // and is destroyed at once.
      sum += o->padfX[0] + o->padfY[0];
      SHPDestroyObject(o);
      // shapelib returns a buffer that its next read may reuse, so the name is copied out straight
      // away.
      names.emplace_back(DBFReadStringAttribute(dbf, i, 0));
    }
    DBFClose(dbf);
    SHPClose(shp);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(names.back());
  }
}
BENCHMARK(ShapelibReader)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

constexpr const char* kScenShp = "/Application/PYX/Scenario/B";

// A started program with one scenario (once for the whole run).
bool Started() {
  // The environment is set before QoPyxInit, so the program finds its data and config folders
  // inside the temporary one. The answer is kept, so a failed start is not tried again.
  static const bool ok = [] {
    const std::string& tmp = Folder();
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return false;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "B", e);
    return e == 0;
  }();
  return ok;
}

// The Import GIS Shapefile page making every record of a set of n named points a target;
// the targets are taken away again outside the timing.
void ImportTargets(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::string& base = SetOf(n);
  if (!Started()) {
    state.SkipWithError("the program did not start");
    return;
  }
  QoErr e = 0;
  QoTUiInitArg arg{};
  // The handler returns the page record as a word, 0 meaning no page; the same word goes to the
  // free handler at the end.
  auto* rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(
      kScenShp, QO_LOCAL, "UiInitImport GIS Shapefile", reinterpret_cast<QoWord>(&arg), e));
  auto* b = rec ? static_cast<QoTUiShpImport*>(rec->valueBlock) : nullptr;
  if (!b) {
    state.SkipWithError("no page");
    return;
  }
  b->importAs.selected = QO_SHPIMP_TARGET;
  b->browse.directory = Folder();
  b->browse.file = base.substr(base.find_last_of('/') + 1) + ".shp";
  // Setting the two fields tells the page nothing, so its change callback is called by hand once
  // both are in place.
  b->browse.change(b);
  const std::string slot = std::string(kScenShp) + "/Target";
  for (auto _ : state) {
    // Every row is marked again in each pass, so the import does not depend on the selection the
    // last one left.
    for (QoTUiListItem& r : b->records.rows) r.selected = 1;
    const int32_t made = QoUiShapeImport(b);
    if (made != n) state.SkipWithError("not every record imported");
    state.PauseTiming();
    int32_t count = 0;
    // The names are fetched as a list before any target is unloaded, so the slot can shrink during
    // the walk. Without this the targets of all passes would pile up.
    char** names = QoUtGetInstNames(slot.c_str(), &count, e);
    for (int32_t i = 0; names && i < count; ++i) QoUtUnloadInst((slot + "/" + names[i]).c_str(), e);
    QoUtFreeNames(names, count);
    state.ResumeTiming();
  }
  ExecFirst(kScenShp, QO_LOCAL, "UiFreeImport GIS Shapefile", reinterpret_cast<QoWord>(rec), e);
}
// Twice the records in the second case shows whether the time grows in step with their number.
BENCHMARK(ImportTargets)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A 4096 x 4096 RGB GeoTIFF in strips, written once by GDAL, in a folder of its own.
const std::string& BigTiffFolder() {
  static const std::string dir = [] {
    std::string d = Folder() + "/tiff";
    std::filesystem::create_directories(d);
    GDALAllRegister();
    // Keeps GDAL from writing .aux.xml side files next to the images.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    const int side = 4096;
    GDALDatasetH ds = GDALCreate(drv, (d + "/big.tif").c_str(), side, side, 3, GDT_Byte, nullptr);
    // The top left corner is at 10 west, 50 north, and a pixel is 20 / 4096 = 0.0048828125
    // degrees. The row step is negative because rows run south, so the image covers 10 west to 10
    // east and 30 to 50 north.
    double gt[6] = {-10.0, 20.0 / side, 0, 50.0, 0, -20.0 / side};
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    GDALSetSpatialRef(ds, srs);
    // The dataset keeps its own copy of the reference, so this one can go.
    OSRDestroySpatialReference(srs);
    std::vector<uint8_t> row(side);
    for (int band = 1; band <= 3; ++band) {
      GDALRasterBandH h = GDALGetRasterBand(ds, band);
      for (int y = 0; y < side; ++y) {
        // Each band gets a different slope, wrapped at 256: at x = 100, y = 60 the bands hold 24,
        // 64 and 104.
        for (int x = 0; x < side; ++x) row[size_t(x)] = uint8_t((x * band + y * (4 - band)) & 255);
        if (GDALRasterIO(h, GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Byte, 0, 0) !=
            CE_None)
          break;
      }
    }
    // Closing flushes the image to disk, which has to happen before either converter opens it.
    GDALClose(ds);
    std::filesystem::create_directories(d + "/ours");
    std::filesystem::create_directories(d + "/gdal");
    return d;
  }();
  return dir;
}

constexpr int32_t kConvSizes[2][2] = {{1024, 1024}, {2048, 2048}};

void ConverterOurs(benchmark::State& state) {
  const std::string& dir = BigTiffFolder();
  if (!Started()) {
    state.SkipWithError("the program did not start");
    return;
  }
  QoTUiImgConvert b;
  b.scenario = kScenShp;
  b.inputDirectory = dir;
  b.outputDirectory = dir + "/ours";
  b.inputs = QoUiImgConvScan(dir);
  // Exactly one input is expected, which also makes index 0 valid below. The outputs go to
  // subfolders, away from the source image.
  if (b.inputs.size() != 1 || !b.inputs[0].hasPosition) {
    state.SkipWithError("the GeoTIFF is not placed");
    return;
  }
  b.toConvert = {0};
  b.formats = {QO_IMGCONV_BMP, QO_IMGCONV_PPM};
  // Drops any sizes the page starts with, so that one input, two formats and two sizes make the
  // four outputs checked below.
  b.sizes.clear();
  for (const auto& s : kConvSizes) b.sizes.push_back({s[0], s[1]});
  for (auto _ : state) {
    const int32_t made = QoUiImgConvConvert(&b);
    if (made != 4) state.SkipWithError("not every output written");
  }
}
BENCHMARK(ConverterOurs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ConverterGdalTranslate(benchmark::State& state) {
  const std::string& dir = BigTiffFolder();
  for (auto _ : state) {
    // Opened once per pass and shared by the four translations; opening and closing are part of
    // the time.
    GDALDatasetH src = GDALOpen((dir + "/big.tif").c_str(), GA_ReadOnly);
    for (const auto& s : kConvSizes)
      for (const char* fmt : {"BMP", "PNM"}) {
        // Named strings, because argv only points into them and they must live until the options
        // are parsed.
        const std::string w = std::to_string(s[0]), h = std::to_string(s[1]);
        const char* argv[] = {"-q", "-of", fmt, "-outsize", w.c_str(), h.c_str(), nullptr};
        GDALTranslateOptions* o = GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
        const std::string out =
            dir + "/gdal/big_" + w + "x" + h + (std::strcmp(fmt, "BMP") == 0 ? ".bmp" : ".ppm");
        GDALDatasetH d = GDALTranslate(out.c_str(), src, o, nullptr);
        GDALTranslateOptionsFree(o);
        // A dataset returned here is still open, and closing it completes the output file, so that
        // belongs in the timing.
        if (!d)
          state.SkipWithError("gdal_translate failed");
        else
          GDALClose(d);
      }
    GDALClose(src);
  }
}
BENCHMARK(ConverterGdalTranslate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
