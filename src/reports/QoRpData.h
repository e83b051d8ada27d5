// Data providers: the registry of which provider each class offers, and the records of the
// describe and data protocol every provider follows.
#pragma once
#include <cstdio>
#include <cstring>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// Provider flags.
enum : uint32_t {
  QO_RP_TIME_INDEPENDENT = 1,
  QO_RP_TIME_SAMPLED = 2,
  QO_RP_INTERVALS = 4,
  QO_RP_REPORTS_ONLY = 16,
  QO_RP_KEEP_REPEATS = 256,
  QO_RP_ONE_PER_SECTION = 512,
};

// Data types of element values.
enum : int32_t { QO_RP_REAL = 0, QO_RP_INTEGER = 1, QO_RP_TEXT = 2, QO_RP_NUMBER_TEXT = 3 };

struct QoTRpDataClass {
  char* name;
  QoTList* providers;  // QoTRpDataProvider by display name
};

struct QoTRpDataProvider {
  char* displayName;
  char* service;
  uint32_t flags;
};

// What relates a request to a second object: nothing, the path of an access's other end, or
// an object's data record that a PreGetSvc handler chose. Tagged, so that no provider takes a
// path for a record or the other way round.
enum : int32_t { QO_RP_SECOND_NONE = 0, QO_RP_SECOND_PATH = 1, QO_RP_SECOND_RECORD = 2 };
struct QoTRpSecondObject {
  int32_t kind;
  const char* path;  // kind 1
  QoWord record;     // kind 2
};
// The second object's path or record, or none when it is of the other kind.
inline const char* QoRpSecondPath(const QoTRpSecondObject& s) {
  return s.kind == QO_RP_SECOND_PATH ? s.path : nullptr;
}
inline QoWord QoRpSecondRecord(const QoTRpSecondObject& s) {
  return s.kind == QO_RP_SECOND_RECORD ? s.record : 0;
}

struct QoTRpDataRequest {
  int32_t wantData;    // 0 describe, 1 data
  QoTList* intervals;  // QoTUtInterval, or null
  double* step;        // s, or null
  const char* group;
  QoTList* elements;  // element names
  QoTRpSecondObject second;
};

struct QoTRpDataResult {
  QoWord head;  // describe: group list or null; data: result kind (0 interval pieces)
  QoTList* list;
};

struct QoTRpDataGroup {
  char* name;
};

struct QoTRpDataElem {
  char* name;
  int32_t independent;  // 1: the column the others align on
  char* title;
  char* format;
  uint32_t statistics;
  int32_t dataType;
  int32_t unitType;
  int32_t last;
};

// A text row's pool: the one block its texts are copied into (QoRpData.cpp).
struct QoTRpDataTexts;

// Ownership of the values. A row and its value array are one block: make it with
// QoRpDataRowNew (or a piece's rows at once with QoRpDataRowsNew) and free it with
// QoRpDataRowFree, never otherwise. A provider may put a QoMMem block of count values of its
// own in place of that array; the row then owns and frees it.
// A text row (data type QO_RP_TEXT or QO_RP_NUMBER_TEXT) keeps its texts in its own pool: every
// entry is null or points into the pool, never to a text of its own or a borrowed one. Set an
// entry with QoRpDataRowSetText, which copies the text into the pool, or make the whole row
// with qorp::TextRow; an entry may be set to another entry of the same row. The pool is freed
// whole with the row, never entry by entry. Nobody takes `values` out of a row: whoever keeps
// the values longer than the answer keeps the row (as the report engine does) or copies them.
struct QoTRpDataRow {
  const char* name;  // borrowed from the request
  char* label;
  int32_t* dataTypeOverride;
  int32_t* unitTypeOverride;
  int32_t count;
  void* values;  // doubles, int32 or text pointers by the element's data type
  QoTList* extra;
  int32_t valueType;      // the data type the row was made with: what `values` holds
  QoTRpDataTexts* texts;  // a text row's pool, or null; QoRpDataRowSetText keeps it
  void* group;            // the block shared with the rows made with it (QoRpDataRowsNew), or null
};

struct QoTRpDataSet {
  char* name;
  QoTList* list;
};

struct QoTRpSvcRequest {
  char* service;
  void (*freeData)(void* data, QoErr& err);
  void* data;
  int32_t instances;
  QoTList* elements;  // QoTRpSvcElem
};

struct QoTRpSvcElem {
  const char* group;
  const char* element;
  int32_t count;
};

// List callbacks.
int QoRpDataClassCompare(const void* a, const void* b);
void QoRpDataClassFree(void* entry, QoErr& err);
int QoRpDataProviderCompare(const void* a, const void* b);
void QoRpDataProviderFree(void* entry, QoErr& err);
int QoRpDataGroupCompare(const void* a, const void* b);
void QoRpDataGroupFree(void* entry, QoErr& err);
int QoRpDataElemCompare(const void* a, const void* b);
void QoRpDataElemFree(void* entry, QoErr& err);
int QoRpDataRowCompare(const void* a, const void* b);
void QoRpDataRowFree(void* entry, QoErr& err);
int QoRpDataSetCompare(const void* a, const void* b);
void QoRpDataSetFree(void* entry, QoErr& err);
int QoRpSvcRequestCompare(const void* a, const void* b);
void QoRpSvcRequestFree(void* entry, QoErr& err);
int QoRpSvcElemCompare(const void* a, const void* b);
void QoRpSvcElemFree(void* entry, QoErr& err);
int QoRpGroupEntryCompare(const void* a, const void* b);
void QoRpGroupEntryFree(void* entry, QoErr& err);

// Builders for providers.
QoTRpDataGroup* QoRpDataGroupNew(const char* name, QoErr& err);
// A title of null copies the name.
QoTRpDataElem* QoRpDataElemNew(const char* name, int32_t independent, const char* title,
                               int32_t dataType, int32_t unitType, uint32_t statistics, QoErr& err);
// A row of count values of the type, in one block with the row (zeroed; a text row's entries
// are null until set with QoRpDataRowSetText).
QoTRpDataRow* QoRpDataRowNew(const char* name, int32_t dataType, int32_t count, QoErr& err);
// The same for numbers its maker writes whole before anything reads them: the values are not
// zeroed (the row itself is). No text rows.
QoTRpDataRow* QoRpDataRowNewWhole(const char* name, int32_t dataType, int32_t count, QoErr& err);
// The rows of one piece made together: n rows of count values each, the i-th named names[i]
// with data type types[i], all in one block, appended to the list in order and answered in
// made[i]. Each is a row like any other, freed by QoRpDataRowFree; the block goes with the
// last of them. False when out of memory (nothing added); a row the list cannot take is freed
// and its made[i] is null.
bool QoRpDataRowsNew(QoTList* rows, const char* const* names, const int32_t* types, int32_t n,
                     int32_t count, QoTRpDataRow** made, QoErr& err);
// The pieces of one data answer made in one block: each piece is an interval record whose
// extra is its row list, and its rows, all carved from the block. Size the block with the sum
// of QoRpDataPieceBytes over the pieces, make it, carve the pieces with QoRpDataBlockPiece
// and let go of it with QoRpDataBlockRelease. The pieces go in a list whose free function is
// QoRpDataPieceFree; each piece and each row is freed like any other (a row may outlive its
// piece and the answer), and the block goes with the last of them. A piece's row list lies in
// the piece (QoUtListEmbed) and goes with it: take rows out of it, never the list itself.
struct QoTRpDataBlock;
// The bytes of a piece of n rows of count values each, of the types.
size_t QoRpDataPieceBytes(const int32_t* types, int32_t n, int32_t count);
// A zeroed block of the bytes, held by its maker until released; null when out of memory.
QoTRpDataBlock* QoRpDataBlockNew(size_t bytes, QoErr& err);
void QoRpDataBlockRelease(QoTRpDataBlock* block);
// A piece from start to stop with n rows of count values, the i-th named names[i] with data
// type types[i] and answered in made[i], appended to pieces; answers its row list, or null
// (err set) when the block has no room left for it or memory ran out (nothing added).
QoTList* QoRpDataBlockPiece(QoTRpDataBlock* block, QoTList* pieces, double start, double stop,
                            const char* const* names, const int32_t* types, int32_t n,
                            int32_t count, QoTRpDataRow** made, QoErr& err);
// The free function of a list of pieces made with QoRpDataBlockPiece: the row list, then the
// piece's share of its block.
void QoRpDataPieceFree(void* entry, QoErr& err);
// Sets entry i (0 <= i < count) of a text row to a copy of the length bytes at text, kept in the
// row's pool and NUL-terminated; a null text makes the entry null. Answers the entry, or null
// (err set and posted: out of memory, an index out of range or a row that is not a text row;
// the entry is then unchanged).
const char* QoRpDataRowSetText(QoTRpDataRow* row, int32_t i, const char* text, size_t length,
                               QoErr& err);
inline const char* QoRpDataRowSetText(QoTRpDataRow* row, int32_t i, const char* text, QoErr& err) {
  return QoRpDataRowSetText(row, i, text, text ? std::strlen(text) : 0, err);
}
// Makes room in the pool for bytes more of text (their NULs included), so that the texts
// set next take no further allocation. False when out of memory (err set).
bool QoRpDataRowReserveText(QoTRpDataRow* row, size_t bytes, QoErr& err);
// Frees an answer: its list with the list's callbacks, a describe answer's group list too.
void QoRpDataAnswerFree(QoTRpDataResult* answer, int32_t describe, QoErr& err);

// ---- the registry
// Registers one provider for a class; the first registration of a display name wins.
// Answers non-zero.
QoWord QoRpDataRegAddService(const char* className, const char* displayName, const char* service,
                             uint32_t flags, QoErr& err);
// Sends PreGetSvc<service> UpLocal to the object for each request that names a service.
void QoRpDataPreGetServices(const char* path, QoTList* requests, QoErr& err);
// The methods of the Application's Registry extension, and of the Group extension.
const QoTMethod* QoRpRegistryMethods(int32_t* count);
const QoTMethod* QoRpGroupMethods(int32_t* count);
