// The Application record: creation with every default, the folders of the installation
// and of the user, the teardown at the end of the run, and the services that objects ask
// of the Application by message.
#include "app/QoPyx.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "core/QoUtil.h"
#include "graphics/QoGfxMarker.h"
#include "pages/scenario/QoUiStrtUp.h"
#include "platform/PxCluster.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"
#include "platform/PxTemp.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace px = pyx::platform;

// QoPyxNew calls this instead of QoAppSetPath, which would send a message to an object that is
// still being created.
void QoAppKeepPath(const char* path);

namespace {

constexpr const char* kFile = "QoPyx";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}
void PostMore(QoErr code, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

// The one Application record. Its address is also the instance data that the handlers receive, so
// App(data) and g_app normally name the same memory; a few handlers fall back to g_app when data
// is null.
QoTPyxApp* g_app = nullptr;
// Built by SetDefaults and held here until QoPyxTakeDefaultUnitSet hands it over. If it was not
// taken, QoPyxUnload deletes it.
QoTList* g_defaultUnitSet = nullptr;
// Set by the first AppShutdown message and left set for the rest of the run, so a second request
// cannot replace the exit code given to the event loop.
int32_t g_shuttingDown = 0;
int32_t g_hiResFallback = 0;

QoTPyxApp* App(QoWord data) { return reinterpret_cast<QoTPyxApp*>(data); }
template <class T>
QoWord W(T v) {
  return reinterpret_cast<QoWord>(v);
}

void FreeText(char*& field) {
  QoErr e;
  QoMMemFree(field, e);
  field = nullptr;
}
// Replaces an owned text by a copy of `text` (null empties it).
void SetText(char*& field, const char* text) {
  // The copy is made before the old text is freed, so `text` may point into the field that is
  // being replaced.
  char* copy = text ? QoUtFileNewText(text) : nullptr;
  FreeText(field);
  field = copy;
}
bool Empty(const char* s) { return !s || !*s; }

// Adds a slash only where none ends the folder: "/a" and "/a/" with "b" both give "/a/b". An empty
// folder gives the bare name, which makes the result relative.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (px::isSeparator(dir.back())) return dir + name;
  return dir + "/" + name;
}
std::string Str(const char* s) { return s ? s : ""; }

bool IsDir(const std::string& path) {
  struct stat st {};
  return px::statPath(path, st) == 0 && S_ISDIR(st.st_mode);
}
// Both answers are needed: a folder can be readable too, and only the kind tells it from a file.
bool IsReadableFile(const std::string& path) {
  int32_t kind = 0;
  return QoUtFileIsReadable(path.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
}

// ---- registry
int32_t RegGet(int32_t root, const char* name, char** field) {
  // The old text goes first, so a setting that is absent leaves the field null instead of a value
  // from an earlier NEW. An empty setting counts as absent and also returns ENOENT.
  FreeText(*field);
  const char* v = QoUtRegGetString(root, QO_APP_REG_KEY, name);
  if (!*v) return ENOENT;
  *field = QoUtFileNewText(v);
  return 0;
}

void FreeColorNames(QoTPyxApp* a) {
  QoErr e;
  if (!a->colorNames) return;
  for (char** c = a->colorNames; *c; ++c) QoMMemFree(*c, e);
  QoMMemFree(a->colorNames, e);
  a->colorNames = nullptr;
}

// Compares names alone, so a key record with nothing but its name filled in is enough for the
// duplicate search in QoPyxAddPropagator.
int CmpPropagator(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTPropagator*>(a)->name,
                     static_cast<const QoTPropagator*>(b)->name);
}
// Frees the entry but not its name, because the entry holds the caller's pointer and no copy.
void FreePropagator(void* entry, QoErr& err) { QoMMemFree(entry, err); }

// Problems met by the last QoPyxNew, as readable texts. MakeFolder and the reading of the
// preferences add to it, and ReportMissing stays silent when it is not empty.
std::vector<std::string> g_newProblems;

// ---- folders
// Creates a folder of the user's; on failure the post names the folder and the reason.
// `without` says what the run does without it.
bool MakeFolder(const std::string& dir, int line, const char* without) {
  // The result is an errno value, 0 for success, so strerror can turn both it and the EEXIST set
  // below into the reason for the post.
  int rc = px::makeDirs(dir);
  if (rc == 0 && !IsDir(dir)) rc = EEXIST;  // a file of that name is in the way
  if (rc == 0) return true;
  std::string why = "cannot create " + dir + ": " + std::strerror(rc);
  Post(1, line);
  PostMore(1, why);
  g_newProblems.push_back(why + "; " + without);
  return false;
}

// Sets userDir only when the folder really exists. A null userDir is a valid state afterwards: the
// user's styles, preferences and default files are then skipped, and the start-up marker is
// refused.
void MakeUserDir(QoTPyxApp* a) {
  // The per-user folder is the platform's place for the user's files, never a folder of
  // the installation.
  std::string dir = px::userDataDir();
  // of several processes of one run only rank 0 makes the user's folders
  if (pyx::ClusterRank() > 0) {
    // The other ranks take the folder only if it is there already. They create nothing and report
    // nothing, so one missing folder is not announced by every process.
    if (!dir.empty() && IsDir(dir)) SetText(a->userDir, dir.c_str());
    return;
  }
  if (!dir.empty() &&
      MakeFolder(dir, __LINE__, "the user's own preferences, styles and recent files are not used"))
    SetText(a->userDir, dir.c_str());
}

void CopyUserStyles(QoTPyxApp* a) {
  if (!Empty(a->database) && !Empty(a->userDir)) {
    std::string src = Join(a->database, "Styles");
    std::string dst = Join(a->userDir, "Styles");
    // The comparison keeps a folder from being copied onto itself when the data directory and the
    // user's folder are the same.
    if (IsDir(src) && src != dst) {
      QoErr e;
      QoUtDirCopy(src.c_str(), dst.c_str(), e);
    }
  }
  // Runs after the copy above, so a Vehicle folder that has just arrived from the data directory
  // is spread over the vehicle classes in the same start.
  if (!Empty(a->userDir)) QoPyxMakeVehicleStyles(a->userDir);
}

// Copies one style file, putting the class name on its first Class line.
void CopyStyleForClass(const std::string& src, const std::string& dst, const char* cls) {
  // Binary mode leaves the line ends of the copied lines as they are.
  FILE* in = px::openFile(src, "rb");
  if (!in) return;
  std::string out;
  bool replaced = false;
  std::string line;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    // The newline is kept as part of the line. A last line without one ends at EOF and is still
    // handled below before the outer loop stops.
    while ((c = std::fgetc(in)) != EOF) {
      line.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (c == EOF) more = false;
    if (line.empty()) break;
    // A # counts as a comment only in the first column. The first other line whose first word is
    // CLASS, in any case, is replaced whole: for Ship, "  class Vehicle" becomes tab, Class, two
    // tabs, Ship. Later Class lines are copied unchanged.
    if (!replaced && line[0] != '#') {
      size_t b = line.find_first_not_of(" \t\r\n");
      // When the word runs to the end of the line without a blank after it, e is npos and substr
      // takes the rest. For a blank line b is npos, and the next test skips it.
      size_t e = b == std::string::npos ? b : line.find_first_of(" \t\r\n", b);
      if (b != std::string::npos) {
        std::string word = line.substr(b, e - b);
        for (auto& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (word == "CLASS") {
          out += std::string("\tClass\t\t") + cls + "\n";
          replaced = true;
          continue;
        }
      }
    }
    out += line;
  }
  std::fclose(in);
  px::saveFileAtomically(dst, out);
}

// Step 9: what is still missing after the registry and the platform's folders.
void ReportMissing(QoTPyxApp* a) {
  struct Item {
    char* const* field;
    const char* name;
    const char* root;
    const char* value;
  };
  const Item items[] = {
      {&a->home, "PYX installation directory", "system settings", "PyxHome"},
      {&a->database, "User's data directory", "user settings", "PYXDB"},
      {&a->msgp4Dir, "User's MSGP4 directory", "user settings", "MSGP4"},
  };
  bool any = false;
  for (const Item& it : items) any |= Empty(*it.field);
  // A user folder that could not be created was reported with its name already; the
  // settings that would have named another are no news then.
  if (!any || !g_newProblems.empty()) return;
  QoErr e;
  QoUtErrorPost(1, "Unable to find the following initialization data:", 1, 0, e);
  for (const Item& it : items) {
    if (!Empty(*it.field)) continue;
    PostMore(1, it.name);
    PostMore(1, "Expected to find it in one or more of the following places:");
    PostMore(1, std::string("\t") + it.root + " " + QO_APP_REG_KEY + " " + it.value);
  }
}

// Runs before the preferences are read, so that values from the file replace these. It also works
// on a record that already exists: owned texts are freed before they are set, and an existing
// propagator list, default unit set or map attribute block is kept, so propagators already
// registered survive.
void SetDefaults(QoTPyxApp* a) {
  QoErr e;
  // auto-save
  a->autoSave.period = 300.0;
  // no folder of its own: the finder takes the user's folders, never the installation
  SetText(a->autoSave.dir, nullptr);
  a->autoSave.saveEphemeris = 1;
  // remote commands
  QoTRmhInfo& r = a->rmh;
  SetText(r.ackString, "ACK");
  r.ackLength = 3;
  SetText(r.nackString, "NACK");
  r.nackLength = 4;
  SetText(r.socketName, "PYX");
  SetText(r.listenAddress, QO_RMH_DEFAULT_LISTEN);
  r.versionMajor = 4;
  r.versionMinor = 0;
  r.error = 1;
  r.pollPeriod = 1000;
  r.maxWriteRetries = 10;
  r.idleLimit = 0;  // a silent client keeps its slot unless the user's settings say otherwise
  r.connectType = 0;
  a->monochrome = 0;
  FreeColorNames(a);
  QoPyxSetColorNames(a, {"white", "black"});
  SetText(a->defaultScenario, "");
  SetText(a->epoch, QO_APP_DEFAULT_EPOCH);
  QoTUtDate epoch{};
  QoUtDateParseGregorian(a->epoch, &epoch, e);
  // The default epoch becomes the reference of the date functions only if its text could be
  // parsed; the zone of the parsed date is released either way.
  if (!e) QoUtDateSetEpoch(&epoch, e);
  QoUtDateFreeZone(&epoch);
  char* zone = nullptr;
  int32_t daylight = 0;
  QoUtDateGetSystemZone(&zone, &daylight, e);
  // The zone is passed on only when the system named one. The text belongs to this function and is
  // freed right after the call.
  if (!e && zone) QoUtDateSetLocalZone(zone, daylight, e);
  QoMMemFree(zone, e);

  // printing, online settings, units
  a->printInfo = QoUtPrinterInfoGet(e);
  SetText(a->printCmd, "lpr");
  SetText(a->gfxPrintCmd, "lpr");
  if (QoPyxServices().onlineNew) a->online = QoPyxServices().onlineNew(QO_APP_VERSION_TEXT, e);
  // The old units are released before the copy, since the record may already own abbreviations
  // from an earlier NEW.
  QoDbUnitsRecFree(&a->units, e);
  QoDbUnitsCopy(&a->units, nullptr, e);
  if (!g_defaultUnitSet) g_defaultUnitSet = QoUtUnitsCreateDefaultSet(e);
  SetText(a->centralBody, "Earth");
  if (!a->propagators)
    a->propagators = QoUtListCreate(FreePropagator, CmpPropagator, QO_LIST_SORTED, e);

  // browser attributes and map display switches
  QoTBrowserAttr& b = a->browser;
  b.oneWinPerInst = 0;
  SetText(b.dblClickPage, "Basic");
  b.maxLastLoaded = 10;
  b.advancedMenuItems = 0;
  FreeText(b.onlineManExe);
  SetText(b.disableColor, "Blue");
  b.changeDatabase = 0;
  b.showWizAtStartUp = 1;
  b.showWizAtScClose = 1;
  b.wizardPageFlag = 0;
  std::snprintf(b.browserColor, sizeof b.browserColor, "%s", "Blue");
  for (int i = 0; i < QO_APP_DSP_FLAGS; ++i) a->dspFlags[i] = 0;
  // The numbers count the flags from 1, hence w - 1: the entry 1 switches on dspFlags[0] and 24
  // switches on dspFlags[23]. Flags that are not listed keep the 0 from the loop above.
  for (int w : {1, 2, 5, 7, 11, 12, 14, 15, 16, 17, 18, 20, 22, 24}) a->dspFlags[w - 1] = 1;
  if (!a->mapAttr && QoPyxServices().mapAttrNew) a->mapAttr = QoPyxServices().mapAttrNew(e);

  // animation
  a->anim = QoTAnimAttr{};
  a->anim.endTime = 14400.0;
  a->anim.timeStep = 60.0;
  a->anim.refreshDelta = 1.0;
  a->anim.xRealTime = 1.0;
  a->anim.mode = QO_ANIM_HIGHSPEED;
}

// Declared ahead because BuildMapDefaults calls this handler directly, while its definition stands
// with the other map functions further down.
QoWord MapDirH(const char*, QoWord data, QoWord arg, QoErr& err);

// Comes last in NEW because it uses the central body, the installation folder and the map location
// as the preferences left them. It replaces the provisional mapDir: with home "/opt/pyx" and body
// "Earth" the folder becomes "/opt/pyx/PyxData/CentralBodies/Earth/maps". Services that are not
// installed are passed over.
void BuildMapDefaults(const char* path, QoTPyxApp* a, QoErr& err) {
  QoTPyxServices& s = QoPyxServices();
  QoErr e;
  // markers of the installation and of the user's data
  std::string m1 = Join(Join(Join(Str(a->home), "PyxData"), "Pixmaps"), "MarkersWin");
  std::string m2 = Join(Join(Str(a->database), "Pixmaps"), "MarkersWin");
  const char* dirs[] = {m1.c_str(), m2.c_str(), nullptr};
  if (s.markerListLoad) s.markerListLoad(dirs, &a->markerList);

  // map layers of the default central body (the one in effect after the preferences)
  std::string mapDir =
      Join(Join(Join(Join(Str(a->home), "PyxData"), "CentralBodies"), Str(a->centralBody)), "maps");
  SetText(a->mapDir, mapDir.c_str());
  int32_t hiRes = 1;
  // called directly: the object has no data to send to until NEW returns
  auto* hiDir = reinterpret_cast<const char*>(MapDirH(path, W(a), W(&hiRes), e));
  // Copied at once, because the handler returns a pointer into the record. If the high-resolution
  // maps were wanted but not found, this is the normal map folder.
  std::string hi = Str(hiDir);
  if (s.mapLayersBuild && a->mapAttr) {
    s.mapLayersBuild(a->mapAttr, a->mapDir, hi.c_str(), e);
    if (e) err = e;
  }
  std::string data = Join(Str(a->home), "Data");
  SetText(a->dataDir, data.c_str());
  if (s.mapLoadCbImages && a->mapAttr) s.mapLoadCbImages(a->home, a->mapAttr, e);
  ExecFirst(path, QO_UPLOCAL, "UiSetRWDB2GridFilePath", W(a->home), e);
}

}  // namespace

void QoPyxSetColorNames(QoTPyxApp* a, const std::vector<std::string>& names) {
  QoErr e;
  // The extra slot ends the array. FreeColorNames and GetColorIndexH run until they meet a null
  // pointer and no count is kept, so the allocation has to come back zeroed.
  auto** arr = static_cast<char**>(QoMMemAlloc(names.size() + 1, sizeof(char*), e));
  if (!arr) return;
  for (size_t i = 0; i < names.size(); ++i) arr[i] = QoUtFileNewText(names[i].c_str());
  // The old names go only after the new array is complete; if it cannot be allocated, the record
  // keeps the names it had.
  FreeColorNames(a);
  a->colorNames = arr;
}

QoTPyxApp* QoPyxGetApp() { return g_app; }

const std::vector<std::string>& QoPyxNewProblems() { return g_newProblems; }

namespace {
// The connection settings as they stood before QoPyxSetCommandPort first changed them. Empty as
// long as no port was set that way.
std::optional<QoTPyxIpcFileValues> g_ipcFileValues;
}  // namespace

// Puts a port over the connection settings of the record. It needs the record, so NEW must have
// run, and it refuses a port outside QO_APP_PORT_MIN to QO_APP_PORT_MAX before anything is
// changed.
void QoPyxSetCommandPort(int32_t port, QoErr& err) {
  err = 0;
  if (!g_app) {
    err = QO_ERR_APP_NO_RECORD;
    return;
  }
  if (port < QO_APP_PORT_MIN || port > QO_APP_PORT_MAX) {
    err = QO_ERR_APP_NULL_ARG;
    return;
  }
  // The earlier values are noted before the record is touched, and only on the first call. A
  // second call would otherwise note the port of the first one as if it were the original setting.
  QoTRmhInfo& r = g_app->rmh;
  if (!g_ipcFileValues)
    g_ipcFileValues = QoTPyxIpcFileValues{r.allowConnect, r.maxConnections, r.connectType,
                                          r.socketName ? r.socketName : ""};
  if (QoApRmtMsgSetPort(&r, std::to_string(port).c_str()) != 0) {
    err = QO_ERR_NO_MEMORY;
    return;
  }
  // A port is of no use while connections are off or limited to none: a limit of 0 becomes 1,
  // while a limit of 5 stays 5.
  r.allowConnect = 1;
  if (r.maxConnections < 1) r.maxConnections = 1;
}

const QoTPyxIpcFileValues* QoPyxIpcFileValues() {
  return g_ipcFileValues ? &*g_ipcFileValues : nullptr;
}

// Passes ownership to the caller. A second call returns null until SetDefaults has built another
// set.
QoTList* QoPyxTakeDefaultUnitSet() {
  QoTList* s = g_defaultUnitSet;
  g_defaultUnitSet = nullptr;
  return s;
}

int32_t QoPyxRegGetHome(char** field) { return RegGet(QO_REG_LOCAL_MACHINE, "PyxHome", field); }
int32_t QoPyxRegGetHiResMapDB(char** field) {
  return RegGet(QO_REG_LOCAL_MACHINE, "HiResMapDB", field);
}
int32_t QoPyxRegGetDatabase(char** field) { return RegGet(QO_REG_CURRENT_USER, "PYXDB", field); }
int32_t QoPyxRegGetMsgp4(char** field) { return RegGet(QO_REG_CURRENT_USER, "MSGP4", field); }
int32_t QoPyxRegGetFacTle(char** field) { return RegGet(QO_REG_CURRENT_USER, "facTLE", field); }
// Turns the word into the location number that MapDirH tests: 1 for PyxData, 2 for CDROM, 3 for
// Network, in any case. A missing or unknown word gives 0, which MapDirH treats like 1. The return
// value tells only whether the setting exists, not whether the word was known.
int32_t QoPyxRegGetHiResMapLoc(int32_t* field) {
  char* text = nullptr;
  int32_t rc = RegGet(QO_REG_LOCAL_MACHINE, "HiResMapLoc", &text);
  *field = 0;
  if (text) {
    if (strcasecmp(text, "PyxData") == 0)
      *field = 1;
    else if (strcasecmp(text, "CDROM") == 0)
      *field = 2;
    else if (strcasecmp(text, "Network") == 0)
      *field = 3;
  }
  FreeText(text);
  return rc;
}
int32_t QoPyxRegSetDatabase(const char* text) {
  return QoUtRegSetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB", text);
}

// Derives one style folder per vehicle class from the common Vehicle folder. Without that folder
// nothing happens.
void QoPyxMakeVehicleStyles(const char* userDir) {
  if (Empty(userDir)) return;
  std::string styles = Join(userDir, "Styles");
  std::string vehicle = Join(styles, "Vehicle");
  if (!IsDir(vehicle)) return;
  QoErr e;
  static const char* const kEndings[] = {".rst", ".rsg", nullptr};
  for (const char* cls :
       {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"}) {
    std::string dst = Join(styles, cls);
    // A class folder that exists is left alone, whatever it holds, so styles the user changed or
    // removed are not brought back at the next start.
    if (IsDir(dst) || px::makeDirs(dst) != 0) continue;
    QoTList* files = QoUtDirListFiles(vehicle.c_str(), e);
    if (!files) continue;
    for (int32_t i = 0; i < files->count; ++i) {
      auto* name = static_cast<const char*>(files->entries[i]);
      QoErr se;
      // Only .rst and .rsg files are carried over, because each copied file has its Class line
      // rewritten as text.
      if (QoUtStrHasAnySuffix(name, kEndings, se) != 1) continue;
      CopyStyleForClass(Join(vehicle, name), Join(dst, name), cls);
    }
    QoUtListDelete(files, e);
  }
}

QoWord QoPyxNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e;
  if (!g_app) {
    g_app = QoMMemNew<QoTPyxApp>(err);
    if (err) return 0;
  }
  QoTPyxApp* a = g_app;
  SetText(a->path, path);
  g_newProblems.clear();

  QoPyxRegGetHome(&a->home);
  QoPyxRegGetHiResMapLoc(&a->hiResMapLoc);
  QoPyxRegGetHiResMapDB(&a->hiResMapDir);
  QoPyxRegGetDatabase(&a->database);
  QoPyxRegGetMsgp4(&a->msgp4Dir);
  QoPyxRegGetFacTle(&a->facTleDir);
  // Without the settings the platform's folders stand in: the installation's data (never
  // written) and the user's own data folder.
  if (Empty(a->home)) SetText(a->home, px::homeDir().c_str());
  // Must precede the next step, which places the data folder inside the user's folder. The MSGP4
  // folder in turn is derived from the data folder: "/u/UserData" gives "/u/UserData/tce".
  MakeUserDir(a);
  if (Empty(a->database) && !Empty(a->userDir)) {
    std::string db = Join(a->userDir, "UserData");
    // Rank 0 creates the folder; the other processes use it only if they find it there.
    if (pyx::ClusterRank() > 0 ? IsDir(db)
                               : MakeFolder(db, __LINE__, "there is no user data folder"))
      SetText(a->database, db.c_str());
  }
  if (Empty(a->msgp4Dir) && !Empty(a->database))
    SetText(a->msgp4Dir, Join(a->database, "tce").c_str());
  std::string cb = Join(Join(Str(a->home), "PyxData"), "CentralBodies");
  SetText(a->mapDir, cb.c_str());
  // Left to rank 0, so that several processes of one run do not write the same style files at the
  // same time.
  if (pyx::ClusterRank() == 0) CopyUserStyles(a);

  SetDefaults(a);
  // From here on QoAppGetPath answers, even though the object does not exist for messages until
  // this function returns.
  QoAppKeepPath(path);

  // preferences: the user's own, else the installation's
  std::string prefsDir;
  if (!Empty(a->userDir)) {
    std::string d = Join(a->userDir, "Defaults");
    // The user's file replaces the installation's as a whole. The two are not merged, so a setting
    // absent from the user's file keeps the built-in default.
    if (IsReadableFile(Join(d, "_Default.ap"))) prefsDir = d;
  }
  if (prefsDir.empty()) {
    std::string d = Join(Join(Str(a->home), "PyxData"), "Defaults");
    if (IsReadableFile(Join(d, "_Default.ap"))) prefsDir = d;
  }
  if (!prefsDir.empty()) {
    QoTLoadRequest req{path, prefsDir.c_str(), 0, 0};
    // a bad file is reported by LOAD; the object must come up with the defaults anyway,
    // since a failing NEW would unload it again
    QoPyxLoad(path, W(a), W(&req), e);
    if (!QoPyxLoadProblem().empty())
      g_newProblems.push_back(Join(prefsDir, "_Default.ap") + ": " + QoPyxLoadProblem() +
                              "; the defaults stand for the settings not read");
  }

  ReportMissing(a);
  // Done after the preferences were read, so the fallback follows an MSGP4 folder that the file
  // may have changed and does not hide a facility folder that was set.
  if (Empty(a->facTleDir)) SetText(a->facTleDir, a->msgp4Dir);
  // Passes the local e instead of err: a failure while the map layers are built must not make NEW
  // fail.
  BuildMapDefaults(path, a, e);
  return W(a);
}

// Releases all that the record owns and then the record itself. A null data means the global
// record, and without either there is nothing to do, so a repeated call does no harm as long as it
// does not pass the address of the freed record.
QoWord QoPyxUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoErr e;
  QoTPyxApp* a = App(data) ? App(data) : g_app;
  if (!a) return 0;
  FreeText(a->path);
  // Has to come before the loop below, which frees the database text that is written to the
  // registry here.
  if (a->browser.changeDatabase && a->database) QoPyxRegSetDatabase(a->database);
  for (char** f : {&a->home, &a->mapDir, &a->database, &a->msgp4Dir, &a->facTleDir}) FreeText(*f);
  QoUtPrinterInfoFree(e);
  a->printInfo = nullptr;
  for (char** f : {&a->printCmd, &a->gfxPrintCmd, &a->defaultScenario, &a->centralBody})
    FreeText(*f);
  if (a->online && QoPyxServices().onlineFree) QoPyxServices().onlineFree(a->online, e);
  a->online = nullptr;
  if (a->extModules) QoUtListDelete(a->extModules, e);
  FreeColorNames(a);
  if (a->fontList) QoUtListDelete(a->fontList, e);
  // The marker table is told to forget this list before the list is deleted; afterwards its
  // pointer would lead to freed memory.
  QoGfxMarkerTableForget(a->markerList);
  if (a->markerList) QoUtListDelete(a->markerList, e);
  if (a->mapAttr && QoPyxServices().mapAttrFree) QoPyxServices().mapAttrFree(a->mapAttr, e);
  a->mapAttr = nullptr;
  FreeText(a->autoSave.dir);
  FreeText(a->autoSave.dirInUse);
  QoTRmhInfo& r = a->rmh;
  for (char** f : {&r.socketName, &r.outputFile, &r.ackString, &r.nackString, &r.handlerPath,
                   &r.listenAddress})
    FreeText(*f);
  QoMMemFree(r.block, e);
  QoDbUnitsRecFree(&a->units, e);
  FreeText(a->epoch);
  FreeText(a->anim.startTimeText);
  FreeText(a->anim.endTimeText);
  for (char** f : {&a->browser.dblClickPage, &a->browser.onlineManExe, &a->browser.disableColor})
    FreeText(*f);
  if (a->extApps) QoUtListDelete(a->extApps, e);
  if (a->propagators) QoUtListDelete(a->propagators, e);
  FreeText(a->dataDir);
  FreeText(a->userDir);
  FreeText(a->hiResMapDir);

  if (QoPyxServices().jplClose) QoPyxServices().jplClose(e);
  if (QoPyxServices().shutdownRegistries) QoPyxServices().shutdownRegistries(e);
  if (g_defaultUnitSet) QoUtListDelete(g_defaultUnitSet, e);
  g_defaultUnitSet = nullptr;
  // Cleared before the memory goes, so QoPyxGetApp and the handlers that fall back to g_app cannot
  // reach a freed record.
  if (a == g_app) g_app = nullptr;
  QoMMemFree(a, e);
  return 0;
}

// ---- accessors
namespace {

// Makes a handler that answers one expression on the record, or QO_ERR_APP_NO_RECORD without a
// record. Pointer answers lead into the live record and are not copies: a caller that reads
// Database and then sends SetDBase must copy the text first, because the setter frees it.
#define QO_APP_GETTER(fnName, expr)                             \
  QoWord fnName(const char*, QoWord data, QoWord, QoErr& err) { \
    err = 0;                                                    \
    QoTPyxApp* a = App(data);                                   \
    if (!a) {                                                   \
      err = QO_ERR_APP_NO_RECORD;                               \
      return 0;                                                 \
    }                                                           \
    return W(expr);                                             \
  }

QO_APP_GETTER(HomeH, a->home)
QO_APP_GETTER(DatabaseH, a->database)
QO_APP_GETTER(Msgp4DBH, a->msgp4Dir)
QO_APP_GETTER(FacTLEDBH, a->facTleDir)
QO_APP_GETTER(PyxDirH, a->userDir)
QO_APP_GETTER(CentralBodyNameH, a->centralBody)
QO_APP_GETTER(EpochH, a->epoch)
QO_APP_GETTER(UnitsH, &a->units)
QO_APP_GETTER(AnimAttrH, &a->anim)
QO_APP_GETTER(GetAutoSaveH, &a->autoSave)
QO_APP_GETTER(GetRMHInfoH, &a->rmh)
QO_APP_GETTER(PropagatorsH, a->propagators)
QO_APP_GETTER(PrintCmdH, a->printCmd)
QO_APP_GETTER(GfxPrintCmdH, a->gfxPrintCmd)
QO_APP_GETTER(PrintInfoH, a->printInfo)
QO_APP_GETTER(ColorNamesH, a->colorNames)
QO_APP_GETTER(MarkerListH, a->markerList)
QO_APP_GETTER(GfxFontListH, a->fontList)
QO_APP_GETTER(MapAttrH, a->mapAttr)
QO_APP_GETTER(GetDspFlgsH, a->dspFlags)
QO_APP_GETTER(MapProjH,
              a->mapAttr&& QoPyxServices().mapProj ? QoPyxServices().mapProj(a->mapAttr) : 0)
QO_APP_GETTER(MapResolutionH, a->mapAttr&& QoPyxServices().mapResolution
                                  ? QoPyxServices().mapResolution(a->mapAttr)
                                  : 0)
QO_APP_GETTER(GetImageListH, a->mapAttr&& QoPyxServices().mapImageList
                                 ? QoPyxServices().mapImageList(a->mapAttr)
                                 : 0)
#undef QO_APP_GETTER

QoWord GetOnlineInfoH(const char*, QoWord data, QoWord, QoErr& err) {
  // Unlike the generated getters, this one also reports an error when the record exists but has no
  // online settings, which is the case when the service that creates them is not installed.
  err = 0;
  if (!App(data) || !App(data)->online) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  return W(App(data)->online);
}

// Setters of the three owned texts that take any non-null text.
QoWord SetTextField(QoWord data, QoWord arg, char* QoTPyxApp::*field, QoErr& err) {
  err = 0;
  // A null text is refused with the same code as a missing record, so these setters can store an
  // empty text but cannot reset a field to null.
  if (!App(data) || !arg) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  SetText(App(data)->*field, reinterpret_cast<const char*>(arg));
  return data;
}
QoWord SetDBaseH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetTextField(data, arg, &QoTPyxApp::database, err);
}
QoWord SetMsgp4DBH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetTextField(data, arg, &QoTPyxApp::msgp4Dir, err);
}
// The start-up preferences of the Start Up and Wizards pages, kept with the browser's.
QoWord GetStartUpPrefsH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiStartUpPrefs*>(arg);
  if (!App(data) || !p) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  const QoTBrowserAttr& b = App(data)->browser;
  *p = {b.showWizAtStartUp, b.showWizAtScClose, b.wizardPageFlag};
  return arg;
}
QoWord SetStartUpPrefsH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<const QoTUiStartUpPrefs*>(arg);
  if (!App(data) || !p) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  QoTBrowserAttr& b = App(data)->browser;
  // The page's record uses other names for the same three values; GetStartUpPrefsH above reads
  // them in the same pairing, and the two must stay in step.
  b.showWizAtStartUp = p->showAtStart;
  b.showWizAtScClose = p->showAfterClose;
  b.wizardPageFlag = p->prefSet;
  return data;
}
// The start-up marker of the user's folder: while it exists the Start Up page is not shown at
// program start. Asks (1 while it exists), writes or deletes it.
QoWord StartUpMarkerH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPyxApp* a = App(data);
  if (!a || !a->userDir || !*a->userDir) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  const std::string marker = std::string(a->userDir) + "/PyxAttributes";
  const bool exists = px::accessPath(marker, F_OK) == 0;
  // Any argument other than the ask and delete values falls through to the writing below.
  if (arg == QO_UI_MARKER_ASK) return exists ? 1 : 0;
  if (arg == QO_UI_MARKER_DELETE) {
    // Deleting a marker that is not there counts as success.
    if (exists) QoUtFileDelete(marker.c_str(), err);
    if (err)
      QoUtErrorPost(err, __FILE__, __LINE__, marker.c_str(),
                    "the start-up marker cannot be deleted");
    return 0;
  }
  std::error_code ec;
  // The result is not looked at here: if the folder cannot be made, opening the marker fails and
  // reports the reason.
  std::filesystem::create_directories(a->userDir, ec);
  int why = 0;
  FILE* f = px::openWriteTarget(px::resolveForWrite(marker), "w", why);
  // A failed close counts as a failed write, because some errors show up only when the file is
  // closed.
  if (f && std::fclose(f) != 0) why = errno;
  if (!f || why) {
    err = QO_ERR_OPEN_FILE;
    QoUtErrorPost(err, __FILE__, __LINE__, marker.c_str(),
                  ("the start-up marker cannot be written: " + px::saveErrorText(why)).c_str());
  }
  return 0;
}
// The default central body's name, set by the Set Central Body page once the body is the default.
QoWord SetCentralBodyNameH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetTextField(data, arg, &QoTPyxApp::centralBody, err);
}
QoWord SetEpochH(const char*, QoWord data, QoWord arg, QoErr& err) {
  // Changes the stored text only. The reference epoch of the date functions, which SetDefaults
  // sets from the default text, is not moved by this message.
  return SetTextField(data, arg, &QoTPyxApp::epoch, err);
}

// Here a null argument is allowed and makes the call a query: the command stays as it is, and its
// current text is answered in both cases. The answer belongs to the record.
QoWord SetCmd(QoWord data, QoWord arg, char* QoTPyxApp::*field, QoErr& err) {
  err = 0;
  if (!App(data)) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  if (arg) SetText(App(data)->*field, reinterpret_cast<const char*>(arg));
  return W(App(data)->*field);
}
QoWord SetPrintCmdH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetCmd(data, arg, &QoTPyxApp::printCmd, err);
}
QoWord SetGfxPrintCmdH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetCmd(data, arg, &QoTPyxApp::gfxPrintCmd, err);
}

// Copies a caller's settings into the record. A null folder keeps the present one, and a folder
// pointer that is already the record's own is skipped, which allows a caller to send back the very
// record it got from GetAutoSave. With `all` the three flags for ephemeris, binary and accesses
// are taken too; the folder in use and the recovery switch are not touched.
QoWord SetAutoSaveCommon(QoWord data, QoWord arg, bool all, QoErr& err) {
  err = 0;
  auto* src = reinterpret_cast<const QoTAutoSavePrefs*>(arg);
  if (!App(data) || !src) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  QoTAutoSavePrefs& d = App(data)->autoSave;
  d.period = src->period;
  if (src->dir && src->dir != d.dir) SetText(d.dir, src->dir);
  d.autoSave = src->autoSave;
  if (all) {
    d.saveEphemeris = src->saveEphemeris;
    d.saveBinary = src->saveBinary;
    d.saveAccesses = src->saveAccesses;
  }
  return data;
}
QoWord SetAutoSaveH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetAutoSaveCommon(data, arg, false, err);
}
QoWord SetSavePrefsH(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetAutoSaveCommon(data, arg, true, err);
}

// Answers the position in the name list, compared with regard to case. With the default names
// "white" gives 0, "black" gives 1 and "White" gives -1. An unknown name is no error; err is set
// only without a record.
QoWord GetColorIndexH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!App(data)) {
    err = QO_ERR_APP_NO_RECORD;
    return -1;
  }
  auto* name = reinterpret_cast<const char*>(arg);
  char** c = App(data)->colorNames;
  if (!name || !c) return -1;
  for (int32_t i = 0; c[i]; ++i)
    if (std::strcmp(c[i], name) == 0) return i;
  return -1;
}

QoWord OnlineManCmdH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Falls back to the global record, so the question can also be answered when it arrives without
  // instance data.
  QoTPyxApp* a = App(data) ? App(data) : g_app;
  if (!a || !a->extApps) return 0;
  for (int32_t i = 0; i < a->extApps->count; ++i) {
    auto* x = static_cast<QoTExtApp*>(a->extApps->entries[i]);
    if (x->name && std::strcmp(x->name, "Online Manuals") == 0) return W(x->command);
  }
  return 0;
}

QoWord AstroH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!QoPyxServices().earthConstants) return 0;
  return QoPyxServices().earthConstants(err);
}

QoWord AppShutdownH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Only the first request reaches the event loop; its argument becomes the exit code.
  if (g_shuttingDown) return 0;
  g_shuttingDown = 1;
  pyx::CurrentEventLoop().Quit(static_cast<int>(arg));
  return 0;
}
QoWord IsAppShuttingdownH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return g_shuttingDown;
}

QoWord SystemCallH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e;
  // The outcome of the command stays in the local e and is not reported to the sender. QoAppSystem
  // below is the form that returns the code.
  if (arg) QoUtRunCommand(reinterpret_cast<const char*>(arg), e);
  return data;
}

QoWord PrefixApStrH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !arg) return 0;
  std::string prefix = path;
  int slashes = 0;
  // Keeps the path up to and including its third slash: "/A/B/C/D" becomes "/A/B/", to which the
  // argument is joined. A path with fewer than three slashes is used whole.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (prefix[i] == '/' && ++slashes == 3) {
      prefix.resize(i + 1);
      break;
    }
  QoErr e;
  return W(QoUtStrPathJoin(prefix.c_str(), reinterpret_cast<const char*>(arg), e));
}

QoWord BasePathH(const char*, QoWord, QoWord, QoErr& err) {
  char* p = nullptr;
  // The answer is a new copy that the receiver has to free, unlike the texts of the plain getters.
  QoAppGetPath(&p, err);
  return W(p);
}

QoWord SetBusyH(const char*, QoWord data, QoWord, QoErr& err);
QoWord SetNotBusyH(const char*, QoWord data, QoWord, QoErr& err);
// A flag and not a counter: after two SetBusy messages a single SetNotBusy ends the busy state.
// Code that calls into another busy section must expect the normal cursor to be back afterwards.
int32_t g_viewBusy = 0;

QoWord SetBusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (g_viewBusy == 0) {
    if (QoPyxServices().waitCursor) QoPyxServices().waitCursor(1);
    g_viewBusy = 1;
  }
  return data;
}
QoWord SetNotBusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoPyxServices().waitCursor) QoPyxServices().waitCursor(0);
  g_viewBusy = 0;
  return data;
}

// ---- map line folders
bool HasSubdir(const std::string& dir) {
  QoErr e;
  QoTList* l = QoUtDirListSubdirs(dir.c_str(), e);
  bool any = false;
  if (l) {
    for (int32_t i = 0; i < l->count && !any; ++i) {
      auto* n = static_cast<const char*>(l->entries[i]);
      any = std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0;
    }
    QoUtListDelete(l, e);
  }
  return any;
}

// Answers the folder of the map lines. The argument points to an int32_t: 0 asks for the normal
// maps, anything else for the high-resolution ones. Only location 3, the network folder, and 2, a
// CD-ROM drive, are searched; with any other location the normal folder is answered without an
// error. The answer points into the record.
QoWord MapDirH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* flag = reinterpret_cast<const int32_t*>(arg);
  if (!flag) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  QoTPyxApp* a = App(data);
  if (!a) {
    err = QO_ERR_APP_NO_RECORD;
    return 0;
  }
  std::string missing;
  bool searched = false;
  if (*flag && a->hiResMapLoc == 3) {
    searched = true;
    if (!Empty(a->hiResMapDir) && HasSubdir(a->hiResMapDir)) return W(a->hiResMapDir);
    missing = "High Resolution Maps not found in " + Str(a->hiResMapDir) + ".\n";
  } else if (*flag && a->hiResMapLoc == 2) {
    searched = true;
    std::vector<std::string> roots;
    if (QoPyxServices().cdromRoots) QoPyxServices().cdromRoots(roots);
    // At most 32 drives are looked at.
    if (roots.size() > 32) roots.resize(32);
    if (roots.empty()) missing = "No CD-ROM drive for High Resolution Maps.";
    bool found = false;
    for (const std::string& r : roots) {
      std::string d = Join(r, "hiresmap");
      if (HasSubdir(d)) {
        // The loop does not stop at the first hit, so with maps in several drives the last one is
        // used. Once a drive has matched, `found` keeps later empty drives from setting the
        // message.
        SetText(a->hiResMapDir, d.c_str());
        found = true;
      } else if (!found) {
        missing = "High Resolution Maps not found in CD-ROM drive.";
      }
    }
    if (found) return W(a->hiResMapDir);
  }
  if (!searched) return W(a->mapDir);
  // The normal maps stand in; this call says so, later ones find location 1 and answer
  // the normal maps without an error.
  a->hiResMapLoc = 1;
  QoErr e;
  QoUtErrorPost(1, missing.c_str(), 1, 0, e);
  // Stays set after the location was changed to 1, so QoPyxHiResFallback can still tell that the
  // normal maps stand in for the wanted ones.
  g_hiResFallback = 1;
  err = QO_ERR_APP_NO_HIRES;
  return W(a->mapDir);
}

// ---- defaults of new objects
// Copies every "_Default.*" file of the folder as "<name>.*" into a new scratch folder, so
// the object reads its defaults under its own name.
std::string StageDefaults(const std::string& dir, const std::string& name) {
  std::string tmpl = Join(px::tempDir(), "PYXdefXXXXXX");
  // mkdtemp writes the final name into its argument, so it needs a writable, null-terminated
  // buffer. An empty return value tells the caller that there is no folder to remove.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  std::string stage = buf.data();
  QoErr e;
  QoTList* files = QoUtDirListMatch(dir.c_str(), "_Default.", 1, e);
  if (files) {
    for (int32_t i = 0; i < files->count; ++i) {
      std::string f = static_cast<const char*>(files->entries[i]);
      // Keeps all that follows "_Default", dot included: for an object named Sat1, "_Default.sa"
      // is copied as "Sat1.sa".
      std::string ext = f.substr(std::strlen("_Default"));
      QoUtFileCopy(Join(dir, f).c_str(), Join(stage, name + ext).c_str(), e);
    }
    QoUtListDelete(files, e);
  }
  return stage;
}

// A defaults file found missing is not looked for again while the nearest existing folder on
// its path is the same folder, unchanged: any entry made in it (in whatever case) changes its
// time. A load of many objects would otherwise walk the path, case-blind, once for each.
struct DefaultMiss {
  // The resolved path of the nearest existing folder; the other fields are its identity and
  // modification time at the moment of the search.
  std::string folder;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
};
// One entry for each missing file, which NoteMissing overwrites when the file is searched again.
// Entries that no longer hold are not removed; they simply stop matching.
std::vector<std::pair<std::string, DefaultMiss>> g_defaultMisses;

// Device and inode show that the path still leads to the same folder and not to a new one of that
// name; the time, compared down to nanoseconds, shows that no entry was added.
bool SameFolder(const DefaultMiss& m) {
  struct stat st;
  return ::stat(m.folder.c_str(), &st) == 0 && st.st_dev == m.dev && st.st_ino == m.ino &&
         st.st_mtim.tv_sec == m.mtime.tv_sec && st.st_mtim.tv_nsec == m.mtime.tv_nsec;
}

bool KnownMissing(const std::string& file) {
  for (const auto& [path, m] : g_defaultMisses)
    if (path == file) return SameFolder(m);
  return false;
}

// Climbs from the file towards the root until a folder exists. For "/u/Defaults/_Default.sa" it
// tries "/u/Defaults", then "/u", then "/". If Defaults is missing, "/u" is remembered, and
// creating Defaults later changes the time of "/u" and so ends the entry. A name without any slash
// is not remembered.
void NoteMissing(const std::string& file) {
  std::string dir = file;
  for (;;) {
    const size_t cut = dir.find_last_of('/');
    if (cut == std::string::npos) return;
    dir.resize(cut == 0 ? 1 : cut);
    const std::string real = px::resolve(dir);
    struct stat st;
    if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      DefaultMiss m{real, st.st_dev, st.st_ino, st.st_mtim};
      for (auto& [path, old] : g_defaultMisses)
        if (path == file) return void(old = m);
      g_defaultMisses.emplace_back(file, m);
      return;
    }
    if (cut == 0) return;
  }
}

// Gives a new object its default settings. The object names its file endings, the first of which
// decides the file to look for: the user's Defaults folder comes first, then the installation's.
// All default files of the folder found are staged under the object's name and loaded from there.
// An object without endings has no defaults, which is no error.
QoWord LoadDefaultH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* objPath = reinterpret_cast<const char*>(arg);
  if (!objPath) {
    err = QO_ERR_APP_NULL_ARG;
    return 0;
  }
  QoErr e;
  std::string name = Str(QoUtGetInstName(objPath, e));
  auto** suffixes =
      reinterpret_cast<const char**>(ExecFirst(objPath, QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  if (err) return 0;
  if (!suffixes || !suffixes[0]) return 0;
  std::string file = std::string("_Default") + suffixes[0];
  std::vector<std::string> dirs;
  QoTPyxApp* a = g_app;
  if (a && !Empty(a->userDir)) dirs.push_back(Join(a->userDir, "Defaults"));
  if (a) dirs.push_back(Join(Join(Str(a->home), "PyxData"), "Defaults"));
  std::string found;
  for (const std::string& d : dirs) {
    const std::string path = Join(d, file);
    if (KnownMissing(path)) {
      // The same code that a fresh search for an absent file gives, so the sender cannot tell a
      // remembered miss from a new one.
      err = QO_ERR_FILE_MISSING;
      continue;
    }
    int32_t kind = 0;
    int rc = QoUtFileIsReadable(path.c_str(), &kind);
    if (rc == 1 && kind == QO_FILE_KIND_FILE) {
      found = d;
      break;
    }
    // Only a file that does not exist is remembered. One that exists but cannot be read is tested
    // each time, since a change of its permissions need not change the time of the folder.
    if (rc != 1 && kind == QO_FILE_KIND_NONE) NoteMissing(path);
    // what the last test found: 9004 when the file does not exist
    err = rc == 1 || kind == 0 ? QO_ERR_FILE_MISSING : static_cast<QoErr>(kind);
  }
  if (found.empty()) return 0;
  // Clears the code left by the user's folder when the file was missing there but found in the
  // installation.
  err = 0;
  std::string stage = StageDefaults(found, name);
  if (stage.empty()) {
    err = QO_ERR_OPEN_FILE;
    return 0;
  }
  QoTLoadRequest req{objPath, stage.c_str(), 0, 0};
  ExecFirst(objPath, QO_LOCAL, "LOAD", W(&req), e);
  // The staged copies go as soon as LOAD returns, so an object must read what it needs during LOAD
  // and may not keep the folder for later.
  QoUtDirRemoveTree(stage.c_str(), e);
  ExecFirst(objPath, QO_LOCAL, "LoadPP", 0, e);
  auto flags = ExecFirst(objPath, QO_LOCAL, "GetDspFlgs", 0, e);
  // The second argument tells whether the flags are the Application's own array or belong to the
  // object itself.
  if (!e && flags && QoPyxServices().mapSetDefaultDisplay)
    QoPyxServices().mapSetDefaultDisplay(
        reinterpret_cast<const int32_t*>(flags),
        reinterpret_cast<const int32_t*>(flags) == (a ? a->dspFlags : nullptr));
  auto attr = ExecFirst(objPath, QO_LOCAL, "MapAttr", 0, e);
  if (!e && attr && QoPyxServices().mapSetDefaultAttributes)
    QoPyxServices().mapSetDefaultAttributes(reinterpret_cast<void*>(attr));
  return 0;
}

// The record of the handlers that need both a path and the record (13001, posted).
QoTPyxApp* NeedApp(const char* path, QoWord data, QoErr& err) {
  err = 0;
  // A missing path and a missing record share one code, so a caller cannot tell them apart.
  if (path && App(data)) return App(data);
  err = QO_ERR_APP_NULL_ARG;
  Post(err, __LINE__);
  return nullptr;
}

// ---- the scenario
QoWord LoadScenH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // Opens the scenario at start-up. If one exists already, only the map of the first is restored.
  // Otherwise the name comes from the argument or, without one, from the default scenario of the
  // preferences; an empty name means to start without a scenario and is no error.
  QoTPyxApp* a = NeedApp(path, data, err);
  if (!a) return 0;
  QoErr e;
  std::string slot = std::string(path) + "/Scenario";
  int32_t n = QoUtGetNumInst(slot.c_str(), e);
  if (n > 0) {
    int32_t count = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &count, e);
    if (names && count > 0) {
      std::string first = slot + "/" + names[0];
      ExecFirst(first.c_str(), QO_LOCAL, "RestoreMap", 0, e);
    }
    QoUtFreeNames(names, count);
    return 0;
  }
  const char* name = arg ? reinterpret_cast<const char*>(arg) : a->defaultScenario;
  if (Empty(name)) return 0;
  // Copied into a string of its own, because the source may be the record's text, which could be
  // replaced while the steps below send messages.
  std::string scName = name;
  QoUtCreateInst(slot.c_str(), scName.c_str(), err);
  if (err) return 0;
  std::string sc = slot + "/" + scName;
  const char* p = sc.c_str();
  QoWord win = ExecFirst(p, QO_UPLOCAL, "WinInfo", 0, e);
  Exec(p, QO_LOCAL, "InitGfx", win, nullptr, e);
  // Nothing returns between here and SetNotBusy at the end, so the busy state is also ended when
  // the load fails. The error of Load stays in err, while the later steps write to e and run
  // regardless.
  ExecFirst(p, QO_UPLOCAL, "SetBusy", 0, e);
  std::string db = Str(a->database);
  QoTLoadRequest req{p, db.c_str(), 0, 0};
  Exec(p, QO_LOCAL, "Load", W(&req), nullptr, err);
  Exec(p, QO_DOWN, "LoadPP", 0, nullptr, e);
  Exec(p, QO_LOCAL, "LoadPP", 0, nullptr, e);
  // the element sets that satellites asked for while their files were read
  ExecFirst(p, QO_LOCAL, "LoadMsgp4List", 0, e);
  Exec(p, QO_DOWN, "DrawGfx", 0, nullptr, e);
  Exec(p, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  Exec(p, QO_LOCAL, "UpdateGfx", 0, nullptr, e);
  QoErr ie;
  QoWord scData = QoUtGetInstData(p, ie);
  // the first screen of the map windows shows every vehicle at the animation time, with the
  // time (a run without windows draws when its pictures are saved)
  if (scData && win) {
    QoUtAnimSetRootObject(scData);
    QoUtAnimShowCurrent();
  }
  QoWord outline[] = {0, scData, W(scName.c_str()), 1, 0};
  ExecFirst(p, QO_UPLOCAL, "UiAddObjectToOutline", W(outline), e);
  const char* lastLoaded[] = {p, db.c_str(), "Scenario"};
  ExecFirst(p, QO_UPLOCAL, "UiAddLastLoaded", W(lastLoaded), e);
  ExecFirst(p, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

// The Application's units record follows a unit set: ids and new abbreviations of the
// distance, time, date, angle and mass dimensions.
QoWord SetUnitsH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTPyxApp* a = NeedApp(path, data, err);
  if (!a) return 0;
  auto* set = reinterpret_cast<QoTList*>(arg);
  // Without a set there is nothing to follow, and the record keeps its units.
  if (!set) return data;
  QoTUnitsRec& u = a->units;
  struct Slot {
    int32_t dim;
    int32_t* id;
    char** abbrev;
  };
  const Slot slots[] = {{0, &u.distUnit, &u.distAbbrev},
                        {1, &u.timeUnit, &u.timeAbbrev},
                        {2, &u.dateUnit, &u.dateAbbrev},
                        {3, &u.angleUnit, &u.angleAbbrev},
                        {8, &u.massUnit, &u.massAbbrev}};
  for (const Slot& s : slots) {
    QoErr e;
    int32_t id = QoUtUnitsGetUnitInSet(s.dim, set, e);
    // A dimension that the set does not answer keeps both its number and its abbreviation, so the
    // two cannot come from different units.
    if (e) continue;
    // The record takes over this text and frees it at the next change or at unload.
    char* abbrev = QoUtUnitsGetSetAbbrev(s.dim, set, e);
    *s.id = id;
    FreeText(*s.abbrev);
    *s.abbrev = abbrev;
  }
  return data;
}

QoWord LoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return QoPyxLoad(path, data, arg, err);
}
QoWord SaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return QoPyxSave(path, data, arg, err);
}

// The messages that the Application answers. A null handler marks a function declared further
// down; QoPyxAppMethods fills it in by name, so a new entry with null also needs a branch there.
const QoTMethod kMethods[] = {
    {"NEW", QoPyxNew, 0},
    {"SAVE", SaveH, 0},
    {"LOAD", LoadH, 0},
    {"UNLOAD", QoPyxUnload, 0},
    {"AppShutdown", AppShutdownH, 0},
    {"IsAppShuttingdown", IsAppShuttingdownH, 0},
    {"AnimAttr", AnimAttrH, 0},
    {"Astro", AstroH, 0},
    {"SetSavePrefs", SetSavePrefsH, 0},
    {"GetSavePrefs", GetAutoSaveH, 0},
    {"GetOnlineInfo", GetOnlineInfoH, 0},
    {"IsLink", nullptr, 0},
    {"MakeLink", nullptr, 0},
    {"UnLink", nullptr, 0},
    {"UnLinkChildren", nullptr, 0},
    {"GetLinkDir", nullptr, 0},
    {"BasePath", BasePathH, 1},
    {"CentralBodyName", CentralBodyNameH, 0},
    {"SetCentralBodyName", SetCentralBodyNameH, 0},
    {"GetStartUpPrefs", GetStartUpPrefsH, 0},
    {"SetStartUpPrefs", SetStartUpPrefsH, 0},
    {"StartUpMarker", StartUpMarkerH, 0},
    {"Database", DatabaseH, 0},
    {"Epoch", EpochH, 0},
    {"GetAutoSave", GetAutoSaveH, 0},
    {"Home", HomeH, 0},
    {"PyxDir", PyxDirH, 0},
    {"LoadScen", LoadScenH, 0},
    {"Msgp4DB", Msgp4DBH, 0},
    {"FacTLEDB", FacTLEDBH, 0},
    {"Propagators", PropagatorsH, 0},
    {"SetAutoSave", SetAutoSaveH, 0},
    {"SetDBase", SetDBaseH, 0},
    {"SetEpoch", SetEpochH, 0},
    {"SetMsgp4DB", SetMsgp4DBH, 0},
    {"PrefixApStr", PrefixApStrH, 0},
    {"PrintCmd", PrintCmdH, 0},
    {"SetPrintCmd", SetPrintCmdH, 0},
    {"PrintFile", nullptr, 0},
    {"PrintGraphFile", nullptr, 0},
    {"PrintInfo", PrintInfoH, 0},
    {"Units", UnitsH, 0},
    {"SetUnits", SetUnitsH, 0},
    {"SystemCall", SystemCallH, 0},
    {"OnlineManCmd", OnlineManCmdH, 1},
    {"LOADDEFAULT", LoadDefaultH, 1},
    {"GetRMHInfo", GetRMHInfoH, 0},
    {"EboIsActive", QoUtAnswerZero, 1},
};

const QoTMethod kGfxMethods[] = {
    {"ColorNames", ColorNamesH, 0},
    {"MarkerList", MarkerListH, 0},
    {"GfxFontList", GfxFontListH, 0},
    {"GfxPrintCmd", GfxPrintCmdH, 0},
    {"SetGfxPrintCmd", SetGfxPrintCmdH, 0},
    {"MapAttr", MapAttrH, 0},
    {"MapDir", MapDirH, 0},
    {"MapProj", MapProjH, 0},
    {"MapResolution", MapResolutionH, 0},
    {"GetDspFlgs", GetDspFlgsH, 0},
    {"GetImageList", GetImageListH, 0},
    {"GetColorIndex", GetColorIndexH, 0},
    {"IsViewBase", QoUtAnswerOne, 0},
    {"IsViewDest", QoUtAnswerOne, 0},
};

const QoTMethod kUiMethods[] = {
    {"SetBusy", SetBusyH, 0},
    {"SetNotBusy", SetNotBusyH, 0},
    {"UiLLInit", UiLLInit, 0},
    {"UiGetLastLoaded", UiGetLastLoaded, 0},
    {"UiInitClassInfo", UiInitClassInfo, 0},
    // the clipboard and the link list forget an object that is unloaded
    {"REFNOTIFY", QoAppRefNotify, 0},
};

}  // namespace

QoWord QoAppMakeLink(const char*, QoWord, QoWord, QoErr&);
QoWord QoAppIsLink(const char*, QoWord, QoWord, QoErr&);
QoWord QoAppUnLink(const char*, QoWord, QoWord, QoErr&);
QoWord QoAppUnLinkChildren(const char*, QoWord, QoWord, QoErr&);
QoWord QoAppGetLinkDir(const char*, QoWord, QoWord, QoErr&);
QoWord QoPyxPrintFile(const char*, QoWord, QoWord, QoErr&);
QoWord QoPyxPrintGraphFile(const char*, QoWord, QoWord, QoErr&);

// The completed table is built on the first call and then kept, so the pointer returned stays
// valid for the whole run.
const QoTMethod* QoPyxAppMethods(int32_t* count) {
  // Handlers defined in the other files of the Application are filled in here, keeping
  // the table's order.
  static std::vector<QoTMethod> table = [] {
    std::vector<QoTMethod> t(std::begin(kMethods), std::end(kMethods));
    for (QoTMethod& m : t) {
      // Entries that already have a handler are left alone; the names below are compared only for
      // the empty ones.
      if (m.handler) continue;
      std::string n = m.name;
      if (n == "IsLink")
        m.handler = QoAppIsLink;
      else if (n == "MakeLink")
        m.handler = QoAppMakeLink;
      else if (n == "UnLink")
        m.handler = QoAppUnLink;
      else if (n == "UnLinkChildren")
        m.handler = QoAppUnLinkChildren;
      else if (n == "GetLinkDir")
        m.handler = QoAppGetLinkDir;
      else if (n == "PrintFile")
        m.handler = QoPyxPrintFile;
      else if (n == "PrintGraphFile")
        m.handler = QoPyxPrintGraphFile;
    }
    return t;
  }();
  if (count) *count = static_cast<int32_t>(table.size());
  return table.data();
}

const QoTMethod* QoPyxAppGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfxMethods));
  return kGfxMethods;
}

const QoTMethod* QoPyxAppUiMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kUiMethods));
  return kUiMethods;
}

// ---- C functions
uint32_t QoAppSetTimer(uint32_t periodMs, void (*proc)(uint32_t id), QoWord, QoErr& err) {
  err = 0;
  // 0 also stands for "no timer" with the callers, as the auto-save does with its g_timer.
  if (!proc) return 0;
  // The wrapper keeps only the plain function pointer, which receives the number of the timer at
  // each tick.
  return pyx::CurrentEventLoop().AddTimer(periodMs, [proc](pyx::TimerId id) { proc(id); });
}

int32_t QoAppKillTimer(uint32_t id, QoErr& err) {
  err = 0;
  return pyx::CurrentEventLoop().RemoveTimer(id) ? 1 : 0;
}

// Returns the error code of the run as the result, 0 for success, and needs no Application record.
QoWord QoAppSystem(QoWord, const char* cmdLine) {
  QoErr e;
  QoUtRunCommand(cmdLine, e);
  return static_cast<QoWord>(e);
}

void QoPyxAddPropagator(const char* name, int32_t kind, QoTPropLoadFn load, QoTPropSaveFn save,
                        QoTPropPropagateFn propagate, QoTPropFreeFn free, QoTPropCompareFn compare,
                        QoTPropCopyFn copy, QoErr& err) {
  // The list is asked for by message, so the Application must exist and its path must be set. The
  // entry keeps the pointer `name` and not a copy; the text must therefore live as long as the
  // list, as a string literal does.
  err = 0;
  char* app = nullptr;
  QoErr e;
  QoAppGetPath(&app, e);
  auto* list =
      app ? reinterpret_cast<QoTList*>(ExecFirst(app, QO_LOCAL, "Propagators", 0, e)) : nullptr;
  QoMMemFree(app, e);
  if (!list) {
    err = QO_ERR_APP_NO_RECORD;
    return;
  }
  if (!name) {
    err = QO_ERR_APP_NULL_ARG;
    return;
  }
  // Only the name is filled in, because CmpPropagator looks at nothing else. A name that is taken
  // is refused, and the first registration stays.
  QoTPropagator key{};
  key.name = name;
  if (QoUtListGetEntry(&key, list, e)) {
    err = QO_ERR_APP_DUP_PROP;
    return;
  }
  auto* p = QoMMemNew<QoTPropagator>(err);
  if (err) return;
  *p = QoTPropagator{name, kind, load, save, propagate, free, compare, copy};
  QoUtListAddEntry(p, list, err);
}

// Takes the program down in a fixed order: the objects below the Application hear QUIT before it
// does, and the auto-save folder is cleaned while the record that names it still exists. The
// Application is unloaded only after the last messages were sent to it, and the object system goes
// last. Errors go to a local code, so one failing step does not keep the others from running.
void QoPyxAppExit(const char* appPath, QoErr& err) {
  err = 0;
  if (!appPath) return;
  QoErr e;
  Exec(appPath, QO_DOWN, "QUIT", 0, nullptr, e);
  ExecFirst(appPath, QO_LOCAL, "QUIT", 0, e);
  ExecFirst(appPath, QO_LOCAL, "AutoSaveClean", 0, e);
  QoUtArgListFree();
  ExecFirst(appPath, QO_LOCAL, "RMHClean", 0, e);
  Exec(appPath, QO_DOWN, "PyxExiting", 0, nullptr, e);
  Exec(appPath, QO_LOCAL, "PyxExiting", 0, nullptr, e);
  ExecFirst(appPath, QO_LOCAL, "AppShutdownUif", 0, e);
  QoUtUnloadInst(appPath, e);
  QoUtTempFilesRemove(e);
  QoUtObjectShutdown(e);
}

int32_t QoPyxHiResFallback() { return g_hiResFallback; }

void QoPyxResetForTest() {
  QoErr e;
  // Unloading first lets the record release what it owns; the assignments after it also cover the
  // case in which no record existed.
  if (g_app) QoPyxUnload(nullptr, W(g_app), 0, e);
  g_app = nullptr;
  g_ipcFileValues.reset();
  if (g_defaultUnitSet) QoUtListDelete(g_defaultUnitSet, e);
  g_defaultUnitSet = nullptr;
  g_shuttingDown = 0;
  g_hiResFallback = 0;
  g_viewBusy = 0;
  g_newProblems.clear();
  // The link list and the kept path live in QoApp.cpp and are reset there, after the record is
  // gone.
  QoAppResetForTest();
  QoUiLastLoadedResetForTest();
  QoUiEditResetForTest();
}
