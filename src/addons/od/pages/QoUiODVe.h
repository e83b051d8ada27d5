// The satellite's KELM pages: the KELM sub-panel of the orbit page with its force-model
// record and the "KELM Force Model" page, and the KELM tab's State, Ephemeris and Covariance
// pages. Their handlers join the satellite's KELM extension, so each gets its QoTODVehicle.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoVeOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiODFrcRec {
  int32_t maxDegree;
  double cd, cdSigma, area, mass, ratio, cp, cpSigma;
  int32_t useDrag, useSRP, estCd, estCp;
  int32_t flag1, flag2;
};

// The KELM parts of the orbit-state form: the epoch, the state in its element type and
// system, and the force-model record.
struct QoTUiODKelmForm {
  QoTODState state{};            // the epoch text, the state, the element type and system
  QoTUiODFrcRec* frc = nullptr;  // owned; none after UiUnsetKelm
  int32_t shown = 0, rowsShown = 0;
  QoTUiButton extra;  // "Force Models..." opening "KELM Force Model"
  ~QoTUiODKelmForm();
};

// What the KELM sub-panel keeps of the satellite's Orbit page (its block holds it in the
// propagator slot of its orbit-state form), and the State page's own copy.
struct QoTUiOrbStateForm;
struct QoTUiODOrbPage {
  double start = 0, stop = 86400, step = 60;  // epoch seconds, seconds
  int32_t isKelm = 0;                         // the vehicle's propagator is the sub-panel's
  int32_t accepts = 7;  // the propagator's orbit kinds: 1 closed, 2 parabolic, 4 hyperbolic
  int32_t distUnit = 3;
  QoTUiODKelmForm* form = nullptr;  // owned
  QoTUiMsgLines message;
  // What the Orbit page's shared rows were given from the element: rows left as they were
  // keep the element's own state, epoch and system.
  struct Shown {
    bool valid = false;
    double rows[6] = {}, epoch = 0;
    int32_t system = -1, type = -1;
  } shown;
  ~QoTUiODOrbPage() { delete form; }
};

// The sub-panel's handlers as functions (satellite path, record, orbit page block).
void QoUiODInitKelm(const char* path, QoTODVehicle* od, QoTUiODOrbPage* page, QoErr& err);
void QoUiODSetKelm(const char* path, QoTODVehicle* od, QoTUiODOrbPage* page);
void QoUiODUnsetKelm(QoTUiODOrbPage* page);
const QoTUiMsgLines* QoUiODVerifyKelm(const char* path, QoTODVehicle* od, QoTUiODOrbPage* page);
// A new KELM element for the orbit page to install, or null (nothing changed, or declined).
QoTODState* QoUiODApplyKelm(const char* path, QoTODVehicle* od, QoTUiODOrbPage* page);
// The element's epoch, state (shown in its display system and element type) into the Orbit
// page's shared orbit-state form, and what the user left or typed there back into the element.
void QoUiODKelmToForm(QoTUiODOrbPage* page, QoTUiOrbStateForm* form);
void QoUiODKelmFromForm(QoTUiODOrbPage* page, QoTUiOrbStateForm* form);
// The element the form and the orbit page describe (the caller owns it).
QoTODState* QoUiODKelmElement(const QoTUiODOrbPage* page);

// The force model page.
struct QoTUiODVeFrc {
  QoTUiEdit maxDegree, cd, cdSigma, cp, cpSigma, area, mass, ratio;
  QoTUiCheck useDrag, estCd, useSRP, estCp;
  QoTUiCheck keepArea, keepMass, keepRatio;  // ticked: given; the cleared one is computed
  QoTUiStatic labels[5];                     // Maximum Degree, Cd, Cd sigma, Cp, Cp sigma
  int32_t computed = 1;                      // 0 area, 1 mass, 2 ratio
  QoTUiODFrcRec* target = nullptr;           // the sub-panel's record
  QoTList* areaUnits = nullptr;  // owned: square metres or square feet, by the form's distance unit
  QoTUiODVeFrc() = default;
  QoTUiODVeFrc(const QoTUiODVeFrc&) = delete;
  QoTUiODVeFrc& operator=(const QoTUiODVeFrc&) = delete;
  ~QoTUiODVeFrc();
};
QoTUiODVeFrc* QoUiODVeFrcNew(QoTUiODFrcRec* rec, int32_t distUnit);
int32_t QoUiODVeFrcDrag(void* block);
int32_t QoUiODVeFrcSRP(void* block);
int32_t QoUiODVeFrcEstCd(void* block);
int32_t QoUiODVeFrcEstCp(void* block);
int32_t QoUiODVeFrcKeep(void* block);   // a selector box changed
int32_t QoUiODVeFrcValue(void* block);  // area, mass or ratio edited
void QoUiODVeFrcApply(const QoTUiODVeFrc* b);

// ---- the KELM tab
struct QoTUiODVeSta {
  QoTUiEdit start, stop, trackingId;
  QoTUiCheck estOrb;
  QoTUiODOrbPage orbit;
  double prevStart = 0;
  QoTList* units = nullptr;
  std::string path;
  QoTODVehicle* od = nullptr;
};
QoTUiODVeSta* QoUiODVeStaNew(const char* path, QoTODVehicle* od, QoErr& err);
int32_t QoUiODVeStaStart(void* block);
void QoUiODVeStaApply(QoTUiODVeSta* b);

struct QoTUiODVeEph {
  QoTUiCheck generate;
  QoTUiEdit start, stop, step;
  QoTList* units = nullptr;
  std::string path;
  QoTODVehicle* od = nullptr;
};
QoTUiODVeEph* QoUiODVeEphNew(const char* path, QoTODVehicle* od);
void QoUiODVeEphApply(QoTUiODVeEph* b);

struct QoTUiODVeCov {
  QoTUiEdit entries[21];
  QoTUiStatic names[21];  // "Variance X:", "Covariance X-Y:", ...
  QoTUiCheck update;
  QoTUiButton apriori, defaults, recent;
  QoTList* units = nullptr;
  QoTODVehicle* od = nullptr;
};
QoTUiODVeCov* QoUiODVeCovNew(const char* path, QoTODVehicle* od);
int32_t QoUiODVeCovApriori(void* block);
int32_t QoUiODVeCovDefaults(void* block);
int32_t QoUiODVeCovRecent(void* block);
void QoUiODVeCovApply(const QoTUiODVeCov* b, QoErr& err);

// The satellite's handlers of these pages.
const QoTMethod* QoUiODVeMethods(int32_t* count);
