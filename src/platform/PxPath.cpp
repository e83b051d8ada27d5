#include "platform/PxPath.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace pyx::platform {

namespace {

bool hasDrive(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Finds `name` case-blind among the entries of `dir`; the first match in byte order wins
// so that the answer does not depend on the directory's order.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
    if (!any || found > e->d_name) found = e->d_name;
    any = true;
  }
  ::closedir(d);
  return any;
}

// Resolves every component but the last when `skipLast`.
std::string resolveNative(const std::string& native, bool skipLast) {
  if (native.empty() || exists(native)) return native;
  std::vector<std::string> parts;
  size_t i = 0;
  std::string out;
  if (native[0] == '/') {
    out = "/";
    while (i < native.size() && native[i] == '/') ++i;
  }
  while (i < native.size()) {
    size_t j = native.find('/', i);
    if (j == std::string::npos) j = native.size();
    parts.emplace_back(native.substr(i, j - i));
    i = j;
    while (i < native.size() && native[i] == '/') ++i;
  }
  bool trailing = native.size() > 1 && native.back() == '/';
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string next = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
    bool last = k + 1 == parts.size();
    if (part != "." && part != ".." && !exists(next) && !(last && skipLast)) {
      std::string found;
      if (!findNoCase(out.empty() ? "." : out, part, found)) return native;
      next = out.empty() || out.back() == '/' ? out + found : out + "/" + found;
    }
    out = std::move(next);
  }
  if (trailing) out += '/';
  return out;
}

}  // namespace

bool isWindowsAbsolute(std::string_view p) {
  if (hasDrive(p) && p.size() >= 3 && isSeparator(p[2])) return true;
  return p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
}

bool isAbsolute(std::string_view p) {
  return (!p.empty() && isSeparator(p[0])) || isWindowsAbsolute(p);
}

std::string toNative(std::string_view p) {
  if (hasDrive(p)) p.remove_prefix(2);
  std::string out(p);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string resolve(std::string_view path) { return resolveNative(toNative(path), false); }

std::string resolveForWrite(std::string_view path) {
  std::string native = toNative(path);
  std::string r = resolveNative(native, false);
  if (exists(r)) return r;
  return resolveNative(native, true);
}

FILE* openFile(std::string_view path, const char* mode) {
  bool writes = mode && (mode[0] == 'w' || mode[0] == 'a');
  std::string p = writes ? resolveForWrite(path) : resolve(path);
  return std::fopen(p.c_str(), mode);
}

int statPath(std::string_view path, struct stat& st) { return ::stat(resolve(path).c_str(), &st); }

int lstatPath(std::string_view path, struct stat& st) {
  return ::lstat(resolve(path).c_str(), &st);
}

int accessPath(std::string_view path, int mode) { return ::access(resolve(path).c_str(), mode); }

std::string streamPath(FILE* f) {
  int fd = f ? ::fileno(f) : -1;
  if (fd < 0) return {};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[4096];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf || buf[0] != '/') return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool readLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace pyx::platform
