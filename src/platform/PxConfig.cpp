#include "platform/PxConfig.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/PxDirs.h"
#include "platform/PxPath.h"

namespace pyx::platform {

namespace {

struct Value {
  std::string name, value;
};
struct Section {
  std::string name;
  std::vector<Value> values;
};
using Document = std::vector<Section>;

bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// Values may hold any byte; line ends and backslashes are written escaped.
std::string escape(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

Document load(const std::string& file) {
  Document doc;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return doc;
  std::string line;
  Section* cur = nullptr;
  while (readLine(f, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      std::string name = t.substr(1, t.size() - 2);
      cur = nullptr;
      for (Section& s : doc)
        if (same(s.name, name)) cur = &s;
      if (!cur) cur = &doc.emplace_back(Section{name, {}});
      continue;
    }
    size_t eq = t.find('=');
    if (!cur || eq == std::string::npos) continue;
    std::string name = trim(std::string_view(t).substr(0, eq));
    // the value keeps its blanks: only the one after '=' belongs to the layout
    std::string_view raw = std::string_view(line).substr(line.find('=') + 1);
    if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    bool replaced = false;
    for (Value& v : cur->values)
      if (same(v.name, name)) v.value = unescape(raw), replaced = true;
    if (!replaced) cur->values.push_back(Value{name, unescape(raw)});
  }
  std::fclose(f);
  return doc;
}

std::string render(const Document& doc) {
  std::string out;
  for (const Section& s : doc) {
    out += "[" + s.name + "]\n";
    for (const Value& v : s.values) out += v.name + " = " + escape(v.value) + "\n";
    out += "\n";
  }
  return out;
}

const Section* find(const Document& doc, std::string_view section) {
  for (const Section& s : doc)
    if (same(s.name, section)) return &s;
  return nullptr;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::unique_ptr<ConfigStore> g_store;
std::string g_testSystem, g_testUser;

}  // namespace

ConfigStore::ConfigStore(std::string systemFile, std::string userFile)
    : files_{std::move(systemFile), std::move(userFile)} {}

const std::string& ConfigStore::file(ConfigScope scope) const {
  return files_[scope == ConfigScope::System ? 0 : 1];
}

bool ConfigStore::get(ConfigScope scope, std::string_view section, std::string_view name,
                      std::string& value) const {
  Document doc = load(file(scope));
  const Section* s = find(doc, section);
  if (!s) return false;
  for (const Value& v : s->values) {
    if (same(v.name, name)) {
      value = v.value;
      return true;
    }
  }
  return false;
}

bool ConfigStore::hasSection(ConfigScope scope, std::string_view section) const {
  Document doc = load(file(scope));
  return find(doc, section) != nullptr;
}

int ConfigStore::set(ConfigScope scope, std::string_view section, std::string_view name,
                     std::string_view value, bool createSection) {
  if (scope == ConfigScope::System) return EROFS;
  Document doc = load(file(scope));
  Section* s = const_cast<Section*>(find(doc, section));
  if (!s) {
    if (!createSection) return ENOENT;
    s = &doc.emplace_back(Section{std::string(section), {}});
  }
  bool replaced = false;
  for (Value& v : s->values)
    if (same(v.name, name)) v.value = value, replaced = true;
  if (!replaced) s->values.push_back(Value{std::string(name), std::string(value)});
  if (int e = makeDirs(folderOf(file(scope)))) return e;
  return saveFileAtomically(file(scope), render(doc));
}

int ConfigStore::addSection(ConfigScope scope, std::string_view section) {
  if (scope == ConfigScope::System) return EROFS;
  Document doc = load(file(scope));
  if (find(doc, section)) return 0;
  doc.emplace_back(Section{std::string(section), {}});
  if (int e = makeDirs(folderOf(file(scope)))) return e;
  return saveFileAtomically(file(scope), render(doc));
}

ConfigStore& configStore() {
  if (!g_store) {
    std::string sys = g_testSystem.empty() ? homeDir() + "/registry.ini" : g_testSystem;
    std::string usr = g_testUser.empty() ? userConfigDir() + "/registry.ini" : g_testUser;
    g_store = std::make_unique<ConfigStore>(sys, usr);
  }
  return *g_store;
}

void configStoreSetFilesForTest(const std::string& systemFile, const std::string& userFile) {
  g_testSystem = systemFile;
  g_testUser = userFile;
  g_store.reset();
}

void configStoreResetForTest() { configStoreSetFilesForTest("", ""); }

int saveFileAtomically(const std::string& path, std::string_view text) {
  std::string tmp = folderOf(path) + "/.pyxsaveXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno;
  int err = 0;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0 && !err) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  // keep the permissions of the file being replaced
  struct stat st;
  if (!err && ::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) ::unlink(tmp.c_str());
  return err;
}

}  // namespace pyx::platform
