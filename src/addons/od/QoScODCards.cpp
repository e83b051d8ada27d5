// The control cards of an orbit-determination pass: the scenario's own cards around the
// cards that each station and satellite of the run writes for itself.
#include <cfloat>
#include <cstring>
#include <string>

#include "addons/od/QoFaOD.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "addons/od/engine/QoODCards.h"
#include "addons/od/engine/QoODEngine.h"

namespace {

std::string InstName(const char* path) { return QoODInstName(path); }
template <class T>
T* Nth(QoTList* l, int32_t i) {
  return QoODNth<T>(l, i);
}
int32_t Count(QoTList* l) { return QoODCount(l); }

// The error code stays in a local, so callers see only the result word, which is 0 for a null
// path.
QoWord Send(const char* path, const char* msg, QoWord arg) {
  QoErr e = 0;
  return path ? ExecFirst(path, QO_LOCAL, msg, arg, e) : 0;
}

}  // namespace

// The scenario writes its own cards itself, while stations and satellites are sent the open FILE
// pointer as a message argument and add theirs at the current position, so the order of the calls
// here is the order of the cards in the file. *error, when given, ends as 0, -1 for a null record
// or 202 when the file cannot be created.
void KELMXPWriteControlCards(QoTODScenario* sc, int32_t* error) {
  if (error) *error = 0;
  if (!sc) {
    if (error) *error = -1;
    return;
  }
  const std::string dir = QoScODScratchDir(sc);
  FILE* f = QoODCreateScratchFile(dir, "KELM_InputCards_CNTL.txt");
  if (!f) {
    if (error) *error = 202;
    QoODShowMessage({"Error: Unable to create CNTL input file",
                     (dir.empty() ? std::string() : dir + "/") + "KELM_InputCards_CNTL.txt"});
    return;
  }
  QoTODCardDate ref{};
  // A missing or unreadable reference date is passed on as null to the REFSYS card below.
  const bool hasRef = sc->refDate && QoODParseCardDate(sc->refDate, &ref);
  const int32_t nSta = Count(sc->runStations), nVeh = Count(sc->runVehicles);
  auto sta = [&](int32_t i) { return Nth<QoTODStaEntry>(sc->runStations, i); };
  auto veh = [&](int32_t i) { return Nth<QoTODVehEntry>(sc->runVehicles, i); };
  const QoWord card = reinterpret_cast<QoWord>(f);
  QoODCardGlobalTitles(f);
  for (int32_t i = 1; i <= nSta; ++i) Send(sta(i)->path, "TDelayCard", card);
  for (int32_t i = 1; i <= nVeh; ++i) Send(veh(i)->path, "TDelayCard", card);
  int32_t degree = 0;
  for (int32_t i = 1; i <= nVeh; ++i) {
    const int32_t d = static_cast<int32_t>(Send(veh(i)->path, "MaxDegree", 0));
    if (d > degree) degree = d;
  }
  int32_t order = degree;
  // Order starts equal to the largest degree a satellite answers, and both give way to the
  // scenario's pair once that degree exceeds either limit. With limits 36 and 36, a largest degree
  // of 50 gives 36 by 36, while 20 stays 20 by 20.
  if (degree > sc->maxDegree || degree > sc->maxOrder) degree = sc->maxDegree, order = sc->maxOrder;
  QoODCardEarth(f, degree, order, sc->gm, sc->sma, sc->invFlat);
  QoODCardEarthSigma(f, degree, order, sc->estimateGM ? sc->gmSigma : 0.0);
  QoODCardH2Love(f);
  QoODCardL2Love(f);
  QoODCardList(f);
  QoODCardObsvu(f, 0);
  int32_t exclude[10];
  // The scenario flags bodies to include and the card takes bodies to exclude, so the flag is
  // inverted; any value other than 1 excludes.
  for (int i = 0; i < 10; ++i) exclude[i] = sc->thirdBody[i] != 1 ? 1 : 0;
  QoODCardPlanets(f, exclude);
  QoODCardPrntvu(f);
  if (sc->covRequested) QoODCardSmatrx(f);
  QoODCardTermvu(f);
  QoODCardTides(f);
  QoODCardVlight(f);
  QoODCardVoptim(f, sc->tdMaxObs, sc->voIntSteps);
  if (nSta > 0) QoODCardStapos(f, sc->bdMaxDR, sc->bdMaxSD, sc->minTimeBtPasses);
  bool moved = false;
  // Send stands left of the || so that every station still writes its cards after an earlier one
  // has returned nonzero.
  for (int32_t i = 1; i <= nSta; ++i) moved = Send(sta(i)->path, "CoordCards", card) != 0 || moved;
  if (nSta > 0) QoODCardEndSta(f);
  // When neither condition holds, the global minimum and maximum are both 1, whatever the scenario
  // sets.
  const bool iterate = sc->gmSigma > 1e-10 || moved;
  QoODCardEndGlb(f, sc->globalConvCrit, iterate ? sc->globalMinIter : 1,
                 iterate ? sc->globalMaxIter : 1);
  QoODCardArcTitles(f);
  QoODCardRefsys(f, sc->arcMinIter, sc->arcMax1GlobalIter, sc->arcMaxIter, hasRef ? &ref : nullptr);
  // Extreme starting values let the first interval found replace both ends.
  double first = 5.519370365123705e+23, last = -5.519370365123705e+23;
  for (int32_t i = 1; i <= nVeh; ++i) {
    auto* iv = reinterpret_cast<const double*>(Send(veh(i)->path, "GetODInterval", 0));
    if (!iv) continue;
    if (iv[0] < first) first = iv[0];
    if (iv[1] > last) last = iv[1];
  }
  QoTODCardDate start{}, stop{};
  const bool hs = QoODCardDateOfEpSec(first, &start), ht = QoODCardDateOfEpSec(last, &stop);
  for (int32_t i = 1; i <= nVeh; ++i) {
    auto* iv = reinterpret_cast<const double*>(Send(veh(i)->path, "GetODInterval", 0));
    // All satellites of the arc share the union of their intervals: 0 to 100 and 50 to 200 make
    // both 0 to 200. It is set before the satellite writes its arc cards.
    if (iv && (iv[0] != first || iv[1] != last)) {
      double common[2] = {first, last};
      Send(veh(i)->path, "SetODInterval", reinterpret_cast<QoWord>(common));
    }
    Send(veh(i)->path, "ManArcCards", card);
  }
  // A second loop keeps the ManArcCards output of all satellites ahead of the first OptArcCards
  // output.
  for (int32_t i = 1; i <= nVeh; ++i) Send(veh(i)->path, "OptArcCards", card);
  // The request points at locals of this function, so a receiver may use it only during the call;
  // a date that could not be converted is null.
  QoTODBiasCardRequest req{f, hs ? &start : nullptr, ht ? &stop : nullptr};
  for (int32_t i = 1; i <= nSta; ++i)
    Send(sta(i)->path, "BiasCards", reinterpret_cast<QoWord>(&req));
  QoODCardEditCtl(f, sc->arcEdSigMult, sc->arcIRMS, sc->arcConvCrit);
  QoODCardDataCtl(f);
  QoODCardSelectCtl(f);
  QoODCardPrepro(f);
  for (int32_t i = 1, n = Count(sc->sigmas); i <= n; ++i) {
    auto* s = Nth<QoTODObsSigma>(sc->sigmas, i);
    // A null name or "ALL" gives ID 0; a name that matches no object of this run returns false,
    // and the sigma is then skipped.
    auto idOf = [&](const char* name, bool vehicles, int32_t& id) {
      if (!name || std::strcmp(name, "ALL") == 0) {
        id = 0;
        return true;
      }
      const int32_t m = vehicles ? nVeh : nSta;
      for (int32_t k = 1; k <= m; ++k) {
        const char* p = vehicles ? veh(k)->path : sta(k)->path;
        if (InstName(p) == name) {
          id = vehicles ? veh(k)->trackingId : sta(k)->trackingId;
          return true;
        }
      }
      return false;
    };
    int32_t satId = 0, staId = 0;
    if (!idOf(s->vehicle, true, satId) || !idOf(s->facility, false, staId)) continue;
    const int32_t cls = QoODMeasurementClass(s->measType);
    // Class 1 goes from radians to arcseconds, so 0.00001 becomes about 2.06; class 3 is
    // multiplied by 100, so 0.02 becomes 2.
    const double k = cls == 1 ? QO_OD_RAD_TO_ARCSEC : cls == 3 ? 100.0 : 1.0;
    QoODCardSigma(f, staId, s->measType, satId, s->normalEq * k, s->dataEdit * k);
  }
  QoODCardEndArc(f);
  std::fclose(f);
}
