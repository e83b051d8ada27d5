// The high-precision propagator's planetary ephemeris files: the input up to its first form
// feed (0x0c) is the parameter file, the rest the first packed block file (without a form
// feed the whole input is the parameter file). Every body's state is asked inside the first
// block, inside the second (whose file is missing) and before the first.
#include <string>

#include "FuzzSupport.h"
#include "astro/propagators/vorl/QoVorl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string home = pyxfuzz::Scratch() + "/vorlhome";
  const std::string text = pyxfuzz::Bytes(data, size);
  const size_t cut = text.find('\f');
  pyxfuzz::WriteFile(home + "/VORL/PARAMETERS.DAT", text.substr(0, cut));
  pyxfuzz::WriteFile(home + "/VORL/lendian/eph01.dat",
                     cut == std::string::npos ? "" : text.substr(cut + 1));
  QoVorlSetHome(home.c_str());
  for (double jed : {2436922.5, 2437700.25, 2438500.0, 2400000.5})
    for (int32_t body = 1; body <= 11; ++body)
      for (int32_t centre : {1, 2}) {
        double p[3], v[3];
        QoVorlEphemState(jed, body, centre, p, v);
      }
  QoVorlSetHome(nullptr);
  QoVorlEphemReset();
  QoUtErrorResetForTest();
  return 0;
}
