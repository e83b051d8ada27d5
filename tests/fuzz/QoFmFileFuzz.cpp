// Figure-of-merit files: the input is read as a figure of merit's .fm file (with its graphics
// record), the object is saved to another folder, and the saved file is read back by a second
// figure of merit, which must hold the same type, rule and levels. A legend format read is
// always one a double may be printed with.
#include <cmath>
#include <filesystem>

#include "ObjectFuzzSupport.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmContour.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kSlot = "/Application/PYX/Scenario/s1/CoverageDefinition/cov/FigureOfMerit";

// Static because the GetInterval handler returns its address, which must stay valid after the
// handler has returned.
QoTUtInterval gInterval{0, 86400, 0, nullptr};

// The comma operator clears err and then yields 1, the data word of instances that have no record
// of their own.
QoWord One(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord None(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoDbNewText(kScen, err));
}
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&gInterval);
}

constexpr QoTMethod kPlain[] = {{"NEW", One, 0}, {"UNLOAD", None, 0}};
constexpr QoTMethod kScenario[] = {
    {"NEW", One, 0}, {"UNLOAD", None, 0}, {"RootPath", RootPath, 0}, {"GetInterval", Interval, 0}};

// Builds the object tree that kSlot needs: classes first, then instances from parent to child,
// with the coverage registries filled before the coverage definition is created. A failure in
// these last two steps is a fault of the set-up, not of the input, so it stops the run.
void Install() {
  QoErr err;
  QoUtObjectInit(err);
  int32_t n = 0;
  const QoTMethod* cv = QoCvMethods(&n);
  QoUtDefineClass("Application", kPlain, 2, err);
  QoUtDefineClass("Scenario", kScenario, 4, err);
  QoUtDefineClass("Satellite", kPlain, 2, err);
  QoUtDefineClass("CoverageDefinition", cv, n, err);
  // The pointer and n are reused for each table, so a table must be handed over before the next
  // one is fetched. FigureOfMerit is built from three of them: its own methods, the type hooks and
  // the graphics methods.
  cv = QoFmMethods(&n);
  QoUtDefineClass("FigureOfMerit", cv, n, err);
  cv = QoFmTypeHooks(&n);
  QoUtAddClassMethods("FigureOfMerit", cv, n, err);
  cv = QoFmGfxMethods(&n);
  QoUtAddClassMethods("FigureOfMerit", cv, n, err);
  pyxfuzz::InstallClassTree(
      {{"Application"}, {"Scenario"}, {"Satellite", "CoverageDefinition"}, {"FigureOfMerit"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat", err);
  QoCvRegisterAll(err);
  if (err) pyxfuzz::Fault("the coverage registries cannot be made");
  QoUtCreateInst((std::string(kScen) + "/CoverageDefinition").c_str(), "cov", err);
  if (err) pyxfuzz::Fault("the coverage definition cannot be made");
}

// Creates the instance, then sends InitGfx ahead of LOAD so that the file is read with a graphics
// record in place, and LOADPP after it. The caller gets the error of LOAD alone, since a refused
// input is a normal outcome, whereas an instance that cannot be made is a fault.
QoTFmDefinition* Load(const char* name, const std::string& dir, QoErr& err) {
  QoErr e = 0;
  QoUtCreateInst(kSlot, name, e);
  if (e) pyxfuzz::Fault("a figure of merit cannot be made");
  const std::string p = std::string(kSlot) + "/" + name;
  ExecFirst(p.c_str(), QO_LOCAL, "InitGfx", 0, e);
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  err = 0;
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, e);
  auto* fm = reinterpret_cast<QoTFmDefinition*>(QoUtGetInstData(p.c_str(), e));
  // The formats are checked whatever LOAD returned, so a file refused halfway must not leave a bad
  // one behind either.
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
