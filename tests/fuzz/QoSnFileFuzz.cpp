// Sensor files and their mask files: the input is read as a sensor's .sn file (naming the
// input again as its mask file) and as a mask file on its own. The loaded sensor must hold a
// pattern and a pointing, its mask whole rows; it is saved, the saved file read by a second
// sensor, and that one's save must say the same.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnFile.h"
#include "objects/sensors/QoSnTypes.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSlot = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor";

QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  static int32_t word;
  return err = 0, reinterpret_cast<QoWord>(&word);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

void Install() {
  QoErr err;
  pyxfuzz::ResetAstro();
  QoUtObjectInit(err);
  static const QoTMethod plain[] = {{"NEW", Word, 0}, {"UNLOAD", Zero, 0}};
  for (const char* cls : {"Application", "Scenario", "Satellite"})
    QoUtDefineClass(cls, plain, 2, err);
  int32_t n = 0;
  const QoTMethod* m = QoSnMethods(&n);
  QoUtDefineClass("Sensor", m, n, err);
  if (err) pyxfuzz::Fault("the classes cannot be defined");
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite"}, {"Sensor"}});
  QoSnRegisterFamily(err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
  if (err) pyxfuzz::Fault("the tree cannot be made");
}

void Remove() {
  QoErr err;
  QoUtObjectShutdown(err);
  QoSnFreeFamily(err);
  QoSnResetPrefs();
  QoDbSubObjResetForTest();
  pyxfuzz::ResetAstro();
}

void CheckMask(const QoTAzElMask* m) {
  if (!m) return;
  if (m->count < 1 || !m->points) pyxfuzz::Fault("a mask without rows");
  for (int32_t i = 0; i < m->count; ++i) {
    const QoTAzElMaskPoint& p = m->points[i];
    if (p.count < 0 || (p.count > 0 && (!p.ranges || !p.elevations)))
      pyxfuzz::Fault("a mask row whose table is not there");
  }
}

QoTSensor* Load(const char* name, const std::string& dir) {
  QoErr err;
  QoUtCreateInst(kSlot, name, err);
  const std::string p = std::string(kSlot) + "/" + name;
  auto* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(p.c_str(), err));
  if (!sn) pyxfuzz::Fault("no sensor record");
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  QoErr e;
  ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, e);
  if (!sn->pattern || !sn->pattern->type || !sn->pattern->data)
    pyxfuzz::Fault("a sensor without a pattern");
  if (!sn->orient.pointing || !sn->orient.pointing->method)
    pyxfuzz::Fault("a sensor without a pointing");
  if (sn->mask) CheckMask(sn->mask->data);
  return sn;
}

// The same words, numbers equal to the last printed digit or so: a quaternion that was not
// of unit length is carried normalised, and its thirteen printed digits may move by one.
bool SameText(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string u, v;
  while (true) {
    const bool more = static_cast<bool>(x >> u);
    if (more != static_cast<bool>(y >> v)) return false;
    if (!more) return true;
    if (u == v) continue;
    char* eu = nullptr;
    char* ev = nullptr;
    const double p = std::strtod(u.c_str(), &eu), q = std::strtod(v.c_str(), &ev);
    if (*eu || *ev || !(std::fabs(p - q) <= 1e-11 * std::fmax(1.0, std::fabs(p)))) return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(dirs.in + "/sn1.sn", text);
  pyxfuzz::WriteFile(dirs.in + "/m.aem", text);
  pyxfuzz::WriteFile(dirs.out + "/m.aem", text);

  QoTSnMask mask{};
  mask.boresightAxis = 2;
  QoErr err = 0;
  QoSnReadMaskFile(&mask, "m.aem", dirs.in.c_str(), err);
  if (err && mask.data) pyxfuzz::Fault("a refused mask file left mask data");
  CheckMask(mask.data);
  QoAsDtedFreeMask(mask.data, err);
  QoMMemFree(mask.fileName, err);

  Install();
  QoTSensor* sn = Load("sn1", dirs.in);
  const std::string first = std::string(kSlot) + "/sn1";
  if (pyxfuzz::SaveObject(first, dirs.out) == 0) {
    std::error_code ec;
    fs::rename(dirs.out + "/sn1.sn", dirs.out + "/sn2.sn", ec);
    const std::string saved = pyxfuzz::ReadFile(dirs.out + "/sn2.sn");
    // a mask named elsewhere is not beside the saved file
    const bool sameMask =
        !sn->mask || !sn->mask->fileName || std::string(sn->mask->fileName) == "m.aem";
    if (!ec) {
      Load("sn2", dirs.out);
      if (pyxfuzz::SaveObject(std::string(kSlot) + "/sn2", dirs.out) == 0 && sameMask) {
        std::string again = pyxfuzz::ReadFile(dirs.out + "/sn2.sn");
        // the saved files differ only in the object's name
        const size_t at = again.find("Name            sn2");
        if (at != std::string::npos) again[at + 18] = '1';
        if (!SameText(again, saved)) pyxfuzz::Fault("a saved sensor reads back to another file");
      }
    }
  }
  Remove();
  QoUtErrorResetForTest();
  return 0;
}
