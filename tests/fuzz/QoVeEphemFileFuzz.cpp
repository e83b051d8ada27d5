// Vehicle ephemeris files: the input is read as a PyxPL file (.e) and as a RuvovEzav file
// by a satellite, and as a great-arc route file by an aircraft, as the EXTERNALEPHEM line
// and SETSTATEFILE read them. Every table a reader installs must hold finite states at
// increasing times, and a file that is refused must leave the path it found.
#include <cmath>
#include <string>
#include <vector>

#include "VehicleFuzzSupport.h"
#include "core/QoMMem.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

namespace {

using namespace pyxfuzz::vehicles;

QoTVehicle* Make(const char* cls, const char* name) {
  QoErr err;
  const std::string slot = std::string(kScen) + "/" + cls;
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) return nullptr;
  return reinterpret_cast<QoTVehicle*>(QoUtGetInstData((slot + "/" + name).c_str(), err));
}

void Check(const QoTVeEphem& ep) {
  if (ep.count < 0 || (ep.count > 0 && (!ep.times || !ep.positions || !ep.velocities)))
    pyxfuzz::Fault("a count without its arrays");
  for (int32_t i = 0; i < ep.count; ++i) {
    if (!std::isfinite(ep.times[i]) || (i > 0 && !(ep.times[i] > ep.times[i - 1])))
      pyxfuzz::Fault("ephemeris times that do not increase");
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(ep.positions[3 * i + k]) || !std::isfinite(ep.velocities[3 * i + k]))
        pyxfuzz::Fault("an ephemeris state that is not finite");
  }
}

// The table as it stands, to see that a refused file left it alone.
std::vector<double> Snapshot(const QoTVeEphem& ep) {
  std::vector<double> s;
  for (int32_t i = 0; i < ep.count; ++i) {
    s.push_back(ep.times[i]);
    s.insert(s.end(), ep.positions + 3 * i, ep.positions + 3 * i + 3);
  }
  return s;
}

// A first path of two points that the input's load replaces or leaves.
void Seed(QoTVehicle* v) {
  QoErr err = 0;
  const double t[2] = {0.0, 60.0};
  const double p[6] = {7.0e6, 0.0, 0.0, 7.0e6, 4.5e5, 0.0};
  const double w[6] = {0.0, 7.5e3, 0.0, 0.0, 7.5e3, 0.0};
  const int32_t cap = QoVeEphemCapacity(2, v->path.ephem.blocking);
  auto* tt = static_cast<double*>(QoMMemAlloc(cap, sizeof(double), err));
  auto* pp = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(cap), sizeof(double), err));
  auto* vv = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(cap), sizeof(double), err));
  if (!tt || !pp || !vv) pyxfuzz::Fault("no room for the first path");
  std::copy(t, t + 2, tt);
  std::copy(p, p + 6, pp);
  std::copy(w, w + 6, vv);
  QoVePathInstallEphem(&v->path, 2, tt, pp, vv, err);
  v->path.ephem.capacity = cap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  pyxfuzz::WriteFile(dirs.in + "/in.e", pyxfuzz::Bytes(data, size));
  Install(dirs.in);
  QoTVehicle* sat = Make("Satellite", "s");
  QoTVehicle* ac = Make("Aircraft", "a");
  if (!sat || !ac) pyxfuzz::Fault("the vehicles cannot be made");
  const std::string satPath = std::string(kScen) + "/Satellite/s";
  const std::string acPath = std::string(kScen) + "/Aircraft/a";
  const QoTVeEphemFileArg arg{dirs.in.c_str(), "in.e"};
  for (const char* msg : {"LoadPyxPLEphem", "LoadRuvovEzavEphem"}) {
    Seed(sat);
    const std::vector<double> before = Snapshot(sat->path.ephem);
    QoErr err = 0;
    ExecFirst(satPath.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(&arg), err);
    Check(sat->path.ephem);
    if (err && Snapshot(sat->path.ephem) != before)
      pyxfuzz::Fault("a refused file changed the path");
  }
  QoErr err = 0;
  ExecFirst(acPath.c_str(), QO_LOCAL, "LoadGtArcEphem", reinterpret_cast<QoWord>(&arg), err);
  Check(ac->path.ephem);
  Remove();
  QoUtErrorResetForTest();
  return 0;
}
