// Figure-of-merit files: the input is read as a figure of merit's .fm file (with its graphics
// record), the object is saved to another folder, and the saved file is read back by a second
// figure of merit, which must hold the same type, rule and levels. A legend format read is
// always one a double may be printed with.
#include <cmath>
#include <filesystem>

#include "CoverageFuzzSupport.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmContour.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "support/PyxTestClasses.h"

namespace fs = std::filesystem;

namespace {

using cvfuzz::kScen;
constexpr const char* kSlot = "/Application/PYX/Scenario/s1/CoverageDefinition/cov/FigureOfMerit";

void Install() {
  cvfuzz::DefineScenarioClasses();
  QoErr err;
  pyxtest::DefineClassTables("FigureOfMerit", {QoFmMethods, QoFmTypeHooks, QoFmGfxMethods}, err);
  pyxfuzz::InstallClassTree(
      {{"Application"}, {"Scenario"}, {"Satellite", "CoverageDefinition"}, {"FigureOfMerit"}});
  cvfuzz::MakeScenario();
  QoUtCreateInst((std::string(kScen) + "/CoverageDefinition").c_str(), "cov", err);
  if (err) pyxfuzz::Fault("the coverage definition cannot be made");
}

QoTFmDefinition* Load(const char* name, const std::string& dir, QoErr& err) {
  bool made = false;
  err = pyxfuzz::LoadObject(kSlot, name, dir, true, "LOADPP", &made);
  if (!made) pyxfuzz::Fault("a figure of merit cannot be made");
  const std::string p = std::string(kSlot) + "/" + name;
  QoErr e = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(QoUtGetInstData(p.c_str(), e));
  if (fm && fm->gfx)
    for (const QoTFmLegend* l : {fm->gfx->staticLegend, fm->gfx->dynamicLegend})
      if (!QoFmFormatIsSafe(l->format))
        pyxfuzz::Fault("a legend format that is no format of one double");
  return fm;
}

// A null list counts as -1 and an empty one as 0, so a list that vanishes or appears between save
// and reload shows up as a difference.
int32_t Count(const QoTList* l) { return l ? l->count : -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  pyxfuzz::WriteFile(dirs.in + "/fm.fm", pyxfuzz::Bytes(data, size));
  Install();
  QoErr err = 0;
  QoTFmDefinition* a = Load("fm", dirs.in, err);
  if (a && !err && pyxfuzz::SaveObject(std::string(kSlot) + "/fm", dirs.out) == 0) {
    std::error_code ec;
    // The second object is named fm2 and loads the file of that name, so the saved file is renamed
    // first. If the rename fails, the comparison is skipped.
    fs::rename(dirs.out + "/fm.fm", dirs.out + "/fm2.fm", ec);
    QoErr e2 = 0;
    QoTFmDefinition* b = ec ? nullptr : Load("fm2", dirs.out, e2);
    if (b && !e2) {
      // Types match when both are absent or when their names are equal; a type present on one side
      // only is a mismatch.
      const bool sameType = (!a->type && !b->type) ||
                            (a->type && b->type && std::string(a->type->name) == b->type->name);
      // The threshold is compared exactly, so the saved text has to bring back the very same
      // double.
      if (!sameType || a->satisfactionType != b->satisfactionType || a->threshold != b->threshold ||
          Count(a->gfx->staticContours) != Count(b->gfx->staticContours) ||
          a->gfx->accumulation != b->gfx->accumulation)
        pyxfuzz::Fault("the saved file reads back as another figure of merit");
    }
  }
  QoErr e = 0;
  // The objects go before the registries they were built on. The pointers a and b must not be used
  // after this call.
  QoUtObjectShutdown(e);
  QoCvFreeRegistries();
  QoCvPrefsResetForTest();
  QoUtErrorResetForTest();
  return 0;
}
