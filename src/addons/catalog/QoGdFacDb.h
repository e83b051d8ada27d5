// The facility and city databases: places made from their records, the facility site files
// (".aft") that become facilities or targets with access constraints, and the city search
// with its type codes and populations in thousands.
#pragma once
#include <string>
#include <vector>

#include "addons/catalog/QoGdUtils.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTGdPlaceOptions {
  std::string className = "Facility";  // "Facility" or "Target"
  int32_t constellation = 0;
  std::string constellationName;
};

struct QoTGdFacSite {
  int32_t facilityId = 0;
  double astroLat = 0, astroLon = 0;  // deg
  int32_t x = 0, y = 0, z = 0;        // m, geocentric
  char classification = ' ';
  std::string name;  // without blanks
  std::string code;  // up to 4 characters
  int32_t iobType = 0;
  int32_t rangeUnits = 0;
  double maxRange = 0;                        // km
  double el1 = 0, el2 = 0, az1 = 0, az2 = 0;  // deg
  double timeStep = 0;
  int32_t ivpf = 0, imaxrf = 0;
  double minRange = 0;  // km
};

// The site file's sites sorted by name, their names made unique; 1006 when it cannot be read.
QoTList* QoGdFacReadSiteFile(const char* file, int32_t kind, QoErr& err);
void* QoGdFacReadSiteFileFn(const char* file, int32_t kind, QoErr& err);
// The sites of a text (what QoGdFacReadSiteFile reads from its file).
std::vector<QoTGdFacSite> QoGdFacParseSites(const std::string& text);
QoTList* QoGdFacCreateSites(const char* parentPath, void* sites, void* options, QoErr& err);
QoTList* QoGdFacAddInstances(const char* parentPath, QoTList* selections, void* options,
                             QoErr& err);
std::string QoGdFacSiteText(const QoTGdFacSite& site);
void QoGdFacSiteDescribe(const char* objectPath, const QoTGdFacSite* site);
void QoGdFacSiteFree(void* site, QoErr& err);
int QoGdFacSiteCompare(const void* a, const void* b);

QoTList* QoGdCityBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err);
void QoGdCityMatchRecords(const QoTGdDatabase* db, QoTGdSearch* search, QoTGdFileRecords* file,
                          QoTList* result, QoErr& err);
int QoGdCityRecordCompare(const void* a, const void* b);
QoTList* QoGdCityAddInstances(const char* parentPath, QoTList* selections, void* options,
                              QoErr& err);
// "Populated Place" 1, "Administration Center" 2, "National Capital" 3, any other text 8.
int32_t QoGdCityTypeCode(const std::string& text);
