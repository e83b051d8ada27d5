/*
 * Turns received Entity State PDUs into scenario objects, and opens, closes and writes to the DIS
 * sockets. QoDISInitInputH registers QoDISReceive on the input channel, which reads a datagram
 * into info->rxPdu and dispatches it, or stores it in a ring while a handler is running.
 * QoDISEStateProcess filters an entity, finds or makes its record, creates its object if it is new
 * and hands the PDU to that object. New objects gather in info->pending until QoDISInsertTimer
 * shows them. All of this state lives in the one QoTDISInfo passed to the methods as their data.
 */
#include "addons/dis/QoDISIO.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "addons/dis/QoUtIO.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEphem.h"

namespace {

constexpr const char* kSrc = "QoDISIO";
constexpr QoErr kFail = static_cast<QoErr>(-1);

QoTDISInfo* Info(QoWord data) { return reinterpret_cast<QoTDISInfo*>(data); }
const char* OrDefault(const char* s) { return s && *s ? s : "*Default*"; }

// Looks the entity up through the shared key in info, so a look-up overwrites the text of the one
// before. The result belongs to the entity list; null means the identifier is unknown.
QoTDISEntity* FindEntity(QoTDISInfo* info, const char* idText) {
  QoErr e = 0;
  info->key->idText.assign(idText);
  return static_cast<QoTDISEntity*>(QoUtListGetEntry(info->key, info->entities, e));
}

// A missing list counts as empty, so a filter node without children matches nothing below itself.
QoTDISFilterNode* FindNode(QoTList* list, int32_t number) {
  if (!list) return nullptr;
  QoErr e = 0;
  QoTDISFilterNode key{number, 0, nullptr};
  return static_cast<QoTDISFilterNode*>(QoUtListGetEntry(&key, list, e));
}

// Averages over a window that closes on the first call more than 3 whole seconds after it began,
// so the divisor is at least 4. With 200 calls in 4 seconds it posts 50. It counts calls of
// QoDISReceive, including those that then find no data.
void CountRate(QoTDISInfo* info) {
  const int32_t now = static_cast<int32_t>(QoDISClockNow());
  if (!info->statsRunning) {
    info->statsRunning = 1;
    info->statsStart = now;
    info->statsCount = 0;
  }
  ++info->statsCount;
  const int32_t elapsed = now - info->statsStart;
  if (elapsed > 3) {
    QoUtMsgPost(QO_MSG_INFO, 0, 0, 0, kSrc, __LINE__, "DIS PDUs/Sec: %f",
                static_cast<double>(info->statsCount) / elapsed);
    info->statsStart = now;
    info->statsCount = 0;
  }
}

// The marking as an object name: 11 characters, trailing blanks cut, and every byte that an
// object name may not hold (blanks, slashes, line ends, control bytes, ';') made '_'.
std::string MarkingName(const QoTDISEState& s) {
  char m[12];
  std::memcpy(m, s.marking, 11);
  m[11] = 0;
  QoUtFixObjectName(m);
  return m;
}

// A name of the class that no other entity's object holds: an entity renamed by its user may
// hold the name another entity's marking cleans to. (A name a user's own object holds is left
// to fail the creation, which says so.)
std::string FreeEntityName(const QoTDISInfo* info, const std::string& classPath,
                           const std::string& base) {
  // Entities marked notForUs have no object, so they hold no name. The entity being named is not
  // in the list yet and cannot collide with itself.
  auto held = [&](const std::string& name) {
    QoErr e = 0;
    const std::string path = classPath + "/" + name;
    for (int32_t k = 1; k <= QoUtListNumEntries(info->entities, e); ++k) {
      auto* other = static_cast<const QoTDISEntity*>(QoUtListGetNthEntry(k, info->entities, e));
      if (other && !other->notForUs && other->objectPath == path) return true;
    }
    return false;
  };
  if (!held(base)) return base;
  // Numbering starts at 2: if TANK_1_2_3 is held, TANK_1_2_3-2 is tried next, then TANK_1_2_3-3.
  for (int32_t n = 2; n < 10000; ++n) {
    std::string cand = base + "-" + std::to_string(n);
    if (!held(cand)) return cand;
  }
  return base;  // its creation fails and says so
}

// The entity's part of a new object: its DIS data, 3-D corrections, drawing and the
// dead-reckoning path. 0, or -1 with the failure posted.
int32_t SetUpEntityObject(QoTDISInfo* info, const std::string& objPath, QoTDISEntity* ent) {
  // The error code is cleared before each step, so a failing model or drawing step does not stop
  // the rest. Only missing instance data or a failed dead-reckoning set-up makes the result -1.
  const char* p = objPath.c_str();
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(p, e);
  e = 0;
  ExecFirst(p, QO_LOCAL, "SetDISEntityData", reinterpret_cast<QoWord>(ent), e);
  if (info->ebo) {
    e = 0;
    ExecFirst(p, QO_LOCAL, "DISCorrectModel", 0, e);
    if (!ent->modelName.empty()) {
      e = 0;
      ExecFirst(p, QO_LOCAL, "UiSetEboModOpt", reinterpret_cast<QoWord>(ent->modelName.c_str()), e);
    }
  }
  e = 0;
  Exec(p, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  e = 0;
  if (data) QoVeSetDeadReckon(reinterpret_cast<QoTVehicle*>(data), info->maxDrElSets, e);
  if (!data || e) {
    QO_DIS_ERR(kSrc, "Error setting Object %s to DIS propagator", p);
    return -1;
  }
  return 0;
}

// The record leaves the list before it is deleted, because the removal still needs its identifier
// text. Pointers to the record are dead after this call.
void DropEntity(QoTDISInfo* info, QoTDISEntity* ent) {
  QoErr e = 0;
  QoUtListRemoveEntry(ent, info->entities, e);
  delete ent;
}

}  // namespace

// objPath has to be classPath/name, since the steps after the creation address the object by it.
// Only a failed creation returns -1; errors of the later calls are dropped.
int32_t QoDISCreateObject(QoTDISInfo* info, const std::string& classPath, const std::string& name,
                          const std::string& objPath) {
  QoErr e = 0;
  QoUtCreateInst(classPath.c_str(), name.c_str(), e);
  if (e) {
    QO_DIS_ERR(kSrc, "Error creating instance: %s/%s", classPath.c_str(), name.c_str());
    return -1;
  }
  const char* p = objPath.c_str();
  // The answer is fetched through the first object made and then reused for all later ones. A
  // separate flag records that it was asked, so an answer of 0 is kept as well.
  if (!info->haveWinInfo) {
    QoErr we = 0;
    info->winInfo = ExecFirst(p, QO_UPLOCAL, "WinInfo", 0, we);
    info->haveWinInfo = 1;
  }
  e = 0;
  ExecFirst(p, QO_LOCAL, "InitGfx", info->winInfo, e);
  e = 0;
  ExecFirst(p, QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(p), e);
  // an entity taken from the network is a change the scenario has not saved
  e = 0;
  ExecFirst(p, QO_UPLOCAL, "ChildChanged", 0, e);
  e = 0;
  // The pending list takes the bare instance data without owning it, so whoever unloads the object
  // early has to take it out, as QoDISEStateProcess does for a half-made one.
  const QoWord data = QoUtGetInstData(p, e);
  if (data) QoUtListAddEntry(reinterpret_cast<void*>(data), info->pending, e);
  return 0;
}

namespace {
// Collects the digits from the low end and writes them back reversed: 407 is stored as 7, 0, 4.
// The loop runs at least once, so 0 gives "0". It returns the place after the last digit and sets
// no terminator.
char* PutNumber(char* p, unsigned v) {
  char digits[6];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}
}  // namespace

// "%d_%d_%d", written by hand: it is made for every received PDU.
void QoDISEntityIdText(const QoTDISEState* s, char* buf) {
  // Three numbers up to 65535, two underscores and the terminator need 3 * 5 + 2 + 1 = 18 bytes in
  // buf. The text is the key of the entity list, so its form must match the identifiers given to
  // QoDISRestoreEntity and QoDISRemEntityH.
  char* p = PutNumber(buf, s->site);
  *p++ = '_';
  p = PutNumber(p, s->application);
  *p++ = '_';
  p = PutNumber(p, s->entity);
  *p = 0;
}

// Returns 1 when the entity is to be ignored. The test goes down from site to application to
// entity and stops at the first level that is absent (not filtered) or marked allBelow (filtered).
// With 5:2:9 as the sole entry, 5:2:9 is filtered and 5:2:8 passes.
int32_t QoDISFilterTest(QoTDISInfo* info, const QoTDISEState* s) {
  if (info->filterAll) {
    QO_DIS_INFO(info, kSrc, "*:*:* filtered");
    return 1;
  }
  QoTDISFilterNode* site = FindNode(info->filterSites, s->site);
  if (!site) return 0;
  if (site->allBelow) {
    QO_DIS_INFO(info, kSrc, "%d:*:* filtered", s->site);
    return 1;
  }
  QoTDISFilterNode* app = FindNode(site->children, s->application);
  if (!app) return 0;
  if (app->allBelow) {
    QO_DIS_INFO(info, kSrc, "%d:%d:* filtered", s->site, s->application);
    return 1;
  }
  if (!FindNode(app->children, s->entity)) return 0;
  QO_DIS_INFO(info, kSrc, "%d:%d:%d filtered", s->site, s->application, s->entity);
  return 1;
}

const QoTDISEntityTypeDef* QoDISFindTypeDef(const QoTDISEntityType* t, QoTList* defs) {
  QoTDISEntityTypeDef key{t->kind,     t->domain, t->country, t->category, t->subcategory,
                          t->specific, t->extra,  nullptr,    nullptr};
  // The seven numbers are reached as an array, which relies on their being the first fields of the
  // record, declared in this order.
  int32_t* n = &key.kind;
  QoErr e = 0;
  // Looks for the exact type first, then replaces one more number by -1 from the right on each
  // round, so the most specific definition wins. For 1:1:225:1:2:3:4 the second try is
  // 1:1:225:1:2:3:-1 and the eighth is -1 throughout. A definition with a -1 to the left of a
  // fixed number is therefore not reached.
  for (int widen = 7; widen >= 0; --widen) {
    if (widen < 7) n[widen] = -1;
    if (auto* d = static_cast<const QoTDISEntityTypeDef*>(QoUtListGetEntry(&key, defs, e)))
      return d;
  }
  return nullptr;
}

// Returns 0 both when the PDU was handed on and when the entity is ignored on purpose; -1 means a
// record or object could not be made, or the object reported an error.
int32_t QoDISEStateProcess(QoTDISInfo* info, QoTDISPduRec* rec) {
  const QoTDISEState& s = rec->estate;
  char id[20];
  QoDISEntityIdText(&s, id);
  if (QoDISFilterTest(info, &s)) {
    QO_DIS_INFO(info, kSrc, "DIS Estate PDU for %s not for us (filtered?)", id);
    return 0;
  }
  const double now = QoDISClockNow();
  QoTDISEntity* ent = FindEntity(info, id);
  QoErr e = 0;
  if (ent) {
    QO_DIS_INFO(info, kSrc, "Entity: %s already processed", id);
    // The time is renewed for unwanted entities too, so one that keeps sending is not expired and
    // its type is not looked up again.
    ent->lastSeen = now;
    if (ent->notForUs) {
      QO_DIS_INFO(info, kSrc, "Entity: %s already determined as not for us", id);
      QO_DIS_INFO(info, kSrc, "DIS Estate PDU for %s not for us (Entity Type not supported?)", id);
      return 0;
    }
  } else {
    // Old unwanted records are cleared only once the list is full. The new entity goes on if that
    // brought the count below the limit.
    if (QoUtListNumEntries(info->entities, e) >= QO_DIS_MAX_ENTITIES &&
        (QoDISExpireEntities(info, now) == 0 ||
         QoUtListNumEntries(info->entities, e) >= QO_DIS_MAX_ENTITIES)) {
      // a host sending ever new identifiers must not grow the records without end
      if (!info->capPosted)
        QO_DIS_ERR(kSrc,
                   "DIS entity records are full (%d): entity %s and later new entities are dropped",
                   QO_DIS_MAX_ENTITIES, id);
      // Keeps the message from repeating for each dropped PDU; QoDISExpireEntities clears the flag
      // when it frees a record.
      info->capPosted = 1;
      return 0;
    }
    ent = new (std::nothrow) QoTDISEntity();
    if (!ent) {
      QO_DIS_ERR(kSrc, "Unable to generate Pyx Object name");
      QO_DIS_ERR(kSrc, "Error getting PYX Object info for Entity ID %s", id);
      return -1;
    }
    ent->idText = id;
    ent->lastSeen = now;
    // The alternative type is used when an own force is set and the sender's differs: inForce 1
    // with force 2 takes altEntityType, while inForce 0 takes entityType for all. The choice is
    // made on the first PDU and stays with the record.
    const bool byAlt = info->inForce >= 1 && info->inForce != s.force;
    ent->type = byAlt ? s.altEntityType : s.entityType;
    const QoTDISEntityTypeDef* def = QoDISFindTypeDef(&ent->type, info->typeDefs);
    // A definition that fails here is treated like none at all, so the entity is remembered as
    // unwanted and the error is not posted again with its next PDU.
    if (def && QoVeClassTypeOf(def->className) < 0) {
      // only the vehicle classes carry the entity's DIS record and a dead-reckoning path
      QO_DIS_ERR(kSrc, "Entity: %s is defined as a %s, which is no vehicle class: not taken", id,
                 def->className ? def->className : "");
      def = nullptr;
    }
    if (def) {
      ent->className = def->className ? def->className : "";
      const std::string classPath = std::string(info->scenPath) + "/" + ent->className;
      ent->objectName = FreeEntityName(info, classPath, MarkingName(s) + "_" + id);
      ent->modelName = def->modelName ? def->modelName : "";
      ent->isNew = 1;
      ent->objectPath = classPath + "/" + ent->objectName;
    } else {
      ent->notForUs = 1;
      QO_DIS_INFO(info, kSrc, "Entity: %s statused as not for us", id);
    }
    // Unwanted entities are listed as well, which lets their later PDUs be dismissed by one
    // look-up.
    QoUtListAddEntry(ent, info->entities, e);
    if (ent->notForUs) {
      QO_DIS_INFO(info, kSrc, "DIS Estate PDU for %s not for us (Entity Type not supported?)", id);
      return 0;
    }
  }
  QO_DIS_INFO(info, kSrc, "PDU for %s Pyx object: %s", ent->isNew ? "new" : "existing",
              ent->objectPath.c_str());
  if (ent->isNew) {
    const std::string classPath = std::string(info->scenPath) + "/" + ent->className;
    const std::string name = ent->objectName;
    if (QoDISCreateObject(info, classPath, name, ent->objectPath) ||
        SetUpEntityObject(info, ent->objectPath, ent)) {
      QO_DIS_ERR(kSrc, "Error creating PYX Object %s/%s", classPath.c_str(), name.c_str());
      // Without its object the record would send every later PDU nowhere: it goes, and the
      // entity's next PDU tries again. A half-made object goes with it.
      const std::string made = ent->objectPath;
      // The path was copied first because the record that holds it is deleted here.
      DropEntity(info, ent);
      QoErr ue = 0;
      const QoWord half = QoUtGetInstData(made.c_str(), ue);
      if (half && !ue) {
        // The object leaves the pending list before it is unloaded, or the list would keep a
        // pointer to freed data.
        QoUtListRemoveEntry(reinterpret_cast<void*>(half), info->pending, ue);
        QoUtUnloadInst(made.c_str(), ue);
      }
      return -1;
    }
    ent->isNew = 0;
  }
  // Steps back from the member to the QoTDISPdu around it, so rec must be the rec field of such a
  // PDU and not a record allocated by itself.
  auto* pdu = reinterpret_cast<QoTDISPdu*>(reinterpret_cast<char*>(rec) - offsetof(QoTDISPdu, rec));
  e = 0;
  ExecFirst(ent->objectPath.c_str(), QO_LOCAL, "DISProcessPDU", reinterpret_cast<QoWord>(pdu), e);
  return e ? -1 : 0;
}

// Removes unwanted entities that have been silent for more than 3600 seconds and returns how many
// went. One last seen at 1000 stays at 4600 and goes at 4601. Entities with an object are left
// alone however long they are silent.
int32_t QoDISExpireEntities(QoTDISInfo* info, double now) {
  QoErr e = 0;
  int32_t gone = 0;
  // Walks from the end, so a removal does not shift the entries still to be visited.
  for (int32_t k = QoUtListNumEntries(info->entities, e); k >= 1; --k) {
    auto* ent = static_cast<QoTDISEntity*>(QoUtListGetNthEntry(k, info->entities, e));
    if (ent && ent->notForUs && now - ent->lastSeen > QO_DIS_UNWANTED_EXPIRY) {
      QoUtListRemoveNthEntry(k, info->entities, e);
      delete ent;
      ++gone;
    }
  }
  if (gone) info->capPosted = 0;
  return gone;
}

// Ties an object that already exists to an entity record, making the record if needed. With isNew
// and notForUs at 0, the entity's next PDU goes straight to that object and no second one is
// created. A null type leaves the type of a known record unchanged.
void QoDISRestoreEntity(QoTDISInfo* info, const char* idText, const char* objectPath,
                        const QoTDISEntityType* type, const char* model) {
  if (!info || !idText || !*idText || !objectPath) return;
  QoTDISEntity* ent = FindEntity(info, idText);
  QoErr e = 0;
  if (!ent) {
    ent = new (std::nothrow) QoTDISEntity();
    if (!ent) return;
    ent->idText = idText;
    QoUtListAddEntry(ent, info->entities, e);
  }
  ent->notForUs = 0;
  ent->isNew = 0;
  if (type) ent->type = *type;
  ent->objectName = QoUtGetInstName(objectPath, e);
  e = 0;
  ent->className = QoUtGetClassName(objectPath, e);
  ent->modelName = model ? model : "";
  ent->objectPath = objectPath;
  ent->lastSeen = QoDISClockNow();
}

// Object paths are stored rather than built on each PDU, so they have to be rebuilt after scenPath
// changes, or PDUs would go to the old path.
void QoDISEntityPathsRenew(QoTDISInfo* info) {
  QoErr e = 0;
  for (int32_t k = 1; k <= QoUtListNumEntries(info->entities, e); ++k) {
    auto* ent = static_cast<QoTDISEntity*>(QoUtListGetNthEntry(k, info->entities, e));
    if (ent && !ent->notForUs)
      ent->objectPath = std::string(info->scenPath) + "/" + ent->className + "/" + ent->objectName;
  }
}

static bool InsideHandler() { return QoObjState().depth > 0; }

// Datagrams that arrive while a handler pumps the loop (a long computation) would make and
// move objects in the middle of it: they wait, a bounded number, until it has returned.
static void Hold(QoTDISInfo* info) {
  // The ring is allocated on the first held datagram; if that fails there is no room, and the
  // datagram is dropped as with a full ring.
  QoErr e = 0;
  if (!info->held)
    info->held = static_cast<QoTDISPdu*>(QoMMemAlloc(QO_DIS_HELD, sizeof(QoTDISPdu), e));
  QoTDISPdu scratch;
  QoTDISPdu* slot = &scratch;
  const bool room = info->held && info->heldCount < QO_DIS_HELD;
  // The next free slot, wrapping at the end: first 62 with 3 waiting gives 65 % 64 = 1.
  if (room) slot = &info->held[(info->heldFirst + info->heldCount) % QO_DIS_HELD];
  const int32_t rc = QoDISPduRead(info, info->inChannel, room ? slot : info->rxPdu);
  // A failed read leaves the count alone, so the same slot serves the next datagram.
  if (rc) return;
  if (room) {
    ++info->heldCount;
  } else if (!info->heldPosted) {
    QO_DIS_ERR(kSrc,
               "DIS input is held while %s is busy; %d PDUs are waiting and later ones are dropped",
               info->scenPath, QO_DIS_HELD);
    info->heldPosted = 1;
  }
}

// Works through the ring in order of arrival. The count is tested anew each round, so PDUs held
// during a dispatch are taken as well.
static void DispatchHeld(QoTDISInfo* info) {
  while (info->heldCount > 0) {
    QoTDISPdu* p = &info->held[info->heldFirst];
    std::memcpy(info->rxPdu, p, sizeof *p);
    // The slot is released before the dispatch, because a handler may pump the loop and Hold may
    // then add to the ring; the indices must be consistent by that time.
    info->heldFirst = (info->heldFirst + 1) % QO_DIS_HELD;
    --info->heldCount;
    if (QoDISPduDispatch(info, info->rxPdu)) QO_DIS_ERR(kSrc, "Error Dispatching DIS PDU");
  }
  info->heldFirst = 0;
  info->heldPosted = 0;
}

// Reads at most one new datagram per call. It returns 0 even after an error, which is posted
// instead.
int32_t QoDISReceive(QoTUiSocketReg* reg, QoTUiSocketReg*, QoTUiSocketReg*) {
  QoTDISInfo* info = reg ? Info(reg->userData) : nullptr;
  if (!info || !info->inChannel) return 0;
  QO_DIS_INFO(info, kSrc, "Processing DIS Input");
  if (info->statistics) CountRate(info);
  if (InsideHandler()) {
    Hold(info);
    return 0;
  }
  // The held PDUs are older than the datagram now waiting, so they go first and an entity's states
  // stay in order.
  DispatchHeld(info);
  const int32_t rc = QoDISPduRead(info, info->inChannel, info->rxPdu);
  if (rc == QO_DIS_NODATA) {
    QO_DIS_INFO(info, kSrc, "No Data");
    return 0;
  }
  if (rc) {
    QO_DIS_ERR(kSrc, "Error getting DIS PDU");
    return 0;
  }
  if (QoDISPduDispatch(info, info->rxPdu)) QO_DIS_ERR(kSrc, "Error Dispatching DIS PDU");
  return 0;
}

void QoDISInsertTimer(QoWord, uint32_t, QoUWord id, uint32_t) {
  QoErr e = 0;
  // The settings are looked up afresh instead of being kept with the timer, so a timer that
  // outlives them finds nothing and stops itself.
  QoTDISInfo* info = Info(ExecFirst("/", QO_DOWN, "GetDISInfo", 0, e));
  if (!info || e) {
    QoUiKillTimer(static_cast<uint32_t>(id));
    return;
  }
  // Without this, held PDUs would wait for the next datagram to arrive before they were processed.
  if (!InsideHandler()) DispatchHeld(info);
  // objects unloaded since they were made are not shown
  for (int32_t k = QoUtListNumEntries(info->pending, e); k >= 1; --k) {
    QoErr pe = 0;
    char* p =
        QoUtGetInstPath(reinterpret_cast<QoWord>(QoUtListGetNthEntry(k, info->pending, e)), pe);
    if (p)
      QoMMemFree(p, pe);
    else
      QoUtListRemoveNthEntry(k, info->pending, e);
  }
  // The browser gets the whole batch in one call with its updates switched off around it. The list
  // is emptied afterwards, so an object is handed over once.
  if (QoUtListNumEntries(info->pending, e) > 0) {
    const QoWord list = reinterpret_cast<QoWord>(info->pending);
    e = 0;
    ExecFirst("/", QO_DOWN, "UiDisableBrwsrUpdate", 0, e);
    e = 0;
    ExecFirst("/", QO_DOWN, "UiBrowsAddInstList", list, e);
    e = 0;
    ExecFirst("/", QO_DOWN, "UiEnableBrwsrUpdate", 0, e);
    QoUtListReset(info->pending, e);
  }
  QoDISExpireEntities(info, QoDISClockNow());
  // Starts the timer only while input is on and none is running, so the direct call from
  // QoDISInitInputH starts it and later ticks leave it as it is.
  if (info->inputState && info->insertTimer == 0)
    info->insertTimer =
        QoUiSetTimer(static_cast<uint32_t>(info->insertPeriod), QoDISInsertTimer, 0);
}

QoWord QoDISInitInputH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  bool ok = QoUtIOOpenUdpIn(&info->inChannel, info->mcastAddr, info->port, info->netIf,
                            info->netMode, info->rBufferSize) == 0;
  if (!ok) {
    QO_DIS_ERR(kSrc, "Unable to open Receiving DIS Socket");
  } else {
    // read only when the loop has seen data: no wait of its own
    info->inChannel->timeout = -1;
    if (info->netMode == 1)
      QO_DIS_INFO(info, kSrc, "DIS Init multicast recv environ on IF ID: %s, group: %s, port %d",
                  OrDefault(info->netIf), OrDefault(info->mcastAddr), info->port);
    else
      QO_DIS_INFO(info, kSrc, "DIS Init broadcast recv environ on IF ID: %s, port %d",
                  OrDefault(info->netIf), info->port);
    // The info pointer travels as the registration's user data, from which QoDISReceive gets it
    // back. If the registration fails, the channel is closed again, so no open socket is left
    // without a reader.
    if (QoUiSocketRegister(info->inChannel, QoDISReceive, data, &info->inCallback) != 0) {
      QO_DIS_ERR(kSrc, "Couldn't install DIS Input processing");
      QoUtIOClose(info->inChannel);
      info->inChannel = nullptr;
      ok = false;
    }
  }
  if (!ok) {
    QO_DIS_ERR(kSrc, "Couldn't initiate DIS Receive Environment");
    err = kFail;
    return -1;
  }
  QoDISInsertTimer(0, 0, 0, 0);  // shows what is pending and starts the timer
  return 0;
}

// The callback is removed before the channel closes, so the loop cannot call for a read on a
// closed channel. A failure in one step does not stop the others, and both handles are cleared in
// either case.
QoWord QoDISTermInputH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  QO_DIS_INFO(info, kSrc, "DIS Terminating Input environment");
  int32_t rc = 0;
  if (info->inCallback && QoUiSocketUnregister(&info->inCallback) != 0) {
    QO_DIS_ERR(kSrc, "Couldn't Remove DIS Receive IO channel callback");
    rc = -1;
  }
  info->inCallback = nullptr;
  if (info->inChannel && QoUtIOClose(info->inChannel) != 0) {
    QO_DIS_ERR(kSrc, "Couldn't close DIS Receive IO channel");
    rc = -1;
  }
  info->inChannel = nullptr;
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't terminate DIS Receive Environment");
    err = kFail;
  }
  QoUiKillTimer(info->insertTimer);
  info->insertTimer = 0;
  return rc;
}

QoWord QoDISInitOutputH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  if (info->outChannel) return 0;  // already open
  if (QoUtIOOpenUdpOut(&info->outChannel, info->mcastAddr, info->port, info->netIf, info->netMode,
                       info->sBufferSize, info->mcastTtl) != 0) {
    QO_DIS_ERR(kSrc, "Unable to open Send DIS Socket");
    QO_DIS_ERR(kSrc, "Couldn't initiate DIS send Environment");
    err = kFail;
    return -1;
  }
  if (info->netMode == 1)
    QO_DIS_INFO(info, kSrc, "DIS Init multicast send environ on IF ID: %s, group: %s, port %d",
                OrDefault(info->netIf), OrDefault(info->mcastAddr), info->port);
  else
    QO_DIS_INFO(info, kSrc, "DIS Init broadcast send environ on IF ID: %s, port %d",
                OrDefault(info->netIf), info->port);
  return 0;
}

QoWord QoDISTermOutputH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  QO_DIS_INFO(info, kSrc, "DIS Terminating Output environment");
  if (!info->outChannel) return 0;
  const int32_t rc = QoUtIOClose(info->outChannel);
  // Cleared before the result is looked at, so a failed close is not tried twice and
  // QoDISInitOutputH can open a new channel.
  info->outChannel = nullptr;
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't close DIS Send IO channel");
    QO_DIS_ERR(kSrc, "Couldn't terminate DIS Send Environment");
    err = kFail;
    return -1;
  }
  return 0;
}

// Sends rec->length octets from the start of the record, so header, body and length must be
// complete before the call. A write error is returned and also placed in err.
QoWord QoDISSendPduH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  auto* rec = reinterpret_cast<QoTDISPduRec*>(arg);
  if (!info || !rec) {
    err = QO_ERR_NULL_ARG;
    return -1;
  }
  const int32_t rc = QoUtIOWrite(info->outChannel, 0, rec->octets, rec->length);
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't send DIS PDU");
    err = static_cast<QoErr>(rc);
  }
  return rc;
}

// Removes only the record and leaves the object itself alone. An unknown identifier is no error.
// If the entity goes on sending, its next PDU is treated as that of a new entity.
QoWord QoDISRemEntityH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  const char* id = reinterpret_cast<const char*>(arg);
  if (!info || !id) return 0;
  QO_DIS_INFO(info, kSrc, "Freeing Entity: %s Scenario data", id);
  if (QoTDISEntity* ent = FindEntity(info, id)) DropEntity(info, ent);
  return 0;
}

// The argument is a QoTDISEntity used as a request: idText selects the record and objectName is
// the new name. Its className appears in the message only; the path keeps the class of the record.
QoWord QoDISRenameEntityH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  auto* req = reinterpret_cast<const QoTDISEntity*>(arg);
  if (!info || !req) return 0;
  QoTDISEntity* ent = FindEntity(info, req->idText.c_str());
  if (!ent) {
    QO_DIS_ERR(kSrc, "Couldn't find Entity ID: %s to rename", req->idText.c_str());
    err = kFail;
    return -1;
  }
  QO_DIS_INFO(info, kSrc, "Renaming Entity ID: %s from: %s/%s to %s/%s", req->idText.c_str(),
              ent->className.c_str(), ent->objectName.c_str(), req->className.c_str(),
              req->objectName.c_str());
  ent->objectName = req->objectName;
  // The path must follow the name, as PDUs are delivered by it and FreeEntityName compares against
  // it.
  ent->objectPath = std::string(info->scenPath) + "/" + ent->className + "/" + ent->objectName;
  return 0;
}
