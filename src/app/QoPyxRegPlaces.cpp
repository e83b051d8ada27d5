/*
 * Builds the shared class-name lists and registers the constraint types of facilities, targets and
 * area targets against them, followed by the access method tables. The lists live in one static
 * record that the registered types point to, and other registration steps borrow them by letter
 * through QoPyxConstraintClassSet. QoPyxRegisterConstraints therefore has to run before those
 * steps, and QoPyxFreeConstraints goes last, when nothing uses the lists any more.
 */
#include "app/QoPyxRegPlaces.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/QoPyxRegAreaTargets.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"

namespace {

// The class-name lists the types point to, each name held once.
struct ClassLists {
  // Owns the name strings; the lists hold bare pointers into this pool, and "Satellite" in several
  // lists is the same string.
  std::vector<char*> names;
  QoTList *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *E = nullptr, *F = nullptr,
          *G = nullptr, *H = nullptr, *I = nullptr, *J = nullptr, *K = nullptr, *L = nullptr,
          *M = nullptr, *I2 = nullptr, *none = nullptr;
};

ClassLists& Lists() {
  static ClassLists l;
  return l;
}

// Returns the pooled copy of a name, adding it on first request. The linear search is fine for the
// dozen or so class names. Callers must not free the result, as other lists may share it.
char* Name(const char* n) {
  for (char* s : Lists().names)
    if (std::strcmp(s, n) == 0) return s;
  QoErr e = 0;
  size_t len = std::strlen(n) + 1;
  auto* s = static_cast<char*>(QoMMemAlloc(len, 1, e));
  if (!s) return nullptr;
  std::memcpy(s, n, len);
  Lists().names.push_back(s);
  return s;
}

// The list is created with a no-op free function because its entries belong to the name pool.
// Entries keep the order given, and an empty set gives a list without entries rather than null.
QoTList* MakeList(std::initializer_list<const char*> classes) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* c : classes) QoUtListAddEntry(Name(c), l, e);
  return l;
}

// Overwrites the list pointers without releasing earlier lists, so it is meant to run once between
// two calls of QoPyxFreeConstraints.
void MakeLists() {
  ClassLists& l = Lists();
  l.A = MakeList({"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle", "Missile",
                  "Aircraft", "Ship", "Planet", "Star"});
  l.B = MakeList({"Facility", "Target", "AreaTarget", "GroundVehicle", "Satellite", "LaunchVehicle",
                  "Missile", "Aircraft", "Ship", "Planet", "Star"});
  l.C = MakeList({"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle", "Missile",
                  "Aircraft", "Ship", "Radar"});
  l.D = MakeList({"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle", "Missile",
                  "Aircraft", "Ship", "Planet"});
  l.E = MakeList({"Facility", "Target", "GroundVehicle", "Satellite", "LaunchVehicle", "Missile",
                  "Aircraft", "Ship"});
  l.F = MakeList(
      {"GroundVehicle", "Satellite", "LaunchVehicle", "Missile", "Aircraft", "Ship", "Radar"});
  l.G = MakeList({"GroundVehicle", "Satellite", "LaunchVehicle", "Missile", "Aircraft", "Ship",
                  "Planet", "Star"});
  l.H = MakeList({"Planet", "Star"});
  l.I = MakeList({"Facility", "Target"});
  l.I2 = MakeList({"Facility", "Target"});
  l.J = MakeList({"AreaTarget"});
  l.K = MakeList({"Sensor"});
  l.L = MakeList({"Receiver"});
  l.M = MakeList({"Transmitter"});
  l.none = MakeList({});
}

// An evaluator holds either a sampled function or an interval function; the rest stays zero.
// Sampled wraps a function for one moment's value, Intervals one that delivers whole intervals.
QoTIvEvaluator Sampled(QoTIvSampledFn fn) {
  QoTIvEvaluator e{};
  e.sampled = fn;
  return e;
}
QoTIvEvaluator Intervals(QoTIvIntervalFn fn) {
  QoTIvEvaluator e{};
  e.interval = fn;
  return e;
}

// One constraint type as registered for a class. `prepared` tells whether the places' prepare and
// cleanup functions go with it, and `set` is a pointer to member, so a row names its list and the
// list itself is looked up at registration.
struct TypeRow {
  const char* name;
  QoTIvEvaluator evaluator;
  int32_t kind, dimension;
  bool prepared;
  int32_t priority;
  double step;
  int32_t keepBoth, defaultPresent;
  uint32_t states;
  QoTList* ClassLists::*set;
};

}  // namespace

std::string QoPyxRegisterConstraints(QoErr& err) {
  err = 0;
  MakeLists();
  // The types of this build: their evaluators are the places' own.
  const TypeRow places[] = {
      {"LineOfSight", Sampled(QoFaLineOfSight), 2, 6, true, 2, 0.34, 0, 1, 1, &ClassLists::A},
      {"ApparentTime", Sampled(QoFaApparentTime), 2, 1, true, 5, 0.34, 1, 0, 0, &ClassLists::B},
      {"AzElMask", Sampled(QoFaAzElMaskValue), 2, 3, true, 5, 0.068, 1, 0, 1, &ClassLists::A},
      {"AzimuthAngle", Sampled(QoFaAzimuthAngle), 2, 3, true, 4, 0.34, 1, 0, 1, &ClassLists::A},
      {"AzimuthRate", Sampled(QoFaAzimuthRate), 3, 7, true, 4, 0.34, 1, 0, 1, &ClassLists::A},
      {"ElevationAngle", Sampled(QoFaElevationAngle), 3, 3, true, 3, 0.34, 1, 0, 1, &ClassLists::A},
      {"ElevationRate", Sampled(QoFaElevationRate), 3, 7, true, 4, 0.34, 1, 0, 1, &ClassLists::A},
      {"Lighting", Intervals(QoFaLightingIntervals), 0, 5, false, 1, 0.34, 1, 0, 0, &ClassLists::B},
      {"LocalTime", Intervals(QoFaLocalTimeIntervals), 0, 5, false, 0, 0.34, 1, 0, 0,
       &ClassLists::B},
      {"LunarElevationAngle", Sampled(QoFaLunarElevationAngle), 3, 3, true, 5, 0.34, 1, 0, 1,
       &ClassLists::B},
      {"SunElevationAngle", Sampled(QoFaSunElevationAngle), 3, 3, true, 5, 0.34, 1, 0, 1,
       &ClassLists::B},
      {"Altitude", Sampled(QoFaAltitude), 3, 0, false, 3, 0.34, 1, 0, 1, &ClassLists::B},
  };
  const TypeRow facilityOnly[] = {
      {"GeoExclusion", Sampled(QoFaGeoExclusion), 2, 3, false, 4, 0.34, 1, 0, 1, &ClassLists::C},
  };
  const TypeRow targetOnly[] = {
      {"GSD", Sampled(QoFaGsd), 3, 0, false, 3, 0.34, 1, 0, 1, &ClassLists::K},
      {"ImageQuality", Sampled(QoFaImageQuality), 3, 6, false, 3, 0.34, 1, 0, 1, &ClassLists::I},
  };
  int32_t count = 0;
  // Registers one row for one class. A failure overwrites err and is left out of the count, and
  // the remaining rows are still tried. With no failures the count is 29: 12 shared types and
  // GeoExclusion for Facility, the 12 and two more for Target, and two for AreaTarget.
  auto reg = [&](const TypeRow& r, const char* cls) {
    QoErr e = 0;
    // the limits are read, printed, copied and freed in the catalogue's value form
    const QoTIvValueForms f = QoIvCatalogueForms(cls, r.name);
    QoIvRegisterConstraintType(
        r.name, cls, r.evaluator, r.kind, r.dimension, r.prepared ? QoFaConstraintPrepare : nullptr,
        r.prepared ? QoFaConstraintCleanup : nullptr, f.reader, f.printer, f.copy, f.free,
        r.priority, r.step, r.keepBoth, r.defaultPresent, nullptr, r.states, Lists().*(r.set), e);
    if (e)
      err = e;
    else
      ++count;
  };
  for (const char* cls : {"Facility", "Target"}) {
    for (const TypeRow& r : places) reg(r, cls);
    if (std::strcmp(cls, "Facility") == 0)
      for (const TypeRow& r : facilityOnly) reg(r, cls);
    else
      for (const TypeRow& r : targetOnly) reg(r, cls);
  }
  // The area target shares the places' apparent and local time.
  reg(places[1], "AreaTarget");
  // Taken by position: row 8 is LocalTime, as row 1 above is ApparentTime. Inserting or moving
  // rows in `places` means adjusting both indices.
  reg(places[8], "AreaTarget");
  QoErr atErr = 0;
  // Must follow MakeLists, since the two lists are passed as they stand now and the area target
  // types keep using them.
  const std::string areaNote = QoPyxRegisterAreaTargetConstraints(Lists().A, Lists().B, atErr);
  if (atErr) err = atErr;
  // Their access tables.
  int32_t n = 0;
  // Facility and Target share one method table, so it is fetched once and added to each class.
  const QoTMethod* m = QoFaAccessMethods(&n);
  for (const char* cls : {"Facility", "Target"}) {
    QoErr e = 0;
    QoUtAddClassMethods(cls, m, n, e);
    if (e) err = e;
  }
  // the shared types and what the catalogue still lacks are told by the access step
  return std::to_string(count) + " constraint types of facilities, targets and area targets and " +
         areaNote;
}

// Lends a list; the caller must not free it. '-' gives an existing list with no classes, which
// differs from the null for an unknown letter. Before QoPyxRegisterConstraints and after
// QoPyxFreeConstraints, the known letters give null as well. I2 has no letter, so it cannot be
// reached from here.
QoTList* QoPyxConstraintClassSet(char set) {
  ClassLists& l = Lists();
  switch (set) {
    case 'A':
      return l.A;
    case 'B':
      return l.B;
    case 'C':
      return l.C;
    case 'D':
      return l.D;
    case 'E':
      return l.E;
    case 'F':
      return l.F;
    case 'G':
      return l.G;
    case 'H':
      return l.H;
    case 'I':
      return l.I;
    case 'J':
      return l.J;
    case 'K':
      return l.K;
    case 'L':
      return l.L;
    case 'M':
      return l.M;
    case '-':
      return l.none;
    default:
      return nullptr;
  }
}

void QoPyxFreeConstraints(QoErr& err) {
  err = 0;
  ClassLists& l = Lists();
  // Just the lists go here, not their entries: a name such as "Facility" sits in many of them and
  // would otherwise be freed several times.
  for (QoTList* list :
       {l.A, l.B, l.C, l.D, l.E, l.F, l.G, l.H, l.I, l.I2, l.J, l.K, l.L, l.M, l.none}) {
    QoErr e;
    QoUtListDeleteShallow(list, e);
  }
  // Each name is in the pool once, so this frees it exactly once, after the lists that pointed to
  // it are gone.
  for (char* s : l.names) {
    QoErr e;
    QoMMemFree(s, e);
  }
  // Clears the freed pointers and the pool, so that a later start builds new lists and Name cannot
  // hand out a released string.
  l = ClassLists{};
  // The sole step whose error reaches the caller; those of the list and name releases are dropped.
  QoIvFreeConstraintTypes(err);
}
