// Shapefile writer.
#include "maps/shapefile/QoUtShapefile.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtPack.h"
#include "maps/shapefile/QoUtShapefileBytes.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

using namespace qoshp;

namespace {

// Builds a shapefile set in memory and saves it in one go. QoUtShapefileWrite checks the list,
// gets record positions from QoUtShapefileRecordOffsets, fills one byte image per file and passes
// them to QoUtShapefileSaveSet. RecordBytes sizes the main image and also gives the offsets and
// lengths in the index, so it must agree with what the record loop puts. The .prj file is a
// separate call that the writer does not make.
constexpr double kDeg = 57.29577951308232;
const QoTUtShape* ShapeAt(QoTList* shapes, int32_t i) {
  return static_cast<const QoTUtShape*>(shapes->entries[i]);
}

// Null when the shape has no list or the index is outside it; a point shape without coordinates
// relies on this.
const QoTUtShapePoint* PointAt(const QoTUtShape* s, int32_t i) {
  if (!s->points || i < 0 || i >= s->points->count) return nullptr;
  return static_cast<const QoTUtShapePoint*>(s->points->entries[i]);
}

// A polygon ring must end on its first point; an open one gets that point once more.
bool NeedsClosing(const QoTUtShape* s, int32_t type) {
  if (type != QO_SHAPE_POLYGON || s->count < 1) return false;
  const QoTUtShapePoint* a = PointAt(s, 0);
  const QoTUtShapePoint* b = PointAt(s, s->count - 1);
  // The comparison is exact and ignores altitude, so ends that differ by rounding still get a
  // closing point.
  return a && b && (a->lat != b->lat || a->lon != b->lon);
}

int32_t WrittenCount(const QoTUtShape* s, int32_t type) {
  return s->count + (NeedsClosing(s, type) ? 1 : 0);
}

int32_t RecordBytes(const QoTUtShape* s, int32_t type) {
  // A point takes an 8-byte record header, a 4-byte type and two doubles. Otherwise the 56 bytes
  // are header 8, type 4, box 32, two counts 8 and one part start 4. An open triangle is written
  // with 4 points: 56 + 64 = 120 bytes.
  return type == QO_SHAPE_POINT ? 28 : 56 + 16 * WrittenCount(s, type);
}

// Outer rings go clockwise (seen with north up and east to the right): a ring that turns
// the other way is written from its end.
bool Reversed(const QoTUtShape* s, int32_t type) {
  if (type != QO_SHAPE_POLYGON) return false;
  double twiceArea = 0;
  for (int32_t k = 0; k < s->count; ++k) {
    const QoTUtShapePoint* p = PointAt(s, k);
    const QoTUtShapePoint* q = PointAt(s, (k + 1) % s->count);
    // Shoelace sum with longitude as x: (0,0), (1,0), (1,1) gives 0 + 1 + 0, positive, so
    // counter-clockwise. In a ring that is already closed the wrapped pair adds nothing.
    twiceArea += p->lon * q->lat - q->lon * p->lat;
  }
  return twiceArea > 0;
}

}  // namespace

int QoUtShapefileSaveSet(const std::string paths[3], const std::string_view bytes[3], int* stage) {
  if (stage) *stage = 0;
  px::AtomicFile files[3];
  for (int i = 0; i < 3; ++i)
    if (int e = files[i].open(px::resolveForWrite(paths[i]))) return e;
  // Set before the first write, so the caller can tell a file that could not be created from one
  // that could not be filled or renamed.
  if (stage) *stage = 1;
  for (int i = 0; i < 3; ++i)
    if (int e = files[i].write(bytes[i])) return e;
  // a name taken by a folder would stop the renames half-way
  for (int i = 0; i < 3; ++i) {
    struct stat st;
    if (px::statPath(paths[i], st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  }
  // all three are complete before the first replaces an older file
  for (int i = 0; i < 3; ++i)
    if (int e = files[i].commit()) return e;
  return 0;
}

// The caller provides room for one offset per shape. An unsupported type leaves the array
// untouched and err at 0.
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
  // Records start after the 100-byte header. Two open triangles give offsets 50 and 110 and a
  // length of 170 words.
  int64_t pos = 100;
  for (int32_t i = 0; i < shapes->count; ++i) {
    offsets[i] = static_cast<int32_t>(pos / 2);
    pos += RecordBytes(ShapeAt(shapes, i), shapeType);
  }
  return static_cast<int32_t>(pos / 2);
}

int32_t QoUtShapefileWrite(QoTList* shapes, const char* fileName, QoTUtShapefileCall* call) {
  // Tested before the file name and call, so an empty list answers QO_SHP_EMPTY even when those
  // are null.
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
  // The stem for .shx and .dbf ends at the first ".shp"; "out" becomes "out.shp" with stem "out".
  size_t shp = name.find(".shp");
  if (shp != std::string::npos)
    base = name.substr(0, shp);
  else
    name += ".shp";

  QoErr err;
  auto* offsets = static_cast<int32_t*>(QoMMemAllocNoZero(n, sizeof(int32_t), err));
  auto* lengths = static_cast<int32_t*>(QoMMemAllocNoZero(n, sizeof(int32_t), err));
  if (!offsets || !lengths) {
    QoMMemFree(offsets, err);
    QoMMemFree(lengths, err);
    return QO_SHP_WRITE_FAIL;
  }
  const int32_t mainWords = QoUtShapefileRecordOffsets(shapes, type, offsets, err);
  // An inverted box, so the first shape's limits replace it.
  double box[4] = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (int32_t i = 0; i < n; ++i) {
    const QoTUtShape* s = ShapeAt(shapes, i);
    // The length leaves out the 8-byte record header and counts words: 10 for a point, (120 - 8) /
    // 2 = 56 for an open triangle.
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
    // Record number and length go big-endian, the content after them little-endian.
    main.Int(i + 1, kBig);
    main.Int(lengths[i], kBig);
    main.Int(type, kLittle);
    if (type == QO_SHAPE_POINT) {
      // A point shape without a point is written at 0, 0. Its values are already in file units, so
      // they are not converted.
      const QoTUtShapePoint* p = PointAt(s, 0);
      main.Double(p ? p->lon : 0.0);
      main.Double(p ? p->lat : 0.0);
      continue;
    }
    // Box values go out as the shape holds them, without the conversion the points get below.
    for (double v : {s->xmin, s->ymin, s->xmax, s->ymax}) main.Double(v);
    const int32_t written = WrittenCount(s, type);
    const bool reversed = Reversed(s, type);
    main.Int(1, kLittle);
    main.Int(written, kLittle);
    main.Int(0, kLittle);
    // the ring's distinct points, the closing one not counted
    const int32_t ring = written - 1;
    for (int32_t k = 0; k < written; ++k) {
      int32_t at = k;
      // Taking k modulo ring brings the last step back to the first point, which closes the ring.
      // With 3 distinct points reversed, the order is 0, 2, 1, 0. A single point has ring 0 and
      // must skip the modulo.
      if (type == QO_SHAPE_POLYGON && ring > 0) at = reversed ? (ring - k % ring) % ring : k % ring;
      const QoTUtShapePoint* p = PointAt(s, at);
      main.Double(p->lon * kDeg);
      main.Double(p->lat * kDeg);
    }
  }

  Bytes index(100 + 8 * static_cast<size_t>(n));
  Header(index, 50 + 4 * n, type, box);
  for (int32_t i = 0; i < n; ++i) {
    index.Int(offsets[i], kBig);
    index.Int(lengths[i], kBig);
  }
  QoMMemFree(offsets, err);
  QoMMemFree(lengths, err);

  // Header 32, one field descriptor 32, terminator 1, then 17 bytes a record (deletion flag and
  // 16-byte name) and the end mark. The 65 and 17 put below are the same header and record
  // lengths.
  Bytes table(32 + 32 + 1 + 17 * static_cast<size_t>(n) + 1);
  TableStamp(table);
  table.Int(n, kLittle);
  table.Short(65);
  table.Short(17);
  table.Zeros(20);
  CharField(table, "Name", 16);
  table.Byte(13);
  for (int32_t i = 0; i < n; ++i) {
    table.Byte(' ');
    table.Chars(ShapeAt(shapes, i)->name, 16);
  }
  table.Byte(26);
  // A size that disagrees with the bytes put is caught here, before any file is touched.
  if (!main.Full() || !index.Full() || !table.Full()) return QO_SHP_WRITE_FAIL;

  const std::string paths[3] = {name, base + ".shx", base + ".dbf"};
  const std::string_view bytes[3] = {main.View(), index.View(), table.View()};
  int stage = 0;
  // Running out of space or quota, or an I/O error, counts as a write failure even while the files
  // are being created.
  if (int e = QoUtShapefileSaveSet(paths, bytes, &stage))
    return stage == 0 && e != ENOSPC && e != EIO && e != EDQUOT ? QO_SHP_NO_FILE
                                                                : QO_SHP_WRITE_FAIL;
  if (call->status) *call->status = 0;
  return QO_SHP_OK;
}

int QoUtShapefileWritePrj(const std::string& shpPath, const std::string& bodyName) {
  if (strcasecmp(bodyName.c_str(), "Earth") != 0) return -1;
  std::string stem = shpPath;
  // Only an ending of ".shp", in any case, is removed; any other name keeps its whole text before
  // ".prj".
  if (stem.size() >= 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".shp") == 0)
    stem.resize(stem.size() - 4);
  static const char kWgs84[] =
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]]"
      ","
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  return px::saveFileAtomically(px::resolveForWrite(stem + ".prj"), kWgs84);
}
