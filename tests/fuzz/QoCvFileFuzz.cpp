// Coverage definition files: the input is read as a coverage definition's .cv file and
// resolved, the object is saved to another folder, and the saved file is read back by a
// second definition, which must lay out the same grid. A grid of the file has finite
// resolutions above 0.
#include <cmath>
#include <filesystem>

#include "ObjectFuzzSupport.h"
#include "addons/coverage/QoCov.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kSlot = "/Application/PYX/Scenario/s1/CoverageDefinition";

// Handed out by address, not copied: each caller of GetInterval sees this one object, and a change
// made through the pointer would last into the next input.
QoTUtInterval gInterval{0, 86400, 0, nullptr};

// The data word 1 only means "not null". It is no address and must never be dereferenced.
QoWord One(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord None(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// The path is fixed, not looked up from the data word: One gives the same word to every plain
// instance, so the word could not tell them apart.
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&gInterval);
}

constexpr QoTMethod kPlain[] = {{"NEW", One, 0}, {"UNLOAD", None, 0}};
constexpr QoTMethod kScenario[] = {
    {"NEW", One, 0}, {"UNLOAD", None, 0}, {"RootPath", RootPath, 0}, {"GetInterval", Interval, 0}};

// The grid hooks are added to a class that must already be defined, and the instances need both
// the classes and the tree. The counts 2 and 4 must follow the sizes of kPlain and kScenario.
void Install() {
  QoErr err;
  QoUtObjectInit(err);
  int32_t n = 0;
  const QoTMethod* cv = QoCvMethods(&n);
  QoUtDefineClass("Application", kPlain, 2, err);
  QoUtDefineClass("Scenario", kScenario, 4, err);
  QoUtDefineClass("Satellite", kPlain, 2, err);
  QoUtDefineClass("CoverageDefinition", cv, n, err);
  cv = QoCvCustGridHooks(&n);
  QoUtAddClassMethods("CoverageDefinition", cv, n, err);
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite", "CoverageDefinition"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat", err);
  QoCvRegisterAll(err);
  if (err) pyxfuzz::Fault("the coverage registries cannot be made");
}

// err carries the result of LOAD alone; a failure in LOADPP goes to e and is not reported. Failing
// to create the object is a fault, since no input has been read by then.
QoTCvDefinition* Load(const char* name, const std::string& dir, QoErr& err) {
  QoErr e = 0;
  QoUtCreateInst(kSlot, name, e);
  if (e) pyxfuzz::Fault("a coverage definition cannot be made");
  const std::string p = std::string(kSlot) + "/" + name;
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  err = 0;
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, e);
  auto* d = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(p.c_str(), e));
  // Written as !(x > 0) so that NaN is caught too, which x <= 0 would let through; isfinite then
  // rules out infinity. A definition that failed to load or has no regions is not judged.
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
