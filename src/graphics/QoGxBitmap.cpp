// Bitmap records, the Windows bitmap reader and the image records of image elements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxRender.h"

namespace {

// Null until QoGxSetRasterLoader installs one; until then QoGxImageLoadPixels returns QO_GX_ERR
// for the RPF and tiled image types.
QoTGxRasterLoader g_rasterLoader = nullptr;
QoTGxPixelSource g_pixelSource = nullptr;

// Header fields are put together byte by byte, low byte first, so neither the alignment of the
// data nor the byte order of the machine matters: 28 00 00 00 (hex) reads as 40.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Returns null so that a caller can report the reason and give up in one statement.
QoTGxBitmap* Refuse(const char* name, const char* why) {
  QoUtErrorPost(10003, __FILE__, __LINE__, name ? name : "(bitmap)", why);
  return nullptr;
}

// Fails only when the file cannot be opened. An empty file gives true and an empty vector, which
// QoGxBitmapParse then refuses by its size.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out.insert(out.end(), buf, buf + n);
    // bitmaps of the sizes we accept are far below this
    if (out.size() > (size_t(1) << 31)) break;
  }
  std::fclose(f);
  return true;
}

}  // namespace

// Any depth but 8 is stored as 4-byte words, 24 included, so pixel (3, 2) of a bitmap 10 wide lies
// at byte (2 * 10 + 3) * 4 = 92. The position is not checked; x and y must lie inside the bitmap.
uint32_t QoTGxBitmap::Rgb(int32_t x, int32_t y) const {
  if (depth == 8) return colors[Index(x, y)];
  size_t o = (size_t(y) * size_t(width) + size_t(x)) * 4;
  uint32_t v;
  std::memcpy(&v, &bits[o], 4);
  return v & 0xffffff;
}

// Gives a zeroed bitmap that the caller releases with QoGxDibFree, or null for a bad size or lack
// of memory. Every depth other than 8 becomes 32.
QoTGxBitmap* QoGxBitmapNew(int32_t width, int32_t height, int32_t depth) {
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
  auto* b = new (std::nothrow) QoTGxBitmap{};
  if (!b) return nullptr;
  b->width = width, b->height = height;
  b->depth = depth == 8 ? 8 : 32;
  // The vector reports lack of memory by throwing; the record is deleted here so that callers only
  // have to test for null.
  try {
    b->bits.assign(size_t(width) * size_t(height) * (b->depth == 8 ? 1 : 4), 0);
  } catch (...) {
    delete b;
    return nullptr;
  }
  return b;
}

void QoGxDibFree(QoTGxBitmap* bm) {
  if (!bm) return;
  QoErr e;
  QoMMemFree(bm->fileName, e);
  delete bm;
}

void QoGxBlitTransparent(QoGxCanvas& dest, const QoTGxBitmap& src, int32_t x, int32_t y,
                         int32_t width, int32_t height) {
  dest.Blit(src, x, y, width, height, 0, 0, src.width, src.height, src.Index(0, 0));
}

// Every count, size and offset of the headers is checked against the file before a byte
// of pixels is taken; compressed bitmaps are refused.
QoTGxBitmap* QoGxBitmapParse(const uint8_t* d, size_t size, const char* name) {
  // The fixed fields read below end at byte 49, so 54 bytes cover them all. The test also keeps
  // size - 14 from wrapping in the next check.
  if (!d || size < 14 + 40 || U16(d) != 19778) return Refuse(name, "Invalid bitmap header.");
  uint32_t dataOffset = U32(d + 10);
  uint32_t hdr = U32(d + 14);
  if (hdr < 40 || hdr > size - 14) return Refuse(name, "Invalid bitmap header.");
  int32_t width = int32_t(U32(d + 18));
  int32_t height = int32_t(U32(d + 22));
  uint32_t planes = U16(d + 26), bpp = U16(d + 28), comp = U32(d + 30), used = U32(d + 46);
  if (bpp != 8 && bpp < 24)
    return Refuse(name, "Invalid color depth: must be 8-bit, 24-bit, or 32-bit");
  if (bpp != 8 && bpp != 24 && bpp != 32)
    return Refuse(name, "Invalid color depth: must be 8-bit, 24-bit, or 32-bit");
  if (planes != 1) return Refuse(name, "Invalid bitmap header.");
  // 32-bit files may name their (standard) channel masks
  bool masks = comp == 3 && bpp == 32 && hdr >= 52 && U32(d + 54) == 0xff0000 &&
               U32(d + 58) == 0xff00 && U32(d + 62) == 0xff;
  if (comp != 0 && !masks) return Refuse(name, "Compressed bitmaps are not supported.");
  bool topDown = height < 0;
  // INT32_MIN has no positive counterpart, so it must be refused before the height is negated
  // below.
  if (height == INT32_MIN || width <= 0 || height == 0)
    return Refuse(name, "Invalid bitmap header.");
  if (topDown) height = -height;
  // This limit is tighter than the one in QoGxBitmapNew, so a null from there can only mean lack
  // of memory.
  if (width > 32768 || height > 32768)
    return Refuse(name, "Bitmap too large (over 32768 pixels a side).");
  uint32_t colors = 0;
  if (bpp == 8) {
    // A count of 0 stands for the full 256 entries. The upper limit is the size of the colors
    // array, which the copy loop below would otherwise overrun.
    colors = used ? used : 256;
    if (colors > 256) return Refuse(name, "Invalid bitmap header: more than 256 colours.");
  }
  size_t tableAt = 14 + size_t(hdr) + (comp == 3 && hdr == 40 ? 12 : 0);
  if (tableAt + 4 * size_t(colors) > size)
    return Refuse(name, "Invalid bitmap header: colour table past the end of the file.");
  // Rows in the file are padded to a multiple of four bytes: 10 pixels take 12 bytes at 8 bits and
  // 32 bytes at 24 bits (30 rounded up).
  size_t row = bpp == 8    ? (size_t(width) + 3) & ~size_t(3)
               : bpp == 24 ? (size_t(width) * 3 + 3) & ~size_t(3)
                           : size_t(width) * 4;
  // The offset is compared with the size before the subtraction, which would wrap for an offset
  // past the end.
  if (dataOffset < tableAt + 4 * size_t(colors) || dataOffset > size ||
      row * size_t(height) > size - dataOffset)
    return Refuse(name, "Invalid bitmap header: pixel data past the end of the file.");
  QoTGxBitmap* b = QoGxBitmapNew(width, height, bpp == 8 ? 8 : 32);
  if (!b) return Refuse(name, "Out of memory for the bitmap.");
  // QoGxBitmapNew stored 32 here for colour files; the depth of the file replaces it, while the
  // pixels stay 4 bytes each.
  b->depth = int32_t(bpp);
  if (bpp == 8) {
    b->colorCount = int32_t(colors);
    // Entries are stored blue, green, red and a spare byte: 10 20 30 00 (hex) becomes 0x302010.
    // Table entries past the count stay 0.
    for (uint32_t i = 0; i < colors; ++i) {
      const uint8_t* c = d + tableAt + 4 * i;
      b->colors[i] = uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    // Files normally hold the bottom row first: with a height of 3, memory row 0 comes from file
    // row 2. Top-down files are read in order.
    const uint8_t* src = d + dataOffset + row * size_t(topDown ? y : height - 1 - y);
    if (bpp == 8) {
      // Only width bytes are copied, because Index expects rows without the padding of the file.
      std::memcpy(&b->bits[size_t(y) * size_t(width)], src, size_t(width));
    } else {
      auto* dst = &b->bits[size_t(y) * size_t(width) * 4];
      size_t step = bpp / 8;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = src + step * size_t(x);
        uint32_t v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        std::memcpy(dst + 4 * size_t(x), &v, 4);
      }
    }
  }
  return b;
}

QoTGxBitmap* QoGxBitmapLoad(const char* fileName, QoWord, QoWord) {
  std::vector<uint8_t> data;
  if (!ReadFile(fileName, data)) return Refuse(fileName, "Cannot open the bitmap file.");
  QoTGxBitmap* b = QoGxBitmapParse(data.data(), data.size(), fileName);
  if (b) b->fileName = QoUtFileNewText(fileName);
  return b;
}

// With remap set and a device present, the pixels are rewritten to index the device palette;
// otherwise the bitmap keeps its own colour table.
QoTGxBitmap* QoGxBitmapLoad256(const char* fileName, int32_t remap) {
  QoTGxBitmap* b = QoGxBitmapLoad(fileName, 0, 0);
  if (!b) return nullptr;
  if (b->depth != 8) {
    QoGxDibFree(b);
    return Refuse(fileName, "Not a 256 color bimap - please fix");
  }
  const QoTGxDevice* d = QoGxDeviceGet();
  if (remap && d) {
    uint8_t map[256];
    // The nearest palette entry is found once for each of the 256 indices, so the cost of the
    // search does not grow with the picture.
    for (int32_t i = 0; i < 256; ++i) {
      uint32_t c = b->colors[i];
      int best = 0;
      long bestD = -1;
      for (int k = 0; k < 256; ++k) {
        long dr = long((c >> 16) & 255) - long((d->palette[k] >> 16) & 255);
        long dg = long((c >> 8) & 255) - long((d->palette[k] >> 8) & 255);
        long db = long(c & 255) - long(d->palette[k] & 255);
        long dist = dr * dr + dg * dg + db * db;
        // A negative bestD means no candidate yet. The strict comparison lets the lowest palette
        // index win a tie.
        if (bestD < 0 || dist < bestD) bestD = dist, best = k;
      }
      map[i] = uint8_t(best);
    }
    // Pixels and table must change together: the new indices have meaning only against the device
    // palette.
    for (uint8_t& p : b->bits) p = map[p];
    std::memcpy(b->colors, d->palette, sizeof b->colors);
    b->colorCount = 256;
  }
  return b;
}

// The returned bitmap belongs to the current window, which releases it with its layers or when
// another default replaces it. Callers must not free it.
QoTGxBitmap* QoGxDefaultBackground(const char* fileName) {
  QoUtErrorPost(10003, __FILE__, __LINE__, fileName ? fileName : "(background image)",
                "Cannot find background image & Colormap");
  QoTGxBitmap* b = QoGxBitmapNew(10, 10, 8);
  if (!b) return nullptr;
  b->fileName = QoUtFileNewText("Default");
  const QoTGxDevice* d = QoGxDeviceGet();
  // six dark system colours
  for (int i = 0; i < 6; ++i) b->colors[i] = d ? d->palette[i] : 0;
  b->colorCount = 6;
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxDibFree(w->paletteBitmap);
  w->paletteBitmap = b;
  return b;
}

void QoGxSetRasterLoader(QoTGxRasterLoader loader) { g_rasterLoader = loader; }
void QoGxSetPixelSource(QoTGxPixelSource source) { g_pixelSource = source; }
const QoTGxBitmap* QoGxPixelSourceFind(const char* fileName) {
  return g_pixelSource && fileName ? g_pixelSource(fileName) : nullptr;
}

QoTGxImage* QoGxMaImageNew(const char* fileName, int32_t type, double south, double west,
                           double north, double east) {
  if (!fileName) return nullptr;
  QoErr e;
  auto* r = QoMMemNew<QoTGxImage>(e);
  if (!r) return nullptr;
  r->fileName = QoUtFileNewText(fileName);
  r->type = type;
  r->south = south, r->west = west, r->north = north, r->east = east;
  r->latSpan = north - south;
  r->lonSpan = east - west;
  return r;
}

// Takes a void pointer because it also serves as the free function of the list made in
// QoGxAddImageList.
void QoGxMaImageFree(void* image, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTGxImage*>(image);
  if (!r) return;
  QoMMemFree(r->fileName, err);
  QoMMemFree(r->storedName, err);
  QoGxDibFree(r->pixels);
  QoGxDibFree(r->tiles);
  QoMMemFree(r, err);
}

// The old pixels are released only once new ones have been accepted, so a failed load leaves the
// image as it was.
QoErr QoGxImageLoadPixels(QoTGxImage* img) {
  if (!img || !img->fileName) return QO_GX_ERR;
  QoTGxBitmap* b = nullptr;
  switch (img->type) {
    case QO_GX_IMAGE_BMP:
      b = QoGxBitmapLoad(img->fileName, 0, 0);
      break;
    case QO_GX_IMAGE_RPF_RGB:
    case QO_GX_IMAGE_RPF_INDEXED:
    case QO_GX_IMAGE_TILED: {
      if (!g_rasterLoader) return QO_GX_ERR;
      // Made empty rather than through QoGxBitmapNew, since the size is known only after the
      // loader has filled the record.
      b = new (std::nothrow) QoTGxBitmap{};
      if (!b) return 13;
      QoErr e = g_rasterLoader(img, b);
      if (!e && b->colorCount > 256) {
        QoUtErrorPost(10003, __FILE__, __LINE__, img->fileName,
                      "Cannot handle image with greater than 256 colors!");
        e = 10003;
      }
      size_t bytes = size_t(b->width) * size_t(b->height) * (b->depth == 8 ? 1 : 4);
      // Index and Rgb trust the dimensions, so the pixel data must match them exactly: 100 by 50
      // at depth 32 needs 20000 bytes. An error from the loader takes precedence over 9001.
      if (e || (b->depth != 8 && b->depth != 32) || b->bits.size() != bytes || b->width <= 0 ||
          b->height <= 0) {
        QoGxDibFree(b);
        return e ? e : 9001;
      }
      break;
    }
    default:
      return 0;  // XPM and others carry no pixels for the maps
  }
  if (!b) return 10003;
  QoGxDibFree(img->pixels);
  img->pixels = b;
  img->width = b->width, img->height = b->height;
  img->bitsPerPixel = b->depth == 8 ? 8 : 24;
  // A colour index for 8-bit pictures, a 0x00rrggbb value for the others.
  img->cornerPixel = b->depth == 8 ? b->Index(0, 0) : int32_t(b->Rgb(0, 0));
  return 0;
}

QoTGxElement* QoGxAddImage(const char* fileName, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!fileName) {
    err = QO_GX_ERR;
    return nullptr;
  }
  QoTGxImage* img = QoGxMaImageNew(fileName, QO_GX_IMAGE_BMP, -90, -180, 90, 180);
  if (!img) {
    err = 13;
    return nullptr;
  }
  // A failed load does not stop the call: the window gets the default background and the element
  // is still added, without pixels.
  if (QoGxImageLoadPixels(img) != 0) {
    QoTGxBitmap* def = QoGxDefaultBackground(fileName);
    (void)def;
  }
  QoTGxWindow* w = QoGxCurrentWindow();
  if (QoGxGetCanvasFactory() && (!w->staticLayer || !w->dynamicLayer)) QoGxLayersMake(w);
  return QoGxAddImageElem(img);
}

// The new list holds fresh records, so the caller keeps its own. Pixels are not carried over, only
// names, extents and picture properties.
QoTGxElement* QoGxAddImageList(QoTList* images, QoErr& err) {
  err = 0;
  if (!images || images->count == 0) return nullptr;
  QoTList* copy = QoUtListCreate(QoGxMaImageFree, nullptr, QO_LIST_APPEND, err);
  if (!copy) return nullptr;
  for (int32_t i = 1; i <= images->count; ++i) {
    auto* src = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, images, err));
    if (!src) continue;
    QoTGxImage* r =
        QoGxMaImageNew(src->fileName, src->type, src->south, src->west, src->north, src->east);
    if (!r) continue;
    r->extentGiven = src->extentGiven;
    r->users = src->users;
    r->bitsPerPixel = src->bitsPerPixel, r->cornerPixel = src->cornerPixel;
    r->width = src->width, r->height = src->height;
    QoUtListAddEntry(r, copy, err);
  }
  // Entries that could not be read or copied are left out without failing the call, so their
  // errors are cleared here.
  err = 0;
  return QoGxAddImageListElem(copy);
}
