// The Earth orientation file: the input is checked as at start and asked once, then read as
// EOP.dat, and its values are looked up on and between its own records and outside them, and
// the Earth-fixed rotation that uses them is asked for at a few times.
#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"

namespace {

void LookUp(double jed, bool rotation = false) {
  QoErr err;
  QoAsEopUt1MinusUtc(jed, err);
  double x, y;
  QoAsEopPolarMotion(jed, &x, &y, err);
  QoAsEopLocate(jed, err);
  double m[9];
  QoAsPolarMotionMtx(jed, m, err);
  if (!rotation) return;
  QoAsEarthInertialToFixedMtx(QoUtDateJEDToEpSec(jed, err), 106, m, nullptr, nullptr, nullptr, err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::ResetAstro();
  const std::string path = pyxfuzz::InputFile("EOP.dat", data, size);
  QoErr err;
  // As at start: the file is checked, and its records are read on the first question.
  QoAsCheckEopFile(path.c_str(), err);
  LookUp(2451545.0);
  pyxfuzz::ResetAstro();
  QoAsReadEopFile(path.c_str(), err);
  QoTList* list = QoAsEopGetList();
  int32_t n = list ? QoUtListNumEntries(list, err) : 0;
  double last = 0;
  for (int32_t i = 1; i <= n && i <= 32; ++i) {
    auto* r = static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(i, list, err));
    if (!r) continue;
    LookUp(r->date);
    if (i > 1) LookUp((r->date + last) / 2);
    last = r->date;
  }
  // the rotation is asked for at times a scenario can have
  for (double jed : {2400000.5, 2451545.0, 2457754.5, 2500000.5}) LookUp(jed, true);
  pyxfuzz::ResetAstro();
  QoUtErrorResetForTest();
  return 0;
}
