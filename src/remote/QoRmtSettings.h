// The settings record of the remote command interface. The Application holds it (read from
// the Ipc block of the preferences file) and hands it out through GetRMHInfo.
#pragma once
#include <cstdint>

// The ports the command line may name for remote commands.
constexpr int32_t QO_APP_PORT_MIN = 5000;
constexpr int32_t QO_APP_PORT_MAX = 32000;

// Settings of the remote command interface.
struct QoTRmhInfo {
  int32_t connectType;  // 0 UNIX socket, 1 TCP socket, 5 command file
  int32_t pollPeriod;   // milliseconds
  int32_t maxConnections;
  int32_t rmhField1;
  int32_t maxConnectionPoll;
  int32_t maxWriteRetries;
  int32_t allowConnect;
  int32_t allowAsync;
  int32_t verbose;
  int32_t echo;
  int32_t acknowledge;
  int32_t rmhField2;
  char* ackString;  // owned
  int32_t ackLength;
  char* nackString;  // owned
  int32_t nackLength;
  char* handlerPath;  // stored by the remote command interface when it starts
  int32_t error;
  int32_t versionMajor;
  int32_t versionMinor;
  int32_t rmhField3;
  char* socketName;  // socket name, or the command file for type 5; owned
  int32_t rmhField4;
  char* outputFile;  // owned
  void* block;       // owned by the record
  // Address a TCP listener binds to: loopback unless the user's settings name another.
  char* listenAddress;  // owned
  // Loopback clients run by another user are refused unless this is set.
  int32_t acceptOtherUsers;
  // Seconds a socket client may send nothing before it is closed and its slot freed (a
  // client that froze holds it otherwise); 0: no limit.
  int32_t idleLimit;
};

constexpr const char* QO_RMH_DEFAULT_LISTEN = "127.0.0.1";
