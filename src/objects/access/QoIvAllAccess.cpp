#include "objects/access/QoIvAllAccess.h"

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "objects/access/QoIvBatch.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"

namespace {

void FreeText(void* t, QoErr& e) {
  e = 0;
  if (t) QoMMemFree(t, e);
}

// Adds the accesses of every access-capable object of the scenario to the object at `path`.
void AccessTo(const char* path, const QoTIvAllAccessRequest& req, QoErr& err) {
  QoErr e = 0;
  if (ExecFirst(path, QO_LOCAL, "AccessAllowed", 0, e) != 1 || e) return;
  const char* last = std::strrchr(path, '/');
  if (!last || !last[1] || std::strcmp(last + 1, "*") == 0) return;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  if (!root || e) {
    if (root) QoMMemFree(root, e);
    return;
  }
  QoTIvAccessRequest ar{path, req.stageMode, req.reuse, 0, nullptr};
  QoTList* answers = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (answers) {
    // A pair that cannot be computed (an object to itself, a refused object) answers
    // nothing and is left out; the others still count.
    QoErr be = 0;
    Exec(root, QO_DOWN, "Access", reinterpret_cast<QoWord>(&ar), answers, be);
    for (int32_t i = 0; i < answers->count; ++i) {
      void* p = answers->entries[i];
      if (!p) continue;
      if (!err)
        QoUtListAddEntry(p, req.result, err);
      else
        FreeText(p, e);
    }
    QoUtListDeleteShallow(answers, e);
  }
  QoMMemFree(root, e);
}

void Walk(const char* path, const QoTIvAllAccessRequest& req, QoErr& err) {
  AccessTo(path, req, err);
  if (err) return;
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(path, &nc, e);
  for (int32_t c = 0; classes && c < nc && !err; ++c) {
    if (!QoIvIsAccessClass(classes[c], e)) continue;
    const std::string slot = std::string(path) + "/" + classes[c];
    int32_t ni = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, e);
    for (int32_t i = 0; names && i < ni && !err; ++i)
      Walk((slot + "/" + names[i]).c_str(), req, err);
    if (names) QoUtFreeNames(names, ni);
  }
  if (classes) QoUtFreeNames(classes, nc);
}

const QoTMethod kAllAccess[] = {{"AllAccess", QoIvAllAccess, 0}};
const QoTMethod kScenario[] = {{"AccessClasses", QoIvAccessClassesHandler, 0},
                               {"AllAccess", QoIvAllAccess, 0}};

}  // namespace

QoWord QoIvAllAccess(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTIvAllAccessRequest*>(arg);
  if (!path || !req) return err = QO_IV_ERR_NULL_ARG, 0;
  bool dedup = false;
  if (req->createList) {
    req->result = QoUtListCreate(FreeText, QoUtListCmpString, QO_LIST_SORTED, err);
    if (!req->result) return 0;
    req->createList = 0;
    dedup = req->reuse != 0;
  }
  if (!req->result) return err = QO_IV_ERR_NULL_ARG, 0;
  {
    // the pairs' searches go to the worker threads; all are stored before the list is read,
    // and a pair whose search failed is listed no more than it would be without them
    QoIvAccessBatch batch;
    Walk(path, *req, err);
    for (const std::string& failed : batch.Close()) {
      QoErr e = 0;
      for (int32_t i = req->result->count; i >= 1; --i) {
        auto* p = static_cast<const char*>(QoUtListGetNthEntry(i, req->result, e));
        if (p && failed == p) {
          QoUtListDeleteNthEntry(i, req->result, e);  // frees it
          break;
        }
      }
    }
  }
  if (dedup) {
    QoErr e = 0;
    for (int32_t i = req->result->count; i >= 2; --i) {
      auto* a = static_cast<const char*>(QoUtListGetNthEntry(i - 1, req->result, e));
      auto* b = static_cast<const char*>(QoUtListGetNthEntry(i, req->result, e));
      if (a && b && std::strcmp(a, b) == 0) QoUtListDeleteNthEntry(i, req->result, e);  // frees it
    }
  }
  return reinterpret_cast<QoWord>(req->result);
}

const QoTMethod* QoIvAllAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAllAccess));
  return kAllAccess;
}

const QoTMethod* QoIvScenarioAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kScenario));
  return kScenario;
}
