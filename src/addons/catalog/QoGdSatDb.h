// The satellite database: its browse, the completion of a selected record with its element
// set and companion records, the satellites made from selections (SGP4 from the element
// set), and the element-set update functions.
#pragma once
#include <string>

#include "addons/catalog/QoGdUtils.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTGdSatOptions {
  int32_t propagate = 0;
  int32_t externalModule = 0;        // 0: the built-in model
  double step = 60.0;                // s
  const double* interval = nullptr;  // {start, stop} epoch seconds, or null for the path's own
  int32_t constellation = 0;
  std::string constellationName;
  int32_t updateExisting = 0;
};

// What the element-set pages hand to the cross reference.
struct QoTGdSatLoadRecord {
  QoWord unused = 0;
  std::string dbFile;
  QoTList* sets = nullptr;           // QoTTle
  QoTList* defaultFields = nullptr;  // texts
  QoTList* opened = nullptr;         // QoTGdFileRecords, made by the cross reference
};

QoTList* QoGdSatBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err);
// Completes one selection: the element set of the record's key from `sets` (sorted by the
// integer value of their names) and the companion records of every opened file. Calls in
// ascending key order go on where the last one stopped in each file.
void QoGdSatMakeSelection(const char* ownerPath, const char* record, QoTList* sets, QoTList* opened,
                          QoTGdSelection* selection, QoErr& err);
QoTList* QoGdSatAddInstances(const char* parentPath, QoTList* selections, void* options,
                             QoErr& err);
QoTList* QoGdSatReadElementSets(const char* file, int32_t kind, QoErr& err);
void* QoGdSatReadElementSetsFn(const char* file, int32_t kind, QoErr& err);
QoTList* QoGdSatCrossReference(const char* ownerPath, void* loadRecord, QoErr& err);
QoTList* QoGdSatCreateFromElementSets(const char* parentPath, void* sets, void* options,
                                      QoErr& err);
// Within 1800 s of a sidereal day, both ends excluded.
bool QoGdSatIsGeosync(double period);
