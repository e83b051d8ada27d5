// SGP4 and SDP4: one parsed element set with a start, stop and step fills caller-owned
// tables of times, positions and velocities in the model's true-equator, mean-equinox
// frame (metres, metres per second).
//
// The model's intermediate quantities are kept per thread and rebuilt at the first step of
// every run: one run at a time in each thread.
#pragma once
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"

// The working record of one run, built from the element block.
struct QoTMsgp4State {
  double start, stop, step;  // minutes from epoch after conversion
  double epochNum;
  double nDot;       // rad/min^2 after conversion
  double nDdotMant;  // rad/min^3 after conversion
  int32_t nDdotExp;
  double bstarMant;  // B* after conversion
  int32_t bstarExp;
  double incl, node;
  double ecc;
  double argp, manom;
  double mmotion;  // rad/min
  double pos[3];   // Earth radii
  double vel[3];   // Earth radii per minute
  double ds50;     // days since 1950, set by the deep-space initialisation
};

// The model's numbers in one table, so that a run can use another set (the tests run
// the published full-precision set against the stored one).
struct QoTMsgp4Consts {
  double twoThirds, j2, j3, j4, ke, radiusKm, minPerDay, distUnit, deg2rad;
  double pi, pio2, twoPi, x3pio2;
  double s0Km, q0Km;
  double mPerRadius, mpsPerRadiusMin;
  // deep space
  double zns, zes, znl, zel, c1ss, c1l, zsinis, zcosis, zcosgs, zsings;
  double lnode0, lnode1, lcosi0, lcosi1, lsinh, lgam0, lgam1, lmol0, lmol1, smos0, smos1;
  double incShs;  // below it (and above pi minus it) the node terms are dropped
  double q22, q31, q33, root22, root32, root44, root52, root54;
  double rptim, fasx2, fasx4, fasx6, g22, g32, g44, g52, g54;
  double res1Lo, res1Hi, res2Lo, res2Hi;
  double stepp, step2;
};

// Where the original model settles a point differently from the 2006 revision of the
// published code; all false is the original model, all true the revision. The tests set
// them to trace each difference.
struct QoTMsgp4Options {
  bool revSidereal;     // epoch as a Julian date, sidereal time by the 1982 formula
  bool revModelChoice;  // deep space chosen on the recovered (Brouwer) mean motion
  bool noClamps;        // no floor on eccentricity and inclination at the start
  bool revKepler;       // 1e-12 tolerance, steps limited to 0.95 rad
  bool revLyddane;      // earlier node not shifted before the longitude terms
  bool revInclination;  // deep-space periodic terms use the perturbed inclination
  bool revFailures;     // the revision's failure tests (e < -0.001, floor 1e-6, e > 1)
};

const QoTMsgp4Consts& QoAsMSGP4StoredConsts();
const QoTMsgp4Consts& QoAsMSGP4Wgs72Consts();
// The revision's options (all true).
const QoTMsgp4Options& QoAsMSGP4RevisionOptions();
// The table and options the next runs use; a null table is WGS-72, null options the
// revision's: both null put back the default model. Element sets are fitted with the
// revision, so it is the default; the original (stored constants, all options false)
// stays selectable.
void QoAsMSGP4SetModel(const QoTMsgp4Consts* consts, const QoTMsgp4Options* options);

// The two complete forms of the model, as the preferences name them.
enum QoTMsgp4Form : int32_t {
  QO_AS_MSGP4_REVISED = 0,   // WGS-72 and the 2006 revision (the default)
  QO_AS_MSGP4_ORIGINAL = 1,  // the stored constants and the original algorithm
  QO_AS_MSGP4_CUSTOM = 2,    // any other table or options a caller set
};
void QoAsMSGP4SetForm(QoTMsgp4Form form);
QoTMsgp4Form QoAsMSGP4Form();
// "Revised" and "Original"; null for the custom form.
const char* QoAsMSGP4FormName(QoTMsgp4Form form);
// Reads a name back (case-blind); false for any other text.
bool QoAsMSGP4FormFromName(const char* name, QoTMsgp4Form* form);

// The percent-complete display the runs report to: answers 1001 once the user cancelled.
// The display belongs to the program above this library, which installs it; null: none.
using QoTAsProgressFn = QoErr (*)(int32_t percent, int32_t reserved);
void QoAsMSGP4SetProgress(QoTAsProgressFn fn);

// The number of states a run over [start, stop] at the step writes (seconds); 0 for a
// step that is not positive or not finite. Callers size their tables by it.
int32_t QoAsMSGP4GridCount(double start, double stop, double step);

// The element block's first three doubles are start, stop and step in seconds from the
// epoch. count: in, the room of the tables (at least QoAsMSGP4GridCount); out, the states
// written. 1000 null input or a step not positive, 1001 no tables or too little room or
// cancelled, 1005 model failure or a state inside the Earth (the states before it kept).
void QoAsMSGP4StateAt(const QoTTleElem* elem, double* times, double* pos, double* vel,
                      int32_t* count, QoErr& err);
void QoAsMSGP4Eval(const QoTTleElem* elem, double* times, double* pos, double* vel, int32_t* count,
                   int32_t reserved, QoErr& err);
void QoAsMSGP4Run(QoTMsgp4State* state, double* times, double* pos, double* vel, int32_t* count,
                  int32_t reserved, QoErr& err);
// One element set's model initialised once and kept, for callers that run the same set many
// times: a run from it answers as QoAsMSGP4Eval of the set over the same times does, bit for
// bit, without forming the initialisation again. Once made it is only read, so threads may run
// it at once. It belongs to the model's table and options when it was made; under others each
// run initialises the set again. Null (1000) for a null element block.
struct QoTMsgp4Kept;
QoTMsgp4Kept* QoAsMSGP4Keep(const QoTTleElem* elem, QoErr& err);
void QoAsMSGP4KeptFree(QoTMsgp4Kept* kept);
// start, stop and step in seconds from the set's epoch; the tables, count and errors are
// QoAsMSGP4Eval's.
void QoAsMSGP4KeptEval(const QoTMsgp4Kept* kept, double start, double stop, double step,
                       double* times, double* pos, double* vel, int32_t* count, int32_t reserved,
                       QoErr& err);
// The model's initialisations since the program started, all threads together.
int64_t QoAsMSGP4Inits();
// One evaluation at tsince minutes; initialises first when *init is set (and clears it).
void QoAsMSGP4Model(QoTMsgp4State* state, int32_t* init, double tsince, int32_t* failed);

double QoAsMSGP4Actan(double sinx, double cosx);
double QoAsMSGP4Fmod2p(double x);
double QoAsMSGP4ThetaG(QoTMsgp4State* state, double epochNum);
