#include "reports/QoRpDataBuild.h"

#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

QoTRpDataBuilder::QoTRpDataBuilder(QoErr& e) : err(e) {
  answer = static_cast<QoTRpDataAnswer*>(QoMMemAlloc(1, sizeof(QoTRpDataAnswer), err));
  if (answer)
    answer->list = QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_APPEND, err);
}

QoTList* QoTRpDataBuilder::Piece(double start, double stop) {
  if (!answer) return nullptr;
  auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
  if (!iv) return nullptr;
  iv->start = start;
  iv->stop = stop;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
  iv->extra = rows;
  QoUtListAddEntry(iv, answer->list, err);
  return rows;
}

QoWord QoTRpDataBuilder::Done() {
  if (answer && QoUtListNumEntries(answer->list, err) == 0) {
    QoErr e;
    QoRpDataAnswerFree(answer, 0, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(answer);
}

namespace qorp {

QoTRpDataAnswer* Describe(const QoTRpElemDef* defs, size_t n, const char* const* groups, size_t ng,
                          QoErr& err) {
  auto* a = static_cast<QoTRpDataAnswer*>(QoMMemAlloc(1, sizeof(QoTRpDataAnswer), err));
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

void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& texts, QoErr& err) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_TEXT, 0, err);
  if (!r) return;
  // The pointers and the texts in one block, so that the row's free takes them all.
  size_t bytes = texts.size() * sizeof(char*);
  for (const std::string& t : texts) bytes += t.size() + 1;
  if (!texts.empty()) {
    r->values = QoMMemAlloc(bytes, 1, err);
    if (!r->values) {
      QoErr e;
      QoRpDataRowFree(r, e);
      return;
    }
    auto* ptrs = static_cast<char**>(r->values);
    char* at = reinterpret_cast<char*>(ptrs + texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      std::memcpy(at, texts[i].c_str(), texts[i].size() + 1);
      ptrs[i] = at;
      at += texts[i].size() + 1;
    }
  }
  r->count = static_cast<int32_t>(texts.size());
  QoErr e = 0;
  QoUtListAddEntry(r, rows, e);
}

}  // namespace qorp
