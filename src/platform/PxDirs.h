// Where the program's own data and the user's files live.
#pragma once
#include <string>

namespace pyx::platform {

// PYX_HOME; else the source tree's data folder when run from a build; else the installed
// share folder next to the program (<prefix>/share/pyx). Never written to.
std::string homeDir();
// $XDG_CONFIG_HOME/pyx (default ~/.config/pyx).
std::string userConfigDir();
// $XDG_DATA_HOME/pyx (default ~/.local/share/pyx): per-user files.
std::string userDataDir();
// The user's home folder: HOME, else the password entry.
std::string userHomeDir();
// The login name: the password entry, else USER/LOGNAME.
std::string userName();
// The folder of the running program ("." when the system does not say).
std::string programDir();
// Creates a folder and its missing parents (mode 0700 for new ones); 0 or an errno.
int makeDirs(const std::string& path);

}  // namespace pyx::platform
