/*
 * Handles the orbit lifetime record of a vehicle: it stores the settings in the vehicle file,
 * takes the orbit from the current propagator and runs the decay computation. The handlers in the
 * table at the end are called by name with the record as a word. Two flags in the record steer the
 * work: stale asks for the elements to be taken from the path again, and computed says that the
 * stored result holds. ComputeLt reads the solar flux file, takes elements when needed, runs the
 * model and keeps the history, while RefNotify sets the flags back. A separate estimate for MSGP4
 * paths needs neither the record nor the flux file.
 */
#include "objects/vehicles/paths/QoVeLifetime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoDbFile.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kSource[] = "QoVeLifetime";
constexpr double kHalfPi = 1.5707963267948966;
// About 0.0001 degree in radians. Keep moves an inclination nearer than this to 90 degrees by the
// same amount; exactly 90 degrees goes to the lower side.
constexpr double kIncNudge = 1.7454e-6;
// Used to turn the state of the MSGP4 model into elements; the other propagators are converted by
// QoAsConvElm with the central body.
constexpr double kSgp4Gm = 3.98600799644e14;

QoTVeLifetime* Rec(QoWord data) { return reinterpret_cast<QoTVeLifetime*>(data); }

// Posts the error with the caller's line and returns the code, so a handler can set its err in one
// statement.
QoErr PostNull(int line) {
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_NULL, kSource, line, 0, e);
  return QO_VE_ERR_NULL;
}

const QoTVeLtProgress kProgress = {QoUtPctCmpltBegin, QoUtPctCmpltUpdate, QoUtPctCmpltEnd};

// The lookup error is dropped; callers test the pointer instead.
QoTVehicle* VehicleOf(const char* path) {
  if (!path) return nullptr;
  QoErr e = 0;
  return reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
}

// Falls back to the default body when the vehicle is null or its ephemeris names none.
QoTAsCentBody* BodyOf(QoTVehicle* veh) {
  QoErr e = 0;
  return veh && veh->path.ephem.cb ? veh->path.ephem.cb : QoAsCbGetDefault(e);
}

void FreeHistory(QoTVeLifetime* lt) {
  QoErr e = 0;
  if (lt->history) QoUtListDestroy(lt->history, e);
  // Cleared so that a second call, or a later unload, does not destroy the list twice.
  lt->history = nullptr;
}

// The folder is usable even when the lookup fails, since Earth then stands in; err still reports
// the failure, and the caller decides whether it matters.
std::string CbSubDir(const char* path, QoErr& err) {
  err = 0;
  auto* name =
      reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "CentralBodyName", 0, err));
  return std::string("PyxData\\CentralBodies\\") + (name && !err ? name : "Earth");
}

// Calendar fields of a UTCG text.
bool Calendar(const std::string& utcg, QoTVeLifetime* lt) {
  // The record is written after the parse has succeeded, so a text that is no date leaves it
  // untouched. The parser counts months and days from zero: 15 March comes as month 2 and day 14,
  // and is stored as 3 and 15. Day, hour and minute lose their fraction, the second keeps it.
  QoTUtDate d{};
  QoErr e = 0;
  QoUtDateParseGregorian(utcg.c_str(), &d, e);
  if (e) return false;
  lt->year = d.year;
  lt->month = d.month + 1;
  lt->day = static_cast<int32_t>(std::trunc(d.day)) + 1;
  lt->hour = static_cast<int32_t>(std::trunc(d.hour));
  lt->minute = static_cast<int32_t>(std::trunc(d.minute));
  lt->second = d.second;
  return true;
}

// Epoch seconds of a YYDDD epoch number.
double YyDddToEpSec(double epoch, QoErr& err) {
  char out[QO_UT_TEXT_SIZE] = "";
  err = 0;
  // The units converter works on texts, so the number is printed, converted and read back. Failure
  // shows in err, not in the returned number.
  QoUtUnitsConvertString(QoUtRealToString(epoch), QO_DATE_YYDDD, out, QO_DATE_EPSEC, err);
  return std::atof(out);
}

void Keep(QoTVeLifetime* lt, const QoTAsClassical& c) {
  QoErr e = 0;
  // The semi-parameter is a(1 - e^2), with a found from the perigee radius. With rp = 6678137 and
  // e = 0.1, a is about 7420152 and the semi-parameter about 7345951, the same as rp(1 + e).
  lt->semiParameter = (1.0 - c.e * c.e) * QoAsRpToSma(c.rp, c.e, e);
  lt->eccentricity = c.e;
  lt->argPerigee = c.w;
  lt->raan = c.node;
  lt->inclination = c.i;
  // the theory divides by cos i in places
  if (std::fabs(lt->inclination - kHalfPi) < kIncNudge)
    lt->inclination += lt->inclination <= kHalfPi ? -kIncNudge : kIncNudge;
}

// Elements of the path's current set, in the true-of-date frame at the set's epoch.
QoErr TakeElements(const char* path, QoTVehicle* veh, QoTVeLifetime* lt) {
  // The propagator's name decides what the untyped element set is cast to, so name and set must
  // belong together. Returns 0, or -1 for an unknown propagator, a missing set or a failed
  // conversion. The record may be partly written by then, which is why ComputeLt passes a working
  // copy.
  const char* name = veh->path.propName;
  QoErr e = 0;
  void* set = QoUtListGetNthEntry(veh->path.elemIndex, veh->path.elemSets, e);
  // Without a set at the current index the propagator's own data is used.
  if (!set) set = veh->path.propData;
  if (!set) return -1;
  QoTAsCentBody* cb = BodyOf(veh);
  const std::string n = name;
  double in[6];
  int32_t fromType = QO_AS_ELM_CLASSICAL;
  std::string epoch;
  // These three share one element struct and are classical, starting with the radius of perigee.
  if (n == "J2Perturbation" || n == "J4Perturbation" || n == "TwoBody") {
    const auto* s = static_cast<const QoTVeOrbitElem*>(set);
    const double v[6] = {s->perigeeRad, s->eccentricity, s->inclination,
                         s->raan,       s->argOfPerigee, s->trueAnomaly};
    std::memcpy(in, v, sizeof in);
    epoch = s->epoch;
  } else if (n == "TOLVIK") {
    const auto* s = static_cast<const QoTTolvikConfig*>(set);
    const double v[6] = {s->RadiusOfPerigee, s->Eccentricity, s->Inclination,
                         s->RightAscension,  s->ArgOfPerigee, s->TrueAnomaly};
    std::memcpy(in, v, sizeof in);
    epoch = s->EphemEpoch;
  } else if (n == "VORL") {
    const auto* s = static_cast<const QoTVorlConfig*>(set);
    const double v[6] = {s->X, s->Y, s->Z, s->VX, s->VY, s->VZ};
    std::memcpy(in, v, sizeof in);
    // This set holds a position and a velocity, so the conversion below has to start from
    // cartesian values.
    fromType = QO_AS_ELM_CARTESIAN;
    epoch = s->EphemEpoch;
  } else if (n == "MSGP4") {
    const auto* s = static_cast<const QoTMsgp4Elem*>(set);
    QoErr ce = 0;
    const double t0 = YyDddToEpSec(s->epoch, ce);
    if (ce) return -1;
    // Calendar reads UTCG text, so the epoch seconds are turned back into a date first.
    const std::string utcg = QoVeEpSecToDate(t0, ce);
    if (ce || !Calendar(utcg, lt)) return -1;
    lt->initialTime = t0;
    QoTTleElem te{};
    te.epochNum = s->epoch;
    te.nDot = s->meanMotionDot;
    te.nDdotMant = s->meanMotionDotDot;
    te.nDdotExp = s->iexp;
    te.bstarMant = s->bstar;
    te.bstarExp = s->ibexp;
    te.incl = s->inclination;
    te.node = s->raan;
    te.ecc = s->eccentricity;
    te.argp = s->argOfPerigee;
    te.manom = s->meanAnomaly;
    te.mmotion = s->meanMotion;
    te.third = 1.0;
    // Room for two states; the first one is converted to elements below.
    double times[2], pos[6], vel[6];
    int32_t count = 2;
    QoErr se = 0;
    QoErr pe = 0;
    // the set's own external module when it names one, as its propagation does
    using StateAtFn = void (*)(const QoTTleElem*, double*, double*, double*, int32_t*, QoErr&);
    StateAtFn model = QoAsMSGP4StateAt;
    if (s->module > 0 && path) {
      QoErr me = 0;
      const QoWord f = ExecFirst(path, QO_UPLOCAL, "ExtModFunction", s->module, me);
      // If the handler fails or returns nothing, the built-in model stays in use.
      if (!me && f) model = reinterpret_cast<StateAtFn>(f);
    }
    QoWord h = QoUtPctCmpltBegin("", 1, pe);
    model(&te, times, pos, vel, &count, se);
    // Ended before the error test, so a failed model run does not leave the progress display open.
    QoUtPctCmpltEnd(h);
    if (se || count < 1) return -1;
    double* out = nullptr;
    QoAsCartToClassicalArray(pos, vel, kSgp4Gm, 1, &out, se);
    if (se || !out) return -1;
    QoTAsClassical c{out[0], out[1], out[2], out[3], out[4], out[5]};
    QoMMemFree(out, se);
    // This branch returns here and skips the J2000 to true-of-date conversion that the other sets
    // go through below.
    Keep(lt, c);
    return 0;
  } else {
    return -1;
  }
  char text[QO_UT_TEXT_SIZE] = "";
  QoErr de = 0;
  QoUtDateConvert(epoch.c_str(), QO_DATE_UTCG, text, QO_DATE_EPSEC, de);
  const double t0 = std::atof(text);
  // Written as a negated range test so that a value that is not a number is refused as well.
  if (de || !(t0 >= -9999999999.9 && t0 <= 9999999999.9) || !Calendar(epoch, lt)) return -1;
  lt->initialTime = t0;
  double out[6];
  QoErr ee = 0;
  // The set is read as J2000 and converted to true of date at its own epoch t0, the frame and
  // instant the record's elements refer to.
  QoAsConvElm(cb, fromType, QO_AS_CS_J2000, 0.0, in, QO_AS_ELM_CLASSICAL, QO_AS_CS_TRUE_OF_DATE, t0,
              out, ee);
  if (ee) return -1;
  Keep(lt, QoTAsClassical{out[0], out[1], out[2], out[3], out[4], out[5]});
  return 0;
}

bool Word(FILE* f, std::string& w) {
  char buf[512];
  // The width leaves room for the closing zero in the buffer. A word longer than 511 characters
  // comes back in pieces.
  if (std::fscanf(f, "%511s", buf) != 1) return false;
  w = buf;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Replaces the name the record owns. If the allocation fails the pointer is null, which the rest
// of the code takes as no flux file set.
void SetName(QoTVeLifetime* lt, const std::string& name) {
  QoErr e = 0;
  if (lt->fluxFile) QoMMemFree(lt->fluxFile, e);
  lt->fluxFile = static_cast<char*>(QoMMemAlloc(name.size() + 1, 1, e));
  if (lt->fluxFile) std::memcpy(lt->fluxFile, name.c_str(), name.size() + 1);
}

}  // namespace

void QoVeLtDefaults(QoTVeLifetime* lt) {
  // Clears the owned pointers without freeing them, so this is for a new record and not for
  // resetting one in use.
  std::memset(lt, 0, sizeof *lt);
  lt->semiParameter = 6678137.0;
  // 28.5 degrees; the angles of the record are in radians.
  lt->inclination = 0.497418836818;
  lt->year = 1997;
  lt->month = 1;
  lt->day = 1;
  lt->orbitLimit = 99999;
  lt->orbitsPerStep = 10;
  lt->quadArcs = 1;
  lt->gravityOption = 1;
  lt->reflectCoef = 1.0;
  lt->sunArea = 15.43;
  lt->mass = 1000.0;
  lt->dragCoef = 2.0;
  lt->dragArea = 13.65;
  lt->decayAlt = 65000.0;
  // Makes the first ComputeLt take its elements from the path instead of these defaults.
  lt->stale = 1;
}

QoWord QoVeLifetimeNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* lt = QoMMemNew<QoTVeLifetime>(err);
  if (!lt) return 0;
  QoVeLtDefaults(lt);
  if (path) {
    QoErr e = 0;
    // The object is entered as a referrer of itself; QoVeLifetimeRefNotify is the handler for such
    // notices. A failure here does not fail the creation.
    QoUtAddReferrer(path, path, 0, e);
  }
  return reinterpret_cast<QoWord>(lt);
}

QoWord QoVeLifetimeUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (!lt) return 0;
  // What the record owns goes first and the record last, since the pointers to the parts are
  // stored in it.
  FreeHistory(lt);
  QoErr e = 0;
  if (lt->fluxFile) QoMMemFree(lt->fluxFile, e);
  // an unload sends no RemoveGfx first: the segments InitGfx made go with the record
  if (lt->gfx && QoGxDeviceGet()) QoGxSegDelete(lt->gfx->topSeg);
  QoVeLtGfxFree(lt);
  QoMMemFree(lt, e);
  return 0;
}

void QoVeLtWriteBlock(FILE* f, const QoTVeLifetime* lt, const char* fluxName) {
  // The key column is 21 wide and the longest key written through it, Gaussian_Quadratures, has 20
  // characters, so a blank is left before the value. A key of 21 or more would run into its number
  // and could not be read back.
  auto d = [&](const char* k, double v) { std::fprintf(f, "        %-21s%.12e\n", k, v); };
  auto i = [&](const char* k, int32_t v) { std::fprintf(f, "        %-21s%d\n", k, v); };
  // The keys must match the upper-case ones in the tables of QoVeLtReadBlock; a key changed in one
  // place alone would be passed over on loading.
  d("Semi_parameter", lt->semiParameter);
  d("Eccentricity", lt->eccentricity);
  d("Argument_Perigee", lt->argPerigee);
  d("RA_Asc_Node", lt->raan);
  d("Inclination", lt->inclination);
  i("UTC_Year", lt->year);
  i("UTC_Month", lt->month);
  i("UTC_Day", lt->day);
  i("UTC_Hour", lt->hour);
  i("UTC_Minute", lt->minute);
  d("UTC_Second", lt->second);
  i("Rev_Count_Limit", lt->orbitLimit);
  i("Revs_Calculation", lt->orbitsPerStep);
  i("Gaussian_Quadratures", lt->quadArcs);
  i("Solar_Flux_Flag", lt->fluxOption);
  i("Gravity_Model_Flag", lt->gravityOption);
  d("Reflection_Coef", lt->reflectCoef);
  d("Sun_Area", lt->sunArea);
  d("Mass", lt->mass);
  d("Drag_Coef", lt->dragCoef);
  d("Drag_Area", lt->dragArea);
  i("Rotating_Atm_Flag", lt->rotatingAtm);
  i("Compute_Gamma_Flag", lt->gammaOption);
  d("Initial_Time", lt->initialTime);
  d("Decay_Alt", lt->decayAlt);
  // The line is left out when no flux file is set, and the reader then leaves the name in the
  // record as it is.
  if (fluxName) std::fprintf(f, "        %-24s%s\n", "Solar_Flux_Filename", fluxName);
  if (lt->gfx)
    std::fprintf(f, "        %-21s%s\n", "ShowGraphics", lt->gfx->show == 0 ? "No" : "Yes");
}

QoErr QoVeLtReadBlock(FILE* f, QoTVeLifetime* lt, const char* objectPath) {
  // Pairs a key with the record field it fills, so a new setting needs one table row here and one
  // line in QoVeLtWriteBlock.
  struct Real {
    const char* key;
    double QoTVeLifetime::*field;
  };
  static const Real kReals[] = {{"SEMI_PARAMETER", &QoTVeLifetime::semiParameter},
                                {"ECCENTRICITY", &QoTVeLifetime::eccentricity},
                                {"ARGUMENT_PERIGEE", &QoTVeLifetime::argPerigee},
                                {"RA_ASC_NODE", &QoTVeLifetime::raan},
                                {"INCLINATION", &QoTVeLifetime::inclination},
                                {"UTC_SECOND", &QoTVeLifetime::second},
                                {"REFLECTION_COEF", &QoTVeLifetime::reflectCoef},
                                {"SUN_AREA", &QoTVeLifetime::sunArea},
                                {"MASS", &QoTVeLifetime::mass},
                                {"DRAG_COEF", &QoTVeLifetime::dragCoef},
                                {"DRAG_AREA", &QoTVeLifetime::dragArea},
                                {"INITIAL_TIME", &QoTVeLifetime::initialTime},
                                {"DECAY_ALT", &QoTVeLifetime::decayAlt}};
  struct Int {
    const char* key;
    int32_t QoTVeLifetime::*field;
  };
  static const Int kInts[] = {{"UTC_YEAR", &QoTVeLifetime::year},
                              {"UTC_MONTH", &QoTVeLifetime::month},
                              {"UTC_DAY", &QoTVeLifetime::day},
                              {"UTC_HOUR", &QoTVeLifetime::hour},
                              {"UTC_MINUTE", &QoTVeLifetime::minute},
                              {"REV_COUNT_LIMIT", &QoTVeLifetime::orbitLimit},
                              {"REVS_CALCULATION", &QoTVeLifetime::orbitsPerStep},
                              {"GAUSSIAN_QUADRATURES", &QoTVeLifetime::quadArcs},
                              {"SOLAR_FLUX_FLAG", &QoTVeLifetime::fluxOption},
                              {"GRAVITY_MODEL_FLAG", &QoTVeLifetime::gravityOption},
                              {"ROTATING_ATM_FLAG", &QoTVeLifetime::rotatingAtm},
                              {"COMPUTE_GAMMA_FLAG", &QoTVeLifetime::gammaOption}};
  QoErr err = 0;
  std::string w;
  // Reads word by word until END or the end of the file. An unknown word is passed over, and its
  // value is then met as a further unknown word. Keys may stand in any order.
  while (Word(f, w)) {
    if (w == "END") break;
    const std::string k = Upper(w);
    bool done = false;
    for (const Real& r : kReals)
      if (k == r.key) {
        double v;
        // A value that is no number leaves the field as it was; the text stays on the stream and
        // is taken as the next word.
        if (std::fscanf(f, "%lf", &v) == 1) lt->*(r.field) = v;
        done = true;
      }
    for (const Int& r : kInts)
      if (!done && k == r.key) {
        int v;
        if (std::fscanf(f, "%d", &v) == 1) lt->*(r.field) = v;
        done = true;
      }
    if (done) continue;
    if (k == "SOLAR_FLUX_DATA") {
      int v;
      if (std::fscanf(f, "%d", &v) == 1) lt->flux.startYear = v;
    } else if (k == "SOLAR_FLUX_FILENAME") {
      // The rest of the line is taken, not one word, so a file name may contain blanks; those
      // around it are trimmed.
      std::string name = QoUtStrReadLine(f);
      const size_t a = name.find_first_not_of(" \t\r\n");
      const size_t b = name.find_last_not_of(" \t\r\n");
      name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
      QoErr ce = 0;
      const std::string sub = CbSubDir(objectPath, ce);
      // The error is passed on at the end, but the search goes ahead in the folder CbSubDir
      // returned.
      if (ce) err = ce;
      std::string found = name;
      const std::string full = QoDbFileFind(objectPath, 1, 1, sub.c_str(), nullptr, found);
      // A file that is not found keeps the name as written, so a later save still has it and
      // ComputeLt can report it.
      SetName(lt, full.empty() ? name : full);
    } else if (k == "SOLFLUX_FILENAME") {
      // a counted name: the count must fit the name limit and the rest of its line
      int n = -1;
      // Without a count the text stays on the stream, and the main loop passes over its words.
      if (std::fscanf(f, "%d", &n) != 1) continue;
      int c = std::fgetc(f);
      while (c == ' ' || c == '\t') c = std::fgetc(f);
      // The first character that is not a blank belongs to the name or ends the line, so it goes
      // back before the rest is read.
      if (c != EOF) std::ungetc(c, f);
      std::string rest = QoUtStrReadLine(f);
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
      // With "8 flux.dat" the rest is 8 characters long and the name is taken whole; a count of 9
      // is more than the line holds, so the old name stays. A count of 0 to QO_VE_LT_NAME_MAX is
      // accepted.
      if (n >= 0 && n <= QO_VE_LT_NAME_MAX && static_cast<size_t>(n) <= rest.size())
        SetName(lt, rest.substr(0, n));
    } else if (k == "SHOWGRAPHICS") {
      std::string v;
      // The word is read even without a graphics record, so that it is not taken for a key.
      // Anything but "No" turns the graphics on.
      if (Word(f, v) && lt->gfx) lt->gfx->show = v == "No" ? 0 : 1;
    }
  }
  return err;
}

QoWord QoVeLifetimeSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  QoTVeLifetime* lt = Rec(data);
  if (!req || !req->stream || !lt) {
    err = PostNull(__LINE__);
    return data;
  }
  const char* name = nullptr;
  if (lt->fluxFile) {
    QoErr ce = 0;
    const std::string sub = CbSubDir(path, ce);
    // The name is made relative with the same folder arguments that QoVeLtReadBlock passes to
    // QoDbFileFind, so loading can find the file again. The lookup error is not reported here.
    name = QoDbFileRelName(path, 1, 1, sub.c_str(), nullptr, lt->fluxFile);
  }
  QoVeLtWriteBlock(req->stream, lt, name);
  return data;
}

QoWord QoVeLifetimeLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  QoTVeLifetime* lt = Rec(data);
  if (!req || !req->stream || !lt) {
    err = PostNull(__LINE__);
    return data;
  }
  // The error that can come back is the one from looking up the central body's name; unreadable
  // values do not raise one.
  err = QoVeLtReadBlock(req->stream, lt, path);
  return data;
}

QoWord QoVeLifetimeComputeLt(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  QoTVehicle* veh = VehicleOf(path);
  // Without a propagator or element sets there is nothing to compute; this returns with no error
  // and leaves the record unchanged.
  if (!lt || !veh || !veh->path.propName || !veh->path.elemSets) return data;
  // A result that still holds is reused, so repeated requests cost nothing until RefNotify sets
  // the flags back.
  if (lt->computed == 1 && lt->stale == 0) return data;
  // the progress display pumps events: a second request inside a run waits for none
  if (QoVeLtRunning()) {
    err = -1;
    return data;
  }
  QoErr fe = 0;
  // Read before the elements, as the first month of the table is needed for the epoch test further
  // down.
  QoVeLtReadFluxFile(lt->fluxFile, &lt->flux, fe);
  if (fe) {
    // the command's reply names no file: say which one could not be used
    const char* named = lt->fluxFile && *lt->fluxFile ? lt->fluxFile : "(no solar flux file set)";
    QoUtErrorPost(QO_VE_ERR_FILE, kSource, __LINE__, named,
                  "the solar flux file cannot be read or is not in the solar flux format");
    lt->computed = 0;
    lt->status = QO_LT_FLUX_ERROR;
    err = QO_LT_FLUX_ERROR;
    return data;
  }
  // Elements are taken into a copy so that a failure halfway leaves the record as it was. The copy
  // shares the pointers of the record and must not free them.
  QoTVeLifetime work = *lt;
  // When the record is not stale, the elements stored by the last run are used again.
  if (lt->stale && TakeElements(path, veh, &work) != 0) {
    err = -1;
    return data;
  }
  // The old history is dropped once new elements are certain; until here a failure leaves it in
  // place.
  FreeHistory(lt);
  QoErr le = 0;
  lt->history = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, le);
  // Copied field by field on purpose: assigning the whole copy would bring back its pointer to the
  // history just destroyed and lose the new list.
  lt->semiParameter = work.semiParameter;
  lt->eccentricity = work.eccentricity;
  lt->argPerigee = work.argPerigee;
  lt->raan = work.raan;
  lt->inclination = work.inclination;
  lt->year = work.year;
  lt->month = work.month;
  lt->day = work.day;
  lt->hour = work.hour;
  lt->minute = work.minute;
  lt->second = work.second;
  lt->initialTime = work.initialTime;
  // The flux table must cover the start of the orbit. With a table from March 1997, an epoch in
  // February 1997 stops here. This is told through the status, while err stays 0, and the decay
  // date is set to the epoch itself.
  if (lt->year < lt->flux.startYear ||
      (lt->year == lt->flux.startYear && lt->month < lt->flux.startMonth)) {
    lt->decayEpoch = lt->initialTime;
    lt->status = QO_LT_EPOCH_BEFORE_FLUX;
    lt->computed = 0;
    return data;
  }
  uint32_t orbit = 0, status = 0;
  QoVeLtSetProgress(&kProgress);
  QoVeLtCompute(&orbit, &lt->decayEpoch, &lt->lifetime, lt->history, lt->semiParameter,
                lt->eccentricity, lt->argPerigee, lt->raan, lt->inclination, lt->year, lt->month,
                lt->day, lt->hour, lt->minute, lt->second, lt->orbitLimit, lt->orbitsPerStep,
                lt->quadArcs, lt->fluxOption, lt->gravityOption, lt->reflectCoef, lt->sunArea,
                lt->mass, lt->dragCoef, lt->dragArea, lt->rotatingAtm, lt->gammaOption, &lt->flux,
                lt->initialTime, lt->decayAlt, BodyOf(veh), &status);
  // The callbacks are attached for the length of this run and taken off again before the results
  // are stored.
  QoVeLtSetProgress(nullptr);
  lt->decayOrbit = static_cast<int32_t>(orbit);
  lt->status = static_cast<int32_t>(status);
  lt->computed = 1;
  lt->stale = 0;
  // A run that ends with a status keeps no history and does not count as computed, so the next
  // request runs again. Stale stays 0, so that run uses the elements just stored.
  if (status != 0) {
    FreeHistory(lt);
    lt->computed = 0;
  }
  return data;
}

QoWord QoVeLifetimeRefNotify(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  if (!lt) return data;
  // Sent before the flags change, so the graphics handler still finds the record marked as
  // computed.
  if (lt->computed == 1 && path) {
    QoErr e = 0;
    Exec(path, QO_LOCAL, "ClearLtGraphics", 0, nullptr, e);
  }
  lt->computed = 0;
  // Nothing is computed here; the next ComputeLt takes the new elements and does the work.
  lt->stale = 1;
  return data;
}

QoWord QoVeLifetimeEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeLifetime* lt = Rec(data);
  // The argument points to the shift in seconds, which is added to times counted from the scenario
  // epoch.
  const auto* shift = reinterpret_cast<const double*>(arg);
  if (!shift || !lt) {
    err = PostNull(__LINE__);
    return data;
  }
  QoErr e = 0;
  const int32_t n = lt->history ? QoUtListNumEntries(lt->history, e) : 0;
  // List entries are counted from 1, so the loop runs to n inclusive; without a history n is 0 and
  // nothing is shifted.
  for (int32_t k = 1; k <= n; ++k)
    if (auto* r = static_cast<QoTVeLtRecord*>(QoUtListGetNthEntry(k, lt->history, e)))
      r->time += *shift;
  // the decay date and the epoch of the elements move with the scenario; the lifetime stays
  lt->decayEpoch += *shift;
  lt->initialTime += *shift;
  return data;
}

// Estimates the lifetime from the mean elements and the drag term of the set, without running
// ComputeLt. The status starts at 3 and stays so on the early returns, which leave lifetime and
// decayEpoch unwritten; the caller has to test it first.
void QoVeLtSgp4Estimate(const char* satPath, double* lifetime, double* decayEpoch,
                        int32_t* status) {
  *status = 3;
  QoTVehicle* veh = VehicleOf(satPath);
  if (!veh || !veh->path.propName || std::strcmp(veh->path.propName, "MSGP4") != 0 ||
      !veh->path.elemSets)
    return;
  QoErr e = 0;
  // The cast relies on the name test above: the sets of other propagators have a different layout.
  auto* s = static_cast<const QoTMsgp4Elem*>(
      QoUtListGetNthEntry(veh->path.elemIndex, veh->path.elemSets, e));
  if (!s) s = static_cast<const QoTMsgp4Elem*>(veh->path.propData);
  if (!s) return;
  const double epoch = YyDddToEpSec(s->epoch, e);
  // Mantissa and exponent are stored apart: 0.5 with an exponent of -4 gives 0.00005.
  const double bstar = s->bstar * std::pow(10.0, s->ibexp);
  // Refuses zero, negative values and a value that is not a number in one test; the estimate needs
  // a positive drag term.
  if (!(bstar > 0.0)) return;
  // The status pointer is handed on, so from here the estimate itself reports through it. The
  // result is in seconds, as it is added to the epoch seconds below.
  const double life =
      QoVeLtSgp4Lifetime(s->meanMotion, s->eccentricity, s->inclination, bstar, status);
  *lifetime = life;
  *decayEpoch = epoch + life;
}

// The strings are the names by which the handlers are called, such as the ClearLtGraphics that
// RefNotify sends, so renaming one means changing its callers too. The table is static and not to
// be freed; count may be null.
const QoTMethod* QoVeLifetimeMethods(int32_t* count) {
  static const QoTMethod kTable[] = {
      {"NEW", QoVeLifetimeNew, 0},
      {"SaveLifetimeExt", QoVeLifetimeSave, 0},
      {"LoadLifetimeExt", QoVeLifetimeLoad, 0},
      {"UNLOAD", QoVeLifetimeUnload, 0},
      {"ComputeLt", QoVeLifetimeComputeLt, 0},
      {"REFNOTIFY", QoVeLifetimeRefNotify, 0},
      {"EpochUpdate", QoVeLifetimeEpochUpdate, 0},
      {"InitGfx", QoVeLifetimeInitGfx, 0},
      {"RemoveGfx", QoVeLifetimeRemoveGfx, 0},
      {"ClearLtGraphics", QoVeLifetimeClearLtGraphics, 0},
      {"DrawLtGraphics", QoVeLifetimeDrawLtGraphics, 0},
      {"ObjectPicked", QoVeLifetimeObjectPicked, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}
