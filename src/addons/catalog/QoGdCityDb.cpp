/*
 * Searches the city records. QoGdCityBrowse gives QoGdBrowseMatching a comparer and a matcher; the
 * matcher turns the search into tests and adds the records that pass them all to the result. City
 * types are compared as codes and populations are scaled from thousands.
 */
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

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int32_t QoGdCityTypeCode(const std::string& t) {
  if (t == "Populated Place") return 1;
  if (t == "Administration Center") return 2;
  if (t == "National Capital") return 3;
  return 8;
}

// The first 7 characters do not count: "0000001Paris" sorts after "0000002Lyon". A null or a
// record of 7 characters or fewer compares equal to anything.
int QoGdCityRecordCompare(const void* a, const void* b) {
  auto* x = static_cast<const char*>(a);
  auto* y = static_cast<const char*>(b);
  if (!x || !y || std::strlen(x) <= 7 || std::strlen(y) <= 7) return 0;
  const int c = std::strcmp(x + 7, y + 7);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void QoGdCityMatchRecords(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file,
                          QoTList* result, QoErr& err) {
  std::vector<QoTGdQueryTest> tests;
  if (!QoGdQueryTests(db, search, file, {result, kFile, false}, tests, err)) return;
  std::vector<int32_t> typeCodes;
  // One code per test, so that typeCodes[k] belongs to tests[k]; only tests on "Type" use it.
  for (const QoTGdQueryTest& t : tests) typeCodes.push_back(QoGdCityTypeCode(t.q->first));
  std::string value, pattern;
  QoErr e = 0;
  for (const std::string& rec : file->records) {
    bool pass = true;
    for (size_t k = 0; k < tests.size(); ++k) {
      const QoTGdQueryTest& t = tests[k];
      const QoTGdField& f = *t.f;
      value = QoGdFieldText(rec, f);
      if (t.q->relation == 0) {
        if (f.name == "Type") {
          pass = QoGdIntValue(value) == typeCodes[k];
        } else {
          pattern = t.q->first;
          pass = QoUtStrWildMatch(pattern.data(), value.data(), e) == 1;
        }
      } else if (f.dataType == 0) {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end) * t.factor;
        // Text that does not start with a number fails, as does an infinite result. Both bounds
        // are inclusive and apply after scaling.
        pass = end != value.c_str() && std::isfinite(v) && t.q->realMin <= v && v <= t.q->realMax;
      } else if (f.dataType == 1) {
        int64_t v = QoGdIntValue(value);
        // A stored 250 is tested as 250000. The 64-bit value leaves room for the product.
        if (f.name == "Population") v *= 1000;
        pass = t.q->intMin <= v && v <= t.q->intMax;
      } else if (f.dataType == 2) {
        const std::string v = TrimRight(value);
        // Trailing blanks are cut on both sides, so "AB  " meets a bound of "AB".
        pass = TrimRight(t.q->first).compare(v) <= 0 && v.compare(TrimRight(t.q->second)) <= 0;
      } else {
        pass = false;
      }
      if (!pass) break;
    }
    if (pass) QoUtListAddEntry(const_cast<char*>(rec.c_str()), result, e);
  }
}

QoTList* QoGdCityBrowse(const char* ownerPath, const char*, QoTGdSearch* s, QoErr& err) {
  return QoGdBrowseMatching(
      ownerPath, s, {kFile, "A city search", QoGdCityRecordCompare, QoGdCityMatchRecords}, err);
}
