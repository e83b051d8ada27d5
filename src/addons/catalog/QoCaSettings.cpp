// The ClsApp extension: one close-approach settings record per object, saved as a block of
// the object's Extensions section.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/vehicles/reports/QoCaDetail.h"

namespace {

// A plain cast without a check: null data stays null, so the methods test the result before they
// use it.
QoTCaSettings* Rec(QoWord data) { return reinterpret_cast<QoTCaSettings*>(data); }

// The new record is returned as a word, and the other methods turn that word back with Rec. Failed
// lookups go to the local e, so err stays 0 and a record is still made with its defaults.
QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* s = new QoTCaSettings();
  QoErr e = 0;
  if (path) s->primary = QoUtGetInstData(path, e);
  e = 0;
  auto* dir = path ? reinterpret_cast<const char*>(ExecFirst(
                         path, QO_UPLOCAL, "GenDbGetDir", reinterpret_cast<QoWord>("Satellite"), e))
                   : nullptr;
  if (dir && *dir && !e) {
    // The directory text is copied before a separator is added. "/data/sat" gives
    // "/data/sat/pyxAllTLE.sd", while a directory that already ends in a slash or backslash gets
    // no second one.
    std::string db = dir;
    if (db.back() != '/' && db.back() != '\\') db += '/';
    QoCaSetDatabase(s, db + "pyxAllTLE.sd");
  } else {
    QoCaSetDatabase(s, "*No satDB*");
  }
  return reinterpret_cast<QoWord>(s);
}

// The list and the database text are reached through the record, so they must go before the
// delete. The text comes from QoCaSetDatabase, which is why QoMMemFree and not delete releases it.
QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCaSettings* s = Rec(data);
  if (!s) return 0;
  QoErr e = 0;
  QoUtListDeleteShallow(s->accesses, e);
  QoMMemFree(s->collisionDb, e);
  delete s;
  return 0;
}

bool IsScenario(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return cls && std::strcmp(cls, "Scenario") == 0;
}

// A Scenario's block is written without the CollisionDB line. An object whose class name cannot be
// found counts as no Scenario and gets the line.
QoWord Save(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Rec(data)) return 0;
  QoCaSettingsSave(req->stream, Rec(data), !IsScenario(path));
  return 0;
}

QoWord Load(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Rec(data)) return 0;
  QoCaSettingsLoad(req->stream, Rec(data));
  return 0;
}

// The address of the field inside the record is returned, not a copy, so it is valid only until
// Unload. QoCaSettingsOf computes the record's start from this address, so the method must keep
// pointing at range itself.
QoWord Range(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->range) : 0;
}
QoWord Interval(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->start) : 0;
}
QoWord WinStart(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->launchStart) : 0;
}
QoWord WinStop(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->launchStop) : 0;
}
// With a shift of -60, an interval of 100 to 700 becomes 40 to 640, so its length is kept. A null
// shift or a missing record changes nothing.
QoWord EpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* shift = reinterpret_cast<const double*>(arg);
  if (Rec(data) && shift) {
    // the launch window is relative to the interval: it does not move
    Rec(data)->start += *shift;
    Rec(data)->stop += *shift;
    Rec(data)->minima.clear();  // its times are epoch seconds
  }
  return 0;
}

}  // namespace

QoWord QoCaDetailsList(const char* path, QoWord data, QoWord arg, QoErr& err);

// QoCaSettingsLoad knows these keys by their upper-case spelling, so a key renamed here must be
// renamed in its tables too, with the old one kept there for files already saved.
void QoCaSettingsSave(FILE* f, const QoTCaSettings* s, bool withDatabase) {
  auto yes = [](int32_t v) { return v ? "Yes" : "No "; };
  // a value the short format cannot hold is written with every digit, so it reads back as it was
  std::fprintf(f, "\t\tRangeConstraint         %s\n", QoUtStrExactNumber("%.3f", s->range).c_str());
  std::fprintf(f, "\t\tApoPeriPad              %s\n",
               QoUtStrExactNumber("%.3f", s->apoPeriPad).c_str());
  std::fprintf(f, "\t\tOrbitPathPad            %s\n",
               QoUtStrExactNumber("%.3f", s->orbitPathPad).c_str());
  std::fprintf(f, "\t\tTimeDistPad             %s\n",
               QoUtStrExactNumber("%.3f", s->timePad).c_str());
  std::fprintf(f, "\t\tOutOfDate               %s\n",
               QoUtStrExactNumber("%.3f", s->outOfDate).c_str());
  std::fprintf(f, "\t\tLaunchWindowStart       %s\n",
               QoUtStrExactNumber("%.3f", s->launchStart).c_str());
  std::fprintf(f, "\t\tLaunchWindowStop        %s\n",
               QoUtStrExactNumber("%.3f", s->launchStop).c_str());
  std::fprintf(f, "\t\tShowLine                %s\n", yes(s->showLine));
  std::fprintf(f, "\t\tAnimHighlight           %s\n", yes(s->animHighlight));
  std::fprintf(f, "\t\tStaticHighlight         %s\n", yes(s->staticHighlight));
  // The path goes out as the rest of its line, and a null one as empty text. When the line is left
  // out, loading keeps the path that New has set.
  if (withDatabase)
    std::fprintf(f, "\t\tCollisionDB             %s\n", s->collisionDb ? s->collisionDb : "");
}

// Keys may come in any order, and the later of two equal keys wins. Unknown words are passed over.
// Reading stops at the end of the words or at END followed by ClsApp, and a setting that is not in
// the block keeps its value.
void QoCaSettingsLoad(FILE* f, QoTCaSettings* s) {
  struct Num {
    const char* key;
    double QoTCaSettings::*field;
  };
  // APOGEETHRESHOLD and PERIGEETHRESHOLD are accepted on reading but not written by
  // QoCaSettingsSave. Both set apoPeriPad, so if a block has both, the later one stays.
  static const Num nums[] = {
      {"RANGECONSTRAINT", &QoTCaSettings::range},
      {"APOPERIPAD", &QoTCaSettings::apoPeriPad},
      {"ORBITPATHPAD", &QoTCaSettings::orbitPathPad},
      {"TIMEDISTPAD", &QoTCaSettings::timePad},
      {"OUTOFDATE", &QoTCaSettings::outOfDate},
      {"APOGEETHRESHOLD", &QoTCaSettings::apoPeriPad},
      {"PERIGEETHRESHOLD", &QoTCaSettings::apoPeriPad},
      {"LAUNCHWINDOWSTART", &QoTCaSettings::launchStart},
      {"LAUNCHWINDOWSTOP", &QoTCaSettings::launchStop},
  };
  struct Flag {
    const char* key;
    int32_t QoTCaSettings::*field;
  };
  static const Flag flags[] = {{"SHOWLINE", &QoTCaSettings::showLine},
                               {"ANIMHIGHLIGHT", &QoTCaSettings::animHighlight},
                               {"STATICHIGHLIGHT", &QoTCaSettings::staticHighlight}};
  // Only as many characters as the key has are compared, so a longer word matches too: "NONE"
  // counts as NO. A word shorter than the key does not match.
  auto starts = [](const std::string& w, const char* key) {
    return w.compare(0, std::strlen(key), key) == 0;
  };
  std::string w, v;
  while (QoDbNextWord(f, w)) {
    const std::string k = QoDbUpper(w);
    // Once a row has matched, done keeps later rows from matching the same word and reading a
    // further word as their value.
    bool done = false;
    for (const Num& n : nums)
      if (!done && starts(k, n.key)) {
        done = true;
        double x = 0;
        // a value that is no number leaves the setting as it was
        if (QoDbReadWord(f, v) && QoDbNumberWord(v, x)) s->*(n.field) = x;
      }
    for (const Flag& g : flags)
      if (!done && starts(k, g.key)) {
        done = true;
        // A value that starts with neither YES nor NO, such as "1", is consumed but leaves the
        // flag as it was.
        if (QoDbReadWord(f, v)) {
          const std::string u = QoDbUpper(v);
          if (starts(u, "YES"))
            s->*(g.field) = 1;
          else if (starts(u, "NO"))
            s->*(g.field) = 0;
        }
      }
    if (done) continue;
    if (starts(k, "COLLISIONDB")) {
      QoCaSetDatabase(s, QoUtStrReadLine(f));
    } else if (starts(k, "END")) {
      // The word after END is consumed in either case. If it names something other than ClsApp,
      // the loop goes on; if there is none, loading ends.
      if (!QoDbReadWord(f, v) || starts(QoDbUpper(v), "CLSAPP")) return;
    }
  }
}

// The new text is made before the old one is freed, so when it cannot be made the record keeps its
// former path. The record owns the text until the next call or Unload.
void QoCaSetDatabase(QoTCaSettings* s, const std::string& path) {
  QoErr e = 0;
  char* t = QoDbNewText(path, e);
  if (!t) return;
  QoMMemFree(s->collisionDb, e);
  s->collisionDb = t;
}

// Returns the object's own record, not a copy, so changes through it take effect at once. The
// result is null when the call fails or the object has no record.
QoTCaSettings* QoCaSettingsOf(const char* path) {
  QoErr e = 0;
  auto* range = reinterpret_cast<char*>(ExecFirst(path, QO_LOCAL, "ClsAppRange", 0, e));
  if (!range || e) return nullptr;
  // the record is standard-layout: its range constraint is where ClsAppRange points
  return reinterpret_cast<QoTCaSettings*>(range - offsetof(QoTCaSettings, range));
}

// The table is static, so callers must not free it. A null count is allowed here and in Joined.
const QoTMethod* QoCaExtMethods(int32_t* count) {
  static const QoTMethod methods[] = {
      {"NEW", New, 0},
      {"SaveClsAppExt", Save, 0},
      {"LoadClsAppExt", Load, 0},
      {"UNLOAD", Unload, 0},
      {"DetailsList", QoCaDetailsList, 0},
      {"ClsAppRange", Range, 0},
      {"ClsAppInterval", Interval, 0},
      {"LaunchWinStart", WinStart, 0},
      {"LaunchWinStop", WinStop, 0},
      {"EpochUpdate", EpochUpdate, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(methods));
  return methods;
}

const QoTMethod* QoCaRmtMsgMethods(int32_t* count, bool scenario);

namespace {
// Each of the two tables is filled on its first request and not changed afterwards, so the pointer
// returned stays valid. They share the extension's rows and differ in those QoCaRmtMsgMethods
// gives for the scenario flag.
const QoTMethod* Joined(int32_t* count, bool scenario) {
  static std::vector<QoTMethod> tables[2];
  std::vector<QoTMethod>& t = tables[scenario ? 1 : 0];
  if (t.empty()) {
    int32_t n = 0;
    const QoTMethod* a = QoCaExtMethods(&n);
    t.assign(a, a + n);
    // This call overwrites n, so the first table's rows have to be copied before it.
    const QoTMethod* b = QoCaRmtMsgMethods(&n, scenario);
    t.insert(t.end(), b, b + n);
  }
  if (count) *count = static_cast<int32_t>(t.size());
  return t.data();
}
}  // namespace

const QoTMethod* QoCaExtVehicleMethods(int32_t* count) { return Joined(count, false); }
const QoTMethod* QoCaExtScenarioMethods(int32_t* count) { return Joined(count, true); }
