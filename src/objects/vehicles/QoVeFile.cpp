// The vehicle file: LOAD, SAVE, LOADPP and LoadState of the vehicle classes, the generic
// Vehicle of ".v" files and the class suffixes.
#include "objects/vehicles/QoVeFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePathBlock.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeWalker.h"
#include "objects/vehicles/paths/QoVeWizard.h"
#include "platform/PxPath.h"

namespace {

// Reads vehicle files into a vehicle, writes them back, and supplies the tables that connect
// messages such as LOAD and SAVE to their handlers. A load opens the file by class suffix, reads
// its version, parses the sections, and then completes attitude, element sets, passes and, where
// no points were stored, the path itself. The steps after the parse depend on what it filled in,
// so their order matters. A generic vehicle is read from a ".v" file and then continues as an
// instance of a concrete class chosen from its path data. The suffix table is shared state: it
// must be registered before class suffixes can be told apart, and until then ".v" is used.
constexpr char kLoadSrc[] = "QoVeLoad";
constexpr char kSaveSrc[] = "QoVeSave";

// Two parallel lists: a class and its suffix share an index.
struct SuffixTables {
  std::vector<std::string> classes, suffixes;
};
// Held inside the function so that the table exists at the first call, whatever the order in which
// static objects are set up.
SuffixTables& Suffixes() {
  static SuffixTables t;
  return t;
}

void PostNull(const char* src, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, src, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// Two entries under one code: the first says where the error arose, the second carries the detail,
// such as a file name.
void Post2(QoErr code, const char* src, int line, const std::string& more) {
  QoErr e;
  QoUtErrorPost(code, src, line, 0, e);
  QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

std::string Str(const char* s) { return s ? s : ""; }

// A separator is added unless the folder already ends in one, and a missing folder leaves the bare
// name. Folder "/data", name "Sat1" and suffix ".sa" give "/data/Sat1.sa", which is then put in
// the platform's form.
std::string FileOf(const char* dir, const std::string& name, const char* suffix) {
  std::string f = Str(dir);
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return pyx::platform::toNative(f + name + suffix);
}

// Parses a vehicle file with the sections of a full load or of LoadState.
void ParseFile(FILE* f, QoTVehicle* veh, QoWord req, const char* enclosing, bool stateOnly,
               QoErr& err) {
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  // A handler receives its data as an untyped word. Some expect the vehicle and others the load
  // request, so the word passed here must match the cast inside that handler.
  QoDbParserAddKeyword(table, "VehiclePath", QoVeLoadVehiclePath, reinterpret_cast<QoWord>(veh), e);
  QoDbParserAddKeyword(table, "Ephemeris", QoVeLoadEphemBlock, req, e);
  // A state load registers just the path and its ephemeris, so it brings nothing in for the other
  // sections.
  if (!stateOnly) {
    QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, req, e);
    QoDbParserAddKeyword(table, "SubObjects", QoVeLoadSubObjects, req, e);
    QoDbParserAddKeyword(table, "Eclipse", QoVeEclipseLoadBlock, reinterpret_cast<QoWord>(veh), e);
    QoVeAttAddSections(table, veh, e);
    QoDbParserAddKeyword(table, "Attributes", QoVeAttrLoadBlock, reinterpret_cast<QoWord>(veh), e);
    QoDbParserAddKeyword(table, "Graphics", QoVeGfxLoadBlock, reinterpret_cast<QoWord>(veh), e);
    QoDbParserAddKeyword(table, "Swath", QoVeSwathLoadBlock, reinterpret_cast<QoWord>(veh), e);
    QoDbParserAddKeyword(table, "OrbitWizard", QoVeOrbWizLoadSection, reinterpret_cast<QoWord>(veh),
                         e);
  }
  // The parse error alone goes to the caller. Deleting the table uses a separate variable, so it
  // cannot overwrite that error.
  QoDbParserParse(f, table, enclosing, err);
  QoDbParserDelete(table, e);
}

// Opens the file (or, when it is missing, the fallback) and reads its version line; 4001
// posted with the file's name on failure.
FILE* OpenVehicleFile(const std::string& file, const std::string& fallback, QoErr& err) {
  // Remembers which of the two files was opened, so that a bad version line is reported under the
  // right name.
  std::string opened = file;
  FILE* f = pyx::platform::openFile(file, "rb");
  if (!f && !fallback.empty() && (f = pyx::platform::openFile(fallback, "rb"))) opened = fallback;
  if (!f) {
    Post2(QO_VE_ERR_FILE, kLoadSrc, __LINE__, file);
    err = QO_VE_ERR_FILE;
    return nullptr;
  }
  int32_t version = 0;
  // The version stands at the front of the file and has to be read and recorded before the
  // sections are parsed. On success the stream is left behind it, and the caller must close it.
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    std::fclose(f);
    Post2(QO_VE_ERR_FILE, kLoadSrc, __LINE__, opened);
    err = QO_VE_ERR_FILE;
    return nullptr;
  }
  QoVeSetLoadVersion(version);
  return f;
}

}  // namespace

QoWord QoVeLoadSubObjects(FILE* f, QoWord data, QoErr& err) {
  auto* req = reinterpret_cast<const QoTLoadRequest*>(data);
  QoDbSubObjLoad(f, req ? req->path : nullptr, req, err);
  return 0;
}

// ---- suffixes

void QoVeSetSuffixTables(const QoTVeSuffixTables* tables, int32_t mask, QoErr& err) {
  // Bit 1 of the mask replaces the class names and bit 2 the suffixes, so one list can be changed
  // while the other stays. Since entries are matched by index, a list replaced alone must keep the
  // order of the other.
  err = 0;
  if (!tables) {
    PostNull(kLoadSrc, __LINE__, err);
    return;
  }
  // The arrays end with a null pointer. A null array leaves the list empty.
  auto fill = [](const char* const* src, std::vector<std::string>& dst) {
    dst.clear();
    for (; src && *src; ++src) dst.emplace_back(*src);
  };
  if (mask & 1) fill(tables->classNames, Suffixes().classes);
  if (mask & 2) fill(tables->suffixes, Suffixes().suffixes);
}

// The text returned lies inside the shared table and is good until the suffixes are set again. The
// loop stops at the shorter list, so a class without a suffix also falls through to ".v".
const char* QoVeClassSuffix(const char* className) {
  const SuffixTables& t = Suffixes();
  if (className)
    for (size_t i = 0; i < t.classes.size() && i < t.suffixes.size(); ++i)
      if (t.classes[i] == className) return t.suffixes[i].c_str();
  return ".v";
}

void QoVeRegisterFamily(QoErr& err) {
  static const char* const kClasses[] = {"Aircraft",  "GroundVehicle", "LaunchVehicle", "Missile",
                                         "Satellite", "Ship",          nullptr};
  static const char* const kSuffixes[] = {".ac", ".gv", ".lv", ".mi", ".sa", ".sh", nullptr};
  const QoTVeSuffixTables t{kClasses, kSuffixes};
  // Mask 3 sets both bits and so replaces both lists together, which pairs "Aircraft" with ".ac"
  // and so on down to "Ship" with ".sh".
  QoVeSetSuffixTables(&t, 3, err);
}

// ---- display times of generic vehicles

// Reads start-stop pairs of epoch seconds; a word that is not a number ends the list with
// a warning naming the file, as does a pair cut short by the end of the file.
int32_t QoVeReadDisplayTimes(FILE* f, QoTList* list, const char* fileName) {
  int32_t n = 0;
  std::string a, b;
  QoErr e = 0;
  while (QoDbReadWord(f, a)) {
    double start = 0.0, stop = 0.0;
    // The order of the tests matters, because the second word is read just when the first is a
    // number. The text "0 100 200 x" gives one interval, and the warning quotes "200", the start
    // of the broken pair.
    if (!QoVeParseNumber(a, start) || !QoDbReadWord(f, b) || !QoVeParseNumber(b, stop)) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Display times of %s end at \"%s\": not a pair of numbers.",
                  Str(fileName).c_str(), a.c_str());
      break;
    }
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) break;
    iv->start = start;
    iv->stop = stop;
    // From here the interval belongs to the list. The one made in QoVeGenericLoad frees its
    // entries itself.
    QoUtListAddEntry(iv, list, e);
    ++n;
  }
  return n;
}

// ---- handlers

QoWord QoVeClassType(const char* path, QoWord, QoWord, QoErr& err) {
  // The reply is the address of this static, so its content changes with the next call. For an
  // unknown class the earlier number remains, so err must be checked before it is used.
  static int32_t kind = 0;
  err = 0;
  QoErr e = 0;
  const int32_t t = QoVeClassTypeOf(path ? QoUtGetClassName(path, e) : nullptr);
  if (t < 0)
    err = 0xFFFFFFFFu;
  else
    kind = t;
  return reinterpret_cast<QoWord>(&kind);
}

QoWord QoVeFileLoadSuffixes(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const std::string cls = path ? Str(QoUtGetClassName(path, e)) : "";
  static const char* const kV[] = {".v", nullptr};
  static std::vector<const char*> out;
  // The generic class, or a path without a class, has the one suffix ".v".
  if (cls == "Vehicle" || cls.empty()) return reinterpret_cast<QoWord>(kV);
  static std::vector<std::string> keep;
  // out holds pointers into keep, so keep must be filled first and outlive the call, hence the
  // statics. The next call overwrites both, so the caller should use the array at once.
  keep.assign(1, QoVeClassSuffix(cls.c_str()));
  out = {keep[0].c_str(), nullptr};
  return reinterpret_cast<QoWord>(out.data());
}

QoWord QoVeFileSaveSuffixes(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return QoVeFileLoadSuffixes(path, data, arg, err);
}

QoWord QoVeLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !veh || !req) {
    PostNull(kLoadSrc, __LINE__, err);
    return data;
  }
  QoVeSetLoadContext(path, req->dir, 0);
  QoErr e = 0;
  const std::string name = Str(QoUtGetInstName(path, e));
  const std::string cls = Str(QoUtGetClassName(path, e));
  // The class's own suffix is tried first. A ".v" file of the same name serves when that file
  // cannot be opened.
  FILE* f = OpenVehicleFile(FileOf(req->dir, name, QoVeClassSuffix(cls.c_str())),
                            FileOf(req->dir, name, ".v"), err);
  if (!f) return data;
  // Errors inside the sections stay in pe, and the steps below go on with whatever was read. err
  // reports a file that could not be opened or whose version could not be read.
  QoErr pe = 0;
  QoVeMsgp4ReloadReset();
  ParseFile(f, veh, arg, cls.c_str(), false, pe);
  std::fclose(f);
  QoVeAttLoadFileStep(path, veh, req->dir);
  // True here means that the element sets come from elsewhere. It holds back both the propagation
  // and the warning about a missing path further down.
  const bool extSets = QoVeMsgp4LoadStep(path, veh, req->dir);
  // A path without points is propagated over the scenario's interval, but not the
  // template vehicle "_Default".
  // points read from the Ephemeris block get their passes here; a propagation makes its own
  if (veh->path.ephem.count > 0 && veh->path.passDefn) {
    QoErr ce = 0;
    QoVePathCalcPasses(&veh->path, ce);
  }
  // a dead-reckoning track read from the file fills its table as one made by adding states
  if (veh->path.ephem.count == 0 && name != "_Default" && veh->path.kind == QO_VE_PATH_DEADRECKON) {
    QoErr de = 0;
    QoVeDeadReckonPropagateTrack(&veh->path, de);
    if (de && !QoVeStateOk(de)) Post2(de, kLoadSrc, __LINE__, path);
  }
  if (veh->path.ephem.count == 0 && name != "_Default" && veh->path.propName && !extSets) {
    QoErr ie = 0;
    // The vehicle is asked by message to propagate itself, the same message its method table
    // answers with QoVeIntervalUpdate.
    ExecFirst(path, QO_LOCAL, "IntervalUpdate", 0, ie);
    // A cancelled propagation is the user's choice and is not posted as an error.
    if (ie && ie != QO_VE_ERR_CANCELLED && !QoVeStateOk(ie)) {
      Post2(ie, kLoadSrc, __LINE__, path);
    }
  }
  // loaded, but without a path: say so, naming the object, so that no report or access
  // over it passes for an empty success (element sets from an outside file come later,
  // when the load reads its list, which says itself what it could not read)
  if (veh->path.ephem.count == 0 && name != "_Default" && veh->path.propName && !extSets)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kLoadSrc, __LINE__,
                "%s was loaded without a path: its %s propagation made no points.", path,
                veh->path.propName);
  return data;
}

QoWord QoVeLoadState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !veh || !req) {
    PostNull(kLoadSrc, __LINE__, err);
    return data;
  }
  QoVeSetLoadContext(path, req->dir, 0);
  QoErr e = 0;
  const std::string name = Str(QoUtGetInstName(path, e));
  const std::string cls = Str(QoUtGetClassName(path, e));
  // The empty fallback means that a state is taken from the class's own file or not at all, unlike
  // in QoVeLoad.
  FILE* f = OpenVehicleFile(FileOf(req->dir, name, QoVeClassSuffix(cls.c_str())), "", err);
  if (!f) return data;
  QoErr pe = 0;
  ParseFile(f, veh, arg, cls.c_str(), true, pe);
  std::fclose(f);
  if (pe) {
    // a state read part way is no state: the caller learns it
    Post2(pe, kLoadSrc, __LINE__, FileOf(req->dir, name, QoVeClassSuffix(cls.c_str())));
    err = pe;
    return data;
  }
  if (veh->path.propName && std::strcmp(veh->path.propName, "ExternalMSGP4") == 0) {
    // The sets are read at once and a failure ends the load, since a state without them has no
    // path to offer.
    QoVeMsgp4AutoLoad(path, veh, req->dir, true, err);
    if (err) return data;
  }
  // Comes after the element sets, so that the passes are counted on the path as finally loaded.
  if (veh->path.passDefn) {
    QoErr ce = 0;
    QoVePathCalcPasses(&veh->path, ce);
  }
  return data;
}

QoWord QoVeSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !veh || !req) {
    PostNull(kSaveSrc, __LINE__, err);
    return data;
  }
  QoErr e = 0;
  const std::string name = Str(QoUtGetInstName(path, e));
  const std::string cls = Str(QoUtGetClassName(path, e));
  const std::string file = FileOf(req->dir, name, QoVeClassSuffix(cls.c_str()));
  if (veh->path.propName && std::strcmp(veh->path.propName, "UnknownProp") == 0) {
    // Its propagator blocks were not understood; writing would lose them.
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "%s was not saved: its propagator is not known to this program, and %s keeps "
                "what it holds.",
                path, file.c_str());
    return data;
  }
  // Leaving out the children also marks the save as reduced in the context and skips the tree of
  // sub-objects at the end of the file.
  const int32_t reduced = req->noChildren ? 1 : 0;
  QoVeSetSaveContext(path, reduced);
  QoVeSetSaveNoColors(req->noColors ? 1 : 0);
  QoErr se = 0;
  // The saver opens the file and calls back with the stream. What the callback stores in werr is
  // what the saver learns about the content.
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        // Must be written first, because OpenVehicleFile reads the version before the sections.
        QoDbVersionWrite(f, we);
        // The class name after BEGIN is the one QoVeLoad passes to the parser as the enclosing
        // block, so both must come from the class of the path.
        std::fprintf(f, "\nBEGIN %s\n", cls.c_str());
        std::fprintf(f, "\nName\t\t%s\n", name.c_str());
        QoVeSaveVehiclePath(f, path, veh, we);
        if (QoVeEphemBlockWanted(path, veh, req))
          QoVeSaveEphemBlock(f, &veh->path, veh, path, req->dir, we);
        QoErr attErr = 0;
        // The attitude blocks have their own error variable because theirs is the one handed on
        // through werr. The other blocks share we, which stays inside the callback.
        QoVeAttSaveBlocks(f, path, veh, req, attErr);
        QoVeGfxSaveBlocks(f, veh, we);
        QoVeEclipseSave(f, veh, we);
        QoVeOrbWizSave(f, veh, we);
        QoDbExtSave(req, f, we);
        if (!reduced) QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", cls.c_str());
        werr = 0;
        if (attErr) werr = attErr;
      },
      se);
  if (se) {
    // Whatever the saver's code was, the caller sees the file error, posted with the file's name.
    Post2(QO_VE_ERR_FILE, kSaveSrc, __LINE__, file);
    err = QO_VE_ERR_FILE;
  }
  return data;
}

QoWord QoVeLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kLoadSrc, __LINE__, err);
    return data;
  }
  QoErr e = 0;
  // Done first, because the attitude type examined below may depend on it.
  QoVeAttLoadPP(path, veh);
  const int32_t t = QoVeClassTypeOf(QoUtGetClassName(path, e));
  if (t == 1 || t == 2) {
    // These two classes keep one of three attitude kinds. Another kind, for instance one meant for
    // an orbit, is replaced by an aircraft attitude and the user is told.
    const int32_t at = veh->attitude.type;
    if (at != QO_VE_ATT_MISSILE && at != QO_VE_ATT_AIRCRAFT && at != QO_VE_ATT_DEADRECKON) {
      // The old parameters belong to the vehicle and have the layout of the old type, so they are
      // freed before the new block and type are put in.
      QoMMemFree(veh->attitude.params, e);
      auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
      // A cosine of 1 is an azimuth offset of zero.
      if (az) az->cosAz = 1.0;
      veh->attitude.params = az;
      veh->attitude.type = QO_VE_ATT_AIRCRAFT;
      char text[2048];
      std::snprintf(text, sizeof text, "\n%s %s\n%s\n%s\n", "Warning!\nObject", path,
                    "has had it's attitude definition changed. Sensors attached to this",
                    "object may need to be modified so that they are oriented correctly");
      QoUtErrorPost(0, text, 0, 0, e);
    }
    // An external path still marked as an orbit is relabelled to suit the class: a launch path for
    // class type 1, a route for type 2. Other kinds are left alone.
    if (veh->path.propName && std::strcmp(veh->path.propName, "PyxExternal") == 0 &&
        veh->path.kind == QO_VE_PATH_ORBIT)
      veh->path.kind = t == 1 ? QO_VE_PATH_LAUNCH : QO_VE_PATH_ROUTE;
  }
  // Sent last, once attitude and path kind are settled.
  ExecFirst(path, QO_LOCAL, "LoadPostDisplayTm", 0, e);
  return data;
}

QoWord QoVeGenericLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !veh || !req) {
    PostNull(kLoadSrc, __LINE__, err);
    return data;
  }
  QoVeSetLoadContext(path, req->dir, 0);
  QoErr e = 0;
  const std::string name = Str(QoUtGetInstName(path, e));
  FILE* f = OpenVehicleFile(FileOf(req->dir, name, ".v"), "", err);
  if (!f) return data;
  QoErr pe = 0;
  QoVeMsgp4ReloadReset();
  ParseFile(f, veh, arg, "Vehicle", false, pe);
  std::fclose(f);
  QoVeAttLoadFileStep(path, veh, req->dir);
  const std::string vdt = FileOf(req->dir, name, ".vdt");
  // The display-time file is optional. If it exists it takes the place of intervals that the parse
  // may have left, so the old list is deleted first.
  if (FILE* d = pyx::platform::openFile(vdt, "rb")) {
    QoTVeEphem& ep = veh->path.ephem;
    if (ep.displayIntervals) QoUtListDelete(ep.displayIntervals, e);
    // The list sorts its entries by time and frees them, so the pairs may stand in the file in a
    // different order.
    ep.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    QoVeReadDisplayTimes(d, ep.displayIntervals, vdt.c_str());
    std::fclose(d);
  }
  // An external element-set path reads its sets itself; without them no conversion follows.
  if (veh->path.propName && std::strcmp(veh->path.propName, "ExternalMSGP4") == 0) {
    QoVeMsgp4AutoLoad(path, veh, req->dir, false, err);
    if (err) return data;
  } else {
    QoVeMsgp4LoadStep(path, veh, req->dir);
  }
  // A complete load also ends with a non-zero err. This code tells the caller that the vehicle was
  // read as a generic one and has still to become a concrete class, so it must be kept apart from
  // the failures returned above.
  err = QO_VE_ERR_GENERIC;
  return data;
}

// The concrete class a generic vehicle continues as.
const char* QoVeGenericClassOf(QoTVehicle* veh) {
  QoTVePath& p = veh->path;
  const QoTVeEphem& ep = p.ephem;
  // An external path is judged by its first point, so this branch needs times, positions and at
  // least one point. Other paths are judged by their kind at the end.
  if (p.propName && std::strcmp(p.propName, "PyxExternal") == 0 && ep.times && ep.positions &&
      ep.count > 0) {
    QoErr e = 0;
    double r[3], v[3];
    const double zero[3] = {0, 0, 0};
    // Points without velocities are treated as standing still on the body. The inertial velocity
    // then consists of the body's rotation alone.
    const double* v0 = ep.velocities ? ep.velocities : zero;
    QoAsCbFixedToInertial1Pt(ep.cb, ep.positions, v0, ep.times[0], r, v, e);
    QoTAsClassical c{};
    // Orbital elements need inertial vectors, hence the conversion above. Without a body, the
    // Earth's gravitational parameter in metres and seconds is used.
    QoAsCartToClassical(r, v, ep.cb ? ep.cb->Gm : 3.986004418e14, &c, e);
    // An orbit whose lowest point does not dip below the body's reference radius can go on
    // circling, so it is a satellite. If the elements could not be found, the altitude tests
    // decide.
    if (!e && ep.cb && c.rp >= ep.cb->RefDistance) return "Satellite";
    double lla[3] = {0, 0, 0};
    QoErr le = 0;
    QoAsCartToLLADefault(ep.positions, nullptr, lla, nullptr, le);
    // This is the speed relative to the turning surface, from the fixed velocity, which is what
    // tells a ship or an aircraft from something on a ballistic path.
    const double speed = std::sqrt(v0[0] * v0[0] + v0[1] * v0[1] + v0[2] * v0[2]);
    const double alt = lla[2];
    // The tests run in order. A point at 10000 m and 250 m/s is an aircraft, and one at 0 m and 8
    // m/s is a ship. One at 50000 m and 2000 m/s fails both and goes on to the missile test.
    if (alt > 1000.0 && alt < 100000.0 && speed < 1000.0) return "Aircraft";
    if (alt < 1000.0 && speed < 1000.0) return "Ship";
    QoErr re = 0;
    if (alt < 100000.0 && QoAsRpToRa(c.rp, c.e, re) > 1000.0 && !re) return "Missile";
    return "Satellite";
  }
  // A route's waypoints are read by its own row; without them it counts as a ship.
  if (p.kind == QO_VE_PATH_ROUTE && p.propName) return "Ship";
  // A launch path that names no class of its own continues as a missile, and what is left over as
  // a satellite.
  if (p.kind == QO_VE_PATH_LAUNCH) return "Missile";
  return "Satellite";
}

QoWord QoVeGenericLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kLoadSrc, __LINE__, err);
    return 0;
  }
  QoErr e = 0;
  const std::string name = Str(QoUtGetInstName(path, e));
  std::string classPath = path;
  size_t slash = classPath.find_last_of('/');
  if (slash == std::string::npos) return 0;
  // The path is cut twice, first the name and then the class, and the new class is put in:
  // ".../Vehicle/Sat1" becomes ".../Satellite/Sat1". If nothing stands before the class, the
  // second search finds no slash and npos + 1 wraps to 0, so the new class simply starts the path.
  classPath.resize(slash);  // .../Vehicle
  slash = classPath.find_last_of('/');
  classPath = classPath.substr(0, slash + 1) + QoVeGenericClassOf(veh);
  // An instance is created just when the name is free. Otherwise the existing object of that class
  // and name is the one the returned path leads to.
  if (QoUtIsInstNameFree(classPath.c_str(), name.c_str(), e)) {
    QoUtCreateInst(classPath.c_str(), name.c_str(), err);
    if (err) return 0;
  }
  // The reply is newly made text with the path of the concrete object. A reply of 0 means that
  // there is none.
  return reinterpret_cast<QoWord>(QoDbNewText(classPath + "/" + name, err));
}

// ---- method tables

namespace {

// One table for the six classes; launch vehicles, missiles and satellites also answer their
// step, the last entry.
const QoTMethod kVehicle[] = {
    {"NEW", QoVeNew, 0},
    {"UNLOAD", QoVeUnload, 0},
    {"LOAD", QoVeLoad, 0},
    {"LOADPP", QoVeLoadPP, 0},
    {"SAVE", QoVeSave, 0},
    {"LoadState", QoVeLoadState, 0},
    {"FILELOADSUFFIXES", QoVeFileLoadSuffixes, 1},
    {"FILESAVESUFFIXES", QoVeFileSaveSuffixes, 1},
    {"ClassType", QoVeClassType, 0},
    {"DelState", QoVeDelState, 0},
    {"DelAttitude", QoVeDelAttitude, 0},
    {"IntervalUpdate", QoVeIntervalUpdate, 0},
    {"EpochUpdate", QoVeEpochUpdate, 0},
    {"REFNOTIFY", QoVeRefNotify, 0},
    {"StateData", QoVeStateData, 0},
    {"StateInterval", QoVeStateInterval, 0},
    {"HasEphemeris", QoVeHasEphemeris, 0},
    {"TimePeriod", QoVeTimePeriod, 0},
    {"CalcEclipse", QoVeCalcEclipse, 0},
    {"EclipseInst", QoVeEclipseInst, 0},
    {"GetEclipseInfo", QoVeGetEclipseInfo, 0},
    {"DisplayPeriod", QoVeDisplayPeriod, 0},
    {"LoadPyxPLEphem", QoVeLoadPyxPLEphem, 0},
    {"InqAttitude", QoVeInqAttitude, 0},
    {"StepSize", QoVeStepSize, 0},
    {"SetGTGfx", QoVeSetGTGfx, 0},
    {"LastAnimData", QoVeLastAnimData, 0},
    {"AnimCycle", QoVeAnimCycle, 0},
};
// Satellites also answer their pass at a time.
const QoTMethod kSatelliteOnly[] = {
    {"DeterminePassNumber", QoVeDeterminePassNumberMsg, 0},
    {"PassDecimal", QoVePassDecimalMsg, 0},
    {"LoadRuvovEzavEphem", QoVeLoadRuvovEzavEphem, 0},
    {"AssignTarget", QoVeAssignTarget, 0},
    {"RemoveTarget", QoVeRemoveTarget, 0},
    {"ProjectHorizon", QoVeProjectHorizon, 0},
    {"RemoveHorizon", QoVeRemoveHorizon, 0},
    {"ProjectBoresight", QoVeProjectBoresight, 0},
    {"RemoveBoresight", QoVeRemoveBoresight, 0},
    {"UnloadWalker", QoVeUnloadWalker, 0},
};
// Taken from the table itself, so that an added row is counted without a change here.
constexpr int32_t kVehicleCount = static_cast<int32_t>(sizeof kVehicle / sizeof kVehicle[0]);
// Aircraft, ground vehicles and ships also mark a waypoint.
const QoTMethod kRouteOnly[] = {{"WaypointMarker", QoVeWaypointMarker, 0}};
// There is no SAVE here, as a generic vehicle lives on as the concrete object that its LOADPP
// names, and that class has its own.
const QoTMethod kGeneric[] = {
    {"FILELOADSUFFIXES", QoVeFileLoadSuffixes, 1},
    {"LOAD", QoVeGenericLoad, 0},
    {"LOADPP", QoVeGenericLoadPP, 0},
    {"NEW", QoVeNew, 0},
    {"UNLOAD", QoVeUnload, 0},
    {"RemoveVehicle", QoVeRemoveVehicle, 0},
    {"LoadPyxPLEphem", QoVeLoadPyxPLEphem, 0},
    {"LoadRuvovEzavEphem", QoVeLoadRuvovEzavEphem, 0},
};

// Hands out the common table unchanged. count may be null when the caller does not need it.
const QoTMethod* Stepped(int32_t* count) {
  if (count) *count = kVehicleCount;
  return kVehicle;
}
const QoTMethod* Unstepped(int32_t* count) {
  static const std::vector<QoTMethod> table = [] {
    // The last row is dropped by position, not by name. AnimCycle must therefore stay at the end
    // of kVehicle, and new common rows belong above it.
    std::vector<QoTMethod> t(kVehicle, kVehicle + kVehicleCount - 1);
    t.insert(t.end(), std::begin(kRouteOnly), std::end(kRouteOnly));
    return t;
  }();
  // The table is built at the first call and kept, so the pointer stays good for the rest of the
  // run.
  if (count) *count = static_cast<int32_t>(table.size());
  return table.data();
}

}  // namespace

const QoTMethod* QoVeSatelliteMethods(int32_t* count) {
  static const std::vector<QoTMethod> table = [] {
    // Satellites keep the whole common table, including its last row, and their own messages
    // follow after it.
    std::vector<QoTMethod> t(kVehicle, kVehicle + kVehicleCount);
    t.insert(t.end(), std::begin(kSatelliteOnly), std::end(kSatelliteOnly));
    return t;
  }();
  if (count) *count = static_cast<int32_t>(table.size());
  return table.data();
}
const QoTMethod* QoVeLaunchVehicleMethods(int32_t* count) { return Stepped(count); }
const QoTMethod* QoVeMissileMethods(int32_t* count) { return Stepped(count); }
const QoTMethod* QoVeAircraftMethods(int32_t* count) { return Unstepped(count); }
const QoTMethod* QoVeShipMethods(int32_t* count) { return Unstepped(count); }
const QoTMethod* QoVeGroundVehicleMethods(int32_t* count) { return Unstepped(count); }
const QoTMethod* QoVeGenericMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kGeneric / sizeof kGeneric[0]);
  return kGeneric;
}
