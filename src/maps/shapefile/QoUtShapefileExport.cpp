// The one-polygon shapefile set of a sensor's or an area target's outline.
#include "maps/shapefile/QoUtShapefileExport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/QoMMem.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "maps/shapefile/QoUtShapefileBytes.h"
#include "platform/PxPath.h"

using namespace qoshp;
namespace px = pyx::platform;

namespace {

// The one-byte field length of dBASE, and a byte kept free below it.
constexpr size_t kMaxField = 254;

// Turns an outline into one polygon record and saves it with its index and attribute table. A
// record comes from QoShpExportNew, gets its owned texts through QoShpExportSetText and goes back
// through QoShpExportFree. QoShpExportWrite closes and orients the parts, keeps the resulting
// points and box in the record, builds the three images from them and saves them with
// QoUtShapefileSaveSet. It cuts the record's path to the directory, so the path must be set again
// before another write.
void FreeArrays(QoTShpExport* rec, QoErr& err) {
  QoMMemFree(rec->partStarts, err);
  QoMMemFree(rec->points, err);
  rec->partStarts = nullptr;
  rec->points = nullptr;
}

const double* PointOf(const QoTList* part, int32_t k) {
  return static_cast<const double*>(part->entries[k]);
}

// May be null, which callers treat as a part without points.
const QoTList* PartOf(const QoTList* parts, int32_t i) {
  return static_cast<const QoTList*>(parts->entries[i]);
}

// Stores the code in err and returns it, so a failing step can leave in one statement.
int32_t Fail(int32_t code, QoErr& err) {
  err = static_cast<QoErr>(code);
  return code;
}

}  // namespace

QoTShpExport* QoShpExportNew(QoErr& err) {
  err = 0;
  auto* rec = QoMMemNew<QoTShpExport>(err);
  if (!rec) return nullptr;
  // Outside the kinds 0 to 2, so a new record has no kind chosen yet.
  rec->kind = -1;
  rec->fileCode = 9994;
  rec->version = 1000;
  rec->shapeType = QO_SHAPE_POLYGON;
  rec->xmin = rec->ymin = HUGE_VAL;
  rec->xmax = rec->ymax = -HUGE_VAL;
  return rec;
}

void QoShpExportFree(QoTShpExport* rec, QoErr& err) {
  err = 0;
  if (!rec) return;
  FreeArrays(rec, err);
  QoMMemFree(rec->path, err);
  QoMMemFree(rec->type, err);
  QoMMemFree(rec->time, err);
  QoMMemFree(rec, err);
}

// Passing a null value clears the field. The copy is made before the old text is freed, so value
// may point into the old text, and a failed allocation leaves the field as it was.
void QoShpExportSetText(char** field, const char* value, QoErr& err) {
  err = 0;
  if (!field) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  char* copy = nullptr;
  if (value) {
    const size_t n = std::strlen(value);
    copy = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
    if (!copy) return;
    std::memcpy(copy, value, n + 1);
  }
  // A separate error variable, so the result of freeing the old text does not reach the caller.
  QoErr e = 0;
  QoMMemFree(*field, e);
  *field = copy;
}

std::string QoShpExportReason(int32_t code) {
  switch (code) {
    case QO_SHPX_NO_LIST:
      return "No Pyx Data Available for Shapefile!";
    case QO_SHPX_NO_FILE:
      return "Bad Shape File Path - Check Permissions!";
    case QO_SHPX_NULL:
      return "Null Input for Shapefile name!";
    case QO_SHPX_NO_POINT:
      return "Sensor must be projected!";
    // Codes without a text of their own end here, such as the 13 returned when memory runs out.
    default: {
      char line[96];
      std::snprintf(line, sizeof line, "Shapefile export failed with error %d!", code);
      return line;
    }
  }
}

int32_t QoShpExportWrite(QoTShpExport* rec, QoTList* parts, std::string* warning, QoErr& err) {
  err = 0;
  if (warning) warning->clear();
  if (!rec || !rec->path) return Fail(QO_SHPX_NULL, err);
  if (!parts || parts->count < 1) return Fail(QO_SHPX_NO_LIST, err);

  // directory (kept in the record) and the base name without its extension
  std::string path = rec->path;
  // Both slash kinds count as separators.
  size_t sep = path.find_last_of("/\\");
  std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep);
  std::string base = sep == std::string::npos ? path : path.substr(sep + 1);
  // Only the last extension goes, so "a.b.shp" gives "a.b", and a name that starts with its only
  // dot stays whole. Looking in the base alone leaves dots in directory names untouched.
  if (size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  // With "/out/area.shp" the record keeps "/out" while the local stem is "/out/area". This happens
  // before the outline is examined, so a later failure also leaves the path cut.
  rec->path[sep == std::string::npos ? 0 : sep] = '\0';
  const std::string stem = (dir.empty() ? std::string() : dir + "/") + base;

  // each part closed: its first point once more at the end when it does not end there
  const int32_t nParts = parts->count;
  std::vector<int32_t> sizes(nParts, 0);
  std::vector<bool> closes(nParts, false);
  int64_t total = 0;
  for (int32_t i = 0; i < nParts; ++i) {
    const QoTList* part = PartOf(parts, i);
    const int32_t n = part ? part->count : 0;
    if (n > 0) {
      const double* a = PointOf(part, 0);
      const double* b = PointOf(part, n - 1);
      // Latitude and longitude are compared exactly. A part of one point equals itself and is not
      // closed.
      closes[i] = a[0] != b[0] || a[1] != b[1];
    }
    sizes[i] = n + (closes[i] ? 1 : 0);
    total += sizes[i];
  }
  if (total == 0) return Fail(QO_SHPX_NO_POINT, err);
  // a record's length must fit the format's 32-bit count of 16-bit words
  if (total > (1 << 26) || nParts > (1 << 26)) return Fail(QO_SHPX_NO_FILE, err);

  // Releases the arrays of an earlier write, so one record can be exported repeatedly.
  FreeArrays(rec, err);
  rec->partCount = nParts;
  rec->pointCount = static_cast<int32_t>(total);
  rec->partStarts = static_cast<int32_t*>(QoMMemAlloc(nParts, sizeof(int32_t), err));
  rec->points =
      static_cast<double*>(QoMMemAlloc(static_cast<size_t>(total) * 2, sizeof(double), err));
  if (!rec->partStarts || !rec->points) {
    // Also sets both pointers to null, so freeing the record later does not release them twice.
    FreeArrays(rec, err);
    return Fail(13, err);
  }
  // The box is emptied again, or the limits of an earlier outline would widen this one.
  rec->xmin = rec->ymin = HUGE_VAL;
  rec->xmax = rec->ymax = -HUGE_VAL;
  int32_t at = 0;
  for (int32_t i = 0; i < nParts; ++i) {
    // Starts count points, not bytes. Sizes 4, 0 and 5 give 0, 4 and 4: an empty part shares its
    // start with the next one.
    rec->partStarts[i] = at;
    const QoTList* part = PartOf(parts, i);
    const int32_t n = part ? part->count : 0;
    if (n == 0) continue;
    // clockwise with north up and east right: a ring of positive area is taken backwards
    double twiceArea = 0;
    for (int32_t k = 0; k < n; ++k) {
      const double* p = PointOf(part, k);
      const double* q = PointOf(part, (k + 1) % n);
      twiceArea += p[1] * q[0] - q[1] * p[0];
    }
    const bool backwards = twiceArea > 0;
    // An open triangle (n 3) and a closed one (n 4) both have ring 3 and 4 points to write; taken
    // backwards both come out as 0, 2, 1, 0.
    const int32_t ring = closes[i] ? n : n - 1;  // distinct points
    for (int32_t k = 0; k < sizes[i]; ++k) {
      // A part of one point that needs no closing has ring 0, and the modulo would divide by zero.
      int32_t j = ring > 0 ? k % ring : k;
      if (backwards && ring > 0) j = (ring - j) % ring;
      const double* p = PointOf(part, j);
      const double lon = p[1], lat = p[0];
      // Input points hold latitude first; the file wants X, the longitude, first.
      rec->points[2 * at] = lon;
      rec->points[2 * at + 1] = lat;
      ++at;
      if (lon < rec->xmin) rec->xmin = lon;
      if (lon > rec->xmax) rec->xmax = lon;
      if (lat < rec->ymin) rec->ymin = lat;
      if (lat > rec->ymax) rec->ymax = lat;
    }
  }

  // In 16-bit words: 22 for type, box and two counts, 2 for each part start, 8 for each point. One
  // part of 4 points gives 22 + 2 + 32 = 56, and a file length of 50 + 4 + 56 = 110.
  const int32_t content = 22 + 2 * nParts + 8 * rec->pointCount;
  rec->fileLength = 50 + 4 + content;
  const double box[4] = {rec->xmin, rec->ymin, rec->xmax, rec->ymax};

  Bytes main(static_cast<size_t>(rec->fileLength) * 2);
  Header(main, rec->fileLength, rec->shapeType, box, rec->fileCode, rec->version);
  main.Int(1, kBig);
  main.Int(content, kBig);
  main.Int(rec->shapeType, kLittle);
  for (double v : box) main.Double(v);
  main.Int(nParts, kLittle);
  main.Int(rec->pointCount, kLittle);
  for (int32_t i = 0; i < nParts; ++i) main.Int(rec->partStarts[i], kLittle);
  for (int32_t k = 0; k < 2 * rec->pointCount; ++k) main.Double(rec->points[k]);

  // The header and one 8-byte entry, 54 words. The entry points at word 50, right after the main
  // file's header.
  Bytes index(108);
  Header(index, 54, rec->shapeType, box, rec->fileCode, rec->version);
  index.Int(50, kBig);
  index.Int(content, kBig);

  // the five values, each field as long as its value (at least one byte, at most 254)
  char duration[64];
  std::snprintf(duration, sizeof duration, "%.12f", rec->duration);
  struct Field {
    const char* name;
    std::string_view value;
  };
  // The values are views into the record's texts and the duration buffer, so these must stay
  // unchanged until the table is filled.
  const Field fields[5] = {{"Name", rec->name ? rec->name : ""},
                           {"Parent", rec->parent ? rec->parent : ""},
                           {"Type", rec->type ? rec->type : ""},
                           {"Time", rec->time ? rec->time : ""},
                           {"Duration", duration}};
  size_t lengths[5];
  // Starts at 1 for the deletion flag before the fields.
  size_t recordLength = 1;
  for (int i = 0; i < 5; ++i) {
    // "Area1" gets 5 bytes and an empty value gets 1, filled with a blank below. Five fields of
    // 254 and the flag make 1271, which still fits the 16-bit record length.
    lengths[i] = std::max<size_t>(1, std::min(kMaxField, fields[i].value.size()));
    if (fields[i].value.size() > kMaxField && warning) {
      *warning += (warning->empty() ? "" : " ") + std::string("The ") + fields[i].name +
                  " value was cut to " + std::to_string(kMaxField) + " characters.";
    }
    recordLength += lengths[i];
  }
  // 193 is the 32-byte header, five descriptors of 32 and the terminator; the last byte is the end
  // mark.
  Bytes table(193 + recordLength + 1);
  TableStamp(table);
  table.Int(1, kLittle);
  table.Short(193);
  table.Short(static_cast<int16_t>(recordLength));
  table.Zeros(20);
  for (int i = 0; i < 5; ++i) CharField(table, fields[i].name, static_cast<int32_t>(lengths[i]));
  table.Byte(13);
  table.Byte(' ');
  for (int i = 0; i < 5; ++i) {
    const size_t n = std::min(lengths[i], fields[i].value.size());
    table.Chars(fields[i].value.data(), n);
    for (size_t k = n; k < lengths[i]; ++k) table.Byte(' ');
  }
  table.Byte(26);
  if (!main.Full() || !index.Full() || !table.Full()) return Fail(QO_SHPX_NO_FILE, err);

  const std::string paths[3] = {stem + ".shp", stem + ".shx", stem + ".dbf"};
  const std::string_view bytes[3] = {main.View(), index.View(), table.View()};
  int stage = 0;
  // The stage is not looked at: failing to create, write or rename gives the same code.
  if (QoUtShapefileSaveSet(paths, bytes, &stage)) return Fail(QO_SHPX_NO_FILE, err);
  return 1;
}
