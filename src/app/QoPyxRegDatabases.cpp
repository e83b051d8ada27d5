/*
 * Registers the four catalogue databases for the Scenario class and then makes the registry
 * available to scenarios created later. After each registration the database is looked up again
 * and sorted into usable, without files or not registered, and the note is put together from these
 * three groups. A database without files is reported through `missing` and the note, while err
 * stays 0.
 */
#include "app/QoPyxRegDatabases.h"

#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdRegister.h"
#include "addons/catalog/QoGdSatDb.h"
#include "addons/catalog/QoGdStarDb.h"
#include "objects/common/QoDbCommonExt.h"

std::string QoPyxRegisterDatabases(std::string& missing, QoErr& err) {
  err = 0;
  missing.clear();
  struct Row {
    const char* name;
    QoTGdBrowseFn browse;
    QoTGdAddInstancesFn add;
    std::vector<std::string> classes;
    const char* ext;
    QoTGdLoadFn load;
    QoTGdCrossRefFn xref;
    QoTGdCreateFn create;
  };
  const Row rows[] = {
      {"Satellite",
       QoGdSatBrowse,
       QoGdSatAddInstances,
       {"Satellite"},
       ".tce",
       QoGdSatReadElementSetsFn,
       QoGdSatCrossReference,
       QoGdSatCreateFromElementSets},
      {"City",
       QoGdCityBrowse,
       QoGdCityAddInstances,
       {"Facility", "Target"},
       nullptr,
       nullptr,
       nullptr,
       nullptr},
      {"Facility",
       nullptr,
       QoGdFacAddInstances,
       {"Facility", "Target"},
       ".aft",
       QoGdFacReadSiteFileFn,
       nullptr,
       QoGdFacCreateSites},
      {"Star", QoGdStarBrowse, QoGdStarAddInstances, {"Star"}, nullptr, nullptr, nullptr, nullptr},
  };
  std::string done, failed;
  for (const Row& r : rows) {
    QoErr e = 0;
    // The flag before the extension says whether there is one: 1 for Satellite and Facility, 0 for
    // City and Star.
    QoGdRegisterDatabase("Scenario", r.name, r.browse, r.add, r.classes, r.ext ? 1 : 0, r.ext,
                         r.load, r.xref, r.create, e);
    // The lookup decides the outcome, not the error code, because a database may be registered and
    // still lack its files.
    const QoTGdDatabase* db = QoGdFindDatabase(r.name);
    if (!db) {
      // If the lookup fails although no error was given, the general database error stands in, so
      // that err is nonzero whenever a name goes into `failed`.
      if (!err) err = e ? e : QO_GD_ERR;
      failed += std::string(failed.empty() ? "" : ", ") + r.name;
    } else if (db->files.empty()) {
      missing += std::string(missing.empty() ? "" : ", ") + r.name;
    } else {
      done += std::string(done.empty() ? "" : ", ") + r.name;
    }
  }
  // scenarios made from now on hand these records out through their GenDb extension
  QoGenDbSetRegistry(QoGdRegistry());
  // The parts are joined with "; " where an earlier one exists, for example "databases Satellite,
  // Star; no readable schema in PyxData/Databases/Schemas for City, which cannot be searched".
  std::string note = done.empty() ? std::string() : "databases " + done;
  if (!missing.empty())
    note += std::string(note.empty() ? "" : "; ") +
            "no readable schema in PyxData/Databases/Schemas for " + missing +
            ", which cannot be searched";
  if (!failed.empty()) note += std::string(note.empty() ? "" : "; ") + "not registered: " + failed;
  return note;
}
