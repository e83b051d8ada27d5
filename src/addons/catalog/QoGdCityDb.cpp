#include <cmath>
#include <cstdlib>
#include <cstring>

#include "addons/catalog/QoGdFacDb.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoGdCityDb";

void Post(QoErr code, int line, const std::string& text = std::string()) { QoGdPostText(code, kFile, line, text); }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

QoTGdFileRecords* FileOf(QoTList* list, const std::string& ext) {
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* r = static_cast<QoTGdFileRecords*>(list->entries[i]);
    if (r->ext == ext) return r;
  }
  return nullptr;
}

}  // namespace

int32_t QoGdCityTypeCode(const std::string& t) {
  if (t == "Populated Place") return 1;
  if (t == "Administration Center") return 2;
  if (t == "National Capital") return 3;
  return 8;
}

int QoGdCityRecordCompare(const void* a, const void* b) {
  auto* x = static_cast<const char*>(a);
  auto* y = static_cast<const char*>(b);
  if (!x || !y || std::strlen(x) <= 7 || std::strlen(y) <= 7) return 0;
  const int c = std::strcmp(x + 7, y + 7);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void QoGdCityMatchRecords(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file, QoTList* result,
                          QoErr& err) {
  err = 0;
  if (!db || !search || !file || !result) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return;
  }
  struct Test {
    const QoTGdQuery* q;
    const QoTGdField* f;
    double factor;
    int32_t typeCode;
  };
  std::vector<Test> tests;
  const QoTGdFile* schema = QoGdSchemaFile(db, file->ext);
  for (int32_t i = 0; search->queries && i < search->queries->count; ++i) {
    auto* qe = static_cast<const QoTGdQueryEntry*>(search->queries->entries[i]);
    // as in every search: a query that cannot be carried out is refused, not passed
    if (qe->operation != 0) {
      err = QO_GD_ERR_TEXT;
      Post(err, __LINE__, "Query operation for field " + qe->query.fieldName + " is advanced.");
      return;
    }
    if (qe->query.relation != 0 && qe->query.relation != 1) {
      err = QO_GD_ERR_TEXT;
      Post(err, __LINE__, "Query relation for field " + qe->query.fieldName + " is advanced.");
      return;
    }
    const QoTGdField* f = QoGdFileField(schema, qe->query.fieldName);
    if (!f) continue;
    double factor = 1.0;
    if (qe->query.relation == 1 && f->dataType == 0 && f->dimension != 6) {
      QoErr ue = 0;
      const int32_t internal = QoUtUnitsGetInternalUnit(f->dimension, ue);
      double one = 1.0, out = 0;
      if (!ue) factor = QoUtUnitsConvert(&one, f->unit, &out, internal, ue);
      if (ue) factor = NAN;
    }
    tests.push_back({&qe->query, f, factor, QoGdCityTypeCode(qe->query.first)});
  }
  std::string value, pattern;
  QoErr e = 0;
  for (const std::string& rec : file->records) {
    bool pass = true;
    for (const Test& t : tests) {
      const QoTGdField& f = *t.f;
      value = QoGdFieldText(rec, f);
      if (t.q->relation == 0) {
        if (f.name == "Type") {
          pass = QoGdIntValue(value) == t.typeCode;
        } else {
          pattern = t.q->first;
          pass = QoUtStrWildMatch(pattern.data(), value.data(), e) == 1;
        }
      } else if (f.dataType == 0) {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end) * t.factor;
        pass = end != value.c_str() && std::isfinite(v) && t.q->realMin <= v && v <= t.q->realMax;
      } else if (f.dataType == 1) {
        int64_t v = QoGdIntValue(value);
        if (f.name == "Population") v *= 1000;
        pass = t.q->intMin <= v && v <= t.q->intMax;
      } else if (f.dataType == 2) {
        const std::string v = TrimRight(value);
        pass = TrimRight(t.q->first).compare(v) <= 0 && v.compare(TrimRight(t.q->second)) <= 0;
      } else {
        pass = false;
      }
      if (!pass) break;
    }
    if (pass) QoUtListAddEntry(const_cast<char*>(rec.c_str()), result, e);
  }
}

QoTList* QoGdCityBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* s, QoErr& err) {
  err = 0;
  if (!s || s->dbName.empty() || s->dataFile.empty() || !s->queries || !s->mainFiles) {
    err = QO_GD_ERR;
    Post(err, __LINE__, "A city search needs its database name, data file, query entries and file list");
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, s->dbName.c_str(), err);
  if (!db) return nullptr;
  QoGdOpenFiles(db, s->dataFile.c_str(), s->mainFiles, db->useMyDb ? s->ownFiles : nullptr, err);
  QoTGdFileRecords* main = err ? nullptr : FileOf(s->mainFiles, db->mainFileExt);
  if (!main) {
    err = QO_GD_ERR;
    Post(QO_GD_ERR_TEXT, __LINE__, s->dataFile + " database not found or not readable.");
    return nullptr;
  }
  QoTList* result = QoUtListCreate(QoUtListNoFree, QoGdCityRecordCompare, QO_LIST_SORTED, err);
  if (!result) return nullptr;
  QoGdCityMatchRecords(db, s, main, result, err);
  if (!err && db->useMyDb && s->ownFiles)
    if (QoTGdFileRecords* own = FileOf(s->ownFiles, db->mainFileExt)) QoGdCityMatchRecords(db, s, own, result, err);
  QoErr e = 0;
  if (err || result->count == 0) {
    QoUtListDeleteShallow(result, e);
    return nullptr;
  }
  return result;
}
