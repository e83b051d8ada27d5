/*
 * Writes pictures as Windows bitmap, Sun raster, TIFF, SGI, XPM and PGM/PPM files, reads binary
 * PGM and PPM, and loads and saves the image conversion settings. The writers share one handle:
 * opening creates it, rows or bytes are appended in file order, and closing commits the file and
 * frees the handle. The first write error stays in the handle, so later writes do nothing and the
 * close abandons the file instead of committing it. SGI differs in gathering its rows in memory
 * and writing header and pixels at the close. The reader takes the whole file into memory, checks
 * the header against the data length and then flips, scales or pads the pixels.
 */
#include "graphics/QoGxImageFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "platform/PxConfig.h"

using pyx::platform::AtomicFile;

namespace {

// A simulated write failure for the whole process: while this is not 0, Put fails with it as soon
// as a handle's total would pass g_faultAfter bytes.
int g_faultErrno = 0;
size_t g_faultAfter = 0;

// The row functions compare this with their own format and refuse a handle opened for another one.
// RAW serves PPM, XPM and encoded bytes, which have no row function.
enum Kind { BMP, RAS, TIF, SGI, RAW };

}  // namespace

struct QoTGxImageOut {
  Kind kind;
  int32_t width, height, depth;
  AtomicFile file;
  // Counts bytes that were really written; a failed Put leaves it unchanged.
  size_t written = 0;
  // The errno of the first failure, 0 until then. Once set it stays, and it decides between commit
  // and abandon in Close.
  int err = 0;
  // Sized with its padding and zeroed at the open. The row functions overwrite just the pixel
  // bytes, so the padding stays 0 in the file.
  std::vector<uint8_t> row;    // a row being written
  std::vector<uint8_t> image;  // SGI: the whole picture (its rows run bottom up)
  int32_t rowsWritten = 0;
  std::string path;
};

namespace {

// The one way to the file for every format. After an error it returns false without writing, so
// callers may go on calling it and look at the result once.
bool Put(QoTGxImageOut* w, const void* p, size_t n) {
  if (w->err) return false;
  if (g_faultErrno && w->written + n > g_faultAfter) {
    w->err = g_faultErrno;
    return false;
  }
  int e = w->file.write(std::string_view(static_cast<const char*>(p), n));
  if (e) {
    w->err = e;
    return false;
  }
  w->written += n;
  return true;
}

void Le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) { Le16(b, v & 0xffff), Le16(b, v >> 16); }
void Be16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
}
void Be32(std::vector<uint8_t>& b, uint32_t v) { Be16(b, v >> 16), Be16(b, v & 0xffff); }

// Refuses bad arguments with null and no message; a failed file open posts an error and sets
// errno. The limit of 65535 is what the 16-bit size fields of the SGI header and the TIFF row
// count can hold. Writers that keep the size out of the handle pass 1 x 1.
QoTGxImageOut* Open(Kind k, const char* path, const char* mode, int32_t width, int32_t height,
                    int32_t depth) {
  if (!path || !*path || !mode || mode[0] != 'w' || width <= 0 || height <= 0 || width > 65535 ||
      height > 65535)
    return nullptr;
  auto* w = new QoTGxImageOut{};
  w->kind = k, w->width = width, w->height = height, w->depth = depth;
  w->path = path;
  if (int e = w->file.open(path)) {
    errno = e;
    QoUtErrorPost(10005, __FILE__, __LINE__, path, pyx::platform::saveErrorText(e).c_str());
    delete w;
    return nullptr;
  }
  return w;
}

// Posts the handle's error and answers 0, so that a row function can return it directly. The
// handle stays allocated and must still be closed. errno is set after the post, which could change
// it.
int32_t RowFailed(QoTGxImageOut* w) {
  QoUtErrorPost(10005, __FILE__, __LINE__, w->path.c_str(), std::strerror(w->err ? w->err : EIO));
  errno = w->err;
  return 0;
}

// Frees the handle whether or not the file could be kept, so the pointer is dead afterwards. errno
// is set last, after the clean-up that might overwrite it.
int32_t Close(QoTGxImageOut* w) {
  if (!w) return -1;
  int e = w->err;
  if (!e) {
    e = w->file.commit();
  } else {
    w->file.abandon();
  }
  delete w;
  if (e) errno = e;
  return e ? -1 : 0;
}

}  // namespace

// Lets a caller detect a header that failed to write: the open functions return their handle even
// then, with the error inside.
int QoGxImageWriterErrno(const QoTGxImageOut* w) { return w ? w->err : 0; }

// Drops the file even when no write failed, and frees the handle, so it takes the place of the
// close call.
void QoGxImageWriterAbandon(QoTGxImageOut* w) {
  if (!w) return;
  w->file.abandon();
  delete w;
}

void QoGxImageSetWriteFault(int errnoValue, size_t afterBytes) {
  g_faultErrno = errnoValue;
  g_faultAfter = afterBytes;
}

// ---- PxM
namespace {

// Whitespace and comment lines before a header field.
void SkipSpace(const uint8_t* d, size_t n, size_t& i) {
  // A comment is skipped up to its newline, which the next pass takes as white space; comments and
  // blanks may therefore follow one another in any number.
  while (i < n) {
    if (std::isspace(d[i])) {
      ++i;
    } else if (d[i] == '#') {
      while (i < n && d[i] != '\n') ++i;
    } else {
      break;
    }
  }
}

// Leaves i on the first character after the digits. The limit is tested after each digit, so v is
// at most 2^40 before it is multiplied by 10 and cannot overflow 64 bits.
bool Number(const uint8_t* d, size_t n, size_t& i, int64_t& v) {
  SkipSpace(d, n, i);
  if (i >= n || !std::isdigit(d[i])) return false;
  v = 0;
  while (i < n && std::isdigit(d[i])) {
    v = v * 10 + (d[i++] - '0');
    if (v > (int64_t(1) << 40)) return false;
  }
  return true;
}

struct PxmHeader {
  char magic[3];
  int64_t width, height, maxval;
  size_t dataAt;
};

// Accepts any two characters as the magic and leaves judging them, and the ranges of the numbers,
// to the caller. For "P5\n4 2\n255\n" the digits end at offset 10 and the pixels start at 11.
bool ParseHeader(const uint8_t* d, size_t n, PxmHeader& h) {
  size_t i = 0;
  SkipSpace(d, n, i);
  if (i + 2 > n) return false;
  h.magic[0] = char(d[i]), h.magic[1] = char(d[i + 1]), h.magic[2] = 0;
  i += 2;
  if (!Number(d, n, i, h.width) || !Number(d, n, i, h.height) || !Number(d, n, i, h.maxval))
    return false;
  // At least the separator must follow. Skipping more white space than that one character would
  // eat pixels, since a sample may have the value 10 or 32.
  if (i >= n) return false;
  h.dataAt = i + 1;  // exactly one character after the maximum value
  return true;
}

// The smallest power of two not below v: 640 gives 1024 and 512 stays 512. Stopping at 2^30 keeps
// the result within 32 bits.
int32_t Pow2(int64_t v) {
  int64_t p = 1;
  while (p < v && p < (int64_t(1) << 30)) p <<= 1;
  return int32_t(p);
}

// False means that the file could not be opened. An empty file answers true with no bytes, and
// ParseHeader then refuses it.
bool ReadAll(const char* path, std::vector<uint8_t>& out) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  uint8_t buf[65536];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + k);
  std::fclose(f);
  return true;
}

}  // namespace

// 640 x 480 becomes 1024 x 512, or 1024 x 1024 with `square`. Sizes below 1 count as 1, and either
// result pointer may be null.
void QoGxPowerOfTwoSize(int32_t width, int32_t height, int32_t* w2, int32_t* h2, int32_t square) {
  int32_t a = Pow2(std::max(1, width)), b = Pow2(std::max(1, height));
  if (square) a = b = std::max(a, b);
  if (w2) *w2 = a;
  if (h2) *h2 = b;
}

// Nearest-pixel scaling; bpp is in bytes. On success the caller owns *pixels and frees it with
// QoMMemFree; on failure *pixels is left as it was.
int32_t QoGx3dScaleImage(int32_t bpp, int32_t sw, int32_t sh, const uint8_t* src, int32_t w,
                         int32_t h, uint8_t** pixels) {
  if (!src || !pixels || sw <= 0 || sh <= 0 || w <= 0 || h <= 0 || bpp <= 0) return 0;
  size_t bytes = size_t(w) * size_t(h) * size_t(bpp);
  QoErr e;
  auto* out = static_cast<uint8_t*>(QoMMemAllocNoZero(bytes, 1, e));
  if (!out) {
    std::fprintf(stderr, "QoGx3dScaleImage: Couldn't allocate %zu bytes!\n", bytes);
    return 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    // Rounding can reach one past the end, hence the limit: from 2 rows to 4, y = 3 gives 1.5,
    // rounds to 2 and is held at row 1. The columns work the same way.
    int32_t sy = std::min(sh - 1, int32_t(std::lround(double(y) * sh / h)));
    for (int32_t x = 0; x < w; ++x) {
      int32_t sx = std::min(sw - 1, int32_t(std::lround(double(x) * sw / w)));
      std::memcpy(out + (size_t(y) * w + x) * bpp, src + (size_t(sy) * sw + sx) * bpp, size_t(bpp));
    }
  }
  *pixels = out;
  return 1;
}

// Mode 3 keeps the file's row order, other modes put the first file row last. Mode 1 then scales
// to powers of two and mode 2 pads to them. width and height receive the size of the buffer, fw
// and fh the size in the file, which in mode 2 tells how much of the buffer is picture.
int32_t QoGxImageParsePxM(const uint8_t* d, size_t n, const char* name, int32_t bpp, int32_t mode,
                          int32_t square, int32_t* width, int32_t* height, int32_t* fw, int32_t* fh,
                          uint8_t** pixels) {
  if (!name) name = "(image)";
  PxmHeader h{};
  if (!d || !ParseHeader(d, n, h)) {
    std::fprintf(stderr, "QoGxImageReadPxM: Error parsing header in %s\n", name);
    return 0;
  }
  // One byte per pixel goes with P5 (grey) and three with P6 (colour). bpp is tested as well,
  // because any other value would also ask for P6.
  const char* want = bpp == 1 ? "P5" : "P6";
  if ((bpp != 1 && bpp != 3) || std::strcmp(h.magic, want) != 0) {
    std::fprintf(stderr, "QoGxImageReadPxM: Pixel depth of %s is not %d!\n", name, bpp);
    return 0;
  }
  // A larger maximum means two bytes per sample, which the copy below does not handle; 0 would
  // divide by zero in the rescaling.
  if (h.maxval < 1 || h.maxval > 255) {
    std::fprintf(stderr, "QoGxImageReadPxM: %s has maximum value %lld; only 1 to 255 are read\n",
                 name, static_cast<long long>(h.maxval));
    return 0;
  }
  // Tested on the 64-bit values, since Number lets through up to 2^40 and the cast to int32_t
  // below would cut that.
  if (h.width < 1 || h.height < 1 || h.width > QO_GX_PXM_MAX_SIDE ||
      h.height > QO_GX_PXM_MAX_SIDE) {
    std::fprintf(stderr, "QoGxImageReadPxM: Size %lld x %lld of %s is outside 1 to %d\n",
                 static_cast<long long>(h.width), static_cast<long long>(h.height), name,
                 QO_GX_PXM_MAX_SIDE);
    return 0;
  }
  int32_t W = int32_t(h.width), H = int32_t(h.height);
  size_t rowBytes = size_t(W) * size_t(bpp);
  size_t bytes = rowBytes * size_t(H);
  // The offset is compared first so that the unsigned subtraction cannot wrap. Bytes after the
  // last pixel are ignored.
  if (h.dataAt > n || n - h.dataAt < bytes) {
    std::fprintf(stderr, "QoGxImageReadPxM: Error reading pixels in %s\n", name);
    return 0;
  }
  QoErr e;
  auto* buf = static_cast<uint8_t*>(QoMMemAllocNoZero(bytes, 1, e));
  if (!buf) {
    std::fprintf(stderr, "QoGxImageReadPxM: Couldn't allocate %zu bytes!\n", bytes);
    return 0;
  }
  const uint8_t* src = d + h.dataAt;
  for (int32_t y = 0; y < H; ++y) {
    // modes other than 3 keep the picture flipped: the first file row last
    size_t to = mode == 3 || mode == 0 ? size_t(mode == 3 ? y : H - 1 - y) : size_t(H - 1 - y);
    std::memcpy(buf + to * rowBytes, src + size_t(y) * rowBytes, rowBytes);
  }
  // Stretches the samples to 0..255 with rounding: with maximum 15, a 7 becomes (1785 + 7) / 15 =
  // 119. A sample above the stated maximum is held at 255; 20 would otherwise give 340.
  if (h.maxval < 255)
    for (size_t i = 0; i < bytes; ++i)
      buf[i] = uint8_t(std::min<int64_t>(255, (int64_t(buf[i]) * 255 + h.maxval / 2) / h.maxval));
  int32_t outW = W, outH = H;
  if (mode == 1 || mode == 2) {
    int32_t w2, h2;
    QoGxPowerOfTwoSize(W, H, &w2, &h2, square);
    // A picture whose sides already are the wanted powers of two skips both branches and keeps its
    // buffer.
    if (mode == 1 && (w2 != W || h2 != H)) {
      uint8_t* scaled = nullptr;
      if (!QoGx3dScaleImage(bpp, W, H, buf, w2, h2, &scaled)) {
        QoMMemFree(buf, e);
        return 0;
      }
      QoMMemFree(buf, e);
      buf = scaled;
      outW = w2, outH = h2;
    } else if (mode == 2 && (w2 != W || h2 != H)) {
      size_t padBytes = size_t(w2) * size_t(h2) * size_t(bpp);
      // Not the no-zero allocation used above: the copy below leaves the columns right of W and
      // the rows from H on unwritten.
      auto* pad = static_cast<uint8_t*>(QoMMemAlloc(padBytes, 1, e));
      if (!pad) {
        std::fprintf(stderr, "QoGxImageReadPxM: Couldn't allocate %zu bytes!\n", padBytes);
        QoMMemFree(buf, e);
        return 0;
      }
      for (int32_t y = 0; y < H; ++y)
        std::memcpy(pad + size_t(y) * size_t(w2) * bpp, buf + size_t(y) * rowBytes, rowBytes);
      QoMMemFree(buf, e);
      buf = pad;
      outW = w2, outH = h2;
    }
  }
  if (width) *width = outW;
  if (height) *height = outH;
  if (fw) *fw = W;
  if (fh) *fh = H;
  // The buffer passes to the caller here. Without a place to put it, it is freed, yet the sizes
  // are still reported and the call succeeds.
  if (pixels)
    *pixels = buf;
  else
    QoMMemFree(buf, e);
  return 1;
}

int32_t QoGxImageReadPxM(const char* path, int32_t bpp, int32_t mode, int32_t square,
                         int32_t* width, int32_t* height, int32_t* fw, int32_t* fh,
                         uint8_t** pixels) {
  std::vector<uint8_t> d;
  if (!ReadAll(path, d)) {
    std::fprintf(stderr, "QoGxImageReadPxM: Couldn't open %s for reading!\n",
                 path ? path : "(null)");
    return 0;
  }
  return QoGxImageParsePxM(d.data(), d.size(), path, bpp, mode, square, width, height, fw, fh,
                           pixels);
}

// Needs a parsable header alone: the magic, the maximum value and the presence of pixels are not
// checked, so success here does not promise that QoGxImageReadPxM will accept the file.
int32_t QoGxImageReadPxMHeader(const char* path, int32_t* width, int32_t* height) {
  std::vector<uint8_t> d;
  PxmHeader h{};
  if (!ReadAll(path, d) || !ParseHeader(d.data(), d.size(), h) || h.width > INT32_MAX ||
      h.height > INT32_MAX)
    return 0;
  if (width) *width = int32_t(h.width);
  if (height) *height = int32_t(h.height);
  return 1;
}

// bpp 1 takes one byte per pixel and writes P5; any other value takes three and writes P6. Rows go
// out in the order given.
int32_t QoGxImageWritePPM(const char* path, int32_t width, int32_t height, int32_t bpp,
                          const uint8_t* pixels) {
  if (!path || !pixels || width <= 0 || height <= 0) return 0;
  QoTGxImageOut* w = Open(RAW, path, "wb", 1, 1, 8);
  if (!w) {
    std::fprintf(stderr, "QoGxImageWritePPM: Couldn't open %s for writing!\n", path);
    return 0;
  }
  char head[96];
  int k = std::snprintf(head, sizeof head, "P%c\n# Generated by Pyx.\n%d %d\n255\n",
                        bpp == 1 ? '5' : '6', width, height);
  size_t row = size_t(width) * size_t(bpp == 1 ? 1 : 3);
  bool ok = Put(w, head, size_t(k));
  for (int32_t y = 0; ok && y < height; ++y) ok = Put(w, pixels + row * size_t(y), row);
  // Close stands first so that it runs, and frees the handle, even when a write failed.
  return Close(w) == 0 && ok ? 1 : 0;
}

// ---- XPM
void QoGxWriteXpm(const uint8_t* rgb, int32_t width, int32_t height, const char* path,
                  int32_t* status) {
  // Failure is the preset answer, so that each early return below reports it; 0 is stored after a
  // successful close alone.
  if (status) *status = -1;
  if (!rgb || !path || !*path || width <= 0 || height <= 0) return;
  // Red in the top byte makes the numeric order of the keys the order by red, green, blue, which
  // the binary searches below rely on.
  auto key = [](const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; };
  std::set<uint32_t> seen;
  size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) seen.insert(key(rgb + 3 * i));
  // the extra colour: first absent one counting from (1, 0, 0), red fastest
  uint32_t extra = 0;
  bool found = false;
  // v carries red in its low byte, so it is repacked into key order before the lookup. With (1, 0,
  // 0) in use the next try is (2, 0, 0). Black is not tried.
  for (uint32_t v = 1; v < (1u << 24); ++v) {
    uint32_t r = v & 255, g = (v >> 8) & 255, b = v >> 16;
    uint32_t k = r << 16 | g << 8 | b;
    if (!seen.count(k)) {
      extra = k, found = true;
      break;
    }
  }
  if (!found) return;
  seen.insert(extra);
  std::vector<uint32_t> list(seen.begin(), seen.end());  // sorted by red, green, blue
  size_t count = list.size();
  int32_t c = 1;
  // The fewest characters whose codes number at least count + 1: 63 colours need one, 64 need two.
  // The largest possible count, 2^24, needs five, which fits cc with its ending zero.
  for (double cap = 64; cap < double(count) + 1; cap *= 64) ++c;
  // Exactly 64 characters, matching the base in `code`. None is a quote or a backslash, which
  // would break the strings in the file.
  static const char kAlpha[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Writes k in base 64, highest digit first. With two characters, 70 is 1 * 64 + 6 and becomes
  // "#e".
  auto code = [&](size_t k, char* out) {
    for (int32_t d = c - 1; d >= 0; --d) {
      out[d] = kAlpha[k % 64];
      k /= 64;
    }
  };
  QoTGxImageOut* w = Open(RAW, path, "wb", 1, 1, 8);
  if (!w) return;
  std::string s =
      "/* XPM */\nstatic char *Pyx_XPM_Image[] = {\n/* width height num_colors chars_per_pixel "
      "*/\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "\" %d %d %zu %d\",\n", width, height, count, c);
  s += buf;
  s += "/* colors */\n";
  char cc[8] = {0};
  for (size_t k = 0; k < count; ++k) {
    code(k, cc);
    std::snprintf(buf, sizeof buf, "\"%.*s c #%02x%02x%02x\",\n", c, cc, list[k] >> 16,
                  (list[k] >> 8) & 255, list[k] & 255);
    s += buf;
  }
  s += "/* pixels */\n";
  bool ok = Put(w, s.data(), s.size());
  size_t extraAt = size_t(std::lower_bound(list.begin(), list.end(), extra) - list.begin());
  std::string line;
  for (int32_t y = 0; ok && y < height; ++y) {
    line = "\"";
    for (int32_t x = 0; x < width; ++x) {
      size_t k;
      // Since the extra colour occurs nowhere else in the picture, just this one pixel turns
      // transparent; its own colour is not stored.
      if (x == 0 && y == 0) {
        // the loaders take the top-left pixel as the transparent value
        k = extraAt;
      } else {
        uint32_t v = key(rgb + 3 * (size_t(y) * size_t(width) + size_t(x)));
        auto it = std::lower_bound(list.begin(), list.end(), v);
        k = it != list.end() && *it == v ? size_t(it - list.begin()) : 0;
      }
      code(k, cc);
      line.append(cc, size_t(c));
    }
    line += y + 1 < height ? "\",\n" : "\"\n";
    ok = Put(w, line.data(), line.size());
  }
  if (ok) ok = Put(w, "};\n", 3);
  if (Close(w) == 0 && ok && status) *status = 0;
}

// ---- Windows bitmap
// Rows keep every column (an odd last one too), padded to 4 bytes.
QoTGxImageOut* QoGxBmpOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth) {
  QoTGxImageOut* w = Open(BMP, path, mode, width, height, depth);
  if (!w) return nullptr;
  // Rounds the row up to a multiple of 4: a width of 5 has 15 bytes and takes 16.
  uint32_t row = (3u * uint32_t(width) + 3u) & ~3u;
  std::vector<uint8_t> h;
  h.push_back('B'), h.push_back('M');
  // The 54 bytes before the pixels are the 14-byte file header and the 40-byte information header.
  // The positive height stored next declares the rows bottom up, so callers must send the last row
  // first.
  Le32(h, 54 + row * uint32_t(height));
  Le16(h, 0), Le16(h, 0);
  Le32(h, 54), Le32(h, 40), Le32(h, uint32_t(width)), Le32(h, uint32_t(height));
  Le16(h, 1), Le16(h, 24), Le32(h, 0), Le32(h, row * uint32_t(height));
  Le32(h, 2925), Le32(h, 2925), Le32(h, 0), Le32(h, 0);
  w->row.assign(row, 0);
  // The handle is returned even now; the stored error makes later rows fail and the close answer
  // -1.
  if (!Put(w, h.data(), h.size())) {
    RowFailed(w);
  }
  return w;
}

// Bitmaps store blue first, hence the swap. Answers the width, or 0 on failure. Rows are not
// counted, so the caller must send exactly as many as the header states.
int32_t QoGxBmpWriteRow(QoTGxImageOut* w, const uint8_t* rgb) {
  if (!w || !rgb || w->kind != BMP) return 0;
  for (int32_t x = 0; x < w->width; ++x) {
    w->row[3 * size_t(x)] = rgb[3 * size_t(x) + 2];
    w->row[3 * size_t(x) + 1] = rgb[3 * size_t(x) + 1];
    w->row[3 * size_t(x) + 2] = rgb[3 * size_t(x)];
  }
  if (!Put(w, w->row.data(), w->row.size())) return RowFailed(w);
  return w->width;
}

int32_t QoGxBmpClose(QoTGxImageOut* w) { return Close(w); }

// Takes top-down RGB rows and sends them from the last to the first, as the header requires.
// Answers the width on success and 0 otherwise.
int32_t QoGxWriteBmp(const char* path, int32_t width, int32_t height, int32_t depth,
                     const uint8_t* pixels) {
  if (!path || !*path || !pixels) return 0;
  QoTGxImageOut* w = QoGxBmpOpen(path, "wb", width, height, depth);
  if (!w) return 0;
  int32_t r = 0;
  for (int32_t y = height - 1; y >= 0; --y) {
    r = QoGxBmpWriteRow(w, pixels + size_t(y) * size_t(width) * 3);
    if (r != width) break;
  }
  // Reached after a failed row too, as the handle must be freed in either case.
  if (QoGxBmpClose(w) != 0) return 0;
  return r;
}

// ---- Sun raster: rows are padded to 16 bits, as readers of the format expect
QoTGxImageOut* QoGxRasOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth) {
  QoTGxImageOut* w = Open(RAS, path, mode, width, height, depth);
  if (!w) return nullptr;
  // A width of 5 has 15 bytes and takes 16; the length in the header counts this padding.
  uint32_t row = (3u * uint32_t(width) + 1u) & ~1u;
  std::vector<uint8_t> h;
  // Type 3, the sixth word, declares red-green-blue order, which is why QoGxRasWriteRow copies the
  // row without swapping.
  for (uint32_t v :
       {0x59A66A95u, uint32_t(width), uint32_t(height), 24u, row * uint32_t(height), 3u, 0u, 0u})
    Be32(h, v);
  w->row.assign(row, 0);
  if (!Put(w, h.data(), h.size())) RowFailed(w);
  return w;
}

int32_t QoGxRasWriteRow(QoTGxImageOut* w, const uint8_t* rgb) {
  if (!w || !rgb || w->kind != RAS) return 0;
  std::memcpy(w->row.data(), rgb, 3 * size_t(w->width));
  if (!Put(w, w->row.data(), w->row.size())) return RowFailed(w);
  return w->width;
}

int32_t QoGxRasClose(QoTGxImageOut* w) { return Close(w); }

// ---- TIFF
QoTGxImageOut* QoGxTifOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth, double xres, double yres, const void*) {
  QoTGxImageOut* w = Open(TIF, path, mode, width, height, depth);
  if (!w) return nullptr;
  // The offsets used below follow from this layout: 8 header bytes, 2 for the entry count, 14
  // entries of 12 and 4 for the end mark make 182. The three sample depths start there, the
  // resolutions at 188 and 196, and the pixels at 204. One more entry would move all of these by
  // 12.
  std::vector<uint8_t> h;
  h.push_back('M'), h.push_back('M');
  Be16(h, 42), Be32(h, 8);
  Be16(h, 14);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    Be16(h, tag), Be16(h, type), Be32(h, count);
    // In big-endian order a single 16-bit value sits in the first half of the 4-byte field. Values
    // that do not fit, such as the three depths, are given by their offset.
    if (type == 3 && count == 1)
      Be16(h, value), Be16(h, 0);
    else
      Be32(h, value);
  };
  uint32_t W = uint32_t(width), H = uint32_t(height);
  entry(256, 4, 1, W);
  entry(257, 4, 1, H);
  entry(258, 3, 3, 182);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, 204);
  entry(274, 3, 1, 1);
  entry(277, 3, 1, 3);
  // All rows form one strip, so one offset and one byte count describe the pixels.
  entry(278, 3, 1, H);
  entry(279, 4, 1, 3 * W * H);
  entry(282, 5, 1, 188);
  entry(283, 5, 1, 196);
  entry(284, 3, 1, 1);
  entry(296, 3, 1, 3);
  Be32(h, 0);
  Be16(h, 8), Be16(h, 8), Be16(h, 8);
  // The unit is the centimetre, so the arguments are pixels per millimetre: 11.8 becomes 118. Both
  // parts of the fraction are shifted up by 16 bits, which leaves the ratio unchanged. Values that
  // are not finite are caught before clamp, which would let NaN through.
  for (double r : {xres, yres}) {
    double v = std::isfinite(r) ? std::clamp(10.0 * r, 0.0, 65535.0) : 0.0;
    Be16(h, uint32_t(std::lround(v))), Be16(h, 0);
    Be16(h, 1), Be16(h, 0);
  }
  w->row.assign(3 * W, 0);
  if (!Put(w, h.data(), h.size())) RowFailed(w);
  return w;
}

// Rows have no padding here, so the caller's bytes are written directly, top row first.
int32_t QoGxTifWriteRow(QoTGxImageOut* w, const uint8_t* rgb) {
  if (!w || !rgb || w->kind != TIF) return 0;
  if (!Put(w, rgb, 3 * size_t(w->width))) return RowFailed(w);
  return w->width;
}

int32_t QoGxTifClose(QoTGxImageOut* w) { return Close(w); }

// ---- SGI (uncompressed, three channels, rows stored bottom up, channel after channel)
QoTGxImageOut* QoGxSgiOpen(const char* path, const char* mode, int32_t width, int32_t height,
                           int32_t depth) {
  QoTGxImageOut* w = Open(SGI, path, mode, width, height, depth);
  if (!w) return nullptr;
  // The whole picture may be too large for memory; the caller then gets null rather than an
  // exception, and the opened file is dropped.
  try {
    w->image.assign(size_t(width) * size_t(height) * 3, 0);
  } catch (...) {
    QoGxImageWriterAbandon(w);
    return nullptr;
  }
  return w;
}

// Stores the row in memory, so write errors show up at the close. Rows beyond the height are
// refused, as they would fall outside the buffer; rows left out stay black.
int32_t QoGxSgiWriteRow(QoTGxImageOut* w, const uint8_t* rgb) {
  if (!w || !rgb || w->kind != SGI || w->rowsWritten >= w->height) return 0;
  size_t plane = size_t(w->width) * size_t(w->height);
  // At 4 x 3 a plane has 12 bytes and the first row starts at 8, so its pixel 1 puts red at 9,
  // green at 21 and blue at 33.
  size_t at = size_t(w->height - 1 - w->rowsWritten) * size_t(w->width);
  for (int32_t x = 0; x < w->width; ++x)
    for (int c = 0; c < 3; ++c)
      w->image[c * plane + at + size_t(x)] = rgb[3 * size_t(x) + size_t(c)];
  ++w->rowsWritten;
  return w->width;
}

int32_t QoGxSgiClose(QoTGxImageOut* w) {
  if (!w) return -1;
  std::vector<uint8_t> h;
  Be16(h, 474);
  h.push_back(0), h.push_back(1);
  Be16(h, 3), Be16(h, uint32_t(w->width)), Be16(h, uint32_t(w->height)), Be16(h, 3);
  Be32(h, 0), Be32(h, 255), Be32(h, 0);
  const char name[80] = "pyx";
  h.insert(h.end(), name, name + 80);
  Be32(h, 0);
  // The fields so far take 108 bytes; zeros fill the header to the fixed 512 where the pixels
  // begin.
  h.resize(512, 0);
  if (Put(w, h.data(), h.size())) Put(w, w->image.data(), w->image.size());
  // Reported before Close, which frees the path that the message needs.
  if (w->err) RowFailed(w);
  return Close(w);
}

// ---- encoded bytes
QoTGxImageOut* QoGxRawOpen(const char* path) { return Open(RAW, path, "wb", 1, 1, 8); }
// May be called repeatedly; the pieces are joined in call order. Answers 1, or 0 on failure.
int32_t QoGxRawWrite(QoTGxImageOut* w, const void* bytes, size_t size) {
  if (!w || !bytes) return 0;
  if (!Put(w, bytes, size)) return RowFailed(w);
  return 1;
}
int32_t QoGxRawClose(QoTGxImageOut* w) { return Close(w); }

// ---- image conversion settings
namespace {
void FreeSize(void* p, QoErr& e) { QoMMemFree(p, e); }
// Tells equal from different and gives no order, which is enough for an appending list and the
// duplicate check in AddSize.
int SizeCmp(const void* a, const void* b) {
  auto* x = static_cast<const QoTGxImageSize*>(a);
  auto* y = static_cast<const QoTGxImageSize*>(b);
  return x->width == y->width && x->height == y->height ? 0 : 1;
}
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
bool Word(FILE* f, std::string& w) {
  w.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do w.push_back(char(c));
  while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
  // The separator goes back so that a line end stays visible: RestOfLine after a key with nothing
  // behind it stops there instead of taking the next line.
  if (c != EOF) std::ungetc(c, f);
  return true;
}
// Blanks inside the text are kept, so directory names may contain spaces.
std::string RestOfLine(FILE* f) {
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') s.push_back(char(c));
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
// A size already in the list is left alone, so loading saved settings over the default does not
// double it.
void AddSize(QoTList* l, int32_t w, int32_t h) {
  QoErr e;
  QoTGxImageSize key{w, h};
  if (QoUtListGetEntry(&key, l, e)) return;
  auto* s = QoMMemNew<QoTGxImageSize>(e);
  if (!s) return;
  *s = key;
  QoUtListAddEntry(s, l, e);
}
}  // namespace

// Starts with the size 1024 x 1024; loaded sizes are added to it, not put in its place. The list
// can be null when it could not be made, which the load and save functions check.
QoTGxImageConv* QoGxImageConvNew() {
  QoErr e;
  auto* c = QoMMemNew<QoTGxImageConv>(e);
  if (!c) return nullptr;
  c->sizes = QoUtListCreate(FreeSize, SizeCmp, QO_LIST_APPEND, e);
  if (c->sizes) AddSize(c->sizes, 1024, 1024);
  return c;
}

void QoGxImageConvFree(QoTGxImageConv* c, QoErr& err) {
  err = 0;
  if (!c) return;
  QoMMemFree(c->inputDir, err);
  QoMMemFree(c->outputDir, err);
  QoUtListDelete(c->sizes, err);
  QoMMemFree(c, err);
}

// Reads words in any letter case up to END or the end of the file and passes over unknown ones. A
// missing END is accepted; a file without a single word gives QO_ERR_FILE_OP. After END the rest
// of that line is still unread.
void QoGxImageConvLoad(FILE* f, QoTGxImageConv* c, QoErr& err) {
  err = 0;
  if (!f || !c) {
    err = 3;
    return;
  }
  bool any = false;
  std::string w;
  while (Word(f, w)) {
    any = true;
    std::string u = Upper(w);
    if (u == "END") return;
    if (u[0] == '#') {
      RestOfLine(f);
    } else if (u == "IMAGECONVERTERINPUTDIR" || u == "IMAGECONVERTEROUTPUTDIR") {
      std::string dir = RestOfLine(f);
      // A reference to the field itself, so that the old text is freed and replaced in place; a
      // repeated key keeps its last value.
      char*& slot = u == "IMAGECONVERTERINPUTDIR" ? c->inputDir : c->outputDir;
      QoErr e;
      QoMMemFree(slot, e);
      slot = QoUtFileNewText(dir.c_str());
    } else if (u == "BEGIN") {
      if (!Word(f, w)) break;
      if (Upper(w) != "IMAGECONVERTERSIZES") continue;
      RestOfLine(f);
      std::string line;
      int ch;
      while (true) {
        line.clear();
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') line.push_back(char(ch));
        // Breaks on an empty read alone, so a last line without a newline is still used.
        if (line.empty() && ch == EOF) break;
        size_t a = line.find_first_not_of(" \t\r");
        if (a == std::string::npos || line[a] == '#') continue;
        char w1[64] = {0}, w2[64] = {0};
        // Inside the block an END must name the block to close it; other END lines are passed
        // over.
        if (std::sscanf(line.c_str() + a, "%63s %63s", w1, w2) >= 1 && Upper(w1) == "END") {
          std::string u2 = Upper(w2);
          if (u2 == "IMAGECONVERTERSIZES" || u2 == "RPFCONVERSIONSIZES") break;
          continue;
        }
        int width = 0, height = 0;
        if (std::sscanf(line.c_str() + a, "%d %d", &width, &height) == 2 && c->sizes)
          AddSize(c->sizes, width, height);
      }
    }
  }
  if (!any) err = QO_ERR_FILE_OP;
}

// Writes nothing, and reports no error, unless both directories and the list are set. The keywords
// match those QoGxImageConvLoad compares after upper-casing.
void QoGxImageConvSave(FILE* f, const QoTGxImageConv* c, QoErr& err) {
  err = 0;
  if (!f || !c || !c->inputDir || !c->outputDir || !c->sizes) return;
  std::fprintf(f, "\n    BEGIN ImageConversion\n");
  std::fprintf(f, "        ImageConverterInputDir   %s\n", c->inputDir);
  std::fprintf(f, "        ImageConverterOutputDir  %s\n", c->outputDir);
  if (c->sizes->count > 0) {
    std::fprintf(f, "        Begin ImageConverterSizes\n");
    QoErr e;
    // List entries are numbered from 1.
    for (int32_t i = 1; i <= c->sizes->count; ++i) {
      auto* s = static_cast<QoTGxImageSize*>(QoUtListGetNthEntry(i, c->sizes, e));
      if (s) std::fprintf(f, "            %d %d\n", s->width, s->height);
    }
    std::fprintf(f, "        End ImageConverterSizes\n");
  }
  std::fprintf(f, "    END ImageConversion\n");
}

QoTGxImageSize* QoGxImageSizeCopy(const QoTGxImageSize* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = 3;
    return nullptr;
  }
  auto* c = QoMMemNew<QoTGxImageSize>(err);
  if (c) *c = *s;
  return c;
}
