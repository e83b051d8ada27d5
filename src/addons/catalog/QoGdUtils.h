// Reading the data files of a catalogue database, searching them with a list of query
// entries, looking fields up, describing selected records, and the procedure by which the
// databases turn selected records into objects.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "addons/catalog/QoGdRegister.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// One opened data file: its records in file order. The walk cursor lets calls in ascending
// key order go on where the last one stopped.
struct QoTGdFileRecords {
  std::string ext;
  std::vector<std::string> records;
  size_t resumeAt = 0;     // first record with a key above resumeKey
  int64_t resumeKey = -1;  // key of the last walk; -1 none
};

struct QoTGdQuery {
  std::string fieldName;
  int32_t relation = 0;  // 0 pattern, 1 range, other values advanced
  std::string first;     // pattern, or the lower bound of a text range
  std::string second;    // upper bound of a text range
  int32_t intMin = 0, intMax = 0;
  double realMin = 0, realMax = 0;  // internal unit of the field's dimension; radians for RA/Dec
};

struct QoTGdQueryEntry {
  int32_t operation = 0;  // 0 plain; any other value is advanced and refused
  QoTGdQuery query;
};

struct QoTGdSearch {
  std::string dbName;
  std::string dataFile;
  QoTList* mainFiles = nullptr;      // QoTGdFileRecords, filled by the browse function
  QoTList* ownFiles = nullptr;       // QoTGdFileRecords of the user's own database
  QoTList* queries = nullptr;        // QoTGdQueryEntry, one per field name
  QoTList* defaultFields = nullptr;  // texts
};

struct QoTGdRecordRef {
  std::string ext;
  std::string record;
};

// One selected catalogue entry.
struct QoTGdSelection {
  std::vector<QoTGdRecordRef> records;  // the main file's record among them
  QoTTle* tle = nullptr;                // owned; satellites only
};

struct QoTGdUpdateStatus {
  char* lastUpdate = nullptr;  // owned (QoMMem), or null
};

// ---- the update status file <directory>/<name>.gd; null without error when absent
QoTGdUpdateStatus* QoGdReadUpdateStatus(const char* directory, const char* name, QoErr& err);
void QoGdUpdateStatusFree(QoTGdUpdateStatus* status);

// ---- searching
QoTList* QoGdSearch(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err);
QoTList* QoGdDefaultBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* search,
                           QoErr& err);
// What a browse shares with every other: the search checked (`what` names the search in the
// post), its database found and its files opened; the main file's records, or null with err
// set and the reason posted in the name of `module`.
QoTGdFileRecords* QoGdBrowseOpen(const char* ownerPath, QoTGdSearch* search, const char* module,
                                 const char* what, QoTGdDatabase*& db, QoErr& err);
// A browse that matches record by record: the main file's records, then those of the
// user's own file, into a list kept in `order` (null: in match order).
struct QoTGdBrowseKind {
  const char* module;  // the module the posts name
  const char* what;    // "A search", "A city search" ...
  QoTListCmpFn order;
  void (*match)(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file,
                QoTList* result, QoErr& err);
};
QoTList* QoGdBrowseMatching(const char* ownerPath, QoTGdSearch* search, const QoTGdBrowseKind& kind,
                            QoErr& err);
void QoGdOpenFiles(const QoTGdDatabase* db, const char* dataFile, QoTList* mainFiles,
                   QoTList* ownFiles, QoErr& err);
// Records of at most recordLength - 1 characters each, a line end included; empty when the
// file has none.
std::vector<std::string> QoGdReadRecords(FILE* stream, int32_t recordLength, QoErr& err);
void QoGdMatchRecords(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file,
                      QoTList* result, QoErr& err);
// What every matcher tests the records of a file with: one test a query of a field the file
// has, with the factor from the field's file unit to its internal one (NaN when there is
// none; the star angles, read by their own rule, keep 1 when `starAngles`). False, err set
// and posted in the name of `module`, for a missing argument or a query the matcher cannot
// carry out.
struct QoTGdQueryTest {
  const QoTGdQuery* q;
  const QoTGdField* f;
  double factor;
};
struct QoTGdResult {
  QoTList* list;       // where the matching records go
  const char* module;  // the module the posts name
  bool starAngles;
};
bool QoGdQueryTests(const QoTGdDatabase* db, const QoTGdSearch* search,
                    const QoTGdFileRecords* file, const QoTGdResult& result,
                    std::vector<QoTGdQueryTest>& tests, QoErr& err);
const QoTGdField* QoGdFindField(const QoTGdDatabase* db, const char* ext, const char* fieldName,
                                QoErr& err);
void QoGdAddQuery(QoTGdSearch* search, int32_t operation, const char* fieldName, int32_t valueKind,
                  int32_t relation, const void* first, const void* second, QoErr& err);
QoTList* QoGdDefaultFieldNames(const char* ownerPath, const char* dbName, QoErr& err);
char* QoGdDescribeRecords(const char* ownerPath, const char* dbName,
                          const QoTGdSelection* selection, QoErr& err);

// A block of lines collected as texts (the combo search lists).
struct QoTGdLineBlock {
  std::string name;
  std::vector<std::string> lines;
};
QoWord QoGdReadLineBlock(FILE* stream, QoWord block, QoErr& err);

// ---- small pieces the databases share
// The field's text of a record: length characters from offset, clipped to the record.
std::string QoGdFieldText(const std::string& record, const QoTGdField& field);
// Trailing blanks removed (line ends too); a value that begins with blanks becomes its first word.
std::string QoGdFieldValue(const std::string& text);
// Integer value as C's atoi reads it (leading blanks and zeros, a sign); 0 for none.
int64_t QoGdIntValue(const std::string& text);
// The file of that extension in the schema, or null.
const QoTGdFile* QoGdSchemaFile(const QoTGdDatabase* db, const std::string& ext);
const QoTGdField* QoGdFileField(const QoTGdFile* file, const std::string& name);
// The database through GenDbGet sent UpLocal from the object; posts "%s database not
// registered" with 5000 when there is none.
QoTGdDatabase* QoGdGetDatabase(const char* objectPath, const char* dbName, QoErr& err);
// The main-file record of a selection, or null.
const std::string* QoGdMainRecord(const QoTGdDatabase* db, const QoTGdSelection* selection);

// List callbacks.
void QoGdFileRecordsFree(void* p, QoErr& err);
void QoGdQueryEntryFree(void* p, QoErr& err);
int QoGdQueryEntryCompare(const void* a, const void* b);
void QoGdSelectionFree(void* p, QoErr& err);
int QoGdCompareFirstText(const void* a, const void* b);
// A new list of QoTGdFileRecords.
QoTList* QoGdNewFileList(QoErr& err);
// Frees the search's file, query and field lists.
void QoGdSearchClear(QoTGdSearch* search);

// ---- the creation walk of every add-instances function
struct QoTGdAddSpec {
  const char* dbName;
  const char* className;  // the class slot under the parent
  int32_t loadDefault;    // send LOADDEFAULT to each new object
  int32_t constellation;  // options ask for a constellation
  const char* constellationName;
  int32_t threshold;                 // objects needed for the constellation
  const char* constellationMessage;  // "AddInstsToConst" or "AddFacsToConst"
  // Name of the object from the main record (before it is made a valid object name).
  std::string (*name)(const QoTGdDatabase* db, const std::string& mainRecord, void* data);
  // The member's own step on the new object.
  void (*apply)(const char* objectPath, const QoTGdDatabase* db, const QoTGdSelection* sel,
                const std::string& mainRecord, void* data, QoErr& err);
  void* data;
};
QoTList* QoGdAddInstancesWalk(const char* parentPath, QoTList* selections, const QoTGdAddSpec& spec,
                              QoErr& err);
// Gathers the objects into <parent>/Constellation/<name> (made when absent).
void QoGdMakeConstellation(const char* parentPath, const char* name, QoTList* objects,
                           const char* message, QoErr& err);
// "Text with trailing blanks removed, made a valid object name"; the name the unique rule of
// the class slot gives it (the name, else the name followed by 1, 2, 3 ...).
std::string QoGdObjectName(const std::string& text);
std::string QoGdUniqueName(const std::string& classPath, const std::string& name, QoErr& err);

// Posts a 5003 first post with the text.
void QoGdPostText(QoErr code, const char* source, int line, const std::string& text);
