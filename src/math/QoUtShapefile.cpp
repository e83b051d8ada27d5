// Shapefile writer.
#include "math/QoUtShapefile.h"

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtPack.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr double kDeg = 57.29577951308232;
constexpr int32_t kBig = 1;     // most significant byte first
constexpr int32_t kLittle = 0;  // least significant byte first

// A byte image of one file, grown as values are put.
class Bytes {
 public:
  // The buffer gets its full size here, filled with zeros, and does not grow; off_ is the place of
  // the next value.
  explicit Bytes(size_t size) : b_(size, 0) {}
  void Int(int32_t v, int32_t order) { QoUtPackPutInt(b_.data(), Size(), &v, order, &off_); }
  void Short(int16_t v) { QoUtPackPutShort(b_.data(), Size(), &v, kLittle, &off_); }
  void Double(double v) { QoUtPackPutDouble(b_.data(), Size(), &v, kLittle, &off_); }
  void Byte(unsigned char c) {
    if (off_ < b_.size()) b_[off_++] = c;
  }
  void Chars(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(static_cast<unsigned char>(s[i]));
  }
  // Only moves the position, since the bytes are already zero.
  void Zeros(size_t n) { off_ += static_cast<uint32_t>(n); }
  // True only when the values put add up to exactly the size worked out beforehand.
  bool Full() const { return off_ == b_.size(); }
  std::string_view View() const { return {reinterpret_cast<const char*>(b_.data()), b_.size()}; }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(b_.size()); }
  std::vector<unsigned char> b_;
  uint32_t off_ = 0;
};

// Size with the 8-byte record header. A point adds a type and two doubles: 8 + 4 + 16 = 28. The
// others add type, box, part count, point count and part start, 8 + 4 + 32 + 12 = 56, then 16 per
// point, so four points take 120 bytes.
int32_t RecordBytes(const QoTUtShape* s, int32_t type) {
  return type == QO_SHAPE_POINT ? 28 : 56 + 16 * s->count;
}

const QoTUtShape* ShapeAt(QoTList* shapes, int32_t i) {
  return static_cast<const QoTUtShape*>(shapes->entries[i]);
}

// Null when the list is absent or shorter than i; i itself must not be negative.
const QoTUtShapePoint* PointAt(const QoTUtShape* s, int32_t i) {
  if (!s->points || i >= s->points->count) return nullptr;
  return static_cast<const QoTUtShapePoint*>(s->points->entries[i]);
}

// Puts exactly 100 bytes. The file code and length are big-endian and the rest little-endian, as
// the format demands; the length counts 16-bit words and includes this header.
void Header(Bytes& b, int32_t lengthWords, int32_t type, const double box[4]) {
  b.Int(9994, kBig);
  for (int i = 0; i < 5; ++i) b.Int(0, kBig);
  b.Int(lengthWords, kBig);
  b.Int(1000, kLittle);
  b.Int(type, kLittle);
  for (int i = 0; i < 4; ++i) b.Double(box[i]);
  b.Zeros(32);
}

}  // namespace

// Offsets and the returned file length are in 16-bit words. Two point records start at 50 and 64,
// and the file is 78 words long. An unknown type returns 0 with no error and leaves offsets
// untouched.
int32_t QoUtShapefileRecordOffsets(QoTList* shapes, int32_t shapeType, int32_t* offsets,
                                   QoErr& err) {
  err = 0;
  if (!shapes || !offsets) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  if (shapeType != QO_SHAPE_POINT && shapeType != QO_SHAPE_POLYLINE &&
      shapeType != QO_SHAPE_POLYGON)
    return 0;
  int64_t pos = 100;
  for (int32_t i = 0; i < shapes->count; ++i) {
    offsets[i] = static_cast<int32_t>(pos / 2);
    pos += RecordBytes(ShapeAt(shapes, i), shapeType);
  }
  return static_cast<int32_t>(pos / 2);
}

int32_t QoUtShapefileWrite(QoTList* shapes, const char* fileName, QoTUtShapefileCall* call) {
  if (!shapes || shapes->count == 0) return QO_SHP_EMPTY;
  if (!fileName || !call) return QO_SHP_NO_FILE;
  const int32_t type = call->shapeType;
  if (type != QO_SHAPE_POINT && type != QO_SHAPE_POLYLINE && type != QO_SHAPE_POLYGON)
    return QO_SHP_BAD_TYPE;
  const int32_t n = shapes->count;
  for (int32_t i = 0; i < n; ++i) {
    const QoTUtShape* s = ShapeAt(shapes, i);
    // every point the count promises must be there, and a record must fit a 32-bit length
    if (s->count < 0 || s->count > (1 << 26) || (s->count > 0 && !PointAt(s, s->count - 1)))
      return QO_SHP_WRITE_FAIL;
  }

  std::string name = fileName;
  std::string base = name;
  // "road" and "road.shp" both lead to road.shp, road.shx and road.dbf.
  size_t shp = name.find(".shp");
  if (shp != std::string::npos) base = name.substr(0, shp);
  else name += ".shp";

  QoErr err;
  // Needs no zeroing, because each entry of both arrays is set below before it is read.
  auto* offsets = static_cast<int32_t*>(QoMMemAllocNoZero(n, sizeof(int32_t), err));
  auto* lengths = static_cast<int32_t*>(QoMMemAllocNoZero(n, sizeof(int32_t), err));
  if (!offsets || !lengths) {
    QoMMemFree(offsets, err);
    QoMMemFree(lengths, err);
    return QO_SHP_WRITE_FAIL;
  }
  const int32_t mainWords = QoUtShapefileRecordOffsets(shapes, type, offsets, err);
  // Starts inside out, so that the first shape replaces all four sides.
  double box[4] = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (int32_t i = 0; i < n; ++i) {
    const QoTUtShape* s = ShapeAt(shapes, i);
    // The content length leaves out the 8-byte record header: a point gives (28 - 8) / 2 = 10
    // words.
    lengths[i] = (RecordBytes(s, type) - 8) / 2;
    if (s->xmin < box[0]) box[0] = s->xmin;
    if (s->ymin < box[1]) box[1] = s->ymin;
    if (s->xmax > box[2]) box[2] = s->xmax;
    if (s->ymax > box[3]) box[3] = s->ymax;
  }

  Bytes main(static_cast<size_t>(mainWords) * 2);
  Header(main, mainWords, type, box);
  for (int32_t i = 0; i < n; ++i) {
    const QoTUtShape* s = ShapeAt(shapes, i);
    // Record numbers start at 1. Number and length are big-endian, the content after them
    // little-endian.
    main.Int(i + 1, kBig);
    main.Int(lengths[i], kBig);
    main.Int(type, kLittle);
    if (type == QO_SHAPE_POINT) {
      const QoTUtShapePoint* p = PointAt(s, 0);
      main.Double(p ? p->lon : 0.0);
      main.Double(p ? p->lat : 0.0);
      continue;
    }
    for (double v : {s->xmin, s->ymin, s->xmax, s->ymax}) main.Double(v);
    // Each shape is written as a single part that starts at point 0.
    main.Int(1, kLittle);
    main.Int(s->count, kLittle);
    main.Int(0, kLittle);
    for (int32_t k = 0; k < s->count; ++k) {
      const QoTUtShapePoint* p = PointAt(s, k);
      main.Double(p->lon * kDeg);
      main.Double(p->lat * kDeg);
    }
  }

  // The header plus an offset and a length for each record: three shapes take 124 bytes, which is
  // 62 words.
  Bytes index(100 + 8 * static_cast<size_t>(n));
  Header(index, 50 + 4 * n, type, box);
  for (int32_t i = 0; i < n; ++i) {
    index.Int(offsets[i], kBig);
    index.Int(lengths[i], kBig);
  }
  QoMMemFree(offsets, err);
  QoMMemFree(lengths, err);

  // File header 32, one field descriptor 32, its end mark 1, then 17 bytes a record (deletion flag
  // and 16 characters) and the closing mark. The 65 and 17 put below repeat these sums and must
  // change with them.
  Bytes table(32 + 32 + 1 + 17 * static_cast<size_t>(n) + 1);
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  table.Byte(3);
  table.Byte(static_cast<unsigned char>(lt.tm_year));
  table.Byte(static_cast<unsigned char>(lt.tm_mon + 1));
  table.Byte(static_cast<unsigned char>(lt.tm_mday));
  table.Int(n, kLittle);
  table.Short(65);
  table.Short(17);
  table.Zeros(20);
  // Ten characters and the zero byte after them fill the descriptor's 11-byte name.
  table.Chars("Name      ", 10);
  table.Byte(0);
  table.Byte('C');
  table.Int(0, kLittle);
  table.Byte(16);
  table.Byte(0);
  table.Zeros(14);
  table.Byte(13);
  for (int32_t i = 0; i < n; ++i) {
    table.Byte(' ');
    // Copies 16 bytes without stopping at a terminator, so name must have that many readable.
    table.Chars(ShapeAt(shapes, i)->name, 16);
  }
  table.Byte(26);
  // Checked before the first save, so a layout that does not add up writes no file at all.
  if (!main.Full() || !index.Full() || !table.Full()) return QO_SHP_WRITE_FAIL;

  const std::pair<std::string, const Bytes*> files[] = {
      {name, &main}, {base + ".shx", &index}, {base + ".dbf", &table}};
  // Saves one file after another and returns at the first failure; files saved before it stay.
  for (const auto& [path, bytes] : files) {
    int e = px::saveFileAtomically(px::resolveForWrite(path), bytes->View());
    // A full disk, an exceeded quota or a device error counts as a failed write, any other error
    // as a file that cannot be opened.
    if (e) return e == ENOSPC || e == EIO || e == EDQUOT ? QO_SHP_WRITE_FAIL : QO_SHP_NO_FILE;
  }
  // Set on success only; on failure the caller has just the return value.
  if (call->status) *call->status = 0;
  return QO_SHP_OK;
}
