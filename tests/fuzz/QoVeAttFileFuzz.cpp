// Attitude and torque files: the input is read as the attitude file of a satellite (the
// keyword form or, without a version line, the plain form), its table is exported and the
// export read back by a second satellite; the input is also read as a torque file. Every
// table read must hold unit quaternions at increasing times.
#include <cmath>
#include <string>

#include "VehicleFuzzSupport.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"

namespace {

using namespace pyxfuzz::vehicles;

QoTVehicle* Make(const char* name) {
  QoErr err;
  const std::string slot = std::string(kScen) + "/Satellite";
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) return nullptr;
  return reinterpret_cast<QoTVehicle*>(QoUtGetInstData((slot + "/" + name).c_str(), err));
}

void Check(const QoTVeAttTable* tb) {
  if (!tb) return;
  for (int32_t i = 0; i < tb->count; ++i) {
    const QoTAsQuat& q = tb->quats[i];
    const double n = std::sqrt(q.q1 * q.q1 + q.q2 * q.q2 + q.q3 * q.q3 + q.q4 * q.q4);
    if (!(std::fabs(n - 1.0) < 1e-9)) pyxfuzz::Fault("an attitude that is no unit quaternion");
    if (!std::isfinite(tb->times[i]) || (i > 0 && !(tb->times[i] > tb->times[i - 1])))
      pyxfuzz::Fault("attitude times that do not increase");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string file = dirs.in + "/in.a";
  pyxfuzz::WriteFile(file, pyxfuzz::Bytes(data, size));
  Install(dirs.in);
  const std::string path = std::string(kScen) + "/Satellite/a";
  QoTVehicle* v = Make("a");
  QoTVehicle* w = Make("b");
  if (!v || !w) pyxfuzz::Fault("the satellites cannot be made");
  QoErr err = 0;
  int32_t n = 0;
  QoVeLoadAttitudeFile(file.c_str(), path.c_str(), v, &n, err);
  const auto* tb = static_cast<const QoTVeAttTable*>(v->attitude.table);
  Check(tb);
  if (!err && tb && tb->count > 0) {
    const std::string back = dirs.out + "/back.a";
    QoVeSaveAttitudeFile(back.c_str(), TheApp().epoch.c_str(), tb, err);
    if (!err) {
      QoVeLoadAttitudeFile(back.c_str(), (std::string(kScen) + "/Satellite/b").c_str(), w, &n, err);
      Check(static_cast<const QoTVeAttTable*>(w->attitude.table));
    }
  }
  QoTVeTorqueTable torques{};
  QoVeLoadTorqueFile(file.c_str(), &torques, err);
  for (int32_t i = 1; i < torques.count; ++i)
    if (!(torques.times[i] > torques.times[i - 1]))
      pyxfuzz::Fault("torque times that do not increase");
  QoVeTorqueTableFree(&torques);
  Remove();
  QoUtErrorResetForTest();
  return 0;
}
