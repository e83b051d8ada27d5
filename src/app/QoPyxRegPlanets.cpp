/*
 * Registers the LineOfSight constraint for Planet and Star, adds their access and radar method
 * tables, and registers their report providers with the handler tables behind them. Both
 * constraint rows point to one shared list of observer class names, made on first use and kept
 * until QoPyxFreePlanetConstraints drops it. A failed row does not stop the rows after it; the
 * returned notes count only the rows that succeeded.
 */
#include "app/QoPyxRegPlanets.h"

#include "core/QoUtObject.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoPl.h"
#include "reports/QoRpData.h"

namespace {

// The classes that may look at a planet or a star; names are literals, never freed.
QoTList*& Observers() {
  static QoTList* list = nullptr;
  return list;
}

void AddTables(const char* cls, const QoTMethod* (*table)(int32_t*), QoErr& err) {
  int32_t n = 0;
  const QoTMethod* m = table(&n);
  QoErr e = 0;
  QoUtAddClassMethods(cls, m, n, e);
  if (e) err = e;
}

}  // namespace

std::string QoPyxRegisterPlanetConstraints(QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Made only once: a second registration without a free in between reuses the list instead of
  // appending the nine names again.
  if (!Observers()) {
    Observers() = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* c : {"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle",
                          "Missile", "Aircraft", "Ship", "Radar"})
      QoUtListAddEntry(const_cast<char*>(c), Observers(), e);
  }
  int32_t count = 0;
  struct Row {
    const char* cls;
    QoTIvSampledFn fn;
    int32_t keepBoth;
  };
  for (const Row& r : {Row{"Planet", QoPlLineOfSight, 0}, Row{"Star", QoStLineOfSight, 1}}) {
    QoTIvEvaluator ev{};
    ev.sampled = r.fn;
    // Cleared for each row, so that a failure of Planet does not also keep Star out of the count.
    e = 0;
    QoIvRegisterConstraintType("LineOfSight", r.cls, ev, QO_IV_KIND_BOOLEAN, 6, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 3, 0.17, r.keepBoth, 1, nullptr,
                               1, Observers(), e);
    if (e)
      err = e;
    else
      ++count;
  }
  AddTables("Planet", QoPlAccessMethods, err);
  AddTables("Planet", QoPlRadarMethods, err);
  AddTables("Star", QoStAccessMethods, err);
  AddTables("Star", QoPlRadarMethods, err);
  return std::to_string(count) + " constraint types of planets and stars";
}

void QoPyxFreePlanetConstraints(QoErr& err) {
  err = 0;
  QoUtListDeleteShallow(Observers(), err);
  // With the pointer nulled, a later registration builds a new list; otherwise it would take the
  // freed one for ready.
  Observers() = nullptr;
}

std::string QoPyxRegisterPlanetProviders(QoErr& err) {
  err = 0;
  struct Provider {
    const char* cls;
    const char* display;
    const char* service;
    uint32_t flags;
  };
  // The same names and flags stand in kPlanet and kStar of QoPyxRegReports.cpp, so a change here
  // belongs there too.
  const Provider rows[] = {
      {"Planet", "Cartesian Position", "CartPos", 2},
      {"Planet", "Cartesian Velocity", "CartVel", 2},
      {"Planet", "LLR State", "LLRState", 2},
      {"Planet", "LLA State", "LLAState", 2},
      {"Planet", "Heliocentric Cartesian Position", "HelioCartPos", 2},
      {"Planet", "Heliocentric Cartesian Velocity", "HelioCartVel", 2},
      {"Planet", "Heliocentric Classical Elements", "HelioClassicElem", 2},
      {"Planet", "Apparent Cartesian Position", "AppCartPos", 2},
      {"Planet", "Apparent Cartesian Velocity", "AppCartVel", 2},
      {"Planet", "Apparent LLR State", "AppLLRState", 2},
      {"Planet", "Apparent LLA State", "AppLLAState", 2},
      {"Planet", "Apparent Heliocentric Cartesian Position", "AppHelioCartPos", 2},
      {"Planet", "Apparent Heliocentric Cartesian Velocity", "AppHelioCartVel", 2},
      {"Planet", "Apparent Heliocentric Classical Elements", "AppHelioClassicElem", 2},
      {"Star", "J2000 Cartesian Position", "CartPos", 17},
      {"Star", "J2000 Position", "J2000Pos", 17},
  };
  int32_t count = 0;
  for (const Provider& p : rows) {
    QoErr e = 0;
    QoRpDataRegAddService(p.cls, p.display, p.service, p.flags, e);
    // Success is judged by the error alone, not by the return value. With no failure the note
    // begins with 16: 14 rows of Planet and 2 of Star.
    if (e)
      err = e;
    else
      ++count;
  }
  AddTables("Planet", QoPlReportMethods, err);
  AddTables("Star", QoStReportMethods, err);
  return std::to_string(count) + " providers of planets and stars";
}
