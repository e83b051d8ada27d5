// Planet and star files and the external ephemeris files a planet names: the input is read
// as a planet's .pl file, as a star's .st file and as an ephemeris file given to a planet;
// each object is saved to another folder, and the saved file is read back by a second
// object of its class.
#include <filesystem>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoDbSubObj.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoPl.h"
#include "support/PyxTestClasses.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlSlot = "/Application/PYX/Scenario/s1/Planet";
constexpr const char* kStSlot = "/Application/PYX/Scenario/s1/Star";

// A function-local static keeps the text alive between calls. HomeH hands out its c_str(), so a
// pointer it returned holds only until Install assigns the next home.
std::string& Home() {
  static std::string home;
  return home;
}
// Answers NEW for both Application and Scenario with the address of one static word, a non-null
// handle that outlives the instance. UNLOAD is Zero for both, so nothing here frees it.
QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord HomeH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(Home().c_str());
}
// Entries 0, 8 and 9 are 1 and the other 25 are zero. The array is static because callers get its
// address, and every call hands out the same one.
QoWord Flags(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t flags[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  return err = 0, reinterpret_cast<QoWord>(flags);
}

void Reset() {
  QoErr e;
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoPlResetForTest();
  QoAsEclipseForgetSun();
  QoDbSubObjResetForTest();
  pyxfuzz::ResetAstro();
}

void Install(const std::string& home) {
  Home() = home;
  Reset();
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoUtObjectInit(err);
  static const QoTMethod app[] = {
      {"NEW", Word, 0}, {"UNLOAD", Zero, 0}, {"Home", HomeH, 0}, {"Database", HomeH, 0}};
  QoUtDefineClass("Application", app, 4, err);
  static const QoTMethod scen[] = {
      {"NEW", Word, 0}, {"UNLOAD", Zero, 0}, {"ParentSeg", Zero, 0}, {"GetDspFlgs", Flags, 0}};
  QoUtDefineClass("Scenario", scen, 4, err);
  pyxtest::DefineClassTables("Planet", {QoPlMethods, QoPlGfxMethods}, err);
  if (!err) pyxtest::DefineClassTables("Star", {QoStMethods, QoStGfxMethods}, err);
  if (err) pyxfuzz::Fault("the planet classes cannot be defined");
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Planet", "Star"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  if (err) pyxfuzz::Fault("the planet tree cannot be made");
}

// The object tree goes down before Reset clears the graphics, planet and astro state its objects
// were built on.
void Remove() {
  QoErr err;
  QoUtObjectShutdown(err);
  Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(dirs.in + "/p.pl", text);
  pyxfuzz::WriteFile(dirs.in + "/s.st", text);
  pyxfuzz::WriteFile(dirs.in + "/ephem.e", text);
  Install(dirs.in);
  std::error_code ec;
  const struct {
    const char* slot;
    const char* name;
    const char* back;
    const char* suffix;
  } objects[] = {{kPlSlot, "p", "p2", ".pl"}, {kStSlot, "s", "s2", ".st"}};
  for (const auto& o : objects)
    pyxfuzz::LoadSaveLoad(o.slot, o.name, o.back, o.suffix, dirs, true, "LoadPP");
  // the input as the external ephemeris of a planet, saved with it and read back
  QoErr err;
  QoUtCreateInst(kPlSlot, "x", err);
  const std::string x = std::string(kPlSlot) + "/x";
  const std::string ephem = dirs.in + "/ephem.e";
  ExecFirst(x.c_str(), QO_LOCAL, "LoadExtEph", reinterpret_cast<QoWord>(ephem.c_str()), err);
  if (!err && pyxfuzz::SaveObject(x, dirs.out) == 0) {
    fs::rename(dirs.out + "/x.pl", dirs.out + "/x2.pl", ec);
    if (!ec) pyxfuzz::LoadObject(kPlSlot, "x2", dirs.out, true, "LoadPP");
  }
  Remove();
  QoUtErrorResetForTest();
  return 0;
}
