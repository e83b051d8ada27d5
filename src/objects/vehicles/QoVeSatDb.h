// The scenario's satellite-database services: find the catalogue's satellites whose orbits
// reach into an altitude band during an interval (SGP4 at both ends of it), or the element
// sets of a two-line file, and make a propagated satellite of each.
#pragma once
#include <string>

#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeErrors.h"

inline constexpr size_t QO_SC_SDB_RECORD = 159;

// One search result. Results of a two-line file search fill only the first two texts and
// the element set (catalogue text: the set's name; common name: "tle").
struct QoTScSdbEntry {
  std::string ssc, name, status, intlNumber, owner, mission, launchDate, launchSite, launchSeq,
      launchTime, decay, apogee, perigee, period, inclination, geoLongitude, weight;
  std::string spare;
  QoTTle* tle = nullptr;       // owned
  double* interval = nullptr;  // owned: start and stop, epoch seconds
};

// The argument of SDBSearch.
struct QoTScSdbQuery {
  double upperKm;
  double lowerKm;
  const char* dbFile;      // null: the Application's SatDbQueryDB
  const double* interval;  // start and stop, epoch seconds
};
// The argument of SDBTLESearch.
struct QoTScSdbTleQuery {
  const char* name;  // null: every set
  const char* file;
};

// A result list (sorted by catalogue number, Alpha-5 numbers decoded) that frees its entries.
QoTList* QoScSdbNewList(QoErr& err);
// The field rule: `width` characters from `column` of a record, its first word when it
// begins with blanks, trailing blanks dropped.
std::string QoScSdbField(const char* record, size_t length, int column, int width);
// Fills the 17 texts of an entry from one record.
void QoScSdbReadRecord(const char* record, size_t length, QoTScSdbEntry* entry, QoErr& err);
// A new 1024-byte description text (QoMMemFree) of an entry; null, 5000 posted, without one.
char* QoScSdbDescription(const QoTScSdbEntry* entry, QoErr& err);

// ---- scenario messages (scenario path, scenario record, argument, &err)
QoWord QoScSDBSearch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSDBLoadVehs(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSDBTLESearch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScSDBLoadTLEVehs(const char* path, QoWord data, QoWord arg, QoErr& err);
// While held (a remote connection batches its graphics), SDBLoadTLEVehs neither draws the
// satellites it makes nor enters them in the browser: the end of the batch does both.
void QoScSdbHoldGraphics(bool held);
const QoTMethod* QoScSDbaseMethods(int32_t* count);
