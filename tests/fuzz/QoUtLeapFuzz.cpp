// The leap-second file: the input is read as LeapSecond.dat, and the table it installs is
// asked what the date services ask it.
#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  QoUtDateResetForTest();
  const std::string path = pyxfuzz::InputFile("LeapSecond.dat", data, size);
  QoErr err;
  QoUtDateReadLeapSecondFile(path.c_str(), err);
  int32_t n = 0;
  double* jd = nullptr;
  double* dat = nullptr;
  QoUtDateGetLeapSecondTable(&n, &jd, &dat, err);
  // before, on and after each step, and far outside the table
  for (int32_t i = 0; jd && i < n && i < 64; ++i)
    for (double d : {-1.0, 0.0, 1e-9, 1.0}) {
      double sec = QoUtDateJDToEpSec(jd[i] + d, err);
      QoUtDateEpSecToJD(sec, err);
      QoUtDateGetDeltaAT(jd[i] + d, err);
      QoUtDateLeapSecondsSinceEpoch(sec, err);
    }
  QoMMemFree(jd, err);
  QoMMemFree(dat, err);
  for (double d : {0.0, 2415020.5, 2451545.0, 2488069.5, 1e9}) {
    QoUtDateGetDeltaAT(d, err);
    QoUtDateEpSecToJED(QoUtDateJDToEpSec(d, err), nullptr, err);
  }
  QoUtDateResetForTest();
  QoUtErrorResetForTest();
  return 0;
}
