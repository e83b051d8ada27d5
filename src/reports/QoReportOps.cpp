// The report engine's passes: requests, provider calls, filling the elements from the answers,
// converting and formatting the values; the statistics and the value at one instant.
#include "reports/QoReportOps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "math/QoUtOptimize.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptProgress.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// the folders name the module its posts belong to
constexpr const char* kSource = __FILE__;

// Posts a code of this module with the line that found it. The post's own error goes into a local,
// so posting can't overwrite the err a caller is about to return.
void Post(QoErr code, int line) {
  QoErr e = 0;
  QoUtErrorPost(code, kSource, line, 0, e);
}

void Free(void* p) {
  QoErr e = 0;
  QoMMemFree(p, e);
}

// A null text becomes an empty one, so the caller gets a text of its own to free in either case.
char* NewText(const char* s) {
  QoErr e = 0;
  return QoDbNewText(s ? s : "", e);
}

// Two nulls do not match. Where a missing text should equal another missing one, as with the keys
// in FindRequest, the caller turns null into "" first.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// No range check: i runs from 0 to Count(l) - 1. QoUtListRemoveNthEntry, by contrast, counts from
// 1.
template <class T>
T* At(const QoTList* l, int32_t i) {
  return static_cast<T*>(l->entries[i]);
}
// A null list counts as empty, so the loops below need no null test of their own.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }

// Every element of the style, with its section, in line and element order.
template <class F>
void ForEachElement(QoTRptStyle* style, F f) {
  // When f answers false the whole walk ends, not just the current line or section. The passes use
  // this for a cancel and for a refused element.
  for (int32_t s = 0; s < Count(style->Sections); ++s) {
    auto* sec = At<QoTRptSection>(style->Sections, s);
    for (int32_t l = 0; l < Count(sec->Lines); ++l) {
      auto* line = At<QoTRptLine>(sec->Lines, l);
      for (int32_t k = 0; k < Count(line->Elements); ++k)
        if (!f(sec, At<QoTRptElement>(line->Elements, k))) return;
    }
  }
}

QoTRpSvcRequest* ServiceRequest(const QoTRptStyle* style, const char* service) {
  for (int32_t i = 0; style && i < Count(style->ServiceRequests); ++i) {
    auto* r = At<QoTRpSvcRequest>(style->ServiceRequests, i);
    if (Same(r->service, service)) return r;
  }
  return nullptr;
}

// The path as a string, with the text QoUtGetInstPath gave freed here. It is empty for a null
// object or when no path comes back, and pass 1 skips such an element.
std::string PathOf(QoWord object) {
  if (!object) return {};
  QoErr e = 0;
  char* p = QoUtGetInstPath(object, e);
  if (!p) return {};
  std::string s = p;
  Free(p);
  return s;
}

// Both the request pass and the fill pass look requests up here, which is how an element finds the
// answer made for it. Path, service and key must be equal. The group tells two requests apart when
// both sides name one, so a request without a group also serves an element that has one. The first
// match in list order is taken.
QoTRptRequest* FindRequest(QoTList* requests, const std::string& path, const char* service,
                           const char* group, const char* key) {
  for (int32_t i = 0; i < Count(requests); ++i) {
    auto* r = At<QoTRptRequest>(requests, i);
    if (r->path != path || !Same(r->service, service)) continue;
    if (!Same(r->key ? r->key : "", key ? key : "")) continue;
    if (r->group && group && std::strcmp(r->group, group) != 0) continue;
    return r;
  }
  return nullptr;
}

// A progress step; false once the user cancelled.
bool Progress(QoWord progress, int32_t k, int32_t total, const char* format, QoErr& err) {
  // A progress handle of 0 or -1 means nobody is watching, and the pass runs on without building
  // the message.
  if (progress == static_cast<QoWord>(-1) || !progress) return true;
  char msg[96];
  std::snprintf(msg, sizeof msg, format, k, total);
  QoErr state = 0;
  // An empty total reports 100 rather than dividing by zero. Step 3 of 12 reports 25.
  QoRptProgressUpdate(total ? k * 100.0 / total : 100.0, msg, progress, state);
  // Other states from the progress update are ignored; the cancel code alone reaches the caller's
  // err.
  if (state == QO_RPT_ERR_CANCELLED) {
    err = QO_RPT_ERR_CANCELLED;
    return false;
  }
  return true;
}

// The request deletes its interval list in QoRptRequestFree, so a list that belongs to a section
// has to be copied entry by entry before a request can hold it.
QoTList* CopyIntervals(const QoTList* from) {
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  for (int32_t i = 0; i < Count(from); ++i)
    QoUtListAddEntry(QoUtIntervalCopy(At<QoTUtInterval>(from, i), e), out, e);
  return out;
}

// A list holding the object's time period as its one interval. The list frees that interval when
// it is deleted. Null when the object gives no period.
QoTList* TimePeriodOf(const char* path) {
  QoErr e = 0;
  auto* iv = QoRptTimePeriod(path);
  if (!iv) return nullptr;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtListAddEntry(iv, out, e);
  return out;
}

// The object's step size, or null. Whoever calls this frees the number: QoRptRequestFree does it
// for a request, QoRptEvalAtTime for a single value.
double* StepOf(const char* path) {
  QoErr e = 0;
  auto* s = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "StepSize", 0, e));
  return s;
}

}  // namespace

// Frees what the request owns: intervals, step, both paths, the list of names and the answer. key,
// service, group, the names in the list and a second-object record are borrowed from the style, so
// the style must outlive its requests.
void QoRptRequestFree(void* entry, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRptRequest*>(entry);
  if (!r) return;
  QoErr e = 0;
  if (r->intervals) QoUtListDelete(r->intervals, e);
  Free(r->step);
  Free(r->path);
  Free(r->secondPath);
  // Shallow, because the names in the list belong to the style's elements.
  if (r->elements) QoUtListDeleteShallow(r->elements, e);
  if (r->answer) QoRpDataAnswerFree(r->answer, 0, e);
  Free(r);
}

// ---------------------------------------------------------------- pass 1

QoTList* QoRptProcessElements(QoTRptStyle* style, QoWord progress, QoErr& err) {
  err = 0;
  if (!style) {
    err = QO_RPT_ERR_MISSING;
    Post(err, __LINE__);
    return nullptr;
  }
  QoErr e = 0;
  QoTList* requests = QoUtListCreate(QoRptRequestFree, nullptr, QO_LIST_APPEND, e);
  const int32_t total = QoRptCountElements(style, e);
  // Done for every section before the walk below, since the walk reads each element's Service and
  // IndepVarName to form the requests.
  for (int32_t s = 0; s < Count(style->Sections); ++s)
    QoRptAlignIndepVarService(At<QoTRptSection>(style->Sections, s), e);
  int32_t k = 0;
  ForEachElement(style, [&](QoTRptSection* sec, QoTRptElement* el) {
    // On a cancel the walk stops but the requests made so far are still returned, with err set,
    // and the caller has to delete the list.
    if (!Progress(progress, ++k, total, "Processing element %d of %d...", err)) return false;
    if (!el->Object) return true;
    const std::string path = PathOf(el->Object);
    if (path.empty()) return true;
    const bool sampled = sec->PropMask & QO_RP_TIME_SAMPLED;
    // Elements of one section with the same object, service and type share a request, so the
    // provider is called once for all of them. The section name is the key, which keeps equal
    // elements of differently named sections apart, because their intervals and step may differ.
    QoTRptRequest* r = FindRequest(requests, path, el->Service, el->Type, sec->Name);
    if (!r) {
      r = QoMMemNew<QoTRptRequest>(e);
      if (!r) return false;
      r->key = sec->Name;
      r->path = NewText(path.c_str());
      r->service = el->Service;
      r->group = el->Type;
      r->elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
      // A record the style keeps for the service takes precedence over the element's own second
      // object.
      if (QoTRpSvcRequest* sr = ServiceRequest(style, el->Service); sr && sr->data) {
        r->second = {QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(sr->data)};
      } else if (el->OtherObject) {
        const std::string other = PathOf(el->OtherObject);
        if (!other.empty()) {
          r->secondPath = NewText(other.c_str());
          // Points at the request's own copy of the path, because the local string is gone once
          // this block ends.
          r->second = {QO_RP_SECOND_PATH, r->secondPath, 0};
        }
      }
      if (sampled) {
        // The section's step is copied, as the request frees its step. Without one, the object's
        // StepSize is used unless the object says it has an ephemeris; then the step stays null.
        if (sec->Granularity) {
          r->step = QoMMemNew<double>(e);
          if (r->step) *r->step = *sec->Granularity;
        } else {
          QoErr he = 0;
          auto* eph =
              reinterpret_cast<int32_t*>(ExecFirst(r->path, QO_LOCAL, "HasEphemeris", 0, he));
          if (!(eph && *eph)) r->step = StepOf(r->path);
        }
      }
      // The section's intervals take precedence, with the object's own time period as the
      // fallback. A section that is neither time sampled nor by intervals leaves the list null.
      if (sec->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS))
        r->intervals = sec->Intervals ? CopyIntervals(sec->Intervals) : TimePeriodOf(r->path);
      // The independent variable is put at the head of the names once, when the request is made,
      // even if no element of the section shows it.
      if (sampled && el->IndepVarName) QoUtListAddEntry(el->IndepVarName, r->elements, e);
      QoUtListAddEntry(r, requests, e);
    }
    // Appends the element's name unless it is the independent variable already at the head. With
    // IndepVarName "Time", the elements Time, X and Y give the names Time, X, Y. A name is not
    // checked against those already listed: two elements of the same name ask for it twice, and
    // FillFromPieces takes one row out for each of them.
    if (!sampled) {
      if (el->Element) QoUtListAddEntry(el->Element, r->elements, e);
    } else if (el->Element &&
               !(el->IsIndepVar && (!el->IndepVarName || Same(el->Element, el->IndepVarName)))) {
      QoUtListAddEntry(el->Element, r->elements, e);
    }
    return true;
  });
  return requests;
}

// ---------------------------------------------------------------- pass 2

void QoRptCallServices(QoTList* requests, QoErr& err) {
  err = 0;
  if (!requests) {
    err = QO_RPT_ERR_MISSING;
    Post(err, __LINE__);
    return;
  }
  // A failing provider does not stop the loop. Its error is kept in its request and the remaining
  // providers are still called; QoRptRefuseFailedProvider looks at the errors afterwards.
  for (int32_t i = 0; i < Count(requests); ++i) {
    auto* r = At<QoTRptRequest>(requests, i);
    // a service the class does not offer is no provider: its elements stay without data
    if (!r->service || !QoRptServiceOffered(r->path, r->service)) continue;
    // The leading 1 asks for data, where DescribeCache sends 0 for descriptions. The frame lends
    // the request's own lists and step to the provider for the length of the call.
    QoTRpDataRequest frame{1, r->intervals, r->step, r->group, r->elements, r->second};
    QoErr e = 0;
    r->answer = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(r->path, QO_LOCAL, r->service, reinterpret_cast<QoWord>(&frame), e));
    // the provider's error stays with its answer: the report's builders refuse what it gave
    r->error = e;
    // The module is stored beside the code because a code has to be raised again in its own module
    // to be read correctly later. Core is the starting value and is replaced when there is an
    // error.
    r->errorModule = QoErrModule::Core;
    if (e) QoUtErrorCurrentModule(e, r->errorModule);
  }
}

// The first failing request in list order, or null. The pointer belongs to the list and goes with
// it.
const QoTRptRequest* QoRptFailedRequest(const QoTList* requests) {
  for (int32_t i = 0; i < Count(requests); ++i)
    if (At<QoTRptRequest>(requests, i)->error) return At<QoTRptRequest>(requests, i);
  return nullptr;
}

// True means a provider failed, err holds its code and the reason has been posted, so the caller
// must stop. False leaves err as it was.
bool QoRptRefuseFailedProvider(const QoTList* requests, QoErr& err) {
  const QoTRptRequest* r = QoRptFailedRequest(requests);
  if (!r) return false;
  err = r->error;
  // the provider's code, read in the module that raised it
  QoUtErrorRaise(r->errorModule, err);
  const std::string why = std::string("its data provider ") + (r->service ? r->service : "") +
                          (r->key && *r->key ? std::string(" (section \"") + r->key + "\")" : "") +
                          " could not compute its values, so the report is not made";
  QoUtErrorPost(err, kSource, __LINE__, r->path, why.c_str());
  return true;
}

// ---------------------------------------------------------------- pass 3

namespace {

// Whether the provider describes the element as real: the engine takes independent values
// only from real rows. Asked once per (object, service, element) in a fill.
struct DescribeCache {
  // The key is path, service and element name joined by line ends, so that different splits of the
  // same characters do not meet. An unknown type is stored as -1 as well, so a provider that
  // describes nothing is not asked again for the same element.
  std::map<std::string, int32_t> types;
  bool IsReal(const std::string& path, const char* service, const char* name) {
    return TypeOf(path, service, name) == QO_RP_REAL;
  }
  // The data type the provider gives the element, or -1 when it does not describe it.
  int32_t TypeOf(const std::string& path, const char* service, const char* name) {
    const std::string key = path + '\n' + (service ? service : "") + '\n' + name;
    auto it = types.find(key);
    if (it != types.end()) return it->second;
    int32_t type = -1;
    // A leading 0 asks the provider to describe its elements, so no intervals, step or names go
    // along.
    QoTRpDataRequest frame{0, nullptr, nullptr, nullptr, nullptr, {}};
    QoErr e = 0;
    auto* a = service ? reinterpret_cast<QoTRpDataResult*>(ExecFirst(
                            path.c_str(), QO_UPLOCAL, service, reinterpret_cast<QoWord>(&frame), e))
                      : nullptr;
    if (a) {
      for (int32_t i = 0; i < Count(a->list); ++i) {
        auto* d = At<QoTRpDataElem>(a->list, i);
        if (Same(d->name, name)) {
          type = d->dataType;
          break;
        }
      }
      // The 1 marks the answer as descriptions; answers holding data are freed with 0.
      QoRpDataAnswerFree(a, 1, e);
    }
    types[key] = type;
    return type;
  }
};

// How values of a data type are stored: doubles, ints, or text pointers.
int32_t StorageOf(int32_t type) { return type == QO_RP_REAL ? 0 : type == QO_RP_INTEGER ? 1 : 2; }

QoTRpDataRow* FindRow(QoTList* rows, const char* name) {
  for (int32_t i = 0; i < Count(rows); ++i)
    if (Same(At<QoTRpDataRow>(rows, i)->name, name)) return At<QoTRpDataRow>(rows, i);
  return nullptr;
}

size_t ValueSize(int32_t type) {
  return type == QO_RP_REAL      ? sizeof(double)
         : type == QO_RP_INTEGER ? sizeof(int32_t)
                                 : sizeof(char*);
}

// False (posted, 11007) when the style declares the element with a data type whose values
// are stored otherwise than the provider gives them: a number would be read as a text
// pointer, or a pointer as a number.
bool TypesAgree(const QoTRptElement* el, const std::string& path, const QoTRpDataRow* row,
                DescribeCache& cache, QoErr& err) {
  // Text and numeric text are both stored as pointers and pass for each other. Real and integer do
  // not, being 8-byte and 4-byte numbers. An element the provider does not describe is let
  // through.
  if (row->dataTypeOverride) return true;  // the row's own type replaces the element's
  const int32_t given = cache.TypeOf(path, el->Service, el->Element);
  if (given < 0 || StorageOf(given) == StorageOf(el->DataType)) return true;
  static const char* const kNames[] = {"real", "integer", "text", "numeric text"};
  auto name = [](int32_t t) { return t >= 0 && t <= 3 ? kNames[t] : "unknown"; };
  err = QO_RPT_ERR_DATA_TYPE;
  const std::string why = std::string("The report style declares element \"") + el->Element +
                          "\" of " + (el->Service ? el->Service : "?") + " as DataType " +
                          std::to_string(el->DataType) + " (" + name(el->DataType) +
                          "), but the object " + path + " gives it as " + name(given) +
                          "; the style is refused";
  QoErr e = 0;
  QoUtErrorPost(err, kSource, __LINE__, 0, e);
  QoUtErrorPost(err, why.c_str(), 0, 0, e);
  return false;
}

// Adds to the element's Data one entry for each piece that has a row of the element's name. A
// piece is an interval whose extra holds its rows. Rows are moved out of the answer rather than
// copied, so the answer is used up as the elements are filled. False is returned for a refused
// data type alone; a missing row or failed allocation answers true.
bool FillFromPieces(QoTRptElement* el, const std::string& path, QoTList* pieces,
                    DescribeCache& cache, bool& labelled, QoErr& err) {
  QoErr e = 0;
  for (int32_t p = 0; p < Count(pieces); ++p) {
    auto* piece = At<QoTUtInterval>(pieces, p);
    auto* rows = static_cast<QoTList*>(piece->extra);
    QoTRpDataRow* row = el->Element ? FindRow(rows, el->Element) : nullptr;
    // A piece without this row adds nothing, so an entry's place in Data can be lower than its
    // piece's place in the answer.
    if (!row) continue;
    if (!TypesAgree(el, path, row, cache, err)) return false;
    const double* indep = nullptr;
    int32_t indepCount = 0;
    if (el->IndepVarName) {
      // The independent row is looked up and copied but left in the list, because the other
      // elements of the same request need it too. If it is not real, the element gets no
      // independent values.
      if (QoTRpDataRow* iv = FindRow(rows, el->IndepVarName)) {
        const bool real = iv->dataTypeOverride ? *iv->dataTypeOverride == QO_RP_REAL
                                               : cache.IsReal(path, el->Service, el->IndepVarName);
        if (real) {
          indep = static_cast<const double*>(iv->values);
          indepCount = iv->count;
        }
      }
    }
    auto* d = QoMMemNew<QoTRptElemData>(e);
    if (!d) return true;  // out of memory: posted by the allocator
    d->count = row->count;
    // The list of excluded rows passes to the element's data. The row's pointer is cleared so that
    // two owners do not free the same list.
    d->exclusions = row->extra;
    row->extra = nullptr;
    // Title "Lat" with the row label "Max" gives the label "Lat Max" and a LabelWidth of at least
    // 7. Setting labelled keeps QoRptFillElements from widening the column by the bare title
    // again.
    if (row->label) {
      d->label =
          NewText(el->Title ? (std::string(el->Title) + " " + row->label).c_str() : row->label);
      el->LabelWidth =
          std::max<int32_t>(el->LabelWidth, static_cast<int32_t>(std::strlen(d->label)));
      labelled = true;
    }
    // The row's type replaces the element's own, since formatting and statistics read
    // el->DataType. With several pieces the last override is the one left standing.
    if (row->dataTypeOverride) el->DataType = *row->dataTypeOverride;
    // The unit type is kept with the piece as well as on the element. QoRptFormatElementValues
    // prefers the piece's, so pieces with different units are each converted by their own.
    if (row->unitTypeOverride) {
      el->UnitType = *row->unitTypeOverride;
      d->unitTypeOverride = QoMMemNew<int32_t>(e);
      if (d->unitTypeOverride) *d->unitTypeOverride = *row->unitTypeOverride;
    }
    const bool isIndep = indep && Same(el->Element, el->IndepVarName);
    // When the element is itself the independent variable its values are copied and the row stays
    // in the list. Taking the row out would leave the elements that follow without independent
    // values.
    if (isIndep) {
      d->count = indepCount;
      // Room for at least one value, so that an empty row does not ask for zero bytes. The empty
      // entry is then dropped further down.
      d->values = QoMMemAlloc(static_cast<size_t>(std::max(indepCount, 1)), sizeof(double), e);
      if (d->values && indepCount) std::memcpy(d->values, indep, sizeof(double) * indepCount);
    } else {
      // Taken out by identity: the provider's list may compare by anything (by default its
      // entries as texts), and a key search could take out another row. The row comes with
      // its values (a text row's entries lie in its pool) and the element's data keeps it.
      for (int32_t i = 0; i < Count(rows); ++i)
        if (rows->entries[i] == row) {
          // The list counts from 1 here, hence i + 1. Values and row must go together: the data
          // keeps the row alive for as long as its values are in use.
          QoUtListRemoveNthEntry(i + 1, rows, e);
          d->values = row->values;
          d->row = row;
          break;
        }
    }
    if (indep && d->count) {
      // Copies no more than both rows have: for 10 values with 8 independent ones, 8 are copied
      // into a buffer of 10.
      const int32_t n = std::min(d->count, indepCount);
      d->indepValues =
          static_cast<double*>(QoMMemAlloc(static_cast<size_t>(d->count), sizeof(double), e));
      if (d->indepValues) std::memcpy(d->indepValues, indep, sizeof(double) * n);
    }
    // A piece without values never enters Data. Its entry is freed here, together with the row it
    // has taken over.
    if (d->count == 0) {
      QoErr fe = 0;
      QoRptElemDataFreeText(d, fe);
      continue;
    }
    (void)ValueSize;
    QoUtListAddEntry(d, el->Data, e);
  }
  return true;
}

QoTList* NewDataList(int32_t dataType) {
  QoErr e = 0;
  return QoUtListCreate(dataType >= QO_RP_TEXT ? QoRptElemDataFreeText : QoRptElemDataFree, nullptr,
                        QO_LIST_APPEND, e);
}

QoTList* NewTextList() {
  QoErr e = 0;
  return QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
}

}  // namespace

// Expects the requests QoRptProcessElements made from this same style, after QoRptCallServices has
// answered them. Rows and set names are moved out of the answers, so the same requests cannot
// serve a second fill; the providers must be called again first.
void QoRptFillElements(QoTRptStyle* style, QoTList* requests, QoWord progress, QoErr& err) {
  err = 0;
  if (!style || !requests) {
    err = QO_RPT_ERR_MISSING;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  DescribeCache cache;
  const int32_t total = QoRptCountElements(style, e);
  int32_t k = 0;
  ForEachElement(style, [&](QoTRptSection* sec, QoTRptElement* el) {
    if (!Progress(progress, ++k, total, "Filling element %d of %d...", err)) return false;
    // Label widths are worked out afresh in each fill, so a long label from an earlier answer does
    // not keep the column wide.
    el->LabelWidth = 0;
    if (!el->Object) return true;
    const std::string path = PathOf(el->Object);
    QoTRptRequest* r = FindRequest(requests, path, el->Service, el->Type, sec->Name);
    bool labelled = false;
    if (r && r->answer) {
      // The element's old data is dropped once a new answer is at hand. An element whose provider
      // gave no answer is not touched here.
      QoErr fe = 0;
      QoRptElementDataDelete(el, fe);
      // Text values may arrive under an override; the text callback frees either kind.
      el->Data = NewDataList(QO_RP_TEXT);
      QoTRpDataResult* a = r->answer;
      // The answer's head gives its shape: 0 is a plain list of pieces, 1 a list of named sets
      // that each hold pieces, 2 a list of text lines. Shapes 0 and 2 are taken only while the
      // section has no set names.
      if (a->head == 0 && !sec->SetNames) {
        if (!FillFromPieces(el, path, a->list, cache, labelled, err)) return false;
      } else if (a->head == 1) {
        if (!sec->SetNames) sec->SetNames = NewTextList();
        for (int32_t i = 0; i < Count(a->list); ++i) {
          auto* set = At<QoTRpDataSet>(a->list, i);
          // The first element to reach a set moves its name into SetNames and adds an empty name
          // for each further piece. A set "A" with three pieces gives "A", "", "", so names and
          // pieces stay in step.
          if (set->name) {
            QoUtListAddEntry(set->name, sec->SetNames, e);
            set->name = nullptr;  // the section owns it now; the next elements add nothing
            for (int32_t p = 1; p < Count(set->list); ++p)
              QoUtListAddEntry(NewText(""), sec->SetNames, e);
          }
          if (!FillFromPieces(el, path, set->list, cache, labelled, err)) return false;
        }
      } else if (a->head == 2 && !sec->SetNames) {
        // The lines become one text in SetNames, each ended by a line feed, a null line giving a
        // blank one. Once SetNames exists the later elements of the section skip this branch, so
        // the text is added once.
        std::string joined;
        joined.reserve(1024);
        for (int32_t i = 0; i < Count(a->list); ++i) {
          const char* line = At<char>(a->list, i);
          joined += line ? line : "";
          joined += '\n';
        }
        sec->SetNames = NewTextList();
        QoUtListAddEntry(NewText(joined.c_str()), sec->SetNames, e);
      }
    }
    // The title sets the label width when no row brought a label or no data came. A row's label
    // already has the title in front of it, so it is not counted a second time.
    const int32_t titleWidth = el->Title ? static_cast<int32_t>(std::strlen(el->Title)) : 0;
    if (el->LabelWidth == 0 || !labelled || Count(el->Data) == 0)
      el->LabelWidth = std::max(el->LabelWidth, titleWidth);
    return true;
  });
}

// ---------------------------------------------------------------- pass 4

int32_t QoRptClassifyNumberText(const char* t) {
  // Sorts a text into integer, real or plain text by its characters first, then by whether the C
  // readers consume all of it. Null and empty are text.
  if (!t || !*t) return QO_RP_TEXT;
  // A lone character has to be a digit, so "-", "." and "e" are text.
  if (!t[1] && !(t[0] >= '0' && t[0] <= '9')) return QO_RP_TEXT;
  // A leading minus leaves `other` false, so "-12" can be an integer, while "+12" is a real. "1-2"
  // passes the character test, but strtod stops at the second minus, so it is text. Letters other
  // than e and E make a text at once, which covers "nan", "inf" and hexadecimal numbers.
  bool digit = false, other = false;
  for (const char* p = t; *p; ++p) {
    if (*p >= '0' && *p <= '9')
      digit = true;
    else if (*p != '-' && *p != '.' && *p != '+' && *p != 'e' && *p != 'E')
      return QO_RP_TEXT;
    else if (*p != '-' || p != t)
      other = true;
  }
  if (!digit) return QO_RP_TEXT;
  char* end = nullptr;
  errno = 0;
  if (!other) {
    // A whole number outside 32 bits falls through to the real test: "2147483647" is an integer,
    // "2147483648" a real.
    long v = std::strtol(t, &end, 10);
    if (*end == 0 && errno == 0 && v >= INT32_MIN && v <= INT32_MAX) return QO_RP_INTEGER;
  }
  std::strtod(t, &end);
  return *end == 0 ? QO_RP_REAL : QO_RP_TEXT;
}

std::string QoRptFitColumn(const std::string& text, int32_t width, int32_t isText,
                           const char* format) {
  // A width of zero or less means no limit.
  if (width <= 0 || static_cast<int32_t>(text.size()) <= width) return text;
  if (isText) return text.substr(0, static_cast<size_t>(width));
  // Only the fraction gives way: a number never loses an integer digit or its exponent.
  const bool expo =
      text.find_first_of("eE") != std::string::npos || (format && std::strpbrk(format, "eE"));
  size_t e = expo ? text.find_first_of("eE") : std::string::npos;
  // The text is cut, not rounded. In width 6 "123.456789" becomes "123.45"; in width 8
  // "1.234567e+05" keeps its four-character exponent and becomes "1.23e+05".
  std::string mantissa = e == std::string::npos ? text : text.substr(0, e);
  const std::string exponent = e == std::string::npos ? "" : text.substr(e);
  const size_t dot = mantissa.find('.');
  // Nothing can give way without a point, so the text is returned wider than its column. This also
  // keeps "N/A" whole.
  if (dot == std::string::npos) return text;
  // The test keeps the unsigned subtraction from wrapping round when the exponent alone is as wide
  // as the column or wider.
  const size_t room = static_cast<size_t>(width) > exponent.size() ? width - exponent.size() : 0;
  // Cutting stops right behind the point, and the point goes too when the text is still too wide.
  // In width 5 "12345.678" first becomes "12345.", then "12345"; in width 3 it is also "12345",
  // over the width.
  if (mantissa.size() > room) mantissa.resize(std::max(room, dot + 1));
  if (mantissa.size() == dot + 1 && mantissa.size() + exponent.size() > static_cast<size_t>(width))
    mantissa.resize(dot);
  return mantissa + exponent;
}

namespace {

// True when the format has exactly one conversion and it takes a double. Print hands snprintf a
// single double, so "%d", "%s", "%*f" or two conversions would read arguments that are not there.
// "%%" is passed over, so "%.2f%%" is accepted.
bool ValidRealFormat(const char* f) {
  if (!f) return false;
  const char* p = std::strchr(f, '%');
  int conversions = 0;
  while (p) {
    if (p[1] == '%') {
      p = std::strchr(p + 2, '%');
      continue;
    }
    ++conversions;
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0123456789.l", *q)) ++q;
    // The end of the text is tested first because strchr also finds the terminating zero and would
    // take it for a match.
    if (!*q || !std::strchr("eEfFgGaA", *q)) return false;
    p = std::strchr(q, '%');
  }
  return conversions == 1;
}

}  // namespace

// The format of an element's numbers in a unit set.
std::string QoRptElementFormat(const char* path, const QoTRptElement* el, QoTList* units) {
  QoErr e = 0;
  const int32_t kind = QoUtUnitsGetDimensionKind(el->UnitType, e);
  // For kind 3 the unit's own format comes first and is not checked for a real conversion.
  // ConvertNumber does not print with it there; it just asks whether the format is the plain one.
  if (kind == 3 && units) {
    if (QoTUtUnitSetEntry* u = QoUtUnitsSetFindEntry(el->UnitType, units, e))
      if (const char* f = QoUtUnitsGetFormat(u, e)) return f;
  }
  // Integers and texts get an empty format, which Conversion reads as the default "%.6f".
  if (el->DataType != QO_RP_REAL && el->DataType != QO_RP_NUMBER_TEXT) return "";
  // The element's format is tried first, then the default for its unit, then "%.6f". The first two
  // must pass ValidRealFormat before they can reach snprintf.
  if (ValidRealFormat(el->Format)) return el->Format;
  char* f = QoRptDefaultFormat(path, el->UnitType, units, e);
  std::string s = f ? f : "%.6f";
  Free(f);
  return ValidRealFormat(s.c_str()) ? s : "%.6f";
}

namespace {

// The element's own unit set counts when it does not ask for the scenario's units and has a set;
// otherwise the object, or one above it, is asked for the report's current units.
QoTList* UnitsOf(const char* path, const QoTRptElement* el) {
  if (!el->UseScenUnits && el->Units) return el->Units;
  QoErr e = 0;
  return reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportCurrUnits", 0, e));
}

// How an element's numbers turn into display units and text: looked up once for all of its
// values (a derived unit's internal set is a sorted list of every dimension).
struct Conversion {
  // The kind picks the branch in ConvertNumber: 1 a derived unit, 2 a plain number conversion, 3
  // and 4 conversions that go through text. 5, also used when there is no unit set, prints the
  // number as it is.
  int32_t kind = 5;
  int32_t unitType = 0;
  int32_t from = -1, to = -1;
  QoTList* units = nullptr;
  QoTList* internal = nullptr;
  const char* fmt = "%.6f";
  bool plainFormat = true;  // no format of its own, or the default one
  int fixed = -1;           // the precision of a bare "%.Nf", which needs no printf
  int scientific = -1;      // and of a bare "%.Ne"
  // Put into the output of a trial conversion. If it is still there afterwards, the converter
  // wrote nothing and the values have to stay as they are.
  static constexpr double kUntouched = -1.2345678901234567e-300;
  enum { kEach, kScales, kKeeps, kFails } derived = kEach;
  double factor = 1.0;
  // a date whose internal unit reads its texts as plain numbers: the value is written
  // without its text being read back
  bool numberReader = false;
  QoTUtBaseToTextFn writer = nullptr;  // the unit's writer of such a date, found once
  Conversion(int32_t type, QoTList* set, const std::string& format) : unitType(type), units(set) {
    QoErr e = 0;
    kind = units ? QoUtUnitsGetDimensionKind(unitType, e) : 5;
    // Points into the caller's string, which therefore must outlive this object.
    // QoRptFormatElementValues declares the format before the conversion for that reason.
    if (!format.empty()) fmt = format.c_str();
    plainFormat = format.empty() || format == "%.6f";
    const char* f = fmt;
    // Recognises nothing but "%.N" followed by f or e and the end: "%.3f" gives fixed 3, while
    // "%8.3f" or "%.3f km" stays with snprintf. The loop stops once p reaches 100, so a long row
    // of digits cannot overflow it, and such a precision is left to snprintf.
    if (f[0] == '%' && f[1] == '.' && f[2] >= '0' && f[2] <= '9') {
      int p = 0, i = 2;
      for (; f[i] >= '0' && f[i] <= '9' && p < 100; ++i) p = 10 * p + (f[i] - '0');
      if (f[i] == 'f' && !f[i + 1] && p < 100) fixed = p;
      if (f[i] == 'e' && !f[i + 1] && p < 100) scientific = p;
    }
    if (kind == 2 || kind == 3 || kind == 4) {
      from = QoUtUnitsGetInternalUnit(unitType, e);
      to = QoUtUnitsGetUnitInSet(unitType, units, e);
      // The direct writer is chosen when the internal unit's reader is the epoch-second one, since
      // for that reader the text of the value is simply the number.
      if (kind == 3 && from >= 0 && to >= 0 && QoUtUnitsTextReader(from) == &QoUtDateFromTextEpSec)
        writer = QoUtUnitsBaseWriter(from, to);
      numberReader = writer != nullptr;
    } else if (kind == 1) {
      QoErr ie = 0;
      internal = QoUtUnitsCreateInternalSet(ie);
      // a derived unit of powers of factors scales every value alike: its factor once
      if (internal) {
        // Converting 1.0 yields the factor. With a factor of 3.6, ConvertNumber turns 10 into 36
        // by one multiplication, without going through the unit sets again.
        const double one = 1.0;
        double probe = kUntouched;
        QoErr de = 0;
        const double f = QoUtUnitsConvertDerived(unitType, internal, &one, units, &probe, de);
        if (de)
          derived = kFails;
        else if (probe == kUntouched)
          derived = kKeeps;  // decibels, temperatures: the value stays
        else
          derived = kScales, factor = f;
      }
    }
  }
  ~Conversion() {
    QoErr e = 0;
    if (internal) QoUtListDelete(internal, e);
  }
  // The object deletes its internal set, so a copy would delete the same set twice.
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
};

// printf's text of a number in the element's format; a bare "%.Nf" or "%.Ne" without printf,
// which writes the same characters (all round the exact binary value) several times faster.
void Print(std::string& text, const Conversion& c, double x) {
  char buf[512];
  if (c.fixed >= 0) {
    // A null end means the characters did not come out this way, and the number goes on to
    // snprintf below.
    if (const char* end = QoUtFixedChars(buf, buf + sizeof buf - 1, x, c.fixed)) {
      text.assign(buf, static_cast<size_t>(end - buf));
      return;
    }
  }
  if (c.scientific >= 0) {
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::scientific, c.scientific);
    if (r.ec == std::errc()) {
      text.assign(buf, static_cast<size_t>(r.ptr - buf));
      return;
    }
  }
  // snprintf answers the length the full text would have had, so it is limited to the 511
  // characters the buffer can hold. An error gives an empty text.
  const int n = std::snprintf(buf, sizeof buf, c.fmt, x);
  text.assign(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

// A number in display units and its text (into a buffer the caller keeps between values).
void ConvertNumber(double x, const Conversion& c, double* converted, std::string& text) {
  QoErr e = 0;
  // NaN stands for a missing value. It stays NaN in the converted values, so QoTRptStatAcc::Add
  // leaves it out of the statistics.
  if (std::isnan(x)) {
    *converted = x;
    text = "N/A";
    return;
  }
  switch (c.kind) {
    case 2: {
      double out = x;
      if (c.from >= 0 && c.to >= 0) QoUtUnitsConvert(&x, c.from, &out, c.to, e);
      *converted = out;
      Print(text, c, out);
      return;
    }
    case 1: {
      double out = x;
      if (c.derived == Conversion::kScales)
        out = c.factor * x;
      else if (c.derived == Conversion::kFails)
        out = std::numeric_limits<double>::quiet_NaN();
      else if (c.derived == Conversion::kEach && c.internal)
        QoUtUnitsConvertDerived(c.unitType, c.internal, &x, c.units, &out, e);
      *converted = out;
      Print(text, c, out);
      return;
    }
    case 3:
    case 4: {
      char in[64], out[256] = "";
      // "%.12f" (printf's characters), written only where it is read
      auto printIn = [&in, x]() {
        if (char* end = QoUtFixedChars(in, in + sizeof in - 1, x, 12))
          *end = 0;
        else
          std::snprintf(in, sizeof in, "%.12f", x);
      };
      // What the reader makes of the text: from 2^13 up the last place of a double is over
      // 1e-12, so its twelve decimals read back as the value itself.
      const bool exact = c.numberReader && std::isfinite(x) && std::fabs(x) >= 8192.0;
      // Smaller numbers do go through their twelve decimals, which may round them, and the rounded
      // number is what the writer then gets. That keeps the direct path in agreement with a
      // conversion by text.
      if (!exact) printIn();
      if (c.numberReader && std::isfinite(x)) {
        const double base = exact ? x : std::strtod(in, nullptr);
        // the writer QoUtUnitsConvertBase would call; a failure goes through it, which says why
        QoErr we = 0;
        c.writer(&base, out, we);
        if (we) QoUtUnitsConvertBase(base, c.from, out, c.to, e);
      } else if (c.from >= 0 && c.to >= 0)
        QoUtUnitsConvertText(in, c.from, out, c.to, e);
      else
        std::snprintf(out, sizeof out, "%s", in);
      // Kind 4 can give a number or a text. "12.5" under "%.2f" is stored as 12.5 and shown as
      // "12.50"; a result with blanks or colons in it is shown as it is and stored as 0.
      if (c.kind == 4) {
        if (QoRptClassifyNumberText(out) != QO_RP_TEXT) {
          *converted = std::atof(out);
          Print(text, c, *converted);
        } else {
          *converted = 0;
          text = out;
        }
        return;
      }
      *converted = x;
      text = out;
      // With the plain format the fraction is cut to three digits without rounding:
      // "12:34:56.789012" becomes "12:34:56.789".
      if (c.plainFormat) {
        const size_t dot = text.rfind('.');
        if (dot != std::string::npos && text.size() > dot + 4) text.resize(dot + 4);
      } else if (text.size() > 511) {
        text.resize(511);
      }
      return;
    }
    default:
      *converted = x;
      Print(text, c, x);
  }
}

// The buffers an element's texts are made in, kept from element to element and slice to
// slice: once grown to a slice's size, a report's rows allocate nothing for their values.
struct TextBuffers {
  std::string text, block;
  std::vector<size_t> at;
  // what a whole report (not in slices) of a million rows leaves is given back
  void Trim() {
    constexpr size_t kKeep = 4u << 20;
    // Swapping with an empty string gives the memory back, which clear() need not do. The limit is
    // 4 MiB for each of the two buffers.
    if (block.capacity() > kKeep) std::string().swap(block);
    if (at.capacity() * sizeof(size_t) > kKeep) std::vector<size_t>().swap(at);
  }
};
TextBuffers& Buffers() {
  // One set for each thread, so threads formatting at the same time do not share it. On one thread
  // every call gets the same buffers, so a user must be done with them before the next one starts.
  thread_local TextBuffers buffers;
  return buffers;
}

}  // namespace

void QoRptFormatElementValues(const char* path, QoTRptElement* el, QoErr& err) {
  err = 0;
  if (!path || !el) {
    err = QO_RPT_ERR_MISSING;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  for (int32_t i = 0; i < Count(el->Data); ++i) {
    auto* d = At<QoTRptElemData>(el->Data, i);
    // A working copy, so that a piece's unit type can be put in without changing the element. It
    // shares the element's pointers and is read, not freed.
    QoTRptElement view = *el;
    if (d->unitTypeOverride) view.UnitType = *d->unitTypeOverride;
    QoTList* units = UnitsOf(path, &view);
    const std::string format = QoRptElementFormat(path, &view, units);
    const Conversion conversion(view.UnitType, units, format);
    QoErr re = 0;
    // Drops the numbers and texts of an earlier run, so the same data can be formatted again, for
    // instance after a change of units.
    QoRptElemDataRelease(d, re);
    d->converted =
        static_cast<double*>(QoMMemAlloc(static_cast<size_t>(d->count), sizeof(double), e));
    d->texts = static_cast<char**>(QoMMemAlloc(static_cast<size_t>(d->count), sizeof(char*), e));
    if (!d->converted || !d->texts) return;
    // the texts go into one block: a long report has hundreds of thousands of them
    TextBuffers& buffers = Buffers();
    std::string& text = buffers.text;
    std::string& block = buffers.block;
    std::vector<size_t>& at = buffers.at;
    block.clear();
    // Offsets are noted rather than pointers, because the block may move while it grows. They
    // become pointers once the text lies in its final memory.
    at.resize(static_cast<size_t>(d->count));
    for (int32_t j = 0; j < d->count; ++j) {
      text.clear();
      double conv = 0;
      bool isText = false;
      switch (el->DataType) {
        case QO_RP_REAL:
          ConvertNumber(static_cast<double*>(d->values)[j], conversion, &conv, text);
          break;
        case QO_RP_INTEGER: {
          const int32_t v = static_cast<int32_t*>(d->values)[j];
          text = std::to_string(v);
          conv = v;
          break;
        }
        // Each text is classified by itself. A real is converted to display units; an integer is
        // rewritten without a conversion, so "007" becomes "7"; anything else is kept as text.
        case QO_RP_NUMBER_TEXT: {
          const char* t = static_cast<char**>(d->values)[j];
          const int32_t kind = QoRptClassifyNumberText(t);
          if (kind == QO_RP_REAL) {
            ConvertNumber(std::atof(t), conversion, &conv, text);
          } else if (kind == QO_RP_INTEGER) {
            conv = std::atof(t);
            text = std::to_string(std::atol(t));
          } else {
            text = t ? t : "";
            conv = 1e308;
            isText = true;
          }
          break;
        }
        default: {
          const char* t = static_cast<char**>(d->values)[j];
          text = t ? t : "";
          // Stands for "no number" in the converted values of a text. It equals XRT_HOLE, the
          // value a chart's data can mark a gap with.
          conv = 1e308;
          isText = true;
        }
      }
      if (el->ColumnWidth) text = QoRptFitColumn(text, *el->ColumnWidth, isText, format.c_str());
      // The width grows over all pieces and calls and is not reset here, so a report made in
      // slices ends with the width of its widest text. QoRptClearElementData sets it back to 0.
      el->DisplayWidth = std::max<int32_t>(el->DisplayWidth, static_cast<int32_t>(text.size()));
      d->converted[j] = conv;
      at[static_cast<size_t>(j)] = block.size();
      block.append(text.c_str());  // NOLINT(readability-redundant-string-cstr): up to a NUL, the
                                   // block's separator
      block.push_back('\0');
    }
    // A piece without values adds no characters, so there is no block to make.
    if (block.empty()) continue;
    d->textBlock = static_cast<char*>(QoMMemAllocNoZero(block.size(), 1, e));
    if (!d->textBlock) {
      // no texts at all rather than some: the release frees none of them one by one
      QoMMemFree(d->texts, re);
      d->texts = nullptr;
      return;
    }
    std::memcpy(d->textBlock, block.data(), block.size());
    for (int32_t j = 0; j < d->count; ++j) d->texts[j] = d->textBlock + at[static_cast<size_t>(j)];
    buffers.Trim();
  }
}

void QoRptConvertElements(QoTRptStyle* style, QoWord progress, QoErr& err) {
  err = 0;
  if (!style) {
    err = QO_RPT_ERR_MISSING;
    Post(err, __LINE__);
    return;
  }
  QoErr e = 0;
  const int32_t total = QoRptCountElements(style, e);
  int32_t k = 0;
  ForEachElement(style, [&](QoTRptSection*, QoTRptElement* el) {
    if (!Progress(progress, ++k, total, "Converting element %d of %d...", err)) return false;
    if (!el->Object || !el->Data) return true;
    const std::string path = PathOf(el->Object);
    QoErr fe = 0;
    // The error of one element stays in fe, and the walk carries on with the next. A cancel is
    // what ends this pass early.
    QoRptFormatElementValues(path.c_str(), el, fe);
    return true;
  });
}

void QoRptClearElementData(QoTRptStyle* style, QoErr& err) {
  err = 0;
  if (!style) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  // Resets the display widths and nothing else; the elements keep their data until the next fill
  // replaces it.
  ForEachElement(style, [](QoTRptSection*, QoTRptElement* el) {
    el->DisplayWidth = 0;
    return true;
  });
}

// ---------------------------------------------------------------- statistics

bool QoTRptStatAcc::Add(uint32_t bit, double x) {
  if (std::isnan(x)) return false;  // a missing value takes no part
  if (bit == QO_RPT_STAT_MIN || bit == QO_RPT_STAT_MAX) {
    // The first value is taken whatever it is, and after that the comparison is strict, so the
    // earliest of equal values keeps its place. For a minimum over 3, 1, 1 the answers are true,
    // true, false.
    const bool better = !found || (bit == QO_RPT_STAT_MIN ? x < best : x > best);
    if (better) {
      best = x;
      found = true;
    }
    return better;
  }
  // Sum, sum of squares and count are enough for the mean, total, deviation and percentages, so
  // values can arrive in slices without being kept.
  sum += x;
  sum2 += x * x;
  ++n;
  return true;
}

// Answers 1 with *value set, or 0 with *value untouched when there were too few values or the bit
// is not a single known statistic.
int32_t QoTRptStatAcc::Result(uint32_t bit, double span, double* value) const {
  switch (bit) {
    case QO_RPT_STAT_MIN:
    case QO_RPT_STAT_MAX:
      if (!found) return 0;
      *value = best;
      return 1;
    case QO_RPT_STAT_MEAN:
      if (!n) return 0;
      *value = sum / static_cast<double>(n);
      return 1;
    case QO_RPT_STAT_TOTAL:
      if (!n) return 0;
      *value = sum;
      return 1;
    case QO_RPT_STAT_STDDEV: {
      // The deviation divides by n - 1, so one value has none.
      if (n < 2) return 0;
      const double dn = static_cast<double>(n);
      // For 2, 4 and 6 the sums are 12 and 56, so v = (3 * 56 - 144) / (3 * 2) = 4 and the
      // deviation is 2. Rounding can push v slightly below zero for nearly equal values, hence the
      // limit at 0 before the root.
      const double v = (dn * sum2 - sum * sum) / (dn * (dn - 1));
      *value = std::sqrt(std::max(v, 0.0));
      return 1;
    }
    case QO_RPT_STAT_PCT_IN:
    case QO_RPT_STAT_PCT_OUT:
      // Written as !(span > 0) so that a NaN span is turned down too. A sum of 900 over a span of
      // 3600 gives 25 in and 75 out.
      if (!(span > 0) || !n) return 0;
      *value = bit == QO_RPT_STAT_PCT_IN ? 100.0 * sum / span : 100.0 - 100.0 * sum / span;
      return 1;
    default:
      return 0;
  }
}

const QoTRptGivenStat* QoTRptGivenStats::Find(const QoTRptElement* el, uint32_t bit,
                                              int32_t piece) const {
  const auto at = stats.find({el, bit, piece});
  return at == stats.end() ? nullptr : &at->second;
}

// Pieces count from 1; a number outside the known pieces has 0 rows.
int64_t QoTRptGivenStats::RowsOf(int32_t piece) const {
  return piece >= 1 && static_cast<size_t>(piece) <= pieceRows.size()
             ? pieceRows[static_cast<size_t>(piece - 1)]
             : 0;
}

bool QoTRptGivenStats::Ends(int32_t piece) const {
  return piece >= 1 && static_cast<size_t>(piece) <= pieceEnds.size() &&
         pieceEnds[static_cast<size_t>(piece - 1)] == slice;
}

// Takes the statistic over pieces p1 to p2, both included and counted from 1, with the range
// clipped to the pieces there are. For a minimum or maximum, piece (from 1) and row (from 0) tell
// where it was found; for other statistics they are not written.
int32_t QoRptStatistic(const QoTRptElement* el, uint32_t bit, int32_t p1, int32_t p2,
                       uint32_t requestMask, double span, double* value, int32_t* piece,
                       int32_t* row) {
  if (!el || !el->Data || !value) return 0;
  const bool real = el->DataType == QO_RP_REAL;
  if ((bit & (QO_RPT_STAT_MEAN | QO_RPT_STAT_TOTAL | QO_RPT_STAT_STDDEV | QO_RPT_STAT_PCT_IN |
              QO_RPT_STAT_PCT_OUT)) &&
      !real)
    return 0;
  if ((bit & (QO_RPT_STAT_MIN | QO_RPT_STAT_MAX)) && el->DataType != QO_RP_REAL &&
      el->DataType != QO_RP_INTEGER)
    return 0;
  QoTRptStatAcc acc;
  for (int32_t p = std::max(p1, 1); p <= p2 && p <= Count(el->Data); ++p) {
    auto* d = At<QoTRptElemData>(el->Data, p - 1);
    for (int32_t j = 0; j < d->count; ++j) {
      // Converted values are used when present, so after formatting the result is in display
      // units. Before that it is in the units the provider stored.
      const double x = d->converted ? d->converted[j]
                       : real       ? static_cast<double*>(d->values)[j]
                                    : static_cast<int32_t*>(d->values)[j];
      if ((bit == QO_RPT_STAT_MIN || bit == QO_RPT_STAT_MAX) &&
          (requestMask & QO_RPT_STAT_SKIP_LISTED) && d->exclusions && !std::isnan(x)) {
        // The list holds row numbers from 0 stored in its pointers, not addresses. A listed row is
        // left out of minimum and maximum when the request asks for it; the other statistics still
        // count it.
        bool listed = false;
        for (int32_t q = 0; q < d->exclusions->count && !listed; ++q)
          listed = static_cast<int32_t>(reinterpret_cast<intptr_t>(d->exclusions->entries[q])) == j;
        if (listed) continue;
      }
      // Add answers true when the value became the new best, so the place noted last is the place
      // of the result.
      if (acc.Add(bit, x) && (bit == QO_RPT_STAT_MIN || bit == QO_RPT_STAT_MAX)) {
        if (piece) *piece = p;
        if (row) *row = j;
      }
    }
  }
  return acc.Result(bit, span, value);
}

// Asks the provider for one element at the single time t. It answers 0 and sets c->failed when no
// usable value comes back, so 0 alone does not mean success. The flag is not cleared here; a
// caller that evaluates several times resets it.
double QoRptEvalAtTime(double t, void* context) {
  auto* c = static_cast<QoTRptEvalContext*>(context);
  if (!c || !c->element || !c->path || !c->element->Service ||
      !QoRptServiceOffered(c->path, c->element->Service)) {
    if (c) c->failed = 1;
    return 0;
  }
  QoErr e = 0;
  // The list stays in the context from call to call and is emptied rather than made again. It
  // remains there after the last call for the context's owner to delete.
  if (!c->intervals)
    c->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  else
    QoUtListClear(c->intervals, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (!iv) {
    c->failed = 1;
    return 0;
  }
  // An interval of no length asks for the one instant.
  iv->start = iv->stop = t;
  QoUtListAddEntry(iv, c->intervals, e);
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(c->element->Element, names, e);
  double* step = StepOf(c->path);
  QoTRpSecondObject second{};
  if (QoTRpSvcRequest* sr = ServiceRequest(c->style, c->element->Service); sr && sr->data)
    second = {QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(sr->data)};
  QoTRpDataRequest frame{1, c->intervals, step, c->element->Type, names, second};
  QoErr pe = 0;
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(c->path, QO_LOCAL, c->element->Service, reinterpret_cast<QoWord>(&frame), pe));
  Free(step);
  QoUtListDeleteShallow(names, e);
  QoTList* pieces = nullptr;
  // A plain answer gives its pieces directly. An answer in sets needs c->setName to say which set
  // is meant; without it there are no pieces and the evaluation fails.
  if (a && a->head == 0)
    pieces = a->list;
  else if (a && a->head == 1 && c->setName)
    for (int32_t i = 0; i < Count(a->list); ++i)
      if (Same(At<QoTRpDataSet>(a->list, i)->name, c->setName))
        pieces = At<QoTRpDataSet>(a->list, i)->list;
  double result = 0;
  bool ok = false;
  // The answer has to be a single piece with a single row of one real number. More than that would
  // leave open which value belongs to t.
  if (Count(pieces) == 1) {
    auto* rows = static_cast<QoTList*>(At<QoTUtInterval>(pieces, 0)->extra);
    if (Count(rows) == 1) {
      auto* r = At<QoTRpDataRow>(rows, 0);
      const int32_t type = r->dataTypeOverride ? *r->dataTypeOverride : c->element->DataType;
      if (r->count == 1 && type == QO_RP_REAL) {
        result = static_cast<double*>(r->values)[0];
        // a value the provider failed to compute is none
        ok = !std::isnan(result) && !pe;
      }
    }
  }
  if (!ok) c->failed = 1;
  // Freed after the number has been copied into result, because the row's values belong to the
  // answer.
  if (a) QoRpDataAnswerFree(a, 0, e);
  return result;
}
