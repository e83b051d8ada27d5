/*
 * Turns catalogue records and element sets into satellites that carry an orbit. A record takes two
 * steps: QoGdSatMakeSelection joins it with its element set and companion records, then
 * QoGdSatAddInstances hands the finished selections to the shared creation walk, which calls back
 * SatName and SatApply for each object. QoGdSatCreateFromElementSets needs no records and makes or
 * updates satellites straight from the sets. Both ways meet in SetElements, which puts the
 * elements on the vehicle's path and propagates on request. Sets and records are joined by
 * catalogue number, and the selection step counts on both being in ascending order of it.
 */
#include "addons/catalog/QoGdSatDb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kFile = "QoGdSatDb";
constexpr const char* kDb = "Satellite";

void Post(QoErr code, int line, const std::string& text = std::string()) {
  QoGdPostText(code, kFile, line, text);
}

// The sort key of a set: "00005" gives 5, while a name that starts with a letter, or a null set,
// gives 0. The binary search in QoGdSatMakeSelection is right only if the list is ordered by this
// same value.
int64_t SetKey(const QoTTle* t) { return t ? QoGdIntValue(t->name) : 0; }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// Lives on the stack of QoGdSatAddInstances and reaches the callbacks as an untyped pointer. A
// field that the schema lacks stays null, and the callbacks test for that before they read it.
struct Fields {
  const QoTGdField *name = nullptr, *ssc = nullptr, *mass = nullptr;
  const QoTGdSatOptions* opt = nullptr;
  std::string file;  // the main file, by its extension, for what is said of its records
};

// Returns the raw column text. The walk trims it, cleans it and makes it unique, and an empty
// result makes the walk skip the selection.
std::string SatName(const QoTGdDatabase*, const std::string& rec, void* data) {
  const Fields& f = *static_cast<Fields*>(data);
  return f.name ? QoGdFieldText(rec, *f.name) : std::string();
}

// The element record of a set, with the options' step and module; null when it does not parse.
QoTMsgp4Elem* ElementOf(const QoTTle* tle, const QoTGdSatOptions* opt, QoErr& err) {
  QoTMsgp4Elem* r = QoVeMsgp4FromTle(tle, err);
  if (!r) return nullptr;
  // Without options the step and module stay as the parsed record has them.
  if (opt) {
    r->timeStep = opt->step;
    r->module = static_cast<QoWord>(opt->externalModule);
  }
  return r;
}

// The elements must be on the path before the propagation is asked for, because both calls address
// the same "MSGP4" entry; if setting them fails, nothing is propagated.
void SetElements(QoTVehicle* veh, const QoTTle* tle, const QoTGdSatOptions* opt, QoErr& err) {
  err = 0;
  QoTMsgp4Elem* r = ElementOf(tle, opt, err);
  if (!r) return;
  QoVePathSetProp(&veh->path, QO_VE_PATH_ORBIT, "MSGP4", r, 1, err);
  if (err) return;
  if (opt && opt->propagate) {
    QoTUtInterval iv{};
    // Stays null unless the options give an interval, so that the path's own is used.
    const QoTUtInterval* req = nullptr;
    if (opt->interval) {
      iv.start = opt->interval[0];
      iv.stop = opt->interval[1];
      req = &iv;
    }
    QoVePathPropagate(&veh->path, req, QO_VE_PATH_ORBIT, "MSGP4", err);
  }
}

// Runs after the walk has sent LOADDEFAULT and before it draws, so values set here come on top of
// the defaults. Only a failing element set is returned in err; a missing set or an unreadable mass
// is posted while the satellite is kept.
void SatApply(const char* path, const QoTGdDatabase*, const QoTGdSelection* sel,
              const std::string& rec, void* data, QoErr& err) {
  err = 0;
  const Fields& f = *static_cast<Fields*>(data);
  QoErr e = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
  if (!veh) return;
  if (sel->tle) {
    SetElements(veh, sel->tle, f.opt, err);
    if (err)
      Post(err, __LINE__, std::string("The element set of ") + path + " could not be propagated");
  } else {
    // A set of the catalogue number alone cannot be propagated: the satellite is made and left
    // without orbit, and the user is told which number had no set.
    const std::string ssc = f.ssc ? Trim(QoGdFieldText(rec, *f.ssc)).substr(0, 5) : std::string();
    Post(QO_GD_ERR, __LINE__,
         "No element set for catalogue number " + ssc + ": " + path + " is left unpropagated");
  }
  // Asked after the elements went in, so that the answer belongs to the new orbit. If the query
  // fails or gives nothing, the flag keeps its value; it is only ever raised here.
  QoErr pe = 0;
  auto* period = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UPLOCAL, "Period", reinterpret_cast<QoWord>(path), pe));
  if (!pe && period && QoGdSatIsGeosync(*period)) veh->geosync = 1;
  if (f.mass) {
    // a mass that is no number is said with its record and field, and no mass is set from it
    const std::string text = Trim(QoGdFieldText(rec, *f.mass));
    char* end = nullptr;
    // A blank field counts as a mass of 0 and is stored as such.
    const double mass = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // The whole text has to be a finite number: "1e3" is taken as 1000, "12.5kg" stops at the k
    // and is refused, and "nan" parses but fails the finite test.
    if (!text.empty() && (!end || *end || !std::isfinite(mass))) {
      const std::string ssc = f.ssc ? Trim(QoGdFieldText(rec, *f.ssc)) : std::string();
      // Columns are given counting from 1 with both ends included: offset 10 and length 5 are
      // reported as columns 11 to 15.
      Post(QO_GD_ERR, __LINE__,
           "Satellite database " + f.file + ", the record of SSC Number " + ssc +
               ": the Mass field \"" + text + "\" (columns " + std::to_string(f.mass->offset + 1) +
               " to " + std::to_string(f.mass->offset + f.mass->length) + ") is no number; " +
               path + " takes no mass from it");
      return;
    }
    // Mass properties are made only when the vehicle has none yet, so existing ones keep their
    // other values.
    if (!veh->massProps) veh->massProps = QoMMemNew<QoTVeMassProps>(e);
    if (veh->massProps) veh->massProps->mass = mass;
  }
}

}  // namespace

// The bounds are 86164.09054 s less and plus 1800 s. A period of 86400 passes, 43200 does not, and
// NaN fails both comparisons.
bool QoGdSatIsGeosync(double period) { return 84364.09054 < period && period < 87964.09054; }

QoTList* QoGdSatBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err) {
  return QoGdDefaultBrowse(ownerPath, dbName, search, err);
}

// Finds the set by binary search and the companion records by a forward walk that remembers its
// place in each file. The main file's own record is not added here: the caller has to put it into
// the selection, since the creation walk skips a selection without it.
void QoGdSatMakeSelection(const char* ownerPath, const char* record, QoTList* sets, QoTList* opened,
                          QoTGdSelection* sel, QoErr& err) {
  err = 0;
  if (!ownerPath || !record || !sel) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, kDb, err);
  if (!db) return;
  const QoTGdField* keyField = QoGdFileField(QoGdSchemaFile(db, db->mainFileExt), db->keyFieldName);
  if (!keyField) {
    err = QO_GD_ERR;
    Post(err, __LINE__,
         "The Satellite schema has no key field " + db->keyFieldName + " in " + db->mainFileExt);
    return;
  }
  const std::string rec = record;
  const int64_t key = QoGdIntValue(QoGdFieldText(rec, *keyField));
  // The sets are sorted by their names' numbers: the first not below the key is the walk's end.
  if (sets && sets->count > 0) {
    // With names 5, 11, 20 and key 11, the range 0..3 shrinks to 0..1 and then to 1..1, so entry 1
    // is taken. Among equal names the first is found, and a key above all of them ends at count,
    // which the next test catches.
    int32_t lo = 0, hi = sets->count;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (SetKey(static_cast<const QoTTle*>(sets->entries[mid])) < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo < sets->count) {
      auto* t = static_cast<const QoTTle*>(sets->entries[lo]);
      if (SetKey(t) == key) {
        // The selection owns its set, and QoGdSelectionFree deletes it. An earlier one is
        // therefore freed here, and a copy is stored rather than the list's entry.
        delete sel->tle;
        sel->tle = QoAsMSGP4CopyTle(t, err);
      }
    }
  }
  for (int32_t i = 0; opened && i < opened->count; ++i) {
    auto* file = static_cast<QoTGdFileRecords*>(opened->entries[i]);
    if (file->ext == db->mainFileExt) continue;
    const QoTGdField* k = QoGdFileField(QoGdSchemaFile(db, file->ext), db->keyFieldName);
    // A companion file without a field of the key's name cannot be joined and adds nothing.
    if (!k) continue;
    // After key 100 stopped at record 7, key 120 goes on from 7, while 90 starts again at 0. An
    // equal key also starts again, because its records lie before the remembered place.
    size_t at = key > file->resumeKey ? file->resumeAt : 0;
    for (; at < file->records.size(); ++at) {
      const int64_t v = QoGdIntValue(QoGdFieldText(file->records[at], *k));
      // Relies on the file's records ascending by key; a record out of order would hide those
      // after it.
      if (v > key) break;
      if (v == key) sel->records.push_back({file->ext, file->records[at]});
    }
    // Points at the first record above the key, or past the end, which is where the next larger
    // key has to begin.
    file->resumeAt = at;
    file->resumeKey = key;
  }
}

QoTList* QoGdSatAddInstances(const char* parentPath, QoTList* selections, void* options,
                             QoErr& err) {
  err = 0;
  if (!parentPath || !selections) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(parentPath, kDb, err);
  if (!db) return nullptr;
  const QoTGdFile* mf = QoGdSchemaFile(db, db->mainFileExt);
  Fields f;
  f.name = QoGdFileField(mf, "Common Name");
  f.ssc = QoGdFileField(mf, "SSC Number");
  f.mass = QoGdFileField(mf, "Mass");
  f.opt = static_cast<const QoTGdSatOptions*>(options);
  f.file = "(" + db->mainFileExt + ")";
  // The walk finishes before this function returns, so handing it the address of the local f is
  // enough. The 2 is the number of new satellites from which a constellation is made.
  QoTGdAddSpec spec{kDb,
                    "Satellite",
                    1,
                    f.opt ? f.opt->constellation : 0,
                    f.opt ? f.opt->constellationName.c_str() : "",
                    2,
                    "AddInstsToConst",
                    SatName,
                    SatApply,
                    &f};
  return QoGdAddInstancesWalk(parentPath, selections, spec, err);
}

// On failure the file is named in a posted message and err is set; the result is whatever the
// reader left in the list pointer.
QoTList* QoGdSatReadElementSets(const char* file, int32_t kind, QoErr& err) {
  err = 0;
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile(file, kind == 2 ? "tle-" : nullptr, &sets, err);
  if (err)
    Post(err, __LINE__,
         std::string("Cannot read the element-set file ") + (file ? file : "(none)"));
  return sets;
}

void* QoGdSatReadElementSetsFn(const char* file, int32_t kind, QoErr& err) {
  return QoGdSatReadElementSets(file, kind, err);
}

// Gives the main records that belong to the sets, in the order of the sets. A set without a record
// is left out. The entries point into the strings held by lr->opened, so that list has to outlive
// the result.
QoTList* QoGdSatCrossReference(const char* ownerPath, void* loadRecord, QoErr& err) {
  err = 0;
  auto* lr = static_cast<QoTGdSatLoadRecord*>(loadRecord);
  if (!ownerPath || !lr) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  QoTGdDatabase* db = QoGdGetDatabase(ownerPath, kDb, err);
  if (!db) return nullptr;
  QoErr e = 0;
  // Replacing the opened files ends the life of the records that an earlier result pointed to.
  QoUtListDelete(lr->opened, e);
  lr->opened = QoGdNewFileList(err);
  if (!lr->opened) return nullptr;
  QoGdOpenFiles(db, lr->dbFile.c_str(), lr->opened, nullptr, err);
  QoTGdFileRecords* main = nullptr;
  for (int32_t i = 0; !err && i < lr->opened->count; ++i) {
    auto* r = static_cast<QoTGdFileRecords*>(lr->opened->entries[i]);
    if (r->ext == db->mainFileExt) main = r;
  }
  const QoTGdField* key = QoGdFileField(QoGdSchemaFile(db, db->mainFileExt), db->keyFieldName);
  if (!main || !key) return nullptr;
  QoTList* out = nullptr;
  for (int32_t i = 0; lr->sets && i < lr->sets->count; ++i) {
    auto* t = static_cast<const QoTTle*>(lr->sets->entries[i]);
    // The length is bounded by the array, so a line that fills it without a terminator is still
    // read correctly.
    const std::string line(t->line1, strnlen(t->line1, sizeof t->line1));
    const int64_t n = line.size() > 2 ? QoGdIntValue(line.substr(2, 5)) : 0;
    for (const std::string& r : main->records) {
      if (QoGdIntValue(QoGdFieldText(r, *key)) != n) continue;
      // Made at the first match, so a null result with no error means that no set had a record.
      if (!out) out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
      if (out) QoUtListAddEntry(const_cast<char*>(r.c_str()), out, e);
      break;
    }
  }
  return out;
}

// Options are required here, unlike in QoGdSatAddInstances. A set that fails is posted and the
// loop goes on, so a list can come back together with err, which then holds the last failure.
QoTList* QoGdSatCreateFromElementSets(const char* parentPath, void* setsArg, void* options,
                                      QoErr& err) {
  err = 0;
  auto* sets = static_cast<QoTList*>(setsArg);
  auto* opt = static_cast<const QoTGdSatOptions*>(options);
  if (!parentPath || !sets || !opt) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  if (!QoGdGetDatabase(parentPath, kDb, err)) return nullptr;
  const std::string slot = std::string(parentPath) + "/Satellite";
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  std::string last;
  QoErr e = 0;
  for (int32_t i = 0; i < sets->count; ++i) {
    auto* t = static_cast<const QoTTle*>(sets->entries[i]);
    std::string name = QoGdObjectName(t->name);
    if (name.empty()) {
      Post(QO_GD_ERR, __LINE__,
           "Element set " + std::to_string(i + 1) + " has no name; it is skipped");
      continue;
    }
    QoErr fe = 0;
    const bool taken = !QoUtIsInstNameFree(slot.c_str(), name.c_str(), fe);
    // An update sends the new set to the existing object and creates nothing. Such an object does
    // not enter the returned list and so does not join the constellation either.
    if (taken && opt->updateExisting) {
      QoErr ue = 0;
      ExecFirst((slot + "/" + name).c_str(), QO_LOCAL, "UpdateMsgp4", reinterpret_cast<QoWord>(t),
                ue);
      if (ue) {
        err = ue;
        Post(ue, __LINE__, "Cannot update the element set of " + slot + "/" + name);
      }
      continue;
    }
    if (taken) name = QoGdUniqueName(slot, name, fe);
    QoErr ce = 0;
    if (!name.empty()) QoUtCreateInst(slot.c_str(), name.c_str(), ce);
    if (name.empty() || ce) {
      err = ce ? ce : QO_GD_ERR;
      Post(err, __LINE__, "Cannot create a satellite for element set " + t->name);
      continue;
    }
    const std::string path = slot + "/" + name;
    Exec(path.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
    ExecFirst(path.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(path.c_str()), e);
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path.c_str(), e));
    if (veh) {
      QoErr se = 0;
      SetElements(veh, t, opt, se);
      if (se) {
        err = se;
        Post(se, __LINE__, "The element set of " + path + " could not be set or propagated");
      }
    }
    Exec(path.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
    QoUtListAddEntry(veh, out, e);
    last = path;
  }
  // The browser and graphics messages go out once for the whole list, through the last satellite
  // made; an empty path means that none was made.
  if (!last.empty()) {
    ExecFirst(last.c_str(), QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(out), e);
    ExecFirst(last.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  if (opt->constellation && out->count >= 2) {
    // A constellation that fails does not reach err, since the satellites themselves exist.
    QoErr ke = 0;
    QoGdMakeConstellation(parentPath, opt->constellationName.c_str(), out, "AddInstsToConst", ke);
  }
  return out;
}
