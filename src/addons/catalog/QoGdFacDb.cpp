/*
 * Creates facilities, targets and cities from two sources. Site files are parsed into records,
 * listed by name with duplicates renamed, and then created one by one with position, constraints
 * and description. Database selections go through AddPlaces, which hands QoGdAddInstancesWalk two
 * callbacks, one for a record's name and one for its position. Angles are held in degrees and
 * multiplied by kDeg just before they go to an object. Either way the new objects can be joined in
 * a constellation.
 */
#include "addons/catalog/QoGdFacDb.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "addons/catalog/QoGdErrors.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvState.h"

namespace {

constexpr const char* kFile = "QoGdFacDb";
constexpr double kDeg = 3.14159265358979323846 / 180.0;

void Post(QoErr code, int line, const std::string& text = std::string()) {
  QoGdPostText(code, kFile, line, text);
}

// The scanf-like reader of a site file's text.
struct Reader {
  // Only a reference is held, so the text must outlive the reader. The index at is the next unread
  // character, and each method continues where the last one stopped.
  const std::string& t;
  size_t at = 0;
  void SkipWs() {
    while (at < t.size() && std::isspace(static_cast<unsigned char>(t[at]))) ++at;
  }
  bool Word(std::string& w) {
    SkipWs();
    const size_t a = at;
    while (at < t.size() && !std::isspace(static_cast<unsigned char>(t[at]))) ++at;
    w.assign(t, a, at - a);
    return at > a;
  }
  // Without digits the position is put back to where it was. A number beyond 32 bits is consumed
  // but still fails. In both cases v keeps its value.
  bool Int(int32_t& v) {
    const size_t save = at;
    SkipWs();
    size_t a = at;
    if (a < t.size() && (t[a] == '-' || t[a] == '+')) ++a;
    size_t b = a;
    while (b < t.size() && std::isdigit(static_cast<unsigned char>(t[b]))) ++b;
    if (b == a) {
      at = save;
      return false;
    }
    // strtoll sets errno on overflow but does not clear it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    const long long x = std::strtoll(t.c_str() + at, nullptr, 10);
    at = b;
    if (errno || x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
  }
  // On failure the position stays after the skipped blanks, and v may already be overwritten. The
  // texts "inf" and "nan" are refused although strtod accepts them.
  bool Real(double& v) {
    SkipWs();
    const char* p = t.c_str() + at;
    char* end = nullptr;
    v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    at += static_cast<size_t>(end - p);
    return true;
  }
  // Up to n characters, fewer when a line end comes first.
  std::string Chars(size_t n) {
    // Blanks count as characters here, because the code and the name are columns of fixed width
    // and not words.
    const size_t a = at;
    while (at < t.size() && at - a < n && t[at] != '\n' && t[at] != '\r') ++at;
    return t.substr(a, at - a);
  }
};

// The list gets QoGdFacSiteFree for its entries, so these must be sites made with new.
QoTList* NewSiteList(QoErr& err) {
  return QoUtListCreate(QoGdFacSiteFree, QoGdFacSiteCompare, QO_LIST_SORTED, err);
}

bool NameTaken(const QoTList* list, const std::string& name) {
  for (int32_t i = 0; list && i < list->count; ++i)
    if (static_cast<const QoTGdFacSite*>(list->entries[i])->name == name) return true;
  return false;
}

// A field that the schema lacks stays null, and the callbacks check for that. The struct is a
// local of AddPlaces and reaches them as their data pointer, so it is valid only during the walk.
struct PlaceFields {
  const QoTGdField *name = nullptr, *lat = nullptr, *lon = nullptr, *alt = nullptr, *type = nullptr;
  bool city = false;
};

std::string PlaceName(const QoTGdDatabase*, const std::string& rec, void* data) {
  const PlaceFields& f = *static_cast<PlaceFields*>(data);
  return f.name ? QoGdFieldText(rec, *f.name) : std::string();
}

// A missing latitude, longitude or altitude leaves 0, and so does text that is no number. A city's
// altitude is not read and stays 0.
void PlaceApply(const char* path, const QoTGdDatabase*, const QoTGdSelection*,
                const std::string& rec, void* data, QoErr& err) {
  err = 0;
  const PlaceFields& f = *static_cast<PlaceFields*>(data);
  double lla[3] = {0, 0, 0};
  if (f.lat) lla[0] = std::atof(QoGdFieldText(rec, *f.lat).c_str()) * kDeg;
  if (f.lon) lla[1] = std::atof(QoGdFieldText(rec, *f.lon).c_str()) * kDeg;
  if (!f.city && f.alt) lla[2] = std::atof(QoGdFieldText(rec, *f.alt).c_str());
  ExecFirst(path, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  if (!f.city) {
    // The mask's error is kept in a local, so a mask that fails to load does not turn a placed
    // facility into a failure.
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "LoadDbAzElMask", 0, e);
  }
}

QoTList* AddPlaces(const char* parentPath, QoTList* selections, void* options, bool city,
                   QoErr& err) {
  err = 0;
  auto* opt = static_cast<const QoTGdPlaceOptions*>(options);
  if (!parentPath || !selections || !opt) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  const char* dbName = city ? "City" : "Facility";
  QoTGdDatabase* db = QoGdGetDatabase(parentPath, dbName, err);
  if (!db) return nullptr;
  const QoTGdFile* mf = QoGdSchemaFile(db, db->mainFileExt);
  PlaceFields f;
  f.city = city;
  f.name = QoGdFileField(mf, city ? "City Name" : "Site Name");
  f.lat = QoGdFileField(mf, "Latitude");
  f.lon = QoGdFileField(mf, city ? "Longitude" : "East Longitude");
  f.alt = QoGdFileField(mf, "Altitude");
  // Any class name other than "Target" gives a facility here, whereas QoGdFacCreateSites makes a
  // target of anything other than "Facility".
  const char* cls = opt->className == "Target" ? "Target" : "Facility";
  QoTGdAddSpec spec{dbName,
                    cls,
                    1,
                    opt->constellation,
                    opt->constellationName.c_str(),
                    1,
                    "AddFacsToConst",
                    PlaceName,
                    PlaceApply,
                    &f};
  return QoGdAddInstancesWalk(parentPath, selections, spec, err);
}

}  // namespace

// ---------------------------------------------------------------- site files

std::vector<QoTGdFacSite> QoGdFacParseSites(const std::string& text) {
  // The first site that cannot be read in full ends the parsing, and the sites before it are kept.
  // Fields are read one after another without regard to line ends, so there is no way to skip a
  // bad site and go on with the next.
  std::vector<QoTGdFacSite> out;
  Reader r{text};
  for (;;) {
    QoTGdFacSite s;
    int32_t lat = 0, lon = 0;
    if (!r.Int(s.facilityId)) break;
    if (!r.Int(lat) || !r.Int(lon) || !r.Int(s.x) || !r.Int(s.y) || !r.Int(s.z)) break;
    r.SkipWs();
    if (r.at >= text.size()) break;
    s.classification = text[r.at++];
    r.SkipWs();
    // The code is the 4 characters from the first non-blank on, and the name the 21 after it. All
    // blanks are then dropped from the name, so "CAPE TOWN" becomes "CAPETOWN".
    s.code = r.Chars(4);
    std::string name = r.Chars(21);
    for (char c : name)
      if (c != ' ') s.name += c;
    std::string w;
    if (!r.Word(w) || w.size() < 2 || !std::isdigit(static_cast<unsigned char>(w[w.size() - 1])) ||
        !std::isdigit(static_cast<unsigned char>(w[w.size() - 2])))
      break;
    // The last two characters of the word are two separate digits: "B35" gives iobType 3 and
    // rangeUnits 5. Whatever stands before them is ignored.
    s.rangeUnits = w[w.size() - 1] - '0';
    s.iobType = w[w.size() - 2] - '0';
    if (!r.Real(s.maxRange) || !r.Real(s.el1) || !r.Real(s.el2) || !r.Real(s.az1) ||
        !r.Real(s.az2) || !r.Real(s.timeStep) || !r.Int(s.ivpf) || !r.Int(s.imaxrf) ||
        !r.Real(s.minRange))
      break;
    // The two integers have different scales: a latitude of 4512345 is 45.12345 degrees, and a
    // longitude of 1234567 is 123.4567.
    s.astroLat = lat * 0.00001;
    s.astroLon = lon * 0.0001;
    // limits outside 0..360 are reduced into it first: a single 360 off would leave
    // 1000 and 10 the wrong way round
    for (double* a : {&s.az1, &s.az2})
      if (*a < 0.0 || *a > 360.0) {
        *a = std::fmod(*a, 360.0);
        // fmod keeps the sign, so -30 stays -30 and becomes 330 here, while 1000 has already
        // become 280.
        if (*a < 0.0) *a += 360.0;
      }
    // A sector across north gets a negative start so that the minimum stays below the maximum: 350
    // to 10 becomes -10 to 10.
    if (s.az1 > s.az2) s.az1 -= 360.0;
    out.push_back(std::move(s));
  }
  return out;
}

// The caller receives a list that holds its own copies of the sites. An empty list without an
// error means that the text had no site that could be read.
QoTList* QoGdFacReadSiteFile(const char* file, int32_t, QoErr& err) {
  err = 0;
  char* all = file ? QoUtFileReadAll(file, err) : nullptr;
  if (!all) {
    // Whatever code the read gave is replaced, so callers see this one for a null name as well as
    // for a failed read.
    err = QO_CA_ERR_OPEN;
    Post(err, __LINE__, std::string("Cannot read the site file ") + (file ? file : "(none)"));
    return nullptr;
  }
  // The text is copied so that the buffer can be freed at once, before any later return.
  const std::string text = all;
  QoErr e = 0;
  QoMMemFree(all, e);
  QoTList* list = NewSiteList(err);
  if (!list) return nullptr;
  for (QoTGdFacSite& s : QoGdFacParseSites(text)) {
    // A name already taken gets the code's characters from the fourth on; a code that adds
    // nothing gets a number, so the loop always ends.
    const std::string tail = s.code.size() > 3 ? s.code.substr(3) : std::string();
    std::string tailNoBlanks;
    for (char c : tail)
      if (c != ' ') tailNoBlanks += c;
    const std::string base = s.name;
    // With the code "AB12" a second "PARIS" becomes "PARIS2" and a third "PARIS22", as the tail is
    // added again each time. With a short code they become "PARIS1" and "PARIS2".
    for (int32_t n = 1; NameTaken(list, s.name); ++n)
      s.name = tailNoBlanks.empty() ? base + std::to_string(n) : s.name + tailNoBlanks;
    // The name has to be final by now, because the list sorts by it and NameTaken looks only at
    // sites already added.
    QoUtListAddEntry(new QoTGdFacSite(std::move(s)), list, e);
  }
  return list;
}

void* QoGdFacReadSiteFileFn(const char* file, int32_t kind, QoErr& err) {
  return QoGdFacReadSiteFile(file, kind, err);
}

std::string QoGdFacSiteText(const QoTGdFacSite& s) {
  char text[1024];
  // snprintf cuts the text at 1023 characters, so a long name or a huge number shortens the
  // description and does not overrun the buffer.
  std::snprintf(
      text, sizeof text,
      "Facility ID:  %d\r\nAstronomical latitiude:  %lf\r\nAstronomical longitude:  %lf\r\n"
      "X - geocentric:  %d m\r\nY - geocentric:  %d m\r\nZ - geocentric:  %d m\r\n"
      "Classification:  %c\r\nLocation:  %s\r\nIOB type:  %d\r\nRange units:  %d\r\n"
      "Elevation limit 1:  %lf deg\r\nElevation limit 2:  %lf deg\r\nAzimuth limit 1:  %lf deg\r\n"
      "Azimuth limit 2:  %lf deg\r\nMinimum range:  %lf km\r\nMaximum range:  %lf km\r\n"
      "Time step:  %lf\r\nIVPF:  %d\r\nIMaxRF:  %d",
      s.facilityId, s.astroLat, s.astroLon, s.x, s.y, s.z, s.classification, s.name.c_str(),
      s.iobType, s.rangeUnits, s.el1, s.el2, s.az1, s.az2, s.minRange, s.maxRange, s.timeStep,
      s.ivpf, s.imaxrf);
  return text;
}

void QoGdFacSiteDescribe(const char* path, const QoTGdFacSite* s) {
  if (!path || !s) return;
  const std::string text = QoGdFacSiteText(*s);
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(text.c_str()), e);
}

void QoGdFacSiteFree(void* p, QoErr& err) {
  err = 0;
  delete static_cast<QoTGdFacSite*>(p);
}

// Names compare byte by byte, so case matters. Both pointers must be valid sites.
int QoGdFacSiteCompare(const void* a, const void* b) {
  const int c =
      static_cast<const QoTGdFacSite*>(a)->name.compare(static_cast<const QoTGdFacSite*>(b)->name);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// One bad site does not stop the rest. A site with no name or a name in use is posted and skipped
// without setting err; a failed creation or placement does set err, so a list can come back
// together with an error. The sites are only read and stay with the caller.
QoTList* QoGdFacCreateSites(const char* parentPath, void* sitesArg, void* options, QoErr& err) {
  err = 0;
  auto* sites = static_cast<QoTList*>(sitesArg);
  auto* opt = static_cast<const QoTGdPlaceOptions*>(options);
  if (!parentPath || !sites || !opt) {
    err = QO_GD_ERR;
    Post(err, __LINE__);
    return nullptr;
  }
  // Only the presence of the database is checked: without it no site is created, though the sites
  // themselves come from the list.
  if (!QoGdGetDatabase(parentPath, "Facility", err)) return nullptr;
  const std::string slot =
      std::string(parentPath) + (opt->className == "Facility" ? "/Facility" : "/Target");
  // The entries are instance data of the created objects and do not belong to this list, hence no
  // free function. The objects stay in order of creation.
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  std::string last;
  QoErr e = 0;
  for (int32_t i = 0; i < sites->count; ++i) {
    auto* s = static_cast<const QoTGdFacSite*>(sites->entries[i]);
    const std::string name = QoGdObjectName(s->name);
    QoErr fe = 0;
    if (name.empty() || !QoUtIsInstNameFree(slot.c_str(), name.c_str(), fe)) {
      Post(QO_GD_ERR, __LINE__,
           "Site " + std::to_string(s->facilityId) + " (" + s->name + ") is not created: " +
               (name.empty() ? std::string("it has no name")
                             : slot + "/" + name + " exists already"));
      continue;
    }
    QoErr ce = 0;
    QoUtCreateInst(slot.c_str(), name.c_str(), ce);
    if (ce) {
      err = ce;
      Post(ce, __LINE__, "Cannot create " + slot + "/" + name);
      continue;
    }
    const std::string path = slot + "/" + name;
    Exec(path.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
    // The defaults are loaded first, so that the position and constraints set below are applied on
    // top of them.
    ExecFirst(path.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(path.c_str()), e);
    const double xyz[3] = {static_cast<double>(s->x), static_cast<double>(s->y),
                           static_cast<double>(s->z)};
    double lla[3] = {0, 0, 0};
    QoErr pe = 0;
    QoAsCartToLLADefault(xyz, nullptr, lla, nullptr, pe);
    // An object that cannot be placed is not removed: it still gets its constraints and its
    // description and joins the list.
    if (!pe) ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), pe);
    if (pe) {
      err = pe;
      Post(pe, __LINE__, "Cannot place " + path + " at its geocentric position");
    }
    // A limit of 0 means no limit on that side: 5 and 0 give a minimum elevation of 5 degrees and
    // no maximum.
    QoTIvMinMax el{s->el1 * kDeg, s->el2 * kDeg, s->el1 != 0, s->el2 != 0};
    // The azimuth limits work only as a pair: if either is 0, both are off.
    const bool az = s->az1 != 0 && s->az2 != 0;
    QoTIvMinMax azi{s->az1 * kDeg, s->az2 * kDeg, az, az};
    // The site holds kilometres and the constraint is given metres, so 50 becomes 50000. Each side
    // is switched off by 0 on its own.
    QoTIvMinMax range{s->minRange * 1000.0, s->maxRange * 1000.0, s->minRange != 0,
                      s->maxRange != 0};
    const QoTIvConstraintEdit edits[] = {{"LineOfSight", nullptr, 0},
                                         {"ElevationAngle", &el, 0},
                                         {"AzimuthAngle", &azi, 0},
                                         {"Range", &range, 0}};
    // A constraint that fails is posted and the others are still tried; err is not changed by it.
    for (const QoTIvConstraintEdit& c : edits) {
      QoErr ke = 0;
      ExecFirst(path.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&c), ke);
      if (ke)
        Post(ke, __LINE__, std::string("Cannot add the ") + c.name + " constraint to " + path);
    }
    Exec(path.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
    QoGdFacSiteDescribe(path.c_str(), s);
    QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(path.c_str(), e)), out, e);
    last = path;
  }
  // The browser and the graphics are updated once for the whole list, not per site. The last
  // created object serves as the starting point of the calls, and if nothing was created they are
  // skipped.
  if (!last.empty()) {
    ExecFirst(last.c_str(), QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(out), e);
    ExecFirst(last.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  // A failed constellation leaves the new objects in place, and its code stays in ke without
  // reaching the caller's err.
  if (opt->constellation && out->count >= 1) {
    QoErr ke = 0;
    QoGdMakeConstellation(parentPath, opt->constellationName.c_str(), out, "AddFacsToConst", ke);
  }
  return out;
}

QoTList* QoGdFacAddInstances(const char* parentPath, QoTList* selections, void* options,
                             QoErr& err) {
  return AddPlaces(parentPath, selections, options, false, err);
}

// The city flag selects the database and its field names, and leaves out the altitude and the
// mask.
QoTList* QoGdCityAddInstances(const char* parentPath, QoTList* selections, void* options,
                              QoErr& err) {
  return AddPlaces(parentPath, selections, options, true, err);
}
