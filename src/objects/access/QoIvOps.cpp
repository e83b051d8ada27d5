/*
 * Finds or creates the access record of an ordered pair of objects and has its access computed;
 * also builds the pair's names and manages the memory of records and constraints. QoIvGetAccess
 * checks that the pair may be computed, looks for a stored record in the reverse order, then
 * creates one named after both handles. New and failed records go through Compute, which builds
 * constraints, stages and considered times before the batch or QoIvComputeAccess takes them. A
 * record that a batch may still hold must be settled before its lastStatus is read.
 */
#include "objects/access/QoIvOps.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvBatch.h"
#include "objects/access/QoIvLists.h"

namespace {

constexpr char kSource[] = "QoIvOps";

// Returns the code it posts, so a caller can post and set its error in one statement. The status
// of the posting itself stays in a local and cannot replace that code.
QoErr Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  return code;
}

std::string RootOf(const char* path) {
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  // The answer is copied before it is freed, and an error gives an empty root even when text came
  // back.
  std::string out = root && !e ? root : "";
  if (root) QoMMemFree(root, e);
  return out;
}

// The path without its last class and object components.
std::string ParentPath(const std::string& p) {
  size_t a = p.find_last_of('/');
  // Position 0 has to stop here: a - 1 would wrap round to npos and the second search would cover
  // the whole string again.
  if (a == std::string::npos || a == 0) return "";
  size_t b = p.find_last_of('/', a - 1);
  if (b == std::string::npos) return "";
  return p.substr(0, b);
}

// Climbs until the next parent is the root. With root /Scenario/S, the path
// /Scenario/S/Satellite/A/Sensor/B first becomes /Scenario/S/Satellite/A, whose parent is the
// root, so that is the result. A path that never meets the root ends at its topmost object.
std::string TopLevel(const std::string& path, const std::string& root) {
  std::string p = path;
  while (!p.empty()) {
    std::string parent = ParentPath(p);
    if (parent == root || parent.empty()) return p;
    p = parent;
  }
  return path;
}

// Copies text into a caller buffer; a text that does not fit fails and leaves it empty.
bool PutText(char* out, size_t size, const std::string& text) {
  if (!out) return true;
  // The terminator needs room too: 8 characters take a buffer of 9. A null buffer counts as
  // success because outputs are optional.
  if (text.size() + 1 > size) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Builds the name from the instance's data word in hexadecimal, so 0x1A2B gives Ox1A2B with a
// letter O in front. It identifies an object within the running session and is no lasting name;
// LabelOf makes the readable one.
std::string HandleName(const char* path) {
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(path, e);
  char buf[32];
  std::snprintf(buf, sizeof buf, "Ox%" PRIXPTR, static_cast<uintptr_t>(data));
  return buf;
}

// "Class-name" of the object, its ancestors below the root in front.
std::string LabelOf(const char* path, const std::string& root) {
  std::string text;
  std::string p = path;
  QoErr e = 0;
  std::string own;
  {
    const char* cls = QoUtGetClassName(p.c_str(), e);
    const char* name = QoUtGetInstName(p.c_str(), e);
    own = std::string(cls ? cls : "") + "-" + (name ? name : "");
  }
  std::string parent = ParentPath(p);
  // Each ancestor goes in front of the text so far, so sensor B on satellite A becomes
  // Satellite-A-Sensor-B. The length test ends the climb even if the root is never matched
  // exactly.
  while (!parent.empty() && parent != root && parent.size() > root.size()) {
    e = 0;
    const char* cls = QoUtGetClassName(parent.c_str(), e);
    const char* name = QoUtGetInstName(parent.c_str(), e);
    text =
        std::string(cls ? cls : "") + "-" + (name ? name : "") + (text.empty() ? "" : "-") + text;
    parent = ParentPath(parent);
  }
  return text.empty() ? own : text + "-" + own;
}

// An error while asking counts as a refusal, the same as a zero answer.
bool Allowed(const char* path) {
  QoErr e = 0;
  return ExecFirst(path, QO_LOCAL, "AccessAllowed", 0, e) != 0 && e == 0;
}

// The pair's constraints, stages and considered times, computed into the record.
// `batch`: a new record an open batch may take over, to compute on its workers.
void Compute(QoTIvAccess* rec, const char* fromPath, const char* toPath, const QoTList* considered,
             int32_t stageMode, int32_t temporary, QoErr& err, bool batch = false) {
  err = 0;
  QoErr e = 0;
  QoTList* list = QoIvBuildConstraintList(fromPath, toPath, err);
  if (err) {
    QoUtListDelete(list, e);
    // The status is kept in the record as well as in err, since QoIvGetAccess reads it later to
    // decide whether a stored record must be computed again.
    rec->lastStatus = err;
    return;
  }
  QoTList* stages = QoIvBuildStages(fromPath, toPath, list, stageMode, err);
  if (err) {
    rec->lastStatus = err;
    return;
  }
  // Works on a copy, because the record may keep this list and free it with itself, while the
  // caller's list stays the caller's.
  QoTList* consideredCopy = considered ? QoIvCopyIntervals(considered, err)
                                       : QoIvGetAvailableTimes(fromPath, toPath, err);
  if (!consideredCopy) consideredCopy = QoIvNewIntervals(e);
  if (batch && !temporary &&
      QoIvBatchTake(rec, fromPath, toPath, stages, consideredCopy, stageMode, err)) {
    // The record may have adopted the list as its considered times; deleting it then would leave
    // the record with a dangling pointer.
    if (rec->considered != consideredCopy) QoUtListDelete(consideredCopy, e);
    return;
  }
  QoIvComputeAccess(consideredCopy, fromPath, toPath, stages, 0, stageMode, temporary, &rec, err);
  if (rec->considered != consideredCopy) QoUtListDelete(consideredCopy, e);
}

}  // namespace

void QoIvAccessPath(const char* fromPath, const char* toPath, char* slotPath, size_t slotSize,
                    char* name, size_t nameSize, QoErr& err) {
  err = 0;
  if (!fromPath) return void(err = Post(QO_IV_ERR_NULL_ARG, __LINE__));
  if (!slotPath && !name) return void(err = Post(QO_IV_ERR_NO_OUTPUT, __LINE__));
  bool ok = PutText(slotPath, slotSize, RootOf(fromPath) + "/Access");
  std::string n = HandleName(fromPath);
  if (toPath) n += "-To-" + HandleName(toPath);
  // PutText stands before ok so that the name is still written when the slot path did not fit.
  ok = PutText(name, nameSize, n) && ok;
  if (!ok) err = Post(QO_IV_ERR_NO_OUTPUT, __LINE__);
}

void QoIvAccessLabel(const char* fromPath, const char* toPath, char* slotPath, size_t slotSize,
                     char* label, size_t labelSize, QoErr& err) {
  err = 0;
  if (!fromPath) return void(err = Post(QO_IV_ERR_NULL_ARG, __LINE__));
  if (!slotPath && !label) return void(err = Post(QO_IV_ERR_NO_OUTPUT, __LINE__));
  const std::string root = RootOf(fromPath);
  bool ok = PutText(slotPath, slotSize, root + "/Access");
  std::string text = LabelOf(fromPath, root);
  if (toPath) text += "-To-" + LabelOf(toPath, root);
  ok = PutText(label, labelSize, text) && ok;
  if (!ok) err = Post(QO_IV_ERR_NO_OUTPUT, __LINE__);
}

QoTIvAccess* QoIvGetAccess(const char* fromPath, const char* toPath, const QoTList* considered,
                           int32_t stageMode, int32_t temporary, int32_t reuse, QoErr& err) {
  err = 0;
  if (!fromPath || !toPath) return err = Post(QO_IV_ERR_NULL_ARG, __LINE__), nullptr;
  // These refusals set the error without posting it, unlike the null arguments above.
  if (!Allowed(fromPath) || !Allowed(toPath) || std::strcmp(fromPath, toPath) == 0)
    return err = QO_IV_ERR_NOT_ALLOWED, nullptr;
  const std::string root = RootOf(fromPath);
  const std::string topFrom = TopLevel(fromPath, root), topTo = TopLevel(toPath, root);
  if (topFrom == topTo) {
    // members of one missile system may see each other; nothing else under one object
    QoErr e = 0;
    const char* cls = QoUtGetClassName(topFrom.c_str(), e);
    if (!cls || std::strcmp(cls, "MissileSystem") != 0) return err = QO_IV_ERR_NOT_ALLOWED, nullptr;
  }
  const std::string slot = root + "/Access";
  if (!temporary) {
    // Looks for the pair stored the other way round, so that asking for B to A can be answered by
    // the record of A to B. Temporary requests skip this and get an object of their own.
    const std::string reversed = slot + "/" + HandleName(toPath) + "-To-" + HandleName(fromPath);
    QoErr e = 0;
    auto* rec = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData(reversed.c_str(), e));
    if (rec && !e && !considered && rec->stageMode == stageMode) {
      // a record the batch still searches stands for its reverse; should it fail, it is
      // tried again in this order once stored, as below
      const std::string from = fromPath, to = toPath;
      // The paths are captured as strings, not pointers, so the callback does not depend on the
      // caller's buffers when it runs.
      if (QoIvBatchAfter(rec, [rec, from, to, stageMode] {
            QoErr ae = 0;
            if (rec->lastStatus) Compute(rec, to.c_str(), from.c_str(), nullptr, stageMode, 0, ae);
            return ae;
          }))
        return rec;
    }
    // a record a batch still holds is computed before its result is read
    if (rec && !e) QoIvBatchSettle(rec);
    if (rec && !e && !rec->dupIsDifferent &&
        (reuse || rec->stageMode == stageMode || rec->stageMode == 0)) {
      // a failed computation is no answer to keep: it is tried again in its own order
      if (rec->lastStatus) Compute(rec, toPath, fromPath, considered, stageMode, 0, err);
      return rec;
    }
  }
  std::string name = HandleName(fromPath) + "-To-" + HandleName(toPath);
  QoErr ce = 0;
  QoUtCreateInst(slot.c_str(), name.c_str(), ce);
  // The attempt to create doubles as the lookup in this order: a taken name means the pair already
  // has a record. It is returned whatever its stage mode, and computed again only after a failure.
  if (ce == QO_ERR_NAME_TAKEN) {
    if (!temporary) {
      QoErr e = 0;
      auto* rec = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData((slot + "/" + name).c_str(), e));
      QoIvBatchSettle(rec);
      if (rec && rec->lastStatus) Compute(rec, fromPath, toPath, considered, stageMode, 0, err);
      return rec;
    }
    // A temporary access whose pair name is taken tries Temp, Temp1, Temp2 and so on. Any other
    // error ends the loop and is reported below.
    for (int32_t k = 0; ce == QO_ERR_NAME_TAKEN; ++k) {
      name = k == 0 ? std::string("Temp") : "Temp" + std::to_string(k);
      ce = 0;
      QoUtCreateInst(slot.c_str(), name.c_str(), ce);
    }
  }
  // a record no object owns would be lost to the caller
  if (ce) return err = ce, nullptr;
  const std::string path = slot + "/" + name;
  QoErr e = 0;
  auto* rec = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData(path.c_str(), e));
  if (!rec) return err = e ? e : QO_IV_ERR_NULL_ARG, nullptr;
  // Only this call offers the record to a batch; the recomputations above run at once, since their
  // callers read the result.
  Compute(rec, fromPath, toPath, considered, stageMode, temporary, err, true);
  return rec;
}

void QoIvAccessFree(QoTIvAccess* r, QoErr& err) {
  err = 0;
  if (!r) return;
  QoErr e;
  QoMMemFree(r->owned, e);
  QoMMemFree(r->gfx, e);
  QoUtListDelete(r->stages, e);
  QoUtListDelete(r->considered, e);
  QoUtListDelete(r->intervals, e);
  QoMMemFree(r, e);
}

// Orders by priority, lowest first, then by name, then by the owner's path. Priority 1 therefore
// precedes priority 2 whatever the names. Comparing paths instead of data words keeps the order
// independent of handle values.
int QoIvConstraintCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTIvConstraint*>(a);
  auto* y = static_cast<const QoTIvConstraint*>(b);
  if (x->priority != y->priority) return x->priority < y->priority ? -1 : 1;
  int c = std::strcmp(x->name ? x->name : "", y->name ? y->name : "");
  if (c) return c < 0 ? -1 : 1;
  if (x->ownData == y->ownData) return 0;
  QoErr e = 0;
  char* px = QoUtGetInstPath(x->ownData, e);
  e = 0;
  char* py = QoUtGetInstPath(y->ownData, e);
  c = std::strcmp(px ? px : "", py ? py : "");
  QoMMemFree(px, e);
  QoMMemFree(py, e);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QoTIvConstraint* QoIvConstraintCopy(const QoTIvConstraint* c, QoErr& err) {
  err = 0;
  if (!c) return nullptr;
  auto* n = static_cast<QoTIvConstraint*>(QoMMemAlloc(1, sizeof(QoTIvConstraint), err));
  if (!n) return nullptr;
  *n = *c;
  // The copy needs its own name because QoIvConstraintFree frees it. The pointers cleared below
  // belong to one computation; sharing them would let two records free the same memory. The value
  // stays shared, as neither record owns it.
  n->name = c->name ? QoDbNewText(c->name, err) : nullptr;
  n->sampleTimes = n->sampleValues = nullptr;
  n->own = n->other = nullptr;
  n->prepared = nullptr;
  n->intervals = nullptr;
  return n;
}

void QoIvConstraintFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTIvConstraint*>(p);
  if (!c) return;
  QoErr e;
  QoMMemFree(c->name, e);
  QoMMemFree(c->sampleValues, e);
  // Prepared data goes back through the constraint's own cleanup when it has one, otherwise as a
  // plain block. The sample times are left alone, being the stage's.
  if (c->prepared) {
    if (c->cleanup)
      c->cleanup(c->prepared, e);
    else
      QoMMemFree(c->prepared, e);
  }
  QoUtListDelete(c->intervals, e);
  QoMMemFree(c, e);
}
