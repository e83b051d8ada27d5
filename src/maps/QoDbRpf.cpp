// Raster Product Format frames: header, location, components and the frame decoders.
#include "maps/QoDbRpf.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtPack.h"

namespace {

// A running reader over a component's bytes; the first overrun makes it bad and every
// later read answers 0.
struct Cur {
  // The bytes belong to the caller and must outlive the reader; off counts from their start, and
  // swap is handed on to the pack calls, which move off forward.
  const uint8_t* b;
  uint32_t n;
  int32_t swap;
  uint32_t off = 0;
  bool bad = false;
  // A nonzero answer of the pack call means the value does not fit in what is left; the short
  // circuit keeps later reads from being tried at all.
  uint16_t U16() {
    uint16_t v = 0;
    if (bad || QoUtPackGetUShort(b, n, &v, swap, &off)) bad = true;
    return bad ? 0 : v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    if (bad || QoUtPackGetUInt(b, n, &v, swap, &off)) bad = true;
    return bad ? 0 : v;
  }
  // The cast keeps the low eight bits, so the answer is 0 to 255 whether or not the one-byte
  // integer was read with a sign.
  uint8_t U8() {
    int32_t v = 0;
    if (bad || QoUtPackGetIntN(b, n, 1, &v, swap, &off)) bad = true;
    return bad ? 0 : uint8_t(v);
  }
  double D() {
    double v = 0;
    if (bad || QoUtPackGetDouble(b, n, &v, swap, &off)) bad = true;
    return bad ? 0.0 : v;
  }
  // After an overrun dst becomes an empty string, so that a field that could not be read does not
  // show leftovers.
  void Chars(char* dst, int32_t k) {
    if (bad || QoUtPackGetChars(b, n, dst, k, &off)) {
      bad = true;
      dst[0] = 0;
    }
  }
  // Tests that the bytes are there without taking them. Callers multiply a count from the file by
  // its record size in 64 bits and ask here before they resize, so a false count cannot demand
  // memory the component does not back.
  bool Need(uint64_t bytes) {
    if (bad || bytes > uint64_t(n - off)) bad = true;
    return !bad;
  }
  // Leaves v as it was when the component is too short; the caller learns of it through bad.
  void Bytes(std::vector<uint8_t>& v, uint64_t k) {
    if (!Need(k)) return;
    v.assign(b + off, b + off + k);
    off += uint32_t(k);
  }
};

const char* Label(int32_t id) {
  static const char* const k[] = {"Header Component",
                                  "Location Coponent",
                                  "Coverage Section Subheader",
                                  "Compression Section Subheader",
                                  "Compression Lookup Subsection",
                                  "Compression Parameters Subsection",
                                  "Color Section Subheader",
                                  "Colormap Subsection",
                                  "Image Description Subheader",
                                  "Image Display Parameters Subheader",
                                  "Mask Subsection",
                                  "Color Converter Subsection",
                                  "Spatial Data Subsection",
                                  "Attribute Section Subheader",
                                  "Attribute Subsection",
                                  "Explicit Areal Coverage Table",
                                  "Related Images Section Subheader",
                                  "Related Images Subsection",
                                  "Replacement Section Subheader",
                                  "Replacement Table",
                                  "Boundary Rectangle Section Subheader",
                                  "Boundary Rectangle Table",
                                  "Frame File Index Section Subheader",
                                  "Frame File Index Subsection",
                                  "Color Table Index Section Subheader",
                                  "Color Table Index Records"};
  // The table starts at identifier 128, so 130 takes entry 2; 153 is the last of the 26.
  return id >= 128 && id <= 153 ? k[id - 128] : "unknown component";
}

// A subheader and its subsections share one bit, so a mask brings them in together. The answer 0,
// given also for 128 and 129, makes QoDbRpfReadComponents pass over the component.
int32_t SectionBit(int32_t id) {
  switch (id) {
    case 130:
      return QO_RPF_COVERAGE;
    case 131:
    case 132:
    case 133:
      return QO_RPF_COMPRESSION;
    case 134:
    case 135:
    case 139:
      return QO_RPF_COLOR;
    case 136:
    case 137:
    case 138:
    case 140:
      return QO_RPF_IMAGE;
    case 141:
    case 142:
    case 143:
      return QO_RPF_ATTRIBUTES;
    case 144:
    case 145:
      return QO_RPF_RELATED;
    case 146:
    case 147:
      return QO_RPF_REPLACE;
    case 148:
    case 149:
      return QO_RPF_BOUNDARY;
    case 150:
    case 151:
      return QO_RPF_FRAMEINDEX;
    case 152:
    case 153:
      return QO_RPF_COLORINDEX;
    default:
      return 0;
  }
}

void PostBad(const char* path, const char* why) {
  QoUtErrorPost(QO_RPF_BAD, __FILE__, __LINE__, path, why);
}

// Reads n bytes of decimal text; false when short or not digits.
bool Digits(FILE* f, int32_t n, int64_t& v) {
  char buf[16];
  // At most 15 digits fit both the buffer and int64_t. A field of blanks is accepted and gives 0.
  if (n <= 0 || n > 15 || std::fread(buf, 1, size_t(n), f) != size_t(n)) return false;
  v = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (buf[i] == ' ') continue;  // leading blanks of right-justified fields
    if (!std::isdigit(static_cast<unsigned char>(buf[i]))) return false;
    v = v * 10 + (buf[i] - '0');
  }
  return true;
}
// Seeking past the end of a file need not fail; a skip that goes too far shows up at the next
// read.
bool Skip(FILE* f, int64_t n) { return n >= 0 && std::fseek(f, long(n), SEEK_CUR) == 0; }
// out needs n + 1 bytes.
bool Text(FILE* f, int32_t n, char* out) {
  if (std::fread(out, 1, size_t(n), f) != size_t(n)) return false;
  out[n] = 0;
  return true;
}

// Turns one component's bytes into its part of s; false means the bytes do not hold what the
// counts say. A subheader makes a new structure, and a repeated one replaces the earlier together
// with what its subsections had filled. Subsections use the parent pointer without a test, so
// HaveParent must have been asked first.
bool ParseComponent(int32_t id, Cur& c, uint32_t location, QoTDbRpfSections& s) {
  switch (id) {
    case 130: {
      auto* v = new QoTDbRpfCoverage{};
      // Writes twelve doubles in a row starting at nwLat, so the members from there on must stay
      // doubles in the order of the file. Boundary rectangles below depend on the same
      // arrangement.
      double* d = &v->nwLat;
      for (int i = 0; i < 12; ++i) d[i] = c.D();
      delete s.coverage;
      // Stored even when the reader has gone bad, so that s owns it and QoDbRpfSectionsFree
      // releases it.
      s.coverage = v;
      return !c.bad;
    }
    case 131: {
      auto* v = new QoTDbRpfCompression{};
      v->algorithm = c.U16(), v->lookupCount = c.U16(), v->paramCount = c.U16();
      v->location = location;
      delete s.compression;
      s.compression = v;
      return !c.bad;
    }
    case 132: {
      QoTDbRpfCompression* v = s.compression;
      v->lookupTableOffset = c.U32(), v->lookupRecordLength = c.U16();
      // A lookup record is 2 + 4 + 2 + 2 + 4 = 14 bytes.
      if (!c.Need(14ull * v->lookupCount)) return false;
      v->lookups.resize(v->lookupCount);
      for (QoTDbRpfLookup& l : v->lookups) {
        l.id = c.U16(), l.records = c.U32(), l.valuesPerRecord = c.U16(), l.bitLength = c.U16();
        l.offset = c.U32();
      }
      // The tables are taken one after another behind the records; their stored offsets are kept
      // but not followed.
      for (QoTDbRpfLookup& l : v->lookups) {
        if (l.bitLength % 8 != 0) {
          std::printf(
              "NUMBER OF BITS IN COMPRESSION LOOKUP RECORD VALUE\nIS NOT ON AN EVEN BOUNDARY!\n");
          continue;
        }
        // With 4096 records of 4 values of 8 bits this takes 16384 bytes.
        c.Bytes(l.bytes, uint64_t(l.records) * l.valuesPerRecord * (l.bitLength / 8));
      }
      // QoDbRpfDecode tests this flag, so tables cut short by the component's end are not used for
      // a picture.
      v->haveLookups = !c.bad;
      return !c.bad;
    }
    case 133: {
      QoTDbRpfCompression* v = s.compression;
      v->paramTableOffset = c.U32(), v->paramRecordLength = c.U16();
      // A parameter record is a two-byte identifier and a four-byte offset.
      if (!c.Need(6ull * v->paramCount)) return false;
      for (uint16_t i = 0; i < v->paramCount; ++i) {
        uint16_t pid = c.U16();
        v->params.push_back({pid, c.U32()});
      }
      return !c.bad;
    }
    case 134: {
      auto* v = new QoTDbRpfColor{};
      v->offsetCount = c.U8(), v->converterCount = c.U8();
      c.Chars(v->external, 12);
      delete s.color;
      s.color = v;
      return !c.bad;
    }
    case 135: {
      QoTDbRpfColor* v = s.color;
      v->offsetTableOffset = c.U32(), v->offsetRecordLength = c.U16();
      // A colour table record is 2 + 4 + 1 + 2 + 4 + 4 = 17 bytes.
      if (!c.Need(17ull * v->offsetCount)) return false;
      v->tables.resize(v->offsetCount);
      for (QoTDbRpfColorTable& t : v->tables) {
        t.id = c.U16(), t.records = c.U32(), t.elementLength = c.U8(), t.histogramLength = c.U16();
        t.tableOffset = c.U32(), t.histogramOffset = c.U32();
      }
      // The colours of all tables come first and the histograms after them, so two loops are
      // needed to follow the order of the bytes.
      for (QoTDbRpfColorTable& t : v->tables)
        c.Bytes(t.elements, uint64_t(t.records) * t.elementLength);
      // The first table's histogram length decides for all of them. Leaving the loop on a short
      // component has set bad, so haveTables becomes false.
      if (!v->tables.empty() && v->tables[0].histogramLength != 0)
        for (QoTDbRpfColorTable& t : v->tables) {
          if (!c.Need(4ull * t.records)) break;
          t.histogram.resize(t.records);
          for (uint32_t& h : t.histogram) h = c.U32();
        }
      v->haveTables = !c.bad;
      return !c.bad;
    }
    case 139: {
      QoTDbRpfColor* v = s.color;
      // A colour section without converters is complete as it is.
      if (v->converterCount < 1) return true;
      v->converterTableOffset = c.U32(), v->converterOffsetRecordLength = c.U16();
      v->converterRecordLength = c.U16();
      // A converter record is 2 + 4 * 4 = 18 bytes.
      if (!c.Need(18ull * v->converterCount)) return false;
      v->converters.resize(v->converterCount);
      for (QoTDbRpfConverter& t : v->converters) {
        t.id = c.U16(), t.records = c.U32(), t.tableOffset = c.U32(), t.sourceOffset = c.U32();
        t.targetOffset = c.U32();
      }
      for (QoTDbRpfConverter& t : v->converters) {
        if (!c.Need(4ull * t.records)) return false;
        t.values.resize(t.records);
        for (uint32_t& x : t.values) x = c.U32();
      }
      return !c.bad;
    }
    case 136: {
      auto* v = new QoTDbRpfImage{};
      v->groups = c.U16(), v->subframeTables = c.U16(), v->bandTables = c.U16();
      v->bandLines = c.U16(), v->subframesEW = c.U16(), v->subframesNS = c.U16();
      v->outColumns = c.U32(), v->outRows = c.U32(), v->subframeMaskOffset = c.U32();
      v->transparencyMaskOffset = c.U32();
      delete s.image;
      s.image = v;
      return !c.bad;
    }
    case 137: {
      QoTDbRpfImage* v = s.image;
      v->rowsPerSubframe = c.U32(), v->codesPerRow = c.U32(), v->codeBits = c.U8();
      // The spatial data below needs these three numbers, so it is refused unless this subsection
      // came earlier.
      v->haveDisplay = !c.bad;
      return !c.bad;
    }
    case 138: {
      QoTDbRpfImage* v = s.image;
      v->subframeSeqLength = c.U16(), v->transparencySeqLength = c.U16(),
      v->transparencyCodeBits = c.U16();
      c.Bytes(v->transparencyCode, v->transparencyCodeBits / 8);
      // Both masks hold one entry per subframe of each group, and an entry is len / 4 words: one
      // group of 6 x 6 subframes with a length of 4 makes 36 words.
      uint64_t subframes = uint64_t(v->groups) * v->subframesEW * v->subframesNS;
      for (auto [len, out] :
           {std::pair<uint16_t, std::vector<uint32_t>*>{v->subframeSeqLength, &v->subframeMask},
            {v->transparencySeqLength, &v->transparencyMask}}) {
        // A length of 0 means that the mask is absent, and its vector stays empty.
        if (!len) continue;
        uint64_t count = subframes * (len / 4);
        if (!c.Need(count * 4)) return false;
        out->resize(size_t(count));
        for (uint32_t& x : *out) x = c.U32();
      }
      v->haveMask = !c.bad;
      return !c.bad;
    }
    case 140: {
      QoTDbRpfImage* v = s.image;
      // A code must fit the uint16_t it is stored in, and the mask built below needs at least one
      // bit.
      if (!v->haveDisplay || v->codeBits < 1 || v->codeBits > 16) return false;
      uint64_t perTable = uint64_t(v->rowsPerSubframe) * v->bandLines * v->codesPerRow;
      // Rounded up, as each table starts on a whole byte: 64 x 64 codes of 12 bits take 6144
      // bytes, and 3 such codes take 5.
      uint64_t tableBytes = (perTable * v->codeBits + 7) / 8;
      uint64_t tables = uint64_t(v->groups) * v->subframeTables * v->bandTables;
      // The size test makes the reads below stay inside the component, and the limit of 2^26 codes
      // bounds the memory, since short codes unpack to two bytes each.
      if (tables * tableBytes > c.n - c.off || perTable * tables > (uint64_t(1) << 26))
        return false;
      v->codes.resize(size_t(perTable * tables));
      size_t k = 0;
      // a code of at most 16 bits starting at any bit lies within three bytes
      const uint32_t bits = v->codeBits, mask = (1u << bits) - 1u;
      for (uint64_t t = 0; t < tables; ++t) {
        uint64_t bit = uint64_t(c.off) * 8;
        for (uint64_t i = 0; i < perTable; ++i, bit += bits) {
          const uint64_t at = bit >> 3;
          // Three bytes form a 24-bit window that is shifted until the code stands lowest. With
          // 12-bit codes and bytes AB CD EF, the first shift is 24 - 0 - 12 = 12 and gives ABC;
          // the second code starts at bit 4 of CD, shifts by 8 and gives DEF.
          uint32_t word = uint32_t(c.b[at]) << 16;
          // At the component's end the window is filled with zeros; they lie behind the last code
          // and are shifted or masked away.
          if (at + 1 < c.n) word |= uint32_t(c.b[at + 1]) << 8;
          if (at + 2 < c.n) word |= c.b[at + 2];
          v->codes[k++] = uint16_t((word >> (24 - (bit & 7) - bits)) & mask);
        }
        c.off += uint32_t(tableBytes);
      }
      v->haveSpatial = 1;
      return true;
    }
    case 141: {
      auto* v = new QoTDbRpfAttributes{};
      v->count = c.U16(), v->arealCount = c.U16(), v->tableOffset = c.U32(),
      v->recordLength = c.U16();
      delete s.attributes;
      s.attributes = v;
      return !c.bad;
    }
    case 142: {
      QoTDbRpfAttributes* v = s.attributes;
      // An attribute record is 2 + 1 + 1 + 4 = 8 bytes.
      if (!c.Need(8ull * v->count)) return false;
      v->records.resize(v->count);
      for (QoTDbRpfAttribute& a : v->records) {
        a.id = c.U16(), a.parameter = c.U8(), a.sequence = c.U8(), a.offset = c.U32();
      }
      // A value has no length of its own: it runs from its offset to the next record's, the last
      // one to the component's end. Offsets of 32 and 40 in 44 bytes give values of 8 and 4 bytes.
      // Offsets that go backwards are refused.
      for (size_t i = 0; i < v->records.size(); ++i) {
        uint32_t from = v->records[i].offset;
        uint32_t to = i + 1 < v->records.size() ? v->records[i + 1].offset : c.n;
        if (from > to || to > c.n) return false;
        v->records[i].bytes.assign(c.b + from, c.b + to);
      }
      return true;
    }
    case 143: {
      QoTDbRpfAttributes* v = s.attributes;
      // These eight bytes are passed over; the point lists are read right behind them.
      c.U32(), c.U16(), c.U16();
      for (uint16_t i = 0; i < v->arealCount && !c.bad; ++i) {
        uint16_t n = c.U16();
        // A point is two doubles, 16 bytes.
        if (!c.Need(16ull * n)) return false;
        std::vector<std::pair<double, double>> pts(n);
        for (auto& p : pts) p.first = c.D(), p.second = c.D();
        v->areal.push_back(std::move(pts));
      }
      return !c.bad;
    }
    case 144:
    case 146:
    case 148:
    case 152: {
      // The four subheaders have the same layout, an offset, a count and a record length, so they
      // are read once and then stored by identifier.
      uint32_t off = c.U32();
      uint16_t count = c.U16(), len = c.U16();
      if (id == 144) {
        delete s.related;
        s.related = new QoTDbRpfRelated{off, count, len, {}};
      }
      if (id == 146) {
        delete s.replace;
        s.replace = new QoTDbRpfReplace{off, count, len, {}};
      }
      if (id == 148) {
        delete s.boundary;
        s.boundary = new QoTDbRpfBoundary{off, count, len, {}};
      }
      if (id == 152) {
        delete s.colorIndex;
        s.colorIndex = new QoTDbRpfColorIndex{off, count, len, {}};
      }
      return !c.bad;
    }
    case 145: {
      QoTDbRpfRelated* v = s.related;
      // A related image record is 12 + 4 + 4 = 20 bytes.
      if (!c.Need(20ull * v->count)) return false;
      v->records.resize(v->count);
      for (auto& r : v->records) {
        c.Chars(r.name, 12);
        r.pathOffset = c.U32(), r.relationship = c.U32();
      }
      // The paths follow all the records, in the same order, each behind a two-byte length;
      // pathOffset is kept but not followed.
      for (auto& r : v->records) {
        uint16_t n = c.U16();
        if (!c.Need(n)) return false;
        r.path.assign(reinterpret_cast<const char*>(c.b + c.off), n);
        c.off += n;
      }
      return !c.bad;
    }
    case 147: {
      QoTDbRpfReplace* v = s.replace;
      // Two names of 12 characters and a status byte make 25 bytes.
      if (!c.Need(25ull * v->count)) return false;
      v->records.resize(v->count);
      for (auto& r : v->records) {
        c.Chars(r.newName, 12);
        c.Chars(r.oldName, 12);
        r.status = c.U8();
      }
      return !c.bad;
    }
    case 149: {
      QoTDbRpfBoundary* v = s.boundary;
      // A rectangle is 28 bytes of text, twelve doubles and two four-byte counts: 28 + 96 + 8 =
      // 132.
      if (!c.Need(132ull * v->count)) return false;
      v->rects.resize(v->count);
      for (QoTDbRpfBoundaryRect& r : v->rects) {
        c.Chars(r.productType, 5);
        c.Chars(r.compression, 5);
        c.Chars(r.scale, 12);
        // Single characters go through a two-byte buffer because the field itself is one char;
        // after an overrun it becomes 0.
        char z[2];
        c.Chars(z, 1);
        r.zone = z[0];
        c.Chars(r.producer, 5);
        double* d = &r.nwLat;
        for (int i = 0; i < 12; ++i) d[i] = c.D();
        r.framesNS = c.U32(), r.framesEW = c.U32();
      }
      return !c.bad;
    }
    case 150: {
      auto* v = new QoTDbRpfFrameIndex{};
      char sc[2];
      c.Chars(sc, 1);
      v->secClass = sc[0];
      v->tableOffset = c.U32(), v->count = c.U32(), v->pathCount = c.U16(),
      v->recordLength = c.U16();
      delete s.frameIndex;
      s.frameIndex = v;
      return !c.bad;
    }
    case 151: {
      QoTDbRpfFrameIndex* v = s.frameIndex;
      // An entry is 10 bytes of numbers and 23 of text.
      if (!c.Need(33ull * v->count)) return false;
      v->entries.resize(v->count);
      for (QoTDbRpfFrameEntry& e : v->entries) {
        e.rect = c.U16(), e.row = c.U16(), e.column = c.U16(), e.pathOffset = c.U32();
        c.Chars(e.name, 12);
        c.Chars(e.location, 6);
        char sc[2];
        c.Chars(sc, 1);
        e.secClass = sc[0];
        c.Chars(e.secCountry, 2);
        c.Chars(e.secRelease, 2);
      }
      // The path names stand behind the entries, each with its own length. They are kept in file
      // order and are not joined to the entries here.
      for (uint16_t i = 0; i < v->pathCount && !c.bad; ++i) {
        uint16_t n = c.U16();
        if (!c.Need(n)) return false;
        v->paths.emplace_back(reinterpret_cast<const char*>(c.b + c.off), n);
        c.off += n;
      }
      return !c.bad;
    }
    case 153: {
      QoTDbRpfColorIndex* v = s.colorIndex;
      // A record is a 12-character file name and a 50-character comment.
      if (!c.Need(62ull * v->count)) return false;
      v->records.resize(v->count);
      for (auto& r : v->records) {
        c.Chars(r.file, 12);
        c.Chars(r.comment, 50);
      }
      return !c.bad;
    }
    default:
      return true;
  }
}

// Whether the subheader a subsection belongs to was read.
bool HaveParent(int32_t id, const QoTDbRpfSections& s) {
  // The pointer turns into the answer. A subsection listed ahead of its subheader is therefore
  // passed over without an error, which spares ParseComponent a null parent.
  switch (id) {
    case 132:
    case 133:
      return s.compression;
    case 135:
    case 139:
      return s.color;
    case 137:
    case 138:
    case 140:
      return s.image;
    case 142:
    case 143:
      return s.attributes;
    case 145:
      return s.related;
    case 147:
      return s.replace;
    case 149:
      return s.boundary;
    case 151:
      return s.frameIndex;
    case 153:
      return s.colorIndex;
    default:
      return true;
  }
}

// Puts the position back afterwards, so it can be called between reads.
long FileSize(FILE* f) {
  long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return n;
}

}  // namespace

void QoDbRpfSectionsFree(QoTDbRpfSections& s) {
  delete s.coverage;
  delete s.compression;
  delete s.color;
  delete s.image;
  delete s.attributes;
  delete s.related;
  delete s.replace;
  delete s.boundary;
  delete s.frameIndex;
  delete s.colorIndex;
  // Clears the pointers and badComponent, so that a second call deletes nulls and the structure
  // can be filled again.
  s = QoTDbRpfSections{};
}

// Answers QO_RPF_OPEN for a header inside a NITF file and 0 for one that starts the file; 0 also
// comes with an error, so err has to be looked at to tell these apart. On success the file stands
// right behind the 48 bytes.
uint32_t QoDbRpfReadHeader(FILE* f, QoTDbRpfHeader* h, QoErr& err) {
  err = 0;
  if (!f || !h) {
    err = QO_RPF_NULL;
    return 0;
  }
  *h = QoTDbRpfHeader{};
  char magic[5];
  if (std::fseek(f, 0, SEEK_SET) != 0 || !Text(f, 4, magic)) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  uint32_t result = 0;
  if (std::memcmp(magic, "NITF", 4) == 0) {
    std::fseek(f, 0, SEEK_SET);
    int64_t v = 0;
    char dg[7];
    // The fixed fields before the six-character one add up to 280 bytes. Its value 999998
    // announces 40 more bytes, without which everything after would be read from the wrong place.
    bool ok = Skip(f, 9 + 2 + 4 + 10 + 14 + 80 + 1 + 40 + 40 + 40 + 20 + 20) && Text(f, 6, dg);
    if (ok && std::strcmp(dg, "999998") == 0) ok = Skip(f, 40);
    ok = ok && Skip(f, 5 + 5 + 1 + 27 + 18 + 12 + 6);
    // Six lists follow, each a three-digit count and then that many pairs of length fields with
    // these widths. A count of 002 in the first skips 2 * (6 + 10) = 32 bytes.
    const int32_t pairs[6][2] = {{6, 10}, {4, 6}, {4, 3}, {4, 5}, {4, 9}, {4, 7}};
    for (int i = 0; ok && i < 6; ++i) {
      ok = Digits(f, 3, v) && Skip(f, v * (pairs[i][0] + pairs[i][1]));
    }
    char tag[7];
    int64_t udhdl = 0;
    // The 14 bytes are what is taken next: 3 skipped, 6 of tag and 5 digits. The chain stops at
    // its first failure, and after success the file stands at the RPF header.
    ok = ok && Digits(f, 5, udhdl) && udhdl >= 14 && Skip(f, 3) && Text(f, 6, tag) &&
         std::strcmp(tag, "RPFHDR") == 0 && Digits(f, 5, v);
    if (!ok) {
      err = QO_RPF_BAD;
      QoUtErrorPost(err, __FILE__, __LINE__, "NITF file header",
                    "no RPFHDR extension where the file header ends");
      return 0;
    }
    result = QO_RPF_OPEN;
  }
  // Without the NITF wrapping the header starts at 0, and the four bytes read as magic belong to
  // it.
  long at = result ? std::ftell(f) : 0;
  uint8_t b[48];
  if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(b, 1, 48, f) != 48) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, "RPF header", "the file ends inside the 48-byte header");
    return 0;
  }
  h->headerOffset = uint32_t(at);
  // The first byte gives the byte order, so it has to be looked at before the reader for the other
  // fields is made.
  h->littleEndian = b[0] != 0;
  // this machine is little-endian: big-endian files (the standard's) are swapped
  h->swap = h->littleEndian ? 0 : 1;
  // The flag byte and the fields below add up to exactly 48 bytes, so the reader cannot run out
  // here.
  Cur c{b, 48, h->swap};
  c.off = 1;
  h->headerLength = c.U16();
  c.Chars(h->fileName, 12);
  h->nru = c.U8();
  c.Chars(h->govStd, 15);
  c.Chars(h->govDate, 8);
  char one[2];
  c.Chars(one, 1);
  h->secClass = one[0];
  c.Chars(h->secCountry, 2);
  c.Chars(h->secRelease, 2);
  h->locationOffset = c.U32();
  return result;
}

// The file must already stand at the section's start; QoDbRpfFrameOpen seeks there with
// locationOffset. The two-byte length is read first because it decides how much else to read.
void QoDbRpfReadLocation(FILE* f, QoTDbRpfLocation* loc, int32_t swap, QoErr& err) {
  err = 0;
  if (!f || !loc) {
    err = QO_RPF_NULL;
    return;
  }
  *loc = QoTDbRpfLocation{};
  uint8_t two[2];
  if (std::fread(two, 1, 2, f) != 2) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, "location section",
                  "the file ends before the location section");
    return;
  }
  Cur l{two, 2, swap};
  loc->sectionLength = l.U16();
  // The fixed fields, the length itself included, take 2 + 4 + 2 + 2 + 4 = 14 bytes.
  if (loc->sectionLength < 14) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, "location section",
                  "its length is shorter than its fixed fields");
    return;
  }
  // The length counts the two bytes already read: 74 leaves 72, which are 12 of fixed fields and
  // 60 for six records of 10.
  std::vector<uint8_t> rest(loc->sectionLength - 2u);
  if (std::fread(rest.data(), 1, rest.size(), f) != rest.size()) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, "location section",
                  "the file ends inside the location section");
    return;
  }
  Cur c{rest.data(), uint32_t(rest.size()), swap};
  loc->tableOffset = c.U32(), loc->count = c.U16(), loc->recordLength = c.U16();
  loc->aggregateLength = c.U32();
  if (!c.Need(10ull * loc->count)) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, "location section",
                  "more component records than the section holds");
    return;
  }
  loc->records.resize(loc->count);
  for (QoTDbRpfComponent& r : loc->records) {
    r.id = c.U16(), r.length = c.U32(), r.location = c.U32();
  }
}

// Reads the wanted components in the order of the location table. A damaged one does not stop the
// others: err reports missing arguments or an empty table, while damage goes to out->badComponent,
// which the caller has to check.
void QoDbRpfReadComponents(FILE* f, const QoTDbRpfLocation* loc, QoTDbRpfSections* out,
                           int32_t mask, int32_t swap, QoErr& err) {
  err = 0;
  if (!f || !loc || !out || loc->count == 0 || loc->records.empty()) {
    err = QO_RPF_NULL;
    return;
  }
  long size = FileSize(f);
  std::vector<uint8_t> buf;
  for (const QoTDbRpfComponent& r : loc->records) {
    int32_t bit = SectionBit(r.id);
    if (!bit || !(mask & bit) || r.length == 0 || !HaveParent(r.id, *out)) continue;
    // The sum is made in 64 bits, as two 32-bit values could wrap round to a small one. The test
    // comes before the resize, so a false length asks for no memory.
    if (uint64_t(r.location) + r.length > uint64_t(size)) {
      // The first damaged component is kept, as the one to name in the message.
      if (!out->badComponent) out->badComponent = r.id;
      continue;
    }
    buf.resize(r.length);
    if (std::fseek(f, long(r.location), SEEK_SET) != 0 ||
        std::fread(buf.data(), 1, r.length, f) != r.length) {
      if (!out->badComponent) out->badComponent = r.id;
      continue;
    }
    // Each component gets a reader of its own, so one that runs short cannot take bytes from its
    // neighbour.
    Cur c{buf.data(), r.length, swap};
    if (!ParseComponent(r.id, c, r.location, *out) && !out->badComponent) out->badComponent = r.id;
  }
}

// Looks for the standard's number anywhere in the text, so what is written around it does not
// matter. Null or another standard gives 0.
int32_t QoDbRpfProductKind(const QoTDbRpfHeader* h) {
  if (!h) return 0;
  if (std::strstr(h->govStd, "89041")) return 5;
  if (std::strstr(h->govStd, "89038")) return 4;
  return 0;
}

// Null comes back when there is no path or no readable file; later failures set err and still
// return a frame, which the caller has to release. QoDbRpfFrameClose does that for a frame with
// openMarker set, while one refused for its header needs a plain delete.
QoTDbRpfFrame* QoDbRpfFrameOpen(const char* path, int32_t mask, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_RPF_NULL;
    return nullptr;
  }
  int32_t kind = 0;
  FILE* f = QoUtFileIsReadable(path, &kind) && kind == 1 ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    err = QO_RPF_BAD;
    PostBad(path, "the frame file is missing or cannot be read");
    return nullptr;
  }
  auto* fr = new QoTDbRpfFrame{};
  QoErr e = 0;
  // A header without the NITF wrapping answers 0 and is refused here as well.
  if (QoDbRpfReadHeader(f, &fr->header, e) != QO_RPF_OPEN) {
    std::fclose(f);
    err = QO_RPF_BAD;
    PostBad(path, "not a NITF file with an RPF header");
    return fr;
  }
  // Set before the sections are read, so that QoDbRpfFrameClose also accepts a frame whose
  // location section or components fail.
  fr->openMarker = QO_RPF_OPEN;
  fr->productKind = QoDbRpfProductKind(&fr->header);
  if (std::fseek(f, long(fr->header.locationOffset), SEEK_SET) != 0) e = QO_RPF_BAD;
  if (!e) QoDbRpfReadLocation(f, &fr->location, fr->header.swap, e);
  if (e) {
    std::fclose(f);
    err = QO_RPF_BAD;
    PostBad(path, "the location section cannot be read");
    return fr;
  }
  QoDbRpfReadComponents(f, &fr->location, &fr->sections, mask, fr->header.swap, e);
  std::fclose(f);
  // The frame keeps the components that could be read, although err is set.
  if (fr->sections.badComponent) {
    err = QO_RPF_BAD;
    std::string why = std::string("the ") + Label(fr->sections.badComponent) +
                      " holds less than its counts and offsets say";
    PostBad(path, why.c_str());
  }
  return fr;
}

// Null and frames without the marker are left alone, with err at 0.
void QoDbRpfFrameClose(QoTDbRpfFrame* fr, QoErr& err) {
  err = 0;
  if (!fr || fr->openMarker != QO_RPF_OPEN) return;
  fr->openMarker = 0;
  QoDbRpfSectionsFree(fr->sections);
  delete fr;
}

// mode: 0 element byte 0, 1 byte 0 three times, 2 RGB, 3 the colour index itself
void QoDbRpfDecode(const QoTDbRpfFrame* fr, uint8_t** rows, int32_t mode, QoErr& err) {
  // rows must give 6 * 256 = 1536 rows of 1536 pixels, one byte each for modes 0 and 3 and three
  // for modes 1 and 2. A code outside its table stops the work, and what was written before stays.
  err = 0;
  if (!fr || !rows) {
    err = QO_RPF_NULL;
    return;
  }
  const QoTDbRpfSections& s = fr->sections;
  const QoTDbRpfCompression* cp = s.compression;
  const QoTDbRpfColor* col = s.color;
  const QoTDbRpfImage* im = s.image;
  if (!cp || !col || !im) {
    err = QO_RPF_BAD;
    return;
  }
  if (!fr->header.swap) {
    // numbers, 3-byte colours and code bits of little-endian frames are not settled
    err = QO_RPF_BAD;
    return;
  }
  // Four lookup tables are needed because each code stands for a block of 4 x 4 pixels, and each
  // table gives one row of it.
  if (!cp->haveLookups || cp->lookups.size() < 4 || !col->haveTables || col->tables.empty() ||
      !im->haveDisplay || !im->haveSpatial)
    return (void)(err = QO_RPF_BAD);
  // Checking the sizes here lets the inner loop take four values from any record below l.records
  // without a further test.
  for (int t = 0; t < 4; ++t) {
    const QoTDbRpfLookup& l = cp->lookups[size_t(t)];
    if (l.bitLength != 8 || l.valuesPerRecord < 4 ||
        l.bytes.size() < size_t(l.records) * l.valuesPerRecord)
      return (void)(err = QO_RPF_BAD);
  }
  // Colours come from the first table; haveTables vouches that its elements hold records *
  // elementLength bytes.
  const QoTDbRpfColorTable& ct = col->tables[0];
  size_t elen = ct.elementLength;
  // RGB takes elements of three bytes or more, or of a single byte that is repeated as grey; two
  // bytes are refused.
  if (elen < 1 || (mode == 2 && elen < 3 && elen != 1)) return (void)(err = QO_RPF_BAD);
  if (im->groups > 1) std::printf("More than 1 spectral group!\n");
  // The mask words for one subframe. 0 means that there is no mask, and then each subframe counts
  // as stored.
  const size_t seq = im->haveMask && im->subframeSeqLength >= 4 ? im->subframeSeqLength / 4u : 0;
  const uint32_t R = im->rowsPerSubframe, L = im->bandLines, C = im->codesPerRow,
                 B = im->bandTables;
  // 64 codes of 4 pixels make the 256 of a subframe's side. Smaller counts leave the rest of its
  // square untouched, and larger ones are cut.
  const uint32_t rows64 = std::min<uint32_t>(64, R), codes64 = std::min<uint32_t>(64, C);
  const int32_t ew = std::min<int32_t>(6, im->subframesEW),
                ns = std::min<int32_t>(6, im->subframesNS);
  // Numbers the stored subframes. It moves on separately from sr and sc, because a subframe marked
  // absent has no table of codes.
  uint32_t table = 0;
  for (int32_t sr = 0; sr < 6; ++sr)
    for (int32_t sc = 0; sc < 6; ++sc) {
      if (sr >= ns || sc >= ew) continue;
      // Mask entries lie in row order: with 6 subframes across, row 1 and column 2 look at entry
      // 8. The value 0xFFFFFFFF marks a subframe that is not stored, and its pixels are left as
      // they are.
      size_t maskAt = size_t(sr * im->subframesEW + sc) * seq;
      if (seq && maskAt < im->subframeMask.size() && im->subframeMask[maskAt] == 0xFFFFFFFFu)
        continue;
      // The mask leaves more subframes present than there are tables.
      if (table >= im->subframeTables) return (void)(err = QO_RPF_BAD);
      if (B > 1)
        std::printf("Multiple spectral bands in subframe %d. Using spectral band 0!\n", table);
      if (R != 64) {
        std::printf("Number of compressed subframe image codes != 64.\n");
        std::printf("File type may be incorrect for subframe %d!\n", table);
      }
      for (uint32_t r = 0; r < rows64; ++r) {
        if (L > 1)
          std::printf(
              "Number of spectral band lines in image row are greater than 1.\nUsing spectralband "
              "line 0!\n\n");
        size_t base = ((size_t(table) * B) * R + r) * L * C;
        if (base + codes64 > im->codes.size()) return (void)(err = QO_RPF_BAD);
        for (uint32_t c = 0; c < codes64; ++c) {
          uint32_t v = im->codes[base + c];
          for (int t = 0; t < 4; ++t) {
            const QoTDbRpfLookup& l = cp->lookups[size_t(t)];
            // The same code picks a record in all four tables, and these may differ in length, so
            // it is tested against each.
            if (v >= l.records) return (void)(err = QO_RPF_BAD);
            const uint8_t* rec = &l.bytes[size_t(v) * l.valuesPerRecord];
            // Subframe row 1, code row 2 and table 3 write pixel row 256 + 8 + 3 = 267.
            uint8_t* out = rows[256 * sr + 4 * int32_t(r) + t];
            for (int u = 0; u < 4; ++u) {
              uint32_t i = rec[u];
              if (i >= ct.records) return (void)(err = QO_RPF_BAD);
              const uint8_t* e = &ct.elements[i * elen];
              // Subframe column 1, code 5 and value 2 give pixel 256 + 20 + 2 = 278.
              size_t x = size_t(256 * sc) + 4 * c + size_t(u);
              switch (mode) {
                case 0:
                  out[x] = e[0];
                  break;
                case 1:
                  out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = e[0];
                  break;
                case 2:
                  if (elen >= 3) {
                    out[3 * x] = e[0], out[3 * x + 1] = e[1], out[3 * x + 2] = e[2];
                  } else {
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = e[0];
                  }
                  break;
                default:
                  // Nothing is lost in the cast, as i came from a single byte of the record.
                  out[x] = uint8_t(i);
                  break;
              }
            }
          }
        }
      }
      ++table;
    }
}

namespace {

// Allocates QO_RPF_SIDE rows of the given width. If one fails, the i rows before it are freed and
// null comes back, so the caller has nothing to clean up.
uint8_t** NewRows(size_t bytes) {
  QoErr e;
  auto** rows = static_cast<uint8_t**>(QoMMemAlloc(QO_RPF_SIDE, sizeof(uint8_t*), e));
  if (!rows) return nullptr;
  for (int32_t i = 0; i < QO_RPF_SIDE; ++i) {
    rows[i] = static_cast<uint8_t*>(QoMMemAlloc(bytes, 1, e));
    if (!rows[i]) {
      QoDbRpfFreeRows(rows, i, e);
      return nullptr;
    }
  }
  return rows;
}

// Gives the first colour table as one packed number per record. The array belongs to the caller,
// who frees it with QoMMemFree apart from the rows, as LoadRaster does.
void ColorTable(const QoTDbRpfFrame* fr, bool rgb, QoTDbRpfImageOut* out) {
  out->colors = nullptr;
  out->colorCount = 0;
  const QoTDbRpfColor* col = fr->sections.color;
  if (!col || col->tables.empty()) return;
  const QoTDbRpfColorTable& t = col->tables[0];
  QoErr e;
  // Asks for at least one element, so that an empty table does not become a request for no memory.
  out->colors =
      static_cast<int32_t*>(QoMMemAlloc(std::max<size_t>(1, t.records), sizeof(int32_t), e));
  if (!out->colors) return;
  out->colorCount = int32_t(std::min<uint32_t>(t.records, INT32_MAX));
  if (t.elementLength >= 5 || t.elements.size() < size_t(t.records) * t.elementLength) return;
  for (uint32_t i = 0; i < t.records; ++i) {
    const uint8_t* el = &t.elements[size_t(i) * t.elementLength];
    // The first byte stands for all three parts, which gives grey, unless RGB is wanted and the
    // element has three bytes.
    uint8_t b[3] = {el[0], el[0], el[0]};
    if (rgb && t.elementLength >= 3) b[1] = el[1], b[2] = el[2];
    uint32_t off = 0;
    QoUtPackGetIntN(b, 3, 3, &out->colors[i], fr->header.swap, &off);
  }
}

// The common road of the three readers below: open, allocate, decode, take the colours, close.
// After a failed decoding the rows and colours stay in out, so the caller frees them whatever err
// says.
void Read(const char* path, QoTDbRpfImageOut* out, int32_t mode, size_t rowBytes, QoErr& err) {
  err = 0;
  if (!path || !out) {
    err = QO_RPF_NULL;
    return;
  }
  *out = QoTDbRpfImageOut{};
  QoErr e = 0;
  // Errors of the frame are gathered in e, apart from err, so that a lack of memory for the rows
  // is the one reported.
  QoTDbRpfFrame* fr = QoDbRpfFrameOpen(path, QO_RPF_DISPLAY, e);
  out->kind = mode == 2 ? 1 : 0;
  // the rows only for a frame that opened: a refused one gives its error and no picture
  if (fr && !e) {
    out->rows = NewRows(rowBytes);
    if (!out->rows) err = 13;
  }
  if (!err && fr && !e) {
    QoDbRpfDecode(fr, out->rows, mode, e);
    if (e)
      PostBad(path, fr->header.swap
                        ? "the frame's image sections do not hold the picture they describe"
                        : "little-endian frames are not read");
    // Modes 2 and 3 get true colours, the others grey ones, to match the pixels they wrote.
    ColorTable(fr, mode == 2 || mode == 3, out);
  }
  if (!err) err = e;
  QoErr c;
  // A frame refused for its header has no marker, and QoDbRpfFrameClose would leave it alone. No
  // sections were read into it, so a plain delete is enough.
  if (fr && fr->openMarker == QO_RPF_OPEN)
    QoDbRpfFrameClose(fr, c);
  else
    delete fr;
}

}  // namespace

// A bpp of 3 gives grey as three equal bytes; any other value gives one byte a pixel.
void QoDbRpfReadFrameImage(const char* path, QoTDbRpfImageOut* out, int32_t bpp, QoErr& err) {
  Read(path, out, bpp == 3 ? 1 : 0, size_t(bpp == 3 ? 3 : 1) * QO_RPF_SIDE, err);
}
void QoDbRpfReadFrameRGB(const char* path, QoTDbRpfImageOut* out, QoErr& err) {
  Read(path, out, 2, 3 * size_t(QO_RPF_SIDE), err);
}
// The pixels are colour numbers, to be looked up in out->colors.
void QoDbRpfReadFrameIndexes(const char* path, QoTDbRpfImageOut* out, QoErr& err) {
  Read(path, out, 3, QO_RPF_SIDE, err);
}

// count must be the number of rows allocated, or those up to a failed one. The rows go before the
// array that holds their pointers, and null is accepted.
void QoDbRpfFreeRows(uint8_t** rows, int32_t count, QoErr& err) {
  err = 0;
  if (!rows) return;
  for (int32_t i = 0; i < count; ++i) QoMMemFree(rows[i], err);
  QoMMemFree(rows, err);
}
// Fits arrays of QO_RPF_SIDE rows; the tile blocks of QoGxMaImageReadTiles have another count and
// go to QoDbRpfFreeRows directly.
void QoDbRpfFreeFrameImage(uint8_t** rows, QoErr& err) { QoDbRpfFreeRows(rows, QO_RPF_SIDE, err); }
// The width of a row plays no part in freeing, so RGB rows go the same way.
void QoDbRpfFreeFrameRGB(uint8_t** rows, QoErr& err) { QoDbRpfFreeRows(rows, QO_RPF_SIDE, err); }
