// The provider registry on the Application's Registry extension, and the per-object Group
// extension.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "reports/QoRpData.h"
#include "reports/QoRptErrors.h"

namespace {

QoTList* Reg(QoWord data) { return reinterpret_cast<QoTList*>(data); }

QoWord RegNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(
      QoUtListCreate(QoRpDataClassFree, QoRpDataClassCompare, QO_LIST_SORTED, err));
}

// The list handed out by AppDataRegistry must not be used after this.
QoWord RegUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoUtListDelete(Reg(data), err);
  return 0;
}

QoWord AppDataRegistry(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

// Looks up with a temporary key that borrows the name; only the name is filled in, so the list's
// comparison has nothing else to go on.
QoTRpDataClass* FindClass(QoTList* reg, const char* name, QoErr& err) {
  if (!reg || !name) return nullptr;
  QoTRpDataClass key{const_cast<char*>(name), nullptr};
  return static_cast<QoTRpDataClass*>(QoUtListGetEntry(&key, reg, err));
}

// Answers the registry's own provider list, not a copy, so callers must not free it; 0 means no
// registry, a null name or a class without a registration.
QoWord ClassDataRegistry(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRpDataClass* c = FindClass(Reg(data), reinterpret_cast<const char*>(arg), err);
  return c ? reinterpret_cast<QoWord>(c->providers) : 0;
}

constexpr QoTMethod kRegistryMethods[] = {
    {"NEW", RegNew, 0},
    {"UNLOAD", RegUnload, 0},
    {"AppDataRegistry", AppDataRegistry, 0},
    {"ClassDataRegistry", ClassDataRegistry, 0},
};

// ---- Group extension: a sorted list of names, duplicates kept.
struct GroupEntry {
  char* name;
};

QoTList* Groups(QoWord data) { return reinterpret_cast<QoTList*>(data); }

QoWord GroupNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(
      QoUtListCreate(QoRpGroupEntryFree, QoRpGroupEntryCompare, QO_LIST_SORTED, err));
}

QoWord GroupUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoUtListDelete(Groups(data), err);
  return 0;
}

// Adds without checking the name or looking for an equal one: AddGroup checks first, while
// LoadGroupExt passes the words as read.
void AddName(QoTList* list, const char* name, QoErr& err) {
  auto* g = static_cast<GroupEntry*>(QoMMemAlloc(1, sizeof(GroupEntry), err));
  if (!g) return;
  g->name = QoDbNewText(name, err);
  QoUtListAddEntry(g, list, err);
}

// The block is read back word by word and ends at END in any case, so a name with a blank
// or a name "end" would split or close the block on reload.
bool StorableGroupName(const char* name) {
  if (!*name) return false;
  // The cast is needed because isspace is undefined for negative values, which a plain char above
  // 127 can be.
  for (const char* c = name; *c; ++c)
    if (std::isspace(static_cast<unsigned char>(*c))) return false;
  return strcasecmp(name, "END") != 0;
}

// Calls that add nothing differ in their answer: a null list or name returns data with err 0,
// while a name that cannot be stored is posted as an error and returns 0.
QoWord AddGroup(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!Groups(data) || !arg) return data;
  const char* name = reinterpret_cast<const char*>(arg);
  if (!StorableGroupName(name)) {
    err = QO_RPT_ERR_GROUP_NAME;
    QoUtErrorPost(
        err, __FILE__, __LINE__, path,
        (std::string("group name \"") + name + "\" cannot be stored: it holds a blank or is END")
            .c_str());
    return 0;
  }
  AddName(Groups(data), name, err);
  return data;
}

QoWord FindGroup(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!Groups(data) || !arg) return 0;
  GroupEntry key{reinterpret_cast<char*>(arg)};
  if (!QoUtListGetEntry(&key, Groups(data), err)) return 0;
  // A hit answers a new copy of the object's instance name, taken from path, not the group name
  // asked for, so the asker learns which object is a member.
  const char* name = QoUtGetInstName(path, err);
  return name ? reinterpret_cast<QoWord>(QoDbNewText(name, err)) : 0;
}

// Clears the entries but keeps the list, so data stays usable for later AddGroup calls.
QoWord EmptyGroup(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (Groups(data)) QoUtListClear(Groups(data), err);
  return data;
}

QoWord RemoveGroup(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!Groups(data) || !arg) return data;
  GroupEntry key{reinterpret_cast<char*>(arg)};
  QoUtListDeleteEntry(&key, Groups(data), err);
  return data;
}

QoWord LoadGroupExt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Groups(data)) return data;
  std::string w;
  // Reads until END or the end of the stream. For the words A, B, END, X it adds A and B, and the
  // read after END takes X off the stream unused.
  while (QoDbReadWord(req->stream, w)) {
    std::string up = w;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "END") {
      QoDbReadWord(req->stream, w);
      break;
    }
    // A failed add stays in this local error, so loading goes on with the next word and err stays
    // 0.
    QoErr e = 0;
    AddName(Groups(data), w.c_str(), e);
  }
  return data;
}

// Writes one name per line in list order, which LoadGroupExt reads back as single words; the
// closing END is not written here.
QoWord SaveGroupExt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Groups(data)) return data;
  QoErr e = 0;
  QoUtListIterate(Groups(data), e);
  while (auto* g = static_cast<GroupEntry*>(QoUtListNextEntry(Groups(data), e)))
    std::fprintf(req->stream, "        %s\n", g->name);
  return data;
}

constexpr QoTMethod kGroupMethods[] = {
    {"NEW", GroupNew, 0},
    {"AddGroup", AddGroup, 0},
    {"FindGroup", FindGroup, 0},
    {"EmptyGroup", EmptyGroup, 0},
    {"RemoveGroup", RemoveGroup, 0},
    {"LoadGroupExt", LoadGroupExt, 0},
    {"SaveGroupExt", SaveGroupExt, 0},
    {"UNLOAD", GroupUnload, 0},
};

}  // namespace

const QoTMethod* QoRpRegistryMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRegistryMethods));
  return kRegistryMethods;
}

const QoTMethod* QoRpGroupMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGroupMethods));
  return kGroupMethods;
}

// err is cleared and stays 0, so failure shows only in the answer: 0 for no registry, a null
// argument or no memory for a record. If "Output" is registered for a class with service A and
// then with B, the second call answers the existing provider, still with A and its first flags.
QoWord QoRpDataRegAddService(const char* className, const char* displayName, const char* service,
                             uint32_t flags, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTList* reg = reinterpret_cast<QoTList*>(ExecFirst("/", QO_DOWN, "AppDataRegistry", 0, e));
  if (!reg || !className || !displayName || !service) return 0;
  QoTRpDataClass* c = FindClass(reg, className, e);
  if (!c) {
    c = static_cast<QoTRpDataClass*>(QoMMemAlloc(1, sizeof(QoTRpDataClass), e));
    if (!c) return 0;
    c->name = QoDbNewText(className, e);
    c->providers = QoUtListCreate(QoRpDataProviderFree, QoRpDataProviderCompare, QO_LIST_SORTED, e);
    // The list is sorted, so the name has to be set before the class goes in.
    QoUtListAddEntry(c, reg, e);
  }
  QoTRpDataProvider key{const_cast<char*>(displayName), nullptr, 0};
  if (auto* p = QoUtListGetEntry(&key, c->providers, e)) return reinterpret_cast<QoWord>(p);
  auto* p = static_cast<QoTRpDataProvider*>(QoMMemAlloc(1, sizeof(QoTRpDataProvider), e));
  if (!p) return 0;
  p->displayName = QoDbNewText(displayName, e);
  p->service = QoDbNewText(service, e);
  p->flags = flags;
  return QoUtListAddEntry(p, c->providers, e);
}

void QoRpDataPreGetServices(const char* path, QoTList* requests, QoErr& err) {
  err = 0;
  if (!path || !requests) return;
  QoErr e = 0;
  QoUtListIterate(requests, e);
  while (auto* r = static_cast<QoTRpSvcRequest*>(QoUtListNextEntry(requests, e))) {
    if (!r->service) continue;
    std::string message = std::string("PreGetSvc") + r->service;
    QoErr se = 0;
    // The handler gets the request itself, not a copy; for service "Load" the message is
    // PreGetSvcLoad. Each send has its own error, so one that fails does not hold back the rest
    // and err stays 0.
    ExecFirst(path, QO_UPLOCAL, message.c_str(), reinterpret_cast<QoWord>(r), se);
  }
}
