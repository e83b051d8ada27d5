// The configuration store: the input is the user's registry.ini. Every look-up the program
// makes is tried on it, and a value set through the store must read back as it was set.
#include "FuzzSupport.h"
#include "platform/PxConfig.h"

namespace px = pyx::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string system = pyxfuzz::Scratch() + "/system.ini";
  const std::string user = pyxfuzz::Scratch() + "/config/pyx/registry.ini";
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(system, "[SOFTWARE\\QRV\\PYX\\4.0]\nHome = /opt/pyx\n");
  pyxfuzz::WriteFile(user, text);
  px::ConfigStore store(system, user);
  std::string value;
  for (const char* name : {"Home", "Database", "MSGP4Dir", "FacTleDir", "HiResMapLoc"})
    store.get(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", name, value);
  store.hasSection(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0\\Windows");
  store.addSection(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0");
  // values may hold any byte
  const std::string set = text.substr(0, 64);
  if (store.set(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", "Database", set) == 0 &&
      (!store.get(px::ConfigScope::User, "software\\qrv\\pyx\\4.0", "DATABASE", value) ||
       value != set))
    pyxfuzz::Fault("a value set in the store does not read back");
  return 0;
}
