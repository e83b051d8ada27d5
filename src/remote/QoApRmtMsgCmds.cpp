// The Application's command set, and the commands that create, load, save and remove objects.
#include "remote/QoApRmtMsgCmds.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtErrors.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVehicle.h"
#include "platform/PxClock.h"
#include "platform/PxConfig.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"

namespace {

using Words = std::vector<std::string>;
// The object system passes arguments and results as one integer-sized word, so a pointer travels
// through ExecFirst and Exec in this form. The word carries no ownership: what it points to must
// outlive the call.
QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }

// The default separators cut at blanks, tabs and line ends, so a word from here holds none of
// them; LOAD cuts its own text because file names may hold blanks.
Words Split(const char* text, const char* seps = " \t\r\n") { return QoRmtArgWords(text, seps); }
std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for a negative char, which
  // bytes above 0x7F are where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Heap text for a message's reply, for a list entry or for a caller's text pointer; text made here
// is released with QoMMemFree.
char* NewText(const std::string& s) { return QoUtFileNewText(s.c_str()); }

// The path that the objects below the Application are named from: callers append "/Scenario" to
// it, so trailing slashes are cut to avoid a doubled one. A lone "/" is kept. The handler's text
// is freed here once it is copied.
std::string AppPrefix(const char* path) {
  QoErr e = 0;
  auto* p = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "PrefixApStr", W(""), e));
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
// The completed path, or empty.
std::string Resolve(const char* asker, const std::string& path) {
  // Callers test the returned string for emptiness only; the error value is dropped, and the
  // allocated path is freed after it is copied.
  QoErr e = 0;
  char* r = QoUtRmtMsgResolvePath(asker, path.c_str(), e);
  std::string s = r ? r : "";
  if (r) QoMMemFree(r, e);
  return s;
}
// Path of the loaded scenario, or empty when there is none or the question failed. NEW and LOAD
// rely on an empty answer meaning that a scenario may be created.
std::string ScenarioRoot(const char* app) {
  QoErr e = 0;
  auto* r = reinterpret_cast<char*>(ExecFirst(app, QO_DOWN, "RootPath", 0, e));
  std::string s = r && !e ? r : "";
  if (r) QoMMemFree(r, e);
  return s;
}
// Counts instances of the Scenario class under the Application instead of asking for a path; a
// failed count reads as no scenario.
bool HasScenario(const char* app) {
  QoErr e = 0;
  return QoUtGetNumInst((AppPrefix(app) + "/Scenario").c_str(), e) > 0 && !e;
}
// The database folder, copied into a string because LOAD and SAVE hold the old value while they
// switch to another folder. Unlike the text in AppPrefix, the one behind this pointer is not freed
// here. An error and an empty folder look the same to the caller.
std::string Database(const char* path) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
  return t && !e ? t : "";
}
void SetDBase(const char* path, const std::string& dir, QoErr& err) {
  err = 0;
  ExecFirst(path, QO_UPLOCAL, "SetDBase", W(dir.c_str()), err);
}
// asked each time: the shell's record goes with the shell, and a kept copy would outlive it
QoWord WinInfo(const char* path) {
  QoErr e = 0;
  return ExecFirst(path, QO_UPLOCAL, "WinInfo", 0, e);
}
// Calls come in pairs, on and then off, around work that takes time. Errors are dropped: a command
// goes on whether or not anything shows the busy state.
void Busy(const char* path, bool on) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}
// For messages whose outcome does not decide the command: both the result and the error are
// dropped. Where a failure matters, the code calls ExecFirst with an error variable of its own.
void Send(const char* path, int32_t dir, const char* msg, QoWord arg = 0) {
  QoErr e = 0;
  ExecFirst(path, dir, msg, arg, e);
}
QoTList* SortedTextList() {
  QoErr e = 0;
  return QoRmtSortedTextList(e);
}

// Name rule installed through QoApRmtMsgSetNameCheck. While it is null, ValidName accepts every
// name that is not empty, and NEW still applies its own length limit.
int (*g_nameCheck)(const char*) = nullptr;
bool ValidName(const char* name) { return name && *name && (!g_nameCheck || g_nameCheck(name)); }

// Keeps an object's instance data on the connection's list in place of updating the interface now.
// The list is made at the first entry, so a null list means nothing has been held back. The
// entries are bare pointers; QoApRmtMsgForgetPending takes them out again.
void Pending(QoTList** pending, QoWord data) {
  QoErr e = 0;
  if (!*pending) *pending = QoUtListCreate(nullptr, nullptr, 0, e);
  if (*pending) QoUtListAddEntry(reinterpret_cast<void*>(data), *pending, e);
}

// The class a completed class path names, or empty. A path that ends with an object's name
// is no class path: the object system would make the new object in that object's slot.
std::string SlotClass(const std::string& classPath) {
  QoErr e = 0;
  const char* c = QoUtGetClassName(classPath.c_str(), e);
  std::string cls = c && !e ? c : "";
  const size_t n = cls.size();
  // The path must end in a slash and then the class name. For "/A/Satellite" the name has 9
  // characters, the slash stands before them and the tail matches. "/A/Satellite/S1" ends in "S1",
  // so it fails and gives an empty string.
  if (cls.empty() || classPath.size() <= n || classPath[classPath.size() - n - 1] != '/' ||
      classPath.compare(classPath.size() - n, n, cls) != 0)
    return "";
  return cls;
}

// The object name a file gives: its NAME keyword, or its base name without extension.
std::string ObjectName(const std::string& file) {
  QoErr e = 0;
  const char* n = QoDbFileGetName(file.c_str(), e);
  // The keyword wins over the file name. Without it, "dir/Sat1.sa" gives "Sat1": the folder and
  // the last extension are dropped.
  if (n && *n && !e) return n;
  return std::filesystem::path(file).stem().string();
}
// A name read from a file becomes part of an object path and of the file names found from
// it: one that is no object name is refused, naming it and the file.
bool NamedWell(const std::string& name, const std::string& file) {
  if (QoUtIsValidObjectName(name.c_str())) return true;
  std::string shown = name;
  // Control characters are replaced only in the copy that is shown, so that a name from a file
  // cannot break up the message line; the test above ran on the name as read.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
  QoUtRmtMsgPost(
      __FILE__, __LINE__, 0, -1,
      "the Name '%s' of %s is no object name; names hold letters, digits, \"-\" and \"_\" only",
      shown.c_str(), file.c_str());
  return false;
}
bool Readable(const std::string& file) {
  int32_t kind = 0;
  // The kind is tested as well, because a folder can be readable too and would only fail later,
  // when it is parsed.
  return QoUtFileIsReadable(file.c_str(), &kind) && kind == QO_FILE_KIND_FILE;
}

// A refusal the core has a code for: the first post carries the core's code and names the
// file, class or object concerned; the command's own text follows it with the same code.
QoErr CoreRefusal(QoErr code, int line, const std::string& subject) {
  // The code is returned so that the call can stand as an argument of QoUtRmtMsgPost: arguments
  // are evaluated before the call, which puts this post ahead of the command's own text.
  QoUtErrorRaise(QoErrModule::Core, code);
  QoUtErrorPost(code, __FILE__, line, subject.c_str());
  return code;
}

// Reads a section through to its END, for a file that is only checked.
QoWord SkipSection(FILE* f, QoWord name, QoErr& err) {
  err = 0;
  std::string word, last;
  while (QoDbReadWord(f, word)) {
    // The section ends at the word END followed by the section's own name. The previous word is
    // compared in capitals, so "End VehiclePath" closes it, while the name itself must match in
    // case. An END of a nested section with another name is passed over.
    if (last == "END" && word == reinterpret_cast<const char*>(name)) return 0;
    last = word;
    for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The words ran out before the closing pair, so the section was cut short; this error is what
  // makes the check in RELOAD refuse such a file.
  err = QO_ERR_DB_PARSE;
  return 0;
}

// ---- stopwatch
double Now() { return pyx::platform::wallSeconds(); }
std::string Hms(double v) {
  char t[128] = {};
  QoErr e = 0;
  QoUtDurationToHMS(&v, t, e);
  return t;
}

using AccessRequest = QoTRmtAccessRequest;
using FormatRequest = QoTRmtFormatRequest;
using ListingRequest = QoTRmtListingRequest;

// A listing with an access whose dates could not be written is refused: its line would be
// missing from an answer that says done.
bool Listing(const char* app, QoTRmtMsg* m, const char* message) {
  // The request goes out with the message's units and comes back with a text and a failed flag;
  // the lines themselves are added to m->replies by the handlers.
  ListingRequest req{nullptr, 0, 0, m->units};
  QoErr e = 0;
  Exec(app, QO_DOWN, message, W(&req), m->replies, e);
  if (req.text) QoMMemFree(req.text, e);
  if (!req.failed) return true;
  m->status = QO_RMT_FAIL;
  // The lines gathered so far are thrown away and the pointer cleared, so a caller that gets false
  // must not go on to use m->replies.
  if (m->replies) QoUtListDelete(m->replies, e);
  m->replies = nullptr;
  return false;
}

// Tells whether the scenario holds chain objects; the chain commands answer with an empty list
// when it does not. No scenario counts as no chains.
bool HasChains(const char* app) {
  std::string root = ScenarioRoot(app);
  if (root.empty()) return false;
  QoErr e = 0;
  return QoUtGetNumInst((root + "/Chain").c_str(), e) > 0;
}

}  // namespace

// Replaces the state of an existing object by the one in the file and returns 0, or -1 with a
// message posted. It checks the file name, then reads the whole file once as a trial, and only
// then deletes the old state. For vehicle records the old points and attitude are held back until
// the load has succeeded, so a late failure can be undone.
int32_t QoApRmtMsgReloadState(const char* app, const std::string& objPath, const std::string& file,
                              int32_t graphics) {
  QoErr e = 0;
  const char* clsText = QoUtGetClassName(objPath.c_str(), e);
  const std::string cls = clsText && !e ? clsText : "";
  const std::string name = objPath.substr(objPath.rfind('/') + 1);
  // The vehicle reads its state from <folder>/<name><suffix>: the file must be that one.
  const std::string dir = std::filesystem::path(file).parent_path().string();
  const std::string reads =
      (dir.empty() ? std::string(".") : dir) + "/" + name + QoVeClassSuffix(cls.c_str());
  std::error_code fe;
  // The comparison asks the file system, not the text, so a relative path or a link to the same
  // file passes. It also gives false when either file cannot be found, which refuses the command
  // before anything is touched.
  if (!std::filesystem::equivalent(reads, file, fe)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "RELOAD: %s reads its state from %s, not from %s; nothing was changed",
                   objPath.c_str(), reads.c_str(), file.c_str());
    return -1;
  }
  // read through before anything is deleted: a file that does not parse changes nothing
  {
    FILE* f = std::fopen(file.c_str(), "rb");
    QoErr pe = 0;
    int32_t version = 0;
    if (f) QoDbVersionRead(f, &version, pe);
    if (f && !pe) {
      QoTList* sections = QoDbParserCreate(pe);
      // The trial run needs a handler for the section only to step over it; SkipSection stores
      // nothing, so the object is unchanged whatever the file holds.
      QoDbParserAddKeyword(sections, "VehiclePath", SkipSection, W("VehiclePath"), pe);
      QoDbParserParse(f, sections, cls.c_str(), pe);
      // The parser is deleted with an error variable of its own, so that clearing up cannot
      // overwrite the parse result tested below.
      QoErr de = 0;
      QoDbParserDelete(sections, de);
    }
    if (f) std::fclose(f);
    if (!f || pe) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, pe ? pe : -1,
                     "RELOAD: %s does not read as a %s file; %s keeps its state", file.c_str(),
                     cls.c_str(), objPath.c_str());
      return -1;
    }
  }
  const bool g = graphics != 0;
  if (g) Busy(objPath.c_str(), true);
  // The vehicle classes' records: their points and attitude are kept aside until the new
  // ones have been read, and put back when they could not be.
  QoTVehicle* veh = cls == "MissileSystem"
                        ? nullptr
                        : reinterpret_cast<QoTVehicle*>(QoUtGetInstData(objPath.c_str(), e));
  QoTVeEphem oldEphem{};
  QoTVeAttitude oldAtt{};
  if (veh) {
    // The copy is shallow, so it takes over the arrays. The pointers and counts in the record must
    // be cleared right after, or DelState would free the arrays that the copy still needs.
    oldEphem = veh->path.ephem;
    veh->path.ephem.times = veh->path.ephem.positions = veh->path.ephem.velocities = nullptr;
    veh->path.ephem.displayIntervals = nullptr;
    veh->path.ephem.held = nullptr;  // the old ephemeris keeps its spans
    veh->path.ephem.count = veh->path.ephem.capacity = veh->path.ephem.cachedIndex = 0;
    // Reports the change after the fields were edited by hand, since no ephemeris routine saw it
    // happen.
    QoVeEphemRevised(&veh->path.ephem);
    oldAtt = veh->attitude;
    // The same handover for attitude: these four pointers now belong to oldAtt alone, and
    // DelAttitude finds nothing there to free. The type and params stay in the record.
    veh->attitude.table = veh->attitude.dataFile = veh->attitude.targeting =
        veh->attitude.integrated = nullptr;
  }
  Send(objPath.c_str(), QO_LOCAL, "DelState");
  Send(objPath.c_str(), QO_LOCAL, "DelAttitude");
  QoTLoadRequest req{objPath.c_str(), dir.empty() ? "." : dir.c_str(), 0, 0};
  QoErr le = 0;
  // From here on le decides between keeping the new state and going back, so it has its own
  // variable and is not shared with the messages sent around it.
  ExecFirst(objPath.c_str(), QO_LOCAL, "LoadState", W(&req), le);
  // A state of an analytic propagator holds its settings, not its points: the vehicle is
  // propagated over its interval, as a load does, or it would be left without a path.
  if (veh && !le && veh->path.ephem.count == 0 && veh->path.propName) {
    QoErr ie = 0;
    ExecFirst(objPath.c_str(), QO_LOCAL, "IntervalUpdate", 0, ie);
    // The points are counted again instead of trusting the error, since a propagation that reports
    // nothing but leaves no points is a failed reload too. If there is no error code to pass on,
    // -1 stands in so that the put-back below runs.
    if (veh->path.ephem.count == 0) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, ie ? ie : -1,
                     "RELOAD: the %s propagation of %s made no points", veh->path.propName,
                     objPath.c_str());
      le = ie ? ie : static_cast<QoErr>(-1);
    }
  }
  if (veh) {
    QoErr fe2 = 0;
    if (le) {
      // the new state did not load: back to the old one
      QoVePathFreeEphem(&veh->path.ephem, fe2);
      QoVeAttitudeFree(veh, 0, fe2);
      veh->path.ephem = oldEphem;
      // Type and params were not set aside, so the record's current values are carried into the
      // old copy. Values copied before DelAttitude and LoadState ran could refer to parameters
      // that are gone.
      oldAtt.type = veh->attitude.type;
      oldAtt.params = veh->attitude.params;
      veh->attitude = oldAtt;
    } else {
      QoVePathFreeEphem(&oldEphem, fe2);
      // QoVeAttitudeFree works on the vehicle's record, not on a loose structure. So the old
      // tables are swapped in, freed there, and the newly loaded ones put back from this copy;
      // freeing without the swap would destroy the new attitude.
      QoTVeAttitude now = veh->attitude;
      veh->attitude.table = oldAtt.table;
      veh->attitude.dataFile = oldAtt.dataFile;
      veh->attitude.targeting = oldAtt.targeting;
      veh->attitude.integrated = oldAtt.integrated;
      QoVeAttitudeFree(veh, 0, fe2);
      veh->attitude.table = now.table;
      veh->attitude.dataFile = now.dataFile;
      veh->attitude.targeting = now.targeting;
      veh->attitude.integrated = now.integrated;
    }
  }
  if (le)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, le, "RELOAD: %s could not read its state from %s%s",
                   objPath.c_str(), file.c_str(), veh ? "; it keeps its former path" : "");
  // Sent after a failure as well, because DelState has run by then and the path that was put back
  // has to be drawn again.
  Send(objPath.c_str(), QO_LOCAL, "DrawGfx", WinInfo(app));
  if (g) {
    Send(objPath.c_str(), QO_UPLOCAL, "UpdateGfx", WinInfo(app));
    Busy(objPath.c_str(), false);
  }
  return le ? -1 : 0;
}

// Appends the paths of the objects below the given one to the text that arg points to, each with a
// blank before it. The caller's pointer is replaced by a new, longer text, so earlier copies of
// that pointer must not be used afterwards. If nothing lies below, the text stays untouched.
QoWord QoApRmtMsgAddBranchToString(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto** text = reinterpret_cast<char**>(arg);
  if (!text || !path) return data;
  // Paths are written without the Application's prefix. With the prefix "/App/A", 6 characters,
  // the object "/App/A/Scenario/S" is added as " /Scenario/S".
  const size_t cut = AppPrefix(path).size();
  std::string add;
  // depth first: an object, then what lies below it
  struct Walk {
    size_t cut;
    std::string& out;
    void Run(const std::string& p) {
      QoErr e = 0;
      int32_t nc = 0;
      char** classes = QoUtGetChildClassNames(p.c_str(), &nc, e);
      for (int32_t c = 0; c < nc; ++c) {
        // Access objects are left out together with whatever lies below them, since the walk does
        // not go down into a class that is skipped.
        if (!classes[c] || std::strcmp(classes[c], "Access") == 0) continue;
        std::string slot = p + "/" + classes[c];
        int32_t n = 0;
        char** names = QoUtGetInstNames(slot.c_str(), &n, e);
        for (int32_t i = 0; i < n; ++i) {
          std::string obj = slot + "/" + names[i];
          // The cut is limited to the length of the path because substr throws when the start lies
          // beyond the end.
          out += " " + obj.substr(std::min(cut, obj.size()));
          Run(obj);
        }
        // Each level frees its own name arrays after the recursion below it has returned, as the
        // loop still reads them until then.
        QoUtFreeNames(names, n);
      }
      QoUtFreeNames(classes, nc);
    }
  } walk{cut, add};
  walk.Run(path);
  if (add.empty()) return data;
  std::string joined = std::string(*text ? *text : "") + add;
  QoErr e;
  if (*text) QoMMemFree(*text, e);
  *text = NewText(joined);
  return data;
}

namespace {

// One Application command as its handler sees it: the status is OK when the handler starts.
struct AppCommand {
  const char* path;
  QoWord data;
  QoTRmtMsg* m;
  const char* args;
  QoTRmtConnection* conn;
  Words w;
  void Fail() { m->status = QO_RMT_FAIL; }
  void Reply(const std::string& t) { m->reply = NewText(t); }
  // Without a connection the graphics count as on and there is no pending list, so NEW and LOAD
  // update the interface at once.
  int32_t Graphics() const { return conn ? conn->graphics : 1; }
  QoTList** PendingList() const { return conn ? &conn->pending : nullptr; }
};
using AppCmdFn = void (*)(AppCommand& c);

void GetVersion(AppCommand& c) {
  char t[64];
  // A command that has no connection answers as version 4.0, that is "ZEPv4.0".
  std::snprintf(t, sizeof t, "ZEPv%d.%d", c.conn ? c.conn->versionMajor : 4,
                c.conn ? c.conn->versionMinor : 0);
  c.Reply(t);
}

void SetVersion(AppCommand& c) {
  int runs[2] = {-1, -1};
  int found = 0;
  // Takes the first two runs of digits wherever they stand, so "4.0" and "ZEPv4.0" both give 4 and
  // 0. A text with one run, such as "v3", leaves found at 1 and is refused.
  for (const char* p = c.args; *p && found < 2;) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      // The limit stops the sum before it can overflow: at most 99999 * 10 + 9 is reached, and the
      // next loop passes over the digits that remain. Such a number is out of range anyway and is
      // refused below.
      int v = 0;
      while (std::isdigit(static_cast<unsigned char>(*p)) && v < 100000) v = v * 10 + (*p++ - '0');
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      runs[found++] = v;
    } else {
      ++p;
    }
  }
  if (found < 2 || runs[1] != 0 || runs[0] < 1 || runs[0] > 4 || !c.conn) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "%s: '%s' is no version; the versions are 1.0, 2.0, 3.0 and 4.0", c.m->command,
                   c.w.empty() ? "" : c.w[0].c_str());
    c.Fail();
  } else {
    c.conn->versionMajor = runs[0];
    c.conn->versionMinor = runs[1];
  }
}

void CheckScenario(AppCommand& c) { c.Reply(HasScenario(c.path) ? "1\n" : "0\n"); }

void GetDb(AppCommand& c) {
  QoErr e = 0;
  // Asks directly instead of through Database, which returns an empty string both for a failure
  // and for an empty folder; here only the failure may fail the command.
  auto* t = reinterpret_cast<const char*>(ExecFirst(c.path, QO_UPLOCAL, "Database", 0, e));
  if (!t || e)
    c.Fail();
  else
    c.Reply(t);
}

void SetDefaultDir(AppCommand& c) {
  int32_t kind = 0;
  if (c.w.empty()) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "SETDEFAULTDIR needs a folder");
    // The next condition declares the expanded folder name inside the else-if, which keeps it in
    // scope for the branches that report it or set it. It is expanded before the test, so what is
    // checked is what gets stored.
    c.Fail();
  } else if (const std::string dir = QoUtExpandEnvVars(c.w[0].c_str());
             !QoUtFileIsReadable(dir.c_str(), &kind) || kind != QO_FILE_KIND_DIR) {
    // later saves and loads would fail far from the cause
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s is not a folder; the default folder stays %s",
                   dir.c_str(), Database(c.path).c_str());
    c.Fail();
  } else {
    QoErr e = 0;
    SetDBase(c.path, dir, e);
    if (e) c.Fail();
  }
}

void GetEpoch(AppCommand& c) {
  QoErr e = 0;
  const char* t = nullptr;
  // A loaded scenario's epoch is preferred; the Application's own epoch answers only while there
  // is no scenario.
  if (HasScenario(c.path)) {
    std::string root = ScenarioRoot(c.path);
    t = reinterpret_cast<const char*>(ExecFirst(root.c_str(), QO_LOCAL, "Epoch", 0, e));
  } else {
    t = reinterpret_cast<const char*>(ExecFirst(c.path, QO_LOCAL, "Epoch", 0, e));
  }
  if (!t || e)
    c.Fail();
  else
    c.Reply(t);
}

void AllAccess(AppCommand& c) {
  QoErr e = 0;
  Busy(c.path, true);
  std::string word = c.w.empty() ? "" : Upper(c.w[0]);
  // An empty argument is allowed, and so is ELIMDUPS or a word that begins with it, in either
  // case. Another word fails the command before anything is computed.
  if (!word.empty() && word.rfind("ELIMDUPS", 0) != 0) {
    c.Fail();
  } else {
    // The star stands for the scenario's name, so the command need not look it up.
    std::string target = AppPrefix(c.path) + "/Scenario/*";
    AccessRequest req{nullptr, 1, word.empty() ? 0 : 1, 1};
    ExecFirst(target.c_str(), QO_LOCAL, "AllAccess", W(&req), e);
    if (e)
      c.Fail();
    else {
      // The computed result is only raw material: FormatAccess turns it into a separate list of
      // lines in the message's units, and that list becomes the reply.
      FormatRequest f{req.result, c.m->units};
      QoErr fe = 0;
      auto* list = reinterpret_cast<QoTList*>(
          ExecFirst(target.c_str(), QO_LOCAL, "FormatAccess", W(&f), fe));
      if (fe || !list) {
        c.Fail();
        if (list) QoUtListDelete(list, fe);
      } else {
        c.m->replies = list;
      }
    }
    // The result list belongs to this command and is freed whether or not the formatting worked.
    // The formatted list is not freed here once m->replies holds it.
    if (req.result) QoUtListDelete(req.result, e);
  }
  Busy(c.path, false);
}

void GetAccesses(AppCommand& c) {
  // The list is made before the test for a scenario, so with none loaded the answer is an empty
  // list with status OK, not a failure. Listing sets the failed status itself, which is why its
  // return value is not needed.
  c.m->replies = SortedTextList();
  if (HasScenario(c.path)) Listing(c.path, c.m, "GetAccesses");
}

// CHAINGETACCESSES, CHAINGETINTERVALS, CHAINGETSTRANDS and CHAINALLACCESS.
void ChainListing(AppCommand& c) {
  QoErr e = 0;
  QoTRmtMsg* m = c.m;
  const std::string_view cmd = m->command;
  m->replies = SortedTextList();
  // No scenario or no chain leaves the empty list as a valid answer.
  if (!HasScenario(c.path) || !HasChains(c.path)) return;
  // the chain code reads the force flag through a pointer, as every other caller passes it
  int32_t force = 1;
  Exec(c.path, QO_DOWN, "ComputeChain", W(&force), nullptr, e);
  // All four commands collect the access lines first. When Listing fails it has already deleted
  // the reply list, so the steps below must not run.
  if (!Listing(c.path, m, "GetAccesses")) return;
  if (cmd == "CHAINGETINTERVALS" || cmd == "CHAINALLACCESS" || cmd == "CHAINGETSTRANDS") {
    const char* msg = cmd == "CHAINGETSTRANDS" ? "GetStrands" : "GetIntervals";
    // The further lines go into the same list as the access lines, so the reply holds both.
    Exec(c.path, QO_DOWN, msg, W(m->units), m->replies, e);
  }
  if (cmd == "CHAINGETSTRANDS") {
    QoTList* lines = SortedTextList();
    const int32_t n = QoUtListNumEntries(m->replies, e);
    // Entries of these lists are numbered from 1 to n, not from 0.
    for (int32_t i = 1; i <= n; ++i) {
      std::string t = static_cast<const char*>(QoUtListGetNthEntry(i, m->replies, e));
      size_t at = 0, lf;
      // An entry may hold several lines; each becomes an entry of its own and keeps its line feed.
      // For "a\nb\n" the first line feed is at 1, giving "a\n" and at = 2; the next is at 3,
      // giving "b\n" and at = 4, where the search ends.
      while ((lf = t.find('\n', at)) != std::string::npos) {
        QoUtListAddEntry(NewText(t.substr(at, lf - at + 1)), lines, e);
        at = lf + 1;
      }
    }
    // The old list can go now because the new one holds copies made by NewText, not parts of the
    // old entries.
    QoUtListDelete(m->replies, e);
    m->replies = lines;
  }
}

void Load(AppCommand& c) {
  if (QoApRmtMsgLoad(c.path, c.args, c.Graphics(), c.PendingList(), c.conn)) c.Fail();
}

void Unload(AppCommand& c) {
  if (QoApRmtMsgUnload(c.path, c.args, c.conn)) c.Fail();
}

void Reload(AppCommand& c) {
  const Words& w = c.w;
  if (w.size() < 2) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Not enough parameters on the %s reload command",
                   "ZEP");
    return c.Fail();
  }
  std::string cls = w[0].find('/') == std::string::npos ? "*/" + w[0] : w[0];
  std::string classPath = Resolve(c.path, cls);
  if (classPath.empty()) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, CoreRefusal(QO_ERR_NO_CLASS, __LINE__, w[0]),
                   "Error in Object Class name %s", w[0].c_str());
    return c.Fail();
  }
  std::string clsName = classPath.substr(classPath.rfind('/') + 1);
  // The reload deletes and reads back a vehicle's state, so only the classes listed here may reach
  // QoApRmtMsgReloadState.
  if (clsName != "Missile" && clsName != "MissileSystem" && clsName != "Satellite" &&
      clsName != "Vehicle" && clsName != "LaunchVehicle") {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Reload only works for Missile, LaunchVehicle, and Satellite classes");
    return c.Fail();
  }
  std::string file = QoUtExpandEnvVars(w[1].c_str());
  if (!Readable(file)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Can't access file %s", file.c_str());
    return c.Fail();
  }
  const std::string name = ObjectName(file);
  if (!NamedWell(name, file)) return c.Fail();
  std::string objPath = classPath + "/" + name;
  QoErr ge = 0;
  // If no object of that name exists there is nothing to replace, and the command turns into a
  // LOAD of the same file. The file name is passed as it was given, because LOAD expands it
  // itself.
  if (!QoUtGetInstData(objPath.c_str(), ge) || ge) {
    // the class as the command gave it: LOAD completes it itself
    std::string text = cls + " " + w[1];
    if (QoApRmtMsgLoad(c.path, text.c_str(), c.Graphics(), c.PendingList(), c.conn)) c.Fail();
  } else if (QoApRmtMsgReloadState(c.path, objPath, file, !c.conn || c.conn->graphics) != 0) {
    c.Fail();
  }
}

void New(AppCommand& c) {
  if (QoApRmtMsgNew(c.path, c.args, c.Graphics(), c.PendingList())) c.Fail();
}

void RemoveAllAccess(AppCommand& c) {
  std::string root = ScenarioRoot(c.path);
  // With no scenario there is nothing to remove, and the command still counts as done.
  if (!root.empty()) Send(root.c_str(), QO_LOCAL, "RemoveAllAccess");
}

void AllInstanceNames(AppCommand& c) {
  QoErr e = 0;
  // Starts from an empty text so that the walk has something to append to. The reply ends with a
  // line feed even when there are no objects, and is then just that line feed.
  char* text = NewText("");
  QoApRmtMsgAddBranchToString(c.path, c.data, W(&text), e);
  std::string t = std::string(text ? text : "") + "\n";
  if (text) QoMMemFree(text, e);
  c.Reply(t);
}

void Save(AppCommand& c) {
  Busy(c.path, true);
  if (QoApRmtMsgSave(c.path, c.data, c.args)) c.Fail();
  Busy(c.path, false);
}

// IPCFILE and ZEPFILE: the commands of a file, served as a connection of their own.
void CommandFile(AppCommand& c) {
  QoErr e = 0;
  // The words were cut at tabs as well, here only at blanks and line feeds, so a tab stays in the
  // name. The test on c.w ensures that a first word exists before it is taken.
  std::string name = c.w.empty() ? "" : QoUtExpandEnvVars(Split(c.args, " \n")[0].c_str());
  if (!Readable(name)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Can't read file %s", name.c_str());
    c.Fail();
  } else if (!QoApRmtMsgAddFileConnection(c.path, c.data, name.c_str(), e)) {
    c.Fail();
  }
}

void DoesObjExist(AppCommand& c) {
  std::string target = c.w.empty() ? "" : Resolve(c.path, c.w[0]);
  // A path that could not be completed is tried as given. An unknown object is an answer of "0"
  // and not a failed command.
  if (target.empty() && !c.w.empty()) target = c.w[0];
  QoErr ge = 0;
  QoWord d = target.empty() ? 0 : QoUtGetInstData(target.c_str(), ge);
  c.Reply(!ge && d ? "1" : "0");
}

void RemoveReportWindows(AppCommand& c) {
  if (QoApRmtMsgRemoveReportWindows(c.path, c.args, c.conn)) c.Fail();
}

void BrowserObject(AppCommand& c) {
  if (QoApRmtMsgBrowserObject(c.path, c.args, c.conn)) c.Fail();
}

void Stopwatch(AppCommand& c) {
  QoTRmtConnection* conn = c.conn;
  std::string word = c.w.empty() ? "" : Upper(c.w[0]);
  if (!conn)
    c.Fail();
  else if (word == "START") {
    // Start and split begin together, so the first SPLIT gives the same value twice. The total is
    // kept, so periods add up until RESET: START at 100, STOP at 103, START at 110 and STOP at 112
    // give 5.
    conn->swStart = conn->swSplit = Now();
    conn->swRunning = 1;
  } else if (word == "RESET") {
    conn->swStart = conn->swSplit = conn->swTotal = 0;
    conn->swRunning = 0;
  } else {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "STOPWATCH: '%s' is no stopwatch word (START or RESET)",
                   c.w.empty() ? "" : c.w[0].c_str());
    c.Fail();
  }
}

void StopwatchGet(AppCommand& c) {
  QoTRmtConnection* conn = c.conn;
  const Words& w = c.w;
  std::string word = w.empty() ? "" : Upper(w[0]);
  const bool hms = w.size() > 1 && Upper(w[1]) == "HMS";
  // The clock is read once, before any formatting, so that both figures of a SPLIT refer to the
  // same moment.
  const double t = Now();
  char buf[256];
  if (!conn)
    c.Fail();
  else if (word == "SPLIT") {
    // The first figure runs from the last split, the second from START. Started at 100, a SPLIT at
    // 104 gives 4 and 4, and one at 110 gives 6 and 10, because the split mark is moved after each
    // reading.
    const double a = t - conn->swSplit, b = t - conn->swStart;
    if (hms)
      std::snprintf(buf, sizeof buf, "%s, %s", Hms(a).c_str(), Hms(b).c_str());
    else
      std::snprintf(buf, sizeof buf, "%f, %f", a, b);
    conn->swSplit = t;
    c.Reply(buf);
  } else if (word == "STOP") {
    // the time since START counts once, however often STOP is asked
    if (conn->swRunning) conn->swTotal += t - conn->swStart;
    conn->swRunning = 0;
    if (hms)
      std::snprintf(buf, sizeof buf, "%s", Hms(conn->swTotal).c_str());
    else
      std::snprintf(buf, sizeof buf, "%f", conn->swTotal);
    c.Reply(buf);
  } else {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "STOPWATCHGET: '%s' is no stopwatch reading (SPLIT or STOP, then HMS "
                   "for hours:minutes:seconds)",
                   w.empty() ? "" : w[0].c_str());
    c.Fail();
  }
}

// Names stand in capitals because the dispatcher raises the command word before the search.
// Several names may share one handler: ChainListing tells its four apart by m->command, so a new
// chain name has to be added to its tests as well.
const QoTRmtCmdRow<AppCmdFn> kAppCommands[] = {
    {"GETIPCVERSION", GetVersion},
    {"GETCONVERSION", GetVersion},
    {"SETIPCVERSION", SetVersion},
    {"SETCONVERSION", SetVersion},
    {"CHECKSCENARIO", CheckScenario},
    {"GETDB", GetDb},
    {"GETDEFAULTDIR", GetDb},
    {"SETDEFAULTDIR", SetDefaultDir},
    {"GETEPOCH", GetEpoch},
    {"ALLACCESS", AllAccess},
    {"GETACCESSES", GetAccesses},
    {"CHAINGETACCESSES", ChainListing},
    {"CHAINGETINTERVALS", ChainListing},
    {"CHAINGETSTRANDS", ChainListing},
    {"CHAINALLACCESS", ChainListing},
    {"LOAD", Load},
    {"UNLOAD", Unload},
    {"RELOAD", Reload},
    {"NEW", New},
    {"REMOVEALLACCESS", RemoveAllAccess},
    {"ALLINSTANCENAMES", AllInstanceNames},
    {"SAVE", Save},
    {"IPCFILE", CommandFile},
    {"ZEPFILE", CommandFile},
    {"DOESOBJEXIST", DoesObjExist},
    {"REMOVERPTWINS", RemoveReportWindows},
    {"BROWSEROBJECT", BrowserObject},
    {"STOPWATCH", Stopwatch},
    {"STOPWATCHGET", StopwatchGet},
};

}  // namespace

// Entry point for a remote command to the Application: it finds the row for the word, sets up the
// AppCommand and runs the handler. Failures go back through m->status and not through err, which
// stays 0. A message without a command word is left as it came.
QoWord QoApRmtMsgAppRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  // The word is raised in place, not in a copy, since handlers compare m->command with names in
  // capitals.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  // a word not in the set leaves the status unset: the connection layer says so
  const QoTRmtCmdRow<AppCmdFn>* row = QoRmtFindCmd(kAppCommands, m->command);
  if (!row) return data;
  const char* args = m->args ? m->args : "";
  AppCommand c{path, data, m, args, m->connection, Split(args)};
  // Must come before the handler runs: handlers only ever lower the status to failed, so setting
  // it afterwards would hide that.
  m->status = QO_RMT_OK;
  row->fn(c);
  return data;
}

// ---- object creation and removal
int32_t QoApRmtMsgNew(const char* path, const char* args, int32_t graphics, QoTList** pending) {
  if (graphics) Busy(path, true);
  int32_t result = 0;
  Words w = Split(args);
  std::string classPath;
  if (w.size() < 2) {
    // the class alone, or nothing: the object has no name
    QoUtRmtMsgPost(__FILE__, __LINE__, 0,
                   CoreRefusal(QO_ERR_NO_NAME, __LINE__, w.empty() ? std::string("NEW") : w[0]),
                   "Not enough parameters on the %s New command", "ZEP");
    result = -1;
  } else if (w[1].size() > QO_OBJECT_NAME_MAX) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "NEW %s refused: the name has %zu bytes; object names hold at most %zu",
                   w[0].c_str(), w[1].size(), QO_OBJECT_NAME_MAX);
    result = -1;
  } else if (!ValidName(w[1].c_str())) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Instance name %s incorrectly formatted",
                   w[1].c_str());
    result = -1;
  } else if (w.size() > 3 || (w.size() == 3 && Upper(w[2]) != "IGNORE")) {
    // a name with a blank would be cut at it: the object would get another name than asked
    std::string rest = w[2];
    for (size_t i = 3; i < w.size(); ++i) rest += " " + w[i];
    QoUtRmtMsgPost(
        __FILE__, __LINE__, 0, -1,
        "NEW %s %s: '%s' follows the name; names hold no blanks and the only option is IGNORE",
        w[0].c_str(), w[1].c_str(), rest.c_str());
    result = -1;
  } else if ((classPath = Resolve(path, w[0])).empty() || SlotClass(classPath).empty()) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, CoreRefusal(QO_ERR_NO_CLASS, __LINE__, w[0]),
                   "Error in Object Class name %s", w[0].c_str());
    result = -1;
  } else {
    std::string option = w.size() > 2 ? Upper(w[2]) : "";
    std::string cls = SlotClass(classPath);
    // Only a new Scenario asks for an existing one; for other classes root stays empty and the
    // test passes.
    std::string root = cls == "Scenario" ? ScenarioRoot(path) : "";
    if (!root.empty()) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "Scenario %s Already exists, cannot have multiple Scenarios", root.c_str());
      result = -1;
    } else {
      QoErr e = 0;
      QoUtCreateInst(classPath.c_str(), w[1].c_str(), e);
      std::string obj = classPath + "/" + w[1];
      if (!e) {
        // The order matters: graphics data must exist before defaults are loaded into the object,
        // and drawing comes last, when the defaults have been settled.
        Send(obj.c_str(), QO_LOCAL, "InitGfx", WinInfo(path));
        Send(obj.c_str(), QO_UPLOCAL, "LOADDEFAULT", W(obj.c_str()));
        // what a new object settles after its defaults (a scenario's report units among it),
        // as the object browser's New does; without it a new scenario could not be saved
        Send(obj.c_str(), QO_LOCAL, "NewPP");
        Send(obj.c_str(), QO_LOCAL, "DrawGfx", WinInfo(path));
        QoErr de = 0;
        QoWord d = QoUtGetInstData(obj.c_str(), de);
        // With graphics on, or with no list to hold the object for later, the browser learns of it
        // now; otherwise its data waits on the connection's list.
        if (graphics || !pending) {
          Send(obj.c_str(), QO_UPLOCAL, "UpdateGfx", WinInfo(path));
          Send(path, QO_UPLOCAL, "UiBrowsAddInst", d);
        } else {
          Pending(pending, d);
        }
      } else if (e == QO_ERR_NAME_TAKEN) {
        // IGNORE forgives only this one error: the existing object is left as it is and the
        // command succeeds. Other creation errors still fail.
        if (option != "IGNORE") {
          QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NAME_TAKEN, "Instance %s/%s already exists",
                         classPath.c_str(), w[1].c_str());
          result = -1;
        }
      } else {
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "Error creating %s/%s", classPath.c_str(),
                       w[1].c_str());
        result = -1;
      }
    }
  }
  if (graphics) Busy(path, false);
  return result;
}

// Creates an object from a file and returns 0, or -1. While it works, the database folder is the
// file's own folder; the former one is put back at the end. A load that fails removes the object
// again.
int32_t QoApRmtMsgLoad(const char* path, const char* args, int32_t graphics, QoTList** pending,
                       QoTRmtConnection*) {
  if (graphics) Busy(path, true);
  const QoWord win = WinInfo(path);
  int32_t result = 0;
  // class path: the first word; file: the rest up to a line end or tab, blanks kept
  std::string text = args ? args : "";
  size_t a = text.find_first_not_of(" \t\r\n");
  std::string cls, file;
  if (a != std::string::npos) {
    size_t b = text.find_first_of(" \t\r\n", a);
    cls = text.substr(a, b == std::string::npos ? std::string::npos : b - a);
    if (b != std::string::npos) {
      size_t f = text.find_first_not_of(' ', b + 1);
      if (f != std::string::npos) {
        size_t g = text.find_first_of("\n\r\t", f);
        file = text.substr(f, g == std::string::npos ? std::string::npos : g - f);
        while (!file.empty() && file.back() == ' ') file.pop_back();
      }
    }
  }
  std::string saved;
  bool restore = false;
  // A loop that runs once: a failing step leaves it by break, not by return, so that the folder
  // and the busy state below are put back.
  do {
    if (cls.empty() || file.empty()) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Not enough parameters on the %s load command",
                     "ZEP");
      result = -1;
      break;
    }
    file = QoUtExpandEnvVars(file.c_str());
    if (!Readable(file)) {
      // the core's code: a file that is not there, or one (a folder, a device, a file without
      // leave to read) that cannot be opened
      std::error_code ec;
      const QoErr code =
          CoreRefusal(std::filesystem::exists(file, ec) ? QO_ERR_OPEN_FILE : QO_ERR_FILE_MISSING,
                      __LINE__, file);
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, code, "%s file not accessable", file.c_str());
      result = -1;
      break;
    }
    const std::string name = ObjectName(file);
    if (!NamedWell(name, file)) {
      result = -1;
      break;
    }
    // The former folder has to be read before SetDBase changes it. The flag stays false on the
    // earlier exits, where there is nothing to put back.
    saved = Database(path);
    restore = true;
    std::string dir = std::filesystem::path(file).parent_path().string();
    if (dir.empty()) dir = ".";
    QoErr e = 0;
    SetDBase(path, dir, e);
    std::string classPath = Resolve(path, cls);
    if (classPath.empty() || SlotClass(classPath).empty()) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, CoreRefusal(QO_ERR_NO_CLASS, __LINE__, cls),
                     "Error in Object Class name %s", cls.c_str());
      result = -1;
      break;
    }
    if (SlotClass(classPath) == "Scenario") {
      std::string root = ScenarioRoot(path);
      if (!root.empty()) {
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                       "Scenario %s Already exists, cannot have multiple Scenarios", root.c_str());
        result = -1;
        break;
      }
    }
    // Clears what SetDBase may have left, so that the test below sees only the result of the
    // creation.
    e = 0;
    QoUtCreateInst(classPath.c_str(), name.c_str(), e);
    if (e) {
      if (e == QO_ERR_NAME_TAKEN)
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "%s/%s already exists", classPath.c_str(),
                       name.c_str());
      else
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "Error creating %s/%s", classPath.c_str(),
                       name.c_str());
      result = -1;
      break;
    }
    std::string obj = classPath + "/" + name;
    Send(obj.c_str(), QO_LOCAL, "InitGfx", win);
    QoTLoadRequest req{obj.c_str(), dir.c_str(), 0, 0};
    QoErr le = 0;
    ExecFirst(obj.c_str(), QO_LOCAL, "LOAD", W(&req), le);
    bool ppFailed = false;
    // On this code the object's LoadPP is asked for the path of another object to load into. It
    // must be asked before the unload, since the first object answers it. If a path comes back,
    // that object gets the same InitGfx and LOAD; if not, the command fails with the first object
    // already gone.
    if (le == 58) {
      QoErr pe = 0;
      auto* repl = reinterpret_cast<char*>(ExecFirst(obj.c_str(), QO_LOCAL, "LoadPP", 0, pe));
      QoErr ue = 0;
      QoUtUnloadInst(obj.c_str(), ue);
      if (!pe && repl) {
        obj = repl;
        Send(obj.c_str(), QO_LOCAL, "InitGfx", win);
        // A new request is needed: obj has been assigned, so the pointer in the first request may
        // no longer be valid.
        QoTLoadRequest r2{obj.c_str(), dir.c_str(), 0, 0};
        le = 0;
        ExecFirst(obj.c_str(), QO_LOCAL, "LOAD", W(&r2), le);
      } else {
        ppFailed = true;
      }
      if (repl) QoMMemFree(repl, ue);
    }
    // Leaves before the general failure branch, which would unload the same object a second time.
    if (ppFailed) {
      result = -1;
      break;
    }
    if (le) {
      // a file that does not load leaves no half-made object behind
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, le, "Error loading %s from %s", obj.c_str(),
                     file.c_str());
      QoErr ue = 0;
      QoUtUnloadInst(obj.c_str(), ue);
      result = -1;
      break;
    }
    QoErr xe = 0;
    // What lies below the object is finished first and then the object itself; the drawing further
    // down follows the same order.
    Exec(obj.c_str(), QO_DOWN, "LoadPP", 0, nullptr, xe);
    Send(obj.c_str(), QO_LOCAL, "LoadPP");
    // The element sets that satellites asked for while their files were read, as the
    // start-up's scenario load reads them: without this they are left with no path.
    Send(obj.c_str(), QO_UPLOCAL, "LoadMsgp4List");
    Exec(obj.c_str(), QO_DOWN, "DrawGfx", win, nullptr, xe);
    Send(obj.c_str(), QO_LOCAL, "DrawGfx", win);
    QoWord d = QoUtGetInstData(obj.c_str(), xe);
    if (graphics || !pending) {
      Send(obj.c_str(), QO_UPLOCAL, "UpdateGfx", win);
      Send(path, QO_UPLOCAL, "UiBrowsAddInst", d);
    } else {
      Pending(pending, d);
    }
  } while (false);
  if (restore) {
    QoErr e = 0;
    SetDBase(path, saved, e);
  }
  if (graphics) Busy(path, false);
  return result;
}

// Saves one object, into the folder given as second word or else into the current database folder.
// Returns 0 or an error code. There must be no return between the folder switch and its restoring
// near the end.
int32_t QoApRmtMsgSave(const char* path, QoWord, const char* args) {
  Words w = Split(args);
  if (w.empty()) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "No Save Object found");
    return -1;
  }
  std::string saved = Database(path);
  QoErr e = 0;
  std::string dir = saved;
  if (w.size() > 1) {
    dir = QoUtExpandEnvVars(w[1].c_str());
    SetDBase(path, dir, e);
  }
  // Resolved after the folder switch; the reply to a wrong path is kept in result so that the
  // folder is still put back.
  std::string obj = Resolve(path, w[0]);
  int32_t result = 0;
  QoErr oe = 0;
  if (obj.empty()) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Error processing Object path");
    result = -1;
  } else if (!QoUtGetInstData(obj.c_str(), oe) || oe) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NO_PATH, "no object %s to save", w[0].c_str());
    result = -1;
  } else {
    QoTDbSaveRequest req{};
    req.path = obj.c_str();
    req.dir = dir.c_str();
    QoErr se = 0;
    // The batch must exist before SAVE runs and be ended after it. The result is taken from se
    // only after QoDbSaveBatchEnd has been given it.
    pyx::platform::SaveBatch batch;
    ExecFirst(obj.c_str(), QO_LOCAL, "SAVE", W(&req), se);
    QoDbSaveBatchEnd(batch, se);
    result = static_cast<int32_t>(se);
  }
  if (w.size() > 1) SetDBase(path, saved, e);
  return result;
}

// Removes an object and what the interface shows of it. Returns 0 or a code other than 0. The
// Application itself is refused.
int32_t QoApRmtMsgUnload(const char* path, const char* args, QoTRmtConnection* conn) {
  Words w = Split(args);
  QoErr e = 0;
  char* full = QoUtRmtMsgResolvePath(path, w.empty() ? "" : w[0].c_str(), e);
  if (!full || w.empty()) {
    // A path may have been completed even though no word was given, so it is freed on this exit
    // too.
    if (full) QoMMemFree(full, e);
    return e ? static_cast<int32_t>(e) : -1;
  }
  std::string obj = full;
  QoMMemFree(full, e);
  e = 0;
  QoWord d = QoUtGetInstData(obj.c_str(), e);
  if (e || !d) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NO_PATH, "no object %s to unload", w[0].c_str());
    return e ? static_cast<int32_t>(e) : static_cast<int32_t>(QO_ERR_NO_PATH);
  }
  QoErr ce = 0;
  const char* cls = QoUtGetClassName(obj.c_str(), ce);
  if (cls && std::strcmp(cls, "Application") == 0) {
    // The interface and everything else stand on the Application: it ends with the program.
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "UNLOAD of %s refused: the Application is unloaded only when the program "
                   "ends (ZEPCONTROL / QUITPYX ends it)",
                   obj.c_str());
    return -1;
  }
  // Unloading the scenario turns the connection's graphics back on, so a setting made for one
  // scenario does not carry over to the next.
  if (conn && cls && std::strcmp(cls, "Scenario") == 0) conn->graphics = 1;
  Busy(obj.c_str(), true);
  if (QoUtHasHandler(obj.c_str(), QO_UPLOCAL, "IsCst", ce))
    Send(obj.c_str(), QO_UPLOCAL, "RemoveFromGroup", d);
  Send(obj.c_str(), QO_UPLOCAL, "ForceRedraw", 1);
  // Two cuts give the parent object: "/A/Scenario/S/Satellite/S1" loses the name, then the class,
  // and leaves "/A/Scenario/S". It is worked out now because the later messages go to it when the
  // object is gone.
  std::string parent = obj.substr(0, obj.rfind('/'));
  parent = parent.substr(0, parent.rfind('/'));
  QoWord pd = QoUtGetInstData(parent.c_str(), ce);
  Send(parent.c_str(), QO_UPLOCAL, "UiBrowsOpenNode", pd);
  QoErr be = 0;
  ExecFirst(obj.c_str(), QO_UPLOCAL, "UiBrowsRemInst", d, be);
  QoErr still = 0;
  // The browser's removal may already have unloaded the object. If it reported an error, or the
  // object can still be found, it is unloaded here directly.
  if (be || QoUtGetInstData(obj.c_str(), still)) {
    QoErr ue = 0;
    QoUtUnloadInst(obj.c_str(), ue);
    if (ue) return static_cast<int32_t>(ue);
  }
  Send(parent.c_str(), QO_UPLOCAL, "UpdateGfx", WinInfo(path));
  // Sent to the parent, since the object that was marked busy no longer exists to receive it.
  Busy(parent.c_str(), false);
  return 0;
}

int32_t QoApRmtMsgRemoveReportWindows(const char* path, const char* args, QoTRmtConnection*) {
  Words w = Split(args);
  std::string obj = w.empty() ? "" : Resolve(path, w[0]);
  QoErr e = 0;
  QoWord d = obj.empty() ? 0 : QoUtGetInstData(obj.c_str(), e);
  if (obj.empty() || e || !d) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NO_PATH, "no object %s",
                   w.empty() ? "given" : w[0].c_str());
    return e ? static_cast<int32_t>(e) : static_cast<int32_t>(QO_ERR_NO_PATH);
  }
  QoErr ue = 0;
  // The outcome of the message is not reported: the command fails only when the object is missing.
  ExecFirst(obj.c_str(), QO_UPLOCAL, "UiDestroyWinIPC", d, ue);
  return 0;
}

int32_t QoApRmtMsgBrowserObject(const char* path, const char* args, QoTRmtConnection*) {
  Words w = Split(args);
  // The object is the second word and is required for all four browser words, including the two
  // that are then sent to the Application's path. Once obj is not empty, w[0] is known to exist.
  std::string obj = w.size() > 1 ? Resolve(path, w[1]) : "";
  QoErr e = 0;
  QoWord d = obj.empty() ? 0 : QoUtGetInstData(obj.c_str(), e);
  if (obj.empty() || e || !d) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NO_PATH, "no object %s",
                   w.size() > 1 ? w[1].c_str() : "given after the browser word");
    return e ? static_cast<int32_t>(e) : static_cast<int32_t>(QO_ERR_NO_PATH);
  }
  std::string word = Upper(w[0]);
  if (word == "SHOWOBJ")
    Send(obj.c_str(), QO_UPLOCAL, "UiShowBrowseNode", d);
  else if (word == "HIDEOBJ")
    Send(obj.c_str(), QO_UPLOCAL, "UiHideBrowseNode", d);
  else if (word == "SHOWINLOAD")
    Send(path, QO_UPLOCAL, "UiShowBrowseLoad", 0);
  else if (word == "HIDEINLOAD")
    Send(path, QO_UPLOCAL, "UiHideBrowseLoad", 0);
  else {
    QoUtRmtMsgPost(
        __FILE__, __LINE__, 0, -1,
        "BROWSEROBJECT: %s is no browser word (SHOWOBJ, HIDEOBJ, SHOWINLOAD or HIDEINLOAD)",
        w[0].c_str());
    return -1;
  }
  return 0;
}

// A null pointer takes the check away again. The setting is shared by NEW and QoApRmtMsgValidName.
void QoApRmtMsgSetNameCheck(int (*check)(const char* name)) { g_nameCheck = check; }
int32_t QoApRmtMsgValidName(const char* name) { return ValidName(name) ? 1 : 0; }

// To be called when an object's instance data goes away: the pending lists hold bare pointers, and
// an entry left behind would be used after the object is gone. Only active connections that have a
// list are searched.
void QoApRmtMsgForgetPending(QoWord data) {
  int32_t n = 0;
  QoTRmtConnection* t = QoApRmtMsgTable(&n);
  QoErr e = 0;
  for (int32_t i = 0; i < n; ++i) {
    QoTList* l = t[i].pending;
    if (!t[i].active || !l) continue;
    // Counts down because removing an entry moves the later ones up by one; going forward would
    // skip the entry after each match. The loop does not stop at the first match, so duplicates go
    // too.
    for (int32_t k = QoUtListNumEntries(l, e); k >= 1; --k)
      if (reinterpret_cast<QoWord>(QoUtListGetNthEntry(k, l, e)) == data)
        QoUtListRemoveNthEntry(k, l, e);
  }
}
