// Builders the data providers share: the describe answer from a table of elements, the
// data answer of interval pieces with their rows, and rows by element name.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "reports/QoRpData.h"

struct QoTRpElemDef {
  const char* name;
  int32_t independent;
  int32_t unit;
  uint32_t code;
  const char* title = nullptr;
  int32_t dataType = QO_RP_REAL;
};

// The data answer {0, pieces}; Done answers null when no piece was added.
struct QoTRpDataBuilder {
  QoTRpDataResult* answer = nullptr;
  QoErr& err;
  QoTRpDataBlock* block = nullptr;  // the block the pieces are carved from, when made
  explicit QoTRpDataBuilder(QoErr& e);
  ~QoTRpDataBuilder();
  QoTRpDataBuilder(const QoTRpDataBuilder&) = delete;
  QoTRpDataBuilder& operator=(const QoTRpDataBuilder&) = delete;
  // A piece with its own row list.
  QoTList* Piece(double start, double stop);
  // Before any piece: every piece of the answer and its rows from one block of the bytes (the
  // sum of QoRpDataPieceBytes over them), made with the Piece below. False when out of memory.
  bool Block(size_t bytes);
  // A piece of the block with n rows of count values (QoRpDataBlockPiece); its row list or null.
  QoTList* Piece(double start, double stop, const char* const* names, const int32_t* types,
                 int32_t n, int32_t count, QoTRpDataRow** made);
  QoWord Done();
};

namespace qorp {

QoTRpDataResult* Describe(const QoTRpElemDef* defs, size_t n, const char* const* groups, size_t ng,
                          QoErr& err);

// One row of doubles per requested element, values by the element's name and index.
template <class Value>
void Rows(QoTList* rows, QoTList* names, int32_t count, Value value, QoErr& err) {
  QoErr e = 0;
  QoUtListIterate(names, e);
  while (auto* name = static_cast<const char*>(QoUtListNextEntry(names, e))) {
    QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, count, err);
    if (!r) return;
    auto* v = static_cast<double*>(r->values);
    for (int32_t i = 0; i < count; ++i) v[i] = value(name, i);
    QoUtListAddEntry(r, rows, e);
  }
}

// A text row of the texts, copied into the row's pool in one allocation (the row's ownership
// rule, QoRpData.h); with emptyIsNull an empty text stays a null entry.
void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& texts, QoErr& err,
             bool emptyIsNull = false);

inline bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
inline const QoTRpDataRequest* Req(QoWord arg) {
  return reinterpret_cast<const QoTRpDataRequest*>(arg);
}

}  // namespace qorp
