// The Application's preference pages on its Basic tab: Remote (the remote command
// interface's settings), Save Prefs (auto-save and what a scenario save writes) and Online
// (online updates and their HTTP proxy). Each edits the Application's own settings records
// in place; the preferences file is written by the Application's save.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

// The remote interface's settings as the Remote page reads and writes them. The remote layer
// answers the Application's "GetRMHPageValues" with them and applies them on "RMHPageApply"
// (messages the app registers), so the pages include no remote header.
struct QoTUiRemoteValues {
  bool tcp = true;
  int32_t allowConnect = 0, allowAsync = 0, acknowledge = 0, error = 0, verbose = 0;
  int32_t maxConnections = 0, pollPeriod = 0;
  bool hasSocketName = false;
  std::string socketName;     // the port of a TCP socket
  std::string listenAddress;  // read: the loopback address when none is set; written: blank for it
};
// The remote layer's connection type of a TCP socket (the one type the page offers).
constexpr int32_t QO_UI_REMOTE_TCP = 1;

struct QoTUiRemotePage {
  QoTUiCheck allow, async, acknowledge, error, verbose;
  QoTUiStatic socketCaption;
  QoTUiEdit maxConnections, pollPeriod, socketNumber, socketName;
  QoTUiEdit listenAddress;  // the address the listener binds to (loopback unless changed)
  QoTUiChoice type;         // "TCP/IP Socket" (value 1)
  std::string path;         // the Application
  bool filled = false;
};

struct QoTUiSavePrefsPage {
  QoTUiEdit period;     // minutes
  QoTUiEdit directory;  // "Database"
  QoTUiCheck saveEphemeris, saveBinary, autoSave, saveAccesses;
  QoTUiButton quickSave;
  QoTUiStatic caption1, caption2;
  std::string path;
};

struct QoTUiOnlinePage {
  QoTUiCheck allow;
  QoTUiStatic proxyCaption;
  QoTUiCheck useProxy;
  QoTUiStatic serverCaption, portCaption;
  QoTUiEdit server, port;
  std::string path;
  bool filled = false;
};

const QoTMethod* QoUiApPrefsMethods(int32_t* count);

int32_t QoUiRemoteTypeStep(void* block);
// Drops every connection, stops the interface, writes the settings and starts it again when
// connections are allowed. Answers 0; a failure is posted and left in err.
int32_t QoUiRemoteApply(QoTUiRemotePage* b, QoErr& err);

int32_t QoUiSavePrefsAutoStep(void* block);
int32_t QoUiSavePrefsEphemStep(void* block);
int32_t QoUiSavePrefsApply(QoTUiSavePrefsPage* b, QoErr& err);
// The Quick Save button: every loaded scenario saves itself into the Database folder.
int32_t QoUiSavePrefsQuickSave(void* block);

int32_t QoUiOnlineAllowStep(void* block);
int32_t QoUiOnlineProxyStep(void* block);
int32_t QoUiOnlineApply(QoTUiOnlinePage* b, QoErr& err);
