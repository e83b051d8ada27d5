/*
 * Holds the file reading, file writing and request handling shared by communications objects that
 * may carry an antenna. QoCommSpecsReader hands out the words of a Specs block and checked
 * numbers; its first refusal is kept with its line and ends the reading. QoCommLoadObject parses a
 * whole object file, reports such a refusal and makes the model code and the antenna agree, while
 * QoCommSaveObject writes the blocks back. The remaining functions generate antenna patterns and
 * pass change notices and state requests between an object and its parent.
 */
#include "addons/comm/QoCommFile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "addons/comm/QoXmtr.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"
#include "objects/places/QoPlRead.h"

namespace {
// The refusal texts in Order and GainLosses spell these limits out as 20 and 1000, so a change
// here must be made there too.
constexpr int32_t kMaxOrder = 20;
constexpr int32_t kMaxGainLosses = 1000;
}  // namespace

// False means a refusal, END SPECS or the end of the file; the caller tells them apart by the
// refusal text. An END of another block is skipped together with its name.
bool QoCommSpecsReader::Next(std::string& upper) {
  if (!why_.empty()) return false;
  std::string w;
  while (QoDbNextWord(f_, w)) {
    upper = QoDbUpper(w);
    if (Is(upper, "END")) {
      if (!QoDbNextWord(f_, w)) return false;
      if (QoDbUpper(w) == "SPECS") return false;
      continue;
    }
    return true;
  }
  return false;
}

// Compares just the start of the word, so "POWERX" matches "POWER": where one keyword begins
// another, the longer must be tested first. The keyword must be in upper case.
bool QoCommSpecsReader::Is(const std::string& upper, const char* keyword) {
  return upper.compare(0, std::strlen(keyword), keyword) == 0;
}

// Later refusals are dropped, since they are often consequences of the first.
void QoCommSpecsReader::Refuse(const std::string& why) {
  if (why_.empty()) why_ = "line " + std::to_string(QoDbLineAt(f_)) + ": " + why;
}

bool QoCommSpecsReader::Word(std::string& w) { return QoDbNextWord(f_, w); }

bool QoCommSpecsReader::Real(double& v) {
  std::string w;
  double x = 0;
  if (!QoDbReadWord(f_, w) || !QoDbNumberWord(w, x)) {
    Refuse("\"" + w + "\" is no number");
    return false;
  }
  v = x;
  return true;
}

// As in Real and Int, the caller's value is written after the checks pass, so a refused word
// leaves the default in place.
bool QoCommSpecsReader::Value(const char* keyword, QoTCommValue kind, double& v) {
  double x = 0;
  if (!Real(x)) return false;
  const std::string why = QoCommValueRefusal(kind, keyword, x);
  if (!why.empty()) {
    Refuse(why);
    return false;
  }
  v = x;
  return true;
}

bool QoCommSpecsReader::Int(int32_t& v) {
  double x = 0;
  if (!Real(x)) return false;
  // The limit of 1e9 keeps the cast below within int32_t. A NaN fails the first test and an
  // infinity the second.
  if (x != std::floor(x) || std::fabs(x) > 1e9) {
    Refuse("\"" + std::to_string(x) + "\" is no whole number");
    return false;
  }
  v = static_cast<int32_t>(x);
  return true;
}

bool QoCommSpecsReader::Order(int32_t& order) {
  int32_t n = 0;
  if (!Int(n)) return false;
  if (n < 0 || n > kMaxOrder) {
    Refuse("a polynomial order of " + std::to_string(n) + " (0 to 20 are read)");
    return false;
  }
  order = n;
  return true;
}

// Reads order + 1 numbers, three for order 2, and replaces the old array once all are there. coeff
// must be null or come from QoMMemAlloc, as it is freed here; order should have passed Order.
bool QoCommSpecsReader::Coefficients(const char* keyword, int32_t order, double*& coeff) {
  std::vector<double> c(size_t(order) + 1);
  for (double& v : c) {
    // a list shorter than its order would take the next keyword for a number
    std::string w;
    if (!QoDbReadWord(f_, w) || !QoDbNumberWord(w, v)) {
      Refuse(std::string(keyword) + " holds fewer than its order's " + std::to_string(order + 1) +
             " numbers");
      return false;
    }
  }
  QoErr e = 0;
  auto* a = static_cast<double*>(QoMMemAlloc(c.size(), sizeof(double), e));
  if (!a) return false;
  std::memcpy(a, c.data(), c.size() * sizeof(double));
  QoMMemFree(coeff, e);
  coeff = a;
  return true;
}

// Builds a new list aside and swaps it in at the end, so a refusal leaves the old list and total
// as they were. A count of 0 also leaves them untouched.
bool QoCommSpecsReader::GainLosses(const char* keyword, QoTList*& list, double& total) {
  const long countLine = QoDbLineAt(f_);
  int32_t n = 0;
  if (!Int(n)) return false;
  if (n < 0 || n > kMaxGainLosses) {
    Refuse(std::string(keyword) + " of " + std::to_string(n) + " (0 to 1000 are read)");
    return false;
  }
  if (n == 0) return true;
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    std::string w;
    if (!QoDbNextWord(f_, w) || QoDbUpper(w) != "BEGIN" || !QoDbNextWord(f_, w) ||
        QoDbUpper(w) != "GAINLOSS") {
      Refuse(std::string(keyword) + " announces " + std::to_string(n) + " GainLoss blocks; block " +
             std::to_string(i + 1) + " is not there");
      QoUtListDelete(l, e);
      return false;
    }
    // Taken before the block is read, because afterwards the stream stands past it and Refuse
    // would name a later line.
    const long blockLine = QoDbLineAt(f_);
    auto* g = QoMMemNew<QoTRfGainLoss>(e);
    if (!g) break;
    QoRfGainLossRead(f_, g, e);
    sum += g->value;
    // Added before its value is checked, so that deleting the list on a refusal frees this entry
    // too.
    QoUtListAddEntry(g, l, e);
    const std::string why = QoCommValueRefusal(
        QO_CO_VAL_GAIN, std::string(keyword) + " value " + std::to_string(i + 1), g->value);
    if (!why.empty()) {
      // the place of the GainLoss block the value is in
      if (why_.empty()) why_ = "line " + std::to_string(blockLine) + ": " + why;
      QoUtListDelete(l, e);
      return false;
    }
  }
  // Values that each pass can still add up to a total out of range.
  if (const std::string why =
          QoCommValueRefusal(QO_CO_VAL_GAIN, std::string(keyword) + " total", sum);
      !why.empty()) {
    // the place of the count that opens the list
    if (why_.empty()) why_ = "line " + std::to_string(countLine) + ": " + why;
    QoUtListDelete(l, e);
    return false;
  }
  if (list) QoUtListDelete(list, e);
  list = l;
  total = sum;
  return true;
}

// std::to_chars without a precision gives the shortest text that reads back to the same double,
// whatever the locale: 0.1 becomes "0.1". It adds no terminating null, hence the end pointer.
std::string QoCommExact(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// An empty list writes nothing, not even a count. countFormat must hold exactly one conversion,
// for an int.
void QoCommWriteGainLosses(FILE* f, const char* countFormat, const QoTList* list) {
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  if (n < 1) return;
  std::fprintf(f, countFormat, n);
  for (int32_t i = 1; i <= n; ++i)
    QoRfGainLossWrite(f, static_cast<const QoTRfGainLoss*>(QoUtListGetNthEntry(i, list, e)), e);
}

QoWord QoCommSubObjects(FILE* f, QoWord request, QoErr& err) {
  auto* req = reinterpret_cast<const QoTLoadRequest*>(request);
  QoDbSubObjLoad(f, req ? req->path : nullptr, req, err);
  return 0;
}

// False means that the file could not be opened. Once parsing has begun the result is true, even
// for a refused file, so callers must look at err as well. `why` is read after the parse, which
// lets the specs callback fill the string it refers to.
bool QoCommLoadObject(const char* path, const std::string& file, const char* className,
                      const char* module, QoTAntGfx* gfx, QoWord (*specs)(FILE*, QoWord, QoErr&),
                      QoWord specsData, const std::string& why, QoTAntenna*& antenna,
                      int32_t& model, QoWord request, QoErr& err) {
  FILE* f = qopl::OpenTextFile(file, QO_XM_ERR_FILE, module, __LINE__, err);
  if (!f) return false;
  QoTAntFileCtx ctx{nullptr, path};
  qopl::ParseObjectFile(f, className,
                        {{"Specs", specs, specsData},
                         {"Antenna", QoAntennaLoad, reinterpret_cast<QoWord>(&ctx)},
                         {"Graphics", gfx ? QoAntGfxLoad : nullptr, reinterpret_cast<QoWord>(gfx)}},
                        QoCommSubObjects, request, err);
  if (ctx.refused && why.empty()) err = QO_XM_ERR_FILE;  // the antenna block said why
  if (!why.empty()) {
    err = QO_XM_ERR_FILE;
    QoUtErrorPost(err, module, __LINE__, file.c_str(), why.c_str());
  }
  QoErr e = 0;
  // The previous antenna goes even when the file was refused; the one collected in ctx, or null,
  // takes its place.
  QoAntennaFree(antenna, e);
  antenna = ctx.antenna;
  // Afterwards an antenna is present exactly when the model is complex: a complex model without
  // one becomes simple, and an antenna of another model is freed.
  if (model == QO_XM_COMPLEX && !antenna) model = QO_XM_SIMPLE;
  if (model != QO_XM_COMPLEX && antenna) {
    QoAntennaFree(antenna, e);
    antenna = nullptr;
  }
  return true;
}

// False means there was no antenna or graphics record to work on; errors of the generation itself
// are not returned.
bool QoCommAntennaPattern(const char* path, QoTAntenna* antenna, QoTAntGfx* gfx) {
  if (!antenna || !gfx) return false;
  QoErr e = 0;
  QoTAntGenRequest gen{antenna, gfx};
  ExecFirst(path, QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&gen), e);
  e = 0;
  if (gfx->contourKind == 0) QoAntGfxComputeContours(gfx, 0.0, nullptr, 1, e);
  return true;
}

// A change matters here when the changed object is this one's parent; it is then passed on under
// this object's own path as event 2.
QoWord QoCommRefNotify(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!n || !path || (n->event != 2 && n->event != 16)) return 0;
  QoErr e = 0;
  char* changed = QoUtGetInstPath(n->objData, e);
  // QoUtGetParentPath takes a writable buffer, so it gets a copy, terminating null included.
  std::vector<char> text(path, path + std::strlen(path) + 1);
  char* parent = QoUtGetParentPath(text.data(), e);
  if (changed && parent && std::strcmp(changed, parent) == 0) QoUtRefNotify(path, 2, e);
  QoMMemFree(changed, e);
  QoMMemFree(parent, e);
  return 0;
}

QoWord QoCommDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTIvDynStateReq*>(arg);
  std::vector<char> text(path, path + std::strlen(path) + 1);
  QoErr e = 0;
  char* parent = QoUtGetParentPath(text.data(), e);
  if (parent && !e) QoUtAddReferrer(path, parent, 0, e);
  QoMMemFree(parent, e);
  // both records begin with their model code
  const int32_t model = data ? *reinterpret_cast<const int32_t*>(data) : 0;
  if (req && model == 2) {
    req->flags |= QO_IV_STATE_ATT;
    req->attitudeStep = 0.00873;
  }
  // The flag and step are set before the request goes up, since the object that answers receives
  // this same record.
  return ExecFirst(path, QO_UP, "DynStateData", arg, err);
}

// The specs callback writes its own block between the name and the graphics. A null gfx or
// complexAntenna leaves that block out; req must not be null.
void QoCommSaveObject(const char* path, const QoTDbSaveRequest* req, const char* className,
                      const char* suffix, const QoTAntGfx* gfx, QoTAntenna* complexAntenna,
                      const std::function<void(FILE*)>& specs, QoErr& err) {
  err = 0;
  const std::string file = qopl::ObjectFile(req->dir, path, suffix);
  QoErr e = 0;
  const std::string name = QoUtGetInstName(path, e) ? QoUtGetInstName(path, e) : "";
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", className);
        std::fprintf(f, "\nName        %s\n", name.c_str());
        specs(f);
        if (gfx) QoAntGfxSave(f, gfx, we);
        if (complexAntenna) {
          QoTAntFileCtx ctx{complexAntenna, path};
          QoAntennaSave(f, &ctx, we);
        }
        QoDbExtSave(req, f, we);
        we = 0;
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", className);
        werr = we;
      },
      err);
  if (err) {
    std::string lower = className;
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    QoUtErrorPost(QO_XM_ERR_FILE, "QoCommFile", __LINE__, file.c_str(),
                  ("the " + lower + " file was not written").c_str());
  }
}
