// The Image Converter page.
#include "pages/scenario/QoUiImgConvt.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxMapWin.h"
#include "maps/QoDbRpf.h"
#include "maps/QoGx3dTexture.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/scenario/QoUiScToolPage.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Converts images of a folder to chosen formats and sizes, and shows their extents as boxes on the
// map. A scan fills the inputs; the selected images, the images to convert and the last picked one
// are kept as indexes into that vector, so a new scan empties them. Several callbacks change this
// state and then call QoUiImgConvRows, which rebuilds the lists and redraws the outlines.
// Converting reads an image once, scales it where a size differs and writes the formats. Extents
// are kept in degrees, while the edit fields and map clicks use radians.
constexpr double kDeg = 180.0 / M_PI;
// Indexed by the output format number, in the same order as kFormatNames; the two arrays, the rows
// of the format list and the QO_IMGCONV format values have to stay in step.
const char* const kExt[] = {".txm", ".txb", ".xpm", ".bmp", ".ppm"};

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Drops the folder and the last extension: "/maps/city.v2.tif" gives "city.v2". For an ADRG input
// such as "/maps/city.img_" it gives "city".
std::string Stem(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  return base;
}

// The dot counts just when it lies after the last slash: "/a.b/map" gives "/a.b/map.pos", not
// "/a.pos". Outputs that differ in extension alone, such as "map_512.bmp" and "map_512.ppm", share
// one position file.
std::string PosPath(const std::string& image) {
  size_t dot = image.find_last_of('.');
  size_t slash = image.find_last_of('/');
  return (dot != std::string::npos && (slash == std::string::npos || dot > slash)
              ? image.substr(0, dot)
              : image) +
         ".pos";
}

bool Writable(const std::string& dir) {
  struct stat st;
  return px::statPath(dir, st) == 0 && S_ISDIR(st.st_mode) && px::accessPath(dir, W_OK) == 0;
}

// The image readers allocate from two places, malloc and QoMMem, so pixels travel together with
// the function that releases them.
void FreeMalloced(uint8_t* p) { std::free(p); }
void FreeQoMem(uint8_t* p) {
  QoErr e = 0;
  QoMMemFree(p, e);
}

// Owns one pixel block and frees it with the release function set beside it. Copying is off, as
// two owners would free the same block twice. Whoever fills p has to set release to match the
// allocator.
struct Pixels {
  uint8_t* p = nullptr;
  void (*release)(uint8_t*) = FreeMalloced;
  Pixels() = default;
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  ~Pixels() {
    if (p && release) release(p);
  }
};

// Rows of a frame decoder (1536 rows of 1536 RGB pixels) into one block.
bool FromRows(uint8_t** rows, int32_t& w, int32_t& h, uint8_t*& px) {
  if (!rows) return false;
  w = h = QO_RPF_SIDE;
  // A row is 1536 * 3 = 4608 bytes, and the block holds 1536 of them, 7077888 bytes in one piece.
  const size_t row = size_t(QO_RPF_SIDE) * 3;
  px = static_cast<uint8_t*>(std::malloc(row * QO_RPF_SIDE));
  if (!px) return false;
  for (int32_t y = 0; y < QO_RPF_SIDE; ++y) std::memcpy(px + row * size_t(y), rows[y], row);
  return true;
}

// The frame kind picks the decoder and, after it, the matching free call. The rows are copied
// before they are freed, and the frees run after a failed read as well, with out zeroed at the
// start for that case.
bool ReadFrame(const QoTImgConvInput& in, int32_t& w, int32_t& h, uint8_t*& px) {
  QoTDbRpfImageOut out{};
  QoErr err = 0, e = 0;
  if (in.kind == QO_IMGCONV_IN_RPF_RGB)
    QoDbRpfReadFrameRGB(in.path.c_str(), &out, err);
  else
    QoDbRpfReadFrameImage(in.path.c_str(), &out, 3, err);
  const bool ok = !err && FromRows(out.rows, w, h, px);
  if (in.kind == QO_IMGCONV_IN_RPF_RGB)
    QoDbRpfFreeFrameRGB(out.rows, e);
  else
    QoDbRpfFreeFrameImage(out.rows, e);
  QoMMemFree(out.colors, e);
  return ok;
}

// The image's tiles, read ten by ten tiles as the tile reader hands them out.
bool ReadAdrg(const QoTImgConvInput& in, int32_t& w, int32_t& h, uint8_t*& px) {
  if (!in.adrg || in.adrg->images.empty()) return false;
  // Rows and columns of tiles, with 128 pixels to a tile's side. The limit of 64 bounds the image
  // at 8192 by 8192 pixels.
  const int32_t NR = in.adrg->images[0].six[4], NC = in.adrg->images[0].six[5];
  if (NR <= 0 || NC <= 0 || NR > 64 || NC > 64) return false;
  w = NC * 128, h = NR * 128;
  const size_t stride = size_t(w) * 3;
  px = static_cast<uint8_t*>(std::malloc(stride * size_t(h)));
  if (!px) return false;
  // Batches begin at each tenth tile: an image of 12 rows and 25 columns is read from rows 0 and
  // 10 and columns 0, 10 and 20. The reader reports in ctx how many tiles it gave, which may be
  // fewer than ten at the right and lower edges.
  for (int32_t r = 0; r < NR; r += 10)
    for (int32_t c = 0; c < NC; c += 10) {
      QoTGxMaTileContext ctx{in.adrg.get(), 0, 0};
      QoTGxMaTileImage tiles{};
      QoErr err = 0, e = 0;
      // The first tile of a batch is named in the path as column, then row: "city.img_20_10".
      const std::string name = in.path + std::to_string(c) + "_" + std::to_string(r);
      QoGxMaImageReadTiles(name.c_str(), &ctx, &tiles, err);
      const bool ok = !err && tiles.rows;
      // 384 is one tile row in bytes, 128 pixels of 3. The batch at r 10, c 20 starts at pixel row
      // 1280 and 7680 bytes into it.
      if (ok)
        for (int32_t y = 0; y < ctx.rowsRead * 128; ++y)
          std::memcpy(px + stride * size_t(r * 128 + y) + size_t(c) * 384, tiles.rows[y],
                      size_t(ctx.columnsRead) * 384);
      QoDbRpfFreeRows(tiles.rows, ctx.rowsRead * 128, e);
      if (!ok) {
        // Nulled after the free, because the caller's Pixels would release the pointer a second
        // time.
        std::free(px);
        px = nullptr;
        return false;
      }
    }
  return true;
}

bool ReadTiff(const QoTImgConvInput& in, int32_t& w, int32_t& h, uint8_t*& px) {
  QoTGx3dGeoImage* im = QoGx3dReadGeoTiff(in.path.c_str());
  if (!im) im = QoGx3dReadTiffRgb(in.path.c_str(), 0);  // no keys we read: libtiff's RGB
  // Three channels are passed on as they are, and one channel is spread to RGB, so that a grey
  // value of 90 becomes 90, 90, 90. Other channel counts are refused.
  if (!im || !im->pixels || (im->channels != 3 && im->channels != 1)) {
    QoGx3dGeoImageFree(im);
    return false;
  }
  w = im->width, h = im->height;
  if (im->channels == 3) {
    px = im->pixels;  // taken over
    // Release rather than free: the pixel block now belongs to the caller, which frees it with
    // FreeMalloced.
    QoGx3dGeoImageRelease(im);
    return true;
  }
  const size_t n = size_t(w) * size_t(h);
  px = static_cast<uint8_t*>(std::malloc(n * 3));
  if (px)
    for (size_t k = 0; k < n; ++k) px[3 * k] = px[3 * k + 1] = px[3 * k + 2] = im->pixels[k];
  QoGx3dGeoImageFree(im);
  return px != nullptr;
}

// The frames a table of contents lists that are on disc, placed by their coverage sections.
void AddFrames(const std::string& dir, const std::string& toc, std::vector<QoTImgConvInput>& out) {
  // Frames without a coverage section have no extent to place them by and are passed over, as are
  // product kinds other than the two that are mapped to a decoder below.
  QoDbRpfTocEachFrame(toc.c_str(), dir.c_str(), [&](const char* path, const QoTDbRpfFrame& f) {
    const QoTDbRpfCoverage* c = f.sections.coverage;
    if (!c || (f.productKind != 4 && f.productKind != 5)) return;
    QoTImgConvInput in;
    in.path = path;
    in.kind = f.productKind == 4 ? QO_IMGCONV_IN_RPF_RGB : QO_IMGCONV_IN_RPF_TABLE;
    in.width = in.height = QO_RPF_SIDE;
    // The box takes the outermost of each pair of corners, so a frame whose sides are not quite
    // parallel to the axes still fits inside.
    in.south = std::min(c->swLat, c->seLat), in.north = std::max(c->nwLat, c->neLat);
    in.west = std::min(c->swLon, c->nwLon), in.east = std::max(c->seLon, c->neLon);
    in.hasPosition = true;
    in.positionEditable = false;
    out.push_back(std::move(in));
  });
}

// The images of an ADRG set, each an input whose tiles are "image.img_column_row".
void AddAdrg(const std::string& thf, std::vector<QoTImgConvInput>& out) {
  QoErr err = 0;
  std::unique_ptr<QoTDbAdrgSet, void (*)(QoTDbAdrgSet*)> set(QoDbAdrgReadThf(thf.c_str(), err),
                                                             QoDbAdrgFree);
  if (!set || QoDbAdrgReadGen(set.get()) != 0) {
    QoUtErrorPost(QO_UI_ERR_ADRG, __FILE__, __LINE__, thf.c_str(),
                  "ADRG File problem opening/reading .gen file\n");
    return;
  }
  for (const QoTDbAdrgRect& r : set->rects)
    for (const QoTDbAdrgImage& im : r.images) {
      QoTImgConvInput in;
      in.path = im.path + "_";
      in.kind = QO_IMGCONV_IN_ADRG;
      in.width = im.six[5] * 128, in.height = im.six[4] * 128;
      // the general information gives two opposite corners, longitude then latitude
      in.north = std::max(im.corner[1], im.corner[3]),
      in.south = std::min(im.corner[1], im.corner[3]);
      in.west = std::min(im.corner[0], im.corner[2]),
      in.east = std::max(im.corner[0], im.corner[2]);
      // Corners that enclose no area count as no position, and as the position is not editable
      // either, such an image cannot become a texture.
      in.hasPosition = in.north > in.south && in.east > in.west;
      in.positionEditable = false;
      // A copy of the rectangle cut down to the one image, since ReadAdrg looks at images[0]. It
      // is shared by copies of the input and outlives the set, which is freed on return.
      in.adrg = std::make_shared<QoTDbAdrgRect>(r);
      in.adrg->images = {im};
      out.push_back(std::move(in));
    }
}

// The order south, west, north, east is the one QoUiImgConvReadPos expects; six decimals are kept.
bool WritePos(const std::string& image, const QoTImgConvInput& in) {
  char line[160];
  std::snprintf(line, sizeof line, "%lf %lf %lf %lf\n", in.south, in.west, in.north, in.east);
  return px::saveFileAtomically(px::resolveForWrite(PosPath(image)), line) == 0;
}

// A power of two has a single bit set: 512 & 511 is 0, whereas 768 & 767 is 512. Sizes below 256
// are refused even when they are powers of two.
bool PowerOfTwo(int32_t v) { return v >= 256 && (v & (v - 1)) == 0; }

constexpr int32_t kLatDimConv = 19, kLonDimConv = 20;
constexpr char kCtrlName[] = "RPF Convert To PPM";
const char* const kFormatNames[] = {"QRV Image (txm)", "QRV Image with border (txb)",
                                    "X Pixmap (xpm)", "Windows Bitmap (bmp)",
                                    "Portable Pixmap (ppm)"};

// What the scenario keeps between openings of the page: the folders and the size list.
struct Kept {
  std::string input, output;
  std::vector<QoTImgConvSize> sizes;
};
// Keyed by the scenario's path and kept in memory for the life of the process.
std::map<std::string, Kept>& KeptByScenario() {
  static std::map<std::string, Kept> k;
  return k;
}

QoTUiImgConvert* Blk(void* p) { return static_cast<QoTUiImgConvert*>(p); }

// A corner in the scenario's angle unit, "%.3lf" padded to `places` integer places.
std::string Corner(const QoTUiImgConvert* b, double degrees, int32_t dim, int32_t places) {
  QoTUiEdit f;
  QoUiObjField(f, "", dim, b->units, degrees / kDeg, -1e300, 1e300, 3);
  f.width = places + 4;
  f.style = 0;
  return QoUiEditFormat(f);
}

// Takes or gives back the map clicks under one control name and the scenario's instance data, so
// both calls name the same holder. The block pointer goes along for QoUiImgConvClick, which is why
// FreeConvH releases the control before the block is freed.
void MapCtrl(QoTUiImgConvert* b, bool take) {
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(b->scenario.c_str(), e);
  qouipage::MapCtrl(b->scenario.c_str(), take ? "SetMapCtrl" : "ReleaseMapCtrl", kCtrlName,
                    static_cast<int32_t>(data & 0x7fffffff), 2, QoUiImgConvClick, b);
}

// The four position edits follow the one selected input when its position may be typed.
void PositionEdits(QoTUiImgConvert* b) {
  const QoTImgConvInput* in = b->selected.size() == 1 && b->selected[0] < b->inputs.size()
                                  ? &b->inputs[b->selected[0]]
                                  : nullptr;
  const bool on = in && in->positionEditable;
  QoTUiEdit* f[4] = {&b->south, &b->west, &b->north, &b->east};
  const double v[4] = {in ? in->south : 0, in ? in->west : 0, in ? in->north : 0,
                       in ? in->east : 0};
  // With no editable input the old numbers stay in the disabled fields; the values are loaded, as
  // radians, just when typing is allowed.
  for (int i = 0; i < 4; ++i) {
    if (on) f[i]->value = v[i] / kDeg;
    f[i]->state.disabled = on ? 0 : 1;
    f[i]->state.refresh = 1;
  }
  b->setPosition.state.disabled = on ? 0 : 1;
  b->setPosition.state.refresh = 1;
}

// The indexes point into the old inputs, so they are emptied in the same step. QoUiImgConvRows
// comes after that and redraws the outlines too.
void Rescan(QoTUiImgConvert* b) {
  b->inputs = QoUiImgConvScan(b->inputDirectory);
  b->selected.clear();
  b->toConvert.clear();
  b->picked = -1;
  QoUiImgConvRows(b);
  PositionEdits(b);
}

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiImgConvert;
  b->scenario = path;
  b->units = QoUiObjUnitSet(path);
  QoErr e = 0;
  // Folders and sizes kept from an earlier opening win over the defaults. An empty kept size list
  // leaves the block's own sizes in place.
  const auto kept = KeptByScenario().find(path);
  if (kept != KeptByScenario().end()) {
    b->inputDirectory = kept->second.input, b->outputDirectory = kept->second.output;
    if (!kept->second.sizes.empty()) b->sizes = kept->second.sizes;
  } else if (ExecFirst(path, QO_UPLOCAL, "EboIsActive", 0, e) != 0 && !e) {
    const char* home = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, e));
    b->inputDirectory = b->outputDirectory =
        std::string(!e && home ? home : "") + "/PyxData/Ebo/Textures";
  } else {
    b->inputDirectory = b->outputDirectory = qoscpage::Database(path);
  }
  for (QoTUiEdit* f : {&b->inputDir, &b->outputDir}) f->valueKind = QO_UI_EDIT_TEXT;
  b->inputDir.text = b->inputDirectory, b->inputDir.name = "Input Directory";
  b->outputDir.text = b->outputDirectory, b->outputDir.name = "Output Directory";
  for (QoTUiEdit* f : {&b->width, &b->height}) {
    f->valueKind = QO_UI_EDIT_INT;
    f->minimum = 5, f->maximum = 8192;
    f->value = 1024;
  }
  b->width.name = "Width", b->height.name = "Height";
  b->convertLabel.text = "Images to Convert:";
  b->formatLabel.text = "Output Formats:";
  QoUiObjField(b->south, "South Latitude", kLatDimConv, b->units, 0, -M_PI / 2, M_PI / 2, 3);
  QoUiObjField(b->north, "North Latitude", kLatDimConv, b->units, 0, -M_PI / 2, M_PI / 2, 3);
  QoUiObjField(b->west, "West Longitude", kLonDimConv, b->units, 0, -M_PI, M_PI, 3);
  QoUiObjField(b->east, "East Longitude", kLonDimConv, b->units, 0, -M_PI, M_PI, 3);
  b->pickOnMap.change = QoUiImgConvPickChanged;
  b->showOutlines.change = b->labelOutlines.change = QoUiImgConvShowChanged;
  b->inputList.columns = {{"Image", 0, 16},    {"Size", 0, 10},      {"South Lat", 0, 10},
                          {"West Lon", 0, 10}, {"North Lat", 0, 10}, {"East Lon", 0, 10}};
  b->inputList.multiple = 1;
  b->inputList.change = QoUiImgConvInputsPicked;
  b->sizeList.columns = {{"Width", 0, 8}, {"Height", 0, 8}};
  b->sizeList.change = QoUiImgConvSizePicked;
  b->formatList.columns = {{"Format", 0, 28}};
  b->formatList.multiple = 1;
  for (const char* f : kFormatNames) {
    QoTUiListItem row;
    row.columns = {f};
    b->formatList.rows.push_back(row);
  }
  for (QoTUiFile* f : {&b->inputBrowse, &b->outputBrowse}) f->label = "Directory", f->mode = 2;
  b->inputBrowse.directory = b->inputDirectory, b->inputBrowse.change = QoUiImgConvInputDirChosen;
  b->outputBrowse.directory = b->outputDirectory,
  b->outputBrowse.change = QoUiImgConvOutputDirChosen;
  const std::pair<QoTUiButton*, QoTUiChangeFn> buttons[] = {
      {&b->add, QoUiImgConvAdd},
      {&b->remove, QoUiImgConvRemove},
      {&b->deselect, QoUiImgConvDeselect},
      {&b->clear, QoUiImgConvClear},
      {&b->addSize, QoUiImgConvAddSize},
      {&b->removeSize, QoUiImgConvRemoveSize},
      {&b->changeSize, QoUiImgConvChangeSize},
      {&b->setPosition, QoUiImgConvSetPositionPressed},
      {&b->convert, QoUiImgConvConvertPressed}};
  for (const auto& [button, fn] : buttons) button->change = fn;
  b->add.label = ">>", b->remove.label = "<<", b->deselect.label = "Deselect",
  b->clear.label = "Clear";
  b->addSize.label = "Add", b->removeSize.label = "Remove", b->changeSize.label = "Change";
  b->setPosition.label = "Set Position", b->convert.label = "Convert";
  Rescan(b);
  // List positions count from 1, so this marks the first size; the width and height fields keep
  // 1024 until a size is picked.
  if (!b->sizes.empty()) b->sizeList.current = 1;
  // The map control is taken at once, but QoUiImgConvClick ignores clicks until Pick on Map is
  // checked.
  MapCtrl(b, true);
  return qoscpage::NewPage(b);
}

QoWord FreeConvH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  if (auto* b = rec ? static_cast<QoTUiImgConvert*>(rec->valueBlock) : nullptr) {
    // Both calls must run while the block exists: the map control holds a pointer to it, and the
    // segment ids are stored in it. The map is redrawn when boxes were showing, so that they
    // vanish.
    MapCtrl(b, false);
    QoUiImgConvDeleteOutlines(b);
    if (b->showOutlines.value) {
      QoErr e = 0;
      ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
    }
  }
  return qoscpage::FreeH<QoTUiImgConvert>(path, data, arg, err);
}

const QoTUiLayout& Layout() {
  // Built on first use; the bindings hold offsets into the block, cast to pointers, and so serve
  // any block. The placement refers to the controls by their binding ids, so a changed id has to
  // be changed there too.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE;
    auto at = [](size_t off) { return reinterpret_cast<void*>(off); };
    x.bindings = {
        // each directory with its chooser, each list with the buttons that work on it
        {QO_UI_EDIT, 1, 1, at(offsetof(QoTUiImgConvert, inputDir)), "Input Directory"},
        {QO_UI_FILE, 16, 1, at(offsetof(QoTUiImgConvert, inputBrowse)), ""},
        {QO_UI_EDIT, 2, 1, at(offsetof(QoTUiImgConvert, outputDir)), "Output Directory"},
        {QO_UI_FILE, 17, 1, at(offsetof(QoTUiImgConvert, outputBrowse)), ""},
        {QO_UI_EDIT, 3, 1, at(offsetof(QoTUiImgConvert, width)), "Width"},
        {QO_UI_EDIT, 4, 1, at(offsetof(QoTUiImgConvert, height)), "Height"},
        {QO_UI_EDIT, 5, 1, at(offsetof(QoTUiImgConvert, south)), "South Latitude"},
        {QO_UI_EDIT, 6, 1, at(offsetof(QoTUiImgConvert, west)), "West Longitude"},
        {QO_UI_EDIT, 7, 1, at(offsetof(QoTUiImgConvert, north)), "North Latitude"},
        {QO_UI_EDIT, 8, 1, at(offsetof(QoTUiImgConvert, east)), "East Longitude"},
        {QO_UI_CHECK, 9, 1, at(offsetof(QoTUiImgConvert, showOutlines)), "Show Outlines"},
        {QO_UI_CHECK, 10, 1, at(offsetof(QoTUiImgConvert, labelOutlines)), "Label Outlines"},
        {QO_UI_CHECK, 11, 1, at(offsetof(QoTUiImgConvert, pickOnMap)), "Pick on Map"},
        {QO_UI_LIST_VIEW, 12, 1, at(offsetof(QoTUiImgConvert, inputList)), ""},
        {QO_UI_BUTTON, 18, 1, at(offsetof(QoTUiImgConvert, add)), ""},
        {QO_UI_BUTTON, 19, 1, at(offsetof(QoTUiImgConvert, remove)), ""},
        {QO_UI_BUTTON, 20, 1, at(offsetof(QoTUiImgConvert, deselect)), ""},
        {QO_UI_BUTTON, 21, 1, at(offsetof(QoTUiImgConvert, clear)), ""},
        {QO_UI_STATIC, 27, 1, at(offsetof(QoTUiImgConvert, convertLabel)), ""},
        {QO_UI_LIST, 13, 1, at(offsetof(QoTUiImgConvert, convertList)), ""},
        {QO_UI_LIST_VIEW, 14, 1, at(offsetof(QoTUiImgConvert, sizeList)), ""},
        {QO_UI_BUTTON, 22, 1, at(offsetof(QoTUiImgConvert, addSize)), ""},
        {QO_UI_BUTTON, 23, 1, at(offsetof(QoTUiImgConvert, removeSize)), ""},
        {QO_UI_BUTTON, 24, 1, at(offsetof(QoTUiImgConvert, changeSize)), ""},
        {QO_UI_STATIC, 28, 1, at(offsetof(QoTUiImgConvert, formatLabel)), ""},
        {QO_UI_LIST, 15, 1, at(offsetof(QoTUiImgConvert, formatList)), ""},
        {QO_UI_BUTTON, 25, 1, at(offsetof(QoTUiImgConvert, setPosition)), ""},
        {QO_UI_BUTTON, 26, 1, at(offsetof(QoTUiImgConvert, convert)), ""},
    };
    // in columns, to fit a small screen: the folders, the extent and the images found; what
    // is converted and to which sizes; the formats and the conversion
    x.placement = {1,
                   16,
                   2,
                   17,
                   3,
                   4,
                   5,
                   6,
                   7,
                   8,
                   9,
                   10,
                   11,
                   12,
                   18,
                   19,
                   20,
                   21,
                   QO_UI_PLACE_NEXT_COLUMN,
                   27,
                   13,
                   14,
                   22,
                   23,
                   24,
                   QO_UI_PLACE_NEXT_COLUMN,
                   28,
                   15,
                   25,
                   26};
    return x;
  }();
  return l;
}

QoWord ApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return arg;  // conversion runs from the convert button
}

QoWord ButtonMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 12;
}

constexpr char kHelp[] = "Image_Conversion";

using ImageConverterRows = qouipage::PageRows<"Image Converter">;
// The last row is spelled out in full, with the page's name inside the method name, so a renamed
// page must change it as well.
const QoTMethod kMethods[] = {
    ImageConverterRows::Layout(qoscpage::LayoutH<Layout>),
    ImageConverterRows::Init(InitH),
    ImageConverterRows::Apply(ApplyH),
    ImageConverterRows::Free(FreeConvH),
    ImageConverterRows::Help(qoscpage::HelpH<kHelp>),
    {"UiDialogImage ConverterButtonMask", ButtonMaskH, 0},
};

}  // namespace

const QoTMethod* QoUiImgConvtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

bool QoUiImgConvRead(const QoTImgConvInput& in, int32_t& width, int32_t& height, uint8_t*& pixels,
                     void (*&release)(uint8_t*)) {
  // Both are set before the read, so that a Pixels holder can clean up whatever the outcome. A
  // block already held in pixels would be lost here, hence the caller passes an empty one.
  pixels = nullptr;
  release = FreeMalloced;
  width = height = 0;
  switch (in.kind) {
    case QO_IMGCONV_IN_RPF_RGB:
    case QO_IMGCONV_IN_RPF_TABLE:
      return ReadFrame(in, width, height, pixels);
    case QO_IMGCONV_IN_ADRG:
      return ReadAdrg(in, width, height, pixels);
    case QO_IMGCONV_IN_TIFF:
      return ReadTiff(in, width, height, pixels);
    default:
      release = FreeQoMem;
      return QoGxImageReadPxM(in.path.c_str(), 3, 3, 0, &width, &height, nullptr, nullptr,
                              &pixels) == 1;
  }
}

bool QoUiImgConvReadPos(const std::string& imagePath, double pos[4]) {
  FILE* f = std::fopen(px::resolve(PosPath(imagePath)).c_str(), "rb");
  if (!f) return false;
  // All four numbers must parse. %lf also accepts "nan" and "inf", which the test below turns
  // away. On a false answer pos may already be partly written.
  const bool ok = std::fscanf(f, "%lf %lf %lf %lf", &pos[0], &pos[1], &pos[2], &pos[3]) == 4;
  std::fclose(f);
  return ok && std::isfinite(pos[0]) && std::isfinite(pos[1]) && std::isfinite(pos[2]) &&
         std::isfinite(pos[3]);
}

std::vector<QoTImgConvInput> QoUiImgConvScan(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(px::resolve(dir.empty() ? "." : dir).c_str())) {
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  // readdir gives names in no set order; sorting makes the list the same at each scan of an
  // unchanged folder.
  std::sort(names.begin(), names.end());
  std::vector<QoTImgConvInput> out;
  for (const std::string& n : names) {
    // Extensions match in wholly lower or wholly upper case, so "a.tif" and "a.TIF" are taken but
    // "a.Tif" is not.
    const bool ppm = EndsWith(n, ".ppm") || EndsWith(n, ".PPM");
    const bool tif = EndsWith(n, ".tif") || EndsWith(n, ".TIF");
    const std::string full = (dir.empty() ? std::string() : dir + "/") + n;
    // A table of contents and a .thf file stand for several images: they add their own inputs and
    // are not listed themselves.
    if (EndsWith(n, ".toc") || EndsWith(n, ".TOC")) {
      AddFrames(dir.empty() ? "." : dir, full, out);
      continue;
    }
    if (EndsWith(n, ".thf") || EndsWith(n, ".THF")) {
      AddAdrg(full, out);
      continue;
    }
    if (!ppm && !tif) continue;
    QoTImgConvInput in;
    in.path = full;
    struct stat st;
    if (px::statPath(in.path, st) != 0 || !S_ISREG(st.st_mode)) continue;
    in.kind = ppm ? 0 : 4;
    if (tif) {
      // Headers suffice here, as the list shows just size and position. A TIFF that this reader
      // cannot take falls back to the plain reader for its size.
      QoTGx3dGeoImage* im = QoGx3dReadGeoTiffHeader(in.path.c_str());
      if (im) {
        in.width = im->width, in.height = im->height;
        if (im->corners && im->tiePointCount > 0) {
          // Starting from infinity, the first tie point sets both ends of each range, and later
          // ones widen it. Tie points at longitudes of 0.1 and 0.2 radians give west 5.73 and east
          // 11.46 degrees.
          in.south = in.west = HUGE_VAL;
          in.north = in.east = -HUGE_VAL;
          for (int32_t k = 0; k < im->tiePointCount; ++k) {
            in.south = std::min(in.south, im->corners[k].lat * kDeg),
            in.north = std::max(in.north, im->corners[k].lat * kDeg);
            in.west = std::min(in.west, im->corners[k].lon * kDeg),
            in.east = std::max(in.east, im->corners[k].lon * kDeg);
          }
          in.hasPosition = true;
          in.positionEditable = false;
        }
        QoGx3dGeoImageFree(im);
      } else if (QoTGx3dGeoImage* plain = QoGx3dReadTiffRgb(in.path.c_str(), 1)) {
        in.width = plain->width, in.height = plain->height;
        QoGx3dGeoImageFree(plain);
      }
    } else {
      QoGxImageReadPxMHeader(in.path.c_str(), &in.width, &in.height);
    }
    double pos[4];
    // An extent found inside the image wins over a .pos file beside it.
    if (!in.hasPosition && QoUiImgConvReadPos(in.path, pos)) {
      in.south = pos[0], in.west = pos[1], in.north = pos[2], in.east = pos[3];
      in.hasPosition = true;
    }
    out.push_back(std::move(in));
  }
  return out;
}

std::string QoUiImgConvOutputName(const std::string& dir, const std::string& base, int32_t width,
                                  int32_t height, const char* ext) {
  char tail[64];
  // 1024 by 512 gives "city_1024x512.bmp", and 512 by 512 gives "city_512.bmp".
  if (width != height)
    std::snprintf(tail, sizeof tail, "_%dx%d%s", width, height, ext);
  else
    std::snprintf(tail, sizeof tail, "_%d%s", width, ext);
  return (dir.empty() ? std::string() : dir + "/") + base + tail;
}

bool QoUiImgConvSetPosition(QoTImgConvInput& in, double south, double west, double north,
                            double east, std::vector<std::string>& lines) {
  lines.clear();
  // The comparisons are negated so that a NaN is refused as well. A box across the 180 degree
  // meridian, say west 170 and east -170, is refused too. The input stays unchanged on refusal.
  if (!(north > south))
    lines = {"North latitude must be greater", "than input south latitude!"};
  else if (!(east > west))
    lines = {"East longitude must be greater", "than input west longitude!"};
  if (!lines.empty()) return false;
  in.south = south, in.west = west, in.north = north, in.east = east;
  in.hasPosition = true;
  return true;
}

int32_t QoUiImgConvPick(const std::vector<QoTImgConvInput>& inputs,
                        const std::vector<size_t>& candidates, double lat, double lon,
                        int32_t current) {
  const size_t n = candidates.size();
  if (n == 0) return -1;
  size_t start = 0;
  // The search starts just behind the current image and wraps round, so repeated clicks on
  // overlapping images step through them. With candidates 2, 5 and 7 and 5 as the current one, the
  // order is 7, 2, 5. A current image outside the candidates starts the search at the first.
  for (size_t k = 0; k < n; ++k)
    if (static_cast<int32_t>(candidates[k]) == current) start = k + 1;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = candidates[(start + k) % n];
    const QoTImgConvInput& in = inputs[i];
    // South and west edges belong to the box, north and east edges do not, so a point on the
    // border between two neighbours hits one of them.
    if (in.hasPosition && in.south <= lat && lat < in.north && in.west <= lon && lon < in.east)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Answers the number of image files written, position files not counted. A null replace overwrites
// existing files without asking.
int32_t QoUiImgConvConvert(QoTUiImgConvert* b, bool (*replace)(const std::string& file)) {
  if (!b) return 0;
  if (b->outputDirectory.empty()) {
    QoUiWndInfo({"Output directory not specified!"});
    return 0;
  }
  if (b->formats.empty()) {
    QoUiWndInfo({"At least one output format must be selected"});
    return 0;
  }
  if (!Writable(b->outputDirectory)) {
    QoUiWndInfo({"Output directory cannot be written to!", "Select another output directory."});
    return 0;
  }
  QoErr e = 0;
  // The checks that return early come before this, so SetBusy is matched by SetNotBusy at the end.
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  QoErr pct = 0;
  const QoWord handle = QoUtPctCmpltBegin("Converting Images", 0, pct);
  // The progress total: 2 images, 3 sizes and 2 formats make 12 outputs, so each one done adds
  // about 8.3 percent.
  const double outputs = double(b->toConvert.size()) * double(b->sizes.size()) *
                         double(std::max<size_t>(b->formats.size(), 1));
  double done = 0;
  bool cancelled = pct == QO_PCT_CANCELLED;
  int32_t written = 0;
  for (size_t index : b->toConvert) {
    if (cancelled) break;
    if (index >= b->inputs.size()) continue;
    const QoTImgConvInput& in = b->inputs[index];
    struct stat st;
    // An ADRG path is just the beginning of its tile names and no file on disc, so it cannot be
    // tested this way.
    if (in.kind != QO_IMGCONV_IN_ADRG && (px::statPath(in.path, st) != 0 || !S_ISREG(st.st_mode) ||
                                          px::accessPath(in.path, R_OK) != 0)) {
      QoUiWndInfo({"File " + in.path + " cannot be read!"});
      done += double(b->sizes.size() * b->formats.size());
      continue;
    }
    const std::string base = Stem(in.path);
    bool toldNoPos = false;
    // Kept for the whole size loop, so that the image is read once for however many sizes, and
    // freed before the next input begins.
    Pixels image;
    int32_t iw = 0, ih = 0;
    bool read = false;
    for (const QoTImgConvSize& size : b->sizes) {
      if (cancelled) break;
      std::vector<std::pair<std::string, int32_t>> names;
      // Settles which files are wanted before anything is read, so an image with no output left
      // costs no decoding.
      for (int32_t f : b->formats) {
        if (f < 0 || f > 4) continue;
        const bool texture = f == QO_IMGCONV_TXM || f == QO_IMGCONV_TXB;
        // A plain image is still written without a position, and the user is told once per input;
        // a texture needs the extent and is skipped with a message.
        if (!in.hasPosition && !texture && !toldNoPos) {
          QoUiWndInfo({"File " + in.path + " does not have a valid position!",
                       "Position file (.pos) not written."});
          toldNoPos = true;
        }
        if (texture && !in.hasPosition) {
          QoUiWndInfo({"File " + in.path + " does not have a valid position!",
                       "File not converted to QRV Image."});
          continue;
        }
        // 512 by 512 passes; 512 by 256 and 768 by 768 do not. The other formats take such sizes.
        if (texture && (size.width != size.height || !PowerOfTwo(size.width))) {
          char l1[96];
          std::snprintf(l1, sizeof l1, "Requested size %dx%d is invalid for QRV Images!",
                        size.width, size.height);
          QoUiWndInfo({l1, "Image width and height must be powers of 2 and equal.",
                       "File " + in.path + " not converted to QRV Image."});
          continue;
        }
        const std::string out =
            QoUiImgConvOutputName(b->outputDirectory, base, size.width, size.height, kExt[f]);
        if (px::accessPath(out, F_OK) == 0 && replace && !replace(out)) continue;
        names.emplace_back(out, f);
      }
      const double skipped = double(b->formats.size() - names.size());
      done += skipped;
      if (names.empty()) continue;
      if (!read) {
        // A failed read ends the size loop for this input, as the other sizes need the same
        // pixels.
        if (!QoUiImgConvRead(in, iw, ih, image.p, image.release)) {
          QoUiWndInfo({"Error reading file " + in.path + "!"});
          break;
        }
        read = true;
      }
      Pixels scaled;
      scaled.release = FreeQoMem;
      const uint8_t* pixels = image.p;
      // Without a change of size the writers get the pixels as read; otherwise they get a scaled
      // block that lives until the end of this round. Scaling starts from the image as read, so
      // one size does not degrade the next.
      if (size.width != iw || size.height != ih) {
        if (!QoGx3dScaleImage(3, iw, ih, image.p, size.width, size.height, &scaled.p)) {
          QoUiWndInfo({"Error scaling image!"});
          done += double(names.size());
          continue;
        }
        pixels = scaled.p;
      }
      for (const auto& [out, f] : names) {
        if (cancelled) break;
        bool ok = false;
        // Each writer reports success in its own way: 1 for the texture and PPM writers, a status
        // of 0 for XPM and the image width for BMP.
        switch (f) {
          case QO_IMGCONV_TXM:
          case QO_IMGCONV_TXB:  // the writer borders the tiles of a ".txb" name
            ok = QoGx3dProcessTxFile(out.c_str(), size.width, size.height, 3, pixels, 0, -1,
                                     in.south, in.west, in.north, in.east, 0) == 1;
            break;
          case QO_IMGCONV_XPM: {
            int32_t status = -1;
            QoGxWriteXpm(pixels, size.width, size.height, out.c_str(), &status);
            ok = status == 0;
            break;
          }
          case QO_IMGCONV_BMP:
            ok = QoGxWriteBmp(out.c_str(), size.width, size.height, 24, pixels) == size.width;
            break;
          default:
            ok = QoGxImageWritePPM(out.c_str(), size.width, size.height, 3, pixels) == 1;
        }
        if (!ok) {
          QoUiWndInfo({"Error writing file " + out + "!"});
        } else {
          ++written;
          // Textures get their extent passed to the writer, so the .pos file goes with the other
          // three formats; the comparison relies on the texture values being lower than
          // QO_IMGCONV_XPM.
          if (f >= QO_IMGCONV_XPM && in.hasPosition && !WritePos(out, in))
            QoUiWndInfo({"Error writing file " + PosPath(out) + "!"});
        }
        done += 1;
        // a cancel stops once the output in hand is whole
        const std::string what = "Writing " + out.substr(out.find_last_of('/') + 1);
        QoUtPctCmpltUpdate(outputs > 0 ? 100.0 * done / outputs : 100.0, what.c_str(), handle, pct);
        if (pct == QO_PCT_CANCELLED) cancelled = true;
      }
    }
  }
  QoUtPctCmpltEnd(handle);
  e = 0;
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
  return written;
}

// ---- the page's callbacks
void QoUiImgConvRows(QoTUiImgConvert* b) {
  if (!b) return;
  // The lists are rebuilt from the block's vectors rather than patched, so callbacks change the
  // vectors and call this. The user value of an image row carries the index into inputs, by which
  // the callbacks get back from row to image.
  b->inputList.rows.clear();
  for (size_t i = 0; i < b->inputs.size(); ++i) {
    const QoTImgConvInput& in = b->inputs[i];
    QoTUiListItem row;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", in.width, in.height);
    row.columns = {in.path.substr(in.path.find_last_of('/') + 1), size};
    if (in.hasPosition)
      for (auto [v, dim, places] : {std::tuple{in.south, kLatDimConv, 4},
                                    {in.west, kLonDimConv, 5},
                                    {in.north, kLatDimConv, 4},
                                    {in.east, kLonDimConv, 5}})
        row.columns.push_back(Corner(b, v, dim, places));
    else
      row.columns.insert(row.columns.end(), 4, "");
    row.selected =
        std::find(b->selected.begin(), b->selected.end(), i) != b->selected.end() ? 1 : 0;
    row.user = static_cast<QoWord>(i);
    b->inputList.rows.push_back(std::move(row));
  }
  b->inputList.rebuild = 1, b->inputList.state.refresh = 1;
  b->convertList.rows.clear();
  for (size_t i : b->toConvert) {
    if (i >= b->inputs.size()) continue;
    QoTUiListItem row;
    row.columns = {b->inputs[i].path.substr(b->inputs[i].path.find_last_of('/') + 1)};
    row.user = static_cast<QoWord>(i);
    b->convertList.rows.push_back(std::move(row));
  }
  b->convertList.state.refresh = 1;
  b->sizeList.rows.clear();
  for (const QoTImgConvSize& s : b->sizes) {
    QoTUiListItem row;
    row.columns = {std::to_string(s.width), std::to_string(s.height)};
    b->sizeList.rows.push_back(std::move(row));
  }
  // Keeps the 1-based position inside the list after a removal; an empty list gives 0.
  if (b->sizeList.current > static_cast<int32_t>(b->sizes.size()))
    b->sizeList.current = static_cast<int32_t>(b->sizes.size());
  b->sizeList.rebuild = 1, b->sizeList.state.refresh = 1;
  QoUiImgConvOutlines(b);
}

namespace {
// One image's box as a map line (a point at least every 45 degrees along each edge), projected
// by every map that shows the segment, with the file name at its centre when labelled.
void OutlineBox(const QoTImgConvInput& in, int32_t colour, double width, bool label) {
  QoGxSetLineColor(colour);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(width);
  std::vector<double> lat, lon;
  // Each edge adds its start and the points between, and leaves its end to the edge that follows;
  // the pair pushed after the fourth edge closes the box. An edge of 100 degrees is cut into 3
  // steps of 33.3, and one of 10 degrees stays whole.
  auto edge = [&](double lat0, double lon0, double lat1, double lon1) {
    const int steps = std::max(
        1, int(std::ceil(std::max(std::fabs(lat1 - lat0), std::fabs(lon1 - lon0)) / 45.0)));
    for (int k = 0; k < steps; ++k) {
      lat.push_back(lat0 + (lat1 - lat0) * k / steps);
      lon.push_back(lon0 + (lon1 - lon0) * k / steps);
    }
  };
  edge(in.south, in.west, in.north, in.west);
  edge(in.north, in.west, in.north, in.east);
  edge(in.north, in.east, in.south, in.east);
  edge(in.south, in.east, in.south, in.west);
  lat.push_back(in.south), lon.push_back(in.west);
  QoGxAddMapLineElem(lat.data(), lon.data(), nullptr, static_cast<int32_t>(lat.size()), 0);
  if (label) {
    QoGxSetTextColor(colour);
    // The label's centre goes in as radians, while the line above takes degrees.
    const QoTGxLatLon centre{(in.south + in.north) / 2 / kDeg, (in.west + in.east) / 2 / kDeg, 0,
                             0};
    QoGxAddMapLabel(nullptr, &centre, nullptr, 0, 0, Stem(in.path).c_str(), 0);
  }
}
}  // namespace

void QoUiImgConvOutlines(QoTUiImgConvert* b) {
  if (!b) return;
  // The segments are made the first time outlines are wanted: one parent and three children for
  // the images found, the selected ones and those to convert. Hiding the outlines later empties
  // the children but keeps the segments.
  if (!b->segments[0]) {
    if (!b->showOutlines.value) return;
    QoErr e = 0;
    const auto parent =
        static_cast<int32_t>(ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "ParentSeg", 0, e));
    const int32_t saved = QoGxGetSegSharedMode();
    QoGxSetSegSharedMode(1);
    for (int32_t& id : b->segments) {
      id = QoGxSegNewId();
      QoGxSegFindOrCreate(id);
    }
    if (!e && parent) QoGxSegAddChild(parent, b->segments[0]);
    for (int k = 1; k < 4; ++k) QoGxSegAddChild(b->segments[0], b->segments[k]);
    QoGxSetSegSharedMode(saved);
  }
  QoErr e = 0;
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  const std::vector<size_t>* groups[3] = {nullptr, &b->selected, &b->toConvert};
  for (int k = 0; k < 3; ++k) {
    const int32_t seg = b->segments[k + 1];
    // Cleared in any case, so switching the outlines off removes the boxes already drawn.
    QoGxSegClear(seg);
    if (!b->showOutlines.value) continue;
    QoGxSegOpen(seg);
    auto box = [&](size_t i) {
      if (i >= b->inputs.size() || !b->inputs[i].hasPosition) return;
      const QoTImgConvInput& in = b->inputs[i];
      if (k == 2) {
        // the images to convert filled
        const double lat[5] = {in.south, in.north, in.north, in.south, in.south};
        const double lon[5] = {in.west, in.west, in.east, in.east, in.west};
        QoGxSetFillColor(2);
        QoGxSetFillStyle(7);
        QoErr ae = 0;
        // The polygon gets heap arrays that are not freed here once it is added; they are given
        // back just when an allocation failed and no polygon was made.
        double* la = static_cast<double*>(QoMMemAllocNoZero(5, sizeof(double), ae));
        double* lo = static_cast<double*>(QoMMemAllocNoZero(5, sizeof(double), ae));
        if (la && lo) {
          std::memcpy(la, lat, sizeof lat), std::memcpy(lo, lon, sizeof lon);
          QoGxAddMapPolygonElem(la, lo, nullptr, 5, 0, nullptr, nullptr, 0);
        } else {
          QoMMemFree(la, ae), QoMMemFree(lo, ae);
        }
      }
      OutlineBox(in, k == 0 ? 1 : 2, k == 0 ? 1.0 : 3.0, b->labelOutlines.value != 0);
    };
    if (k == 0)
      for (size_t i = 0; i < b->inputs.size(); ++i) box(i);
    else
      for (size_t i : *groups[k]) box(i);
    QoGxSegClose(seg);
  }
  e = 0;
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  e = 0;
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
}

void QoUiImgConvDeleteOutlines(QoTUiImgConvert* b) {
  if (!b || !b->segments[0]) return;
  // Children go before their parent. The ids are then zeroed, which makes QoUiImgConvOutlines
  // create new segments when outlines are next wanted.
  for (int k = 3; k >= 0; --k) QoGxSegDelete(b->segments[k]);
  for (int32_t& id : b->segments) id = 0;
}

int32_t QoUiImgConvShowChanged(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (b) QoUiImgConvOutlines(b);
  return 0;
}

int32_t QoUiImgConvInputDirChosen(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  b->inputDirectory = b->inputBrowse.directory;
  // The chooser may give the folder as a parent and a name: "/data" and "maps" become
  // "/data/maps".
  if (!b->inputBrowse.file.empty()) b->inputDirectory += "/" + b->inputBrowse.file;
  b->inputDir.text = b->inputDirectory, b->inputDir.state.refresh = 1;
  KeptByScenario()[b->scenario].input = b->inputDirectory;
  Rescan(b);
  return 0;
}

int32_t QoUiImgConvOutputDirChosen(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  std::string dir = b->outputBrowse.directory;
  if (!b->outputBrowse.file.empty()) dir += "/" + b->outputBrowse.file;
  if (!Writable(dir)) {
    QoUiWndInfo({"Output directory cannot be written to!", "Check file permissions."});
    return 0;
  }
  b->outputDirectory = dir;
  b->outputDir.text = dir, b->outputDir.state.refresh = 1;
  KeptByScenario()[b->scenario].output = dir;
  return 0;
}

int32_t QoUiImgConvInputsPicked(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  b->selected.clear();
  for (const QoTUiListItem& r : b->inputList.rows)
    if (r.selected) b->selected.push_back(static_cast<size_t>(r.user));
  PositionEdits(b);
  QoUiImgConvOutlines(b);
  return 0;
}

int32_t QoUiImgConvAdd(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  // The list keeps the order of adding, which is also the order of conversion, and an image is
  // entered once at most.
  for (size_t i : b->selected)
    if (std::find(b->toConvert.begin(), b->toConvert.end(), i) == b->toConvert.end())
      b->toConvert.push_back(i);
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvRemove(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  std::vector<size_t> keep;
  // The rows to keep are collected through their user values, since the marks of this list live in
  // its rows alone.
  for (const QoTUiListItem& r : b->convertList.rows)
    if (!r.selected) keep.push_back(static_cast<size_t>(r.user));
  b->toConvert = std::move(keep);
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvDeselect(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  b->selected.clear();
  QoUiImgConvRows(b);
  PositionEdits(b);
  return 0;
}

int32_t QoUiImgConvClear(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  b->toConvert.clear();
  QoUiImgConvRows(b);
  return 0;
}

namespace {
QoTImgConvSize EditedSize(const QoTUiImgConvert* b) {
  // The edits hold floating-point values, so 511.6 is rounded to 512.
  return {static_cast<int32_t>(std::lround(b->width.value)),
          static_cast<int32_t>(std::lround(b->height.value))};
}
bool Listed(const QoTUiImgConvert* b, QoTImgConvSize s) {
  for (const QoTImgConvSize& t : b->sizes)
    if (t.width == s.width && t.height == s.height) return true;
  return false;
}
void LoadSize(QoTUiImgConvert* b) {
  // current counts from 1, and 0 stands for no row, in which case the fields stay as they are.
  const int32_t i = b->sizeList.current - 1;
  if (i < 0 || i >= static_cast<int32_t>(b->sizes.size())) return;
  b->width.value = b->sizes[static_cast<size_t>(i)].width;
  b->height.value = b->sizes[static_cast<size_t>(i)].height;
  b->width.state.refresh = b->height.state.refresh = 1;
}
}  // namespace

int32_t QoUiImgConvAddSize(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  const QoTImgConvSize s = EditedSize(b);
  if (!Listed(b, s)) {
    b->sizes.push_back(s);
    b->sizeList.current = static_cast<int32_t>(b->sizes.size());
  }
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvChangeSize(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  const int32_t i = b->sizeList.current - 1;
  const QoTImgConvSize s = EditedSize(b);
  // A size that is in the list already is not taken, which keeps the change from making a
  // duplicate.
  if (i >= 0 && i < static_cast<int32_t>(b->sizes.size()) && !Listed(b, s))
    b->sizes[static_cast<size_t>(i)] = s;
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvRemoveSize(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  const int32_t i = b->sizeList.current - 1;
  if (i < 0 || i >= static_cast<int32_t>(b->sizes.size())) return 0;
  b->sizes.erase(b->sizes.begin() + i);
  // the next one, or the last
  b->sizeList.current = std::min(i + 1, static_cast<int32_t>(b->sizes.size()));
  LoadSize(b);
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvSizePicked(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (b) LoadSize(b);
  return 0;
}

int32_t QoUiImgConvSetPositionPressed(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b || b->selected.size() != 1 || b->selected[0] >= b->inputs.size()) return 0;
  QoTImgConvInput& in = b->inputs[b->selected[0]];
  if (!in.positionEditable) return 0;
  std::vector<std::string> lines;
  // The fields hold radians and the input degrees. The new extent lives in the input until the
  // next scan; the source image's own .pos file is not written.
  if (!QoUiImgConvSetPosition(in, b->south.value * kDeg, b->west.value * kDeg,
                              b->north.value * kDeg, b->east.value * kDeg, lines)) {
    QoUiWndInfo(lines);
    return 0;
  }
  QoUiImgConvRows(b);
  return 0;
}

int32_t QoUiImgConvConvertPressed(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  b->formats.clear();
  // The row number is the format number, so rows 0 and 3 selected give txm and bmp.
  for (size_t i = 0; i < b->formatList.rows.size() && i < 5; ++i)
    if (b->formatList.rows[i].selected) b->formats.push_back(static_cast<int32_t>(i));
  // The sizes are kept for the next opening just when the conversion will get past its first two
  // checks.
  if (!b->outputDirectory.empty() && !b->formats.empty())
    KeptByScenario()[b->scenario].sizes = b->sizes;
  QoUiImgConvConvert(b, [](const std::string& file) {
    return QoUiWndAskYesNo({file + " exists!", "Replace existing file?"});
  });
  return 0;
}

int32_t QoUiImgConvPickChanged(void* block) {
  QoTUiImgConvert* b = Blk(block);
  if (!b) return 0;
  MapCtrl(b, b->pickOnMap.value != 0);
  // Turning picking on also shows the outlines; turning it off leaves them as they are.
  if (b->pickOnMap.value) {
    b->showOutlines.value = 1, b->showOutlines.state.refresh = 1;
    QoUiImgConvOutlines(b);
  }
  return 0;
}

void QoUiImgConvClick(const QoTGxMapPoint* point, QoWord block) {
  auto* b = reinterpret_cast<QoTUiImgConvert*>(block);
  if (!b || !point || !b->pickOnMap.value) return;
  // Counts 1, 3 and 5 are dropped and 2, 4 and 6 acted on, so one click toggles an image once.
  if (++b->clicks % 2 == 1) return;  // the first of each pair of notices
  const double lat = point->lat * kDeg, lon = point->lon * kDeg;
  std::vector<size_t> all(b->inputs.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const bool first = point->button == 1;
  // Button 1 searches every input and toggles its selection. Another button searches the images to
  // convert, so a hit is in that list already and is removed from it.
  const int32_t pick = QoUiImgConvPick(b->inputs, first ? all : b->toConvert, lat, lon, b->picked);
  if (pick < 0) return;
  b->picked = pick;
  std::vector<size_t>& list = first ? b->selected : b->toConvert;
  const auto at = std::find(list.begin(), list.end(), static_cast<size_t>(pick));
  if (at != list.end())
    list.erase(at);
  else
    list.push_back(static_cast<size_t>(pick));
  QoUiImgConvRows(b);
  PositionEdits(b);
}
