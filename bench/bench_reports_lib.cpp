// Listing the report styles of a satellite: 250 system and 250 user styles of two sections
// of three elements each, every one checked against the provider registry, with and
// without the filter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchRptWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"

namespace {

namespace fs = std::filesystem;

using namespace benchrpt;

// Fills a temporary directory with generated style files and times QoRptListStyles over them.
// World writes the files from StyleText and then builds a small object tree with one satellite and
// one registered provider, so that the elements named in the files can be checked. It is a static
// in TheWorld, so both filter settings share one setup, and its destructor removes the directory.
std::string StyleText(int i) {
  std::string t = "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\tStyle " + std::to_string(i) +
                  "\n\nBEGIN ClassId\n\tClass\t\tSatellite\nEND ClassId\n\nBEGIN Header\n"
                  "\tStyleType\t\t0\n\tNumSections\t\t2\nEND Header\n";
  for (int s = 0; s < 2; ++s) {
    // Odd styles get 258, which is 2 with the bit 256 added. World puts the odd ones in the
    // install tree, so the two groups differ in place and in mask.
    t += "\nBEGIN Section\n\tPropMask\t\t" + std::string(i % 2 ? "258" : "2") +
         "\n\tNumLines\t\t1\n\nBEGIN Line\n\tNumElements\t\t3\n";
    // The names must stay three in number, as NumElements above is written as a literal 3.
    for (const char* e : {"Time", "x", "y"})
      t += std::string("\nBEGIN Element\n\tName\t\tCartesian Position-Fixed-") + e +
           "\n\tService\t\tCartPos\n\tElement\t\t" + e + "\n\tUseScenUnits\t\tYes\nEND Element\n";
    t += "END Line\nEND Section\n";
  }
  return t + "END ReportStyle\n\n";
}

struct World {
  World() {
    char tmpl[] = "/tmp/pyxbenchXXXXXX";
    // mkdtemp replaces the X characters in tmpl itself, so the buffer must be a writable array.
    root = ::mkdtemp(tmpl);
    g_home = root + "/install";
    g_user = root + "/user";
    for (int i = 0; i < 500; ++i) {
      // Style 3 goes to install/PyxData/Styles/Satellite and style 4 to user/Styles/Satellite, 250
      // files in each.
      const std::string dir =
          (i % 2 ? g_home + "/PyxData/Styles" : g_user + "/Styles") + "/Satellite";
      fs::create_directories(dir);
      FILE* f = std::fopen((dir + "/Style_" + std::to_string(i) + ".rst").c_str(), "wb");
      const std::string text = StyleText(i);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    QoErr err;
    QoUtObjectInit(err);
    static const QoTMethod app[] = {
        {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"Home", HomeH, 0}, {"PyxDir", PyxDirH, 0}};
    QoTHandle def = QoUtDefineClass("Application", app, 4, err);
    int32_t n;
    const QoTMethod* m = QoRpRegistryMethods(&n);
    QoUtAddClassExt(def, "Registry", m, n, err);
    static const QoTMethod sat[] = {{"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}};
    QoUtDefineClass("Satellite", sat, 2, err);
    // The second group is opened right after Application is added, which nests Satellite under it;
    // the two pops close both groups before the tree is built from the top.
    QoTHandle top = QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Application", err), err);
    QoUtCreateGroup(1, err);
    QoUtAddToGroup(QoUtCreateClass("Satellite", err), err);
    QoUtPopGroup(err);
    QoUtPopGroup(err);
    QoUtBuildClassTree(top, err);
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Satellite", "sat", err);
    // "CartPos" has to match the Service written by StyleText, or the styles' elements would name
    // an unregistered provider.
    QoRpDataRegAddService("Satellite", "Cartesian Position", "CartPos", 2, err);
    sat_ = QoUtGetInstData("/Application/PYX/Satellite/sat", err);
  }
  ~World() {
    QoErr err;
    // The objects are shut down before their directories are removed.
    QoUtObjectShutdown(err);
    fs::remove_all(root);
  }
  std::string root;
  QoWord sat_ = 0;
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_ListStyles(benchmark::State& state) {
  World& w = TheWorld();
  const int32_t filter = static_cast<int32_t>(state.range(0));
  int32_t count = 0;
  for (auto _ : state) {
    QoErr err;
    QoTList* list = QoRptListStyles(w.sat_, QO_RPT_KIND_REPORT, filter, err);
    count = list ? list->count : 0;
    QoUtListDelete(list, err);
  }
  state.counters["styles"] = count;
}
BENCHMARK(BM_ListStyles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
