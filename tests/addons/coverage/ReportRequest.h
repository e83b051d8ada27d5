// A data request of the report engine and readers of the answers, for the provider tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace cvtest {

// Builds a data request for the report engine, sends it to a provider through ExecFirst and reads
// what comes back. A Request owns the names, the step and the two lists its rq points to, so it
// has to outlive the calls made with it. An Answer sets wantData in that request, makes the call
// and keeps the result until its destructor frees it. The readers walk from the answer to its
// pieces, from a piece's extra list to the rows and from a row to its values, and they return
// empty results or null when a step finds nothing.
struct Request {
  std::vector<std::string> names;
  QoTList* elements = nullptr;
  QoTList* intervals = nullptr;
  double step = 60;
  QoTRpDataRequest rq{};
  Request(std::vector<std::string> n, const std::vector<std::pair<double, double>>& ivs = {},
          double s = 60)
      : names(std::move(n)), step(s) {
    QoErr e = 0;
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    // The list holds pointers into the strings of names, not copies, so names must not be changed
    // once the request is built.
    for (std::string& name : names) QoUtListAddEntry(name.data(), elements, e);
    intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    for (const auto& [a, b] : ivs) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      *iv = {a, b, 0, nullptr};
      QoUtListAddEntry(iv, intervals, e);
    }
    // The request points at this object's own step and lists, so a later change of step shows in
    // the next call.
    rq = {1, intervals, &step, nullptr, elements, {}};
  }
  // The name list was created with QoUtListNoFree, so deleting it leaves the strings to names; the
  // interval list was given QoUtIntervalFree for its entries.
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(elements, e);
    QoUtListDelete(intervals, e);
  }
  // A copy would delete the same lists twice, and its rq would still point at the step of the
  // source.
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
};

// The answer of a provider, freed at the end of the scope.
struct Answer {
  QoTRpDataResult* a = nullptr;
  // Kept for the destructor, which has to free the answer in the form it was asked for.
  bool describe = false;
  Answer(const std::string& path, const char* service, Request& r, bool describeCall = false)
      : describe(describeCall) {
    // Written into the caller's request, so one Request can serve a description call and then a
    // data call.
    r.rq.wantData = describeCall ? 0 : 1;
    QoErr err = 0;
    a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&r.rq), err));
    EXPECT_EQ(err, 0u) << service;
  }
  ~Answer() {
    QoErr e = 0;
    if (a) QoRpDataAnswerFree(a, describe ? 1 : 0, e);
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  explicit operator bool() const { return a != nullptr; }
  // The element names of a description.
  std::vector<std::string> Names() const {
    // The entries are cast without a check, so this and Elem are for answers made with
    // describeCall.
    std::vector<std::string> out;
    for (int32_t i = 0; a && a->list && i < a->list->count; ++i)
      out.emplace_back(static_cast<QoTRpDataElem*>(a->list->entries[i])->name);
    return out;
  }
  const QoTRpDataElem* Elem(const char* name) const {
    for (int32_t i = 0; a && a->list && i < a->list->count; ++i) {
      auto* e = static_cast<QoTRpDataElem*>(a->list->entries[i]);
      if (std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
  }
  // The pieces: of the flat answer, or of its one titled set.
  const QoTList* Pieces() const {
    if (!a || !a->list) return nullptr;
    // With head 1 the list holds titled sets and the pieces lie one level down, in the first set;
    // otherwise the list itself holds the pieces.
    if (a->head == 1)
      return a->list->count ? static_cast<QoTRpDataSet*>(a->list->entries[0])->list : nullptr;
    return a->list;
  }
  std::string Title() const {
    return a && a->head == 1 && a->list->count
               ? static_cast<QoTRpDataSet*>(a->list->entries[0])->name
               : "";
  }
  const QoTUtInterval* Piece(int32_t i = 0) const {
    const QoTList* p = Pieces();
    return p && i < p->count ? static_cast<const QoTUtInterval*>(p->entries[i]) : nullptr;
  }
  // The row is found by exact name within one piece and belongs to the answer, so the pointer ends
  // with it.
  const QoTRpDataRow* Row(const char* name, int32_t piece = 0) const {
    const QoTUtInterval* p = Piece(piece);
    auto* rows = p ? static_cast<const QoTList*>(p->extra) : nullptr;
    for (int32_t i = 0; rows && i < rows->count; ++i) {
      auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
      if (std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
  }
  std::vector<std::string> RowNames(int32_t piece = 0) const {
    std::vector<std::string> out;
    const QoTUtInterval* p = Piece(piece);
    auto* rows = p ? static_cast<const QoTList*>(p->extra) : nullptr;
    for (int32_t i = 0; rows && i < rows->count; ++i)
      out.emplace_back(static_cast<const QoTRpDataRow*>(rows->entries[i])->name);
    return out;
  }
  // The values of a row as doubles, whatever its type; texts give no values.
  std::vector<double> Values(const char* name, int32_t piece = 0) const {
    // An unknown row and an empty one both give an empty vector; Row tells them apart.
    std::vector<double> out;
    const QoTRpDataRow* r = Row(name, piece);
    for (int32_t i = 0; r && i < r->count; ++i)
      if (r->valueType == QO_RP_INTEGER)
        out.push_back(static_cast<const int32_t*>(r->values)[i]);
      else if (r->valueType == QO_RP_REAL)
        out.push_back(static_cast<const double*>(r->values)[i]);
    return out;
  }
  std::vector<std::string> Texts(const char* name, int32_t piece = 0) const {
    std::vector<std::string> out;
    const QoTRpDataRow* r = Row(name, piece);
    for (int32_t i = 0; r && r->valueType == QO_RP_TEXT && i < r->count; ++i) {
      const char* t = static_cast<char* const*>(r->values)[i];
      // A null text becomes "" so that positions stay those of the row: "a", null, "b" gives three
      // entries.
      out.emplace_back(t ? t : "");
    }
    return out;
  }
};

}  // namespace cvtest
