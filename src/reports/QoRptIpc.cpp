// REPORT, GRAPH and GETREPORT: parsing the arguments, finding the style, expanding it over
// the objects and producing the report, file or lines the client asked for.
#include "reports/QoRptIpc.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kSource = "QoRptIpc.cpp";
// Null until QoRptSetAccessFinder installs one. Prepare tests it on the path that needs a data
// record and refuses the command when it is null.
QoTRptAccessFinder gAccessFinder = nullptr;

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && Blank(s[i])) ++i;
}
// Answers an empty text at the end of the input, which the parser reads as a missing argument. A
// quote does not end a word: a"b comes back whole, and that is how the parser notices a quote
// glued to a path.
std::string Word(const std::string& s, size_t& i) {
  SkipBlanks(s, i);
  const size_t b = i;
  while (i < s.size() && !Blank(s[i])) ++i;
  return s.substr(b, i - b);
}
// A text in double quotes; false when it does not begin with one or never closes.
bool Quoted(const std::string& s, size_t& i, std::string& out) {
  // On success i stands just behind the closing quote, ready for the next argument. There is no
  // escape for a quote, so the text ends at the next one found. An empty pair gives an empty text
  // and still succeeds.
  SkipBlanks(s, i);
  if (i >= s.size() || s[i] != '"') return false;
  const size_t close = s.find('"', i + 1);
  if (close == std::string::npos) return false;
  out = s.substr(i + 1, close - i - 1);
  i = close + 1;
  return true;
}
// The whole word must be a number: "60" passes, while "60s" fails because strtod stops at the s.
// out is written in both cases, so a caller must look at the result first.
bool Number(const std::string& w, double& out) {
  if (w.empty()) return false;
  char* end = nullptr;
  out = std::strtod(w.c_str(), &end);
  return end && *end == 0;
}
// Uses an error variable of its own, so freeing cannot overwrite the error a caller is about to
// report.
void Free(void* p) {
  QoErr e = 0;
  QoMMemFree(p, e);
}

}  // namespace

void QoRptSetAccessFinder(QoTRptAccessFinder finder) { gAccessFinder = finder; }

int32_t QoRptIpcParse(const char* command, const char* argText, QoTRptIpcParsed& out) {
  out = QoTRptIpcParsed{};
  if (!command || !argText) return -1;
  const std::string cmd = Upper(command);
  const std::string s = argText;
  size_t i = 0;
  bool needFile = false;
  if (cmd == "REPORT" || cmd == "GRAPH") {
    const std::string w = Upper(Word(s, i));
    // rfind from position 0 matches at the start of the word alone, so a longer word such as
    // DISPLAYED is taken as DISPLAY, but a shortened DISP is not.
    auto is = [&](const char* k) { return !w.empty() && w.rfind(k, 0) == 0; };
    // Must be tested before EXPORT: EXPORTCOMPLETE also begins with EXPORT, so in the other order
    // it would be taken for the plain export.
    if (cmd == "REPORT" && is("EXPORTCOMPLETE"))
      out.mode = QO_RPT_IPC_EXPORTCOMPLETE;
    else if (cmd == "REPORT" && is("EXPORT"))
      out.mode = QO_RPT_IPC_EXPORT;
    else if (is("SAVEAS"))
      out.mode = QO_RPT_IPC_SAVEAS;
    else if (is("DISPLAY"))
      out.mode = QO_RPT_IPC_DISPLAY;
    else
      return -1;
    needFile = out.mode != QO_RPT_IPC_DISPLAY;
  } else if (cmd == "GETREPORT") {
    out.mode = QO_RPT_IPC_LINES;
  } else {
    return -1;
  }
  if (!Quoted(s, i, out.style)) return -1;
  if (needFile) {
    // The file is one word up to the next blank. When the client leaves it out but gives an object
    // path, that path is taken as the file, since nothing marks which is which.
    out.file = Word(s, i);
    if (out.file.empty()) return -1;
    out.hasFile = true;
  }
  SkipBlanks(s, i);
  // Object paths up to the first quote, then at most the times.
  while (i < s.size() && s[i] != '"') {
    std::string p = Word(s, i);
    const size_t q = p.find('"');
    if (q != std::string::npos) return -1;  // a quote glued to a path
    out.paths.push_back(p);
    SkipBlanks(s, i);
  }
  if (i < s.size()) {
    // The times come as a set of three: once a quote is seen, start, stop and step must all
    // follow. The || reads start before stop, because each call moves i on.
    if (!Quoted(s, i, out.start) || !Quoted(s, i, out.stop)) return -1;
    const std::string stepWord = Word(s, i);
    if (!Number(stepWord, out.step)) return -1;
    out.hasTimes = true;
    SkipBlanks(s, i);
    if (i < s.size()) return -1;  // nothing may follow the times
  }
  if (cmd == "GRAPH" && out.paths.size() > 1) return -1;
  // Expanded last, when the syntax is already accepted. Since the words are split by now, a
  // variable whose value contains blanks still yields a single file name.
  if (out.hasFile) out.file = QoUtExpandEnvVars(out.file.c_str());
  return 0;
}

namespace {

// A path of a command completed against the commanding object: "*" stands for the
// scenario; other relative paths are taken under the scenario.
std::string Resolve(const char* path, const std::string& text) {
  QoErr e = 0;
  std::string full;
  if (text.rfind("/Application", 0) == 0) {
    full = text;
  } else {
    auto* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
    if (!root) return {};
    std::string rest = text[0] == '*' ? text.substr(1) : text;
    if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
    full = std::string(root) + rest;
    Free(root);  // the answer is the caller's
  }
  e = 0;
  // Called for its error alone: it proves that the object exists. e is cleared just before, so
  // that an error left by the RootPath request is not mistaken for a missing object.
  QoUtGetInstData(full.c_str(), e);
  return e ? std::string() : full;
}

// Without connection units or a unit registry no date can be read, so the text must itself be a
// plain number. Otherwise the date is converted to text in the internal unit and the number is
// read from that.
bool ToEpSec(const std::string& text, const QoTUnitsRec* units, double& out) {
  if (!units || !QoUtUnitsGetRegistry()) return Number(text, out);
  char buf[256] = "";
  QoErr e = 0;
  QoUtUnitsConvertText(text.c_str(), units->dateUnit, buf, 300, e);
  if (e) return false;
  return std::sscanf(buf, "%lf", &out) == 1;
}

// Everything one command holds while it runs. Request() hands out pointers into this record, so it
// must outlive the message sent with them. Its destructor drops the object list but not the listed
// records, then unloads the accesses noted as temporary.
struct Prepared {
  QoTRptIpcParsed parsed;
  std::string target;
  double interval[2] = {0, 0};
  double step = 0;
  QoTList* objects = nullptr;            // shallow
  std::vector<std::string> temporaries;  // the accesses made for the command's object paths
  ~Prepared() {
    QoErr e = 0;
    if (objects) QoUtListDeleteShallow(objects, e);
    // the report is made: its temporary accesses would pile up with every command
    for (const std::string& a : temporaries) {
      QoErr ue = 0;
      QoUtUnloadInst(a.c_str(), ue);
    }
  }
  // Copies no text or number: style, file, interval and step point into this record. Times are
  // passed as null when the command gave none, which leaves the style's own times in force.
  QoTRptIpcRequest Request() {
    return {parsed.style.c_str(),
            parsed.hasFile ? parsed.file.c_str() : nullptr,
            parsed.mode,
            parsed.hasTimes ? interval : nullptr,
            parsed.hasTimes ? &step : nullptr,
            objects};
  }
};

// Parses and resolves a command; the report target and its objects.
bool Prepare(const char* path, const char* command, const QoTRmtMsg* msg, Prepared& p, bool graph) {
  if (QoRptIpcParse(command, msg->args ? msg->args : "", p.parsed) != 0) return false;
  // The target is the commanding object until a path replaces it with an access. With several
  // paths the last access becomes the target, while objects collects the records of all of them.
  p.target = path;
  if (p.parsed.hasTimes) {
    for (int k = 0; k < 2; ++k) {
      const std::string& given = k ? p.parsed.stop : p.parsed.start;
      if (ToEpSec(given, msg->units, p.interval[k])) continue;
      // the date read back in the connection's unit, as a client would write it
      const char* sample = "10 Mar 2024 00:00:00.00";
      char out[QO_UT_TEXT_SIZE] = "";
      QoErr ce = 0;
      const int32_t unit = msg->units ? msg->units->dateUnit : QO_DATE_UTCG;
      // For UTCG nothing is converted and out stays empty, so the sample itself is shown. For
      // another unit the message shows the converted date and the UTC one beside it; a failed
      // conversion falls back to the sample.
      if (unit != QO_DATE_UTCG) QoUtDateConvert(sample, QO_DATE_UTCG, out, unit, ce);
      const std::string form = !ce && *out ? std::string(out) + "\" (that is " + sample + " UTC)"
                                           : std::string(sample) + "\"";
      const std::string what = std::string(command) + (k ? " stop" : " start");
      const std::string why = "'" + given + "' is no date; dates are written \"" + form;
      QoUtErrorPost(QO_RMT_FAIL, kSource, __LINE__, what.c_str(), why.c_str());
      return false;
    }
    p.step = p.parsed.step;
    // Written as a negated test so that NaN is refused as well: strtod accepts the word "nan", and
    // NaN compares false with everything.
    if (!(p.step > 0)) {
      // a step of 0 or below never reaches the stop
      char what[96];
      std::snprintf(what, sizeof what, "%s step %g", command, p.step);
      QoUtErrorPost(QO_RMT_FAIL, kSource, __LINE__, what, "the step must be above 0");
      return false;
    }
  }
  QoErr e = 0;
  for (const std::string& text : p.parsed.paths) {
    const std::string other = Resolve(path, text);
    if (other.empty()) return false;
    // a window outlives the command: it shows the persistent access, never a temporary one
    // unloaded when the command ends
    if (graph || p.parsed.mode == QO_RPT_IPC_DISPLAY) {
      // the whole request the access entry reads: to path, stage mode, reuse, temporary,
      // considered intervals
      struct {
        const char* to;
        int32_t flags;
        int32_t reuse;
        int32_t temporary;
        void* considered;
      } arg{other.c_str(), 0, 0, 0, nullptr};
      // Here the answer is the path of the access as a new text, not a data record as from
      // gAccessFinder. It is copied into p.target before being freed.
      auto* access = reinterpret_cast<char*>(
          ExecFirst(path, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&arg), e));
      if (!access) return false;
      p.target = access;
      Free(access);
      // A graph works from the target alone. A displayed report also needs the data record behind
      // the access path, so that record is looked up and listed.
      if (!graph) {
        QoErr de = 0;
        const QoWord data = QoUtGetInstData(p.target.c_str(), de);
        if (!data || de) return false;
        // Made at the first path, so a command without paths leaves it null and QoRptCreateRptIPC
        // then reports on the target itself. The list does not own its entries: the records belong
        // to their objects.
        if (!p.objects) p.objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
        QoUtListAddEntry(reinterpret_cast<void*>(data), p.objects, e);
      }
      continue;
    }
    if (!gAccessFinder) {
      QoUtErrorPost(
          QO_RPT_ERR_MISSING, kSource, __LINE__, other.c_str(),
          "reports over accesses need the access computation, which is not in this build");
      return false;
    }
    QoErr ae = 0;
    // Stays 0 when the finder answers an access that already existed. Such an access is not noted
    // for unloading, since it does not belong to this command.
    int32_t temporary = 0;
    QoWord access = gAccessFinder(path, other.c_str(), &temporary, ae);
    if (!access || ae) return false;
    if (!p.objects) p.objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoUtListAddEntry(reinterpret_cast<void*>(access), p.objects, e);
    char* ap = QoUtGetInstPath(access, e);
    if (ap) {
      p.target = ap;
      // Noted here and unloaded in ~Prepared, thus after the report has been sent and answered.
      // Unloading it at once would take away the object that the report is sent to.
      if (temporary) p.temporaries.push_back(ap);
      Free(ap);
    }
  }
  return true;
}

QoWord Send(const std::string& target, const char* message, QoTRptIpcRequest& req, QoErr& err) {
  err = 0;
  return ExecFirst(target.c_str(), QO_LOCAL, message, reinterpret_cast<QoWord>(&req), err);
}

// REPORT ends in one of two messages to the target: DisplayRptIPC for a window, CreateRptIPC for
// every mode that writes a file. When the arguments are refused err is -1 and nothing is sent.
QoWord ProcessRptIPC(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* msg = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!path || !msg) return err = QO_RPT_ERR_MISSING, 0;
  // Declared before the request and destroyed after the return value is computed, so the request's
  // pointers and the temporary accesses hold until Send is back.
  Prepared p;
  if (!Prepare(path, "REPORT", msg, p, false)) return err = static_cast<QoErr>(-1), 0;
  QoTRptIpcRequest req = p.Request();
  return Send(p.target, p.parsed.mode == QO_RPT_IPC_DISPLAY ? "DisplayRptIPC" : "CreateRptIPC", req,
              err);
}

QoWord ReturnRptIPC(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* msg = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!path || !msg) return err = QO_RPT_ERR_MISSING, 0;
  Prepared p;
  if (!Prepare(path, "GETREPORT", msg, p, false)) return err = static_cast<QoErr>(-1), 0;
  QoTRptIpcRequest req = p.Request();
  // The parser knows just the LINES mode. Switching to LINES_READ makes the answer a
  // QoTRmtReplyLines, which is the type GetReportCommand casts the result to; plain LINES would
  // answer a QoTList.
  req.mode = QO_RPT_IPC_LINES_READ;
  return Send(p.target, "CreateRptIPC", req, err);
}

QoWord ProcessGphIPC(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* msg = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!path || !msg) return err = QO_RPT_ERR_MISSING, 0;
  Prepared p;
  // The last argument makes every path resolve to the persistent access in all modes, also when
  // the graph goes to a file. No temporary access and no object list arises from it.
  if (!Prepare(path, "GRAPH", msg, p, true)) return err = static_cast<QoErr>(-1), 0;
  QoTRptIpcRequest req = p.Request();
  req.objects = nullptr;
  return Send(p.target, p.parsed.mode == QO_RPT_IPC_DISPLAY ? "DisplayGraphIPC" : "CreateGraphIPC",
              req, err);
}

// Report and graph windows answer these once they exist; until then nothing is shown.
QoWord NoWindows(const char* path, QoWord, QoWord, QoErr& err) {
  // err stays 0 here: the refusal shows in the result 0 and in the posted text. The command
  // functions test the result as well as the error, so the client still gets a failure.
  err = 0;
  QoUtErrorPost(QO_RPT_ERR_MISSING, kSource, __LINE__, path,
                "report and graph windows are shown only when the program runs with its windows");
  return 0;
}

// These three are looked up at each call, so windows or a drawing device registered later take
// effect without a change to kReportMethods. Setting one back to null brings the refusal back.
QoTHandlerFn g_displayReport = nullptr;
QoTHandlerFn g_displayGraph = nullptr;
QoTHandlerFn g_createGraph = nullptr;

QoWord DisplayRptEntry(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return g_displayReport ? g_displayReport(path, data, arg, err) : NoWindows(path, data, arg, err);
}
QoWord DisplayGraphEntry(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return g_displayGraph ? g_displayGraph(path, data, arg, err) : NoWindows(path, data, arg, err);
}
QoWord CreateGraphEntry(const char* path, QoWord data, QoWord arg, QoErr& err) {
  if (g_createGraph) return g_createGraph(path, data, arg, err);
  // a picture needs no window, only the drawing device, which the program registers
  err = QO_RPT_ERR_MISSING;
  QoUtErrorPost(err, kSource, __LINE__, path,
                "a graph picture needs the drawing device, which is not registered in this run");
  return 0;
}

bool RunPasses(QoTRptStyle* style, QoErr& err) {
  // Each pass needs what the one before left: the requests are gathered from the elements,
  // answered by their services, checked for a failed provider, copied into the elements and
  // finally converted to text. After an error the remaining passes are skipped.
  QoTList* requests = QoRptProcessElements(style, static_cast<QoWord>(-1), err);
  if (!err) QoRptCallServices(requests, err);
  if (!err) QoRptRefuseFailedProvider(requests, err);
  if (!err) QoRptFillElements(style, requests, static_cast<QoWord>(-1), err);
  QoErr e = 0;
  // Deleted after failures too, and with a separate error variable, so that the clean-up does not
  // hide why a pass failed. The conversion that follows works on the elements alone.
  if (requests) QoUtListDelete(requests, e);
  if (!err) QoRptConvertElements(style, static_cast<QoWord>(-1), err);
  return !err;
}

// A report of which no element got a value is refused with the object's reason when the
// object can tell why (a figure of merit whose coverage is not computed), rather than written
// out empty and taken as done.
bool NothingYet(const char* path, const QoTRptStyle* style, QoErr& err) {
  // One element with a non-empty Data list settles that there is something to report. The object
  // is asked for a reason only after all sections, lines and elements turned out empty.
  for (int32_t s = 0; style->Sections && s < style->Sections->count; ++s) {
    auto* sec = static_cast<const QoTRptSection*>(style->Sections->entries[s]);
    for (int32_t l = 0; sec->Lines && l < sec->Lines->count; ++l) {
      auto* line = static_cast<const QoTRptLine*>(sec->Lines->entries[l]);
      for (int32_t k = 0; line->Elements && k < line->Elements->count; ++k) {
        auto* el = static_cast<const QoTRptElement*>(line->Elements->entries[k]);
        if (el->Data && el->Data->count > 0) return false;
      }
    }
  }
  QoErr he = 0;
  // An object without this handler cannot explain the emptiness. Its empty report is then let
  // through, as is that of an object which answers null.
  if (QoUtHasHandler(path, QO_LOCAL, "ReportNotReady", he) != 1) return false;
  he = 0;
  const auto* why =
      reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "ReportNotReady", 0, he));
  if (!why || he) return false;
  err = QO_RPT_ERR_MISSING;
  const std::string text =
      std::string("report \"") + (style->Name ? style->Name : "") + "\": " + why;
  QoUtErrorPost(err, kSource, __LINE__, path, text.c_str());
  return true;
}

}  // namespace

void QoRptApplyIpcTimes(QoTRptStyle* style, const QoTRptIpcRequest* req) {
  if (!style || !req) return;
  QoErr e = 0;
  for (int32_t s = 0; style->Sections && s < style->Sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(style->Sections->entries[s]);
    // The command's interval replaces all intervals of the section rather than adding to them.
    // Sections with neither bit set, which are not over time, keep what they have.
    if (req->interval && (sec->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS))) {
      if (sec->Intervals) QoUtListDelete(sec->Intervals, e);
      sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      if (iv) {
        // The numbers are copied because the request points into the caller's Prepared, which is
        // gone when the command ends, while the section keeps this interval in a list that frees
        // it.
        iv->start = req->interval[0];
        iv->stop = req->interval[1];
        QoUtListAddEntry(iv, sec->Intervals, e);
      }
    }
    if (req->step && (sec->PropMask & QO_RP_TIME_SAMPLED)) {
      // Allocated when the section has no step yet; otherwise the present storage is overwritten.
      // The interval and the step are applied independently, so a request may carry either one
      // alone.
      if (!sec->Granularity) sec->Granularity = QoMMemNew<double>(e);
      if (sec->Granularity) *sec->Granularity = *req->step;
    }
  }
}

// data is the object's style record, into which the named style is loaded before it is filled and
// written. The answer depends on the mode: data itself for a written file, a line list for LINES,
// a QoTRmtReplyLines for LINES_READ, and 0 for failure.
QoWord QoRptCreateRptIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  auto* req = reinterpret_cast<QoTRptIpcRequest*>(arg);
  if (!path || !style || !req) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  QoErr e = 0;
  QoWord self = QoUtGetInstData(path, e);
  QoTList* objects = req->objects;
  QoTList* own = nullptr;
  // Without listed objects the report is about the object itself, so a list of one is made. own
  // remembers that it was made here; a list that came with the request stays the caller's to
  // delete.
  if (!objects) {
    own = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoUtListAddEntry(reinterpret_cast<void*>(self), own, e);
    objects = own;
  }
  // Covers every return below. The style list has to live this long because found points to one of
  // its entries, and that entry is sent along with LoadRptStyle.
  struct Cleanup {
    QoTList* own;
    QoTList* styles = nullptr;
    ~Cleanup() {
      QoErr e = 0;
      if (own) QoUtListDeleteShallow(own, e);
      if (styles) QoUtListDelete(styles, e);
    }
  } cleanup{own};
  QoErr le = 0;
  QoTList* styles = QoRptListStyles(self, QO_RPT_KIND_REPORT, 0, le);
  cleanup.styles = styles;
  if (!styles || !styles->count) {
    err = QO_RPT_ERR_CLASS;
    const std::string why = std::string("No report style is available to ") + path +
                            " (asked for \"" + (req->styleName ? req->styleName : "") + "\")";
    QoUtErrorPost(err, kSource, __LINE__, nullptr, why.c_str());
    return 0;
  }
  const QoTRptStyleRef* found = nullptr;
  // The exact spelling is tried over the whole list first. Thus, if two names differ in capitals
  // alone, each can still be asked for, and the looser comparison below runs only when nothing
  // matched.
  for (int32_t i = 0; i < styles->count && !found; ++i) {
    auto* ref = static_cast<const QoTRptStyleRef*>(styles->entries[i]);
    if (ref->Name && req->styleName && std::strcmp(ref->Name, req->styleName) == 0) found = ref;
  }
  // a style named in other capitals than the library's ("fixed position") is that style
  for (int32_t i = 0; i < styles->count && !found; ++i) {
    auto* ref = static_cast<const QoTRptStyleRef*>(styles->entries[i]);
    if (ref->Name && req->styleName && strcasecmp(ref->Name, req->styleName) == 0) found = ref;
  }
  if (found) {
    QoErr lde = 0;
    // The load's own error is dropped. Whether a style is there is judged by the Name in the style
    // record, and the message below then says "unreadable" instead of "not among the styles".
    ExecFirst(path, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(found), lde);
  }
  if (!found || !style->Name) {
    err = QO_RPT_ERR_NOT_FOUND;
    const std::string why = std::string("Report style \"") +
                            (req->styleName ? req->styleName : "") + "\" is " +
                            (found ? "unreadable" : "not among the styles") + " for " + path;
    QoUtErrorPost(err, kSource, __LINE__, nullptr, why.c_str());
    return 0;
  }
  // An object with an ephemeris that holds no points has nothing for a section over time:
  // such a report could only come out empty, so it is refused with the reason.
  if (!req->objects) {
    bool overTime = false;
    for (int32_t s = 0; style->Sections && s < style->Sections->count; ++s) {
      auto* sec = static_cast<QoTRptSection*>(style->Sections->entries[s]);
      if (sec->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS)) overTime = true;
    }
    QoErr he = 0;
    auto* eph = overTime
                    ? reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "HasEphemeris", 0, he))
                    : nullptr;
    // Three things must hold: the object answers, the answer is not 0, and there was no error. An
    // object that does not know HasEphemeris therefore goes on to its report.
    if (eph && *eph && !he) {
      QoErr pe = 0;
      auto* span = reinterpret_cast<QoTUtInterval*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, pe));
      if (span) {
        // The span's values do not matter, its existence does. It is freed here because the answer
        // belongs to the caller.
        QoMMemFree(span, pe);
      } else {
        err = QO_RPT_ERR_MISSING;
        const std::string why =
            std::string("report \"") + (req->styleName ? req->styleName : "") +
            "\" has sections over time, and the object has no ephemeris points to report";
        QoUtErrorPost(err, kSource, __LINE__, path, why.c_str());
        return 0;
      }
    }
  }
  // The command's times go in before the sections are expanded over the objects and before any
  // pass asks for data, so the requests are made for these times.
  QoRptApplyIpcTimes(style, req);
  // NothingYet takes any element data as a sign of a result, so data from before this command must
  // be gone before the passes run.
  QoRptClearElementData(style, e);
  QoRptExpandSections(style, objects, e);
  // Success means that the file has exactly the requested name. An export that could not write
  // there answers the name of a temporary file instead; the comparison fails and the command is
  // refused with QO_RPT_ERR_NOT_FOUND. The answered name is freed either way.
  auto named = [&](QoWord result) -> QoWord {
    char* written = reinterpret_cast<char*>(result);
    const bool same = written && req->fileName && std::strcmp(written, req->fileName) == 0;
    Free(written);
    if (!same) {
      err = QO_RPT_ERR_NOT_FOUND;
      return 0;
    }
    return data;
  };
  switch (req->mode) {
    case QO_RPT_IPC_SAVEAS: {
      // True means that the streamed way took the request, and err then tells whether it
      // succeeded. False leads on to building the whole report in memory.
      if (QoRptSaveStreamed(path, style, req->fileName, err)) return err ? 0 : data;
      // The 1 makes the build fetch its data itself, so RunPasses is not called in this case and
      // NothingYet can look at the elements only afterwards.
      if (!QoRptBuildReportText(path, style, 1, 0, err) || err) return 0;
      if (NothingYet(path, style, err)) return 0;
      return named(QoRptOutput(path, style, QO_RPT_OUT_SAVE, 0, req->fileName, 0, &err));
    }
    case QO_RPT_IPC_EXPORT:
    case QO_RPT_IPC_EXPORTCOMPLETE: {
      if (!RunPasses(style, err) || NothingYet(path, style, err)) return 0;
      const int32_t mode = req->mode == QO_RPT_IPC_EXPORT ? QO_RPT_OUT_EXPORT : QO_RPT_OUT_LAYOUT;
      return named(QoRptOutput(path, style, mode, 0, req->fileName, 0, &err));
    }
    case QO_RPT_IPC_LINES: {
      if (!RunPasses(style, err) || NothingYet(path, style, err)) return 0;
      return QoRptOutput(path, style, QO_RPT_OUT_LINES, 0, nullptr, 0, &err);
    }
    case QO_RPT_IPC_LINES_READ: {
      // A null answer has two meanings: with err set the report failed, and without it this report
      // is not streamed and is made as a list below.
      if (QoTRmtReplyLines* spooled = QoRptLinesStreamed(path, style, err))
        return reinterpret_cast<QoWord>(spooled);
      if (err) return 0;
      if (!RunPasses(style, err) || NothingYet(path, style, err)) return 0;
      auto* lines = reinterpret_cast<QoTList*>(
          QoRptOutput(path, style, QO_RPT_OUT_LINES, 0, nullptr, 0, &err));
      // The export may leave an error and still hand back the list it had begun, so the list is
      // deleted here before failing.
      if (err) {
        QoErr e = 0;
        if (lines) QoUtListDelete(lines, e);
        return 0;
      }
      return lines ? reinterpret_cast<QoWord>(QoRptListLines(lines)) : 0;
    }
    default:
      return 0;
  }
}

namespace {

void ReportCommand(const char* path, QoWord arg, QoTRmtMsg* msg) {
  QoErr he = 0;
  // The result is read as yes or no. A refusal can come without an error code, as from NoWindows,
  // so both the result and the error are tested.
  QoWord r = ExecFirst(path, QO_LOCAL, "ProcessRptIPC", arg, he);
  msg->status = r && !he ? QO_RMT_OK : QO_RMT_FAIL;
}

void GraphCommand(const char* path, QoWord arg, QoTRmtMsg* msg) {
  QoErr he = 0;
  QoWord r = ExecFirst(path, QO_LOCAL, "ProcessGphIPC", arg, he);
  QoErr be = 0;
  // Sent after success and failure alike, with its own error variable, so that the busy state ends
  // in both cases and the graph's outcome is not touched.
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, be);
  msg->status = r && !he ? QO_RMT_OK : QO_RMT_FAIL;
}

void GetReportCommand(const char* path, QoWord arg, QoTRmtMsg* msg) {
  QoErr he = 0;
  QoWord r = ExecFirst(path, QO_LOCAL, "ReturnRptIPC", arg, he);
  auto* lines = reinterpret_cast<QoTRmtReplyLines*>(r);
  if (lines && !he) {
    // The message can hold replies in two forms. Both earlier ones are dropped, so the client gets
    // just the new lines, and the message takes over the ownership of lines.
    if (msg->replies) QoUtListDelete(msg->replies, he);
    msg->replies = nullptr;
    delete msg->replyLines;
    msg->replyLines = lines;
    msg->status = QO_RMT_OK;
  } else {
    msg->status = QO_RMT_FAIL;  // taken and refused: the connection layer says no more than that
    delete lines;
  }
}

// The report commands every object with report styles takes: word and handler. (The remote
// layer's command table is above this library, so the set keeps its own small row.)
struct ReportCommandRow {
  const char* word;
  void (*fn)(const char* path, QoWord arg, QoTRmtMsg* msg);
};
constexpr ReportCommandRow kReportCommands[] = {
    {"REPORT", ReportCommand},
    {"GRAPH", GraphCommand},
    {"GETREPORT", GetReportCommand},
};

}  // namespace

QoWord QoRptRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* msg = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!msg || !msg->command) return data;
  // Other handlers of the object (its class, other extensions) see the same message: leave
  // the status of a command that is not a report command to them.
  for (char* c = msg->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  // The command word must match a row exactly, unlike the mode words, which match by their
  // beginning. It was upper-cased in place just above, so later handlers see it in capitals too.
  // An unknown word leaves the status untouched.
  for (const ReportCommandRow& row : kReportCommands)
    if (std::strcmp(msg->command, row.word) == 0) {
      row.fn(path, arg, msg);
      break;
    }
  return data;
}

namespace {

// A command passes through this table more than once. REPORT arrives as RemoteMessage, goes on to
// ProcessRptIPC on the same object, and from there as CreateRptIPC or DisplayRptIPC to the target.
// The names must match the texts given to ExecFirst.
constexpr QoTMethod kReportMethods[] = {
    {"NEW", QoRptStyleNEW, 0},
    {"SaveRptStyle", SaveRptStyle, 0},
    {"LoadRptStyle", LoadRptStyle, 0},
    {"UNLOAD", QoRptStyleUNLOAD, 0},
    {"CreateRptIPC", QoRptCreateRptIPC, 0},
    {"ProcessRptIPC", ProcessRptIPC, 0},
    {"ReturnRptIPC", ReturnRptIPC, 0},
    {"DisplayRptIPC", DisplayRptEntry, 0},
    {"DisplayGraphIPC", DisplayGraphEntry, 0},
    {"CreateGraphIPC", CreateGraphEntry, 0},
    {"ProcessGphIPC", ProcessGphIPC, 0},
    {"RemoteMessage", QoRptRemoteMessage, 0},
};

}  // namespace

// Sets both entries together: passing null for one makes that one refuse again, even if it was
// installed before.
void QoRptSetWindowEntries(QoTHandlerFn displayReport, QoTHandlerFn displayGraph) {
  g_displayReport = displayReport;
  g_displayGraph = displayGraph;
}

void QoRptSetGraphFileEntry(QoTHandlerFn createGraph) { g_createGraph = createGraph; }

const QoTMethod* QoRptReportMethods(int32_t* count) {
  // The table is static and stays this module's; a caller that does not need its length may pass
  // null.
  if (count) *count = static_cast<int32_t>(std::size(kReportMethods));
  return kReportMethods;
}
