/*
 * Implements the KELM propagator of a satellite path: its state is read, saved, copied and
 * compared here, and turned into an ephemeris by the engine. A propagation hands the state to the
 * orbit-determination extension, lets the scenario complete an engine request, runs it, converts
 * the points back and installs them on the path. A text command can also build a new state,
 * install it and propagate it; if that fails, the former propagator and the extension's state are
 * put back. States are kept as Cartesian elements in coordinate system 0, and the engine is given
 * system 11.
 */
#include "addons/od/QoVeODProp.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/od/QoODErrors.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kRad = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// Posts error 4000 with the caller's line and returns that code, so a caller can assign it to err
// in the same statement.
QoErr Null(int line) {
  QoErr e = 0;
  QoUtErrorPost(4000, "QoVeOD", line, 0, e);
  return 4000;
}

std::string DateLineOf(QoODTok& t) { return t.restOfLine(30); }

// A value of the block that is none, said with the file, line and keyword; the field keeps
// its value.
void Refuse(const std::string& place, const std::string& keyword, const std::string& word,
            const char* what, const std::string& kept) {
  const std::string text =
      place + ": " + keyword + " '" + word + "' is no " + what + "; the value stays " + kept;
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_FILE, text.c_str(), 0, 0, e);
}

// The state lines of the path block (the extension's state lines, with the mass); false when
// a value was refused.
bool ReadBlock(FILE* f, QoTODState* s) {
  // Defaults for keywords the block may omit. They are set on each load, even into a state that
  // already exists, while dates, mass and vector keep what they had until a line gives them.
  s->step = 60.0;
  s->area = 1.0;
  s->cd = 2.3;
  s->cr = 1.5;
  s->useDrag = s->useSRP = 1;
  s->maxDegree = 12;
  s->displaySys.code = 1;
  s->displaySys.epochSettable = 0;
  s->displaySys.hasEpoch = 0;
  s->displayElemType = 4;
  QoODTok t(f);
  std::string w, d;
  bool ok = true;
  // Lets the keyword letter choose the component: X, Y, Z map to 0 to 2 and VX, VY, VZ to 3 to 5.
  double* const xyz[6] = {&s->x, &s->y, &s->z, &s->vx, &s->vy, &s->vz};
  // the word a refused value read is put back: it is said, and read as the next keyword
  auto real = [&](const std::string& key, double& v) {
    if (t.real(v)) return;
    char kept[40];
    std::snprintf(kept, sizeof kept, "%.12g", v);
    Refuse(QoDbStreamPlace(f), key, t.hasBack ? t.back : std::string(), "finite number", kept);
    ok = false;
  };
  auto whole = [&](const std::string& key, int32_t& v) {
    if (t.integer(v)) return;
    Refuse(QoDbStreamPlace(f), key, t.hasBack ? t.back : std::string(), "whole number",
           std::to_string(v));
    ok = false;
  };
  auto date = [&](const std::string& key, char*& field) {
    // The position is noted before the line is consumed, so a refusal names the line of the date
    // and not the one after it.
    const long at = std::ftell(f);
    // A keyword with nothing after it is accepted and leaves the field alone. QoVeODPropSave
    // writes such lines for dates that are not set.
    if ((d = DateLineOf(t)).empty()) return;
    double ep = 0;
    if (!QoODUtcgToEpSec(d, ep)) {
      Refuse(QoDbStreamPlaceAt(f, at), key, d, "date", field ? field : "");
      ok = false;
      return;
    }
    QoODSetText(field, d);
  };
  // Reads keyword by keyword until END KELM or the end of the file. An unknown word is skipped,
  // and a refused value does not stop the loop; it just makes the final result false.
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (u[0] == '#') {
      t.restOfLine();
    } else if (u == "END") {
      // END followed by another word does not finish the block: that word is consumed and reading
      // goes on.
      if (t.word(w) && QoODIsKey(QoODUpper(w), "KELM")) return ok;
    } else if (QoODIsKey(u, "EPOCH")) {
      date(u, s->epoch);
    } else if (QoODIsKey(u, "STARTTIME")) {
      date(u, s->start);
    } else if (QoODIsKey(u, "STOPTIME")) {
      date(u, s->stop);
    } else if (QoODIsKey(u, "EPHEMERISINTERVAL") || QoODIsKey(u, "TIMESTEP")) {
      real(u, s->step);
    } else if (u[0] == 'X' || u[0] == 'Y' || u[0] == 'Z') {
      // This branch goes by the first letter alone, so a new keyword starting with X, Y or Z must
      // be tested before it. VX, VY and VZ start with V and reach the next branch, where VY gives
      // 3 + 1 = 4.
      real(u, *xyz[u[0] - 'X']);
    } else if (QoODIsKey(u, "VX") || QoODIsKey(u, "VY") || QoODIsKey(u, "VZ")) {
      real(u, *xyz[3 + (u[1] - 'X')]);
    } else if (QoODIsKey(u, "AREA")) {
      real(u, s->area);
    } else if (QoODIsKey(u, "MASS")) {
      real(u, s->mass);
    } else if (QoODIsKey(u, "DRAGCOEFFICIENT")) {
      real(u, s->cd);
    } else if (QoODIsKey(u, "SRPCOEFFICIENT")) {
      real(u, s->cr);
    } else if (QoODIsKey(u, "USEDRAG") || QoODIsKey(u, "USESRP")) {
      // Both flags start as on, so a word beginning with OFF is what changes them. The fourth
      // letter tells the keywords apart: D in USEDRAG, S in USESRP.
      if (t.word(w) && QoODUpper(w).rfind("OFF", 0) == 0)
        (u[3] == 'D' ? s->useDrag : s->useSRP) = 0;
    } else if (QoODIsKey(u, "MAXDEGREE")) {
      whole(u, s->maxDegree);
    } else if (QoODIsKey(u, "DISPLAYCOORDTYPE")) {
      whole(u, s->displayElemType);
    } else if (QoODIsKey(u, "DISPLAYCOORDSYS")) {
      whole(u, s->displaySys.code);
    }
  }
  return ok;
}

}  // namespace

// Loads into the state that is passed in, or creates one when *data is null, which then stays with
// the caller even if a value was refused.
QoErr QoVeODPropLoad(FILE* f, void** data, QoErr& err) {
  err = 0;
  if (!f || !data) return err = Null(__LINE__);
  if (!*data) *data = QoVeODStateDup(nullptr);
  if (!*data) return err = 13;
  // a refused value is said where it stands; the load reads on, the file told of it
  if (!ReadBlock(f, static_cast<QoTODState*>(*data))) err = QO_VE_ERR_FILE;
  return err;
}

// Writes the keywords ReadBlock understands; renaming one here needs the same change there. An
// unset date becomes an empty value, which the reader leaves alone. Velocities get nine decimals
// against six for positions. The closing END line is not written here.
QoErr QoVeODPropSave(FILE* f, const void* data, QoErr& err) {
  err = 0;
  auto* s = static_cast<const QoTODState*>(data);
  if (!f || !s) return err = Null(__LINE__);
  const char* in = "         ";
  std::fprintf(f, "%sStartTime           %s\n", in, s->start ? s->start : "");
  std::fprintf(f, "%sStopTime            %s\n", in, s->stop ? s->stop : "");
  std::fprintf(f, "%sEpoch               %s\n", in, s->epoch ? s->epoch : "");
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
  return 0;
}

void QoVeODPropFree(void* data, QoErr& err) { QoVeODStateDelete(data, err); }

// Orders two states by start time, as text after both are converted to the same date form. A
// missing state or start compares as equal.
int QoVeODPropCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTODState*>(pa);
  auto* b = static_cast<const QoTODState*>(pb);
  if (!a || !b || !a->start || !b->start) return 0;
  char ya[QO_UT_TEXT_SIZE] = {0}, yb[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateConvert(a->start, QO_DATE_UTCG, ya, QO_DATE_YYDDD, e);
  QoUtDateConvert(b->start, QO_DATE_UTCG, yb, QO_DATE_YYDDD, e);
  const int c = std::strcmp(ya, yb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Gives the caller a duplicate of the state. If none can be made, *copy is null and err is 13.
void QoVeODPropCopy(const void* data, void** copy, QoErr& err) {
  err = 0;
  if (!data || !copy) {
    err = Null(__LINE__);
    return;
  }
  *copy = QoVeODStateDup(static_cast<const QoTODState*>(data));
  if (!*copy) err = 13;
}

// Chooses how far the engine must run. If whole steps do not land on the stop, the end moves to
// two steps past the last one before it, and trim asks for a cut afterwards. From 0 to 100 in
// steps of 60, n is 1 and the end is 180, so points lie on both sides of 100. A stop of 120 is
// reached exactly and returned as it is.
double QoVeODPropEnd(double start, double stop, double step, bool* trim) {
  if (trim) *trim = false;
  // Written as a negation so that a step that is not a number is caught along with zero and
  // negative ones.
  if (!(step > 0)) return stop;
  const double n = std::trunc((stop - start) / step);
  if (start + n * step >= stop) return stop;
  if (trim) *trim = true;
  return start + (n + 2) * step;
}

// Cuts an ephemeris that runs past the stop so that its last point lies exactly on it. With times
// 0, 60, 120, 180 and a stop of 100, the walk back ends at index 2; that point is replaced by the
// state interpolated at 100 and the count becomes 3. The arrays keep their size.
void QoVeODTrimEphemeris(double stop, int32_t* count, double* times, double* pos, double* vel,
                         QoErr& err) {
  err = 0;
  const int32_t m = count ? *count : 0;
  if (m < 2 || !times || !pos || !vel) {
    err = Null(__LINE__);
    return;
  }
  // the first point whose predecessor is not after the stop, walking back from the end
  int32_t j = m - 1;
  while (j > 1 && times[j - 1] > stop) --j;
  // If even the last point is not after the stop there is nothing to cut, which is reported as an
  // error with the arrays unchanged.
  if (!(times[j] > stop)) {
    err = Null(__LINE__);
    return;
  }
  // The interpolation reads the arrays, so its result goes into local buffers and the point is
  // overwritten afterwards.
  double p[3], v[3];
  QoErr ie = 0;
  QoAsPosVelInterp(stop, times, pos, vel, m, m - 2, 7, p, v, ie);
  times[j] = stop;
  std::memcpy(pos + 3 * j, p, sizeof p);
  std::memcpy(vel + 3 * j, v, sizeof v);
  *count = j + 1;
}

// Runs the engine for the path's KELM state and installs the result. The old ephemeris is dropped
// after the engine has succeeded, so the failures reported before that leave it in place.
void QoVeODPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) {
    err = Null(__LINE__);
    return;
  }
  QoErr e = 0;
  // The first entry of the element sets, if there is one, takes precedence over the propagator
  // data.
  auto* s = static_cast<QoTODState*>(path->elemSets ? QoUtListGetNthEntry(1, path->elemSets, e)
                                                    : nullptr);
  if (!s) s = static_cast<QoTODState*>(path->propData);
  // A requested interval is written into the state itself, so it remains there as the new start
  // and stop after the run.
  if (requested) {
    QoODSetText(s->start, QoODEpSecToUtcg(requested->start));
    QoODSetText(s->stop, QoODEpSecToUtcg(requested->stop));
  }
  char* objPath = QoVePathObjectPath(path, e);
  const std::string who = objPath ? objPath : "satellite";
  if (objPath) QoMMemFree(objPath, e);
  // The extension gets the state before the run, so orbit determination works from the same one.
  // This is why QoVeODSetStateKelm must be able to undo the extension's state too.
  if (who != "satellite") {
    QoErr se = 0;
    ExecFirst(who.c_str(), QO_UPLOCAL, "SetState", reinterpret_cast<QoWord>(s), se);
  }
  double start = 0, stop = 0, epoch = 0;
  if (!s->start || !s->stop || !s->epoch || !QoODUtcgToEpSec(s->start, start) ||
      !QoODUtcgToEpSec(s->stop, stop) || !QoODUtcgToEpSec(s->epoch, epoch)) {
    QoUtMsgPost(
        QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
        "%s: the KELM state has no valid start, stop and epoch; the path was not propagated",
        who.c_str());
    err = QO_OD_ERR_NULL;
    return;
  }
  bool trim = false;
  // The request runs to this end, while stop keeps the time the user asked for, needed again for
  // the cut.
  const double end = QoVeODPropEnd(start, stop, s->step, &trim);
  QoTODPropRequest r{};
  QoErr ie = 0;
  r.trackingId = static_cast<int32_t>(ExecFirst(who.c_str(), QO_LOCAL, "TrackingDataID", 0, ie));
  QoTVehicle* veh = QoVeOfPath(path);
  r.area = s->area;
  r.mass = veh->massProps ? veh->massProps->mass : s->mass;
  r.vehMaxDegree = s->maxDegree;
  r.epochText = QoODNewText(s->epoch);
  r.startText = QoODNewText(s->start);
  // The extended end is formatted anew; otherwise the state's own text is passed on unchanged.
  r.endText = QoODNewText(trim ? QoODEpSecToUtcg(end) : std::string(s->stop));
  r.cardValues[0] = 1, r.cardValues[1] = 0;
  // A path without a central body is taken to orbit the Earth.
  QoTAsCentBody* cb = path->ephem.cb ? path->ephem.cb : QoAsCbFind("Earth", e);
  const double in[6] = {s->x, s->y, s->z, s->vx, s->vy, s->vz};
  double ref = 0;
  // The answer is the address of a double, not the number itself. No answer leaves the reference
  // epoch at 0.
  QoWord rp = ExecFirst(who.c_str(), QO_UPLOCAL, "GetRefEpoch", 0, ie);
  if (rp) ref = *reinterpret_cast<const double*>(rp);
  QoErr ce = 0;
  QoAsConvElm(cb, QO_AS_ELM_CARTESIAN, 0, epoch, in, QO_AS_ELM_CARTESIAN, 11, ref, r.initState, ce);
  // The request has no on/off flags set here for the two forces; a coefficient of 0 stands for a
  // force that is switched off.
  r.cd = s->useDrag == 1 ? s->cd : 0.0;
  r.cr = s->useSRP == 1 ? s->cr : 0.0;
  r.integStep = r.outStep = s->step;
  QoErr ke = 0;
  // The objects above the satellite complete the request. The scratch directory is not set in this
  // function, so a null one afterwards means that nobody did so.
  ExecFirst(who.c_str(), QO_UP, "KelmPropInputs", reinterpret_cast<QoWord>(&r), ke);
  if (ce || ke || !r.scratchDir) {
    QoUtMsgPost(
        QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
        "%s: the KELM propagation request could not be made (the scenario's orbit-determination "
        "settings or the reference frame); the path was not propagated",
        who.c_str());
    QoODFreePropRequest(&r);
    err = ce ? ce : 4000;
    return;
  }
  int32_t count = 0;
  double *t = nullptr, *p = nullptr, *v = nullptr;
  QoTODError run{};
  const int32_t code = KELMXPGenerateEphemeris(&r, &count, &t, &p, &v, &run);
  // The request is released straight after the run, before the result is looked at, so success and
  // failure share this one call.
  QoODFreePropRequest(&r);
  if (code) {
    QoODPresentError(&run);
    QoUtMsgPost(
        QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__,
        "%s: the KELM path was not propagated: the engine's propagation run failed (code %d):%s",
        who.c_str(), code, run.text);
    err = static_cast<QoErr>(code);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    double pv[6], out[6];
    // Each point is gathered into a local buffer because the converted values go back into the
    // same arrays. The conversion is from system 4 to system 0 at the point's own time.
    std::memcpy(pv, p + 3 * i, 3 * sizeof(double));
    std::memcpy(pv + 3, v + 3 * i, 3 * sizeof(double));
    QoErr te = 0;
    QoAsConvElm(cb, QO_AS_ELM_CARTESIAN, 4, t[i], pv, QO_AS_ELM_CARTESIAN, 0, t[i], out, te);
    std::memcpy(p + 3 * i, out, 3 * sizeof(double));
    std::memcpy(v + 3 * i, out + 3, 3 * sizeof(double));
  }
  // The cut comes after the conversion, so the interpolated last point is in the same system as
  // the others. It uses the stop the user asked for, not the extended end.
  if (trim) {
    QoErr tr = 0;
    QoVeODTrimEphemeris(stop, &count, t, p, v, tr);
  }
  QoErr de = 0;
  // The old state is deleted before the new arrays go to the path; the other way round, the
  // deletion would follow the new ephemeris.
  ExecFirst(who.c_str(), QO_LOCAL, "DelState", 0, de);
  QoVePathInstallEphem(path, count, t, p, v, de);
}

// Copies a propagator state into the extension's record. The legacy flag and the mass belong to
// the record, so they are saved around the copy, which overwrites the whole state. The record's
// address is returned in the error case as well.
QoWord QoVeODSetState(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* od = reinterpret_cast<QoTODVehicle*>(data);
  auto* s = reinterpret_cast<const QoTODState*>(arg);
  if (!od || !s) {
    err = Null(__LINE__);
    return data;
  }
  const int32_t legacy = od->state.legacy;
  const double mass = od->state.mass;
  QoVeODStateCopy(s, &od->state);
  od->state.legacy = legacy;
  od->state.mass = mass;
  return data;
}

namespace {

// Reads a command text from left to right. Each reader skips leading blanks and moves past its
// item when it succeeds; on failure it stays in front of it, so another reader can be tried.
struct Cursor {
  std::string t;
  size_t at = 0;
  void Blanks() {
    while (at < t.size() && (t[at] == ' ' || t[at] == '\t')) ++at;
  }
  // Takes the text between two double quotes, without any escape for a quote inside. A missing
  // closing quote is a failure.
  bool Quoted(std::string& out) {
    Blanks();
    if (at >= t.size() || t[at] != '"') return false;
    const size_t end = t.find('"', at + 1);
    if (end == std::string::npos) return false;
    out = t.substr(at + 1, end - at - 1);
    at = end + 1;
    return true;
  }
  // A word ends at any white space, but Blanks skips just spaces and tabs. A line break therefore
  // stops the reading, and Word fails there.
  bool Word(std::string& out) {
    Blanks();
    size_t end = at;
    while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end]))) ++end;
    if (end == at) return false;
    out = t.substr(at, end - at);
    at = end;
    return true;
  }
  bool More() {
    Blanks();
    return at < t.size() && t[at] != '\n' && t[at] != '\r';
  }
};

// Accepts a word that is a finite number from its first character to its last. Trailing text, as
// in 7000km, is refused, and so is 1e999, which overflows.
bool Number(const std::string& w, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(w.c_str(), &end);
  return !w.empty() && !*end && !errno && std::isfinite(v);
}

// Reads the text in the date format of the given units, or as UTCG without units, and yields epoch
// seconds. An empty conversion result counts as a failure.
bool DateOf(const std::string& text, const QoTUnitsRec* u, double& ep) {
  char out[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateConvert(text.c_str(), u ? u->dateUnit : QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
  if (e || !*out) return false;
  ep = std::strtod(out, nullptr);
  return std::isfinite(ep);
}

}  // namespace

// Builds a KELM state from a text command and propagates it. Values are checked one after the
// other and the first bad one ends the command with a message. Nothing on the path changes until
// the whole command has been accepted and converted.
QoWord QoVeODSetStateKelm(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The reply points into this text, so it must outlive the call. It is valid until the next call
  // clears it, and an empty text means success.
  static std::string msg;
  msg.clear();
  auto fail = [&](const std::string& text) {
    msg = text;
    err = QO_OD_ERR_ENGINE;
    // the value the engine's input refuses, posted with its code and the satellite
    std::string why = text;
    while (!why.empty() && why.back() == '\n') why.pop_back();
    QoUtErrorPost(err, __FILE__, __LINE__, path, why.c_str());
    return reinterpret_cast<QoWord>(msg.c_str());
  };
  auto* cmd = reinterpret_cast<const QoTODStateCommand*>(arg);
  auto* od = reinterpret_cast<QoTODVehicle*>(data);
  if (!cmd || !cmd->text || !path) return fail("Invalid or Missing Parameter.\n");
  const QoTUnitsRec* u = cmd->units;
  Cursor c{cmd->text};
  std::string prop, start, stop, step, system, epoch, v[6], direction, coordEpoch;
  // The order is fixed: propagator, quoted start and stop, step, coordinate system, quoted orbit
  // epoch, six element values, then a direction for form 5 and last an optional quoted coordinate
  // epoch.
  bool ok = c.Word(prop) && c.Quoted(start) && c.Quoted(stop) && c.Word(step) && c.Word(system) &&
            c.Quoted(epoch);
  for (int i = 0; ok && i < 6; ++i) ok = c.Word(v[i]);
  if (ok && cmd->form == 5) ok = c.Word(direction);
  if (!ok) return fail("Invalid or Missing Parameter.\n");
  // Presence and quoting are kept apart, so a missing coordinate epoch and a badly written one
  // give different messages. For a system without a settable epoch, whatever follows is ignored.
  const bool hasCoordEpoch = c.More();
  const bool coordQuoted = hasCoordEpoch && c.Quoted(coordEpoch);
  if (prop != "KELM") return fail("Invalid Propagator entered: " + prop + ".\n");
  double ep = 0;
  if (!DateOf(epoch, u, ep)) return fail("Invalid Orbit Epoch entered: " + epoch + ".\n");
  QoErr e = 0;
  auto* cb = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e));
  QoTList* systems = cb && !e ? QoAsCbGetCoordSysList(cb, e) : nullptr;
  const QoTAsCoordSys* named = nullptr;
  // The list counts from 1. The name must match exactly, including upper and lower case, and the
  // first match ends the search.
  for (int32_t k = 1; systems && k <= QoUtListNumEntries(systems, e) && !named; ++k) {
    auto* s = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(k, systems, e));
    if (s && s->name && system == s->name) named = s;
  }
  if (!named) return fail("Invalid Coordinate System entered: " + system + ".\n");
  // the system's epoch belongs to this state only: a private copy, the body's entry untouched
  QoTAsCoordSys sys{};
  QoAsCoordSysCopy(named, &sys, e);
  // Without an epoch of its own, the system is evaluated at the orbit epoch.
  double sysEpoch = sys.hasEpoch ? sys.epoch : ep;
  // Each refusal from here on must free the copied name first. That holds until the copy moves
  // into the new state; after that the name belongs to the state and this must not be called
  // again.
  auto freeSys = [&] { QoODFreeText(sys.name); };
  if (named->epochSettable) {
    if (!hasCoordEpoch)
      return freeSys(),
             fail("Coordinate Epoch required for Coordinate System entered: " + system + ".\n");
    double ce = 0;
    if (!coordQuoted || !DateOf(coordEpoch, u, ce))
      return freeSys(), fail("Invalid Coordinate Epoch entered: " + coordEpoch + ".\n");
    sys.epoch = sysEpoch = ce;
    sys.hasEpoch = 1;
  }
  // The size of one user distance unit in unit 3, found by converting the number 1. Without units
  // both sides are unit 3.
  double d = 1.0, one = 1.0;
  QoUtUnitsConvert(&one, u ? u->distUnit : 3, &d, 3, e);
  // Six elements, plus a seventh place that form 5 uses for the direction.
  double in[7] = {0};
  int32_t type = 0, display = 0;
  if (cmd->form == 1) {
    static const char* const kNames[6] = {"X", "Y", "Z", "vX", "vY", "vZ"};
    for (int i = 0; i < 6; ++i) {
      double x = 0;
      // The limits apply to the scaled value, so they do not depend on the user's unit. Positions
      // and velocities take the same distance factor; the time part of a velocity is not
      // converted.
      if (!Number(v[i], x) || x * d < -1.0e20 || x * d > 1.0e20)
        return freeSys(),
               fail(std::string("Invalid ") + kNames[i] + " Value entered: " + v[i] + ".\n");
      in[i] = x * d;
    }
  } else if (cmd->form == 5) {
    double a = 0, h = 0, k = 0, p = 0, q = 0, lam = 0;
    // Form 5 takes a semi-major axis, the four elements h, k, p, q within -1 to 1, and a mean
    // longitude in degrees from -360 to 360.
    if (!Number(v[0], a) || a * d < 1.0 || a * d > 1.0e20)
      return freeSys(), fail("Invalid Semi-Major Axis Value entered: " + v[0] + ".\n");
    const char* kEq[4] = {"h", "k", "p", "q"};
    double* eq[4] = {&h, &k, &p, &q};
    for (int i = 0; i < 4; ++i)
      if (!Number(v[1 + i], *eq[i]) || *eq[i] < -1.0 || *eq[i] > 1.0)
        return freeSys(),
               fail(std::string("Invalid ") + kEq[i] + " Value entered: " + v[1 + i] + ".\n");
    if (!Number(v[5], lam) || lam * kRad < -2 * kPi || lam * kRad > 2 * kPi)
      return freeSys(), fail("Invalid Mean Longitude Value entered: " + v[5] + ".\n");
    const std::string dir = QoODUpper(direction);
    // The value 0 is no direction and marks an unknown word, which the next line refuses.
    const double I = dir == "POSIGRADE" ? 1.0 : dir == "RETROGRADE" ? -1.0 : 0.0;
    if (I == 0.0) return freeSys(), fail("Invalid Direction Value entered: " + direction + ".\n");
    in[0] = a * d, in[1] = h, in[2] = k, in[3] = p, in[4] = q, in[5] = lam * kRad, in[6] = I;
    type = 6, display = 6;
  } else if (cmd->form == 6) {
    double x[6];
    // Limits in scaled units, in the order the values are typed. The angles are typed in degrees
    // but limited in radians, so an inclination may run from 0 to 180 degrees.
    struct Range {
      double lo, hi;
      const char* name;
    } r[6] = {{1.0, 1.0e20, "Semi-Major Axis"}, {0, 0.999999, "Eccentricity"},
              {0, kPi, "Inclination"},          {0, 2 * kPi, "AOP"},
              {-kPi, 2 * kPi, "RAAN"},          {-kPi, 2 * kPi, "Mean Anomaly"}};
    for (int i = 0; i < 6; ++i) {
      const double scale = i == 0 ? d : i == 1 ? 1.0 : kRad;
      if (!Number(v[i], x[i]) || x[i] * scale < r[i].lo || x[i] * scale > r[i].hi)
        return freeSys(),
               fail(std::string("Invalid ") + r[i].name + " Value entered: " + v[i] + ".\n");
      x[i] *= scale;
    }
    QoErr oe = 0;
    // The conversion takes periapsis distance and true anomaly, not semi-major axis and mean
    // anomaly. An axis of 7000000 with eccentricity 0.1 gives a periapsis of 6300000, which is
    // refused if the body's reference distance is larger.
    const double rp = QoAsSmaToRp(x[0], x[1], oe);
    const double nu = QoAsMeanToTrueAnom(x[5], x[1], oe);
    // an orbit whose periapsis lies inside the body is no orbit (the apoapsis says nothing)
    if (oe || !(rp - QoAsCbGetRefDistance(cb, e) > 0))
      return freeSys(),
             fail("Error in Classical values entered. Check the values and the Units.\n");
    // The typed order is AOP before RAAN, the element order the reverse, hence x[4] before x[3].
    in[0] = rp, in[1] = x[1], in[2] = x[2], in[3] = x[4], in[4] = x[3], in[5] = nu;
    type = 4, display = 4;
  } else {
    return freeSys(), fail("Invalid or Missing Parameter.\n");
  }
  double startEp = 0, stopEp = 0, h = 0;
  if (!DateOf(start, u, startEp) || !DateOf(stop, u, stopEp) || !Number(step, h))
    return freeSys(), fail("Invalid or Missing Parameter.\n");
  // A start later than the stop is refused first, so the step is compared with a span that is not
  // negative. A step as long as the span is accepted.
  if (stopEp - startEp < 0) return freeSys(), fail("Orbit Start time is greater than Stop time.\n");
  if (stopEp - startEp < h) return freeSys(), fail("Step size is greater than ephemeris span.\n");
  double out[6];
  QoErr ce = 0;
  // The typed elements are taken in the chosen system at its epoch and turned into Cartesian ones
  // in system 0 at the orbit epoch, the form a state is kept in.
  QoAsConvElm(cb, type, sys.code, sysEpoch, in, QO_AS_ELM_CARTESIAN, 0, ep, out, ce);
  if (ce) return freeSys(), fail("Error generating vehicle path.\n");
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
  if (!veh) return freeSys(), fail("Error getting vehicle data for " + std::string(path) + ".\n");
  QoTODState* s = QoVeODStateDup(nullptr);
  if (!s) return freeSys(), fail("Error generating vehicle path.\n");
  s->x = out[0], s->y = out[1], s->z = out[2], s->vx = out[3], s->vy = out[4], s->vz = out[5];
  s->displayElemType = display;
  s->displaySys = sys;  // takes the private copy and its name
  // The same defaults as in ReadBlock, since the command has no words for these settings.
  s->area = 1.0, s->cd = 2.3, s->cr = 1.5, s->useDrag = s->useSRP = 1, s->maxDegree = 12,
  s->legacy = 0;
  s->step = h;
  // The dates are formatted again from epoch seconds, so the state holds UTCG text whatever format
  // the user typed.
  s->epoch = QoODNewText(QoODEpSecToUtcg(ep));
  s->start = QoODNewText(QoODEpSecToUtcg(startEp));
  s->stop = QoODNewText(QoODEpSecToUtcg(stopEp));
  s->mass = veh->massProps ? veh->massProps->mass : 0.0;
  // a copy of what the path had, put back when the new state cannot be propagated: a
  // refused command leaves the path as it was
  QoTVePath& vp = veh->path;
  // Name and kind are copied because installing the new propagator replaces what the path holds,
  // and restore needs both.
  const std::string oldName = vp.propName ? vp.propName : "";
  const int32_t oldKind = vp.kind;
  void* oldCopy = nullptr;
  if (!oldName.empty() && vp.propData) {
    // The old data may belong to another propagator, so it is copied by that propagator's own
    // function. If there is none, no copy exists and restore clears the propagator instead.
    const QoTPropagator* row =
        QoVeFindPropagator(QoVePropagatorList(path), oldName.c_str(), oldKind);
    QoErr ke = 0;
    if (row && row->copy) row->copy(vp.propData, &oldCopy, ke);
  }
  // the propagation hands the new state to the extension before it runs: the extension's
  // state goes back with the path's, or the next orbit determination would start from the
  // refused one
  QoTODState* oldOd = od ? QoVeODStateDup(&od->state) : nullptr;
  auto dropOldOd = [&] {
    QoErr fe = 0;
    QoVeODStateDelete(oldOd, fe);
    oldOd = nullptr;
  };
  // Puts back the former propagator data, or removes the new one if there was none to copy, and
  // then the extension's state. The failing returns after this point go through it.
  auto restore = [&] {
    QoErr re = 0;
    if (oldCopy)
      QoVePathSetProp(&vp, oldKind, oldName.c_str(), oldCopy, 1, re);
    else
      QoVePathFreeProp(veh, re), vp.kind = oldKind;
    if (oldOd) QoVeODStateCopy(oldOd, &od->state);
    dropOldOd();
  };
  QoErr pe = 0;
  QoVePathSetProp(&vp, 2, prop.c_str(), s, 1, pe);
  if (pe) return restore(), fail("Error generating vehicle path.\n");
  const QoTUtInterval iv{startEp, stopEp, 0, nullptr};
  QoVePathPropagate(&vp, &iv, 2, prop.c_str(), pe);
  if (pe) return restore(), fail("Error generating vehicle path.\n");
  // On success the saved copy was not handed to the path, so it is released here, by the old
  // propagator's own function if it has one.
  if (oldCopy) {
    const QoTPropagator* row =
        QoVeFindPropagator(QoVePropagatorList(path), oldName.c_str(), oldKind);
    QoErr fe = 0;
    if (row && row->free)
      row->free(oldCopy, fe);
    else
      QoMMemFree(oldCopy, fe);
  }
  dropOldOd();
  return reinterpret_cast<QoWord>(msg.c_str());
}
