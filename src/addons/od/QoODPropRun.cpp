// The engine's propagation run of the KELM propagator.
#include <cstdio>
#include <string>

#include "addons/od/QoScOD.h"
#include "addons/od/engine/QoODCards.h"
#include "addons/od/engine/QoODEngine.h"
#include "addons/od/engine/QoODTrajectory.h"

namespace {

// An empty directory leaves the name alone, so it resolves against the current directory; a slash
// already there is not doubled: "/tmp/" and "a.txt" give "/tmp/a.txt".
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Hands the stored code back, so that a caller can record and return a failure in one statement.
int32_t Fail(QoTODError* err, int32_t code, const std::string& text) {
  QoODSetError(err, code, text);
  return code;
}

// Words of a file: "0Normal" then "end" (a normal end), or "is" then "less".
bool Pair(FILE* f, const char* a, const char* b) {
  // The width 511 in the format leaves one byte for the terminator; a longer run of characters
  // comes back in pieces.
  char w[512];
  bool last = false;
  // The test for b comes before last is updated, so b has to follow a directly: "is less" matches,
  // "is not less" does not.
  while (std::fscanf(f, "%511s", w) == 1) {
    if (last && std::string(w) == b) return true;
    last = std::string(w) == a;
  }
  return false;
}

}  // namespace

// Drives two engine programs through files in the scratch directory: CNTL over the input cards,
// then EXEC, whose trajectory is read back. Returns 0, or the code also stored in err, or -1 for a
// null argument.
int32_t KELMXPGenerateEphemeris(QoTODPropRequest* r, int32_t* count, double** times,
                                double** positions, double** velocities, QoTODError* err) {
  // The steps below are chained on err->code, so it has to start at 0.
  if (err) err->code = 0, err->text[0] = 0;
  if (!r || !count || !times || !positions || !velocities || !err) return -1;
  const std::string dir = r->scratchDir ? r->scratchDir : "";
  QoODWriteCntlFileList(dir.c_str(), r->fluxFile, r->ephemFile, r->geoFile,
                        "KELM_InputCards_CNTL.txt", "PC_RunFi.txt", err);
  if (!err->code) QoODWriteExecFileList(dir.c_str(), "PE_RunFi.txt", err);
  if (err->code) return QoODPresentError(err), err->code;
  FILE* f = QoODCreateScratchFile(dir, "KELM_InputCards_CNTL.txt");
  if (!f)
    return Fail(
        err, QO_OD_CNTL_CARDS,
        "Error: Unable to create CNTL input file\n" + Join(dir, "KELM_InputCards_CNTL.txt"));
  QoTODCardDate ref{}, epoch{}, start{}, end{};
  // A date that is missing or does not parse leaves its flag false, and the cards then get a null
  // pointer instead of a zeroed date.
  const bool hr = r->refDate && QoODParseCardDate(r->refDate, &ref);
  const bool he = r->epochText && QoODParseCardDate(r->epochText, &epoch);
  const bool hs = r->startText && QoODParseCardDate(r->startText, &start);
  const bool hn = r->endText && QoODParseCardDate(r->endText, &end);
  // Degree and order are taken from the request when both fit the vehicle's maximum, else both
  // become that maximum: with 20, a request of 10 and 8 stays, 30 and 8 becomes 20 and 20.
  int32_t degree = r->vehMaxDegree, order = r->vehMaxDegree;
  if (r->maxDegree <= r->vehMaxDegree && r->maxOrder <= r->vehMaxDegree)
    degree = r->maxDegree, order = r->maxOrder;
  QoODCardGlobalTitles(f);
  QoODCardEarth(f, degree, order, r->gm, r->sma, r->invFlat);
  QoODCardH2Love(f);
  QoODCardL2Love(f);
  QoODCardList(f);
  QoODCardPlanets(f, r->exclude);
  QoODCardPrntvu(f);
  QoODCardTermvu(f);
  QoODCardTides(f);
  QoODCardVlight(f);
  QoODCardVoptim(f, r->sizes ? r->sizes[0] : 1000, r->sizes ? r->sizes[1] : 31);
  QoODCardEndGlb(f, 2, 1, 1);
  QoODCardArcTitles(f);
  QoODCardRefsys(f, 1, 1, 1, hr ? &ref : nullptr);
  QoODCardSatpar(f, r->vehMaxDegree, r->trackingId, r->area, r->mass);
  QoODCardEpoch(f, he ? &epoch : nullptr, hs ? &start : nullptr, hn ? &end : nullptr);
  QoODCardElems1(f, r->cardValues[0], r->cardValues[1], r->initState);
  QoODCardElems2(f, r->initState + 3);
  QoODCardDrag(f, r->trackingId, r->cd, 0.0);
  QoODCardOrbfil(f, 0, 21, 0, 0, r->trackingId, hs ? &start : nullptr, hn ? &end : nullptr,
                 r->outStep);
  QoODCardOrbtvu(f, 0, r->trackingId, hs ? &start : nullptr, hn ? &end : nullptr, r->outStep);
  QoODCardSolrad(f, r->trackingId, r->cr, 0.0);
  QoODCardStep(f, r->trackingId, r->integStep);
  QoODCardEndArc(f);
  // Closing writes out the buffered cards, which has to happen before CNTL reads them.
  std::fclose(f);
  QoODRunCntl(dir.c_str(), err);
  if (!err->code) QoODCheckCntlPrintout(Join(dir, "PC_RunFi.txt").c_str(), err);
  if (!err->code) QoODRunExec(dir.c_str(), err);
  if (err->code) return QoODPresentError(err), err->code;
  FILE* run = std::fopen(Join(dir, "PE_RunFi.txt").c_str(), "rb");
  if (!run)
    return Fail(err, 302, "Error: Unable to open EXEC run file\n" + Join(dir, "PE_RunFi.txt"));
  // Without this pair of words the trajectory is not opened, and the 80-column file is searched
  // for the cause instead.
  const bool normal = Pair(run, "0Normal", "end");
  std::fclose(run);
  if (normal) {
    FILE* trj = std::fopen(Join(dir, "PE_Trj21.bin").c_str(), "rb");
    if (!trj)
      return Fail(err, 303,
                  "Error: Unable to open EXEC cart ephem file\n" + Join(dir, "PE_Trj21.bin"));
    int32_t code = 0;
    std::string why;
    QoODReadTrajectory(trj, r->trackingId, count, times, positions, velocities, &code, &why);
    std::fclose(trj);
    if (code) return Fail(err, code, "Error: " + Join(dir, "PE_Trj21.bin") + " not read: " + why);
    return 0;
  }
  FILE* col = std::fopen(Join(dir, "PE_80Col.txt").c_str(), "rb");
  if (!col)
    return Fail(err, 304, "Error: Unable to open EXEC 80 col file\n" + Join(dir, "PE_80Col.txt"));
  const bool less = Pair(col, "is", "less");
  std::fclose(col);
  // This case has an empty text, so a caller has to recognize it by the code 308.
  if (less) return Fail(err, 308, "");
  return Fail(err, 306, "Error: Unknown error in EXEC file\n" + Join(dir, "PE_RunFi.txt"));
}
