// The Image Converter page.
#include "ui/pages/scenario/QoUiImgConvt.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxImageFile.h"
#include "maps/QoGx3dTexture.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "ui/pages/QoUiPageFramework.h"
#include "ui/pages/QoUiWnd.h"
#include "ui/pages/scenario/QoUiScToolPage.h"

namespace px = pyx::platform;

namespace {

constexpr double kDeg = 180.0 / M_PI;
// Indexed by output format in QoUiImgConvConvert, so the order must follow the QO_IMGCONV_ codes.
const char* const kExt[] = {".txm", ".txb", ".xpm", ".bmp", ".ppm"};

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
// Only the last extension is cut: "/maps/a.b.ppm" gives "a.b".
std::string Stem(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  return base;
}

// A dot counts as the start of an extension only after the last slash, so "/maps.v1/earth" becomes
// "/maps.v1/earth.pos" and not "/maps.pos".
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

// Owns a pixel buffer from the QoMMem allocator, so that each early exit of the conversion loops
// releases it. Pass it by reference: a copy would free the same buffer again.
struct Pixels {
  uint8_t* p = nullptr;
  ~Pixels() {
    QoErr e = 0;
    QoMMemFree(p, e);
  }
};

// Both branches leave three bytes per pixel in px, owned by the caller. Kind 4 is what
// QoUiImgConvScan gives to TIFF files.
bool ReadImage(const QoTImgConvInput& in, int32_t& w, int32_t& h, Pixels& px) {
  if (in.kind == 4) {
    QoTGx3dGeoImage* im = QoGx3dReadGeoTiff(in.path.c_str());
    if (!im || im->channels != 3 || !im->pixels) {
      if (im) QoGx3dGeoImageFree(im);
      return false;
    }
    w = im->width, h = im->height;
    QoErr e = 0;
    // The pixels are copied because the image that holds them is freed below. The size is computed
    // in size_t, since 40000 x 40000 x 3 would not fit in 32 bits.
    px.p = static_cast<uint8_t*>(QoMMemAllocNoZero(size_t(w) * size_t(h) * 3, 1, e));
    if (px.p) std::memcpy(px.p, im->pixels, size_t(w) * size_t(h) * 3);
    QoGx3dGeoImageFree(im);
    return px.p != nullptr;
  }
  return QoGxImageReadPxM(in.path.c_str(), 3, 3, 0, &w, &h, nullptr, nullptr, &px.p) == 1;
}

// The order south, west, north, east is the one QoUiImgConvReadPos reads back.
bool WritePos(const std::string& image, const QoTImgConvInput& in) {
  char line[160];
  std::snprintf(line, sizeof line, "%lf %lf %lf %lf\n", in.south, in.west, in.north, in.east);
  return px::saveFileAtomically(px::resolveForWrite(PosPath(image)), line) == 0;
}

// A power of two has a single bit set, which v & (v - 1) clears: 512 & 511 is 0, while 768 & 767
// is 512. Powers below 256 are refused too.
bool PowerOfTwo(int32_t v) { return v >= 256 && (v & (v - 1)) == 0; }

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiImgConvert;
  b->scenario = path;
  b->inputDirectory = b->outputDirectory = qoscpage::Database(path);
  b->inputs = QoUiImgConvScan(b->inputDirectory);
  return qoscpage::NewPage(b);
}

QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE;
    return x;
  }();
  return reinterpret_cast<QoWord>(&l);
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

const QoTMethod kMethods[] = {
    {"UiLayoutImage Converter", LayoutH, 0},
    {"UiInitImage Converter", InitH, 0},
    {"UiApplyImage Converter", ApplyH, 0},
    {"UiFreeImage Converter", qoscpage::FreeH<QoTUiImgConvert>, 0},
    {"UiHelpImage Converter", qoscpage::HelpH<kHelp>, 0},
    {"UiDialogImage ConverterButtonMask", ButtonMaskH, 0},
};

}  // namespace

const QoTMethod* QoUiImgConvtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Use pos only when the answer is true; a failed read may have filled part of it.
bool QoUiImgConvReadPos(const std::string& imagePath, double pos[4]) {
  FILE* f = std::fopen(px::resolve(PosPath(imagePath)).c_str(), "rb");
  if (!f) return false;
  const bool ok = std::fscanf(f, "%lf %lf %lf %lf", &pos[0], &pos[1], &pos[2], &pos[3]) == 4;
  std::fclose(f);
  // fscanf accepts "inf" and "nan" as numbers, so they are turned down here.
  return ok && std::isfinite(pos[0]) && std::isfinite(pos[1]) && std::isfinite(pos[2]) &&
         std::isfinite(pos[3]);
}

// Lists the PPM and TIFF files of a directory, reading only their headers. A directory that cannot
// be opened gives an empty list, and a file whose header cannot be read is still listed.
std::vector<QoTImgConvInput> QoUiImgConvScan(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(px::resolve(dir.empty() ? "." : dir).c_str())) {
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  // readdir promises no order; sorting keeps the list the same from one scan to the next.
  std::sort(names.begin(), names.end());
  std::vector<QoTImgConvInput> out;
  for (const std::string& n : names) {
    // Endings in mixed case, such as ".Ppm", are passed over.
    const bool ppm = EndsWith(n, ".ppm") || EndsWith(n, ".PPM");
    const bool tif = EndsWith(n, ".tif") || EndsWith(n, ".TIF");
    if (!ppm && !tif) continue;
    QoTImgConvInput in;
    in.path = (dir.empty() ? std::string() : dir + "/") + n;
    struct stat st;
    if (px::statPath(in.path, st) != 0 || !S_ISREG(st.st_mode)) continue;
    in.kind = ppm ? 0 : 4;
    if (tif) {
      QoTGx3dGeoImage* im = QoGx3dReadGeoTiffHeader(in.path.c_str());
      if (im) {
        in.width = im->width, in.height = im->height;
        if (im->corners && im->tiePointCount > 0) {
          // The box starts inside out, so the first corner sets all four sides and later ones can
          // only widen it.
          in.south = in.west = HUGE_VAL;
          in.north = in.east = -HUGE_VAL;
          for (int32_t k = 0; k < im->tiePointCount; ++k) {
            // The corners come in radians, the positions are kept in degrees.
            in.south = std::min(in.south, im->corners[k].lat * kDeg),
            in.north = std::max(in.north, im->corners[k].lat * kDeg);
            in.west = std::min(in.west, im->corners[k].lon * kDeg),
            in.east = std::max(in.east, im->corners[k].lon * kDeg);
          }
          in.hasPosition = true;
          in.positionEditable = false;
        }
        QoGx3dGeoImageFree(im);
      }
    } else {
      QoGxImageReadPxMHeader(in.path.c_str(), &in.width, &in.height);
    }
    double pos[4];
    // A position found in the image itself wins; the .pos file is read only when there is none.
    if (!in.hasPosition && QoUiImgConvReadPos(in.path, pos)) {
      in.south = pos[0], in.west = pos[1], in.north = pos[2], in.east = pos[3];
      in.hasPosition = true;
    }
    out.push_back(std::move(in));
  }
  return out;
}

// The size is part of the name, so several sizes of one image do not overwrite each other. For
// base "earth" and ".bmp", 512 by 512 gives "earth_512.bmp" and 1024 by 512 gives
// "earth_1024x512.bmp".
std::string QoUiImgConvOutputName(const std::string& dir, const std::string& base, int32_t width,
                                  int32_t height, const char* ext) {
  char tail[64];
  if (width != height)
    std::snprintf(tail, sizeof tail, "_%dx%d%s", width, height, ext);
  else
    std::snprintf(tail, sizeof tail, "_%d%s", width, ext);
  return (dir.empty() ? std::string() : dir + "/") + base + tail;
}

// On failure the input keeps its former position and lines holds the message. The negated
// comparisons also turn away a NaN.
bool QoUiImgConvSetPosition(QoTImgConvInput& in, double south, double west, double north,
                            double east, std::vector<std::string>& lines) {
  lines.clear();
  if (!(north > south))
    lines = {"North latitude must be greater", "than input south latitude!"};
  else if (!(east > west))
    lines = {"East longitude must be greater", "than input west longitude!"};
  if (!lines.empty()) return false;
  in.south = south, in.west = west, in.north = north, in.east = east;
  in.hasPosition = true;
  return true;
}

// Repeated picks at one point step through overlapping images, because the search begins just
// after the current one and wraps round. With candidates 2, 5, 7 and current 5, start is 2 and the
// order is 7, 2, 5. The current image comes last, so it is answered again when no other contains
// the point.
int32_t QoUiImgConvPick(const std::vector<QoTImgConvInput>& inputs,
                        const std::vector<size_t>& candidates, double lat, double lon,
                        int32_t current) {
  const size_t n = candidates.size();
  if (n == 0) return -1;
  size_t start = 0;
  for (size_t k = 0; k < n; ++k)
    if (static_cast<int32_t>(candidates[k]) == current) start = k + 1;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = candidates[(start + k) % n];
    const QoTImgConvInput& in = inputs[i];
    // South and west belong to the box, north and east do not, so a point on the shared edge of
    // two adjoining images falls in just one.
    if (in.hasPosition && in.south <= lat && lat < in.north && in.west <= lon && lon < in.east)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Writes every selected image in every size and format and answers the number of image files
// written. Missing settings stop it before any work; later failures are reported and cost only the
// files concerned.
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
  // The loops below leave only by continue and break, so the matching "SetNotBusy" at the end is
  // reached.
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  int32_t written = 0;
  for (size_t index : b->toConvert) {
    if (index >= b->inputs.size()) continue;
    const QoTImgConvInput& in = b->inputs[index];
    if (px::accessPath(in.path, R_OK) != 0) {
      QoUiWndInfo({"File " + in.path + " cannot be read!"});
      continue;
    }
    const std::string base = Stem(in.path);
    // Keeps the missing-position notice to one per image, however many sizes and formats are asked
    // for.
    bool toldNoPos = false;
    // Declared outside the size loop so that the source is read once and each size is scaled from
    // the original pixels.
    Pixels image;
    int32_t iw = 0, ih = 0;
    bool read = false;
    for (const QoTImgConvSize& size : b->sizes) {
      // Outputs are settled before any pixels are read, so an image whose outputs are all refused
      // is not loaded.
      std::vector<std::pair<std::string, int32_t>> names;
      for (int32_t f : b->formats) {
        // Keeps f within kExt.
        if (f < 0 || f > 4) continue;
        const bool texture = f == QO_IMGCONV_TXM || f == QO_IMGCONV_TXB;
        if (!in.hasPosition && !texture && !toldNoPos) {
          QoUiWndInfo({"File " + in.path + " does not have a valid position!",
                       "Position file (.pos) not written."});
          toldNoPos = true;
        }
        // A texture is written with its position and cannot do without one; the other formats only
        // go without their .pos file.
        if (texture && !in.hasPosition) {
          QoUiWndInfo({"File " + in.path + " does not have a valid position!",
                       "File not converted to QRV Image."});
          continue;
        }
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
        // Without a replace callback existing files are overwritten unasked.
        if (px::accessPath(out, F_OK) == 0 && replace && !replace(out)) continue;
        names.emplace_back(out, f);
      }
      if (names.empty()) continue;
      if (!read) {
        if (!ReadImage(in, iw, ih, image)) {
          QoUiWndInfo({"Error reading file " + in.path + "!"});
          // An unreadable source would fail for the other sizes too, so the rest of this image is
          // dropped and the next one follows.
          break;
        }
        read = true;
      }
      Pixels scaled;
      const uint8_t* pixels = image.p;
      if (size.width != iw || size.height != ih) {
        if (!QoGx3dScaleImage(3, iw, ih, image.p, size.width, size.height, &scaled.p)) {
          QoUiWndInfo({"Error scaling image!"});
          continue;
        }
        pixels = scaled.p;
      }
      for (const auto& [out, f] : names) {
        // The writers report success differently: 1 for textures and PPM, a status of 0 for XPM,
        // and the image width for BMP.
        bool ok = false;
        switch (f) {
          case QO_IMGCONV_TXM:
          case QO_IMGCONV_TXB:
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
          continue;
        }
        ++written;
        // Formats from QO_IMGCONV_XPM on get their position in a file of its own. Its name drops
        // the image's extension, so "earth_512.bmp" and "earth_512.ppm" share "earth_512.pos",
        // with the same content. A failure here does not take the image off the count.
        if (f >= QO_IMGCONV_XPM && in.hasPosition && !WritePos(out, in))
          QoUiWndInfo({"Error writing file " + PosPath(out) + "!"});
      }
    }
  }
  e = 0;
  ExecFirst(b->scenario.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
  return written;
}
