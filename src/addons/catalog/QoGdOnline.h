// The online update of the satellite database: one request per database set to the update
// server named by the Online settings, whose gzip bundle is uncompressed and split into the
// set's files in the database directory. No update server comes with the system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "addons/catalog/QoGdErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/common/QoDbCommonExt.h"

enum : int32_t {
  QO_GD_ONLINE_UPDATE = 1,
  QO_GD_ONLINE_ARCHIVE = 3,
};

// What the update asks for.
struct QoTGdOnlineRequest {
  QoTList* sets = nullptr;      // owned texts (QoMMem), in request order
  char* directory = nullptr;    // owned (QoMMem): the directory that receives the files
  char* archiveDate = nullptr;  // owned (QoMMem) or null: YYYYMMDD printed with "%lf"
};

// A request for the sets, the directory and the archive date (null: none).
QoTGdOnlineRequest* QoGdOnlineRequestNew(const std::vector<std::string>& sets,
                                         const char* directory, const char* archiveDate,
                                         QoErr& err);
void QoGdOnlineRequestFree(QoTGdOnlineRequest* request);

// Runs the request; err: 0, 73, 1001 (cancelled), 5000 (bad arguments or no schema version),
// or what the online client answered (90000, 90002, 90007 ...). A set reported current (or
// answered without data) is passed over; 90006 only when every set was current.
void QoGdOnlineUpdate(int32_t mode, const QoTGdDatabase* db, QoWord progress,
                      const QoTGdOnlineRequest* request, QoErr& err);

// Splits the uncompressed bundle (the directory joined with the set name) into its files:
// each '#' line names the next file by its extension, which must be one of the database's
// files' (its data, combo and element-set files) or ".gd", in a name without separators or
// "..". The files are written under temporary names and renamed once the whole bundle split;
// the bundle is removed. 73 for a malformed bundle, 5000 for a missing argument.
void QoGdOnlineSplitBundle(const char* bundlePath, const char* directory, const QoTGdDatabase* db,
                           QoErr& err);

// The largest bundle accepted, compressed or not (512 MB; tests lower it, 0 restores it).
void QoGdOnlineSetBundleLimitForTest(uint64_t bytes);
