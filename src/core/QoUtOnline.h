// The online client: the process-wide Online settings (the preferences' Online block) and
// one HTTP/1.0 GET to the update server, direct or through a proxy, whose reply body is
// handed to the caller. Connecting and every receive wait a bounded time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtOnlineErrors.h"

struct QoTUtOnline {
  int32_t AllowOnline;
  char* Server;  // owned
  int32_t ServerPort;
  int32_t UseProxy;
  char* HTTPProxyServer;  // owned or null
  int32_t HTTPProxyPort;
};

struct QoTUtOnlinePair {
  char* name;   // owned
  char* value;  // owned
};

struct QoTUtOnlineReply {
  int32_t bytes;  // bytes received
  char* data;     // owned: the body and a zero byte, or null
};

// Where the client shows its stages: the caller's percent-complete display. Both set status
// 1001 once the user cancelled; `message` changes the text and keeps the percentage.
struct QoTUtOnlineProgress {
  void (*message)(const char* message, QoWord handle, QoErr& status);
  void (*update)(double percent, const char* message, QoWord handle, QoErr& status);
};
// Installs the display (null: stages are not shown and nothing cancels).
void QoUtOnlineSetProgress(const QoTUtOnlineProgress* progress);

QoTUtOnline* QoUtOnlineInit(const char* version, QoErr& err);
// Section handler of the preferences' Online block; data is the settings record or 0.
QoWord QoUtOnlineLoad(FILE* stream, QoWord settings, QoErr& err);
void QoUtOnlineSave(FILE* stream, QoErr& err);
void QoUtOnlineFree(QoErr& err);
// The settings, or null before QoUtOnlineInit.
QoTUtOnline* QoUtOnlineSettings();
// The word sent as UserId.
void QoUtOnlineSetUserId(const char* id);
// The longest wait of a connect and of each receive, in milliseconds (30000 by default).
void QoUtOnlineSetTimeoutMs(int32_t ms);

// A new pair (names and values copied) appended to the list (created with QoUtOnlineFreePair).
void QoUtOnlineAddPair(QoTList* pairs, const char* name, const char* value, QoErr& err);
void QoUtOnlineFreePair(void* pair, QoErr& err);
void QoUtOnlineFreeReply(QoTUtOnlineReply* reply);

// One request. hostOverride null: the configured Server; port 1000: the configured port.
// Returns the reply record (also on failure, once connected; callers test err first).
QoTUtOnlineReply* QoUtOnlineRequest(const char* path, QoTList* pairs, const char* dataType,
                                    QoWord progress, const char* hostOverride, int32_t port,
                                    QoErr& err);

struct QoTUtOnlineConn {
  const char* proxyHost;  // null: direct
  int32_t proxyPort;
  const char* serverHost;
  int32_t serverPort;
};
// The request text, byte for byte; null with 90003 or 90004.
std::string QoUtOnlineBuildRequest(const QoTUtOnlineConn* conn, const char* path,
                                   const QoTList* pairs, QoErr& err);
std::string QoUtOnlineEncode(const char* text);

// Resets the settings, user id, version, progress and timeout (tests).
void QoUtOnlineResetForTest();
