/*
 * Answers two remote commands for a satellite: LIFETIME puts an estimate in words into the reply,
 * and SETLIFETIME stores one named parameter in the lifetime record. The handler looks the command
 * up in a table and passes the split arguments to the row's function. An estimate takes one of two
 * routes: the full theory, which runs on the record and reads its result back from there, or the
 * SGP4 closed form, which is not handed the record. Refused settings are posted, while an unmet
 * need of an estimate is explained in the reply itself.
 */
#include "remote/QoVeLtRmtMsg.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtFile.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kSource[] = "QoVeLtRmtMsg";
constexpr int32_t kMeters = 3, kKilograms = 80, kSeconds = 40, kDays = 43;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Fmt(const char* fmt, const char* a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

std::string DateText(double epSec, const QoTUnitsRec* units) {
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtUnitsConvertString(QoUtRealToString(epSec), QO_DATE_EPSEC, out,
                         units ? units->dateUnit : QO_DATE_UTCG, e);
  std::string s = out;
  // Cuts the fraction to three digits instead of rounding, so 59.9996 seconds reads 59.999 and no
  // carry into the minutes can arise. Shorter fractions stay as they are.
  const size_t dot = s.find('.');
  if (dot != std::string::npos && s.size() > dot + 4) s.resize(dot + 4);
  return s;
}

}  // namespace

std::string QoVeLtLifeSentence(double seconds) {
  // divided here, not through the unit tables, so that 86400 s is exactly one day
  const double d = seconds / 86400.0;
  char buf[96];
  if (d < 1.0) return "The lifetime is less than 1 day.";
  // The limit is 1.5 because the next branch rounds to whole days: anything above it prints as 2
  // or more, so the plural fits. 129600 s is 1.5 days and reads 1 day; 138240 s is 1.6 and reads 2
  // days.
  if (d <= 1.5) return "The lifetime is 1 day.";
  // The factor in the years branch is 1/365.25, so 730.5 days reads as 2.0 years.
  if (d <= 365.25)
    std::snprintf(buf, sizeof buf, "The lifetime is %.0lf days.", d);
  else
    std::snprintf(buf, sizeof buf, "The lifetime is %.1lf years.", d * 0.0027378507871321013);
  return buf;
}

namespace {

// Checks what the run needs, has the object run ComputeLt, then words lt->status. An unmet need
// returns an explanation and leaves failed alone; failed is set only when ComputeLt gives -1, and
// QoVeLtReportText then returns null.
std::string FullTheory(const char* path, QoTVeLifetime* lt, QoTVehicle* veh,
                       const QoTUnitsRec* units, bool& failed) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  if (!name) name = "";
  // The default name is stored in the record, so later estimates find it there. Failed lookups
  // fall back on "." and "Earth", which gives ./PyxData/CentralBodies/Earth/SolFlx0685.dat.
  if (!lt->fluxFile) {
    QoErr he = 0, ce = 0;
    auto* home = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, he));
    auto* cb = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "CentralBodyName", 0, ce));
    std::string def = std::string(home && !he ? home : ".") + "/PyxData/CentralBodies/" +
                      (cb && !ce ? cb : "Earth") + "/SolFlx0685.dat";
    // Must come from QoMMemAlloc, because SetLifetime releases this field with QoMMemFree. The
    // extra byte holds the closing zero.
    lt->fluxFile = static_cast<char*>(QoMMemAlloc(def.size() + 1, 1, e));
    if (lt->fluxFile) std::memcpy(lt->fluxFile, def.c_str(), def.size() + 1);
  }
  if (!veh->path.propName)
    return "A satellite must be propagated before its lifetime can be computed.  This identifies "
           "to the Lifetime "
           "tool the type of the satellite.";
  int32_t kind = 0;
  if (!lt->fluxFile || QoUtFileIsReadable(lt->fluxFile, &kind) != 1 || kind != 1)
    return "Please specify a valid solar flux file name and ensure that Earth is the current "
           "central body.";
  QoErr ce = 0;
  ExecFirst(path, QO_UPLOCAL, "ComputeLt", 0, ce);
  // Only -1 ends the estimate here; after any other code the status in the record decides the
  // text.
  if (ce == static_cast<QoErr>(-1)) {
    // the propagator is not one the estimate takes, or a run is already under way
    failed = true;
    return "";
  }
  const std::string date = DateText(lt->decayEpoch, units);
  switch (lt->status) {
    case 6:
      return std::string("There is insufficient data in the solar flux file") + " " +
             "to repeat a nominal 11-year solar cycle.  To " +
             Fmt("complete the lifetime calculations for %s ", name) +
             "specify a solar flux file which contains at least " + "132 months of data.";
    case 1:
      return Fmt("%s decays before", name) + " " + "lifetime computations can begin.";
    case 3:
      return Fmt("%s lifetime computations have been cancelled.", name);
    case 4:
      return Fmt("The %s epoch precedes the solar ", name) +
             "flux start date.  Update the solar flux " +
             Fmt("file with data that begins no later than %s.", date.c_str());
    case 5:
      return "The solar flux file contains one or more errors in either format or content.  Please "
             "ensure that the "
             "specified file is a valid solar flux data file and that it is in the correct format.";
    case 2: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the %d orbit limit.", lt->orbitLimit);
      return Fmt("%s does not decay within ", name) + buf;
    }
    // A status without a case of its own is worded as a finished estimate, with date, orbit count
    // and lifetime. A new failure status therefore needs its own case above.
    default: {
      if (lt->gfx) {
        QoErr ge = 0;
        Exec(path, QO_LOCAL, lt->gfx->show ? "DrawLtGraphics" : "ClearLtGraphics", 0, nullptr, ge);
        ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, ge);
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, lt->decayOrbit == 1 ? "after %d orbit." : "after %d orbits.",
                    lt->decayOrbit);
      return Fmt("%s decay is estimated to be ", name) + Fmt("on %s ", date.c_str()) + buf +
             QoVeLtLifeSentence(lt->lifetime);
    }
  }
}

// Needs no solar flux file, but the propagator name must match MSGP4 exactly, capitals included.
std::string Sgp4Theory(const char* path, QoTVehicle* veh, const QoTUnitsRec* units) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  if (!name) name = "";
  if (!veh->path.propName)
    return "A satellite must be propagated before its lifetime can be computed.  This identifies "
           "to the Lifetime "
           "tool the type of the satellite.";
  if (std::strcmp(veh->path.propName, "MSGP4") != 0)
    return "Satellite must be propagated with the MSGP4 propagator in order to use the SGP4 "
           "lifetime calcs.";
  double life = 0, decay = 0;
  // Starting at 3 sends an estimate that leaves the status unset to the default text, not to a
  // date made from zeros.
  int32_t st = 3;
  QoVeLtSgp4Estimate(path, &life, &decay, &st);
  switch (st) {
    case 2:
      return Fmt("%s will not decay within 200 years ", name) +
             " according to the SGP4 analytical lifetime theory.";
    case 1:
      return Fmt("%s decays before ", name) + "lifetime computations can begin.";
    case 0: {
      char buf[512];
      std::snprintf(buf, sizeof buf,
                    "%s decay is estimated by the SGP4 analytical theory to be on %s.", name,
                    DateText(decay, units).c_str());
      return std::string(buf) + " " + QoVeLtLifeSentence(life);
    }
    default:
      return "The SGP4 analytical theory cannot estimate " +
             Fmt("a lifetime for %s. This is most ", name) +
             "likely due to a zero or negative BSTAR drag term.  The lifetime may still be "
             "computed using the "
             "complete lifetime theory, however.";
  }
}

// Writes *out only for ON or OFF, in capitals or not. Callers can therefore pass a field of the
// record directly, and a refused word leaves it unchanged.
bool OnOff(const std::string& v, int32_t* out) {
  const std::string u = Upper(v);
  if (u == "ON")
    *out = 1;
  else if (u == "OFF")
    *out = 0;
  else
    return false;
  return true;
}

// SETLIFETIME: the refusal text, empty when the value was taken.
std::string SetLifetime(const char* path, QoTVeLifetime* lt, const std::vector<std::string>& w,
                        const QoTUnitsRec* units) {
  if (w.size() < 2) return "Invalid parameters.";
  const std::string key = Upper(w[0]);
  const std::string& val = w[1];
  // Both readings are made up front and each branch uses the one it needs. atoi stops at the
  // decimal point, so an ORBITLIMIT of 12.7 counts as 12.
  const double real = std::atof(val.c_str());
  const int32_t whole = std::atoi(val.c_str());
  char buf[160];
  // a word that is no number would be read as 0 and taken, or refused with a range only
  static const char* const kNumbers[] = {"DRAGCOEFF",  "REFLECTCOEFF", "DRAGAREA",
                                         "SUNAREA",    "MASS",         "ORBITLIMIT",
                                         "ORBPERCALC", "GAUSSIANQUAD", "DECAYALTITUDE"};
  double given = 0;
  for (const char* k : kNumbers)
    if (key == k && !QoRmtNumber(val, given))
      return "Value for " + key + " is no number: '" + val + "'.";
  auto keyMsg = [&](const char* fmt) {
    std::snprintf(buf, sizeof buf, fmt, key.c_str());
    return std::string(buf);
  };
  if (key == "DRAGCOEFF") {
    // The range is a negated test so that NaN, which fails both comparisons, is refused too. The
    // other real-valued ranges below are written the same way.
    if (!(real >= 0.0 && real <= 10.0)) return "Value for DragCoeff must be between 0.0 and 10.0.";
    lt->dragCoef = real;
  } else if (key == "REFLECTCOEFF") {
    const double hi = 4.0 / 3.0;
    if (!(real >= 0.0 && real <= hi)) {
      std::snprintf(buf, sizeof buf, "Value for ReflectCoeff must be between 0.0 and %lf.", hi);
      return buf;
    }
    lt->reflectCoef = real;
  } else if (key == "DRAGAREA") {
    if (!(real >= 0.0 && real <= 1.0e7))
      return "Value for DragArea must be between 0.0 and 1.0e+07.";
    lt->dragArea = real;
  } else if (key == "SUNAREA") {
    if (!(real >= 0.0 && real <= 1.0e7)) return "Error processing Lifetime command.";
    lt->sunArea = real;
  } else if (key == "MASS") {
    double kg = real;
    QoErr e = 0;
    // The range applies to the converted value: with grams as the mass unit, 1000 is checked and
    // stored as 1 kg. Without units the number counts as kilograms.
    QoUtUnitsConvert(&real, units ? units->massUnit : kKilograms, &kg, kKilograms, e);
    if (e || !(kg >= 1.0e-10 && kg <= 1.0e6)) {
      std::snprintf(buf, sizeof buf, "Value for Mass must be between %lf and 1.0e+06 kilograms.",
                    1.0e-10);
      return buf;
    }
    lt->mass = kg;
  } else if (key == "SOLARFLUXFILE") {
    // Expansion comes before the checks, so the limit of 260 characters applies to the expanded
    // name, which is also what the record keeps.
    const std::string name = QoUtExpandEnvVars(val.c_str());
    // an unresolved reference would name a file nobody meant
    if (name.find("${") != std::string::npos || name.size() >= 261)
      return keyMsg("Invalid value for parameter %s.");
    QoErr e = 0;
    // The new name has passed its checks by now, so a refused value leaves the old one in place.
    // If the allocation gives null, the next full estimate builds the default name.
    if (lt->fluxFile) QoMMemFree(lt->fluxFile, e);
    lt->fluxFile = static_cast<char*>(QoMMemAlloc(name.size() + 1, 1, e));
    if (lt->fluxFile) std::memcpy(lt->fluxFile, name.c_str(), name.size() + 1);
  } else if (key == "SOLARFLUXDATA") {
    const std::string u = Upper(val);
    if (u == "NOMINAL")
      lt->fluxOption = 0;
    else if (u == "SIGMA1")
      lt->fluxOption = 1;
    else if (u == "SIGMA2")
      lt->fluxOption = 2;
    else
      return keyMsg("Invalid value for parameter %s.");
  } else if (key == "ORBITLIMIT") {
    if (whole < 1) return "Value for OrbitLimit must be greater than 1.";
    lt->orbitLimit = whole;
  } else if (key == "ORBPERCALC") {
    if (whole < 1 || whole > 100) return "Value for OrbPerCalc must be between 1 and 100.";
    lt->orbitsPerStep = whole;
  } else if (key == "GAUSSIANQUAD") {
    if (whole < 1 || whole > 100) return "Value for GausianQuad must be between 1 and 100.";
    lt->quadArcs = whole;
  } else if (key == "DECAYALTITUDE") {
    double m = real;
    QoErr e = 0;
    QoUtUnitsConvert(&real, units ? units->distUnit : kMeters, &m, kMeters, e);
    if (e || !(m >= 0.0 && m <= 1000000.0))
      return "Value for DecayAltitude must be between 0.0 and 1000000 meters.";
    lt->decayAlt = m;
  } else if (key == "2NDORDER") {
    if (!OnOff(val, &lt->gravityOption)) return keyMsg("Invalid value for parameter %s.");
  } else if (key == "ROTATE") {
    if (!OnOff(val, &lt->rotatingAtm)) return keyMsg("Invalid value for parameter %s.");
  } else if (key == "GRAPHICS") {
    // Read into a local because the record may have no graphics block; the word is checked even
    // then.
    int32_t show = 0;
    if (!OnOff(val, &show)) return keyMsg("Invalid value for parameter %s.");
    if (lt->gfx) {
      lt->gfx->show = show;
      QoErr e = 0;
      Exec(path, QO_LOCAL, show ? "DrawLtGraphics" : "ClearLtGraphics", 0, nullptr, e);
      ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
    }
    // Returns before stale is set, as showing or hiding graphics changes no input of the estimate.
    return "";
  } else {
    return keyMsg("Invalid parameter %s for Lifetime command.");
  }
  lt->stale = 1;
  return "";
}

}  // namespace

// A missing path, vehicle or record still produces a text. A run that could not be made gives
// null, which the LIFETIME command turns into a failed status and an error reply.
char* QoVeLtReportText(const char* path, QoTVeLifetime* lt, int32_t theory,
                       const QoTUnitsRec* units) {
  QoErr e = 0;
  QoTVehicle* veh = path ? reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e)) : nullptr;
  std::string text;
  bool failed = false;
  if (!veh || !lt)
    text = "Could not process lifetime data.";
  else
    text = theory ? FullTheory(path, lt, veh, units, failed) : Sgp4Theory(path, veh, units);
  if (failed) return nullptr;
  if (text.empty()) text = "Could not process lifetime data.";
  return QoUtFileNewText(text.c_str());
}

namespace {

using LifetimeCmdFn = void (*)(const char* path, QoTVeLifetime* lt, QoTRmtMsg* m,
                               const std::vector<std::string>& w, QoErr& err);

// Without an argument the full theory runs. A reply that explains an unmet need keeps the OK
// status; only a null text or an unknown theory word fails the command.
void Lifetime(const char* path, QoTVeLifetime* lt, QoTRmtMsg* m, const std::vector<std::string>& w,
              QoErr& err) {
  const std::string theory = w.empty() ? "STANDARD" : Upper(w[0]);
  char* reply = nullptr;
  if (theory == "STANDARD" || theory == "SGP4") {
    reply = QoVeLtReportText(path, lt, theory == "STANDARD" ? 1 : 0, m->units);
    if (!reply) {
      reply = QoUtFileNewText("Error computing Lifetime.");
      m->status = QO_RMT_FAIL;
    }
  } else {
    reply = QoUtFileNewText("Invalid Lifetime parameter.");
    m->status = QO_RMT_FAIL;
  }
  // The old reply is released after the new text has been built, and err is cleared so that a code
  // from the release is not returned as the command's.
  if (m->reply) QoMMemFree(m->reply, err);
  err = 0;
  m->reply = reply;
}

void SetLifetimeCmd(const char* path, QoTVeLifetime* lt, QoTRmtMsg* m,
                    const std::vector<std::string>& w, QoErr&) {
  const std::string msg =
      lt ? SetLifetime(path, lt, w, m->units) : "Error processing Lifetime command.";
  if (!msg.empty()) {
    m->status = QO_RMT_FAIL;
    // The text goes through "%s" because it can contain the user's own words, where a percent sign
    // would be read as a conversion.
    QoUtRmtMsgPost(kSource, __LINE__, 3, -1, "%s", msg.c_str());
  }
}

// The lifetime commands of a vehicle.
const QoTRmtCmdRow<LifetimeCmdFn> kLifetimeCommands[] = {
    {"LIFETIME", Lifetime},
    {"SETLIFETIME", SetLifetimeCmd},
};

}  // namespace

QoWord QoVeLtRmtMsg(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  // Changes the message's own buffer, so the caller sees capitals afterwards even when no row
  // matches. The table's names are in capitals.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const QoTRmtCmdRow<LifetimeCmdFn>* row = QoRmtFindCmd(kLifetimeCommands, m->command);
  if (!row) return data;  // the status stays as handed over, with whether a handler set it
  m->status = QO_RMT_OK;
  // Tab is not among these separators, so a tab stays part of its word.
  row->fn(path, reinterpret_cast<QoTVeLifetime*>(data), m,
          QoRmtArgWords(m->args ? m->args : "", " \r\n"), err);
  return data;
}

const QoTMethod* QoVeLtRmtMsgMethods(int32_t* count) {
  static const QoTMethod kTable[] = {{"RemoteMessage", QoVeLtRmtMsg, 0}};
  if (count) *count = 1;
  return kTable;
}
