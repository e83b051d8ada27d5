/*
 * Sets a vehicle's path from the text of remote commands: orbit elements or Cartesian states, mean
 * element sets, path files and great-arc start times. Each command reads its words through a
 * Cursor, checks them against bounds, converts units and dates, fills a propagator record and
 * hands it to Install, which sets the propagator and runs it. The checks come before Install
 * because a failed run leaves the new propagator on the vehicle; the file command therefore copies
 * the old one first and puts it back. The reply text lives in one shared string, so a caller must
 * use it before the next command overwrites it.
 */
#include "remote/QoVeRmtState.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitErrors.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtErrors.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeErrors.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "platform/PxPath.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "units/QoUtNumbersErrors.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
// The inertial system the analytic and numerical propagators take their states in.
constexpr int32_t kJ2000 = 1;

// The failure text of the last call; empty on success.
std::string g_text;

// The returned pointer is into g_text and holds until the next Fail or Ok. Without arguments the
// message is copied as it stands, so a percent sign in it is not taken as a format.
template <class... A>
const char* Fail(QoErr& err, const char* fmt, A... a) {
  // Formatting into a local buffer first keeps arguments readable even if they point into g_text.
  // Text beyond 1023 characters is cut.
  char buf[1024];
  if constexpr (sizeof...(A) == 0)
    std::snprintf(buf, sizeof buf, "%s", fmt);
  else
    std::snprintf(buf, sizeof buf, fmt, a...);
  g_text = buf;
  // The general failure code; FailCoded replaces it with a specific one.
  err = static_cast<QoErr>(-1);
  return g_text.c_str();
}

// A value of the command refused with the code the number reader gives it: no number at all
// (19), or a number outside the range the field takes (20; `outside` names another code for
// that, such as the vehicles' eccentricity). The first post names the vehicle; the text, posted
// after it with the code, names the field and the value.
struct Refusal {
  // The module is needed to raise the code; the code alone is then posted and handed back in err.
  QoErrModule module;
  QoErr code;
};
constexpr Refusal kOutsideRange{QoErrModule::Numbers, QO_ERR_VERIFY_RANGE};
constexpr Refusal kBadEcc{QoErrModule::Vehicles, QO_VE_ERR_BAD_ECC};
constexpr Refusal kNoNumber{QoErrModule::Numbers, QO_ERR_VERIFY_CHAR};
// the elements no orbit has, in the orbits' words
constexpr Refusal kOrbitEcc{QoErrModule::Orbits, QO_ORB_ERR_ECC};
constexpr Refusal kOrbitIncl{QoErrModule::Orbits, QO_ORB_ERR_INCL};
constexpr Refusal kNegativeSma{QoErrModule::Orbits, QO_ORB_ERR_SMA};

template <class... A>
const char* FailCoded(const char* path, QoErr& err, Refusal r, const char* fmt, A... a) {
  // Fail runs first because it sets err to -1; the last assignment then puts the refusal's own
  // code there. The post here carries the path, and the text goes back to the caller.
  const char* text = Fail(err, fmt, a...);
  QoUtErrorRaise(r.module, r.code);
  QoUtErrorPost(r.code, __FILE__, __LINE__, path);
  err = r.code;
  return text;
}

// A file that cannot be read: one that is not there, or one that is but cannot be opened.
Refusal Missing(const std::string& file) {
  // The error_code form of exists does not throw. A lookup that itself fails counts as false and
  // so gives the missing-file code.
  std::error_code ec;
  return std::filesystem::exists(file, ec) ? Refusal{QoErrModule::Core, QO_ERR_OPEN_FILE}
                                           : Refusal{QoErrModule::Core, QO_ERR_FILE_MISSING};
}

// Reads the value again to choose the code: for an eccentricity, "abc" gives kNoNumber and "1.5"
// gives the code passed in `outside`. The format must hold exactly one %s, for the value as typed.
const char* FailValue(const char* path, QoErr& err, const char* fmt, const std::string& value,
                      Refusal outside = kOutsideRange) {
  double v = 0;
  return FailCoded(path, err, QoRmtNumber(value, v) ? outside : kNoNumber, fmt, value.c_str());
}

// Success is an empty string with err 0, not a null pointer.
const char* Ok(QoErr& err) {
  g_text.clear();
  err = 0;
  return g_text.c_str();
}

// Without a units record, dates are read as UTCG.
int32_t DateUnit(const QoTUnitsRec* u) { return u ? u->dateUnit : QO_DATE_UTCG; }

bool ToMetres(double v, const QoTUnitsRec* u, double& out) { return QoRmtToMetres(v, u, out); }

bool DateConvert(const std::string& date, const QoTUnitsRec* u, int32_t to, std::string& out) {
  return QoVeRmtDateConvert(date.c_str(), u, to, out);
}

// Unlike DateConvert, a failure here also posts the date form that was expected.
bool ToEpSec(const std::string& date, const QoTUnitsRec* u, double& t) {
  return QoVeRmtDateToEpSec(date.c_str(), u, t);
}

// A cursor over an argument text: blank-delimited words and double-quoted dates.
struct Cursor {
  // The text is a copy and is never cut; only `at` moves, so the whole argument text stays
  // available.
  std::string text;
  size_t at = 0;
  // Line ends are not skipped. Word stops at one and the next Word finds nothing there, so the
  // arguments end with their first line.
  void Blanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  // A pair of quotes with nothing between them succeeds with an empty string. A missing opening or
  // closing quote fails and moves the cursor past blanks at most.
  bool Quoted(std::string& out) {
    Blanks();
    if (at >= text.size() || text[at] != '"') return false;
    const size_t end = text.find('"', at + 1);
    if (end == std::string::npos) return false;
    out = text.substr(at + 1, end - at - 1);
    // Steps over the closing quote: from "1 Jan" 60 with the quotes at 0 and 6, `at` becomes 7 and
    // the next Word reads 60.
    at = end + 1;
    return true;
  }
  // ends at a blank, tab or line end
  bool Word(std::string& out) {
    Blanks();
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at) return false;
    out = text.substr(at, end - at);
    at = end;
    return true;
  }
  // Keeps any leading blanks, which is why callers that look into the rest skip them again.
  std::string Rest() const { return at < text.size() ? text.substr(at) : std::string(); }
};

// The vehicle's answer to ClassType, or `none` when it gives none.
int32_t ClassType(const char* path, int32_t none) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_LOCAL, "ClassType", 0, e));
  // An error and a null answer are treated alike. Callers choose `none` to decide what a silent
  // vehicle counts as.
  return !e && t ? *t : none;
}

QoTVehicle* Vehicle(const char* path) {
  QoErr e = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
  return e ? nullptr : veh;
}

// A number checked against inclusive bounds; false when the text is not a number.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Everything stays as typed so that a refusal can show the user's own words. The six values in v
// mean different things by form: position and velocity, semi-major axis with h, k, p, q and mean
// longitude, or semi-major axis, eccentricity, inclination, AOP, RAAN and mean anomaly.
struct Entered {
  std::string prop, start, stop, step, system, epoch, v[6], direction, coordEpoch;
};

// The state at the orbit epoch in the entered form, checked. Writes the failure text.
struct State {
  int32_t type = 0;  // element code of `in`
  // Six elements, and a seventh place used by the equinoctial form alone for its direction, +1 or
  // -1.
  double in[7] = {};
};

// Returns null when all values pass and the failure text otherwise, with err set. Any form that is
// neither Cartesian nor equinoctial is read as classical.
const char* CheckValues(const char* path, int32_t form, const Entered& a, const QoTUnitsRec* u,
                        State& s, QoErr& err) {
  double x[6];
  // A word that is no number becomes NaN. Every comparison with NaN is false, so the range test of
  // its own field refuses it and the message names that field.
  for (int i = 0; i < 6; ++i)
    if (!QoRmtNumber(a.v[i], x[i])) x[i] = std::nan("");
  if (form == QO_VE_RMT_CART) {
    static const char* const kMsg[] = {
        "Invalid X Value entered: %s.\n",  "Invalid Y Value entered: %s.\n",
        "Invalid Z Value entered: %s.\n",  "Invalid vX Value entered: %s.\n",
        "Invalid vY Value entered: %s.\n", "Invalid vZ Value entered: %s.\n"};
    // The velocity words take the same conversion and the same bounds as the position words.
    for (int i = 0; i < 6; ++i) {
      double m = 0;
      if (!ToMetres(x[i], u, m) || !InRange(m, -1e20, 1e20))
        return FailValue(path, err, kMsg[i], a.v[i]);
      s.in[i] = m;
    }
    // The origin has no direction or distance to make an orbit from. Only an exact zero in all
    // three is caught.
    if (s.in[0] == 0 && s.in[1] == 0 && s.in[2] == 0)
      return FailCoded(path, err, {QoErrModule::Geometry, QO_AS_ERR_GEOM_SHORT_POS},
                       "Invalid position entered: %s %s %s is the centre of the body.\n",
                       a.v[0].c_str(), a.v[1].c_str(), a.v[2].c_str());
    s.type = QO_AS_ELM_CARTESIAN;
    return nullptr;
  }
  double sma = 0;
  // The conversion's result is kept so that a negative axis can be told from one that is merely
  // too small: -7000 gets kNegativeSma, while 0.5 m gets kOutsideRange.
  const bool metres = ToMetres(x[0], u, sma);
  if (!metres || !InRange(sma, 1.0, 1e20))
    return FailValue(path, err, "Invalid Semi-Major Axis Value entered: %s.\n", a.v[0],
                     metres && sma < 0 ? kNegativeSma : kOutsideRange);
  if (form == QO_VE_RMT_EQUI) {
    static const char* const kMsg[] = {
        "Invalid h Value entered: %s.\n", "Invalid k Value entered: %s.\n",
        "Invalid p Value entered: %s.\n", "Invalid q Value entered: %s.\n"};
    s.in[0] = sma;
    // Each value is bounded on its own, not together. h = 0.9 and k = 0.9 both pass here, though
    // they make an eccentricity of about 1.27; the closed-orbit test after the conversion to
    // classical elements is what catches that for the analytic propagators.
    for (int i = 1; i <= 4; ++i) {
      if (!InRange(x[i], -1.0, 1.0)) return FailValue(path, err, kMsg[i - 1], a.v[i]);
      s.in[i] = x[i];
    }
    // The angle is entered in degrees and kept in radians, so anything from -360 to 360 degrees is
    // taken.
    const double lambda = x[5] * kDegToRad;
    if (!InRange(lambda, -2 * kPi, 2 * kPi))
      return FailValue(path, err, "Invalid Mean Longitude Value entered: %s.\n", a.v[5]);
    s.in[5] = lambda;
    // Upper-casing first lets the direction be typed in either case.
    const std::string dir = QoRmtUpper(a.direction);
    if (dir == "POSIGRADE")
      s.in[6] = 1.0;
    else if (dir == "RETROGRADE")
      s.in[6] = -1.0;
    else
      return Fail(err, "Invalid Direction Value entered: %s.\n", a.direction.c_str());
    s.type = QO_AS_ELM_EQUINOCTIAL;
    return nullptr;
  }
  const double e = x[1];
  // Stopping short of 1 keeps 1 - e above zero for the periapsis radius computed below.
  if (!InRange(e, 0.0, 0.999999))
    return FailValue(path, err, "Invalid Eccentricity Value entered: %s.\n", a.v[1], kOrbitEcc);
  const double inc = x[2] * kDegToRad, w = x[3] * kDegToRad, raan = x[4] * kDegToRad,
               ma = x[5] * kDegToRad;
  if (!InRange(inc, 0.0, kPi))
    return FailValue(path, err, "Invalid Inclination Value entered: %s.\n", a.v[2], kOrbitIncl);
  // Argument of perigee must not be negative, while RAAN and mean anomaly may go down to -180
  // degrees: -90 is refused here and taken by the next two tests.
  if (!InRange(w, 0.0, 2 * kPi))
    return FailValue(path, err, "Invalid AOP Value entered: %s.\n", a.v[3]);
  if (!InRange(raan, -kPi, 2 * kPi))
    return FailValue(path, err, "Invalid RAAN Value entered: %s.\n", a.v[4]);
  if (!InRange(ma, -kPi, 2 * kPi))
    return FailValue(path, err, "Invalid Mean Anomaly Value entered: %s.\n", a.v[5]);
  QoErr te = 0;
  // The classical record holds periapsis radius and true anomaly, but the command gives semi-major
  // axis and mean anomaly. With a = 7000000 m and e = 0.1 the first field becomes 6300000 m.
  const double nu = QoAsMeanToTrueAnom(ma, e, te);
  // The node goes before the argument of perigee here, the reverse of the order in which they are
  // entered.
  const QoTAsClassical c{sma * (1.0 - e), e, inc, raan, w, nu};
  // The record is laid over `in` as consecutive doubles. QoVeRmtSetState reads it back through the
  // same layout, so a change to the record's fields must be matched there.
  std::memcpy(s.in, &c, sizeof c);
  s.type = QO_AS_ELM_CLASSICAL;
  return nullptr;
}

const char* FormWord(int32_t form) {
  return form == QO_VE_RMT_CART   ? "Cartesian"
         : form == QO_VE_RMT_EQUI ? "Equinoctial"
                                  : "Classical";
}

int32_t DisplayType(int32_t form) {
  return form == QO_VE_RMT_CART   ? QO_AS_ELM_CARTESIAN
         : form == QO_VE_RMT_EQUI ? QO_AS_ELM_EQUINOCTIAL
                                  : QO_AS_ELM_CLASSICAL;
}

// Installs and propagates; false when either step fails.
// Vehicle paths keep their times as epoch seconds within this distance of the scenario epoch.
constexpr double kEpochSpan = 999999999.9;

// The first of the times outside the span, or null when all are within it.
const std::string* OutsideEpochSpan(
    std::initializer_list<std::pair<const std::string*, double>> times) {
  // Written as "not within" rather than "greater than" so that a NaN time also counts as outside.
  // The order of the list decides which date is reported when several are too far.
  for (const auto& [text, t] : times)
    if (!(std::fabs(t) <= kEpochSpan)) return text;
  return nullptr;
}

// Why a path beyond the span cannot be made, with the scenario's epoch and how to move it.
const char* FailOutsideSpan(const char* path, const std::string& date, QoErr& err) {
  QoErr e = 0;
  // Asks up the object tree for the scenario's epoch. An error or an empty answer shows as
  // "(unknown)" and does not hide the real failure.
  const char* epoch = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Epoch", 0, e));
  return Fail(
      err,
      "Error creating vehicle path: %s is more than 999999999.9 s from the scenario epoch %s; "
      "move the scenario epoch nearer with SETEPOCH.\n",
      date.c_str(), !e && epoch && *epoch ? epoch : "(unknown)");
}

// Sets the propagator, then runs it, and returns false when either step fails; `code`, when given,
// receives the code of the step that ended the work. Callers give up `data` before the call and
// must not use or free it afterwards, whatever the result. When the run fails the new propagator
// is already set and nothing here restores the old one.
bool Install(const char* path, QoTVehicle* veh, QoVePathKind kind, const char* name, void* data,
             const QoTUtInterval* interval, QoErr* code = nullptr) {
  (void)path;
  QoErr e = 0;
  QoVePathSetProp(&veh->path, kind, name, data, 1, e);
  if (code) *code = e;
  if (e) return false;
  QoVePathPropagate(&veh->path, interval, kind, name, e);
  if (code) *code = e;
  return e == 0;
}

}  // namespace

bool QoVeRmtDateConvert(const char* date, const QoTUnitsRec* u, int32_t to, std::string& out) {
  if (!date || !*date) return false;
  const int32_t from = DateUnit(u);
  // the epoch-relative formats read a number and would take any text as 0
  double v = 0;
  // Relies on the epoch-relative date codes being four consecutive values starting at
  // QO_DATE_EPSEC.
  if (from >= QO_DATE_EPSEC && from <= QO_DATE_EPSEC + 3) {
    // The trimmed copy serves the number test only; the conversion below still gets the date as it
    // was given.
    std::string t = date;
    t.erase(0, t.find_first_not_of(" \t"));
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    if (!QoRmtNumber(t, v)) return false;
  }
  // The buffer starts empty so that a conversion which writes nothing and reports nothing is still
  // seen as a failure. `out` is left alone unless the conversion succeeds.
  char buf[QO_UT_TEXT_SIZE] = "";
  QoErr ce = 0;
  QoUtDateConvert(date, from, buf, to, ce);
  if (ce || !*buf) return false;
  out = buf;
  return true;
}

bool QoVeRmtDateToEpSec(const char* date, const QoTUnitsRec* u, double& t) {
  std::string s;
  // The conversion yields text, which is then read as a number. A failure of either step posts the
  // expected date form.
  if (QoVeRmtDateConvert(date, u, QO_DATE_EPSEC, s) && QoRmtNumber(s, t)) return true;
  QoRmtPostDateForm(nullptr, date, u);
  return false;
}

bool QoVeRmtAnalysisInterval(const char* path, double& start, double& stop) {
  QoErr e = 0;
  // The answer is an allocated pair of doubles, start then stop, that belongs to this function. It
  // is read before being freed, and an interval of zero length is accepted.
  auto* period = reinterpret_cast<double*>(ExecFirst(path, QO_UP, "TimePeriod", 0, e));
  if (e || !period) return false;
  start = period[0];
  stop = period[1];
  QoMMemFree(period, e);
  return stop >= start;
}

// Runs in a fixed order: words, propagator name, orbit epoch, coordinate system and its epoch, the
// six values, then the conversion to J2000. Each failure returns at once, and apart from KELM no
// path is installed until all of these have passed.
const char* QoVeRmtSetState(const char* path, QoTVeRmtStateArg* arg, QoErr& err) {
  err = 0;
  if (!arg) return Fail(err, "Invalid or Missing Parameter.\n");
  const int32_t form = arg->form;
  const QoTUnitsRec* u = arg->units;
  Cursor c{arg->args ? arg->args : ""};
  Entered a;
  if (!c.Word(a.prop)) return Fail(err, "Invalid or Missing Parameter.\n");
  if (a.prop == "KELM") {
    // the orbit-determination extension carries this one when it is there
    struct {
      int32_t form;
      const QoTUnitsRec* units;
      char* text;
    } kelm{form, u, c.text.data()};
    // The block is passed by address and lives on this stack frame, so a handler may use it only
    // during the call. Its text is the whole argument text, still starting with the word KELM.
    QoErr ke = 0;
    auto* said = reinterpret_cast<const char*>(
        ExecFirst(path, QO_LOCAL, "SetStateKelm", reinterpret_cast<QoWord>(&kelm), ke));
    // the orbit-determination extension's own reply; none when nothing answers
    g_text = said && ke != QO_ERR_NO_HANDLER ? said : "";
    // The handler's code goes back unchanged, including QO_ERR_NO_HANDLER with an empty text when
    // nothing answers.
    err = ke;
    return g_text.c_str();
  }
  // The && chain reads the words strictly in command order and stops at the first one missing, so
  // later fields stay empty.
  bool ok = c.Quoted(a.start) && c.Quoted(a.stop) && c.Word(a.step) && c.Word(a.system) &&
            c.Quoted(a.epoch);
  for (int i = 0; ok && i < 6; ++i) ok = c.Word(a.v[i]);
  if (ok && form == QO_VE_RMT_EQUI) ok = c.Word(a.direction);
  if (!ok) return Fail(err, "Invalid or Missing Parameter.\n");
  // Whatever is left is looked at only if the coordinate system takes an epoch; for other systems
  // it is ignored.
  a.coordEpoch = c.Rest();
  const bool vorl = a.prop == "VORL";
  if (!vorl && a.prop != "TwoBody" && a.prop != "J2Perturbation" && a.prop != "J4Perturbation")
    return Fail(err, "Invalid Propagator entered: %s.\n", a.prop.c_str());
  double epoch = 0;
  if (!ToEpSec(a.epoch, u, epoch))
    return Fail(err, "Invalid Orbit Epoch entered: %s.\n", a.epoch.c_str());

  QoErr e = 0;
  auto* cb = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e));
  QoTList* systems = cb && !e ? QoAsCbGetCoordSysList(cb, e) : nullptr;
  const QoTAsCoordSys* sys = nullptr;
  const int32_t n = systems ? QoUtListNumEntries(systems, e) : 0;
  // List entries are counted from 1, not 0. Names must match exactly, case included, and the first
  // match wins.
  for (int32_t k = 1; k <= n && !sys; ++k) {
    auto* s = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(k, systems, e));
    if (s && s->name && a.system == s->name) sys = s;
  }
  if (!sys) return Fail(err, "Invalid Coordinate System entered: %s.\n", a.system.c_str());
  // The system's epoch belongs to this vehicle's state only: the body's shared entry is
  // left alone and the epoch goes into the propagator's own record.
  double sysEpoch = epoch;
  // The system's epoch comes from one of three places: the command when the system's epoch is
  // settable, the system itself when it has a fixed one, and otherwise the orbit epoch. This flag
  // records the first case so that the record can tell an entered epoch from a derived one.
  bool epochGiven = false;
  if (sys->epochSettable == 1) {
    Cursor rest{a.coordEpoch};
    rest.Blanks();
    // Nothing but white space means the epoch was left out, which gets its own message, apart from
    // one that was given but cannot be read.
    if (rest.at >= rest.text.size() ||
        rest.text.find_first_not_of(" \t\r\n", rest.at) == std::string::npos)
      return Fail(err, "Coordinate Epoch required for Coordinate System entered: %s.\n",
                  a.system.c_str());
    std::string ce;
    if (!rest.Quoted(ce) || !ToEpSec(ce, u, sysEpoch)) {
      // The search cannot come back empty, because an all-blank rest has already returned above;
      // without that test substr would throw.
      std::string shown = a.coordEpoch.substr(a.coordEpoch.find_first_not_of(" \t"));
      while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back())))
        shown.pop_back();
      return Fail(err, "Invalid Coordinate Epoch entered: %s.\n", shown.c_str());
    }
    epochGiven = true;
  } else if (sys->hasEpoch) {
    sysEpoch = sys->epoch;
  }

  State st;
  if (const char* t = CheckValues(path, form, a, u, st, err)) return t;
  const double gm = QoAsCbGetGm(cb, e);
  const double ref = QoAsCbGetRefDistance(cb, e);

  if (vorl) {
    if (form == QO_VE_RMT_CLASSICAL) {
      const auto* c0 = reinterpret_cast<const QoTAsClassical*>(st.in);
      // Tests the apoapsis, not the periapsis: rp 6300000 m and e 0.1 give a semi-major axis of
      // 7000000 m and an apoapsis of 7700000 m, which must exceed the body's reference distance.
      // An orbit that dips below that distance passes here. The negated comparisons also refuse
      // NaN.
      if (!(c0->e < 1.0) || !(c0->rp / (1.0 - c0->e) * (1.0 + c0->e) > ref))
        return Fail(err, "Error in Classical values entered. Check the values and the Units.\n");
    }
    double cart[6];
    QoErr ce = 0;
    // VORL starts from a Cartesian state, so every entered form is turned into J2000 position and
    // velocity at the orbit epoch.
    QoAsConvElm(cb, st.type, sys->code, sysEpoch, st.in, QO_AS_ELM_CARTESIAN, kJ2000, epoch, cart,
                ce);
    if (ce) return Fail(err, "Error generating vehicle path.\n");
    auto rec = std::make_unique<QoTVorlConfig>();
    if (!DateConvert(a.start, u, QO_DATE_UTCG, rec->StartTime) ||
        !DateConvert(a.stop, u, QO_DATE_UTCG, rec->StopTime) ||
        !DateConvert(a.epoch, u, QO_DATE_UTCG, rec->EphemEpoch))
      return Fail(err, "Invalid or Missing Parameter.\n");
    rec->TimeStep = std::atof(a.step.c_str());
    rec->X = cart[0], rec->Y = cart[1], rec->Z = cart[2];
    rec->VX = cart[3], rec->VY = cart[4], rec->VZ = cart[5];
    // The command has no words for the force model, so the record gets these fixed settings.
    rec->MaxDegree = 21, rec->MaxOrder = 21;
    rec->DragCoefficient = 2.0, rec->SRPCoefficient = 2.0;
    rec->AreaMassRatio = 0, rec->SrpAMRatio = 0;
    rec->F107 = 150, rec->Kp = 3.0, rec->AtmDensityModel = 2;
    rec->UseDrag = rec->UseSRP = rec->UseSolarGravity = rec->UseLunarGravity = 1;
    // The display fields remember how the state was entered; the state itself is held as J2000
    // Cartesian whatever they say.
    rec->DisplayCoordType = DisplayType(form);
    rec->SizeShapeType = 0, rec->AscenNodeType = 1, rec->AnomalyType = 0;
    rec->DisplayCoordSys = sys->code;
    rec->DisplayCoordEpoch = sysEpoch;
    rec->HasDisplayCoordEpoch = epochGiven ? 1 : 0;
    QoTVehicle* veh = Vehicle(path);
    if (!veh) return Fail(err, "Error getting vehicle data for %s.\n", path);
    QoErr pe = 0;
    // No interval is passed because the span is already in the record's StartTime and StopTime.
    // The code is needed to tell an impact and a gap in the planetary ephemeris from other
    // failures.
    if (!Install(path, veh, QO_VE_PATH_ORBIT, "VORL", rec.release(), nullptr, &pe)) {
      if (pe == QO_VORL_IMPACT)
        return Fail(err, "Error generating vehicle path: %s.\n", QoVeVorlImpactText().c_str());
      if (pe == QO_VORL_BEFORE || pe == QO_VORL_AFTER) {
        // the propagator's planetary ephemeris holds no block for part of the span
        const std::string why = "the span " + a.start + " to " + a.stop + " reaches " +
                                (pe == QO_VORL_BEFORE ? "before" : "past") +
                                " the planetary ephemeris of the VORL propagator";
        QoUtErrorPost(QoUtErrorRaise(QoErrModule::Vorl, QO_VORL_ERR_BLOCK), __FILE__, __LINE__,
                      path, why.c_str());
      }
      return Fail(err, "Error generating vehicle path.\n");
    }
    return Ok(err);
  }

  QoTAsClassical cl{};
  QoErr ce = 0;
  QoAsConvElm(cb, st.type, sys->code, sysEpoch, st.in, QO_AS_ELM_CLASSICAL, kJ2000, epoch,
              reinterpret_cast<double*>(&cl), ce);
  // Classical input is left out here and falls through to the general message further down, since
  // "converting to Classical" would make no sense to someone who typed classical elements.
  if (ce && form != QO_VE_RMT_CLASSICAL) {
    // the conversion's own code says why the elements have no orbit
    const char* text =
        Fail(err, form == QO_VE_RMT_CART
                      ? "Error converting Cartesian Coordinates to Classical Elements.\n"
                      : "Error converting Equinoctial Coordinates to Classical Elements.\n");
    QoUtErrorPost(ce, __FILE__, __LINE__, path, text);
    return text;
  }
  // Avoids a division by zero for a parabolic state. The 0 is never used, because an eccentricity
  // of exactly 1 is refused by the next test.
  const double sma = cl.e == 1.0 ? 0.0 : cl.rp / (1.0 - cl.e);
  if (!ce && std::isfinite(cl.e) && !(cl.e < 1.0))
    // a state that gives no closed orbit: the orbits' code, with the eccentricity it gives
    return FailCoded(path, err, kOrbitEcc,
                     "Error in %s values entered (eccentricity %.9g). Check the values and the "
                     "Units.\n",
                     FormWord(form), cl.e);
  // Catches what is left: a failed conversion of classical input, an apoapsis at or below the
  // reference distance, and a NaN or infinite axis.
  if (ce || !(sma * (1.0 + cl.e) > ref) || !std::isfinite(sma))
    return Fail(err, "Error in %s values entered. Check the values and the Units.\n",
                FormWord(form));

  auto rec = std::make_unique<QoTVeOrbitElem>();
  double step = 0, start = 0, stop = 0;
  // Dates are converted twice: to UTCG text for the record and to epoch seconds for the checks and
  // the interval.
  if (!QoRmtNumber(a.step, step) || !(step > 0.0) ||
      !DateConvert(a.start, u, QO_DATE_UTCG, rec->startTime) ||
      !DateConvert(a.stop, u, QO_DATE_UTCG, rec->stopTime) || !ToEpSec(a.start, u, start) ||
      !ToEpSec(a.stop, u, stop))
    return Fail(err, "Invalid or Missing Parameter.\n");
  if (stop < start) return Fail(err, "Orbit Start time is greater than Stop time.\n");
  // Equal start and stop times end up here too, since a span of 0 is less than any positive step.
  // A 3600 s span takes a step of 3600 but not of 7200.
  if (stop - start < step) return Fail(err, "Step size is greater than ephemeris span.\n");
  if (!DateConvert(a.epoch, u, QO_DATE_UTCG, rec->epoch))
    return Fail(err, "Invalid Orbit Epoch entered: %s.\n", a.epoch.c_str());
  if (const std::string* far =
          OutsideEpochSpan({{&a.start, start}, {&a.stop, stop}, {&a.epoch, epoch}}))
    return FailOutsideSpan(path, *far, err);
  // Fills the record with derived values beside the entered ones, all from the same J2000
  // elements, so they must be changed together. For a = 7000000 m and e = 0.1 the perigee radius
  // is 6300000 m and the apogee radius 7700000 m; the altitudes are these less the body's
  // reference distance.
  QoErr de = 0;
  rec->timeStep = step;
  rec->semiMajorAxis = sma;
  rec->eccentricity = cl.e;
  rec->inclination = cl.i;
  rec->argOfPerigee = cl.w;
  rec->raan = cl.node;
  rec->trueAnomaly = cl.nu;
  rec->perigeeRad = cl.rp;
  rec->apogeeRad = sma * (1.0 + cl.e);
  rec->perigeeAlt = rec->perigeeRad - ref;
  rec->apogeeAlt = rec->apogeeRad - ref;
  rec->period = QoAsSmaToPeriod(sma, gm, de);
  rec->meanMotion = QoAsSmaToMeanMotion(sma, gm, de);
  rec->meanAnomaly = QoAsTrueToMeanAnom(cl.nu, cl.e, de);
  rec->timePastAscNode = QoAsTimePastAN(cl.nu, cl.w, sma, cl.e, gm, de);
  rec->timePastPerigee = QoAsTimeSincePeriapsis(cl.nu, sma, cl.e, gm, de);
  rec->lonAscNode = QoAsCbConvNodeAngle(cb, cl.node, epoch, 0.0, kJ2000, epoch, de);
  rec->displayCoordType = DisplayType(form);
  rec->displayCoordSys = sys->code;
  rec->displayCoordEpoch = sysEpoch;
  rec->displayEpochGiven = epochGiven ? 1 : 0;
  QoTVehicle* veh = Vehicle(path);
  if (!veh) return Fail(err, "Error getting vehicle data for %s.\n", path);
  // These propagators get their span as epoch seconds here, unlike VORL above.
  const QoTUtInterval iv{start, stop, 0, nullptr};
  if (!Install(path, veh, QO_VE_PATH_ORBIT, a.prop.c_str(), rec.release(), &iv))
    return Fail(err, "Error creating vehicle path.\n");
  return Ok(err);
}

namespace {

// Letters other than the exponent's, and the punctuation an element-set field never holds.
bool BadChars(const std::string& s) {
  // Plus, minus and the point are not in the list, so 1.2e-4 passes while 1.2d-4 is refused for
  // its letter.
  static const char kRefused[] = "~`!@#$%^&*()_={}|[]\\:\";'<>?, /";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalpha(c) && c != 'E' && c != 'e') return true;
    // strchr also finds the terminating zero of the list, hence the extra test on ch.
    if (std::strchr(kRefused, ch) && ch != '\0') return true;
  }
  return false;
}

}  // namespace

const char* QoVeRmtSetStateMsgp4(const char* path, QoTRmtMsg* m, const QoTUnitsRec* u, QoErr& err) {
  err = 0;
  // The status is set to OK whatever follows; failures are told through err and the text. A null
  // message reads as empty arguments and fails as missing parameters.
  if (m) m->status = QO_RMT_OK;
  Cursor c{m && m->args ? m->args : ""};
  // After the two dates, item[0] is the step, item[1] the number of the element set and item[2] to
  // item[11] its ten values.
  std::string startText, stopText, item[12];
  bool ok = c.Quoted(startText) && c.Quoted(stopText);
  for (int i = 0; ok && i < 12; ++i) ok = c.Word(item[i]);
  if (!ok) return Fail(err, "Missing parameters.\n");
  auto rec = std::make_unique<QoTMsgp4Elem>();
  double start = 0, stop = 0;
  // A word that is no number reads as 0 and is then refused by the test that the step be positive.
  const double step = std::atof(item[0].c_str());
  if (!DateConvert(startText, u, QO_DATE_UTCG, rec->startTime) ||
      !DateConvert(stopText, u, QO_DATE_UTCG, rec->stopTime) || !ToEpSec(startText, u, start) ||
      !ToEpSec(stopText, u, stop) || !(step > 0.0))
    return Fail(err, "Missing parameters.\n");
  rec->timeStep = step;
  if (stop < start) return Fail(err, "Orbit Start time is greater than Stop time.\n");
  if (stop - start < step) return Fail(err, "Step size is greater than ephemeris span.\n");

  const std::string& ssc = item[1];
  if (BadChars(ssc))
    return FailCoded(path, err, kNoNumber, "SSCNum contains invalid characters.\n");
  // the element set keeps at most seven characters of the number
  if (ssc.size() > QO_VE_SSC_MAX)
    return FailCoded(path, err, {QoErrModule::Numbers, QO_ERR_VERIFY_DIGITS},
                     "Invalid SSCNum entered: %s.\n", ssc.c_str());
  rec->sscNumber = ssc;
  struct Field {
    const char* chars;
    const char* range;
    double lo, hi;
    double* out;
  };
  // The rows must stay in the order of the words in the command, because the loop pairs row i with
  // item[i + 2]. The out pointers aim into rec, which must therefore outlive the loop.
  const Field fields[] = {
      {"Epoch contains invalid characters: %s.\n", "Invalid Epoch entered: %s.\n", 1.0, 99366.0,
       &rec->epoch},
      {"Mean motion contains invalid characters: %s.\n", "Invalid Mean entered: %s.\n", 0.0, 17.0,
       &rec->meanMotion},
      {"Eccentricity contains invalid characters: %s.\n", "Invalid Eccentricity entered: %s.\n",
       0.0, 0.999999, &rec->eccentricity},
      {"Inclination contains invalid characters: %s.\n", "Invalid Inclination entered: %s.\n", 0.0,
       180.0, &rec->inclination},
      {"Arg of Perigee contains invalid characters: %s.\n", "Invalid Arg of Perigee entered: %s.\n",
       0.0, 360.0, &rec->argOfPerigee},
      {"Right Ascension contains invalid characters: %s.\n",
       "Invalid Right Ascension entered: %s.\n", 0.0, 360.0, &rec->raan},
      {"Mean Anomaly contains invalid characters: %s.\n", "Invalid Mean Anomaly entered: %s.\n",
       0.0, 360.0, &rec->meanAnomaly},
      {"Mean Motion Dot contains invalid characters: %s.\n",
       "Invalid Mean Motion Dot entered: %s.\n", -1.0, 1.0, &rec->meanMotionDot},
      {"Mean Motion Dot Dot contains invalid characters: %s.\n",
       "Invalid Mean Motion Dot Dot entered: %s.\n", -1.0, 1.0, &rec->meanMotionDotDot},
      {"BStar contains invalid characters: %s.\n", "Invalid BStar entered: %s.\n", -1.0, 1.0,
       &rec->bstar},
  };
  // The characters are checked before the value so that a stray letter gets its own message. Row 2
  // is the eccentricity, the one field with a code of its own when it is out of range; the loop
  // stops at the first bad field.
  for (int i = 0; i < 10; ++i) {
    const std::string& t = item[i + 2];
    if (BadChars(t)) return FailCoded(path, err, kNoNumber, fields[i].chars, t.c_str());
    double v = 0;
    if (!QoRmtNumber(t, v) || !InRange(v, fields[i].lo, fields[i].hi))
      return FailValue(path, err, fields[i].range, t, i == 2 ? kBadEcc : kOutsideRange);
    *fields[i].out = v;
  }
  QoErr ee = 0;
  // Needs the epoch the loop has just stored in rec, so it cannot move above it.
  rec->epochSec = QoVeMsgp4EpochSec(rec.get(), ee);
  if (ee) return Fail(err, "Invalid Epoch entered: %s.\n", item[2].c_str());
  QoTVehicle* veh = Vehicle(path);
  if (!veh) return Fail(err, "Error getting vehicle data for %s.\n", path);
  const QoTUtInterval iv{start, stop, 0, nullptr};
  if (!Install(path, veh, QO_VE_PATH_ORBIT, "MSGP4", rec.release(), &iv))
    return Fail(err, "Error propagating vehicle.\n");
  return Ok(err);
}

namespace {

// The vehicle's propagator as it stands, to be put back when a file does not load.
struct KeptPath {
  QoVePathKind kind = QO_VE_PATH_ORBIT;
  std::string name;
  void* data = nullptr;
  QoTPropFreeFn free = nullptr;
  QoTUtInterval span{0, 0, 0, nullptr};
  bool hasSpan = false;
  // Frees the copy unless PutBack has handed it on and cleared the pointer. The struct must not be
  // copied, or two destructors would free the same data.
  ~KeptPath() {
    QoErr e = 0;
    if (data && free) free(data, e);
  }
};

void Keep(const char* path, const QoTVehicle* veh, KeptPath& kept) {
  if (!veh->path.propName || !veh->path.propData) return;
  // Takes the span from the first and last points of the present ephemeris, so the old path can be
  // run again over the times it covered rather than the scenario's.
  if (veh->path.ephem.count > 0 && veh->path.ephem.times) {
    kept.span.start = veh->path.ephem.times[0];
    kept.span.stop = veh->path.ephem.times[veh->path.ephem.count - 1];
    kept.hasSpan = true;
  }
  kept.kind = static_cast<QoVePathKind>(veh->path.kind);
  kept.name = veh->path.propName;
  // The copy and free functions come from the propagator's own row, found by name and kind. If
  // there is no row or no copy function, data stays null and PutBack will report that nothing can
  // be restored.
  const QoTPropagator* row =
      QoVeFindPropagator(QoVePropagatorList(path), kept.name.c_str(), kept.kind);
  if (!row || !row->copy) return;
  QoErr e = 0;
  row->copy(veh->path.propData, &kept.data, e);
  // Drops whatever a failed copy left behind, so that it is neither reinstalled nor freed.
  if (e) kept.data = nullptr;
  kept.free = kept.data ? row->free : nullptr;
}

// Puts the kept propagator back over the span it had; false when there was none or it does
// not run again.
bool PutBack(const char* path, QoTVehicle* veh, KeptPath& kept, const QoTUtInterval* iv) {
  if (!kept.data) return false;
  void* data = kept.data;
  // Ownership passes to Install; clearing the pointer stops the destructor from freeing the data a
  // second time.
  kept.data = nullptr;
  return Install(path, veh, kept.kind, kept.name.c_str(), data, kept.hasSpan ? &kept.span : iv);
}

// Whether the file starts with the version line every file of the program starts with.
bool HasVersionLine(const std::string& file) {
  FILE* f = pyx::platform::openFile(file, "rb");
  if (!f) return false;
  char head[8] = "";
  // A file shorter than six bytes fails on the count, so the comparison never looks at bytes that
  // were not read.
  const size_t n = std::fread(head, 1, 6, f);
  std::fclose(f);
  return n == 6 && std::memcmp(head, "pyx.v.", 6) == 0;
}

}  // namespace

// Finds the file, copies the present propagator, installs the new one and then checks that it
// really gave points. If not, the reason is worked out, the old path is put back and the reply
// says which path the vehicle now has.
const char* QoVeRmtSetStateFile(const char* path, QoTRmtMsg* m, int32_t mode, QoErr& err) {
  err = 0;
  if (m) m->status = QO_RMT_OK;
  Cursor c{m && m->args ? m->args : ""};
  std::string file;
  if (!c.Word(file)) return Fail(err, "Filename has not been entered.\n");
  // Class 2 is the great-arc kind and mode 2 is the ephemeris command, so the two must not meet:
  // class 2 with mode 2 is refused, and so is another class with another mode. A vehicle that
  // gives no class counts as not great-arc.
  const bool route = ClassType(path, 0) == 2;
  if (route && mode == 2) return Fail(err, "SetStateFile requires a Satellite.\n");
  if (!route && mode != 2) return Fail(err, "SetStateGreatArc requires a Great Arc vehicle.\n");
  const char* what = route ? "great-arc route" : "ephemeris";
  QoTVehicle* veh = Vehicle(path);
  if (!veh)
    return Fail(err, "Error Setting or Generating vehicle path. %s has no vehicle data.\n", path);
  file = QoUtExpandEnvVars(file.c_str());
  // A name without a folder is looked for where the command runs, then in the default
  // folder, which the propagator reads it from when the scenario is loaded again.
  int32_t kind = 0;
  // `stored` is the name the record keeps and `full` is where the file was found. For a.e in the
  // working folder /work both become /work/a.e; found in a default folder /data, stored stays a.e
  // and full is /data/a.e.
  std::string stored = file, full = file;
  if (file[0] != '/') {
    QoErr de = 0;
    auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, de));
    const std::string folder = !de && db ? db : "";
    std::error_code ce;
    const std::string cwd = std::filesystem::current_path(ce).string();
    // If the working folder cannot be had, the bare name is tried as it is.
    const std::string here = ce ? file : cwd + "/" + file;
    if (QoUtFileIsReadable(here.c_str(), &kind) == 1) {
      stored = full = here;
    } else if (!folder.empty() && file.find('/') == std::string::npos &&
               QoUtFileIsReadable((folder + "/" + file).c_str(), &kind) == 1) {
      // Only a name without any slash gets this far; sub/a.e is looked for under the working
      // folder alone.
      stored = file;
      full = folder + "/" + file;
    } else {
      return FailCoded(
          path, err, Missing(here),
          "Error Setting or Generating vehicle path. No %s file %s: looked for in %s and in the "
          "default folder %s; %s keeps its path.\n",
          what, file.c_str(), cwd.c_str(), folder.empty() ? "(none)" : folder.c_str(), path);
    }
  } else if (QoUtFileIsReadable(file.c_str(), &kind) != 1) {
    return FailCoded(
        path, err, Missing(file),
        "Error Setting or Generating vehicle path. %s cannot be read (no such file, or no "
        "permission); %s keeps its path.\n",
        file.c_str(), path);
  }
  // A folder can pass the readability test, so the kind it reported has to be checked as well.
  if (kind != QO_FILE_KIND_FILE)
    return Fail(
        err,
        "Error Setting or Generating vehicle path. %s is no file (a folder or a device); %s keeps "
        "its path.\n",
        file.c_str(), path);
  double start = 0, stop = 0;
  if (!QoVeRmtAnalysisInterval(path, start, stop))
    return Fail(
        err,
        "Error Setting or Generating vehicle path. The scenario of %s has no time period; %s keeps "
        "its path.\n",
        path, path);
  // Must come before Install, which replaces the propagator this copies.
  KeptPath kept;
  Keep(path, veh, kept);
  auto* data = new QoTVeExtEphem();
  data->format = route ? "GtArc" : "PyxPL";
  data->fileName = stored;
  data->exportFlag = 0;
  const QoTUtInterval iv{start, stop, 0, nullptr};
  QoErr code = 0;
  const bool installed = Install(path, veh, route ? QO_VE_PATH_ROUTE : QO_VE_PATH_ORBIT,
                                 route ? "ExternalArc" : "PyxExternal", data, &iv, &code);
  // the route reader makes the path a great arc of the file's waypoints
  const auto* arc = route && veh->path.propName && std::strcmp(veh->path.propName, "GreatArc") == 0
                        ? static_cast<const QoTVeArc*>(veh->path.propData)
                        : nullptr;
  // A file can load without error and still hold nothing to fly, so success also needs at least
  // two waypoints for a route or one ephemeris point otherwise.
  const bool points = route ? arc && arc->numWaypoints >= 2 : veh->path.ephem.count > 0;
  if (installed && points) return Ok(err);
  char why[512];
  // The version line is looked at only after a failed install, to give a more useful reason than
  // the bare error number. The order of these branches matters: the last two are for files that
  // loaded but held too little.
  if (!installed && !HasVersionLine(full))
    std::snprintf(why, sizeof why, "%s does not start with the version line (such as pyx.v.4.0)",
                  file.c_str());
  else if (!installed)
    std::snprintf(why, sizeof why, "%s could not be read as a %s file (error %d)", file.c_str(),
                  route ? "GtArc" : "PyxPL", static_cast<int>(code));
  else if (route)
    std::snprintf(why, sizeof why,
                  "%s holds %d waypoints; a route needs at least two (lines of latitude, "
                  "longitude, altitude and speed in BEGIN Waypoints)",
                  file.c_str(), arc ? arc->numWaypoints : 0);
  else
    std::snprintf(why, sizeof why,
                  "%s holds no ephemeris points (NumberOfEphemerisPoints, a point format such as "
                  "EphemerisEcfTimePosVel and its lines, in BEGIN Ephemeris)",
                  file.c_str());
  // the code the path's reader or computation refused the file with, named with the file
  if (!installed && code) QoUtErrorPost(code, __FILE__, __LINE__, file.c_str(), why);
  // Restoring comes before the reply is written because its result chooses the closing words. The
  // reason is safe in a local buffer, as Fail will overwrite the shared text.
  const bool back = PutBack(path, veh, kept, &iv);
  return Fail(err, "Error Setting or Generating vehicle path. %s; %s %s.\n", why, path,
              back ? "keeps its path" : "has no path");
}

const char* QoVeRmtSetGreatArcStart(const char* path, QoTRmtMsg* m, const QoTUnitsRec* u,
                                    QoErr& err) {
  err = 0;
  if (m) m->status = QO_RMT_OK;
  // A vehicle that gives no class is taken as great-arc here, the opposite of the choice in
  // QoVeRmtSetStateFile.
  if (ClassType(path, 2) != 2) return Fail(err, "Vehicle must be Great Arc.\n");
  Cursor c{m && m->args ? m->args : ""};
  std::string date;
  // Quoted accepts an empty pair of quotes, so emptiness is tested separately.
  if (!c.Quoted(date) || date.empty()) return Fail(err, "Invalid Start Date has been entered.\n");
  QoTVehicle* veh = Vehicle(path);
  if (!veh) return Fail(err, "Error getting vehicle data for %s.\n", path);
  std::string utcg;
  if (!DateConvert(date, u, QO_DATE_UTCG, utcg))
    return Fail(err, "Error converting date, check units.\n");
  double start = 0, stop = 0;
  if (!QoVeRmtAnalysisInterval(path, start, stop))
    return Fail(err, "Error Setting or Generating vehicle path.\n");
  QoTVeArc* arc = nullptr;
  // An existing great arc is copied so that its waypoints and other settings survive and only the
  // start time changes. The copy is needed because Install takes over the record it is given, and
  // the vehicle's own record is the one being replaced.
  if (veh->path.propName && std::strcmp(veh->path.propName, "GreatArc") == 0 &&
      veh->path.propData) {
    void* copy = nullptr;
    QoErr ce = 0;
    QoVeArcCopy(veh->path.propData, &copy, ce);
    if (ce || !copy) return Fail(err, "Error Setting or Generating vehicle path.\n");
    arc = static_cast<QoTVeArc*>(copy);
  } else {
    // A vehicle on any other propagator, or on none, starts from a new default arc.
    arc = new QoTVeArc();
  }
  arc->timeOfFirstWaypoint = utcg;
  // Set together with the text above, so the record says that its first waypoint's time is given
  // as a date.
  arc->hasTimeText = true;
  const QoTUtInterval iv{start, stop, 0, nullptr};
  if (!Install(path, veh, QO_VE_PATH_ROUTE, "GreatArc", arc, &iv))
    return Fail(err, "Error Setting or Generating vehicle path.\n");
  return Ok(err);
}
