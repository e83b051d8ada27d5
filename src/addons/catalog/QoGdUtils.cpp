/*
 * The common ground of the catalogue databases: fixed-column records are read, searched, described
 * and turned into objects according to a schema. A search opens the schema's files into lists of
 * records, turns the queries into tests and returns pointers to the records that pass, so the
 * opened files have to outlive the result. Creation goes through one walk that names, creates,
 * fills and draws an object for each selection, with callbacks for what differs between databases.
 * Trouble with a single file or selection is posted and the work goes on.
 */
#include "addons/catalog/QoGdUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "addons/catalog/QoGdStarDb.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "platform/PxPath.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoGdUtils";

void Post(QoErr code, int line, const std::string& text = std::string()) {
  QoGdPostText(code, kFile, line, text);
}

bool StartsWith(const std::string& w, const char* prefix) {
  return w.compare(0, std::strlen(prefix), prefix) == 0;
}

// Takes off blanks only; line ends stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The base of a database path: cut at the first occurrence of the main file extension.
std::string BaseOf(const std::string& path, const std::string& mainExt) {
  // An empty extension would be found at position 0 and cut the whole path away.
  if (mainExt.empty()) return path;
  const size_t at = path.find(mainExt);
  return at == std::string::npos ? path : path.substr(0, at);
}

// Tries each file of the schema beside the base: base "data/x" and extension ".bn" give
// "data/x.bn". A missing or empty file is posted and left out, so the list can be shorter than the
// schema and has to be searched by extension, not by index.
bool OpenAppend(const QoTGdDatabase* db, const std::string& base, QoTList* list) {
  bool any = false;
  for (const QoTGdFile& f : db->files) {
    const std::string path = base + f.ext;
    FILE* s = pyx::platform::openFile(path, "rb");
    if (!s) {
      Post(QO_GD_ERR_TEXT, __LINE__, "Database file " + path + " not found or not readable.");
      continue;
    }
    QoErr e = 0;
    std::vector<std::string> records = QoGdReadRecords(s, f.recordLength, e);
    std::fclose(s);
    if (records.empty()) {
      Post(QO_GD_ERR_TEXT, __LINE__, "No records found in database file " + path + ".");
      continue;
    }
    auto* r = new QoTGdFileRecords();
    r->ext = f.ext;
    r->records = std::move(records);
    // The record block now belongs to the list; lists from QoGdNewFileList delete it through
    // QoGdFileRecordsFree.
    QoUtListAddEntry(r, list, e);
    any = true;
  }
  return any;
}

QoTGdFileRecords* FileOf(QoTList* list, const std::string& ext) {
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* r = static_cast<QoTGdFileRecords*>(list->entries[i]);
    if (r->ext == ext) return r;
  }
  return nullptr;
}

// Reusable scratch texts of the matcher: no allocation once they have grown.
struct Scratch {
  std::string value, pattern;
};

// Compares characters, not numbers, with both ends included and trailing blanks ignored. "M31"
// lies between "M1" and "M4", but "M100" lies below "M2". An empty upper bound lets only an empty
// value through.
bool RangeText(const std::string& v, const QoTGdQuery& q) {
  const std::string value = TrimRight(v), lo = TrimRight(q.first), hi = TrimRight(q.second);
  return lo.compare(value) <= 0 && value.compare(hi) <= 0;
}

// Decimal value of a field text; false when it holds no number.
bool RealOf(const std::string& text, double& out) {
  const char* p = text.c_str();
  char* end = nullptr;
  out = std::strtod(p, &end);
  // Nothing was consumed, so the text is blank or not a number; without this test a blank field
  // would count as 0.
  if (end == p) return false;
  while (*end == ' ' || *end == '\r' || *end == '\n' || *end == '\t') ++end;
  // Only white space may follow: "12.5" with a line end passes, while "12.5x" and "inf" do not.
  return *end == '\0' && std::isfinite(out);
}

}  // namespace

// Posts the place first and then, if there is a text, a second entry under the same code with the
// text in the source's position.
void QoGdPostText(QoErr code, const char* source, int line, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  if (!text.empty()) QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

// ---------------------------------------------------------------- small pieces

std::string QoGdFieldText(const std::string& record, const QoTGdField& f) {
  const size_t off = static_cast<size_t>(f.offset);
  // Records can be shorter than the schema says. A field that starts past the end is empty, and
  // one that runs over it is clipped: offset 8 and length 5 in a record of 10 characters give 2.
  if (off >= record.size()) return std::string();
  return record.substr(off, std::min(static_cast<size_t>(f.length), record.size() - off));
}

// A value that starts with a blank is cut to its first word, while others keep their inner blanks:
// "  12 34" gives "12" but "Alpha Cen " gives "Alpha Cen". A blank field is already empty after
// the trailing trim.
std::string QoGdFieldValue(const std::string& text) {
  std::string v = text;
  while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
  if (!v.empty() && v[0] == ' ') {
    const size_t a = v.find_first_not_of(' ');
    const size_t b = v.find(' ', a);
    v = v.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
  return v;
}

// Reads leading digits and never fails: "00042" gives 42, "12A" gives 12, and a blank text gives
// 0, which callers cannot tell from a real zero. Digits stop being taken once the value reaches
// 2^40, so the multiplication cannot overflow.
int64_t QoGdIntValue(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  int64_t v = 0;
  while (*p >= '0' && *p <= '9' && v < (int64_t{1} << 40)) v = v * 10 + (*p++ - '0');
  return neg ? -v : v;
}

const QoTGdFile* QoGdSchemaFile(const QoTGdDatabase* db, const std::string& ext) {
  if (!db) return nullptr;
  for (const QoTGdFile& f : db->files)
    if (f.ext == ext) return &f;
  return nullptr;
}

// Accepts a null file, so a lookup can be chained onto QoGdSchemaFile without a test in between.
const QoTGdField* QoGdFileField(const QoTGdFile* file, const std::string& name) {
  if (!file) return nullptr;
  for (const QoTGdField& f : file->fields)
    if (f.name == name) return &f;
  return nullptr;
}

// The database is found by sending a message from the given object, and the pointer comes back as
// a word. Callers here only borrow it and do not free it. Null always comes with err set and a
// message posted.
QoTGdDatabase* QoGdGetDatabase(const char* objectPath, const char* dbName, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* db = objectPath && dbName
                 ? reinterpret_cast<QoTGdDatabase*>(ExecFirst(objectPath, QO_UPLOCAL, "GenDbGet",
                                                              reinterpret_cast<QoWord>(dbName), e))
                 : nullptr;
  if (!db) {
    err = QO_GD_ERR;
    Post(err, __LINE__, std::string(dbName ? dbName : "(no name)") + " database not registered");
  }
  return db;
}

// The pointer leads into the selection's own records, so it holds only while no record is added or
// removed.
const std::string* QoGdMainRecord(const QoTGdDatabase* db, const QoTGdSelection* sel) {
  if (!db || !sel) return nullptr;
  for (const QoTGdRecordRef& r : sel->records)
    if (r.ext == db->mainFileExt) return &r.record;
  return nullptr;
}

// ---------------------------------------------------------------- update status

namespace {
// Reads words until END is followed by a word starting with DATABASEUPDATE, or until the stream
// ends. Keywords match in either case, and other words are passed over.
QoWord StatusLoad(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* st = reinterpret_cast<QoTGdUpdateStatus*>(data);
  if (!s || !st) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return 0;
  }
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (k == "LASTUPDATE") {
      if (!QoDbReadWord(s, w)) break;
      QoErr e;
      // The old text is freed before it is replaced, so with several entries the last one stays.
      QoMMemFree(st->lastUpdate, e);
      st->lastUpdate = QoDbNewText(w, e);
    } else if (StartsWith(k, "END")) {
      // The word after END is consumed in any case; if it closes some other block, reading simply
      // goes on.
      std::string next;
      if (!QoDbReadWord(s, next)) break;
      if (StartsWith(QoDbUpper(next), "DATABASEUPDATE")) break;
    }
  }
  return 0;
}
}  // namespace

// Reads "db/Star.gd" for directory "db" and name "Star". Null with no error means that the file
// could not be opened. The caller frees the result with QoGdUpdateStatusFree.
QoTGdUpdateStatus* QoGdReadUpdateStatus(const char* directory, const char* name, QoErr& err) {
  err = 0;
  if (!directory || !name) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += std::string(name) + ".gd";
  FILE* f = pyx::platform::openFile(path, "rb");
  if (!f) return nullptr;
  auto* st = new QoTGdUpdateStatus();
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (table) {
    QoDbParserAddKeyword(table, "DatabaseUpdate", StatusLoad, reinterpret_cast<QoWord>(st), e);
    // A parse error is not passed on; the status comes back with what had been read by then.
    QoErr pe = 0;
    QoDbParserParse(f, table, "DatabaseUpdate", pe);
    QoDbParserDelete(table, e);
  }
  std::fclose(f);
  return st;
}

void QoGdUpdateStatusFree(QoTGdUpdateStatus* st) {
  if (!st) return;
  QoErr e;
  // The text and the struct come from different allocators, so each is released by its own.
  QoMMemFree(st->lastUpdate, e);
  delete st;
}

// ---------------------------------------------------------------- list callbacks

void QoGdFileRecordsFree(void* p, QoErr& err) {
  err = 0;
  delete static_cast<QoTGdFileRecords*>(p);
}
void QoGdQueryEntryFree(void* p, QoErr& err) {
  err = 0;
  delete static_cast<QoTGdQueryEntry*>(p);
}
int QoGdQueryEntryCompare(const void* a, const void* b) {
  const int c = static_cast<const QoTGdQueryEntry*>(a)->query.fieldName.compare(
      static_cast<const QoTGdQueryEntry*>(b)->query.fieldName);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
void QoGdSelectionFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTGdSelection*>(p);
  if (!s) return;
  delete s->tle;
  delete s;
}
// Each argument is the address of something that begins with a text pointer, hence the extra step
// through a pointer before the comparison.
int QoGdCompareFirstText(const void* a, const void* b) {
  const int c =
      std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
// Deleting this list also deletes the opened records, and with them the texts that search results
// point to.
QoTList* QoGdNewFileList(QoErr& err) {
  return QoUtListCreate(QoGdFileRecordsFree, nullptr, QO_LIST_APPEND, err);
}

// Results of a search must no longer be in use, because the records they point to go with the file
// lists. The pointers are reset so that the struct can be filled again; QoGdAddQuery, for one,
// makes a new list when it finds null.
void QoGdSearchClear(QoTGdSearch* s) {
  if (!s) return;
  QoErr e;
  QoUtListDelete(s->mainFiles, e);
  QoUtListDelete(s->ownFiles, e);
  QoUtListDelete(s->queries, e);
  QoUtListDelete(s->defaultFields, e);
  s->mainFiles = s->ownFiles = s->queries = s->defaultFields = nullptr;
}

// ---------------------------------------------------------------- reading

std::vector<std::string> QoGdReadRecords(FILE* s, int32_t recordLength, QoErr& err) {
  err = 0;
  std::vector<std::string> out;
  // A length of 1 would leave pieces of 0 characters, and the loop below would never advance.
  if (!s || recordLength < 2) {
    err = QO_GD_ERR;
    Post(err, __LINE__, "A database file is read with a record length of 2 or more");
    return out;
  }
  std::string all;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, s)) > 0) all.append(buf, n);
  // Splits as fgets would with a buffer of this length: a record ends after a line end or after
  // recordLength - 1 characters. With length 6, "ABCDEFG\nH" becomes "ABCDE", "FG\n" and "H". Line
  // ends stay in the records.
  const size_t most = static_cast<size_t>(recordLength) - 1;
  out.reserve(all.size() / most + 1);
  size_t at = 0;
  while (at < all.size()) {
    const size_t limit = std::min(most, all.size() - at);
    const void* nl =
        std::memchr(all.data() + at, '\n',
                    limit);  // NOLINT(bugprone-not-null-terminated-result): a search, no copy
    const size_t len =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - (all.data() + at)) + 1 : limit;
    out.emplace_back(all, at, len);
    at += len;
  }
  return out;
}

// The named file itself must open, or the call fails; of the schema's files beside it, each may be
// missing. The user's own files are added only if the caller passes a list for them and the
// database has them switched on with a path.
void QoGdOpenFiles(const QoTGdDatabase* db, const char* dataFile, QoTList* mainFiles,
                   QoTList* ownFiles, QoErr& err) {
  err = 0;
  if (!db || !dataFile || !mainFiles) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return;
  }
  FILE* probe = pyx::platform::openFile(dataFile, "rb");
  if (!probe || db->files.empty() || db->mainFileExt.empty()) {
    if (probe) std::fclose(probe);
    err = QO_GD_ERR;
    Post(err, __LINE__,
         probe ? std::string("The ") + (db->typeName ? db->typeName : "") +
                     " database has no schema to read " + dataFile
               : std::string("Database file ") + dataFile + " not found or not readable.");
    return;
  }
  std::fclose(probe);
  OpenAppend(db, BaseOf(dataFile, db->mainFileExt), mainFiles);
  if (ownFiles && db->useMyDb && db->myDb && *db->myDb)
    OpenAppend(db, BaseOf(db->myDb, db->mainFileExt), ownFiles);
}

// ---------------------------------------------------------------- searching

QoTList* QoGdSearch(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err) {
  err = 0;
  if (!ownerPath || !dbName || !search) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, dbName, err);
  if (!db) return nullptr;
  QoErr e = 0;
  // Each search starts from fresh file lists, which ends the life of the results of the search
  // before.
  QoUtListDelete(search->mainFiles, e);
  search->mainFiles = QoGdNewFileList(err);
  if (!search->mainFiles) return nullptr;
  if (db->useMyDb) {
    QoUtListDelete(search->ownFiles, e);
    search->ownFiles = QoGdNewFileList(err);
  }
  // A database may bring its own browse function; the default one matches the queries against the
  // main file's fields.
  QoTGdBrowseFn browse = db->browse ? db->browse : QoGdDefaultBrowse;
  return browse(ownerPath, dbName, search, err);
}

// Checks and opens what a browse needs. The file returned is borrowed from search->mainFiles. The
// lists must exist beforehand: QoGdSearch makes the file lists and QoGdAddQuery the query list.
// The arguments module and what serve only the messages.
QoTGdFileRecords* QoGdBrowseOpen(const char* ownerPath, QoTGdSearch* search, const char* module,
                                 const char* what, QoTGdDatabase*& db, QoErr& err) {
  err = 0;
  db = nullptr;
  if (!search || search->dbName.empty() || search->dataFile.empty() || !search->queries ||
      !search->mainFiles) {
    err = QO_GD_ERR;
    QoGdPostText(
        err, module, __LINE__,
        std::string(what) + " needs its database name, data file, query entries and file list");
    return nullptr;
  }
  db = QoGdGetDatabase(ownerPath, search->dbName.c_str(), err);
  if (!db) return nullptr;
  QoGdOpenFiles(db, search->dataFile.c_str(), search->mainFiles,
                db->useMyDb ? search->ownFiles : nullptr, err);
  // QoGdOpenFiles treats a missing schema file as no error, so the main file's presence has to be
  // tested here.
  QoTGdFileRecords* main = err ? nullptr : FileOf(search->mainFiles, db->mainFileExt);
  if (!main) {
    err = QO_GD_ERR;
    QoGdPostText(QO_GD_ERR_TEXT, module, __LINE__,
                 search->dataFile + " database not found or not readable.");
  }
  return main;
}

// Matches the main file first and then the user's own, so in an unsorted result the own records
// come last. Giving an order function makes the result sorted. Null with no error means that
// nothing matched.
QoTList* QoGdBrowseMatching(const char* ownerPath, QoTGdSearch* search, const QoTGdBrowseKind& kind,
                            QoErr& err) {
  QoTGdDatabase* db = nullptr;
  QoTGdFileRecords* main = QoGdBrowseOpen(ownerPath, search, kind.module, kind.what, db, err);
  if (!main) return nullptr;
  QoTList* result =
      QoUtListCreate(QoUtListNoFree, kind.order, kind.order ? QO_LIST_SORTED : QO_LIST_APPEND, err);
  if (!result) return nullptr;
  kind.match(db, search, main, result, err);
  if (!err && db->useMyDb && search->ownFiles)
    if (QoTGdFileRecords* own = FileOf(search->ownFiles, db->mainFileExt))
      kind.match(db, search, own, result, err);
  QoErr e = 0;
  if (err || result->count == 0) {
    // Only the list goes; its entries are texts inside the opened files.
    QoUtListDeleteShallow(result, e);
    return nullptr;
  }
  return result;
}

// The name argument is not used, since the opening step takes the database name from the search.
QoTList* QoGdDefaultBrowse(const char* ownerPath, const char*, QoTGdSearch* search, QoErr& err) {
  return QoGdBrowseMatching(ownerPath, search, {kFile, "A search", nullptr, QoGdMatchRecords}, err);
}

// Prepares the queries once for each file, so that the loop over the records has no lookups or
// unit conversions left. The tests point into the search's queries and the schema, so both must
// stay unchanged while they are used.
bool QoGdQueryTests(const QoTGdDatabase* db, const QoTGdSearch* search,
                    const QoTGdFileRecords* file, const QoTGdResult& result,
                    std::vector<QoTGdQueryTest>& tests, QoErr& err) {
  err = 0;
  tests.clear();
  if (!db || !search || !file || !result.list) {
    err = QO_GD_ERR;
    QoGdPostText(err, result.module, __LINE__, std::string());
    return false;
  }
  // A query the matcher cannot carry out is refused whole rather than counted as passed,
  // which would make it match every record.
  const QoTGdFile* schema = QoGdSchemaFile(db, file->ext);
  for (int32_t i = 0; search->queries && i < search->queries->count; ++i) {
    auto* qe = static_cast<const QoTGdQueryEntry*>(search->queries->entries[i]);
    if (qe->operation != 0) {
      err = QO_GD_ERR_TEXT;
      QoGdPostText(err, result.module, __LINE__,
                   "Query operation for field " + qe->query.fieldName + " is advanced.");
      return false;
    }
    if (qe->query.relation != 0 && qe->query.relation != 1) {
      err = QO_GD_ERR_TEXT;
      QoGdPostText(err, result.module, __LINE__,
                   "Query relation for field " + qe->query.fieldName + " is advanced.");
      return false;
    }
    const QoTGdField* f = QoGdFileField(schema, qe->query.fieldName);
    if (!f) continue;  // a field of another file never filters this one
    // Turns the file's unit into the internal one by a single multiplication: if one file unit is
    // 1000 internal units, a field "12.5" is compared as 12500. This holds only for units that
    // differ by scale and not by an offset. Star angles are left out when the caller reads them as
    // packed texts.
    double factor = 1.0;
    if (qe->query.relation == 1 && f->dataType == 0 && f->dimension != 6 &&
        !(result.starAngles &&
          (f->name == "Right Ascension (J2000)" || f->name == "Declination (J2000)"))) {
      QoErr ue = 0;
      const int32_t internal = QoUtUnitsGetInternalUnit(f->dimension, ue);
      double one = 1.0, out = 0;
      if (!ue) factor = QoUtUnitsConvert(&one, f->unit, &out, internal, ue);
      // The matcher tests the factor for being finite, so no record passes on such a field.
      if (ue) factor = NAN;  // no value of this field can be compared
    }
    tests.push_back({&qe->query, f, factor});
  }
  return true;
}

// A record has to pass every test, and with no tests every record passes. If the queries are
// refused, the result list stays untouched and err is set.
void QoGdMatchRecords(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file,
                      QoTList* result, QoErr& err) {
  std::vector<QoTGdQueryTest> tests;
  if (!QoGdQueryTests(db, search, file, {result, kFile, true}, tests, err)) return;
  Scratch sc;
  QoErr e = 0;
  for (const std::string& rec : file->records) {
    bool pass = true;
    for (const QoTGdQueryTest& t : tests) {
      const QoTGdField& f = *t.f;
      sc.value.assign(QoGdFieldText(rec, f));
      if (t.q->relation == 0) {
        // The number is written anew without padding, so the pattern "42" finds a field holding
        // "00042".
        if (f.dataType == 1)
          sc.value = std::to_string(static_cast<int32_t>(QoGdIntValue(sc.value)));
        sc.pattern.assign(t.q->first);
        pass = QoUtStrWildMatch(sc.pattern.data(), sc.value.data(), e) == 1;
      } else if (f.dataType == 0) {
        double v = 0;
        if (f.name == "Right Ascension (J2000)" || f.name == "Declination (J2000)") {
          // Blanks among the digits are read as zeros by the angle readers, so a blank field would
          // otherwise count as an angle of 0 and match a range around it.
          if (sc.value.find_first_not_of(" \r\n") == std::string::npos) {
            pass = false;
          } else {
            QoErr ce = 0;
            v = f.name[0] == 'R' ? QoGdStarRaToRadians(sc.value.c_str(), ce)
                                 : QoGdStarDecToRadians(sc.value.c_str(), ce);
            pass = !ce && std::isfinite(v);
          }
        } else {
          pass = RealOf(sc.value, v) && std::isfinite(t.factor);
          v *= t.factor;
        }
        // Both ends belong to the range. The test comes after pass, so a value that could not be
        // read is never compared.
        pass = pass && t.q->realMin <= v && v <= t.q->realMax;
      } else if (f.dataType == 1) {
        const int64_t v = QoGdIntValue(sc.value);
        pass = t.q->intMin <= v && v <= t.q->intMax;
      } else if (f.dataType == 2) {
        pass = RangeText(sc.value, *t.q);
      } else {
        // A range over any other data type has no meaning here, so the record fails.
        pass = false;
      }
      if (!pass) break;
    }
    if (pass) QoUtListAddEntry(const_cast<char*>(rec.c_str()), result, e);
  }
}

// Null has two meanings: with err set, the arguments or the schema are unusable; without it, the
// file merely has no field of that name.
const QoTGdField* QoGdFindField(const QoTGdDatabase* db, const char* ext, const char* fieldName,
                                QoErr& err) {
  err = 0;
  if (!db || !ext || !fieldName || db->files.empty()) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  const QoTGdFile* f = QoGdSchemaFile(db, ext);
  if (!f || f->fields.empty()) {
    err = QO_GD_ERR;
    Post(err, __LINE__, std::string("The database file ") + ext + " has no fields");
    return nullptr;
  }
  return QoGdFileField(f, fieldName);
}

// Keeps one entry for each field name, so a second query on a field overwrites the first. The type
// behind the two pointers depends on valueKind: 0 is double, 1 is int32_t, and anything else is
// text.
void QoGdAddQuery(QoTGdSearch* search, int32_t operation, const char* fieldName, int32_t valueKind,
                  int32_t relation, const void* first, const void* second, QoErr& err) {
  err = 0;
  if (!search || !fieldName || !first) {
    err = QO_GD_ERR;
    Post(QO_GD_ERR_TEXT, __LINE__, "Unable to add query entry.");
    return;
  }
  if (!search->queries) {
    search->queries =
        QoUtListCreate(QoGdQueryEntryFree, QoGdQueryEntryCompare, QO_LIST_APPEND, err);
    if (!search->queries) return;
  }
  QoTGdQueryEntry* entry = nullptr;
  for (int32_t i = 0; i < search->queries->count; ++i) {
    auto* q = static_cast<QoTGdQueryEntry*>(search->queries->entries[i]);
    if (q->query.fieldName == fieldName) entry = q;
  }
  const bool made = !entry;
  if (made) {
    entry = new QoTGdQueryEntry();
    entry->query.fieldName = fieldName;
  }
  entry->operation = operation;
  entry->query.relation = relation;
  if (valueKind == 0) {
    entry->query.realMin = *static_cast<const double*>(first);
    // Without a second value the upper bound keeps what the entry had before; only the text kind
    // resets it, to an empty text.
    if (second) entry->query.realMax = *static_cast<const double*>(second);
  } else if (valueKind == 1) {
    entry->query.intMin = *static_cast<const int32_t*>(first);
    if (second) entry->query.intMax = *static_cast<const int32_t*>(second);
  } else {
    entry->query.first = static_cast<const char*>(first);
    entry->query.second = second ? static_cast<const char*>(second) : "";
  }
  // An entry that was found is already in the list and was changed in place; adding it again would
  // list it twice.
  if (made) QoUtListAddEntry(entry, search->queries, err);
}

QoTList* QoGdDefaultFieldNames(const char* ownerPath, const char* dbName, QoErr& err) {
  err = 0;
  if (!dbName) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, dbName, err);
  if (!db) return nullptr;
  if (db->files.empty()) {
    err = QO_GD_ERR;
    Post(err, __LINE__, std::string(dbName) + " database schema unavailable");
    return nullptr;
  }
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  QoErr e = 0;
  // Goes through all files of the schema and takes the fields marked with display 0. A name that
  // occurs in two files is listed twice.
  for (const QoTGdFile& f : db->files)
    for (const QoTGdField& fd : f.fields)
      if (fd.display == 0) QoUtListAddEntry(QoDbNewText(fd.name, e), out, e);
  return out;
}

// Writes one line for each shown field: name, tabs, value and description. The walk frees the text
// with QoMMemFree, and any other caller has to do the same.
char* QoGdDescribeRecords(const char* ownerPath, const char* dbName, const QoTGdSelection* sel,
                          QoErr& err) {
  err = 0;
  if (!ownerPath || !dbName || !sel) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, dbName, err);
  if (!db) return nullptr;
  if (db->files.empty()) {
    err = QO_GD_ERR;
    Post(err, __LINE__, std::string(dbName) + " database schema unavailable");
    return nullptr;
  }
  std::string text;
  text.reserve(1024);
  const std::string* previous = nullptr;
  for (const QoTGdRecordRef& r : sel->records) {
    const QoTGdFile* file = QoGdSchemaFile(db, r.ext);
    if (!file || file->fields.empty()) continue;
    for (const QoTGdField& f : file->fields) {
      // The key repeats in the companion records, so it is written only where it would be the very
      // first line.
      if (f.name == db->keyFieldName && !text.empty()) continue;
      if (f.display == 2) continue;
      const std::string value = QoGdFieldValue(QoGdFieldText(r.record, f));
      const size_t n = f.name.size();
      // With tab stops every 8 columns the values line up at column 24: a name of 4 characters
      // needs three tabs, one of 10 needs two and one of 18 needs one.
      const char* gap = n < 8 ? "\t\t\t" : n < 16 ? "\t\t" : "\t";
      // When the same field follows itself, as with several records of one companion file, the
      // name is left out and the line starts with the tabs.
      const bool cont = previous && *previous == f.name;
      if (!cont) text += f.name == "East Longitude" ? std::string("Longitude") : f.name;
      text += gap;
      text += value;
      if (!f.description.empty()) text += " " + f.description;
      text += "\r\n";
      // Points into the schema, which outlives the loop, and not into the record.
      previous = &f.name;
    }
  }
  auto* out = static_cast<char*>(QoMMemAlloc(text.size() + 1, 1, err));
  if (!out) return nullptr;
  QoMMemCopy(text.data(), out, text.size());
  return out;
}

// Gathers lines into the block until "END" is followed by the block's name. END counts in either
// case but the name must match exactly: for "Foo", the line "end  Foo" closes the block while "END
// foo" is stored as text. Blank lines are not stored.
QoWord QoGdReadLineBlock(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* block = reinterpret_cast<QoTGdLineBlock*>(data);
  if (!s || !block) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return 0;
  }
  for (;;) {
    std::string line = QoUtStrReadLine(s);
    if (line.empty()) {
      // An empty line and the end of the stream look the same here, so one more character decides.
      // A line end is consumed, CR and LF together, and any other character is put back for the
      // next line.
      int c = std::fgetc(s);
      if (c == EOF) break;
      if (c == '\r') c = std::fgetc(s);
      if (c != '\n' && c != EOF) std::ungetc(c, s);
      continue;
    }
    const std::string up = QoDbUpper(line);
    // Asking for a blank or tab after END keeps words such as "ENDING" as ordinary text.
    if (StartsWith(up, "END") && up.size() > 3 && (up[3] == ' ' || up[3] == '\t')) {
      std::string rest = line.substr(4);
      while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
      if (rest == block->name) break;
    }
    block->lines.push_back(line);
  }
  return 0;
}

// ---------------------------------------------------------------- creation walk

std::string QoGdObjectName(const std::string& text) {
  // The fixing function changes the text in place, so it works on a terminated copy. The result
  // can be empty, and callers test for that.
  std::vector<char> buf(text.begin(), text.end());
  while (!buf.empty() && (buf.back() == '\n' || buf.back() == '\r')) buf.pop_back();
  buf.push_back('\0');
  QoUtFixObjectName(buf.data());
  return buf.data();
}

// The C text from the object layer is copied and freed here. On failure the result is empty, so
// callers that test the name need not look at err.
std::string QoGdUniqueName(const std::string& classPath, const std::string& name, QoErr& err) {
  err = 0;
  char* u = QoUtMakeUniqueInstName(classPath.c_str(), name.c_str(), err);
  if (!u) return std::string();
  std::string out = u;
  QoErr e;
  QoMMemFree(u, e);
  return out;
}

// Gathers the objects in the constellation of that name, making it only if the name is still free;
// an existing one simply receives them. A name of blanks alone is refused, because nothing is left
// of it after trimming.
void QoGdMakeConstellation(const char* parentPath, const char* name, QoTList* objects,
                           const char* message, QoErr& err) {
  err = 0;
  const std::string cname = QoGdObjectName(TrimRight(name ? name : ""));
  if (cname.empty()) {
    err = QO_GD_ERR;
    Post(err, __LINE__, "The constellation has no name; the new objects are not gathered");
    return;
  }
  const std::string slot = std::string(parentPath) + "/Constellation";
  const std::string path = slot + "/" + cname;
  QoErr e = 0;
  bool made = false;
  if (QoUtIsInstNameFree(slot.c_str(), cname.c_str(), e)) {
    QoUtCreateInst(slot.c_str(), cname.c_str(), err);
    if (err) {
      Post(err, __LINE__, "The constellation " + path + " could not be created");
      return;
    }
    Exec(path.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
    made = true;
  }
  ExecFirst(path.c_str(), QO_UPLOCAL, message, reinterpret_cast<QoWord>(objects), e);
  // Only a constellation made by this call is announced to the browser.
  if (made)
    ExecFirst(path.c_str(), QO_UPLOCAL, "UiBrowsAddInst", QoUtGetInstData(path.c_str(), e), e);
}

// For each selection the order is name, create, InitGfx, defaults, apply, DrawGfx, description.
// Null comes back only if the arguments, the database or the list fail. After that a list is
// returned even when err is set, and err then holds the last failure to create or fill an object.
QoTList* QoGdAddInstancesWalk(const char* parentPath, QoTList* selections, const QoTGdAddSpec& spec,
                              QoErr& err) {
  err = 0;
  if (!parentPath || !selections) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(parentPath, spec.dbName, err);
  if (!db) return nullptr;
  const std::string slot = std::string(parentPath) + "/" + spec.className;
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  std::string last;
  QoErr e = 0;
  for (int32_t i = 0; i < selections->count; ++i) {
    auto* sel = static_cast<const QoTGdSelection*>(selections->entries[i]);
    const std::string* main = QoGdMainRecord(db, sel);
    // one selection without its main record does not cost the user the ones after it
    if (!main) {
      Post(QO_GD_ERR, __LINE__,
           "Selection " + std::to_string(i + 1) + " has no record of the " + spec.dbName +
               " main file " + db->mainFileExt + "; it is skipped");
      continue;
    }
    std::string name = QoGdObjectName(TrimRight(spec.name(db, *main, spec.data)));
    QoErr ne = 0;
    // Made unique before creation, so two records with the same name become two objects.
    if (!name.empty()) name = QoGdUniqueName(slot, name, ne);
    if (name.empty() || ne) {
      Post(QO_GD_ERR, __LINE__,
           "Selection " + std::to_string(i + 1) + " of the " + spec.dbName +
               " database gives no object name; it is skipped");
      continue;
    }
    QoErr ce = 0;
    QoUtCreateInst(slot.c_str(), name.c_str(), ce);
    if (ce) {
      err = ce;
      Post(ce, __LINE__, "Cannot create " + slot + "/" + name);
      continue;
    }
    const std::string path = slot + "/" + name;
    Exec(path.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
    // Defaults come before the callback; the other way round they could overwrite what the record
    // supplies.
    if (spec.loadDefault)
      ExecFirst(path.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(path.c_str()), e);
    QoErr ae = 0;
    if (spec.apply) spec.apply(path.c_str(), db, sel, *main, spec.data, ae);
    // The error is kept for the caller, but the object stays and is drawn and listed like the
    // others.
    if (ae) err = ae;
    Exec(path.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
    QoErr de = 0;
    if (char* d = QoGdDescribeRecords(parentPath, spec.dbName, sel, de)) {
      ExecFirst(path.c_str(), QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(d), e);
      // The text is freed right after the message, so it is valid only while that message is
      // handled.
      QoMMemFree(d, e);
    }
    // The entries are the instance data of the objects, not their paths, and the list does not own
    // them.
    QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(path.c_str(), e)), out, e);
    last = path;
  }
  // One message for the whole list, sent through the last object made, takes the place of one for
  // each object.
  if (!last.empty()) {
    ExecFirst(last.c_str(), QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(out), e);
    ExecFirst(last.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  // With a threshold of 2, a single new object makes no constellation. The test for more than 0
  // matters if a threshold of 0 is given. A failure here is posted but does not reach err.
  if (spec.constellation && out->count >= spec.threshold && out->count > 0) {
    QoErr ke = 0;
    QoGdMakeConstellation(parentPath, spec.constellationName, out, spec.constellationMessage, ke);
  }
  return out;
}
