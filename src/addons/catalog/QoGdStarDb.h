// The star database: a bright-star catalogue whose browse adds a search by common name
// through its names file (".bn"), whose stars are created as "HR-" and the catalogue number,
// and the readers of its packed right ascension and declination texts.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTGdSearch;

struct QoTGdStarOptions {
  int32_t constellation = 0;
  std::string constellationName;
};

QoTList* QoGdStarBrowse(const char* ownerPath, const char* dbName, QoTGdSearch* search, QoErr& err);
// options: QoTGdStarOptions or null.
QoTList* QoGdStarAddInstances(const char* parentPath, QoTList* selections, void* options,
                              QoErr& err);

// "HH:MM:SSSSSS" from "HHMMSSSSSS", blanks among the first 11 characters made '0'.
std::string QoGdStarRaText(const char* text, QoErr& err);
// "sDD:MM:SSSSSS" from "sDDMMSSSSSS", blanks among the first 12 characters made '0'.
std::string QoGdStarDecText(const char* text, QoErr& err);
double QoGdStarRaToRadians(const char* text, QoErr& err);
double QoGdStarDecToRadians(const char* text, QoErr& err);
