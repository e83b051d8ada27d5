// The radar file (".rd"): its writer, the section readers, and the RadarAntenna block.
#include "addons/radar/QoRdrFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "addons/comm/QoCommValues.h"
#include "addons/radar/QoRdrValues.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"

namespace {
// Passed with __LINE__ to the error list as the place an error was posted from.
constexpr const char* kSrc = "QoRdrFile";
// No radar needs more after-transmitter entries than this; a larger count is a bad file.
constexpr long kMaxGainLoss = 10000;

// Empty subject or reason strings go to the error list as null, so callers can pass {} or an empty
// std::string where they have nothing to say.
void Post(QoErr code, int line, const std::string& subject, const std::string& reason) {
  QoUtErrorPost(code, kSrc, line, subject.empty() ? nullptr : subject.c_str(),
                reason.empty() ? nullptr : reason.c_str());
}

// Yes/No words of the radar blocks: any part of "YESONTRUE".
int32_t Yes(const std::string& w) {
  // An empty word is tested for first because find("") succeeds at position 0 and would count as
  // yes. "y", "on" and "True" give 1; "No", "Off" and "False" give 0.
  const std::string u = QoDbUpper(w);
  return !u.empty() && std::string("YESONTRUE").find(u) != std::string::npos ? 1 : 0;
}
const char* YesNo(int32_t v) { return v ? "Yes" : "No"; }
const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

// True when the word begins with the key: "OPTIONSX" passes for "OPTIONS", while the shorter "OPT"
// does not.
bool Prefix(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

bool Dbl(FILE* f, const std::string& key, double& v) { return QoDbReadNumber(f, key, v); }
// A number that its rule allows. A refused one is posted with the file and line, marks the
// load failed and leaves the value as it was.
bool Checked(FILE* f, QoTRdrFileCtx* c, const std::string& key, double& v,
             const std::function<std::string(double)>& refusal) {
  // The number goes into a local first, so v keeps its former value both when no number can be
  // read and when the rule refuses it.
  double x = 0;
  if (!QoDbReadNumber(f, key, x)) return false;
  const std::string why = refusal(x);
  // The refusal function returns the reason as text; an empty text means the value is accepted.
  if (why.empty()) {
    v = x;
    return true;
  }
  // The section readers ignore the returned false, so this mark in the context is what carries a
  // refusal out to the caller of QoRdrReadSections.
  c->refused = true;
  Post(QO_RDR_ERR_FILE, __LINE__, c->file ? c->file : (c->path ? c->path : ""),
       "line " + std::to_string(QoDbLineAt(f)) + ": " + why);
  return false;
}
// Ties a field name and a kind of value to the shared rule in QoRdrValueRefusal, then reads
// through the overload above.
bool Checked(FILE* f, QoTRdrFileCtx* c, const std::string& key, const char* field, QoTRdrValue kind,
             double& v) {
  return Checked(f, c, key, v, [&](double x) { return QoRdrValueRefusal(kind, field, x); });
}
// A PRF that the user gave (mode 0) keeps the entry rule; a derived one need only be above 0.
bool CheckedPrf(FILE* f, QoTRdrFileCtx* c, const std::string& key, int32_t given, double& v) {
  // The mode must already be in the record when PRF is reached. The writer therefore puts SubMode
  // and PRFMode ahead of PRF; with the order reversed, the PRF would be judged by whatever mode
  // the record held before.
  if (given == 0) return Checked(f, c, key, "PRF", QO_RDR_VAL_PRF, v);
  return Checked(f, c, key, v,
                 [](double x) { return QoCommRangeRefusal("PRF", x, 0.0, HUGE_VAL, true, " Hz"); });
}
// The whole word has to be a decimal integer: "12" is taken, "12x" and "1.5" are refused. On
// refusal v is unchanged, but the word has been consumed.
bool Int(FILE* f, int32_t& v) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  char* end = nullptr;
  const long n = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}
// A word that Yes does not recognise sets the flag to 0 and still counts as read; v stays as it
// was only if there is no word left.
bool Flag(FILE* f, int32_t& v) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  v = Yes(w);
  return true;
}
// Stricter than Flag: the one word ON, in upper or lower case, gives 1. "Yes" gives 0 here, which
// is why the Options block is written with On and Off.
bool OnFlag(FILE* f, int32_t& v) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  v = QoDbUpper(w) == "ON" ? 1 : 0;
  return true;
}

// The rest of the line: leading blanks skipped, trailing white space and CR removed.
std::string RestOfLine(FILE* f) {
  // Used for file names, which may contain blanks and so cannot be read as a single word.
  std::string s = QoUtStrReadLine(f);
  const size_t b = s.find_first_not_of(" \t");
  // A line of blanks gives npos, and substr(npos) would throw, so that case becomes an empty
  // string.
  s = b == std::string::npos ? std::string() : s.substr(b);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.pop_back();
  return s;
}

// The next keyword of a section, upper-cased; false at END <section> or the end of the stream.
bool NextKey(FILE* f, const char* section, std::string& key, bool prefixEnd = false) {
  // The section readers take a key from here and then read its values themselves. A word they do
  // not know matches no branch and is dropped, and so are its values as they come through in turn:
  // "Foo 3" passes as the keys FOO and 3.
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    key = QoDbUpper(w);
    // An END that names another block does not close this section; both words are dropped and
    // reading goes on. That is how the END RadarAntenna left behind by an unknown antenna type is
    // passed over.
    if (key != "END") return true;
    std::string n;
    if (!QoDbReadWord(f, n)) return false;
    const std::string u = QoDbUpper(n);
    // With prefixEnd the name after END need only begin with the section's name; otherwise it has
    // to match in full.
    if (prefixEnd ? Prefix(u, section) : u == section) return false;
  }
  return false;
}

// The parser hands its callbacks one QoWord of data; for the sections registered with the context,
// that word is the pointer to it.
QoTRdrFileCtx* Ctx(QoWord data) { return reinterpret_cast<QoTRdrFileCtx*>(data); }

// Reads up to n GainLoss blocks that follow the count, replacing the record's list and its total.
// The caller has checked that the system record exists and that n is from 1 to kMaxGainLoss.
void ReadGainLossList(FILE* f, QoTRdrFileCtx* c, long n) {
  QoTRdrSystem* s = c->radar->system;
  QoErr e = 0;
  // A second count in the same file replaces the first list instead of adding to it.
  if (s->postXmtGainLoss) QoUtListDestroy(s->postXmtGainLoss, e);
  s->postXmtGainLoss = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  s->postXmtGainLossTotal = 0.0;
  for (long i = 0; i < n; ++i) {
    // The position is kept so that words which turn out not to open a GainLoss block can be given
    // back. With a count of 3 and two blocks before END System, the third pass reads END, seeks
    // back, and the section loop then meets its own END.
    const long pos = std::ftell(f);
    std::string a, b;
    if (!QoDbReadWord(f, a) || QoDbUpper(a) != "BEGIN" || !QoDbReadWord(f, b) ||
        QoDbUpper(b) != "GAINLOSS") {
      // fewer blocks than the count: keep what was read and leave the word to the section
      if (pos >= 0) std::fseek(f, pos, SEEK_SET);
      Post(QO_RDR_ERR_FILE, __LINE__, c->path ? c->path : "",
           "NumPostXmtGainLoss gives " + std::to_string(n) + " entries but " + std::to_string(i) +
               " GainLoss blocks follow");
      return;
    }
    auto* g = QoMMemNew<QoTRfGainLoss>(e);
    // Without memory for another entry the list stays with those already added, and the total
    // agrees with them.
    if (!g) return;
    QoRfGainLossRead(f, g, e);
    QoUtListAddEntry(g, s->postXmtGainLoss, e);
    // The total is kept in step with the list as it grows: entries of 2 and -0.5 leave 1.5.
    s->postXmtGainLossTotal += g->value;
  }
}

// Reads the System block key by key into the existing record; keys missing from the file leave
// their fields alone. err is set only when there is no record to fill. Refused values are reported
// through the context's refused mark, and a missing antenna through the error list.
QoWord SystemSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTRdrFileCtx* c = Ctx(data);
  if (!c || !c->radar || !c->radar->system) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no radar record for the System section");
    return 0;
  }
  QoTRdrSystem* s = c->radar->system;
  std::string k;
  while (NextKey(f, "SYSTEM", k)) {
    if (k == "BEGIN") {
      std::string n;
      if (!QoDbReadWord(f, n)) break;
      if (QoDbUpper(n) != "RADARANTENNA") continue;
      // The holder lends the antenna to the loader, which frees it and puts a new one, or null, in
      // its place.
      QoTAntFileCtx holder{s->antenna, c->path};
      QoErr ae = 0;
      QoRdrAntennaLoad(f, &holder, ae);
      // Has to be copied back even when null, since the pointer still in the record may refer to
      // an antenna that the loader has freed.
      s->antenna = holder.antenna;
      if (holder.refused) c->refused = true;  // the antenna block said why, with its line
      // Having no antenna does not stop the load: three messages are posted (the source line, the
      // radar's path if known, the reason) and the remaining System keys are still read.
      if (!s->antenna) {
        QoErr pe;
        QoUtErrorPost(QO_RDR_ERR_NO_ANTENNA, kSrc, __LINE__, 0, pe);
        if (c->path) QoUtErrorPost(QO_RDR_ERR_NO_ANTENNA, c->path, 0, 0, pe);
        QoUtErrorPost(QO_RDR_ERR_NO_ANTENNA, "the RadarAntenna block gives no antenna", 0, 0, pe);
      }
    } else if (k == "MONOSTATIC") {
      Flag(f, s->monostatic);
    } else if (k == "BISTATICXMTR") {
      // Only the name of the transmitting radar is stored here; xmtRadar is not set by this
      // reader. The old text is freed before the new one takes its place.
      std::string p;
      if (QoDbReadWord(f, p)) {
        QoErr e = 0;
        QoMMemFree(s->bistaticXmtr, e);
        s->bistaticXmtr = QoUtFileNewText(p.c_str());
      }
    } else if (k == "PEAKPOWER") {
      Dbl(f, k, s->peakPower);
    } else if (k == "WAVELENGTH") {
      // Wavelength and the two losses pass through a value rule and can mark the load refused; the
      // other numbers of this section are taken as they are read.
      Checked(f, c, k, "Wavelength", QO_RDR_VAL_WAVELENGTH, s->wavelength);
    } else if (k == "FREQMODE") {
      Int(f, s->freqMode);
    } else if (k == "NOISEFIGURE") {
      Dbl(f, k, s->noiseFigure);
    } else if (k == "RCVTRANLINELOSS") {
      Checked(f, c, k, "RcvTranLineLoss", QO_RDR_VAL_LOSS, s->rcvTranLineLoss);
    } else if (k == "ANTENNAOHMICLOSS") {
      Checked(f, c, k, "AntennaOhmicLoss", QO_RDR_VAL_LOSS, s->antennaOhmicLoss);
    } else if (k == "RCVTRANLINETEMP") {
      Dbl(f, k, s->rcvTranLineTemp);
    } else if (k == "ANTENNATHERMALTEMP") {
      Dbl(f, k, s->antennaThermalTemp);
    } else if (Prefix(k, "NUMPOSTXMTGAINLOSS")) {
      int32_t n = 0;
      if (!Int(f, n)) continue;
      // A count of 10000 is still read. 10001 is posted and skipped, and the present list stays.
      if (n > kMaxGainLoss) {
        Post(QO_RDR_ERR_FILE, __LINE__, c->path ? c->path : "",
             "NumPostXmtGainLoss " + std::to_string(n) + " is more than " +
                 std::to_string(kMaxGainLoss));
        continue;
      }
      if (n >= 1) ReadGainLossList(f, c, n);
    }
  }
  return 0;
}

// Loads the integration gain table named on the rest of the line. The line is consumed before the
// flag is looked at, so a file name that is not wanted cannot be taken for keys.
void ReadGainFileLine(FILE* f, QoTRdrFileCtx* c) {
  QoTRdrSrchTrk* st = c->radar->searchTrack;
  const std::string name = RestOfLine(f);
  // The search gets its own copy, so the message below can show the name as the file gave it.
  std::string asked = name;
  const std::string found = QoDbFileFind(c->path, 1, 1, "Data", nullptr, asked, c->dir);
  if (st->intGainFlag != 3) return;  // the flag must come first, as the writer orders them
  QoErr e = 0;
  // The former table goes before the new file is read, so a failed read leaves no table rather
  // than an outdated one.
  if (st->gainTable) QoRdrGainTableFree(st->gainTable, e);
  st->gainTable = nullptr;
  QoTRdrGainTable* t = nullptr;
  if (found.empty()) {
    Post(QO_RDR_ERR_FILE, __LINE__, name,
         "the integration gain file is not found in the data folders");
  } else {
    t = QoRdrReadGainFile(found.c_str(), e);
  }
  if (t) {
    st->gainTable = t;
  } else {
    // Flag 3 stands for a gain table, so when none could be loaded it drops to 0 and does not
    // point at a missing table.
    st->intGainFlag = 0;
  }
}

// Fills the SearchTrack record. Two keys depend on earlier ones: PRF is checked by the SubMode
// already read, and IntGainFile is used only if IntGainFlag has already been read as 3.
QoWord SearchTrackSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTRdrFileCtx* c = Ctx(data);
  if (!c || !c->radar || !c->radar->searchTrack) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no radar record for the SearchTrack section");
    return 0;
  }
  QoTRdrSrchTrk* s = c->radar->searchTrack;
  std::string k;
  while (NextKey(f, "SEARCHTRACK", k)) {
    if (k == "ENABLED")
      Flag(f, s->enabled);
    else if (k == "MODE")
      Int(f, s->mode);
    else if (k == "SUBMODE")
      Int(f, s->subMode);
    else if (k == "PRF")
      CheckedPrf(f, c, k, s->subMode, s->prf);
    else if (k == "UNAMBIGRNG")
      Dbl(f, k, s->unambigRng);
    else if (k == "UNAMBIGVEL")
      Dbl(f, k, s->unambigVel);
    else if (k == "PULSEWIDTHMODE")
      Int(f, s->pulseWidthMode);
    else if (k == "PULSEWIDTH")
      Dbl(f, k, s->pulseWidth);
    else if (k == "DUTYFACTOR")
      Dbl(f, k, s->dutyFactor);
    else if (k == "MLCFILTER")
      Flag(f, s->mlcFilter);
    else if (k == "MLCFILTERBW")
      Dbl(f, k, s->mlcFilterBW);
    else if (k == "SLCFILTER")
      Flag(f, s->slcFilter);
    else if (k == "SLCFILTERBW")
      Dbl(f, k, s->slcFilterBW);
    else if (k == "INTGAINMODE")
      Int(f, s->intGainMode);
    else if (k == "INTGAINGOALVAL") {
      // Three values on one key: a number, a whole number and a number. Reading stops at the first
      // that fails, so "10 x 5" sets goalSnr to 10, leaves the other two, and the 5 goes by as an
      // unknown key.
      if (Dbl(f, k, s->goalSnr) && Int(f, s->goalPulses)) Dbl(f, k, s->goalTime);
    } else if (k == "INTGAINFLAG")
      Int(f, s->intGainFlag);
    else if (k == "INTGAINVAL")
      Dbl(f, k, s->intGainVal);
    else if (k == "INTGAINEXP")
      Dbl(f, k, s->intGainExp);
    else if (k == "INTGAINFILE")
      ReadGainFileLine(f, c);
  }
  return 0;
}

// Works like SearchTrackSection, with PRFMode deciding how PRF is checked. The range resolution
// mode is accepted under two spellings, RangeResMode and RngResMode; the writer uses the first.
QoWord SarSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTRdrFileCtx* c = Ctx(data);
  if (!c || !c->radar || !c->radar->sar) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no radar record for the SAR section");
    return 0;
  }
  QoTRdrSar* s = c->radar->sar;
  std::string k;
  while (NextKey(f, "SAR", k)) {
    if (k == "ENABLED")
      Flag(f, s->enabled);
    else if (k == "SARMODE")
      Int(f, s->sarMode);
    else if (k == "INTEGRATIONTIME")
      Dbl(f, k, s->integrationTime);
    else if (k == "AZIMUTHRESOLUTION")
      Dbl(f, k, s->azimuthResolution);
    else if (k == "PRFMODE")
      Int(f, s->prfMode);
    else if (k == "PRF")
      CheckedPrf(f, c, k, s->prfMode, s->prf);
    else if (k == "UNAMBIGRNG")
      Dbl(f, k, s->unambigRng);
    else if (k == "AZBROADFACTOR")
      Dbl(f, k, s->azBroadFactor);
    else if (k == "RNGBROADFACTOR")
      Dbl(f, k, s->rngBroadFactor);
    else if (k == "IFBANDWIDTH")
      Dbl(f, k, s->ifBandwidth);
    else if (k == "RANGERESMODE" || k == "RNGRESMODE")
      Int(f, s->rangeResMode);
    else if (k == "RANGERESOLUTION")
      Dbl(f, k, s->rangeResolution);
    else if (k == "BANDWIDTH")
      Dbl(f, k, s->bandwidth);
    else if (k == "PCRMODE")
      Int(f, s->pcrMode);
    else if (k == "PULSECOMPRATIO")
      Dbl(f, k, s->pulseCompRatio);
    else if (k == "PULSEWIDTH")
      Dbl(f, k, s->pulseWidth);
    else if (k == "SCENEDEPTH")
      Dbl(f, k, s->sceneDepth);
    else if (k == "RANGECHIRP")
      Dbl(f, k, s->rangeChirp);
    else if (k == "MULTNOISERATIO")
      Dbl(f, k, s->multNoiseRatio);
  }
  return 0;
}

// Finds and reads the antenna noise file named on the rest of the line. When the name cannot be
// found, the noise data already in the record is left untouched.
void ReadNoiseFileLine(FILE* f, QoTRdrFileCtx* c) {
  QoTRfNoiseData& n = c->radar->noise;
  const std::string name = RestOfLine(f);
  std::string asked = name;
  const std::string found = QoDbFileFind(c->path, 1, 1, "Data", nullptr, asked, c->dir);
  if (found.empty()) {
    // A key with no name after it is passed over without a message.
    if (!name.empty())
      Post(QO_RDR_ERR_FILE, __LINE__, name,
           "the antenna noise file is not found in the data folders");
    return;
  }
  QoErr e = 0;
  QoRfNoiseDataClear(&n);
  QoMMemFree(n.fileName, e);
  n.fileName = QoUtFileNewText(found.c_str());
  // Switched on before the file is opened and back to 0 if opening or reading fails. The name
  // stays in the record, but the writer needs both, so a file that failed is not saved again.
  n.useNoiseFile = 1;
  FILE* nf = std::fopen(found.c_str(), "rb");
  if (!nf) {
    Post(QO_RDR_ERR_FILE, __LINE__, found,
         std::string("the antenna noise file cannot be opened: ") + std::strerror(errno));
    n.useNoiseFile = 0;
    return;
  }
  QoRfReadAntennaNoiseFile(nf, &n, e);
  // Closed before the result is looked at, so a failed read does not leave the file open.
  std::fclose(nf);
  if (e) n.useNoiseFile = 0;
}

// Keys here match by their beginning, and so does the name after END, so longer spellings are
// accepted. On/Off words go through OnFlag, not Flag.
QoWord OptionsSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTRdrFileCtx* c = Ctx(data);
  if (!c || !c->radar) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no radar record for the Options section");
    return 0;
  }
  QoTRadar* r = c->radar;
  std::string k;
  while (NextKey(f, "OPTIONS", k, true)) {
    if (Prefix(k, "SUNNOISE"))
      OnFlag(f, r->noise.sunNoise);
    else if (Prefix(k, "EARTHNOISE"))
      OnFlag(f, r->noise.earthNoise);
    else if (Prefix(k, "ANTENNANOISEFILE"))
      ReadNoiseFileLine(f, c);
    else if (Prefix(k, "RAINMODEL"))
      OnFlag(f, r->rain.rainModel);
    else if (Prefix(k, "OUTAGEPERCENT"))
      Dbl(f, k, r->rain.outage);
  }
  return 0;
}

// The data word is the graphics record itself, not the file context as in the sections above, so
// there is no refused mark to set and values are taken unchecked.
QoWord GraphicsSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTRdrGfx*>(data);
  if (!g) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no graphics record for the Graphics section");
    return 0;
  }
  std::string k;
  while (NextKey(f, "GRAPHICS", k)) {
    if (k == "SHOWRDR")
      Flag(f, g->showRdr);
    else if (k == "SHOWXMTTGT")
      Flag(f, g->showXmtTgt);
    else if (k == "SHOWXMTRDR")
      Flag(f, g->showXmtRdr);
    else if (k == "LINEWIDTH")
      Dbl(f, k, g->lineWidth);
    else if (k == "LINECOLOR")
      Int(f, g->lineColor);
    else if (k == "LINESTYLE")
      Int(f, g->lineStyle);
    else if (k == "XMTTGTWIDTH")
      Dbl(f, k, g->xmtTgtWidth);
    else if (k == "XMTTGTCOLOR")
      Int(f, g->xmtTgtColor);
    else if (k == "XMTTGTSTYLE" || k == "XMTTGTLINESTYLE")
      Int(f, g->xmtTgtStyle);
    else if (k == "XMTRDRWIDTH")
      Dbl(f, k, g->xmtRdrWidth);
    else if (k == "XMTRDRCOLOR")
      Int(f, g->xmtRdrColor);
    else if (k == "XMTRDRSTYLE" || k == "XMTRDRLINESTYLE")
      Int(f, g->xmtRdrStyle);
  }
  return 0;
}

// Adapts the sub-object loader to the parser's callback form; the request supplies both the path
// and the data.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  auto* req = reinterpret_cast<const QoTLoadRequest*>(data);
  QoDbSubObjLoad(f, req ? req->path : nullptr, req, err);
  return 0;
}

}  // namespace

// Writes the block that QoRdrAntennaLoad reads. Type has to come first: the loader drops every
// word before it, and only then knows which reader the rest of the block needs. An antenna without
// a type is refused, since its name could not be written.
void QoRdrAntennaSave(FILE* f, QoTAntFileCtx* holder, QoErr& err) {
  err = 0;
  if (!f || !holder || !holder->antenna || !holder->antenna->type) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no stream or antenna to write");
    return;
  }
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "\nBEGIN RadarAntenna\n");
  std::fprintf(f, "\n\tType                    %s\n\n", holder->antenna->type->name);
  QoAntennaSaveBoresight(f, &holder->antenna->orientation, err);
  if (holder->antenna->type->save) holder->antenna->type->save(f, holder, err);
  // The type's own writer had the stream in between, so the position is set again to put the END
  // line after all that it wrote.
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "\nEND RadarAntenna\n");
}

// Works in two stages: it looks for the Type word itself, then builds a keyword table for that
// type and lets the parser read the rest of the block. The holder's former antenna is freed in any
// case, so a caller must take the holder's pointer back afterwards.
void QoRdrAntennaLoad(FILE* f, QoTAntFileCtx* holder, QoErr& err) {
  err = 0;
  if (!f || !holder) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no stream or antenna holder");
    return;
  }
  QoErr e = 0;
  if (holder->antenna) QoAntennaFree(holder->antenna, e);
  holder->antenna = QoMMemNew<QoTAntenna>(e);
  if (!holder->antenna) return;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string n;
      // Ends the search at END RadarAntenna or when the stream runs out; an END with another name
      // belongs to some inner block and is skipped.
      if (!QoDbReadWord(f, n) || QoDbUpper(n) == "RADARANTENNA") break;
      continue;
    }
    if (u != "TYPE") continue;
    std::string name;
    if (!QoDbReadWord(f, name)) break;
    QoErr te = 0;
    QoTAntennaType* type = QoAntennaGetType(name.c_str(), te);
    if (!type) {
      QoErr pe;
      QoUtErrorPost(te ? te : QO_RDR_ERR_NO_ANTENNA, kSrc, __LINE__, 0, pe);
      QoUtErrorPost(te ? te : QO_RDR_ERR_NO_ANTENNA, ("Unknown Antenna Type: " + name).c_str(), 0,
                    0, pe);
      // Leaving here with no type set leads to the clean-up at the end, which gives the caller
      // null.
      break;
    }
    QoTAntenna* a = holder->antenna;
    a->type = type;
    a->data = type->newData ? type->newData(e) : nullptr;
    // Must come before the parse, because a Boresight block writes into this same orientation.
    QoAntennaInitOrientation(holder->path, &a->orientation, e);
    QoTList* table = QoDbParserCreate(e);
    QoDbParserAddKeyword(table, "Boresight", QoAntennaLoadBoresight,
                         reinterpret_cast<QoWord>(&a->orientation), e);
    // Only the chosen type's block is registered, under the type's own name, and its loader gets
    // the whole holder so that it can reach the antenna, the path and the refused mark.
    if (type->load)
      QoDbParserAddKeyword(table, type->name, type->load, reinterpret_cast<QoWord>(holder), e);
    QoDbParserParse(f, table, "RadarAntenna", err);
    QoDbParserDelete(table, e);
    break;
  }
  // An antenna with no type would have neither data nor a writer, so it is freed and reported as
  // null.
  if (holder->antenna && !holder->antenna->type) {
    QoAntennaFree(holder->antenna, e);
    holder->antenna = nullptr;
  }
}

// Builds a table of section names and readers and lets the parser call them as the blocks turn up.
// Refused values do not show in err; the caller has to look at ctx->refused as well. The context
// and the request are passed by pointer and must outlive this call.
void QoRdrReadSections(FILE* f, QoTRdrFileCtx* ctx, const QoTLoadRequest* req, QoErr& err) {
  err = 0;
  if (!f || !ctx || !ctx->radar) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no stream or radar record to read");
    return;
  }
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  const QoWord c = reinterpret_cast<QoWord>(ctx);
  QoDbParserAddKeyword(table, "System", SystemSection, c, e);
  QoDbParserAddKeyword(table, "SearchTrack", SearchTrackSection, c, e);
  QoDbParserAddKeyword(table, "SAR", SarSection, c, e);
  QoDbParserAddKeyword(table, "Options", OptionsSection, c, e);
  QoDbParserAddKeyword(table, "Refraction", QoRfRefractionLoad,
                       reinterpret_cast<QoWord>(&ctx->radar->refraction), e);
  // A radar without a graphics record has nowhere to put these values, so the block is then not
  // registered.
  if (ctx->radar->gfx)
    QoDbParserAddKeyword(table, "Graphics", GraphicsSection,
                         reinterpret_cast<QoWord>(ctx->radar->gfx), e);
  if (req) {
    QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, reinterpret_cast<QoWord>(req), e);
    QoDbParserAddKeyword(table, "SubObjects", SubObjects, reinterpret_cast<QoWord>(req), e);
  }
  QoDbParserParse(f, table, "Radar", err);
  // Uses e rather than err, so that removing the table cannot overwrite the result of the parse.
  QoDbParserDelete(table, e);
}

// Writes the sections in the form the readers above expect, leaving out those whose record is
// null. Within a section, modes and flags precede the values that depend on them; keep that order
// when adding keys. err reports only a missing stream or record.
void QoRdrWriteSections(FILE* f, const char* path, const char* name, QoTRadar* r,
                        const QoTDbSaveRequest* req, QoErr& err) {
  err = 0;
  if (!f || !r) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no stream or radar record to write");
    return;
  }
  QoErr e = 0;
  QoDbVersionWrite(f, e);
  std::fprintf(f, "\nBEGIN Radar\n");
  std::fprintf(f, "\nName        %s\n", name ? name : "");
  if (const QoTRdrSystem* s = r->system) {
    std::fprintf(f, "\n\tBEGIN System\n\n");
    if (s->antenna) {
      QoTAntFileCtx holder{s->antenna, path};
      QoRdrAntennaSave(f, &holder, e);
    }
    std::fprintf(f, "\n\n\t\tMonostatic\t\t%s\n", YesNo(s->monostatic));
    // The transmitter is saved only for a bistatic radar whose transmitter is linked as well as
    // named; a name alone is left out.
    if (!s->monostatic && s->xmtRadar && s->bistaticXmtr)
      std::fprintf(f, "\t\tBistaticXmtr\t\t%s\n", s->bistaticXmtr);
    // %e keeps seven significant digits, so a value such as 0.123456789 is written as 1.234568e-01
    // and reads back rounded.
    std::fprintf(f, "\t\tPeakPower\t\t%e\n", s->peakPower);
    std::fprintf(f, "\t\tWavelength\t\t%e\n", s->wavelength);
    std::fprintf(f, "\t\tFreqMode\t\t%d\n", s->freqMode);
    std::fprintf(f, "\t\tNoiseFigure\t\t%e\n", s->noiseFigure);
    std::fprintf(f, "\t\tRcvTranLineLoss\t\t%e\n", s->rcvTranLineLoss);
    std::fprintf(f, "\t\tAntennaOhmicLoss\t\t%e\n", s->antennaOhmicLoss);
    std::fprintf(f, "\t\tRcvTranLineTemp\t\t%e\n", s->rcvTranLineTemp);
    std::fprintf(f, "\t\tAntennaThermalTemp\t\t%e\n", s->antennaThermalTemp);
    if (s->postXmtGainLoss && s->postXmtGainLoss->count > 0) {
      // The count has to stand directly before the blocks, because ReadGainLossList starts on them
      // as soon as it has read the number.
      std::fprintf(f, "\tNumPostXmtGainLoss      %d\n", s->postXmtGainLoss->count);
      // List entries are numbered from 1.
      for (int32_t i = 1; i <= s->postXmtGainLoss->count; ++i) {
        auto* g = static_cast<QoTRfGainLoss*>(QoUtListGetNthEntry(i, s->postXmtGainLoss, e));
        if (g) QoRfGainLossWrite(f, g, e);
      }
    }
    std::fprintf(f, "\n\tEND System\n");
  }
  if (const QoTRdrSrchTrk* s = r->searchTrack) {
    std::fprintf(f, "\n\tBEGIN SearchTrack\n\n");
    std::fprintf(f, "\t\tEnabled\t\t%s\n", YesNo(s->enabled));
    std::fprintf(f, "\t\tMode\t\t%d\n", s->mode);
    std::fprintf(f, "\t\tSubMode\t\t%d\n", s->subMode);
    std::fprintf(f, "\t\tPRF\t\t%e\n", s->prf);
    std::fprintf(f, "\t\tUnambigRng\t\t%e\n", s->unambigRng);
    std::fprintf(f, "\t\tUnambigVel\t\t%e\n", s->unambigVel);
    std::fprintf(f, "\t\tPulseWidthMode\t\t%d\n", s->pulseWidthMode);
    std::fprintf(f, "\t\tPulseWidth\t\t%e\n", s->pulseWidth);
    std::fprintf(f, "\t\tDutyFactor\t\t%e\n", s->dutyFactor);
    std::fprintf(f, "\t\tMLCFilter\t\t%s\n", YesNo(s->mlcFilter));
    std::fprintf(f, "\t\tMLCFilterBW\t\t%e\n", s->mlcFilterBW);
    std::fprintf(f, "\t\tSLCFilter\t\t%s\n", YesNo(s->slcFilter));
    std::fprintf(f, "\t\tSLCFilterBW\t\t%e\n", s->slcFilterBW);
    std::fprintf(f, "\t\tIntGainMode\t\t%d\n", s->intGainMode);
    // Same order as the three reads in SearchTrackSection: number, whole number, number.
    std::fprintf(f, "\t\tIntGainGoalVal\t\t%e %d %e\n", s->goalSnr, s->goalPulses, s->goalTime);
    std::fprintf(f, "\t\tIntGainFlag\t\t%d\n", s->intGainFlag);
    std::fprintf(f, "\t\tIntGainVal\t\t%e\n", s->intGainVal);
    std::fprintf(f, "\t\tIntGainExp\t\t%e\n", s->intGainExp);
    // Comes after IntGainFlag because the reader ignores the file unless the flag is already 3.
    if (s->intGainFlag == 3 && s->gainTable && s->gainTable->fileName)
      std::fprintf(f, "\t\tIntGainFile\t\t%s\n", s->gainTable->fileName);
    std::fprintf(f, "\n\tEND SearchTrack\n");
  }
  if (const QoTRdrSar* s = r->sar) {
    std::fprintf(f, "\n\tBEGIN SAR\n\n");
    std::fprintf(f, "\t\tEnabled\t\t%s\n", YesNo(s->enabled));
    std::fprintf(f, "\t\tSARMode\t\t%d\n", s->sarMode);
    std::fprintf(f, "\t\tIntegrationTime\t\t%e\n", s->integrationTime);
    std::fprintf(f, "\t\tAzimuthResolution\t\t%e\n", s->azimuthResolution);
    std::fprintf(f, "\t\tPRFMode\t\t%d\n", s->prfMode);
    std::fprintf(f, "\t\tPRF\t\t%e\n", s->prf);
    std::fprintf(f, "\t\tUnambigRng\t\t%e\n", s->unambigRng);
    std::fprintf(f, "\t\tAzBroadFactor\t\t%e\n", s->azBroadFactor);
    std::fprintf(f, "\t\tRngBroadFactor\t\t%e\n", s->rngBroadFactor);
    std::fprintf(f, "\t\tIFBandwidth\t\t%e\n", s->ifBandwidth);
    std::fprintf(f, "\t\tRangeResMode\t\t%d\n", s->rangeResMode);
    std::fprintf(f, "\t\tRangeResolution\t\t%e\n", s->rangeResolution);
    std::fprintf(f, "\t\tBandwidth\t\t%e\n", s->bandwidth);
    std::fprintf(f, "\t\tPCRMode\t\t%d\n", s->pcrMode);
    std::fprintf(f, "\t\tPulseCompRatio\t\t%e\n", s->pulseCompRatio);
    // The lower-case w does no harm: NextKey upper-cases each key before it is compared.
    std::fprintf(f, "\t\tPulsewidth\t\t%e\n", s->pulseWidth);
    std::fprintf(f, "\t\tSceneDepth\t\t%e\n", s->sceneDepth);
    std::fprintf(f, "\t\tRangeChirp\t\t%e\n", s->rangeChirp);
    std::fprintf(f, "\t\tMultNoiseRatio\t\t%e\n", s->multNoiseRatio);
    std::fprintf(f, "\n\tEND SAR\n");
  }
  std::fprintf(f, "\n\tBEGIN Options\n\n");
  // These flags need On or Off; OnFlag would read "Yes" as off.
  std::fprintf(f, "\t\tSunNoise                %s\n", OnOff(r->noise.sunNoise));
  std::fprintf(f, "\t\tEarthNoise              %s\n", OnOff(r->noise.earthNoise));
  if (r->noise.useNoiseFile && r->noise.fileName) {
    // The name is written relative to the data folders, where ReadNoiseFileLine searches for it
    // again. If no relative name can be made, the line is left out.
    const char* rel = QoDbFileRelName(path, 1, 1, "Data", nullptr, r->noise.fileName);
    if (rel && *rel) std::fprintf(f, "\t\tAntennaNoiseFile        %s\n", rel);
  }
  std::fprintf(f, "\t\tRainModel               %s\n", OnOff(r->rain.rainModel));
  // The percentage is saved only while the rain model is on, though the reader accepts it either
  // way.
  if (r->rain.rainModel) std::fprintf(f, "\t\tOutagePercent           %lf\n", r->rain.outage);
  std::fprintf(f, "\n\tEND Options\n");
  if (r->refraction.model) QoRfRefractionSave(f, &r->refraction, e);
  if (const QoTRdrGfx* g = r->gfx) {
    std::fprintf(f, "\n\tBEGIN Graphics\n\n");
    std::fprintf(f, "\t\tShowRdr\t\t%s\n", YesNo(g->showRdr));
    std::fprintf(f, "\t\tShowXmtTgt\t\t%s\n", YesNo(g->showXmtTgt));
    std::fprintf(f, "\t\tShowXmtRdr\t\t%s\n", YesNo(g->showXmtRdr));
    std::fprintf(f, "\t\tLineWidth\t\t%e\n", g->lineWidth);
    std::fprintf(f, "\t\tLineColor\t\t%d\n", g->lineColor);
    std::fprintf(f, "\t\tLineStyle\t\t%d\n", g->lineStyle);
    std::fprintf(f, "\t\tXmtTgtWidth\t\t%e\n", g->xmtTgtWidth);
    std::fprintf(f, "\t\tXmtTgtColor\t\t%d\n", g->xmtTgtColor);
    std::fprintf(f, "\t\tXmtTgtStyle\t\t%d\n", g->xmtTgtStyle);
    std::fprintf(f, "\t\tXmtRdrWidth\t\t%e\n", g->xmtRdrWidth);
    std::fprintf(f, "\t\tXmtRdrColor\t\t%d\n", g->xmtRdrColor);
    std::fprintf(f, "\t\tXmtRdrStyle\t\t%d\n", g->xmtRdrStyle);
    std::fprintf(f, "\n\tEND Graphics\n");
  }
  // Extensions and sub-objects need the save request, just as reading them needs the load request.
  if (req) {
    QoDbExtSave(req, f, e);
    QoDbSubObjSaveTree(f, path, req, e);
  }
  std::fprintf(f, "\nEND Radar\n\n");
}
