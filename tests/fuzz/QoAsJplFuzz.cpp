// The planetary ephemeris file: the input is opened as plneph.403, its constants are read,
// and every item is asked for at dates across the span its header claims and just
// outside it.
#include <cmath>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::ResetAstro();
  const std::string path = pyxfuzz::InputFile("plneph.403", data, size);
  QoErr err;
  int32_t recordSize = 0;
  QoAsJplOpen(path.c_str(), &recordSize, err);
  if (!err) {
    char names[QO_JPL_MAX_CONST * 6];
    double values[QO_JPL_MAX_CONST];
    double span[3] = {0, 0, 0};
    int32_t count = 0;
    QoAsJplConst(path.c_str(), names, values, span, &count, err);
    const double step = (span[1] - span[0]) / 4;
    for (double jed :
         {span[0], span[0] + 0.25, span[0] + step, span[0] + 3 * step, span[1], span[1] + 1}) {
      for (int32_t target = QO_JPL_MERCURY; target <= QO_JPL_LIBRATIONS; ++target)
        for (int32_t centre : {QO_JPL_EARTH, QO_JPL_SUN, QO_JPL_SSB}) {
          double pos[3], vel[3];
          int32_t inside = 0;
          QoAsJplGetPosVel(jed, target, centre, pos, vel, &inside, err);
        }
    }
  }
  pyxfuzz::ResetAstro();
  QoUtErrorResetForTest();
  return 0;
}
