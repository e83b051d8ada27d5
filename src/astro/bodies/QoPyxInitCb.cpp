/*
 * Brings up the central bodies at program start and keeps a report of how that went. It creates
 * the built-in bodies, registers their functions by name, reads the central-body folder, links the
 * bodies, opens the planetary ephemeris and chooses the default body. Errors posted while the
 * folder is read are sorted into missing files, unread files and others. Planet models have to
 * register their functions before start-up for the built-in planets to be made. A second table of
 * names lets a function pointer be turned back into its name and slot.
 */
#include "astro/bodies/QoPyxInitCb.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsSunPrp.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtil.h"

namespace {

constexpr const char* kSrc = "QoPyxInitCb";

struct Name {
  int32_t slot;
  const char* name;
};

// Every named central-body function, by slot. The shape names are registered by the shape
// binders' own registration; the planets' and the simple planet models' names by the
// planet models; those listed here with a function are registered below.
const Name kNames[] = {
    {0, "EarthInit"},
    {0, "MoonInit"},
    {0, "SunInit"},
    {0, "MercuryInit"},
    {0, "VenusInit"},
    {0, "MarsInit"},
    {0, "JupiterInit"},
    {0, "SaturnInit"},
    {0, "UranusInit"},
    {0, "NeptuneInit"},
    {0, "PlutoInit"},
    {1, "EarthFree"},
    {1, "MoonFree"},
    {1, "SunFree"},
    {1, "PlanetFree"},
    {2, "EarthLoad"},
    {2, "MoonLoad"},
    {2, "SunLoad"},
    {2, "PlanetLoad"},
    {3, "EarthSave"},
    {3, "MoonSave"},
    {3, "SunSave"},
    {3, "PlanetSave"},
    {4, "EarthCopy"},
    {4, "MoonCopy"},
    {4, "SunCopy"},
    {4, "PlanetCopy"},
    {5, "EarthSet"},
    {5, "MoonSet"},
    {5, "SunSet"},
    {5, "PlanetSet"},
    {6, "Def1PtCartToLLA"},
    {6, "Obl1PtCartToLLA"},
    {6, "Sph1PtCartToLLA"},
    {6, "Tri1PtCartToLLA"},
    {7, "1PtCartToLLASurface"},
    {7, "Obl1PtCartToLLASurface"},
    {7, "Sph1PtCartToLLASurface"},
    {7, "Tri1PtCartToLLASurface"},
    {8, "1PtEclipse"},
    {8, "OblEclipse"},
    {8, "SphEclipse"},
    {8, "SunEclipse"},
    {9, "Def1PtLLAToCart"},
    {9, "Obl1PtLLAToCart"},
    {9, "Sph1PtLLAToCart"},
    {9, "Tri1PtLLAToCart"},
    {10, "Def1PtLLAToLLR"},
    {10, "Obl1PtLLAToLLR"},
    {10, "Sph1PtLLAToLLR"},
    {11, "Def1PtLLRToLLA"},
    {11, "Sph1PtLLRToLLA"},
    {12, "EarthAngularAcc"},
    {12, "MoonAngularAcc"},
    {12, "SunAngularAcc"},
    {12, "SimpleAngularAcc"},
    {13, "EarthAngularVel"},
    {13, "MoonAngularVel"},
    {13, "SunAngularVel"},
    {13, "SimpleAngularVel"},
    {14, "CartToLLA"},
    {14, "OblCartToLLA"},
    {14, "SphCartToLLA"},
    {15, "CartToLLASurface"},
    {15, "OblCartToLLASurface"},
    {15, "SphCartToLLASurface"},
    {15, "TriCartToLLASurface"},
    {16, "EarthEphemeris"},
    {16, "MoonEphemeris"},
    {16, "SunEphemeris"},
    {16, "SimpleEphemeris"},
    {17, "Xform"},
    {17, "EarthCoordXforms"},
    {17, "SimpleCoordXforms"},
    {17, "SunCoordXforms"},
    {18, "SurfaceDistanceC"},
    {18, "SphSurfDist"},
    {19, "SurfaceDistanceD"},
    {19, "SphSurfDist"},
    {20, "EarthFixedToInertial"},
    {20, "MoonFixedToInertial"},
    {20, "SunFixedToInertial"},
    {20, "SimpleFixedToInertial"},
    {21, "GravCoef"},
    {21, "EarthGravCoef"},
    {21, "MoonGravCoef"},
    {21, "SunGravCoef"},
    {22, "GrazingAlt"},
    {22, "OblGrazingAlt"},
    {22, "SphGrazingAlt"},
    {23, "GrazingAng"},
    {23, "OblGrazingAng"},
    {23, "SphGrazingAng"},
    {24, "EarthInertialToFixed"},
    {24, "MoonInertialToFixed"},
    {24, "SunInertialToFixed"},
    {24, "SimpleInertialToFixed"},
    {25, "OblIntersect"},
    {25, "SphIntersect"},
    {25, "TriIntersect"},
    {26, "LLAToCart"},
    {26, "OblLLAToCart"},
    {26, "SphLLAToCart"},
    {27, "OblLclRadC"},
    {27, "SphRadius"},
    {27, "TriLclRadC"},
    {28, "OblLclRadD"},
    {28, "SphRadius"},
    {28, "TriLclRadD"},
    {29, "AsCbChangeRad"},
    {29, "OblCbChangeRad"},
    {29, "SphCbChangeRad"},
    {29, "TriCbChangeRad"},
    {30, "1PtObstruct"},
    {30, "OblObstruct"},
    {30, "SphObstruct"},
    {31, "ParentRelEph"},
    {31, "EarthFromSunEphemeris"},
    {31, "MoonFromEarthEph"},
    {31, "MoonFromEarthEphemeris"},
    {31, "SimpleFromSunEph"},
    {31, "SimpleFromSunEphemeris"},
    {33, "SurfaceNormalC"},
    {34, "SurfaceNormalD"},
    {35, "OblTangent"},
    {35, "SphTangent"},
    {35, "TriTangent"},
};

// A function with the slot and name it is registered under; the pointer is stored without its real
// signature.
struct Own {
  int32_t slot;
  const char* name;
  QoTAsCbAnyFn fn;
};

// The body functions of the Earth, the Moon and the Sun, and their rotation, ephemeris and
// gravity functions.
const Own kOwn[] = {
    {0, "EarthInit", QoAsCbAnyFn(EarthInit)},
    {0, "MoonInit", QoAsCbAnyFn(MoonInit)},
    {0, "SunInit", QoAsCbAnyFn(SunInit)},
    {1, "EarthFree", QoAsCbAnyFn(EarthFree)},
    {1, "MoonFree", QoAsCbAnyFn(MoonFree)},
    {1, "SunFree", QoAsCbAnyFn(SunFree)},
    {2, "EarthLoad", QoAsCbAnyFn(EarthLoad)},
    {2, "MoonLoad", QoAsCbAnyFn(MoonLoad)},
    {2, "SunLoad", QoAsCbAnyFn(SunLoad)},
    {3, "EarthSave", QoAsCbAnyFn(EarthSave)},
    {3, "MoonSave", QoAsCbAnyFn(MoonSave)},
    {3, "SunSave", QoAsCbAnyFn(SunSave)},
    {4, "EarthCopy", QoAsCbAnyFn(EarthCopy)},
    {4, "MoonCopy", QoAsCbAnyFn(MoonCopy)},
    {4, "SunCopy", QoAsCbAnyFn(SunCopy)},
    {5, "EarthSet", QoAsCbAnyFn(EarthSet)},
    {5, "MoonSet", QoAsCbAnyFn(MoonSet)},
    {5, "SunSet", QoAsCbAnyFn(SunSet)},
    {8, "SunEclipse", QoAsCbAnyFn(SunEclipse)},
    {12, "EarthAngularAcc", QoAsCbAnyFn(EarthAngularAcc)},
    {12, "MoonAngularAcc", QoAsCbAnyFn(MoonAngularAcc)},
    {12, "SunAngularAcc", QoAsCbAnyFn(SunAngularAcc)},
    {13, "EarthAngularVel", QoAsCbAnyFn(EarthAngularVel)},
    {13, "MoonAngularVel", QoAsCbAnyFn(MoonAngularVel)},
    {13, "SunAngularVel", QoAsCbAnyFn(SunAngularVel)},
    {16, "EarthEphemeris", QoAsCbAnyFn(EarthEphemeris)},
    {16, "MoonEphemeris", QoAsCbAnyFn(MoonEphemeris)},
    {16, "SunEphemeris", QoAsCbAnyFn(SunEphemeris)},
    {17, "EarthCoordXforms", QoAsCbAnyFn(EarthCoordXforms)},
    {20, "EarthFixedToInertial", QoAsCbAnyFn(EarthFixedToInertial)},
    {20, "MoonFixedToInertial", QoAsCbAnyFn(MoonFixedToInertial)},
    {20, "SunFixedToInertial", QoAsCbAnyFn(SunFixedToInertial)},
    {21, "EarthGravCoef", QoAsCbAnyFn(EarthGravCoef)},
    {21, "MoonGravCoef", QoAsCbAnyFn(MoonGravCoef)},
    {21, "SunGravCoef", QoAsCbAnyFn(SunGravCoef)},
    {24, "EarthInertialToFixed", QoAsCbAnyFn(EarthInertialToFixed)},
    {24, "MoonInertialToFixed", QoAsCbAnyFn(MoonInertialToFixed)},
    {24, "SunInertialToFixed", QoAsCbAnyFn(SunInertialToFixed)},
    {31, "EarthFromSunEphemeris", QoAsCbAnyFn(EarthFromSunEphemeris)},
    {31, "MoonFromEarthEph", QoAsCbAnyFn(MoonFromEarthEphemeris)},
};

QoTAsCentBody* EarthMaker(QoErr& err) { return QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err); }

// Errors stay in the local e, so a body that cannot be made is skipped and the next ones are still
// created.
void Create(const char* name, QoTAsCbInitFn init, QoTAsCbLoadFn load, QoTAsCbSaveFn save,
            QoTAsCbFreeFn free, QoTAsCbCopyFn copy, QoTAsCbSetFn set) {
  QoErr e;
  QoTAsCentBody* cb = QoAsCbCreate(name, init, load, save, free, copy, set, e);
  if (cb) QoAsCbRegister(cb, e);
}

template <class F>
F Named(int32_t slot, const char* name) {
  // The registry holds untyped pointers and nothing checks the cast, so F must be the signature
  // that belongs to the slot. A name that is not registered is expected to give null, which the
  // planet helper tests for.
  return reinterpret_cast<F>(QoAsCbFindFunc(slot, name));
}

QoTPyxCbReport g_report;

std::string Join(const std::string& dir, const std::string& name) {
  // An empty folder yields the name alone, giving a relative path, and a trailing slash is not
  // doubled.
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsReadableFile(const std::string& path) {
  int32_t kind = 0;
  // The kind is tested as well, so a readable folder of that name does not pass for the file.
  return QoUtFileIsReadable(path.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
}

void AddOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The file of the central-body folder that a post names ("Earth/Earth.cb"): a post naming
// a body's sub-folder stands for its central-body file. Empty when it names none.
std::string FileOfPost(const std::string& folder, const std::string& text) {
  // The slash in the prefix keeps a sibling folder whose name merely starts the same from
  // matching.
  std::string prefix = folder + "/";
  if (text.compare(0, prefix.size(), prefix) != 0) return "";
  std::string rest = text.substr(prefix.size());
  if (rest.empty()) return "";
  size_t slash = rest.find('/');
  // "Earth" becomes "Earth/Earth.cb", while a rest that already has a slash is returned as it
  // stands.
  if (slash == std::string::npos) return rest + "/" + rest + ".cb";
  return rest;
}

// Which files of the folder are missing, and which posted errors while start-up read them.
void TraceFolder(const std::string& folder, const QoUtErrorRecorder& posts, QoTPyxCbReport& r) {
  QoErr e;
  if (QoTList* subs = QoUtDirListSubdirs(folder.c_str(), e)) {
    int32_t n = QoUtListNumEntries(subs, e);
    // List entries are numbered from 1.
    for (int32_t i = 1; i <= n; ++i) {
      std::string sub = static_cast<const char*>(QoUtListGetNthEntry(i, subs, e));
      // This sub-folder is not treated as a body, so no central-body file is expected in it.
      if (strcasecmp(sub.c_str(), "PlanetEphem") == 0) continue;
      if (!IsReadableFile(Join(Join(folder, sub), sub + ".cb")))
        r.missing.push_back(sub + "/" + sub + ".cb");
    }
    QoUtListDelete(subs, e);
  }
  // Each error is a first post and the continuations after it. Errors that name no file
  // come with those that do (what could not be registered after a file was refused), so
  // they count apart only when none names a file.
  const auto& all = posts.posts();
  int32_t anonymous = 0;
  // A missing file counts as a named one, so errors without a file name are then not reported
  // apart.
  bool named = !r.missing.empty();
  for (size_t i = 0; i < all.size();) {
    size_t end = i + 1;
    while (end < all.size() && all[end].line < 1) ++end;
    std::string file;
    // The first post of the error that names a file decides for the whole group.
    for (size_t k = i; k < end && file.empty(); ++k) file = FileOfPost(folder, all[k].text);
    if (file.empty()) {
      // A group can open with a line below 1 only at the start of the record, as a continuation
      // without its first post, and is not counted.
      if (all[i].line >= 1) ++anonymous;
    } else {
      named = true;
      // A file already listed as missing is not listed as unread too.
      if (std::find(r.missing.begin(), r.missing.end(), file) == r.missing.end())
        AddOnce(r.unread, file);
    }
    i = end;
  }
  if (!named) r.otherErrors = anonymous;
}

}  // namespace

// The reference is to one object that the next QoPyxInitCentralBodies overwrites, so a caller that
// needs the old result must copy it.
const QoTPyxCbReport& QoPyxInitCbReport() { return g_report; }

void QoPyxRegisterCbFuncs(QoErr& err) {
  err = 0;
  QoErr e;
  // The shape functions are registered after these by their own call.
  for (const Own& o : kOwn) QoAsCbRegisterFunc(o.slot, o.name, o.fn, e);
  QoAsCbRegisterShapeFuncs(e);
}

const char* QoPyxCbFuncName(QoTAsCbAnyFn fn, int32_t* slot) {
  // Sorted once, on the first call. The binary search below needs exactly this order, and the
  // names are string literals, so a returned pointer stays valid.
  static const std::vector<Name> ordered = [] {
    std::vector<Name> v(std::begin(kNames), std::end(kNames));
    std::stable_sort(v.begin(), v.end(), [](const Name& a, const Name& b) {
      if (a.slot != b.slot) return a.slot < b.slot;
      return strcasecmp(a.name, b.name) < 0;
    });
    return v;
  }();
  if (!fn) return nullptr;
  // The registry is in the order of `ordered` (slot, then name case-blind): its first entry
  // that holds the function under one of our names is the first of our names bound to it.
  // Names are compared only for the entries that hold the function.
  const int32_t count = QoAsCbFuncCount();
  for (int32_t i = 0; i < count; ++i) {
    const QoTAsNamedFunc* entry = QoAsCbFuncAt(i);
    // A function can be registered under several slots or names; the scan goes on past entries
    // whose name is not in the table.
    if (!entry || entry->fn != fn) continue;
    auto at = std::lower_bound(ordered.begin(), ordered.end(), *entry,
                               [](const Name& n, const QoTAsNamedFunc& e) {
                                 if (n.slot != e.slot) return n.slot < e.slot;
                                 return strcasecmp(n.name, e.name) < 0;
                               });
    // lower_bound gives the first name not below the entry, which may be a different one, so slot
    // and name are compared again.
    if (at != ordered.end() && at->slot == entry->slot && strcasecmp(at->name, entry->name) == 0) {
      // slot may be null, and it is left unchanged when no name is found.
      if (slot) *slot = at->slot;
      return at->name;
    }
  }
  return nullptr;
}

void QoPyxInitCentralBodies(const char* home, QoTList* propagators, const char* defaultName) {
  QoErr e;
  std::string homeDir;
  if (home) {
    homeDir = home;
  } else if (char* h = QoUtGetHomeDir(nullptr, e)) {
    homeDir = h;
    // The string from QoUtGetHomeDir belongs to this function and is released once copied.
    QoMMemFree(h, e);
  }
  QoAsCbSetEarthMaker(EarthMaker);
  // Without the ephemeris file the Moon comes from the analytic series.
  QoAsCbSetMoonFallback(QoAsMoonPosFromEarth);
  // The built-in bodies. A planet is made when the planet models have registered its
  // initialisation; without them the planets come from their central-body files.
  auto planet = [](const char* name, const char* init) {
    // Looks in the registry as it stands now, before this file registers its own functions, so the
    // planet's initialisation must already be there.
    auto fn = Named<QoTAsCbInitFn>(0, init);
    if (!fn) return;
    Create(name, fn, Named<QoTAsCbLoadFn>(2, "PlanetLoad"), Named<QoTAsCbSaveFn>(3, "PlanetSave"),
           Named<QoTAsCbFreeFn>(1, "PlanetFree"), Named<QoTAsCbCopyFn>(4, "PlanetCopy"),
           Named<QoTAsCbSetFn>(5, "PlanetSet"));
  };
  // The Earth, the Moon and the Sun are given their functions directly, since their names enter
  // the registry only with QoPyxRegisterCbFuncs below.
  Create("Earth", EarthInit, EarthLoad, EarthSave, EarthFree, EarthCopy, EarthSet);
  planet("Mars", "MarsInit");
  planet("Mercury", "MercuryInit");
  Create("Moon", MoonInit, MoonLoad, MoonSave, MoonFree, MoonCopy, MoonSet);
  planet("Jupiter", "JupiterInit");
  planet("Neptune", "NeptuneInit");
  planet("Pluto", "PlutoInit");
  planet("Saturn", "SaturnInit");
  Create("Sun", SunInit, SunLoad, SunSave, SunFree, SunCopy, SunSet);
  planet("Uranus", "UranusInit");
  planet("Venus", "VenusInit");
  QoPyxRegisterCbFuncs(e);
  QoTPyxCbReport& report = g_report;
  // Clears the lists and names left by an earlier start-up before anything new is recorded.
  report = QoTPyxCbReport{};
  // Recorded whether or not the folder exists, so that the report can tell where it was looked
  // for.
  report.folderExpected = Join(Join(homeDir, "PyxData"), "CentralBodies");
  {
    const char* h = homeDir.empty() ? nullptr : homeDir.c_str();
    // report.folder stays empty when no folder is returned, and the tracing below is then skipped.
    if (char* sys = QoAsCbGetSysFolder(h, e)) {
      report.folder = sys;
      QoMMemFree(sys, e);
    }
    // Set up before QoAsCbStartup so that its posts can be examined afterwards. The ephemeris
    // errors further down come after the tracing and do not count as folder errors.
    QoUtErrorRecorder posts;
    QoAsCbStartup(h, propagators, e);
    if (!report.folder.empty()) TraceFolder(report.folder, posts, report);
  }
  // Runs after the built-in bodies have been created and the folder has been read, so that both
  // kinds can take part.
  QoAsCbLinkBodies(e);
  std::string path = homeDir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += "PyxData/Astro/PlanetEphem/";
  // The file is binary and kept in one copy per byte order; with home "/q" a little-endian machine
  // opens "/q/PyxData/Astro/PlanetEphem/lendian/plneph.403".
  path += std::endian::native == std::endian::big ? "bendian" : "lendian";
  path += "/plneph.403";
  report.ephemeris = path;
  // Presence and the opening error are recorded separately, so a file that exists but cannot be
  // used differs from an absent one.
  report.ephemerisFound = IsReadableFile(path);
  int32_t size = 0;
  QoErr je = 0;
  QoAsJplOpen(path.c_str(), &size, je);
  report.ephemerisError = je;
  // A file that is there but not an ephemeris was reported by the reader already.
  if (je && !report.ephemerisFound) {
    // The first post has a positive line and the next two have 0, so the three read as one error
    // with its explanation and path.
    QoUtErrorPost(je, kSrc, 478, 0, e);
    QoUtErrorPost(je, "The JPL planetary ephemeris file was not found", 0, 0, e);
    QoUtErrorPost(je, path.c_str(), 0, 0, e);
  }
  // An unknown or null name falls back to the Earth. The report keeps the name asked for beside
  // the body in use, so the substitution can be seen.
  QoTAsCentBody* chosen = defaultName ? QoAsCbFind(defaultName, e) : nullptr;
  QoAsCbSetDefault(chosen ? defaultName : "Earth", e);
  report.defaultAsked = defaultName ? defaultName : "";
  // The default body is queried only if a registry exists; otherwise defaultBody stays empty.
  if (QoAsCbGetRegistry()) {
    QoTAsCentBody* body = QoAsCbGetDefault(e);
    if (!e && body && body->Name) report.defaultBody = body->Name;
  }
}

void QoPyxFreeCentralBodies(QoErr& err) {
  QoAsCbShutdown(err);
  // the eclipse search keeps the Sun it found, which is freed with the others
  QoAsEclipseForgetSun();
}
