// The Satellite's Orbit page: a propagator combo box and one sub-panel per propagator
// registered for the vehicle's class. The sub-panel messages are the verb followed by the
// propagator's name ("UiInitTwoBody", "UiSetKelm", "UiApplyJ2Perturbation"), sent Local to
// the vehicle with the page's value block; "UiApply<name>" answers the new propagator data,
// which the page installs on the vehicle's path and propagates, or none.
// The shared orbit-state form (epoch, coordinate system, element type, six element rows) is
// what most sub-panels are made of; "UiLayout<name>" of TwoBody, J2Perturbation,
// J4Perturbation, Tolvik, Vorl and Kelm lays it into the page. The element-set (MSGP4, which
// also shows an ExternalMSGP4 path) and ephemeris-file (PyxExternal) sub-panels show what
// the vehicle's path holds, read-only: those paths are made by their commands and tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTAsCentBody;
struct QoTVehicle;
struct QoTList;

// A propagator the Orbit page offers, as the Application's registry holds it.
struct QoTUiVePropEntry {
  std::string name;
  int32_t kind = 0;
  int32_t flags = 0;  // bit 0 closed orbits allowed, bit 1 parabolic, bit 2 hyperbolic
};
// The registry lives with the Application; start-up installs the function that answers a
// class's entries in registration order. Without one the page offers nothing.
using QoTUiVePropSource = std::vector<QoTUiVePropEntry> (*)(const char* className);
void QoUiVeOrbSetPropagatorSource(QoTUiVePropSource source);

// Element rows of the form.
constexpr int32_t QO_UI_ORB_ROWS = 6;

// The orbit-state form: the state is kept as a Cartesian state in the form's coordinate
// system at its epoch; the rows show it in the chosen element type.
struct QoTUiOrbStateForm {
  QoTUiStatic group;
  QoTUiStatic epochLabel;
  QoTUiEdit epoch;  // epoch seconds
  QoTUiStatic systemLabel;
  QoTUiChoice coordSystem;  // item values are the central body's system codes
  QoTUiStatic typeLabel;
  QoTUiChoice elementType;  // item values are element-set codes
  QoTUiStatic rowLabel[QO_UI_ORB_ROWS];
  QoTUiEdit row[QO_UI_ORB_ROWS];
  QoTUiButton extra;            // a propagator's own button (label, page to open); hidden without
  double state[6] = {};         // Cartesian, metres and metres per second
  double mu = 0;                // the central body's gravitational parameter
  QoTAsCentBody* cb = nullptr;  // not owned
  QoTList* units = nullptr;     // not owned
  void* propRecord = nullptr;   // the propagator's own record, owned by its sub-panel
  int32_t shown = 0, rowsShown = 0;
  int32_t systemShown = -1;  // the system the rows are in, for a switch of the choice; -1 unknown
  std::string path;
  // the form as its sub-panel first showed it, to tell an untouched form from an edited one
  double shownRows[QO_UI_ORB_ROWS] = {};
  double shownEpoch = 0;
  int32_t shownSystem = -1, shownType = -1;
};

// A new form for the vehicle in the unit set; Cartesian rows, the vehicle's state at its
// path's start when it has one, else zeros. Null with err for a path that is not a vehicle.
QoTUiOrbStateForm* QoUiVeOrbStateFormInit(const char* vehiclePath, QoTList* units, QoErr& err);
void QoUiVeOrbStateFormFree(QoTUiOrbStateForm* form);
// Shows or hides the whole form (the extra button only when it has a label).
void QoUiVeOrbStateFormShow(QoTUiOrbStateForm* form, int32_t on);
// Shows or hides the element rows.
void QoUiOrbStateFormShowRows(QoTUiOrbStateForm* form, int32_t on);
// Row labels and values from the state in the chosen element type. An element type the
// form cannot show, or a state it cannot convert, leaves the rows as they were with err.
void QoUiOrbStateFormRefresh(QoTUiOrbStateForm* form, QoErr& err);
// The state from the rows as typed, in the chosen element type (the reverse of Refresh).
void QoUiOrbStateFormRead(QoTUiOrbStateForm* form, QoErr& err);
// Element-type choice switched: the rows read in the old type, shown in the new one.
int32_t QoUiOrbStateFormTypeSwitch(void* form);

// The Orbit page's value block.
struct QoTUiVeOrb {
  QoTUiStatic propLabel;
  QoTUiChoice propagator;       // the registered propagators, by name
  QoTUiEdit start, stop, step;  // epoch seconds, seconds
  QoTList* units = nullptr;     // not owned
  std::vector<QoTUiVePropEntry> entries;
  std::vector<QoTUiOrbStateForm*> forms;    // one per entry, made by its "UiInit"
  const QoTUiVePropEntry* entry = nullptr;  // the sub-panel's registry entry
  QoTUiOrbStateForm* form = nullptr;        // the sub-panel's orbit-state form
  int32_t isCurrent = 0;                    // the vehicle's propagator is the sub-panel's
  int32_t current = -1;                     // the entry whose sub-panel is set
  QoTVehicle* vehicle = nullptr;
  std::string path;
  // the page as it opened: OK on it untouched changes nothing
  double shownStart = 0, shownStop = 0, shownStep = 0;
  int32_t shownPropagator = -1;
};

// The propagator combo switched: "UiUnset" the former sub-panel, "UiSet" the chosen one.
int32_t QoUiVeOrbSwitch(void* block);

// Keeps what the form shows now as its untouched state; whether it still shows that.
void QoUiOrbStateFormKeepShown(QoTUiOrbStateForm* form);
bool QoUiOrbStateFormUntouched(const QoTUiOrbStateForm* form);

// UiLayoutBasicOrbit, UiInitBasicOrbit, UiVerifyBasicOrbit, UiApplyBasicOrbit,
// UiFreeBasicOrbit, UiHelpBasicOrbit, and the shared form's UiLayout of TwoBody,
// J2Perturbation, J4Perturbation, Tolvik, Vorl and Kelm.
const QoTMethod* QoUiVeOrbMethods(int32_t* count);
