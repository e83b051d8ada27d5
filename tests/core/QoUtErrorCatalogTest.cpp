#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "core/QoUtErrorCatalog.h"

namespace error_catalog_test {

namespace fs = std::filesystem;

std::vector<QoTErrorEntry> Entries() {
  size_t n = 0;
  const QoTErrorEntry* all = QoUtErrorCatalog(n);
  return std::vector<QoTErrorEntry>(all, all + n);
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// An error-code constant as the sources define it.
struct Definition {
  std::string key;  // the name; "file.cpp:name" for a constant local to a source file
  QoErr value;
  std::string where;
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The value of a constant's initialiser: decimal, hexadecimal, or a negative number cast to
// the code type; false for anything else (an expression of other constants).
bool ParseValue(std::string v, QoErr& out) {
  v = Trim(v);
  const std::string cast = "static_cast<QoErr>(";
  if (v.compare(0, cast.size(), cast) == 0 && v.back() == ')')
    v = Trim(v.substr(cast.size(), v.size() - cast.size() - 1));
  while (!v.empty() && (v.back() == 'u' || v.back() == 'U')) v.pop_back();
  if (v.empty()) return false;
  char* end = nullptr;
  long long x = std::strtoll(v.c_str(), &end, 0);
  if (*end) return false;
  out = static_cast<QoErr>(x);
  return true;
}

std::string StripComments(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t e = text.find("*/", i + 2);
      i = e == std::string::npos ? text.size() : e + 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Names of other enumerations that read like codes and are not: the error output's flags and
// the error icon of the DIS pages' message boxes.
bool NamesAnError(const std::string& name) {
  return (name.find("_ERR") != std::string::npos || name.find("ERROR") != std::string::npos) &&
         name.find("ERROUT") == std::string::npos && name != "QO_UI_DIS_ICON_ERROR";
}

struct SourceFile {
  std::string where;  // from the source root, "core/QoUtFile.cpp"
  std::string text;   // without comments
  bool header;
};

// The headers and sources under src/, read once for the tests below.
const std::vector<SourceFile>& Sources() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> out;
    const fs::path src = fs::path(PYX_SOURCE_DATA_DIR).parent_path() / "src";
    if (!fs::is_directory(src)) return out;
    for (const auto& f : fs::recursive_directory_iterator(src)) {
      const std::string ext = f.path().extension().string();
      if (!f.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(f.path());
      std::stringstream all;
      all << in.rdbuf();
      out.push_back({fs::relative(f.path(), src).string(), StripComments(all.str()), ext == ".h"});
    }
    return out;
  }();
  return files;
}

// Every error code the sources define: the items of the enumerations of the code type (0,
// success, aside), the error-named items of other integer enumerations, and the code-typed
// constants.
std::vector<Definition> SourceDefinitions() {
  std::vector<Definition> out;
  for (const SourceFile& f : Sources()) {
    const std::string& text = f.text;
    const std::string& where = f.where;
    const std::string file = fs::path(where).filename().string();
    auto key = [&](const std::string& name) { return f.header ? name : file + ":" + name; };
    for (size_t at = text.find("enum"); at != std::string::npos; at = text.find("enum", at + 4)) {
      if ((at > 0 &&
           (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) ||
          std::isalnum(static_cast<unsigned char>(text[at + 4])) || text[at + 4] == '_')
        continue;
      size_t open = text.find_first_of("{;", at);
      if (open == std::string::npos || text[open] != '{') continue;
      const std::string head = text.substr(at, open - at);
      size_t colon = head.find(':');
      if (colon == std::string::npos) continue;
      const std::string type = Trim(head.substr(colon + 1));
      const bool codes = type == "QoErr";
      if (!codes && type != "uint32_t" && type != "int32_t") continue;
      size_t close = text.find('}', open);
      std::stringstream items(text.substr(open + 1, close - open - 1));
      for (std::string item; std::getline(items, item, ',');) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = Trim(item.substr(0, eq));
        QoErr v = 0;
        if (!ParseValue(item.substr(eq + 1), v)) continue;
        if ((codes && v != 0) || (!codes && NamesAnError(name)))
          out.push_back({key(name), v, where});
      }
    }
    const std::string cx = "constexpr QoErr ";
    for (size_t at = text.find(cx); at != std::string::npos; at = text.find(cx, at + 1)) {
      size_t semi = text.find(';', at);
      std::stringstream items(text.substr(at + cx.size(), semi - at - cx.size()));
      for (std::string item; std::getline(items, item, ',');) {
        size_t eq = item.find('=');
        QoErr v = 0;
        if (eq != std::string::npos && ParseValue(item.substr(eq + 1), v))
          out.push_back({key(Trim(item.substr(0, eq))), v, where});
      }
    }
  }
  return out;
}

TEST(ErrorCatalog, OneEntryPerModuleAndCodeInOrder) {
  const auto all = Entries();
  ASSERT_GT(all.size(), 300u);
  size_t count = 0;
  const QoTErrorEntry* table = QoUtErrorCatalog(count);
  std::set<std::pair<int, QoErr>> seen;
  std::set<std::string> names;
  for (size_t i = 0; i < all.size(); ++i) {
    const QoTErrorEntry& e = all[i];
    const std::string at =
        std::string(QoUtErrorModuleName(e.module)) + " " + std::to_string(e.code);
    EXPECT_TRUE(seen.insert({static_cast<int>(e.module), e.code}).second) << "twice: " << at;
    if (i > 0) {
      const QoTErrorEntry& p = all[i - 1];
      EXPECT_TRUE(p.module < e.module || (p.module == e.module && p.code < e.code))
          << "out of order: " << at;
    }
    for (const std::string& n : Words(e.names))
      EXPECT_TRUE(names.insert(n).second) << n << " in two entries";
    if (e.text) {
      EXPECT_NE(*e.text, '\0') << at;
    }
    EXPECT_EQ(QoUtErrorFind(e.module, e.code), table + i) << at;
  }
  // the collisions the catalogue tells apart: one value, a meaning per module
  for (QoErrModule m :
       {QoErrModule::Core, QoErrModule::Math, QoErrModule::Numbers, QoErrModule::Dates})
    EXPECT_NE(QoUtErrorFind(m, 20), nullptr) << QoUtErrorModuleName(m);
  for (QoErrModule m : {QoErrModule::Dates, QoErrModule::DateText})
    EXPECT_NE(QoUtErrorFind(m, 28), nullptr);
  EXPECT_EQ(QoUtErrorFind(QoErrModule::Core, 12345), nullptr);
}

// A code the sources define without an entry has no meaning a reader can look up, and an
// entry whose constant is gone or has another value tells the wrong one.
TEST(ErrorCatalog, EveryCodeTheSourcesDefineHasItsEntry) {
  ASSERT_FALSE(Sources().empty()) << "no sources under " << PYX_SOURCE_DATA_DIR << "/../src";
  std::map<std::string, const QoTErrorEntry*> byName;
  const auto all = Entries();
  for (const QoTErrorEntry& e : all)
    for (const std::string& n : Words(e.names)) byName[n] = QoUtErrorFind(e.module, e.code);
  const auto defs = SourceDefinitions();
  ASSERT_GT(defs.size(), 300u);
  std::set<std::string> defined;
  for (const Definition& d : defs) {
    defined.insert(d.key);
    auto it = byName.find(d.key);
    if (it == byName.end()) {
      ADD_FAILURE() << d.key << " = " << static_cast<int32_t>(d.value) << " (" << d.where
                    << ") has no entry in the error catalogue";
      continue;
    }
    EXPECT_EQ(it->second->code, d.value)
        << d.key << " (" << d.where << ") is " << static_cast<int32_t>(d.value)
        << ", the catalogue says " << static_cast<int32_t>(it->second->code) << " in "
        << QoUtErrorModuleName(it->second->module);
  }
  for (const auto& [name, e] : byName)
    EXPECT_TRUE(defined.count(name)) << name << " (" << QoUtErrorModuleName(e->module) << " "
                                     << e->code << ") is in the catalogue but no source defines it";
}

TEST(ErrorCatalog, SourcesPostTheirModulesCodes) {
  struct Case {
    const char* source;
    QoErrModule module;
  } cases[] = {
      {"src/core/QoUtFile.cpp", QoErrModule::Core},
      {"src/core/QoUtOnline.cpp", QoErrModule::Online},
      {"src/time/QoUtDateOps.cpp", QoErrModule::Dates},
      {"QoUtDateOps", QoErrModule::Dates},
      {"src/time/QoUtDateText.cpp", QoErrModule::DateText},
      {"src/time/QoUtUnitsCatalog.cpp", QoErrModule::Numbers},
      {"src/math/QoUtUnits.cpp", QoErrModule::Units},
      {"src/units/QoUtUnitsP.cpp", QoErrModule::Units},
      {"src/units/catalog/QoUtUnitsCatalog.cpp", QoErrModule::Numbers},
      {"src/addons/od/pages/QoUiODVe.cpp", QoErrModule::Od},
      {"src/math/QoUtCompress.cpp", QoErrModule::Math},
      // files that raise one value in two meanings stay the core's
      {"src/math/QoUtScalar.cpp", QoErrModule::Core},
      {"src/time/QoUtInterval.cpp", QoErrModule::Core},
      {"src/astro/bodies/QoAsJpl.cpp", QoErrModule::Ephemeris},
      {"/home/u/pyx/src/astro/bodies/QoAsCbFile.cpp", QoErrModule::Bodies},
      {"QoAsCentBody", QoErrModule::Bodies},
      {"src/astro/propagators/vorl/QoVorlForces.cpp", QoErrModule::Vorl},
      {"src/objects/vehicles/QoVeFile.cpp", QoErrModule::Vehicles},
      {"QoVeLoad", QoErrModule::Vehicles},
      {"src/addons/coverage/fom/QoFmFile.cpp", QoErrModule::Coverage},
      {"src/addons/comm/rf/QoRfEnviron.cpp", QoErrModule::Rf},
      {"src/addons/comm/QoXmtr.cpp", QoErrModule::Transmitters},
      {"src/addons/catalog/pages/QoUiGdTleLd.cpp", QoErrModule::Catalog},
      {"src/pages/scenario/QoUiScGfx.cpp", QoErrModule::Pages},
      {"QoRdrSurv", QoErrModule::RadarSurv},
      {"QoRdrDataPrv", QoErrModule::Radar},
      {"src\\remote\\QoApRmtMsg.cpp", QoErrModule::Remote},
      // only whole folder names count; what the catalogue does not place is the core's
      {"src/noremote/QoX.cpp", QoErrModule::Core},
      {"QoSomethingElse", QoErrModule::Core},
      {"", QoErrModule::Core},
      {nullptr, QoErrModule::Core},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QoUtErrorModuleName(QoUtErrorModuleOf(c.source)),
              std::string(QoUtErrorModuleName(c.module)))
        << (c.source ? c.source : "(null)");
}

TEST(ErrorCatalog, TextsComeFromTheModulesEntry) {
  const char* kNone = nullptr;
  struct Case {
    QoErrModule module;
    QoErr code;
    const char* text;
  } cases[] = {
      // the core's reasons, as posts and replies have always shown them
      {QoErrModule::Core, 3, "a required argument is missing"},
      {QoErrModule::Core, 4, "there is no place for the answer"},
      {QoErrModule::Core, 13, "out of memory"},
      {QoErrModule::Core, 16, "the file cannot be opened"},
      {QoErrModule::Core, 20, "bad count or size"},
      {QoErrModule::Core, 40, "no object has that path"},
      {QoErrModule::Core, 42, "no handler answers the message"},
      {QoErrModule::Core, 71, "the file could not be read completely"},
      {QoErrModule::Core, 9000, "nothing to read or write: no stream, table or name"},
      {QoErrModule::Core, 9002, "not a section file: the first word is no known version"},
      {QoErrModule::Core, 9003, "the file ends before the END of its section"},
      {QoErrModule::Core, 9004, "file not found"},
      {QoErrModule::Core, 9, kNone},
      {QoErrModule::Core, 0, kNone},
      // the same value meaning something else in another module
      {QoErrModule::Dates, 20, "the date is outside the years a calendar record can hold"},
      {QoErrModule::Numbers, 20, "the value is outside its range"},
      {QoErrModule::Math, 71, "the file cannot be compressed or uncompressed"},
      {QoErrModule::Modulation, 4, "the modulation is not registered"},
      {QoErrModule::Coverage, 9001, "the file cannot be opened"},
      // a module's own code without a reason of its own shows none, not the core's
      {QoErrModule::Units, 1, kNone},
      {QoErrModule::Math, 20, kNone},
      {QoErrModule::Vehicles, 4000, kNone},
      {QoErrModule::Units, 10001, kNone},
      // a core code passing up through a module keeps the core's reason
      {QoErrModule::Vehicles, 16, "the file cannot be opened"},
      {QoErrModule::Remote, 40, "no object has that path"},
      {QoErrModule::Radar, 12345, kNone},
  };
  for (const Case& c : cases) {
    const char* t = QoUtErrorText(c.module, c.code);
    const std::string at =
        std::string(QoUtErrorModuleName(c.module)) + " " + std::to_string(c.code);
    if (!c.text) {
      EXPECT_EQ(t, nullptr) << at << ": " << t;
    } else {
      ASSERT_NE(t, nullptr) << at;
      EXPECT_STREQ(t, c.text) << at;
    }
  }
  // the code-only reader is the core's
  for (const QoTErrorEntry& e : Entries())
    if (e.module == QoErrModule::Core) {
      EXPECT_EQ(QoUtErrorText(e.code), e.text) << e.code;
    }
  EXPECT_STREQ(QoUtErrorTextOf("src/time/QoUtDateOps.cpp", 20),
               QoUtErrorText(QoErrModule::Dates, 20));
  EXPECT_STREQ(QoUtErrorTextOf("src/core/QoUtString.cpp", 20), "bad count or size");
  EXPECT_STREQ(QoUtErrorTextOf("src/time/QoUtVerify.cpp", 20), "the value is outside its range");
  EXPECT_STREQ(QoUtErrorTextOf("src/math/QoUtScalar.cpp", 20), "bad count or size");
}

// The codes the sources write out as numbers: set in an error out-parameter or posted.
struct Literal {
  QoErr value;
  std::string where;
};

std::vector<Literal> SourceLiterals() {
  std::vector<Literal> out;
  const char* const kLeads[] = {"err = ",        "QO_POST(",       "QO_POST_WHY(",
                                "QO_POST_MORE(", "QoUtErrorPost(", "QoUtErrorPostReason("};
  for (const SourceFile& f : Sources()) {
    const std::string& text = f.text;
    const std::string& where = f.where;
    for (const char* lead : kLeads) {
      const std::string l(lead);
      for (size_t at = text.find(l); at != std::string::npos; at = text.find(l, at + 1)) {
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
          continue;
        size_t b = at + l.size(), e = b;
        if (e < text.size() && text[e] == '-') ++e;
        while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
        if (e == b || (text[b] == '-' && e == b + 1)) continue;
        if (e < text.size() && std::string(";,)").find(text[e]) == std::string::npos) continue;
        QoErr v = 0;
        if (ParseValue(text.substr(b, e - b), v) && v != 0) out.push_back({v, where});
      }
    }
  }
  return out;
}

// A code written as a number means what the catalogue says for the module of the file that
// writes it, or for the core, whose codes every module passes on.
TEST(ErrorCatalog, EveryCodeTheSourcesWriteOutHasAnEntry) {
  ASSERT_FALSE(Sources().empty()) << "no sources under " << PYX_SOURCE_DATA_DIR << "/../src";
  const auto literals = SourceLiterals();
  ASSERT_GT(literals.size(), 100u);
  std::set<std::string> missing;
  std::set<const QoTErrorEntry*> written;
  for (const Literal& l : literals) {
    const std::string path = "src/" + l.where;
    const QoErrModule m = QoUtErrorModuleOf(path.c_str());
    const QoTErrorEntry* e = QoUtErrorFind(m, l.value);
    if (!e) e = QoUtErrorFind(QoErrModule::Core, l.value);
    if (e) {
      written.insert(e);
    } else {
      missing.insert(path + " writes " + std::to_string(static_cast<int32_t>(l.value)) + ", " +
                     QoUtErrorModuleName(m) + " has no such code");
    }
  }
  for (const std::string& t : missing) ADD_FAILURE() << t;
  // and an entry that no constant carries is there for a number some source writes
  size_t n = 0;
  const QoTErrorEntry* table = QoUtErrorCatalog(n);
  for (size_t i = 0; i < n; ++i)
    if (Words(table[i].names).empty()) {
      EXPECT_TRUE(written.count(&table[i]))
          << QoUtErrorModuleName(table[i].module) << " " << table[i].code
          << " has neither a constant nor a source that writes it";
    }
}

}  // namespace error_catalog_test
