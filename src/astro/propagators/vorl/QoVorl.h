// The high-precision numerical propagator's library: its packed solar-lunar ephemeris, the
// Earth's orientation, the Harris-Priester atmosphere, the force model, the RKF7(8)
// integrator and the core run. The library keeps one process-wide working state that
// every core run rebuilds, so only one run may be under way at a time.
//
// Time scale: seconds since 1970 January 1 0h in TAI ("propagator time"); positions in
// metres and velocities in m/s in the J2000 mean equator and equinox frame.
#pragma once
#include <cstdint>
#include <string>

#include "astro/propagators/vorl/QoVorlErrors.h"
#include "core/QoTypes.h"

struct QoTAsGravModel;

// Library status words (1 is success).
enum : int32_t {
  QO_VORL_OK = 1,
  QO_VORL_NO_MEMORY = 10,
  QO_VORL_NO_ENV = 20,
  QO_VORL_DIR_TOO_LONG = 21,
  QO_VORL_NO_FILE = 22,
  QO_VORL_NO_OUTPUT = 23,
  QO_VORL_BEFORE = 30,
  QO_VORL_AFTER = 31,
  QO_VORL_BAD_BODY = 32,
  QO_VORL_BAD_CENTRE = 33,
  QO_VORL_CANCELLED = 1001,
  QO_VORL_IMPACT = 1067,
};

// ---- data folder
// The folder below which VORL/ and PyxData/ are looked for; null or empty: the
// Application's home directory. Also clears the ephemeris state (tests).
void QoVorlSetHome(const char* dir);
std::string QoVorlHome();

// ---- packed planetary ephemeris
// State of body (1..11) relative to centre (1 the file's origin, 2 the Sun) at the Julian
// ephemeris date: positions in AU, velocities in AU/day. Answers the status.
int32_t QoVorlEphemState(double jed, int32_t body, int32_t centre, double* pos, double* vel);
// Forgets the parameter file, both packs and every kept segment.
void QoVorlEphemReset();
// Opens dir-from-env/name[.ext]; status as listed (10, 20, 21, 22, 23).
FILE* QoVorlOpenFile(const char* envVar, const char* name, const char* ext, const char* mode,
                     const char* description, int32_t* status);

// One body's decoded segment (for tests): start, length, series length and the rows.
struct QoTVorlSegment {
  double start = 2e30, length = -1;
  int32_t count = 0;
  double coef[42][4] = {};
};
const QoTVorlSegment* QoVorlEphemSegment(int32_t body);
// Decodes one packed segment from words[0..nWords) with unit u into seg (rows and count;
// no reference terms or rotation). 22 when the words run out or the counts exceed the rows.
int32_t QoVorlDecodeWords(const int32_t* words, int32_t nWords, double unit, QoTVorlSegment* seg,
                          int32_t* used);

// ---- time and Earth orientation
// Resets the time tables of a run (leap seconds from the system's table; UT1-UTC from the
// Earth orientation file where it covers the date, else -0.216 s).
void QoVorlSetTimeTables();
// TAI-UTC (s) at propagator-scale UTC seconds since 1970.
double QoVorlTaiMinusUtc(double utcSince1970);
// UTC seconds since 1970 to propagator time (TAI) and back.
double QoVorlUtcToTai(double utcSince1970);
double QoVorlTaiToUtc(double taiSince1970);

struct QoTVorlBodies {
  double day = 0, secs = 0;  // Julian day number and TAI seconds from its noon
  double jed = 0;
  double p[9] = {};    // J2000 to mean of date
  double np[9] = {};   // J2000 to true of date
  double rnp[9] = {};  // J2000 to Earth fixed (no polar motion)
  double sun[3] = {}, sunVel[3] = {}, moon[3] = {}, moonVel[3] = {};
  double dpsi = 0, deps = 0, meanObl = 0, gast = 0;  // radians
};
const QoTVorlBodies& QoVorlBodies();
// Brings time, orientation, Sun and Moon up to date; status 1 or the ephemeris status.
int32_t QoVorlUpdateBodies(double t);
// The orientation alone for the day number and seconds held.
void QoVorlEarthOrientation();
// Sets the time (day number, seconds, JED) and the orientation, without the bodies.
void QoVorlSetTime(double t);
// Splits propagator time into a Julian day number and seconds from that day's noon.
void QoVorlSplitTime(double t, double* day, double* secs);
// The Earth model the orientation follows. QO_VORL_EARTH_OWN (the default) is the
// propagator's own above; QO_VORL_EARTH_IAU1980 is the system's Earth of QoAsJCrdOps: its
// IAU 1980 nutation (the 106 terms, or the planetary ephemeris file's where one holds them)
// with the mean obliquity, and the 1982 sidereal angle at UT1, still without polar motion. The
// orbit-determination engine takes the second, so that its zonal field turns about the pole its
// stations' frame has. The choice holds until set again.
enum : int32_t { QO_VORL_EARTH_OWN = 0, QO_VORL_EARTH_IAU1980 = 1 };
void QoVorlSetEarthModel(int32_t model);
int32_t QoVorlEarthModel();

// ---- Harris-Priester and monthly flux
double QoVorlHarrisPriester(const double* rFixed, double altitude, const double* sunFixed,
                            double t1970, int32_t f107);
double QoVorlMonthlyFlux(double t1970);
// False when the last call had no table value for its height or month (density 0).
bool QoVorlHarrisPriesterHasData();
// Whether the level of the last call holds densities of the mean-activity table (every level
// but the values given with the model).
bool QoVorlHarrisPriesterMeanFilled();
// The level the last call used (0..9).
int32_t QoVorlHarrisPriesterLevel();

// ---- force model
using QoTVorlDensityFn = void (*)(void* record, double* density);

struct QoTVorlForceSettings {
  double areaMass = 0, srpAreaMass = 0, cd = 2, cr = 1, kp = 3;
  int32_t densityModel = 2, f107 = 150;
  int32_t useDrag = 1, useSrp = 1, useSun = 1, useMoon = 1;
  int32_t maxDegree = 21, maxOrder = 21;
  std::string gravityFile;  // empty: the default file
  std::string fluxFile;
  QoWord externalModule = 0;
  QoTVorlDensityFn densityFn = nullptr;  // model 5's function, found by the caller
};

// External density record handed to a module's function.
struct QoTVorlDensityRecord {
  int32_t year, dayOfYear;
  double seconds;
  double latitude, longitude, altitude;
  double rFixed[3];
  double sunFixed[3];
  const char* fluxFile;
};

// Prepares a run starting at start (propagator time); 1, or 22 when the gravity file
// cannot be read (posted).
int32_t QoVorlForceSetup(double start, const QoTVorlForceSettings& s);
int32_t QoVorlAccel(double t, const double* r, const double* v, double* acc);
void QoVorlGravityAccel(const double* r, const double* rnp, double* acc);
void QoVorlThirdBodyAccel(const double* r, double gm, const double* s, double* acc);
// Both third-body forms, for tests: form 0 direct, 1 cancellation-free.
void QoVorlThirdBodyForm(const double* r, double gm, const double* s, int32_t form, double* acc);
void QoVorlDragAccel(double cd, double t, const double* r, const double* v, const double* rnp,
                     const double* sun, double* acc);
void QoVorlSrpAccel(double cr, const double* r, const double* sun, double* acc);
// The field in use: degree, order, and the model (null before a set-up).
const QoTAsGravModel* QoVorlGravityModel(int32_t* degree, int32_t* order);
// Calls of QoVorlAccel since the last set-up.
int64_t QoVorlAccelCount();
// The last density, model and altitude of a failed density call in this run (0 when none).
int32_t QoVorlDensityWarnings();

// ---- integrator
void QoVorlIntegInit(double epoch, const double* r, const double* v);
void QoVorlIntegrateTo(double* target, double* r, double* v, int32_t* status);
void QoVorlIntegrateToStart(double* target, double* r, double* v, int32_t* status, double span,
                            QoWord progress);
void QoVorlStep();
int32_t QoVorlImpactCheck(const double* r);
// Integrator state, for tests.
struct QoTVorlInteg {
  double t, h, r[3], v[3];
  int32_t status;
  double maxGrowth;  // the largest ratio of a new step to the one before, this run
  int64_t steps;     // attempted steps
};
const QoTVorlInteg& QoVorlIntegState();
// Tableau: nodes c[13], matrix a[13][12], weights b[13].
void QoVorlTableau(const double** c, const double** a, const double** b);

// ---- core
int32_t QoVorlPointCount(double start, double stop, double step);
// Seconds between grid times start + i step (i < count - 1) then stop; count by the rule
// above. A new array (QoMMemAlloc) in *times.
void QoVorlTimeGrid(double start, double stop, double step, double** times, int32_t* count,
                    QoErr& err);
// start, stop and epoch in UTC seconds since 1970. pos and vel hold count x 3 doubles.
// Answers 1 or the library status.
int32_t QoVorlPropagateCore(const double* r0, const double* v0, const QoTVorlForceSettings& s,
                            double epoch, double start, double stop, double step, int32_t count,
                            double* pos, double* vel, QoWord progress);
// The library is held by one run at a time: Acquire answers false while another run holds
// it (the caller refuses with 12203); Release ends the hold.
bool QoVorlAcquire();
void QoVorlRelease();
bool QoVorlBusy();
// The offset the last core run gave the epoch-to-start leg, percent.
double QoVorlProgressOffset();
