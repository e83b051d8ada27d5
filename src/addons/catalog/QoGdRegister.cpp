/*
 * Keeps one list of catalogue database records for the process and fills each record from a schema
 * file. QoGdRegisterDatabase creates the record, appends it to the list, picks its directory from
 * the overrides or a default path, and then calls QoGdSchemaRead, whose parser hands the
 * GenericDatabase block to SchemaLoad. That reader descends to ReadFile and ReadField, which
 * consume their own blocks up to the matching END. Overrides are looked up once, at registration,
 * so QoGdDirsLoad has to run earlier to have an effect. QoGdRegistryFree empties both the list and
 * the overrides.
 */
#include "addons/catalog/QoGdRegister.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "core/QoUtil.h"
#include "platform/PxPath.h"

namespace {

constexpr const char* kFile = "QoGdRegister";

// Returns a reference to the pointer, so callers can set it as well as read it. It is null until
// the first registration and again after QoGdRegistryFree.
QoTList*& Registry() {
  static QoTList* registry = nullptr;
  return registry;
}

std::vector<QoTGdDir>& Dirs() {
  static std::vector<QoTGdDir> dirs;
  return dirs;
}

// Posts the place, then the text if there is one, under the same code. Failures of the posting are
// dropped.
void Post(QoErr code, int line, const std::string& text = std::string()) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
  if (!text.empty()) QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

// The word may be longer than the prefix but not shorter: "LENGTHS" matches "LENGTH", "LEN" does
// not.
bool StartsWith(const std::string& w, const char* prefix) {
  return w.compare(0, std::strlen(prefix), prefix) == 0;
}

// A whole word as a 32-bit integer; false (and the value kept) for anything else.
bool IntWord(const std::string& w, int32_t& out) {
  // strtoll would turn an empty word into 0 without complaint.
  if (w.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(w.c_str(), &end, 10);
  // "12x" stops at the x and fails on *end; "3000000000" fits a long long but exceeds INT32_MAX
  // and fails on the range.
  if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Reads the value word of a keyword; a value that is not an integer is posted and the
// field keeps what it had.
void ReadInt(FILE* s, const std::string& key, int32_t& out) {
  std::string w;
  // At the end of the input nothing is posted and the field keeps its value.
  if (!QoDbReadWord(s, w)) return;
  if (!IntWord(w, out))
    Post(QO_GD_ERR_TEXT, __LINE__,
         QoDbStreamPlace(s) + ": " + key + " takes an integer, not \"" + w + "\"");
}

// A word other than TRUE or FALSE, in any case, is consumed and leaves the flag alone.
void ReadFlag(FILE* s, int32_t& out) {
  std::string w;
  if (!QoDbReadWord(s, w)) return;
  w = QoDbUpper(w);
  if (w == "TRUE")
    out = 1;
  else if (w == "FALSE")
    out = 0;
}

// The code for one word depends on the dimension: DEGREES gives 60 for dimension 3, 140 for 19,
// 143 for 20 and 6 for the rest. DIMTYPE must therefore stand before UNITTYPE in the schema. An
// unknown word keeps the unit that was there.
int32_t UnitFor(const std::string& v, int32_t dim, int32_t unit) {
  if (v == "MINUTES") return 41;
  if (v == "DEGREES") return dim == 3 ? 60 : dim == 19 ? 140 : dim == 20 ? 143 : 6;
  if (v == "DEGMINSEC") return dim == 19 ? 142 : 6;
  if (v == "HRMINSEC") return dim == 20 ? 147 : 6;
  if (v == "KILOMETERS") return 4;
  if (v == "METERS") return 3;
  if (v == "UNITLESS") return -1;
  return unit;
}

// Data type, dimension and unit decide how the word is read, so those keywords must come before
// MINVAL and MAXVAL. For data types other than 0 and 1 the word is consumed and dropped.
void ReadBound(FILE* s, QoTGdField& f, bool isMin) {
  std::string w;
  if (!QoDbReadWord(s, w)) return;
  if (f.dataType == 0) {
    // These two pairs are what UnitFor gives for DEGMINSEC on a latitude and HRMINSEC on a
    // longitude. Such bounds are kept as text, not parsed as one number.
    if ((f.dimension == 19 && f.unit == 142) || (f.dimension == 20 && f.unit == 147)) {
      (isMin ? f.textMin : f.textMax) = w;
      return;
    }
    double v = 0;
    if (QoDbNumberWord(w, v))
      (isMin ? f.realMin : f.realMax) = v;
    else
      Post(QO_GD_ERR_TEXT, __LINE__, QoDbStreamPlace(s) + ": \"" + w + "\" is no number");
  } else if (f.dataType == 1) {
    int32_t v = 0;
    if (IntWord(w, v))
      (isMin ? f.intMin : f.intMax) = v;
    else
      Post(QO_GD_ERR_TEXT, __LINE__, QoDbStreamPlace(s) + ": \"" + w + "\" is no integer");
  }
}

// One FIELD block; true when it ended on its END.
void ReadField(FILE* s, QoTGdFile& file) {
  const long at = std::ftell(s);  // the FIELD line, for a refusal of the field
  QoTGdField f;
  std::string w;
  // Ends at END FIELD, at the end of the input or where a value word is missing. In each case the
  // field gathered so far goes on to the checks below.
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (StartsWith(k, "END")) {
      std::string next;
      // An END followed by another word does not close the block; reading goes on after that word.
      if (!QoDbReadWord(s, next)) break;
      if (StartsWith(QoDbUpper(next), "FIELD")) break;
    } else if (StartsWith(k, "NAME")) {
      // Takes the rest of the line, so a name may contain blanks.
      f.name = QoUtStrReadLine(s);
      if (f.name == " ") f.name.clear();
    } else if (StartsWith(k, "DESCRIPTION")) {
      f.description = QoUtStrReadLine(s);
    } else if (StartsWith(k, "OFFSET")) {
      ReadInt(s, k, f.offset);
    } else if (StartsWith(k, "LENGTH")) {
      ReadInt(s, k, f.length);
    } else if (StartsWith(k, "SEARCHABLE")) {
      ReadFlag(s, f.searchable);
    } else if (k == "DATATYPE") {
      if (!QoDbReadWord(s, w)) break;
      const std::string v = QoDbUpper(w);
      // Words other than these three all become 2, so an unknown type is not an error. ReadBound
      // depends on the values 0 and 1.
      f.dataType = v == "REAL" ? 0 : v == "INTEGER" ? 1 : v == "UNITLESS" ? 6 : 2;
    } else if (k == "DIMTYPE") {
      if (!QoDbReadWord(s, w)) break;
      const std::string v = QoDbUpper(w);
      if (v == "DISTANCEUNIT")
        f.dimension = 0;
      else if (v == "TIMEUNIT")
        f.dimension = 1;
      else if (v == "ANGLEUNIT")
        f.dimension = 3;
      else if (v == "LATITUDEUNIT")
        f.dimension = 19;
      else if (v == "LONGITUDEUNIT")
        f.dimension = 20;
      else if (v == "UNITLESS")
        f.dimension = 6;
    } else if (k == "UNITTYPE") {
      if (!QoDbReadWord(s, w)) break;
      // Uses the dimension read so far in this block.
      f.unit = UnitFor(QoDbUpper(w), f.dimension, f.unit);
    } else if (k == "MINVAL" || k == "MAXVAL") {
      ReadBound(s, f, k == "MINVAL");
    } else if (k == "SEARCHTYPE") {
      ReadInt(s, k, f.searchType);
    } else if (StartsWith(k, "SORTABLE")) {
      ReadFlag(s, f.sortable);
    } else if (StartsWith(k, "DISPLAY")) {
      if (!QoDbReadWord(s, w)) break;
      const std::string v = QoDbUpper(w);
      if (v == "DEFAULT")
        f.display = 0;
      else if (v == "SELECTABLE")
        f.display = 1;
      else if (v == "NOTALLOWED")
        f.display = 2;
    }
  }
  // A field outside every record can only be read as garbage or past its end.
  if (f.offset < 0 || f.length < 0 || static_cast<int64_t>(f.offset) + f.length > INT32_MAX) {
    // The sum is made in 64 bits: offset 2147483647 with length 1 gives 2147483648, which a 32-bit
    // sum could not hold. Just this field is dropped; the file goes on with the next one.
    Post(QO_GD_ERR_TEXT, __LINE__,
         QoDbStreamPlaceAt(s, at) + ": Field " + f.name + " of file " + file.ext +
             " is refused: offset " + std::to_string(f.offset) + " and length " +
             std::to_string(f.length) + " name no columns of a record");
    return;
  }
  for (const QoTGdField& g : file.fields)
    if (g.name == f.name) return;  // the first of two fields of one name is kept
  file.fields.push_back(std::move(f));
}

// A file extension names a file beside the schema's data: one that holds a separator
// would reach outside that folder (a "/../x" extension), and is refused.
bool ExtAllowed(FILE* s, const std::string& ext, const char* key, const QoTGdDatabase* db) {
  // Both separators are tested on every platform. The caller decides what a refusal costs:
  // ReadFile drops the whole file, SchemaLoad keeps the extension it had.
  if (ext.find('/') == std::string::npos && ext.find('\\') == std::string::npos) return true;
  Post(QO_GD_ERR_TEXT, __LINE__,
       QoDbStreamPlace(s) + ": " + key + " \"" + ext + "\" of the " +
           (db->typeName ? db->typeName : "") +
           " schema is refused: an extension holds no / or \\");
  return false;
}

void ReadFile(FILE* s, QoTGdDatabase* db) {
  // Built locally and moved into the database at the end, so a refused file leaves no trace there.
  QoTGdFile file;
  std::string w;
  // The block is still read to its END after a refusal. Leaving early would let SchemaLoad take
  // the remaining FIELD lines for keywords of its own.
  bool bad = false;
  long lengthAt = std::ftell(s);  // the RECORDLEN line (the DATABASEFILE line without one)
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (StartsWith(k, "END")) {
      std::string next;
      if (!QoDbReadWord(s, next)) break;
      if (StartsWith(QoDbUpper(next), "DATABASEFILE")) break;
    } else if (StartsWith(k, "FILEEXT")) {
      if (!QoDbReadWord(s, w)) break;
      // a refused extension refuses its whole file: the file's fields name nothing else
      if (!ExtAllowed(s, w, "FileExt", db)) bad = true;
      file.ext = w;
    } else if (StartsWith(k, "RECORDLEN")) {
      lengthAt = std::ftell(s);
      ReadInt(s, k, file.recordLength);
    } else if (k == "FIELD") {
      // Consumes the block with its END FIELD, so that END does not reach this loop.
      ReadField(s, file);
    }
  }
  if (bad) return;
  // A record is read as at most RECORDLEN - 1 characters: below 2 no record can be read.
  if (file.recordLength < 2) {
    Post(QO_GD_ERR_TEXT, __LINE__,
         QoDbStreamPlaceAt(s, lengthAt) + ": Database file " + file.ext + " of the " +
             (db->typeName ? db->typeName : "") + " schema is refused: RECORDLEN " +
             std::to_string(file.recordLength) + " is below 2");
    return;
  }
  for (const QoTGdFile& g : db->files)
    if (g.ext == file.ext) return;  // the first of two files of one extension is kept
  db->files.push_back(std::move(file));
}

// Parser callback; data is the database pointer that QoGdSchemaRead passed as a word. Words it
// does not know are skipped one at a time, and refusals further down are posted without setting
// err.
QoWord SchemaLoad(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  auto* db = reinterpret_cast<QoTGdDatabase*>(data);
  if (!s || !db) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return 0;
  }
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (StartsWith(k, "END")) {
      std::string next;
      if (!QoDbReadWord(s, next)) break;
      // The END lines of the file blocks are consumed by ReadFile, so the one expected here closes
      // the whole block.
      if (StartsWith(QoDbUpper(next), "GENERICDATABASE")) break;
    } else if (k == "VERSION") {
      if (QoDbReadWord(s, w)) db->version = w;
    } else if (k == "MAINFILEEXT") {
      if (QoDbReadWord(s, w) && ExtAllowed(s, w, "MainFileExt", db)) db->mainFileExt = w;
    } else if (k == "COMBOFILEEXT") {
      if (QoDbReadWord(s, w) && ExtAllowed(s, w, "ComboFileExt", db)) db->comboFileExt = w;
    } else if (k == "KEYFIELDNAME") {
      db->keyFieldName = QoUtStrReadLine(s);
    } else if (k == "DEFDATABASE") {
      if (QoDbReadWord(s, w)) {
        QoErr e;
        // The record owns this text, and a schema may name the keyword twice; the older text is
        // released before it is replaced.
        QoMMemFree(db->defDb, e);
        db->defDb = QoDbNewText(w, e);
      }
    } else if (k == "DATABASEFILE") {
      ReadFile(s, db);
    }
  }
  return 0;
}

std::string Upper(const char* s) { return QoDbUpper(s ? s : ""); }

bool IsReadableDir(const std::string& path) {
  // Starts at a value that does not pass the test, so a kind that was not filled in does not count
  // as a folder.
  int32_t kind = -1;
  return QoUtFileIsReadable(path.c_str(), &kind) && kind == 0;
}

}  // namespace

// Sets err for a null argument or a file that does not open; the second case is not posted here,
// since QoGdRegisterDatabase adds the text. The record is not cleared first, so reading another
// schema into it adds files with new extensions and keeps those already present.
void QoGdSchemaRead(const char* path, QoTGdDatabase* db, QoErr& err) {
  err = 0;
  if (!path || !db) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return;
  }
  FILE* f = pyx::platform::openFile(path, "rb");
  if (!f) {
    err = QO_GD_ERR;
    return;
  }
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (table) {
    // The record travels to SchemaLoad as a plain word and must outlive the parse.
    QoDbParserAddKeyword(table, "GenericDatabase", SchemaLoad, reinterpret_cast<QoWord>(db), e);
    QoErr pe = 0;
    QoDbParserParse(f, table, "GenDb", pe);  // the parser's own errors are not passed on
    QoDbParserDelete(table, e);
  }
  std::fclose(f);
}

void QoGdRegisterDatabase(const char* ownerClass, const char* name, QoTGdBrowseFn browse,
                          QoTGdAddInstancesFn addInstances,
                          const std::vector<std::string>& createdClasses, int32_t hasUpdate,
                          const char* updateExt, QoTGdLoadFn load, QoTGdCrossRefFn crossReference,
                          QoTGdCreateFn create, QoErr& err) {
  err = 0;
  if (!ownerClass || !name || !*name) {
    err = QO_GD_ERR;
    Post(err, __LINE__, "A catalogue database needs an owner class and a name");
    return;
  }
  QoTList*& reg = Registry();
  if (!reg) {
    // The list gets QoGdDatabaseFree as its release function, so deleting the list releases the
    // records too. Appending keeps the order of registration.
    reg = QoUtListCreate(QoGdDatabaseFree, QoGdDatabaseCompareName, QO_LIST_APPEND, err);
    if (!reg) return;
  }
  // The lookup compares case, so "Abc" and "ABC" are two databases.
  if (QoGdFindDatabase(name)) {
    err = QO_GD_ERR_DUP;
    Post(err, __LINE__, std::string("The catalogue database ") + name + " is registered already");
    return;
  }
  auto* db = new QoTGdDatabase();
  QoErr e = 0;
  db->className = QoDbNewText(ownerClass, e);
  db->typeName = QoDbNewText(name, e);
  db->addInstances = addInstances;
  db->createdClasses = createdClasses;
  db->browse = browse;
  // Starting value for every registered database.
  db->maxMatches = 2000;
  if (hasUpdate) {
    db->loadedFile = 1;
    db->loaded = QoMMemNew<QoTGdUpdate>(e);
    if (db->loaded) {
      db->loaded->fileExt = QoDbNewText(updateExt ? updateExt : "", e);
      db->loaded->load = load;
      db->loaded->crossReference = crossReference;
      db->loaded->create = create;
    }
  }
  // The record joins the list before its schema is read. A schema that cannot be opened therefore
  // leaves it in the registry, where QoGdFindDatabase still finds it and a second registration of
  // the name is refused.
  QoUtListAddEntry(db, reg, e);

  char* home = QoUtGetHomeDir(nullptr, e);
  std::string base = home ? home : "";
  QoMMemFree(home, e);
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  // With home "/home/u" and name "Sat", the directory is "/home/u/PyxData/Databases/Sat" and the
  // schema "/home/u/PyxData/Databases/Schemas/Sat.db". Without a home directory both paths are
  // relative.
  base += "PyxData/Databases/";
  std::string dir = base + name;
  // Overrides are stored under names in capitals, so databases whose names differ just in case
  // share one.
  const std::string upper = Upper(name);
  // The first match wins if a name is listed twice.
  for (const QoTGdDir& d : Dirs())
    if (d.name == upper) {
      dir = d.directory;
      break;
    }
  db->defDbDir = QoDbNewText(dir, e);

  // Built from the base path, not from dir: an override moves the data but not the schema.
  const std::string schema = base + "Schemas/" + name + ".db";
  QoGdSchemaRead(schema.c_str(), db, err);
  if (err) {
    // The caller gets this code, while the three posts carry QO_GD_ERR_TEXT.
    err = QO_GD_ERR;
    Post(QO_GD_ERR_TEXT, __LINE__);
    char text[1100];
    std::snprintf(text, sizeof text, "Database file %s not found or not readable", schema.c_str());
    QoErr pe;
    QoUtErrorPost(QO_GD_ERR_TEXT, text, 0, 0, pe);
    std::snprintf(text, sizeof text, "%s database not registered.", name);
    QoUtErrorPost(QO_GD_ERR_TEXT, text, 0, 0, pe);
  }
}

// Reads pairs of a database name and a folder up to END. The names are not checked against the
// registry, since the preferences may be read before the databases are registered.
QoWord QoGdDirsLoad(FILE* s, QoWord, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return 0;
  }
  std::vector<QoTGdDir>& dirs = Dirs();
  // Cleared before reading, so overrides from an earlier block do not survive, even if the new
  // block is empty.
  dirs.clear();
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (k == "END") {
      // Takes the block name that follows END, so the caller does not meet it as a word of its
      // own.
      QoDbReadWord(s, w);
      break;
    }
    std::string dir;
    if (!QoDbReadWord(s, dir)) break;
    // A folder that is missing at this moment is dropped from the list, and QoGdDirsSave will then
    // not write it back.
    if (IsReadableDir(dir)) {
      dirs.push_back({k, dir});
    } else {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "GenericDatabase: the %s database folder %s is not a readable folder; the "
                  "override is dropped",
                  k.c_str(), dir.c_str());
    }
  }
  return 0;
}

// Writes the layout that QoGdDirsLoad reads: one name and folder per line, then END with the block
// name.
void QoGdDirsSave(FILE* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return;
  }
  std::fputs("\nBEGIN GenericDatabase\n\n", s);
  for (const QoTGdDir& d : Dirs())
    std::fprintf(s, "    %s %s\n", d.name.c_str(), d.directory.c_str());
  std::fputs("\nEND GenericDatabase\n", s);
}

QoTList* QoGdRegistry() { return Registry(); }
const std::vector<QoTGdDir>& QoGdDirs() { return Dirs(); }

// Linear search with exact case. A null name or a registry not yet created gives null. The record
// still belongs to the registry.
QoTGdDatabase* QoGdFindDatabase(const char* name) {
  QoTList* reg = Registry();
  for (int32_t i = 0; reg && name && i < reg->count; ++i) {
    auto* d = static_cast<QoTGdDatabase*>(reg->entries[i]);
    if (d->typeName && std::strcmp(d->typeName, name) == 0) return d;
  }
  return nullptr;
}

// Has the signature of a list's release callback. The texts go before the structures that point to
// them, and the record itself is deleted because it was made with new.
void QoGdDatabaseFree(void* p, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTGdDatabase*>(p);
  if (!d) return;
  QoErr e;
  for (char* t : {d->className, d->typeName, d->defDbDir, d->defDb, d->myDb}) QoMMemFree(t, e);
  if (d->loaded) {
    QoMMemFree(d->loaded->fileName, e);
    QoMMemFree(d->loaded->fileExt, e);
    QoMMemFree(d->loaded, e);
  }
  delete d;
}

int QoGdDatabaseCompare(const void* a, const void* b) { return QoGdDatabaseCompareName(a, b); }

// A null record or name sorts as an empty text. The result of strcmp is reduced to -1, 0 or 1,
// since its size is not fixed by the standard.
int QoGdDatabaseCompareName(const void* a, const void* b) {
  auto* x = static_cast<const QoTGdDatabase*>(a);
  auto* y = static_cast<const QoTGdDatabase*>(b);
  const int c =
      std::strcmp(x && x->typeName ? x->typeName : "", y && y->typeName ? y->typeName : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Orders by extension alone and with regard to case, the same equality by which ReadFile finds
// duplicates.
int QoGdFileCompare(const QoTGdFile& a, const QoTGdFile& b) {
  const int c = a.ext.compare(b.ext);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Orders by name alone, the key that ReadField uses to detect a repeated field.
int QoGdFieldCompare(const QoTGdField& a, const QoTGdField& b) {
  const int c = a.name.compare(b.name);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void QoGdRegistryFree(QoErr& err) {
  err = 0;
  // Withdrawn before the list is deleted, so that the pointer held there does not outlive the
  // records.
  QoGenDbSetRegistry(nullptr);
  QoUtListDelete(Registry(), err);
  // Without this the next registration would append to a deleted list; with null it creates a new
  // one.
  Registry() = nullptr;
  Dirs().clear();
}
