// Element sets fetched from the online server: the load request (one satellite over a span
// of dates) and the update request (the latest sets of a list of satellites), the reply
// kept as an element-set file in the user's own folder and read back.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeErrors.h"

struct QoTUtOnlineReply;

struct QoTVeOnlineRequest {
  int32_t kind;         // 1 load, otherwise update
  QoTList* satellites;  // int32_t* satellite numbers (update)
  int32_t satellite;    // load
  const char* startDate;
  const char* stopDate;
  const char* startTime;
  const char* stopTime;
};

// A QoTList of QoTTle (free with QoUtListDelete) or null.
QoTList* QoVeOnlineFetch(QoWord unused, QoWord progress, const QoTVeOnlineRequest* request,
                         QoErr& err);
QoTList* QoVeOnlineReply(const QoTUtOnlineReply* reply, QoWord progress, QoErr& err);

// Where the reply file goes: a folder of the user's own (made 0700 when missing).
std::string QoVeOnlineReplyFile(QoErr& err);
// Tests point the reply folder elsewhere (empty: the user's data folder).
void QoVeOnlineSetFolderForTest(const std::string& dir);
// The host and port the requests go to (null and 1000: the configured server); tests only.
void QoVeOnlineSetServerForTest(const char* host, int32_t port);
