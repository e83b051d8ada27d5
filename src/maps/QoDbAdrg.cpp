// ADRG data sets: the transmittal header file, the general information files of its
// distribution rectangles, and blocks of 128 x 128 tiles of their image files. Fields are
// taken at the positions of the ISO 8211 records as the data sets are written; every
// position is checked against the file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxImage.h"
#include "maps/QoDbRpf.h"

namespace {

// The bytes of one stored tile: three colour planes of 128 x 128 = 16384 bytes each.
constexpr size_t kTile = 49152;

// A file held in memory with a running position. The bad flag stays set once raised, so a caller
// can take a long row of fields and test it a single time at the end.
struct Buf {
  std::vector<uint8_t> d;
  size_t pos = 0;
  bool bad = false;
  void At(size_t p) {
    if (p > d.size()) bad = true;
    pos = p;
  }
  // The min keeps the subtraction from wrapping when At has put the position past the end. A
  // negative or too long skip raises bad and leaves the position where it was.
  void Skip(int64_t n) {
    if (n < 0 || uint64_t(n) > d.size() - std::min(pos, d.size()))
      bad = true;
    else
      pos += size_t(n);
  }
  // A failed read still gives n blanks, because callers cut the answer with substr at fixed
  // places, as with the 21-character reference text.
  std::string Str(size_t n) {
    if (bad || pos > d.size() || n > d.size() - pos) {
      bad = true;
      return std::string(n, ' ');
    }
    std::string s(reinterpret_cast<const char*>(&d[pos]), n);
    pos += n;
    return s;
  }
  // A character that is neither a digit nor a leading blank is bad, and a field of blanks reads as
  // 0: " 12" gives 12, "1 2" fails.
  int32_t Int(size_t n) {
    std::string s = Str(n);
    int32_t v = 0;
    bool any = false;
    for (char c : s) {
      if (c == ' ' && !any) continue;
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        bad = true;
        return 0;
      }
      any = true;
      // Tested before the multiplication: 99999999 * 10 + 9 is 999999999, so nine significant
      // digits fit int32_t and a tenth fails.
      if (v > 99999999) {
        bad = true;
        return 0;
      }
      v = v * 10 + (c - '0');
    }
    return v;
  }
};

bool Load(const std::string& path, Buf& b) {
  int32_t kind = 0;
  FILE* f = QoUtFileIsReadable(path.c_str(), &kind) && kind == 1 ? std::fopen(path.c_str(), "rb")
                                                                 : nullptr;
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  // Reading stops once 64 MiB are held; a longer file is cut there and still counts as loaded. An
  // empty file loads too, and the first field taken from it raises bad.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && b.d.size() < (size_t(64) << 20))
    b.d.insert(b.d.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// dst needs n + 1 bytes, as the terminator goes to dst[n] whatever the length of s.
void Copy(char* dst, const std::string& s, size_t n) {
  std::memcpy(dst, s.data(), std::min(n, s.size()));
  dst[n] = 0;
}

// The header walk of a general information record; true when it carries a tile index map.
bool RecordHeader(Buf& b, bool first, int32_t timSkip, int32_t otherSkip) {
  if (first) b.Skip(1);
  b.Int(5);
  b.Skip(15);
  int32_t F = b.Int(1), P = b.Int(1);
  b.Skip(2);
  // Passes five directory entries, each a three-byte tag and F + P digits; with F = 4 and P = 4
  // that is 5 * 11 = 55 bytes.
  b.Skip(5 * (F + P + 3));
  std::string tag = b.Str(3);
  if (tag == "TIM") {
    b.Skip(F + P + timSkip);
    return true;
  }
  b.Skip(otherSkip);
  return false;
}

// Cuts 30 characters into widths 6, 6, 6, 6, 3 and 3. Characters that are no digits use up width
// without raising an error. The callers take the last two numbers as the rows and columns of the
// tile index.
void ScanSix(const std::string& s, int32_t* six) {
  static const int w[6] = {6, 6, 6, 6, 3, 3};
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    six[i] = 0;
    for (int k = 0; k < w[i] && at < s.size(); ++k, ++at)
      if (std::isdigit(static_cast<unsigned char>(s[at]))) six[i] = six[i] * 10 + (s[at] - '0');
  }
}

bool TileIndex(Buf& b, int32_t rows, int32_t cols, std::vector<int32_t>& out) {
  // The counts come from the file, so they are held against its size, five digits an entry, before
  // memory is asked for.
  if (rows < 0 || cols < 0 || int64_t(rows) * cols * 5 > int64_t(b.d.size())) return false;
  out.resize(size_t(rows) * size_t(cols));
  for (int32_t& v : out) v = b.Int(5);
  b.Skip(1);
  return !b.bad;
}

}  // namespace

// The text is a sign, two or three digits of degrees (10 or 11 characters in all), minutes,
// seconds, a point and hundredths of a second. "+0123015.50" gives 12 + 30/60 + 15/3600 +
// 50/360000, about 12.5043. Null or another length gives 0.
double QoDbAdrgAngle(const char* t, int32_t len) {
  if (!t || (len != 10 && len != 11)) return 0.0;
  int32_t dd = len == 11 ? 3 : 2;
  auto num = [&](int32_t at, int32_t n) {
    double v = 0;
    for (int32_t i = 0; i < n; ++i)
      v = v * 10 + (std::isdigit(static_cast<unsigned char>(t[at + i])) ? t[at + i] - '0' : 0);
    return v;
  };
  double deg = num(1, dd), min = num(1 + dd, 2), sec = num(3 + dd, 2), hund = num(6 + dd, 2);
  double v =
      deg + min * 0.016666666666666666 + sec * 0.0002777777777777778 + hund * 2.777777777777778e-6;
  return t[0] == '-' ? -v : v;
}

// The caller owns the set returned and gives it back through QoDbAdrgFree; a failure frees it here
// and returns null. The image lists stay empty until QoDbAdrgReadGen is called on the set.
QoTDbAdrgSet* QoDbAdrgReadThf(const char* path, QoErr& err) {
  err = 0;
  Buf b;
  auto fail = [&](const char* why) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, __FILE__, __LINE__, path ? path : "(transmittal header)", why);
  };
  if (!path || !Load(path, b)) {
    fail("the transmittal header file is missing or cannot be read");
    return nullptr;
  }
  auto* set = new QoTDbAdrgSet{};
  set->leaderLength = b.Int(5);
  // The first record's length is where the second record begins; 12 bytes into that one stand the
  // five digits of its field area's base, from which the next position is measured.
  b.At(size_t(set->leaderLength) + 12);
  set->fieldBase = b.Int(5);
  b.At(size_t(set->leaderLength) + size_t(set->fieldBase) + 210);
  set->rectCount = b.Int(3);
  Copy(set->text1, b.Str(16), 16);
  set->number1 = b.Int(3);
  b.Skip(4);
  Copy(set->text2, b.Str(8), 8);
  b.Skip(1);
  std::string dir = path;
  size_t slash = dir.find_last_of("/\\");
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  if (!b.bad && (set->rectCount < 0 || size_t(set->rectCount) * 57 > b.d.size())) b.bad = true;
  for (int32_t i = 0; !b.bad && i < set->rectCount; ++i) {
    QoTDbAdrgRect r;
    std::string name = Lower(b.Str(8));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A name with a separator or a point is refused, so that the paths built from it stay in a
    // directory directly below that of the header.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
      b.bad = true;
      break;
    }
    r.directory = dir + "/" + name;
    b.Skip(5);
    // Even corners are longitudes of 11 characters, odd ones latitudes of 10, the two lengths
    // QoDbAdrgAngle takes.
    for (int k = 0; k < 4; ++k) Copy(r.cornerText[k], b.Str(k % 2 ? 10 : 11), k % 2 ? 10 : 11);
    b.Skip(1);
    r.genPath = r.directory + "/" + name + ".gen";
    r.imageBase = r.directory + "/" + name.substr(0, 6);
    set->rects.push_back(std::move(r));
  }
  if (b.bad) {
    fail("the transmittal header ends before its fields or holds no digits where they belong");
    delete set;
    return nullptr;
  }
  return set;
}

// Stops at the first file that fails; rectangles before it keep what they got, and the set stays
// the caller's. Images are appended, so a second call on one set would list them twice.
QoErr QoDbAdrgReadGen(QoTDbAdrgSet* set) {
  if (!set) return QO_RPF_BAD;
  for (QoTDbAdrgRect& r : set->rects) {
    Buf b;
    if (!Load(r.genPath, b)) {
      QoUtErrorPost(QO_RPF_BAD, __FILE__, __LINE__, r.genPath.c_str(),
                    "the general information file is missing or cannot be read");
      return QO_RPF_BAD;
    }
    int32_t L = b.Int(5);
    b.At(size_t(L) + 12);
    int32_t B = b.Int(5);
    b.At(size_t(L) + size_t(B) + 10);
    r.imageCount = b.Int(2);
    r.second = b.Int(2);
    r.overviewHasIndex = RecordHeader(b, true, 20, 17);
    b.Skip(1);
    std::string e16 = b.Str(16);
    r.eight[0] = std::atoi(e16.substr(0, 8).c_str());
    r.eight[1] = std::atoi(e16.substr(8, 8).c_str());
    Copy(r.texts[0], b.Str(11), 11);
    Copy(r.texts[1], b.Str(10), 10);
    b.Skip(1);
    ScanSix(b.Str(30), r.six);
    b.Skip(17);
    // For values from 0 this equals six[k] / 128 + 1: 127 gives 1 and 128 gives 2, tiles being
    // counted from one.
    for (int k = 0; k < 4; ++k) r.tiles[k] = (r.six[k] + 1 + 127) / 128;
    r.overviewPath = r.directory + "/" + Lower(b.Str(12));
    b.Skip(48);
    if (r.overviewHasIndex && !TileIndex(b, r.six[4], r.six[5], r.overviewIndex)) b.bad = true;
    for (int32_t i = 0; !b.bad && i < r.imageCount; ++i) {
      QoTDbAdrgImage im{};
      im.hasTileIndex = RecordHeader(b, false, 11, 8);
      b.Skip(25);
      for (int k = 0; k < 2; ++k) {
        std::string lon = b.Str(11), lat = b.Str(10);
        Copy(im.cornerText[2 * k], lon, 11);
        Copy(im.cornerText[2 * k + 1], lat, 10);
        im.corner[2 * k] = QoDbAdrgAngle(im.cornerText[2 * k], 11);
        im.corner[2 * k + 1] = QoDbAdrgAngle(im.cornerText[2 * k + 1], 10);
        // As wide as one more pair of 11 and 10 characters, passed over after each pair that is
        // kept.
        b.Skip(21);
      }
      im.number9 = b.Int(9);
      b.Skip(8);
      im.number8a = b.Int(8), im.number8b = b.Int(8);
      std::string ref = b.Str(21);
      Copy(im.refText[0], ref.substr(0, 11), 11);
      Copy(im.refText[1], ref.substr(11, 10), 10);
      im.ref[0] = QoDbAdrgAngle(im.refText[0], 11);
      im.ref[1] = QoDbAdrgAngle(im.refText[1], 10);
      b.Skip(65);
      ScanSix(b.Str(30), im.six);
      b.Skip(17);
      std::string file = Lower(b.Str(12));
      while (!file.empty() && file.back() == ' ') file.pop_back();
      if (file.find_first_of("/\\") != std::string::npos || file.find("..") != std::string::npos)
        b.bad = true;
      im.path = r.directory + "/" + file;
      b.Skip(48);
      if (im.hasTileIndex && !TileIndex(b, im.six[4], im.six[5], im.tileIndex)) b.bad = true;
      r.images.push_back(std::move(im));
    }
    if (b.bad) {
      QoUtErrorPost(QO_RPF_BAD, __FILE__, __LINE__, r.genPath.c_str(),
                    "the general information file ends before its fields");
      return QO_RPF_BAD;
    }
  }
  return 0;
}

void QoDbAdrgFree(QoTDbAdrgSet* set) { delete set; }

// Reads up to 10 x 10 tiles, starting at the one named by "FILE.img_COLUMN_ROW", into rows of
// three-byte pixels. The caller frees out->rows with QoDbRpfFreeRows and rowsRead * 128, after an
// error as well, since rows once handed over stay in out.
void QoGxMaImageReadTiles(const char* tileName, QoTGxMaTileContext* ctx, QoTGxMaTileImage* out,
                          QoErr& err) {
  err = 0;
  if (!tileName || !ctx || !out || !ctx->rect) {
    err = QO_RPF_NULL;
    return;
  }
  *out = QoTGxMaTileImage{};
  std::string name = tileName;
  size_t at = name.find(".img_");
  if (at == std::string::npos || ctx->rect->images.empty()) {
    err = QO_RPF_NULL;
    return;
  }
  std::string file = name.substr(0, at + 4);
  int col = -1, row = -1;
  char tail = 0;
  // The %c catches whatever follows the row: "a.img_3_5" converts two values, "a.img_3_5x" three,
  // and is refused.
  if (std::sscanf(name.c_str() + at + 5, "%d_%d%c", &col, &row, &tail) != 2) {
    err = QO_RPF_NULL;
    return;
  }
  const QoTDbAdrgImage& im = ctx->rect->images[0];
  int32_t NR = im.six[4], NC = im.six[5];
  // a first tile outside the image names no block
  if (row < 0 || col < 0 || row >= NR || col >= NC) {
    err = QO_RPF_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__, tileName, "the first tile lies outside the image");
    return;
  }
  // The block is cut at the image's edge: with 23 tile rows and a first row of 20, three are read,
  // which makes 384 pixel rows.
  int32_t nr = std::min(10, NR - row), nc = std::min(10, NC - col);
  ctx->rowsRead = nr, ctx->columnsRead = nc;
  QoErr e;
  int32_t count = nr * 128;
  auto** rows = static_cast<uint8_t**>(QoMMemAlloc(size_t(count), sizeof(uint8_t*), e));
  if (!rows) {
    err = 13;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    rows[i] = static_cast<uint8_t*>(QoMMemAlloc(size_t(nc) * 384, 1, e));
    if (!rows[i]) {
      QoDbRpfFreeRows(rows, i, e);
      err = 13;
      return;
    }
  }
  out->rows = rows;
  out->kind = 1;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return;  // a missing image leaves the rows zero
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::vector<uint8_t> tile(kTile);
  // Turns the three planes into interleaved pixels: row 1, column 2 takes bytes 130, 16514 and
  // 32898 of the tile and puts them 6, 7 and 8 bytes into the tile's part of the row.
  auto put = [&](int32_t i, int32_t j) {
    for (int32_t r = 0; r < 128; ++r) {
      uint8_t* o = rows[128 * i + r] + 384 * j;
      for (int32_t c = 0; c < 128; ++c) {
        o[3 * c] = tile[size_t(128 * r + c)];
        o[3 * c + 1] = tile[16384 + size_t(128 * r + c)];
        o[3 * c + 2] = tile[32768 + size_t(128 * r + c)];
      }
    }
  };
  for (int32_t i = 0; i < nr && !err; ++i)
    for (int32_t j = 0; j < nc && !err; ++j) {
      uint64_t off;
      if (im.hasTileIndex) {
        size_t k = size_t(NC) * size_t(row + i) + size_t(col + j);
        // An entry of 0 stands for a tile that is not stored and is painted 192. Other entries
        // count stored tiles from one, so 3 lies at 2048 + 2 * 49152 = 100352.
        int32_t n = k < im.tileIndex.size() ? im.tileIndex[k] : -1;
        if (n == 0) {
          std::fill(tile.begin(), tile.end(), 192);
          put(i, j);
          continue;
        }
        off = 2048 + uint64_t(n - 1) * kTile;
        // A negative entry, or the -1 of an index that is too short, gets an offset the size test
        // below refuses.
        if (n < 0) off = UINT64_MAX;
      } else {
        // Without an index the tiles lie in row order: with 10 columns, row 2 and column 3 make
        // tile 23, at 2048 + 23 * 49152 = 1132544.
        off = 2048 + (uint64_t(NC) * uint64_t(row + i) + uint64_t(col + j)) * kTile;
      }
      // The first comparison must come before the subtraction, which would wrap for an offset past
      // the end.
      if (off > uint64_t(size) || uint64_t(size) - off < kTile ||
          std::fseek(f, long(off), SEEK_SET) != 0 ||
          std::fread(tile.data(), 1, kTile, f) != kTile) {
        err = QO_RPF_BAD;
        QoUtErrorPost(err, __FILE__, __LINE__, file.c_str(),
                      "a tile lies past the end of the image file");
        break;
      }
      put(i, j);
    }
  std::fclose(f);
}

// ---- background images of raster products
namespace {

QoErr LoadRaster(const QoTGxImage* img, QoTGxBitmap* out) {
  if (img->type == QO_GX_IMAGE_RPF_RGB || img->type == QO_GX_IMAGE_RPF_INDEXED) {
    QoTDbRpfImageOut fr{};
    QoErr err = 0;
    QoDbRpfReadFrameIndexes(img->fileName, &fr, err);
    if (!err) {
      out->width = out->height = QO_RPF_SIDE;
      out->depth = 8;
      out->colorCount = fr.colorCount;
      for (int32_t i = 0; i < std::min(fr.colorCount, 256); ++i)
        out->colors[i] = uint32_t(fr.colors[i]) & 0xffffff;
      out->bits.resize(size_t(QO_RPF_SIDE) * QO_RPF_SIDE);
      for (int32_t y = 0; y < QO_RPF_SIDE; ++y)
        std::memcpy(&out->bits[size_t(y) * QO_RPF_SIDE], fr.rows[y], QO_RPF_SIDE);
    }
    // Freed after a failure as well, since a frame that failed in decoding can leave its rows and
    // colours behind.
    QoErr e;
    QoDbRpfFreeFrameImage(fr.rows, e);
    QoMMemFree(fr.colors, e);
    return err;
  }
  // a converted tiled image: a block of ADRG tiles named image.img_column_row
  std::string name = img->fileName;
  size_t at = name.find(".img_");
  if (at == std::string::npos) return QO_RPF_NULL;
  QoTDbAdrgSet set{};
  QoTDbAdrgRect rect;
  // Beside "maps/abc.img_0_0" the information file is "maps/abc.gen". A local set of one rectangle
  // is enough for QoDbAdrgReadGen to fill.
  std::string file = name.substr(0, at);
  size_t slash = file.find_last_of('/');
  rect.directory = slash == std::string::npos ? "." : file.substr(0, slash);
  rect.genPath = file + ".gen";
  set.rects.push_back(rect);
  QoErr err = QoDbAdrgReadGen(&set);
  if (err) return err;
  // ctx points into set.rects, so no rectangle may be added from here on.
  QoTGxMaTileContext ctx{&set.rects[0], 0, 0};
  QoTGxMaTileImage tiles{};
  QoGxMaImageReadTiles(img->fileName, &ctx, &tiles, err);
  if (!err && tiles.rows) {
    out->width = ctx.columnsRead * 128, out->height = ctx.rowsRead * 128;
    out->depth = 32;
    out->bits.resize(size_t(out->width) * size_t(out->height) * 4);
    for (int32_t y = 0; y < out->height; ++y)
      for (int32_t x = 0; x < out->width; ++x) {
        const uint8_t* p = tiles.rows[y] + 3 * x;
        // Packs red, green and blue as 0x00RRGGBB: 255, 128, 0 becomes 0xFF8000.
        uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        std::memcpy(&out->bits[(size_t(y) * size_t(out->width) + size_t(x)) * 4], &v, 4);
      }
  }
  QoErr e;
  QoDbRpfFreeRows(tiles.rows, ctx.rowsRead * 128, e);
  return err;
}

}  // namespace

// LoadRaster is local to this namespace, so this registration is the way it is reached.
void QoGxMaRasterInstall() { QoGxSetRasterLoader(LoadRaster); }
