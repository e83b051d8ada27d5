// The shipped help folder: its index links every page it ships and nothing that is not there, and
// the Help button of the sheets and tools a new user opens first finds its shipped page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "catalog/ClsAppPageWorld.h"
#include "platform/PxProcess.h"
#include "ui/shell/QoUiDocument.h"
#include "ui/shell/QoUiShell.h"

namespace {

namespace fs = std::filesystem;

// Checks the help folder in the source tree in two ways. One test compares text only: the paths of
// the .html files under the folder are matched both ways against the href targets in index.html.
// The other copies that folder into the installation its fixture's base prepares, puts a recording
// launcher in place of the real one and asks for help by object path and tab names. The page it
// gets is read from the recorded call.
const std::string kShipped = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Help";

std::string Read(const std::string& file) {
  // A file that cannot be opened gives empty text rather than an error, so it shows up later as a
  // page without its heading.
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every page of the folder and below, relative to it.
std::set<std::string> Pages() {
  // Paths keep their sub-folder, as in "dis/Network.html", since the index's links are compared
  // with them as plain strings.
  std::set<std::string> out;
  for (const auto& f : fs::recursive_directory_iterator(kShipped))
    if (f.path().extension() == ".html") out.insert(fs::relative(f.path(), kShipped).string());
  return out;
}

TEST(ShippedHelp, TheIndexLinksEveryPageAndEveryLinkIsAPage) {
  const std::set<std::string> pages = Pages();
  ASSERT_TRUE(pages.count("index.html"));
  const std::string index = Read(kShipped + "/index.html");
  // The closing quote must follow the captured text directly, so href="a.html" yields a.html,
  // while href="a.html#top" matches nothing and does not count as a link to a.html.
  const std::regex href("href=\"([^\"#]+)\"");
  std::set<std::string> linked;
  for (auto it = std::sregex_iterator(index.begin(), index.end(), href); it != std::sregex_iterator(); ++it)
    linked.insert((*it)[1]);
  for (const std::string& l : linked) EXPECT_TRUE(pages.count(l)) << "the index links " << l << ", which is not shipped";
  for (const std::string& p : pages)
    if (p != "index.html") EXPECT_TRUE(linked.count(p)) << p << " is not reachable from the index";
  // each page leads back to the contents and names its subject in a heading
  for (const std::string& p : pages) {
    const std::string text = Read(kShipped + "/" + p);
    EXPECT_NE(text.find("<h1>"), std::string::npos) << p;
    if (p != "index.html") EXPECT_NE(text.find("index.html"), std::string::npos) << p << " has no way back to the contents";
  }
}

class ShippedHelpButtons : public caui::ClsAppPages {
 protected:
  pyx::platform::RecordingLauncher launcher;
  void SetUp() override {
    caui::ClsAppPages::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function only, so the failure is
    // checked here before its results are used.
    if (HasFatalFailure()) return;
    // Without skip_existing the copy would throw on the first file that the base has already put
    // there.
    fs::copy(kShipped, install + "/PyxData/Help", fs::copy_options::recursive | fs::copy_options::skip_existing);
    QoUiShellCreate();
    QoErr err = 0;
    QoUiRegisterAppHandlers(err);
    ASSERT_EQ(err, 0u);
    pyx::platform::setLauncherForTest(&launcher);
  }
  void TearDown() override {
    // The launcher is a member of this fixture, so the global pointer to it is cleared before the
    // fixture goes away.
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
  // first and second are the outer and inner names of a page, and second is null where there is
  // only one level. "Basic" occurs at both levels: Constraints/Basic must give Basic_Constraints.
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
    // Cleared for each case, so a count of one below means that this very request launched exactly
    // one page.
    launcher.calls.clear();
    QoUiDisplayHelp(c.path.empty() ? nullptr : c.path.c_str(), c.first, c.second, err);
    EXPECT_EQ(err, 0u);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].back(), install + "/PyxData/Help/" + c.page + ".html");
  }
}

}  // namespace
