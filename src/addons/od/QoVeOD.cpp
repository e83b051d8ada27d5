/*
 * Keeps a satellite's KELM orbit-determination record from creation to release, moves it to and
 * from a keyword block, and answers requests by name. Each handler gets the record as a plain word
 * and turns it back into a pointer before use. The block reader hands one token stream to the
 * sub-block readers, and brings the state to Fixed Cartesian form after the last keyword, because
 * form, system and values may come in any order. LOADPP runs on a record whose vehicle path is
 * already filled, and gives an older path a copy of the state as its KELM data.
 */
#include "addons/od/QoVeOD.h"

#include <cmath>
#include <cstring>
#include <string>

#include "addons/od/QoODErrors.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoODRmt.h"
#include "addons/od/QoVeODProp.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

constexpr double kRad = 0.017453292519943295;
constexpr double kDeg = 57.29577951308232;
// The getters that answer with an address give this one when there is no record, so the caller
// still has a double to read.
const double kZero = 0.0;
constexpr const char* kSource = "QoVeOD";

// A zero word becomes a null pointer, so each handler has to test the result before using it.
QoTODVehicle* Rec(QoWord d) { return reinterpret_cast<QoTODVehicle*>(d); }

// Sets the error code and posts the message with a status of its own, so that posting cannot
// overwrite err. The zero it returns lets a handler leave with "return Null(...)".
QoWord Null(QoErr& err, int line) {
  err = QO_OD_ERR_NULL;
  QoErr e = 0;
  QoUtErrorPost(4000, kSource, line, 0, e);
  return 0;
}

// Covariance entry names in layout order.
int CovIndex(int i, int j) {  // 0-based, j >= i
  // The upper triangle is stored row by row, in rows of 6, 5, 4, 3, 2 and 1 entries. For i = 1, j
  // = 2 the loop adds 6 for row 0, and j - i adds 1, which gives slot 7. With j < i the result
  // would be the slot of another entry.
  int k = 0;
  for (int r = 0; r < i; ++r) k += 6 - r;
  return k + (j - i);
}

std::string DateText(double epSec) { return QoODEpSecToUtcg(epSec); }

// A keyword's date line: an empty one changes nothing.
bool DateLine(QoODTok& t, std::string& text) {
  // The text is replaced even when the line is empty, so callers may use it only after a true
  // answer.
  text = t.restOfLine(30);
  return !text.empty();
}

// Stores 0 for an accepted off word, matched by its beginning, and 1 for any other word; without a
// word the field stays as it is. The two switches choose which off words a keyword accepts: with
// offWord alone, "False" counts as on.
void SetOnOff(QoODTok& t, int32_t& field, bool offWord, bool falseWord) {
  std::string w;
  if (!t.word(w)) return;
  const std::string u = QoODUpper(w);
  field = (offWord && u.rfind("OFF", 0) == 0) || (falseWord && u.rfind("FALSE", 0) == 0) ? 0 : 1;
}

// Searches Earth's list whatever the satellite's central body is; list positions start at 1. The
// result belongs to that list, so a caller that keeps the name must copy it.
QoTAsCoordSys* EarthSystem(int32_t code) {
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  QoTList* l = earth ? QoAsCbGetCoordSysList(earth, e) : nullptr;
  if (!l) return nullptr;
  for (int32_t i = 1, n = QoUtListNumEntries(l, e); i <= n; ++i) {
    auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e));
    if (cs && cs->code == code) return cs;
  }
  return nullptr;
}

// Fills the display system field by field with its own copy of the name, because QoVeODStateFree
// frees that name with the state. An unknown code falls back to system 0, and to an empty system
// if Earth has not even that one.
void SetDisplaySys(QoTODState* s, int32_t code) {
  QoTAsCoordSys* cs = EarthSystem(code);
  if (!cs) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "KELM state: Earth has no coordinate system %d; the state is shown in Fixed", code);
    cs = EarthSystem(0);
  }
  QoODFreeText(s->displaySys.name);
  if (cs) {
    s->displaySys.name = QoODNewText(cs->name ? cs->name : "");
    s->displaySys.epoch = cs->epoch;
    s->displaySys.inertial = cs->inertial;
    s->displaySys.code = cs->code;
    s->displaySys.epochSettable = cs->epochSettable;
    s->displaySys.hasEpoch = cs->hasEpoch;
  } else {
    s->displaySys = QoTAsCoordSys{};
  }
}

// Reads one state sub-block into s, up to END State or END AprioriState; both kinds of block share
// this reader. The switches and display settings get defaults first, so a block that leaves them
// out does not inherit the earlier ones, while other absent keywords keep the value s already has.
void ReadState(QoODTok& t, QoTODState* s) {
  s->useDrag = 1;
  s->useSRP = 1;
  s->displayElemType = 4;
  s->displaySys.code = 1;
  s->displaySys.epochSettable = 0;
  std::string w, d;
  double* const xyz[6] = {&s->x, &s->y, &s->z, &s->vx, &s->vy, &s->vz};
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (u[0] == '#') {
      t.restOfLine();
    } else if (u == "END") {
      // An END with another name does not close the block; reading goes on after it.
      if (t.word(w) &&
          (QoODIsKey(QoODUpper(w), "STATE") || QoODIsKey(QoODUpper(w), "APRIORISTATE")))
        return;
    } else if (QoODIsKey(u, "EPOCH")) {
      if (DateLine(t, d)) QoODSetText(s->epoch, d);
    } else if (QoODIsKey(u, "STARTTIME")) {
      if (DateLine(t, d)) QoODSetText(s->start, d);
    } else if (QoODIsKey(u, "STOPTIME")) {
      if (DateLine(t, d)) QoODSetText(s->stop, d);
    } else if (QoODIsKey(u, "EPHEMERISINTERVAL") || QoODIsKey(u, "TIMESTEP")) {
      t.real(s->step);
    } else if (u[0] == 'X' || u[0] == 'Y' || u[0] == 'Z') {
      // The letters X, Y and Z follow each other, so the difference from 'X' is the index: Y gives
      // 1, and VY below gives 3 + 1 = 4, which is vy.
      t.real(*xyz[u[0] - 'X']);
    } else if (QoODIsKey(u, "VX") || QoODIsKey(u, "VY") || QoODIsKey(u, "VZ")) {
      t.real(*xyz[3 + (u[1] - 'X')]);
    } else if (QoODIsKey(u, "AREA")) {
      t.real(s->area);
    } else if (QoODIsKey(u, "DRAGCOEFFICIENT")) {
      t.real(s->cd);
    } else if (QoODIsKey(u, "SRPCOEFFICIENT")) {
      t.real(s->cr);
    } else if (QoODIsKey(u, "USEDRAG") || QoODIsKey(u, "USESRP")) {
      // Both flags were set to 1 above, so only an Off needs handling. The fourth letter tells the
      // keywords apart: D in USEDRAG, S in USESRP.
      if (t.word(w) && QoODUpper(w).rfind("OFF", 0) == 0)
        (u[3] == 'D' ? s->useDrag : s->useSRP) = 0;
    } else if (QoODIsKey(u, "MAXDEGREE")) {
      t.integer(s->maxDegree);
    } else if (QoODIsKey(u, "DISPLAYCOORDTYPE")) {
      t.integer(s->displayElemType);
    } else if (QoODIsKey(u, "DISPLAYCOORDSYS")) {
      int32_t code = 0;
      // The file holds just the code of the system; its name and epoch are looked up again here.
      if (t.integer(code)) SetDisplaySys(s, code);
    }
  }
}

// Reads named entries into the 21 slots until the block's END. An entry that is not named keeps
// the value cov already has.
void ReadCov(QoODTok& t, double* cov) {
  std::string w;
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (u[0] == '#') {
      t.restOfLine();
    } else if (u == "END") {
      if (t.word(w) &&
          (QoODIsKey(QoODUpper(w), "COVARIANCE") || QoODIsKey(QoODUpper(w), "APRIORICOV")))
        return;
    } else if (u.size() >= 8 && u.compare(0, 5, "COVAR") == 0 && u[6] == '_' && u[5] >= '1' &&
               u[5] <= '6' && u[7] >= '1' && u[7] <= '6' && u[7] >= u[5]) {
      // The digits count from 1 and the column may not be below the row, as CovIndex requires.
      // COVAR6_6 becomes CovIndex(5, 5) = 6 + 5 + 4 + 3 + 2 = 20, the last slot.
      t.real(cov[CovIndex(u[5] - '1', u[7] - '1')]);
    }
  }
}

// Reads one acceleration arc and adds it to the record's list, which the first arc creates. The
// arc joins the list after its END line, because its place there depends on its times.
void ReadAccel(QoODTok& t, QoTODVehicle* od) {
  QoErr e = 0;
  if (!od->accels) od->accels = QoUtListCreate(QoVeODAccelFree, QoVeODAccelCompare, 4, e);
  auto* a = QoMMemNew<QoTODAccel>(e);
  if (!a) return;
  std::string w, d;
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (u[0] == '#') {
      t.restOfLine();
    } else if (u == "END") {
      if (t.word(w) && QoODIsKey(QoODUpper(w), "ACCELDATA")) break;
    } else if (QoODIsKey(u, "ESTIMATEACCEL")) {
      if (t.word(w)) a->estimate = QoODUpper(w).rfind("FALSE", 0) == 0 ? 0 : 1;
    } else if (QoODIsKey(u, "ACCELVALUES") || QoODIsKey(u, "ACCELSIGMAS")) {
      // The sixth letter is V in ACCELVALUES and S in ACCELSIGMAS; either keyword is followed by
      // three numbers.
      double* v = u[5] == 'V' ? a->values : a->sigmas;
      for (int i = 0; i < 3; ++i) t.real(v[i]);
    } else if (QoODIsKey(u, "ALONGTRACKID")) {
      t.integer(a->alongTrackId);
    } else if (QoODIsKey(u, "ACCELSTARTTIME") || QoODIsKey(u, "ACCELSTOPTIME")) {
      double v = 0;
      // The eighth letter is A in ACCELSTARTTIME and O in ACCELSTOPTIME. A date that cannot be
      // converted changes neither the time nor hasTimes.
      if (DateLine(t, d) && QoODUtcgToEpSec(d, v)) {
        (u[7] == 'A' ? a->start : a->stop) = v;
        a->hasTimes = 1;
      }
    }
  }
  // The list owns the arc once it is added; without a list the arc has no owner and is freed here.
  if (od->accels)
    QoUtListAddEntry(a, od->accels, e);
  else
    QoVeODAccelFree(a, e);
}

// Uses the keywords that ReadState knows, so a keyword changed here must change there too. The
// mass is not written: QoVeODReadBlock takes it from the vehicle's mass properties.
void WriteState(FILE* f, const QoTODState* s) {
  const char* in = "          ";
  if (s->start) std::fprintf(f, "%sStartTime           %s\n", in, s->start);
  if (s->stop) std::fprintf(f, "%sStopTime            %s\n", in, s->stop);
  if (s->epoch) std::fprintf(f, "%sEpoch               %s\n", in, s->epoch);
  std::fprintf(f, "%sTimeStep            %lf\n", in, s->step);
  std::fprintf(f, "%sX                   %-20.6lf\n", in, s->x);
  std::fprintf(f, "%sY                   %-20.6lf\n", in, s->y);
  std::fprintf(f, "%sZ                   %-20.6lf\n", in, s->z);
  std::fprintf(f, "%sVX                  %-20.9lf\n", in, s->vx);
  std::fprintf(f, "%sVY                  %-20.9lf\n", in, s->vy);
  std::fprintf(f, "%sVZ                  %-20.9lf\n", in, s->vz);
  std::fprintf(f, "%sArea                %-8.4lf\n", in, s->area);
  std::fprintf(f, "%sDragCoefficient     %-10.6lf\n", in, s->cd);
  std::fprintf(f, "%sSRPCoefficient      %-10.6lf\n", in, s->cr);
  std::fprintf(f, "%sUseDrag             %s\n", in, s->useDrag ? "On" : "Off");
  std::fprintf(f, "%sUseSRP              %s\n", in, s->useSRP ? "On" : "Off");
  std::fprintf(f, "%sMaxDegree           %d\n", in, s->maxDegree);
  std::fprintf(f, "%sDisplayCoordType    %d\n", in, s->displayElemType);
  std::fprintf(f, "%sDisplayCoordSys     %d\n", in, s->displaySys.code);
}

// Goes through the upper triangle with names counted from 1, as ReadCov expects them; an entry of
// zero gets no line.
void WriteCov(FILE* f, const double* cov) {
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) {
      const double v = cov[CovIndex(i, j)];
      if (v != 0.0) std::fprintf(f, "          Covar%d_%d            %16.12le\n", i + 1, j + 1, v);
    }
}

// A state without an epoch text counts as being at epoch second 0.
double StateEpoch(const QoTODState& s) {
  double ep = 0;
  if (s.epoch) QoODUtcgToEpSec(s.epoch, ep);
  return ep;
}

// What comes later answers as if no handler were there, so that no caller takes it for done.
QoWord AnswerNothing(const char*, QoWord, QoWord, QoErr& err) {
  err = QO_ERR_NO_HANDLER;
  return 0;
}

}  // namespace

// Sets the owned pointers to null without freeing them, so a state that already holds texts must
// go through QoVeODStateFree first.
void QoVeODStateInit(QoTODState* s) { *s = QoTODState{}; }

// The record itself stays, because a state may be a member of QoTODVehicle as well as a block of
// its own; QoVeODStateDelete serves the second case.
void QoVeODStateFree(QoTODState* s) {
  if (!s) return;
  QoODFreeText(s->start);
  QoODFreeText(s->stop);
  QoODFreeText(s->epoch);
  QoODFreeText(s->displaySys.name);
}

// The target must be initialised, since its old texts are freed first, and it must not be the
// source, whose texts would then be gone before they are copied.
void QoVeODStateCopy(const QoTODState* from, QoTODState* to) {
  QoVeODStateFree(to);
  *to = *from;
  // After the assignment both records point to the same texts. Each owned pointer gets its own
  // copy here, or the two records would free the same memory; a new owned field needs a line of
  // its own.
  to->start = from->start ? QoODNewText(from->start) : nullptr;
  to->stop = from->stop ? QoODNewText(from->stop) : nullptr;
  to->epoch = from->epoch ? QoODNewText(from->epoch) : nullptr;
  to->displaySys.name = from->displaySys.name ? QoODNewText(from->displaySys.name) : nullptr;
}

// With a null source the result is a fresh record, which is how the reader starts an a-priori
// state. The copy frees the target's texts first, so it relies on QoMMemNew giving null pointers.
// The result is null when there is no memory.
QoTODState* QoVeODStateDup(const QoTODState* from) {
  QoErr e = 0;
  auto* s = QoMMemNew<QoTODState>(e);
  if (s && from) QoVeODStateCopy(from, s);
  return s;
}

// The texts go first, as their pointers cannot be read once the record is freed. A null state
// leaves err as it was.
void QoVeODStateDelete(void* state, QoErr& err) {
  auto* s = static_cast<QoTODState*>(state);
  if (!s) return;
  QoVeODStateFree(s);
  QoMMemFree(s, err);
}

// Arcs without times sort before arcs with times, and two without times are equal; the rest go by
// start, then by stop. For example: no times, 0 to 600, 0 to 900, 300 to 400.
int QoVeODAccelCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTODAccel*>(pa);
  auto* b = static_cast<const QoTODAccel*>(pb);
  if (!a->hasTimes || !b->hasTimes) return a->hasTimes == b->hasTimes ? 0 : a->hasTimes ? 1 : -1;
  if (a->start != b->start) return a->start < b->start ? -1 : 1;
  if (a->stop != b->stop) return a->stop < b->stop ? -1 : 1;
  return 0;
}

// An arc owns no further memory, so freeing its block is enough.
void QoVeODAccelFree(void* entry, QoErr& err) {
  if (entry) QoMMemFree(entry, err);
}

// The answer can still be null when the path has no body and Earth is not found, so callers test
// it.
QoTAsCentBody* QoVeODBody(const QoTODVehicle* od) {
  if (od && od->vehicle && od->vehicle->path.ephem.cb) return od->vehicle->path.ephem.cb;
  QoErr e = 0;
  return QoAsCbFind("Earth", e);
}

// The handler answers with the address of a double, so the word is read through a pointer, and
// only when there was no error and the word is not zero.
double QoVeODRefEpoch(const char* path) {
  if (!path) return 0;
  QoErr e = 0;
  QoWord r = ExecFirst(path, QO_UPLOCAL, "GetRefEpoch", 0, e);
  return !e && r ? *reinterpret_cast<const double*>(r) : 0.0;
}

// Takes semi-major axis, eccentricity, inclination, node, argument of periapsis and mean anomaly,
// with the angles in degrees. The classical record wants periapsis radius and true anomaly, so
// those two are derived first. If either step fails, pos and vel are not written, so callers must
// check err before using them.
void QoVeODKepToCart(const double kep[6], double gm, double pos[3], double vel[3], QoErr& err) {
  err = 0;
  QoTAsClassical c{};
  c.e = kep[1];
  c.rp = QoAsSmaToRp(kep[0], kep[1], err);
  if (err) return;
  c.i = kep[2] * kRad;
  c.node = kep[3] * kRad;
  c.w = kep[4] * kRad;
  c.nu = QoAsMeanToTrueAnom(kep[5] * kRad, kep[1], err);
  if (err) return;
  QoAsClassicalToCart(&c, gm, pos, vel, nullptr, err);
}

// Takes a, h, k, p, q and the mean longitude in degrees; (h, k) has the eccentricity as length and
// the longitude of periapsis as angle, (p, q) has sin(i/2) and the node. With h = 0, k = 0.01, p =
// 0.5, q = 0 and longitude 30, the node is 90, the inclination 60, the argument of periapsis 0 -
// 90, reduced to 270, and the mean anomaly 30.
void QoVeODNsKepToKep(const double ns[6], double kep[6], QoErr& err) {
  err = 0;
  const double a = ns[0], h = ns[1], k = ns[2], p = ns[3], q = ns[4], lambda = ns[5];
  // The status of the guarded functions is dropped and cleared between calls, so an undefined
  // angle, such as the periapsis of a circular orbit, does not make the conversion fail.
  QoErr e = 0;
  const double node = QoUtSafeAtan2(p, q, e) * kDeg;
  e = 0;
  const double lonPeri = QoUtSafeAtan2(h, k, e) * kDeg;
  e = 0;
  // sin(i/2) is the length of (p, q): no division by sin(node), which is 0 at node 0
  const double inc = 2.0 * QoUtSafeAsin(std::sqrt(p * p + q * q), e) * kDeg;
  // fmod keeps the sign of its argument, so a negative remainder needs a full turn added: -90
  // becomes 270, and 725 becomes 5.
  auto reduce = [](double x) {
    x = std::fmod(x, 360.0);
    return x < 0 ? x + 360.0 : x;
  };
  double om = lonPeri - node;
  // Uses the argument of periapsis before its reduction, so that the node cancels and the mean
  // longitude less the longitude of periapsis remains.
  double m = lambda - node - om;
  kep[0] = a;
  kep[1] = std::sqrt(h * h + k * k);
  kep[2] = inc;
  kep[3] = reduce(node);
  kep[4] = reduce(om);
  kep[5] = reduce(m);
}

// Writes the body of the block; the END KELM line at which QoVeODReadBlock stops is not among
// these lines. The nested blocks repeat the keywords that the sub-block readers expect.
void QoVeODWriteBlock(FILE* f, const QoTODVehicle* od) {
  if (!f || !od) return;
  const char* in = "      ";
  auto onOff = [](int32_t v) { return v ? "On" : "Off"; };
  std::fprintf(f, "%sVehicleID               %d\n", in, od->trackingId);
  std::fprintf(f, "%sODStartTime             %s\n", in, DateText(od->odStart).c_str());
  std::fprintf(f, "%sODStopTime              %s\n", in, DateText(od->odStop).c_str());
  std::fprintf(f, "%sGenerateEphem           %s\n", in, onOff(od->genEphem));
  std::fprintf(f, "%sEstimateDrag            %s\n", in, onOff(od->estDrag));
  std::fprintf(f, "%sEstimateSRP             %s\n", in, onOff(od->estSRP));
  std::fprintf(f, "%sEstimateOrb             %s\n", in, onOff(od->estOrb));
  std::fprintf(f, "%sUpdateCovariance        %s\n", in, onOff(od->updateCov));
  std::fprintf(f, "%sDragSigma               %-10.6lf\n", in, od->dragSigma);
  std::fprintf(f, "%sSRPSigma                %-10.6lf\n", in, od->srpSigma);
  std::fprintf(f, "%sBEGIN State\n", in);
  WriteState(f, &od->state);
  std::fprintf(f, "%sEND State\n", in);
  std::fprintf(f, "%sBEGIN Covariance\n", in);
  WriteCov(f, od->cov);
  std::fprintf(f, "%sEND Covariance\n", in);
  // Exactly 1 counts as Yes here; any other value of the flag is written as No.
  std::fprintf(f, "%sUseTransponderDelay      %s\n", in, od->useDelay == 1 ? "Yes" : "No");
  std::fprintf(f, "%sTransponderDelay     %16.12le\n", in, od->delay);
  if (od->accels) {
    QoErr e = 0;
    for (int32_t i = 1, n = QoUtListNumEntries(od->accels, e); i <= n; ++i) {
      auto* a = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(i, od->accels, e));
      std::fprintf(f, "%sBEGIN AccelData\n", in);
      std::fprintf(f, "          EstimateAccel  %s\n", a->estimate ? "True" : "False");
      std::fprintf(f, "          AccelValues        %16.12le %16.12le %16.12le\n", a->values[0],
                   a->values[1], a->values[2]);
      std::fprintf(f, "          AccelSigmas        %16.12le %16.12le %16.12le\n", a->sigmas[0],
                   a->sigmas[1], a->sigmas[2]);
      std::fprintf(f, "          AlongTrackID       %d\n", a->alongTrackId);
      // An arc without times gets no date lines, so it is read back as one without times and keeps
      // its place at the front of the list.
      if (a->hasTimes) {
        std::fprintf(f, "          AccelStartTime %s\n", DateText(a->start).c_str());
        std::fprintf(f, "          AccelStopTime      %s\n", DateText(a->stop).c_str());
      }
      std::fprintf(f, "%sEND AccelData\n", in);
    }
  }
  // The a-priori covariance goes out together with the a-priori state, and not without one.
  if (od->apriori) {
    std::fprintf(f, "%sBEGIN AprioriState\n", in);
    WriteState(f, od->apriori);
    std::fprintf(f, "%sEND AprioriState\n", in);
    std::fprintf(f, "%sBEGIN AprioriCov\n", in);
    WriteCov(f, od->aprCov);
    std::fprintf(f, "%sEND AprioriCov\n", in);
  }
}

// Reads keywords until END KELM or the end of the input, then converts the state. Keywords that
// are absent leave the record's values, so od should come from New with its defaults. A null path
// is allowed: the reference epoch is then 0 and the warning says "satellite".
void QoVeODReadBlock(FILE* f, QoTODVehicle* od, const char* path) {
  if (!f || !od) return;
  // Comes before the keywords so that a MASS line can replace the value.
  if (od->vehicle && od->vehicle->massProps) od->state.mass = od->vehicle->massProps->mass;
  QoODTok t(f);
  std::string w, d;
  // Code 0 is the Fixed system and an empty form means Cartesian, so a block that names neither is
  // not converted.
  int32_t sysCode = 0;
  std::string form;
  // Lets the numbered COORD keywords and the later conversions reach the six state fields by
  // index.
  double* const xyz[6] = {&od->state.x,  &od->state.y,  &od->state.z,
                          &od->state.vx, &od->state.vy, &od->state.vz};
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    double v = 0;
    if (u[0] == '#') {
      t.restOfLine();
    } else if (QoODIsKey(u, "END")) {
      // END lines with another name are passed over; their second word is used up here.
      if (t.word(w) && QoODIsKey(QoODUpper(w), "KELM")) break;
    } else if (QoODIsKey(u, "BEGIN")) {
      if (!t.word(w)) break;
      const std::string b = QoODUpper(w);
      if (b == "STATE") {
        ReadState(t, &od->state);
      } else if (b == "APRIORISTATE") {
        // The a-priori state is created by its first block; a later block goes into the same
        // record.
        if (!od->apriori) od->apriori = QoVeODStateDup(nullptr);
        if (od->apriori) ReadState(t, od->apriori);
      } else if (b == "COVARIANCE") {
        ReadCov(t, od->cov);
      } else if (b == "APRIORICOV") {
        ReadCov(t, od->aprCov);
      } else if (b == "ACCELDATA") {
        ReadAccel(t, od);
      }
    } else if (QoODIsKey(u, "VEHICLEID")) {
      t.integer(od->trackingId);
    } else if (QoODIsKey(u, "GENERATEEPHEM")) {
      SetOnOff(t, od->genEphem, true, true);
    } else if (QoODIsKey(u, "ODSTARTTIME")) {
      // Sets just the estimation interval; the older START below also sets the state's own start
      // text.
      if (DateLine(t, d) && QoODUtcgToEpSec(d, v)) od->odStart = v;
    } else if (QoODIsKey(u, "START")) {
      if (DateLine(t, d)) {
        // The text is kept even if it cannot be converted to seconds; only the interval depends on
        // the conversion.
        QoODSetText(od->state.start, d);
        if (QoODUtcgToEpSec(d, v)) od->odStart = v;
      }
    } else if (QoODIsKey(u, "ODSTOPTIME")) {
      if (DateLine(t, d) && QoODUtcgToEpSec(d, v)) od->odStop = v;
    } else if (QoODIsKey(u, "STOP")) {
      if (DateLine(t, d)) {
        QoODSetText(od->state.stop, d);
        if (QoODUtcgToEpSec(d, v)) od->odStop = v;
      }
    } else if (QoODIsKey(u, "EPOCH")) {
      if (DateLine(t, d)) QoODSetText(od->state.epoch, d);
    } else if (QoODIsKey(u, "ESTIMATEORB")) {
      SetOnOff(t, od->estOrb, true, true);
    } else if (QoODIsKey(u, "UPDATECOVARIANCE")) {
      SetOnOff(t, od->updateCov, true, false);
    } else if (QoODIsKey(u, "DRAGVALUE")) {
      // Giving a value also switches drag on, but only if a number was really read; SRPVALUE does
      // the same for solar pressure.
      if (t.real(od->state.cd)) od->state.useDrag = 1;
    } else if (QoODIsKey(u, "DRAGSIGMA")) {
      t.real(od->dragSigma);
    } else if (QoODIsKey(u, "SRPVALUE") || QoODIsKey(u, "RADVALUE")) {
      if (t.real(od->state.cr)) od->state.useSRP = 1;
    } else if (QoODIsKey(u, "SRPSIGMA") || QoODIsKey(u, "RADSIGMA")) {
      t.real(od->srpSigma);
    } else if (QoODIsKey(u, "ESTIMATEDRAG")) {
      SetOnOff(t, od->estDrag, true, true);
    } else if (QoODIsKey(u, "ESTIMATESRP")) {
      SetOnOff(t, od->estSRP, true, false);
    } else if (QoODIsKey(u, "ESTIMATERAD")) {
      SetOnOff(t, od->estSRP, false, true);
    } else if (QoODIsKey(u, "COORDSYS")) {
      if (!t.word(w)) break;
      const std::string c = QoODUpper(w);
      // An unknown name gives 0, so the state is then taken as already Fixed.
      sysCode = c == "TOREFDATE"    ? 11
                : c == "MOREFDATE"  ? 2
                : c == "MEAN2000"   ? 1
                : c == "MEAN1950"   ? 6
                : c == "TRUEOFDATE" ? 4
                : c == "MEANOFDATE" ? 2
                                    : 0;
    } else if (QoODIsKey(u, "ELEMSFORM")) {
      if (!t.word(w)) break;
      const std::string c = QoODUpper(w);
      // The form is only noted here, because the COORD values may follow later in the block.
      // Another name leaves the values as Cartesian and also shows them that way.
      if (c == "KEPLERIAN" || c == "NSKEPLERIAN" || c == "CARTNE" || c == "KEPNE")
        form = c;
      else
        od->state.displayElemType = 0;
    } else if (QoODIsKey(u, "CROSSAREA")) {
      t.real(od->state.area);
    } else if (QoODIsKey(u, "MASS")) {
      if (t.real(v)) {
        // The vehicle's own mass properties change too, so that the state and the satellite agree
        // on the mass.
        od->state.mass = v;
        if (od->vehicle && od->vehicle->massProps) od->vehicle->massProps->mass = v;
      }
    } else if (QoODIsKey(u, "DEGREE")) {
      t.integer(od->state.maxDegree);
    } else if (u.size() >= 6 && u.compare(0, 5, "COORD") == 0 && u[5] >= '1' && u[5] <= '6') {
      t.real(*xyz[u[5] - '1']);
    } else if (QoODIsKey(u, "USETRANSPONDERDELAY")) {
      if (t.word(w)) od->useDelay = QoODUpper(w) == "YES" ? 1 : 0;
    } else if (QoODIsKey(u, "TRANSPONDERDELAY")) {
      t.real(od->delay);
    }
  }
  // A step of zero would never advance along the orbit, so it becomes 60 s.
  if (od->state.step == 0.0) od->state.step = 60.0;
  QoTAsCentBody* cb = QoVeODBody(od);
  QoErr e = 0;
  const double gm = cb ? QoAsCbGetGm(cb, e) : 0.0;
  if (form == "KEPLERIAN" || form == "NSKEPLERIAN") {
    // Until now the six fields hold elements, not coordinates: x the semi-major axis, y the
    // eccentricity, and so on. This has to happen before the change of system below, which takes
    // Cartesian input.
    double in[6] = {od->state.x,  od->state.y,  od->state.z,
                    od->state.vx, od->state.vy, od->state.vz};
    double kep[6];
    QoErr ce = 0;
    if (form == "NSKEPLERIAN")
      QoVeODNsKepToKep(in, kep, ce);
    else
      std::memcpy(kep, in, sizeof kep);
    double p[3], vv[3];
    if (!ce) QoVeODKepToCart(kep, gm, p, vv, ce);
    if (!ce) {
      for (int i = 0; i < 3; ++i) *xyz[i] = p[i], *xyz[3 + i] = vv[i];
    } else {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "%s: the KELM state's %s elements make no orbit; the values are kept as read",
                  path ? path : "satellite", form.c_str());
    }
  } else if (form == "CARTNE" || form == "KEPNE") {
    // The values of these two forms are not converted from elements; the flag records which kind
    // of block they came from.
    od->state.legacy = 1;
  }
  if (sysCode != 0 && cb) {
    const double ref = QoVeODRefEpoch(path);
    const double stateEp = StateEpoch(od->state);
    // Used when the body's list has no system with this code.
    double sysEp = ref;
    QoTList* l = QoAsCbGetCoordSysList(cb, e);
    for (int32_t i = 1, n = QoUtListNumEntries(l, e); l && i <= n; ++i) {
      auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e));
      if (!cs || cs->code != sysCode) continue;
      // A system with a settable epoch uses the reference epoch, one without an epoch uses the
      // state's, and the others use their own. With the reference at 0 and the state at 600, a
      // settable system is taken at 0 and one without an epoch at 600.
      sysEp = cs->epochSettable ? ref : !cs->hasEpoch ? stateEp : cs->epoch;
      break;
    }
    double in[6] = {od->state.x,  od->state.y,  od->state.z,
                    od->state.vx, od->state.vy, od->state.vz};
    double out[6];
    QoErr ce = 0;
    // The target is system 0 at the state's epoch, the system in which the record keeps its state.
    // On an error the values stay as read.
    QoAsConvElm(cb, QO_AS_ELM_CARTESIAN, sysCode, sysEp, in, QO_AS_ELM_CARTESIAN, 0, stateEp, out,
                ce);
    if (!ce)
      for (int i = 0; i < 6; ++i) *xyz[i] = out[i];
  }
}

namespace {

QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (path) {
    QoErr e = 0;
    ExecFirst(path, QO_UPLOCAL, "GetRefEpoch", 0, e);
  }
  auto* od = QoMMemNew<QoTODVehicle>(err);
  if (!od) return 0;
  if (path) {
    QoErr e = 0;
    // Only a reference to the satellite's data; Unload does not free it.
    od->vehicle = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
  }
  QoTODState& s = od->state;
  // The default span is 14400 s, four hours, and odStart and odStop below get the same numbers, so
  // the state texts and the estimation interval agree.
  s.start = QoODNewText(DateText(0.0));
  s.stop = QoODNewText(DateText(14400.0));
  s.epoch = QoODNewText(s.start ? s.start : "");
  s.step = 60.0;
  // A low orbit: the radius is about 6665 km and the speed about 7318 m/s in the Fixed system.
  s.x = -2301084.801965506, s.y = 6254942.499444547, s.z = -2277.82063692;
  s.vx = -5929.257428679, s.vy = -2179.92588572, s.vz = 3693.48126271;
  s.area = 1.0;
  s.cd = 2.3;
  s.cr = 1.5;
  s.useDrag = s.useSRP = 1;
  s.maxDegree = 12;
  od->odStart = 0.0;
  od->odStop = 14400.0;
  // Only the diagonal is set. A variance of 1.0e14 is a sigma of 1.0e7, in m for the first three
  // entries and in m/s for the others.
  for (int i = 0; i < 6; ++i) od->cov[CovIndex(i, i)] = 1.0e14;
  od->genEphem = 1;
  od->estOrb = 1;
  od->updateCov = 1;
  od->dragSigma = 0.5;
  od->srpSigma = 0.5;
  return reinterpret_cast<QoWord>(od);
}

// Frees the parts the record owns before the record itself. Deleting the list is enough for the
// arcs, as it was created with QoVeODAccelFree. The parts report into a separate status, so err
// tells about the record alone.
QoWord Unload(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od) return 0;
  QoVeODStateFree(&od->state);
  QoErr e = 0;
  if (od->apriori) QoVeODStateDelete(od->apriori, e);
  if (od->accels) QoUtListDelete(od->accels, e);
  QoMMemFree(od, err);
  return 0;
}

QoWord Save(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!Rec(d) || !req || !req->stream) return Null(err, __LINE__);
  QoVeODWriteBlock(req->stream, Rec(d));
  return 0;
}

// Serves two entries of the table, so both names read the same block format.
QoWord Load(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!Rec(d) || !req || !req->stream) return Null(err, __LINE__);
  QoVeODReadBlock(req->stream, Rec(d), path);
  return 0;
}

// Takes over the vehicle's mass, then turns an older KelmPropagator path into a KELM path; a path
// with another propagator is left alone.
QoWord LoadPP(const char* path, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od) return Null(err, __LINE__);
  QoTVehicle* veh = od->vehicle;
  if (!veh) return 0;
  if (veh->massProps) od->state.mass = veh->massProps->mass;
  if (!veh->path.propName || std::strcmp(veh->path.propName, "KelmPropagator") != 0) return 0;
  // an older file's path: it becomes a KELM path holding this extension's state
  auto* old = static_cast<const QoTODState*>(veh->path.propData);
  // The texts are copied into strings because old belongs to the path, whose data is replaced
  // further down.
  std::string start = old && old->start ? old->start : "";
  std::string stop = old && old->stop ? old->stop : "";
  if (start.empty() && path) {
    // Without a start in the old data, the Epoch text that the object or one above it answers is
    // used if it can be converted, else epoch second 0.
    QoErr e = 0;
    QoWord ep = ExecFirst(path, QO_UPLOCAL, "Epoch", 0, e);
    if (!e && ep) start = reinterpret_cast<const char*>(ep);
    double s = 0;
    if (start.empty() || !QoODUtcgToEpSec(start, s)) start = DateText(0.0);
  }
  if (stop.empty()) {
    double s = 0;
    QoODUtcgToEpSec(start, s);
    // A missing stop is set four hours after the start: a start at 3600 s gives a stop at 18000 s.
    stop = DateText(s + 14400.0);
  }
  QoODSetText(od->state.start, start);
  QoODSetText(od->state.stop, stop);
  if (old && old->step > 0) od->state.step = old->step;
  if (!od->state.epoch) od->state.epoch = QoODNewText(start);
  // The path gets its own copy, because its row frees that data, while od->state is part of this
  // record. Later changes to one do not reach the other.
  QoTODState* data = QoVeODStateDup(&od->state);
  QoErr e = 0;
  QoVePathSetProp(&veh->path, 2, "KELM", data, 1, e);
  if (e) err = e;
  return 0;
}

// Makes a getter that answers expr, or posts the null error and answers none. Integers come back
// as the word itself; doubles come back as an address inside the record, so that address is good
// only while the record lives.
#define QO_VE_OD_GET(name, expr, none)                     \
  QoWord name(const char*, QoWord d, QoWord, QoErr& err) { \
    err = 0;                                               \
    QoTODVehicle* od = Rec(d);                             \
    if (!od) return Null(err, __LINE__), (none);           \
    return (expr);                                         \
  }
QO_VE_OD_GET(TrackingDataID, od->trackingId, 0)
QO_VE_OD_GET(MaxDegree, od->state.maxDegree, 0)
QO_VE_OD_GET(GenEphemFlag, od->genEphem, 0)
QO_VE_OD_GET(GetCovarFlag, od->updateCov, 0)
QO_VE_OD_GET(GetDelay, reinterpret_cast<QoWord>(&od->delay), reinterpret_cast<QoWord>(&kZero))
QO_VE_OD_GET(GetDelayFlag, od->useDelay, 0)
QO_VE_OD_GET(GetDragSigma, reinterpret_cast<QoWord>(&od->dragSigma),
             reinterpret_cast<QoWord>(&kZero))
QO_VE_OD_GET(GetSRPSigma, reinterpret_cast<QoWord>(&od->srpSigma), reinterpret_cast<QoWord>(&kZero))
#undef QO_VE_OD_GET

QoWord ValidKelmObj(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od) return Null(err, __LINE__);
  // The answer is 1 only for a KELM path with a tracking ID above zero; a path without a
  // propagator name gives 0 and no error.
  const char* prop = od->vehicle ? od->vehicle->path.propName : nullptr;
  return prop && std::strcmp(prop, "KELM") == 0 && od->trackingId > 0 ? 1 : 0;
}
QoWord GetODInterval(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od) return Null(err, __LINE__);
  // Two doubles do not fit in the returned word, so they are copied to an array in the record. The
  // next call overwrites it, and a caller that changes it does not change the interval.
  od->intervalAnswer[0] = od->odStart;
  od->intervalAnswer[1] = od->odStop;
  return reinterpret_cast<QoWord>(od->intervalAnswer);
}
QoWord SetODInterval(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od || !arg) return Null(err, __LINE__);
  // The argument is the address of two doubles, start then stop. The state's start and stop texts
  // are not touched.
  od->odStart = reinterpret_cast<const double*>(arg)[0];
  od->odStop = reinterpret_cast<const double*>(arg)[1];
  return 0;
}
QoWord SetDelay(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  if (!Rec(d) || !arg) return Null(err, __LINE__);
  // Here the word is the address of a double, whereas SetDelayFlag below takes the word itself as
  // its value.
  Rec(d)->delay = *reinterpret_cast<const double*>(arg);
  return 0;
}
QoWord SetDelayFlag(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  if (!Rec(d)) return Null(err, __LINE__);
  Rec(d)->useDelay = static_cast<int32_t>(arg);
  return 0;
}

}  // namespace

// Handlers are found by these names, so a name must stay exactly as its callers write it. The
// table is static, so the returned pointer stays good for the whole run; count may be null.
const QoTMethod* QoVeODMethods(int32_t* count) {
  // the page callbacks come with the pages; until then they answer as no handler would
  static const QoTMethod kTable[] = {
      {"NEW", New, 0},
      {"SaveKelmExt", Save, 0},
      {"LoadKelmExt", Load, 0},
      {"LoadKelmVeExt", Load, 0},
      {"UNLOAD", Unload, 0},
      {"LOADPP", LoadPP, 0},
      {"SetState", QoVeODSetState, 0},
      {"SetStateKelm", QoVeODSetStateKelm, 0},
      {"RemoteMessage", QoVeODRemoteMessage, 0},
      {"TDelayCard", QoVeODTDelayCard, 0},
      {"ManArcCards", QoVeODManArcCards, 0},
      {"OptArcCards", QoVeODOptArcCards, 0},
      {"SetODState", QoVeODSetODState, 0},
      {"SetODEphemeris", QoVeODSetODEphemeris, 0},
      {"SetCovariance", QoVeODSetCovariance, 0},
      {"GetApriorSigma", QoVeODGetApriorSigma, 0},
      {"TrackingDataID", TrackingDataID, 0},
      {"ValidKelmObj", ValidKelmObj, 0},
      {"MaxDegree", MaxDegree, 0},
      {"GenEphemFlag", GenEphemFlag, 0},
      {"GetCovarFlag", GetCovarFlag, 0},
      {"GetODInterval", GetODInterval, 0},
      {"SetODInterval", SetODInterval, 0},
      {"GetDelay", GetDelay, 0},
      {"SetDelay", SetDelay, 0},
      {"GetDelayFlag", GetDelayFlag, 0},
      {"SetDelayFlag", SetDelayFlag, 0},
      {"GetDragSigma", GetDragSigma, 0},
      {"GetSRPSigma", GetSRPSigma, 0},
      // the State, Covariance, Ephemeris, Accel and Delay pages, the KELM sub-panel and its
      // force model page come with the pages (src/addons/od/pages); the orbit-state form's layout
      // with the orbit page
      {"UiLayoutKelm", AnswerNothing, 0},
      {"UiHelp", AnswerNothing, 0},
  };
  // Taken from the table itself, so a new row needs no other change here.
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}

void QoVeODRegisterRows(QoErr& err) {
  err = 0;
  QoVeRegisterPropagator("KELM", 2,
                         QoTVePropFns{QoVeODPropLoad, QoVeODPropSave, QoVeODPropagate,
                                      QoVeODPropFree, QoVeODPropCompare, QoVeODPropCopy},
                         err);
  // After a failure the older row is not registered either. That row has no save, propagate or
  // compare function: such a path can be loaded, copied and freed until LOADPP turns it into a
  // KELM path.
  if (err) return;
  // the older paths' row frees its records too, texts included, when LOADPP replaces them
  QoVeRegisterPropagator(
      "KelmPropagator", 2,
      QoTVePropFns{QoVeODPropLoad, nullptr, nullptr, QoVeODPropFree, nullptr, QoVeODPropCopy}, err);
}
