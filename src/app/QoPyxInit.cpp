// The master start-up: 24 steps in a fixed order, each checked. The object services, the
// class tree and the Application object are foundational: when one of them fails nothing
// after it could work, so start-up stops there. Every other step that fails is logged and
// start-up goes on, as it does past steps whose subsystem is not part of this build.
#include "app/QoPyxInit.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "addons/catalog/QoGdRegister.h"
#include "addons/comm/QoCoMod.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/coverage/QoCov.h"
#include "addons/radar/QoRdrCnst.h"
#include "addons/radar/QoRdrSurv.h"
#include "app/QoPyx.h"
#include "app/QoPyxExternal.h"
#include "app/QoPyxInitUi.h"
#include "app/QoPyxMapSvc.h"
#include "app/QoPyxRegAccess.h"
#include "app/QoPyxRegAvail.h"
#include "app/QoPyxRegDatabases.h"
#include "app/QoPyxRegPlaces.h"
#include "app/QoPyxRegPlanets.h"
#include "app/QoPyxRegReports.h"
#include "app/QoPyxRegister.h"
#include "app/QoPyxServices.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "astro/geometry/QoAsSmplPlnt.h"
#include "astro/propagators/lifetime/QoVeLt.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtOnline.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxPrint.h"
#include "maps/QoDbRpf.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"
#include "objects/antenna/QoAntenna.h"
#include "objects/sensors/QoSensor.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// The first two strings go to QoUtCreateInst and the third addresses the object it makes, so
// kAppPath must stay the class path, a slash and the name.
constexpr const char* kAppClassPath = "/Application";
constexpr const char* kAppName = "PYX";  // fixed: the root of every object path
constexpr const char* kAppPath = "/Application/PYX";

// What one start-up run leaves behind for the accessors, the later steps and the stop. The home
// and appUp members carry results from the Application step to the steps after it. registriesUp
// tells QoPyxStop whether there is still something for QoPyxShutdown to free.
struct InitState {
  std::vector<QoTPyxStepResult> report;
  std::vector<QoTPyxRegFailure> failures;
  std::string stoppedAt;
  std::string home;
  bool appUp = false;
  bool registriesUp = false;
};

// A function-local static is built on first use, so code that runs before main or outside a
// start-up also finds a constructed state.
InitState& State() {
  static InitState s;
  return s;
}

// What a step hands back to QoPyxInit, which may still lower a done outcome when registrations
// failed or errors were posted while the step ran.
struct Outcome {
  int32_t status;
  QoErr code;
  std::string note;
  bool goesOn = false;  // a failure that leaves the later steps something to work with
};

Outcome Done(std::string note = {}) { return {QO_STEP_DONE, 0, std::move(note)}; }
Outcome Absent(std::string note) { return {QO_STEP_ABSENT, 0, std::move(note)}; }
Outcome Failed(QoErr code, std::string note) { return {QO_STEP_FAILED, code, std::move(note)}; }
// Sets goesOn, so even a foundational step can report a failure without stopping start-up. The
// Application step uses it when the object exists but its installation folder does not.
Outcome Broken(QoErr code, std::string note) {
  return {QO_STEP_FAILED, code, std::move(note), true};
}
Outcome Warned(std::string note) { return {QO_STEP_WARNING, 0, std::move(note)}; }

// The separator goes in only once something has been written: "a" and "b" give "a; b", a single
// part stays as it is, and no parts give an empty string.
std::string JoinAll(const std::vector<std::string>& parts, const char* sep = "; ") {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as none.
bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Where the home folder came from, for a message that tells the user what to change.
std::string HomeOrigin(const std::string& home) {
  // The origin is named only when the variable is set and equals the home folder exactly. A folder
  // that came from elsewhere gets no suffix, so the message does not send the user to the wrong
  // setting.
  const char* env = std::getenv("PYX_HOME");
  if (env && home == env) return " (PYX_HOME)";
  return "";
}

// Asks the catalogue, not the registered classes, so it can be called before registration and
// tells "not part of this build" (absent) from "did not register" (failed).
bool AppInBuild() {
  for (const QoTPyxClassImpl& c : QoPyxCatalog().classes)
    if (std::strcmp(c.name, "Application") == 0) return true;
  return false;
}

// A table step: absent while its table is empty.
Outcome Tables(std::span<const QoTPyxTableRow> rows, void (*reg)(), const char* what) {
  // An absent outcome is not a failure, so an empty table neither stops start-up nor shows up in
  // QoPyxInitFailures.
  if (rows.empty()) return Absent(std::string("no ") + what + " tables in this build yet");
  reg();
  // This counts the rows offered, not the rows that took. A row whose failure reaches
  // QoPyxRegCheck makes QoPyxInit turn this outcome into a failed one.
  return Done(std::to_string(rows.size()) + " tables");
}

Outcome StepObjectServices() {
  QoErr err = 0;
  QoUtObjectInit(err);
  if (err) return Failed(err, "the object services did not start");
  return Done();
}

Outcome StepClasses() {
  if (QoPyxCatalog().classes.empty()) return Absent("no object classes in this build yet");
  int32_t n = QoPyxRegisterClasses();
  // Only the loss of the Application class fails this foundational step, because the class tree
  // and the Application object are built on it. Other classes that did not register show in the "n
  // of total" note.
  if (AppInBuild() && !QoPyxClassHandles("Application"))
    return Failed(QO_ERR_NO_CLASS, "the Application class did not register");
  return Done(std::to_string(n) + " of " + std::to_string(QoPyxCatalog().classTree.size()) +
              " classes");
}

Outcome StepExtensions() {
  const QoTPyxCatalog& c = QoPyxCatalog();
  // Extensions come from two lists, tables and registrar functions, and either one alone is enough
  // reason to run the step.
  if (c.extensions.empty() && c.extensionRegistrars.empty())
    return Absent("no extension tables in this build yet");
  QoPyxRegisterExtensions();
  return Done(std::to_string(c.extensions.size() + c.extensionRegistrars.size()) +
              " tables and registrations");
}

Outcome StepGfx() { return Tables(QoPyxCatalog().gfx, QoPyxRegisterGfxTables, "graphics"); }

Outcome StepUnits() {
  QoErr err = 0;
  QoPyxInitUnits(err);
  if (err) return Failed(err, "the unit catalogue is incomplete");
  return Done();
}

// What the DIS and asynchronous-command routines do not add is in the registration log.
Outcome StepDis() {
  return Tables(
      QoPyxCatalog().dis,
      [] {
        // Tables takes a plain function pointer without arguments, so the lambda captures nothing
        // and the code stays local to it.
        QoErr e = 0;
        QoPyxRegisterDisExt(e);
      },
      "DIS");
}

Outcome StepUi() {
  QoPyxInitUi();
  return Done("sheets, menus, flags, sub-panels, query pages and icons");
}

Outcome StepKelm() {
  QoPyxRegisterKelmExt();
  QoPyxRegisterKelmSheets();
  // The sheets are registered in either case. Only the extension tables can be empty, and then the
  // note says so.
  return Done(QoPyxCatalog().kelm.empty() ? "sheets only; no extension tables in this build yet"
                                          : "");
}

Outcome StepAsync() {
  return Tables(
      QoPyxCatalog().asyncIpc,
      [] {
        QoErr e = 0;
        QoPyxRegisterAsyncIpc(e);
      },
      "asynchronous-command");
}

Outcome StepClassTree() {
  if (!AppInBuild()) return Absent("the Application class is not in this build yet");
  // The root comes from the class registration of the second step, and the tree must stand before
  // StepApplication creates an instance in it.
  QoTHandle root = QoPyxRootGroup();
  if (!root.ptr) return Failed(QO_ERR_NO_TREE, "there is no Application class to root the tree");
  QoErr err = 0;
  QoUtBuildClassTree(root, err);
  if (err) return Failed(err, "the class tree could not be built");
  return Done();
}

// The Application's default map attributes: made, filled from the map directories and the
// picture folders, handed to new map windows.
void InstallMapServices() {
  // The services take the attributes as void*, so callers need not know the map types. Each lambda
  // casts back to QoTGxMapAttributes, which means only pointers obtained from mapAttrNew, or
  // others of that type, may be passed in.
  QoTPyxServices& s = QoPyxServices();
  s.mapAttrNew = [](QoErr& e) -> void* { return QoGxMaAttrNewDefault(e); };
  s.mapAttrFree = [](void* a, QoErr& e) {
    QoGxMapAttrFree(static_cast<QoTGxMapAttributes*>(a), e);
  };
  // Returns the address of a member inside the attribute block, so the result is good only while
  // that block lives and must not be freed on its own.
  s.mapProj = [](void* a) {
    return reinterpret_cast<QoWord>(&static_cast<QoTGxMapAttributes*>(a)->proj);
  };
  s.mapResolution = [](void* a) { return QoWord(static_cast<QoTGxMapAttributes*>(a)->resolution); };
  s.mapImageList = [](void* a) {
    return reinterpret_cast<QoWord>(static_cast<QoTGxMapAttributes*>(a)->inlays);
  };
  s.mapLayersBuild = [](void* a, const char* dir, const char* hi, QoErr& e) {
    QoGxMaLayersBuild(static_cast<QoTGxMapAttributes*>(a), dir, hi, e);
  };
  s.mapLoadCbImages = [](const char* home, void* a, QoErr& e) {
    QoGxMaLoadCbImages(home, static_cast<QoTGxMapAttributes*>(a), e);
  };
  // The flags arrive in one of two layouts. An Application record is translated by
  // QoGxMapFlagsFromAppRecord; otherwise the array is copied as it stands and must hold at least
  // as many bytes as f.flag.
  s.mapSetDefaultDisplay = [](const int32_t* flags, bool appRecord) {
    QoTGxMapDisplayFlags f{};
    if (appRecord)
      QoGxMapFlagsFromAppRecord(flags, &f);
    else
      std::memcpy(f.flag, flags, sizeof f.flag);
    QoGxMapSetDefaultDisplay(&f);
  };
  s.mapSetDefaultAttributes = [](void* a) {
    QoGxMapSetDefaultAttributes(static_cast<QoTGxMapAttributes*>(a));
  };
}

Outcome StepApplication() {
  if (!AppInBuild()) return Absent("the Application class is not in this build yet");
  QoErr err = 0;
  // The Online settings are made by the Application's NEW and read with its preferences.
  QoPyxServices().onlineNew = [](const char* v, QoErr& e) -> void* { return QoUtOnlineInit(v, e); };
  QoPyxServices().onlineFree = [](void*, QoErr& e) { QoUtOnlineFree(e); };
  QoPyxServices().onlineLoad = QoUtOnlineLoad;
  QoPyxServices().onlineSave = QoUtOnlineSave;
  // The marker list the Application's NEW loads is the drawing device's marker table; map
  // windows save their pictures and background images read raster frames through these.
  QoPyxServices().markerListLoad = QoGfxMarkerTableInit;
  // All these installs come before QoUtCreateInst, because creating the Application runs its NEW,
  // which already calls on the services.
  InstallMapServices();
  QoGxMapSetImageWriter(QoGxMapImageWriter);
  QoGxMaRasterInstall();
  QoGxMaProjInstall();
  QoGxMaRenderInstall();
  QoGxMaAttrInstall();
  QoUiMapWinInstall();
  QoPyxMapServicesInstall();
  // The GenericDatabase block of the preferences sets the database folders registered later.
  QoPyxServices().genericDbLoad = QoGdDirsLoad;
  QoPyxServices().genericDbSave = QoGdDirsSave;
  // This call runs the Application's NEW. If it fails there is no object to ask for a home folder
  // or lists, so the step returns a plain Failed and start-up stops here.
  QoUtCreateInst(kAppClassPath, kAppName, err);
  if (err) return Failed(err, "the Application object could not be created");
  // From here on the later steps may address kAppPath, and QoPyxStop has an object to unload.
  // Steps that need the Application test this flag and report themselves absent without it.
  State().appUp = true;
  // The Application's UNLOAD closes the ephemeris and frees the registries through these.
  QoPyxServices().jplClose = QoAsJplClose;
  QoPyxServices().shutdownRegistries = QoPyxShutdown;
  QoAppSetPath(kAppPath, err);
  QoPyxRegCheck(err, "path of the Application");
  auto home = reinterpret_cast<const char*>(ExecFirst(kAppPath, QO_LOCAL, "Home", 0, err));
  if (err || !home || !*home) {
    // An empty answer without an error code is logged as QO_ERR_NULL_OUT. The entry also makes
    // QoPyxInit report this step as failed, although it returns done here, but start-up goes on
    // with the folder State().home already held.
    QoPyxRegCheck(err ? err : QO_ERR_NULL_OUT, "home folder of the Application");
    return Done("the Application has no home folder; the data folder is used");
  }
  // Stored before the folder is checked, so the later steps build their paths from the
  // Application's answer even when the folder is missing, and their messages name that same place.
  State().home = home;
  // Without its installation folder no data file of the later steps can be found.
  if (!IsDir(home))
    return Broken(QO_ERR_OPEN_FILE, std::string("the installation folder ") + home +
                                        HomeOrigin(home) + " does not exist");
  std::string done = std::string(kAppPath) + ", home " + home;
  // Problems met while the object was being made do not undo it. They turn the outcome into a
  // warning and follow the path and home folder in the note.
  if (!QoPyxNewProblems().empty()) return Warned(done + "; " + JoinAll(QoPyxNewProblems()));
  return Done(done);
}

Outcome StepModules() {
  if (!State().appUp) return Absent("there is no Application to hold the modules");
  QoPyxLoadExtModules();
  return Done();
}

// "1 Jan 2017" of a UTC Julian date.
std::string DayOf(double jd) {
  char in[48], out[QO_UT_TEXT_SIZE] = "";
  // Six decimals of a day resolve about 0.09 s, which is ample for picking out a calendar date.
  std::snprintf(in, sizeof in, "%.6f", jd);
  QoErr e = 0;
  QoUtDateConvert(in, QO_DATE_JDATE, out, QO_DATE_UTCG, e);
  std::string day = e ? std::string() : std::string(out);
  // the calendar date without its time of day
  const size_t time = day.rfind(' ');
  // A failed conversion leaves day empty, so no blank is found and the number itself is shown:
  // 2457754.5 then reads "JD 2457754.500000" instead of "1 Jan 2017".
  if (time == std::string::npos) return std::string("JD ") + in;
  return day.substr(0, time);
}

// Which table is in force, its last leap second and what later dates take.
std::string LeapSecondsEnd(const std::string& from) {
  int32_t n = 0;
  double* jd = nullptr;
  double* dat = nullptr;
  QoErr e = 0;
  // The call hands out two parallel arrays of n entries, dates in jd and offsets in dat, which
  // this function has to free.
  QoUtDateGetLeapSecondTable(&n, &jd, &dat, e);
  std::string note;
  if (!e && n > 0) {
    char text[320];
    // The last entry supplies both the date and the offset for later dates. With 1 Jan 2017 and 37
    // s at the end, the text says TAI - UTC is 37 s and later dates take 37 s. snprintf cuts a
    // text that is too long for the buffer.
    std::snprintf(
        text, sizeof text,
        "%d entries from %s, the last on %s (TAI - UTC %.0f s); later dates take %.0f s, so a leap "
        "second announced since is not counted until the file is renewed",
        n, from.c_str(), DayOf(jd[n - 1]).c_str(), dat[n - 1], dat[n - 1]);
    note = text;
  }
  // Both arrays are freed on every path, also after an error, when they may still be null. The
  // free has its own code and does not change the note.
  QoErr fe = 0;
  QoMMemFree(jd, fe);
  QoMMemFree(dat, fe);
  return note;
}

Outcome StepLeapSeconds() {
  QoErr err = 0;
  // The file belongs to the installation the Application found, which its settings may
  // place elsewhere than the program's own data folder.
  std::string path;
  if (!State().home.empty()) {
    path = State().home;
    // The home folder may come with or without a closing slash: "/opt/a" and "/opt/a/" both lead
    // to "/opt/a/PyxData/Astro/LeapSecond.dat".
    if (path.back() != '/') path += '/';
    path += "PyxData/Astro/LeapSecond.dat";
    QoUtDateReadLeapSecondFile(path.c_str(), err);
  } else {
    QoUtDateReadDefaultLeapSecondFile(err);
  }
  if (!err) return Done(LeapSecondsEnd(path.empty() ? "the built-in leap-second table" : path));
  // Tells a file that is there but did not read from one that is not there, since the user has to
  // do something different in each case.
  std::string what = path.empty() ? std::string("the leap-second file")
                                  : (Exists(path) ? "cannot read " : "no file ") + path;
  return Failed(err, what + "; the built-in leap-second table stays in force");
}

Outcome StepDatabases() {
  if (!State().appUp) return Absent("there is no Application to hold the databases");
  QoErr err = 0;
  std::string missing;
  // There are three results: an error fails the step, names left in missing make it a warning, and
  // otherwise it is done. The note is used in all three.
  std::string note = QoPyxRegisterDatabases(missing, err);
  if (err) return Failed(err, note);
  if (!missing.empty()) return Warned(note);
  return Done(note);
}
Outcome StepProviders() {
  if (!State().appUp) return Absent("there is no Application to hold the provider registry");
  QoErr err = 0;
  std::string note = QoPyxRegisterDataProviders(err);
  // The planet providers are registered only when the general ones went in, and a failure in
  // either part is reported with the text gathered so far.
  if (!err) note += "; " + QoPyxRegisterPlanetProviders(err);
  if (err) return Failed(err, note);
  return Done(note);
}
Outcome StepPropagators() {
  if (!State().appUp) return Absent("there is no Application to hold the propagators");
  QoPyxRegisterPropagators();
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(kAppPath, QO_LOCAL, "Propagators", 0, e));
  // Counts what the Application's own list holds after registration. No list counts as 0
  // propagators.
  return Done(std::to_string(list ? QoUtListNumEntries(list, e) : 0) + " propagators");
}

// The unit catalogue's body-radius unit follows the default central body.
int32_t DefaultBodyForUnits(const char** name, double* refDistance) {
  if (!QoAsCbGetRegistry()) return 0;
  QoErr err = 0;
  QoTAsCentBody* body = QoAsCbGetDefault(err);
  if (err || !body || !body->Name) return 0;
  *name = body->Name;
  *refDistance = QoAsCbGetRefDistance(body, err);
  return err ? 0 : 1;
}

// What the central-body start-up found: failed when the folder or a file of it is missing
// or could not be read, or the ephemeris file is there but cannot be read; with warnings
// when the ephemeris file is not there or the asked-for default body is not.
Outcome CentralBodiesOutcome(const QoTPyxCbReport& r) {
  std::vector<std::string> failures, warnings;
  // Holds the code of the first failure found; later ones add their text but do not replace it.
  QoErr code = 0;
  if (r.folder.empty()) {
    code = QO_AS_ERR_NO_FOLDER;
    failures.push_back("no central-body folder " + r.folderExpected +
                       "; only the built-in bodies are there");
  } else {
    if (!r.missing.empty()) {
      code = QO_AS_ERR_NOT_REGISTERED;
      failures.push_back("missing in " + r.folder + ": " + JoinAll(r.missing, ", "));
    }
    if (!r.unread.empty()) {
      code = code ? code : QO_AS_ERR_NOT_REGISTERED;
      failures.push_back("could not be read in " + r.folder + ": " + JoinAll(r.unread, ", "));
    }
    if (r.otherErrors > 0) {
      code = code ? code : QO_AS_ERR_NOT_REGISTERED;
      failures.push_back(std::to_string(r.otherErrors) +
                         (r.otherErrors == 1 ? " error" : " errors") + " while reading " +
                         r.folder);
    }
    // The consequence is added once, to the end of the last failure so far, and only when
    // particular files were missing or unread.
    if (!r.missing.empty() || !r.unread.empty())
      failures.back() += "; a body without its file keeps its built-in values or is not there";
  }
  const std::string fallback =
      "the Moon and the Sun come from the analytic series, the planets have no positions";
  // The same error has two weights. With the file there, it is damage and a failure; without the
  // file, it is an installation lacking an optional part and a warning. Both name what stands in
  // for the ephemeris.
  if (r.ephemerisError && r.ephemerisFound) {
    code = code ? code : r.ephemerisError;
    failures.push_back("the planetary ephemeris file " + r.ephemeris + " cannot be read (error " +
                       std::to_string(r.ephemerisError) + "); " + fallback);
  } else if (r.ephemerisError) {
    warnings.push_back("no planetary ephemeris file " + r.ephemeris + "; " + fallback);
  }
  // Compares the body asked for with the one in force. When none was asked for, there is nothing
  // to warn about.
  if (!r.defaultAsked.empty() && r.defaultAsked != r.defaultBody)
    warnings.push_back("the default central body " + r.defaultAsked + " is not registered; " +
                       r.defaultBody + " stands in");
  // Failures go first and warnings after them, so the gravest text opens the note. The default
  // body always closes it, which is why a clean run can return just all.back().
  std::vector<std::string> all = failures;
  all.insert(all.end(), warnings.begin(), warnings.end());
  all.push_back("default body " + r.defaultBody +
                (r.ephemerisError ? "" : ", planetary ephemeris open"));
  if (!failures.empty()) return Broken(code, JoinAll(all));
  if (!warnings.empty()) return Warned(JoinAll(all));
  return Done(all.back());
}

void FreeCentralBodies(QoErr& err) {
  // The hook goes first because DefaultBodyForUnits reads the registry that the next call frees; a
  // unit request in between would otherwise reach bodies on their way out.
  QoUtUnitsSetCentralBodyHook(nullptr);
  QoPyxFreeCentralBodies(err);
}

// The shipped solar-flux predictions, which the lifetime tool reads, say their months once.
void SayFluxSpan() {
  if (State().home.empty()) return;
  std::string path = State().home;
  if (path.back() != '/') path += '/';
  path += "PyxData/CentralBodies/Earth/SolFlx0685.dat";
  // A missing file is passed over without a message. Only a file that is there but gives no usable
  // table leads to the warning below.
  if (!Exists(path)) return;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The table is held on the heap and goes with the pointer at every return.
  auto table = std::make_unique<QoTVeLtFluxTable>();
  QoErr e = 0;
  QoVeLtReadFluxFile(path.c_str(), table.get(), e);
  const QoTVeLtFluxTable& t = *table;
  // A read error, no months or an end month outside 1 to 12 makes the span unusable. Month 12 is
  // the last one kMonths can name, at index 11.
  if (e || t.count <= 0 || t.endMonth < 1 || t.endMonth > 12) {
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, "QoPyxInit", __LINE__,
        "The solar flux predictions %s cannot be read: the lifetime tool needs another flux file",
        path.c_str());
    return;
  }
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "QoPyxInit", __LINE__,
              "The solar flux predictions %s run from %s %d to %s %d: the lifetime tool refuses an "
              "epoch before "
              "them and repeats their last 132 months (one solar cycle) after them",
              path.c_str(), kMonths[t.startMonth - 1], t.startYear, kMonths[t.endMonth - 1],
              t.endYear);
}

Outcome StepCentralBodies() {
  QoWord propagators = 0;
  const char* defaultBody = nullptr;
  // Without the Application both values stay null, and the bodies are set up with neither a
  // propagator list nor an asked-for default.
  if (State().appUp) {
    QoErr err = 0;
    propagators = ExecFirst(kAppPath, QO_LOCAL, "Propagators", 0, err);
    QoPyxRegCheck(err, "propagator list of the Application");
    defaultBody =
        reinterpret_cast<const char*>(ExecFirst(kAppPath, QO_LOCAL, "CentralBodyName", 0, err));
    QoPyxRegCheck(err, "default central body of the Application");
  }
  // The planet models' names must be there before the built-in planets are made.
  QoErr planetErr = 0;
  QoAsSmplPlntRegister(planetErr);
  QoPyxRegCheck(planetErr, "central-body functions of the planet models");
  QoPyxInitCentralBodies(State().home.c_str(), reinterpret_cast<QoTList*>(propagators),
                         defaultBody);
  // Set only after the bodies are registered, so that the unit catalogue finds a default body when
  // it asks. FreeCentralBodies takes the hook away again.
  QoUtUnitsSetCentralBodyHook(DefaultBodyForUnits);
  QoErr err = 0;
  QoTAsCentBody* body = QoAsCbGetDefault(err);
  // With no default body at all the step fails at once. Missing files and the ephemeris are
  // weighed afterwards from the report that QoPyxInitCentralBodies left.
  if (err || !body)
    return Failed(err ? err : QO_AS_ERR_NOT_REGISTERED, "there is no default central body");
  SayFluxSpan();
  return CentralBodiesOutcome(QoPyxInitCbReport());
}

Outcome StepConstraints() {
  QoErr err = 0;
  std::string note = QoPyxRegisterConstraints(err);
  // Each group is registered only while the ones before it succeeded. The note grows along the
  // way, so a failure is reported together with what went in before it.
  if (!err) note += "; " + QoPyxRegisterPlanetConstraints(err);
  if (!err) note += "; " + QoPyxRegisterAccessConstraints(err);
  if (err) return Failed(err, note);
  return Done(note);
}

Outcome StepAvailTypes() {
  // Only whether the variable exists counts; an empty value turns the step on as well. Skipped is
  // its own status, apart from absent and failed.
  if (!std::getenv("CHAINS30")) return {QO_STEP_SKIPPED, 0, "CHAINS30 is not set"};
  QoErr err = 0;
  std::string note = QoPyxRegisterAvailTypes(err);
  if (err) return Failed(err, note);
  return Done(note);
}

Outcome StepAntennas() {
  QoErr err = 0;
  QoPyxRegisterAntennas(err);
  if (err) return Failed(err, "the built-in antenna types did not all register");
  // The type list is made for this call and belongs to the caller, so it is deleted once counted.
  QoTList* types = QoAntennaGetTypeList(QO_ANT_COMM | QO_ANT_RADAR);
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(types, e);
  QoUtListDelete(types, e);
  return Done(std::to_string(n) + " antenna types");
}
Outcome StepLossModels() {
  QoErr err = 0;
  QoRfRegisterBuiltinLossModels(err);
  if (err) return Failed(err, "the propagation-loss models did not all register");
  QoRfRegisterBuiltinRefractionModels(err);
  if (err) return Failed(err, "the refraction models did not all register");
  // This text is fixed and not read from the registries, so it has to be changed by hand along
  // with the built-in models. The same goes for the counts in the radar and modulation steps.
  return Done(
      "loss models Free Space, Atmos, Rain; refraction models 4/3 Earth Radius Method, ITU Method");
}
Outcome StepRadar() {
  QoErr err = 0;
  QoRdrRegisterConstraints(err);
  if (err) return Failed(err, "the radar constraints did not all register");
  QoRdrSurvRegisterBuiltins(err);
  if (err) return Failed(err, "the radar surveillance criteria did not all register");
  return Done("26 radar constraints; 13 surveillance criteria");
}
Outcome StepModulations() {
  QoErr err = 0;
  QoCoRegisterBuiltinModulations(err);
  if (err) return Failed(err, "the modulation models did not all register");
  return Done("8 modulation models");
}

// Gives the freeing call the shape that the table in QoPyxShutdown takes.
void FreeAntennaTypes(QoErr& err) { QoAntennaFreeTypes(err); }
Outcome StepCoverage() {
  QoErr err = 0;
  const std::string note = QoPyxRegisterCoverage(err);
  if (err) return Failed(err, note);
  return Done(note);
}

// A foundational step stops start-up when it fails by itself, unless its outcome sets goesOn.
// Absent, skipped and warned outcomes do not stop it.
struct Step {
  const char* name;
  Outcome (*run)();
  bool foundational;
};

// The place in this table is the step number in reports, and the order carries dependencies:
// classes before the tree, the tree before the Application, the Application before whatever reads
// its home folder, preferences or lists. QoPyxInit also relies on the object classes being number
// 2.
const Step kSteps[] = {
    {"object services", StepObjectServices, true},
    {"object classes", StepClasses, true},
    {"common extensions", StepExtensions, false},
    {"graphics tables", StepGfx, false},
    {"dimensions and units", StepUnits, false},
    {"DIS extension", StepDis, false},
    {"user interface", StepUi, false},
    {"orbit-determination extension", StepKelm, false},
    {"asynchronous-command extension", StepAsync, false},
    {"class tree", StepClassTree, true},
    {"Application object", StepApplication, true},
    {"external modules", StepModules, false},
    {"leap seconds", StepLeapSeconds, false},
    {"catalogue databases", StepDatabases, false},
    {"report data providers", StepProviders, false},
    {"propagators", StepPropagators, false},
    {"central bodies", StepCentralBodies, false},
    {"access constraints", StepConstraints, false},
    {"chain availability types", StepAvailTypes, false},
    {"antenna types", StepAntennas, false},
    {"propagation-loss and refraction models", StepLossModels, false},
    {"radar constraints and surveillance criteria", StepRadar, false},
    {"modulations", StepModulations, false},
    {"coverage registries", StepCoverage, false},
};

}  // namespace

const char* QoPyxStepStatusText(int32_t status) {
  switch (status) {
    case QO_STEP_DONE:
      return "done";
    case QO_STEP_WARNING:
      return "done with warnings";
    case QO_STEP_FAILED:
      return "FAILED";
    case QO_STEP_ABSENT:
      return "not built yet";
    case QO_STEP_SKIPPED:
      return "skipped";
    default:
      return "not run";
  }
}

// The pointers lead into the report itself, so they hold only until the report next changes, as it
// does when QoPyxInit runs again.
std::vector<const QoTPyxStepResult*> QoPyxInitFailures() {
  std::vector<const QoTPyxStepResult*> out;
  for (const QoTPyxStepResult& r : State().report)
    if (r.status == QO_STEP_FAILED) out.push_back(&r);
  return out;
}

// Returns true when there was a failure, so a caller can test and log in one call. Besides
// posting, it adds to the list whose growth QoPyxInit measures around each step; a failure not
// passed through here does not count as a failed registration.
bool QoPyxRegCheck(QoErr err, const std::string& what) {
  if (!err) return false;
  State().failures.push_back({what, err});
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, err, __FILE__, __LINE__, "Start-up: %s failed (error %u)",
              what.c_str(), static_cast<unsigned>(err));
  return true;
}

const std::vector<QoTPyxRegFailure>& QoPyxRegFailures() { return State().failures; }
const std::vector<QoTPyxStepResult>& QoPyxInitReport() { return State().report; }
const std::string& QoPyxInitStoppedAt() { return State().stoppedAt; }
const std::string& QoPyxInitHome() { return State().home; }

QoErr QoPyxInit(const QoTPyxInitWatch* watch) {
  InitState& s = State();
  s.report.clear();
  s.failures.clear();
  s.stoppedAt.clear();
  // The platform's home folder serves until the Application step puts the Application's own answer
  // in its place.
  s.home = pyx::platform::homeDir();
  s.appUp = false;
  // temporaries of saves that a killed run left behind
  pyx::platform::sweepStaleSavesInUserFolders();
  QoErr stop = 0;
  int32_t number = 0;
  for (const Step& step : kSteps) {
    ++number;
    // After a stop the remaining steps are still entered as not run, so the report has a line for
    // each step. A watch gets end for them but no begin.
    if (stop) {
      s.report.push_back({number, step.name, QO_STEP_NOT_RUN, 0, ""});
      if (watch && watch->end) watch->end(s.report.back());
      continue;
    }
    if (watch && watch->begin) watch->begin(number, step.name);
    size_t failuresBefore = s.failures.size();
    int32_t posted = 0;
    Outcome o;
    {
      // The recorder lives only in this block, so it counts what the step posts and not the
      // messages QoPyxInit posts about the step afterwards.
      QoUtErrorRecorder posts;
      o = step.run();
      posted = posts.errors();
    }
    // Only the step's own failure stops start-up; a class or table of it that did not
    // take is logged and leaves the rest standing.
    bool stepFailed = o.status == QO_STEP_FAILED;
    if (o.status == QO_STEP_DONE && s.failures.size() > failuresBefore) {
      // The step ran, but some of what it registers did not take.
      size_t n = s.failures.size() - failuresBefore;
      // Takes the code of the first new entry. With 2 failures before the step and 5 after it, n
      // is 3, the code is that of failures[2] and the note starts with "3 registrations failed".
      o = Failed(s.failures[failuresBefore].code,
                 std::to_string(n) + (n == 1 ? " registration" : " registrations") + " failed" +
                     (o.note.empty() ? "" : "; " + o.note));
    }
    // Errors the step posted without failing itself: whatever they concern is not done.
    if (o.status == QO_STEP_DONE && posted > 0)
      o = Warned(std::to_string(posted) + (posted == 1 ? " error" : " errors") + " posted" +
                 (o.note.empty() ? "" : "; " + o.note));
    // By now o may have been lowered, so the earlier stepFailed is tested and not o.status.
    if (stepFailed && step.foundational && !o.goesOn) {
      // The stop value is also the flag the loop tests, so it must not be 0; a failure without a
      // code gets QO_ERR_NO_CLASS.
      stop = o.code ? o.code : QO_ERR_NO_CLASS;
      s.stoppedAt = step.name;
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, stop, __FILE__, __LINE__,
                  "Start-up stopped at step %d (%s): %s (error %u)", number, step.name,
                  o.note.c_str(), static_cast<unsigned>(stop));
    }
    // Once the class step has run, even if it failed, QoPyxStop has registries to free. If the
    // first step stops start-up, the loop leaves earlier and the flag is not set.
    if (number >= 2) s.registriesUp = true;
    s.report.push_back({number, step.name, o.status, o.code, o.note});
    if (watch && watch->end) watch->end(s.report.back());
  }
  // Returns 0 whenever no step stopped start-up, even if some failed; those are found through
  // QoPyxInitFailures.
  return stop;
}

void QoPyxRegisterAntennas(QoErr& err) { QoAntennaRegisterBuiltinTypes(err); }
std::string QoPyxRegisterCoverage(QoErr& err) { return QoCvRegisterAll(err); }

void QoPyxShutdown(QoErr& err) {
  err = 0;
  InitState& s = State();
  // Cleared first, so that QoPyxStop does not free everything a second time when the Application's
  // UNLOAD has already come through here.
  s.registriesUp = false;
  struct Free {
    const char* what;
    void (*fn)(QoErr&);
  };
  // The other registries of the add-on subsystems join this list as they are built; the
  // classes, tables, sheets, menus and propagators live until the process ends.
  const Free steps[] = {
      // the communication registries, in reverse order of their registration
      {"modulation models", QoCoFreeModulations},
      {"radar constraints", QoRdrFreeConstraints},
      {"radar surveillance criteria", QoRdrSurvFreeCriteria},
      {"refraction models", QoRfFreeRefractionModels},
      {"propagation-loss models and RF data", QoRfFreeRegistries},
      {"antenna types", FreeAntennaTypes},
      {"access constraints", QoPyxFreeConstraints},
      {"access-capable classes", QoPyxFreeAccess},
      {"planet and star observers", QoPyxFreePlanetConstraints},
      {"sensor pattern types and pointing methods", QoSnFreeFamily},
      {"central bodies", FreeCentralBodies},
      {"chain availability types", QoPyxFreeAvailTypes},
      {"catalogue databases", QoGdRegistryFree},
      {"dimensions and units", QoUtUnitsFreeAll},
  };
  for (const Free& f : steps) {
    // Each entry gets a fresh code, so one failure neither keeps the later registries from being
    // freed nor shows up as theirs. The caller receives the first failure, and the rest are only
    // posted.
    QoErr e = 0;
    f.fn(e);
    if (e) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, e, __FILE__, __LINE__,
                  "Shutdown: freeing the %s failed (error %u)", f.what, static_cast<unsigned>(e));
      if (!err) err = e;
    }
  }
}

void QoPyxStop(QoErr& err) {
  err = 0;
  InitState& s = State();
  QoErr e = 0;
  if (s.appUp) {
    // The Application's UNLOAD unloads the scenarios, closes the ephemeris and frees the
    // registries.
    QoUtUnloadInst(kAppPath, e);
    if (e) err = e;
    s.appUp = false;
  }
  // Covers a start-up that got past the class step without an Application, and an unload that did
  // not reach the shutdown.
  if (s.registriesUp) {
    QoAsJplClose(e);
    QoPyxShutdown(e);
    if (e && !err) err = e;
  }
  // The object services were started first and go last among the services, after the objects and
  // registries. The user-interface data and the cached class handles are dropped after them.
  QoUtObjectShutdown(e);
  if (e && !err) err = e;
  QoPyxInitUiFree();
  QoPyxClassHandlesClear();
}

int QoUiIsValidName(const char* name) { return QoUtIsValidObjectName(name); }

int QoUiCompareInt(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a);
  int32_t y = *static_cast<const int32_t*>(b);
  // Compares instead of subtracting, since x - y can overflow: -2147483648 against 1 gives -1
  // here, while the difference does not fit an int32_t.
  return x > y ? 1 : (x < y ? -1 : 0);
}

void QoPyxInitResetForTest() {
  InitState& s = State();
  // Forgets the run without unloading anything: the flags go back to false, so a QoPyxStop after
  // this neither unloads the Application nor frees the registries. The catalogue registry is
  // therefore freed separately below.
  s = InitState{};
  QoPyxRegisterResetForTest();
  QoErr e = 0;
  QoGdRegistryFree(e);
}
