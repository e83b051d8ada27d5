/*
 * Searches a star catalogue and makes star objects from the records picked. The browse resolves a
 * common name to catalogue numbers through the names file and then keeps the main records with
 * those numbers, after the ordinary matcher has applied the other queries. Creation passes
 * StarName and StarApply to the shared walk, which calls them for each selection. Packed angle
 * texts are first split with colons and then given to the unit converter; the shared record
 * matcher uses the same angle readers.
 */
#include "addons/catalog/QoGdStarDb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "addons/catalog/QoGdUtils.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/places/QoPl.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoGdStarDb";
constexpr const char* kDb = "Star";

void Post(QoErr code, int line, const std::string& text = std::string()) {
  QoGdPostText(code, kFile, line, text);
}

// Looks at no more than the first 31 characters, and a start past the end gives an empty piece
// where substr would throw. Of "123", two characters on, only "3" is left.
std::string Piece(const char* text, size_t from, size_t n) {
  const size_t len = text ? strnlen(text, 31) : 0;
  if (from >= len) return std::string();
  return std::string(text + from, std::min(n, len - from));
}

// With first 2, "06 508.9" splits into "06", " 5" and "08.9" and becomes "06:05:08.9". With first
// 3 the sign stays with the degrees: "-164258" becomes "-16:42:58". The count zeroed includes the
// colons, and a blank in the sign's place also turns into '0'.
std::string Joined(const char* text, size_t first, size_t zeroed) {
  std::string s =
      Piece(text, 0, first) + ":" + Piece(text, first, 2) + ":" + Piece(text, first + 2, 6);
  for (size_t i = 0; i < s.size() && i < zeroed; ++i)
    if (s[i] == ' ') s[i] = '0';
  return s;
}

// The converter works from text to text, so its answer is parsed once more. A failure returns 0.0,
// which is also a valid angle, so callers have to look at err.
double ToRadians(const std::string& text, int32_t from, int32_t to, QoErr& err) {
  char out[128] = {0};
  QoUtUnitsConvertString(text.c_str(), from, out, to, err);
  if (err) return 0.0;
  return std::atof(out);
}

// Never reports an error: a blank or unreadable text counts as 0, and so does a failed conversion.
double Arcsec(const std::string& text) {
  double in = std::atof(text.c_str()), out = 0;
  QoErr e = 0;
  QoUtUnitsConvert(&in, 62, &out, 61, e);
  return e ? 0.0 : out;
}

// A column that the schema lacks stays null, and StarApply then leaves that value of the star as
// it was created.
struct Fields {
  const QoTGdField *hr = nullptr, *ra = nullptr, *dec = nullptr, *mag = nullptr, *pmRa = nullptr,
                   *pmDec = nullptr, *plx = nullptr;
};

// "  2491" followed by a line end becomes "HR-2491". A blank number gives an empty name rather
// than a bare "HR-", so that the walk skips the record.
std::string StarName(const QoTGdDatabase* db, const std::string& rec, void* data) {
  const Fields& f = *static_cast<Fields*>(data);
  if (!f.hr) return std::string();
  std::string v = QoGdFieldText(rec, *f.hr);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
  const size_t a = v.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : "HR-" + v.substr(a);
}

// Right ascension and declination are tried separately, so one bad text does not cost the other.
// If both fail, err holds the declination's error.
void StarApply(const char* path, const QoTGdDatabase*, const QoTGdSelection*,
               const std::string& rec, void* data, QoErr& err) {
  err = 0;
  const Fields& f = *static_cast<Fields*>(data);
  QoErr e = 0;
  QoTStar* st = QoStRec(QoUtGetInstData(path, e));
  if (!st) return;
  if (f.pmRa) st->pmRa = Arcsec(QoGdFieldText(rec, *f.pmRa));
  if (f.pmDec) st->pmDec = Arcsec(QoGdFieldText(rec, *f.pmDec));
  if (f.plx) st->parallax = Arcsec(QoGdFieldText(rec, *f.plx));
  // A blank magnitude is stored as 0, since atof gives 0 for it.
  if (f.mag) st->magnitude = std::atof(QoGdFieldText(rec, *f.mag).c_str());
  // a position that cannot be read is reported; the star is still made
  if (f.ra) {
    QoErr re = 0;
    const double v = QoGdStarRaToRadians(QoGdFieldText(rec, *f.ra).c_str(), re);
    if (re)
      err = re;
    else
      st->ra = v;
  }
  if (f.dec) {
    QoErr de = 0;
    const double v = QoGdStarDecToRadians(QoGdFieldText(rec, *f.dec).c_str(), de);
    if (de)
      err = de;
    else
      st->dec = v;
  }
}

}  // namespace

std::string QoGdStarRaText(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return std::string();
  }
  // The result has at most 12 characters (2+1+2+1+6), so 11 covers all but the last possible one.
  return Joined(text, 2, 11);
}

std::string QoGdStarDecText(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return std::string();
  }
  // The sign makes this one longer than a right ascension: at most 13 characters, with blanks
  // filled in the first 12.
  return Joined(text, 3, 12);
}

double QoGdStarRaToRadians(const char* text, QoErr& err) {
  const std::string t = QoGdStarRaText(text, err);
  // A null text has already set err, and the converter is then not called.
  return err ? 0.0 : ToRadians(t, 147, 144, err);
}

double QoGdStarDecToRadians(const char* text, QoErr& err) {
  const std::string t = QoGdStarDecText(text, err);
  return err ? 0.0 : ToRadians(t, 142, 141, err);
}

// The list returned holds pointers into the records of s->mainFiles and s->ownFiles, so those must
// stay open while it is used. Null with no error means that nothing matched.
QoTList* QoGdStarBrowse(const char* ownerPath, const char*, QoTGdSearch* s, QoErr& err) {
  QoTGdDatabase* db = nullptr;
  QoTGdFileRecords* main = QoGdBrowseOpen(ownerPath, s, kFile, "A star search", db, err);
  if (!main) return nullptr;
  QoTGdFileRecords* names = nullptr;
  for (int32_t i = 0; i < s->mainFiles->count; ++i) {
    auto* r = static_cast<QoTGdFileRecords*>(s->mainFiles->entries[i]);
    if (r->ext == db->mainFileExt)
      main = r;  // a schema naming the main extension twice reads the last
    if (r->ext == ".bn") names = r;
  }
  const QoTGdQueryEntry* common = nullptr;
  for (int32_t i = 0; i < s->queries->count; ++i) {
    auto* q = static_cast<const QoTGdQueryEntry*>(s->queries->entries[i]);
    // The name query is kept apart because its text stands in the names file, not among the main
    // records.
    if (q->query.fieldName == "Common Name") common = q;
  }
  const QoTGdFile* mainFile = QoGdSchemaFile(db, db->mainFileExt);
  const QoTGdField* key = QoGdFileField(mainFile, db->keyFieldName);
  // Catalogue numbers of the names that match, once per matching name; a schema without a
  // names file (or a names file without the field) matches no name.
  std::vector<int64_t> hits;
  if (common) {
    const QoTGdFile* nf = QoGdSchemaFile(db, ".bn");
    const QoTGdField* cn = QoGdFileField(nf, "Common Name");
    const QoTGdField* nk = key;  // the number stands at the main file's key columns
    std::string pat, val;
    QoErr e = 0;
    for (size_t i = 0; names && cn && nk && i < names->records.size(); ++i) {
      // Both texts are copied anew for each record because the matcher takes writable buffers.
      pat = common->query.first;
      val = QoGdFieldText(names->records[i], *cn);
      if (QoUtStrWildMatch(pat.data(), val.data(), e) == 1)
        hits.push_back(QoGdIntValue(QoGdFieldText(names->records[i], *nk)));
    }
  }
  QoTList* result = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!result) return nullptr;
  QoErr e = 0;
  // Adds a record once for each hit with its number: if two names of star 2491 match, hits holds
  // 2491 twice and the star is listed twice. The order is that of the records, not of the names.
  auto reduce = [&](const std::vector<const char*>& records) {
    for (const char* rec : records) {
      const int64_t k = key ? QoGdIntValue(QoGdFieldText(rec, *key)) : 0;
      for (int64_t h : hits)
        if (key && h == k) QoUtListAddEntry(const_cast<char*>(rec), result, e);
    }
  };
  // With the name as the only query there is nothing else to filter by, so all main records go
  // straight to the reduction.
  if (common && s->queries->count == 1) {
    std::vector<const char*> all;
    all.reserve(main->records.size());
    for (const std::string& r : main->records) all.push_back(r.c_str());
    reduce(all);
  } else {
    QoTList* matched = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    if (!matched) {
      // The shallow delete drops the list but not the records it points to, which belong to the
      // opened files.
      QoUtListDeleteShallow(result, e);
      return nullptr;
    }
    // The other queries run first, and the name hits then narrow what is left.
    QoGdMatchRecords(db, s, main, matched, err);
    if (!err && db->useMyDb && s->ownFiles)
      for (int32_t i = 0; i < s->ownFiles->count; ++i) {
        auto* r = static_cast<QoTGdFileRecords*>(s->ownFiles->entries[i]);
        if (r->ext == db->mainFileExt) QoGdMatchRecords(db, s, r, matched, err);
      }
    std::vector<const char*> got;
    for (int32_t i = 0; i < matched->count; ++i)
      got.push_back(static_cast<const char*>(matched->entries[i]));
    QoUtListDeleteShallow(matched, e);
    if (common)
      reduce(got);
    else
      for (const char* r : got) QoUtListAddEntry(const_cast<char*>(r), result, e);
  }
  if (err || result->count == 0) {
    QoUtListDeleteShallow(result, e);
    return nullptr;
  }
  return result;
}

QoTList* QoGdStarAddInstances(const char* parentPath, QoTList* selections, void* options,
                              QoErr& err) {
  err = 0;
  if (!parentPath || !selections) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(parentPath, kDb, err);
  if (!db) return nullptr;
  const QoTGdFile* mf = QoGdSchemaFile(db, db->mainFileExt);
  Fields f;
  f.hr = QoGdFileField(mf, "Harvard Revised Number");
  f.ra = QoGdFileField(mf, "Right Ascension (J2000)");
  f.dec = QoGdFileField(mf, "Declination (J2000)");
  f.mag = QoGdFileField(mf, "Visual Magnitude");
  f.pmRa = QoGdFileField(mf, "PMRAJ2000");
  f.pmDec = QoGdFileField(mf, "PMDCJ2000");
  f.plx = QoGdFileField(mf, "Parallax");
  auto* opt = static_cast<const QoTGdStarOptions*>(options);
  // Unlike satellites, stars are made without the LOADDEFAULT message (the 0). The options may be
  // null, which means no constellation; otherwise two or more new stars are gathered.
  QoTGdAddSpec spec{kDb,
                    "Star",
                    0,
                    opt ? opt->constellation : 0,
                    opt ? opt->constellationName.c_str() : "",
                    2,
                    "AddInstsToConst",
                    StarName,
                    StarApply,
                    &f};
  return QoGdAddInstancesWalk(parentPath, selections, spec, err);
}
