// Chain and constellation files: the first byte picks the class (bit 0: constellation) and
// the availability matrix switch (bit 1: CHAINS30 set); the rest is read as the object's file
// in a scenario of three facilities, the object is saved to another folder, and the saved
// file is read back by a second object. A matrix read must be as large as its size says
// and that size the member count; every cell's type must be a registered one.
#include <string>

#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "app/QoPyxRegAvail.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "support/PyxTestClasses.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// Set from each input before anything loads; it is a global because the hook takes a plain
// function, which cannot capture.
bool g_chains30 = false;
// Answers for CHAINS30 alone and gives null for every other name, so the machine's real
// environment does not steer a run.
const char* Env(const char* name) {
  return g_chains30 && std::string(name) == "CHAINS30" ? "1" : nullptr;
}

// Application and Scenario share this one static word as instance data, which is why their UNLOAD
// is Zero: there is nothing to free.
QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootPath(const char*, QoWord data, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoUtGetInstPath(data, err));
}
// Each call hands out a fresh block of two doubles; if the allocation fails the result is 0 and
// err is the allocator's.
QoWord Period(const char*, QoWord, QoWord, QoErr& err) {
  auto* d = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  if (d) d[1] = 86400;
  return reinterpret_cast<QoWord>(d);
}
struct Rec {
  int32_t unused;
};
constexpr auto RecNew = pyxtest::RecordNew<Rec>;
constexpr auto RecUnload = pyxtest::RecordUnload;

// Classes are defined before the tree that names them, and the tree before its instances, parents
// first.
void Install() {
  QoErr err = 0;
  QoGxSegResetForTest();
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", Word, 0}, {"UNLOAD", Zero, 0}};
  QoUtDefineClass("Application", app, 2, err);
  static const QoTMethod scen[] = {{"NEW", Word, 0},
                                   {"UNLOAD", Zero, 0},
                                   {"RootPath", RootPath, 0},
                                   {"TimePeriod", Period, 0},
                                   {"ParentSeg", Zero, 0}};
  QoUtDefineClass("Scenario", scen, 5, err);
  static const QoTMethod fac[] = {{"NEW", RecNew, 0}, {"UNLOAD", RecUnload, 0}};
  QoUtDefineClass("Facility", fac, 2, err);
  pyxtest::DefineClassTables("Chain", {QoChChainMethods, QoChChainGfxMethods}, err);
  if (!err) pyxtest::DefineClassTables("Constellation", {QoChConstellationMethods}, err);
  if (err) pyxfuzz::Fault("the chain classes cannot be defined");
  pyxfuzz::InstallClassTree(
      {{"Application"}, {"Scenario"}, {"Facility", "Chain", "Constellation"}});
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  // The facilities exist before the object is read, so a file can name f1, f2 or f3 as members.
  for (const char* f : {"f1", "f2", "f3"})
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), f, err);
  if (err) pyxfuzz::Fault("the chain tree cannot be made");
}

// The checks run whenever an instance was made, even if the load reported an error: a half-read
// file must still leave a consistent record.
QoErr Load(const char* cls, const char* name, const std::string& dir) {
  const std::string slot = std::string(kScen) + "/" + cls;
  bool made = false;
  const QoErr err = pyxfuzz::LoadObject(slot, name, dir, true, "LOADPP", &made);
  if (!made) return err;
  const std::string p = slot + "/" + name;
  // A separate error variable keeps the lookup from overwriting the load's result, which is
  // returned.
  QoErr e = 0;
  const QoTChain* ch = QoChRec(QoUtGetInstData(p.c_str(), e));
  if (!ch) pyxfuzz::Fault("the record went");
  if ((ch->matrix == nullptr) != (ch->matrixSize == 0))
    pyxfuzz::Fault("a matrix size without its matrix");
  // With three members the size must be 3, giving the 9 cells walked below.
  if (ch->matrix && ch->matrixSize != QoChMemberCount(ch))
    pyxfuzz::Fault("a matrix not the member count");
  for (int32_t i = 0; ch->matrix && i < ch->matrixSize; ++i)
    for (int32_t j = 0; j < ch->matrixSize; ++j) {
      const QoTChAvailCell& c = ch->matrix[i][j];
      // A cell may have no type; one that is set is looked up again by its name.
      if (c.type && !QoChFindAvailType(c.type->name)) pyxfuzz::Fault("a cell of an unknown type");
    }
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there are no switches to read, and size - 1 below would wrap around.
  if (size < 1) return 0;
  pyxfuzz::QuietPosts();
  // A first byte of 3 gives a constellation with CHAINS30 set, 2 a chain with it, 0 a chain
  // without.
  const bool constellation = data[0] & 1;
  g_chains30 = (data[0] & 2) != 0;
  QoChSetGetEnvForTest(Env);
  QoErr e = 0;
  // Types must be registered before the load, because Load looks up each cell's type among them.
  QoPyxRegisterAvailTypes(e);
  Install();
  const pyxfuzz::InOut dirs;
  const char* cls = constellation ? "Constellation" : "Chain";
  const char* suffix = constellation ? ".cn" : ".c";
  // A one-byte input is still run, as an empty file.
  pyxfuzz::WriteFile(dirs.in + "/a" + suffix, pyxfuzz::Bytes(data + 1, size - 1));
  pyxfuzz::LoadSaveLoad(std::string(kScen) + "/" + cls, "a", "b", suffix, dirs,
                        [cls](const std::string&, const char* name, const std::string& dir) {
                          return Load(cls, name, dir);
                        });
  // The objects go before the availability types, since matrix cells point at those types.
  QoUtObjectShutdown(e);
  QoGxSegResetForTest();
  QoChFreeAvailTypes(e);
  QoChFileResetForTest();
  QoChSetGetEnvForTest(nullptr);
  QoUtErrorResetForTest();
  return 0;
}
