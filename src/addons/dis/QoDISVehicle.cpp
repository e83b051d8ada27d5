/*
 * Keeps the DIS data of a vehicle and of its sensors, and serves both through tables of message
 * handlers. NEW makes the record whose address the later handlers get back as their data word;
 * loading fills it from the Input and Output blocks, LOADPP then ties a saved entity to the
 * scenario's records, AnimCycle leads to the output step, and UNLOAD sends the last PDU before the
 * record is freed. A received PDU is split by type: an Entity State becomes a dead-reckoning state
 * of the vehicle's path, while a Transmitter PDU finds or creates a sensor by radio number and
 * goes on through it. What must be remembered between PDUs of one type hangs in a sorted list on
 * the vehicle, keyed by that type.
 */
#include "addons/dis/QoDISVehicle.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/dis/QoDISErrors.h"
#include "addons/dis/QoDISIO.h"
#include "addons/dis/QoDISVehOut.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEphem.h"

namespace {

constexpr const char* kVeh = "QoDISVehicle";
constexpr const char* kSn = "QoDISSensor";

// The data word of a handler is the address that the matching NEW handler returned; 0 means that
// there is no record, so handlers test the result before they use it.
QoTDISVehicle* Veh(QoWord d) { return reinterpret_cast<QoTDISVehicle*>(d); }
QoTDISSensor* Sn(QoWord d) { return reinterpret_cast<QoTDISSensor*>(d); }

// The new text is made before the old one is freed, so s may point into the text being replaced. A
// null s clears the field.
void SetText(char*& field, const char* s) {
  QoErr e = 0;
  char* t = s ? QoDbNewText(s, e) : nullptr;
  QoMMemFree(field, e);
  field = t;
}

// Asks the objects up the path for the shared DIS settings. The result is null when the message
// fails, so users of v->settings have to allow for that.
QoTDISInfo* SettingsOf(const char* path) {
  QoErr e = 0;
  const QoWord w = ExecFirst(path, QO_UPLOCAL, "GetDISInfo", 0, e);
  return e ? nullptr : reinterpret_cast<QoTDISInfo*>(w);
}

// Looks at the type alone, so a search key needs no other field set. Comparing instead of
// subtracting avoids overflow for numbers far apart.
int CmpItem(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTDISTypeItem*>(a)->type,
                y = static_cast<const QoTDISTypeItem*>(b)->type;
  return x < y ? -1 : x > y ? 1 : 0;
}
// The data of an item differs with its PDU type: a plain block is freed directly, while one that
// owns further blocks brings its own freeFn. The data goes first, since the item holds the only
// pointer used to reach it.
void FreeItem(void* p, QoErr& err) {
  auto* it = static_cast<QoTDISTypeItem*>(p);
  if (!it) return;
  if (it->freeFn)
    it->freeFn(it->data);
  else
    QoMMemFree(it->data, err);
  QoMMemFree(it, err);
}
int CmpXmitter(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTDISXmitter*>(a)->number,
                y = static_cast<const QoTDISXmitter*>(b)->number;
  return x < y ? -1 : x > y ? 1 : 0;
}
// The null test matters: XmitterList makes the item before the list, so an item can be freed while
// its data is still null.
void FreeXmitterList(void* p) {
  QoErr e = 0;
  if (p) QoUtListDelete(static_cast<QoTList*>(p), e);
}

// ---- the Input and Output blocks
bool ParseInts(const std::string& text, int32_t* out, int n) {
  const char* p = text.c_str();
  for (int k = 0; k < n; ++k) {
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would reject a good number.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out[k] = static_cast<int32_t>(v);
    p = end;
    if (k < n - 1) {
      if (*p != ':') return false;
      ++p;
    }
  }
  // The last number must end the text; this is what turns away a fourth number or trailing
  // letters.
  return *p == 0;
}
// Seven numbers of a type, each within its field's width.
bool ParseType(const std::string& text, QoTDISEntityType& t) {
  // The numbers go through a local array, so t keeps its old value when the text is refused. That
  // lets ReadOutput pass the fields of the entity state directly.
  int32_t n[7];
  if (!ParseInts(text, n, 7)) return false;
  // The third number has 16 bits and the others 8: "1:1:300:1:1:1:1" passes, but "300:1:1:1:1:1:1"
  // fails because 300 is above 255. Without this test the casts below would wrap 300 to 44.
  for (int k = 0; k < 7; ++k)
    if (n[k] < 0 || n[k] > (k == 2 ? 65535 : 255)) return false;
  t = QoTDISEntityType{static_cast<uint8_t>(n[0]),  static_cast<uint8_t>(n[1]),
                       static_cast<uint16_t>(n[2]), static_cast<uint8_t>(n[3]),
                       static_cast<uint8_t>(n[4]),  static_cast<uint8_t>(n[5]),
                       static_cast<uint8_t>(n[6])};
  return true;
}

// Expects w in upper case. After END it takes one more word from the stream: the block ends if
// that word is the block's name or if the input stops there. With another name the word is used up
// and the caller reads on.
bool EndOf(FILE* s, const std::string& w, const char* name) {
  if (w != "END") return false;
  std::string n;
  if (!QoDbNextWord(s, n)) return true;
  return QoDbUpper(n) == name;
}

// Parser callback for the Input block, with the vehicle's record as data. Unknown words are passed
// over one at a time, and a value that does not parse leaves the earlier setting in place; neither
// counts as an error.
QoWord ReadInput(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!s || !v) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return -1;
  }
  std::string w;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (EndOf(s, u, "INPUT")) break;
    std::string val;
    // The keyword matches by its first eight letters, so a longer word that begins with them is
    // taken too. A shorter word does not match.
    if (u.compare(0, 8, "ENTITYID") == 0 && u.size() >= 8) {
      if (QoDbNextWord(s, val)) SetText(v->entityId, val.c_str());
    } else if (u == "ENTITYTYPE") {
      QoTDISEntityType t{};
      if (QoDbNextWord(s, val) && ParseType(val, t)) {
        QoErr e = 0;
        // The type is allocated when the first good value arrives, so a null entityType means that
        // none was given, and QoDISVehicleSave then leaves the line out.
        if (!v->entityType) v->entityType = QoMMemNew<QoTDISEntityType>(e);
        if (v->entityType) *v->entityType = t;
      }
    } else if (u.compare(0, 5, "MODEL") == 0) {
      if (QoDbNextWord(s, val)) SetText(v->modelFile, val.c_str());
    }
  }
  return 0;
}

// The rest of the line after a keyword, blanks before and after it cut.
std::string RestOfLine(FILE* s) {
  std::string t;
  int c;
  while ((c = std::fgetc(s)) != EOF && c != '\n') t.push_back(static_cast<char>(c));
  const size_t a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  // The carriage return is cut as well, so a file with CRLF line ends gives the same text.
  const size_t b = t.find_last_not_of(" \t\r");
  return t.substr(a, b - a + 1);
}

// Parser callback for the Output block. It writes straight into the entity state that later goes
// out, so each number is checked against its field's width before the cast; a value out of range
// leaves the field as it was.
QoWord ReadOutput(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!s || !v) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return -1;
  }
  std::string w, val;
  while (QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    if (EndOf(s, u, "OUTPUT")) break;
    if (u.compare(0, 7, "MARKING") == 0) {
      // the whole rest of the line: a marking may hold blanks
      const std::string m = RestOfLine(s);
      // The field is cleared first so that a shorter marking leaves no letters of the previous
      // one. At most 11 octets are copied, and a marking of 11 or more fills the field with no
      // closing zero.
      std::memset(v->estate.marking, 0, sizeof v->estate.marking);
      std::memcpy(v->estate.marking, m.data(), m.size() < 11 ? m.size() : 11);
      // a marking goes out as ASCII: under the unused set 0 receivers drop it
      v->estate.markingCharSet = m.empty() ? 0 : 1;
    } else if (u.compare(0, 6, "ENABLE") == 0) {
      if (QoDbNextWord(s, val)) {
        const std::string x = QoDbUpper(val);
        if (x.compare(0, 3, "OFF") == 0)
          v->outputEnable = 0;
        else if (x.compare(0, 2, "ON") == 0)
          v->outputEnable = 1;
      }
    } else if (u == "FORCEID") {
      int32_t n = 0;
      if (QoDbNextWord(s, val) && ParseInts(val, &n, 1) && n >= 0 && n <= 255)
        v->estate.force = static_cast<uint8_t>(n);
    } else if (u == "ENTITYID") {
      int32_t n[3];
      // The three numbers are checked together before the first is stored, so a bad one cannot
      // leave half of a new identifier mixed with the old.
      if (QoDbNextWord(s, val) && ParseInts(val, n, 3) && n[0] >= 0 && n[0] <= 65535 && n[1] >= 0 &&
          n[1] <= 65535 && n[2] >= 0 && n[2] <= 65535) {
        v->estate.site = static_cast<uint16_t>(n[0]);
        v->estate.application = static_cast<uint16_t>(n[1]);
        v->estate.entity = static_cast<uint16_t>(n[2]);
      }
    } else if (u == "PRIENTITYTYPE") {
      if (QoDbNextWord(s, val)) ParseType(val, v->estate.entityType);
    } else if (u == "ALTENTITYTYPE") {
      if (QoDbNextWord(s, val)) ParseType(val, v->estate.altEntityType);
    } else if (u == "DISTANCETHRESH") {
      double d = 0;
      // The bound keeps the cast to float within its range. A NaN fails the comparison and is
      // refused too.
      if (QoDbNextWord(s, val) && QoDbNumberWord(val, d) && std::fabs(d) < 3.4e38)
        v->distThresh = static_cast<float>(d);
    }
  }
  return 0;
}

// fmt must hold seven integer conversions, in the order in which ParseType reads the numbers.
void Type7(FILE* f, const char* fmt, const QoTDISEntityType& t) {
  std::fprintf(f, fmt, t.kind, t.domain, t.country, t.category, t.subcategory, t.specific, t.extra);
}

// ---- handlers
QoWord NewH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* v = QoMMemNew<QoTDISVehicle>(err);
  if (!v) return 0;
  auto* pair = reinterpret_cast<QoTExtNewArg*>(data);
  v->vehicleData = pair ? pair->objData : 0;
  v->settings = SettingsOf(path);
  v->estate.force = static_cast<uint8_t>(v->settings ? v->settings->outForce : 1);
  v->distThresh = v->settings ? v->settings->distThresh : 1.0f;
  v->orientThresh = v->settings ? v->settings->orientThresh : 3.0f;
  v->exercise = v->settings ? v->settings->outExercise : 1;
  v->typeItems = QoUtListCreate(FreeItem, CmpItem, QO_LIST_SORTED, err);
  if (!v->typeItems) {
    // A separate error variable is used for the clean-up, so that err still holds the reason why
    // the list could not be made.
    QoErr e = 0;
    QoMMemFree(v, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(v);
}

QoWord SaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Veh(data)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path ? path : "", 0);
    return -1;
  }
  QoDISVehicleSave(req->stream, Veh(data));
  return 0;
}

QoWord LoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Veh(data)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path ? path : "", 0);
    return -1;
  }
  QoDISVehicleLoad(req->stream, Veh(data));
  return 0;
}

// Must run once the entity identifier and model name have been read, as both decide what is done
// here.
QoWord LoadPPH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!v) return 0;
  // The settings may not have been reachable when NEW ran, so they are asked for once more.
  if (!v->settings) v->settings = SettingsOf(path);
  QoErr e = 0;
  if (v->modelFile && *v->modelFile)
    ExecFirst(path, QO_UPLOCAL, "InsertDISEntity", reinterpret_cast<QoWord>(v->entityId), e);
  // A saved received entity takes its record back, so that its next PDU moves this object
  // instead of failing to make another one of the same name.
  if (v->entityId && *v->entityId)
    QoDISRestoreEntity(v->settings, v->entityId, path, v->entityType, v->modelFile);
  return 0;
}

// The order matters: the shutdown may still send a deactivation and needs the whole record, and
// RemDISEntity gets the identifier's own text, so both come before the first free. The data word
// is invalid afterwards.
QoWord UnloadH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!v) return 0;
  QoDISShutdown(path, v);
  QoErr e = 0;
  if (v->entityId)
    Exec(path, QO_UPLOCAL, "RemDISEntity", reinterpret_cast<QoWord>(v->entityId), nullptr, e);
  SetText(v->entityId, nullptr);
  SetText(v->modelFile, nullptr);
  QoMMemFree(v->entityType, e);
  QoUtListDelete(v->typeItems, e);
  QoMMemFree(v, e);
  return 0;
}

// The status is given both as the return value and in err, so a sender that checks either one sees
// a failure.
QoWord ProcessPduH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const int32_t rc = QoDISVehicleProcessPDU(path, Veh(data), reinterpret_cast<QoTDISPdu*>(arg));
  if (rc) err = static_cast<QoErr>(rc);
  return rc;
}

// Takes over identifier, model name and type from an entity record that stays the sender's. The
// texts go through SetText, which replaces what a loaded file had set.
QoWord SetEntityDataH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  auto* ent = reinterpret_cast<const QoTDISEntity*>(arg);
  if (!v || !ent) return 0;
  SetText(v->entityId, ent->idText.c_str());
  SetText(v->modelFile, ent->modelName.c_str());
  QoErr e = 0;
  if (!v->entityType) v->entityType = QoMMemNew<QoTDISEntityType>(e);
  if (v->entityType) *v->entityType = ent->type;
  return 0;
}

// The transmitters of the vehicle, sorted by number, as the data of the item for type 25. The list
// is made on first use; if that fails the item's data stays null and the next call tries again.
QoTList* XmitterList(QoTDISVehicle* v) {
  QoTDISTypeItem* it = QoDISTypeItem(v, 25, FreeXmitterList);
  if (!it) return nullptr;
  if (!it->data) {
    QoErr e = 0;
    it->data = QoUtListCreate(QoMMemFree, CmpXmitter, QO_LIST_SORTED, e);
  }
  return static_cast<QoTList*>(it->data);
}

// Registers a sensor under its transmitter number. A number can stand for one sensor only, so a
// second one is refused with an error and the first entry stays.
QoWord SetXmitterH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  auto* a = reinterpret_cast<const QoTDISXmitterArg*>(arg);
  if (!v || !a) return 0;
  QO_DIS_INFO(v->settings, kVeh, "Setting transmitter: %d for Vehicle: %s", a->number, path);
  QoTList* list = XmitterList(v);
  if (!list) {
    err = QO_DIS_ERR_FAIL;
    return -1;
  }
  QoErr e = 0;
  QoTDISXmitter key{a->number, 0};
  if (QoUtListGetEntry(&key, list, e)) {
    QO_DIS_ERR(kVeh, "DIS Transmitter %d already exists for %s, new transmitter not utilized",
               a->number, path);
    err = QO_DIS_ERR_FAIL;
    return -1;
  }
  // The list needs an entry of its own, because the argument lies on the sender's stack. The entry
  // borrows the sensor's record: freeing the entry does not free that.
  auto* x = QoMMemNew<QoTDISXmitter>(e);
  if (!x) {
    err = QO_ERR_NO_MEMORY;
    return -1;
  }
  *x = QoTDISXmitter{a->number, a->record};
  QoUtListAddEntry(x, list, e);
  return 0;
}

QoWord RemXmitterH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  auto* a = reinterpret_cast<const QoTDISXmitterArg*>(arg);
  if (!v || !a) return 0;
  QO_DIS_INFO(v->settings, kVeh, "Setting transmitter: %d for Vehicle: %s", a->number, path);
  QoTList* list = XmitterList(v);
  QoErr e = 0;
  QoTDISXmitter key{a->number, 0};
  // removed, and freed here: the entry is the list's own record, not the sensor's
  if (list) QoMMemFree(QoUtListRemoveEntry(&key, list, e), e);
  return 0;
}

// The class name, borrowed: the text lives until the next class-name query.
QoWord IsValidVClassH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(QoUtGetClassName(path, err));
}

// Replaces the model name only where the vehicle already has one, and keeps just the file name.
// Being handed the vehicle's own text changes nothing.
QoWord SetEboModOptH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  const char* model = reinterpret_cast<const char*>(arg);
  if (!v || !model || !v->modelFile || v->modelFile == model) return 0;
  const char* slash = std::strrchr(model, '/');
  const char* back = std::strrchr(model, '\\');
  // Cuts at the later of the two separators when both occur: "models/air\jet.x" gives "jet.x".
  // Without a separator the whole text is taken.
  const char* cut = slash && back ? (slash > back ? slash : back) : (slash ? slash : back);
  SetText(v->modelFile, cut ? cut + 1 : model);
  return 0;
}

// The argument is the address of the cycle's time in epoch seconds, not the time itself.
QoWord AnimCycleH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const double* t = reinterpret_cast<const double*>(arg);
  if (!Veh(data) || !t) return 0;
  const int32_t rc = QoDISVehicleOutput(path, Veh(data), *t);
  if (rc) err = static_cast<QoErr>(rc);
  return rc;
}

// Matters to vehicles with an entity identifier, by which the entity is found again under its new
// name. The request lives on the stack, so it is valid only while the message runs.
QoWord RenameH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!v || !v->entityId) return 0;
  QoTDISEntity req;
  req.idText = v->entityId;
  QoErr e = 0;
  req.objectName = QoUtGetInstName(path, e);
  e = 0;
  req.className = QoUtGetClassName(path, e);
  e = 0;
  Exec(path, QO_UPLOCAL, "RenameDISEntity", reinterpret_cast<QoWord>(&req), nullptr, e);
  return 0;
}

QoWord CorrectModelH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // One half turn in the first component, in radians. Being static, the array still exists after
  // the message has returned.
  static const double kOffset[3] = {M_PI, 0.0, 0.0};
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetModelRotOffset", reinterpret_cast<QoWord>(kOffset), e);
  return 0;
}

// Links message names to handlers. What NEW returns comes back as the data argument of the others,
// so the handlers of this table must agree on its type.
const QoTMethod kVehicle[] = {
    {"NEW", NewH, 0},
    {"SaveDISExt", SaveH, 0},
    {"LoadDISExt", LoadH, 0},
    {"LOADPP", LoadPPH, 0},
    {"UNLOAD", UnloadH, 0},
    {"DISProcessPDU", ProcessPduH, 0},
    {"SetDISEntityData", SetEntityDataH, 0},
    {"SetDISXmitterData", SetXmitterH, 0},
    {"RemDISXmitterData", RemXmitterH, 0},
    {"DISIsValidVClass", IsValidVClassH, 1},
    {"UiSetEboModOpt", SetEboModOptH, 0},
    {"AnimCycle", AnimCycleH, 0},
    {"RENAME", RenameH, 0},
};
const QoTMethod kCorrect[] = {
    {"DISCorrectModel", CorrectModelH, 0},
};

// ---- sensor
QoWord SnNewH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTDISSensor>(err);
  if (!s) return 0;
  s->settings = SettingsOf(path);
  return reinterpret_cast<QoWord>(s);
}
// Number 0 means that the sensor has no transmitter, so no line is written for it.
QoWord SnSaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Sn(data)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path ? path : "", 0);
    return -1;
  }
  if (Sn(data)->xmitter)
    std::fprintf(req->stream, "\t\tTransmitterID              %d\n", Sn(data)->xmitter);
  return 0;
}
QoWord SnLoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Sn(data)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    QoUtErrorPost(err, path ? path : "", 0);
    return -1;
  }
  std::string w, val;
  while (QoDbNextWord(req->stream, w)) {
    const std::string u = QoDbUpper(w);
    if (EndOf(req->stream, u, "DIS")) break;
    int32_t n = 0;
    // The value is parsed into n first, so text that is not a single number leaves the sensor's
    // earlier number alone.
    if (u.compare(0, 13, "TRANSMITTERID") == 0 && QoDbNextWord(req->stream, val) &&
        ParseInts(val, &n, 1))
      Sn(data)->xmitter = n;
  }
  return 0;
}
// Makes a sensor with a loaded number known to the vehicle. The argument on the stack is enough,
// since SetXmitterH copies its two fields into an entry. A refusal does not reach the caller, as
// the error stays in e.
QoWord SnLoadPPH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISSensor* s = Sn(data);
  if (!s || !s->xmitter) return 0;
  QoTDISXmitterArg a{s->xmitter, data};
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetDISXmitterData", reinterpret_cast<QoWord>(&a), e);
  return 0;
}
QoWord SnUnloadH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISSensor* s = Sn(data);
  if (!s) return 0;
  // The vehicle's entry refers to this sensor's record, so it has to go before the record is freed
  // below.
  if (s->xmitter) {
    QoTDISXmitterArg a{s->xmitter, data};
    QoErr e = 0;
    ExecFirst(path, QO_UPLOCAL, "RemDISXmitterData", reinterpret_cast<QoWord>(&a), e);
  }
  QoErr e = 0;
  QoMMemFree(s, e);
  return 0;
}
// The last stop of a Transmitter PDU that VehTransmitter sends down: the sensor takes its number
// from it if it has none, then passes the PDU up together with its own path.
QoWord SnXmitterPduH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISSensor* s = Sn(data);
  auto* pdu = reinterpret_cast<QoTDISPdu*>(arg);
  if (!s || !pdu) return 0;
  if (s->xmitter == 0) {
    // The radio number lies 6 octets into the body, after the 12-octet header, where
    // VehTransmitter reads it too. Octets 1 and 44 give 1 * 256 + 44 = 300.
    uint16_t radio = static_cast<uint16_t>((pdu->rec.octets[18] << 8) | pdu->rec.octets[19]);
    s->xmitter = radio;
  }
  // The message carries one word, so path and PDU travel behind a single address. The handler that
  // receives it relies on this order of the two fields, and on using them before the call returns.
  struct {
    const char* path;
    QoTDISPdu* pdu;
  } fwd{path, pdu};
  QoErr e = 0;
  ExecFirst(path, QO_UP, "DISDistributePDU", reinterpret_cast<QoWord>(&fwd), e);
  return 0;
}

const QoTMethod kSensor[] = {
    {"NEW", SnNewH, 0},       {"SaveDISExt", SnSaveH, 0}, {"LoadDISExt", SnLoadH, 0},
    {"LOADPP", SnLoadPPH, 0}, {"UNLOAD", SnUnloadH, 0},   {"DISXmitterPDU", SnXmitterPduH, 0},
};

// ---- received PDUs
// Types 1 and 3: only a PDU later than the last one taken counts; one far older than it
// comes from a misjudged hour and starts the order again.
bool InOrder(QoTDISVehicle* v, int32_t type, double t) {
  // Each type has its own item, so a detonation does not hold back an Entity State of an earlier
  // time. The null free function lets FreeItem release the record as a plain block.
  QoTDISTypeItem* it = QoDISTypeItem(v, type, nullptr);
  if (!it) return false;
  QoErr e = 0;
  if (!it->data) it->data = QoMMemNew<QoTDISTimeOrder>(e);
  auto* o = static_cast<QoTDISTimeOrder*>(it->data);
  if (!o) return false;
  // With 100.0 as the last time, 100.1 is taken, and 100.0 again is dropped as a duplicate. A time
  // older than 100.0 by more than QO_DIS_REORDER_WINDOW is taken and becomes the new last time;
  // otherwise a single PDU stamped an hour ahead would block the ones after it for that hour.
  if (o->seen && !(t > o->last) && !(o->last - t > QO_DIS_REORDER_WINDOW)) {
    QO_DIS_INFO(v->settings, kVeh, "PDU time: %f is OOD of last: %f", t, o->last);
    return false;
  }
  o->seen = 1;
  o->last = t;
  return true;
}

// Turns the received state into a segment for the vehicle's path. A PDU out of order is dropped
// with 0, since late datagrams are normal on a network and not a failure.
int32_t VehEState(const char* path, QoTDISVehicle* v, QoTDISPdu* pdu) {
  QO_DIS_INFO(v->settings, kVeh, "In Vehicle: %s EState PDU processor", path);
  const QoTDISPduRec& r = pdu->rec;
  if (!InOrder(v, 1, r.time)) return 0;
  const QoTDISEState& s = r.estate;
  QoTDeadReckonSeg seg{};
  seg.time = r.time;
  for (int k = 0; k < 3; ++k) {
    seg.position[k] = s.location[k];
    seg.velocity[k] = s.linearVelocity[k];
    seg.acceleration[k] = s.linearAcceleration[k];
    seg.angVelocity[k] = s.angularVelocity[k];
    seg.orientation[k] = s.orientation[k];
  }
  seg.algorithm = s.drAlgorithm;
  // Only the deactivation bit of the appearance is kept; the segment then ends the motion for the
  // same bit that QoDISCopyElementSet sets on output.
  seg.endFlag = static_cast<int32_t>(s.appearance & QO_DIS_DEACTIVATED);
  if (seg.endFlag)
    QO_DIS_INFO(v->settings, kVeh, "%s DIS EState PDU indicates entity is deactivated at %f", path,
                r.time);
  QoErr e = 0;
  QoVeDeadReckonAddState(reinterpret_cast<QoTVehicle*>(v->vehicleData), &seg, e);
  // Codes that QoVeStateOk accepts are not failures of the path, so they do not stop the
  // processing.
  if (e && !QoVeStateOk(e)) {
    QO_DIS_ERR(kVeh, "Error seting DIS Dead reconing parms for object: %s", path);
    return -1;
  }
  return 0;
}

// off counts from the start of the PDU, header included. The higher octet comes first on the wire:
// octets 1 and 44 give 300 on a machine of either byte order.
uint16_t Word16(const QoTDISPduRec& r, int32_t off) {
  return static_cast<uint16_t>((r.octets[off] << 8) | r.octets[off + 1]);
}

// Finds the sensor of the PDU's radio number, creating it at the first PDU, and sends the PDU to
// it. Radio 5 of a vehicle leads to the object T5 under the vehicle's path and "/Sensor".
int32_t VehTransmitter(const char* path, QoTDISVehicle* v, QoTDISPdu* pdu) {
  QO_DIS_INFO(v->settings, kVeh, "In Vehicle: %s Transmitter PDU processor", path);
  QoTList* list = XmitterList(v);
  if (!list) return -1;
  // the radio number follows the entity identifier of the body
  const int32_t radio = Word16(pdu->rec, QO_DIS_HEADER_LEN + 6);
  QoErr e = 0;
  QoTDISXmitter key{radio, 0};
  auto* x = static_cast<QoTDISXmitter*>(QoUtListGetEntry(&key, list, e));
  if (!x) {
    const std::string classPath = std::string(path) + "/Sensor";
    const std::string name = "T" + std::to_string(radio);
    const std::string sensorPath = classPath + "/" + name;
    if (!v->settings || QoDISCreateObject(v->settings, classPath, name, sensorPath)) {
      QO_DIS_ERR(kVeh, "Error creating PYX Object %s/%s", classPath.c_str(), name.c_str());
      return -1;
    }
    QO_DIS_INFO(v->settings, kVeh, "Created Transmitter: %s/%s", classPath.c_str(), name.c_str());
    // The entry is made once the object exists, so a failed creation leaves none behind and the
    // next PDU tries again. SnNewH sets no number, and the sensor gets one from the PDU sent
    // below.
    x = QoMMemNew<QoTDISXmitter>(e);
    if (!x) return -1;
    e = 0;
    *x = QoTDISXmitter{radio, QoUtGetInstData(sensorPath.c_str(), e)};
    QoUtListAddEntry(x, list, e);
  }
  e = 0;
  // The path is asked for anew from the stored record instead of being kept, so a renamed vehicle
  // or sensor is still reached. The text belongs to this function and is freed after the message.
  char* sp = QoUtGetInstPath(x->data, e);
  if (!sp) {
    QO_DIS_ERR(kVeh, "Error getting transmitter path name for transmitter %d of %s", radio, path);
    return -1;
  }
  QO_DIS_INFO(v->settings, kVeh, "PDU for %s", sp);
  e = 0;
  ExecFirst(sp, QO_LOCAL, "DISXmitterPDU", reinterpret_cast<QoWord>(pdu), e);
  QoMMemFree(sp, e);
  return 0;
}

}  // namespace

// The table is static and stays owned here; count may be null when the caller does not need the
// length.
const QoTMethod* QoDISVehicleMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kVehicle));
  return kVehicle;
}
const QoTMethod* QoDISCorrectModelMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kCorrect));
  return kCorrect;
}
const QoTMethod* QoDISSensorMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSensor));
  return kSensor;
}

// Finds the item of a type or makes it. freeFn is stored only when the item is made and ignored
// later, so users of one type must agree on it and on what data points to. The caller fills data;
// null comes back when memory runs out.
QoTDISTypeItem* QoDISTypeItem(QoTDISVehicle* v, int32_t type, void (*freeFn)(void*)) {
  QoErr e = 0;
  QoTDISTypeItem key{type, nullptr, nullptr};
  if (auto* it = static_cast<QoTDISTypeItem*>(QoUtListGetEntry(&key, v->typeItems, e))) return it;
  auto* it = QoMMemNew<QoTDISTypeItem>(e);
  if (!it) return nullptr;
  it->type = type;
  it->freeFn = freeFn;
  QoUtListAddEntry(it, v->typeItems, e);
  return it;
}

// The switch relies on the header and body having been decoded into the record already. A type
// without a case is reported and gives -1.
int32_t QoDISVehicleProcessPDU(const char* path, QoTDISVehicle* v, QoTDISPdu* pdu) {
  if (!v || !pdu) return -1;
  const QoTDISPduRec& r = pdu->rec;
  switch (r.type) {
    case 1:
      return VehEState(path, v, pdu);
    case 3:
      QO_DIS_INFO(v->settings, kVeh, "In Vehicle: %s Detonation PDU processor", path);
      // The result is not used: the call keeps the time of the latest detonation and logs one that
      // comes late, and the status is 0 either way.
      InOrder(v, 3, r.time);
      return 0;
    case 4:
      QO_DIS_INFO(v->settings, kVeh, "In Vehicle: %s Collision PDU processor", path);
      // The collision is logged and changes nothing. Two identifiers of three 16-bit numbers
      // follow the header: octets 12 to 17 name the reporting entity and 18 to 23 the other one.
      QO_DIS_INFO(v->settings, kVeh,
                  "Object: %s (Entity %d:%d:%d) reported collision with Entity %d:%d:%d at %f",
                  path, Word16(r, 12), Word16(r, 14), Word16(r, 16), Word16(r, 18), Word16(r, 20),
                  Word16(r, 22), r.time);
      return 0;
    case 25:
      return VehTransmitter(path, v, pdu);
    default:
      QO_DIS_ERR(kVeh, "Vehicle PDU Processing doesn't support PDU Type %d", r.type);
      return -1;
  }
}

// Writes the two blocks that ReadInput and ReadOutput take back, so a keyword changed here must
// change there as well. Optional values are left out when unset, and reading then leaves those
// fields as they were.
void QoDISVehicleSave(FILE* f, const QoTDISVehicle* v) {
  std::fprintf(f, "\n\t\tBegin Input\n\n");
  if (v->entityId) std::fprintf(f, "\t\t\tEntityID                   %s\n", v->entityId);
  if (v->entityType)
    Type7(f, "\t\t\tEntityType                 %d:%d:%d:%d:%d:%d:%d\n", *v->entityType);
  if (v->modelFile && *v->modelFile)
    std::fprintf(f, "\t\t\tModel                      %s\n", v->modelFile);
  std::fprintf(f, "\n\t\tEnd Input\n\n");
  std::fprintf(f, "\n\t\tBegin Output\n\n");
  std::fprintf(f, "\t\t\tEnable                     %s\n", v->outputEnable ? "On" : "Off");
  std::fprintf(f, "\t\t\tForceID                    %d\n", v->estate.force);
  std::fprintf(f, "\t\t\tEntityID                   %d:%d:%d\n", v->estate.site,
               v->estate.application, v->estate.entity);
  Type7(f, "\t\t\tPriEntityType              %d:%d:%d:%d:%d:%d:%d\n", v->estate.entityType);
  Type7(f, "\t\t\tAltEntityType              %d:%d:%d:%d:%d:%d:%d\n", v->estate.altEntityType);
  // The marking may fill its 11 octets without a closing zero, so it is printed from a copy with
  // one more octet that holds the zero.
  char m[12];
  std::memcpy(m, v->estate.marking, 11);
  m[11] = 0;
  if (m[0]) std::fprintf(f, "\t\t\tMarking                    %s\n", m);
  std::fprintf(f, "\t\t\tDistanceThresh             %f\n", v->distThresh);
  std::fprintf(f, "\n\t\tEnd Output\n\n");
}

// Runs the parser over the DIS block; it calls the two readers with the vehicle's record as their
// data. Nothing is reported back: without a parser table the vehicle keeps the settings it had.
void QoDISVehicleLoad(FILE* f, QoTDISVehicle* v) {
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (!table) return;
  const QoWord d = reinterpret_cast<QoWord>(v);
  QoDbParserAddKeyword(table, "Input", ReadInput, d, e);
  QoDbParserAddKeyword(table, "Output", ReadOutput, d, e);
  QoDbParserParse(f, table, "DIS", e);
  QoDbParserDelete(table, e);
}
