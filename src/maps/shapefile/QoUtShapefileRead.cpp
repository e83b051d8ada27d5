// Shapefile reader.
#include "maps/shapefile/QoUtShapefileRead.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/QoUtPack.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Reads a shapefile set into a store, checking lengths and offsets before the bytes behind them
// are used. QoUtShapeReadSet loads the three files and passes their bytes to QoUtShapeParseSet,
// which checks the index first, then the table's layout, then reads each record's values and its
// shape through ReadShape. Results collect in a local store that replaces the caller's only at the
// end, so a failure leaves the old one intact. Failures answer false and put two message lines in
// place of the earlier ones.
constexpr int32_t kBig = 1, kLittle = 0;

// Reads a whole file; false when it cannot be opened or read.
bool Slurp(const std::string& path, std::string& out) {
  out.clear();
  FILE* f = std::fopen(px::resolve(path).c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void CannotOpen(const std::string& what, std::vector<std::string>& lines) {
  lines = {"Error:  Cannot open " + what, "Make sure file exists."};
}

// The bytes of one file with bounds-checked readers; every read past the end fails.
class Image {
 public:
  // Keeps a pointer into the string, not a copy, so the string must outlive the image and stay
  // unchanged.
  explicit Image(const std::string& b)
      : b_(reinterpret_cast<const unsigned char*>(b.data())), n_(b.size()) {}
  size_t Size() const { return n_; }
  // Compares len with what is left instead of adding at and len, which could wrap around. A
  // negative position or length arrives as a huge unsigned number and fails.
  bool Has(uint64_t at, uint64_t len) const { return at <= n_ && len <= n_ - at; }
  int32_t Int(uint64_t at, int32_t order) const {
    // The 0 looks like a stored 0, so callers test the size or Has first where the difference
    // matters.
    if (!Has(at, 4)) return 0;
    const unsigned char* p = b_ + at;
    // Assembled unsigned, because shifting a byte into the sign bit is not well defined for a
    // signed int. The bytes 00 00 27 0A read big-endian give 9994.
    const uint32_t u =
        order == kBig ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                      : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    return static_cast<int32_t>(u);
  }
  uint16_t UShort(uint64_t at) const {
    return Has(at, 2) ? static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8)) : 0;
  }
  double Double(uint64_t at) const {
    double v = 0;
    if (Has(at, 8)) std::memcpy(&v, b_ + at, 8);  // little-endian like the host
    return v;
  }
  unsigned char Byte(uint64_t at) const { return at < n_ ? b_[at] : 0; }
  // Does no bounds check: the caller must have made sure that the range lies inside the file.
  const char* Chars(uint64_t at) const { return reinterpret_cast<const char*>(b_ + at); }

 private:
  const unsigned char* b_;
  size_t n_;
};

// Always answers false, so a check can report and leave in one return statement.
bool Damaged(const std::string& file, const std::string& why, std::vector<std::string>& lines) {
  lines = {"Error:  Cannot read " + file + ": " + why + ".", "The shapefile was not imported."};
  return false;
}

std::string Num(int64_t v) { return std::to_string(v); }

// An attribute value as the import shows it: '/' made '_', nothing but blanks "Blank".
std::string Value(const char* p, size_t len) {
  std::string v(p, len);
  // The value ends at the first NUL. Trailing blanks are kept when there is other text; an empty
  // or all-blank value becomes "Blank".
  if (size_t nul = v.find('\0'); nul != std::string::npos) v.resize(nul);
  for (char& c : v)
    if (c == '/') c = '_';
  size_t last = v.find_last_not_of(" \t\r\n\v\f");
  return last == std::string::npos ? std::string("Blank") : v;
}

// Fills the shape part of r. The caller has already checked that the 8-byte record header at
// offset is inside the file; index only serves the messages, which count from 1.
bool ReadShape(const Image& shp, const std::string& file, int64_t offset, int32_t index,
               QoTShapeRecord& r, std::vector<std::string>& lines) {
  const std::string rec = "record " + Num(index + 1);
  // The length is stored in 16-bit words, so 56 means 112 bytes.
  const int64_t content = static_cast<int64_t>(shp.Int(offset + 4, kBig)) * 2;
  // Less than 4 bytes cannot hold the shape type. This test also stops a negative length before it
  // reaches Has.
  if (content < 4 || !shp.Has(offset + 8, content))
    return Damaged(file,
                   rec + " at byte " + Num(offset) + " has a content of " + Num(content) +
                       " bytes, past the end of the file (" + Num(shp.Size()) + " bytes)",
                   lines);
  const int64_t at = offset + 8;  // the shape type
  r.shapeType = shp.Int(at, kLittle);
  auto tooShort = [&](int64_t need) {
    return Damaged(
        file,
        rec + " needs " + Num(need) + " bytes for its points, its content holds " + Num(content),
        lines);
  };
  switch (r.shapeType) {
    case 1:
      if (content < 20) return tooShort(20);
      r.pointCount = 1;
      // X lies at byte 4 and Y at byte 12, while the store keeps latitude, the Y value, first.
      r.points = {shp.Double(at + 12), shp.Double(at + 4)};
      return true;
    case 5: {
      // Type 4, box 32 and the two counts 8 make 44 bytes, the least a polygon needs before its
      // arrays.
      if (content < 44) return tooShort(44);
      const int32_t parts = shp.Int(at + 36, kLittle), points = shp.Int(at + 40, kLittle);
      // Must come before the arrays are sized, since a negative count would turn into an enormous
      // size.
      if (parts < 0 || points < 0)
        return Damaged(file, rec + " has " + Num(parts) + " parts and " + Num(points) + " points",
                       lines);
      // Computed in 64 bits so that large counts cannot overflow. One part of 4 points needs 44 +
      // 4 + 64 = 112 bytes. As the need must fit the content, the arrays below stay in proportion
      // to the file.
      const int64_t need = 44 + 4 * static_cast<int64_t>(parts) + 16 * static_cast<int64_t>(points);
      if (need > content) return tooShort(need);
      r.partCount = parts;
      r.partStarts.resize(parts);
      r.partSizes.resize(parts);
      for (int32_t k = 0; k < parts; ++k) {
        const int32_t s = shp.Int(at + 44 + 4 * static_cast<int64_t>(k), kLittle);
        // Starts may repeat, which gives an empty part, but may not go back or pass the point
        // count; otherwise a size below would be negative.
        if (s < 0 || s > points || (k > 0 && s < r.partStarts[k - 1]))
          return Damaged(file,
                         rec + ": part " + Num(k + 1) + " starts at point " + Num(s) +
                             (k > 0 ? ", after a part starting at " + Num(r.partStarts[k - 1])
                                    : std::string()) +
                             " of " + Num(points),
                         lines);
        r.partStarts[k] = s;
      }
      // A part runs to the start of the next, the last one to the end of the points: starts 0 and
      // 4 of 9 points give sizes 4 and 5.
      for (int32_t k = 0; k < parts; ++k)
        r.partSizes[k] = (k + 1 < parts ? r.partStarts[k + 1] : points) - r.partStarts[k];
      r.pointCount = points;
      r.points.resize(2 * static_cast<size_t>(points));
      const int64_t p0 = at + 44 + 4 * static_cast<int64_t>(parts);
      for (int32_t k = 0; k < points; ++k) {
        // The file has X first, the store latitude first, so each pair is swapped.
        r.points[2 * k + 1] = shp.Double(p0 + 16 * static_cast<int64_t>(k));
        r.points[2 * k] = shp.Double(p0 + 16 * static_cast<int64_t>(k) + 8);
      }
      return true;
    }
    // Multipoint: there are no parts, so the point count follows the box at byte 36 and the points
    // begin at byte 40.
    case 8: {
      if (content < 40) return tooShort(40);
      const int32_t points = shp.Int(at + 36, kLittle);
      if (points < 0) return Damaged(file, rec + " has " + Num(points) + " points", lines);
      const int64_t need = 40 + 16 * static_cast<int64_t>(points);
      if (need > content) return tooShort(need);
      r.pointCount = points;
      r.points.resize(2 * static_cast<size_t>(points));
      for (int32_t k = 0; k < points; ++k) {
        r.points[2 * k + 1] = shp.Double(at + 40 + 16 * static_cast<int64_t>(k));
        r.points[2 * k] = shp.Double(at + 48 + 16 * static_cast<int64_t>(k));
      }
      return true;
    }
    default:
      return true;  // kept without points
  }
}

}  // namespace

// Drops whatever follows the last dot and builds the three names from the rest: "a.b.shp" gives
// "a.b". An empty directory leaves the names relative.
QoTShapePaths QoUtShapePaths(const std::string& dir, const std::string& fileName) {
  QoTShapePaths p;
  p.base = fileName;
  if (size_t dot = fileName.find_last_of('.'); dot != std::string::npos) p.base.resize(dot);
  const std::string stem = dir.empty() ? p.base : dir + "/" + p.base;
  p.shp = stem + ".shp";
  p.shx = stem + ".shx";
  p.dbf = stem + ".dbf";
  return p;
}

// Reads just the start of the main file, so the type can be learned without loading the set. The
// type stays 0 when the answer is false.
bool QoUtShapeFileType(const std::string& shpPath, const std::string& base, int32_t& type,
                       std::vector<std::string>& lines) {
  type = 0;
  lines.clear();
  FILE* f = std::fopen(px::resolve(shpPath).c_str(), "rb");
  if (!f) {
    CannotOpen(base + ".shp", lines);
    return false;
  }
  unsigned char head[36];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n < sizeof head) return Damaged(shpPath, "it is shorter than a header", lines);
  // The type is the little-endian integer at byte 32, the last one in the 36 bytes read.
  uint32_t off = 32;
  QoUtPackGetInt(head, sizeof head, &type, kLittle, &off);
  return true;
}

// Works on bytes alone and opens no file; the paths in names appear only in messages.
bool QoUtShapeParseSet(const std::string& shpBytes, const std::string& shxBytes,
                       const std::string& dbfBytes, const QoTShapePaths& names,
                       QoTShapeStore& store, std::vector<std::string>& lines) {
  lines.clear();
  const Image shx(shxBytes), dbf(dbfBytes), shp(shpBytes);

  // index: the record count and the offsets
  if (shx.Size() < 100) return Damaged(names.shx, "it is shorter than its 100-byte header", lines);
  const int64_t words = shx.Int(24, kBig);
  // The header takes 50 words and each entry 4, so a length of 58 words means 2 records.
  const int64_t count = (words - 50) / 4;
  const int64_t held = (static_cast<int64_t>(shx.Size()) - 100) / 8;
  // The words are tested themselves because 49 would divide to a count of 0 and pass. Bytes beyond
  // the stated length are ignored.
  if (words < 50 || count > held)
    return Damaged(names.shx,
                   "its header gives " + Num(words) + " words, room for " +
                       Num(count < 0 ? 0 : count) + " records; the file holds " + Num(held),
                   lines);
  if (shp.Size() < 100) return Damaged(names.shp, "it is shorter than its 100-byte header", lines);
  std::vector<int64_t> offsets(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    offsets[i] = static_cast<int64_t>(shx.Int(100 + 8 * i, kBig)) * 2;
    // A record may not start inside the header, and its own 8-byte header must be in the file;
    // ReadShape relies on that.
    if (offsets[i] < 100 || !shp.Has(offsets[i], 8))
      return Damaged(names.shx,
                     "record " + Num(i + 1) + " starts at byte " + Num(offsets[i]) +
                         ", outside the records of " + names.shp + " (" + Num(shp.Size()) +
                         " bytes)",
                     lines);
  }

  // table: the fields and their lengths
  if (dbf.Size() < 32) return Damaged(names.dbf, "it is shorter than its 32-byte header", lines);
  const int64_t headerLen = dbf.UShort(8), recordLen = dbf.UShort(10);
  // The smallest header is 32 bytes and the terminator. Keeping it within the file makes the
  // descriptor reads below fall inside the bytes.
  if (headerLen < 33 || headerLen > static_cast<int64_t>(dbf.Size()))
    return Damaged(names.dbf,
                   "its header length " + Num(headerLen) + " is outside the file (" +
                       Num(dbf.Size()) + " bytes)",
                   lines);
  QoTShapeStore next;
  std::vector<int64_t> lengths;
  int64_t at = 32;
  while (at < headerLen && dbf.Byte(at) != 0x0D) {
    // A descriptor must lie wholly within the header before its name and length are read.
    if (at + 32 > headerLen)
      return Damaged(names.dbf,
                     "its header length " + Num(headerLen) + " ends inside field descriptor " +
                         Num(lengths.size() + 1),
                     lines);
    const char* name = dbf.Chars(at);
    // The name field is 11 bytes and may lack a NUL, so the search stops there.
    std::string field(name, strnlen(name, 11));
    field.erase(field.find_last_not_of(' ') + 1);  // some writers pad with blanks
    next.fieldNames.push_back(std::move(field));
    lengths.push_back(dbf.Byte(at + 16));
    at += 32;
  }
  // the header ends right after the field list (some writers keep 263 bytes more there)
  if (at >= headerLen || (headerLen != at + 1 && headerLen != at + 1 + 263))
    return Damaged(names.dbf,
                   "its header length " + Num(headerLen) + " disagrees with its " +
                       Num(lengths.size()) + " fields",
                   lines);
  // The 1 is the deletion flag. Records may be longer than their fields need; the surplus is
  // skipped.
  int64_t fieldBytes = 1;
  for (int64_t l : lengths) fieldBytes += l;
  if (fieldBytes > recordLen)
    return Damaged(names.dbf,
                   "its fields need " + Num(fieldBytes) + " bytes a record, its records hold " +
                       Num(recordLen),
                   lines);
  // The number of records comes from the index, not from the table's own count, because entry i of
  // the index belongs to row i of the table. After this check every row can be read without
  // leaving the file.
  if (headerLen + count * recordLen > static_cast<int64_t>(dbf.Size())) {
    const int64_t whole =
        recordLen ? (static_cast<int64_t>(dbf.Size()) - headerLen) / recordLen : 0;
    return Damaged(names.dbf,
                   "it ends inside record " + Num(whole + 1) + " of the " + Num(count) +
                       " records of " + names.shx,
                   lines);
  }
  next.fieldCount = static_cast<int32_t>(lengths.size());
  // The first field whose name contains "NAME" in any case, such as "Site_Name", is used; without
  // one it stays the first field.
  next.nameField = 0;
  for (int32_t f = 0; f < next.fieldCount; ++f) {
    std::string up = next.fieldNames[f];
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up.find("NAME") != std::string::npos) {
      next.nameField = f;
      break;
    }
  }

  // records: deleted ones are passed over, the others read with their shapes
  next.records.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    int64_t p = headerLen + i * recordLen;
    // The shape of a deleted row is not read either, so damage in it does not stop the import.
    if (dbf.Byte(p) == '*') continue;
    QoTShapeRecord r;
    // The position in the file, which differs from the place in the store after a deleted row:
    // with the second of three deleted, the kept ones have 0 and 2.
    r.fileRecord = static_cast<int32_t>(i);
    r.values.reserve(lengths.size());
    ++p;
    for (int64_t l : lengths) {
      r.values.push_back(Value(dbf.Chars(p), static_cast<size_t>(l)));
      p += l;
    }
    // One damaged shape rejects the whole set.
    if (!ReadShape(shp, names.shp, offsets[i], static_cast<int32_t>(i), r, lines)) return false;
    // Added only for kept records, so entry i here belongs to entry i of records.
    next.recordOffsets.push_back(static_cast<int32_t>(offsets[i]));
    next.records.push_back(std::move(r));
  }
  next.recordCount = static_cast<int32_t>(next.records.size());
  // The store is replaced as a whole, so this value must be carried over from the old one.
  next.invalid = store.invalid;
  store = std::move(next);
  return true;
}

// The index is tried first, then the table, then the main file; the first that cannot be read is
// the one reported.
bool QoUtShapeReadSet(const std::string& shp, const std::string& shx, const std::string& dbf,
                      QoTShapeStore& store, std::vector<std::string>& lines) {
  lines.clear();
  std::string shxBytes, dbfBytes, shpBytes;
  if (!Slurp(shx, shxBytes)) {
    CannotOpen(shx, lines);
    return false;
  }
  if (!Slurp(dbf, dbfBytes)) {
    CannotOpen(dbf, lines);
    return false;
  }
  if (!Slurp(shp, shpBytes)) {
    CannotOpen(shp, lines);
    return false;
  }
  // The base name stays empty, as the parser uses only the three paths.
  QoTShapePaths names{std::string(), shp, shx, dbf};
  return QoUtShapeParseSet(shpBytes, shxBytes, dbfBytes, names, store, lines);
}
