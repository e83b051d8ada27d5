/*
 * Assembles the two kinds of provider answer: descriptions from a table of element definitions,
 * and data as a list of interval pieces holding rows. A data answer goes through QoTRpDataBuilder,
 * with its pieces either allocated one by one or carved from one block, never a mix. Done hands
 * the finished answer over; TextRow adds a row of copied texts to a row list.
 */
#include "reports/QoRpDataBuild.h"

#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

QoTRpDataBuilder::QoTRpDataBuilder(QoErr& e) : err(e) {
  answer = static_cast<QoTRpDataResult*>(QoMMemAlloc(1, sizeof(QoTRpDataResult), err));
  if (answer)
    answer->list =
        QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_APPEND, err);
}

// Drops only the builder's own hold: pieces and rows already carved keep the block alive after the
// builder is gone.
QoTRpDataBuilder::~QoTRpDataBuilder() { QoRpDataBlockRelease(block); }

bool QoTRpDataBuilder::Block(size_t bytes) {
  if (!answer || !answer->list || block || QoUtListNumEntries(answer->list, err) != 0) return false;
  block = QoRpDataBlockNew(bytes, err);
  if (!block) return false;
  // Carved pieces need their own free function and the list has just one for all its entries,
  // hence the demand above for an empty list and the refusal of plain pieces once a block exists.
  answer->list->freeFn = QoRpDataPieceFree;
  return true;
}

QoTList* QoTRpDataBuilder::Piece(double start, double stop, const char* const* names,
                                 const int32_t* types, int32_t n, int32_t count,
                                 QoTRpDataRow** made) {
  if (!answer || !block) return nullptr;
  return QoRpDataBlockPiece(block, answer->list, start, stop, names, types, n, count, made, err);
}

QoTList* QoTRpDataBuilder::Piece(double start, double stop) {
  if (!answer || block) return nullptr;
  auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
  if (!iv) return nullptr;
  iv->start = start;
  iv->stop = stop;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
  iv->extra = rows;
  QoUtListAddEntry(iv, answer->list, err);
  return rows;
}

// Call it last: an empty answer is freed here and becomes 0; otherwise the caller takes the answer
// over, since the destructor does not free it.
QoWord QoTRpDataBuilder::Done() {
  if (answer && QoUtListNumEntries(answer->list, err) == 0) {
    QoErr e;
    QoRpDataAnswerFree(answer, 0, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(answer);
}

namespace qorp {

QoTRpDataResult* Describe(const QoTRpElemDef* defs, size_t n, const char* const* groups, size_t ng,
                          QoErr& err) {
  auto* a = static_cast<QoTRpDataResult*>(QoMMemAlloc(1, sizeof(QoTRpDataResult), err));
  if (!a) return nullptr;
  if (ng) {
    QoTList* gl = QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, err);
    for (size_t i = 0; i < ng; ++i) QoUtListAddEntry(QoRpDataGroupNew(groups[i], err), gl, err);
    a->head = reinterpret_cast<QoWord>(gl);
  }
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, err);
  for (size_t i = 0; i < n; ++i)
    QoUtListAddEntry(QoRpDataElemNew(defs[i].name, defs[i].independent, defs[i].title,
                                     defs[i].dataType, defs[i].unit, defs[i].code, err),
                     a->list, err);
  return a;
}

void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& texts, QoErr& err,
             bool emptyIsNull) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_TEXT, static_cast<int32_t>(texts.size()), err);
  if (!r) return;
  size_t bytes = 0;
  // A stored text costs its length plus a NUL: "ab" and "" need 4 bytes, or 3 with emptyIsNull.
  for (const std::string& t : texts) bytes += emptyIsNull && t.empty() ? 0 : t.size() + 1;
  bool ok = QoRpDataRowReserveText(r, bytes, err);
  for (size_t i = 0; ok && i < texts.size(); ++i)
    if (!(emptyIsNull && texts[i].empty()))
      ok = QoRpDataRowSetText(r, static_cast<int32_t>(i), texts[i].data(), texts[i].size(), err) !=
           nullptr;
  QoErr e = 0;
  // A half-filled row is freed and never reaches the list.
  if (!ok)
    QoRpDataRowFree(r, e);
  else
    QoUtListAddEntry(r, rows, e);
}

}  // namespace qorp
