// Data providers: the registry of which provider each class offers, and the records of the
// describe and data protocol every provider follows.
#pragma once
#include <cstdio>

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
  int32_t wantData;     // 0 describe, 1 data
  QoTList* intervals;   // QoTUtInterval, or null
  double* step;         // s, or null
  const char* group;
  QoTList* elements;    // element names
  QoTRpSecondObject second;
};

struct QoTRpDataAnswer {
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

// Ownership of the values: the row owns its value array. For a text row (made with data type
// QO_RP_TEXT or QO_RP_NUMBER_TEXT) it owns each text too: every entry is its own QoMMem block
// (or null), never a pointer into the array's block nor a borrowed text. Whoever takes `values`
// out of a row takes the texts with it and sets `values` to null; QoRpDataRowFree frees the texts
// of the array it still holds. QoRpDataRowNew and qorp::TextRow make rows that keep this rule.
struct QoTRpDataRow {
  const char* name;  // borrowed from the request
  char* label;
  int32_t* dataTypeOverride;
  int32_t* unitTypeOverride;
  int32_t count;
  void* values;  // doubles, int32 or text pointers by the element's data type
  QoTList* extra;
  int32_t valueType;  // the data type the row was made with: what `values` holds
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
                               int32_t dataType, int32_t unitType, uint32_t statistics,
                               QoErr& err);
// A row of count values of the type (zeroed; a text row's entries are null until set, each to a
// text of its own).
QoTRpDataRow* QoRpDataRowNew(const char* name, int32_t dataType, int32_t count, QoErr& err);
// Frees an answer: its list with the list's callbacks, a describe answer's group list too.
void QoRpDataAnswerFree(QoTRpDataAnswer* answer, int32_t describe, QoErr& err);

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
