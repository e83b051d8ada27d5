#include "app/QoUtDll.h"

#include <cstring>
#include <string>

#include "core/QoUtError.h"
#include "platform/PyxLibrary.h"

namespace {
char g_lastError[128];
}

void* QoUtDllLoadOrReport(const char* path) {
  if (!path) return nullptr;
  std::string why;
  void* lib = pyx::LibraryOpen(path, &why);
  if (!lib) {
    std::strncpy(g_lastError, why.c_str(), sizeof g_lastError - 1);
    g_lastError[sizeof g_lastError - 1] = '\0';
    // Logged rather than shown: start-up tries every file of the module folders and must
    // not stop at a box for each one that is no library.
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "QoUtDll", __LINE__, "DLL Load \"%s\": %s", path,
                why.c_str());
  }
  return lib;
}

void* QoUtDllLoad(const char* path) { return QoUtDllLoadOrReport(path); }

int32_t QoUtDllFree(void* library) {
  if (!library) return 0;
  return pyx::LibraryClose(library) ? 1 : 0;
}

void* QoUtDllGetProcAddr(void* library, const char* name) {
  return pyx::LibrarySymbol(library, name);
}
void* QoUtDllGetProc(void* library, const char* name) { return QoUtDllGetProcAddr(library, name); }

const char* QoUtDllGetLastErrorText() { return g_lastError; }
const char* QoUtDllLastError() { return QoUtDllGetLastErrorText(); }
