/*
 * Builds folder paths from environment variables, the password entry and /proc/self/exe. Nothing
 * is cached, so a changed variable shows at the next call. The look-ups only return strings and
 * create nothing; makeDirs is the one function here that touches the disk.
 */
#include "platform/PxDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#ifndef PYX_SOURCE_DATA_DIR
#define PYX_SOURCE_DATA_DIR ""
#endif

namespace pyx::platform {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool isDir(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Swaps the last two parts of the program's path for share/pyx: /opt/a/bin/prog gives
// /opt/a/share/pyx.
std::string installedShare() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/usr/local/share/pyx";
  std::string exe(buf, static_cast<size_t>(n));
  std::string bin = exe.substr(0, exe.rfind('/'));
  std::string prefix = bin.substr(0, bin.rfind('/'));
  return prefix + "/share/pyx";
}

std::string xdg(const char* var, const char* fallback) {
  std::string base = env(var);
  // A relative value counts as unset and gives the default under the home folder.
  if (base.empty() || base[0] != '/') base = userHomeDir() + fallback;
  return base + "/pyx";
}

}  // namespace

// PYX_HOME is taken without a check. When neither candidate is a folder, the installed path comes
// back although nothing is there.
std::string homeDir() {
  std::string h = env("PYX_HOME");
  if (!h.empty()) return h;
  std::string installed = installedShare();
  if (isDir(installed)) return installed;
  if (isDir(PYX_SOURCE_DATA_DIR)) return PYX_SOURCE_DATA_DIR;
  return installed;
}

std::string userConfigDir() { return xdg("XDG_CONFIG_HOME", "/.config"); }

std::string userDataDir() { return xdg("XDG_DATA_HOME", "/.local/share"); }

std::string userHomeDir() {
  std::string h = env("HOME");
  if (!h.empty()) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string userName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
  std::string u = env("USER");
  return u.empty() ? env("LOGNAME") : u;
}

std::string programDir() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  const std::string exe(self, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

int makeDirs(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (isDir(path)) return 0;
  // Starting at size - 2 steps over a trailing slash: for "a/b/" (4 bytes) the search begins at
  // index 2 and finds the slash at 1, so the parent is "a".
  size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (int e = makeDirs(path.substr(0, slash))) return e;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace pyx::platform
