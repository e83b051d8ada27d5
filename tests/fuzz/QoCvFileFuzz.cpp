// Coverage definition files: the input is read as a coverage definition's .cv file and
// resolved, the object is saved to another folder, and the saved file is read back by a
// second definition, which must lay out the same grid. A grid of the file has finite
// resolutions above 0.
#include <cmath>
#include <filesystem>

#include "CoverageFuzzSupport.h"
#include "addons/coverage/QoCov.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSlot = "/Application/PYX/Scenario/s1/CoverageDefinition";

void Install() {
  cvfuzz::DefineScenarioClasses();
  QoErr err;
  int32_t n = 0;
  const QoTMethod* cv = QoCvCustGridHooks(&n);
  QoUtAddClassMethods("CoverageDefinition", cv, n, err);
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite", "CoverageDefinition"}});
  cvfuzz::MakeScenario();
}

QoTCvDefinition* Load(const char* name, const std::string& dir, QoErr& err) {
  bool made = false;
  err = pyxfuzz::LoadObject(kSlot, name, dir, false, "LOADPP", &made);
  if (!made) pyxfuzz::Fault("a coverage definition cannot be made");
  const std::string p = std::string(kSlot) + "/" + name;
  QoErr e = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(p.c_str(), e));
  if (d && !err && d->grid.regions && (!(d->grid.latRes > 0) || !std::isfinite(d->grid.latRes)))
    pyxfuzz::Fault("a grid was built with a resolution that is not above 0");
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  pyxfuzz::WriteFile(dirs.in + "/cv.cv", pyxfuzz::Bytes(data, size));
  Install();
  QoErr err = 0;
  QoTCvDefinition* d = Load("cv", dirs.in, err);
  if (d && !err && pyxfuzz::SaveObject(std::string(kSlot) + "/cv", dirs.out) == 0) {
    std::error_code ec;
    fs::rename(dirs.out + "/cv.cv", dirs.out + "/cv2.cv", ec);
    QoErr e2 = 0;
    // If the rename failed there is nothing to read back, and the null pointer skips the
    // comparison below.
    QoTCvDefinition* d2 = ec ? nullptr : Load("cv2", dirs.out, e2);
    QoErr ne = 0;
    // The grids are compared by their number of regions: 6 against 5 faults. Both definitions stay
    // loaded until the shutdown, so d is still valid here.
    if (d2 && !e2 &&
        QoUtListNumEntries(d->grid.regions, ne) != QoUtListNumEntries(d2->grid.regions, ne))
      pyxfuzz::Fault("the saved file lays out another grid");
  }
  QoErr e = 0;
  // Ends the life of both definitions, so d must not be used from here on; the registries are
  // freed only afterwards.
  QoUtObjectShutdown(e);
  QoCvFreeRegistries();
  QoCvPrefsResetForTest();
  QoUtErrorResetForTest();
  return 0;
}
