// The remote commands of transmitters (SETXMPROPS, SETXMCOEFF, SETXMGAINLOSS) and receivers
// (SETRCPROPS, SETRCOPTIONS, SETRCGAINLOSS), with SETCONSTRAINT, RENAME and the antenna
// sub-commands of both. A command checks all its words before it changes anything.
#include "addons/comm/QoCommRmtMsg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/comm/QoCommValues.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/rf/QoRfErrors.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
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

// Dimension codes for Internal. SETXMPROPS converts only its frequency and its EIRP or power words
// through them. Gain and flux density are stored as written, and data rates are multiplied by 1000
// instead.
enum : int32_t { kDimPower = 9, kDimFrequency = 10 };

// The longest leading part of the word that forms a number; 0 when there is none.
double Leading(const std::string& w) { return std::strtod(w.c_str(), nullptr); }

// A value word read by its leading number (a unit written after it is passed over); a word
// that starts with none is refused naming it, not taken as 0.
bool Readable(const char* source, const char* path, const std::string& field,
              const std::string& word, QoTRmtMsg* m) {
  // strtod leaves `end` at the start of the word when nothing converts, so "abc" is refused, while
  // "12.5dBW" stops at "dBW" and passes. Words such as "nan" and "inf" convert too, so the value's
  // own rule has to judge them afterwards.
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  if (end != word.c_str()) return true;
  QoUtRmtMsgPost(source, __LINE__, 3, -1, "%s '%s' is refused: it is no number (%s)", field.c_str(),
                 word.c_str(), path ? path : "");
  // The status is set here along with the message, so a caller that gets false can simply return.
  m->status = QO_RMT_FAIL;
  return false;
}

bool Starts(const std::string& cmd, const char* word) {
  // compare clamps the length to the end of `cmd`, so a command shorter than the word is just
  // unequal and nothing throws.
  return cmd.compare(0, std::strlen(word), word) == 0;
}

// A value of the object's current unit of a dimension in the dimension's internal unit. A
// value that is no finite number passes through for its rule to refuse by name.
bool Internal(const char* path, int32_t dim, double v, double& out) {
  // Three error codes are kept apart on purpose. A failed lookup of the unit set or of the unit
  // only falls back to the internal unit, while a failed conversion makes the function answer
  // false.
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  QoErr ue = 0;
  const int32_t internal = QoUtUnitsGetInternalUnit(dim, ue);
  int32_t unit = set && !e ? QoUtUnitsGetUnitInSet(dim, set, ue) : -1;
  // With no usable unit set the value is taken to be in the internal unit already, so the
  // conversion below runs from that unit to itself.
  if (unit < 0 || ue) unit = internal;
  QoErr ce = 0;
  QoUtUnitsConvert(&v, unit, &out, internal, ce);
  // The raw value overwrites whatever the conversion gave, and the answer is true, so that
  // Refused, called later with the field's name, reports it instead of the command failing without
  // a message.
  if (!std::isfinite(v)) out = v;
  return !ce || !std::isfinite(v);
}

// A value its rule refuses fails the command, with a message naming the value, the command
// and the object.
bool Refused(const char* source, const char* path, const std::string& field, QoTCommValue kind,
             double v, QoTRmtMsg* m) {
  // An empty reason means the value is accepted. Since true means refused, callers chain these
  // calls with || and stop at the first refusal, which posts one message per command.
  const std::string why = QoCommValueRefusal(kind, field, v);
  if (why.empty()) return false;
  QoUtRmtMsgPost(source, __LINE__, 3, -1, "%s (%s)", why.c_str(), path ? path : "");
  m->status = QO_RMT_FAIL;
  return true;
}

void Redraw(const char* path, const QoTRmtMsg* m, bool down = false) { QoRmtRedraw(path, m, down); }

void ClearGfx(const char* path, bool down) {
  // Errors from the handlers are dropped here: clearing the graphics does not change the command's
  // status. With `down` the objects below are cleared as well, which SETRCPROPS asks for and the
  // other commands do not.
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  if (down) {
    e = 0;
    Exec(path, QO_DOWN, "ClearGfx", 0, nullptr, e);
  }
}

// After a model change: simple and medium drop the antenna and its contour data; complex
// makes a default communications antenna when there is none.
void AntennaForModel(const char* path, int32_t model, QoTAntenna*& antenna, QoTAntGfx* gfx) {
  // `antenna` is a reference to the pointer in the transmitter's or receiver's record, so setting
  // it here changes the record itself.
  QoErr e = 0;
  if (model != QO_XM_COMPLEX) {
    QoAntennaFree(antenna, e);
    antenna = nullptr;
    if (gfx) {
      if (gfx->grid) {
        // The pattern is reset before the block that holds it is freed. Nulling the pointer then
        // lets a later change to complex see that there is no grid and make a default one.
        QoAntennaPatternReset(gfx->grid, e);
        QoMMemFree(gfx->grid, e);
        gfx->grid = nullptr;
      }
      if (gfx->contourTypes) QoUtListDelete(gfx->contourTypes, e);
      gfx->contourTypes = nullptr;
    }
    return;
  }
  if (!antenna) {
    QoTList* types = QoAntennaGetTypeList(QO_ANT_COMM);
    auto* first = static_cast<const QoTAntennaType*>(QoUtListGetNthEntry(1, types, e));
    // `first` points into `types`, so the list may be deleted only after the name has been used.
    if (first) antenna = QoAntennaNew(first->name, path, e);
    QoUtListDelete(types, e);
  }
  // A grid that is already there is kept; a default one is made only when the graphics have none.
  if (antenna && gfx && !gfx->grid) QoAntennaPatternDefaultGrid(antenna, gfx, e);
  // The same two pointers, in the same order, that Antenna passes to GenAntPatData as a
  // QoTAntGenRequest. They travel as a bare address, so the compiler cannot catch a change of
  // order or type here.
  struct {
    QoTAntenna* antenna;
    QoTAntGfx* gfx;
  } gen{antenna, gfx};
  e = 0;
  ExecFirst(path, QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&gen), e);
}

// Description and value pairs, or CLEARALL; false when the first word is missing, a
// description has no value or a value is no finite number (that one posted by `command`,
// and nothing changed).
bool GainLossPairs(const char* source, const char* command, const char* path, QoRmtCursor& c,
                   QoTList*& list, double& total, QoTRmtMsg* m) {
  std::string w;
  // Nothing is posted and the status is left alone on this path; both callers turn a false answer
  // into a failed status.
  if (!c.Word(w)) return false;
  QoErr e = 0;
  // The list is built apart from the record, so a refusal halfway through the pairs leaves the
  // held list and total as they were. It frees its entries through QoRfGainLossFree.
  QoTList* parsed = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  double sum = 0;
  // CLEARALL skips the pairs, which leaves an empty list and a sum of 0 to replace what the record
  // holds.
  if (QoRmtUpper(w) != "CLEARALL") {
    // pairs to the end of the text: a description without its value is refused, never
    // taken as an empty list (which would clear the one held)
    for (std::string value;;) {
      // `w` holds the description and `value` the word after it. "Cable -2 Radome -0.5" makes two
      // entries and a sum of -2.5; "Cable -2 Radome" is refused at Radome, and the Cable entry
      // goes with the parsed list.
      if (!c.Word(value)) {
        QoUtRmtMsgPost(source, __LINE__, 3, -1,
                       "%s refused: the description '%s' has no value in dB (%s)", command,
                       w.c_str(), path ? path : "");
        m->status = QO_RMT_FAIL;
        QoUtListDelete(parsed, e);
        return false;
      }
      auto* g = QoMMemNew<QoTRfGainLoss>(e);
      if (!g) break;
      g->description = QoUtFileNewText(w.c_str());
      if (!Readable(source, path, std::string(command) + " " + w, value, m)) {
        // This entry is not in the list yet, so deleting the list would not free it.
        QoRfGainLossFree(g, e);
        QoUtListDelete(parsed, e);
        return false;
      }
      g->value = Leading(value);
      if (Refused(source, path, std::string(command) + " " + w, QO_CO_VAL_GAIN, g->value, m)) {
        QoRfGainLossFree(g, e);
        QoUtListDelete(parsed, e);
        return false;
      }
      sum += g->value;
      QoUtListAddEntry(g, parsed, e);
      // No further description is the normal end of the text. If there is one, `w` now holds it
      // and the next round looks for its value.
      if (!c.Word(w)) break;
    }
  }
  // The sum has to pass the gain rule too, since values that each pass can still add up to one
  // that does not.
  if (Refused(source, path, std::string(command) + " total", QO_CO_VAL_GAIN, sum, m)) {
    QoUtListDelete(parsed, e);
    return false;
  }
  QoTList* copy = QoRfGainLossListCopy(parsed, e);
  QoUtListDelete(parsed, e);
  if (!copy) return false;
  // The old list goes only once the copy exists, so a failed copy leaves the record unchanged.
  // `list` and `total` refer to the record's fields and are replaced together, which keeps the
  // total equal to the sum of the entries.
  if (list) QoUtListDelete(list, e);
  list = copy;
  total = sum;
  return true;
}

void SetConstraint(const char* path, QoTRmtMsg* m, bool receiver) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::string w;
  // A missing word leaves `w` empty. It then matches no table and the message goes to the basic
  // setter, as an unknown keyword does.
  c.Word(w);
  w = QoRmtUpper(w);
  static const char* const kTmp[] = {"MINDURATION", "MAXDURATION", "LOCALTIME", "GMT",
                                     "LOCALAPPARENT"};
  static const char* const kSun[] = {"MINSUNELEVATION", "MAXSUNELEVATION",   "MAXSUNGRDELEV",
                                     "MINSUNGRDELEV",   "MAXLUNARELEVATION", "MINLUNARELEVATION",
                                     "SOLAREXCLUSION",  "LUNAREXCLUSION",    "SLOBSTRUCTION",
                                     "LIGHTING"};
  // These words are matched whole, while SetCommConstraintIPC matches its own table by leading
  // characters. A new keyword has to be added in both places, or it goes to the basic setter and
  // never reaches that handler.
  static const char* const kComm[] = {"MINISOTROPICPOWER",
                                      "MAXISOTROPICPOWER",
                                      "MINDOPPLERSHIFT",
                                      "MAXDOPPLERSHIFT",
                                      "MINCN",
                                      "MAXCN",
                                      "MINFREQUENCY",
                                      "MAXFREQUENCY",
                                      "FREQUENCYBAND",
                                      "MINFLUXDENSITY",
                                      "MAXFLUXDENSITY",
                                      "MINEBNO",
                                      "MAXEBNO",
                                      "MINCNO",
                                      "MAXCNO",
                                      "MINBITERRORRATE",
                                      "MAXBITERRORRATE"};
  // The basic setter is the default, and a match in one of the tables replaces it. The
  // communications table is consulted for receivers only, so MINCN sent to a transmitter stays
  // with the basic setter.
  const char* setter = "SetBscConstraintIPC";
  for (const char* s : kTmp)
    if (w == s) setter = "SetTmpConstraintIPC";
  for (const char* s : kSun) {
    // receivers hand the sun-ground elevations to the basic setter
    if (receiver && (std::strcmp(s, "MAXSUNGRDELEV") == 0 || std::strcmp(s, "MINSUNGRDELEV") == 0))
      continue;
    if (w == s) setter = "SetSunConstraintIPC";
  }
  if (receiver)
    for (const char* s : kComm)
      if (w == s) setter = "SetCommConstraintIPC";
  QoRmtConstraintSend(path, m, setter, false);
}

// ---- transmitter

struct XmForm {
  bool source;
  int32_t model;
  int words;  // values after the model word
};

void SetXmProps(const char* path, QoTXmtr* x, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::vector<std::string> w;
  for (std::string s; c.Word(s);) w.push_back(s);
  // Four words is the shortest form: the kind, the model and the two values of a simple or complex
  // retransmitter.
  if (w.size() < 4) return void(m->status = QO_RMT_FAIL);
  const std::string kind = QoRmtUpper(w[0]), model = QoRmtUpper(w[1]);
  if (kind != "SOURCE" && kind != "RETRANS") return void(m->status = QO_RMT_FAIL);
  const bool source = kind == "SOURCE";
  const int32_t mod = model == "SIMPLE" ? 0 : model == "MEDIUM" ? 1 : model == "COMPLEX" ? 2 : -1;
  // Values after the model word. A source gives frequency, EIRP or power, data rate and
  // modulation, with a gain before the power for medium. A retransmitter gives flux density and
  // EIRP or power, again with a gain before it for medium. Words beyond the count are tolerated.
  static const int kWords[2][3] = {{2, 3, 2}, {4, 5, 4}};  // [source][model]
  if (mod < 0 || int(w.size()) - 2 < kWords[source][mod]) return void(m->status = QO_RMT_FAIL);
  // every word is checked before anything changes
  std::vector<double> v;
  // the numbers: a source's last word is its modulation's name
  const size_t numbers = 2 + kWords[source][mod] - (source ? 1 : 0);
  // Each word gets a slot in `v`, even the modulation's name, so that v[i - 2] always belongs to
  // w[i]. For a simple source `numbers` is 2 + 4 - 1 = 5: words 2 to 4 must be numbers and word 5
  // is the name.
  for (size_t i = 2; i < w.size(); ++i) {
    if (i < numbers &&
        !Readable("QoXmRmtMsg", path, "SETXMPROPS " + model + " value " + std::to_string(i - 1),
                  w[i], m))
      return;
    v.push_back(Leading(w[i]));
  }
  QoTCoMod* modulation = nullptr;
  double freq = 0, p1 = 0, p2 = 0;
  bool ok = true;
  QoErr e = 0;
  if (source) {
    ok = Internal(path, kDimFrequency, v[0], freq);
    if (mod == 0) ok = ok && Internal(path, kDimPower, v[1], p1);  // EIRP
    if (mod == 1) ok = ok && Internal(path, kDimPower, v[2], p1);  // power after gain
    if (mod == 2) ok = ok && Internal(path, kDimPower, v[1], p1);
    // The name is the last counted word, not the last word sent. For a medium source the index is
    // 2 + 5 - 1 = 6, the seventh word.
    const std::string name = QoRmtUpper(w[2 + size_t(kWords[1][mod]) - 1]);
    // The modulation belongs to this function until it is stored in the record, so each exit
    // before that has to free it.
    modulation = ok ? QoCoGetModulation(name.c_str(), e) : nullptr;
    ok = ok && modulation;
  } else {
    if (mod == 0) ok = Internal(path, kDimPower, v[1], p1);
    if (mod == 1) ok = Internal(path, kDimPower, v[2], p1);
    if (mod == 2) ok = Internal(path, kDimPower, v[1], p1);
  }
  if (!ok) {
    QoCoModFree(modulation, e);
    return void(m->status = QO_RMT_FAIL);
  }
  // the values as they would be stored, each by its rule
  const char* kXm = "QoXmRmtMsg";
  // The rules see the values in the form the record would hold, so a data rate word of 2 is tested
  // as 2000. The chain stops at the first refusal, which has already posted its message and set
  // the status.
  const bool refused =
      source
          ? Refused(kXm, path, "SETXMPROPS frequency", QO_CO_VAL_FREQUENCY, freq, m) ||
                Refused(kXm, path, mod == 0 ? "SETXMPROPS EIRP" : "SETXMPROPS power",
                        QO_CO_VAL_POWER, p1, m) ||
                (mod == 1 && Refused(kXm, path, "SETXMPROPS gain", QO_CO_VAL_GAIN, v[1], m)) ||
                Refused(kXm, path, "SETXMPROPS data rate", QO_CO_VAL_DATARATE,
                        v[mod == 1 ? 3 : 2] * 1000.0, m)
          : Refused(kXm, path, "SETXMPROPS saturated flux density", QO_CO_VAL_SATFLUX, v[0], m) ||
                Refused(
                    kXm, path,
                    mod == 0 ? "SETXMPROPS saturated EIRP" : "SETXMPROPS saturated output power",
                    QO_CO_VAL_POWER, p1, m) ||
                (mod == 1 && Refused(kXm, path, "SETXMPROPS gain", QO_CO_VAL_GAIN, v[1], m));
  if (refused) {
    QoCoModFree(modulation, e);
    return;
  }
  // The record changes from here on, and no refusal follows. Only the fields of the given kind and
  // model are written; the others keep their earlier values.
  x->isSource = source ? 1 : 0;
  x->model = mod;
  if (source) {
    x->frequency = freq;
    // The graphics hold their own copy of the frequency, which must change together with the
    // record's.
    if (x->gfx) x->gfx->frequency = freq;
    if (mod == 0) x->eirp = p1, x->dataRate = v[2] * 1000.0;
    if (mod == 1) x->gain = v[1], x->power = p1, x->dataRate = v[3] * 1000.0;
    if (mod == 2) x->power = p1, x->dataRate = v[2] * 1000.0;
    // The record owns its modulation: the old one is freed before the new one takes its place.
    QoCoModFree(x->modulation, e);
    x->modulation = modulation;
  } else {
    x->satFluxDensity = v[0];
    if (mod == 0) x->satEirp = p1;
    if (mod == 1) x->gain = v[1], x->satOutputPower = p1;
    if (mod == 2) x->satOutputPower = p1;
  }
  // The old graphics are cleared first, then the antenna and its pattern are brought in line with
  // the new model, and the redraw comes last so that it sees the finished state.
  ClearGfx(path, false);
  AntennaForModel(path, x->model, x->antenna, x->gfx);
  Redraw(path, m);
  (void)p2;
}

void SetXmCoeff(const char* path, QoTXmtr* x, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::string key;
  std::vector<double> v;
  if (!c.Word(key)) return void(m->status = QO_RMT_FAIL);
  key = QoRmtUpper(key);
  for (std::string s; c.Word(s);) {
    if (!Readable("QoXmRmtMsg", path,
                  "SETXMCOEFF " + key + " coefficient " + std::to_string(v.size()), s, m))
      return;
    v.push_back(Leading(s));
  }
  // a polynomial of up to order 20, as a file may give
  if (v.empty() || v.size() > 21 || (key != "BACKOFF" && key != "FREQ"))
    return void(m->status = QO_RMT_FAIL);
  for (size_t i = 0; i < v.size(); ++i)
    if (Refused("QoXmRmtMsg", path, "SETXMCOEFF " + key + " coefficient " + std::to_string(i),
                QO_CO_VAL_LEVEL, v[i], m))
      return;
  QoErr e = 0;
  // The new array is allocated before the old one is freed, so running out of memory fails the
  // command and leaves the old polynomial in use.
  auto* a = static_cast<double*>(QoMMemAlloc(v.size(), sizeof(double), e));
  if (!a) return void(m->status = QO_RMT_FAIL);
  std::memcpy(a, v.data(), v.size() * sizeof(double));
  // Both references are chosen by the same key, because an array and its order have to change as a
  // pair.
  double*& coeff = key == "BACKOFF" ? x->pwrXferCoeff : x->freqShiftCoeff;
  int32_t& order = key == "BACKOFF" ? x->pwrXferOrder : x->freqShiftOrder;
  QoMMemFree(coeff, e);
  coeff = a;
  // The order is one less than the number of coefficients: "BACKOFF 1 0.5 -0.2" stores three
  // numbers and an order of 2. The empty case was refused above, so it cannot become -1.
  order = static_cast<int32_t>(v.size()) - 1;
  ClearGfx(path, false);
  Redraw(path, m);
}

void SetXmGainLoss(const char* path, QoTXmtr* x, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  // The record's own list and total are passed by reference, and GainLossPairs replaces them only
  // after the whole text has been accepted.
  if (!GainLossPairs("QoXmRmtMsg", "SETXMGAINLOSS", path, c, x->postGainLoss, x->postTotal, m))
    return void(m->status = QO_RMT_FAIL);
  ClearGfx(path, false);
  Redraw(path, m);
}

// The antenna commands of a transmitter or receiver. A new antenna gets its pattern sampled
// on the display grid and its contours made, as a load makes them: the map shows the new
// antenna, not the last one's contours. `eirp` is a source's power for its EIRP contours.
void Antenna(const char* path, int32_t model, QoTAntenna* const& antenna, QoTAntGfx* gfx,
             const double* eirp, const std::string& cmd, QoTRmtMsg* m) {
  if (model != QO_XM_COMPLEX) return;  // refused: the status stays failure
  if (Starts(cmd, "SETCOMMGFX")) return QoRmtAntennaGraphics(path, m);
  if (Starts(cmd, "SETANTORIENT")) return QoRmtAntennaOrientation(path, m);
  QoRmtAntennaDefine(path, m);
  // `antenna` is a reference to the record's pointer, so this test and the request below see the
  // antenna as it stands after the define call. Passed by value, it would still be the pointer
  // from before.
  if (m->status != QO_RMT_OK || !antenna || !gfx || !gfx->grid) return;
  QoTAntGenRequest gen{antenna, gfx};
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&gen), e);
  e = 0;
  // Contours are remade only for kinds 0 and 1. Kind 0 passes 0.0 and kind 1 the negated power, so
  // a power of 20 goes in as -20. A null `eirp`, which receivers pass, skips kind 1.
  if (gfx->contourKind == 0) QoAntGfxComputeContours(gfx, 0.0, nullptr, 1, e);
  if (gfx->contourKind == 1 && eirp) QoAntGfxComputeContours(gfx, -*eirp, nullptr, 1, e);
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
}

void XmAntenna(const char* path, QoTXmtr* x, QoTRmtMsg* m) {
  // A retransmitter, or a source of the simple model, hands over 0.0 instead of its stored power.
  const double power = x->isSource && x->model ? x->power : 0.0;
  Antenna(path, x->model, x->antenna, x->gfx, &power, m->command, m);
}

using XmCmdFn = void (*)(const char* path, QoTXmtr* x, QoTRmtMsg* m);
// The Transmitter's command set; the SET words take any ending.
const QoTRmtCmdRow<XmCmdFn> kXmCommands[] = {
    {"SETCONSTRAINT",
     [](const char* path, QoTXmtr*, QoTRmtMsg* m) { SetConstraint(path, m, false); }},
    {"SETXMPROPS", SetXmProps, 10},
    {"SETXMCOEFF", SetXmCoeff, 10},
    {"SETXMGAINLOSS", SetXmGainLoss, 13},
    {"SETCOMMGFX", XmAntenna, 10},
    {"SETANTORIENT", XmAntenna, 12},
    {"SETANTENNA", XmAntenna, 10},
    {"RENAME", [](const char* path, QoTXmtr*, QoTRmtMsg* m) { QoRmtRename(path, m); }},
};

QoWord XmRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  auto* x = reinterpret_cast<QoTXmtr*>(data);
  if (!m || !m->command || !x) return data;
  // The command is upper-cased in place, since the table's words and the later Starts tests are in
  // capitals. The cast to unsigned char matters because toupper is undefined for negative values.
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  // A command that matches no row changes nothing, and the message keeps the status it came with.
  if (const auto* row = QoRmtFindCmd(kXmCommands, m->command)) row->fn(path, x, m);
  return data;
}

// ---- receiver

void SetRcProps(const char* path, QoTRcvr* r, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::vector<std::string> w;
  for (std::string s; c.Word(s);) w.push_back(s);
  if (w.size() < 4) return void(m->status = QO_RMT_FAIL);
  const std::string model = QoRmtUpper(w[0]);
  const int32_t mod = model == "SIMPLE" ? 0 : model == "MEDIUM" ? 1 : model == "COMPLEX" ? 2 : -1;
  if (mod < 0 || (mod == 1 && w.size() < 5)) return void(m->status = QO_RMT_FAIL);
  // The bandwidth follows the model's values: word 2 after one value, word 3 for medium, which has
  // a gain and a noise figure. The polarization is the word after it, and the size checks above
  // guarantee that it exists.
  const size_t bw = mod == 1 ? 3 : 2;
  // A leading digit makes this word a fixed bandwidth, which is also why it needs no Readable
  // check. A word such as "AUTO" turns autoscaling on instead, and the stored bandwidth is then
  // left alone.
  const bool fixedBandwidth = std::isdigit(static_cast<unsigned char>(w[bw][0]));
  const char* kRc = "QoRcRmtMsg";
  const char* const kNames[3][2] = {
      {"G/T", nullptr}, {"gain", "noise figure"}, {"noise figure", nullptr}};
  // Simple and complex have one value and a null second name, so the loop tests one word for them
  // and two for medium.
  for (int i = 0; i < 2; ++i)
    if (kNames[mod][i] &&
        !Readable(kRc, path, std::string("SETRCPROPS ") + kNames[mod][i], w[1 + i], m))
      return;
  if ((mod == 0 && Refused(kRc, path, "SETRCPROPS G/T", QO_CO_VAL_GT, Leading(w[1]), m)) ||
      (mod == 1 && Refused(kRc, path, "SETRCPROPS gain", QO_CO_VAL_GAIN, Leading(w[1]), m)) ||
      (mod != 0 && Refused(kRc, path, "SETRCPROPS noise figure", QO_CO_VAL_NOISEFIGURE,
                           Leading(w[mod == 1 ? 2 : 1]), m)) ||
      (fixedBandwidth &&
       Refused(kRc, path, "SETRCPROPS bandwidth", QO_CO_VAL_BANDWIDTH, Leading(w[bw]), m)))
    return;
  // All the words have been accepted by this point, so the record is written without a way to stop
  // halfway.
  r->model = mod;
  if (mod == 0) r->gt = Leading(w[1]);
  if (mod == 1) r->gain = Leading(w[1]), r->noiseFigure = Leading(w[2]);
  if (mod == 2) r->noiseFigure = Leading(w[1]);
  if (fixedBandwidth) {
    r->autoscale = 0;
    r->bandwidth = Leading(w[bw]);
  } else {
    r->autoscale = 1;
  }
  const std::string pol = QoRmtUpper(w[bw + 1]);
  // Any word other than these three, misspelt ones included, stores 0.
  r->polarization = pol == "LINEAR" ? 1 : pol == "RIGHTHAND" ? 2 : pol == "LEFTHAND" ? 3 : 0;
  ClearGfx(path, true);
  AntennaForModel(path, r->model, r->antenna, r->gfx);
  Redraw(path, m);
}

void SetRcOptions(const char* path, QoTRcvr* r, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::string opt, sw, value;
  if (!c.Word(opt) || !c.Word(sw)) return void(m->status = QO_RMT_FAIL);
  opt = QoRmtUpper(opt);
  sw = QoRmtUpper(sw);
  if (sw != "ON" && sw != "OFF") return void(m->status = QO_RMT_FAIL);
  const int32_t on = sw == "ON";
  // The value is optional: "RAINMODEL ON" without one switches the model on and keeps the stored
  // outage, and with OFF a value is ignored.
  const bool hasValue = c.Word(value);
  if (opt == "RAINMODEL" && on && hasValue &&
      Refused("QoRcRmtMsg", path, "SETRCOPTIONS RAINMODEL outage", QO_CO_VAL_OUTAGE, Leading(value),
              m))
    return;
  if (opt == "EARTHRFI")
    r->noise.earthNoise = on;
  else if (opt == "SUNRFI")
    r->noise.sunNoise = on;
  else if (opt == "RAINMODEL") {
    r->rain.rainModel = on;
    if (on && hasValue) r->rain.outage = Leading(value);
  } else if (opt == "NOISETEMP" && on && hasValue) {
    if (QoRmtUpper(value) == "CALCULATED") {
      // Only the switch is cleared; the name and the tables of a file read earlier stay in the
      // record.
      r->noise.useNoiseFile = 0;
      return;
    }
    // the peer's path: its ${VAR} references expanded, a regular file only
    const std::string file = QoUtExpandEnvVars(value.c_str());
    int32_t kind = 0;
    FILE* f = QoUtFileIsReadable(file.c_str(), &kind) && kind == 1 ? std::fopen(file.c_str(), "rb")
                                                                   : nullptr;
    if (!f) {
      // the noise file is the radio frequency library's to read: its code, in its words
      QoUtErrorRaise(QoErrModule::Rf, QO_RF_ERR_NOT_FOUND);
      const std::string why = "SETRCOPTIONS NOISETEMP: " + file + " is no readable file";
      QoUtErrorPost(QO_RF_ERR_NOT_FOUND, "QoRcRmtMsg", __LINE__, nullptr, why.c_str());
      return void(m->status = QO_RMT_FAIL);
    }
    // The file is read into a separate structure, so one that fails to read leaves the noise data
    // in use untouched.
    QoTRfNoiseData n{};
    n.fileName = QoUtFileNewText(file.c_str());
    QoErr e = 0;
    QoRfReadAntennaNoiseFile(f, &n, e);
    std::fclose(f);
    if (e) {
      QoRfNoiseDataClear(&n);
      QoMMemFree(n.fileName, e);
      return void(m->status = QO_RMT_FAIL);
    }
    // The old tables and name are released before their pointers are overwritten. The new ones
    // then belong to the record, which is why `n` is not freed here. Copying field by field keeps
    // the Earth and Sun noise switches, which a copy of the whole structure would zero.
    QoRfNoiseDataClear(&r->noise);
    QoMMemFree(r->noise.fileName, e);
    r->noise.fileName = n.fileName;
    r->noise.elevations = n.elevations;
    r->noise.temperatures = n.temperatures;
    r->noise.count = n.count;
    r->noise.useNoiseFile = 1;
  }
}

void SetRcGainLoss(const char* path, QoTRcvr* r, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoRmtCursor c(m->args);
  std::string which;
  if (!c.Word(which)) return void(m->status = QO_RMT_FAIL);
  which = QoRmtUpper(which);
  if (which != "PRERECEIVE" && which != "PREDEMOD") return void(m->status = QO_RMT_FAIL);
  // One choice selects both the list and its total, so the total cannot end up beside the wrong
  // list. The cursor has already passed the selecting word and stands at the first description, or
  // at CLEARALL.
  const bool pre = which == "PRERECEIVE";
  if (!GainLossPairs("QoRcRmtMsg", "SETRCGAINLOSS", path, c,
                     pre ? r->preRcvGainLoss : r->preDemodGainLoss,
                     pre ? r->preRcvTotal : r->preDemodTotal, m))
    return void(m->status = QO_RMT_FAIL);
  ClearGfx(path, false);
  Redraw(path, m);
}

void RcAntenna(const char* path, QoTRcvr* r, QoTRmtMsg* m) {
  Antenna(path, r->model, r->antenna, r->gfx, nullptr, m->command, m);
}

using RcCmdFn = void (*)(const char* path, QoTRcvr* r, QoTRmtMsg* m);
// The Receiver's command set; the SET words take any ending.
const QoTRmtCmdRow<RcCmdFn> kRcCommands[] = {
    {"SETCONSTRAINT",
     [](const char* path, QoTRcvr*, QoTRmtMsg* m) { SetConstraint(path, m, true); }},
    {"SETRCPROPS", SetRcProps, 10},
    {"SETRCOPTIONS", SetRcOptions, 12},
    {"SETRCGAINLOSS", SetRcGainLoss, 13},
    {"SETCOMMGFX", RcAntenna, 10},
    {"SETANTORIENT", RcAntenna, 12},
    {"SETANTENNA", RcAntenna, 10},
    {"RENAME", [](const char* path, QoTRcvr*, QoTRmtMsg* m) { QoRmtRename(path, m); }},
};

QoWord RcRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  auto* r = reinterpret_cast<QoTRcvr*>(data);
  if (!m || !m->command || !r) return data;
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (const auto* row = QoRmtFindCmd(kRcCommands, m->command)) row->fn(path, r, m);
  return data;
}

// FREQUENCYBAND: the frequency limits pulled inside the band's edges; the on flags stay.
void FrequencyBand(const char* path, const std::string& word, QoErr& err) {
  err = 0;
  struct Band {
    const char* name;
    double lo, hi;
  };
  // Names are matched by leading characters and the first match wins, so KU and KA must stand
  // before K; otherwise "KU" would be taken as K.
  static const Band kBands[] = {
      {"CUSTOM", 0, 1.0e12}, {"L", 0.39e9, 1.55e9},  {"S", 1.55e9, 5.2e9},   {"C", 3.9e9, 6.2e9},
      {"X", 5.2e9, 10.9e9},  {"KU", 11.2e9, 14.5e9}, {"KA", 17.0e9, 31.0e9}, {"K", 10.9e9, 36.0e9},
      {"Q", 36.0e9, 46.0e9}, {"V", 46.0e9, 56.0e9}};
  QoErr e = 0;
  auto* avail = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetAvailConstraints", 0, e));
  bool offered = false;
  for (int32_t i = 0; avail && !e && i < avail->count; ++i)
    offered =
        offered || std::strcmp(static_cast<const QoTIvConstraintType*>(avail->entries[i])->name,
                               "Frequency") == 0;
  // The list of available constraints belongs to the caller and is deleted on each path, before
  // the test of whether Frequency was among them.
  if (avail) QoUtListDelete(avail, e);
  if (!offered) return void(err = -1);
  const std::string u = QoRmtUpper(word);
  const Band* band = nullptr;
  for (const Band& b : kBands)
    if (u.compare(0, std::strlen(b.name), b.name) == 0 && !band) band = &b;
  if (!band) return void(err = QO_RMT_ERR_CNSTR_VALUE);
  // start from the current limits through a switch that changes nothing
  QoTRmtCnstrRange r{0, 1.0e12, 0, 0};
  const QoWord got =
      ExecFirst(path, QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>("Frequency"), e);
  if (got && !e) {
    auto* c = reinterpret_cast<const QoTIvObjConstraint*>(got);
    // The whole range is copied, its flags included, so the edit below sends those back as they
    // were and only the two limits can differ.
    if (c->value) r = *static_cast<const QoTRmtCnstrRange*>(c->value);
  }
  // The limits can only narrow. With X, limits of 0 and 1e12 become 5.2e9 and 10.9e9, while 6e9
  // and 8e9 stay as they are.
  r.min = std::max(r.min, band->lo);
  r.max = std::min(r.max, band->hi);
  QoTIvConstraintEdit edit{"Frequency", &r, 0};
  ExecFirst(path, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&edit), err);
}

QoWord SetCommConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* cmd = reinterpret_cast<QoTRmtCnstrCmd*>(arg);
  // A return of 0 goes with an error code in `err`; success gives a value other than 0.
  if (!cmd || !cmd->text) return err = QO_RMT_ERR_CNSTR_MISSING, 0;
  QoRmtCursor c(cmd->text);
  std::string key, value;
  if (!c.Word(key, " ") || !c.Word(value, " \r\n")) return err = QO_RMT_ERR_CNSTR_MISSING, 0;
  const std::string u = QoRmtUpper(key);
  // the text is cut to the keyword, as the other setters leave it for the reply
  if (char* k = std::strstr(cmd->text, key.c_str())) {
    // memmove is used because source and target lie in the same text and may overlap. The cut has
    // to come after `key` and `value` were copied out, as it destroys the value: "MINCN 10"
    // becomes "MINCN".
    std::memmove(cmd->text, k, key.size());
    cmd->text[key.size()] = '\0';
  }
  // `end` tells which limit a keyword sets: 0 in the MIN rows and 1 in the MAX rows, so two rows
  // share each constraint name.
  struct Row {
    const char* key;
    const char* name;
    int32_t end;
    double defMin, defMax, lo, hi;
  };
  // C/No before C/N: a word that begins with a keyword is that keyword
  static const Row kRows[] = {
      {"MINISOTROPICPOWER", "RcvdIsoPwr", 0, -10000, 10000, -10000, 10000},
      {"MAXISOTROPICPOWER", "RcvdIsoPwr", 1, -10000, 10000, -10000, 10000},
      {"MINDOPPLERSHIFT", "Doppler", 0, -1.0e5, 1.0e5, -1.0e12, 1.0e12},
      {"MAXDOPPLERSHIFT", "Doppler", 1, -1.0e5, 1.0e5, -1.0e12, 1.0e12},
      {"MINCNO", "C/No", 0, 0, 100, -10000, 10000},
      {"MAXCNO", "C/No", 1, 0, 100, -10000, 10000},
      {"MINCN", "C/N", 0, 0, 100, -10000, 10000},
      {"MAXCN", "C/N", 1, 0, 100, -10000, 10000},
      {"MINFREQUENCY", "Frequency", 0, 0, 1.0e12, 0, 1.0e12},
      {"MAXFREQUENCY", "Frequency", 1, 0, 1.0e12, 0, 1.0e12},
      {"MINFLUXDENSITY", "FluxDensity", 0, -10000, 10000, -10000, 10000},
      {"MAXFLUXDENSITY", "FluxDensity", 1, -10000, 10000, -10000, 10000},
      {"MINEBNO", "Eb/No", 0, 0, 10.54, -1000, 10000},
      {"MAXEBNO", "Eb/No", 1, 0, 10.54, -1000, 10000},
      {"MINBITERRORRATE", "BitErrorRate", 0, 0, 1.0e-6, 0, 0.5},
      {"MAXBITERRORRATE", "BitErrorRate", 1, 0, 1.0e-6, 0, 0.5},
  };
  // This keyword is tested apart from the table because it moves both frequency limits at once,
  // and its value is a band name, not a number.
  if (u.compare(0, 13, "FREQUENCYBAND") == 0) {
    FrequencyBand(path, value, err);
  } else {
    const Row* row = nullptr;
    for (const Row& r : kRows)
      if (!row && u.compare(0, std::strlen(r.key), r.key) == 0) row = &r;
    if (!row) return err = QO_RMT_ERR_CNSTR_WORD, 0;
    // the connection's units hold no frequency or power unit: Hz and dBW as written
    QoRmtSetConstraint(path, row->name, value.c_str(), row->end, row->defMin, row->defMax, row->lo,
                       row->hi, 6, cmd->units, err);
  }
  // A refused value stops here, so no other object is notified and nothing is redrawn for a change
  // that was not made.
  if (err) return 0;
  QoErr e = 0;
  // The notification and the redraw use their own error code: the constraint is already set, and a
  // failure in them must not make the command look refused.
  QoUtRefNotify(path, 16, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "ForceRedraw", 1, e);
  // A data word of 0 would read as a failure, so 1 is returned in its place.
  return data ? data : 1;
}

const QoTMethod kXm[] = {{"RemoteMessage", XmRemoteMessage, 0}};
// SetConstraint reaches the second handler by its name, so this string and the one chosen there
// must stay the same. Transmitters have no such row, which agrees with SetConstraint never
// choosing it for them.
const QoTMethod kRc[] = {{"RemoteMessage", RcRemoteMessage, 0},
                         {"SetCommConstraintIPC", SetCommConstraintIPC, 0}};

}  // namespace

const QoTMethod* QoXmtrRmtMethods(int32_t* count) {
  // The count may be left out by passing null. The table returned is static, so the caller must
  // not free it.
  if (count) *count = static_cast<int32_t>(std::size(kXm));
  return kXm;
}
const QoTMethod* QoRcvrRmtMethods(int32_t* count) {
  // Taken from the array itself, so a row added to the table is counted without a change here.
  if (count) *count = static_cast<int32_t>(std::size(kRc));
  return kRc;
}
