// GeoTIFF input of the texture converter: 8-bit RGB or grey strips and the geographic corners
// of the pixels, from a UTM projected system (through the code tables) or a geographic one.
#include <geotiff/geokeys.h>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <sys/mman.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "maps/QoGx3dTexture.h"
#include "maps/QoGxEpsg.h"
#include "platform/PyxLibrary.h"

namespace {

// The TIFF and GeoTIFF libraries are bound when the first image is read: they and what they
// pull in (the projection library and its network and database libraries) would otherwise
// be loaded, and cost, at every start of the program.
struct TiffLibs {
  decltype(&::TIFFSetWarningHandler) SetWarningHandler = nullptr;
  decltype(&::TIFFSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::TIFFOpen) Open = nullptr;
  decltype(&::TIFFClose) Close = nullptr;
  decltype(&::TIFFGetField) GetField = nullptr;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
  decltype(&::TIFFIsTiled) IsTiled = nullptr;
  decltype(&::TIFFStripSize) StripSize = nullptr;
  decltype(&::TIFFNumberOfStrips) NumberOfStrips = nullptr;
  decltype(&::TIFFReadEncodedStrip) ReadEncodedStrip = nullptr;
  decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented = nullptr;
  decltype(&::XTIFFOpen) XOpen = nullptr;
  decltype(&::XTIFFClose) XClose = nullptr;
  decltype(&::GTIFNew) GtNew = nullptr;
  decltype(&::GTIFFree) GtFree = nullptr;
  decltype(&::GTIFDirectoryInfo) GtDirectoryInfo = nullptr;
  decltype(&::GTIFKeyGet) GtKeyGet = nullptr;
  bool ok = false;
};

// The libraries, once; when they cannot be had, the post says which and why, once, and every
// read answers that it read nothing.
const TiffLibs& Libs() {
  static const TiffLibs libs = [] {
    TiffLibs t;
    std::string why;
    void* tiff = pyx::LibraryOpen(PYX_TIFF_SONAME, &why);
    void* geo = tiff ? pyx::LibraryOpen(PYX_GEOTIFF_SONAME, &why) : nullptr;
    auto take = [&](auto& fn, void* lib, const char* name) {
      if (!why.empty()) return;
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(pyx::LibrarySymbol(lib, name));
      if (!fn)
        why = std::string(name) + " is not in " +
              (lib == tiff ? PYX_TIFF_SONAME : PYX_GEOTIFF_SONAME);
    };
    take(t.SetWarningHandler, tiff, "TIFFSetWarningHandler");
    take(t.SetErrorHandler, tiff, "TIFFSetErrorHandler");
    take(t.Open, tiff, "TIFFOpen");
    take(t.Close, tiff, "TIFFClose");
    take(t.GetField, tiff, "TIFFGetField");
    take(t.GetFieldDefaulted, tiff, "TIFFGetFieldDefaulted");
    take(t.IsTiled, tiff, "TIFFIsTiled");
    take(t.StripSize, tiff, "TIFFStripSize");
    take(t.NumberOfStrips, tiff, "TIFFNumberOfStrips");
    take(t.ReadEncodedStrip, tiff, "TIFFReadEncodedStrip");
    take(t.ReadRGBAImageOriented, tiff, "TIFFReadRGBAImageOriented");
    take(t.XOpen, geo, "XTIFFOpen");
    take(t.XClose, geo, "XTIFFClose");
    take(t.GtNew, geo, "GTIFNew");
    take(t.GtFree, geo, "GTIFFree");
    take(t.GtDirectoryInfo, geo, "GTIFDirectoryInfo");
    take(t.GtKeyGet, geo, "GTIFKeyGet");
    t.ok = why.empty();
    if (!t.ok)
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, "QoGx3dGeoTiff", __LINE__,
                  "TIFF images cannot be read: the TIFF library is not there (%s)", why.c_str());
    return t;
  }();
  return libs;
}

constexpr double kDeg = 0.017453292519943295;
constexpr int32_t kUserDefined = 32767;
// The largest image read whole (w x h x c bytes): a header cannot make us allocate more.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 31;

struct Handles {
  TIFF* tif = nullptr;
  GTIF* gt = nullptr;
  ~Handles() {
    if (gt) Libs().GtFree(gt);
    if (tif) Libs().XClose(tif);
  }
};

// Room for the pixels of a large image in huge pages where the system offers them: one fault
// per 2 MB rather than one per 4 kB page (freed with std::free).
void* AllocPixels(size_t bytes) {
  constexpr size_t kHuge = size_t(2) << 20;
  if (bytes < 4 * kHuge) return std::malloc(bytes);
  const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
  void* p = std::aligned_alloc(kHuge, rounded);
  if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

// The libraries bound and quiet: whatever fails is answered by the callers.
bool Ready() {
  if (!Libs().ok) return false;
  Libs().SetWarningHandler(nullptr);
  Libs().SetErrorHandler(nullptr);
  return true;
}

QoTGx3dGeoImage* NewImage(int32_t w, int32_t h, int32_t ch, int32_t count,
                          QoTGx3dGeoCorner* corners) {
  QoErr e;
  auto* im = QoMMemNew<QoTGx3dGeoImage>(e);
  if (!im) {
    std::free(corners);
    return nullptr;
  }
  im->width = w, im->height = h, im->channels = ch, im->tiePointCount = count,
  im->corners = corners;
  im->pixels = nullptr;
  return im;
}

// The corner records of a tie point set with the model x and y held in lon and lat: one tie
// point at raster (0, 0) becomes the image's four corners, other sets are kept as they are.
QoTGx3dGeoCorner* ModelCorners(int32_t* count, const double* tp, int32_t w, int32_t h, double sx,
                               double sy) {
  const int32_t n = *count;
  const bool one = n == 1 && tp[0] == 0.0 && tp[1] == 0.0;
  const int32_t out = one ? 4 : n;
  if (out <= 0) return nullptr;
  auto* c = static_cast<QoTGx3dGeoCorner*>(std::calloc(size_t(out), sizeof(QoTGx3dGeoCorner)));
  if (!c) return nullptr;
  if (one) {
    const double x0 = tp[3], y0 = tp[4], x1 = x0 + sx * w, y1 = y0 - sy * h;
    c[0] = {0, 0, y0, x0}, c[1] = {0, double(h), y1, x0}, c[2] = {double(w), double(h), y1, x1};
    c[3] = {double(w), 0, y0, x1};
  } else {
    for (int32_t k = 0; k < n; ++k) c[k] = {tp[6 * k], tp[6 * k + 1], tp[6 * k + 4], tp[6 * k + 3]};
  }
  *count = out;
  return c;
}

// Opens and checks the file; the image record on success, with the handles left open.
QoTGx3dGeoImage* Open(const char* path, Handles& hd) {
  if (!path || !*path || !Ready()) return nullptr;
  hd.tif = Libs().XOpen(path, "r");
  if (!hd.tif) return nullptr;
  hd.gt = Libs().GtNew(hd.tif);
  if (!hd.gt) return nullptr;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, photo = 0, spp = 0, planar = 0;
  if (!Libs().GetField(hd.tif, TIFFTAG_IMAGEWIDTH, &w) ||
      !Libs().GetField(hd.tif, TIFFTAG_IMAGELENGTH, &h))
    return nullptr;
  if (!Libs().GetFieldDefaulted(hd.tif, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !Libs().GetField(hd.tif, TIFFTAG_PHOTOMETRIC, &photo) ||
      !Libs().GetFieldDefaulted(hd.tif, TIFFTAG_SAMPLESPERPIXEL, &spp) ||
      !Libs().GetFieldDefaulted(hd.tif, TIFFTAG_PLANARCONFIG, &planar))
    return nullptr;
  int32_t ch = 0;
  if (bits == 8 && photo == PHOTOMETRIC_RGB && spp == 3)
    ch = 3;
  else if (bits == 8 && photo == PHOTOMETRIC_MINISBLACK && spp == 1)
    ch = 1;
  // one sample after the other in strips: what the strip reader below lays out as pixels
  if (ch == 0 || planar != PLANARCONFIG_CONTIG || Libs().IsTiled(hd.tif)) return nullptr;
  if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX ||
      uint64_t(w) * h * uint64_t(ch) > kMaxPixelBytes)
    return nullptr;
  int versions[3] = {0, 0, 0}, keys = 0;
  Libs().GtDirectoryInfo(hd.gt, versions, &keys);
  if (versions[0] > 1) return nullptr;
  geocode_t model = 0, raster = 0;
  if (Libs().GtKeyGet(hd.gt, GTModelTypeGeoKey, &model, 0, 1) != 1) return nullptr;
  if (Libs().GtKeyGet(hd.gt, GTRasterTypeGeoKey, &raster, 0, 1) != 1) return nullptr;
  uint16_t tieValues = 0, scaleValues = 0;
  double *tie = nullptr, *scale = nullptr;
  if (!Libs().GetField(hd.tif, TIFFTAG_GEOTIEPOINTS, &tieValues, &tie))
    tieValues = 0, tie = nullptr;
  double sx = 1, sy = 1;
  if (Libs().GetField(hd.tif, TIFFTAG_GEOPIXELSCALE, &scaleValues, &scale) && scaleValues >= 2)
    sx = scale[0], sy = scale[1];
  int32_t count = tie ? int32_t(tieValues / 6) : 0;
  QoTGx3dGeoCorner* corners = nullptr;
  if (model == ModelTypeProjected) {
    geocode_t pcs = 0;
    if (Libs().GtKeyGet(hd.gt, ProjectedCSTypeGeoKey, &pcs, 0, 1) != 1 || pcs == kUserDefined)
      return nullptr;
    corners = QoGx3dTiePointsToLatLon(pcs, &count, tie, int32_t(w), int32_t(h), sx, sy);
    if (!corners) return nullptr;
  } else if (model == ModelTypeGeographic) {
    geocode_t gcs = 0;
    if (Libs().GtKeyGet(hd.gt, GeographicTypeGeoKey, &gcs, 0, 1) != 1 || gcs == kUserDefined)
      return nullptr;
    // the tie points are longitude and latitude in degrees
    corners = count > 0 ? ModelCorners(&count, tie, int32_t(w), int32_t(h), sx, sy) : nullptr;
    if (!corners) count = 0;
    for (int32_t k = 0; k < count; ++k) corners[k].lat *= kDeg, corners[k].lon *= kDeg;
  } else {
    count = 0;
  }
  return NewImage(int32_t(w), int32_t(h), ch, count, corners);
}

}  // namespace

QoTGx3dGeoCorner* QoGx3dTiePointsToLatLon(int32_t pcsCode, int32_t* tieCount, const double* tp,
                                          int32_t w, int32_t h, double sx, double sy) {
  if (!tieCount || !tp || *tieCount <= 0) return nullptr;
  QoTGxEpsgPcs* p = QoGxEpsgLookupPcs(pcsCode);
  if (!p) return nullptr;
  QoErr e;
  if (p->projCode < 16001 || p->projCode > 16160) {
    QoMMemFree(p, e);
    return nullptr;
  }
  int32_t out = *tieCount;
  QoTGx3dGeoCorner* c = ModelCorners(&out, tp, w, h, sx, sy);
  if (!c) {
    QoMMemFree(p, e);
    return nullptr;
  }
  // the inverse transverse Mercator series (latitude of origin 0 for the UTM zones)
  const double a = p->a, e2 = p->e2, k0 = p->scale, lon0 = p->centralMeridian * kDeg;
  const double ep2 = e2 / (1 - e2), e4 = e2 * e2, e6 = e4 * e2;
  const double s = std::sqrt(1 - e2), e1 = (1 - s) / (1 + s);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
  for (int32_t k = 0; k < out; ++k) {
    const double x = c[k].lon - p->falseEasting, y = c[k].lat - p->falseNorthing;
    const double m = y / k0;
    const double mu = m / (a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                        (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
                        (151 * e1_3 / 96) * std::sin(6 * mu) +
                        (1097 * e1_4 / 512) * std::sin(8 * mu);
    const double sn = std::sin(phi1), cs = std::cos(phi1), tn = std::tan(phi1);
    const double c1 = ep2 * cs * cs, t1 = tn * tn;
    const double q = 1 - e2 * sn * sn;
    const double n1 = a / std::sqrt(q), r1 = a * (1 - e2) / (q * std::sqrt(q));
    const double d = x / (n1 * k0), d2 = d * d;
    const double lat =
        phi1 -
        (n1 * tn / r1) * (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - 9 * ep2) * d2 * d2 / 24 +
                          (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - 252 * ep2 - 3 * c1 * c1) * d2 *
                              d2 * d2 / 720);
    const double lon =
        lon0 + (d - (1 + 2 * t1 + c1) * d2 * d / 6 +
                (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + 8 * ep2 + 24 * t1 * t1) * d2 * d2 * d / 120) /
                   cs;
    c[k].lat = lat, c[k].lon = lon;
  }
  QoMMemFree(p, e);
  *tieCount = out;
  return c;
}

QoTGx3dGeoImage* QoGx3dReadGeoTiffHeader(const char* path) {
  Handles hd;
  return Open(path, hd);
}

QoTGx3dGeoImage* QoGx3dReadGeoTiff(const char* path) {
  Handles hd;
  QoTGx3dGeoImage* im = Open(path, hd);
  if (!im) return nullptr;
  const size_t total = size_t(im->width) * size_t(im->height) * size_t(im->channels);
  auto* px = static_cast<uint8_t*>(AllocPixels(total));
  tmsize_t stripSize = Libs().StripSize(hd.tif);
  std::vector<uint8_t> scratch;
  bool ok = px && stripSize > 0;
  if (ok) scratch.resize(size_t(stripSize));
  size_t at = 0;
  const uint32_t strips = ok ? Libs().NumberOfStrips(hd.tif) : 0;
  for (uint32_t s = 0; ok && s < strips && at < total; ++s) {
    tmsize_t got = Libs().ReadEncodedStrip(hd.tif, s, scratch.data(), stripSize);
    if (got < 0) {
      ok = false;
      break;
    }
    size_t take = std::min(size_t(got), total - at);  // strips past the image hold nothing of it
    std::memcpy(px + at, scratch.data(), take);
    at += take;
  }
  if (!ok || at != total) {
    std::free(px);
    QoGx3dGeoImageFree(im);
    return nullptr;
  }
  im->pixels = px;
  return im;
}

QoTGx3dGeoImage* QoGx3dReadTiffRgb(const char* path, int32_t headerOnly) {
  if (!path || !*path || !Ready()) return nullptr;
  TIFF* tif = Libs().Open(path, "r");
  if (!tif) return nullptr;
  uint32_t w = 0, h = 0;
  QoTGx3dGeoImage* im = nullptr;
  if (Libs().GetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
      Libs().GetField(tif, TIFFTAG_IMAGELENGTH, &h) && w > 0 && h > 0 && w <= 0x7fffffff &&
      h <= 0x7fffffff && uint64_t(w) * h * 4 <= kMaxPixelBytes)
    im = NewImage(int32_t(w), int32_t(h), 3, 0, nullptr);
  if (im && !headerOnly) {
    const size_t n = size_t(w) * h;
    std::vector<uint32_t> rgba(n);
    auto* px = static_cast<uint8_t*>(std::malloc(n * 3));
    if (px && Libs().ReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0) == 1) {
      for (size_t k = 0; k < n; ++k) {
        px[3 * k] = uint8_t(TIFFGetR(rgba[k]));
        px[3 * k + 1] = uint8_t(TIFFGetG(rgba[k]));
        px[3 * k + 2] = uint8_t(TIFFGetB(rgba[k]));
      }
      im->pixels = px;
    } else {
      std::free(px);
      QoGx3dGeoImageFree(im);
      im = nullptr;
    }
  }
  Libs().Close(tif);
  return im;
}

void QoGx3dGeoImageFree(QoTGx3dGeoImage* im) {
  if (!im) return;
  std::free(im->pixels);
  QoGx3dGeoImageRelease(im);
}

void QoGx3dGeoImageRelease(QoTGx3dGeoImage* im) {
  if (!im) return;
  std::free(im->corners);
  QoErr e;
  QoMMemFree(im, e);
}
