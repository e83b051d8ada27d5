// Image files: the bitmap and PxM readers on files other programs wrote, and the writers
// read back by other programs (GDAL, libtiff's tiffinfo, netpbm).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxImageFile.h"

namespace {

// Checks the image readers and writers against reference data and against outside tools. Input is
// either a file from the test data directory, some of them patched in memory, or a synthetic
// picture from Pattern that goes through a writer into a temporary directory. Decoded closes the
// loop: it runs a converter on the written file and reads the resulting PPM with the PxM reader
// tested here. Pictures are held as strings of packed RGB bytes, top row first, so a comparison is
// plain string equality. The write fault and the raster loader are set through global calls and
// must be put back after use.
const std::string kDataGxImageFile = PYX_TEST_DATA_DIR "/graphics/";

// A file that cannot be opened gives an empty string and no error, so a missing reference file
// shows up as a failed comparison.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the bytes are on file for the next reader.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
// Each byte goes through uint8_t because a plain char may be signed, and a value such as 0xC8
// would then spread ones over the higher bits. The top byte is widened to uint32_t before its
// shift, since shifting 128 or more by 24 does not fit an int. The caller must make sure that at +
// 3 lies inside the string.
uint32_t Le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
// High byte first, as in the TIFF written below: the bytes 00 26 00 00 give 38 << 16.
uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint8_t(s[at + 1]) << 16 | uint8_t(s[at + 2]) << 8 |
         uint8_t(s[at + 3]);
}
uint32_t Be16(const std::string& s, size_t at) { return uint8_t(s[at]) << 8 | uint8_t(s[at + 1]); }

// Takes the colour word apart from bits 16 to 23 downwards, three bytes a pixel, which is the
// layout of the .rgb reference files and of Pattern.
std::string Rgb(const QoTGxBitmap* b) {
  std::string s;
  for (int32_t y = 0; y < b->height; ++y)
    for (int32_t x = 0; x < b->width; ++x) {
      uint32_t c = b->Rgb(x, y);
      s += char(c >> 16), s += char(c >> 8), s += char(c);
    }
  return s;
}

// Gives the tests a temporary directory that starts empty and is removed afterwards, unless
// PYX_KEEP_TMP is set so that the files can be looked at.
class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    // Tests of one process use the same directory in turn, so each relies on the removal done by
    // the one before.
    dir_ = std::filesystem::temp_directory_path() / ("pyx_img_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Done here so that a test that stops early at a failed assertion does not leave the fault
    // armed for the next one.
    QoGxImageSetWriteFault(0, 0);
    // With an error code, remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    if (!std::getenv("PYX_KEEP_TMP")) std::filesystem::remove_all(dir_, ec);
  }
  std::string Tmp(const std::string& n) const { return (dir_ / n).string(); }
  // Pixels of an image file as another program decodes it: GDAL to PPM, or a netpbm
  // converter; top row first.
  std::string Decoded(const std::string& file, int32_t& w, int32_t& h,
                      const std::string& via = "gdal") {
    std::string ppm = file + ".decoded.ppm";
    // gdal_translate takes the output name as an argument, while the netpbm converters write to
    // standard output and need the redirection.
    std::string cmd = via == "gdal" ? "gdal_translate -q -of PNM '" + file + "' '" + ppm + "'"
                                    : via + " '" + file + "' > '" + ppm + "'";
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void. After a failed command the read normally fails too, and the caller gets an empty
    // string.
    EXPECT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
    uint8_t* px = nullptr;
    int32_t fw = 0, fh = 0;
    // Mode 3 hands the rows over as they are stored, top row first; mode 0 would turn the picture
    // upside down.
    if (!QoGxImageReadPxM(ppm.c_str(), 3, 3, 0, &w, &h, &fw, &fh, &px)) return "";
    // The pixels are copied before the reader's buffer is released, as the caller of the reader
    // owns that buffer.
    std::string s(reinterpret_cast<char*>(px), size_t(w) * h * 3);
    QoErr e;
    QoMMemFree(px, e);
    return s;
  }
  // With colours set, the pixels run through exactly that many values in turn, provided the
  // picture has enough pixels: 9 x 8 is 72, enough for 63. Without it the bytes depend on both x
  // and y, so swapped rows, columns or channels show up.
  static std::string Pattern(int32_t w, int32_t h, int32_t colours = 0) {
    std::string s;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (colours) {
          int32_t k = (y * w + x) % colours;
          s += char(k * 3 + 1), s += char(k * 5), s += char(k * 7);
          continue;
        }
        // For x = 1, y = 0 this gives k = 7 and the bytes 22, 35 and 18.
        int32_t k = y * 31 + x * 7;
        s += char(k * 3 + 1), s += char(k * 5 + y), s += char(x * 11 + k);
      }
    return s;
  }
  std::filesystem::path dir_;
};

// The width of 13 is chosen well for this: a 24-bit row has 39 bytes and needs one byte of
// padding, so a reader that ignores the padding gets a slanted picture.
TEST_F(ImageFiles, BitmapsOfOtherProgramsReadAsTheyWereWritten) {
  for (const char* name : {"pal8.bmp", "rgb24.bmp", "rgb32.bmp"}) {
    QoTGxBitmap* b = QoGxBitmapLoad((kDataGxImageFile + name).c_str(), 0, 0);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->width, 13);
    EXPECT_EQ(b->height, 7);
    EXPECT_EQ(Rgb(b), Read(kDataGxImageFile + name + ".rgb")) << name;
    QoGxDibFree(b);
  }
  // the same rows stored top-down
  std::string f = Read(kDataGxImageFile + "rgb24.bmp");
  // Rows of a bitmap are padded to a multiple of four bytes: 39 + 3 = 42, rounded down to 40.
  size_t row = (13 * 3 + 3) & ~3;
  // The file header of 14 bytes and the information header of 40 stay in front of the pixels.
  std::string flipped = f.substr(0, 54);
  int32_t negative = -7;
  // Offset 22 holds the height, and a negative height marks rows stored from the top. The bytes
  // are copied in the order of the host, which must be little-endian to match the format.
  std::memcpy(&flipped[22], &negative, 4);
  // The source stores its bottom row first, so taking rows 6 down to 0 puts the top row first.
  for (int y = 6; y >= 0; --y) flipped += f.substr(54 + row * y, row);
  QoTGxBitmap* b =
      QoGxBitmapParse(reinterpret_cast<const uint8_t*>(flipped.data()), flipped.size(), "flipped");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Rgb(b), Read(kDataGxImageFile + "rgb24.bmp.rgb"));
  QoGxDibFree(b);
}

// Counts, sizes and offsets are checked against the file before a byte is taken.
TEST_F(ImageFiles, CraftedBitmapsAreRefused) {
  std::string pal = Read(kDataGxImageFile + "pal8.bmp");
  std::string rgb = Read(kDataGxImageFile + "rgb24.bmp");
  // The string is taken by value, so each case damages its own copy and leaves the good file
  // alone. Values go in low byte first: 258 becomes 02 01 00 00.
  auto with = [](std::string s, size_t at, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) s[at + i] = char(v >> (8 * i));
    return s;
  };
  // Each case breaks one thing. The offsets are those of the bitmap headers: 10 pixel offset, 14
  // header size, 18 width, 22 height, 28 bits per pixel, 30 compression, 46 colour count. The huge
  // width has a row size that does not fit 32 bits, so the size check must be done in a wider
  // type.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short", rgb.substr(0, 40)},
      {"signature", with(rgb, 0, 0x4d41, 2)},
      {"4 bits", with(rgb, 28, 4, 2)},
      {"16 bits", with(rgb, 28, 16, 2)},
      {"run-length", with(pal, 30, 1)},
      {"258 colours", with(pal, 46, 258)},
      {"data offset past the end", with(rgb, 10, 100000)},
      {"truncated pixels", rgb.substr(0, rgb.size() - 5)},
      {"huge width", with(rgb, 18, 0x7fffffff)},
      {"zero height", with(rgb, 22, 0)},
      {"header size past the end", with(rgb, 14, 0xfffffff0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        QoGxBitmapParse(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.what),
        nullptr)
        << c.what;
  // The undamaged file still parses, which shows that the palette cases above were refused for
  // their patched field and not for the file itself.
  QoTGxBitmap* b = QoGxBitmapParse(reinterpret_cast<const uint8_t*>(pal.data()), pal.size(), "pal");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->colorCount, 20);
  QoGxDibFree(b);
}

// Raster frames of up to 256 colours load; more are refused (258 used to slip through into
// a table of 256).
TEST_F(ImageFiles, RasterImagesOfUpTo256ColoursLoad) {
  // Static because the loader below captures nothing and can therefore reach only variables with
  // static storage.
  static int32_t colours;
  QoGxSetRasterLoader([](const QoTGxImage*, QoTGxBitmap* out) -> QoErr {
    out->width = out->height = 4;
    out->depth = 8;
    // Sixteen pixels for 4 x 4, all with index 3; this is where the corner pixel expected below
    // comes from.
    out->bits.assign(16, 3);
    out->colorCount = colours;
    return 0;
  });
  // An 8-bit index reaches 256 colours at most, so 256 is the last count accepted and 257 the
  // first refused.
  for (int32_t n : {256, 257, 258}) {
    colours = n;
    QoTGxImage* img = QoGxMaImageNew("frame.ntf", QO_GX_IMAGE_RPF_INDEXED, 0, 0, 1, 1);
    EXPECT_EQ(QoGxImageLoadPixels(img) == 0, n == 256) << n;
    EXPECT_EQ(img->pixels != nullptr, n == 256);
    if (n == 256) {
      EXPECT_EQ(img->cornerPixel, 3);
    }
    QoErr e;
    QoGxMaImageFree(img, e);
  }
  // The teardown does not reset the loader, so it is taken out here, before another test loads an
  // image.
  QoGxSetRasterLoader(nullptr);
}

TEST_F(ImageFiles, PxmFilesOfOtherProgramsAndTheirLimits) {
  int32_t w, h, fw, fh;
  uint8_t* px = nullptr;
  QoErr e;
  ASSERT_EQ(
      QoGxImageReadPxM((kDataGxImageFile + "rgb.ppm").c_str(), 3, 3, 0, &w, &h, &fw, &fh, &px), 1);
  // The reader allocates the buffer and the caller frees it, so px is released before it is used
  // for the next file.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(px), 13 * 7 * 3),
            Read(kDataGxImageFile + "rgb.ppm.rgb"));
  QoMMemFree(px, e);
  ASSERT_EQ(
      QoGxImageReadPxM((kDataGxImageFile + "grey.pgm").c_str(), 1, 3, 0, &w, &h, &fw, &fh, &px), 1);
  std::string grey = Read(kDataGxImageFile + "grey.pgm.rgb");
  // The reference holds three bytes a pixel while the reader was asked for one, so sample i is
  // compared with byte 3 * i.
  for (int i = 0; i < 13 * 7; ++i) EXPECT_EQ(char(px[i]), grey[3 * size_t(i)]);
  QoMMemFree(px, e);
  // The last three cases sit on limits: 2147483648 is one more than an int32_t can hold, and a
  // maximum value of 0 would make the scaling to 255 divide by zero. The short one promises 16
  // samples and brings 4.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t bpp;
  } cases[] = {
      {"16 bits", Read(kDataGxImageFile + "grey16.pgm"), 1},
      {"depth", Read(kDataGxImageFile + "grey.pgm"), 3},
      {"no header", "P6\n", 3},
      {"short pixels", "P5 4 4 255\n0123", 1},
      {"too large", "P5 40000 2 255\n", 1},
      {"2^31 wide", "P5 2147483648 1 255\n", 1},
      {"maxval 0", "P5 1 1 0\n\x01", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QoGxImageParsePxM(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                c.what, c.bpp, 3, 0, &w, &h, &fw, &fh, &px),
              0)
        << c.what;
  // a smaller maximum value is scaled to 255
  std::string m15 = std::string("P5 3 1 15\n") + char(0) + char(15) + char(5);
  ASSERT_EQ(QoGxImageParsePxM(reinterpret_cast<const uint8_t*>(m15.data()), m15.size(), "m15", 1, 3,
                              0, &w, &h, &fw, &fh, &px),
            1);
  // A sample v becomes v * 255 / 15, so 5 gives 85 and 15 gives 255.
  EXPECT_EQ(std::vector<int>(px, px + 3), (std::vector<int>{0, 255, 85}));
  QoMMemFree(px, e);
}

TEST_F(ImageFiles, PxmModesFlipRescaleAndPad) {
  std::string pix = Pattern(300, 200);
  std::string file = Tmp("p.ppm");
  ASSERT_EQ(
      QoGxImageWritePPM(file.c_str(), 300, 200, 3, reinterpret_cast<const uint8_t*>(pix.data())),
      1);
  int32_t gw, gh;
  EXPECT_EQ(Decoded(file, gw, gh), pix);  // GDAL reads what we wrote
  size_t row = 900;
  // Mode 0 turns the rows over, 3 keeps them as stored, 1 rescales to powers of two and 2 pads up
  // to them: 300 x 200 becomes 512 x 256. The file's own size is reported separately and stays 300
  // x 200 in each mode.
  struct Case {
    int32_t mode, w, h;
  } cases[] = {{0, 300, 200}, {3, 300, 200}, {1, 512, 256}, {2, 512, 256}};
  for (const Case& c : cases) {
    int32_t w, h, fw, fh;
    uint8_t* px = nullptr;
    ASSERT_EQ(QoGxImageReadPxM(file.c_str(), 3, c.mode, 0, &w, &h, &fw, &fh, &px), 1);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(fw, 300);
    EXPECT_EQ(fh, 200);
    const char* p = reinterpret_cast<const char*>(px);
    size_t outRow = size_t(w) * 3;
    if (c.mode == 3) {
      EXPECT_EQ(std::string(p, row), pix.substr(0, row));
    }
    // Output row y holds source row 199 - y, so row 57 is source row 142. In mode 2 an output row
    // has 1536 bytes, of which the picture fills the first 900.
    if (c.mode == 0 || c.mode == 2) {
      for (int y : {0, 57, 199})
        EXPECT_EQ(std::string(p + outRow * y, row), pix.substr(row * (199 - y), row)) << c.mode;
    }
    // The padding is zero both to the right of the picture, 636 bytes in row 3, and above it from
    // row 200, the first row past the source.
    if (c.mode == 2) {
      EXPECT_EQ(std::string(p + outRow * 3 + row, outRow - row), std::string(outRow - row, '\0'));
      EXPECT_EQ(std::string(p + outRow * 200, outRow), std::string(outRow, '\0'));
    }
    if (c.mode == 1) {
      // output row y takes source row round(y * 200 / 256) of the flipped picture
      int y = 100, sy = int(std::lround(100.0 * 200 / 256));
      // Row 100 maps to 78.125, rounded to 78, which is source row 121. Just the first pixel is
      // compared, because the columns are rescaled as well.
      EXPECT_EQ(std::string(p + outRow * y, 3), pix.substr(row * (199 - sy), 3));
    }
    QoErr e;
    QoMMemFree(px, e);
  }
  int32_t w2, h2;
  // With the last argument set, both sides come out as 512, where mode 1 gave 512 x 256.
  QoGxPowerOfTwoSize(300, 200, &w2, &h2, 1);
  EXPECT_EQ(w2, 512);
  EXPECT_EQ(h2, 512);
}

TEST_F(ImageFiles, BitmapWriterKeepsAnOddLastColumn) {
  std::string pix = Pattern(5, 3);
  std::string file = Tmp("five.bmp");
  // A row of 15 bytes is padded to 16, so three rows take 48 and the file 54 + 48 = 102 bytes; the
  // header fields checked below must agree with that.
  EXPECT_EQ(QoGxWriteBmp(file.c_str(), 5, 3, 24, reinterpret_cast<const uint8_t*>(pix.data())), 5);
  std::string b = Read(file);
  ASSERT_EQ(b.size(), 102u);
  EXPECT_EQ(Le32(b, 2), 102u);
  EXPECT_EQ(Le32(b, 18), 5u);
  EXPECT_EQ(Le32(b, 34), 48u);
  EXPECT_EQ(Le32(b, 10), 54u);
  int32_t w, h;
  EXPECT_EQ(Decoded(file, w, h), pix);
  EXPECT_EQ(w, 5);
}

TEST_F(ImageFiles, TiffSunRasterSgiAndPpmReadBack) {
  std::string pix = Pattern(7, 4);
  // Runs one picture through any of the row writers: a row is 7 * 3 = 21 bytes, a written row is
  // answered with its width and a good close with 0. A fatal assertion in here leaves just the
  // lambda, and the test goes on with the next format.
  auto write = [&](QoTGxImageOut* wr, int32_t (*row)(QoTGxImageOut*, const uint8_t*),
                   int32_t (*close)(QoTGxImageOut*)) {
    ASSERT_NE(wr, nullptr);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(row(wr, reinterpret_cast<const uint8_t*>(pix.data()) + 21 * y), 7);
    EXPECT_EQ(close(wr), 0);
  };
  std::string tif = Tmp("a.tif"), ras = Tmp("a.ras"), sgi = Tmp("a.rgb");
  write(QoGxTifOpen(tif.c_str(), "w", 7, 4, 24, 3.78, 0, nullptr), QoGxTifWriteRow, QoGxTifClose);
  write(QoGxRasOpen(ras.c_str(), "w", 7, 4, 24), QoGxRasWriteRow, QoGxRasClose);
  write(QoGxSgiOpen(sgi.c_str(), "w", 7, 4, 24), QoGxSgiWriteRow, QoGxSgiClose);
  std::string t = Read(tif);
  // MM marks big-endian data, hence the Be helpers. The length is given because the text contains
  // a zero byte.
  EXPECT_EQ(t.substr(0, 4), std::string("MM\0*", 4));
  EXPECT_EQ(Be16(t, 8), 14u);
  // The directory starts at 8 with a 2-byte count and 14 entries of 12 bytes, so the link to a
  // next directory lies at 178.
  EXPECT_EQ(Be32(t, 182 - 4), 0u);  // no next directory
  EXPECT_EQ(Be16(t, 182), 8u);
  // A TIFF fraction is two words, here 38 << 16 over 1 << 16, which reads as 38.
  EXPECT_EQ(Be32(t, 188), 38u << 16);
  EXPECT_EQ(Be32(t, 192), 1u << 16);
  EXPECT_EQ(Be32(t, 196), 0u);
  EXPECT_EQ(t.size(), 204u + pix.size());
  // The pixels follow at 204: 182 plus three 16-bit sample sizes and two fractions of 8 bytes.
  EXPECT_EQ(t.substr(204), pix);
  EXPECT_EQ(std::system(("tiffinfo '" + tif + "' >/dev/null 2>&1").c_str()), 0);
  int32_t w, h;
  EXPECT_EQ(Decoded(tif, w, h), pix);
  EXPECT_EQ(Decoded(sgi, w, h), pix);
  // rows of an odd width padded to 16 bits, as netpbm expects
  EXPECT_EQ(Read(ras).size(), 32u + 4 * 22);
  EXPECT_EQ(Decoded(ras, w, h, "rasttopnm"), pix);
  // An unsupported open mode gives no writer, even though the file exists.
  EXPECT_EQ(QoGxTifOpen(tif.c_str(), "a", 7, 4, 24, 0, 0, nullptr), nullptr);
}

TEST_F(ImageFiles, XpmColourCountsAndTheExtraColourAtTheFirstPixel) {
  struct Case {
    int32_t colours;
    const char* header;
  } cases[] = {{63, "\" 9 8 64 2\","}, {62, "\" 9 8 63 1\","}};
  for (const Case& c : cases) {
    std::string pix = Pattern(9, 8, c.colours);
    std::string file = Tmp("x.xpm");
    // Starts as a failure, so a writer that leaves the status alone is noticed.
    int32_t status = -1;
    QoGxWriteXpm(reinterpret_cast<const uint8_t*>(pix.data()), 9, 8, file.c_str(), &status);
    ASSERT_EQ(status, 0);
    std::string x = Read(file);
    EXPECT_NE(x.find(c.header), std::string::npos) << c.colours;
    int32_t w, h;
    std::string got = Decoded(file, w, h, "xpmtoppm");
    ASSERT_EQ(got.size(), pix.size());
    // The first pixel is left out because it carries the added colour instead of its own.
    EXPECT_EQ(got.substr(3), pix.substr(3)) << c.colours;
    EXPECT_NE(got.substr(0, 3), pix.substr(0, 3));  // the extra colour
  }
  // Starts as success here, so that the -1 must come from the call without pixels.
  int32_t status = 0;
  QoGxWriteXpm(nullptr, 1, 1, Tmp("n.xpm").c_str(), &status);
  EXPECT_EQ(status, -1);
}

TEST_F(ImageFiles, AFailedWriteLeavesNoFile) {
  std::string pix = Pattern(20, 10);
  std::string file = Tmp("fail.bmp");
  // An older file stands at the target path, so the test can tell a writer that truncates it first
  // from one that replaces it after success.
  Write(file, "old picture");
  QoGxImageSetWriteFault(28, 100);
  EXPECT_EQ(QoGxWriteBmp(file.c_str(), 20, 10, 24, reinterpret_cast<const uint8_t*>(pix.data())),
            0);
  QoGxImageSetWriteFault(0, 0);
  EXPECT_EQ(Read(file), "old picture");
  // One file means that the failed writer left no partial or temporary file beside the old one.
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(ImageFiles, ImageConversionSettingsRoundTrip) {
  // The text mixes the case of the keywords, has a blank inside a path, comments at both levels, a
  // size given twice, and closes the sizes with a name other than the one that opened them.
  std::string text =
      "    BEGIN ImageConversion\n        ImageConverterInputDir   /data/in put\n"
      "        ImageConverterOutputDir  /data/out\n        # a comment\n"
      "        Begin ImageConverterSizes\n            # sizes\n            512 256\n"
      "            512 256\n            64 64\n        End RpfConversionSizes\n    END "
      "ImageConversion\n";
  std::string file = Tmp("conv.txt");
  // The loader expects to start after the BEGIN line, so that line is cut off.
  Write(file, text.substr(text.find('\n') + 1));
  QoTGxImageConv* c = QoGxImageConvNew();
  // A new object already holds one size, which loading adds to and does not replace.
  ASSERT_EQ(c->sizes->count, 1);
  FILE* f = std::fopen(file.c_str(), "r");
  QoErr e;
  QoGxImageConvLoad(f, c, e);
  std::fclose(f);
  EXPECT_EQ(e, 0u);
  EXPECT_STREQ(c->inputDir, "/data/in put");
  EXPECT_EQ(c->sizes->count, 3);  // 1024 x 1024, 512 x 256 once, 64 x 64
  std::string out = Tmp("out.txt");
  f = std::fopen(out.c_str(), "w");
  QoGxImageConvSave(f, c, e);
  std::fclose(f);
  QoTGxImageConv* d = QoGxImageConvNew();
  std::string saved = Read(out);
  // The 22 characters skipped are the 21 of the BEGIN line's text and its line break, which leaves
  // the file where the loader expects to start.
  Write(file, saved.substr(saved.find("BEGIN ImageConversion") + 22));
  f = std::fopen(file.c_str(), "r");
  QoGxImageConvLoad(f, d, e);
  std::fclose(f);
  std::string out2 = Tmp("out2.txt");
  f = std::fopen(out2.c_str(), "w");
  QoGxImageConvSave(f, d, e);
  std::fclose(f);
  // The second save is compared with the first and not with the input, whose comments and repeated
  // size are not kept.
  EXPECT_EQ(Read(out2), saved);
  EXPECT_NE(saved.find("            512 256\n            64 64\n"), std::string::npos);
  QoGxImageConvFree(c, e);
  QoGxImageConvFree(d, e);
}

}  // namespace
