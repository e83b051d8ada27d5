#include "addons/chains/QoChain.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"

namespace {

QoTChain* Rec(QoWord data) {
  auto* ch = reinterpret_cast<QoTChain*>(data);
  return ch && ch->tag == QO_CH_TAG ? ch : nullptr;
}

QoTChMember* MemberAt(QoTChain* ch, int32_t i) {
  QoErr e = 0;
  return static_cast<QoTChMember*>(QoUtListGetNthEntry(i, ch->members, e));
}

int32_t Count(QoTChain* ch) {
  QoErr e = 0;
  return ch && ch->members ? QoUtListNumEntries(ch->members, e) : 0;
}

// The member's object path, or empty when the object is not loaded.
std::string PathOf(const QoTChMember* m) {
  if (!m || !m->data) return {};
  QoErr e = 0;
  char* p = QoUtGetInstPath(m->data, e);
  std::string s = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

bool IsConstellation(const std::string& path) { return path.find("/Constellation/") != std::string::npos; }

QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* ch = QoMMemNew<QoTChain>(err);
  if (!ch) return 0;
  ch->tag = QO_CH_TAG;
  ch->kind = path && std::strstr(path, "/Constellation/") ? 1 : 0;
  ch->order = 1;
  ch->members = QoUtListCreate(QoChMemberFree, QoChMemberCompare, QO_LIST_APPEND, err);
  if (!ch->members) {
    QoErr e = 0;
    QoMMemFree(ch, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(ch);
}

QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  if (!ch) {
    if (data) err = QO_CH_ERR_TAG;
    return 0;
  }
  if (ch->members) QoUtListDelete(ch->members, err);
  ch->tag = 0;
  QoErr e = 0;
  QoMMemFree(ch, e);
  return 0;
}

QoWord AddRefs(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  if (!ch) return 0;
  QoErr e = 0;
  std::string parent = path;
  QoUtStripObjectName(parent.data());
  parent.resize(std::strlen(parent.c_str()));
  const size_t cut = parent.rfind('/');
  if (cut != std::string::npos && cut > 0) QoUtAddReferrer(path, parent.substr(0, cut).c_str(), 0, e);
  for (int32_t i = 1; i <= Count(ch); ++i) {
    const std::string p = PathOf(MemberAt(ch, i));
    if (p.empty()) continue;
    e = 0;
    QoUtAddReferrer(path, p.c_str(), 0, e);
    e = 0;
    if (QoUtHasHandler(p.c_str(), QO_LOCAL, "IsMultiObj", e) == 1) ExecFirst(p.c_str(), QO_LOCAL, "AddRefs", 0, e);
  }
  return 0;
}

QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!ch || !n) return 0;
  QoErr e = 0;
  if (n->event == 32) {
    ch->computed = 0;
    QoUtRefNotify(path, 32, e);
    return 0;
  }
  if (n->event != 8 && n->event != 2 && n->event != 16) return 0;
  std::vector<int32_t> hits;
  for (int32_t i = 1; i <= Count(ch); ++i)
    if (const QoTChMember* m = MemberAt(ch, i); m && m->data && m->data == n->objData) hits.push_back(i);
  if (hits.empty()) return 0;
  int32_t event = n->event;
  if (event == 8) {
    // from the back, so that the positions taken first stay right
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) QoUtListDeleteNthEntry(*it, ch->members, e);
    event = 2;
  }
  ch->computed = 0;
  QoUtRefNotify(path, event, e);
  return 0;
}

QoWord AddInsts(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!ch || !list) return 0;
  QoErr e = 0;
  int32_t added = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i) {
    const QoWord obj = reinterpret_cast<QoWord>(QoUtListGetNthEntry(i, list, e));
    QoErr pe = 0;
    char* p = obj ? QoUtGetInstPath(obj, pe) : nullptr;
    if (!p) continue;
    QoMMemFree(p, pe);
    auto* m = QoMMemNew<QoTChMember>(err);
    if (!m) return 0;
    m->tag = QO_CH_MEMBER_TAG;
    m->data = obj;
    QoUtListAddEntry(m, ch->members, err);
    if (err) {
      QoErr fe = 0;
      QoMMemFree(m, fe);
      return 0;
    }
    ++added;
  }
  if (added > 0) {
    AddRefs(path, data, 0, e);
    QoUtRefNotify(path, 2, e);
  }
  return 0;
}

// The members' paths; constellation members replaced by theirs when expanding.
void Paths(QoTChain* ch, bool expand, std::vector<std::string>& out, int depth) {
  for (int32_t i = 1; i <= Count(ch); ++i) {
    const std::string p = PathOf(MemberAt(ch, i));
    if (p.empty()) continue;
    if (expand && IsConstellation(p) && depth < 16) {
      QoErr e = 0;
      if (QoTChain* sub = Rec(QoUtGetInstData(p.c_str(), e))) Paths(sub, true, out, depth + 1);
      continue;
    }
    out.push_back(p);
  }
}

bool Expand(QoWord arg) { return !arg || *reinterpret_cast<const int32_t*>(arg) != 0; }

QoWord ObjectPaths(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  if (!ch) return 0;
  std::vector<std::string> paths;
  Paths(ch, Expand(arg), paths, 0);
  QoTList* list = QoUtListCreate(QoMMemFree, nullptr, QO_LIST_APPEND, err);
  for (const std::string& p : paths)
    if (list) QoUtListAddEntry(QoUtFileNewText(p.c_str()), list, err);
  return reinterpret_cast<QoWord>(list);
}

int CmpAddress(const void* a, const void* b) { return a < b ? -1 : (a > b ? 1 : 0); }

QoWord GetInsts(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  if (!ch) return 0;
  std::vector<std::string> paths;
  Paths(ch, Expand(arg), paths, 0);
  QoTList* list = QoUtListCreate(nullptr, CmpAddress, QO_LIST_APPEND, err);
  for (const std::string& p : paths) {
    QoErr e = 0;
    if (QoWord d = QoUtGetInstData(p.c_str(), e); list && d) QoUtListAddEntry(reinterpret_cast<void*>(d), list, err);
  }
  return reinterpret_cast<QoWord>(list);
}

int32_t NumberOf(QoTChain* ch, bool plain, int depth) {
  if (plain) return Count(ch);
  int32_t n = 1;
  for (int32_t i = 1; i <= Count(ch); ++i) {
    const std::string p = PathOf(MemberAt(ch, i));
    if (p.empty()) continue;
    QoErr e = 0;
    QoTChain* sub = IsConstellation(p) && depth < 16 ? Rec(QoUtGetInstData(p.c_str(), e)) : nullptr;
    n += sub ? NumberOf(sub, false, depth + 1) : 1;
  }
  return n;
}

QoWord NumberOfObjects(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = Rec(data);
  if (!ch) return 0;
  const bool plain = arg && *reinterpret_cast<const int32_t*>(arg) == 0;
  return static_cast<QoWord>(NumberOf(ch, plain, 0));
}

const QoTMethod kConstellation[] = {
    {"AddRefs", AddRefs, 0},
    {"NEW", New, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"UNLOAD", Unload, 0},
    {"ObjectPaths", ObjectPaths, 0},
    {"GetInsts", GetInsts, 0},
    {"NumberOfObjects", NumberOfObjects, 0},
    {"AddInstsToConst", AddInsts, 0},
    {"AddFacsToConst", AddInsts, 0},
    {"IsMultiObj", QoUtAnswerOne, 0},
};

}  // namespace

void QoChMemberFree(void* member, QoErr& err) {
  err = 0;
  auto* m = static_cast<QoTChMember*>(member);
  if (!m) return;
  if (m->tag != QO_CH_MEMBER_TAG) {
    err = QO_CH_ERR_TAG;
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
  if (x->data && y->data) return x->data == y->data ? 0 : (x->data < y->data ? -1 : 1);
  const char* s = x->relPath ? x->relPath : "";
  const char* t = y->relPath ? y->relPath : "";
  const int c = std::strcmp(s, t);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const QoTMethod* QoChConstellationMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kConstellation / sizeof kConstellation[0]);
  return kConstellation;
}
