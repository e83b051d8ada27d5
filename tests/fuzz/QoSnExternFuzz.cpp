// External attitude files of sensors: the input is read as an attitude file into a sensor's
// table, under a mounted sensor, and the table is asked for orientations before, inside and
// after its span, copied, compared and freed. A refused file must leave the table it had.
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "objects/sensors/QoSnExtern.h"

namespace {

void CheckTable(const QoTSnPtExternal& d) {
  if (d.count < 0 || (d.count > 0 && (!d.times || !d.quats || !d.rates)))
    pyxfuzz::Fault("a table whose rows are not there");
  if (d.count > d.declaredCount) pyxfuzz::Fault("more rows than the file declared");
  for (int32_t i = 1; i < d.count; ++i)
    if (!(d.times[i] >= d.times[i - 1])) pyxfuzz::Fault("a table whose times run backwards");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/sensor.a", data, size);
  QoTSensor sn{};
  sn.orient.handedness = size % 2 ? 1 : 0;
  sn.orient.o.mounting = QoTAsQuat{0.0, std::sin(0.2), 0.0, std::cos(0.2)};
  sn.orient.o.sequence = 323;
  QoTSnPtExternal table{};
  QoErr err = 0;
  for (int pass = 0; pass < 2; ++pass) {
    FILE* f = std::fopen(in.c_str(), "rb");
    if (!f) pyxfuzz::Fault("the input cannot be opened");
    const QoTSnPtExternal before = table;
    QoSnReadAttitudeStream(f, &table, in.c_str(), 0.0, &sn, err);
    std::fclose(f);
    if (err && (table.times != before.times || table.count != before.count))
      pyxfuzz::Fault("a refused file changed the table");
    CheckTable(table);
  }
  if (table.count > 0) {
    const double t0 = table.times[0], t1 = table.times[table.count - 1];
    for (double t : {t0 - 10.0, t0, 0.5 * (t0 + t1), t1, t1 + 1.0e3, t1 + 1.0e9}) {
      QoSnPtExternalUpdate(&sn, t, &table, err);
      if (table.repeat)
        table.repeat = 0, QoSnPtExternalUpdate(&sn, t, &table, err), table.repeat = 1;
    }
  }
  void* copy = QoSnPtExternalCopy(&table, err);
  if (copy) {
    CheckTable(*static_cast<QoTSnPtExternal*>(copy));
    if (QoSnPtExternalCompare(copy, &table, err) != 0)
      pyxfuzz::Fault("a copy differs from its table");
  }
  QoSnPtExternalFree(copy, err);
  QoMMemFree(table.times, err);
  QoMMemFree(table.quats, err);
  QoMMemFree(table.rates, err);
  QoMMemFree(table.fileName, err);
  QoUtErrorResetForTest();
  return 0;
}
