/*
 * Keeps the registrations that connections make with ASYNCCONTROL and turns the creation,
 * unloading and renaming of objects into messages for those connections. An object holds one
 * notice as its data and passes it up with ProcessAsync; the Application's method of that name
 * matches it against the registrations and hands the text to IPCAsyncWrite. The Application's data
 * is a list of entries keyed by connection number, added to on a connection's first ASYNCCONTROL
 * and cut by ConnectionLost. Pick requests live apart from it in a file-wide stack, which
 * ConnectionLost also rids of the lost connection's requests.
 */
#include "remote/QoRmtAsync.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoApRmtMsgCmds.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// The entry owns `regs` but only borrows `conn`, whose slot may come to serve another peer, so
// ProcessAsync checks it before writing.
struct Entry {
  QoTRmtConnection* conn;
  int32_t number;
  QoTList* regs;
};

// Nonzero once the INIT text was dealt with for the PROVIDE being handled. Provide sets it back to
// 0 at its end, so PROVIDE PRESENCE STATE sends that text at most once and a later PROVIDE can
// send it again.
int32_t g_dumped = 0;
// Newest request first. The nodes come from new and own their name and identifier; `conn` is
// borrowed.
QoTRmtAsyncPick* g_picks = nullptr;

QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }
char* Copy(const char* t) { return QoUtFileNewText(t ? t : ""); }
void FreeText(char*& t) {
  QoErr e;
  if (t) QoMMemFree(t, e);
  t = nullptr;
}

// Registrations come from QoMMemNew and must go back through QoMMemFree, unlike the entries, which
// use new and delete.
void FreeReg(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRmtAsyncReg*>(p);
  if (!r) return;
  FreeText(r->name);
  FreeText(r->identifier);
  QoMMemFree(r, err);
}
// Only the kind counts as identity, which lets QoRmtAsyncRegister search with a key that has no
// strings.
int CmpReg(const void* a, const void* b) {
  return static_cast<const QoTRmtAsyncReg*>(a)->kind - static_cast<const QoTRmtAsyncReg*>(b)->kind;
}
void FreeEntry(void* p, QoErr& err) {
  err = 0;
  auto* en = static_cast<Entry*>(p);
  if (!en) return;
  if (en->regs) QoUtListDelete(en->regs, err);
  delete en;
}
int CmpEntry(const void* a, const void* b) {
  return static_cast<const Entry*>(a)->number - static_cast<const Entry*>(b)->number;
}

void Front(void* entry, QoTList* list) {
  QoErr e = 0;
  QoUtListInsertEntry(entry, 1, list, e);
}

// ---- the Application's table
QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return W(QoUtListCreate(FreeEntry, CmpEntry, 0, err));
}
QoWord AppUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (data) QoUtListDelete(reinterpret_cast<QoTList*>(data), err);
  return 0;
}

// `pos` gets the place counted from 1, as QoUtListRemoveNthEntry takes it, and is left untouched
// when nothing is found.
Entry* FindEntry(QoTList* list, int32_t number, int32_t* pos) {
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* en = static_cast<Entry*>(QoUtListGetNthEntry(i, list, e));
    if (en && en->number == number) {
      if (pos) *pos = i;
      return en;
    }
  }
  return nullptr;
}

// Runs of blanks, tabs and line ends count as one separator, and reading stops after `max` words:
// with 1, "once now" gives only "once". Null text gives no words.
std::vector<std::string> Words(char* text, size_t max) {
  std::vector<std::string> w;
  std::string cur;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
      if (w.size() >= max) break;
    } else {
      cur += *p;
    }
  }
  if (!cur.empty() && w.size() < max) w.push_back(cur);
  return w;
}

// The words of ASYNCCONTROL; `w` holds the command's words, the control word first.
using AsyncControlFn = void (*)(const char* path, Entry* en, QoTRmtMsg* m,
                                const std::vector<std::string>& w);

// Takes up to four kinds after the control word. A wrong one fails the command without ending the
// loop: PROVIDE FOO STATE has a failure status and still registers STATE.
void Provide(const char* path, Entry* en, QoTRmtMsg* m, const std::vector<std::string>& w) {
  for (size_t i = 1; i < w.size() && i <= 4; ++i) {
    int32_t kind = w[i] == "ALL" ? 0 : w[i] == "PRESENCE" ? 1 : w[i] == "STATE" ? 2 : -1;
    if (kind < 0) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "ASYNCCONTROL PROVIDE: %s is no kind (ALL, PRESENCE or STATE)", w[i].c_str());
      m->status = QO_RMT_FAIL;
    } else {
      QoRmtAsyncRegister(kind, en->regs, path, m);
    }
  }
  g_dumped = 0;
}

void ClearRegistrations(const char*, Entry* en, QoTRmtMsg*, const std::vector<std::string>&) {
  QoErr e = 0;
  QoUtListClear(en->regs, e);
}

void Cancel(const char*, Entry* en, QoTRmtMsg* m, const std::vector<std::string>& w) {
  QoErr e = 0;
  if (w.size() < 2) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "ASYNCCONTROL CANCEL needs the identifier of the request to cancel");
    m->status = QO_RMT_FAIL;
  } else {
    const int32_t n = QoUtListNumEntries(en->regs, e);
    for (int32_t i = 1; i <= n; ++i) {
      auto* r = static_cast<QoTRmtAsyncReg*>(QoUtListGetNthEntry(i, en->regs, e));
      if (r && r->identifier && w[1] == r->identifier) {
        // The removed registration is freed here, and the loop must end because `n` and the later
        // positions no longer hold.
        FreeReg(QoUtListRemoveNthEntry(i, en->regs, e), e);
        break;
      }
    }
  }
}

const QoTRmtCmdRow<AsyncControlFn> kAsyncControlSubWords[] = {
    {"PROVIDE", Provide},
    {"CLEAR", ClearRegistrations},
    {"CANCEL", Cancel},
};

// Failures are told through the message's status; `err` stays 0. The command word is made upper
// case in the message itself, even when it turns out not to be ASYNCCONTROL.
QoWord AppRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  auto* list = reinterpret_cast<QoTList*>(data);
  if (!m || !m->command || !list) return data;
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (std::strcmp(m->command, "ASYNCCONTROL") != 0) return data;
  QoTRmtConnection* c = m->connection;
  if (!c || !c->async) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "ASYNCCONTROL needs an asynchronous connection: send ZEPCONTROL / "
                   "ASYNCON first");
    m->status = QO_RMT_FAIL;
    return data;
  }
  QoErr e = 0;
  Entry* en = FindEntry(list, c->number, nullptr);
  if (!en) {
    en = new Entry{c, c->number, QoUtListCreate(FreeReg, CmpReg, 0, e)};
    Front(en, list);
  }
  // Success is set before the dispatch, so the handlers only have to record a failure.
  m->status = QO_RMT_OK;
  if (m->args)
    for (char* p = m->args; *p; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  std::vector<std::string> w = Words(m->args, 6);
  const std::string first = w.empty() ? "" : w[0];
  if (const auto* row = QoRmtFindCmd(kAsyncControlSubWords, first.c_str())) {
    row->fn(path, en, m, w);
  } else {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "ASYNCCONTROL: '%s' is no asynchronous-control word (PROVIDE, CLEAR "
                   "or CANCEL)",
                   first.c_str());
    m->status = QO_RMT_FAIL;
  }
  return data;
}

// Builds the text once and sends it for each matching registration, under that registration's own
// name and identifier. A connection registered for both ALL and PRESENCE gets a presence notice
// twice.
QoWord ProcessAsync(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* list = reinterpret_cast<QoTList*>(data);
  auto* n = reinterpret_cast<const QoTRmtAsyncNotice*>(arg);
  if (!list || !n || !n->path) return data;
  std::string text =
      n->event == 0   ? std::string("NEW ") + n->path
      : n->event == 1 ? std::string("UNLOAD ") + n->path
                      : std::string("RENAME ") + (n->previous ? n->previous : "") + " " + n->path;
  QoErr e = 0;
  const int32_t ne = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= ne; ++i) {
    auto* en = static_cast<Entry*>(QoUtListGetNthEntry(i, list, e));
    // only a connection still in its table entry is written to
    int32_t tn = 0;
    QoTRmtConnection* t = QoApRmtMsgTable(&tn);
    // The order of the tests matters: the number must lie within the table and its slot must be
    // the address kept in the entry before `conn` is read for `active`.
    if (!en || en->number < 0 || en->number >= tn || &t[en->number] != en->conn ||
        !en->conn->active)
      continue;
    const int32_t nr = QoUtListNumEntries(en->regs, e);
    for (int32_t k = 1; k <= nr; ++k) {
      auto* r = static_cast<QoTRmtAsyncReg*>(QoUtListGetNthEntry(k, en->regs, e));
      // Kind 0 takes any notice, otherwise the kinds must be equal: a notice of kind 1 passes
      // registrations of kind 0 and 1 but not 2.
      if (!r || (r->kind != 0 && r->kind != n->kind)) continue;
      QoTRmtAsyncMsg a{static_cast<int32_t>(std::strlen(r->name)), r->name,      r->identifier,
                       static_cast<int32_t>(text.size()),          text.c_str(), en->conn};
      QoErr we = 0;
      ExecFirst(path, QO_UPLOCAL, "IPCAsyncWrite", W(&a), we);
    }
  }
  return data;
}

// `arg` is the connection's number itself, not a pointer. The picks are searched even when the
// connection has no entry, since a pick request does not create one.
QoWord ConnectionLost(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const auto number = static_cast<int32_t>(arg);
  if (auto* list = reinterpret_cast<QoTList*>(data)) {
    int32_t pos = 0;
    if (FindEntry(list, number, &pos)) {
      QoErr e = 0;
      FreeEntry(QoUtListRemoveNthEntry(pos, list, e), e);
    }
  }
  // a pick asked for on this connection must not be answered to the next peer in its slot
  for (QoTRmtAsyncPick** p = &g_picks; *p;) {
    // `p` is the address of the link, not of the node, so unlinking the first request updates
    // g_picks without a special case. After a removal `p` stays where it is and the successor is
    // tested next.
    if ((*p)->conn && (*p)->conn->number == number) {
      QoTRmtAsyncPick* gone = *p;
      *p = gone->next;
      FreeText(gone->name);
      FreeText(gone->identifier);
      delete gone;
    } else {
      p = &(*p)->next;
    }
  }
  return data;
}

const QoTMethod kAppMethods[] = {
    {"NEW", AppNew, 0},
    {"UNLOAD", AppUnload, 0},
    {"RemoteMessage", AppRemoteMessage, 0},
    {"ProcessAsync", ProcessAsync, 0},
    {"ConnectionLost", ConnectionLost, 0},
};

// ---- the objects' table
void Notify(const char* from, QoTRmtAsyncNotice* n) {
  QoErr e = 0;
  ExecFirst(from, QO_UPLOCAL, "ProcessAsync", W(n), e);
}
// The notice made here becomes the object's data and is used again for its unload and renames. It
// owns both of its strings.
QoWord ObjNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* n = new QoTRmtAsyncNotice{Copy(path), nullptr, 1, 0};
  Notify(path, n);
  return W(n);
}
QoWord ObjUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<QoTRmtAsyncNotice*>(data);
  // an object unloaded while a connection batches its graphics leaves its pending list
  QoErr e = 0;
  // Done before the null test below, so that an object without a notice leaves the pending list
  // too.
  if (QoWord d = QoUtGetInstData(path, e)) QoApRmtMsgForgetPending(d);
  if (!n) return 0;
  n->kind = 1;
  n->event = 1;
  FreeText(n->previous);
  // ProcessAsync reads the path from the notice, so the path may be freed only after this.
  Notify(path, n);
  FreeText(n->path);
  delete n;
  return 0;
}
// A path equal to the one held is no rename and sends nothing. Going from /A to /B sends "RENAME
// /A /B".
QoWord ObjRename(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<QoTRmtAsyncNotice*>(data);
  if (!n || !path || (n->path && std::strcmp(n->path, path) == 0)) return data;
  n->kind = 1;
  n->event = 2;
  FreeText(n->previous);
  // The old path changes owner instead of being copied; the older `previous` had to be freed first
  // or it would leak.
  n->previous = n->path;
  n->path = Copy(path);
  Notify(path, n);
  return data;
}

const QoTMethod kObjMethods[] = {
    {"NEW", ObjNew, 0},
    {"UNLOAD", ObjUnload, 0},
    {"RENAME", ObjRename, 0},
};

}  // namespace

const QoTMethod* QoRmtAsyncAppMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAppMethods));
  return kAppMethods;
}
const QoTMethod* QoRmtAsyncObjMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kObjMethods));
  return kObjMethods;
}

// Answers the registration for `kind`, made if there is none yet, or null when its memory cannot
// be had. An existing one keeps its first name and identifier, and no INIT text is sent for it.
QoTRmtAsyncReg* QoRmtAsyncRegister(int32_t kind, QoTList* regs, const char* appPath, QoTRmtMsg* m) {
  QoErr e = 0;
  QoTRmtAsyncReg key{nullptr, nullptr, kind};
  if (auto* have = static_cast<QoTRmtAsyncReg*>(QoUtListGetEntry(&key, regs, e))) return have;
  auto* r = QoMMemNew<QoTRmtAsyncReg>(e);
  if (!r) return nullptr;
  r->name = Copy(m->command);
  r->identifier = Copy(m->identifier);
  r->kind = kind;
  Front(r, regs);
  if (!g_dumped) {
    // The address of `text` is passed on, so the block may be replaced by a longer one; from then
    // on it must be reached through `text`.
    char* text = Copy("INIT");
    ExecFirst(appPath, QO_UPLOCAL, "AddBranchToString", W(&text), e);
    // INIT alone is 4 characters, so a longer text means that something was added; otherwise
    // nothing is sent.
    if (text && std::strlen(text) > 4) {
      QoTRmtAsyncMsg a{static_cast<int32_t>(std::strlen(r->name)), r->name, r->identifier,
                       static_cast<int32_t>(std::strlen(text)),    text,    m->connection};
      QoErr we = 0;
      ExecFirst(appPath, QO_UPLOCAL, "IPCAsyncWrite", W(&a), we);
    }
    FreeText(text);
    g_dumped = 1;
  }
  return r;
}

int32_t QoRmtAsyncPickRequest(QoWord requester, QoTRmtMsg* m, QoTRmtAsyncPick** head) {
  QoTRmtConnection* c = m->connection;
  if (!c || !c->async) {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: Async mode is not enabled for this connection",
                   c ? c->number : -1);
    return 0;
  }
  m->status = QO_RMT_OK;
  std::vector<std::string> w = Words(m->args, 1);
  if (w.empty()) {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for ASYNCLATLONPICK",
                   m->args ? m->args : "");
    return 0;
  }
  std::string word = w[0];
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (word == "ONCE" || word == "ON") {
    // An identifier may occur once in the whole list, whichever connection asked. A request with a
    // null identifier skips this test and is stored with an empty one.
    for (QoTRmtAsyncPick* p = *head; p; p = p->next)
      if (p->identifier && m->identifier && std::strcmp(p->identifier, m->identifier) == 0) {
        m->status = QO_RMT_FAIL;
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Duplicate Sequence ID %s for Async Pick",
                       m->identifier);
        return 0;
      }
    *head = new QoTRmtAsyncPick{*head,     word == "ON" ? 1 : 0, Copy(m->command),
                                requester, Copy(m->identifier),  c};
    return 1;
  }
  if (word == "OFF") {
    if (!*head) {
      m->status = QO_RMT_FAIL;
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "No Async Pick in effect");
      return 0;
    }
    // OFF goes by age alone: after ONCE with identifier 1 and ON with identifier 2, it removes 2.
    QoTRmtAsyncPick* gone = *head;
    *head = gone->next;
    FreeText(gone->name);
    FreeText(gone->identifier);
    delete gone;
    return 2;
  }
  m->status = QO_RMT_FAIL;
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for ASYNCLATLONPICK",
                 word.c_str());
  return 0;
}

QoTRmtAsyncPick** QoRmtAsyncPickStack() { return &g_picks; }

// Clears only the file-wide state; the registrations in the Application's list stay.
void QoRmtAsyncResetForTest() {
  g_dumped = 0;
  while (g_picks) {
    QoTRmtAsyncPick* p = g_picks;
    g_picks = p->next;
    FreeText(p->name);
    FreeText(p->identifier);
    delete p;
  }
}
