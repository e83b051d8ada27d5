// The outcome of an access search another process of a spread close-approach run sends: the
// input is given as the outcome of the access from a facility to a satellite of the program's
// scenario, which is then computed. It is installed whole, every interval of the record holding
// together, or refused, the pair then searched here as if nothing had been given. With
// PYX_WRITE_FUZZ_SEEDS naming a folder, the first input writes the outcome the pair's own search
// leaves there (seed-0.bin), the seed of this harness.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "OutcomeFuzzSupport.h"
#include "ProgramFuzzSupport.h"
#include "core/QoUtObject.h"

namespace {

constexpr const char* kFacility = "/Application/PYX/Scenario/fz/Facility/fac";
constexpr const char* kSatellite = "/Application/PYX/Scenario/fz/Satellite/sat";

// A record of the harness's own over the pair's available times: searched, or installed from
// the outcome given while one lives.
QoTIvAccess* Compute() {
  QoErr err = 0;
  QoTList* list = QoIvBuildConstraintList(kFacility, kSatellite, err);
  QoTList* stages = QoIvBuildStages(kFacility, kSatellite, list, 1, err);
  QoTList* considered = QoIvGetAvailableTimes(kFacility, kSatellite, err);
  QoTIvAccess* rec = nullptr;
  QoIvComputeAccess(considered, kFacility, kSatellite, stages, 0, 1, 1, &rec, err);
  QoErr e = 0;
  QoUtListDelete(considered, e);
  return rec;
}

void Release(QoTIvAccess* r) {
  QoErr e = 0;
  QoIvAccessFree(r, e);
}

// What the pair's own search leaves, found once.
struct Searched {
  QoWord from = 0, to = 0;
  pyxexchange::Held held;
  std::vector<uint8_t> bytes;
};
const Searched& Own() {
  static const Searched own = [] {
    Searched s;
    QoTIvAccess* r = Compute();
    if (!r || r->lastStatus) pyxfuzz::Fault("the pair's access could not be searched");
    s.from = r->fromData;
    s.to = r->toData;
    s.held = pyxexchange::HeldBy(r);
    s.bytes = QoIvOutcomeBytes(r);
    Release(r);
    if (s.bytes.empty()) pyxfuzz::Fault("the pair's search sends no outcome");
    if (const char* dir = std::getenv("PYX_WRITE_FUZZ_SEEDS"))
      std::ofstream(std::string(dir) + "/seed-0.bin", std::ios::binary)
          .write(reinterpret_cast<const char*>(s.bytes.data()),
                 static_cast<std::streamsize>(s.bytes.size()));
    return s;
  }();
  return own;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::StartProgram(
      "NEW / Scenario fz\n"
      "SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\"\n"
      "SETEPOCH */ \"1 Jul 2007 12:00:00.00\"\n"
      "NEW / */Facility fac\n"
      "NEW / */Satellite sat\n"
      "SETSTATECLASSICAL */Satellite/sat J2Perturbation \"1 Jul 2007 12:00:00.00\" "
      "\"2 Jul 2007 12:00:00.00\" 60 J2000 \"1 Jul 2007 12:00:00.00\" 7078137.0 0.0 55.0 0 0 "
      "0\n");
  pyxfuzz::QuietPosts();
  const Searched& own = Own();
  const std::vector<uint8_t> bytes(data, data + size);
  QoIvGivenOutcome given(own.from, own.to, bytes);
  QoTIvAccess* r = Compute();
  if (!r) pyxfuzz::Fault("no record made");
  const pyxexchange::Held got = pyxexchange::HeldBy(r);
  if (given.installed) {
    const std::string wrong = pyxexchange::Disorder(got);
    if (!wrong.empty()) pyxfuzz::Fault(("an outcome installed with " + wrong).c_str());
  } else if (!(got == own.held)) {
    pyxfuzz::Fault("a refused outcome left the record otherwise than the search would");
  }
  Release(r);
  QoUtErrorResetForTest();
  return 0;
}
