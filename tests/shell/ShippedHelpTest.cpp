// The shipped help folder: its index links every page it ships and nothing that is not there, and
// the Help button of the sheets and tools a new user opens first finds its shipped page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "../addons/catalog/pages/ClsAppPageWorld.h"
#include "platform/PxProcess.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiShell.h"

namespace {

namespace fs = std::filesystem;

const std::string kShipped = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Help";

std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every page of the folder and below, relative to it.
std::set<std::string> Pages() {
  std::set<std::string> out;
  for (const auto& f : fs::recursive_directory_iterator(kShipped))
    if (f.path().extension() == ".html") out.insert(fs::relative(f.path(), kShipped).string());
  return out;
}

// The pages a page links, relative to the help folder: its own links resolved against its
// folder; links out of the folder ("http:", "mailto:") are left out.
std::set<std::string> Links(const std::string& page) {
  const std::string text = Read(kShipped + "/" + page);
  const std::regex href("href=\"([^\"#]*)[^\"]*\"");
  const fs::path folder = fs::path(page).parent_path();
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator();
       ++it) {
    const std::string l = (*it)[1];
    if (l.empty() || l.find(':') != std::string::npos) continue;
    out.insert((folder / l).lexically_normal().string());
  }
  return out;
}

TEST(ShippedHelp, EveryLinkIsAPageAndEveryPageIsReachedFromTheIndex) {
  const std::set<std::string> pages = Pages();
  ASSERT_TRUE(pages.count("index.html"));
  // each page's links lead to shipped pages
  for (const std::string& p : pages)
    for (const std::string& l : Links(p))
      EXPECT_TRUE(pages.count(l)) << p << " links " << l << ", which is not shipped";
  // from the index every page is reached, following the links
  std::set<std::string> reached{"index.html"};
  std::vector<std::string> todo{"index.html"};
  while (!todo.empty()) {
    const std::string p = todo.back();
    todo.pop_back();
    for (const std::string& l : Links(p))
      if (pages.count(l) && reached.insert(l).second) todo.push_back(l);
  }
  for (const std::string& p : pages)
    EXPECT_TRUE(reached.count(p)) << p << " is not reachable from the index";
  // each page leads back to the contents and names its subject in a heading
  for (const std::string& p : pages) {
    const std::string text = Read(kShipped + "/" + p);
    EXPECT_NE(text.find("<h1>"), std::string::npos) << p;
    if (p != "index.html") {
      EXPECT_TRUE(Links(p).count("index.html")) << p << " has no way back to the contents";
    }
  }
}

// The models page of the help is docs/models.md as it stands (tools/models/models_help.py
// writes it): the text of its <pre>, unescaped, is the document word for word, and the
// contents page links it.
TEST(ShippedHelp, TheModelsPageIsTheModelsDocument) {
  const std::string page = Read(kShipped + "/MODELS/models.html");
  const std::string doc = Read(std::string(PYX_SOURCE_DATA_DIR) + "/../docs/models.md");
  ASSERT_FALSE(doc.empty());
  const size_t from = page.find("<pre>\n"), to = page.rfind("</pre>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string text = page.substr(from + 6, to - from - 6);
  for (const auto& [entity, c] : std::initializer_list<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#x27;", "'"}, {"&amp;", "&"}}) {
    std::string out;
    for (size_t at = 0;;) {
      const size_t hit = text.find(entity, at);
      out += text.substr(at, hit == std::string::npos ? std::string::npos : hit - at);
      if (hit == std::string::npos) break;
      out += c;
      at = hit + entity.size();
    }
    text = out;
  }
  EXPECT_EQ(text, doc) << "data/PyxData/Help/MODELS/models.html differs from docs/models.md: run "
                          "tools/models/models_help.py on the source tree";
  EXPECT_TRUE(Links("index.html").count("MODELS/models.html"));
}

class ShippedHelpButtons : public caui::ClsAppPages {
 protected:
  pyx::platform::RecordingLauncher launcher;
  void SetUp() override {
    caui::ClsAppPages::SetUp();
    if (HasFatalFailure()) return;
    fs::copy(kShipped, install + "/PyxData/Help",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    QoUiShellCreate();
    QoErr err = 0;
    QoUiRegisterAppHandlers(err);
    ASSERT_EQ(err, 0u);
    pyx::platform::setLauncherForTest(&launcher);
  }
  void TearDown() override {
    pyx::platform::setLauncherForTest(nullptr);
    QoUiShellResetForTest();
    caui::ClsAppPages::TearDown();
  }
};

TEST_F(ShippedHelpButtons, TheFirstSheetsAndToolsOpenTheirShippedPages) {
  QoErr err = 0;
  for (const char* cls : {"Facility", "Target"}) {
    QoUtCreateInst((std::string(cattest::kSc) + "/" + cls).c_str(), "place", err);
    ASSERT_EQ(err, 0u) << cls;
  }
  QoUtCreateInst((sat + "/Sensor").c_str(), "cone", err);
  ASSERT_EQ(err, 0u);
  const std::string sc = cattest::kSc, fac = sc + "/Facility/place", tgt = sc + "/Target/place",
                    sn = sat + "/Sensor/cone";
  struct Case {
    std::string path;
    const char* first;
    const char* second;
    const char* page;
  } cases[] = {
      {fac, "Basic", "Position", "Position_Properties"},
      {tgt, "Basic", "Position", "Position_Properties"},
      {sat, "Basic", "Orbit", "Orbit_Properties_of_a_Satellite"},
      {sn, "Basic", "Definition", "Definition_Properties_of_a_Sensor"},
      {fac, "Basic", "Description", "Description_Page"},
      {sat, "Constraints", "Basic", "Basic_Constraints"},
      {fac, "Constraints", "Sun", "Sun_Constraints"},
      {sat, "Constraints", "Advanced", "Advanced_Constraints"},
      {sc, "Basic", "Units", "Setting_Units_of_Measure"},
      {sat, "Access", nullptr, "Access"},
      {fac, "Access", nullptr, "Access"},
      {sat, "Pyx Graph Tool", nullptr, "Graph_Tool"},
      {sat, "Pyx Report Tool", nullptr, "Report_Tool"},
      {sat, "Pyx Strip Chart Tool", nullptr, "Strip_Charts"},
      {sat, "Pyx Dynamic Display Tool", nullptr, "Dynamic_Display_Reports"},
      {"", nullptr, nullptr, "index"},  // the Help menu's contents
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + (c.first ? c.first : "") + " " + (c.second ? c.second : ""));
    launcher.calls.clear();
    QoUiDisplayHelp(c.path.empty() ? nullptr : c.path.c_str(), c.first, c.second, err);
    EXPECT_EQ(err, 0u);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].back(), install + "/PyxData/Help/" + c.page + ".html");
  }
}

}  // namespace
