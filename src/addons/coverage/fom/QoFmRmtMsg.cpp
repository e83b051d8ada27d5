// Remote commands of figures of merit: the type and its settings, the satisfaction rule, the
// graphics, the grid inspector and renaming. A failing command says why in a post that the
// connection reports.
#include <cmath>
#include <string>
#include <vector>

#include "addons/coverage/QoCvRmtMsg.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "math/QoUtDecibel.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

std::string Upper(const std::string& s) { return QoDbUpper(s); }

// The index of the word in the list, or -1.
int32_t Choice(const std::string& word,
               std::initializer_list<std::pair<const char*, int32_t>> list) {
  // The comparison is exact, so callers pass the word through Upper first; a lower-case word would
  // find no match here.
  for (const auto& [name, value] : list)
    if (word == name) return value;
  // Listed values are zero or more, which keeps -1 free for "no match". An entry with a negative
  // value would be reported as an unknown word.
  return -1;
}

// Shared by NASSET, the revisit, access-duration and response-time kinds, and DOP, so these accept
// the same three words.
constexpr std::initializer_list<std::pair<const char*, int32_t>> kStats = {
    {"MINIMUM", QO_FM_STAT_MIN}, {"MAXIMUM", QO_FM_STAT_MAX}, {"AVERAGE", QO_FM_STAT_AVG}};

// The option word at w[at] among the choices: false with 15002 (missing) or 15001.
bool Option(const std::vector<std::string>& w, size_t at,
            std::initializer_list<std::pair<const char*, int32_t>> list, const char* what,
            int32_t& v, QoErr& err) {
  // The position is tested before w[at] is read, so callers can ask for an option without first
  // checking how many words came.
  if (at >= w.size())
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "FOMDEFINE DEFINITION: the %s is missing", what);
  v = Choice(Upper(w[at]), list);
  if (v < 0)
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMDEFINE DEFINITION: %s is no %s", w[at].c_str(),
                       what);
  return true;
}

// A duration in the connection's time unit, in seconds.
bool Duration(const QoTRmtMsg* m, const std::string& word, double& seconds, QoErr& err) {
  // The buffer starts empty so that a conversion which writes nothing is caught by the !*out test
  // below.
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtConvTime(word.c_str(), m->units ? m->units->timeUnit : 40, out, 40, e);
  // Four things must hold: no conversion error, some text, a readable number and a finite one. An
  // infinite or NaN limit would upset the duration comparisons made later.
  if (e || !*out || !QoDbNumberWord(out, seconds) || !std::isfinite(seconds))
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMDEFINE DEFINITION: %s is no duration",
                       word.c_str());
  return true;
}

// Fills a count record from the words after the kind: w[2] is the count type and, for the two span
// types, w[3] and w[4] are the shortest and longest duration. On failure the record may be half
// filled, and Define then frees it.
bool DefineCount(const QoTRmtMsg* m, const std::vector<std::string>& w, QoTFmCountDefn* c,
                 QoErr& err) {
  int32_t type = 0;
  // The numbers are the countType values of the record. The word for 3 is INSPANPERDAY here, while
  // the type's file block spells it PerDayInSpan.
  if (!Option(w, 2, {{"TOTAL", 0}, {"INSPAN", 1}, {"PERDAY", 2}, {"INSPANPERDAY", 3}}, "count type",
              type, err))
    return false;
  c->countType = type;
  if (type != QO_FM_COUNT_INSPAN && type != QO_FM_COUNT_PERDAYINSPAN) return true;
  if (w.size() < 5)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err,
                       "FOMDEFINE DEFINITION: the minimum and maximum durations are missing");
  if (!Duration(m, w[3], c->minimum, err) || !Duration(m, w[4], c->maximum, err)) return false;
  // A limit of zero or less switches that side off. With durations 0 and 600, only the upper limit
  // applies, so a 5 second access counts and a 700 second one does not.
  c->useMinimum = c->minimum > 0 ? 1 : 0;
  c->useMaximum = c->maximum > 0 ? 1 : 0;
  return true;
}

// Builds a complete new record from the words and hands it to QoFmSetType only after every option
// has been read. A bad word therefore leaves the definition's present type and settings as they
// were.
bool Define(const char* path, QoTFmDefinition* fm, const QoTRmtMsg* m,
            const std::vector<std::string>& w, QoErr& err) {
  if (w.size() < 2)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "FOMDEFINE DEFINITION: the kind is missing");
  const std::string kind = Upper(w[1]);
  const char* type = nullptr;
  void* defn = nullptr;
  QoTFmFreeFn release = nullptr;
  bool ok = true;
  int32_t v = 0;
  // These two kinds take no options here, so defn stays null and QoFmSetType is called without a
  // record.
  if (kind == "SIMPLE" || kind == "TIMEAVERAGEGAP") {
    type = kind == "SIMPLE" ? "SimpleCoverage" : "TimeAverageGap";
  } else if (kind == "NASSET") {
    type = "NAssetCoverage";
    auto* d = QoMMemNew<QoTFmNAssetDefn>(err);
    defn = d;
    // When the allocation fails, d is null, the option is not read, and the function returns false
    // with the code QoMMemNew left in err.
    ok = d && Option(w, 2, kStats, "statistic", v, err);
    if (ok) d->staticStat = v;
  } else if (kind == "COVERAGETIME") {
    type = "CoverageTime";
    auto* d = QoMMemNew<QoTFmTimeDefn>(err);
    defn = d;
    // Value 1 is called TOTAL on the connection and Absolute in the type's file block; both mean
    // the same timeType.
    ok = d && Option(w, 2, {{"PERCENT", 0}, {"TOTAL", 1}, {"PERDAY", 2}}, "time type", v, err);
    if (ok) d->timeType = v;
  } else if (kind == "REVISITTIME" || kind == "ACCESSDURATION" || kind == "RESPONSETIME") {
    type = kind == "REVISITTIME"      ? "RevisitTime"
           : kind == "ACCESSDURATION" ? "AccessDuration"
                                      : "ResponseTime";
    auto* d = QoMMemNew<QoTFmStatDefn>(err);
    defn = d;
    ok = d && Option(w, 2, kStats, "statistic", v, err);
    if (ok) d->staticStat = v;
  } else if (kind == "NUMBEROFACCESSES" || kind == "NUMBEROFGAPS") {
    type = kind == "NUMBEROFACCESSES" ? "NumberOfAccesses" : "NumberOfGaps";
    auto* d = QoMMemNew<QoTFmCountDefn>(err);
    defn = d;
    ok = d && DefineCount(m, w, d, err);
  } else if (kind == "DOP") {
    type = "DilutionOfPrecision";
    int32_t stat = 0, dop = 0, method = 0;
    // All three words are checked before the record is made, so a wrong word leaves nothing to
    // free. The chain stops at the first failure, and that one sets the error.
    ok = Option(w, 2, kStats, "statistic", stat, err) &&
         Option(w, 3, {{"GDOP", 0}, {"PDOP", 1}, {"HDOP", 2}, {"VDOP", 3}, {"TDOP", 4}}, "DOP kind",
                dop, err) &&
         Option(w, 4, {{"OVERDETERMINED", 0}, {"BEST4", 1}}, "compute method", method, err);
    // the type's own record carries its sample state beside the settings
    auto* d = ok ? static_cast<QoTFmDopDefn*>(QoFmDopNew(fm, err)) : nullptr;
    defn = d;
    release = QoFmDopFree;
    // The braces follow the record's field order, which is DOP kind, method, statistic, not the
    // order of the words. The last two fields are copied back from the record itself, because
    // leaving them out would clear what QoFmDopNew put there.
    if (d) *d = {dop, method, stat, d->coverageInterval, d->impl};
    ok = ok && d;
  } else {
    return QoCvRmtFail(QO_CV_RMT_WORD, err,
                       "FOMDEFINE DEFINITION: %s is no kind of figure of merit", w[1].c_str());
  }
  if (!ok) {
    QoErr e = 0;
    // A separate error variable is used for the release, so that freeing the record can't
    // overwrite the reason for the failure in err.
    if (defn) release ? release(defn, e) : QoMMemFree(defn, e);
    return false;
  }
  QoFmSetType(path, fm, type, defn, err);
  // The code from QoFmSetType is kept as the code of the failure, and the text adds which type was
  // being set.
  if (err) return QoCvRmtFail(err, err, "FOMDEFINE DEFINITION: the type %s could not be set", type);
  return true;
}

// Reads w[1] unchecked; FomDefine has already made sure that it exists.
bool Satisfaction(QoTFmDefinition* fm, const std::vector<std::string>& w, QoErr& err) {
  const std::string s = Upper(w[1]);
  if (s == "ON" || s == "OFF") {
    // ON and OFF only switch the rule. The comparison and threshold stay stored, so a later ON
    // brings the same rule back.
    fm->applySatisfaction = s == "ON" ? 1 : 0;
    return true;
  }
  const int32_t type =
      Choice(s, {{"GREATERTHAN", 1}, {"ATLEAST", 2}, {"EQUAL", 3}, {"ATMOST", 4}, {"LESSTHAN", 5}});
  if (type < 0)
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMDEFINE SATISFACTION: %s is no setting",
                       w[1].c_str());
  if (w.size() < 3)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err,
                       "FOMDEFINE SATISFACTION %s: the threshold is missing", s.c_str());
  double v = 0;
  if (!QoDbNumberWord(w[2], v) || !std::isfinite(v))
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMDEFINE SATISFACTION %s: %s is no number", s.c_str(),
                       w[2].c_str());
  // The three fields are written together after the threshold has passed its checks, so a failed
  // command leaves the old rule intact. Giving a comparison also turns the rule on: ATLEAST 3
  // needs no separate ON.
  fm->applySatisfaction = 1;
  fm->satisfactionType = type;
  fm->threshold = v;
  return true;
}

bool FomDefine(const char* path, QoTFmDefinition* fm, const QoTRmtMsg* m,
               const std::vector<std::string>& w, QoErr& err) {
  if (w.size() < 2)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err,
                       "FOMDEFINE needs DEFINITION or SATISFACTION and a setting");
  const std::string first = Upper(w[0]);
  if (first == "DEFINITION") return Define(path, fm, m, w, err);
  if (first == "SATISFACTION") return Satisfaction(fm, w, err);
  return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMDEFINE: %s is not DEFINITION or SATISFACTION",
                     w[0].c_str());
}

bool FomGfx(const char* path, QoTFmDefinition* fm, const std::vector<std::string>& w, QoErr& err) {
  if (w.size() < 2)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "FOMGFX needs STATIC or ANIMATION and a setting");
  QoTFmGfx* g = fm->gfx;
  // A definition without graphics has nothing to set, and the command still counts as done.
  if (!g) return true;
  const std::string layer = Upper(w[0]);
  if (layer != "STATIC" && layer != "ANIMATION")
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMGFX: %s is not STATIC or ANIMATION", w[0].c_str());
  const bool anim = layer == "ANIMATION";
  const std::string set = Upper(w[1]);
  if (set == "ON") {
    (anim ? g->showAnim : g->showStatic) = 1;
    if (w.size() < 3) return true;
    // The static layer takes a colour straight after ON, whereas the animation layer takes an
    // accumulation word first and the colour after it.
    if (!anim) return QoCvRmtColor(path, w[2], g->staticColor, err);
    if (w.size() < 4)
      return QoCvRmtFail(QO_CV_RMT_MISSING, err, "FOMGFX ANIMATION ON %s: the colour is missing",
                         w[2].c_str());
    const int32_t acc =
        Choice(Upper(w[2]),
               {{"CURRENT", 1}, {"UPTOCURRENT", 2}, {"NOTCURRENT", 4}, {"NOTUPTOCURRENT", 5}});
    if (acc < 0)
      return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMGFX ANIMATION ON: %s is no accumulation",
                         w[2].c_str());
    g->accumulation = acc;
    return QoCvRmtColor(path, w[3], g->animColor, err);
  }
  if (set == "OFF") {
    (anim ? g->showAnim : g->showStatic) = 0;
    return true;
  }
  if (set != "FILLPOINTS") return true;
  if (w.size() < 3)
    return QoCvRmtFail(QO_CV_RMT_MISSING, err, "FOMGFX %s FILLPOINTS: ON or OFF is missing",
                       layer.c_str());
  const std::string on = Upper(w[2]);
  if (on != "ON" && on != "OFF")
    return QoCvRmtFail(QO_CV_RMT_WORD, err, "FOMGFX %s FILLPOINTS: %s is not ON or OFF",
                       layer.c_str(), w[2].c_str());
  (anim ? g->animFill : g->staticFill) = on == "ON" ? 1 : 0;
  // A marker style is read only after OFF, and it is optional: STATIC FILLPOINTS OFF alone keeps
  // the present marker.
  if (on == "ON" || w.size() < 4) return true;
  int32_t style = 0;
  if (!QoCvRmtMarker(path, w, 3, style, err)) return false;
  // The contour marker follows the point marker, so both ways of drawing the layer show the same
  // symbol.
  if (anim)
    g->animMarker = g->animContourMarker = style;
  else
    g->staticMarker = g->staticContourMarker = style;
  return true;
}

// The handlers of the FigureOfMerit's words answer true when the graphics are to be drawn again.
using FmCmdFn = bool (*)(const char* path, QoTFmDefinition* fm, QoTRmtMsg* m,
                         const std::vector<std::string>& w, QoErr& err);

// Turns the result of FomDefine into the reply status. The same result is returned, so a redraw is
// asked for only when the command succeeded.
bool FomDefineCmd(const char* path, QoTFmDefinition* fm, QoTRmtMsg* m,
                  const std::vector<std::string>& w, QoErr& err) {
  m->status = QO_RMT_OK;
  const bool done = FomDefine(path, fm, m, w, err);
  if (!done) m->status = QO_RMT_FAIL;
  return done;
}

bool FomGfxCmd(const char* path, QoTFmDefinition* fm, QoTRmtMsg* m,
               const std::vector<std::string>& w, QoErr& err) {
  m->status = QO_RMT_OK;
  const bool done = FomGfx(path, fm, w, err);
  if (!done) m->status = QO_RMT_FAIL;
  return done;
}

bool GridInspectorCmd(const char* path, QoTFmDefinition*, QoTRmtMsg* m,
                      const std::vector<std::string>& w, QoErr& err) {
  const bool done = QoCvRmtGridInspector(path, m, w, err);
  // Only success sets the status here; after a failure the status keeps the value it had when the
  // command arrived.
  if (done) m->status = QO_RMT_OK;
  return done;
}

bool RenameCmd(const char* path, QoTFmDefinition*, QoTRmtMsg* m, const std::vector<std::string>&,
               QoErr&) {
  // QoRmtRename gets the whole message and no result is read from it. Returning false means that
  // this handler asks for no redraw.
  QoRmtRename(path, m);
  return false;
}

// The FigureOfMerit's command set; any other word is left to the connection, which says
// that the class has no such command.
const QoTRmtCmdRow<FmCmdFn> kFomCommands[] = {
    {"FOMDEFINE", FomDefineCmd},
    {"FOMGFX", FomGfxCmd},
    {"GRIDINSPECTOR", GridInspectorCmd},
    {"RENAME", RenameCmd},
};

}  // namespace

// Entry point for a command sent to a figure of merit: finds the row for the command word, splits
// the arguments, runs the handler and redraws if it answers true. The data word is returned
// unchanged on every path, and failures travel in err and the message status.
QoWord QoFmRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTFmDefinition* fm = Fm(data);
  if (!m || !m->command || !fm) return data;
  // The command is upper-cased in the message's own buffer, because the table holds upper-case
  // words. The cast to unsigned char is needed since toupper is undefined for negative values
  // other than EOF.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const QoTRmtCmdRow<FmCmdFn>* row = QoRmtFindCmd(kFomCommands, m->command);
  // Missing arguments are treated as an empty string, so each handler meets its own word-count
  // check instead of a null pointer.
  if (row && row->fn(path, fm, m, QoRmtArgWords(m->args ? m->args : ""), err)) QoRmtRedraw(path, m);
  return data;
}
