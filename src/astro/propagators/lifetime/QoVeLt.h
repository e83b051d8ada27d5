// Orbit lifetime: a semi-analytic theory that carries mean elements from orbit to orbit under
// solar pressure, drag, zonal harmonics, Moon and Sun until the perigee reaches a decay
// altitude, and the closed-form SGP4 estimate beside it.
//
// Inside a run lengths are central-body radii, constants are CGS, angles radians and the
// model time is days from Julian date 2436203.5 (1957 December 31.0).
#pragma once
#include <cstdint>

#include "astro/propagators/QoAsPropErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTAsCentBody;

constexpr int32_t QO_VE_LT_FLUX_ROWS = 250;

// Monthly solar flux (F10.7) and geomagnetic index (Ap), as read from a flux file.
struct QoTVeLtFluxTable {
  int32_t startYear;
  int32_t startMonth;  // 1 to 12
  int32_t endYear;
  int32_t endMonth;
  int32_t extra1;  // kept with the table, used by no step of the run
  int32_t extra2;
  int32_t count;  // rows held, at most 250
  int32_t year[QO_VE_LT_FLUX_ROWS];
  int32_t month[QO_VE_LT_FLUX_ROWS];
  double f107Upper[QO_VE_LT_FLUX_ROWS];
  double f107Nominal[QO_VE_LT_FLUX_ROWS];
  double apUpper[QO_VE_LT_FLUX_ROWS];
  double apNominal[QO_VE_LT_FLUX_ROWS];
};

// One element-history record of a run.
struct QoTVeLtRecord {
  double time;  // epoch seconds
  double sma;   // metres
  double ecc;
  double inc;
  double argPer;
  double node;
  int32_t orbit;
};

// Rows of the perturbation table, columns in element order.
enum : int32_t { QO_LT_SRP = 0, QO_LT_DRAG = 1, QO_LT_ZONAL = 2, QO_LT_MOON = 3, QO_LT_SUN = 4 };
enum : int32_t { QO_LT_P = 0, QO_LT_E = 1, QO_LT_W = 2, QO_LT_O = 3, QO_LT_I = 4 };

// Outcomes of a run; 4 and 5 are added by the caller before a run.
enum : uint32_t {
  QO_LT_DECAYED = 0,
  QO_LT_AT_DECAY = 1,
  QO_LT_NO_DECAY = 2,
  QO_LT_CANCELLED = 3,
  QO_LT_EPOCH_BEFORE_FLUX = 4,
  QO_LT_FLUX_SHORT = 6,
};

// The process-wide working state of a run.
struct QoTVeLtState {
  // options
  int32_t orbitLimit;
  int32_t orbitsPerStep;
  int32_t quadArcs;
  int32_t fluxOption;
  int32_t gravityOption;
  double rotatingAtm;  // 0.0 or 1.0
  double gamma;        // 0.0 or 1.0
  int32_t orbit;       // -1 before the first orbit
  // mean elements
  double p, e, i, w, O;
  double ome2;
  double a;  // semi-major axis of the last accepted step
  double hp, hd;
  double period;  // days
  double T;       // model time
  // constants
  double pi, twoPi, deg2rad;
  double cosEps, sinEps;
  double gm;  // cm^3/s^2
  double R;   // cm
  double P1;  // days
  double j2x15;
  double psun;
  double c3, c4, c5;
  double csr;  // cm^2/g
  double B;    // cm^2/g
  double gaussX[9];
  double gaussW[9];
  // Sun geometry
  double sunLon;
  double cw, sw, cO, sO, ci, si;
  double sP, sQ, sW;
  double shadowEntry, shadowExit;
  double shadowStep, shadowTol;
  // Moon
  double fm, mP, mQ, mW;
  // perturbation table
  double rates[5][5];
  // flux
  int32_t fluxYear, fluxMonth, fluxCount;
  double fNominal[QO_VE_LT_FLUX_ROWS];
  double fChosen[QO_VE_LT_FLUX_ROWS];
  double apNominal[QO_VE_LT_FLUX_ROWS];
  double apChosen[QO_VE_LT_FLUX_ROWS];
  double lowLnRho[22];
};

// The working state (tests read it after a run; routines below act on it).
QoTVeLtState& QoVeLtGetState();

// The progress display a run opens. The layer that owns the display installs it; without
// one nothing is shown and nothing cancels.
struct QoTVeLtProgress {
  QoWord (*begin)(const char* title, int32_t flag, QoErr& status);
  void (*update)(double percent, const char* message, QoWord handle, QoErr& status);
  void (*end)(QoWord handle);
};
void QoVeLtSetProgress(const QoTVeLtProgress* progress);
// True while a run is under way (the progress display pumps events, so a second request can
// arrive inside the first run).
bool QoVeLtRunning();

// The entry of the run.
void QoVeLtCompute(uint32_t* orbitOut, double* decayEpochOut, double* lifetimeOut, QoTList* history,
                   double semiParameter, double ecc, double argPer, double node, double inc,
                   int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   double second, int32_t orbitLimit, int32_t orbitsPerStep, int32_t quadArcs,
                   int32_t fluxOption, int32_t gravityOption, double reflectCoef, double sunArea,
                   double mass, double dragCoef, double dragArea, int32_t rotatingAtm,
                   int32_t gammaOption, const QoTVeLtFluxTable* flux, double initialTime,
                   double decayAlt, const QoTAsCentBody* body, uint32_t* statusOut);

void QoVeLtInitState(const QoTAsCentBody* body, double decayAlt);
void QoVeLtSetInputs(double semiParameter, double ecc, double argPer, double node, double inc,
                     int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                     double second, int32_t orbitLimit, int32_t orbitsPerStep, int32_t quadArcs,
                     int32_t fluxOption, int32_t gravityOption, double reflectCoef, double sunArea,
                     double mass, double dragCoef, double dragArea, int32_t rotatingAtm,
                     int32_t gammaOption);
int32_t QoVeLtLoadFlux(int32_t fluxOption, const QoTVeLtFluxTable* flux);

// Step routines, in the order a computed step calls them.
int32_t QoVeLtShadow();
int32_t QoVeLtSolarPressureRates();
int32_t QoVeLtZonalRates();
int32_t QoVeLtLunarRates();
int32_t QoVeLtSolarRates();
int32_t QoVeLtDragRates();
void QoVeLtAdvance();

double QoVeLtSunDistanceFactor();
double QoVeLtSunLongitude();
// Density (g/cm^3) at true anomaly nu of the orbit p, i, w, O; status 6 when the flux table
// has no month for the time of the point.
double QoVeLtDensity(double cosNu, double sinNu, double q, double p, double inc, double argPer,
                     double node, int32_t* status);
// Monthly F10.7 and Ap at model time T (status 6 outside the table).
int32_t QoVeLtMonthlyFlux(double T, double* f, double* ap);

// Calendar conversions (Gregorian calendar).
double QoVeLtDateToJd(double year, double month, double day, double hour, double minute,
                      double second);
void QoVeLtJdToDate(double jd, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                    int32_t* minute, double* second);

double QoVeLtDmod(double x, double y);
double QoVeLtSign(double a, double b);
double QoVeLtMax(double a, double b);
double QoVeLtMin(double a, double b);
double QoVeLtIntPow(double a, int32_t b);

// Reads a solar flux file; err 5 on any fault.
void QoVeLtReadFluxFile(const char* fileName, QoTVeLtFluxTable* table, QoErr& err);

// Closed-form SGP4 lifetime (seconds from the element epoch): n rev/day, e, i degrees, BSTAR
// 1/Earth radii. Status 0 within 200 years, 1 no estimate, 2 beyond 200 years.
double QoVeLtSgp4Lifetime(double n, double e, double incDeg, double bstar, int32_t* status);
