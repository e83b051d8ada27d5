// GenDb extension: the settings of the generic catalogue databases of the object's class,
// kept in the shared registrations and read and written in the object's file.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/common/QoDbCommonExt.h"

namespace {

// Gives each object a list of the catalogue database settings registered for its class, and reads,
// writes and answers them. GenDbNew picks the matching entries from the registry, so the registry
// has to be installed first. The lists hold the registry's own records, not copies: a load through
// one object changes the settings for every object that shares the record. The other handlers get
// the list back as their data and find a record by its type name.
constexpr const char* kFile = "QoGenDb";

// Answers a reference so that QoGenDbSetRegistry can assign through it. It is null until then, and
// GenDbNew makes empty lists.
QoTList*& Registry() {
  static QoTList* registry = nullptr;
  return registry;
}

void Post(int line) {
  QoErr e;
  QoUtErrorPost(QO_ERR_GENDB, kFile, line, 0, e);
}

// The new text is made before the old one is freed, so a failed allocation keeps the old value.
// The copy doesn't write the last byte, so the terminator depends on QoMMemAlloc giving zeroed
// memory.
void Set(char*& field, const std::string& text) {
  QoErr e;
  char* t = static_cast<char*>(QoMMemAlloc(text.size() + 1, 1, e));
  if (!t) return;
  QoMMemCopy(text.data(), t, text.size());
  QoMMemFree(field, e);
  field = t;
}

// A missing type name compares as an empty text, since strcmp can't take null.
int CmpType(const void* a, const void* b) {
  auto* x = static_cast<const QoTGdDatabase*>(a);
  auto* y = static_cast<const QoTGdDatabase*>(b);
  return std::strcmp(x->typeName ? x->typeName : "", y->typeName ? y->typeName : "");
}

QoTList* List(QoWord data) { return reinterpret_cast<QoTList*>(data); }

// The match is exact, including case, and the first record wins. A null list or type answers null
// through the loop condition.
QoTGdDatabase* Find(QoTList* l, const char* type) {
  for (int32_t i = 0; l && type && i < l->count; ++i) {
    auto* d = static_cast<QoTGdDatabase*>(l->entries[i]);
    if (d->typeName && std::strcmp(d->typeName, type) == 0) return d;
  }
  return nullptr;
}

QoWord GenDbNew(const char* path, QoWord, QoWord, QoErr& err) {
  // QoUtListNoFree, because the records belong to the registry and outlive the object.
  QoTList* l = QoUtListCreate(QoUtListNoFree, CmpType, QO_LIST_APPEND, err);
  if (!l) return 0;
  QoErr e;
  const char* cls = QoUtGetClassName(path, e);
  QoTList* reg = Registry();
  // An object without a class name, or without a registry, gets an empty list rather than an
  // error.
  for (int32_t i = 0; cls && reg && i < reg->count; ++i) {
    auto* d = static_cast<QoTGdDatabase*>(reg->entries[i]);
    if (d->className && std::strcmp(d->className, cls) == 0) QoUtListAddEntry(d, l, e);
  }
  return reinterpret_cast<QoWord>(l);
}

QoWord GenDbUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Frees the list alone; the shared records stay in the registry.
  QoUtListDelete(List(data), err);
  return 0;
}

// Reads one Database group up to END Database. DbType chooses the record that the keywords after
// it change, so it has to come first in the group.
void LoadGroup(FILE* s, QoTList* l) {
  QoTGdDatabase* d = nullptr;
  std::string w, v;
  while (QoDbNextWord(s, w)) {
    const std::string k = QoDbUpper(w);
    if (k == "END") {
      if (!QoDbReadWord(s, v) || QoDbUpper(v) == "DATABASE") return;
      continue;
    }
    if (k == "DBTYPE") {
      if (!QoDbReadWord(s, v)) return;
      d = Find(l, v.c_str());
      continue;
    }
    // Directories and the user's database may contain blanks and take the rest of the line; the
    // other values are one word.
    const bool line = k == "DEFDBDIR" || k == "MYDB";
    const bool word = k == "DEFDB" || k == "USEMYDB" || k == "MAXMATCHES" || k == "LOADFILE";
    if (!line && !word) continue;
    // The value is read even when no record is chosen, or it would be taken for the next keyword.
    if (line)
      v = QoUtStrReadLine(s);
    else if (!QoDbReadWord(s, v))
      return;
    if (!d) continue;  // keywords of an unknown database are passed over
    QoErr e;
    if (k == "DEFDB")
      Set(d->defDb, v);
    else if (k == "DEFDBDIR")
      Set(d->defDbDir, v);
    else if (k == "MYDB")
      Set(d->myDb, v);
    else if (k == "USEMYDB")
      d->useMyDb = QoDbYesWord(v) ? 1 : 0;
    else if (k == "MAXMATCHES")
      d->maxMatches = std::atoi(v.c_str());
    else if (k == "LOADFILE") {
      // The block is made at the first LoadFile and reused afterwards. The loadedFile flag set
      // below is what makes GenDbSave write the line.
      if (!d->loaded) d->loaded = QoMMemNew<QoTGdLoadedFile>(e);
      if (!d->loaded) continue;
      d->loadedFile = 1;
      Set(d->loaded->fileName, v);
    }
  }
}

QoWord GenDbLoad(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  QoTList* l = List(data);
  if (!req || !req->stream || !l) {
    err = QO_ERR_GENDB;
    Post(__LINE__);
    return data;
  }
  std::string w;
  while (QoDbNextWord(req->stream, w)) {
    const std::string k = QoDbUpper(w);
    if (k == "END") {
      // LoadGroup consumes the END of its own group, so an END seen here belongs to the outer
      // block. Names other than GenDb are passed over.
      if (!QoDbReadWord(req->stream, w) || QoDbUpper(w) == "GENDB") break;
    } else if (k == "DATABASE") {
      LoadGroup(req->stream, l);
    }
  }
  return data;
}

QoWord GenDbSave(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  QoTList* l = List(data);
  if (!req || !req->stream || !l) {
    err = QO_ERR_GENDB;
    Post(__LINE__);
    return data;
  }
  FILE* s = req->stream;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* d = static_cast<const QoTGdDatabase*>(l->entries[i]);
    // A record without a type name couldn't be found again by LoadGroup, so it isn't written.
    if (!d->typeName) continue;
    std::fputs("\n\t\tBEGIN Database\n", s);
    std::fprintf(s, "\t\t    DbType       %s\n", d->typeName);
    if (d->defDb) std::fprintf(s, "\t\t    DefDb        %s\n", d->defDb);
    if (d->defDbDir) std::fprintf(s, "\t\t    DefDbDir     %s\n", d->defDbDir);
    std::fprintf(s, "\t\t    UseMyDb      %s\n", d->useMyDb ? "On" : "Off");
    if (d->myDb) std::fprintf(s, "\t\t    MyDb         %s\n", d->myDb);
    std::fprintf(s, "\t\t    MaxMatches   %d\n", d->maxMatches);
    if (d->loadedFile && d->loaded && d->loaded->fileName)
      std::fprintf(s, "\t\t    LoadFile     %s\n", d->loaded->fileName);
    std::fputs("\n\t\tEND Database\n", s);
  }
  return data;
}

// An unknown type answers 0 without an error, unlike GetField, which sets one.
QoWord GenDbGet(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(Find(List(data), reinterpret_cast<const char*>(arg)));
}

// Answers the object's own list, so the caller must not delete it.
QoWord GenDbGetDbList(const char*, QoWord data, QoWord, QoErr& err) {
  err = List(data) ? QoErr{0} : QoErr{QO_ERR_GENDB};
  return data;
}

// The member pointer lets one body serve both getters, and line makes the posted error point at
// the getter. A missing argument is posted; an unknown type just sets err. The text still belongs
// to the record, and a later load may replace it.
QoWord GetField(QoWord data, QoWord arg, char* QoTGdDatabase::*field, int line, QoErr& err) {
  err = 0;
  if (!arg) {
    err = QO_ERR_GENDB;
    Post(line);
    return 0;
  }
  QoTGdDatabase* d = Find(List(data), reinterpret_cast<const char*>(arg));
  if (!d) {
    err = QO_ERR_GENDB;
    return 0;
  }
  return reinterpret_cast<QoWord>(d->*field);
}

QoWord GenDbGetDir(const char*, QoWord data, QoWord arg, QoErr& err) {
  return GetField(data, arg, &QoTGdDatabase::defDbDir, __LINE__, err);
}

QoWord GenDbGetDefDb(const char*, QoWord data, QoWord arg, QoErr& err) {
  return GetField(data, arg, &QoTGdDatabase::defDb, __LINE__, err);
}

const QoTMethod kMethods[] = {
    {"NEW", GenDbNew, 0},
    {"UNLOAD", GenDbUnload, 0},
    {"LoadGenDbExt", GenDbLoad, 0},
    {"SaveGenDbExt", GenDbSave, 0},
    {"GenDbGet", GenDbGet, 0},
    {"GenDbGetDbList", GenDbGetDbList, 0},
    {"GenDbGetDir", GenDbGetDir, 0},
    {"GenDbGetDefDb", GenDbGetDefDb, 0},
};

}  // namespace

// Keeps the pointer, not a copy. Lists made before the call go on using the entries they took.
void QoGenDbSetRegistry(QoTList* registry) { Registry() = registry; }

const QoTMethod* QoGenDbExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
