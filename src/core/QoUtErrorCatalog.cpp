#include "core/QoUtErrorCatalog.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

// The rows of every module's list (core/QoUtErrorList.h), written out by the build
// (cmake/PyxErrorRows.cmake) in the lists' order.
extern const QoTErrorEntry kQoErrorRows[];
extern const size_t kQoErrorRowCount;

namespace {

using M = QoErrModule;

const char* const kModuleNames[] = {
    "Core",     "Online",      "Math",       "Units",         "Numbers",   "Dates",
    "DateText", "App",         "AutoSave",   "Bodies",        "Ephemeris", "Orbits",
    "Geometry", "Propagators", "Sgp4",       "Vorl",          "Terrain",   "Graphics",
    "Maps",     "Reports",     "Scenario",   "ObjectsCommon", "Vehicles",  "Access",
    "Places",   "Sensors",     "Antenna",    "Remote",        "Pages",     "Catalog",
    "Chains",   "Comm",        "Modulation", "Transmitters",  "Rf",        "Coverage",
    "Dis",      "Radar",       "RadarRcs",   "RadarSurv",     "Od",
};
static_assert(std::size(kModuleNames) == static_cast<size_t>(M::Od) + 1, "a name for every module");

bool Before(const QoTErrorEntry& a, const QoTErrorEntry& b) {
  return a.module != b.module ? a.module < b.module : a.code < b.code;
}

// The rows by module, then by code read as unsigned.
const std::vector<QoTErrorEntry>& Catalog() {
  static const std::vector<QoTErrorEntry> rows = [] {
    std::vector<QoTErrorEntry> all(kQoErrorRows, kQoErrorRows + kQoErrorRowCount);
    std::sort(all.begin(), all.end(), Before);
    return all;
  }();
  return rows;
}

// Where a source's codes come from. A post quotes either its source file with folders or a
// bare name; so the catalogue places a source by, in this order: the file's own name (the
// files whose codes are not their folder's), its folders, and the family prefix of a bare
// name. A module's reason stands for a code only where no other meaning of the value is
// raised: the files that raise a value in two meanings (math/, time/: QoUtScalar raises the
// core's 20 and its own) stay the core's.
struct Place {
  const char* key;
  QoErrModule module;
};

const Place kByFile[] = {
    {"QoUtOnline", M::Online},     {"QoUtUnitsCatalog", M::Numbers},
    {"QoUtVerify", M::Numbers},    {"QoUtUnits", M::Units},
    {"QoUtConvRate", M::Units},    {"QoUnits", M::Units},
    {"QoUtDateText", M::DateText}, {"QoUtDate", M::Dates},
    {"QoUtCompress", M::Math},     {"QoUtTimeGrid", M::Math},
    {"QoUtAnim", M::App},          {"QoApAutoSv", M::AutoSave},
    {"QoAsJpl", M::Ephemeris},     {"QoAsMSGP4", M::Sgp4},
    {"QoAsConvElm", M::Orbits},    {"QoAsOrbitRel", M::Orbits},
    {"QoVeVorl", M::Vorl},         {"QoVorl", M::Vorl},
    {"QoDbDted", M::Terrain},      {"QoUiDtedFl", M::Terrain},
    {"QoCoMod", M::Modulation},    {"QoXmtr", M::Transmitters},
    {"QoRdrRcs", M::RadarRcs},     {"QoRdrSurv", M::RadarSurv},
    {"QoScSDbase", M::Vehicles},  // the satellite database, beside the vehicles
};

// Folders from the source root; the terrain folder wherever it lies.
const Place kByFolder[] = {
    {"src/core/", M::Core},
    {"src/units/", M::Units},
    {"src/app/", M::App},
    {"src/astro/bodies/", M::Bodies},
    {"src/astro/orbits/", M::Orbits},
    {"src/astro/geometry/", M::Geometry},
    {"src/astro/propagators/", M::Propagators},
    {"src/astro/propagators/vorl/", M::Vorl},
    {"terrain/", M::Terrain},
    {"src/graphics/", M::Graphics},
    {"src/maps/", M::Maps},
    {"src/reports/", M::Reports},
    {"src/objects/scenario/", M::Scenario},
    {"src/objects/common/", M::ObjectsCommon},
    {"src/objects/vehicles/", M::Vehicles},
    {"src/objects/access/", M::Access},
    {"src/objects/places/", M::Places},
    {"src/objects/sensors/", M::Sensors},
    {"src/objects/antenna/", M::Antenna},
    {"src/remote/", M::Remote},
    {"src/pages/", M::Pages},
    {"src/shell/", M::Pages},
    {"src/addons/catalog/", M::Catalog},
    {"src/addons/chains/", M::Chains},
    {"src/addons/comm/", M::Comm},
    {"src/addons/comm/rf/", M::Rf},
    {"src/addons/coverage/", M::Coverage},
    {"src/addons/dis/", M::Dis},
    {"src/addons/radar/", M::Radar},
    {"src/addons/od/", M::Od},
};

// Name prefixes of the classes and libraries, for a post that quotes a bare name.
const Place kByFamily[] = {
    {"QoAsCb", M::Bodies},       {"QoAsCB", M::Bodies},
    {"QoAsCentBody", M::Bodies}, {"QoAs", M::Geometry},
    {"QoVe", M::Vehicles},       {"QoMS", M::Vehicles},
    {"QoIv", M::Access},         {"QoInview", M::Access},
    {"QoGx", M::Graphics},       {"QoRp", M::Reports},
    {"QoSn", M::Sensors},        {"QoFa", M::Places},
    {"QoAt", M::Places},         {"QoPl", M::Places},
    {"QoSt", M::Places},         {"QoSun", M::Places},
    {"QoScen", M::Scenario},     {"QoScGfx", M::Scenario},
    {"QoScAnim", M::Scenario},   {"QoGenDb", M::ObjectsCommon},
    {"QoAnt", M::Antenna},       {"QoUi", M::Pages},
    {"QoCv", M::Coverage},       {"QoCov", M::Coverage},
    {"QoFm", M::Coverage},       {"QoFom", M::Coverage},
    {"QoCh", M::Chains},         {"QoRf", M::Rf},
    {"QoCo", M::Comm},           {"QoRcvr", M::Transmitters},
    {"QoGd", M::Catalog},        {"QoCa", M::Catalog},
    {"QoDIS", M::Dis},           {"QoRdr", M::Radar},
    {"QoRmt", M::Remote},        {"QoPyx", M::App},
    {"QoApp", M::App},
};

// The longest key of the list that the text starts with, or null.
const Place* LongestPrefix(const Place* begin, const Place* end, std::string_view text) {
  const Place* best = nullptr;
  size_t bestLen = 0;
  for (const Place* p = begin; p != end; ++p) {
    size_t n = std::strlen(p->key);
    if (n > bestLen && text.substr(0, n) == p->key) best = p, bestLen = n;
  }
  return best;
}

}  // namespace

const QoTErrorEntry* QoUtErrorCatalog(size_t& count) {
  count = Catalog().size();
  return Catalog().data();
}

const char* QoUtErrorModuleName(QoErrModule module) {
  size_t i = static_cast<size_t>(module);
  return i < std::size(kModuleNames) ? kModuleNames[i] : "(unknown module)";
}

const QoTErrorEntry* QoUtErrorFind(QoErrModule module, QoErr code) {
  const std::vector<QoTErrorEntry>& all = Catalog();
  const QoTErrorEntry key{module, code, nullptr, nullptr};
  auto at = std::lower_bound(all.begin(), all.end(), key, Before);
  return at != all.end() && at->module == module && at->code == code ? &*at : nullptr;
}

const char* QoUtErrorText(QoErrModule module, QoErr code) {
  const QoTErrorEntry* e = QoUtErrorFind(module, code);
  if (!e && module != QoErrModule::Core) e = QoUtErrorFind(QoErrModule::Core, code);
  return e ? e->text : nullptr;
}

QoErrModule QoUtErrorModuleOf(const char* source) {
  if (!source || !*source) return QoErrModule::Core;
  std::string_view path(source);
  size_t slash = path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const Place* p = LongestPrefix(std::begin(kByFile), std::end(kByFile), base))
    return p->module;
  if (slash != std::string_view::npos) {
    // the folder rule that names the folders nearest the file, as whole folder names
    std::string dirs(path.substr(0, slash + 1));
    for (char& c : dirs)
      if (c == '\\') c = '/';
    const Place* best = nullptr;
    size_t bestEnd = 0, bestLen = 0;
    for (const Place& p : kByFolder) {
      const std::string_view key(p.key);
      for (size_t at = dirs.find(key); at != std::string::npos; at = dirs.find(key, at + 1)) {
        if (at > 0 && dirs[at - 1] != '/') continue;
        const size_t end = at + key.size();
        if (end > bestEnd || (end == bestEnd && key.size() > bestLen))
          best = &p, bestEnd = end, bestLen = key.size();
      }
    }
    if (best) return best->module;
  }
  if (const Place* p = LongestPrefix(std::begin(kByFamily), std::end(kByFamily), base))
    return p->module;
  return QoErrModule::Core;
}

const char* QoUtErrorTextOf(const char* source, QoErr code) {
  return QoUtErrorText(QoUtErrorModuleOf(source), code);
}
