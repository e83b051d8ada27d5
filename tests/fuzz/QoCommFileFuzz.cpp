// Transmitter and receiver files: the input is read as a transmitter's .x and a receiver's
// .r file; each object is saved and the saved file read back by a second object. What a load
// leaves holds together: coefficient arrays of order + 1 values, an antenna only in the
// complex model, gain/loss totals that are the sums of their lists.
#include <cmath>
#include <filesystem>
#include <vector>

#include "ObjectFuzzSupport.h"
#include "addons/comm/QoXmtr.h"
#include "core/QoMMem.h"
#include "support/PyxTestClasses.h"

namespace fs = std::filesystem;

namespace {

// Every instance of a plain class gets the address of the same static integer as its data word, so
// the word is non-null and must not be freed.
QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t w;
  return reinterpret_cast<QoWord>(&w);
}

const char* kSlot = "/Application/A/Facility/f";

// A null list sums to 0. Values are added from the first entry on, and the order matters to the
// exact comparison in Check: in doubles (0.1 + 0.2) + 0.3 gives 0.6000000000000001, but (0.3 +
// 0.2) + 0.1 gives 0.6.
double Sum(const QoTList* l) {
  double s = 0;
  for (int32_t i = 0; l && i < l->count; ++i)
    s += static_cast<const QoTRfGainLoss*>(l->entries[i])->value;
  return s;
}

// The class name inside the path decides which record type the data is cast to, so the path must
// be the full one that Load builds.
void Check(const std::string& path) {
  QoErr e = 0;
  void* d = reinterpret_cast<void*>(QoUtGetInstData(path.c_str(), e));
  if (!d) return;
  if (path.find("Transmitter") != std::string::npos) {
    auto* x = static_cast<QoTXmtr*>(d);
    // Order 0 is still a polynomial of one value, so a null array is a fault at every order.
    if (x->pwrXferOrder < 0 || x->pwrXferOrder > 20 || !x->pwrXferCoeff)
      pyxfuzz::Fault("a power transfer polynomial out of bounds");
    if (x->freqShiftOrder < 0 || x->freqShiftOrder > 20 || !x->freqShiftCoeff)
      pyxfuzz::Fault("a frequency shift polynomial out of bounds");
    if ((x->antenna != nullptr) != (x->model == QO_XM_COMPLEX))
      pyxfuzz::Fault("an antenna that does not match the model");
    // Without a list the total is not checked, whatever it holds.
    if (x->postTotal != Sum(x->postGainLoss) && x->postGainLoss)
      pyxfuzz::Fault("a total that is not its list's sum");
  } else {
    auto* r = static_cast<QoTRcvr*>(d);
    if ((r->antenna != nullptr) != (r->model == QO_XM_COMPLEX))
      pyxfuzz::Fault("an antenna that does not match the model");
    if (r->noise.count < 0 || (r->noise.count > 0 && !r->noise.elevations))
      pyxfuzz::Fault("a noise table without values");
  }
}

std::vector<QoTAntGfx*>& Records() {
  static std::vector<QoTAntGfx*> r;
  return r;
}

// Check also runs after a LOAD that reports an error, since a refused file must leave a consistent
// object too.
QoErr Load(const char* cls, const char* name, const std::string& dir) {
  QoErr err = 0;
  const std::string slot = std::string(kSlot) + "/" + cls;
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) return err;
  const std::string p = slot + "/" + name;
  // with a graphics record, so that the Graphics block is read too
  QoErr ge = 0;
  auto* gfx = QoMMemNew<QoTAntGfx>(ge);
  Records().push_back(gfx);
  // The record has to be attached before LOAD runs. Its error goes to ge, which keeps it out of
  // the result returned.
  ExecFirst(p.c_str(), QO_LOCAL, "SetGfxData", reinterpret_cast<QoWord>(gfx), ge);
  QoTLoadRequest req{p.c_str(), dir.c_str(), 1, 0};
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  Check(p);
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(dirs.in + "/t.x", text);
  pyxfuzz::WriteFile(dirs.in + "/r.r", text);
  QoErr err = 0;
  QoUtObjectInit(err);
  QoCoRegisterBuiltinModulations(err);
  QoAntennaRegisterBuiltinTypes(err);
  static const QoTMethod plain[] = {{"NEW", Word, 0}};
  QoUtDefineClass("Application", plain, 1, err);
  QoUtDefineClass("Facility", plain, 1, err);
  pyxtest::DefineClassTables("Transmitter", {QoXmtrMethods}, err);
  pyxtest::DefineClassTables("Receiver", {QoRcvrMethods}, err);
  pyxfuzz::InstallClassTree({{"Application"}, {"Facility"}, {"Transmitter", "Receiver"}});
  QoUtCreateInst("/Application", "A", err);
  // Parents come first: these two instances make up the path in kSlot, under which Load creates
  // its objects.
  QoUtCreateInst("/Application/A/Facility", "f", err);
  const struct {
    const char* cls;
    const char* name;
    const char* back;
    const char* suffix;
  } objs[] = {{"Transmitter", "t", "t2", ".x"}, {"Receiver", "r", "r2", ".r"}};
  std::error_code ec;
  for (const auto& o : objs) {
    Load(o.cls, o.name, dirs.in);
    const std::string p = std::string(kSlot) + "/" + o.cls + "/" + o.name;
    QoTDbSaveRequest req{p.c_str(), dirs.out.c_str(), 0, 0, 1, 0, 0};
    QoErr se = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), se);
    // A refused save is no fault; the loop goes on to the next object.
    if (se) continue;
    // The first object still exists, so the second needs another name: t.x becomes t2.x, the file
    // for object t2.
    fs::rename(dirs.out + "/" + o.name + o.suffix, dirs.out + "/" + o.back + o.suffix, ec);
    if (!ec) Load(o.cls, o.back, dirs.out);
  }
  // Shutdown comes before the antenna types and modulations are freed, while the objects still
  // exist.
  QoUtObjectShutdown(err);  // the objects free their graphics records
  Records().clear();
  QoAntennaFreeTypes(err);
  QoCoFreeModulations(err);
  QoUtErrorResetForTest();
  return 0;
}
