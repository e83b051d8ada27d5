// The records of the provider protocol and their list callbacks.
#include "reports/QoRpData.h"

#include <cstring>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"

namespace {

// Every record compares by the text that heads it.
int CmpFirst(const void* a, const void* b) {
  const char* x = *static_cast<char* const*>(a);
  const char* y = *static_cast<char* const*>(b);
  int c = std::strcmp(x ? x : "", y ? y : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void Free(void* p) {
  QoErr e;
  QoMMemFree(p, e);
}

}  // namespace

int QoRpDataClassCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataProviderCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataGroupCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataElemCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataRowCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataSetCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpSvcRequestCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpGroupEntryCompare(const void* a, const void* b) { return CmpFirst(a, b); }

void QoRpDataClassFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRpDataClass*>(p);
  if (!c) return;
  Free(c->name);
  QoUtListDelete(c->providers, err);
  Free(c);
}

void QoRpDataProviderFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpDataProvider*>(p);
  if (!r) return;
  Free(r->displayName);
  Free(r->service);
  Free(r);
}

void QoRpDataGroupFree(void* p, QoErr& err) {
  err = 0;
  auto* g = static_cast<QoTRpDataGroup*>(p);
  if (!g) return;
  Free(g->name);
  Free(g);
}

void QoRpDataElemFree(void* p, QoErr& err) {
  err = 0;
  auto* el = static_cast<QoTRpDataElem*>(p);
  if (!el) return;
  Free(el->name);
  Free(el->title);
  Free(el->format);
  Free(el);
}

void QoRpDataRowFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpDataRow*>(p);
  if (!r) return;
  Free(r->label);
  Free(r->dataTypeOverride);
  Free(r->unitTypeOverride);
  if (r->values && (r->valueType == QO_RP_TEXT || r->valueType == QO_RP_NUMBER_TEXT))
    for (int32_t i = 0; i < r->count; ++i) Free(static_cast<char**>(r->values)[i]);
  Free(r->values);
  if (r->extra) QoUtListDelete(r->extra, err);
  Free(r);
}

void QoRpDataSetFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTRpDataSet*>(p);
  if (!s) return;
  Free(s->name);
  QoUtListDelete(s->list, err);
  Free(s);
}

void QoRpSvcRequestFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpSvcRequest*>(p);
  if (!r) return;
  Free(r->service);
  if (r->data) {
    if (r->freeData) r->freeData(r->data, err);
    else Free(r->data);
  }
  QoUtListDelete(r->elements, err);
  Free(r);
}

int QoRpSvcElemCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTRpSvcElem*>(pa);
  auto* b = static_cast<const QoTRpSvcElem*>(pb);
  if (a->group && b->group && a->element && b->element && std::strcmp(a->group, b->group) == 0 &&
      std::strcmp(a->element, b->element) == 0)
    return 0;
  return 1;
}

void QoRpSvcElemFree(void* p, QoErr& err) {
  err = 0;
  Free(p);
}

void QoRpGroupEntryFree(void* p, QoErr& err) {
  err = 0;
  if (!p) return;
  Free(*static_cast<char**>(p));
  Free(p);
}

QoTRpDataGroup* QoRpDataGroupNew(const char* name, QoErr& err) {
  auto* g = static_cast<QoTRpDataGroup*>(QoMMemAlloc(1, sizeof(QoTRpDataGroup), err));
  if (g && name) g->name = QoDbNewText(name, err);
  return g;
}

QoTRpDataElem* QoRpDataElemNew(const char* name, int32_t independent, const char* title,
                               int32_t dataType, int32_t unitType, uint32_t statistics,
                               QoErr& err) {
  auto* el = static_cast<QoTRpDataElem*>(QoMMemAlloc(1, sizeof(QoTRpDataElem), err));
  if (!el) return nullptr;
  el->name = name ? QoDbNewText(name, err) : nullptr;
  el->independent = independent;
  el->title = QoDbNewText(title ? title : (name ? name : ""), err);
  el->statistics = statistics;
  el->dataType = dataType;
  el->unitType = unitType;
  return el;
}

QoTRpDataRow* QoRpDataRowNew(const char* name, int32_t dataType, int32_t count, QoErr& err) {
  auto* r = static_cast<QoTRpDataRow*>(QoMMemAlloc(1, sizeof(QoTRpDataRow), err));
  if (!r) return nullptr;
  r->name = name;
  r->count = count;
  r->valueType = dataType;
  size_t size = dataType == QO_RP_REAL ? sizeof(double)
                : dataType == QO_RP_INTEGER ? sizeof(int32_t)
                                            : sizeof(char*);
  if (count > 0) {
    r->values = QoMMemAlloc(static_cast<size_t>(count), size, err);
    if (!r->values) {
      QoErr e;
      QoRpDataRowFree(r, e);
      return nullptr;
    }
  }
  return r;
}

void QoRpDataAnswerFree(QoTRpDataAnswer* a, int32_t describe, QoErr& err) {
  err = 0;
  if (!a) return;
  if (describe && a->head) QoUtListDelete(reinterpret_cast<QoTList*>(a->head), err);
  QoUtListDelete(a->list, err);
  Free(a);
}
