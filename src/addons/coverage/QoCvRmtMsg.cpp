// Remote commands of coverage definitions: grid, resolution and point definition, graphics,
// assets, computation, the grid inspector and renaming. A command that fails says why in a
// post the connection reports, and keeps what it set before the failing word.
#include "addons/coverage/QoCvRmtMsg.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGfxMarker.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"

namespace {

// Radians in one degree. The command words give angles in degrees and the grid takes radians, so
// 45 becomes 0.785398.
constexpr double kDeg = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kEarthRadius = 6378137.0;
// Reply for inspector words that cannot be used, and for a point whose message comes back empty.
constexpr char kInspectError[] = "Error processing GridInspector command.";

QoTCvDefinition* Def(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

std::string Upper(const std::string& s) { return QoDbUpper(s); }

// An infinite value or a NaN counts as no number here. The range tests further on rely on it: a
// NaN would slip through a test such as v < -90 || v > 90.
bool Number(const std::string& w, double& v) { return QoDbNumberWord(w, v) && std::isfinite(v); }

bool IsRegularFile(const std::string& file) {
  struct stat st;
  return QoUtFileStat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file the command may open: a regular file that opens for reading.
bool Readable(const std::string& file) {
  // The type is tested before the open because the open itself is what can hang. Opening the file,
  // instead of reading its mode bits, also finds a file this process has no permission to read.
  if (!IsRegularFile(file)) return false;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Words that need a value: false (15002) when it is missing, false (15001) when it is no number.
bool Value(const std::vector<std::string>& w, size_t at, const char* what, double& v, QoErr& err) {
  // A missing word leaves v as the caller set it; w[at] is not touched before this length test.
  if (at >= w.size()) return QoCvRmtFail(QO_CV_RMT_MISSING, err, "COVGRID: %s is missing", what);
  if (!Number(w[at], v))
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID: %s '%s' is no number", what, w[at].c_str());
  return true;
}

// Length in metres that turns a distance on the surface into an angle. With no central body, an
// error, or a distance that is not above 0, the Earth's radius stands in, so callers can divide by
// the result without testing it.
double RefDistance(const char* path) {
  QoErr e = 0;
  auto* body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  if (!body || e) return kEarthRadius;
  const double r = QoAsCbGetRefDistance(body, e);
  return !e && r > 0 ? r : kEarthRadius;
}

// The object a path names inside the definition's scenario, 0 when none.
QoWord ObjectUnderRoot(const char* path, const std::string& given, QoErr& err) {
  err = 0;
  const std::string root = QoCvRootPath(path);
  QoErr e = 0;
  // a path of the command's own form (*/Facility/Madrid, /Application/...) as every command
  // takes it, else one below the scenario (Facility/Madrid)
  const bool commandForm = !given.empty() && (given[0] == '*' || given[0] == '/');
  char* full = commandForm
                   ? QoUtRmtMsgResolvePath(path, given.c_str(), e)
                   : QoUtPathToFull(given.c_str(), root.empty() ? nullptr : root.c_str(), e);
  // When the path function gives no code of its own the asset code is used, so a failure at this
  // step does not leave err at 0.
  if (!full) return err = e ? e : QoErr{QO_CV_ERR_ASSET}, 0;
  const QoWord data = QoUtGetInstData(full, err);
  // The resolved path belongs to this function and is freed here. The free reports into e, so err
  // keeps the result of the lookup.
  QoMMemFree(full, e);
  return err ? 0 : data;
}

// Hands cls and rec over to the definition, which owns them from here on. The old record goes
// first, because the function that frees it is read from the old class copy; freeing the copy
// earlier would leave nothing to call.
void ReplaceGridClass(QoTCvDefinition* d, QoTCvGridClass* cls, void* rec) {
  QoErr e = 0;
  if (d->grid.gridClass && d->grid.gridClass->freeFn && d->gridClassRec)
    d->grid.gridClass->freeFn(d->gridClassRec, e);
  d->gridClassRec = nullptr;
  QoCvFreeGridClassCopy(d->grid.gridClass, e);
  d->grid.gridClass = cls;
  d->gridClassRec = rec;
}

// A copy of the named class and a new record of it; null when the class is not registered.
QoTCvGridClass* NewClass(QoTCvDefinition* d, const char* name, void** rec, QoErr& err) {
  *rec = nullptr;
  QoErr e = 0;
  QoTCvGridClass* c = QoCvCopyGridClass(name, e);
  if (!c) {
    QoCvRmtFail(QO_CV_ERR_ARG, err, "COVGRID: the grid class %s is not registered", name);
    return nullptr;
  }
  // A class without newFn comes back with a null record, so a class returned here does not prove
  // there is a record. Callers that write into the record test it first.
  if (c->newFn) *rec = c->newFn(d, err);
  return c;
}

// Undoes NewClass for a class that was not installed. The record is freed before the copy, as
// freeFn is read from the copy.
void DropClass(QoTCvGridClass* c, void* rec) {
  QoErr e = 0;
  if (c && c->freeFn && rec) c->freeFn(rec, e);
  QoCvFreeGridClassCopy(c, e);
}

// The new class takes the old one's place only when the grid it would make can be held; a
// refused one is dropped and the definition keeps its class.
bool Install(QoTCvDefinition* d, QoTCvGridClass* c, void* rec, const std::string& what,
             QoErr& err) {
  // An empty string means the grid fits; any other text is the reason for the refusal. The test
  // uses the resolution now in force. After this function the caller must not use c or rec again:
  // they are either freed or owned by the definition.
  const std::string tooBig = QoCvGridSizeRefusal(d, c, rec, d->grid.latRes, d->grid.lonRes);
  if (!tooBig.empty()) {
    DropClass(c, rec);
    return QoCvRmtFail(QO_CV_ERR_GRID_SIZE, err, "COVGRID DEFINITION %s: %s", what.c_str(),
                       tooBig.c_str());
  }
  ReplaceGridClass(d, c, rec);
  return true;
}

// Reads a latitude in degrees and gives it back in radians. The range is tested before the
// conversion and includes both poles: 30 gives 0.523599, 90 is taken, 90.5 is refused.
bool Latitude(const std::vector<std::string>& w, size_t at, const char* what, double& v,
              QoErr& err) {
  if (!Value(w, at, what, v, err)) return false;
  if (v < -90 || v > 90)
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID: %s %s lies outside -90 to 90 degrees", what,
                       w[at].c_str());
  v *= kDeg;
  return true;
}

// Reads pairs of kind and value from w[2] on, after DEFINITION and CUSTOM: with six words the loop
// runs for i = 2 and i = 4. The pairs are gathered in a record the definition does not know yet,
// so a bad second pair also discards the first, and the grid class in force stays.
bool DefineCustom(const char* path, QoTCvDefinition* d, const std::vector<std::string>& w,
                  QoErr& err) {
  if (w.size() < 4)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err,
                       "COVGRID DEFINITION CUSTOM: no AREATARGET or REGION pair");
  void* rec = nullptr;
  QoTCvGridClass* c = NewClass(d, "CustomRegions", &rec, err);
  if (!c) return false;
  auto* g = static_cast<QoTCvCustGrid*>(rec);
  // Without a record there is nothing to add the pairs to, so the loop is skipped and the class
  // dropped.
  bool ok = g != nullptr;
  for (size_t i = 2; ok && i + 1 < w.size(); i += 2) {
    const std::string kind = Upper(w[i]);
    const std::string& value = w[i + 1];
    if (kind == "AREATARGET") {
      QoErr le = 0;
      const QoWord obj = ObjectUnderRoot(path, value, le);
      if (!obj) {
        // The lookup can return no object without an error code, hence the asset code as a
        // fallback.
        ok = QoCvRmtFail(le ? le : QoErr{QO_CV_ERR_ASSET}, err,
                         "COVGRID DEFINITION CUSTOM: no object %s", value.c_str());
        break;
      }
      QoCvCustGridAddTarget(g, obj, err);
      ok = !err;
    } else if (kind == "REGION") {
      const std::string file = QoUtExpandEnvVars(value.c_str());
      struct stat st;
      // A file that cannot be found gets its own code and text, apart from one that is there but
      // is no regular file or does not open.
      if (QoUtFileStat(file.c_str(), &st) != 0) {
        ok = QoCvRmtFail(QO_FILE_KIND_NONE, err,
                         "COVGRID DEFINITION CUSTOM: the region file %s does not exist",
                         file.c_str());
      } else if (!Readable(file)) {
        ok =
            QoCvRmtFail(1, err, "COVGRID DEFINITION CUSTOM: the region file %s is no readable file",
                        file.c_str());
      } else {
        // read once here: a file that is refused, or that gives no region, leaves the grid
        // as it was instead of emptying it
        QoErr le = 0;
        // This list is for the trial read only. It frees its regions through QoCvFreeRegion when
        // it is deleted, and nextId is local, so the trial uses up no region number of the grid.
        QoTList* got = QoUtListCreate(QoCvFreeRegion, nullptr, QO_LIST_APPEND, le);
        int32_t nextId = 1;
        QoErr fe = 0;
        QoCvReadRegionFile(file.c_str(), got, &nextId, fe);
        // The count is taken before the list is deleted. A list that could not be created counts
        // as 0 regions, which is refused below.
        const int32_t regions = got ? got->count : 0;
        QoUtListDelete(got, le);
        if (fe)
          ok = QoCvRmtFail(fe, err,
                           "COVGRID DEFINITION CUSTOM: the region file %s is refused (said above)",
                           file.c_str());
        else if (regions == 0)
          ok = QoCvRmtFail(
              QO_CV_RMT_VALUE, err,
              "COVGRID DEFINITION CUSTOM: the region file %s holds no region of three or more "
              "boundary points",
              file.c_str());
        else {
          // The record is given the expanded file name, not the regions counted above.
          QoCvCustGridAddRegionFile(g, file.c_str(), err);
          ok = !err;
        }
      }
    } else {
      ok = QoCvRmtFail(QO_CV_RMT_WORD, err,
                       "COVGRID DEFINITION CUSTOM: %s is not AREATARGET or REGION", w[i].c_str());
    }
  }
  if (!ok) {
    DropClass(c, rec);
    return false;
  }
  return Install(d, c, rec, "CUSTOM", err);
}

// The kind is w[1], which CovGrid has made sure of, and its values follow from w[2]. Each accepted
// kind builds a class and a record apart from the definition and ends in Install, so the grid
// class is replaced as a whole or not at all.
bool Definition(const char* path, QoTCvDefinition* d, const std::vector<std::string>& w,
                QoErr& err) {
  const std::string kind = Upper(w[1]);
  void* rec = nullptr;
  if (kind == "GLOBAL") {
    QoTCvGridClass* c = NewClass(d, "Global", &rec, err);
    if (!c) return false;
    return Install(d, c, rec, "GLOBAL", err);
  }
  if (kind == "LATBOUNDS" || kind == "LONGLINE") {
    // The numbers are read before a class is made, so a refusal here has nothing to free. LONGLINE
    // 10 40 -75 gives lo = 0.174533, hi = 0.698132 and, once converted below, a longitude of
    // -1.308997.
    const bool line = kind == "LONGLINE";
    double lo = 0, hi = 0, lon = 0;
    if (!Latitude(w, 2, "the minimum latitude", lo, err) ||
        !Latitude(w, 3, "the maximum latitude", hi, err))
      return false;
    if (line && !Value(w, 4, "the longitude", lon, err)) return false;
    // a line needs a span of latitudes to lay its points along
    if (lo > hi || (line && lo == hi))
      return QoCvRmtFail(QO_CV_RMT_WORD, err,
                         "COVGRID: the minimum latitude %s is not below the maximum %s",
                         w[2].c_str(), w[3].c_str());
    QoTCvGridClass* c = NewClass(d, line ? "LongitudeLine" : "LatitudeBounds", &rec, err);
    if (!c) return false;
    if (!rec) {
      DropClass(c, rec);
      return false;
    }
    if (line)
      *static_cast<QoTCvLonLine*>(rec) = {lo, hi, lon * kDeg};
    else
      *static_cast<QoTCvLatBounds*>(rec) = {lo, hi};
    return Install(d, c, rec, kind, err);
  }
  if (kind == "CUSTOM") return DefineCustom(path, d, w, err);
  return QoCvRmtFail(QO_CV_RMT_WORD, err,
                     "COVGRID DEFINITION: %s is not GLOBAL, LATBOUNDS, LONGLINE or CUSTOM",
                     w[1].c_str());
}

// Each of the three forms is brought to one angle in radians, which is used for both latitude and
// longitude. LATLON 3 gives 0.0523599 directly; a distance or an area is first made a length and
// then divided by the reference distance.
bool Resolution(const char* path, QoTCvDefinition* d, const QoTRmtMsg* m,
                const std::vector<std::string>& w, QoErr& err) {
  const std::string kind = Upper(w[1]);
  if (kind != "LATLON" && kind != "AREA" && kind != "DISTANCE")
    return QoCvRmtFail(QO_CV_RMT_WORD, err,
                       "COVGRID RESOLUTION: %s is not LATLON, AREA or DISTANCE", w[1].c_str());
  double v = 0;
  if (!Value(w, 2, "the resolution", v, err)) return false;
  // the grid chooses its levels from a resolution above 0
  double res = 0;
  if (kind == "LATLON") {
    if (v <= 0 || v > 90)
      return QoCvRmtFail(QO_CV_RMT_WORD, err,
                         "COVGRID RESOLUTION LATLON: %s lies outside (0, 90] degrees",
                         w[2].c_str());
    res = v * kDeg;
  } else if (kind == "DISTANCE") {
    double metres = 0;
    // The distance is read in the message's units. Writing the test as !(metres > 0) refuses a NaN
    // as well as 0 and negative values. 100 km gives 100000 / 6378137 = 0.0156786 radians, about
    // 0.9 degrees.
    if (!QoRmtToMetres(v, m->units, metres) || !(metres > 0))
      return QoCvRmtFail(QO_CV_RMT_WORD, err,
                         "COVGRID RESOLUTION DISTANCE: %s is not a distance above 0", w[2].c_str());
    res = metres / RefDistance(path);
  } else {
    // The area starts as the number given, so without a unit set it is taken to be in internal
    // units already.
    double area = v;
    QoErr e = 0;
    auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "CurrUnits", 0, e));
    // An area takes its units from the CurrUnits set, not from the message. That set is borrowed
    // and must not be freed here; the internal set is created here and is deleted after the
    // conversion.
    if (set && !e) {
      QoTList* internal = QoUtUnitsCreateInternalSet(e);
      QoErr ce = 0;
      if (internal) QoUtUnitsConvertDerived(12, set, &v, internal, &area, ce);
      QoUtListDelete(internal, e);
      // A failed conversion is turned into a NaN, so the test below refuses it with the same post
      // as an area of 0.
      if (ce) area = NAN;
    }
    if (!(area > 0) || !std::isfinite(area))
      return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID RESOLUTION AREA: %s is not an area above 0",
                         w[2].c_str());
    // The side of a square of that area serves as the distance: 10,000,000,000 square metres has a
    // side of 100000 m, which on the Earth's radius gives 0.0156786 radians.
    res = std::sqrt(area) / RefDistance(path);
  }
  // This command brings no new class, hence the two nulls. The test comes before the assignment,
  // so a refused resolution leaves latRes and lonRes as they were.
  const std::string tooBig = QoCvGridSizeRefusal(d, nullptr, nullptr, res, res);
  if (!tooBig.empty())
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID RESOLUTION %s %s: %s", w[1].c_str(),
                       w[2].c_str(), tooBig.c_str());
  d->grid.latRes = d->grid.lonRes = res;
  return true;
}

// The class name in w[1] is used as typed, without the upper-casing other words get, so its case
// matters. The seed in w[2] may be left out when the class does not require one.
bool PointDef(const char* path, QoTCvDefinition* d, const std::vector<std::string>& w, QoErr& err) {
  const std::string& name = w[1];
  QoErr e = 0;
  // This call answers two questions: an error means the class is unknown, otherwise the result
  // says whether a seed must follow.
  const int32_t seedRequired = QoCvPtDefnSeedRequired(name.c_str(), e);
  if (e)
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID POINTDEF: %s is no point-definition class",
                       name.c_str());
  if (seedRequired && w.size() < 3)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "COVGRID POINTDEF %s: the seed object is missing",
                       name.c_str());
  // a seed given is taken by every class, as the file's SeedInstance is; one that names no
  // object of the class is refused, not acknowledged and dropped
  QoWord seed = 0;
  if (w.size() >= 3) {
    QoErr le = 0;
    seed = ObjectUnderRoot(path, w[2], le);
    if (!seed)
      return QoCvRmtFail(QO_CV_ERR_SEED, err,
                         "COVGRID POINTDEF %s: the seed %s names no loaded object", name.c_str(),
                         w[2].c_str());
    char* sp = QoUtGetInstPath(seed, le);
    const std::string seedPath = sp ? sp : "";
    QoMMemFree(sp, le);
    QoErr ce = 0;
    // The class is read from the seed's own path and compared letter for letter with the name
    // given, so POINTDEF Facility with a seed of another class is refused even though that object
    // exists.
    const char* cls = seedPath.empty() ? nullptr : QoUtGetClassName(seedPath.c_str(), ce);
    if (!cls || name != cls)
      return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID POINTDEF %s: the seed %s is a %s, not a %s",
                         name.c_str(), w[2].c_str(), cls ? cls : "object of no class",
                         name.c_str());
  }
  if (seed) QoCvSetSeed(path, d, seed, e);
  QoCvSetPtDefnClass(path, d, name.c_str(), err);
  return !err;
}

// The group word picks the function that changes the definition; the steps after it are common to
// the three groups. They must run in this order: build the grid, mark it as not computed, then
// update.
bool CovGrid(const char* path, QoTCvDefinition* d, const QoTRmtMsg* m,
             const std::vector<std::string>& w, QoErr& err) {
  if (w.size() < 2)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "COVGRID needs a group word and its words");
  const std::string group = Upper(w[0]);
  bool ok = false;
  if (group == "DEFINITION")
    ok = Definition(path, d, w, err);
  else if (group == "RESOLUTION")
    ok = Resolution(path, d, m, w, err);
  else if (group == "POINTDEF")
    ok = PointDef(path, d, w, err);
  else
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGRID: %s is not DEFINITION, RESOLUTION or POINTDEF",
                       w[0].c_str());
  // A refused group ends here, so the grid is not rebuilt for it.
  if (!ok) return false;
  QoCvBuildGrid(path, d, err);
  // err is both the code and the target. The code is passed by value, so the assignment inside the
  // call cannot disturb it.
  if (err) return QoCvRmtFail(err, err, "COVGRID: the grid could not be built");
  // Set after the build and before the update, so the update meets a grid with no computed level.
  d->grid.computedLevel = -1;
  QoCvUpdateAfterChange(path, d, nullptr, err);
  return !err;
}

// The result says whether the word was understood; the setting itself is in on. For an unknown
// word on is false too, so callers must test the result first.
bool OnOff(const std::string& w, bool& on) {
  const std::string u = Upper(w);
  on = u == "ON";
  return on || u == "OFF";
}

bool CovGfx(const char* path, QoTCvDefinition* d, const std::vector<std::string>& w, QoErr& err) {
  if (w.size() < 2) return QoCvRmtFail(QO_CV_RMT_MISSING, err, "COVGFX needs a kind and its words");
  QoTCvGfx* g = d->gfx;
  // Without a graphics record there is nothing to set, and the command counts as done before its
  // words are looked at.
  if (!g) return true;
  const std::string kind = Upper(w[0]);
  bool on = false;
  if (kind == "PROGRESS" || kind == "ANIMATION") {
    if (!OnOff(w[1], on))
      return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGFX %s: %s is not ON or OFF", kind.c_str(),
                         w[1].c_str());
    (kind == "PROGRESS" ? g->showProgress : g->showAnimation) = on ? 1 : 0;
    // A colour is read after ON; after OFF a further word is ignored. The switch is already set at
    // this point, so PROGRESS ON with an unknown colour fails but leaves the progress display on.
    if (on && w.size() > 2)
      return QoCvRmtColor(path, w[2], kind == "PROGRESS" ? d->progressColor : d->satisfactionColor,
                          err);
    return true;
  }
  if (kind != "STATIC")
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGFX: %s is not PROGRESS, ANIMATION or STATIC",
                       w[0].c_str());
  const std::string what = Upper(w[1]);
  if (what != "REGIONS" && what != "POINTS" && what != "FILLPOINTS")
    return QoCvRmtFail(QO_CV_RMT_WORD, err,
                       "COVGFX STATIC: %s is not REGIONS, POINTS or FILLPOINTS", w[1].c_str());
  if (w.size() < 3)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "COVGFX STATIC %s: ON or OFF is missing",
                       what.c_str());
  if (!OnOff(w[2], on))
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "COVGFX STATIC %s: %s is not ON or OFF", what.c_str(),
                       w[2].c_str());
  // The marker word belongs to OFF, where cells are not filled: STATIC FILLPOINTS OFF STAR sets
  // fillCells to 0 and markerStyle to 2.
  if (what == "FILLPOINTS") {
    g->fillCells = on ? 1 : 0;
    if (!on && w.size() > 3) return QoCvRmtMarker(path, w, 3, d->markerStyle, err);
    return true;
  }
  const bool regions = what == "REGIONS";
  (regions ? g->showRegions : g->showPoints) = on ? 1 : 0;
  // show is the switch above regions and points. Turning either on sets it; turning one off clears
  // it only when the other is off as well. With both on, REGIONS OFF leaves show at 1, and a
  // POINTS OFF after it brings show to 0.
  if (on)
    g->show = 1;
  else if (!g->showRegions && !g->showPoints)
    g->show = 0;
  if (on && w.size() > 3) return QoCvRmtColor(path, w[3], d->color, err);
  return true;
}

// Serves the four asset commands, told apart by cmd, which must be in upper case; a command not
// named in the chain below is a removal. Unlike the COVGRID words, the object path is taken in the
// command form alone.
bool Asset(const char* path, QoTCvDefinition* d, const std::string& cmd,
           const std::vector<std::string>& w, QoErr& err) {
  if (w.empty())
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "%s: the object path is missing", cmd.c_str());
  QoErr e = 0;
  char* full = QoUtRmtMsgResolvePath(path, w[0].c_str(), e);
  if (!full)
    return QoCvRmtFail(QO_CV_ERR_ASSET, err, "%s: %s names no object", cmd.c_str(), w[0].c_str());
  QoErr ge = 0;
  const QoWord obj = QoUtGetInstData(full, ge);
  QoMMemFree(full, e);
  if (!obj || ge)
    return QoCvRmtFail(QO_CV_ERR_ASSET, err, "%s: %s names no object", cmd.c_str(), w[0].c_str());
  // a grid of step functions cannot leave an asset out or take one back: the change clears it,
  // and the update computes it again (automatic update) or says it is to be computed (manual)
  const bool steps = cmd != "ASSIGNASSET" && QoCvGridWithoutAssets(d);
  // The refusal is asked for before anything is changed, so an asset refused with a reason leaves
  // the definition untouched.
  if (cmd == "ASSIGNASSET") {
    const std::string why = QoCvAssetRefusal(d, obj);
    if (!why.empty())
      return QoCvRmtFail(QO_CV_ERR_ASSET, err, "%s %s: %s", cmd.c_str(), w[0].c_str(), why.c_str());
    QoCvAddAsset(path, d, obj, err);
  } else if (cmd == "ACTIVATEASSET")
    QoCvActivateAsset(path, d, obj, err);
  else if (cmd == "DEACTIVATEASSET")
    QoCvDeactivateAsset(path, d, obj, err);
  else
    QoCvRemoveAsset(path, d, obj, err);
  QoErr fe = 0;
  if (err && cmd == "ASSIGNASSET" && QoCvFindAsset(path, d, obj, fe))
    // assigned: the computation that follows in automatic update failed
    return QoCvRmtFail(err, err, "%s %s: the coverage computation failed", cmd.c_str(),
                       w[0].c_str());
  if (err) return QoCvRmtFail(err, err, "%s %s failed", cmd.c_str(), w[0].c_str());
  // steps holds the state from before the change, so the update runs here only when this command
  // took the grid out of that state. It is false for ASSIGNASSET.
  if (steps && !QoCvGridWithoutAssets(d)) {
    QoCvUpdateAfterChange(path, d, nullptr, err);
    if (err)
      return QoCvRmtFail(err, err, "%s %s: the coverage computation failed", cmd.c_str(),
                         w[0].c_str());
  }
  return true;
}

// The mode is stored before the update is called, so the update already runs under the new mode.
// Switching off starts no update.
void AutoRecompute(const char* path, QoTCvDefinition* d, bool on, QoErr& err) {
  d->updateMode = on ? 1 : 0;
  if (on) QoCvUpdateAfterChange(path, d, nullptr, err);
}

}  // namespace

// Returns false in every case, so a caller can refuse and return in one statement. The message is
// formatted first and then passed on through "%s", so a percent sign in a file name or word is not
// read as a format again. Text beyond 1023 characters is cut off.
bool QoCvRmtFail(QoErr code, QoErr& err, const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  err = code;
  QoUtRmtMsgRefuse(__FILE__, __LINE__, code, "%s", text);
  return false;
}

// index usually refers to a stored colour, so the result goes through got and an unknown word
// leaves that colour unchanged.
bool QoCvRmtColor(const char* path, const std::string& word, int32_t& index, QoErr& err) {
  int32_t got = -1;
  if (!QoRmtColorIndex(path, word, got)) return err = QO_CV_RMT_WORD, false;
  index = got;
  return true;
}

// The caller must make sure that w[at] exists. style is written on success alone, so a refused
// marker keeps the one in use.
bool QoCvRmtMarker(const char* path, const std::vector<std::string>& w, size_t at, int32_t& style,
                   QoErr& err) {
  // The position in this table is the style number that is stored: POINT is 0, SQUARE is 5. A
  // change of order would change what the words mean, and the 6 in the loop must match the length
  // of the table.
  static const char* const kStyles[] = {"POINT", "PLUS", "STAR", "CIRCLE", "X", "SQUARE"};
  const std::string word = Upper(w[at]);
  for (int32_t k = 0; k < 6; ++k)
    if (word == kStyles[k]) return style = k, true;
  if (word != "CUSTOM")
    return QoCvRmtFail(
        QO_CV_RMT_WORD, err,
        "%s is no marker (POINT, PLUS, STAR, CIRCLE, X, SQUARE or CUSTOM and a file)",
        w[at].c_str());
  if (at + 1 >= w.size())
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "CUSTOM marker: the bitmap file is missing");
  const int32_t id = QoFmRmtMarkerFile(path, w[at + 1].c_str(), err);
  if (id < 0) return false;
  style = id;
  return true;
}

// Gives the id of the marker style for a bitmap file, adding it to the shared marker list the
// first time the file is named. On failure the result is -1 and err is set.
int32_t QoFmRmtMarkerFile(const char* path, const char* name, QoErr& err) {
  const std::string file = QoUtExpandEnvVars(name);
  // a FIFO or a device would block the one thread: only a regular file is opened
  if (file.size() >= 261 || !Readable(file)) {
    QoCvRmtFail(QO_CV_RMT_WORD, err, "CUSTOM marker: %s is no readable bitmap file", file.c_str());
    return -1;
  }
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "MarkerList", 0, e));
  if (!list || e) {
    QoCvRmtFail(QO_CV_RMT_WORD, err, "CUSTOM marker: there is no marker list");
    return -1;
  }
  // Read before the new style is added, because the count also becomes its id: in a list of 6
  // styles the new one gets id 6.
  const int32_t n = list->count;
  for (int32_t k = 0; k < n; ++k) {
    auto* s = static_cast<QoTGfxMarkerStyle*>(list->entries[k]);
    // Naming the same file again returns the style already there instead of adding another. Names
    // are compared after expansion and letter for letter, so two spellings of one path give two
    // styles.
    if (s && s->name && file == s->name) return s->id;
  }
  QoTGfxMarkerStyle* s = QoGfxMarkerStyleNew(n, QO_GFX_MARKER_BITMAP, file.c_str(), 0, 0, 0);
  if (!s) return err = QO_ERR_NO_MEMORY, -1;
  QoUtListAddEntry(s, list, e);
  // A style the list did not take still belongs to this function and is freed here; once added, it
  // is left to the list.
  if (e) {
    QoErr fe = 0;
    QoGfxMarkerStyleFree(s, fe);
    return err = e, -1;
  }
  return n;
}

// Answers REGION with a name or POINT with a latitude and longitude in degrees. The reply text
// comes from the object's own message commands, and true means that a reply has been set.
bool QoCvRmtGridInspector(const char* path, QoTRmtMsg* m, const std::vector<std::string>& w,
                          QoErr& err) {
  // Unlike other commands, a failing inspector also puts its text in the reply, so the sender
  // reads the reason there as well as in the post.
  auto fail = [&](QoErr code, const std::string& text) {
    QoRmtSetReply(m, text);
    m->status = QO_RMT_FAIL;
    return QoCvRmtFail(code, err, "GRIDINSPECTOR: %s", text.c_str());
  };
  if (w.size() < 2) return fail(QO_CV_RMT_MISSING, kInspectError);
  const std::string first = Upper(w[0]);
  if (first != "REGION" && first != "POINT") return fail(QO_CV_RMT_WORD, kInspectError);
  QoErr e = 0;
  auto* grid = reinterpret_cast<QoTCvGrid*>(ExecFirst(path, QO_UPLOCAL, "GetGrid", 0, e));
  // Stays null when there is no grid; the searches below test it and then end as not found.
  QoTList* shown = grid && !e ? grid->displayRegions : nullptr;
  // Takes over the string a message command returns: it is copied and then freed. No answer
  // becomes an empty string, which the callers treat as a failure.
  auto text = [](QoWord answer) {
    std::string s = answer ? reinterpret_cast<const char*>(answer) : "";
    QoErr fe = 0;
    if (answer) QoMMemFree(reinterpret_cast<void*>(answer), fe);
    return s;
  };
  if (first == "REGION") {
    QoTCvRegion* found = nullptr;
    for (int32_t i = 0; shown && i < shown->count && !found; ++i) {
      auto* r = static_cast<QoTCvRegion*>(shown->entries[i]);
      // The name must match exactly, case included, and the first region that bears it is taken.
      if (r->name && w[1] == r->name) found = r;
    }
    std::string reply;
    if (found)
      reply = text(
          ExecFirst(path, QO_UPLOCAL, "RegionSelectMessage", reinterpret_cast<QoWord>(found), e));
    if (reply.empty()) return fail(QO_CV_RMT_WORD, "Could not find the Region: " + w[1]);
    QoRmtSetReply(m, reply);
    // The reply is already set, so a failure to highlight the region is ignored.
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "RegionSelectGfx", reinterpret_cast<QoWord>(found), e);
    return true;
  }
  double lat = 0, lon = 0;
  if (w.size() < 3) return fail(QO_CV_RMT_MISSING, "Must enter Lat and Lon of the Point.");
  if (!Number(w[1], lat) || !Number(w[2], lon)) return fail(QO_CV_RMT_WORD, kInspectError);
  lat *= kDeg;
  // Brings the longitude into 0 to 2 pi. fmod keeps the sign, hence the addition after it: -75
  // degrees is -1.308997 and becomes 4.974188, while 725 degrees becomes 0.087266, the same as 5.
  lon = std::fmod(lon * kDeg, kTwoPi);
  if (lon < 0) lon += kTwoPi;
  const double ll[2] = {lat, lon};
  QoTList* holding = nullptr;
  // Narrows the search to the regions that hold the position, so a point outside them is not found
  // even if it lies close by.
  if (shown) QoCvRegionsAt(shown, ll, &holding, e);
  e = 0;
  auto* body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  // The distance starts at infinity so that the first point measured can replace it. nearest stays
  // null when no point is visited, and that is the test for failure below.
  QoTCvNearest near{body, HUGE_VAL, lat, lon, nullptr};
  if (holding && grid) {
    QoCvWalkPoints(HUGE_VAL, holding, grid->builtLevel, QoCvNearestPoint, &near, e);
    QoUtListDelete(holding, e);
  }
  if (!near.nearest) return fail(QO_CV_RMT_WORD, "Could not find Closest Point.");
  const std::string reply = text(
      ExecFirst(path, QO_UPLOCAL, "PointSelectMessage", reinterpret_cast<QoWord>(near.nearest), e));
  if (reply.empty()) return fail(QO_CV_RMT_WORD, kInspectError);
  QoRmtSetReply(m, reply);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "PointSelectGfx", reinterpret_cast<QoWord>(near.nearest), e);
  return true;
}

namespace {

// One command of a coverage definition as its handler sees it: the status is OK when it
// starts. `redraw` asks for the graphics to be drawn again after it.
struct CvCall {
  const char* path;
  QoTCvDefinition* d;
  QoTRmtMsg* m;
  std::string cmd;
  // The words after the command itself, so w[0] is the first argument; empty when there are none.
  std::vector<std::string> w;
  // A reference to the dispatcher's err: what a handler writes here is what the caller of
  // QoCvRemoteMessage receives.
  QoErr& err;
  bool redraw = false;
};
// True when the command did what it was asked; a handler that answers itself (status and
// redraw) answers through `answered`.
using CvCmdFn = bool (*)(CvCall& k, bool& answered);

// The result also becomes the redraw request, so a refused command does not redraw. COVGRID and
// COVGFX do the same.
bool AssetCmd(CvCall& k, bool&) { return k.redraw = Asset(k.path, k.d, k.cmd, k.w, k.err); }

bool AutoRecomputeOnOff(CvCall& k, bool&) {
  AutoRecompute(k.path, k.d, k.cmd == "AUTORECOMPUTEON", k.err);
  return !k.err;
}

bool AutoRecomputeWord(CvCall& k, bool&) {
  const std::vector<std::string>& w = k.w;
  // With no argument v is empty and matches none of the words, so the last statement can tell a
  // missing word from a wrong one without reading w[0].
  const std::string v = w.empty() ? "" : Upper(w[0]);
  if (v == "ON" || v == "TRUE" || v == "YES" || v == "OFF" || v == "FALSE" || v == "NO") {
    AutoRecompute(k.path, k.d, v == "ON" || v == "TRUE" || v == "YES", k.err);
    return !k.err;
  }
  return w.empty() ? QoCvRmtFail(QO_CV_RMT_MISSING, k.err, "AUTORECOMPUTE: ON or OFF is missing")
                   : QoCvRmtFail(QO_CV_RMT_WORD, k.err,
                                 "AUTORECOMPUTE: %s is not ON, TRUE, YES, OFF, FALSE or NO",
                                 w[0].c_str());
}

bool ClearAccesses(CvCall& k, bool&) {
  QoCvClearAccesses(k.path, k.d, 0, k.err);
  // Asked for before the result is looked at, so the graphics are drawn again after a failure too.
  k.redraw = true;
  return k.err ? QoCvRmtFail(k.err, k.err, "CLEARACCESSES: the accesses could not be cleared")
               : true;
}

bool ComputeAccesses(CvCall& k, bool&) {
  QoErr e = 0;
  // There is no return between SetBusy and SetNotBusy, so a failed computation still ends the busy
  // state; a new exit between them would have to keep that. Both calls report into e, which leaves
  // k.err to the computation.
  ExecFirst(k.path, QO_UPLOCAL, "SetBusy", 0, e);
  QoCvComputeAccesses(k.path, k.d, nullptr, k.err);
  e = 0;
  ExecFirst(k.path, QO_UPLOCAL, "SetNotBusy", 0, e);
  k.redraw = true;
  return k.err ? QoCvRmtFail(k.err, k.err, "COMPUTEACCESSES: the coverage computation failed")
               : true;
}

bool CovGridCmd(CvCall& k, bool&) { return k.redraw = CovGrid(k.path, k.d, k.m, k.w, k.err); }
bool CovGfxCmd(CvCall& k, bool&) { return k.redraw = CovGfx(k.path, k.d, k.w, k.err); }

// Setting answered makes the dispatcher leave at once, without touching the status or looking at
// redraw, so the redraw after a success has to be done here.
bool GridInspector(CvCall& k, bool& answered) {
  // the inspector sets the status and the reply itself
  if (QoCvRmtGridInspector(k.path, k.m, k.w, k.err)) QoRmtRedraw(k.path, k.m);
  return answered = true;
}

bool RenameCmd(CvCall& k, bool& answered) {
  QoRmtRename(k.path, k.m);
  return answered = true;
}

// The CoverageDefinition's command set. Another word may be an extension's (REPORT,
// GETREPORT ...); one that nobody takes the connection reports as no command of the class.
const QoTRmtCmdRow<CvCmdFn> kCoverageCommands[] = {
    {"ASSIGNASSET", AssetCmd},
    {"ACTIVATEASSET", AssetCmd},
    {"DEACTIVATEASSET", AssetCmd},
    {"DEASSIGNASSET", AssetCmd},
    {"AUTORECOMPUTEOFF", AutoRecomputeOnOff},
    {"AUTORECOMPUTEON", AutoRecomputeOnOff},
    {"AUTORECOMPUTE", AutoRecomputeWord},
    {"CLEARACCESSES", ClearAccesses},
    {"COMPUTEACCESSES", ComputeAccesses},
    {"COVGRID", CovGridCmd},
    {"COVGFX", CovGfxCmd},
    {"GRIDINSPECTOR", GridInspector},
    {"RENAME", RenameCmd},
};

}  // namespace

// Finds the handler for a command, runs it and turns its result into the message's status. data is
// returned in every case; the outcome is in the status and in err. A command that is not in the
// table returns with its status untouched, so another taker can still answer it.
QoWord QoCvRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTCvDefinition* d = Def(data);
  if (!m || !m->command || !d) return data;
  // The command is put in upper case inside the message itself, so whoever looks at the message
  // next sees it that way too. The table and the handlers' comparisons of cmd rely on it.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const QoTRmtCmdRow<CvCmdFn>* row = QoRmtFindCmd(kCoverageCommands, m->command);
  if (!row) return data;
  CvCall k{path, d, m, m->command, QoRmtArgWords(m->args ? m->args : ""), err};
  // Set before the handler runs, because a handler that answers itself may change it to a failure.
  m->status = QO_RMT_OK;
  bool answered = false;
  const bool ok = row->fn(k, answered);
  if (answered) return data;
  if (!ok) m->status = QO_RMT_FAIL;
  if (k.redraw) QoRmtRedraw(path, m);
  return data;
}
