// The radar's remote commands. Each command works on copies of the records it changes (or
// reads every word before it stores one), so a command that fails changes nothing; after a
// change the derived waveform values are derived again and the states kept for the targets
// are forgotten.
#include "addons/radar/QoRdrRmtMsg.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrValues.h"
#include "core/QoDbFile.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "remote/QoFaRmtMsg.h"
#include "remote/QoRmtAntenna.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtCursor.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kSrc = "QoRdrRmtMsg";
// The kDim values are dimension codes that Reader::Current passes to the units library to look up
// a unit. The last two are unit codes used as the target side of the time and rate conversions.
enum : int32_t {
  kDimFrequency = 10,
  kDimSmallDistance = 18,
  kDimTemperature = 22,
  kDimSmallTime = 23,
  kMetre = 3,
  kSecond = 40,
};

// The cast to unsigned char is required because toupper has undefined behaviour for negative char
// values. Keywords are compared after this call, so the handlers accept them in either case.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// How the words of a command are read into internal units.
struct Reader {
  // Two unit sources are kept here. Current asks the object at path for its own unit set, while
  // Distance, Time and Velocity use the units carried by the message. The two pointers are
  // borrowed and have to outlive the reader, which is built for a single command.
  const char* path;
  const QoTRmtMsg* m;

  // For words that carry no unit, such as decibels, ratios and factors: the number is taken as
  // written.
  static bool Plain(const std::string& w, double& v) { return QoRmtNumber(w, v); }
  // A value of the object's current unit of the dimension.
  bool Current(const std::string& w, int32_t dim, double& out) const {
    // The object's CurrUnits answer gives the unit the word is written in. If the object does not
    // answer, or its set has no unit for the dimension, the unit falls back to the internal one
    // and the number keeps its value. A dimension without an internal unit, a failed conversion or
    // a result that is not finite refuses the word.
    double v = 0;
    if (!QoRmtNumber(w, v)) return false;
    QoErr e = 0;
    auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
    QoErr ue = 0;
    const int32_t internal = QoUtUnitsGetInternalUnit(dim, ue);
    if (ue) return false;
    int32_t unit = set && !e ? QoUtUnitsGetUnitInSet(dim, set, ue) : -1;
    if (unit < 0 || ue) unit = internal;
    QoErr ce = 0;
    QoUtUnitsConvert(&v, unit, &out, internal, ce);
    return !ce && std::isfinite(out);
  }
  bool Distance(const std::string& w, double& out) const {
    // The number is read first, so a word that is not numeric never reaches the conversion to
    // metres.
    double v = 0;
    return QoRmtNumber(w, v) && QoRmtToMetres(v, m->units, out);
  }
  bool Time(const std::string& w, double& out) const {
    double v = 0;
    if (!QoRmtNumber(w, v)) return false;
    // Without units on the message the number is taken to be in seconds already. The comma
    // expression stores the value and then returns true.
    if (!m->units) return out = v, true;
    QoErr e = 0;
    QoUtUnitsConvert(&v, m->units->timeUnit, &out, kSecond, e);
    return !e && std::isfinite(out);
  }
  bool Velocity(const std::string& w, double& out) const {
    // A rate needs the distance unit and the time unit together. With kilometres and hours on the
    // message, 36 becomes 10 metres per second; without units the number is taken as metres per
    // second.
    double v = 0;
    if (!QoRmtNumber(w, v)) return false;
    if (!m->units) return out = v, true;
    QoErr e = 0;
    QoUtConvRate(m->units->distUnit, m->units->timeUnit, &v, kMetre, kSecond, &out, e);
    return !e && std::isfinite(out);
  }
};

// An integer word inside [lo, hi].
bool Integer(const std::string& w, long long lo, long long hi, long long& out) {
  // An empty word has to be refused by hand, since strtoll would return 0 and leave end on the
  // terminator, which looks like a good number.
  if (w.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good word without this line.
  errno = 0;
  out = std::strtoll(w.c_str(), &end, 10);
  // The whole word has to be consumed, so 12x fails. The range is checked in long long, so
  // 2147483648 is refused against a limit of 2147483647 before a caller narrows the value to
  // int32_t.
  return end && *end == '\0' && errno != ERANGE && out >= lo && out <= hi;
}

std::vector<std::string> Words(const char* text) { return QoRmtArgWords(text); }

// What every change is followed by: the kept states and sample sets no longer hold.
void Changed(const char* path, QoTRadar* r) {
  // Handlers call this after they have stored new radar values. States computed from the old
  // values are dropped first, then the sample sets are invalidated. An error from the second step
  // is ignored, because the change itself already stands.
  QoRdrForgetStates(r);
  QoErr e = 0;
  QoRdrInvalidateSamples(path, r, 0, e);
}

void Fail(QoTRmtMsg* m) { m->status = QO_RMT_FAIL; }

// A value its rule refuses: posted naming the command, the value and the radar.
bool Refused(const char* path, const std::string& field, QoTRdrValue kind, double v) {
  // True means refused, the opposite sense of the Reader methods. An empty reason from the rule
  // means the value is accepted and nothing is posted.
  const std::string why = QoRdrValueRefusal(kind, field, v);
  if (why.empty()) return false;
  QoUtRmtMsgPost(kSrc, __LINE__, 3, -1, "%s (%s)", why.c_str(), path ? path : "");
  return true;
}

// ---- SETCONSTRAINT

bool In(const std::string& w, std::initializer_list<const char*> names) {
  // Exact comparison, so the caller has to pass a word that is already in upper case.
  for (const char* n : names)
    if (w == n) return true;
  return false;
}

void SetConstraint(const char* path, const QoTRadar* r, QoTRmtMsg* m) {
  // The status starts as OK and is read again after QoRmtConstraintSend, so a refusal shows as a
  // status that is no longer OK. The constraint's word selects which setter receives the text; a
  // word in none of the lists goes to the basic setter, which then decides about it.
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::string w;
  c.Word(w);
  w = Upper(w);
  const char* setter = "SetBscConstraintIPC";
  if (In(w, {"MINDURATION", "MAXDURATION", "LOCALTIME", "GMT", "LOCALAPPARENT"}))
    setter = "SetTmpConstraintIPC";
  else if (In(w, {"MINSUNELEVATION", "MAXSUNELEVATION", "MAXSUNGNDELEV", "MINSUNGNDELEV",
                  "MAXLUNARELEVATION", "MINLUNARELEVATION", "SOLAREXCLUSION", "LUNAREXCLUSION",
                  "SLOBSTRUCTION", "LIGHTING"}))
    setter = "SetSunConstraintIPC";
  else if (In(w, {"MINSINGLEPULSE", "MAXSINGLEPULSE", "MININTEGRATEDSNR", "MAXINTEGRATEDSNR",
                  "MINPULSEINT", "MAXPULSEINT", "MININTTIME", "MAXINTTIME", "MINDWELLTIME",
                  "MAXDWELLTIME", "MLCFILTER", "ALTITUDELINEFILTER", "CLEARVELOCITYZONE",
                  "UNAMBRANGE", "UNAMBVELOCITY", "MINREFELEV", "MAXREFELEV", "REFRACTEDLOS"}))
    setter = "SetRdrSTConstraintIPC";
  else if (In(w, {"MINSNR", "MAXSNR", "MINSIGMAN", "MAXSIGMAN", "MINAZIRESOLUTION",
                  "MAXAZIRESOLUTION", "MINCNR", "MAXCNR", "MINPTCR", "MAXPTCR", "MINAREARATE",
                  "MAXAREARATE", "MINSCR", "MAXSCR", "MINSARINTTIME", "MAXSARINTTIME"}))
    setter = "SetRdrSARConstraintIPC";
  else if (In(w, {"MINBISTATICANGLE", "MAXBISTATICANGLE", "MINXMTRREFELEV", "MAXXMTRREFELEV",
                  "ENFORCEXMTRDR", "XMTRREFRACTEDLOS"}))
    setter = "SetRdrBiSConstraintIPC";
  // the setter's code becomes the posted reason: invalid, unrecognised, missing or general
  std::string given = m->args ? m->args : "";
  // The copy in given has to be taken before this call, because the argument text is shortened by
  // the setters. The word in w is a separate string and also stays usable afterwards.
  QoRmtConstraintSend(path, m, setter, true);
  // the setters cut the text to the constraint word: the refusal names the value given too
  while (!given.empty() && std::isspace(static_cast<unsigned char>(given.back()))) given.pop_back();
  // With trailing blanks already gone, this leaves the text starting at the constraint word. On an
  // empty text find_first_not_of returns npos and the erase does nothing.
  given.erase(0, given.find_first_not_of(" \t"));
  // A blank inside the trimmed text means a value followed the constraint word. MINSNR 5 gets this
  // extra message when refused, while MINSNR alone does not.
  if (m->status != QO_RMT_OK && given.find_first_of(" \t") != std::string::npos)
    QoUtRmtMsgPost(kSrc, __LINE__, 3, -1, "SETCONSTRAINT %s is refused (%s)", given.c_str(), path);
  // the SAR and search/track constraints exist only in their mode: say which mode is off
  const bool sar = std::strcmp(setter, "SetRdrSARConstraintIPC") == 0;
  // The text is compared rather than the pointer, since equal string literals need not share one
  // address.
  const bool st = std::strcmp(setter, "SetRdrSTConstraintIPC") == 0;
  if (m->status != QO_RMT_OK && sar && !r->sar->enabled)
    QoUtRmtMsgPost(kSrc, __LINE__, 3, -1,
                   "SETCONSTRAINT %s: a SAR constraint, taken while the radar's SAR mode is "
                   "on; %s has it off (SETRDRSAR %s ON first)",
                   w.c_str(), path, path);
  else if (m->status != QO_RMT_OK && st && !r->searchTrack->enabled)
    QoUtRmtMsgPost(kSrc, __LINE__, 3, -1,
                   "SETCONSTRAINT %s: a search/track constraint, taken while the radar's "
                   "search/track mode is on; %s has it off (SETRDRSEARCHTRACK %s ON first)",
                   w.c_str(), path, path);
}

// ---- SETRDRDEFN

void SetDefinition(const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
  // The forms are MONOSTATIC power WAVE or FREQ value, and BISTATIC transmitter. Each form
  // finishes reading and checking its words before it touches the radar, and both then run through
  // the common tail that derives the waveform values again, drops kept states and notifies the
  // objects that refer to this radar.
  const std::vector<std::string> w = Words(m->args);
  if (w.empty()) return Fail(m);
  const std::string kind = Upper(w[0]);
  QoTRdrSystem* s = r->system;
  QoErr e = 0;
  if (kind == "MONOSTATIC") {
    if (w.size() < 4) return Fail(m);
    double power = 0, value = 0, wavelength = 0;
    const std::string form = Upper(w[2]);
    if (!Reader::Plain(w[1], power)) return Fail(m);
    int32_t freqMode = 0;
    if (form == "WAVE") {
      if (!rd.Current(w[3], kDimSmallDistance, value)) return Fail(m);
      wavelength = value;
    } else if (form == "FREQ") {
      if (!rd.Current(w[3], kDimFrequency, value)) return Fail(m);
      // The record stores a wavelength, so a frequency is converted on entry: 3e9 Hz gives about
      // 0.1 m. freqMode 1 records that the value was given as a frequency. The rule below is then
      // applied to the wavelength whichever form was used.
      wavelength = QO_RDR_C / value;
      freqMode = 1;
    } else {
      return Fail(m);
    }
    if (Refused(path, "SETRDRDEFN MONOSTATIC wavelength", QO_RDR_VAL_WAVELENGTH, wavelength))
      return Fail(m);
    // a radar that leaves bistatic drops its transmitter with the reference to it
    const bool wasBistatic = !s->monostatic || s->bistaticXmtr || s->xmtRadar;
    // wasBistatic is worked out before this call, because the fields it reads describe the old
    // arrangement and the call changes the radar to monostatic. Reading them afterwards could miss
    // a radar that has to drop its targets.
    QoRdrSetMonostatic(path, r);
    s->peakPower = power;
    s->wavelength = wavelength;
    s->freqMode = freqMode;
    if (wasBistatic) QoRdrDropTargets(path, r);
  } else if (kind == "BISTATIC") {
    if (w.size() < 2) return Fail(m);
    // The name is resolved relative to this radar. The returned text is heap memory owned here, so
    // it is copied into xmt and freed before the checks, which leaves the later returns with
    // nothing to release.
    char* full = QoUtRmtMsgResolvePath(path, w[1].c_str(), e);
    if (!full || e) {
      QoMMemFree(full, e);
      return Fail(m);
    }
    const std::string xmt = full;
    QoMMemFree(full, e);
    // only another radar that transmits for itself, as the system page offers
    QoErr de = 0;
    const QoWord other = QoUtGetInstData(xmt.c_str(), de);
    QoErr ce = 0;
    const char* cls = de ? nullptr : QoUtGetClassName(xmt.c_str(), ce);
    auto* xr = reinterpret_cast<QoTRadar*>(other);
    // The order of the tests matters. The data pointer is only read as a radar once the class name
    // has been confirmed, and system is tested for null before monostatic is read. Comparing with
    // r stops a radar from being named as its own transmitter.
    if (de || !other || ce || !cls || std::strcmp(cls, "Radar") != 0 || xr == r || !xr->system ||
        !xr->system->monostatic) {
      QoUtRmtMsgRefuse(kSrc, __LINE__, QO_RDR_ERR_XMT_LOST,
                       "SETRDRDEFN BISTATIC: %s is not another monostatic radar", xmt.c_str());
      return Fail(m);
    }
    QoRdrSetTransmitter(path, r, xmt.c_str(), xr);
    QoRdrDropTargets(path, r);
  } else {
    return Fail(m);
  }
  // Both waveform records are derived again here because they depend on the radar definition that
  // was just replaced. This has to come before Changed and the notification, so that whoever
  // computes next finds the new values.
  QoRdrSrchTrkDerive(s, r->searchTrack, e);
  QoRdrSarDerive(r->sar, e);
  Changed(path, r);
  e = 0;
  QoRdrXmtAccessTimes(path, r, 1, e);
  // the definition changed: what refers to the radar computes again
  e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  m->status = QO_RMT_OK;
}

// ---- SETRDRSYSTEM

void SetSystem(const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
  const std::vector<std::string> w = Words(m->args);
  // A keyword and one value are required; further words are ignored. Only the field picked by the
  // keyword is written, and only after its value has been read.
  if (w.size() < 2) return Fail(m);
  const std::string key = Upper(w[0]);
  QoTRdrSystem* s = r->system;
  double v = 0;
  if (key == "TRANSLINELOSS" || key == "ANTOHMICLOSS") {
    // Reading comes first in this condition, so the loss rule is applied to a number that was
    // really parsed. Losses are in decibels and are negative for a real loss, as QoRdrNoise
    // negates them to get a factor of at least 1.
    if (!Reader::Plain(w[1], v) || Refused(path, "SETRDRSYSTEM " + key, QO_RDR_VAL_LOSS, v))
      return Fail(m);
    (key == "TRANSLINELOSS" ? s->rcvTranLineLoss : s->antennaOhmicLoss) = v;
  } else if (key == "TRANSLINETEMP" || key == "ANTTEMP") {
    // Temperatures are given in the object's current unit and stored in the internal one, unlike
    // the losses and the noise figure, which are taken as plain numbers.
    if (!rd.Current(w[1], kDimTemperature, v)) return Fail(m);
    (key == "TRANSLINETEMP" ? s->rcvTranLineTemp : s->antennaThermalTemp) = v;
  } else if (key == "NOISEFIGURE") {
    if (!Reader::Plain(w[1], v)) return Fail(m);
    s->noiseFigure = v;
  } else {
    return Fail(m);
  }
  Changed(path, r);
  m->status = QO_RMT_OK;
}

// ---- SETRDROPTIONS

// Reads an antenna noise file found by the data-file search the radar file uses (regular
// files only) into a new noise table; false, posted, when it is not found or does not read.
bool ReadNoiseFile(const char* path, const std::string& name, QoTRfNoiseData& into) {
  // The caller passes an empty record. On success that record owns the file name and the table,
  // and the caller has to take them over; on failure everything put into it is released here and
  // false is returned.
  std::string asked = QoUtExpandEnvVars(name.c_str());
  const std::string found = QoDbFileFind(path, 1, 1, "Data", nullptr, asked, nullptr);
  if (found.empty()) {
    QoUtRmtMsgRefuse(
        kSrc, __LINE__, QO_RDR_ERR_FILE,
        "SETRDROPTIONS NOISETEMP: %s is not found as a readable file in the data folders",
        name.c_str());
    return false;
  }
  FILE* f = std::fopen(found.c_str(), "rb");
  if (!f) {
    QoUtRmtMsgRefuse(kSrc, __LINE__, QO_RDR_ERR_FILE,
                     "SETRDROPTIONS NOISETEMP: %s cannot be opened: %s", found.c_str(),
                     std::strerror(errno));
    // No table or file name has been allocated at this point, so there is nothing to release.
    return false;
  }
  QoErr e = 0;
  into.fileName = QoUtFileNewText(found.c_str());
  QoRfReadAntennaNoiseFile(f, &into, e);
  std::fclose(f);
  // A file that parses without an error but yields no entries is refused as well, so an accepted
  // table has at least one point.
  if (e || into.count < 1) {
    QoUtRmtMsgRefuse(kSrc, __LINE__, QO_RDR_ERR_FILE,
                     "SETRDROPTIONS NOISETEMP: %s holds no noise table", found.c_str());
    QoRfNoiseDataClear(&into);
    QoErr fe = 0;
    // The file name is freed separately and its pointer cleared, so the record the caller still
    // holds does not point at freed memory.
    QoMMemFree(into.fileName, fe);
    into.fileName = nullptr;
    return false;
  }
  return true;
}

void SetOptions(const char* path, QoTRadar* r, QoTRmtMsg* m) {
  const std::vector<std::string> w = Words(m->args);
  // Each option needs a second word: a model name for MODELS, ON or OFF for the others. MODELS has
  // its own path and returns early, because its second word would fail the ON and OFF test.
  if (w.size() < 2) return Fail(m);
  const std::string opt = Upper(w[0]), sw = Upper(w[1]);
  QoErr e = 0;
  if (opt == "MODELS") {
    const char* model = sw == "ITUMETHOD"     ? "ITU Method"
                        : sw == "EARTHRADIUS" ? "4/3 Earth Radius Method"
                                              : nullptr;
    auto* block =
        reinterpret_cast<QoTRfRefraction*>(ExecFirst(path, QO_LOCAL, "GetRFRefracData", 0, e));
    if (!model || !block || e) return Fail(m);
    // The new model and its data are built completely before the old ones are released. If either
    // step fails, the refraction block still holds its former model. A model without a newData
    // function gets null data.
    QoTRfRefracModel* copy = QoRfRefractionCopyModel(model, e);
    if (!copy || e) return Fail(m);
    QoErr ne = 0;
    void* data = copy->newData ? copy->newData(ne) : nullptr;
    if (ne) {
      QoErr fe = 0;
      QoRfRefractionModelFree(copy, fe);
      return Fail(m);
    }
    // This releases what the block holds and not the block, which belongs to the object and is
    // filled again in the next two lines.
    QoRfRefractionFree(block, e);
    block->model = copy;
    block->data = data;
    Changed(path, r);
    m->status = QO_RMT_OK;
    return;
  }
  if (sw != "ON" && sw != "OFF") return Fail(m);
  const int32_t on = sw == "ON";
  if (opt == "EARTHRFI") {
    r->noise.earthNoise = on;
  } else if (opt == "SUNRFI") {
    r->noise.sunNoise = on;
  } else if (opt == "RAINMODEL") {
    // The present outage value is the default, so RAINMODEL ON without a number keeps it. A number
    // after OFF is not read.
    double outage = r->rain.outage;
    if (on && w.size() > 2 && !Reader::Plain(w[2], outage)) return Fail(m);
    r->rain.rainModel = on;
    r->rain.outage = outage;
  } else if (opt == "NOISETEMP") {
    // Only ON carries a noise source to set, so OFF is accepted here and returns without dropping
    // the kept states.
    if (!on) {
      m->status = QO_RMT_OK;
      return;
    }
    if (w.size() < 3) return Fail(m);
    if (Upper(w[2]) == "CALCULATED") {
      // Only the flag changes; a table read earlier stays in the record.
      r->noise.useNoiseFile = 0;
    } else {
      QoTRfNoiseData fresh{};
      // The file is read into a separate record, so a bad file leaves the present table in place.
      if (!ReadNoiseFile(path, w[2], fresh)) return Fail(m);
      QoRfNoiseDataClear(&r->noise);
      QoMMemFree(r->noise.fileName, e);
      // Ownership of the name and both arrays moves from fresh to the radar, so fresh must not be
      // cleared afterwards. The members are copied one by one because the same record also holds
      // the earthNoise and sunNoise switches, which a whole assignment would overwrite.
      r->noise.fileName = fresh.fileName;
      r->noise.elevations = fresh.elevations;
      r->noise.temperatures = fresh.temperatures;
      r->noise.count = fresh.count;
      r->noise.useNoiseFile = 1;
    }
  } else {
    return Fail(m);
  }
  Changed(path, r);
  m->status = QO_RMT_OK;
}

// ---- SETRDRGAINLOSS

void SetGainLoss(const char* path, QoTRadar* r, QoTRmtMsg* m) {
  const std::vector<std::string> w = Words(m->args);
  if (w.empty()) return Fail(m);
  QoErr e = 0;
  // The list is given its free function, so deleting it also releases the entries collected so far
  // when a later pair is refused.
  QoTList* parsed = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  if (!parsed) return Fail(m);
  double total = 0;
  bool ok = true;
  // CLEARALL skips the parsing, so the empty list and a total of 0 replace the present gains and
  // losses.
  if (!(w.size() == 1 && Upper(w[0]) == "CLEARALL")) {
    // description and value pairs; a description without its value refuses the command
    ok = w.size() % 2 == 0;
    // Words are taken in twos. For A -2 B -1.5 the list receives two entries and the total becomes
    // -3.5. The first value that is not a number ends the loop and refuses the whole command.
    for (size_t i = 0; ok && i + 1 < w.size(); i += 2) {
      double v = 0;
      ok = Reader::Plain(w[i + 1], v);
      auto* g = ok ? QoMMemNew<QoTRfGainLoss>(e) : nullptr;
      if (!g) {
        ok = false;
        break;
      }
      g->description = QoUtFileNewText(w[i].c_str());
      g->value = v;
      total += v;
      QoUtListAddEntry(g, parsed, e);
    }
  }
  // No copy is made after a refusal, so a null copy covers both a bad word and a failed
  // allocation. The parsed list is deleted in either case, and the radar's list is replaced only
  // once the copy exists.
  QoTList* copy = ok ? QoRfGainLossListCopy(parsed, e) : nullptr;
  QoUtListDelete(parsed, e);
  if (!copy) return Fail(m);
  if (r->system->postXmtGainLoss) QoUtListDelete(r->system->postXmtGainLoss, e);
  r->system->postXmtGainLoss = copy;
  // The total is kept beside the list because the radar equation in Environment adds this one
  // number and does not walk the list. List and total have to change together.
  r->system->postXmtGainLossTotal = total;
  Changed(path, r);
  e = 0;
  // The old graphics are cleared before the redraw is requested.
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  QoRmtRedraw(path, m, true);
  m->status = QO_RMT_OK;
}

// ---- SETRDRSEARCHTRACK

// The integration gain file named by the rest of the command, found by the radar file's
// data-file search and read at once; null (posted) when it cannot be read.
QoTRdrGainTable* ReadGainFile(const char* path, const std::string& name) {
  // Environment variables in the name are expanded before the search. The returned table belongs
  // to the caller; each null return has already posted its reason and freed what was read.
  std::string asked = QoUtExpandEnvVars(name.c_str());
  const std::string found = QoDbFileFind(path, 1, 1, "Data", nullptr, asked, nullptr);
  if (found.empty()) {
    QoUtRmtMsgRefuse(
        kSrc, __LINE__, QO_RDR_ERR_FILE,
        "SETRDRSEARCHTRACK GAINFILE: %s is not found as a readable file in the data folders",
        name.c_str());
    return nullptr;
  }
  QoErr e = 0;
  QoTRdrGainTable* t = QoRdrReadGainFile(found.c_str(), e);
  // A table without points is tested first so that it gets its own message. The later test covers
  // a file that could not be read and frees a table that came back together with an error.
  if (t && !e && (!t->points || t->points->count < 1)) {
    QoUtRmtMsgRefuse(kSrc, __LINE__, QO_RDR_ERR_FILE,
                     "SETRDRSEARCHTRACK GAINFILE: %s holds no gain points", found.c_str());
    QoRdrGainTableFree(t, e);
    return nullptr;
  }
  if (!t || e) {
    if (t) QoRdrGainTableFree(t, e);
    QoUtRmtMsgRefuse(kSrc, __LINE__, QO_RDR_ERR_FILE,
                     "SETRDRSEARCHTRACK GAINFILE: %s cannot be read", found.c_str());
    return nullptr;
  }
  return t;
}

void DropGainTable(QoTRdrSrchTrk* st) {
  QoErr e = 0;
  if (st->gainTable) QoRdrGainTableFree(st->gainTable, e);
  // Clearing the pointer keeps a later free of the whole record from releasing the same table
  // twice.
  st->gainTable = nullptr;
}

// One keyword and its value into the working copy; false refuses the command.
bool SearchTrackWord(const char* path, const Reader& rd, QoTRdrSrchTrk* st, bool cw,
                     const std::string& key, const std::vector<std::string>& w, size_t at,
                     const std::string& rest) {
  // at is the index of the value that follows the keyword, and rest is the unsplit text from that
  // same place on, needed for file names. The record written to is the caller's working copy, so a
  // false return after a partial write does no harm to the radar.
  const bool has = at < w.size();
  const std::string value = has ? w[at] : std::string();
  double v = 0;
  // Shared by both clutter filters. OFF clears the flag but keeps the stored width; a velocity
  // sets the flag and replaces the width.
  auto filter = [&](int32_t& flag, double& bw) {
    if (!has) return false;
    if (Upper(value) == "OFF") return flag = 0, true;
    if (!rd.Velocity(value, v)) return false;
    flag = 1;
    bw = v;
    return true;
  };
  if (key == "MLCFILTER") return filter(st->mlcFilter, st->mlcFilterBW);
  if (key == "SLCFILTER") return filter(st->slcFilter, st->slcFilterBW);
  if (key == "GOALSNR") {
    if (!has || !Reader::Plain(value, v)) return false;
    // intGainMode 0 integrates until the goal signal-to-noise ratio is reached. Mode 1 integrates
    // for a fixed amount: goalTime for a continuous wave, goalPulses for a pulsed radar.
    st->intGainMode = 0;
    st->goalSnr = v;
    return true;
  }
  // The filters and GOALSNR above serve both waveforms. A continuous wave accepts only FIXEDTIME
  // beyond them, and each keyword further down describes pulses and is refused for it.
  if (cw) {
    if (key != "FIXEDTIME" || !has || !rd.Time(value, v)) return false;
    st->intGainMode = 1;
    st->goalTime = v;
    return true;
  }
  if (key == "PRF") {
    if (!has || !rd.Current(value, kDimFrequency, v) ||
        Refused(path, "SETRDRSEARCHTRACK PRF", QO_RDR_VAL_PRF, v))
      return false;
    // subMode records which of three linked quantities the user fixed: 0 the repetition frequency,
    // 1 the unambiguous range, 2 the unambiguous velocity. The value is stored here, and the
    // caller runs QoRdrSrchTrkDerive once the word is accepted.
    st->subMode = 0;
    st->prf = v;
  } else if (key == "UNAMBRANGE") {
    if (!has || !rd.Distance(value, v)) return false;
    st->subMode = 1;
    st->unambigRng = v;
  } else if (key == "UNAMBVELOCITY") {
    if (!has || !rd.Velocity(value, v)) return false;
    st->subMode = 2;
    st->unambigVel = v;
  } else if (key == "PULSEWIDTH") {
    if (!has || !rd.Time(value, v)) return false;
    st->pulseWidthMode = 0;
    st->pulseWidth = v;
  } else if (key == "DUTYFACTOR") {
    if (!has || !Reader::Plain(value, v)) return false;
    st->pulseWidthMode = 1;
    st->dutyFactor = v;
  } else if (key == "FIXEDPULSE") {
    long long n = 0;
    // At least one pulse is required, since the pulse count goes into a logarithm in
    // QoRdrPulseIntegrate. The upper limit makes the cast to int32_t exact.
    if (!has || !Integer(value, 1, 2147483647LL, n)) return false;
    st->intGainMode = 1;
    st->goalPulses = static_cast<int32_t>(n);
  } else if (key == "PERFECTINT") {
    // intGainFlag selects the integrator: 0 perfect, 1 constant efficiency, 2 exponent, 3 table.
    // Choosing any of the first three releases a loaded table.
    st->intGainFlag = 0;
    DropGainTable(st);
  } else if (key == "CONSTANTEFF") {
    if (!has || !Reader::Plain(value, v)) return false;
    st->intGainFlag = 1;
    st->intGainVal = v;
    DropGainTable(st);
  } else if (key == "EXPONENT") {
    if (!has || !Reader::Plain(value, v)) return false;
    st->intGainFlag = 2;
    st->intGainExp = v;
    DropGainTable(st);
  } else if (key == "GAINFILE") {
    if (rest.empty()) return false;
    // The new table is read before the old one is dropped, so an unreadable file leaves the record
    // with its table.
    QoTRdrGainTable* t = ReadGainFile(path, rest);
    if (!t) return false;
    DropGainTable(st);
    st->gainTable = t;
    st->intGainFlag = 3;
  } else {
    return false;
  }
  return true;
}

// The text after the first `skip` words, blanks trimmed at both ends.
std::string RestAfter(const char* text, size_t skip) {
  // Keeps blanks inside the remaining text. With skip 2, FIXEDPRF GAINFILE my gain.txt gives my
  // gain.txt, where the split words would give only my. The loop stops early if the text has fewer
  // words.
  QoRmtCursor c(text);
  std::string w;
  for (size_t i = 0; i < skip && c.Word(w, " \t\r\n"); ++i) {
  }
  std::string rest = c.Rest();
  const size_t a = rest.find_first_not_of(" \t\r\n");
  const size_t b = rest.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
}

void SetSearchTrack(const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
  const std::vector<std::string> w = Words(m->args);
  if (w.empty()) return Fail(m);
  const std::string mode = Upper(w[0]);
  QoErr e = 0;
  // Edits are made on a copy that replaces the radar's record only after everything has been
  // accepted. The copy has one owner at each exit: it is freed on refusal or handed to the radar.
  QoTRdrSrchTrk* st = QoRdrSrchTrkCopy(r->searchTrack, e);
  if (!st) return Fail(m);
  bool ok = true;
  if (mode == "ON" || mode == "OFF") {
    st->enabled = mode == "ON";
  } else if (mode == "FIXEDPRF" || mode == "CONTINUOUS") {
    ok = w.size() >= 2;
    if (ok) {
      // Naming a waveform also switches the search/track mode on, so no separate ON command is
      // needed.
      st->enabled = 1;
      st->mode = mode == "CONTINUOUS" ? 1 : 0;
      // Index 2 is the value after the waveform and the keyword, and the same count is skipped to
      // get the unsplit text.
      ok = SearchTrackWord(path, rd, st, st->mode == 1, Upper(w[1]), w, 2, RestAfter(m->args, 2));
    }
  } else {
    ok = false;
  }
  if (!ok) {
    QoRdrSrchTrkFree(st, e);
    return Fail(m);
  }
  // Derivation runs on the copy before the swap, so the radar does not hold a record whose linked
  // values disagree.
  QoRdrSrchTrkDerive(r->system, st, e);
  QoRdrSrchTrkFree(r->searchTrack, e);
  r->searchTrack = st;
  Changed(path, r);
  m->status = QO_RMT_OK;
}

// ---- SETRDRSAR

void SetSar(const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
  const std::vector<std::string> w = Words(m->args);
  if (w.empty()) return Fail(m);
  const std::string key = Upper(w[0]);
  QoErr e = 0;
  // Follows the same copy, check, derive and swap sequence as SetSearchTrack, so a refused word
  // leaves the radar's record alone.
  QoTRdrSar* s = QoRdrSarCopy(r->sar, e);
  if (!s) return Fail(m);
  const bool has = w.size() >= 2;
  const std::string value = has ? w[1] : std::string();
  double v = 0;
  bool ok = true;
  if (key == "OFF") {
    s->enabled = 0;
  } else if (key == "ON") {
    s->enabled = 1;
  } else {
    // Each row ties a keyword to the way its value is read, to the mode field it selects and to
    // the field it fills. A null mode marks a value that does not compete with another one. A new
    // keyword needs only a new row, unless its value needs a rule of its own.
    struct Row {
      const char* key;
      int32_t kind;  // 0 plain, 1 distance, 2 time, 3 frequency, 4 small time
      int32_t QoTRdrSar::*mode;
      int32_t modeValue;
      double QoTRdrSar::*field;
    };
    static const Row kRows[] = {
        {"FIXEDAZIRES", 1, &QoTRdrSar::sarMode, 0, &QoTRdrSar::azimuthResolution},
        {"FIXEDINTTIME", 2, &QoTRdrSar::sarMode, 1, &QoTRdrSar::integrationTime},
        {"PULSEREP", 3, &QoTRdrSar::prfMode, 0, &QoTRdrSar::prf},
        {"UNAMBRANGE", 1, &QoTRdrSar::prfMode, 1, &QoTRdrSar::unambigRng},
        {"BANDWIDTH", 3, &QoTRdrSar::rangeResMode, 1, &QoTRdrSar::bandwidth},
        {"RANGERES", 1, &QoTRdrSar::rangeResMode, 0, &QoTRdrSar::rangeResolution},
        {"PULSECOMP", 0, &QoTRdrSar::pcrMode, 0, &QoTRdrSar::pulseCompRatio},
        {"PULSEWIDTH", 4, &QoTRdrSar::pcrMode, 1, &QoTRdrSar::pulseWidth},
        {"SCENEDEPTH", 1, &QoTRdrSar::pcrMode, 2, &QoTRdrSar::sceneDepth},
        {"CHIRPRATE", 0, &QoTRdrSar::pcrMode, 3, &QoTRdrSar::rangeChirp},
        {"IFBANDWIDTH", 3, nullptr, 0, &QoTRdrSar::ifBandwidth},
        {"AZIBROAD", 0, nullptr, 0, &QoTRdrSar::azBroadFactor},
        {"RANGEBROAD", 0, nullptr, 0, &QoTRdrSar::rngBroadFactor},
        {"NOISERATIO", 0, nullptr, 0, &QoTRdrSar::multNoiseRatio},
    };
    const Row* row = nullptr;
    for (const Row& x : kRows)
      if (key == x.key) row = &x;
    // Covers an unknown keyword and a missing value. The code below reads row only while ok is
    // true, so the null pointer is not followed.
    ok = row && has;
    if (ok) {
      switch (row->kind) {
        case 1:
          ok = rd.Distance(value, v);
          break;
        case 2:
          ok = rd.Time(value, v);
          break;
        case 3:
          ok = rd.Current(value, kDimFrequency, v);
          break;
        case 4:
          ok = rd.Current(value, kDimSmallTime, v);
          break;
        default:
          ok = Reader::Plain(value, v);
          break;
      }
    }
    // The repetition frequency is recognised by its field rather than by its keyword, and it is
    // the one value here that has a refusal rule.
    if (ok && row->field == &QoTRdrSar::prf)
      ok = !Refused(path, "SETRDRSAR PULSEREP", QO_RDR_VAL_PRF, v);
    if (ok) {
      // Setting any value switches the SAR mode on. UNAMBRANGE 150 with kilometres on the message
      // stores 150000 in unambigRng and sets prfMode to 1, which marks that range as the given
      // quantity before the record is derived.
      s->enabled = 1;
      if (row->mode) s->*(row->mode) = row->modeValue;
      s->*(row->field) = v;
    }
  }
  if (!ok) {
    QoRdrSarFree(s, e);
    return Fail(m);
  }
  QoRdrSarDerive(s, e);
  QoRdrSarFree(r->sar, e);
  r->sar = s;
  Changed(path, r);
  m->status = QO_RMT_OK;
}

// ---- SETRDRGFX

bool Style(const std::string& word, int32_t& style) {
  static const char* const kNames[] = {"SOLID",   "DASHED",   "DOTTED",
                                       "DOTDASH", "LONGDASH", "DASHDOTDOT"};
  // A style can be given by name or by its index in the table, so DOTTED and 2 both give 2. The
  // limit of 5 has to follow the length of the name table.
  const std::string u = Upper(word);
  for (int32_t i = 0; i < 6; ++i)
    if (u == kNames[i]) return style = i, true;
  long long n = 0;
  if (!Integer(word, 0, 5, n)) return false;
  style = static_cast<int32_t>(n);
  return true;
}

bool Colour(const char* path, const std::string& word, int32_t& index) {
  if (word.empty()) return false;
  // A word starting with a digit is taken as a colour index and anything else as a colour name. A
  // negative number therefore goes to the name lookup, whose result must also be at least 0.
  if (std::isdigit(static_cast<unsigned char>(word[0]))) {
    long long n = 0;
    if (!Integer(word, 0, 2147483647LL, n)) return false;
    index = static_cast<int32_t>(n);
    return true;
  }
  return QoRmtColorIndex(path, word, index) && index >= 0;
}

void SetGfx(const char* path, QoTRadar* r, QoTRmtMsg* m) {
  QoTRdrGfx* g = r->gfx;
  const std::vector<std::string> w = Words(m->args);
  // The graphics record is checked here because QoRdrRemoteMessage does not require it. Changed is
  // not called in this function, since lines and colours have no effect on computed states.
  if (!g || w.size() < 2) return Fail(m);
  const std::string what = Upper(w[0]);
  if (what == "RADARTARGET") {
    int32_t c = 0;
    if (!Colour(path, w[1], c)) return Fail(m);
    g->lineColor = c;
  } else if (what == "XMTTARGET" || what == "XMTRECEIVER") {
    const bool tgt = what == "XMTTARGET";
    const std::string sw = Upper(w[1]);
    if (sw == "OFF") {
      (tgt ? g->showXmtTgt : g->showXmtRdr) = 0;
    } else if (sw == "ON") {
      // the transmitter's lines belong to bistatic radars
      int32_t c = 0, style = 0;
      double width = 0;
      // The form is ON colour style width. Everything is read into locals first, so a bad width
      // does not leave a new colour behind. The size test comes before the reads of words 2 to 4
      // because it guards their indices.
      if (r->system->monostatic || w.size() < 5 || !Colour(path, w[2], c) || !Style(w[3], style) ||
          !Reader::Plain(w[4], width) || width <= 0)
        return Fail(m);
      if (tgt) {
        g->showXmtTgt = 1, g->xmtTgtColor = c, g->xmtTgtStyle = style, g->xmtTgtWidth = width;
      } else {
        g->showXmtRdr = 1, g->xmtRdrColor = c, g->xmtRdrStyle = style, g->xmtRdrWidth = width;
      }
    } else {
      return Fail(m);
    }
  } else {
    return Fail(m);
  }
  QoRmtRedraw(path, m, true);
  m->status = QO_RMT_OK;
}

}  // namespace

namespace {

using RadarCmdFn = void (*)(const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd);

void Antenna(const char* path, QoTRadar* r, QoTRmtMsg* m, bool orientation) {
  if (orientation)
    QoRmtAntennaOrientation(path, m);
  else
    QoRmtAntennaDefine(path, m);
  // The antenna commands report through the message status, so kept states are dropped only when
  // the antenna was really changed.
  if (m->status == QO_RMT_OK) Changed(path, r);
}

// The Radar's command set; the SET words take any ending.
const QoTRmtCmdRow<RadarCmdFn> kRadarCommands[] = {
    {"SETCONSTRAINT",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { SetConstraint(path, r, m); }},
    {"SETRDRDEFN",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
       SetDefinition(path, r, m, rd);
     },
     10},
    {"SETRDRSYSTEM",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
       SetSystem(path, r, m, rd);
     },
     12},
    {"SETRDROPTIONS",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { SetOptions(path, r, m); },
     13},
    {"SETRDRGAINLOSS",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { SetGainLoss(path, r, m); },
     14},
    {"SETRDRSEARCHTRACK",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) {
       SetSearchTrack(path, r, m, rd);
     },
     17},
    {"SETRDRSAR",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader& rd) { SetSar(path, r, m, rd); },
     9},
    {"SETANTORIENT",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { Antenna(path, r, m, true); },
     12},
    {"SETANTENNA",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { Antenna(path, r, m, false); },
     10},
    {"SETRDRGFX",
     [](const char* path, QoTRadar* r, QoTRmtMsg* m, const Reader&) { SetGfx(path, r, m); }, 9},
    {"RENAME",
     [](const char* path, QoTRadar*, QoTRmtMsg* m, const Reader&) { QoRmtRename(path, m); }},
};

}  // namespace

// Entry point for the commands. It returns data unchanged in each case and leaves err at 0;
// success or failure of a command is reported in the message status instead.
QoWord QoRdrRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  auto* r = reinterpret_cast<QoTRadar*>(data);
  // The handlers read system, searchTrack and sar without testing them, so this check has to stay
  // ahead of the dispatch.
  if (!m || !m->command || !r || !r->system || !r->searchTrack || !r->sar) return data;
  // The command word is converted in place, so the caller's message holds it in upper case
  // afterwards. The table's keywords are in upper case and rely on this.
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  // A word that matches no row leaves the message as it is, including its status. Where a row has
  // a number, it equals the length of its keyword, for example 10 for SETRDRDEFN, so it has to
  // change with the keyword.
  if (const auto* row = QoRmtFindCmd(kRadarCommands, m->command))
    row->fn(path, r, m, Reader{path, m});
  return data;
}
