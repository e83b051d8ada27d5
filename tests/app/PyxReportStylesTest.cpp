// Every report style the installation ships, and a style of every element of every provider
// the program registers, run through the started program's command files over the bundled
// default scenario and over an access of each pair of classes with access providers: twice,
// the same both times, with no temporary access left behind, then everything unloaded. A
// provider that breaks its data's ownership (as a text row once did) stops the sanitizers here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "StartUpReset.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxRunFile.h"
#include "platform/PxTemp.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtAsync.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"

// The heap allocations the program has made (C and C++, every thread): through the
// sanitizer's hooks in a sanitized build (the sanitizer owns malloc there), by standing in for
// malloc, calloc and realloc otherwise.
namespace {
std::atomic<long> g_allocs{0};
long AllocsMade() { return g_allocs.load(std::memory_order_relaxed); }
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(  // NOLINT(bugprone-reserved-identifier)
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t) { g_allocs.fetch_add(1, std::memory_order_relaxed); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
}  // namespace
#else
extern "C" void* __libc_malloc(size_t);          // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(size_t, size_t);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void*, size_t);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* malloc(size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoot = "/Application/PYX/Scenario/Default";
constexpr const char* kTimes = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 600";
// Min, Max, Mean, Total, Std Dev and both percentages.
constexpr uint32_t kEveryStat = 1 | 2 | 4 | 8 | 16 | 64 | 128;

// The objects each class's styles run over (paths under the scenario; "*" is the scenario).
const std::map<std::string, std::vector<std::string>> kObjects = {
    {"Scenario", {"*"}},
    {"Facility", {"*/Facility/Canberra"}},
    {"Target", {"*/Target/Greenwich"}},
    {"Satellite", {"*/Satellite/Sat1", "*/Satellite/Cbers2"}},
    {"Planet", {"*/Planet/Moon"}},
    {"Star", {"*/Star/Vega"}},
    {"Sensor", {"*/Satellite/Sat1/Sensor/sn", "*/Facility/Canberra/Sensor/fsn"}},
    {"Chain", {"*/Chain/ch"}},
    {"Aircraft", {"*/Aircraft/ac"}},
    {"Ship", {"*/Ship/sh"}},
    {"GroundVehicle", {"*/GroundVehicle/gv"}},
    {"Missile", {"*/Missile/mi"}},
    {"LaunchVehicle", {"*/LaunchVehicle/lv"}},
    {"Transmitter", {"*/Satellite/Sat1/Transmitter/tx"}},
    {"Receiver", {"*/Facility/Canberra/Receiver/rx"}},
};
// One access of each pair of classes that has access providers: from, to.
const std::vector<std::pair<std::string, std::string>> kPairs = {
    {"*/Facility/Canberra", "*/Satellite/Sat1"},
    {"*/Target/Greenwich", "*/Satellite/Cbers2"},
    {"*/Satellite/Sat1", "*/Satellite/Cbers2"},
    {"*/Satellite/Sat1/Sensor/sn", "*/Facility/Canberra"},
    {"*/Facility/Canberra/Sensor/fsn", "*/Satellite/Cbers2"},
    {"*/Facility/Canberra", "*/Planet/Moon"},
    {"*/Satellite/Sat1", "*/Star/Vega"},
    {"*/Satellite/Sat1/Transmitter/tx", "*/Facility/Canberra/Receiver/rx"},
};

std::string Full(const std::string& rel) { return rel == "*" ? kRoot : kRoot + rel.substr(1); }

// The style name a .rst file holds on its Name line.
std::string StyleName(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "Name") {
      std::string rest;
      std::getline(w, rest);
      rest.erase(0, rest.find_first_not_of(" \t"));
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
      return rest;
    }
  }
  return "";
}

struct FileRun {
  int32_t commands = 0, failed = 0;
  std::string out;
};

class ReportStyles : public apptest::AppWorld {
 protected:
  std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData";
  int runs = 0;

  void SetUp() override {
    AppWorld::SetUp();
    for (const char* d : {"Astro", "CentralBodies", "Scenarios", "Styles", "Examples"})
      fs::create_directory_symlink(src + "/" + d, install + "/PyxData/" + d);
    apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                       apptest::ReadFile(src + "/Defaults/_Default.ap"));
    QoPyxInitResetForTest();
    ASSERT_EQ(QoPyxInit(), 0u);
    pyxtest::CapturePosts(false);
  }
  void TearDown() override {
    QoApRmtMsgResetForTest();
    QoRmtAsyncResetForTest();
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }

  // Runs the commands as a command file of the started program, its replies kept aside.
  FileRun RunFile(const std::string& commands) {
    const std::string file = root + "/commands" + std::to_string(++runs);
    apptest::WriteFile(file, commands);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    FileRun r;
    int32_t run0 = 0, failed0 = 0;
    QoApRmtMsgFileCounts(&run0, &failed0);  // the counts run on over the program's life
    QoPyxRunCommandFile(file);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    QoApRmtMsgFileCounts(&r.commands, &r.failed);
    r.commands -= run0;
    r.failed -= failed0;
    r.out = apptest::ReadFile(file + ".out");
    return r;
  }

  // The names of the objects under the scenario's access slot.
  static std::vector<std::string> Accesses() {
    QoErr e = 0;
    const std::string slot = std::string(kRoot) + "/Access";
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    std::vector<std::string> out;
    for (int32_t i = 0; names && i < n; ++i) out.push_back(names[i]);
    QoUtFreeNames(names, n);
    std::sort(out.begin(), out.end());
    return out;
  }

  void LoadScenario() {
    std::string setUp =
        "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
        "NEW / */Planet Moon\n"
        "NEW / */Star Vega\n"
        "NEW / */Satellite/Sat1/Sensor sn\n"
        "NEW / */Facility/Canberra/Sensor fsn\n"
        // a downlink, for the link budget
        "NEW / */Satellite/Sat1/Transmitter tx\n"
        "NEW / */Facility/Canberra/Receiver rx\n"
        // a chain of three, for the angle between its ends
        "NEW / */Chain ch\n"
        "ADDOBJECT */Chain/ch Facility/Svalbard\n"
        "ADDOBJECT */Chain/ch Satellite/Sat1\n"
        "ADDOBJECT */Chain/ch Satellite/Cbers2\n"
        // a vehicle of each other class, on a route or a trajectory file
        "NEW / */Aircraft ac\nNEW / */Ship sh\nNEW / */GroundVehicle gv\n"
        "NEW / */Missile mi\nNEW / */LaunchVehicle lv\n"
        "SETSTATEGREATARC */Aircraft/ac ${PYX_HOME}/PyxData/Examples/Route.gta\n"
        "SETSTATEGREATARC */Ship/sh ${PYX_HOME}/PyxData/Examples/Route.gta\n"
        "SETSTATEGREATARC */GroundVehicle/gv ${PYX_HOME}/PyxData/Examples/Route.gta\n"
        "SETSTATEFILE */Missile/mi ${PYX_HOME}/PyxData/Examples/Track.e\n"
        "SETSTATEFILE */LaunchVehicle/lv ${PYX_HOME}/PyxData/Examples/Track.e\n";
    for (const auto& [from, to] : kPairs) setUp += "ACCESS " + from + " " + to + "\n";
    const FileRun r = RunFile(setUp);
    ASSERT_EQ(r.failed, 0) << r.out;
    ASSERT_EQ(r.commands, 21 + static_cast<int32_t>(kPairs.size()));
    // a chain keeps the accesses of its links: computed before the accesses are counted
    int32_t force = 1;
    QoErr e = 0;
    ExecFirst(Full("*/Chain/ch").c_str(), QO_LOCAL, "ComputeChain",
              reinterpret_cast<QoWord>(&force), e);
    ASSERT_EQ(e, 0u);
  }

  // One style over one object (or access): two runs, the same both times; the run and its
  // reply lines.
  FileRun Twice(const std::string& style, const std::string& object, const std::string& other,
                bool timed) {
    std::string cmd = "GETREPORT " + object + " \"" + style + "\"" +
                      (other.empty() ? "" : " " + other) +
                      (timed ? std::string(" ") + kTimes : "") + "\n";
    const std::vector<std::string> before = Accesses();
    FileRun first = RunFile(cmd);
    const FileRun second = RunFile(cmd);
    EXPECT_EQ(first.failed, second.failed) << cmd;
    EXPECT_EQ(first.out, second.out) << cmd;
    EXPECT_EQ(Accesses(), before) << cmd << " left an access behind";
    return first;
  }

  // One style over one object (or access) saved with REPORT SAVEAS a few rows at a time and
  // whole: the same bytes. Whether the rows went in slices.
  bool SavedInSlicesAsWhole(const std::string& style, const std::string& object,
                            const std::string& other) {
    QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
    auto save = [&](const std::string& file) {
      return RunFile("REPORT " + object + " SAVEAS \"" + style + "\" " + file +
                     (other.empty() ? "" : " " + other) + " " + kTimes + "\n");
    };
    QoRptStreamSetSliceRowsForTest(7);
    const FileRun sliced = save(root + "/sliced.txt");
    const QoTRptStreamCounts counts = QoRptStreamCountsOfLast();
    const int64_t slices = counts.slices;
    if (slices > 1) {
      // each slice asked of its providers and converted once, and written from the spool
      EXPECT_EQ(counts.fetches, slices) << style << " over " << object << " " << other;
      EXPECT_EQ(counts.spooledSlices, slices) << style << " over " << object << " " << other;
    }
    QoRptStreamDisableForTest(true);
    const FileRun whole = save(root + "/whole.txt");
    QoRptStreamDisableForTest(false);
    QoRptSetClockForTest(nullptr);
    EXPECT_EQ(sliced.failed, whole.failed) << style << " over " << object;
    EXPECT_EQ(apptest::ReadFile(root + "/sliced.txt"), apptest::ReadFile(root + "/whole.txt"))
        << style << " over " << object << " " << other;
    std::error_code ec;
    fs::remove(root + "/sliced.txt", ec);
    fs::remove(root + "/whole.txt", ec);
    return slices > 1;
  }

  // One style over one object (or access) asked with GETREPORT a few rows at a time and whole:
  // the same reply lines. Whether the rows went in slices.
  bool LinesInSlicesAsWhole(const std::string& style, const std::string& object,
                            const std::string& other) {
    const std::string cmd = "GETREPORT " + object + " \"" + style + "\"" +
                            (other.empty() ? "" : " " + other) + " " + kTimes + "\n";
    QoRptStreamSetSliceRowsForTest(7);
    const FileRun sliced = RunFile(cmd);
    const int64_t slices = QoRptStreamCountsOfLast().slices;
    QoRptStreamDisableForTest(true);
    const FileRun whole = RunFile(cmd);
    QoRptStreamDisableForTest(false);
    EXPECT_EQ(sliced.failed, whole.failed) << cmd;
    EXPECT_EQ(sliced.out, whole.out) << cmd;
    return slices > 1;
  }

  static int Rows(const FileRun& r) {
    // reply packets after the line count, less the header line
    int packets = 0;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("GETREPORT ", 0) == 0 &&
          line.find_first_not_of(' ', 10) != std::string::npos &&
          line.substr(10, line.find(' ', 10) - 10) != "0")
        ++packets;
    return packets - 2;
  }

  // The provider's describe answer over an object: its first group (or none), its elements.
  static bool Describe(const std::string& path, const char* service, std::string& group,
                       std::vector<QoTRpDataElem>& elems, QoTRpDataResult*& a) {
    QoTRpDataRequest rq{};
    QoErr e = 0;
    a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
    if (!a || e) return false;
    auto* groups = reinterpret_cast<QoTList*>(a->head);
    group = groups && groups->count ? static_cast<QoTRpDataGroup*>(groups->entries[0])->name : "";
    for (int32_t i = 0; a->list && i < a->list->count; ++i)
      elems.push_back(*static_cast<QoTRpDataElem*>(a->list->entries[i]));
    return !elems.empty();
  }

  // A style of every element of one provider, written as the report tool writes a new style.
  static std::string StyleText(const std::string& cls, const std::string& name,
                               const QoTRpDataProvider& p, const std::string& group,
                               const std::vector<QoTRpDataElem>& elems) {
    const QoTRpDataElem* indep = nullptr;
    for (const QoTRpDataElem& el : elems)
      if (el.independent) indep = &el;
    std::string s = "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\t" + name +
                    "\n\nBEGIN ClassId\n\tClass\t\t" + cls +
                    "\nEND ClassId\n\nBEGIN Header\n\tStyleType\t\t0\n\tTitle\t\t" + name +
                    "\n\tDate\t\tYes\n\tName\t\tYes\n\tNumSections\t\t1\nEND Header\n\nBEGIN "
                    "Section\n\tName\t\t"
                    "Section 1\n\tClassName\t\t" +
                    cls + "\n\tNameInTitle\t\tNo\n\tExpandMethod\t\t0\n\tPropMask\t\t" +
                    std::to_string(p.flags) +
                    "\n\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLines\t\t1\n\n"
                    "BEGIN Line\n\tName\t\tLine 1\n\tNumElements\t\t" +
                    std::to_string(elems.size()) + "\n";
    for (const QoTRpDataElem& el : elems) {
      s += "\nBEGIN Element\n\tName\t\t" + std::string(p.displayName) + "-" + el.name + "\n";
      if (el.independent) s += "\tIsIndepVar\t\tYes\n";
      if (indep) s += std::string("\tIndepVarName\t\t") + indep->name + "\n";
      s += std::string("\tTitle\t\t") + (el.title ? el.title : el.name) + "\n\tService\t\t" +
           p.service + "\n";
      if (!group.empty()) s += "\tType\t\t" + group + "\n";
      s += std::string("\tElement\t\t") + el.name + "\n\tDataType\t\t" +
           std::to_string(el.dataType) + "\n\tUnitType\t\t" + std::to_string(el.unitType) +
           "\n\tUseScenUnits\t\tYes\nEND Element\n";
    }
    return s + "END Line\nEND Section\nEND ReportStyle\n";
  }

  // The style renamed, with statistics on each element but the independent one: `allowed`
  // as its allowed mask, `request` as the statistics asked.
  static std::string WithStats(const std::string& style, const std::string& name, uint32_t allowed,
                               uint32_t request) {
    std::istringstream in(style);
    std::string line, out;
    bool named = false, indep = false;
    while (std::getline(in, line)) {
      if (!named && line.rfind("Name\t\t", 0) == 0) {
        line = "Name\t\t" + name;
        named = true;
      }
      if (line.find("IsIndepVar") != std::string::npos) indep = true;
      // the element's last word is its units
      if (line.rfind("\tUseScenUnits", 0) == 0) {
        if (!indep)
          out += "\tSumAllowedMask\t\t" + std::to_string(allowed) + "\n\tSumRequestMask\t\t" +
                 std::to_string(request) + "\n";
        indep = false;
      }
      out += line + "\n";
    }
    return out;
  }

  // The path of the named access between the two objects (either way round), or "".
  static std::string NamedAccess(const std::vector<std::string>& named, const std::string& one,
                                 const std::string& other) {
    for (const std::string& a : named) {
      std::string from, to;
      std::string ap = std::string(kRoot) + "/Access/" + a;
      if (QoRptAccessEnds(ap.c_str(), from, to) &&
          ((from == Full(one) && to == Full(other)) || (from == Full(other) && to == Full(one))))
        return ap;
    }
    return "";
  }

  // A style of every element of the provider (by its service), written in the class's style
  // folder as the report tool writes it, described over the object at path: false when the
  // provider describes nothing there.
  static bool ProviderStyle(const std::string& cls, const std::string& name, const char* service,
                            const std::string& path) {
    QoErr e = 0;
    char* dir = QoRptMakeStyleDir(cls.c_str(), 1, e);
    if (!dir) return false;
    const std::string styleDir = dir;
    QoMMemFree(dir, e);
    auto* providers =
        reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX", QO_LOCAL, "ClassDataRegistry",
                                             reinterpret_cast<QoWord>(cls.c_str()), e));
    bool written = false;
    for (int32_t i = 0; providers && i < providers->count; ++i) {
      const auto& p = *static_cast<QoTRpDataProvider*>(providers->entries[i]);
      if (std::string(p.service) != service) continue;
      std::string group;
      std::vector<QoTRpDataElem> elems;
      QoTRpDataResult* a = nullptr;
      if (Describe(path, p.service, group, elems, a)) {
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '_');
        apptest::WriteFile(styleDir + "/" + file + ".rst", StyleText(cls, name, p, group, elems));
        written = true;
      }
      QoErr fe = 0;
      if (a) QoRpDataAnswerFree(a, 1, fe);
    }
    return written;
  }

  // Styles over an access's intervals, written in the access class's style folder: AER with
  // statistics of each interval and over them all (of the samples, and refined between them),
  // and Rel Position Velocity (whose light-time search starts from the sample before's). The
  // style names, AER first.
  std::vector<std::string> AccessStyles(const std::string& from, const std::string& to) {
    QoErr e = 0;
    char* dir = QoRptMakeStyleDir("Access", 1, e);
    EXPECT_NE(dir, nullptr);
    if (!dir) return {};
    const std::string styleDir = dir;
    QoMMemFree(dir, e);
    const std::string aer =
        apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Access/AER.rst");
    apptest::WriteFile(styleDir + "/AER_Stats.rst", WithStats(aer, "AER Stats", 32, kEveryStat));
    apptest::WriteFile(styleDir + "/AER_Refined.rst", WithStats(aer, "AER Refined", 0, 1 | 2 | 4));
    EXPECT_TRUE(ProviderStyle("Access", "Rel Position Velocity", "InviewRelPosVel",
                              NamedAccess(Accesses(), from, to)));
    return {"AER", "AER Stats", "AER Refined", "Rel Position Velocity"};
  }

  static std::vector<std::string> Shipped(const std::string& cls) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& f :
         fs::directory_iterator(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/" + cls, ec))
      if (f.path().extension() == ".rst") names.push_back(StyleName(f.path().string()));
    std::sort(names.begin(), names.end());
    return names;
  }

  // Styles that want what the test's scenario has not (a radar, a chain of two objects, a chain
  // from a transmitter to a receiver, the chain's costs, which come with CHAINS30): the styles
  // demo walk runs them on the add-ons' demonstration scenario.
  static bool DemoStyle(const std::string& cls, const std::string& style) {
    static const std::set<std::string> kDemo = {
        "Chain Access Data",        "Chain Access AER Data",    "Chain Base Object Data",
        "Chain Event Data",         "Chain TCA Ephemeris Data", "Chain Complete Cost Access",
        "Chain Strand Cost Access", "Chain Cost Data",          "Chain Link Information"};
    return cls == "Radar" || (cls == "Access" && style.rfind("Radar ", 0) == 0) ||
           kDemo.count(cls + " " + style) != 0;
  }

  static bool KelmStyle(const std::string& cls, const std::string& style) {
    static const std::set<std::string> kKelm = {"Scenario ConvSumm",
                                                "Scenario Estimates",
                                                "Scenario Residuals",
                                                "Scenario Tracking Data Summary",
                                                "Scenario Observation Sigmas",
                                                "Scenario Edit Tracking Data",
                                                "Facility Bias",
                                                "Satellite KELM Accel Inputs"};
    return kKelm.count(cls + " " + style) != 0;
  }

  void Unload() {
    const FileRun r = RunFile("UNLOAD / */\n");
    EXPECT_EQ(r.failed, 0) << r.out;
    QoErr e = 0;
    EXPECT_EQ(QoUtGetNumInst("/Application/PYX/Scenario", e), 0);
  }
};

TEST_F(ReportStyles, EveryShippedStyleGivesRowsTwiceOverItsObjectsAndAccesses) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  const std::vector<std::string> named = Accesses();
  ASSERT_EQ(named.size(), kPairs.size() + 1);  // and the chain's link from Svalbard
  std::set<std::string> classes;
  for (const auto& d : fs::directory_iterator(src + "/Styles")) classes.insert(d.path().filename());
  // every class with providers ships styles; area targets have no provider
  for (const char* cls : {"Access", "Facility", "Target", "Satellite", "Planet", "Star", "Sensor",
                          "Scenario", "Chain", "Aircraft", "Ship", "GroundVehicle", "Missile",
                          "LaunchVehicle", "Transmitter", "Receiver"})
    EXPECT_TRUE(classes.count(cls)) << cls << " ships no style";
  int styles = 0, sliced = 0, linesSliced = 0;
  for (const std::string& cls : classes) {
    // coverage styles need a computed grid: the coverage program test runs them
    if (cls == "CoverageDefinition" || cls == "FigureOfMerit") continue;
    for (const std::string& style : Shipped(cls)) {
      // the orbit-determination styles show the settings and results of runs: the
      // orbit-determination tests run them
      if (KelmStyle(cls, style) || DemoStyle(cls, style)) continue;
      SCOPED_TRACE(cls + " \"" + style + "\"");
      ++styles;
      int rows = 0;
      if (cls == "Access") {
        for (const auto& [from, to] : kPairs) {
          const FileRun r = Twice(style, from, to, true);
          EXPECT_EQ(r.failed, 0) << from << " " << to << "\n" << pyxtest::Posts().back().text;
          sliced += SavedInSlicesAsWhole(style, from, to);
          linesSliced += LinesInSlicesAsWhole(style, from, to);
          rows += std::max(Rows(r), 0);
        }
      } else {
        ASSERT_TRUE(kObjects.count(cls)) << "no object of the class in the test's scenario";
        for (const std::string& obj : kObjects.at(cls)) {
          const FileRun r = Twice(style, obj, "", true);
          EXPECT_EQ(r.failed, 0) << obj;
          sliced += SavedInSlicesAsWhole(style, obj, "");
          linesSliced += LinesInSlicesAsWhole(style, obj, "");
          rows += std::max(Rows(r), 0);
        }
      }
      EXPECT_GT(rows, 0) << "no rows from any object";
    }
  }
  EXPECT_EQ(styles, 40);  // with three reports of each other vehicle class and one of each radio
  // the sampled styles go in slices, those over the pieces of an access too; event lists, sets
  // and providers that sample at a step of their own whole
  std::printf("%d runs of the shipped styles saved in slices, %d asked for in slices\n", sliced,
              linesSliced);
  EXPECT_GE(sliced, 26);
  // the lines carry no statistics: every sampled style's lines go in slices
  EXPECT_GE(linesSliced, sliced);
  EXPECT_EQ(Accesses(), named);
  Unload();
}

TEST_F(ReportStyles, ASavedReportHoldsNoMoreAtFourTimesTheRows) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoRptStreamSetSliceRowsForTest(256);
  struct Run {
    int step;
    size_t peak, fileBytes;
    int64_t slices;
  };
  std::vector<Run> runs;
  for (int step : {60, 30, 15}) {
    const std::string file = root + "/fixed.txt";
    const FileRun r = RunFile("REPORT */Satellite/Sat1 SAVEAS \"Fixed Position\" " + file +
                              " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" " +
                              std::to_string(step) + "\n");
    ASSERT_EQ(r.failed, 0) << r.out;
    runs.push_back({step, QoRptStreamCountsOfLast().peakBytes, apptest::ReadFile(file).size(),
                    QoRptStreamCountsOfLast().slices});
  }
  QoRptStreamSetSliceRowsForTest(0);
  for (const Run& r : runs) {
    SCOPED_TRACE("step " + std::to_string(r.step));
    const int64_t rows = 86400 / r.step + 1;
    EXPECT_EQ(r.slices, (rows + 255) / 256);  // the rows went a slice at a time
    EXPECT_GT(r.peak, 0u);
    // what the report holds at once does not grow with its rows
    EXPECT_LE(r.peak, runs[0].peak + runs[0].peak / 20);
  }
  // and is a small part of what it writes
  EXPECT_LT(runs.back().peak * 3, runs.back().fileBytes);
  Unload();
}

// A saved report's values are converted and written into buffers it keeps: at four times the
// rows, each further row costs at most its line's text (the other allocations are those of a
// slice or of the whole report). Counted over a second run of each size, the first having
// filled what a first run fills.
TEST_F(ReportStyles, ASavedReportsRowsAllocateAtMostTheirLines) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  const std::string file = root + "/fixed.txt";
  const auto allocs = [&](int step) {
    const std::string report = "REPORT */Satellite/Sat1 SAVEAS \"Fixed Position\" " + file +
                               " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" " +
                               std::to_string(step) + "\n";
    EXPECT_EQ(RunFile(report).failed, 0);
    const long before = AllocsMade();
    const FileRun r = RunFile(report);
    const long made = AllocsMade() - before;
    EXPECT_EQ(r.failed, 0) << r.out;
    return made;
  };
  const long few = allocs(60), many = allocs(15);
  const long rows = 86400 / 15 - 86400 / 60;  // the rows the second has more
  std::printf("allocations: %ld at step 60, %ld at step 15: %.2f a further row\n", few, many,
              static_cast<double>(many - few) / static_cast<double>(rows));
  EXPECT_GT(few, 0);  // the count counts
  // a line goes straight into the file's buffer: the rows allocate nothing of their own
  EXPECT_LE(many - few, rows / 20);
  Unload();
}

// A saved report in slices asks its providers for each slice once: the second walk writes
// the texts the first made, kept in a spool. Without a spool (no temporary file) it asks them
// again; the file is the same either way, and the whole build's, for a section of one piece
// and for one of many pieces with their statistics (an access's intervals).
TEST_F(ReportStyles, ASavedReportInSlicesAsksItsProvidersOnce) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
  AccessStyles("*/Facility/Canberra", "*/Satellite/Sat1");  // "AER Refined" among them
  const std::vector<std::string> named = Accesses();
  struct Case {
    std::string command;
    const char* what;
  };
  const std::string day = " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 30\n";
  for (const Case& c :
       {Case{"REPORT */Satellite/Sat1 SAVEAS \"Fixed Position\" FILE" + day, "one piece"},
        Case{"REPORT */Facility/Canberra SAVEAS \"AER Refined\" FILE */Satellite/Sat1" + day,
             "an access's intervals, with refined extrema"}}) {
    SCOPED_TRACE(c.what);
    auto save = [&](const std::string& file) {
      std::string cmd = c.command;
      cmd.replace(cmd.find("FILE"), 4, file);
      const FileRun r = RunFile(cmd);
      EXPECT_EQ(r.failed, 0) << r.out;
      return QoRptStreamCountsOfLast();
    };
    QoRptStreamSetSliceRowsForTest(16);
    const QoTRptStreamCounts spooled = save(root + "/spooled.txt");
    QoRptStreamSpoolOffForTest(true);
    const QoTRptStreamCounts again = save(root + "/again.txt");
    QoRptStreamSpoolOffForTest(false);
    QoRptStreamDisableForTest(true);
    save(root + "/whole.txt");
    QoRptStreamDisableForTest(false);
    ASSERT_GT(spooled.slices, 3);
    EXPECT_EQ(spooled.fetches, spooled.slices);
    EXPECT_EQ(spooled.spooledSlices, spooled.slices);
    EXPECT_EQ(again.slices, spooled.slices);
    EXPECT_EQ(again.fetches, 2 * again.slices);
    EXPECT_EQ(again.spooledSlices, 0);
    const std::string whole = apptest::ReadFile(root + "/whole.txt");
    EXPECT_GT(whole.size(), 10000u);
    EXPECT_EQ(apptest::ReadFile(root + "/spooled.txt"), whole);
    EXPECT_EQ(apptest::ReadFile(root + "/again.txt"), whole);
  }
  QoRptStreamSetSliceRowsForTest(0);
  QoRptSetClockForTest(nullptr);
  EXPECT_EQ(Accesses(), named);
  Unload();
}

// A report in slices keeps its rows in temporary files while it is made (the first walk's
// texts, the lines after a date that waits for the width, the reply lines of GETREPORT): each is
// gone when the command ends, and so is its name from those the program removes when it stops,
// which would otherwise fill with the names of files long gone, report after report.
TEST_F(ReportStyles, AReportInSlicesLeavesNoTemporaryFileOrNameBehind) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  const std::string spool = root + "/spool";
  fs::create_directory(spool);
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  setenv("TMPDIR", spool.c_str(), 1);
  const int held = pyx::platform::rememberedTempFileCount();
  const std::string day = " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 30\n";
  QoRptStreamSetSliceRowsForTest(16);
  for (const bool spooled : {true, false}) {
    QoRptStreamSpoolOffForTest(!spooled);
    for (int i = 0; i < 3; ++i) {
      const FileRun saved =
          RunFile("REPORT */Satellite/Sat1 SAVEAS \"Fixed Position\" " + root + "/fixed.txt" + day);
      EXPECT_EQ(saved.failed, 0) << saved.out;
      const QoTRptStreamCounts counts = QoRptStreamCountsOfLast();
      EXPECT_GT(counts.slices, 3);
      EXPECT_EQ(counts.spooledSlices, spooled ? counts.slices : 0);
      const FileRun asked = RunFile("GETREPORT */Satellite/Sat1 \"Fixed Position\"" + day);
      EXPECT_EQ(asked.failed, 0) << asked.out;
      EXPECT_GT(QoRptStreamCountsOfLast().slices, 3);
      EXPECT_EQ(pyx::platform::rememberedTempFileCount(), held) << (spooled ? "spooled" : "again");
    }
  }
  QoRptStreamSpoolOffForTest(false);
  QoRptStreamSetSliceRowsForTest(0);
  std::vector<std::string> left;
  for (const auto& f : fs::directory_iterator(spool)) left.push_back(f.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  if (was)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
  Unload();
}

// Run by the test below in a process of its own, whose temporary folder (PYX_FULL_TMP) is a
// file system of 32 KiB: the lines after a report's date wait there for the width, and one of
// them that does not all fit fails the save. Over reports a little smaller and larger than the
// folder, each is either the whole build's or refused with no file left, never saved short.
TEST_F(ReportStyles, ASavedReportWhoseSpoolFillsItsFolderIsRefused) {
  const char* full = std::getenv("PYX_FULL_TMP");
  if (!full) GTEST_SKIP() << "run in a process of its own by the test below";
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
  int refused = 0, whole = 0;
  for (int minutes = 44; minutes <= 59; ++minutes) {
    char span[96];
    std::snprintf(span, sizeof span,
                  " \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:%02d:00.00\" 10\n", minutes);
    const std::string cmd = "REPORT */Satellite/Sat1 SAVEAS \"Fixed Position\" ";
    QoRptStreamDisableForTest(true);
    ASSERT_EQ(RunFile(cmd + root + "/whole.txt" + span).failed, 0);
    QoRptStreamDisableForTest(false);
    QoRptStreamSetSliceRowsForTest(64);
    setenv("TMPDIR", full, 1);
    const FileRun r = RunFile(cmd + root + "/sliced.txt" + span);
    unsetenv("TMPDIR");
    QoRptStreamSetSliceRowsForTest(0);
    EXPECT_GT(QoRptStreamCountsOfLast().slices, 3) << minutes;
    if (r.failed) {
      ++refused;
      EXPECT_FALSE(fs::exists(root + "/sliced.txt")) << minutes;
    } else {
      ++whole;
      const std::string saved = apptest::ReadFile(root + "/sliced.txt");
      const std::string want = apptest::ReadFile(root + "/whole.txt");
      EXPECT_TRUE(saved == want) << minutes << " minutes: " << saved.size() << " bytes of "
                                 << want.size() << " saved as done";
    }
    std::error_code ec;
    fs::remove(root + "/sliced.txt", ec);
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(whole, 0);
  QoRptSetClockForTest(nullptr);
  Unload();
}

// The test above in a process of its own with a file system of its own for the temporary
// folder (where the system lets a user make one).
TEST_F(ReportStyles, ASavedReportWhoseSpoolFillsItsFolderIsRefusedInAProcessOfItsOwn) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const std::string dir = root + "/full";
  fs::create_directory(dir);
  const std::string cmd =
      "unshare -rm sh -c 'mount -t tmpfs -o size=32k none " + dir + " 2>/dev/null || exit 77; " +
      "PYX_FULL_TMP=" + dir + " exec " + self +
      " --gtest_filter=ReportStyles.ASavedReportWhoseSpoolFillsItsFolderIsRefused' 2>&1";
  FILE* run = popen(cmd.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string out;
  char buf[4096];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, run)) > 0;) out.append(buf, got);
  const int status = pclose(run);
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 127 ||
                            out.find("unshare:") != std::string::npos))
    GTEST_SKIP() << "no file system of its own for the test: " << out;
  const std::string tail = out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tail;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << tail;
}

TEST_F(ReportStyles, ReportLinesAskedForHoldNoMoreAtFourTimesTheRows) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoRptStreamSetSliceRowsForTest(256);
  struct Run {
    int step, rows;
    size_t peak, replyBytes;
    int64_t slices;
  };
  std::vector<Run> runs;
  for (int step : {60, 30, 15}) {
    const FileRun r = RunFile(
        "GETREPORT */Satellite/Sat1 \"Fixed Position\" \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 "
        "12:00:00.00\" " +
        std::to_string(step) + "\n");
    ASSERT_EQ(r.failed, 0) << r.out;
    runs.push_back({step, Rows(r), QoRptStreamCountsOfLast().peakBytes, r.out.size(),
                    QoRptStreamCountsOfLast().slices});
  }
  QoRptStreamSetSliceRowsForTest(0);
  for (const Run& r : runs) {
    SCOPED_TRACE("step " + std::to_string(r.step));
    const int rows = 86400 / r.step + 1;
    EXPECT_EQ(r.rows, rows);  // every row answered, after the count that says so
    EXPECT_EQ(r.slices, (rows + 255) / 256);
    EXPECT_GT(r.peak, 0u);
    EXPECT_LE(r.peak, runs[0].peak + runs[0].peak / 20);
  }
  EXPECT_LT(runs.back().peak * 3, runs.back().replyBytes);
  Unload();
}

// The rows of an access's reports over its intervals (each interval a piece of the section),
// saved and asked for with slices that split the pieces, span several of them or hold them all:
// the bytes the whole build writes, the rows gone a slice at a time. With statistics, those of
// each interval follow its rows and those over them all the last; Rel Position Velocity's
// light-time search goes on over the slices' ends as over the samples.
TEST_F(ReportStyles, AnAccessReportOverItsIntervalsGoesInSlicesAsTheWholeBuildWritesIt) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  // (from, to, style): the access's, and a satellite's eclipses, whose penumbra and umbra are
  // pieces that touch (the sample where one ends begins the next)
  std::vector<std::array<std::string, 3>> cases;
  for (const std::string& style : AccessStyles("*/Facility/Canberra", "*/Satellite/Sat1"))
    cases.push_back({"*/Facility/Canberra", "*/Satellite/Sat1", style});
  ASSERT_TRUE(ProviderStyle("Satellite", "Eclipse Solar Intensity", "EclipseSolarInt",
                            Full("*/Satellite/Cbers2")));
  cases.push_back({"*/Satellite/Cbers2", "", "Eclipse Solar Intensity"});
  QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
  auto command = [&](const std::string& verb, const std::array<std::string, 3>& c,
                     const std::string& file, int step) {
    const std::string to = c[1].empty() ? "" : " " + c[1];
    return (verb == "GETREPORT" ? "GETREPORT " + c[0] + " \"" + c[2] + "\"" + to
                                : "REPORT " + c[0] + " SAVEAS \"" + c[2] + "\" " + file + to) +
           " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" " + std::to_string(step) + "\n";
  };
  const std::string wholeFile = root + "/whole.txt", slicedFile = root + "/sliced.txt";
  for (const auto& c : cases) {
    const std::string& style = c[2];
    // the eclipses' provider works out the day's eclipses again for each slice: one step
    for (int step : c[1].empty() ? std::vector<int>{60} : std::vector<int>{60, 20}) {
      QoRptStreamDisableForTest(true);
      ASSERT_EQ(RunFile(command("REPORT", c, wholeFile, step)).failed, 0) << style;
      const FileRun wholeLines = RunFile(command("GETREPORT", c, "", step));
      QoRptStreamDisableForTest(false);
      const std::string whole = apptest::ReadFile(wholeFile);
      // the section's pieces: a header each, after a blank line but the first
      size_t pieces = 0;
      for (size_t at = whole.find("Time (UTCG)"); at != std::string::npos;
           at = whole.find("Time (UTCG)", at + 1))
        ++pieces;
      ASSERT_GT(pieces, 2u) << whole;
      // the statistics of each piece, then of them all
      if (style == "AER Stats" || style == "AER Refined") {
        size_t means = 0;
        for (size_t at = whole.find("Mean Elevation"); at != std::string::npos;
             at = whole.find("Mean Elevation", at + 1))
          ++means;
        EXPECT_EQ(means, pieces + 1) << whole;
        EXPECT_NE(whole.find("Global Statistics"), std::string::npos);
      }
      const int rows = Rows(wholeLines);
      ASSERT_GT(rows, 40);
      for (int64_t slice : {1, 7, 64, 100000}) {
        SCOPED_TRACE(style + ", step " + std::to_string(step) + ", slices of " +
                     std::to_string(slice));
        QoRptStreamSetSliceRowsForTest(slice);
        ASSERT_EQ(RunFile(command("REPORT", c, slicedFile, step)).failed, 0);
        EXPECT_EQ(QoRptStreamCountsOfLast().slices, (rows + slice - 1) / slice);
        EXPECT_EQ(apptest::ReadFile(slicedFile), whole);
        const FileRun lines = RunFile(command("GETREPORT", c, "", step));
        EXPECT_EQ(QoRptStreamCountsOfLast().slices, (rows + slice - 1) / slice);
        EXPECT_EQ(lines.out, wholeLines.out);
      }
    }
  }
  QoRptStreamSetSliceRowsForTest(0);
  QoRptSetClockForTest(nullptr);
  Unload();
}

// What an access's report over its intervals holds at once does not grow with its rows, with
// the statistics of each interval or without; nor does a satellite's over its eclipses.
TEST_F(ReportStyles, AnAccessReportOverItsIntervalsHoldsNoMoreAtFourTimesTheRows) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  // (from, to, style, the step and a quarter of it)
  std::vector<std::array<std::string, 5>> cases;
  for (const std::string& style : AccessStyles("*/Facility/Canberra", "*/Satellite/Sat1"))
    cases.push_back({"*/Facility/Canberra", " */Satellite/Sat1", style, "1", "0.25"});
  ASSERT_TRUE(ProviderStyle("Satellite", "Eclipse Solar Intensity", "EclipseSolarInt",
                            Full("*/Satellite/Cbers2")));
  cases.push_back({"*/Satellite/Cbers2", "", "Eclipse Solar Intensity", "8", "2"});
  QoRptStreamSetSliceRowsForTest(256);
  struct Run {
    size_t peak, bytes;
    int64_t slices;
  };
  for (const auto& [from, to, style, step, quarter] : cases) {
    SCOPED_TRACE(style);
    std::vector<Run> saved, asked;
    for (const std::string& at : {step, quarter}) {
      const std::string file = root + "/aer.txt";
      const std::string times =
          std::string(" \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" ") + at + "\n";
      const FileRun r =
          RunFile("REPORT " + from + " SAVEAS \"" + style + "\" " + file + to + times);
      ASSERT_EQ(r.failed, 0) << r.out;
      saved.push_back({QoRptStreamCountsOfLast().peakBytes, apptest::ReadFile(file).size(),
                       QoRptStreamCountsOfLast().slices});
      const FileRun l = RunFile("GETREPORT " + from + " \"" + style + "\"" + to + times);
      ASSERT_EQ(l.failed, 0) << l.out;
      asked.push_back(
          {QoRptStreamCountsOfLast().peakBytes, l.out.size(), QoRptStreamCountsOfLast().slices});
    }
    for (const std::vector<Run>* runs : {&saved, &asked}) {
      const std::vector<Run>& r = *runs;
      // four times the rows, in about four times the slices
      EXPECT_GE(r[1].slices, 3 * r[0].slices);
      EXPECT_GT(r[0].slices, 1);
      EXPECT_GT(r[0].peak, 0u);
      EXPECT_LE(r[1].peak, r[0].peak + r[0].peak / 20);
      EXPECT_LT(r[1].peak * 3, r[1].bytes);
    }
  }
  QoRptStreamSetSliceRowsForTest(0);
  Unload();
}

// Over an object the statistics are of the section's one piece; over an access, of each of its
// intervals and over them all.
TEST_F(ReportStyles, AReportWithStatisticsSavedInSlicesHoldsWhatTheWholeBuildHolds) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  const std::vector<std::string> named = Accesses();
  // class: (object, other, the path that answers the describe)
  std::map<std::string, std::vector<std::array<std::string, 3>>> targets;
  for (const auto& [cls, objs] : kObjects) targets[cls].push_back({objs.front(), "", ""});
  for (const auto& [from, to] : kPairs) targets["Access"].push_back({from, to, ""});
  int styles = 0, sliced = 0, refinedSliced = 0, accessSliced = 0;
  for (const auto& [cls, list] : targets) {
    QoErr e = 0;
    auto* providers =
        reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX", QO_LOCAL, "ClassDataRegistry",
                                             reinterpret_cast<QoWord>(cls.c_str()), e));
    ASSERT_NE(providers, nullptr) << cls;
    char* dir = QoRptMakeStyleDir(cls.c_str(), 1, e);
    ASSERT_NE(dir, nullptr) << cls;
    const std::string styleDir = dir;
    QoMMemFree(dir, e);
    for (int32_t i = 0; i < providers->count; ++i) {
      const auto& p = *static_cast<QoTRpDataProvider*>(providers->entries[i]);
      for (const auto& [obj, other, unused] : list) {
        SCOPED_TRACE(cls + " " + p.displayName + " over " + obj + " " + other);
        const std::string path = other.empty() ? Full(obj) : NamedAccess(named, obj, other);
        ASSERT_FALSE(path.empty()) << "no access of the pair";
        std::string group;
        std::vector<QoTRpDataElem> elems;
        QoTRpDataResult* a = nullptr;
        if (Describe(path, p.service, group, elems, a)) {
          const std::string text = StyleText(cls, "Stats", p, group, elems);
          // extrema of the samples (the provider not asked between them), and extrema the
          // provider refines between them
          apptest::WriteFile(styleDir + "/Stats_Sampled.rst",
                             WithStats(text, "Stats Sampled", 32, kEveryStat));
          apptest::WriteFile(styleDir + "/Stats_Refined.rst",
                             WithStats(text, "Stats Refined", 0, 1 | 2 | 4));
          const bool both = SavedInSlicesAsWhole("Stats Sampled", obj, other);
          sliced += both;
          refinedSliced += SavedInSlicesAsWhole("Stats Refined", obj, other);
          accessSliced += both && !other.empty();
          ++styles;
        }
        QoErr fe = 0;
        if (a) QoRpDataAnswerFree(a, 1, fe);
      }
    }
    std::error_code ec;
    fs::remove(styleDir + "/Stats_Sampled.rst", ec);
    fs::remove(styleDir + "/Stats_Refined.rst", ec);
  }
  std::printf(
      "%d of %d provider styles with statistics saved in slices, %d with refined extrema, %d over "
      "the intervals of an access\n",
      sliced, styles, refinedSliced, accessSliced);
  EXPECT_GT(styles, 300);
  EXPECT_GE(sliced, 115);
  // the statistics of each interval of an access and over them all go in slices
  EXPECT_GE(accessSliced, 37);
  // the extrema the provider refines are searched from the samples held apart, as the whole
  // build searches them
  EXPECT_EQ(refinedSliced, sliced);
  EXPECT_EQ(Accesses(), named);
  Unload();
}

TEST_F(ReportStyles, ASavedReportWithStatisticsHoldsNoMoreAtFourTimesTheRows) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoErr e = 0;
  char* dir = QoRptMakeStyleDir("Satellite", 1, e);
  ASSERT_NE(dir, nullptr);
  const std::string styleFile = std::string(dir) + "/Fixed_Position_Stats.rst";
  QoMMemFree(dir, e);
  apptest::WriteFile(styleFile,
                     WithStats(apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) +
                                                 "/PyxData/Styles/Satellite/Fixed_Position.rst"),
                               "Fixed Position Stats", 32, kEveryStat));
  QoRptStreamSetSliceRowsForTest(256);
  std::vector<size_t> peaks;
  std::string text;
  for (int step : {60, 15}) {
    const std::string file = root + "/fixed.txt";
    const FileRun r = RunFile("REPORT */Satellite/Sat1 SAVEAS \"Fixed Position Stats\" " + file +
                              " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" " +
                              std::to_string(step) + "\n");
    ASSERT_EQ(r.failed, 0) << r.out;
    const int64_t rows = 86400 / step + 1;
    EXPECT_EQ(QoRptStreamCountsOfLast().slices, (rows + 255) / 256) << step;
    peaks.push_back(QoRptStreamCountsOfLast().peakBytes);
    text = apptest::ReadFile(file);
  }
  QoRptStreamSetSliceRowsForTest(0);
  std::error_code ec;
  fs::remove(styleFile, ec);
  // the statistics follow the rows
  EXPECT_NE(text.find("Global Statistics"), std::string::npos);
  EXPECT_NE(text.find("Std Dev x"), std::string::npos);
  EXPECT_GT(peaks[0], 0u);
  EXPECT_LE(peaks[1], peaks[0] + peaks[0] / 20);
  EXPECT_LT(peaks[1] * 2, text.size());
  Unload();
}

TEST_F(ReportStyles,
       ExtremaRefinedBetweenTheSamplesAreSavedInSlicesHoldingNoMoreAtFourTimesTheRows) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  QoErr e = 0;
  char* dir = QoRptMakeStyleDir("Satellite", 1, e);
  ASSERT_NE(dir, nullptr);
  const std::string styleDir = dir;
  QoMMemFree(dir, e);
  const std::string fixed = apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) +
                                              "/PyxData/Styles/Satellite/Fixed_Position.rst");
  // Min and Max refined between the samples, and the same of the samples alone
  apptest::WriteFile(styleDir + "/Fixed_Refined.rst", WithStats(fixed, "Fixed Refined", 0, 1 | 2));
  apptest::WriteFile(styleDir + "/Fixed_Sampled.rst", WithStats(fixed, "Fixed Sampled", 32, 1 | 2));
  QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
  auto save = [&](const std::string& style, int step, const std::string& file) {
    const FileRun r = RunFile("REPORT */Satellite/Sat1 SAVEAS \"" + style + "\" " + file +
                              " \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" " +
                              std::to_string(step) + "\n");
    EXPECT_EQ(r.failed, 0) << r.out;
    const std::string text = apptest::ReadFile(file);
    return text.substr(std::min(text.size(), text.find("Global Statistics")));
  };
  std::vector<size_t> peaks;
  for (int step : {60, 15}) {
    SCOPED_TRACE("step " + std::to_string(step));
    QoRptStreamSetSliceRowsForTest(256);
    const std::string sliced = save("Fixed Refined", step, root + "/sliced.txt");
    const int64_t rows = 86400 / step + 1;
    EXPECT_EQ(QoRptStreamCountsOfLast().slices, (rows + 255) / 256);
    peaks.push_back(QoRptStreamCountsOfLast().peakBytes);
    QoRptStreamDisableForTest(true);
    const std::string whole = save("Fixed Refined", step, root + "/whole.txt");
    QoRptStreamSetSliceRowsForTest(256);
    EXPECT_EQ(apptest::ReadFile(root + "/sliced.txt"), apptest::ReadFile(root + "/whole.txt"));
    EXPECT_EQ(sliced, whole);
    // the refinement found rows between the samples: not the samples' own extrema
    ASSERT_FALSE(sliced.empty());
    EXPECT_NE(sliced, save("Fixed Sampled", step, root + "/sampled.txt"));
  }
  QoRptStreamSetSliceRowsForTest(0);
  QoRptSetClockForTest(nullptr);
  // the refinement holds the samples of the local searches under way, not the rows: four
  // times the rows hold no more (a row of the six columns and its time alone would be 56 bytes
  // more a row: 241 920 bytes here)
  const size_t rows60 = 86400 / 60 + 1, rows15 = 86400 / 15 + 1;
  EXPECT_GT(peaks[0], 0u);
  EXPECT_LE(peaks[1], peaks[0] + peaks[0] / 20);
  EXPECT_LT(peaks[1], peaks[0] + (rows15 - rows60) * 7 * 8 / 4);
  std::error_code ec;
  fs::remove(styleDir + "/Fixed_Refined.rst", ec);
  fs::remove(styleDir + "/Fixed_Sampled.rst", ec);
  Unload();
}

TEST_F(ReportStyles, AStyleOfEveryProviderRunsTwiceOverItsObjectsAndAccesses) {
  ASSERT_NO_FATAL_FAILURE(LoadScenario());
  const std::vector<std::string> named = Accesses();
  std::map<std::string, std::vector<std::pair<std::string, std::string>>>
      targets;  // class: (object, other)
  for (const auto& [cls, objs] : kObjects)
    for (const std::string& o : objs) targets[cls].push_back({o, ""});
  for (const auto& [from, to] : kPairs) targets["Access"].push_back({from, to});
  int styles = 0, answered = 0, sliced = 0, linesSliced = 0;
  for (const auto& [cls, list] : targets) {
    QoErr e = 0;
    auto* providers =
        reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX", QO_LOCAL, "ClassDataRegistry",
                                             reinterpret_cast<QoWord>(cls.c_str()), e));
    ASSERT_NE(providers, nullptr) << cls;
    char* dir = QoRptMakeStyleDir(cls.c_str(), 1, e);
    ASSERT_NE(dir, nullptr) << cls;
    const std::string styleDir = dir;
    QoMMemFree(dir, e);
    for (int32_t i = 0; i < providers->count; ++i) {
      const auto& p = *static_cast<QoTRpDataProvider*>(providers->entries[i]);
      const std::string name = std::string("Every ") + p.displayName;
      for (const auto& [obj, other] : list) {
        SCOPED_TRACE(cls + " " + p.displayName + " over " + obj + " " + other);
        std::string path = Full(obj);
        if (cls == "Access") {
          // the named access of the pair answers the describe
          path = NamedAccess(named, obj, other);
          ASSERT_FALSE(path.empty()) << "no access of the pair";
        }
        std::string group;
        std::vector<QoTRpDataElem> elems;
        QoTRpDataResult* a = nullptr;
        const bool described = Describe(path, p.service, group, elems, a);
        if (described) {
          // a file name holds the name with its blanks as underscores
          std::string file = name;
          std::replace(file.begin(), file.end(), ' ', '_');
          apptest::WriteFile(styleDir + "/" + file + ".rst", StyleText(cls, name, p, group, elems));
          const FileRun r = Twice(name, obj, other, true);
          sliced += SavedInSlicesAsWhole(name, obj, other);
          linesSliced += LinesInSlicesAsWhole(name, obj, other);
          ++styles;
          answered += r.failed == 0;
        }
        QoErr fe = 0;
        if (a) QoRpDataAnswerFree(a, 1, fe);
      }
    }
  }
  // every provider the build answers: the vehicles', places', sensors', accesses' and scenario's
  EXPECT_GT(styles, 200);
  EXPECT_EQ(answered, styles);
  std::printf("%d of %d provider styles saved in slices, %d asked for in slices\n", sliced, styles,
              linesSliced);
  EXPECT_GE(sliced, 139);
  EXPECT_GE(linesSliced, sliced);
  EXPECT_EQ(Accesses(), named);
  Unload();
}

}  // namespace
