#include "app/QoPyxServices.h"

#include <cstring>

#include "core/QoUtError.h"
#include "platform/PxPath.h"

namespace {

// Optical discs as the mount table lists them.
void MountedDiscs(std::vector<std::string>& roots) {
  roots.clear();
  FILE* f = std::fopen("/proc/mounts", "r");
  if (!f) return;
  std::string line;
  while (pyx::platform::readLine(f, line)) {
    char dev[512], dir[512], type[64];
    if (line.size() >= sizeof dev) continue;
    if (std::sscanf(line.c_str(), "%511s %511s %63s", dev, dir, type) != 3) continue;
    if (std::strcmp(type, "iso9660") == 0 || std::strcmp(type, "udf") == 0) roots.push_back(dir);
  }
  std::fclose(f);
}

int TellUser(int type, const char* text1, const char* text2) {
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "QoPyx", 0, "%s %s", text1 ? text1 : "", text2 ? text2 : "");
  // Without a window nobody can confirm: say so rather than answer no for the user.
  return type == 0 ? 1 : -1;
}

QoTPyxServices Defaults() {
  QoTPyxServices s{};
  s.cdromRoots = MountedDiscs;
  s.askUser = TellUser;
  return s;
}

QoTPyxServices g_services = Defaults();

}  // namespace

QoTPyxServices& QoPyxServices() { return g_services; }

void QoPyxServicesResetForTest() { g_services = Defaults(); }
