// Raster Product Format frames (CADRG colour and CIB greyscale, MIL-STD-2411): a NITF 2.0
// file whose header carries the RPFHDR extension, and RPF sections found through a location
// section. Frames open into a record holding the sections asked for; the decoders turn the
// vector-quantised subframes into rows of pixels.
//
// Every length, count, offset, code and colour index read from a file is checked against
// the bytes that are there: a corrupt frame gives 9001, never a read out of bounds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "maps/QoMapErrors.h"

constexpr uint32_t QO_RPF_OPEN = 70000000;
constexpr int32_t QO_RPF_SIDE = 1536;

struct QoTDbRpfHeader {
  int32_t littleEndian;
  uint16_t headerLength;
  char fileName[13];
  int32_t nru;
  char govStd[16];
  char govDate[9];
  char secClass;
  char secCountry[3];
  char secRelease[3];
  uint32_t locationOffset;
  uint32_t headerOffset;  // where the 48 bytes were found (0 when not NITF-wrapped)
  int32_t swap;
};

struct QoTDbRpfComponent {
  int32_t id;
  uint32_t length;
  uint32_t location;
};
struct QoTDbRpfLocation {
  uint16_t sectionLength;
  uint32_t tableOffset;
  uint16_t count;
  uint16_t recordLength;
  uint32_t aggregateLength;
  std::vector<QoTDbRpfComponent> records;
};

struct QoTDbRpfCoverage {
  double nwLat, nwLon, swLat, swLon, neLat, neLon, seLat, seLon;
  double nsResolution, ewResolution, latInterval, lonInterval;
};
struct QoTDbRpfLookup {
  uint16_t id;
  uint32_t records;
  uint16_t valuesPerRecord, bitLength;
  uint32_t offset;
  std::vector<uint8_t> bytes;  // records x values x bit length / 8
};
struct QoTDbRpfCompression {
  uint16_t algorithm, lookupCount, paramCount;
  uint32_t location;
  int32_t haveLookups;
  uint32_t lookupTableOffset;
  uint16_t lookupRecordLength;
  std::vector<QoTDbRpfLookup> lookups;
  uint32_t paramTableOffset;
  uint16_t paramRecordLength;
  std::vector<std::pair<uint16_t, uint32_t>> params;
};
struct QoTDbRpfColorTable {
  uint16_t id;
  uint32_t records;
  uint8_t elementLength;
  uint16_t histogramLength;
  uint32_t tableOffset, histogramOffset;
  std::vector<uint8_t> elements;
  std::vector<uint32_t> histogram;
};
struct QoTDbRpfConverter {
  uint16_t id;
  uint32_t records, tableOffset, sourceOffset, targetOffset;
  std::vector<uint32_t> values;
};
struct QoTDbRpfColor {
  uint8_t offsetCount, converterCount;
  char external[13];
  int32_t haveTables;
  uint32_t offsetTableOffset;
  uint16_t offsetRecordLength;
  std::vector<QoTDbRpfColorTable> tables;
  uint32_t converterTableOffset;
  uint16_t converterOffsetRecordLength, converterRecordLength;
  std::vector<QoTDbRpfConverter> converters;
};
struct QoTDbRpfImage {
  uint16_t groups, subframeTables, bandTables, bandLines, subframesEW, subframesNS;
  uint32_t outColumns, outRows, subframeMaskOffset, transparencyMaskOffset;
  int32_t haveDisplay;
  uint32_t rowsPerSubframe, codesPerRow;
  uint8_t codeBits;
  int32_t haveMask;
  uint16_t subframeSeqLength, transparencySeqLength, transparencyCodeBits;
  std::vector<uint8_t> transparencyCode;
  std::vector<uint32_t> subframeMask;  // groups x subframes x (length / 4)
  std::vector<uint32_t> transparencyMask;
  int32_t haveSpatial;
  // groups x subframe tables x band tables x rows x lines x codes
  std::vector<uint16_t> codes;
};
struct QoTDbRpfAttribute {
  uint16_t id;
  uint8_t parameter, sequence;
  uint32_t offset;
  std::vector<uint8_t> bytes;
};
struct QoTDbRpfAttributes {
  uint16_t count, arealCount;
  uint32_t tableOffset;
  uint16_t recordLength;
  std::vector<QoTDbRpfAttribute> records;
  std::vector<std::vector<std::pair<double, double>>> areal;  // corner points per record
};
struct QoTDbRpfRelated {
  uint32_t tableOffset;
  uint16_t count, recordLength;
  struct Record {
    char name[13];
    uint32_t pathOffset, relationship;
    std::string path;
  };
  std::vector<Record> records;
};
struct QoTDbRpfReplace {
  uint32_t tableOffset;
  uint16_t count, recordLength;
  struct Record {
    char newName[13], oldName[13];
    uint8_t status;
  };
  std::vector<Record> records;
};
// Table-of-contents sections.
struct QoTDbRpfBoundaryRect {
  char productType[6], compression[6], scale[13], zone, producer[6];
  double nwLat, nwLon, swLat, swLon, neLat, neLon, seLat, seLon;
  double nsResolution, ewResolution, latInterval, lonInterval;
  uint32_t framesNS, framesEW;
};
struct QoTDbRpfBoundary {
  uint32_t tableOffset;
  uint16_t count, recordLength;
  std::vector<QoTDbRpfBoundaryRect> rects;
};
struct QoTDbRpfFrameEntry {
  uint16_t rect, row, column;
  uint32_t pathOffset;
  char name[13];
  char location[7];
  char secClass;
  char secCountry[3], secRelease[3];
};
struct QoTDbRpfFrameIndex {
  char secClass;
  uint32_t tableOffset, count;
  uint16_t pathCount, recordLength;
  std::vector<QoTDbRpfFrameEntry> entries;
  std::vector<std::string> paths;
};
struct QoTDbRpfColorIndex {
  uint32_t tableOffset;
  uint16_t count, recordLength;
  struct Record {
    char file[13];
    char comment[51];
  };
  std::vector<Record> records;
};

// The sections read from a frame or a table of contents (each owned, null when absent).
struct QoTDbRpfSections {
  QoTDbRpfCoverage* coverage = nullptr;
  QoTDbRpfCompression* compression = nullptr;
  QoTDbRpfColor* color = nullptr;
  QoTDbRpfImage* image = nullptr;
  QoTDbRpfAttributes* attributes = nullptr;
  QoTDbRpfRelated* related = nullptr;
  QoTDbRpfReplace* replace = nullptr;
  QoTDbRpfBoundary* boundary = nullptr;
  QoTDbRpfFrameIndex* frameIndex = nullptr;
  QoTDbRpfColorIndex* colorIndex = nullptr;
  // a component that did not hold what its counts said (first one)
  int32_t badComponent = 0;
};
void QoDbRpfSectionsFree(QoTDbRpfSections& s);

struct QoTDbRpfFrame {
  uint32_t openMarker;
  QoTDbRpfHeader header;
  QoTDbRpfLocation location;
  QoTDbRpfSections sections;
  int32_t productKind;  // 4 CADRG, 5 CIB, 0 other
};

struct QoTDbRpfImageOut {
  uint8_t** rows;   // 1536 rows
  int32_t kind;     // 0 one byte (or grey in three), 1 RGB
  int32_t* colors;  // colour table (QoMMemAlloc'ed)
  int32_t colorCount;
};

// Section mask bits.
enum : int32_t {
  QO_RPF_COVERAGE = 1,
  QO_RPF_BOUNDARY = 2,
  QO_RPF_FRAMEINDEX = 4,
  QO_RPF_COLORINDEX = 8,
  QO_RPF_COMPRESSION = 16,
  QO_RPF_COLOR = 32,
  QO_RPF_IMAGE = 64,
  QO_RPF_ATTRIBUTES = 128,
  QO_RPF_RELATED = 256,
  QO_RPF_REPLACE = 512,
  QO_RPF_DISPLAY = 120,
  QO_RPF_ALL = 0x7fffffff,
};

QoTDbRpfFrame* QoDbRpfFrameOpen(const char* path, int32_t mask, QoErr& err);
void QoDbRpfFrameClose(QoTDbRpfFrame* frame, QoErr& err);
int32_t QoDbRpfProductKind(const QoTDbRpfHeader* header);
// 70000000 when the file is a NITF-wrapped RPF file.
uint32_t QoDbRpfReadHeader(FILE* f, QoTDbRpfHeader* header, QoErr& err);
void QoDbRpfReadLocation(FILE* f, QoTDbRpfLocation* location, int32_t swap, QoErr& err);
void QoDbRpfReadComponents(FILE* f, const QoTDbRpfLocation* location, QoTDbRpfSections* out,
                           int32_t mask, int32_t swap, QoErr& err);
// The frame decoders: rows of 1 or 3 bytes a pixel (grey in all three), or RGB.
void QoDbRpfReadFrameImage(const char* path, QoTDbRpfImageOut* out, int32_t bytesPerPixel,
                           QoErr& err);
void QoDbRpfReadFrameRGB(const char* path, QoTDbRpfImageOut* out, QoErr& err);
// The colour indexes themselves, one byte a pixel, with the frame's colour table (the
// background images' 8-bit pixels).
void QoDbRpfReadFrameIndexes(const char* path, QoTDbRpfImageOut* out, QoErr& err);
void QoDbRpfFreeFrameImage(uint8_t** rows, QoErr& err);
void QoDbRpfFreeFrameRGB(uint8_t** rows, QoErr& err);
void QoDbRpfFreeRows(uint8_t** rows, int32_t count, QoErr& err);
// Decoding from a frame already open (the decoders above open with mask 120).
void QoDbRpfDecode(const QoTDbRpfFrame* frame, uint8_t** rows, int32_t mode, QoErr& err);

// ---- tables of contents
struct QoTDbRpfToc {
  uint32_t openMarker;
  QoTDbRpfHeader header;
  QoTDbRpfLocation location;
  QoTDbRpfSections sections;  // boundary rectangles, frame file index, colour table index
};
QoTDbRpfToc* QoDbRpfTocOpen(const char* path, QoErr& err);
void QoDbRpfTocClose(QoTDbRpfToc* toc, QoErr& err);
// Full paths of the frame files present on disc, in index order (null when none); path
// names that leave the data set ("..", absolute) are refused.
QoTList* QoDbRpfTocFindFrames(const char* baseDir, const QoTDbRpfToc* toc, QoErr& err);
// Each frame the table of contents at tocPath lists that is on disc, opened with its
// coverage section and handed to fn, then closed; frames that do not open are passed over.
// False when the table itself does not read (its reader has said why).
bool QoDbRpfTocEachFrame(
    const char* tocPath, const char* baseDir,
    const std::function<void(const char* path, const QoTDbRpfFrame& frame)>& fn);

// ---- ADRG data sets
struct QoTDbAdrgImage {
  char cornerText[4][12];
  double corner[4];
  int32_t number9, number8a, number8b;
  char refText[2][12];
  double ref[2];
  int32_t six[6];  // the last two: tile rows, tile columns
  std::string path;
  int32_t hasTileIndex;
  std::vector<int32_t> tileIndex;
};
struct QoTDbAdrgRect {
  std::string directory;
  char cornerText[4][12];
  std::string genPath, imageBase;
  int32_t imageCount, second;
  int32_t eight[2];
  char texts[2][12];
  int32_t six[6];
  int32_t tiles[4];
  std::string overviewPath;
  int32_t overviewHasIndex;
  std::vector<int32_t> overviewIndex;
  std::vector<QoTDbAdrgImage> images;
};
struct QoTDbAdrgSet {
  int32_t leaderLength, fieldBase, rectCount;
  char text1[17];
  int32_t number1;
  char text2[9];
  std::vector<QoTDbAdrgRect> rects;
};
QoTDbAdrgSet* QoDbAdrgReadThf(const char* path, QoErr& err);
QoErr QoDbAdrgReadGen(QoTDbAdrgSet* set);
void QoDbAdrgFree(QoTDbAdrgSet* set);
// Degrees of an ADRG angle text (11 characters of longitude or 10 of latitude).
double QoDbAdrgAngle(const char* text, int32_t length);

struct QoTGxMaTileContext {
  const QoTDbAdrgRect* rect;
  int32_t rowsRead, columnsRead;  // tile rows and columns read
};
struct QoTGxMaTileImage {
  uint8_t** rows;
  int32_t kind;
};
void QoGxMaImageReadTiles(const char* tileName, QoTGxMaTileContext* ctx, QoTGxMaTileImage* out,
                          QoErr& err);

// Installs the frame and tile readers as the pixel loader of background images.
void QoGxMaRasterInstall();
