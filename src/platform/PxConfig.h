// Configuration store: named string values in sections, kept in two INI-style files.
// The system scope ($PYX_HOME/registry.ini) comes with the installation and is only read;
// the user scope ($XDG_CONFIG_HOME/pyx/registry.ini) is read and written.
#pragma once
#include <string>
#include <string_view>

namespace pyx::platform {

enum class ConfigScope { System = 0, User = 1 };

class ConfigStore {
 public:
  ConfigStore(std::string systemFile, std::string userFile);

  const std::string& file(ConfigScope scope) const;
  // True with the value when the section and value exist. Section and value names are
  // compared without regard to case.
  bool get(ConfigScope scope, std::string_view section, std::string_view name,
           std::string& value) const;
  bool hasSection(ConfigScope scope, std::string_view section) const;
  // Sets a value, creating the section when `createSection` (else ENOENT when it is
  // missing). 0, EROFS for the system scope, or the errno of the failed save. The old file
  // is replaced only once the new one is completely written.
  int set(ConfigScope scope, std::string_view section, std::string_view name,
          std::string_view value, bool createSection = true);
  // Creates an empty section when missing.
  int addSection(ConfigScope scope, std::string_view section);

 private:
  std::string files_[2];
};

// The process-wide store, its files taken from the environment on first use.
ConfigStore& configStore();
// Points the process-wide store at other files (tests); empty texts go back to the
// environment's files.
void configStoreSetFilesForTest(const std::string& systemFile, const std::string& userFile);
void configStoreResetForTest();

// Writes `text` to `path` through a new file in the same folder that is renamed over the
// old one: on any failure the old file stays as it was. 0 or an errno.
int saveFileAtomically(const std::string& path, std::string_view text);

}  // namespace pyx::platform
