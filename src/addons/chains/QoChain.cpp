/*
 * Keeps the record behind chain and constellation objects: a list of member objects plus, for a
 * chain, computed strands and intervals and, for a constellation, a set operator and an
 * availability matrix. Two method tables map names to handlers, which turn the opaque data word
 * back into a record, mostly through QoChRec. NewRec builds the record and Unload takes it apart.
 * Member changes pass through QoChMembersAppended or QoChMembersRemove, which keep the matrix in
 * step, and are then announced to referrers. News from a member arrives in RefNotify, which
 * recomputes a chain through QoChRecompute or discards a constellation's stale matrix cells.
 */
#include "addons/chains/QoChain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChGfx.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxSeg.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kSource[] = "QoChain";

// Returned by reference so that QoChSetGetEnvForTest can assign through it. Null means that
// QoChChains30 asks std::getenv.
QoTChGetEnvFn& GetEnvFn() {
  static QoTChGetEnvFn fn = nullptr;
  return fn;
}

QoTList* NewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

// Nulls the caller's pointer, so a second call on the same field does nothing. Errors from the
// deletion are dropped, because the callers are tearing down and have no use for them.
void DeleteList(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

// Element callback for stepLists, whose entries are lists themselves: deleting the outer list
// deletes each inner one through here.
void FreeStepList(void* p, QoErr& err) {
  err = 0;
  if (p) QoUtListDelete(static_cast<QoTList*>(p), err);
}

void Notify(const char* path, int32_t event) {
  QoErr e = 0;
  QoUtRefNotify(path, event, e);
}

// Skips leading blanks and tabs only, then reads up to a blank, tab or line end: "  Satellite/a 5"
// gives "Satellite/a". Null text gives an empty string.
std::string FirstWord(const char* text) {
  if (!text) return {};
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* q = p;
  while (*q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') ++q;
  return std::string(p, static_cast<size_t>(q - p));
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Makes an empty record for either class and returns it as a word, or 0 with err set. The two
// classes share this handler and differ afterwards only by kind: 1 for a constellation, 0 for a
// chain.
QoWord NewRec(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* ch = QoMMemNew<QoTChain>(err);
  if (!ch) return 0;
  ch->tag = QO_CH_TAG;
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  ch->kind = cls && std::strcmp(cls, "Constellation") == 0 ? 1 : 0;
  // Without a class name the path text decides instead, so that a constellation is still
  // recognised.
  if (!cls && path && std::strstr(path, "/Constellation/")) ch->kind = 1;
  // Starts as "any, 1", the same pair that SetOpIpc produces for the bare word ANY.
  ch->setOperator = QO_CH_OP_ANY;
  ch->order = 1;
  ch->animationLineWidth = 1.0;
  ch->staticLineWidth = 3.0;
  ch->members = QoUtListCreate(QoChMemberFree, QoChMemberCompare, QO_LIST_APPEND, err);
  if (!err) ch->stepLists = QoUtListCreate(FreeStepList, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (!err)
    ch->strands = QoUtListCreate(QoChStrandFree, QoChStrandCompareName, QO_LIST_APPEND, err);
  if (!err)
    ch->objectStrands =
        QoUtListCreate(QoChStrandFree, QoChStrandCompareMember, QO_LIST_APPEND, err);
  // borrows the strands' elements: sorted by start, an equal start going behind
  if (!err)
    ch->timeOrdered = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!err) ch->complete = NewIntervals(err);
  // A failure part of the way leaves some lists unmade; DeleteList skips null pointers, so one
  // loop serves every stage. Nothing has been registered yet, so freeing the record here leaves no
  // pointer to it behind.
  if (err) {
    for (QoTList** l : {&ch->members, &ch->stepLists, &ch->strands, &ch->objectStrands,
                        &ch->timeOrdered, &ch->complete})
      DeleteList(*l);
    QoMMemFree(ch, e);
    return 0;
  }
  // Only a chain with a path is registered, once in the graphics extension's chain list and once
  // through Ch3dAddInst. Errors go to the local e, so a missing extension does not make the
  // creation fail. Unload must mirror both steps.
  if (ch->kind == 0 && path) {
    e = 0;
    auto* ext = reinterpret_cast<QoTList**>(ExecFirst(path, QO_UP, "ChGfxExtInst", 0, e));
    // the extension record's first word is its chain list
    if (ext && !e && *ext) QoUtListAddEntry(ch, *ext, e);
    e = 0;
    ExecFirst(path, QO_UP, "Ch3dAddInst", reinterpret_cast<QoWord>(ch), e);
  }
  return reinterpret_cast<QoWord>(ch);
}

QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* ch = reinterpret_cast<QoTChain*>(data);
  // Tested by hand instead of through QoChRec because a wrong record is reported as an error here,
  // where the other handlers quietly return 0.
  if (!ch || ch->tag != QO_CH_TAG) {
    err = QO_CH_ERR_TAG;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  QoErr e = 0;
  // Undoes the registration of NewRec while the record is still whole, so that neither the
  // extension list nor the 3D side keeps a pointer to memory about to be freed.
  if (ch->kind == 0 && path) {
    auto* ext = reinterpret_cast<QoTList**>(ExecFirst(path, QO_UP, "ChGfxExtInst", 0, e));
    if (ext && !e && *ext) QoUtListRemoveEntry(ch, *ext, e);
    e = 0;
    ExecFirst(path, QO_UP, "Ch3dRemInst", reinterpret_cast<QoWord>(ch), e);
  }
  // the time-ordered list borrows the strands' elements: it goes first
  DeleteList(ch->timeOrdered);
  DeleteList(ch->complete);
  DeleteList(ch->stepLists);
  DeleteList(ch->strands);
  DeleteList(ch->objectStrands);
  DeleteList(ch->members);
  QoMMemFree(ch->minAngle, e);
  QoMMemFree(ch->maxAngle, e);
  QoChFreeMatrix(ch);
  QoChFreeCostResults(ch);
  DeleteList(ch->costCalc);
  // graphics that nobody removed before the unload go with the record
  if (ch->gfx) {
    // The segment hangs off the gfx block, so it has to be deleted before the block that holds its
    // handle.
    QoGxSegDelete(ch->gfx->topSeg);
    QoMMemFree(ch->gfx, e);
  }
  ch->tag = 0;
  QoMMemFree(ch, e);
  return 0;
}

// Registers this object as referrer of its parent and of each member that has a path. It walks the
// whole member list on each call, also when AddInsts or AddObjectIpc has appended just one member.
QoWord AddRefs(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || !path) return 0;
  QoErr e = 0;
  // QoUtGetParentPath takes a writable buffer, so it works on a copy and the caller's const path
  // stays untouched.
  std::string parent = path;
  if (char* pp = QoUtGetParentPath(parent.data(), e); pp && !e) {
    // A parent of "/" is the top of the tree and gets no referrer.
    if (std::strcmp(pp, "/") != 0) QoUtAddReferrer(path, pp, 0, e);
    QoMMemFree(pp, e);
  }
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string p = QoChMemberPath(QoChMemberAt(ch, i));
    if (p.empty()) continue;
    e = 0;
    QoUtAddReferrer(path, p.c_str(), 0, e);
    // A member that is itself a group is asked to register with its own members, so that changes
    // further down can travel up through it.
    if (QoChIsMultiObj(p)) {
      e = 0;
      ExecFirst(p.c_str(), QO_LOCAL, "AddRefs", 0, e);
    }
  }
  return 0;
}

// Handles news from a referenced object. A rename only clears the computed flag and is passed on;
// unload, data and constraint events count only if the sender is a member; other events are
// ignored.
QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!ch || !n) return 0;
  if (n->event == QO_REF_RENAME) {
    ch->computed = 0;
    Notify(path, QO_REF_RENAME);
    return 0;
  }
  if (n->event != QO_REF_UNLOAD && n->event != QO_REF_DATA && n->event != QO_REF_CONSTRAINTS)
    return 0;
  // Holds every position of the object, since it may be a member more than once. The positions are
  // 0-based, as QoChMembersRemove and the matrix functions expect, whereas QoChMemberAt counts
  // from 1.
  std::vector<int32_t> hits;  // 0-based
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i)
    if (const QoTChMember* m = QoChMemberAt(ch, i); m && m->data && m->data == n->objData)
      hits.push_back(i - 1);
  if (hits.empty()) return 0;
  int32_t event = n->event;
  if (event == QO_REF_UNLOAD) {
    QoChMembersRemove(ch, hits);
    // Referrers must not take the loss of a member for the unloading of this object, so they are
    // told of a data change instead.
    event = QO_REF_DATA;
  }
  ch->computed = 0;
  if (ch->kind == 0) {
    // the stale cost strands go first, so that the recomputation makes them again
    QoChFreeMatrix(ch);
    QoChFreeCostResults(ch);
    QoChRecompute(path, ch);
  } else if (event == QO_REF_DATA || event == QO_REF_CONSTRAINTS) {
    // Only the cells of the changed members are discarded, and not after an unload:
    // QoChMembersRemove has already shrunk the matrix and shifted the positions. With members 0 to
    // 3 and member 1 unloaded, position 1 is now the old member 2, whose cells still hold.
    if (ch->matrix && n->event != QO_REF_UNLOAD)
      for (int32_t p : hits) {
        QoErr e = 0;
        QoChAvailMatrixDiscard(ch->matrix, ch->matrixSize, p, 1, e);
      }
  }
  Notify(path, event);
  return 0;
}

// Appends the objects of a list of instance data words. Matrix, references and notification are
// handled once for the whole batch, after the loop.
QoWord AddInsts(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!ch || !list) return 0;
  QoErr e = 0;
  int32_t added = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i) {
    const auto obj = reinterpret_cast<QoWord>(QoUtListGetNthEntry(i, list, e));
    QoErr pe = 0;
    // The path serves only as a test that the word names an existing object; entries without one
    // are skipped.
    char* p = obj ? QoUtGetInstPath(obj, pe) : nullptr;
    if (!p) continue;
    QoMMemFree(p, pe);
    auto* m = QoMMemNew<QoTChMember>(err);
    if (!m) break;
    m->tag = QO_CH_MEMBER_TAG;
    m->data = obj;
    QoUtListAddEntry(m, ch->members, err);
    // The list did not take the member, so it is freed here. Members appended before the failure
    // stay and are still announced below, while err tells the caller that the batch is incomplete.
    if (err) {
      QoMMemFree(m, pe);
      break;
    }
    ++added;
  }
  if (added > 0) {
    // Has to follow the appends, since it finds the new members by counting back from the end of
    // the list.
    QoChMembersAppended(ch, added);
    AddRefs(path, data, 0, e);
    Notify(path, QO_REF_DATA);
  }
  return 0;
}

// Removes one member entry for each object listed, not all entries of that object, and notifies
// only if something was found.
QoWord RemInsts(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!ch || !list) return 0;
  QoErr e = 0;
  std::vector<int32_t> hits;
  for (int32_t i = 1; i <= QoUtListNumEntries(list, e); ++i) {
    const auto obj = reinterpret_cast<QoWord>(QoUtListGetNthEntry(i, list, e));
    for (int32_t k = 1; obj && k <= QoChMemberCount(ch); ++k) {
      const QoTChMember* m = QoChMemberAt(ch, k);
      // A position already taken is passed over, so an object listed twice removes two entries.
      // With members A, B, A and the list A, A the first round takes position 0 and the second
      // goes on to position 2.
      if (m->data == obj && std::find(hits.begin(), hits.end(), k - 1) == hits.end()) {
        hits.push_back(k - 1);
        break;
      }
    }
  }
  if (hits.empty()) return 0;
  QoChMembersRemove(ch, hits);
  ch->computed = 0;
  Notify(path, QO_REF_DATA);
  return 0;
}

// The object path an IPC word names: "*/" or an exact root-path prefix is stripped (a
// "/<scenario name>" met inside the path is part of a name), the rest completed against
// the root path.
std::string IpcObjectPath(const char* path, const std::string& word) {
  const std::string root = QoChRootPath(path);
  if (root.empty() || word.empty()) return {};
  std::string rel = word;
  if (rel.compare(0, 2, "*/") == 0)
    rel = rel.substr(2);
  else if (rel.compare(0, root.size() + 1, root + "/") == 0)
    rel = rel.substr(root.size() + 1);
  if (rel.empty()) return {};
  QoErr e = 0;
  char* full = QoUtPathToFull(rel.c_str(), root.c_str(), e);
  if (!full) return {};
  std::string out = full;
  QoMMemFree(full, e);
  return out;
}

// Adds the one object named by the first word of the message. Returns the record's own word on
// success; an unknown object gives 0, sets err and posts a message.
QoWord AddObjectIpc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* a = reinterpret_cast<const QoTChIpcArg*>(arg);
  if (!ch || !a) return 0;
  const std::string full = IpcObjectPath(path, FirstWord(a->text));
  QoErr e = 0;
  const QoWord obj = full.empty() ? 0 : QoUtGetInstData(full.c_str(), e);
  if (!obj || e) {
    err = QO_CH_ERR_NOT_MEMBER;
    // If the path could not be completed, the message quotes the word as it was received.
    const std::string why =
        "no object " + (full.empty() ? FirstWord(a->text) : full) + " to add to the chain";
    QoUtErrorPost(err, __FILE__, __LINE__, path, why.c_str());
    return 0;
  }
  auto* m = QoMMemNew<QoTChMember>(err);
  if (!m) return 0;
  m->tag = QO_CH_MEMBER_TAG;
  m->data = obj;
  QoUtListAddEntry(m, ch->members, err);
  if (err) {
    QoMMemFree(m, e);
    return 0;
  }
  // The order counts: the matrix grows once the member is in the list, the references need the
  // member's path, and referrers are told last, when the record is consistent again.
  QoChMembersAppended(ch, 1);
  ch->computed = 0;
  AddRefs(path, data, 0, e);
  Notify(path, QO_REF_DATA);
  return data;
}

// Removes every entry whose path equals the one named, so an object entered twice disappears
// completely, unlike in RemInsts, which takes one entry per request.
QoWord RemObjectIpc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* a = reinterpret_cast<const QoTChIpcArg*>(arg);
  if (!ch || !a) return 0;
  const std::string full = IpcObjectPath(path, FirstWord(a->text));
  std::vector<int32_t> hits;
  // the member whose completed path is the one named; a name that only contains another
  // member's (sat10 and sat1) is not that member
  for (int32_t i = 1; !full.empty() && i <= QoChMemberCount(ch); ++i)
    if (QoChMemberPath(QoChMemberAt(ch, i)) == full) hits.push_back(i - 1);
  if (hits.empty()) {
    err = QO_CH_ERR_NOT_MEMBER;
    const std::string why =
        (full.empty() ? FirstWord(a->text) : full) + " is no member of the chain";
    QoUtErrorPost(err, __FILE__, __LINE__, path, why.c_str());
    return 0;
  }
  QoChMembersRemove(ch, hits);
  ch->computed = 0;
  Notify(path, QO_REF_DATA);
  return data;
}

// Sets how a constellation combines its members, from text such as "AtLeast 2". A chain, or a word
// that is not recognised, leaves the record unchanged and still returns data, without an error.
QoWord SetOpIpc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* a = reinterpret_cast<const QoTChIpcArg*>(arg);
  if (!ch || !a) return 0;
  if (ch->kind != 1) return data;
  const char* text = a->text ? a->text : "";
  while (*text == ' ' || *text == '\t') ++text;
  const std::string word = Upper(FirstWord(text));
  // Valid because text has already been moved past the blanks that FirstWord skips and Upper keeps
  // the length. For "ATLEAST 2" the word has 7 characters and rest is " 2", which strtol reads as
  // 2.
  const char* rest = text + word.size();
  int32_t op = -1, n = 1;
  // Leaves n at 1 when no number follows the word. Values beyond 32 bits are clamped before the
  // cast, so they do not wrap round to an unrelated count.
  auto readN = [&] {
    char* end = nullptr;
    const long v = std::strtol(rest, &end, 10);
    if (end != rest) n = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
  };
  // A prefix test, so longer spellings match too: "ANYOF" counts as ANY. The words tested below
  // begin differently, so their order does not matter.
  auto is = [&](const char* w, size_t len) {
    return word.compare(0, len, w) == 0 && word.size() >= len;
  };
  if (is("ANY", 3))
    op = QO_CH_OP_ANY;
  else if (is("ALL", 3))
    op = QO_CH_OP_ALL;
  else if (is("ATLEAST", 7))
    op = QO_CH_OP_ATLEAST;
  else if (is("EXACTLY", 7))
    op = QO_CH_OP_EXACTLY;
  else if (is("NONEOF", 6))
    op = QO_CH_OP_EXACTLY;
  if (op < 0) return data;
  // "None of" has no operator of its own; it is stored as exactly 0, and a number after the word
  // is ignored.
  if (is("NONEOF", 6))
    n = 0;
  else
    readN();
  // Repeating the current setting neither clears the computed flag nor disturbs the referrers.
  if (op != ch->setOperator || n != ch->order) {
    ch->setOperator = op;
    ch->order = n;
    ch->computed = 0;
    Notify(path, QO_REF_DATA);
  }
  return data;
}

// The members' paths; constellation members replaced by theirs when expanding.
void Paths(const QoTChain* ch, bool expand, std::vector<std::string>& out, int depth) {
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string p = QoChMemberPath(QoChMemberAt(ch, i));
    if (p.empty()) continue;
    QoErr e = 0;
    const char* cls = QoUtGetClassName(p.c_str(), e);
    // A nested constellation gives way to its members and is not listed itself; if it has no valid
    // record, it adds nothing. The depth limit ends the recursion when constellations contain one
    // another: at depth 16 the constellation's own path is listed instead.
    if (expand && cls && std::strcmp(cls, "Constellation") == 0 && depth < 16) {
      if (const QoTChain* sub = QoChRec(QoUtGetInstData(p.c_str(), e)))
        Paths(sub, true, out, depth + 1);
      continue;
    }
    out.push_back(p);
  }
}

// No argument means expand; only a pointer to 0 asks for the direct members alone.
bool Expand(QoWord arg) { return !arg || *reinterpret_cast<const int32_t*>(arg) != 0; }

// Returns a new list of path texts that the caller has to delete, as TimePeriod does. Members
// without a path are left out.
QoWord ObjectPaths(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  std::vector<std::string> paths;
  Paths(ch, Expand(arg), paths, 0);
  QoTList* list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& p : paths)
    if (list) QoUtListAddEntry(QoUtFileNewText(p.c_str()), list, err);
  return reinterpret_cast<QoWord>(list);
}

// Takes the same walk as ObjectPaths and then resolves each path to its data word. The list only
// borrows the objects, hence QoUtListNoFree, and paths that do not resolve are skipped, so it can
// be shorter than the list of paths.
QoWord GetInsts(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  std::vector<std::string> paths;
  Paths(ch, Expand(arg), paths, 0);
  QoTList* list = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  for (const std::string& p : paths) {
    QoErr e = 0;
    if (QoWord d = QoUtGetInstData(p.c_str(), e); list && d)
      QoUtListAddEntry(reinterpret_cast<void*>(d), list, err);
  }
  return reinterpret_cast<QoWord>(list);
}

// The plain count is the number of direct members, resolved or not. The full count includes the
// object itself and each nested constellation: a facility plus a constellation of three satellites
// gives 1 + 1 + (1 + 3) = 6, where the plain count is 2.
int32_t NumberOf(const QoTChain* ch, bool plain, int depth) {
  if (plain) return QoChMemberCount(ch);
  int32_t n = 1;
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string p = QoChMemberPath(QoChMemberAt(ch, i));
    if (p.empty()) continue;
    QoErr e = 0;
    const char* cls = QoUtGetClassName(p.c_str(), e);
    const QoTChain* sub = cls && std::strcmp(cls, "Constellation") == 0 && depth < 16
                              ? QoChRec(QoUtGetInstData(p.c_str(), e))
                              : nullptr;
    n += sub ? NumberOf(sub, false, depth + 1) : 1;
  }
  return n;
}

QoWord NumberOfObjects(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  // Only an argument pointing to 0 asks for the plain count; null gives the full one, in line with
  // Expand.
  const bool plain = arg && *reinterpret_cast<const int32_t*>(arg) == 0;
  return static_cast<QoWord>(NumberOf(ch, plain, 0));
}

// Answers with the span that covers the periods of all objects below this one: 100 to 500 and 300
// to 900 give 100 to 900. If no object supplies a period, the root object's answer is passed on.
QoWord TimePeriod(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* paths = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ObjectPaths", 0, e));
  double lo = 0, hi = 0;
  bool any = false;
  for (int32_t i = 1; paths && i <= paths->count; ++i) {
    auto* p = static_cast<const char*>(QoUtListGetNthEntry(i, paths, e));
    QoErr pe = 0;
    auto* tp = reinterpret_cast<double*>(ExecFirst(p, QO_UPLOCAL, "TimePeriod", 0, pe));
    if (!tp) continue;
    if (!pe) {
      // The first period replaces the zeros that lo and hi start with; otherwise a span beginning
      // at 100 would be stretched back to 0.
      lo = any ? std::min(lo, tp[0]) : tp[0];
      hi = any ? std::max(hi, tp[1]) : tp[1];
      any = true;
    }
    // Each answer is an allocated block that belongs to the asker, so it is freed even when an
    // error came with it. The block returned at the end passes to the caller in the same way.
    QoMMemFree(tp, pe);
  }
  if (paths) QoUtListDelete(paths, e);
  if (!any) {
    const std::string root = QoChRootPath(path);
    if (root.empty()) return 0;
    return ExecFirst(root.c_str(), QO_UPLOCAL, "TimePeriod", 0, err);
  }
  auto* d = static_cast<double*>(QoMMemAlloc(4, sizeof(double), err));
  if (!d) return 0;
  d[0] = lo;
  d[1] = hi;
  return reinterpret_cast<QoWord>(d);
}

// Lists the members that have a stored relative path but no object, first its own and then those
// reported by nested groups. The caller deletes the list.
QoWord NotLoaded(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  QoTList* out = nullptr;
  QoErr e = 0;
  auto add = [&](const char* text) {
    // Created on the first entry, so a null result means that nothing is missing.
    if (!out) out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    if (out) QoUtListAddEntry(QoUtFileNewText(text), out, e);
  };
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const QoTChMember* m = QoChMemberAt(ch, i);
    if (!m->data && m->relPath) add(m->relPath);
  }
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string p = QoChMemberPath(QoChMemberAt(ch, i));
    if (p.empty() || !QoChIsMultiObj(p)) continue;
    e = 0;
    auto* sub = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_LOCAL, "NotLoaded", 0, e));
    for (int32_t k = 1; sub && k <= sub->count; ++k)
      add(static_cast<const char*>(sub->entries[k - 1]));
    if (sub) QoUtListDelete(sub, e);
  }
  (void)path;
  return reinterpret_cast<QoWord>(out);
}

// Counterpart of NotLoaded for members that do have an object. A nested group's own path comes
// directly before the entries of its contents, and null means that there are none.
QoWord Loaded(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  QoTList* out = nullptr;
  QoErr e = 0;
  auto add = [&](const std::string& text) {
    if (!out) out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    if (out) QoUtListAddEntry(QoUtFileNewText(text.c_str()), out, e);
  };
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const QoTChMember* m = QoChMemberAt(ch, i);
    const std::string rel = QoChMemberRelPath(m);
    if (rel.empty()) continue;
    add(rel);
    const std::string p = QoChMemberPath(m);
    if (!QoChIsMultiObj(p)) continue;
    auto* sub = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_LOCAL, "Loaded", 0, e));
    for (int32_t k = 1; sub && k <= sub->count; ++k)
      add(static_cast<const char*>(sub->entries[k - 1]));
    if (sub) QoUtListDelete(sub, e);
  }
  return reinterpret_cast<QoWord>(out);
}

// Takes the date unit from the units record passed in, otherwise from the nearest "Units" answer
// along the path, and falls back on QO_DATE_UTCG when neither exists.
int32_t DateUnitOf(const char* path, QoWord arg) {
  const QoTUnitsRec* u = reinterpret_cast<const QoTUnitsRec*>(arg);
  if (!u) {
    QoErr e = 0;
    u = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  }
  return u ? u->dateUnit : QO_DATE_UTCG;
}

QoWord GetIntervals(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  // Results exist only for a chain whose computed flag is set; otherwise the answer is null, and
  // no computation is started from here.
  if (!ch || ch->kind != 0 || !ch->computed || !ch->complete) return 0;
  std::string names;  // any length
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string rel = QoChMemberRelPath(QoChMemberAt(ch, i));
    if (rel.empty()) continue;
    if (!names.empty()) names += " to ";
    names += rel;
  }
  char* iv = QoChIntervalsText(ch->complete, DateUnitOf(path, arg), err);
  if (!iv) return 0;
  // The text consists of the member names joined by " to ", the chain's path and the intervals,
  // parted by double blanks: "Facility/f to Satellite/s  <path>  2 ...". The interval part
  // supplies its own count and line end.
  const std::string text = names + "  " + path + "  " + iv;
  QoErr e = 0;
  QoMMemFree(iv, e);
  return reinterpret_cast<QoWord>(QoUtFileNewText(text.c_str()));
}

// Writes one line per strand with name, path and intervals; the line ends come from
// QoChIntervalsText. If the text of one strand cannot be made, the whole answer is null.
QoWord GetStrands(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || ch->kind != 0 || !ch->strands || ch->strands->count == 0) return 0;
  const int32_t unit = DateUnitOf(path, arg);
  std::string text;
  for (int32_t i = 0; i < ch->strands->count; ++i) {
    auto* s = static_cast<const QoTChStrand*>(ch->strands->entries[i]);
    char* iv = QoChIntervalsText(s->intervals, unit, err);
    if (!iv) return 0;
    text = text + " " + s->name + "  " + path + "  " + iv;
    QoErr e = 0;
    QoMMemFree(iv, e);
  }
  return reinterpret_cast<QoWord>(QoUtFileNewText(text.c_str()));
}

QoWord ObjIntervalConstraint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The answer is returned by address, so callers must not free it and should read it before the
  // next call, which overwrites it.
  static int32_t answer;
  answer = 0;
  QoTChain* ch = QoChRec(data);
  auto* q = reinterpret_cast<const QoTChObjTime*>(arg);
  if (!ch || !q || !q->relPath) return reinterpret_cast<QoWord>(&answer);
  // Computes on demand. The flag is set whatever the computation reports, so a failure is not
  // repeated with each time queried; a later change to the chain clears it again.
  if (!ch->computed) {
    int32_t force = 0;
    QoErr e = 0;
    QoChComputeChain(path, data, reinterpret_cast<QoWord>(&force), e);
    ch->computed = 1;
  }
  for (int32_t i = 0; ch->objectStrands && i < ch->objectStrands->count; ++i) {
    auto* s = static_cast<const QoTChStrand*>(ch->objectStrands->entries[i]);
    // Object strands are found by the object's relative path, and the first match decides. An
    // object without a strand keeps the answer 0.
    if (s->name && std::strcmp(s->name, q->relPath) == 0) {
      QoErr e = 0;
      answer = QoUtIntervalListContains(q->time, s->intervals, e) ? 1 : 0;
      break;
    }
  }
  return reinterpret_cast<QoWord>(&answer);
}

// Opens a batch of updates by parking autoCompute at 2. While it stands there, QoChRecompute
// leaves out its UpdateGfx step. PostUpdate sets it back to 1, so a record with automatic
// computing off passes through both untouched.
QoWord PreUpdate(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTChain* ch = QoChRec(data); ch && ch->autoCompute == 1) ch->autoCompute = 2;
  return 0;
}

QoWord PostUpdate(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (ch && ch->autoCompute == 2) {
    ch->autoCompute = 1;
    // Only a chain left uncomputed during the batch is recomputed. The flag is restored first, so
    // that this run does include UpdateGfx.
    if (!ch->computed) QoChRecompute(path, ch);
  }
  err = 0;
  return 0;
}

QoWord ConstSuffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // The array is static and ends with a null pointer, so it can be returned by address and walked
  // without a count.
  static const char* const kConst[] = {".cn", nullptr};
  return reinterpret_cast<QoWord>(kConst);
}
QoWord ChainSuffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const char* const kChain[] = {".c", nullptr};
  return reinterpret_cast<QoWord>(kChain);
}

// Handlers are reached by these names, partly from this code itself: QoChRecompute relies on
// "ComputeChain" and TimePeriod on "ObjectPaths" and "TimePeriod", so renaming an entry breaks
// such calls without a compile error. The interval and multi-object update names share one pair of
// handlers.
const QoTMethod kChain[] = {
    {"AddRefs", AddRefs, 0},
    {"Compute", QoChComputeChain, 0},
    {"ComputeChain", QoChComputeChain, 0},
    {"PctCmpltComputeChain", QoChPctCmpltComputeChain, 0},
    {"FILELOADSUFFIXES", ChainSuffixes, 1},
    {"FILESAVESUFFIXES", ChainSuffixes, 1},
    {"NEW", NewRec, 0},
    {"LOAD", QoChLoad, 0},
    {"NEWPP", QoChLoadPP, 0},
    {"LOADPP", QoChLoadPP, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"SAVE", QoChSave, 0},
    {"UNLOAD", Unload, 0},
    {"AddInstsToChain", AddInsts, 0},
    {"GetCompleteIntervals", QoChGetCompleteIntervals, 0},
    {"GetGaps", QoChGetGaps, 0},
    {"GetCostCalcIntvls", QoChGetCostCalcIntvls, 0},
    {"SetCostCalcIntvls", QoChSetCostCalcIntvls, 0},
    {"GetIntervals", GetIntervals, 0},
    {"GetStrands", GetStrands, 0},
    {"GetCostStrandIntervals", QoChGetCostStrandIntervals, 0},
    {"ObjIntervalConstraint", ObjIntervalConstraint, 0},
    {"GetInsts", GetInsts, 0},
    {"ObjectPaths", ObjectPaths, 0},
    {"NumberOfObjects", NumberOfObjects, 0},
    {"TimePeriod", TimePeriod, 0},
    {"NotLoaded", NotLoaded, 0},
    {"Loaded", Loaded, 0},
    {"PostIntervalUpdate", PostUpdate, 0},
    {"PreIntervalUpdate", PreUpdate, 0},
    {"PostMultiObjUpdate", PostUpdate, 0},
    {"PreMultiObjUpdate", PreUpdate, 0},
    {"IsMultiObj", QoUtAnswerOne, 0},
    {"RemoteMessage", QoChRemoteMessage, 0},
    {"AddObjectToChainIPC", AddObjectIpc, 0},
    {"RemChainObjectIPC", RemObjectIpc, 0},
};

// Shares the record, load, save and member handlers with the chain table, so a change to one of
// them affects both classes. It has no compute entries; the matrix, removal by list and the set
// operator are found only here.
const QoTMethod kConstellation[] = {
    {"AddRefs", AddRefs, 0},
    {"FILELOADSUFFIXES", ConstSuffixes, 1},
    {"FILESAVESUFFIXES", ConstSuffixes, 1},
    {"NEW", NewRec, 0},
    {"LOAD", QoChLoad, 0},
    {"LOADPP", QoChLoadPP, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"SAVE", QoChSave, 0},
    {"UNLOAD", Unload, 0},
    {"ObjectPaths", ObjectPaths, 0},
    {"GetInsts", GetInsts, 0},
    {"NumberOfObjects", NumberOfObjects, 0},
    {"AddInstsToConst", AddInsts, 0},
    {"AddFacsToConst", AddInsts, 0},
    {"RemInstsFromConst", RemInsts, 0},
    {"NotLoaded", NotLoaded, 0},
    {"Loaded", Loaded, 0},
    {"GetAvailMtx", QoChGetAvailMtx, 0},
    {"SetAvailMtx", QoChSetAvailMtx, 0},
    {"IsMultiObj", QoUtAnswerOne, 0},
    {"RemoteMessage", QoCnRemoteMessage, 0},
    {"AddObjectToChainIPC", AddObjectIpc, 0},
    {"RemChainObjectIPC", RemObjectIpc, 0},
    {"CnSetOpIPC", SetOpIpc, 0},
};

const QoTMethod kConstellationAccess[] = {{"InvalidAccessObject", QoUtAnswerOne, 0}};

}  // namespace

// ---------------------------------------------------------------- records

QoTChain* QoChRec(QoWord data) {
  // The gate through which handlers turn a data word into a record: null or a wrong tag gives
  // null, and the handlers then return without touching the memory any further.
  auto* ch = reinterpret_cast<QoTChain*>(data);
  return ch && ch->tag == QO_CH_TAG ? ch : nullptr;
}

int32_t QoChMemberCount(const QoTChain* ch) { return ch && ch->members ? ch->members->count : 0; }

// Positions run from 1 to QoChMemberCount; anything outside gives null. The entries array behind
// it counts from 0.
QoTChMember* QoChMemberAt(const QoTChain* ch, int32_t i) {
  if (!ch || !ch->members || i < 1 || i > ch->members->count) return nullptr;
  return static_cast<QoTChMember*>(ch->members->entries[i - 1]);
}

// Element callback of the members list. It frees the stored path and the member, but not the
// object behind data, which the member only refers to. An element with a wrong tag is reported and
// left alone.
void QoChMemberFree(void* member, QoErr& err) {
  err = 0;
  auto* m = static_cast<QoTChMember*>(member);
  if (!m) return;
  if (m->tag != QO_CH_MEMBER_TAG) {
    err = QO_CH_ERR_TAG;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  QoErr e = 0;
  if (m->relPath) QoMMemFree(m->relPath, e);
  m->tag = 0;
  QoMMemFree(m, e);
}

int QoChMemberCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTChMember*>(a);
  auto* y = static_cast<const QoTChMember*>(b);
  if (!x || !y || x->tag != QO_CH_MEMBER_TAG || y->tag != QO_CH_MEMBER_TAG) return 1;
  // Two resolved members are compared by object identity alone. If either has no object, the
  // stored relative paths decide, with a missing path counting as empty text.
  if (x->data && y->data) return x->data == y->data ? 0 : (x->data < y->data ? -1 : 1);
  const char* s = x->relPath ? x->relPath : "";
  const char* t = y->relPath ? y->relPath : "";
  const int c = std::strcmp(s, t);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The strand owns its name but only points to the member. If the name cannot be made, the
// half-built strand is freed and null returned with err set.
QoTChStrand* QoChStrandNew(QoTChMember* member, const std::string& name, QoErr& err) {
  auto* s = QoMMemNew<QoTChStrand>(err);
  if (!s) return nullptr;
  s->tag = QO_CH_STRAND_TAG;
  s->member = member;
  s->name = QoDbNewText(name, err);
  if (!s->name) {
    QoErr e;
    QoMMemFree(s, e);
    return nullptr;
  }
  return s;
}

// Frees the name and both interval lists but leaves member alone, as that belongs to the chain's
// members list. An element with a wrong tag is reported and not freed.
void QoChStrandFree(void* strand, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTChStrand*>(strand);
  if (!s) return;
  if (s->tag != QO_CH_STRAND_TAG) {
    err = QO_CH_ERR_TAG;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  DeleteList(s->intervals);
  DeleteList(s->second);
  QoErr e = 0;
  QoMMemFree(s->name, e);
  s->tag = 0;
  QoMMemFree(s, e);
}

int QoChStrandCompareName(const void* a, const void* b) {
  auto* x = static_cast<const QoTChStrand*>(a);
  auto* y = static_cast<const QoTChStrand*>(b);
  if (!x || !y || !x->name || !y->name) return 1;
  const int c = std::strcmp(x->name, y->name);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int QoChStrandCompareMember(const void* a, const void* b) {
  auto* x = static_cast<const QoTChStrand*>(a);
  auto* y = static_cast<const QoTChStrand*>(b);
  if (!x || !y || x->tag != QO_CH_STRAND_TAG || y->tag != QO_CH_STRAND_TAG) return 1;
  // Says only equal or different and gives no order, which suits an append list but not a sorted
  // one.
  return x->member == y->member ? 0 : 1;
}

// ---------------------------------------------------------------- paths

std::string QoChMemberPath(const QoTChMember* m) {
  // An empty string stands for "no path", both for an unresolved member and for a failed lookup;
  // callers test for it and skip the member.
  if (!m || !m->data) return {};
  QoErr e = 0;
  char* p = QoUtGetInstPath(m->data, e);
  std::string s = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

std::string QoChRootPath(const char* path) {
  if (!path) return {};
  QoErr e = 0;
  char* r = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  if (!r) return {};
  // The text is allocated for the caller, so it is freed even when an error makes the result
  // empty.
  std::string s = e ? "" : r;
  QoMMemFree(r, e);
  return s;
}

std::string QoChMemberRelPath(const QoTChMember* m) {
  const std::string p = QoChMemberPath(m);
  if (p.empty()) return {};
  const std::string root = QoChRootPath(p.c_str());
  // Asks for the root followed by a slash, so with root "/R" the path "/R/Satellite/a" gives
  // "Satellite/a", and a path outside the root gives an empty string.
  if (root.empty() || p.compare(0, root.size() + 1, root + "/") != 0) return {};
  return p.substr(root.size() + 1);
}

char* QoChMemberRelPathText(const QoTChMember* m, QoErr& err) {
  err = 0;
  const std::string r = QoChMemberRelPath(m);
  return r.empty() ? nullptr : QoDbNewText(r, err);
}

// Tells whether two objects sit on the same parent object: the paths are equal, one contains the
// other, or both are parts of one object. It expects paths relative to the root, because the last
// test counts slashes from the class name.
bool QoChSamePlatform(const char* a, const char* b) {
  if (!a || !b) return false;
  const std::string x = a, y = b;
  if (x == y) return true;
  // an ancestor by whole components: Satellite/sat1 is no ancestor of Satellite/sat10
  auto ancestor = [](const std::string& p, const std::string& q) {
    return q.size() > p.size() && q.compare(0, p.size(), p) == 0 && q[p.size()] == '/';
  };
  if (ancestor(x, y) || ancestor(y, x)) return true;
  // two sub-objects of one object agree up to and including their second slash
  const size_t s1 = x.find('/'), t1 = y.find('/');
  if (s1 == std::string::npos || t1 == std::string::npos) return false;
  const size_t s2 = x.find('/', s1 + 1), t2 = y.find('/', t1 + 1);
  // Prefixes of different length cannot agree, so unequal slash positions settle the matter.
  // "Satellite/s1/Sensor/a" and "Satellite/s1/Transmitter/b" both have the second slash at index
  // 12 and share the first 13 characters, so they match.
  if (s2 == std::string::npos || t2 == std::string::npos || s2 != t2) return false;
  return x.compare(0, s2 + 1, y, 0, t2 + 1) == 0;
}

bool QoChIsMultiObj(const std::string& path) {
  if (path.empty()) return false;
  QoErr e = 0;
  return QoUtHasHandler(path.c_str(), QO_LOCAL, "IsMultiObj", e) == 1;
}

// Takes a strand name apart and appends the full paths of its objects to out. The names in it are
// relative to the chain's parent, whose path is put in front.
void QoChStrandObjectPaths(const char* chainPath, const char* name, QoTList* out, QoErr& err) {
  err = 0;
  if (!chainPath || !name || !out) return;
  std::string parent = chainPath;
  QoErr e = 0;
  char* pp = QoUtGetParentPath(parent.data(), e);
  const std::string base = pp ? pp : "";
  if (pp) QoMMemFree(pp, e);
  size_t i = 0, k = 0;
  const std::string s = name;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) {
      // Objects and joining words alternate, so only words 0, 2, 4 and so on are objects:
      // "Facility/f to Satellite/s" gives two paths and drops "to". Runs of blanks do not advance
      // k, which keeps the alternation intact.
      if (k % 2 == 0)
        QoUtListAddEntry(QoUtFileNewText((base + "/" + s.substr(i, j - i)).c_str()), out, err);
      ++k;
    }
    i = j;
  }
}

// Lists the members with nested groups replaced by their contents. The entries are borrowed member
// records, some of them owned by the nested groups, so the list must not outlive a change to those
// members.
QoTList* QoChFlattenMembers(const QoTChain* ch, QoErr& err) {
  err = 0;
  QoTList* out = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (!out || !ch) return out;
  std::vector<const QoTChain*> stack{ch};
  std::function<void(const QoTChain*, int)> walk = [&](const QoTChain* c, int depth) {
    for (int32_t i = 1; i <= QoChMemberCount(c); ++i) {
      QoTChMember* m = QoChMemberAt(c, i);
      const std::string p = QoChMemberPath(m);
      if (p.empty()) continue;
      QoErr e = 0;
      // A group without a valid record adds nothing. Beyond 16 levels a group is listed as a
      // member itself, which ends the walk when groups contain one another.
      if (QoChIsMultiObj(p) && depth < 16) {
        if (const QoTChain* sub = QoChRec(QoUtGetInstData(p.c_str(), e))) walk(sub, depth + 1);
        continue;
      }
      QoUtListAddEntry(m, out, err);
    }
  };
  walk(ch, 0);
  return out;
}

QoTList* QoChPathsOfData(const QoTList* data, QoErr& err) {
  err = 0;
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; out && data && i < data->count; ++i) {
    QoErr e = 0;
    // The allocated path text goes straight into the list. Objects without a path are skipped, so
    // positions in the result need not match those in data.
    if (char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(data->entries[i]), e))
      QoUtListAddEntry(p, out, err);
  }
  return out;
}

// ---------------------------------------------------------------- shared steps

void QoChRecompute(const char* path, QoTChain* ch) {
  // Only a chain can be recomputed; for a constellation or a null argument the call does nothing.
  if (!ch || ch->kind != 0 || !path) return;
  ch->computed = 0;
  QoErr e = 0;
  int32_t force = 0;
  // Dispatched by name along the path instead of called directly. The handler sets computed on the
  // record, which is how success is recognised below. The error is reset before each step, so a
  // failure in one is not carried into the next.
  ExecFirst(path, QO_UPLOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force), e);
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  // The old graphics are already cleared at this point, so a failed computation leaves nothing
  // drawn rather than outdated lines. Objects below the chain are told to draw before the chain
  // itself.
  if (ch->computed) {
    e = 0;
    Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
    e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  }
  if (ch->autoCompute == 1) {
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

// Call it after the new members are in the list: the last added positions are taken as the new
// ones. With 3 members and 2 added, n is 5 and positions 3 and 4 are grown. Without a matrix there
// is nothing to do.
void QoChMembersAppended(QoTChain* ch, int32_t added) {
  if (!ch || added < 1 || ch->kind != 1 || !ch->matrix) return;
  std::vector<int32_t> at;
  const int32_t n = QoChMemberCount(ch);
  for (int32_t k = n - added; k < n; ++k) at.push_back(k);
  QoErr e = 0;
  QoTChAvailCell** grown = QoChAvailMatrixGrow(ch->matrix, ch->matrixSize, nullptr, at, e);
  // Freed only after growing, which reads the old cells, and also when growing failed: having no
  // matrix is better than one whose size no longer fits the members.
  QoChFreeMatrix(ch);
  if (grown) {
    ch->matrix = grown;
    ch->matrixSize = n;
  }
}

// Removes members by 0-based position and shrinks the matrix to match. Clearing computed and
// notifying referrers are left to the caller.
void QoChMembersRemove(QoTChain* ch, std::vector<int32_t> positions) {
  if (!ch || positions.empty()) return;
  std::sort(positions.begin(), positions.end());
  // A repeated position would make the new matrix size too small and delete a neighbour from the
  // list. From 2, 0, 2 remain 0 and 2, so a matrix of 5 becomes one of 3.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (ch->matrix) {
    QoErr e = 0;
    QoTChAvailCell** less = QoChAvailMatrixRemove(ch->matrix, ch->matrixSize, positions, e);
    const int32_t size = ch->matrixSize - static_cast<int32_t>(positions.size());
    QoChFreeMatrix(ch);
    if (less) {
      ch->matrix = less;
      ch->matrixSize = size;
    }
  }
  // from the back, so that the positions taken first stay right
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    // The list counts from 1, hence the offset: for positions 0 and 2, entry 3 goes first and then
    // entry 1.
    QoErr e = 0;
    QoUtListDeleteNthEntry(*it + 1, ch->members, e);
  }
}

// Writes the number of intervals and then each start and stop, ending with a line break. A null
// list counts as empty and gives "0 ". The caller frees the text.
char* QoChIntervalsText(const QoTList* list, int32_t dateUnit, QoErr& err) {
  err = 0;
  std::string out = std::to_string(list ? list->count : 0) + " ";
  const bool gregorian = dateUnit == QO_DATE_UTCG || dateUnit == QO_DATE_LCLG;
  auto date = [&](double t) {
    char in[64], buf[QO_UT_TEXT_SIZE];
    std::snprintf(in, sizeof in, "%.12f", t);
    QoErr e = 0;
    QoUtDateConvert(in, QO_DATE_EPSEC, buf, dateUnit, e);
    std::string s = buf;
    if (gregorian) {
      const size_t sp = s.find(' ');
      const std::string day = s.substr(0, sp);
      // A one-digit day in a Gregorian date is padded to two digits with a blank in front: "1 Jun"
      // becomes " 01 Jun". Dates with a two-digit day are left unchanged and get no extra blank.
      if (sp != std::string::npos && !day.empty() && day.size() == 1) s = " 0" + s;
    }
    return s;
  };
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    if (i > 0) out += " ";
    out += date(iv->start) + " " + date(iv->stop);
  }
  out += "\n";
  return QoDbNewText(out, err);
}

// Empties the result lists but keeps them for the next computation. timeOrdered is cleared before
// strands, whose elements it borrows. The complete intervals and the computed flag are not touched
// here.
void QoChEmptyResults(QoTChain* ch) {
  QoErr e = 0;
  if (ch->stepLists) QoUtListClear(ch->stepLists, e);
  if (ch->objectStrands) QoUtListClear(ch->objectStrands, e);
  if (ch->timeOrdered) QoUtListClear(ch->timeOrdered, e);
  if (ch->strands) QoUtListClear(ch->strands, e);
}

bool QoChChains30() {
  const char* v = GetEnvFn() ? GetEnvFn()("CHAINS30") : std::getenv("CHAINS30");
  // Only the presence of the variable counts, not its value, so CHAINS30=0 switches this on as
  // well.
  return v != nullptr;
}

// Passing null puts std::getenv back in charge. The function stays in force for the whole process
// until it is set again.
void QoChSetGetEnvForTest(QoTChGetEnvFn fn) { GetEnvFn() = fn; }

// The table is static and not to be freed. It has no end marker, so a caller who walks it needs
// the count; the two functions below work the same way.
const QoTMethod* QoChChainMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kChain));
  return kChain;
}

const QoTMethod* QoChConstellationMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kConstellation));
  return kConstellation;
}

const QoTMethod* QoChConstellationAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kConstellationAccess));
  return kConstellationAccess;
}
